// The caret against the recording fake driver: what a caret pass sends for
// the requests noted since the last one, which value changes place the caret
// again, the placement block, the resync of list boxes in windows below, and
// the busy cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interaction/keyhandler.h"
#include "interaction/scrollstore.h"
#include "interaction/selgroup.h"
#include "interaction/wordwrap.h"
#include "pi/picaret.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "platform/tty_protocol.h"
#include "sm_checks.h"
#include "sm_display.h"
#include "sm_input.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "support/fakepicaret.h"
#include "support/fakepiedit.h"
#include "support/piarray_fixture.h"

namespace {

using ost_test::FakePiCall;
using ost_test::ScreenBuilder;

// Field numbers of the test screen (16 lines of 40 columns).
constexpr int kLeft = 1;      // line 2, columns 2-7
constexpr int kRight = 2;     // line 2, columns 20-25
constexpr int kBelow = 3;     // line 4, columns 2-7
constexpr int kJustified = 4;  // line 5, columns 20-27, right-justified
// Field numbers follow the order of the b.field calls in layout(), and an array takes one number
// per element. The list's three elements use 5 to 7, so the next array starts at 8. A field added
// in the middle of layout() shifts the constants after it.
constexpr int kList = 5;      // 5-7: a list box of three elements from line 7
constexpr int kWrap = 8;      // 8-10: a word-wrapped text of three lines from line 11

// What is recorded of the caret as it stands: field, line, column, the window it was placed in,
// and the state bits. wanted() is the other half, the requests a later pass compares with this
// record.
PiCaretState& caret() { return *pi_globals().caret_state; }
PiCaretRequest& wanted() { return pi_globals().update_registry->caret; }
PiFieldScrollRequest& scroll() { return pi_globals().update_registry->field_scroll; }
// The mark a note leaves for the next pass. It does not promise a placement: with a kept
// selection, or a form opened in the caret's own window, the mark is set and the pass still places
// nothing.
bool caret_marked() { return (scroll().flags & PI_SCROLL_CARET) != 0; }

// These records are global and outlive a test, so they are emptied by hand. The mouse report is
// among them because the placement flags are built from it as well.
void clear_caret() {
    caret() = {};
    wanted() = {};
    scroll() = {};
    pi_globals().mouse_state->last_report = {};
}

class CaretTest : public ost_test::PiArrayFixture {
protected:
    void SetUp() override {
        clear_caret();
        ost_test::decode_caret_ops(fake);
    }
    void TearDown() override {
        // The base teardown goes first, so that whatever it notes while taking the screen down is
        // wiped by clear_caret() and cannot reach the next test.
        PiArrayFixture::TearDown();
        clear_caret();
        // Insert mode is kept outside the caret records, so clear_caret() does not reset it. A
        // test that stops at a failed ASSERT could leave it on, and that changes the position sent
        // for right-justified fields.
        sm_iset(I_INSMODE, 0);
    }

    static ScreenBuilder layout() {
        ScreenBuilder b("caret", 16, 40);
        b.field("left", 2, 2, 6);
        b.field("right", 2, 20, 6);
        b.field("below", 4, 2, 6);
        b.field("justified", 5, 20, 8).protect(PROT_RTJUST);
        b.field("list", 7, 2, 10).array(3).widget(WT_LIST_BOX);
        b.field("notes", 11, 2, 10).array(3).wordwrap();
        return b;
    }

    void open_all() {
        open(layout());
        // One call per array is enough: its elements share the display made for the first one, so
        // kList and kWrap stand for three fields each.
        for (int n : {kLeft, kRight, kBelow, kJustified, kList, kWrap}) make(n);
    }

    // Puts the cursor at the offset of a field and lets a pass place the
    // caret there; the log is cleared afterwards.
    void place_at(int field_number, int offset) {
        // A failed ASSERT returns from this helper but not from the test that called it, so the
        // checks after it may fail as well.
        ASSERT_EQ(sm_off_gofield(field_number, offset), 0);
        // The refresh makes the pass place the caret even if it already stands there. The pass
        // uses the request up, so no refresh is left over for the test itself.
        pi_caret_refresh();
        pi_caret_sync();
        fake.clear_log();
        scroll().flags = 0;
    }

    PiFieldDisplay* display(int field_number) { return pi_elem_display(element(field_number)); }

