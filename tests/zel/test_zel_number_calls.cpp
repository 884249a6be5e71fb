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
#include "zel/zelexec.h"
#include "zel/zelnumeric.h"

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
                    "proc len(v)\n"
                    "  return @length(v)\n"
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

// A variable passed straight goes to the procedure as its number only when
// its text is that number's digits; any other text ("007", "-0", " 5",
// "5 ", "1e3") reaches the callee as typed, as the general path passes it.
TEST_F(ZelNumberCalls, VariablesPassedStraightAgreeWithTheGeneralPath) {
    const std::vector<std::string> expressions = {
        "id(k) + 1", "len(k) + 0", "txt(k) + 1", "id(k) * 100 + len(k)", "id(k, 2, 3) + len(k) * 10",
        "len(k) + id(k + 0) < 9", "half(k) + fails(k)",
    };
    const std::vector<std::string> arguments = {"5",   "0",   "-0",         "\"-0\"",           "007",
                                                "\" 5\"", "\"5 \"", "1e3",        "2147483648",       "1000000000000000",
                                                "-12", "abc", "\"\"",       "999999999999999", "\"007\""};
    for (const std::string& expression : expressions) {
        for (const std::string& k : arguments) {
            SCOPED_TRACE(expression + " with k = " + k);
            EXPECT_EQ(run(expression, k, false), run(expression, k, true));
        }
    }
    // What the callee sees of the text as typed.
    EXPECT_EQ(run("len(k) + 0", "\"007\"", false), "3/3/yes/yes|");
    EXPECT_EQ(run("len(k) + 0", "\" 5\"", false), "2/2/yes/yes|");
    EXPECT_EQ(run("len(k) + 0", "\"-0\"", false), "2/2/yes/yes|");
    EXPECT_EQ(run("len(k) + 0", "2147483648", false), "10/10/yes/yes|");
    EXPECT_EQ(run("id(k) * 100 + len(k)", "12", false), "1202/1202/yes/yes|");
}

// A loop counter passed straight, in a for loop counted over the places
// where its digits grow, cross zero, pass 2^31 and 10^15: the same values
// compiled and by the general path, from the code arrays and statement by
// statement.
TEST_F(ZelNumberCalls, LoopCountersPassedStraightAgreeWithTheGeneralPath) {
    auto loop = [&](const std::string& k, bool general) {
        const std::string e = general ? " :e" : "";
        publish("global e\n"
                "string proc loop(k)\n"
                "  vars i, t, s(250)\n"
                "  t = 0\n"
                "  for i = k while i <= k + 3 step 1\n"
                "  {\n"
                "    t = t + add3(i, 2, 3) + len(i)" + e + "\n"
                "    s = s ## len(i) ## \":\" ## add3(i, i, 0) ## \",\"" + e + "\n"
                "  }\n"
                "  return t ## \"|\" ## s\n"
                "proc add3(a, b, c)\n"
                "  return a + b + c\n"
                "proc len(v)\n"
                "  return @length(v)\n",
                "numloop");
        return szel_reported("loop " + k);
    };
    for (const char* k : {"1", "998", "-2", "2147483646", "999999999999998", "007"}) {
        SCOPED_TRACE(k);
        const std::string compiled = loop(k, false);
        EXPECT_EQ(compiled, loop(k, true));
        const bool saved = zel_exec_code_arrays(false);
        const std::string straight = loop(k, false);
        zel_exec_code_arrays(saved);
        EXPECT_EQ(compiled, straight);
    }
    // The counter's digits go as its number: add3 runs on numbers in each
    // call of the sum after the first, which notes the call's site.
    const unsigned long before = zel_numeric_runs();
    EXPECT_EQ(loop("998", false), "4032|3:1996,3:1998,4:2000,4:2002,|");
    EXPECT_GE(zel_numeric_runs() - before, 3u);
}

