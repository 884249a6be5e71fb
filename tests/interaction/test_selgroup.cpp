// Selection groups: selecting and deselecting items by the group's rules, the
// group value through item references, the group table's rebuild and the
// conversion between items and fields, and the group functions run on entry,
// exit and validation.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interaction/exitchain.h"
#include "interaction/fieldexit.h"
#include "interaction/selgroup.h"
#include "pi/xifield.h"
#include "props/fldfset.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "sm_calc.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_scroll.h"
#include "test_input_support.h"

namespace input_test {
namespace {

class GroupTest : public InputTest {
protected:
    // Empties both group function slots after each test, so a function one test installed is not
    // called in the next.
    void TearDown() override {
        empty_slot(IK_DEFAULT_GROUP);
        empty_slot(IK_GROUP_FUNCS);
        InputTest::TearDown();
    }
    // The items of a group that are selected, by sm_isselected.
    static std::vector<int> selected(const char* group, int items) {
        // Only an answer of 1 counts. The -1 for an unknown group or item reads the same as not
        // selected, so a wrong group name gives an empty list rather than an error.
        std::vector<int> out;
        for (int item = 1; item <= items; ++item)
            if (sm_isselected(group, item) == 1) out.push_back(item);
        return out;
    }
};

// A screen with an exactly-one group "one" (5 radio buttons, item 1
// selected), an at-most-one group "most" (3 check boxes, item 2 selected) and
// a multi-selection group "any" (4 check boxes, none selected).
ScreenBuilder three_groups() {
    ScreenBuilder b("groups", 24, 80);
    b.field("r", 2, 2, 8).array(5).widget(WT_RADIO_BUTTON).selected({1});    // 1-5
    b.field("m", 2, 20, 8).array(3).widget(WT_CHECK_BOX).selected({2});      // 6-8
    b.field("c", 2, 40, 8).array(4).widget(WT_CHECK_BOX);                     // 9-12
    // Each group names its member by the number of the member's first element. With five elements
    // in "r" and three in "m", the arrays start at 1, 6 and 9.
    b.group("one", GP_SINGLE, {1}).group("most", GP_SINGLE | GP_ZERO_OR_ONE, {6}).group("any", 0, {9});
    return b;
}

struct SelectionCase {
    const char* what;
    // The group whose selection is read back after the action, with its number of items. The
    // action may aim at another name, as in the cases that must fail and leave this group as it
    // was.
    const char* group;
    int items;
    std::function<int()> action;
    int want_result;
    std::vector<int> want_selected;
};

TEST_F(GroupTest, SelectionFollowsTheGroupsRules) {
    // The plain select and deselect calls answer the item's previous state, 1 for selected and 0
    // for not, or -1 when refused. Selecting item 1 of "one" again therefore gives 1, and
    // selecting item 3 gives 0.
    const SelectionCase cases[] = {
        {"deselecting the item of an exactly-one group is refused", "one", 5, [] { return sm_deselect("one", 1); },
         -1, {1}},
        {"selecting item 3 moves the selection", "one", 5, [] { return sm_select("one", 3); }, 0, {3}},
        {"an item beyond the group fails", "one", 5, [] { return sm_select("one", 6); }, -1, {1}},
        {"item 0 is bad", "one", 5, [] { return sm_select("one", 0); }, -1, {1}},
        {"selecting the selected item again", "one", 5, [] { return sm_select("one", 1); }, 1, {1}},
        {"clearing an exactly-one group selects its first item", "one", 5,
         [] {
             // Moves the selection off item 1 first, so that finding item 1 selected afterwards
             // can only come from the clear.
             sm_select("one", 4);
             return sm_n_clear_array("one");
         },
         0, {1}},
        {"a clear-protected selected item stays and the first is not selected", "one", 5,
         [] {
             sm_select("one", 4);
             // Protects the fourth radio button from clearing. The clear must then leave item 4
             // alone and also not select item 1, or the exactly-one group would end up with two
             // selections.
             sm_o_bitop(4, 0, BIT_SET, N_CPROTECT);
             return sm_cl_unprot();
         },
         0, {4}},
        {"storing 0 into an at-most-one group deselects its item", "most", 3,
         [] { return sm_n_putfield("most", "0") < 0 ? -1 : 0; }, 0, {}},
        {"an at-most-one group may be deselected", "most", 3, [] { return sm_deselect("most", 2); }, 1, {}},
        {"selecting in an at-most-one group moves the selection", "most", 3, [] { return sm_select("most", 3); },
         0, {3}},
        {"a multi-selection group keeps every selection", "any", 4,
         [] { return sm_select("any", 1) + sm_select("any", 4); }, 0, {1, 4}},
        {"a name that names no group", "one", 5, [] { return sm_select("nothing", 1); }, -1, {1}},
        {"a field's name is not a group", "one", 5, [] { return sm_select("r", 2); }, -1, {1}},
        {"asking after a group that does not exist", "one", 5, [] { return sm_isselected("nothing", 1); }, -1, {1}},
        {"asking after item 0", "one", 5, [] { return sm_isselected("one", 0); }, -1, {1}},
        {"asking after an item beyond the group", "one", 5, [] { return sm_isselected("one", 6); }, -1, {1}},
        {"deselecting an item beyond the group", "any", 4, [] { return sm_deselect("any", 5); }, -1, {}},
        {"deselecting in a group that does not exist", "most", 3, [] { return sm_deselect("nothing", 2); }, -1, {2}},
        {"deselecting an item not selected answers its previous state", "any", 4,
         [] { return sm_deselect("any", 3); }, 0, {}},
        {"storing an item number into an exactly-one group selects that item", "one", 5,
         [] { return sm_n_putfield("one", "4") < 0 ? -1 : 0; }, 0, {4}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh screen, so it starts from the selections built in, whatever the
        // case before it did.
        push(three_groups());
        EXPECT_EQ(c.action(), c.want_result);
        EXPECT_EQ(selected(c.group, c.items), c.want_selected);
        stack_.pop();
    }
}

TEST_F(GroupTest, ValidatingANameThatNamesNoGroupGivesMinus2) {
    push(three_groups());
    // The -2 keeps an unknown name apart from a refused validation, which gives -1. The group
    // "one" has no validation function attached and passes with 0.
    EXPECT_EQ(sm_n_gval("nothing"), -2);
    EXPECT_EQ(sm_n_gval("one"), 0);
}

TEST_F(GroupTest, TheGroupValueListsTheSelectedItems) {
    ScreenBuilder b("value", 24, 80);
    b.field("c", 1, 2, 6).array(12).widget(WT_CHECK_BOX).selected({1, 5, 9});
    b.field("out", 1, 40, 4);
    b.group("g", 0, {1});
    push(b);
    // With 12 items a number takes two positions and is aligned to the right. The fourth value
    // lies past the three selections and reads as blanks.
    const char* want[] = {" 1", " 5", " 9", "  "};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        ItemRef ref;
        const std::string text = "g[" + std::to_string(k) + "]";
        // The subscript counts selected items, not items of the group: g[2] is item 5, the second
        // one selected.
        ASSERT_NE(fld_ref_resolve(&ref, text.c_str(), 0, 0, 0, REF_READ), nullptr);
        EXPECT_EQ(std::string(ref.data, ref.length), want[k - 1]);
        // The text was copied into a string for the comparison above, so the reference can be
        // released before the next one is resolved.
        fld_ref_free(&ref, 0);
    }
    char buffer[256];
    EXPECT_EQ(sm_i_getfield(buffer, "g", 2), 2);
    EXPECT_STREQ(buffer, " 5");
    // From Zel: the value assigned to a field.
    ASSERT_EQ(sm_calc(0, 0, "out = g[3]"), 0);
    // Field 13 is "out", after the 12 elements of "c". The number arrives there without its
    // leading blank.
    EXPECT_EQ(value(13), "9");
    // Storing an item number selects that item.
    ASSERT_GE(sm_i_putfield("g", 4, "12"), 0);
    EXPECT_EQ(sm_isselected("g", 12), 1);
    EXPECT_EQ(selected("g", 12), (std::vector<int>{1, 5, 9, 12}));
}

// Whether the presentation layer shows a group's members as a check list or a
// set of radio buttons is fixed when the fields are made: the list-selection
// option read then, not its value now.
TEST_F(GroupTest, ListSelectionIsTheOptionAtTheTimeTheFieldsWereMade) {
    // Reads the option without changing it, so that it can be put back at the end of the test.
    const int saved = sm_option(LISTBOX_SELECTION, OPTION_READ_ONLY);
    for (const int made_with : {0, 1}) {
        SCOPED_TRACE(made_with);
        sm_option(LISTBOX_SELECTION, made_with);
        ScreenRecord* s = push(three_groups());
        ASSERT_NE(s, nullptr);
        // Switches the option to the opposite value after the fields are made. An answer taken
        // from the current value would then be wrong in both rounds.
        sm_option(LISTBOX_SELECTION, 1 - made_with);
        EXPECT_EQ(xi_field_in_radio_group(scr_field_of(s, 1)), made_with);
        EXPECT_EQ(xi_field_in_checklist(scr_field_of(s, 9)), made_with);
        // A check box never answers as part of a radio group, whichever way the option stood.
        EXPECT_EQ(xi_field_in_radio_group(scr_field_of(s, 9)), 0);
    }
    sm_option(LISTBOX_SELECTION, saved);
}

// A local data block's group is cleared in full before it takes a screen's
// selection, protected items too, even while the screen's unprotected fields
// are being cleared (the clear-protection mask on).
GroupRecord* g_block_group = nullptr;
int (*g_group_clear)(GroupRecord*) = nullptr;
int clear_block_group_too(GroupRecord* group) {
    // The pointer is set to null before the clear runs. The hook may be called for several groups
    // of the screen, but the block's group is cleared only on the first call.
    if (g_block_group != nullptr) grp_clear_for_ldb(std::exchange(g_block_group, nullptr));
    return g_group_clear(group);
}

TEST_F(GroupTest, ABlocksGroupIsClearedInFullWhileAScreenIsCleared) {
    ScreenBuilder b("block", 24, 80);
    b.field("b", 2, 2, 8).array(3).widget(WT_CHECK_BOX).selected({1, 2});
    b.group("b", 0, {1});
    // The block is built but not pushed, so clearing the screen does not reach it by itself. This
    // pointer owns the record and has to outlive the group and field pointers taken from it.
    ost_test::ScreenPtr block = b.build();
    ASSERT_TRUE(block);
    FieldRecord* items = scr_field_of(block.get(), 1);
    // Item 2 is now both selected and protected from clearing, the combination a clear under the
    // protection mask would leave selected.
    ASSERT_EQ(fld_elem_bitop(items, 2, BIT_SET, N_CPROTECT), 0);
    g_block_group = grp_find("b", block.get());
    ASSERT_NE(g_block_group, nullptr);

    push(three_groups());
    FldItemHooks& hooks = fld_item_hooks();
    // Saved before the hook is replaced, because the replacement passes each call on to it.
    g_group_clear = hooks.group_clear;
    hooks.group_clear = clear_block_group_too;
    const int cleared = sm_cl_unprot();
    // Put back before the ASSERT below, which would leave the test with the replacement still
    // installed.
    hooks.group_clear = g_group_clear;
    ASSERT_EQ(cleared, 0);
    EXPECT_EQ(g_block_group, nullptr) << "the block's group was cleared";
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(fld_elem_bitop(items, k, BIT_TST, N_SELECTED), 0) << k;
}

TEST_F(GroupTest, TogglingAnExactlyOneItemKeepsItSelected) {
    push(three_groups());
    // Answers the previous state. Item 1 was selected and stays so, because an exactly-one group
    // may not lose its only selection.
    EXPECT_EQ(grp_toggle_select(1, 1), 1);
    EXPECT_EQ(selected("one", 5), (std::vector<int>{1}));
    EXPECT_EQ(grp_toggle_select(3, 3), 0);
    EXPECT_EQ(selected("one", 5), (std::vector<int>{3}));
    // Field 10 is the second check box of "any". In a multi-selection group the first toggle
    // selects it, answering 0, and the second deselects it, answering 1.
    EXPECT_EQ(grp_toggle_select(10, 2), 0);
    EXPECT_EQ(grp_toggle_select(10, 2), 1);
    EXPECT_EQ(selected("any", 4), std::vector<int>{});
}

// ---- The group table ------------------------------------------------------------------------

struct RebuildCase {
    const char* what;
    int flags;                      // -1: loose radio buttons, no group
    std::vector<int> selected_a;    // field a (3 elements), field b (2 elements)
    std::vector<int> selected_b;
    std::vector<int> want_a;
    std::vector<int> want_b;
};

// Reads the selection bits by field number instead of through a group, so it also works for the
// loose radio buttons that have none.
std::vector<int> selected_occurrences(int field_number, int count) {
    std::vector<int> out;
    for (int k = 1; k <= count; ++k)
        if (sm_o_bitop(field_number, k, BIT_TST, N_SELECTED) == 1) out.push_back(k);
    return out;
}

TEST_F(GroupTest, RebuildingKeepsTheSingleSelection) {
    // Items are counted through field a and then field b. In the first case items 2, 3 and 4 start
    // out selected, and only item 2 stays.
    const RebuildCase cases[] = {
        {"a single group with two selections keeps the first", GP_SINGLE, {2, 3}, {1}, {2}, {}},
        {"a single group without selection gets its first item", GP_SINGLE, {}, {}, {1}, {}},
        {"an at-most-one group without selection stays so", GP_SINGLE | GP_ZERO_OR_ONE, {}, {}, {}, {}},
        {"a multi-selection group keeps everything", 0, {1, 3}, {2}, {1, 3}, {2}},
        {"loose radio buttons keep at most one", -1, {2}, {1, 2}, {2}, {}},
        {"loose radio buttons without selection stay so", -1, {}, {}, {}, {}},
    };
    for (const RebuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("rebuild", 24, 80);
        b.field("a", 2, 2, 8).array(3).widget(WT_RADIO_BUTTON).selected(c.selected_a);
        b.field("b", 2, 20, 8).array(2).widget(WT_RADIO_BUTTON).selected(c.selected_b);
        if (c.flags >= 0) b.group("g", c.flags, {1, 4});
        ScreenRecord* s = push(b);
        grp_table_rebuild(s);
        EXPECT_EQ(selected_occurrences(1, 3), c.want_a);
        EXPECT_EQ(selected_occurrences(4, 2), c.want_b);
        // The size is one more than the number of groups with members: 2 with the group, 1 for the
        // loose buttons.
        EXPECT_EQ(s->group_table_size, c.flags >= 0 ? 2 : 1);
        stack_.pop();
    }
}

TEST_F(GroupTest, RebuildingRenumbersGroupsInElementOrder) {
    ScreenBuilder b("order", 24, 80);
    b.field("a", 2, 2, 8).widget(WT_CHECK_BOX).field("b", 4, 2, 8).widget(WT_CHECK_BOX);
    // The groups are given against the order of their elements, so "second" holds number 1 until
    // the rebuild numbers them by element.
    b.group("second", 0, {2}).group("first", 0, {1}).group("empty", 0, {});
    ScreenRecord* s = push(b);
    EXPECT_EQ(grp_number("second"), 1);
    grp_table_rebuild(s);
    EXPECT_EQ(grp_number("first"), 1);
    EXPECT_EQ(grp_number("second"), 2);
    // A group without members gets no number and no place in the table, which is why the size
    // below is 3 and not 4.
    EXPECT_EQ(grp_number("empty"), 0);
    EXPECT_EQ(s->group_table_size, 3);
}

// A group that carries the check-box style attribute is drawn with check-box
// marks from the next rebuild on.
TEST_F(GroupTest, RebuildingGivesACheckBoxStyleGroupItsMarks) {
    ScreenBuilder b("ckbox", 24, 80);
    b.field("a", 2, 2, 8).array(2).widget(WT_CHECK_BOX);
    b.group("g", 0, {1});
    ScreenRecord* s = push(b);
    ASSERT_NE(grp_find("g", s), nullptr);
    // The flag has to be off beforehand, or the last check would not show that the rebuild turned
    // it on.
    EXPECT_EQ(grp_find("g", s)->flags & GP_BOX, 0);
    ASSERT_EQ(fld_n_attr_str("g", 768 + GP_ATTR_CKBOX, "\x01"), 0);
    grp_table_rebuild(s);
    // The group is looked up again, since a pointer from before the rebuild need not refer to the
    // rebuilt table.
    EXPECT_NE(grp_find("g", s)->flags & GP_BOX, 0);
}

struct ItemCase {
    const char* what;
    int item;
    // Number of the element that shows the item, or of the member's first element when the item is
    // not on the screen; 0 when there is no such item.
    int want_field;
    // Stays 0 when the element itself shows the item. Only an item that is not shown needs its
    // occurrence: item 6 gives field 4 with occurrence 4.
    int want_occurrence;
};

TEST_F(GroupTest, ItemsTurnIntoFieldsAndBack) {
    ScreenBuilder b("items", 24, 80);
    b.field("a", 2, 2, 8).array(2).widget(WT_CHECK_BOX);          // 1-2
    b.field("x", 5, 2, 8);                                          // 3
    b.field("s", 2, 20, 8).array(2).widget(WT_CHECK_BOX).scrolling(4);   // 4-5, four occurrences
    // Items 1 and 2 are the elements of "a", and items 3 to 6 are the four occurrences of "s".
    // Item 4 is occurrence 2 of "s", shown by element 5. Field "x" lies between them but has no
    // item.
    b.group("g", 0, {1, 4});
    push(b);
    const ItemCase cases[] = {
        {"item 0 answers for item 1", 0, 1, 0},
        {"the second element", 2, 2, 0},
        {"a shown occurrence of the scrolling member", 4, 5, 0},
        {"an occurrence not shown", 6, 4, 4},
        {"beyond the total", 7, 0, 0},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1 to show that the occurrence is written even when the item does not exist.
        int occurrence = -1;
        EXPECT_EQ(sm_i_gtof("g", c.item, &occurrence), c.want_field);
        EXPECT_EQ(occurrence, c.want_occurrence);
    }
    int item = -1;
    EXPECT_STREQ(sm_ftog(5, &item), "g");
    EXPECT_EQ(item, 4);
    EXPECT_STREQ(sm_o_ftog(4, 4, &item), "g");
    // The two items of "a" come first, so occurrence 4 of "s" is item 2 + 4 = 6.
    EXPECT_EQ(item, 6);
    EXPECT_STREQ(sm_e_ftog("a", 2, &item), "g");
    EXPECT_EQ(item, 2);
    // Set to a value no call answers, to show that a field outside the group sets the item to 0
    // and does not leave it alone.
    item = -1;
    EXPECT_EQ(sm_ftog(3, &item), nullptr);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(sm_ftog(99, &item), nullptr);
}

struct FieldToItemCase {
    const char* what;
    std::function<const char*(int*)> call;
    const char* want_group;     // null: no group
    int want_item;
};

// Every form of the field-to-item conversion, on a scrolling member that was
// scrolled down by one so that its elements show occurrences 2 and 3.
TEST_F(GroupTest, EveryFieldToItemFormAnswersTheSameItem) {
    ScreenBuilder b("forms", 24, 80);
    b.field("a", 2, 2, 8).array(2).widget(WT_CHECK_BOX);                  // 1-2
    b.field("x", 5, 2, 8);                                                  // 3
    b.field("s", 2, 20, 8).array(2).widget(WT_CHECK_BOX).scrolling(4);    // 4-5
    b.group("g", 0, {1, 4});
    push(b);
    ASSERT_GE(sm_i_putfield("s", 4, "x"), 0);   // data down to occurrence 4
    ASSERT_EQ(sm_rscroll(4, 1), 1);
    // For "s" the item is 2 plus the occurrence. Elements 4 and 5 show occurrences 2 and 3, giving
    // items 4 and 5. Occurrence 1 has scrolled off the screen but is still item 3.
    const FieldToItemCase cases[] = {
        {"sm_ftog takes the element's current occurrence", [](int* i) { return sm_ftog(5, i); }, "g", 5},
        {"sm_o_ftog with occurrence 0 likewise", [](int* i) { return sm_o_ftog(4, 0, i); }, "g", 4},
        {"sm_o_ftog with an occurrence", [](int* i) { return sm_o_ftog(4, 1, i); }, "g", 3},
        {"sm_i_ftog by name and occurrence", [](int* i) { return sm_i_ftog("s", 4, i); }, "g", 6},
        {"sm_i_ftog with occurrence 0 is the first element's current one",
         [](int* i) { return sm_i_ftog("s", 0, i); }, "g", 4},
        {"sm_n_ftog by name", [](int* i) { return sm_n_ftog("a", i); }, "g", 1},
        {"sm_e_ftog takes an element of the named field", [](int* i) { return sm_e_ftog("s", 2, i); }, "g", 5},
        {"an occurrence beyond the member's maximum", [](int* i) { return sm_o_ftog(4, 5, i); }, nullptr, 0},
        {"a negative occurrence", [](int* i) { return sm_o_ftog(4, -1, i); }, nullptr, 0},
        {"field number 0", [](int* i) { return sm_ftog(0, i); }, nullptr, 0},
        {"a name that names no field", [](int* i) { return sm_n_ftog("nothing", i); }, nullptr, 0},
        {"a field in no group, by name", [](int* i) { return sm_n_ftog("x", i); }, nullptr, 0},
        {"an element beyond the named field", [](int* i) { return sm_e_ftog("a", 3, i); }, nullptr, 0},
    };
    for (const FieldToItemCase& c : cases) {
        SCOPED_TRACE(c.what);
        int item = -1;
        const char* group = c.call(&item);
        if (c.want_group == nullptr)
            EXPECT_EQ(group, nullptr);
        else
            EXPECT_STREQ(group, c.want_group);
        // Checked in the failing cases too, where the item must have been changed from -1 to 0.
        EXPECT_EQ(item, c.want_item);
    }
}

TEST_F(GroupTest, SortingElementsOrdersThemByPosition) {
    ScreenBuilder b("sort", 24, 80);
    b.field("low", 5, 2, 4).field("high", 1, 10, 4).field("left", 1, 2, 4);
    ScreenRecord* s = push(b);
    // True means that something moved. Fields are ordered by line and then by column: "left" at
    // 1,2, "high" at 1,10 and "low" at 5,2.
    EXPECT_TRUE(nav_elements_sort(s));
    EXPECT_EQ(scr_field_of(s, 1), scr_field_by_name("left", s));
    EXPECT_EQ(scr_field_of(s, 3), scr_field_by_name("low", s));
    // The element array counts from 0 and field numbers from 1. The records must be renumbered
    // along with their places, or this would still be the old number.
    EXPECT_EQ(s->elements[2]->field_number, 3);
    EXPECT_FALSE(nav_elements_sort(s));
}

// Two unlimited members: each counts at most half the largest total, so that
// the group's item total cannot overflow, and items past the first member's
// share belong to the second.
TEST_F(GroupTest, ItemCountsOfUnlimitedMembersAreCappedSoTheTotalFits) {
    ScreenBuilder b("huge", 24, 80);
    b.field("a", 2, 2, 8).array(2).widget(WT_CHECK_BOX).scrolling(0);    // 1-2
    b.field("b", 2, 20, 8).array(2).widget(WT_CHECK_BOX).scrolling(0);   // 3-4
    b.group("g", 0, {1, 3});
    push(b);
    // Half of the largest int rounded down, 1073741823. Two shares make 2147483646, so even the
    // item one past the total, used below, still fits an int.
    const int share = 2147483647 / 2;
    struct Case {
        const char* what;
        int item;
        int want_field;
        int want_occurrence;
    };
    const Case cases[] = {
        {"the first member's last item", share, 1, share},
        {"the second member's first item", share + 1, 3, 0},
        {"the last item of the total", 2 * share, 3, share},
        {"beyond the total", 2 * share + 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int occurrence = -1;
        EXPECT_EQ(sm_i_gtof("g", c.item, &occurrence), c.want_field);
        EXPECT_EQ(occurrence, c.want_occurrence);
    }
    int item = 0;
    // The way back adds the first member's whole share, so occurrence 1 of "b" is item share + 1,
    // not item 3.
    EXPECT_STREQ(sm_o_ftog(3, 1, &item), "g");
    EXPECT_EQ(item, share + 1);
}

// Fields at one place are ordered by their grid's member order, or by their
// tab cards' order in the deck; a group's items follow that order.
TEST_F(GroupTest, FieldsAtOnePlaceAreOrderedByGridMemberOrderAndCardOrder) {
    {
        SCOPED_TRACE("grid columns");
        ScreenBuilder::GridSettings st;
        st.rows = 2;
        st.width = 30;
        st.maximum = 2;
        ScreenBuilder b("grid", 24, 80);
        b.field("first", 2, 2, 6).array(2).widget(2);    // 1-2
        b.field("second", 2, 20, 6).array(2).widget(2);  // 3-4
        // Lists the column starting at field 3 before the one starting at field 1. This order
        // counts for more than the screen columns, where "first" stands to the left.
        b.grid(1, 1, 5, 32).grid_settings(st).grid_columns({3, 1});
        b.group("g", 0, {1, 3});
        ScreenRecord* s = push(b);
        int occurrence = -1;
        const int field = sm_i_gtof("g", 1, &occurrence);
        ASSERT_GT(field, 0);
        EXPECT_EQ(scr_field_of(s, field), scr_field_by_name("second", s));
        // The elements are already in member order at this point, so a further sort has nothing to
        // move.
        EXPECT_EQ(nav_elements_sort(s), false);
    }
    {
        SCOPED_TRACE("tab cards");
        ScreenBuilder b("cards", 24, 80);
        // The two cards take field numbers 1 and 2, so the check boxes that follow start at 3.
        b.deck(1, 0, 20, 60).card("c1", "One").card("c2", "Two");   // fields 1, 2
        // Both check boxes stand at 4,5 and "two" is built first. Only the order of their cards
        // can put "one" ahead of it.
        b.field("two", 4, 5, 8).on_card(2).widget(WT_CHECK_BOX);    // 3
        b.field("one", 4, 5, 8).on_card(1).widget(WT_CHECK_BOX);    // 4
        b.group("g", 0, {3, 4});
        ScreenRecord* s = push(b);
        // The sort comes before the rebuild because the group's items follow the order of the
        // elements.
        nav_elements_sort(s);
        grp_table_rebuild(s);
        // Asked by name, since the sort may have changed the numbers the builder gave.
        EXPECT_LT(sm_n_fldno("one"), sm_n_fldno("two"));
        int occurrence = -1;
        EXPECT_EQ(sm_i_gtof("g", 1, &occurrence), sm_n_fldno("one"));
    }
}

// ---- Group functions -----------------------------------------------------------------------

std::vector<std::string>* g_log = nullptr;
int g_validation_answer = 0;

int log_call(const char* tag, const char* group, int context) {
    // Keeps only the entry and exit bits of the context, so other flags do not disturb the
    // comparison. In the logs 128 marks an entry, 16 an exit and 0 a validation.
    g_log->push_back(std::string(tag) + " " + group + " " + std::to_string(context & (K_ENTRY | K_EXIT)));
    return 0;
}
int default_group(const char* group, int context) { return log_call("default", group, context); }
int on_entry(const char* group, int context) { return log_call("entry", group, context); }
int on_exit(const char* group, int context) { return log_call("exit", group, context); }
int on_validate(const char* group, int context) {
    // Logged before answering, so a refused validation appears in the log as well.
    log_call("validate", group, context);
    return g_validation_answer;
}

template <typename F>
sm_ifunc as_ifunc(F f) {
    // The pointer has to be turned back into its real type before it is called, since calling a
    // function through a different type is undefined.
    return reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(f));
}

class GroupFunctionTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        g_log = &log_;
        g_validation_answer = 0;
        // Static, so the table stays in place after SetUp returns, whether or not the installation
        // keeps pointers into it.
        static InstalledFunction functions[] = {
            {"g_entry", as_ifunc(on_entry), 0, 0, 0, 0},
            {"g_exit", as_ifunc(on_exit), 0, 0, 0, 0},
            {"g_valid", as_ifunc(on_validate), 0, 0, 0, 0},
        };
        int count = 3;
        sm_install(IK_GROUP_FUNCS, functions, &count);
        static InstalledFunction slot[] = {{"", as_ifunc(default_group), 0, 0, 0, 0}};
        int one = 1;
        sm_install(IK_DEFAULT_GROUP, slot, &one);
    }
    void TearDown() override {
        // No group function may run after this, because log_call writes through the pointer. The
        // base TearDown then empties the slots.
        g_log = nullptr;
        GroupTest::TearDown();
    }
    static ScreenBuilder form() {
        ScreenBuilder b("funcs", 24, 80);
        b.field("a", 1, 2, 4);
        b.field("b", 3, 2, 8).widget(WT_CHECK_BOX).field("c", 4, 2, 8).widget(WT_CHECK_BOX);
        b.field("d", 6, 2, 4);
        // Fields 2 and 3 are the members. Fields 1 and 4 lie outside, so the cursor can enter the
        // group from "a" and leave it to "d".
        b.group("g", 0, {2, 3}).attr(GP_ATTR_ENTRY, "g_entry").attr(GP_ATTR_EXIT, "g_exit").attr(GP_ATTR_VALIDATE, "g_valid");
        return b;
    }
    std::vector<std::string> log_;
};

