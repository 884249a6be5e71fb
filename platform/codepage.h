// The ANSI code page of the process: the one narrow code page the headless
// window layer knows (1252), asked by the screen manager when it derives the
// application's code set and answered to the window layer's GetACP. A test
// may put another answer in its place.
#pragma once

#include <cstdint>

// The code page in force: 1252 unless a replacement was set.
int platform_ansi_code_page();
// Replaces the answer (a test's stand-in for a system with another code
// page); 0 or a negative value puts 1252 back. Returns the previous answer.
int platform_ansi_code_page_set(int code_page);

// Code page 1252 and Unicode: the one table the window layer's conversions,
// fonts and display use. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the characters of the same numbers, so every
// byte has a character and back.
char16_t cp1252_to_unicode(unsigned char byte);
// The byte for a Unicode character, or -1 when code page 1252 has none.
int cp1252_from_unicode(char32_t ch);
