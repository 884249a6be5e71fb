// Chart windows: a chart box's "graphchart" window, rendered by the chart
// library (here a recording stand-in under its name) into an off-screen
// bitmap that the window shows; ops 3584, 3585 and 3097.
#include <gtest/gtest.h>

#include <string>

#include "mswin/mwcontext.h"
#include "mswin/mwgraph.h"
#include "pi/pidriver.h"
#include "pi/pigraph.h"
#include "pi/xiobjects.h"
#include "screens/widgetnew.h"
#include "sm_option.h"
#include "platform/dynlib.h"
#include "props/attrlist.h"
#include "support/chartlibrary.h"
#include "support/errprint.h"
#include "test_openform.h"
#include "tests/mswin/record/sti32_record.h"

namespace {

constexpr const char* kChildMark = "OST_DRIVERCHARTS_IN_A_CHILD";

// The recording library's record, emptied; null when the library is not the
// chart library of this process (chart_library_runs_test_in_child loads it
// first, so that the load by name then finds it).
Sti32Record* recorder() {
    void* library = dynlib_find_loaded(OST_STI32_RECORD);
    EXPECT_NE(library, nullptr);
    if (library == nullptr) return nullptr;
    Sti32Record* record = reinterpret_cast<Sti32RecordAccess>(dynlib_symbol(library, "sti32_record"))();
    *record = Sti32Record{};
    return record;
}

class DriverCharts : public OpenFormTest {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        if (ost_test::chart_library_runs_test_in_child(OST_STI32_RECORD, kChildMark))
            GTEST_SKIP() << "ran in a child of its own";
        record_ = recorder();
        ASSERT_NE(record_, nullptr);
        screen_ = push(ost_test::ScreenBuilder("charts", 16, 40).chart(2, 2, 10, 30, {}));
        {
            // Chart support does not start here (no graph files): its
            // warnings stay out of the driver's output window.
            ost_test::ErrPrintCapture quiet;
            form_ = open(screen_);
        }
        ASSERT_NE(form_, nullptr);
        graph_ = pi_graph_of(xi_screen_first_box(screen_));
        ASSERT_NE(graph_, nullptr);
        node_ = mw_graph_node(graph_);
        ASSERT_NE(node_, nullptr);
        record_->calls.clear();
    }
    HWND window() const { return node_->chart_window; }
    std::vector<int> ordinals() const {
        std::vector<int> out;
        for (const Sti32RecordedCall& c : record_->calls) out.push_back(c.ordinal);
        return out;
    }
    Sti32Record* record_ = nullptr;
    ScreenRecord* screen_ = nullptr;
    PiForm* form_ = nullptr;
    PiGraph* graph_ = nullptr;
    MwGraphNode* node_ = nullptr;
};

TEST_F(DriverCharts, AChartBoxHasAHiddenChartWindowOnItsForm) {
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(class_of(window()), "graphchart");
    EXPECT_EQ(GetParent(window()), mw_form_window(form_));
    EXPECT_EQ(GetWindowLongA(window(), GWL_ID), -2);
    EXPECT_EQ(reinterpret_cast<MwGraphNode*>(GetWindowLongPtrA(window(), 0)), node_);
    EXPECT_FALSE(IsWindowVisible(window()));
}

TEST_F(DriverCharts, ShowingWithoutARebuildBeforeAnyDrawingDoesNothing) {
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 0, graph_), 0);
    EXPECT_TRUE(record_->calls.empty());
    EXPECT_FALSE(IsWindowVisible(window()));
}

TEST_F(DriverCharts, ARebuildRendersThroughTheLibraryAndShowsTheBitmap) {
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    ASSERT_EQ(ordinals(), (std::vector<int>{STI32_DEVICE_CONTEXT, STI32_DRAW}));
    const Sti32RecordedCall& device = record_->calls[0];
    EXPECT_EQ(device.text, "");
    EXPECT_EQ(device.device.kind, 2);
    EXPECT_NE(device.device.context, nullptr);
    EXPECT_EQ(device.device.attribute_context, device.device.context);
    EXPECT_EQ(record_->calls[1].numbers, std::vector<int>{1});
    EXPECT_TRUE(IsWindowVisible(window()));
    // The layer's refresh copies the bitmap to the now visible window.
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 0, graph_), 0);
    RECT client{};
    GetClientRect(window(), &client);
    const winsys::Image shown = winsys::snapshot(window());
    EXPECT_EQ(shown.pixel(client.right / 2, client.bottom / 2), RGB(255, 0, 0));
    EXPECT_EQ(ordinals(), (std::vector<int>{STI32_DEVICE_CONTEXT, STI32_DRAW}))
        << "a show without a rebuild leaves the library alone";
}

