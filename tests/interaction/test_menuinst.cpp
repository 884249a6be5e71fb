// Menu installation: the instance tree of each installation, toolbar lists,
// what the presentation layer is told, the menu of a pop-up request and the
// screen bar after the window stack changed.
#include <cstdlib>
#include <string>
#include <vector>

#include "interaction/menuapi.h"
#include "interaction/menuinst.h"
#include "interaction/mouse.h"
#include "pi/pihooks.h"
#include "screens/screenrec.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "support/scriptterm.h"
#include "test_menu_support.h"

namespace {

using menu_test::MenuManagerTest;

// A recording control hook for every menu notice, whatever its data.
struct AnyNotice {
    int operation;
    int value;
    void* data;
};
// The hook is a plain function with no context argument, so what it records has to live in static
// storage. The list therefore outlives a single test, and the fixture empties it both before and
// after a test.
std::vector<AnyNotice>& any_notices() {
    static std::vector<AnyNotice> list;
    return list;
}
int record_any(int operation, int value, void* data) {
    any_notices().push_back({operation, value, data});
    return 0;
}
// Counts the recorded notices of one operation, whatever scope or data they carry. Tests that
// expect a fixed number clear the list first, or set the hook late, so that earlier calls do not
// add to it.
int count_of(int operation) {
    int n = 0;
    for (const AnyNotice& a : any_notices()) n += a.operation == operation ? 1 : 0;
    return n;
}

// Fixture for tests that install menus. Its helpers build menus in the application script "s" and
// then read the manager's own lists (links, bindings, toolbar entries) directly, because the
// application interface returns just error codes and property values.
class MenuInstall : public MenuManagerTest {
protected:
    // Installing needs a current screen; field pop-ups a current field.
    void SetUp() override {
        MenuManagerTest::SetUp();
        any_notices().clear();
        // The argument true asks for a screen with a current field. Without that field, an
        // installation in scope MNS_FIELD would be refused with MNERR_LOCATION.
        open_screen(true);
    }
    void TearDown() override {
        // The base tear-down goes first, so that a notice recorded while it runs is cleared as
        // well and cannot be counted by the next test.
        MenuManagerTest::TearDown();
        any_notices().clear();
    }

    // Appends an item: number 99 lies beyond the items these menus hold, and such a number
    // appends. Items therefore stand in the order of the calls, which the toolbar test relies on.
    // A failed ASSERT here leaves the helper but not the calling test, so the test goes on with an
    // incomplete tree.
    static void item(const char* menu, const char* name, int type, const char* submenu = nullptr) {
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", menu, 99, type, name), MNERR_OK);
        if (submenu != nullptr) {
            ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu, name, MNI_SUBMENU, 0, submenu), MNERR_OK);
        }
    }
    // The order is set before the placement, so the item already has its final order when
    // DISPLAY_BOTH puts it on the toolbar as well as in the menu.
    static void on_toolbar(const char* menu, const char* name, int order) {
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu, name, MNI_ORDER, order, nullptr), MNERR_OK);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu, name, MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr), MNERR_OK);
    }
    // The bar "bar" with the submenus "file" and "loop" (which names itself).
    static void build_tree() {
        for (const char* m : {"bar", "file", "loop"}) ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", m), MNERR_OK);
        item("bar", "file", MI_SUBMENU, "file");
        item("bar", "loop", MI_SUBMENU, "loop");
        item("file", "open", MI_ACTION_BTTN);
        // This item closes a cycle: "loop" opens "loop". An installation that followed submenu
        // names without a stop would not end here.
        item("loop", "again", MI_SUBMENU, "loop");
    }
    // Looks in the first application script and no further. New scripts go to the head of the
    // list, so this finds the menus of "s" just as long as a test creates no other application
    // script after it.
    static MenuDef* menu(const char* name) { return mnu_menu_find(mnu_applic_scripts(), name); }
    static MenuItemDef* item_of(const char* m, const char* name) { return mnu_item_find(menu(m), name); }
    // Counts the places where a menu is open in installed trees, not the number of installations.
    // One installation can hold two links of a menu when two items of the bar lead to it; an item
    // that leads back into its own menu adds none.
    static int links_of(const MenuDef* m) {
        int n = 0;
        for (const MenuLink* l = m->links; l != nullptr; l = l->next) ++n;
        return n;
    }
    // Gives the item names in the order of the instance's toolbar list. An empty scope and an
    // entry without an instance both give an empty result, so a test that expects no names must
    // make sure by itself that the installation succeeded.
    static std::vector<std::string> toolbar(int scope) {
        std::vector<std::string> names;
        const InstalledMenu* top = mnu_scope_top(scope);
        if (top == nullptr || top->instance == nullptr) return names;
        for (const ToolbarEntry* e = top->instance->toolbar; e != nullptr; e = e->next) names.emplace_back(e->item->name);
        return names;
    }
};

