// The driver's text control in line mode: the class, positions and texts,
// scrolling and scroll bars, the caret, the mouse, painting, replacing and
// reloading, and the measuring and drawing questions.
#include "test_mltext_fixture.h"

#include <cstring>
#include <functional>

#include "mswin/mwwinmap.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/piglobals.h"
#include "winsys/testing.h"

// Drives a line-mode text control with window messages and checks what it answers, what its record
// holds and what it asks of its surroundings. A test fills the table of texts, then calls make
// with the last line index, the line width and the number of visible lines, so make(4, 10, 3) is
// five lines of ten with three in view. The control fetches lines through a callback that logs
// line numbers in asked, and its messages to the parent land in notifications; tests clear these
// logs just before the step they measure. Case tables use a new window per row, so no scroll
// position or selection carries over.
MlTextTest* MlTextTest::current = nullptr;

namespace {

// Stands in for the control's allocator and fails each request, which makes window creation itself
// fail.
void* no_memory(size_t) { return nullptr; }

TEST_F(MlTextTest, ClassHasDoubleClicksOneWordTheIBeamAndNoBackground) {
    // The null brush leaves DefWindowProc with nothing to erase with, so the control has to paint
    // its own background. The extra bytes hold one pointer-sized value. The margin of 4 is the sum
    // of both sides, 2 pixels each, which later tests use in their widths and heights.
    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "KAVEXmultitext", &info));
    EXPECT_EQ(info.style & CS_DBLCLKS, CS_DBLCLKS);
    EXPECT_EQ(info.cbWndExtra, static_cast<int>(sizeof(LONG_PTR)));
    EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_IBEAM));
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(wc_mltext_margin(), 4);
}

TEST_F(MlTextTest, CreationFailsWithoutMemoryForItsState) {
    lines(3);
    mw_mltext_allocator_set(no_memory);
    EXPECT_EQ(make(2, 10, 3), nullptr);
    // Null brings back a working allocator. Left out, the hook would keep failing creation for
    // whatever makes a control next.
    mw_mltext_allocator_set(nullptr);
    EXPECT_NE(make(2, 10, 3), nullptr);
}

TEST_F(MlTextTest, WithoutMultiLineOneLineIsVisibleWhateverTheHeight) {
    lines(5);
    HWND w = make(4, 10, 5, 0, 0);
    // The window is tall enough for five lines, but without ES_MULTILINE one is in view. The line
    // count still comes from the text, not from the view.
    EXPECT_EQ(rec(w)->visible_lines, 1);
    EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 5);
}

TEST_F(MlTextTest, TextAndLengthCountLines) {
    table = {"ab", "cd"};
    HWND w = make(1, 2, 2);
    char buffer[100];
    // WM_GETTEXT joins the lines without separators and counts the terminator: 2 + 2 characters +
    // 1 = 5. A size of 0 leaves no room even for the terminator and answers -1.
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 100, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), -1);
    lines(3);
    HWND three = make(2, 10, 3);
    // The length is counted differently from WM_GETTEXT: each line of width 10 counts for 12, so
    // three lines give 36, not 30 or 31.
    EXPECT_EQ(SendMessageA(three, WM_GETTEXTLENGTH, 0, 0), 36);
}

TEST_F(MlTextTest, LinesOutsideTheViewComeThroughTheCallbackForGetText) {
    lines(6);
    HWND w = make(5, 6, 2);
    asked.clear();
    char buffer[100];
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 100, reinterpret_cast<LPARAM>(buffer)), 37);
    EXPECT_EQ(std::string(buffer, 12), "line 0line 1");
    EXPECT_EQ(asked, (std::vector<int>{2, 3, 4, 5}));
}

// One message and its expected effect. Setters are judged by the anchor read back afterwards,
// queries by their answer; -99 marks an unchecked answer because -1 is a real one, given for a
// line index beyond the last line.
struct PositionCase {
    const char* what;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    int anchor_line, anchor_column;  // expected after the message (-1: not checked)
    LRESULT want;                    // expected answer (-99: not checked)
};

