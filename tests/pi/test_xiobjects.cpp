// Accessors of grids, box objects, selection groups, menus, colours and
// presentation extensions, read from screens the builder makes and from menu
// records laid out as the menu manager links them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interaction/grid.h"
#include "interaction/menuapi.h"
#include "interaction/menuinst.h"
#include "interaction/menumgr.h"
#include "interaction/selgroup.h"
#include "pi/xiobjects.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_menu.h"
#include "sm_screen.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Finds the box numbered n, counting from 0, among the boxes that carry the flag. The count drops
// only on a match, because && skips n-- for boxes without the flag. The result is null when the
// screen has fewer matches, so callers check it before use.
BoxObject* nth_box(ScreenRecord* screen, uint32_t flag, int n) {
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
        if ((box->flags & flag) != 0 && n-- == 0) return box;
    return nullptr;
}

// ---- Grids ----------------------------------------------------------------------------

class XiGrid : public ::testing::Test {
protected:
    // Builds the screen afresh and points grid_ at its grid, so a grid pointer kept from an
    // earlier call must not be used afterwards. The fields are numbered in the order they are
    // added: c1 to c3 are 1 to 3 and become the grid's columns, while "loose" is number 4 and
    // stays outside the grid.
    ScreenRecord* make(int row_titles, int hidden_first = 0) {
        ScreenBuilder b("grid", 24, 80);
        b.field("c1", 16, 6, 6).widget(2).hidden(hidden_first).field("c2", 16, 13, 6).widget(2);
        b.field("c3", 16, 20, 6).widget(2).field("loose", 2, 1, 5);
        ScreenBuilder::GridSettings s;
        s.rows = 7;
        s.width = 40;
        s.row_titles = row_titles;
        s.frozen_columns = 1;
        s.stripe_current_row = 1;
        s.column_move_resize = 3;
        b.grid(15, 1, 23, 45).grid_settings(s).grid_columns({1, 2, 3});
        // A plain box beside the grid, so that the grid accessors can also be asked about a box
        // that has no grid behind it.
        b.box(1, 60, 3, 70).box_flags(BOX_BOX);
        ScreenRecord* screen = stack_.push(b.build());
        grid_ = nth_box(screen, BOX_GRID, 0);
        return screen;
    }
    // Looks the name up on the current screen, so make() must have pushed one first. Field numbers
    // start at 1; a result of 0 or below means the name was not found and gives null here, without
    // a record lookup.
    FieldRecord* field(const char* name) {
        const int n = sm_n_fldno(name);
        return n > 0 ? scr_field_of(scr_current(), n) : nullptr;
    }
    StackedScreens stack_;
    BoxObject* grid_ = nullptr;
};

// Member indexes count from 0, so with three columns 0 and 2 are the ends and 3 is one past the
// last. The numbers given to GridSettings in make() (7 rows, width 40, 1 frozen column, resize 3)
// must come back unchanged through the accessors.
TEST_F(XiGrid, MembersAndSettings) {
    ScreenRecord* screen = make(GRID_ROW_NUMBERS);
    ASSERT_NE(grid_, nullptr);
    EXPECT_EQ(xi_box_is_grid(grid_), 1);
    EXPECT_EQ(xi_box_type(grid_), XI_BOX_GRID);
    EXPECT_EQ(xi_grid_num_members(grid_), 3);
    EXPECT_EQ(xi_grid_member(grid_, 0), field("c1"));
    EXPECT_EQ(xi_grid_member(grid_, 2), field("c3"));
    EXPECT_EQ(xi_grid_member(grid_, 3), nullptr);
    // Row numbers: there is no title member.
    EXPECT_EQ(xi_grid_member(grid_, -1), nullptr);
    EXPECT_EQ(xi_grid_member_index(field("c2")), 1);
    // For a field outside the grid only the sign of the index is fixed here; callers should test
    // for a negative value, since 0 is a real column.
    EXPECT_LT(xi_grid_member_index(field("loose")), 0);
    EXPECT_EQ(xi_grid_of_member(field("c3")), grid_);
    EXPECT_EQ(xi_field_is_grid_member(field("c3")), 1);
    EXPECT_EQ(xi_grid_of_member(field("loose")), nullptr);
    EXPECT_EQ(xi_field_is_grid_member(field("loose")), 0);
    EXPECT_EQ(xi_grid_onscreen_rows(grid_), 7);
    EXPECT_EQ(xi_grid_visible_width(grid_), 40);
    EXPECT_EQ(xi_grid_frozen_columns(grid_), 1);
    EXPECT_EQ(xi_grid_row_title_mode(grid_), GRID_ROW_NUMBERS);
    EXPECT_EQ(xi_grid_marks_current_row(grid_), 1);
    EXPECT_EQ(xi_grid_column_resize(grid_), 3);
    // The line and column extents are only required to be positive here, because make() sets
    // neither of them.
    EXPECT_GT(xi_grid_line_extent(grid_), 0);
    EXPECT_GT(xi_grid_column_extent(grid_), 0);
    // A box without a grid record answers zeros.
    BoxObject* box = nth_box(screen, BOX_BOX, 0);
    EXPECT_EQ(xi_box_is_grid(box), 0);
    EXPECT_EQ(xi_grid_num_members(box), 0);
    EXPECT_EQ(xi_grid_visible_width(box), 0);
    EXPECT_EQ(xi_grid_line_extent(box), 0);
    EXPECT_EQ(xi_grid_member(box, 0), nullptr);
}

