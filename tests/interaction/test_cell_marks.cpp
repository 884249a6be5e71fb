// What the character display marks inside cells: the mnemonic character of a
// field in its accelerator attribute, a grid column's sort arrow in the last
// cell of its title, and the whole current row of a grid that stripes it.
#include <string>
#include <vector>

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

}  // namespace
