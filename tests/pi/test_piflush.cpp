// The update flush: text changes sent as the smallest changed range, edits of
// word-wrapped text merged into one replacement, bringing an occurrence into
// view, element-level kinds sent once, list selections and grid row texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interaction/wordwrap.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piflush.h"
#include "pi/piform.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "support/pidisplay_fixture.h"

namespace {

using ost_test::FakePiCall;
using ost_test::PiDisplayFixture;
using ost_test::ScreenBuilder;

// Tests here share one path: a change is announced through pi_control_dispatch or a
// pi_display_queue call, which leaves an entry waiting, and flush() turns the waiting entries into
// driver operations that the fake records. Helpers that build a screen clear the log after
// make(1), so calls from making the widgets don't mix with those of the flush.
class FlushTest : public PiDisplayFixture {
protected:
    // A single-line text field of length 10 holding "hello".
    PiFieldDisplay* text_field() {
        open(ScreenBuilder("text").field("name", 2, 2, 10).value(1, "hello"));
        make(1);
        fake.clear_log();
        return display(1);
    }

    // The screen manager changes one character and tells the layer first.
    void type(int position, char c) {
        // The notice has to go out before the character is written. The layer compares against the
        // text as it stood at the notice; if the text were written first, the change would already
        // be in that saved copy and the flush would see no difference.
        FldUpdateNotice notice{element(1), position};
        ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_RANGE, position, &notice), 0);
        element(1)->text[position] = c;
    }

    void edit(int start, int end, int count) {
        // An edit replaces the range from start up to but not including end by count characters:
        // (0, 0, 1) types one character at 0 and (5, 6, 0) deletes the one at 5. It is a notice
        // alone; the field's text is not touched here.
        WwChange change{element(1), start, end, count};
        ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_EDIT, 0, &change), 0);
    }
};

TEST_F(FlushTest, TwoChangesOfOneOccurrenceGiveOneTextOverBoth) {
    PiFieldDisplay* d = text_field();
    type(2, 'X');
    type(7, 'Y');
    flush();
    const std::vector<FakePiCall> texts = fake.calls_of(PI_OP_WIDGET_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].arg, PI_WK_SINGLE_LINE_TEXT);
    EXPECT_EQ(texts[0].object, d);
    // The values are first position, last position and occurrence, with the last position
    // included. The changes at 2 and 7 give one range 2..7, and the unchanged characters 3 to 6
    // between them go along with it.
    EXPECT_EQ(texts[0].values, (std::vector<int64_t>{2, 7, 1}));
    // The driver gets the full text, not just the range: "hello" padded with blanks to length 10,
    // with X over the first l and Y at position 7.
    EXPECT_EQ(texts[0].texts, (std::vector<std::string>{"heXlo  Y  "}));
    // A finished flush leaves the form with no update list and with its flushing bit cleared, so
    // that later changes can be queued and flushed again.
    EXPECT_EQ(form.update_lists, nullptr);
    EXPECT_EQ(form.state & PI_FORM_FLUSHING, 0u);
}

TEST_F(FlushTest, ChangeBackToTheSavedTextSendsNothing) {
    text_field();
    type(1, 'a');
    // Position 1 of "hello" is 'e', so the second change restores what the first one overwrote.
    // The comparison is with the text saved before the first change, not with the text between the
    // two, and it finds nothing to send.
    type(1, 'e');
    flush();
    EXPECT_TRUE(fake.calls_of(PI_OP_WIDGET_TEXT).empty());
}

TEST_F(FlushTest, ForcedTextIsSentWhole) {
    PiFieldDisplay* d = text_field();
    // The 1 is the occurrence. An entry queued this way has no old text to compare with, so the
    // range covers the whole field, 0..9, although no character changed.
    ASSERT_EQ(pi_display_queue_text(d, 1), 0);
    flush();
    const std::vector<FakePiCall> texts = fake.calls_of(PI_OP_WIDGET_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].values, (std::vector<int64_t>{0, 9, 1}));
    EXPECT_EQ(texts[0].texts, (std::vector<std::string>{"hello     "}));
}