    // Counts since the last clear_log(), so the log has to be cleared between two steps that are
    // counted separately.
    size_t placements() const { return fake.calls_of(PI_OP_CARET_PLACE).size(); }
};

// ---- Visibility and shape -----------------------------------------------------

TEST_F(CaretTest, AVisibilityAlreadyShownSendsNothingButThePlacement) {
    open_all();
    place_at(kLeft, 0);
    // place_at() sends no visibility request, so the bit is set by hand. The request for 1 then
    // matches the recorded state, and no visibility operation is expected.
    caret().flags |= PI_CARET_SHOWN;
    EXPECT_EQ(pi_control_dispatch(PI_CTL_CARET_VISIBLE, 1, nullptr), 0);
    pi_caret_sync();
    // 2048 also asks for a full refresh, so the caret is placed again.
    EXPECT_EQ(fake.ops(), (std::vector<int>{PI_OP_CARET_PLACE, PI_OP_GRID_CARET_PASS}));
    EXPECT_EQ(fake.calls_of(PI_OP_GRID_CARET_PASS).back().object, screen);

    // Hiding it is a change: sent, and the state follows the driver.
    fake.clear_log();
    pi_caret_request_visible(0);
    pi_caret_sync();
    EXPECT_EQ(fake.ops(), (std::vector<int>{PI_OP_CARET_VISIBLE, PI_OP_CARET_PLACE, PI_OP_GRID_CARET_PASS}));
    EXPECT_EQ(fake.calls_of(PI_OP_CARET_VISIBLE).back().arg, 0);
    EXPECT_EQ(caret().flags & PI_CARET_SHOWN, 0);
}

TEST_F(CaretTest, ARefusedChangeIsSentAgainOnlyWhenAskedAgain) {
    struct Case {
        const char* what;
        int (*ask)(int);
        int op;
        int32_t state_bit;
    };
    const Case cases[] = {
        {"visibility", pi_caret_request_visible, PI_OP_CARET_VISIBLE, PI_CARET_SHOWN},
        {"shape", pi_caret_request_insert, PI_OP_CARET_SHAPE, PI_CARET_INSERT_SHAPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_caret();
        fake.clear_log();
        // A nonzero answer from the driver is a refusal. The request is used up all the same, but
        // the state bit stays clear, so the record keeps to what the driver really shows.
        fake.answer(c.op, 1);
        c.ask(1);
        pi_caret_sync();
        EXPECT_EQ(fake.calls_of(c.op).size(), 1u);
        EXPECT_EQ(caret().flags & c.state_bit, 0);
        // Not asked again: not sent again.
        pi_caret_sync();
        EXPECT_EQ(fake.calls_of(c.op).size(), 1u);
        // Asked again, and taken this time.
        fake.forget(c.op);
        // With the refusal forgotten, the same request goes out a second time. It is not taken for
        // a repeat, because the refused one never reached the state bit.
        c.ask(1);
        pi_caret_sync();
        ASSERT_EQ(fake.calls_of(c.op).size(), 2u);
        EXPECT_EQ(fake.calls_of(c.op).back().arg, 1);
        EXPECT_NE(caret().flags & c.state_bit, 0);
        EXPECT_EQ(fake.ops().back(), PI_OP_GRID_CARET_PASS);
    }
}

TEST_F(CaretTest, EveryPassEndsWithTheGridCaretOperation) {
    // With no screen open there is nothing to place, yet the closing operation still goes to the
    // driver, with a null pointer instead of a screen.
    ASSERT_EQ(xi_screen_current(), nullptr);
    pi_caret_sync();
    ASSERT_EQ(fake.ops(), (std::vector<int>{PI_OP_GRID_CARET_PASS}));
    EXPECT_EQ(fake.calls().back().data, nullptr);

    open_all();
    place_at(kLeft, 2);
    // Nothing asked: the pass sends only its end, with the current screen.
    pi_caret_sync();
    ASSERT_EQ(fake.ops(), (std::vector<int>{PI_OP_GRID_CARET_PASS}));
    EXPECT_EQ(fake.calls().back().object, screen);
    // The result of the closing operation becomes the result of the whole pass: the driver answers
    // 7 and pi_caret_sync() returns 7.
    fake.answer(PI_OP_GRID_CARET_PASS, 7);
    EXPECT_EQ(pi_caret_sync(), 7);
}

// ---- Notes ----------------------------------------------------------------------

TEST_F(CaretTest, AValueChangeMovesTheCaretOnlyUnderIt) {
    struct Case {
        const char* what;
        int caret_field;
        int offset;
        int changed;
        bool placed;
    };
    // The column is the field's first column plus the offset. Offset 1 in kRight is column 21,
    // beyond kLeft, which ends at 7; offset 3 in kLeft is column 5, before kRight, which starts at
    // 20. Sharing the line is therefore not enough to move the caret.
    const Case cases[] = {
        {"the caret's own field", kRight, 1, kRight, true},
        {"a field on another line", kLeft, 3, kBelow, false},
        {"a field wholly left of the caret column", kRight, 1, kLeft, false},
        {"a field wholly right of the caret column", kLeft, 3, kRight, false},
        {"the caret just past the field's end", kLeft, 5, kLeft, true},
    };
    open_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place_at(c.caret_field, c.offset);
        EXPECT_EQ(pi_caret_note_change(PI_CTL_DISPLAY_RANGE, display(c.changed)), 0);
        // Here the decision falls when the change is noted: without the mark the pass that follows
        // has nothing to place.
        EXPECT_EQ(caret_marked(), c.placed);
        pi_caret_sync();
        EXPECT_EQ(placements(), c.placed ? 1u : 0u);
    }
}

TEST_F(CaretTest, AValueChangeUnderAKeptSelectionOfAWrappedFieldLeavesIt) {
    struct Case {
        const char* what;
        int field;
        bool keep;
        bool selection;
        bool placed;
    };
    // Three things must come together to hold the caret back: a word-wrapped field, the keep flag
    // and an existing selection. The other rows each take away one of them, and the caret is
    // placed again.
    const Case cases[] = {
        {"word-wrapped, kept selection", kWrap, true, true, false},
        {"word-wrapped, selection not kept", kWrap, false, true, true},
        {"word-wrapped, no selection", kWrap, true, false, true},
        {"not word-wrapped, kept selection", kLeft, true, true, true},
    };
    open_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place_at(c.field, 1);
        pi_caret_set_keep_selection(c.keep ? 1 : 0);
        // The fake's answer stands for the edit control: nonzero means that it has a selection.
        fake.answer(PI_OP_SELECTION_GET, c.selection ? 1 : 0);
        pi_caret_note_change(PI_CTL_DISPLAY_RANGE, display(c.field));
        // The mark is set in all four cases, so the kept selection is weighed in the pass and not
        // when the change is noted. The pass also leaves the keep flag as it was.
        EXPECT_TRUE(caret_marked());
        pi_caret_sync();
        EXPECT_EQ(placements(), c.placed ? 1u : 0u);
        EXPECT_EQ(pi_caret_keep_selection(), c.keep ? 1 : 0);
    }
}

