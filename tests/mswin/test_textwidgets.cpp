// Text widgets: text fields of screens opened through the presentation layer
// become the driver's text controls, with the style their settings ask for,
// the right-justified caret, the occurrences the control shows, and the
// word-wrapped field's operations (1060, 3091, 3092) reaching the widget.
#include <gtest/gtest.h>

#include <string>

#include "interaction/inputloop.h"
#include "interaction/wordwrap.h"
#include "mswin/mwfield.h"
#include "mswin/mwmltext.h"
#include "mswin/mwtextwidget.h"
#include "mswin/mwwrap.h"
#include "pi/picaret.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_keys.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// Each lookup goes from the screen to its element, to the element's display, to the driver's
// record of that display and then to the window. A test first pushes a screen and opens it, and
// only then asks for its widget.
class DriverTextWidgets : public OpenFormTest {
protected:
    // The number goes to scr_element_of, so it picks an element. For a field of several
    // single-line elements, such as item with array(3), 2 and 3 give the later elements of the
    // same field.
    static PiFieldDisplay* display_of(ScreenRecord* screen, int field_number) {
        return pi_elem_display(scr_element_of(screen, field_number));
    }
    static FieldDriverRecord* record_of(ScreenRecord* screen, int field_number) {
        return mw_field_record(display_of(screen, field_number));
    }
    // A display without a driver record gives a null window, so tests assert on the result before
    // they send it messages.
    static HWND widget_of(ScreenRecord* screen, int field_number) {
        FieldDriverRecord* record = record_of(screen, field_number);
        return record != nullptr ? record->window : nullptr;
    }
    static LONG style_of(HWND window) { return GetWindowLongA(window, GWL_STYLE); }
    // The control returns the column as the message's result and writes the line through lParam.
    // The line is dropped here, as these tests look at single-line texts.
    static int caret_column(HWND window) {
        int32_t line = 0;
        return static_cast<int>(SendMessageA(window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)));
    }
};

TEST_F(DriverTextWidgets, ARightPressOnTheBorderIsARightPressThatAsksForThePopUpMenu) {
    ScreenRecord* s = push(ScreenBuilder("t").field("item", 1, 10, 10));
    open(s);
    HWND widget = widget_of(s, 1);
    ASSERT_NE(widget, nullptr);
    // Emptying the queue first means that a POPUP_MENU found below can come only from this press,
    // not from opening the form.
    pi_inputq_clear();
    // WM_NCRBUTTONDOWN carries screen coordinates, so the client corner is converted before it is
    // packed into lParam.
    POINT corner{0, 0};
    ClientToScreen(widget, &corner);
    EXPECT_EQ(SendMessageA(widget, WM_NCRBUTTONDOWN, HTBORDER, MAKELPARAM(corner.x, corner.y)), 0);
    bool popup = false;
    while (pi_inputq_count() > 0) popup = popup || pi_inputq_pop() == POPUP_MENU;
    EXPECT_TRUE(popup);
    inp_state_flags() &= ~INP_POPUP_PENDING;  // the request is taken
}

// All bits of set must be present and all bits of clear absent. A bit named in neither is not
// checked for that case, as ES_RIGHT in the word-wrapped ones.
struct StyleCase {
    const char* what;
    ScreenBuilder screen;
    LONG set;    // style bits the widget has
    LONG clear;  // style bits it has not
};

