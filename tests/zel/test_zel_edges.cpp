// Edges of calls, declarations, modules and commands seen from a caller:
// argument lists at their limits, declarations at their sizes, unload lists,
// and the result of a command stored through retvar.
#include <gtest/gtest.h>

#include <string>

#include "foundation/oshooks.h"
#include "sm_install.h"
#include "zel/ufncall.h"
#include "sm_fio.h"
#include "sm_msgs.h"
#include "test_zelrun_support.h"

using namespace zel_run_test;

namespace {

class ZelEdges : public ZelRun {};

struct EdgeCallCase {
    const char* what;
    const char* call;
    const char* want;
};

// A procedure with literal arguments and one with evaluated arguments, each
// giving the count of its arguments and the values it received.
constexpr char kArgumentModule[] =
    "string proc words\n"
    "  vars a[22](20), n, k, s(250)\n"
    "  parms a\n"
    "  for k = 1 while k <= 22 step 1\n"
    "    if a[k] != \"\"\n"
    "      n = k\n"
    "  for k = 1 while k <= n step 1\n"
    "    s = s ## \"<\" ## a[k] ## \">\"\n"
    "  return s\n"
    "string proc exprs(x, y)\n"
    "  return \"<\" ## x ## \"><\" ## y ## \">\"\n";

TEST_F(ZelEdges, ArgumentListsAtTheirEdges) {
    publish(kArgumentModule, "m");
    std::string twenty_one;
    for (int k = 1; k <= 21; ++k) twenty_one += (k > 1 ? "," : "") + std::to_string(k);
    std::string twenty;
    for (int k = 1; k <= 20; ++k) twenty += "<" + std::to_string(k) + ">";
    const std::string call21 = "words(" + twenty_one + ")";
    const EdgeCallCase cases[] = {
        {"only a name", "words", ""},
        {"quoted words", "words(\"a, b\", 'c'`d`)", "<a, b><c><d>"},
        {"blanks inside belong to a word", "words(a  b ,c)", "<a  b><c>"},
        {"backslash takes the next character", "words(a\\,b)", "<a,b>"},
        {"brackets inside a word", "words(f(x), y)", "<f(x)><y>"},
        {"a twenty-first word is ignored", call21.c_str(), twenty.c_str()},
        {"empty brackets, evaluated", "exprs()", "<><>"},
        {"expressions of the caller", "exprs(1 + 2, \"a\" ## \"b\")", "<3><ab>"},
        {"an empty evaluated argument", "exprs(, 5)", "<><5>"},
    };
    for (const EdgeCallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(szel(c.call), c.want);
    }
}

// Failing calls made from a running procedure: the statement fails with the
// message of the fault, and the procedure's value is -1.
TEST_F(ZelEdges, FailingCallsNameTheirFault) {
    const MessageText extra[] = {{32890, "Missing )"}, {32896, "Missing closing quote"}};
    for (const MessageText& m : extra) sm_msg_set(m.number, m.text);
    publish(std::string(kArgumentModule) +
                "proc quote\n  zel words(\"open\n"
                "proc paren\n  zel exprs(1, 2\n"
                "proc leftover\n  zel exprs(1, 2) x\n"
                "proc many\n  zel exprs(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)\n",
            "m");
    const EdgeCallCase cases[] = {
        {"a missing closing quote", "quote", "Missing closing quote"},
        {"a missing bracket", "paren", "Missing )"},
        {"text after the list", "leftover", "Unexpected text at the end"},
        {"a twenty-first evaluated argument", "many", "Missing )"},
    };
    for (const EdgeCallCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown;
        EXPECT_EQ(call_capturing(c.call, &shown), -1);
        EXPECT_NE(shown.find(c.want), std::string::npos) << shown;
    }
    for (const MessageText& m : extra) sm_msg_set(m.number, nullptr);
}

// Declarations at their limits: no size is 255 bytes, a declaration again
// empties the variable, names keep 31 characters, an initialiser list fills
// from the first occurrence and must close within the occurrences.
TEST_F(ZelEdges, DeclarationsAtTheirLimits) {
    publish("string proc size0\n"
            "  vars v\n"
            "  cat v(250) \"abcdefghij\"\n"
            "  return v(250, 6)\n"
            "string proc again\n"
            "  vars v = \"full\"\n"
            "  vars v\n"
            "  return \"<\" ## v ## \">\"\n"
            "string proc longname\n"
            "  vars abcdefghijabcdefghijabcdefghij1XXXXXXXXX = \"long\"\n"
            "  return abcdefghijabcdefghijabcdefghij1\n"
            "string proc fewer\n"
            "  vars v[3] = {\"a\", \"b\"}\n"
            "  return v[1] ## v[2] ## \"<\" ## v[3] ## \">\"\n"
            "string proc more\n"
            "  vars v[2] = {\"a\", \"b\", \"c\"}\n"
            "  return v[1]\n",
            "m");
    EXPECT_EQ(szel("size0"), "abcdef");
    EXPECT_EQ(szel("again"), "<>");
    EXPECT_EQ(szel("longname"), "long");
    EXPECT_EQ(szel("fewer"), "ab<>");
    std::string shown;
    testing::internal::CaptureStderr();
    EXPECT_EQ(szel("more"), "(null)");
    shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Bad field or variable reference"), std::string::npos) << shown;
}

// Lists of modules given to load, public and unload.
TEST_F(ZelEdges, ModuleListsGivenToLoadPublicAndUnload) {
    EXPECT_EQ(sm_zelunload("nosuch"), 0);
    EXPECT_EQ(sm_zelunload(""), 32870);
    EXPECT_EQ(sm_zelload(""), 32870);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_zelpublic(dir.file("nosuch").c_str()), -1);
    EXPECT_EQ(sm_zelload(dir.file("nosuch").c_str()), 32850);
    testing::internal::GetCapturedStderr();
}

