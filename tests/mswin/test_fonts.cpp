// The GDI object cache and font names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwicons.h"
#include "mswin/mwlabel.h"
#include "mswin/mwpalette.h"
#include "pi/pidriver.h"
#include "screens/fonts.h"
#include "support/mswin_harness.h"

namespace {

// Checks the driver's shared font handles, its font names, and the colour, cursor, icon and
// palette helpers, mostly as tables of cases run through one loop. Fonts are acquired and released
// by their LOGFONT description, so a test keeps the description for as long as it holds the
// handle. Names go from text to parts, from parts to a canonical text, and from text into a
// LOGFONT. Tests that need a started driver begin with a fresh state and drop it at the end,
// because the driver's context is shared by the whole process.
class DriverFonts : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
    }
    void TearDown() override { mswin_test_forget(); }
    // Builds a description that differs from another only in its height. Zero-filling first gives
    // the unset fields and the rest of the face buffer fixed values. A negative lfHeight asks for
    // a character height rather than a cell height.
    static LOGFONTA arial(int height) {
        LOGFONTA f{};
        f.lfHeight = height;
        std::strcpy(f.lfFaceName, "Arial");
        return f;
    }
};

TEST_F(DriverFonts, OneDescriptionIsOneSharedHandle) {
    const LOGFONTA f = arial(-13);
    // The baseline for the last check: once the final holder is gone and the cache is purged, the
    // number of live GDI objects must be back here.
    const int live = winsys::gdi_object_count();
    HFONT a = mw_font_acquire(f);
    HFONT b = mw_font_acquire(f);
    EXPECT_EQ(a, b);
    EXPECT_EQ(mw_font_references(f), 2);
    mw_font_release(f);
    mw_gdi_cache_purge();
    EXPECT_EQ(mw_font_references(f), 1);  // one holder left: kept
    mw_font_release(f);
    mw_font_release(f);  // at 0 already: stays 0
    EXPECT_EQ(mw_font_references(f), 0);
    mw_gdi_cache_purge();
    // -1 means the cache has no entry for the description, while 0 means an entry without holders
    // that the next purge removes.
    EXPECT_EQ(mw_font_references(f), -1);
    EXPECT_EQ(winsys::gdi_object_count(), live);
}

// Expected parts of one name, with the size in tenths of a point, so 105 stands for 10.5 points; 0
// means the name gave no size.
struct SplitCase {
    const char* name;
    const char* face;
    int size;
    bool bold;
};
// Parts are taken from the end of the name, and size and style may come in either order. A part
// that is neither, such as 1a or the capitalised Bold, stays in the face together with its dash.
const SplitCase kSplits[] = {
    {"x-10.5", "x", 105, false}, {"x-1a", "x-1a", 0, false},      {"x-", "x", 0, false},
    {"Arial-12-bold", "Arial", 120, true}, {"Arial-Bold", "Arial-Bold", 0, false},
    {"Arial-bold-12", "Arial", 120, true},
};

TEST_F(DriverFonts, SplitsNames) {
    for (const SplitCase& c : kSplits) {
        SCOPED_TRACE(c.name);
        const MwFontName parts = mw_font_name_split(c.name);
        EXPECT_EQ(parts.face, c.face);
        EXPECT_EQ(parts.size, c.size);
        EXPECT_EQ(parts.bold, c.bold);
    }
    // A name longer than any working copy is split whole.
    const std::string long_name = std::string(400, 'f') + "-12-italic";
    // The face alone is far longer than a LOGFONT face name can hold, so splitting must not go
    // through a buffer of that size.
    const MwFontName parts = mw_font_name_split(long_name.c_str());
    EXPECT_EQ(parts.face, std::string(400, 'f'));
    EXPECT_EQ(parts.size, 120);
    EXPECT_TRUE(parts.italic);
}

