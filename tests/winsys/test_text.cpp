// Text drawing: glyphs blended or monochrome, alignment, opaque and clipped
// rectangles, underlines, and the paint log's text runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "support/fontref.h"
#include "support/winsys_harness.h"

namespace {

// Draws text and checks it by its pixels, its measured sizes and the entries of the paint log. The
// font, colours and ink helpers make a font, list the colours in an area and find the box of drawn
// pixels. Tests either compare two drawings that must agree or compare with a reference drawn
// through fontref. A font, mode or colour set on a context counts for the text calls after it, so
// it is set first.
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

LRESULT CALLBACK hi_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH red = CreateSolidBrush(kRed);
        RECT r{};
        GetClientRect(hwnd, &r);
        // FillRect takes the brush as an argument and does not leave it selected, so it can be
        // deleted straight afterwards.
        FillRect(dc, &r, red);
        DeleteObject(red);
        SetBkMode(dc, TRANSPARENT);
        ExtTextOutA(dc, 10, 20, 0, nullptr, "Hi", 2, nullptr);
        // BeginPaint and EndPaint clear the window's update region. Without them WM_PAINT would
        // keep coming back.
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Text : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    // A negative height asks for the size of the characters, a positive one for the height of the
    // whole cell. The caller owns the font returned.
    static HFONT font(const char* face, int height, bool underline = false) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        lf.lfUnderline = underline ? 1 : 0;
        // Copies at most LF_FACESIZE - 1 characters into the zeroed structure, so the name always
        // keeps its terminator.
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        return CreateFontIndirectA(&lf);
    }
    // A set shows at once how a text was drawn: background and ink alone make two colours, and
    // more than that means blended edges.
    static std::set<COLORREF> colours(HDC dc, RECT area) {
        std::set<COLORREF> out;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) out.insert(GetPixel(dc, x, y));
        return out;
    }
    // The box of the pixels that are not the background.
    static RECT ink(HDC dc, RECT area, COLORREF background) {
        // The box starts inside out, for {0, 0, 200, 100} as {200, 100, 0, 0}, so that the first
        // inked pixel sets all four sides. An area without ink returns it that way, with left
        // greater than right.
        RECT box{area.right, area.bottom, area.left, area.top};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (GetPixel(dc, x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    // One is added because right and bottom are exclusive.
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
};

TEST_F(Text, AWindowsTextIsLoggedWithItsFontAndColours) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = hi_proc;
    wc.lpszClassName = "Hi";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "Hi", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
    winsys::run_until_idle();
    // This point lies well away from the text at (10, 20), so it shows the window's red fill.
    EXPECT_EQ(winsys::snapshot(hwnd).pixel(80, 50), kRed);
    EXPECT_TRUE(winsys::drew_text(hwnd, "Hi"));
    const auto log = winsys::paint_log(hwnd);
    // The text is drawn after the fill, so it is the last entry. hi_proc selects no font and sets
    // no text colour, hence the defaults, System and black, below.
    ASSERT_EQ(log.back().what, "text");
    EXPECT_EQ(log.back().at.x, 10);
    EXPECT_EQ(log.back().at.y, 20);
    EXPECT_EQ(log.back().face, "System");
    EXPECT_EQ(log.back().colour, kBlack);
    EXPECT_EQ(log.back().back_mode, TRANSPARENT);
}

TEST_F(Text, ScalableFacesBlendAndRasterFacesDoNot) {
    struct Case {
        const char* face;
        int height;
        bool greys;
    };
    const Case cases[] = {{"Arial", -20, true}, {"MS Sans Serif", -13, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        HDC dc = winsys_canvas(60, 40, kWhite);
        SelectObject(dc, font(c.face, c.height));
        ExtTextOutA(dc, 5, 5, 0, nullptr, "Hi", 2, nullptr);
        const std::set<COLORREF> seen = colours(dc, {0, 0, 60, 40});
        EXPECT_TRUE(seen.count(kBlack));
        // The blended face has greys besides black and white; the raster face must have just those
        // two colours.
        EXPECT_EQ(seen.size() > 2, c.greys);
        // Drawn again over an opaque background: the same pixels.
        std::vector<COLORREF> before;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) before.push_back(GetPixel(dc, x, y));
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, kWhite);
        // In OPAQUE mode the text's cell is filled with white before the glyphs are drawn.
        // Blending over the old greys instead would darken the edges, and the pictures would
        // differ.
        ExtTextOutA(dc, 5, 5, 0, nullptr, "Hi", 2, nullptr);
        std::vector<COLORREF> after;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) after.push_back(GetPixel(dc, x, y));
        EXPECT_EQ(before, after);
        DeleteDC(dc);
    }
}