// Index -1 asks for the title member, and in this mode it gives the same field as
// xi_grid_title_member. With c1 hidden the title moves on to c2, so the choice follows what is
// shown and not the first column number.
TEST_F(XiGrid, TheTitleMemberIsTheFirstShownColumnInRowTitleMode2) {
    make(GRID_ROW_FIRST_COLUMN);
    EXPECT_EQ(xi_grid_member(grid_, -1), field("c1"));
    EXPECT_EQ(xi_grid_title_member(grid_), field("c1"));
    // The first screen is popped before the second is made, so the field names resolve on the new
    // one; make() also renews grid_.
    stack_.pop();
    make(GRID_ROW_FIRST_COLUMN, 1);
    EXPECT_EQ(xi_grid_title_member(grid_), field("c2"));
}

// The walk hands its callback numbers counted from 1, unlike xi_grid_member, which counts from 0.
// The callback answers 77 at column 2, so that value becomes the walk's result and column 3 is not
// visited: seen holds 1 and 2.
TEST_F(XiGrid, TheWalkStopsAtTheFirstNonZeroAnswer) {
    make(GRID_ROW_NUMBERS);
    std::vector<int> seen;
    // The lambda captures nothing; its state travels through the data pointer, which has to be
    // cast back to the same vector type that the walk was given.
    auto fn = [](FieldRecord*, int n, void* data) {
        auto* v = static_cast<std::vector<int>*>(data);
        v->push_back(n);
        return n == 2 ? 77 : 0;
    };
    EXPECT_EQ(xi_grid_columns_walk(grid_, fn, &seen), 77);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

// ---- Box objects --------------------------------------------------------------------------

TEST(XiBox, TypeByTheTypeBits) {
    // One row for each flag word. The type is decided by the type bits alone: BOX_AFTER_FIELDS
    // next to BOX_BOX still gives a box, while two type bits at once are ambiguous and give
    // XI_BOX_OTHER, the same answer as no type bit.
    struct Case {
        const char* what;
        uint32_t flags;
        int want;
    };
    const Case cases[] = {
        {"no type bits", 0, XI_BOX_OTHER},        {"box", BOX_BOX, XI_BOX_BOX},
        {"line", BOX_VLINE, XI_BOX_LINE},         {"layout area", BOX_LAYOUT, XI_BOX_LAYOUT},
        {"grid", BOX_GRID, XI_BOX_GRID},          {"chart", BOX_CHART, XI_BOX_CHART},
        {"tab deck", BOX_TAB_DECK, XI_BOX_TAB_DECK},
        {"box drawn after fields", BOX_BOX | BOX_AFTER_FIELDS, XI_BOX_BOX},
        {"two type bits", BOX_BOX | BOX_VLINE, XI_BOX_OTHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoxObject box{};
        box.flags = c.flags;
        EXPECT_EQ(xi_box_type(&box), c.want);
        EXPECT_EQ(xi_box_is_chart(&box), c.want == XI_BOX_CHART ? 1 : 0);
        // The accessor is inverted: it answers 1 when BOX_AFTER_FIELDS is clear and 0 when it is
        // set. A null box also gives 0, so 0 by itself does not prove that the bit is set.
        EXPECT_EQ(xi_box_flag1_clear(&box), (c.flags & BOX_AFTER_FIELDS) != 0 ? 0 : 1);
    }
    EXPECT_EQ(xi_box_flag1_clear(nullptr), 0);
    EXPECT_EQ(xi_box_type(nullptr), XI_BOX_OTHER);
}

// The answers are 0 for no label bit, 1 for left and 2 for right. With both bits set neither wins
// and the result falls back to 0.
TEST(XiBox, TitleJustification) {
    BoxObject box{};
    EXPECT_EQ(xi_box_title_justify(&box), 0);
    box.flags = BOX_LABEL_LEFT;
    EXPECT_EQ(xi_box_title_justify(&box), 1);
    box.flags = BOX_LABEL_RIGHT;
    EXPECT_EQ(xi_box_title_justify(&box), 2);
    box.flags = BOX_LABEL_LEFT | BOX_LABEL_RIGHT;
    EXPECT_EQ(xi_box_title_justify(&box), 0);
}

TEST(XiBox, ListBoundsAndAttributes) {
    StackedScreens stack;
    ScreenBuilder b("boxes", 24, 80);
    // The first box carries its title text under 70 and a mnemonic position of 2 under 56. The
    // line box below has no such entries, so it shows what the same accessors answer when an entry
    // is absent.
    b.box(2, 3, 8, 40).box_flags(BOX_BOX).attr(70, "Totals").attr_bytes(56, {2}).attr(88, "no such style");
    b.box(10, 1, 10, 60).box_flags(BOX_VLINE);
    ScreenRecord* screen = stack.push(b.build());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(xi_screen_box_count(screen), 2);
    EXPECT_EQ(xi_screen_box_count(nullptr), 0);
    EXPECT_EQ(xi_screen_first_box(nullptr), nullptr);
    EXPECT_EQ(xi_box_next(nullptr), nullptr);
    BoxObject* box = nth_box(screen, BOX_BOX, 0);
    BoxObject* line = nth_box(screen, BOX_VLINE, 0);
    ASSERT_NE(box, nullptr);
    // The values start at -1 so that a coordinate the call fails to write shows up as a mismatch.
    // They are compared with the record's own members and not with the numbers given to the
    // builder, which keeps the test independent of how the builder stores positions.
    int top = -1, left = -1, bottom = -1, right = -1;
    xi_box_bounds(box, &top, &left, &bottom, &right);
    EXPECT_EQ(top, box->top);
    EXPECT_EQ(left, box->left);
    EXPECT_EQ(bottom, box->bottom);
    EXPECT_EQ(right, box->right);
    xi_box_bounds(nullptr, &top, &left, &bottom, &right);  // nothing written, nothing read
    ASSERT_NE(xi_box_title(box), nullptr);
    EXPECT_STREQ(xi_box_title(box), "Totals");
    EXPECT_EQ(xi_box_title(line), nullptr);
    EXPECT_EQ(xi_box_mnemonic_position(box), 2);
    EXPECT_EQ(xi_box_mnemonic_position(line), 0);
    // The box has an entry with the text "no such style" and the line has none; an unknown style
    // name and a missing one both end as the default style.
    EXPECT_EQ(xi_box_style(box), XI_BOX_STYLE_DEFAULT);
    EXPECT_EQ(xi_box_style(line), XI_BOX_STYLE_DEFAULT);
    EXPECT_NE(xi_box_edit(box, 70), nullptr);
    EXPECT_EQ(xi_box_edit(line, 70), nullptr);
    EXPECT_EQ(xi_box_is_hidden(box), 0);
}

// ---- Selection groups ------------------------------------------------------------------------

TEST(XiGroup, NamesFlagsAndFirstSelected) {
    StackedScreens stack;
    ScreenBuilder b("groups", 24, 80);
    // Field a has three occurrences and so takes elements 0 to 2 of the screen; b takes element 3
    // and "alone" element 4. The group is given members 1 and 4, which are the first element of a
    // and the element of b when counted from 1.
    b.field("a", 1, 1, 5).widget(WT_CHECK_BOX).array(3);
    b.field("b", 5, 1, 5).widget(WT_CHECK_BOX);
    b.field("alone", 7, 1, 5);
    b.group("choices", 0, {1, 4});
    ScreenRecord* screen = stack.push(b.build());
    ASSERT_NE(screen, nullptr);
    ElementRecord* a1 = screen->elements[0];
    ElementRecord* alone = screen->elements[4];
    ASSERT_NE(xi_elem_group_name(a1), nullptr);
    EXPECT_STREQ(xi_elem_group_name(a1), "choices");
    EXPECT_EQ(xi_elem_group_name(alone), nullptr);
    EXPECT_EQ(xi_elem_group_name(nullptr), nullptr);
    // 0 is a valid answer here, the flags given to the builder, so failure has to be -1. It comes
    // back for an unknown property number, for a name that belongs to a field and not to a group,
    // and for a name that does not exist.
    EXPECT_EQ(xi_screen_group_info(screen, "choices", GP_FLAGS), 0);
    EXPECT_EQ(xi_screen_group_info(screen, "choices", 1), -1);
    EXPECT_EQ(xi_screen_group_info(screen, "alone", GP_FLAGS), -1);
    EXPECT_EQ(xi_screen_group_info(screen, "nothing", GP_NOCCS), -1);

    int occurrence = -1;
    // The answer is 0 both when nothing in the group is selected and when the field belongs to no
    // group, so it cannot be used to tell the two apart.
    EXPECT_EQ(xi_field_group_first_selected(a1->field, &occurrence), 0);
    EXPECT_EQ(xi_field_group_first_selected(alone->field, &occurrence), 0);
    // A list widget's selection: exactly occurrences 2 and 3 of "a".
    const int list[] = {2, 3};
    EXPECT_EQ(xi_elem_list_selection_apply(screen, a1, 2, list), 1);
    EXPECT_EQ(grp_is_selected(1, 1), 0);
    EXPECT_EQ(grp_is_selected(1, 2), 1);
    EXPECT_EQ(grp_is_selected(1, 3), 1);
    // With occurrences 2 and 3 selected the lower one is reported: the call returns 1 and writes 2
    // to occurrence.
    EXPECT_EQ(xi_field_group_first_selected(a1->field, &occurrence), 1);
    EXPECT_EQ(occurrence, 2);
    const int other[] = {1};
    // Applying a list replaces the earlier selection instead of adding to it. After {2, 3} the
    // list {1} turns occurrence 1 on and both 2 and 3 off.
    EXPECT_EQ(xi_elem_list_selection_apply(screen, a1, 1, other), 1);
    EXPECT_EQ(grp_is_selected(1, 1), 1);
    EXPECT_EQ(grp_is_selected(1, 2), 0);
    EXPECT_EQ(grp_is_selected(1, 3), 0);
}

// ---- Menus --------------------------------------------------------------------------------

// An installation's tree as the menu installation links it: a root instance
// showing menu "top", whose item "more" opens submenu "sub" through a binding.
struct MenuTree {
    MenuDef top{}, sub{};
    MenuItemDef open{}, more{}, quit{}, inner{};
    MenuInstance instance{};
    MenuLink root{}, sub_link{};
    MenuItemBinding binding{};
    ToolbarEntry bar1{}, bar2{};

    // Links the members to one another by address. A copy of the tree would still point into the
    // original, so it has to be built in place and not copied or moved. Each MenuLink names its
    // owner: root is owned by the instance and sub_link by the binding, and that is what tells a
    // top installation from a submenu's.
    MenuTree() {
        top.items = &open;
        open.next = &more;
        more.next = &quit;
        open.type = MI_ACTION_BTTN;
        more.type = MI_SUBMENU;
        quit.type = MI_ACTION_BTTN;
        sub.items = &inner;
        instance.root = &root;
        instance.sequence = 7;
        instance.toolbar = &bar1;
        // The toolbar is a list of its own, separate from the item list: it holds open and then
        // quit, and leaves out more.
        bar1 = {&open, &bar2, &root};
        bar2 = {&quit, nullptr, &root};
        root.menu = &top;
        root.owner = &instance;
        top.links = &root;
        binding.item = &more;
        binding.submenu = &sub_link;
        binding.sequence = 9;
        binding.parent = &root;
        more.bindings = &binding;
        sub_link.menu = &sub;
        sub_link.owner = &binding;
        sub.links = &sub_link;
    }
};

// Both a MenuInstance and a MenuItemBinding serve as an installation handle here. The instance
// leads to the root link and has no parent item; the binding leads to the submenu's link, and its
// parent item is more.
TEST(XiMenu, InstallationsInstancesAndTheirLinks) {
    MenuTree t;
    EXPECT_EQ(xi_installation_instance(&t.instance), &t.root);
    EXPECT_EQ(xi_installation_instance(&t.binding), &t.sub_link);
    EXPECT_EQ(xi_installation_parent_item(&t.instance), nullptr);
    EXPECT_EQ(xi_installation_parent_item(&t.binding), &t.more);
    EXPECT_EQ(xi_installation_id(&t.instance), 7);
    EXPECT_EQ(xi_installation_id(&t.binding), 9);
    // A null installation gives -1, which differs from the sequence numbers 7 and 9 used in the
    // tree.
    EXPECT_EQ(xi_installation_id(nullptr), -1);
    EXPECT_EQ(xi_installation_has_toolbar(&t.instance), 1);
    EXPECT_EQ(xi_installation_has_toolbar(&t.binding), 0);
    EXPECT_EQ(xi_menu_link(XI_MENU_LINK_OF_INSTANCE, &t.sub_link), &t.binding);
    EXPECT_EQ(xi_menu_link(XI_MENU_LINK_OF_ITEM, &t.more), &t.binding);
    // The item open has no bindings, so there is nothing to link to. An unknown kind of link, 5
    // below, also gives null even though the item itself has a binding.
    EXPECT_EQ(xi_menu_link(XI_MENU_LINK_OF_ITEM, &t.open), nullptr);
    EXPECT_EQ(xi_menu_link(5, &t.more), nullptr);
    // The way up from sub_link runs through its owner, the binding, to the binding's parent, root,
    // and from there to root's owner, the instance. Starting at root gives the same instance
    // directly.
    EXPECT_EQ(xi_menu_root_installation(&t.sub_link), &t.instance);
    EXPECT_EQ(xi_menu_root_installation(&t.root), &t.instance);
    // Null starts the walk and the last answer continues it. The menu top has a single link, so
    // the second step already ends.
    EXPECT_EQ(xi_menu_next_instance(&t.top, nullptr), &t.root);
    EXPECT_EQ(xi_menu_next_instance(&t.top, &t.root), nullptr);

    // The starting value is deliberately not null: the next check then proves that an item without
    // a submenu clears the output, instead of leaving the caller with an old value.
    XiInstallation* sub = &t;  // overwritten by every call
    EXPECT_EQ(xi_menu_next_item(&t.root, nullptr, &sub), &t.open);
    EXPECT_EQ(sub, nullptr);
    EXPECT_EQ(xi_menu_next_item(&t.root, &t.open, &sub), &t.more);
    EXPECT_EQ(sub, &t.binding);
    EXPECT_EQ(xi_menu_next_item(&t.root, &t.more, &sub), &t.quit);
    EXPECT_EQ(sub, nullptr);
    EXPECT_EQ(xi_menu_next_item(&t.root, &t.quit, &sub), nullptr);

    MenuItemDef* item = nullptr;
    // The returned entry serves only as the position for the next call; the menu item comes back
    // through the last argument. At the end of the toolbar the call returns null and also sets
    // item to null, so the last item does not linger.
    void* entry = xi_menu_next_toolbar_entry(&t.instance, nullptr, &item);
    EXPECT_EQ(item, &t.open);
    entry = xi_menu_next_toolbar_entry(&t.instance, entry, &item);
    EXPECT_EQ(item, &t.quit);
    EXPECT_EQ(xi_menu_next_toolbar_entry(&t.instance, entry, &item), nullptr);
    EXPECT_EQ(item, nullptr);
}

// Entries pushed on the scopes through the menu manager; each shows its own
// installation.
class XiMenuScopes : public ::testing::Test {
protected:
    // The menu calls go through the installed hook, so the manager is put in place first and the
    // former hook is kept for TearDown. The two InstalledMenu entries point at different
    // instances, which lets the test tell the scopes apart by address.
    void SetUp() override {
        previous_ = mnu_hook_set(mnu_manager);
        app_.instance = &app_instance_;
        system_.instance = &system_instance_;
    }
    // The scopes outlive the fixture, while the pushed entries are its members, so both scopes are
    // emptied before the fixture is destroyed. The former hook goes back last, after the calls
    // that need the manager.
    void TearDown() override {
        while (mnu_scope_top_get(MNS_APPLIC) != nullptr) mnu_scope_pop(MNS_APPLIC);
        while (mnu_scope_top_get(MNS_SYSTEM) != nullptr) mnu_scope_pop(MNS_SYSTEM);
        // The key toggles the switch, so it is pressed only when the switch is on; pressing it
        // unconditionally would turn it on for the tests that follow.
        if (mnu_sysmenu_switch() != 0) mnu_sysmenu_key(SFTS);
        mnu_hook_set(previous_);
    }
    MenuManagerHook previous_ = nullptr;
    MenuInstance app_instance_{}, system_instance_{};
    InstalledMenu app_{}, system_{};
};

TEST_F(XiMenuScopes, TheApplicationsInstallation) {
    // With nothing pushed on either scope there is no installation to report, whichever argument
    // is given.
    EXPECT_EQ(xi_menu_app_installation(1), nullptr);
    EXPECT_EQ(xi_menu_app_installation(0), nullptr);
    ASSERT_EQ(mnu_scope_push(MNS_SYSTEM, &system_), MNERR_OK);
    // Scope 0 empty: the system bar's.
    EXPECT_EQ(xi_menu_app_installation(1), &system_instance_);
    ASSERT_EQ(mnu_scope_push(MNS_APPLIC, &app_), MNERR_OK);
    EXPECT_EQ(xi_menu_app_installation(1), &app_instance_);
    EXPECT_EQ(xi_menu_app_installation(0), &app_instance_);  // the scope shown
    // The system-menu switch selects scope 2.
    mnu_sysmenu_key(SFTS);
    ASSERT_NE(mnu_sysmenu_switch(), 0);
    // While the switch is on, the system installation is the answer for both arguments, although
    // the application's menu is still pushed.
    EXPECT_EQ(xi_menu_app_installation(1), &system_instance_);
    EXPECT_EQ(xi_menu_app_installation(0), &system_instance_);
}

TEST(XiMenu, ItemProperties) {
    MenuItemDef item{};
    char label[] = "File";
    char tip[] = "Opens a file";
    item.label = label;
    item.tool_tip = tip;
    item.type = MI_ACTION_BTTN;
    // The flags word holds single-bit flags together with a separator style in its low bits, here
    // 3. Reading MNI_SEP_STYLE must give 3 alone, with the active and accelerator bits masked off.
    item.flags = ITEM_FLAG_ACTIVE | ITEM_FLAG_SHOW_ACCEL | 3;
    struct Case {
        const char* what;
        int mnemonic;
        bool with_label;
        int want;
    };
    // A mnemonic is an index into the label and counts only from 0 up to the length minus 1.
    // "File" has 4 characters, so 3 is kept while 4 and 9 become -1, as does a mnemonic on an item
    // without a label.
    const Case mnemonics[] = {
        {"first character", 0, true, 0},          {"last character", 3, true, 3},
        {"at the label's length", 4, true, -1},   {"beyond the label", 9, true, -1},
        {"none", -1, true, -1},                   {"no label", 0, false, -1},
    };
    for (const auto& c : mnemonics) {
        SCOPED_TRACE(c.what);
        item.mnemonic = c.mnemonic;
        item.label = c.with_label ? label : nullptr;
        // The value 99 is in none of the expected results, so an output that was not written fails
        // the check. An unusable mnemonic is not an error: the call still returns 0 and puts -1 in
        // out.
        int out = 99;
        EXPECT_EQ(xi_menu_item_prop(&item, MNI_MNEMONIC, &out), 0);
        EXPECT_EQ(out, c.want);
    }
    // The last row above left the item without a label, so it is restored before the text
    // properties are read.
    item.label = label;
    const char* text = nullptr;
    // The type behind the output pointer depends on the property: texts need a const char*,
    // numbers and flags an int. The caller has to pair them correctly.
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_LABEL, &text), 0);
    EXPECT_STREQ(text, "File");
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_TOOL_TIP, &text), 0);
    EXPECT_STREQ(text, "Opens a file");
    int flag = 0;
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_ACTIVE, &flag), 0);
    EXPECT_NE(flag, 0);
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_INDICATOR, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_SEP_STYLE, &flag), 0);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_TYPE, &flag), 0);
    EXPECT_EQ(flag, MI_ACTION_BTTN);
    // A property that the call does not answer, and a null item, both give -2 as the return value.
    // A flag's value cannot be confused with this, as it travels through the output.
    EXPECT_EQ(xi_menu_item_prop(&item, MNI_NAME, &flag), -2);
    EXPECT_EQ(xi_menu_item_prop(nullptr, MNI_TYPE, &flag), -2);

    MenuDef menu{};
    char title[] = "Main";
    menu.title = title;
    menu.flags = MENU_FLAG_TEAR;
    MenuLink link{};
    link.menu = &menu;
    EXPECT_EQ(xi_menu_prop(&link, MN_TITLE, &text), 0);
    EXPECT_STREQ(text, "Main");
    EXPECT_EQ(xi_menu_prop(&link, MN_TEAR, &flag), 0);
    EXPECT_NE(flag, 0);
    EXPECT_EQ(xi_menu_prop(&link, MN_NAME, &text), -2);
    // A link without a menu fails in the same way as an unknown property, with -2.
    MenuLink orphan{};
    EXPECT_EQ(xi_menu_prop(&orphan, MN_TITLE, &text), -2);
}

