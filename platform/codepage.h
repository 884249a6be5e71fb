// The ANSI code page of the process: the one narrow code page the headless
// window layer knows (1252), asked by the screen manager when it derives the
// application's code set and answered to the window layer's GetACP. A test
// may put another answer in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The code page in force: 1252 unless a replacement was set.
int platform_ansi_code_page();
// Replaces the answer (a test's stand-in for a system with another code
// page); 0 or a negative value puts 1252 back. Returns the previous answer.
int platform_ansi_code_page_set(int code_page);

// Code page 1252 and Unicode: the one table the terminal, the window layer's
// conversions, fonts and display use. The runtime keeps its text in code page
// 1252; the boundaries to the outside (a UTF-8 terminal, a UTF-8 file)
// convert. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the characters of the same numbers, so every byte has a
// character and back.
char16_t cp1252_to_unicode(unsigned char byte);
// The byte for a Unicode character, or -1 when code page 1252 has none.
int cp1252_from_unicode(char32_t ch);
// True for the five bytes the code page leaves undefined, whose characters
// (U+0081, U+008D, U+008F, U+0090, U+009D) are controls, not text.
bool cp1252_undefined(unsigned char byte);
// Appends the UTF-8 bytes of a code point (at most U+10FFFF) to out.
void utf8_append(std::string& out, uint32_t code_point);
// Reads one UTF-8 sequence from the start of bytes: its length (1 to 4) with
// *code_point set; 0 when the bytes end inside a sequence that may still be
// complete; -1 for bytes that are no UTF-8 (the first byte is to be dropped).
int utf8_decode(std::string_view bytes, uint32_t* code_point);
// A code-page text as UTF-8; the undefined bytes become '?'.
std::string cp1252_to_utf8(std::string_view text);
// A UTF-8 text in the code page: a character the code page lacks, or one of
// the controls that stand for its undefined bytes, becomes '?'; bytes that
// are no UTF-8 become '?' each.
std::string utf8_to_cp1252(std::string_view text);
// Whether the locale of the environment (LC_ALL, LC_CTYPE, LANG) has UTF-8
// as its character set, asked without changing the process's own locale.
bool locale_is_utf8();
