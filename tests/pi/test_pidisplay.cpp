// Field displays: how occurrence insertions and deletions of a list box merge
// in its update list, what an insertion does to the entries behind it and to
// changes inside the inserted block, the holds of control ops 1793 and
// 1797, and what a zoomed list box queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/scrlpos.h"
#include "interaction/zoom.h"
#include "pi/piarray.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piflush.h"
#include "pi/piglobals.h"
#include "pi/xifield.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/pidisplay_fixture.h"
#include "support/recordhooks.h"

namespace {

using ost_test::FakePiCall;
using ost_test::PiDisplayFixture;
using ost_test::ScreenBuilder;

// Shorthand for the kind that the expected lists below use most: a positive count inserts rows at
// the occurrence, a negative one deletes them.
constexpr int kRows = PI_UPD_OCCURRENCES;

// Adds to the display fixture a scrolling list box and helpers that queue row changes directly and
// read occurrence numbers out of the driver's log.
class DisplayListTest : public PiDisplayFixture {
protected:
    // A list box of 5 rows over 20 occurrences, occurrence n holding "row n".
    PiFieldDisplay* list_box() {
        ScreenBuilder b("list");
        b.field("list", 2, 2, 10).array(5).widget(WT_LIST_BOX).scrolling(50);
        for (int n = 1; n <= 20; ++n) b.value(n, "row " + std::to_string(n));
        open(b);
        make(1);
        // Drops the calls that making the widget caused, so the tests see just what their own
        // updates send.
        fake.clear_log();
        return display(1);
    }

    // Bypasses the control hook and puts one row change into the display's list. The entry is
    // handed over with the call: merging may do away with it, so it is not touched afterwards.
    void rows(PiFieldDisplay* d, int occurrence, int count) {
        auto* entry = new PiUpdateEntry{};
        entry->kind = kRows;
        entry->occurrence = occurrence;
        entry->data = count;
        ASSERT_EQ(pi_update_insert(&form, d, entry), 0);
    }

    // The occurrences the rows (op 1030) or texts (op 1038) were sent for.
    std::vector<int64_t> occurrences_of(int op, int arg) const {
        // The two operations carry the occurrence at different places: third among the values of a
        // text call, first in a rows call. Calls with too few values are passed over instead of
        // being read out of range.
        const size_t at = op == PI_OP_WIDGET_TEXT ? 2 : 0;
        std::vector<int64_t> out;
        for (const FakePiCall& c : fake.calls_of(op))
            if (c.arg == arg && c.values.size() > at) out.push_back(c.values[at]);
        return out;
    }

    void TearDown() override {
        // The registry is reached through the globals and outlives the fixture, so flags left set
        // by one test would still be in force in the next.
        pi_globals().update_registry->field_update_flags = 0;
        PiDisplayFixture::TearDown();
    }
};

TEST_F(DisplayListTest, InsertionsIntoAPendingBlockBecomeOneRefill) {
    PiFieldDisplay* d = list_box();
    rows(d, 5, 3);
    rows(d, 6, 2);
    // Three rows at 5 make a pending block of 5 to 7. Occurrence 6 lies inside it, so the two
    // further rows only lengthen the block to 5 rows, 5 to 9.
    EXPECT_EQ(pending(d), (std::vector<Pending>{{kRows, 5, 5}}));

    flush();
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_REFILL_BRACKET, PI_OP_OCCURRENCES_MOVE}),
              (std::vector<int>{PI_OP_WIDGET_REFILL_BRACKET, PI_OP_OCCURRENCES_MOVE, PI_OP_OCCURRENCES_MOVE,
                                PI_OP_OCCURRENCES_MOVE, PI_OP_OCCURRENCES_MOVE, PI_OP_OCCURRENCES_MOVE,
                                PI_OP_WIDGET_REFILL_BRACKET}));
    // Each new row is sent by a call of its own, in ascending order, inside a single refill
    // bracket.
    EXPECT_EQ(occurrences_of(PI_OP_OCCURRENCES_MOVE, 1), (std::vector<int64_t>{5, 6, 7, 8, 9}));
    const std::vector<FakePiCall> moves = fake.calls_of(PI_OP_OCCURRENCES_MOVE);
    ASSERT_EQ(moves.front().texts.size(), 1u);
    // The text is padded with blanks to the field's length of 10.
    EXPECT_EQ(moves.front().texts[0], "row 5     ");
    // Flushing uses up the entries and also takes the display off the form's list of displays with
    // pending work.
    EXPECT_EQ(d->updates, nullptr);
    EXPECT_EQ(form.update_lists, nullptr);
}