TEST_F(MlTextTest, PositionMessagesInLineMode) {
    lines(4);
    const PositionCase cases[] = {
        {"anchor beyond the last line goes to the end", 1281, 3, 9, 3, 10, -99},
        {"anchor column clamped to the width", 1281, 25, 1, 1, 10, -99},
        {"anchor placed", 1281, 3, 1, 1, 3, -99},
        {"line from offset 25", EM_LINEFROMCHAR, 25, 0, -1, -1, 2},
        {"line index of line 2", EM_LINEINDEX, 2, 0, -1, -1, 20},
        {"line index beyond the last", EM_LINEINDEX, 4, 0, -1, -1, -1},
        {"line length", EM_LINELENGTH, 13, 0, -1, -1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = make(3, 10, 4);
        const LRESULT answer = SendMessageA(w, c.message, c.wparam, c.lparam);
        if (c.want != -99) {
            EXPECT_EQ(answer, c.want);
        }
        if (c.anchor_line >= 0) {
            int32_t line = -1;
            // Message 1283 answers the anchor's column and writes its line through the pointer in
            // lParam, so both halves need a check.
            EXPECT_EQ(SendMessageA(w, 1283, 0, reinterpret_cast<LPARAM>(&line)), c.anchor_column);
            EXPECT_EQ(line, c.anchor_line);
        }
        DestroyWindow(w);
    }
}

TEST_F(MlTextTest, SelectionAnswersSmallerOffsetFirst) {
    lines(4);
    HWND w = make(3, 10, 4);
    SendMessageA(w, 1281, 3, 1);
    SendMessageA(w, 1282, 5, 0);
    DWORD start = 0, end = 0;
    // The larger offset goes in the high word and the smaller in the low word, and the same two
    // values are written through the pointers.
    EXPECT_EQ(SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
              13 * 65536 + 5);
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(end, 13u);
    SendMessageA(w, EM_SETSEL, 12, 27);
    int32_t line = 0;
    EXPECT_EQ(SendMessageA(w, 1283, 0, reinterpret_cast<LPARAM>(&line)), 2);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(SendMessageA(w, 1284, 0, reinterpret_cast<LPARAM>(&line)), 7);
    EXPECT_EQ(line, 2);
}

TEST_F(MlTextTest, VisibleColumnsOfALine) {
    table = {"abcdefghijklmnopqrstuvwxyz"};
    const int width = extent("abcdefghij") + 4;  // ten characters fit the text rectangle
    HWND w = make(0, 26, 1, 0, ES_MULTILINE, width);
    // The answer packs the column after the last visible one in the high word and the first
    // visible one in the low word. Shifting the view by the pixel width of "abc" moves both by
    // three, from 0 and 10 to 3 and 13.
    EXPECT_EQ(SendMessageA(w, 1287, 0, 0), 10 * 65536 + 0);
    rec(w)->offset = extent("abc");
    EXPECT_EQ(SendMessageA(w, 1287, 0, 0), 13 * 65536 + 3);
}

// ---- Scrolling ------------------------------------------------------------------------------

TEST_F(MlTextTest, WheelStepsFollowTheVisibleLines) {
    struct Case {
        int visible, notches_down, want_first;
    };
    // A notch moves three lines, but no more than the visible lines less one, so a line of the old
    // view stays in sight: 3 visible give 2, and 2 give 1. Ten notches ask for 30 lines and stop
    // at 30 - 10 = 20; a notch up from the top stays at 0.
    const Case cases[] = {{10, 1, 3}, {3, 1, 2}, {2, 1, 1}, {10, 10, 20}, {10, -1, 0}};
    lines(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visible);
        HWND w = make(29, 10, c.visible);
        // A negative delta turns the wheel towards the user and scrolls down. The cast to WORD
        // keeps the sign bits within the high word of wParam.
        SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120 * c.notches_down)), 0);
        EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), c.want_first);
        DestroyWindow(w);
    }
}

TEST_F(MlTextTest, AShortScrollMovesPixelsAndAsksOnlyForUncoveredLines) {
    lines(40);
    HWND w = make(39, 10, 10);
    // Clears the update region left by creation, so that GetUpdateRect below reports just what the
    // scroll uncovered.
    ValidateRect(w, nullptr);
    asked.clear();
    notifications.clear();
    SendMessageA(w, EM_LINESCROLL, 0, 2);
    EXPECT_EQ(asked, (std::vector<int>{10, 11}));
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_VSCROLL}));
    RECT update{};
    GetUpdateRect(w, &update, FALSE);
    const int h = line_height();
    EXPECT_EQ(update.top, 2 + 8 * h);
    EXPECT_EQ(update.bottom, 2 + 10 * h);
    EXPECT_EQ(std::string(rec(w)->lines.data(), 10), "line 2    ");
    asked.clear();
    SendMessageA(w, EM_LINESCROLL, 0, 12);
    EXPECT_EQ(asked.size(), 10u);
    EXPECT_EQ(asked.front(), 14);
    GetUpdateRect(w, &update, FALSE);
    EXPECT_EQ(update.top, 0);
}

