// Synchronised groups: what adding an array takes over or refuses, how the
// group's settings change, the ring kept in field-number order, arrays that
// scroll and insert as one, and the join protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/attrlist.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;
using ost_test::sync_member_numbers;

namespace {

std::string occurrence(int field, int k) {
    char buffer[256] = "";
    return sm_o_getfield(buffer, field, k) < 0 ? "<none>" : std::string(buffer);
}

class SyncGroupTest : public ::testing::Test {
protected:
    ScreenRecord* push(const ScreenBuilder& b) { return stack_.push(b.build()); }
    StackedScreens stack_;
};

TEST_F(SyncGroupTest, AddingAnArray) {
    // Fields: 1-5 "five" (maximum 50, step 2, circular), 6-8 "three", 9
    // "combo", 10 "scale", 11-13 "low" (three elements from line 20).
    ScreenBuilder b("sync", 24, 80);
    b.field("five", 2, 5, 6).array(5).scrolling(50, 2, true)
        .field("three", 2, 20, 6).array(3)
        .field("combo", 2, 40, 6).widget(WT_COMBO_BOX)
        .field("scale", 3, 40, 6).widget(WT_HSCALE)
        .field("low", 20, 5, 6).array(3);
    ScreenRecord* s = push(b);
    SyncGroup* group = sync_group_new(s);
    ASSERT_NE(group, nullptr);

    EXPECT_EQ(sync_group_add(group, scr_field_of(s, 9)), -1);
    EXPECT_EQ(sync_group_add(group, scr_field_of(s, 10)), -1);
    EXPECT_EQ(scr_field_of(s, 9)->scroll, nullptr);

    // The first array gives the group its settings.
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 1)), 0);
    EXPECT_EQ(group->rows, 5);
    EXPECT_EQ(group->maximum, 50);
    EXPECT_EQ(group->step, 2);
    EXPECT_EQ(group->flags, SYNC_CIRCULAR);

    // An array that can show the rows is brought into line.
    FieldRecord* three = scr_field_of(s, 6);
    ASSERT_EQ(sync_group_add(group, three), 0);
    EXPECT_EQ(three->element_count, 5);
    ASSERT_NE(three->scroll, nullptr);
    EXPECT_EQ(three->scroll->maximum, 50);
    EXPECT_EQ(three->scroll->step, 2);
    EXPECT_EQ(three->scroll->flags & SCRL_CIRCULAR, SCRL_CIRCULAR);
    EXPECT_EQ(three->scroll->sync_group, group);

    // Three elements from line 20 of 24 cannot show five rows: -2, unchanged.
    FieldRecord* low = scr_field_of(s, 13);  // numbers moved up by the grown "three"
    ASSERT_NE(low, nullptr);
    ASSERT_EQ(low->elements[0].line, 20);
    EXPECT_EQ(sync_group_add(group, low), -2);
    EXPECT_EQ(low->element_count, 3);
    EXPECT_EQ(sync_group_of(low), nullptr);
    EXPECT_EQ(sync_member_numbers(group), (std::vector<int>{1, 6}));
}

// An array leaving its group is told to the presentation layer with the
// field; the head passes to the next member, and the last one leaves none.
TEST_F(SyncGroupTest, LeavingTheGroupIsToldAndTheHeadPasses) {
    ScreenBuilder b("leave", 24, 80);
    b.field("a", 2, 5, 6).array(3).field("b", 2, 20, 6).array(3);
    ScreenRecord* s = push(b);
    SyncGroup* group = sync_group_new(s);
    FieldRecord* a = scr_field_of(s, 1);
    FieldRecord* second = scr_field_of(s, 4);
    ASSERT_EQ(sync_group_add(group, a), 0);
    ASSERT_EQ(sync_group_add(group, second), 0);
    ost_test::ControlRecorder recorder;
    sync_group_remove(a);
    const std::vector<ost_test::ControlCall> told = recorder.calls_of(XI_SYNC_LEAVE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].data, a);
    EXPECT_EQ(group->head, second->scroll);
    EXPECT_EQ(sync_group_of(a), nullptr);
    EXPECT_EQ(a->scroll->ring_next, a->scroll);
    sync_group_remove(second);
    EXPECT_EQ(group->head, nullptr);
    EXPECT_EQ(recorder.calls_of(XI_SYNC_LEAVE).size(), 2u);
}

