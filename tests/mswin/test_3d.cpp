// The 3-D look and colour arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "mswin/mw3d.h"
#include "support/mswin_harness.h"
#include "support/winsys_harness.h"

namespace {

struct HlsCase {
    const char* what;
    COLORREF colour;
    int hue, lightness, saturation;
};
const HlsCase kHls[] = {
    {"pure red", RGB(255, 0, 0), 0, 127, 255},
    {"mid grey", RGB(128, 128, 128), 0, 128, 0},
    {"pure blue", RGB(0, 0, 255), 240, 127, 255},
    {"magenta-ish red", RGB(255, 0, 128), 329, 127, 255},
};

TEST(DriverColours, RgbToHls) {
    for (const HlsCase& c : kHls) {
        SCOPED_TRACE(c.what);
        uint16_t h = 0, l = 0, s = 0;
        mw_rgb_to_hls(c.colour, &h, &l, &s);
        EXPECT_EQ(h, c.hue);
        EXPECT_EQ(l, c.lightness);
        EXPECT_EQ(s, c.saturation);
    }
}

int lightness_of(COLORREF colour) {
    uint16_t h = 0, l = 0, s = 0;
    mw_rgb_to_hls(colour, &h, &l, &s);
    return l;
}

struct DeriveCase {
    const char* what;
    COLORREF colour;
    int mode;
    int want_lightness;
};
const DeriveCase kDerived[] = {
    {"contrast of black", RGB(0, 0, 0), 0, 255},
    {"contrast of mid grey", RGB(128, 128, 128), 0, 0},
    {"shadow of white", RGB(255, 255, 255), 1, 159},
    {"highlight of white", RGB(255, 255, 255), 2, 192},
};

TEST(DriverColours, DerivedColours) {
    for (const DeriveCase& c : kDerived) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lightness_of(mw_color_derive(c.colour, c.mode)), c.want_lightness);
    }
    EXPECT_EQ(mw_color_derive(RGB(0, 0, 0), 0), RGB(255, 255, 255));
    EXPECT_EQ(mw_color_derive(RGB(200, 10, 10), 3), RGB(0, 0, 0));
}

// The contrasting colour of a coloured (not grey) colour: the hue turned
// half round, saturation and lightness moved by steps that each test the
// given colour's values, not the values already moved.
struct ContrastCase {
    const char* what;
    COLORREF colour;
    COLORREF want;
};
const ContrastCase kContrasts[] = {
    // L 35, S 36: S gains 64, L gains 64, and both gain 32 more (L + S < 128).
    {"dark and dull", RGB(40, 30, 30), RGB(66, 195, 195)},
    // L 227, S 255: only L loses 64.
    {"light and pure", RGB(255, 200, 200), RGB(71, 255, 255)},
    // Greys: 255 - L outside 96..160, L + 127 below 128, L - 128 from 128.
    {"dark grey", RGB(60, 60, 60), RGB(195, 195, 195)},
    {"grey 100", RGB(100, 100, 100), RGB(227, 227, 227)},
    {"grey 140", RGB(140, 140, 140), RGB(12, 12, 12)},
};

TEST(DriverColours, ContrastsOfColoursAndGreys) {
    for (const ContrastCase& c : kContrasts) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mw_color_derive(c.colour, 0), c.want);
    }
}

TEST(DriverColours, HueWrapsAround) {
    // Hue 270 with 120 added is 390, taken as 30: halfway up the rising ramp.
    EXPECT_EQ(mw_hls_value(0, 60, 390), 30);
    EXPECT_EQ(mw_hls_value(0, 60, 30), 30);
    EXPECT_EQ(mw_hls_value(0, 60, -60), 0);
}

TEST(DriverColours, RgbSurvivesTheRoundTrip) {
    for (COLORREF c : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(128, 128, 128)}) {
        uint16_t h = 0, l = 0, s = 0;
        mw_rgb_to_hls(c, &h, &l, &s);
        COLORREF back = 0;
        mw_hls_to_rgb(&back, h, l, s);
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((c >> shift) & 0xFF), b = static_cast<int>((back >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - b), 2) << std::hex << c << " " << back;
        }
    }
}

