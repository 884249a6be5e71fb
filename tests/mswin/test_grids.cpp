// Grids in windows: a screen's grid box opened through the presentation
// layer becomes a "GRIDTBL32" child of its form window; its cells show the
// member fields' occurrences, and the grid's notifications and the user's
// mouse, keyboard and scroll actions reach the screen manager as events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gridtbl32.h"
#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/mouse.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridglue.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwgridproc.h"
#include "mswin/mwmouse.h"
#include "pi/piarray.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/pievents.h"
#include "pi/pigeom.h"
#include "pi/pigraph.h"
#include "pi/pimouse.h"
#include "pi/pihooks.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "props/corevocab.h"
#include "props/occprops.h"
#include "screens/appoptions.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

struct GridShape {
    int rows = 10;               // onscreen rows: the elements of each member
    int values = 5;              // occurrences given values
    int row_titles = 0;
    int column_titles = GRID_TITLES_TEXTS;
    int row_separators = 0;
    int column_separators = 0;
    int hscroll_bar = 1;
    int vscroll_bar = 1;
    int frozen = 0;
    int move_resize = 1;
    bool right_second = false;   // the second member right-justified
    int stripe = 0;              // the current row highlighted
    int widget_a = 2;            // the widget type of member "a"
    const char* tooltip = nullptr;  // the grid box's tooltip text
    int members = 2;
};

class DriverGrids : public OpenFormTest {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        gw_hooks_install();
        pr_core_register();  // the column properties the grid asks
    }

    // A grid of members "a" (6 characters) and "b" (8), titled "Alpha" and
    // "Beta", over fields of shape.rows elements with values v1, v2, ... in
    // "a" and w1, w2, ... in "b" for the first shape.values occurrences.
    ScreenRecord* grid_screen(const GridShape& shape, bool values = true) {
        ScreenBuilder b("grids", 24, 80);
        std::vector<int> members;
        const struct {
            const char* name;
            const char* title;
            int length;
        } columns[] = {{"a", "Alpha", 6}, {"b", "Beta", 8}};
        int number = 1;
        for (int c = 0; c < shape.members; ++c) {
            b.field(columns[c].name, 3, 2 + 10 * c, columns[c].length).array(shape.rows);
            b.widget(c == 0 ? shape.widget_a : 2);
            b.attr(92, columns[c].title);
            if (shape.values > shape.rows) b.scrolling(0);
            if (c == 1 && shape.right_second) b.protect(PROT_RTJUST);
            if (values)
                for (int k = 1; k <= shape.values; ++k)
                    b.value(k, std::string(c == 0 ? "v" : "w") + std::to_string(k));
            members.push_back(number);
            number += shape.rows;
        }
        ScreenBuilder::GridSettings st;
        st.rows = shape.rows;
        st.width = 16;
        st.row_titles = shape.row_titles;
        st.column_titles = shape.column_titles;
        st.row_separators = shape.row_separators;
        st.column_separators = shape.column_separators;
        st.hscroll_bar = shape.hscroll_bar;
        st.vscroll_bar = shape.vscroll_bar;
        st.frozen_columns = shape.frozen;
        st.column_move_resize = shape.move_resize;
        st.stripe_current_row = shape.stripe;
        b.grid(1, 1, 2 + shape.rows, 30).grid_settings(st).grid_columns(members);
        if (shape.tooltip != nullptr) b.attr(119, shape.tooltip);
        return push(b);
    }

    PiForm* open_grid(const GridShape& shape, bool values = true) {
        ScreenRecord* screen = grid_screen(shape, values);
        PiForm* form = open(screen);
        grid_ = find_grid(form);
        return form;
    }

    static HWND find_grid(PiForm* form) {
        HWND window = mw_form_window(form);
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            if (GetDlgCtrlID(child) == MW_GRID_CONTROL_ID) return child;
        return nullptr;
    }
    static std::string cell(HWND grid, int row, int column) {
        const char* text = wc_grid_cell_text(grid, row, column);
        return text != nullptr ? text : "<null>";
    }
    static std::string trimmed(std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        return text;
    }
    static FieldRecord* field(const char* name) { return scr_field_by_name(name, scr_current()); }

    // The centre of a cell in the grid's client coordinates.
    POINT centre(int row, int column) const {
        RECT r{};
        GRIDTBLGetCellRect(grid_, row, column, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A mouse message to the grid and what it posts.
    void mouse(UINT message, POINT at, WPARAM keys) {
        SendMessageA(grid_, message, keys, MAKELPARAM(at.x, at.y));
        winsys::run_until_idle();
    }
    // The input queue's codes, emptied.
    static std::vector<int> queued() {
        std::vector<int> codes;
        while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
        return codes;
    }
    static bool has(const std::vector<int>& codes, int code) {
        for (int c : codes)
            if (c == code) return true;
        return false;
    }
    static const PiMouseReport& last_report() { return pi_globals().mouse_state->last_report; }

    HWND grid_ = nullptr;
};

TEST_F(DriverGrids, TheCreationRecordFollowsTheGridSettings) {
    constexpr uint32_t kBase = 0x03070452;
    struct Case {
        const char* what;
        GridShape shape;
        uint32_t flags;
        uint32_t extended;
        bool rowsep_in_cell = false;   // the application's ixo70_grid_rowsep_in_cell
    };
    auto shape = [](auto change) {
        GridShape s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"plain", GridShape{}, kBase | 0x4000 | 0x8000, 0},
        {"row separators", shape([](GridShape& s) { s.row_separators = 1; }), kBase | 0x20 | 0x4000 | 0x8000, 1},
        {"column separators", shape([](GridShape& s) { s.column_separators = 1; }), kBase | 0x20 | 0x4000 | 0x8000,
         2},
        {"row numbers", shape([](GridShape& s) { s.row_titles = 1; }), kBase | 0x00100000 | 0x4000 | 0x8000, 0},
        {"column numbers", shape([](GridShape& s) { s.column_titles = 1; }), kBase | 0x00400000 | 0x4000 | 0x8000,
         0},
        {"column letters", shape([](GridShape& s) { s.column_titles = 2; }), kBase | 0x00800000 | 0x4000 | 0x8000,
         0},
        {"no scroll bars", shape([](GridShape& s) { s.hscroll_bar = s.vscroll_bar = 0; }), kBase, 0},
        {"row separators in the cells", shape([](GridShape& s) { s.row_separators = 1; }),
         kBase | 0x20 | 0x4000 | 0x8000, 1 | 4, true},
        {"thin lines without separators", GridShape{}, kBase | 0x4000 | 0x8000, 4, true},
    };
    const int rowsep_in_cell = sm_prop_name_to_id("ixo70_grid_rowsep_in_cell");
    ASSERT_GT(rowsep_in_cell, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, rowsep_in_cell, c.rowsep_in_cell ? 1 : 0), 0);
        PiForm* form = open_grid(c.shape);
        ASSERT_NE(grid_, nullptr);
        EXPECT_EQ(GRIDTBLGetFlags(grid_), c.flags);
        EXPECT_EQ(GRIDTBLGetFlagsEx(grid_), c.extended);
        forms_.pop_back();
        close(form);
        stack_.pop();
        --pushed_;
    }
    sm_prop_set_int(PR_APPLICATION, rowsep_in_cell, 0);
}

TEST_F(DriverGrids, MemberColumnsTakeTheirWidthAlignmentAndLimitFromTheFields) {
    GridShape shape;
    shape.frozen = 1;
    shape.right_second = true;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    EXPECT_EQ(GRIDTBLGetFixedColumns(grid_), 2);
    struct Column {
        const char* name;
        int length;
        uint32_t alignment;
    };
    const Column columns[] = {{"a", 6, 0}, {"b", 8, 2}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(columns[k].name);
        PiFieldDisplay* display = pi_elem_display(&field(columns[k].name)->elements[0]);
        int average = 0, line = 0, widest = 0;
        ASSERT_EQ(mw_font_metrics_of(MW_OBJECT_ELEMENT, display, &average, &line, &widest), 0);
        EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, k + 1), columns[k].length * average + 5);
        GridCellAttr attr{};
        GRIDTBLGetAttr(grid_, 3, k + 1, &attr);
        EXPECT_EQ(attr.flags & 0x3u, columns[k].alignment);
        EXPECT_EQ(attr.text_limit, columns[k].length);
    }
}

TEST_F(DriverGrids, TitleModesZeroLeaveOnePixelAndEveryRowTakesRowOnesHeight) {
    GridShape shape;
    shape.column_titles = 0;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    RECT corner{};
    GRIDTBLGetCellRect(grid_, 0, 0, &corner);
    EXPECT_EQ(corner.right - corner.left, 1);
    EXPECT_EQ(corner.bottom - corner.top, 1);
    const int height = GRIDTBLGetRowHeight(grid_, 1);
    EXPECT_GT(height, 1);
    EXPECT_EQ(GRIDTBLGetDefaultRowHeight(grid_), height);
    for (int row = 2; row <= GRIDTBLGetRows(grid_); ++row) EXPECT_EQ(GRIDTBLGetRowHeight(grid_, row), height) << row;
}

TEST_F(DriverGrids, ArrowCallbacksReadTheMembersProperties) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    MwGraphNode* node = wc_grid_node(grid_);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_NOSORTARROW, 0, 0), 1);
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_SORTUP, 0, 0), 0);
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_NOSORTARROW, 0, 1), 1);  // no arrow attribute yet
    const ObjectId b = sm_prop_id_widget(PR_CURSCREEN, "b");
    ASSERT_EQ(sm_prop_set_int(b, sm_prop_name_to_id("column_arrow_hidden"), 0), 0);
    ASSERT_EQ(sm_prop_set_int(b, sm_prop_name_to_id("column_arrow_direction"), 1), 0);
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_NOSORTARROW, 0, 2), 0);
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_SORTUP, 0, 2), 1);
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_SORTUP, 0, 1), 0);
}

TEST_F(DriverGrids, TheCurrentRowOfAStripedGridIsDrawnInInverseColours) {
    GridShape shape;
    shape.stripe = 1;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(xi_grid_current_row(xi_grid_of_member(field("a"))), 1);
    GridCellLook* look = wc_grid_cell_look(grid_, 2, 1);
    ASSERT_NE(look, nullptr);
    const GridCellLook plain = *look;
    if (look->delete_brush != 0) DeleteObject(look->brush);
    look = wc_grid_cell_look(grid_, 1, 1);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->text_colour, plain.back_colour);
    EXPECT_EQ(look->back_colour, plain.text_colour);
    EXPECT_EQ(look->brush, plain.second_brush);
    if (look->delete_brush != 0) DeleteObject(look->brush);
    EXPECT_EQ(wc_grid_cell_look(grid_, 0, 0), nullptr);
}

// An empty cell still belongs to its member's element: it keeps the field's
// colours, and in the current row of a striped grid it is highlighted with the
// rest of the row rather than left in the grid's plain colours.
TEST_F(DriverGrids, AnEmptyCellOfTheCurrentRowIsHighlightedWithTheRow) {
    GridShape shape;
    shape.stripe = 1;
    open_grid(shape, false);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(xi_grid_current_row(xi_grid_of_member(field("a"))), 1);
    ASSERT_EQ(cell(grid_, 1, 1), "<null>");
    GridCellLook* look = wc_grid_cell_look(grid_, 2, 1);
    ASSERT_NE(look, nullptr);
    const GridCellLook plain = *look;
    if (look->delete_brush != 0) DeleteObject(look->brush);
    look = wc_grid_cell_look(grid_, 1, 1);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->text_colour, plain.back_colour);
    EXPECT_EQ(look->back_colour, plain.text_colour);
    if (look->delete_brush != 0) DeleteObject(look->brush);
}

