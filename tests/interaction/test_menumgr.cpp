// The menu manager through the application interface: loading and unloading
// scripts at their locations, menus and items and their properties, the
// notices the presentation layer hears, and the scopes of installed menus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "pi/pihooks.h"
#include "support/tempdir.h"
#include "test_menu_support.h"

namespace {

using namespace menu_test;
using ost_test::ObjWriter;

// A script file in dir: menu "main" titled by `title` with an action item
// "go", and menu "second".
std::string script_file(const ost_test::TempDir& dir, const std::string& name, const char* title) {
    // The records are read in order: the item record belongs to the menu record before it, so "go"
    // goes into "main", and "second" stays empty. The path that is returned also serves as the
    // script's name in later calls.
    ObjWriter w;
    w.header(MNF_VERSION, OBJ_MENU)
        .record(1, 0, 0, menu_data(0x1900, {str_entry(1, "main"), str_entry(2, title)}))
        .record(2, 0, 1, item_data(MI_ACTION_BTTN, 0, 0, 0x1900, {str_entry(1, "go"), str_entry(6, "Go")}))
        .record(1, 0, 0, menu_data(0x1900, {str_entry(1, "second")}))
        .end();
    return w.write(dir, name);
}

std::string title_of(int location, const char* script, const char* menu) {
    const char* title = sm_menu_get_str(location, script, menu, MN_TITLE);
    return title != nullptr ? title : "(null)";
}

// Tests of whole scripts: how they are loaded, replaced and unloaded, and which location holds
// them.
class MenuScripts : public MenuManagerTest {};

TEST_F(MenuScripts, LoadFindsFilesAndRefusesBadOnes) {
    ost_test::TempDir dir;
    const std::string good = script_file(dir, "good.mnu", "Good");
    // The content is in order apart from the version, 1536, one below the lowest that is accepted.
    // The refusal therefore comes from the version check.
    const std::string old_version =
        dir.write("old.mnu", ObjWriter().header(1536, OBJ_MENU).record(1, 0, 0, menu_data(0, {})).end().bytes());
    // The version is good here, but the menu record ends after three bytes, so the error arises
    // while the record is read.
    const std::string damaged = dir.write(
        "bad.mnu", ObjWriter().header(1537, OBJ_MENU).record(1, 0, 0, ost_test::BeBytes().u16(0).u8(9)).end().bytes());
    // The header is sound but names another kind of object. That counts as no menu script at all,
    // MNERR_SCRIPT, while a menu script with bad content gives MNERR_DATA.
    const std::string zel = dir.write("zel.mnu", ObjWriter().header(1537, OBJ_ZEL).end().bytes());
    const std::string variant = dir.write(
        "kw.mnu", ObjWriter().header(1537, OBJ_MENU, 0, 0, true).record(1, 0, 0, menu_data(0, {})).end().bytes());
    struct Case {
        const char* what;
        std::string file;
        int want;
    };
    // The second row gives the path without ".mnu" and still succeeds, since the file is found
    // once the extension is added. The rows share one manager, so scripts loaded by earlier rows
    // are present while the later ones are refused.
    const Case cases[] = {
        {"a good script", good, MNERR_OK},
        {"the default extension is tried", dir.file("good"), MNERR_OK},
        {"no such file", dir.file("missing.mnu"), MNERR_SCRIPT},
        {"an empty name", "", MNERR_SCRIPT},
        {"a version below 1537", old_version, MNERR_DATA},
        {"a damaged script", damaged, MNERR_DATA},
        {"an object of another kind", zel, MNERR_SCRIPT},
        {"the other form of the file header", variant, MNERR_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, c.file.c_str()), c.want);
        // The result of a call is also kept as the last error. A success has to set it back to
        // MNERR_OK, or the last row would still show the refusal before it.
        EXPECT_EQ(sm_menu_bar_error(), c.want);
    }
    // The table keeps names as std::string, which cannot hold a null pointer, so this case stands
    // apart.
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, nullptr), MNERR_SCRIPT);
    // The refused files that came after it have not disturbed the script loaded first.
    EXPECT_EQ(title_of(MNL_APPLIC, good.c_str(), "main"), "Good");
}

// The new file must be read completely before the old script is given up. The test first puts a
// damaged file under the same name, then a good one, and watches the script and a menu installed
// from it.
TEST_F(MenuScripts, ReloadingReplacesOnlyAfterASuccessfulRead) {
    ost_test::TempDir dir;
    const std::string path = script_file(dir, "s.mnu", "One");
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, path.c_str()), MNERR_OK);
    open_screen(false);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, path.c_str(), "main"), MNERR_OK);
    ASSERT_STREQ(sm_inst_script(MNS_APPLIC), path.c_str());

    // An item record with no menu record before it has nothing to belong to, so the script is
    // damaged although header and version are good.
    dir.write("s.mnu", ObjWriter().header(1537, OBJ_MENU).record(2, 0, 1, item_data(3, 0, 0, 0)).end().bytes());
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, path.c_str()), MNERR_DATA);
    // After the failed read the old title, and the installation made from the old script, are
    // still in place.
    EXPECT_EQ(title_of(MNL_APPLIC, path.c_str(), "main"), "One");
    EXPECT_STREQ(sm_inst_script(MNS_APPLIC), path.c_str());

    script_file(dir, "s.mnu", "Two");
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, path.c_str()), MNERR_OK);
    EXPECT_EQ(title_of(MNL_APPLIC, path.c_str(), "main"), "Two");
    // The list holds one script, so the second load replaced the first and did not put a script of
    // the same name beside it.
    EXPECT_EQ(mnu_applic_scripts()->next, nullptr);
    // The menu installed from the replaced script left its scope.
    EXPECT_EQ(sm_inst_script(MNS_APPLIC), nullptr);
    EXPECT_EQ(mnu_scope_top(MNS_APPLIC), nullptr);
}

TEST_F(MenuScripts, UnloadByNameAndAll) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "a", "m"), MNERR_OK);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "b", "m"), MNERR_OK);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "c", "m"), MNERR_OK);
    EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, "b"), MNERR_OK);
    EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, "b"), MNERR_SCRIPT);
    // Three scripts have a menu "m", so the script name decides. For "b" the read fails with -1
    // and the error names the script, not the menu.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "b", "m", MN_NUM_ITEMS), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_SCRIPT);
    // A count of 0 is a successful read of an empty menu; a failure would give -1. It shows that
    // "a" was left alone when "b" was unloaded.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "a", "m", MN_NUM_ITEMS), 0);
    // Unloading every script ends with the search that found none.
    EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, nullptr), MNERR_SCRIPT);
    EXPECT_EQ(mnu_applic_scripts(), nullptr);
}

