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

#include <algorithm>
#include <cstdio>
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
    // screen waits for input, then Escape closes the start screen and the harness the application.
    int run(std::function<void(winsys::Script&)> build) {
        ost_test::ScreenBuilder start("start", 10, 40);
        start.label(1, 1, "start");
        return mswin_run_built(start.bytes(), {"-ini", ini_, "start"}, build);
    }

    ost_test::TempDir dir_;
    std::string ini_;
};

// The bytes of the clipboard's metafile picture and its extent; empty when
// the clipboard holds none.
std::vector<uint8_t> clipboard_metafile(SIZE* extent = nullptr) {
    std::vector<uint8_t> bytes;
    if (!OpenClipboard(nullptr)) return bytes;
    HANDLE block = GetClipboardData(CF_METAFILEPICT);
    const auto* picture = block != nullptr ? static_cast<const METAFILEPICT*>(GlobalLock(block)) : nullptr;
    if (picture != nullptr) {
        bytes.resize(GetMetaFileBitsEx(picture->hMF, 0, nullptr));
        GetMetaFileBitsEx(picture->hMF, static_cast<UINT>(bytes.size()), bytes.data());
        if (extent != nullptr) *extent = SIZE{picture->xExt, picture->yExt};
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
}

// The functions of the records of the clipboard's metafile picture.
constexpr uint16_t kSetWindowExt = 0x020C, kPolygon = 0x0324, kTextOut = 0x0521, kExtTextOut = 0x0A32;
std::vector<uint16_t> clipboard_records() {
    std::vector<uint16_t> functions;
    const std::vector<uint8_t> bytes = clipboard_metafile();
    // Records after the 18-byte header: size in words (32-bit), function.
    for (size_t at = 18; at + 6 <= bytes.size();) {
        const size_t words = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
        functions.push_back(static_cast<uint16_t>(bytes[at + 4] | (bytes[at + 5] << 8)));
        if (words < 3) break;
        at += words * 2;
    }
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
        // The page copied to the clipboard: its metafile holds both charts'
        // fills, each chart between window records that place it on its
        // item (one before it, one for its own window) and the page's window
        // again after it.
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
    EXPECT_EQ(window_extents, 1 + 2 * 3);
    EXPECT_EQ(polygons, 2 * 4) << "each chart's background and three bars";
    EXPECT_EQ(texts, 2);
    EXPECT_FALSE(next_file.empty());
    EXPECT_NE(next_file, chart_file);
    EXPECT_TRUE(temporary_files().empty());
}

}  // namespace

namespace {

// The rectangles of the charts on the first page of the stored report, in
// twips within the page's margins.
std::vector<RECT> stored_chart_twips(const std::string& stored) {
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
            static_cast<std::vector<RECT>*>(data)->push_back(
                RECT{r.x, item->band + r.y, r.x + r.width, item->band + r.y + r.height});
            return 0;
        },
        &charts);
    metafile_close(reader);
    return charts;
}

// The same at 100 dots an inch with quarter-inch margins (the virtual
// printer's).
std::vector<RECT> stored_charts(const std::string& stored) {
    std::vector<RECT> charts = stored_chart_twips(stored);
    const auto dots = [](LONG twips) { return static_cast<LONG>(twips * 100 / 1440 + 25); };
    for (RECT& r : charts) r = RECT{dots(r.left), dots(r.top), dots(r.right), dots(r.bottom)};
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

// A picture of the clipboard's page pasted at a size: the metafile played
// into a white bitmap with anisotropic mapping and the bitmap as the
// viewport, as a program that pastes it plays it.
winsys::Image paste(const std::vector<uint8_t>& metafile, int width, int height) {
    HDC dc = winsys_canvas(width, height, RGB(255, 255, 255));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, width, height, nullptr);
    HMETAFILE played = SetMetaFileBitsEx(static_cast<UINT>(metafile.size()), metafile.data());
    if (played != nullptr) {
        PlayMetaFile(dc, played);
        DeleteMetaFile(played);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    winsys::Image out;
    out.width = width;
    out.height = height;
    // 32-bit rows of blue, green, red and a spare byte: XRGB words.
    out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    GetDIBits(dc, static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)), 0, static_cast<UINT>(height),
              out.pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    return out;
}