TEST_F(DriverTextWidgets, TheStyleFollowsTheFieldsSettings) {
    // The two shifting cases differ only in word wrap: a field 20 wide with a shifting length of
    // 60 gets WS_HSCROLL when its lines are plain, and neither that nor ES_AUTOHSCROLL when they
    // wrap.
    const StyleCase cases[] = {
        {"single-line text", ScreenBuilder("t").field("item", 1, 10, 10), ES_AUTOHSCROLL, ES_MULTILINE | ES_RIGHT},
        {"right-justified single-line text", ScreenBuilder("t").field("item", 1, 10, 10).protect(PROT_RTJUST),
         ES_RIGHT | ES_AUTOHSCROLL, ES_MULTILINE},
        {"word-wrapped multi-line text", ScreenBuilder("t").field("memo", 1, 2, 20).array(3).wordwrap(),
         ES_MULTILINE, WS_HSCROLL | ES_AUTOHSCROLL},
        {"word-wrapped multi-line text that shifts",
         ScreenBuilder("t").field("memo", 1, 2, 20).array(3).shift(60, 1, 1).wordwrap(), ES_MULTILINE,
         WS_HSCROLL | ES_AUTOHSCROLL},
        {"multi-line text", ScreenBuilder("t").field("list", 1, 2, 20).array(3).widget(3),
         ES_MULTILINE | ES_AUTOHSCROLL, WS_HSCROLL},
        {"multi-line text that shifts, with its bar",
         ScreenBuilder("t").field("list", 1, 2, 20).array(3).shift(60, 1, 1).widget(3),
         ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, 0},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(c.screen);
        PiForm* form = open(s);
        HWND widget = widget_of(s, 1);
        ASSERT_NE(widget, nullptr);
        // Single-line and multi-line texts share one window class, so the style alone tells them
        // apart. The name is lowered first, which keeps its letter case out of the comparison.
        EXPECT_EQ(lowercase(class_of(widget)), "kavexmultitext");
        EXPECT_EQ(GetDlgCtrlID(widget), 1);
        // Comparing the masked style with the whole mask demands every bit; a test for nonzero
        // would pass with only one of them.
        EXPECT_EQ(style_of(widget) & c.set, c.set);
        EXPECT_EQ(style_of(widget) & c.clear, 0);
        // The closed form is also taken off forms_, so the next case starts without it in the
        // fixture's list.
        close(form);
        forms_.pop_back();
    }
}

TEST_F(DriverTextWidgets, ARightJustifiedSingleLineTextHasItsCaretAtTheEndAfterEachSetUp) {
    ScreenRecord* s = push(ScreenBuilder("right").field("amount", 1, 10, 8).protect(PROT_RTJUST).value(1, "12"));
    open(s);
    HWND widget = widget_of(s, 1);
    ASSERT_NE(widget, nullptr);
    // The caret stands behind the last of the 8 columns, not at 2, the length of the value "12".
    EXPECT_EQ(caret_column(widget), 8);
    // Anchor and caret both go to 0, which leaves no selection and moves the caret away from the
    // end. The 8 read after the set-up can then come only from the set-up itself.
    SendMessageA(widget, MT_SET_ANCHOR, 0, 0);
    SendMessageA(widget, MT_SET_CARET, 0, 0);
    EXPECT_EQ(caret_column(widget), 0);
    EXPECT_EQ(op(PI_OP_WIDGET_SETUP, 0, display_of(s, 1)), 0);
    EXPECT_EQ(caret_column(widget), 8);
}

TEST_F(DriverTextWidgets, TheControlShowsTheFieldsOccurrences) {
    ScreenRecord* s = push(
        ScreenBuilder("lines").field("list", 1, 2, 10).array(3).widget(3).value(1, "one").value(2, "two").value(
            3, "three"));
    open(s);
    HWND widget = widget_of(s, 1);
    ASSERT_NE(widget, nullptr);
    MultiTextRecord* control = wc_mltext_record(widget);
    ASSERT_NE(control, nullptr);
    // Lines count from 0, so three occurrences give a last line of 2.
    EXPECT_EQ(control->last_line, 2);
    EXPECT_EQ(control->line_width, 10);
    // This guards the loop below, which reads three rows straight from the control's line storage.
    ASSERT_GE(control->visible_lines, 3);
    for (int k = 0; k < 3; ++k) {
        // Rows lie one after another with no terminator, each padded with blanks to the line
        // width. Row 2 takes characters 20 to 29 and holds "three" and 5 blanks.
        const std::string row(control->lines.data() + k * 10, 10);
        EXPECT_EQ(row, std::string(k == 0 ? "one" : k == 1 ? "two" : "three").append(k == 2 ? 5 : 7, ' '));
    }
    // The driver keeps its own last line and visible line count beside the control's record, and
    // the two have to agree.
    auto* ext = static_cast<MwMultiExt*>(record_of(s, 1)->control_data);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->last_line, 2);
    EXPECT_GE(ext->visible_lines, 3);
    EXPECT_GT(ext->line_height, 0);
}

