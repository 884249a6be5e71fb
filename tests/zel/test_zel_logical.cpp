// Conditions joined by && and || whose sides are of different kinds (a
// comparison of texts beside one of numbers) run each side compiled. Each
// program runs as written and with " :e" after every statement (e a global
// that holds nothing), which makes every statement take the general path:
// both must give the same value and the same report, and the value expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

// One program and what it must give. The statements in body become the procedure run, once as
// written and once with " :e" after each, and the two outcomes are compared as whole texts. The
// name is there to tell the programs apart when one of them fails.
struct LogicalConditionCase {
    const char* name;
    // Each element is one statement on its own line, and a brace is an element of its own. An if,
    // else if, for or while governs the element after it, or the group in braces that follows, so
    // inserting an element straight after a condition changes what the condition governs.
    std::vector<std::string> body;   // the statements of "string proc run"
    // The text is the value, a bar and then the report, so "32|" means the value 32 with an empty
    // report. The bar has to be written even where nothing is reported. With null the two ways are
    // still held against each other, but no fixed result is demanded.
    const char* expected;            // the value, or null where only both ways must agree
};

// The module: a global e that holds nothing, a module counter of calls, the
// procedure run and a procedure that counts its calls.
std::string logical_condition_module(const std::vector<std::string>& body, bool expanded) {
    // e has to be declared here because the expanded form names it after each statement. calls
    // belongs to the module, not to run, so that run and bump change the same counter. bump hands
    // its argument back unchanged, which lets a condition such as bump(i) > 2 depend on i alone
    // while the call leaves a trace in calls. The line "proc bump" is joined directly to the text
    // of procedure_body, which therefore must end its own last line.
    return "global e\nvars calls\ncalls = 0\nstring proc run\n" + procedure_body(body, expanded) +
           "proc bump(x)\n  calls = calls + 1\n  return x\n";
}

// The programs here work on local names, local arrays and the module's counter, so unlike the
// tests of formatted assignments this fixture opens no window and has no fields to clear between
// runs.
class ZelLogicalConditions : public ZelRunScreen {
protected:
    // The value and the report of run.
    std::string outcome(const std::vector<std::string>& body, bool expanded) {
        // The module has to be published before run is called, since run is found by its name.
        // Both forms of a program use the same module name, "logical", so a call belongs to the
        // form published last, and the two steps must stay together.
        publish(logical_condition_module(body, expanded), "logical");
        return szel_reported("run");
    }
};

