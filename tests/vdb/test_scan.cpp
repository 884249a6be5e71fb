// The SQL scanner: the token stream of statement texts, the reserved words,
// the token buffer limit and the sizing of the literal buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vdb/front_pool.h"
#include "vdb/scanner.h"
#include "vdb/vdb_types.h"

namespace {

// Scans a whole text with a literal buffer sized as the engine sizes it (or of
// the given size) and prints its tokens, one word each, "." closing the list.
std::string scan(const std::string& text, int literal_size = -1) {
    // The helper pushes its own pool before the first token is read and frees it only after every
    // token text has been copied into out, so the returned string does not depend on the pool.
    VdbPool pool{};
    vdb_pool_push(&pool);
    // A negative size asks for the engine's own sizing. Zero is a real size, which the literal
    // buffer test passes to leave no room at all.
    if (literal_size < 0) literal_size = vdb_scan_literal_size(text.c_str());
    // The extra byte keeps the vector non-empty when the size is 0, so data() still points at an
    // element. The scanner is told the size without that byte, which keeps the limits under test
    // exact.
    std::vector<char> literal(static_cast<size_t>(literal_size) + 1);
    vdb_scan_reset(text.c_str(), literal.data(), literal_size);
    std::string out;
    // The cap stops a scanner that never reports the end. The list then lacks its closing ".", so
    // a comparison with the expected text fails instead of the test hanging.
    for (int i = 0; i < 100; ++i) {
        VdbToken t = vdb_scan_next();
        std::string word;
        switch (t.kind) {
        case VdbTokenKind::end: word = "."; break;
        case VdbTokenKind::keyword: word = vdb_keyword_name(t.keyword); break;
        case VdbTokenKind::identifier: word = std::string("id:") + t.text; break;
        case VdbTokenKind::bind: word = std::string("bind:") + t.text; break;
        case VdbTokenKind::integer: word = "int:" + std::to_string(t.integer); break;
        // %g keeps six significant digits, so 1e5 prints as 100000 and 1.5e-3 as 0.0015. That is
        // enough to tell the cases apart; exact bits are compared in RealsAreTheValuesStrtodReads.
        case VdbTokenKind::real: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "real:%g", t.real);
            word = buf;
            break;
        }
        case VdbTokenKind::string: word = std::string("str:") + t.text; break;
        // A dot in the text prints the same as the end mark, so "12." gives "int:12 . .": the
        // first dot is the character, the second the end.
        case VdbTokenKind::punct: word = std::string(1, static_cast<char>(t.ch)); break;
        case VdbTokenKind::less_equal: word = "<="; break;
        case VdbTokenKind::not_equal: word = "<>"; break;
        case VdbTokenKind::greater_equal: word = ">="; break;
        case VdbTokenKind::not_between: word = "NOT_BETWEEN"; break;
        case VdbTokenKind::not_like: word = "NOT_LIKE"; break;
        case VdbTokenKind::not_in: word = "NOT_IN"; break;
        case VdbTokenKind::count_star: word = "COUNT(*)"; break;
        // Only the one character in t.ch is printed. A bad token may cover more text than that:
        // "a<>=b" gives a single "bad:<", and an open literal "'abc" gives only "bad:'".
        case VdbTokenKind::bad: word = "bad:" + std::string(1, static_cast<char>(t.ch)); break;
        case VdbTokenKind::no_memory: word = "nomem"; break;
        }
        out += out.empty() ? word : " " + word;
        if (t.kind == VdbTokenKind::end) break;
    }
    vdb_pool_pop();
    vdb_pool_free_all(&pool);
    return out;
}

struct ScanCase {
    const char* what;
    std::string text;
    const char* tokens;
};

