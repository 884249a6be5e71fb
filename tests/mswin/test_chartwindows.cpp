// Charts in windows end to end: a chart box of a form drawn by the chart
// library itself (not a stand-in) through the presentation layer's chart
// refresh into its "graphchart" window, following the field it draws from;
// chart files rendered as metafiles through the driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "integration/chartrec.h"
#include "integration/chartsupport.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/pigraph.h"
#include "pi/pihooks.h"
#include "pi/pisync.h"
#include "pi/xiobjects.h"
#include "props/propapi.h"
#include "sm_display.h"
#include "sm_field.h"
#include "support/chartbytes.h"
#include "support/chartlibrary.h"
#include "support/tempdir.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// A bar chart record whose one data set comes from the source, drawn in
// application colour 4 (the driver's dark red: 128, 0, 0).
std::vector<uint8_t> bars_of(const std::string& source) { return ost_test::bar_chart_record(source, 4); }
constexpr COLORREF kBar = RGB(128, 0, 0);
// Black on bright white (background bits 8-10 white, bit 15 bright).
constexpr uint32_t kBlackOnWhite = 0x8700;

// Three bars of 10, 20 and 40 in a plot from x 120 to 940 and y 120 to 860
// (chart units): each item's group is 273 units wide with its bar in the
// middle; 40 units of value are 740 units high.
constexpr double kBarX[] = {257, 530, 803};
double height_of(double value) { return 120 + value / 40 * 740; }

class ChartsInWindows : public OpenFormTest {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        // The chart library itself, which the load by name then finds.
        if (ost_test::chart_library_runs_test_in_child(OST_STI32_LIBRARY, "OST_CHARTWINDOWS_IN_A_CHILD"))
            GTEST_SKIP() << "ran in a child of its own";
        chart_props_init();
        // The presentation layer's calls of chart support, as the program's
        // wiring installs them.
        chart_support_install();
        // The presentation layer's control hook, as its set-up installs it:
        // field changes reach the charts through it.
        previous_control_ = xi_set_control_hook(pi_control_dispatch);
        // Object names, as the screen manager's start-up installs them: a
        // chart's source names its field.
        pr_object_names_install();
        dir_.write("grafcap", "graph capabilities\n");
        setenv("IPT", dir_.path().c_str(), 1);
        ASSERT_EQ(chart_support_set(1), 1);
    }
    void TearDown() override {
        for (PiForm* form : forms_) pi_form_teardown(form);
        // A stop checks the graph files too: only support that runs is stopped.
        if (chart_support_state() == 1) chart_support_set(0);
        xi_set_control_hook(previous_control_);
        unsetenv("IPT");
        OpenFormTest::TearDown();
    }
    // Opens the screen's form at 500 by 400 pixels and places its chart at
    // (10, 10), 300 by 200 pixels, as the layout does.
    PiForm* open_with_chart(ScreenRecord* screen, BoxObject* chart) {
        PiForm* form = open(screen);
        if (form == nullptr) return nullptr;
        MoveWindow(mw_form_window(form), 0, 0, 500, 400, TRUE);
        PiRectRecord place{pi_graph_of(chart), 10, 10, 300, 200};
        EXPECT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_CHART, &place), 0);
        settle(chart);
        return form;
    }
    // The screen manager's flush and the presentation layer's update pass
    // with its chart refresh, then the window layer's painting.
    static void settle(BoxObject* chart) {
        sm_flush();
        pi_sync_pass();
        pi_chart_refresh(pi_graph_of(chart));
        winsys::run_until_idle();
    }
    static HWND chart_window(BoxObject* chart) {
        MwGraphNode* node = mw_graph_node(pi_graph_of(chart));
        return node != nullptr ? node->chart_window : nullptr;
    }
    // The colour the chart window shows at a point in chart units (x 0..1000
    // left to right, y 0..1000 bottom to top).
    static COLORREF shown_at(HWND chart, double x, double y) {
        RECT client{};
        GetClientRect(chart, &client);
        return winsys::snapshot(chart).pixel(static_cast<int>(x * (client.right - 1) / 1000 + 0.5),
                                             static_cast<int>((1000 - y) * (client.bottom - 1) / 1000 + 0.5));
    }
    static BoxObject* first_chart(ScreenRecord* screen) {
        for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
            if (xi_box_is_chart(box) != 0) return box;
        return nullptr;
    }

    ost_test::TempDir dir_;
    ControlHook previous_control_ = nullptr;
};

TEST_F(ChartsInWindows, AChartBoxShowsItsFieldAndRedrawsWhenAnOccurrenceChanges) {
    ScreenRecord* screen = push(ScreenBuilder("charts", 20, 60)
                                    .field("qty", 1, 1, 6)
                                    .widget(2)
                                    .array(3)
                                    .value(1, "10")
                                    .value(2, "20")
                                    .value(3, "40")
                                    .chart(4, 2, 18, 50, bars_of("qty"), kBlackOnWhite));
    BoxObject* chart = first_chart(screen);
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(open_with_chart(screen, chart), nullptr);
    HWND window = chart_window(chart);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(IsWindowVisible(window));
    const COLORREF background = shown_at(window, 60, 500);
    EXPECT_NE(background, kBar);
    for (const double x : kBarX) EXPECT_EQ(shown_at(window, x, height_of(5)), kBar) << x;
    EXPECT_EQ(shown_at(window, kBarX[1], height_of(30)), background);

    ASSERT_EQ(sm_e_putfield("qty", 2, "40"), 0);
    settle(chart);
    EXPECT_EQ(shown_at(window, kBarX[1], height_of(30)), kBar);
    EXPECT_EQ(shown_at(window, kBarX[0], height_of(15)), background);
}

// A chart file rendered as a Windows metafile goes through the presentation
// layer and the driver (notification 4616, driver op 3097) to the library's
// metafile export: a placeable metafile with a bounding box.
TEST_F(ChartsInWindows, ChartFilesRenderAsMetafilesThroughTheDriver) {
    ScreenRecord* screen = push(ScreenBuilder("charts", 20, 60)
                                    .field("qty", 1, 1, 6)
                                    .widget(2)
                                    .array(3)
                                    .value(1, "10")
                                    .value(2, "20")
                                    .value(3, "40")
                                    .chart(4, 2, 18, 50, bars_of("qty"), kBlackOnWhite));
    BoxObject* chart = first_chart(screen);
    ASSERT_NE(open(screen), nullptr);
    const std::string file = dir_.file("chart.v"), wmf = dir_.file("chart.wmf");
    ASSERT_EQ(chart_export(chart, file.c_str(), "zozaroziD"), 0);
    EXPECT_EQ(chart_file_render(file.c_str(), "zozaroziD", wmf.c_str(), "wmf"), 0);
    const std::vector<uint8_t> bytes = ost_test::read_file(wmf);
    ASSERT_GE(bytes.size(), 22u);
    auto word = [&](size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    EXPECT_EQ(word(0) | (word(2) << 16), 0x9AC6CDD7);
    const int left = word(6), top = word(8), right = word(10), bottom = word(12);
    EXPECT_GT(right, left);
    EXPECT_GT(bottom, top);
}

}  // namespace
