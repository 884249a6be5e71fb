// Numeric procedures (procedures of numbers alone, called with whole
// numbers) run on doubles without frames; every case runs two ways, from
// the code arrays, where such calls run numerically, and statement by
// statement, where every call takes a frame and every statement the general
// path. Both ways must give the same values and the same reports, while the
// world changes between the calls (a field, a local data block, a global, an
// installed function of a callee's name; the module loaded again).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "sm_install.h"
#include "test_zelrun_support.h"
#include "zel/zelexec.h"
#include "zel/zelnumeric.h"

namespace {

using namespace zel_run_test;

// The procedures every case may call.
const char kProcedures[] =
    "proc fib(n)\n"
    "  if n < 2\n"
    "    return n\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "proc even(n)\n"
    "  if n == 0\n"
    "    return 1\n"
    "  return odd(n - 1)\n"
    "proc odd(n)\n"
    "  if n == 0\n"
    "    return 0\n"
    "  return even(n - 1)\n"
    "proc outer(n)\n"
    "  return inner(n + 1) + 1\n"
    "proc inner(n)\n"
    "  vars s\n"
    "  s = \"x\"\n"
    "  return n * 2\n"
    "proc ident(n)\n"
    "  return n\n"
    "double proc dident(n)\n"
    "  return n\n"
    "proc twice(n)\n"
    "  return n * 2\n"
    "double proc dtwice(n)\n"
    "  return ident(n) * 2\n"
    "proc half(n)\n"
    "  return n / 2\n"
    "double proc dhalf(n)\n"
    "  return n / 2\n"
    "proc halfplus(n)\n"
    "  return dhalf(n) + 1\n"
    "proc divz(n)\n"
    "  return n / (n - n)\n"
    "proc callsdivz(n)\n"
    "  return divz(n) + 1\n"
    "proc down(n)\n"
    "  if n == 0\n"
    "    return 0\n"
    "  return down(n - 1) + 1\n"
    "proc gcd(a, b)\n"
    "  if a == b\n"
    "    return a\n"
    "  else if a > b\n"
    "  {\n"
    "    a = a - b\n"
    "    return gcd(a, b)\n"
    "  }\n"
    "  else\n"
    "    return gcd(a, b - a)\n"
    "proc nothing(n)\n"
    "  if n > 0 && (n < 10 || n == 100)\n"
    "    return\n"
    "proc bigger(n)\n"
    "  if twice(n) > 10 && dhalf(n) <= 20\n"
    "    return 1\n"
    "  return 0\n"
    "proc halved(n)\n"
    "  n = n / 2\n"
    "  return n\n"
    "proc power(b, e, r)\n"
    "  while e - 1 >= 0\n"
    "  {\n"
    "    r = r * b\n"
    "    e = e - 1\n"
    "  }\n"
    "  return r\n"
    "proc loops(n, i, t)\n"
    "  while i < n\n"
    "  {\n"
    "    i = i + 1\n"
    "    if i == 3\n"
    "      next\n"
    "    if i > 50\n"
    "      break\n"
    "    t = t + i\n"
    "  }\n"
    "  return t\n"
    "proc nested(n, i, j)\n"
    "  while i < n\n"
    "  {\n"
    "    i = i + 1\n"
    "    j = 0\n"
    "    while 1 == 1\n"
    "    {\n"
    "      j = j + 1\n"
    "      if j > i\n"
    "        break\n"
    "      if i * j > 20\n"
    "        break 2\n"
    "    }\n"
    "  }\n"
    "  return i * 100 + j\n"
    "proc sumto(n, i, t)\n"
    "  for i = 1 while i <= n step 1\n"
    "  {\n"
    "    if i == 4\n"
    "      next\n"
    "    t = t + i\n"
    "  }\n"
    "  return t * 1000 + i\n"
    "proc stepped(n, i, t)\n"
    "  for i = n while i > 0 step 0 - 3\n"
    "    t = t + i\n"
    "  return t\n"
    "proc firstover(n, i)\n"
    "  for i = 1 while 1 == 1 step 2\n"
    "  {\n"
    "    if i * i > n\n"
    "      break\n"
    "  }\n"
    "  return i\n"
    "proc halfsteps(n, i)\n"
    "  for i = 0 while i < n step 1 / 2\n"
    "    n = n + 0\n"
    "  return i * 2\n"
    "double proc bigfor(n, i, t)\n"
    "  for i = n while i <= n + 2 step n / n\n"
    "    t = t * 10 + 1\n"
    "  return t + i\n"
    "double proc mixed(a, b, c)\n"
    "  if a * b < c || a / 4 >= b\n"
    "    return (a + b) * c / 8\n"
    "  return mixed(b, c, a + 1) - 1\n"
    // Locals of vars statements: numbers once stored on every way to a read.
    "proc chain3(x)\n"
    "  vars y\n"
    "  y = x + 1\n"
    "  return y\n"
    "proc chain2(x)\n"
    "  vars y\n"
    "  y = chain3(x) + 1\n"
    "  return y\n"
    // Parameters and locals together at the most a numeric run takes, and one more.
    "proc manynames(a, b, c, d)\n"
    "  vars v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19, v20\n"
    "  v1 = a + b\n"
    "  v2 = v1 * (v1 & 3)\n"
    "  v3 = v2 + d\n"
    "  v4 = v3 - v2\n"
    "  v5 = v4 * (b & 3)\n"
    "  v6 = v5 + v3\n"
    "  v7 = v6 - d\n"
    "  v8 = v7 * (v4 & 3)\n"
    "  v9 = v8 + b\n"
    "  v10 = v9 - v5\n"
    "  v11 = v10 * (d & 3)\n"
    "  v12 = v11 + v6\n"
    "  v13 = v12 - b\n"
    "  v14 = v13 * (v7 & 3)\n"
    "  v15 = v14 + d\n"
    "  v16 = v15 - v8\n"
    "  v17 = v16 * (b & 3)\n"
    "  v18 = v17 + v9\n"
    "  v19 = v18 - d\n"
    "  v20 = v19 * (v10 & 3)\n"
    "  if v20 < 0\n"
    "    v20 = 0 - v20\n"
    "  for v9 = 1 while v9 <= 3 step 1\n"
    "    v20 = v20 + v9 * d\n"
    "  return v20\n"
    "proc toomanynames(a, b, c, d, f)\n"
    "  vars v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19, v20\n"
    "  v1 = a + b\n"
    "  v2 = v1 * (v1 & 3)\n"
    "  v3 = v2 + d\n"
    "  v4 = v3 - v2\n"
    "  v5 = v4 * (a & 3)\n"
    "  v6 = v5 + v3\n"
    "  v7 = v6 - c\n"
    "  v8 = v7 * (v4 & 3)\n"
    "  v9 = v8 + f\n"
    "  v10 = v9 - v5\n"
    "  v11 = v10 * (b & 3)\n"
    "  v12 = v11 + v6\n"
    "  v13 = v12 - d\n"
    "  v14 = v13 * (v7 & 3)\n"
    "  v15 = v14 + a\n"
    "  v16 = v15 - v8\n"
    "  v17 = v16 * (c & 3)\n"
    "  v18 = v17 + v9\n"
    "  v19 = v18 - f\n"
    "  v20 = v19 * (v10 & 3)\n"
    "  if v20 < 0\n"
    "    v20 = 0 - v20\n"
    "  for v9 = 1 while v9 <= 3 step 1\n"
    "    v20 = v20 + v9 * f\n"
    "  return v20\n"
    "proc twolocals(x)\n"
    "  vars y, z\n"
    "  z = x * 2\n"
    "  y = z - x / 2\n"
    "  return y\n"
    "double proc dlocal(x)\n"
    "  vars h\n"
    "  h = x / 4\n"
    "  return h\n"
    "proc forlocal(n)\n"
    "  vars i, t\n"
    "  t = 0\n"
    "  for i = 1 while i <= n step 1\n"
    "    t = t + i\n"
    "  return t * 1000 + i\n"
    "proc setinloop(n, i)\n"
    "  vars t, u\n"
    "  t = 0\n"
    "  for i = 1 while i <= n step 1\n"
    "  {\n"
    "    u = i * 2\n"
    "    t = t + u\n"
    "  }\n"
    "  return t\n"
    // Read while empty, set only in a body that may not run, declared in a
    // body, declared twice, a local named like the procedure called.
    "proc emptyread(x)\n"
    "  vars y\n"
    "  return y + x\n"
    "proc maybeset(x)\n"
    "  vars y\n"
    "  if x > 0\n"
    "    y = x\n"
    "  return y + 1\n"
    "proc loopset(n, i)\n"
    "  vars u\n"
    "  for i = 1 while i <= n step 1\n"
    "    u = i\n"
    "  return u\n"
    "proc declinbody(x)\n"
    "  if x > 0\n"
    "    vars y\n"
    "  y = 3\n"
    "  return y + x\n"
    "proc declaredtwice(x)\n"
    "  vars y\n"
    "  y = x\n"
    "  vars y\n"
    "  return y + 1\n"
    "proc callsinner(x)\n"
    "  vars y\n"
    "  y = inner(x) + chain2(x)\n"
    "  return y\n"
    "proc localcall(x)\n"
    "  vars ident\n"
    "  ident = 21\n"
    "  return ident(x)\n";

class ZelNumericRuns : public ZelRunScreen {
protected:
    // The values and reports of twice the wrapper's return of `expression`
    // for argument k (the second time from the call site's notes, where
    // numeric runs begin), from the code arrays or statement by statement;
    // *numeric (when given) tells whether a call ran numerically.
    std::string run(const std::string& expression, const std::string& k, bool code_arrays, bool* numeric = nullptr) {
        publish("global e\n"
                "string proc twice_w(k)\n"
                "  vars r\n"
                "  r = w(k)\n"
                "  return r ## \"/\" ## w(k)\n"
                "string proc w(k)\n"
                "  return " +
                    expression + "\n" + kProcedures,
                "numeric");
        const bool saved = zel_exec_code_arrays(code_arrays);
        const unsigned long before = zel_numeric_runs();
        const std::string out = szel_reported("twice_w " + k);
        if (numeric != nullptr) *numeric = zel_numeric_runs() != before;
        zel_exec_code_arrays(saved);
        return out;
    }
};

TEST_F(ZelNumericRuns, NumericRunsAgreeWithTheGeneralPath) {
    struct Case {
        const char* expression;
        std::vector<const char*> arguments;
        bool numeric;   // every argument's call runs numerically
    };
    const Case cases[] = {
        {"fib(k + 0)", {"0", "1", "2", "15"}, true},
        {"even(k + 0) * 10 + odd(k + 0)", {"0", "7", "40"}, true},
        {"ident(k + 0)", {"0", "-2147483647", "2147483647", "123456789"}, true},
        // Beyond an integer's range: the return of a proc converts otherwise.
        {"ident(k + 0)", {"2147483648", "-2147483648", "999999999999999"}, false},
        {"dident(k + 0)", {"2147483648", "999999999999999", "-999999999999999", "4294967296"}, true},
        {"twice(k + 0)", {"1073741823", "3"}, true},
        {"twice(k + 0)", {"1073741824", "-1073741825"}, false},
        {"dtwice(k + 0)", {"1073741824", "-5"}, true},
        // ident's value beyond an integer's range: the general path's error.
        {"dtwice(k + 0)", {"499999999999999"}, false},
        // Not written as digits: the call takes no numbers.
        {"dident(k + 0)", {"1000000000000000", "9007199254740993", "2.5"}, false},
        {"half(k + 0)", {"4", "-8"}, true},
        {"half(k + 0)", {"5", "-3"}, false},
        {"dhalf(k + 0)", {"5", "-3", "4"}, true},
        {"halfplus(k + 0)", {"4", "-2"}, true},
        {"halfplus(k + 0)", {"5", "1"}, false},
        {"divz(k + 0)", {"5", "0"}, false},
        {"callsdivz(k + 0)", {"5"}, false},
        {"outer(k + 0)", {"5"}, false},
        {"down(k + 0)", {"0", "100", "150"}, true},
        {"down(k + 0)", {"158", "159", "160", "200"}, false},
        {"gcd(k + 0, 12)", {"18", "12", "7", "100"}, true},
        {"nothing(k + 0) + 1", {"5", "100", "0", "20"}, true},
        {"bigger(k + 0)", {"6", "40", "4"}, true},
        // A double procedure's value that is no whole number, compared.
        {"bigger(k + 0)", {"5", "41"}, false},
        {"halved(k + 0)", {"8", "-4"}, true},
        {"halved(k + 0)", {"7"}, false},
        {"power(k + 0, 10, 1)", {"2", "-3", "8", "1"}, true},
        // Beyond an integer's range on the way.
        {"power(k + 0, 10, 1)", {"10", "300"}, false},
        {"loops(k + 0, 0, 0)", {"0", "2", "3", "10", "60"}, true},
        {"nested(k + 0, 0, 0)", {"0", "1", "3", "9"}, true},
        {"sumto(k + 0, 0, 0)", {"0", "3", "10"}, true},
        {"stepped(k + 0, 0, 0)", {"10", "0", "-5", "9"}, true},
        {"firstover(k + 0, 0)", {"0", "50", "1000"}, true},
        {"bigfor(k + 0, 0, 0)", {"5", "-1", "999999999999996"}, true},
        // A step that is no whole number, and a loop's value reaching 10^15.
        {"halfsteps(k + 0, 0)", {"3"}, false},
        {"bigfor(k + 0, 0, 0)", {"999999999999998"}, false},
        {"mixed(k + 0, 3, 5)", {"1", "20", "-7"}, true},
        // Recursion without end: the depth limit's report.
        {"mixed(k + 0, 3, 5)", {"2"}, false},
        {"chain2(k + 0)", {"0", "5", "-9", "2147483645"}, true},
        // Past an integer's range in the local, and as the value.
        {"chain2(k + 0)", {"999999999999998", "2147483646"}, false},
        {"twolocals(k + 0)", {"0", "4", "-10"}, true},
        {"twolocals(k + 0)", {"3"}, false},
        {"manynames(k + 0, 7, k + 1, -2)", {"0", "5", "-31"}, true},
        // Local 20 past an integer's range.
        {"manynames(k + 0, 7, k + 1, -2)", {"99999999"}, false},
        {"toomanynames(k + 0, 7, k + 1, -2, 3)", {"0", "5"}, false},
        {"dlocal(k + 0)", {"8", "-12"}, true},
        // A local is stored as its number's digits: a fraction is not.
        {"dlocal(k + 0)", {"5", "2"}, false},
        {"forlocal(k + 0)", {"0", "10"}, true},
        {"setinloop(k + 0, 0)", {"0", "4"}, true},
        {"emptyread(k + 0)", {"0", "5"}, false},
        {"maybeset(k + 0)", {"0", "5"}, false},
        {"loopset(k + 0, 0)", {"0", "3"}, false},
        {"declinbody(k + 0)", {"0", "5"}, false},
        {"declaredtwice(k + 0)", {"5"}, false},
        {"localcall(k + 0)", {"1", "2"}, false},
        // A callee that is not numeric, called again and again (chain2
        // inside runs numerically).
        {"callsinner(k + 0) + callsinner(k + 1) + chain2(k + 0)", {"1", "6"}, true},
    };
    for (const Case& c : cases) {
        for (const char* k : c.arguments) {
            SCOPED_TRACE(std::string(c.expression) + " with k = " + k);
            bool numeric = false;
            const std::string compiled = run(c.expression, k, true, &numeric);
            EXPECT_EQ(compiled, run(c.expression, k, false));
            EXPECT_EQ(numeric, c.numeric) << compiled;
        }
    }
}

// Around the depth limit each call gives what the general path gives: its
// value below the limit, the limit's report at and beyond it.
TEST_F(ZelNumericRuns, TheDepthLimitIsTheGeneralPaths) {
    int numeric_runs = 0;
    int reports = 0;
    for (int k = 145; k <= 165; ++k) {
        SCOPED_TRACE("down(" + std::to_string(k) + ")");
        bool numeric = false;
        const std::string compiled = run("down(k + 0)", std::to_string(k), true, &numeric);
        EXPECT_EQ(compiled, run("down(k + 0)", std::to_string(k), false));
        numeric_runs += numeric ? 1 : 0;
        reports += compiled.find("Exceeds allowable stack depth.") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(numeric_runs, 0);
    EXPECT_GT(reports, 0);
}

// What some of them give, so that both ways cannot agree on a wrong value.
TEST_F(ZelNumericRuns, NumericRunsGiveTheirValues) {
    struct Case {
        const char* expression;
        const char* k;
        const char* want;
    };
    const Case cases[] = {
        {"fib(k + 0)", "20", "6765/6765|"},
        {"even(k + 0) * 10 + odd(k + 0)", "7", "1/1|"},
        {"even(k + 0) * 10 + odd(k + 0)", "40", "10/10|"},
        {"dident(k + 0)", "999999999999999", "999999999999999/999999999999999|"},
        {"ident(k + 0)", "-2147483647", "-2147483647/-2147483647|"},
        {"dhalf(k + 0)", "5", "2.5/2.5|"},
        {"gcd(k + 0, 12)", "18", "6/6|"},
        {"down(k + 0)", "150", "150/150|"},
        {"nothing(k + 0) + 1", "100", "1/1|"},
        {"power(k + 0, 10, 1)", "-3", "59049/59049|"},
        {"loops(k + 0, 0, 0)", "60", "1272/1272|"},
        {"nested(k + 0, 0, 0)", "9", "505/505|"},
        {"sumto(k + 0, 0, 0)", "10", "51011/51011|"},
        {"stepped(k + 0, 0, 0)", "10", "22/22|"},
        {"firstover(k + 0, 0)", "50", "9/9|"},
        {"bigfor(k + 0, 0, 0)", "5", "119/119|"},
        {"chain2(k + 0)", "5", "7/7|"},
        {"twolocals(k + 0)", "4", "6/6|"},
        {"dlocal(k + 0)", "-12", "-3/-3|"},
        {"forlocal(k + 0)", "10", "55011/55011|"},
        {"setinloop(k + 0, 0)", "4", "20/20|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression + std::string(" with k = ") + c.k);
        EXPECT_EQ(run(c.expression, c.k, true), c.want);
    }
    // Errors as the general path shows them: the depth limit, and a division
    // by zero reported in the procedure that divides.
    const std::string deep = run("down(k + 0)", "200", true);
    EXPECT_NE(deep.find("Exceeds allowable stack depth."), std::string::npos) << deep;
    const std::string divided = run("callsdivz(k + 0)", "5", true);
    EXPECT_NE(divided.find("Division by zero"), std::string::npos) << divided;
    EXPECT_NE(divided.find("(proc divz(n))"), std::string::npos) << divided;
}

// The values of "w 15" (twice) after each change of the world, the reports,
// and whether the second call ran numerically; w calls outer2, which calls
// fib.
class ZelNumericWorld : public ZelNumericRuns {
public:
    struct Step {
        const char* what;
        std::function<void(ZelNumericWorld*)> change;   // may be empty
        bool numeric;
    };

    std::string module(const char* fib_body) {
        return std::string("global e\n"
                           "string proc w(k)\n"
                           "  return outer2(k + 0)\n"
                           "proc outer2(n)\n"
                           "  return fib(n) + 1000\n"
                           "proc mkglobal(x)\n"
                           "  global fib\n"
                           "  return 0\n"
                           "proc fib(n)\n") +
               fib_body;
    }
    void load(const char* fib_body) { path_ = dir.write("world", module(fib_body)); ASSERT_EQ(sm_zelpublic(path_.c_str()), 0); }
    void reload(const char* fib_body) {
        ASSERT_EQ(sm_zelunload(path_.c_str()), 0);
        load(fib_body);
    }

    std::string transcript(const std::vector<Step>& steps, bool code_arrays) {
        const bool saved = zel_exec_code_arrays(code_arrays);
        load(kFib);
        std::string out;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.change) step.change(this);
            // Twice: the second call comes from the call sites' notes, where
            // numeric runs begin.
            testing::internal::CaptureStderr();
            std::string value = szel("w 15");
            const unsigned long before = zel_numeric_runs();
            value += "/" + szel("w 15");
            out += std::string(step.what) + ": " + value + "\n" + testing::internal::GetCapturedStderr();
            if (code_arrays) {
                EXPECT_EQ(zel_numeric_runs() != before, step.numeric);
            }
        }
        close_screen();
        unload_block();
        zel_globals_clear();
        zel_globals_init();
        install_fib(false);
        zel_test::manager_reset();
        zel_exec_code_arrays(saved);
        return out;
    }

protected:
    static void install_fib(bool on) {
        InstalledFunction entry{"fib(i)", ufn_from(tripled), 0, 0, 0, 0};
        int count = on ? 1 : 0;
        sm_install(IK_CONTROL_FUNCS, on ? &entry : nullptr, &count);
    }
    static int tripled(int value) { return value * 3; }

    static constexpr char kFib[] =
        "  if n < 2\n"
        "    return n\n"
        "  return fib(n - 1) + fib(n - 2)\n";
    std::string path_;
};

TEST_F(ZelNumericWorld, EveryRunReachesWhatItsNamesStandForThen) {
    const std::vector<Step> steps = {
        {"alone", nullptr, true},
        {"again", nullptr, true},
        {"a field named fib", [](ZelNumericWorld* t) { t->open_field_screen("fib", "1234567"); }, false},
        {"the field gone", [](ZelNumericWorld* t) { t->close_screen(); }, true},
        {"a local data block's field named fib", [](ZelNumericWorld* t) { t->load_block_with("fib"); }, false},
        {"the block gone", [](ZelNumericWorld* t) { t->unload_block(); }, true},
        {"a global named fib", [](ZelNumericWorld*) { szel("mkglobal 1"); }, false},
        {"the globals cleared",
         [](ZelNumericWorld*) {
             zel_globals_clear();
             zel_globals_init();
         },
         true},
        {"a control function named fib", [](ZelNumericWorld*) { install_fib(true); }, false},
        {"the function removed", [](ZelNumericWorld*) { install_fib(false); }, true},
        {"fib loaded again, other",
         [](ZelNumericWorld* t) {
             t->reload("  if n < 3\n"
                       "    return 1\n"
                       "  return fib(n - 1) + fib(n - 2) + 1\n");
         },
         true},
        {"fib loaded again, not numeric",
         [](ZelNumericWorld* t) {
             t->reload("  vars s\n"
                       "  s = \"x\"\n"
                       "  if n < 2\n"
                       "    return n\n"
                       "  return fib(n - 1) + fib(n - 2)\n");
         },
         false},
        {"fib loaded again, numeric", [](ZelNumericWorld* t) { t->reload(kFib); }, true},
    };
    const std::string compiled = transcript(steps, true);
    EXPECT_EQ(compiled, transcript(steps, false));
    // Values that both ways cannot agree on wrongly: fib(15) + 1000, the
    // other fib's, and the field's text from the 15th character (none).
    EXPECT_NE(compiled.find("alone: 1610/1610\n"), std::string::npos) << compiled;
    EXPECT_NE(compiled.find("fib loaded again, other: 2219/2219\n"), std::string::npos) << compiled;
    EXPECT_NE(compiled.find("a field named fib: 1000/1000\n"), std::string::npos) << compiled;
}

}  // namespace
