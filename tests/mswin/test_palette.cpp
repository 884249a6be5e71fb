// The application palette over a palette device of 256 entries, brush pairs,
// and colour resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwpalette.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"
#include "sm_alloc.h"

namespace {

// The reserved colours of the device: ten at each end of its palette.
constexpr PALETTEENTRY kLow[10] = {{0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},    {128, 128, 0, 0},
                                   {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0},  {192, 192, 192, 0},
                                   {192, 220, 192, 0}, {166, 202, 240, 0}};
constexpr PALETTEENTRY kHigh[10] = {{255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
                                    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
                                    {0, 255, 255, 0},   {255, 255, 255, 0}};

int g_device_size = 256;

int device_caps(int index) {
    switch (index) {
        case RASTERCAPS: return RC_PALETTE;
        case SIZEPALETTE: return g_device_size;
        case NUMRESERVED: return 20;
        case COLORRES: return 18;  // 6 bits per primary
        default: return 0;
    }
}
UINT device_entries(UINT start, UINT count, PALETTEENTRY* out) {
    for (UINT k = 0; k < count; ++k) {
        const int at = static_cast<int>(start + k);
        out[k] = at < 10 ? kLow[at] : at >= g_device_size - 10 ? kHigh[at - (g_device_size - 10)] : PALETTEENTRY{};
    }
    return count;
}
// A display of 15 bits: the low 3 bits of each primary are lost.
COLORREF device_nearest(COLORREF c) { return c & 0xF8F8F8; }

constexpr MwPaletteDevice kPaletteDevice = {device_caps, device_entries, device_nearest};
int no_palette_caps(int) { return 0; }
constexpr MwPaletteDevice kFifteenBits = {no_palette_caps, device_entries, device_nearest};

class DriverPalette : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        g_device_size = 256;
        mw_palette_device_set(&kPaletteDevice);
    }
    void TearDown() override {
        wc_palette_free();
        mw_palette_device_set(nullptr);
    }
};

TEST_F(DriverPalette, TrueColourDisplayHasNoPalette) {
    mw_palette_device_set(nullptr);
    EXPECT_EQ(mw_palette_create(), -14);
    EXPECT_EQ(wc_palette_in_use(), 0);
    EXPECT_EQ(wc_palette_rgb(1, 2, 3, 0), RGB(1, 2, 3));
    EXPECT_EQ(wc_palette_lookup(1, 2, 3), static_cast<COLORREF>(-1));
    COLORREF c = 0;
    ASSERT_EQ(wc_color_parse("10/20/30", 0, &c), 1);
    EXPECT_EQ(c, RGB(10, 20, 30));
}

TEST_F(DriverPalette, ColoursAreCountedRecycledAndMatchedAtTheResolution) {
    ASSERT_EQ(mw_palette_create(), 0);
    ASSERT_EQ(wc_palette_in_use(), 1);
    // The reserved colours: the first 20 entries, in use by nobody.
    EXPECT_EQ(wc_palette_color(PALETTEINDEX(13)), RGB(255, 0, 0));
    EXPECT_EQ(wc_palette_lookup(255, 0, 0), static_cast<COLORREF>(-1));

    const COLORREF green = wc_palette_rgb(10, 200, 30, 0);
    EXPECT_EQ(green, PALETTEINDEX(20));
    EXPECT_EQ(wc_palette_rgb(10, 200, 30, 0), green);
    EXPECT_EQ(wc_palette_use_count(20), 2);
    EXPECT_EQ(wc_palette_color(green), RGB(10, 200, 30));
    EXPECT_EQ(wc_palette_lookup(10, 200, 30), green);

    wc_palette_color_release(green, 0);
    wc_palette_color_release(green, 0);
    EXPECT_EQ(wc_palette_use_count(20), 0);
    EXPECT_EQ(wc_palette_color(green), 0u);  // a free entry has no colour
    wc_palette_color_release(green, 0);      // below 0: stays free
    EXPECT_EQ(wc_palette_use_count(20), 0);

    // A new colour takes the freed entry; one equal in its top 6 bits shares it.
    const COLORREF violet = wc_palette_rgb(90, 40, 250, 0);
    EXPECT_EQ(violet, PALETTEINDEX(20));
    EXPECT_EQ(wc_palette_color(violet), RGB(90, 40, 250));
    EXPECT_EQ(wc_palette_rgb(91, 42, 251, 0), violet);
    EXPECT_EQ(wc_palette_use_count(20), 2);
    // One bit above the resolution apart: a new entry.
    EXPECT_EQ(wc_palette_rgb(94, 40, 250, 0), PALETTEINDEX(21));
    // A reserved colour is used as it is.
    EXPECT_EQ(wc_palette_rgb(255, 0, 0, 0), PALETTEINDEX(13));
    EXPECT_EQ(wc_palette_use_count(13), 1);
    COLORREF parsed = 0;
    ASSERT_EQ(wc_color_parse(" 90 / 40 / 250 ", 0, &parsed), 1);
    EXPECT_EQ(parsed, violet);
    EXPECT_EQ(wc_palette_use_count(20), 3);
}