TEST_F(DriverGrids, ATitlePressAndReleaseAsksForASortAndADragPostsNothing) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    pi_inputq_clear();
    const POINT title = centre(0, 2);
    mouse(WM_MOUSEMOVE, title, 0);
    mouse(WM_LBUTTONDOWN, title, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, POINT{title.x + 3, title.y}, MK_LBUTTON);
    mouse(WM_LBUTTONUP, POINT{title.x + 3, title.y}, 0);
    std::vector<int> codes = queued();
    ASSERT_TRUE(has(codes, PI_EV_SORT));
    EXPECT_EQ(codes.back(), field("b")->elements[0].field_number);
    // A move of four pixels makes it a column drag.
    mouse(WM_MOUSEMOVE, title, 0);
    mouse(WM_LBUTTONDOWN, title, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, POINT{title.x + 4, title.y}, MK_LBUTTON);
    EXPECT_EQ(GRIDTBLIsMoveResizing(grid_), 1);
    mouse(WM_LBUTTONUP, POINT{title.x + 4, title.y}, 0);
    EXPECT_FALSE(has(queued(), PI_EV_SORT));
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

TEST_F(DriverGrids, CellPressesBecomeMouseReportsAndARightPressNeverReachesTheGrid) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    pi_inputq_clear();
    mouse(WM_LBUTTONDOWN, centre(3, 1), MK_LBUTTON);
    EXPECT_EQ(last_report().occurrence, 3);
    EXPECT_EQ(last_report().left, 1);
    EXPECT_EQ(last_report().display, pi_elem_display(&field("a")->elements[0]));
    EXPECT_NE(mw_context().flags & MW_TRACKING, 0u);
    mouse(WM_LBUTTONUP, centre(3, 1), 0);
    EXPECT_EQ(mw_context().flags & MW_TRACKING, 0u);
    EXPECT_EQ(last_report().left, 0);
    // The press opened the double-click window for the grid; asking closes it.
    EXPECT_EQ(wc_grid_dblclk_pending(grid_), 1);
    EXPECT_EQ(wc_grid_dblclk_pending(grid_), 0);
    const int current = GRIDTBLGetCurrentRow(grid_);
    pi_inputq_clear();
    mouse(WM_RBUTTONDOWN, centre(5, 2), MK_RBUTTON);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid_), current);
    EXPECT_TRUE(has(queued(), POPUP_MENU));
    inp_state_flags() &= ~INP_POPUP_PENDING;  // the request is taken
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

TEST_F(DriverGrids, TheDoubleClickWindowClosesAfterTheDoubleClickTime) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    mouse(WM_LBUTTONDOWN, centre(2, 1), MK_LBUTTON);
    mouse(WM_LBUTTONUP, centre(2, 1), 0);
    winsys::advance(GetDoubleClickTime() + 10);
    EXPECT_EQ(wc_grid_dblclk_pending(grid_), 0);
}

TEST_F(DriverGrids, EscapeWhileDraggingAColumnEndsTheDragWithoutAMove) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    const POINT title = centre(0, 1);
    mouse(WM_MOUSEMOVE, title, 0);
    mouse(WM_LBUTTONDOWN, title, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, POINT{title.x + 30, title.y}, MK_LBUTTON);
    ASSERT_EQ(GetCapture(), grid_);
    MSG escape{grid_, WM_CHAR, 27, 0, 0, {0, 0}};
    EXPECT_EQ(wc_grid_escape_filter(&escape), 1);
    EXPECT_EQ(GRIDTBLIsMoveResizing(grid_), 0);
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 1), field("a"));
    MSG other{grid_, WM_CHAR, 'x', 0, 0, {0, 0}};
    EXPECT_EQ(wc_grid_escape_filter(&other), 0);
}

TEST_F(DriverGrids, AResizedColumnGivesTheMemberItsWidthInCharacters) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    PiFieldDisplay* display = pi_elem_display(&field("a")->elements[0]);
    int cw = 0, line = 0, widest = 0;
    ASSERT_EQ(mw_font_metrics_of(MW_OBJECT_ARRAY, display->array->header.driver_data, &cw, &line, &widest), 0);
    // The field holds 6 characters: 4 fit.
    SendMessageA(grid_, GRIDN_COLUMNRESIZED, 1, 4 * cw + 5);
    EXPECT_EQ(field("a")->length, 4);
}

TEST_F(DriverGrids, AResizeThePresentationLayerRefusesKeepsTheOldWidth) {
    GridShape shape;
    shape.move_resize = 0;  // the user may not resize the columns
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    EXPECT_EQ(SendMessageA(grid_, GRIDN_COLUMNRESIZED, 1, 40), 0);
    EXPECT_EQ(field("a")->length, 6);
    // A drag on the column's right edge ends where it began.
    const int width = GRIDTBLGetColumnWidth(grid_, 1);
    RECT title{};
    GRIDTBLGetCellRect(grid_, 0, 1, &title);
    const POINT edge{title.right - 1, (title.top + title.bottom) / 2};
    mouse(WM_MOUSEMOVE, edge, 0);
    mouse(WM_LBUTTONDOWN, edge, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, POINT{edge.x - 15, edge.y}, MK_LBUTTON);
    mouse(WM_LBUTTONUP, POINT{edge.x - 15, edge.y}, 0);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 1), width);
    EXPECT_EQ(field("a")->length, 6);
}

TEST_F(DriverGrids, OpCellRectAnswersTheCursorsCellInFormCoordinates) {
    PiForm* form = open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ElementRecord* element = &field("b")->elements[2];
    PiGridCellRectRecord record{pi_elem_display(&field("b")->elements[0]), element, 0, 0, 0, 0};
    EXPECT_EQ(op(PI_OP_GRID_CELL_RECT, 0, &record), 0);
    RECT cell{};
    GRIDTBLGetCellRect(grid_, 3, 2, &cell);
    POINT origin{0, 0};
    MapWindowPoints(grid_, mw_form_window(form), &origin, 1);
    EXPECT_EQ(record.left, cell.left + origin.x);
    EXPECT_EQ(record.top, cell.top + origin.y);
    EXPECT_EQ(record.right, cell.right + origin.x);
    EXPECT_EQ(record.bottom, cell.bottom + origin.y);
}

TEST_F(DriverGrids, OpScrollToScrollsTheGridToTheNextRow) {
    GridShape shape;
    shape.rows = 4;
    shape.values = 30;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    PiGraph* graph = pi_graph_of(xi_grid_of_member(field("a")));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(op(PI_OP_GRID_SCROLL, 4, graph), 0);
    EXPECT_EQ(GRIDTBLGetTopRow(grid_), 5);
}

TEST_F(DriverGrids, DeletingTheLastRowsScrollsBackFirst) {
    GridShape shape;
    shape.rows = 5;
    shape.values = 10;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    PiGraph* graph = pi_graph_of(xi_grid_of_member(field("a")));
    ASSERT_EQ(GRIDTBLGetRows(grid_), 10);
    // The last rows shown; the deletion of the last three scrolls back so
    // that the rows left fill the grid, then removes rows 8 to 10.
    GRIDTBLScrollToRow(grid_, 10);
    const int visible = GRIDTBLGetVisibleRows(grid_);
    ASSERT_EQ(GRIDTBLGetTopRow(grid_), 10 - visible + 1);
    PiGridRowsRecord record{graph, 8};
    EXPECT_EQ(op(PI_OP_GRID_ROWS, -3, &record), 0);
    EXPECT_EQ(GRIDTBLGetRows(grid_), 7);
    EXPECT_EQ(GRIDTBLGetTopRow(grid_), 7 - visible + 1);
    // Two inserted after row 3: new rows carry the fitted height.
    PiGridRowsRecord insert{graph, 4};
    EXPECT_EQ(op(PI_OP_GRID_ROWS, 2, &insert), 0);
    EXPECT_EQ(GRIDTBLGetRows(grid_), 9);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid_, 5), GRIDTBLGetRowHeight(grid_, 1));
}

TEST_F(DriverGrids, OpEditStartOpensTheEditorOnTheCursorsCellAndTheEndReleasesIt) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ScreenRecord* screen = scr_current();
    ASSERT_EQ(sm_gofield(field("a")->elements[1].field_number), 0);
    EXPECT_EQ(op(PI_OP_GRID_CARET_PASS, 0, screen), 0);
    HWND editor = GRIDTBLGetEditHandle(grid_);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(class_of(editor), "KAVEXmultitext");
    EXPECT_EQ(GetParent(editor), grid_);
    EXPECT_EQ(trimmed(text_of(editor)), "v2");
    EXPECT_EQ(wc_grid_editor_old_proc(grid_) != nullptr, true);
    PiFieldDisplay* display = pi_elem_display(&field("a")->elements[1]);
    GRIDTBLEndEdit(grid_, 0);
    EXPECT_EQ(GRIDTBLGetEditHandle(grid_), nullptr);
    EXPECT_EQ(display->kind, 15);
}

TEST_F(DriverGrids, AGridBecomesAGridWindowOfTheFormWithTheMembersAsColumns) {
    PiForm* form = open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    EXPECT_EQ(class_of(grid_), "GRIDTBL32");
    EXPECT_EQ(GetParent(grid_), mw_form_window(form));
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(grid_, GWL_STYLE)) & 0x44B00001u, 0x44B00001u);
    EXPECT_EQ(GRIDTBLGetRows(grid_), 10);
    EXPECT_EQ(GRIDTBLGetColumns(grid_), 2);
    EXPECT_EQ(trimmed(cell(grid_, 1, 1)), "v1");
    EXPECT_EQ(trimmed(cell(grid_, 5, 2)), "w5");
    EXPECT_EQ(trimmed(cell(grid_, 0, 1)), "Alpha");
    EXPECT_EQ(trimmed(cell(grid_, 0, 2)), "Beta");
    EXPECT_EQ(cell(grid_, 0, 0), "<null>");
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 1), field("a"));
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 2), field("b"));
}

TEST_F(DriverGrids, AClickInTheCellEditorReportsTheRowItEditsAsTheOccurrence) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    for (const int row : {4, 2}) {
        SCOPED_TRACE(row);
        ASSERT_EQ(sm_gofield(field("a")->elements[row - 1].field_number), 0);
        EXPECT_EQ(op(PI_OP_GRID_CARET_PASS, 0, scr_current()), 0);
        HWND editor = GRIDTBLGetEditHandle(grid_);
        ASSERT_NE(editor, nullptr);
        SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        EXPECT_EQ(last_report().occurrence, row);
        EXPECT_EQ(last_report().left, 1);
        SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        EXPECT_EQ(last_report().occurrence, row);
        GRIDTBLEndEdit(grid_, 0);
        winsys::run_until_idle();
    }
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