class WrappedFlushTest : public FlushTest {
protected:
    // A word-wrapped text of three lines whose text is "abc" once typed.
    PiFieldDisplay* wrapped() {
        // The value "abc" is in the field from the start, so the edits the tests report describe
        // typing whose result is already there. The flush takes the inserted characters from the
        // field's text as it then stands.
        open(ScreenBuilder("wrap").field("memo", 2, 2, 10).array(3).wordwrap().value(1, "abc"));
        make(1);
        fake.clear_log();
        return display(1);
    }
};

TEST_F(WrappedFlushTest, TypingIntoWrappedTextIsOneReplacement) {
    PiFieldDisplay* d = wrapped();
    ASSERT_EQ(d->kind, PI_WK_MULTILINE_TEXT);
    edit(0, 0, 1);
    edit(1, 1, 1);
    edit(2, 2, 1);
    flush();
    const std::vector<FakePiCall> replaces = fake.calls_of(PI_OP_TEXT_REPLACE);
    ASSERT_EQ(replaces.size(), 1u);
    // Each edit starts where the insertion before it ends, so the pending entry grows from {0, 0,
    // 1} over {0, 0, 2} to {0, 0, 3}: nothing is taken out at 0 and three characters are put in.
    EXPECT_EQ(replaces[0].values, (std::vector<int64_t>{0, 0, 3}));
    EXPECT_EQ(replaces[0].texts, (std::vector<std::string>{"abc"}));
}