TEST_F(CaretTest, OccurrencesInsertedOrDeletedMoveTheCaretOnlyInItsOwnWindowAndField) {
    struct Case {
        const char* what;
        int op;
        int caret_field;
        bool forget_owner;
        bool kept_selection;
        bool marked;
        bool refresh;
    };
    // The last two columns differ for the kept selection: the change is marked, but no full
    // refresh is requested. In the two rows before it neither is set, since the field or the
    // window is not the caret's.
    const Case cases[] = {
        {"inserted in the caret's field", 1798, kList, false, false, true, true},
        {"deleted in the caret's field", 1799, kList, false, false, true, true},
        {"the cursor in another field", 1798, kLeft, false, false, false, false},
        {"a window the caret was not placed in", 1798, kList, true, false, false, false},
        {"a selection to be kept", 1799, kList, false, true, true, false},
    };
    open_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pass inside place_at() also uses up the refresh flag left by the case before, so the
        // flag checked below comes from this case.
        place_at(c.caret_field, 0);
        // place_at() has just recorded the current window as the owner. Zero makes the record
        // differ from it, as if the caret had been placed elsewhere.
        if (c.forget_owner) caret().owner_window = 0;
        pi_caret_set_keep_selection(c.kept_selection ? 1 : 0);
        fake.answer(PI_OP_SELECTION_GET, c.kept_selection ? 1 : 0);
        EXPECT_EQ(pi_caret_note_change(c.op, display(kList)), 0);
        EXPECT_EQ(caret_marked(), c.marked);
        EXPECT_EQ((wanted().flags & PI_CARET_REQ_REFRESH) != 0, c.refresh);
    }
    pi_caret_set_keep_selection(0);
}