// A location in a load must name exactly one place. Masks such as 3 or MNL_ANY are accepted by an
// installation, which searches, but not here, where the script must be stored somewhere definite.
TEST_F(MenuScripts, LocationsNeedTheirScreenOrField) {
    ost_test::TempDir dir;
    const std::string path = script_file(dir, "loc.mnu", "Here");
    struct Case {
        const char* what;
        int location;
        int screen;  // 0 none, 1 a screen, 2 a screen with a current field
        int want;
    };
    const Case cases[] = {
        {"location 0", 0, 2, MNERR_LOCATION},
        {"location 3 is a mask", 3, 2, MNERR_LOCATION},
        {"location 7 is a mask", MNL_ANY, 2, MNERR_LOCATION},
        {"the application needs no screen", MNL_APPLIC, 0, MNERR_OK},
        {"the screen without a screen", MNL_SCREEN, 0, MNERR_LOCATION},
        {"the screen", MNL_SCREEN, 1, MNERR_OK},
        {"the field without a current field", MNL_FIELD, 1, MNERR_LOCATION},
        {"the field", MNL_FIELD, 2, MNERR_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // open_screen takes whether the screen gets a current field, so the value 1 gives a screen
        // without one. That is enough for the screen location and too little for the field
        // location.
        if (c.screen != 0) open_screen(c.screen == 2);
        EXPECT_EQ(sm_mnscript_load(c.location, path.c_str()), c.want);
        if (c.want == MNERR_OK) {
            EXPECT_EQ(title_of(c.location, path.c_str(), "main"), "Here");
        }
        // Screen and manager are put back after each row, so that a script or a screen from one
        // row cannot make the next one succeed.
        close_screen();
        mnu_reset();
    }
}

TEST_F(MenuScripts, ScreenAndFieldScriptsLiveWithTheirObjects) {
    ost_test::TempDir dir;
    const std::string field_script = script_file(dir, "f.mnu", "Field");
    const std::string screen_script = script_file(dir, "s.mnu", "Screen");
    ScreenRecord* screen = open_screen(true);
    // Without a holder the screen location has no scripts to search or add to.
    EXPECT_EQ(sm_menu_create(MNL_SCREEN, "made", "m"), MNERR_LOCATION);
    // Loading at a location attaches the holder that was missing above. After the load for the
    // screen, the create call that was just refused succeeds with the same arguments.
    ASSERT_EQ(sm_mnscript_load(MNL_FIELD, field_script.c_str()), MNERR_OK);
    ASSERT_EQ(sm_mnscript_load(MNL_SCREEN, screen_script.c_str()), MNERR_OK);
    EXPECT_EQ(sm_menu_create(MNL_SCREEN, "made", "m"), MNERR_OK);
    EXPECT_EQ(title_of(MNL_FIELD, field_script.c_str(), "main"), "Field");
    // A location is searched by itself: the field's script is not found from the screen, even
    // though the field is on that screen. The error is MNERR_SCRIPT because the screen does have a
    // holder and scripts to look through.
    EXPECT_EQ(sm_menu_get_str(MNL_SCREEN, field_script.c_str(), "main", MN_TITLE), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_SCRIPT);

    // Another field: the first field's scripts are not at its location.
    screen->current_element = screen->elements[1];
    EXPECT_EQ(sm_menu_get_str(MNL_FIELD, field_script.c_str(), "main", MN_TITLE), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_LOCATION);
    // The first field must be current again, or the pop-up installation below would not find its
    // script.
    screen->current_element = screen->elements[0];

    // The field's pop-up in scope 3 and the screen's bar in scope 1 belong to
    // their holders; closing the screen frees them with its scripts.
    EXPECT_EQ(sm_menu_install(MNS_FIELD, MNL_ANY, field_script.c_str(), "main"), MNERR_OK);
    EXPECT_EQ(sm_menu_install(MNS_SCREEN, MNL_ANY, screen_script.c_str(), "main"), MNERR_OK);
    EXPECT_EQ(mnu_scope_top(MNS_FIELD)->location, MNL_FIELD);
    EXPECT_EQ(mnu_scope_top(MNS_SCREEN)->location, MNL_SCREEN);
    close_screen();
    EXPECT_EQ(mnu_scope_top(MNS_FIELD), nullptr);
    EXPECT_EQ(mnu_scope_top(MNS_SCREEN), nullptr);
    // Nothing was put at the application location during the test, and closing the screen must not
    // move any of its scripts there.
    EXPECT_EQ(mnu_applic_scripts(), nullptr);
}

// Tests of the records inside a script: menus, items, their properties and the notices about
// changes to them.
class MenuRecords : public MenuManagerTest {};

TEST_F(MenuRecords, CreatingMenus) {
    struct Case {
        const char* what;
        const char* script;
        const char* menu;
        int want;
    };
    // The rows build on one another. "s" gets "one" and "two", the repeated "one" is refused, and
    // "t" may have a "one" of its own because names are unique within a script, not across
    // scripts.
    const Case cases[] = {
        {"a menu in a new script", "s", "one", MNERR_OK},
        {"a second menu in it", "s", "two", MNERR_OK},
        {"a menu needs a name", "s", nullptr, MNERR_DATA},
        {"a name the script has", "s", "one", MNERR_DATA},
        {"the same name in another script", "t", "one", MNERR_OK},
        {"no script name: the first script", nullptr, "three", MNERR_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_menu_create(MNL_APPLIC, c.script, c.menu), c.want);
    }
    // New scripts go to the head of the list, so "t" got "three".
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "t", "three", MN_NUM_ITEMS), 0);
    // The head script is "t" and its first menu is "one", which was created without further
    // changes, so its flags are still those of a new menu.
    EXPECT_EQ(mnu_applic_scripts()->menus->flags, MENU_FLAGS_NEW);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "s", "one", MNI_ACTIVE), 1);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "s", "one", MNI_SHOW_ACCEL), 1);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "s", "one", MNI_ACCEL_ACTIVE), 1);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "s", "one", MNI_INDICATOR), 0);

    // With no script left there is no first script to take the menu. The call is refused with
    // MNERR_DATA, and it must not leave a nameless empty script in the list.
    mnu_reset();
    EXPECT_EQ(sm_menu_create(MNL_APPLIC, nullptr, "m"), MNERR_DATA);
    EXPECT_EQ(mnu_applic_scripts(), nullptr);
}

TEST_F(MenuRecords, CreatingItemsAndWhereTheyGo) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_OK);
    struct Case {
        const char* what;
        // The calls are stored and run in the loop, one after another on the same menu, so the
        // order column of a row is the result of that row and of those before it.
        std::function<int()> create;
        int want;
        const char* order;  // item names after the call
    };
    // A trace of the first rows: "a", then "b" appended as 5 is beyond the end, then "c" before
    // number 0 gives "c a b", and "d" before the name "b" gives "c a d b". A refused row repeats
    // the order of the row before, which shows that it inserted nothing.
    const Case cases[] = {
        {"into the empty menu", [] { return sm_mnitem_create(1, "s", "m", 0, MI_ACTION_BTTN, "a"); }, MNERR_OK, "a"},
        {"a number beyond the items appends", [] { return sm_mnitem_create(1, "s", "m", 5, MI_SEPARATOR, "b"); },
         MNERR_OK, "a b"},
        {"before number 0", [] { return sm_mnitem_create(1, "s", "m", 0, MI_TOGGLE_BTTN, "c"); }, MNERR_OK, "c a b"},
        {"before a name", [] { return sm_n_mnitem_create(1, "s", "m", "b", MI_SUBMENU, "d"); }, MNERR_OK,
         "c a d b"},
        {"an unknown name appends", [] { return sm_n_mnitem_create(1, "s", "m", "zz", MT_EDIT_COPY, "e"); },
         MNERR_OK, "c a d b e"},
        {"no name becomes empty", [] { return sm_n_mnitem_create(1, "s", "m", nullptr, MT_WINDOWS_OPT, nullptr); },
         MNERR_OK, "c a d b e "},
        {"a second unnamed item", [] { return sm_mnitem_create(1, "s", "m", -1, MI_ACTION_BTTN, nullptr); },
         MNERR_DATA, "c a d b e "},
        {"a name the menu has", [] { return sm_mnitem_create(1, "s", "m", 0, MI_ACTION_BTTN, "a"); }, MNERR_DATA,
         "c a d b e "},
        {"MT_EDIT_SPECIAL cannot be made", [] { return sm_mnitem_create(1, "s", "m", 0, MT_EDIT_SPECIAL, "x"); },
         MNERR_DATA, "c a d b e "},
        {"type 5 does not exist", [] { return sm_mnitem_create(1, "s", "m", 0, 5, "x"); }, MNERR_DATA,
         "c a d b e "},
        {"no such menu", [] { return sm_mnitem_create(1, "s", "x", 0, MI_ACTION_BTTN, "x"); }, MNERR_MENU,
         "c a d b e "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.create(), c.want);
        std::string names;
        for (const MenuItemDef* i = mnu_applic_scripts()->menus->items; i != nullptr; i = i->next) {
            // The separator goes before a name when something is already there. An item with an
            // empty name at the end therefore shows as a trailing blank, as in "c a d b e ", and
            // can be told from no item at all.
            if (!names.empty()) names += ' ';
            names += i->name;
        }
        EXPECT_EQ(names, c.order);
    }
    // Six calls succeeded, the unnamed item included; the refused ones do not count.
    EXPECT_EQ(sm_menu_get_int(1, "s", "m", MN_NUM_ITEMS), 6);
}

