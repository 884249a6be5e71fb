// Window scroll bars by mouse: the WM_VSCROLL and WM_HSCROLL codes a click on
// an arrow or the track, and a drag of the thumb, send through DefWindowProc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// Records the scroll messages that mouse clicks and drags on a window's bars produce. A script of
// mouse input goes to the window, the default handling turns it into WM_VSCROLL or WM_HSCROLL, and
// bars_proc appends one Scroll for each to g_scrolls. The tests clear that shared list before a
// gesture and compare it afterwards. bars_proc does not move the thumb itself, so the position
// stays where the test put it.
struct Scroll {
    UINT message;
    int code;
    int pos;
    int track;  // the bar's track position while the message was handled
};
std::vector<Scroll> g_scrolls;

LRESULT CALLBACK bars_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_VSCROLL || message == WM_HSCROLL) {
        // The track position has to be asked for while the message is being handled, since it
        // describes the drag in progress.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, message == WM_VSCROLL ? SB_VERT : SB_HORZ, &si);
        // The position travels in the upper 16 bits of WPARAM; the cast to SHORT keeps its sign.
        g_scrolls.push_back({message, LOWORD(wparam), static_cast<SHORT>(HIWORD(wparam)), si.nTrackPos});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class ScrollBars : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        g_scrolls.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = bars_proc;
        wc.lpszClassName = "Bars";
        ASSERT_NE(RegisterClassA(&wc), 0);
        hwnd = CreateWindowExA(0, "Bars", "bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 300, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        for (int bar : {SB_VERT, SB_HORZ}) {
            // With a range of 0 to 99 and a page of 10, the highest position is 99 - 10 + 1 = 90.
            SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
            SetScrollInfo(hwnd, bar, &si, TRUE);
        }
        winsys::run_until_idle();
        RECT c{};
        GetClientRect(hwnd, &c);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        // The scripts use screen coordinates, so the client area is kept in those. The bars lie
        // just outside it, to the right and below.
        client = {origin.x, origin.y, origin.x + c.right, origin.y + c.bottom};
    }
    // A point on the vertical bar, at y pixels from the client's top.
    POINT on_vertical(int y) const { return {client.right + 8, client.top + y}; }
    // Eight pixels past the edge is the middle of a 16-pixel bar.
    POINT on_horizontal(int x) const { return {client.left + x, client.bottom + 8}; }
    std::vector<int> codes() const {
        std::vector<int> out;
        for (const Scroll& s : g_scrolls) out.push_back(s.code);
        return out;
    }
    HWND hwnd = nullptr;
    RECT client{};
};

TEST_F(ScrollBars, ClicksOnArrowsAndTrackAsATable) {
    const int height = client.bottom - client.top, width = client.right - client.left;
    const struct {
        const char* what;
        bool vertical;
        int at;  // along the bar from its start
        std::vector<int> codes;
    } cases[] = {
        {"down arrow", true, height - 4, {SB_LINEDOWN, SB_ENDSCROLL}},
        {"up arrow", true, 4, {SB_LINEUP, SB_ENDSCROLL}},
        {"track below the thumb", true, height - 30, {SB_PAGEDOWN, SB_ENDSCROLL}},
        {"right arrow", false, width - 4, {SB_LINERIGHT, SB_ENDSCROLL}},
        {"track right of the thumb", false, width - 30, {SB_PAGERIGHT, SB_ENDSCROLL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_scrolls.clear();
        ASSERT_TRUE(winsys::run_script(winsys::Script().click(c.vertical ? on_vertical(c.at) : on_horizontal(c.at))));
        EXPECT_EQ(codes(), c.codes);
        for (const Scroll& s : g_scrolls) EXPECT_EQ(s.message, c.vertical ? WM_VSCROLL : WM_HSCROLL);
        // The click captures the mouse while the button is down, and the capture must be given up
        // afterwards.
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The track above the thumb pages back once the thumb has moved down.
    SetScrollPos(hwnd, SB_VERT, 80, TRUE);
    g_scrolls.clear();
    // At position 80 the thumb is far down, so y = 25, just below the up arrow, is now in the
    // track above it.
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(on_vertical(25))));
    EXPECT_EQ(codes(), (std::vector<int>{SB_PAGEUP, SB_ENDSCROLL}));
}

TEST_F(ScrollBars, DraggingTheThumbTracksThenGivesThePositionThenEnds) {
    // The thumb stands at the top of the track, below the 16-pixel arrow.
    ASSERT_TRUE(winsys::run_script(winsys::Script().drag(on_vertical(20), on_vertical(120), 4)));
    // The least a drag can send is one track message, the final position and the end; this also
    // guards the index size() - 2.
    ASSERT_GE(g_scrolls.size(), 3u);
    const Scroll& position = g_scrolls[g_scrolls.size() - 2];
    EXPECT_EQ(g_scrolls.back().code, SB_ENDSCROLL);
    EXPECT_EQ(position.code, SB_THUMBPOSITION);
    int previous = 0;
    // Stops before the last two entries, which are the position and the end. As previous starts at
    // 0, the first track message must already have moved.
    for (size_t i = 0; i + 2 < g_scrolls.size(); ++i) {
        const Scroll& t = g_scrolls[i];
        EXPECT_EQ(t.code, SB_THUMBTRACK);
        EXPECT_GT(t.pos, previous) << "the positions grow as the thumb goes down";
        EXPECT_EQ(t.track, t.pos) << "the track position is the one sent";
        previous = t.pos;
    }
    EXPECT_EQ(position.pos, previous);
    // 100 pixels of a track of (height - 32 - thumb) pixels over 90 positions.
    const int height = client.bottom - client.top;
    const int track = height - 32, thumb = track * 10 / 100;
    // The thumb can travel track - thumb pixels for 90 positions. With a client 240 high, for
    // example, the track is 208, the thumb 20, and 100 pixels give 9000 / 188 = 47. The tolerance
    // of 1 allows for rounding.
    EXPECT_NEAR(position.pos, 100 * 90 / (track - thumb), 1);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 0) << "the window sets the position itself";
}

TEST_F(ScrollBars, DisabledBarSendsNothing) {
    EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_BOTH);
    // Tries the arrow, the track and the thumb in turn, as each takes its own way through the
    // mouse handling.
    ASSERT_TRUE(winsys::run_script(
        winsys::Script().click(on_vertical(4)).click(on_vertical(200)).drag(on_vertical(20), on_vertical(120))));
    EXPECT_TRUE(g_scrolls.empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBars, EditControlScrollsByItsBar) {
    HWND e = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0,
                             200, 60, hwnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    // Eight lines do not fit into 60 pixels, so there is something to scroll.
    SetWindowTextA(e, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
    winsys::run_until_idle();
    RECT c{};
    GetClientRect(e, &c);
    // A child's bar also lies outside its client area; 4 pixels above the bottom hits the down
    // arrow.
    POINT down{c.right + 8, c.bottom - 4};
    ClientToScreen(e, &down);
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(down).click(down)));
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 2);
}

}  // namespace
