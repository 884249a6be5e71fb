// Menus and toolbars through the driver: menus built from installations with
// dense command ids, item changes sent in bit order at the sync, toolbars,
// pop-ups, bars per form, and the menu notices of the input queue.
//
// The menu manager runs for real with its notices routed through the layer's
// control hook; the fake driver's menus (fakepimenus.h) build what the layer
// tells them. "Sync" here is what the sync pass does for menus: the owners'
// installation requests, then the once-per-pass menu work.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/inputloop.h"
#include "interaction/menuinst.h"
#include "interaction/mouse.h"
#include "interaction/test_menu_support.h"
#include "pi/picontrol.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "pi/pimenu.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xiobjects.h"
#include "screens/scrread.h"
#include "sm_keys.h"
#include "sm_menu.h"
#include "sm_option.h"
#include "support/fakepidriver.h"
#include "support/fakepimenus.h"

namespace {

using ost_test::FakeMenu;
using ost_test::FakePiCall;
using ost_test::FakePiDriver;
using ost_test::FakePiMenus;
using ost_test::FakeToolbar;

// Values of the decoded menu block (fakepimenus.h).
enum BlockValue { kPosition, kNonSeparators, kLastSeparator, kSeparatorRun, kProperty, kHandle, kInstall };

// A function-local static gives the plain function below somewhere to write, since a C-style hook
// cannot capture the fixture. The list outlives a single test, which is why SetUp empties it.
std::vector<std::string>& hook_texts() {
    static std::vector<std::string> texts;
    return texts;
}
// Only for operation 6 is data read as a C string; for other operations it is left untouched,
// because its type is not known here. The text is copied into a std::string, so the caller may
// reuse its buffer afterwards. It returns 0 in both cases.
int record_screen_hook(int operation, void* data) {
    if (operation == 6) hook_texts().emplace_back(static_cast<const char*>(data));
    return 0;
}

// The fixture lends the layer's global menu state to one test: the old state is saved, fresh
// tables are put in, and TearDown frees what the test left before putting the old state back.
// Tests then drive the menu manager through its public calls and read the result from the fake
// driver's call log and its model of the menus.
class PiMenuTest : public menu_test::MenuManagerTest {
protected:
    // The base class goes first, so the menu manager is set up before the layer's state is
    // replaced. The index tables must exist before the control hook is set, because from then on
    // menu notices reach the layer and may need a record in them.
    void SetUp() override {
        MenuManagerTest::SetUp();
        PiMenuState& m = *pi_globals().menu_state;
        // This is a plain struct copy, so the table pointers and list heads of the former state
        // are kept as they are. Nothing in it is freed; TearDown assigns it back.
        saved_state_ = m;
        m = PiMenuState{};
        m.menus = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, sizeof(PiMenu));
        m.items = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, sizeof(PiMenuItem));
        m.installs = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, sizeof(PiMenuInstall));
        m.popup_id = -1;
        // Both bits are set, so wanted and shown agree at the start. A test that switches toolbars
        // off therefore makes a real difference for the next sync to act on.
        m.flags = PI_MENU_TOOLBARS_WANTED | PI_MENU_TOOLBARS_SHOWN;
        *pi_globals().menu_bar = PiMenuBarRecord{};
        pi_globals().driver_options->flags = 0;
        xi_set_control_hook(pi_control_dispatch);
        screen_ = open_screen(true);
        inp_state_flags() = 0;
        pi_inputq_clear();
        hook_texts().clear();
    }

    // The order matters. Whatever refers to the form is dropped before the form is deleted, the
    // menu manager is torn down while the layer's tables still exist, and only then are the
    // leftover lists and the tables freed and the saved state put back.
    void TearDown() override {
        pi_update_requests_drop(nullptr);
        if (form_ != nullptr) {
            pi_update_requests_drop(form_);
            pi_form_menus_free(form_);
            // The extension header is a member of the form itself, so it must be off the screen's
            // list before the delete; otherwise the screen would keep a pointer into freed memory.
            xi_ext_detach_screen(screen_, &form_->header.ext);
            delete form_;
            form_ = nullptr;
        }
        // with_form left screen_ on top of the window stack. The pointer is cleared before the
        // base class tears down, so the stack does not keep naming this test's screen.
        scr_window_stack().top = nullptr;
        // The menu manager's teardown tells the layer of every record it frees.
        MenuManagerTest::TearDown();
        PiMenuState& m = *pi_globals().menu_state;
        // A test may end with changes still queued. The nodes have to be freed here, because the
        // assignment of the saved state further down overwrites the only pointer to them. The head
        // moves on before the node is deleted, as next lives in the node.
        while (PiMenuChange* node = m.pending) {
            m.pending = node->next;
            delete node;
        }
        // Same for installation requests that wait for the application's bar; requests of a form
        // hang on the form and went with it above. The record is reset below, which would
        // otherwise lose the list.
        while (PiMenuInstallRequest* r = pi_globals().menu_bar->pending) {
            pi_globals().menu_bar->pending = r->next;
            delete r;
        }
        // The tables go only now: the notices sent by the base teardown concern records that live
        // in them. They must also go before the saved state is assigned, since that replaces these
        // three pointers.
        pi_index_table_free(m.menus);
        pi_index_table_free(m.items);
        pi_index_table_free(m.installs);
        m = saved_state_;
        *pi_globals().menu_bar = PiMenuBarRecord{};
        pi_globals().driver_options->flags = 0;
        inp_state_flags() = 0;
        pi_inputq_clear();
        // Some tests put record_screen_hook in place. Taking it out here keeps texts from later
        // tests, which may not expect a hook, out of the list.
        scr_record_hook_set(nullptr, 1);
    }

    // ---- Menus of the application script "s" ----
    static void menu(const char* name, const char* title = nullptr) {
        // A failing ASSERT in a helper returns from the helper only, not from the test that called
        // it. The test goes on with a menu missing or half made, so look at the first failure
        // reported, not the last.
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", name), MNERR_OK);
        if (title != nullptr) {
            ASSERT_EQ(sm_menu_change(MNL_APPLIC, "s", name, MN_TITLE, 0, title), MNERR_OK);
        }
    }
    static void item(const char* menu_name, const char* name, int type, const char* label = nullptr) {
        // The position 99 is past the end of the menus built here, so items line up in the order
        // of the calls. The tests count on this when they expect positions. To put an item
        // elsewhere call sm_mnitem_create directly, as the insertion test does with 1.
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", menu_name, 99, type, name), MNERR_OK);
        if (label != nullptr) {
            change_s(menu_name, name, MNI_LABEL, label);
        }
    }
    // The menu manager has one call for text and number properties. This helper fills the text
    // argument and passes 0 as the number; change_i passes the number and a null text. Pick the
    // one that fits the property's type.
    static void change_s(const char* menu_name, const char* name, int property, const char* value) {
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu_name, name, property, 0, value), MNERR_OK);
    }
    static void change_i(const char* menu_name, const char* name, int property, int value) {
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu_name, name, property, value, nullptr), MNERR_OK);
    }
    // The pointer belongs to the menu manager. Look it up again after a deletion instead of
    // keeping it, since the definition goes with the menu or the item.
    static MenuDef* menu_def(const char* name) { return mnu_menu_find(mnu_applic_scripts(), name); }
    static MenuItemDef* item_def(const char* m, const char* name) { return mnu_item_find(menu_def(m), name); }
    // The layer's record is found through the extension list of the item, under the layer's own
    // code. The cast adds no offset, so it relies on the extension header standing at the start of
    // PiMenuItem. Callers that read the record check it for null first where the driver may not
    // have been told of the item.
    static PiMenuItem* pi_item(const char* m, const char* name) {
        return reinterpret_cast<PiMenuItem*>(xi_ext_find_menu_item(item_def(m, name), PI_MENU_EXT_CODE));
    }

    // The bar "bar": "File" opening "file" (Open, Save) and the action "Edit".
    static void build_bar() {
        menu("bar");
        menu("file", "File menu");
        item("bar", "file", MI_SUBMENU, "File");
        change_s("bar", "file", MNI_SUBMENU, "file");
        // Many tests depend on this order: "file" is entry 0 of the bar and "edit" entry 1, and
        // "open" and "save" are entries 0 and 1 of the submenu. Adding an item in front would
        // shift the positions they expect.
        item("bar", "edit", MI_ACTION_BTTN, "Edit");
        item("file", "open", MI_ACTION_BTTN, "Open");
        item("file", "save", MI_ACTION_BTTN, "Save");
    }

    // What the sync pass does for the menus of an owner.
    static void sync(PiForm* owner = nullptr) {
        // A null owner stands for the application, whose requests wait in the global menu bar
        // record; a form keeps its own. The flush goes first so that the menus exist by the time
        // the once-per-pass work handles queued changes and toolbars.
        pi_menu_install_flush(owner);
        pi_menu_sync();
    }

    // A form on the screen, with a menu bar per form window.
    PiForm* with_form() {
        // The option makes installations go to the form instead of the application's bar, so it
        // has to be set before a test installs anything. Call this at most once in a test: form_
        // holds one form, and TearDown detaches and deletes only that one.
        pi_globals().driver_options->flags |= PI_DRVOPT_FORM_MENUBARS;
        form_ = new PiForm{};
        form_->header.ext.number = PI_FORM_EXT_CODE;
        form_->screen = screen_;
        // The layer gets from a screen to its form through this extension, found by the number set
        // above. That is why the number is filled in before the attach.
        xi_ext_attach_screen(screen_, &form_->header.ext);
        // Screen-level menu calls name no screen, so the one they mean has to be on top of the
        // window stack.
        scr_window_stack().top = screen_;
        return form_;
    }

    // Keep this order: members are built from top to bottom, and menus_ is constructed with a
    // reference to fake_. Destruction runs the other way, so the driver also outlives the menus
    // that refer to it.
    FakePiDriver fake_;
    FakePiMenus menus_{fake_};
    ScreenRecord* screen_ = nullptr;
    PiForm* form_ = nullptr;
    PiMenuState saved_state_{};
};