struct LineTextCase {
    const char* what;
    int element;  // the display of this element of the field
    int line;     // the line the control asks for
    int room;     // characters the control has room for
    const char* want;
};

TEST_F(DriverTextWidgets, TheLineCallbackServesOccurrencesOrTheSingleLinesOwnText) {
    ScreenRecord* lines = push(ScreenBuilder("lines").field("list", 1, 2, 6).array(3).widget(3).value(1, "one").value(
        2, "two").value(3, "three"));
    ScreenRecord* singles =
        push(ScreenBuilder("singles").field("item", 1, 2, 6).array(3).value(1, "one").value(2, "two").value(
            3, "three"));
    open(lines);
    open(singles);
    const LineTextCase cases[] = {
        {"multi-line: the occurrence of the line", 1, 2, 20, "three "},
        {"multi-line: no more than the room", 1, 0, 2, "on"},
        {"single-line: its own text whatever the line", 2, 7, 20, "two   "},
        {"single-line: line 0", 3, 0, 20, "three "},
    };
    for (const LineTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The element number also picks the screen: 1 means the multi-line field, and 2 or 3 an
        // element of the single-line array.
        ScreenRecord* s = c.element == 1 ? lines : singles;
        PiFieldDisplay* display = pi_elem_display(scr_element_of(s, c.element));
        ASSERT_NE(display, nullptr);
        // The display's kind is 4 for the multi-line text and 9 for the single-line one, which
        // confirms that each case reaches the intended branch.
        EXPECT_EQ(pi_display_kind(display), c.element == 1 ? 4 : 9);
        char buffer[32] = {};
        // The text's length is the returned count, so the comparison needs no terminator. With
        // room for 2 characters, "one" comes back as "on"; with room for 20, the field's 6
        // characters come back, blanks included.
        const int n = mw_multi_line_text(display, c.line, buffer, c.room);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.want);
    }
}

TEST_F(DriverTextWidgets, InsertingOccurrencesRaisesTheLastLine) {
    ScreenRecord* s = push(ScreenBuilder("grow").field("list", 1, 2, 10).array(3).widget(3).scrolling(20));
    open(s);
    FieldDriverRecord* record = record_of(s, 1);
    ASSERT_NE(record, nullptr);
    // Both records are fetched before the insertion and read again after it, so the operation has
    // to update them in place.
    MultiTextRecord* control = wc_mltext_record(record->window);
    auto* ext = static_cast<MwMultiExt*>(record->control_data);
    const int before = control->last_line;
    const int ext_before = ext->last_line;
    // The record names the place and the text, while the number of occurrences inserted, 3, is
    // passed to op itself. Both last lines must rise by that number.
    PiOccurrenceRecord insert{display_of(s, 1), 2, "new"};
    EXPECT_EQ(op(PI_OP_OCCURRENCES_MOVE, 3, &insert), 0);
    EXPECT_EQ(control->last_line, before + 3);
    EXPECT_EQ(ext->last_line, ext_before + 3);
}