TEST_F(MlTextTest, ScrollingStopsAtTheEnds) {
    lines(12);
    HWND w = make(11, 10, 10);
    SendMessageA(w, EM_LINESCROLL, 0, 50);
    // The largest first line is the line count less the visible lines, 12 - 10 = 2. A text shorter
    // than the view, as with the three lines below, has a largest first line of 0 and does not
    // move.
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    SendMessageA(w, EM_LINESCROLL, 0, -50);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    lines(3);
    HWND few = make(2, 10, 10);
    SendMessageA(few, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageA(few, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(MlTextTest, HorizontalScrollNotifiesTheParent) {
    table = {std::string(40, 'x')};
    HWND w = make(0, 40, 1, 0, ES_MULTILINE, 100);
    notifications.clear();
    SendMessageA(w, WM_HSCROLL, SB_LINERIGHT, 0);
    // The offset is kept in pixels, not columns; a line step adds one character width.
    EXPECT_EQ(rec(w)->offset, rec(w)->char_width);
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_HSCROLL}));
}

TEST_F(MlTextTest, LongTextsKeepScrollPositionsInSixteenBits) {
    table.clear();
    const uint32_t vertical_always = 1u << MT_CREATE_VSCROLL_SHIFT;
    HWND w = make(69999, 10, 10, vertical_always);
    // Scroll messages carry the thumb position in 16 bits, which 70000 lines exceed. With a
    // divisor of 2 one bar position stands for two lines, so the last line, 69999, becomes 34999
    // by whole-number division.
    EXPECT_EQ(rec(w)->divisor, 2);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(w, SB_VERT, &info);
    EXPECT_EQ(info.nMax, 34999);
    EXPECT_LT(info.nMax, 65536);
    SendMessageA(w, EM_LINESCROLL, 0, 50000);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 25000);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000), 0);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 2000);
}

