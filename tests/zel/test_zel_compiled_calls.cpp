// Statements whose expressions call the built-in @length, call a procedure
// without naming any variable, or pass a number before a comma: each is
// compiled on its first run, and must give what the calculator's general
// path gives, also after what it relied on has changed (another "@length"
// registered, its argument a field or a variable of another call, the comma
// made the decimal character, the call's name made a field).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "screens/options.h"
#include "sm_field.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"
#include "zel/calc.h"
#include "zel/calcref.h"
#include "zel/calcvalue.h"

namespace {

using namespace zel_run_test;

class ZelCompiledCalls : public ZelRunScreen {
public:
    void open_field_screen(const char* name, const std::string& value) {
        ZelRunScreen::open_field_screen(name, value, 40);
    }
    // Unloads the module "calls", writes it anew with source and makes it
    // public again.
    void republish(const std::string& source) {
        EXPECT_EQ(sm_zelunload(dir.file("calls").c_str()), 0);
        publish(source, "calls");
    }
    // Runs a call for what it does.
    static void call(const std::string& text) { szel(text); }

protected:
    void TearDown() override {
        close_screen();
        restore_settings();
        ZelRunScreen::TearDown();
    }
    static void restore_settings() {
        sm_msg_set(SM_DECIMAL, nullptr);
        opt_set_direct(DECIMAL_PLACES, opt_default(DECIMAL_PLACES));
    }
};

// A stand-in for "@length" that gives 99 whatever its arguments.
int length_ninety_nine(CalcCall* call) {
    calc_value_set_integer(call->result, 99);
    return 0;
}

// Registers "@length" as function, or back as the function found before
// (saved) when function is null.
void register_length(CalcFunctionHandler function) {
    static const CalcFunction saved = [] {
        CalcFunction copy = *calc_function_find("length");
        copy.name = "length";
        return copy;
    }();
    const CalcFunction entry = function != nullptr ? CalcFunction{"length", function, nullptr, CALC_FN_STACK} : saved;
    ASSERT_EQ(calc_function_register(&entry, 1), 0);
}

// One step of a case: an action that changes the world (may be empty), then a
// call and what it must give ("(null)" when the call fails, with report in
// the error output).
struct Step {
    std::function<void(ZelCompiledCalls*)> change;
    const char* call;
    const char* want;
    const char* report;   // "" for no report
};

struct ChangeCase {
    const char* what;
    std::string program;
    std::vector<Step> steps;
};

// A module whose sum_up adds up three calls without arguments of give (its
// statements given) in a loop; make_global makes a global variable "give".
std::string sum_up_program(const std::string& give) {
    return "string proc sum_up\n"
           "  vars i, total\n"
           "  total = 0\n"
           "  for i = 1 while i <= 3 step 1\n"
           "  {\n"
           "    total = total + give()\n"
           "  }\n"
           "  return total ## \"\"\n"
           "proc give\n" +
           give +
           "proc make_global\n"
           "  global give\n"
           "  give = \"12345\"\n"
           "  return 0\n";
}

const std::vector<ChangeCase>& change_cases() {
    static const std::vector<ChangeCase> cases = {
        {"another @length registered between two runs, then the built-in again",
         "string proc len_of(a)\n"
         "  vars n\n"
         "  n = @length(a) + 1\n"
         "  return n ## \"/\" ## @length(a)\n",
         {{nullptr, "len_of 'abc'", "4/3", ""},
          {[](ZelCompiledCalls*) { register_length(length_ninety_nine); }, "len_of 'abc'", "100/99", ""},
          {[](ZelCompiledCalls*) { register_length(nullptr); }, "len_of 'abc'", "4/3", ""},
          {nullptr, "len_of 'abcd'", "5/4", ""}}},
        {"the argument a field, then a variable of a nested call, then no item at all",
         "string proc both\n"
         "  vars r(80)\n"
         "  r = @length(amount)\n"
         "  r = r ## \",\" ## inner()\n"
         "  r = r ## \",\" ## @length(amount)\n"
         "  return r\n"
         "string proc inner\n"
         "  vars amount\n"
         "  amount = \"local\"\n"
         "  return @length(amount) ## \"\"\n",
         {{[](ZelCompiledCalls* t) { t->open_field_screen("amount", "from field"); }, "both", "10,5,10", ""},
          {nullptr, "both", "10,5,10", ""},
          {[](ZelCompiledCalls* t) { t->close_screen(); }, "both", "(null)", "Bad field or variable reference"},
          {[](ZelCompiledCalls* t) { t->open_field_screen("amount", "again"); }, "both", "5,5,5", ""}}},
        {"the comma made the decimal character between two runs of a call with a number argument",
         "string proc pair\n"
         "  return two(2,3)\n"
         "string proc pair_expanded\n"
         "  vars e(20)\n"
         "  e = \"two(2,3)\"\n"
         "  return :e\n"
         "string proc two(x, y)\n"
         "  return x ## \"/\" ## y\n",
         {{nullptr, "pair", "2/3", ""},
          {nullptr, "pair", "2/3", ""},
          {[](ZelCompiledCalls*) { sm_msg_set(SM_DECIMAL, ","); }, "pair_expanded", "2,3/", ""},
          {nullptr, "pair", "2,3/", ""},
          {[](ZelCompiledCalls*) { sm_msg_set(SM_DECIMAL, nullptr); }, "pair", "2/3", ""}}},
        {"the name of a call without variables made a field between two runs",
         "string proc ask\n"
         "  return callee(21)\n"
         "string proc callee(v)\n"
         "  return v ## \"!\"\n",
         {{nullptr, "ask", "21!", ""},
          {nullptr, "ask", "21!", ""},
          {[](ZelCompiledCalls* t) { t->open_field_screen("callee", "abcdefghijklmnopqrstuvwxyz"); }, "ask",
           "uvwxyz", ""},
          {[](ZelCompiledCalls* t) { t->close_screen(); }, "ask", "21!", ""}}},
        {"a call without arguments in a loop: its name made a field, its callee rewritten, failing, then a global",
         sum_up_program("  vars k\n  k = 7\n  return k\n"),
         {{nullptr, "sum_up", "21", ""},
          {nullptr, "sum_up", "21", ""},
          {[](ZelCompiledCalls* t) { t->open_field_screen("give", "abcdefghijklmnopqrstuvwxyz"); }, "sum_up", "(null)",
           "give <<< ()"},
          {[](ZelCompiledCalls* t) { t->close_screen(); }, "sum_up", "21", ""},
          {[](ZelCompiledCalls* t) { t->republish(sum_up_program("  vars k\n  k = 2\n  return k * 5\n")); }, "sum_up",
           "30", ""},
          // The second call fails: the procedure gives -1 for it and goes on.
          {[](ZelCompiledCalls* t) {
               t->republish(sum_up_program("  global calls\n  calls = calls + 1\n  if calls == 2\n"
                                           "    return nowhere + 1\n  return calls\n"));
           },
           "sum_up", "3", ""},
          {[](ZelCompiledCalls* t) { t->republish(sum_up_program("  return 4\n")); }, "sum_up", "12", ""},
          {[](ZelCompiledCalls* t) { t->call("make_global"); }, "sum_up", "(null)", "give <<< ()"}}},
    };
    return cases;
}

TEST_F(ZelCompiledCalls, EveryRunSeesWhatItsCallsAndNumbersMeanThen) {
    for (const ChangeCase& c : change_cases()) {
        SCOPED_TRACE(c.what);
        publish(c.program, "calls");
        run_steps(this, c.steps);
        close_screen();
        restore_settings();
        zel_test::manager_reset();
    }
}

// The settings the expressions run under: the defaults, two decimal places
// (a whole double then reads back with them, an integer without), and the
// comma as the decimal character.
struct Setting {
    const char* what;
    std::function<void()> apply;
};

// Each expression is written into a procedure (compiled on its first run) and
// colon-expanded into another (read by the general path on every run), both
// returned and assigned, over argument texts of every kind; the results, the
// stored texts and whether a run fails must agree.
TEST_F(ZelCompiledCalls, CompiledCallsAgreeWithTheGeneralPath) {
    const char* const expressions[] = {
        "@length(a)",         "@length( b ) + 1",     "@length(a) * 2 - @length(b)", "@length(a) / @length(b)",
        "@length(a) == @length(b)", "@length(a) < b", "@length(a) ## b",             "b ## @length(a)",
        "@length(a) + a",     "id(a) ## @length(b)",  "@length(a) + id(b)",          "id(2, 3)",
        "two(1,2) ## a",      "two(a, 3)",            "two(12, 7) + 1",              "id(21)",
        "2 + 3",              "id(7) * 2",            "\"x\" ## id(4)",       "none() + 1",
        "none() * none() - a", "none() ## b",         "id() ## a",                   "a() ## b",
        "two(none(), a)",
    };
    const char* const values[] = {"", "0", "7", " 4", "abc  ", "2.5", "1e+06", "hello world"};
    const Setting settings[] = {
        {"the default settings", [] {}},
        {"two decimal places", [] { opt_set_direct(DECIMAL_PLACES, 2); }},
        {"the comma as the decimal character", [] { sm_msg_set(SM_DECIMAL, ","); }},
    };
    for (const bool assigned : {false, true}) {
        SCOPED_TRACE(assigned ? "assigned" : "returned");
        const std::string head = assigned ? "vars x\n  x = " : "return ";
        const std::string tail = assigned ? "\n  return x ## \"\"\n" : "\n";
        std::string program = "string proc id(v)\n  return v\n"
                              "proc none\n  vars n\n  n = 6\n  return n\n"
                              "string proc two(v, w)\n  return v ## \"/\" ## w\n";
        for (size_t k = 0; k < std::size(expressions); ++k) {
            const std::string n = std::to_string(k);
            program += "string proc c" + n + "(a, b)\n  return inner_c" + n + "(a, b)\n";
            program += "string proc inner_c" + n + "(a, b)\n  " + head + expressions[k] + tail;
        }
        program += "string proc g(a, b, e)\n  return inner_g(a, b, e)\n";
        program += "string proc inner_g(a, b, e)\n  " + head + ":e" + tail;
        publish(program, "differential");
        int agreed_values = 0;   // runs that gave a value rather than failing
        for (const Setting& setting : settings) {
            SCOPED_TRACE(setting.what);
            setting.apply();
            for (size_t k = 0; k < std::size(expressions); ++k) {
                for (const char* a : values) {
                    for (const char* b : values) {
                        SCOPED_TRACE(std::string(expressions[k]) + " with a '" + a + "', b '" + b + "'");
                        const std::string args = std::string("'") + a + "', '" + b + "'";
                        testing::internal::CaptureStderr();
                        const std::string compiled = szel("c" + std::to_string(k) + " " + args);
                        const std::string compiled_shown = testing::internal::GetCapturedStderr();
                        testing::internal::CaptureStderr();
                        const std::string general = szel("g " + args + ", '" + expressions[k] + "'");
                        const std::string general_shown = testing::internal::GetCapturedStderr();
                        EXPECT_EQ(compiled, general);
                        EXPECT_EQ(compiled_shown.empty(), general_shown.empty()) << compiled_shown << general_shown;
                        if (compiled == general && compiled_shown.empty()) ++agreed_values;
                    }
                }
            }
            restore_settings();
        }
        // Most runs give values: the comparison is not one of failures alone.
        EXPECT_GT(agreed_values, static_cast<int>(std::size(settings) * std::size(expressions) * std::size(values) *
                                                  std::size(values) / 2));
        zel_test::manager_reset();
    }
}

// A call statement, compiled on its first run and colon-expanded on every
// run (the general path), with and without a return variable: the callee
// returns nothing, a field text of every kind, a string or a double, fails,
// or is no procedure at all; what the return variable holds afterwards,
// what the callees did and whether the statement fails must agree.
TEST_F(ZelCompiledCalls, CallStatementsAgreeWithTheGeneralPath) {
    const char* const calls[] = {
        "nothing()",         "back(a)",       "back(a) + 1",     "text_back()",     "real_back()",
        "fails(a)",          "missing(a)",    "two(a, \"(\")",   "two(\"[\", a)",   "back(\"(\")",
        "back(a ## \"x\")",  "nothing(a, 3)", "real_back() * 2", "back(\"12\")",    "back(\"007\")",
        "two(\"[\", \"]\")", "two(7, \"\")",  "missing(\"(\")",  "back(\"1\") + 1",
    };
    const char* const values[] = {"", "0", "7", "-0", "007", " 4", "abc  ", "2.5", "1e+06", "y"};
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "with a return variable" : "without a return variable");
        const std::string head =
            std::string("  global seen\n  vars r(40)\n  r = \"unset\"\n") + (kept ? "  retvar r\n" : "") + "  call ";
        const std::string tail = "\n  return r ## \"|\" ## seen\n";
        std::string program =
            "proc nothing\n  global seen\n  seen = seen ## \"n\"\n"
            "proc back(v)\n  global seen\n  seen = seen ## \"b\"\n  return v\n"
            "string proc text_back\n  global seen\n  seen = seen ## \"t\"\n  return \"abc\"\n"
            "double proc real_back\n  global seen\n  seen = seen ## \"d\"\n  return 2.5\n"
            "proc fails(v)\n  global seen\n  seen = seen ## \"f\"\n  return nowhere + v\n"
            "string proc two(v, w)\n  global seen\n  seen = seen ## w\n  return v ## w\n"
            "proc clear_seen\n  global seen\n  seen = \"\"\n";
        for (size_t k = 0; k < std::size(calls); ++k) {
            program += "string proc c" + std::to_string(k) + "(a)\n" + head + calls[k] + tail;
        }
        program += "string proc g(a, e)\n" + head + ":e" + tail;
        publish(program, "call_statements");
        for (size_t k = 0; k < std::size(calls); ++k) {
            for (const char* a : values) {
                SCOPED_TRACE(std::string(calls[k]) + " with a '" + a + "'");
                // Twice each: the second run takes the call's compiled form.
                for (int round = 0; round < 2; ++round) {
                    szel("clear_seen");
                    testing::internal::CaptureStderr();
                    const std::string compiled = szel("c" + std::to_string(k) + " '" + a + "'");
                    const std::string compiled_shown = testing::internal::GetCapturedStderr();
                    szel("clear_seen");
                    testing::internal::CaptureStderr();
                    const std::string general = szel(std::string("g '") + a + "', '" + calls[k] + "'");
                    const std::string general_shown = testing::internal::GetCapturedStderr();
                    EXPECT_EQ(compiled, general);
                    EXPECT_EQ(compiled_shown.empty(), general_shown.empty()) << compiled_shown << general_shown;
                }
            }
        }
        zel_test::manager_reset();
    }
}

}  // namespace