// The canonical order puts the size before the style. Tenths are written only when needed: 120
// becomes 12 and 105 becomes 10.5.
TEST_F(DriverFonts, MakesCanonicalNames) {
    MwFontName parts;
    parts.face = "Arial";
    parts.size = 120;
    parts.bold = true;
    EXPECT_EQ(mw_font_name_make(parts), "Arial-12-bold");
    parts.size = 105;
    parts.bold = false;
    EXPECT_EQ(mw_font_name_make(parts), "Arial-10.5");
}

TEST_F(DriverFonts, ParsesNamesIntoLogfonts) {
    LOGFONTA f{};
    ASSERT_EQ(mw_font_parse_name(&f, "Arial-10"), 1);
    // At 96 dots per inch, 10 points are 96 * 10 / 72 = 13.3 pixels, cut to 13 and negated to ask
    // for the character height.
    EXPECT_EQ(f.lfHeight, -13);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_STREQ(f.lfFaceName, "Arial");
    LOGFONTA b{};
    ASSERT_EQ(mw_font_parse_name(&b, "Arial-bold"), 1);
    EXPECT_EQ(b.lfWeight, 700);
    LOGFONTA none{};
    // A face that is not installed is refused instead of being replaced by a similar font, and an
    // empty name is refused too.
    EXPECT_EQ(mw_font_parse_name(&none, "NoSuchFaceAnywhere-10"), 0);
    EXPECT_EQ(mw_font_parse_name(&none, ""), 0);
}

// The second number is the stock id of the fixed-pitch font that goes with the named one: 16 is
// SYSTEM_FIXED_FONT and 11 is ANSI_FIXED_FONT.
struct StockCase {
    const char* name;
    int id;
    int fixed;
};
// The lower-case entry shows that stock names match without regard to case, unlike the style
// suffixes of font names.
const StockCase kStocks[] = {{"default_gui_font", 17, 16}, {"SYSTEM_FONT", 13, 16}, {"ANSI_VAR_FONT", 12, 11}};

TEST_F(DriverFonts, StockFontNames) {
    for (const StockCase& c : kStocks) {
        SCOPED_TRACE(c.name);
        int id = 0, fixed = 0;
        ASSERT_EQ(wc_stock_font_find(c.name, &id, &fixed), 1);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(fixed, c.fixed);
    }
    // An unknown name answers 0, and the caller may then pass null for both results.
    EXPECT_EQ(wc_stock_font_find("Arial", nullptr, nullptr), 0);
}

TEST_F(DriverFonts, ApplicationFontAndCellSize) {
    EXPECT_EQ(wc_driver_entry(PI_OP_FONTS_LOAD, 0, nullptr), 0);
    EXPECT_EQ(mw_context().default_font, GetStockObject(DEFAULT_GUI_FONT));
    PiCellSize cell{};
    EXPECT_EQ(wc_driver_entry(PI_OP_CELL_SIZE, 0, &cell), 0);
    EXPECT_GT(cell.width, 0);
    EXPECT_GT(cell.height, 0);
}

}  // namespace

namespace {

// Only the name item is set, so face, size and weight must all come from splitting it. The name
// itself is then rewritten in canonical order, from Arial-bold-12 to Arial-12-bold.
TEST_F(DriverFonts, DescriptorWithoutFaceTakesThePartsOfItsName) {
    const int d = font_desc_new();
    ASSERT_NE(d, 0);
    ASSERT_EQ(font_desc_set(d, FONT_DEVICE, 0, "Arial-bold-12"), 0);
    EXPECT_EQ(wc_driver_entry(PI_OP_FONT_NORMALISE, d, nullptr), 0);
    const char* face = nullptr;
    const char* name = nullptr;
    int size = 0, bold = 0;
    font_desc_get(d, FONT_NAME, nullptr, &face);
    font_desc_get(d, FONT_DEVICE, nullptr, &name);
    font_desc_get(d, FONT_SIZE, &size, nullptr);
    font_desc_get(d, FONT_BOLD, &bold, nullptr);
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face, "Arial");
    EXPECT_EQ(size, 120);
    EXPECT_EQ(bold, FONT_STYLE_ON);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Arial-12-bold");
}

}  // namespace