// The list is a, hidden, windows, b. ITEM_FLAG_NOT_IN_MENU hides an item unless its type is
// MT_WINDOWS_LIST, so windows counts as shown in spite of the flag.
TEST(XiMenu, ShownItemsAndPositions) {
    MenuDef menu{};
    MenuItemDef a{}, hidden{}, windows{}, b{};
    menu.items = &a;
    a.next = &hidden;
    hidden.next = &windows;
    windows.next = &b;
    hidden.flags = ITEM_FLAG_NOT_IN_MENU;
    windows.flags = ITEM_FLAG_NOT_IN_MENU;
    windows.type = MT_WINDOWS_LIST;
    EXPECT_EQ(xi_menu_item_is_shown(&a), 1);
    EXPECT_EQ(xi_menu_item_is_shown(&hidden), 0);
    EXPECT_EQ(xi_menu_item_is_shown(&windows), 1);
    EXPECT_EQ(xi_menu_item_is_shown(nullptr), 0);
    // With 0 as the last argument only shown items are counted: a is 0, windows 1 and b 2, while
    // the hidden item has no position and gives -1. With 1 the hidden item counts too and takes
    // position 1, so positions from the two modes must not be mixed.
    EXPECT_EQ(xi_menu_item_position(&menu, &a, 0), 0);
    EXPECT_EQ(xi_menu_item_position(&menu, &windows, 0), 1);
    EXPECT_EQ(xi_menu_item_position(&menu, &b, 0), 2);
    EXPECT_EQ(xi_menu_item_position(&menu, &hidden, 0), -1);
    EXPECT_EQ(xi_menu_item_position(&menu, &hidden, 1), 1);
    MenuItemDef stranger{};
    EXPECT_EQ(xi_menu_item_position(&menu, &stranger, 1), -1);

    xi_menu_select_set(&b);
    EXPECT_EQ(mnu_selected_item(), &b);
    // The selection is held by the menu manager as a pointer, and b lives on this test's stack, so
    // it is cleared before the test returns.
    xi_menu_select_set(nullptr);
    EXPECT_EQ(mnu_selected_item(), nullptr);
}