// Each row holds a label for the failure trace, the text and the expected output of scan().
// Keywords print under their table name, which need not be the spelling in the text: "character"
// comes out as CHAR. Words that join into one token, such as NOT BETWEEN or COUNT(*), print as one
// word, so a row also shows where joining must not happen: "not in_x" stays NOT and an identifier.
const ScanCase kScanCases[] = {
    {"upper-case text", "SELECT A FROM T", "SELECT id:a FROM id:t ."},
    {"lower-case text", "select a from t", "SELECT id:a FROM id:t ."},
    {"mixed-case identifier folds", "Select MyCol_1 From Tab2", "SELECT id:mycol_1 FROM id:tab2 ."},
    {"bind keeps its case", ":Name", "bind:Name ."},
    {"bind with digits and underscore", "a = :p_1x", "id:a = bind:p_1x ."},
    {"colon before a blank", ": x", "bad:: id:x ."},
    {"colon before a digit", ":1", "bad:: int:1 ."},
    {"doubled apostrophe", "'it''s'", "str:it's ."},
    {"empty literal", "''", "str: ."},
    {"literal keeps case and blanks", "'A b -- c'", "str:A b -- c ."},
    {"literal left open", "'abc", "bad:' ."},
    {"integer", "12", "int:12 ."},
    {"integer saturates", "99999999999", "int:2147483647 ."},
    {"real with fraction", "1.5", "real:1.5 ."},
    {"real without integer part", ".5", "real:0.5 ."},
    {"real with exponent", "1e5", "real:100000 ."},
    {"real with signed exponent", "1.5e-3", "real:0.0015 ."},
    {"real with plus exponent", "2E+2", "real:200 ."},
    {"real then word", "1.5x", "real:1.5 id:x ."},
    {"exponent without digits", "1.5e", "real:1.5 id:e ."},
    {"digits then letter", "12a", "bad:1 bad:2 id:a ."},
    {"digits then underscore", "7_", "bad:7 bad:_ ."},
    {"digits then dot", "12.", "int:12 . ."},
    {"digits, dot, letter", "1.e5", "int:1 . id:e5 ."},
    {"not between is one token", "where a not  between 1 and 2",
     "WHERE id:a NOT_BETWEEN int:1 AND int:2 ."},
    {"not between across lines", "a NOT\n\t BETWEEN", "id:a NOT_BETWEEN ."},
    {"not betweenx", "not betweenx", "NOT id:betweenx ."},
    {"not like", "a Not Like 'x%'", "id:a NOT_LIKE str:x% ."},
    {"not in before a parenthesis", "a not in(1)", "id:a NOT_IN ( int:1 ) ."},
    {"not in_x", "not in_x", "NOT id:in_x ."},
    {"not without blank", "notbetween", "id:notbetween ."},
    {"not null stays two words", "a IS NOT NULL", "id:a IS NOT NULL ."},
    {"count star with blanks", "count ( * )", "COUNT(*) ."},
    {"count star", "COUNT(*)", "COUNT(*) ."},
    {"count of a column", "count(x)", "COUNT ( id:x ) ."},
    {"count across lines", "Count\n(\n*\n)", "COUNT(*) ."},
    {"not equal", "a<>b", "id:a <> id:b ."},
    {"less or equal", "a<=b", "id:a <= id:b ."},
    {"greater or equal", "a>=b", "id:a >= id:b ."},
    {"equal then less", "a=<b", "id:a bad:= id:b ."},
    {"double equal", "a==b", "id:a bad:= id:b ."},
    {"operator then minus", "x<=-1", "id:x <= - int:1 ."},
    {"equal star", "a=*b", "id:a bad:= id:b ."},
    {"three operator characters", "a<>=b", "id:a bad:< id:b ."},
    {"single characters", "; , ( ) . < > = * + - /", "; , ( ) . < > = * + - / ."},
    {"comment to the end", "a -- the rest", "id:a ."},
    {"comment then next line", "a -- x\nb", "id:a id:b ."},
    {"minus minus without blank", "1--2", "int:1 ."},
    {"form feed is no white space", "a\fb", "id:a bad:\f id:b ."},
    {"vertical tab is no white space", "a\vb", "id:a bad:\v id:b ."},
    {"dollar", "$a", "bad:$ id:a ."},
    {"underscore first", "_a", "bad:_ id:a ."},
    {"character above 127", "\xe9t\xe9", "bad:\xe9 id:t bad:\xe9 ."},
    {"synonyms", "character dec integer", "CHAR DEC INT ."},
    {"empty text", "", "."},
    {"blanks only", " \t\r\n ", "."},
};

TEST(VdbScanner, TokensOfEachText) {
    for (const auto& c : kScanCases) {
        SCOPED_TRACE(c.what);
        // The comparison is by content, and EXPECT rather than ASSERT lets the remaining rows run
        // after a mismatch.
        EXPECT_EQ(scan(c.text), c.tokens);
    }
}

