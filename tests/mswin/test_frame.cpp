// The frame window: closing, menu characters, the menu timeout and its title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/funclist.h"
#include "foundation/startup.h"
#include "mswin/mw3d.h"
#include "mswin/mwdriver.h"
#include "pi/pidriver.h"
#include "pi/piqueue.h"
#include "props/corevocab.h"
#include "sm_install.h"
#include "sm_pi.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/mswin_harness.h"
#include "support/winsys_harness.h"

namespace {

// Property number of the menu timeout, whose value counts in seconds: with 5 set, the tests below
// see the menu still open after 4800 ms and cancelled by 5200 ms.
constexpr int kMenuIdleTimeout = 366;

// Carries the exit status out of the pump as an exception.
struct Ended {
    int status;
};
int g_exit_count = 0;
// Stands in for the process exit. Throwing instead of returning unwinds out of the pump to the
// test's catch, so the test program survives and can look at the status.
void test_exit(int status) {
    ++g_exit_count;
    throw Ended{status};
}

// Gives each test a freshly started driver and an empty input queue. The properties are registered
// before the start, and the frame handle is taken after it, since the start is what fills the
// context.
class DriverFrame : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        // The application's properties (menu_idle_timeout among them).
        ASSERT_EQ(pr_core_register(), 0);
        ASSERT_EQ(mswin_test_start(), 0);
        frame_ = mw_context().frame;
        // Drops whatever the start queued, so a test's drain() returns only codes it caused
        // itself.
        pi_inputq_clear();
    }
    void TearDown() override {
        pi_inputq_clear();
        mswin_test_forget();
    }
    // Empties the queue as it reads, so a second call within one test sees only what came after
    // the first.
    std::vector<int> drain() {
        std::vector<int> codes;
        while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
        return codes;
    }
    HWND frame_ = nullptr;
};

TEST_F(DriverFrame, CloseQueuesTheCloseKeyAndTheFrameStays) {
    // SendMessageA returns only after the frame has handled the message, so the key is already
    // queued without pumping. The default handling of WM_CLOSE would destroy the window.
    EXPECT_EQ(SendMessageA(frame_, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(frame_));
    EXPECT_EQ(drain(), std::vector<int>{258});
}

TEST_F(DriverFrame, TheApplicationsActivationIsPostedOnlyWhenAsked) {
    constexpr int kHookAppFocusChange = 542;
    constexpr int kActivateEvent = 4145;
    ASSERT_EQ(sm_prop_get_int(PR_APPLICATION, kHookAppFocusChange), 0);
    SendMessageA(frame_, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(frame_, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(drain(), std::vector<int>{}) << "not asked: nothing posted";

    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kHookAppFocusChange, 1), 0);
    SendMessageA(frame_, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(frame_, WM_ACTIVATEAPP, FALSE, 0);
    // Put back before the check; the events are already in the queue, so this doesn't affect them.
    sm_prop_set_int(PR_APPLICATION, kHookAppFocusChange, 0);
    // Each event is its code followed by the flag: 1 activated, 0 deactivated.
    EXPECT_EQ(drain(), (std::vector<int>{kActivateEvent, 1, kActivateEvent, 0}));
}

TEST_F(DriverFrame, MenuCharacterOfALetterQueuesItsAltKey) {
    // The high word of the result is 1, MNC_CLOSE, which tells Windows to close the active menu.
    EXPECT_EQ(SendMessageA(frame_, WM_MENUCHAR, 'x', 0), 0x10000);
    EXPECT_EQ(drain(), std::vector<int>{0x5803});
    SendMessageA(frame_, WM_MENUCHAR, '5', 0);
    EXPECT_EQ(drain(), std::vector<int>{});
}

TEST_F(DriverFrame, ASystemColourChangeRemakesThe3DColoursAndReachesTheFormWindows) {
    const HWND client = mw_context().mdi_client;
    // The windows are children of the MDI client, not of the frame. Windows sends
    // WM_SYSCOLORCHANGE to top-level windows only, so these see it only if it is passed down.
    HWND first = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, client, nullptr, nullptr, nullptr);
    HWND second = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 20, 10, 10, client, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    winsys::spy_clear();
    SendMessageA(frame_, WM_SYSCOLORCHANGE, 0, 0);
    for (HWND w : {first, second}) {
        int seen = 0;
        for (const winsys::SpyEntry& e : winsys::spy(w)) seen += e.message == WM_SYSCOLORCHANGE ? 1 : 0;
        // Exactly one: a count of 0 means the message was not passed on, 2 that it was passed on
        // twice.
        EXPECT_EQ(seen, 1);
    }
    EXPECT_EQ(mw3d_color(MW3D_FACE), GetSysColor(COLOR_BTNFACE));
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(DriverFrame, TitleIsSetAndReadBack) {
    char title[] = "Stock";
    EXPECT_EQ(wc_driver_entry(PI_OP_FRAME_TITLE, 1, title), 1);
    char shown[32] = {};
    GetWindowTextA(frame_, shown, sizeof shown);
    EXPECT_STREQ(shown, "Stock");
    const char* back = nullptr;
    // With 0 as the second argument the driver takes the address of a pointer and sets it to the
    // title, where 1 takes the text itself.
    wc_driver_entry(PI_OP_FRAME_TITLE, 0, &back);
    EXPECT_STREQ(back, "Stock");
}

// Looks through all the frame's recorded messages, so the caller clears the spy first.
bool cancelled(HWND frame) {
    for (const winsys::SpyEntry& e : winsys::spy(frame))
        if (e.message == WM_CANCELMODE) return true;
    return false;
}

TEST_F(DriverFrame, AnOpenMenuClosesAfterTheIdleTimeout) {
    const int saved = sm_prop_get_int(PR_APPLICATION, kMenuIdleTimeout);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kMenuIdleTimeout, 5), 0);
    // Both start at the failing value, so the test can't pass if the script never reaches its
    // checks.
    bool early = true, late = false;
    winsys::spy_clear();
    // Alt+Space opens the system menu. The checks fall at 4800 ms and 5200 ms, either side of the
    // 5000 ms limit.
    winsys::play(winsys::Script()
                     .key(VK_SPACE, winsys::kAlt)
                     .wait(4800)
                     .check([&] { early = cancelled(frame_); })
                     .wait(400)
                     .check([&] { late = cancelled(frame_); })
                     .key(VK_SHIFT));  // a last message for the pump to take
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    sm_prop_set_int(PR_APPLICATION, kMenuIdleTimeout, saved);
    EXPECT_FALSE(early);
    EXPECT_TRUE(late) << winsys_spy_text(frame_);
}

