// Dirty regions, the repaint pass, the cursor and bell, attribute output, the
// line layout of texts with escapes, effective colours and the refresh under a
// presentation layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/install.h"
#include "foundation/setup.h"
#include "interaction/colours.h"
#include "interaction/dirty.h"
#include "interaction/dispflush.h"
#include "interaction/keysource.h"
#include "interaction/refresh.h"
#include "interaction/selgroup.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "screens/indicators.h"
#include "screens/memform.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "sm_scroll.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "support/colourtables.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "zel/zelmodule.h"
#include "zel/zelvars.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

// The base fixture supplies the scripted terminal term_, the recorded spans_ and attributes_,
// show() and clear_record(). This class adds a view of the dirty marks, so that a test can check
// what a call marks apart from what a flush later writes.
class RefreshTest : public DisplayTest {
protected:
    // Gives a line's dirty interval as text, both ends inclusive. A line is clean when its last
    // column is below its first, so that order is tested before the bounds are printed. Each line
    // has a single interval, so two separate marks on one line show as one range that spans both.
    std::string dirty_line(int line) const {
        const int first = scr_dirty_first()[line];
        const int last = scr_dirty_last()[line];
        return last < first ? "clean" : std::to_string(first) + ".." + std::to_string(last);
    }
    // Drops the marks that show() or an earlier step left behind. Without it a following check of
    // a line would see old marks together with the new one.
    void clean_all() {
        for (int line = 0; line < SCR_IMAGE_CELLS; ++line) dsp_line_clean(line);
    }
};

// ---- Dirty marks ----------------------------------------------------------------------

struct RectCase {
    const char* what;
    int first_row, first_column, last_row, last_column;
    int line;
    const char* want;
};
const RectCase kRectCases[] = {
    {"inside", 3, 10, 5, 20, 4, "10..20"},
    {"wholly right of the display", 3, 80, 5, 90, 4, "clean"},
    {"below the status line", 25, 0, 30, 10, 24, "clean"},
    {"from a negative row: row 0 marked", -3, 5, 1, 6, 0, "5..6"},
    {"negative columns start at 0", 2, -5, 2, 3, 2, "0..3"},
    {"the last column is the display's", 2, 70, 2, 200, 2, "70..79"},
    {"the status line is the last row marked", 20, 0, 99, 4, 24, "0..4"},
};

TEST_F(RefreshTest, MarkingClipsRectanglesToTheDisplay) {
    for (const RectCase& c : kRectCases) {
        SCOPED_TRACE(c.what);
        clean_all();
        dsp_mark_dirty_rect(c.first_row, c.first_column, c.last_row, c.last_column);
        EXPECT_EQ(dirty_line(c.line), c.want);
    }
}

TEST_F(RefreshTest, SpansOfABorderedWindowKeepToItsVisiblePart) {
    ScreenRecord* s = show(ScreenBuilder("w", 10, 20).border(WHITE).build(), 5, 10);
    sm_viewport(5, 10, 6, 20, 3, 0);  // screen lines 2 .. 7 show (the border takes line 2)
    clean_all();
    // Column 4 of the window is display column 10 + 4 = 14, and a length of 3 ends the span at 16.
    dsp_mark_dirty_span(s, 0, 4, 3);       // row 0 stands for the first visible row
    EXPECT_EQ(dirty_line(5), "14..16");
    dsp_mark_dirty_span(s, 9, 0, 50);      // the last row for the last visible row, clipped to the columns
    EXPECT_EQ(dirty_line(10), "10..29");
    clean_all();
    dsp_mark_dirty_span(s, 8, 0, 5);       // a row below the visible part marks nothing
    for (int line = 0; line < 25; ++line) EXPECT_EQ(dirty_line(line), "clean") << line;
}

// A screen in edit mode shows a dot in every second background column, counted
// from its column origin, while the edit-mode dot flag is set; outside edit
// mode, or without the flag, its background stays blank.
TEST_F(RefreshTest, EditModeShowsDotsOnTheBackgroundWhenTheSetUpSaysSo) {
    // One combination of screen flag and set-up word. The component member has a default, so that
    // just the last case has to name it.
    struct Case {
        const char* what;
        bool edit_mode;
        int word;
        const char* want;  // display columns 10 .. 17 of line 3
        bool component = false;
    };
    // The window's origin is display column 10, so the wanted text starts there. Offset 0 is blank
    // and offset 1 holds the first dot, which puts the dots at display columns 11, 13, 15 and 17.
    // A component screen stays blank even with both the mode and the flag set.
    const Case cases[] = {
        {"edit mode with the dot flag", true, SETUP_EDIT_DOTS, " . . . ."},
        {"edit mode without it", true, 0, "        "},
        {"the flag outside edit mode", false, SETUP_EDIT_DOTS, "        "},
        {"a component screen in edit mode with the flag", true, SETUP_EDIT_DOTS, "        ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The set-up word is shared by all screens. The call returns the old word, which is put
        // back at the end of the pass so that no later case or test inherits the dots.
        const int previous = setup_word_set(SETUP_WORD_EDIT_MODE, c.word);
        ScreenRecord* s = show(ScreenBuilder("w", 6, 30).build(), 1, 10);
        if (c.edit_mode) s->flags |= SCR_EDIT_MODE;
        // A screen counts as a component here through an extension on its object header. It has to
        // be added before the flush, because the background is drawn then.
        if (c.component) {
            ASSERT_NE(ext_get_or_add(&s->header, EXT_COMPONENT, 8), nullptr);
        }
        // Setting a bit in s->flags directly marks nothing dirty, so the whole display is marked
        // by hand to get the background drawn with the new state.
        dsp_mark_all_dirty();
        sm_flush();
        EXPECT_EQ(term_.line(3).substr(10, 8), c.want);
        s->flags &= ~SCR_EDIT_MODE;
        setup_word_set(SETUP_WORD_EDIT_MODE, previous);
    }
}

// Repaint requests exist at three levels: the screen, a field's indicator flags and an element's
// state. This test sets all three at once and shows that the screen's request does the marking,
// while the requests below it are merely used up.
TEST_F(RefreshTest, AWholeRepaintMarksTheScreenOnceAndFieldFlagsOnlyClear) {
    ScreenRecord* s = show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).build(), 1, 1);
    FieldRecord* field = scr_field_of(s, 1);
    // Uses up the requests that showing the screen left behind. Otherwise the later return value
    // of 1 could come from them.
    dsp_repaint_pending(0);
    clean_all();
    s->flags |= SCR_REDRAW | SCR_REPAINT_ELEMENTS;
    field->indicator_flags |= REPAINT_SIDES;
    scr_element_of(s, 1)->state |= STATE_REPAINT;
    // The result counts the screen once, although a field and an element of it also asked for a
    // repaint.
    EXPECT_EQ(dsp_repaint_pending(0), 1);
    for (int line = 1; line <= 10; ++line) EXPECT_EQ(dirty_line(line), "1..30") << line;
    EXPECT_EQ(field->indicator_flags & REPAINT_ANY, 0);
    EXPECT_EQ(scr_element_of(s, 1)->state & STATE_REPAINT, 0);
    EXPECT_EQ(s->flags & (SCR_REDRAW | SCR_REPAINT_ELEMENTS), 0u);
    clean_all();
    // A second pass finds nothing, which proves that the first one cleared the requests and did
    // not only act on them.
    EXPECT_EQ(dsp_repaint_pending(0), 0);
}

// The rectangle an element takes with its decorations: scales, field
// borders, the list mark of option menus and the indicators of scrolling
// arrays and shifting fields.
TEST_F(RefreshTest, ElementBoundsOfEachKindOfField) {
    // One field, the indicator option it is built under and the element to measure. Elements count
    // from 0, and the wanted bounds are in the order first line, last line, first column, last
    // column, all inclusive.
    struct Case {
        const char* what;
        std::function<void(ScreenBuilder&)> make;
        int indicators;  // the IND_OPTIONS value
        int element;
        ElementBounds want;
    };
    const auto field = [](ScreenBuilder& b) -> ScreenBuilder& { return b.field("f", 5, 20, 8); };
    const Case cases[] = {
        {"a plain field", [&](ScreenBuilder& b) { field(b); }, 0, 0, {5, 5, 20, 27}},
        {"a horizontal scale of 10", [](ScreenBuilder& b) { b.field("f", 5, 20, 10).widget(WT_HSCALE).scale(0); }, 0,
         0, {4, 5, 16, 32}},
        {"a vertical scale of 4 lines",
         [](ScreenBuilder& b) { b.field("f", 5, 20, 3).widget(WT_VSCALE).scale(0, 4); }, 0, 0, {5, 8, 17, 22}},
        {"a bordered row of three, the first", [&](ScreenBuilder& b) { field(b).array(3, 0, 12).attr(17, "1"); }, 0,
         0, {4, 6, 19, 31}},
        {"a bordered row of three, the middle", [&](ScreenBuilder& b) { field(b).array(3, 0, 12).attr(17, "1"); },
         0, 1, {4, 6, 28, 43}},
        {"a bordered row of three, the last", [&](ScreenBuilder& b) { field(b).array(3, 0, 12).attr(17, "1"); }, 0,
         2, {4, 6, 40, 52}},
        {"a bordered column of three, the first", [&](ScreenBuilder& b) { field(b).array(3, 2).attr(17, "1"); }, 0,
         0, {4, 6, 19, 28}},
        {"a bordered column of three, the last", [&](ScreenBuilder& b) { field(b).array(3, 2).attr(17, "1"); }, 0, 2,
         {9, 10, 19, 28}},
        {"an option menu's list mark", [&](ScreenBuilder& b) { field(b).option_menu(); }, 0, 0, {5, 5, 20, 28}},
        {"scroll marks above the first element",
         [&](ScreenBuilder& b) { field(b).array(3).scrolling(10); }, IND_SCROLL_BITS, 0, {4, 5, 20, 27}},
        {"scroll marks below the last element",
         [&](ScreenBuilder& b) { field(b).array(3).scrolling(10); }, IND_SCROLL_BITS, 2, {7, 8, 20, 27}},
        {"no scroll marks without the option", [&](ScreenBuilder& b) { field(b).array(3).scrolling(10); }, 0, 0,
         {5, 5, 20, 27}},
        {"a scroll bar beside every element",
         [&](ScreenBuilder& b) { field(b).array(3).scrolling(10, 0, false, SCROLL_BAR_MODE); }, 0, 1,
         {6, 6, 20, 28}},
        {"shift marks on both sides", [&](ScreenBuilder& b) { field(b).shift(20, 1); }, IND_SHIFT_BITS, 0,
         {5, 5, 19, 28}},
        {"a shift bar below the last element", [&](ScreenBuilder& b) { field(b).shift(20, 1, 1); }, 0, 0,
         {5, 6, 20, 27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every case, also to 0, so that the scroll or shift bits of one case do not widen
        // the rectangles of the next.
        opt_set_direct(IND_OPTIONS, c.indicators);
        ScreenBuilder b("bounds", 20, 80);
        c.make(b);
        // The screen is built but never shown, so the bounds are counted from the screen's own
        // origin and match the coordinates given to the builder.
        ost_test::ScreenPtr screen = b.build();
        const FieldRecord* f = scr_field_of(screen.get(), 1);
        ASSERT_NE(f, nullptr);
        // Guards the index below: reading an element past the field's count would run off its
        // elements.
        ASSERT_LT(c.element, f->element_count);
        const ElementBounds got = dsp_element_bounds(&f->elements[c.element]);
        // The four edges are compared as vectors, so that a failure prints all of them together.
        EXPECT_EQ(std::vector<int>({got.first_line, got.last_line, got.first_column, got.last_column}),
                  std::vector<int>({c.want.first_line, c.want.last_line, c.want.first_column, c.want.last_column}));
    }
}

TEST_F(RefreshTest, ARepaintedElementMarksItsCellsAndItsIndicators) {
    ScreenRecord* s = show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).shift(20, 1).build(), 1, 1);
    dsp_repaint_pending(0);
    clean_all();
    // Invalidating only records the request. The repaint pass that follows turns it into dirty
    // marks, here for the element with its marks and not for the bare five cells.
    dsp_element_invalidate(scr_element_of(s, 1));
    dsp_repaint_pending(0);
    EXPECT_EQ(dirty_line(3), "2..8");  // one column each side for the shifting marks
    EXPECT_EQ(dirty_line(2), "clean");
}

