// Geometry: the non-client rule, positions, showing states and placements,
// system metrics and monitors, and the window scroll bars' state.
#include <gtest/gtest.h>

#include "support/winsys_harness.h"

namespace {

// While above zero, this width replaces the cx of each WM_WINDOWPOSCHANGING that reaches
// geometry_proc; zero leaves sizes alone. It is global because a window procedure has no access to
// the fixture, and start() clears it so that one test's value cannot leak into the next.
int g_force_width = 0;

LRESULT CALLBACK geometry_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The WINDOWPOS is edited in place before the default handling, so the code that sent the
    // message reads the changed width back from its own structure.
    if (message == WM_WINDOWPOSCHANGING && g_force_width > 0) reinterpret_cast<WINDOWPOS*>(lparam)->cx = g_force_width;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Geometry : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    // Builds the world, then registers "Geo" in it. SetUp runs it with default options, and a test
    // that needs another screen calls it again. The reset has to come first, since the second call
    // registers the same class name and expects success.
    void start(const winsys::WorldOptions& options) {
        winsys_test_reset(options);
        g_force_width = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = geometry_proc;
        wc.lpszClassName = "Geo";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    // Takes the window's edges and turns them into the position and size that CreateWindowExA
    // wants, so the default rectangle gives a 200 by 150 window at (10, 20). For a child, the
    // edges are relative to the parent's client area.
    HWND make(DWORD style, DWORD ex_style = 0, HWND parent = nullptr, RECT r = {10, 20, 210, 170}) {
        return CreateWindowExA(ex_style, "Geo", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                               nullptr, nullptr, nullptr);
    }
    // A client rectangle starts at (0, 0), so its right and bottom can be read directly as width
    // and height.
    static RECT client(HWND h) {
        RECT r{};
        GetClientRect(h, &r);
        return r;
    }
};

TEST_F(Geometry, AdjustWindowRectExFollowsTheOneFrameRule) {
    struct Case {
        const char* what;
        DWORD style, ex_style;
        RECT want;  // around a client of (0, 0, 100, 100)
    };
    // Each want is the client grown by its frame parts. The overlapped window has a frame of 4 and
    // a caption of 18, so its top is -(4 + 18) = -22. The captioned popup has a frame of 3, giving
    // -21. A client edge of 2 around a border of 1 gives 3 on each side.
    const Case cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, 0, {-4, -22, 104, 104}},
        {"bordered child", WS_CHILD | WS_BORDER, 0, {-1, -1, 101, 101}},
        {"captioned popup", WS_POPUP | WS_CAPTION, 0, {-3, -21, 103, 103}},
        {"client edge on a bordered child", WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE, {-3, -3, 103, 103}},
        {"modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, {-3, -3, 103, 103}},
        {"no frame", WS_CHILD, 0, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT r{0, 0, 100, 100};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.ex_style));
        EXPECT_TRUE(EqualRect(&r, &c.want)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    RECT with_menu{0, 0, 100, 100};
    // The menu flag adds one 18 pixel menu row above the client: -22 - 18 = -40.
    AdjustWindowRectEx(&with_menu, WS_OVERLAPPEDWINDOW, TRUE, 0);
    EXPECT_EQ(with_menu.top, -40);
}

TEST_F(Geometry, TheClientAreaAndHitTestsFollowTheSameRule) {
    HWND frame = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, {100, 100, 400, 300});
    RECT c = client(frame);
    // The 300 by 200 window loses 4 on the left and right, then 22 at the top and 4 at the bottom,
    // which leaves 292 by 174.
    EXPECT_EQ(c.right, 300 - 8);
    EXPECT_EQ(c.bottom, 200 - 26);
    HWND bar = make(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 0, frame, {0, 0, 100, 100});
    // The border takes 1 from each side and the vertical bar 16, leaving 82.
    EXPECT_EQ(client(bar).right, 100 - 2 - 16);
    struct Case {
        const char* what;
        HWND hwnd;
        POINT screen;
        LRESULT want;
    };
    // The child sits at the frame's client origin, so this point becomes its outer top left corner
    // on the screen. Across the child, the client covers offsets 1 to 82 and the bar 83 to 98,
    // which is why 20 hits the client and 90 hits the bar.
    POINT bar_origin{0, 0};
    ClientToScreen(frame, &bar_origin);
    const Case cases[] = {
        {"caption", frame, {250, 110}, HTCAPTION},
        {"client", frame, {250, 200}, HTCLIENT},
        {"left frame", frame, {101, 200}, HTLEFT},
        {"bottom-right corner", frame, {398, 298}, HTBOTTOMRIGHT},
        {"outside", frame, {50, 50}, HTNOWHERE},
        {"vertical bar", bar, {bar_origin.x + 90, bar_origin.y + 50}, HTVSCROLL},
        {"child client", bar, {bar_origin.x + 20, bar_origin.y + 50}, HTCLIENT},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // WM_NCHITTEST carries screen coordinates packed as two 16-bit words, even when it goes to
        // a child.
        EXPECT_EQ(SendMessageA(k.hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(k.screen.x), static_cast<WORD>(k.screen.y))),
                  k.want);
    }
}

