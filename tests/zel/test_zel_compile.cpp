// The Zel compiler: statements and their texts from source, procedure
// headers, comments and continued lines, and the message numbers and lines of
// compile errors.
#include <gtest/gtest.h>

#include <string>

#include "test_zel_support.h"

using zel_test::Compiled;
using zel_test::compile;
using zel_test::describe;

namespace {

// One source that compiles, with the listing its procedures must give. The label in what is the
// trace gtest prints when the case fails, so it should tell the rule the case holds.
struct GoodCase {
    const char* what;
    // Line breaks in the literal are the source's physical lines, counted from 1, and they decide
    // the @ numbers in want.
    const char* source;
    // A heading per procedure ("-" for the unnamed one) with its flags, then a line per statement:
    // type, @line, c with two numbers about colons, and the text in quotes. The colon numbers are
    // how many there are and the offset of the last: x = :a + ':b' has colons at offsets 4 and 10,
    // so c2/10, and a text without colons gives c0/0. The flags add up: a string header gives 8, a
    // double header 2, a parameter list or a parms statement 800, so string Proc s(a) gives 808.
    const char* want;  // describe() of the procedure list
};

// Rules that hold across the cases: a for loop becomes three statements on its own line, in the
// order start (1), step (3), condition (2), with the step '1' when none is given; a joined
// statement keeps the number of its first line, so after "a = 1 + \" and "2" the next statement is
// @3; a header's bracket list becomes a statement of type 45 on the header's line, even when
// empty; blank and comment lines give no statement but still count. Texts are compared exactly, so
// blanks inside them matter.
const GoodCase kGoodCases[] = {
    {"assignment loses its semicolon", "x = 1;", "proc - flags=0\n  16 @1 c0/0 'x = 1'\n"},
    {"dbms keeps its semicolon", "dbms select 1;", "proc - flags=0\n  30 @1 c0/0 'select 1;'\n"},
    {"sql keeps its semicolon", "sql select 2 ;", "proc - flags=0\n  29 @1 c0/0 'select 2 ;'\n"},
    {"math keyword", "math y = 2", "proc - flags=0\n  16 @1 c0/0 'y = 2'\n"},
    {"for loop splits in three",
     "for i = 1 while i <= 10 step 2\n  x = i",
     "proc - flags=0\n  1 @1 c0/0 'i = 1'\n  3 @1 c0/0 '2'\n  2 @1 c0/0 'i <= 10'\n  16 @2 c0/0 'x = i'\n"},
    {"for loop without step steps by 1",
     "for i = 1 while i <= 10\nx = i",
     "proc - flags=0\n  1 @1 c0/0 'i = 1'\n  3 @1 c0/0 '1'\n  2 @1 c0/0 'i <= 10'\n  16 @2 c0/0 'x = i'\n"},
    {"for loop with step and no value", "for i = 1 while i < 3 step\nx = i",
     "proc - flags=0\n  1 @1 c0/0 'i = 1'\n  3 @1 c0/0 '1'\n  2 @1 c0/0 'i < 3'\n  16 @2 c0/0 'x = i'\n"},
    {"awhile is taken for while from its w", "for i = 1 awhile x\ny = 1",
     "proc - flags=0\n  1 @1 c0/0 'i = 1 a'\n  3 @1 c0/0 '1'\n  2 @1 c0/0 'x'\n  16 @2 c0/0 'y = 1'\n"},
    {"keywords in any case", "IF x\nMsg D_MSG hello\nWhile y\n  NEXT",
     "proc - flags=0\n  6 @1 c0/0 'x'\n  22 @2 c0/0 'hello'\n  2 @3 c0/0 'y'\n  5 @4 c0/0 ''\n"},
    {"braces with a blank and without", "{ }\n{}", "proc - flags=0\n  36 @1 c0/0 ''\n  36 @2 c0/0 ''\n"},
    {"if with braces, else if and else",
     "if (a)\n{\n  x = 1\n}\nelse if (b)\n  y = 2\nelse\n  z = 3",
     "proc - flags=0\n  6 @1 c0/0 '(a)'\n  31 @2 c0/0 ''\n  16 @3 c0/0 'x = 1'\n  32 @4 c0/0 ''\n"
     "  8 @5 c0/0 '(b)'\n  16 @6 c0/0 'y = 2'\n  7 @7 c0/0 ''\n  16 @8 c0/0 'z = 3'\n"},
    {"break with a number", "while x\n  break 2", "proc - flags=0\n  2 @1 c0/0 'x'\n  4 @2 c0/0 '2'\n"},
    {"double proc with parameters", "double proc f(a, b)\nreturn a + b",
     "proc f(a, b) flags=802\n  45 @1 c0/0 'a, b'\n  17 @2 c0/0 'a + b'\n"},
    {"string proc", "String PROC g\nreturn \"x\"", "proc g flags=8\n  17 @2 c0/0 '\"x\"'\n"},
    {"empty parameter list", "proc h()\nreturn", "proc h() flags=800\n  45 @1 c0/0 ''\n  17 @2 c0/0 ''\n"},
    {"blank before the parameter list", "proc f (a)", "proc f (a) flags=800\n  45 @1 c0/0 'a'\n"},
    {"statements before the first header form the unnamed procedure", "x = 1\nproc f\ny = 2",
     "proc - flags=0\n  16 @1 c0/0 'x = 1'\nproc f flags=0\n  16 @3 c0/0 'y = 2'\n"},
    {"a header resets the open block", "proc f\nif x\n{\nproc g\nx = 1",
     "proc f flags=0\n  6 @2 c0/0 'x'\n  31 @3 c0/0 ''\nproc g flags=0\n  16 @5 c0/0 'x = 1'\n"},
    {"parms", "proc f\nparms a, b", "proc f flags=800\n  18 @2 c0/0 'a, b'\n"},
    {"parms deref", "proc f\nparms deref a[3]", "proc f flags=800\n  45 @2 c0/0 'a[3]'\n"},
    {"msg subcommands", "msg emsg \"a :b\"\nmsg query \"ok?\" x\nmsg setbkstat s",
     "proc - flags=0\n  23 @1 c1/3 '\"a :b\"'\n  25 @2 c0/0 '\"ok?\" x'\n  28 @3 c0/0 's'\n"},
    {"colons counted, also inside quotes", "x = :a + ':b'", "proc - flags=0\n  16 @1 c2/10 'x = :a + ':b''\n"},
    {"continued line joins without a blank", "a = 1 + \\\n2\nb = 3",
     "proc - flags=0\n  16 @1 c0/0 'a = 1 + 2'\n  16 @3 c0/0 'b = 3'\n"},
    {"continuation keeps the next line's blanks", "a = 1 +\\\n   2", "proc - flags=0\n  16 @1 c0/0 'a = 1 +   2'\n"},
    {"two backslashes keep one and end the statement", "a = x\\\\\nb = 2",
     "proc - flags=0\n  16 @1 c0/0 'a = x\\'\n  16 @2 c0/0 'b = 2'\n"},
    {"a blank line ends a continued statement", "a = 1 \\\n\nb = 2",
     "proc - flags=0\n  16 @1 c0/0 'a = 1'\n  16 @3 c0/0 'b = 2'\n"},
    {"block comment at the end of a statement", "a = 1 /* note */", "proc - flags=0\n  16 @1 c0/0 'a = 1'\n"},
    {"line comment", "a = 1 // note\n// whole line\nb = 2",
     "proc - flags=0\n  16 @1 c0/0 'a = 1'\n  16 @3 c0/0 'b = 2'\n"},
    {"comment marks inside quotes are text", "c = 'x // y /* z'", "proc - flags=0\n  16 @1 c0/0 'c = 'x // y /* z''\n"},
    {"block comment over lines", "/* one\n two\n*/\nx = 1", "proc - flags=0\n  16 @4 c0/0 'x = 1'\n"},
    {"block comment opened after a statement", "a = 1 /* start\n  still\n  end */\nb = 2",
     "proc - flags=0\n  16 @1 c0/0 'a = 1'\n  16 @4 c0/0 'b = 2'\n"},
    {"hash line is a comment as a statement's first line", "# note\nx = 1", "proc - flags=0\n  16 @2 c0/0 'x = 1'\n"},
    {"hash line continuing a statement is text", "a = 1 \\\n# 2", "proc - flags=0\n  16 @1 c0/0 'a = 1 # 2'\n"},
    {"comment line ends a continued statement", "a = 1 \\\n// c\nb = 2",
     "proc - flags=0\n  16 @1 c0/0 'a = 1'\n  16 @3 c0/0 'b = 2'\n"},
    {"blank lines advance the line number", "\n\n   \nx = 1", "proc - flags=0\n  16 @4 c0/0 'x = 1'\n"},
    {"empty input", "", "proc - flags=0\n"},
    {"a header alone", "proc only", "proc only flags=0\n"},
    {"trailing blanks and semicolons", "x = 1 ;  ; \t", "proc - flags=0\n  16 @1 c0/0 'x = 1'\n"},
    {"statements that take no checks", "return\nretvar\ninclude lib\nstep",
     "proc - flags=0\n  17 @1 c0/0 ''\n  19 @2 c0/0 ''\n  40 @3 c0/0 'lib'\n  3 @4 c0/0 '1'\n"},
    {"a brace word with text is not checked", "{} x", "proc - flags=0\n  36 @1 c0/0 'x'\n"},
    {"comment lines inside a continued statement end it once the comment closes",
     "a = 1 \\\n/* c\n d */\nb = 2", "proc - flags=0\n  16 @1 c0/0 'a = 1'\n  16 @4 c0/0 'b = 2'\n"},
    {"escaped quote and grave accents keep comment marks as text", "c = 'it\\'s // x' + `/* y`",
     "proc - flags=0\n  16 @1 c0/0 'c = 'it\\'s // x' + `/* y`'\n"},
    {"else if without a blank before the bracket", "if a\n  x = 1\nelse if(b)\n  y = 2",
     "proc - flags=0\n  6 @1 c0/0 'a'\n  16 @2 c0/0 'x = 1'\n  8 @3 c0/0 '(b)'\n  16 @4 c0/0 'y = 2'\n"},
    {"a word steps in the condition is no step clause", "for i = 1 while i < steps\nx = i",
     "proc - flags=0\n  1 @1 c0/0 'i = 1'\n  3 @1 c0/0 '1'\n  2 @1 c0/0 'i < steps'\n  16 @2 c0/0 'x = i'\n"},
    {"a header ends the wait for a body", "proc f\nif x\nproc g\nx = 1",
     "proc f flags=0\n  6 @2 c0/0 'x'\nproc g flags=0\n  16 @4 c0/0 'x = 1'\n"},
    {"a statement that begins with a digit is math", "1 = x", "proc - flags=0\n  16 @1 c0/0 '1 = x'\n"},
    {"a first word longer than twenty characters is no keyword", "service_forward_and_more = 1",
     "proc - flags=0\n  16 @1 c0/0 'service_forward_and_more = 1'\n"},
    {"string proc header in mixed case", "string Proc s(a)\nreturn a",
     "proc s(a) flags=808\n  45 @1 c0/0 'a'\n  17 @2 c0/0 'a'\n"},
    {"parms in a procedure with a parameter list", "proc f(a)\nparms b",
     "proc f(a) flags=800\n  45 @1 c0/0 'a'\n  18 @2 c0/0 'b'\n"},
    {"a comment line that closes itself ends a continued statement", "a = 1 \\\n/* c */\nb = 2",
     "proc - flags=0\n  16 @1 c0/0 'a = 1'\n  16 @3 c0/0 'b = 2'\n"},
    {"a quote left open on a continued line keeps comment marks as text", "a = 'x\\\n y // z'",
     "proc - flags=0\n  16 @1 c0/0 'a = 'x y // z''\n"},
    {"a continuation line that begins with // is a comment line", "a = 'x\\\n// y'\nb = 2",
     "proc - flags=0\n  16 @1 c0/0 'a = 'x'\n  16 @3 c0/0 'b = 2'\n"},
    {"an escaped double quote keeps the string open", "c = \"a\\\"//b\"",
     "proc - flags=0\n  16 @1 c0/0 'c = \"a\\\"//b\"'\n"},
    {"the for loop looks for while without regard to quotes", "for i = 'while' while x\ny = 1",
     "proc - flags=0\n  1 @1 c0/0 'i = ''\n  3 @1 c0/0 '1'\n  2 @1 c0/0 '' while x'\n  16 @2 c0/0 'y = 1'\n"},
    {"a header's first bracket pair holds the parameters", "proc f(a) (b)",
     "proc f(a) (b) flags=800\n  45 @1 c0/0 'a'\n"},
    {"a tab separates the keyword", "if\tx\n  y = 1", "proc - flags=0\n  6 @1 c0/0 'x'\n  16 @2 c0/0 'y = 1'\n"},
    {"return loses its semicolon", "return;", "proc - flags=0\n  17 @1 c0/0 ''\n"},
    {"lines with carriage returns", "x = 1\r\ny = 2\r\n", "proc - flags=0\n  16 @1 c0/0 'x = 1'\n  16 @2 c0/0 'y = 2'\n"},
};

// Compares whole listings, so an extra, missing or reordered statement fails a case just as a
// wrong text does.
TEST(ZelCompile, CompilesEachSource) {
    for (const GoodCase& c : kGoodCases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that no list, line or error text of the case before can
        // satisfy the checks.
        Compiled out;
        compile(c.source, &out);
        // A compile error gives no procedure list to describe, so the test ends here and shows the
        // line and text of the error instead. The cases after the failing one are then not run.
        ASSERT_EQ(out.result, 0) << "line " << out.line << ": " << out.error_text;
        EXPECT_EQ(describe(out.procedures), c.want);
        // Success must leave the error text empty, not holding a statement that was merely read
        // last.
        EXPECT_EQ(out.error_text, "");
    }
}

// One source that must not compile, with the message number the compiler gives as its result and
// the line it blames.
struct BadCase {
    const char* what;
    const char* source;
    int message;
    // For an if, else, while or block still waiting when the source ends, this is the line after
    // the last one: "x = 1" and "if x" give 3. A fault inside a continued statement is put on the
    // statement's first line, so "a = 1 \" gives 1.
    int line;
    const char* text;  // the failing statement as it stood; null: not checked
};

// Several faults share a number, so line and text tell more than the message alone: 32870 covers a
// missing text, name or condition and also an unknown msg subcommand, and 32872 covers text where
// none may stand. A semicolon counts as such text after next, although return; compiles. An else
// gets 32866 when the header before it still waits for its body, and 32868 when the source ends
// while a body or a closing brace is due. In the case with two open blocks only the one in proc g
// matters, since a header drops the block left open before it.
const BadCase kBadCases[] = {
    {"no keyword and no =", "x = 1\nfoo bar", 32893, 2, "foo bar"},
    {"math without =", "math x", 32893, 1, nullptr},
    {"else after a header waiting for its body", "if x\nelse", 32866, 2, "else"},
    {"else after a for loop waiting for its body", "for i = 1 while i < 2\nelse", 32866, 2, nullptr},
    {"if as the last statement", "x = 1\nif x", 32868, 3, nullptr},
    {"block left open", "if x\n{\ny = 1", 32868, 4, nullptr},
    {"continued statement at the end", "a = 1 \\", 32868, 1, "a = 1 "},
    {"else with text", "x = 1\nelse x", 32872, 2, nullptr},
    {"else if without a condition", "x = 1\nelse if", 32870, 2, nullptr},
    {"break with a word", "while x\nbreak x", 32867, 2, nullptr},
    {"double without proc", "double f", 32899, 1, nullptr},
    {"string without proc", "x = 1\n\nstring pr", 32899, 3, nullptr},
    {"double alone", "double", 32870, 1, nullptr},
    {"proc without a name", "proc", 32870, 1, nullptr},
    {"double proc without a name", "double proc", 32870, 1, nullptr},
    {"header bracket not closed", "proc f(a, (b)", 32890, 1, nullptr},
    {"closing brace without a block", "x = 1\n}", 32877, 2, nullptr},
    {"for without while", "for i = 1", 32875, 1, nullptr},
    {"for without a condition", "for i = 1 while", 32870, 1, nullptr},
    {"for with only a step", "for i = 1 while step 2", 32870, 1, nullptr},
    {"next with text", "while x\nnext 1", 32872, 2, nullptr},
    {"flush with text", "flush now", 32872, 1, nullptr},
    {"opening brace with text", "{ x", 32872, 1, nullptr},
    {"closing brace with text", "{\n} x", 32872, 2, nullptr},
    {"text after a block comment", "a = 1 /* note */ + 2", 32872, 1, nullptr},
    {"text after a comment's end on a comment line", "/* a\n b */ c = 1", 32872, 2, nullptr},
    {"comment end outside a comment", "x = 1\n  */", 32891, 2, nullptr},
    {"comment open at the end", "x = 1\n/* never closed\n", 33034, 3, nullptr},
    {"msg without subcommand", "msg", 32870, 1, nullptr},
    {"msg with an unknown subcommand", "msg shout hello", 32870, 1, nullptr},
    {"msg subcommand without text", "msg emsg", 32870, 1, nullptr},
    {"call without text", "call", 32870, 1, nullptr},
    {"while without condition after blank lines", "x = 1\n\n\nwhile", 32870, 4, nullptr},
    {"parms without text", "proc f\nparms", 32870, 2, nullptr},
    {"brace pair with text", "{ } x", 32872, 1, nullptr},
    {"else after an else waiting for its body", "if x\n  y = 1\nelse\nelse", 32866, 4, nullptr},
    {"else after an else if waiting for its body", "if x\n  y = 1\nelse if z\nelse", 32866, 4, nullptr},
    {"else as the last statement", "if x\n  y = 1\nelse", 32868, 4, nullptr},
    {"while as the last statement", "while x", 32868, 2, nullptr},
    {"block open at the end of the last procedure", "proc f\n{\nproc g\n{", 32868, 5, nullptr},
    {"comment left open after a statement", "x = 1 /* a\n", 33034, 2, nullptr},
    {"else followed by a word that begins with if and no condition", "if x\n  y = 1\nelse iffy", 32870, 3, nullptr},
    {"next followed by a semicolon", "while x\n  next;", 32872, 2, nullptr},
    {"a line that begins with a comment end inside a continued statement", "a = 1 \\\n*/", 32891, 1, nullptr},
    {"statement on the line after a comment", "// c\n\nfoo", 32893, 3, "foo"},
};

// Unlike the test of good sources, every check here is an EXPECT, so one wrong case doesn't keep
// the later ones from running.
TEST(ZelCompile, ReportsEachErrorWithItsLine) {
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.what);
        Compiled out;
        compile(c.source, &out);
        EXPECT_EQ(out.result, c.message);
        EXPECT_EQ(out.line, c.line);
        // A failed compile must hand back no list at all, not even the procedures completed before
        // the error.
        EXPECT_EQ(out.procedures, nullptr);
        // Few cases state the text. Where one does, the comparison is exact: the continued
        // statement "a = 1 \" is reported as "a = 1 ", without its backslash but with its blank.
        if (c.text != nullptr) {
            EXPECT_EQ(out.error_text, c.text);
        }
    }
}