// ---- Cursor, bell and visibility -----------------------------------------------------------

TEST_F(RefreshTest, APositionIsSentOnce) {
    // The second call asks for the position the cursor already has, so just one move is sent.
    // Output that moves the cursor without this bookkeeping would break the comparison.
    crs_put(3, 4);
    crs_put(3, 4);
    EXPECT_EQ(controls_of(TIO_C_CURSOR_MOVE), 1);
    crs_put(3, 200);  // clipped to the last column
    EXPECT_EQ(term_.cursor().column, 79);
    crs_put(99, -2);  // past the status line: the last line; a negative column: 0
    EXPECT_EQ(term_.cursor().row, 24);
    EXPECT_EQ(term_.cursor().column, 0);
}

// The counter is checked first with the normal video entry, which shows that the later zero comes
// from the empty entry and not from a bell that never works.
TEST_F(RefreshTest, TheBellRingsUnlessItsEntryIsEmpty) {
    sm_bel();
    EXPECT_EQ(controls_of(TIO_C_BELL), 1);
    clear_record();
    // The old entry is returned and put back at the end, since the video entries are shared beyond
    // this test.
    char* previous = sm_pset(VID_BELL, "");
    sm_bel();
    EXPECT_EQ(controls_of(TIO_C_BELL), 0);
    // Not just the bell is missing: no other control is sent in its place either.
    EXPECT_TRUE(term_.controls().empty());
    sm_pset(VID_BELL, previous);
}

TEST_F(RefreshTest, TheCursorHiddenByCOffIsHiddenOnce) {
    show(ScreenBuilder("f", 10, 30).build(), 0, 0);
    sm_flush();
    EXPECT_EQ(controls_of(TIO_C_CURSOR_ON), 1);
    clear_record();
    // The count below is taken after the flush, so it covers whatever the call and the flush send
    // between them: exactly one hide.
    sm_c_off();
    sm_flush();
    EXPECT_EQ(controls_of(TIO_C_CURSOR_OFF), 1);
    clear_record();
    // The wanted visibility equals the one last sent, so this flush sends no control at all.
    sm_flush();
    EXPECT_TRUE(term_.controls().empty());
    sm_c_on();
    sm_flush();
    EXPECT_EQ(controls_of(TIO_C_CURSOR_ON), 1);
}

TEST_F(RefreshTest, VisibilityIsAlsoToldToThePresentationLayer) {
    show(ScreenBuilder("f", 10, 30).build(), 0, 0);
    // The recorder stands for the presentation layer from here on. It is created before the cursor
    // is hidden, because it can only hold the controls sent during its life.
    ost_test::ControlRecorder recorder;
    sm_c_off();
    sm_flush();
    const auto visible = recorder.calls_of(XI_CURSOR_VISIBLE);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].value, 0);
    // One flush ends with one end notice, next to the single visibility change.
    EXPECT_EQ(recorder.calls_of(XI_FLUSH_END).size(), 1u);
    // Shows the cursor again, so that the hidden state is not left set when the test ends.
    sm_c_on();
}

// With cursor shapes in the video file the insert mode changes the cursor's
// shape even while its visibility stays; hiding it sends only the hide.
// Before the program waits for a key the changed display lines are written,
// also right after a presentation event (which only spares the cursor output).
TEST_F(RefreshTest, TheWaitForAKeyWritesTheChangedLinesFirst) {
    // The wait for a key is tested after two kinds of previous input, because the kind of the last
    // key decides whether the cursor output is spared.
    struct Case {
        const char* what;
        int first;  // the key read before the change
    };
    const Case cases[] = {{"after a typed key", 'k'}, {"after a presentation event", 4130}};
    show(ScreenBuilder("f", 10, 30).field("f", 2, 3, 8).build(), 0, 0);
    inp_input_reset();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value above 255 does not fit a character, so the event goes in as a key value and the
        // plain key as typed text.
        if (c.first > 255) term_.key(c.first);
        else term_.type(std::string(1, static_cast<char>(c.first)));
        // Reading this key first is what puts the input side into the state that the case
        // describes.
        EXPECT_EQ(sm_getkey(), c.first);
        // The number makes the text differ in each pass, text1 and then text2. With the same text
        // the second check could be met by what the first pass had drawn.
        const std::string text = "text" + std::to_string(++n);
        ASSERT_EQ(sm_putfield(1, text.c_str()), 0);
        // The key is due 100 units after the present time, so nothing is ready when the read
        // begins and a real wait takes place. There is no sm_flush here: the text can reach the
        // display only through that wait.
        term_.type_at(term_.now() + 100, "a");
        EXPECT_EQ(sm_getkey(), 'a');
        // The field is 8 wide and the text 5 long, which leaves three blanks.
        EXPECT_EQ(term_.line(2).substr(3, 8), text + "   ");
    }
    inp_input_reset();
}

// Under DW_OPTIONS the lines are written one by one, and a key typed
// meanwhile ends the writing: the key is read at once, the other lines wait
// for the next wait.
namespace typeahead {
// The device hook is a plain function pointer and cannot carry a test's own data, so the terminal,
// the state and the previous hook are held here.
ost_test::ScriptTerminal* g_term = nullptr;
bool g_typed = false;
int (*g_inner)(int, int, void*) = nullptr;
// Wraps the device hook. The real operation runs first, so the first span is already on the
// terminal when "z" is typed. g_typed lets this happen once only, and a test sets it to true to
// keep the wrapper quiet.
int type_at_first_span(int operation, int value, void* data) {
    const int result = g_inner(operation, value, data);
    if (!g_typed && operation == TIO_CONTROL && value == TIO_C_SPAN) {
        g_typed = true;
        g_term->type("z");
    }
    return result;
}
}  // namespace typeahead

// Two fields on different lines, 1 and 5, give the writer a point between them at which it can
// notice the key that the wrapper types during the first span.
TEST_F(RefreshTest, AKeyTypedWhileLinesAreWrittenEndsTheWritingUnderDwOptions) {
    show(ScreenBuilder("f", 10, 30).field("a", 1, 3, 8).field("b", 5, 3, 8).build(), 0, 0);
    inp_input_reset();
    typeahead::g_term = &term_;
    // The previous hook is saved before the wrapper takes its place. In the other order the
    // wrapper would be its own inner hook and call itself without end.
    typeahead::g_inner = os_hooks.device;
    os_hooks.device = typeahead::type_at_first_span;
    for (int option : {1, 0}) {
        SCOPED_TRACE(option != 0 ? "DW_OPTIONS on" : "DW_OPTIONS off");
        opt_set_direct(DW_OPTIONS, option);
        // This flush also writes the line that the pass with the option on has left waiting, so
        // the second pass starts with nothing outstanding.
        typeahead::g_typed = true;  // nothing is typed while the display is flushed
        sm_flush();
        const std::string a = option != 0 ? "first" : "third";
        const std::string b = option != 0 ? "second" : "fourth";
        ASSERT_EQ(sm_putfield(1, a.c_str()), 0);
        ASSERT_EQ(sm_putfield(2, b.c_str()), 0);
        // Arms the wrapper only now, so that the first span it sees belongs to the writing done
        // inside sm_getkey.
        typeahead::g_typed = false;
        EXPECT_EQ(sm_getkey(), 'z');
        EXPECT_EQ(term_.line(1).substr(3, a.size()), a);
        EXPECT_EQ(term_.line(5).substr(3, b.size()) == b, option == 0);
    }
    // The wrapper uses a pointer to this test's terminal, so it has to be taken out before the
    // fixture goes.
    os_hooks.device = typeahead::g_inner;
    inp_input_reset();
}

