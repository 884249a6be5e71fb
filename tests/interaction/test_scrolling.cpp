// Scrolling arrays moved by the exported functions and by the page and line
// keys: a 5-element array of 100 occurrences (step 4) and a circular one,
// positioning and its limits, SPGU, SPGD, DARR and NL at the ends, the maximum,
// the next array of a ring; inserting, deleting and clearing occurrences of a
// scrolling array.
#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "interaction/checks.h"
#include "interaction/cursormove.h"
#include "interaction/editmask.h"
#include "interaction/fieldexit.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/fldfset.h"
#include "props/corevocab.h"
#include "props/occprops.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/occur.h"
#include "screens/widgetnew.h"
#include "sm_checks.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_scroll.h"
#include "support/recordhooks.h"
#include "test_input_support.h"

namespace input_test {
namespace {

constexpr int kList = 1;     // field numbers 1-5: the array
constexpr int kOther = 6;    // a plain field below it
constexpr int kElements = 5;

std::string occ_text(int k) { return "occ " + std::to_string(k); }

class ScrollTest : public InputTest {
protected:
    // The array (maximum, flags) with occurrences 1 .. filled holding "occ k";
    // the cursor on its first element.
    ScrollArray* build(int maximum, int filled, int flags = 0) {
        ScreenBuilder b("scroll", 24, 80);
        b.field("list", 2, 5, 10).array(kElements).field("other", 10, 5, 10);
        ScreenRecord* s = push(b);
        array_ = fld_scrolling_new(scr_field_of(s, kList), maximum, flags, 0);
        EXPECT_NE(array_, nullptr);
        for (int k = 1; k <= filled; ++k) EXPECT_EQ(sm_o_putfield(kList, k, occ_text(k).c_str()), 0);
        EXPECT_EQ(sm_gofield(kList), 0);
        return array_;
    }
    // What element e (1-5) shows.
    static std::string element(int e) { return value(kList + e - 1); }
    static std::string occurrence(int k) {
        char buffer[256] = "";
        sm_o_getfield(buffer, kList, k);
        return buffer;
    }
    int first_shown() const { return array_->first_shown; }

