// Grid columns, synchronised groups and selection groups when their fields
// are deleted, copied, resized or lose occurrences through the public entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/grid.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/fldfset.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_prop.h"
#include "sm_scroll.h"
#include "sm_window.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::ScreenBuilder;

// Gives the id in registry 0, the same registry that pr_id_object(0, ...) looks in. An id stays
// with its record, while a field number shifts when fields before it come or go.
ObjectId id_of(void* object) { return pr_id_of_record(0, object); }
// Reads the number from the first element at the moment of the call. Deleting or copying a field
// renumbers the screen, so the tests call this again right before each use instead of keeping the
// result.
int number_of(const FieldRecord* f) { return f->elements[0].field_number; }

// A grid of five rows at lines 2..8 with the columns a, b and c, each holding
// the occurrences "a1".."a12" and so on.
ScreenBuilder grid_screen() {
    ScreenBuilder b("grid", 24, 80);
    b.field("a", 3, 1, 6).field("b", 3, 8, 6).field("c", 3, 15, 6);
    // The fields are declared with one line each, and the grid turns them into arrays of its rows.
    // The built screen therefore has 3 columns x 5 rows = 15 elements, not 3.
    b.grid(2, 0, 8, 40).grid_columns({1, 2, 3});
    return b;
}

// The letter comes from the column's position, not from its name: column 2 gets 'a' + 2 - 1 = "b".
// The two agree only while the columns are a, b, c in order, so fill before deleting one. A failed
// ASSERT leaves this helper, not the test that called it.
void fill_columns(GridRecord* grid) {
    for (int n = 1; n <= gw_column_count(grid); ++n) {
        const FieldRecord* f = gw_column_field(grid, n);
        const std::string stem(1, static_cast<char>('a' + n - 1));
        for (int k = 1; k <= 12; ++k) ASSERT_EQ(sm_o_putfield(number_of(f), k, (stem + std::to_string(k)).c_str()), 0);
    }
}

// Returns the record of the first box flagged as a grid, or null when the screen has none. The
// deletion test relies on that null to see that the grid is gone.
GridRecord* grid_of(ScreenRecord* s) {
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next)
        if ((b->flags & BOX_GRID) != 0) return gw_record(b);
    return nullptr;
}

// Every column of the grid shows occurrence `first` in its first row after
// one of them is scrolled there.
void expect_scroll_together(GridRecord* grid, int first) {
    ASSERT_GT(gw_column_count(grid), 0);
    // Only column 1 is scrolled here. The others can reach `first` solely through the group they
    // share with it, which the loop then checks for each column.
    ASSERT_GE(sm_ascroll(number_of(gw_column_field(grid, 1)), first), 0);
    for (int n = 1; n <= gw_column_count(grid); ++n) {
        SCOPED_TRACE(n);
        const FieldRecord* f = gw_column_field(grid, n);
        ASSERT_NE(f->scroll, nullptr);
        EXPECT_EQ(f->scroll->first_shown, first);
        EXPECT_EQ(sync_group_of(f), sync_group_of(gw_column_field(grid, 1)));
    }
}

std::vector<std::string> column_names(GridRecord* grid) {
    std::vector<std::string> names;
    for (int n = 1; n <= gw_column_count(grid); ++n) {
        const char* name = sm_name(number_of(gw_column_field(grid, n)));
        // A column may have no name, and building a std::string from a null pointer is undefined,
        // so it is listed as an empty string.
        names.emplace_back(name != nullptr ? name : "");
    }
    return names;
}

class GridArraysTest : public ::testing::Test {
protected:
    ScreenRecord* push(const ScreenBuilder& b) { return stack_.push(b.build()); }
    ost_test::StackedScreens stack_;
};

// ---- Deleting a column ---------------------------------------------------------------------

struct DeleteCase {
    const char* what;
    // Returns the result of the delete entry, 0 for success. It gets the screen as well as column
    // b, because the last case has to find the grid's box after the column has gone.
    int (*remove)(ScreenRecord* s, FieldRecord* b);
    // Names of the columns expected afterwards, in order. An empty list means that the grid itself
    // must be gone, not that it has no columns.
    std::vector<std::string> left;
};