TEST_F(DisplayListTest, DeletionsMergeWithPendingInsertionsAndDeletions) {
    struct Step {
        int occurrence;
        int count;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Pending> want;
    };
    // Worked through for the split case: inserting 3 at 5 makes the block 5 to 7. Deleting 3 at 7
    // takes its last row, leaving 2 at 5, and two rows behind the block, which stay as a deletion
    // of 2 at 7. The last two rows mark the block's edge: after 2 rows at 5, an insertion at 7
    // still joins and one at 8 does not.
    const Case cases[] = {
        {"deleting 2 at 5 after inserting 3 at 5", {{5, 3}, {5, -2}}, {{kRows, 5, 1}}},
        {"deleting the whole inserted block", {{5, 3}, {5, -3}}, {}},
        {"deleting past the inserted block", {{5, 2}, {5, -4}}, {{kRows, 5, -2}}},
        {"deleting the tail of the block and what follows", {{5, 3}, {7, -3}}, {{kRows, 5, 2}, {kRows, 7, -2}}},
        {"two deletions at one occurrence", {{5, -2}, {5, -3}}, {{kRows, 5, -5}}},
        {"a deletion before a pending one takes it in", {{6, -2}, {5, -3}}, {{kRows, 5, -5}}},
        {"insertion behind the block stays apart", {{5, 2}, {8, 1}}, {{kRows, 5, 2}, {kRows, 8, 1}}},
        {"insertion right at the block's end joins it", {{5, 2}, {7, 1}}, {{kRows, 5, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PiFieldDisplay* d = list_box();
        for (const Step& s : c.steps) rows(d, s.occurrence, s.count);
        EXPECT_EQ(pending(d), c.want);
        // When the changes cancel out, the list itself goes, not just its entries.
        EXPECT_EQ(d->updates == nullptr, c.want.empty());
        // Every case needs a list box without pending work, so the display is torn down and its
        // screen popped here, inside the loop. The cleared pointer keeps the fixture from using
        // the popped screen.
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(DisplayListTest, EntriesBehindAnInsertionMoveWithIt) {
    PiFieldDisplay* d = list_box();
    // Queued out of order on purpose: the expected list is sorted by occurrence, whatever the
    // order of the calls.
    ASSERT_EQ(pi_display_queue_text(d, 10), 0);
    ASSERT_EQ(pi_display_queue_text(d, 12), 0);
    ASSERT_EQ(pi_display_queue_text(d, 3), 0);
    // Three rows at 5 push 10 to 13 and 12 to 15, while 3 lies before the insertion and keeps its
    // number. Unshifted entries would send their texts to the wrong rows once the insertion is
    // flushed.
    rows(d, 5, 3);
    EXPECT_EQ(pending(d), (std::vector<Pending>{{PI_UPD_TEXT, 3, 0}, {kRows, 5, 3}, {PI_UPD_TEXT, 13, 0},
                                                {PI_UPD_TEXT, 15, 0}}));
    flush();
    EXPECT_EQ(occurrences_of(PI_OP_WIDGET_TEXT, PI_WK_LIST_BOX), (std::vector<int64_t>{3, 13, 15}));
    // The items bracket closes before the rows and opens again after them.
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_ITEMS_BRACKET, PI_OP_WIDGET_REFILL_BRACKET, PI_OP_WIDGET_TEXT}),
              (std::vector<int>{PI_OP_WIDGET_ITEMS_BRACKET, PI_OP_WIDGET_TEXT, PI_OP_WIDGET_ITEMS_BRACKET,
                                PI_OP_WIDGET_REFILL_BRACKET, PI_OP_WIDGET_REFILL_BRACKET,
                                PI_OP_WIDGET_ITEMS_BRACKET, PI_OP_WIDGET_ITEMS_BRACKET,  // the new rows' selection
                                PI_OP_WIDGET_ITEMS_BRACKET, PI_OP_WIDGET_TEXT, PI_OP_WIDGET_TEXT,
                                PI_OP_WIDGET_ITEMS_BRACKET}));
}

TEST_F(DisplayListTest, DeletionMovesTheEntriesBehindItBack) {
    PiFieldDisplay* d = list_box();
    ASSERT_EQ(pi_display_queue_text(d, 12), 0);
    ASSERT_EQ(pi_display_queue_text(d, 6), 0);
    // Occurrences 5 to 7 go, so the entry for 12 moves back by 3 to 9.
    rows(d, 5, -3);
    // Occurrence 6 went with the deleted ones.
    EXPECT_EQ(pending(d), (std::vector<Pending>{{kRows, 5, -3}, {PI_UPD_TEXT, 9, 0}}));
}

TEST_F(DisplayListTest, ChangeInsideAPendingInsertedBlockIsDropped) {
    PiFieldDisplay* d = list_box();
    rows(d, 7, 3);
    // Occurrence 8 is off screen: the screen manager names it.
    FldUpdateNotice notice{element(1), -1};
    // The notice is accepted with 0 although nothing is added: the pending block covers 7 to 9,
    // and its refill sends the current text of row 8 anyway.
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 8, &notice), 0);
    EXPECT_EQ(pending(d), (std::vector<Pending>{{kRows, 7, 3}}));

    flush();
    EXPECT_TRUE(fake.calls_of(PI_OP_WIDGET_TEXT).empty());
    EXPECT_EQ(occurrences_of(PI_OP_OCCURRENCES_MOVE, 1), (std::vector<int64_t>{7, 8, 9}));
    // The second of the three row calls is the one for occurrence 8, and it carries the text that
    // the dropped entry would have sent.
    EXPECT_EQ(fake.calls_of(PI_OP_OCCURRENCES_MOVE)[1].texts, (std::vector<std::string>{"row 8     "}));
}

