// The report viewer's drawing in windows end to end: ostrun32 "-gui" on the
// sample, the viewer opened by "View the report", then a stored report of a
// page twice as high as wide opened through the viewer's File/Open. What the
// page became on the viewer's window is read back from the presentation
// objects (labels and boxes in pixels) and the window layer's paint logs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/executive.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwfonts.h"
#include "mswin/mwlabel.h"
#include "pi/piattrs.h"
#include "pi/pidriver.h"
#include "pi/pigraph.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "props/attrlist.h"
#include "report/rw_fixture_report.h"
#include "report/rw_output_support.h"
#include "report/rwdevice.h"
#include "report/rwgui.h"
#include "report/rwpage.h"
#include "screens/screenrec.h"
#include "sm_picoords.h"
#include "support/mswin_harness.h"
#include "support/samplewindows.h"
#include "winsys/testing.h"

namespace {

using rw_test::emit;
using rw_test::end_band;
using rw_test::text_item;

constexpr int kGuiViewportGet = 774;  // a window's client size and scroll offset
constexpr int kUnderlined = 0x10;  // a run's style bits 4-5: underline on

// The stored report: two pages of 4 by 8 inches with half-inch margins.
// Page 1 holds "Heading" at the printable area's top left and "Marked",
// underlined, 480 twips further down on its area's third row; page 2 holds
// "Second".
constexpr int kPageWidth = 5760, kPageHeight = 11520, kMargin = 720;

// A metafile device writing pages of 4 by 8 inches with half-inch margins.
RwHandle open_tall_pages(const std::string& file) {
    PageSettings page;
    rw_page_settings_clear(&page);
    page.width = kPageWidth;
    page.height = kPageHeight;
    page.left = page.right = page.top = page.bottom = kMargin;
    const RwHandle device = rw_device_open_named("rwmetafile", file.c_str(), nullptr, 0, &page, nullptr, nullptr);
    if (device != 0) rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    return device;
}

void write_tall_report(const std::string& file) {
    const RwHandle device = open_tall_pages(file);
    ASSERT_NE(device, 0u);
    emit(device, text_item("Heading", 0, 0));
    end_band(device, 480);
    // On the third row of its area, as a report's rows carry it: its offset
    // in the band (y mod 100) is 0.
    OutputItem marked = text_item("Marked", 0, kUnderlined);
    marked.y = 200;
    emit(device, marked);
    end_band(device, 720);
    rw_device_end_page(device);
    emit(device, text_item("Second", 0, 0));
    end_band(device, 240);
    rw_device_close(device);
}

struct Client {
    int width = 0, height = 0, offset = 0;
};

Client client_of(ScreenRecord* screen) {
    ExecWindowState geometry;
    geometry.screen = screen;
    Client c;
    if (xi_control_hook()(kGuiViewportGet, 0, &geometry) == 0) {
        c.width = static_cast<int>(geometry.words[2]);
        c.height = static_cast<int>(geometry.words[3]);
        c.offset = static_cast<int>(geometry.words[5]);
    }
    return c;
}

// The label of the viewer screen showing the text, null when none.
PiLabel* label_of(ScreenRecord* screen, const char* text) {
    for (TextArea* area = screen->texts; area != nullptr; area = area->next)
        if (area->text != nullptr && std::strcmp(area->text, text) == 0) return pi_label_of(area);
    return nullptr;
}

// The pixel rectangles of the viewer screen's rules: x, y, last x, last y.
struct Rule {
    int x, y, end_x, end_y;
};
std::vector<Rule> rules_of(ScreenRecord* screen) {
    std::vector<Rule> rules;
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        const PiGraph* g = pi_graph_of(box);
        if (g != nullptr && (g->end_x <= g->x + 1 || g->end_y <= g->y + 1))
            rules.push_back({g->x, g->y, g->end_x, g->end_y});
    }
    return rules;
}