TEST_F(PiMenuTest, TheApplicationBarIsBuiltThroughTheDriverThenInstalled) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_BUILD).empty()) << "nothing goes out before the sync";
    sync();

    // The installation first (no item, no handle), then its items, then the bar.
    const std::vector<int> ops = fake_.ops({PI_OP_MENU_BUILD, PI_OP_MENUBAR_INSTALL});
    // This must be a fatal check, as front() and back() on an empty vector are undefined.
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front(), PI_OP_MENU_BUILD);
    EXPECT_EQ(ops.back(), PI_OP_MENUBAR_INSTALL);
    const FakePiCall first = fake_.calls_of(PI_OP_MENU_BUILD).front();
    EXPECT_EQ(first.object, nullptr);
    EXPECT_EQ(first.values[kHandle], 0);

    // A null owner asks the fake for the application's bar. From here on the check is on the menus
    // the driver ended up with, not on the calls that built them.
    FakeMenu* bar = menus_.bar(nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(FakePiMenus::labels(bar), (std::vector<std::string>{"File", "Edit"}));
    ASSERT_NE(bar->entries[0].submenu, nullptr);
    EXPECT_EQ(FakePiMenus::labels(bar->entries[0].submenu), (std::vector<std::string>{"Open", "Save"}));

    // Every command id names its item: 1000 plus the item's index.
    for (const auto& [m, name] : {std::pair{"bar", "file"}, {"bar", "edit"}, {"file", "open"}, {"file", "save"}}) {
        PiMenuItem* record = pi_item(m, name);
        ASSERT_NE(record, nullptr) << name;
        int index = -1;
        // The index is checked in both directions: the property call and the record agree on it,
        // and looking the index up gives back the same record, which in turn names the menu
        // manager's item.
        EXPECT_EQ(pi_menu_item_prop(record, PI_MENU_ITEM_PROP_INDEX, &index), 0);
        EXPECT_EQ(index, record->index);
        EXPECT_EQ(pi_menu_item_by_index(index), record);
        EXPECT_EQ(pi_menu_item_by_index(index)->item, item_def(m, name));
    }
    const int open_command = bar->entries[0].submenu->entries[0].command;
    // This is the way back from a driver command to an item. An item with index 3 has command
    // 1003; taking off the base of 1000 gives 3, and the table returns its record.
    EXPECT_EQ(pi_menu_item_by_index(open_command - PI_MENU_COMMAND_BASE), pi_item("file", "open"));

    // A second sync changes nothing.
    fake_.clear_log();
    // With the log cleared, a single call of whatever kind would show that the first sync left a
    // request or a change queued.
    sync();
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(PiMenuTest, ADriverErrorStopsTheBuildAndIsHandedBack) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    // The value differs from -2, the layer's own answer for a missing record. When it comes back
    // below it can only be the driver's answer passed on.
    constexpr int kRefused = -14;
    // Only items are refused. The request for the installation itself carries no item and still
    // succeeds, which is why two build calls are expected and one empty menu exists on the
    // driver's side.
    menus_.refuse_items(kRefused);
    sync();
    // The installation's request, then the first item, refused: nothing more.
    const std::vector<FakePiCall> builds = fake_.calls_of(PI_OP_MENU_BUILD);
    ASSERT_EQ(builds.size(), 2U);
    EXPECT_EQ(builds[1].object, pi_item("bar", "file"));
    ASSERT_EQ(menus_.installed().size(), 1U);
    EXPECT_TRUE(menus_.installed()[0]->entries.empty());

    // Building again hands the driver's answer back to it.
    auto* record = reinterpret_cast<PiMenuInstall*>(
        xi_ext_find_installation(mnu_scope_top(MNS_APPLIC)->instance, PI_MENU_EXT_CODE));
    ASSERT_NE(record, nullptr);
    // The installation's record outlived the failed build, so the build can be run again by hand
    // on the same driver menu. The refusal is still in force and stops it at the first item once
    // more.
    EXPECT_EQ(pi_menu_build(record, menus_.installed()[0]), kRefused);
    EXPECT_EQ(pi_menu_build(nullptr, menus_.installed()[0]), -2);
}

// Positions count only what the menu shows. Of the six items, "hidden" and "tool" (toolbar only)
// are skipped, so "a" is 0, "windows" 1, "list" 2 and "b" 3. Had the skipped ones been counted,
// "b" would be sent as 5.
TEST_F(PiMenuTest, HiddenItemsAreNotSentAndTakeNoPlaceButWindowItemsAlwaysCount) {
    menu("bar");
    item("bar", "a", MI_ACTION_BTTN, "A");
    item("bar", "hidden", MI_ACTION_BTTN, "Hidden");
    change_i("bar", "hidden", MNI_DISPLAY_ON, DISPLAY_NEITHER);
    item("bar", "tool", MI_ACTION_BTTN, "Tool");
    change_i("bar", "tool", MNI_DISPLAY_ON, DISPLAY_TOOL);
    item("bar", "windows", MT_WINDOWS_OPT);
    item("bar", "list", MT_WINDOWS_LIST);
    item("bar", "b", MI_ACTION_BTTN, "B");
    // The window items carry the not-in-menu bit, and still count.
    item_def("bar", "windows")->flags |= ITEM_FLAG_NOT_IN_MENU;
    item_def("bar", "list")->flags |= ITEM_FLAG_NOT_IN_MENU;
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();

    std::vector<std::pair<MenuItemDef*, int64_t>> sent;
    for (const FakePiCall& c : fake_.calls_of(PI_OP_MENU_BUILD)) {
        // The request for the installation has no object and is left out. The pairs keep the order
        // of the calls, so the comparison checks sequence as well as positions.
        if (c.object != nullptr) sent.emplace_back(static_cast<PiMenuItem*>(c.object)->item, c.values[kPosition]);
    }
    const std::vector<std::pair<MenuItemDef*, int64_t>> want = {
        {item_def("bar", "a"), 0},
        {item_def("bar", "windows"), 1},
        {item_def("bar", "list"), 2},
        {item_def("bar", "b"), 3},
    };
    EXPECT_EQ(sent, want);
}

