// What the character display marks inside cells: the mnemonic character of a
// field in its accelerator attribute, a grid column's sort arrow in the last
// cell of its title, and the whole current row of a grid that stripes it.
#include <string>
#include <vector>

#include "interaction/dirty.h"
#include "interaction/grid.h"
#include "interaction/refresh.h"
#include "props/attrlist.h"
#include "screens/fieldindex.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kArrowShown = 111;   // attribute: the column's sort arrow shows
constexpr int kArrowUp = 112;      // attribute: it points up

class CellMarksTest : public display_test::FormTest {};

uint32_t accelerated(uint32_t attribute) {
    return ((attribute & static_cast<uint32_t>(opt_get(AC_KEEPATTRS))) | static_cast<uint32_t>(opt_get(AC_SETATTRS))) ^
           static_cast<uint32_t>(opt_get(AC_SWATTRS));
}

// "Save" takes its mnemonic on the a; the menu items "Open" and "Quit" on
// their first letters. A menu item gets the menu accelerator attribute added,
// except the entered one, which is marked as any other field is.
TEST_F(CellMarksTest, MnemonicsTakeTheAcceleratorAttribute) {
    ScreenBuilder b("mnemonics", 10, 40);
    b.field("save", 1, 2, 6).attr_bytes(ED_MNEMONIC, {1});
    b.field("open", 2, 2, 6).input(INPUT_MENU).attr_bytes(ED_MNEMONIC, {0});
    b.field("quit", 3, 2, 6).input(INPUT_MENU).attr_bytes(ED_MNEMONIC, {0});
    show(b.build(), 0, 0);
    ASSERT_EQ(sm_putfield(1, "Save"), 0);
    ASSERT_EQ(sm_putfield(2, "Open"), 0);
    ASSERT_EQ(sm_putfield(3, "Quit"), 0);
    ASSERT_EQ(sm_gofield(3), 0);
    keys({});
    ASSERT_EQ(term_.line(1).substr(2, 4), "Save");
    EXPECT_EQ(term_.attribute_at(1, 3), accelerated(term_.attribute_at(1, 2)));
    EXPECT_EQ(term_.attribute_at(2, 2), term_.attribute_at(2, 3) | static_cast<uint32_t>(opt_get(MB_ACCATT)));
    EXPECT_EQ(term_.attribute_at(3, 2), accelerated(term_.attribute_at(3, 3)));
}

// A grid of two columns with titles whose columns carry sort arrows, striping
// its current row.
class GridMarksTest : public display_test::FormTest {
protected:
    static int cell(const char* name, int row) {
        return scr_field_by_name(name, scr_current())->elements[row - 1].field_number;
    }
    void SetUp() override {
        FormTest::SetUp();
        gw_hooks_install();
        ScreenBuilder::GridSettings st;
        st.rows = 3;
        st.width = 15;
        st.column_titles = GRID_TITLES_TEXTS;
        st.column_separators = 1;
        st.hscroll_bar = 0;
        st.vscroll_bar = 0;
        st.stripe_current_row = 1;
        ScreenBuilder b("people", 10, 40);
        b.field("Id", 3, 2, 3).array(3).widget(2).attr(92, "Id").attr_bytes(kArrowShown, {1});
        b.field("Name", 3, 2, 6).array(3).widget(2).attr(92, "Name").attr_bytes(kArrowShown, {1}).attr_bytes(kArrowUp, {1});
        b.field("Note", 3, 2, 4).array(3).widget(2).attr(92, "Note");
        b.grid(1, 1, 6, 17).grid_settings(st).grid_columns({1, 4, 7});
        show(b.build(), 0, 0);
        const char* columns[3] = {"Id", "Name", "Note"};
        const char* rows[3][3] = {{"1", "Ann", "a"}, {"2", "Bob", "b"}, {"3", "Cid", "c"}};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(sm_o_putfield(cell(columns[c], 1), k + 1, rows[k][c]), 0);
    }
};

TEST_F(GridMarksTest, TitlesShowTheirColumnsSortArrows) {
    ASSERT_EQ(sm_gofield(cell("Id", 1)), 0);
    keys({});
    // The arrow stands in each title's last cell: down for Id, up for Name; a
    // column whose arrow is hidden shows its title alone.
    const std::string titles = term_.line(2);
    EXPECT_NE(titles.find("|Idv|"), std::string::npos) << screen_text(8);
    EXPECT_NE(titles.find("Name^|Note"), std::string::npos) << screen_text(8);
}