// system and shell store the command's result in the retvar target; without
// a target nothing is stored.
int answering_device(int operation, int, void*) { return operation == 10 ? 7 : 0; }

TEST_F(ZelEdges, CommandResultGoesToTheReturnCodeTarget) {
    os_hooks.device = answering_device;
    publish("string proc p\n"
            "  vars rc = \"none\", other = \"none\"\n"
            "  system true\n"
            "  retvar rc\n"
            "  system true\n"
            "  retvar other\n"
            "  shell true\n"
            "  return rc ## \"/\" ## other\n"
            "string proc untargeted\n"
            "  vars rc = \"none\"\n"
            "  system true\n"
            "  return rc\n",
            "m");
    EXPECT_EQ(szel("p"), "7/7");
    EXPECT_EQ(szel("untargeted"), "none");
}

// call: a name followed by '(' makes the whole text an expression, even when
// a control function has that name (the expression calls it with its call
// text); otherwise the control function gets the text, and a name that no
// list holds runs as a Zel procedure.
std::string control_text;
int twice_control(const char* text) {
    control_text = text;
    return 42;
}

TEST_F(ZelEdges, CallChoosesExpressionControlFunctionOrProcedure) {
    static bool installed = false;
    if (!installed) {
        static InstalledFunction controls[] = {{"edge_ctl", ufn_from(twice_control), 0, 0, 0, 0}};
        int count = 1;
        sm_install(IK_CONTROL_FUNCS, controls, &count);
        installed = true;
    }
    publish("string proc edge_only\n"
            "  return \"only\"\n"
            "string proc run(how)\n"
            "  vars rc(20)\n"
            "  retvar rc\n"
            "  if how == 1\n"
            "    call edge_ctl(3) + 1\n"
            "  else if how == 2\n"
            "    call edge_ctl 3\n"
            "  else if how == 3\n"
            "    call edge_only() ## \"!\"\n"
            "  else\n"
            "    call edge_only\n"
            "  return rc\n",
            "m");
    const struct {
        int how;
        const char* want;
        const char* control;
    } cases[] = {
        {1, "43", "edge_ctl(3)"},
        {2, "42", "edge_ctl 3"},
        {3, "only!", ""},
        {4, "only", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        control_text.clear();
        EXPECT_EQ(szel("run(" + std::to_string(c.how) + ")"), c.want);
        EXPECT_EQ(control_text, c.control);
    }
}

}  // namespace

namespace {

// An else if whose chain has taken its branch is not expanded, so a reference
// in it that names nothing is no error; one that is reached is.
TEST_F(ZelEdges, AnElseIfAfterATakenBranchIsNotExpanded) {
    publish("string proc p(k)\n"
            "  vars r(10)\n"
            "  if k == 1\n"
            "    r = \"first\"\n"
            "  else if :nosuch == 1\n"
            "    r = \"second\"\n"
            "  return r\n",
            "m");
    std::string shown;
    testing::internal::CaptureStderr();
    EXPECT_EQ(szel("p(1)"), "first");
    shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(szel("p(2)"), "(null)");
    shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(shown, "Bad field or variable reference"), 1) << shown;
}

}  // namespace

namespace {

// A screen function written "zel" and a call runs that procedure with the
// screen's name and the flags; a name that no list holds runs the same way.
TEST_F(ZelEdges, AScreenFunctionRunsAZelProcedureWithTheNameAndFlags) {
    publish("proc on_screen(name, flags)\n"
            "  return flags + 1 + (name == \"orders\")\n"
            "proc plain(name, flags)\n"
            "  return flags + 2 + (name == \"orders\")\n",
            "m");
    const EdgeCallCase cases[] = {
        {"written zel", "zel on_screen", "130"},
        {"a bare name", "plain", "131"},
    };
    for (const EdgeCallCase& c : cases) {
        SCOPED_TRACE(c.what);
        char screen[] = "orders";
        EXPECT_EQ(std::to_string(ufn_call(IK_SCREEN_FUNCS, ufn_lookup(IK_SCREEN_FUNCS, c.call), 128, screen)),
                  c.want);
    }
}

}  // namespace

namespace {

// The string statements keep to their limits: length counts at most 2047
// characters of its values, cat writes at most 255.
TEST_F(ZelEdges, StringStatementsKeepToTheirLimits) {
    publish("proc len\n"
            "  vars s(100) = \"" + std::string(100, 'x') + "\", total\n"
            "  length total s s s s s s s s s s s s s s s s s s s s s s s s s s s s s s\n"
            "  return total\n"
            "proc cut\n"
            "  vars s(255), total\n"
            "  cat s(250) \"abcdefghij\"\n"
            "  length total s\n"
            "  return total\n",
            "m");
    EXPECT_EQ(sm_zelcall("len"), 2047);
    EXPECT_EQ(sm_zelcall("cut"), 255);
}

}  // namespace