// The shape and the visibility of the cursor are followed separately. A change of one must not
// send the other, and a change made while the cursor is hidden must not be lost or sent twice.
TEST_F(RefreshTest, CursorShapesFollowTheInsertMode) {
    show(ScreenBuilder("f", 10, 30).build(), 0, 0);
    char* previous_insert = sm_pset(VID_CURSOR_INSERT, "\x1b[5 q");
    char* previous_overtype = sm_pset(VID_CURSOR_OVERTYPE, "\x1b[1 q");
    ost_test::ControlRecorder recorder;
    // Brings the terminal up to date with the new entries. The record is cleared afterwards, so
    // that the first step counts its own controls only.
    sm_flush();
    clear_record();
    // What a step does and how many of each of the four controls the one flush after it may send.
    struct Step {
        const char* what;
        bool toggle_insert;
        int cursor;  // 1 sm_c_on, -1 sm_c_off, 0 neither
        int want_insert, want_overtype, want_on, want_off;
    };
    // The steps build on each other and cannot be reordered. The second returns to overtype, the
    // third hides the cursor, and the fourth sets the insert mode again and shows the cursor
    // before its flush, which therefore sends one shape and one show. The fifth proves that this
    // flush left nothing to send.
    const Step steps[] = {
        {"insert mode on", true, 0, 1, 0, 0, 0},
        {"insert mode off", true, 0, 0, 1, 0, 0},
        {"hidden", false, -1, 0, 0, 0, 1},
        {"insert mode on while hidden, then shown", true, 1, 1, 0, 1, 0},
        {"nothing changed", false, 0, 0, 0, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.toggle_insert) key_insert_toggle();
        if (step.cursor > 0) sm_c_on();
        if (step.cursor < 0) sm_c_off();
        sm_flush();
        EXPECT_EQ(controls_of(TIO_C_CURSOR_INSERT), step.want_insert);
        EXPECT_EQ(controls_of(TIO_C_CURSOR_OVERTYPE), step.want_overtype);
        EXPECT_EQ(controls_of(TIO_C_CURSOR_ON), step.want_on);
        EXPECT_EQ(controls_of(TIO_C_CURSOR_OFF), step.want_off);
        clear_record();
    }
    // The presentation layer heard each change of mode.
    const auto modes = recorder.calls_of(XI_INSERT_MODE);
    ASSERT_FALSE(modes.empty());
    // The mode was switched on, off and on again, so the last value told is 1.
    EXPECT_EQ(modes.back().value, 1);
    // Returns to overtype, and flushes while the two test entries are still in place. Only then
    // are the old entries put back.
    key_insert_toggle();
    sm_flush();
    sm_pset(VID_CURSOR_INSERT, previous_insert);
    sm_pset(VID_CURSOR_OVERTYPE, previous_overtype);
}

// ---- Attribute output ------------------------------------------------------------------------

std::vector<std::string> strings_of(const TioAttribute& a) {
    std::vector<std::string> out;
    // The slots of an attribute record that hold no string are null. They are skipped, and the
    // order of the others is kept, because the tests compare it.
    for (const char* s : a.strings)
        if (s != nullptr) out.emplace_back(s);
    return out;
}

TEST_F(RefreshTest, AttributesAreSentAsTheTerminalsStringsOnlyWhenTheyChange) {
    // The word yields three strings in a fixed order: underline, foreground 31 and background 44.
    dsp_attr_put(UNDERLN | RED | B_BLUE);
    ASSERT_EQ(attributes_.size(), 1u);
    EXPECT_EQ(strings_of(attributes_[0]), (std::vector<std::string>{"\x1b[4m", "\x1b[31m", "\x1b[44m"}));
    dsp_attr_put(UNDERLN | RED | B_BLUE);
    EXPECT_EQ(attributes_.size(), 1u);
    // On a colour terminal reverse becomes swapped colours: white on black
    // reversed is black (highlighted) on white.
    dsp_attr_put(REVERSE | WHITE);
    ASSERT_EQ(attributes_.size(), 2u);
    EXPECT_EQ(strings_of(attributes_[1]), (std::vector<std::string>{"\x1b[1m", "\x1b[30m", "\x1b[47m"}));
    // Red becomes the background, 41. The foreground is sent as white, 37, and without the
    // highlight string that the reversed white needed.
    dsp_attr_put(REVERSE | RED);
    EXPECT_EQ(strings_of(attributes_[2]), (std::vector<std::string>{"\x1b[37m", "\x1b[41m"}));
}

// ---- Line layout ------------------------------------------------------------------------------

struct LayoutCase {
    const char* what;
    const char* text;
    int flags;
    int width;
    // The rows that successive calls must return, each filled with blanks to the width. The entry
    // of results at the same index belongs to the same call, so both lists need the same length.
    std::vector<std::string> lines;
    std::vector<int> results;
};

// In "one two three" at width 9 the ninth column falls on the "t" of "three". With LAYOUT_ESCAPES
// the row is cut back to "one two " and the next one starts with the whole word, while with
// LAYOUT_STATUS it keeps the "t" and goes on with "hree". The semicolon after a key name is used
// up, as "%KPF1; now" shows "PF1 now". The tab in "a\tb" fills columns 1 to 4, which puts "b" in
// column 5.
const LayoutCase kLayoutCases[] = {
    {"plain text", "Ready", LAYOUT_PLAIN, 8, {"Ready   "}, {LAYOUT_DONE}},
    {"two percent signs show one", "100%% done", LAYOUT_STATUS, 10, {"100% done "}, {LAYOUT_DONE}},
    {"escapes are text in plain mode", "a%%b", LAYOUT_PLAIN, 5, {"a%%b "}, {LAYOUT_DONE}},
    {"a key label", "Press %KPF1; now", LAYOUT_STATUS, 16, {"Press PF1 now   "}, {LAYOUT_DONE}},
    {"an unknown key name shows as it stands", "%KZZZ", LAYOUT_STATUS, 4, {"ZZZ "}, {LAYOUT_DONE}},
    {"a percent sign before another letter stays", "50%x", LAYOUT_ESCAPES, 4, {"50%x"}, {LAYOUT_DONE}},
    {"%N ends the line", "one%Ntwo", LAYOUT_ESCAPES, 4, {"one ", "two "}, {LAYOUT_LINE_END, LAYOUT_DONE}},
    {"a new line ends the line when asked", "ab\ncd", LAYOUT_PLAIN | LAYOUT_NEWLINE_ENDS, 3, {"ab ", "cd "},
     {LAYOUT_LINE_END, LAYOUT_DONE}},
    {"a full row in mid-word is cut back after the last blank", "one two three", LAYOUT_ESCAPES, 9,
     {"one two  ", "three    "}, {LAYOUT_FULL, LAYOUT_DONE}},
    {"the status line is not cut back", "one two three", LAYOUT_STATUS, 9, {"one two t", "hree     "},
     {LAYOUT_FULL, LAYOUT_DONE}},
    {"tabs expand to the tab width", "a\tb", LAYOUT_PLAIN | LAYOUT_TABS, 8, {"a    b  "}, {LAYOUT_DONE}},
};

TEST_F(RefreshTest, LineLayoutOfEachCase) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.what);
        // One layout serves all rows of a case, since it remembers how far the text has been used.
        // Starting anew for each row would return the first row again.
        TextLayout layout = txt_layout_begin(c.text, c.flags, WHITE, 0xFFFF);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            char chars[64];
            uint32_t attributes[64];
            const int result = txt_layout_line(&layout, chars, attributes, c.width);
            // The row is taken by its width and not up to a zero byte, because the test does not
            // count on one being there.
            EXPECT_EQ(std::string(chars, static_cast<size_t>(c.width)), c.lines[i]);
            EXPECT_EQ(result, c.results[i]);
        }
    }
}

TEST_F(RefreshTest, LineLayoutAttributeEscapes) {
    // The escapes themselves take no column here: three letters are left of the text, and the
    // fourth column is filled with a blank. Leading zeros in the number make no difference, as
    // 0027 here and 27 below give the same attribute.
    TextLayout layout = txt_layout_begin("a%A0027;b%A0;c", LAYOUT_STATUS, WHITE, 0xFFFF);
    char chars[8];
    uint32_t attributes[8];
    txt_layout_line(&layout, chars, attributes, 4);
    EXPECT_EQ(std::string(chars, 4), "abc ");
    EXPECT_EQ(attributes[0], WHITE);
    EXPECT_EQ(attributes[1], UNDERLN | WHITE);
    EXPECT_EQ(attributes[2], WHITE);  // %A0 is the normal attribute
    // With flag 0x1000 a change takes a column.
    layout = txt_layout_begin("a%A27;b", LAYOUT_STATUS | LAYOUT_ATTR_TAKES_COLUMN, WHITE, 0xFFFF);
    // The change now stands as a blank in column 1, which already carries the new attribute, and
    // "b" moves to column 2.
    txt_layout_line(&layout, chars, attributes, 4);
    EXPECT_EQ(std::string(chars, 4), "a b ");
    EXPECT_EQ(attributes[1], UNDERLN | WHITE);
}

// ---- Paint attributes --------------------------------------------------------------------------

TEST_F(RefreshTest, TheCurrentPlainFieldIsHighlightedOnlyWithOption3) {
    ScreenRecord* s = show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).attribute(WHITE).build(), 0, 0);
    ElementRecord* e = scr_element_of(s, 1);
    ASSERT_EQ(sm_putfield(1, "abc"), 0);
    // The current element is set directly in the record, so the test does not depend on the code
    // that moves between fields.
    s->current_element = e;
    dsp_element_invalidate(e);
    EXPECT_EQ(dsp_element_paint_attr(e), static_cast<uint32_t>(WHITE));
    sm_option(3, 1);
    // The option has changed and not the field, so the element is invalidated by hand before its
    // attribute is asked for again.
    dsp_element_invalidate(e);
    EXPECT_EQ(dsp_element_paint_attr(e), static_cast<uint32_t>(WHITE | HILIGHT | REVERSE));
    // The option goes back to 0 first, so that the highlight found below can come from the menu
    // mode alone. That needs the screen's flag and the element's input flag, and both are set
    // here.
    sm_option(3, 0);
    // In menu mode the entered menu item is highlighted without the option.
    s->flags |= SCR_MENU;
    e->input |= INPUT_MENU;
    dsp_element_invalidate(e);
    EXPECT_EQ(dsp_element_paint_attr(e), static_cast<uint32_t>(WHITE | HILIGHT | REVERSE));
}

