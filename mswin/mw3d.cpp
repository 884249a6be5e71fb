// The 3-D look and colour arithmetic (see mw3d.h).
#include "mswin/mw3d.h"

#include <algorithm>

namespace {

// The order must match MW3D_HIGHLIGHT, MW3D_FACE, MW3D_SHADOW and MW3D_FRAME, which index the
// arrays filled from this table.
constexpr int kSystemColours[4] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_WINDOWFRAME};

struct ColourSet {
    COLORREF colour[4] = {0, 0, 0, 0};
    HBRUSH brush[4] = {nullptr, nullptr, nullptr, nullptr};
};
ColourSet g_set;

void build() {
    for (int k = 0; k < 4; ++k) {
        g_set.colour[k] = GetSysColor(kSystemColours[k]);
        g_set.brush[k] = CreateSolidBrush(g_set.colour[k]);
    }
}

// With no text, ETO_OPAQUE just paints the rectangle in the context's background colour, so
// callers choose the colour with SetBkColor and need no brush. Right and bottom are exclusive.
void fill(HDC dc, int left, int top, int right, int bottom) {
    const RECT r{left, top, right, bottom};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

void mw3d_init() {
    for (HBRUSH& b : g_set.brush) b = nullptr;
    build();
}

// Nulling the handles lets a second call do nothing. The colour values stay, so mw3d_color still
// answers afterwards.
void mw3d_free() {
    for (HBRUSH& b : g_set.brush) {
        if (b != nullptr) DeleteObject(b);
        b = nullptr;
    }
}

void mw3d_syscolor_change() {
    mw3d_free();
    build();
}

COLORREF mw3d_color(int index) { return index >= 0 && index < 4 ? g_set.colour[index] : 0; }

// The right and bottom lines go last, so the second colour takes the top-right and bottom-left
// corners. For {0, 0, 10, 10} those lines lie at x = 9 and y = 9.
void mw3d_edge(HDC dc, const RECT& r, int top_left, int bottom_right, int sides) {
    const COLORREF previous = SetBkColor(dc, mw3d_color(top_left));
    if ((sides & MW3D_TOP_BOTTOM) != 0) fill(dc, r.left, r.top, r.right, r.top + 1);
    if ((sides & MW3D_LEFT_RIGHT) != 0) fill(dc, r.left, r.top, r.left + 1, r.bottom);
    if (bottom_right != top_left) SetBkColor(dc, mw3d_color(bottom_right));
    if ((sides & MW3D_LEFT_RIGHT) != 0) fill(dc, r.right - 1, r.top, r.right, r.bottom);
    if ((sides & MW3D_TOP_BOTTOM) != 0) fill(dc, r.left, r.bottom - 1, r.right, r.bottom);
    SetBkColor(dc, previous);
}

void mw3d_raised(HDC dc, const RECT& r) {
    const RECT outside{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    mw3d_edge(dc, outside, MW3D_HIGHLIGHT, MW3D_SHADOW, MW3D_TOP_BOTTOM | MW3D_LEFT_RIGHT);
}

void mw3d_sunken(HDC dc, const RECT& r) {
    const RECT outside{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    mw3d_edge(dc, outside, MW3D_SHADOW, MW3D_HIGHLIGHT, MW3D_TOP_BOTTOM | MW3D_LEFT_RIGHT);
}

// Two one-pixel frames, offset by one: for {10, 10, 20, 20} the shadow's vertical lines lie at x =
// 9 and 19, the highlight's at 10 and 20. The highlight is drawn second and wins where they cross.
void mw3d_etched(HDC dc, const RECT& r, int sides) {
    const RECT groove{r.left - 1, r.top - 1, r.right, r.bottom};
    mw3d_edge(dc, groove, MW3D_SHADOW, MW3D_SHADOW, sides);
    const RECT ridge{r.left, r.top, r.right + 1, r.bottom + 1};
    mw3d_edge(dc, ridge, MW3D_HIGHLIGHT, MW3D_HIGHLIGHT, sides);
}

// The set keeps ownership: the caller must not delete the brush, and must ask again after a system
// colour change, which replaces it.
HBRUSH mw3d_face_brush(HDC dc) {
    SetBkColor(dc, g_set.colour[MW3D_FACE]);
    return g_set.brush[MW3D_FACE];
}

// ---- Colour arithmetic ---------------------------------------------------------------------

void mw_rgb_to_hls(COLORREF colour, uint16_t* hue, uint16_t* lightness, uint16_t* saturation) {
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const int max = std::max({r, g, b}), min = std::min({r, g, b});
    const int l = (max + min) / 2;
    *lightness = static_cast<uint16_t>(l);
    if (max == min) {
        *hue = 0;
        *saturation = 0;
        return;
    }
    const double span = max - min;
    *saturation = static_cast<uint16_t>(l <= 127 ? 255.0 * span / (max + min) : 255.0 * span / (510 - max - min));
    double h = 0;
    if (r == max) {
        h = (g - b) / span;
    } else if (g == max) {
        h = (b - r) / span + 2;
    } else {
        h = (r - g) / span + 4;
    }
    // More blue than green under a red maximum gives a negative angle: (255, 0, 128) yields about
    // -30.1, stored as 329.
    const double degrees = h * 60;
    *hue = static_cast<uint16_t>(degrees < 0 ? static_cast<int>(degrees + 360) : static_cast<int>(degrees));
}

int mw_hls_value(double m1, double m2, int h) {
    if (h > 360) h -= 360;
    if (h < 0) h += 360;
    if (h < 60) return static_cast<int>(m1 + (m2 - m1) * h / 60);
    if (h < 180) return static_cast<int>(m2);
    if (h < 240) return static_cast<int>(m1 + (m2 - m1) * (240 - h) / 60);
    return static_cast<int>(m1);
}

void mw_hls_to_rgb(COLORREF* colour, int hue, int lightness, int saturation) {
    const double l = lightness, s = saturation;
    // m2 is the largest channel, m1 the smallest, and their mean is the lightness. Pure red has
    // its lightness cut from 127.5 to 127, so it comes back as 254, 0, 0.
    const double m2 = lightness <= 127 ? l * (s / 255 + 1) : l + s - l * s / 255;
    const double m1 = 2 * l - m2;
    if (saturation == 0) {
        const int v = lightness & 0xFF;
        *colour = RGB(v, v, v);
        return;
    }
    const int red = mw_hls_value(m1, m2, hue + 120) & 0xFF;
    const int green = mw_hls_value(m1, m2, hue) & 0xFF;
    const int blue = mw_hls_value(m1, m2, hue - 120) & 0xFF;
    *colour = static_cast<COLORREF>(red | green << 8 | blue << 16);
}

COLORREF mw_color_derive(COLORREF colour, int mode) {
    uint16_t h = 0, l = 0, s = 0;
    mw_rgb_to_hls(colour, &h, &l, &s);
    int hue = h, light = l, sat = s;
    switch (mode) {
        case 1:
            // The darkest colours have no room for a darker shadow and get a lighter one: 200
            // becomes 104, 150 becomes 86, 40 becomes 0, but 20 becomes 64.
            light = l > 192 ? l - 96 : l > 64 ? l - 64 : l > 32 ? 0 : 64;
            break;
        case 2:
            light = l < 160 ? l + 96 : l < 240 ? 255 : 192;
            break;
        case 0:
            hue = h + 180;
            if (hue > 360) hue -= 360;
            if (s == 0) {
                sat = 0;
                // Mirroring a middle grey would land close to it, as 120 on 135, so greys from 96
                // to 160 move by half the range instead: 120 becomes 247.
                if (l < 96 || l > 160) {
                    light = 255 - l;
                } else {
                    light = l < 128 ? l + 127 : l - 128;
                }
            } else {
                // These tests read the original l and s, so the steps add up: l = 40, s = 50
                // becomes 136 and 146.
                if (s < 64) sat += 64;
                if (l < 64) light += 64;
                if (l + s < 128) {
                    light += 32;
                    sat += 32;
                }
                if (l >= 192) light -= 64;
            }
            break;
        default:
            return 0;
    }
    COLORREF result = 0;
    mw_hls_to_rgb(&result, hue, light, sat);
    return result;
}