TEST_F(Geometry, MovingWithoutResizingSendsNoSize) {
    HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Drops the messages logged during creation, so the check for a missing WM_SIZE concerns the
    // move alone.
    winsys::spy_clear();
    // SWP_NOSIZE makes the zero width and height ignored, so the default width of 200 must remain.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_TRUE(winsys_spy_in_order(h, {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE"})) << winsys_spy_text(h);
    EXPECT_FALSE(winsys_spy_in_order(h, {"WM_SIZE"}));
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right - r.left, 200);
}

TEST_F(Geometry, AChangingHandlerThatAltersTheWidthIsObeyed) {
    HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Set once the window exists, so that the override acts on the SetWindowPos call below. That
    // call asks for 250 by 150; the handler changes cx alone, giving 333 by 150.
    g_force_width = 333;
    SetWindowPos(h, nullptr, 0, 0, 250, 150, SWP_NOMOVE | SWP_NOZORDER);
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 333);
    EXPECT_EQ(r.bottom - r.top, 150);
}

TEST_F(Geometry, ZOrderFollowsBottomAndInsertAfter) {
    HWND parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND a = make(WS_CHILD | WS_VISIBLE, 0, parent);
    HWND b = make(WS_CHILD | WS_VISIBLE, 0, parent);
    HWND c = make(WS_CHILD | WS_VISIBLE, 0, parent);
    // Children are made at the bottom, so the first made is the first child.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    // The order goes from a, b, c to b, c, a.
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
    // The second argument names the window that will come just before the moved one, so b, c, a
    // becomes b, a, c.
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
}

// Walks the whole log so that the last WM_SIZE wins. With none logged it returns 99, which matches
// no expected type; a start value of 0 would equal SIZE_RESTORED and hide a missing message.
WPARAM last_size_type(HWND h) {
    WPARAM type = 99;
    for (const auto& e : winsys::spy(h))
        if (e.message == WM_SIZE) type = e.wParam;
    return type;
}

TEST_F(Geometry, MaximiseMinimiseRestoreKeepTheRestoredRectangle) {
    HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, {30, 40, 330, 240});
    struct Case {
        int command;
        WPARAM size_type;
        BOOL zoomed, iconic;
    };
    // The cases run in this order on one window, each starting from the state the previous one
    // left. The original rectangle therefore has to survive both the maximise and the minimise
    // before the final check.
    const Case cases[] = {
        {SW_MAXIMIZE, SIZE_MAXIMIZED, TRUE, FALSE},
        {SW_MINIMIZE, SIZE_MINIMIZED, FALSE, TRUE},
        {SW_RESTORE, SIZE_RESTORED, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        winsys::spy_clear();
        ShowWindow(h, c.command);
        EXPECT_EQ(last_size_type(h), c.size_type);
        EXPECT_EQ(IsZoomed(h), c.zoomed);
        EXPECT_EQ(IsIconic(h), c.iconic);
        if (c.command == SW_MAXIMIZE) {
            // The maximised window must match the default 1024 by 768 monitor exactly, with no
            // frame hanging over its edges.
            RECT r{}, monitor{0, 0, 1024, 768};
            GetWindowRect(h, &r);
            EXPECT_TRUE(EqualRect(&r, &monitor));
        }
    }
    RECT r{}, old{30, 40, 330, 240};
    GetWindowRect(h, &r);
    EXPECT_TRUE(EqualRect(&r, &old));
}

TEST_F(Geometry, APlacementCarriesTheMaximisedStateAndRestoredRectangle) {
    HWND first = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, {30, 40, 330, 240});
    ShowWindow(first, SW_MAXIMIZE);
    WINDOWPLACEMENT p{};
    // GetWindowPlacement needs the length filled in before the call.
    p.length = sizeof p;
    ASSERT_TRUE(GetWindowPlacement(first, &p));
    EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // Made hidden, with a different rectangle, so the maximised state and the final position can
    // only have come from the copied placement.
    HWND second = make(WS_OVERLAPPEDWINDOW, 0, nullptr, {0, 0, 50, 50});
    ASSERT_TRUE(SetWindowPlacement(second, &p));
    EXPECT_TRUE(IsZoomed(second));
    ShowWindow(second, SW_RESTORE);
    RECT r{}, old{30, 40, 330, 240};
    GetWindowRect(second, &r);
    EXPECT_TRUE(EqualRect(&r, &old));
}