TEST_F(DisplayListTest, HoldsKeepWholeArrayWidgetsFromQueuing) {
    // Both holds are tried with the same notices, as either one must be enough to stop a list box
    // from queuing.
    for (int hold : {PI_CTL_HOLD_OCCURRENCES, PI_CTL_HOLD_ELEMENTS}) {
        SCOPED_TRACE(hold);
        PiFieldDisplay* d = list_box();
        ASSERT_EQ(pi_control_dispatch(hold, 1, nullptr), 0);
        ItemRef ref{};
        ref.kind = REF_STORED_OCC;
        ref.object = element(1);
        ref.occurrence = 7;
        FldUpdateNotice own{element(1), -1};
        // A held notice is still answered with 0, so the caller cannot tell from the result that
        // it was not queued.
        EXPECT_EQ(pi_control_dispatch(PI_CTL_SHIFT_OCCURRENCES, 2, &ref), 0);
        EXPECT_EQ(pi_control_dispatch(PI_CTL_OCCURRENCE_COUNT, 25, element(1)), 0);
        EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 0, &own), 0);
        EXPECT_EQ(d->updates, nullptr);

        // Released, the same notices queue.
        ASSERT_EQ(pi_control_dispatch(hold, 0, nullptr), 0);
        // The box holds 20 occurrences, so a count of 25 becomes 5 new rows starting at 21.
        EXPECT_EQ(pi_control_dispatch(PI_CTL_OCCURRENCE_COUNT, 25, element(1)), 0);
        EXPECT_EQ(pending(d), (std::vector<Pending>{{kRows, 21, 5}}));
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(DisplayListTest, ShiftKeepsTheWidgetsRowCount) {
    PiFieldDisplay* d = list_box();
    ItemRef ref{};
    ref.kind = REF_STORED_OCC;
    ref.object = element(1);
    ref.occurrence = 7;
    ASSERT_EQ(pi_control_dispatch(PI_CTL_SHIFT_OCCURRENCES, 2, &ref), 0);
    // Inserting 2 rows at 7 would make 22 of the 20. The second entry deletes 2 at 21, the rows
    // pushed past the end, which brings the widget back to 20.
    EXPECT_EQ(pending(d), (std::vector<Pending>{{kRows, 7, 2}, {kRows, 21, -2}}));
}

