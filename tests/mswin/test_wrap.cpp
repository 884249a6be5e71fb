// Word-wrap mode of the driver's text control: a word-wrapped field of a
// screen over the recording fake driver gives the control its display as the
// datum, and the control reads the field's value through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interaction/scrollstore.h"
#include "interaction/wordwrap.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwmltext.h"
#include "mswin/mwwrap.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/pievents.h"
#include "pi/piqueue.h"
#include "sm_option.h"
#include "support/piarray_fixture.h"
#include "support/winsys_harness.h"
#include "test_mltext_fixture.h"
#include "winsys/testing.h"

namespace {

int g_extents = 0;  // measurements asked of the subclass (question 1291)
// The control's own window procedure, saved when counting starts. There is one such variable, so
// one control at a time can be counted.
WNDPROC g_class_proc = nullptr;

// Passes every message on, counted or not, so the control behaves as it would without the
// subclass.
LRESULT CALLBACK counting(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == MT_ASK_EXTENT) ++g_extents;
    return CallWindowProcA(g_class_proc, hwnd, message, wparam, lparam);
}

// Does nothing and answers 0, so all that installing it changes is that the context has a hook.
int some_hook(int, HWND, void*) { return 0; }

// A test first calls value(), which opens a word-wrapped field and fills its wrap buffer, and then
// control(), which makes a text control that reads that buffer through the field's display. The
// text lives in the buffer, not in the control: insert() and erase() change the buffer alone, and
// replace() also tells the control. Widths are given as extents of sample strings, so the expected
// line breaks follow the font in use.
class WrapTest : public ost_test::PiArrayFixture {
protected:
    WrapBuffer* buffer = nullptr;
    HWND parent = nullptr;

    void SetUp() override {
        winsys_test_reset();
        ASSERT_EQ(wc_mltext_register(GetModuleHandleA(nullptr)), 1);
        WNDCLASSA parent_class{};
        parent_class.lpfnWndProc = DefWindowProcA;
        parent_class.lpszClassName = "wrapparent";
        RegisterClassA(&parent_class);
        parent = CreateWindowExA(0, "wrapparent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    // The hook goes first so that destroying windows does not call it. Destroying the parent takes
    // the controls with it while the displays they read through still exist, before the base class
    // cleans up.
    void TearDown() override {
        mw_context().hook = nullptr;
        DestroyWindow(parent);
        PiArrayFixture::TearDown();
    }

    // The field is 20 wide with 60 occurrences. Must come before control(), insert() and erase(),
    // which rely on the opened field and on the buffer set here. The text's length is passed
    // explicitly.
    void value(const std::string& text) {
        open(ost_test::ScreenBuilder("wrap").field("memo", 2, 2, 20).array(60).wordwrap());
        make(1, 1);
        buffer = ww_buffer_of(field(1));
        ASSERT_NE(buffer, nullptr);
        ww_store_call(buffer, WRAP_INSERT, const_cast<char*>(text.data()), static_cast<int>(text.size()), 0);
    }
    void insert(int at, const std::string& text) {
        ww_store_call(buffer, WRAP_INSERT, const_cast<char*>(text.data()), static_cast<int>(text.size()), at);
    }
    void erase(int at, int count) { ww_store_call(buffer, WRAP_DELETE, nullptr, count, at); }

    int extent(const std::string& text) { return text_extent_on(parent, text); }
    int line_height() { return line_height_on(parent); }
    // A word-wrap control whose text rectangle is `width` pixels wide.
    HWND control(int width, int visible = 5) {
        // The display is the datum handed back to wc_wrap_line_fill for each line, and the
        // word-wrap flag selects the mode under test.
        MultiTextCreate create{static_cast<int32_t>(sizeof(MultiTextCreate)), 0, wc_wrap_line_fill, nullptr,
                               pi_elem_display(element(1)), 0, MT_CREATE_WORDWRAP};
        // The 4 extra pixels in each direction make up for the control's edges, leaving a text
        // rectangle of the requested width and of `visible` lines.
        HWND w = CreateWindowExA(0, "KAVEXmultitext", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, width + 4,
                                 visible * line_height() + 4, parent, nullptr, nullptr, &create);
        // Lets pending messages run, so tests see the control after its first layout and painting.
        winsys::run_until_idle();
        return w;
    }
    // The offset at which each line begins, as the control reports it; "ab\n" gives 0 and 3.
    static std::vector<int> starts(HWND w) {
        std::vector<int> out;
        const int count = static_cast<int>(SendMessageA(w, EM_GETLINECOUNT, 0, 0));
        for (int k = 0; k < count; ++k) out.push_back(static_cast<int>(SendMessageA(w, EM_LINEINDEX, k, 0)));
        return out;
    }
    static std::string row(HWND w, int index) {
        MultiTextRecord* r = wc_mltext_record(w);
        return std::string(r->lines.data() + index * r->line_width, static_cast<size_t>(r->line_width));
    }
    // Replaces [from, to) of the value and tells the control, as op 1060 does.
    void replace(HWND w, int from, int to, const std::string& text) {
        // The buffer is changed before the control hears of it, since the control reads its text
        // from there when it handles EM_REPLACESEL. Anchor and caret then mark the replaced range
        // in offsets of the old text.
        if (to > from) erase(from, to - from);
        if (!text.empty()) insert(from, text);
        SendMessageA(w, MT_SET_ANCHOR, static_cast<WPARAM>(from), 0);
        SendMessageA(w, MT_SET_CARET, static_cast<WPARAM>(to), 0);
        SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Call it after the control exists and once per control: a second call would save the counting
    // procedure as its own predecessor, and it would then call itself without end. The counter
    // starts at 0, so the first layout is left out.
    void count_measures(HWND w) {
        mw_context().hook = some_hook;
        g_class_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting)));
        g_extents = 0;
    }
};