TEST_F(Geometry, SystemMetricsComeFromOneTable) {
    struct Case {
        int index, want;
    };
    // These are the sizes behind the frame sums in the tests above, such as 4 + 18 for the top of
    // an overlapped window. Changing one here means changing those expectations too.
    const Case cases[] = {
        {SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CXBORDER, 1},
        {SM_CYCAPTION, 18}, {SM_CYMENU, 18},     {SM_CXFRAME, 4},    {SM_CXDLGFRAME, 3}, {SM_CXEDGE, 2},
        {SM_CXICON, 32},     {SM_CXSMICON, 16},  {SM_CMONITORS, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSystemMetrics(c.index), c.want);
    }
    winsys::WorldOptions small;
    small.width = 800;
    small.height = 600;
    start(small);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
}

// The LPARAM carries a pointer to the caller's counter. Returning TRUE keeps the enumeration
// going; FALSE would end it after the first monitor.
BOOL CALLBACK count_monitor(HMONITOR, HDC, LPRECT, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(Geometry, ASecondMonitorIsFoundByPointWindowAndEnumeration) {
    winsys::WorldOptions two;
    // One added entry takes the monitor count from 1 to 2. It begins at x = 1024, where the
    // primary ends, so the two touch without overlapping.
    two.monitors.push_back({1024, 0, 2048, 768});
    start(two);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    // With MONITOR_DEFAULTTONULL a point outside the monitors gives null, so a handle here means a
    // real hit and not a fallback.
    HMONITOR primary = MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONULL);
    HMONITOR second = MonitorFromPoint({1500, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(primary, second);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(second, &info));
    EXPECT_EQ(info.rcMonitor.left, 1024);
    // No flags means that the primary bit is clear.
    EXPECT_EQ(info.dwFlags, 0u);
    // A window beyond both monitors goes to the nearer one.
    HWND beyond = make(WS_POPUP, 0, nullptr, {2300, 100, 2400, 200});
    EXPECT_EQ(MonitorFromWindow(beyond, MONITOR_DEFAULTTONEAREST), second);
    EXPECT_EQ(MonitorFromWindow(beyond, MONITOR_DEFAULTTONULL), nullptr);
    int count = 0;
    EnumDisplayMonitors(nullptr, nullptr, count_monitor, reinterpret_cast<LPARAM>(&count));
    EXPECT_EQ(count, 2);
}

TEST_F(Geometry, AScrollRangeShowsTheBarAndAPageThatCoversItHidesIt) {
    HWND h = make(WS_CHILD | WS_VISIBLE, 0, make(WS_OVERLAPPEDWINDOW | WS_VISIBLE), {0, 0, 200, 100});
    ASSERT_EQ(client(h).right, 200);
    winsys::spy_clear();
    // The range is 0 to 99 with a page of 10, so there is something to scroll. The bar appears and
    // takes 16 of the 200 pixels, leaving 184.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(client(h).right, 184);
    auto log = winsys::spy(h);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(winsys_spy_in_order(h, {"WM_NCCALCSIZE", "WM_SIZE"}));
    // The low word of WM_SIZE's lParam is the new client width. Using back() also expects that
    // message to be the last one logged.
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(winsys::spy(h).back().lParam)), 184);

    // The call returns the previous position, 0. The request for 95 is held to the last position
    // that still shows a full page: 99 - 10 + 1 = 90.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 95, TRUE), 0);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 90);

    struct Case {
        const char* what;
        int min, max;
        UINT page, mask;
        bool shown;
        int client_width;
    };
    // The cases share one window and alternate between hidden and shown, so each has to change the
    // bar. A page of 100 covers all 100 units of 0 to 99 and hides it, unless SIF_DISABLENOSCROLL
    // keeps it visible but disabled. That case must stay last, because the checks after the loop
    // start from a disabled bar.
    const Case cases[] = {
        {"page covering the range", 0, 99, 100, SIF_RANGE | SIF_PAGE, false, 200},
        {"range that scrolls again", 0, 99, 10, SIF_RANGE | SIF_PAGE, true, 184},
        {"empty range", 0, 0, 0, SIF_RANGE | SIF_PAGE, false, 200},
        {"kept and disabled", 0, 99, 100, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, true, 184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCROLLINFO s{sizeof s, c.mask, c.min, c.max, c.page, 0, 0};
        SetScrollInfo(h, SB_VERT, &s, TRUE);
        EXPECT_EQ((GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL) != 0, c.shown);
        EXPECT_EQ(client(h).right, c.client_width);
    }
    EXPECT_TRUE(winsys::scroll_bar_disabled(h, SB_VERT));
    // Starting at -1 shows that GetScrollRange really wrote the 0.
    int min = -1, max = -1;
    ASSERT_TRUE(GetScrollRange(h, SB_VERT, &min, &max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 99);
    // The result says whether the state changed: disabling an already disabled bar gives FALSE,
    // and enabling it then gives TRUE.
    EXPECT_FALSE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH));
    EXPECT_TRUE(EnableScrollBar(h, SB_VERT, ESB_ENABLE_BOTH));
    EXPECT_FALSE(winsys::scroll_bar_disabled(h, SB_VERT));
}

}  // namespace
