// The call interface: unknown procedures, run-time errors and their one
// report, literal and evaluated arguments, the keep flag, the bound on nested
// calls, and modules loaded, made public and unloaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"
#include "zel/calcvalue.h"
#include "zel/zelcall.h"
#include "zel/zelexec.h"
#include "zel/zelvars.h"

using namespace zel_run_test;

namespace {

class ZelCall : public ZelRun {};

TEST_F(ZelCall, UnknownProcedureFromOutsideZelFailsQuietly) {
    std::string shown;
    EXPECT_EQ(call_capturing("no_such_procedure 1, 2", &shown), -1);
    EXPECT_EQ(shown, "");
    CalcValue value{};
    EXPECT_EQ(zel_call_value("no_such_procedure", &value), -1);
    EXPECT_EQ(calc_type(&value), CALC_INTEGER);
    EXPECT_EQ(value.v.integer, 32850);
    calc_value_free(&value);
    EXPECT_EQ(sm_szelcall("no_such_procedure"), nullptr);
    EXPECT_EQ(sm_dzelcall("no_such_procedure"), -1.0);
}

TEST_F(ZelCall, UnknownProcedureInsideZelIsReportedOnce) {
    publish("proc caller\n"
            "  vars x\n"
            "  x = missing_one(1)\n"
            "  return 5\n",
            "mod");
    std::string shown;
    EXPECT_EQ(call_capturing("caller", &shown), -1);
    EXPECT_EQ(count_of(shown, "Cannot find file"), 1) << shown;
    EXPECT_NE(shown.find("Line 3 of"), std::string::npos) << shown;
    EXPECT_NE(shown.find("(proc caller)"), std::string::npos) << shown;
}

TEST_F(ZelCall, RuntimeErrorGivesOneReportNamingProcedureAndLine) {
    const std::string path = publish("proc first\n"
                                     "  return 1\n"
                                     "proc broken(n)\n"
                                     "  vars a\n"
                                     "  a = n\n"
                                     "  return a / 0\n",
                                     "lib");
    std::string shown;
    EXPECT_EQ(call_capturing("broken(4)", &shown), -1);
    EXPECT_EQ(count_of(shown, "Division by zero"), 1) << shown;
    // The report splits the statement where the calculator found the error.
    EXPECT_EQ(shown, "Division by zero\n        Line 6 of " + path + " (proc broken(n)) :\n        return a  <<< / 0\n")
        << shown;
}

// A statement over 1600 characters is quoted by its first 1580.
TEST_F(ZelCall, ALongStatementIsQuotedCut) {
    const std::string long_text(1700, 'a');
    publish("proc broken\n  return 1 / 0 ## \"" + long_text + "\"\n", "lib");
    std::string shown;
    EXPECT_EQ(call_capturing("broken", &shown), -1);
    // "return 1 / 0 ## \"" takes 17 of the 1580 characters.
    EXPECT_NE(shown.find(std::string(1580 - 17, 'a')), std::string::npos);
    EXPECT_EQ(shown.find(std::string(1580 - 16, 'a')), std::string::npos);
}

TEST_F(ZelCall, RunStateThatIsNotNegativeSilencesReports) {
    publish("proc broken\n  return 1 / 0\n", "lib");
    EXPECT_EQ(zel_run_state(0), -1);
    EXPECT_EQ(zel_run_state(1), -1);
    std::string shown;
    EXPECT_EQ(call_capturing("broken", &shown), -1);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(zel_run_state(-1), 1);
    EXPECT_EQ(call_capturing("broken", &shown), -1);
    EXPECT_EQ(count_of(shown, "Division by zero"), 1);
}

TEST_F(ZelCall, ErrorInCalledProcedureLeavesTheCallerRunningWithMinusOne) {
    publish("proc inner\n"
            "  return 1 / 0\n"
            "proc outer\n"
            "  vars r\n"
            "  r = inner()\n"
            "  return r + 100\n",
            "lib");
    std::string shown;
    EXPECT_EQ(call_capturing("outer", &shown), 99);
    EXPECT_EQ(count_of(shown, "Division by zero"), 1) << shown;
    EXPECT_NE(shown.find("(proc inner)"), std::string::npos) << shown;
}

TEST_F(ZelCall, StatementErrorsNameTheirMessage) {
    const struct {
        const char* what;
        const char* body;
        const char* message;
    } cases[] = {
        {"break outside a loop", "  break\n", "break outside a loop"},
        {"next outside a loop", "  next\n", "next outside a loop"},
        {"a reference to nothing", "  nothing_here = 1\n", "The target is not"},
        {"text after a return value", "  return 1 2\n", "Unexpected text at the end"},
        {"database statement without a database", "  dbms select 1\n", "The database interface is not installed"},
        {"report without a report writer", "  rwrun report.rpt\n", "The report writer is not installed"},
    };
    sm_msg_set(32885, "The target is not a field, variable or property");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zel_test::manager_reset();
        publish(std::string("proc p\n") + c.body + "  return 7\n", "m");
        std::string shown;
        EXPECT_EQ(call_capturing("p", &shown), -1);
        EXPECT_EQ(count_of(shown, c.message), 1) << shown;
    }
    sm_msg_set(32885, nullptr);
}