TEST_F(MenuInstall, EachInstallationBindsItsTreeAndARepeatedMenuOnce) {
    build_tree();
    // The hook is set before the installation, because the notice is sent during the call and
    // could not be recorded afterwards.
    xi_set_control_hook(record_any);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    const InstalledMenu* top = mnu_scope_top(MNS_APPLIC);
    ASSERT_NE(top->instance, nullptr);
    const MenuInstance* instance = top->instance;
    EXPECT_EQ(instance->zero, nullptr);
    EXPECT_EQ(instance->scope, MNS_APPLIC);
    ASSERT_NE(instance->root, nullptr);
    EXPECT_EQ(instance->root->menu, menu("bar"));
    EXPECT_EQ(mni_link_instance(instance->root), instance);

    // "file" opens through its binding; "loop" is entered once, and its item
    // that names it again has a binding without a link.
    const MenuItemBinding* file = item_of("bar", "file")->bindings;
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->submenu, nullptr);
    EXPECT_EQ(file->submenu->menu, menu("file"));
    EXPECT_EQ(file->parent, instance->root);
    EXPECT_EQ(mni_link_instance(file->submenu), instance);
    const MenuItemBinding* again = item_of("loop", "again")->bindings;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->submenu, nullptr);
    EXPECT_EQ(links_of(menu("loop")), 1);

    // The presentation layer heard of the installation with its instance.
    ASSERT_EQ(count_of(MNU_CTL_INSTALLED), 1);
    for (const AnyNotice& a : any_notices()) {
        // The data pointer has a different type for other operations, so the cast below holds just
        // for MNU_CTL_INSTALLED and the rest must be skipped first.
        if (a.operation != MNU_CTL_INSTALLED) continue;
        EXPECT_EQ(a.value, MNS_APPLIC);
        EXPECT_EQ(static_cast<MenuInstallNotice*>(a.data)->instance, instance);
    }

    // A second installation of the same bar has a tree of its own.
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "s", "bar"), MNERR_OK);
    EXPECT_EQ(links_of(menu("bar")), 2);
    EXPECT_EQ(links_of(menu("file")), 2);
    EXPECT_NE(mnu_scope_top(MNS_OVERRIDE)->instance->sequence, instance->sequence);
}

TEST_F(MenuInstall, RemovingFreesTheTreeAndTellsEachLinkAndTheInstance) {
    build_tree();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    // Set after the installation, so that the counts below hold just what the removal sends.
    xi_set_control_hook(record_any);
    ASSERT_EQ(sm_menu_remove(MNS_APPLIC), MNERR_OK);
    // The tree has four items that could open something, yet three links: the item "again" has a
    // binding without a link, so there is nothing to free or tell for it.
    EXPECT_EQ(count_of(MNU_CTL_LINK_FREED), 3);  // bar, file, loop
    EXPECT_EQ(count_of(MNU_CTL_INSTANCE_FREED), 1);
    for (const char* m : {"bar", "file", "loop"}) EXPECT_EQ(links_of(menu(m)), 0) << m;
    // Bindings hang on the items, and the items outlive the installation. They must be taken off
    // here, the one without a link included, or the items would keep pointers into a freed tree.
    EXPECT_EQ(item_of("bar", "file")->bindings, nullptr);
    EXPECT_EQ(item_of("loop", "again")->bindings, nullptr);
}