TEST_F(Text, AlignmentOpaqueAndClippedRectangles) {
    HDC dc = winsys_canvas(200, 100, kWhite);
    SelectObject(dc, font("Arial", -20));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    // With this alignment (150, 80) is the lower right corner of the text. The ink may stop a
    // little short of it because of the space beside the last letter, hence the range from 141 to
    // 150.
    ExtTextOutA(dc, 150, 80, 0, nullptr, "Wide", 4, nullptr);
    RECT box = ink(dc, {0, 0, 200, 100}, kWhite);
    EXPECT_LE(box.right, 150);
    EXPECT_GT(box.right, 140);
    EXPECT_LE(box.bottom, 80);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // An opaque rectangle takes the background colour; a clipped text stays inside.
    HDC other = winsys_canvas(200, 100, kWhite);
    SelectObject(other, font("Arial", -20));
    SetBkColor(other, RGB(0, 0, 255));
    SetBkMode(other, TRANSPARENT);
    RECT clip{10, 10, 30, 20};
    // The same rectangle serves as fill and as clip. ETO_OPAQUE fills it even in TRANSPARENT mode,
    // which only concerns the cells behind the letters. The text starts at y = 5, above the
    // rectangle, so there is something to cut off.
    ExtTextOutA(other, 10, 5, ETO_OPAQUE | ETO_CLIPPED, &clip, "Wide", 4, nullptr);
    // Every pixel of the rectangle is the background colour or ink, and
    // nothing outside it changed.
    for (COLORREF c : colours(other, clip)) EXPECT_NE(c, kWhite);
    EXPECT_TRUE(colours(other, clip).count(RGB(0, 0, 255)));
    // The blue fill counts as ink too, so this box covers both the rectangle and the letters.
    const RECT inked = ink(other, {0, 0, 200, 100}, kWhite);
    EXPECT_GE(inked.left, 10);
    EXPECT_GE(inked.top, 10);
    EXPECT_LE(inked.right, 30);
    EXPECT_LE(inked.bottom, 20);
    DeleteDC(other);
    DeleteDC(dc);
}

TEST_F(Text, AnUnderlineIsALineOfTheTextColour) {
    HDC dc = winsys_canvas(100, 40, kWhite);
    SelectObject(dc, font("Courier New", -20, true));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kRed);
    ExtTextOutA(dc, 0, 0, 0, nullptr, "mmmm", 4, nullptr);
    // Below the baseline, across the run, a solid red row.
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int solid_rows = 0;
    // Looks at the rows from the baseline down to the end of the cell. An m does not reach below
    // the baseline, so a full red row there can only be the underline.
    for (int y = tm.tmAscent; y < tm.tmHeight; ++y) {
        bool all = true;
        // Each letter is 12 pixels wide, so the run is 48 wide; x goes from 1 to 46 and leaves out
        // the pixel at either end.
        for (int x = 1; x < 4 * 12 - 1; ++x) all = all && GetPixel(dc, x, y) == kRed;
        solid_rows += all;
    }
    EXPECT_GE(solid_rows, 1);
    DeleteDC(dc);
}

