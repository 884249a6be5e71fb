// The non-client area with the mouse and the keys: the caption buttons drawn
// and answered, moving and sizing by the caption, the edges and the system
// menu, double clicks on the caption; and the paint after layout changes
// leaves nothing unpainted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// The frame stands at (100, 100) - (400, 300): a sizing frame of 4, the
// caption from y 104 to 122, the buttons 16 x 14 from y 106: close from
// x 378, maximise from 360, minimise from 344; the system-menu box from x 104.
constexpr RECT kFrame{100, 100, 400, 300};
constexpr POINT kClose{386, 113};
constexpr POINT kMaximise{368, 113};
constexpr POINT kMinimise{352, 113};
constexpr POINT kSystem{110, 110};
constexpr POINT kCaption{250, 110};

LRESULT CALLBACK nonclient_plain_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class NonClient : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = nonclient_plain_proc;
        wc.lpszClassName = "Plain";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        ASSERT_NE(RegisterClassA(&wc), 0);
        frame_ = CreateWindowExA(0, "Plain", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, kFrame.left, kFrame.top,
                                 kFrame.right - kFrame.left, kFrame.bottom - kFrame.top, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(frame_, nullptr);
        winsys::run_until_idle();
        winsys::spy(frame_);
    }
    RECT rect() const {
        RECT r{};
        GetWindowRect(frame_, &r);
        return r;
    }
    static std::string text(const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    HWND frame_ = nullptr;
};

TEST_F(NonClient, TheCaptionsPartsAnswerTheHitTest) {
    HWND dialog = CreateWindowExA(0, "Plain", "Box", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 500, 100, 200,
                                  100, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char* what;
        HWND hwnd;
        POINT at;
        LRESULT want;
    };
    const Case cases[] = {
        {"close", frame_, kClose, HTCLOSE},
        {"maximise", frame_, kMaximise, HTMAXBUTTON},
        {"minimise", frame_, kMinimise, HTMINBUTTON},
        {"system menu", frame_, kSystem, HTSYSMENU},
        {"caption", frame_, kCaption, HTCAPTION},
        {"between close and maximise", frame_, {377, 113}, HTCAPTION},
        // Without the minimise and maximise boxes only the close button.
        {"dialog close", dialog, {700 - 3 - 2 - 8, 110}, HTCLOSE},
        {"dialog without a maximise button", dialog, {700 - 3 - 2 - 16 - 2 - 8, 110}, HTCAPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendMessageA(c.hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(c.at.x), static_cast<WORD>(c.at.y))),
                  c.want);
    }
}

TEST_F(NonClient, TheCaptionButtonsAreDrawnRaisedWithTheirGlyphs) {
    const winsys::Image desktop = winsys::snapshot();
    // The close button's face beside its cross, whose corner is ink.
    EXPECT_EQ(desktop.pixel(kFrame.left + 279, kFrame.top + 8), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(desktop.pixel(kFrame.left + 282, kFrame.top + 9), GetSysColor(COLOR_BTNTEXT));
    // Its raised edge: light on top, dark at the bottom.
    EXPECT_EQ(desktop.pixel(kFrame.left + 280, kFrame.top + 6), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(desktop.pixel(kFrame.left + 280, kFrame.top + 19), GetSysColor(COLOR_3DDKSHADOW));
    // The maximise glyph's thick top.
    EXPECT_EQ(desktop.pixel(kFrame.left + 264, kFrame.top + 10), GetSysColor(COLOR_BTNTEXT));
}

TEST_F(NonClient, TheCaptionButtonsCloseMaximiseAndRestore) {
    RECT maximised{}, restored{};
    bool zoomed = false, still_zoomed = true;
    winsys::Script steps;
    steps.click(winsys::Where(kMaximise)).check([&] {
        zoomed = IsZoomed(frame_) != FALSE;
        maximised = rect();
    });
    // The maximised frame's restore button, at the screen's right edge.
    steps.click(winsys::Where(POINT{1024 - 4 - 2 - 16 - 2 - 8, 13})).check([&] {
        still_zoomed = IsZoomed(frame_) != FALSE;
        restored = rect();
    });
    // A press on close that leaves the button before the release does nothing.
    steps.drag(winsys::Where(kClose), winsys::Where(kCaption));
    steps.click(winsys::Where(kMinimise));
    ASSERT_TRUE(winsys::run_script(steps));
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(text(maximised), "0,0,1024,768");
    EXPECT_FALSE(still_zoomed);
    EXPECT_EQ(text(restored), text(kFrame));
    ASSERT_TRUE(IsWindow(frame_));
    EXPECT_TRUE(IsIconic(frame_));
    ShowWindow(frame_, SW_RESTORE);
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(kClose))));
    EXPECT_FALSE(IsWindow(frame_));
}

