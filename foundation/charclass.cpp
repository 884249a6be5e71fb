// The character classes and case folding of sm_text.h, by the C library's
// tables for the byte's low eight bits.
#include <cctype>

#include "sm_text.h"

namespace {

unsigned char low_byte(int c) { return static_cast<unsigned char>(c & 0xff); }

}  // namespace

extern "C" int sm_isalpha(int c) { return std::isalpha(low_byte(c)); }
extern "C" int sm_isupper(int c) { return std::isupper(low_byte(c)); }
extern "C" int sm_islower(int c) { return std::islower(low_byte(c)); }
extern "C" int sm_isalnum(int c) { return std::isalnum(low_byte(c)); }
extern "C" int sm_ispunct(int c) { return std::ispunct(low_byte(c)); }
extern "C" int sm_iscntrl(int c) { return std::iscntrl(low_byte(c)); }
extern "C" int sm_tolower(int c) { return std::tolower(low_byte(c)) & 0xff; }
extern "C" int sm_toupper(int c) { return std::toupper(low_byte(c)) & 0xff; }
