// Time: the virtual clock, timers and timer procedures.
#include <gtest/gtest.h>

#include "support/winsys_harness.h"

namespace {

// Checks timers, timer procedures and the tick count on a clock the tests move themselves, through
// winsys::advance, Sleep or a script step. The fixture's window records the message time of
// WM_TIMER and WM_LBUTTONDOWN in two lists, which tests compare with exact milliseconds. A timer
// without a window reports through its own callback instead.
std::vector<DWORD> g_timer_times;
std::vector<DWORD> g_click_times;

LRESULT CALLBACK timer_proc_window(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER) g_timer_times.push_back(static_cast<DWORD>(GetMessageTime()));
    if (message == WM_LBUTTONDOWN) g_click_times.push_back(static_cast<DWORD>(GetMessageTime()));
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Time : public ::testing::Test {
protected:
    // The lists are globals and outlive a test, so they are emptied here. Expected times such as
    // 300 are absolute and count on the reset putting the clock at 0.
    void SetUp() override {
        winsys_test_reset();
        g_timer_times.clear();
        g_click_times.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = timer_proc_window;
        wc.lpszClassName = "T";
        ASSERT_NE(RegisterClassA(&wc), 0);
        hwnd = CreateWindowExA(0, "T", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                               nullptr);
    }
    HWND hwnd = nullptr;
};

TEST_F(Time, ATimerFiresAtItsTimeAndNotBefore) {
    ASSERT_NE(SetTimer(hwnd, 1, 300, nullptr), 0u);
    // 299 stops one millisecond short; the next step of 1 reaches 300.
    winsys::advance(299);
    EXPECT_TRUE(g_timer_times.empty());
    winsys::advance(1);
    EXPECT_EQ(g_timer_times, std::vector<DWORD>{300});
    EXPECT_TRUE(KillTimer(hwnd, 1));
    winsys::advance(1000);
    EXPECT_EQ(g_timer_times.size(), 1u);
}

TEST_F(Time, AOneMillisecondTimerBecomesTenAndNeverQueuesTwo) {
    SetTimer(hwnd, 1, 1, nullptr);
    winsys::advance(100);
    EXPECT_EQ(g_timer_times, (std::vector<DWORD>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST_F(Time, ADueTimerGivesOneMessageUntilItIsTaken) {
    SetTimer(hwnd, 1, 10, nullptr);
    Sleep(100);  // ten periods pass with nobody reading the queue
    MSG m{};
    int timers = 0;
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++timers;
    EXPECT_EQ(timers, 1);
}

// Starts non-null, so finding nullptr later proves that the callback ran and stored it.
HWND g_proc_hwnd = reinterpret_cast<HWND>(1);
UINT_PTR g_proc_id = 0;
int g_proc_calls = 0;

void CALLBACK thread_timer(HWND hwnd, UINT message, UINT_PTR id, DWORD) {
    g_proc_hwnd = hwnd;
    g_proc_id = id;
    g_proc_calls += message == WM_TIMER;
}

TEST_F(Time, AThreadTimersProcedureRunsThroughDispatch) {
    g_proc_calls = 0;
    // Without a window the passed id is not used: the call picks one, and KillTimer needs that
    // returned value.
    const UINT_PTR id = SetTimer(nullptr, 0, 50, thread_timer);
    ASSERT_NE(id, 0u);
    winsys::advance(50);
    EXPECT_EQ(g_proc_calls, 1);
    EXPECT_EQ(g_proc_hwnd, nullptr);
    EXPECT_EQ(g_proc_id, id);
    KillTimer(nullptr, id);
}

TEST_F(Time, ATimerDueBeforeAStepFiresFirstAtItsOwnTime) {
    SetTimer(hwnd, 1, 300, nullptr);
    // The step jumps from 0 to 500, yet the timer must carry 300, not 500.
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(hwnd).after(500)));
    EXPECT_EQ(g_timer_times, std::vector<DWORD>{300});
    EXPECT_EQ(g_click_times, std::vector<DWORD>{500});
}

TEST_F(Time, SleepMovesTheTickCount) {
    const DWORD before = GetTickCount();
    Sleep(50);
    EXPECT_EQ(GetTickCount() - before, 50u);
    EXPECT_EQ(winsys::clock(), GetTickCount());
}

}  // namespace
