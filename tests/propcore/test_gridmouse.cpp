// The mouse on grids in character mode: presses on the scroll bars, column
// boundary and title drags, and the column-click action. Single presses set
// the last mouse event themselves; drags come from the scripted mouse driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/grid.h"
#include "interaction/gridmouse.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "interaction/scrollarray.h"
#include "platform/mouse_protocol.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_prop.h"
#include "sm_scroll.h"
#include "support/scriptmouse.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ScreenBuilder;

namespace {

// While a drag reads its events for a grid: the columns that show a drag
// mark on the grid's first inner line, at each read. The mouse support's own
// hook does the reading.
const GridRecord* g_watched = nullptr;
std::vector<std::vector<int>>& marks_seen() {
    static std::vector<std::vector<int>> seen;
    return seen;
}
int watching_hook(int operation, void* argument) {
    if (operation == MDRV_READ && g_watched != nullptr) {
        std::vector<int> columns;
        for (int c = g_watched->grid->left; c <= g_watched->grid->right; ++c)
            if (grid_drag_mark_at(g_watched, g_watched->grid->top + 1, c)) columns.push_back(c);
        if (!columns.empty() && (marks_seen().empty() || marks_seen().back() != columns))
            marks_seen().push_back(columns);
    }
    return mouse_hook(operation, argument);
}

std::vector<std::string>& clicks() {
    static std::vector<std::string> texts;
    return texts;
}
int record_click(const char* text) {
    clicks().emplace_back(text);
    return 0;
}

// A grid of three columns "a", "b", "c" (6 characters each) with column
// titles, column separators and both scroll bars, six rows of 20
// occurrences.
ScreenBuilder grid_screen(int first_length = 6) {
    ScreenBuilder::GridSettings st;
    st.rows = 6;
    st.width = 30;
    st.maximum = 20;
    st.column_titles = GRID_TITLES_TEXTS;
    st.column_separators = 1;
    ScreenBuilder b("grids", 24, 80);
    const char* names[] = {"a", "b", "c"};
    std::vector<int> members;
    int number = 1;
    for (const char* name : names) {
        b.field(name, 3, 2, name[0] == 'a' ? first_length : 6).array(6).widget(2).attr(92, name);
        members.push_back(number);
        number += 6;
    }
    b.grid(1, 1, 10, 32).grid_settings(st).grid_columns(members);
    return b;
}

class GridMouse : public CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        show(grid_screen());
        for (int k = 1; k <= 20; ++k) {
            ASSERT_EQ(sm_i_putfield("a", k, std::to_string(100 - k).c_str()), 0);
            ASSERT_EQ(sm_i_putfield("b", k, ("b" + std::to_string(k)).c_str()), 0);
        }
        clicks().clear();
        ASSERT_EQ(mouse_.install(), 0);
        mouse_last_event() = MouseLastEvent{};
    }
    void TearDown() override {
        mouse_.uninstall();
        mouse_last_event() = MouseLastEvent{};
        CoreScreen::TearDown();
    }
    // Pushes the screen at the display's origin.
    void show(const ScreenBuilder& builder) {
        ScreenRecord* s = use(builder);
        s->line_offset = 0;
        s->column_offset = 0;
    }
    GridRecord* grid() const { return gw_field_grid(scr_field_by_name("a", screen())); }
    const BoxObject& box() const { return *grid()->grid; }
    int first_data_line() const {
        int line = 0;
        gw_data_origin(grid(), &line, nullptr);
        return line;
    }
    int first_shown() const { return scr_field_by_name("a", screen())->scroll->first_shown; }
    // An event at a cell of the screen with button 1 held, pressed or released.
    MouseLastEvent at(int line, int column, bool held, bool pressed = false, bool released = false) const {
        MouseLastEvent e{};
        e.valid = true;
        e.line = line + screen()->line_offset;
        e.column = column + screen()->column_offset;
        e.buttons[0] = {held, pressed, released};
        e.window = screen();
        return e;
    }
    // The screen column of a column's boundary cell.
    int boundary_of(const char* name) const {
        const GridRecord* g = grid();
        const FieldRecord* f = scr_field_by_name(name, screen());
        for (int i = 0; i < g->column_count; ++i)
            if (g->columns[i].field == f) return box().left + 1 + g->columns[i].start + f->length - g->offset;
        return -1;
    }
    std::vector<std::string> member_names() const {
        std::vector<std::string> out;
        for (int n = 1; n <= gw_column_count(grid()); ++n) {
            for (const char* name : {"a", "b", "c"})
                if (gw_column_field(grid(), n) == scr_field_by_name(name, screen())) out.emplace_back(name);
        }
        return out;
    }
    static std::vector<std::string> column(const char* name, int n) { return field_texts(name, n); }

    // Button 1 goes down at the first cell of the screen, is held through the
    // others and comes up at the last; the press is read and handed to the
    // grids, whose answer is returned.
    int drag(const std::vector<std::pair<int, int>>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const bool last = i + 1 == cells.size() && i > 0;
            mouse_.event(cells[i].first + screen()->line_offset, cells[i].second + screen()->column_offset,
                         last ? 0 : 1);
        }
        EXPECT_EQ(sm_getkey(), MOUS);
        return grid_mouse_press();
    }

    ost_test::ScriptMouse mouse_;
    core_test::ShownMessages messages_;
};

}  // namespace

