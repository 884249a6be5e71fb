// Conditions and returns of one operator between two operands (names and
// number literals), and returns of a lone name, are computed on numbers and
// handed to the procedure's result without a value record when the values
// fit: a truth value, a double, or a whole double made the integer a plain
// procedure's result asks for. Whatever does not fit (a text, a fraction or
// a number beyond the integers for a plain procedure, any number for a
// string procedure, a truth value where a number is asked for, a division by
// zero) takes the general conversions. Each expression runs compiled and,
// with " :e" at its end (e a global that holds nothing), by the calculator's
// general path, in a return of each kind of procedure and in an if: both
// must give the same values and the same reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

class ZelNumberResults : public ZelRun {
protected:
    // The values and reports of `expression` after `setup` (a statement on
    // the locals n, m, t and w, m holding 2, t of three characters, w of two
    // occurrences) with k as the argument, returned
    // from a procedure of kind ("proc", "double proc" or "string proc") and
    // tested by an if, compiled or by the general path.
    std::string run(const std::string& kind, const std::string& setup, const std::string& expression,
                    const std::string& k, bool general) {
        const std::string text = expression + (general ? " :e" : "");
        const std::string body = "  vars n, m, t(3), w[2]\n"
                                 "  m = 2\n"
                                 "  " +
                                 setup + "\n";
        publish(std::string(kValueTruthMain) +
                    kind + " value(k)\n" + body + "  return " + text +
                    "\n"
                    "string proc truth(k)\n" +
                    body + "  if " + text +
                    "\n"
                    "    return \"yes\"\n"
                    "  return \"no\"\n",
                "numresults");
        return szel_reported("main " + k);
    }
};

struct Expression {
    const char* setup;
    const char* text;
};

const Expression kExpressions[] = {
    {"n = k", "n < 2"},       {"n = k", "n <= m"},      {"n = k", "n == 9"},     {"n = k", "n = m"},
    {"n = k", "n != 0"},      {"n = k", "2 > n"},       {"n = k", "n >= m"},     {"n = k", "n + 1"},
    {"n = k", "n - m"},       {"n = k", "n * 3"},       {"n = k", "n / m"},      {"n = k", "n / 0"},
    {"n = k", "n && 1"},      {"n = k", "m || n"},      {"n = k", "n"},          {"n = k + 0", "n"},
    {"n = k * 1", "n < m"},   {"n = k - 1", "n + 1"},   {"n = k * 2", "n / 2"},  {"n = k + 0", "n * n"},
    {"n = k / 4", "n"},       {"n = k * 3", "n > k"},   {"n = k", "@length(n) + m"}, {"n = k", "n < @length(k)"},
    {"n = k", "@length(n) * @length(k)"},
    // Signed number literals.
    {"n = -7", "n"},          {"n = k", "n * -2"},      {"n = k", "-3 + n"},     {"n = k", "n < -1"},
    {"n = k", "n - -1"},      {"n = k", "-5 ## n"},     {"n = k", "m - 5 * -2"}, {"n = k - -4", "n >= -  9"},
    // Signs before names, brackets and calls of the built-in: a negative
    // zero, texts that are no number, fractions, long integers, powers.
    {"n = k", "-n"},          {"n = -k", "n"},          {"n = k", "- -n"},       {"n = k", "m - -n"},
    {"n = k", "-n ^ 2"},      {"n = k", "2 ^ -n"},      {"n = k", "-(n + m)"},   {"n = k", "-n * m"},
    {"n = k", "+n"},          {"n = k", "-n < 0"},      {"n = k", "-n ## m"},    {"n = k", "-@length(n)"},
    {"n = k", "-n / 0"},      {"n = k", "-n & 3"},      {"n = -(k - k)", "n"},   {"n = k * 0", "-n"},
    {"t = k", "-t"},          {"n = k", "-n && 1"},     {"n = k", "m * -(n - 1) ^ 3"},
    // Not and complement: of texts, fractions and long integers, twice, beside
    // signs, against the precedence of ^, &, == and ##.
    {"n = k", "!n"},          {"n = k", "~n"},          {"t = k", "!t"},         {"t = k", "~t"},
    {"n = k / 4", "~n"},      {"n = k / 4", "!n"},      {"n = k", "!!n"},        {"n = k", "~~n"},
    {"n = k", "-~n"},         {"n = k", "~-n"},         {"n = k", "!-n"},        {"n = k", "~n ^ 2"},
    {"n = k", "!n ^ 2"},      {"n = k", "~n & m"},      {"n = k", "!n | m"},     {"n = k", "!n == 0"},
    {"n = k", "~n != n"},     {"n = k", "!n ## m"},     {"n = k", "~n ## m"},    {"n = k", "~@length(n)"},
    {"n = k", "!(n - 5)"},    {"n = k", "~(n / 2) + 0.5"}, {"n = k", "!n && m"}, {"w = k", "~w[1] * !w[2]"},
    // Powers: of fractions and of numbers below zero, of zero, to the right
    // of each other, beside signed literals.
    {"n = k", "n ^ 2"},       {"n = k", "m ^ n"},       {"n = k", "n ^ 0.5"},    {"n = k", "0 ^ n"},
    {"n = k", "m ^ n ^ 2"},   {"n = k", "n ^ -1"},      {"n = k", "(n ^ 3) / m"}, {"n = k", "n ^ m < 10"},
    {"t = k", "t ^ m"},       {"n = k", "n ^ 2 ## m"},
};

