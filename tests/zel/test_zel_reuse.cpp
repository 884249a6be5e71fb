// Statements and expressions run again after what their names stand for has
// changed: each case runs a program, changes the world between two runs of
// the same statement text (a nested call's own variable, a module loaded
// again, a screen closed, a global declared, a colon-expanded text), and
// expects every run to see the world as it is then. The value cases pin the
// texts that numbers and assigned texts read back as.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/install.h"
#include "foundation/msgtable.h"
#include "screens/ldb.h"
#include "screens/options.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_ldb.h"
#include "sm_msgs.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

class ZelReuse : public ZelRunScreen {
public:
    // Opens a screen with the field "amount" holding value.
    void open_amount_screen(const std::string& value) { open_field_screen("amount", value); }
    std::string write_file(const char* name, const char* text) { return dir.write(name, text); }
    std::string file(const char* name) const { return dir.file(name); }

protected:
    void TearDown() override {
        sm_dd_able(1);
        ZelRunScreen::TearDown();
    }
};

// One step of a case: an action that changes the world (may be empty), then a
// call and what it must give.
struct ReuseStep {
    std::function<void(ZelReuse*)> change;
    const char* call;
    const char* want;          // the string result, or "(null)" when the call fails
    const char* report;        // text the error report must hold; "" for no report
};

struct ReuseCase {
    const char* what;
    const char* program;
    std::vector<ReuseStep> steps;
};

const char kModulePath[] = "reload.zel";

int doubled(int value) { return value * 2; }

// Installs doubled as the prototyped function of that name; null removes it.
void install_doubled(const char* name) {
    InstalledFunction entry{name, ufn_from(doubled), 0, 0, 0, 0};
    int count = name != nullptr ? 1 : 0;
    sm_install(IK_PROTO_FUNCS, name != nullptr ? &entry : nullptr, &count);
}

std::string write_module(ZelReuse* t, const char* source) { return t->write_file(kModulePath, source); }