// ---- Colours ---------------------------------------------------------------------------------

TEST(XiColors, AnAttributeAloneGivesBasicColours) {
    PiColorSpec colours;
    // Foreground 4 with HILIGHT, background 1 with B_HILIGHT.
    const uint32_t attribute = 0x4 | HILIGHT | 0x100 | B_HILIGHT;
    // The highlight bits add 8 to the colour number: foreground 4 becomes 12 and background 1
    // becomes 9. No object lends a colour here, so source is null.
    EXPECT_EQ(xi_attr_colors(attribute, &colours), 0);
    EXPECT_EQ(colours.attribute, attribute);
    EXPECT_EQ(colours.foreground.kind, XI_COLOR_BASIC);
    EXPECT_EQ(colours.foreground.index, 12);
    EXPECT_EQ(colours.background.kind, XI_COLOR_BASIC);
    EXPECT_EQ(colours.background.index, 9);
    EXPECT_EQ(colours.source, nullptr);
}

class XiColorsScreen : public ::testing::Test {
protected:
    // The plain field, the named field and the label all lie inside the box, which makes it their
    // possible container. SCR_BOX_COLOURS is set or cleared explicitly, so the result does not
    // depend on the builder's default.
    ScreenRecord* make(bool with_container_colours) {
        ScreenBuilder b("colours", 24, 80);
        b.field("plain", 3, 5, 6).attribute(B_INHERITED | 0x2);
        b.field("named", 4, 5, 6).attr_bytes(83, {1, 'r', 'e', 'd', 0});
        b.box(2, 2, 10, 40).box_flags(BOX_BOX);
        b.label(5, 5, "Total", B_INHERITED | 0x3);
        ScreenRecord* s = stack_.push(b.build());
        if (with_container_colours)
            s->flags |= SCR_BOX_COLOURS;
        else
            s->flags &= ~SCR_BOX_COLOURS;
        return s;
    }
    StackedScreens stack_;
};