// Both sides of && and || are evaluated, even where the left side has settled the result, and the
// cases with bump pin this down. With s = "abab" and bump on the right of &&, bump runs in all
// four rounds and gives calls = 4; only i = 3 passes both sides and adds 100, hence 104. Skipping
// the right side in the rounds where the character is "b" would give 102. The chain with bump in
// the middle can't come true and still counts 4.
TEST_F(ZelLogicalConditions, MixedSidesAgreeWithTheGeneralPath) {
    // Expected values are built so that each condition leaves its own digit. In the case on
    // binding, the first condition holds for i = 1, 2 and 4 and the second for i = 1 and 3, which
    // gives 32; were || to bind first, the first would not hold at all and the second only at i =
    // 3, giving 1. In the word splitter the loop stops at 3, 7, 8 and 10: the two blanks in a row
    // make an empty word at 8, and 10 is one past the nine characters.
    const std::vector<LogicalConditionCase> cases = {
        {"words split by a while loop on a length and a character",
         {"vars s, i, n, w", "s = \"ab cde  f\"", "i = 1", "n = 0", "w = \"\"", "while i <= @length(s)", "{",
          "while i <= @length(s) && s(i, 1) != \" \"", "i = i + 1", "n = n + 1", "w = w ## i ## \",\"",
          "i = i + 1", "}", "return n ## \"/\" ## w"},
         "4/3,7,8,10,|"},
        {"brackets found by a chain of ||",
         {"vars s, c, i, n", "s = \"a(b[c]{d}\"", "n = 0", "for i = 1 while i <= @length(s) step 1", "{",
          "c = s(i, 1)", "if c == \"(\" || c == \"[\" || c == \"{\"", "n = n + 1", "}", "return n"},
         "3|"},
        {"&& binds before ||",
         {"vars c, i, n", "n = 0", "for i = 1 while i <= 4 step 1", "{", "c = \"b\"", "if i == 3",
          "c = \"a\"", "if c == \"b\" || i > 3 && c == \"a\"", "n = n + 10", "if c == \"a\" && i == 3 || i == 1",
          "n = n + 1", "}", "return n"},
         "32|"},
        {"sides in brackets",
         {"vars c, i, n", "n = 0", "c = \"x\"", "for i = 1 while i <= 4 step 1", "{", "if (i < 3 && c == \"x\")",
          "n = n + 1", "if (i == 1 || c == \"y\") && i < 3", "n = n + 10", "if (c == \"x\") || (i > 100)",
          "n = n + 100", "}", "return n"},
         "412|"},
        {"texts that read as numbers compared beside numbers",
         {"vars a, b, n", "a = \" 12\"", "b = \"12\"", "n = 0", "if a == b && a > 2", "n = n + 1",
          "if a == \"12\" || b == \"x\"", "n = n + 10", "if b < \"9\" && 1", "n = n + 100", "return n"},
         nullptr},
        {"a procedure called on the right side runs once a condition",
         {"vars s, i", "s = \"abab\"", "for i = 1 while i <= 4 step 1", "{", "if s(i, 1) == \"a\" && bump(i) > 2",
          "calls = calls + 100", "}", "return calls"},
         "104|"},
        {"a procedure called on the left side runs once a condition",
         {"vars s, i", "s = \"abab\"", "for i = 1 while i <= 4 step 1", "{", "if bump(i) > 2 || s(i, 1) == \"a\"",
          "calls = calls + 100", "}", "return calls"},
         "304|"},
        {"a procedure called in the middle of a chain runs once a condition",
         {"vars s, c, i", "s = \"abab\"", "for i = 1 while i <= 4 step 1", "{", "c = s(i, 1)",
          "if c == \"a\" && bump(i) > 2 && c == \"b\"", "calls = calls + 100", "}", "return calls"},
         "4|"},
        {"a cut from 0 on one side", {"vars s, n", "s = \"abc\"", "n = 0", "if n == 0 && s(0, 1) == \"a\"", "n = 1",
                                      "return n"},
         nullptr},
        {"a side of a text that is no number",
         {"vars t, n", "t = \"abc\"", "n = 0", "if t && n == 0", "n = 1", "return n"}, nullptr},
        {"items and names compared as texts beside a count",
         {"vars w[4], i, n", "w[1] = \"pear\"", "w[2] = \"apple\"", "w[3] = \"fig\"", "w[4] = \"apple\"", "n = 0",
          "for i = 2 while i <= 4 step 1", "{", "if w[i] < w[i - 1] && i != 4 || w[i] == \"apple\" && i == 4",
          "n = n + i", "}", "return n"},
         "6|"},
    };
    // The function passed along captures this because outcome is a member of the fixture. It must
    // honour the expanded flag, as that flag is the only difference between the two runs that are
    // compared.
    expect_both_ways_agree(cases, [this](const std::vector<std::string>& body, bool expanded) {
        return outcome(body, expanded);
    });
}

