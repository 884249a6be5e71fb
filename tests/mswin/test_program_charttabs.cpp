// A program in windows whose start screen holds a tab deck with a chart box
// on its second card: the chart window stays hidden while the first card is
// shown, and a click on the second tab shows it with its bars, drawn by the
// chart library itself through the presentation layer and the driver. A run
// whose charts could not start leaves them to start in the next run.
//
// The tests load the chart library itself, so each runs in a child process of
// its own (the other tests of this program load a recording stand-in under
// the same name).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "integration/chartrec.h"
#include "integration/chartsupport.h"
#include "mswin/mwgraph.h"
#include "mswin/mwtab.h"
#include "pi/pigraph.h"
#include "platform/dynlib.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "support/chartbytes.h"
#include "support/childrun.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

using ost_test::ScreenBuilder;

constexpr const char* kChildMark = "OST_CHARTTABS_IN_A_CHILD";
// Application colour 4 in the driver's colour table; black on bright white.
constexpr COLORREF kBar = RGB(128, 0, 0);
constexpr uint32_t kBlackOnWhite = 0x8700;
// Bars of 10, 20 and 40 in the plot from x 120 to 940 and y 120 to 860
// (chart units, y upwards).
constexpr double kBarX[] = {257, 530, 803};
double height_of(double value) { return 120 + value / 40 * 740; }
// The driver's output window of this program (frame title "Chart tabs").
constexpr const char* kOutputClass = "Output Messages From ";
constexpr const char* kOutputTitle = "Output Messages From Chart tabs";
constexpr const char* kOutputPath = "\"Output Messages From Chart tabs\"";

std::string text_of(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

class ChartTabsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (ost_test::ran_current_test_in_child(kChildMark)) GTEST_SKIP() << "ran in a child of its own";
        int error = 0;
        ASSERT_NE(dynlib_open(OST_STI32_LIBRARY, &error), nullptr) << dynlib_last_error_text();
        chart_props_init();
        mswin_test_fresh();
        dir_.write("grafcap", "graph capabilities\n");
        setenv("IPT", dir_.path().c_str(), 1);
        ini_ = dir_.write("app.ini", "[Ostrivans Options]\nFrameTitle=Chart tabs\n");
    }
    void TearDown() override {
        if (std::getenv(kChildMark) == nullptr) return;
        mswin_test_forget();
        unsetenv("IPT");
    }

    static std::vector<uint8_t> image() {
        ScreenBuilder b("start", 20, 60);
        b.deck(1, 1, 16, 56).card("c1", "First").card("c2", "Second");
        b.field("one", 4, 4, 10).on_card(1);
        b.chart(4, 4, 14, 50, ost_test::bar_chart_record("=10 20 40", 4), kBlackOnWhite).on_card(2);
        return b.bytes();
    }
    static BoxObject* box_with(int flag) {
        for (BoxObject* b = scr_current()->boxes; b != nullptr; b = b->next)
            if ((b->flags & flag) != 0) return b;
        return nullptr;
    }
    static HWND chart_window() {
        MwGraphNode* node = mw_graph_node(pi_graph_of(box_with(BOX_CHART)));
        return node != nullptr ? node->chart_window : nullptr;
    }
    static HWND tabs() {
        MwGraphNode* node = mw_graph_node(pi_graph_of(box_with(BOX_TAB_DECK)));
        return node != nullptr ? node->tab_window : nullptr;
    }
    // A click on the deck's second tab.
    static void click_second_tab(winsys::Script& s) {
        HWND t = tabs();
        RECT second{};
        if (t != nullptr) SendMessageA(t, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
        s.click(winsys::Where(t, POINT{second.left + 4, (second.top + second.bottom) / 2}));
    }
    // What the chart window shows at a point in chart units.
    static COLORREF shown_at(HWND chart, double x, double y) {
        RECT client{};
        GetClientRect(chart, &client);
        return winsys::snapshot(chart).pixel(static_cast<int>(x * (client.right - 1) / 1000 + 0.5),
                                             static_cast<int>((1000 - y) * (client.bottom - 1) / 1000 + 0.5));
    }

    ost_test::TempDir dir_;
    std::string ini_;
};