// Every word of the keyword list is reserved, in any case.
TEST(VdbScanner, EveryKeywordIsReserved) {
    const char* words[] = {
        "all", "and", "any", "as", "asc", "authorization", "avg", "begin", "between", "by",
        "char", "character", "check", "close", "cobol", "commit", "continue", "count",
        "create", "current", "cursor", "database", "datetime", "dec", "decimal", "declare",
        "default", "delete", "desc", "distinct", "double", "drop", "end", "escape", "exec",
        "exists", "fetch", "float", "for", "foreign", "fortran", "found", "from", "go",
        "goto", "grant", "group", "having", "in", "indicator", "insert", "int", "integer",
        "into", "is", "key", "language", "like", "long", "max", "min", "module", "not",
        "null", "numeric", "of", "on", "open", "option", "or", "order", "pascal", "pli",
        "precision", "primary", "privileges", "procedure", "public", "real", "references",
        "rollback", "schema", "section", "select", "set", "smallint", "some", "sql",
        "sqlcode", "sqlerror", "sum", "table", "to", "union", "unique", "update", "user",
        "values", "view", "whenever", "where", "with", "work"};
    // The count catches a word dropped from or added to this list by accident. It says nothing
    // about the size of the engine's own table.
    EXPECT_EQ(sizeof words / sizeof words[0], 103u);
    for (const char* w : words) {
        SCOPED_TRACE(w);
        std::string upper = w;
        // The shift to upper case works only for the letters a to z, so a word with a digit or
        // underscore could not be added to the list without changing this line.
        for (auto& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
        // The lookup is only checked for finding something, not for which keyword, because
        // synonyms such as "character" and "char" share a name.
        EXPECT_NE(vdb_keyword_find(w, std::strlen(w)), VDB_KW_NONE);
        EXPECT_NE(vdb_keyword_find(upper.c_str(), upper.size()), VDB_KW_NONE);
        // Followed by a letter it is an identifier.
        std::string longer = std::string(w) + "x";
        EXPECT_EQ(scan(longer), "id:" + longer + " .");
    }
    // Near misses: one letter short, one letter too many, a word sorting before "all" and one
    // sorting after "work".
    EXPECT_EQ(vdb_keyword_find("selec", 5), VDB_KW_NONE);
    EXPECT_EQ(vdb_keyword_find("selectx", 7), VDB_KW_NONE);
    EXPECT_EQ(vdb_keyword_find("a", 1), VDB_KW_NONE);
    EXPECT_EQ(vdb_keyword_find("zzz", 3), VDB_KW_NONE);
}

// The token buffer holds 80 characters, the one read past a word included.
TEST(VdbScanner, TokenBufferLimit) {
    std::string id79(79, 'q'), id80(80, 'q');
    EXPECT_EQ(scan("a " + id79), "id:a id:" + id79 + " .");
    // A word of 80 letters needs 81 places with the character read past it. It yields no bad
    // token: the stream simply ends, and the "b" after it is never returned.
    EXPECT_EQ(scan("a " + id80 + " b"), "id:a .");
    EXPECT_EQ(scan("a " + id80), "id:a .");
    std::string digits79(79, '7');
    // The 79 digits fit the buffer, so the number is read whole and then saturates at 2147483647.
    // One more digit ends the text instead.
    EXPECT_EQ(scan(digits79 + " x"), "int:2147483647 id:x .");
    EXPECT_EQ(scan(std::string(80, '7') + " x"), ".");
    // The colon takes a place too: 1 + 78 letters + 1 read past make 80. With 79 letters it is 81
    // and the text ends.
    EXPECT_EQ(scan(":" + std::string(78, 'b') + " x"), "bind:" + std::string(78, 'b') + " id:x .");
    EXPECT_EQ(scan(":" + std::string(79, 'b') + " x"), ".");
    // A comment line longer than the buffer ends the text; one that fits does not.
    EXPECT_EQ(scan("a -- " + std::string(100, 'c') + "\nb"), "id:a .");
    // The two dashes, 77 letters and the newline make exactly 80, so scanning goes on at the next
    // line; 78 letters make 81.
    EXPECT_EQ(scan("a --" + std::string(77, 'c') + "\nb"), "id:a id:b .");
    EXPECT_EQ(scan("a --" + std::string(78, 'c') + "\nb"), "id:a .");
    // NOT and the white space after it are read as one attempt.
    EXPECT_EQ(scan("not" + std::string(74, ' ') + "in x"), "NOT_IN id:x .");
    // 3 letters, 75 blanks, "in" and the character after it make 81. The stream ends even though
    // NOT alone would have fitted; with 74 blanks the sum is 80.
    EXPECT_EQ(scan("not" + std::string(75, ' ') + "in x"), ".");
    // String literals are not limited by it.
    std::string long_text(300, 'z');
    EXPECT_EQ(scan("'" + long_text + "' a"), "str:" + long_text + " id:a .");
}

TEST(VdbScanner, LiteralBuffer) {
    // A doubled apostrophe counts once: "it's" is 4 characters, plus 1 for the terminator.
    EXPECT_EQ(vdb_scan_literal_size("'it''s'"), 5);
    // The size is that of the longest literal, not the sum: "abcd" needs 5 and "xy" only 3.
    EXPECT_EQ(vdb_scan_literal_size("a = 'xy' or b = 'abcd'"), 5);
    EXPECT_EQ(vdb_scan_literal_size("no literal"), 0);
    // An empty literal still needs its terminator, which sets it apart from a text with no
    // literal, where the size is 0.
    EXPECT_EQ(vdb_scan_literal_size("''"), 1);
    EXPECT_EQ(vdb_scan_literal_size("'abc"), 0);       // left open: not counted
    EXPECT_EQ(vdb_scan_literal_size(nullptr), 0);
    // An apostrophe inside a comment opens no literal. Pairing it with the
    // first quote of the text would leave the 20-character literal uncounted
    // and the buffer too short for it.
    const char* text = "-- '\nselect 'aaaaaaaaaaaaaaaaaaaa' from t where b = 'x'";
    EXPECT_EQ(vdb_scan_literal_size(text), 21);
    // Both literals pass through the same 21 bytes, though together they would need 23. The helper
    // copies each text before it asks for the next token.
    EXPECT_EQ(scan(text), "SELECT str:aaaaaaaaaaaaaaaaaaaa FROM id:t WHERE id:b = str:x .");
    // A literal that does not fit with its terminator is a bad token.
    EXPECT_EQ(scan("'abcd'", 5), "str:abcd .");
    // Four characters and the terminator need 5 bytes. The whole literal is consumed by the bad
    // token, so abcd does not come back as an identifier.
    EXPECT_EQ(scan("'abcd'", 4), "bad:' .");
    EXPECT_EQ(scan("'a'", 0), "bad:' .");
}

TEST(VdbScanner, EndRepeatsAndResetStartsOver) {
    VdbPool pool{};
    vdb_pool_push(&pool);
    // A text without literals can be scanned with no literal buffer at all.
    vdb_scan_reset("a", nullptr, 0);
    EXPECT_EQ(vdb_scan_next().kind, VdbTokenKind::identifier);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vdb_scan_next().kind, VdbTokenKind::end);
    vdb_scan_reset("b c", nullptr, 0);
    VdbToken t = vdb_scan_next();
    ASSERT_EQ(t.kind, VdbTokenKind::identifier);
    EXPECT_STREQ(t.text, "b");
    // The "c" of the previous text is still unread here. The reset drops it, and a null text then
    // behaves like an empty one.
    vdb_scan_reset(nullptr, nullptr, 0);
    EXPECT_EQ(vdb_scan_next().kind, VdbTokenKind::end);
    vdb_pool_pop();
    vdb_pool_free_all(&pool);
}

