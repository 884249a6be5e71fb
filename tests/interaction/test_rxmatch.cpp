// The matcher of compiled regular expressions: whole-text matching, padding
// with blanks at the end of the text, repetitions and back-references, the
// reported stop position, damaged programs, and patterns built to make a
// backtracking matcher take exponential time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/regex.h"
#include "interaction/rxmatch.h"

namespace {

// Compiles patterns into byte programs, runs the matcher over them and compares the status and
// stop position it reports with the expected ones. Patterns written as text go through compile,
// and match joins that step with a run that keeps the whole result record. The tests of the return
// value and of damaged programs call rx_match themselves, the latter with bytes put together by
// hand, since the compiler stands between a pattern and such programs. The tests share no state:
// each match compiles its pattern afresh.
std::vector<uint8_t> compile(const char* pattern) {
    std::vector<uint8_t> program(RX_PROGRAM_MAX);
    int length = 0;
    int error_at = 0;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns a vector. After a failure the test therefore runs on.
    EXPECT_EQ(rx_compile(pattern, program.data(), &length, &error_at), RX_OK) << pattern;
    // The length is known only after compiling, so the buffer starts at the maximum and is cut
    // here; callers pass size() as the program's length.
    program.resize(static_cast<size_t>(length));
    return program;
}

RxMatchResult match(const char* pattern, const std::string& text) {
    const std::vector<uint8_t> program = compile(pattern);
    RxMatchResult result{};
    // The returned status is dropped because the record holds it too, together with the position.
    rx_match(program.data(), static_cast<int>(program.size()), text.data(), static_cast<int>(text.size()), &result);
    return result;
}

struct MatchCase {
    const char* what;
    const char* pattern;
    const char* text;
    int status;
    int position;  // checked unless the text matches
};

// Positions count from 0 and tell how far the search got. With x\{2,4\}y on "xxxxxy" four x's fill
// 0 to 3, then y meets the fifth x at 4. With a.*c on "abcbd" the star can run to the end, so c
// asks for a character at 5 and the status is "short", not a mismatch at the d. Padding helps only
// items that accept a blank: "ab " matches "ab", but "a" does not match an empty text.
const MatchCase kMatchCases[] = {
    {"literal text", "abc", "abc", RXM_MATCH, 0},
    {"a character that does not fit", "abc", "abd", RXM_MISMATCH, 2},
    {"the text ends too early", "abc", "ab", RXM_TEXT_SHORT, 2},
    {"the pattern ends before the text", "abc", "abcd", RXM_TEXT_LONG, 3},
    {"empty text against a pattern", "a", "", RXM_TEXT_SHORT, 0},
    {"empty pattern, empty text", "", "", RXM_MATCH, 0},
    {"empty pattern, some text", "", "x", RXM_TEXT_LONG, 0},
    {"any character", "a.c", "aXc", RXM_MATCH, 0},
    {"class of digits", "[0-9][0-9]", "42", RXM_MATCH, 0},
    {"class refuses a letter", "[0-9][0-9]", "4x", RXM_MISMATCH, 1},
    {"negated class", "[^0-9]x", "ax", RXM_MATCH, 0},
    {"negated class refuses", "[^0-9]x", "5x", RXM_MISMATCH, 0},
    {"star takes any count", "ab*c", "abbbbc", RXM_MATCH, 0},
    {"star takes none", "ab*c", "ac", RXM_MATCH, 0},
    {"star gives characters back", "a.*c", "abcbc", RXM_MATCH, 0},
    {"star cannot save a wrong tail", "a.*c", "abcbd", RXM_TEXT_SHORT, 5},
    {"exact repetition", "[0-9]\\{3\\}", "123", RXM_MATCH, 0},
    {"exact repetition, one short", "[0-9]\\{3\\}", "12", RXM_TEXT_SHORT, 2},
    {"exact repetition, one too many", "[0-9]\\{3\\}", "1234", RXM_TEXT_LONG, 3},
    {"bounded repetition", "x\\{2,4\\}y", "xxxy", RXM_MATCH, 0},
    {"bounded repetition, too few", "x\\{2,4\\}y", "xy", RXM_MISMATCH, 1},
    {"bounded repetition, too many", "x\\{2,4\\}y", "xxxxxy", RXM_MISMATCH, 4},
    {"open repetition", "x\\{2,\\}", "xxxxxxxxxx", RXM_MATCH, 0},
    {"group and back-reference", "\\([a-z]*\\)-\\1", "abc-abc", RXM_MATCH, 0},
    {"back-reference that differs", "\\([a-z]*\\)-\\1", "abc-abd", RXM_MISMATCH, 6},
    {"repeated back-reference", "\\(ab\\)\\1*", "ababab", RXM_MATCH, 0},
    {"escaped special character", "a\\.b", "a.b", RXM_MATCH, 0},
    {"escaped special refuses", "a\\.b", "axb", RXM_MISMATCH, 1},
    {"padding: a blank item at the end", "ab ", "ab", RXM_MATCH, 0},
    {"padding: a blank class at the end", "ab[ x]", "ab", RXM_MATCH, 0},
    {"padding gives every item its blank", "ab  ", "ab", RXM_MATCH, 0},
    {"a star after the text ended", "ab.*", "ab", RXM_MATCH, 0},
    {"any character between counts", "a.\\{2,3\\}b", "aXYZb", RXM_MATCH, 0},
    {"any character, too few", "a.\\{2,3\\}b", "aXb", RXM_TEXT_SHORT, 3},
    {"a group's text repeated between counts", "\\(ab\\)\\1\\{2\\}", "ababab", RXM_MATCH, 0},
    {"a group's text repeated too few times", "\\(ab\\)\\1\\{2\\}c", "ababc", RXM_MISMATCH, 4},
    {"a counted class gets a blank when the text ends", "ab[ 0-9]\\{1,2\\}", "ab", RXM_MATCH, 0},
    {"a star repeats a class and gives back", "[a-z]*z", "abcz", RXM_MATCH, 0},
};

TEST(RxMatch, MatchesAndReportsEachCase) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(c.what);
        const RxMatchResult result = match(c.pattern, c.text);
        EXPECT_EQ(result.status, c.status);
        // Rows that match carry 0 only as a filler, so their position is not compared.
        if (c.status != RXM_MATCH) {
            EXPECT_EQ(result.position, c.position);
        }
    }
}