// Literal arguments as a procedure with parms sees them.
const char kShowArguments[] =
    "string proc show\n"
    "  vars a[21](40), n, out\n"
    "  parms a\n"
    "  out = \"\"\n"
    "  for n = 1 while n <= 21\n"
    "  {\n"
    "    out = out ## \"<\" ## a[n] ## \">\"\n"
    "  }\n"
    "  return out\n";

TEST_F(ZelCall, LiteralArgumentsAreWords) {
    publish(kShowArguments, "args");
    // What show returns for these arguments: each in brackets, 21 in all.
    auto shown_as = [](std::vector<std::string> arguments) {
        arguments.resize(21);
        std::string out;
        for (const std::string& a : arguments) out += "<" + a + ">";
        return out;
    };
    std::vector<std::string> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back(std::to_string(i));
    const struct {
        const char* call;
        std::vector<std::string> arguments;
    } cases[] = {
        {"show", {}},
        {"show()", {""}},
        {"show(a, b)", {"a", "b"}},
        {"show a b, c", {"a b", "c"}},
        {"show 'x, y' \"z\"", {"x, y", "z"}},
        {"show `q` , r", {"q", "r"}},
        {"show f(g, h), i", {"f(g", "h)", "i"}},
        {"show(f(g), h) ignored", {"f(g)", "h"}},
        {"show a\\,b", {"a,b"}},
        {"show 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", twenty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(szel(c.call), shown_as(c.arguments));
    }
    CalcValue value{};
    EXPECT_EQ(zel_call_value("show 'open", &value), -1);
    EXPECT_EQ(value.v.integer, 32896);
    calc_value_free(&value);
    const std::string long_argument(2100, 'w');
    EXPECT_EQ(zel_call_value(("show " + long_argument).c_str(), &value), -1);
    EXPECT_EQ(value.v.integer, 32873);
    calc_value_free(&value);
}

TEST_F(ZelCall, EvaluatedArgumentsAreExpressionsOfTheCaller) {
    publish("proc add(a, b)\n"
            "  return a + b\n"
            "proc count_args(a, b, c)\n"
            "  return (a != \"\") + (b != \"\") + (c != \"\")\n"
            "proc caller\n"
            "  vars x\n"
            "  x = 20\n"
            "  return add(x, x * 2)\n",
            "lib");
    EXPECT_EQ(sm_zelcall("add(2, 3)"), 5);
    EXPECT_EQ(sm_zelcall("add 2 * 3, 4"), 10);
    EXPECT_EQ(sm_zelcall("caller"), 60);
    EXPECT_EQ(sm_zelcall("count_args()"), 0);
    EXPECT_EQ(sm_zelcall("count_args(1, , 3)"), 2);
    const struct {
        const char* call;
        int code;
    } failures[] = {
        {"add(1, 2", 32890},
        {"add(1, 2) 3", 32872},
        {"add(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)", 32890},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.call);
        CalcValue value{};
        EXPECT_EQ(zel_call_value(f.call, &value), -1);
        EXPECT_EQ(value.v.integer, f.code);
        calc_value_free(&value);
    }
}

