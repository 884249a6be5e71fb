// Font enumeration (op 3089), font look-ups by object, and font metrics
// measured against the window layer's own answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwlabel.h"
#include "pi/pidriver.h"
#include "screens/fonts.h"
#include "support/mswin_harness.h"

namespace {

// Runs the driver's font enumeration with a recording callback, then checks font look-ups by
// object and font metrics against values measured directly through GDI. The callback and the tests
// share two globals, the list of what was seen and the call to stop at. The fixture resets both
// before each of its tests, and a test that enumerates twice empties the list in between. What the
// operation answers is compared with what the callback recorded. The last two tests only split and
// make font names, so they run without starting the driver.
struct Seen {
    std::string face;
    int size;
    int index;
};
std::vector<Seen> g_seen;
int g_stop_after = 0;  // answer non-zero at this call (0: never)

// Enumeration callback: reads the face and size from the descriptor during the call and copies the
// face into a string, because the descriptor is freed after its turn. The entry is stored before
// the stop test, so with g_stop_after at 2 the second call records its font and then answers 1.
int note(int descriptor, int index) {
    const char* face = nullptr;
    int size = 0;
    font_desc_get(descriptor, FONT_NAME, nullptr, &face);
    font_desc_get(descriptor, FONT_SIZE, &size, nullptr);
    g_seen.push_back({face != nullptr ? face : "", size, index});
    return g_stop_after != 0 && static_cast<int>(g_seen.size()) == g_stop_after ? 1 : 0;
}

class DriverFontEnum : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        g_seen.clear();
        g_stop_after = 0;
    }
    void TearDown() override { mswin_test_forget(); }
    // Asks for the sizes of one face by passing a temporary descriptor that carries the name;
    // descriptor 0 asks for the families instead. The answer is the number of sizes, 0 for a
    // scalable face and -1 for an unknown one.
    static int sizes_of(const char* name) {
        const int d = font_desc_new();
        font_desc_set(d, FONT_DEVICE, 0, name);
        const int answer = wc_driver_entry(PI_OP_FONT_ENUM, d, reinterpret_cast<void*>(&note));
        font_desc_drop(d);
        return answer;
    }
};

