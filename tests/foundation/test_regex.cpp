// Tests of the regular-expression compiler, the text of compiled programs, and the
// translation of date formats between tokens and localised keywords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "foundation/regex.h"
#include "screens/datetime.h"
#include "sm_msgs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Patterns are checked in both directions: compiled into byte programs and written back as text,
// with date formats translated to and from a language's keywords in the same spirit. Tables of
// cases drive most tests. The compile and to_text helpers turn each call's result into a value
// that compares directly, while class_item, negated_class_item and concat build the expected bytes
// independently of the compiler. The date tests share message overrides that the fixture sets and
// clears around each test. In Compiled, the -1 defaults show a result the compiler did not write,
// and program stays empty unless the code is RX_OK.
struct Compiled {
    int code = -1;
    Bytes program;
    int error_position = -1;
};

Compiled compile(const std::string& pattern) {
    // The buffer has exactly the compiler's limit, so the tests for a full program measure the
    // real edge and not a roomier one.
    uint8_t out[RX_PROGRAM_MAX];
    int length = -1;
    Compiled c;
    c.code = rx_compile(pattern.c_str(), out, &length, &c.error_position);
    // The length is used only on success; after a refusal it may still be -1, which would make the
    // range run backwards.
    if (c.code == RX_OK) c.program.assign(out, out + length);
    return c;
}

// A negative result becomes text such as "<-1>", so the tests can compare failures and successes
// as plain strings.
std::string to_text(const Bytes& program) {
    char text[RX_TEXT_MAX];
    const int n = rx_to_text(program.data(), static_cast<int>(program.size()), text, sizeof text);
    return n >= 0 ? std::string(text) : std::string("<").append(std::to_string(n)).append(">");
}

// A class item: opcode, first and last bitmap byte index, the bytes between.
Bytes class_item(uint8_t opcode, const std::string& members) {
    // One bit stands for each of 256 characters: the byte is c / 8 and the bit c % 8. For 'a' (97)
    // that is byte 12, bit 1.
    uint8_t bits[32] = {};
    for (unsigned char c : members) bits[c >> 3] |= static_cast<uint8_t>(1u << (c & 7));
    int lo = 0;
    while (lo < 32 && bits[lo] == 0) ++lo;
    // With no members lo ends at 32 and hi at -1, which would be stored as 255. The reversed range
    // "[z-a]" is therefore spelled out by hand in the table as 4, 32, 31.
    int hi = 31;
    while (hi >= 0 && bits[hi] == 0) --hi;
    Bytes item = {opcode, static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)};
    // Only the bytes from lo to hi are stored. "[ab]" sets bits 1 and 2 of byte 12, so its item is
    // 4, 12, 12, 0x06.
    for (int b = lo; b <= hi; ++b) item.push_back(bits[b]);
    return item;
}

// A negated class item: every character from 1 to 255 but the members.
Bytes negated_class_item(const std::string& members) {
    // The bounds are fixed at 0 and 31 without trimming, which is right only while the members
    // leave some bit set in both the first and the last byte.
    Bytes item = {0x24, 0, 31};
    for (int b = 0; b < 32; ++b) {
        uint8_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            const int c = b * 8 + i;
            // Character 0 is left out because it ends the pattern string and the text alike, so
            // the first byte is 0xfe at most.
            if (c != 0 && members.find(static_cast<char>(c)) == std::string::npos) bits |= static_cast<uint8_t>(1u << i);
        }
        item.push_back(bits);
    }
    return item;
}

// The parts are joined in order. The end byte 9 is not added here, so callers pass it as the last
// part.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct ProgramCase {
    const char* what;
    std::string pattern;
    Bytes program;
};