namespace {

HFONT g_hook_font = nullptr;
// A driver hook that offers its font for one request code and answers 0, meaning no font, for the
// others. The hook's result is an int, so the handle is narrowed to 32 bits and must come back as
// the same value for the comparison in the test to hold.
int answer_font(int code, HWND, void*) {
    return code == 1011 ? static_cast<int>(reinterpret_cast<intptr_t>(g_hook_font)) : 0;
}

// An object's own font comes first, then the driver hook's, then its form's,
// then the driver's default font; a form record (kind 100) draws with the
// form's font.
TEST_F(DriverFonts, AnObjectsFontIsItsOwnThenTheHooksThenItsForms) {
    // Three heights give three different descriptions and so three separate handles; an equal
    // handle then shows which source was chosen.
    const LOGFONTA form_font = arial(-15);
    const LOGFONTA own_font = arial(-21);
    const LOGFONTA hook_font = arial(-27);
    MwFormRecord form;
    form.font = mw_font_acquire(form_font);
    MwLabelRecord label;
    label.form = &form;
    HFONT own = mw_font_acquire(own_font);
    g_hook_font = mw_font_acquire(hook_font);
    ASSERT_NE(form.font, nullptr);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(g_hook_font, nullptr);

    // No hook is set yet and the label has no font of its own, so both look-ups end at the form's
    // font.
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_FORM, &form), form.font);
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_LABEL, &label), form.font);
    int form_average = 0, form_line = 0;
    ASSERT_EQ(mw_font_metrics_of(MW_OBJECT_FORM, &form, &form_average, &form_line, nullptr), 0);
    int measured_average = 0, measured_line = 0;
    mw_font_metrics(form.font, &measured_average, &measured_line, nullptr);
    EXPECT_EQ(form_average, measured_average);
    EXPECT_EQ(form_line, measured_line);

    // With the label's own font still null the hook overrides the form. Setting that font next
    // must override the hook in turn.
    mw_context().hook = answer_font;
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_LABEL, &label), g_hook_font);
    label.font = own;
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_LABEL, &label), own);
    // The hook lives in the shared context and would win over the default font, so it is cleared
    // before the last look-up.
    mw_context().hook = nullptr;

    label.font = nullptr;
    label.form = nullptr;
    // With no own font, hook or form left, the label gets what a null font object gets, the
    // driver's default font.
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_LABEL, &label), mw_object_font_get(MW_OBJECT_FONT, nullptr));
    mw_font_release(form_font);
    mw_font_release(own_font);
    mw_font_release(hook_font);
}

}  // namespace