// A selected member of a plain group shows the selection attribute unless it
// counts as empty, and fields count as empty once the application asks for it
// (its option property ixo5_prot_empty_lb): then an empty member shows plain.
TEST_F(RefreshTest, AnEmptySelectedMemberShowsPlainOnceEmptyFieldsCount) {
    // The core properties have to be registered before one can be found by name. The check that
    // the number is above 0 stops the test early if the name is not known.
    ASSERT_EQ(pr_core_register(), 0);
    const int flag = sm_prop_name_to_id("ixo5_prot_empty_lb");
    ASSERT_GT(flag, 0);
    // The mask covers the foreground colour, so WHITE is taken out and YELLOW with UNDERLN put in.
    // A selected member therefore shows exactly YELLOW | UNDERLN, and an unselected look is plain
    // WHITE.
    sm_option(GA_SELMASK, 0x0007);
    sm_option(GA_SELATT, YELLOW | UNDERLN);
    // The value put into the member and whether empty fields count at all. Both matter: an empty
    // value alone does not take the selection's look away.
    struct Case {
        const char* what;
        bool empty_fields_count;
        const char* value;
        uint32_t want;
    };
    const Case cases[] = {
        {"empty fields count: an empty member shows plain", true, "", WHITE},
        {"a blank member is empty too", true, "  ", WHITE},
        {"a member with text shows selected", true, "abc", YELLOW | UNDERLN},
        {"otherwise an empty member shows selected", false, "", YELLOW | UNDERLN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, flag, c.empty_fields_count ? 1 : 0), 0);
        // The group holds field 1 only. Field "z" stays outside it.
        show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).attribute(WHITE).field("z", 4, 2, 5).group("g", 0, {1}).build(), 0, 0);
        ASSERT_EQ(sm_n_putfield("a", c.value), 0);
        ASSERT_GE(sm_select("g", 1), 0);
        sm_flush();
        EXPECT_EQ(term_.attribute_at(2, 2), c.want);
    }
    // The property belongs to the application and not to the screen of a case, so it is switched
    // off again.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, flag, 0), 0);
}

TEST_F(RefreshTest, TheDecksCurrentCardTakesTheCurrentForm) {
    ScreenRecord* s = show(ScreenBuilder("f", 12, 40).deck(1, 1, 10, 30).card("a", "One").card("b", "Two").build(), 0, 0);
    ElementRecord* one = scr_element_of(s, 1);
    ElementRecord* two = scr_element_of(s, 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(tab_card_is_current(one->field), 1);
    ASSERT_EQ(tab_card_is_current(two->field), 0);
    // Without a current element, whatever sets the two cards apart comes from the deck's current
    // card and not from the entered field.
    s->current_element = nullptr;
    sm_option(GA_CURMASK, 0x0007);
    sm_option(GA_CURATT, YELLOW | UNDERLN);
    dsp_element_invalidate(one);
    dsp_element_invalidate(two);
    // The card that is not current supplies the common attribute, so the test need not know what a
    // card looks like by default.
    const uint32_t plain = dsp_element_paint_attr(two);
    // The current form is made in two steps: the mask 0x7 removes the foreground bits, then
    // GA_CURATT is combined by exclusive or. A bit that the plain attribute already has outside
    // the mask would thus be switched off by it.
    EXPECT_EQ(dsp_element_paint_attr(one), ((plain & ~0x7u) ^ (YELLOW | UNDERLN)));
    // Choosing the other card moves the current form with it.
    ASSERT_EQ(tab_card_select(two->field), 0);
    EXPECT_EQ(dsp_element_paint_attr(one), plain);
    EXPECT_EQ(dsp_element_paint_attr(two), ((plain & ~0x7u) ^ (YELLOW | UNDERLN)));
}

TEST_F(RefreshTest, AnOccurrenceAttributeIsPainted) {
    ScreenRecord* s = show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).attribute(WHITE).build(), 0, 0);
    // The occurrence's attribute replaces the field's WHITE altogether and is not merged with it:
    // the cell shows BLINK and GREEN with nothing of the white left.
    ASSERT_EQ(sm_achg(1, BLINK | GREEN), 0);
    sm_flush();
    EXPECT_EQ(term_.attribute_at(2, 2), static_cast<uint32_t>(BLINK | GREEN));
    (void)s;
}

// ---- Clearing fields --------------------------------------------------------------------------

TEST_F(RefreshTest, ClearingUnprotectedFieldsLeavesButtonsAndClearProtectedFields) {
    show(ScreenBuilder("f", 10, 40)
             .field("plain", 1, 1, 8)
             .field("kept", 2, 1, 8)
             .protect(PROT_CPROTECT)
             .field("radio", 3, 1, 8)
             .widget(WT_RADIO_BUTTON)
             .field("check", 4, 1, 8)
             .widget(WT_CHECK_BOX)
             .field("list", 5, 1, 8)
             .widget(WT_LIST_BOX)
             .build(),
         0, 0);
    // All five fields start with the same text, so an empty one afterwards was cleared by the call
    // under test.
    for (int n = 1; n <= 5; ++n) ASSERT_EQ(sm_putfield(n, "abc"), 0);
    // A failed read gives "?", which cannot be mistaken for a field that was cleared.
    auto value = [](int n) {
        char buffer[64];
        return sm_getfield(buffer, n) >= 0 ? std::string(buffer) : std::string("?");
    };
    EXPECT_EQ(sm_cl_unprot(), 0);
    EXPECT_EQ(value(1), "");
    EXPECT_EQ(value(2), "abc");
    EXPECT_EQ(value(3), "abc");
    EXPECT_EQ(value(4), "abc");
    EXPECT_EQ(value(5), "abc");
    // With true the clearing also reaches the field protected against it, while the radio button
    // still keeps its value.
    EXPECT_EQ(scr_fields_clear(true), 0);
    EXPECT_EQ(value(2), "");
    EXPECT_EQ(value(3), "abc");
}

TEST_F(RefreshTest, EmphasisPairsOfTheVideoFileApplyByTheOptionsBits) {
    // Each entry holds two words, high byte first: the mask to keep and then the bits to add. For
    // WHITE | B_RED the inactive pair keeps the high byte, B_RED, and adds BLUE. The active pair
    // keeps everything and adds HILIGHT.
    VideoFileContent video = display_test::test_video();
    video.entries[VID_EMPHASIS_INACTIVE] = {0xFF, 0x00, 0x00, 0x01};  // AND 0xFF00, OR BLUE
    video.entries[VID_EMPHASIS_ACTIVE] = {0xFF, 0xFF, 0x00, 0x80};    // AND 0xFFFF, OR HILIGHT
    display_test::load_video(video);
    const uint32_t attribute = WHITE | B_RED;
    struct Case {
        const char* what;
        int option;
        int active;
        int kinds;
        uint32_t want;
    };
    // Only the bits that the option and kinds have in common count. An active window needs bit 4
    // among them, and an inactive one needs some other bit: option 2 with kinds 2 changes the
    // inactive window, while option 4 with kinds 4 leaves it alone.
    const Case cases[] = {
        {"without emphasis nothing changes", 0, 0, 0xFF, attribute},
        {"an inactive window, a shared bit other than 4", 2, 0, 2, B_RED | BLUE},
        {"the active window needs bit 4 in both", 2, 1, 2, attribute},
        {"the active window with bit 4 in both", 4 | 2, 1, 4, attribute | HILIGHT},
        {"an inactive window sharing only bit 4", 4, 0, 4, attribute},
        {"no shared bit", 2, 0, 1, attribute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_option(EMPHASIS, c.option);
        EXPECT_EQ(scr_emphasis_attr(attribute, c.active, c.kinds), c.want);
    }
    sm_option(EMPHASIS, 0);
    // Both windows are opened while the list is built, before the loop body runs. So one is tested
    // below and one on top, and with the option at 0 neither is emphasised.
    for (ScreenRecord* s : {show(ScreenBuilder("a", 5, 10).build(), 0, 0), show(ScreenBuilder("b", 5, 10).build(), 2, 2)})
        EXPECT_EQ(scr_is_emphasised(s), 0);
}

// ---- Colours ------------------------------------------------------------------------------------

class ColourTest : public RefreshTest {
protected:
    // The colour tables do not belong to the display fixture, so they are freed here, before its
    // own clean-up runs.
    void TearDown() override {
        clr_font_tables_free();
        RefreshTest::TearDown();
    }
    // Installs named colours and a colour map through a colour file.
    void colours(const ColourFileContent& content) { ASSERT_TRUE(ost_test::colour_tables_load(content)); }
};

// Builds the bytes of a colour attribute. The name "red" gives five bytes: the type, three letters
// and a zero. An empty name gives the type byte alone.
std::vector<uint8_t> colour_item(int type, const std::string& name = "") {
    // The type, then the name and its zero byte when there is a name.
    std::vector<uint8_t> data(name.empty() ? 1 : name.size() + 2, 0);
    data[0] = static_cast<uint8_t>(type);
    // With an empty name the vector has one byte and the target is its end, but then there is also
    // nothing to copy.
    std::copy(name.begin(), name.end(), data.begin() + 1);
    return data;
}

TEST_F(ColourTest, AFieldWithoutColourAttributesKeepsItsAttribute) {
    ScreenRecord* s = show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).attribute(UNDERLN | CYAN).build(), 0, 0);
    // None of the colour attributes is on the field, so the word comes back as it was set,
    // underline included.
    EXPECT_EQ(clr_element_attr(scr_element_of(s, 1)), static_cast<uint32_t>(UNDERLN | CYAN));
}

