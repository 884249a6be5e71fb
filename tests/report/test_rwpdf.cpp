// The PDF driver with the PDF output library: the fixture report checked
// with the poppler and qpdf tools, and the driver's font and error cases.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "platform/dynlib.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwhtml.h"
#include "report/rwpdf.h"
#include "report/rwservice.h"
#include "rw_fixture_report.h"
#include "rw_output_support.h"
#include "sm_rw.h"
#include "support/colourtables.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using ost_test::TempDir;
using rw_test::emit;
using rw_test::end_band;
using rw_test::text_item;

// Installed as the system clock for each test of the fixture, so that nothing that asks for the
// time through it depends on when the test runs.
long long fixed_clock() { return 1236261999; }   // 2009-03-05 14:06:39 UTC

// The shell's own lookup decides, and a status of 0 means the tool was found. Tests use this to
// skip, not fail, on machines without the tools.
bool have_tool(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// What a command writes to its standard output, and its status.
std::string run(const std::string& command, int* status = nullptr) {
    // Error output is merged into the returned text, so a failed check can show the tool's own
    // complaint. The status is the raw value from pclose, which is 0 for a normal exit with code
    // 0. If the command cannot be started, the status is left as it was, which is why callers set
    // it to -1 first.
    std::string out;
    if (std::FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char piece[4096];
        size_t got = 0;
        while ((got = std::fread(piece, 1, sizeof piece, p)) > 0) out.append(piece, got);
        const int s = pclose(p);
        if (status != nullptr) *status = s;
    }
    return out;
}

// The library is loaded once for the whole suite and shared through a static pointer. Each test
// gets its own folder, a clean error state and the fixed clock, and the previous clock is put back
// afterwards.
class RwPdfTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef OST_VELPDF_LIBRARY
        int error = 0;
        library_ = dynlib_open(OST_VELPDF_LIBRARY, &error);
#endif
    }
    void SetUp() override {
        // The pointer stays null both when the build has no library path and when loading fails,
        // so either case skips the test.
        if (library_ == nullptr) GTEST_SKIP() << "the PDF output library is not built";
        rw_drivers_init();
        rw_error_reset();
        saved_clock_ = sys_clock_set(fixed_clock);
    }
    void TearDown() override {
        sys_clock_set(saved_clock_);
        rw_error_reset();
    }
    // Opens a PDF device with a page of 12240 by 15840 twips, which is 8.5 by 11 inches. A failure
    // is reported here without stopping the test, because a function that returns a value cannot
    // use ASSERT; callers have to check the handle for 0 themselves.
    RwHandle open(const std::string& file) {
        PageSettings page;
        rw_page_settings_clear(&page);
        page.width = 12240;
        page.height = 15840;
        const RwHandle device = rw_device_open_named("pdf", file.c_str(), nullptr, 0, &page, nullptr, nullptr);
        EXPECT_NE(device, 0);
        if (device != 0) {
            rw_device_get(device)->truncate = 1;
            // Converts the device's own copy of the page settings, with the cell size of 144 by
            // 240 that the items are laid out for.
            rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
        }
        return device;
    }
    TempDir dir_;
    SysClock saved_clock_ = nullptr;
    static void* library_;
};

void* RwPdfTest::library_ = nullptr;