TEST_F(WrappedFlushTest, TypedAndDeletedAgainReplacesNothingByNothing) {
    wrapped();
    edit(0, 0, 1);
    edit(1, 1, 1);
    edit(2, 2, 1);
    edit(2, 3, 0);
    edit(1, 2, 0);
    edit(0, 1, 0);
    flush();
    const std::vector<FakePiCall> replaces = fake.calls_of(PI_OP_TEXT_REPLACE);
    ASSERT_EQ(replaces.size(), 1u);
    // The three deletions eat the pending insertion from its end, 3, 2, 1, 0 characters. The entry
    // stays in the queue when it reaches zero, so one replacement still goes out, with an empty
    // range and an empty text.
    EXPECT_EQ(replaces[0].values, (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(replaces[0].texts, (std::vector<std::string>{""}));
}

TEST_F(WrappedFlushTest, EditsMergeByPosition) {
    struct Change {
        int start, end, count;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::vector<std::vector<int64_t>> want;  // {first, end, inserted} per op 1060
    };
    // Positions in an edit count the text as changed by the edits before it, while a merged range
    // counts the characters the widget still holds. Deleting 4..5 twice removes old characters 4
    // and 5, hence {4, 6, 0}. In the last case two characters are typed at 3 and 2..4 is deleted:
    // that takes old character 2 and the first typed one, so old 2..3 is replaced by the one typed
    // character left.
    const Case cases[] = {
        {"deleting backwards merges", {{5, 6, 0}, {4, 5, 0}}, {{4, 6, 0}}},
        {"deleting forwards at one place merges", {{4, 5, 0}, {4, 5, 0}}, {{4, 6, 0}}},
        {"overwriting one character", {{1, 2, 1}}, {{1, 2, 1}}},
        {"typing in two places stays apart", {{0, 0, 1}, {2, 2, 1}}, {{0, 0, 1}, {2, 2, 1}}},
        {"deleting over the start of typed text", {{3, 3, 2}, {2, 4, 0}}, {{2, 3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wrapped();
        for (const Change& ch : c.changes) edit(ch.start, ch.end, ch.count);
        flush();
        std::vector<std::vector<int64_t>> got;
        for (const FakePiCall& call : fake.calls_of(PI_OP_TEXT_REPLACE)) got.push_back(call.values);
        EXPECT_EQ(got, c.want);
        // Every case needs its own screen and display, so the teardown is run by hand and the
        // screen popped. gtest calls TearDown once more after the test body, and by then screen is
        // null again.
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(WrappedFlushTest, EditsBehindADeletionMoveByAllItDeleted) {
    // A pending insertion that a deletion takes whole or in part no longer
    // reaches the widget, but the text behind the deleted range still moves
    // back by every character deleted.
    struct Change {
        int start, end, count;
    };
    struct Edit {
        int position, count, op;
        // EXPECT_EQ on two vectors of Edit compares them element by element, which needs this
        // operator.
        bool operator==(const Edit&) const = default;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::vector<Edit> want;
    };
    // In the first case the run typed at 4 fills 4..7. Deleting 2..9 takes 7 characters, 3 of them
    // typed, so the widget deletes 4, yet the insertion at 12 moves back by 7 to 5. In the second,
    // deleting 1..9 takes 8: two typed, five old and the first of the next run, whose other two
    // land at 1. In the third, 4..7 takes one typed and two old characters, and 10 becomes 7.
    const Case cases[] = {
        {"over a whole typed run",
         {{4, 4, 3}, {12, 12, 1}, {2, 9, 0}},
         {{2, 4, PI_EDIT_DELETE}, {5, 1, PI_EDIT_INSERT}}},
        {"over a whole typed run and the start of the next",
         {{3, 3, 2}, {8, 8, 3}, {1, 9, 0}},
         {{1, 5, PI_EDIT_DELETE}, {1, 2, PI_EDIT_INSERT}}},
        {"over the end of a typed run",
         {{2, 2, 3}, {10, 10, 1}, {4, 7, 0}},
         {{2, 2, PI_EDIT_INSERT}, {4, 2, PI_EDIT_DELETE}, {7, 1, PI_EDIT_INSERT}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PiFieldDisplay* d = wrapped();
        for (const Change& ch : c.changes) edit(ch.start, ch.end, ch.count);
        std::vector<Edit> got;
        // The entries are read from the queue without a flush, so a deletion and the insertion
        // behind it still show as separate entries. An edit entry keeps its position in first, its
        // character count in data and its operation in last. A display with nothing queued may
        // have no update list at all.
        for (const PiUpdateEntry* e = d->updates != nullptr ? d->updates->first : nullptr; e != nullptr; e = e->next)
            if (e->kind == PI_UPD_EDIT) got.push_back({e->first, static_cast<int>(e->data), e->last});
        EXPECT_EQ(got, c.want);
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

class ListFlushTest : public FlushTest {
protected:
    // A list box over 20 occurrences ("row n"), 2 and 9 selected.
    PiFieldDisplay* list_box(int elements = 5) {
        ScreenBuilder b("list");
        b.field("list", 2, 2, 10).array(elements).widget(WT_LIST_BOX).scrolling(50);
        for (int n = 1; n <= 20; ++n) b.value(n, "row " + std::to_string(n));
        b.selected({2, 9});
        open(b);
        make(1);
        fake.clear_log();
        return display(1);
    }

    void show(int occurrence) {
        ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_SHOW, occurrence, element(1)), 0);
    }
};

TEST_F(ListFlushTest, BringingAVisibleOccurrenceIntoViewOnlyAsks) {
    PiFieldDisplay* d = list_box(1);
    // The range is given as a zero-based first row and a row count, so 4 and 5 mean occurrences 5
    // to 9. Occurrence 7 lies inside, and the flush stops after asking the driver for the range.
    widgets.set_visible_range(d, 4, 5);  // occurrences 5..9
    show(7);
    flush();
    // Given a list, ops() returns just those operations from the log, in the order they were sent,
    // so other calls of the flush don't disturb the comparison.
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_FIRST_VISIBLE, PI_OP_WIDGET_SCROLL_TO}),
              (std::vector<int>{PI_OP_WIDGET_FIRST_VISIBLE}));
}

TEST_F(ListFlushTest, BringingAnOccurrenceIntoViewScrollsToIt) {
    struct Case {
        const char* what;
        int occurrence;
    };
    // With occurrences 5 to 9 in view, 12 lies behind the range and 2 before it, so both sides of
    // the comparison are covered.
    for (const Case& c : {Case{"below the range", 12}, Case{"above the range", 2}}) {
        SCOPED_TRACE(c.what);
        PiFieldDisplay* d = list_box(1);
        widgets.set_visible_range(d, 4, 5);
        show(c.occurrence);
        flush();
        const std::vector<FakePiCall> scrolls = fake.calls_of(PI_OP_WIDGET_SCROLL_TO);
        ASSERT_EQ(scrolls.size(), 1u);
        // The scroll operation counts rows from zero while the request counts occurrences from
        // one: 12 is sent as 11 and 2 as 1.
        EXPECT_EQ(scrolls[0].arg, c.occurrence - 1);
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(ListFlushTest, ShowComesAfterTheOtherEntriesAndUnknownRangeSendsNothingMore) {
    PiFieldDisplay* d = list_box();
    // The request to show 12 is queued before the text of occurrence 3 but carried out after it.
    // The other order would ask for the visible range before the widget has its pending changes.
    show(12);
    ASSERT_EQ(pi_display_queue_text(d, 3), 0);
    flush();
    // No range is known: op 1034 fails and nothing scrolls.
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_TEXT, PI_OP_WIDGET_FIRST_VISIBLE, PI_OP_WIDGET_SCROLL_TO}),
              (std::vector<int>{PI_OP_WIDGET_TEXT, PI_OP_WIDGET_FIRST_VISIBLE}));
}

TEST_F(ListFlushTest, SelectionIsSentWhenItDiffersOrAlways) {
    PiFieldDisplay* d = list_box();
    ASSERT_EQ(pi_display_queue_selection(d, 2), 0);  // a click: always sent
    // The last member is the selected state before the change. Occurrence 9 was and still is
    // selected, so nothing goes out for it. Occurrence 4 is announced as selected before but isn't
    // selected now, so the flush sends it as cleared.
    FldBitNotice unchanged{element(1), 9, 1};
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_STATE, N_SELECTED, &unchanged), 0);
    FldBitNotice changed{element(1), 4, 1};
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_STATE, N_SELECTED, &changed), 0);
    flush();
    std::vector<std::vector<int64_t>> got;
    for (const FakePiCall& c : fake.calls_of(PI_OP_WIDGET_CHECK)) got.push_back({c.arg, c.values[0]});
    // Each pair is the state sent and the occurrence. Occurrence 2 goes out as selected although
    // its state never changed, because an entry from pi_display_queue_selection skips the
    // comparison.
    EXPECT_EQ(got, (std::vector<std::vector<int64_t>>{{1, 2}, {0, 4}}));
    // Both selection changes share one pair of bracket calls; they are not bracketed one by one.
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_ITEMS_BRACKET}),
              (std::vector<int>{PI_OP_WIDGET_ITEMS_BRACKET, PI_OP_WIDGET_ITEMS_BRACKET}));
}