// The last text run of exactly this text that the window layer drew on any
// window under the MDI client; its font height is 0 when none drew it.
winsys::PaintCall drawn_call(const char* text) {
    struct Search {
        const char* text;
        winsys::PaintCall call;
    } search{text, {}};
    EnumChildWindows(
        mw_context().mdi_client,
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            for (const winsys::PaintCall& call : winsys::paint_log(hwnd))
                if (call.what == "text" && call.text == s->text) s->call = call;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.call;
}

// The font height the window layer drew a text with; 0 when none drew it.
LONG drawn_font_height(const char* text) { return drawn_call(text).font_height; }

struct Display {
    int dpi_x = 96, dpi_y = 96;
    Display() {
        HDC dc = GetDC(nullptr);
        dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
        dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
};

class RwViewerGui : public ost_test::SampleInWindowsTest {
protected:
    RwViewerGui() : SampleInWindowsTest("OST_RWVIEWGUI_IN_A_CHILD") {}

    // Saves an item (the stock report has a row), shows the stock report in
    // the viewer, and opens the tall report in it (chosen while the viewer
    // still shows the stock report's preview: the report writer polls keys
    // then).
    void open_tall_report(winsys::Script& steps) {
        report_ = work_.file("tall.rwm");
        steps.check([this] { write_tall_report(report_); });
        steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
        steps.menu("Stock/View the report");
        steps.menu("File/Open...").answer_file(report_);
    }
    void close_and_leave(winsys::Script& steps) {
        steps.key(VK_ESCAPE);
        steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    }

    std::string report_;
};

}  // namespace

namespace {

// The cell height (tmHeight, which the paint log records) of the font that a
// Windows font text names.
LONG cell_height_of(const std::string& font_text) {
    LOGFONTA font{};
    if (mw_font_parse_name(&font, font_text.c_str()) == 0) return -1;
    return mswin_cell_height_of(font);
}

// What a check saw of the viewer.
struct Seen {
    Client client;
    int cell_height = 0;
    std::vector<Rule> rules;
    int heading_x = -1, heading_y = -1, marked_x = -1, marked_y = -1;
    LONG heading_font = 0;
    bool second = false;  // page 2's text is shown
    bool templates_stacked = false;  // "dodivatp" is on the window stack
};

Seen look() {
    Seen s;
    ScreenRecord* screen = scr_current();
    s.client = client_of(screen);
    int cell_width = 0;
    sm_translatecoords(1, 1, &cell_width, &s.cell_height);
    s.rules = rules_of(screen);
    if (PiLabel* heading = label_of(screen, "Heading")) {
        s.heading_x = heading->x;
        s.heading_y = heading->y;
    }
    if (PiLabel* marked = label_of(screen, "Marked")) {
        s.marked_x = marked->x;
        s.marked_y = marked->y;
    }
    s.heading_font = drawn_font_height("Heading");
    s.second = label_of(screen, "Second") != nullptr;
    for (ScreenRecord* w = screen; w != nullptr; w = w->below)
        if (w->name != nullptr && std::strcmp(w->name, "dodivatp") == 0) s.templates_stacked = true;
    return s;
}

// The rule starting nearest to (x, y) that runs across (or down).
const Rule* rule_at(const std::vector<Rule>& rules, double x, double y, bool across) {
    const Rule* best = nullptr;
    double distance = 1e9;
    for (const Rule& r : rules) {
        if ((r.end_y == r.y) != across) continue;
        const double d = std::abs(r.x - x) + std::abs(r.y - y);
        if (d < distance) {
            distance = d;
            best = &r;
        }
    }
    return best;
}

// Zoom full, the viewer's start: the page, twice as high as wide, is fitted
// into the window's client area less 20 pixels by its height and centred
// across; one cell from the top. Its outline's four rules (at the page's
// edges) and its texts sit where that fit puts them, and the texts' font
// follows the zoom.
TEST_F(RwViewerGui, APageTwiceAsHighAsWideIsFittedByHeightAndCentredAcross) {
    Seen full;
    winsys::Script steps;
    open_tall_report(steps);
    steps.check([&] { full = look(); });
    close_and_leave(steps);
    EXPECT_EQ(run(steps), 0);

    const Display d;
    const double base_x = d.dpi_x / 1440.0, base_y = d.dpi_y / 1440.0;
    ASSERT_GT(full.client.width, 20);
    ASSERT_GT(full.client.height, 20);
    const double room_x = full.client.width - 20, room_y = full.client.height - 20;
    const double factor = room_y / (kPageHeight * base_y);
    ASSERT_LT(factor, room_x / (kPageWidth * base_x));  // the height decides
    const double width = factor * kPageWidth * base_x, height = factor * kPageHeight * base_y;
    const double left = (room_x - width) / 2, top = full.cell_height;

    // The templates the rules are copied from stay off the window stack.
    EXPECT_FALSE(full.templates_stacked);
    ASSERT_EQ(full.rules.size(), 4u);
    struct Want {
        const char* side;
        double x, y, end_x, end_y;
        bool across;
    };
    // The outline is the page's edge: its rules start at the page's origin.
    for (const Want& w : {Want{"top", left, top, left + width, top, true},
                          Want{"bottom", left, top + height, left + width, top + height, true},
                          Want{"left", left, top, left, top + height, false},
                          Want{"right", left + width, top, left + width, top + height, false}}) {
        SCOPED_TRACE(w.side);
        const Rule* r = rule_at(full.rules, w.x, w.y, w.across);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->x, w.x, 1);
        EXPECT_NEAR(r->y, w.y, 1);
        // The last pixel of a rule is one short of its far end.
        EXPECT_NEAR(r->end_x + (w.across ? 1 : 0), w.end_x, 1);
        EXPECT_NEAR(r->end_y + (w.across ? 0 : 1), w.end_y, 1);
    }
    // The texts: the printable area starts a margin in, scaled.
    EXPECT_NEAR(full.heading_x, left + kMargin * base_x * factor, 1);
    EXPECT_NEAR(full.heading_y, top + kMargin * base_y * factor, 1);
    EXPECT_NEAR(full.marked_y, top + (kMargin + 480) * base_y * factor, 1);
    // The run's 240 twips (12 points) zoomed: tenths of a point are half the
    // twips.
    const int tenths = static_cast<int>(240 * factor) / 2;
    EXPECT_EQ(full.heading_font,
              cell_height_of("Courier New-" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)));
}

}  // namespace

