// Report charts in windows: a report whose page holds a chart box, in a
// program running on the Windows driver. The viewer shows the page's chart as
// a chart box drawn by the chart library from the page's chart file, deleted
// when the next page is shown; the "windows" printer paints the chart's
// metafile into the item's rectangle of the page.
//
// The chart library (libsti32) itself draws; its charts on report screens use
// the fixed grey colours: the one data set in grey 0x36 (application colour 4
// of the fixed table), on white.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "integration/chartrec.h"
#include "mswin/mwgraph.h"
#include "pi/pigraph.h"
#include "platform/dynlib.h"
#include "props/objid.h"
#include "report/rwmetafile.h"
#include "report/rwpage.h"
#include "report/rwviewer.h"
#include "rwwin/rwwingraph.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "sm_rw.h"
#include "support/chartbytes.h"
#include "support/childrun.h"
#include "support/mswin_harness.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

// A bar chart of one data set, the literal list "=10 20 40".
std::vector<uint8_t> bars() { return ost_test::bar_chart_record("=10 20 40"); }

constexpr COLORREF kBar = RGB(0x36, 0x36, 0x36);
constexpr COLORREF kBackground = RGB(255, 255, 255);
// Three bars of 10, 20 and 40 in a plot from x 120 to 940 and y 120 to 860
// (chart units, y upwards): each item's group is 273 units wide with its bar
// in the middle; 40 units of value are 740 units high.
constexpr double kBarX[] = {257, 530, 803};
double height_of(double value) { return 120 + value / 40 * 740; }

// The chart's colour at a point in chart units within a rectangle of an image.
COLORREF chart_pixel(const winsys::Image& image, const RECT& r, double x, double y) {
    const int px = r.left + static_cast<int>(x * (r.right - r.left - 1) / 1000 + 0.5);
    const int py = r.top + static_cast<int>((1000 - y) * (r.bottom - r.top - 1) / 1000 + 0.5);
    return image.pixel(px, py);
}

struct Probe {
    const char* what;
    double x, y;
    COLORREF colour;
};
const Probe kProbes[] = {
    {"first bar's foot", kBarX[0], height_of(5), kBar},
    {"second bar", kBarX[1], height_of(15), kBar},
    {"third bar's top", kBarX[2], height_of(35), kBar},
    {"above the first bar", kBarX[0], height_of(20), kBackground},
    {"above the second bar", kBarX[1], height_of(30), kBackground},
    {"between the bars", (kBarX[0] + kBarX[1]) / 2, height_of(5), kBackground},
};

std::string hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(c));
    return text;
}

// A program run leaves state that later tests of this program do not expect
// (its fonts, its libraries), so each test runs in a child process of its
// own.
constexpr const char* kChildMark = "OST_RWCHARTS_IN_A_CHILD";

class RwCharts : public ::testing::Test {
protected:
    void SetUp() override {
        if (ost_test::ran_current_test_in_child(kChildMark)) GTEST_SKIP() << "ran in a child of its own";
        static void* library = [] {
            int error = 0;
            return dynlib_open(OST_STI32_LIBRARY, &error);
        }();
        ASSERT_NE(library, nullptr) << dynlib_last_error_text();
        mswin_test_fresh();
        dir_.write("grafcap", "graph capabilities\n");
        setenv("IPT", dir_.path().c_str(), 1);
        std::filesystem::create_directory(temporary());
        setenv("TMP", temporary().c_str(), 1);
        ini_ = dir_.write("app.ini", "[Ostrivans Options]\nFrameTitle=Charts\n");
    }
    void TearDown() override {
        if (std::getenv(kChildMark) == nullptr) return;
        mswin_test_forget();
        unsetenv("IPT");
        unsetenv("TMP");
    }

    std::string temporary() const { return dir_.file("tmp"); }
    std::vector<std::string> temporary_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary())) names.push_back(entry.path());
        return names;
    }

    // Saves the report "chartrun" into a new library: its area "b" (thirty
    // lines of 20 pixels, columns of 10) holds a text and the chart box in
    // lines 0 to 10 and columns 12 to 28; report "r" prints the area three
    // times, twice on page 1 and once on page 2.
    void save_report() {
        const int library = ost_test::open_new_library(dir_.file("reports.lib"));
        ASSERT_GT(library, 0);
        ost_test::ReportBuilder b("chartrun", 40, 40);
        b.screen().layout_mode(1);
        b.screen().addin(44, "10");
        b.screen().addin(45, "20");
        b.screen().label(0, 0, "chart page");
        b.screen().chart(0, 12, 10, 28, bars());
        for (int row = 0; row < 30; ++row) b.screen().label(row, 30, "<<b");
        RwObject* detail = b.detail(b.format(b.report("r")), 5, 0, "");
        for (int n = 0; n < 3; ++n) b.statement(detail, 0, 20, "b");
        ost_test::ScreenPtr screen = b.build();
        ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library, "chartrun"), 0);
    }

    // Runs a program on the Windows driver; the steps play once its start
    // screen waits for input, then Escape ends it.
    int run(std::function<void(winsys::Script&)> build) {
        ost_test::ScreenBuilder start("start", 10, 40);
        start.label(1, 1, "start");
        return mswin_run_built(start.bytes(), {"-ini", ini_, "start"}, build);
    }

    ost_test::TempDir dir_;
    std::string ini_;
};