    ScrollArray* array_ = nullptr;
};

TEST_F(ScrollTest, ExportedScrollFunctions) {
    build(100, 100);
    EXPECT_EQ(array_->step, 4);
    struct Case {
        const char* what;
        int (*call)(int, int);
        int field;
        int argument;
        int want;
        int want_first;
    };
    const Case cases[] = {
        {"sm_ascroll above the maximum moves nothing", sm_ascroll, kList, 101, -1, 1},
        {"sm_ascroll of occurrence 0", sm_ascroll, kList, 0, -1, 1},
        {"sm_ascroll of a field that does not scroll", sm_ascroll, kOther, 5, -1, 1},
        {"sm_ascroll into the first element", sm_ascroll, kList, 50, 50, 50},
        {"sm_ascroll into the third element", sm_ascroll, kList + 2, 50, 50, 48},
        {"sm_ascroll near the end keeps the elements full", sm_ascroll, kList, 99, 96, 96},
        {"sm_rscroll backwards", sm_rscroll, kList, -10, -10, 86},
        {"sm_rscroll forwards by a large amount stops at the last page", sm_rscroll, kList, 1000000, 10, 96},
        {"sm_rscroll back past the start stops at 1", sm_rscroll, kList, -2147483647, -95, 1},
        {"sm_rscroll of a field that does not scroll", sm_rscroll, kOther, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(c.field, c.argument), c.want);
        EXPECT_EQ(first_shown(), c.want_first);
        EXPECT_EQ(element(1), occ_text(first_shown()));
        EXPECT_EQ(element(5), occ_text(first_shown() + 4));
    }
    EXPECT_EQ(sm_n_ascroll("list", 20), 20);
    EXPECT_EQ(sm_n_rscroll("list", 2), 2);
    EXPECT_EQ(first_shown(), 22);
}

TEST_F(ScrollTest, RelativeScrollStopsAtTheLastPageOfData) {
    build(100, 30);
    EXPECT_EQ(sm_rscroll(kList, 1000), 25);
    EXPECT_EQ(first_shown(), 26);
    EXPECT_EQ(element(5), "occ 30");
    EXPECT_EQ(array_->occurrences, 30);
}

TEST_F(ScrollTest, ValuesTypedIntoAnElementStayWithTheirOccurrence) {
    build(100, 30);
    ASSERT_EQ(sm_ascroll(kList, 17), 17);
    ASSERT_EQ(sm_putfield(kList, "changed"), 0);   // element 1 shows occurrence 17
    ASSERT_EQ(sm_ascroll(kList, 1), 1);
    EXPECT_EQ(element(1), "occ 1");
    EXPECT_EQ(occurrence(17), "changed");
    ASSERT_EQ(sm_ascroll(kList, 15), 15);
    EXPECT_EQ(element(3), "changed");
}

// ---- Page and line keys ---------------------------------------------------------------

struct KeyCase {
    const char* what;
    bool circular;
    int start_first;     // the first shown occurrence before the key
    int cursor_element;  // the element (1-5) with the cursor
    int key;
    int want;
    int want_first;
    int want_cursor_occurrence;   // 0: not checked
};

const KeyCase kKeyCases[] = {
    {"SPGU scrolls forward by the step", false, 1, 1, SPGU, 0, 5, 0},
    {"SPGU at the last page stays there", false, 96, 1, SPGU, -2, 96, 0},
    {"SPGU near the end stops at the last page", false, 94, 1, SPGU, 0, 96, 0},
    {"SPGD scrolls back by the step", false, 50, 1, SPGD, 0, 46, 0},
    {"SPGD showing occurrence 1", false, 1, 1, SPGD, -2, 1, 0},
    {"SPGD showing occurrence 1 of a circular array wraps to the last page", true, 1, 1, SPGD, 0, 96, 100},
    {"SPGU at the last page of a circular array wraps to the first", true, 96, 1, SPGU, 0, 1, 1},
    {"DARR on the first element", false, 1, 1, DARR, -1, 1, 0},
    {"DARR on the fourth element", false, 1, 4, DARR, -1, 1, 0},
    {"DARR on the last element scrolls by one", false, 1, 5, DARR, 0, 2, 6},
    {"DARR at the end of the data", false, 96, 5, DARR, -2, 96, 0},
    {"UARR on the first element scrolls back by one", false, 10, 1, UARR, 0, 9, 0},
    {"UARR on the second element", false, 10, 2, UARR, -1, 10, 0},
};

TEST_F(ScrollTest, PageAndLineKeys) {
    ASSERT_EQ(sm_msg_set(32834, "No more data"), 0);
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.what);
        build(100, 100, c.circular ? SCRL_CIRCULAR : 0);
        ASSERT_EQ(sm_ascroll(kList, c.start_first), c.start_first);
        ASSERT_EQ(sm_gofield(kList + c.cursor_element - 1), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(scrl_key_scroll(c.key), c.want);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(first_shown(), c.want_first);
        EXPECT_EQ(element(1), occ_text(c.want_first));
        if (c.want_cursor_occurrence != 0) {
            EXPECT_EQ(fld_elem_occurrence(scr_current()->current_element), c.want_cursor_occurrence);
        }
        // Keys other than DARR that find nothing more tell the user so.
        EXPECT_EQ(messages.find("No more data") != std::string::npos, c.want == -2 && c.key != DARR);
        stack_.pop();
    }
    // Without a text for the message nothing is shown.
    msg_overrides_clear();
    build(100, 100);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(scrl_key_scroll(SPGD), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ScrollTest, PageKeysTypedScrollTheArray) {
    build(100, 100);
    EXPECT_EQ(run({SPGU, SPGU}).key, kEnd);
    EXPECT_EQ(first_shown(), 9);
    EXPECT_EQ(run({SPGD}).key, kEnd);
    EXPECT_EQ(first_shown(), 5);
    // The arrows go on past the last element into the next occurrence.
    ASSERT_EQ(sm_gofield(kList + 4), 0);
    EXPECT_EQ(run({DARR, DARR}).key, kEnd);
    EXPECT_EQ(first_shown(), 7);
    EXPECT_EQ(fld_elem_occurrence(scr_current()->current_element), 11);
    EXPECT_EQ(element(5), "occ 11");
}

TEST_F(ScrollTest, PageKeysOutsideAnArrayScrollTheNearestOne) {
    build(100, 100);
    ASSERT_EQ(sm_gofield(kOther), 0);
    EXPECT_EQ(scrl_key_scroll(SPGU), 0);
    EXPECT_EQ(first_shown(), 5);
    EXPECT_EQ(current_field(), kOther);
    // Unless the option ties them to the array the cursor is in.
    opt_set_direct(SCR_KEY_OPT, 1);
    EXPECT_EQ(scrl_key_scroll(SPGU), -1);
    opt_set_direct(SCR_KEY_OPT, opt_default(SCR_KEY_OPT));
}

TEST_F(ScrollTest, NewLineBeyondTheLastRowAddsARow) {
    build(100, 7);
    ASSERT_EQ(sm_ascroll(kList, 3), 3);
    ASSERT_EQ(sm_gofield(kList + 4), 0);   // occurrence 7, the last holding data
    EXPECT_EQ(scrl_key_scroll(NL), 0);
    EXPECT_EQ(first_shown(), 4);
    EXPECT_EQ(fld_elem_occurrence(scr_current()->current_element), 8);
    EXPECT_EQ(array_->occurrences, 8);
    // NL on another element is the cursor's own movement.
    ASSERT_EQ(sm_gofield(kList + 1), 0);
    EXPECT_EQ(scrl_key_scroll(NL), -1);
}

// NL on the last row of the last array of a ring goes to the next row of the
// ring's first array, as the next field of a row would be.
TEST_F(ScrollTest, NewLineBeyondTheLastRowOfARingStartsAtItsFirstArray) {
    ScreenBuilder b("ring", 24, 80);
    b.field("a", 2, 5, 6).array(3).scrolling(20).field("b", 2, 15, 6).array(3).scrolling(20);
    b.sync_group("rows", {1, 4});
    push(b);
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(sm_o_putfield(1, k, std::to_string(k).c_str()), 0);
    ASSERT_EQ(sm_gofield(6), 0);   // b's last element, occurrence 3
    EXPECT_EQ(scrl_key_scroll(NL), 0);
    EXPECT_EQ(current_field(), 3);
    EXPECT_EQ(fld_elem_occurrence(scr_current()->current_element), 4);
    EXPECT_EQ(scr_field_of(scr_current(), 1)->scroll->first_shown, 2);
}

TEST_F(ScrollTest, GoingToAnOccurrence) {
    build(100, 100);
    struct Case {
        const char* what;
        int k;
        int want_field;
        int want_first;
    };
    const Case cases[] = {
        {"after the shown rows: into the last element", 20, kList + 4, 16},
        {"shown already: no scroll", 17, kList + 1, 16},
        {"before the shown rows: into the first element", 3, kList, 3},
        {"above the maximum", 101, 0, 3},
        {"below 1", 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scrl_goto_occurrence(array_, c.k), c.want_field);
        EXPECT_EQ(first_shown(), c.want_first);
    }
}

TEST_F(ScrollTest, AFullCircularArrayGoesRoundAtItsEnds) {
    build(20, 20, SCRL_CIRCULAR);
    EXPECT_EQ(scrl_goto_occurrence(array_, 0), kList + 4);
    EXPECT_EQ(first_shown(), 16);
    EXPECT_EQ(scrl_goto_occurrence(array_, 21), kList);
    EXPECT_EQ(first_shown(), 1);
}

// The arrows between occurrences: past the last occurrence of a circular
// array DARR goes on at occurrence 1, UARR before occurrence 1 at the last;
// the list keys go by the array's step, to its first and to its last
// occurrence, scrolling as they go.
TEST_F(ScrollTest, ArrowsAndListKeysThroughTheOccurrences) {
    struct Case {
        const char* what;
        bool circular;
        int start;  // the occurrence with the cursor
        int key;
        int want_result;  // of the list keys; the arrows are typed
        int want_occurrence;
    };
    const Case cases[] = {
        {"DARR past the last occurrence of a circular array", true, 20, DARR, 0, 1},
        {"UARR before occurrence 1 of a circular array", true, 1, UARR, 0, 20},
        {"EXTPD by the step", false, 1, EXTPD, 0, 5},
        {"EXTPD near the end to the last", false, 18, EXTPD, 0, 20},
        {"EXTPU by the step", false, 10, EXTPU, 0, 6},
        {"EXTPU near the start to the first", false, 3, EXTPU, 0, 1},
        {"EXTFE to the last occurrence", false, 2, EXTFE, 0, 20},
        {"EXTFB to the first occurrence", false, 17, EXTFB, 0, 1},
        {"EXTFE on the last occurrence is refused", false, 20, EXTFE, -1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(20, 20, c.circular ? SCRL_CIRCULAR : 0);
        opt_set_direct(IN_WRAP, OK_NOWRAP);
        ASSERT_EQ(sm_o_gofield(kList, c.start), 0);
        run({});
        ASSERT_EQ(fld_elem_occurrence(scr_current()->current_element), c.start);
        if (c.key == DARR || c.key == UARR) {
            run({c.key});
        } else {
            EXPECT_EQ(nav_list_move(c.key), c.want_result);
        }
        ElementRecord* e = scr_current()->current_element;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(fld_elem_occurrence(e), c.want_occurrence);
        EXPECT_GE(e->field_number, kList);
        EXPECT_LE(e->field_number, kList + kElements - 1);
        EXPECT_EQ(value(e->field_number), occ_text(c.want_occurrence));
        opt_set_direct(IN_WRAP, opt_default(IN_WRAP));
        stack_.pop();
    }
}

TEST_F(ScrollTest, MaximumAndRing) {
    build(100, 30);
    struct Case {
        const char* what;
        int field;
        int maximum;
        int want;
        int want_maximum;
    };
    const Case cases[] = {
        {"below the occurrence count: the count", kList, 10, 30, 30},
        {"above it", kList + 3, 200, 200, 200},
        {"0 changes nothing", kList, 0, 0, 200},
        {"a field that does not scroll", kOther, 50, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_sc_max(c.field, c.maximum), c.want);
        EXPECT_EQ(array_->maximum, c.want_maximum);
    }
    EXPECT_EQ(sm_n_sc_max("list", 40), 40);
    // An array alone is its own next array; a plain field answers itself.
    EXPECT_EQ(sm_next_sync(kList), kList);
    EXPECT_EQ(sm_next_sync(kList + 2), kList + 2);
    EXPECT_EQ(sm_next_sync(kOther), kOther);
    EXPECT_EQ(sm_t_scroll(kList + 4), 1);
    EXPECT_EQ(sm_t_scroll(kOther), 0);
    EXPECT_EQ(sm_t_scroll(99), 0);
}

TEST_F(ScrollTest, MaximumOfASynchronisedGroupIsTheGroups) {
    // Three four-element arrays of maximum 20: "a" (fields 1-4) and "b"
    // (5-8) in one group, "c" (9-12) alone; "b" keeps per-occurrence tooltips.
    ScreenBuilder b("synced", 24, 80);
    b.field("a", 2, 5, 6).array(4).scrolling(20, 3)
        .field("b", 2, 20, 6).array(4).scrolling(20, 3)
        .field("c", 2, 40, 6).array(4).scrolling(20, 3);
    ScreenRecord* s = push(b);
    SyncGroup* group = sync_group_new(s);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 1)), 0);
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 5)), 0);
    FieldRecord* tipped = scr_field_of(s, 5);
    ASSERT_NE(pr_occ_create(tipped, OCC_KEY_TOOLTIP), nullptr);

    EXPECT_EQ(sm_sc_max(5, 40), 40);
    EXPECT_EQ(group->maximum, 40);
    for (int number : {1, 5}) EXPECT_EQ(scr_field_of(s, number)->scroll->maximum, 40);
    ASSERT_NE(pr_occ_find(tipped, OCC_KEY_TOOLTIP), nullptr);
    EXPECT_EQ(pr_occ_find(tipped, OCC_KEY_TOOLTIP)->capacity, 40);
    EXPECT_EQ(ost_test::sync_member_numbers(group), (std::vector<int>{1, 5}));
    // An array that joins afterwards takes the new maximum.
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 9)), 0);
    EXPECT_EQ(scr_field_of(s, 9)->scroll->maximum, 40);

    // Below the occurrences held (the four rows) the group takes that count.
    ASSERT_EQ(scr_field_of(s, 1)->scroll->occurrences, 4);
    EXPECT_EQ(sm_sc_max(1, 3), 4);
    EXPECT_EQ(group->maximum, 4);
    for (int number : {1, 5, 9}) EXPECT_EQ(scr_field_of(s, number)->scroll->maximum, 4);
    EXPECT_EQ(pr_occ_find(tipped, OCC_KEY_TOOLTIP)->capacity, 4);
}