TEST_F(DriverCharts, ARefusedDeviceSkipsTheDrawingWithAWarning) {
    record_->device_answer = -5;
    ost_test::ErrPrintCapture capture;
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    EXPECT_EQ(ordinals(), std::vector<int>{STI32_DEVICE_CONTEXT});
    EXPECT_NE(capture.text().find("Warning: chart <WinDevice> failed: -5\n"), std::string::npos) << capture.text();
}

TEST_F(DriverCharts, MovingToTheSameRectangleChangesNothing) {
    PiRectRecord first{graph_, 10, 20, 200, 100};
    EXPECT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &first), 0);
    RECT r{};
    GetWindowRect(window(), &r);
    MapWindowPoints(nullptr, GetParent(window()), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 100);
    EXPECT_NE(graph_->flags & PI_GRAPH_REDRAW_DATA, 0u);

    graph_->flags &= ~PI_GRAPH_REDRAW_DATA;
    winsys::run_until_idle();
    winsys::spy_clear();
    PiRectRecord same = first;
    EXPECT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &same), 0);
    EXPECT_EQ(graph_->flags & PI_GRAPH_REDRAW_DATA, 0u);
    EXPECT_FALSE(GetUpdateRect(mw_form_window(form_), nullptr, FALSE));

    PiRectRecord other{graph_, 12, 20, 200, 100};
    EXPECT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &other), 0);
    EXPECT_NE(graph_->flags & PI_GRAPH_REDRAW_DATA, 0u);
    EXPECT_TRUE(GetUpdateRect(mw_form_window(form_), nullptr, FALSE));
    PiRectRecord missing{nullptr, 0, 0, 1, 1};
    EXPECT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &missing), -2);
}

TEST_F(DriverCharts, TheDriverKeepsARenderingOfEveryChart) { EXPECT_EQ(op(PI_OP_CHART_PRESENT, 0, graph_), 1); }

TEST_F(DriverCharts, MetafileExport) {
    struct Case {
        int library;
        int answer;
        const char* printed;
    };
    const Case cases[] = {{0, -18, ""}, {5, -3, ""}, {-7, -3, "Warning: chart <ExportToMetafile> failed: -7\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        record_->calls.clear();
        record_->export_answer = c.library;
        ost_test::ErrPrintCapture capture;
        char file[] = "out.wmf";
        EXPECT_EQ(op(PI_OP_CHART_EXPORT, 0, file), c.answer);
        ASSERT_EQ(ordinals(), std::vector<int>{STI32_EXPORT_TO_METAFILE});
        EXPECT_EQ(record_->calls[0].text, "out.wmf");
        EXPECT_EQ(record_->calls[0].numbers, (std::vector<int>{1, 256, 256}));
        EXPECT_EQ(capture.text(), c.printed);
    }
}

}  // namespace

namespace {

// A chart on the second card of a tab deck whose first card is shown.
class DriverChartsOnCards : public DriverCharts {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        if (ost_test::chart_library_runs_test_in_child(OST_STI32_RECORD, kChildMark))
            GTEST_SKIP() << "ran in a child of its own";
        record_ = recorder();
        ASSERT_NE(record_, nullptr);
        ost_test::ScreenBuilder b("cards", 16, 50);
        b.deck(1, 1, 14, 45).card("c1", "First").card("c2", "Second");
        b.chart(4, 4, 10, 30, {}).on_card(2);
        screen_ = push(b);
        {
            ost_test::ErrPrintCapture quiet;
            form_ = open(screen_);
        }
        ASSERT_NE(form_, nullptr);
        for (BoxObject* box = xi_screen_first_box(screen_); box != nullptr; box = xi_box_next(box))
            if (PiGraph* g = pi_graph_of(box); g != nullptr && g->type == PI_GRAPH_CHART) graph_ = g;
        ASSERT_NE(graph_, nullptr);
        node_ = mw_graph_node(graph_);
        ASSERT_NE(node_, nullptr);
        ASSERT_NE(window(), nullptr);
        record_->calls.clear();
    }
};

TEST_F(DriverChartsOnCards, AChartOnAHiddenCardIsRenderedButNotCopied) {
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    EXPECT_EQ(ordinals(), (std::vector<int>{STI32_DEVICE_CONTEXT, STI32_DRAW}));
    EXPECT_TRUE(node_->chart_drawn);
    EXPECT_NE(node_->chart_bitmap, nullptr);
    EXPECT_FALSE(IsWindowVisible(window()));
    // A refresh while the card stays hidden copies nothing into the window.
    ShowWindow(window(), SW_SHOW);
    winsys::run_until_idle();
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 0, graph_), 0);
    RECT client{};
    GetClientRect(window(), &client);
    EXPECT_NE(winsys::snapshot(window()).pixel(client.right / 2, client.bottom / 2), RGB(255, 0, 0));
}

