// The driver's text control: the caret, the mouse, painting, replacing and
// reloading lines, the measuring and drawing questions, and the measuring
// utilities.
#include <cstring>

#include "mswin/mwtext.h"
#include "test_mltext_fixture.h"
#include "winsys/testing.h"

namespace {

LPARAM point(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class MlTextView : public MlTextTest {
protected:
    // The client point of a column on a visible row (left-justified, no offset).
    LPARAM at(int row, int column, const std::string& text) {
        // The 2 is the inset of the text from the client edges. The extra 1 puts y inside the row
        // instead of on the boundary with the row above.
        return point(2 + extent(text.substr(0, static_cast<size_t>(column))), 2 + row * line_height() + 1);
    }
    static std::pair<int, int> caret(HWND w) {
        int32_t line = 0;
        // The column is the message's return value and the line comes back through the pointer.
        // The pair is therefore line first, whereas the setting messages 1281 and 1282 take the
        // column in wparam and the line in lparam.
        const int column = static_cast<int>(SendMessageA(w, 1284, 0, reinterpret_cast<LPARAM>(&line)));
        return {line, column};
    }
    static std::pair<int, int> anchor(HWND w) {
        int32_t line = 0;
        const int column = static_cast<int>(SendMessageA(w, 1283, 0, reinterpret_cast<LPARAM>(&line)));
        return {line, column};
    }
    std::vector<winsys::PaintCall> texts(HWND w) {
        std::vector<winsys::PaintCall> out;
        for (const auto& call : winsys::paint_log(w)) {
            if (call.what == "text") out.push_back(call);
        }
        return out;
    }
    void repaint(HWND w) {
        // A null rectangle invalidates the whole client area, and UpdateWindow then sends WM_PAINT
        // before returning, so the paint log can be read straight away without pumping messages.
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
    }
};

// ---- The caret ------------------------------------------------------------------------------

TEST_F(MlTextView, ShowingTheCaretScrollsItsLineIntoView) {
    lines(30);
    HWND w = make(29, 10, 5);
    SendMessageA(w, 1282, 2, 12);
    SendMessageA(w, 1285, 0, 0);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 8);
    SendMessageA(w, 1282, 0, 3);
    SendMessageA(w, 1285, 0, 0);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    EXPECT_EQ(rec(w)->caret_y, 2);
}

TEST_F(MlTextView, ACaretLeftOfTheViewScrollsBackByTheNeededPixels) {
    const std::string text = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
    table = {text};
    HWND w = make(0, 40, 1, 0, ES_MULTILINE, 120);
    // Sets both offsets together so the control starts out scrolled ten characters to the right,
    // with column 5 hidden left of the view.
    rec(w)->offset = rec(w)->requested_offset = extent("abcdefghij");
    SendMessageA(w, 1282, 5, 0);
    notifications.clear();
    SendMessageA(w, 1285, 0, 0);
    // The scroll stops one character short of the caret, which leaves the caret one character in
    // from the left edge. If all characters were 8 pixels wide, the offset would go from 80 to 40
    // - 8 = 32, and the caret would stand at 2 + 40 - 32 = 10.
    EXPECT_EQ(rec(w)->offset, extent("abcde") - extent("f"));
    EXPECT_EQ(rec(w)->caret_x, 2 + extent("f"));
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_HSCROLL}));
}

// ---- The mouse ------------------------------------------------------------------------------

RECT g_painted{};
// The window procedure that paint_spy replaced. It must be set before the next message reaches the
// spy, which forwards everything to it.
WNDPROC g_paint_proc = nullptr;

// Notes the update rectangle of each paint.
LRESULT CALLBACK paint_spy(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Has to be read before forwarding, because BeginPaint in the real procedure validates the
    // region and would leave an empty rectangle. FALSE keeps the query from erasing the
    // background.
    if (message == WM_PAINT) GetUpdateRect(hwnd, &g_painted, FALSE);
    return CallWindowProcA(g_paint_proc, hwnd, message, wparam, lparam);
}