TEST_F(DriverGrids, APressInTheEditorWithinTheDoubleClickTimeIsADoubleClick) {
    PiForm* form = open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    ASSERT_EQ(sm_gofield(field("a")->elements[1].field_number), 0);
    struct Case {
        DWORD wait;
        int double_click;
    };
    for (const Case& c : {Case{0, 1}, Case{GetDoubleClickTime() + 10, 0}}) {
        SCOPED_TRACE(c.wait);
        // The grid's press opens the double-click window; editing starts.
        mouse(WM_LBUTTONDOWN, centre(2, 1), MK_LBUTTON);
        mouse(WM_LBUTTONUP, centre(2, 1), 0);
        if (GRIDTBLGetEditHandle(grid_) == nullptr) op(PI_OP_GRID_CARET_PASS, 0, scr_current());
        HWND editor = GRIDTBLGetEditHandle(grid_);
        ASSERT_NE(editor, nullptr);
        if (c.wait != 0) winsys::advance(c.wait);
        wc_widget_mouse(mw_form_record(form), mw_field_record_of_window(editor), editor, WM_LBUTTONDOWN, MK_LBUTTON,
                        2, 2);
        EXPECT_EQ(last_report().double_click, c.double_click);
        wc_widget_mouse(mw_form_record(form), mw_field_record_of_window(editor), editor, WM_LBUTTONUP, 0, 2, 2);
        GRIDTBLEndEdit(grid_, 0);
    }
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

TEST_F(DriverGrids, TheFormsColoursReachTheOutsideOfItsGrids) {
    PiForm* form = open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    auto outside_fills = [this](COLORREF colour) {
        winsys::mark();
        InvalidateRect(grid_, nullptr, TRUE);
        UpdateWindow(grid_);
        int fills = 0;
        for (const winsys::PaintCall& call : winsys::paint_log(grid_))
            if (call.what == "fill" && call.colour == colour) ++fills;
        return fills;
    };
    MwFormRecord* record = mw_form_record(form);
    MwGraphNode* node = wc_grid_node(grid_);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(node, nullptr);
    const LOGBRUSH fill = node->fill;
    // A grid with a background of its own shows it outside its cells.
    node->fill = LOGBRUSH{BS_SOLID, RGB(10, 20, 30), 0};
    wc_grid_colors_update(record);
    EXPECT_GT(outside_fills(RGB(10, 20, 30)), 0);
    // One without takes the form's background.
    node->fill = LOGBRUSH{BS_HOLLOW, 0, 0};
    const MwBrushPair kept = record->background;
    wc_brush_pair_make(RGB(40, 50, 60), &record->background, 0);
    wc_grid_colors_update(record);
    EXPECT_GT(outside_fills(RGB(40, 50, 60)), 0);
    wc_brush_pair_release(0, &record->background);
    record->background = kept;
    node->fill = fill;
}

TEST_F(DriverGrids, AHeightInPixelsHoldsTheRowsOfTheFittedHeight) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    BoxObject* box = xi_grid_of_member(field("a"));
    const int title = GRIDTBLGetRowHeight(grid_, 0);
    const int row = GRIDTBLGetRowHeight(grid_, 1);
    const int height = title + GetSystemMetrics(SM_CYHSCROLL) + 3 * row + row / 2;
    EXPECT_EQ(wc_grid_rows_for_height(box, height), 3);
    EXPECT_EQ(wc_grid_rows_for_height(box, 1), 1);
    EXPECT_GT(wc_grid_chars_for_width(box, 400), wc_grid_chars_for_width(box, 200));
}

TEST_F(DriverGrids, MovesAreReportedOnlyForListBoxMembersWhileTracking) {
    for (int widget : {2, 9}) {
        SCOPED_TRACE(widget);
        GridShape shape;
        shape.widget_a = widget;
        PiForm* form = open_grid(shape);
        ASSERT_NE(grid_, nullptr);
        ASSERT_EQ(field("a")->widget_type, widget);
        ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
        const WPARAM packed = (WPARAM{1} << 24) | MK_LBUTTON;
        SendMessageA(grid_, GRIDN_MOUSEMOVE, packed, 2);  // not tracking
        EXPECT_EQ(last_report().occurrence, 0);
        mw_context().flags |= MW_TRACKING;
        SendMessageA(grid_, GRIDN_MOUSEMOVE, packed, 2);
        EXPECT_EQ(last_report().occurrence, widget == 9 ? 2 : 0);
        mw_context().flags &= ~MW_TRACKING;
        *pi_globals().mouse_state = PiMouseState{};
        forms_.pop_back();
        close(form);
        stack_.pop();
        --pushed_;
    }
}

TEST_F(DriverGrids, ARowStateOrATitleChangeRepaintsOnlyThatCell) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    UpdateWindow(grid_);
    auto texts_drawn = [this] {
        UpdateWindow(grid_);
        std::vector<std::string> texts;
        for (const winsys::PaintCall& call : winsys::paint_log(grid_))
            if (call.what == "text") texts.push_back(trimmed(call.text));
        return texts;
    };
    PiFieldDisplay* b = pi_elem_display(&field("b")->elements[0]);
    winsys::mark();
    PiWidgetCheck check{b, 3};
    EXPECT_EQ(op(PI_OP_WIDGET_CHECK, 1, &check), 0);
    EXPECT_EQ(texts_drawn(), (std::vector<std::string>{"w3"}));
    winsys::mark();
    EXPECT_EQ(op(PI_OP_GRID_TITLE_PAINT, 0, b), 0);
    EXPECT_EQ(texts_drawn(), (std::vector<std::string>{"Beta"}));
    EXPECT_EQ(op(PI_OP_GRID_TITLE_PAINT, 0, nullptr), -2);
}

TEST_F(DriverGrids, MouseMessagesOnDataCellsAreRelayedToTheTooltip) {
    GridShape shape;
    shape.tooltip = "the grid";
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    HWND tooltip = mw_context().tooltip;
    ASSERT_NE(tooltip, nullptr);
    auto relayed = [&](POINT at) {
        winsys::spy_clear();
        mouse(WM_MOUSEMOVE, at, 0);
        int count = 0;
        for (const winsys::SpyEntry& e : winsys::spy(tooltip))
            if (e.message == TTM_RELAYEVENT) ++count;
        return count;
    };
    EXPECT_EQ(relayed(centre(2, 1)), 1);
    EXPECT_EQ(relayed(centre(0, 1)), 0);  // a title
    // Not over the cell that holds the cursor while it is edited.
    ASSERT_EQ(sm_gofield(field("a")->elements[1].field_number), 0);
    EXPECT_EQ(op(PI_OP_GRID_CARET_PASS, 0, scr_current()), 0);
    ASSERT_NE(GRIDTBLGetEditHandle(grid_), nullptr);
    EXPECT_EQ(relayed(centre(2, 1)), 0);
    EXPECT_EQ(relayed(centre(3, 1)), 1);
    GRIDTBLEndEdit(grid_, 0);
}

}  // namespace

namespace {

TEST_F(DriverGrids, AScrollByTheBarMovesTheArraysAndPostsOneScrollEvent) {
    GridShape shape;
    shape.rows = 5;
    shape.values = 10;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    pi_inputq_clear();
    SendMessageA(grid_, WM_VSCROLL, SB_LINEDOWN, 0);
    winsys::run_until_idle();
    std::vector<int> codes = queued();
    ASSERT_EQ(std::count(codes.begin(), codes.end(), PI_EV_SCROLL), 1);
    EXPECT_EQ(GRIDTBLGetFullTopRow(grid_), 2);
    // The event names the first member's field and the new first occurrence.
    const auto at = std::find(codes.begin(), codes.end(), PI_EV_SCROLL);
    const std::vector<int> words(at + 1, codes.end());
    ASSERT_GE(words.size(), 4u);
    EXPECT_TRUE(std::find(words.begin(), words.end(), field("a")->elements[0].field_number) != words.end());
    // Back to the top, then once more, which changes nothing.
    SendMessageA(grid_, WM_VSCROLL, SB_LINEUP, 0);
    winsys::run_until_idle();
    codes = queued();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), PI_EV_SCROLL), 1);
    SendMessageA(grid_, WM_VSCROLL, SB_LINEUP, 0);
    winsys::run_until_idle();
    const std::vector<int> after = queued();
    EXPECT_EQ(std::count(after.begin(), after.end(), PI_EV_SCROLL), 0);
}

// A member column coming back sizes the grid window again only for a grid
// with a pixel size of its own or under the older versions' widget sizing;
// any other grid window keeps the size it has.
// Row numbers take their room from the grid's width: the members' text
// that is left is what the window is sized for, beside the row-title column.
TEST_F(DriverGrids, RowNumbersTakeTheirRoomFromTheTextTheWindowIsSizedFor) {
    auto text_width = [&](int row_titles) {
        GridShape shape;
        shape.row_titles = row_titles;
        open_grid(shape);
        EXPECT_NE(grid_, nullptr);
        if (grid_ == nullptr) return 0;
        RECT outer{};
        GetWindowRect(grid_, &outer);
        const int width = outer.right - outer.left - GRIDTBLGetColumnWidth(grid_, 0);
        return width;
    };
    const int plain = text_width(0);
    // The width of 16 holds both members (6 and 8) without row numbers; with
    // them the second member is cut.
    EXPECT_LT(text_width(GRID_ROW_NUMBERS), plain);
}

TEST_F(DriverGrids, AColumnShownAgainSizesTheWindowOnlyUnderTheOlderSizing) {
    const int sizing = sm_prop_name_to_id("vel450_widget_size");
    ASSERT_GT(sizing, 0);
    for (int older : {0, 1}) {
        SCOPED_TRACE(older);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, sizing, older), 0);
        open_grid(GridShape{});
        ASSERT_NE(grid_, nullptr);
        RECT outer{};
        GetWindowRect(grid_, &outer);
        const int wide = outer.right - outer.left + 40;
        SetWindowPos(grid_, nullptr, 0, 0, wide, outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        FieldDriverRecord* record = mw_field_record(pi_elem_display(&field("a")->elements[0]));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(wc_grid_column_show(record, 1), 0);
        winsys::run_until_idle();
        EXPECT_EQ(wc_grid_column_show(record, 0), 0);
        winsys::run_until_idle();
        GetWindowRect(grid_, &outer);
        if (older != 0) {
            EXPECT_NE(outer.right - outer.left, wide);
        } else {
            EXPECT_EQ(outer.right - outer.left, wide);
        }
    }
    sm_prop_set_int(PR_APPLICATION, sizing, 0);
}

// A grid window that still has the size it was made with, but neither a
// pixel size of its own nor the older sizing, keeps that size when a column
// comes back, though its columns would now ask for another width.
TEST_F(DriverGrids, AColumnShownAgainLeavesAWindowOfTheSizeItWasMadeWith) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    RECT made{};
    GetWindowRect(grid_, &made);
    GRIDTBLSetColumnWidth(grid_, 0, GRIDTBLGetColumnWidth(grid_, 0) + 30);
    FieldDriverRecord* record = mw_field_record(pi_elem_display(&field("a")->elements[0]));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(wc_grid_column_show(record, 1), 0);
    winsys::run_until_idle();
    EXPECT_EQ(wc_grid_column_show(record, 0), 0);
    winsys::run_until_idle();
    ASSERT_EQ(GRIDTBLGetColumns(grid_), 2);
    RECT now{};
    GetWindowRect(grid_, &now);
    EXPECT_EQ(now.right - now.left, made.right - made.left);
    EXPECT_EQ(now.bottom - now.top, made.bottom - made.top);
}