TEST(DriverColours, ARaisedFrameLiesOnePixelOutside) {
    mswin_test_fresh();
    mw3d_init();
    HDC dc = winsys_canvas(40, 40, RGB(1, 2, 3));
    const RECT r{10, 10, 20, 20};
    mw3d_raised(dc, r);
    const COLORREF highlight = mw3d_color(MW3D_HIGHLIGHT), shadow = mw3d_color(MW3D_SHADOW);
    EXPECT_EQ(GetPixel(dc, 9, 9), highlight);    // top-left corner, outside
    EXPECT_EQ(GetPixel(dc, 15, 9), highlight);   // top edge
    EXPECT_EQ(GetPixel(dc, 9, 15), highlight);   // left edge
    EXPECT_EQ(GetPixel(dc, 20, 15), shadow);     // right edge
    EXPECT_EQ(GetPixel(dc, 15, 20), shadow);     // bottom edge
    EXPECT_EQ(GetPixel(dc, 15, 15), RGB(1, 2, 3));  // inside untouched
    DeleteDC(dc);
    mw3d_free();
    mswin_test_forget();
}

// The colour arithmetic worked out from its definition, step by step, in
// floating point where the definition says so; the driver must agree with it
// on every colour of a coarse cube, every mode included.
struct Hls {
    int h, l, s;
};
Hls hls_of(int r, int g, int b) {
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hls out{0, (mx + mn) / 2, 0};
    if (mx == mn) return out;
    const double d = mx - mn;
    out.s = out.l <= 127 ? static_cast<int>(255.0 * d / (mx + mn)) : static_cast<int>(255.0 * d / (510 - mx - mn));
    double h = 0;
    if (r == mx) {
        h = (g - b) / d;
    } else if (g == mx) {
        h = (b - r) / d + 2;
    } else {
        h = (r - g) / d + 4;
    }
    const double deg = h * 60;
    out.h = deg < 0 ? static_cast<int>(deg + 360) : static_cast<int>(deg);
    return out;
}
int channel_of(double m1, double m2, int h) {
    if (h > 360) h -= 360;
    if (h < 0) h += 360;
    if (h < 60) return static_cast<int>(m1 + (m2 - m1) * h / 60);
    if (h < 180) return static_cast<int>(m2);
    if (h < 240) return static_cast<int>(m1 + (m2 - m1) * (240 - h) / 60);
    return static_cast<int>(m1);
}
COLORREF rgb_of(int h, int l, int s) {
    const double m2 = l <= 127 ? l * (s / 255.0 + 1) : l + s - l * s / 255.0;
    const double m1 = 2.0 * l - m2;
    if (s == 0) return RGB(l & 0xFF, l & 0xFF, l & 0xFF);
    return RGB(channel_of(m1, m2, h + 120) & 0xFF, channel_of(m1, m2, h) & 0xFF, channel_of(m1, m2, h - 120) & 0xFF);
}
COLORREF derived_of(COLORREF c, int mode) {
    const Hls v = hls_of(GetRValue(c), GetGValue(c), GetBValue(c));
    int h = v.h, l = v.l, s = v.s;
    if (mode == 1) {
        l = v.l > 192 ? v.l - 96 : v.l > 64 ? v.l - 64 : v.l > 32 ? 0 : 64;
    } else if (mode == 2) {
        l = v.l < 160 ? v.l + 96 : v.l < 240 ? 255 : 192;
    } else if (mode == 0) {
        h = v.h + 180;
        if (h > 360) h -= 360;
        if (v.s == 0) {
            l = (v.l < 96 || v.l > 160) ? 255 - v.l : v.l < 128 ? v.l + 127 : v.l - 128;
        } else {
            if (v.s < 64) s += 64;
            if (v.l < 64) l += 64;
            if (v.l + v.s < 128) {
                l += 32;
                s += 32;
            }
            if (v.l >= 192) l -= 64;
        }
    } else {
        return RGB(0, 0, 0);
    }
    return rgb_of(h, l, s);
}