TEST_F(ZelCall, KeepFlagSkipsColonExpansionAndIsCleared) {
    publish("string proc echo\n"
            "  vars a(40)\n"
            "  parms a\n"
            "  return a\n",
            "lib");
    CalcValue value{};
    value.type = CALC_NO_EXPAND;
    ASSERT_EQ(zel_call_value("echo 'a::b'", &value), 0);
    EXPECT_EQ(calc_type(&value), CALC_STRING);
    EXPECT_EQ(value.type & CALC_NO_EXPAND, 0u);
    EXPECT_STREQ(value.v.text, "a::b");
    calc_value_free(&value);
    // Without the flag the call text is expanded: "::" gives one colon.
    ASSERT_EQ(zel_call_value("echo 'a::b'", &value), 0);
    EXPECT_STREQ(value.v.text, "a:b");
    calc_value_free(&value);
}

TEST_F(ZelCall, RunawayRecursionIsAnErrorNotACrash) {
    publish("proc down(n)\n"
            "  call down :n + 1\n"
            "  return n\n",
            "lib");
    std::string shown;
    EXPECT_EQ(call_capturing("down 1", &shown), 1);
    EXPECT_EQ(count_of(shown, "Exceeds allowable stack depth."), 1) << shown;
    EXPECT_EQ(zel_current_frame, nullptr);
}

TEST_F(ZelCall, LoadedModuleRunsItsUnnamedCodeByName) {
    const std::string path = dir.write("loaded",
                                       "vars v\n"
                                       "v = 40\n"
                                       "return v + helper()\n"
                                       "proc helper\n"
                                       "  return 2\n");
    ASSERT_EQ(sm_zelload(path.c_str()), 0);
    EXPECT_EQ(sm_zelcall(path.c_str()), 42);
    // Its procedures are reached only through its unnamed code.
    EXPECT_EQ(sm_zelcall("helper"), -1);
    EXPECT_EQ(sm_zelunload(path.c_str()), 0);
    EXPECT_EQ(zel_mm().loaded, nullptr);
    // Unloaded, the module is read again for each call.
    EXPECT_EQ(sm_zelcall(path.c_str()), 42);
    EXPECT_EQ(zel_mm().loaded, nullptr);
}

TEST_F(ZelCall, PublicModuleRunsOnceAndStaysUntilUnloaded) {
    const std::string path = dir.write("pub",
                                       "global opened\n"
                                       "opened = opened + 1\n"
                                       "proc twice(a)\n"
                                       "  return a * 2\n"
                                       "proc opened_count\n"
                                       "  return opened\n"
                                       "proc drop_self\n"
                                       "  unload " + dir.path() + "/pub\n"
                                       "  return 9\n");
    ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
    EXPECT_EQ(sm_zelcall("twice 21"), 42);
    EXPECT_EQ(sm_zelcall("opened_count"), 1);
    // Made public again: the module is kept as it is.
    ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
    EXPECT_EQ(sm_zelcall("opened_count"), 1);
    // Unloading itself while it runs: the call still completes.
    EXPECT_EQ(sm_zelcall("drop_self"), 9);
    EXPECT_EQ(zel_mm().publics, nullptr);
    EXPECT_EQ(sm_zelcall("twice 21"), -1);
}

TEST_F(ZelCall, LoadStatementsInsideZel) {
    const std::string lib = dir.write("lib2", "proc triple(a)\n  return a * 3\n");
    publish("proc use\n"
            "  public " + lib + "\n"
            "  return triple(5)\n"
            "proc missing\n"
            "  load " + dir.path() + "/not_there\n"
            "  return 1\n",
            "main");
    EXPECT_EQ(sm_zelcall("use"), 15);
    std::string shown;
    EXPECT_EQ(call_capturing("missing", &shown), -1);
    EXPECT_EQ(count_of(shown, "Cannot find file"), 1) << shown;
}

// A screen's entry function that no installed list holds runs as the Zel
// procedure of that name, with the screen's name and the mode.
TEST_F(ZelCall, ScreenFunctionsNoListHoldsRunInZel) {
    const ScrWindowHooks saved = scr_window_hooks();
    zel_screen_hooks_install();
    publish("proc on_entry(screen, mode)\n"
            "  out = screen ## \" entered\"\n"
            "  return 0\n",
            "screenfns");
    ost_test::ScreenBuilder b("entered", 6, 80);
    b.attr(37, "on_entry").field("out", 1, 1, 76);
    const std::string path = b.write(dir, "entered.scr");
    ASSERT_EQ(sm_r_window(path.c_str(), 1, 1), 0);
    char value[64] = {};
    sm_n_getfield(value, "out");
    EXPECT_EQ(std::string(value), path + " entered");
    sm_close_window();
    scr_window_hooks() = saved;
}

