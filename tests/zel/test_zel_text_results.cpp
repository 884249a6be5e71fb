// A procedure whose value is a join by ## (strings, its parameters' texts,
// parts on numbers, items and substrings) gives back the string the joins
// make, built where the pieces stand; its caller joins, compares and stores
// that text. Each program runs as written and with " :e" after every
// statement (e a global that holds nothing), which makes every statement
// take the general path: both must give the same value and the same report,
// and the value expected.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_zelrun_support.h"
#include "zel/zelvars.h"

namespace {

using namespace zel_run_test;

struct TextResultCase {
    const char* name;
    std::vector<std::string> body;   // the statements of "string proc run"
    const char* expected;            // the value, or null where only both ways must agree
};

// The module: a global e that holds nothing, a module counter of calls,
// the procedure run and the procedures it calls, most of them of one
// return of a join.
std::string text_result_module(const std::vector<std::string>& body, bool expanded) {
    std::string source = "global e\nvars calls\ncalls = 0\nstring proc run\n" + procedure_body(body, expanded);
    const std::vector<std::pair<std::string, std::vector<std::string>>> procedures = {
        {"string proc tag(name, n)", {"return \"<\" ## name ## \"=\" ## n ## \">\""}},
        {"string proc nine(s)", {"return s ## s ## s ## s ## s ## s ## s ## s ## s"}},
        {"string proc half(x)", {"return \"h\" ## (x / 4) ## \"/\" ## (x * 2)"}},
        {"double proc number(a, b)", {"return a ## b"}},
        {"proc plain(a, b)", {"return a ## b"}},
        {"string proc cuts(a, b)", {"vars w[3]", "w[2] = b", "return a(2, 3) ## w[2] ## a(9) ## w[3]"}},
        {"string proc unknown(a)", {"return a ## nosuch"}},
        {"string proc rj(n, s)", {"if n < 1", "return s ## \".\"", "return \"(\" ## rj(n - 1, s ## n) ## \")\""}},
        {"string proc counted(s)", {"calls = calls + 1", "return s ## calls"}},
        {"string proc same(s)", {"return s"}},
        {"string proc deep(n)", {"if n < 1", "return \"\"", "return \"x\" ## deep(n - 1) ## n(1, 1)"}},
        {"proc later(a, b)", {"return a * 10 + b"}},
        {"string proc hide(s)", {"global later", "later = \"global text\"", "return s"}},
        {"string proc nothing", {"return"}},
        {"string proc grow(s)", {"global g", "g = \"zz\"", "return s"}},
        {"string proc back(s)", {"vars t", "t = s", "return t"}},
    };
    for (const auto& [header, statements] : procedures) source += header + "\n" + procedure_body(statements, expanded);
    return source;
}

class ZelTextResults : public ZelRunScreen {
protected:
    // The value and the report of run, from globals of none but e.
    std::string outcome(const std::vector<std::string>& body, bool expanded) {
        zel_globals_clear();
        zel_globals_init();
        publish(text_result_module(body, expanded), "results");
        return szel_reported("run");
    }
};

TEST_F(ZelTextResults, JoinsGivenBackAgreeWithTheGeneralPath) {
    const std::vector<TextResultCase> cases = {
        {"texts, digits and big numbers joined",
         {"return tag(\"k\", 7) ## tag(\"x y\", -3) ## tag(\"\", 2147483648) ## tag(\"007\", \" 5\")"},
         "<k=7><x y=-3><=2147483648><007= 5>|"},
        {"joined in a loop into a text emptied when long",
         {"vars i, line, total", "line = \"\"", "total = 0", "for i = 1 while i <= 40 step 1", "{",
          "line = line ## tag(\"k\", i) ## \";\"", "if @length(line) > 30", "{", "total = total + @length(line)",
          "line = \"\"", "}", "}", "return total ## \"/\" ## line"},
         "243/<k=37>;<k=38>;<k=39>;<k=40>;|"},
        {"a join longer than the joins are built in at once",
         {"vars t, i", "t = \"\"", "for i = 1 while i <= 25 step 1", "t = t ## \"abcdefghij\"",
          "return @length(nine(t)) ## \"/\" ## @length(nine(\"ab\"))"},
         "2250/18|"},
        {"fractions and whole numbers of a sum joined",
         {"return half(6) ## \",\" ## half(8) ## \",\" ## half(-2)"}, "h1.5/12,h2/16,h-0.5/-4|"},
        {"a join given back where a number is read", {"vars n", "n = number(1, 2) + 1", "return n"}, nullptr},
        {"a join of digits from a procedure of no type", {"return plain(1, 2) + 1 ## \"/\" ## plain(\"a\", 2)"}, nullptr},
        {"compared with strings and with each other",
         {"vars n", "n = 0", "if tag(\"k\", 7) == \"<k=7>\"", "n = n + 1", "if tag(\"a\", 1) < tag(\"b\", 0)",
          "n = n + 10", "if tag(\"k\", 1) ## \"x\" != \"<k=1>x\"",
          "n = n + 1000", "return n"},
         "11|"},
        {"substrings and items of the parameters",
         {"return cuts(\"abcdefghijk\", 5) ## \"/\" ## cuts(\"ab\", \"x\") ## \"/\" ## cuts(12345, \"\")"}, "bcd5ijk/bx/234|"},
        {"nested in each other's arguments",
         {"return tag(tag(\"a\", 1), plain(tag(\"b\", 2), 3)) ## rj(3, \"s\")"}, nullptr},
        {"a name that is no variable", {"return unknown(\"a\")"}, nullptr},
        // A join of calls goes on by the general steps from a piece that
        // does not fit, after the calls before it ran once each.
        {"a fraction after a call, a call after it",
         {"vars x", "x = 1", "x = counted(\"a\") ## (x / 4) ## counted(\"b\") ## \"/\" ## calls", "return x"},
         "a10.25b2/2|"},
        {"a sum of a text that reads as a number after a call, in a loop",
         {"vars x, y, i", "x = \"\"", "y = \" 5\"", "for i = 1 while i <= 3 step 1",
          "x = x ## counted(\"a\") ## (y + i) ## counted(\"b\") ## \";\"", "return x ## calls"},
         "a16b2;a37b4;a58b6;6|"},
        {"a call that fails in the middle of a join",
         {"vars x", "x = \"\"", "x = counted(\"a\") ## number(1, 2) ## counted(\"b\")", "return x ## \"/\" ## calls"},
         nullptr},
        {"a local named like a procedure after a call is its substring",
         {"vars later, x", "later = \"wxyz\"", "x = counted(\"a\") ## later(2, 2) ## later(3)", "return x"},
         "a1xyyz|"},
        {"a call that a global of its name makes a substring of",
         {"vars x", "x = later(1, 2) ## hide(\"-\") ## later(2, 3) ## \"/\" ## calls", "return x"}, "12-lob/0|"},
        // A lone call of texts is made from its site's notes too.
        {"lone calls stored and given back",
         {"vars x, y, i", "for i = 1 while i <= 3 step 1", "{", "x = tag(\"a\", i)", "y = cuts(x, \"q\")", "}",
          "return tag(y, x)"},
         "<a=3q=<a=3>>|"},
        {"lone calls whose texts read as numbers",
         {"vars x, y, z, i", "for i = 1 while i <= 2 step 1", "{", "x = same(\" 7\")", "y = same(\"007\")",
          "z = same(x)", "}", "return x ## \"/\" ## y ## \"/\" ## z ## \"/\" ## (y + 1)"},
         "7/7/7/8|"},
        {"a lone call made a substring by a local of its name",
         {"vars later, x", "x = later(2, 3)", "later = \"abcdef\"", "x = x ## later(2, 3)", "return x"}, "bcd|"},
        {"recursion joining as it returns, within the depth and past it",
         {"return @length(deep(150)) ## \"/\" ## deep(12) ## \"/\" ## @length(deep(400))"}, nullptr},
        {"an argument too few and one too many", {"return tag(\"k\") ## \"/\" ## tag(\"k\", 1, 2)"}, "<k=>/<k=1>|"},
        {"empty, valueless and long joins given back",
         {"return \"a\" ## nothing() ## same(\"\") ## \"b/\" ## nine(\"abcd\") ## \"/\" ## tag(\"\", \"\")"},
         "ab/abcdabcdabcdabcdabcdabcdabcdabcdabcd/<=>|"},
        {"a callee that changes the global its caller joins into",
         {"global g", "g = \"ab\"", "g = g ## grow(\"x\") ## g ## grow(g)", "return g"}, "zzxzzzz|"},
        {"a local given back by its name, as its text reads",
         {"vars x, i", "for i = 1 while i <= 3 step 1", "{", "call back(\"abc\")",
          "x = back(\"abc\") ## \"/\" ## back(\"007\") ## \"/\" ## back(\" 5\") ## \"/\" ## back(\"1e3\") ## \"/\" ## "
          "back(\"\") ## \"/\" ## back(\"x y \") ## \"/\" ## back(tag(\"k\", i)) ## \"/\" ## (back(i) + 1)", "}",
          "return x"},
         "abc/7/5/1e3//x y/<k=3>/4|"},
        // A comparison of strings with calls on either side runs the
        // sides in order, each call once (a site's first call takes the
        // general steps: each runs in rounds).
        {"calls compared on either side, alone and joined",
         {"vars n, r", "n = 0", "for r = 1 while r <= 3 step 1", "{", "if \"<k=7>\" == tag(\"k\", 7)", "n = n + 1",
          "if tag(\"a\", r) ## \"\" < tag(\"b\", 0)", "n = n + 10", "if \"x\" ## same(\"y\") >= \"xy\"",
          "n = n + 100", "if same(\" 5\") == \"5\"", "n = n + 1000", "if later(1, r) == \"12\"", "n = n + 10000",
          "if \"b\" ## same(\"\") > \"a\" ## tag(\"\", 9)", "n = n + 100000", "}", "return n"},
         "313333|"},
        {"both sides called in order",
         {"vars n, r", "n = \"\"", "for r = 1 while r <= 3 step 1",
          "if counted(\"a\") ## calls < counted(\"b\") ## calls", "n = n ## calls", "return n"},
         "246|"},
        {"a piece that does not fit on either side after a call ran",
         {"vars n, r", "n = \"\"", "for r = 1 while r <= 3 step 1", "{",
          "if counted(\"a\") ## (calls / 4) == \"a10.25\"", "n = n ## \"a\"",
          "if counted(\"a\") == \"x\" ## (calls / 4) ## counted(\"b\")", "n = n ## \"b\"",
          "if counted(\"c\") <= \"c\" ## (calls / 8) ## counted(\"d\")", "n = n ## \"c\"",
          "n = n ## calls", "}", "return n"},
         "a51015|"},
        {"a call that fails on the right side after the left one ran",
         {"vars n, r", "n = 0", "for r = 1 while r <= 3 step 1", "if counted(\"a\") == \"\" ## number(1, 2)",
          "n = 1", "return n ## \"/\" ## calls"},
         nullptr},
        {"a right side's call that the left side's callee makes a substring",
         {"vars n, r", "n = 0", "for r = 1 while r <= 3 step 1", "{", "if later(1, 2) ## \"\" > \"\"", "n = n + 1",
          "if hide(\"-\") ## \"\" < later(1, 2) ## \"\"", "n = n + 10", "if hide(\"g\") ## \"l\" == later(1, 2)",
          "n = n + 100", "}", "return n"},
         "333|"},
        {"compared in a loop, the truth given back as a text",
         {"vars n, i", "n = 0", "for i = 1 while i <= 12 step 1", "if tag(\"k\", i) ## \";\" > \"<k=5>;\"",
          "n = n + i", "return n ## \"/\" ## (tag(\"a\", 1) == \"<a=1>\")"},
         "30/1|"},
    };
    expect_both_ways_agree(cases, [this](const std::vector<std::string>& body, bool expanded) {
        return outcome(body, expanded);
    });
}

}  // namespace