const DeleteCase kDeleteCases[] = {
    {"by id", [](ScreenRecord*, FieldRecord* b) { return sm_obj_delete_id(id_of(b)); }, {"a", "c"}},
    {"by name", [](ScreenRecord*, FieldRecord*) { return sm_obj_delete("b"); }, {"a", "c"}},
    {"the column and then the grid's box",
     [](ScreenRecord* s, FieldRecord* b) {
         // A failure of the first deletion is handed back at once, so the test reports that code
         // and not the result of deleting the box.
         const int result = sm_obj_delete_id(id_of(b));
         if (result != 0) return result;
         BoxObject* box = grid_of(s)->grid;
         return sm_obj_delete_id(id_of(box));
     },
     {}},
};

TEST_F(GridArraysTest, DeletingAColumnTakesItOutOfItsGrid) {
    pr_object_names_install();
    for (const DeleteCase& c : kDeleteCases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(grid_screen());
        GridRecord* grid = grid_of(s);
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(gw_column_count(grid), 3);
        fill_columns(grid);
        ASSERT_EQ(c.remove(s, gw_column_field(grid, 2)), 0);
        // The grid is looked up again because the last case deletes it. In that case `grid` points
        // to a record that is gone, and the branch for an empty list must not read through it.
        GridRecord* after = grid_of(s);
        if (c.left.empty()) {
            EXPECT_EQ(after, nullptr);
            // element_count counts elements, not fields: the two columns left are still arrays of
            // five rows, 2 x 5 = 10.
            EXPECT_EQ(s->element_count, 10) << "the two columns stay, taken out of the grid";
        } else {
            ASSERT_EQ(after, grid);
            EXPECT_EQ(column_names(grid), c.left);
            // With five rows and twelve occurrences, a scroll to 4 shows 4 to 8. That leaves room
            // before the end, so no limit can change the position asked for.
            expect_scroll_together(grid, 4);
            // Laying the grid out again walks the columns that are left.
            gw_layout(grid);
            EXPECT_EQ(grid->displayed_count, 2);
        }
        stack_.pop();   // the screen goes with its grid
    }
}

TEST_F(GridArraysTest, TheRuntimeClosesAGridsWindowAfterAColumnWent) {
    // A screen below the grid's gives the runtime something to return to when the window closes.
    // Its single element also tells it apart from the grid screen in the last check.
    push(ScreenBuilder("base", 24, 80).field("x", 1, 1, 4));
    ScreenRecord* s = push(grid_screen());
    GridRecord* grid = grid_of(s);
    fill_columns(grid);
    ASSERT_EQ(sm_obj_delete_id(id_of(gw_column_field(grid, 1))), 0);
    ASSERT_EQ(gw_column_count(grid), 2);
    EXPECT_EQ(sm_close_window(), 0);
    // The window was closed by the runtime and not through stack_, so the helper has to drop its
    // entry. Otherwise it would still count a screen that has already gone.
    stack_.forget_last();
    EXPECT_EQ(scr_current()->element_count, 1);
}

// ---- Copying a column ----------------------------------------------------------------------

TEST_F(GridArraysTest, ACopyOfAColumnOnItsOwnScreenJoinsTheGrid) {
    ScreenBuilder b("copy", 24, 80);
    b.field("a", 3, 1, 6).field("b", 3, 8, 6);
    b.grid(2, 0, 8, 40).grid_columns({1, 2});
    ScreenRecord* s = push(b);
    GridRecord* grid = grid_of(s);
    fill_columns(grid);
    // The target is the screen, not the grid's box. The copy joins the grid although the caller
    // did not name the grid at all.
    const ObjectId copy = sm_obj_copy_id(id_of(s), id_of(gw_column_field(grid, 2)));
    ASSERT_GT(copy, 0);
    ASSERT_EQ(gw_column_count(grid), 3);
    EXPECT_EQ(gw_column_field(grid, 3), pr_id_object(0, copy));
    expect_scroll_together(grid, 5);
}