TEST_F(DriverGrids, HidingAMemberTakesEffectLaterAndShiftsTheColumnsHostWords) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    FieldDriverRecord* record = mw_field_record(pi_elem_display(&field("a")->elements[0]));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(wc_grid_column_show(record, 1), 0);
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 1), field("a"));  // not yet
    winsys::run_until_idle();
    EXPECT_EQ(GRIDTBLGetColumns(grid_), 1);
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 1), field("b"));
    // Shown again, it comes back in its place with its width.
    const int width = GRIDTBLGetColumnWidth(grid_, 1);
    EXPECT_EQ(wc_grid_column_show(record, 0), 0);
    winsys::run_until_idle();
    ASSERT_EQ(GRIDTBLGetColumns(grid_), 2);
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 1), field("a"));
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 2), field("b"));
    int cw = 0, line = 0, widest = 0;
    ASSERT_EQ(mw_font_metrics_of(MW_OBJECT_ELEMENT, record->display, &cw, &line, &widest), 0);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 1), 6 * cw + 5);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 2), width);
    wc_grid_column_remove(record);
    // The last member leaves a one-pixel placeholder.
    wc_grid_column_remove(mw_field_record(pi_elem_display(&field("b")->elements[0])));
    EXPECT_EQ(GRIDTBLGetColumns(grid_), 1);
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 1), nullptr);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 1), 1);
}

TEST_F(DriverGrids, TheWidthSpreadSharesPixelsRoundTheCandidates) {
    // Columns that may not be resized keep the members' widths in
    // characters: the spread's pixels stay in the grid.
    GridShape shape;
    shape.move_resize = 0;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    MwGraphNode* node = wc_grid_node(grid_);
    // Both columns narrower than their fields: both are candidates.
    const int a = GRIDTBLGetColumnWidth(grid_, 1) - 30;
    const int b = GRIDTBLGetColumnWidth(grid_, 2) - 30;
    GRIDTBLSetColumnWidth(grid_, 1, a);
    GRIDTBLSetColumnWidth(grid_, 2, b);
    wc_grid_width_spread(node, 10);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 1), a + 5);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 2), b + 5);
    // Eleven: 5 + 5, then the one left to the column after the last served.
    wc_grid_width_spread(node, 11);
    const int first = GRIDTBLGetColumnWidth(grid_, 1) - (a + 5);
    const int second = GRIDTBLGetColumnWidth(grid_, 2) - (b + 5);
    EXPECT_EQ(first + second, 11);
    EXPECT_TRUE((first == 6 && second == 5) || (first == 5 && second == 6)) << first << " " << second;
    // Narrowing while the last column ends left of the right edge: nothing.
    ASSERT_GT(wc_grid_free_width(grid_, 2), 0);
    const int before = GRIDTBLGetColumnWidth(grid_, 1);
    wc_grid_width_spread(node, -10);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 1), before);
}

// A column may widen up to what its field holds (the shifting length of a
// field whose column was narrowed), so a grid window narrowed and widened
// again gives its columns their widths back.
TEST_F(DriverGrids, ColumnsNarrowedByTheSpreadWidenBackToTheirFieldsData) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    MwGraphNode* node = wc_grid_node(grid_);
    const int a = GRIDTBLGetColumnWidth(grid_, 1);
    const int b = GRIDTBLGetColumnWidth(grid_, 2);
    // The window ends where the last column ends: no free width.
    const int free = wc_grid_free_width(grid_, 2);
    RECT outer{};
    GetWindowRect(grid_, &outer);
    SetWindowPos(grid_, nullptr, 0, 0, outer.right - outer.left - free, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(wc_grid_free_width(grid_, 2), 0);
    wc_grid_width_spread(node, -24);
    const int narrowed_a = GRIDTBLGetColumnWidth(grid_, 1);
    EXPECT_EQ(narrowed_a + GRIDTBLGetColumnWidth(grid_, 2), a + b - 24);
    ASSERT_LT(narrowed_a, a);
    EXPECT_LT(field("a")->length, 6);  // the member shows fewer characters now
    wc_grid_width_spread(node, 24);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 1), a);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 2), b);
    EXPECT_EQ(field("a")->length, 6);
}

TEST_F(DriverGrids, TheCreationIsAnnouncedThroughTheDriverEntry) {
    static std::vector<std::pair<int, void*>> notes;
    static PiDriverCallback installed = nullptr;
    notes.clear();
    ScreenRecord* screen = grid_screen(GridShape{});
    installed = pi_driver_callback();
    pi_set_driver_callback([](int code, int arg, void* data) {
        if (code == PI_NOTE_GRID_CREATED) notes.emplace_back(arg, data);
        return installed(code, arg, data);
    });
    PiForm* form = open(screen);
    pi_set_driver_callback(installed);
    grid_ = find_grid(form);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, static_cast<int>(reinterpret_cast<intptr_t>(grid_)));
    EXPECT_EQ(notes[0].second, xi_grid_of_member(field("a")));
}

TEST_F(DriverGrids, ARightJustifiedCellIsEditedFromItsRightEnd) {
    GridShape shape;
    shape.right_second = true;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(sm_gofield(field("b")->elements[0].field_number), 0);
    EXPECT_EQ(op(PI_OP_GRID_CARET_PASS, 0, scr_current()), 0);
    HWND editor = GRIDTBLGetEditHandle(grid_);
    ASSERT_NE(editor, nullptr);
    DWORD start = 0, end = 0;
    SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(static_cast<int>(end), 8);
    // A new text for the edited cell shows in the editor.
    PiWidgetText update{pi_elem_display(&field("b")->elements[0]), "   xyz  ", 0, 7, 1};
    EXPECT_EQ(op(PI_OP_WIDGET_TEXT, 15, &update), 0);
    EXPECT_EQ(trimmed(text_of(editor)), "xyz");
    GRIDTBLEndEdit(grid_, 0);
}

TEST_F(DriverGrids, AGridWithoutMembersKeepsAOnePixelColumn) {
    GridShape shape;
    shape.members = 0;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    EXPECT_EQ(GRIDTBLGetColumns(grid_), 1);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 1), 1);
    EXPECT_GT(GRIDTBLGetRowHeight(grid_, 1), 1);
}

TEST_F(DriverGrids, RowTitlesFromTheFirstMemberLoseTheirTrailingBlanks) {
    GridShape shape;
    shape.row_titles = GRID_ROW_FIRST_COLUMN;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(sm_o_putfield(field("a")->elements[0].field_number, 1, "12"), 0);
    EXPECT_EQ(cell(grid_, 1, 0), "12");
}

}  // namespace

namespace {

// Per-cell tooltips: resting the pointer on a cell shows the text of that
// cell's occurrence when it has one of its own, else its member's text; a
// cell of a member without any text shows none; moving to the next cell
// pops the tip so that the next cell's text is asked for.
TEST_F(DriverGrids, ACellShowsItsOccurrencesOrItsMembersTooltipText) {
    const int previous = sm_option(TOOLTIP_DISPLAY, 1);
    ScreenBuilder b("tips", 24, 80);
    b.field("a", 3, 2, 6).array(4).value(1, "v1").value(2, "v2").attr(119, "Alpha tip");
    b.field("b", 3, 12, 8).array(4).value(1, "w1").value(2, "w2").attr(119, "Beta tip");
    b.field("c", 3, 22, 4).array(4).value(1, "x1");
    ScreenBuilder::GridSettings st;
    st.rows = 4;
    st.width = 30;
    st.column_titles = GRID_TITLES_TEXTS;
    b.grid(1, 1, 7, 40).grid_settings(st).grid_columns({1, 5, 9});
    ScreenRecord* screen = push(b);
    FieldRecord* beta = scr_field_by_name("b", screen);
    OccPropStore* store = pr_occ_create(beta, OCC_KEY_TOOLTIP);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(pr_occ_put(store, 2, "Second beta"), 0);
    grid_ = find_grid(open(screen));
    ASSERT_NE(grid_, nullptr);
    ShowWindow(grid_, SW_SHOWNA);
    const struct {
        int row, column;
        const char* text;
    } cases[] = {{2, 1, "Alpha tip"}, {2, 2, "Second beta"}, {1, 2, "Beta tip"}, {1, 3, ""}, {3, 1, "Alpha tip"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        const POINT at = centre(c.row, c.column);
        winsys::run_script(winsys::Script()
                               .move_mouse(winsys::Where(grid_, at))
                               .move_mouse(winsys::Where(grid_, POINT{at.x + 1, at.y})));
        winsys::advance(2000);
        EXPECT_EQ(winsys::tooltip_text(), c.text);
    }
    sm_option(TOOLTIP_DISPLAY, previous);
}

// The grid's parent answers its editor's colour question with colours the
// cell does not have, so that a question asked shows in the paint.
WNDPROC g_grid_proc = nullptr;
HBRUSH g_parent_brush = nullptr;
LRESULT CALLBACK grid_answering_colours(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CTLCOLOREDIT) {
        SetTextColor(reinterpret_cast<HDC>(wparam), RGB(1, 2, 3));
        SetBkColor(reinterpret_cast<HDC>(wparam), RGB(4, 5, 6));
        return reinterpret_cast<LRESULT>(g_parent_brush);
    }
    return CallWindowProcA(g_grid_proc, window, message, wparam, lparam);
}

TEST_F(DriverGrids, TheCellEditorPaintsAndErasesInTheCurrentCellsLook) {
    GridShape shape;
    shape.stripe = 1;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(sm_gofield(field("a")->elements[0].field_number), 0);
    ASSERT_EQ(op(PI_OP_GRID_CARET_PASS, 0, scr_current()), 0);
    HWND editor = GRIDTBLGetEditHandle(grid_);
    ASSERT_NE(editor, nullptr);
    ShowWindow(grid_, SW_SHOWNA);
    ShowWindow(editor, SW_SHOWNA);
    GridCellLook* look = wc_grid_cell_look(grid_, GRIDTBLGetCurrentRow(grid_), GRIDTBLGetCurrentColumn(grid_));
    ASSERT_NE(look, nullptr);
    const GridCellLook want = *look;
    LOGBRUSH brush{};
    ASSERT_NE(GetObjectA(want.brush, sizeof brush, &brush), 0);
    if (look->delete_brush != 0) DeleteObject(look->brush);
    g_parent_brush = CreateSolidBrush(RGB(4, 5, 6));
    g_grid_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(grid_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(grid_answering_colours)));

    winsys::mark();
    InvalidateRect(editor, nullptr, TRUE);
    UpdateWindow(editor);
    bool drawn = false;
    for (const auto& call : winsys::paint_log(editor)) {
        if (call.what != "text" || call.text.find("v1") == std::string::npos) continue;
        drawn = true;
        EXPECT_EQ(call.colour, want.text_colour);
        EXPECT_EQ(call.back_colour, want.back_colour);
        EXPECT_EQ(call.back_mode, OPAQUE);
    }
    EXPECT_TRUE(drawn);
    EXPECT_EQ(winsys::fill_at(editor, POINT{0, 0}), brush.lbColor);

    SetWindowLongPtrA(grid_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_grid_proc));
    DeleteObject(g_parent_brush);
    GRIDTBLEndEdit(grid_, 0);
}

// A grid whose node goes while one of its cells is edited ends the editing
// first: the edited element is a member column again and keeps no window.
TEST_F(DriverGrids, DestroyingTheGridsNodeEndsTheCellEditing) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(sm_gofield(field("a")->elements[1].field_number), 0);
    ASSERT_EQ(op(PI_OP_GRID_CARET_PASS, 0, scr_current()), 0);
    HWND editor = GRIDTBLGetEditHandle(grid_);
    ASSERT_NE(editor, nullptr);
    PiFieldDisplay* display = pi_elem_display(&field("a")->elements[1]);
    FieldDriverRecord* record = mw_field_record(display);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->window, editor);
    PiGraph* graph = pi_graph_of(xi_grid_of_member(field("a")));
    ASSERT_EQ(op(PI_OP_GRAPH_DESTROY, 0, graph), 0);
    EXPECT_FALSE(IsWindow(grid_));
    EXPECT_EQ(display->kind, 15);
    EXPECT_EQ(record->window, nullptr);
    EXPECT_EQ(mw_graph_node(graph), nullptr);
    grid_ = nullptr;
}