const std::vector<ReuseCase>& reuse_cases() {
    static const std::vector<ReuseCase> cases = {
        {"a nested call declares a variable named as a field",
         "string proc both\n"
         "  vars r(80)\n"
         "  r = show()\n"
         "  r = r ## \",\" ## inner()\n"
         "  r = r ## \",\" ## show()\n"
         "  return r\n"
         "string proc show\n"
         "  return amount\n"
         "string proc inner\n"
         "  vars amount\n"
         "  amount = \"local\"\n"
         "  return amount\n",
         {{[](ZelReuse* t) { t->open_amount_screen("from field"); }, "both", "from field,local,from field", ""},
          {nullptr, "both", "from field,local,from field", ""}}},
        {"a screen closed so that its field disappears",
         "string proc read_amount\n"
         "  return amount ## \"!\"\n",
         {{[](ZelReuse* t) { t->open_amount_screen("41"); }, "read_amount", "41!", ""},
          {nullptr, "read_amount", "41!", ""},
          {[](ZelReuse* t) { t->close_screen(); }, "read_amount", "(null)", "Bad field or variable reference"},
          {[](ZelReuse* t) { t->open_amount_screen("again"); }, "read_amount", "again!", ""}}},
        {"a global declared after the first use",
         "string proc use_late\n"
         "  return late ## \"?\"\n"
         "proc declare_late\n"
         "  global late = \"now\"\n"
         "  return 0\n",
         {{nullptr, "use_late", "(null)", "Bad field or variable reference"},
          {[](ZelReuse*) { EXPECT_EQ(sm_zelcall("declare_late"), 0); }, "use_late", "now?", ""},
          {nullptr, "use_late", "now?", ""}}},
        {"a colon-expanded text that changes between two runs",
         "string proc pick(name)\n"
         "  vars a, b\n"
         "  a = 1\n"
         "  b = \"two\"\n"
         "  return :name ## \"|\"\n",
         {{nullptr, "pick 'a'", "1|", ""},
          {nullptr, "pick 'b'", "two|", ""},
          {nullptr, "pick 'a'", "1|", ""},
          {nullptr, "pick '\"lit\"'", "lit|", ""}}},
        {"a module unloaded and loaded again with another body",
         nullptr,
         {{[](ZelReuse* t) {
               const std::string path = write_module(t, "string proc body\n  return \"first\" ## (1 + 1)\n");
               ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
           },
           "body", "first2", ""},
          {nullptr, "body", "first2", ""},
          {[](ZelReuse* t) {
               const std::string path = t->file(kModulePath);
               ASSERT_EQ(sm_zelunload(path.c_str()), 0);
               write_module(t, "string proc body\n  return \"second\" ## (2 * 5)\n");
               ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
           },
           "body", "second10", ""}}},
        {"a name that is a variable in one call and a field in the next",
         "string proc outer(make)\n"
         "  return show(make)\n"
         "string proc show(make)\n"
         "  if make == \"y\"\n"
         "  {\n"
         "    vars amount(20)\n"
         "    amount = \"variable\"\n"
         "  }\n"
         "  return amount ## \"!\"\n",
         {{[](ZelReuse* t) { t->open_amount_screen("field"); }, "outer 'y'", "variable!", ""},
          {nullptr, "outer 'n'", "field!", ""},
          {nullptr, "outer 'y'", "variable!", ""}}},
        {"a frame taken again by a call with other arguments and fewer locals",
         "string proc pair\n"
         "  return nums(7, 8) ## \",\" ## texts(\"p\", \"y\") ## \",\" ## nums(1, 2) ## \",\" ## texts(\"r\", \"n\") ## "
         "\",\" ## texts(5, \"y\")\n"
         "proc nums(a, b)\n"
         "  vars x, y, w\n"
         "  x = a * 10\n"
         "  y = b\n"
         "  w = x + y\n"
         "  return w\n"
         "string proc texts(a, make)\n"
         "  if make == \"y\"\n"
         "  {\n"
         "    vars w(10)\n"
         "    w = \"made\"\n"
         "  }\n"
         "  return a ## w\n",
         {{[](ZelReuse* t) { t->open_field_screen("w", "field"); }, "pair", "78,pmade,12,rfield,5made", ""},
          {nullptr, "pair", "78,pmade,12,rfield,5made", ""}}},
        {"a variable declared again inside a loop",
         "string proc again\n"
         "  vars i, r(40)\n"
         "  r = \"\"\n"
         "  for i = 1 while i <= 3 step 1\n"
         "  {\n"
         "    vars x = i * 10\n"
         "    r = r ## x ## \",\"\n"
         "  }\n"
         "  return r\n",
         {{nullptr, "again", "10,20,30,", ""}, {nullptr, "again", "10,20,30,", ""}}},
        {"a procedure that calls itself reads its own frame after the inner call",
         "string proc outer_fact(n)\n"
         "  return fact(n)\n"
         "proc fact(n)\n"
         "  if n < 2\n"
         "    return 1\n"
         "  return fact(n - 1) * n\n",
         {{nullptr, "outer_fact 10", "3628800", ""}, {nullptr, "outer_fact 5", "120", ""}}},
        {"a procedure redefined with other parameters by loading its module again",
         nullptr,
         {{[](ZelReuse* t) {
               const std::string path = write_module(t, "string proc params(a, b)\n  return a ## \"/\" ## b\n");
               ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
           },
           "params 'x', 'y'", "x/y", ""},
          {nullptr, "params 'x', 'y'", "x/y", ""},
          {[](ZelReuse* t) {
               const std::string path = t->file(kModulePath);
               ASSERT_EQ(sm_zelunload(path.c_str()), 0);
               write_module(t, "string proc params(b(2), a)\n  return a ## \"/\" ## b\n");
               ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
           },
           "params 'xyz', 'w'", "w/xy", ""},
          {nullptr, "params 'xyz', 'w'", "w/xy", ""}}},
        {"a parameter list with occurrences and sizes, run again",
         "string proc sized(s(3), t[2], u)\n"
         "  return s ## \"/\" ## t[1] ## \"/\" ## t[2] ## \"/\" ## u\n",
         {{nullptr, "sized 'abcdef', 'p', 'q', 'r'", "abc/p/q/r", ""},
          {nullptr, "sized 'abcdef', 'p', 'q', 'r'", "abc/p/q/r", ""},
          {nullptr, "sized 'de'", "de///", ""}}},
        {"a call with fewer or longer arguments than the call before",
         "string proc outer_args(a, b, c)\n"
         "  return three(a, b, c) ## \"|\" ## three(c) ## \"|\" ## three(a ## a ## a ## a, b)\n"
         "string proc three(a, b, c)\n"
         "  return a ## \",\" ## b ## \",\" ## c\n",
         {{nullptr, "outer_args 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', 'b', 'c'",
           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,b,c|c,,|"
           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,b,",
           ""},
          {nullptr, "outer_args 'x', '', 'z'", "x,,z|z,,|xxxx,,", ""}}},
        {"a call name that is a field on the screen is a substring there",
         "string proc callee(n)\n"
         "  return \"called\" ## n\n"
         "string proc caller\n"
         "  return callee(2, 3)\n",
         {{nullptr, "caller", "called2", ""},
          {[](ZelReuse* t) {
               t->open_field_screen("callee", "abcdefgh");
           },
           "caller", "bcd", ""},
          {[](ZelReuse* t) { t->close_screen(); }, "caller", "called2", ""}}},
        {"a call name that becomes a variable of the calling procedure",
         "string proc callee(n)\n"
         "  return \"called\" ## n\n"
         "string proc caller(local)\n"
         "  if local == \"y\"\n"
         "  {\n"
         "    vars callee(20)\n"
         "    callee = \"variable\"\n"
         "  }\n"
         "  return callee(3, 2)\n",
         {{nullptr, "caller 'n'", "called3", ""},
          {nullptr, "caller 'y'", "ri", ""},
          {nullptr, "caller 'n'", "called3", ""}}},
        {"a screen with a field of the call's name opened, closed and opened again",
         "string proc callee(n)\n"
         "  return \"called\" ## n\n"
         "string proc caller(n)\n"
         "  return \"[\" ## callee(n) ## \"]\"\n",
         {{nullptr, "caller 3", "[called3]", ""},
          {nullptr, "caller 3", "[called3]", ""},
          {[](ZelReuse* t) { t->open_field_screen("callee", "abcdefgh"); }, "caller 3", "[cdefgh]", ""},
          {[](ZelReuse* t) { t->close_screen(); }, "caller 3", "[called3]", ""},
          {[](ZelReuse* t) { t->open_field_screen("other", "abcdefgh"); }, "caller 3", "[called3]", ""},
          {nullptr, "caller 3", "[called3]", ""},
          {[](ZelReuse* t) {
               t->close_screen();
               t->open_field_screen("callee", "ijklmnop");
           },
           "caller 3", "[klmnop]", ""}}},
        {"a nested call declares a variable of the call's name while the same statement waits",
         "string proc callee(a)\n"
         "  return \"called\" ## a\n"
         "string proc level(d)\n"
         "  if d == \"y\"\n"
         "  {\n"
         "    vars callee(20)\n"
         "    callee = \"variable\"\n"
         "  }\n"
         "  return callee(3) ## nested(d)\n"
         "string proc nested(d)\n"
         "  if d == \"y\"\n"
         "    return \"\"\n"
         "  return \",\" ## level(\"y\")\n",
         {{nullptr, "level 'n'", "called3,riable", ""},
          {nullptr, "level 'n'", "called3,riable", ""},
          {nullptr, "level 'y'", "riable", ""},
          {nullptr, "level 'n'", "called3,riable", ""}}},
        {"a global of the call's name declared after the call",
         "string proc callee(n)\n"
         "  return \"called\" ## n\n"
         "string proc caller(n)\n"
         "  return callee(n)\n"
         "proc declare_callee\n"
         "  global callee(20) = \"abcdefgh\"\n"
         "  return 0\n",
         {{nullptr, "caller 3", "called3", ""},
          {nullptr, "caller 3", "called3", ""},
          {[](ZelReuse*) { EXPECT_EQ(sm_zelcall("declare_callee"), 0); }, "caller 3", "cdefgh", ""}}},
        {"a field of the call's name in a local data block",
         "string proc callee(n)\n"
         "  return \"called\" ## n\n"
         "string proc caller(n)\n"
         "  return \"[\" ## callee(n) ## \"]\"\n",
         {{nullptr, "caller 3", "[called3]", ""},
          {nullptr, "caller 3", "[called3]", ""},
          {[](ZelReuse* t) { t->load_block_with("callee"); }, "caller 3", "[]", ""},
          {[](ZelReuse*) { sm_dd_able(0); }, "caller 3", "[called3]", ""},
          {[](ZelReuse*) { sm_dd_able(1); }, "caller 3", "[]", ""},
          {[](ZelReuse* t) { t->unload_block(); }, "caller 3", "[called3]", ""}}},
        {"a function of the call's name installed and removed",
         "string proc callee(n)\n"
         "  return \"called\" ## n\n"
         "string proc caller(n)\n"
         "  return callee(n)\n",
         {{nullptr, "caller 21", "called21", ""},
          {nullptr, "caller 21", "called21", ""},
          {[](ZelReuse*) { install_doubled("callee(i)"); }, "caller 21", "42", ""},
          {[](ZelReuse*) { install_doubled(nullptr); }, "caller 21", "called21", ""}}},
        {"a called module unloaded and loaded again with another body",
         "string proc caller(n)\n"
         "  return \"<\" ## body(n) ## \">\"\n",
         {{[](ZelReuse* t) {
               const std::string path = write_module(t, "string proc body(n)\n  return \"first\" ## n\n");
               ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
           },
           "caller 1", "<first1>", ""},
          {nullptr, "caller 1", "<first1>", ""},
          {[](ZelReuse* t) {
               const std::string path = t->file(kModulePath);
               ASSERT_EQ(sm_zelunload(path.c_str()), 0);
               write_module(t, "string proc body(n)\n  return \"second\" ## n\n");
               ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
           },
           "caller 1", "<second1>", ""},
          {[](ZelReuse* t) { ASSERT_EQ(sm_zelunload(t->file(kModulePath).c_str()), 0); }, "caller 1", "(null)",
           "Cannot find file"}}},
        {"a local that stands at another place among the next call's declarations",
         "string proc order_of(first)\n"
         "  return order(first)\n"
         "string proc order(first)\n"
         "  if first == \"x\"\n"
         "  {\n"
         "    vars x(20), y(20)\n"
         "  }\n"
         "  else\n"
         "  {\n"
         "    vars y(20), x(20)\n"
         "  }\n"
         "  x = \"ex\"\n"
         "  y = \"why\"\n"
         "  cat x \"!\"\n"
         "  return x ## \"-\" ## y\n",
         {{nullptr, "order_of 'x'", "ex!-why", ""},
          {nullptr, "order_of 'y'", "ex!-why", ""},
          {nullptr, "order_of 'x'", "ex!-why", ""}}},
        {"a local declared again between two calls' runs of a statement",
         "string proc twice_of(again)\n"
         "  return twice(again) ## twice(\"y\") ## twice(\"n\")\n"
         "string proc twice(again)\n"
         "  vars n\n"
         "  n = 5\n"
         "  if again == \"y\"\n"
         "  {\n"
         "    vars n\n"
         "    n = 7\n"
         "  }\n"
         "  n = n + 1\n"
         "  return n\n",
         {{nullptr, "twice_of 'n'", "686", ""}, {nullptr, "twice_of 'y'", "886", ""}}},
        {"a module variable that a called procedure changes inside an expression",
         "vars m(20)\n"
         "string proc mixed\n"
         "  return inner_mixed()\n"
         "string proc inner_mixed\n"
         "  vars r(80)\n"
         "  m = \"old\"\n"
         "  r = m ## change() ## m\n"
         "  return r\n"
         "string proc change\n"
         "  m = \"new\"\n"
         "  return \"F\"\n",
         {{nullptr, "mixed", "newFnew", ""}, {nullptr, "mixed", "newFnew", ""}}},
    };
    return cases;
}