TEST_F(PiMenuTest, ALabelAndAnAcceleratorChangeGoOutInBitOrderForEachMenuAndPopUpHandle) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    // The same installation as a pop-up: its menu has a pop-up handle too.
    ASSERT_EQ(pi_control_dispatch(PI_CTL_MENU_POPUP, 0, nullptr), 0);
    // One PiMenu record serves both appearances of the menu: menu_handle is the one in the bar,
    // popup_handle the one in the pop-up. A change has to be sent to each handle that is set.
    PiMenu* bar_menu = reinterpret_cast<PiMenu*>(
        xi_ext_find_menu(mnu_scope_top(MNS_APPLIC)->instance->root, PI_MENU_EXT_CODE));
    ASSERT_NE(bar_menu, nullptr);
    ASSERT_NE(bar_menu->menu_handle, nullptr);
    ASSERT_NE(bar_menu->popup_handle, nullptr);

    // The accelerator changes first, the label second.
    fake_.clear_log();
    // The order is the reverse of the expected one on purpose. If the sync replayed changes as
    // they were made, the accelerator would come out first and the comparison below would fail.
    change_i("bar", "edit", MNI_ACCEL, PF3);
    change_s("bar", "edit", MNI_LABEL, "Change");
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_UPDATE).empty()) << "changes wait for the sync";
    sync();

    const int menu_id = menus_.id_of(bar_menu->menu_handle);
    const int popup_id = menus_.id_of(bar_menu->popup_handle);
    std::vector<std::pair<int64_t, int64_t>> sent;  // {property, handle}
    for (const FakePiCall& c : fake_.calls_of(PI_OP_MENU_UPDATE)) {
        EXPECT_EQ(c.object, pi_item("bar", "edit"));
        EXPECT_EQ(c.values[kPosition], 1);
        sent.emplace_back(c.values[kProperty], c.values[kHandle]);
    }
    // The property is the outer loop and the handle the inner one: the label goes to the bar's
    // menu and then to the pop-up before the accelerator is started.
    const std::vector<std::pair<int64_t, int64_t>> want = {
        {MNI_LABEL, menu_id}, {MNI_LABEL, popup_id}, {MNI_ACCEL, menu_id}, {MNI_ACCEL, popup_id}};
    EXPECT_EQ(sent, want);
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(nullptr)), (std::vector<std::string>{"File", "Change"}));
    // The sync must empty the queue, or the next one would send the same changes again.
    EXPECT_EQ(pi_globals().menu_state->pending, nullptr);
}

// A new submenu of an item shown in the bar replaces the old one at the
// item's entry: the old submenu's handles go, the driver is told of the new
// submenu installation.
TEST_F(PiMenuTest, ASubmenuChangeCarriesTheInstallationOfTheNewSubmenu) {
    // "tools" is a complete menu but has never been installed, so the driver does not know it when
    // the submenu is switched. The layer has to make its installation known before the update of
    // "file" can name it.
    build_bar();
    menu("tools", "Tools menu");
    item("tools", "sort", MI_ACTION_BTTN, "Sort");
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    fake_.clear_log();
    change_s("bar", "file", MNI_SUBMENU, "tools");
    sync();
    const std::vector<FakePiCall> updates = fake_.calls_of(PI_OP_MENU_UPDATE);
    ASSERT_EQ(updates.size(), 1U);
    EXPECT_EQ(updates[0].object, pi_item("bar", "file"));
    EXPECT_EQ(updates[0].values[kProperty], MNI_SUBMENU);
    EXPECT_EQ(updates[0].values[kPosition], 0);
    // The record of the item's submenu installation in the bar, which now
    // shows "tools".
    void* binding = nullptr;
    MenuLink* root = mnu_scope_top(MNS_APPLIC)->instance->root;
    // The loop has no body: it walks the root until it stands on "file". xi_menu_next_item writes
    // the installation that hangs from the item it returns, so binding belongs to "file" when the
    // loop stops. An item that is not found ends the loop with null.
    for (MenuItemDef* it = xi_menu_next_item(root, nullptr, &binding); it != nullptr && it != item_def("bar", "file");
         it = xi_menu_next_item(root, it, &binding)) {
    }
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(xi_installation_instance(binding)->menu, menu_def("tools"));
    auto* record = reinterpret_cast<PiMenuInstall*>(xi_ext_find_installation(binding, PI_MENU_EXT_CODE));
    ASSERT_NE(record, nullptr);
    // The driver gets the number of the new installation in the layer's table, not a pointer, so
    // it is compared with the index of the record just found.
    EXPECT_EQ(updates[0].values[kInstall], record->index);
}

TEST_F(PiMenuTest, ChangesThatShowNothingAreNotQueued) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    fake_.clear_log();
    // A control string and a status text are not drawn in the menu, so the layer filters them out
    // when the notice arrives. The check is on the queue itself, without a sync, because a later
    // filter would also show no driver calls.
    change_s("bar", "edit", MNI_CONTROL, "^go");
    change_s("bar", "edit", MNI_STAT_TEXT, "status");
    EXPECT_EQ(pi_globals().menu_state->pending, nullptr);
    // An item the driver was never told of is missing.
    MenuNotice notice{menu_def("bar"), nullptr};
    EXPECT_EQ(pi_menu_item_prop_changed(MNI_LABEL, &notice), -2);
}

TEST_F(PiMenuTest, TogglingToolbarsTwiceBeforeASyncSendsNothing) {
    menu("bar");
    item("bar", "print", MI_ACTION_BTTN, "Print");
    // A toolbar needs an item shown on it. With DISPLAY_BOTH the item is in the menu and on the
    // toolbar, so the installation gets both.
    change_i("bar", "print", MNI_DISPLAY_ON, DISPLAY_BOTH);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    ASSERT_NE(menus_.toolbar_shown(nullptr), nullptr);

    fake_.clear_log();
    // The control call only records what is wanted. Off and then on ends where it started, so the
    // sync finds wanted and shown equal and leaves the driver alone.
    pi_control_dispatch(PI_CTL_MENU_TOOLBARS_WANTED, 0, nullptr);
    pi_control_dispatch(PI_CTL_MENU_TOOLBARS_WANTED, 1, nullptr);
    pi_menu_sync();
    EXPECT_TRUE(fake_.calls().empty());

    // One toggle hides the toolbar at the next sync.
    pi_control_dispatch(PI_CTL_MENU_TOOLBARS_WANTED, 0, nullptr);
    pi_menu_sync();
    const std::vector<FakePiCall> installs = fake_.calls_of(PI_OP_TOOLBAR_INSTALL);
    ASSERT_EQ(installs.size(), 1U);
    // For this operation the first value is the id of the toolbar to show, not a position, and 0
    // means none.
    EXPECT_EQ(installs[0].values[0], 0);
    EXPECT_EQ(menus_.toolbar_shown(nullptr), nullptr);
}

