// Icons: form icons by name, icons read from ".ico" files, and the icons of
// windows.
//
// An icon name is a standard icon ("IDI_QUESTION"), the name of an icon in
// the program's resources, or a file (the name as given, else with ".ico"
// added). Files are read by a reader that checks every count, size and
// offset against the bytes it has: damaged or truncated files give no icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "winsys/win32.h"

// The first image of an ".ico" file, checked and laid out for CreateIcon.
struct MwIcoImage {
    int width = 0;
    int height = 0;              // of the image alone (the file's header counts image and mask)
    int bit_count = 0;
    std::vector<uint8_t> info;   // a 40-byte BITMAPINFOHEADER (height halved) and the colour table
    std::vector<uint8_t> colour; // the image's rows as the file holds them (bottom-up, 32-bit padded)
    std::vector<uint8_t> mask;   // the AND mask, top-down, rows padded to 16 bits (CreateBitmap's form)
};

// Reads the bytes of an ".ico" file. true and *out filled, or false with
// *error saying what is damaged; never reads outside [bytes, bytes + size).
bool mw_ico_parse(const uint8_t* bytes, size_t size, MwIcoImage* out, std::string* error);
// An icon of the file's bytes at the first image's size, or null when the
// bytes are damaged. The caller destroys it.
HICON mw_icon_from_ico_bytes(const uint8_t* bytes, size_t size);
// An icon of an ".ico" file found by its name, or by its name with ".ico"
// added; null when no such file or it is damaged. The caller destroys it.
HICON wc_icon_file_load(const char* name);

// The standard icon id of a name ("IDI_HAND" 32513), or 0.
int wc_icon_id(const char* name);
// An icon by name: the program's resources, else an ".ico" file. Null when
// none; the caller destroys it.
HICON wc_icon_load(const char* name);
// A form's icon by name: a standard icon's name ("IDI_QUESTION") gives it,
// another name wc_icon_load; null for no name or none found.
HICON wc_icon_by_name(const char* name);
// The icon of a form's icon attribute (wc_icon_by_name).
struct PiForm;
HICON wc_form_icon_load(PiForm* form);
// Gives the window a copy of the icon at the system's small or big icon
// size (WM_SETICON); the icon it replaces is destroyed.
void wc_window_icon_set(HWND window, HICON icon, bool small);