// Every keyword of the language with the statement type it compiles to: the
// keywords that need text fail without it, the others compile alone.
TEST(ZelCompile, EveryKeywordTakesItsTypeAndItsTextRule) {
    // The table pairs each keyword with the number it must compile to. A new keyword needs a row
    // here, since the test walks this table and not the compiler's own.
    const struct {
        const char* keyword;
        int type;
        // True when the keyword alone must fail with 32870. The if row is false although while is
        // true: an if without a condition compiles to an empty text.
        bool needs_text;
    } cases[] = {
        {"advertise", 62, true},      {"atch", 10, true},           {"broadcast", 50, true},
        {"call", 11, true},           {"cat", 15, true},            {"client_exit", 52, false},
        {"client_init", 53, false},   {"dbms", 30, true},           {"dequeue", 61, true},
        {"enqueue", 60, true},        {"global", 39, true},         {"if", 6, false},
        {"include", 40, false},       {"length", 33, true},         {"load", 13, true},
        {"log", 66, true},            {"math", 16, true},           {"notify", 55, true},
        {"post", 57, true},           {"public", 35, false},        {"raise_exception", 76, false},
        {"receive", 47, true},        {"receive_args", 74, false},  {"return", 17, false},
        {"return_args", 75, false},   {"retvar", 19, false},        {"runreport", 44, false},
        {"rwrun", 37, true},          {"send", 46, true},           {"service_call", 51, true},
        {"service_cancel", 67, false}, {"service_forward", 54, true}, {"service_return", 56, false},
        {"shell", 38, false},         {"sql", 29, true},            {"step", 3, false},
        {"subscribe", 58, true},      {"system", 9, false},         {"tpi", 43, true},
        {"unadvertise", 63, true},    {"unload", 14, true},         {"unload_data", 68, false},
        {"unsubscribe", 59, true},    {"vars", 20, true},           {"wait", 69, false},
        {"while", 2, true},           {"xa_begin", 70, false},      {"xa_commit", 71, false},
        {"xa_end", 72, false},        {"xa_rollback", 73, false},   {"xif_check", 64, false},
        {"xif_read", 65, false},      {"zel", 12, true},
    };
    // Each keyword is compiled twice, once followed by text and once bare, and the number is also
    // turned back into its name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        // With text: the keyword's type and the text after it.
        const bool waits = c.type == 2 || c.type == 6;
        // The text holds an = because math demands one ("math x" fails with 32893), so the same
        // text serves every row.
        std::string source = std::string(c.keyword) + " a = b";
        if (waits) source += "\nx = 1";
        Compiled with_text;
        compile(source, &with_text);
        // Stops before describe, which would otherwise be given the null list of a failed compile.
        ASSERT_EQ(with_text.result, 0) << with_text.error_text;
        std::string want = "proc - flags=0\n  " + std::to_string(c.type) + " @1 c0/0 'a = b'\n";
        if (waits) want += "  16 @2 c0/0 'x = 1'\n";
        EXPECT_EQ(describe(with_text.procedures), want);
        // Checks the way back from number to keyword, so the two directions can't drift apart.
        EXPECT_STREQ(zel_statement_type_name(c.type), c.keyword);
        // Alone.
        std::string alone = c.keyword;
        if (waits) alone += "\nx = 1";
        Compiled without;
        compile(alone, &without);
        // Whether text is needed decides which of two outcomes is checked: the error and its line,
        // or a statement with an empty text.
        if (c.needs_text) {
            EXPECT_EQ(without.result, 32870);
            EXPECT_EQ(without.line, 1);
        } else {
            ASSERT_EQ(without.result, 0) << without.error_text;
            // The one text that isn't empty is that of a bare step (3), which takes the value 1
            // just as a for loop without a step does.
            std::string empty_want = "proc - flags=0\n  " + std::to_string(c.type) + " @1 c0/0 '" +
                                     (c.type == 3 ? "1" : "") + "'\n";
            if (waits) empty_want += "  16 @2 c0/0 'x = 1'\n";
            EXPECT_EQ(describe(without.procedures), empty_want);
        }
    }
}