// The low bits of an opcode name the item and the high bits modify it: 0x10 escaped, 0x20 negated,
// 0x40 repeated, 0x80 starred. A repetition puts its minimum and maximum after the item's own
// bytes, so "x\{1,3\}*" is 0xc1, 'x', 1, 3. A maximum of 255 also stands for no upper limit, so
// "\{2,\}" stores 2, 255. Groups are numbered from 0 in the program although the pattern writes \1
// for the first.
const ProgramCase kProgramCases[] = {
    {"star on a literal", "a*", {0x81, 'a', 9}},
    {"leading star is a literal", "*a", {1, '*', 1, 'a', 9}},
    {"star after a group end is a literal", "\\(a\\)*", {5, 0, 1, 'a', 6, 0, 1, '*', 9}},
    {"any character", "a.", {1, 'a', 2, 9}},
    {"no anchors", "^a$", {1, '^', 1, 'a', 1, '$', 9}},
    {"escaped literal", "\\.\\*", {0x11, '.', 0x11, '*', 9}},
    {"close bracket first in a class", "[]a]", concat({class_item(4, "]a"), {9}})},
    {"dash last in a class", "[a-]", concat({class_item(4, "a-"), {9}})},
    {"range", "[a-e]", concat({class_item(4, "abcde"), {9}})},
    {"backslash is a class member", "[\\n]", concat({class_item(4, "\\n"), {9}})},
    {"reversed range is empty", "[z-a]", {4, 32, 31, 9}},
    {"exact repetition", "x\\{3\\}", {0x41, 'x', 3, 3, 9}},
    {"open repetition", "x\\{2,\\}", {0x41, 'x', 2, 255, 9}},
    {"bounded repetition", "x\\{2,5\\}", {0x41, 'x', 2, 5, 9}},
    {"repetition and star", "x\\{1,3\\}*", {0xc1, 'x', 1, 3, 9}},
    {"second repetition replaces the first", "x\\{1\\}\\{4\\}", {0x41, 'x', 4, 4, 9}},
    {"group and back-reference", "\\(a\\)\\1", {5, 0, 1, 'a', 6, 0, 7, 0, 9}},
    {"second group", "\\(a\\)\\(b\\)\\2", {5, 0, 1, 'a', 6, 0, 5, 1, 1, 'b', 6, 1, 7, 1, 9}},
    {"escaped digit 0 is a literal", "\\0", {0x11, '0', 9}},
    {"escaped brace without a repetition form", "a\\}", {1, 'a', 0x11, '}', 9}},
    {"repetition of nothing more than zero", "a\\{0\\}", {0x41, 'a', 0, 0, 9}},
    {"repetition of 255", "a\\{1,255\\}", {0x41, 'a', 1, 255, 9}},
    {"star on a class", "[ab]*", concat({class_item(0x84, "ab"), {9}})},
    {"star on any character", ".*", {0x82, 9}},
    {"second star applies to the same item", "a**b", {0x81, 'a', 1, 'b', 9}},
    {"back-reference to a closed group inside the next", "\\(a\\)\\(b\\1\\)",
     {5, 0, 1, 'a', 6, 0, 5, 1, 1, 'b', 7, 0, 6, 1, 9}},
    {"close bracket first in a negated class", "[^]]", concat({negated_class_item("]"), {9}})},
};

TEST(RxCompile, ProducesTheProgramOfEachCase) {
    for (const ProgramCase& c : kProgramCases) {
        SCOPED_TRACE(c.what);
        Compiled got = compile(c.pattern);
        // ASSERT ends the whole test, so the cases after a refused pattern are not run.
        ASSERT_EQ(got.code, RX_OK);
        EXPECT_EQ(got.program, c.program);
    }
}

TEST(RxCompile, NegatedClassIsStoredInvertedWithoutCharacterZero) {
    Compiled got = compile("[^a]");
    ASSERT_EQ(got.code, RX_OK);
    // Three leading bytes, the full bitmap and the end byte make 36. The size is asserted first
    // because the lines below index up to byte 34.
    ASSERT_EQ(got.program.size(), 3u + 32u + 1u);
    EXPECT_EQ(got.program[0], 0x24);
    EXPECT_EQ(got.program[1], 0);
    EXPECT_EQ(got.program[2], 31);
    EXPECT_EQ(got.program[3], 0xfe);             // character 0 removed
    EXPECT_EQ(got.program[3 + ('a' >> 3)], 0xfd);  // every character but 'a'
    EXPECT_EQ(got.program[3 + 31], 0xff);
    EXPECT_EQ(got.program.back(), 9);
}

struct ErrorCase {
    const char* what;
    std::string pattern;
    int code;
    // Counted from 0 in the pattern, not in the program.
    int position;
};