// A colour change of the grid box (op 1542 with the colour bit) reaches the
// grid window: its outside shows the box's own background.
TEST_F(DriverGrids, TheGridsOwnColourChangeReachesItsOutside) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    PiGraph* graph = pi_graph_of(xi_grid_of_member(field("a")));
    ASSERT_NE(graph, nullptr);
    PiColors* colours = graph->colors;
    ASSERT_NE(colours, nullptr);
    std::free(colours->background);
    colours->background = strdup("10/20/30");
    colours->background_length = static_cast<int32_t>(std::strlen(colours->background));
    colours->flags = static_cast<uint8_t>(colours->flags & ~(PI_COLORS_BG_NAMED | PI_COLORS_FROM_FORM | PI_COLORS_FROM_BOX));
    graph->pending = PI_GRAPH_CHANGE_COLOURS;
    ASSERT_EQ(op(PI_OP_GRAPH_APPLY, 0, graph), 0);
    graph->pending = 0;
    winsys::mark();
    InvalidateRect(grid_, nullptr, TRUE);
    UpdateWindow(grid_);
    int fills = 0;
    for (const winsys::PaintCall& call : winsys::paint_log(grid_))
        if (call.what == "fill" && call.colour == RGB(10, 20, 30)) ++fills;
    EXPECT_GT(fills, 0);
}

// A text change of a member's occurrence (op 1038, kind 15) reaches the cell
// editor when it is open on that cell, else the grid repaints the cell.
TEST_F(DriverGrids, ATextChangeReachesTheOpenEditorOrRepaintsItsCell) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(sm_gofield(field("a")->elements[1].field_number), 0);
    ASSERT_EQ(op(PI_OP_GRID_CARET_PASS, 0, scr_current()), 0);
    HWND editor = GRIDTBLGetEditHandle(grid_);
    ASSERT_NE(editor, nullptr);
    PiFieldDisplay* first = pi_elem_display(&field("a")->elements[0]);
    PiWidgetText edited{first, "new   ", 0, 5, 2};
    EXPECT_EQ(op(PI_OP_WIDGET_TEXT, 15, &edited), 0);
    EXPECT_EQ(trimmed(text_of(editor)), "new");
    UpdateWindow(grid_);
    winsys::mark();
    PiWidgetText other{first, "v3    ", 0, 5, 3};
    EXPECT_EQ(op(PI_OP_WIDGET_TEXT, 15, &other), 0);
    EXPECT_EQ(trimmed(text_of(editor)), "new");
    UpdateWindow(grid_);
    std::vector<std::string> texts;
    for (const winsys::PaintCall& call : winsys::paint_log(grid_))
        if (call.what == "text") texts.push_back(trimmed(call.text));
    EXPECT_EQ(texts, (std::vector<std::string>{"v3"}));
}

// Op 1542's grid bits: rows follow the onscreen row count (0x40, 0x100)
// and the fixed columns the frozen columns (0x80, 0x200).
TEST_F(DriverGrids, TheGridsRowsAndFixedColumnsFollowItsChanges) {
    GridShape shape;
    shape.frozen = 1;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    PiGraph* graph = pi_graph_of(xi_grid_of_member(field("a")));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(GRIDTBLGetRows(grid_), 10);
    const int height = GRIDTBLGetRowHeight(grid_, 1);
    auto apply = [&](uint32_t bits) {
        graph->pending = bits;
        EXPECT_EQ(op(PI_OP_GRAPH_APPLY, 0, graph), 0);
        graph->pending = 0;
    };
    for (uint32_t bit : {0x40u, 0x100u}) {
        SCOPED_TRACE(bit);
        GRIDTBLRemoveRows(grid_, 8, 10);  // fewer than the onscreen rows: filled up again
        ASSERT_EQ(GRIDTBLGetRows(grid_), 7);
        apply(bit);
        EXPECT_EQ(GRIDTBLGetRows(grid_), 10);
        EXPECT_EQ(GRIDTBLGetRowHeight(grid_, 10), height);
        GRIDTBLInsertRowsAfter(grid_, 10, 4);  // more than the occurrences: cut back
        apply(bit);
        EXPECT_EQ(GRIDTBLGetRows(grid_), 10);
    }
    for (uint32_t bit : {0x80u, 0x200u}) {
        SCOPED_TRACE(bit);
        GRIDTBLSetFixedColumns(grid_, 3);
        apply(bit);
        EXPECT_EQ(GRIDTBLGetFixedColumns(grid_), 2);
    }
}

// Op 1061 for a member column tells the array which rows the grid shows.
TEST_F(DriverGrids, TheVisibleRowsReachTheMembersArray) {
    GridShape shape;
    shape.rows = 4;
    shape.values = 30;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    GRIDTBLScrollToRow(grid_, 6);
    ASSERT_EQ(GRIDTBLGetTopRow(grid_), 6);
    PiFieldDisplay* display = pi_elem_display(&field("b")->elements[0]);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->array, nullptr);
    EXPECT_EQ(op(PI_OP_WIDGET_VISIBLE_RANGE, 15, display), 0);
    EXPECT_EQ(display->array->first_visible, 5);
    EXPECT_EQ(display->array->visible_count, GRIDTBLGetVisibleRows(grid_));
}

// The driver hook decides right-to-left grids: asked about the grid object
// (1020) it makes the grid right-to-left, and is told of the window made
// (1018); asked about a field (1021) the column reads right to left; its
// answer to 1019 is the grid's extra text-output options.
std::vector<std::pair<int, HWND>> g_hook_calls;
int right_to_left_hook(int code, HWND window, void*) {
    g_hook_calls.emplace_back(code, window);
    switch (code) {
        case 1019: return 0x20;
        case 1020:
        case 1021: return 1;
        default: return 0;
    }
}

TEST_F(DriverGrids, TheDriverHookMakesAGridRightToLeft) {
    g_hook_calls.clear();
    mw_context().hook = right_to_left_hook;
    struct Unhook {
        ~Unhook() { mw_context().hook = nullptr; }
    } unhook;
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    EXPECT_NE(GRIDTBLGetFlags(grid_) & 0x08000000u, 0u);
    bool told = false;
    for (const auto& [code, window] : g_hook_calls) told = told || (code == 1018 && window == grid_);
    EXPECT_TRUE(told);
    GridCellAttr attr{};
    GRIDTBLGetAttr(grid_, 2, 1, &attr);
    EXPECT_EQ(attr.flags & 0x80000000u, 0x80000000u);
    MwGraphNode* node = wc_grid_node(grid_);
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_RTLOPTIONS, 0, 0), 0x20);
    mw_context().hook = nullptr;
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_RTLOPTIONS, 0, 0), 0);
}

// ---- The host callback and the host's operations, case by case ----------------------------

TEST_F(DriverGrids, TheHostCallbackAnswersEachCode) {
    GridShape shape;
    shape.move_resize = 3;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    MwGraphNode* node = wc_grid_node(grid_);
    ASSERT_NE(node, nullptr);
    ScreenRecord* screen = scr_current();
    auto packed = [](int row, int column) { return static_cast<LPARAM>((row << 8) | column); };
    struct Case {
        const char* what;
        UINT code;
        LPARAM lparam;
        LRESULT want;
    };
    const Case cases[] = {
        {"the column move/resize setting", GRIDCB_MAYRESIZE, 0, 3},
        {"not in edit mode", GRIDCB_HOSTMOVES, 0, 0},
        {"the cursor is set", GRIDCB_SETCURSOR, 0, 0},
        {"no arrow up for a column without member", GRIDCB_SORTUP, 3, 0},
        {"no arrow for a column without member", GRIDCB_NOSORTARROW, 3, 1},
        {"an unknown code", 1330, packed(1, 1), 0},
        {"another unknown code", 1400, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wc_grid_host_callback(node, c.code, 0, c.lparam), c.want);
    }
    screen->flags |= SCR_EDIT_MODE;
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_HOSTMOVES, 0, 0), 1);
    screen->flags &= ~SCR_EDIT_MODE;

    // 1325: the text of the packed cell.
    const auto* text = reinterpret_cast<const char*>(wc_grid_host_callback(node, GRIDCB_CELLTEXT, 0, packed(2, 1)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(trimmed(text), "v2");
    EXPECT_EQ(wc_grid_host_callback(node, GRIDCB_CELLTEXT, 0, packed(0, 0)), 0);
    // 1344: the text into the record, the look as the answer.
    GridCellText cell_text{3, 2, nullptr};
    const LRESULT look = wc_grid_host_callback(node, GRIDCB_EMPTYTEXT, 0, reinterpret_cast<LPARAM>(&cell_text));
    ASSERT_NE(cell_text.text, nullptr);
    EXPECT_EQ(trimmed(cell_text.text), "w3");
    EXPECT_EQ(reinterpret_cast<GridCellLook*>(look), wc_grid_cell_look(grid_, 3, 2));
    auto* shown = reinterpret_cast<GridCellLook*>(look);
    if (shown != nullptr && shown->delete_brush != 0) DeleteObject(shown->brush);
}

// Whether the grid keeps its scroll when editing starts follows the key the
// input loop read last: a mouse click keeps it, any other key does not.
TEST_F(DriverGrids, TheScrollIsKeptAfterAMouseClickTheInputLoopRead) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    static MwGraphNode* node = nullptr;
    static std::vector<std::pair<int, LRESULT>> seen;
    static ControlHook previous = nullptr;
    node = wc_grid_node(grid_);
    ASSERT_NE(node, nullptr);
    seen.clear();
    // The key filter sees each key the loop read and asks the grid what it
    // would answer then; the mouse click goes on as an exit key.
    previous = xi_set_control_hook([](int op, int arg, void* data) -> int {
        if (op == CTL_KEY_FILTER) {
            seen.emplace_back(arg, wc_grid_host_callback(node, GRIDCB_KEEPSCROLL, 0, 0));
            if (arg == MOUS) return EXIT;
        }
        return previous != nullptr ? previous(op, arg, data) : arg;
    });
    // Keys given back are read first, the last one given first.
    sm_ungetkey(MOUS);
    sm_ungetkey('x');
    sm_input(IN_AUTO);  // ends when the keys run out
    xi_set_control_hook(previous);
    ASSERT_GE(seen.size(), 2U);
    EXPECT_EQ(seen[0], (std::pair<int, LRESULT>{'x', 0}));
    EXPECT_EQ(seen[1], (std::pair<int, LRESULT>{MOUS, 1}));
}

