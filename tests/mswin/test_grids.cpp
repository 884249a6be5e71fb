// Grids in windows: a screen's grid box opened through the presentation
// layer becomes a "GRIDTBL32" child of its form window; its cells show the
// member fields' occurrences, and the grid's notifications and the user's
// mouse, keyboard and scroll actions reach the screen manager as events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gridtbl32.h"
#include "interaction/grid.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwgridproc.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/pigraph.h"
#include "pi/piqueue.h"
#include "pi/xiobjects.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

struct GridShape {
    int rows = 10;               // onscreen rows
    int occurrences = 10;        // elements of each member
    int row_titles = 0;
    int column_titles = GRID_TITLES_TEXTS;
    int row_separators = 0;
    int column_separators = 0;
    int hscroll_bar = 1;
    int vscroll_bar = 1;
    int frozen = 0;
    int move_resize = 1;
    bool right_second = false;   // the second member right-justified
    int members = 2;
};

class DriverGrids : public OpenFormTest {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        gw_hooks_install();
    }

    // A grid of members "a" (6 characters) and "b" (8), titled "Alpha" and
    // "Beta", over fields of shape.occurrences elements with values v1..v5 in
    // "a" and w1.. in "b" for the first five occurrences.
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
            b.field(columns[c].name, 3, 2 + 10 * c, columns[c].length).array(shape.occurrences).widget(2);
            b.attr(92, columns[c].title);
            if (c == 1 && shape.right_second) b.edit(0x04);
            if (values)
                for (int k = 1; k <= 5; ++k)
                    b.value(k, std::string(c == 0 ? "v" : "w") + std::to_string(k));
            members.push_back(number);
            number += shape.occurrences;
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
        b.grid(1, 1, 2 + shape.rows, 30).grid_settings(st).grid_columns(members);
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

    HWND grid_ = nullptr;
};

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

}  // namespace