// The functions of the records of the clipboard's metafile picture.
constexpr uint16_t kSetWindowExt = 0x020C, kPolygon = 0x0324, kTextOut = 0x0521, kExtTextOut = 0x0A32;
std::vector<uint16_t> clipboard_records() {
    std::vector<uint16_t> functions;
    if (!OpenClipboard(nullptr)) return functions;
    HANDLE block = GetClipboardData(CF_METAFILEPICT);
    const auto* picture = block != nullptr ? static_cast<const METAFILEPICT*>(GlobalLock(block)) : nullptr;
    if (picture != nullptr) {
        std::vector<uint8_t> bytes(GetMetaFileBitsEx(picture->hMF, 0, nullptr));
        GetMetaFileBitsEx(picture->hMF, static_cast<UINT>(bytes.size()), bytes.data());
        // Records after the 18-byte header: size in words (32-bit), function.
        for (size_t at = 18; at + 6 <= bytes.size();) {
            const size_t words = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
            functions.push_back(static_cast<uint16_t>(bytes[at + 4] | (bytes[at + 5] << 8)));
            if (words < 3) break;
            at += words * 2;
        }
        GlobalUnlock(block);
    }
    CloseClipboard();
    return functions;
}

BoxObject* first_chart(ScreenRecord* screen) {
    for (BoxObject* box = screen != nullptr ? screen->boxes : nullptr; box != nullptr; box = box->next)
        if ((box->flags & BOX_CHART) != 0) return box;
    return nullptr;
}

TEST_F(RwCharts, TheViewerShowsThePagesChartAndDeletesItsFileOnTheNextPage) {
    const std::string stored = dir_.file("run.rwm");
    std::string viewer, chart_file, next_file;
    bool file_while_shown = false, file_after_turn = true, visible = false, copied = false;
    int window_extents = 0, polygons = 0, texts = 0;
    std::vector<std::string> seen;
    const int result = run([&](winsys::Script& s) {
        save_report();
        ASSERT_EQ(sm_rw_runreport(("chartrun!r driver=rwmetafile output=" + stored + " overwrite").c_str()), 0)
            << sm_rw_error_message();
        ASSERT_EQ(sm_rw_play_metafile((stored + " view").c_str()), 0);
        // The viewer opened while the start screen waits for input, as a
        // control function of it would open it: the screen manager goes on to
        // the viewer once that wait ends (Enter), which shows page 1 fitted
        // into its window.
        s.key(VK_RETURN);
        s.check([&] { viewer = scr_current() != nullptr && scr_current()->name != nullptr ? scr_current()->name : ""; });
        s.check([&] {
            ScreenRecord* current = scr_current();
            BoxObject* chart = first_chart(current);
            ASSERT_NE(chart, nullptr);
            ChartRecord* record = chart_record_of(chart);
            ASSERT_NE(record, nullptr);
            ASSERT_TRUE(record->data->chart_file.has_value());
            chart_file = *record->data->chart_file;
            file_while_shown = std::filesystem::exists(chart_file);
            MwGraphNode* node = mw_graph_node(pi_graph_of(chart));
            ASSERT_NE(node, nullptr);
            HWND window = node->chart_window;
            visible = IsWindowVisible(window) != FALSE;
            RECT client{};
            GetClientRect(window, &client);
            const winsys::Image image = winsys::snapshot(window);
            for (const Probe& p : kProbes) seen.push_back(hex(chart_pixel(image, client, p.x, p.y)));
            if (const char* dir = std::getenv("WINSYS_ARTIFACTS"); dir != nullptr && *dir != '\0')
                winsys::save_png(winsys::snapshot(), std::string(dir) + "/RwCharts.viewer.png");
        });
        // The page copied to the clipboard: its metafile keeps the page's
        // one window extent and leaves the chart out (a metafile records no
        // viewport, so the chart's own window records would take over the
        // page's mapping).
        s.check([&] {
            copied = sm_rw_view_menu("edit_copy") == 0;
            const std::vector<uint16_t> functions = clipboard_records();
            for (const uint16_t function : functions) {
                window_extents += function == kSetWindowExt ? 1 : 0;
                polygons += function == kPolygon ? 1 : 0;
                texts += function == kTextOut || function == kExtTextOut ? 1 : 0;
            }
        });
        s.key(VK_NEXT);
        s.check([&] {
            file_after_turn = std::filesystem::exists(chart_file);
            // The second page's chart draws from a file of its own.
            BoxObject* chart = first_chart(scr_current());
            ChartRecord* record = chart != nullptr ? chart_record_of(chart) : nullptr;
            if (record != nullptr && record->data->chart_file) next_file = *record->data->chart_file;
        });
        s.key(VK_ESCAPE);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(viewer, "dodiva");
    EXPECT_TRUE(visible);
    ASSERT_EQ(seen.size(), std::size(kProbes));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], hex(kProbes[i].colour)) << kProbes[i].what;
    EXPECT_TRUE(file_while_shown) << chart_file;
    EXPECT_FALSE(file_after_turn) << chart_file;
    EXPECT_TRUE(copied);
    EXPECT_EQ(window_extents, 1);
    EXPECT_EQ(polygons, 0);
    EXPECT_EQ(texts, 2);
    EXPECT_FALSE(next_file.empty());
    EXPECT_NE(next_file, chart_file);
    EXPECT_TRUE(temporary_files().empty());
}

}  // namespace