TEST_F(WrapTest, ALongWordIsBrokenWhereTheWidthRunsOut) {
    value(std::string(20, 'a'));
    // One pixel more than seven letters need, and too little for an eighth, so twenty letters
    // break at 7 and 14.
    HWND w = control(extent("aaaaaaa") + 1);
    EXPECT_EQ(starts(w), (std::vector<int>{0, 7, 14}));
    EXPECT_EQ(row(w, 0).substr(0, 8), "aaaaaaa ");
}

TEST_F(WrapTest, EveryLineHoldsAtLeastOneCharacter) {
    value("abc");
    // Narrower than any letter. Taking one character anyway is what lets the wrapping move forward
    // and end.
    HWND w = control(1);
    EXPECT_EQ(starts(w), (std::vector<int>{0, 1, 2}));
}

TEST_F(WrapTest, BlanksAfterAFittingWordStayOnItsLine) {
    value("abc   def ghi");
    // There is room for "abc" and two blanks but the text has three. The third still stays on the
    // first line, so "def" starts at offset 6.
    HWND w = control(extent("abc  d"));
    const auto lines = starts(w);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], 6);
    EXPECT_EQ(row(w, 1).substr(0, 3), "def");
}

TEST_F(WrapTest, AValueEndingInALineEndHasAnEmptyLastLine) {
    value("ab\n");
    HWND w = control(200);
    // Offset 3 equals the length of the value: the last line starts at the very end and holds
    // nothing.
    EXPECT_EQ(starts(w), (std::vector<int>{0, 3}));
    EXPECT_EQ(row(w, 0).substr(0, 3), "ab ");  // the line end is not shown
}

TEST_F(WrapTest, TabsAreMeasuredWithTheWrapTabOption) {
    value("a\tb");
    HWND w = control(200);
    // The option counts characters, while tab_width is in pixels, hence the factor of one blank's
    // extent.
    EXPECT_EQ(wc_mltext_record(w)->tab_width, sm_option(WWTAB, OPTION_READ_ONLY) * extent(" "));
}

