// Colon expansion: references, escapes and colons that stay; colon counts and
// start offsets; errors and their positions; the rescan form; and commands,
// whose inserted values become single shell words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sm_alloc.h"
#include "sm_field.h"
#include "support/screenbuilder.h"
#include "zel/colon.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Each test runs on a freshly filled screen: SetUp pushes the fields, expand() resolves references
// against them, and the tables compare the outcome. Since googletest builds a new fixture object
// per test, no field value carries over from one test to the next.
class ColonExpansion : public ::testing::Test {
protected:
    void SetUp() override {
        stack_.push(ScreenBuilder("colon", 24, 80)
                        .field("name", 1, 1, 10)
                        .field("list", 2, 1, 6)
                        .array(3)
                        .field("again", 5, 1, 10)
                        .field("withcolon", 6, 1, 10)
                        .field("loop", 7, 1, 10)
                        .field("danger", 8, 1, 20)
                        .field("apos", 9, 1, 10)
                        .field("empty", 10, 1, 10)
                        .field("held", 11, 1, 20)
                        .field("script", 12, 1, 20)
                        .field("idx", 13, 1, 3)
                        .build());
        put("name", "Smith");
        ASSERT_EQ(sm_i_putfield("list", 1, "a"), 0);
        // Occurrence 2 is left unset. The whole-array reference ":list" is still expected as "a c"
        // with a single blank, so an empty occurrence adds neither text nor a second separator.
        ASSERT_EQ(sm_i_putfield("list", 3, "c"), 0);
        // This value is itself a reference, which tells the two forms apart: ":again" inserts it
        // as it stands, ":*again" expands it once more to "Smith".
        put("again", ":name");
        put("withcolon", "x:name");
        // The value refers to itself in the rescan form, so expanding it can never finish by
        // itself; the error test relies on that.
        put("loop", ":*loop");
        put("danger", "x; rm -rf /");
        put("apos", "it's");
        put("held", "ls -l /tmp");
        put("script", "echo :danger");
        put("idx", "3");
    }
    // ASSERT_EQ needs a function returning void, hence no result here. A failure ends put() alone,
    // and SetUp goes on with the next field.
    static void put(const char* name, const char* value) { ASSERT_EQ(sm_n_putfield(name, value), 0); }

    struct Outcome {
        int rc;
        // True when the expander handed back a text of its own; a null result means that the
        // source text stands.
        bool replaced;
        std::string text;
        int error_position;
    };
    // Runs one expansion and turns the C-style result into plain values. Without a result the
    // source text is reported, so a case can compare text either way. The position starts at -1,
    // which is no offset in a text, so a written position can be told from an untouched one.
    static Outcome expand(const char* text, int colons = ZEL_COLONS_UNKNOWN, int start = 0, bool command = false) {
        char* result = nullptr;
        int position = -1;
        int rc = command ? zel_expand_command(&result, text, 0, 0, colons, start, &position)
                         : zel_colon_expand_at(&result, text, 0, 0, colons, start, &position);
        // The result is copied into the string here, because the buffer is released on the next
        // line.
        Outcome out{rc, result != nullptr, result != nullptr ? result : text, position};
        sm_ffree(result);
        return out;
    }

    StackedScreens stack_;
};

struct ExpandCase {
    const char* text;
    const char* want;
};