TEST_F(DriverGrids, CellTextsByRowAndColumn) {
    GridShape shape;
    shape.rows = 3;
    shape.values = 6;
    shape.row_titles = GRID_ROW_NUMBERS;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    struct Case {
        const char* what;
        int row, column;
        const char* want;   // "<null>" for none
    };
    const Case cases[] = {
        {"the corner", 0, 0, "<null>"},
        {"a column title", 0, 1, "Alpha"},
        {"the second column title", 0, 2, "Beta"},
        {"a data cell", 1, 1, "v1"},
        {"an occurrence scrolled off", 5, 2, "w5"},
        {"an occurrence without data", 7, 1, "<null>"},
        // Row numbers are the grid's own: column 0 has no member.
        {"a row number", 2, 0, "<null>"},
        {"a column past the members", 1, 3, "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = cell(grid_, c.row, c.column);
        EXPECT_EQ(c.column == 0 ? text : trimmed(text), c.want);
    }
    // A title goes through the display translation table.
    static unsigned char upper[256];
    for (int ch = 0; ch < 256; ++ch) upper[ch] = static_cast<unsigned char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    unsigned char* before = sm_xlate_table(XLATE_DISPLAY, upper);
    EXPECT_EQ(trimmed(cell(grid_, 0, 2)), "BETA");
    sm_xlate_table(XLATE_DISPLAY, before);
}

TEST_F(DriverGrids, ACellOfAColumnWithoutMemberHasTheWindowsColour) {
    GridShape shape;
    shape.members = 0;
    open_grid(shape, false);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(wc_grid_member(grid_, 1), nullptr);
    GridCellLook* look = wc_grid_cell_look(grid_, 1, 1);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->text_colour, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(look->back_colour, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(look->brush, nullptr);
    EXPECT_EQ(look->second_brush, nullptr);
    EXPECT_EQ(look->delete_brush, 0);
    EXPECT_EQ(look->focus, 0);
    // Titles without a label font or a right-to-left answer: the default look.
    EXPECT_EQ(wc_grid_cell_look(grid_, 0, 1), nullptr);
    EXPECT_EQ(wc_grid_cell_look(grid_, 1, 0), nullptr);
    EXPECT_EQ(wc_grid_cell_look(grid_, 0, 0), nullptr);
}

TEST_F(DriverGrids, OperationsWithoutAGridWindowAnswerAsTheyShould) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    PiGraph orphan{};
    EXPECT_EQ(wc_grid_scroll_to(2, &orphan), -2);
    PiGridRowsRecord rows{&orphan, 1};
    EXPECT_EQ(wc_grid_rows_sync(2, &rows), -2);
    EXPECT_EQ(wc_grid_rows_sync(-2, &rows), -2);
    PiFieldDisplay bare{};
    EXPECT_EQ(wc_grid_cell_invalidate(&bare), -2);
    // A member's title cell.
    EXPECT_EQ(wc_grid_cell_invalidate(pi_elem_display(&field("b")->elements[0])), 0);
    // Without an open editor a member has no window to edit in.
    int kind = 0;
    EXPECT_EQ(wc_grid_edit_window(pi_elem_display(&field("a")->elements[0]), &kind), nullptr);
    EXPECT_EQ(wc_grid_editor_old_proc(grid_), nullptr);
}

TEST_F(DriverGrids, InsertedRowsOfARightJustifiedMemberAreRightAligned) {
    GridShape shape;
    shape.rows = 4;
    shape.values = 6;
    shape.right_second = true;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    PiGraph* graph = pi_graph_of(xi_grid_of_member(field("a")));
    ASSERT_NE(graph, nullptr);
    const int before = GRIDTBLGetRows(grid_);
    PiGridRowsRecord insert{graph, 3};
    EXPECT_EQ(op(PI_OP_GRID_ROWS, 2, &insert), 0);
    EXPECT_EQ(GRIDTBLGetRows(grid_), before + 2);
    for (int row = 3; row <= GRIDTBLGetRows(grid_); ++row) {
        SCOPED_TRACE(row);
        GridCellAttr b{}, a{};
        GRIDTBLGetAttr(grid_, row, 2, &b);
        GRIDTBLGetAttr(grid_, row, 1, &a);
        EXPECT_EQ(b.flags & 0x3u, 2u);
        EXPECT_EQ(a.flags & 0x3u, 0u);
    }
}

TEST_F(DriverGrids, TheGridsCurrentCellFollowsTheCurrentRowOfAStripedGrid) {
    for (const int stripe : {1, 0}) {
        SCOPED_TRACE(stripe);
        GridShape shape;
        shape.stripe = stripe;
        PiForm* form = open_grid(shape);
        ASSERT_NE(grid_, nullptr);
        BoxObject* box = xi_grid_of_member(field("a"));
        const int before = GRIDTBLGetCurrentRow(grid_);
        gw_current_row_set(gw_record(box), field("a"), 4);
        wc_grid_current_row_sync(box);
        EXPECT_EQ(GRIDTBLGetCurrentRow(grid_), stripe != 0 ? 4 : before);
        forms_.pop_back();
        close(form);
        stack_.pop();
        --pushed_;
    }
}

TEST_F(DriverGrids, SelectionsAreStretchedToTheLastRow) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    GridSelectionRect first{1, 1, 1, 2}, second{2, 1, 2, 3};
    GRIDTBLSetSelection(grid_, &first);
    GRIDTBLAddSelection(grid_, &second);
    ASSERT_EQ(GRIDTBLGetSelectionSize(grid_), 2);
    wc_grid_selection_stretch(grid_);
    for (int index = 1; index <= 2; ++index) {
        SCOPED_TRACE(index);
        GridSelectionRect r{};
        ASSERT_NE(GRIDTBLGetSelection(grid_, &r, index), 0);
        EXPECT_EQ(r.bottom, GRIDTBLGetRows(grid_));
        EXPECT_EQ(r.left, index);
    }
}

TEST_F(DriverGrids, AListBoxMembersCurrentCellCarriesTheFocusFrame) {
    GridShape shape;
    shape.widget_a = WT_LIST_BOX;
    PiForm* form = open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(sm_gofield(field("a")->elements[1].field_number), 0);
    show_widget(form, grid_);
    SetFocus(grid_);
    struct Case {
        const char* what;
        int row, column;
        int focus;
    };
    const Case cases[] = {
        {"the current element's cell", 2, 1, 1},
        {"another row", 1, 1, 0},
        {"a member that is no list box", 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridCellLook* look = wc_grid_cell_look(grid_, c.row, c.column);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->focus, c.focus);
        if (look->delete_brush != 0) DeleteObject(look->brush);
    }
    SetFocus(nullptr);
    GridCellLook* look = wc_grid_cell_look(grid_, 2, 1);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->focus, 0);
    if (look->delete_brush != 0) DeleteObject(look->brush);
}

// Without a label font a title cell keeps the grid's own look (a raised
// label): the look of a member's data cells is not lent to its title, nor the
// current cell's focus frame.
TEST_F(DriverGrids, TitleCellsWithoutALabelFontKeepTheGridsLook) {
    for (const int row_titles : {GRID_ROW_TITLES_NONE, GRID_ROW_FIRST_COLUMN}) {
        SCOPED_TRACE(row_titles);
        GridShape shape;
        shape.widget_a = WT_LIST_BOX;
        shape.row_titles = row_titles;
        shape.stripe = 1;
        PiForm* form = open_grid(shape);
        ASSERT_NE(grid_, nullptr);
        ASSERT_EQ(wc_grid_node(grid_)->font, nullptr);
        ASSERT_EQ(sm_gofield(field("a")->elements[0].field_number), 0);
        show_widget(form, grid_);
        SetFocus(grid_);
        struct Case {
            const char* what;
            int row, column;
        };
        const Case cases[] = {
            {"a member's column title", 0, 1},
            {"the second column title", 0, 2},
            {"a row title", 1, 0},
            {"another row title", 3, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            GridCellLook* look = wc_grid_cell_look(grid_, c.row, c.column);
            EXPECT_EQ(look, nullptr);
            if (look != nullptr && look->delete_brush != 0) DeleteObject(look->brush);
        }
        // The data cells keep theirs, the current one with its focus frame.
        GridCellLook* look = wc_grid_cell_look(grid_, 1, 1);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->focus, row_titles == GRID_ROW_FIRST_COLUMN ? 0 : 1);
        if (look->delete_brush != 0) DeleteObject(look->brush);
        SetFocus(nullptr);
        forms_.pop_back();
        close(form);
        stack_.pop();
        --pushed_;
    }
}

// The window's width in pixels from the characters the grid's visible width
// holds, column by column: a column takes its width and 5 pixels while the
// characters last; the first column they do not fill takes what is left and
// 2 pixels, also when nothing is left.
TEST_F(DriverGrids, TheWindowWidthCountsTheColumnsTheTextReaches) {
    struct Case {
        const char* what;
        int width;           // the grid's visible width in characters
        int data;            // the characters of text it holds (checked)
        int cut_chars;       // characters the third member gets
    };
    const Case cases[] = {
        {"the third member cut", 17, 15, 1},
        {"the first two fill it exactly", 15, 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("widths", 24, 80);
        const int lengths[] = {6, 8, 5};
        const char* names[] = {"a", "b", "c"};
        for (int k = 0; k < 3; ++k) b.field(names[k], 3, 2 + 10 * k, lengths[k]).array(3).widget(2);
        ScreenBuilder::GridSettings st;
        st.rows = 3;
        st.width = c.width;
        st.hscroll_bar = 0;
        st.vscroll_bar = 0;
        st.column_titles = GRID_TITLES_TEXTS;
        b.grid(1, 1, 6, 40).grid_settings(st).grid_columns({1, 4, 7});
        PiForm* form = open(push(b));
        grid_ = find_grid(form);
        ASSERT_NE(grid_, nullptr);
        MwGraphNode* node = wc_grid_node(grid_);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(gw_data_width(gw_record(wc_grid_box(node))), c.data);
        int cw[3] = {};
        for (int k = 0; k < 3; ++k) {
            int line = 0, widest = 0;
            ASSERT_EQ(mw_font_metrics_of(MW_OBJECT_ELEMENT, pi_elem_display(&field(names[k])->elements[0]), &cw[k],
                                         &line, &widest),
                      0);
        }
        const int want = 2 + GRIDTBLGetColumnWidth(grid_, 0) + (6 * cw[0] + 5) + (8 * cw[1] + 5) +
                         (c.cut_chars * cw[2] + 2);
        // Sized with the width computed (none given).
        wc_grid_window_size(node, GRIDTBLGetRowHeight(grid_, 1), 3, 0, 0);
        EXPECT_EQ(node->width, want);
        RECT outer{};
        GetWindowRect(grid_, &outer);
        EXPECT_EQ(outer.right - outer.left, want);
        forms_.pop_back();
        close(form);
        stack_.pop();
        --pushed_;
    }
}

}  // namespace