// The longest run of dark pixels along a row of the picture.
int longest_dark_run(const winsys::Image& p) {
    int longest = 0;
    for (int y = 0; y < p.height; ++y) {
        int run = 0;
        for (int x = 0; x < p.width; ++x) {
            const COLORREF c = p.pixel(x, y);
            run = GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A report whose page is one area holding a text above, texts and a box
// below the chart boxes given (columns and lines: left, top, right, bottom),
// printed once: its texts and box come after the charts on the page.
void save_page(int library, const std::string& name, const std::vector<RECT>& charts) {
    ost_test::ReportBuilder b(name, 40, 40);
    b.screen().layout_mode(1);
    b.screen().addin(44, "10");
    b.screen().addin(45, "20");
    b.screen().label(0, 0, "chart page");
    for (const RECT& c : charts) b.screen().chart(c.top, c.left, c.bottom, c.right, bars());
    b.screen().label(12, 2, "below the charts");
    b.screen().box(14, 2, 17, 20);
    b.screen().label(15, 4, "in the box");
    b.screen().label(20, 5, "last line");
    for (int row = 0; row < 22; ++row) b.screen().label(row, 30, "<<b");
    RwObject* detail = b.detail(b.format(b.report("r")), 5, 0, "");
    b.statement(detail, 0, 20, "b");
    ost_test::ScreenPtr screen = b.build();
    ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library, name.c_str()), 0);
}

// A report run to the "clipboard" device puts its page there with its charts
// on their items' rectangles: pasted at two sizes, probes inside each chart
// find its bars and background, and every pixel outside the charts is the
// pasted page's without them, so the texts and the box after the charts keep
// their places, fonts and pen. A chart too small for the page's window
// records is left out, and the page is the one without it.
TEST_F(RwCharts, TheClipboardsPagePlacesItsChartsOnTheItemsRectangles) {
    struct Case {
        const char* what;
        std::vector<RECT> charts;  // columns and lines
        bool placed;
    };
    const Case cases[] = {
        {"no chart", {}, true},
        {"one chart", {{12, 0, 28, 10}}, true},
        {"two charts", {{0, 1, 10, 10}, {12, 0, 28, 10}}, true},
        {"a chart too small to place", {{12, 0, 13, 1}}, false},
    };
    struct Run {
        std::vector<RECT> charts;  // twips within the margins
        SIZE extent{0, 0};
        std::vector<uint8_t> metafile;
    };
    std::vector<Run> runs;
    std::vector<std::string> left_behind;
    const int result = run([&](winsys::Script&) {
        const int library = ost_test::open_new_library(dir_.file("pages.lib"));
        ASSERT_GT(library, 0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const std::string name = "page" + std::to_string(i);
            save_page(library, name, cases[i].charts);
            const std::string stored = dir_.file(name + ".rwm");
            ASSERT_EQ(sm_rw_runreport((name + "!r driver=rwmetafile output=" + stored + " overwrite").c_str()), 0)
                << sm_rw_error_message();
            ASSERT_EQ(sm_rw_runreport((name + "!r driver=clipboard").c_str()), 0) << sm_rw_error_message();
            Run r;
            r.charts = stored_chart_twips(stored);
            r.metafile = clipboard_metafile(&r.extent);
            runs.push_back(std::move(r));
        }
        left_behind = temporary_files();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(left_behind.empty());
    ASSERT_EQ(runs.size(), std::size(cases));
    const Run& plain = runs[0];
    ASSERT_FALSE(plain.metafile.empty());
    for (const int twips_per_pixel : {24, 12}) {
        const int width = plain.extent.cx / twips_per_pixel;
        const int height = plain.extent.cy / twips_per_pixel;
        SCOPED_TRACE(std::to_string(width) + " by " + std::to_string(height));
        const winsys::Image without = paste(plain.metafile, width, height);
        EXPECT_GE(longest_dark_run(without), width / 6) << "the box's edge";
        for (size_t i = 1; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const Run& r = runs[i];
            SCOPED_TRACE(c.what);
            ASSERT_EQ(r.charts.size(), c.charts.size());
            ASSERT_EQ(r.extent.cx, plain.extent.cx);
            ASSERT_EQ(r.extent.cy, plain.extent.cy);
            const winsys::Image with = paste(r.metafile, width, height);
            if (const char* dir = std::getenv("WINSYS_ARTIFACTS"); dir != nullptr && *dir != '\0')
                winsys::save_png(with, std::string(dir) + "/RwCharts.clipboard" + std::to_string(i) + "." +
                                           std::to_string(width) + ".png");
            // The charts' rectangles in pixels.
            std::vector<RECT> rects;
            for (const RECT& t : r.charts)
                rects.push_back(RECT{t.left * width / r.extent.cx, t.top * height / r.extent.cy,
                                     t.right * width / r.extent.cx, t.bottom * height / r.extent.cy});
            if (c.placed) {
                for (const RECT& rect : rects) {
                    for (const Probe& p : kProbes) {
                        const int px = rect.left + static_cast<int>(p.x * (rect.right - rect.left - 1) / 1000 + 0.5);
                        const int py =
                            rect.top + static_cast<int>((1000 - p.y) * (rect.bottom - rect.top - 1) / 1000 + 0.5);
                        EXPECT_EQ(hex(with.pixel(px, py)), hex(p.colour)) << p.what;
                    }
                }
            }
            int differ = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    bool in_chart = false;
                    for (const RECT& rect : rects)
                        in_chart = in_chart || (c.placed && x >= rect.left - 2 && x <= rect.right + 2 &&
                                                y >= rect.top - 2 && y <= rect.bottom + 2);
                    if (!in_chart && with.pixel(x, y) != without.pixel(x, y)) ++differ;
                }
            }
            EXPECT_EQ(differ, 0) << "pixels outside the charts that differ from the page without them";
        }
    }
}

}  // namespace