// Every case holds at least one colon that is consumed, so all of them must report a replacement,
// even "colon: :name" whose first colon stays. In ":list[:idx]" the inner reference supplies the
// subscript: idx holds "3", which makes it ":list[3]" and gives "c". The value of withcolon keeps
// its ":name", since plain references are not expanded a second time.
TEST_F(ColonExpansion, ReplacesReferencesAndKeepsWhatIsNoReference) {
    const ExpandCase cases[] = {
        {":name", "Smith"},
        {"hello :name, bye", "hello Smith, bye"},
        {"(:name)", "(Smith)"},
        {":list", "a c"},
        {":list[3]", "c"},
        {":(name)", "Smith"},
        {"a::b", "a:b"},
        {"a\\:b", "a:b"},
        {"time 10::30 :name", "time 10:30 Smith"},
        {":*again", "Smith"},
        {":again", ":name"},
        {":withcolon", "x:name"},
        {":+name", "Smith"},
        {":=name", "Smith"},
        {":list[:idx]", "c"},
        {"colon: :name", "colon: Smith"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome out = expand(c.text);
        ASSERT_EQ(out.rc, 0);
        EXPECT_TRUE(out.replaced);
        EXPECT_EQ(out.text, c.want);
    }
}

TEST_F(ColonExpansion, AColonBeforeABlankQuoteOrBraceStays) {
    const char* texts[] = {"a: b", "say \":\"", "':'", "`:`", "x:{y}", "x:\ty", "no colon at all", ""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Outcome out = expand(text);
        EXPECT_EQ(out.rc, 0);
        // No replacement shows as a null result, not as a copy of the text, so a caller has to go
        // on with its own source text.
        EXPECT_FALSE(out.replaced);
    }
    // The pointer starts as a non-null dummy that is never dereferenced. Only then does the null
    // check below prove that the expander writes the result even for a null text. The position
    // argument may be null as well.
    char* result = reinterpret_cast<char*>(1);
    EXPECT_EQ(zel_colon_expand_at(&result, nullptr, 0, 0, ZEL_COLONS_UNKNOWN, 0, nullptr), 0);
    EXPECT_EQ(result, nullptr);
}

// The scan starts at the given offset and works leftwards until the count is used up. In ":name
// :name" the colons are at 0 and 6: start 6 with count 1 replaces just the second, with count 2
// both, and start 0 with count 1 just the first. In "a::b" the start 2 is the second colon of the
// pair, and both are counted.
TEST_F(ColonExpansion, TheColonCountAndStartLimitTheScan) {
    struct Case {
        const char* text;
        int colons;
        int start;
        const char* want;
        bool replaced;
    };
    const Case cases[] = {
        // As the compiler counts them: the "::" are two colons.
        {"a::b", 2, 2, "a:b", true},
        {":name :name", 2, 6, "Smith Smith", true},
        {":name :name", 1, 6, ":name Smith", true},
        {":name :name", 1, 0, "Smith :name", true},
        {":name :name", 0, 6, ":name :name", false},
        // An offset beyond the text is taken as its end.
        {":name", 1, 400, "Smith", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " colons " + std::to_string(c.colons));
        Outcome out = expand(c.text, c.colons, c.start);
        ASSERT_EQ(out.rc, 0);
        EXPECT_EQ(out.replaced, c.replaced);
        EXPECT_EQ(out.text, c.want);
    }
}

// Positions are offsets in the source text. In "x :nosuch :name" the right-hand reference at 10
// comes first and is good, then the one at 2 fails, so 2 is reported.
TEST_F(ColonExpansion, ErrorsStopWithTheLeftmostReferenceExamined) {
    struct Case {
        const char* text;
        int want;
        int position;
    };
    const Case cases[] = {
        {"ends with:", COLON_E_REFERENCE, 9},
        {"ok :nosuch", COLON_E_REFERENCE, 3},
        {":(name", COLON_E_PAREN, 0},
        {"x :nosuch :name", COLON_E_REFERENCE, 2},
        // A value that names itself in the rescan form stops instead of
        // expanding for ever; the error is put at the reference in the text.
        {"run :*loop", COLON_E_REFERENCE, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome out = expand(c.text);
        EXPECT_EQ(out.rc, c.want);
        // A failed expansion hands back nothing, not even the references already replaced to the
        // right of the failing one.
        EXPECT_FALSE(out.replaced);
        EXPECT_EQ(out.error_position, c.position);
    }
}

// An inserted value is put in single quotes, and a quote inside it closes the word, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. An empty value still gives '' and so
// remains an argument. A subscript such as :idx is used unquoted, as it selects an occurrence and
// is not inserted in the command.
TEST_F(ColonExpansion, CommandValuesBecomeSingleShellWords) {
    const ExpandCase cases[] = {
        {"ls :name", "ls 'Smith'"},
        {"echo :danger", "echo 'x; rm -rf /'"},
        {"echo :apos", "echo 'it'\\''s'"},
        {"echo :empty x", "echo '' x"},
        {"echo :list", "echo 'a c'"},
        {"echo :list[:idx]", "echo 'c'"},
        {"echo :withcolon", "echo 'x:name'"},
        {"cp a\\:b :name", "cp a:b 'Smith'"},
        // The whole command text as one reference: the application's own
        // command, as it stands.
        {":held", "ls -l /tmp"},
        {"  :held  ", "  ls -l /tmp  "},
        // A rescanned value is command text; the values inside it are words.
        {":*script", "echo 'x; rm -rf /'"},
        {"sh -c :*script", "sh -c echo 'x; rm -rf /'"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The count and start are spelled out with their default values only because the command
        // switch is the last parameter.
        Outcome out = expand(c.text, ZEL_COLONS_UNKNOWN, 0, true);
        ASSERT_EQ(out.rc, 0);
        EXPECT_EQ(out.text, c.want);
    }
}

// What the shell makes of a quoted word: the text itself, whatever it holds.
TEST(ShellQuote, TheShellReadsBackTheText) {
    const std::string texts[] = {
        "plain", "", "two words", "it's", "''", "$HOME `id` $(id)", "a\\b", "semi; colon | pipe > file", "new\nline",
        "*?[]~", "\"double\"",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The format %s makes printf write its argument unchanged and without a newline, so the
        // output is exactly the word the shell read.
        std::string command = "printf '%s' " + zel_shell_quote(text);
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
        // A zero status shows that the shell could parse and run the line; an unbalanced quote
        // would already fail here.
        EXPECT_EQ(::pclose(pipe), 0);
        EXPECT_EQ(output, text);
    }
}

}  // namespace