TEST_F(SyncGroupTest, ChangingTheSettings) {
    struct Step {
        int what, value;
        int result;
        int rows, maximum, step;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"rows 1 sets the step to 1", {{SYNC_SET_ROWS, 1, 0, 1, 20, 1}}},
        {"rows 6 with step 9 sets the step to 5", {{SYNC_SET_STEP, 9, 0, 4, 20, 9}, {SYNC_SET_ROWS, 6, 0, 6, 20, 5}}},
        {"rows above the maximum raise it", {{SYNC_SET_ROWS, 8, 0, 8, 20, 3}, {SYNC_SET_ROWS, 21, 0, 21, 21, 3}}},
        {"rows the screen cannot show are refused", {{SYNC_SET_ROWS, 23, -1, 4, 20, 3}}},
        {"a maximum below the rows is refused", {{SYNC_SET_MAXIMUM, 3, -1, 4, 20, 3}, {SYNC_SET_MAXIMUM, 9, 0, 4, 9, 3}}},
        {"values below 1 are refused", {{SYNC_SET_STEP, 0, -1, 4, 20, 3}, {SYNC_SET_ROWS, -2, -1, 4, 20, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("set", 24, 80);
        b.field("a", 2, 5, 6).array(4).scrolling(20, 3).field("b", 2, 20, 6).array(4).scrolling(20, 3);
        ScreenRecord* s = push(b);
        SyncGroup* group = sync_group_new(s);
        ASSERT_EQ(sync_group_add(group, scr_field_of(s, 1)), 0);
        ASSERT_EQ(sync_group_add(group, scr_field_of(s, 5)), 0);
        for (const Step& step : c.steps) {
            EXPECT_EQ(sync_group_set(group, step.what, step.value), step.result);
            EXPECT_EQ(group->rows, step.rows);
            EXPECT_EQ(group->maximum, step.maximum);
            EXPECT_EQ(group->step, step.step);
            // Every member follows the group.
            for (int number : sync_member_numbers(group)) {
                FieldRecord* field = scr_field_of(s, number);
                EXPECT_EQ(field->element_count, step.rows);
                EXPECT_EQ(field->scroll->maximum, step.maximum);
                EXPECT_EQ(field->scroll->step, step.step);
            }
        }
        EXPECT_EQ(sync_member_numbers(group).size(), 2u);
        stack_.pop();
    }
}

TEST_F(SyncGroupTest, TheRingFollowsTheFieldNumbers) {
    ScreenBuilder b("ring", 24, 80);
    b.field("a", 2, 5, 6).array(3).field("b", 2, 20, 6).array(3).field("c", 2, 40, 6).array(3);
    ScreenRecord* s = push(b);
    SyncGroup* group = sync_group_new(s);
    for (int number : {7, 1, 4}) ASSERT_EQ(sync_group_add(group, scr_field_of(s, number)), 0);
    EXPECT_EQ(sync_member_numbers(group), (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(group->head, scr_field_of(s, 1)->scroll);

    // Removing the head makes the next-higher member the head.
    sync_group_remove(scr_field_of(s, 1));
    EXPECT_EQ(group->head, scr_field_of(s, 4)->scroll);
    EXPECT_EQ(sync_member_numbers(group), (std::vector<int>{4, 7}));
    ScrollArray* alone = scr_field_of(s, 1)->scroll;
    EXPECT_EQ(alone->ring_next, alone);
    EXPECT_EQ(alone->sync_group, nullptr);

    // A field that stops scrolling leaves the group.
    scrl_array_destroy(scr_field_of(s, 4)->scroll);
    EXPECT_EQ(sync_member_numbers(group), (std::vector<int>{7}));
    sync_group_remove(scr_field_of(s, 7));
    EXPECT_EQ(group->head, nullptr);
}

TEST_F(SyncGroupTest, RenumberedFieldsKeepTheRingInOrderAndWriteBackTheSame) {
    // Declared late, mid, early; early and mid alternate on lines 2-4 and late
    // stands below them, so screen order renumbers them.
    ScreenBuilder b("renumber", 24, 80);
    b.field("late", 10, 5, 6).array(3).field("mid", 2, 40, 6).array(3).field("early", 2, 5, 6).array(3);
    b.sync_group("trio", {1, 4, 7});
    ScreenRecord* s = push(b);
    ASSERT_TRUE(nav_elements_sort(s));
    FieldRecord* early = scr_field_by_name("early", s);
    ASSERT_EQ(early->elements[0].field_number, 1);
    SyncGroup* group = sync_group_of(early);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(sync_member_numbers(group), (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(group->head, early->scroll);
    // Written, read back and written again: the same bytes.
    const std::vector<uint8_t> first = ost_test::screen_file_bytes(s);
    ost_test::ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(first, &read), 0);
    EXPECT_EQ(ost_test::screen_file_bytes(read.get()), first);
}

TEST_F(SyncGroupTest, MembersScrollAndInsertAsOne) {
    ScreenBuilder b("together", 24, 80);
    b.field("a", 2, 5, 6).array(3).scrolling(20).field("b", 2, 20, 6).array(3).scrolling(20)
        .field("c", 2, 40, 6).array(3).scrolling(20);
    ScreenRecord* s = push(b);
    SyncGroup* group = sync_group_new(s);
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 1)), 0);
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 4)), 0);
    for (int k = 1; k <= 8; ++k) {
        ASSERT_EQ(sm_o_putfield(1, k, ("a" + std::to_string(k)).c_str()), 0);
        ASSERT_EQ(sm_o_putfield(4, k, ("b" + std::to_string(k)).c_str()), 0);
        ASSERT_EQ(sm_o_putfield(7, k, ("c" + std::to_string(k)).c_str()), 0);
    }
    // Scrolling one member scrolls the other, not the array outside the group.
    ASSERT_EQ(scrl_position_set(4, 5, -1), 0);
    EXPECT_EQ(scr_field_of(s, 1)->scroll->first_shown, 5);
    EXPECT_EQ(std::string(s->elements[0]->text, 2), "a5");
    EXPECT_EQ(scr_field_of(s, 7)->scroll->first_shown, 1);

    // Inserting into one member inserts into every member.
    ASSERT_GE(scrl_occ_insert(scr_field_of(s, 1)->scroll, 2, 1), 0);
    EXPECT_EQ(occurrence(1, 3), "a2");
    EXPECT_EQ(occurrence(4, 3), "b2");
    EXPECT_EQ(occurrence(7, 3), "c3");
}