class ZelCallGlobals : public ZelRunScreen {};

// Call statements of procedures whose statements name a global, run again
// and again in new frames: a local of the name (declared in the calls with
// an odd number) hides the global in that frame alone, and a field of the
// name on the current screen hides it from every frame while it is open.
TEST_F(ZelCallGlobals, CalleesFindWhatTheNameStandsForInEachFrame) {
    publish("proc bump(n)\n"
            "  if n & 1\n"
            "    vars hits\n"
            "  hits = hits + n\n"
            "  return hits\n"
            "string proc run\n"
            "  vars k\n"
            "  global hits\n"
            "  hits = 1000\n"
            "  for k = 1 while k <= 6 step 1\n"
            "    call bump(k)\n"
            "  return hits\n"
            "string proc global_hits\n"
            "  return \"[\" ## hits ## \"]\"\n",
            "m");
    // 1000 + 2 + 4 + 6, into the global.
    EXPECT_EQ(szel("run"), "1012");
    EXPECT_EQ(szel("global_hits"), "[1012]");
    // Into the field; the global, declared anew, stays empty.
    open_field_screen("hits", "50");
    EXPECT_EQ(szel("run"), "1012");
    char field[32] = {};
    sm_n_getfield(field, "hits");
    EXPECT_STREQ(field, "1012");
    close_screen();
    EXPECT_EQ(szel("global_hits"), "[]");
    EXPECT_EQ(szel("run"), "1012");
    EXPECT_EQ(szel("global_hits"), "[1012]");
}

// A statement bound to a global in its frame, run again after calls and
// after a local of the global's name was declared into the same frame (in
// its value slots, or in its table past them): from then on it stands for
// the local.
TEST_F(ZelCallGlobals, AStatementFindsALocalDeclaredLaterInItsFrame) {
    struct Case {
        const char* declaration;
        const char* expected;   // the local, then the global
    };
    const Case cases[] = {
        {"vars hits", "7/3"},
        {"vars a1, a2, a3, a4, a5, a6, a7, a8, hits", "7/3"},
        {"vars hits[2]", "7/3"},
    };
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        publish(std::string("proc nothing(n)\n"
                            "  vars t\n"
                            "  t = n * 2\n"
                            "  return 0\n"
                            "string proc run\n"
                            "  vars k\n"
                            "  global hits\n"
                            "  hits = 0\n"
                            "  for k = 1 while k <= 4 step 1\n"
                            "  {\n"
                            "    hits = hits + k\n"
                            "    call nothing(k)\n"
                            "    if k == 2\n"
                            "      ") + c.declaration + "\n"
                "  }\n"
                "  return hits ## \"/\" ## global_hits()\n"
                "proc global_hits\n"
                "  return hits\n"
                "string proc outer\n"
                "  return run()\n",
                "d" + std::to_string(++module));
        // run in a frame of its caller's module, and called from outside.
        EXPECT_EQ(szel("outer"), c.expected);
        EXPECT_EQ(szel("run"), c.expected);
    }
}

// The same calls with the callee's statements naming a local of their
// own beside the global (t = hits + n), while odd frames hide the global in
// other ways: a local in the next value slot, a local of two occurrences
// (in the local table at once), a local past the frame's eight slots, or a
// local of another name whose hash shares the global's presence bit (which
// hides nothing). The global ends with what the frames that reach it added.
TEST_F(ZelCallGlobals, CalleesWithLocalsFindTheGlobalOrWhatHidesIt) {
    // A name whose presence bit in a frame's tables is the bit of "hits".
    std::string sharing;
    for (int k = 0; sharing.empty() && k < 100000; ++k) {
        const std::string name = "q" + std::to_string(k);
        if ((zel_name_hash(name.c_str()) & 255) == (zel_name_hash("hits") & 255)) sharing = name;
    }
    ASSERT_FALSE(sharing.empty());
    struct Case {
        std::string hiding;     // declared in the frames of odd n
        // The global after n = 1 to 6, and the global after each call added up.
        const char* expected;
    };
    const Case cases[] = {
        {"vars hits", "1012/6028"},
        {"vars hits[2]", "1012/6028"},
        {"vars a1, a2, a3, a4, a5, a6, a7, a8, hits", "1012/6028"},
        {"vars " + sharing, "1021/6056"},
    };
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hiding);
        // (A module of its own for each: one made public again is kept as it was.)
        publish("proc bump(n)\n"
                "  vars t\n"
                "  if n & 1\n"
                "    " + c.hiding + "\n"
                "  t = hits + n\n"
                "  hits = t\n"
                "  return t\n"
                "string proc run\n"
                "  vars k, total\n"
                "  global hits\n"
                "  hits = 1000\n"
                "  total = 0\n"
                "  for k = 1 while k <= 6 step 1\n"
                "  {\n"
                "    call bump(k)\n"
                "    total = total + hits\n"
                "  }\n"
                "  return hits ## \"/\" ## total\n",
                "m" + std::to_string(++module));
        EXPECT_EQ(szel("run"), c.expected);
    }
}