namespace {

// Actual size: the page at the display's scale one cell in from the window's
// top left, the run's font at its own size. The window keeps its size, and
// scrolling down moves the view by the client height (the driver scrolls by
// pixels: it answers 774), then to the page's end, then on at the next page's
// top; scrolling up from there shows the previous page's end.
TEST_F(RwViewerGui, ActualSizeKeepsTheRunsSizeAndScrollsByTheClientHeight) {
    Seen before, actual;
    std::vector<Seen> scrolled;
    winsys::Script steps;
    open_tall_report(steps);
    steps.check([&] { before = look(); });
    steps.menu("View/Actual size");
    steps.check([&] { actual = look(); });
    for (int n = 0; n < 3; ++n) {
        steps.menu("View/Scroll down");
        steps.check([&] { scrolled.push_back(look()); });
    }
    Seen up;
    steps.menu("View/Scroll up");
    steps.check([&] { up = look(); });
    close_and_leave(steps);
    EXPECT_EQ(run(steps), 0);

    const Display d;
    const double base_x = d.dpi_x / 1440.0, base_y = d.dpi_y / 1440.0;
    // The zoom-full client area less a pixel each way became the screen's
    // size; the page's size at actual size does not change it.
    EXPECT_EQ(actual.client.width, before.client.width - 1);
    EXPECT_LE(actual.client.height, before.client.height - 1);
    EXPECT_EQ(actual.client.offset, 0);
    EXPECT_EQ(actual.rules.size(), 4u);
    EXPECT_NEAR(actual.heading_x, 8 + kMargin * base_x, 1);  // one cell (8 pixels) in
    EXPECT_NEAR(actual.heading_y, actual.cell_height + kMargin * base_y, 1);
    EXPECT_EQ(actual.heading_font, cell_height_of("Courier New-12"));
    EXPECT_GT(actual.heading_font, before.heading_font);

    ASSERT_EQ(scrolled.size(), 3u);
    const int client = actual.client.height;
    // To the bottom rule, the page's bottom edge.
    const int page = static_cast<int>(actual.cell_height + kPageHeight * base_y);
    ASSERT_GT(page, client + 1);  // more than one window of it
    // Down by the client height; then the last step stops at the page's end;
    // past it the next page shows from its top.
    EXPECT_EQ(scrolled[0].client.offset, -client);
    EXPECT_FALSE(scrolled[0].second);
    EXPECT_NEAR(scrolled[1].client.offset, client - page - 1, 1);
    EXPECT_FALSE(scrolled[1].second);
    EXPECT_EQ(scrolled[2].client.offset, 0);
    EXPECT_TRUE(scrolled[2].second);
    for (const Seen& s : scrolled) {
        EXPECT_EQ(s.client.height, client);
        EXPECT_EQ(s.rules.size(), 4u);   // each page drawn from the same templates
        EXPECT_FALSE(s.templates_stacked);
    }
    // Up from a page's top: the previous page's end.
    EXPECT_FALSE(up.second);
    EXPECT_NEAR(up.client.offset, client - page - 1, 1);
}

// A driver that says it draws underlines apart (it answers 2 to 4613).
int underlines_apart(int op, int arg, void* data) {
    if (op == PI_OP_DRIVER_KIND) return 2;
    return wc_driver_entry(op, arg, data);
}

// An underlined run gets a rule of its own below it, at its pixel y plus its
// (zoomed) size plus 2, when the presentation layer answers 2 to 4613; with
// the Windows driver's 3 (the other tests) the page has only its outline.
TEST_F(RwViewerGui, AnUnderlinedRunGetsARuleWhenThePresentationDrawsUnderlinesApart) {
    Seen full, actual;
    winsys::Script steps;
    steps.check([] { pi_set_driver_callback(underlines_apart); });
    open_tall_report(steps);
    steps.check([&] { full = look(); });
    steps.menu("View/Actual size");
    steps.check([&] { actual = look(); });
    steps.check([] { pi_set_driver_callback(wc_driver_entry); });
    close_and_leave(steps);
    EXPECT_EQ(run(steps), 0);

    const Display d;
    const double base_y = d.dpi_y / 1440.0;
    const double factor = (full.client.height - 20) / (kPageHeight * base_y);
    struct Case {
        const char* zoom;
        const Seen* seen;
        int size;  // the run's size in twips as drawn
    };
    for (const Case& c : {Case{"zoom full", &full, static_cast<int>(240 * factor)}, Case{"actual size", &actual, 240}}) {
        SCOPED_TRACE(c.zoom);
        ASSERT_EQ(c.seen->rules.size(), 5u);
        const double y = c.seen->marked_y + c.size * base_y + 2;
        const Rule* r = rule_at(c.seen->rules, c.seen->marked_x, y, true);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->x, c.seen->marked_x, 1);
        EXPECT_NEAR(r->y, y, 1);
        EXPECT_GT(r->end_x, r->x);
    }
}

}  // namespace