TEST_F(WrapTest, LineOffsetsAnswerLineIndexAndLineFromChar) {
    value("one two three four five six");
    HWND w = control(extent("three fo"));
    const auto lines = starts(w);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(SendMessageA(w, EM_LINEFROMCHAR, static_cast<WPARAM>(lines[1]), 0), 1);
    // The character just before a line's start belongs to the line above.
    EXPECT_EQ(SendMessageA(w, EM_LINEFROMCHAR, static_cast<WPARAM>(lines[1] - 1), 0), 0);
    // An offset past the end of the text answers with the last line instead of failing.
    EXPECT_EQ(SendMessageA(w, EM_LINEFROMCHAR, 999, 0), static_cast<LRESULT>(lines.size() - 1));
    EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), 27);
}

TEST_F(WrapTest, PositionsAreOffsets) {
    value("aaaa bbbb cccc dddd");
    // Wide enough for one word and part of the next, so the lines start at 0, 5, 10 and 15.
    HWND w = control(extent("aaaa bb"));
    SendMessageA(w, EM_SETSEL, 7, 12);
    int32_t line = -1;
    EXPECT_EQ(SendMessageA(w, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&line)), 7);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(SendMessageA(w, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 12);
    MultiTextRecord* r = wc_mltext_record(w);
    EXPECT_EQ(r->anchor_line, 1);
    EXPECT_EQ(r->anchor_column, 2);
    EXPECT_EQ(r->caret_line, 2);
    DWORD start = 0, end = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(end, 12u);
    // The argument is an offset, not a line number. Offset 11 lies in "cccc ", whose trailing
    // blank counts towards the 5.
    EXPECT_EQ(SendMessageA(w, EM_LINELENGTH, 11, 0), 5);
}

TEST_F(WrapTest, DeletingTheEndRepaintsTheLinesThatDisappeared) {
    value("aaaa bbbb cccc dddd");
    HWND w = control(extent("aaaa bb"));
    ASSERT_EQ(starts(w), (std::vector<int>{0, 5, 10, 15}));
    // Removes all but "aaaa " from the 19 characters, leaving one line.
    replace(w, 5, 19, "");
    EXPECT_EQ(starts(w), (std::vector<int>{0}));
    // Slots of lines that no longer exist must be filled with blanks, or the old words would stay
    // on view.
    EXPECT_EQ(row(w, 1), std::string(static_cast<size_t>(wc_mltext_record(w)->line_width), ' '));
    EXPECT_EQ(row(w, 3), std::string(static_cast<size_t>(wc_mltext_record(w)->line_width), ' '));
}

TEST_F(WrapTest, MovingDownAVisualLineStopsBeforeAShortLinesEnd) {
    value("abcdefghijklmno\nxyz\nlast");
    HWND w = control(extent("abcdefghijklmno\n"));
    ASSERT_EQ(starts(w), (std::vector<int>{0, 16, 20}));
    int out = -1;
    // Column 10 does not exist on "xyz\n", which has four characters from offset 16. The answer
    // stops before the line end, at column 3, offset 19.
    EXPECT_EQ(mw_wrap_offset_lines_away_of(w, 0, 1, 10, &out), 0);
    EXPECT_EQ(out, 16 + 3);
}

