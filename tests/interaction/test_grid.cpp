// The grid model, its cells and titles, horizontal scrolling and the screen
// file's grid parts, on screens made by the screen builder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "interaction/checks.h"
#include "interaction/editmask.h"
#include "interaction/grid.h"
#include "interaction/scrollarray.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using Settings = ScreenBuilder::GridSettings;

// Asks gw_record about each box in list order and returns the first grid record it finds, or null
// when no box has one. The record belongs to a box of this screen, so the result must not be used
// once that box or the screen is gone.
GridRecord* grid_of(ScreenRecord* s) {
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next)
        if (GridRecord* g = gw_record(b); g != nullptr) return g;
    return nullptr;
}

// A grid whose columns are fields 1.. with these lengths, each with `rows`
// elements (placed anywhere: joining puts them at the grid's data origin).
ScreenBuilder grid_screen(const Settings& settings, const std::vector<int>& lengths, int lines = 24, int columns = 80) {
    ScreenBuilder b("grid", lines, columns);
    std::vector<int> members;
    // Field numbers count array elements, not arrays, so each column begins `rows` numbers after
    // the one before it. With 3 rows, three columns are members 1, 4 and 7. These are the numbers
    // before joining; the elements are ordered anew when the columns join.
    int number = 1;
    for (size_t i = 0; i < lengths.size(); ++i) {
        b.field("c" + std::to_string(i + 1), 1, 1, lengths[i]).array(settings.rows).widget(2);
        members.push_back(number);
        number += settings.rows;
    }
    // The box's edges lie one position outside the data, and column titles take a line more, or
    // two with row separators. For 3 rows 20 wide without titles that is bottom 4 and right 21;
    // with titles and row separators the bottom is 3 + 1 + 2 = 6.
    b.grid(0, 0, settings.rows + 1 + (settings.column_titles != 0 ? 1 + settings.row_separators : 0),
           settings.width + 1)
        .grid_settings(settings)
        .grid_columns(members);
    return b;
}

// The step is one row less than the rows shown, but at least 1, as a grid of one row would
// otherwise get a step of 0: 3 rows give 2, and 1 row gives 1.
Settings settings_of(int rows, int width) {
    Settings s;
    s.rows = rows;
    s.width = width;
    s.step = rows > 1 ? rows - 1 : 1;
    return s;
}

class GridTest : public ::testing::Test {
protected:
    // The hooks have to be in place before a test builds its first screen, since the boxes get
    // their grid records through them. bytes_with_bare_part calls the same function to put the
    // real grid part back after replacing it.
    void SetUp() override { gw_hooks_install(); }
};

// ---- The model ------------------------------------------------------------------------

TEST_F(GridTest, DefaultsComeFromTheBoxSize) {
    // A grid box without the saved settings.
    ScreenPtr s = ScreenBuilder("g", 24, 80).grid(2, 5, 7, 34).build();
    ASSERT_TRUE(s);
    GridRecord* g = grid_of(s.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->rows, 4);
    EXPECT_EQ(g->width, 28);
    EXPECT_EQ(g->step, 3);
    EXPECT_EQ(g->maximum, 999);
    EXPECT_EQ(g->hscroll_bar, 1);
    EXPECT_EQ(g->vscroll_bar, 1);
    EXPECT_EQ(g->current_row, 1);
}

// The saved maximum decides the width of the row numbers: as many characters as it has digits, so
// 999 takes 3 and 32766 takes 5. From 32767 on the maximum counts as unlimited, and the titles
// then take 5 as well.
TEST_F(GridTest, SavedSettingsAreTakenAndTheItemLeavesTheList) {
    struct Case {
        const char* what;
        int saved_maximum;
        int32_t want_maximum;
        int want_title_width;
    };
    const Case cases[] = {
        {"a saved maximum above 32766 is unlimited", 40000, GRID_UNLIMITED, 5},
        {"32766 is kept", 32766, 32766, 5},
        {"999 takes three digits", 999, 999, 3},
        {"9 takes one", 9, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings st = settings_of(3, 20);
        st.maximum = c.saved_maximum;
        st.row_titles = GRID_ROW_NUMBERS;
        ScreenPtr s = grid_screen(st, {4}).build();
        ASSERT_TRUE(s);
        GridRecord* g = grid_of(s.get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->maximum, c.want_maximum);
        EXPECT_EQ(g->row_title_width, c.want_title_width);
        // Attribute 93 carries the saved settings. It must be gone from the box's list once the
        // record has taken them, so that the record is the one place where the settings are held.
        EXPECT_EQ(edit_find(g->grid->header.ext, 93), nullptr);
    }
}

// Follows the layout through its three results: the start of a column within the row, the place of
// its elements on the screen, and the widths that later decide how far the grid can scroll.
TEST_F(GridTest, ColumnsJoinAtTheDataOriginAndLayOutInMemberOrder) {
    Settings st = settings_of(3, 30);
    st.row_titles = GRID_ROW_NUMBERS;
    st.column_titles = GRID_TITLES_LETTERS;
    st.row_separators = 1;
    ScreenPtr s = grid_screen(st, {5, 7, 4}).build();
    GridRecord* g = grid_of(s.get());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(gw_column_count(g), 3);
    // Row numbers of 3 digits and a separator, then 5+1, 7+1, 4+1.
    const int want_start[] = {4, 10, 18};
    for (int n = 1; n <= 3; ++n) {
        FieldRecord* f = gw_column_field(g, n);
        SCOPED_TRACE(n);
        EXPECT_EQ(g->columns[n - 1].start, want_start[n - 1]);
        EXPECT_EQ(gw_column_number(f), n);
        EXPECT_EQ(gw_column_display_pos(f), n);
        // Titles and their separator line put the data origin on the box's line 3.
        EXPECT_EQ(f->elements[0].line, 3);
        // Every column's elements have the same screen column, that of the data origin. Where a
        // column really shows follows from its start and the grid's offset, so an element's column
        // alone must not be taken for its place on the screen.
        EXPECT_EQ(f->elements[0].column, 1);
        EXPECT_EQ(f->element_count, 3);
        EXPECT_NE(f->widget_flags & WIDGET_GRID_COLUMN, 0);
    }
    // The last column ends with its separator at 18 + 4 + 1 = 23. That fits into the width of 30,
    // so the largest offset is 0. The fixed part is the row numbers with their separator, 3 + 1 =
    // 4.
    EXPECT_EQ(g->total_width, 23);
    EXPECT_EQ(g->max_offset, 0);
    EXPECT_EQ(g->fixed_width, 4);
}

std::string group_name(const SyncGroup* group) {
    char name[64] = "";
    edit_text(group->header.ext, EDIT_CODE_NAME, name, sizeof name);
    return name;
}

// The grid and its synchronised group hold the rows and the maximum side by side. A change made
// through the group must reach the grid record and every column, or the columns would scroll with
// different sizes.
TEST_F(GridTest, ColumnsFormOneSynchronisedGroup) {
    ScreenPtr s = grid_screen(settings_of(3, 30), {5, 7}).build();
    GridRecord* g = grid_of(s.get());
    SyncGroup* group = gw_grid_sync_group(g);
    ASSERT_NE(group, nullptr);
    // Searching backwards from position 0 can match at the very start alone, so this tests for the
    // prefix. The size check below then asks for something after it that tells one group from
    // another.
    EXPECT_EQ(group_name(group).rfind("sync", 0), 0u) << group_name(group);
    EXPECT_GT(group_name(group).size(), 4u);
    EXPECT_EQ(sync_group_of(gw_column_field(g, 2)), group);
    EXPECT_EQ(group->rows, 3);
    EXPECT_EQ(group->maximum, 999);
    EXPECT_TRUE(gw_grid_matches_group(g, group));
    // The group's settings reach the grid.
    ASSERT_EQ(sync_group_set(group, SYNC_SET_ROWS, 4), 0);
    EXPECT_EQ(g->rows, 4);
    EXPECT_EQ(gw_column_field(g, 1)->element_count, 4);
    // The cells of a row stand together in the element table, and stay so
    // after every column grew by a row.
    ASSERT_EQ(s->element_count, 8);
    // The table runs row by row: k % 2 picks the column and k / 2 the row. For k = 5 that is
    // column 2 and element index 2, its third row, with field number 6. The field numbers
    // therefore follow the table and not the order in which the fields were declared.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const ElementRecord* e = s->elements[k];
        EXPECT_EQ(e->field, gw_column_field(g, 1 + k % 2));
        EXPECT_EQ(e, &e->field->elements[k / 2]);
        EXPECT_EQ(e->field_number, k + 1);
    }
    ASSERT_EQ(sync_group_set(group, SYNC_SET_MAXIMUM, 50), 0);
    EXPECT_EQ(g->maximum, 50);
    // A maximum of 50 would need two digits, but this grid shows no row numbers, so the title
    // width stays 0 when the maximum changes.
    EXPECT_EQ(g->row_title_width, 0);
}