// Items of a global array named in callees run again and again in new
// frames, odd frames hiding the array by a local array of the name: each
// frame reads and stores the array it sees, and the caller reads the
// global between the calls.
TEST_F(ZelCallGlobals, CalleesReachTheGlobalArrayOrTheLocalThatHidesIt) {
    publish("proc put(n)\n"
            "  vars t\n"
            "  if n & 1\n"
            "  {\n"
            "    vars arr[3]\n"
            "    arr[1] = 7\n"
            "  }\n"
            "  arr[2] = n\n"
            "  t = arr[2] + arr[1]\n"
            "  return t\n"
            "string proc run\n"
            "  vars k, total\n"
            "  global arr[3]\n"
            "  arr[1] = 100\n"
            "  arr[2] = 0\n"
            "  total = 0\n"
            "  for k = 1 while k <= 6 step 1\n"
            "    total = total + put(k) + arr[2]\n"
            "  return arr[2] ## \"/\" ## total\n"
            "string proc outer\n"
            "  return run()\n",
            "ga");
    for (const bool code_arrays : {true, false}) {
        SCOPED_TRACE(code_arrays ? "compiled" : "statement by statement");
        const bool saved = zel_exec_code_arrays(code_arrays);
        EXPECT_EQ(szel("outer"), "6/360");
        EXPECT_EQ(szel("run"), "6/360");
        zel_exec_code_arrays(saved);
    }
}

// name(2, 3) of a name that is no variable calls the procedure; once a
// variable of the name comes (a global declared by a callee, a local of
// the running frame, a local declared in its value slots) it is that
// variable's substring from then on.
TEST_F(ZelCallGlobals, ANameThatLedNowhereFindsTheVariableThatCame) {
    struct Case {
        const char* declaration;   // run when i is 2
        const char* expected;
    };
    const Case cases[] = {
        {"call mk", "c2;c2;c2;c2;bcd;bcd;"},
        {"{\n      vars w\n      w = \"xyz\"\n    }", "c2;c2;c2;c2;yz;yz;"},
        {"{\n      vars a1, a2, a3, a4, a5, a6, a7, a8, w\n      w = \"pqrs\"\n    }", "c2;c2;c2;c2;qrs;qrs;"},
    };
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        publish(std::string("string proc w(a, b)\n"
                            "  return \"c\" ## a\n"
                            "proc mk\n"
                            "  global w\n"
                            "  w = \"abcdef\"\n"
                            "string proc run\n"
                            "  vars i, x, out\n"
                            "  out = \"\"\n"
                            "  for i = 1 while i <= 3 step 1\n"
                            "  {\n"
                            "    x = w(2, 3)\n"
                            "    out = out ## x ## \";\" ## w(2, 3) ## \";\"\n"
                            "    if i == 2\n"
                            "    ") + c.declaration + "\n"
                "  }\n"
                "  return out\n",
                "nw" + std::to_string(++module));
        for (const bool code_arrays : {true, false}) {
            SCOPED_TRACE(code_arrays ? "compiled" : "statement by statement");
            const bool saved = zel_exec_code_arrays(code_arrays);
            EXPECT_EQ(szel("run"), c.expected);
            zel_exec_code_arrays(saved);
            // (The global of mk stays for the runs after it.)
            zel_globals_clear();
        }
    }
}