TEST_F(PiMenuTest, TogglingToolbarsReachesTheToolbarOfEveryFormWithItsOwnMenu) {
    PiForm* form = with_form();
    menu("own");
    item("own", "print", MI_ACTION_BTTN, "Print");
    change_i("own", "print", MNI_DISPLAY_ON, DISPLAY_BOTH);
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "own"), MNERR_OK);
    sync(form);
    FakeToolbar* shown = menus_.toolbar_shown(form);
    ASSERT_NE(shown, nullptr);

    // The first round hides the toolbar, the second brings it back. The pointer saved above must
    // match again, which shows that the form's toolbar is kept while hidden and not built anew.
    // Each round makes exactly one call, and it names the form.
    for (int wanted : {0, 1}) {
        SCOPED_TRACE(wanted);
        fake_.clear_log();
        pi_control_dispatch(PI_CTL_MENU_TOOLBARS_WANTED, wanted, nullptr);
        pi_menu_sync();
        const std::vector<FakePiCall> installs = fake_.calls_of(PI_OP_TOOLBAR_INSTALL);
        ASSERT_EQ(installs.size(), 1U);
        EXPECT_EQ(installs[0].object, form);
        EXPECT_EQ(menus_.toolbar_shown(form), wanted != 0 ? shown : nullptr);
    }
}

TEST_F(PiMenuTest, ToolbarEntriesCarryTheirPlaceAndTheSeparatorsBeforeThem) {
    menu("bar");
    // Toolbar order: sep1, sep2, a, b, sep3, c.
    const struct {
        const char* name;
        int type;
        int order;
    } entries[] = {{"a", MI_ACTION_BTTN, 3}, {"sep1", MI_SEPARATOR, 1}, {"b", MI_ACTION_BTTN, 4},
                   {"sep2", MI_SEPARATOR, 2}, {"c", MI_TOGGLE_BTTN, 6},   {"sep3", MI_SEPARATOR, 5}};
    // The items are created in the order a, sep1, b, sep2, c, sep3, which differs from MNI_ORDER.
    // The positions expected below can therefore only come from sorting by that property.
    for (const auto& e : entries) {
        item("bar", e.name, e.type);
        change_i("bar", e.name, MNI_ORDER, e.order);
        // The entries are on the toolbar only. Without this the property changes at the end of the
        // test could also cause menu updates.
        change_i("bar", e.name, MNI_DISPLAY_ON, DISPLAY_TOOL);
    }
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();

    // position is the place in toolbar order, non_separators the number of buttons before the
    // entry, last_separator the place of the nearest separator before it (-2 when there is none)
    // and run the number of separators directly before it. For "c" at 5: a and b come before it,
    // the nearest separator is sep3 at 4, and the run is 1. For "b" at 3 the run is 0, as "a" lies
    // between it and sep2.
    struct Want {
        const char* name;
        int position;
        int non_separators;
        int last_separator;
        int run;
    };
    const Want want[] = {{"sep1", 0, 0, -2, 0}, {"sep2", 1, 0, 0, 1}, {"a", 2, 0, 1, 2},
                         {"b", 3, 1, 1, 0},     {"sep3", 4, 2, 1, 0}, {"c", 5, 2, 4, 1}};
    const std::vector<FakePiCall> adds = fake_.calls_of(PI_OP_TOOLBAR_ADD);
    ASSERT_EQ(adds.size(), std::size(want));
    for (size_t i = 0; i < adds.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(adds[i].object, pi_item("bar", want[i].name));
        EXPECT_EQ(adds[i].values[kPosition], want[i].position);
        EXPECT_EQ(adds[i].values[kNonSeparators], want[i].non_separators);
        EXPECT_EQ(adds[i].values[kLastSeparator], want[i].last_separator);
        EXPECT_EQ(adds[i].values[kSeparatorRun], want[i].run);
    }
    ASSERT_NE(menus_.toolbar_shown(nullptr), nullptr);
    // Separators take an entry in the driver's toolbar as well, so the count is six and not three.
    EXPECT_EQ(menus_.toolbar_shown(nullptr)->commands.size(), std::size(want));

    // A change of a toolbar property finds the entry the same way: the
    // button's tool tip, its hot picture and its label are toolbar work only.
    const struct {
        int code;
        const char* value;
    } toolbar_changes[] = {{MNI_TOOL_TIP, "tip"}, {MNI_HOT_PIXMAP, "hot.bmp"}, {MNI_BUTTON_LABEL, "Go"}};
    for (const auto& c : toolbar_changes) {
        SCOPED_TRACE(c.code);
        fake_.clear_log();
        // "c" is the last entry, so its update must carry 5 as its place and 4 as the last
        // separator, the same numbers as when it was added. For an item that is also in the menu,
        // the hot picture and the button label cause a menu update too; the property table further
        // down covers that.
        change_s("bar", "c", c.code, c.value);
        pi_menu_sync();
        const std::vector<FakePiCall> updates = fake_.calls_of(PI_OP_TOOLBAR_UPDATE);
        ASSERT_EQ(updates.size(), 1U);
        EXPECT_EQ(updates[0].values[kPosition], 5);
        EXPECT_EQ(updates[0].values[kLastSeparator], 4);
        EXPECT_EQ(updates[0].values[kProperty], c.code);
        EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_UPDATE).empty()) << "no menu work";
    }
}

TEST_F(PiMenuTest, APopUpOfTheSameInstallationKeepsItsHandles) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    fake_.clear_log();
    ASSERT_EQ(pi_menu_popup(), 0);
    ASSERT_EQ(pi_menu_popup(), 0);
    const std::vector<FakePiCall> popups = fake_.calls_of(PI_OP_MENU_POPUP);
    ASSERT_EQ(popups.size(), 2U);
    // An argument of 1 asks the driver to make a new pop-up, 0 to show the one it has. The second
    // call finds the same installation, so one pop-up is made and none is destroyed.
    EXPECT_EQ(popups[0].arg, 1);
    EXPECT_EQ(popups[1].arg, 0);
    EXPECT_EQ(menus_.popups_made(), 1);
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_DESTROY).empty());
    EXPECT_EQ(FakePiMenus::labels(menus_.popup()), (std::vector<std::string>{"File", "Edit"}));
    // The submenu of the pop-up is a pop-up handle of the submenu's record.
    ASSERT_NE(menus_.popup()->entries[0].submenu, nullptr);
    EXPECT_TRUE(menus_.popup()->entries[0].submenu->popup);

    // Another installation pops up: the old pop-up's handles go, submenus first.
    FakeMenu* old_popup = menus_.popup();
    // Both pointers are kept past the destruction to compare ids, which works because the fake
    // marks a menu as destroyed and does not free it.
    FakeMenu* old_submenu = old_popup->entries[0].submenu;
    menu("pop");
    item("pop", "x", MI_ACTION_BTTN, "X");
    // A screen's pop-up menu is preferred to the application's bar, so the next pop-up belongs to
    // another installation and the old handles are of no more use.
    ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "pop"), MNERR_OK);
    fake_.clear_log();
    ASSERT_EQ(pi_menu_popup(), 0);
    const std::vector<FakePiCall> destroyed = fake_.calls_of(PI_OP_MENU_DESTROY);
    ASSERT_EQ(destroyed.size(), 2U);
    // The argument tells the driver how the menu hangs: 1 for one attached to something else, here
    // a submenu in its parent, and 0 for one that stands alone. The submenu goes first, while its
    // parent still exists.
    EXPECT_EQ(destroyed[0].arg, 1);
    EXPECT_EQ(destroyed[0].values[kHandle], old_submenu->id);
    EXPECT_EQ(destroyed[1].arg, 0);
    EXPECT_EQ(destroyed[1].values[kHandle], old_popup->id);
    ASSERT_EQ(fake_.calls_of(PI_OP_MENU_POPUP).size(), 1U);
    EXPECT_EQ(fake_.calls_of(PI_OP_MENU_POPUP)[0].arg, 1);
    EXPECT_EQ(FakePiMenus::labels(menus_.popup()), (std::vector<std::string>{"X"}));
}

