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

// Code page 1252 and Unicode. The runtime keeps its text in code page 1252;
// the boundaries to the outside (a UTF-8 terminal, a UTF-8 file) convert.
// The character of a code-page byte: its Unicode code point, or -1 for the
// five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
int cp1252_to_unicode(uint8_t byte);
// The code-page byte of a Unicode code point, or -1 when the code page lacks it.
int cp1252_from_unicode(uint32_t code_point);
// Appends the UTF-8 bytes of a code point (at most U+10FFFF) to out.
void utf8_append(std::string& out, uint32_t code_point);
// Reads one UTF-8 sequence from the start of bytes: its length (1 to 4) with
// *code_point set; 0 when the bytes end inside a sequence that may still be
// complete; -1 for bytes that are no UTF-8 (the first byte is to be dropped).
int utf8_decode(std::string_view bytes, uint32_t* code_point);
// A code-page text as UTF-8; undefined bytes become '?'.
std::string cp1252_to_utf8(std::string_view text);