namespace {

// Two pages of the tall report's size with a picture each: "first.gif" on
// page 1 and "second.gif" on page 2, 14.4 cells wide and 7.2 lines high.
void write_picture_report(const std::string& file) {
    const RwHandle device = open_tall_pages(file);
    ASSERT_NE(device, 0u);
    emit(device, rw_test::picture_item("first.gif", rw_test::fixture_picture(), 0, 1440, 720));
    end_band(device, 720);
    rw_device_end_page(device);
    emit(device, rw_test::picture_item("second.gif", rw_test::fixture_picture(), 0, 1440, 720));
    end_band(device, 720);
    rw_device_close(device);
}

// The temporary bitmaps the viewer screen's labels show (their active
// pixmap), and whether each exists.
std::vector<std::pair<std::string, bool>> shown_bitmaps() {
    std::vector<std::pair<std::string, bool>> files;
    constexpr int kActivePixmap = 28;
    for (TextArea* area = scr_current()->texts; area != nullptr; area = area->next)
        if (const char* file = addin_attr_text(&area->header, kActivePixmap); file != nullptr && *file != '\0')
            files.emplace_back(file, std::filesystem::exists(file));
    return files;
}

// A picture item becomes a label showing a temporary bitmap of the picture;
// drawing page 2 deletes the one made for page 1, and closing the viewer
// deletes the rest.
// The pictures' rectangles the GUI hook was shown (operation 11), in pixels.
std::vector<RwGuiPictureArea> g_picture_areas;
RwGuiHook g_hook_below = nullptr;
int recording_hook(int op, int arg, void* data) {
    if (op == RW_GUI_PICTURE_AREA && data != nullptr) g_picture_areas.push_back(*static_cast<RwGuiPictureArea*>(data));
    return g_hook_below(op, arg, data);
}

TEST_F(RwViewerGui, APicturesTemporaryBitmapLivesWhileItsPageIsShown) {
    const std::string report = work_.file("pictures.rwm");
    std::vector<std::pair<std::string, bool>> first, second;
    g_picture_areas.clear();
    winsys::Script steps;
    steps.check([&] {
        write_picture_report(report);
        g_hook_below = rw_gui_hook_set(recording_hook);
    });
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
    steps.menu("Stock/View the report");
    steps.menu("File/Open...").answer_file(report);
    steps.check([&] { first = shown_bitmaps(); });
    steps.menu("View/Next page");
    steps.check([&] { second = shown_bitmaps(); });
    close_and_leave(steps);
    EXPECT_EQ(run(steps), 0);
    if (rw_gui_hook() == recording_hook) rw_gui_hook_set(g_hook_below);

    // One rectangle a page shown, each with its picture and the shape of
    // its item: 1440 hundredths of 144-twip columns by 720 of 240-twip lines.
    ASSERT_EQ(g_picture_areas.size(), 2u);
    for (const RwGuiPictureArea& area : g_picture_areas) {
        EXPECT_NE(area.picture, nullptr);
        ASSERT_GT(area.height, 0);
        EXPECT_NEAR(static_cast<double>(area.width) / area.height, 2073.0 / 1728.0, 0.05);
    }
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(first[0].second);
    EXPECT_TRUE(second[0].second);
    EXPECT_NE(first[0].first, second[0].first);
    EXPECT_EQ(std::filesystem::path(first[0].first).extension(), ".bmp");
    // Page 2 took page 1's bitmap away; the viewer's end took page 2's.
    EXPECT_FALSE(std::filesystem::exists(first[0].first));
    EXPECT_FALSE(std::filesystem::exists(second[0].first));
}

}  // namespace

