// An icon of the window layer read back pixel by pixel: its mask (1 where the
// background shows) and its colours, row by row from the top.
#pragma once

#include <cstdint>
#include <vector>

#include "winsys/win32.h"

namespace ost_test {

struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> mask;
    std::vector<COLORREF> colour;
    bool masked(int x, int y) const { return mask[static_cast<size_t>(y * width + x)] != 0; }
    COLORREF at(int x, int y) const { return colour[static_cast<size_t>(y * width + x)]; }
};

// false when the handle is not an icon.
bool icon_pixels(HICON icon, IconPixels* out);

}  // namespace ost_test
