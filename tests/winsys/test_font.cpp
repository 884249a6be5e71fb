// Fonts and measuring: every figure equals what FreeType itself reads from
// the mapped Liberation file (tests/support/fontref), or a relation holds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/fontref.h"
#include "support/winsys_harness.h"

namespace {

// Holds one small canvas whose selected font the tests keep changing. Nothing is drawn, so 4 by 4
// pixels are enough: metrics depend on the font and the device, not on the bitmap's size.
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
        // The structure was zeroed, so copying at most LF_FACESIZE - 1 characters leaves a
        // terminator even for a name that is too long.
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        // The new font is selected first because a font must not be deleted while a device context
        // holds it. On the first call the old one is a stock font, for which DeleteObject does no
        // harm.
        HGDIOBJ old = SelectObject(dc, CreateFontIndirectA(&lf));
        if (GetObjectType(old) == OBJ_FONT) DeleteObject(old);
    }
    TEXTMETRICA metrics() {
        TEXTMETRICA tm{};
        // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns
        // void.
        EXPECT_TRUE(GetTextMetricsA(dc, &tm));
        return tm;
    }
    // Asks for a range of one character. The cast to unsigned char keeps codes above 127 from
    // turning into huge values, and a failed call leaves the width at 0.
    int width(char c) {
        int w = 0;
        GetCharWidth32A(dc, static_cast<unsigned char>(c), static_cast<unsigned char>(c), &w);
        return w;
    }
    HDC dc = nullptr;
};

// One font request in two forms: face and height as given to GDI, and family, pixels and flags as
// given to the reference reader.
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
    // A positive height asks for a whole cell, a negative one for the em size. So -13 becomes 13
    // pixels per em, and 24 becomes a cell of 24 pixels.
    for (const auto& [face, family] : std::vector<std::pair<const char*, const char*>>{
             {"Courier New", "Liberation Mono"}, {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}})
        for (int h : {-13, -20, -11, -1, 13, 24}) cases.push_back({face, family, h, h > 0, h < 0 ? -h : h, false});
    // The faces from here on are raster ones, asked for only at sizes they list, so the reference
    // can be read at the very same pixel size.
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
            // The advances come back in the order of the sample string, so 0, 1 and 2 below stand
            // for 'i', 'M' and 'a'.
            ASSERT_TRUE(fontref_read({c.family, weight == FW_BOLD, false, c.cell, c.pixels, c.raster}, "iMa", &want,
                                     &advances));
            EXPECT_EQ(tm.tmHeight, want.height);
            EXPECT_EQ(tm.tmAscent, want.ascent);
            EXPECT_EQ(tm.tmDescent, want.descent);
            EXPECT_EQ(tm.tmInternalLeading, want.internal_leading);
            EXPECT_EQ(tm.tmExternalLeading, want.external_leading);
            EXPECT_EQ(tm.tmAveCharWidth, want.average_width);
            EXPECT_EQ(tm.tmMaxCharWidth, want.max_width);
            // Holds for the returned figures by themselves, whatever the reference says.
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
    // A narrow and a wide letter tell the two kinds of face apart.
    EXPECT_EQ(width('i'), width('M'));
    use("Arial", -13);
    EXPECT_LT(width('i'), width('M'));
}

TEST_F(Fonts, FaceChoiceAndRasterSizes) {
    char face[LF_FACESIZE] = {};
    // For an unknown face the pitch decides the substitute: fixed gives Courier New, variable
    // gives Arial. GetTextFaceA returns the name of the face really chosen, not the one asked for.
    use("No Such Face", -13, FW_NORMAL, FIXED_PITCH);
    GetTextFaceA(dc, sizeof face, face);
    EXPECT_STREQ(face, "Courier New");
    use("No Such Face", -13, FW_NORMAL, VARIABLE_PITCH);
    GetTextFaceA(dc, sizeof face, face);
    EXPECT_STREQ(face, "Arial");
    // Between two listed sizes the lower is taken.
    use("MS Sans Serif", -15);
    // 15 lies between the listed sizes 13 and 16. It must measure like 13 although 16 is nearer.
    const LONG between = metrics().tmHeight;
    use("MS Sans Serif", -13);
    EXPECT_EQ(between, metrics().tmHeight);
    LOGFONTA gui{};
    ASSERT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), static_cast<int>(sizeof gui));
    EXPECT_STREQ(gui.lfFaceName, "MS Sans Serif");
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67, which MulDiv rounds to 11, so the
    // height is -11.
    EXPECT_EQ(gui.lfHeight, -MulDiv(8, 96, 72));
    ABC abc{};
    // ABC widths exist only for TrueType fonts, and the raster face MS Sans Serif is still
    // selected here.
    EXPECT_FALSE(GetCharABCWidthsA(dc, 'a', 'a', &abc));
    CHARSETINFO info{};
    // With TCI_SRCCODEPAGE the first argument is the code page number itself, passed in place of a
    // pointer, hence the casts.
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(1252)), &info, TCI_SRCCODEPAGE));
    EXPECT_EQ(info.ciCharset, ANSI_CHARSET);
}

// Answers 1 to keep the enumeration going. The multiset keeps repeats, so a face reported twice is
// noticed.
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
    // The limit is two and a half character widths, so two whole characters fit and the third does
    // not.
    ASSERT_TRUE(GetTextExtentExPointA(dc, "abcdef", 6, 2 * a + a / 2, &fit, nullptr, &size));
    EXPECT_EQ(fit, 2);
    // Without given stops, tabs stand every 8 average widths. The tab after "a" moves to the first
    // stop and "b" adds one more width, which equals that of 'a' in a fixed face.
    EXPECT_EQ(LOWORD(GetTabbedTextExtentA(dc, "a\tb", 3, 0, nullptr)), 8 * tm.tmAveCharWidth + a);
    use("Arial", -13);
    int sum = 0;
    // The extent is the plain sum of the advances. A pair such as "Wa" is not drawn closer
    // together.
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