TEST_F(ColourTest, NamedColoursResolve) {
    ColourFileContent content;
    // The rows from "a0" to "a11" form a chain of eleven steps, one more than is followed,
    // although it does end in a real colour. "warn" reaches YELLOW in a single step.
    content.colours = {{BLUE, "blue", "", false},   {RED | HILIGHT, "alert", "", false},
                       {0, "a0", "a1", true},       {0, "a1", "a2", true}, {0, "a2", "a3", true},
                       {0, "a3", "a4", true},       {0, "a4", "a5", true}, {0, "a5", "a6", true},
                       {0, "a6", "a7", true},       {0, "a7", "a8", true}, {0, "a8", "a9", true},
                       {0, "a9", "a10", true},      {0, "a10", "a11", true}, {GREEN, "a11", "", false},
                       {YELLOW, "warn", "alert2", true}, {YELLOW, "alert2", "", false}};
    colours(content);
    struct Case {
        const char* what;
        int value;
        const char* name;
        uint32_t base;
        uint32_t want;
        int result;
    };
    // A foreground replaces the whole foreground part: UNDERLN | WHITE | B_CYAN with "alert"
    // becomes RED | HILIGHT | B_CYAN, so the underline goes and the background stays. An
    // unresolved colour returns 1 but still sets an attribute of its own.
    const Case cases[] = {
        {"a foreground", CLR_TYPE_NAMED, "alert", UNDERLN | WHITE | B_CYAN, RED | HILIGHT | B_CYAN, 0},
        {"a background whose row holds BLUE is B_BLUE", CLR_TYPE_NAMED | CLR_VALUE_BACKGROUND, "blue", WHITE,
         WHITE | B_BLUE, 0},
        {"an alias", CLR_TYPE_NAMED, "warn", WHITE, YELLOW, 0},
        {"an alias chain longer than 10 is unresolved", CLR_TYPE_NAMED, "a0", BLACK, CLR_UNRESOLVED_ATTR & 0xFF, 1},
        {"an unknown name is unresolved", CLR_TYPE_NAMED, "nosuch", BLACK, CLR_UNRESOLVED_ATTR & 0xFF, 1},
        {"no type changes nothing", 0, "", UNDERLN | GREEN, UNDERLN | GREEN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A mask of all ones and nothing to add mean "no change". The resolver narrows the mask
        // and fills in the bits, and the caller combines them as (base & mask) | add. This is why
        // a value without a type returns the base untouched.
        uint32_t mask = 0xFFFFFFFFu;
        uint32_t add = 0;
        EXPECT_EQ(clr_resolve(c.value, &mask, &add, c.name), c.result);
        EXPECT_EQ((c.base & mask) | add, c.want);
    }
}

TEST_F(ColourTest, AFieldInsideAColouredBoxTakesTheBoxsBackground) {
    ColourFileContent content;
    content.colours = {{RED, "red", "", false}, {BLUE, "blue", "", false}};
    colours(content);
    ScreenRecord* s = show(ScreenBuilder("f", 20, 60)
                               .background(WHITE)
                               .attr_bytes(CLR_CODE_BACKGROUND, colour_item(1, "blue"))
                               .box(2, 2, 10, 40, WHITE)
                               .attr_bytes(CLR_CODE_BACKGROUND, colour_item(1, "red"))
                               .field("inside", 4, 4, 6)
                               .attribute(B_INHERITED | WHITE)
                               .field("outside", 14, 4, 6)
                               .attribute(B_INHERITED | WHITE)
                               .build(),
                           0, 0);
    // Resolves the named colours into the attribute words of the screen and its boxes, which the
    // checks below read. The flag SCR_BOX_COLOURS records that a box has a colour to hand on.
    clr_screen_refresh(s);
    EXPECT_NE(s->flags & SCR_BOX_COLOURS, 0u);
    EXPECT_EQ(s->background & B_COLOR, B_BLUE);
    EXPECT_EQ(s->boxes->attribute & B_COLOR, static_cast<uint32_t>(B_RED));
    EXPECT_EQ(clr_element_attr(scr_element_of(s, 1)) & B_COLOR, static_cast<uint32_t>(B_RED));
    EXPECT_EQ(clr_element_attr(scr_element_of(s, 2)) & B_COLOR, static_cast<uint32_t>(B_BLUE));
}

TEST_F(ColourTest, TheScreensForegroundFollowsItsBackground) {
    ColourFileContent content;
    content.colours = {{BLUE, "blue", "", false},     {CYAN, "cyan", "", false},   {YELLOW, "yellow", "", false},
                       {WHITE, "white", "", false},   {RED, "red", "", false},     {BLACK, "black", "", false}};
    colours(content);
    // The screen names a background only. The wanted foreground is what the refresh picks for it:
    // highlighted black on cyan, yellow and white, and plain white on blue, red and black.
    struct Case {
        const char* background;
        uint32_t want_background;
        uint32_t want_foreground;
    };
    const Case cases[] = {
        {"cyan", B_CYAN, BLACK | HILIGHT}, {"yellow", B_YELLOW, BLACK | HILIGHT}, {"white", B_WHITE, BLACK | HILIGHT},
        {"blue", B_BLUE, WHITE},           {"red", B_RED, WHITE},                 {"black", 0, WHITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background);
        ScreenRecord* s = show(ScreenBuilder("f", 10, 30)
                                   .attr_bytes(CLR_CODE_BACKGROUND, colour_item(1, c.background))
                                   .field("a", 2, 2, 5)
                                   .build(),
                               0, 0);
        clr_screen_refresh(s);
        EXPECT_EQ(s->background & B_COLOR, c.want_background);
        // The mask leaves the foreground colour and its highlight, so the background bits checked
        // above do not get in the way.
        EXPECT_EQ(s->background & (0x07u | HILIGHT), c.want_foreground);
    }
}

TEST_F(ColourTest, DefaultColoursAreLookedUpByTheObjectsClass) {
    struct Kind {
        int widget_type;
        int colour_class;
    };
    // Several widget types share a class, such as 0 and 2 with class 3, or 10 and 11 with class
    // 10, so the class cannot be worked out from the type by arithmetic.
    const Kind kinds[] = {{0, 3},  {2, 3},  {1, 2},   {21, 2},  {3, 4},   {4, 5},  {5, 6},  {6, 7}, {7, 14},
                          {8, 8},  {9, 9},  {10, 10}, {11, 10}, {12, 16}, {13, 30}, {15, 31}, {20, 29}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.widget_type);
        ost_test::ScreenPtr screen = ScreenBuilder("f", 10, 30)
                               .field("a", 2, 2, 5)
                               .widget(k.widget_type)
                               .attr_bytes(CLR_CODE_FOREGROUND, colour_item(CLR_TYPE_DEFAULT))
                               .attr_bytes(CLR_CODE_BACKGROUND, colour_item(CLR_TYPE_DEFAULT))
                               .build();
        ASSERT_TRUE(screen);
        FieldRecord* field = scr_element_of(screen.get(), 1)->field;
        // The class stands in the part above the low byte and the colour type in the low byte:
        // class 3 gives 3 * 256 + CLR_TYPE_DEFAULT. A null third argument means that no name is
        // asked for.
        EXPECT_EQ(clr_field_color(field, CLR_CODE_FOREGROUND, nullptr), k.colour_class * 256 + CLR_TYPE_DEFAULT);
        EXPECT_EQ(clr_field_color(field, CLR_CODE_BACKGROUND, nullptr),
                  CLR_VALUE_BACKGROUND | (k.colour_class * 256 + CLR_TYPE_DEFAULT));
    }
    // A screen has two classes, 1 for its own area and 15 for its border, and the background bit
    // is added to either in the same way.
    ost_test::ScreenPtr screen = ScreenBuilder("f", 10, 30)
                           .attr_bytes(CLR_CODE_BACKGROUND, colour_item(CLR_TYPE_DEFAULT))
                           .attr_bytes(CLR_CODE_BORDER_FOREGROUND, colour_item(CLR_TYPE_DEFAULT))
                           .attr_bytes(CLR_CODE_BORDER_BACKGROUND, colour_item(CLR_TYPE_DEFAULT))
                           .build();
    ASSERT_TRUE(screen);
    EXPECT_EQ(clr_screen_color(screen.get(), CLR_CODE_BACKGROUND, nullptr), CLR_VALUE_BACKGROUND | (1 * 256 + 2));
    EXPECT_EQ(clr_screen_color(screen.get(), CLR_CODE_BORDER_FOREGROUND, nullptr), 15 * 256 + 2);
    EXPECT_EQ(clr_screen_color(screen.get(), CLR_CODE_BORDER_BACKGROUND, nullptr), CLR_VALUE_BACKGROUND | (15 * 256 + 2));
    // The builder gave this screen no foreground attribute, which is reported as -1 and not as a
    // colour value of 0.
    EXPECT_EQ(clr_screen_color(screen.get(), CLR_CODE_FOREGROUND, nullptr), -1);
}