TEST_F(ZelReuse, EveryRunSeesWhatItsNamesStandForThen) {
    for (const ReuseCase& c : reuse_cases()) {
        SCOPED_TRACE(c.what);
        if (c.program != nullptr) publish(c.program, "reuse");
        run_steps(this, c.steps);
        close_screen();
        unload_block();
        sm_dd_able(1);
        zel_test::manager_reset();
        zel_globals_clear();
        zel_globals_init();
    }
}

// Comparisons of two variables, and of a variable with a number: two texts
// compare as numbers only when both read as numbers, a text against a number
// always as a number (an empty text is 0 then).
struct CompareCase {
    const char* what;
    const char* call;
    const char* want;   // "lt", "ge", or "-1" when the comparison fails (with a report)
};

const CompareCase kCompares[] = {
    {"two integers", "pair '10', '9'", "ge"},
    {"two integers that compare the other way as texts", "pair '2', '10'", "lt"},
    {"two texts", "pair 'abc', 'b'", "lt"},
    {"a number and a text compare as texts", "pair '10', 'abc'", "lt"},
    {"an empty text and a negative number compare as texts", "pair '', '-1'", "lt"},
    {"a negative number", "pair '-5', '3'", "lt"},
    {"ten digits against nine", "pair '1234567890', '999999999'", "ge"},
    {"a leading blank is still a number", "pair ' 5', '10'", "lt"},
    {"leading zeros", "pair '007', '7'", "ge"},
    {"an empty text against a literal is 0", "literal ''", "lt"},
    {"a negative text against a literal", "literal '-1'", "lt"},
    {"a decimal text against a literal", "literal '4.5'", "lt"},
    {"a larger text against a literal", "literal '7'", "ge"},
    {"a text that is no number against a literal", "literal 'abc'", "-1"},
};