TEST_F(MlTextTest, ScrollBarModesForATextThatFits) {
    lines(3);
    // Mode 2 disables the bar when the text fits, and mode 1 keeps it present but disabled. Once
    // the text is longer than the view, as with 30 lines in 10 rows, mode 2 shows an enabled bar.
    HWND explicit_disable = make(2, 10, 10, 2u << MT_CREATE_VSCROLL_SHIFT);
    EXPECT_TRUE(winsys::scroll_bar_disabled(explicit_disable, SB_VERT));
    HWND always = make(2, 10, 10, 1u << MT_CREATE_VSCROLL_SHIFT);
    EXPECT_NE(GetWindowLongA(always, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_TRUE(winsys::scroll_bar_disabled(always, SB_VERT));
    lines(30);
    HWND long_text = make(29, 10, 10, 2u << MT_CREATE_VSCROLL_SHIFT);
    EXPECT_NE(GetWindowLongA(long_text, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_FALSE(winsys::scroll_bar_disabled(long_text, SB_VERT));
}

}  // namespace

namespace {

// ---- Through the driver ---------------------------------------------------------------------

TEST_F(MlTextTest, TheDriversStartRegistersTheClassAndRoutesTheWrapOperations) {
    // Drops the driver state that earlier tests may have left before starting again, since the
    // class and callback checks below depend on this start.
    mswin_test_forget();
    mswin_test_fresh();
    ASSERT_EQ(mswin_test_start(), 0);
    WNDCLASSA info{};
    EXPECT_TRUE(GetClassInfoA(mw_context().instance, "KAVEXmultitext", &info));
    // No element has a widget window before field windows exist.
    PiWrapLineBounds bounds{};
    EXPECT_EQ(pi_driver_callback()(PI_OP_WRAP_LINE_BOUNDS, 1, &bounds), -2);
    PiWrapLineRequest request{};
    EXPECT_EQ(pi_driver_callback()(PI_OP_WRAP_LINE_MOVE, 0, &request), -2);
    // Unlike the two wrap requests, which answer -2 when there is no window, the replace answers
    // 0.
    PiTextReplace replace{nullptr, "x", 0, 0, 1};
    EXPECT_EQ(pi_driver_callback()(PI_OP_TEXT_REPLACE, 0, &replace), 0);
}

// Text ends after column 2: positions beyond move back onto it.
void snap(void*, int*, int* column) {
    if (*column > 2) *column = 2;
}

TEST_F(MlTextTest, CharacterFromPointIsMinusOneWhereThePositionWouldMove) {
    table = {"abcdefgh"};
    HWND w = make(0, 8, 1, 0, ES_MULTILINE, 300, nullptr, snap);
    const int y = 2 + line_height() / 2;
    // Column 1 lies within the text, so the snap callback leaves it alone and it is the answer.
    // The next point falls on column 5, which snap pulls back to 2; because the position moved,
    // the answer is -1. A window that is not a text control also gives -1.
    EXPECT_EQ(wc_mltext_char_from_point(w, MAKELPARAM(2 + extent("a"), y)), 1);
    EXPECT_EQ(wc_mltext_char_from_point(w, MAKELPARAM(2 + extent("abcde"), y)), -1);
    EXPECT_EQ(wc_mltext_char_from_point(parent, MAKELPARAM(1, 1)), -1);
}

TEST_F(MlTextTest, AHitTestNotesTheHoverWindow) {
    lines(2);
    HWND w = make(1, 10, 2);
    // WM_NCHITTEST carries screen coordinates, but the test looks just at which window was noted,
    // not at the point.
    SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(15, 15));
    EXPECT_EQ(mw_hover_window_get(), w);
}

}  // namespace

namespace {

TEST_F(MlTextTest, AControlNotLaidOutYetAnswersWithoutText) {
    lines(3);
    MultiTextCreate create{static_cast<int32_t>(sizeof(MultiTextCreate)), 2, serve, nullptr, nullptr, 10, 0};
    // The zero size means there is no room for any line. The messages that follow have no checked
    // answers: the control has to get through focus, mouse, replace and paint requests in this
    // state.
    HWND w = CreateWindowExA(0, "KAVEXmultitext", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 0, 0, parent,
                             nullptr, nullptr, &create);
    ASSERT_NE(w, nullptr);
    SetFocus(w);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("abc"));
    SetWindowTextA(w, "abc");
    SendMessageA(w, 1285, 0, 0);
    UpdateWindow(w);
    char buffer[64];
    // The text does not depend on the layout: 3 lines * 10 characters + the terminator = 31.
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer)), 31);
}

}  // namespace