TEST_F(PiMenuTest, OverTheZoomFormOnlyScreenFieldAndOverridingMenusPopUpOutsideEditMode) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    // SCR_DIALOG is what makes the layer treat the screen on hand as the zoom form. The bar is
    // built and synced before, so the flag affects only the choice of the pop-up.
    screen_->flags |= SCR_DIALOG;
    fake_.clear_log();
    // The application's bar does not pop up over the zoom form ...
    EXPECT_EQ(pi_menu_popup(), 0);
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_POPUP).empty());
    EXPECT_EQ(pi_globals().menu_state->popup, nullptr);
    // ... unless the form is being edited.
    screen_->flags |= SCR_EDIT_MODE;
    EXPECT_EQ(pi_menu_popup(), 0);
    EXPECT_EQ(fake_.calls_of(PI_OP_MENU_POPUP).size(), 1U);
    // Edit mode is switched off again, or the last step would pass through the exception just
    // tested and not because the menu is a screen's pop-up.
    screen_->flags &= ~SCR_EDIT_MODE;
    // A screen's pop-up menu does.
    menu("pop");
    item("pop", "x", MI_ACTION_BTTN, "X");
    ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "s", "pop"), MNERR_OK);
    fake_.clear_log();
    EXPECT_EQ(pi_menu_popup(), 0);
    ASSERT_EQ(fake_.calls_of(PI_OP_MENU_POPUP).size(), 1U);
    EXPECT_EQ(FakePiMenus::labels(menus_.popup()), (std::vector<std::string>{"X"}));
    screen_->flags &= ~SCR_DIALOG;
}

TEST_F(PiMenuTest, DeletingTheMenuOfTheBarShownDestroysItsHandlesAndForgetsIt) {
    menu("bar");
    item("bar", "a", MI_ACTION_BTTN, "A");
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    // The pop-up gives the same menu a second driver handle, so the deletion has two to clean up.
    ASSERT_EQ(pi_menu_popup(), 0);
    FakeMenu* bar = menus_.bar(nullptr);
    FakeMenu* popup = menus_.popup();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(popup, nullptr);
    MenuLink* instance = mnu_scope_top(MNS_APPLIC)->instance->root;
    ASSERT_NE(xi_ext_find_menu(instance, PI_MENU_EXT_CODE), nullptr);
    fake_.clear_log();
    ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "s", "bar"), MNERR_OK);
    // The bar's menu goes as the menu attached to the frame, the pop-up as a
    // menu of its own.
    std::vector<std::pair<int64_t, int>> destroyed;
    // The handle and the argument are compared as pairs in call order: the bar's handle first with
    // 1, then the pop-up's with 0.
    for (const FakePiCall& c : fake_.calls_of(PI_OP_MENU_DESTROY)) destroyed.emplace_back(c.values[kHandle], c.arg);
    EXPECT_EQ(destroyed, (std::vector<std::pair<int64_t, int>>{{bar->id, 1}, {popup->id, 0}}));
    EXPECT_EQ(pi_globals().menu_bar->shown, nullptr);
    // Nothing is sent again at the next sync.
    fake_.clear_log();
    // If the layer still held one of the handles, this sync could destroy it twice or install a
    // bar whose menu is gone.
    sync();
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_DESTROY).empty());
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENUBAR_INSTALL).empty());
}

TEST_F(PiMenuTest, RemovingAFormsShownBarShowsTheNextStackedBarThenTheHoldersBar) {
    PiForm* form = with_form();
    for (const char* name : {"own", "over1", "over2"}) {
        menu(name);
        // The label is the menu's own name, so the labels of the bar shown tell which of the three
        // it is.
        item(name, "x", MI_ACTION_BTTN, name);
    }
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "own"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "s", "over1"), MNERR_OK);
    // Overrides stack, and the newest one is shown. After "over1" and "over2" the form shows
    // "over2", with "over1" beneath it and the screen's "own" at the bottom.
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "s", "over2"), MNERR_OK);
    EXPECT_NE(form->menus.bar.pending, nullptr);
    EXPECT_EQ(pi_globals().menu_bar->pending, nullptr) << "a form's installations wait on the form";
    sync(form);
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(form)), (std::vector<std::string>{"over2"}));

    // Unlike an installation, a removal works at once: the bar underneath is shown without a sync
    // in between.
    ASSERT_EQ(sm_menu_remove(MNS_OVERRIDE), MNERR_OK);
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(form)), (std::vector<std::string>{"over1"}));
    ASSERT_EQ(sm_menu_remove(MNS_OVERRIDE), MNERR_OK);
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(form)), (std::vector<std::string>{"own"}));
    // Once "own" is back no override is left, so the stack is empty. The screen's own bar is not
    // an entry of it.
    EXPECT_EQ(form->menus.stacked, nullptr);
}

TEST_F(PiMenuTest, ARemovedInstallationThatWasStillQueuedSendsNothing) {
    PiForm* form = with_form();
    menu("over");
    item("over", "x", MI_ACTION_BTTN, "X");
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "s", "over"), MNERR_OK);
    ASSERT_EQ(sm_menu_remove(MNS_OVERRIDE), MNERR_OK);
    // The request is taken off the form's queue by the removal itself. If it stayed, the flush
    // would work on an installation that no longer exists.
    EXPECT_EQ(form->menus.bar.pending, nullptr);
    sync(form);
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_BUILD).empty());
}

TEST_F(PiMenuTest, AFormWindowOpeningShowsTheScreensOwnMenu) {
    PiForm* form = with_form();
    menu("own");
    item("own", "x", MI_ACTION_BTTN, "Own");
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "own"), MNERR_OK);
    // No sync is run here: opening the window builds and shows the bar directly. The request
    // queued by the installation must then go, or the next flush would handle the same
    // installation a second time.
    ASSERT_EQ(pi_form_menu_attach(form), 0);
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(form)), (std::vector<std::string>{"Own"}));
    EXPECT_EQ(form->menus.bar.pending, nullptr) << "its request is dropped";
    ASSERT_NE(form->menus.holder, nullptr);
    // The holder is the screen's own bar, the one to fall back on when overrides are removed.
    // Right after opening it is also the bar shown.
    EXPECT_EQ(form->menus.holder, form->menus.bar.shown);
}

TEST_F(PiMenuTest, RemovingTheApplicationBarDestroysItsHandlesAndSetsNoBar) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    FakeMenu* bar = menus_.bar(nullptr);
    ASSERT_NE(bar, nullptr);
    // The index is noted while the record exists. Removing the bar leaves the item and its record
    // alone; only the deletion at the end gives the index up.
    const int used = pi_item("bar", "edit")->index;
    fake_.clear_log();
    ASSERT_EQ(sm_menu_remove(MNS_APPLIC), MNERR_OK);
    EXPECT_TRUE(bar->destroyed);
    // The submenu has a driver handle of its own, which must go along with the bar's. The fake
    // keeps destroyed menus readable, so the old entry can still be followed.
    EXPECT_TRUE(bar->entries[0].submenu->destroyed);
    EXPECT_EQ(menus_.bar(nullptr), nullptr);
    EXPECT_EQ(pi_globals().menu_bar->shown, nullptr);
    // Items stay with their menus; deleting one returns its index.
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "bar", "edit"), MNERR_OK);
    EXPECT_EQ(pi_menu_item_by_index(used), nullptr);
}