// The position is where the fault shows: the backslash of a misplaced escape, the first digit of a
// number out of range, or the pattern's length when it ends too soon. In "a\{1,300\}" the 300
// starts at 5. Nine groups of five characters put the tenth group's start at 45.
const ErrorCase kErrorCases[] = {
    {"program too long", std::string(126, 'a'), RX_E_TOO_LONG, 125},
    {"class not closed", "x[abc", RX_E_CLASS_OPEN, 5},
    {"class with only its close bracket", "[]", RX_E_CLASS_OPEN, 2},
    {"tenth group", "\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(b", RX_E_GROUPS, 45},
    {"group end without a group", "a\\)", RX_E_GROUP_CLOSE, 1},
    {"repetition without a digit", "a\\{x\\}", RX_E_DIGIT, 3},
    {"empty repetition", "a\\{\\}", RX_E_DIGIT, 3},
    {"repetition of 256", "a\\{256\\}", RX_E_NUMBER, 3},
    {"maximum of 300", "a\\{1,300\\}", RX_E_NUMBER, 5},
    {"second comma", "a\\{1,2,3\\}", RX_E_COMMA, 6},
    {"two commas together", "a\\{1,,\\}", RX_E_COMMA, 5},
    {"repetition not closed", "a\\{1", RX_E_REPEAT_CLOSE, 4},
    {"bounded repetition not closed", "a\\{1,2x", RX_E_REPEAT_CLOSE, 6},
    {"maximum below minimum", "a\\{3,2\\}", RX_E_RANGE, 5},
    {"back-reference before its group", "\\1\\(a\\)", RX_E_BACKREF, 0},
    {"back-reference inside its group", "\\(a\\1\\)", RX_E_BACKREF, 3},
    {"nested group", "\\(\\(a\\)\\)", RX_E_NESTED, 2},
    {"backslash at the end", "ab\\", RX_E_TRAILING_ESCAPE, 2},
    {"repetition at the start", "\\{2\\}", RX_E_NOTHING, 0},
    {"repetition of a group start", "\\(\\{2\\}", RX_E_NOTHING, 2},
    {"repetition of a group end", "\\(a\\)\\{2\\}", RX_E_NOTHING, 5},
};

TEST(RxCompile, RefusesEachFaultWithItsCodeAndPosition) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.what);
        Compiled got = compile(c.pattern);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.error_position, c.position);
    }
}

TEST(RxCompile, ProgramMayFillItsRoomExactly) {
    // 125 literals take 250 bytes; the end byte makes 251.
    Compiled full = compile(std::string(125, 'a'));
    // The program size is asserted against RX_PROGRAM_MAX, so these counts must be worked out
    // again if that limit changes.
    ASSERT_EQ(full.code, RX_OK);
    EXPECT_EQ(full.program.size(), static_cast<size_t>(RX_PROGRAM_MAX));

    // A repetition that would push the program past its room is refused too.
    Compiled repeated = compile(std::string(125, 'a') + "\\{2\\}");
    // The literals already fill the room, and the two bytes of minimum and maximum no longer fit.
    // The position is that of the repetition's backslash.
    EXPECT_EQ(repeated.code, RX_E_TOO_LONG);
    EXPECT_EQ(repeated.error_position, 125);
    // One literal fewer leaves just enough: 248 bytes of literals, 2 of repetition and the end
    // byte make 251.
    EXPECT_EQ(compile(std::string(124, 'a') + "\\{2\\}").program.size(), static_cast<size_t>(RX_PROGRAM_MAX));

    // Classes take up to 35 bytes: seven fit, the eighth does not.
    std::string classes;
    // Each "[^a]" keeps the whole bitmap and takes 35 bytes, so seven take 245 and the end byte
    // makes 246.
    for (int i = 0; i < 7; ++i) classes += "[^a]";
    EXPECT_EQ(compile(classes).code, RX_OK);
    Compiled eight = compile(classes + "[^a]");
    EXPECT_EQ(eight.code, RX_E_TOO_LONG);
    // Seven classes of four characters each put the eighth's open bracket at 28.
    EXPECT_EQ(eight.error_position, 28);
}

struct TextCase {
    const char* what;
    std::string pattern;
    std::string text;
};

// The text is rebuilt from the program, so it may differ from the pattern. Members come out in
// character order, and a star is written before a repetition because the program does not record
// which came first. A close bracket goes first, a dash first or, after a close bracket, last, and
// a caret last, where none of them has a special meaning. "[A-z]" is thus split around ']' and
// '^'.
const TextCase kTextCases[] = {
    {"star", "a*", "a*"},
    {"leading star", "*a", "*a"},
    {"open repetition", "x\\{2,\\}", "x\\{2,\\}"},
    {"bounded repetition", "x\\{2,5\\}", "x\\{2,5\\}"},
    {"exact repetition", "x\\{3\\}", "x\\{3\\}"},
    {"star before repetition", "x\\{1,3\\}*", "x*\\{1,3\\}"},
    {"groups and back-reference", "\\(a.\\)\\1", "\\(a.\\)\\1"},
    {"escaped literal", "\\.\\\\", "\\.\\\\"},
    {"run of five and a single", "[abcdez]", "[a-ez]"},
    {"run of three", "[cab]", "[abc]"},
    {"close bracket first", "[]a]", "[]a]"},
    {"dash first", "[a-]", "[-a]"},
    {"dash last after close bracket", "[]-]", "[]-]"},
    {"caret last", "[\\^]", "[\\^]"},
    {"negated", "[^0-9]", "[^0-9]"},
    {"range through specials", "[A-z]", "[]A-\\_-z^]"},
};