TEST_F(GroupFunctionTest, EnteringAndLeavingAGroupRunItsFunctionsInOrder) {
    push(form());
    ASSERT_EQ(sm_home(), 1);
    run({TAB});
    EXPECT_EQ(current_field(), 2);
    // On entry the default function runs before the group's own; on exit the order is reversed.
    // Moving between the two members runs neither.
    EXPECT_EQ(log_, (std::vector<std::string>{"default g 128", "entry g 128"}));
    log_.clear();
    run({TAB});
    EXPECT_EQ(current_field(), 3);
    EXPECT_TRUE(log_.empty());
    run({TAB});
    EXPECT_EQ(current_field(), 4);
    EXPECT_EQ(log_, (std::vector<std::string>{"exit g 16", "default g 16"}));
}

TEST_F(GroupFunctionTest, AFailingValidationMovesTheCursorToTheFirstMember) {
    push(form());
    // Starts outside the group, so the move to field 2, the group's first member, is visible when
    // the validation is refused.
    ASSERT_EQ(sm_gofield(4), 0);
    g_validation_answer = -1;
    EXPECT_EQ(sm_n_gval("g"), -1);
    EXPECT_EQ(current_field(), 2);
    g_validation_answer = 0;
    log_.clear();
    EXPECT_EQ(sm_n_gval("g"), 0);
    // A passing validation goes on to the default function with the same context. The log was
    // cleared after the refused call, so only this call is listed.
    EXPECT_EQ(log_, (std::vector<std::string>{"validate g 0", "default g 0"}));
}