namespace {

TEST_F(MlTextTest, ANewFontLaysTheControlOutAgain) {
    lines(20);
    HWND w = make(19, 10, 6);
    SendMessageA(w, EM_LINESCROLL, 0, 3);
    HFONT big = CreateFontA(-2 * line_height(), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(big), 0);
    EXPECT_EQ(SendMessageA(w, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(big));
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, big);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    EXPECT_EQ(rec(w)->line_height, metrics.tmHeight);
    RECT client{};
    GetClientRect(w, &client);
    // The client height less the 2 pixel inset at top and bottom, divided by the new line height;
    // a partly visible line is not counted.
    EXPECT_EQ(rec(w)->visible_lines, (client.bottom - 4) / metrics.tmHeight);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // the view starts again at line 0
    // WM_SETFONT leaves the font with its caller, so the window using it goes first and the font
    // is deleted after it.
    DestroyWindow(w);
    DeleteObject(big);
}

TEST_F(MlTextTest, TheTextRectangleIsInsetExceptInAGridCellEditor) {
    lines(1);
    struct Case {
        const char* what;
        uint32_t flags;
        DWORD style;
        RECT want;  // for a client of 100 x one line + 4
    };
    const int h = line_height();
    // The rectangle covers whole lines, not the full client height of h + 4, which is why the
    // grid-cell editor ends at h. Right justification keeps 2 pixels free at the right even there,
    // so its edge is 98 instead of 100.
    const Case cases[] = {
        {"text control", 0, ES_MULTILINE, {2, 2, 98, 2 + h}},
        {"grid-cell editor", MT_CREATE_GRID_EDITOR, ES_MULTILINE, {0, 0, 100, h}},
        {"right-justified grid-cell editor", MT_CREATE_GRID_EDITOR, ES_MULTILINE | ES_RIGHT, {0, 0, 98, h}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = make(0, 10, 1, c.flags, c.style, 100);
        RECT text{};
        SendMessageA(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        EXPECT_EQ(text.left, c.want.left);
        EXPECT_EQ(text.top, c.want.top);
        EXPECT_EQ(text.right, c.want.right);
        EXPECT_EQ(text.bottom, c.want.bottom);
        DestroyWindow(w);
    }
}

}  // namespace

namespace {

TEST_F(MlTextTest, ASizeMessageWithTheSameSizeKeepsTheView) {
    lines(30);
    HWND w = make(29, 10, 5);
    SendMessageA(w, EM_LINESCROLL, 0, 4);
    RECT client{};
    GetClientRect(w, &client);
    SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    SetWindowPos(w, nullptr, 0, 0, 200, client.bottom + 4 * line_height(), SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(rec(w)->visible_lines, 9);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

}  // namespace

TEST_F(MlTextTest, AScrollSetsAStaleRangeAgainBeforeMovingTheThumb) {
    // The bar's range was left short by someone else; the scroll fits it to
    // the text again so that the thumb can stand at the new first line.
    const uint32_t vertical_always = 1u << MT_CREATE_VSCROLL_SHIFT;
    lines(60);
    HWND w = make(59, 10, 10, vertical_always);
    // A scroll bar clamps its position to its range, so with a maximum of 5 the thumb could not
    // reach 30. The scroll has to restore the maximum to the last line, 59, before it sets the
    // position.
    SetScrollRange(w, SB_VERT, 0, 5, FALSE);
    SendMessageA(w, EM_LINESCROLL, 0, 30);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 30);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 30);
    int minimum = 0;
    int maximum = 0;
    GetScrollRange(w, SB_VERT, &minimum, &maximum);
    EXPECT_EQ(maximum, 59);
}

namespace mltext_probes {

// One row of the message table: act sends its messages to a new control and returns a single
// number. Where two values matter they are folded into it, mostly as first * 100 + second.
struct MessageCase {
    const char* what;
    std::function<LRESULT(HWND)> act;
    LRESULT expected;
};

// Five lines of width 10, three visible.
TEST_F(MlTextTest, LineModeMessagesAnswerAsTheirRowsSay) {
    lines(5);
    const std::vector<MessageCase> cases = {
        {"get text of size 0", [](HWND w) { char b[4]; return SendMessageA(w, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(b)); }, -1},
        {"line index of line 1", [](HWND w) { return SendMessageA(w, EM_LINEINDEX, 1, 0); }, 10},
        {"line index of the caret line", [](HWND w) {
             SendMessageA(w, MT_SET_ANCHOR, 4, 3);
             SendMessageA(w, MT_SET_CARET, 4, 3);
             return SendMessageA(w, EM_LINEINDEX, static_cast<WPARAM>(-1), 0);
         }, 30},
        {"line index beyond the last line", [](HWND w) { return SendMessageA(w, EM_LINEINDEX, 5, 0); }, -1},
        {"line length is the line width", [](HWND w) { return SendMessageA(w, EM_LINELENGTH, 37, 0); }, 10},
        {"line from char", [](HWND w) { return SendMessageA(w, EM_LINEFROMCHAR, 25, 0); }, 2},
        {"line count", [](HWND w) { return SendMessageA(w, EM_GETLINECOUNT, 0, 0); }, 5},
        {"anchor beyond the last line goes to the end (column)", [](HWND w) {
             SendMessageA(w, MT_SET_ANCHOR, 2, 9);
             int line = -1;
             return SendMessageA(w, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&line)) * 100 + line;
         }, 1004},
        {"anchor on a negative line goes to the end", [](HWND w) {
             SendMessageA(w, MT_SET_ANCHOR, 2, static_cast<LPARAM>(-1));
             int line = -1;
             return SendMessageA(w, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&line)) * 100 + line;
         }, 1004},
        {"a column beyond the width is clamped to the width", [](HWND w) {
             SendMessageA(w, MT_SET_CARET, 50, 1);
             int line = -1;
             return SendMessageA(w, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)) * 100 + line;
         }, 1001},
        {"a negative column is clamped to 0", [](HWND w) {
             SendMessageA(w, MT_SET_CARET, static_cast<WPARAM>(-3), 1);
             int line = -1;
             return SendMessageA(w, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)) * 100 + line;
         }, 1},
        {"set sel splits offsets by the line width (anchor)", [](HWND w) {
             SendMessageA(w, EM_SETSEL, 23, 5);
             int line = -1;
             return SendMessageA(w, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&line)) * 100 + line;
         }, 302},
        {"set sel splits offsets by the line width (caret)", [](HWND w) {
             SendMessageA(w, EM_SETSEL, 23, 5);
             int line = -1;
             return SendMessageA(w, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)) * 100 + line;
         }, 500},
        {"get sel packs end and start", [](HWND w) {
             SendMessageA(w, EM_SETSEL, 23, 5);
             // Sorting happens when the selection is read, so a selection set as 23 to 5 comes
             // back with 23 in the high word and 5 in the low word.
             return SendMessageA(w, EM_GETSEL, 0, 0);
         }, (23 << 16) | 5},
        {"line scroll answers 1 and moves", [](HWND w) {
             const LRESULT answer = SendMessageA(w, EM_LINESCROLL, 0, 2);
             return answer * 100 + SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0);
         }, 102},
        {"line scroll stops at the largest first line", [](HWND w) {
             SendMessageA(w, EM_LINESCROLL, 0, 40);
             return SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0);
         }, 2},
        {"line scroll is ignored while the control holds the capture", [](HWND w) {
             // During a mouse capture the message still answers 1 but the first line stays 0,
             // hence 100. The capture is released before returning so that it does not outlive the
             // row.
             SetCapture(w);
             const LRESULT answer = SendMessageA(w, EM_LINESCROLL, 0, 2);
             const LRESULT first = SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0);
             ReleaseCapture();
             return answer * 100 + first;
         }, 100},
        {"page down moves by visible lines less one", [](HWND w) {
             SendMessageA(w, WM_VSCROLL, SB_PAGEDOWN, 0);
             return SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0);
         }, 2},
        {"bottom goes to the largest first line", [](HWND w) {
             SendMessageA(w, WM_VSCROLL, SB_BOTTOM, 0);
             return SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0);
         }, 2},
        {"a new line width is kept", [](HWND w) {
             SendMessageA(w, MT_SET_LINE_WIDTH, 12, 0);
             return SendMessageA(w, EM_LINELENGTH, 0, 0);
         }, 12},
        {"a position change releases the capture", [](HWND w) {
             SetCapture(w);
             SetWindowPos(w, nullptr, 12, 12, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
             return static_cast<LRESULT>(GetCapture() == w);
         }, 0},
        {"the focus gives a caret flag, losing it takes it away", [](HWND w) {
             SetFocus(w);
             const LRESULT with = wc_mltext_record(w)->flags & MT_FOCUS;
             SetFocus(GetParent(w));
             // The focus flag is masked out of the record twice, once with the focus and once
             // after the parent takes it. The expected 10 means a flag value of 1 that was set and
             // then cleared.
             return with * 10 + (wc_mltext_record(w)->flags & MT_FOCUS);
         }, 10},
    };
    for (const MessageCase& c : cases) {
        HWND w = make(4, 10, 3);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(c.act(w), c.expected) << c.what;
        DestroyWindow(w);
    }
}