TEST_F(DriverFrame, WithoutATimeoutTheMenuStaysOpen) {
    const int saved = sm_prop_get_int(PR_APPLICATION, kMenuIdleTimeout);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kMenuIdleTimeout, -1), 0);
    winsys::spy_clear();
    // The wait is four times as long as the 5 second limit of the test above; Escape then closes
    // the menu so that its message loop can end.
    winsys::play(winsys::Script().key(VK_SPACE, winsys::kAlt).wait(20000).key(VK_ESCAPE));
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    sm_prop_set_int(PR_APPLICATION, kMenuIdleTimeout, saved);
    for (const winsys::SpyEntry& e : winsys::spy(frame_)) EXPECT_NE(e.message, static_cast<UINT>(WM_CANCELMODE));
}

TEST_F(DriverFrame, AQuitPostedToTheFrameEndsTheRunOnce) {
    g_exit_count = 0;
    const StartupExitFn previous = startup_set_exit(test_exit);
    wc_driver_entry(PI_OP_QUIT, 0, nullptr);
    // WM_NULL asks for nothing; it only gives the pump a message to take.
    PostMessageA(frame_, WM_NULL, 0, 0);
    // Differs from the expected 0, so a pump that returns without exiting is noticed.
    int status = -1;
    try {
        wc_driver_entry(PI_OP_PUMP, 0, nullptr);
    } catch (const Ended& e) {
        status = e.status;
    }
    startup_set_exit(previous);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_exit_count, 1);
    EXPECT_EQ(mw_context().frame, nullptr);  // shut-down ran at the exit
}

}  // namespace

namespace {

TEST_F(DriverFrame, DestroyingTheFrameQuitsItsHelpAndSetsTheQuitFlag) {
    mw_context().help_file = "stock.hlp";
    // Calls recorded so far, so that only those made while the frame is destroyed are examined.
    const size_t before = winsys::recorded_calls().size();
    DestroyWindow(frame_);
    std::string help;
    for (size_t k = before; k < winsys::recorded_calls().size(); ++k)
        if (winsys::recorded_calls()[k].what == "WinHelp") help += winsys::recorded_calls()[k].arguments + ";";
    // Command 2 is HELP_QUIT. The semicolon added after each call makes a second WinHelp call show
    // up as a mismatch.
    EXPECT_EQ(help, "\"stock.hlp\", 2, 0;");
    EXPECT_NE(mw_context().flags & MW_QUIT, 0u);
    EXPECT_EQ(mw_context().frame, nullptr);
    EXPECT_EQ(mw_context().mdi_client, nullptr);
    // Cleared so that the quit request doesn't outlast this test's checks.
    mw_context().flags &= ~MW_QUIT;
}

}  // namespace

namespace {

constexpr int kQueryEndSession = 168;

std::string g_may_end_text;
// Keeps the text it was called with and returns 0, which the frame passes on as its refusal to end
// the session.
int may_end(char* text) {
    g_may_end_text = text != nullptr ? text : "";
    return 0;
}

// The frame's answers by message: the end-session query is the application's
// setting, the cursor question is answered while a wait cursor is on, a
// status-bar click and the Edit commands are the frame's own commands.
TEST_F(DriverFrame, EachMessageGivesTheFramesAnswer) {
    // The application's function decides, with the message's parameters.
    static InstalledFunction controls[] = {{"may_end", ifunc_of(may_end), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, kQueryEndSession, "may_end"), 0);
    EXPECT_EQ(SendMessageA(frame_, WM_QUERYENDSESSION, 3, 4), 0) << "the application refuses";
    // The function's name comes first, then wParam and lParam in decimal.
    EXPECT_EQ(g_may_end_text, "may_end 3 4");
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, kQueryEndSession, ""), 0);
    EXPECT_EQ(SendMessageA(frame_, WM_QUERYENDSESSION, 0, 0), 1);

    // WM_SETCURSOR carries the hit-test code in the low word and the mouse message in the high
    // word.
    const LPARAM over_client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    ASSERT_EQ(wc_driver_entry(PI_OP_WAIT_CURSOR, 1, nullptr), 0);
    // A result of 1 ends the cursor handling, so the window class's cursor doesn't replace the
    // wait cursor.
    EXPECT_EQ(SendMessageA(frame_, WM_SETCURSOR, reinterpret_cast<WPARAM>(frame_), over_client), 1);
    EXPECT_EQ(winsys::cursor_name(), "wait");
    wc_driver_entry(PI_OP_WAIT_CURSOR, 0, nullptr);

    // Arrange, tile and cascade go to the MDI client.
    const HWND client = mw_context().mdi_client;
    winsys::spy_clear();
    EXPECT_EQ(SendMessageA(frame_, WM_COMMAND, 101, 0), 0);
    EXPECT_TRUE(winsys_spy_in_order(client, {"WM_MDITILE"})) << winsys_spy_text(client);
}

}  // namespace
