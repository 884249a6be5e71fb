// Tables of cases for the accessors of grids, box objects, selection groups,
// menus, colours and presentation extensions: each row a call as the
// presentation layer or the driver makes it and the answer it must get.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "interaction/colours.h"
#include "interaction/grid.h"
#include "interaction/menuapi.h"
#include "interaction/menuinst.h"
#include "interaction/menumgr.h"
#include "interaction/refresh.h"
#include "interaction/selgroup.h"
#include "pi/xiobjects.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_menu.h"
#include "sm_screen.h"
#include "support/colourtables.h"
#include "support/screenbuilder.h"

namespace xi_cases {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// Counts matching boxes, not all boxes: the decrement of n sits behind the flag test, so boxes
// without the flag leave n alone. With n = 1 the first match lowers n to 0 and the second is
// returned. Too few matches give null, which callers check before use.
BoxObject* box_with(ScreenRecord* screen, uint32_t flag, int n = 0) {
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
        if ((box->flags & flag) != 0 && n-- == 0) return box;
    return nullptr;
}

// Looks the name up on the current screen, so the screen must already be pushed. A name that is
// not found gives null, which keeps scr_field_of from being called with a number that is not
// positive.
FieldRecord* field_named(const char* name) {
    const int n = sm_n_fldno(name);
    return n > 0 ? scr_field_of(scr_current(), n) : nullptr;
}

// ---- Grids ----------------------------------------------------------------------------

// A grid of three columns c1..c3 (c2 hidden when asked) showing six rows,
// nine occurrences of data in c1, a loose dynamic label beside it, and a plain box.
struct GridScreen {
    // The two pointers below refer to the screen pushed on this stack and to a box in it; the
    // struct does not release them itself. A GridScreen therefore has to live as long as the
    // pointers taken from it are in use.
    StackedScreens stack;
    ScreenRecord* screen = nullptr;
    BoxObject* grid = nullptr;
    GridScreen(int row_titles, bool hide_c2, int column_titles = GRID_TITLES_NONE) {
        ScreenBuilder b("gridcases", 24, 80);
        b.field("c1", 16, 6, 6).widget(WT_DYNAMIC_LABEL);
        b.field("c2", 16, 13, 6).widget(WT_DYNAMIC_LABEL).hidden(hide_c2 ? 1 : 0);
        b.field("c3", 16, 20, 6).widget(WT_DYNAMIC_LABEL);
        b.field("loose", 2, 1, 5).widget(WT_DYNAMIC_LABEL);
        ScreenBuilder::GridSettings s;
        s.rows = 6;
        s.width = 30;
        s.row_titles = row_titles;
        s.column_titles = column_titles;
        b.grid(14, 2, 23, 40).grid_settings(s).grid_columns({1, 2, 3});
        b.box(1, 60, 3, 70).box_flags(BOX_BOX);
        screen = stack.push(b.build());
        grid = box_with(screen, BOX_GRID);
        // sm_i_putfield finds c1 by name, so this has to follow the push. Nine occurrences against
        // six rows keep the two counts apart: a test that expects 9 cannot be met by the number of
        // rows on the screen.
        for (int i = 1; i <= 9; ++i) sm_i_putfield("c1", i, ("r" + std::to_string(i)).c_str());
    }
};

// Checks the two directions against each other: position to field through xi_grid_member, and
// field to position through xi_grid_member_index. Positions count from 0 over the shown columns,
// so with c2 hidden c3 moves from 2 to 1, and with c1 as row titles c2 becomes 0.
TEST(XiGridCases, DisplayPositionsSkipTheTitleColumnAndHiddenColumns) {
    struct Case {
        const char* what;
        int row_titles;
        bool hide_c2;
        // Counts neither hidden columns nor a column that serves as row titles: three columns,
        // with c1 as titles and c2 hidden, leave 1.
        int members;                          // xi_grid_num_members
        std::vector<const char*> shown;       // xi_grid_member 0, 1, ...
        const char* title;                    // xi_grid_member -1 (null: none)
        // A want of -1 stands for a negative answer of whatever size. It covers a hidden column as
        // well as a field outside the grid.
        std::vector<std::pair<const char*, int>> index;   // xi_grid_member_index
    };
    const Case cases[] = {
        {"no row titles", GRID_ROW_TITLES_NONE, false, 3, {"c1", "c2", "c3"}, nullptr,
         {{"c1", 0}, {"c2", 1}, {"c3", 2}, {"loose", -1}}},
        {"row numbers", GRID_ROW_NUMBERS, false, 3, {"c1", "c2", "c3"}, nullptr, {{"c3", 2}}},
        {"first column as row titles", GRID_ROW_FIRST_COLUMN, false, 2, {"c2", "c3"}, "c1",
         {{"c2", 0}, {"c3", 1}}},
        {"a hidden column is not displayed", GRID_ROW_TITLES_NONE, true, 2, {"c1", "c3"}, nullptr,
         {{"c1", 0}, {"c2", -1}, {"c3", 1}}},
        {"hidden second column, first as titles", GRID_ROW_FIRST_COLUMN, true, 1, {"c3"}, "c1", {{"c3", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh screen for each row, since the row-title mode and the hidden state are fixed
        // when the screen is built.
        GridScreen g(c.row_titles, c.hide_c2);
        ASSERT_NE(g.grid, nullptr);
        EXPECT_EQ(xi_grid_num_members(g.grid), c.members);
        for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(xi_grid_member(g.grid, static_cast<int>(i)), field_named(c.shown[i])) << i;
        // One past the last shown column must give null, so a caller may walk the members from 0
        // until null comes back.
        EXPECT_EQ(xi_grid_member(g.grid, static_cast<int>(c.shown.size())), nullptr);
        // Position -1 is the title column, and xi_grid_title_member must name the same field. Row
        // numbers do not count as a title member: there is no field behind them, and both calls
        // answer null.
        EXPECT_EQ(xi_grid_member(g.grid, -1), c.title != nullptr ? field_named(c.title) : nullptr);
        EXPECT_EQ(xi_grid_title_member(g.grid), c.title != nullptr ? field_named(c.title) : nullptr);
        for (const auto& [name, want] : c.index) {
            if (want < 0)
                EXPECT_LT(xi_grid_member_index(field_named(name)), 0) << name;
            else
                EXPECT_EQ(xi_grid_member_index(field_named(name)), want) << name;
        }
    }
}

// Two groups of rows: values of a real grid, then the answers for a plain box, which has no grid
// record. The accessors must take such a box and answer 0 instead of following a missing record.
TEST(XiGridCases, SettingsRowsAndExtents) {
    GridScreen g(GRID_ROW_NUMBERS, false, GRID_TITLES_LETTERS);
    ASSERT_NE(g.grid, nullptr);
    BoxObject* plain = box_with(g.screen, BOX_BOX);
    GridRecord* record = gw_record(g.grid);
    ASSERT_NE(record, nullptr);
    int far_line = 0, far_column = 0;
    // The expected extents are worked out from the corner the grid model reports, so the test does
    // not depend on how the model fits rows, titles and borders into the box.
    gw_grid_far_corner(record, &far_line, &far_column);
    struct Case {
        const char* what;
        // A closure per row lets accessors with different arguments share one table. The closures
        // hold references to g and plain, so both must stay alive until the loop below has run.
        std::function<int()> call;
        int want;
    };
    // Both ends count in an extent, hence the + 1: a top line of 14 and a far line of 20 would
    // make 7 lines, not 6.
    const Case cases[] = {
        {"onscreen rows", [&] { return xi_grid_onscreen_rows(g.grid); }, 6},
        {"column titles", [&] { return xi_grid_column_titles(g.grid); }, GRID_TITLES_LETTERS},
        {"occurrences of the first column", [&] { return xi_grid_member_occ_count(g.grid); }, 9},
        {"current row at creation", [&] { return xi_grid_current_row(g.grid); }, 1},
        {"line extent", [&] { return xi_grid_line_extent(g.grid); }, far_line - g.grid->top + 1},
        {"column extent", [&] { return xi_grid_column_extent(g.grid); }, far_column - g.grid->left + 1},
        {"a box is no grid", [&] { return xi_box_is_grid(plain); }, 0},
        {"no record: frozen columns", [&] { return xi_grid_frozen_columns(plain); }, 0},
        {"no record: row-title mode", [&] { return xi_grid_row_title_mode(plain); }, 0},
        {"no record: current-row marking", [&] { return xi_grid_marks_current_row(plain); }, 0},
        {"no record: visible width", [&] { return xi_grid_visible_width(plain); }, 0},
        {"no record: occurrences", [&] { return xi_grid_member_occ_count(plain); }, 0},
        {"no record: column extent", [&] { return xi_grid_column_extent(plain); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.want);
    }
    // The current row follows the grid model.
    gw_current_row_set(record, field_named("c1"), 4);
    // The row was 1 at creation and is set to 4 through the grid record, not through the box. The
    // accessor must therefore read the record at each call and not keep an earlier answer.
    EXPECT_EQ(xi_grid_current_row(g.grid), 4);
}

// The grid has a box but no member columns, so there is no first column to take the occurrences
// from. The count must then be 0, and position 0 must already lie past the end.
TEST(XiGridCases, AGridWithoutColumnsHasNoOccurrences) {
    StackedScreens stack;
    ScreenBuilder b("emptygrid", 24, 80);
    b.grid(2, 2, 10, 30);
    ScreenRecord* screen = stack.push(b.build());
    BoxObject* grid = box_with(screen, BOX_GRID);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(xi_grid_member_occ_count(grid), 0);
    EXPECT_EQ(xi_grid_num_members(grid), 0);
    EXPECT_EQ(xi_grid_member(grid, 0), nullptr);
}

// The position given to a join counts from 1, while xi_grid_member counts from 0. Position 2 means
// "before the second shown column", and the join has to turn that into a place in the full member
// order, where hidden and title columns are present too.
TEST(XiGridCases, JoiningPlacesTheFieldAtTheColumnShownThere) {
    struct Case {
        const char* what;
        int row_titles;
        bool hide_c2;
        int position;                     // display position handed to the join
        std::vector<const char*> members; // member order afterwards
    };
    // With c2 hidden, the second shown column is c3, so the new field goes directly before c3 and
    // ends up after the hidden c2: c1, c2, loose, c3. With c1 as titles, position 1 is c2, so the
    // field goes in after c1 and the title column stays first.
    const Case cases[] = {
        {"before the second shown column", GRID_ROW_TITLES_NONE, false, 2, {"c1", "loose", "c2", "c3"}},
        {"position 0 appends", GRID_ROW_TITLES_NONE, false, 0, {"c1", "c2", "c3", "loose"}},
        {"past the shown columns appends", GRID_ROW_TITLES_NONE, false, 9, {"c1", "c2", "c3", "loose"}},
        // The second shown column is c3 when c2 is hidden.
        {"a hidden column is skipped", GRID_ROW_TITLES_NONE, true, 2, {"c1", "c2", "loose", "c3"}},
        // With the first column as titles, display position 1 is c2.
        {"the title column is not counted", GRID_ROW_FIRST_COLUMN, false, 1, {"c1", "loose", "c2", "c3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridScreen g(c.row_titles, c.hide_c2);
        ASSERT_NE(g.grid, nullptr);
        FieldRecord* loose = field_named("loose");
        ASSERT_NE(loose, nullptr);
        EXPECT_EQ(xi_grid_join(g.grid, loose, c.position), 0);
        // The link from the field back to its grid must be set as well as its place in the column
        // order.
        EXPECT_EQ(xi_grid_of_member(loose), g.grid);
        std::vector<FieldRecord*> order;
        // The walk also visits hidden and title columns, which xi_grid_member would leave out at
        // positions from 0 up; the full order can be seen only this way. The lambda captures
        // nothing, so it can serve as a plain function pointer, and the vector travels through the
        // data argument.
        xi_grid_columns_walk(
            g.grid,
            [](FieldRecord* field, int, void* data) {
                static_cast<std::vector<FieldRecord*>*>(data)->push_back(field);
                return 0;
            },
            &order);
        // Compared as field pointers in one go, so a missing column, an extra one and a wrong
        // order all fail the same check.
        std::vector<FieldRecord*> want;
        for (const char* name : c.members) want.push_back(field_named(name));
        EXPECT_EQ(order, want);
    }
    // A null grid takes the field out of its grid.
    GridScreen g(GRID_ROW_TITLES_NONE, false);
    FieldRecord* c2 = field_named("c2");
    // The position has no meaning when the field leaves its grid, so 0 is passed. The grid then
    // shows two columns of the three.
    EXPECT_EQ(xi_grid_join(nullptr, c2, 0), 0);
    EXPECT_EQ(xi_field_is_grid_member(c2), 0);
    EXPECT_EQ(xi_grid_num_members(g.grid), 2);
}

// ---- Box objects ------------------------------------------------------------------------

TEST(XiBoxCases, StyleTitleMnemonicAndEdits) {
    // The style table names two styles.
    ColourFileContent content;
    content.styles = {{"single", 2}, {"double", 3}};
    // The colour tables are shared by the whole process, so the style names loaded here would be
    // seen by later tests; the last line of this test loads empty content again.
    ASSERT_TRUE(ost_test::colour_tables_load(content));
    // Static, because the translation table is handed over by pointer and must not go away with
    // the stack frame while it is installed.
    static unsigned char upper[256];
    // Maps a to z onto capitals by subtracting 32, so 'a' (97) becomes 'A' (65); other bytes map
    // to themselves. A changed title then proves that the text went through the display table.
    for (int ch = 0; ch < 256; ++ch) upper[ch] = static_cast<unsigned char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    // The call returns the table that was in force, which is kept so that it can be put back at
    // the end.
    unsigned char* before = sm_xlate_table(XLATE_DISPLAY, upper);

    StackedScreens stack;
    ScreenBuilder b("boxcases", 24, 80);
    // The checks below show which attribute feeds which accessor: 88 the style name, 70 the title,
    // 56 the mnemonic position. The second box writes its style in capitals and has an empty
    // title, the third names a style the table lacks, and the line has none of the three.
    b.box(1, 1, 5, 20).box_flags(BOX_BOX).attr(88, "double").attr(70, "Totals").attr_bytes(56, {3});
    b.box(6, 1, 9, 20).box_flags(BOX_BOX).attr(88, "SINGLE").attr(70, "");
    b.box(10, 1, 12, 20).box_flags(BOX_BOX).attr(88, "dotted");
    b.box(13, 1, 13, 20).box_flags(BOX_VLINE);
    ScreenRecord* screen = stack.push(b.build());
    ASSERT_NE(screen, nullptr);
    // The index counts boxes with the BOX_BOX flag in the order of the screen's chain, so the line
    // object, which carries another flag, does not shift it.
    BoxObject* titled = box_with(screen, BOX_BOX, 0);
    BoxObject* empty_title = box_with(screen, BOX_BOX, 1);
    BoxObject* unknown_style = box_with(screen, BOX_BOX, 2);
    BoxObject* line = box_with(screen, BOX_VLINE, 0);
    struct Case {
        const char* what;
        BoxObject* box;
        int style;
        const char* title;   // null: none
        int mnemonic;
    };
    // An empty title must read the same as a missing one, null, so callers need one check only. An
    // unknown style name falls back to the default style just as a missing attribute does.
    const Case cases[] = {
        {"named style, title through the display table", titled, 3, "TOTALS", 3},
        {"style names compare without case, empty title", empty_title, 2, nullptr, 0},
        {"a name the table lacks", unknown_style, XI_BOX_STYLE_DEFAULT, nullptr, 0},
        {"no style attribute", line, XI_BOX_STYLE_DEFAULT, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.box, nullptr);
        EXPECT_EQ(xi_box_style(c.box), c.style);
        const char* title = xi_box_title(c.box);
        if (c.title == nullptr)
            EXPECT_EQ(title, nullptr);
        else {
            ASSERT_NE(title, nullptr);
            EXPECT_STREQ(title, c.title);
        }
        EXPECT_EQ(xi_box_mnemonic_position(c.box), c.mnemonic);
    }
    // The edit comes back in its stored form: byte 1 repeats the code that was asked for and the
    // data begins at byte 2, here the mnemonic position 3.
    const uint8_t* edit = xi_box_edit(titled, 56);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit[1], 56);
    EXPECT_EQ(edit[2], 3);
    EXPECT_EQ(xi_box_edit(titled, 57), nullptr);
    // Both process-wide settings are put back, first the display table and then the colour tables,
    // so later tests do not get capital letters or these style names.
    sm_xlate_table(XLATE_DISPLAY, before);
    ost_test::colour_tables_load(ColourFileContent{});
}

// A box can be hidden by its own mode or through the deck whose card it sits on. The box called
// alone lies inside the deck's rectangle but belongs to no card, so membership decides and not
// position.
TEST(XiBoxCases, HiddenByItsModeOrByItsDeck) {
    StackedScreens stack;
    ScreenBuilder b("hiddenbox", 24, 80);
    b.deck(2, 2, 20, 60).card("one", "One").card("two", "Two");
    b.box(5, 5, 8, 30).box_flags(BOX_BOX).on_card(1);
    b.box(10, 5, 12, 30).box_flags(BOX_BOX);
    ScreenRecord* screen = stack.push(b.build());
    ASSERT_NE(screen, nullptr);
    BoxObject* deck = box_with(screen, BOX_TAB_DECK);
    BoxObject* on_card = box_with(screen, BOX_BOX, 0);
    BoxObject* alone = box_with(screen, BOX_BOX, 1);
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(xi_box_is_hidden(on_card), 0);
    EXPECT_EQ(xi_box_is_hidden(alone), 0);
    scr_box_hidden_set(alone, 1);
    EXPECT_EQ(xi_box_is_hidden(alone), 1);
    // Shown again before the deck is hidden, so that the last check can tell whether hiding the
    // deck touches a box that is not on a card.
    scr_box_hidden_set(alone, 0);
    EXPECT_EQ(xi_box_is_hidden(alone), 0);
    // A hidden deck disables its cards.
    scr_box_hidden_set(deck, 1);
    // The mode of this box was never set; the answer has to come from the state of its deck.
    EXPECT_EQ(xi_box_is_hidden(on_card), 1);
    EXPECT_EQ(xi_box_is_hidden(alone), 0);
}

// ---- Selection groups -----------------------------------------------------------------------

TEST(XiGroupCases, InfoNamesAndReferences) {
    StackedScreens stack;
    ScreenBuilder b("groupcases", 24, 80);
    // The arrays fix the element numbers used below: r takes elements 1 to 4, k takes 5 and 6, and
    // x is 7.
    b.field("r", 1, 1, 5).widget(WT_RADIO_BUTTON).array(4);
    b.field("k", 6, 1, 5).widget(WT_CHECK_BOX).array(2);
    b.field("x", 9, 1, 5);
    b.group("one", 1, {1});
    // Element 5 is the first of k. Naming it brings the whole array into the group, as the count
    // of 2 occurrences below shows; likewise element 1 stands for all of r.
    b.group("many", 0, {5});
    ScreenRecord* screen = stack.push(b.build());
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* what;
        const char* name;
        int code;
        int want;
    };
    // The radio group answers 1 occurrence although r has four elements, while the check group
    // answers one for each element of k. An unknown code, a field's name and a name that does not
    // exist all give -1, which cannot be mistaken for the plain group's flags of 0.
    const Case cases[] = {
        {"flags of a one-of group", "one", GP_FLAGS, 1},
        {"flags of a plain group", "many", GP_FLAGS, 0},
        // A one-of group holds one occurrence (the selected item).
        {"occurrences of the radio group", "one", GP_NOCCS, 1},
        {"occurrences of the check group", "many", GP_NOCCS, 2},
        {"another code", "one", 16386, -1},
        {"a field is no group", "x", GP_FLAGS, -1},
        {"no such name", "none", GP_NOCCS, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xi_screen_group_info(screen, c.name, c.code), c.want);
    }
    // Indexes here count from 0: elements[1] is the second of r, elements[4] the first of k and
    // elements[6] is x. Taking the second radio button proves that a member other than the first
    // also leads to its group.
    ElementRecord* r2 = screen->elements[1];
    ElementRecord* x = screen->elements[6];
    struct RefCase {
        const char* what;
        uint8_t kind;
        ElementRecord* element;
        const char* want;
    };
    // The kind decides whether the object pointer is read as an element. The last two rows pass
    // r2, which does belong to a group, and still expect null, so the function must look at the
    // kind before it uses the pointer.
    const RefCase refs[] = {
        {"an element", REF_ELEMENT, r2, "one"},
        {"a shown occurrence", REF_SHOWN_OCC, screen->elements[4], "many"},
        {"a stored occurrence", REF_STORED_OCC, r2, "one"},
        {"no group", REF_ELEMENT, x, nullptr},
        {"a group reference", REF_GROUP, r2, nullptr},
        {"a variable", REF_VARIABLE, r2, nullptr},
    };
    for (const auto& c : refs) {
        SCOPED_TRACE(c.what);
        ItemRef ref{};
        ref.kind = c.kind;
        ref.object = c.element;
        const char* name = xi_ref_group_name(&ref);
        if (c.want == nullptr)
            EXPECT_EQ(name, nullptr);
        else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.want);
        }
    }
    EXPECT_EQ(xi_ref_group_name(nullptr), nullptr);
}

// ---- Menus ------------------------------------------------------------------------------

TEST(XiMenuCases, ItemPropertiesByCode) {
    MenuItemDef item{};
    // Local arrays, because the item's text members take pointers to writable characters, which a
    // string literal does not give. The item borrows them, so they have to outlive the calls
    // below.
    char label[] = "Save";
    char control[] = "^save_it";
    char status[] = "Saves the order";
    char help[] = "save.help";
    char act[] = "act.bmp", inact[] = "inact.bmp", arm[] = "arm.bmp", hot[] = "hot.bmp";
    char tip[] = "Save", ext_help[] = "ext.save", button[] = "Save!", toolbar[] = "main";
    item.label = label;
    item.control = control;
    item.accel = 0x1013;
    item.status_text = status;
    item.help_tag = help;
    item.act_pixmap = act;
    item.inact_pixmap = inact;
    item.arm_pixmap = arm;
    item.hot_pixmap = hot;
    item.tool_tip = tip;
    item.ext_help_tag = ext_help;
    item.button_label = button;
    item.toolbar_name = toolbar;
    item.mnemonic = 1;
    item.type = MI_TOGGLE_BTTN;
    struct TextCase {
        int code;
        const char* want;
    };
    const TextCase texts[] = {
        {MNI_LABEL, "Save"},           {MNI_CONTROL, "^save_it"},     {MNI_STAT_TEXT, "Saves the order"},
        {MNI_HELP_SCREEN, "save.help"}, {MNI_ACT_PIXMAP, "act.bmp"},   {MNI_INACT_PIXMAP, "inact.bmp"},
        {MNI_ARM_PIXMAP, "arm.bmp"},   {MNI_TOOL_TIP, "Save"},        {MNI_EXT_HELP_TAG, "ext.save"},
        {MNI_HOT_PIXMAP, "hot.bmp"},   {MNI_BUTTON_LABEL, "Save!"},   {MNI_TOOLBAR_NAME, "main"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.code);
        const char* text = nullptr;
        // The code settles the type of the result: text codes are read with a character pointer
        // and numeric codes with an int. A caller that adds a code must pass the address of the
        // matching type.
        EXPECT_EQ(xi_menu_item_prop(&item, c.code, &text), 0);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.want);
    }
    // The accelerator is a key code: the driver names it with its key label.
    int accel = 0;
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_ACCEL, &accel), 0);
    EXPECT_EQ(accel, 0x1013);

