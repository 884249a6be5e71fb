// The driver's metrics and its message filter.
#include <gtest/gtest.h>

#include "mswin/mwdriver.h"
#include "mswin/mwframe.h"
#include "mswin/mwservices.h"
#include "pi/pidriver.h"
#include "pi/piqueue.h"
#include "support/mswin_harness.h"

namespace {

class DriverServices : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
    }
    // The keys a test played must not reach the next program run.
    void TearDown() override {
        pi_inputq_clear();
        mswin_test_forget();
    }
};

TEST_F(DriverServices, MetricsHoldTheMarginsAndTheCheckIndent) {
    const MwTextMetrics* m = mw_context().text_metrics;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->margin_x, 8);
    EXPECT_EQ(m->margin_y, 8);
    HBITMAP check = LoadBitmapA(nullptr, MAKEINTRESOURCE(OBM_CHECK));
    BITMAP info{};
    ASSERT_NE(GetObjectA(check, sizeof info, &info), 0);
    DeleteObject(check);
    EXPECT_EQ(m->check_indent, info.bmWidth / 4);
}

TEST_F(DriverServices, F1InTheSystemMenuAsksForHelpOnTheEntry) {
    const HWND frame = mw_context().frame;
    winsys::spy_clear();
    winsys::play(winsys::Script().key(VK_SPACE, winsys::kAlt).key(VK_F1).key(VK_ESCAPE).key(VK_ESCAPE).key(VK_SHIFT));
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    bool asked = false;
    for (const winsys::SpyEntry& e : winsys::spy(frame))
        asked = asked || (e.message == MW_HELP_REQUEST && e.wParam == 2);
    EXPECT_TRUE(asked);
}

TEST_F(DriverServices, ContextHelpTakesTheClick) {
    DriverContext& c = mw_context();
    c.help_file = "app.hlp";
    c.help_mode = true;
    MSG press{c.frame, WM_LBUTTONDOWN, 0, 0, 0, {0, 0}};
    EXPECT_TRUE(CallMsgFilterA(&press, MW_MSGF_DRIVER));
    MSG release{c.frame, WM_LBUTTONUP, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(CallMsgFilterA(&release, MW_MSGF_DRIVER));
    MSG posted{};
    ASSERT_TRUE(PeekMessageA(&posted, c.frame, MW_HELP_CLICK, MW_HELP_CLICK, PM_REMOVE));
    c.help_mode = false;
    EXPECT_FALSE(CallMsgFilterA(&press, MW_MSGF_DRIVER));
}

}  // namespace