TEST_F(NonClient, DraggingTheCaptionOrAnEdgeMovesOrSizesThroughTheLoop) {
    struct Case {
        const char* what;
        POINT from, to;
        RECT want;
        const char* message;  // the one the loop sends on each step
    };
    const Case cases[] = {
        {"caption", kCaption, {310, 150}, {160, 140, 460, 340}, "WM_MOVING"},
        {"bottom-right corner", {398, 298}, {448, 338}, {100, 100, 450, 340}, "WM_SIZING"},
        {"left edge", {101, 200}, {81, 200}, {80, 100, 400, 300}, "WM_SIZING"},
        {"top edge", {200, 101}, {200, 91}, {100, 90, 400, 300}, "WM_SIZING"},
        // No smaller than the minimum tracking width.
        {"right edge far left", {398, 200}, {0, 200}, {100, 100, 212, 300}, "WM_SIZING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowPos(frame_, nullptr, kFrame.left, kFrame.top, kFrame.right - kFrame.left, kFrame.bottom - kFrame.top,
                     SWP_NOZORDER);
        winsys::spy_clear();
        ASSERT_TRUE(winsys::run_script(winsys::Script().drag(winsys::Where(c.from), winsys::Where(c.to))));
        EXPECT_EQ(text(rect()), text(c.want));
        EXPECT_TRUE(winsys_spy_in_order(frame_, {"WM_ENTERSIZEMOVE", c.message, "WM_EXITSIZEMOVE"}))
            << winsys_spy_text(frame_);
    }
}

TEST_F(NonClient, DraggingAStatusBarsSizeGripSizesTheFrame) {
    HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, frame_,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    RECT grip{};
    GetWindowRect(bar, &grip);
    const POINT from{grip.right - 3, grip.bottom - 3};
    EXPECT_EQ(SendMessageA(bar, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(from.x), static_cast<WORD>(from.y))),
              HTBOTTOMRIGHT);
    ASSERT_TRUE(winsys::run_script(winsys::Script().drag(winsys::Where(from), winsys::Where(POINT{from.x + 40, from.y + 30}))));
    EXPECT_EQ(text(rect()), "100,100,440,330");
    EXPECT_TRUE(winsys_spy_in_order(frame_, {"WM_ENTERSIZEMOVE", "WM_SIZING", "WM_EXITSIZEMOVE"}));
    // A maximised frame has no grip to size it by.
    ShowWindow(frame_, SW_MAXIMIZE);
    GetWindowRect(bar, &grip);
    EXPECT_EQ(SendMessageA(bar, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(grip.right - 3), static_cast<WORD>(grip.bottom - 3))),
              HTCLIENT);
}

TEST_F(NonClient, ADoubleClickOnTheCaptionMaximisesAndRestores) {
    bool zoomed = false;
    winsys::Script steps;
    steps.double_click(winsys::Where(kCaption)).check([&] { zoomed = IsZoomed(frame_) != FALSE; });
    steps.double_click(winsys::Where(POINT{500, 10}));
    ASSERT_TRUE(winsys::run_script(steps));
    EXPECT_TRUE(zoomed);
    EXPECT_FALSE(IsZoomed(frame_));
    EXPECT_EQ(text(rect()), text(kFrame));
}