TEST_F(DisplayListTest, ValueNoticesArriveInEveryShapeTheScreenManagerSends) {
    PiFieldDisplay* d = list_box();
    // Returns the first and last changed character position of the entry for an occurrence, or an
    // empty vector when none is queued.
    const auto range = [&](int occurrence) {
        const PiUpdateEntry* e = d->updates != nullptr ? d->updates->first : nullptr;
        while (e != nullptr && e->occurrence != occurrence) e = e->next;
        return e != nullptr ? std::vector<int>{e->first, e->last} : std::vector<int>{};
    };
    // A notice with a position, as for a typed character: the entry covers position 4 alone.
    FldUpdateNotice typed{element(2), 4};
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 4, &typed), 0);
    EXPECT_EQ(range(2), (std::vector<int>{4, 4}));
    // With -1 the data is the element itself and not a notice record. The whole text counts as
    // changed, positions 0 to 9 of a field of length 10.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, -1, element(3)), 0);
    EXPECT_EQ(range(3), (std::vector<int>{0, 9}));
    // A property handler's notice of an occurrence: the field's first element.
    FldUpdateNotice whole{element(1), -1};
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 11, &whole), 0);
    EXPECT_EQ(range(11), (std::vector<int>{0, 9}));
    // An occurrence an element shows comes with that element's own notice.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 4, &whole), 0);
    EXPECT_EQ(range(4), (std::vector<int>{}));
}

TEST_F(DisplayListTest, ListBoxIsMadeAtItsFirstShownOccurrenceWithItsSelection) {
    ScreenBuilder b("list");
    b.field("list", 2, 2, 10).array(5).widget(WT_LIST_BOX).scrolling(50);
    for (int n = 1; n <= 20; ++n) b.value(n, "row " + std::to_string(n));
    b.selected({3, 12});
    open(b);
    // Occurrence 4 becomes the first one shown before the widget exists. The driver counts rows
    // from 0, so the scroll expected below is to 3.
    ASSERT_EQ(scrl_field_position_set(screen, 1, 4, 0), 0);
    make(1);
    const std::vector<FakePiCall> scrolls = fake.calls_of(PI_OP_WIDGET_SCROLL_TO);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].arg, 3);
    // Both selected occurrences are sent although neither is shown: five rows from 4 on reach 8.
    // The widget holds the whole array, so its selection may not stop at the visible elements.
    EXPECT_EQ(occurrences_of(PI_OP_WIDGET_CHECK, 1), (std::vector<int64_t>{3, 12}));
    // Only the first element has a widget.
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_CREATE}).size(), 1u);
    // The other elements still get a display, marked as not shown, since the one widget stands for
    // the whole array.
    EXPECT_EQ(display(2)->kind, PI_WK_NOT_SHOWN);
}

TEST_F(DisplayListTest, RefusedWidgetLeavesTheSlotEmpty) {
    open(ScreenBuilder("plain").field("name", 2, 2, 10));
    // The fixture's own handling of widget creation has to go first, so that the answer set next
    // is the one the display code gets.
    fake.forget(PI_OP_WIDGET_CREATE);
    fake.answer(PI_OP_WIDGET_CREATE, 4);
    pi_array_create(&form, 1, 0);
    PiFieldDisplay* d = display(1);
    // The slot itself remains after the refusal; it is its element and driver data that are empty.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->element, nullptr);
    EXPECT_EQ(d->driver_data, nullptr);
    // The element is announced before its widget is asked for, so a refusal has to be followed by
    // a release to undo the announcement.
    EXPECT_EQ(fake.ops({PI_OP_ELEM_ANNOUNCE, PI_OP_WIDGET_CREATE, PI_OP_ELEM_RELEASE}),
              (std::vector<int>{PI_OP_ELEM_ANNOUNCE, PI_OP_WIDGET_CREATE, PI_OP_ELEM_RELEASE}));
}