// By default both statements keep their semicolon, as the good sources show. With the option on it
// goes, and so do the blanks before it: "sql x ;" leaves 'x'.
TEST(ZelCompile, SemicolonsOfSqlAndDbmsGoWhenTheApplicationAsks) {
    app_options_set(APP_OPTION_WORD_1, APP_OPT1_ZEL_NO_DBMS_SEMICOLONS, true);
    Compiled out;
    compile("dbms select 1;\nsql x ;", &out);
    // The option belongs to the application and outlives this test, so it is put back before any
    // check. An ASSERT that failed earlier would leave it set for the tests that follow.
    app_options_set(APP_OPTION_WORD_1, APP_OPT1_ZEL_NO_DBMS_SEMICOLONS, false);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(describe(out.procedures), "proc - flags=0\n  30 @1 c0/0 'select 1'\n  29 @2 c0/0 'x'\n");
}

// Checks that nothing is lost or cut when a statement outgrows the buffer, by comparing the joined
// text in full, and that line numbers stay right afterwards.
TEST(ZelCompile, LongStatementsGrowTheLineBuffer) {
    // 5,000 characters joined from continued lines, and one physical line of
    // 3,000 characters: both longer than the initial buffer.
    std::string source = "a = 0";
    // Each round ends in a backslash and a line break, making 500 continued lines. The blank
    // before each + begins the next physical line, because joining adds none.
    for (int i = 0; i < 500; ++i) source += " + 12345\\\n";
    source += " + 1\nb = '" + std::string(3000, 'q') + "'\nc = 1";
    Compiled out;
    compile(source, &out);
    ASSERT_EQ(out.result, 0);
    const ZelStatement* a = out.procedures->statements;
    ASSERT_NE(a, nullptr);
    // The expected text is built from the same pieces without backslashes and line breaks, so a
    // backslash left in or a blank added at any join shows up.
    EXPECT_EQ(std::string(a->text), "a = 0" + [] {
        std::string s;
        for (int i = 0; i < 500; ++i) s += " + 12345";
        return s;
    }() + " + 1");
    const ZelStatement* b = a->next;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->line, 502);
    // Five characters for "b = '", 3,000 for the q's and one for the closing quote.
    EXPECT_EQ(std::string(b->text).size(), 3006u);
    ASSERT_NE(b->next, nullptr);
    EXPECT_EQ(b->next->line, 503);
}