// Op 1544 walks the screen's boxes and marks every chart for a redraw of
// its data.
TEST_F(DriverCharts, TheScreenWalkMarksEveryChartForRedraw) {
    graph_->flags &= ~PI_GRAPH_REDRAW_DATA;
    EXPECT_EQ(op(PI_OP_GRAPH_WALK, 0, screen_), 0);
    EXPECT_NE(graph_->flags & PI_GRAPH_REDRAW_DATA, 0u);
}

}  // namespace

namespace {

TEST_F(DriverCharts, AFailedDrawingIsWarnedAboutAndTheChartIsStillShown) {
    record_->draw_answer = -3;
    ost_test::ErrPrintCapture capture;
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    EXPECT_EQ(ordinals(), (std::vector<int>{STI32_DEVICE_CONTEXT, STI32_DRAW}));
    EXPECT_NE(capture.text().find("Warning: chart <Draw> failed: -3\n"), std::string::npos) << capture.text();
    EXPECT_TRUE(IsWindowVisible(window()));
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 2, nullptr), -2) << "no graph, no drawing record";
}

}  // namespace

namespace {

// The class as its windows need it: double clicks, a full redraw on a size
// change, a word for the drawing record, the arrow, no background of its own
// (the bitmap covers the window) and no menu.
TEST_F(DriverCharts, TheChartClassIsRegisteredAsItsWindowsNeedIt) {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window(), GWLP_HINSTANCE));
    ASSERT_TRUE(GetClassInfoExA(instance, "graphchart", &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_GE(info.cbWndExtra, static_cast<int>(sizeof(void*)));
    EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(info.lpszMenuName, nullptr);
}

// Each rebuild renders into a new bitmap of the window's client size and
// deletes the one before; closing the form deletes the last one.
TEST_F(DriverCharts, EachRebuildTakesANewBitmapOfTheWindowsSizeAndTheCloseFreesIt) {
    PiRectRecord place{graph_, 10, 10, 120, 80};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &place), 0);
    ASSERT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    const HBITMAP first = node_->chart_bitmap;
    ASSERT_NE(first, nullptr);
    struct Size {
        const char* what;
        int width, height;
    };
    const Size sizes[] = {{"smaller", 60, 40}, {"larger", 200, 150}, {"same again", 200, 150}};
    HBITMAP before = first;
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.what);
        PiRectRecord next{graph_, 10, 10, static_cast<int16_t>(size.width), static_cast<int16_t>(size.height)};
        ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &next), 0);
        ASSERT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
        RECT client{};
        GetClientRect(window(), &client);
        BITMAP bits{};
        ASSERT_EQ(GetObjectA(node_->chart_bitmap, sizeof bits, &bits), static_cast<int>(sizeof bits));
        EXPECT_EQ(bits.bmWidth, client.right);
        EXPECT_EQ(bits.bmHeight, client.bottom);
        EXPECT_EQ(GetObjectType(before), 0u) << "the bitmap before is deleted";
        before = node_->chart_bitmap;
    }
    close(form_);
    forms_.clear();
    EXPECT_EQ(GetObjectType(before), 0u);
}

// A move invalidates the old rectangle and the new one on the form.
TEST_F(DriverCharts, AMoveInvalidatesTheOldAndTheNewRectangle) {
    PiRectRecord first{graph_, 5, 5, 30, 20};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &first), 0);
    winsys::run_until_idle();
    ValidateRect(mw_form_window(form_), nullptr);
    PiRectRecord second{graph_, 50, 40, 30, 20};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &second), 0);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(mw_form_window(form_), update, FALSE);
    EXPECT_TRUE(PtInRegion(update, 10, 10)) << "old rectangle";
    EXPECT_TRUE(PtInRegion(update, 60, 50)) << "new rectangle";
    EXPECT_FALSE(PtInRegion(update, 10, 60)) << "elsewhere";
    DeleteObject(update);
}

}  // namespace

