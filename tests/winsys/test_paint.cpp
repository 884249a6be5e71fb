// Window surfaces, update regions, painting, clipping and scrolling, seen
// through snapshots.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/pngimage.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

// Drives a window system through its Win32 calls and checks what ends up on window surfaces, in
// update regions and in the message record. The fixture makes one popup frame, and tests hang
// children of the same class under it, so a single window procedure paints them and notes each
// paint in a shared vector. A test usually sets a colour property, runs the queue until idle, then
// compares snapshot pixels or paint counts. Painting is deferred, so a check made before the queue
// has run sees the update region rather than the new pixels.
struct PaintRecord {
    HWND hwnd;
    RECT paint;
};
// Shared by the windows of class "P", in the order they painted. SetUp empties it, and tests empty
// it again once the first paints are over, so that later counts cover just the step under test.
std::vector<PaintRecord> g_paints;

// Paints its client area in the colour its "colour" property holds (plus
// one, so that black can be asked for), when it has one.
LRESULT CALLBACK paint_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        // BeginPaint validates the update region. Without it the region would stay pending and
        // WM_PAINT would keep coming, so running until idle would not end.
        HDC dc = BeginPaint(hwnd, &ps);
        g_paints.push_back({hwnd, ps.rcPaint});
        // A missing property reads as null, which is why zero has to mean "no colour". Black is
        // stored as 1 and still gets painted.
        const uintptr_t colour = reinterpret_cast<uintptr_t>(GetPropA(hwnd, "colour"));
        if (colour != 0) {
            HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(colour - 1));
            RECT r{};
            // The fill names the whole client area, but the DC from BeginPaint is clipped to the
            // update region, so a partial invalidation changes just that part.
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, b);
            // A window marked forgetful leaks its brush.
            if (GetPropA(hwnd, "forgetful") == nullptr) DeleteObject(b);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Stores the colour plus one, the form paint_proc undoes: kRed is 0x0000FF and is stored as 0x100.
// Nothing is invalidated here, so a window that has already painted keeps its old picture until
// something else makes it paint.
void set_colour(HWND hwnd, COLORREF colour) {
    SetPropA(hwnd, "colour", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(colour) + 1));
}

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

class Paint : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the class is registered and the frame is made, so each test
        // starts without the windows and classes of the one before.
        winsys_test_reset();
        g_paints.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = paint_proc;
        // A class may give a system colour plus one in place of a brush handle. Erasing then uses
        // COLOR_APPWORKSPACE, which is what shows in windows that have no colour property.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = "P";
        ASSERT_NE(RegisterClassA(&wc), 0);
        // A popup without border or caption has a client area as large as the window, 200 by 150.
        // A client point therefore lies on the screen at the same point plus 100 each way.
        frame = CreateWindowExA(0, "P", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, nullptr, nullptr, nullptr);
    }
    // Takes edges in the parent's client coordinates, not a size: {10, 10, 30, 20} makes a child
    // 20 wide and 10 high. A null parent stands for the frame. The result is not checked here, so
    // a failed creation would show up in the caller's later expectations.
    HWND child(RECT r, DWORD style = WS_CHILD | WS_VISIBLE, HWND parent = nullptr, DWORD ex = 0) {
        return CreateWindowExA(ex, "P", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               parent != nullptr ? parent : frame, nullptr, nullptr, nullptr);
    }
    int paints_of(HWND h) const {
        int n = 0;
        for (const auto& p : g_paints) n += p.hwnd == h;
        return n;
    }
    HWND frame = nullptr;
};