TEST_F(MenuInstall, DeletingAShownMenuCutsItFromEveryInstallation) {
    build_tree();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    mnu_scope_top(MNS_APPLIC)->flags &= ~INSTALLED_CHANGED;
    xi_set_control_hook(record_any);
    // "file" is open in one place of one installation, so one notice is expected. The item on the
    // bar that names it stays, and so does its binding; just the link to the submenu is cleared.
    ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "s", "file"), MNERR_OK);
    EXPECT_EQ(count_of(MNU_CTL_MENU_FREED), 1);
    const MenuItemBinding* file = item_of("bar", "file")->bindings;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->submenu, nullptr);
    // Deleting the installed menu itself takes the installation away.
    ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "s", "bar"), MNERR_OK);
    EXPECT_EQ(mnu_scope_top(MNS_APPLIC), nullptr);
    // The menu "loop" itself was not deleted and is still in the script. Its link went because the
    // tree that held it was freed with the installation of "bar".
    EXPECT_EQ(links_of(menu("loop")), 0);
    // Unloading the script with an installation of it leaves nothing behind.
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "bar"), MNERR_OK);
    item("bar", "loop", MI_SUBMENU, "loop");
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "s", "bar"), MNERR_OK);
    ASSERT_EQ(sm_mnscript_unload(MNL_APPLIC, "s"), MNERR_OK);
    EXPECT_EQ(mnu_scope_top(MNS_SYSTEM), nullptr);
}

// The places are the item numbers on the way down from the bar. The bar has "file" 0, "loop" 1 and
// "print" 2; the pull-down "file" has "open" 0 and "save" 1. "save" comes first with order 10, and
// the two items of order 20 are settled by their places.
TEST_F(MenuInstall, ToolbarItemsSortByOrderThenByTheirPlaceInTheTree) {
    build_tree();
    item("bar", "print", MI_ACTION_BTTN);
    item("file", "save", MI_ACTION_BTTN);
    on_toolbar("bar", "print", 20);   // order 20, on the bar
    on_toolbar("file", "save", 10);   // order 10, in the pull-down
    on_toolbar("file", "open", 20);   // order 20, in the pull-down
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    // Equal orders: "open" (bar item 0, then item 0) stands before "print" (bar item 2).
    EXPECT_EQ(toolbar(MNS_APPLIC), (std::vector<std::string>{"save", "open", "print"}));

    // A changed order takes its new place; a cleared placement leaves; a new one joins.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "file", "save", MNI_ORDER, 30, nullptr), MNERR_OK);
    EXPECT_EQ(toolbar(MNS_APPLIC), (std::vector<std::string>{"open", "print", "save"}));
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "print", MNI_DISPLAY_ON, DISPLAY_MENU, nullptr), MNERR_OK);
    EXPECT_EQ(toolbar(MNS_APPLIC), (std::vector<std::string>{"open", "save"}));
    // "print" kept its order 20 while it was off the toolbar. On its return it ties with "open"
    // again and goes behind it by its place, and before "save" with 30, so it is not simply
    // appended.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "print", MNI_DISPLAY_ON, DISPLAY_TOOL, nullptr), MNERR_OK);
    EXPECT_EQ(toolbar(MNS_APPLIC), (std::vector<std::string>{"open", "print", "save"}));
    // A deleted item leaves the toolbar.
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "file", "open"), MNERR_OK);
    EXPECT_EQ(toolbar(MNS_APPLIC), (std::vector<std::string>{"print", "save"}));
}