TEST_F(GridTest, AJoiningFieldLeavesAGroupWithOtherMembersAndSettings) {
    ScreenBuilder b = grid_screen(settings_of(3, 30), {5});
    // Fields 4-6 and 7-9 outside the grid, in a group of their own with
    // another maximum.
    b.field("x", 12, 1, 4).array(3).widget(2).scrolling(20);
    b.field("y", 12, 10, 4).array(3).widget(2).scrolling(20);
    b.sync_group("pair", {4, 7});
    ScreenPtr s = b.build();
    ASSERT_TRUE(s);
    GridRecord* g = grid_of(s.get());
    FieldRecord* x = scr_field_of(s.get(), 4);
    SyncGroup* pair = sync_group_of(x);
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(pair, gw_grid_sync_group(g));
    // A position of 0 puts the field after the columns already there, while a position of 1 makes
    // it the first. The field leaves its old group on the way, because that group's maximum of 20
    // does not match the grid's 999.
    ASSERT_EQ(gw_field_join(g, x, 0), 0);
    EXPECT_EQ(sync_group_of(x), gw_grid_sync_group(g));
    // Field 7 is still y after the join: the elements of x and of the first column share numbers 1
    // to 6 in a new order, and those behind them keep theirs. The group y stays in must keep its
    // own maximum of 20.
    EXPECT_EQ(sync_group_of(scr_field_of(s.get(), 7)), pair);
    EXPECT_EQ(pair->maximum, 20);
    EXPECT_EQ(x->scroll->maximum, 999);
}

// The first column of a grid without columns brings its group along when the
// group matches the grid or the screen is still being opened (its window not
// yet cleared); otherwise it leaves that group for a new one.
TEST_F(GridTest, TheFirstColumnBringsItsGroupWhileTheScreenIsBeingOpened) {
    for (const bool opening : {false, true}) {
        SCOPED_TRACE(opening);
        ScreenBuilder b = grid_screen(settings_of(3, 30), {});
        b.field("x", 12, 1, 4).array(3).widget(2).scrolling(20);
        b.field("y", 12, 10, 4).array(3).widget(2).scrolling(20);
        b.sync_group("pair", {1, 4});
        ScreenPtr s = b.build();
        ASSERT_TRUE(s);
        // The flag stands for a screen still being opened and must be set before the join, which
        // decides by it whether the group comes along. The group's maximum of 20 differs from the
        // grid's 999, so without the flag x leaves the group.
        if (opening) s->flags |= SCR_REPAINT_WINDOW;
        GridRecord* g = grid_of(s.get());
        FieldRecord* x = scr_field_of(s.get(), 1);
        FieldRecord* y = scr_field_of(s.get(), 4);
        SyncGroup* pair = sync_group_of(x);
        ASSERT_NE(pair, nullptr);
        ASSERT_EQ(gw_field_join(g, x, 0), 0);
        EXPECT_EQ(gw_grid_sync_group(g) == pair, opening);
        // While opening, y ends up in the grid's group and gets the grid's maximum of 999,
        // although it was never joined to the grid itself. Otherwise it stays behind in the old
        // group with 20.
        EXPECT_EQ(sync_group_of(y) == gw_grid_sync_group(g), opening);
        EXPECT_EQ(x->scroll->maximum, 999);
        EXPECT_EQ(y->scroll->maximum, opening ? 999 : 20);
    }
}

TEST_F(GridTest, RowTitleColumnInModeTwo) {
    Settings st = settings_of(3, 30);
    st.row_titles = GRID_ROW_FIRST_COLUMN;
    st.frozen_columns = 1;
    ScreenPtr s = grid_screen(st, {6, 4, 5}).build();
    GridRecord* g = grid_of(s.get());
    ASSERT_NE(g, nullptr);
    FieldRecord* first = gw_column_field(g, 1);
    // Even hidden, the first column stays the row titles.
    first->widget_flags |= WIDGET_HIDDEN;
    // The flag was written straight into the field, so the layout has to be worked out again
    // before the counts and positions below hold. The same goes for the second column further
    // down.
    gw_layout(g);
    // The displayed count includes the title column and the display column count does not, hence 3
    // and 2. Display columns are numbered from the first data column, so display column 1 is
    // member 2, and the title column has no display position.
    EXPECT_EQ(g->displayed_count, 3);
    EXPECT_EQ(gw_display_column_count(g), 2);
    EXPECT_EQ(gw_display_column_field(g, 1), gw_column_field(g, 2));
    EXPECT_EQ(gw_column_display_pos(first), -1);
    EXPECT_EQ(g->row_title_width, 6);
    // The frozen column is the first data column, the title column not counted.
    EXPECT_EQ(g->fixed_width, 7 + 5);
    EXPECT_TRUE(gw_column_cannot_focus(first));
    EXPECT_FALSE(gw_column_cannot_focus(gw_column_field(g, 2)));
    // A hidden data column is left out of the display.
    gw_column_field(g, 2)->widget_flags |= WIDGET_HIDDEN;
    gw_layout(g);
    EXPECT_EQ(gw_display_column_count(g), 1);
    // A hidden data column keeps its place among the members, with width 0, while the display
    // columns close up: display column 1 now is member 3.
    EXPECT_EQ(g->columns[1].width, 0);
    EXPECT_EQ(gw_display_column_field(g, 1), gw_column_field(g, 3));
}