// A join by ## compared with a text is a string: the comparison is one of
// bytes, whatever the texts read as. Texts compared and moved as
// occurrences of an array take the same way.
TEST_F(ZelLogicalConditions, JoinsAndItemsComparedAsTextsAgreeWithTheGeneralPath) {
    // The case giving 1011 separates bytes from numbers: "2" < "10" is false by bytes and would be
    // true by value, so the digit for 100 stays 0. The sort has to leave its inner loop early
    // without a jump: when w[j] <= v it negates j, which fails both j > 0 and j >= 1, and after
    // the loop the sign is turned back, so v lands behind the item that stopped it. If no item
    // stops it, j ends at 0 and v goes to w[1].
    const std::vector<LogicalConditionCase> cases = {
        {"two names joined against strings",
         {"vars s, o, c, i, n", "s = \"([)]{}\"", "o = \"(\"", "n = 0", "for i = 2 while i <= @length(s) step 1", "{",
          "c = s(i, 1)", "if o ## c == \"()\" || o ## c == \"{}\"", "n = n + i", "o = c", "}", "return n"},
         "6|"},
        {"texts that read as numbers joined compare by their bytes",
         {"vars a, b, c, n", "a = \"1\"", "b = \"2\"", "c = \" 9\"", "n = 0", "if a ## b == \"12\"", "n = n + 1",
          "if a ## b > c", "n = n + 10", "if b ## \"\" < \"10\"", "n = n + 100", "if c < a ## b", "n = n + 1000",
          "return n"},
         "1011|"},
        {"a join against a number",
         {"vars a, b", "a = \"1\"", "b = \"2\"", "if a ## b == 12", "return 1", "return 0"}, nullptr},
        {"items, substrings and a counter joined",
         {"vars w[3](4), s, i, n", "w[1] = \"ab\"", "w[2] = \"c\"", "w[3] = \"7\"", "s = \"abc7\"", "n = 0",
          "for i = 1 while i <= 2 step 1", "{", "if w[i] ## w[i + 1] == s(i, 3)", "n = n + 1",
          "if s(i, 1) ## i == \"b2\"", "n = n + 10", "if i ## \"\" ## w[3] == \"17\"", "n = n + 100", "}",
          "if w[1] ## w[1] ## w[1] == \"ababab\"", "n = n + 1000", "return n"},
         "1111|"},
        {"a join past an item's end in a comparison",
         {"vars w[2](3), n", "w[1] = \"abcdef\"", "w[2] = w[1] ## \"x\"", "n = 0", "if w[2] == \"abc\"", "n = 1",
          "if w[2] ## \"x\" == \"abcx\"", "n = n + 10", "return n"},
         "11|"},
        {"an insertion sort of words that read as numbers and not",
         {"vars w[6](4), v, i, j", "w[1] = \"pear\"", "w[2] = \"10\"", "w[3] = \"9\"", "w[4] = \"007\"",
          "w[5] = \"ab\"", "w[6] = \" 5\"", "for i = 2 while i <= 6 step 1", "{", "v = w[i]", "j = i - 1",
          "while j >= 1", "{", "if w[j] <= v", "j = 0 - j", "if j > 0", "{", "w[j + 1] = w[j]", "j = j - 1", "}",
          "}", "if j < 0", "j = 0 - j", "w[j + 1] = v", "}",
          "return w[1] ## \",\" ## w[2] ## \",\" ## w[3] ## \",\" ## w[4] ## \",\" ## w[5] ## \",\" ## w[6]"},
         nullptr},
    };
    // These programs need no count of register rounds, so the shared comparison of both ways is
    // enough; the tests further down that do count them run their cases in loops of their own.
    expect_both_ways_agree(cases, [this](const std::vector<std::string>& body, bool expanded) {
        return outcome(body, expanded);
    });
}