// The text lives twice, in the field's wrap buffer and in the widget. Tests change the buffer
// through ww_store_call and then send the matching operation, which brings the widget level with
// it.
class DriverWrappedText : public DriverTextWidgets {
protected:
    // A word-wrapped field of 20 characters in three lines of 40, its widget
    // made.
    void open_memo(const std::string& text) {
        screen_ = push(ScreenBuilder("memo").field("memo", 1, 2, 20).array(3).wordwrap(40));
        open(screen_);
        buffer_ = ww_buffer_of(scr_element_of(screen_, 1)->field);
        ASSERT_NE(buffer_, nullptr);
        widget_ = widget_of(screen_, 1);
        ASSERT_NE(widget_, nullptr);
        if (text.empty()) return;
        // The buffer is filled and reflowed before the widget hears of the text. The cast is there
        // because the call takes a plain char pointer for insertions and deletions alike.
        ww_store_call(buffer_, WRAP_INSERT, const_cast<char*>(text.data()), static_cast<int>(text.size()), 0);
        ww_reflow_all(buffer_);
        // Start and end are both 0, so nothing is replaced and the whole text is inserted at the
        // front of the empty widget.
        PiTextReplace replace{display_of(screen_, 1), text.c_str(), 0, 0, static_cast<int32_t>(text.size())};
        EXPECT_EQ(op(PI_OP_TEXT_REPLACE, 0, &replace), 0);
    }
    // The row is cut by the control's own line width, and the index counts from the start of its
    // line storage.
    std::string row(int index) const {
        MultiTextRecord* r = wc_mltext_record(widget_);
        return std::string(r->lines.data() + index * r->line_width, static_cast<size_t>(r->line_width));
    }
    // EM_LINEINDEX answers with the offset of the line's first character in the whole text, the
    // same measure the wrap operations use.
    int line_start(int line) const {
        return static_cast<int>(SendMessageA(widget_, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    }
    ScreenRecord* screen_ = nullptr;
    WrapBuffer* buffer_ = nullptr;
    HWND widget_ = nullptr;
};

TEST_F(DriverWrappedText, ReplacingARangeReachesTheWidget) {
    open_memo("hello world");
    EXPECT_EQ(row(0).substr(0, 11), "hello world");
    // Five characters are deleted at offset 0 and five inserted there. The replace record then
    // tells the widget the same in one step: range 0 to 5, new length 5. The rest, " world", must
    // stay as it was.
    ww_store_call(buffer_, WRAP_DELETE, nullptr, 5, 0);
    ww_store_call(buffer_, WRAP_INSERT, const_cast<char*>("HOWDY"), 5, 0);
    PiTextReplace replace{display_of(screen_, 1), "HOWDY", 0, 5, 5};
    EXPECT_EQ(op(PI_OP_TEXT_REPLACE, 0, &replace), 0);
    EXPECT_EQ(row(0).substr(0, 11), "HOWDY world");
}

TEST_F(DriverWrappedText, LineBoundsAndLinesAwayAnswerForTheFieldsWidget) {
    open_memo("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
    // A third line has to exist, as its start serves below as the expected end of the second.
    ASSERT_GT(SendMessageA(widget_, EM_GETLINECOUNT, 0, 0), 2);
    ElementRecord* element = scr_element_of(screen_, 1);
    const int second = line_start(1), third = line_start(2);
    // The position asked about is one past the line's start, so a correct line_start has to be
    // worked out and cannot be the input handed back.
    PiWrapLineBounds bounds{element, second + 1, 0, 0};
    EXPECT_EQ(op(PI_OP_WRAP_LINE_BOUNDS, 0, &bounds), 0);
    EXPECT_EQ(bounds.line_start, second);
    EXPECT_EQ(bounds.line_end, third);
    // With 0 the end is the start of the next line; with 1 the blank at the end of the line is
    // left out, which makes it one less.
    EXPECT_EQ(op(PI_OP_WRAP_LINE_BOUNDS, 1, &bounds), 0);
    EXPECT_EQ(bounds.line_end, third - 1);  // the line ends in a blank
    // One line on from the start of the second line is the start of the third.
    PiWrapLineRequest request{element, 1, second, 0};
    EXPECT_EQ(op(PI_OP_WRAP_LINE_MOVE, 0, &request), 0);
    EXPECT_EQ(request.result, third);
}

TEST_F(DriverWrappedText, TheCaretOfAWordWrappedTextGoesToTheTextOffset) {
    open_memo("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
    // The placement carries an occurrence and a position as well as the text offset. For a
    // word-wrapped text the offset decides: caret and anchor both end at 25, so nothing is
    // selected, and the widget gets the focus.
    PiCaretPlacement placement;
    placement.flags = PI_PLACE_WHOLE_ARRAY | PI_PLACE_SHOWN | PI_PLACE_INSERT;
    placement.display = display_of(screen_, 1);
    placement.occurrence = 2;
    placement.position = 3;
    placement.wrap_offset = 25;
    EXPECT_EQ(op(PI_OP_CARET_PLACE, 4, &placement), 0);
    EXPECT_EQ(GetFocus(), widget_);
    int32_t line = -1;
    EXPECT_EQ(SendMessageA(widget_, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 25);
    EXPECT_EQ(SendMessageA(widget_, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&line)), 25);
}

TEST_F(DriverWrappedText, WithoutAWidgetTheOperationsAnswerMinus2AndTheReplaceSendsNothing) {
    // The screen is pushed but not opened, so its element has no widget. The display for the
    // replace is built by hand with null pointers.
    ScreenRecord* s = push(ScreenBuilder("bare").field("memo", 1, 2, 20).array(3).wordwrap());
    PiFieldDisplay bare{scr_element_of(s, 1), nullptr, nullptr, 4, nullptr, nullptr};
    PiWrapLineBounds bounds{scr_element_of(s, 1), 0, 0, 0};
    EXPECT_EQ(op(PI_OP_WRAP_LINE_BOUNDS, 0, &bounds), -2);
    PiWrapLineRequest request{scr_element_of(s, 1), 1, 0, 0};
    EXPECT_EQ(op(PI_OP_WRAP_LINE_MOVE, 0, &request), -2);
    // The replace answers 0 where the two questions about lines answer -2: with no widget there is
    // no text to bring up to date, and that is no failure.
    PiTextReplace replace{&bare, "x", 0, 0, 1};
    EXPECT_EQ(op(PI_OP_TEXT_REPLACE, 0, &replace), 0);
}

TEST_F(DriverWrappedText, TheFirstOccurrenceIsTheFirstThatStartsWithinView) {
    std::string text;
    // Each word of n letters adds 3n + 14 characters, 29 for "alpha", and the ten together give
    // 281, enough to run past the visible lines.
    for (const char* word : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"})
        text += std::string(word) + " " + word + "s and more " + word + "s ";
    open_memo(text);
    FieldDriverRecord* record = record_of(screen_, 1);
    const int lines = static_cast<int>(SendMessageA(widget_, EM_GETLINECOUNT, 0, 0));
    const int visible = wc_mltext_record(widget_)->visible_lines;
    // The difference is then at least 3, so the loop tries at least four scroll positions, the top
    // among them.
    ASSERT_GT(lines, visible + 2);
    for (int first = 0; first <= lines - visible; ++first) {
        SCOPED_TRACE(first);
        // EM_LINESCROLL moves by a number of lines, not to a line, so the distance from the
        // present first line is sent.
        SendMessageA(widget_, EM_LINESCROLL, 0, first - SendMessageA(widget_, EM_GETFIRSTVISIBLELINE, 0, 0));
        // Pending messages are handled before the position is read back and the occurrence asked
        // for.
        winsys::run_until_idle();
        ASSERT_EQ(SendMessageA(widget_, EM_GETFIRSTVISIBLELINE, 0, 0), first);
        const int answer = mw_multi_first_occurrence(record);
        // The occurrence answered (from 0; ww_line_offset counts from 1)
        // starts at or after the first shown character; the one before it
        // starts before that character.
        const int shown = line_start(first);
        EXPECT_GE(ww_line_offset(buffer_, answer + 1), shown);
        // Occurrence 0 has none before it to compare with.
        if (answer > 0) {
            EXPECT_LT(ww_line_offset(buffer_, answer), shown);
        }
        // Once the view has left the top, occurrence 0 starts at offset 0, before the first shown
        // character, and so cannot be the answer.
        if (first > 0) {
            EXPECT_GT(answer, 0);
        }
    }
}

// The position callback snaps a single-line text's line 0 onto its own
// element's text, not onto the element that shows the first occurrence.
TEST_F(DriverTextWidgets, ASingleLineTextSnapsPositionsOntoItsOwnText) {
    // The two values differ in length, 1 and 6, so the snapped column shows whose text was used.
    // Column 9 of the second element must become 6; a result of 1 would mean the first element's
    // text.
    ScreenRecord* s =
        push(ScreenBuilder("singles").field("item", 1, 2, 10).array(2).value(1, "a").value(2, "abcdef"));
    open(s);
    struct Case {
        const char* what;
        int element, column, want;
    };
    const Case cases[] = {
        {"past the second element's text: its end", 2, 9, 6},
        {"within it: unchanged", 2, 3, 3},
        {"past the first element's text: its end", 1, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int line = 0, column = c.column;
        mw_multi_position(display_of(s, c.element), &line, &column);
        EXPECT_EQ(line, 0);
        EXPECT_EQ(column, c.want);
    }
}

}  // namespace

namespace {

// The creation record the create handlers hand the text control, and the
// style they leave, by the field's settings.
struct CreationCase {
    const char* what;
    ScreenBuilder screen;
    // Picks the handler called directly below: mw_multi_create or mw_single_create.
    bool multi;
    int32_t last_line;
    int32_t width;        // the element's length: a shifting field's whole length
    uint32_t flags;       // every bit but bit 0 (the form's 3-D look)
    bool wrapped_lines;   // the word-wrapped line callback
    DWORD style_set;      // of the style handed in as WS_HSCROLL | ES_AUTOHSCROLL
    DWORD style_clear;
};

TEST_F(DriverTextWidgets, TheCreationRecordFollowsTheFieldsSettings) {
    const DWORD in = WS_HSCROLL | ES_AUTOHSCROLL;
    // Each setting shows in the flags and the style together. A vertical bar gives 0x10 and adds
    // WS_VSCROLL, and shifting with a bar gives 0x04. Word wrap gives 0x20 and removes both
    // incoming style bits; a shifting field that wraps keeps its width of 60 but loses the 0x04.
    const CreationCase cases[] = {
        {"single-line text", ScreenBuilder("t").field("item", 1, 10, 10), false, 0, 10, 0, false, in, WS_VSCROLL},
        {"multi-line text", ScreenBuilder("t").field("list", 1, 2, 20).array(3).widget(3), true, 2, 20, 0, false, in,
         WS_VSCROLL},
        {"multi-line text with a vertical bar",
         ScreenBuilder("t").field("list", 1, 2, 20).array(3).widget(3).scrolling(0, 0, false, 0x01), true, 2, 20,
         0x10, false, in | WS_VSCROLL, 0},
        {"multi-line text that shifts with its bar",
         ScreenBuilder("t").field("list", 1, 2, 20).array(3).shift(60, 1, 1).widget(3), true, 2, 60, 0x04, false,
         in, WS_VSCROLL},
        {"word-wrapped multi-line text", ScreenBuilder("t").field("memo", 1, 2, 20).array(3).wordwrap(), true, 2, 20,
         0x20, true, 0, in},
        {"word-wrapped text that shifts", ScreenBuilder("t").field("memo", 1, 2, 20).array(3).shift(60, 1, 1).wordwrap(),
         true, 2, 60, 0x20, true, 0, in},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(c.screen);
        PiForm* form = open(s);
        FieldDriverRecord* record = record_of(s, 1);
        ASSERT_NE(record, nullptr);
        // The handler is called by hand with a request for the field that open() has already set
        // up, so the creation record can be inspected without making another widget.
        WidgetCreateRequest request;
        request.record = record;
        request.screen = s;
        request.display = display_of(s, 1);
        request.field_number = 1;
        void* creation = nullptr;
        // The style goes in and comes out through the same variable, so it is set afresh for each
        // case.
        DWORD style = in;
        int16_t size[2] = {100, 20};
        const int rc = c.multi ? mw_multi_create(&request, &creation, &style, size)
                               : mw_single_create(&request, &creation, &style, size);
        ASSERT_EQ(rc, 0);
        ASSERT_NE(creation, nullptr);
        const auto* mt = static_cast<const MultiTextCreate*>(creation);
        EXPECT_EQ(mt->size, static_cast<int32_t>(sizeof(MultiTextCreate)));
        EXPECT_EQ(mt->last_line, c.last_line);
        EXPECT_EQ(mt->line_width, c.width);
        // The datum is the field's display, the argument that the line and position callbacks take
        // first.
        EXPECT_EQ(mt->datum, static_cast<void*>(request.display));
        // Bit 0 depends on the form's look and not on the field, so it is masked out before the
        // comparison.
        EXPECT_EQ(mt->flags & ~MT_CREATE_BIT0, c.flags);
        EXPECT_EQ(mt->line_callback, c.wrapped_lines ? &mw_multi_wrapped_text : &mw_multi_line_text);
        EXPECT_EQ(mt->position_callback, &mw_multi_position);
        EXPECT_EQ(style & c.style_set, c.style_set);
        EXPECT_EQ(style & c.style_clear, 0u);
        // The handler allocates the creation record and leaves it to its caller to free, once the
        // checks have read it.
        sm_ffree(creation);
        close(form);
        forms_.pop_back();
    }
}

}  // namespace