TEST_F(RwPdfTest, FixtureReportPassesTheTools) {
    if (!have_tool("qpdf") || !have_tool("pdfinfo")) GTEST_SKIP() << "qpdf or poppler-utils are not installed";
    const std::string file = dir_.file("fixture.pdf");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    rw_device_set_title(device, "Sales (fixture)");
    rw_test::write_fixture_report(device);
    // The document must be closed before any tool reads the file, since the later checks need it
    // complete.
    rw_device_close(device);

    int status = -1;
    const std::string check = run("qpdf --check " + file, &status);
    EXPECT_EQ(status, 0) << check;

    const std::string info = run("pdfinfo " + file);
    EXPECT_NE(info.find("Creator:         Velmora ReportWriter 7.0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Sales (fixture)\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    // A point is 20 twips, so the page of 12240 by 15840 twips has to come out as 612 by 792
    // points.
    EXPECT_NE(info.find("Page size:       612 x 792 pts"), std::string::npos) << info;

    // The texts in page order.
    const std::string text = run("pdftotext -layout " + file + " -");
    // Each search starts behind the previous match, so the texts must appear in this order. It
    // also means that the footer, which is listed twice, has to be found twice, once for each
    // page.
    size_t at = 0;
    for (const char* want : {"Sales by region", "Page 1", "Region North", "Bergen", "120.00", "Total North", "195.50",
                             "Region South", "Fixture report, confidential", "Page 2", "Region West", "(40.00)",
                             "a\\b", "260.00", "Fixture report, confidential"}) {
        const size_t found = text.find(want, at);
        ASSERT_NE(found, std::string::npos) << want << "\n" << text;
        at = found + std::strlen(want);
    }

    // The base fonts used, bold faces included.
    const std::string fonts = run("pdffonts " + file);
    // The blank after each name is part of the search. Without it "Courier" would also be
    // satisfied by a row for Courier-Bold.
    for (const char* font : {"Courier ", "Courier-Bold ", "Times-Roman "}) {
        EXPECT_NE(fonts.find(font), std::string::npos) << font << "\n" << fonts;
    }

    // One image object, drawn on both pages.
    const std::string images = run("pdfimages -list " + file);
    std::vector<std::string> objects;
    // Starts at the end of the dashed line below the column heads and moves from one line end to
    // the next. If the dashed line is missing, both searches give npos and the loop does not run,
    // which leaves the list empty for the size check below.
    for (size_t line = images.find('\n', images.find("-----")); line != std::string::npos;
         line = images.find('\n', line + 1)) {
        const std::string row = images.substr(line + 1, images.find('\n', line + 1) - line - 1);
        if (row.find("image") == std::string::npos) continue;
        char object[32] = {};
        int page = 0;
        // Reads the first column, the page, and the eleventh, the object number. Starred fields
        // are skipped and not counted, so a result of 2 means that both were read. The limit of 31
        // leaves room for the closing zero.
        if (std::sscanf(row.c_str(), "%d %*d %*s %*d %*d %*s %*d %*d %*s %*s %31s", &page, object) == 2)
            objects.push_back(object);
    }
    // The tool lists an image once for each page that draws it. Two rows with the same object
    // number therefore mean that the picture was stored once and reused.
    ASSERT_EQ(objects.size(), 2u) << images;
    EXPECT_EQ(objects[0], objects[1]) << images;
}

TEST_F(RwPdfTest, FontsAreResolvedOnceAndUnknownFontsFallBack) {
    if (!have_tool("pdffonts")) GTEST_SKIP() << "poppler-utils are not installed";
    rw_test::MessageCapture messages;
    const std::string file = dir_.file("fonts.pdf");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    // Two items with the same unknown font are needed to show that the failed lookup is
    // remembered; one item could not tell a single message from a message for each text.
    OutputItem one = text_item("one", 0, 0, "No Such Font");
    rw_device_prepare_item(device, &one);
    emit(device, one);
    OutputItem two = text_item("two", 1000, 0, "No Such Font");
    rw_device_prepare_item(device, &two);
    emit(device, two);
    // The flag 0x4 asks for the slanted face, which is why Helvetica-Oblique is expected in the
    // font list.
    OutputItem three = text_item("three", 2000, 0x4, "Helvetica");
    auto* web = webdata_new();
    web->pairs = {{RW_WEB_LINK, "https://example.org/a"}};
    three.web_data = web;
    emit(device, three);
    end_band(device, 240);
    rw_device_close(device);

    // The unknown font is named once, and the texts print in Courier.
    int named = 0;
    for (const std::string& shown : messages.shown()) {
        if (shown.find("Could not use - using default font No Such Font") != std::string::npos) ++named;
    }
    EXPECT_EQ(named, 1) << (messages.shown().empty() ? std::string() : messages.shown()[0]);
    const std::string fonts = run("pdffonts " + file);
    EXPECT_NE(fonts.find("Courier "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Helvetica-Oblique "), std::string::npos) << fonts;
    const std::string text = run("pdftotext " + file + " -");
    EXPECT_NE(text.find("one"), std::string::npos) << text;
    EXPECT_NE(text.find("three"), std::string::npos) << text;
    // The link becomes an annotation.
    const std::vector<uint8_t> bytes = ost_test::read_file(file);
    const std::string pdf(bytes.begin(), bytes.end());
    // Page content and objects may be compressed in the file, so qpdf first writes the document in
    // its expanded form, without object streams, where the address can be found as plain text.
    EXPECT_NE(run("qpdf --qdf --object-streams=disable " + file + " -").find("https://example.org/a"),
              std::string::npos);
}

// A grey page as pdftoppm writes it (binary PGM, maximum 255); no pixels
// when the bytes are anything else.
struct GreyPage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The header is read from a copy of at most 64 bytes, because sscanf needs a text that ends with a
// zero. Whenever a check fails, an empty page comes back, and callers test for that through the
// pixels.
GreyPage read_pgm(const std::vector<uint8_t>& bytes) {
    GreyPage page;
    const std::string head(bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), 64)));
    int maximum = 0;
    int used = 0;
    // The %n is not counted in the result, so 3 means that width, height and maximum were all
    // read. The limit of 4096 also keeps the product of the two sizes small.
    if (std::sscanf(head.c_str(), "P5 %d %d %d%n", &page.width, &page.height, &maximum, &used) != 3 ||
        maximum != 255 || page.width <= 0 || page.height <= 0 || page.width > 4096 || page.height > 4096)
        return {};
    // Exactly one white space character separates the maximum from the pixels. For "P5", "170 220"
    // and "255" on lines of their own, 14 characters are used and the pixels start at 15.
    const size_t start = static_cast<size_t>(used) + 1;
    const size_t size = static_cast<size_t>(page.width) * static_cast<size_t>(page.height);
    if (bytes.size() < start + size) return {};
    page.pixels.assign(bytes.begin() + static_cast<long>(start), bytes.begin() + static_cast<long>(start + size));
    return page;
}

// The share of pixels (in thousandths) whose grey differs by more than a
// quarter of the scale; -1 when the sizes differ.
int pixels_off(const GreyPage& got, const GreyPage& want) {
    // An empty page is refused here as well, which keeps the division below from dividing by zero.
    if (got.width != want.width || got.height != want.height || got.pixels.empty()) return -1;
    size_t off = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i) off += std::abs(got.pixels[i] - want.pixels[i]) > 64 ? 1 : 0;
    // The division cuts the fraction. A page of 170 by 220 has 37400 pixels, so 224 differing
    // pixels still give 5, and 225 give 6.
    return static_cast<int>(off * 1000 / got.pixels.size());
}