// An array joining a group takes the larger occurrence count of the two and
// scrolls to the first occurrence the group shows.
TEST_F(SyncGroupTest, AJoiningArrayTakesTheGroupsCountAndPosition) {
    ScreenBuilder b("line", 24, 80);
    b.field("a", 2, 5, 6).array(3).scrolling(20).field("b", 2, 20, 6).array(3).scrolling(20)
        .field("c", 2, 40, 6).array(3).scrolling(20);
    ScreenRecord* s = push(b);
    SyncGroup* group = sync_group_new(s);
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 1)), 0);
    for (int k = 1; k <= 8; ++k) ASSERT_EQ(sm_o_putfield(1, k, ("a" + std::to_string(k)).c_str()), 0);
    ASSERT_EQ(scrl_position_set(1, 5, -1), 0);
    ASSERT_EQ(sm_o_putfield(4, 1, "b1"), 0);
    for (int k = 1; k <= 11; ++k) ASSERT_EQ(sm_o_putfield(7, k, ("c" + std::to_string(k)).c_str()), 0);

    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 4)), 0);
    ScrollArray* second = scr_field_of(s, 4)->scroll;
    EXPECT_EQ(second->occurrences, 8);
    EXPECT_EQ(second->first_shown, 5);
    EXPECT_EQ(std::string(s->elements[3]->text, 6), "      ");   // occurrence 5 of "b"

    // A longer array raises every member's count; it scrolls with them.
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 7)), 0);
    for (int number : {1, 4, 7}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(scr_field_of(s, number)->scroll->occurrences, 11);
        EXPECT_EQ(scr_field_of(s, number)->scroll->first_shown, 5);
    }
    EXPECT_EQ(std::string(s->elements[6]->text, 2), "c5");
    EXPECT_EQ(occurrence(1, 5), "a5");
}