namespace {

// The width the window layer drew a text with; -1 when none drew it.
int drawn_width(const char* text) {
    const winsys::PaintCall call = drawn_call(text);
    return call.what == "text" ? static_cast<int>(call.rect.right - call.rect.left) : -1;
}

// Whether a window under the MDI client has the caption.
bool some_window_titled(const char* caption) {
    struct Search {
        const char* caption;
        bool found = false;
    } search{caption};
    EnumChildWindows(
        mw_context().mdi_client,
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            char text[128] = "";
            GetWindowTextA(hwnd, text, sizeof text);
            if (std::strcmp(text, s->caption) == 0) s->found = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The sample's stock report as the viewer shows it: where its texts begin and
// end in pixels. The report is laid out in columns: "Stock report" at column
// 0, "Page" at 49; the heading "  Item  Description ... Qty" is one text of
// 47 characters at column 0 whose blanks put "Qty" at column 44, ending one
// column after the right-justified quantity, which ends at column 46; "Items
// under" (11 characters) at column 8 leaves one column before the group
// letter at 20.
constexpr const char* kStockHeading = "  Item  Description                         Qty";

struct StockPage {
    struct Text {
        int x = -1, end = -1;
    };
    Text title, page, heading, quantity, items_under, letter;
    // Labels showing a part of the heading alone.
    int heading_parts = 0;
    double column = 0;
    bool titled = false;
};

StockPage look_at_stock_page() {
    StockPage p;
    ScreenRecord* screen = scr_current();
    const auto text = [&](const char* shown) {
        StockPage::Text t;
        if (PiLabel* label = label_of(screen, shown)) {
            t.x = label->x;
            const int width = drawn_width(shown);
            if (width >= 0) t.end = label->x + width;
        }
        return t;
    };
    p.title = text("Stock report");
    p.page = text("Page");
    p.heading = text(kStockHeading);
    for (const char* part : {"Item", "Description", "Qty"}) p.heading_parts += label_of(screen, part) != nullptr ? 1 : 0;
    p.quantity = text("120");
    p.items_under = text("Items under");
    p.letter = text("B");
    p.column = (p.page.x - p.title.x) / 49.0;
    p.titled = some_window_titled("Stock report");
    return p;
}

// The texts of a report laid out in character columns keep to their columns
// on the viewer: every text is one label at its column, the heading with the
// blanks that part its words, and the right-justified quantities end at
// their column. At actual size a text's drawn extent and the positions of the
// texts after it agree within a pixel or two, so "Items under" is followed by
// its letter after one column, and the heading's "Qty" ends one column after
// the quantities. The viewer's window has the report's title while it
// previews the report.
TEST_F(RwViewerGui, TheStockReportsTextsKeepToTheirColumns) {
    StockPage full, actual;
    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
    steps.menu("Stock/View the report");
    steps.check([&] { full = look_at_stock_page(); });
    steps.menu("View/Actual size");
    steps.check([&] { actual = look_at_stock_page(); });
    close_and_leave(steps);
    EXPECT_EQ(run(steps), 0);

    for (const auto& [what, p] : {std::pair<const char*, const StockPage&>{"zoom full", full},
                                  std::pair<const char*, const StockPage&>{"actual size", actual}}) {
        SCOPED_TRACE(what);
        ASSERT_GE(p.title.x, 0);
        ASSERT_GT(p.column, 1);
        ASSERT_GE(p.quantity.end, 0);
        EXPECT_NEAR(p.heading.x, p.title.x, 1);
        EXPECT_EQ(p.heading_parts, 0);
        EXPECT_NEAR(p.items_under.x, p.title.x + 8 * p.column, 1);
        EXPECT_NEAR(p.letter.x, p.title.x + 20 * p.column, 1);
        EXPECT_NEAR(p.quantity.end, p.title.x + 46 * p.column, 1);
        EXPECT_TRUE(p.titled);
    }
    // At actual size the drawn texts fill their columns.
    const double column = actual.column;
    EXPECT_NEAR(actual.title.end, actual.title.x + 12 * column, 2);
    EXPECT_NEAR(actual.items_under.end + column, actual.letter.x, 2);
    EXPECT_NEAR(actual.heading.end, actual.title.x + 47 * column, 2);
    EXPECT_NEAR(actual.heading.end, actual.quantity.end + column, 2);
}

}  // namespace