// Every page rendered at 20 dots per inch matches its reference image but
// for a few pixels, so that the rasteriser may take other fonts for the base
// fonts (DejaVu in place of the URW fonts changes 2 pixels in a thousand; a
// missing box or a moved text changes more than 5).
TEST_F(RwPdfTest, FixtureReportPagesMatchTheReferenceImages) {
    if (!have_tool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    const std::string file = dir_.file("fixture.pdf");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    rw_test::write_fixture_report(device);
    rw_device_close(device);
    int status = -1;
    const std::string out = run("pdftoppm -r 20 -gray " + file + " " + dir_.file("page"), &status);
    ASSERT_EQ(status, 0) << out;
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const std::string name = "fixture_page" + std::to_string(page) + ".pgm";
        const std::vector<uint8_t> bytes = ost_test::read_file(dir_.file("page-" + std::to_string(page) + ".pgm"));
        const char* update = std::getenv("RW_GOLDEN_UPDATE");
        // A fresh rendering goes to the golden file helper just when the variable is exactly "1".
        // This comes before the reference is read, so the comparison below sees the file as the
        // helper left it.
        if (update != nullptr && std::strcmp(update, "1") == 0) rw_test::expect_golden(name, bytes);
        const GreyPage got = read_pgm(bytes);
        const GreyPage want = read_pgm(ost_test::read_file(rw_test::golden_path(name)));
        ASSERT_FALSE(got.pixels.empty());
        ASSERT_FALSE(want.pixels.empty()) << rw_test::golden_path(name);
        const int off = pixels_off(got, want);
        // This check is needed beside the upper limit: pages of different size give -1, which
        // would pass a test for at most 5.
        EXPECT_GE(off, 0) << got.width << "x" << got.height << " against " << want.width << "x" << want.height;
        EXPECT_LE(off, 5) << "thousandths of the pixels differ";
    }
    // The loop looks at pages 1 and 2 alone, so an extra page would go unnoticed without this.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("page-3.pgm")));
}