TEST_F(ListFlushTest, SendSelectionMarksTheSelectedOccurrencesOfTheRange) {
    PiFieldDisplay* d = list_box();
    // A range of 0, 0 stands for the whole list, so both selected occurrences are marked. The
    // range 3, 4 further down holds no selected one, and just the opening and closing bracket
    // calls remain.
    pi_display_send_selection(d, 0, 0);
    std::vector<int64_t> marked;
    for (const FakePiCall& c : fake.calls_of(PI_OP_WIDGET_CHECK)) marked.push_back(c.values[0]);
    EXPECT_EQ(marked, (std::vector<int64_t>{2, 9}));
    fake.clear_log();
    pi_display_send_selection(d, 3, 4);
    EXPECT_TRUE(fake.calls_of(PI_OP_WIDGET_CHECK).empty());
    EXPECT_EQ(fake.ops().size(), 2u);  // the bracket alone
}

TEST_F(ListFlushTest, RefreshRangeSendsTheVisibleRowsThatHoldText) {
    PiFieldDisplay* d = list_box();
    widgets.set_visible_range(d, 17, 6);  // occurrences 18..23; 21 and on are blank
    // Three limits meet here. The requested range 3..25 is cut to the visible 18..23, and of those
    // only 18, 19 and 20 have text. The third value of a text call is its occurrence.
    pi_display_refresh_range(d, 3, 25);
    std::vector<int64_t> sent;
    for (const FakePiCall& c : fake.calls_of(PI_OP_WIDGET_TEXT)) sent.push_back(c.values[2]);
    EXPECT_EQ(sent, (std::vector<int64_t>{18, 19, 20}));
}