// The menu's settings serve as defaults that are copied into an item when it is created. Settings
// that concern just the menu, such as tear and external, must not reach the item, and the others
// reach it if its type has the property.
TEST_F(MenuRecords, NewItemsTakeTheMenuDefaults) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_OK);
    // The defaults are changed before the items are made, since this test is about what an item
    // takes over at creation.
    ASSERT_EQ(sm_menu_change(1, "s", "m", MNI_INDICATOR, 1, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_change(1, "s", "m", MN_TEAR, 1, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_change(1, "s", "m", MN_EXTERNAL, 1, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_change(1, "s", "m", MNI_SEP_STYLE, SEP_DOUBLE, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_change(1, "s", "m", MNI_ACTIVE, 0, nullptr), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(1, "s", "m", -1, MI_ACTION_BTTN, "act"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(1, "s", "m", -1, MI_TOGGLE_BTTN, "tog"), MNERR_OK);
    const MenuItemDef* act = mnu_applic_scripts()->menus->items;
    EXPECT_EQ(act->flags, 0x1801u);  // no tear, external or indicator bits
    // The toggle differs from the action item by 0x200, the indicator bit: 0x1A01 less 0x1801. The
    // menu's indicator default was on for both, but an action item has no indicator and so does
    // not get it.
    EXPECT_EQ(act->next->flags, 0x1A01u);
    // Order, mnemonic, accelerator and label do not come from the menu; a new item starts with
    // these fixed values.
    EXPECT_EQ(act->order, 100);
    EXPECT_EQ(act->mnemonic, -1);
    EXPECT_EQ(act->accel, 0);
    EXPECT_EQ(act->label, nullptr);
    // Inactive was set as the menu's default above, and the new item has taken it over.
    EXPECT_EQ(sm_mnitem_get_int(1, "s", "m", 0, MNI_ACTIVE), 0);
    EXPECT_EQ(sm_mnitem_get_int(1, "s", "m", 1, MNI_INDICATOR), 1);
}

// One case of the property table: the item (or the menu, for type 0) gets the
// property set, then read back.
struct PropertyCase {
    const char* what;
    int type;           // 0: the menu itself
    int property;
    int int_value;
    const char* str_value;
    int want_set;
    // After a refused change this is the value from before. For example, tear set to 2 is refused
    // and still reads 0.
    int want_int;       // read back, for integer properties (-1: the read fails)
    const char* want_str;
    // This belongs to the read alone and can be 0 although the change was refused: a read-only
    // property reads well. MNERR_NULL marks a string that exists for the type but is not set,
    // MNERR_DATA a property the type does not have.
    int want_get;       // the error after reading
};

TEST_F(MenuRecords, PropertiesTable) {
    // Long enough that a label cut to a 255-character limit would be noticed in the comparison.
    const std::string long_text(300, 't');
    // For most item types the rows pair a property that the type has with one that it lacks. A
    // lacking property is refused on the change and again on the read, so such rows expect
    // MNERR_DATA twice, and -1 or a null string as the value.
    const PropertyCase cases[] = {
        {"menu title", 0, MN_TITLE, 0, "T", 0, 0, "T", 0},
        {"menu title cleared", 0, MN_TITLE, 0, nullptr, 0, 0, nullptr, MNERR_NULL},
        {"menu name is read-only", 0, MN_NAME, 0, "x", MNERR_READ_ONLY, 0, "m", 0},
        {"menu item count is read-only", 0, MN_NUM_ITEMS, 3, nullptr, MNERR_READ_ONLY, 1, nullptr, 0},
        {"menu tear", 0, MN_TEAR, 1, nullptr, 0, 1, nullptr, 0},
        {"menu tear takes 0 or 1", 0, MN_TEAR, 2, nullptr, MNERR_DATA, 0, nullptr, 0},
        {"menu external", 0, MN_EXTERNAL, 1, nullptr, 0, 1, nullptr, 0},
        {"menu entry function", 0, MN_ENTRY_FNC, 0, "in", 0, 0, "in", 0},
        {"menu exit function unset", 0, MN_EXIT_FNC, 0, nullptr, 0, 0, nullptr, MNERR_NULL},
        {"menu help tag", 0, MNI_HELP_TAG, 0, "h", 0, 0, "h", 0},
        {"menu extended help tag", 0, MNI_EXT_HELP_TAG, 0, "e", 0, 0, "e", 0},
        {"menu default separator style", 0, MNI_SEP_STYLE, SEP_ETCHEDIN | SEP_MENUBREAK, nullptr, 0, 21, nullptr, 0},
        {"menu separator type 9", 0, MNI_SEP_STYLE, 9, nullptr, MNERR_DATA, 0, nullptr, 0},
        {"menu separator style 32", 0, MNI_SEP_STYLE, 32, nullptr, MNERR_DATA, 0, nullptr, 0},
        {"menu default active off", 0, MNI_ACTIVE, 0, nullptr, 0, 0, nullptr, 0},
        {"menu default right to left", 0, MNI_RIGHT_2_LEFT, 1, nullptr, 0, 1, nullptr, 0},
        {"menus have no label", 0, MNI_LABEL, 0, "x", MNERR_DATA, 0, nullptr, MNERR_DATA},
        {"menus have no is-help flag", 0, MNI_IS_HELP, 1, nullptr, MNERR_DATA, -1, nullptr, MNERR_DATA},
        {"menus have no display placement", 0, MNI_DISPLAY_ON, 0, nullptr, MNERR_DATA, -1, nullptr, MNERR_DATA},
        {"an unknown property", 0, 150, 0, nullptr, MNERR_DATA, -1, nullptr, MNERR_DATA},
        {"action label", MI_ACTION_BTTN, MNI_LABEL, 0, "Go", 0, 0, "Go", 0},
        {"a long label is kept whole", MI_ACTION_BTTN, MNI_LABEL, 0, long_text.c_str(), 0, 0, long_text.c_str(), 0},
        {"action control string", MI_ACTION_BTTN, MNI_CONTROL, 0, "^go", 0, 0, "^go", 0},
        {"action memo unset", MI_ACTION_BTTN, MNI_MEMO, 0, nullptr, 0, 0, nullptr, MNERR_NULL},
        {"action accelerator", MI_ACTION_BTTN, MNI_ACCEL, PF5, nullptr, 0, PF5, nullptr, 0},
        {"action mnemonic", MI_ACTION_BTTN, MNI_MNEMONIC, 3, nullptr, 0, 3, nullptr, 0},
        {"action order", MI_ACTION_BTTN, MNI_ORDER, 7, nullptr, 0, 7, nullptr, 0},
        {"action name", MI_ACTION_BTTN, MNI_NAME, 0, "renamed", 0, 0, "renamed", 0},
        {"action type is read-only", MI_ACTION_BTTN, MNI_TYPE, 4, nullptr, MNERR_READ_ONLY, MI_ACTION_BTTN, nullptr,
         0},
        {"action is-help", MI_ACTION_BTTN, MNI_IS_HELP, 1, nullptr, 0, 1, nullptr, 0},
        {"action flags take 0 or 1", MI_ACTION_BTTN, MNI_ACTIVE, 2, nullptr, MNERR_DATA, 1, nullptr, 0},
        {"action on the toolbar", MI_ACTION_BTTN, MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr, 0, DISPLAY_BOTH, nullptr,
         0},
        {"display placement 0x1000", MI_ACTION_BTTN, MNI_DISPLAY_ON, 0x1000, nullptr, MNERR_DATA, 0, nullptr, 0},
        {"actions have no indicator", MI_ACTION_BTTN, MNI_INDICATOR, 1, nullptr, MNERR_DATA, -1, nullptr,
         MNERR_DATA},
        {"actions have no submenu", MI_ACTION_BTTN, MNI_SUBMENU, 0, "x", MNERR_DATA, 0, nullptr, MNERR_DATA},
        {"actions have no separator style", MI_ACTION_BTTN, MNI_SEP_STYLE, 1, nullptr, MNERR_DATA, -1, nullptr,
         MNERR_DATA},
        {"toggle indicator", MI_TOGGLE_BTTN, MNI_INDICATOR, 1, nullptr, 0, 1, nullptr, 0},
        {"toggle control string", MI_TOGGLE_BTTN, MNI_CONTROL, 0, "^t", 0, 0, "^t", 0},
        {"submenu name", MI_SUBMENU, MNI_SUBMENU, 0, "down", 0, 0, "down", 0},
        {"submenus have no control string", MI_SUBMENU, MNI_CONTROL, 0, "^x", MNERR_DATA, 0, nullptr, MNERR_DATA},
        {"submenus have no accelerator", MI_SUBMENU, MNI_ACCEL, PF1, nullptr, MNERR_DATA, -1, nullptr, MNERR_DATA},
        {"separator style", MI_SEPARATOR, MNI_SEP_STYLE, SEP_DOUBLE_DASHED, nullptr, 0, SEP_DOUBLE_DASHED, nullptr,
         0},
        {"separator order", MI_SEPARATOR, MNI_ORDER, 3, nullptr, 0, 3, nullptr, 0},
        {"separators have no label", MI_SEPARATOR, MNI_LABEL, 0, "x", MNERR_DATA, 0, nullptr, MNERR_DATA},
        {"separators have no active flag", MI_SEPARATOR, MNI_ACTIVE, 1, nullptr, MNERR_DATA, -1, nullptr,
         MNERR_DATA},
        {"window list right to left", MT_WINDOWS_LIST, MNI_RIGHT_2_LEFT, 1, nullptr, 0, 1, nullptr, 0},
        {"window lists have no label", MT_WINDOWS_LIST, MNI_LABEL, 0, "x", MNERR_DATA, 0, nullptr, MNERR_DATA},
        {"window options have no order", MT_WINDOWS_OPT, MNI_ORDER, 1, nullptr, MNERR_DATA, -1, nullptr,
         MNERR_DATA},
        {"edit cut tool tip", MT_EDIT_CUT, MNI_TOOL_TIP, 0, "Cut", 0, 0, "Cut", 0},
        {"edit items have no mnemonic", MT_EDIT_PASTE, MNI_MNEMONIC, 1, nullptr, MNERR_DATA, -1, nullptr,
         MNERR_DATA},
        {"edit items have no label", MT_EDIT_COPY, MNI_LABEL, 0, "x", MNERR_DATA, 0, nullptr, MNERR_DATA},
        {"edit-special takes no label", MT_EDIT_SPECIAL, MNI_LABEL, 0, "x", MNERR_DATA, 0, nullptr, MNERR_DATA},
        {"edit-special takes not even its name", MT_EDIT_SPECIAL, MNI_NAME, 0, "x", MNERR_DATA, 0, nullptr,
         MNERR_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty manager with one menu and one item, so rows can be added
        // or moved without regard to the others.
        mnu_reset();
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_OK);
        // sm_mnitem_create refuses MT_EDIT_SPECIAL, so the item is made as MT_EDIT_CUT and its
        // type is overwritten directly in the record below.
        const int create_type = c.type == MT_EDIT_SPECIAL ? MT_EDIT_CUT : c.type;
        if (c.type != 0) {
            ASSERT_EQ(sm_mnitem_create(1, "s", "m", 0, create_type, "it"), MNERR_OK);
            // Edit-special items come only from script files.
            mnu_applic_scripts()->menus->items->type = c.type;
        } else {
            // The rows about the menu itself need an item too: the row for the item count expects
            // to read 1 after its change to 3 was refused.
            ASSERT_EQ(sm_mnitem_create(1, "s", "m", 0, MI_ACTION_BTTN, "it"), MNERR_OK);
        }
        // A successful change of the name means that the item must be looked up by its new name.
        // When the change is refused, as for the edit-special item, it is still called "it".
        const char* item = c.property == MNI_NAME && c.want_set == 0 ? c.str_value : "it";
        if (c.type == 0) {
            EXPECT_EQ(sm_menu_change(1, "s", "m", c.property, c.int_value, c.str_value), c.want_set);
        } else {
            EXPECT_EQ(sm_n_mnitem_change(1, "s", "m", "it", c.property, c.int_value, c.str_value), c.want_set);
        }
        // The read function must fit the kind of property, since reading a string as an integer is
        // an error of its own. The unknown property 150 is not of kind 's' and goes to the integer
        // read, which fails with -1.
        if (mnu_property_kind(c.property) == 's') {
            const char* got = c.type == 0 ? sm_menu_get_str(1, "s", "m", c.property)
                                          : sm_n_mnitem_get_str(1, "s", "m", item, c.property);
            if (c.want_str == nullptr) {
                EXPECT_EQ(got, nullptr);
            } else {
                EXPECT_STREQ(got, c.want_str);
            }
        } else {
            const int got = c.type == 0 ? sm_menu_get_int(1, "s", "m", c.property)
                                        : sm_n_mnitem_get_int(1, "s", "m", item, c.property);
            EXPECT_EQ(got, c.want_int);
        }
        // The last error is replaced by the next call, so it is checked directly after the read,
        // with no other manager call between.
        EXPECT_EQ(sm_menu_bar_error(), c.want_get);
    }
}

TEST_F(MenuRecords, FindingMenusAndItems) {
    ASSERT_EQ(sm_menu_create(1, "s", "dup"), MNERR_OK);
    ASSERT_EQ(sm_menu_change(1, "s", "dup", MN_TITLE, 0, "first"), MNERR_OK);
    // A second menu of the name can only come from a file.
    MenuDef* second = nullptr;
    // sm_menu_create refuses a name that the script already has. The second menu is therefore made
    // under another name and renamed in its record. This must happen while "s" is the head of the
    // list, before "ext" is created.
    ASSERT_EQ(mnu_menu_create_in(mnu_applic_scripts(), "other", &second), MNERR_OK);
    // The name belongs to the menu record, so it is released and replaced with the manager's own
    // allocation functions, which the later clean-up of the record has to match.
    sm_ffree(second->name);
    second->name = sm_strdup("dup");
    second->title = sm_strdup("second");
    // "ext" goes to the head of the list. A search without a script name thus meets its external
    // menu first and has to pass over it to reach "dup" in "s".
    ASSERT_EQ(sm_menu_create(1, "ext", "hidden"), MNERR_OK);
    ASSERT_EQ(sm_menu_change(1, "ext", "hidden", MN_EXTERNAL, 1, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_change(1, "ext", "hidden", MN_TITLE, 0, "H"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(1, "s", "dup", 0, MI_ACTION_BTTN, "i0"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(1, "s", "dup", 1, MI_ACTION_BTTN, "i1"), MNERR_OK);

    struct Case {
        const char* what;
        const char* script;
        const char* menu;
        const char* want;  // the title, or null when not found
        int error;
    };
    // The external mark hides a menu just from searches that name no script. With the script "ext"
    // named, the same menu is found, both by its name and as the first menu of the script.
    const Case cases[] = {
        {"two menus of a name: the first", "s", "dup", "first", 0},
        {"without a script name, every script", nullptr, "dup", "first", 0},
        {"an external menu through its script", "ext", "hidden", "H", 0},
        {"an external menu is skipped without its script name", nullptr, "hidden", nullptr, MNERR_MENU},
        {"no menu name: the first menu", "ext", nullptr, "H", 0},
        {"no such menu", "s", "none", nullptr, MNERR_MENU},
        {"no such script", "none", "dup", nullptr, MNERR_SCRIPT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* title = sm_menu_get_str(1, c.script, c.menu, MN_TITLE);
        if (c.want == nullptr) {
            EXPECT_EQ(title, nullptr);
        } else {
            EXPECT_STREQ(title, c.want);
        }
        EXPECT_EQ(sm_menu_bar_error(), c.error);
    }
    EXPECT_STREQ(sm_mnitem_get_str(1, "s", "dup", 1, MNI_NAME), "i1");
    // The menu has items 0 and 1, so number 2 is the first one past the end. Creating an item at
    // such a number appends it, but a read has to name an item that exists.
    EXPECT_EQ(sm_mnitem_get_str(1, "s", "dup", 2, MNI_NAME), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_ITEM);
    // The same holds for -1: it appends on creation and is refused with MNERR_ITEM on a read. The
    // -1 that comes back is the failure value, not a type.
    EXPECT_EQ(sm_mnitem_get_int(1, "s", "dup", -1, MNI_TYPE), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_ITEM);
    EXPECT_EQ(sm_n_mnitem_get_int(1, "s", "dup", "none", MNI_TYPE), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_ITEM);
}

// The presentation layer should redo its work just when something is different. The test checks
// two signs of a change together, the notices sent and the mark in the menu's state, for changes,
// repeated values and refused values.
TEST_F(MenuRecords, OnlyRealChangesAreToldAndMarked) {
    xi_set_control_hook(recording_control_hook);
    ASSERT_EQ(sm_menu_create(1, "s", "m"), MNERR_OK);
    MenuDef* m = mnu_applic_scripts()->menus;
    ASSERT_EQ(sm_mnitem_create(1, "s", "m", 0, MI_ACTION_BTTN, "a"), MNERR_OK);
    MenuItemDef* a = m->items;
    // Creating the menu and its item has already sent notices and may have marked the menu, so
    // both are cleared before the table starts.
    m->state = 0;
    notices().clear();

    struct Case {
        const char* what;
        std::function<int()> change;
        // The exact notices in the order they are sent, with the menu and item they concern. An
        // empty list says that the presentation layer must hear nothing.
        std::vector<Notice> told;
        bool marked;
    };
    // The rows depend on their order: a title or label is "the same" because the row before has
    // set it. The order change with 4 is made while the item is on the toolbar, where it has to
    // leave and join again to get its new place; the change to 9 comes after it left and is an
    // ordinary property notice.
    const Case cases[] = {
        {"a new title", [] { return sm_menu_change(1, "s", "m", MN_TITLE, 0, "T"); },
         {{MNU_CTL_MENU_PROPERTY, MN_TITLE, m, nullptr}}, true},
        {"the same title", [] { return sm_menu_change(1, "s", "m", MN_TITLE, 0, "T"); }, {}, false},
        {"the same flag", [] { return sm_menu_change(1, "s", "m", MNI_ACTIVE, 1, nullptr); }, {}, false},
        {"a new label", [] { return sm_mnitem_change(1, "s", "m", 0, MNI_LABEL, 0, "L"); },
         {{MNU_CTL_ITEM_PROPERTY, MNI_LABEL, m, a}}, true},
        {"the same label", [] { return sm_mnitem_change(1, "s", "m", 0, MNI_LABEL, 0, "L"); }, {}, false},
        {"a refused value", [] { return sm_mnitem_change(1, "s", "m", 0, MNI_ACTIVE, 5, nullptr); }, {}, false},
        {"onto the toolbar and off the menu",
         [] { return sm_mnitem_change(1, "s", "m", 0, MNI_DISPLAY_ON, DISPLAY_TOOL, nullptr); },
         {{MNU_CTL_ITEMS_JOIN, MNU_CTL_ON_TOOLBAR, m, a}, {MNU_CTL_ITEMS_LEAVE, MNU_CTL_IN_MENU, m, a}}, true},
        {"a toolbar item's order",
         [] { return sm_mnitem_change(1, "s", "m", 0, MNI_ORDER, 4, nullptr); },
         {{MNU_CTL_ITEMS_LEAVE, MNU_CTL_ON_TOOLBAR, m, a}, {MNU_CTL_ITEMS_JOIN, MNU_CTL_ON_TOOLBAR, m, a}}, true},
        {"back into the menu and off the toolbar",
         [] { return sm_mnitem_change(1, "s", "m", 0, MNI_DISPLAY_ON, DISPLAY_MENU, nullptr); },
         {{MNU_CTL_ITEMS_JOIN, MNU_CTL_IN_MENU, m, a}, {MNU_CTL_ITEMS_LEAVE, MNU_CTL_ON_TOOLBAR, m, a}}, true},
        {"order off the toolbar", [] { return sm_mnitem_change(1, "s", "m", 0, MNI_ORDER, 9, nullptr); },
         {{MNU_CTL_ITEM_PROPERTY, MNI_ORDER, m, a}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark stays set until somebody clears it, so it is reset here; otherwise a row that
        // changes nothing would show the mark of an earlier one.
        m->state = 0;
        notices().clear();
        // The result is not checked, as one row is refused on purpose. The notices and the mark
        // decide.
        c.change();
        EXPECT_EQ(notices(), c.told);
        EXPECT_EQ((m->state & MENU_STATE_CHANGED) != 0, c.marked);
    }

    notices().clear();
    ASSERT_EQ(sm_mnitem_create(1, "s", "m", -1, MI_SEPARATOR, "b"), MNERR_OK);
    // The separator was appended behind "a", so it is found as the next item, and the pointer can
    // be compared with the one in the notice.
    MenuItemDef* b = a->next;
    ASSERT_EQ(sm_n_mnitem_delete(1, "s", "m", "a"), MNERR_OK);
    EXPECT_EQ(notices(), (std::vector<Notice>{{MNU_CTL_ITEMS_JOIN, MNU_CTL_ITEM_CREATED, m, b},
                                              {MNU_CTL_ITEMS_LEAVE, MNU_CTL_ITEM_DELETED, m, a}}));
    EXPECT_EQ(sm_menu_get_int(1, "s", "m", MN_NUM_ITEMS), 1);
    // After "a" is gone, "b" has moved up to number 0. Number 1, which was valid a moment ago, now
    // names nothing.
    EXPECT_EQ(sm_mnitem_delete(1, "s", "m", 1), MNERR_ITEM);
    EXPECT_EQ(sm_mnitem_delete(1, "s", "m", 0), MNERR_OK);
    EXPECT_EQ(m->items, nullptr);
}

TEST_F(MenuRecords, SubmenusResolveWithinTheirScript) {
    ASSERT_EQ(sm_menu_create(1, "s", "top"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(1, "s", "top", 0, MI_SUBMENU, "down"), MNERR_OK);
    // The item may name a menu that does not exist yet. The name is kept, and the pointer stays
    // null until a menu of that name appears in the same script.
    ASSERT_EQ(sm_mnitem_change(1, "s", "top", 0, MNI_SUBMENU, 0, "later"), MNERR_OK);
    ASSERT_EQ(sm_menu_create(1, "other", "later"), MNERR_OK);
    // "other" was created last and stands at the head, so "s" is the next script in the list.
    MenuScript* s = mnu_applic_scripts()->next;
    MenuItemDef* down = s->menus->items;
    EXPECT_EQ(down->submenu, nullptr);  // a menu of another script does not count
    ASSERT_EQ(sm_menu_create(1, "s", "later"), MNERR_OK);
    // Creating the menu in the right script was enough: the waiting item has been resolved without
    // another change to it.
    ASSERT_NE(down->submenu, nullptr);
    EXPECT_EQ(down->submenu, s->menus->next);

    // An item may name the menu it stands in. Resolving sets a plain pointer and does not follow
    // it, so this is no problem here.
    ASSERT_EQ(sm_mnitem_change(1, "s", "top", 0, MNI_SUBMENU, 0, "top"), MNERR_OK);
    EXPECT_EQ(down->submenu, s->menus);
    // A name without a menu is accepted, and it must clear the pointer to the menu named before,
    // so that the item does not go on opening the old one.
    ASSERT_EQ(sm_mnitem_change(1, "s", "top", 0, MNI_SUBMENU, 0, "nothing"), MNERR_OK);
    EXPECT_EQ(down->submenu, nullptr);
    ASSERT_EQ(sm_mnitem_change(1, "s", "top", 0, MNI_SUBMENU, 0, "later"), MNERR_OK);
    EXPECT_EQ(down->submenu, s->menus->next);

    // Deleting the submenu leaves the item unresolved.
    ASSERT_EQ(sm_menu_delete(1, "s", "later"), MNERR_OK);
    // The menu record is freed by the deletion, so a pointer left in the item would lead to freed
    // memory.
    EXPECT_EQ(down->submenu, nullptr);
    EXPECT_EQ(s->menu_count, 1);
    EXPECT_EQ(sm_menu_delete(1, "s", "later"), MNERR_MENU);
}

TEST_F(MenuRecords, DeletingAMenuDeletesItsItemsAndInstallations) {
    xi_set_control_hook(recording_control_hook);
    open_screen(false);
    ASSERT_EQ(sm_menu_create(1, "s", "m"), MNERR_OK);
    ASSERT_EQ(sm_menu_create(1, "s", "keep"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(1, "s", "m", -1, MI_ACTION_BTTN, "a"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(1, "s", "m", -1, MI_ACTION_BTTN, "b"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "s", "m"), MNERR_OK);
    // The second installation is there to show that the deletion touches just the entries of the
    // deleted menu. It comes from the same script but must survive.
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "keep"), MNERR_OK);
    // The installations have sent notices of their own, which would otherwise stand before those
    // of the deletion.
    notices().clear();
    ASSERT_EQ(sm_menu_delete(1, "s", "m"), MNERR_OK);
    // Each item leaves, the installation's link of the menu goes, then the
    // installation itself.
    std::vector<int> operations;
    for (const auto& n : notices()) operations.push_back(n.operation);
    // "a" and "b" each leave, then the one link of "m" is told, then the one instance. The order
    // matters to a listener: the items go while the installation that shows them still exists.
    EXPECT_EQ(operations, (std::vector<int>{MNU_CTL_ITEMS_LEAVE, MNU_CTL_ITEMS_LEAVE, MNU_CTL_MENU_FREED,
                                            MNU_CTL_INSTANCE_FREED}));
    EXPECT_EQ(notices()[0].value, MNU_CTL_ITEM_DELETED);
    EXPECT_EQ(mnu_scope_top(MNS_SYSTEM), nullptr);
    ASSERT_NE(mnu_scope_top(MNS_APPLIC), nullptr);
    EXPECT_EQ(sm_menu_get_int(1, "s", "m", MN_NUM_ITEMS), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_MENU);
    EXPECT_EQ(mnu_applic_scripts()->menu_count, 1);
}

// Requests that the manager refuses, and the classes of items a property
// belongs to, in the order an application would make them: each row's result
// and the last error it leaves.
TEST_F(MenuRecords, RequestsAndTheirErrorsInTurn) {
    // A value outside the error codes used in the table. It marks a row whose call does not set
    // the last error, so that the check is left out for it.
    constexpr int kNoError = -999;  // the call keeps no menu error
    struct Row {
        const char* what;
        std::function<int()> call;
        int want;
        int want_err;
    };
    // The lambda that uses this text takes it by reference and hands on its character pointer, so
    // the string has to live as long as the table.
    const std::string longs(5000, 'L');
    // The rows run on one manager and depend on those before. Scope 4 shows it best: "s" is
    // installed, then "t" on top of it, so the top is "t", and after one removal it is "s" again.
    // In scope 0 the installation of "zz" fails but has already removed the old entry, so the next
    // row finds the scope empty. A null script name means either an empty scope, with MNERR_DATA,
    // or an installation made without a script name, with no error.
    const Row rows[] = {
        {"create menu location 3", [] { return sm_menu_create(3, "s", "m"); }, MNERR_LOCATION, MNERR_LOCATION},
        {"create menu location 0", [] { return sm_menu_create(0, "s", "m"); }, MNERR_LOCATION, MNERR_LOCATION},
        {"create menu at screen without screen", [] { return sm_menu_create(MNL_SCREEN, "s", "m"); }, MNERR_LOCATION,
         MNERR_LOCATION},
        {"load at location 8", [] { return sm_mnscript_load(8, "x"); }, MNERR_LOCATION, MNERR_LOCATION},
        {"load missing file", [] { return sm_mnscript_load(1, "/nonexistent/zz"); }, MNERR_SCRIPT, MNERR_SCRIPT},
        {"unload unknown", [] { return sm_mnscript_unload(1, "nosuch"); }, MNERR_SCRIPT, MNERR_SCRIPT},
        {"create s/m", [] { return sm_menu_create(1, "s", "m"); }, 0, 0},
        {"sep item", [] { return sm_mnitem_create(1, "s", "m", -1, MI_SEPARATOR, "sep"); }, 0, 0},
        {"wopt item", [] { return sm_mnitem_create(1, "s", "m", -1, MT_WINDOWS_OPT, "wo"); }, 0, 0},
        {"del item", [] { return sm_mnitem_create(1, "s", "m", -1, MT_EDIT_DELETE, "ed"); }, 0, 0},
        {"sub item", [] { return sm_mnitem_create(1, "s", "m", -1, MI_SUBMENU, "sub"); }, 0, 0},
        {"act item", [] { return sm_mnitem_create(1, "s", "m", -1, MI_ACTION_BTTN, "act"); }, 0, 0},
        {"sep style 24", [] { return sm_n_mnitem_change(1, "s", "m", "sep", MNI_SEP_STYLE, 24, nullptr); }, 0, 0},
        {"sep style 25", [] { return sm_n_mnitem_change(1, "s", "m", "sep", MNI_SEP_STYLE, 25, nullptr); }, MNERR_DATA,
         MNERR_DATA},
        {"sep style read", [] { return sm_n_mnitem_get_int(1, "s", "m", "sep", MNI_SEP_STYLE); }, 24, 0},
        {"sep display on",
         [] { return sm_n_mnitem_change(1, "s", "m", "sep", MNI_DISPLAY_ON, DISPLAY_NEITHER, nullptr); }, 0, 0},
        {"sep toolbar name", [] { return sm_n_mnitem_change(1, "s", "m", "sep", MNI_TOOLBAR_NAME, 0, "tb"); }, 0, 0},
        {"sep r2l refused", [] { return sm_n_mnitem_change(1, "s", "m", "sep", MNI_RIGHT_2_LEFT, 1, nullptr); },
         MNERR_DATA, MNERR_DATA},
        {"wopt display refused", [] { return sm_n_mnitem_change(1, "s", "m", "wo", MNI_DISPLAY_ON, 0, nullptr); },
         MNERR_DATA, MNERR_DATA},
        {"wopt r2l", [] { return sm_n_mnitem_change(1, "s", "m", "wo", MNI_RIGHT_2_LEFT, 1, nullptr); }, 0, 0},
        {"wopt help refused", [] { return sm_n_mnitem_change(1, "s", "m", "wo", MNI_HELP_TAG, 0, "h"); }, MNERR_DATA,
         MNERR_DATA},
        {"edit help tag", [] { return sm_n_mnitem_change(1, "s", "m", "ed", MNI_HELP_TAG, 0, "h"); }, 0, 0},
        {"edit active refused", [] { return sm_n_mnitem_change(1, "s", "m", "ed", MNI_ACTIVE, 0, nullptr); },
         MNERR_DATA, MNERR_DATA},
        {"edit order", [] { return sm_n_mnitem_change(1, "s", "m", "ed", MNI_ORDER, -5, nullptr); }, 0, 0},
        {"edit order read", [] { return sm_n_mnitem_get_int(1, "s", "m", "ed", MNI_ORDER); }, -5, 0},
        {"edit accel active", [] { return sm_n_mnitem_change(1, "s", "m", "ed", MNI_ACCEL_ACTIVE, 0, nullptr); }, 0, 0},
        {"sub label", [] { return sm_n_mnitem_change(1, "s", "m", "sub", MNI_LABEL, 0, "Sub"); }, 0, 0},
        {"sub toolbar name refused", [] { return sm_n_mnitem_change(1, "s", "m", "sub", MNI_TOOLBAR_NAME, 0, "t"); },
         MNERR_DATA, MNERR_DATA},
        {"sub tm class", [] { return sm_n_mnitem_change(1, "s", "m", "sub", MNI_TM_CLASS, 0, "c"); }, 0, 0},
        {"sub display", [] { return sm_n_mnitem_change(1, "s", "m", "sub", MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr); }, 0,
         0},
        {"sub tooltip refused", [] { return sm_n_mnitem_change(1, "s", "m", "sub", MNI_TOOL_TIP, 0, "t"); }, MNERR_DATA,
         MNERR_DATA},
        {"item MN_TITLE refused", [] { return sm_n_mnitem_change(1, "s", "m", "act", MN_TITLE, 0, "t"); }, MNERR_DATA,
         MNERR_DATA},
        {"menu MNI_ACCEL refused", [] { return sm_menu_change(1, "s", "m", MNI_ACCEL, 5, nullptr); }, MNERR_DATA,
         MNERR_DATA},
        {"menu MNI_ORDER refused", [] { return sm_menu_change(1, "s", "m", MNI_ORDER, 5, nullptr); }, MNERR_DATA,
         MNERR_DATA},
        {"menu MNI_ACCEL_ACTIVE", [] { return sm_menu_change(1, "s", "m", MNI_ACCEL_ACTIVE, 0, nullptr); }, 0, 0},
        {"menu MNI_ACCEL_ACTIVE read", [] { return sm_menu_get_int(1, "s", "m", MNI_ACCEL_ACTIVE); }, 0, 0},
        {"act pixmaps", [] { return sm_n_mnitem_change(1, "s", "m", "act", MNI_HOT_PIXMAP, 0, "p"); }, 0, 0},
        {"act button label", [] { return sm_n_mnitem_change(1, "s", "m", "act", MNI_BUTTON_LABEL, 0, "b"); }, 0, 0},
        {"act long label", [&] { return sm_n_mnitem_change(1, "s", "m", "act", MNI_LABEL, 0, longs.c_str()); }, 0, 0},
        {"a label longer than the result buffer reads back",
         [] { return sm_n_mnitem_get_str(1, "s", "m", "act", MNI_LABEL) != nullptr ? 1 : 0; }, 1, 0},
        {"get_int of string prop", [] { return sm_menu_get_int(1, "s", "m", MN_TITLE); }, -1, MNERR_DATA},
        {"get_str of int prop null", [] { return sm_menu_get_str(1, "s", "m", MN_TEAR) == nullptr ? 1 : 0; }, 1,
         MNERR_DATA},
        {"item get_int unknown", [] { return sm_mnitem_get_int(1, "s", "m", 0, 999); }, -1, MNERR_DATA},
        {"item get of menu-only prop", [] { return sm_mnitem_get_int(1, "s", "m", 0, MN_TEAR); }, -1, MNERR_DATA},
        {"inst_script 6", [] { return sm_inst_script(6) == nullptr ? 1 : 0; }, 1, MNERR_DATA},
        {"inst_script -1", [] { return sm_inst_script(-1) == nullptr ? 1 : 0; }, 1, MNERR_DATA},
        {"inst_script empty 0", [] { return sm_inst_script(0) == nullptr ? 1 : 0; }, 1, MNERR_DATA},
        {"install scope 6", [] { return sm_menu_install(6, 1, "s", "m"); }, MNERR_NOT_SUPPORTED, MNERR_NOT_SUPPORTED},
        {"install scope -1", [] { return sm_menu_install(-1, 1, "s", "m"); }, MNERR_NOT_SUPPORTED, MNERR_NOT_SUPPORTED},
        {"remove scope 6", [] { return sm_menu_remove(6); }, MNERR_NOT_SUPPORTED, MNERR_NOT_SUPPORTED},
        {"remove empty 0", [] { return sm_menu_remove(0); }, MNERR_EMPTY_SCOPE, MNERR_EMPTY_SCOPE},
        {"install no names", [] { return sm_menu_install(0, 1, nullptr, nullptr); }, MNERR_SCRIPT, MNERR_SCRIPT},
        {"install scope 1 no screen", [] { return sm_menu_install(1, 3, "s", "m"); }, MNERR_LOCATION, MNERR_LOCATION},
        {"install scope 0", [] { return sm_menu_install(0, 1, "s", "m"); }, 0, 0},
        {"inst_script 0", [] { return std::string(sm_inst_script(0) ? sm_inst_script(0) : "") == "s" ? 1 : 0; }, 1, 0},
        {"install scope 0 bad menu", [] { return sm_menu_install(0, 1, "s", "zz"); }, MNERR_MENU, MNERR_MENU},
        {"scope 0 emptied", [] { return sm_inst_script(0) == nullptr ? 1 : 0; }, 1, MNERR_DATA},
        {"install no script name", [] { return sm_menu_install(0, 1, nullptr, "m"); }, 0, 0},
        {"inst_script of no-script install", [] { return sm_inst_script(0) == nullptr ? 1 : 0; }, 1, 0},
        {"install 4 first", [] { return sm_menu_install(4, 1, "s", "m"); }, 0, 0},
        {"create t/n", [] { return sm_menu_create(1, "t", "n"); }, 0, 0},
        {"install 4 second", [] { return sm_menu_install(4, 1, "t", "n"); }, 0, 0},
        {"top of 4 is t", [] { return std::string(sm_inst_script(4) ? sm_inst_script(4) : "") == "t" ? 1 : 0; }, 1, 0},
        {"remove 4", [] { return sm_menu_remove(4); }, 0, 0},
        {"top of 4 is s", [] { return std::string(sm_inst_script(4) ? sm_inst_script(4) : "") == "s" ? 1 : 0; }, 1, 0},
        {"unload t", [] { return sm_mnscript_unload(1, "t"); }, 0, 0},
        {"unload all", [] { return sm_mnscript_unload(1, nullptr); }, MNERR_SCRIPT, MNERR_SCRIPT},
        {"installed of unloaded gone", [] { return sm_inst_script(4) == nullptr ? 1 : 0; }, 1, MNERR_DATA},
        {"popup no screen", [] { return sm_popup_at_cur(); }, -3, kNoError},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), r.want);
        // The last error is read at once after the call it belongs to, and it must agree with the
        // row even where the result is just 1 or 0 from a comparison.
        if (r.want_err != kNoError) {
            EXPECT_EQ(sm_menu_bar_error(), r.want_err);
        }
    }
}

// Tests of the scopes themselves. The script "app" has two menus, with "bar" as the first, which
// is the one an installation without a menu name gets.
class MenuScopes : public MenuManagerTest {
protected:
    void SetUp() override {
        MenuManagerTest::SetUp();
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), MNERR_OK);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "other"), MNERR_OK);
    }
};

TEST_F(MenuScopes, InstallAndRemoveRecordTheirEntries) {
    // Before any screen: the bars of the application and the system (which
    // the executive installs before the first screen) can be installed, the
    // screen's cannot.
    EXPECT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "app", "bar"), MNERR_OK);
    EXPECT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    EXPECT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "app", "bar"), MNERR_LOCATION);
    // Both scopes are emptied again, since the first rows of the table expect scope 0 to hold
    // nothing.
    EXPECT_EQ(sm_menu_remove(MNS_SYSTEM), MNERR_OK);
    EXPECT_EQ(sm_menu_remove(MNS_APPLIC), MNERR_OK);
    open_screen(false);
    struct Case {
        const char* what;
        std::function<int()> call;
        int want;
        // The scope that is looked at afterwards, not always the one in the call. For the calls
        // with scopes 6 and -1, which do not exist, it is scope 0, to show that the refused call
        // left it as it was.
        int scope;
        const char* top_menu;  // the scope's top menu name afterwards, null for empty
    };
    // The rows follow on from one another. Scope 0 goes from "bar" to empty by the failed
    // installation, stays empty after the mask is refused, and gets "bar" again. Scope 4 keeps a
    // stack where the others replace their entry: "bar", then "other" above it, then two removals
    // down to nothing, and a third that is refused with MNERR_EMPTY_SCOPE.
    const Case cases[] = {
        {"scope 6 does not exist", [] { return sm_menu_install(6, 1, "app", "bar"); }, MNERR_NOT_SUPPORTED, 0,
         nullptr},
        {"neither script nor menu", [] { return sm_menu_install(0, 1, nullptr, nullptr); }, MNERR_SCRIPT, 0,
         nullptr},
        {"the application bar", [] { return sm_menu_install(0, 1, "app", "bar"); }, 0, 0, "bar"},
        {"a failed install has removed the old entry", [] { return sm_menu_install(0, 1, "app", "none"); },
         MNERR_MENU, 0, nullptr},
        {"a mask without the application", [] { return sm_menu_install(0, MNL_SCREEN, "app", "bar"); },
         MNERR_LOCATION, 0, nullptr},
        {"no menu name: the script's first menu", [] { return sm_menu_install(0, 1, "app", nullptr); }, 0, 0,
         "bar"},
        {"no script name", [] { return sm_menu_install(2, 1, nullptr, "other"); }, 0, 2, "other"},
        {"the override bar", [] { return sm_menu_install(4, 1, "app", "bar"); }, 0, 4, "bar"},
        {"override entries stack", [] { return sm_menu_install(4, 1, "app", "other"); }, 0, 4, "other"},
        {"removing uncovers the first", [] { return sm_menu_remove(4); }, 0, 4, "bar"},
        {"removing the last", [] { return sm_menu_remove(4); }, 0, 4, nullptr},
        {"an empty scope", [] { return sm_menu_remove(4); }, MNERR_EMPTY_SCOPE, 4, nullptr},
        {"removing scope -1", [] { return sm_menu_remove(-1); }, MNERR_NOT_SUPPORTED, 0, "bar"},
        {"the field scope needs a current field", [] { return sm_menu_install(3, MNL_ANY, "app", "bar"); },
         MNERR_LOCATION, 3, nullptr},
        {"the screen bar from the application", [] { return sm_menu_install(1, MNL_ANY, "app", "other"); }, 0, 1,
         "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.want);
        // The result and the last error must be the same code, for successes as well, where an
        // error from the row before has to be cleared.
        EXPECT_EQ(sm_menu_bar_error(), c.want);
        const InstalledMenu* top = mnu_scope_top(c.scope);
        if (c.top_menu == nullptr) {
            EXPECT_EQ(top, nullptr);
        } else {
            ASSERT_NE(top, nullptr);
            EXPECT_STREQ(top->menu->name, c.top_menu);
        }
    }
    // These reads use what the table left behind: scope 0 holds "bar", installed with the script
    // name "app", and scope 2 holds "other", installed without one.
    EXPECT_STREQ(sm_inst_script(MNS_APPLIC), "app");
    EXPECT_EQ(sm_menu_bar_error(), MNERR_OK);
    // Installed without a script name: no script name, and no error.
    EXPECT_EQ(sm_inst_script(MNS_SYSTEM), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_OK);
    EXPECT_EQ(sm_inst_script(6), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
    // An empty scope also gives a null name, but with MNERR_DATA, so the last error is what tells
    // it from an installation without a script name.
    EXPECT_EQ(sm_inst_script(MNS_OVERRIDE), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
}

TEST_F(MenuScopes, TheShownBarFollowsTheScopes) {
    open_screen(false);
    // No installation has been made yet that would set the shown scope, so a refresh is asked for
    // to have it worked out.
    mnu_manager(MNU_OP_BAR_REFRESH, 0, nullptr);
    EXPECT_EQ(mnu_shown_scope(), MNS_SYSTEM);  // nothing in scopes 4, 1 and 0
    // The bars are installed from the lowest rank to the highest, the application's, the screen's
    // and the override, so each one must take over the display from the one before.
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, 1, "app", "bar"), MNERR_OK);
    EXPECT_EQ(mnu_shown_scope(), MNS_APPLIC);
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, 1, "app", "bar"), MNERR_OK);
    EXPECT_EQ(mnu_shown_scope(), MNS_SCREEN);
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, 1, "app", "other"), MNERR_OK);
    EXPECT_EQ(mnu_shown_scope(), MNS_OVERRIDE);
    // Removing them from the top uncovers the next lower bar each time. The covered ones were kept
    // in their scopes, so none has to be installed again.
    ASSERT_EQ(sm_menu_remove(MNS_OVERRIDE), MNERR_OK);
    EXPECT_EQ(mnu_shown_scope(), MNS_SCREEN);
    ASSERT_EQ(sm_menu_remove(MNS_SCREEN), MNERR_OK);
    EXPECT_EQ(mnu_shown_scope(), MNS_APPLIC);
}

}  // namespace