TEST_F(DriverPalette, SuspendedCountingAndTheComplement) {
    ASSERT_EQ(mw_palette_create(), 0);
    wc_palette_counting_suspend(1);
    const COLORREF c = wc_palette_rgb(10, 200, 30, 0);
    EXPECT_EQ(wc_palette_use_count(20), -1);  // taken, no use counted
    wc_palette_counting_suspend(0);
    EXPECT_EQ(wc_palette_rgb(10, 200, 30, 0), c);
    EXPECT_EQ(wc_palette_use_count(20), 1);
    // With the flag the complement gets an entry too, and is released with it.
    const COLORREF orange = wc_palette_rgb(200, 100, 20, 1);
    EXPECT_EQ(orange, PALETTEINDEX(21));
    EXPECT_EQ(wc_palette_use_count(21), 1);
    EXPECT_EQ(wc_palette_use_count(22), 1);
    wc_palette_color_release(orange, 1);
    EXPECT_EQ(wc_palette_use_count(21), 0);
    EXPECT_EQ(wc_palette_use_count(22), 0);
}

TEST_F(DriverPalette, AFullPaletteGivesTheNearestEntry) {
    g_device_size = 22;  // room for two colours of our own
    ASSERT_EQ(mw_palette_create(), 0);
    EXPECT_EQ(wc_palette_rgb(10, 200, 30, 0), PALETTEINDEX(20));
    EXPECT_EQ(wc_palette_rgb(90, 40, 250, 0), PALETTEINDEX(21));
    EXPECT_EQ(wc_palette_rgb(12, 190, 40, 0), PALETTEINDEX(20));
    EXPECT_EQ(wc_palette_use_count(20), 2);
}