// ---- Inserting, deleting, clearing --------------------------------------------------------

TEST_F(ScrollTest, InsertAndDeleteMoveTheStoredValues) {
    build(100, 30);
    ASSERT_EQ(sm_ascroll(kList, 26), 26);
    EXPECT_EQ(sm_o_ioccur(kList, 3, 2), 2);
    EXPECT_EQ(occurrence(2), "occ 2");
    EXPECT_EQ(occurrence(3), "");
    EXPECT_EQ(occurrence(4), "");
    EXPECT_EQ(occurrence(5), "occ 3");
    EXPECT_EQ(occurrence(32), "occ 30");
    EXPECT_EQ(sm_num_occurs(kList), 32);
    EXPECT_EQ(element(5), "occ 28");   // the shown elements follow
    EXPECT_EQ(sm_o_doccur(kList, 3, 2), 2);
    EXPECT_EQ(occurrence(3), "occ 3");
    EXPECT_EQ(occurrence(30), "occ 30");
    EXPECT_EQ(sm_num_occurs(kList), 30);
    EXPECT_EQ(element(5), "occ 30");
}

// Occurrences inserted or deleted through one array of a ring move in the
// others too, and a selection follows its occurrence in each.
TEST_F(ScrollTest, ASelectionInAnotherArrayOfTheRingFollowsItsOccurrence) {
    ScreenBuilder b("ring", 24, 80);
    b.field("a", 2, 5, 6).array(3).scrolling(20);
    b.field("c", 2, 15, 3).array(3).scrolling(20);
    b.sync_group("rows", {1, 4});
    b.group("g", 0, {4});
    push(b);
    for (int k = 1; k <= 5; ++k) {
        ASSERT_EQ(sm_o_putfield(1, k, std::to_string(k).c_str()), 0);
        ASSERT_EQ(sm_o_putfield(4, k, std::to_string(k).c_str()), 0);
    }
    // The group's value lists its selected items.
    auto first_selected = [] {
        char buffer[64] = "";
        sm_i_getfield(buffer, "g", 1);
        return std::string(buffer);
    };
    ASSERT_EQ(sm_select("g", 2), 0);
    ASSERT_EQ(first_selected(), " 2");
    EXPECT_EQ(sm_o_ioccur(1, 1, 2), 2);
    char moved[64] = "";
    sm_o_getfield(moved, 4, 4);
    EXPECT_STREQ(moved, "2");
    EXPECT_EQ(sm_isselected("g", 4), 1);
    EXPECT_EQ(first_selected(), " 4");
    EXPECT_EQ(sm_o_doccur(1, 1, 3), 3);
    EXPECT_EQ(sm_isselected("g", 1), 1);
    EXPECT_EQ(first_selected(), " 1");
}

