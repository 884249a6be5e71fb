// The message filter of the ActiveX container: which messages it leaves to
// the loop, and which it dispatches itself.
#include <gtest/gtest.h>

#include "mswin/mwaxfilter.h"
#include "mswin/mwdriver.h"
#include "mswin/mwloop.h"
#include "pi/pidriver.h"
#include "sm_exec.h"
#include "support/mswin_harness.h"

namespace {

// Hands single messages to wc_ax_message_filter and checks two things: what the filter returns,
// and whether the message reached a window of the test's own class. target_proc counts the
// messages under test in g_seen and replies with g_answer, so a test sets both before it calls the
// filter. The last test goes through the installed callback and the pump instead.
LRESULT g_answer = 0;
int g_seen = 0;
// Replies with g_answer to the four counted messages alone. A zero reply to WM_NCCREATE, for one,
// would make CreateWindowExA fail.
LRESULT CALLBACK target_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN || message == WM_SYSCOMMAND || message == WM_MOUSEMOVE || message == WM_SYSKEYDOWN) {
        ++g_seen;
        return g_answer;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class AxFilter : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = target_proc;
        wc.lpszClassName = "axtarget";
        ASSERT_NE(RegisterClassA(&wc), 0);
        target_ = CreateWindowExA(0, "axtarget", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(target_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(target_);
        mswin_test_forget();
    }
    HWND target_ = nullptr;
};

// Bit 29 of a key message's lParam says that Alt was down.
constexpr LPARAM kAlt = 1 << 29;

struct FilterCase {
    const char* what;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT window_answer;
    // The filter's return value. It is independent of dispatched: a cursor key answered with 1 is
    // dispatched and still returns 0.
    int want;
    int dispatched;
};

TEST_F(AxFilter, KeysTheLoopMustSeeAndTheRestDispatched) {
    const FilterCase cases[] = {
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 0, 0, 0, 0},
        {"Alt", WM_SYSKEYDOWN, VK_MENU, kAlt, 0, 0, 0},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, kAlt, 0, 0, 0},
        {"a cursor key the window took", WM_KEYDOWN, VK_LEFT, 0, 1, 0, 1},
        {"a cursor key the window left", WM_KEYDOWN, VK_LEFT, 0, 0, 1, 1},
        {"a letter makes a character", WM_KEYDOWN, 'A', 0, 1, 1, 1},
        {"a mouse move is not marked", WM_MOUSEMOVE, 0, 0, 1, 1, 1},
        {"the key menu the window took", WM_SYSCOMMAND, SC_KEYMENU, 0, 1, 0, 1},
        {"another system command", WM_SYSCOMMAND, SC_CLOSE, 0, 1, 0, 0},
        {"an unbound function key", WM_KEYDOWN, VK_F5, 0, 0, 1, 1},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_answer = c.window_answer;
        g_seen = 0;
        MSG m{target_, c.message, c.wparam, c.lparam, 0, {0, 0}};
        EXPECT_EQ(wc_ax_message_filter(&m, 0), c.want);
        EXPECT_EQ(g_seen, c.dispatched);
        // Translating the letter's key press posts a WM_CHAR, which must not stay queued for the
        // next case.
        MSG drop{};
        while (PeekMessageA(&drop, target_, WM_CHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
        }
    }
}

TEST_F(AxFilter, AFunctionKeyBoundToAControlStringIsTheLoops) {
    // This is 0x6501, the code the control string is bound to, while the message below carries
    // VK_F5.
    const int f5 = 4 * 256 + 0x6101;
    ASSERT_EQ(sm_putxctrl(f5, "^done", 1), 0);
    g_seen = 0;
    MSG m{target_, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    // Unbound, the same message is dispatched and returns 1, as the table's F5 row shows.
    EXPECT_EQ(wc_ax_message_filter(&m, 0), 0);
    EXPECT_EQ(g_seen, 0);
    sm_putxctrl(f5, nullptr, 1);
}

TEST_F(AxFilter, WithADialogTheDialogOrItsWindowGetsTheMessage) {
    g_seen = 0;
    g_answer = 1;
    MSG m{target_, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    // A non-zero second argument changes Escape from undelivered with 0 to delivered with 1.
    EXPECT_EQ(wc_ax_message_filter(&m, static_cast<long>(reinterpret_cast<intptr_t>(mw_context().frame))), 1);
    EXPECT_EQ(g_seen, 1);
}

TEST_F(AxFilter, InstalledAsTheLoopsCallbackItTakesTheKeysFirst) {
    sm_mw_install_msg_callback(wc_ax_message_filter, 0);
    g_seen = 0;
    g_answer = 0;
    PostMessageA(target_, WM_KEYDOWN, VK_LEFT, 0);
    wc_driver_entry(PI_OP_PUMP, 0, nullptr);
    sm_mw_install_msg_callback(nullptr, 0);
    // A count of 2 would mean that both the filter and the loop had dispatched the key.
    EXPECT_EQ(g_seen, 1);
}

}  // namespace