TEST_F(CaretTest, WithoutACurrentScreenACursorMoveRecordsOnlyItsPlace) {
    ASSERT_EQ(xi_screen_current(), nullptr);
    // Line first, then column. Without a screen these cannot be matched to a field, so field and
    // position are noted as -1 and the next pass gets no mark.
    TioPosition at{3, 7};
    EXPECT_EQ(pi_control_dispatch(PI_CTL_CARET_NOTE_CHANGE, 0, &at), 0);
    EXPECT_EQ(wanted().line, 3);
    EXPECT_EQ(wanted().column, 7);
    EXPECT_EQ(wanted().field, -1);
    EXPECT_EQ(wanted().position, -1);
    EXPECT_EQ(wanted().flags, PI_CARET_REQ_MOVED);
    EXPECT_FALSE(caret_marked());
}

TEST_F(CaretTest, ACursorMoveIsMarkedWhenItChangesWhereTheCaretIs) {
    open_all();
    place_at(kLeft, 3);
    ASSERT_EQ(sm_off_gofield(kBelow, 1), 0);
    TioPosition at{4, 3};
    pi_caret_note_change(PI_CTL_CARET_NOTE_CHANGE, &at);
    EXPECT_TRUE(caret_marked());
    EXPECT_EQ(wanted().field, kBelow);
    EXPECT_EQ(wanted().position, 1);
    // The same place again changes nothing.
    scroll().flags = 0;
    // No pass has run since the first note, so the caret is still recorded in kLeft. The second
    // note counts as no change because it equals the pending request, not because the caret is
    // there.
    pi_caret_note_change(PI_CTL_CARET_NOTE_CHANGE, &at);
    EXPECT_FALSE(caret_marked());
    // The pass places the caret, which then is where the request says.
    pi_caret_sync();
    // The mark was cleared above and the caret is placed all the same: a pending move to a place
    // other than the recorded one is enough for the pass.
    EXPECT_EQ(placements(), 1u);
    EXPECT_EQ(caret().field, kBelow);
    EXPECT_EQ(caret().line, 4);
    EXPECT_EQ(caret().column, 3);
    EXPECT_EQ(caret().owner_window, xi_screen_window_id(screen));
    EXPECT_EQ(wanted().flags & (PI_CARET_REQ_MOVED | PI_CARET_REQ_REFRESH), 0);
    // A move noted to where the caret already stands places nothing.
    fake.clear_log();
    // This time the target equals the record, so the pass drops the move without a placement.
    pi_caret_note_change(PI_CTL_CARET_NOTE_CHANGE, &at);
    pi_caret_sync();
    EXPECT_EQ(placements(), 0u);
}

TEST_F(CaretTest, AFullRefreshLetsOnlyCursorNotesThrough) {
    open_all();
    place_at(kLeft, 0);
    pi_caret_refresh();
    // With a refresh pending this note is dropped and its flag is not set. The cursor note below
    // must still get through, or the request would keep an outdated line and column.
    pi_caret_note_change(768, screen);
    EXPECT_EQ(wanted().flags & PI_CARET_REQ_WINDOW, 0);
    TioPosition at{4, 4};
    pi_caret_note_change(PI_CTL_CARET_NOTE_CHANGE, &at);
    EXPECT_EQ(wanted().line, 4);
    EXPECT_NE(wanted().flags & PI_CARET_REQ_MOVED, 0);
}

TEST_F(CaretTest, AFormOpenedOrClosedPlacesTheCaretOnlyWhenTheWindowChanged) {
    open_all();
    place_at(kLeft, 2);
    for (int op : {PI_CTL_FORM_OPEN, PI_CTL_FORM_CLOSE}) {
        SCOPED_TRACE(op);
        // The caret already stands in the current screen's window.
        scroll().flags = 0;
        pi_caret_note_change(op, screen);
        EXPECT_TRUE(caret_marked());
        // The mark alone does not decide here. The pass compares the window the caret was last
        // placed in with the current screen's, and place_at() has made them equal.
        pi_caret_sync();
        EXPECT_EQ(placements(), 0u);
        // Placed last in another window: placed here again.
        caret().owner_window = xi_screen_window_id(screen) + 1;
        // The id plus one is just a value that differs from the current window's. The placement
        // writes the right id back, so the second operation in the loop starts from the same state
        // as the first.
        pi_caret_note_change(op, screen);
        pi_caret_sync();
        EXPECT_EQ(placements(), 1u);
        EXPECT_EQ(caret().owner_window, xi_screen_window_id(screen));
        fake.clear_log();
    }
}

// ---- Placement -------------------------------------------------------------------