TEST_F(ColourTest, TheDefaultColourTableGivesAnAttributeOrAName) {
    ColourFileContent content;
    content.colours = {{GREEN, "grass", "", false}};
    // Keys: the class, plus 0x80 for a background.
    content.map = {{3, 0, RED, "", false}, {4, 0, 0, "grass", true}, {5, 2, 0, "grass", true}, {6, 2, BLUE, "", false},
                   {3 | 0x80, 0, B_CYAN, "", false}};
    colours(content);
    struct Case {
        const char* what;
        int value;
        uint32_t base;
        uint32_t want;
        int result;  // -1: any type left unresolved
    };
    // Class 3 as a foreground turns UNDERLN | WHITE | B_BLUE into RED | B_BLUE. Class 4 goes
    // through the name "grass" and ends at GREEN. Class 7 has no row and returns 2, which differs
    // from the 1 of a name that cannot be resolved.
    const Case cases[] = {
        {"a row's attribute; a foreground drops UNDERLN", 3 * 256 + 2, UNDERLN | WHITE | B_BLUE, RED | B_BLUE, 0},
        {"a row naming a colour", 4 * 256 + 2, WHITE, GREEN, 0},
        {"a background row", CLR_VALUE_BACKGROUND | (3 * 256 + 2), WHITE | B_RED, WHITE | B_CYAN, 0},
        {"no row leaves it unresolved", 7 * 256 + 2, BLACK, CLR_UNRESOLVED_ATTR & 0xFF, 2},
        {"a row of kind 2 with a name stays unresolved", 5 * 256 + 2, BLACK, CLR_UNRESOLVED_ATTR & 0xFF, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t mask = 0xFFFFFFFFu;
        uint32_t add = 0;
        const int result = clr_resolve(c.value, &mask, &add, "");
        // Where the exact kind of failure is not fixed, the case says -1 and any result other than
        // 0 will do.
        if (c.result < 0)
            EXPECT_NE(result, 0);
        else
            EXPECT_EQ(result, c.result);
        EXPECT_EQ((c.base & mask) | add, c.want);
    }
}

// A form read from its screen file and shown on the terminal: a label and a
// field whose background is inherited take the colour of the innermost box
// around them that has colours of its own, or the form's; a label outside
// every box takes the form's.
TEST_F(ColourTest, AnOpenedFormShowsInheritedBackgroundsOnTheTerminal) {
    ColourFileContent content;
    content.colours = {{BLUE, "blue", "", false}, {YELLOW, "yellow", "", false}};
    colours(content);
    // A box of the form. The background can come from its attribute word or from a colour name,
    // and an empty string means that no name is attached.
    struct Box {
        int top, left, bottom, right;
        uint32_t attribute;
        const char* colour;  // a named background colour, or ""
    };
    struct Case {
        const char* what;
        std::vector<Box> boxes;
        uint32_t want;
    };
    const Case cases[] = {
        {"no box: the form's colour", {}, B_BLUE},
        {"a box with a colour of its own", {{2, 2, 10, 40, WHITE, "yellow"}}, B_YELLOW},
        {"a box whose attribute has a background", {{2, 2, 10, 40, B_YELLOW | BLACK, ""}}, B_YELLOW},
        {"the inner of two coloured boxes",
         {{1, 1, 12, 50, WHITE, "yellow"}, {3, 3, 8, 30, B_CYAN | BLACK, ""}},
         B_CYAN},
        {"an inner box that inherits takes the outer's",
         {{1, 1, 12, 50, WHITE, "yellow"}, {3, 3, 8, 30, B_INHERITED | WHITE, ""}},
         B_YELLOW},
        {"a box listed before its container",
         {{3, 3, 8, 30, B_INHERITED | WHITE, ""}, {1, 1, 12, 50, B_YELLOW | BLACK, ""}},
         B_YELLOW},
    };
    constexpr uint32_t kBackground = B_COLOR | B_HILIGHT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("coloured", 24, 80);
        // The builder attaches attribute bytes to the object added last, so the form's own colour
        // has to be given before the first box is added.
        b.background(WHITE).attr_bytes(CLR_CODE_BACKGROUND, colour_item(CLR_TYPE_NAMED, "blue"));
        for (const Box& box : c.boxes) {
            b.box(box.top, box.left, box.bottom, box.right, box.attribute).box_flags(BOX_BOX);
            // Follows its own box directly for the same reason. A box without a name gets no
            // colour attribute at all.
            if (*box.colour != '\0') b.attr_bytes(CLR_CODE_BACKGROUND, colour_item(CLR_TYPE_NAMED, box.colour));
        }
        b.label(5, 6, "Name:", B_INHERITED | WHITE)
            .label(15, 6, "Outside", B_INHERITED | WHITE)
            .field("name", 5, 12, 8)
            .attribute(B_INHERITED | UNDERLN | WHITE);
        // The bytes are kept in a named vector, so they stay in place until the form is closed at
        // the end of the pass.
        const std::vector<uint8_t> image = b.bytes();
        ASSERT_EQ(sm_d_form(image.data()), 0);
        ASSERT_EQ(sm_putfield(1, "Smith"), 0);
        sm_flush();
        EXPECT_EQ(term_.attribute_at(5, 6) & kBackground, c.want) << "the label";
        EXPECT_EQ(term_.attribute_at(5, 12) & kBackground, c.want) << "the field";
        // The field covers columns 12 to 19 and "Smith" ends at 16, so column 19 is a cell without
        // text. It must take the inherited background too.
        EXPECT_EQ(term_.attribute_at(5, 19) & kBackground, c.want) << "the field's blank end";
        EXPECT_EQ(term_.attribute_at(5, 12) & (UNDERLN | 0x7u), UNDERLN | WHITE) << "the field keeps its foreground";
        EXPECT_EQ(term_.attribute_at(15, 6) & kBackground, static_cast<uint32_t>(B_BLUE)) << "outside every box";
        // Closes the form before the next case opens its own, so that the forms do not pile up.
        EXPECT_EQ(sm_close_screen(), 0);
    }
}

// ---- Under a presentation layer ----------------------------------------------------------------

int g_status_hook_calls = 0;
// Counts its calls and answers 0, which leaves the drawing of the status line to the normal path.
int status_hook() {
    ++g_status_hook_calls;
    return 0;
}

TEST_F(RefreshTest, UnderAPresentationLayerFormLinesAreOnlyMadeClean) {
    show(ScreenBuilder("f", 10, 30).label(1, 1, "text").build(), 0, 0);
    // From here on a presentation layer is there to take the notices. The screen was shown before,
    // so its opening is not in the record.
    ost_test::ControlRecorder recorder;
    // Every line is marked, so that a line found clean afterwards was made so by its own refresh.
    dsp_mark_all_dirty();
    dsp_line_refresh(1);
    // The mark is taken away although no span was written, as the next check shows.
    EXPECT_EQ(dirty_line(1), "clean");
    EXPECT_TRUE(spans_.empty());
    // The status line goes through the hook: 1025, with 1024 first only when
    // a status-line function is installed.
    dsp_line_refresh(24);
    EXPECT_EQ(recorder.operations({XI_STATUS_PENDING, XI_STATUS_REDRAW}), (std::vector<int>{XI_STATUS_REDRAW}));
    EXPECT_EQ(dirty_line(24), "clean");
    recorder.clear();
    ASSERT_EQ(ufn_install_hook(IK_STATUS_LINE, ufn_from(status_hook)), 0);
    dsp_mark_all_dirty();
    dsp_line_refresh(24);
    EXPECT_EQ(recorder.operations({XI_STATUS_PENDING, XI_STATUS_REDRAW}),
              (std::vector<int>{XI_STATUS_PENDING, XI_STATUS_REDRAW}));
    EXPECT_EQ(g_status_hook_calls, 1);
    // Removes the function again, since an installed hook is not tied to this test's screen.
    ufn_install_hook(IK_STATUS_LINE, nullptr);
    EXPECT_TRUE(spans_.empty());
}

// The status-line function is called as any installed function: a Zel
// procedure runs in its place and its answer counts, "nop" answers 0.
struct StatusHookCase {
    const char* what;
    InstalledFunction entry;
    std::vector<int> operations;  // of the presentation layer at the status line's refresh
};

TEST_F(RefreshTest, TheStatusLineFunctionIsCalledAsAnInstalledFunction) {
    ost_test::TempDir dir;
    zel_globals_init();
    // Two procedures that differ in their answer alone: 1 says that the procedure has shown the
    // line itself, 0 leaves it to the caller.
    const std::string module = dir.write("status",
                                         "proc status_taken\n"
                                         "  return 1\n"
                                         "proc status_left\n"
                                         "  return 0\n");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    // An answer of 1 suppresses both notices to the presentation layer, but the line still becomes
    // clean. An answer of 0 gives the pair, pending first and redraw after it.
    const StatusHookCase cases[] = {
        {"a Zel procedure that shows the line", {"zel status_taken", nullptr, 0, 0, 0, 0}, {}},
        {"a not-installed name runs as a procedure", {"status_taken", nullptr, IS_NOT_INSTALLED, 0, 0, 0}, {}},
        {"a Zel procedure that leaves it", {"zel status_left", nullptr, 0, 0, 0, 0},
         {XI_STATUS_PENDING, XI_STATUS_REDRAW}},
        {"nop", {"nop", nullptr, 0, 0, 0, 0}, {XI_STATUS_PENDING, XI_STATUS_REDRAW}},
    };
    show(ScreenBuilder("f", 10, 30).build(), 0, 0);
    ost_test::ControlRecorder recorder;
    for (const StatusHookCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy is installed, because the cases are const and sm_install takes a pointer to an
        // entry that it may change.
        InstalledFunction entry = c.entry;
        sm_install(IK_STATUS_LINE, &entry, nullptr);
        recorder.clear();
        dsp_mark_all_dirty();
        dsp_line_refresh(24);
        EXPECT_EQ(recorder.operations({XI_STATUS_PENDING, XI_STATUS_REDRAW}), c.operations);
        EXPECT_EQ(dirty_line(24), "clean");
    }
    // The function is removed before the modules are discarded, so that the status line cannot
    // call a procedure that is gone.
    sm_install(IK_STATUS_LINE, nullptr, nullptr);
    // The manager's list is read anew after each discard, and the globals are cleared only when no
    // public module is left.
    ZelModuleManager& m = zel_mm();
    while (m.publics != nullptr) zel_module_discard(m.publics);
    zel_globals_clear();
}

// sm_rescreen tells the installed repaint hook, with operation 4, before it
// clears the display and marks every line for redrawing; an emptied slot tells
// nothing.
std::vector<int> g_repaint_operations;
// Starts as false, so a hook that is never called also fails the test.
bool g_repaint_saw_clean_display = false;
int note_repaint(int operation) {
    g_repaint_operations.push_back(operation);
    g_repaint_saw_clean_display = scr_dirty_last()[3] < scr_dirty_first()[3];
    return 0;
}

TEST_F(RefreshTest, TheRepaintHookHearsARescreenBeforeTheDisplayIsCleared) {
    show(ScreenBuilder("f", 10, 30).build(), 0, 0);
    // The hook takes an int and so does not have the type sm_ifunc. The cast goes through a plain
    // function type to state that the change of type is meant.
    InstalledFunction entry{"repaint", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(note_repaint)), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_REPAINT, &entry, &one);
    g_repaint_operations.clear();
    // Without this the marks left by showing the screen would look to the hook like marks made by
    // sm_rescreen.
    clean_all();
    ASSERT_EQ(sm_rescreen(), 0);
    EXPECT_EQ(g_repaint_operations, std::vector<int>{4});
    EXPECT_TRUE(g_repaint_saw_clean_display);
    EXPECT_EQ(dirty_line(3), "0..79");
    // A count of 0 with a null entry empties the slot. The second rescreen then adds nothing to
    // the list, which still holds the single 4.
    int none = 0;
    sm_install(IK_REPAINT, nullptr, &none);
    ASSERT_EQ(sm_rescreen(), 0);
    EXPECT_EQ(g_repaint_operations, std::vector<int>{4});
}

// ---- Window clears ---------------------------------------------------------------------------------

