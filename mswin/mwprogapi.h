// The Windows-only programming interface (include/sm_mswin.h): window handles
// behind the frame, screens and widgets, drawing routines of drawing areas,
// mailing a picture of a window, the conversion of device-independent bitmaps
// into RGB rows with their JPEG writing, and the help request (op 3084).
//
// One thread.
#pragma once

#include <cstdint>
#include <vector>

#include "sm_mswin.h"
#include "winsys/win32.h"

struct PiHelpOpenRecord;

// A device-independent bitmap: the 40-byte header followed by its colour
// table or bit-field masks (info), and its rows bottom-up, each padded to 4
// bytes (bits).
struct MwDib {
    const uint8_t* info = nullptr;
    size_t info_size = 0;
    const uint8_t* bits = nullptr;
    size_t bits_size = 0;
};

// Converts the whole bitmap into rows of red, green, blue bytes, the top row
// first (width * 3 bytes each, rows following each other). Bit counts 1, 4, 8,
// 16 (5-5-5, or 5-6-5 with bit-field masks), 24 and 32. False for another bit
// count or a header, colour table or row data too short for its dimensions.
bool mw_dib_to_rgb_rows(const MwDib& dib, int* width, int* height, std::vector<uint8_t>* rows);

// Writes the bitmap as a JPEG file of the given quality (0 to 100). 1 on
// success; 0 otherwise, with no file left behind.
int mw_jpeg_write_dib(const MwDib& dib, int quality, const char* path);

// Op 3084: opens the installed HTML help page, or says it is not installed.
// Does nothing for the topic "SM_RESERVED_QUIT_TAG". Answers 0.
int mw_help_show(const PiHelpOpenRecord* request);

// The window of a field number's widget on a screen (the screen's whole-array
// widget for an occurrence of an array shown in one), or null.
HWND mw_field_widget_window(void* screen, int field_number);