    struct FlagCase {
        int code;
        uint32_t flags;
        // A single-bit property may come back as the raw bit or as 1, so those rows ask only for a
        // non-zero answer.
        int want;   // -1: any non-zero
    };
    // Each flag is tried alone and then with every other bit set, so a mask that is too narrow or
    // too wide fails. The separator style lies within the low five bits: 0xFFFFFF13 gives 0x13 and
    // 0xFFE0 gives 0. The display property keeps bits 14 and 15 in place: 0x8123 gives 0x8000 and
    // 0x3FFF gives 0.
    const FlagCase flags[] = {
        {MNI_SHOW_ACCEL, ITEM_FLAG_SHOW_ACCEL, -1},     {MNI_SHOW_ACCEL, ~ITEM_FLAG_SHOW_ACCEL, 0},
        {MNI_INDICATOR, ITEM_FLAG_INDICATOR, -1},       {MNI_INDICATOR, ~ITEM_FLAG_INDICATOR, 0},
        {MNI_ACTIVE, ITEM_FLAG_ACTIVE, -1},             {MNI_ACTIVE, ~ITEM_FLAG_ACTIVE, 0},
        {MNI_IS_HELP, ITEM_FLAG_IS_HELP, -1},           {MNI_IS_HELP, ~ITEM_FLAG_IS_HELP, 0},
        {MNI_ACCEL_ACTIVE, ITEM_FLAG_ACCEL_ACTIVE, -1}, {MNI_ACCEL_ACTIVE, ~ITEM_FLAG_ACCEL_ACTIVE, 0},
        {MNI_RIGHT_2_LEFT, ITEM_FLAG_RIGHT_2_LEFT, -1}, {MNI_RIGHT_2_LEFT, ~ITEM_FLAG_RIGHT_2_LEFT, 0},
        {MNI_SEP_STYLE, 0xFFFFFF13u, 0x13},             {MNI_SEP_STYLE, 0xFFE0u, 0},
        {MNI_DISPLAY_ON, 0xFFFFu, 0xC000},              {MNI_DISPLAY_ON, 0x8123u, 0x8000},
        {MNI_DISPLAY_ON, 0x3FFFu, 0},
    };
    for (const auto& c : flags) {
        SCOPED_TRACE(testing::Message() << c.code << " flags " << std::hex << c.flags);
        item.flags = c.flags;
        // Starts from a value no row expects, so an answer of 0 must really have been written and
        // cannot be what the variable held before.
        int out = 12345;
        EXPECT_EQ(xi_menu_item_prop(&item, c.code, &out), 0);
        if (c.want == -1)
            EXPECT_NE(out, 0);
        else
            EXPECT_EQ(out, c.want);
    }
    int type = 0;
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_TYPE, &type), 0);
    EXPECT_EQ(type, MI_TOGGLE_BTTN);
    // These codes are refused with -2, as are the plain numbers 229 and 0. The int braces give the
    // list a single element type, which the loop needs in order to deduce it.
    for (const int code : {int{MNI_NAME}, int{MNI_SUBMENU}, int{MNI_MEMO}, int{MNI_TM_CLASS}, int{MNI_ORDER}, 229, 0}) {
        SCOPED_TRACE(code);
        int out = 0;
        EXPECT_EQ(xi_menu_item_prop(&item, code, &out), -2);
    }
}