// The same inherited background is resolved twice: with SCR_BOX_COLOURS it comes from the box,
// without it from the screen. Kind and source must agree, since source points to a BoxObject in
// one case and to a ScreenRecord in the other. The foreground is not inherited and stays basic
// colour 2.
TEST_F(XiColorsScreen, AnInheritedBackgroundComesFromTheContainerOrTheScreen) {
    for (const bool container : {true, false}) {
        SCOPED_TRACE(container ? "with a container" : "without");
        ScreenRecord* s = make(container);
        BoxObject* box = nth_box(s, BOX_BOX, 0);
        const int want_kind = container ? XI_COLOR_FROM_CONTAINER : XI_COLOR_FROM_SCREEN;
        // The two branches have unrelated pointer types, so both are cast to void* to give the
        // conditional one type.
        void* want_source = container ? static_cast<void*>(box) : static_cast<void*>(s);
        PiColorSpec colours;
        for (const int whole : {1, 0}) {
            EXPECT_EQ(xi_elem_colors(s->elements[0], &colours, whole), 0);
            EXPECT_EQ(colours.background.kind, want_kind);
            EXPECT_EQ(colours.source, want_source);
            EXPECT_EQ(colours.foreground.kind, XI_COLOR_BASIC);
            EXPECT_EQ(colours.foreground.index, 2);
        }
        EXPECT_EQ(xi_label_colors(s->texts, &colours), 0);
        EXPECT_EQ(colours.background.kind, want_kind);
        EXPECT_EQ(colours.source, want_source);
        stack_.pop();
    }
}