TEST_F(DisplayListTest, NoticesForAnElementWithoutDisplay) {
    open(ScreenBuilder("plain").field("name", 2, 2, 10));
    FldUpdateNotice notice{element(1), -1};
    // No array has been made for the field yet, so there is no display at all; that answer differs
    // from the one for a display that has no widget.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 0, &notice), -2);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_MNEMONIC, 0, element(1)), -2);
    // Its array without widgets yet: nothing can take the text.
    make(1, 0);
    PiFieldDisplay* d = display(1);
    // Makes certain that the display has no widget behind it, which is the state that the next
    // answer is about.
    pi_display_set_driver_data(d, nullptr);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 0, &notice), -17);
    // Refusing the notice must leave no entry behind, as no widget could take it at a flush.
    EXPECT_EQ(d->updates, nullptr);
}

TEST_F(DisplayListTest, ANewLengthDropsPendingTextsAndAScaleTakesItAsGeometry) {
    open(ScreenBuilder("lengths").field("name", 2, 2, 10).value(1, "hello").field("scale", 4, 2, 10).widget(WT_HSCALE));
    make(1);
    make(2);
    PiFieldDisplay* text = display(1);
    FldUpdateNotice typed{element(1), 2};
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 2, &typed), 0);
    ASSERT_EQ(pending(text), (std::vector<Pending>{{PI_UPD_TEXT, 1, 0}}));
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_LENGTH, 8, field(1)), 0);
    // The length entry takes the place of the pending text instead of joining it. It belongs to
    // the array as a whole, hence occurrence 0.
    EXPECT_EQ(pending(text), (std::vector<Pending>{{PI_UPD_LENGTH, 0, 8}}));
    // A second notice keeps the length the widget had.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_LENGTH, 9, field(1)), 0);
    // The entry still holds 8 after the notice of 9. Options behave the other way round: there the
    // newest value replaces the pending one.
    EXPECT_EQ(pending(text), (std::vector<Pending>{{PI_UPD_LENGTH, 0, 8}}));

    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_LENGTH, 8, field(2)), 0);
    ASSERT_EQ(pending(display(2)).size(), 1u);
    EXPECT_EQ(pending(display(2))[0].kind, PI_UPD_GEOMETRY);
}

TEST_F(DisplayListTest, AnOptionTheDriverCannotApplyInPlaceMakesTheWidgetsAgain) {
    open(ScreenBuilder("options").field("name", 2, 2, 10));
    make(1);
    // An answer of 1 lets the option be changed on the existing widget, so it is queued like any
    // other update.
    fake.answer(PI_OP_WIDGET_OPTION_QUERY, 1);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_VSCROLL, 0, field(1)), 0);
    EXPECT_EQ(pending(display(1)), (std::vector<Pending>{{PI_UPD_OPTION_10, 0, 0}}));
    // A pending option takes the new value.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_VSCROLL, 5, field(1)), 0);
    EXPECT_EQ(pending(display(1)), (std::vector<Pending>{{PI_UPD_OPTION_10, 0, 5}}));

    // Refused in place: the array goes and the field waits to be made again,
    // asked through the control hook (3329 with 1).
    fake.answer(PI_OP_WIDGET_OPTION_QUERY, 0);
    ost_test::ControlRecorder front;
    // Passes recorded calls on to the dispatcher, so the request to make the array again takes
    // effect as well as being logged.
    front.on_call([](const ost_test::ControlCall& c) { pi_control_dispatch(c.operation, c.value, c.data); });
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_HSCROLL, 0, field(1)), 0);
    ASSERT_EQ(front.calls_of(PI_CTL_ARRAY_CHANGED).size(), 1u);
    EXPECT_EQ(front.calls_of(PI_CTL_ARRAY_CHANGED)[0].value, 1);
    EXPECT_EQ(front.calls_of(PI_CTL_ARRAY_CHANGED)[0].data, field(1));
    // The old array is already gone at this point; the field is found again through the form's
    // list of pending arrays.
    EXPECT_EQ(pi_field_array(field(1)), nullptr);
    ASSERT_NE(form.pending_arrays, nullptr);
    EXPECT_EQ(form.pending_arrays->data, field(1));
    // The test does not go on to make the array, so it empties the waiting list itself.
    pi_list_clear(&form.pending_arrays);
}