// Leaving the entered group with validation: a refused validation runs none
// of the exit functions; a passing one runs them after it.
TEST_F(GroupFunctionTest, TheGroupLeftWithValidationRunsItsExitOnlyWhenValid) {
    struct Case {
        const char* what;
        int answer;
        bool want_refused;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"valid", 0, false, {"validate g 0", "default g 0", "exit g 16", "default g 16"}},
        {"refused", -1, true, {"validate g 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(form());
        ASSERT_EQ(sm_gofield(2), 0);
        // An input call without keys. After it the group must be recorded as entered, which the
        // next line requires, since there would otherwise be no exit pending.
        run({});
        ASSERT_NE(inp_entered(s).group, 0);
        g_validation_answer = c.answer;
        // Drops the entry calls made while the group was being entered, so that only those of the
        // leaving are compared.
        log_.clear();
        EXPECT_EQ(grp_exit_pending_run(K_OTHER, 1) < 0, c.want_refused);
        EXPECT_EQ(log_, c.want);
        g_validation_answer = 0;
        stack_.pop();
    }
}

// The field-event hook hears group entry and exit; its answer to entry is
// g_group_entry_answer.
int g_group_entry_answer = 0;
// Only the answer to an entry varies. Every other event, the group exit included, is answered with
// 0.
int group_events(int event, void*, int) {
    if (event == FEV_GROUP_ENTRY) {
        g_log->push_back("hook entry");
        return g_group_entry_answer;
    }
    if (event == FEV_GROUP_EXIT) g_log->push_back("hook exit");
    return 0;
}

// A refused group entry runs none of the group's functions and leaves the
// cursor on the member it arrived at, without asking again while the cursor
// stays in the group; leaving the group then runs no exit functions.
TEST_F(GroupFunctionTest, TheFieldEventHookMayRefuseAGroupEntry) {
    struct Case {
        const char* what;
        int answer;
        // What the log must hold after tabbing into the group, and in the next member after
        // tabbing out of it. The hook is asked before the entry functions and told after the exit
        // functions.
        std::vector<std::string> want_entry;
        std::vector<std::string> want_exit;
    };
    const Case cases[] = {
        {"entry taken", 0, {"hook entry", "default g 128", "entry g 128"}, {"exit g 16", "default g 16", "hook exit"}},
        {"entry refused", -1, {"hook entry"}, {}},
    };
    InstalledFunction hook{"grp_events", as_ifunc(group_events), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_FIELD_EVENT, &hook, &one);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        push(form());
        g_group_entry_answer = c.answer;
        ASSERT_EQ(sm_home(), 1);
        log_.clear();
        // A refused entry must not change how the run ends, so both cases expect the same final
        // key.
        EXPECT_EQ(run({TAB}).key, kEnd);
        EXPECT_EQ(current_field(), 2);
        EXPECT_EQ(log_, c.want_entry);
        log_.clear();
        EXPECT_EQ(run({TAB}).key, kEnd);
        EXPECT_EQ(current_field(), 3);
        // Moving on to the second member must not ask the hook again, even though the entry was
        // refused.
        EXPECT_TRUE(log_.empty());
        EXPECT_EQ(run({TAB}).key, kEnd);
        EXPECT_EQ(current_field(), 4);
        EXPECT_EQ(log_, c.want_exit);
        stack_.pop();
    }
    g_group_entry_answer = 0;
    // The slot is emptied before the local hook entry goes out of scope.
    empty_slot(IK_FIELD_EVENT);
}