TEST_F(MlTextView, APressPlacesAnchorAndCaretAndADragSelects) {
    table = {"hello world", "second line"};
    HWND w = make(1, 11, 2);
    SetFocus(w);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at(0, 2, table[0]));
    EXPECT_EQ(anchor(w), std::make_pair(0, 2));
    EXPECT_EQ(caret(w), std::make_pair(0, 2));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, at(0, 5, table[0]));
    // The spy goes in after the first drag step, so g_painted describes the step from column 5 to
    // column 8 alone. No messages are pumped before it is read, so the control has to repaint
    // while handling the move itself.
    g_paint_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(paint_spy)));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, at(0, 8, table[0]));
    const RECT update = g_painted;
    const int half = rec(w)->char_width / 2;
    EXPECT_EQ(update.left, 2 + extent("hello") - half);  // only the span the caret moved over
    EXPECT_EQ(update.right, 2 + extent("hello wo") + half);
    SendMessageA(w, WM_LBUTTONUP, 0, at(1, 3, table[1]));
    EXPECT_EQ(anchor(w), std::make_pair(0, 2));
    EXPECT_EQ(caret(w), std::make_pair(1, 3));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MlTextView, APressOrDoubleClickWithShiftOrControlChangesNothing) {
    table = {"hello world"};
    HWND w = make(0, 11, 1);
    SetFocus(w);
    // A known selection from column 1 to column 4 is set first. The clicks land on column 8, so a
    // change to either end would show.
    SendMessageA(w, 1281, 1, 0);
    SendMessageA(w, 1282, 4, 0);
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
        for (WPARAM held : {MK_SHIFT, MK_CONTROL}) {
            SendMessageA(w, message, MK_LBUTTON | held, at(0, 8, table[0]));
            EXPECT_EQ(anchor(w), std::make_pair(0, 1));
            EXPECT_EQ(caret(w), std::make_pair(0, 4));
        }
    }
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MlTextView, ADoubleClickSelectsTheWordOnItsLine) {
    table = {"hello world foo", "next"};
    HWND w = make(1, 15, 2);
    SetFocus(w);
    SendMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 8, table[0]));
    // Column 8 is the r of "world", whose letters fill columns 6 to 10. The caret ends at 11, just
    // past the word, and the following blank is not included.
    EXPECT_EQ(anchor(w), std::make_pair(0, 6));
    EXPECT_EQ(caret(w), std::make_pair(0, 11));
}

// A line the cursor may not enter keeps no focus after the press; the double
// click, like a move or a release, then changes nothing.
TEST_F(MlTextView, ADoubleClickWithoutTheFocusSelectsNothing) {
    table = {"hello world foo", "next"};
    HWND w = make(1, 15, 2);
    SetFocus(w);
    SendMessageA(w, 1281, 1, 0);
    SendMessageA(w, 1282, 4, 0);
    SetFocus(parent);
    // Column 13 lies inside "foo", so a working double click would have selected columns 12 to 15.
    // The old selection of 1 to 4 must survive.
    SendMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, at(0, 13, table[0]));
    EXPECT_EQ(anchor(w), std::make_pair(0, 1));
    EXPECT_EQ(caret(w), std::make_pair(0, 4));
    EXPECT_NE(GetFocus(), w);
}