// ---- Changing a member's length ------------------------------------------------------------

TEST_F(GridArraysTest, ANewLengthKeepsTheArrayInItsGroupAndGridANewNumberOfElementsTakesItOut) {
    struct Case {
        const char* what;
        // Selects what ties the two arrays together: the columns of a grid, or a synchronised
        // group without a grid.
        bool grid;
        int code, value;
    };
    const Case cases[] = {
        {"a length on a member of a synchronised group", false, FD_LENG, 9},
        {"a length on a grid column", true, FD_LENG, 9},
        {"a number of elements on a member of a synchronised group: it scrolls alone", false, FD_ASIZE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("length", 24, 80);
        // As declared, a takes the numbers 1 to 4 with its four elements, so b starts at 5. That
        // is why the members below are given as 1 and 5.
        b.field("a", 3, 1, 6).array(4).scrolling(20).field("b", 3, 8, 6).array(4).scrolling(20);
        if (c.grid) {
            b.grid(2, 0, 8, 40).grid_columns({1, 5});
        } else {
            b.sync_group("together", {1, 5});
        }
        ScreenRecord* s = push(b);
        FieldRecord* a = scr_field_of(s, 1);
        FieldRecord* second = nullptr;
        // The built screen numbers its elements in screen order, and a and b stand side by side,
        // so b's number is not assumed to be 5. The loop keeps the last element whose field is not
        // a, which finds b in both layouts.
        for (int n = 1; n <= s->element_count; ++n)
            if (scr_field_of(s, n) != a) second = scr_field_of(s, n);
        ASSERT_NE(second, nullptr);
        for (int k = 1; k <= 12; ++k) {
            ASSERT_EQ(sm_o_putfield(number_of(a), k, ("a" + std::to_string(k)).c_str()), 0);
            ASSERT_EQ(sm_o_putfield(number_of(second), k, ("b" + std::to_string(k)).c_str()), 0);
        }
        // Kept from before the change, so that the checks below can tell staying in the same group
        // from being put into a new one.
        SyncGroup* group = sync_group_of(a);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(sm_fset(number_of(second), c.code, c.value), 0);
        if (c.code == FD_ASIZE) {
            EXPECT_EQ(second->element_count, c.value);
            EXPECT_EQ(a->element_count, 4) << "the group keeps its rows";
            EXPECT_EQ(sync_group_of(second), nullptr);
            EXPECT_EQ(sync_group_of(a), group);
            // a has not been scrolled yet and shows occurrence 1. If second were still tied to it,
            // this scroll to 6 would move a as well.
            ASSERT_GE(sm_ascroll(number_of(second), 6), 0);
            EXPECT_EQ(a->scroll->first_shown, 1) << "the other member does not follow";
            char text[32] = "";
            ASSERT_GE(sm_o_getfield(text, number_of(second), 12), 0);
            EXPECT_STREQ(text, "b12") << "the occurrences survive the change";
            stack_.pop();
            // The rest of the loop body expects both arrays in one group, which does not hold
            // here. Leaving early skips the pop at the end, so this branch does its own.
            continue;
        }
        EXPECT_EQ(second->length, c.value);
        EXPECT_EQ(sync_group_of(second), group);
        if (c.grid) {
            GridRecord* grid = grid_of(s);
            EXPECT_EQ(gw_column_count(grid), 2);
            EXPECT_EQ(gw_field_grid(second), grid);
        }
        // Scrolling either member scrolls the other.
        ASSERT_GE(sm_ascroll(number_of(second), 6), 0);
        EXPECT_EQ(a->scroll->first_shown, 6);
        // The second scroll starts from the other member and goes back from 6 to 2, so a position
        // left over from the first scroll cannot pass the check.
        ASSERT_GE(sm_ascroll(number_of(a), 2), 0);
        EXPECT_EQ(second->scroll->first_shown, 2);
        char text[32] = "";
        ASSERT_GE(sm_o_getfield(text, number_of(second), 12), 0);
        EXPECT_STREQ(text, "b12") << "the occurrences survive the change";
        stack_.pop();
    }
}

TEST_F(GridArraysTest, ANewLengthOfACardLaysOutItsDecksTabs) {
    ScreenBuilder b("deck", 24, 80);
    b.deck(1, 0, 10, 60).card("one", "One").card("two", "Two");
    ScreenRecord* s = push(b);
    FieldRecord* one = scr_field_of(s, 1);
    FieldRecord* two = scr_field_of(s, 2);
    const int before = two->elements[0].column;
    // The cards are fields too, and the first one has the number 1. Its tab grows by five columns,
    // so the second tab has to move right by the same five.
    ASSERT_EQ(sm_fset(1, FD_LENG, one->length + 5), 0);
    EXPECT_EQ(two->elements[0].column, before + 5) << "the second tab starts after the wider first";
}

// ---- Occurrences and maxima ----------------------------------------------------------------

TEST_F(GridArraysTest, DeletingRowsAboveTheCurrentRowMovesItUp) {
    struct Case {
        const char* what;
        // A negative count deletes, a positive one inserts. With row 10 current, deleting rows 2
        // and 3 gives 8, inserting two at 2 gives 12, and deleting 11 and 12 changes nothing.
        // Deleting 9 to 11 takes the current row itself, and the row becomes 9, the position of
        // the deletion.
        int position, count, want;
    };
    const Case cases[] = {
        {"two rows above it go", 2, -2, 8},
        {"two rows are inserted above it", 2, 2, 12},
        {"rows below it go", 11, -2, 10},
        {"rows from just before it go: it stays at the position", 9, -3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(grid_screen());
        GridRecord* grid = grid_of(s);
        fill_columns(grid);
        FieldRecord* b = gw_column_field(grid, 2);
        gw_current_row_set(grid, b, 10);
        // Both entries take a positive count and answer how many occurrences they handled, so the
        // sign of the case serves only to choose between them.
        const int moved = c.count < 0 ? sm_o_doccur(number_of(b), c.position, -c.count)
                                      : sm_o_ioccur(number_of(b), c.position, c.count);
        EXPECT_EQ(moved, c.count < 0 ? -c.count : c.count);
        EXPECT_EQ(grid->current_row, c.want);
        stack_.pop();
    }
}

TEST_F(GridArraysTest, RaisingTheMaximumOfAGroupMemberCountsTheNewItems) {
    struct Case {
        const char* what;
        bool second_member;
        // Items of the group before and after the maximum goes from 10 to 20. A scrolling member
        // counts with its maximum and a fixed one with its elements: 10 + 3 = 13, then 20 + 3 =
        // 23.
        int before, after;
    };
    const Case cases[] = {
        {"one scrolling member", false, 10, 20},
        {"with a member of three fixed elements", true, 13, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("select", 24, 80);
        b.field("choice", 2, 2, 8).array(3).scrolling(10);
        std::vector<int> members{1};
        if (c.second_member) {
            b.field("more", 2, 20, 8).array(3);
            // choice has three elements with the numbers 1 to 3, so the first element of more is
            // number 4.
            members.push_back(4);
        }
        b.group("sel", 0, members);
        push(b);
        EXPECT_EQ(sm_gp_inquire("sel", GP_NOCCS), c.before);
        EXPECT_EQ(sm_sc_max(1, 20), 20);
        EXPECT_EQ(sm_gp_inquire("sel", GP_NOCCS), c.after);
        stack_.pop();
    }
}

TEST_F(GridArraysTest, AScreenOfTheKeepingStyleKeepsItsGroupTable) {
    struct Case {
        const char* what;
        uint8_t border;
        int want_items;
    };
    const Case cases[] = {{"an ordinary screen recounts", 0, 5}, {"border byte bit 0x40 keeps the table", 0x40, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("keep", 24, 80);
        b.field("pick", 2, 2, 8).array(3).field("other", 10, 2, 8).group("sel", 0, {1});
        ScreenRecord* s = push(b);
        // The bit is set on the built screen and before the resize, because the resize is the step
        // that recounts the group or leaves its table alone.
        s->border_flags |= c.border;
        ASSERT_EQ(sm_gp_inquire("sel", GP_NOCCS), 3);
        // The group's one member grows from three to five elements. The count follows to 5 on an
        // ordinary screen and stays at 3 with the bit set.
        ASSERT_EQ(sm_fset(1, FD_ASIZE, 5), 0);
        EXPECT_EQ(sm_gp_inquire("sel", GP_NOCCS), c.want_items);
        stack_.pop();
    }
}

// ---- Changing the number of elements --------------------------------------------------------

TEST_F(GridArraysTest, ANewNumberOfElementsKeepsTheOccurrencesAndTheCursorsOccurrence) {
    struct Case {
        const char* what;
        int maximum, values;   // of the array of four elements
        int scroll_to;         // first occurrence shown before (1: none)
        int cursor_element;    // 1..4
        int n;                 // the new number of elements
        // In the first case four elements scrolled to 3 show occurrences 3 to 6, so the cursor in
        // element 3 is on 3 + 3 - 1 = 5. With two elements it can stand no lower than element 2,
        // so the array must show 4 and 5 to keep it there. In the last case seven elements need
        // seven occurrences, which lifts the maximum from 5 to 7.
        int want_cursor_occurrence, want_cursor_element, want_occurrences, want_maximum;
    };
    const Case cases[] = {
        {"shrinking under a scrolled cursor scrolls to keep its occurrence", 10, 6, 3, 3, 2, 5, 2, 6, 10},
        {"shrinking keeps the occurrences in use", 10, 6, 1, 1, 2, 1, 1, 6, 10},
        {"growing past the data keeps one occurrence per element", 10, 2, 1, 1, 6, 1, 1, 6, 10},
        {"growing past the maximum raises it", 5, 5, 1, 2, 7, 2, 2, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("elements", 24, 80);
        b.field("list", 2, 2, 8).array(4).scrolling(c.maximum).field("other", 20, 2, 8);
        ScreenRecord* s = push(b);
        FieldRecord* list = scr_field_of(s, 1);
        for (int k = 1; k <= c.values; ++k) ASSERT_EQ(sm_o_putfield(1, k, ("v" + std::to_string(k)).c_str()), 0);
        if (c.scroll_to > 1) {
            ASSERT_EQ(sm_ascroll(1, c.scroll_to), c.scroll_to);
        }
        // list is the first field, so its elements have the numbers 1 to 4 and the element index
        // can be used directly as the field number.
        ASSERT_EQ(sm_gofield(c.cursor_element), 0);
        ASSERT_EQ(sm_fset(1, FD_ASIZE, c.n), 0);
        ASSERT_EQ(list->element_count, c.n);
        // Read from the screen again after the resize, since the element that held the cursor may
        // no longer exist.
        ElementRecord* cursor = s->current_element;
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->field, list);
        // The subtraction gives an index only if the cursor points into this array's elements,
        // which the check of cursor->field before it establishes.
        EXPECT_EQ(cursor - list->elements + 1, c.want_cursor_element);
        EXPECT_EQ(fld_elem_occurrence(cursor), c.want_cursor_occurrence);
        EXPECT_EQ(list->scroll->occurrences, c.want_occurrences);
        EXPECT_EQ(sm_max_occur(1), c.want_maximum);
        char text[32] = "";
        // All values are read back by occurrence, including those that no element shows any more.
        // With six values and two elements, four of them are off the screen.
        for (int k = 1; k <= c.values; ++k) {
            ASSERT_GE(sm_o_getfield(text, 1, k), 0);
            EXPECT_EQ(std::string(text), "v" + std::to_string(k));
        }
        stack_.pop();
    }
}

}  // namespace