TEST_F(ChartTabsProgram, AChartOnAHiddenCardShowsItsBarsOnceItsCardIsShown) {
    bool had_window = false, visible_before = true, visible_after = false;
    int card_after = -1;
    std::vector<COLORREF> bars;
    COLORREF above = CLR_INVALID;
    const int result = mswin_run_built(image(), {"-ini", ini_, "start"}, [&](winsys::Script& s) {
        HWND chart = chart_window();
        had_window = chart != nullptr;
        visible_before = chart != nullptr && IsWindowVisible(chart) != FALSE;
        click_second_tab(s);
        s.check([&] {
            HWND now = chart_window();
            card_after = tab_deck_ext(box_with(BOX_TAB_DECK))->current;
            visible_after = now != nullptr && IsWindowVisible(now) != FALSE;
            if (now == nullptr) return;
            for (const double x : kBarX) bars.push_back(shown_at(now, x, height_of(5)));
            above = shown_at(now, kBarX[1], height_of(30));
            if (const char* dir = std::getenv("WINSYS_ARTIFACTS"); dir != nullptr && *dir != '\0')
                winsys::save_png(winsys::snapshot(), std::string(dir) + "/ChartTabsProgram.png");
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(had_window);
    EXPECT_FALSE(visible_before);
    EXPECT_EQ(card_after, 1);
    EXPECT_TRUE(visible_after);
    ASSERT_EQ(bars.size(), 3u);
    for (const COLORREF bar : bars) EXPECT_EQ(bar, kBar);
    EXPECT_NE(above, kBar);
    EXPECT_NE(above, CLR_INVALID);
}

// A run whose charts could not start (no graph files) leaves nothing behind:
// the next run of the program in this process starts them and draws.
TEST_F(ChartTabsProgram, ARunWithoutGraphFilesLeavesChartsToStartInTheNextRun) {
    if (IsSkipped()) return;
    const char* graph_files = std::getenv("IPT");
    ASSERT_NE(graph_files, nullptr);
    const std::string ipt = graph_files;
    unsetenv("IPT");
    int first_state = -1;
    std::string warning = "<no output window>";
    size_t boxes = 99;
    const auto first_run = [&](winsys::Script& s) {
        s.check([&] {
            first_state = chart_support_state();
            // The start screen's warning, printed while the program runs,
            // waits in the output window, not in a message box.
            if (HWND window = winsys::find(nullptr, kOutputClass, std::string_view(kOutputTitle)))
                warning = text_of(GetWindow(window, GW_CHILD));
            boxes = winsys::message_boxes().size();
        });
        // The user closes it: the keys reach the form again.
        s.close(winsys::Where(kOutputPath));
    };
    EXPECT_EQ(mswin_run_built(image(), {"-ini", ini_, "start"}, first_run), 0);
    setenv("IPT", ipt.c_str(), 1);
    int second_state = -1;
    COLORREF bar = CLR_INVALID;
    EXPECT_EQ(mswin_run_built(image(), {"-ini", ini_, "start"},
                              [&](winsys::Script& s) {
                                  second_state = chart_support_state();
                                  click_second_tab(s);
                                  s.check([&] {
                                      if (HWND chart = chart_window()) bar = shown_at(chart, kBarX[2], height_of(5));
                                  });
                              }),
              0);
    EXPECT_EQ(first_state, 0);
    EXPECT_EQ(warning, "sm_ChartWarning: missing graph files in $SMPATH\r\n");
    EXPECT_EQ(boxes, 0u);
    EXPECT_EQ(second_state, 1);
    EXPECT_EQ(bar, kBar);
}

}  // namespace
