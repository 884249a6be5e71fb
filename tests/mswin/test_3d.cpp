// The 3-D look and colour arithmetic.
#include <gtest/gtest.h>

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

}  // namespace