TEST_F(Paint, AWindowPaintsItsClientOnceAndTheSnapshotShowsIt) {
    set_colour(frame, kRed);
    winsys::run_until_idle();
    EXPECT_EQ(paints_of(frame), 1);
    winsys::Image image = winsys::snapshot(frame);
    EXPECT_EQ(image.pixel(10, 20), kRed);
    // The last pixel inside a 200 by 150 client area; x = 200 in the next check is the first one
    // outside and has no colour.
    EXPECT_EQ(image.pixel(199, 149), kRed);
    EXPECT_EQ(image.pixel(200, 20), CLR_INVALID);
    winsys::Image desktop = winsys::snapshot();
    // The same pixel seen on the desktop: 100 + 10 across and 100 + 20 down.
    EXPECT_EQ(desktop.pixel(110, 120), kRed);
    EXPECT_EQ(desktop.pixel(50, 50), GetSysColor(COLOR_BACKGROUND));
    // Nothing was invalidated since the first paint, so a second run must leave the count at one.
    winsys::run_until_idle();
    EXPECT_EQ(paints_of(frame), 1);
}

// A window asked to be larger than a window can be keeps 32,767 pixels a
// side; a surface too large to hold is refused (the last error says so) and
// the window draws nothing, while the program goes on; at a size a surface
// holds it paints again.
TEST_F(Paint, AWindowTooLargeForItsSurfaceIsBoundedAndDrawsNothing) {
    set_colour(frame, kRed);
    ASSERT_TRUE(SetWindowPos(frame, nullptr, 0, 0, 100000, 100000, SWP_NOMOVE | SWP_NOZORDER));
    RECT r{};
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.right - r.left, 32767);
    EXPECT_EQ(r.bottom - r.top, 32767);
    winsys::run_until_idle();
    // Read straight after the run, before another call can replace the last error that the refused
    // surface left behind.
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(winsys::snapshot(frame).pixel(10, 20), CLR_INVALID);
    EXPECT_EQ(winsys::snapshot().pixel(150, 150), GetSysColor(COLOR_BACKGROUND));
    // Going back to a size that can be held must give the window a surface again and paint it,
    // with no explicit invalidation from the test.
    ASSERT_TRUE(SetWindowPos(frame, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER));
    winsys::run_until_idle();
    EXPECT_EQ(winsys::snapshot(frame).pixel(10, 20), kRed);
    // Made too large at once: the same bound.
    HWND large = CreateWindowExA(0, "P", "", WS_POPUP | WS_VISIBLE, 0, 0, 70000, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    GetWindowRect(large, &r);
    EXPECT_EQ(r.right - r.left, 32767);
    // Nothing is compared after this run; it is enough that the queue empties with so wide a
    // window in it.
    winsys::run_until_idle();
}

