// The driver's resources, registered in code in the window layer's resource
// registry at start-up: the icon "osticon" (the frame's icon) and the help
// cursor "osthelp". Their images are small character pictures of our own
// (data/images/): one character per pixel, "." where the background shows,
// lines beginning with "#" are comments, and a cursor's "hotspot x y" line
// gives its hot spot.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "winsys/win32.h"

extern const char* const kMwIconPicture;
extern const char* const kMwHelpCursorPicture;

// A character picture read: its size, its pixels (0x00RRGGBB) and mask (1
// where the background shows), row by row from the top, and its hot spot.
struct MwPicture {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
};
// false when the rows are of unequal lengths or a character is unknown.
bool mw_picture_read(std::string_view text, MwPicture* out);
// The picture as an icon image: a 32-bit BITMAPINFOHEADER image with its
// AND mask, as icon and cursor resources and ".ico" files hold it.
std::vector<uint8_t> mw_picture_icon_image(const MwPicture& picture);

// Registers "osticon" and "osthelp" for the module.
void mw_resources_register(HINSTANCE instance);