// Presses on the vertical scroll bar and elsewhere, each from occurrence 8
// in the first row: the bar has 6 cells, so a page is 6 - 3 = 3 rows.
TEST_F(GridMouse, PressesOnTheVerticalBar) {
    struct Case {
        const char* what;
        int row;            // bar cell from 0 (the data row), or -1 the line below the grid
        bool pressed;
        int want_result;
        int want_first;
    };
    const Case cases[] = {
        {"a release without a press does nothing", 0, false, 0, 8},
        {"the first cell scrolls back one row", 0, true, 0, 7},
        {"the last cell scrolls forward one row", 5, true, 0, 9},
        {"above the thumb scrolls back by the bar length less 3", 1, true, 0, 5},
        {"below the thumb scrolls forward by the bar length less 3", 4, true, 0, 11},
        {"a press below the grid is no grid's", -1, true, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(sm_ascroll(scr_field_by_name("a", screen())->elements[0].field_number, 8), 0);
        ASSERT_EQ(first_shown(), 8);
        const int line = c.row >= 0 ? first_data_line() + c.row : box().bottom + 2;
        mouse_last_event() = at(line, box().right, c.pressed, c.pressed, !c.pressed);
        EXPECT_EQ(grid_mouse_press(), c.want_result);
        EXPECT_EQ(first_shown(), c.want_first);
    }
}

// Dragging the thumb of the vertical bar: the first row follows the pointer.
TEST_F(GridMouse, TheVerticalThumbFollowsThePointer) {
    ASSERT_GT(sm_ascroll(scr_field_by_name("a", screen())->elements[0].field_number, 1), 0);
    const int bar = first_data_line();
    // The thumb is at bar cell 1; drag it to the last position (cell 4): 14 hidden rows.
    EXPECT_EQ(drag({{bar + 1, box().right}, {bar + 3, box().right}, {bar + 4, box().right}}), 0);
    EXPECT_EQ(first_shown(), 15);
}

// A boundary drag resizes the column; a title drag moves it to another
// member's place; a title click without a move runs the click action.
TEST_F(GridMouse, ColumnDrags) {
    const int title = box().top + 1;
    const int edge = boundary_of("a");
    g_watched = grid();
    marks_seen().clear();
    inp_mouse_hook_set(watching_hook);
    EXPECT_EQ(drag({{title, edge}, {title, edge + 2}, {title, edge + 4}}), 0);
    inp_mouse_hook_set(mouse_hook);
    g_watched = nullptr;
    EXPECT_EQ(scr_field_by_name("a", screen())->length, 10);
    // The mark stood at the boundary and followed the pointer; it is gone after.
    EXPECT_EQ(marks_seen(), (std::vector<std::vector<int>>{{edge}, {edge + 2}}));
    EXPECT_FALSE(grid_drag_mark_at(grid(), box().top + 1, edge + 4));

    // "a" onto the place of "c".
    const int c_edge = boundary_of("c");
    EXPECT_EQ(drag({{title, box().left + 2}, {title, c_edge - 3}}), 0);
    EXPECT_EQ(member_names(), (std::vector<std::string>{"b", "c", "a"}));

    // A click on the title of "b" sorts it (column_click_action PV_SORT).
    ASSERT_EQ(sm_prop_set_int(widget("b"), prop("column_click_action"), 1), 0);
    EXPECT_EQ(drag({{title, box().left + 3}, {title, box().left + 3}}), 0);
    EXPECT_EQ(column("b", 3), (std::vector<std::string>{"b1", "b10", "b11"}));
    EXPECT_EQ(sm_prop_get_int(widget("b"), prop("column_arrow_hidden")), 0);
    EXPECT_EQ(sm_prop_get_int(widget("b"), prop("column_arrow_direction")), 1);
    EXPECT_TRUE(messages_.numbers().empty());
}

// The same drags on a grid scrolled to occurrence 8 resize and move the
// column as on one that shows occurrence 1, and the rows stay where they were.
TEST_F(GridMouse, ColumnDragsWhateverRowsTheGridShows) {
    for (const int first : {1, 8}) {
        SCOPED_TRACE(first);
        show(grid_screen());
        for (int k = 1; k <= 20; ++k) ASSERT_EQ(sm_i_putfield("a", k, ("a" + std::to_string(k)).c_str()), 0);
        ASSERT_GT(sm_ascroll(scr_field_by_name("a", screen())->elements[0].field_number, first), 0);
        const int title = box().top + 1;
        const int width = scr_field_by_name("a", screen())->length;
        const int edge = boundary_of("a");
        EXPECT_EQ(drag({{title, edge}, {title, edge + 2}}), 0);
        EXPECT_EQ(scr_field_by_name("a", screen())->length, width + 2);
        EXPECT_EQ(drag({{title, box().left + 2}, {title, boundary_of("c") - 3}}), 0);
        EXPECT_EQ(member_names(), (std::vector<std::string>{"b", "c", "a"}));
        EXPECT_EQ(first_shown(), first);
        char text[16] = "";
        ASSERT_GE(sm_i_getfield(text, "a", 20), 0);
        EXPECT_STREQ(text, "a20");
    }
}

// A column dragged wider than 255 characters gets 255.
TEST_F(GridMouse, AColumnIsAtMost255Wide) {
    show(grid_screen(250));
    GridRecord* g = grid();
    ASSERT_EQ(scr_field_by_name("a", screen())->length, 250);
    g->offset = 235;
    gw_cell_maps(g);
    const int edge = boundary_of("a");
    ASSERT_GT(edge, box().left);
    ASSERT_LT(edge + 10, box().right);
    const int title = box().top + 1;
    EXPECT_EQ(drag({{title, edge}, {title, edge + 10}}), 0);
    EXPECT_EQ(scr_field_by_name("a", screen())->length, 255);
}

// The column-click action by itself.
TEST_F(GridMouse, TheColumnClickAction) {
    InstalledFunction f{"record_click", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(record_click)), 0, 0,
                        0, 0};
    int one = 1;
    sm_install(IK_CONTROL_FUNCS, &f, &one);
    const ObjectId a = widget("a");
    const int number = scr_field_by_name("a", screen())->elements[0].field_number;
    struct Case {
        const char* what;
        int action;
        const char* function;   // null: none set
        std::vector<std::string> calls;
        std::vector<std::string> first_rows;
    };
    const std::string own_call = "record_click(" + std::to_string(a) + ")";
    const Case cases[] = {
        {"no action does nothing", 0, nullptr, {}, {"99", "98"}},
        {"a custom action without a function does nothing", 10, nullptr, {}, {"99", "98"}},
        {"a custom action calls its function with the column's id", 10, "record_click", {own_call}, {"99", "98"}},
        {"the sort action sorts the column", 1, nullptr, {}, {"80", "81"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks().clear();
        ASSERT_EQ(sm_prop_set_int(a, prop("column_click_action"), c.action), 0);
        if (c.function != nullptr) {
            ASSERT_EQ(sm_prop_set_str(a, prop("column_click_func"), c.function), 0);
        }
        EXPECT_EQ(grid_column_click(number), 0);
        EXPECT_EQ(clicks(), c.calls);
        EXPECT_EQ(column("a", 2), c.first_rows);
        EXPECT_TRUE(messages_.numbers().empty());
    }
}

// A release with no press changes nothing; a press beside the grids is left
// to the caller.
TEST_F(GridMouse, PressesTheGridsDoNotTake) {
    struct Case {
        const char* what;
        MouseLastEvent event;
        int want;
    };
    const Case cases[] = {
        {"a release on the vertical bar", at(box().top + 3, box().right, false, false, true), 0},
        {"a button held on the vertical bar, pressed before", at(box().top + 3, box().right, true), 0},
        {"a press beside the grid", at(20, 60, true, true), 1},
    };
    const int before = first_shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mouse_last_event() = c.event;
        EXPECT_EQ(grid_mouse_press(), c.want);
        EXPECT_EQ(first_shown(), before);
    }
}

// A property error while the action is looked up is shown quietly.
TEST_F(GridMouse, TheColumnClickOfAFieldThatIsNoneShowsTheError) {
    messages_.clear();
    EXPECT_EQ(grid_column_click(999), 0);
    EXPECT_LT(sm_prop_error(), 0);
    EXPECT_EQ(messages_.numbers().size(), 1u);
}

// The horizontal bar's end cells move to the next or previous column boundary.
TEST_F(GridMouse, PressesOnTheHorizontalBar) {
    show(grid_screen(40));
    GridRecord* g = grid();
    int line = 0, column = 0, length = 0;
    gw_hscroll_geometry(g, &line, &column, &length, nullptr);
    ASSERT_GT(g->max_offset, 0);
    mouse_last_event() = at(line, column + length - 1, true, true);
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(g->offset, 41);   // where "b" starts
    mouse_last_event() = at(line, column, true, true);
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(g->offset, 0);
}

// The data offset of a member's element under a screen column.
TEST_F(GridMouse, TheOffsetUnderAColumn) {
    ElementRecord* a1 = &scr_field_by_name("a", screen())->elements[0];
    const int a_start = box().left + 1;
    struct Case {
        const char* what;
        int column;
        int want;
    };
    const Case cases[] = {
        {"the first character", a_start, 0},
        {"the last character", a_start + 5, 5},
        {"the boundary cell", a_start + 6, -1},
        {"the next member's first character", a_start + 7, -1},
        {"the left border", box().left, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grid_occurrence_at(a1, c.column), c.want);
    }
}
