// Faults of the executor's faster paths that a program could see: a deeply
// nested call that was skipped without a word, a report of a screen module's
// procedure that did not name it, a for loop whose counting a later local or
// field of its variable's name took over, and loop values of 10^15 and above
// written as "1e+15".
#include <gtest/gtest.h>

#include <string>

#include "foundation/install.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"
#include "zel/zelcall.h"

namespace {

using namespace zel_run_test;

class ZelMended : public ZelRunScreen {};

// "f(f(...f(1)...))" with depth calls of f.
std::string nested_calls(int depth) {
    std::string text;
    for (int k = 0; k < depth; ++k) text += "f(";
    text += "1";
    for (int k = 0; k < depth; ++k) text += ")";
    return text;
}

TEST_F(ZelMended, DeeplyNestedCallsGiveTheirValue) {
    for (const int depth : {1, 15, 16, 17, 18, 40}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const std::string calls = nested_calls(depth);
        publish("string proc run\n"
                "  vars r, t(100)\n"
                "  r = " + calls + "\n"
                "  t = r\n"
                "  if " + calls + " == " + std::to_string(depth + 1) + "\n"
                "    t = t ## \" if\"\n"
                "  while " + calls + " < 0\n"
                "    t = \"never\"\n"
                "  t = t ## \" \" ## :\"" + calls + "\"\n"
                "  return t ## \" \" ## back()\n"
                "proc f(x)\n"
                "  return x + 1\n"
                "proc back\n"
                "  return " + calls + "\n",
                "nest");
        std::string shown;
        testing::internal::CaptureStderr();
        const std::string got = szel("run");
        shown = testing::internal::GetCapturedStderr();
        const std::string value = std::to_string(depth + 1);
        EXPECT_EQ(got, value + " if " + value + " " + value);
        EXPECT_EQ(shown, "");
        zel_test::manager_reset();
    }
}

using zel_test::zel_text;

TEST_F(ZelMended, ReportOfAScreenModuleProcedureNamesIt) {
    ost_test::ScreenBuilder builder("orders", 10, 40);
    ost_test::ScreenPtr screen = builder.build();
    ASSERT_NE(screen, nullptr);
    WindowStack& stack = scr_window_stack();
    ScreenRecord* saved = stack.current;
    stack.current = screen.get();
    const zel_test::AttrList text = zel_text({
        "proc good",
        "  return 1",
        "proc bad2(a)",
        "  vars b",
        "  b = a / 0",
        "  return 2",
    });
    ASSERT_EQ(zel_screen_module_open(text.bytes.data()), 0);
    std::string shown;
    EXPECT_EQ(call_capturing("bad2(3)", &shown), -1);
    EXPECT_EQ(count_of(shown, "Division by zero"), 1) << shown;
    EXPECT_EQ(count_of(shown, " (proc bad2(a)) "), 1) << shown;
    EXPECT_EQ(count_of(shown, "Line 5 of"), 1) << shown;
    EXPECT_EQ(zel_screen_module_open(nullptr), 0);
    stack.current = saved;
}

// The loop counts the variable its for statement named, whatever a body
// declares or opens later under that name.
TEST_F(ZelMended, ForLoopCountsTheVariableItsStatementNamed) {
    struct Case {
        const char* what;
        const char* program;
        const char* want;
    };
    const Case cases[] = {
        {"a global, a local of its name declared in the body",
         "global gi\n"
         "string proc run\n"
         "  vars n\n"
         "  for gi = 1 while n < 3 step 1\n"
         "  {\n"
         "    vars gi\n"
         "    gi = 50\n"
         "    n = n + 1\n"
         "  }\n"
         "  return gi ## \"/\" ## seen()\n"
         "proc seen\n"
         "  return gi\n",
         "50/4"},
        {"a module variable, a local of its name declared in the body",
         "vars mi\n"
         "string proc run\n"
         "  vars n\n"
         "  for mi = 1 while n < 3 step 2\n"
         "  {\n"
         "    vars mi\n"
         "    mi = 7\n"
         "    n = n + 1\n"
         "  }\n"
         "  return mi ## \"/\" ## seen()\n"
         "proc seen\n"
         "  return mi\n",
         "7/7"},
        {"a local declared again in its own table is counted anew",
         "string proc run\n"
         "  vars i, n, s(100)\n"
         "  for i = 1 while n < 3 step 1\n"
         "  {\n"
         "    s = s ## i ## \",\"\n"
         "    vars i\n"
         "    i = 10 * n\n"
         "    n = n + 1\n"
         "  }\n"
         "  return s ## i\n",
         "1,1,11,21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        publish(c.program, "loopvar");
        testing::internal::CaptureStderr();
        EXPECT_EQ(szel("run"), c.want);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        zel_test::manager_reset();
        zel_globals_clear();
    }
}

ZelMended* window_opener = nullptr;

// An installed function that opens a window with the field "gk" holding 77.
int open_gk_window(int) {
    window_opener->open_field_screen("gk", "77");
    return 1;
}

TEST_F(ZelMended, ForLoopVariableIsNotTakenOverByAFieldOfAWindowOpened) {
    window_opener = this;
    InstalledFunction entry{"open_it", ufn_from(open_gk_window), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_PROTO_FUNCS, &entry, &count);
    publish("global gk\n"
            "string proc start\n"
            "  vars n, opened\n"
            "  for gk = 1 while n < 3 step 1\n"
            "  {\n"
            "    n = n + 1\n"
            "    if n == 2\n"
            "      opened = open_it(1)\n"
            "  }\n"
            "  return gk ## \"/\" ## seen()\n"
            "proc seen\n"
            "  return gk\n",
            "loopfield");
    testing::internal::CaptureStderr();
    // The field now hides the global for every reader by name; the loop
    // still counted the global.
    EXPECT_EQ(szel("start"), "77/77");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    close_screen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_zelcall("seen"), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    count = 0;
    sm_install(IK_PROTO_FUNCS, nullptr, &count);
    window_opener = nullptr;
}

TEST_F(ZelMended, LoopValuesPastTenToTheFifteenStayWholeNumbers) {
    struct Case {
        const char* from;
        const char* to;
        const char* step;
        const char* want;
    };
    const Case cases[] = {
        {"999999999999998", "1000000000000002", "1",
         "999999999999998,999999999999999,1000000000000000,1000000000000001,1000000000000002,"},
        {"-1000000000000001", "-999999999999999", "1", "-1000000000000001,-1000000000000000,-999999999999999,"},
        {"2147483646", "2147483649", "1", "2147483646,2147483647,2147483648,2147483649,"},
        {"9007199254740988", "9007199254740992", "2", "9007199254740988,9007199254740990,9007199254740992,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        publish(std::string("string proc run\n"
                            "  vars i, s(250)\n"
                            "  for i = ") +
                    c.from + " while i <= " + c.to + " step " + c.step +
                    "\n"
                    "    s = s ## i ## \",\"\n"
                    "  return s\n",
                "big");
        testing::internal::CaptureStderr();
        EXPECT_EQ(szel("run"), c.want);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        zel_test::manager_reset();
    }
}

// Recursion through expressions (a call in a return, in an assignment, in a
// condition, inside nested calls) stops at the call depth with one report,
// and the stack holds at that depth.
TEST_F(ZelMended, RecursionThroughExpressionsStopsAtTheCallDepth) {
    const char* const bodies[] = {
        "  return down(n + 1)\n",
        "  vars r\n  r = 1 + down(n + 1)\n  return r\n",
        "  if down(n + 1) > 0\n    return 1\n  return 2\n",
        "  return f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(down(n + 1))))))))))))))))))\n",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        publish(std::string("proc down(n)\n") + body + "proc f(x)\n  return x\n", "deep");
        std::string shown;
        call_capturing("down(1)", &shown);
        EXPECT_EQ(count_of(shown, "Exceeds allowable stack depth."), 1) << shown;
        EXPECT_EQ(zel_current_frame, nullptr);
        zel_test::manager_reset();
    }
}

}  // namespace