TEST_F(FlushTest, NonDisplayChangeSendsTheTextAgainOnlyWhenItChanged) {
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide);
        text_field();
        const uint32_t before = element(1)->attribute;
        // The notice carries the attribute from before the change, and the flush compares it with
        // what the element has by then. In the second round the attribute stays as it was, so the
        // entry leads to no text call.
        FldAttrNotice notice{element(1), before, 0};
        ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_ATTRS, 0, &notice), 0);
        if (hide) element(1)->attribute = before | BLANK;
        flush();
        const std::vector<FakePiCall> texts = fake.calls_of(PI_OP_WIDGET_TEXT);
        if (hide) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].values, (std::vector<int64_t>{0, 9, 1}));
            // A field with BLANK set is shown as blanks, so the driver receives ten spaces while
            // the element still holds "hello".
            EXPECT_EQ(texts[0].texts, (std::vector<std::string>{std::string(10, ' ')}));
        } else {
            EXPECT_TRUE(texts.empty());
        }
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(FlushTest, AttributeChangeThatChangesTheColoursRepaintsTheWidget) {
    // The basic colours need their texts before pi_colors_fetch reads them from the driver, as the
    // display's colours are made from them below.
    for (int i = 0; i < PI_COLOUR_TEXT_COUNT; ++i) fake.colour_texts[static_cast<size_t>(i)] = "basic" + std::to_string(i);
    pi_colors_fetch();
    for (bool recolour : {true, false}) {
        SCOPED_TRACE(recolour);
        open(ScreenBuilder("text").field("name", 2, 2, 10).attribute(RED | B_BLUE));
        make(1);
        PiFieldDisplay* d = display(1);
        const char* foreground = nullptr;
        const char* background = nullptr;
        int flags = 0;
        void* source = nullptr;
        // This call makes the display's colour record, which the assertion after it requires. The
        // repaint decision needs colours that were already made to compare the new attribute with.
        pi_display_colors(&d->colors, element(1), 0, &foreground, &background, &flags, &source);
        ASSERT_NE(d->colors, nullptr);
        fake.clear_log();
        FldAttrNotice notice{element(1), element(1)->attribute, 0};
        ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_ATTRS, 0, &notice), 0);
        // Only the foreground changes, from red to green over the same blue background; one
        // differing colour is enough for a repaint.
        if (recolour) element(1)->attribute = GREEN | B_BLUE;
        flush();
        const std::vector<FakePiCall> repaints = fake.calls_of(PI_OP_WIDGET_COLOURS);
        if (recolour) {
            ASSERT_EQ(repaints.size(), 1u);
            EXPECT_EQ(repaints[0].arg, 0);
        } else {
            EXPECT_TRUE(repaints.empty());
        }
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(FlushTest, ElementLevelKindQueuedTwiceIsSentOnce) {
    text_field();
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_MNEMONIC, 1, element(1)), 0);
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_MNEMONIC, 1, element(1)), 0);
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_SETUP, 1, element(1)), 0);
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_SETUP, 1, element(1)), 0);
    flush();
    // The second request of a kind finds the first one still waiting and adds nothing. The two
    // different kinds each keep their own entry and go out in the order they were queued.
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_MNEMONIC, PI_OP_WIDGET_SETUP}),
              (std::vector<int>{PI_OP_WIDGET_MNEMONIC, PI_OP_WIDGET_SETUP}));
}