namespace {

// A placeable metafile of the records (function, then parameter words; the
// end record included) with the bounding box and units an inch given.
std::vector<uint8_t> placeable(RECT box, uint16_t inch, const std::vector<std::vector<int>>& records) {
    std::vector<uint8_t> out;
    const auto word = [&out](int value) {
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    };
    const int header[] = {0xCDD7, 0x9AC6, 0, static_cast<int>(box.left), static_cast<int>(box.top),
                          static_cast<int>(box.right), static_cast<int>(box.bottom), inch, 0, 0};
    int checksum = 0;
    for (const int w : header) {
        word(w);
        checksum ^= w;
    }
    word(checksum);
    size_t words = 9, largest = 3;
    for (const auto& r : records) {
        words += 2 + r.size();
        largest = std::max(largest, 2 + r.size());
    }
    for (const int w : {1, 9, 0x0300, static_cast<int>(words & 0xFFFF), static_cast<int>(words >> 16), 1,
                        static_cast<int>(largest), 0, 0})
        word(w);
    for (const auto& r : records) {
        word(static_cast<int>(2 + r.size()));
        word(0);
        for (const int w : r) word(w);
    }
    return out;
}

// Records of a filled square in a colour (a solid brush and a null pen, made,
// selected, used and deleted as the chart library does).
std::vector<std::vector<int>> filled_square(RECT square, COLORREF colour) {
    const int low = static_cast<int>(colour & 0xFFFF), high = static_cast<int>(colour >> 16);
    return {
        {0x02FC, 0, low, high, 0},     // a solid brush
        {0x02FA, 5, 0, 0, low, high},  // a null pen
        {0x012D, 0},
        {0x012D, 1},
        {0x0324, 4, static_cast<int>(square.left), static_cast<int>(square.top), static_cast<int>(square.right),
         static_cast<int>(square.top), static_cast<int>(square.right), static_cast<int>(square.bottom),
         static_cast<int>(square.left), static_cast<int>(square.bottom)},
        {0x01F0, 0},
        {0x01F0, 1},
    };
}

// A placeable metafile of one red square over the logical rectangle, with the
// bounding box and units an inch given, and no window records of its own.
std::vector<uint8_t> red_square(RECT square, RECT box, uint16_t inch) {
    std::vector<std::vector<int>> records = {
        {0x02FC, 0, 0x00FF, 0, 0},   // a solid red brush
        {0x012D, 0},                 // selected
        {0x0324, 4, static_cast<int>(square.left), static_cast<int>(square.top), static_cast<int>(square.right),
         static_cast<int>(square.top), static_cast<int>(square.right), static_cast<int>(square.bottom),
         static_cast<int>(square.left), static_cast<int>(square.bottom)},
        {0x01F0, 0},
        {0},
    };
    return placeable(box, inch, records);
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

// A chart's metafile made ready for a metafile page: its records fit its
// bytes or it is damaged; a chart whose window on the page does not fit the
// records' 16-bit words, or that needs more objects than are left, is
// unplaceable; each distinct object is made once however often the chart
// makes it again. What is placed is a metafile the layer takes.
TEST_F(RwChartMetafiles, ChartsAreMadeReadyForAMetafilePageOrRefused) {
    const RECT box{0, 0, 1000, 1000};
    const std::vector<uint8_t> square = red_square({0, 0, 1000, 1000}, box, 200);
    std::vector<std::vector<int>> same_brush, new_brushes;
    for (int i = 0; i < 2000; ++i) {
        for (const auto& r : filled_square({0, 0, 10, 10}, RGB(200, 0, 0))) same_brush.push_back(r);
        for (const auto& r : filled_square({0, 0, 10, 10}, static_cast<COLORREF>(i))) new_brushes.push_back(r);
    }
    same_brush.push_back({0});
    new_brushes.push_back({0});
    std::vector<uint8_t> other_header = square;
    other_header[RW_WIN_PLACEABLE_SIZE + 2] = 10;  // header words
    std::vector<uint8_t> short_record = square;
    short_record[RW_WIN_PLACEABLE_SIZE + 18] = 2;  // the first record's size in words
    std::vector<uint8_t> without_end = square;
    without_end.resize(without_end.size() - 6);
    std::vector<uint8_t> trailing = without_end;
    trailing.insert(trailing.end(), 4, 0);
    // A record that would reach past the chart into the page: a saved
    // context, a viewport.
    std::vector<std::vector<int>> saving = filled_square({0, 0, 10, 10}, RGB(200, 0, 0));
    saving.insert(saving.begin(), {0x001E});
    saving.push_back({0});
    std::vector<std::vector<int>> viewport = filled_square({0, 0, 10, 10}, RGB(200, 0, 0));
    viewport.push_back({0x020D, 5, 5});
    viewport.push_back({0});
    const RECT item{2000, 3000, 5000, 6000};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        RECT rect;
        RwWinPagePlay want;
        size_t objects;
    };
    const Case cases[] = {
        {"a square", square, item, RwWinPagePlay::placed, 1},
        {"without the end record", without_end, item, RwWinPagePlay::placed, 1},
        {"one brush and pen made 2000 times", placeable(box, 200, same_brush), item, RwWinPagePlay::placed, 2},
        {"2000 brushes", placeable(box, 200, new_brushes), item, RwWinPagePlay::unplaceable, 0},
        {"a rectangle too narrow for the page's window", square, {2000, 3000, 2100, 6000},
         RwWinPagePlay::unplaceable, 0},
        {"an empty rectangle", square, {2000, 3000, 2000, 6000}, RwWinPagePlay::unplaceable, 0},
        {"a saved context", placeable(box, 200, saving), item, RwWinPagePlay::unplaceable, 0},
        {"a viewport origin", placeable(box, 200, viewport), item, RwWinPagePlay::unplaceable, 0},
        {"not a placeable metafile", std::vector<uint8_t>(square.begin() + 1, square.end()), item,
         RwWinPagePlay::damaged, 0},
        {"shorter than the metafile's header", std::vector<uint8_t>(square.begin(), square.begin() + 30), item,
         RwWinPagePlay::damaged, 0},
        {"a header of another size", other_header, item, RwWinPagePlay::damaged, 0},
        {"a record shorter than its head", short_record, item, RwWinPagePlay::damaged, 0},
        {"a record beyond the bytes", std::vector<uint8_t>(square.begin(), square.end() - 8), item,
         RwWinPagePlay::damaged, 0},
        {"bytes after the records short of a record", trailing, item, RwWinPagePlay::damaged, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        size_t objects = 99;
        EXPECT_EQ(rw_win_placeable_for_page(c.bytes.data(), c.bytes.size(), c.rect, SIZE{11520, 15120},
                                            RW_WIN_PAGE_CHART_OBJECTS, &out, &objects),
                  c.want);
        EXPECT_EQ(objects, c.objects);
        EXPECT_EQ(out.empty(), c.want != RwWinPagePlay::placed);
        if (c.want != RwWinPagePlay::placed) continue;
        HMETAFILE taken = SetMetaFileBitsEx(static_cast<UINT>(out.size()), out.data());
        EXPECT_NE(taken, nullptr);
        if (taken != nullptr) DeleteMetaFile(taken);
    }
}

// On a page recorded into a metafile context, a chart lands on its rectangle
// whatever window it sets itself, and what the page draws after it keeps the
// page's window, pen, text colour and background mode: pasted into a bitmap,
// the chart's square fills the rectangle, the page's line after it is drawn
// black where it was drawn, and its text after it is black on white.
TEST_F(RwChartMetafiles, APagesChartLandsOnItsRectangleAndThePageKeepsItsState) {
    constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);
    const auto low = [](COLORREF c) { return static_cast<int>(c & 0xFFFF); };
    // The chart's own window: 400 units from 200, over the box 0 to 1000.
    std::vector<std::vector<int>> records = {{0x020B, 200, 200}, {0x020C, 400, 400}};
    for (const auto& r : filled_square({200, 200, 600, 600}, kRed)) records.push_back(r);
    records.push_back({0x02FA, 5, 0, 0, 0, 0});  // a null pen left selected
    records.push_back({0x012D, 0});
    records.push_back({0x0209, low(kRed), 0});    // red texts
    records.push_back({0x0201, low(kGreen), 0});  // on green
    records.push_back({0x0102, OPAQUE});
    records.push_back({0});
    const std::vector<uint8_t> chart = placeable({0, 0, 1000, 1000}, 200, records);

    RwWinMetafilePage page;
    page.extent = {2000, 1000};
    HDC recorder = CreateMetaFileA(nullptr);
    ASSERT_NE(recorder, nullptr);
    SetWindowOrgEx(recorder, 0, 0, nullptr);
    SetWindowExtEx(recorder, page.extent.cx, page.extent.cy, nullptr);
    SetBkMode(recorder, TRANSPARENT);
    const RECT rect{1000, 250, 1500, 750};
    EXPECT_EQ(rw_win_placeable_play_page(recorder, &page, rect, chart.data(), chart.size()), RwWinPagePlay::placed);
    EXPECT_EQ(page.objects_left, RW_WIN_PAGE_CHART_OBJECTS - 3);
    MoveToEx(recorder, 100, 900, nullptr);
    LineTo(recorder, 900, 900);
    LOGFONTA face{};
    face.lfHeight = -200;
    std::snprintf(face.lfFaceName, sizeof face.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&face);
    HGDIOBJ old_font = SelectObject(recorder, font);
    TextOutA(recorder, 100, 100, "MMM", 3);
    SelectObject(recorder, old_font);
    HMETAFILE metafile = CloseMetaFile(recorder);
    DeleteObject(font);
    ASSERT_NE(metafile, nullptr);

    HDC dc = winsys_canvas(200, 100, kWhite);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, 200, 100, nullptr);
    EXPECT_TRUE(PlayMetaFile(dc, metafile));
    DeleteMetaFile(metafile);
    SetMapMode(dc, MM_TEXT);
    struct Probe {
        const char* what;
        POINT at;
        COLORREF colour;
    };
    const Probe probes[] = {
        {"the rectangle's top left", {101, 26}, kRed},
        {"the rectangle's bottom right", {148, 73}, kRed},
        {"left of the rectangle", {97, 50}, kWhite},
        {"right of the rectangle", {152, 50}, kWhite},
        {"above the rectangle", {125, 22}, kWhite},
        {"below the rectangle", {125, 78}, kWhite},
        {"the page's line after the chart", {50, 90}, RGB(0, 0, 0)},
    };
    for (const Probe& p : probes) EXPECT_EQ(hex(GetPixel(dc, p.at.x, p.at.y)), hex(p.colour)) << p.what;
    // The page's text, left of the rectangle.
    int dark = 0, coloured = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 90; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            dark += GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80 ? 1 : 0;
            coloured += GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c) ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20);
    EXPECT_EQ(coloured, 0) << "red or green pixels in the page's text";
    DeleteDC(dc);
}

}  // namespace