TEST(RxMatch, StatusIsAlsoTheResult) {
    const std::vector<uint8_t> program = compile("a[0-9]");
    // A null result record is allowed; the caller then has the return value alone.
    EXPECT_EQ(rx_match(program.data(), static_cast<int>(program.size()), "a1", 2, nullptr), RXM_MATCH);
    EXPECT_EQ(rx_match(program.data(), static_cast<int>(program.size()), "ab", 2, nullptr), RXM_MISMATCH);
    // A null text is valid with length 0, and the literal a cannot be met by padding.
    EXPECT_EQ(rx_match(program.data(), static_cast<int>(program.size()), nullptr, 0, nullptr), RXM_TEXT_SHORT);
}

TEST(RxMatch, DamagedProgramsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> program;
    };
    // Each program breaks one rule of the format, such as a minimum of 5 over a maximum of 2.
    // Group numbers are stored from 0, so 9 means the tenth group.
    const Case cases[] = {
        {"no end byte", {RX_LITERAL, 'a'}},
        {"literal without its character", {RX_LITERAL}},
        {"class running past the end", {RX_CLASS, 6, 7, 0xff}},
        {"class with its indexes reversed", {RX_CLASS, 7, 6, RX_END}},
        {"group number ten", {RX_GROUP_START, 9, RX_END}},
        {"repetition bytes missing", {RX_LITERAL | RX_REPEAT, 'a', 2}},
        {"maximum below minimum", {RX_LITERAL | RX_REPEAT, 'a', 5, 2, RX_END}},
        {"repeated group start", {RX_GROUP_START | RX_STAR, 0, RX_END}},
        {"unknown item", {3, RX_END}},
        {"empty program", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RxMatchResult result{};
        // The text "a" would fit the first program's literal, so the refusal must come from the
        // missing end byte. For the empty program data() may be null, and only the length 0
        // describes it.
        EXPECT_EQ(rx_match(c.program.data(), static_cast<int>(c.program.size()), "a", 1, &result), RXM_BAD_PROGRAM);
        EXPECT_EQ(result.status, RXM_BAD_PROGRAM);
    }
}

TEST(RxMatch, HostilePatternsFinish) {
    // Each of these makes a plain backtracking matcher try exponentially many
    // ways; the matcher answers them all.
    const std::string as(200, 'a');
    // The stars can take all 200 characters, which leaves b asking at the end: the text is short,
    // not mismatched.
    EXPECT_EQ(match("a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", as).status, RXM_TEXT_SHORT);
    EXPECT_EQ(match(".*.*.*.*.*.*.*.*.*.*.*.*x", as + "y").status, RXM_TEXT_SHORT);
    EXPECT_EQ(match("a\\{0,\\}a\\{0,\\}a\\{0,\\}a\\{0,\\}a\\{0,\\}c", as).status, RXM_TEXT_SHORT);
    // Back-references cannot be remembered by position alone; the step budget
    // ends the search, and the text counts as not matching.
    const RxMatchResult with_groups =
        match("\\(.*\\)\\(.*\\)\\(.*\\)\\(.*\\)\\(.*\\)\\1\\2\\3\\4\\5x", std::string(120, 'a') + "y");
    // Only a match is ruled out, since the status depends on where the budget stops the search.
    // The text holds no x, so a full search would not match either.
    EXPECT_NE(with_groups.status, RXM_MATCH);
}

TEST(RxMatch, LongTextsWithRepetitions) {
    const std::string digits(255, '7');
    EXPECT_EQ(match("[0-9]*", digits).status, RXM_MATCH);
    EXPECT_EQ(match("[0-9]\\{0,255\\}", digits).status, RXM_MATCH);
    // One digit more than the maximum: 254 are taken and the last is left over, so the text is too
    // long.
    EXPECT_EQ(match("[0-9]\\{0,254\\}", digits).status, RXM_TEXT_LONG);
}

}  // namespace
