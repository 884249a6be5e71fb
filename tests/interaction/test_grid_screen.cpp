// A grid in character mode: row numbers, column titles with a separator line,
// column separators and two frozen columns, three scrolling columns wider
// than the rest of the grid. The screen as the terminal shows it is compared
// with golden screens (tests/fixtures/display/grid_*.txt) as the form opens
// and after the cursor moves into a column beyond the right edge, which the
// grid scrolls in while the frozen columns stay.
#include <string>
#include <vector>

#include "interaction/grid.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kLines = 10;   // display lines compared

class GridScreenTest : public display_test::FormTest {
protected:
    // The field number of a column's cell in a row of the current screen.
    static int cell(const char* name, int row = 1) {
        return scr_field_by_name(name, scr_current())->elements[row - 1].field_number;
    }
    void SetUp() override {
        FormTest::SetUp();
        gw_hooks_install();
        ScreenBuilder::GridSettings st;
        st.rows = 3;
        st.width = 26;
        st.step = 2;
        st.row_titles = GRID_ROW_NUMBERS;
        st.column_titles = GRID_TITLES_TEXTS;
        st.row_separators = 1;
        st.column_separators = 1;
        st.frozen_columns = 2;
        st.hscroll_bar = 0;
        st.vscroll_bar = 0;
        // Id 3, Name 6 (frozen), City 8, Zip 5, Note 10; declared as fields
        // 1-3, 4-6, ...; the built screen numbers the cells row by row.
        ScreenBuilder b("people", 10, 40);
        const struct {
            const char* name;
            int length;
        } columns[] = {{"Id", 3}, {"Name", 6}, {"City", 8}, {"Zip", 5}, {"Note", 10}};
        std::vector<int> members;
        int number = 1;
        for (const auto& c : columns) {
            b.field(c.name, 3, 2, c.length).array(3).widget(2).attr(92, c.name);
            members.push_back(number);
            number += 3;
        }
        b.label(0, 1, "People").grid(1, 1, 7, 28).grid_settings(st).grid_columns(members);
        show(b.build(), 0, 0);
        const char* rows[3][5] = {{"1", "Ann", "Oslo", "0150", "first"},
                                  {"2", "Bob", "Bergen", "5003", "second row"},
                                  {"3", "Cid", "Tromso", "9008", "third"}};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 5; ++c) ASSERT_EQ(sm_o_putfield(cell(columns[c].name), k + 1, rows[k][c]), 0);
        ASSERT_EQ(sm_gofield(cell("Id")), 0);
    }
};

TEST_F(GridScreenTest, TheGridFollowsTheCursorIntoAColumnBeyondTheRightEdge) {
    keys({});
    EXPECT_EQ(screen_text(kLines), display_test::fixture_text("grid_start.txt")) << screen_text(kLines);
    // Into "Note", row 2: it starts beyond the right edge.
    ASSERT_EQ(sm_gofield(cell("Note", 2)), 0);
    keys({});
    EXPECT_EQ(screen_text(kLines), display_test::fixture_text("grid_followed.txt")) << screen_text(kLines);
    GridRecord* grid = gw_field_grid(scr_field_by_name("Note", scr_current()));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->offset, 15);
    EXPECT_EQ(grid->current_row, 2);
}

// Characters typed into cells of later columns show at once, in the cell
// where the grid draws the column (every column field stands at the grid's
// data origin, so the element's own place is the first column's).
TEST_F(GridScreenTest, TypedCharactersShowInTheirCellAtOnce) {
    keys({});
    const struct {
        const char* column;
        int row;
        const char* line;
    } cases[] = {
        {"Name", 2, " |  2|2  |xyb   |Bergen  |50|"},
        {"City", 3, " |  3|3  |Cid   |xyomso  |90|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_EQ(sm_gofield(cell(c.column, c.row)), 0);
        keys(text("xy"));
        const std::string shown = screen_text(kLines);
        EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
    }
}

}  // namespace