TEST_F(ScrollTest, InsertIntoAFullArrayInsertsNothing) {
    build(20, 20);
    EXPECT_EQ(sm_o_ioccur(kList, 5, 3), 0);
    EXPECT_EQ(occurrence(5), "occ 5");
    EXPECT_EQ(occurrence(20), "occ 20");
}

TEST_F(ScrollTest, DeletingMoreThanThereIsDeletesWhatThereIs) {
    build(100, 30);
    sm_o_doccur(kList, 28, 10);
    EXPECT_EQ(occurrence(27), "occ 27");
    EXPECT_EQ(occurrence(28), "");
    EXPECT_EQ(sm_num_occurs(kList), 27);
}

TEST_F(ScrollTest, ClearingAnArrayClearsTheOccurrencesBeyondTheElements) {
    build(100, 30);
    ASSERT_EQ(sm_ascroll(kList, 20), 20);
    EXPECT_EQ(sm_clear_array(kList), 0);
    EXPECT_EQ(first_shown(), 1);
    EXPECT_EQ(sm_num_occurs(kList), 0);
    EXPECT_EQ(array_->occurrences, kElements);
    EXPECT_EQ(occurrence(20), "");
    for (int e = 1; e <= kElements; ++e) EXPECT_EQ(element(e), "");
}

// Clearing scrolls the array back to occurrence 1, which would carry the
// cursor down to the last element; the cursor goes back to the element it
// stood on.
TEST_F(ScrollTest, ClearingAnArrayLeavesTheCursorOnItsElement) {
    build(100, 30);
    ASSERT_EQ(sm_ascroll(kList, 20), 20);
    ScreenRecord* s = scr_current();
    ASSERT_EQ(sm_getcurno(), kList);
    EXPECT_EQ(sm_clear_array(kList), 0);
    EXPECT_EQ(first_shown(), 1);
    EXPECT_EQ(sm_getcurno(), kList);
    EXPECT_EQ(s->cursor_line, 2);
    EXPECT_EQ(s->cursor_column, 5);
}

TEST_F(ScrollTest, ClearingTheScreenKeepsClearProtectedOccurrences) {
    build(100, 12);
    // Occurrence 9 is clear-protected on its own.
    ASSERT_EQ(sm_o_bitop(kList, 9, BIT_SET, N_OPROTECT), 0);
    ASSERT_EQ(sm_o_bitop(kList, 9, BIT_SET, N_CPROTECT), 0);
    EXPECT_EQ(sm_cl_unprot(), 0);
    EXPECT_EQ(occurrence(9), "occ 9");
    EXPECT_EQ(occurrence(8), "");
    EXPECT_EQ(occurrence(12), "");
    EXPECT_EQ(sm_num_occurs(kList), 9);
}