TEST_F(CaretTest, ThePlacementBlock) {
    struct Case {
        const char* what;
        int field;
        int offset;
        bool insert;
        int kind;
        int display_field;
        std::vector<int64_t> values;  // flags, occurrence, position, wrap offset
    };
    // An element is sent as the whole array's display plus an occurrence, counted from 1; a plain
    // field has occurrence 0. In insert mode a right-justified field's position goes one further,
    // so offset 2 is sent as 3. For the wrapped text, "hello world" does not fit in 10 columns and
    // "world" starts at offset 6, so offset 1 on that line gives a wrap offset of 6 + 1 = 7.
    const Case cases[] = {
        {"a single-line text", kLeft, 3, false, PI_WK_SINGLE_LINE_TEXT, kLeft, {0, 0, 3, 0}},
        {"a list box's second element", kList + 1, 2, false, PI_WK_LIST_BOX, kList,
         {PI_PLACE_WHOLE_ARRAY, 2, 2, 0}},
        {"right-justified in overtype", kJustified, 2, false, PI_WK_SINGLE_LINE_TEXT, kJustified, {0, 0, 2, 0}},
        {"right-justified in insert mode", kJustified, 2, true, PI_WK_SINGLE_LINE_TEXT, kJustified, {0, 0, 3, 0}},
        {"not right-justified in insert mode", kLeft, 2, true, PI_WK_SINGLE_LINE_TEXT, kLeft, {0, 0, 2, 0}},
        {"the second line of a wrapped text", kWrap + 1, 1, false, PI_WK_MULTILINE_TEXT, kWrap,
         {PI_PLACE_WHOLE_ARRAY, 2, 1, 7}},
    };
    open_all();
    WrapBuffer* notes = ww_buffer_of(field(kWrap));
    ASSERT_NE(notes, nullptr);
    std::string text = "hello world";
    ww_store_call(notes, WRAP_INSERT, text.data(), static_cast<int>(text.size()), 0);
    // The text has to be broken into lines before the caret goes to the second one, since the wrap
    // offset expected below depends on where that line begins.
    ww_reflow_all(notes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_log();
        ASSERT_EQ(sm_off_gofield(c.field, c.offset), 0);
        sm_iset(I_INSMODE, c.insert ? 1 : 0);
        // Called directly, without a request or a pass, so the result depends just on the cursor,
        // the field and the insert mode set above.
        EXPECT_EQ(pi_caret_place(screen, c.field), 0);
        ASSERT_EQ(placements(), 1u);
        const FakePiCall placed = fake.calls_of(PI_OP_CARET_PLACE).back();
        EXPECT_EQ(placed.arg, c.kind);
        EXPECT_EQ(placed.object, display(c.display_field));
        EXPECT_EQ(placed.values, c.values);
        EXPECT_EQ(caret().field, c.field);
        // The record follows the screen's cursor and not the position sent. In the right-justified
        // insert case 3 goes to the driver, while the recorded column is still that of the cursor
        // at offset 2.
        EXPECT_EQ(caret().line, xi_screen_inquire(screen, SC_CLINE));
        EXPECT_EQ(caret().column, xi_screen_inquire(screen, SC_CCOLM));
    }
}

TEST_F(CaretTest, ThePlacementFlagsCarryThePendingRequestsAndTheMouse) {
    open_all();
    ASSERT_EQ(sm_off_gofield(kLeft, 0), 0);
    caret().flags = PI_CARET_SHOWN | PI_CARET_INSERT_SHAPE;
    // No pass runs before the placement, so both requests are still pending. The block then
    // carries two things for visibility and shape alike: the current state and the fact that a
    // change is waiting.
    wanted().flags = PI_CARET_REQ_VISIBILITY | PI_CARET_REQ_SHAPE;
    // One nonzero member of the last mouse report is enough to raise the mouse flag.
    pi_globals().mouse_state->last_report.right = 1;
    pi_caret_place(screen, kLeft);
    ASSERT_EQ(placements(), 1u);
    EXPECT_EQ(fake.calls_of(PI_OP_CARET_PLACE).back().values.front(),
              PI_PLACE_MOUSE_ACTIVE | PI_PLACE_VISIBILITY_PENDING | PI_PLACE_SHOWN | PI_PLACE_SHAPE_PENDING |
                  PI_PLACE_INSERT);
}

TEST_F(CaretTest, WithoutADisplayNothingIsSentButTheCaretIsRecorded) {
    open(layout());  // no arrays made: no displays
    ASSERT_EQ(sm_off_gofield(kBelow, 2), 0);
    // The missing display is not an error: the call returns 0 and still updates the record, which
    // later passes compare with.
    EXPECT_EQ(pi_caret_place(screen, kBelow), 0);
    EXPECT_EQ(placements(), 0u);
    EXPECT_EQ(caret().field, kBelow);
    EXPECT_EQ(caret().line, xi_screen_inquire(screen, SC_CLINE));
    EXPECT_EQ(caret().column, xi_screen_inquire(screen, SC_CCOLM));
}

