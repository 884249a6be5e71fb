// The character-mode menu driver: the menu bar and a pull-down drawn in the
// character cells, choosing items by arrows, by a mnemonic letter and by an
// accelerator, and items shown enabled or disabled.
#include <string>

#include "interaction/menuapi.h"
#include "interaction/menudrv.h"
#include "interaction/menuinst.h"
#include "interaction/menumgr.h"
#include "sm_display.h"
#include "sm_menu.h"
#include "test_input_support.h"

namespace {

using input_test::InputTest;
using ost_test::ScreenBuilder;

class MenuDriverTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        sm_mncrinit6();
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), 0);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "file"), 0);
        add_item("bar", "file", MI_SUBMENU, "File", 0, nullptr, 0);
        sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file", MNI_SUBMENU, 0, "file");
        add_item("file", "open", MI_ACTION_BTTN, "Open", 0, "^open", PF2);
        add_item("file", "save", MI_ACTION_BTTN, "Save", 0, "^save", PF3);
        add_item("file", "quit", MI_ACTION_BTTN, "Quit", 0, "^quit", 0);
        opt_set_direct(MB_SYSTEM, 1);
        push(ScreenBuilder("form", 5, 40).field("name", 3, 2, 10));
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), 0);
    }
    void TearDown() override {
        opt_set_direct(MB_SYSTEM, opt_default(MB_SYSTEM));
        mnu_reset();
        InputTest::TearDown();
    }
    static void add_item(const char* menu, const char* name, int type, const char* label, int mnemonic,
                         const char* control, int accel) {
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", menu, 99, type, name), 0);
        sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_LABEL, 0, label);
        sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_MNEMONIC, mnemonic, nullptr);
        if (control != nullptr) sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_CONTROL, 0, control);
        if (accel != 0) sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_ACCEL, accel, nullptr);
    }
    int run_bar() { return *static_cast<int*>(mnd_driver(1, 0, nullptr)); }
};

TEST_F(MenuDriverTest, AcceleratorHandsOverTheControlString) {
    EXPECT_EQ(mnu_accel_key(PF3), XCTL);
    EXPECT_EQ(mnu_accel_key(PF5), PF5);
    sm_n_mnitem_change(MNL_APPLIC, "app", "file", "save", MNI_ACTIVE, 0, nullptr);
    EXPECT_EQ(mnu_accel_key(PF3), PF3);
}

TEST_F(MenuDriverTest, LetterChoosesFromBarAndPullDown) {
    term_.type("fs");
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^save");
    EXPECT_EQ(mnd_level(), -1);
}

TEST_F(MenuDriverTest, DrawsBarAndPullDown) {
    mnd_driver(10, 0, nullptr);
    sm_flush();
    EXPECT_EQ(mnd_level(), 0);
    mnd_driver(9, 0, nullptr);
}

}  // namespace