TEST_F(Paint, PostedMessagesComeBeforePaintingAndPaintingBeforeTimers) {
    SetTimer(frame, 1, 10, nullptr);
    // Lets the 10 ms timer fall due. Together with the frame's first paint, still pending from
    // SetUp, and the posted message, three kinds of work are then ready at once and the order
    // depends on priority alone.
    Sleep(10);
    PostMessageA(frame, WM_USER, 0, 0);
    std::vector<UINT> order;
    MSG m{};
    // The limit of three keeps the repeating timer from prolonging the loop. Dispatching matters
    // as well: WM_PAINT is answered again and again until paint_proc has validated the window.
    for (int i = 0; i < 3 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        order.push_back(m.message);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
}

// Counts the erase messages recorded for one window since the last spy_clear, so a test clears the
// record before the step it measures.
int erase_count(HWND h) {
    int n = 0;
    for (const auto& e : winsys::spy(h)) n += e.message == WM_ERASEBKGND;
    return n;
}

TEST_F(Paint, UpdateRegionsGatherAndBeginPaintErasesWithTheClassBrush) {
    // Gets the frame's first, whole-window paint out of the way; otherwise the small rectangles
    // below would vanish in a full update region.
    winsys::run_until_idle();
    // An invalidated part with erasing: the class brush, a system colour.
    winsys::spy_clear();
    g_paints.clear();
    RECT part{10, 10, 30, 40};
    InvalidateRect(frame, &part, TRUE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(frame, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &part));
    RECT more{50, 5, 60, 15};
    InvalidateRect(frame, &more, TRUE);
    RECT taken{50, 5, 60, 15};
    // Validating exactly the second rectangle takes it out again, so the paint rectangle must
    // shrink back to {10, 10, 30, 40} instead of bounding both.
    ValidateRect(frame, &taken);
    winsys::run_until_idle();
    ASSERT_EQ(g_paints.size(), 1u);
    EXPECT_TRUE(EqualRect(&g_paints[0].paint, &part));
    EXPECT_EQ(erase_count(frame), 1);
    // The frame has no colour property here, so paint_proc fills nothing and the pixel shows what
    // erasing left.
    EXPECT_EQ(winsys::snapshot(frame).pixel(15, 15), GetSysColor(COLOR_APPWORKSPACE));
    EXPECT_FALSE(GetUpdateRect(frame, &update, FALSE));

    // RedrawWindow with invalidating and validating flags together repaints
    // now, with erasing.
    winsys::spy_clear();
    g_paints.clear();
    RECT again{0, 0, 5, 5};
    ASSERT_TRUE(RedrawWindow(frame, &again, nullptr, 0x16D));
    // Checked without running the queue in between, which proves that the paint happened inside
    // RedrawWindow itself.
    ASSERT_EQ(g_paints.size(), 1u);
    EXPECT_TRUE(EqualRect(&g_paints[0].paint, &again));
    EXPECT_EQ(erase_count(frame), 1);
}

TEST_F(Paint, RedrawingWithTheFrameFlagDrawsTheNonClientAreaAgain) {
    HWND framed = child({10, 10, 80, 60}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    winsys::run_until_idle();
    // Counts from the live record at each call, so it gives the messages since the latest
    // spy_clear, not a total for the test.
    auto nc_paints = [framed] {
        int n = 0;
        for (const auto& m : winsys::spy(framed))
            if (m.message == WM_NCPAINT) ++n;
        return n;
    };
    struct Case {
        const char* what;
        UINT flags;
        int nc_paints;
    };
    const Case cases[] = {
        {"client only", RDW_INVALIDATE | RDW_UPDATENOW, 0},
        {"with the frame", RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The border was already drawn when the child first appeared; clearing here keeps that
        // message, and the previous case's, out of the count.
        winsys::spy_clear();
        ASSERT_TRUE(RedrawWindow(framed, nullptr, nullptr, c.flags));
        EXPECT_EQ(nc_paints(), c.nc_paints);
    }
}

TEST_F(Paint, AWindowMovedAwayShowsTheWindowsUnderItAgainWithTheirChildrenAndFrames) {
    // In a parent that clips its children (as an MDI client does): a window
    // holding a framed child, and a window over both.
    HWND parent = child({0, 0, 200, 150}, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    // In the parent's coordinates this window spans 10 to 110 each way, and the inner child 15 to
    // 70 across and 15 to 50 down, so the inner child lies wholly beneath the 80 by 80 window made
    // last.
    HWND under = child({10, 10, 110, 110}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent);
    HWND inner = child({5, 5, 60, 40}, WS_CHILD | WS_VISIBLE | WS_BORDER, under);
    HWND over = child({0, 0, 80, 80}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent);
    // Children made later start below their siblings, so the covering window has to be raised to
    // hide the others.
    SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    winsys::run_until_idle();
    winsys::spy_clear();
    g_paints.clear();
    // At (120, 60) the window clears the right edge of the one below, which ends at 110. The place
    // it leaves is uncovered completely, border of the inner child included.
    SetWindowPos(over, nullptr, 120, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    winsys::run_until_idle();
    auto painted = [](HWND w) {
        return std::count_if(g_paints.begin(), g_paints.end(), [w](const PaintRecord& p) { return p.hwnd == w; });
    };
    auto nc_painted = [](HWND w) {
        int n = 0;
        for (const auto& m : winsys::spy(w))
            if (m.message == WM_NCPAINT) ++n;
        return n;
    };
    // Exactly one paint each: the uncovered windows must repaint, but not twice for a single move.
    EXPECT_EQ(painted(under), 1);
    EXPECT_EQ(painted(inner), 1);
    EXPECT_EQ(nc_painted(inner), 1);
}

// Each case paints a blue child, then fills the parent red through a plain GetDC. The parent's
// style decides whether the fill reaches the child's pixels, and the last case shows that an
// invalidated child restores its own.
TEST_F(Paint, ClippingAsProbes) {
    struct Case {
        const char* what;
        DWORD parent_style;
        bool child_paints;
        COLORREF want_at_child;
    };
    const Case cases[] = {
        {"a parent that clips its children leaves their pixels", WS_CLIPCHILDREN, false, kBlue},
        {"a parent that does not covers them", 0, false, kRed},
        {"until the child paints again", 0, true, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND parent = child({0, 0, 200, 150}, WS_CHILD | WS_VISIBLE | c.parent_style);
        HWND kid = child({20, 20, 60, 60}, WS_CHILD | WS_VISIBLE, parent);
        set_colour(kid, kBlue);
        winsys::run_until_idle();
        // Proves the child was blue before the fill, so a blue result later means the pixels were
        // left alone or painted again.
        ASSERT_EQ(winsys::snapshot(kid).pixel(5, 5), kBlue);
        HDC dc = GetDC(parent);
        RECT all{0, 0, 200, 150};
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(dc, &all, red);
        DeleteObject(red);
        ReleaseDC(parent, dc);
        if (c.child_paints) {
            InvalidateRect(kid, nullptr, TRUE);
            winsys::run_until_idle();
        }
        EXPECT_EQ(winsys::snapshot(kid).pixel(5, 5), c.want_at_child);
        EXPECT_EQ(winsys::snapshot(parent).pixel(5, 5), kRed);
        // Takes the child along with it, so the next case starts with an empty frame.
        DestroyWindow(parent);
    }
}

TEST_F(Paint, SiblingsClipAndATransparentOneDoesNot) {
    // The lower sibling cannot draw into the upper one.
    HWND upper = child({10, 10, 60, 60}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    HWND lower = child({40, 40, 100, 100}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    // The first child made is on top, and the pixel checks below rest on that order.
    ASSERT_EQ(GetWindow(frame, GW_CHILD), upper);
    set_colour(upper, kBlue);
    set_colour(lower, kGreen);
    winsys::run_until_idle();
    winsys::Image image = winsys::snapshot(frame);
    // The siblings overlap from 40 to 60 each way. (50, 50) lies in both and must show the upper
    // one, while (80, 80) lies in the lower one alone.
    EXPECT_EQ(image.pixel(50, 50), kBlue);
    EXPECT_EQ(image.pixel(80, 80), kGreen);
    // A transparent window paints after the siblings below it and clips none.
    HWND glass = child({0, 0, 120, 30}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, nullptr, WS_EX_TRANSPARENT);
    SetWindowPos(glass, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    set_colour(glass, kRed);
    g_paints.clear();
    // Both are invalidated, so the paint order comes from the stacking and the transparent style,
    // not from which one happened to need painting.
    InvalidateRect(upper, nullptr, TRUE);
    InvalidateRect(glass, nullptr, TRUE);
    winsys::run_until_idle();
    ASSERT_GE(g_paints.size(), 2u);
    EXPECT_EQ(g_paints.back().hwnd, glass);
    // (15, 15) lies under the glass strip, which ends at y = 30, so it is red; (15, 45) is below
    // the strip and keeps the blue of the sibling.
    EXPECT_EQ(winsys::snapshot(frame).pixel(15, 15), kRed);
    EXPECT_EQ(winsys::snapshot(frame).pixel(15, 45), kBlue);
}

TEST_F(Paint, ScrollWindowMovesPixelsAndChildrenAndInvalidatesTheStrip) {
    HWND kid = child({20, 40, 60, 80});
    winsys::run_until_idle();
    HDC dc = GetDC(frame);
    // Gives each row of column 5 its own red value, so a pixel tells which row it came from. The
    // column lies left of the child, which starts at x = 20.
    for (int y = 0; y < 150; ++y) SetPixel(dc, 5, y, RGB(y, 0, 0));
    ReleaseDC(frame, dc);
    g_paints.clear();
    ASSERT_TRUE(ScrollWindow(frame, 0, -5, nullptr, nullptr));
    winsys::Image image = winsys::snapshot(frame);
    // After moving up by 5, row 10 shows what was in row 15.
    EXPECT_EQ(image.pixel(5, 10), RGB(15, 0, 0));
    RECT r{};
    GetWindowRect(kid, &r);
    // The child moved from 40 to 35 in the frame, and the frame stands at 100 on the screen.
    EXPECT_EQ(r.top, 100 + 35);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(frame, &update, FALSE));
    // The five rows uncovered at the bottom, 150 - 5 = 145 to 150, over the full width.
    RECT strip{0, 145, 200, 150};
    EXPECT_TRUE(EqualRect(&update, &strip));
    winsys::run_until_idle();
    ASSERT_FALSE(g_paints.empty());
    EXPECT_EQ(g_paints[0].hwnd, frame);
    EXPECT_TRUE(EqualRect(&g_paints[0].paint, &strip));
    // The child's pixels travelled with it, so it has nothing to paint.
    EXPECT_EQ(paints_of(kid), 0);
    // A jump larger than the client area leaves the whole of it to paint.
    ScrollWindow(frame, 0, 400, nullptr, nullptr);
    ASSERT_TRUE(GetUpdateRect(frame, &update, FALSE));
    RECT all{0, 0, 200, 150};
    EXPECT_TRUE(EqualRect(&update, &all));
}

TEST_F(Paint, ThePaintLogKeepsTheFillsSinceTheLastPaint) {
    set_colour(frame, kRed);
    winsys::run_until_idle();
    EXPECT_EQ(winsys::fill_at(frame, POINT{10, 20}), kRed);
    const auto log = winsys::paint_log(frame);
    ASSERT_FALSE(log.empty());
    // The last entry is the fill made by paint_proc; its rectangle is the one asked for, here the
    // whole client area.
    EXPECT_EQ(log.back().what, "fill");
    RECT all{0, 0, 200, 150};
    EXPECT_TRUE(EqualRect(&log.back().rect, &all));
    // After a mark the log is empty, so fill_at finds no fill at a point that is still red on the
    // surface.
    winsys::mark();
    EXPECT_TRUE(winsys::paint_log(frame).empty());
    EXPECT_EQ(winsys::fill_at(frame, POINT{10, 20}), CLR_INVALID);
}

TEST_F(Paint, TheLiveObjectCountCatchesABrushThatIsNeverDeleted) {
    set_colour(frame, kRed);
    winsys::run_until_idle();
    // Taken after the first paint, so objects made once for showing the window are already in the
    // baseline.
    const int first = winsys::gdi_object_count();
    for (int i = 0; i < 10; ++i) {
        InvalidateRect(frame, nullptr, FALSE);
        winsys::run_until_idle();
    }
    EXPECT_EQ(winsys::gdi_object_count(), first);
    // The property's value does not matter to paint_proc as long as it is not null; the frame's
    // own handle serves.
    SetPropA(frame, "forgetful", frame);
    for (int i = 0; i < 10; ++i) {
        InvalidateRect(frame, nullptr, FALSE);
        winsys::run_until_idle();
    }
    // Ten paints with the deletion skipped leave ten live brushes.
    EXPECT_EQ(winsys::gdi_object_count(), first + 10);
}

TEST_F(Paint, APictureSavedAsPngReadsBackUnchanged) {
    set_colour(frame, kRed);
    HWND kid = child({10, 10, 30, 20});
    // Three different channel values, so swapped red and blue bytes in the file would be noticed.
    set_colour(kid, RGB(1, 2, 3));
    winsys::run_until_idle();
    winsys::Image image = winsys::snapshot(frame);
    ost_test::TempDir dir;
    const std::string path = dir.path() + "/frame.png";
    ASSERT_TRUE(winsys::save_png(image, path));
    PngImage* back = png_image_read(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 200u);
    EXPECT_EQ(back->height, 150u);
    EXPECT_EQ(back->channels, 3);
    EXPECT_EQ(back->has_background, 0);
    // Row 12, column 15 lies inside the child. With three bytes a pixel and rows without padding,
    // the offset is (12 * 200 + 15) * 3 = 7245.
    const uint8_t* at = back->pixels + (12 * back->width + 15) * 3;
    EXPECT_EQ(at[0], 1);
    EXPECT_EQ(at[1], 2);
    EXPECT_EQ(at[2], 3);
    EXPECT_EQ(back->pixels[0], 255);
    png_image_free(back);
    // An image without pixels must be refused rather than written over the good file.
    EXPECT_FALSE(winsys::save_png(winsys::Image{}, path));
}

TEST_F(Paint, CaptionsShowTheActiveAndInactiveColours) {
    HWND first = CreateWindowExA(0, "P", "first", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 300, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND second = CreateWindowExA(0, "P", "second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    winsys::run_until_idle();
    // The window made last took the activation, which decides the caption colours expected next.
    ASSERT_EQ(GetActiveWindow(), second);
    // The caption lies above the client area.
    EXPECT_EQ(winsys::snapshot(second).pixel(60, -9), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(winsys::snapshot(first).pixel(60, -9), GetSysColor(COLOR_INACTIVECAPTION));
    // Both captions have to be drawn again: one gains the active colour and the other loses it.
    SetActiveWindow(first);
    winsys::run_until_idle();
    EXPECT_EQ(winsys::snapshot(first).pixel(60, -9), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(winsys::snapshot(second).pixel(60, -9), GetSysColor(COLOR_INACTIVECAPTION));
    // The window text is drawn in the caption.
    EXPECT_TRUE(winsys::drew_text(first, "first"));
}

// The top of the vertical bar's thumb: its first highlight line below the
// upper arrow (two highlight pixels side by side, which the track's
// checkerboard never has).
int thumb_top(HWND hwnd) {
    winsys::Image image = winsys::snapshot(hwnd);
    RECT c{};
    GetClientRect(hwnd, &c);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // Starts below the 16-pixel upper arrow and stops before the lower one. Snapshot coordinates
    // begin at the client area's corner, so the bar lies just past c.right.
    for (int y = 16; y < c.bottom - 16; ++y)
        if (image.pixel(c.right + 8, y) == light && image.pixel(c.right + 9, y) == light) return y;
    // No thumb was found; callers must not take this for a position.
    return -1;
}

// A vertical bar as drawn: each arrow holds a triangle, in the button text's
// colour where the bar can scroll and etched grey where it cannot (nothing
// to scroll with the bar kept shown, or the arrows disabled); the track is
// a checkerboard of the scroll-bar colour and the highlight, apart from the
// arrows' and the thumb's face.
TEST_F(Paint, ScrollBarArrowsShowWhetherTheyScrollAndTheTrackShowsItsPattern) {
    const struct {
        const char* what;
        int max;
        UINT flags;      // extra SIF_ flags
        UINT disabled;   // EnableScrollBar's arrows
        int ink;         // the triangles' colour
    } cases[] = {
        {"a range to scroll", 99, 0, ESB_ENABLE_BOTH, COLOR_BTNTEXT},
        {"nothing to scroll, the bar kept shown", 0, SIF_DISABLENOSCROLL, ESB_ENABLE_BOTH, COLOR_GRAYTEXT},
        {"both arrows disabled", 99, 0, ESB_DISABLE_BOTH, COLOR_GRAYTEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND list = child({10, 10, 110, 140}, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
        // The range is 0 to max with a page of 10 at position 0. With max 99 there is plenty to
        // scroll; with max 0 the page covers the range, and the extra flag keeps the bar shown.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | c.flags, 0, c.max, 10, 0, 0};
        SetScrollInfo(list, SB_VERT, &si, TRUE);
        if (c.disabled != ESB_ENABLE_BOTH) EnableScrollBar(list, SB_VERT, c.disabled);
        winsys::run_until_idle();
        winsys::Image image = winsys::snapshot(list);
        RECT client{};
        GetClientRect(list, &client);
        // Inside an arrow's raised edges.
        auto count = [&](int top, int bottom, int colour) {
            int n = 0;
            // Covers 12 by 12 pixels, leaving out the two outer rows and columns on each side of
            // the 16-pixel arrow.
            for (int y = top; y < bottom; ++y)
                for (LONG x = client.right + 2; x < client.right + 14; ++x) n += image.pixel(x, y) == GetSysColor(colour);
            return n;
        };
        // The other of the two ink colours must be absent, so a triangle drawn in both would fail.
        const int other = c.ink == COLOR_BTNTEXT ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
        EXPECT_GE(count(2, 14, c.ink), 16) << "the upper triangle";
        EXPECT_EQ(count(2, 14, other), 0);
        EXPECT_GE(count(client.bottom - 14, client.bottom - 2, c.ink), 16) << "the lower triangle";
        EXPECT_EQ(count(client.bottom - 14, client.bottom - 2, other), 0);
        // Near the track's lower end, below any thumb: light and the bar's colour by turns.
        const int y = client.bottom - 20;
        // In a checkerboard, neighbours differ and the pixel below the left one equals the right
        // one; plain stripes would fail one of the checks that follow.
        const COLORREF a = image.pixel(client.right + 7, y), b = image.pixel(client.right + 8, y);
        EXPECT_NE(a, b);
        EXPECT_TRUE(a == GetSysColor(COLOR_BTNHIGHLIGHT) || b == GetSysColor(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(image.pixel(client.right + 7, y + 1), b);
        DestroyWindow(list);
    }
}

TEST_F(Paint, TheThumbMovesDownTheBarAsThePositionGrows) {
    HWND list = child({10, 10, 110, 140}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(list, SB_VERT, &si, TRUE);
    winsys::run_until_idle();
    const int at_top = thumb_top(list);
    // This also rules out the -1 that thumb_top gives when it finds no thumb.
    EXPECT_GE(at_top, 16);
    SetScrollPos(list, SB_VERT, 50, TRUE);
    const int middle = thumb_top(list);
    // With a range of 0 to 99 and a page of 10, the last position is 99 - 10 + 1 = 90, so the
    // thumb stands at its lowest. No queue run is needed, as the calls ask for a redraw
    // themselves.
    SetScrollPos(list, SB_VERT, 90, TRUE);
    const int bottom = thumb_top(list);
    EXPECT_LT(at_top, middle);
    EXPECT_LT(middle, bottom);
}

}  // namespace

namespace {

// A visible child that is destroyed, as one that is hidden, leaves its place
// in the parent to paint again: the parent's picture shows no trace of it.
TEST_F(Paint, TheParentRepaintsWhereAChildWasHiddenOrDestroyed) {
    set_colour(frame, kRed);
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "hidden");
        HWND kid = child({20, 40, 60, 80});
        set_colour(kid, kBlue);
        winsys::run_until_idle();
        ASSERT_EQ(winsys::snapshot(frame).pixel(30, 50), kBlue);
        if (destroy)
            DestroyWindow(kid);
        else
            ShowWindow(kid, SW_HIDE);
        RECT update{};
        ASSERT_TRUE(GetUpdateRect(frame, &update, FALSE));
        RECT place{20, 40, 60, 80};
        RECT covered{};
        // The update region may be larger than the child's place. The intersection equals the
        // place just when the place is wholly inside it.
        EXPECT_TRUE(IntersectRect(&covered, &update, &place) && EqualRect(&covered, &place));
        winsys::run_until_idle();
        EXPECT_EQ(winsys::snapshot(frame).pixel(30, 50), kRed);
        // A hidden child still exists, so it is removed before the next round makes its own.
        if (!destroy) DestroyWindow(kid);
    }
}

}  // namespace
