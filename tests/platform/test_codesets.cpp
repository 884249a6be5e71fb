// The code-set tables: a byte to its UTF-8 form and back through the reverse
// lookup, for the code sets whose tables carry a rule of their own.
#include <gtest/gtest.h>

#include <vector>

#include "platform/codesets.h"

namespace {

// One byte of a code set and the UTF-8 form it must give. Where the code set has a table, the
// expected bytes are also the input for the way back, so they must then form one whole character.
struct ByteCase {
    const char* what;
    int codeset;
    unsigned char byte;
    std::vector<unsigned char> utf8;
};

// A byte that windows-1252 leaves undefined keeps its own number as its character: 0x81 becomes
// U+0081, written C2 81. It can therefore be turned back, unlike in cp1252_to_utf8, which gives a
// question mark.
const ByteCase kByteCases[] = {
    {"e acute in ISO-8859-1", 4, 0xE9, {0xC3, 0xA9}},
    {"Greek reversed comma", 10, 0xA1, {0xCA, 0xBD}},
    {"Hebrew overline", 11, 0xAF, {0xE2, 0x80, 0xBE}},
    {"euro in windows-1252", 2252, 0x80, {0xE2, 0x82, 0xAC}},
    {"undefined byte of windows-1252", 2252, 0x81, {0xC2, 0x81}},
    {"combining grave of windows-1258", 2258, 0xCC, {0xCC, 0x80}},
    {"plain letter of windows-1258", 2258, 0x41, {0x41}},
    {"C cedilla in IBM437", 2011, 0x80, {0xC3, 0x87}},
    {"UTF-8 passes a high byte", 106, 0xE9, {0xE9}},
    {"UTF-8 passes a low byte", 106, 0x41, {0x41}},
    {"unknown number uses ISO-8859-1", 9999, 0xE9, {0xC3, 0xA9}},
    {"Thai letter in windows-874", 874, 0xA1, {0xE0, 0xB8, 0x81}},
};

TEST(CodeSets, ByteToUtf8AndBack) {
    for (const ByteCase& c : kByteCases) {
        SCOPED_TRACE(c.what);
        const CodeSetTable* table = codeset_table(c.codeset);
        // Three bytes hold the longest form in the cases, such as E2 82 AC for the euro.
        unsigned char out[3] = {};
        const int n = codeset_byte_to_utf8(table, c.byte, out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + n), c.utf8);
        // Without a table bytes pass unchanged, so a lone 0xE9 stays as it is. That is no complete
        // UTF-8 sequence, and there would be nothing to decode on the way back.
        if (table == nullptr) continue;
        size_t used = 0;
        const int32_t character = codeset_utf8_decode(c.utf8.data(), c.utf8.size(), &used);
        EXPECT_EQ(used, c.utf8.size());
        // For the euro, E2 82 AC decodes to 0x20AC with three bytes used, and the reverse lookup
        // in the table of 2252 gives 0x80 again.
        EXPECT_EQ(codeset_char_to_byte(table, static_cast<uint32_t>(character)), c.byte);
    }
}

// Asks for the exact table, because codeset_table answers an unknown number with ISO-8859-1, and a
// number without a table would then pass unnoticed.
TEST(CodeSets, EveryTableRoundTripsEveryByte) {
    const int numbers[] = {4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   109,  110, 111, 2011, 2087,
                           2009, 2048, 2050, 2052, 2004, 2250, 2251, 2252, 2253, 2254, 2255, 2256, 2257, 2258, 874};
    for (const int number : numbers) {
        SCOPED_TRACE(number);
        const CodeSetTable* table = codeset_table_exact(number);
        ASSERT_NE(table, nullptr);
        for (int byte = 128; byte < 256; ++byte) {
            unsigned char out[3];
            const int n = codeset_byte_to_utf8(table, static_cast<unsigned char>(byte), out);
            size_t used = 0;
            const int32_t character = codeset_utf8_decode(out, static_cast<size_t>(n), &used);
            // Rules out the decoder's -1 as well as a high byte that maps into the ASCII range.
            ASSERT_GE(character, 128);
            // A character two bytes share comes back as the lower one.
            const int back = codeset_char_to_byte(table, static_cast<uint32_t>(character));
            // Has to stop the test before the next line: a -1 here would index the table far below
            // its start.
            ASSERT_GE(back, 128);
            // Compares characters and not bytes, since with a shared character the byte that comes
            // back may differ from the one that went in.
            EXPECT_EQ(table->high[back - 128], table->high[byte - 128]);
        }
    }
}

// The character is -1 where the bytes give none. The used count is at least 1 even then, so a
// caller that steps by it gets past bad input.
struct DecodeCase {
    const char* what;
    std::vector<unsigned char> bytes;
    int32_t character;
    size_t used;
};

// How much a bad sequence uses decides where reading resumes: C3 41 uses only the lead byte, so
// the letter 0x41 is read next, while E0 80 80 is passed over as a whole.
const DecodeCase kDecodeCases[] = {
    {"ASCII", {0x41}, 0x41, 1},
    {"two bytes", {0xC3, 0xA9}, 0xE9, 2},
    {"three bytes", {0xE2, 0x82, 0xAC}, 0x20AC, 3},
    {"four bytes are passed over whole", {0xF0, 0x9F, 0x98, 0x80}, -1, 4},
    {"cut short", {0xE2, 0x82}, -1, 2},
    {"bad continuation", {0xC3, 0x41}, -1, 1},
    {"lone continuation byte", {0x80}, -1, 1},
    {"overlong lead", {0xC0, 0x80}, -1, 1},
    {"overlong three bytes", {0xE0, 0x80, 0x80}, -1, 3},
};

TEST(CodeSets, DecodesUtf8Sequences) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.what);
        size_t used = 0;
        EXPECT_EQ(codeset_utf8_decode(c.bytes.data(), c.bytes.size(), &used), c.character);
        EXPECT_EQ(used, c.used);
    }
}

// The answer -1 stands for no byte. 0x1F600 does not fit in 16 bits, so it also shows that a large
// number finds no accidental match in the table.
TEST(CodeSets, CharacterOutsideTheCodeSetHasNoByte) {
    EXPECT_EQ(codeset_char_to_byte(codeset_table(4), 0x20AC), -1);
    EXPECT_EQ(codeset_char_to_byte(codeset_table(2252), 0x20AC), 0x80);
    EXPECT_EQ(codeset_char_to_byte(codeset_table(4), 0x1F600), -1);
}

}  // namespace