const char* const kArguments[] = {
    "5",   "1",   "0",       "-3",        "-1",         "9",          "\"abc\"",        "\" 5\"",
    "1e3", "007", "\"\"",    "2.5",       "999999999",  "2147483647", "2147483648", "-2147483648",
    "9223372036854775808",   "999999999999999",         "1000000000000000",
};

TEST_F(ZelNumberResults, NumberResultsAgreeWithTheGeneralPath) {
    for (const char* kind : {"proc", "double proc", "string proc"}) {
        for (const Expression& e : kExpressions) {
            for (const char* k : kArguments) {
                SCOPED_TRACE(std::string(kind) + ": " + e.setup + "; " + e.text + " with k = " + k);
                EXPECT_EQ(run(kind, e.setup, e.text, k, false), run(kind, e.setup, e.text, k, true));
            }
        }
    }
}

// A string or a name's text that "##" joins at once to the value before it
// is joined without an operand of its own: the value before it is made a
// string first (a number by its digits or the number formatting, a truth
// value, a field's text), an empty one takes the text, and a value that
// cannot be read reports as the operator reports it.
TEST_F(ZelNumberResults, JoinedTextsAgreeWithTheGeneralPath) {
    const Expression joins[] = {
        {"n = k", "k ## \"-\" ## n"}, {"n = k", "\"\" ## n"},          {"n = k", "n ## \"\""},
        {"n = k", "(n < 2) ## \"x\""}, {"n = k", "n / 4 ## \"x\""},    {"n = k", "(n / 4) ## \"x\""},
        {"n = k", "n * 1 ## n"},
        {"n = k", "\"a\" ## n ## \"b\" ## m"}, {"n = k", "nosuch ## \"x\""}, {"n = \"\"", "n ## k ## n"},
        {"n = k + 0", "n + 1 ## n"}, {"n = \"007\"", "n ## k"}, {"n = \" 5\"", "\"\" ## n ## \"\""},
        {"n = \"1e3\"", "n + 1 ## n"}, {"n = \"-1\"", "(n < k) ## n"},
        // Stored into a variable, cut to its size.
        {"n = k ## \"-\" ## m", "n"}, {"t = k ## \"-\" ## m", "t"}, {"t = (k < m) ## k", "t ## m"},
        {"w = k ## \"/\" ## m", "w ## w[1] ## w[2]"},
    };
    for (const Expression& e : joins) {
        for (const char* k : kArguments) {
            SCOPED_TRACE(std::string(e.setup) + "; " + e.text + " with k = " + k);
            EXPECT_EQ(run("string proc", e.setup, e.text, k, false), run("string proc", e.setup, e.text, k, true));
        }
    }
    // The value before the first "/" of a run's transcript.
    auto first = [this](const char* setup, const char* expression, const char* k) {
        const std::string got = run("string proc", setup, expression, k, false);
        return got.substr(0, got.find('/'));
    };
    EXPECT_EQ(first("n = \"007\"", "\"a\" ## n ## \"b\" ## m", "1"), "a007b2");
    EXPECT_EQ(first("n = k", "(n / 4) ## \"x\"", "5"), "1.25x");
    EXPECT_EQ(first("n = k", "(n < 2) ## \"x\"", "1"), "1x");
    EXPECT_EQ(first("t = k ## \"-\" ## m", "t", "12"), "12-");
    EXPECT_EQ(first("w = k ## \"-\" ## m", "w ## \"|\" ## w[1] ## \"|\" ## w[2]", "5"), "5-2|5-2|");
    EXPECT_EQ(first("n = \"\"", "n ## k ## n", "5"), "5");
}

// What some of them give, so that both ways cannot agree on a wrong value.
TEST_F(ZelNumberResults, NumberResultsGiveTheirValues) {
    struct Case {
        const char* kind;
        const char* setup;
        const char* expression;
        const char* k;
        const char* want;
    };
    const Case cases[] = {
        {"proc", "n = k", "n < 2", "1", "1/1/yes/yes|"},
        {"proc", "n = k", "n < 2", "7", "0/0/no/no|"},
        {"double proc", "n = k", "n < 2", "1", "1/1/yes/yes|"},
        {"proc", "n = k", "n + 1", "41", "42/42/yes/yes|"},
        {"double proc", "n = k", "n / m", "5", "2.5/2.5/yes/yes|"},
        {"string proc", "n = k", "n * 3", "4", "12/12/yes/yes|"},
        {"proc", "n = k + 0", "n", "2147483647", "2147483647/2147483647/yes/yes|"},
        {"double proc", "n = k + 0", "n", "1000000000000000", "1000000000000000/1000000000000000/yes/yes|"},
        {"proc", "n = k", "n - m", "2", "0/0/no/no|"},
        {"proc", "n = k", "n * -2", "4", "-8/-8/yes/yes|"},
        {"proc", "n = k", "m - 5 * -2", "4", "12/12/yes/yes|"},
        {"proc", "n = k", "n - -1", "4", "5/5/yes/yes|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.expression + " with k = " + c.k);
        EXPECT_EQ(run(c.kind, c.setup, c.expression, c.k, false), c.want);
    }
}

}  // namespace