TEST_F(WrapTest, LineBoundsWithTheFlagEndBeforeATrailingBlank) {
    value("abcd efgh");
    HWND w = control(extent("abcd e"));
    int start = -1, end = -1;
    // Offset 2 lies on "abcd ". With the flag the end is 4, before the blank; without it the end
    // is 5, where the next line starts.
    EXPECT_EQ(mw_wrap_line_bounds_of(w, 1, 2, &start, &end), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(mw_wrap_line_bounds_of(w, 0, 2, &start, &end), 0);
    EXPECT_EQ(end, 5);
}

// value() opens the field but no control is made for it, so the three operations find no window to
// work on.
TEST_F(WrapTest, OperationsAnswerMinusTwoWithoutAWidgetWindow) {
    value("abc");
    PiWrapLineBounds bounds{element(1), 1, 0, 0};
    EXPECT_EQ(wc_wrap_line_bounds(1, &bounds), -2);
    PiWrapLineRequest request{element(1), 1, 1, 0};
    EXPECT_EQ(wc_wrap_offset_lines_away(0, &request), -2);
    PiTextReplace replace{pi_elem_display(element(1)), "x", 0, 0, 1};
    EXPECT_EQ(wc_field_text_replace(&replace), -2);
    // Made without creation data, this control is not in word-wrap mode, and the wrap operation
    // refuses it with the same -2.
    HWND line_mode = CreateWindowExA(0, "KAVEXmultitext", "", WS_CHILD, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
    int out = 0;
    EXPECT_EQ(mw_wrap_offset_lines_away_of(line_mode, 0, 1, 0, &out), -2);
}

// Forty pieces of 11 characters, "word0 more " to "word9 more " four times over, so a line number
// also tells which digit its word carries.
std::string forty_lines() {
    std::string text;
    for (int k = 0; k < 40; ++k) text += "word" + std::to_string(k % 10) + " more ";
    return text;
}

TEST_F(WrapTest, TypingAtTheEndMeasuresOnlyTheLastLines) {
    const std::string text = forty_lines();
    value(text);
    // Fits one piece and one more letter but not the next word, so each piece takes a line of its
    // own.
    HWND w = control(extent("word0 more w"));
    ASSERT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 40);
    count_measures(w);
    const int end = static_cast<int>(text.size());
    replace(w, end, end, "x");
    // Saved before the counter is reset, so the cost of typing can be set against that of a full
    // rebuild.
    const int typing = g_extents;
    g_extents = 0;
    // The size message followed by the rebuild has the whole text measured again, which gives the
    // figure to compare with.
    SendMessageA(w, WM_SIZE, 0, 0);
    wc_wrap_rebuild(wc_mltext_record(w));
    EXPECT_GT(typing, 0);
    // A ratio is tested instead of a fixed number, so the check does not depend on how many
    // measurements a line takes.
    EXPECT_LT(typing * 10, g_extents);
    EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), end + 1);
    // Five lines are visible and the view has followed the caret to the end, so the last line,
    // number 39, is in slot 4. The "x" fits in the room left for one more letter.
    EXPECT_EQ(row(w, 4).substr(0, 12), "word9 more x");
}

TEST_F(WrapTest, ALineEndInTheMiddleStopsMeasuringWhereTheWrapsMeet) {
    const std::string text = forty_lines();
    value(text);
    HWND w = control(extent("word0 more w"));
    const auto before = starts(w);
    count_measures(w);
    const int at = before[20] + 2;  // inside line 20's first word
    replace(w, at, at, "\n");
    const auto after = starts(w);
    ASSERT_EQ(after.size(), 41u);
    EXPECT_EQ(after[21], at + 1);
    for (size_t k = 22; k < after.size(); ++k) EXPECT_EQ(after[k], before[k - 1] + 1);
    EXPECT_LT(g_extents, 40);  // only the lines around the change were measured
}

// A line source for a control that does not wrap: writes "occ " and the line number, cut to the
// width and without a terminating null, and returns how many characters it wrote.
int occurrence_line(void*, int line, char* buffer, int width) {
    const std::string text = "occ " + std::to_string(line);
    const int n = std::min(static_cast<int>(text.size()), width);
    std::copy(text.begin(), text.begin() + n, buffer);
    return n;
}

TEST_F(WrapTest, ShowingTheCaretBelowTheViewPostsAScrollEventForTheField) {
    open(ost_test::ScreenBuilder("rows").field("f", 2, 2, 10).array(30));
    make(1, 1);
    pi_inputq_clear();
    // No word-wrap flag here, so lines are the field's occurrences and the text comes from
    // occurrence_line.
    MultiTextCreate create{static_cast<int32_t>(sizeof(MultiTextCreate)), 29, occurrence_line, nullptr,
                           pi_elem_display(element(1)), 10, 0};
    HWND w = CreateWindowExA(0, "KAVEXmultitext", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 200,
                             5 * line_height() + 4, parent, nullptr, nullptr, &create);
    winsys::run_until_idle();
    // Drops whatever creating the control may have queued, so the words counted below belong to
    // the scroll alone.
    pi_inputq_clear();
    SendMessageA(w, MT_SET_CARET, 0, 12);
    SendMessageA(w, MT_SHOW_CARET, 0, 0);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 8);
    std::vector<int> words;
    while (pi_inputq_count() > 0) words.push_back(pi_inputq_pop());
    // One event takes seven words. The occurrence is split over two of them, high half first.
    ASSERT_EQ(words.size(), 7u);
    EXPECT_EQ(words[0], PI_EV_SCROLL);
    EXPECT_EQ(words[3], 1);                          // the field
    EXPECT_EQ((words[4] << 16) | words[5], 8 + 1);   // first occurrence = first line + 1
    EXPECT_EQ(words[6], 0xFFFF);                     // offset -1
    // Scrolling that was not needed posts nothing.
    SendMessageA(w, MT_SHOW_CARET, 0, 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    pi_inputq_clear();
}

}  // namespace

