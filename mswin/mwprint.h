// Screen printing: an image of the frame, the MDI client or the current
// screen's drawing area printed on one page, scaled from the display's
// resolution to the printer's and cut to the page keeping its proportions.
//
// One thread.
#pragma once

#include <cstdint>
#include <vector>

#include "winsys/win32.h"

// The bitmap as a device-independent bitmap: *info gets the 40-byte header
// (and a colour table of 2, 16 or 256 entries at 1, 4 or 8 bits), *bits every
// row. Depths above 8 come out at 16 or 24 bits. 1, or 0 (nothing kept).
int wc_bitmap_to_dib(HDC dc, HBITMAP bitmap, std::vector<uint8_t>* info, std::vector<uint8_t>* bits);

// Prints the image of a window on the printer's page: what 1 the MDI client,
// 3 the frame, 2 likewise with its frame, another the current screen's
// drawing area. Failures are said through sm_emsg.
void wc_print_screen_to_dc(HDC printer, int what);

// Prints on the printer the print dialog chooses (with_dialog non-zero) or on
// the default printer, as the document "Velmora Screen Print".
extern "C" void sm_mw_PrintScreen(int what, int with_dialog);