TEST_F(PiMenuTest, InsertedAndDeletedItemsReachEveryHandle) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    // Position 1 puts the item between "File" and "Edit". The menu is already shown, so the driver
    // gets the item at once, without a sync. It has no label, hence the empty string in the last
    // check.
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", 1, MI_ACTION_BTTN, "help"), MNERR_OK);
    EXPECT_EQ(menus_.bar(nullptr)->entries.size(), 3U);
    const PiMenuItem* help = pi_item("bar", "help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(menus_.bar(nullptr)->entries[1].command, PI_MENU_COMMAND_BASE + help->index);

    fake_.clear_log();
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "bar", "file"), MNERR_OK);
    const std::vector<FakePiCall> removed = fake_.calls_of(PI_OP_MENU_REMOVE_ITEM);
    ASSERT_EQ(removed.size(), 1U);
    // "file" was the first entry. The position has to be worked out while the item is still in the
    // menu, because it cannot be found there afterwards.
    EXPECT_EQ(removed[0].values[kPosition], 0);
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(nullptr)), (std::vector<std::string>{"", "Edit"}));
}

TEST_F(PiMenuTest, AnItemHiddenAndShownAgainLeavesAndRejoinsItsPlace) {
    menu("bar");
    for (const char* name : {"a", "b", "c"}) item("bar", name, MI_ACTION_BTTN, name);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    ASSERT_EQ(FakePiMenus::labels(menus_.bar(nullptr)), (std::vector<std::string>{"a", "b", "c"}));

    // Hidden: it leaves from the place it had while shown.
    fake_.clear_log();
    // Changing where an item is displayed takes effect at once, as an insertion or a deletion
    // does; label changes wait for the sync.
    change_i("bar", "b", MNI_DISPLAY_ON, DISPLAY_NEITHER);
    const std::vector<FakePiCall> removed = fake_.calls_of(PI_OP_MENU_REMOVE_ITEM);
    ASSERT_EQ(removed.size(), 1U);
    EXPECT_EQ(removed[0].object, pi_item("bar", "b"));
    EXPECT_EQ(removed[0].values[kPosition], 1);
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(nullptr)), (std::vector<std::string>{"a", "c"}));
    // A hidden item's changes reach no menu.
    fake_.clear_log();
    change_s("bar", "c", MNI_LABEL, "C");
    sync();
    ASSERT_EQ(fake_.calls_of(PI_OP_MENU_UPDATE).size(), 1U);
    // "c" was entry 2 and is now 1, because the hidden "b" no longer counts. Sending 2 would miss
    // the entry in the driver's menu.
    EXPECT_EQ(fake_.calls_of(PI_OP_MENU_UPDATE)[0].values[kPosition], 1);

    // Shown again: back in its place, the same command id.
    fake_.clear_log();
    change_i("bar", "b", MNI_DISPLAY_ON, DISPLAY_MENU);
    const std::vector<FakePiCall> added = fake_.calls_of(PI_OP_MENU_BUILD);
    ASSERT_EQ(added.size(), 1U);
    // Only the one item is sent, not the whole menu. "b" follows the shown "a", so its place is 1
    // again and "c" moves back to 2. The record lasted while the item was hidden, so the command
    // id is unchanged.
    EXPECT_EQ(added[0].values[kPosition], 1);
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(nullptr)), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(menus_.bar(nullptr)->entries[1].command, PI_MENU_COMMAND_BASE + pi_item("bar", "b")->index);
}

TEST_F(PiMenuTest, AnItemPutOnTheToolbarAndTakenOffReachesTheDriversToolbar) {
    menu("bar");
    item("bar", "x", MI_ACTION_BTTN, "X");
    change_i("bar", "x", MNI_DISPLAY_ON, DISPLAY_BOTH);
    item("bar", "y", MI_ACTION_BTTN, "Y");
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    // The pointer is taken once and used to the end. The toolbar is changed in place, so the same
    // object must show each step.
    ost_test::FakeToolbar* toolbar = menus_.toolbar_shown(nullptr);
    ASSERT_NE(toolbar, nullptr);
    const int x = PI_MENU_COMMAND_BASE + pi_item("bar", "x")->index;
    ASSERT_EQ(toolbar->commands, (std::vector<int>{x}));

    // "y" joins the toolbar after "x", following the order of the menu. There is no sync in this
    // part: both moves reach the driver immediately.
    change_i("bar", "y", MNI_DISPLAY_ON, DISPLAY_BOTH);
    const int y = PI_MENU_COMMAND_BASE + pi_item("bar", "y")->index;
    EXPECT_EQ(toolbar->commands, (std::vector<int>{x, y}));
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(nullptr)), (std::vector<std::string>{"X", "Y"}))
        << "still in the menu";

    change_i("bar", "x", MNI_DISPLAY_ON, DISPLAY_MENU);
    EXPECT_EQ(toolbar->commands, (std::vector<int>{y}));
    EXPECT_EQ(FakePiMenus::labels(menus_.bar(nullptr)), (std::vector<std::string>{"X", "Y"}));
}

TEST_F(PiMenuTest, ATitleChangeGoesToEveryHandleOfTheMenu) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    // Without the pop-up the "file" menu would have one driver handle, as the bar's submenu, and
    // only one title call would go out.
    pi_menu_popup();
    fake_.clear_log();
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "s", "file", MN_TITLE, 0, "Files"), MNERR_OK);
    const std::vector<FakePiCall> titles = fake_.calls_of(PI_OP_MENU_TITLE);
    ASSERT_EQ(titles.size(), 2U);  // the bar's submenu and the pop-up's
    for (const FakePiCall& c : titles) EXPECT_EQ(c.arg, MN_TITLE);
}

TEST_F(PiMenuTest, ChoosingAnItemPostsItsControlStringWhichTheExecutiveRuns) {
    build_bar();
    change_s("bar", "edit", MNI_CONTROL, "^edit_it");
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    // The hook goes in after the sync, so the list holds only texts that come from choosing the
    // item.
    scr_record_hook_set(reinterpret_cast<ScrAnyHook>(record_screen_hook), 1);

    const int command = menus_.bar(nullptr)->entries[1].command;
    ASSERT_EQ(pi_menu_item_choose(pi_menu_item_by_index(command - PI_MENU_COMMAND_BASE)), 0);
    // Choosing only puts the text in the input queue. Reading gives the text event, and
    // pi_key_change then has the control string run, which the hook sees, and turns the event into
    // XCTL.
    const int code = pi_read_key(0);
    EXPECT_EQ(code, PI_EV_TEXT);
    EXPECT_EQ(pi_key_change(code), XCTL);
    EXPECT_EQ(hook_texts(), (std::vector<std::string>{"^edit_it"}));

    // An item without a control string posts nothing; a missing item is -2.
    EXPECT_EQ(pi_menu_item_choose(pi_item("file", "open")), 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    EXPECT_EQ(pi_menu_item_choose(nullptr), -2);
}

TEST_F(PiMenuTest, AHighlightQueuesTheBeginNoticeTheHelpKeyAndTheEndNotice) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    ASSERT_EQ(pi_menu_select_notify(PI_MENU_BY_ITEM, pi_item("bar", "edit")), 0);
    // The codes are popped straight off the queue and not read with pi_read_key, because reading
    // would act on the begin notice. That is why the menu manager still has no selected item
    // below, while the layer has already noted it in its own state.
    std::vector<int> queued;
    while (pi_inputq_count() > 0) queued.push_back(pi_inputq_pop());
    EXPECT_EQ(queued, (std::vector<int>{PI_EV_MENU_BEGIN, HELP, PI_EV_MENU_END}));
    // Nothing is handed to the menu manager before the begin notice is read.
    EXPECT_EQ(mnu_selected_item(), nullptr);
    EXPECT_EQ(pi_globals().menu_state->selected, item_def("bar", "edit"));
}