// One font an enumeration handed over.
struct Listed {
    std::string face;
    std::string full_name;
    // Copied by value so that a test can make the font again after the enumeration has ended.
    LOGFONTA lf;
    TEXTMETRICA tm;
    DWORD type;
};

struct Listing {
    std::vector<Listed> fonts;
    // The default -1 never equals the number of fonts, so the enumeration runs to its end.
    int stop_after = -1;  // answer 0 after this many
};

int collect_font(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
    auto* listing = reinterpret_cast<Listing*>(data);
    // The LOGFONTA handed over is the first member of an ENUMLOGFONTEXA, so the cast reaches the
    // full name behind it.
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
    listing->fonts.push_back({lf->lfFaceName, reinterpret_cast<const char*>(elf->elfFullName), *lf, *tm, type});
    return static_cast<int>(listing->fonts.size()) == listing->stop_after ? 0 : 1;
}

TEST_F(Fonts, EnumFontsAndEnumFontFamiliesExListTheCatalogue) {
    struct Case {
        const char* what;
        std::function<int(Listing*)> run;
        std::multiset<std::string> faces;
        int answer;
    };
    const std::multiset<std::string> all = {"System", "Fixedsys", "Terminal", "Courier", "MS Sans Serif",
                                            "Courier New", "Arial", "Times New Roman"};
    // Terminal is the one face with the OEM character set, so the ANSI listing is the full one
    // without it.
    std::multiset<std::string> ansi = all;
    ansi.erase("Terminal");
    // Makes a function that runs the enumeration later with this face and character set. Only the
    // pointer to the face name is kept, which is fine for the string literals used here.
    auto ex = [this](const char* face, BYTE charset) {
        return [this, face, charset](Listing* l) {
            LOGFONTA lf{};
            lf.lfCharSet = charset;
            std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
            return EnumFontFamiliesExA(dc, &lf, collect_font, reinterpret_cast<LPARAM>(l), 0);
        };
    };
    auto fonts = [this](const char* face) {
        return [this, face](Listing* l) { return EnumFontsA(dc, face, collect_font, reinterpret_cast<LPARAM>(l)); };
    };
    const std::vector<Case> cases = {
        {"EnumFonts of every face", fonts(nullptr), all, 1},
        {"EnumFonts of a scalable face", fonts("Arial"), {"Arial"}, 1},
        {"EnumFonts of an unknown face", fonts("Nothing"), {}, 1},
        {"EnumFontFamiliesEx of every face", ex("", DEFAULT_CHARSET), all, 1},
        {"EnumFontFamiliesEx of the ANSI set", ex("", ANSI_CHARSET), ansi, 1},
        {"EnumFontFamiliesEx of the OEM set", ex("", OEM_CHARSET), {"Terminal"}, 1},
        {"EnumFontFamiliesEx of one face", ex("Courier New", DEFAULT_CHARSET), {"Courier New"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listing listing;
        // The answer is the last one of the callback. It is also 1 for the unknown face, where the
        // callback never runs.
        EXPECT_EQ(c.run(&listing), c.answer);
        // Each face must come exactly once when no face is named, also a raster face whose sizes
        // are listed one by one when it is asked for by name.
        std::multiset<std::string> faces;
        for (const Listed& f : listing.fonts) {
            faces.insert(f.face);
            EXPECT_EQ(f.full_name, f.face);
            EXPECT_EQ(f.type, f.face == "Arial" || f.face == "Courier New" || f.face == "Times New Roman"
                                  ? static_cast<DWORD>(TRUETYPE_FONTTYPE)
                                  : static_cast<DWORD>(RASTER_FONTTYPE));
        }
        EXPECT_EQ(faces, c.faces);
    }
    // A callback answering 0 ends the enumeration, and its answer is given back.
    Listing first;
    first.stop_after = 1;
    // Eight faces could be listed, but the callback answers 0 at the first, so one font is
    // recorded and 0 is the result.
    EXPECT_EQ(EnumFontsA(dc, nullptr, collect_font, reinterpret_cast<LPARAM>(&first)), 0);
    EXPECT_EQ(first.fonts.size(), 1u);
}

TEST_F(Fonts, EnumFontsListsEachSizeOfARasterFace) {
    // The character set of a face is the first listed font's, as the driver
    // reads it.
    Listing terminal;
    EnumFontsA(dc, "Terminal", collect_font, reinterpret_cast<LPARAM>(&terminal));
    ASSERT_FALSE(terminal.fonts.empty());
    EXPECT_EQ(terminal.fonts.front().lf.lfCharSet, OEM_CHARSET);
    Listing sans;
    EnumFontsA(dc, "MS Sans Serif", collect_font, reinterpret_cast<LPARAM>(&sans));
    // With fewer than two sizes the check for rising heights below would prove nothing.
    ASSERT_GE(sans.fonts.size(), 2u);
    // Each height must be greater than the one before, so the sizes come in rising order and none
    // twice.
    int previous = 0;
    for (const Listed& f : sans.fonts) {
        // Each listed font, made again from its logical font, measures as listed.
        EXPECT_GT(f.tm.tmHeight, previous);
        previous = f.tm.tmHeight;
        HFONT font = CreateFontIndirectA(&f.lf);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        EXPECT_EQ(tm.tmHeight, f.tm.tmHeight);
        EXPECT_EQ(tm.tmAveCharWidth, f.tm.tmAveCharWidth);
        // The old font goes back first, since the listed one must not be deleted while it is
        // selected.
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

}  // namespace
