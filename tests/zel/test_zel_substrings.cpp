// "name(start, length)" of a Zel local or module variable is its substring,
// which a compiled assignment or expression with calls cuts from the
// variable's text without the calculator's reference. Each program runs as
// written and with " :e" after every statement (e a global that holds
// nothing), which makes every statement take the general path: both must
// give the same value and the same report, and the value expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

struct SubstringCase {
    const char* name;
    std::vector<std::string> body;   // the statements of "string proc run"
    const char* expected;            // the value, or null where only both ways must agree
};

// The module: a global e that holds nothing, the module variable mv, the
// procedure run, a procedure that changes mv and one named like a local of
// run.
std::string substring_module(const std::vector<std::string>& body, bool expanded) {
    std::string source = "global e, gv\nvars mv\nmv = \"module\"\nstring proc run\n" + procedure_body(body, expanded);
    source += "proc change(x)\n  mv = \"other\"\n  return x\n";
    source += "proc w(a, b)\n  return a * 100 + b\n";
    return source;
}

class ZelSubstrings : public ZelRunScreen {
protected:
    // The value and the report of run.
    std::string outcome(const std::vector<std::string>& body, bool expanded) {
        publish(substring_module(body, expanded), "substr");
        return szel_reported("run");
    }
};

TEST_F(ZelSubstrings, SubstringsOfVariablesAgreeWithTheGeneralPath) {
    const std::vector<SubstringCase> cases = {
        {"characters one by one",
         {"vars i, s(40), c, t(40)", "s = \"ab,c1\"", "t = \"\"", "for i = 1 while i <= @length(s) step 1",
          "{", "c = s(i, 1)", "t = t ## \"[\" ## c ## \"]\"", "}", "return t"},
         "[a][b][,][c][1]|"},
        {"a length past the end and a start past the end",
         {"vars s, a, b", "s = \"hello\"", "a = s(4, 10)", "b = s(9, 2)", "return a ## \"/\" ## b ## \"/\""},
         "lo//|"},
        {"no length: to the end", {"vars s, a", "s = \"hello\"", "a = s(2)", "return a"}, "ello|"},
        {"a length of 0", {"vars s, a", "s = \"hello\"", "a = \"x\"", "a = s(2, 0)", "return a ## \"/\""}, "/|"},
        {"trailing blanks are no part of the text",
         {"vars s, a", "s = \" ab  \"", "a = s(2, 4)", "return \"<\" ## a ## \">\" ## @length(a)"}, "<ab>2|"},
        {"digits cut out are stored as the number they read as",
         {"vars s, a, b", "s = \"x007y\"", "a = s(2, 3)", "b = s(3, 2) + 1", "return a ## \"/\" ## b"}, "7/8|"},
        {"arguments of names, sums and literals",
         {"vars s, i, j, a", "s = \"abcdefgh\"", "i = 2", "j = 3", "a = s(i + 1, j)", "return a"}, "cde|"},
        {"a module variable", {"vars a", "a = mv(2, 3)", "return a"}, "odu|"},
        // The substring is read when the join takes it, after the call.
        {"a call after the substring that changes the variable",
         {"vars a", "a = mv(1, 3) ## change(5)", "return a"}, "oth5|"},
        {"a call after the substring in a sum", {"vars s, a", "s = \"12345\"", "a = s(2, 2) + change(1)", "return a"},
         "24|"},
        {"a local named like a procedure is the substring",
         {"vars w, a", "w = \"wxyz\"", "a = w(2, 2)", "return a"}, "xy|"},
        {"a procedure of the name when no variable has it", {"vars a", "a = w(2, 2)", "return a"}, "202|"},
        {"a global variable of the name", {"vars a", "gv = \"global\"", "a = gv(3, 2)", "return a"}, "ob|"},
        {"a start of 0", {"vars s, a", "s = \"hello\"", "a = s(0, 2)", "return a"}, nullptr},
        {"a negative length", {"vars s, a", "s = \"hello\"", "a = s(1, -2)", "return a"}, nullptr},
        {"a start that is no whole number", {"vars s, a, i", "s = \"hello\"", "i = \"2.5\"", "a = s(i, 2)", "return a"},
         nullptr},
        {"a start held as leading zeros", {"vars s, a, i", "s = \"hello\"", "i = \"002\"", "a = s(i, 2)", "return a"},
         "el|"},
        {"three arguments", {"vars s, a", "s = \"hello\"", "a = s(1, 2, 3)", "return a"}, nullptr},
        {"in a condition",
         {"vars s, n, i", "s = \"a,b,,c\"", "n = 0", "for i = 1 while i <= 6 step 1", "{", "if s(i, 1) == \",\"",
          "n = n + 1", "}", "return n"},
         "3|"},
        // Stored as the general store stores field text: plain digits as
        // the same digits ("-0" is written "0"), a text with a blank or
        // leading zeros as the number it reads as, any other as itself.
        {"cuts that read as numbers and cuts that do not",
         {"vars s, a, b, d, z, k", "s = \"-0|-5|1234567890123|0\"", "a = s(1, 2)", "b = s(4, 2)", "d = s(7, 13)",
          "z = s(21, 1)", "k = s(3, 3)", "return a ## \"/\" ## b ## \"/\" ## d ## \"/\" ## (d + 1) ## \"/\" ## z ## \"/\" ## k"},
         "0/-5/1234567890123/1234567890124/0/|-5|"},
        {"cuts in a loop, stored and joined",
         {"vars s(40), t(200), c, i", "s = \"a-0 -5 12 007x -\"", "t = \"\"",
          "for i = 1 while i <= @length(s) step 1", "{", "c = s(i, 3)", "t = t ## \"[\" ## c ## \"]\"", "}",
          "return t"},
         "[a-0][0][0 -][-5][-5][5 1][12][12][2 0][0][7][07x][7x][x -][ -][-]|"},
        {"a variable cut from its own text",
         {"vars s", "s = \"x12345\"", "s = s(2, 4)", "s = s(2)", "return s ## \"/\" ## (s + 1)"}, "234/235|"},
        {"characters compared with strings in a loop",
         {"vars s, c, w, i, n, m, k, q", "s = \"b,a,c,ab\"", "n = 0", "m = 0", "k = 0", "q = 0",
          "for i = 1 while i <= @length(s) step 1", "{", "c = s(i, 1)", "w = s(i, 2)", "if c < \"b\"",
          "n = n + 1", "if \"b\" < c", "m = m + 1", "if c != \",\"", "k = k + 1", "if w >= \"a,\"", "q = q + 1",
          "}", "return n ## \"/\" ## m ## \"/\" ## k ## \"/\" ## q"},
         "5/1/5/5|"},
        {"cuts compared with strings, a procedure's value and a global's cut",
         {"vars s, i, n, m, k", "s = \"b,a,c,ab\"", "gv = \"ab\"", "n = 0", "m = 0", "k = 0",
          "for i = 1 while i <= @length(s) step 1", "{", "if \"b\" <= s(i, 2)", "n = n + 1", "if s(i, 1) > \",\"",
          "m = m + 1", "if gv(i, 1) == \"b\"", "k = k + 1", "}", "if w(1, 2) == \"102\"", "k = k + 10",
          "return n ## \"/\" ## m ## \"/\" ## k"},
         "3/5/11|"},
        {"a cut compared with a string from 0", {"vars s, n", "s = \"hello\"", "n = 0", "if s(0, 1) == \"h\"", "n = 1", "return n"},
         nullptr},
        // Joined with other texts, a cut is its bytes.
        {"characters joined in reverse",
         {"vars s, r, i", "s = \"abc12\"", "r = \"\"", "for i = @length(s) while i >= 1 step -1", "r = r ## s(i, 1)",
          "return r"},
         "21cba|"},
        {"cuts joined between strings", {"vars s, r", "s = \"hello\"", "r = \"<\" ## s(2, 3) ## \">\" ## mv(1, 3) ## s(9)", "return r"},
         "<ell>mod|"},
        {"a cut of digits joined", {"vars s, r", "s = \"x007 \"", "r = s(2, 4) ## s(1, 1)", "return r"}, "007x|"},
        {"a global's cut joined", {"vars r", "gv = \"global\"", "r = \"[\" ## gv(2, 2) ## \"]\"", "return r"}, "[lo]|"},
        {"a procedure's value joined", {"vars r", "r = \"<\" ## w(2, 2)", "return r"}, "<202|"},
        {"a cut from 0 joined", {"vars s, r", "s = \"hello\"", "r = \"<\" ## s(0, 2)", "return r"}, nullptr},
        // Two cuts, or a cut and a name, compared: as numbers where both
        // read as numbers, else as texts.
        {"cuts compared with cuts and names",
         {"vars s, t, n", "s = \"b10a\"", "t = \"10\"", "n = 0", "if s(2, 2) == t", "n = n + 1", "if s(1, 1) > s(4, 1)",
          "n = n + 10", "if s(2, 2) < s(3, 2)", "n = n + 100", "t = \" 10\"", "if t == s(2, 2)", "n = n + 1000",
          "return n"},
         "1011|"},
        // The built-in's length in the arguments, of the variable cut or
        // another, alone or in a sum; read before any call runs.
        {"numbers padded by a cut from their length",
         {"vars i, p, r", "r = \"\"", "for i = 1 while i <= 3 step 1", "{", "p = \"00\" ## (i * i * i * 7 - 4)",
          "r = r ## p(@length(p) - 2, 3) ## \",\"", "}", "return r"},
         "003,052,185,|"},
        {"lengths as a start and a length",
         {"vars s, t, a, n", "s = \"hello\"", "t = \"ab\"", "a = s(@length(s)) ## s(@length(t), @length(t)) ## s(@length(t) + 9)",
          "n = 0", "if s(@length(s) - 1, 1) == \"l\"", "n = 1", "if s(@length(t)) > t(@length(t))", "n = n + 10",
          "return a ## \"/\" ## n ## \"/\" ## s(@length(s) - 3, @length(t))"},
         "oel/11/el|"},
        {"a length and a procedure's value joined",
         {"vars s, a, b", "s = \"hello\"", "a = s(@length(s) - 1) ## w(2, 2)", "b = w(1, 1) ## s(@length(s), 1)",
          "return a ## \"/\" ## b"},
         "lo202/101o|"},
        {"a start of 0 from an empty text's length", {"vars s, a", "s = \"\"", "a = \"<\" ## s(@length(s), 1)", "return a"},
         nullptr},
        {"a negative start from a length", {"vars s, a", "s = \"abc\"", "a = \"<\" ## s(@length(s) - 5, 1)", "return a"},
         nullptr},
        {"a negative length from a length", {"vars s, a", "s = \"abc\"", "a = s(1, @length(s) - 4) ## \">\"", "return a"},
         nullptr},
        // A length read after a bracket: the bracket may be a call (which
        // could register another "@length"), so where it is a cut of a
        // variable the join reads them all before anything runs.
        {"dates cut from the end of their texts",
         {"vars n, d, m, s, r", "r = \"\"", "for n = 1 while n <= 12 step 5", "{", "d = \"0\" ## (n * 3)",
          "m = \"0\" ## n", "s = d(@length(d) - 1, 2) ## \".\" ## m(@length(m) - 1, 2) ## \".\" ## (2000 + n)",
          "r = r ## s ## \",\"", "}", "return r"},
         "03.01.2001,18.06.2006,33.11.2011,|"},
        {"cuts after a cut, appended",
         {"vars s, t, r, i", "s = \"abcde\"", "t = \"xy\"", "r = \"<\"", "for i = 1 while i <= 3 step 1",
          "r = r ## s(@length(s) - i, 1) ## t(@length(t) - 1 + (i & 1), 1)", "return r"},
         "<dycxby|"},
        {"a length and numbers joined after a cut",
         {"vars s, t, a", "s = \"hello\"", "t = \"ab\"", "a = s(2, 2) ## @length(t) ## \"/\" ## (@length(s) / 4) ## t(@length(t))",
          "return a"},
         "el2/1.25b|"},
        {"a procedure's value before a length",
         {"vars s, a", "s = \"hello\"", "a = w(@length(s), 1) ## s(@length(s) - 1, 2)", "return a"}, "501lo|"},
        {"a cut of a name that is no variable before a length",
         {"vars s, a", "s = \"hello\"", "a = s(2, 1) ## zz(1, 1) ## s(@length(s), 1)", "return a"}, nullptr},
        {"a start of 0 from a length after a cut",
         {"vars s, a", "s = \"\"", "a = \"x\"", "a = s(1, 1) ## s(@length(s), 1)", "return a"}, nullptr},
        {"a joined cut cut to its target's size",
         {"vars s(3), t", "t = \"abcdef\"", "s = t(@length(t) - 4, 2) ## t(@length(t) - 1)", "return s ## \"/\" ## @length(s)"},
         "bce/3|"},
        {"cuts from lengths joined into items, cut to the items' size",
         {"vars s, t, a[3](4), i", "s = \"hello\"", "t = \"ab\"", "for i = 1 while i <= 3 step 1",
          "a[i] = s(@length(s) - i, 2) ## t(@length(t) - (i & 1), 1) ## i", "a[2] = @length(s) ## a[2]",
          "return a[1] ## \"/\" ## a[2] ## \"/\" ## a[3]"},
         "loa1/5llb/ela3|"},
        {"a cut from a length joined into an item past the end",
         {"vars s, a[2]", "s = \"hello\"", "a[3] = s(@length(s), 1) ## s(@length(s) - 1)", "return a[1]"}, nullptr},
        {"a procedure's value and a length joined into an item",
         {"vars s, a[2]", "s = \"hello\"", "a[2] = w(1, 2) ## s(@length(s) - 2)", "return a[2]"}, "102llo|"},
        {"a cut from a length compared at 0", {"vars s, n", "s = \"\"", "n = 0", "if s(@length(s), 1) == \"\"", "n = 1", "return n"},
         nullptr},
    };
    expect_both_ways_agree(cases, [this](const std::vector<std::string>& body, bool expanded) {
        return outcome(body, expanded);
    });
}

}  // namespace