TEST_F(XiColorsScreen, NamedColoursAndFailures) {
    ScreenRecord* s = make(false);
    PiColorSpec colours;
    // Foreground and background are classified separately: the name "red" applies to the
    // foreground only, and the background stays basic.
    EXPECT_EQ(xi_elem_colors(s->elements[1], &colours, 1), 0);
    EXPECT_EQ(colours.foreground.kind, XI_COLOR_NAMED);
    EXPECT_STREQ(colours.foreground.text, "red");
    EXPECT_EQ(colours.background.kind, XI_COLOR_BASIC);

    EXPECT_EQ(xi_screen_colors(s, &colours), 0);
    EXPECT_EQ(colours.foreground.kind, XI_COLOR_BASIC);
    // A null object gives -1 from the element, label, box and screen calls alike, while a real
    // object gives 0.
    EXPECT_EQ(xi_elem_colors(nullptr, &colours, 1), -1);
    EXPECT_EQ(xi_label_colors(nullptr, &colours), -1);
    EXPECT_EQ(xi_box_colors(nullptr, &colours), -1);
    EXPECT_EQ(xi_screen_colors(nullptr, &colours), -1);
    EXPECT_EQ(xi_box_colors(nth_box(s, BOX_BOX, 0), &colours), 0);
}

TEST(XiColors, ANamedValueWithoutANameIsBasic) {
    PiColorSpec colours{};
    colours.attribute = 0x5;
    xi_colors_classify(CLR_TYPE_NAMED, "", 0, nullptr, &colours);
    EXPECT_EQ(colours.foreground.kind, XI_COLOR_BASIC);
    EXPECT_EQ(colours.background.kind, XI_COLOR_BASIC);
}

