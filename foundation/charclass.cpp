// The character classes and case folding of sm_text.h, for the low eight bits
// of a character. Letters and case are those of the runtime's code page (1252):
// the ASCII letters and, above 127, the accented Latin letters, the ligatures
// and the few others the code page holds. Punctuation and control characters
// are the C library's classes.
#include <cctype>

#include "sm_text.h"

namespace {

unsigned char low_byte(int c) { return static_cast<unsigned char>(c & 0xff); }

// The capital of a code-page letter above 127 whose small letter is b, or 0.
int upper_of_high(unsigned char b) {
    switch (b) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: break;
    }
    if (b >= 0xE0 && b != 0xF7) return b - 0x20;
    return 0;
}

// The small letter of a code-page capital above 127, or 0.
int lower_of_high(unsigned char b) {
    switch (b) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: break;
    }
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return b + 0x20;
    return 0;
}

bool is_upper(unsigned char b) { return b < 0x80 ? std::isupper(b) != 0 : lower_of_high(b) != 0; }

bool is_lower(unsigned char b) {
    if (b < 0x80) return std::islower(b) != 0;
    // Small letters without a capital in the code page: f hook, feminine and
    // masculine ordinals, micro sign, sharp s.
    return upper_of_high(b) != 0 || b == 0x83 || b == 0xAA || b == 0xB5 || b == 0xBA || b == 0xDF;
}

bool is_alpha(unsigned char b) { return is_upper(b) || is_lower(b); }

}  // namespace

extern "C" int sm_isalpha(int c) { return is_alpha(low_byte(c)) ? 1 : 0; }
extern "C" int sm_isupper(int c) { return is_upper(low_byte(c)) ? 1 : 0; }
extern "C" int sm_islower(int c) { return is_lower(low_byte(c)) ? 1 : 0; }
extern "C" int sm_isalnum(int c) {
    const unsigned char b = low_byte(c);
    return is_alpha(b) || (b >= '0' && b <= '9') ? 1 : 0;
}
extern "C" int sm_ispunct(int c) { return std::ispunct(low_byte(c)); }
extern "C" int sm_iscntrl(int c) { return std::iscntrl(low_byte(c)); }
extern "C" int sm_tolower(int c) {
    const unsigned char b = low_byte(c);
    if (b < 0x80) return std::tolower(b) & 0xff;
    const int lower = lower_of_high(b);
    return lower != 0 ? lower : b;
}
extern "C" int sm_toupper(int c) {
    const unsigned char b = low_byte(c);
    if (b < 0x80) return std::toupper(b) & 0xff;
    const int upper = upper_of_high(b);
    return upper != 0 ? upper : b;
}
