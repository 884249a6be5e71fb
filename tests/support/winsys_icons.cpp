// Icons read back pixel by pixel (see winsys_icons.h).
#include "support/winsys_icons.h"

namespace ost_test {

// Copies an icon's mask and colour bitmaps into row-by-row pixel vectors by selecting each in turn
// into one memory DC; when GetIconInfo fails it returns false with the output untouched.
bool icon_pixels(HICON icon, IconPixels* out) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    BITMAP shape{};
    GetObjectA(info.hbmColor, sizeof shape, &shape);
    out->width = shape.bmWidth;
    out->height = shape.bmHeight;
    out->mask.clear();
    out->colour.clear();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmMask);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) out->mask.push_back(GetPixel(dc, x, y) != 0 ? 1 : 0);
    SelectObject(dc, info.hbmColor);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) out->colour.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    // GetIconInfo hands over new copies of both bitmaps, so they are deleted here, once the DC no
    // longer has either selected.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return true;
}

}  // namespace ost_test