// The fields of the item hold the text as it was defined; translation happens when the label is
// asked for. "Open" must therefore come back as "OPEN" while the table is installed.
TEST(XiMenuCases, TheLabelGoesThroughTheDisplayTable) {
    static unsigned char upper[256];
    for (int ch = 0; ch < 256; ++ch) upper[ch] = static_cast<unsigned char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    unsigned char* before = sm_xlate_table(XLATE_DISPLAY, upper);
    MenuItemDef item{};
    char label[] = "Open";
    item.label = label;
    const char* text = nullptr;
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_LABEL, &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "OPEN");
    sm_xlate_table(XLATE_DISPLAY, before);
}

TEST(XiMenuCases, MenuPropertiesByCode) {
    MenuDef menu{};
    char title[] = "Orders", entry[] = "menu_in", exit_fnc[] = "menu_out";
    menu.title = title;
    menu.entry_fnc = entry;
    menu.exit_fnc = exit_fnc;
    // Menu properties are asked for through a link, which points at the definition, so the test
    // has to supply both.
    MenuLink link{};
    link.menu = &menu;
    struct TextCase {
        int code;
        const char* want;
    };
    for (const TextCase& c : {TextCase{MN_TITLE, "Orders"}, TextCase{MN_ENTRY_FNC, "menu_in"},
                              TextCase{MN_EXIT_FNC, "menu_out"}}) {
        SCOPED_TRACE(c.code);
        const char* text = nullptr;
        EXPECT_EQ(xi_menu_prop(&link, c.code, &text), 0);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.want);
    }
    struct FlagCase {
        int code;
        uint32_t flags;
        bool set;
    };
    // Right-to-left uses the same code and flag for a menu as for an item, while the tear property
    // has its own. The inverted rows set all other bits, to show that the answer rests on the one
    // flag.
    const FlagCase flags[] = {
        {MN_TEAR, MENU_FLAG_TEAR, true},
        {MN_TEAR, ~MENU_FLAG_TEAR, false},
        {MNI_RIGHT_2_LEFT, ITEM_FLAG_RIGHT_2_LEFT, true},
        {MNI_RIGHT_2_LEFT, ~ITEM_FLAG_RIGHT_2_LEFT, false},
    };
    for (const auto& c : flags) {
        SCOPED_TRACE(c.code);
        menu.flags = c.flags;
        int out = 0;
        EXPECT_EQ(xi_menu_prop(&link, c.code, &out), 0);
        EXPECT_EQ(out != 0, c.set);
    }
    // An item code such as MNI_LABEL is refused for a menu, although MNI_RIGHT_2_LEFT is accepted.
    // A null link gives the same -2, so it has to be checked before the menu is read through it.
    for (const int code : {int{MN_NAME}, int{MN_EXTERNAL}, int{MN_NUM_ITEMS}, int{MNI_LABEL}}) {
        SCOPED_TRACE(code);
        int out = 0;
        EXPECT_EQ(xi_menu_prop(&link, code, &out), -2);
    }
    int out = 0;
    EXPECT_EQ(xi_menu_prop(nullptr, MN_TITLE, &out), -2);
}