TEST_F(DriverFontEnum, FamiliesEachOnceAndCountingGoesOn) {
    const int descriptors = font_desc_count();
    const int all = wc_driver_entry(PI_OP_FONT_ENUM, 0, reinterpret_cast<void*>(&note));
    ASSERT_GT(all, 3);
    ASSERT_EQ(static_cast<int>(g_seen.size()), all);
    std::vector<std::string> faces;
    for (size_t k = 0; k < g_seen.size(); ++k) {
        EXPECT_EQ(g_seen[k].index, static_cast<int>(k));
        faces.push_back(g_seen[k].face);
    }
    EXPECT_NE(std::find(faces.begin(), faces.end(), "Arial"), faces.end());
    // Sorting puts equal names side by side, so adjacent_find sees any duplicate. The index check
    // above needs the original order and has to come first.
    std::sort(faces.begin(), faces.end());
    EXPECT_EQ(std::adjacent_find(faces.begin(), faces.end()), faces.end());
    EXPECT_EQ(font_desc_count(), descriptors);  // each descriptor freed after its turn

    g_seen.clear();
    // A non-zero answer from the callback ends the calls but not the count: two fonts are
    // recorded, yet the operation still answers the full number of families.
    g_stop_after = 2;
    EXPECT_EQ(wc_driver_entry(PI_OP_FONT_ENUM, 0, reinterpret_cast<void*>(&note)), all);
    EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(DriverFontEnum, SizesOfAFace) {
    EXPECT_EQ(sizes_of("Arial-10"), 0);  // scalable: any size, no call
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(sizes_of("No Such Face-10"), -1);
    EXPECT_TRUE(g_seen.empty());
    // A raster face lists its sizes in tenths, each once.
    const int n = sizes_of("MS Sans Serif-bold");
    ASSERT_GT(n, 1);
    ASSERT_EQ(static_cast<int>(g_seen.size()), n);
    std::vector<int> sizes;
    for (const Seen& s : g_seen) {
        EXPECT_EQ(s.face, "MS Sans Serif");
        EXPECT_GT(s.size, 0);
        EXPECT_EQ(s.size % 10, 0);
        sizes.push_back(s.size);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(std::adjacent_find(sizes.begin(), sizes.end()), sizes.end());
}

TEST_F(DriverFontEnum, MetricsFollowTheLayersOwnAnswers) {
    LOGFONTA lf{};
    ASSERT_EQ(mw_font_parse_name(&lf, "Arial-10"), 1);
    HFONT font = mw_font_acquire(lf);
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(mw_context().frame);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    SIZE zero{};
    GetTextExtentPoint32A(dc, "0", 1, &zero);
    int widths[256] = {};
    ASSERT_TRUE(GetCharWidthA(dc, 0, 255, widths));
    SelectObject(dc, old);
    ReleaseDC(mw_context().frame, dc);
    // A font without external leading still gets one pixel between lines: height 16 with leading 0
    // gives 17, with leading 3 it gives 19.
    const int line = tm.tmHeight + (tm.tmExternalLeading != 0 ? tm.tmExternalLeading : 1);
    const int average = std::max<int>(zero.cx - tm.tmOverhang, tm.tmAveCharWidth);
    const int widest = *std::max_element(std::begin(widths), std::end(widths));

    int a = 0, h = 0, w = 0;
    mw_font_metrics(font, &a, &h, &w);
    EXPECT_EQ(a, average);
    EXPECT_EQ(h, line);
    EXPECT_EQ(w, widest);
    // By object: a font handle is its own font.
    a = h = w = 0;
    EXPECT_EQ(mw_font_metrics_of(MW_OBJECT_FONT, font, &a, &h, &w), 0);
    EXPECT_EQ(a, average);
    EXPECT_EQ(h, line);
    EXPECT_EQ(w, widest);
    EXPECT_EQ(mw_object_font_get(MW_OBJECT_FONT, font), font);
    // The reference is given back by description, not by handle, so lf must still hold what was
    // acquired.
    mw_font_release(lf);
}

TEST_F(DriverFontEnum, ObjectsWithoutFontsTakeTheDefaultFont) {
    MwFormRecord form;  // a form without a font of its own
    HFONT font = mw_object_font_get(MW_OBJECT_FORM, &form);
    HFONT fallback = mw_context().default_font != nullptr ? mw_context().default_font
                                                          : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(font, fallback);
    // The cell size comes from the driver's default font, so a label that falls back to that font
    // must report the same width and height.
    PiCellSize cell{};
    wc_driver_entry(PI_OP_CELL_SIZE, 0, &cell);
    int a = 0, h = 0;
    MwLabelRecord label{};  // a label without a font of its own
    EXPECT_EQ(mw_font_metrics_of(MW_OBJECT_LABEL, &label, &a, &h, nullptr), 0);
    EXPECT_EQ(a, cell.width);
    EXPECT_EQ(h, cell.height);
}

TEST(DriverFontNames, ASizeTooLargeForAnyFontStaysInTheFace) {
    // The suffix is taken from the end first, which sets bold. The number left is beyond the range
    // of a 32-bit int, so it is not accepted as a size and remains part of the face.
    const MwFontName parts = mw_font_name_split("x-99999999999-bold");
    EXPECT_EQ(parts.face, "x-99999999999");
    EXPECT_EQ(parts.size, 0);
    EXPECT_TRUE(parts.bold);
    // A general floating-point parser would read 1e3 as 1000; here it must not count as a size.
    EXPECT_EQ(mw_font_name_split("x-1e3").size, 0);  // digits and a point only
}

TEST(DriverFontNames, SizesKeepTheirPointUnderACommaLocale) {
    // setlocale returns a pointer to storage that a later call may overwrite, so the old name is
    // copied before the locale changes.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if ((comma = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
    if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma (de_DE.UTF-8) is installed";
    MwFontName parts;
    parts.face = "Arial";
    parts.size = 105;
    const std::string tenths = mw_font_name_make(parts);
    parts.size = 120;
    const std::string whole = mw_font_name_make(parts);
    const MwFontName split = mw_font_name_split("Arial-10.5");
    // The locale belongs to the whole process, so it is put back before the results are checked.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(tenths, "Arial-10.5");
    EXPECT_EQ(whole, "Arial-12");
    EXPECT_EQ(split.size, 105);
    EXPECT_EQ(split.face, "Arial");
}

}  // namespace