// Each scope searches only the locations it allows, field before screen
// before application, and the presentation layer hears of every installation
// but those of the two pop-up scopes.
TEST_F(MenuInstall, EachScopeSearchesItsLocationsInTurn) {
    ScreenRecord* form = scr_window_stack().current;
    // The screen and field locations need a holder before a menu can be created there; without one
    // sm_menu_create answers MNERR_LOCATION.
    ASSERT_EQ(mnu_holder_attach(&form->header), MNERR_OK);
    ASSERT_EQ(mnu_holder_attach(&form->current_element->field->header), MNERR_OK);
    // The same script and menu names exist at three locations, and the title holds the location's
    // number. A title read from the installed menu thus shows which of the three was found.
    for (int location : {MNL_APPLIC, MNL_SCREEN, MNL_FIELD}) {
        ASSERT_EQ(sm_menu_create(location, "s", "m"), MNERR_OK);
        ASSERT_EQ(sm_menu_change(location, "s", "m", MN_TITLE, 0, std::to_string(location).c_str()), MNERR_OK);
    }
    // This script exists at the field alone, so a scope that does not search the field must fail
    // to find it.
    ASSERT_EQ(sm_menu_create(MNL_FIELD, "f", "only"), MNERR_OK);
    xi_set_control_hook(record_any);
    struct Case {
        const char* what;
        int scope;
        // The locations the caller allows. The scope narrows them further: a screen bar looks at
        // the screen and the application, so with MNL_APPLIC the screen's menu is passed over, and
        // with MNL_FIELD no location remains.
        int mask;
        const char* script;
        const char* menu;
        int want;
        int location;  // where the installed menu was found
        bool told;
    };
    // The two errors mean different things. MNERR_SCRIPT says that locations were searched and
    // none had the script; MNERR_LOCATION says that scope and mask together left no location to
    // search.
    const Case cases[] = {
        {"the application bar: the application only", MNS_APPLIC, MNL_ANY, "s", "m", MNERR_OK, MNL_APPLIC, true},
        {"the system bar: the application only", MNS_SYSTEM, MNL_ANY, "s", "m", MNERR_OK, MNL_APPLIC, true},
        {"the override bar: the application only", MNS_OVERRIDE, MNL_ANY, "s", "m", MNERR_OK, MNL_APPLIC, true},
        {"the screen bar: the screen first", MNS_SCREEN, MNL_ANY, "s", "m", MNERR_OK, MNL_SCREEN, true},
        {"the screen bar without the screen in the mask", MNS_SCREEN, MNL_APPLIC, "s", "m", MNERR_OK, MNL_APPLIC,
         true},
        {"the screen pop-up: the screen first", MNS_SCRN_POPUP, MNL_ANY, "s", "m", MNERR_OK, MNL_SCREEN, false},
        {"the field pop-up: the field first", MNS_FIELD, MNL_ANY, "s", "m", MNERR_OK, MNL_FIELD, false},
        {"the field pop-up, by menu name alone", MNS_FIELD, MNL_ANY, nullptr, "only", MNERR_OK, MNL_FIELD, false},
        {"a field script is no bar's", MNS_APPLIC, MNL_ANY, "f", "only", MNERR_SCRIPT, 0, false},
        {"nor the screen bar's", MNS_SCREEN, MNL_ANY, "f", "only", MNERR_SCRIPT, 0, false},
        {"a mask that leaves nothing", MNS_SCREEN, MNL_FIELD, "s", "m", MNERR_LOCATION, 0, false},
    };
    // Nothing is removed between the rows, so later ones find a scope occupied. An installation
    // first takes away the old entry of these scopes, which is why a refused row ends with an
    // empty scope: "a field script is no bar's" drops the application bar that the first row
    // installed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        any_notices().clear();
        EXPECT_EQ(sm_menu_install(c.scope, c.mask, c.script, c.menu), c.want);
        EXPECT_EQ(count_of(MNU_CTL_INSTALLED), c.told ? 1 : 0);
        const InstalledMenu* top = mnu_scope_top(c.scope);
        if (c.want != MNERR_OK) {
            EXPECT_EQ(top, nullptr);
            continue;
        }
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->location, c.location);
        // The row without a script name installs "only", which was given no title, so there is no
        // title to compare.
        if (c.script != nullptr) {
            EXPECT_STREQ(top->menu->title, std::to_string(c.location).c_str());
        }
    }
}