// Horizontal scrolling of lines 100 characters wide: a character a line, the
// text width less a character a page, the largest offset at the right end.
TEST_F(MlTextTest, HorizontalScrollRequestsMoveByTheirAmounts) {
    lines(5);
    struct Row {
        const char* what;
        std::vector<WPARAM> requests;
        std::function<int(MultiTextRecord*)> want;
    };
    // The full line in pixels less the width of the text rectangle; a larger offset would show
    // blank space after the line's end.
    auto largest = [](MultiTextRecord* r) { return r->line_width * r->char_width + r->text.left - r->text.right; };
    // Expected offsets are functions of the record because character width and text rectangle
    // depend on the font. The thumb position is taken as pixels without conversion, so 17 stays
    // 17.
    const std::vector<Row> rows = {
        {"line right", {SB_LINERIGHT}, [](MultiTextRecord* r) { return r->char_width; }},
        {"line right then left", {SB_LINERIGHT, SB_LINELEFT}, [](MultiTextRecord*) { return 0; }},
        {"line left at 0", {SB_LINELEFT}, [](MultiTextRecord*) { return 0; }},
        {"page right", {SB_PAGERIGHT},
         [](MultiTextRecord* r) { return r->text.right - r->text.left - r->char_width; }},
        {"right end", {SB_RIGHT}, largest},
        {"right end then a line right", {SB_RIGHT, SB_LINERIGHT}, largest},
        {"thumb position", {MAKEWPARAM(SB_THUMBPOSITION, 17)}, [](MultiTextRecord*) { return 17; }},
    };
    for (const Row& row : rows) {
        HWND w = make(4, 100, 3, 1u << MT_CREATE_HSCROLL_SHIFT);
        ASSERT_NE(w, nullptr);
        for (WPARAM request : row.requests) SendMessageA(w, WM_HSCROLL, request, 0);
        MultiTextRecord* r = wc_mltext_record(w);
        EXPECT_EQ(r->offset, row.want(r)) << row.what;
        DestroyWindow(w);
    }
}