TEST_F(DisplayListTest, RemovingADisplayDropsItsPendingWork) {
    PiFieldDisplay* d = list_box();
    rows(d, 5, 3);
    ASSERT_NE(form.update_lists, nullptr);
    // Removal empties the slot but does not free it, which is why d can still be read below.
    pi_display_remove(d);
    EXPECT_EQ(form.update_lists, nullptr);
    EXPECT_EQ(d->element, nullptr);
}

// The list box's tests with the zoom window in the library, so that the list
// box can be zoomed.
class ZoomedListTest : public DisplayListTest {
protected:
    void SetUp() override {
        memform_clear();
        // The bytes are kept in a member, so they last until TearDown clears the library that was
        // given their address.
        zoom_form_ = ScreenBuilder(ZOOM_FORM_NAME, 3, 10).field("anchor", 1, 2, 1).protect(PROT_ALL).bytes();
        ASSERT_EQ(memform_add(ZOOM_FORM_NAME, zoom_form_.data(), static_cast<long>(zoom_form_.size())), 0);
    }
    void TearDown() override {
        // The zoom window lies on top of the list box's screen, so it is closed before the base
        // class takes the display down.
        zoom_end();
        DisplayListTest::TearDown();
        memform_clear();
    }
    // The zoom window's element showing an occurrence.
    static ElementRecord* zoom_row(int occurrence) {
        ScreenRecord* zoom = scr_current();
        // Fields without scrolling, such as the anchor, are passed over: occurrences are looked up
        // in the scrolling field alone. The result is null when no element shows the occurrence.
        for (int k = 0; k < zoom->element_count; ++k)
            if (zoom->elements[k]->field->scroll != nullptr && xi_elem_occurrence(zoom->elements[k]) == occurrence)
                return zoom->elements[k];
        return nullptr;
    }
    std::vector<uint8_t> zoom_form_;
};

TEST_F(ZoomedListTest, AChangeInTheZoomReachesTheOccurrencesTheListBoxDoesNotShow) {
    PiFieldDisplay* d = list_box();
    ScreenRecord* under = screen;
    ASSERT_EQ(zoom_field(1, 0), 1);
    // Makes sure the zoom window really is the current screen, since zoom_row searches whichever
    // screen is current.
    ASSERT_NE(scr_current(), under);
    ASSERT_NE(zoom_row(12), nullptr);

    // Occurrence 12 is on none of the list box's elements: its widget gets
    // the change, sent whole whatever text the list box held before.
    FldUpdateNotice off{zoom_row(12), -1};
    pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 0, &off);
    ASSERT_EQ(pending(d), (std::vector<Pending>{{PI_UPD_TEXT, 12, 0}}));
    EXPECT_EQ(d->updates->first->first, 0);
    EXPECT_EQ(d->updates->first->last, 9);
    // Forced and without a saved text: there is nothing to compare with at the flush, so the full
    // range 0 to 9 is sent.
    EXPECT_EQ(d->updates->first->forced, 1);
    EXPECT_EQ(d->updates->first->text, nullptr);
    // A typed character widens the same entry by its position only.
    FldUpdateNotice typed{zoom_row(12), 3};
    pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 3, &typed);
    // Position 3 already lies within 0 to 9, so the entry stays as it is and no second one
    // appears.
    EXPECT_EQ(pending(d), (std::vector<Pending>{{PI_UPD_TEXT, 12, 0}}));

    // Occurrence 4 is on an element of the list box, whose own notice brings it.
    FldUpdateNotice shown{zoom_row(4), -1};
    pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 0, &shown);
    // The list box shows occurrences 1 to 5, so 4 adds nothing here; queuing it as well would send
    // the same change twice.
    EXPECT_EQ(pending(d), (std::vector<Pending>{{PI_UPD_TEXT, 12, 0}}));
}