namespace {

// The grid's mouse notifications become the layer's mouse reports: the
// keys held, the double-click flag, the caret column snapped onto the
// occurrence's text, and the tracking flag set by a press and cleared by a
// release; a right press on a title asks for the pop-up menu.
TEST_F(DriverGrids, GridMouseNotificationsBecomeMouseReports) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    auto packed = [](int column, int position, WPARAM keys) {
        return (static_cast<WPARAM>(column) << 24) | (static_cast<WPARAM>(position) << 16) | keys;
    };
    struct Case {
        const char* what;
        UINT message;
        int column;
        int position;
        WPARAM keys;
        int row;
        int want_occurrence;
        int want_offset;
        int want_left, want_right, want_shift, want_control, want_double;
        bool want_tracking;
    };
    const Case cases[] = {
        {"a press", GRIDN_BUTTONDOWN, 1, 1, MK_LBUTTON, 3, 3, 1, 1, 0, 0, 0, 0, true},
        {"a release", GRIDN_BUTTONUP, 1, 1, 0, 3, 3, 1, 0, 0, 0, 0, 0, false},
        {"a press with shift and control", GRIDN_BUTTONDOWN, 2, 0, MK_LBUTTON | MK_SHIFT | MK_CONTROL, 2, 2, 0, 1,
         0, 1, 1, 0, true},
        {"a double click", GRIDN_DOUBLECLICK, 1, 0, MK_LBUTTON, 4, 4, 0, 1, 0, 0, 0, 1, true},
        {"a press beyond the text snaps onto it", GRIDN_BUTTONDOWN, 1, 5, MK_LBUTTON, 1, 1, 3, 1, 0, 0, 0, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pi_globals().mouse_state->last_report = PiMouseReport{};
        mw_context().flags &= ~MW_TRACKING;
        if (c.message == GRIDN_BUTTONUP) mw_context().flags |= MW_TRACKING;
        SendMessageA(grid_, c.message, packed(c.column, c.position, c.keys), c.row);
        const PiMouseReport& r = last_report();
        EXPECT_EQ(r.display, pi_elem_display(&field(c.column == 1 ? "a" : "b")->elements[0]));
        EXPECT_EQ(r.occurrence, c.want_occurrence);
        EXPECT_EQ(r.column, c.want_offset);
        EXPECT_EQ(r.left, c.want_left);
        EXPECT_EQ(r.right, c.want_right);
        EXPECT_EQ(r.shift, c.want_shift);
        EXPECT_EQ(r.control, c.want_control);
        EXPECT_EQ(r.double_click, c.want_double);
        EXPECT_EQ((mw_context().flags & MW_TRACKING) != 0, c.want_tracking);
    }
    mw_context().flags &= ~MW_TRACKING;
    // A right press on a title asks for the pop-up menu; the grid never
    // sees it, and nothing is reported.
    pi_globals().mouse_state->last_report = PiMouseReport{};
    pi_inputq_clear();
    EXPECT_EQ(SendMessageA(grid_, GRIDN_BUTTONDOWN, packed(1, 0, MK_RBUTTON), 0), 0);
    EXPECT_TRUE(has(queued(), POPUP_MENU));
    inp_state_flags() &= ~INP_POPUP_PENDING;
    EXPECT_EQ(last_report().occurrence, 0);
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

// The grid's other notifications: which columns may be resized, the frame
// and resize-line answers, the lost tracking that cancels a drag, a
// scrolled grid that makes its members forget their visible rows, and a
// column move refused where the user may not move columns.
TEST_F(DriverGrids, GridNotificationsAnswerAsTheirHandlingSays) {
    GridShape shape;
    shape.frozen = 1;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    struct Case {
        const char* what;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        bool want_nonzero;
    };
    const Case cases[] = {
        {"resizing a frozen column is refused", GRIDN_MAYRESIZECOLUMN, 1, 0, false},
        {"resizing a column right of the frozen ones", GRIDN_MAYRESIZECOLUMN, 2, 0, true},
        {"resizing a column without member is refused", GRIDN_MAYRESIZECOLUMN, 3, 0, false},
        {"no frame round the anchor", GRIDN_SELECTIONFRAME, 0, 0, true},
        {"the resize line is drawn", GRIDN_DRAWRESIZELINE, 0, 0, true},
        {"a lost tracking is taken", GRIDN_TRACKINGLOST, 0, 0, false},
        {"a scroll is taken", GRIDN_SCROLLED, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendMessageA(grid_, c.message, c.wparam, c.lparam) != 0, c.want_nonzero);
    }
    // A scroll makes every member forget its visible rows.
    PiFieldDisplay* a = pi_elem_display(&field("a")->elements[0]);
    PiFieldDisplay* b = pi_elem_display(&field("b")->elements[0]);
    a->array->flags |= PI_ARRAY_RANGE_ASKED;
    b->array->flags |= PI_ARRAY_RANGE_ASKED;
    SendMessageA(grid_, GRIDN_SCROLLED, 0, 0);
    EXPECT_EQ(a->array->flags & PI_ARRAY_RANGE_ASKED, 0u);
    EXPECT_EQ(b->array->flags & PI_ARRAY_RANGE_ASKED, 0u);
    // Lost tracking during a column drag ends the drag without a move.
    const POINT title = centre(0, 2);
    mouse(WM_MOUSEMOVE, title, 0);
    mouse(WM_LBUTTONDOWN, title, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, POINT{title.x + 30, title.y}, MK_LBUTTON);
    ASSERT_EQ(GRIDTBLIsMoveResizing(grid_), 1);
    winsys::spy_clear();
    EXPECT_EQ(SendMessageA(grid_, GRIDN_TRACKINGLOST, 0, 0), 0);
    EXPECT_EQ(GRIDTBLIsMoveResizing(grid_), 0);
    EXPECT_EQ(wc_grid_forced_release(), 0);
    bool cancelled = false;
    for (const winsys::SpyEntry& e : winsys::spy(grid_))
        if (e.message == WM_LBUTTONUP && e.wParam == static_cast<WPARAM>(-1) && e.lParam == -1) cancelled = true;
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid_, 2), field("b"));
}

TEST_F(DriverGrids, AColumnMoveReachesTheGridModelOrIsRefused) {
    for (int move_resize : {1, 0}) {
        SCOPED_TRACE(move_resize);
        GridShape shape;
        shape.move_resize = move_resize;
        PiForm* form = open_grid(shape);
        ASSERT_NE(grid_, nullptr);
        // Member 1 to position 2.
        const LRESULT answer = SendMessageA(grid_, GRIDN_COLUMNMOVED, 0, MAKELPARAM(1, 2));
        if (move_resize == 0) {
            EXPECT_EQ(answer, 0);
        }
        forms_.pop_back();
        close(form);
        stack_.pop();
        --pushed_;
    }
}

// Escape ends a drag of any window with the grid's identifier or -100 that
// holds the capture; only the typed Escape character counts.
TEST_F(DriverGrids, TheEscapeFilterTakesOnlyTheEscapeCharacterOfACapturingGrid) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    HWND form_window = GetParent(grid_);
    HWND other = CreateWindowExA(0, "static", "", WS_CHILD, 0, 0, 10, 10, form_window,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(-100)), nullptr, nullptr);
    HWND plain = CreateWindowExA(0, "static", "", WS_CHILD, 0, 0, 10, 10, form_window,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    struct Case {
        const char* what;
        HWND capture;
        UINT message;
        WPARAM key;
        int want;
    };
    const Case cases[] = {
        {"escape typed in a capturing grid", grid_, WM_CHAR, 27, 1},
        {"escape typed in a capturing -100 window", other, WM_CHAR, 27, 1},
        {"escape's key press", grid_, WM_KEYDOWN, VK_ESCAPE, 0},
        {"another character", grid_, WM_CHAR, 'q', 0},
        {"escape while another window holds the capture", plain, WM_CHAR, 27, 0},
        {"escape without capture", nullptr, WM_CHAR, 27, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.capture != nullptr)
            SetCapture(c.capture);
        else
            ReleaseCapture();
        winsys::spy_clear();
        MSG m{c.capture != nullptr ? c.capture : grid_, c.message, c.key, 0, 0, {0, 0}};
        EXPECT_EQ(wc_grid_escape_filter(&m), c.want);
        bool cancelled = false;
        if (c.capture != nullptr)
            for (const winsys::SpyEntry& e : winsys::spy(c.capture))
                if (e.message == WM_LBUTTONUP && e.lParam == -1) cancelled = true;
        EXPECT_EQ(cancelled, c.want == 1);
        ReleaseCapture();
    }
    DestroyWindow(other);
    DestroyWindow(plain);
}

// A title press followed by a release in another title cell sorts nothing;
// the first left press takes the selection flags off the grid.
TEST_F(DriverGrids, ATitleReleaseInAnotherCellSortsNothingAndThePressClearsTheSelectionFlags) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    GRIDTBLSetFlags(grid_, GRIDTBLGetFlags(grid_) | 0x40 | 0x400);
    pi_inputq_clear();
    const POINT first = centre(0, 1);
    const POINT second = centre(0, 2);
    mouse(WM_MOUSEMOVE, first, 0);
    mouse(WM_LBUTTONDOWN, first, MK_LBUTTON);
    mouse(WM_LBUTTONUP, POINT{first.x, second.y + 200}, 0);
    EXPECT_FALSE(has(queued(), PI_EV_SORT));
    mouse(WM_LBUTTONDOWN, centre(2, 1), MK_LBUTTON);
    mouse(WM_LBUTTONUP, centre(2, 1), 0);
    EXPECT_EQ(GRIDTBLGetFlags(grid_) & (0x40u | 0x400u), 0u);
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

// A wheel turn scrolls the members as the scroll bar does.
TEST_F(DriverGrids, AWheelTurnMovesTheArraysAndPostsAScrollEvent) {
    GridShape shape;
    shape.rows = 5;
    shape.values = 10;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    pi_inputq_clear();
    SendMessageA(grid_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    winsys::run_until_idle();
    const std::vector<int> codes = queued();
    EXPECT_GT(GRIDTBLGetFullTopRow(grid_), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), PI_EV_SCROLL), 1);
}

// A grid destroyed while the layer still records a pressed left button
// (and no grid tracking) reports the mouse as released.
TEST_F(DriverGrids, AGridDestroyedUnderAPressedButtonReportsItReleased) {
    PiForm* form = open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    pi_globals().mouse_state->last_report.left = 1;
    pi_globals().mouse_state->last_report.occurrence = 4;
    mw_context().flags &= ~MW_TRACKING;
    forms_.pop_back();
    close(form);  // destroys the grid window
    EXPECT_FALSE(IsWindow(grid_));
    EXPECT_EQ(last_report().left, 0);
    EXPECT_EQ(last_report().occurrence, 0);
    EXPECT_EQ(last_report().form, form);
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

}  // namespace

namespace {

// With the application's grid_member_auto_resize option, a grid window
// resized for a pending size change shares the change of its width, and
// the room left right of its last column, out over its member columns; without it the columns keep their widths.
TEST_F(DriverGrids, AResizeForAPendingSizeChangeSpreadsOverTheColumnsWithTheOption) {
    for (bool option : {true, false}) {
        SCOPED_TRACE(option);
        GridShape shape;
        shape.move_resize = 0;
        PiForm* form = open_grid(shape);
        ASSERT_NE(grid_, nullptr);
        const uint32_t saved = app_options(0);
        app_options_set(0, 0x800, option);
        const int a = GRIDTBLGetColumnWidth(grid_, 1) - 30;
        const int b = GRIDTBLGetColumnWidth(grid_, 2) - 30;
        GRIDTBLSetColumnWidth(grid_, 1, a);
        GRIDTBLSetColumnWidth(grid_, 2, b);
        auto* graph = static_cast<PiGraph*>(wc_grid_node(grid_)->object);
        graph->pending |= 0x8;
        RECT outer{};
        GetWindowRect(grid_, &outer);
        SetWindowPos(grid_, nullptr, 0, 0, outer.right - outer.left + 10, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The 10 pixels and the 60 left free by the narrowed columns: each
        // column widens back to what its field holds.
        EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 1), option ? a + 30 : a);
        EXPECT_EQ(GRIDTBLGetColumnWidth(grid_, 2), option ? b + 30 : b);
        EXPECT_EQ(graph->pending & 0x8u, option ? 0u : 0x8u);
        graph->pending &= ~0x8u;
        app_options_set(0, 0xffffffffu, false);
        app_options_set(0, saved, true);
        forms_.pop_back();
        close(form);
        stack_.pop();
        --pushed_;
    }
}

}  // namespace