TEST_F(CaretTest, AScreenInEditModeGetsNoPlacement) {
    open_all();
    place_at(kLeft, 2);
    screen->flags |= SCR_EDIT_MODE;
    pi_caret_refresh();
    pi_caret_sync();
    // Taken back before the checks, so that the teardown meets an ordinary screen.
    screen->flags &= ~SCR_EDIT_MODE;
    EXPECT_EQ(placements(), 0u);
    // place_at() had recorded field 1. The pass not only skips the placement but also resets the
    // recorded field to 0.
    EXPECT_EQ(caret().field, 0);
}

TEST_F(CaretTest, ACaretComingToAFieldThatSelectsOnEntrySelectsItsText) {
    ost_test::FakePiEdit edit(fake);
    ScreenBuilder b("entry", 6, 30);
    b.field("name", 2, 2, 8).edit(EDIT_CLRINP).value(1, "abc");
    b.field("other", 4, 2, 8).value(1, "xyz");
    open(b);
    make(1);
    make(2);
    struct Case {
        const char* what;
        int field;
        bool selects;
    };
    const Case cases[] = {
        {"clears on input", 1, true},
        {"a plain field", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_log();
        // The first case leaves the keep flag at 1, as checked below, so it is cleared here or the
        // plain field would inherit it.
        pi_caret_set_keep_selection(0);
        ASSERT_EQ(sm_off_gofield(c.field, 0), 0);
        // Stands for the cursor entering the field. It has to be set while the pass runs, and it
        // is cleared afterwards so that it does not reach the next case.
        inp_select_flag_set();
        pi_caret_refresh();
        pi_caret_sync();
        inp_select_flag_clear();
        EXPECT_EQ(placements(), 1u);
        const auto sets = fake.calls_of(PI_OP_SELECTION_SET);
        if (!c.selects) {
            EXPECT_TRUE(sets.empty());
            EXPECT_EQ(pi_caret_keep_selection(), 0);
            continue;
        }
        // The selection covers the stored text and not the field's width: "abc" in a field of 8
        // gives an end of 3. Making it also turns on the keep flag.
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets.front().object, display(1));
        // first occurrence, start, last occurrence, end
        EXPECT_EQ(std::vector<int64_t>(sets.front().values.begin() + 1, sets.front().values.begin() + 5),
                  (std::vector<int64_t>{0, 0, 0, 3}));
        EXPECT_EQ(pi_caret_keep_selection(), 1);
        // The text is selected before the caret is placed over it.
        const std::vector<int> ops = fake.ops();
        const auto set_at = std::find(ops.begin(), ops.end(), PI_OP_SELECTION_SET);
        const auto placed_at = std::find(ops.begin(), ops.end(), PI_OP_CARET_PLACE);
        EXPECT_LT(set_at, placed_at);
    }
}

// ---- List boxes in windows below ---------------------------------------------------

class CaretListTest : public CaretTest {
protected:
    void SetUp() override {
        CaretTest::SetUp();
        // The option outlives the test, so its value is read first without changing it and put
        // back in TearDown().
        saved_option_ = sm_option(LISTBOX_SELECTION, OPTION_READ_ONLY);
        sm_option(LISTBOX_SELECTION, 1);
    }
    void TearDown() override {
        sm_option(LISTBOX_SELECTION, saved_option_);
        CaretTest::TearDown();
    }

    // The list box's bottom screen with the cursor on an occurrence, and a
    // plain screen above it.
    void open_below(int occurrence, int group_flags) {
        // The list is the first field, so its field numbers 1 to 3 are also its occurrence
        // numbers. Occurrence 1 starts out selected; GP_SINGLE allows one choice, flags of 0 allow
        // many.
        ScreenBuilder b("below", 10, 40);
        b.field("choice", 2, 2, 10).array(3).widget(WT_LIST_BOX).selected({1});
        b.group("g", group_flags, {1});
        open(b);
        make(1);
        ASSERT_EQ(sm_off_gofield(occurrence, 0), 0);
        // The push makes the new screen current, while the fixture's "screen" goes on naming the
        // one with the list. Lookups through display() therefore still reach the lower screen.
        top_ = stack.push(ScreenBuilder("top", 5, 20).field("x", 1, 1, 4).build());
        ASSERT_EQ(xi_screen_current(), top_);
    }