// Clearing a ring scrolled away from occurrence 1: before it scrolls back,
// the presentation layer hears each element's attribute, and while it does the
// element stands for the occurrence it will show; a ring that shows
// occurrence 1 already is not announced.
TEST_F(ScrollTest, ClearingAScrolledRingAnnouncesEachElement) {
    struct Case {
        const char* what;
        int first;
        int (*clear)(int);
        std::vector<int> want;   // occurrence each announced element stood for, elements in order
    };
    const Case cases[] = {
        {"scrolled to 5, the whole ring", 5, sm_clear_array, {1, 2, 3, 1, 2, 3}},
        {"scrolled to 5, this array only", 5, sm_1clear_array, {1, 2, 3, 1, 2, 3}},
        {"showing occurrence 1", 1, sm_clear_array, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("ring", 24, 80);
        b.field("a", 2, 5, 6).array(3).scrolling(20).field("b", 2, 15, 6).array(3).scrolling(20);
        b.sync_group("rows", {1, 4});
        push(b);
        for (int k = 1; k <= 10; ++k) ASSERT_EQ(sm_o_putfield(1, k, std::to_string(k).c_str()), 0);
        ASSERT_GE(sm_ascroll(1, c.first), 0);
        // The announcements made while the ring still shows occurrence 5.
        const ScrollArray* array = scr_field_of(scr_current(), 1)->scroll;
        std::vector<int> stood_for;
        ost_test::ControlRecorder recorder;
        recorder.on_call([&](const ost_test::ControlCall& call) {
            if (call.operation != CTL_FIELD_ATTRIBUTE || array->first_shown == 1) return;
            stood_for.push_back(fld_elem_occurrence(*static_cast<ElementRecord* const*>(call.data)));
        });
        ASSERT_EQ(c.clear(1), 0);
        EXPECT_EQ(stood_for, c.want);
        EXPECT_EQ(array->first_shown, 1);
        EXPECT_EQ(fld_elem_occurrence(scr_element_of(scr_current(), 2)), 2) << "no element is held afterwards";
        stack_.pop();
    }
}


}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

std::string mask_pairs(const char* mask) {
    char pairs[64];
    EXPECT_GE(mask_compile(pairs, mask), 0);
    return pairs;
}

// Showing an occurrence tells the presentation layer about it: its attribute
// when that differs from the element's, its value, its selection and, for
// buttons, a repaint; a masked value shows with its literals.
TEST_F(ScrollTest, ShowingAnOccurrenceTellsThePresentationLayer) {
    struct Case {
        const char* what;
        int widget_type;
        bool other_attribute;   // occurrence 4 has an attribute of its own
        std::vector<int> want;  // the operations for the element that shows occurrence 4
    };
    const Case cases[] = {
        {"a text field", WT_TEXT, false, {CTL_FIELD_UPDATE, CTL_FIELD_BIT}},
        {"an occurrence with its own attribute", WT_TEXT, true,
         {CTL_FIELD_ATTRIBUTE, CTL_FIELD_UPDATE, CTL_FIELD_BIT}},
        {"a push button", WT_PUSH_BUTTON, false, {CTL_FIELD_UPDATE, CTL_FIELD_BIT, XI_BUTTON_REPAINT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("shown", 24, 80);
        b.field("list", 2, 5, 10).array(2).scrolling(10).widget(static_cast<uint8_t>(c.widget_type));
        b.field("masked", 6, 5, 3).array(2).scrolling(10).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, mask_pairs("\\9-\\9"));
        push(b);
        for (int k = 1; k <= 6; ++k) {
            ASSERT_EQ(sm_o_putfield(1, k, ("occ " + std::to_string(k)).c_str()), 0);
            ASSERT_EQ(sm_o_putfield(3, k, std::to_string(k * 11).c_str()), 0);
        }
        if (c.other_attribute) {
            ASSERT_EQ(sm_o_fset(1, 4, FD_SCATTR, 4), 0);
        }
        // The notices name the element first; a repaint names it alone.
        ElementRecord* first = scr_element_of(scr_current(), 1);
        std::vector<int> shown_four;
        ost_test::ControlRecorder recorder;
        recorder.on_call([&](const ost_test::ControlCall& call) {
            const bool notice = call.operation == CTL_FIELD_ATTRIBUTE || call.operation == CTL_FIELD_UPDATE ||
                                call.operation == CTL_FIELD_BIT;
            if (notice && *static_cast<ElementRecord* const*>(call.data) == first) shown_four.push_back(call.operation);
            if (call.operation == XI_BUTTON_REPAINT && call.data == first) shown_four.push_back(call.operation);
        });
        ASSERT_EQ(sm_ascroll(1, 4), 4);
        // What the element was told once its old occurrence was saved.
        ASSERT_GE(shown_four.size(), c.want.size());
        EXPECT_EQ(std::vector<int>(shown_four.end() - static_cast<long>(c.want.size()), shown_four.end()), c.want);
        ASSERT_EQ(sm_ascroll(3, 3), 3);
        ASSERT_EQ(sm_ascroll(3, 1), 1);
        // The elements show the values with the mask's literal; they read
        // without it.
        EXPECT_EQ(std::string(scr_element_of(scr_current(), 3)->text, 3), "1-1");
        EXPECT_EQ(std::string(scr_element_of(scr_current(), 4)->text, 3), "2-2");
        EXPECT_EQ(value(3), "11");
        EXPECT_EQ(value(4), "22");
        stack_.pop();
    }
}

// ---- Flag bits of a scrolling array's occurrences ----

// At occurrence level an occurrence takes its own copy of the protection; at
// field level the element's protection changes.
TEST_F(ScrollTest, AnOccurrenceKeepsItsOwnProtection) {
    build(100, 50);
    EXPECT_EQ(sm_o_bitop(kList, 40, BIT_SET, N_CPROTECT), 0);
    EXPECT_EQ(sm_o_bitop(kList, 40, BIT_TST, N_CPROTECT), 1);
    EXPECT_EQ(sm_o_bitop(kList, 40, BIT_TST, N_OPROTECT), 1);
    for (int k : {1, 2, 39, 41, 50}) EXPECT_EQ(sm_o_bitop(kList, k, BIT_TST, N_CPROTECT), 0) << k;
    EXPECT_EQ(sm_bitop(kList, BIT_SET, N_CPROTECT), 0);
    EXPECT_NE(scr_element_of(scr_current(), kList)->protect & PROT_CPROTECT, 0);
    EXPECT_EQ(sm_o_bitop(kList, 40, BIT_CLR, N_CPROTECT), 1);
    EXPECT_EQ(sm_o_bitop(kList, 40, BIT_TST, N_CPROTECT), 0);
    EXPECT_EQ(sm_bitop(kList, BIT_TST, N_CPROTECT), 1);
}

// The every-occurrence forms: MDT from occurrence 1 on; a protection bit also
// changes the protection that occurrences made later get.
TEST_F(ScrollTest, EveryOccurrenceOfAScrollingArray) {
    build(100, 30);
    ASSERT_EQ(sm_ascroll(kList, 20), 20);
    EXPECT_EQ(sm_t_bitop(kList, BIT_TST, N_MDT), 1);  // every stored occurrence was put
    EXPECT_EQ(sm_o_bitop(kList, 7, BIT_CLR, N_MDT), 1);
    EXPECT_EQ(sm_t_bitop(kList, BIT_TST, N_MDT), 0);
    EXPECT_EQ(sm_t_bitop(kList, BIT_CLR, N_MDT), 0);
    for (int k : {1, 7, 20, 30}) EXPECT_EQ(sm_o_bitop(kList, k, BIT_TST, N_MDT), 0) << k;

    EXPECT_EQ(sm_t_bitop(kList, BIT_SET, N_CPROTECT), 0);
    for (int k : {1, 20, 30}) EXPECT_EQ(sm_o_bitop(kList, k, BIT_TST, N_CPROTECT), 1) << k;
    ASSERT_EQ(sm_o_putfield(kList, 60, "later"), 0);
    EXPECT_EQ(sm_o_bitop(kList, 60, BIT_TST, N_CPROTECT), 1);
}

// The first modified field of the screen looks at the stored occurrences
// before and after those shown.
TEST_F(ScrollTest, TheFirstModifiedOccurrenceOfTheScreen) {
    build(100, 30);
    ASSERT_EQ(sm_ascroll(kList, 10), 10);
    const int first = first_shown();
    ASSERT_GT(first, 3);
    sm_cl_all_mdts();
    int occurrence = -1;
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 0);
    ASSERT_EQ(sm_o_bitop(kList, 3, BIT_SET, N_MDT), 0);
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), kList);
    EXPECT_EQ(occurrence, 3);
    sm_cl_all_mdts();
    ASSERT_EQ(sm_o_bitop(kList, 25, BIT_SET, N_MDT), 0);
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), kList + kElements - 1);
    EXPECT_EQ(occurrence, 25);
    sm_cl_all_mdts();
    ASSERT_EQ(sm_o_bitop(kList, first + 1, BIT_SET, N_MDT), 0);
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), kList + 1);
    EXPECT_EQ(occurrence, first + 1);
}