// WM_GETTEXT copies up to size - 1 characters and counts the terminator.
TEST_F(MlTextTest, GetTextStopsOneShortOfTheSize) {
    table = {"ab", "cd"};
    HWND w = make(1, 2, 2);
    char buffer[8];
    // Fills the buffer with a letter so that the terminator found by the string comparisons must
    // have been written by the control.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 1);
    EXPECT_STREQ(buffer, "");
}

// The focus makes a caret two borders wide and a line high at the caret's
// place; losing the focus destroys it.
TEST_F(MlTextTest, TheFocusMakesACaretOfTwoBordersAndALine) {
    lines(3);
    HWND w = make(2, 10, 3);
    SendMessageA(w, MT_SET_ANCHOR, 2, 1);
    SendMessageA(w, MT_SET_CARET, 2, 1);
    // Sent before the focus arrives. The caret made by SetFocus must then be visible at once, with
    // the hidden flag clear in the record.
    SendMessageA(w, MT_SHOW_CARET, 0, 0);
    SetFocus(w);
    MultiTextRecord* r = wc_mltext_record(w);
    const winsys::CaretState caret = winsys::caret();
    EXPECT_EQ(caret.owner, w);
    EXPECT_EQ(caret.size.cx, 2 * GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(caret.size.cy, r->line_height);
    EXPECT_TRUE(caret.shown);
    EXPECT_EQ(caret.pos.x, r->caret_x);
    EXPECT_EQ(caret.pos.y, r->text.top + r->line_height);
    EXPECT_EQ(r->flags & MT_CARET_HIDDEN, 0u);
    SetFocus(parent);
    EXPECT_EQ(winsys::caret().owner, nullptr);
}

TEST_F(MlTextTest, FontIsAnsweredAsSet) {
    lines(2);
    HWND w = make(1, 10, 2);
    // A stock font belongs to the system, so the test does not delete it.
    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)), font);
}

// Pairs a flag given at creation with the flag expected in the record. The two sets have their own
// bit positions, so the control has to translate them, not copy them.
struct FlagCase {
    uint32_t create;
    uint32_t state;
};

TEST_F(MlTextTest, CreationFlagsBecomeStateFlags) {
    lines(2);
    const std::vector<FlagCase> cases = {
        {MT_CREATE_BIT0, MT_BIT0},
        {1u << MT_CREATE_HSCROLL_SHIFT, 1u << MT_HSCROLL_SHIFT},
        {2u << MT_CREATE_HSCROLL_SHIFT, 2u << MT_HSCROLL_SHIFT},
        {1u << MT_CREATE_VSCROLL_SHIFT, 1u << MT_VSCROLL_SHIFT},
        {2u << MT_CREATE_VSCROLL_SHIFT, 2u << MT_VSCROLL_SHIFT},
        {MT_CREATE_GRID_EDITOR, MT_GRID_EDITOR},
    };
    for (const FlagCase& c : cases) {
        HWND w = make(1, 10, 2, c.create);
        ASSERT_NE(w, nullptr);
        // The focus and hidden-caret flags follow the control's present state, not the creation
        // flags, so they are masked out. Comparing all remaining bits also shows that no other
        // flag was set by mistake.
        EXPECT_EQ(wc_mltext_record(w)->flags & ~(MT_FOCUS | MT_CARET_HIDDEN), c.state) << c.create;
        DestroyWindow(w);
    }
}

}  // namespace mltext_probes