LRESULT CALLBACK plain_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST_F(Text, DrawTextBreaksWordsAndMeasures) {
    HDC dc = winsys_canvas(200, 100, kWhite);
    SelectObject(dc, font("Courier New", -13));
    int a = 0;
    GetCharWidth32A(dc, 'a', 'a', &a);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Four cells hold the first word and its space, but not the second word, so the text breaks
    // once into two lines.
    RECT r{0, 0, 4 * a, 0};
    EXPECT_EQ(DrawTextA(dc, "aaa bbb", -1, &r, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_EQ(r.bottom, 2 * tm.tmHeight);
    // The measured width still equals the four cells passed in, while the bottom grows from 0 to
    // two line heights.
    EXPECT_EQ(r.right, 4 * a);
    RECT one{0, 0, 0, 0};
    // The rectangle starts empty, so the width after the call comes from the text alone: three
    // equal cells.
    DrawTextA(dc, "abc", -1, &one, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(one.right, 3 * a);
    DeleteDC(dc);
}

TEST_F(Text, PrefixesAndPlacesInTheRectangle) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "T";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "T", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    winsys::run_until_idle();
    struct Case {
        const char* text;
        UINT format;
        const char* drawn;
    };
    // A single & is dropped and marks the next letter, && stands for one &, and DT_NOPREFIX turns
    // both rules off.
    const Case cases[] = {{"&File", 0, "File"}, {"a&&b", 0, "a&b"}, {"&File", DT_NOPREFIX, "&File"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        winsys::mark();
        HDC dc = GetDC(hwnd);
        RECT r{0, 0, 200, 100};
        DrawTextA(dc, c.text, -1, &r, c.format);
        ReleaseDC(hwnd, dc);
        EXPECT_TRUE(winsys::drew_text(hwnd, c.drawn));
    }
    // The marked letter has a line of the text colour under it.
    HDC dc = winsys_canvas(100, 40, kWhite);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    RECT r{0, 0, 100, 40};
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, "&File", -1, &r, 0);
    int f = 0;
    GetCharWidth32A(dc, 'F', 'F', &f);
    // Halfway across the F, just below the baseline, the line must be there. At f + 3, under the
    // next letter, it must have ended.
    EXPECT_EQ(GetPixel(dc, f / 2, tm.tmAscent + 1), kBlack);
    EXPECT_EQ(GetPixel(dc, f + 3, tm.tmAscent + 1), kWhite);
    // Single line, centred vertically; right-aligned.
    HDC placed = winsys_canvas(100, 60, kWhite);
    RECT box{0, 0, 100, 60};
    // DT_VCENTER only works together with DT_SINGLELINE. The checks leave a margin of 10 rows at
    // the top and bottom and want the letter in the last 20 columns.
    DrawTextA(placed, "x", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    const RECT inked = ink(placed, box, kWhite);
    EXPECT_GT(inked.top, 10);
    EXPECT_LT(inked.bottom, 50);
    EXPECT_GT(inked.left, 80);
    DeleteDC(placed);
    DeleteDC(dc);
}

TEST_F(Text, GlyphPixelsAreFreeTypesCoverageBlended) {
    struct Case {
        const char* what;
        const char* face;
        const char* family;
        int height;
        bool mono;
        std::string text;
        std::u32string characters;
        POINT at;   // glyphs that cross an edge are drawn as far as they show
    };
    // The second row holds the bytes 0xE9 and 0x80 of the Windows-1252 code page, which stand for
    // U+00E9 and U+20AC. The reference takes the characters themselves, so the row tests that
    // conversion as well.
    const Case cases[] = {
        {"Arial Hi", "Arial", "Liberation Sans", -20, false, "Hi", U"Hi", {5, 5}},
        {"e acute and the euro sign", "Arial", "Liberation Sans", -20, false, "\xE9\x80", U"\u00E9\u20AC", {5, 5}},
        {"MS Sans Serif Hi", "MS Sans Serif", "Liberation Sans", -13, true, "Hi", U"Hi", {5, 5}},
        {"Arial Hi across the top left corner", "Arial", "Liberation Sans", -50, false, "Hi", U"Hi", {-9, -13}},
        {"Arial Hi across the bottom right corner", "Arial", "Liberation Sans", -50, false, "Hi", U"Hi", {41, 17}},
        {"MS Sans Serif Hi across the left edge", "MS Sans Serif", "Liberation Sans", -32, true, "Hi", U"Hi", {-5, 3}},
        {"MS Sans Serif Hi across the bottom edge", "MS Sans Serif", "Liberation Sans", -32, true, "Hi", U"Hi",
         {20, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = 60, h = 40;
        HDC dc = winsys_canvas(w, h, kWhite);
        SelectObject(dc, font(c.face, c.height));
        SetBkMode(dc, TRANSPARENT);
        ExtTextOutA(dc, c.at.x, c.at.y, 0, nullptr, c.text.data(), static_cast<UINT>(c.text.size()), nullptr);
        FontRefMetrics m;
        std::vector<int> advances;
        // The reference wants the character height as a positive number, so -20 becomes 20.
        const FontRefRequest request{c.family, false, false, false, -c.height, c.mono};
        ASSERT_TRUE(fontref_read(request, "", &m, &advances));
        std::vector<uint32_t> want(static_cast<size_t>(w) * h, 0xFFFFFF);
        // ExtTextOutA places the top of the cell at y, while the reference is given the baseline,
        // so the ascent is added.
        ASSERT_TRUE(fontref_draw(request, c.characters, c.at.x, c.at.y + static_cast<int>(m.ascent), 0x000000, &want, w,
                                 h));
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = want[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
                // The reference keeps red in the high byte and COLORREF keeps it in the low one,
                // so the parts are taken out and put together again.
                const COLORREF expected = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
                differ += GetPixel(dc, x, y) != expected;
            }
        // Counting the differences gives one message for a bad picture instead of up to 60 x 40 =
        // 2400.
        EXPECT_EQ(differ, 0);
        DeleteDC(dc);
    }
}

// A font thousands of pixels high draws only what shows of its glyphs: here
// the middle of the H's left stem fills a small bitmap and the space between
// its stems leaves it blank. Where the stem lies comes from the same H drawn
// at a fourteenth of the size.
TEST_F(Text, AHugeFontDrawsWhatShowsOfItsGlyphs) {
    constexpr int kScale = 14, kHuge = 17634, kSide = 64;
    HDC small = winsys_canvas(1000, 1400, kWhite);
    // The division gives 1259, and 14 x 1259 is 17626, only 8 less than the huge height. The
    // places scaled up below are thus slightly off, which aiming at the middle of a stem or gap
    // allows for.
    HFONT small_font = font("Arial", kHuge / kScale);
    SelectObject(small, small_font);
    SetBkMode(small, TRANSPARENT);
    ExtTextOutA(small, 0, 0, 0, nullptr, "H", 1, nullptr);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(small, &tm));
    // A row between the crossbar and the baseline crosses both stems.
    const int row = tm.tmAscent * 4 / 5;
    std::vector<int> edges;   // where the row turns dark and light again
    bool dark = false;
    for (int x = 0; x < 1000; ++x) {
        const bool here = GetPixel(small, x, row) == kBlack;
        // A change of tone is noted at its first pixel. As the row starts light, edges 0 and 1
        // enclose the left stem and edges 2 and 3 the right one.
        if (here != dark) edges.push_back(x);
        dark = here;
    }
    // The indices up to 2 below are only valid once both stems were found.
    ASSERT_GE(edges.size(), 4u);
    DeleteDC(small);
    DeleteObject(small_font);
    // The middle is taken in the small picture and then multiplied by 14, which gives its place in
    // the huge glyph relative to the text's origin.
    const POINT stem{(edges[0] + edges[1]) / 2 * kScale, row * kScale};
    const POINT between{(edges[1] + edges[2]) / 2 * kScale, row * kScale};
    struct Case {
        const char* what;
        POINT centre;
        COLORREF colour;
    };
    const Case cases[] = {{"the left stem", stem, kBlack}, {"between the stems", between, kWhite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = winsys_canvas(kSide, kSide, kWhite);
        HFONT huge = font("Arial", kHuge);
        SelectObject(dc, huge);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kBlack);
        const RECT all{0, 0, kSide, kSide};
        // Moves the origin up and left so that the chosen point lands on the canvas centre (32,
        // 32). Nearly all of the text then lies outside the canvas.
        ExtTextOutA(dc, kSide / 2 - c.centre.x, kSide / 2 - c.centre.y, 0, nullptr, "Hi", 2, nullptr);
        // One colour for the whole canvas means that it lies entirely within the stem or within
        // the gap.
        EXPECT_EQ(colours(dc, all), std::set<COLORREF>{c.colour});
        DeleteDC(dc);
        DeleteObject(huge);
    }
}

TEST_F(Text, TabbedTextOutPutsEachRunAtItsStop) {
    // Each case draws "ab\tc\td" with TabbedTextOut and the same runs with
    // TextOut at the expected places: the pixels must agree, and the answered
    // width must be GetTabbedTextExtent's.
    struct Case {
        const char* what;
        std::vector<int> stops;
        int origin;
        std::function<std::vector<int>(int ave)> places;  // of "c" and "d", from the origin
    };
    // Without stops they come every 8 average widths, and a single number repeats as a spacing, so
    // {25} gives 25 and 50. Several numbers are places counted from the origin: with origin 4, c
    // stands at 4 + 25 = 29 and d at 4 + 70 = 74.
    const std::vector<Case> cases = {
        {"no stops", {}, 0, [](int ave) { return std::vector<int>{8 * ave, 16 * ave}; }},
        {"one spacing", {30}, 0, [](int) { return std::vector<int>{30, 60}; }},
        {"two places", {25, 70}, 0, [](int) { return std::vector<int>{25, 70}; }},
        {"places from an origin", {25, 70}, 4, [](int) { return std::vector<int>{25, 70}; }},
        {"after the last place", {25}, 0, [](int) { return std::vector<int>{25, 50}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC tabbed = winsys_canvas(200, 30, RGB(255, 255, 255)), runs = winsys_canvas(200, 30, RGB(255, 255, 255));
        HFONT f1 = font("Courier New", -13), f2 = font("Courier New", -13);
        SelectObject(tabbed, f1);
        SelectObject(runs, f2);
        TEXTMETRICA tm{};
        GetTextMetricsA(runs, &tm);
        // An empty vector becomes a null pointer with a count of 0, which asks for the default
        // stops.
        const int* stops = c.stops.empty() ? nullptr : c.stops.data();
        const int count = static_cast<int>(c.stops.size());
        // The origin is passed twice, as the x of the text and as the point from which the stops
        // are counted.
        const LONG answer = TabbedTextOutA(tabbed, c.origin, 2, "ab\tc\td", 6, count, stops, c.origin);
        const std::vector<int> at = c.places(tm.tmAveCharWidth);
        TextOutA(runs, c.origin, 2, "ab", 2);
        TextOutA(runs, c.origin + at[0], 2, "c", 1);
        TextOutA(runs, c.origin + at[1], 2, "d", 1);
        SIZE d{};
        GetTextExtentPoint32A(runs, "d", 1, &d);
        // The low word is the width from the start of the text, so the origin is not part of it:
        // the place of d plus its own width.
        EXPECT_EQ(LOWORD(answer), at[1] + d.cx);
        EXPECT_EQ(HIWORD(answer), tm.tmHeight);
        EXPECT_EQ(static_cast<DWORD>(answer), GetTabbedTextExtentA(runs, "ab\tc\td", 6, count, stops));
        // An assertion ends the test at the first differing pixel, so one misplaced run does not
        // produce up to 6000 messages.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x) ASSERT_EQ(GetPixel(tabbed, x, y), GetPixel(runs, x, y)) << x << "," << y;
        DeleteDC(tabbed);
        DeleteDC(runs);
        DeleteObject(f1);
        DeleteObject(f2);
    }
}

}  // namespace