TEST_F(NonClient, TheSystemMenuMovesSizesAndChangesTheStateFromTheKeyboard) {
    struct Case {
        const char* what;
        std::vector<int> keys;  // after Alt+Space
        RECT want;
        bool zoomed, iconic;
    };
    const Case cases[] = {
        {"move by the arrows", {'M', VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, {116, 108, 416, 308}, false, false},
        {"move cancelled", {'M', VK_RIGHT, VK_ESCAPE}, kFrame, false, false},
        // The first arrow chooses the edge; the next ones move it.
        {"size the right edge", {'S', VK_RIGHT, VK_RIGHT, VK_RETURN}, {100, 100, 408, 300}, false, false},
        {"size the top edge", {'S', VK_UP, VK_UP, VK_UP, VK_RETURN}, {100, 84, 400, 300}, false, false},
        {"maximise", {'X'}, {0, 0, 1024, 768}, true, false},
        {"minimise", {'N'}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(frame_, SW_RESTORE);
        SetWindowPos(frame_, nullptr, kFrame.left, kFrame.top, kFrame.right - kFrame.left, kFrame.bottom - kFrame.top,
                     SWP_NOZORDER);
        SetActiveWindow(frame_);
        winsys::Script steps;
        steps.key(VK_SPACE, winsys::kAlt);
        for (int k : c.keys) steps.key(k);
        ASSERT_TRUE(winsys::run_script(steps));
        EXPECT_EQ(IsZoomed(frame_) != FALSE, c.zoomed);
        EXPECT_EQ(IsIconic(frame_) != FALSE, c.iconic);
        if (!c.iconic) {
            EXPECT_EQ(text(rect()), text(c.want));
        }
    }
    // Restore, then Close.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_SPACE, winsys::kAlt).key('R')));
    EXPECT_FALSE(IsIconic(frame_));
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_SPACE, winsys::kAlt).key('C')));
    EXPECT_FALSE(IsWindow(frame_));
}

// Layout changes of a frame holding a captioned child with an edged edit:
// afterwards no pixel of the frame is black, the child's caption is the
// caption colour and the edit keeps its edge.
TEST_F(NonClient, AfterEachLayoutChangeEveryPixelOfTheFrameIsPainted) {
    HWND child = CreateWindowExA(0, "Plain", "Child", WS_CHILD | WS_CAPTION | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 200,
                                 120, frame_, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "Plain", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 24, child, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    winsys::run_until_idle();
    struct Case {
        const char* what;
        void (*change)(HWND frame, HWND child);
    };
    const Case cases[] = {
        {"grown", [](HWND f, HWND) { SetWindowPos(f, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER); }},
        {"shrunk", [](HWND f, HWND) { SetWindowPos(f, nullptr, 0, 0, 260, 180, SWP_NOMOVE | SWP_NOZORDER); }},
        {"grown again", [](HWND f, HWND) { SetWindowPos(f, nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER); }},
        {"maximised", [](HWND f, HWND) { ShowWindow(f, SW_MAXIMIZE); }},
        {"restored", [](HWND f, HWND) { ShowWindow(f, SW_RESTORE); }},
        // A bar appears above the child: the child moves down under it.
        {"child moved down", [](HWND, HWND c) { SetWindowPos(c, nullptr, 10, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
        {"hidden and shown",
         [](HWND f, HWND) {
             ShowWindow(f, SW_HIDE);
             ShowWindow(f, SW_SHOW);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(frame_, child);
        winsys::run_until_idle();
        EXPECT_EQ(winsys_black_block(winsys::snapshot(frame_)), "");
        RECT caption{};
        GetWindowRect(child, &caption);
        const COLORREF bar = winsys::snapshot().pixel(caption.left + 100, caption.top + 5);
        EXPECT_TRUE(bar == GetSysColor(COLOR_ACTIVECAPTION) || bar == GetSysColor(COLOR_INACTIVECAPTION)) << bar;
        RECT edge{};
        GetWindowRect(edit, &edge);
        EXPECT_EQ(winsys::snapshot().pixel(edge.left, edge.top + 5), GetSysColor(COLOR_BTNSHADOW));
    }
}

}  // namespace