namespace {

// A hidden chart box is rendered on a rebuild, but its window stays hidden.
TEST_F(DriverCharts, AHiddenChartIsRenderedButItsWindowStaysHidden) {
    scr_box_hidden_set(xi_screen_first_box(screen_), 1);
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    EXPECT_EQ(ordinals(), (std::vector<int>{STI32_DEVICE_CONTEXT, STI32_DRAW}));
    EXPECT_TRUE(node_->chart_drawn);
    EXPECT_FALSE(IsWindowVisible(window()));
    scr_box_hidden_set(xi_screen_first_box(screen_), 0);
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    EXPECT_TRUE(IsWindowVisible(window()));
}

}  // namespace

namespace {

// A chart box with a tooltip text of its own.
class DriverChartsWithTip : public DriverCharts {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        if (ost_test::chart_library_runs_test_in_child(OST_STI32_RECORD, kChildMark))
            GTEST_SKIP() << "ran in a child of its own";
        record_ = recorder();
        ASSERT_NE(record_, nullptr);
        previous_option_ = sm_option(TOOLTIP_DISPLAY, 1);
        screen_ = push(ost_test::ScreenBuilder("charts", 16, 40).chart(2, 2, 10, 30, {}).attr(119, "Sales by month"));
        {
            ost_test::ErrPrintCapture quiet;
            form_ = open(screen_);
        }
        ASSERT_NE(form_, nullptr);
        graph_ = pi_graph_of(xi_screen_first_box(screen_));
        ASSERT_NE(graph_, nullptr);
        node_ = mw_graph_node(graph_);
        ASSERT_NE(node_, nullptr);
    }
    void TearDown() override {
        sm_option(TOOLTIP_DISPLAY, previous_option_);
        DriverCharts::TearDown();
    }
    int previous_option_ = 0;
};

// The chart window is one of the tooltip control's windows: resting the
// pointer on it shows the box's text, which the window answers the control
// for; the window leaves the control with its chart.
TEST_F(DriverChartsWithTip, RestingOnTheChartShowsItsTooltip) {
    ASSERT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    show_widget(form_, window());
    RECT client{};
    GetClientRect(window(), &client);
    const POINT at{client.right / 2, client.bottom / 2};
    winsys::run_script(winsys::Script()
                           .move_mouse(winsys::Where(window(), at))
                           .move_mouse(winsys::Where(window(), POINT{at.x + 1, at.y})));
    winsys::advance(2000);
    EXPECT_EQ(winsys::tooltip_text(), "Sales by month");
    // Closing the form takes the window off the control.
    const HWND tooltip = mw_context().tooltip;
    ASSERT_NE(tooltip, nullptr);
    const LRESULT tools = SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0);
    close(form_);
    forms_.clear();
    EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), tools - 1);
}

}  // namespace

namespace {

// A chart squeezed to nothing is still rendered and shown without fault, and
// grows back.
TEST_F(DriverCharts, AChartOfNoSizeRendersAndGrowsBack) {
    PiRectRecord none{graph_, 10, 10, 0, 0};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &none), 0);
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 0, graph_), 0);
    winsys::run_until_idle();
    PiRectRecord back{graph_, 10, 10, 40, 30};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &back), 0);
    EXPECT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    BITMAP bits{};
    ASSERT_EQ(GetObjectA(node_->chart_bitmap, sizeof bits, &bits), static_cast<int>(sizeof bits));
    EXPECT_EQ(bits.bmWidth, 40);
    EXPECT_EQ(bits.bmHeight, 30);
}

}  // namespace

namespace {

// A text given to a chart box once its window exists registers the window
// then: the presentation layer asks the driver to register the box after its
// tooltip changed (op 3082).
TEST_F(DriverCharts, ATooltipGivenLaterRegistersTheChartWindowThen) {
    constexpr int kTooltipCode = 119;  // the object's tooltip text attribute
    const int previous = sm_option(TOOLTIP_DISPLAY, 1);
    BoxObject* box = xi_screen_first_box(screen_);
    ASSERT_EQ(edit_put_str(&box->header.ext, kTooltipCode, "Given later"), 0);
    EXPECT_EQ(op(PI_OP_TOOLTIPS_REGISTER, 0, box), 0);
    ASSERT_EQ(op(PI_OP_CHART_SHOW, 1, graph_), 0);
    show_widget(form_, window());
    RECT client{};
    GetClientRect(window(), &client);
    const POINT at{client.right / 2, client.bottom / 2};
    winsys::run_script(winsys::Script()
                           .move_mouse(winsys::Where(window(), at))
                           .move_mouse(winsys::Where(window(), POINT{at.x + 1, at.y})));
    winsys::advance(2000);
    EXPECT_EQ(winsys::tooltip_text(), "Given later");
    sm_option(TOOLTIP_DISPLAY, previous);
}

}  // namespace
