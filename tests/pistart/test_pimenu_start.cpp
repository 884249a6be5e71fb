// ostrun32's start-up with the presentation layer and a menu bar: the start
// screen's entry function installs the application's bar, and before the
// first wait for input the sync pass brings it to the driver: the
// installation and its items (op 2060), then the bar (op 2062). An item the
// user chooses from the driver's bar runs its control string, and a right
// click opens the screen's pop-up menu through the driver (op 2048).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "foundation/install.h"
#include "foundation/setup.h"
#include "foundation/startup.h"
#include "guistart.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pimenu.h"
#include "pi/pimouse.h"
#include "pi/xiscreen.h"
#include "screens/memform.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_menu.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"
#include "support/fakepimenus.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;
using ost_test::FakePiMenus;

// The screen attribute that names the screen's entry function.
constexpr int kScreenEntryAttribute = 37;

int g_install_result = -99;

using EntryFunction = int (*)(const char*, int);

// Runs the start screen (one field "name") with the entry function given,
// installed as a screen function under its name; rt_main's answer.
int run_start_with_entry(const char* name, EntryFunction entry) {
    const std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40)
                                           .attr(kScreenEntryAttribute, name)
                                           .field("name", 2, 2, 10)
                                           .bytes();
    InstalledFunction screen_functions[] = {{name, ufn_from(entry), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_SCREEN_FUNCS, screen_functions, &count);
    return ost_test::run_gui_start(image).result;
}

// Builds the bar "bar" (File, Edit) in the application's script "app" and
// installs it as the application's menu bar.
int install_bar(const char*, int) {
    if (sm_menu_create(MNL_APPLIC, "app", "bar") != MNERR_OK) return 0;
    sm_mnitem_create(MNL_APPLIC, "app", "bar", 99, MI_ACTION_BTTN, "file");
    sm_mnitem_create(MNL_APPLIC, "app", "bar", 99, MI_ACTION_BTTN, "edit");
    sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file", MNI_LABEL, 0, "File");
    sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "edit", MNI_LABEL, 0, "Edit");
    g_install_result = sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar");
    return 0;
}

TEST(PresentationStartUpMenus, TheApplicationsMenuBarReachesTheDriver) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    FakePiMenus menus(fake);
    // Start-up takes the driver's key table instead of the terminal's files.
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);
    // Later than start-up's own pumps, so that the screen waits for it.
    input.keys_at(600000, {EXIT});

    EXPECT_EQ(run_start_with_entry("install_bar", install_bar), 0);
    EXPECT_EQ(g_install_result, MNERR_OK);

    // The installations (the executive's system bar and the application's)
    // are built through 2060 requests, the first without an item or handle;
    // then 2062 installs the application's bar.
    const std::vector<int> ops = fake.ops({PI_OP_MENU_BUILD, PI_OP_MENUBAR_INSTALL});
    const auto first_bar = std::find(ops.begin(), ops.end(), PI_OP_MENUBAR_INSTALL);
    ASSERT_NE(first_bar, ops.end());
    ASSERT_NE(first_bar, ops.begin());
    EXPECT_EQ(fake.calls_of(PI_OP_MENU_BUILD).front().object, nullptr);
    const std::vector<ost_test::FakePiCall> bars = fake.calls_of(PI_OP_MENUBAR_INSTALL);
    EXPECT_EQ(bars.front().object, nullptr);  // the application's bar
    ASSERT_FALSE(menus.bars_installed().empty());
    EXPECT_EQ(menus.bars_installed().front(), (std::vector<std::string>{"File", "Edit"}));
}

// ---- Choosing an item ----------------------------------------------------------------

std::vector<std::string> g_chosen;

int record_choice(const char* call) {
    g_chosen.emplace_back(call);
    return 0;
}

// The bar "bar" with the action "Go", whose control string calls the control
// function record_choice.
int install_chooser(const char*, int) {
    if (sm_menu_create(MNL_APPLIC, "app", "bar") != MNERR_OK) return 0;
    sm_mnitem_create(MNL_APPLIC, "app", "bar", 99, MI_ACTION_BTTN, "go");
    sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "go", MNI_LABEL, 0, "Go");
    sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "go", MNI_CONTROL, 0, "^record_choice go");
    g_install_result = sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar");
    return 0;
}

