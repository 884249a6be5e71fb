// The driver's text-measuring utilities.
//
// Extents are measured on a device context with its selected font; a tab
// width of 0 measures tabs as the font's own character, a non-zero one
// expands them to one repeating tab stop of that width.
#pragma once

#include "winsys/win32.h"

// The pixel width of count characters of text (the size into *out when
// given); 0 without measuring for a negative count.
int wc_text_extent_tabbed(HDC dc, const char* text, int count, SIZE* out, int tab_width);
// The number of leading characters of text whose extent lies nearest to x:
// 0 for x below 1, count at or beyond the whole extent; a tie gives the
// larger number.
int wc_text_char_at(HDC dc, int x, const char* text, int count, int tab_width);
// Copies source into target, doubling every '&' and putting a '&' before the
// character at index position (its mnemonic; none when position lies outside
// the text). target must hold 2 * strlen(source) + 2 characters.
void wc_text_escape_ampersands(const char* source, char* target, int position);
// Removes trailing blanks in place; with skip_leading set answers the first
// non-blank character, else text.
char* wc_text_trim(char* text, int skip_leading);
// How far the character reaches left of its cell (zero or negative) and right
// of it (zero or positive), from its ABC widths; without them the left is
// minus the font's overhang and the right 0.
int wc_char_left_underhang(HDC dc, unsigned char character);
int wc_char_right_overhang(HDC dc, unsigned char character);
// A device context on the display that shows the window; the caller deletes
// it (DeleteDC).
HDC wc_display_dc(HWND window);