// ---- Presentation extensions ----------------------------------------------------------------

struct PiRecordStandIn {
    // The ExtRecord comes first, so its address is also the address of the whole record; code that
    // is handed the ExtRecord can reach the data behind it.
    ExtRecord ext;
    int payload;
};

// Returns a zeroed record with just the number set. The record is attached by address, so it must
// be stored in its final variable before it is attached.
PiRecordStandIn record_of(int number) {
    PiRecordStandIn r{};
    r.ext.number = static_cast<int16_t>(number);
    return r;
}

TEST(XiExtensions, AttachFindDetachOnScreenObjects) {
    StackedScreens stack;
    ScreenBuilder b("ext", 24, 80);
    b.field("f", 1, 1, 5).label(3, 1, "lbl").box(5, 1, 8, 20).box_flags(BOX_BOX);
    ScreenRecord* s = stack.push(b.build());
    ASSERT_NE(s, nullptr);
    FieldRecord* field = s->elements[0]->field;
    TextArea* label = s->texts;
    BoxObject* box = nth_box(s, BOX_BOX, 0);
    // These records are declared after stack and so are destroyed before it. They have to be
    // detached before the test ends, or the screen would be torn down while still pointing at dead
    // records.
    PiRecordStandIn field_rec = record_of(EXT_PRESENTATION), screen_rec = record_of(EXT_PRESENTATION);
    PiRecordStandIn label_rec = record_of(EXT_PRESENTATION), graph_rec = record_of(EXT_PRESENTATION);

    xi_ext_attach_field(field, &field_rec.ext);
    xi_ext_attach_screen(s, &screen_rec.ext);
    xi_ext_attach_label(label, &label_rec.ext);
    xi_ext_attach_graph(box, &graph_rec.ext);
    EXPECT_EQ(xi_ext_find_field(field, EXT_PRESENTATION), &field_rec.ext);
    EXPECT_EQ(xi_ext_find_screen(s, EXT_PRESENTATION), &screen_rec.ext);
    EXPECT_EQ(xi_ext_find_label(label, EXT_PRESENTATION), &label_rec.ext);
    EXPECT_EQ(xi_ext_find_graph(box, EXT_PRESENTATION), &graph_rec.ext);
    // The general lookup takes different kinds of object, here a box and a field, and finds the
    // same records as the calls made for one kind.
    EXPECT_EQ(xi_ext_find_obj(box, EXT_PRESENTATION), &graph_rec.ext);
    EXPECT_EQ(xi_ext_find_obj(field, EXT_PRESENTATION), &field_rec.ext);

    // Detaching unlinks without freeing (the records live on the stack here).
    xi_ext_detach_field(field, &field_rec.ext);
    xi_ext_detach_screen(s, &screen_rec.ext);
    xi_ext_detach_label(label, &label_rec.ext);
    xi_ext_detach_graph(box, &graph_rec.ext);
    xi_ext_detach_graph(box, nullptr);
    EXPECT_EQ(xi_ext_find_field(field, EXT_PRESENTATION), nullptr);
    EXPECT_EQ(xi_ext_find_screen(s, EXT_PRESENTATION), nullptr);
    EXPECT_EQ(xi_ext_find_label(label, EXT_PRESENTATION), nullptr);
    EXPECT_EQ(xi_ext_find_graph(box, EXT_PRESENTATION), nullptr);
    EXPECT_EQ(xi_ext_find_obj(nullptr, EXT_PRESENTATION), nullptr);
}