// Shown means shown in the menu. The flag that keeps an item out of the menu decides this, and
// being on the toolbar does not make up for it. The two window types are the exception and count
// as shown even with that flag set; the edit item has no such exception.
TEST(XiMenuCases, ShownByPlacementAndType) {
    struct Case {
        const char* what;
        int type;
        uint32_t display;
        int want;
    };
    const Case cases[] = {
        {"in the menu", MI_ACTION_BTTN, 0, 1},
        {"on both", MI_ACTION_BTTN, ITEM_FLAG_ON_TOOLBAR, 1},
        {"neither", MI_ACTION_BTTN, ITEM_FLAG_NOT_IN_MENU, 0},
        {"toolbar only", MI_SUBMENU, ITEM_FLAG_NOT_IN_MENU | ITEM_FLAG_ON_TOOLBAR, 0},
        {"window options shown anyway", MT_WINDOWS_OPT, ITEM_FLAG_NOT_IN_MENU, 1},
        {"window list shown anyway", MT_WINDOWS_LIST, ITEM_FLAG_NOT_IN_MENU | ITEM_FLAG_ON_TOOLBAR, 1},
        {"an edit item hidden", MT_EDIT_CUT, ITEM_FLAG_NOT_IN_MENU, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MenuItemDef item{};
        item.type = c.type;
        // The active flag is set in all rows, so the differences between them come from placement
        // and type alone.
        item.flags = c.display | ITEM_FLAG_ACTIVE;
        EXPECT_EQ(xi_menu_item_is_shown(&item), c.want);
    }
}

// The menu manager with an application bar pushed on scope 0; a screen with
// a menu of its own in its holder (extension 9).
class XiMenuManagerCases : public ::testing::Test {
protected:
    // Installs the real menu manager as the hook and remembers the one it replaces. The two
    // installed records are given distinct instances, because the test tells the application's
    // menu from the screen's by the instance address.
    void SetUp() override {
        previous_ = mnu_hook_set(mnu_manager);
        app_.instance = &app_instance_;
        own_.instance = &own_instance_;
    }
    // Empties the application scope first, also when a failed assertion left the test early,
    // because the pushed records are members of this fixture and would otherwise stay linked after
    // it is gone. The old hook goes back only after the pops.
    void TearDown() override {
        while (mnu_scope_top_get(MNS_APPLIC) != nullptr) mnu_scope_pop(MNS_APPLIC);
        mnu_hook_set(previous_);
    }
    MenuManagerHook previous_ = nullptr;
    MenuInstance app_instance_{}, own_instance_{};
    InstalledMenu app_{}, own_{};
};

// Goes through the states in order: no holder, a null screen, a holder without a menu, and a
// holder with one. Just the last yields an installation; then the screen's menu is taken away and
// the lookup of the current installation is tried.
TEST_F(XiMenuManagerCases, TheScreensAndTheCurrentInstallation) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("menuscreen", 24, 80).field("f", 1, 1, 5).build());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(xi_screen_menu_installation(screen), nullptr);
    EXPECT_EQ(xi_screen_menu_installation(nullptr), nullptr);
    ASSERT_EQ(mnu_holder_attach(&screen->header), 0);
    // The cast relies on extension number 9 being the menu holder, which mnu_holder_attach has
    // just added to this header.
    auto* holder = reinterpret_cast<MenuHolder*>(ext_find(screen->header.ext, 9));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(xi_screen_menu_installation(screen), nullptr);   // a holder without a menu
    holder->installed = &own_;
    EXPECT_EQ(xi_screen_menu_installation(screen), &own_instance_);
    // Taken out again so that the screen has no menu of its own in the checks that follow, and so
    // that the holder does not keep a pointer into the fixture.
    holder->installed = nullptr;

    EXPECT_EQ(xi_menu_current_installation(), nullptr);
    // The record is pushed first and the restore then makes the bar the shown one; the current
    // installation is looked up after both steps.
    ASSERT_EQ(mnu_scope_push(MNS_APPLIC, &app_), MNERR_OK);
    mnu_screen_menu_restore();
    // No pop-up of the field or the screen: the shown bar's.
    EXPECT_EQ(xi_menu_current_installation(), &app_instance_);
    mnu_scope_pop(MNS_APPLIC);
}