TEST(RxToText, WritesEachProgramAsPatternText) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.what);
        Compiled got = compile(c.pattern);
        ASSERT_EQ(got.code, RX_OK);
        EXPECT_EQ(to_text(got.program), c.text);
    }
}

TEST(RxToText, TextCompilesBackToTheSameProgram) {
    // These patterns put special characters at awkward places; "[+--]", for one, is a range whose
    // last member is the dash itself.
    const char* patterns[] = {"a*b.c\\{0,7\\}", "[]^a-]*", "[^]x-z]\\{4\\}", "\\(ab\\)x\\1*",
                              "[!-~]", "[+--]", "\\[x\\]\\\\*"};
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        Compiled first = compile(pattern);
        ASSERT_EQ(first.code, RX_OK);
        Compiled again = compile(to_text(first.program));
        ASSERT_EQ(again.code, RX_OK);
        // Programs are compared, not texts. This also catches a failed to_text, since its "<-1>"
        // would compile as four literals.
        EXPECT_EQ(again.program, first.program);
    }
}

TEST(RxToText, RefusesDamagedProgramsAndShortBuffers) {
    EXPECT_EQ(to_text({1, 'a'}), "<-1>");              // no end byte
    EXPECT_EQ(to_text({1}), "<-1>");                   // literal without its character
    EXPECT_EQ(to_text({4, 12, 11, 9}), "<-1>");        // class indexes reversed
    EXPECT_EQ(to_text({4, 0, 40, 9}), "<-1>");         // class past the bitmap
    // Bounds 0 to 3 promise four bitmap bytes, but only two bytes follow.
    EXPECT_EQ(to_text({4, 0, 3, 1, 9}), "<-1>");       // class runs past the program
    // With nine groups at most, the highest number in a program is 8.
    EXPECT_EQ(to_text({7, 9, 9}), "<-1>");             // group number out of range
    EXPECT_EQ(to_text({3, 9}), "<-1>");                // unknown kind
    EXPECT_EQ(to_text({0x41, 'a', 2}), "<-1>");        // repetition bytes missing

    const Bytes program = compile("abcdef").program;
    char small[4];
    // Too little room gives -2, apart from the -1 of a damaged program. The buffer still gets the
    // three characters that fit and their terminator.
    EXPECT_EQ(rx_to_text(program.data(), static_cast<int>(program.size()), small, sizeof small), -2);
    EXPECT_STREQ(small, "abc");
}

// ---- Date-format keywords ----------------------------------------------------------

// The keywords of a language, set as message overrides for each test.
class DateKeywords : public ::testing::Test {
protected:
    void SetUp() override {
        const char* keywords[] = {"YYYY", "YY",   "M",    "MM",   "D",    "DD",   "H",    "HH",
                                  "N",    "NN",   "S",    "SS",   "JJJ",  "AM/PM", "DDD", "DDDD",
                                  "MMM",  "MMMM", "FMT0", "FMT1", "FMT2", "FMT3", "FMT4", "FMT5",
                                  "FMT6", "FMT7", "FMT8", "FMT9", "W"};
        // The loop is bounded by the message numbers, not by the array, so the list must keep
        // their order and have an entry for each number from FM_YR4 to FM_DAY.
        for (int i = 0; i <= FM_DAY - FM_YR4; ++i) sm_msg_set(FM_YR4 + i, keywords[i]);
        // The reset follows the change of messages, here, in TearDown and when a test swaps the
        // language, so that the keywords used next come from the new messages.
        date_keywords_reset();
    }
    // Runs even when an ASSERT ends a test early, so the overrides do not carry over into other
    // tests.
    void TearDown() override {
        msg_overrides_clear();
        date_keywords_reset();
    }

    static std::string to_local(const char* format) {
        char out[512];
        // EXPECT is needed here because ASSERT returns no value and cannot be used in a function
        // that returns a string.
        EXPECT_EQ(date_tokens_to_local(format, out, sizeof out), 0);
        return out;
    }
    static std::string to_tokens(const char* text) {
        char out[DATE_TOKENS_MAX + 1];
        EXPECT_EQ(date_local_to_tokens(text, out, sizeof out), 0);
        return out;
    }
};