// Every real is the double the C library's strtod reads from its text, to
// the last bit: short ones, ones of 15 and 16 digits, long fractions,
// exponents, values that do not round-trip through a short decimal.
TEST(VdbScanner, RealsAreTheValuesStrtodReads) {
    // 9007199254740.993 has digits that, read as a whole number, are 2^53 + 1, which a double
    // cannot hold, so scaling them afterwards could round twice. 2e+308 lies above the largest
    // double, and 4.9e-324 reads as the smallest positive one.
    const char* const kTexts[] = {
        "0.0",       "0.00",      ".5",        "79.19",     "999.99",        "0.1",
        "0.3",       "2.675",     "1.005",     "9007199254740.993",          "123456789012345.6",
        "123456789012.345",       "999999999999999.9",      ".000000000000001",
        "0.0000000000000000000001234",        "3.14159265358979323846",     "1e10",
        "1.5E-3",    "2e+308",    "4.9e-324",  "12345678901234567890.5",      "00000000000000001.5",
    };
    VdbPool pool{};
    vdb_pool_push(&pool);
    for (const char* text : kTexts) {
        vdb_scan_reset(text, nullptr, 0);
        VdbToken t = vdb_scan_next();
        // The kind is asserted first because t.real is only meaningful for a real token.
        ASSERT_EQ(t.kind, VdbTokenKind::real) << text;
        // strtod takes its decimal point from the current locale, so the expected values rely on
        // one that uses a dot, as the default "C" locale does.
        const double expected = std::strtod(text, nullptr);
        // Comparing the bytes allows no tolerance and would also tell 0.0 from -0.0, which ==
        // treats as equal.
        EXPECT_EQ(std::memcmp(&t.real, &expected, sizeof expected), 0) << text << ": " << t.real << " against " << expected;
    }
    vdb_pool_pop();
    vdb_pool_free_all(&pool);
}

}  // namespace