TEST_F(DriverPalette, BrushPairs) {
    // Without palette the second brush has the colour the display shows.
    mw_palette_device_set(&kFifteenBits);
    EXPECT_EQ(mw_palette_create(), -14);
    MwBrushPair pair;
    wc_brush_pair_make(RGB(13, 14, 15), &pair, 0);
    ASSERT_NE(pair.brushes[0], nullptr);
    EXPECT_EQ(pair.descriptions[0].lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(pair.descriptions[0].lbColor, RGB(13, 14, 15));
    EXPECT_EQ(pair.descriptions[1].lbColor, RGB(8, 8, 8));
    wc_brush_pair_release(0, &pair);
    EXPECT_EQ(pair.brushes[0], nullptr);
    EXPECT_EQ(pair.brushes[1], nullptr);
    mw_palette_device_set(&kPaletteDevice);
    mw_palette_create();
    wc_brush_pair_release(0, &pair);  // nothing held: nothing happens

    // On the palette device both brushes have the palette colour, whose use
    // the pair counts and gives back at the next pending release.
    wc_brush_pair_from_text("10/200/30", 0, 0, 0, &pair, nullptr);
    EXPECT_EQ(pair.descriptions[0].lbColor, PALETTEINDEX(20));
    EXPECT_EQ(pair.descriptions[1].lbColor, PALETTEINDEX(20));
    EXPECT_EQ(pair.brushes[0], pair.brushes[1]);  // one description, one cached brush
    EXPECT_EQ(wc_palette_use_count(20), 2);
    wc_brush_pair_release(0, &pair);
    EXPECT_EQ(wc_palette_use_count(20), 2);
    wc_palette_release_pending();
    EXPECT_EQ(wc_palette_use_count(20), 1);

    // A text that does not resolve leaves the pair alone.
    MwBrushPair kept;
    wc_brush_pair_null(&kept);
    const HBRUSH null_brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    EXPECT_EQ(kept.brushes[0], null_brush);
    wc_brush_pair_from_text("red", 0, 0, 0, &kept, nullptr);
    EXPECT_EQ(kept.brushes[0], null_brush);
    EXPECT_EQ(kept.brushes[1], null_brush);
    EXPECT_EQ(kept.descriptions[0].lbColor, 0u);
}

TEST_F(DriverPalette, SelectedIntoDeviceContexts) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(wc_palette_select(dc), nullptr);  // no palette: nothing selected
    EXPECT_EQ(wc_palette_realize(nullptr), 0);
    ASSERT_EQ(mw_palette_create(), 0);
    HPALETTE previous = wc_palette_select(dc);
    EXPECT_EQ(previous, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
    EXPECT_EQ(SelectPalette(dc, previous, FALSE), wc_palette_handle());
    DeleteDC(dc);
}

TEST_F(DriverPalette, StartUpMakesThePaletteWhenTheFileAsksForIt) {
    const struct {
        const char* value;  // null: no PaletteUse key
        bool palette_device;
        int want;
    } cases[] = {
        {nullptr, true, 1}, {"full", true, 1}, {"FRIENDLY", true, 1}, {"Enable", true, 1},
        {"Disable", true, 0}, {"yes", true, 0},  {"Full", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
        mswin_test_fresh();
        mw_palette_device_set(c.palette_device ? &kPaletteDevice : nullptr);
        ost_test::TempDir dir;
        std::string text = "[Ostrivans Options]\nFrameTitle=Palette\n";
        if (c.value != nullptr) text += std::string("PaletteUse=") + c.value + "\n";
        const std::string ini = dir.write("app.ini", text);
        ASSERT_EQ(mswin_test_start(ini.c_str()), 0);
        EXPECT_EQ(wc_palette_in_use(), c.want);
        mswin_test_forget();
        EXPECT_EQ(wc_palette_in_use(), 0);  // freed at shut-down
    }
}

TEST(DriverElementColours, TriplesOfTheElementsAttribute) {
    mswin_test_fresh();
    PiGlobals& g = pi_globals();
    char* saved[PI_COLOUR_TEXT_COUNT];
    std::copy(std::begin(g.colour_texts), std::end(g.colour_texts), saved);
    char green[] = "0/128/0";
    char white[] = "WindowBackground";  // a name: no colour of its own here
    for (char*& t : g.colour_texts) t = nullptr;
    g.colour_texts[2] = green;
    g.colour_texts[7] = white;
    ElementRecord element{};
    ItemRef ref{};
    ref.kind = REF_ELEMENT;
    ref.object = &element;
    ref.attribute = GREEN | B_WHITE;
    MwElementColours got;
    EXPECT_EQ(wc_element_colors(&ref, &got), 1);
    EXPECT_EQ(got.mode, 2);
    EXPECT_EQ(got.foreground, RGB(0, 128, 0));
    LOGBRUSH brush{};
    ASSERT_NE(got.foreground_brush, nullptr);
    GetObjectA(got.foreground_brush, sizeof brush, &brush);
    EXPECT_EQ(brush.lbColor, RGB(0, 128, 0));
    EXPECT_EQ(got.background_brush, nullptr);
    MwElementColours none;
    ref.kind = REF_VARIABLE;
    EXPECT_EQ(wc_element_colors(&ref, &none), 0);
    EXPECT_EQ(none.mode, 0);
    std::copy(std::begin(saved), std::end(saved), g.colour_texts);
}

TEST(DriverColourResolve, ResolvesEachKind) {
    // A blue form, a form without a colour, a yellow box on the blue form and
    // a box that inherits its background from the blue form.
    MwFormRecord blue_form, plain_form;
    blue_form.background.descriptions[0] = LOGBRUSH{BS_SOLID, RGB(0, 0, 255), 0};
    blue_form.background.brushes[0] = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    MwGraphNode yellow_box{}, clear_box{};
    yellow_box.form = &blue_form;
    yellow_box.fill = LOGBRUSH{BS_SOLID, RGB(255, 255, 0), 0};
    clear_box.form = &blue_form;
    clear_box.colour_flags = MW_COLOUR_BG_INHERITED;
    clear_box.frame_box = true;  // no container above it
    const struct {
        const char* what;
        const char* text;
        int flags;
        void* object;
        int foreground;
        int want;
        COLORREF colour;
    } cases[] = {
        {"background name", "ButtonFace", MW_COLOUR_BG_SYSTEM, nullptr, 0, 1, GetSysColor(COLOR_BTNFACE)},
        {"name in lower case", "buttonface", MW_COLOUR_BG_SYSTEM, nullptr, 0, 0, 0},
        {"empty name", "", MW_COLOUR_BG_SYSTEM, nullptr, 0, 0, 0},
        {"foreground name", "WindowText", MW_COLOUR_FG_SYSTEM, nullptr, 1, 1, GetSysColor(COLOR_WINDOWTEXT)},
        {"foreground flag on a background", "1/2/3", MW_COLOUR_FG_SYSTEM, nullptr, 0, 1, RGB(1, 2, 3)},
        {"triple", "255/0/0", 0, nullptr, 1, 1, RGB(255, 0, 0)},
        {"a name without its flag", "ButtonFace", 0, nullptr, 0, 0, 0},
        {"the form's background", nullptr, MW_COLOUR_BG_FORM, &blue_form, 0, 1, RGB(0, 0, 255)},
        {"a form without a colour", nullptr, MW_COLOUR_BG_FORM, &plain_form, 0, 1, GetSysColor(COLOR_WINDOW)},
        {"inherited from a coloured box", nullptr, MW_COLOUR_BG_INHERITED, &yellow_box, 0, 1, RGB(255, 255, 0)},
        {"inherited through a clear box", nullptr, MW_COLOUR_BG_INHERITED, &clear_box, 0, 1, RGB(0, 0, 255)},
        {"inherited without object", "4/5/6", MW_COLOUR_BG_INHERITED, nullptr, 0, 1, RGB(4, 5, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COLORREF got = 0;
        EXPECT_EQ(wc_color_resolve(c.text, c.flags, c.object, 0, c.foreground, &got), c.want);
        if (c.want != 0) {
            EXPECT_EQ(got, c.colour);
        }
    }
}

}  // namespace

namespace {

// With a palette the colour texts come from the palette's section and its
// defaults, and each takes its palette entry.
TEST_F(DriverPalette, ColourTextsWithAPaletteComeFromItsSectionAndTakeTheirEntries) {
    ost_test::TempDir dir;
    const std::string ini =
        dir.write("app.ini", "[Ostrivans PaletteColors]\nred=9/8/7\n[Ostrivans NoPaletteColors]\nred=1/2/3\n");
    ASSERT_EQ(mswin_test_start(ini.c_str()), 0);
    ASSERT_EQ(wc_palette_in_use(), 1);
    char* slots[PI_COLOUR_TEXT_COUNT] = {};
    ASSERT_EQ(wc_driver_entry(PI_OP_COLOUR_TEXTS, PI_COLOUR_TEXT_COUNT, slots), 0);
    EXPECT_STREQ(slots[0], "128/128/128");
    EXPECT_STREQ(slots[1], "0/0/191");
    EXPECT_STREQ(slots[4], "9/8/7");
    EXPECT_STREQ(slots[7], "191/191/191");
    EXPECT_NE(wc_palette_lookup(0, 0, 191), static_cast<COLORREF>(-1));
    EXPECT_NE(wc_palette_lookup(9, 8, 7), static_cast<COLORREF>(-1));
    mswin_test_forget();
    for (char* text : slots) sm_ffree(text);
}

}  // namespace

namespace {

// A brush pair counts one use of its colour's entry; its release, with the
// complement flag, gives back a use of the colour's entry and of the
// complement's at the next pending release.
TEST_F(DriverPalette, ABrushPairCountsItsColourOnceAndItsReleaseGivesBackTheComplementToo) {
    ASSERT_EQ(mw_palette_create(), 0);
    const COLORREF colour = wc_palette_rgb(10, 200, 30, 1);
    ASSERT_TRUE(mw_is_palette_index(colour));
    const COLORREF complement = wc_palette_lookup(200, 10, 180);
    ASSERT_NE(complement, static_cast<COLORREF>(-1));
    const int entry = static_cast<int>(colour & 0xFFFF);
    const int other = static_cast<int>(complement & 0xFFFF);
    ASSERT_NE(entry, other);
    struct Step {
        const char* what;
        int entry_count;
        int other_count;
    };
    EXPECT_EQ(wc_palette_use_count(entry), 1);
    EXPECT_EQ(wc_palette_use_count(other), 1);
    MwBrushPair pair;
    wc_brush_pair_make(colour, &pair, 1);
    const Step made{"made", 2, 1};
    EXPECT_EQ(wc_palette_use_count(entry), made.entry_count) << made.what;
    EXPECT_EQ(wc_palette_use_count(other), made.other_count) << made.what;
    wc_brush_pair_release(1, &pair);
    const Step queued{"released, not yet given back", 2, 1};
    EXPECT_EQ(wc_palette_use_count(entry), queued.entry_count) << queued.what;
    EXPECT_EQ(wc_palette_use_count(other), queued.other_count) << queued.what;
    wc_palette_release_pending();
    const Step given{"given back", 1, 0};
    EXPECT_EQ(wc_palette_use_count(entry), given.entry_count) << given.what;
    EXPECT_EQ(wc_palette_use_count(other), given.other_count) << given.what;
}

}  // namespace