namespace {

// The device rectangles of the charts on the first page of the stored
// report, at 100 dots an inch with quarter-inch margins (the virtual
// printer's).
std::vector<RECT> stored_charts(const std::string& stored) {
    std::vector<RECT> charts;
    MetafileReader* reader = metafile_open(stored.c_str());
    if (reader == nullptr) return charts;
    metafile_select_page(reader, 0, 1);
    metafile_play_page(
        reader,
        [](int tag, void* record, void* data) {
            if (tag != RW_MF_GRAPH) return 0;
            // The copy of the chart file the reader made for the record is
            // the reader's to delete.
            const auto* item = static_cast<MetafileItem*>(record);
            const RwRect r = rw_item_rect(&item->item);
            const auto dots = [](int twips) { return static_cast<LONG>(twips * 100 / 1440 + 25); };
            static_cast<std::vector<RECT>*>(data)->push_back(
                RECT{dots(r.x), dots(item->band + r.y), dots(r.x + r.width), dots(item->band + r.y + r.height)});
            return 0;
        },
        &charts);
    metafile_close(reader);
    return charts;
}

// The report printed on the "windows" printer, straight from its run and
// from its stored pages: each chart of the first page is the chart library's
// metafile played into the item's rectangle, its background first, then its
// bars and axes inside it. No temporary chart file or metafile is left, nor
// by the clipboard playing the stored pages.
TEST_F(RwCharts, ThePrinterPaintsTheChartsMetafileIntoTheItemsRectangle) {
    const std::string stored = dir_.file("run.rwm");
    size_t before = 0;
    std::vector<std::string> left_behind;
    const int result = run([&](winsys::Script&) {
        save_report();
        ASSERT_EQ(sm_rw_runreport(("chartrun!r driver=rwmetafile output=" + stored + " overwrite").c_str()), 0);
        before = winsys::printed_documents().size();
        ASSERT_EQ(sm_rw_runreport(("chartrun!r driver=windows output=" + dir_.file("run")).c_str()), 0)
            << sm_rw_error_message();
        ASSERT_EQ(sm_rw_play_metafile((stored + " driver=windows output=" + dir_.file("stored")).c_str()), 0)
            << sm_rw_error_message();
        // The clipboard plays the stored pages too, and keeps no chart file.
        ASSERT_EQ(sm_rw_play_metafile((stored + " driver=clipboard").c_str()), 0) << sm_rw_error_message();
        left_behind = temporary_files();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(left_behind.empty());
    const std::vector<RECT> charts = stored_charts(stored);
    ASSERT_EQ(charts.size(), 2u);
    const auto& documents = winsys::printed_documents();
    ASSERT_EQ(documents.size(), before + 2);
    for (size_t d = before; d < documents.size(); ++d) {
        SCOPED_TRACE(d == before ? "the run" : "the stored pages");
        const winsys::PrintedDocument& document = documents[d];
        ASSERT_EQ(document.pages.size(), 2u);
        std::vector<RECT> fills;
        for (const winsys::PaintCall& call : document.logs[0])
            if (call.what == "polygon") fills.push_back(call.rect);
        size_t chart = 0;
        int inside = 0;
        for (const RECT& fill : fills) {
            if (chart + 1 < charts.size() && fill.top >= charts[chart + 1].top - 1) ++chart;
            const RECT& item = charts[chart];
            EXPECT_GE(fill.left, item.left - 1);
            EXPECT_GE(fill.top, item.top - 1);
            EXPECT_LE(fill.right, item.right + 1);
            EXPECT_LE(fill.bottom, item.bottom + 1);
            if (fill.left > item.left + 1) ++inside;
        }
        EXPECT_GE(inside, 6) << "three bars in each chart";
        for (const RECT& item : charts) {
            for (const Probe& p : kProbes)
                EXPECT_EQ(hex(chart_pixel(document.pages[0], item, p.x, p.y)), hex(p.colour)) << p.what;
        }
    }
}

}  // namespace

namespace {

// A placeable metafile of one red square over the logical rectangle, with the
// bounding box and units an inch given, and no window records of its own.
std::vector<uint8_t> red_square(RECT square, RECT box, uint16_t inch) {
    std::vector<uint8_t> out;
    const auto word = [&out](int value) {
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    };
    const int placeable[] = {0xCDD7, 0x9AC6, 0, static_cast<int>(box.left), static_cast<int>(box.top),
                             static_cast<int>(box.right), static_cast<int>(box.bottom), inch, 0, 0};
    int checksum = 0;
    for (const int w : placeable) {
        word(w);
        checksum ^= w;
    }
    word(checksum);
    const std::vector<std::vector<int>> records = {
        {0x02FC, 0, 0x00FF, 0, 0},   // a solid red brush
        {0x012D, 0},                 // selected
        {0x0324, 4, static_cast<int>(square.left), static_cast<int>(square.top), static_cast<int>(square.right),
         static_cast<int>(square.top), static_cast<int>(square.right), static_cast<int>(square.bottom),
         static_cast<int>(square.left), static_cast<int>(square.bottom)},
        {0x01F0, 0},
        {0},
    };
    size_t words = 9;
    for (const auto& r : records) words += 2 + r.size();
    for (const int w : {1, 9, 0x0300, static_cast<int>(words & 0xFFFF), static_cast<int>(words >> 16), 1, 14, 0, 0})
        word(w);
    for (const auto& r : records) {
        word(static_cast<int>(2 + r.size()));
        word(0);
        for (const int w : r) word(w);
    }
    return out;
}

// The bounding box, or units an inch times 256 by 192 when it is empty, fills
// the rectangle; bytes that are not a placeable metafile play nothing. The
// context keeps its mapping and no GDI object is left behind.
class RwChartMetafiles : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override { mswin_test_forget(); }
};

TEST_F(RwChartMetafiles, PlaceableMetafilesFillTheRectangle) {
    const std::vector<uint8_t> boxed = red_square({0, 0, 500, 500}, {0, 0, 1000, 1000}, 200);
    const std::vector<uint8_t> empty_box = red_square({0, 0, 512, 384}, {0, 0, 0, 0}, 4);
    std::vector<uint8_t> wrong_key = boxed;
    wrong_key[0] ^= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool played;
        POINT red, plain;
    };
    const Case cases[] = {
        {"the bounding box", boxed, true, {95, 95}, {105, 105}},
        {"an empty box: 1024 by 768 units", empty_box, true, {95, 95}, {105, 105}},
        {"without the placeable key", wrong_key, false, {-1, -1}, {60, 60}},
        {"shorter than the placeable header", std::vector<uint8_t>(boxed.begin(), boxed.begin() + 21), false,
         {-1, -1}, {60, 60}},
    };
    constexpr COLORREF kWhite = RGB(255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = winsys_canvas(200, 200, kWhite);
        const int objects = winsys::gdi_object_count();
        EXPECT_EQ(rw_win_placeable_play(dc, RECT{50, 50, 150, 150}, c.bytes.data(), c.bytes.size()), c.played);
        EXPECT_EQ(winsys::gdi_object_count(), objects);
        if (c.red.x >= 0) {
            EXPECT_EQ(hex(GetPixel(dc, c.red.x, c.red.y)), hex(RGB(255, 0, 0)));
        }
        EXPECT_EQ(hex(GetPixel(dc, c.plain.x, c.plain.y)), hex(kWhite));
        EXPECT_EQ(GetMapMode(dc), MM_TEXT);
        DeleteDC(dc);
    }
}

}  // namespace