TEST_F(MenuInstall, FieldPopUpsHaveNoToolbar) {
    build_tree();
    on_toolbar("file", "open", 1);
    ASSERT_EQ(sm_menu_install(MNS_FIELD, MNL_ANY, "s", "bar"), MNERR_OK);
    EXPECT_TRUE(toolbar(MNS_FIELD).empty());
    // A placement changed while the pop-up is installed takes another way than one present at
    // installation. It must not start a toolbar for this scope either.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "loop", MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr), MNERR_OK);
    EXPECT_TRUE(toolbar(MNS_FIELD).empty());
}

TEST_F(MenuInstall, AChangedSubmenuNameIsBoundAgain) {
    build_tree();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    // The bar stays installed while its item gets another submenu name, so the tree has to be
    // rebuilt below that item.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "file", MNI_SUBMENU, 0, "loop"), MNERR_OK);
    const MenuItemBinding* b = item_of("bar", "file")->bindings;
    ASSERT_NE(b, nullptr);
    // The old binding was replaced. Had the new one been added beside it, the item would stand
    // twice in the same tree.
    EXPECT_EQ(b->next, nullptr);
    ASSERT_NE(b->submenu, nullptr);
    EXPECT_EQ(b->submenu->menu, menu("loop"));
    EXPECT_EQ(links_of(menu("file")), 0);
    // One link comes through the item "file" and one through the item "loop". The item "again"
    // adds none below either, as it leads back into the menu it is in.
    EXPECT_EQ(links_of(menu("loop")), 2);
}

TEST_F(MenuInstall, AcceleratorsAreFoundThroughTheInstalledTree) {
    build_tree();
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "file", "open", MNI_ACCEL, PF4, nullptr), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "file", "open", MNI_CONTROL, 0, "^open"), MNERR_OK);
    // Nothing installed: the key passes.
    EXPECT_EQ(mnu_accel_key(PF4), PF4);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    // The key is looked up through the whole tree, the pull-down included: "open" is not on the
    // bar itself. The caller gets XCTL in place of PF4.
    EXPECT_EQ(mnu_accel_key(PF4), XCTL);
    // The search must leave no visited mark behind, or a later search could take the item for one
    // already seen.
    EXPECT_EQ(item_of("file", "open")->work & ITEM_WORK_VISITED, 0u);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "file", "open", MNI_ACCEL_ACTIVE, 0, nullptr), MNERR_OK);
    EXPECT_EQ(mnu_accel_key(PF4), PF4);
    // The accelerator is switched on again first, so that the next result comes from the bar item
    // alone. With "file" inactive its pull-down cannot be opened, and the accelerators below it
    // rest too, although "open" itself is active.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "file", "open", MNI_ACCEL_ACTIVE, 1, nullptr), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "file", MNI_ACTIVE, 0, nullptr), MNERR_OK);
    EXPECT_EQ(mnu_accel_key(PF4), PF4);
}