// The driver reports the choice of the entry labelled "Go" of the
// application's bar by its command id, as a window-system menu command does.
void choose_go(const FakePiMenus& menus, std::vector<int>& commands) {
    const ost_test::FakeMenu* bar = menus.bar(nullptr);
    ASSERT_NE(bar, nullptr);
    for (const ost_test::FakeMenuEntry& entry : bar->entries) {
        if (entry.label != "Go") continue;
        commands.push_back(entry.command);
        ASSERT_EQ(pi_menu_item_choose(pi_menu_item_by_index(entry.command - PI_MENU_COMMAND_BASE)), 0);
    }
}

TEST(PresentationStartUpMenus, ChoosingAnItemRunsItsControlString) {
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    FakePiMenus menus(fake);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);
    std::vector<int> commands;  // the command ids chosen
    std::vector<size_t> runs;   // calls of the control function before and after the choice
    input.post_at(input.now() + 1000, [&] { runs.push_back(g_chosen.size()); });
    input.post_at(input.now() + 2000, [&] { choose_go(menus, commands); });
    input.post_at(input.now() + 3000, [&] { runs.push_back(g_chosen.size()); });
    input.keys_at(input.now() + 4000, {EXIT});

    InstalledFunction control_functions[] = {{"record_choice", ufn_from(record_choice), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, control_functions, &count);

    EXPECT_EQ(run_start_with_entry("install_chooser", install_chooser), 0);
    EXPECT_EQ(g_install_result, MNERR_OK);
    ASSERT_EQ(commands.size(), 1U);
    EXPECT_GE(commands[0], PI_MENU_COMMAND_BASE);
    // Run once, by the choice, with the call its control string names.
    EXPECT_EQ(runs, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(g_chosen, (std::vector<std::string>{"record_choice go"}));
}

// ---- The pop-up menu ---------------------------------------------------------------------

// The pop-up menu "pop" (Cut, Copy) installed for the screen.
int install_popup(const char*, int) {
    if (sm_menu_create(MNL_APPLIC, "app", "pop") != MNERR_OK) return 0;
    sm_mnitem_create(MNL_APPLIC, "app", "pop", 99, MI_ACTION_BTTN, "cut");
    sm_mnitem_create(MNL_APPLIC, "app", "pop", 99, MI_ACTION_BTTN, "copy");
    sm_n_mnitem_change(MNL_APPLIC, "app", "pop", "cut", MNI_LABEL, 0, "Cut");
    sm_n_mnitem_change(MNL_APPLIC, "app", "pop", "copy", MNI_LABEL, 0, "Copy");
    g_install_result = sm_menu_install(MNS_SCRN_POPUP, MNL_APPLIC, "app", "pop");
    return 0;
}

// A right-button press on the first field of the current screen, as the
// driver reports it when the user asks for the pop-up menu there.
void right_click_on_first_field() {
    ScreenRecord* screen = xi_screen_current();
    ASSERT_NE(screen, nullptr);
    PiMouseReport r{};
    r.form = pi_form_of(10, screen);
    r.display = pi_elem_display(xi_screen_elem(screen, 1));
    r.column = 1;
    r.occurrence = 1;
    r.right = 1;
    ASSERT_EQ(pi_mouse_popup_click(&r), 0);
}

TEST(PresentationStartUpMenus, ARightClickOpensTheScreensPopUpThroughTheDriver) {
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    FakePiMenus menus(fake);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);
    size_t popups_before = 0;
    input.post_at(input.now() + 1000, [&] { popups_before = fake.calls_of(PI_OP_MENU_POPUP).size(); });
    input.post_at(input.now() + 2000, [] { right_click_on_first_field(); });
    input.keys_at(input.now() + 4000, {EXIT});

    EXPECT_EQ(run_start_with_entry("install_popup", install_popup), 0);
    EXPECT_EQ(g_install_result, MNERR_OK);
    EXPECT_EQ(popups_before, 0U);
    // One pop-up, new to the driver, filled with the menu's items.
    const std::vector<ost_test::FakePiCall> popups = fake.calls_of(PI_OP_MENU_POPUP);
    ASSERT_EQ(popups.size(), 1U);
    EXPECT_EQ(popups[0].arg, 1);
    EXPECT_EQ(menus.popups_made(), 1);
    ASSERT_NE(menus.popup(), nullptr);
    EXPECT_EQ(FakePiMenus::labels(menus.popup()), (std::vector<std::string>{"Cut", "Copy"}));
}

}  // namespace