TEST_F(GridMarksTest, TheWholeCurrentRowIsStriped) {
    ASSERT_EQ(sm_gofield(cell("Id", 2)), 0);
    keys({});
    const int name_column = static_cast<int>(term_.line(4).find("Bob"));
    ASSERT_GT(name_column, 0) << screen_text(8);
    const int note_column = static_cast<int>(term_.line(4).find('b', static_cast<size_t>(name_column) + 3));
    ASSERT_GT(note_column, name_column) << screen_text(8);
    // Rows 1 and 3 show the cells' own attribute; row 2 (display line 4) the
    // current form of it in every cell, not only the current one.
    const struct {
        const char* name;
        int column;
    } cells[] = {{"Name", name_column}, {"Note", note_column}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.name);
        const uint32_t own = dsp_element_paint_attr(scr_element_of(scr_current(), cell(c.name, 2)));
        EXPECT_EQ(term_.attribute_at(3, c.column), term_.attribute_at(5, c.column));
        EXPECT_NE(term_.attribute_at(4, c.column), term_.attribute_at(3, c.column));
        EXPECT_EQ(term_.attribute_at(4, c.column), dsp_current_form_attr(own));
    }
}

// A grid column asked to repaint the cell right of its elements (where an
// array's scroll bar stands) marks its grid's row titles and the right border
// cells of its rows instead: a grid's row numbers and scroll bar stand there.
TEST_F(GridMarksTest, TheCellRightOfAColumnIsItsGridsRowTitlesAndBorder) {
    ScreenRecord* s = scr_current();
    GridRecord* grid = gw_record(s->boxes);
    ASSERT_NE(grid, nullptr);
    grid->row_titles = GRID_ROW_NUMBERS;
    gw_layout(grid);
    keys({});
    FieldRecord* id = scr_field_by_name("Id", s);
    for (int i = 0; i < id->element_count; ++i) dsp_line_clean(id->elements[i].line);
    id->indicator_flags |= REPAINT_RIGHT;
    dsp_field_repaint(id, 0);
    for (int i = 0; i < id->element_count; ++i) {
        SCOPED_TRACE(i);
        const int line = id->elements[i].line;
        ASSERT_TRUE(dsp_line_is_dirty(line));
        EXPECT_EQ(scr_dirty_first()[line], grid->grid->left + 1);
        EXPECT_EQ(scr_dirty_last()[line], grid->grid->right);
    }
}

// The frame of a grid with titles, row and column separators in a box style
// whose glyphs are all different: "abcde" the grid glyphs g0-g4, then the
// corners and edges "TtU", "LR", "BbC" (g5-g12).
class GridFrameTest : public display_test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        VideoFileContent video = display_test::test_video();
        std::vector<uint8_t>& boxes = video.entries[VID_BOX_GLYPHS];
        const std::string glyphs = "abcdeTtULRBbC";
        std::copy(glyphs.begin(), glyphs.end(), boxes.begin() + 3 * 13);
        display_test::load_video(video);
        scr_image_buffers_alloc();
        gw_hooks_install();
    }
};

TEST_F(GridFrameTest, SeparatorsMeetTheFrameWithTheirOwnGlyphs) {
    ScreenBuilder::GridSettings st;
    st.rows = 3;
    st.width = 15;
    st.column_titles = GRID_TITLES_TEXTS;
    st.column_separators = 1;
    st.row_separators = 1;
    st.hscroll_bar = 0;
    st.vscroll_bar = 0;
    ScreenBuilder b("people", 12, 40);
    b.field("Id", 4, 2, 3).array(3).widget(2).attr(92, "Id");
    b.field("Name", 4, 2, 6).array(3).widget(2).attr(92, "Name");
    b.grid(1, 1, 7, 17).grid_settings(st).grid_columns({1, 4});
    ScreenRecord* s = show(b.build(), 0, 0);
    for (BoxObject* box = s->boxes; box != nullptr; box = box->next) box->style = 3;
    keys({});
    const std::string all = screen_text(9);
    SCOPED_TRACE(all);
    const std::string top = term_.line(1), titles = term_.line(2), rule = term_.line(3), bottom = term_.line(7);
    EXPECT_EQ(top[1], 'T');
    EXPECT_EQ(top[17], 'U');
    EXPECT_EQ(bottom[1], 'B');
    EXPECT_EQ(bottom[17], 'C');
    // The line under the titles: g1 at the left edge, g3 at the right edge.
    EXPECT_EQ(rule[1], 'b');
    EXPECT_EQ(rule[17], 'd');
    EXPECT_EQ(titles.substr(1, 3), "LId");
    // Every column separator inside the frame: g9 on the title and data rows,
    // g0 on the top line, g2 on the rule line, g4 on the bottom line; every
    // other inner cell of those lines is the plain edge (g6 inside the rule).
    int separators = 0;
    for (int column = 2; column <= 16; ++column) {
        SCOPED_TRACE(column);
        const size_t c = static_cast<size_t>(column);
        if (titles[c] == 'R') {
            ++separators;
            EXPECT_EQ(top[c], 'a');
            EXPECT_EQ(rule[c], 'c');
            EXPECT_EQ(bottom[c], 'e');
            EXPECT_EQ(term_.char_at(4, column), 'R');
        } else {
            EXPECT_EQ(top[c], 't');
            EXPECT_EQ(rule[c], 't');
            EXPECT_EQ(bottom[c], 'b');
        }
    }
    EXPECT_GE(separators, 1);
}

}  // namespace