TEST(DriverColours, EveryColourOfACubeFollowsTheArithmetic) {
    int wrong = 0;
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                const COLORREF c = RGB(r, g, b);
                const Hls want = hls_of(r, g, b);
                uint16_t h = 0, l = 0, s = 0;
                mw_rgb_to_hls(c, &h, &l, &s);
                if (h != want.h || l != want.l || s != want.s) {
                    if (++wrong < 5) ADD_FAILURE() << "hls of " << r << "/" << g << "/" << b;
                }
                COLORREF back = 0;
                mw_hls_to_rgb(&back, want.h, want.l, want.s);
                if (back != rgb_of(want.h, want.l, want.s)) {
                    if (++wrong < 5) ADD_FAILURE() << "rgb of hls of " << r << "/" << g << "/" << b;
                }
                for (int mode : {0, 1, 2, 3, -1}) {
                    if (mw_color_derive(c, mode) != derived_of(c, mode)) {
                        if (++wrong < 5) ADD_FAILURE() << "mode " << mode << " of " << r << "/" << g << "/" << b;
                    }
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Boundaries of the steps, each on the side the definition puts it.
struct BoundaryCase {
    const char* what;
    COLORREF colour;
    int mode;
    int want_lightness;
};
const BoundaryCase kBoundaries[] = {
    {"shadow: lightness 193 loses 96", RGB(193, 193, 193), 1, 97},
    {"shadow: lightness 192 loses 64", RGB(192, 192, 192), 1, 128},
    {"shadow: lightness 65 loses 64", RGB(65, 65, 65), 1, 1},
    {"shadow: lightness 64 becomes 0", RGB(64, 64, 64), 1, 0},
    {"shadow: lightness 33 becomes 0", RGB(33, 33, 33), 1, 0},
    {"shadow: lightness 32 becomes 64", RGB(32, 32, 32), 1, 64},
    {"highlight: lightness 159 gains 96", RGB(159, 159, 159), 2, 255},
    {"highlight: lightness 160 becomes 255", RGB(160, 160, 160), 2, 255},
    {"highlight: lightness 240 becomes 192", RGB(240, 240, 240), 2, 192},
    {"contrast: grey 95 becomes 160", RGB(95, 95, 95), 0, 160},
    {"contrast: grey 96 gains 127", RGB(96, 96, 96), 0, 223},
    {"contrast: grey 127 gains 127", RGB(127, 127, 127), 0, 254},
    {"contrast: grey 160 loses 128", RGB(160, 160, 160), 0, 32},
    {"contrast: grey 161 becomes 94", RGB(161, 161, 161), 0, 94},
};

TEST(DriverColours, StepsTurnAtTheirBoundaries) {
    for (const BoundaryCase& c : kBoundaries) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lightness_of(mw_color_derive(c.colour, c.mode)), c.want_lightness);
    }
}

// Edges by sides: bit 0 top and bottom, bit 1 left and right; the top-left
// colour on top and left, the bottom-right colour on right and bottom; the
// context's background colour comes back as it was.
struct EdgeCase {
    const char* what;
    int sides;
    bool top, left, right, bottom;
};
const EdgeCase kEdges[] = {
    {"top and bottom", MW3D_TOP_BOTTOM, true, false, false, true},
    {"left and right", MW3D_LEFT_RIGHT, false, true, true, false},
    {"all four", MW3D_TOP_BOTTOM | MW3D_LEFT_RIGHT, true, true, true, true},
    {"none", 0, false, false, false, false},
};