// Texts held in the caller's locals and passed by name to a procedure of
// several statements that stores them into a global array, measures them
// and changes its parameters: the callee sees each text as a reference by
// the name reads it (trailing blanks dropped), a number-like text stays
// that text, and a name of digits goes as the number. Too few and too
// many arguments, and a name that is no procedure, as the general path
// takes them.
TEST_F(ZelCallGlobals, TextsPassedByNameReachTheCalleeAsTheyRead) {
    struct Case {
        const char* assignment;   // of w in the caller
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"w = \"abc\"", "call keep(w, k)", "abc3/abc3/abc3|4|abc!"},
        {"w = \"007\"", "call keep(w, k)", "0073/0073/0073|4|007!"},
        {"w = \"-0\"", "call keep(w, k)", "-02/-02/-02|3|-0!"},
        {"w = \"x y  \"", "call keep(w, k)", "x y3/x y3/x y3|4|x y!"},
        {"w = \" 5\"", "call keep(w, k)", " 52/ 52/ 52|3| 5!"},
        {"w = \"12.50\"", "call keep(w, k)", "12.505/12.505/12.505|6|12.50!"},
        {"w = \"\"", "call keep(w, k)", "0/0/0|1|!"},
        {"w = k * 4", "call keep(w, k)", "41/81/122|3|12!"},
        {"w = \"ab\"", "call keep(w)", "ab2//|3|ab!"},
        {"w = \"ab\"", "call keep(w, k, 9)", "ab2/ab2/ab2|3|ab!"},
    };
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.assignment) + "; " + c.call);
        publish(std::string("proc keep(s, n)\n"
                            "  vars len\n"
                            "  len = @length(s)\n"
                            "  store[n + 0] = s ## len\n"
                            "  s = s ## \"!\"\n"
                            "  n = len + 1\n"
                            "  last = s\n"
                            "  count = n\n"
                            "  return n\n"
                            "string proc run\n"
                            "  vars k, w\n"
                            "  global store[3], last, count\n"
                            "  for k = 1 while k <= 3 step 1\n"
                            "  {\n"
                            "    ") + c.assignment + "\n"
                "    " + c.call + "\n"
                "  }\n"
                "  return store[1] ## \"/\" ## store[2] ## \"/\" ## store[3] ## \"|\" ## count ## \"|\" ## last\n",
                "tx" + std::to_string(++module));
        for (const bool code_arrays : {true, false}) {
            SCOPED_TRACE(code_arrays ? "compiled" : "statement by statement");
            const bool saved = zel_exec_code_arrays(code_arrays);
            EXPECT_EQ(szel("run"), c.expected);
            zel_exec_code_arrays(saved);
            zel_globals_clear();
        }
    }
}

// A statement of a recursive procedure bound to a global in the innermost
// frame, run again in the frame that called it: that frame's locals were
// laid out as the inner one's until it declared a local of the global's
// name (into its table, or into its value slots), which the statement
// finds there; the frames around it find the global.
TEST_F(ZelCallGlobals, AFrameOfTheSameLayoutThatDeclaredALocalFindsIt) {
    struct Case {
        const char* declaration;   // run in the frame of n == 2
        const char* expected;      // the global after the calls
    };
    const Case cases[] = {
        {"vars hits[2]", "1004"},
        {"vars hits", "1004"},
        {"vars other", "1006"},
    };
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        publish(std::string("proc down(n)\n"
                            "  vars t\n"
                            "  if n == 2\n"
                            "    ") + c.declaration + "\n"
                "  if n > 1\n"
                "    call down(n - 1)\n"
                "  t = hits + n\n"
                "  hits = t\n"
                "  return t\n"
                "string proc run\n"
                "  global hits\n"
                "  hits = 1000\n"
                "  call down(3)\n"
                "  return hits\n",
                "sh" + std::to_string(++module));
        for (const bool code_arrays : {true, false}) {
            SCOPED_TRACE(code_arrays ? "compiled" : "statement by statement");
            const bool saved = zel_exec_code_arrays(code_arrays);
            EXPECT_EQ(szel("run"), c.expected);
            EXPECT_EQ(szel("run"), c.expected);
            zel_exec_code_arrays(saved);
        }
    }
}

}  // namespace