TEST_F(GridTest, DeletedRowsMoveTheCurrentRowBackButNotBeforeThePosition) {
    struct Case {
        const char* what;
        int current, position, n, want;
    };
    const Case cases[] = {
        {"3 deleted before the current row", 10, 4, -3, 7},
        {"3 deleted just before it stop at the deletion point", 6, 5, -3, 5},
        {"rows deleted after it change nothing", 4, 6, -3, 4},
        {"rows inserted before it move it on", 4, 2, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr s = grid_screen(settings_of(3, 20), {4, 4}).build();
        GridRecord* g = grid_of(s.get());
        g->current_row = c.current;
        // The call gets the scroll record of the second column and finds the grid from there, so
        // it makes no difference which column reports the change. The row becomes current + n,
        // held at the position: 6 - 3 = 3 is raised to 5. A row before the position stays as it
        // is.
        gw_rows_moved(gw_column_field(g, 2)->scroll, c.position, c.n);
        EXPECT_EQ(g->current_row, c.want);
    }
}

TEST_F(GridTest, ColumnLeavingTheGridFitsTheScreen) {
    struct Case {
        const char* what;
        int length;
        int want_length, want_column, want_shift;
    };
    // The screen is 30 columns wide; the grid starts at column 10.
    const Case cases[] = {
        {"a narrow column stays where it is", 8, 8, 11, 0},
        {"one reaching past the edge moves left", 25, 25, 5, 0},
        {"one wider than the screen becomes a shifting field", 40, 30, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings st = settings_of(2, 18);
        ScreenBuilder b("g", 12, 30);
        b.field("c", 1, 1, c.length).array(2).widget(2);
        b.grid(0, 10, 3, 29).grid_settings(st).grid_columns({1});
        ScreenPtr s = b.build();
        ASSERT_TRUE(s);
        FieldRecord* f = scr_field_of(s.get(), 1);
        // Joining to a null grid takes the field out of the grid it is in.
        ASSERT_EQ(gw_field_join(nullptr, f, 0), 0);
        EXPECT_EQ(gw_field_grid(f), nullptr);
        EXPECT_EQ(f->widget_flags & WIDGET_GRID_COLUMN, 0);
        // The data begins at column 11, one after the grid's edge. Length 8 ends at 18 and stays.
        // Length 25 would end at 35, so it moves to 30 - 25 = 5. Length 40 fits nowhere: it is
        // shown 30 wide from column 0, and the shift record keeps the full 40.
        EXPECT_EQ(f->length, c.want_length);
        EXPECT_EQ(f->elements[0].column, c.want_column);
        auto* shift = reinterpret_cast<ShiftRecord*>(ext_find(f->header.ext, EXT_SHIFT));
        EXPECT_EQ(shift != nullptr ? shift->length : 0, c.want_shift);
        EXPECT_EQ(gw_column_count(grid_of(s.get())), 0);
    }
}

TEST_F(GridTest, ResizeAndCopyKeepTheSettings) {
    Settings st = settings_of(3, 20);
    st.row_titles = GRID_ROW_NUMBERS;
    st.frozen_columns = 1;
    st.column_separators = 1;
    ScreenPtr s = grid_screen(st, {6, 6}).build();
    GridRecord* g = grid_of(s.get());
    // A grid needs at least one row: a size of 0 rows is refused with -1 and changes nothing, so
    // the resize that follows starts from the old size.
    EXPECT_EQ(gw_grid_resize(g, 0, 10), -1);
    ASSERT_EQ(gw_grid_resize(g, 5, 12), 0);
    EXPECT_EQ(g->rows, 5);
    EXPECT_EQ(g->width, 12);
    EXPECT_EQ(gw_column_field(g, 1)->element_count, 5);
    // The box follows the new size with its top left corner held: 12 characters put the right edge
    // at 0 + 12 + 1 = 13, and 5 rows put the bottom at 0 + 5 + 1 = 6.
    EXPECT_EQ(g->grid->right, 13);
    EXPECT_EQ(g->grid->bottom, 6);

    // This box has room for 4 rows of 19 characters. The copy nevertheless has 5 rows of 12, so
    // the source's settings win over the size of the target box. The columns are not copied.
    BoxObject* copy = scr_box_new(s.get(), 10, 0, 15, 20, 0);
    copy->flags = BOX_GRID;
    ASSERT_EQ(gw_grid_copy(g, copy), 0);
    GridRecord* c = gw_record(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rows, 5);
    EXPECT_EQ(c->width, 12);
    EXPECT_EQ(c->frozen_columns, 1);
    EXPECT_EQ(c->column_separators, 1);
    EXPECT_EQ(c->row_title_width, g->row_title_width);
    EXPECT_EQ(gw_column_count(c), 0);
}

// The presentation layer hears of new rows (54) and of a new width (55),
// whether the grid's rows come through its columns' group or, in a grid
// without columns, are taken by the grid itself.
std::vector<int> g_grid_changes;
// The hook is a plain function, so what it hears goes into a variable of the file. It keeps the
// number of the changed property and passes over other operations, and the order of the calls is
// part of what the test compares.
int record_grid_change(int operation, int value, void*) {
    if (operation == PI_CTL_PROP_CHANGED) g_grid_changes.push_back(value);
    return 0;
}

TEST_F(GridTest, ResizingTellsThePresentationLayerOfNewRowsAndWidth) {
    struct Case {
        const char* what;
        std::vector<int> lengths;
        int rows;
        int width;
        std::vector<int> heard;
    };
    const Case cases[] = {
        {"new rows of a grid with columns", {6, 6}, 5, 20, {54}},
        {"new rows of a grid without columns", {}, 5, 20, {54}},
        {"new rows and width of a grid without columns", {}, 4, 12, {54, 55}},
        {"the same size", {}, 3, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr s = grid_screen(settings_of(3, 20), c.lengths).build();
        GridRecord* g = grid_of(s.get());
        ASSERT_NE(g, nullptr);
        // Cleared after the screen is built, so that the list holds nothing but what the resize
        // sends.
        g_grid_changes.clear();
        const ControlHook previous = xi_set_control_hook(record_grid_change);
        const int result = gw_grid_resize(g, c.rows, c.width);
        // The old hook goes back before the first check of the result. A failing ASSERT leaves the
        // test at once and would otherwise leave the recorder installed for the tests that follow.
        xi_set_control_hook(previous);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(g->rows, c.rows);
        EXPECT_EQ(g_grid_changes, c.heard);
    }
}

TEST_F(GridTest, BoxCopiesAndDeletionReachTheGrid) {
    ost_test::StackedScreens stack;
    ScreenRecord* s = stack.push(grid_screen(settings_of(3, 20), {4, 4}).build());
    GridRecord* g = grid_of(s);
    BoxObject* copy = scr_box_copy(s, g->grid);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(gw_record(copy), nullptr);
    EXPECT_EQ(gw_record(copy)->rows, 3);
    EXPECT_EQ(gw_column_count(gw_record(copy)), 0);
    // The field is fetched while the grid still exists, since after the deletion it can no longer
    // be asked for its columns. The field itself outlives the box and becomes an ordinary one: no
    // grid, no column flag and no group.
    FieldRecord* first = gw_column_field(g, 1);
    scr_box_delete(g->grid);
    EXPECT_EQ(gw_field_grid(first), nullptr);
    EXPECT_EQ(first->widget_flags & WIDGET_GRID_COLUMN, 0);
    EXPECT_EQ(sync_group_of(first), nullptr);
}

TEST_F(GridTest, ElementOrderFollowsMemberOrder) {
    ScreenPtr s = grid_screen(settings_of(2, 20), {4, 4, 4}).build();
    GridRecord* g = grid_of(s.get());
    // Move the third column to the front.
    FieldRecord* third = gw_column_field(g, 3);
    ASSERT_EQ(gw_field_join(g, third, 1), 0);
    EXPECT_EQ(gw_column_field(g, 1), third);
    ElementRecord* a = &third->elements[0];
    ElementRecord* b = &gw_column_field(g, 2)->elements[1];
    // The order compares columns and not rows. The moved column now is the first, so its element
    // sorts before one of column 2, whereas two elements of the same column count as equal even in
    // different rows.
    EXPECT_LT(gw_element_order(a, b), 0);
    EXPECT_GT(gw_element_order(b, a), 0);
    EXPECT_EQ(gw_element_order(a, &third->elements[1]), 0);
}

TEST_F(GridTest, ApplicationsCannotMoveAColumnButTheGridCan) {
    ost_test::StackedScreens stack;
    ScreenRecord* s = stack.push(grid_screen(settings_of(3, 20), {4, 4}).build());
    FieldRecord* second = gw_column_field(grid_of(s), 2);
    const int number = second->elements[0].field_number;
    const int line = second->elements[0].line;
    // sm_fset is given a field number and no screen, which is why the screen is put on the stack
    // first. It refuses to move a column, and the line must be unchanged afterwards.
    EXPECT_EQ(sm_fset(number, FD_LINE, 5), -1);
    EXPECT_EQ(second->elements[0].line, line);
    ASSERT_EQ(fld_fset_rec(second, FD_LINE, 5), 0);
    EXPECT_EQ(second->elements[0].line, 5);
    EXPECT_EQ(second->elements[2].line, 7);
}

// ---- Cells and titles --------------------------------------------------------------------

TEST_F(GridTest, GeometryAndCellLookup) {
    // Columns 4 and 4 wide in a grid 3 rows high and 20 wide at the screen's
    // top left corner: the data starts on line 1, column 1.
    ScreenPtr s = grid_screen(settings_of(3, 20), {4, 4}).build();
    ASSERT_TRUE(s);
    GridRecord* g = grid_of(s.get());
    ASSERT_NE(g, nullptr);

    int line = -1;
    int column = -1;
    gw_grid_far_corner(g, &line, &column);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(column, 21);
    // 24 lines less 1, less the data origin's line.
    EXPECT_EQ(gw_grid_row_capacity(g), 22);

    struct Case {
        const char* what;
        int row, position;
        int want_row, want_cell, want_offset;
    };
    const Case cases[] = {
        {"the first character of the first column", 1, 0, 1, 1, 0},
        {"the second character of the second column", 2, 6, 2, 2, 1},
        {"the separator after the first column", 3, 4, 3, 1, 4},
        {"past the last column", 1, 15, 1, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int row = c.row;
        int cell = c.position;
        int offset = -1;
        // The cell argument works both ways: it goes in as a position counted from 0 and comes
        // back as a column number counted from 1. The second column starts at 4 + 1 = 5, so
        // position 6 is its offset 1. A separator belongs to the column before it, and past the
        // last column the cell is 0 and the position comes back as the offset.
        gw_cell_locate(g, &row, &cell, &offset);
        EXPECT_EQ(row, c.want_row);
        EXPECT_EQ(cell, c.want_cell);
        EXPECT_EQ(offset, c.want_offset);
    }

    struct Kind {
        int widget_type;
        bool column;
    };
    const Kind kinds[] = {{0, false}, {1, true}, {2, true}, {3, false}, {5, false}, {9, true}, {12, false}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.widget_type);
        EXPECT_EQ(gw_kind_can_be_column(k.widget_type), k.column);
    }
}

TEST_F(GridTest, AJoiningArrayTakesTheGridsCircularFlag) {
    struct Case {
        const char* what;
        int grid_circular;
        uint8_t flags_before;
        uint8_t want_flags;
    };
    const Case cases[] = {
        {"bar mode and circular are dropped", 0, SCRL_BAR_MODE | SCRL_CIRCULAR | SCRL_NO_INDICATORS, SCRL_NO_INDICATORS},
        {"a circular grid makes its columns circular", 1, SCRL_BAR_MODE, SCRL_CIRCULAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings st = settings_of(3, 30);
        st.circular = c.grid_circular;
        ScreenBuilder b = grid_screen(st, {5});
        b.field("extra", 20, 1, 6).array(3).scrolling(999, 2);
        ScreenPtr s = b.build();
        ASSERT_TRUE(s);
        GridRecord* g = grid_of(s.get());
        // The grid's one column has three elements, so the fourth entry of the table is the first
        // element of the extra field.
        FieldRecord* extra = s->elements[3]->field;
        ASSERT_NE(extra->scroll, nullptr);
        // Set after building and before the join, so that the flags seen afterwards are what the
        // join made of them. The join clears bar mode, takes the circular flag from the grid and
        // leaves the indicator flag alone.
        extra->scroll->flags = c.flags_before;
        ASSERT_GE(gw_field_join(g, extra, 0), 0);
        EXPECT_EQ(gw_column_number(extra), 2);
        EXPECT_EQ(extra->scroll->flags & (SCRL_BAR_MODE | SCRL_CIRCULAR | SCRL_NO_INDICATORS), c.want_flags);
    }
}

TEST_F(GridTest, WhereACellLiesOnTheScreen) {
    // Columns 4 and 4 wide, every column's elements at the data origin's
    // column 1; the second column's characters show at screen columns 6..9.
    for (int stripe : {0, 1}) {
        SCOPED_TRACE(stripe);
        Settings st = settings_of(3, 20);
        st.stripe_current_row = stripe;
        ScreenPtr s = grid_screen(st, {4, 4}).build();
        ASSERT_TRUE(s);
        GridRecord* g = grid_of(s.get());
        const ElementRecord* first = &gw_column_field(g, 1)->elements[0];
        const ElementRecord* second = &gw_column_field(g, 2)->elements[0];
        EXPECT_EQ(gw_cell_column_to_screen(second, 0), 6);
        EXPECT_EQ(gw_cell_column_to_screen(second, 3), 9);
        EXPECT_EQ(gw_cell_column_to_screen(first, 2), 3);

        struct Click {
            int screen_column;
            int want_cursor_column;
            int want_offset;
        };
        // The second column shows at 6 to 9. Beyond its right end at 12 the two functions part:
        // the cursor goes back to the cell's first character at 6, while the offset stops at the
        // last one, 3. Left of the cell both give the first character.
        const Click clicks[] = {{7, 7, 1}, {9, 9, 3}, {12, 6, 3}, {3, 6, 0}};
        for (const Click& c : clicks) {
            SCOPED_TRACE(c.screen_column);
            EXPECT_EQ(gw_cell_screen_column(second, c.screen_column), c.want_cursor_column);
            EXPECT_EQ(gw_cell_visible_offset(second, c.screen_column), c.want_offset);
        }

        int line = -1;
        int left = -1;
        int right = -1;
        gw_cell_span(second, &line, &left, &right);
        EXPECT_EQ(line, 1);
        // With the current row striped, the span to redraw is the whole row, 1 to 20, instead of
        // the cell's own 6 to 9.
        EXPECT_EQ(left, stripe ? 1 : 6);
        EXPECT_EQ(right, stripe ? 20 : 9);
    }
}

// An attribute of a column cell is the column's own, else its grid's.
TEST_F(GridTest, AColumnCellTakesAnAttributeFromItsGridWhenItHasNone) {
    constexpr int kCode = 20;
    ScreenBuilder b = grid_screen(settings_of(2, 20), {4, 4});
    // An attribute goes to the object declared last, so this call has to stand before the next
    // field is declared.
    b.attr(kCode, "grid");                                   // on the grid box
    b.field("loose", 10, 1, 4);
    ScreenPtr s = b.build();
    GridRecord* g = grid_of(s.get());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(edit_put_str(&gw_column_field(g, 1)->header.ext, kCode, "own"), 0);
    // The attribute's first characters, as many as the case expects.
    auto text = [](const uint8_t* data, size_t length) {
        return data == nullptr ? std::string("(none)") : std::string(reinterpret_cast<const char*>(data), length);
    };
    struct Case {
        const char* what;
        const ElementRecord* element;
        int code;
        std::string want;
    };
    const Case cases[] = {
        {"the column's own", &gw_column_field(g, 1)->elements[1], kCode, "own"},
        {"the grid's", &gw_column_field(g, 2)->elements[0], kCode, "grid"},
        {"neither has it", &gw_column_field(g, 2)->elements[0], kCode + 1, "(none)"},
        {"a field outside any grid", &scr_field_by_name("loose", s.get())->elements[0], kCode, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(gw_column_attribute(c.element, c.code), c.want.size()), c.want);
    }
}

// The characters of text a grid's width holds: the width after the row
// titles less the separators between columns, the room after the last
// column counted as text.
TEST_F(GridTest, DataWidthCountsTheTextCharactersTheWidthHolds) {
    struct Case {
        const char* what;
        int width;
        int row_titles;
        std::vector<int> lengths;
        int want;
    };
    const Case cases[] = {
        {"three columns and room after them", 28, 0, {5, 5, 5}, 26},
        {"the last column cut by the width", 12, 0, {5, 5, 5}, 10},
        {"a column starting on the last cell", 13, 0, {5, 5, 5}, 11},
        {"row numbers take their width and separator", 28, GRID_ROW_NUMBERS, {5, 5, 5}, 26 - (3 + 1)},  // three digits
        {"the first column serving as row titles", 28, GRID_ROW_FIRST_COLUMN, {5, 5, 5}, 28 - (5 + 1) - 1},
        {"exactly filled", 17, 0, {5, 5, 5}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings st = settings_of(2, c.width);
        st.row_titles = c.row_titles;
        ScreenPtr s = grid_screen(st, c.lengths).build();
        // With width 28 the two separators between three columns leave 26. With width 12 the
        // separators at positions 5 and 11 leave 10. As row titles the first column takes 5 + 1
        // away, and one separator remains between the other two columns: 28 - 6 - 1 = 21.
        EXPECT_EQ(gw_data_width(grid_of(s.get())), c.want);
    }
}

TEST_F(GridTest, RowTitles) {
    struct Case {
        const char* what;
        int maximum;
        int row;
        const char* want;
    };
    const Case cases[] = {
        {"maximum 999 takes 3 characters", 999, 7, "  7"},
        {"unlimited takes 5", 40000, 12, "   12"},
        {"row 123456 of an unlimited grid", 40000, 123456, "23456"},
        {"beyond the maximum and the rows", 999, 1000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings st = settings_of(3, 20);
        st.maximum = c.maximum;
        st.row_titles = GRID_ROW_NUMBERS;
        ScreenPtr s = grid_screen(st, {4}).build();
        GridRecord* g = grid_of(s.get());
        char buffer[32];
        // The number is set to the right in the title width and loses digits on the left when it
        // is too long, so row 123456 in five characters shows 23456. A row past the maximum gives
        // -1, and the buffer is then not looked at.
        const int width = gw_row_title_text(g, c.row, buffer);
        if (c.want == nullptr) {
            EXPECT_EQ(width, -1);
        } else {
            EXPECT_EQ(width, static_cast<int>(std::strlen(c.want)));
            EXPECT_EQ(std::string(buffer), c.want);
        }
    }
}

TEST_F(GridTest, ColumnTitles) {
    struct Case {
        const char* what;
        int mode;
        int length;
        int column;
        const char* title;   // attribute 92 of every column
        const char* want;
    };
    const Case cases[] = {
        {"column 28 in letters, 2 wide", GRID_TITLES_LETTERS, 2, 28, nullptr, "AB"},
        {"column 28 in letters, 1 wide", GRID_TITLES_LETTERS, 1, 28, nullptr, "B"},
        {"column 26 in letters, 3 wide", GRID_TITLES_LETTERS, 3, 26, nullptr, " Z "},
        {"column 12 in numbers, 4 wide", GRID_TITLES_NUMBERS, 4, 12, nullptr, " 12 "},
        {"column 12 in numbers, 1 wide", GRID_TITLES_NUMBERS, 1, 12, nullptr, "2"},
        {"column 25 in numbers, 2 wide keeps both digits", GRID_TITLES_NUMBERS, 2, 25, nullptr, "25"},
        {"a longer text is cut", GRID_TITLES_TEXTS, 5, 1, "abcdefgh", "abcde"},
        {"a shorter text is centred, the extra blank right", GRID_TITLES_TEXTS, 5, 2, "ab", " ab  "},
        {"no title text", GRID_TITLES_TEXTS, 3, 1, nullptr, "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings st = settings_of(1, 250);
        st.column_titles = c.mode;
        // The grid gets exactly as many columns as the number asked for, so the tested column is
        // the last one. The width of 250 is enough for all of them: 28 columns of 2 with their
        // separators take 84.
        std::vector<int> lengths(static_cast<size_t>(c.column), c.length);
        ScreenBuilder b = grid_screen(st, lengths, 24, 255);
        ScreenPtr s = b.build();
        ASSERT_TRUE(s);
        GridRecord* g = grid_of(s.get());
        if (c.title != nullptr) {
            FieldRecord* f = gw_display_column_field(g, c.column);
            ASSERT_EQ(edit_put_str(&f->header.ext, 92, c.title), 0);
        }
        char buffer[64];
        // Letters count on after Z with two letters, so column 28 is 26 + 2, AB. Letters and
        // numbers that are too long keep their right end, as with B and 2, whereas a title text
        // keeps its left end. Three spare blanks are split into one on the left and two on the
        // right.
        EXPECT_EQ(gw_column_title_text(g, c.column, buffer), c.length);
        EXPECT_EQ(std::string(buffer), c.want);
    }
}

TEST_F(GridTest, CellTexts) {
    char pairs[64];
    ASSERT_GT(mask_compile(pairs, "\\9\\9-\\9"), 0);
    Settings st = settings_of(2, 20);
    st.row_titles = GRID_ROW_NUMBERS;
    st.column_titles = GRID_TITLES_LETTERS;
    ScreenBuilder b("cells", 24, 80);
    b.field("name", 1, 1, 4).array(2).widget(2).value(1, "ab")
        .field("code", 1, 1, 4).array(2).widget(2).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, pairs).value(2, "45")
        .grid(0, 0, 4, 21)
        .grid_settings(st)
        .grid_columns({1, 3});
    ScreenPtr s = b.build();
    GridRecord* g = grid_of(s.get());
    ASSERT_NE(g, nullptr);
    FieldRecord* name = gw_display_column_field(g, 1);
    FieldRecord* code = gw_display_column_field(g, 2);
    // The grid shows two rows, so occurrence 3 exists in the scrolled data and in no element.
    // Reading it back proves that cells are looked up by occurrence and not by screen row.
    ASSERT_EQ(scr_o_putfield_on(s.get(), name->elements[0].field_number, 3, "cd"), 0);
    // Kept for the last check of the test: the mask's literal must appear in the text handed out
    // for the cell and not be written into the element. Element texts are taken with an explicit
    // length of 4, the field's length.
    const std::string code_text(code->elements[1].text, 4);
    struct Case {
        const char* what;
        int row;
        int column;
        const char* want;  // null: no item
        bool title;        // a private text item of its own
    };
    const Case cases[] = {
        {"a value", 1, 1, "ab  ", false},
        {"an occurrence below the shown rows", 3, 1, "cd  ", false},
        {"an empty cell", 2, 1, nullptr, false},
        {"a masked column shows its literal", 2, 2, "45- ", false},
        {"a column beyond the displayed ones", 1, 3, nullptr, false},
        {"a row title", 7, 0, "  7", true},
        {"a column title", 0, 2, " B  ", true},
        {"the corner", 0, 0, "   ", true},
        {"a negative row", -1, 1, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRef item;
        // Row 0 asks for a column title, column 0 for a row title, and both together for the blank
        // corner. Null is returned for an empty cell as well as for a row or column that does not
        // exist.
        ItemRef* got = gw_cell_text(&item, g, c.row, c.column);
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_EQ(got, &item);
        EXPECT_EQ(std::string(item.data, item.length), c.want);
        // A title has no field behind it, so its text is made for this call and owned by the item.
        // The cells refer to field data instead. Both kinds are given back with fld_ref_free
        // below.
        if (c.title) {
            EXPECT_EQ(item.kind, REF_TEXT | REF_PRIVATE);
            EXPECT_NE(item.flags & REF_OWNED, 0);
        } else {
            EXPECT_NE(ref_kind(item.kind), REF_TEXT);
        }
        fld_ref_free(&item, 0);
    }
    EXPECT_EQ(std::string(code->elements[1].text, 4), code_text) << "the element keeps its own text";
}

TEST_F(GridTest, TitlesAreOffWithoutColumnTitles) {
    ScreenPtr s = grid_screen(settings_of(2, 20), {4}).build();
    GridRecord* g = grid_of(s.get());
    char buffer[16];
    EXPECT_EQ(gw_column_title_text(g, 1, buffer), -1);
    EXPECT_EQ(gw_column_title_text(g, -1, buffer), -1);
    // Without row titles the answer is a width of 0 and not the -1 that switched-off column titles
    // give, so a caller must tell the two apart.
    EXPECT_EQ(gw_row_title_text(g, 0, buffer), 0);
}

// Two frozen columns of 4 and three scrolling columns of 8 in a width of 20:
// positions 0-9 are fixed, 10-19 scroll.
class GridScrollTest : public GridTest {
protected:
    void SetUp() override {
        // The base class comes first because it installs the hooks that the grid needs when it is
        // built.
        GridTest::SetUp();
        Settings st = settings_of(2, 20);
        st.frozen_columns = 2;
        screen_ = grid_screen(st, {4, 4, 8, 8, 8}).build();
        grid_ = grid_of(screen_.get());
        ASSERT_NE(grid_, nullptr);
    }
    // The display columns of the map as a string of digits.
    std::string map() const {
        std::string out;
        // The map has one entry for each character of the width, the display column shown there or
        // 0 for none. One digit is enough here, as the grid has five columns. A separator counts
        // for the column before it.
        for (int p = 0; p < grid_->width; ++p) out += static_cast<char>('0' + grid_->column_map[p]);
        return out;
    }
    ScreenPtr screen_;
    GridRecord* grid_ = nullptr;
};

TEST_F(GridScrollTest, ScrollingByColumnsNeverHidesTheFrozenOnes) {
    // Two columns of 4 + 1 are fixed, 10 in all, and leave 20 - 10 = 10 for scrolling. Three
    // columns of 8 + 1 add 27, which makes a total of 37.
    EXPECT_EQ(grid_->fixed_width, 10);
    EXPECT_EQ(grid_->scroll_width, 10);
    EXPECT_EQ(grid_->total_width, 37);
    // The last column (with its separator) is narrower than the scrolling
    // part: it can be scrolled to the left edge.
    EXPECT_EQ(grid_->max_offset, 37 - 8 - 1 - 10);
    struct Step {
        int forward;
        int want_offset;
        const char* want_map;
    };
    // A step moves by one column of 8 + 1 = 9 characters. The third step forward stays at the
    // maximum of 18, and the steps back return by the same stops. The first ten characters, the
    // frozen columns, are alike throughout.
    const Step steps[] = {
        {1, 9, "11111222224444444445"},
        {1, 18, "11111222225555555550"},
        {1, 18, "11111222225555555550"},
        {0, 9, "11111222224444444445"},
        {0, 0, "11111222223333333334"},
    };
    // The map before any scrolling.
    EXPECT_EQ(map(), "11111222223333333334");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.want_offset);
        gw_hscroll(grid_, step.forward);
        EXPECT_EQ(grid_->offset, step.want_offset);
        EXPECT_EQ(map(), step.want_map);
    }
}

TEST_F(GridScrollTest, AtTheMaximumOffsetScrollingForwardChangesNothing) {
    gw_hscroll(grid_, 1);
    gw_hscroll(grid_, 1);
    ASSERT_EQ(grid_->offset, grid_->max_offset);
    const int thumb = grid_->thumb;
    // The flag is cleared by hand and serves as a trace: if it is still clear after the call, the
    // scroll ended early without painting anything.
    screen_->flags &= ~SCR_CURSOR_MOVED;
    gw_hscroll(grid_, 1);
    EXPECT_EQ(grid_->offset, grid_->max_offset);
    EXPECT_EQ(grid_->thumb, thumb);
    EXPECT_EQ(screen_->flags & SCR_CURSOR_MOVED, 0u) << "nothing repainted";
}

TEST_F(GridScrollTest, ACellUnderTheFrozenPartMapsToTheLastFixedPosition) {
    gw_hscroll(grid_, 1);   // column 3 starts at 10: offset 9 puts it under the frozen part
    FieldRecord* third = gw_column_field(grid_, 3);
    const ElementRecord* e = &third->elements[0];
    // Characters of column 3 lie at 10..17 of the row, shown from 10 - 9 = 1:
    // under the frozen part, so at the last fixed position.
    EXPECT_EQ(gw_cell_column_to_screen(e, 0), e->column + 9);
    // A character shows at start + index - offset, but not left of the last fixed position while
    // its column scrolls. For the last character of column 3 this is 10 + 7 - 9 = 8, which is
    // raised to 9.
    EXPECT_EQ(gw_cell_column_to_screen(e, 7), e->column + 9);
    // Column 4 starts at 19 and is shown from 10.
    const ElementRecord* fourth = &gw_column_field(grid_, 4)->elements[0];
    EXPECT_EQ(gw_cell_column_to_screen(fourth, 0), fourth->column + 10);
    // Frozen columns never move.
    const ElementRecord* first = &gw_column_field(grid_, 1)->elements[0];
    EXPECT_EQ(gw_cell_column_to_screen(first, 2), first->column + 2);
}

TEST_F(GridScrollTest, FollowingTheCursorBringsItsColumnIn) {
    FieldRecord* fifth = gw_column_field(grid_, 5);
    ElementRecord* e = &fifth->elements[1];
    gw_follow_cursor(e);
    // Column 5 starts at 28 and is 8 wide: from columns 3 and 4 on it would
    // not fit the 10 scrolling characters, so the offset goes to its own start.
    EXPECT_EQ(grid_->offset, 18);
    // Following the cursor does more than scroll: it records the row, here 2 because the second
    // element was passed, and the number of the field the cursor is in.
    EXPECT_EQ(grid_->current_row, 2);
    EXPECT_EQ(grid_->cursor_field, e->field_number);
    // Back to a frozen column: nothing scrolls.
    gw_follow_cursor(&gw_column_field(grid_, 1)->elements[0]);
    EXPECT_EQ(grid_->offset, 18);
    // Column 3 lies left of the shown part: the offset goes to its start.
    gw_follow_cursor(&gw_column_field(grid_, 3)->elements[0]);
    // The offset that brings a column to the left edge of the scrolling part is its start less the
    // fixed width: 10 - 10 = 0 here, and 28 - 10 = 18 for column 5 above.
    EXPECT_EQ(grid_->offset, 0);
}

TEST_F(GridScrollTest, ThumbOfTheHorizontalScrollBar) {
    int line = 0, column = 0, length = 0, thumb = 0;
    gw_hscroll_geometry(grid_, &line, &column, &length, &thumb);
    EXPECT_EQ(line, grid_->grid->bottom);
    // The bar lies under the scrolling part alone: one position for the edge and 10 for the frozen
    // columns put it at left + 11, with a length of 10. The thumb moves from 1 to 8 and so leaves
    // the first and last positions free.
    EXPECT_EQ(column, grid_->grid->left + 11);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(thumb, 1);
    gw_hscroll(grid_, 1);
    gw_hscroll(grid_, 1);
    gw_hscroll_geometry(grid_, &line, &column, &length, &thumb);
    EXPECT_EQ(thumb, 8);   // (10 - 2) * 18 / 18 + 1, at most 8
}

// ---- The screen file ------------------------------------------------------------------

bool same_settings(const GridRecord* a, const GridRecord* b) {
    // Both records are turned into the saved form and compared byte by byte, so a difference shows
    // if gw_settings_to_item writes it. The buffers are not cleared, so the comparison relies on
    // that function filling all of GRID_ITEM_LENGTH.
    uint8_t x[GRID_ITEM_LENGTH];
    uint8_t y[GRID_ITEM_LENGTH];
    gw_settings_to_item(a, x);
    gw_settings_to_item(b, y);
    return std::memcmp(x, y, sizeof x) == 0;
}

TEST_F(GridTest, RoundTripThroughTheScreenFile) {
    Settings st = settings_of(3, 40);
    st.hscroll_bar = 0;
    st.maximum = 500;
    st.step = 2;
    st.circular = 1;
    st.focus_protection = 1;
    st.no_validation = 1;
    st.column_move_resize = 1;
    st.row_separators = 1;
    st.column_separators = 1;
    st.row_titles = GRID_ROW_NUMBERS;
    st.column_titles = GRID_TITLES_TEXTS;
    st.onscreen_columns = 3;
    st.frozen_columns = 1;
    st.stripe_current_row = 1;
    ScreenBuilder b = grid_screen(st, {5, 6, 7});
    b.field("outside", 20, 1, 5);
    // This is the code of the column titles, here on a field outside the grid.
    b.attr(92, "not a column");
    // Member order differs from field order.
    b.grid_columns({7, 1, 4});
    ScreenPtr built = b.build();
    ASSERT_TRUE(built);
    // The bytes are kept so that the screen read from them can be written again and compared at
    // the end. Equal bytes also cover what the single checks do not look at.
    const std::vector<uint8_t> first = ost_test::screen_file_bytes(built.get());
    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(first, &read), 0);
    GridRecord* a = grid_of(built.get());
    GridRecord* g = grid_of(read.get());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(same_settings(a, g));
    EXPECT_EQ(g->maximum, 500);
    EXPECT_EQ(g->circular, 1);
    ASSERT_EQ(gw_column_count(g), 3);
    // Members in member order (fields 7, 1 and 4 as declared), each with the
    // field number it had when written.
    const char* want_names[] = {"c3", "c1", "c2"};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        FieldRecord* column = gw_column_field(g, n);
        EXPECT_EQ(column, scr_field_by_name(want_names[n - 1], read.get()));
        EXPECT_EQ(column->elements[0].field_number, gw_column_field(a, n)->elements[0].field_number);
    }
    EXPECT_EQ(edit_find(g->grid->header.ext, 93), nullptr);
    EXPECT_EQ(ost_test::screen_file_bytes(read.get()), first);
}

TEST_F(GridTest, AGridOnATabCardHoldsItsColumnsThereThroughTheScreenFile) {
    // Cards "one" and "two" (fields 1, 2 as declared), columns "a" and "b"
    // (3-5, 6-8) of a grid on card "one", and "c" (9-11) outside the grid.
    ScreenBuilder b("carded", 24, 80);
    // The reader marks decks inactive while the set-up files are not read,
    // as in these tests; the deck is built so.
    b.deck(0, 0, 20, 60).box_flags(BOX_TAB_DECK | WIDGET_INACTIVE).card("one", "One").card("two", "Two");
    b.field("a", 4, 3, 4).array(3).widget(2).field("b", 4, 3, 5).array(3).widget(2);
    b.field("c", 15, 3, 4).array(3).widget(2);
    b.grid(3, 2, 7, 30).grid_settings(settings_of(3, 28)).grid_columns({3, 6}).on_card(1);
    ScreenPtr built = b.build();
    ASSERT_TRUE(built);
    const std::vector<uint8_t> first = ost_test::screen_file_bytes(built.get());
    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(first, &read), 0);
    ScreenRecord* s = read.get();
    TabCardExt* one = tab_card_ext(scr_field_by_name("one", s));
    ASSERT_NE(one, nullptr);
    GridRecord* g = grid_of(s);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(tab_object_card(&g->grid->header), one);
    for (const char* name : {"a", "b"}) EXPECT_EQ(tab_widget_card(scr_field_by_name(name, s)), one) << name;
    EXPECT_EQ(tab_widget_card(scr_field_by_name("c", s)), nullptr);
    // Written again before the next step, because the join below changes the screen and the bytes
    // would no longer be equal.
    EXPECT_EQ(ost_test::screen_file_bytes(s), first);
    // A field joining the grid goes onto its card too, and is hidden with it.
    FieldRecord* c = scr_field_by_name("c", s);
    ASSERT_EQ(gw_field_join(g, c, 0), 0);
    EXPECT_EQ(tab_widget_card(c), one);
    // Choosing the other card is what shows that the new column really belongs to card one: it has
    // to be hidden along with the card it was put on.
    ASSERT_EQ(tab_card_select(scr_field_by_name("two", s)), 0);
    EXPECT_EQ(tab_widget_is_hidden(&c->header), 1);
}

// A grid part that writes a member list but no grid item, or a member list
// naming a field the screen does not have.
int g_tail_number = -1;
// The size announced here must agree with what test_tail_write writes: two bytes for a count of 0,
// or four for a count of 1 and one member.
long test_tail_size(BoxObject*) { return g_tail_number < 0 ? 2 : 4; }
int test_tail_write(KvFile* file, BoxObject*) {
    // Both values are two bytes with the high byte first, and the member is the field number less
    // 1: 0 names field 1, and 9 names field 10. With a negative number the last two bytes are
    // filled but not written.
    uint8_t bytes[4] = {0, static_cast<uint8_t>(g_tail_number < 0 ? 0 : 1), 0, static_cast<uint8_t>(g_tail_number)};
    const long n = g_tail_number < 0 ? 2 : 4;
    return kv_file_write(file, bytes, n) == n ? 0 : -1;
}
// Only the size and write functions are set, so this part serves for writing. Reading needs the
// real part.
const ScrBoxPart kBareGridPart = {nullptr, test_tail_size, test_tail_write, nullptr};

std::vector<uint8_t> bytes_with_bare_part(const ScreenBuilder& b, int tail_number) {
    ScreenPtr built = b.build();
    // The screen is built with the real part, and the number is set before the bytes are made,
    // because both tail functions look at it.
    g_tail_number = tail_number;
    scr_box_part_set(BOX_GRID, &kBareGridPart);
    std::vector<uint8_t> bytes = ost_test::screen_file_bytes(built.get());
    gw_hooks_install();
    return bytes;
}

TEST_F(GridTest, AGridBoxReadWithoutTheItemGetsTheDefaults) {
    // With and without attributes of its own: a box with a member list but
    // no item still reads its flag word and member list back.
    for (bool with_attribute : {true, false}) {
        SCOPED_TRACE(with_attribute);
        ScreenBuilder b("g", 24, 80);
        b.field("a", 3, 6, 4).array(4).widget(2);
        b.grid(2, 5, 7, 34);
        if (with_attribute) b.attr(70, "label");
        ScreenPtr read;
        // The builder names no members, so the one column found after loading can have come from
        // the written member list alone. Rows and width follow from the box as in the first test:
        // 7 - 2 - 1 = 4 and 34 - 5 - 1 = 28.
        ASSERT_EQ(ost_test::screen_load(bytes_with_bare_part(b, 0), &read), 0);
        GridRecord* g = grid_of(read.get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->rows, 4);
        EXPECT_EQ(g->width, 28);
        EXPECT_EQ(g->maximum, 999);
        ASSERT_EQ(gw_column_count(g), 1);
        EXPECT_EQ(gw_column_field(g, 1)->elements[0].field_number, 1);
        EXPECT_EQ(edit_find(g->grid->header.ext, 70) != nullptr, with_attribute);
    }
}

TEST_F(GridTest, AMemberColumnBeyondTheScreensElementsIsRefused) {
    ScreenBuilder b("g", 24, 80);
    b.field("a", 3, 6, 4).array(4).widget(2);
    b.grid(2, 5, 7, 34).attr(70, "label");
    ScreenPtr read;
    // Field number 9 + 1 is beyond the screen's four elements.
    EXPECT_EQ(ost_test::screen_load(bytes_with_bare_part(b, 9), &read), -1);
    // The same screen loads with a member it does have, which shows that the refusal above came
    // from the field number and not from the missing settings.
    EXPECT_EQ(ost_test::screen_load(bytes_with_bare_part(b, 0), &read), 0);
    EXPECT_EQ(gw_column_count(grid_of(read.get())), 1);
}

}  // namespace