TEST_F(ZelReuse, ComparisonsReadTextsAsNumbersOnlyWhereTheCalculatorDoes) {
    publish("string proc pair(a, b)\n"
            "  return inner_pair(a, b)\n"
            "string proc inner_pair(a, b)\n"
            "  if a < b\n"
            "    return \"lt\"\n"
            "  return \"ge\"\n"
            "string proc literal(a)\n"
            "  return inner_literal(a)\n"
            "string proc inner_literal(a)\n"
            "  if a < 5\n"
            "    return \"lt\"\n"
            "  return \"ge\"\n",
            "compare_module");
    for (int run = 1; run <= 2; ++run) {
        for (const CompareCase& c : kCompares) {
            SCOPED_TRACE(std::string(c.what) + ", run " + std::to_string(run));
            testing::internal::CaptureStderr();
            EXPECT_EQ(szel(c.call), c.want);
            const std::string shown = testing::internal::GetCapturedStderr();
            EXPECT_EQ(shown.empty(), std::string(c.want) != "-1") << shown;
        }
    }
}

// What a value stored into a variable reads back as: texts as they were
// assigned, numbers as the calculator formats them. Each procedure runs twice,
// so that the second run goes through whatever the first one left behind.
struct ReadBackCase {
    const char* what;
    const char* statements;   // assignments to x
    const char* want;         // x's text afterwards
    const char* sum;          // the string result of x + 1, or "(null)" when x is no number
};