// A loop whose body is nothing but such assignments runs its rounds on
// the variables' numbers, each call by its site's noted numeric program: the
// same values and reports as the general path and the statement loop, where
// the counter's digits grow, pass 2^31 and 10^15, for a callee that gives
// up, a double procedure's fractions and zeros, a callee that is not
// numeric, and a variable passed straight whose text is not its number's
// digits (j: "007", " 5", "-0").
TEST_F(ZelNumberCalls, LoopsOfCallsAloneAgreeWithTheGeneralPath) {
    auto loop = [&](const std::string& body, const std::string& k, const std::string& j, bool general) {
        const std::string e = general ? " :e" : "";
        std::string statements;
        for (size_t at = 0, end = 0; at < body.size(); at = end + 1) {
            end = body.find(';', at);
            if (end == std::string::npos) end = body.size();
            statements += "    " + body.substr(at, end - at) + e + "\n";
        }
        publish("global e\n"
                "string proc loop(k, j)\n"
                "  vars i, n, t, u\n"
                "  t = 0\n"
                "  u = 0\n"
                "  n = k + 3\n"
                "  for i = k while i <= n step 1\n"
                "  {\n" + statements +
                "  }\n"
                "  return t ## \"|\" ## u ## \"|\" ## i\n"
                "proc add3(a, b, c)\n"
                "  return a + b + c\n"
                "proc id(v)\n"
                "  return v\n"
                "double proc half(v)\n"
                "  return v / 2\n"
                "double proc negz(v)\n"
                "  return (0 - v) * 0\n"
                "proc fails(v)\n"
                "  return v / (v - 3)\n"
                "proc len(v)\n"
                "  return @length(v)\n"
                "proc lit(v)\n"
                "  return v * 3 - 7\n"
                "proc big(v)\n"
                "  return v * 1000000\n"
                "double proc tri(v)\n"
                "  return v * 300000000000\n"
                "proc cmp(a, b)\n"
                "  return a * (a < b) - b\n",
                "numrounds");
        return szel_reported("loop " + k + ", " + j);
    };
    const std::vector<std::string> bodies = {
        "t = t + add3(i, 2, 3)",
        "t = add3(i, i, 0) - t",
        "t = half(i) + t",
        "t = t + fails(i)",
        "t = t + len(i)",
        "t = negz(i) + negz(j)",
        "t = t + id(j);u = u + add3(j, i, -1)",
        "t = id(t) + add3(i, 2, 3);u = u + id(t)",
        "t = t + 1;u = u + add3(t, i, 1)",
        "t = lit(i) - t",
        "u = lit(i) * i",
        "t = t + big(i)",
        "t = t + tri(i)",
        "t = t - cmp(i, 2)",
    };
    for (const std::string& body : bodies) {
        for (const char* k : {"1", "998", "-2", "2147483646", "999999999999998"}) {
            const bool takes_j = body.find('j') != std::string::npos;
            for (const char* j : {"5", "\"007\"", "\" 5\"", "\"-0\""}) {
                if (!takes_j && std::string(j) != "5") continue;
                SCOPED_TRACE(body + " from " + k + " with j = " + j);
                const std::string compiled = loop(body, k, j, false);
                EXPECT_EQ(compiled, loop(body, k, j, true));
                const bool saved = zel_exec_code_arrays(false);
                EXPECT_EQ(compiled, loop(body, k, j, false));
                zel_exec_code_arrays(saved);
            }
        }
    }
    // What some of them give, and that the calls ran on numbers.
    const unsigned long before = zel_numeric_runs();
    EXPECT_EQ(loop("t = t + add3(i, 2, 3)", "998", "5", false), "4018|0|1002|");
    EXPECT_GE(zel_numeric_runs() - before, 3u);
    EXPECT_EQ(loop("t = half(i) + t", "1", "5", false), "5|0|5|");
    EXPECT_EQ(loop("t = t + id(j);u = u + add3(j, i, -1)", "1", "\"007\"", false), "28|34|5|");
    const std::string failed = loop("t = t + fails(i)", "1", "5", false);
    EXPECT_NE(failed.find("Division by zero"), std::string::npos) << failed;
    EXPECT_EQ(loop("t = lit(i) - t", "1", "5", false), "6|0|5|");
    EXPECT_EQ(loop("t = t + big(i)", "998", "5", false), "3998000000|0|1002|");
    // 2.99e14 + 2.997e14 + 3e14 + 3.003e14 passes 10^15 in the last round.
    EXPECT_EQ(loop("t = t + tri(i)", "998", "5", false), "1199400000000000|0|1002|");
}

// A short loop that passes its counter straight to a call runs its rounds
// in registers from its first pass on, each time the procedure is called,
// with the values the general path and the statement loop give: from
// counters whose digits stay, grow (9 to 10, 99 to 100) and go negative.
TEST_F(ZelNumberCalls, ShortLoopsPassingTheirCounterStraightRunInRegisters) {
    auto loop = [&](const std::string& body, const std::string& k, bool general) {
        publish("global e\n"
                "string proc passes(k)\n"
                "  vars p, s(250)\n"
                "  for p = 1 while p <= 4 step 1\n"
                "  {\n"
                "    s = s ## loop(k) ## \";\"\n"
                "  }\n"
                "  return s\n"
                "string proc loop(k)\n"
                "  vars i, n, t\n"
                "  t = 0\n"
                "  n = k + 11\n"
                "  for i = k while i <= n step 1\n"
                "  {\n"
                "    " + body + (general ? " :e" : "") + "\n"
                "  }\n"
                "  return t ## \"|\" ## i\n"
                "proc add3(a, b, c)\n"
                "  return a + b + c\n"
                "proc id(v)\n"
                "  return v\n",
                "numshort");
        return szel_reported("passes " + k);
    };
    const std::vector<std::string> bodies = {"t = t + add3(i, 2, 3)", "t = add3(i, i, 0) - t", "t = t + id(i)"};
    for (const std::string& body : bodies) {
        for (const char* k : {"1", "11", "95", "-3", "\"007\""}) {
            SCOPED_TRACE(body + " from " + k);
            const unsigned long before = zel_exec_register_rounds();
            const std::string compiled = loop(body, k, false);
            const unsigned long entered = zel_exec_register_rounds() - before;
            EXPECT_EQ(compiled, loop(body, k, true));
            const bool saved = zel_exec_code_arrays(false);
            EXPECT_EQ(compiled, loop(body, k, false));
            zel_exec_code_arrays(saved);
            // Each call's loop enters the rounds, the first call's too
            // (whose first rounds note the call's site by the general steps).
            if (std::string(k) == "11") {
                EXPECT_GE(entered, 4u) << compiled;
            }
        }
    }
    EXPECT_EQ(loop("t = t + add3(i, 2, 3)", "1", false), "138|13;138|13;138|13;138|13;|");
}