// Colour texts, cursor and icon names, the wait cursor's flag, font names
// into LOGFONTs and measured font metrics, as tables of cases.
namespace gdi_probes {

// One colour text with the answer expected; the colour counts only when that answer is 1.
struct Triple {
    const char* text;
    int want;
    COLORREF colour;
};

// Each number is cut to its low 8 bits.
TEST(DriverColourProbes, TriplesCutEachNumberToEightBits) {
    // 300 is 256 + 44, so its low 8 bits give 44, and 256 gives 0. Blanks around the numbers are
    // accepted, but two numbers are not enough.
    const std::vector<Triple> cases = {
        {"256/0/0", 1, RGB(0, 0, 0)},
        {"300/1/2", 1, RGB(44, 1, 2)},
        {" 1 / 2 / 3 ", 1, RGB(1, 2, 3)},
        {"1 / 2", 0, 0},
        {"a/b/c", 0, 0},
    };
    for (const Triple& c : cases) {
        // The preset value matches no expected colour, so a parser that answers 1 without storing
        // a result fails the check.
        COLORREF got = 0xDEADBEEF;
        EXPECT_EQ(wc_color_parse(c.text, 0, &got), c.want) << c.text;
        if (c.want != 0) {
            EXPECT_EQ(got, c.colour) << c.text;
        }
    }
}

// Pairs a name with its number; the tables of system colours, cursors and icons share it.
struct NameIndex {
    const char* name;
    int index;
};

TEST(DriverColourProbes, EverySystemColourNameHasItsIndex) {
    const std::vector<NameIndex> cases = {
        {"ScrollBars", 0},       {"Desktop", 1},
        {"ActiveTitleBar", 2},   {"InactiveTitleBar", 3},
        {"MenuBar", 4},          {"WindowBackground", 5},
        {"WindowFrame", 6},      {"MenuText", 7},
        {"WindowText", 8},       {"ActiveTitleBarText", 9},
        {"ActiveBorder", 10},    {"InactiveBorder", 11},
        {"ApplicationWorkspace", 12}, {"Highlight", 13},
        {"HighlightedText", 14}, {"ButtonFace", 15},
        {"ButtonShadow", 16},    {"DisabledText", 17},
        {"ButtonText", 18},      {"InactiveTitleBarText", 19},
        {"ButtonHilight", 20},
    };
    for (const NameIndex& c : cases) EXPECT_EQ(wc_sys_color_index(c.name), c.index) << c.name;
    // Index 0 is a real colour, ScrollBars, so an unknown name has to answer -1 instead of 0.
    EXPECT_EQ(wc_sys_color_index(""), -1);
    EXPECT_EQ(wc_color_name_check(nullptr), 0);
}

// The foreground field tells which side is being resolved, and with it which of the two flags
// applies.
struct ResolveCase {
    const char* what;
    const char* text;
    int flags;
    int foreground;
    int want;
    COLORREF colour;
};

// A text is looked up as a system colour name only when the flag of its own side is set; otherwise
// it must be a number triple. That is why 1/2/3 still parses as a foreground under the
// background's flag, and why ButtonFace fails without a flag.
TEST(DriverColourProbes, ResolvesByTheKindFlags) {
    const std::vector<ResolveCase> cases = {
        {"foreground system name", "WindowText", MW_COLOUR_FG_SYSTEM, 1, 1, GetSysColor(COLOR_WINDOWTEXT)},
        {"background system name", "ButtonFace", MW_COLOUR_BG_SYSTEM, 0, 1, GetSysColor(COLOR_BTNFACE)},
        {"background unknown name", "Nope", MW_COLOUR_BG_SYSTEM, 0, 0, 0},
        {"background empty name", "", MW_COLOUR_BG_SYSTEM, 0, 0, 0},
        {"a foreground ignores the background's name flag", "1/2/3", MW_COLOUR_BG_SYSTEM, 1, 1, RGB(1, 2, 3)},
        {"a background ignores the foreground's name flag", "4/5/6", MW_COLOUR_FG_SYSTEM, 0, 1, RGB(4, 5, 6)},
        {"a triple without flags", "7/8/9", 0, 0, 1, RGB(7, 8, 9)},
        {"a name without its flag is not a triple", "ButtonFace", 0, 0, 0, 0},
    };
    for (const ResolveCase& c : cases) {
        COLORREF got = 0xDEADBEEF;
        EXPECT_EQ(wc_color_resolve(c.text, c.flags, nullptr, 0, c.foreground, &got), c.want) << c.what;
        if (c.want != 0) {
            EXPECT_EQ(got, c.colour) << c.what;
        }
    }
}

// The expected numbers are the standard Win32 resource ids. Several icon names share one id, such
// as IDI_HAND and IDI_ERROR at 32513, so an id cannot be turned back into a single name.
TEST(DriverColourProbes, EveryCursorAndIconNameHasItsId) {
    const std::vector<NameIndex> cursors = {
        {"IDC_ARROW", 32512},   {"IDC_IBEAM", 32513},    {"IDC_WAIT", 32514},     {"IDC_CROSS", 32515},
        {"IDC_UPARROW", 32516}, {"IDC_SIZE", 32640},     {"IDC_ICON", 32641},     {"IDC_SIZENWSE", 32642},
        {"IDC_SIZENESW", 32643}, {"IDC_SIZEWE", 32644},  {"IDC_SIZENS", 32645},   {"IDC_SIZEALL", 32646},
        {"IDC_NO", 32648},      {"IDC_HAND", 32649},     {"IDC_APPSTARTING", 32650}, {"IDC_HELP", 32651},
    };
    for (const NameIndex& c : cursors) EXPECT_EQ(wc_cursor_id(c.name), c.index) << c.name;
    const std::vector<NameIndex> icons = {
        {"IDI_APPLICATION", 32512}, {"IDI_ASTERISK", 32516}, {"IDI_ERROR", 32513},
        {"IDI_EXCLAMATION", 32515}, {"IDI_HAND", 32513},     {"IDI_INFORMATION", 32516},
        {"IDI_QUESTION", 32514},    {"IDI_WARNING", 32515},  {"IDI_WINLOGO", 32517},
    };
    for (const NameIndex& c : icons) EXPECT_EQ(wc_icon_id(c.name), c.index) << c.name;
    // Icon names are case-sensitive, and 0 stands for a name that is not known.
    EXPECT_EQ(wc_icon_id("idi_hand"), 0);
}

struct WaitStep {
    int state;
    int answer;
    bool flag_after;
};

// The function answers the state from before the call: 1 turns the wait cursor on, 0 turns it off,
// and 2 or -1 changes nothing.
TEST(DriverColourProbes, TheWaitFlagFollowsTheState) {
    mswin_test_fresh();
    ASSERT_EQ(mswin_test_start(), 0);
    // The steps form one sequence, each starting from the state the last one left. Turning on
    // answers 0 because the cursor was off, the query then answers 1, the first turning off
    // answers 1 and the second answers 0.
    const std::vector<WaitStep> steps = {
        {2, 0, false}, {-1, 0, false}, {1, 0, true}, {2, 1, true}, {0, 1, false}, {0, 0, false},
    };
    for (const WaitStep& s : steps) {
        EXPECT_EQ(wc_wait_cursor_set(s.state), s.answer) << s.state;
        // The flag, the stored cursor and the override query are three views of one state and must
        // agree after each step.
        EXPECT_EQ((mw_context().flags & MW_WAIT_CURSOR) != 0, s.flag_after) << s.state;
        EXPECT_EQ(mw_context().wait_cursor != nullptr, s.flag_after) << s.state;
        EXPECT_EQ(wc_cursor_override(), s.flag_after ? 1 : 0) << s.state;
    }
    mswin_test_forget();
}

// The driver is reset but not started, so there is no palette. The look-up reports that with -1,
// while the colour functions hand back what they were given, including a colour that is already a
// palette index.
TEST(DriverColourProbes, WithoutAPaletteColoursPassThrough) {
    mswin_test_fresh();
    EXPECT_EQ(wc_palette_in_use(), 0);
    EXPECT_EQ(wc_palette_handle(), nullptr);
    EXPECT_EQ(wc_palette_lookup(1, 2, 3), static_cast<COLORREF>(-1));
    EXPECT_EQ(wc_palette_rgb(1, 2, 3, 0), RGB(1, 2, 3));
    EXPECT_EQ(wc_palette_color(RGB(9, 8, 7)), RGB(9, 8, 7));
    EXPECT_EQ(wc_palette_color(PALETTEINDEX(3)), static_cast<COLORREF>(PALETTEINDEX(3)));
    HDC dc = GetDC(nullptr);
    // Null tells the caller that no palette was selected, so there is no earlier one to restore.
    EXPECT_EQ(wc_palette_select(dc), nullptr);
    ReleaseDC(nullptr, dc);
    mswin_test_forget();
}

class DriverFontProbes : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
    }
    void TearDown() override { mswin_test_forget(); }
};