    int selected_below(int field_number) {
        // grp_is_selected() takes a field number and no screen, so the lower screen is made
        // current for the query and the selection is undone before returning.
        sm_fake_wselect(screen);
        const int selected = grp_is_selected(field_number, 0);
        sm_fake_wselect(nullptr);
        return selected;
    }

    ScreenRecord* top_ = nullptr;
    int saved_option_ = 0;
};

TEST_F(CaretListTest, TheCurrentOccurrenceOfAOneOfListBelowIsSelected) {
    open_below(2, GP_SINGLE);
    ASSERT_EQ(selected_below(2), 0);
    pi_caret_refresh();
    pi_caret_sync();
    EXPECT_EQ(selected_below(2), 1);
    // In a group of one choice, selecting occurrence 2 also takes the selection away from
    // occurrence 1.
    EXPECT_EQ(selected_below(1), 0);
    ASSERT_EQ(placements(), 1u);
    EXPECT_EQ(fake.calls_of(PI_OP_CARET_PLACE).front().object, display(1));
    EXPECT_EQ(fake.calls_of(PI_OP_CARET_PLACE).front().values[1], 2);  // the occurrence
    // The pass has to work on the lower screen to do this, and must leave the top one current
    // again.
    EXPECT_EQ(xi_screen_current(), top_);
}

TEST_F(CaretListTest, OtherListsBelowAreLeftAlone) {
    struct Case {
        const char* what;
        int occurrence;
        int group_flags;
        bool refresh;
    };
    // Each row drops one condition of the resync: the occurrence not being selected yet, the group
    // allowing one choice, or the full refresh being requested.
    const Case cases[] = {
        {"already selected", 1, GP_SINGLE, true},
        {"a list of many choices", 2, 0, true},
        {"no full refresh asked", 2, GP_SINGLE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_below(c.occurrence, c.group_flags);
        // Compared with the state before rather than with a fixed value, since the first case
        // starts selected and the other two do not.
        const int before = selected_below(c.occurrence);
        fake.clear_log();
        if (c.refresh) pi_caret_refresh();
        pi_caret_sync();
        EXPECT_EQ(selected_below(c.occurrence), before);
        EXPECT_EQ(placements(), 0u);
        EXPECT_EQ(xi_screen_current(), top_);
        stack.pop();
        // Named with its class on purpose: the override would also restore the list box option,
        // which the next case still needs. It runs between the two pops, while the screen that
        // owns the displays still exists.
        PiArrayFixture::TearDown();
        stack.pop();
        // That screen has just been popped, so the pointer is cleared before the teardown after
        // the test can use it.
        screen = nullptr;
    }
}

// ---- Busy cursor -----------------------------------------------------------------

TEST_F(CaretTest, ABusyCursorUntilTheNextWaitGoesOffThere) {
    // Mode 2 is kept in the state bits, but the driver knows just on and off and gets 1. The query
    // below likewise answers 1 and not 2.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_BUSY_CURSOR, 2, nullptr), 0);
    ASSERT_EQ(fake.calls_of(PI_OP_WAIT_CURSOR).size(), 1u);
    EXPECT_EQ(fake.calls_of(PI_OP_WAIT_CURSOR).back().arg, 1);
    EXPECT_EQ((caret().flags & PI_CARET_BUSY_MASK) >> PI_CARET_BUSY_SHIFT, 2);
    // A query sends nothing and reports the mode as on.
    EXPECT_EQ(pi_busy_cursor_set(-1), 1);
    EXPECT_EQ(fake.calls_of(PI_OP_WAIT_CURSOR).size(), 1u);

    fake.clear_log();
    // The wait switches the cursor off after a first pump and before the second, so it is gone by
    // the time the program really waits.
    pi_wait_input(0);
    EXPECT_EQ(fake.ops({PI_OP_PUMP, PI_OP_WAIT_CURSOR}),
              (std::vector<int>{PI_OP_PUMP, PI_OP_WAIT_CURSOR, PI_OP_PUMP}));
    EXPECT_EQ(fake.calls_of(PI_OP_WAIT_CURSOR).back().arg, 0);
    EXPECT_EQ(pi_busy_cursor_set(-1), 0);
}

TEST_F(CaretTest, ABusyCursorSwitchedOnStaysOnAcrossWaits) {
    EXPECT_EQ(pi_busy_cursor_set(1), 0);
    EXPECT_EQ(fake.calls_of(PI_OP_WAIT_CURSOR).back().arg, 1);
    fake.clear_log();
    // Release ends mode 2 but leaves mode 1 alone. The next call shows that pi_busy_cursor_set()
    // returns the setting it replaces: 1 here, 0 at the first call.
    pi_busy_cursor_release();
    EXPECT_TRUE(fake.calls_of(PI_OP_WAIT_CURSOR).empty());
    EXPECT_EQ(pi_busy_cursor_set(0), 1);
    EXPECT_EQ(fake.calls_of(PI_OP_WAIT_CURSOR).back().arg, 0);
}

}  // namespace