const ReadBackCase kReadBack[] = {
    {"the text 1e+06 stays text", "x = \"1e+06\"", "1e+06", "(null)"},
    {"the text 1e+06 into a variable that held a number", "x = 5\n  x = \"1e+06\"", "1e+06", "(null)"},
    {"a text with leading blanks is stored without them", "x = \"   42\"", "42", "43"},
    {"a text with leading blanks over a number", "x = 7\n  x = \"  8\"", "8", "9"},
    {"a whole product is written without decimals", "x = 2 * 3", "6", "7"},
    {"a quotient with decimals", "x = 7 / 2", "3.5", "4.5"},
    {"a third, as the double formatter writes it", "x = 1 / 3", "0.333333333333333", "1.33333333333333"},
    {"a whole number beyond the integers", "x = 3000000000 + 1", "3000000001", "3000000002"},
    {"a negative integer", "x = 0 - 12", "-12", "-11"},
    {"a large power of two, to 15 digits without an exponent", "x = 2 ^ 60", "1152921504606850000",
     "1152921504606850000"},
    {"a small quotient without an exponent", "x = 1 / 3000000", "0.000000333333333333333", "1.00000033333333"},
    {"a number literal with zeros after the point", "x = 2.50", "2.5", "3.5"},
    {"concatenated digits read as a number", "x = 1 ## 2", "12", "13"},
    {"a sum that grows from eight digits to nine", "x = 99999999 + 1", "100000000", "100000001"},
    {"a negative number of nine digits", "x = 0 - 100000000 - 5", "-100000005", "-100000004"},
    {"fifteen digits, the longest whole number written as digits", "x = 999999999 * 1000000 + 999998",
     "999999999999998", "999999999999999"},
    {"a sum of a name and itself", "x = 123456789\n  x = x + x", "246913578", "246913579"},
};

TEST_F(ZelReuse, StoredValuesReadBackAsTheCalculatorFormatsThem) {
    for (const ReadBackCase& c : kReadBack) {
        SCOPED_TRACE(c.what);
        const std::string program = std::string("string proc value_of\n  vars x\n  ") + c.statements +
                                    "\n  return x\n"
                                    "string proc plus_one\n  vars x\n  " +
                                    c.statements + "\n  return x + 1\n";
        publish(program, "readback");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            EXPECT_EQ(szel("value_of"), c.want);
            testing::internal::CaptureStderr();
            EXPECT_EQ(szel("plus_one"), c.sum);
            testing::internal::GetCapturedStderr();
        }
        zel_test::manager_reset();
    }
}

// A number kept beside a variable's text is used only while the text is the
// one it was read from or written as: every other writer of the text (cat, a
// substring, a loop, a text assignment, a new declaration) changes what the
// next reading gives.
struct KeptNumberCase {
    const char* what;
    const char* change;   // statements between the two readings of x
    const char* want;     // the string result of x + 1 afterwards, or "(null)"
};

const KeptNumberCase kKeptNumber[] = {
    {"nothing changed", "", "13"},
    {"cat appends a digit", "cat x \"3\"", "124"},
    {"cat replaces a digit in place", "cat x(1, 1) \"9\"", "93"},
    {"cat appends a letter", "cat x \"a\"", "(null)"},
    {"the same digits assigned as a text", "x = \"12\"", "13"},
    {"a text that is no number", "x = \"1e+06\"", "(null)"},
    {"a quotient with decimals", "x = 7 / 2", "4.5"},
    {"a negative number", "x = 0 - 12", "-11"},
    {"a for loop over the variable", "for x = 40 while x < 41\n  {\n  }", "42"},
    {"the variable declared again", "vars x\n  x = \"7\"", "8"},
    {"a longer number with the same first digits", "x = 120", "121"},
    {"a digit changed past the eighth byte of a long number",
     "x = 123456789012\n  y = x * 1\n  cat x(12, 1) \"5\"", "123456789016"},
    {"the last of sixteen bytes changed", "x = 0 - 123456789012345\n  y = x * 1\n  cat x(16, 1) \"9\"",
     "-123456789012348"},
    {"a digit appended to sixteen bytes", "x = 0 - 12345678901234\n  y = x * 1\n  cat x \"7\"",
     "-123456789012346"},
};

TEST_F(ZelReuse, AKeptNumberFollowsEveryWriterOfTheText) {
    for (const KeptNumberCase& c : kKeptNumber) {
        SCOPED_TRACE(c.what);
        const std::string program = std::string("string proc kept\n  vars x, y\n  x = 6 * 2\n  y = x * 1\n  ") +
                                    c.change + "\n  y = x + 1\n  return y\n";
        publish(program, "kept");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            testing::internal::CaptureStderr();
            EXPECT_EQ(szel("kept"), c.want);
            testing::internal::GetCapturedStderr();
        }
        zel_test::manager_reset();
    }
}