// Texts are bytes of the runtime's character set; the document's fonts
// carry its encoding, so that the readers see the same characters.
TEST_F(RwPdfTest, TextsAreWrittenInTheEncodingOfTheCharacterSet) {
    if (!have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    struct Case {
        int charset;
        const char* bytes;
        const char* read;
    };
    // The text with the euro sign is split into two literals because a hexadecimal escape takes in
    // every hex digit that follows, and "\x805" would be one character that is too large. For code
    // 0 the expected text stops before the accented letter, so the test does not depend on how a
    // reader shows it.
    const Case cases[] = {
        {5, "\xb1\xe6 \xa9", "\u0105\u0107 \u0160"},   // ISO 8859-2
        {2251, "\xc4\xe0", "\u0414\u0430"},           // Windows 1251
        {2252, "\xc4pfel Cr\xe8me \x80" "5", "\u00c4pfel Cr\u00e8me \u20ac5"},  // Windows 1252
        {0, "caf\xe9", "caf"},                         // the fonts' own encoding
    };
    const int saved = rt_charset_code;
    for (const Case& c : cases) {
        // The character set is a global of the runtime, so it is set before the device opens and
        // stays the same until the document is closed. The value from before the loop is put back
        // at the end.
        rt_charset_code = c.charset;
        const std::string file = dir_.file("charset" + std::to_string(c.charset) + ".pdf");
        const RwHandle device = open(file);
        ASSERT_NE(device, 0);
        OutputItem item = text_item(c.bytes, 0, 0, "Helvetica");
        rw_device_prepare_item(device, &item);
        emit(device, item);
        end_band(device, 240);
        EXPECT_EQ(rw_device_close(device), 0) << c.charset;
        const std::string text = run("pdftotext " + file + " -");
        EXPECT_NE(text.find(c.read), std::string::npos) << c.charset << ": " << text;
    }
    rt_charset_code = saved;
}

// The character set the runtime starts with is its own code page, 1252.
TEST(RwPdfEncoding, TheRuntimesCodePageIsTheDefault) {
    // This reads the global as it stands, so it relies on other tests in the same program
    // restoring the value they found.
    EXPECT_EQ(rt_charset_code, 2252);
    EXPECT_STREQ(rw_pdf_encoding(rt_charset_code), "CP1252");
}

TEST_F(RwPdfTest, AReportWithNoPageWritesNoDocument) {
    const std::string file = dir_.file("empty.pdf");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    // Nothing is emitted between opening and closing, so no page was begun when the close has to
    // decide about the document.
    rw_device_close(device);
    EXPECT_TRUE(ost_test::read_file(file).empty());
}

// A "pdf" font family whose faces name font files, and a search path, for
// the time of a test; the colour and font tables as they were afterwards.
class PdfFontFiles {
public:
    // The search hook is saved before the body replaces it, and the tables are copied by value
    // before the new ones are loaded, since the loaded content takes their place.
    PdfFontFiles(const std::vector<FontFace>& faces, const std::string& folders)
        : saved_search_(kv_search_hooks().init_search_path) {
        saved_.colours = clr_named_colours();
        saved_.map = clr_colour_map();
        saved_.styles = clr_box_styles();
        for (int n = 0; n < FONT_FAMILY_SLOTS; ++n) {
            if (const FontFamily* family = clr_font_family(n)) saved_.families.push_back(*family);
        }
        ColourFileContent content;
        FontFamily pdf{"pdf", {}, "Courier", "", 10, 0, faces};
        // A Courier face is added behind the test's own faces, so that Courier and the default
        // font still resolve while this family is in force.
        pdf.faces.push_back({0, {}, "Courier", "Courier"});
        content.families.push_back(pdf);
        EXPECT_TRUE(ost_test::colour_tables_load(content));
        search_path() = folders;
        // The hook is a plain function pointer, so the lambda cannot capture anything. The path
        // therefore lives in a static string, which also keeps the returned pointer valid after
        // the constructor. Two objects alive at once would share that one path.
        kv_search_hooks().init_search_path = [] { return search_path().c_str(); };
    }
    // The tables of the test are freed first, then the saved ones are loaded. If nothing had been
    // saved, the tables stay empty, as they were found.
    ~PdfFontFiles() {
        kv_search_hooks().init_search_path = saved_search_;
        clr_font_tables_free();
        if (!saved_.colours.empty() || !saved_.map.empty() || !saved_.styles.empty() || !saved_.families.empty())
            ost_test::colour_tables_load(saved_);
    }
    // A copy would run the destructor a second time and restore the hook and the tables again,
    // possibly in the middle of another test.
    PdfFontFiles(const PdfFontFiles&) = delete;
    PdfFontFiles& operator=(const PdfFontFiles&) = delete;

private:
    static std::string& search_path() {
        static std::string path;
        return path;
    }
    ColourFileContent saved_;
    const char* (*saved_search_)();
};

TEST_F(RwPdfTest, ATrueTypeFontOnTheSearchPathIsEmbedded) {
    const char* folder = "/usr/share/fonts/truetype/dejavu";
    if (!have_tool("pdffonts") || !std::filesystem::exists(std::string(folder) + "/DejaVuSans.ttf"))
        GTEST_SKIP() << "poppler-utils or the DejaVu fonts are not installed";
    // The first folder does not exist, so the font is found just when the search goes on to the
    // next entry after the semicolon.
    PdfFontFiles files({{0, {}, "DejaVu", "DejaVuSans.ttf"}}, std::string("/nowhere;") + folder);
    rw_test::MessageCapture messages;
    const std::string file = dir_.file("truetype.pdf");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    // Both a font file and a base font go into one document, side by side at x 0 and x 2000. This
    // shows that loading a file does not disturb the base fonts.
    for (const char* font : {"DejaVu", "Courier"}) {
        OutputItem item = text_item(font, font[0] == 'D' ? 0 : 2000, 0, font);
        rw_device_prepare_item(device, &item);
        emit(device, item);
    }
    end_band(device, 240);
    EXPECT_EQ(rw_device_close(device), 0);
    EXPECT_TRUE(messages.shown().empty()) << messages.shown()[0];

    // pdffonts: name, type, encoding, emb, sub, uni, object.
    const std::string fonts = run("pdffonts " + file);
    bool embedded = false;
    // A subset font is listed with a tag in front of its name, so the name is searched anywhere in
    // the text. The row is then cut from the name to the line end, and one matching row is enough.
    for (size_t at = fonts.find("DejaVuSans"); at != std::string::npos; at = fonts.find("DejaVuSans", at + 1)) {
        const std::string row = fonts.substr(at, fonts.find('\n', at) - at);
        embedded = embedded || (row.find("TrueType") != std::string::npos && row.find(" yes ") != std::string::npos);
    }
    EXPECT_TRUE(embedded) << fonts;
    EXPECT_NE(fonts.find("Courier "), std::string::npos) << fonts;
    const std::string text = run("pdftotext " + file + " -");
    EXPECT_NE(text.find("DejaVu"), std::string::npos) << text;
}

// A Type 1 font named by its metrics file, its outline file beside it: both
// loaded and the font embedded.
TEST_F(RwPdfTest, AType1FontWithItsMetricsFileIsEmbedded) {
    const std::string outline = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
    const std::string metrics = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";
    if (!have_tool("pdffonts") || !std::filesystem::exists(outline) || !std::filesystem::exists(metrics))
        GTEST_SKIP() << "poppler-utils or the URW Type 1 fonts are not installed";
    // The system keeps the outline and the metrics in different folders, but the driver looks for
    // them side by side. Both are copied into one folder under the same base name, and that folder
    // is the whole search path.
    TempDir fonts;
    std::filesystem::copy_file(outline, fonts.file("NimbusSans-Regular.pfb"));
    std::filesystem::copy_file(metrics, fonts.file("NimbusSans-Regular.afm"));
    PdfFontFiles files({{0, {}, "Nimbus", "NimbusSans-Regular.afm"}}, fonts.path());
    rw_test::MessageCapture messages;
    const std::string file = dir_.file("type1.pdf");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    OutputItem item = text_item("Nimbus", 0, 0, "Nimbus");
    rw_device_prepare_item(device, &item);
    emit(device, item);
    end_band(device, 240);
    rw_device_close(device);
    EXPECT_TRUE(messages.shown().empty()) << messages.shown()[0];
    const std::string listed = run("pdffonts " + file);
    const size_t at = listed.find("NimbusSans-Regular");
    ASSERT_NE(at, std::string::npos) << listed;
    const std::string row = listed.substr(at, listed.find('\n', at) - at);
    EXPECT_NE(row.find("Type 1"), std::string::npos) << listed;
    EXPECT_NE(row.find(" yes "), std::string::npos) << listed;
}

TEST_F(RwPdfTest, FontFilesThatGiveNoFontAreNamedAtClose) {
    TempDir fonts;
    // Each file fails at a different step: an outline without metrics, metrics without an outline,
    // an extension that is not supported, and content that is no font.
    fonts.write("Orphan.pfb", "outline");
    fonts.write("Lonely.afm", "StartFontMetrics");
    fonts.write("Other.otf", "x");
    fonts.write("Broken.ttf", "not a font");
    // A TrueType directory of one table that lies past the end of the file.
    fonts.write("Cut.ttf", std::vector<uint8_t>{0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0, 'h', 'e', 'a', 'd',
                                                0, 0, 0, 0, 0, 0, 3, 232, 0, 0, 0, 54});
    // Missing.ttf is named here but not written, which gives the case of a file that cannot be
    // opened. In Cut.ttf the table is said to start at 3 * 256 + 232 = 1000, while the file has 28
    // bytes.
    PdfFontFiles files({{0, {}, "Orphan", "Orphan.pfb"},
                        {0, {}, "Lonely", "Lonely.afm"},
                        {0, {}, "Other", "Other.otf"},
                        {0, {}, "Missing", "Missing.ttf"},
                        {0, {}, "Broken", "Broken.ttf"},
                        {0, {}, "Cut", "Cut.ttf"}},
                       fonts.path());
    struct Case {
        const char* font;
        const char* problem;
    };
    const Case cases[] = {
        {"Orphan", "Matching .afm file not found: Orphan.pfb"},
        {"Lonely", "Matching .pfa/.pbb file not found: Lonely.afm"},
        {"Other", "File extension not ttf, pfa, pfb or afm: Other.otf"},
        {"Missing", "Cannot open file: Missing.ttf"},
        {"Broken", "Invalid TrueType font format: Broken.ttf"},
        {"Cut", "Invalid TrueType font format: Cut.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // Every case starts with a clean error state, its own message capture and a new device, so
        // that a count of 1 belongs to this font alone and no earlier failure is carried over.
        rw_error_reset();
        rw_test::MessageCapture messages;
        const RwHandle device = open(dir_.file("files.pdf"));
        ASSERT_NE(device, 0);
        OutputItem item = text_item("text", 0, 0, c.font);
        rw_device_prepare_item(device, &item);
        emit(device, item);
        end_band(device, 240);
        rw_device_close(device);
        // The file's problem (error 88); the name is no base font either, so
        // the text prints in the default font (error 87).
        EXPECT_EQ(messages.count(c.problem), 1) << (messages.shown().empty() ? "" : messages.shown()[0]);
        EXPECT_EQ(messages.count("Error loading font."), 1);
        EXPECT_EQ(messages.count((std::string("Could not use - using default font ") + c.font).c_str()), 1);
        EXPECT_EQ(messages.count("Error resolving font."), 1);
        // The library's complaint about the file belongs to the file alone.
        EXPECT_EQ(messages.count("Libharu error"), 0);
    }
}

// Whole report runs to PDF: the document goes into the output the command
// names, whatever that is, and an output that does not take it is the run's
// error.
class RwPdfRunTest : public rw_test::RwTest {
protected:
    void SetUp() override {
#ifdef OST_VELPDF_LIBRARY
        int error = 0;
        if (dynlib_open(OST_VELPDF_LIBRARY, &error) == nullptr) GTEST_SKIP() << "the PDF output library does not load";
#else
        GTEST_SKIP() << "the PDF output library is not built";
#endif
        RwTest::SetUp();
        rw_drivers_init();
        rw_error_reset();
        const int library = ost_test::open_new_library(dir_.file("reports.lib"));
        ASSERT_GT(library, 0);
        ost_test::ReportBuilder b("doc", 4, 40);
        b.screen().label(0, 0, "A page of text").label(0, 30, "<<b");
        // Built from the inside out: the report "r" gets a format, the format a detail, and the
        // detail a statement that fills "b". Both names, "doc" and "r", are what the run command
        // below refers to.
        b.statement(b.detail(b.format(b.report("r")), 5, 0, ""), 0, 20, "b");
        b.save(library, "doc");
    }
    void TearDown() override {
        rw_error_reset();
        RwTest::TearDown();
    }
    // Gives 0 when the run succeeds and -1 when it fails. The word "overwrite" is needed because
    // some tests name an output that exists already.
    static int run_to(const std::string& output) {
        return sm_rw_runreport(("doc!r driver=pdf output=" + output + " overwrite").c_str());
    }
    static bool is_pdf(const std::string& file) {
        const std::vector<uint8_t> bytes = ost_test::read_file(file);
        // The start mark must be at position 0, which is what rfind with that position tests. The
        // end mark shows that the document was written through to its end and not broken off.
        const std::string text(bytes.begin(), bytes.end());
        return text.rfind("%PDF-", 0) == 0 && text.find("%%EOF") != std::string::npos;
    }
    TempDir dir_;
};

TEST_F(RwPdfRunTest, AFullDeviceIsTheRunsErrorAndStaysADevice) {
    // On Linux /dev/full can be opened, but every write fails as if the disk were full. Its type
    // and device number are compared before and after, since a driver that deletes or replaces its
    // output on failure would turn the device into a missing or a regular file.
    struct stat before {};
    ASSERT_EQ(::stat("/dev/full", &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    rw_test::MessageCapture messages;
    EXPECT_EQ(run_to("/dev/full"), -1);
    EXPECT_EQ(messages.count("Cannot write the output"), 1) << (messages.shown().empty() ? "" : messages.shown()[0]);
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

// A disk that fills up while the document is written: the run fails with
// its message and no half-written document stays behind.
TEST_F(RwPdfRunTest, ADocumentTheDiskCannotTakeLeavesNoFile) {
    const std::string file = dir_.file("full.pdf");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and the driver has to handle it.
    void (*saved_signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Just the soft limit is lowered, so the process may raise it again without special rights.
    limit.rlim_cur = 200;   // files may grow to a little of the document
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    rw_test::MessageCapture messages;
    const int result = run_to(file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal are put back before the checks, because the limit holds for every
    // file the process writes, a test log included. The limit goes first, so that no write can
    // meet the low limit with the default signal action.
    std::signal(SIGXFSZ, saved_signal);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(messages.count("Cannot write the output"), 1) << (messages.shown().empty() ? "" : messages.shown()[0]);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RwPdfRunTest, AnOutputThroughALinkIsWrittenToTheLinksTarget) {
    // The target starts with other content, so a valid document in it proves that this file was
    // written. Had the driver put a new file in place of the path, the link would be gone and
    // "old" would remain.
    const std::string target = dir_.write("target.pdf", "old");
    const std::string link = dir_.file("link.pdf");
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(run_to(link), 0) << sm_rw_error_message();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(is_pdf(target));
    // Nothing else was made beside them.
    int entries = 0;
    // Counts files ending in .pdf, so the report library in the same folder is left out and the
    // link and its target make 2.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) entries += entry.path().extension() == ".pdf";
    EXPECT_EQ(entries, 2);
}

}  // namespace