TEST(XiMenuCases, AStatusTextIsShownWithClassSeven) {
    // Writes attribute 0 first, so that the 7 read below must come from xi_status_text_show. The
    // same call at the end keeps that state from reaching later tests.
    msgl_put_full("", 0);
    xi_status_text_show("Saves the order");
    EXPECT_EQ(msgl_status_attr(), 7);
    msgl_put_full("", 0);
}

// ---- Colours ---------------------------------------------------------------------------------

TEST(XiColorCases, KindsByValue) {
    struct Case {
        const char* what;
        uint32_t attribute;
        int fg_value;
        const char* fg_name;
        int bg_value;
        const char* bg_name;
        int fg_kind, bg_kind;
    };
    // A name wins over everything else, even over an inherited background. A default-type value
    // gives the value kind, the inherited bit counts when the background has neither, and what
    // remains is basic. 3 * 256 puts the 3 in the second byte, above the low one.
    const Case cases[] = {
        {"no values", 0x0702, 0, nullptr, 0, nullptr, XI_COLOR_BASIC, XI_COLOR_BASIC},
        {"inherited background", B_INHERITED | 0x2, 0, nullptr, 0, nullptr, XI_COLOR_BASIC, XI_COLOR_INHERIT},
        {"a named foreground", 0x2, CLR_TYPE_NAMED, "teal", 0, nullptr, XI_COLOR_NAMED, XI_COLOR_BASIC},
        {"a named background", 0x2, 0, nullptr, CLR_TYPE_NAMED | CLR_VALUE_BACKGROUND, "navy", XI_COLOR_BASIC,
         XI_COLOR_NAMED},
        {"the class default colour", 0x2, CLR_TYPE_DEFAULT + 3 * 256, nullptr,
         CLR_TYPE_DEFAULT + 3 * 256 + CLR_VALUE_BACKGROUND, nullptr, XI_COLOR_VALUE, XI_COLOR_VALUE},
        {"inherited but named", B_INHERITED, 0, nullptr, CLR_TYPE_NAMED | CLR_VALUE_BACKGROUND, "navy",
         XI_COLOR_BASIC, XI_COLOR_NAMED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PiColorSpec colors{};
        colors.attribute = c.attribute;
        xi_colors_classify(c.fg_value, c.fg_name, c.bg_value, c.bg_name, &colors);
        EXPECT_EQ(colors.foreground.kind, c.fg_kind);
        EXPECT_EQ(colors.background.kind, c.bg_kind);
        // The text is compared only for the named kind; in the other rows the expected name is
        // null, which a string comparison cannot take as a match.
        if (c.fg_kind == XI_COLOR_NAMED) {
            EXPECT_STREQ(colors.foreground.text, c.fg_name);
        }
        if (c.bg_kind == XI_COLOR_NAMED) {
            EXPECT_STREQ(colors.background.text, c.bg_name);
        }
    }
}

TEST(XiColorCases, BasicColoursAfterTheReverseVideoMapping) {
    struct Case {
        const char* what;
        uint32_t attribute;
    };
    const Case cases[] = {
        {"plain", 0x4 | 0x200},
        {"highlighted", 0x4 | HILIGHT | 0x100 | B_HILIGHT},
        {"reverse", 0x4 | REVERSE},
        {"reverse white", 0x7 | REVERSE | 0x100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PiColorSpec colors{};
        EXPECT_EQ(xi_attr_colors(c.attribute, &colors), 0);
        // The colours as the screen manager shows reverse video; the word
        // still says reverse, for the flags of the presentation colours.
        const uint32_t mapped = dsp_reverse_colours(c.attribute);
        // The mapped word has no reverse bit left, while the colour record still keeps it, so the
        // bit is masked out here and compared with the original attribute separately.
        EXPECT_EQ(colors.attribute & ~uint32_t{REVERSE}, mapped);
        EXPECT_EQ(colors.attribute & REVERSE, c.attribute & REVERSE);
        // Turns one attribute byte into a palette index from 0 to 15: the low three bits give the
        // colour and 0x80 adds 8. A byte of 0x84 gives 4 + 8 = 12.
        const auto basic = [](uint32_t byte) { return static_cast<int>((byte & 7) + ((byte & 0x80) != 0 ? 8 : 0)); };
        EXPECT_EQ(colors.foreground.kind, XI_COLOR_BASIC);
        EXPECT_EQ(colors.background.kind, XI_COLOR_BASIC);
        EXPECT_EQ(colors.foreground.index, basic(mapped & 0xff));
        EXPECT_EQ(colors.background.index, basic((mapped >> 8) & 0xff));
    }
    // Reverse video: the foreground colour becomes the background.
    PiColorSpec colors{};
    // Plain numbers this time, so the result does not lean on dsp_reverse_colours as the loop
    // does: colour 4 moves to the background, and the black background comes out as foreground 7.
    xi_attr_colors(0x4 | REVERSE, &colors);
    EXPECT_EQ(colors.background.index, 4);
    EXPECT_EQ(colors.foreground.index, 7);
}

TEST(XiColorCases, ScreensBoxesAndElementsTakeTheirColourEdits) {
    StackedScreens stack;
    ScreenBuilder b("colourcases", 24, 80);
    // Edit 83 carries the foreground and 84 the background: a leading 1, then the colour name
    // closed by a zero byte. The screen has only the background edit, so its foreground must stay
    // basic.
    b.background(0x0300).attr_bytes(84, {1, 'n', 'a', 'v', 'y', 0});
    b.field("named", 3, 5, 6).attr_bytes(83, {1, 't', 'e', 'a', 'l', 0}).attr_bytes(84, {1, 'p', 'i', 'n', 'k', 0});
    b.box(10, 2, 14, 40).box_flags(BOX_BOX).attr_bytes(84, {1, 'g', 'o', 'l', 'd', 0});
    b.label(20, 5, "Plain", 0x0205);
    ScreenRecord* screen = stack.push(b.build());
    ASSERT_NE(screen, nullptr);

    PiColorSpec colors{};
    EXPECT_EQ(xi_screen_colors(screen, &colors), 0);
    EXPECT_EQ(colors.background.kind, XI_COLOR_NAMED);
    EXPECT_STREQ(colors.background.text, "navy");
    EXPECT_EQ(colors.foreground.kind, XI_COLOR_BASIC);

    // The element's own edits must give the same named colours, and no source, with either value
    // of the last argument.
    for (const int whole : {1, 0}) {
        SCOPED_TRACE(whole);
        colors = {};
        EXPECT_EQ(xi_elem_colors(screen->elements[0], &colors, whole), 0);
        EXPECT_EQ(colors.foreground.kind, XI_COLOR_NAMED);
        EXPECT_STREQ(colors.foreground.text, "teal");
        EXPECT_EQ(colors.background.kind, XI_COLOR_NAMED);
        EXPECT_STREQ(colors.background.text, "pink");
        EXPECT_EQ(colors.source, nullptr);
    }
    colors = {};
    EXPECT_EQ(xi_box_colors(box_with(screen, BOX_BOX), &colors), 0);
    EXPECT_EQ(colors.background.kind, XI_COLOR_NAMED);
    EXPECT_STREQ(colors.background.text, "gold");
    colors = {};
    EXPECT_EQ(xi_label_colors(screen->texts, &colors), 0);
    EXPECT_EQ(colors.foreground.kind, XI_COLOR_BASIC);
    // The label has no colour edits, so its attribute word decides: 0x0205 holds foreground 5 in
    // the low byte and background 2 in the next.
    EXPECT_EQ(colors.foreground.index, 5);
    EXPECT_EQ(colors.background.index, 2);
}

// ---- Presentation extensions ----------------------------------------------------------------

TEST(XiExtensionCases, DetachGoesByTheRecordsNumber) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("extcases", 24, 80).field("f", 1, 1, 5).build());
    ASSERT_NE(screen, nullptr);
    FieldRecord* field = screen->elements[0]->field;
    // Three separate records, so that a match by address can be told from a match by number. They
    // are local, so the one attached has to be unlinked before the test ends; the last detach does
    // that.
    ExtRecord attached{}, same_number{}, other_number{};
    attached.number = EXT_PRESENTATION;
    same_number.number = EXT_PRESENTATION;
    other_number.number = 30;
    xi_ext_attach_field(field, &attached);
    ASSERT_EQ(xi_ext_find_field(field, EXT_PRESENTATION), &attached);
    // A number that is not attached, and a null record after it, must leave the list as it was.
    xi_ext_detach_field(field, &other_number);
    EXPECT_EQ(xi_ext_find_field(field, EXT_PRESENTATION), &attached);
    xi_ext_detach_field(field, nullptr);
    EXPECT_EQ(xi_ext_find_field(field, EXT_PRESENTATION), &attached);
    // Another record of the same number unlinks the one attached.
    xi_ext_detach_field(field, &same_number);
    EXPECT_EQ(xi_ext_find_field(field, EXT_PRESENTATION), nullptr);
}

}  // namespace xi_cases