// A join refuses an array whose circular flag differs from the first one's.
TEST_F(SyncGroupTest, AJoinRefusesAnotherCircularFlag) {
    ScreenBuilder b("circ", 24, 80);
    b.field("a", 2, 5, 6).array(3).scrolling(20, 1, true).field("b", 2, 20, 6).array(3).scrolling(20)
        .field("c", 2, 40, 6).array(3);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sync_join_add(scr_field_of(s, 1)), 0);
    EXPECT_EQ(sync_join_add(scr_field_of(s, 4)), -2);
    EXPECT_EQ(sync_join_add(scr_field_of(s, 7)), 0);   // made now: nothing to differ
    ASSERT_EQ(sync_join_end(0), 0);
    SyncGroup* group = sync_group_of(scr_field_of(s, 1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(sync_member_numbers(group), (std::vector<int>{1, 7}));
    EXPECT_EQ(sync_group_of(scr_field_of(s, 4)), nullptr);
}

TEST_F(SyncGroupTest, TheJoinProtocol) {
    // 1-3 "a", 4-6 "b", 7-9 "c", 10-11 "d" (two elements); "b" already in a
    // group with "e" (12-14).
    ScreenBuilder b("join", 24, 80);
    b.field("a", 2, 5, 6).array(3).field("b", 2, 15, 6).array(3).field("c", 2, 25, 6).array(3)
        .field("d", 2, 35, 6).array(2).field("e", 2, 45, 6).array(3);
    ScreenRecord* s = push(b);

    // Three fields of equal counts end in one new group.
    ASSERT_EQ(sync_join_add(scr_field_of(s, 1)), 0);
    ASSERT_EQ(sync_join_add(scr_field_of(s, 4)), 0);
    ASSERT_EQ(sync_join_add(scr_field_of(s, 7)), 0);
    EXPECT_EQ(sync_join_add(scr_field_of(s, 10)), -2);
    ASSERT_EQ(sync_join_end(0), 0);
    SyncGroup* group = sync_group_of(scr_field_of(s, 1));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(sync_member_numbers(group), (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(sync_group_of(scr_field_of(s, 10)), nullptr);
    char name[32];
    EXPECT_EQ(edit_text(group->header.ext, EDIT_CODE_NAME, name, sizeof name), 5);
    EXPECT_STREQ(name, "sync1");

    // A join that meets an existing group gathers everything into it.
    ScreenBuilder b2("join2", 24, 80);
    b2.field("a", 2, 5, 6).array(3).field("b", 2, 15, 6).array(3).field("c", 2, 25, 6).array(3)
        .field("e", 2, 45, 6).array(3).sync_group("old", {4, 10});
    ScreenRecord* s2 = push(b2);
    SyncGroup* old = sync_group_find("old", s2);
    ASSERT_NE(old, nullptr);
    for (int number : {1, 4, 7}) ASSERT_EQ(sync_join_add(scr_field_of(s2, number)), 0);
    ASSERT_EQ(sync_join_end(0), 0);
    EXPECT_EQ(sync_member_numbers(old), (std::vector<int>{1, 4, 7, 10}));

    // A dropped join changes nothing.
    ScreenBuilder b3("join3", 24, 80);
    b3.field("a", 2, 5, 6).array(3).field("b", 2, 15, 6).array(3);
    ScreenRecord* s3 = push(b3);
    ASSERT_EQ(sync_join_add(scr_field_of(s3, 1)), 0);
    ASSERT_EQ(sync_join_add(scr_field_of(s3, 4)), 0);
    ASSERT_EQ(sync_join_end(1), 0);
    EXPECT_EQ(sync_group_first(s3), nullptr);
    EXPECT_EQ(sync_group_of(scr_field_of(s3, 1)), nullptr);
}

TEST_F(SyncGroupTest, CloningAGroupOntoAnotherScreen) {
    // The template: "rows" with three rows, maximum 20, step 2.
    ScreenBuilder source("source", 24, 80);
    source.field("a", 2, 5, 6).array(3).scrolling(20, 2).sync_group("rows", {1});
    ScreenRecord* from = push(source);
    SyncGroup* tmpl = sync_group_find("rows", from);
    ASSERT_NE(tmpl, nullptr);
    const struct {
        const char* what;
        ScreenBuilder target;
        const char* result;   // name of the result, or null for none
        bool existing;
    } cases[] = {
        {"an equal group of the name is taken",
         std::move(ScreenBuilder("t", 24, 80).field("x", 2, 5, 6).array(3).scrolling(20, 2).sync_group("rows", {1})),
         "rows", true},
        {"a group of the name with other settings: a fresh name",
         std::move(ScreenBuilder("t", 24, 80).field("x", 2, 5, 6).array(4).scrolling(20, 2).sync_group("rows", {1})),
         "sync1", false},
        {"no group of the name: a copy", std::move(ScreenBuilder("t", 24, 80).field("x", 2, 5, 6)), "rows", false},
        {"the name held by a field", std::move(ScreenBuilder("t", 24, 80).field("rows", 2, 5, 6)), nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* to = push(c.target);
        SyncGroup* before = sync_group_find("rows", to);
        SyncGroup* clone = sync_group_clone(to, tmpl);
        if (c.result == nullptr) {
            EXPECT_EQ(clone, nullptr);
        } else {
            ASSERT_NE(clone, nullptr);
            char name[32] = "";
            edit_text(clone->header.ext, EDIT_CODE_NAME, name, sizeof name);
            EXPECT_STREQ(name, c.result);
            EXPECT_EQ(clone == before, c.existing);
            EXPECT_EQ(clone->rows, 3);
            EXPECT_EQ(clone->maximum, 20);
            EXPECT_EQ(clone->step, 2);
        }
        stack_.pop();
    }
    EXPECT_EQ(sync_group_clone(from, nullptr), nullptr);
}

TEST_F(SyncGroupTest, DeletingAGroupLeavesItsArraysScrollingAlone) {
    ScreenBuilder b("delete", 24, 80);
    b.field("a", 2, 5, 6).array(3).scrolling(30, 2).field("b", 2, 15, 6).array(3).sync_group("g", {1, 4});
    ScreenRecord* s = push(b);
    SyncGroup* group = sync_group_find("g", s);
    ASSERT_NE(group, nullptr);
    sync_group_delete(group);
    EXPECT_EQ(sync_group_first(s), nullptr);
    EXPECT_EQ(ext_find(s->header.ext, EXT_SYNC_GROUPS), nullptr);
    for (int number : {1, 4}) {
        ScrollArray* array = scr_field_of(s, number)->scroll;
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->ring_next, array);
        EXPECT_EQ(array->sync_group, nullptr);
        EXPECT_EQ(array->maximum, 30);
    }
}

// A group refuses what cannot scroll with it: option menus, scales and combo
// boxes, and arrays of another screen; a refused field is left as it was.
TEST_F(SyncGroupTest, WhatAGroupRefuses) {
    ScreenBuilder b("own", 24, 80);
    b.field("a", 2, 5, 6).array(3).field("option", 2, 20, 6).widget(WT_OPTION_MENU)
        .field("vscale", 3, 20, 6).widget(WT_VSCALE).field("combo", 4, 20, 6).widget(WT_COMBO_BOX)
        .field("hscale", 5, 20, 6).widget(WT_HSCALE);
    ScreenRecord* s = push(b);
    SyncGroup* group = sync_group_new(s);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(sync_group_add(group, scr_field_of(s, 1)), 0);
    ScreenBuilder b2("other", 24, 80);
    b2.field("x", 2, 5, 6).array(3);
    ScreenRecord* other = push(b2);
    struct Case {
        const char* what;
        FieldRecord* field;
    };
    const Case cases[] = {
        {"an option menu", scr_field_of(s, 4)},
        {"a vertical scale", scr_field_of(s, 5)},
        {"a combo box", scr_field_of(s, 6)},
        {"a horizontal scale", scr_field_of(s, 7)},
        {"an array of another screen", scr_field_of(other, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.field, nullptr);
        EXPECT_EQ(sync_group_add(group, c.field), -1);
        EXPECT_EQ(sync_group_of(c.field), nullptr);
    }
    EXPECT_EQ(sync_member_numbers(group), (std::vector<int>{1}));
}

}  // namespace