TEST_F(ZoomedListTest, AnOccurrenceOfAZoomedListBoxIsSentWhole) {
    PiFieldDisplay* d = list_box();
    FldUpdateNotice notice{element(1), -1};
    // Without a zoom the entry keeps the text the widget shows.
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 11, &notice), 0);
    ASSERT_EQ(pending(d), (std::vector<Pending>{{PI_UPD_TEXT, 11, 0}}));
    // Not forced, with the old text saved, so the flush has something to compare the new value
    // with.
    EXPECT_EQ(d->updates->first->forced, 0);
    ASSERT_NE(d->updates->first->text, nullptr);
    EXPECT_EQ(std::string(d->updates->first->text), "row 11    ");

    // Zoomed, the zoom window holds the values: nothing is saved to compare with.
    ASSERT_EQ(zoom_field(1, 0), 1);
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, 13, &notice), 0);
    // Zooming leaves the earlier entry for 11 in place; the new one for 13 follows it in order of
    // occurrence.
    ASSERT_EQ(pending(d), (std::vector<Pending>{{PI_UPD_TEXT, 11, 0}, {PI_UPD_TEXT, 13, 0}}));
    const PiUpdateEntry* zoomed = d->updates->first->next;
    EXPECT_EQ(zoomed->forced, 1);
    EXPECT_EQ(zoomed->text, nullptr);
    EXPECT_EQ(zoomed->first, 0);
    EXPECT_EQ(zoomed->last, 9);
}


// Flushing occurrence changes of a list box: a deletion is one op 1030 with
// the negative count and no text; an insertion refills the new rows and then
// sends the selection of the inserted occurrences in a bracket of its own.
TEST_F(DisplayListTest, FlushedDeletionsAndInsertionsOfAListBox) {
    PiFieldDisplay* d = list_box();
    rows(d, 4, -2);
    flush();
    const std::vector<FakePiCall> deleted = fake.calls_of(PI_OP_OCCURRENCES_MOVE);
    // Two rows go in one call with the count -2, whereas an insertion needs a call for each row
    // because every new row brings its text.
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].arg, -2);
    // The value is read only if there is one, so a call without values fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(deleted[0].values.empty() ? -1 : deleted[0].values[0], 4);
    EXPECT_TRUE(deleted[0].texts.empty() || deleted[0].texts[0].empty());
    EXPECT_TRUE(fake.calls_of(PI_OP_WIDGET_REFILL_BRACKET).empty());

    fake.clear_log();
    // Occurrence 7 is the second of the two rows inserted at 6, so the refill has one selected and
    // one unselected row to deal with.
    ASSERT_GE(sm_o_bitop(1, 7, BIT_SET, N_SELECTED), 0);
    rows(d, 6, 2);
    flush();
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_REFILL_BRACKET, PI_OP_OCCURRENCES_MOVE, PI_OP_WIDGET_ITEMS_BRACKET,
                        PI_OP_WIDGET_CHECK}),
              (std::vector<int>{PI_OP_WIDGET_REFILL_BRACKET, PI_OP_OCCURRENCES_MOVE, PI_OP_OCCURRENCES_MOVE,
                                PI_OP_WIDGET_REFILL_BRACKET, PI_OP_WIDGET_ITEMS_BRACKET, PI_OP_WIDGET_CHECK,
                                PI_OP_WIDGET_ITEMS_BRACKET}));
    const std::vector<FakePiCall> checks = fake.calls_of(PI_OP_WIDGET_CHECK);
    // Two rows were inserted but one check is sent: the unselected row 6 needs none, and the
    // argument 1 switches the selection on for 7.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].arg, 1);
}

}  // namespace
