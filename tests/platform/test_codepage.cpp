// Conversions between windows-1252 and UTF-8: plain 7-bit text passes as it
// is, and a text that leaves 7 bits after a plain start converts from there.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace {

struct ConversionCase {
    const char* what;
    std::string cp1252;
    std::string utf8;
};

const ConversionCase kCases[] = {
    {"empty", "", ""},
    {"plain statement", "INSERT INTO t VALUES (1, 'abc')", "INSERT INTO t VALUES (1, 'abc')"},
    {"control bytes and DEL", std::string("a\tb\x01\x7F", 5), std::string("a\tb\x01\x7F", 5)},
    {"euro after plain text", "price \x80", "price \xE2\x82\xAC"},
    {"e acute then plain text", "caf\xE9 noir", "caf\xC3\xA9 noir"},
    {"high bytes at both ends", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
};

TEST(CodePage, ConvertsBothWays) {
    for (const ConversionCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252);
    }
}

TEST(CodePage, BadUtf8AfterPlainTextBecomesQuestionMarks) {
    EXPECT_EQ(utf8_to_cp1252("abc\xC3"), "abc?");
    EXPECT_EQ(utf8_to_cp1252("abc\xFF" "def"), "abc?def");
    EXPECT_EQ(utf8_to_cp1252("ab\xE2\x98\x83"), "ab?");  // a snowman has no byte
    EXPECT_EQ(cp1252_to_utf8("ab\x81"), "ab?");          // undefined in windows-1252
}

}  // namespace