namespace {

// The selection operations on a grid member column work on the grid's cell
// editor: the selection is read as the occurrence the element shows, set,
// and collapsed.
TEST_F(DriverGrids, TheSelectionOfAGridMemberLivesInTheCellEditor) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(sm_gofield(field("a")->elements[1].field_number), 0);
    ASSERT_EQ(op(PI_OP_GRID_CARET_PASS, 0, scr_current()), 0);
    HWND editor = GRIDTBLGetEditHandle(grid_);
    ASSERT_NE(editor, nullptr);
    PiEditSelection block;
    block.display = pi_elem_display(&field("a")->elements[1]);
    SendMessageA(editor, EM_SETSEL, 2, 2);
    EXPECT_EQ(op(PI_OP_SELECTION_GET, 0, &block), 0);  // nothing selected
    SendMessageA(editor, EM_SETSEL, 0, 2);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &block), 1);
    EXPECT_EQ(block.start, 0);
    EXPECT_EQ(block.end, 2);
    EXPECT_EQ(block.first_occurrence, 1);
    EXPECT_EQ(block.last_occurrence, 1);
    block.start = 1;
    block.end = 2;
    op(PI_OP_SELECTION_SET, 0, &block);
    DWORD start = 0, end = 0;
    SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 2u);
    block.flags = PI_SEL_EXISTS;
    op(PI_OP_SELECTION_COLLAPSE, 0, &block);
    SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    GRIDTBLEndEdit(grid_, 0);
}

}  // namespace

namespace {

// On a screen open for editing a title press is the grid's own (no sort),
// the first press leaves the selection flags and opens no double-click
// window, and any member column right of column 0 may be resized, frozen
// or not.
TEST_F(DriverGrids, AScreenOpenForEditingKeepsTheGridsOwnMouseHandling) {
    GridShape shape;
    shape.frozen = 1;
    open_grid(shape);
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    ScreenRecord* screen = scr_current();
    screen->flags |= SCR_EDIT_MODE;
    EXPECT_NE(SendMessageA(grid_, GRIDN_MAYRESIZECOLUMN, 1, 0), 0);
    EXPECT_NE(SendMessageA(grid_, GRIDN_MAYRESIZECOLUMN, 2, 0), 0);
    GRIDTBLSetFlags(grid_, GRIDTBLGetFlags(grid_) | 0x40 | 0x400);
    pi_inputq_clear();
    const POINT title = centre(0, 2);
    mouse(WM_MOUSEMOVE, title, 0);
    mouse(WM_LBUTTONDOWN, title, MK_LBUTTON);
    mouse(WM_LBUTTONUP, title, 0);
    EXPECT_FALSE(has(queued(), PI_EV_SORT));
    EXPECT_EQ(GRIDTBLGetFlags(grid_) & (0x40u | 0x400u), 0x440u);
    EXPECT_EQ(wc_grid_dblclk_pending(grid_), 0);
    screen->flags &= ~SCR_EDIT_MODE;
    EXPECT_EQ(SendMessageA(grid_, GRIDN_MAYRESIZECOLUMN, 1, 0), 0);
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

}  // namespace

namespace {

// A grid on a tab card that is not its deck's current card is transparent
// to the mouse; on the shown card it takes its hit tests.
TEST_F(DriverGrids, AGridOnACardNotShownIsTransparentToTheMouse) {
    for (int card : {2, 1}) {
        SCOPED_TRACE(card);
        ScreenBuilder b("gdeck", 24, 80);
        b.deck(1, 1, 20, 60).card("c1", "First").card("c2", "Second");
        b.field("a", 4, 4, 6).array(4).widget(2).attr(92, "Alpha");
        ScreenBuilder::GridSettings st;
        st.rows = 4;
        st.width = 16;
        st.column_titles = GRID_TITLES_TEXTS;
        b.grid(3, 3, 9, 30).grid_settings(st).grid_columns({3}).on_card(card);
        PiForm* form = open(push(b));
        grid_ = find_grid(form);
        ASSERT_NE(grid_, nullptr);
        const LRESULT hit = SendMessageA(grid_, WM_NCHITTEST, 0, 0);
        EXPECT_EQ(hit == HTTRANSPARENT, card == 2);
        forms_.pop_back();
        close(form);
        stack_.pop();
        --pushed_;
    }
}

}  // namespace

namespace {

// The cell editor's selection is remembered when the focus leaves it, but
// the editor is not a widget whose selection is cleared when the focus comes
// to a widget again: the memory goes, the editor keeps its selection.
TEST_F(DriverGrids, TheCellEditorsSelectionIsRememberedButNotCleared) {
    PiForm* form = open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ShowWindow(mw_form_window(form), SW_SHOW);
    ASSERT_EQ(sm_gofield(field("a")->elements[0].field_number), 0);
    EXPECT_EQ(op(PI_OP_GRID_CARET_PASS, 0, scr_current()), 0);
    HWND editor = GRIDTBLGetEditHandle(grid_);
    ASSERT_NE(editor, nullptr);
    SetFocus(editor);
    SendMessageA(editor, EM_SETSEL, 0, 2);
    SetFocus(mw_form_window(form));
    EXPECT_EQ(mw_selection_window(), editor) << "remembered when the focus left";
    SetFocus(editor);
    EXPECT_EQ(mw_selection_window(), nullptr) << "the memory goes";
    DWORD start = 9, end = 9;
    SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    GRIDTBLEndEdit(grid_, 0);
    winsys::run_until_idle();
}

}  // namespace

namespace {

// The release after a press that the cell editor counted as a double click
// is swallowed; after a plain press it is reported.
TEST_F(DriverGrids, TheReleaseOfADoubleClickInTheEditorIsNotReported) {
    PiForm* form = open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    ASSERT_EQ(sm_gofield(field("a")->elements[1].field_number), 0);
    struct Case {
        const char* what;
        DWORD wait;
        int left_after_release;
    };
    const Case cases[] = {{"within the double-click time", 0, 1},
                          {"after the double-click time", GetDoubleClickTime() + 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mouse(WM_LBUTTONDOWN, centre(2, 1), MK_LBUTTON);
        mouse(WM_LBUTTONUP, centre(2, 1), 0);
        if (GRIDTBLGetEditHandle(grid_) == nullptr) op(PI_OP_GRID_CARET_PASS, 0, scr_current());
        HWND editor = GRIDTBLGetEditHandle(grid_);
        ASSERT_NE(editor, nullptr);
        if (c.wait != 0) winsys::advance(c.wait);
        FieldDriverRecord* record = mw_field_record_of_window(editor);
        wc_widget_mouse(mw_form_record(form), record, editor, WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
        EXPECT_EQ(last_report().left, 1);
        wc_widget_mouse(mw_form_record(form), record, editor, WM_LBUTTONUP, 0, 2, 2);
        EXPECT_EQ(last_report().left, c.left_after_release);
        wc_mouse_release();
        GRIDTBLEndEdit(grid_, 0);
    }
    ASSERT_EQ(pi_mouse_driver(1, nullptr), 0);
}

}  // namespace

namespace {

// A grid box's pixel size in rows and characters (op 3088): rows of the
// fitted row height below the title row and the bar; characters column by
// column in each member's font, the rest in the form's, and two for the
// missing row titles.
TEST_F(DriverGrids, TheSizeConversionOfAGridGivesItsRowsAndCharacters) {
    PiForm* form = open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    BoxObject* box = xi_grid_of_member(field("a"));
    ASSERT_NE(box, nullptr);
    const PiObjectRef ref{PI_OBJECT_GRAPH, 0, box};
    const int form_cw = mw_form_record(form)->cell_width > 0 ? mw_form_record(form)->cell_width : 15;
    auto member_cw = [](const char* name) {
        FieldDriverRecord* record = mw_field_record(pi_elem_display(&field(name)->elements[0]));
        int average = 0, line = 0, widest = 0;
        if (record != nullptr) mw_font_metrics(mw_field_font(record), &average, &line, &widest);
        return average > 0 ? average : 15;
    };
    const int cws[] = {member_cw("a"), member_cw("b")};
    auto characters_for = [&](int width) {
        int w = width - ((GRIDTBLGetFlags(grid_) & 0x8000) != 0 ? GetSystemMetrics(SM_CXVSCROLL) + 1 : 2) -
                GRIDTBLGetColumnWidth(grid_, 0);
        int sum = 0;
        for (int column = 1; column <= 2 && w > 0; ++column) {
            int column_width = std::min(GRIDTBLGetColumnWidth(grid_, column) - 5, w);
            w -= column_width;
            sum += column_width / cws[column - 1] + 1;
        }
        if (w > 0) sum += w / form_cw;
        return sum + 2;
    };
    struct Case {
        const char* what;
        int width;
        int height;
    };
    const Case cases[] = {
        {"room for every column and more", 600, 300},
        {"narrower than the first column", 40, 40},
        {"lower than one row", 300, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int h0 = GRIDTBLGetRowHeight(grid_, 0);
        const int expected_chars = characters_for(c.width);
        PiSizeConvert request{&ref, static_cast<int16_t>(c.width), static_cast<int16_t>(c.height), 0, 0};
        EXPECT_EQ(wc_driver_entry(PI_OP_SIZE_CONVERT, 0, &request), 0);
        const int h1 = GRIDTBLGetRowHeight(grid_, 1);
        ASSERT_GT(h1, 0);
        EXPECT_EQ(GRIDTBLGetRowHeight(grid_, 2), h1);
        EXPECT_EQ(request.lines, std::max(1, (c.height - h0 - GetSystemMetrics(SM_CYHSCROLL)) / h1));
        EXPECT_EQ(request.characters, expected_chars);
    }
}

}  // namespace

namespace {

// The colours of a grid column's element (op 1043): with an occurrence only
// that cell of the column is repainted; for the whole widget only the
// field's first element repaints the grid, the others do nothing.
TEST_F(DriverGrids, TheColoursOfAGridElementRepaintItsCellOrTheGridOnlyFromTheFirstElement) {
    open_grid(GridShape{});
    ASSERT_NE(grid_, nullptr);
    winsys::run_until_idle();
    RECT cell{};
    GRIDTBLGetCellRect(grid_, 3, 1, &cell);
    RECT client{};
    GetClientRect(grid_, &client);
    struct Case {
        const char* what;
        int element;  // index in field "a"
        int occurrence;
        bool painted;
        bool whole;
    };
    const Case cases[] = {
        {"a cell of the column", 0, 3, true, false},
        {"the whole widget from its first element", 0, 0, true, true},
        {"the whole widget from another element", 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValidateRect(grid_, nullptr);
        PiFieldDisplay* display = pi_elem_display(&field("a")->elements[c.element]);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_COLOURS, c.occurrence, display), 0);
        RECT update{};
        const BOOL any = GetUpdateRect(grid_, &update, FALSE);
        EXPECT_EQ(any != FALSE, c.painted);
        if (c.painted && !c.whole) {
            EXPECT_LE(update.left, cell.left);
            EXPECT_LE(update.top, cell.top);
            EXPECT_GE(update.right, cell.right);
            EXPECT_GE(update.bottom, cell.bottom);
            EXPECT_LT(update.bottom - update.top, client.bottom - client.top);
        }
        if (c.whole) {  // more than the one cell: every row of the column
            RECT first{};
            GRIDTBLGetCellRect(grid_, 1, 1, &first);
            EXPECT_LE(update.top, first.top);
            EXPECT_GT(update.bottom, cell.bottom);
        }
    }
}

}  // namespace