// The field inquiries of a scrolling array, by field number and by occurrence.
TEST_F(ScrollTest, TheInquiriesOfAScrollingArray) {
    build(100, 30);
    ASSERT_EQ(sm_ascroll(kList, 10), 10);
    const int first = first_shown();
    struct Case {
        const char* what;
        int got;
        int want;
    };
    const Case cases[] = {
        {"FD_FELT by field number", sm_finquire(kList, FD_FELT), first},
        {"FD_FELT by name", sm_n_finquire("list", FD_FELT), first},
        {"FD_LUID", sm_finquire(kList, FD_LUID), 30},
        {"FD_SCINCR", sm_finquire(kList, FD_SCINCR), 4},
        {"FD_SCFLAG", sm_finquire(kList, FD_SCFLAG), 0},
        {"FD_LINE of a shown occurrence", sm_o_finquire(kList, first + 1, FD_LINE), 3},
        {"FD_LINE of an occurrence scrolled off", sm_o_finquire(kList, 25, FD_LINE), -1},
        {"FD_FELT of the plain field", sm_finquire(kOther, FD_FELT), 1},
        {"FD_LUID of the plain field", sm_finquire(kOther, FD_LUID), -1},
        {"FD_SCINCR of the plain field", sm_finquire(kOther, FD_SCINCR), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
}


}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

// A masked scrolling array: values are read in their data form and stored in
// their display form, on screen and in the store alike, so that scrolling an
// occurrence off and back any number of times leaves it as it was.
TEST_F(ScrollTest, MaskedOccurrencesSurviveScrollingOffAndBack) {
    char pairs[64];
    ASSERT_GT(mask_compile(pairs, "\\9\\9-\\9\\9"), 0);
    ScreenBuilder b("masked", 24, 80);
    b.field("code", 2, 5, 5).array(2).scrolling(10).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, pairs);
    push(b);
    for (int k = 1; k <= 6; ++k) ASSERT_EQ(sm_o_putfield(1, k, std::to_string(1000 + k).c_str()), 0);
    ElementRecord* first = scr_element_of(scr_current(), 1);
    EXPECT_EQ(std::string(first->text, 5), "10-01");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(sm_ascroll(1, 5), 5);
        ASSERT_EQ(sm_ascroll(1, 1), 1);
        EXPECT_EQ(std::string(first->text, 5), "10-01");
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(occurrence(k), std::to_string(1000 + k)) << "occurrence " << k;
        EXPECT_EQ(value(2), "1002");
    }
}


}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

int g_row_check_answer = 0;
int answer_row_check(int, char*, int, int) { return g_row_check_answer; }

