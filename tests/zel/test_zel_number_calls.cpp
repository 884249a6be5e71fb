// Expressions whose calls take numbers and whose results meet arithmetic
// (`fib(n - 1) + fib(n - 2)`) run on numbers without the calculator's
// context once their call sites are noted; any value that does not fit (a
// name that is no number, an argument that is no whole number, a result that
// is text or a fraction, an operator on a truth value, a division by zero, a
// call that fails) hands the rest to the general steps. Each expression runs
// compiled and, with " :e" at its end (e a global that holds nothing), by the
// calculator's general path, in a return and in an if, twice in a row so that
// the second run finds its sites noted: both must give the same values and
// the same reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

class ZelNumberCalls : public ZelRun {
protected:
    // The values and reports of `expression` with k as the argument,
    // compiled or by the general path.
    std::string run(const std::string& expression, const std::string& k, bool general) {
        const std::string text = expression + (general ? " :e" : "");
        publish(std::string(kValueTruthMain) +
                "string proc value(k)\n"
                "  return " +
                    text +
                    "\n"
                    "string proc truth(k)\n"
                    "  if " +
                    text +
                    "\n"
                    "    return \"yes\"\n"
                    "  return \"no\"\n"
                    "proc id(v)\n"
                    "  return v\n"
                    "string proc txt(v)\n"
                    "  return v\n"
                    "double proc half(v)\n"
                    "  return v / 2\n"
                    "proc fails(v)\n"
                    "  return v / 0\n"
                    "proc fib(n)\n"
                    "  if n < 2\n"
                    "    return n\n"
                    "  return fib(n - 1) + fib(n - 2)\n",
                "numcalls");
        return szel_reported("main " + k);
    }
};

TEST_F(ZelNumberCalls, CallsOnNumbersAgreeWithTheGeneralPath) {
    const std::vector<std::string> expressions = {
        "id(k - 1) + id(k - 2)",
        "fib(k - k + 6) + fib(2) * 2",
        "id(k * 2) * 3 - id(1)",
        "txt(k + 1) + 1",
        "half(k + 1) + 1",
        "id(k / 2) + 1",
        "txt(k / 2) + 1",
        "id(k - 1) / (k - k)",
        "id(k + 0) < 3",
        "id(k - 1) + id(k - 2) > 3",
        "id(k) > 2 && id(k + 1) > 3",
        "nosuch(k + 1) + 1",
        "fails(k + 1) + 1",
        "id(k + 1, k + 2) + id(2, 3)",
        "k + id(k + 1)",
        "id(k < 2) + 1",
        "(k < 2) + id(1)",
        "id(id(k + 1) + 1) + 1",
        "id(k * 100000000) * 100 + id(1)",
        "id(2) - id(k + 2)",
    };
    const std::vector<std::string> arguments = {"5", "1", "0", "-3", "abc", "\" 5\"", "1e3", "007", "\"\"", "2.5",
                                                "999999999"};
    for (const std::string& expression : expressions) {
        for (const std::string& k : arguments) {
            SCOPED_TRACE(expression + " with k = " + k);
            EXPECT_EQ(run(expression, k, false), run(expression, k, true));
        }
    }
}

// What some of them give, so that both ways cannot agree on a wrong value.
TEST_F(ZelNumberCalls, CallsOnNumbersGiveTheirValues) {
    struct Case {
        const char* expression;
        const char* k;
        const char* want;
    };
    const Case cases[] = {
        {"fib(k) + fib(k - 1) * 2", "10", "123/123/yes/yes|"},
        {"id(k - 1) + id(k - 2)", "5", "7/7/yes/yes|"},
        {"txt(k + 1) + 1", "5", "7/7/yes/yes|"},
        {"half(k + 1) + 1", "4", "3.5/3.5/yes/yes|"},
        {"txt(k / 2) + 1", "5", "3.5/3.5/yes/yes|"},
        {"id(2) - id(k + 2)", "0", "0/0/no/no|"},
        {"id(k - 1) + id(k - 2) > 3", "3", "0/0/no/no|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(run(c.expression, c.k, false), c.want);
    }
    // A division by zero after the calls is reported where the general
    // steps report it.
    const std::string divided = run("id(k - 1) / (k - k)", "5", false);
    EXPECT_NE(divided.find("Division by zero"), std::string::npos) << divided;
    EXPECT_NE(divided.find("return id(k - 1)  <<< / (k - k)"), std::string::npos) << divided;
    EXPECT_EQ(divided, run("id(k - 1) / (k - k)", "5", true));
}

}  // namespace
