// The driver started with the menu manager and the presentation layer's menus
// running for real: menus made through the menu manager's interface are
// installed and synchronised as the sync pass does, and reach the driver's
// menu and toolbar operations through its entry.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "interaction/test_menu_support.h"
#include "mswin/mwcontext.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "pi/pimenu.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xiobjects.h"
#include "props/corevocab.h"
#include "sm_menu.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"

// A test calls start() first, then makes its menus by name with menu(), item() and submenu(), and
// then install(), after which the real menu handles can be read. Later changes show after sync().
// A failed ASSERT inside one of the void helpers returns from that helper only, and the test body
// goes on.
class DriverMenuTest : public menu_test::MenuManagerTest {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(pr_core_register(), 0);
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        // Kept before the directory changes, so that TearDown can go back. start() names its file
        // without a directory and so depends on the temporary one being current.
        home_ = here;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        MenuManagerTest::SetUp();
        PiMenuState& m = *pi_globals().menu_state;
        // The whole state is set aside and replaced by one with empty tables, so each test numbers
        // its menu records from a fresh start.
        saved_state_ = m;
        m = PiMenuState{};
        m.menus = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, sizeof(PiMenu));
        m.items = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, sizeof(PiMenuItem));
        m.installs = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, sizeof(PiMenuInstall));
        m.popup_id = -1;
        m.flags = PI_MENU_TOOLBARS_WANTED | PI_MENU_TOOLBARS_SHOWN;
        *pi_globals().menu_bar = PiMenuBarRecord{};
        xi_set_control_hook(pi_control_dispatch);
        screen_ptr_ = open_screen(true);
        pi_inputq_clear();
    }

    // Starts the driver on an initialisation file holding the text.
    void start(const char* ini_text = "[Ostrivans Options]\n") {
        dir_.write("menus.ini", ini_text);
        ASSERT_EQ(mswin_test_start("menus.ini"), 0);
        frame_ = mw_context().frame;
    }

    // The order matters: the lists of pending work are emptied after the base class has finished,
    // which also catches entries queued while it was closing down, and the three tables are freed
    // before the saved state overwrites the pointers to them.
    void TearDown() override {
        pi_update_requests_drop(nullptr);
        scr_window_stack().top = nullptr;
        MenuManagerTest::TearDown();
        PiMenuState& m = *pi_globals().menu_state;
        while (PiMenuChange* node = m.pending) {
            // The list head moves on before the node is deleted, since the next pointer lives
            // inside the node.
            m.pending = node->next;
            delete node;
        }
        while (PiMenuInstallRequest* r = pi_globals().menu_bar->pending) {
            pi_globals().menu_bar->pending = r->next;
            delete r;
        }
        pi_index_table_free(m.menus);
        pi_index_table_free(m.items);
        pi_index_table_free(m.installs);
        m = saved_state_;
        *pi_globals().menu_bar = PiMenuBarRecord{};
        pi_inputq_clear();
        mswin_test_forget();
        ASSERT_EQ(chdir(home_.c_str()), 0);
    }

    // ---- Menus of the application script "s" ----
    static void menu(const char* name) { ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", name), MNERR_OK); }
    // Position 99 is past the end of the menus built here, so items stand in the order in which
    // they are made, and the expected lists in the tests rely on that.
    static void item(const char* menu_name, const char* name, int type, const char* label = nullptr) {
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", menu_name, 99, type, name), MNERR_OK);
        if (label != nullptr) change_s(menu_name, name, MNI_LABEL, label);
    }
    // The pop-up is linked by its menu's name, held in the item's MNI_SUBMENU property; a later
    // change of that property points the entry elsewhere.
    static void submenu(const char* menu_name, const char* name, const char* label, const char* target) {
        item(menu_name, name, MI_SUBMENU, label);
        change_s(menu_name, name, MNI_SUBMENU, target);
    }
    static void change_s(const char* menu_name, const char* name, int property, const char* value) {
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu_name, name, property, 0, value), MNERR_OK);
    }
    static void change_i(const char* menu_name, const char* name, int property, int value) {
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu_name, name, property, value, nullptr), MNERR_OK);
    }
    // Goes from the script's menu to its item by name, then to the layer's own record, which hangs
    // on the item as an extension under PI_MENU_EXT_CODE.
    static PiMenuItem* pi_item(const char* m, const char* name) {
        return reinterpret_cast<PiMenuItem*>(
            xi_ext_find_menu_item(mnu_item_find(mnu_menu_find(mnu_applic_scripts(), m), name), PI_MENU_EXT_CODE));
    }
    // The command id is the base plus the record's index, so a record with index 3 answers to
    // PI_MENU_COMMAND_BASE + 3. Without a record the answer is -1.
    static int command_of(const char* m, const char* name) {
        PiMenuItem* record = pi_item(m, name);
        return record != nullptr ? PI_MENU_COMMAND_BASE + record->index : -1;
    }
    // Installs the menu as the application's bar and runs the sync.
    static void install(const char* name) {
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", name), MNERR_OK);
        sync();
    }
    // Install requests are flushed first, so the sync that follows works with the bar just asked
    // for.
    static void sync() {
        pi_menu_install_flush(nullptr);
        pi_menu_sync();
    }

    // ---- Reading menus ----
    static std::vector<std::string> texts(HMENU menu) {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            // Zeroed for each entry, so one without text, such as a separator, gives an empty
            // string.
            char text[256] = {};
            GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            out.emplace_back(text);
        }
        return out;
    }
    // An entry that opens a pop-up has no command id; GetMenuItemID gives 0xFFFFFFFF for it.
    static std::vector<UINT> ids(HMENU menu) {
        std::vector<UINT> out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(GetMenuItemID(menu, i));
        return out;
    }
    HMENU bar() const { return GetMenu(frame_); }

    // The frame's status line as the layer sends it to the driver next (op
    // 2304), trailing blanks cut; the driver's entry sees the operation too.
    static std::string status_line() {
        // The callback is a plain function pointer, so its lambda can capture nothing; the text
        // seen and the driver to forward to are static for that reason.
        static std::string seen;
        seen.clear();
        const PiDriverCallback driver = pi_driver_callback();
        static PiDriverCallback forward = nullptr;
        forward = driver;
        pi_set_driver_callback([](int op, int arg, void* data) {
            if (op == PI_OP_STATUS_WRITE && data != nullptr) {
                const PiStatusChange* change = static_cast<PiStatusWriteRecord*>(data)->change;
                if (change != nullptr && change->buffer != nullptr && change->buffer->text != nullptr)
                    seen.assign(change->buffer->text, static_cast<size_t>(change->buffer->length));
            }
            return forward(op, arg, data);
        });
        pi_status_send(nullptr);
        // Put back before returning, or the next call would take the lambda itself as the driver
        // and forward to it without end.
        pi_set_driver_callback(driver);
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // text is erased.
        seen.erase(seen.find_last_not_of(' ') + 1);
        return seen;
    }

    ost_test::TempDir dir_;
    std::string home_;
    HWND frame_ = nullptr;
    ScreenRecord* screen_ptr_ = nullptr;
    PiMenuState saved_state_{};
};