namespace {
// x = x + 1 counts the digits of a whole number up where they stand; the
// text kept beside a number that is not whole holds its significant digits
// and a point, which count up as the sum, never as digits.
TEST_F(ZelCall, AVariableNotWholeIsAddedToNotCountedUp) {
    struct Case {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {{"10 / 4", "5.5"}, {"rec(5) / 4", "4.25"}, {"35000000 / 7 - 1 / 7", "5000002.85714286"},
                          {"3000000000 * 100000000000", "300000000000000000000"}};
    for (const Case& c : cases) {
        publish(std::string("string proc main\n"
                            "  vars l1, i, s\n"
                            "  l1 = ") +
                c.value +
                "\n"
                "  s = \"\" ## l1\n"
                "  for i = 1 while i <= 3 step 1\n"
                "  {\n"
                "    call rec(1)\n"
                "    l1 = l1 + 1\n"
                "  }\n"
                "  return l1\n"
                "proc rec(n)\n"
                "  if n < 1\n"
                "    return 0\n"
                "  return rec(n - 1) + 1\n");
        for (int run = 0; run < 3; ++run) EXPECT_EQ(szel("main"), c.expected) << c.value << ", run " << run;
        zel_test::manager_reset();
    }
}

// A recursive sort whose frames each run their own loops over one global
// array: the items' numbers one frame's loops noted are taken up again by
// the loops of the frames after it, which must read what the frames
// between them stored, run after run.
TEST_F(ZelCall, RecursiveLoopsOverAGlobalArraySeeEachOthersStores) {
    publish("global qa[3000](8), seen\n"
            "proc qsort(lo, hi)\n"
            "  vars p, i, j, t\n"
            "  if lo >= hi\n"
            "    return 0\n"
            "  p = qa[hi]\n"
            "  i = lo - 1\n"
            "  for j = lo while j < hi step 1\n"
            "  {\n"
            "    if qa[j] <= p\n"
            "    {\n"
            "      i = i + 1\n"
            "      t = qa[i]\n"
            "      qa[i] = qa[j]\n"
            "      qa[j] = t\n"
            "    }\n"
            "  }\n"
            "  t = qa[i + 1]\n"
            "  qa[i + 1] = qa[hi]\n"
            "  qa[hi] = t\n"
            "  call qsort(lo, i)\n"
            "  for j = lo while j <= i step 1\n"
            "    seen = seen + qa[j] * (j - lo + 1)\n"
            "  call qsort(i + 2, hi)\n"
            "  return 0\n"
            "string proc main(count, seed)\n"
            "  vars i, x, total\n"
            "  seen = 0\n"
            "  x = seed\n"
            "  for i = 1 while i <= count step 1\n"
            "  {\n"
            "    x = (x * 1103 + 12345) & 32767\n"
            "    qa[i] = x\n"
            "  }\n"
            "  call qsort(1, count)\n"
            "  total = 0\n"
            "  for i = 1 while i <= count step 1\n"
            "    total = total + qa[i] * i\n"
            "  return total ## \"/\" ## seen\n");
    // The same sort in C++.
    auto expected = [](int count, long long seed) {
        std::vector<long long> a(static_cast<size_t>(count) + 1);
        long long x = seed;
        for (int i = 1; i <= count; ++i) a[static_cast<size_t>(i)] = x = (x * 1103 + 12345) & 32767;
        long long seen = 0;
        auto sort = [&](auto&& self, int lo, int hi) -> void {
            if (lo >= hi) return;
            const long long p = a[static_cast<size_t>(hi)];
            int i = lo - 1;
            for (int j = lo; j < hi; ++j) {
                if (a[static_cast<size_t>(j)] <= p) std::swap(a[static_cast<size_t>(++i)], a[static_cast<size_t>(j)]);
            }
            std::swap(a[static_cast<size_t>(i + 1)], a[static_cast<size_t>(hi)]);
            self(self, lo, i);
            for (int j = lo; j <= i; ++j) seen += a[static_cast<size_t>(j)] * (j - lo + 1);
            self(self, i + 2, hi);
        };
        sort(sort, 1, count);
        long long total = 0;
        for (int i = 1; i <= count; ++i) total += a[static_cast<size_t>(i)] * i;
        return std::to_string(total) + "/" + std::to_string(seen);
    };
    for (const auto& [count, seed] : {std::pair{400, 1}, std::pair{2999, 7}, std::pair{50, 3}, std::pair{1200, 11}}) {
        EXPECT_EQ(szel("main(" + std::to_string(count) + ", " + std::to_string(seed) + ")"), expected(count, seed))
            << count << " numbers from " << seed;
    }
}

}  // namespace