// A loop of calls runs each callee as its module stands: the module loaded
// again with another body under the same name gives the new body's values
// and errors (a division by zero, an integer's range passed, a fraction),
// as the general path does, whichever body came before.
TEST_F(ZelNumberCalls, ACalleeLoadedAgainRunsItsNewBody) {
    const std::vector<std::string> bodies = {
        "a + b + c", "a * b - c", "a / (b - 2)", "a * 1000000000 + c", "(a - b) * (a - c)", "7", "a / 4",
    };
    auto source = [](const std::string& body, bool double_result, bool general) {
        const std::string e = general ? " :e" : "";
        return std::string("global e\n"
                           "string proc loop(k)\n"
                           "  vars i, n, t\n"
                           "  t = 0\n"
                           "  n = k + 11\n"
                           "  for i = k while i <= n step 1\n"
                           "  {\n"
                           "    t = t + fc(i + 0, 2, 3)") +
               e +
               "\n"
               "  }\n"
               "  return t ## \"|\" ## i\n" +
               (double_result ? "double proc fc(a, b, c)\n" : "proc fc(a, b, c)\n") + "  return " + body + "\n";
    };
    // Each body after the one before, the module unloaded and loaded again
    // between them; the loop called twice with each, its rounds long enough
    // for the call's site to be noted and the rounds to run in registers.
    auto runs = [&](bool double_result, bool general) {
        std::string out;
        std::string path;
        for (const std::string& body : bodies) {
            if (!path.empty()) {
                EXPECT_EQ(sm_zelunload(path.c_str()), 0);
            }
            path = publish(source(body, double_result, general), "numreload");
            for (const char* k : {"1", "2147483646"}) {
                out += body + " from " + k + ": " + szel_reported(std::string("loop ") + k) + "\n";
            }
        }
        EXPECT_EQ(sm_zelunload(path.c_str()), 0);
        return out;
    };
    for (const bool double_result : {false, true}) {
        SCOPED_TRACE(double_result ? "double proc" : "proc");
        const unsigned long before = zel_numeric_runs();
        const std::string compiled = runs(double_result, false);
        EXPECT_GE(zel_numeric_runs() - before, 10u) << compiled;
        EXPECT_EQ(compiled, runs(double_result, true));
        const bool saved = zel_exec_code_arrays(false);
        EXPECT_EQ(compiled, runs(double_result, false));
        zel_exec_code_arrays(saved);
        // The second body's values, then the third's error where b - 2 is 0.
        EXPECT_NE(compiled.find("a * b - c from 1: 120|13|"), std::string::npos) << compiled;
        EXPECT_NE(compiled.find("Division by zero"), std::string::npos) << compiled;
    }
}

// A call that runs on numbers from its site's notes, round after round of a
// loop, stops being a call in the round where a variable of the procedure's
// name is declared: from there `add2(i, 2)` is a substring of it, as the
// general path reads it.
TEST_F(ZelNumberCalls, AVariableOfTheProceduresNameDeclaredInTheLoopEndsTheCalls) {
    auto loop = [&](bool general) {
        const std::string e = general ? " :e" : "";
        publish("global e\n"
                "string proc loop(k)\n"
                "  vars i, t, s(250)\n"
                "  t = 0\n"
                "  for i = 1 while i <= 6 step 1\n"
                "  {\n"
                "    t = t + add2(i, 2)" + e + "\n"
                "    s = s ## t ## \",\"\n"
                "    if i == k\n"
                "    {\n"
                "      vars add2\n"
                "      add2 = 987654\n"
                "    }\n"
                "  }\n"
                "  return s\n"
                "proc add2(a, b)\n"
                "  return a + b\n",
                "numshadow");
        return szel_reported("loop 3");
    };
    const unsigned long before = zel_numeric_runs();
    const std::string compiled = loop(false);
    EXPECT_GE(zel_numeric_runs() - before, 2u);
    EXPECT_EQ(compiled, loop(true));
    const bool saved = zel_exec_code_arrays(false);
    EXPECT_EQ(compiled, loop(false));
    zel_exec_code_arrays(saved);
    // Three calls, then the substrings "65", "54" and "4" of the variable.
    EXPECT_EQ(compiled, "3,7,12,77,131,135,|") << compiled;
}

}  // namespace