TEST_F(PiMenuTest, AHighlightedItemIsTheSelectedObjectWhileItsHelpKeyRuns) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    ASSERT_EQ(pi_menu_select_notify(PI_MENU_BY_ITEM, pi_item("bar", "edit")), 0);
    EXPECT_EQ(pi_inputq_count(), 3);

    // The begin notice is acted on at the head of the queue; HELP is read
    // while the item is selected; the end notice clears it.
    EXPECT_EQ(pi_read_key(0), HELP);
    EXPECT_EQ(mnu_selected_item(), item_def("bar", "edit"));
    // Only the end notice is left. It is acted on and is not input for the caller, so the answer
    // is 0.
    EXPECT_EQ(pi_wait_input(0), 0);
    EXPECT_EQ(mnu_selected_item(), nullptr);

    // Through a driver submenu handle: the item the submenu hangs from.
    FakeMenu* file_menu = menus_.bar(nullptr)->entries[0].submenu;
    // The driver knows a submenu only by its handle. The layer finds the menu of the handle and
    // from there the item it hangs from, so highlighting the submenu selects "file" in the bar.
    ASSERT_EQ(pi_menu_select_notify(PI_MENU_BY_SUBMENU, file_menu), 0);
    EXPECT_EQ(pi_read_key(0), HELP);
    EXPECT_EQ(mnu_selected_item(), item_def("bar", "file"));
    pi_wait_input(0);
}

TEST_F(PiMenuTest, APopUpClickPushesThePopUpKeyOnceWhileTheRequestIsPending) {
    PiMouseReport report{};
    report.right = 1;
    // The first click pushes the key and sets the pending flag. The second finds the flag set and
    // pushes nothing, though it also answers 0.
    EXPECT_EQ(pi_mouse_popup_click(&report), 0);
    EXPECT_EQ(pi_mouse_popup_click(&report), 0);
    EXPECT_EQ(pi_inputq_count(), 1);
    EXPECT_EQ(pi_inputq_peek(), POPUP_MENU);
    EXPECT_NE(inp_state_flags() & INP_POPUP_PENDING, 0);
    // Once the screen manager served it, a new click asks again.
    inp_state_flags() &= ~INP_POPUP_PENDING;
    EXPECT_EQ(pi_mouse_popup_click(&report), 0);
    // The flag alone decides, not the content of the queue: the first key was never read, so there
    // are now two.
    EXPECT_EQ(pi_inputq_count(), 2);
}

TEST_F(PiMenuTest, EntryAndExitFunctionsAndStatusTextsOfTheDriversMenus) {
    build_bar();
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "s", "file", MN_ENTRY_FNC, 0, "enter_file"), MNERR_OK);
    change_s("bar", "file", MNI_STAT_TEXT, "Files");
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    FakeMenu* file_menu = menus_.bar(nullptr)->entries[0].submenu;
    scr_record_hook_set(reinterpret_cast<ScrAnyHook>(record_screen_hook), 1);

    // The entry function takes the same way as a control string: it is posted as text and runs
    // when the key is read. With both calls made before the read, an exit text posted by mistake
    // would still be in the queue at the count below.
    EXPECT_EQ(pi_menu_run_entry_fnc(PI_MENU_BY_SUBMENU, file_menu), 0);
    EXPECT_EQ(pi_menu_run_exit_fnc(PI_MENU_BY_SUBMENU, file_menu), 0);  // none: nothing posted
    const int code = pi_read_key(0);
    EXPECT_EQ(pi_key_change(code), XCTL);
    EXPECT_EQ(hook_texts(), (std::vector<std::string>{"enter_file"}));
    EXPECT_EQ(pi_inputq_count(), 0);
    // The address of a local variable can never be a handle the driver gave out, so the lookup has
    // to fail without reading what it points to.
    int unknown = 0;
    EXPECT_EQ(pi_menu_run_entry_fnc(PI_MENU_BY_SUBMENU, &unknown), -2);
    EXPECT_EQ(pi_menu_show_status_text(PI_MENU_BY_SUBMENU, &unknown), -2);
    EXPECT_EQ(pi_menu_show_status_text(PI_MENU_BY_SUBMENU, file_menu), 0);
}


// Each item property goes to the menus, to the toolbar, to both or nowhere:
// an item shown in the bar and on the toolbar, each property changed and
// synced alone.
TEST_F(PiMenuTest, EachItemPropertyReachesTheMenuOrTheToolbarAsItsCodeSays) {
    // The last two fields are the number of update calls expected after one change: one for each
    // place the property shows in, as the item has one menu handle and one toolbar entry.
    struct Case {
        int property;
        int int_value;
        const char* str_value;
        size_t menu_updates;
        size_t toolbar_updates;
    };
    const Case cases[] = {
        {MNI_LABEL, 0, "Print it", 1, 0},
        {MNI_ACCEL, PF3, nullptr, 1, 0},
        {MNI_SHOW_ACCEL, 0, nullptr, 1, 0},  // on by default
        {MNI_ACTIVE, 0, nullptr, 1, 1},
        {MNI_IS_HELP, 1, nullptr, 1, 0},
        {MNI_MNEMONIC, 1, nullptr, 1, 0},
        {MNI_ACT_PIXMAP, 0, "print.bmp", 0, 1},
        {MNI_INACT_PIXMAP, 0, "grey.bmp", 0, 1},
        {MNI_ARM_PIXMAP, 0, "arm.bmp", 0, 1},
        {MNI_TOOL_TIP, 0, "Prints", 0, 1},
        {MNI_HOT_PIXMAP, 0, "hot.bmp", 1, 1},
        {MNI_BUTTON_LABEL, 0, "P", 1, 1},
        {MNI_RIGHT_2_LEFT, 1, nullptr, 1, 0},
        {MNI_CONTROL, 0, "^print", 0, 0},
        {MNI_STAT_TEXT, 0, "Prints it", 0, 0},
        {MNI_HELP_SCREEN, 0, "help", 0, 0},
        {MNI_MEMO, 0, "memo", 0, 0},
        {MNI_TM_CLASS, 0, "tm", 0, 0},
        {MNI_ORDER, 5, nullptr, 0, 0},
        {MNI_EXT_HELP_TAG, 0, "tag", 0, 0},
    };
    menu("bar");
    item("bar", "print", MI_ACTION_BTTN, "Print");
    change_i("bar", "print", MNI_DISPLAY_ON, DISPLAY_BOTH);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    ASSERT_NE(menus_.toolbar_shown(nullptr), nullptr);
    const int toolbar_id = menus_.toolbar_shown(nullptr)->id;
    // The cases run one after the other on the same item, and earlier values stay in force. A new
    // case therefore needs a value that differs from the one the item has by then.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        fake_.clear_log();
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "print", c.property, c.int_value, c.str_value),
                  MNERR_OK);
        sync();
        const std::vector<FakePiCall> menu_updates = fake_.calls_of(PI_OP_MENU_UPDATE);
        const std::vector<FakePiCall> toolbar_updates = fake_.calls_of(PI_OP_TOOLBAR_UPDATE);
        EXPECT_EQ(menu_updates.size(), c.menu_updates);
        EXPECT_EQ(toolbar_updates.size(), c.toolbar_updates);
        for (const FakePiCall& u : menu_updates) EXPECT_EQ(u.values[kProperty], c.property);
        for (const FakePiCall& u : toolbar_updates) {
            EXPECT_EQ(u.values[kProperty], c.property);
            EXPECT_EQ(u.values[kHandle], toolbar_id);
            // The item is the only one on the toolbar, so its place there is 0.
            EXPECT_EQ(u.values[kPosition], 0);
        }
        // This also holds for the properties that update nothing: they must not leave a change
        // behind for the next case.
        EXPECT_EQ(pi_globals().menu_state->pending, nullptr);
    }
}