// Comparisons of texts in loops of numbers, a name given an item's or
// another name's text each round: strings compare by their bytes, two field
// texts as numbers where both read as numbers, whatever the last round
// compared (a word noted as reading as no number, then digits).
TEST_F(ZelLogicalConditions, TextLaddersInLoopsOfNumbersAgreeWithTheGeneralPath) {
    // A blank at the end of a string counts in a comparison: "open" and "ope" both differ from
    // "open ", both sort before it and both sort after "op", so each of the two rounds adds 10,
    // 100 and 1000, giving 2220. In the case giving 38 the subscript (i & 3) + 1 runs through 2,
    // 3, 4, 1 twice, so w is "x", "12", "4" and "3"; "x" is kept out of the sum by the comparison,
    // and 2 * (12 + 4 + 3) = 38.
    const std::vector<LogicalConditionCase> cases = {
        {"a ladder of strings over items that are words, digits, blanks and empty",
         {"vars c[6](6), w, i, n, code", "c[1] = \"open\"", "c[2] = \"5\"", "c[3] = \" 5\"", "c[4] = \"\"",
          "c[5] = \"05\"", "c[6] = \"Open\"", "n = 0", "for i = 1 while i <= 12 step 1", "{",
          "w = c[(i & 3) + (i & 4) / 4 + 1]", "if w == \"open\"", "code = 1", "else if w == \"5\"", "code = 2",
          "else if w == \"\"", "code = 3", "else if w < \"P\"", "code = 4", "else if i > 0", "code = 5",
          "n = n * 2 + code", "}", "return n ## \"/\" ## w"},
         nullptr},
        {"lengths that differ by a blank at the end",
         {"vars c[2](6), w, i, n", "c[1] = \"open\"", "c[2] = \"ope\"", "n = 0", "for i = 1 while i <= 2 step 1",
          "{", "w = c[i]", "if w == \"open \"", "n = n + 1", "if w != \"open \"", "n = n + 10",
          "if w <= \"open \"", "n = n + 100", "if w > \"op\"", "n = n + 1000", "}", "return n"},
         "2220|"},
        {"a name that was a word, then digits, compared with a number's name",
         {"vars c[4](4), w, k, i, n", "c[1] = \"abc\"", "c[2] = \" 5\"", "c[3] = \"5\"", "c[4] = \"x\"",
          "k = 5", "n = 0", "for i = 1 while i <= 4 step 1", "{", "w = c[i]", "if w == k", "n = n + i",
          "if c[i] == k", "n = n + 10 * i", "if w < k", "n = n + 100 * i", "}", "return n"},
         nullptr},
        {"names copied in a ladder and compared with items and substrings",
         {"vars c[3](4), w, v, s, i, n", "c[1] = \"b\"", "c[2] = \"007\"", "c[3] = \"7\"", "s = \"b7 07\"", "v = \"\"",
          "n = 0", "for i = 1 while i <= 3 step 1", "{", "w = c[i]", "if w == s(i, 1)", "n = n + 1",
          "else if v == c[i]", "n = n + 10", "else if w >= s(i + 2, 2)", "n = n + 100", "v = w", "}",
          "return n ## \"/\" ## v"},
         nullptr},
        {"words moved up an array by a sort, digits and empty texts among them",
         {"vars w[9](4), v, i, j", "w[1] = \"pear\"", "w[2] = \"10\"", "w[3] = \"fig\"", "w[4] = \"\"",
          "w[5] = \"ab\"", "w[6] = \"9\"", "w[7] = \"ab\"", "w[8] = \" 5\"", "w[9] = \"kiwi\"",
          "for i = 2 while i <= 9 step 1", "{", "v = w[i]", "j = i - 1", "while j >= 1", "{", "if w[j] <= v",
          "j = 0 - j", "if j > 0", "{", "w[j + 1] = w[j]", "j = j - 1", "}", "}", "if j < 0", "j = 0 - j",
          "w[j + 1] = v", "}",
          "return w[1] ## \",\" ## w[2] ## \",\" ## w[3] ## \",\" ## w[4] ## \",\" ## w[5] ## \",\" ## w[6] ## \",\" ## "
          "w[7] ## \",\" ## w[8] ## \",\" ## w[9]"},
         nullptr},
        {"texts that read as numbers moved up by a descending sort",
         {"vars w[6](4), v, i, j", "w[1] = \" 5\"", "w[2] = \"007\"", "w[3] = \"zz\"", "w[4] = \"-0\"",
          "w[5] = \"1e3\"", "w[6] = \"zzz\"", "for i = 2 while i <= 6 step 1", "{", "v = w[i]", "j = i - 1",
          "while j >= 1", "{", "if w[j] >= v", "j = 0 - j", "if j > 0", "{", "w[j + 1] = w[j]", "j = j - 1", "}",
          "}", "if j < 0", "j = 0 - j", "w[j + 1] = v", "}",
          "return w[1] ## \",\" ## w[2] ## \",\" ## w[3] ## \",\" ## w[4] ## \",\" ## w[5] ## \",\" ## w[6]"},
         nullptr},
        {"a name compared as a text and added as a number",
         {"vars c[4](4), w, i, n", "c[1] = \"3\"", "c[2] = \"x\"", "c[3] = \"12\"", "c[4] = \"4\"", "n = 0",
          "for i = 1 while i <= 8 step 1", "{", "w = c[(i & 3) + 1]", "if w != \"x\"", "n = n + w", "}",
          "return n"},
         "38|"},
        {"an item past the array's end compared",
         {"vars c[2](4), w, i, n", "c[1] = \"a\"", "c[2] = \"b\"", "w = \"b\"", "n = 0",
          "for i = 1 while i <= 3 step 1", "{", "if c[i] == w", "n = n + i", "}", "return n"},
         nullptr},
    };
    expect_both_ways_agree(cases, [this](const std::vector<std::string>& body, bool expanded) {
        return outcome(body, expanded);
    });
}