TEST_F(MlTextView, HeldLeftOfAScrolledLineTheCaretGoesOneColumnRightAndTheMoveIsPostedAgain) {
    const std::string text = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
    table = {text};
    HWND w = make(0, 40, 1, 0, ES_MULTILINE, 120);
    SetFocus(w);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at(0, 3, text));
    // Scrolls the line by ten characters behind the control's back while the button is held, so
    // column 10 is now the first one in view.
    rec(w)->offset = rec(w)->requested_offset = extent("abcdefghij");
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, point(-5, 5));
    // The pointer is left of the text, yet the caret lands on column 11, one to the right of the
    // first column in view.
    EXPECT_EQ(caret(w), std::make_pair(0, 11));
    MSG posted{};
    // Taking the reposted move off the queue also empties it for the second half, where a waiting
    // button release must suppress the repost.
    ASSERT_TRUE(PeekMessageA(&posted, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(posted.lParam, point(-5, 5));
    // Another mouse message already waiting: nothing more is posted.
    PostMessageA(w, WM_LBUTTONUP, 0, point(-5, 5));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, point(-5, 5));
    ASSERT_TRUE(PeekMessageA(&posted, w, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(posted.message, static_cast<UINT>(WM_LBUTTONUP));
    // The release was the one mouse message waiting. A reposted move would turn up here.
    EXPECT_FALSE(PeekMessageA(&posted, w, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
}

TEST_F(MlTextView, HeldAboveTheTextEachRepostedMoveScrollsUpOneLine) {
    lines(30);
    HWND w = make(29, 10, 5);
    SendMessageA(w, EM_LINESCROLL, 0, 4);
    SetFocus(w);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at(0, 2, table[4]));
    notifications.clear();
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, point(10, -3));
    winsys::run_until_idle();
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(notifications, std::vector<WORD>(4, EN_VSCROLL));
    EXPECT_EQ(caret(w).first, 0);
}

// ---- Painting -------------------------------------------------------------------------------

TEST_F(MlTextView, EveryVisibleLineIsDrawnInTheParentsColours) {
    lines(10);
    HWND w = make(9, 10, 4);
    repaint(w);
    const auto runs = texts(w);
    ASSERT_EQ(runs.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(runs[static_cast<size_t>(k)].text, table[static_cast<size_t>(k)] + std::string(4, ' '));
        EXPECT_EQ(runs[static_cast<size_t>(k)].colour, text_colour);
        EXPECT_EQ(runs[static_cast<size_t>(k)].at.y, 2 + k * line_height());
    }
}

TEST_F(MlTextView, ASelectionOverTwoLinesIsDrawnAgainHighlighted) {
    lines(10);
    HWND w = make(9, 10, 4);
    SendMessageA(w, 1281, 3, 1);
    SendMessageA(w, 1282, 4, 2);
    repaint(w);
    std::vector<winsys::PaintCall> highlighted;
    for (const auto& run : texts(w)) {
        // The selected part is a second run over the normal one, told apart by its text colour.
        if (run.colour == GetSysColor(COLOR_HIGHLIGHTTEXT)) highlighted.push_back(run);
    }
    ASSERT_EQ(highlighted.size(), 2u);
    EXPECT_EQ(highlighted[0].text, "e 1    ");
    EXPECT_EQ(highlighted[0].back_colour, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(highlighted[0].at.x, 2 + extent("lin"));
    EXPECT_EQ(highlighted[1].text, "line");
    EXPECT_EQ(highlighted[1].at.x, 2);
}

TEST_F(MlTextView, RightJustifiedTextIsDrawnFromTheRight) {
    table = {"abc"};
    HWND w = make(0, 3, 1, 0, ES_MULTILINE | ES_RIGHT, 200);
    repaint(w);
    const auto runs = texts(w);
    ASSERT_EQ(runs.size(), 1u);
    // The logged x is the right edge of the text area itself, not a left start worked out from the
    // width of the text.
    EXPECT_EQ(runs[0].at.x, rec(w)->text.right);
}

TEST_F(MlTextView, ErasingFillsWithTheParentsBrush) {
    lines(2);
    HWND w = make(1, 10, 2);
    HDC dc = GetDC(w);
    winsys::mark();
    // A non-zero answer to WM_ERASEBKGND tells Windows that the background is done. The colour
    // checked below comes from the brush parent_proc returns for WM_CTLCOLOREDIT.
    EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(w, dc);
    EXPECT_EQ(winsys::fill_at(w, POINT{1, 1}), back_colour);
}

// ---- Replacing, reloading and setting the text ----------------------------------------------

TEST_F(MlTextView, AShorterReplacementFlowsTheBlockUpAndRefillsFreedSlots) {
    lines(10);
    HWND w = make(9, 10, 5);
    SendMessageA(w, 1281, 5, 0);
    SendMessageA(w, 1282, 5, 1);
    asked.clear();
    SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XY"));
    // The slots lie back to back, ten characters each, so five rows are copied by explicit length.
    const std::string block(rec(w)->lines.data(), 50);
    EXPECT_EQ(block.substr(0, 40), "line XY1    line 2    line 3    line 4  ");
    EXPECT_EQ(block.substr(40, 10), "line 4    ");
    EXPECT_EQ(asked, (std::vector<int>{4}));
    EXPECT_EQ(caret(w), anchor(w));
}

TEST_F(MlTextView, LinesInsertedAboveTheViewOnlyShiftTheFirstLine) {
    lines(30);
    HWND w = make(29, 10, 5);
    SendMessageA(w, EM_LINESCROLL, 0, 5);
    asked.clear();
    notifications.clear();
    SendMessageA(w, 1286, 2, 2);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_VSCROLL}));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 32);
}

TEST_F(MlTextView, LinesInsertedAtTheFirstVisibleLineReloadTheView) {
    lines(30);
    HWND w = make(29, 10, 5);
    SendMessageA(w, EM_LINESCROLL, 0, 5);
    // The table must hold the new lines before the message is sent, since the control fetches them
    // through the callback while handling it.
    table.insert(table.begin() + 5, {"new a", "new b"});
    asked.clear();
    SendMessageA(w, 1286, 5, 2);
    // An insertion at the first visible line is not above the view, so the first line stays 5 and
    // all five rows are fetched again.
    EXPECT_EQ(asked, (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(std::string(rec(w)->lines.data(), 20), "new a     new b     ");
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 32);
}

TEST_F(MlTextView, SettingTheTextFillsThePadsAndCommitsTheView) {
    lines(30);
    HWND w = make(29, 10, 3);
    SendMessageA(w, EM_LINESCROLL, 0, 5);
    notifications.clear();
    SetWindowTextA(w, "abcdefghijklmn");
    // The 14 characters run on across slots of ten: the first slot is full, the second holds
    // "klmn" and six blanks, the third is all blank. The line count below becomes 2 accordingly.
    EXPECT_EQ(std::string(rec(w)->lines.data(), 30), "abcdefghijklmn" + std::string(16, ' '));
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_VSCROLL}));
    EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 2);
}