TEST(DriverColours, EdgesDrawTheSidesAsked) {
    mswin_test_fresh();
    mw3d_init();
    const COLORREF back = RGB(1, 2, 3);
    const COLORREF tl = mw3d_color(MW3D_HIGHLIGHT), br = mw3d_color(MW3D_FRAME);
    for (const EdgeCase& c : kEdges) {
        SCOPED_TRACE(c.what);
        HDC dc = winsys_canvas(40, 40, back);
        SetBkColor(dc, RGB(9, 9, 9));
        const RECT r{10, 10, 20, 20};
        mw3d_edge(dc, r, MW3D_HIGHLIGHT, MW3D_FRAME, c.sides);
        EXPECT_EQ(GetPixel(dc, 15, 10), c.top ? tl : back);
        EXPECT_EQ(GetPixel(dc, 10, 15), c.left ? tl : back);
        EXPECT_EQ(GetPixel(dc, 19, 15), c.right ? br : back);
        EXPECT_EQ(GetPixel(dc, 15, 19), c.bottom ? br : back);
        EXPECT_EQ(GetPixel(dc, 15, 15), back);
        EXPECT_EQ(GetPixel(dc, 15, 20), back);
        EXPECT_EQ(GetBkColor(dc), RGB(9, 9, 9));
        DeleteDC(dc);
    }
    mw3d_free();
    mswin_test_forget();
}

// An etched frame: shadow on the rectangle moved out to the left and top,
// highlight on the one moved out to the right and bottom (drawn second).
TEST(DriverColours, AnEtchedFrameIsShadowThenHighlight) {
    mswin_test_fresh();
    mw3d_init();
    const COLORREF back = RGB(1, 2, 3);
    const COLORREF hi = mw3d_color(MW3D_HIGHLIGHT), sh = mw3d_color(MW3D_SHADOW);
    HDC dc = winsys_canvas(40, 40, back);
    mw3d_etched(dc, RECT{10, 10, 20, 20}, MW3D_TOP_BOTTOM | MW3D_LEFT_RIGHT);
    // Shadow rectangle 9,9-20,20: top row y 9, left column x 9, right x 19,
    // bottom y 19; highlight rectangle 10,10-21,21: top y 10, left x 10,
    // right x 20, bottom y 20.
    EXPECT_EQ(GetPixel(dc, 15, 9), sh);
    EXPECT_EQ(GetPixel(dc, 9, 15), sh);
    EXPECT_EQ(GetPixel(dc, 15, 10), hi);
    EXPECT_EQ(GetPixel(dc, 10, 15), hi);
    EXPECT_EQ(GetPixel(dc, 19, 15), sh);
    EXPECT_EQ(GetPixel(dc, 15, 19), sh);
    EXPECT_EQ(GetPixel(dc, 20, 15), hi);
    EXPECT_EQ(GetPixel(dc, 15, 20), hi);
    EXPECT_EQ(GetPixel(dc, 15, 15), back);
    DeleteDC(dc);
    // Only the top and bottom: no column is drawn.
    dc = winsys_canvas(40, 40, back);
    mw3d_etched(dc, RECT{10, 10, 20, 20}, MW3D_TOP_BOTTOM);
    EXPECT_EQ(GetPixel(dc, 15, 9), sh);
    EXPECT_EQ(GetPixel(dc, 15, 20), hi);
    EXPECT_EQ(GetPixel(dc, 9, 15), back);
    EXPECT_EQ(GetPixel(dc, 20, 15), back);
    DeleteDC(dc);
    mw3d_free();
    mswin_test_forget();
}

// The set follows the system colours, and the face brush comes with the
// face colour as the context's background.
TEST(DriverColours, TheSetFollowsTheSystemColours) {
    mswin_test_fresh();
    mw3d_init();
    const int which[] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_WINDOWFRAME};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mw3d_color(i), GetSysColor(which[i])) << i;
    HDC dc = winsys_canvas(4, 4);
    HBRUSH face = mw3d_face_brush(dc);
    ASSERT_NE(face, nullptr);
    LOGBRUSH lb{};
    ASSERT_NE(GetObject(face, sizeof lb, &lb), 0);
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
    DeleteDC(dc);
    mw3d_syscolor_change();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mw3d_color(i), GetSysColor(which[i])) << i;
    mw3d_free();
    mswin_test_forget();
}

}  // namespace