// While a group function runs, the inquiry gives the flag word it was passed.
int g_inquired_flags = -1;
int g_passed_flags = -1;
int inquire_group_flags(const char*, int context) {
    g_passed_flags = context;
    // Asked from inside the function, because the inquiry concerns the group function that is
    // running at that moment.
    g_inquired_flags = sm_inquire(SC_AGRPMDT);
    return 0;
}

TEST_F(GroupFunctionTest, TheRunningGroupFunctionsFlagsAreInquired) {
    static InstalledFunction functions[] = {{"g_probe", as_ifunc(inquire_group_flags), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_GROUP_FUNCS, functions, &count);
    ScreenBuilder b("probed", 24, 80);
    b.field("a", 1, 2, 4);
    b.field("b", 3, 2, 8).widget(WT_CHECK_BOX).field("c", 4, 2, 8).widget(WT_CHECK_BOX);
    b.group("g", 0, {2, 3}).attr(GP_ATTR_ENTRY, "g_probe");
    push(b);
    ASSERT_EQ(sm_home(), 1);
    run({TAB});
    // Shows that the function ran at all. Without this check both variables could still be -1 and
    // the final comparison would pass.
    EXPECT_NE(g_passed_flags, -1);
    EXPECT_NE(g_passed_flags & K_ENTRY, 0);
    EXPECT_EQ(g_inquired_flags, g_passed_flags);
}

// Selecting a member through the bit operations marks its group modified and
// no longer validated, except while the screen is being opened.
TEST_F(GroupTest, SelectingByBitMarksTheGroupModified) {
    for (bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "while opening" : "opened");
        ScreenRecord* s = push(three_groups());
        // Brings the group to a known start, not modified but validated, so that a change of
        // either mark can be seen afterwards.
        ASSERT_EQ(sm_n_bitop("any", BIT_CLR, N_MDT), 0);
        ASSERT_EQ(sm_n_bitop("any", BIT_SET, N_VALIDED), 0);
        ASSERT_EQ(sm_n_bitop("any", BIT_TST, N_VALIDED), 1);
        // Of the two bits that 0x60 picks out, only 0x20 is on after the clear and the set above.
        ASSERT_EQ(sm_gp_inquire("any", GP_FLAGS) & 0x60, 0x20);
        if (opening) s->flags |= SCR_OPENING;
        EXPECT_EQ(sm_o_bitop(9, 2, BIT_SET, N_SELECTED), 0);
        // The opening state covers only the bit operation and is taken off before the results are
        // read.
        s->flags &= ~SCR_OPENING;
        // The selection itself is made in both rounds; opening only keeps the marks from changing,
        // so they stay at 0 and 1 instead of becoming 1 and 0.
        EXPECT_EQ(selected("any", 4), std::vector<int>{2});
        EXPECT_EQ(sm_n_bitop("any", BIT_TST, N_MDT), opening ? 0 : 1);
        EXPECT_EQ(sm_n_bitop("any", BIT_TST, N_VALIDED), opening ? 1 : 0);
        stack_.pop();
    }
}

}  // namespace
}  // namespace input_test