// A whole number passed to a procedure arrives as its digits with its number
// kept beside them: the parameter reads as that number until a writer changes
// its text, and then as the new text.
struct ArgumentNumberCase {
    const char* what;
    const char* argument;   // the caller's argument expression
    const char* change;     // statements of the callee before it reads v
    const char* want;       // v + 1, v and w + 1 joined by "|", or -1 when the callee fails
};

const ArgumentNumberCase kArgumentNumber[] = {
    {"a small number", "6 * 2", "", "13|12|34"},
    {"a negative zero", "0 * (0 - 1)", "", "1|0|34"},
    {"fifteen digits with a sign", "0 - 123456789012345", "", "-123456789012344|-123456789012345|34"},
    {"cat appends a digit", "6 * 2", "cat v \"3\"", "124|123|34"},
    {"cat replaces a digit in place", "6 * 2", "cat v(1, 1) \"9\"", "93|92|34"},
    {"a text assigned (the callee fails and gives -1)", "6 * 2", "v = \"1e+06\"", "-1"},
    {"a number assigned", "6 * 2", "v = 7 / 2", "4.5|3.5|34"},
    {"a text argument is read as before", "\" 12\"", "", "13| 12|34"},
};

// The second argument (33) is a whole number after each case's first: its
// number must be the one its own digits read as.
TEST_F(ZelReuse, AWholeNumberArgumentKeepsItsNumberUntilItsTextChanges) {
    for (const ArgumentNumberCase& c : kArgumentNumber) {
        SCOPED_TRACE(c.what);
        const std::string program = std::string("string proc pass\n  return \"\" ## taker(") + c.argument +
                                    ", 30 + 3)\n"
                                    "string proc taker(v, w)\n  " +
                                    c.change + "\n  return (v + 1) ## \"|\" ## v ## \"|\" ## (w + 1)\n";
        publish(program, "argnumber");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            testing::internal::CaptureStderr();
            EXPECT_EQ(szel("pass"), c.want);
            testing::internal::GetCapturedStderr();
        }
        zel_test::manager_reset();
    }
}

}  // namespace