// Substrings whose starts and lengths the loop's registers hold (the
// counter, a count kept beside it, their sums and fractions, starts of 0
// and past the end, lengths of 0 and past the end) compared with strings,
// names and items, and stored into a name that is compared and moved into
// an item, its length read after each store: the loop runs by the register
// rounds where its instructions all fit them, and gives what the statements
// give one by one.
TEST_F(ZelLogicalConditions, SubstringsAtRegisterPositionsAgreeWithTheGeneralPath) {
    // Beside the result, these cases state how often the compiled run may enter the register
    // rounds. That catches what equal results can't show: a loop that silently fell back to
    // running its statements one by one, or an inner loop entered afresh from each round of the
    // outer one.
    struct RegisterCutCase {
        const char* name;
        std::vector<std::string> body;
        const char* expected;   // as LogicalConditionCase
        // The rounds started by the compiled run: at least 1, at most this
        // (an inner loop's own before the outer loop's; each round of the
        // outer loop would start the inner loop's once more), 0 for any.
        int entries;
    };
    // The loop over keys has a text of 14 characters, so entering the inner loop anew each round
    // would go far beyond its limit of 4. In the text cut from itself the bound must be read again
    // each round: the length falls from 8 to 4 while i rises to 5, so n is 4 and "efgh" is left.
    // The last word in "ab cde  f" has no blank after it, so it is not counted and b stays 9. In
    // the ranges case "_" lies between the capitals and the small letters and joins neither
    // number.
    const RegisterCutCase cases[] = {
        {"blanks found at the counter",
         {"vars s, i, n, m", "s = \"ab cd  e\"", "n = 0", "m = 0", "for i = 1 while i <= @length(s) step 1", "{",
          "if s(i, 1) == \" \"", "{", "n = n + 1", "m = m + i", "}", "}", "return n ## \"/\" ## m"},
         "3/16|", 1},
        {"a word of a length held in a name found at the counter and at a count",
         {"vars s, w, k, i, n, f, p", "s = \"abcabxab\"", "w = \"ab\"", "k = @length(w)", "n = 0", "f = 0", "p = 0",
          "for i = 1 while i <= @length(s) step 1", "{", "p = p + 1", "if s(i, k) == w", "{", "n = n + 1",
          "if f == 0", "f = i", "}", "if s(p + 1, k - 1) != \"b\"", "n = n + 100", "}",
          "return n ## \"/\" ## f ## \"/\" ## p"},
         "503/1/8|", 1},
        {"starts past the end, lengths of 0 and past the end",
         {"vars s, i, n", "s = \"abc\"", "n = 0", "for i = 1 while i <= 3 step 1", "{", "if s(i * 3, 2) == \"\"",
          "n = n + 1", "if s(i, 0) == \"\"", "n = n + 10", "if s(i, 99) > \"b\"", "n = n + 100", "}", "return n"},
         "232|", 1},
        {"a start of 0, a fraction and a length below 0 leave the rounds",
         {"vars s, i, n", "s = \"abcd\"", "n = 0", "for i = 1 while i <= 4 step 1", "{", "if s(i / 2 + 1, 1) == \"b\"",
          "n = n + 1", "if s(i - 1, 1) == \"a\"", "n = n + 10", "if s(i, i - 2) == \"\"", "n = n + 100", "}",
          "return n"},
         nullptr, 0},
        {"digits cut and compared with a name of digits",
         {"vars s, v, i, n", "s = \"10 010 9 -0\"", "v = \"10\"", "n = 0", "for i = 1 while i <= @length(s) step 1",
          "{", "if s(i, 2) == v", "n = n + i", "if s(i, 3) < v", "n = n + 100 * i", "if s(i, 1) == \"0\"",
          "n = n + 10000", "}", "return n"},
         nullptr, 0},
        {"characters stored into a name, looked up in an array of them and moved into it",
         {"vars s, c, i, k, n, f, keys[8](1)", "s = \"abacbcabbaccab\"", "n = 0", "for i = 1 while i <= @length(s) step 1",
          "{", "c = s(i, 1)", "f = 0", "for k = 1 while k <= n step 1", "{", "if keys[k] == c", "f = k", "}", "if f == 0", "{", "n = n + 1", "keys[n] = c", "}", "}",
          "return n ## \"/\" ## keys[1] ## keys[2] ## keys[3] ## \"/\" ## c"},
         "3/abc/b|", 4},
        {"pieces of a name stored each round cut again and compared",
         {"vars s, c, i, n", "s = \"xabyab\"", "n = 0", "for i = 1 while i <= 5 step 1", "{", "c = s(i, 2)",
          "if c(2, 1) == \"b\"", "n = n + i", "if c == s(i + 3, 2)", "n = n + 100", "}", "return n ## \"/\" ## c"},
         "107/ab|", 1},
        {"words cut off at blanks and their lengths added",
         {"vars s, w, i, n, t, b", "s = \"ab cde  f\"", "n = 0", "t = 0", "b = 0",
          "for i = 1 while i <= @length(s) step 1", "{", "if s(i, 1) == \" \"", "{", "if b > 0", "{",
          "w = s(b, i - b)", "n = n + 1", "t = t + @length(w)", "b = 0", "}", "}", "else if b == 0", "b = i", "}",
          "return n ## \"/\" ## t ## \"/\" ## w ## \"/\" ## b"},
         "2/5/cde/9|", 1},
        {"a text cut from itself whose length is the loop's bound",
         {"vars s, i, n", "s = \"abcdefgh\"", "n = 0", "for i = 1 while i <= @length(s) step 1", "{", "n = n + 1",
          "s = s(2)", "}", "return n ## \"/\" ## s"},
         "4/efgh|", 1},
        {"punctuation, signs, digits and blanks cut into a name and compared",
         {"vars s, c, v, i, n", "s = \"1,(2.+-3 $,\"", "v = \",\"", "n = 0", "for i = 1 while i <= @length(s) step 1",
          "{", "c = s(i, 1)", "if c == v", "n = n + 1", "if c < \"0\"", "n = n + 10", "if c == \"$\"", "n = n + 100",
          "n = n + @length(c) * 1000", "}", "return n ## \"/\" ## c"},
         nullptr, 0},
        {"blanks at the end of the text and of the string compared",
         {"vars s, i, n", "s = \"ab  \"", "n = 0", "for i = 1 while i <= 4 step 1", "{", "if s(i, 2) == \"b \"",
          "n = n + i", "if s(i) == \"\"", "n = n + 10", "}", "return n ## \"/\" ## @length(s)"},
         nullptr, 0},
        {"keys skipped by while loops whose heads join a bound with texts by && and ||",
         {"vars s, i, n, k, keys, t", "s = \"ab=12;;c=7;xa=\"", "n = @length(s)", "i = 1", "k = 0", "keys = 0",
          "t = 0", "while i <= n", "{", "while i <= n && (s(i, 1) == \";\" || s(i, 1) == \"=\")", "i = i + 1",
          "k = k + 1", "while i <= n && s(i, 1) != \"=\" && s(i, 1) != \";\"", "{",
          "if (k & 1) == 1 || s(i, 1) == \"a\"", "keys = keys + 1", "i = i + 1", "}", "t = t + i * k", "i = i + 1",
          "}", "return keys ## \"/\" ## k ## \"/\" ## t"},
         "5/5/156|", 1},
        {"digits, small letters and capitals told apart by ranges",
         {"vars s, c, i, d, l", "s = \"aZ9 0b_M5\"", "d = 0", "l = 0", "for i = 1 while i <= @length(s) step 1", "{",
          "c = s(i, 1)", "if c >= \"0\" && c <= \"9\"", "d = d * 10 + i", "else if (c >= \"a\" && c <= \"z\") || (c >= \"A\" && c <= \"Z\")",
          "l = l * 10 + i", "}", "return d ## \"/\" ## l"},
         "359/1268|", 1},
        {"sides in two pairs of brackets and a whole condition in brackets",
         {"vars s, i, n", "s = \"abcab\"", "n = 0", "for i = 1 while i <= 5 step 1", "{",
          "if ((s(i, 1) == \"a\" || s(i, 1) == \"b\")) && i > 1", "n = n + 1",
          "if (i == 1 || (s(i, 1) != \"c\" && i < 4))", "n = n + 10", "if ((i > 4) || (s(i, 2) == \"ca\"))",
          "n = n + 100", "}", "return n"},
         "223|", 1},
        {"a start of 0 on the right of a false left side leaves the rounds",
         {"vars s, i, n", "s = \"abca\"", "n = 0", "for i = 1 while i <= 4 step 1", "{",
          "if i > 1 && s(i - 1, 1) == \"a\"", "n = n + i", "if s(i, 1) == \"a\" || s(i - 1, 1) == \"c\"", "n = n + 10",
          "}", "return n"},
         nullptr, 0},
        {"a name with a blank at its end and capitals compared beside numbers",
         {"vars w, i, n", "n = 0", "for i = 1 while i <= 4 step 1", "{", "w = \"Ab \"", "if i == 2", "w = \"ab\"",
          "if w == \"Ab\" && i < 3 || w == \"ab \" && i > 1", "n = n + i", "if w != \"AB\" && (w < \"a\" || i == 4)",
          "n = n + 10 * i", "}", "return n ## \"/\" ## w"},
         "81/Ab|", 0},
    };
    // The cases run one after another in the same test, and the checks are of the kind that lets
    // the loop go on after a failure, so one wrong program does not hide the results of those
    // after it.
    for (const RegisterCutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter goes on growing from run to run, so only the difference between two readings
        // says what one run did.
        const unsigned long before = zel_exec_register_rounds();
        const std::string compiled = outcome(c.body, false);
        // The second reading has to come before the expanded form runs. Taken later, it would also
        // include rounds entered by that run, and the limits below are meant for the compiled form
        // alone.
        const unsigned long entries = zel_exec_register_rounds() - before;
        // This comparison is made for every case, also for those without an expected text or a
        // limit on the rounds; for those it is the only check.
        EXPECT_EQ(compiled, outcome(c.body, true));
        if (c.expected != nullptr) {
            EXPECT_EQ(compiled, c.expected);
        }
        // An entries value of 0 switches both checks off; it does not demand that the rounds stay
        // unused. It goes with programs that may leave the rounds part of the way through, for
        // instance at a start of 0 in s(i - 1, 1) when i is 1.
        if (c.entries > 0) {
            // The lower bound fails when the loop never got into the rounds, even though its
            // result is right.
            EXPECT_GE(entries, 1U);
            // The cast keeps both sides of the comparison unsigned. It is sound because entries is
            // above 0 here.
            EXPECT_LE(entries, static_cast<unsigned long>(c.entries));
        }
    }
}