// Expected LOGFONT fields for one name; weight 400 is normal and 700 is bold.
struct ParseRow {
    const char* name;
    int points;  // whole points of the height, 0: the caller's height kept
    int weight;
    int italic;
    int underline;
};

// Sizes are whole points (tenths dropped); weight, italic and underline by
// the suffixes; quality always proof; the caller's other fields kept.
TEST_F(DriverFontProbes, NamesFillTheirLogfontFields) {
    // The resolution is read from the screen, so the expected heights hold at any dpi and not just
    // at 96.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const std::vector<ParseRow> rows = {
        {"Arial-10.5", 10, 400, 0, 0},
        {"Arial-24-italic", 24, 400, 1, 0},
        {"Arial-underline-bold", 0, 700, 0, 1},
        {"Arial", 0, 400, 0, 0},
    };
    for (const ParseRow& r : rows) {
        LOGFONTA f{};
        // Height, width and escapement start with marker values: the last two must survive each
        // parse, the height only when the name has no size.
        f.lfHeight = -99;
        f.lfWidth = 7;
        f.lfEscapement = 3;
        ASSERT_EQ(mw_font_parse_name(&f, r.name), 1) << r.name;
        // The product is divided in whole numbers and then negated. At 96 dpi, 24 points give 32
        // pixels, and 10.5 points count as 10 and give 13.
        EXPECT_EQ(f.lfHeight, r.points == 0 ? -99 : -(dpi * r.points / 72)) << r.name;
        EXPECT_EQ(f.lfWeight, r.weight) << r.name;
        EXPECT_EQ(f.lfItalic, r.italic) << r.name;
        EXPECT_EQ(f.lfUnderline, r.underline) << r.name;
        EXPECT_EQ(f.lfQuality, PROOF_QUALITY) << r.name;
        EXPECT_EQ(f.lfWidth, 7) << r.name;
        EXPECT_EQ(f.lfEscapement, 3) << r.name;
        EXPECT_STREQ(f.lfFaceName, "Arial") << r.name;
    }
}

