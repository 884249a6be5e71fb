// The process's ANSI code page; see codepage.h.
#include "platform/codepage.h"

namespace {

constexpr int kWindowsLatin1 = 1252;
int g_code_page = kWindowsLatin1;

// The characters of bytes 0x80 to 0x9F; every other byte is its own character.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

int platform_ansi_code_page() { return g_code_page; }

int platform_ansi_code_page_set(int code_page) {
    const int previous = g_code_page;
    g_code_page = code_page > 0 ? code_page : kWindowsLatin1;
    return previous;
}

char16_t cp1252_to_unicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

int cp1252_from_unicode(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == ch) return 0x80 + i;
    return -1;
}
