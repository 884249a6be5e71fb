// Palettes: kept entries answered back, and palette-index colours drawing the
// selected palette's entries on the true-colour display.
#include <gtest/gtest.h>

#include <vector>

#include "support/winsys_harness.h"

namespace {

// Checks logical palettes through GDI calls: entries written and read back, nearest-colour
// searches, and palette-index brushes on a small memory canvas. The fixture builds one grey
// palette afresh for each test, so resizing or overwriting entries in one cannot disturb another.
// A palette affects drawing once it is selected into the DC.
class Palettes : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        // Twenty entries of grey levels 0, 10, 20, ...
        std::vector<uint8_t> bytes(sizeof(LOGPALETTE) + 19 * sizeof(PALETTEENTRY));
        // LOGPALETTE already holds one entry, so room for 19 more makes twenty.
        auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = 20;
        for (int i = 0; i < 20; ++i) {
            const BYTE v = static_cast<BYTE>(10 * i);
            lp->palPalEntry[i] = PALETTEENTRY{v, v, v, 0};
        }
        palette = CreatePalette(lp);
        ASSERT_NE(palette, nullptr);
    }
    HPALETTE palette = nullptr;
};

TEST_F(Palettes, EntriesAreKeptAndAnswered) {
    ASSERT_TRUE(ResizePalette(palette, 21));
    // Filled with ones first, so the zeros checked below must have been written by the call.
    PALETTEENTRY added{1, 1, 1, 1};
    EXPECT_EQ(GetPaletteEntries(palette, 20, 1, &added), 1u);
    EXPECT_EQ(added.peRed, 0);
    EXPECT_EQ(added.peFlags, 0);
    // With no buffer and a count of zero, the call answers the number of entries, now 21.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 21u);
    struct Case {
        COLORREF colour;
        UINT want;
    };
    // Entry 20 is black as entry 0 is, and pure red lies as near grey 80 as
    // grey 90: the lower index wins each tie.
    const Case nearest[] = {{RGB(0, 0, 0), 0}, {RGB(31, 31, 31), 3}, {RGB(14, 14, 14), 1}, {RGB(255, 0, 0), 8}};
    // 14 is 4 from grey 10 and 6 from grey 20, so entry 1 wins. For red the squared distances tie:
    // 175² + 2 * 80² and 165² + 2 * 90² are both 43425.
    for (const Case& c : nearest) EXPECT_EQ(GetNearestPaletteIndex(palette, c.colour), c.want) << std::hex << c.colour;
    PALETTEENTRY set[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    EXPECT_EQ(SetPaletteEntries(palette, 5, 2, set), 2u);
    PALETTEENTRY got[2] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 5, 2, got), 2u);
    // The second entry written from index 5 on, that is entry 6.
    EXPECT_EQ(got[1].peBlue, 6);
    HDC dc = winsys_canvas(4, 4);
    EXPECT_NE(SelectPalette(dc, palette, FALSE), nullptr);
    // A true-colour display has no hardware palette, so no entries are mapped, and none can be
    // read back below.
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 2, got), 0u);
}

TEST_F(Palettes, PaletteIndexColoursDrawTheSelectedEntry) {
    struct Case {
        const char* what;
        bool select;
        WORD index;
        COLORREF want;
    };
    const Case cases[] = {
        {"entry 2", true, 2, RGB(20, 20, 20)},
        {"no palette", false, 2, RGB(0, 0, 0)},
        {"beyond the palette", true, 40, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = winsys_canvas(4, 4);
        if (c.select) SelectPalette(dc, palette, FALSE);
        // The brush holds an index, not a colour; entry 2 becomes 10 * 2 = 20 in each channel.
        // Index 40 is past the last entry, 19.
        LOGBRUSH lb{BS_SOLID, PALETTEINDEX(c.index), 0};
        HBRUSH brush = CreateBrushIndirect(&lb);
        RECT r{0, 0, 4, 4};
        FillRect(dc, &r, brush);
        EXPECT_EQ(GetPixel(dc, 1, 1), c.want);
        DeleteObject(brush);
        DeleteDC(dc);
    }
    // Drawing after selecting a palette gives the same pixels as before.
    HDC plain = winsys_canvas(4, 4), with = winsys_canvas(4, 4);
    SelectPalette(with, palette, FALSE);
    RealizePalette(with);
    // An explicit RGB value is not looked up in the palette, so both canvases must agree.
    for (HDC dc : {plain, with}) SetPixel(dc, 2, 2, RGB(12, 34, 56));
    EXPECT_EQ(GetPixel(plain, 2, 2), GetPixel(with, 2, 2));
}

}  // namespace