// Element-level entries that send their operation only when the element
// changed since the entry was queued (the default-button state always goes).
TEST_F(FlushTest, ElementLevelEntriesSendOnlyWhatChanged) {
    struct Case {
        const char* what;
        std::function<void(ElementRecord*)> queue;   // queues the entry
        std::function<void(ElementRecord*)> change;  // changes the element before the flush
        std::vector<int> ops;                        // the operations then sent
        int arg;                                     // the argument of the first of them
    };
    auto no_change = [](ElementRecord*) {};
    auto disable = [](ElementRecord* e) { scr_fld_button_state(e, 0, BUTTON_DISABLE); };
    // The value passed when queueing is the old state, and the flush compares it with the
    // element's present one. For the length, 10 matches the field and sends nothing; 8 differs,
    // and what is sent is the present length 10, not the 8. An old visibility of 1 means hidden:
    // the field is shown now, so the hide operation goes out with 0, followed by the enable state.
    const Case cases[] = {
        {"length as it was", [](ElementRecord* e) { pi_control_dispatch(PI_CTL_ARRAY_LENGTH, 10, e->field); },
         no_change, {}, 0},
        {"length changed", [](ElementRecord* e) { pi_control_dispatch(PI_CTL_ARRAY_LENGTH, 8, e->field); },
         no_change, {PI_OP_WIDGET_MAX_LENGTH}, 10},
        {"states as they were", [](ElementRecord* e) { pi_control_dispatch(PI_CTL_DISPLAY_STATES, 0, e); }, no_change,
         {PI_OP_DEFAULT_BUTTON}, 0},
        {"disabled since", [](ElementRecord* e) { pi_control_dispatch(PI_CTL_DISPLAY_STATES, 0, e); }, disable,
         {PI_OP_DEFAULT_BUTTON, PI_OP_WIDGET_ENABLE}, 0},
        {"shown as it was", [](ElementRecord* e) { pi_control_dispatch(PI_CTL_FIELD_VISIBILITY, 0, e->field); },
         no_change, {}, 0},
        {"was hidden, shown now",
         [](ElementRecord* e) { pi_control_dispatch(PI_CTL_FIELD_VISIBILITY, 1, e->field); }, no_change,
         {PI_OP_WIDGET_HIDE, PI_OP_WIDGET_ENABLE}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(ScreenBuilder("states").field("ok", 2, 2, 10).widget(WT_PUSH_BUTTON));
        make(1);
        fake.clear_log();
        c.queue(element(1));
        // The change has to fall between queueing and flushing. Made earlier, it would already be
        // part of the state the entry was queued with.
        c.change(element(1));
        flush();
        const std::vector<int> sent = fake.ops({PI_OP_WIDGET_MAX_LENGTH, PI_OP_DEFAULT_BUTTON, PI_OP_WIDGET_ENABLE,
                                                PI_OP_WIDGET_HIDE});
        EXPECT_EQ(sent, c.ops);
        if (!sent.empty()) {
            EXPECT_EQ(fake.calls_of(sent[0])[0].arg, c.arg);
        }
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

// A geometry entry resizes the widget only when its size is not the one the
// element needs now.
TEST_F(FlushTest, AGeometryEntryResizesOnlyAWidgetOfAnotherSize) {
    for (const int widget_width : {88, 60}) {
        SCOPED_TRACE(widget_width);
        PiFieldDisplay* d = text_field();
        int16_t width = 0, height = 0;
        ASSERT_EQ(pi_display_pixel_size(d, &width, &height), 0);
        // This pins the width the field needs, so that 88 in the loop means a widget that already
        // fits and 60 one that doesn't.
        ASSERT_EQ(width, 88);
        // The fake driver answers the question for the widget's present size with the loop's width
        // and the height the element needs, so width alone decides whether a resize follows.
        fake.handle(PI_OP_WIDGET_SIZE, [&](int, void* data) {
            auto* r = static_cast<PiSizeRecord*>(data);
            r->width = static_cast<int16_t>(widget_width);
            r->height = height;
            return 0;
        });
        ASSERT_EQ(pi_control_dispatch(PI_CTL_ARRAY_GEOMETRY, 0, element(1)->field), 0);
        fake.clear_log();
        flush();
        EXPECT_EQ(fake.calls_of(PI_OP_WIDGET_RESIZE).size(), widget_width == width ? 0u : 1u);
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(FlushTest, FlushReachedAgainFromTheDriverDoesNothing) {
    text_field();
    type(0, 'j');
    // The driver's handler calls back into the flush while the outer one is still sending. The
    // inner call has to return without sending: if it started over, it would send the same text
    // again and reach this handler once more.
    fake.handle(PI_OP_WIDGET_TEXT, [&](int, void*) { return pi_form_flush_updates(&form); });
    flush();
    EXPECT_EQ(fake.calls_of(PI_OP_WIDGET_TEXT).size(), 1u);
}

}  // namespace