// Compiled statements against the calculator's general path: the same
// expression texts, written into a procedure (compiled on its first run) and
// colon-expanded into another (read by the general path on every run), over
// variable texts that are and are not numbers. Results, and whether a run
// fails, must agree.
TEST_F(ZelReuse, CompiledExpressionsAgreeWithTheGeneralPath) {
    const char* const operands[] = {"a", "b", "a", "b", "1", "10", "\"x\"", "\"\""};
    const char* const operators[] = {"+", "-", "*", "/", "<", "<=", "==", "!=", ">", ">=", "##", "&&", "||", "="};
    const char* const values[] = {"", "0", "7", "-3", "12", "1234567890", "2.5", " 4", "abc", "y", "1e+06", "007"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto operand = [&] { return std::string(operands[next(std::size(operands))]); };
    auto op = [&] { return std::string(" ") + operators[next(std::size(operators))] + " "; };
    // The forms a statement most often takes, then random ones.
    std::vector<std::string> expressions = {"a ## b", "a ## \"x\"", "\"\"", "\"x\" ## a ## b", "a + b", "a * 7 - b",
                                            "a < b", "a ## b ## a", "id(a - 1) + b", "id(a * 2 < b) ## a"};
    for (int k = 0; k < 40; ++k) {
        std::string e = operand() + op() + operand();
        if (next(2) == 0) e = "(" + e + ")" + op() + operand();
        if (next(3) == 0) e = operand() + op() + "(" + e + ")";
        expressions.push_back(e);
    }
    // Each expression is returned, and assigned to a variable whose exact
    // text is then returned.
    for (const bool assigned : {false, true}) {
        SCOPED_TRACE(assigned ? "assigned" : "returned");
        const std::string head = assigned ? "vars x\n  x = " : "return ";
        const std::string tail = assigned ? "\n  return x ## \"\"\n" : "\n";
        std::string program = "string proc id(v)\n  return v\n";
        for (size_t k = 0; k < expressions.size(); ++k) {
            const std::string n = std::to_string(k);
            program += "string proc c" + n + "(a, b)\n  return inner_c" + n + "(a, b)\n";
            program += "string proc inner_c" + n + "(a, b)\n  " + head + expressions[k] + tail;
        }
        program += "string proc g(a, b, e)\n  return inner_g(a, b, e)\n";
        program += "string proc inner_g(a, b, e)\n  " + head + ":e" + tail;
        publish(program, "differential");
        int agreed_values = 0;   // runs that gave a value rather than failing
        for (size_t k = 0; k < expressions.size(); ++k) {
            for (const char* a : values) {
                for (const char* b : values) {
                    SCOPED_TRACE(expressions[k] + " with a '" + a + "', b '" + b + "'");
                    const std::string args = std::string("'") + a + "', '" + b + "'";
                    std::string compiled_shown;
                    std::string general_shown;
                    testing::internal::CaptureStderr();
                    const std::string compiled = szel("c" + std::to_string(k) + " " + args);
                    compiled_shown = testing::internal::GetCapturedStderr();
                    testing::internal::CaptureStderr();
                    const std::string general = szel("g " + args + ", '" + expressions[k] + "'");
                    general_shown = testing::internal::GetCapturedStderr();
                    EXPECT_EQ(compiled, general);
                    EXPECT_EQ(compiled_shown.empty(), general_shown.empty()) << compiled_shown << general_shown;
                    if (compiled == general && compiled_shown.empty()) ++agreed_values;
                }
            }
        }
        // Many runs give values: the comparison is not one of failures alone.
        EXPECT_GT(agreed_values, static_cast<int>(expressions.size() * std::size(values) * std::size(values) / 4));
        zel_test::manager_reset();
    }
}

// A lone name returned, numbers passed to a procedure and procedures' values
// used in arithmetic, against the calculator's general path: each expression
// is returned by a procedure of each result kind, once as written (compiled
// on its first run) and once colon-expanded (read by the general path), over
// parameter texts that are and are not plain digits; the callers make a
// string of every result.
TEST_F(ZelReuse, ReturnedNamesAndNumberArgumentsAgreeWithTheGeneralPath) {
    const char* const expressions[] = {"a",          "id(a - 1)",         "id(a * 1000000000)", "id(a / 4)",
                                       "id(a + 0) ## id(0 - a)", "id(a) + id(a)", "ip(a) + 1", "dp(a) * 2",
                                       "1 - dp(a) * 3", "dp(a) / ip(a)", "ip(a) == dp(a)"};
    const char* const values[] = {"",   "0",   "7",     "-3",    "-0",  "12",    "1234567890", "123456789012345",
                                  "2.5", " 4", "4 ", "abc", "y", "1e+06", "007"};
    const char* const kinds[] = {"string proc", "proc", "double proc"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        std::string program = "string proc id(v)\n  return v\n"
                              "proc ip(v)\n  return v\n"
                              "double proc dp(v)\n  return v\n";
        for (size_t k = 0; k < std::size(expressions); ++k) {
            const std::string n = std::to_string(k);
            program += "string proc c" + n + "(a)\n  return \"\" ## inner_c" + n + "(a)\n";
            program += std::string(kind) + " inner_c" + n + "(a)\n  return " + expressions[k] + "\n";
        }
        program += "string proc g(a, e)\n  return \"\" ## inner_g(a, e)\n";
        program += std::string(kind) + " inner_g(a, e)\n  return :e\n";
        publish(program, "returned");
        for (int run = 1; run <= 2; ++run) {
            for (size_t k = 0; k < std::size(expressions); ++k) {
                for (const char* a : values) {
                    SCOPED_TRACE(std::string(expressions[k]) + " with a '" + a + "', run " + std::to_string(run));
                    testing::internal::CaptureStderr();
                    const std::string compiled = szel("c" + std::to_string(k) + " '" + a + "'");
                    const std::string compiled_shown = testing::internal::GetCapturedStderr();
                    testing::internal::CaptureStderr();
                    const std::string general = szel(std::string("g '") + a + "', '" + expressions[k] + "'");
                    const std::string general_shown = testing::internal::GetCapturedStderr();
                    EXPECT_EQ(compiled, general);
                    EXPECT_EQ(compiled_shown.empty(), general_shown.empty()) << compiled_shown << general_shown;
                }
            }
        }
        zel_test::manager_reset();
    }
}

// Number literals that begin with a zero, assigned and returned by a
// procedure (compiled on its first run and kept for the later ones) and
// colon-expanded in another (read by the scanner on every run), under
// settings that change how the scanner reads them: with octal numbers on a
// lone "0" is the integer 0, which two decimal places do not change. Each
// setting comes after the one before, so a compiled literal meets every
// later setting.
TEST_F(ZelReuse, LiteralsWithALeadingZeroReadAsTheScannerReadsThem) {
    const char* const literals[] = {"0",     "00",    "0.5",   ".5",    "07",       "010",    "08",  "0x1F",
                                    "0 + 7", "7 - 0", "0 * 3", "0 < 1", "3 / 0", "id(0, 1)", "0 ## 0", "(0)"};
    std::string program = "string proc id(v, w)\n  return v ## w\n";
    for (size_t k = 0; k < std::size(literals); ++k) {
        const std::string n = std::to_string(k);
        program += "string proc put" + n + "\n  vars x\n  x = " + literals[k] + "\n  return x ## \"\"\n";
        program += "string proc ret" + n + "\n  return " + literals[k] + "\n";
    }
    program += "string proc put_general(e)\n  vars x\n  x = :e\n  return x ## \"\"\n";
    program += "string proc ret_general(e)\n  return :e\n";
    publish(program, "literals");
    const struct {
        const char* what;
        int octal;
        int places;   // -1 for the default
    } settings[] = {
        {"defaults", 0, -1},
        {"octal numbers", 1, -1},
        {"octal numbers and two decimal places", 1, 2},
        {"two decimal places", 0, 2},
        {"defaults again", 0, -1},
    };
    for (const auto& setting : settings) {
        opt_set_direct(OCTAL_SUPPORT, setting.octal);
        opt_set_direct(DECIMAL_PLACES, setting.places < 0 ? opt_default(DECIMAL_PLACES) : setting.places);
        for (size_t k = 0; k < std::size(literals); ++k) {
            SCOPED_TRACE(std::string(setting.what) + ": " + literals[k]);
            const std::string n = std::to_string(k);
            for (const std::string form : {"put", "ret"}) {
                testing::internal::CaptureStderr();
                const std::string compiled = szel(form + n);
                const std::string compiled_shown = testing::internal::GetCapturedStderr();
                testing::internal::CaptureStderr();
                const std::string general = szel(form + "_general '" + literals[k] + "'");
                const std::string general_shown = testing::internal::GetCapturedStderr();
                EXPECT_EQ(compiled, general) << form;
                EXPECT_EQ(compiled_shown.empty(), general_shown.empty()) << form << compiled_shown << general_shown;
            }
        }
    }
    // The two readings of a lone "0" differ under these settings.
    opt_set_direct(DECIMAL_PLACES, 2);
    EXPECT_EQ(szel("put0"), "0.00");
    opt_set_direct(OCTAL_SUPPORT, 1);
    EXPECT_EQ(szel("put0"), "0");
    opt_set_direct(OCTAL_SUPPORT, opt_default(OCTAL_SUPPORT));
    opt_set_direct(DECIMAL_PLACES, opt_default(DECIMAL_PLACES));
}

// Number literals of ten digits and more and with a fraction after a point,
// read by the scanner's decimal reader, assigned, returned, computed with
// and passed, compiled on a first run and kept, against the same texts
// colon-expanded, under settings that change how the scanner reads them (a
// comma as the decimal character) or how their values are written (two
// decimal places).
TEST_F(ZelReuse, LongAndFractionLiteralsReadAsTheScannerReadsThem) {
    const char* const literals[] = {"2147483647", "1234567890", "999999999999999", "12345678901234567890",
                                    "123456789012345678901234567890", "2.5", "2.50", "0.1", "1.", "3.14159265358979323846",
                                    "1234567890.125", "0 - 2.5 * 4", "0 - 2147483648", "1.5 + 2.25", "7 / 2.0",
                                    "(2147483647 & 255) + 0.5", "id(2.5, 12345678901)", "id(2.5,1)", "2.5 ## 10000000000",
                                    "1..2", "2.5.1", "1.5e3", "0.5 < 0.25", "100000000000000 * 10"};
    std::string program = "string proc id(v, w)\n  return v ## w\n";
    for (size_t k = 0; k < std::size(literals); ++k) {
        const std::string n = std::to_string(k);
        program += "string proc put" + n + "\n  vars x\n  x = " + literals[k] + "\n  return x ## \"\"\n";
        program += "string proc ret" + n + "\n  return " + literals[k] + "\n";
        program += "double proc dret" + n + "\n  return " + literals[k] + "\n";
    }
    program += "string proc put_general(e)\n  vars x\n  x = :e\n  return x ## \"\"\n";
    program += "string proc ret_general(e)\n  return :e\n";
    program += "double proc dret_general(e)\n  return :e\n";
    publish(program, "longliterals");
    const struct {
        const char* what;
        const char* decimal;   // null for the default
        int places;            // -1 for the default
    } settings[] = {
        {"defaults", nullptr, -1},
        {"a comma as the decimal character", ",", -1},
        {"two decimal places", nullptr, 2},
        {"defaults again", nullptr, -1},
    };
    for (const auto& setting : settings) {
        sm_msg_set(SM_DECIMAL, setting.decimal);
        opt_set_direct(DECIMAL_PLACES, setting.places < 0 ? opt_default(DECIMAL_PLACES) : setting.places);
        for (size_t k = 0; k < std::size(literals); ++k) {
            SCOPED_TRACE(std::string(setting.what) + ": " + literals[k]);
            const std::string n = std::to_string(k);
            for (const std::string form : {"put", "ret", "dret"}) {
                testing::internal::CaptureStderr();
                const std::string compiled = szel(form + n);
                const std::string compiled_shown = testing::internal::GetCapturedStderr();
                testing::internal::CaptureStderr();
                const std::string general = szel(form + "_general '" + literals[k] + "'");
                const std::string general_shown = testing::internal::GetCapturedStderr();
                EXPECT_EQ(compiled, general) << form;
                EXPECT_EQ(compiled_shown.empty(), general_shown.empty()) << form << compiled_shown << general_shown;
            }
        }
    }
    sm_msg_set(SM_DECIMAL, nullptr);
    opt_set_direct(DECIMAL_PLACES, opt_default(DECIMAL_PLACES));
}