struct StockRow {
    const char* name;
    int id;
    int fixed;
};

TEST_F(DriverFontProbes, EveryStockFontName) {
    const std::vector<StockRow> rows = {
        {"DEFAULT_GUI_FONT", 17, 16}, {"ANSI_FIXED_FONT", 11, 11}, {"ANSI_VAR_FONT", 12, 11},
        {"OEM_FIXED_FONT", 10, 10},   {"SYSTEM_FIXED_FONT", 16, 16}, {"system_font", 13, 16},
    };
    for (const StockRow& r : rows) {
        int id = 0, fixed = 0;
        ASSERT_EQ(wc_stock_font_find(r.name, &id, &fixed), 1) << r.name;
        EXPECT_EQ(id, r.id) << r.name;
        EXPECT_EQ(fixed, r.fixed) << r.name;
    }
    // A stock name must match as a whole; the beginning of SYSTEM_FONT is not enough.
    EXPECT_EQ(wc_stock_font_find("SYSTEM", nullptr, nullptr), 0);
}

// The parts that go into a name, with the size in tenths of a point.
struct MakeRow {
    int size;
    bool bold, italic, underline;
    const char* name;
};

TEST_F(DriverFontProbes, CanonicalNamesOfEveryPart) {
    // A size of 0 or below is left out of the name. The styles follow in the fixed order bold,
    // italic, underline, so equal parts give equal names.
    const std::vector<MakeRow> rows = {
        {0, false, false, false, "Face"},
        {-10, false, false, false, "Face"},
        {100, false, true, true, "Face-10-italic-underline"},
        {95, true, true, true, "Face-9.5-bold-italic-underline"},
    };
    for (const MakeRow& r : rows) {
        MwFontName parts;
        parts.face = "Face";
        parts.size = r.size;
        parts.bold = r.bold;
        parts.italic = r.italic;
        parts.underline = r.underline;
        EXPECT_EQ(mw_font_name_make(parts), r.name) << r.name;
    }
    // Splitting: a trailing "-" ends the splitting, so a size before it
    // stays in the face; suffixes are case-sensitive.
    const MwFontName trailing = mw_font_name_split("Face-12-");
    EXPECT_EQ(trailing.face, "Face-12");
    EXPECT_EQ(trailing.size, 0);
    // The size is taken off the end first; the search then stops at the capitalised Italic, which
    // stays in the face.
    const MwFontName upper = mw_font_name_split("Face-Italic-12");
    EXPECT_EQ(upper.face, "Face-Italic");
    EXPECT_EQ(upper.size, 120);
    EXPECT_FALSE(upper.italic);
}