// A reader that fails is no compile error: its own code must come back as it is, with the line
// reached.
TEST(ZelCompile, ReaderErrorsAreReturnedUnchanged) {
    zel_test::StringLines lines{"x = 1\ny = 2\nz = 3\n"};
    lines.fail_at_call = 2;
    // Any non-null address serves, as it is never meant to be read as a procedure. It makes the
    // null check below prove that the compiler wrote the pointer, which a null start value could
    // not.
    ZelProcedure* procedures = reinterpret_cast<ZelProcedure*>(&lines);
    int line = 0;
    EXPECT_EQ(zel_compile(&procedures, &line, lines.reader(), nullptr), -7);
    EXPECT_EQ(procedures, nullptr);
    // The failure comes at the second read, after one good line, so the line reported is 2.
    EXPECT_EQ(line, 2);
}

// The source is one word of 3,001 characters without an =, so it fails as an unknown statement and
// its whole text is offered as the error text. One place of the buffer goes to the closing null.
// The check needs a buffer of at most 3,002, or the text would fit uncut.
TEST(ZelCompile, ErrorTextIsCutToTheBuffer) {
    Compiled out;
    compile("x" + std::string(3000, 'y'), &out);
    EXPECT_EQ(out.result, 32893);
    EXPECT_EQ(out.error_text.size(), ZEL_COMPILE_ERROR_TEXT - 1);
}