// A page key typed into a changed occurrence runs the field's exit first, with
// validation under the validation option; a refusal ends the key without
// scrolling.
TEST_F(ScrollTest, APageKeyExitsTheFieldFirstAndARefusalKeepsTheRows) {
    InstalledFunction functions[] = {
        {"check_row", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(answer_row_check)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_FIELD_FUNCS, functions, &count);
    struct Case {
        const char* what;
        int option;
        int answer;
        int want_first;
    };
    for (const Case& c : {Case{"the validation passes", 1, 0, 5}, Case{"the validation refuses", 1, 1, 1},
                          Case{"without the option nothing is validated", 0, 1, 5}}) {
        SCOPED_TRACE(c.what);
        opt_set_direct(IN_VALID, c.option);
        g_row_check_answer = c.answer;
        ScreenBuilder b("checked", 24, 80);
        b.field("list", 2, 5, 10).array(kElements).attr(ATTR_VALIDATION_FUNC, "check_row");
        ScreenRecord* s = push(b);
        array_ = fld_scrolling_new(scr_field_of(s, kList), 100, 0, 0);
        ASSERT_NE(array_, nullptr);
        for (int k = 1; k <= 20; ++k) ASSERT_EQ(sm_o_putfield(kList, k, occ_text(k).c_str()), 0);
        ASSERT_EQ(sm_gofield(kList), 0);
        run({'x', SPGU});
        EXPECT_EQ(first_shown(), c.want_first);
        stack_.pop();
    }
}

// Moving the window keeps what was typed into an element with its occurrence
// and tells the window driver the new first occurrence of the field.
TEST_F(ScrollTest, MovingTheWindowKeepsTypedRowsAndReportsTheNewFirstRow) {
    build(100, 20);
    ElementRecord* first = scr_current()->elements[0];
    ASSERT_EQ(sm_gofield(kList + 1), 0);
    run({'x'});   // typed over occurrence 2
    ost_test::ControlRecorder recorder;
    EXPECT_EQ(sm_ascroll(kList, 8), 8);
    EXPECT_EQ(occurrence(2), "xcc 2");
    const std::vector<ost_test::ControlCall> shown = recorder.calls_of(1799);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].value, 8);
    EXPECT_EQ(shown[0].data, first);
}

std::vector<std::pair<int, int>> g_rows_checked;   // (field, occurrence)
int g_row_refused = 0;
int check_ring_row(int field, char*, int occurrence, int) {
    g_rows_checked.push_back({field, occurrence});
    return occurrence == g_row_refused ? 1 : 0;
}

