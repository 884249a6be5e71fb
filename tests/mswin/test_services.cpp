// The driver's metrics and its message filter.
#include <gtest/gtest.h>

#include "mswin/mwdriver.h"
#include "mswin/mwframe.h"
#include "mswin/mwservices.h"
#include "pi/pidriver.h"
#include "pi/piqueue.h"
#include "support/mswin_harness.h"

namespace {

// Checks the started driver's text metrics and what its message filter does with help keys and
// clicks. The fixture starts the driver afresh for each test, and the tests reach it through the
// shared context, whose help file and help mode they set before a message goes through the filter.
// A message gets there either from keys played into the pump or straight through CallMsgFilterA.
// The filter is judged by its answer, where nonzero discards the message, and by what it posts to
// the frame.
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
    // The expected indent comes from the system's own check mark bitmap, so the test holds at
    // whatever size it has: a bitmap 16 pixels wide gives 4, one 13 wide gives 3.
    HBITMAP check = LoadBitmapA(nullptr, MAKEINTRESOURCE(OBM_CHECK));
    BITMAP info{};
    // GetObjectA copies the sizes into info, so the width is still there after the bitmap is
    // deleted.
    ASSERT_NE(GetObjectA(check, sizeof info, &info), 0);
    DeleteObject(check);
    EXPECT_EQ(m->check_indent, info.bmWidth / 4);
}

TEST_F(DriverServices, F1InTheSystemMenuAsksForHelpOnTheEntry) {
    const HWND frame = mw_context().frame;
    winsys::spy_clear();
    // Alt+Space opens the system menu, so F1 arrives while the menu's own loop is fetching
    // messages. The spy is cleared first so that only messages of this script count.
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
    // A true answer discards the press. The release below passes, yet it is the one that posts the
    // help click.
    EXPECT_TRUE(CallMsgFilterA(&press, MW_MSGF_DRIVER));
    MSG release{c.frame, WM_LBUTTONUP, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(CallMsgFilterA(&release, MW_MSGF_DRIVER));
    MSG posted{};
    ASSERT_TRUE(PeekMessageA(&posted, c.frame, MW_HELP_CLICK, MW_HELP_CLICK, PM_REMOVE));
    c.help_mode = false;
    // The same press goes through once help mode is off, so it is the mode and not the help file
    // that makes the filter take it.
    EXPECT_FALSE(CallMsgFilterA(&press, MW_MSGF_DRIVER));
}

// The thread message filter, message by message: which messages it
// discards and what it posts, by filter code, help file and help mode.
TEST_F(DriverServices, TheMessageFilterDiscardsAndPostsByCodeAndMode) {
    // One message put through the filter under one setting of the context, with the answer and the
    // post it must give.
    struct Case {
        const char* what;
        int code;
        UINT message;
        WPARAM wparam;
        bool help_file;
        bool help_mode;
        bool discarded;
        UINT posted;  // to the frame (1124 with wParam 2) or the clicked window (1126); 0 none
    };
    const Case cases[] = {
        {"F1 in a menu, no help file", MSGF_MENU, WM_KEYDOWN, VK_F1, false, false, false, MW_HELP_REQUEST},
        {"F1 in a menu", MSGF_MENU, WM_KEYDOWN, VK_F1, true, false, false, MW_HELP_REQUEST},
        {"F1 in the driver's loop", MW_MSGF_DRIVER, WM_KEYDOWN, VK_F1, true, false, false, 0},
        {"a click, no help file", MW_MSGF_DRIVER, WM_LBUTTONDOWN, 0, false, true, false, 0},
        {"a click out of help mode", MW_MSGF_DRIVER, WM_LBUTTONDOWN, 0, true, false, false, 0},
        {"a click in help mode", MW_MSGF_DRIVER, WM_LBUTTONDOWN, 0, true, true, true, 0},
        {"a double click in help mode", MW_MSGF_DRIVER, WM_LBUTTONDBLCLK, 0, true, true, true, 0},
        {"a click in a menu in help mode", MSGF_MENU, WM_LBUTTONDOWN, 0, true, true, false, 0},
        {"a caption click in help mode", MW_MSGF_DRIVER, WM_NCLBUTTONDOWN, HTCAPTION, true, true, true, 0},
        {"a menu-bar click in help mode", MW_MSGF_DRIVER, WM_NCLBUTTONDOWN, HTMENU, true, true, false, 0},
        {"a caption release in help mode", MW_MSGF_DRIVER, WM_NCLBUTTONUP, HTCAPTION, true, true, false, MW_HELP_CLICK},
        {"a menu-bar release in help mode", MW_MSGF_DRIVER, WM_NCLBUTTONUP, HTMENU, true, true, false, 0},
        {"a release in a menu in help mode", MSGF_MENU, WM_LBUTTONUP, 0, true, true, false, 0},
        {"a click of a dialog's loop in help mode", MSGF_DIALOGBOX, WM_LBUTTONDOWN, 0, true, true, false, 0},
        {"a click of code 32769 in help mode", 32769, WM_LBUTTONDOWN, 0, true, true, false, 0},
    };
    DriverContext& c = mw_context();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Both settings are written for each row, so no row inherits the state of the one before.
        c.help_file = k.help_file ? "app.hlp" : "";
        c.help_mode = k.help_mode;
        MSG m{c.frame, k.message, k.wparam, 0, 0, {0, 0}};
        EXPECT_EQ(CallMsgFilterA(&m, k.code) != 0, k.discarded);
        MSG posted{};
        // The equal lower and upper bounds pick out this one message, and PM_REMOVE takes it off
        // the queue so that it cannot be counted for the next row.
        const bool help = PeekMessageA(&posted, c.frame, MW_HELP_REQUEST, MW_HELP_REQUEST, PM_REMOVE) != 0;
        EXPECT_EQ(help, k.posted == MW_HELP_REQUEST);
        if (help) {
            EXPECT_EQ(posted.wParam, 2u);
        }
        EXPECT_EQ(PeekMessageA(&posted, c.frame, MW_HELP_CLICK, MW_HELP_CLICK, PM_REMOVE) != 0,
                  k.posted == MW_HELP_CLICK);
    }
    c.help_mode = false;
    c.help_file.clear();
}

}  // namespace