// The menu link, the instance and the binding each hold a record with the same number, and each
// lookup must return its own. A number that was not attached gives null, and so does sub_link,
// whose owner has a record but which has none itself.
TEST(XiExtensions, AttachFindDetachOnMenuRecords) {
    MenuTree t;
    PiRecordStandIn menu_rec = record_of(EXT_PRESENTATION), root_rec = record_of(EXT_PRESENTATION);
    PiRecordStandIn binding_rec = record_of(EXT_PRESENTATION);
    xi_ext_attach_menu(&t.root, &menu_rec.ext);
    xi_ext_attach_installation(&t.instance, &root_rec.ext);
    xi_ext_attach_installation(&t.binding, &binding_rec.ext);
    EXPECT_EQ(xi_ext_find_menu(&t.root, EXT_PRESENTATION), &menu_rec.ext);
    EXPECT_EQ(xi_ext_find_menu(&t.root, 5), nullptr);
    EXPECT_EQ(xi_ext_find_installation(&t.instance, EXT_PRESENTATION), &root_rec.ext);
    EXPECT_EQ(xi_ext_find_installation(&t.binding, EXT_PRESENTATION), &binding_rec.ext);
    EXPECT_EQ(xi_ext_find_menu(&t.sub_link, EXT_PRESENTATION), nullptr);

    // Detaching a record of another number leaves the word alone.
    PiRecordStandIn other = record_of(9);
    xi_ext_detach_menu(&t.root, &other.ext);
    EXPECT_EQ(xi_ext_find_menu(&t.root, EXT_PRESENTATION), &menu_rec.ext);
    // The records and the tree are both local to the test, so the records are unlinked here and
    // nothing is left for a menu call to free.
    xi_ext_detach_menu(&t.root, &menu_rec.ext);
    xi_ext_detach_installation(&t.instance, &root_rec.ext);
    xi_ext_detach_installation(&t.binding, &binding_rec.ext);
    EXPECT_EQ(xi_ext_find_menu(&t.root, EXT_PRESENTATION), nullptr);
    EXPECT_EQ(xi_ext_find_installation(&t.instance, EXT_PRESENTATION), nullptr);
    EXPECT_EQ(xi_ext_find_installation(&t.binding, EXT_PRESENTATION), nullptr);
}

TEST(XiExtensions, AMenuItemsRecordGoesWithTheItem) {
    // The menu manager frees an item's record with the item: made here the
    // way the layer makes its records, it is not freed by the test.
    MenuScript* script = mnu_script_new("x");
    ASSERT_NE(script, nullptr);
    MenuDef* menu = mnu_menu_append(script, 0);
    ASSERT_NE(menu, nullptr);
    MenuItemDef* item = mnu_item_append(menu, MI_ACTION_BTTN, 0);
    ASSERT_NE(item, nullptr);
    // The size passed is that of the whole record, header and payload, not just of ExtRecord.
    ExtRecord* record = ext_new(EXT_PRESENTATION, sizeof(PiRecordStandIn));
    ASSERT_NE(record, nullptr);
    xi_ext_attach_menu_item(item, record);
    EXPECT_EQ(xi_ext_find_menu_item(item, EXT_PRESENTATION), record);
    EXPECT_EQ(xi_ext_find_menu_item(item, 7), nullptr);
    // The item is made the selected one so that freeing the script also has to clear the
    // selection; otherwise the manager would keep a pointer to freed memory. After the free, menu,
    // item and record must not be touched.
    xi_menu_select_set(item);
    mnu_script_free(script);  // under the sanitizers: nothing leaks
    EXPECT_EQ(mnu_selected_item(), nullptr);
}

}  // namespace