// A key read goes through the accelerators of the menu bar; on a dialog
// window outside edit mode only when the bar shown at screen level is the
// dialog's own.
TEST_F(MenuInstall, ADialogTakesAcceleratorsOnlyFromItsOwnBar) {
    build_tree();
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "file", "open", MNI_ACCEL, PF4, nullptr), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "file", "open", MNI_CONTROL, 0, "^open"), MNERR_OK);
    struct Case {
        const char* what;
        bool dialog;
        bool edit_mode;
        int scope;  // where the bar is installed
        int want;
    };
    // The second and third rows differ just in the scope: the same bar is ignored as the
    // application's and used as the screen's. The last row shows that edit mode lifts the
    // restriction.
    const Case cases[] = {
        {"a form and the application's bar", false, false, MNS_APPLIC, XCTL},
        {"a dialog and the application's bar", true, false, MNS_APPLIC, PF4},
        {"a dialog and its own bar", true, false, MNS_SCREEN, XCTL},
        {"a dialog in edit mode and the application's bar", true, true, MNS_APPLIC, XCTL},
    };
    ScreenRecord* s = scr_window_stack().current;
    ost_test::ScriptTerminal term;
    term.install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one screen record, so both flags are set or cleared in each row; a flag
        // left from the row before would change the case.
        if (c.dialog) s->flags |= SCR_DIALOG;
        else s->flags &= ~SCR_DIALOG;
        if (c.edit_mode) s->flags |= SCR_EDIT_MODE;
        else s->flags &= ~SCR_EDIT_MODE;
        ASSERT_EQ(sm_menu_install(c.scope, MNL_APPLIC, "s", "bar"), MNERR_OK);
        term.key(PF4);
        EXPECT_EQ(sm_getkey(), c.want);
        // The bar is taken away before the next row. Otherwise the application's bar could still
        // be installed when the dialog's own is tried.
        ASSERT_EQ(sm_menu_remove(c.scope), MNERR_OK);
    }
    term.uninstall();
    s->flags &= ~(SCR_DIALOG | SCR_EDIT_MODE);
}

TEST_F(MenuInstall, APopUpRequestOpensTheFieldsThenTheScreensThenTheBarsMenu) {
    for (const char* m : {"bar", "field_pop", "screen_pop"}) ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", m), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    ost_test::ScreenBuilder b("form", 10, 40);
    b.field("first", 1, 1, 8).attr(25, "field_pop").field("second", 2, 1, 8);
    screen_ = b.build();
    ScreenRecord* s = screen_.get();
    s->current_element = s->elements[0];
    // The screen was built by hand and not opened, so the window stack has to be told about it,
    // and about its current field, before the first request.
    scr_window_stack().current = s;

    // The request was made on the field: its menu, installed in scope 3.
    mouse_last_event().element = s->elements[0];
    InstalledMenu* menu = mnu_current_menu_get();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->menu, mnu_menu_find(mnu_applic_scripts(), "field_pop"));
    EXPECT_EQ(mnu_scope_top(MNS_FIELD), menu);
    // Asked again, the field's own entry answers.
    EXPECT_EQ(mnu_current_menu_get(), menu);

    // Elsewhere on the screen: the screen's own pop-up (scope 5).
    mouse_last_event().element = s->elements[1];
    // The second field names no menu and no screen pop-up is installed yet, so the request falls
    // through to the application bar. The same request finds "screen_pop" once that is installed.
    EXPECT_EQ(mnu_current_menu_get(), mnu_scope_top(MNS_APPLIC));
    ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "screen_pop"), MNERR_OK);
    menu = mnu_current_menu_get();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->menu, mnu_menu_find(mnu_applic_scripts(), "screen_pop"));
    EXPECT_EQ(mnu_scope_top(MNS_SCRN_POPUP), menu);

    // In edit mode, only the bar's menu.
    s->flags |= SCR_EDIT_MODE;
    menu = mnu_current_menu_get();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, mnu_scope_top(MNS_APPLIC));
    s->flags &= ~SCR_EDIT_MODE;
    // The event record is global and points at an element of this test's screen, which does not
    // outlive the test.
    mouse_last_event() = MouseLastEvent{};
}

TEST_F(MenuInstall, TheScreenBarFollowsTheTopmostScreenThatHasOne) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "lower_bar"), MNERR_OK);
    ost_test::StackedScreens stack;
    ScreenRecord* lower = stack.push(ost_test::ScreenBuilder("lower", 10, 40).build());
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "lower_bar"), MNERR_OK);
    InstalledMenu* own = mnu_scope_top(MNS_SCREEN);
    ASSERT_NE(own, nullptr);
    // A window without a bar of its own opens above: the lower screen's stays.
    stack.push(ost_test::ScreenBuilder("upper", 5, 20).build());
    // The restore looks for a bar from the top of the stack down. "upper" has none, so the entry
    // of "lower" must remain the very same object, not a copy installed again.
    ASSERT_EQ(mnu_screen_menu_restore(), MNERR_OK);
    EXPECT_EQ(mnu_scope_top(MNS_SCREEN), own);
    EXPECT_EQ(mnu_shown_scope(), MNS_SCREEN);
    (void)lower;
}