namespace {

// What the screen manager's own calls bring to the driver once the
// presentation layer's control hook is installed: each call goes through the
// hook as the screen manager issues it (the cursor's changes when the display
// is brought out, whose sync pass ends with the caret pass).
TEST_F(CaretTest, TheScreenManagersCallsReachTheCaretAndTheBusyCursor) {
    open_all();
    place_at(kLeft, 0);
    // Until this hook is set, the screen manager's calls do not come to the caret by themselves,
    // which is why the other tests call it directly.
    const ControlHook saved = xi_set_control_hook(pi_control_dispatch);
    // A known start whatever earlier tests left: the cursor shown and the
    // insert mode off, on the screen manager's side and on the driver's.
    for (void (*settle)() : {+[] { sm_c_off(); }, +[] { sm_c_on(); }, +[] { sm_iset(I_INSMODE, 1); },
                             +[] { sm_iset(I_INSMODE, 0); }}) {
        // Both settings are switched to the opposite and back, because setting a value that
        // already holds might send nothing. The flush after each step carries it to the driver
        // before the next one can cancel it out. The plus signs turn the lambdas into plain
        // function pointers, giving the list a single type.
        settle();
        sm_flush();
    }
    struct Case {
        const char* what;
        void (*act)();
        int op;        // driver operation sent, 0 none
        int arg;       // its argument (for 2819 the field number placed)
        int busy_mode; // busy mode stored after the call
    };
    // The order matters: insert mode goes on before off, and the cursor is hidden before it is
    // shown, so that each of these calls is a change. Asking for the state that already holds
    // would send no operation, and one is expected.
    const Case cases[] = {
        {"busy cursor on", [] { sm_delay_cursor(SM_BUSY_CURSOR); }, PI_OP_WAIT_CURSOR, 1, 1},
        {"busy cursor off", [] { sm_delay_cursor(SM_DEFAULT_CURSOR); }, PI_OP_WAIT_CURSOR, 0, 0},
        {"busy cursor shown at once", [] { sm_delay_cursor(SM_TEMP_BUSY_CURSOR); }, PI_OP_WAIT_CURSOR, 1, 2},
        {"busy cursor on until reset arrives as shown at once", [] { sm_delay_cursor(SM_AUTO_BUSY_CURSOR); },
         PI_OP_WAIT_CURSOR, 1, 2},
        {"insert mode on", [] { sm_iset(I_INSMODE, 1); }, PI_OP_CARET_SHAPE, 1, 0},
        {"insert mode off", [] { sm_iset(I_INSMODE, 0); }, PI_OP_CARET_SHAPE, 0, 0},
        {"cursor hidden", [] { sm_c_off(); }, PI_OP_CARET_VISIBLE, 0, 0},
        {"cursor shown", [] { sm_c_on(); }, PI_OP_CARET_VISIBLE, 1, 0},
        {"cursor moved to another field", [] { sm_gofield(kBelow); }, PI_OP_CARET_PLACE, kBelow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives the rows without a busy cursor their stored mode of 0, and clear_log() then drops
        // the operation this sends. In the "busy cursor off" row the mode is already 0 and the
        // operation is still expected, so this setting is sent even when unchanged.
        pi_busy_cursor_set(0);
        fake.clear_log();
        c.act();
        sm_flush();
        const std::vector<FakePiCall> sent = fake.calls_of(c.op);
        ASSERT_EQ(sent.size(), 1u);
        // For a placement the argument is the kind of widget, not the field, so the field is
        // checked in the caret's record instead.
        if (c.op == PI_OP_CARET_PLACE) {
            EXPECT_EQ(caret().field, c.arg);
        } else {
            EXPECT_EQ(sent.back().arg, c.arg);
        }
        EXPECT_EQ((caret().flags & PI_CARET_BUSY_MASK) >> PI_CARET_BUSY_SHIFT, c.busy_mode);
    }
    pi_busy_cursor_set(0);
    xi_set_control_hook(saved);
}

}  // namespace