TEST_F(RefreshTest, AWindowMarkedForClearingIsClearedThenDrawn) {
    // The label starts at column 15, so it reaches from under the window, which covers columns 3
    // to 22, to column 35. This gives the test text on both sides of the window's right edge.
    show(ScreenBuilder("base", 24, 80).background(WHITE).label(5, 15, "underneath the window", WHITE).build(), 0, 0);
    sm_flush();
    ScreenRecord* w = show(ScreenBuilder("w", 5, 20).background(B_BLUE | WHITE).label(1, 1, "on top", B_BLUE | WHITE)
                               .build(),
                           4, 3);
    // The request is only noted here. The flush clears the window's area first and draws the lines
    // after it, so the window's own label survives.
    dsp_window_repaint_mark(w);
    clear_record();
    sm_flush();
    EXPECT_EQ(controls_of(TIO_C_CLEAR_RUN), 5);  // one run per line of the window, in its own attribute
    EXPECT_EQ(term_.line(5).substr(3, 20), " on top             ");
    EXPECT_EQ(term_.attribute_at(5, 3), static_cast<uint32_t>(B_BLUE | WHITE));
    // Columns 23 to 27 are characters 8 to 12 of "underneath the window", which read "th th".
    EXPECT_EQ(term_.line(5).substr(23, 5), "th th");  // the end of the label below shows beside it
}

// Windows marked for clearing: the one the window above covers completely is
// not cleared, the one beside it is (one run per line of it).
TEST_F(RefreshTest, AWindowCoveredByTheOneAboveIsNotCleared) {
    show(ScreenBuilder("base", 24, 80).background(WHITE).build(), 0, 0);
    ScreenRecord* covered =
        show(ScreenBuilder("covered", 5, 20).background(B_BLUE | WHITE).build(), 4, 3);
    ScreenRecord* beside =
        show(ScreenBuilder("beside", 4, 20).background(B_BLUE | WHITE).build(), 15, 40);
    show(ScreenBuilder("upper", 9, 30).background(B_RED | WHITE).build(), 3, 2);
    sm_flush();
    dsp_window_repaint_mark(covered);
    dsp_window_repaint_mark(beside);
    clear_record();
    sm_flush();
    // The four runs are the four lines of the window beside. Clearing the covered window as well
    // would have made nine.
    EXPECT_EQ(controls_of(TIO_C_CLEAR_RUN), 4);
}

// ---- What a change writes -------------------------------------------------------------------------

// The spans written to one display line, "first..last" each, in order.
std::string written(const std::vector<display_test::Span>& spans, int line) {
    std::string out;
    for (const display_test::Span& span : spans) {
        if (span.line != line) continue;
        if (!out.empty()) out += " ";
        // The last column is column + count - 1, so a span of 5 cells at column 3 reads "3..7".
        out += std::to_string(span.column) + ".." + std::to_string(span.column + span.count - 1);
    }
    return out.empty() ? "none" : out;
}

// A change to a field is recorded, not drawn; the flush writes the cells it
// marked and nothing else. A window at display line 1, column 1 holds field
// "a" at its line 2, column 2 (display line 3, columns 3 .. 7).
TEST_F(RefreshTest, AChangeWritesOnlyTheCellsItMarks) {
    struct Case {
        const char* what;
        std::function<void(ScreenBuilder&)> make;
        int indicators;               // IND_OPTIONS
        std::function<void()> change;
        const char* line3;            // spans written to display line 3
        const char* line2;            // and to line 2
    };
    const auto plain = [](ScreenBuilder& b) { b.field("a", 2, 2, 5).field("b", 4, 2, 5); };
    // The ranges follow from the field at columns 3 to 7. Shift marks widen it to 2..8, and
    // scrolling also rewrites the cell to the right, 3..8. In the check-box case the field starts
    // at column 5 and its mark stands 2 to the left, so selecting it writes 3..9.
    const Case cases[] = {
        {"nothing changed writes nothing", plain, 0, [] {}, "none", "none"},
        {"a put writes the field's cells", plain, 0, [] { sm_putfield(1, "abc"); }, "3..7", "none"},
        {"an occurrence attribute writes the field's cells", plain, 0, [] { sm_achg(1, BLINK | GREEN); }, "3..7",
         "none"},
        {"a shifting field with its marks writes a column each side",
         [](ScreenBuilder& b) { b.field("a", 2, 2, 5).shift(20, 1); }, IND_SHIFT_BITS,
         [] { sm_putfield(1, "abc"); }, "2..8", "none"},
        {"an array's first element with scroll marks writes the line above",
         [](ScreenBuilder& b) { b.field("a", 2, 2, 5).array(2).scrolling(10); }, IND_SCROLL_BITS,
         [] { sm_i_putfield("a", 1, "abc"); }, "3..7", "3..7"},
        {"scrolling an array writes its marks, its elements and the cell right of each",
         [](ScreenBuilder& b) {
             b.field("a", 2, 2, 5).array(2).scrolling(10).value(1, "one").value(2, "two").value(3, "three");
         },
         IND_SCROLL_BITS, [] { sm_ascroll(1, 2); }, "3..8", "3..7"},
        {"selecting a member of a check-box group writes its mark",
         [](ScreenBuilder& b) {
             b.field("a", 2, 4, 5).value(1, "x").field("b", 3, 4, 5).value(1, "y").group("g", GP_BOX, {1, 2});
             // Given after the group, so that the offset is attached to the group and not to a
             // field.
             b.attr_bytes(GP_ATTR_CKBOX, {2});
         },
         0, [] { sm_select("g", 1); }, "3..9", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opt_set_direct(IND_OPTIONS, c.indicators);
        ScreenBuilder b("f", 10, 30);
        c.make(b);
        show(b.build(), 1, 1);
        sm_flush();
        clear_record();
        c.change();
        // The call has only left marks. Were a change drawn at once, several changes to one line
        // could not go out together in one flush.
        EXPECT_TRUE(spans_.empty());  // nothing is drawn at once
        sm_flush();
        EXPECT_EQ(written(spans_, 3), c.line3);
        EXPECT_EQ(written(spans_, 2), c.line2);
    }
}

// The cursor goes where the screen's current field is after a move, counted
// from the window's origin; a screen in edit mode keeps its own cursor.
TEST_F(RefreshTest, TheCursorFollowsTheCurrentFieldOutsideEditMode) {
    ScreenRecord* s = show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).field("b", 4, 6, 5).build(), 1, 1);
    ASSERT_EQ(sm_gofield(2), 0);
    sm_flush();
    EXPECT_EQ(term_.cursor().row, 5);
    EXPECT_EQ(term_.cursor().column, 7);
    s->flags |= SCR_EDIT_MODE;
    // Outside edit mode this move would take the cursor to 3, 3. In edit mode it stays at 5, 7.
    ASSERT_EQ(sm_gofield(1), 0);
    sm_flush();
    EXPECT_EQ(term_.cursor().row, 5);
    EXPECT_EQ(term_.cursor().column, 7);
    s->flags &= ~SCR_EDIT_MODE;
}

// ---- Terminal output by the video file --------------------------------------------------------------

// A character of a graphics set is sent as the set's character and carries the
// set's attribute word; a set character without one is sent as a blank.
TEST_F(RefreshTest, GraphicsSetCharactersTakeTheirSetsAttributeAndCharacter) {
    VideoFileContent video = display_test::test_video();
    // The table has two bytes for each of the 256 characters: the set number and the character to
    // send. The loop makes every character stand for itself in set 0, and then just two are
    // changed.
    std::vector<uint8_t> table(512, 0);
    for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c * 2 + 1)] = static_cast<uint8_t>(c);
    table['#' * 2] = 1;
    table['#' * 2 + 1] = 'q';
    // A character mapped to a zero byte in a set has nothing to show, which is the case that comes
    // out as a blank.
    table['~' * 2] = 1;
    table['~' * 2 + 1] = 0;
    video.entries[VID_CHAR_TABLE] = table;
    std::vector<uint8_t> words(14, 0);
    words[0] = 0x20;  // set 1: ATTR_GRAPHICS
    video.entries[VID_CHARSET_ATTRS] = words;
    display_test::load_video(video);
    show(ScreenBuilder("f", 10, 30).label(2, 2, "a#b~c", WHITE).build(), 1, 1);
    sm_flush();
    EXPECT_EQ(term_.line(3).substr(3, 5), "aqb c");
    // The label starts at display column 3, so the "#" is at column 4. Its neighbour at column 3
    // must not carry the set's attribute.
    EXPECT_EQ(term_.attribute_at(3, 4) & ATTR_GRAPHICS, ATTR_GRAPHICS);
    EXPECT_EQ(term_.attribute_at(3, 3) & ATTR_GRAPHICS, 0u);
    // The usual video comes back first and the character sets are set up after it, so that this
    // set-up works on the restored entries.
    display_test::load_video(display_test::test_video());
    dsp_charset_init();
}