// Rows of a ring are validated row by row across its arrays in field-number
// order: rows from 1 only for the first array of the ring, and no further than
// its last shown row; other rows only for the last array; an array whose
// validation is protected is left out; the first refusal ends with -1.
TEST_F(ScrollTest, ValidatingRowsOfARing) {
    InstalledFunction functions[] = {
        {"check_ring_row", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(check_ring_row)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_FIELD_FUNCS, functions, &count);
    using Rows = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        bool first_array;
        int from, to;
        bool protect_b;
        int refused;
        int want;
        Rows rows;
    };
    const Case cases[] = {
        {"from row 1 through the first array", true, 1, 2, false, 0, 0, {{1, 1}, {4, 1}, {1, 2}, {4, 2}}},
        {"from row 1 through the last array: nothing", false, 1, 2, false, 0, 0, {}},
        {"later rows through the last array", false, 9, 10, false, 0, 0, {{1, 9}, {4, 9}, {1, 10}, {4, 10}}},
        {"later rows through the first array: nothing", true, 9, 10, false, 0, 0, {}},
        {"from row 1 no further than the last shown row", true, 1, 20, false, 0, 0,
         {{1, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {4, 3}, {1, 4}, {4, 4}, {1, 5}, {4, 5}, {1, 6}, {4, 6}, {1, 7}, {4, 7}}},
        {"a protected array is left out", false, 9, 10, true, 0, 0, {{1, 9}, {1, 10}}},
        {"the first refusal ends", false, 9, 10, false, 9, -1, {{1, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("rows", 24, 80);
        b.field("a", 2, 5, 6).array(3).scrolling(20).attr(ATTR_VALIDATION_FUNC, "check_ring_row")
            .field("b", 2, 15, 6).array(3).scrolling(20).attr(ATTR_VALIDATION_FUNC, "check_ring_row")
            .sync_group("g", {1, 4});
        ScreenRecord* s = push(b);
        for (int k = 1; k <= 10; ++k) {
            ASSERT_EQ(sm_o_putfield(1, k, "x"), 0);
            ASSERT_EQ(sm_o_putfield(4, k, "y"), 0);
        }
        ASSERT_EQ(sm_ascroll(1, 5), 5);
        if (c.protect_b) {
            ASSERT_EQ(sm_1protect(4, 8), 0);   // VPROTECT on the first element of "b"
        }
        g_rows_checked.clear();
        g_row_refused = c.refused;
        ScrollArray* array = scr_field_of(s, c.first_array ? 1 : 4)->scroll;
        EXPECT_EQ(scrl_ring_validate_rows(array, c.from, c.to), c.want);
        EXPECT_EQ(g_rows_checked, c.rows);
        stack_.pop();
    }
}

// Which array ('a' fields 1-3, 'b' fields 4-6) checked which occurrence, and
// the rows each array refuses.
std::vector<std::pair<char, int>> g_screen_rows;
std::vector<int> g_screen_contexts;  // the context code of each row checked
int g_refuse_a = 0;
int g_refuse_b = 0;
int check_screen_row(int field, char*, int occurrence, int context) {
    const char array = field <= 3 ? 'a' : 'b';
    g_screen_rows.push_back({array, occurrence});
    g_screen_contexts.push_back(context & 7);
    return occurrence == (array == 'a' ? g_refuse_a : g_refuse_b) ? 1 : 0;
}

// Validating the screen takes the rows scrolled off a ring row by row across
// its arrays: the first refusal met is the one in the lower row, whichever
// array holds it. Arrays that scroll alone validate their own rows in turn.
// An array whose validation is protected, a menu array and an array of push
// buttons leave their rows out (push buttons only while the application does
// not ask for them). When the application asks for them, a menu array's rows
// off screen are validated while its elements on screen are not. Rows 5-7 are
// on screen; the rows off screen are compared, and for the arrays of a ring
// the number of b's rows on screen that were validated. Rows off screen are
// validated as screen validation (K_SVAL) whichever call asked.
TEST_F(ScrollTest, ScreenValidationTakesHiddenRowsOfARingRowByRow) {
    InstalledFunction functions[] = {
        {"check_screen_row", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(check_screen_row)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_FIELD_FUNCS, functions, &count);
    ASSERT_EQ(pr_core_register(), 0);   // the application's properties, as at start-up
    const int buttons = sm_prop_name_to_id("validate_pushbuttons");
    ASSERT_GT(buttons, 0);
    using Rows = std::vector<std::pair<char, int>>;
    enum class B { Text, ValidationProtected, Menu, PushButton };
    struct Case {
        const char* what;
        bool ring;
        B b;
        int validate_buttons;
        int refuse_a, refuse_b;
        int want;
        Rows rows;
        int shown_b = -1;  // b's rows on screen validated (-1: not compared)
    };
    const Case cases[] = {
        {"above: b refuses the lower row", true, B::Text, 0, 3, 2, -1, {{'a', 1}, {'b', 1}, {'a', 2}, {'b', 2}}},
        {"above: a refuses the lower row", true, B::Text, 0, 2, 3, -1, {{'a', 1}, {'b', 1}, {'a', 2}}},
        {"below: b refuses the lower row", true, B::Text, 0, 9, 8, -1,
         {{'a', 1}, {'b', 1}, {'a', 2}, {'b', 2}, {'a', 3}, {'b', 3}, {'a', 4}, {'b', 4}, {'a', 8}, {'b', 8}}},
        {"below: a refuses the lower row", true, B::Text, 0, 8, 9, -1,
         {{'a', 1}, {'b', 1}, {'a', 2}, {'b', 2}, {'a', 3}, {'b', 3}, {'a', 4}, {'b', 4}, {'a', 8}}},
        {"every row passes", true, B::Text, 0, 0, 0, 0,
         {{'a', 1}, {'b', 1}, {'a', 2}, {'b', 2}, {'a', 3}, {'b', 3}, {'a', 4}, {'b', 4},
          {'a', 8}, {'b', 8}, {'a', 9}, {'b', 9}, {'a', 10}, {'b', 10}},
         3},
        {"a validation-protected array is left out", true, B::ValidationProtected, 0, 9, 2, -1,
         {{'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 8}, {'a', 9}}},
        {"a menu array is left out", true, B::Menu, 0, 0, 2, 0,
         {{'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 8}, {'a', 9}, {'a', 10}}, 0},
        {"a menu array the application asks for: its rows off screen only", true, B::Menu, 1, 0, 0, 0,
         {{'a', 1}, {'b', 1}, {'a', 2}, {'b', 2}, {'a', 3}, {'b', 3}, {'a', 4}, {'b', 4},
          {'a', 8}, {'b', 8}, {'a', 9}, {'b', 9}, {'a', 10}, {'b', 10}},
         0},
        {"push buttons are left out", true, B::PushButton, 0, 0, 2, 0,
         {{'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 8}, {'a', 9}, {'a', 10}}},
        {"push buttons the application asks for", true, B::PushButton, 1, 0, 2, -1,
         {{'a', 1}, {'b', 1}, {'a', 2}, {'b', 2}}},
        {"arrays scrolling alone: a's rows first", false, B::Text, 0, 9, 8, -1,
         {{'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 8}, {'a', 9}}},
        {"arrays scrolling alone: b's rows after a's", false, B::Text, 0, 0, 8, -1,
         {{'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 8}, {'a', 9}, {'a', 10}, {'b', 4}, {'b', 5}, {'b', 6},
          {'b', 7}, {'b', 8}}},
    };
    for (const Case& c : cases) {
        for (const bool whole_screen_object : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(whole_screen_object ? "sm_validate" : "sm_s_val");
            ScreenBuilder b("rows", 24, 80);
            b.field("a", 2, 5, 6).array(3).scrolling(20).attr(ATTR_VALIDATION_FUNC, "check_screen_row");
            b.field("b", 2, 15, 6).array(3).scrolling(20).attr(ATTR_VALIDATION_FUNC, "check_screen_row");
            if (c.b == B::ValidationProtected) b.protect(PROT_VPROTECT);
            if (c.b == B::Menu) b.input(INPUT_MENU);
            if (c.b == B::PushButton) b.widget(WT_PUSH_BUTTON);
            if (c.ring) b.sync_group("g", {1, 4});
            push(b);
            for (int k = 1; k <= 10; ++k) {
                ASSERT_EQ(sm_o_putfield(1, k, "x"), 0);
                ASSERT_EQ(sm_o_putfield(4, k, "y"), 0);
            }
            ASSERT_EQ(sm_ascroll(1, 5), 5);
            ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, buttons, c.validate_buttons), 0);
            g_screen_rows.clear();
            g_screen_contexts.clear();
            g_refuse_a = c.refuse_a;
            g_refuse_b = c.refuse_b;
            EXPECT_EQ(whole_screen_object ? sm_validate(PR_CURSCREEN) : sm_s_val(), c.want);
            Rows hidden;
            int shown_b = 0;
            for (size_t i = 0; i < g_screen_rows.size(); ++i) {
                const auto& row = g_screen_rows[i];
                const bool shown = c.ring || row.first == 'a' ? row.second >= 5 && row.second <= 7 : row.second <= 3;
                if (shown && row.first == 'b') ++shown_b;
                const int want_context = shown && whole_screen_object ? K_USER : K_SVAL;
                EXPECT_EQ(g_screen_contexts[i], want_context) << row.first << row.second;
                if (!shown) hidden.push_back(row);
            }
            EXPECT_EQ(hidden, c.rows);
            if (c.shown_b >= 0) {
                EXPECT_EQ(shown_b, c.shown_b);
            }
            stack_.pop();
        }
    }
    sm_prop_set_int(PR_APPLICATION, buttons, 0);
    count = 0;
    sm_install(IK_FIELD_FUNCS, nullptr, &count);
}

}  // namespace
}  // namespace input_test
