// Faults of the executor's faster paths that a program could see: a deeply
// nested call that was skipped without a word, a report of a screen module's
// procedure that did not name it, a for loop whose counting a later local or
// field of its variable's name took over, "name(" taken as a call at one
// context occurrence and then at another where it is a substring, and loop
// values of 10^15 and above written as "1e+15".
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/install.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"
#include "zel/zelexec.h"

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

// An installed function that opens a window with an empty field "amount".
int open_amount_window(int) {
    window_opener->open_field_screen("amount", "");
    return 1;
}

TEST_F(ZelMended, ForLoopOverAFieldKeepsCountingItWhenAWindowOfItsNameOpens) {
    window_opener = this;
    InstalledFunction entry{"open_it", ufn_from(open_amount_window), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_PROTO_FUNCS, &entry, &count);
    ost_test::ScreenBuilder outer("sf", 6, 80);
    outer.field("amount", 1, 1, 10);
    ASSERT_EQ(sm_r_window(outer.write(dir, "sf.scr").c_str(), 3, 3), 0);
    publish("string proc start\n"
            "  vars n, opened\n"
            "  for amount = 1 while n < 3 step 1\n"
            "  {\n"
            "    n = n + 1\n"
            "    if n == 2\n"
            "      opened = open_it(1)\n"
            "  }\n"
            "  return \"[\" ## amount ## \"]\"\n",
            "loopwindow");
    testing::internal::CaptureStderr();
    // Readers by name see the new window's field; the loop counted the field
    // of the window it started on.
    EXPECT_EQ(szel("start"), "[]");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    close_screen();
    char value[32] = "";
    ASSERT_GE(sm_n_getfield(value, "amount"), 0);
    EXPECT_STREQ(value, "4");
    sm_close_window();
    count = 0;
    sm_install(IK_PROTO_FUNCS, nullptr, &count);
    window_opener = nullptr;
}

// "g(3, 2)" where g is a field of three occurrences is a call of the
// procedure g at a context occurrence past them and the substring of g's
// occurrence at one of them, whichever came first and however often.
TEST_F(ZelMended, NameBeforeABracketIsAskedAtEachContextOccurrence) {
    ost_test::ScreenBuilder b("occ", 10, 80);
    b.field("f", 1, 1, 10).array(6);
    b.field("g", 1, 20, 10).array(3);
    ASSERT_EQ(sm_r_window(b.write(dir, "occ.scr").c_str(), 1, 1), 0);
    for (int k = 1; k <= 3; ++k) ASSERT_GE(sm_i_putfield("g", k, (std::to_string(k) + "234567").c_str()), 0);
    struct Form {
        const char* what;
        const char* body;
    };
    const Form forms[] = {
        {"an assignment", "  vars s\n  s = g(3, 2)\n  return s\n"},
        {"a return", "  return g(3, 2)\n"},
        {"a condition", "  if g(3, 2) == 34\n    return 34\n  return 32\n"},
        {"a numeric procedure's call", "  return h(3)\n"},
        {"a loop of calls",
         "  vars i, n, t\n  t = 0\n  n = 4\n  for i = 1 while i <= n step 1\n    t = t + g(3, 2)\n  return t / 4\n"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        publish(std::string("proc check\n  parms fld, c, o, r\n") + form.body +
                    "proc g(a, b)\n  return a * 10 + b\n"
                    "proc h(x)\n  return g(x, 2)\n",
                "occ");
        char contents[32] = "";
        // Occurrence 5 of f: g has no fifth occurrence, so g(3, 2) calls g;
        // at occurrence 2 it is characters 3 and 4 of g[2].
        for (const int occurrence : {5, 2, 5, 2, 2, 5}) {
            SCOPED_TRACE(occurrence);
            const UfnWord record[4] = {1, reinterpret_cast<UfnWord>(contents), occurrence, 0};
            testing::internal::CaptureStderr();
            EXPECT_EQ(ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, "check"), 0, record),
                      occurrence == 5 ? 32 : 34);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
        zel_test::manager_reset();
    }
    sm_close_window();
}

// sm_dzelcall of a procedure whose value is zero answers 0, never -0, on
// every path a call may take: a numeric procedure run on doubles, the
// compiled call and the statement loop.
TEST_F(ZelMended, ZeroValuesAreNeverNegativeZero) {
    const char* const calls[] = {"dz(0)", "dz(0 + 0)", "iz(0)", "dneg(0)", "dmul(0, -1)", "dmul(-1, 0)",
                                 "dk", "dk2(1)", "ik(0)"};
    publish("double proc dz(a)\n  return a * -1\n"
            "proc iz(a)\n  return a * -1\n"
            "double proc dneg(a)\n  return 0 - a\n"
            "double proc dmul(a, b)\n  return a * b\n"
            "double proc dk\n  return 0 * -1\n"
            "double proc dk2(a)\n  vars z\n  z = a * 0 * -1\n  return z\n"
            "proc ik(a)\n  return -0 * a\n",
            "zero");
    for (const bool compiled : {true, false}) {
        const bool saved = zel_exec_code_arrays(compiled);
        for (const char* call : calls) {
            SCOPED_TRACE(std::string(call) + (compiled ? ", compiled" : ", statement by statement"));
            for (int run = 0; run < 3; ++run) {
                const double value = sm_dzelcall(call);
                EXPECT_EQ(value, 0.0);
                EXPECT_FALSE(std::signbit(value));
            }
        }
        zel_exec_code_arrays(saved);
    }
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