// ---- Questions ------------------------------------------------------------------------------

std::vector<UINT> g_questions;
WNDPROC g_class_proc = nullptr;

LRESULT CALLBACK subclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Logs the question and passes it on, so the class's own answer still decides what happens.
    if (message >= 1289 && message <= 1294) g_questions.push_back(message);
    return CallWindowProcA(g_class_proc, hwnd, message, wparam, lparam);
}

// Does nothing itself; the test depends on a hook being set in the context. TearDown clears it
// again.
int some_hook(int, HWND, void*) { return 0; }

TEST_F(MlTextView, WithTheHookASubclassIsAskedBeforeEachMeasureAndDraw) {
    lines(3);
    HWND w = make(2, 10, 3);
    g_class_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass)));
    g_questions.clear();
    repaint(w);
    EXPECT_TRUE(g_questions.empty());
    mw_context().hook = some_hook;
    repaint(w);
    const auto draws = std::count(g_questions.begin(), g_questions.end(), 1292u);
    // One drawing question for each of the three visible lines.
    EXPECT_EQ(draws, 3);
    EXPECT_GT(std::count(g_questions.begin(), g_questions.end(), 1291u), 0);
    EXPECT_EQ(texts(w).size(), 3u);  // the class's -1 leaves the drawing to the control
}

// ---- Measuring utilities --------------------------------------------------------------------

TEST_F(MlTextView, MeasuringUtilities) {
    HDC dc = GetDC(parent);
    const char* text = "mmmmmmmm";
    const int one = extent("m"), two = extent("mm"), all = extent(text);
    EXPECT_EQ(wc_text_char_at(dc, 0, text, 8, 0), 0);
    EXPECT_EQ(wc_text_char_at(dc, all, text, 8, 0), 8);
    EXPECT_EQ(wc_text_char_at(dc, all + 50, text, 8, 0), 8);
    // The nearest character boundary wins. With widths 8 and 16, x = 9 is 1 pixel from column 1
    // and 7 from column 2, giving 1. If the second character adds just 2 pixels, both are 1 away
    // and the larger count is returned.
    EXPECT_EQ(wc_text_char_at(dc, one + 1, text, 8, 0), two - one > 2 ? 1 : 2);
    // The midpoint is a whole pixel only when the sum is even; otherwise there is no exact tie to
    // test.
    if ((one + two) % 2 == 0) {
        EXPECT_EQ(wc_text_char_at(dc, (one + two) / 2, text, 8, 0), 2);  // a tie: the larger count
    }
    SIZE size{5, 5};
    EXPECT_EQ(wc_text_extent_tabbed(dc, text, -1, &size, 0), 0);
    EXPECT_EQ(wc_text_extent_tabbed(dc, text, 2, &size, 0), two);
    const int tab = 40;
    // The expected width comes from Windows itself, with a single tab stop of 40 pixels that
    // repeats. The null size shows that the output is optional.
    EXPECT_EQ(wc_text_extent_tabbed(dc, "a\tb", 3, nullptr, tab), static_cast<int>(LOWORD(GetTabbedTextExtentA(dc, "a\tb", 3, 1, &tab))));
    char target[32];
    // The literal ampersand is doubled, and index 2 puts one more before the b. Index 9 lies past
    // the end, so just the doubling remains.
    wc_text_escape_ampersands("a&b", target, 2);
    EXPECT_STREQ(target, "a&&&b");
    wc_text_escape_ampersands("a&b", target, 9);
    EXPECT_STREQ(target, "a&&b");
    char trimmed[] = "  ab  ";
    // Trailing blanks are cut in place, which needs a writable array. Leading ones stay in the
    // buffer and are skipped by the returned pointer, and only when the flag is 1.
    EXPECT_STREQ(wc_text_trim(trimmed, 1), "ab");
    EXPECT_STREQ(trimmed, "  ab");
    EXPECT_STREQ(wc_text_trim(trimmed, 0), "  ab");
    for (unsigned char c : {'f', 'j', 'W'}) {
        SCOPED_TRACE(c);
        ABC abc{};
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        // GetCharABCWidthsA fails for fonts that are not TrueType, so the expected values need a
        // fallback: the negated tmOverhang on the left and 0 on the right.
        const bool has = GetCharABCWidthsA(dc, c, c, &abc) != 0;
        // The left value is zero or negative, the right one zero or positive: an abcA of -2 gives
        // -2, while an abcC of -1 gives 1.
        EXPECT_EQ(wc_char_left_underhang(dc, c), has ? (abc.abcA < 0 ? abc.abcA : 0) : -metrics.tmOverhang);
        EXPECT_EQ(wc_char_right_overhang(dc, c), has && abc.abcC < 0 ? -abc.abcC : 0);
    }
    ReleaseDC(parent, dc);
}

}  // namespace