// The call-backs that answer for something missing or refused, and the
// notices that change nothing.
TEST_F(PiMenuTest, CallBacksAnswerForWhatIsMissingOrRefused) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    fake_.clear_log();

    // No pop-up made yet: nothing to fill.
    int handle = 0;
    EXPECT_EQ(pi_menubar_build_popup(&handle), -2);
    // A highlight whose notices the queue refuses.
    pi_inputq_limit_capacity(2);
    // The loop fills the queue until it refuses a key. A highlight needs three places, so its
    // notices cannot be queued and the call answers -1.
    while (pi_inputq_push('q') == 0) {
    }
    // A non-fatal check, so that the limit is lifted below even when it fails; the queue is shared
    // with the tests that follow.
    EXPECT_EQ(pi_menu_select_notify(PI_MENU_BY_ITEM, pi_item("bar", "edit")), -1);
    pi_inputq_limit_capacity(-1);
    pi_inputq_clear();
    // A menu property other than the title shows nothing.
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "s", "file", MN_TEAR, 1, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "s", "file", MN_ENTRY_FNC, 0, "f"), MNERR_OK);
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_TITLE).empty());
    // Control op 1284 does nothing.
    EXPECT_EQ(pi_control_dispatch(1284, 7, nullptr), 0);
    // The log was cleared right after the first sync, so this covers the whole test: none of the
    // steps above may have reached the driver.
    EXPECT_TRUE(fake_.calls().empty());
}

// With a menu bar per form window, a screen without a form has nowhere to
// show a menu: its installation is not queued.
TEST_F(PiMenuTest, APerWindowInstallationOnAScreenWithoutAFormIsDropped) {
    // The option is set by hand and with_form is not used, as the point is a screen that has no
    // form attached.
    pi_globals().driver_options->flags |= PI_DRVOPT_FORM_MENUBARS;
    menu("own");
    item("own", "x", MI_ACTION_BTTN, "Own");
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "s", "own"), MNERR_OK);
    // The request must not fall back to the application's queue either, or the screen's menu would
    // show up as the application's bar.
    EXPECT_EQ(pi_globals().menu_bar->pending, nullptr);
    sync();
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_BUILD).empty());
}

// An item deleted with a change still queued takes the change with it.
TEST_F(PiMenuTest, ADeletedItemsQueuedChangeIsDropped) {
    build_bar();
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    change_s("bar", "edit", MNI_LABEL, "Changed");
    ASSERT_NE(pi_globals().menu_state->pending, nullptr);
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "bar", "edit"), MNERR_OK);
    // The queued change refers to the item, so it has to go during the deletion; at the next sync
    // it would point at a record that is gone.
    EXPECT_EQ(pi_globals().menu_state->pending, nullptr);
    fake_.clear_log();
    sync();
    EXPECT_TRUE(fake_.calls_of(PI_OP_MENU_UPDATE).empty());
}


// The set-up options TOOLBAR_DISPLAY and TOOLTIP_DISPLAY changed by the
// application: the toolbar goes and comes back at the next sync, the tool tips
// setting goes to the driver at once.
TEST_F(PiMenuTest, TheToolbarAndTooltipOptionsReachTheDriver) {
    menu("bar");
    item("bar", "print", MI_ACTION_BTTN, "Print");
    change_i("bar", "print", MNI_DISPLAY_ON, DISPLAY_BOTH);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    ost_test::FakeToolbar* toolbar = menus_.toolbar_shown(nullptr);
    ASSERT_NE(toolbar, nullptr);
    // Both options belong to the program and not to the fixture, so the present values are fetched
    // here and put back at the end.
    const int was_toolbar = sm_option(TOOLBAR_DISPLAY, 0xffff);
    const int was_tooltip = sm_option(TOOLTIP_DISPLAY, 0xffff);
    struct Case {
        const char* what;
        int value;
        bool shown;
    };
    const Case cases[] = {{"off", 0, false}, {"on again", 1, true}};
    // The first case switches the toolbar off, which needs it to be on. The sync after this line
    // also sends what the change queued, so it does not count in the first case.
    if (was_toolbar == 0) sm_option(TOOLBAR_DISPLAY, 1);
    sync();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_.clear_log();
        sm_option(TOOLBAR_DISPLAY, c.value);
        EXPECT_TRUE(fake_.calls_of(PI_OP_TOOLBAR_INSTALL).empty()) << "nothing before the sync";
        sync();
        const std::vector<FakePiCall> installs = fake_.calls_of(PI_OP_TOOLBAR_INSTALL);
        ASSERT_EQ(installs.size(), 1U);
        // Coming back uses the id the toolbar had before, so it was only hidden and not rebuilt.
        EXPECT_EQ(installs[0].values[0], c.shown ? toolbar->id : 0);
    }
    for (int value : {0, 1}) {
        fake_.clear_log();
        // The opposite value is set first, so the call that counts is a real change whatever the
        // setting was. For 0 the option goes to 1, the log is cleared, and going to 0 must give
        // one call with argument 0.
        sm_option(TOOLTIP_DISPLAY, value == 0 ? 1 : 0);
        fake_.clear_log();
        sm_option(TOOLTIP_DISPLAY, value);
        const std::vector<FakePiCall> tips = fake_.calls_of(PI_OP_TOOLBAR_TOOLTIPS);
        ASSERT_EQ(tips.size(), 1U);
        EXPECT_EQ(tips[0].arg, value);
    }
    sm_option(TOOLBAR_DISPLAY, was_toolbar);
    sm_option(TOOLTIP_DISPLAY, was_tooltip);
}


// A submenu item is never on a toolbar: its changes are menu work only.
TEST_F(PiMenuTest, ASubmenuItemsChangesNeverReachTheToolbar) {
    build_bar();
    // "edit" is put on the toolbar so that there is one at all. Without it, the missing toolbar
    // updates for "file" would prove nothing.
    change_i("bar", "edit", MNI_DISPLAY_ON, DISPLAY_BOTH);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "file", MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    ost_test::FakeToolbar* toolbar = menus_.toolbar_shown(nullptr);
    ASSERT_NE(toolbar, nullptr);
    fake_.clear_log();
    // Both items get the same change, one that an ordinary item shows in both places. That gives
    // two menu updates but only one toolbar update, for "edit".
    change_i("bar", "file", MNI_ACTIVE, 0);
    change_i("bar", "edit", MNI_ACTIVE, 0);
    sync();
    std::vector<PiMenuItem*> toolbar_items;
    for (const FakePiCall& c : fake_.calls_of(PI_OP_TOOLBAR_UPDATE)) {
        toolbar_items.push_back(static_cast<PiMenuItem*>(c.object));
    }
    EXPECT_EQ(toolbar_items, (std::vector<PiMenuItem*>{pi_item("bar", "edit")}));
    EXPECT_EQ(fake_.calls_of(PI_OP_MENU_UPDATE).size(), 2U);
}

}  // namespace