TEST_F(MenuInstall, FieldMenusGoWhenTheScreenCloses) {
    build_tree();
    ScreenRecord* s = scr_current();
    // The load is refused, but the step is not idle: creating a menu at the field needs a holder
    // there, and this test makes no mnu_holder_attach call of its own.
    ASSERT_EQ(sm_mnscript_load(MNL_FIELD, "no_such_file"), MNERR_SCRIPT);
    ASSERT_EQ(sm_menu_create(MNL_FIELD, "fs", "fm"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_FIELD, MNL_FIELD, "fs", "fm"), MNERR_OK);
    ASSERT_NE(mnu_scope_top(MNS_FIELD), nullptr);
    // Called directly with the screen still open, so the result comes from this function and not
    // from closing the screen. It takes both the installed entry and the field's scripts, and the
    // read below then fails with -1.
    mnu_field_menus_remove(s);
    EXPECT_EQ(mnu_scope_top(MNS_FIELD), nullptr);
    EXPECT_EQ(sm_menu_get_int(MNL_FIELD, "fs", "fm", MN_NUM_ITEMS), -1);
}

// The runtime's own scripts, built from data/menus, load and hold the menus
// and items that the runtime and its neighbours name.
TEST_F(MenuInstall, TheRuntimesOwnScriptsHoldWhatTheRuntimeNames) {
    // The directory comes from the environment, so the test fails at once when OST_BASE_DIR is not
    // set.
    const char* base = std::getenv("OST_BASE_DIR");
    ASSERT_NE(base, nullptr);
    const std::string dir = std::string(base) + "/menus/";
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, (dir + "smsysmen.mnu").c_str()), MNERR_OK);
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, (dir + "smoptmen.mnu").c_str()), MNERR_OK);
    const struct {
        const char* menu;
        const char* item;
    } names[] = {{"sm_main_menu", "sm_options"},      {"sm_main_menu", "sm_database"},
                 {"sm_main_menu", "sm_transaction"},  {"sm_viewport_menu", "sm_vp_move"},
                 {"sm_viewport_menu", "sm_vp_offset"}, {"sm_viewport_menu", "sm_vp_resize"},
                 {"sm_viewport_menu", "sm_vp_next"},  {"sm_win_size_menu", "sm_wsz_move"},
                 {"sm_win_size_menu", "sm_wsz_resize"}, {"sm_win_size_menu", "sm_wsz_offset"},
                 {"sm_win_size_menu", "sm_wsz_next"}, {"sm_dbi_menu", "sm_db_connect"},
                 {"sm_dbi_menu", "sm_db_disconnect"}, {"sm_dbi_menu", "sm_db_trace_on"},
                 {"sm_dbi_menu", "sm_db_trace_off"},  {"sm_options_menu", "sm_opt_sys"}};
    for (const auto& n : names) {
        SCOPED_TRACE(std::string(n.menu) + " " + n.item);
        // No script name is given, so the loaded scripts are searched in turn. A failed read gives
        // -1, so a type above 0 proves that both the menu and the item exist.
        EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, nullptr, n.menu, n.item, MNI_TYPE) > 0, true);
    }
    // The database and transaction items wait to be enabled.
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, nullptr, "sm_main_menu", "sm_database", MNI_ACTIVE), 0);
    // The system bar installs with its submenus bound.
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, nullptr, "sm_main_menu"), MNERR_OK);
    const MenuItemBinding* options =
        mnu_item_find(mnu_scope_top(MNS_SYSTEM)->menu, "sm_options")->bindings;
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->submenu, nullptr);
    EXPECT_STREQ(options->submenu->menu->name, "sm_options_menu");
}

}  // namespace