// Covers names that the keyword table leaves out: the second words of msg and parms, the else
// forms, the empty block and a header.
TEST(ZelCompile, TypeNames) {
    const struct {
        int type;
        const char* name;
    } cases[] = {
        {ZS_MATH, "math"},     {ZS_ELSE_IF, "else if"},   {ZS_ELSE, "else"},       {ZS_PARMS_DEREF, "deref"},
        {ZS_MSG, "msg"},       {ZS_MSG_QUERY, "query"},   {ZS_BLOCK_EMPTY, "{}"},  {ZS_HEADER_DOUBLE, "double"},
        {ZS_RAISE_EXCEPTION, "raise_exception"},         {ZS_XIF_READ, "xif_read"}, {ZS_TPI, "tpi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_NE(zel_statement_type_name(c.type), nullptr);
        EXPECT_STREQ(zel_statement_type_name(c.type), c.name);
    }
    // Numbers without a name must give null, not a neighbour's name. 41, 42, 48 and 49 are gaps
    // between numbers in use, while 0 and 77 lie just outside the range 1 to 76.
    for (int type : {0, 41, 42, 48, 49, 77}) EXPECT_EQ(zel_statement_type_name(type), nullptr) << type;
}

// Brackets nest, and those inside any of the three quote marks don't count. In "(a(b)c)d" the
// bracket at offset 4 closes the inner pair and the one at 6 the outer, giving 7. In the case with
// an escaped double quote the string stays open past it, so the bracket at 5 is text and the one
// at 7 ends the search, giving 8. A quote never closed hides the bracket after it, so "('a)" has
// no end.
TEST(ZelCompile, FindEndOfBrackets) {
    const struct {
        const char* text;
        int end;  // offset after the closing bracket, -1 for none
    } cases[] = {
        {"(a)", 3},           {"(a(b)c)d", 7},        {"(')')x", 5},         {"(\"a\\\")\")b", 8},
        {"(`(`)", 5},         {"(a", -1},             {"('a)", -1},          {"()", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* end = txt_find_end(c.text, '(', ')');
        // Null is turned into -1 first, since subtracting the start of the text from a null
        // pointer has no defined result.
        EXPECT_EQ(end == nullptr ? -1 : static_cast<int>(end - c.text), c.end);
    }
}

}  // namespace