namespace wrap_probes {

// With from_first_visible set, the offset is ignored and the move starts at the view's first line.
struct MoveRow {
    const char* what;
    int from_first_visible;
    int delta;
    int offset;
    int want;
};

// Moving by visual lines: from the first visible line at column 0 with the
// flag, else from the offset's line and column; the target clamped to the
// text's lines; a column at a line's length steps back before its end.
TEST_F(WrapTest, MovingByVisualLinesAsEachRowSays) {
    value("aaaa aaaa aaaa aaaa\nx");
    HWND w = control(extent("aaaa aa"), 2);
    ASSERT_EQ(starts(w), (std::vector<int>{0, 5, 10, 15, 20}));
    SendMessageA(w, EM_LINESCROLL, 0, 1);
    ASSERT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    const std::vector<MoveRow> rows = {
        {"from the first visible line at column 0", 1, 1, 17, 10},
        {"one line down keeps the column", 0, 1, 7, 12},
        {"far down stops on the last line, whose one character takes column 0", 0, 10, 2, 20},
        {"far up stops on line 0", 0, -10, 12, 2},
    };
    for (const MoveRow& r : rows) {
        // Reset for each row, so a call that wrote nothing could not pass on the previous answer.
        int out = -1;
        EXPECT_EQ(mw_wrap_offset_lines_away_of(w, r.from_first_visible, r.delta, r.offset, &out), 0) << r.what;
        EXPECT_EQ(out, r.want) << r.what;
    }
}

// The line width of a word-wrap control is what its text rectangle holds in
// "l"s plus the tab option; a horizontal scroll does nothing; lines beyond the
// last fill blank slots and answer 0; op 1060 answers 0 without a widget.
TEST_F(WrapTest, WordWrapLayoutAndItsQuietAnswers) {
    value("abc def");
    const int width = 120;
    HWND w = control(width);
    MultiTextRecord* r = wc_mltext_record(w);
    // Counted in characters, with "l" as a narrow letter, so a slot has room for lines of narrow
    // text.
    EXPECT_EQ(r->line_width, width / extent("l") + sm_option(WWTAB, OPTION_READ_ONLY));
    SendMessageA(w, WM_HSCROLL, SB_LINERIGHT, 0);
    SendMessageA(w, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(r->offset, 0);
    EXPECT_EQ(r->requested_offset, 0);
    char slot[8];
    // Filled with another letter first, so the blanks checked below must come from the line fill.
    // The slot has no terminating null, hence the explicit length of 8.
    std::fill(std::begin(slot), std::end(slot), 'z');
    EXPECT_EQ(wc_wrap_line_fill(pi_elem_display(element(1)), 5, slot, 8), 0);
    EXPECT_EQ(std::string(slot, 8), std::string(8, ' '));
    // With its window gone, the field has no widget when the replace operation arrives.
    DestroyWindow(w);
    PiTextReplace replace{pi_elem_display(element(1)), "x", 0, 0, 1};
    // wc_field_text_replace itself answers -2 in this situation, as tested above; through the
    // driver's entry point the caller sees 0.
    EXPECT_EQ(wc_driver_entry(PI_OP_TEXT_REPLACE, 0, &replace), 0);
}

}  // namespace wrap_probes