// A video that cannot write the display's last cell without scrolling leaves
// it out of a span of the last line; a span wider than five columns hides the
// cursor before it is written.
TEST_F(RefreshTest, TheLastCellAndTheCursorAroundWideSpans) {
    // Each case loads a video, makes one change and looks at one line. Besides the span it checks
    // whether the hide was sent before the span, not only whether it was sent.
    struct Case {
        const char* what;
        bool no_last_cell;
        const char* change;   // "status": the status line marked whole, else the text put in field "a"
        int line;
        const char* written;
        bool hidden_first;    // cursor off sent before the span
    };
    const Case cases[] = {
        {"the last cell is written", false, "status", 24, "0..79", true},
        {"the last cell is left out", true, "status", 24, "0..78", true},
        {"a span of five keeps the cursor", false, "abcde", 3, "3..7", false},
        {"a span of six hides it first", false, "abcdef", 3, "3..8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoFileContent video = display_test::test_video();
        if (c.no_last_cell) video.entries[VID_NO_LAST_CELL] = {1};
        display_test::load_video(video);
        show(ScreenBuilder("f", 10, 30).field("a", 2, 2, std::strlen(c.change) == 6 ? 6 : 5).build(), 1, 1);
        ASSERT_EQ(sm_gofield(1), 0);
        sm_flush();
        clear_record();
        if (std::string(c.change) == "status")
            dsp_mark_dirty_run(scr_status_row(), 0, 80);
        else
            sm_putfield(1, c.change);
        sm_flush();
        EXPECT_EQ(written(spans_, c.line), c.written);
        const std::vector<int>& controls = term_.controls();
        const auto span = std::find(controls.begin(), controls.end(), TIO_C_SPAN);
        // The search for the hide ends at the first span. Reaching that point without a match
        // returns span itself, which means that the cursor was not hidden before it.
        EXPECT_EQ(std::find(controls.begin(), span, TIO_C_CURSOR_OFF) != span, c.hidden_first);
    }
    display_test::load_video(display_test::test_video());
}

// ---- Window emphasis ----------------------------------------------------------------------------

// Opening window "b" over window "a" (display lines 1 .. 10, columns 1 .. 30,
// its current field at line 3, columns 3 .. 7) moves the emphasis: what of
// "a" is written follows the option EMPHASIS, and "a" loses its mark.
TEST_F(RefreshTest, MovingTheEmphasisRepaintsWhatTheOptionAsks) {
    // The option and the spans that opening the second window writes on three lines of interest:
    // one with the current field, one without fields and one just below window "a".
    struct Case {
        const char* what;
        int option;
        const char* line3;    // spans written to the current field's line
        const char* line5;    // to a line of "a" without fields
        const char* line11;   // to the line below "a"
    };
    const Case cases[] = {
        {"no emphasis: the current element only", 0, "3..7", "none", "none"},
        {"bit 4: the whole window", 4, "1..30", "1..30", "none"},
        {"value 1: every window below in full, the base form too", 1, "0..79", "0..79", "0..79"},
        {"value 2: the shadow", 2, "3..32", "31..32", "3..32"},
    };
    // Starts with an empty list of memory forms. The two images added next are held by vectors
    // that live until the list is cleared again at the end.
    memform_clear();
    const std::vector<uint8_t> a_image = ScreenBuilder("a", 10, 30).field("f", 2, 2, 5).bytes();
    const std::vector<uint8_t> b_image = ScreenBuilder("b", 3, 10).bytes();
    ASSERT_EQ(memform_add("a", a_image.data(), static_cast<long>(a_image.size())), 0);
    ASSERT_EQ(memform_add("b", b_image.data(), static_cast<long>(b_image.size())), 0);
    show(ScreenBuilder("base", 24, 80).build(), 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_option(EMPHASIS, c.option);
        ASSERT_EQ(sm_r_window("a", 1, 1), 0);
        ScreenRecord* a = scr_current();
        ASSERT_EQ(sm_gofield(1), 0);
        EXPECT_NE(a->flags & SCR_EMPHASIS, 0u);
        sm_flush();
        // Leaves out what opening window "a" has written, so the record holds only the effect of
        // opening "b".
        clear_record();
        ASSERT_EQ(sm_r_window("b", 15, 50), 0);
        EXPECT_NE(scr_current()->flags & SCR_EMPHASIS, 0u);
        sm_flush();
        EXPECT_EQ(written(spans_, 3), c.line3);
        EXPECT_EQ(written(spans_, 5), c.line5);
        EXPECT_EQ(written(spans_, 11), c.line11);
        EXPECT_EQ(a->flags & SCR_EMPHASIS, 0u);
        // Two closes, first "b" and then "a", leave the base form alone for the next case.
        sm_close_window();
        sm_close_window();
    }
    memform_clear();
    sm_option(EMPHASIS, 0);
}

// ---- Clears, cursor and the status line ---------------------------------------------------------

// A window that covers the whole display in the default attribute clears it
// with one clear of the display; the windows under it are not cleared again.
TEST_F(RefreshTest, AWholeDisplayWindowIsClearedAtOnce) {
    // Five lines of this window would need clearing if the window above did not cover them. Its
    // own background also differs from the default, so it could not share the clear by accident.
    ScreenRecord* under = show(ScreenBuilder("under", 5, 20).background(B_BLUE | WHITE).build(), 4, 3);
    ScreenRecord* whole = show(ScreenBuilder("whole", 24, 80).build(), 0, 0);
    sm_flush();
    dsp_window_repaint_mark(under);
    dsp_window_repaint_mark(whole);
    clear_record();
    sm_flush();
    EXPECT_EQ(controls_of(TIO_C_CLEAR_DISPLAY), 1);
    EXPECT_EQ(controls_of(TIO_C_CLEAR_RUN), 0);
    EXPECT_EQ(controls_of(TIO_C_CLEAR_LINE), 0);
    // The request of the covered window is used up as well, although nothing was sent for it.
    // Otherwise it would be cleared at the next flush, over the top of what is shown by then.
    EXPECT_EQ(under->flags & SCR_REPAINT_WINDOW, 0u);
    EXPECT_EQ(whole->flags & SCR_REPAINT_WINDOW, 0u);
}

// On a text field of a check-box style group with a CKBOX attribute the cursor
// stands the mark's offset left of the text, on the mark.
TEST_F(RefreshTest, TheCursorStandsOnTheSelectionMarkOfACheckBoxGroup) {
    // The text of field "a" starts at display column 1 + 5 = 6. With the offset of 2 the mark is
    // at column 4.
    struct Case {
        const char* what;
        int group_flags;
        bool ckbox;
        int column;
    };
    // Both the box flag and the offset attribute are needed. With just one of them the cursor
    // stays at the start of the text, column 6.
    const Case cases[] = {
        {"a check-box group with its CKBOX offset", GP_BOX, true, 4},
        {"without CKBOX", GP_BOX, false, 6},
        {"a group without boxes", 0, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("f", 10, 30);
        b.field("a", 2, 5, 5).field("b", 3, 5, 5).group("g", c.group_flags, {1, 2});
        if (c.ckbox) b.attr_bytes(GP_ATTR_CKBOX, {2});
        show(b.build(), 1, 1);
        ASSERT_EQ(sm_gofield(1), 0);
        sm_flush();
        EXPECT_EQ(term_.cursor().row, 3);
        EXPECT_EQ(term_.cursor().column, c.column);
    }
}

// A screen whose cursor row is 255 has its cursor on the status line, at the
// status line's cursor position.
TEST_F(RefreshTest, CursorRow255IsTheStatusLinesPosition) {
    ScreenRecord* s = show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).build(), 1, 1);
    sm_flush();
    // The position is kept apart from the screen. With the line at 255 the screen's own column,
    // set to 0 below, is not used and the cursor goes to 12.
    crs_status_position_set(12);
    s->cursor_line = 255;
    s->cursor_column = 0;
    sm_flush();
    EXPECT_EQ(term_.cursor().row, 24);
    EXPECT_EQ(term_.cursor().column, 12);
    // The next test would otherwise start with the status line's cursor at 12.
    crs_status_position_set(0);
}

// sm_m_flush writes the status line only: form lines stay dirty for the next
// flush.
TEST_F(RefreshTest, AMessageFlushWritesOnlyTheStatusLine) {
    show(ScreenBuilder("f", 10, 30).field("a", 2, 2, 5).build(), 1, 1);
    sm_flush();
    clear_record();
    sm_putfield(1, "abc");
    sm_d_msg_line("message", 0);
    // The count is taken before the call, so that the check below shows a flush of the terminal
    // itself and not only spans waiting to go out.
    const int flushes = term_.flushes();
    sm_m_flush();
    EXPECT_EQ(written(spans_, 3), "none");
    EXPECT_NE(written(spans_, 24), "none");
    EXPECT_GT(term_.flushes(), flushes);
    EXPECT_EQ(term_.line(24).substr(0, 7), "message");
    // The field's mark has survived the message flush and is written now, with the same cells as
    // if there had been no message between.
    sm_flush();
    EXPECT_EQ(written(spans_, 3), "3..7");
}

// The status line's attribute word with bit 3 makes every attribute change
// take a column, so that a line starting in another attribute begins with a
// blank.
TEST_F(RefreshTest, LineLayoutAttributeChangesTakeAColumnFromTheStart) {
    TextLayout layout = txt_layout_begin("%A27;ab", LAYOUT_STATUS | LAYOUT_ATTR_TAKES_COLUMN, WHITE, 0xFFFF);
    char chars[8];
    uint32_t attributes[8];
    txt_layout_line(&layout, chars, attributes, 4);
    // The change comes before the first letter and takes column 0. The letters follow in columns 1
    // and 2, and the last column is filled.
    EXPECT_EQ(std::string(chars, 4), " ab ");
    EXPECT_EQ(attributes[1], UNDERLN | WHITE);
}

}  // namespace

namespace {

// The attribute words of the video file are the inquiry words I_LMASK and
// I_AMASK, their companion bytes I_LFLAGS and I_AFLAGS; the masks decide
// which attributes are sent to the terminal.
TEST_F(RefreshTest, TheVideoAttributeWordsAreInquiryWordsThatMaskTheOutput) {
    VideoFileContent video = display_test::test_video();
    // Byte 8 of each entry is the companion byte that I_LFLAGS and I_AFLAGS return. Two different
    // values are used, so that a mix-up of the entries would show.
    video.entries[VID_ATTRIBUTES][8] = 0x02;
    video.entries[VID_COLOURS][8] = 0x04;
    display_test::load_video(video);
    EXPECT_EQ(sm_inquire(I_LMASK), 0x38f8);
    EXPECT_EQ(sm_inquire(I_AMASK), 0x8707);
    EXPECT_EQ(sm_inquire(I_LFLAGS), 0x02);
    EXPECT_EQ(sm_inquire(I_AFLAGS), 0x04);
    // Without UNDERLN in the mask no underline is sent.
    const int mask = sm_iset(I_LMASK, 0x38f8 & ~UNDERLN);
    attributes_.clear();
    dsp_attr_put(UNDERLN | RED | B_BLUE);
    // The attribute is still sent, but as two strings instead of three: the mask takes out a
    // single string and does not suppress the change.
    ASSERT_EQ(attributes_.size(), 1u);
    EXPECT_EQ(strings_of(attributes_[0]), (std::vector<std::string>{"\x1b[31m", "\x1b[44m"}));
    sm_iset(I_LMASK, mask);
    // The same word as before goes out again, although a repeated word is normally not sent. With
    // the underline back in the mask, what the terminal has to show is no longer the same.
    dsp_attr_put(UNDERLN | RED | B_BLUE);
    ASSERT_EQ(attributes_.size(), 2u);
    EXPECT_EQ(strings_of(attributes_[1]), (std::vector<std::string>{"\x1b[4m", "\x1b[31m", "\x1b[44m"}));
}

}  // namespace