// Line height adds the external leading, or 1 without one; the average width
// is the larger of the width of "0" less the overhang and the average the
// font reports; the widest of characters 0 to 255.
TEST_F(DriverFontProbes, MetricsAreMeasuredOnceAsTheirFormulas) {
    LOGFONTA description{};
    description.lfHeight = -17;
    std::strcpy(description.lfFaceName, "Arial");
    HFONT font = mw_font_acquire(description);
    ASSERT_NE(font, nullptr);
    // Measured on a screen DC here, not on the frame's, and the driver must still report the same
    // numbers.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE zero{};
    GetTextExtentPoint32A(dc, "0", 1, &zero);
    int widths[256] = {};
    GetCharWidthA(dc, 0, 255, widths);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int line = tm.tmHeight + (tm.tmExternalLeading != 0 ? tm.tmExternalLeading : 1);
    const int average = std::max(static_cast<int>(zero.cx - tm.tmOverhang), static_cast<int>(tm.tmAveCharWidth));
    const int widest = *std::max_element(std::begin(widths), std::end(widths));

    int a = 0, l = 0, w = 0;
    mw_font_metrics(font, &a, &l, &w);
    EXPECT_EQ(l, line);
    EXPECT_EQ(a, average);
    EXPECT_EQ(w, widest);
    int a2 = 0, l2 = 0;
    ASSERT_EQ(mw_font_metrics_of(MW_OBJECT_FONT, font, &a2, &l2, nullptr), 0);
    EXPECT_EQ(a2, average);
    EXPECT_EQ(l2, line);
    // The handle is released only after its last use in the look-up by object.
    mw_font_release(description);

    // The driver's default font answers op 11 with its width and line height.
    int da = 0, dl = 0;
    ASSERT_EQ(mw_font_metrics_of(MW_OBJECT_FONT, nullptr, &da, &dl, nullptr), 0);
    PiCellSize cell{};
    EXPECT_EQ(wc_driver_entry(PI_OP_CELL_SIZE, 0, &cell), 0);
    EXPECT_EQ(cell.width, da);
    EXPECT_EQ(cell.height, dl);
}

// The two descriptions differ only in height. Releasing the one that was not acquired must neither
// create an entry, hence -1, nor take a reference from the other.
TEST_F(DriverFontProbes, AnUnknownDescriptionReleasedChangesNothing) {
    LOGFONTA known{};
    known.lfHeight = -19;
    std::strcpy(known.lfFaceName, "Arial");
    LOGFONTA unknown = known;
    unknown.lfHeight = -23;
    ASSERT_NE(mw_font_acquire(known), nullptr);
    mw_font_release(unknown);
    EXPECT_EQ(mw_font_references(known), 1);
    EXPECT_EQ(mw_font_references(unknown), -1);
    mw_font_release(known);
    // Freeing the cache removes the entry itself, so the count goes from 0, known but unheld, to
    // -1.
    mw_gdi_cache_free();
    EXPECT_EQ(mw_font_references(known), -1);
}

// A descriptor with an empty name takes the application font's; when its
// canonical name is that name, the name item is cleared again.
TEST_F(DriverFontProbes, AnEmptyNameTakesTheApplicationFont) {
    // A new descriptor has no name yet, which is the empty case this test needs.
    const int d = font_desc_new();
    ASSERT_NE(d, 0);
    EXPECT_EQ(wc_font_alias_resolve(d, false), 0);
    const char* face = nullptr;
    const char* name = nullptr;
    font_desc_get(d, FONT_NAME, nullptr, &face);
    font_desc_get(d, FONT_DEVICE, nullptr, &name);
    // The expected face is worked out from the current application font name, so the test does not
    // depend on which font is configured.
    const MwFontName app = mw_font_name_split(mw_application_font_name());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(std::string(face), app.face);
    // Clearing is expected only when the application font's name is already canonical; otherwise
    // the name item is not checked. A null and an empty text both count as cleared.
    if (mw_font_name_make(app) == mw_application_font_name()) {
        EXPECT_TRUE(name == nullptr || *name == '\0');
    }
}

}  // namespace gdi_probes
