// The process's ANSI code page; see codepage.h.
#include "platform/codepage.h"

#include <langinfo.h>
#include <locale.h>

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

bool cp1252_undefined(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

void utf8_append(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int utf8_decode(std::string_view bytes, uint32_t* code_point) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<uint8_t>(bytes[0]);
    int length = 0;
    uint32_t c = 0;
    uint32_t least = 0;  // the smallest code point of the length: shorter forms are no UTF-8
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        if (static_cast<size_t>(k) >= bytes.size()) return 0;
        const auto next = static_cast<uint8_t>(bytes[static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80) return -1;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    *code_point = c;
    return length;
}

namespace {

// The length of text's leading run of 7-bit bytes, which both conversions
// leave as they are.
size_t ascii_prefix(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && static_cast<unsigned char>(text[n]) < 0x80) ++n;
    return n;
}

}  // namespace

std::string cp1252_to_utf8(std::string_view text) {
    const size_t plain = ascii_prefix(text);
    if (plain == text.size()) return std::string(text);
    std::string out(text.substr(0, plain));
    text.remove_prefix(plain);
    out.reserve(plain + text.size() + text.size() / 2);
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        utf8_append(out, cp1252_undefined(byte) ? '?' : cp1252_to_unicode(byte));
    }
    return out;
}

std::string utf8_to_cp1252(std::string_view text) {
    const size_t plain = ascii_prefix(text);
    if (plain == text.size()) return std::string(text);
    std::string out(text.substr(0, plain));
    text.remove_prefix(plain);
    out.reserve(plain + text.size());
    while (!text.empty()) {
        uint32_t code_point = 0;
        const int length = utf8_decode(text, &code_point);
        if (length <= 0) {
            // No UTF-8, or a sequence cut off by the end: one byte is dropped.
            out += '?';
            text.remove_prefix(1);
            continue;
        }
        const int byte = cp1252_from_unicode(code_point);
        out += byte >= 0 && !cp1252_undefined(static_cast<unsigned char>(byte)) ? static_cast<char>(byte) : '?';
        text.remove_prefix(static_cast<size_t>(length));
    }
    return out;
}

bool locale_is_utf8() {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return false;
    const char* codeset = ::nl_langinfo_l(CODESET, locale);
    std::string name = codeset != nullptr ? codeset : "";
    ::freelocale(locale);
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    return name == "UTF-8" || name == "UTF8";
}
