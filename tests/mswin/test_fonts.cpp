// The GDI object cache and font names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwlabel.h"
#include "pi/pidriver.h"
#include "screens/fonts.h"
#include "support/mswin_harness.h"

namespace {

class DriverFonts : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
    }
    void TearDown() override { mswin_test_forget(); }
    static LOGFONTA arial(int height) {
        LOGFONTA f{};
        f.lfHeight = height;
        std::strcpy(f.lfFaceName, "Arial");
        return f;
    }
};

TEST_F(DriverFonts, OneDescriptionIsOneSharedHandle) {
    const LOGFONTA f = arial(-13);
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
    EXPECT_EQ(mw_font_references(f), -1);
    EXPECT_EQ(winsys::gdi_object_count(), live);
}

struct SplitCase {
    const char* name;
    const char* face;
    int size;
    bool bold;
};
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
    const MwFontName parts = mw_font_name_split(long_name.c_str());
    EXPECT_EQ(parts.face, std::string(400, 'f'));
    EXPECT_EQ(parts.size, 120);
    EXPECT_TRUE(parts.italic);
}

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
    EXPECT_EQ(f.lfHeight, -13);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_STREQ(f.lfFaceName, "Arial");
    LOGFONTA b{};
    ASSERT_EQ(mw_font_parse_name(&b, "Arial-bold"), 1);
    EXPECT_EQ(b.lfWeight, 700);
    LOGFONTA none{};
    EXPECT_EQ(mw_font_parse_name(&none, "NoSuchFaceAnywhere-10"), 0);
    EXPECT_EQ(mw_font_parse_name(&none, ""), 0);
}

struct StockCase {
    const char* name;
    int id;
    int fixed;
};
const StockCase kStocks[] = {{"default_gui_font", 17, 16}, {"SYSTEM_FONT", 13, 16}, {"ANSI_VAR_FONT", 12, 11}};

TEST_F(DriverFonts, StockFontNames) {
    for (const StockCase& c : kStocks) {
        SCOPED_TRACE(c.name);
        int id = 0, fixed = 0;
        ASSERT_EQ(wc_stock_font_find(c.name, &id, &fixed), 1);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(fixed, c.fixed);
    }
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
int answer_font(int code, HWND, void*) {
    return code == 1011 ? static_cast<int>(reinterpret_cast<intptr_t>(g_hook_font)) : 0;
}

// An object's own font comes first, then the driver hook's, then its form's,
// then the driver's default font; a form record (kind 100) draws with the
// form's font.
TEST_F(DriverFonts, AnObjectsFontIsItsOwnThenTheHooksThenItsForms) {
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

    EXPECT_EQ(mw_object_font_get(MW_OBJECT_FORM, &form), form.font);
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_LABEL, &label), form.font);
    int form_average = 0, form_line = 0;
    ASSERT_EQ(mw_font_metrics_of(MW_OBJECT_FORM, &form, &form_average, &form_line, nullptr), 0);
    int measured_average = 0, measured_line = 0;
    mw_font_metrics(form.font, &measured_average, &measured_line, nullptr);
    EXPECT_EQ(form_average, measured_average);
    EXPECT_EQ(form_line, measured_line);

    mw_context().hook = answer_font;
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_LABEL, &label), g_hook_font);
    label.font = own;
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_LABEL, &label), own);
    mw_context().hook = nullptr;

    label.font = nullptr;
    label.form = nullptr;
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_LABEL, &label), mw_object_font_get(MW_OBJECT_FONT, nullptr));
    mw_font_release(form_font);
    mw_font_release(own_font);
    mw_font_release(hook_font);
}

}  // namespace
