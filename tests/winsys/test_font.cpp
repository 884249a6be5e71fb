// Fonts and measuring: every figure equals what FreeType itself reads from
// the mapped Liberation file (tests/support/fontref), or a relation holds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "support/fontref.h"
#include "support/winsys_harness.h"

namespace {

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        dc = winsys_canvas(4, 4);
    }
    void TearDown() override { DeleteDC(dc); }
    // Selects a new font of the face, height and weight; the old one is deleted.
    void use(const char* face, int height, int weight = FW_NORMAL, BYTE pitch = DEFAULT_PITCH) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfPitchAndFamily = pitch;
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        HGDIOBJ old = SelectObject(dc, CreateFontIndirectA(&lf));
        if (GetObjectType(old) == OBJ_FONT) DeleteObject(old);
    }
    TEXTMETRICA metrics() {
        TEXTMETRICA tm{};
        EXPECT_TRUE(GetTextMetricsA(dc, &tm));
        return tm;
    }
    int width(char c) {
        int w = 0;
        GetCharWidth32A(dc, static_cast<unsigned char>(c), static_cast<unsigned char>(c), &w);
        return w;
    }
    HDC dc = nullptr;
};

struct MetricCase {
    const char* face;
    const char* family;
    int height;  // the logical font's height
    bool cell;   // the reference's request: a cell, else pixels per em
    int pixels;
    bool raster;
};

TEST_F(Fonts, MetricsAndWidthsAreFreeTypesFigures) {
    std::vector<MetricCase> cases;
    for (const auto& [face, family] : std::vector<std::pair<const char*, const char*>>{
             {"Courier New", "Liberation Mono"}, {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}})
        for (int h : {-13, -20, -11, -1, 13, 24}) cases.push_back({face, family, h, h > 0, h < 0 ? -h : h, false});
    for (int px : {11, 13, 16, 19, 24, 32}) cases.push_back({"MS Sans Serif", "Liberation Sans", -px, false, px, true});
    for (int px : {13, 16, 20}) cases.push_back({"Courier", "Liberation Mono", -px, false, px, true});
    cases.push_back({"System", "Liberation Sans", -13, false, 13, true});
    cases.push_back({"Fixedsys", "Liberation Mono", -12, false, 12, true});
    cases.push_back({"Terminal", "Liberation Mono", -9, false, 9, true});
    for (const MetricCase& c : cases)
        for (int weight : {FW_NORMAL, FW_BOLD}) {
            SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + (weight == FW_BOLD ? " bold" : ""));
            use(c.face, c.height, weight);
            const TEXTMETRICA tm = metrics();
            FontRefMetrics want;
            std::vector<int> advances;
            ASSERT_TRUE(fontref_read({c.family, weight == FW_BOLD, false, c.cell, c.pixels, c.raster}, "iMa", &want,
                                     &advances));
            EXPECT_EQ(tm.tmHeight, want.height);
            EXPECT_EQ(tm.tmAscent, want.ascent);
            EXPECT_EQ(tm.tmDescent, want.descent);
            EXPECT_EQ(tm.tmInternalLeading, want.internal_leading);
            EXPECT_EQ(tm.tmExternalLeading, want.external_leading);
            EXPECT_EQ(tm.tmAveCharWidth, want.average_width);
            EXPECT_EQ(tm.tmMaxCharWidth, want.max_width);
            EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
            EXPECT_EQ(width('i'), advances[0]);
            EXPECT_EQ(width('M'), advances[1]);
            EXPECT_EQ(width('a'), advances[2]);
        }
    // Height 0 is -13.
    use("Arial", 0);
    const TEXTMETRICA zero = metrics();
    use("Arial", -13);
    EXPECT_EQ(metrics().tmHeight, zero.tmHeight);
    // Fixed and proportional faces.
    use("Courier New", -13);
    EXPECT_EQ(width('i'), width('M'));
    use("Arial", -13);
    EXPECT_LT(width('i'), width('M'));
}

TEST_F(Fonts, FaceChoiceAndRasterSizes) {
    char face[LF_FACESIZE] = {};
    use("No Such Face", -13, FW_NORMAL, FIXED_PITCH);
    GetTextFaceA(dc, sizeof face, face);
    EXPECT_STREQ(face, "Courier New");
    use("No Such Face", -13, FW_NORMAL, VARIABLE_PITCH);
    GetTextFaceA(dc, sizeof face, face);
    EXPECT_STREQ(face, "Arial");
    // Between two listed sizes the lower is taken.
    use("MS Sans Serif", -15);
    const LONG between = metrics().tmHeight;
    use("MS Sans Serif", -13);
    EXPECT_EQ(between, metrics().tmHeight);
    LOGFONTA gui{};
    ASSERT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), static_cast<int>(sizeof gui));
    EXPECT_STREQ(gui.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(gui.lfHeight, -MulDiv(8, 96, 72));
    ABC abc{};
    EXPECT_FALSE(GetCharABCWidthsA(dc, 'a', 'a', &abc));
    CHARSETINFO info{};
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(1252)), &info, TCI_SRCCODEPAGE));
    EXPECT_EQ(info.ciCharset, ANSI_CHARSET);
}

int collect_face(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) {
    reinterpret_cast<std::multiset<std::string>*>(data)->insert(lf->lfFaceName);
    return 1;
}

TEST_F(Fonts, MeasuringAddsAdvances) {
    use("Courier New", -13);
    const int a = width('a');
    const TEXTMETRICA tm = metrics();
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "abc", 3, &size));
    EXPECT_EQ(size.cx, 3 * a);
    EXPECT_EQ(size.cy, tm.tmHeight);
    int fit = 0;
    ASSERT_TRUE(GetTextExtentExPointA(dc, "abcdef", 6, 2 * a + a / 2, &fit, nullptr, &size));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(LOWORD(GetTabbedTextExtentA(dc, "a\tb", 3, 0, nullptr)), 8 * tm.tmAveCharWidth + a);
    use("Arial", -13);
    int sum = 0;
    for (char c : std::string("Wave")) sum += width(c);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Wave", 4, &size));
    EXPECT_EQ(size.cx, sum);
    std::multiset<std::string> faces;
    EnumFontFamiliesA(dc, nullptr, collect_face, reinterpret_cast<LPARAM>(&faces));
    for (const char* name : {"System", "Fixedsys", "Terminal", "Courier", "MS Sans Serif", "Courier New", "Arial",
                             "Times New Roman"})
        EXPECT_EQ(faces.count(name), 1u) << name;
    EXPECT_EQ(faces.size(), 8u);
}

}  // namespace