struct KeywordCase {
    const char* what;
    const char* tokens;
    const char* local;
};

// Only formats that survive both directions belong here. The case of the token letter matters: %m
// is the month, written M, while %M is the minute, written N.
const KeywordCase kKeywordCases[] = {
    {"numeric date", "%0m/%0d/%4y", "MM/DD/YYYY"},
    {"short forms", "%m-%d-%2y", "M-D-YY"},
    {"time", "%0h:%0M:%0s %p", "HH:NN:SS AM/PM"},
    {"names", "%*d, %*m %d", "DDDD, MMMM D"},
    {"short names and day of year", "%3d %3m %+d", "DDD MMM JJJ"},
    {"weekday number", "%.d", "W"},
};

TEST_F(DateKeywords, TokensAndKeywordsTranslateBothWays) {
    for (const KeywordCase& c : kKeywordCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_local(c.tokens), c.local);
        EXPECT_EQ(to_tokens(c.local), c.tokens);
    }
}

TEST_F(DateKeywords, PercentSignsAndUnknownTokensAndDefaultFormats) {
    EXPECT_EQ(to_local("100%% %q%d"), "100% D");     // "%%" one "%", unknown token dropped
    EXPECT_EQ(to_tokens("100% D"), "100%% %d");      // a lone "%" is doubled back
    EXPECT_EQ(to_local("%3f"), "FMT3");
    // Default-format keywords are never produced: FMT3 reads as F, then "MM" is not
    // there, "M" is, then T and 3 stay.
    EXPECT_EQ(to_tokens("FMT3"), "F%mT3");
}

TEST_F(DateKeywords, LongestKeywordWinsAndLanguagesDiffer) {
    // Matching runs from the left: four letters are taken as MMMM and the one left over as M.
    EXPECT_EQ(to_tokens("MMMMM"), "%*m%m");
    // A language whose year keyword is four other letters.
    sm_msg_set(FM_YR4, "AAAA");
    sm_msg_set(FM_YR4 + 1, "AA");
    date_keywords_reset();
    EXPECT_EQ(to_local("%4y"), "AAAA");
    EXPECT_EQ(to_tokens("AAAA"), "%4y");
    // Three letters are too few for AAAA, so AA is taken and the last A stays as plain text.
    EXPECT_EQ(to_tokens("AAA"), "%2yA");
    EXPECT_STREQ(date_keyword(0), "AAAA");
    // The valid indexes end at DT_TOKEN_COUNT - 1; the count itself gives null.
    EXPECT_EQ(date_keyword(DT_TOKEN_COUNT), nullptr);
}

TEST_F(DateKeywords, OutputIsBoundedByItsBuffer) {
    char out[8];
    // Two keywords need nine bytes with the terminator, so the second is dropped whole.
    EXPECT_EQ(date_tokens_to_local("%4y%4y", out, sizeof out), -2);
    EXPECT_STREQ(out, "YYYY");  // no keyword is cut in half
    std::string long_text(300, 'x');
    char tokens[DATE_TOKENS_MAX + 50];
    // The buffer has 49 characters to spare beyond the limit, so it is DATE_TOKENS_MAX that stops
    // the text here and not the buffer's size.
    EXPECT_EQ(date_local_to_tokens(long_text.c_str(), tokens, sizeof tokens), -2);
    EXPECT_EQ(std::string(tokens).size(), static_cast<size_t>(DATE_TOKENS_MAX));
}

}  // namespace

TEST(RxCompile, ClassNeedsRoomForItsWholeBitmapBeforeItStarts) {
    // A class is refused unless 34 bytes are free where it starts, however few
    // bytes its members end up taking.
    Compiled fits = compile(std::string(108, 'a') + "[b]");  // 216 bytes in use
    ASSERT_EQ(fits.code, RX_OK);
    // 'b' sits in a single bitmap byte, so the class takes four bytes, and the end byte follows.
    EXPECT_EQ(fits.program.size(), static_cast<size_t>(216 + 4 + 1));

    // Starting at 218 leaves 33 of the 251 bytes. The class would take four, yet it is refused,
    // while two plain literals from the same start are accepted below.
    Compiled refused = compile(std::string(109, 'a') + "[b]");  // 218 bytes in use
    EXPECT_EQ(refused.code, RX_E_TOO_LONG);
    EXPECT_EQ(refused.error_position, 109);

    // Other items still fill the room to its end.
    EXPECT_EQ(compile(std::string(109, 'a') + "bc").code, RX_OK);
}