// Ladders of comparisons of a name with strings by == and != (the name
// copied from items of every length, with blanks at their ends, empty,
// digits; strings on either side, with blanks at their ends; rungs on two
// names by turns), and stores of short texts into names from items,
// strings and substrings (words, digits and texts that read as numbers
// otherwise, cut to the name's size, a name's own substring, a name whose
// number is not written yet): the loop runs by the register rounds where
// its instructions all fit them, and gives what the statements give one by
// one.
TEST_F(ZelLogicalConditions, LaddersOfTextsAndShortTextStoresAgreeWithTheGeneralPath) {
    // As RegisterCutCase, but with a plain yes or no in place of a limit, since these programs
    // have no loop inside another and only the use of the rounds is of interest.
    struct LadderCase {
        const char* name;
        std::vector<std::string> body;
        const char* expected;   // as LogicalConditionCase
        // False asks for nothing: the rounds may run or not, and only the results are compared.
        bool rounds;            // the rounds ran at least once
    };
    // The eight items cover the lengths a ladder has to tell apart: empty, one digit, words with
    // blanks in front or at the end, and "readwrite", which fills the item size of 9 exactly. The
    // first line declares every name the ladders use, so it must stay ahead of all other
    // statements. n starts at 0 for the sums and x at 1 for the sequence that picks the items.
    const std::vector<std::string> words = {"vars c[8](9), w, v, i, n, x", "c[1] = \"open\"", "c[2] = \"close\"",
                                            "c[3] = \"\"", "c[4] = \"ab  \"", "c[5] = \"readwrite\"", "c[6] = \"7\"",
                                            "c[7] = \" ab\"", "c[8] = \"seek\"", "n = 0", "x = 1"};
    // Puts the shared declarations and items in front of a ladder's own statements. The body is
    // taken by value and words by reference, which is enough because the function is only used
    // while the table below is built, with words still in scope.
    auto with_words = [&words](std::vector<std::string> body) {
        std::vector<std::string> all = words;
        all.insert(all.end(), body.begin(), body.end());
        return all;
    };
    // Masking with 32767 keeps x from going negative, so the closing rung x >= 0 catches whatever
    // no string matched; the first x is 13448, whose low three bits are 0, which picks c[1]. In
    // the case giving 1106, "open" goes to the outer else and adds 1000, " ab" fails both inner
    // rungs and adds 100, and the other six items add 1 each. The comma case adds n once more
    // after its loop, because the last number has no comma behind it. Cases without with_words
    // must declare their own names.
    const LadderCase cases[] = {
        {"a ladder of == on a name copied from items",
         with_words({"for i = 1 while i <= 40 step 1", "{", "x = (x * 1103 + 12345) & 32767", "w = c[(x & 7) + 1]",
                     "if w == \"open\"", "n = n + 1", "else if w == \"close\"", "n = n + 2", "else if w == \"\"",
                     "n = n + 3", "else if w == \"ab\"", "n = n + 5", "else if w == \"readwrite\"", "n = n + 7",
                     "else if w == \"7\"", "n = n + 11", "else if w == \"ab \"", "n = n + 13", "else if x >= 0",
                     "n = n + 17", "}", "return n ## \"/\" ## w"}),
         nullptr, true},
        {"rungs of != and strings on the left",
         with_words({"for i = 1 while i <= 8 step 1", "{", "w = c[i]", "if \"open\" != w", "{",
                     "if w != \" ab\"", "n = n + 1", "else if \"seek\" == w", "n = n + 10", "else if i > 0",
                     "n = n + 100", "}", "else if i > 0", "n = n + 1000", "}", "return n"}),
         "1106|", true},
        {"rungs on two names by turns",
         with_words({"v = \"seek\"", "for i = 1 while i <= 8 step 1", "{", "w = c[i]", "if w == \"close\"",
                     "n = n + 1", "else if v == \"open\"", "n = n + 10", "else if w == \"seek\"", "n = n + 100",
                     "else if v == \"seek\"", "n = n + 1000", "v = w", "}", "return n ## \"/\" ## v"}),
         nullptr, true},
        {"digits and texts that read as numbers stored from items and added",
         {"vars c[6](4), w, i, n", "c[1] = \"7\"", "c[2] = \"12\"", "c[3] = \"007\"", "c[4] = \"-0\"",
          "c[5] = \"3.5\"", "c[6] = \" 5\"", "n = 0", "for i = 1 while i <= 6 step 1", "{", "w = c[i]",
          "if w != \"x\"", "n = n + w", "n = n + @length(w) * 1000", "}", "return n ## \"/\" ## w"},
         nullptr, false},
        {"words cut to the name's size and stored over digits not written yet",
         {"vars c[3](16), w(3), v(12), i, n", "c[1] = \"abcdefghijklmnop\"", "c[2] = \"xy\"", "c[3] = \"wordsandmore\"",
          "n = 0", "for i = 1 while i <= 3 step 1", "{", "v = i * 1000", "v = c[i]", "w = c[i]",
          "if w == \"abc\"", "n = n + 1", "else if w == \"xy\"", "n = n + 10", "n = n + @length(v) * 100", "}",
          "return n ## \"/\" ## w ## \"/\" ## v"},
         nullptr, false},
        {"one character and digits cut from a text into a name",
         {"vars s, c, i, n, m", "s = \"12,7,a,305,,x9\"", "n = 0", "m = 0", "for i = 1 while i <= @length(s) step 1",
          "{", "c = s(i, 1)", "if c == \",\"", "{", "m = m + n", "n = 0", "}", "else if c == \"a\"", "n = n + 1000",
          "else if c == \"x\"", "n = 0", "else if c != \"\"", "n = n * 10 + c", "}", "m = m + n", "return m ## \"/\" ## c"},
         nullptr, false},
        {"a formatted store over digits not written yet",
         {"vars v, i", "for i = 1 while i <= 3 step 1", "{", "v = i * 3", "%6.0 v = \"1000000000000000\"", "}",
          "return v ## \"/\" ## @length(v)"},
         nullptr, false},
        {"a name stored from its own substring and from strings",
         {"vars w, i, n", "w = \"abcdefgh\"", "n = 0", "for i = 1 while i <= 6 step 1", "{", "w = w(2)",
          "if w == \"efgh\"", "n = n + i", "}", "w = \"7\"", "n = n + w", "w = \"word\"", "w = w(2, 2)",
          "return n ## \"/\" ## w"},
         nullptr, false},
    };
    for (const LadderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Read afresh for each case, so that rounds entered by the cases before it, in either
        // form, are left out.
        const unsigned long before = zel_exec_register_rounds();
        const std::string compiled = outcome(c.body, false);
        const unsigned long entries = zel_exec_register_rounds() - before;
        // The expanded form is run only here, after the difference was taken, so its own rounds
        // can't make a ladder look as if it had used them.
        EXPECT_EQ(compiled, outcome(c.body, true));
        if (c.expected != nullptr) {
            EXPECT_EQ(compiled, c.expected);
        }
        // Equal results alone would also come from a ladder that ran statement by statement, so
        // the cases marked true must show at least one entry. There is no upper limit here, unlike
        // in the test of substrings.
        if (c.rounds) {
            EXPECT_GE(entries, 1U);
        }
    }
}

}  // namespace
