// The character-mode menu driver: the menu bar and a pull-down drawn in the
// character cells, pull-downs opened from the bar by letters and by arrows,
// choosing items by arrows, by a mnemonic letter and by an accelerator, and
// items shown enabled or disabled.
#include <cstdlib>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "foundation/objsearch.h"
#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/menuapi.h"
#include "interaction/menudrv.h"
#include "interaction/menuinst.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "screens/memform.h"
#include "screens/msgline.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/test_display_support.h"
#include "screens/viewport.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_install.h"
#include "sm_menu.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "support/scriptmouse.h"
#include "zel/ufncall.h"

namespace {

using ost_test::ScreenBuilder;

void empty_slot(int kind) {
    int none = 0;
    sm_install(kind, nullptr, &none);
}

// A 25 x 80 display with the key tables built, the menu manager and the
// character-mode driver installed, and an application bar "bar" of script
// "app" with the pull-downs "file" (Open PF2, Save PF3, Quit) and "edit"
// (Copy, Paste) over a form. The object search starts without a memory-object
// hook, whatever earlier tests installed; the driver's start-up installs it.
class MenuDriverTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        for (int kind : {int{IK_DEFAULT_FIELD}, int{IK_FIELD_FUNCS}, int{IK_SCREEN_FUNCS}}) empty_slot(kind);
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        inp_input_reset();
        inp_forget_processed();
        scr_window_stack().submenu_count = 0;
        scr_submenu_state() = 0;
        mnu_reset();
        xi_set_control_hook(nullptr);
        previous_memory_open_ = kv_search_hooks().memory_object_open;
        kv_search_hooks().memory_object_open = nullptr;
        sm_mncrinit6();
        opt_set_direct(MB_SYSTEM, 1);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), 0);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "file"), 0);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "edit"), 0);
        add_item("bar", "file", MI_SUBMENU, "File", 0, nullptr, 0);
        add_item("bar", "edit", MI_SUBMENU, "Edit", 0, nullptr, 0);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file", MNI_SUBMENU, 0, "file"), 0);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "edit", MNI_SUBMENU, 0, "edit"), 0);
        add_item("file", "open", MI_ACTION_BTTN, "Open", 0, "^open", PF2);
        add_item("file", "save", MI_ACTION_BTTN, "Save", 0, "^save", PF3);
        add_item("file", "quit", MI_ACTION_BTTN, "Quit", 0, "^quit", 0);
        add_item("edit", "copy", MI_ACTION_BTTN, "Copy", 0, "^copy", 0);
        add_item("edit", "paste", MI_ACTION_BTTN, "Paste", 0, "^paste", 0);
        show(ScreenBuilder("form", 24, 80).label(10, 30, "Name:").field("name", 10, 36, 10).build(), 0, 0);
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), 0);
    }
    void TearDown() override {
        if (mnd_level() >= 0) mnd_driver(4, 0, nullptr);
        mnu_reset();
        mnd_hook_set(nullptr);
        mnu_hook_set(nullptr);
        inp_input_reset();
        msg_no_display = previous_no_display_;
        kv_search_hooks().memory_object_open = previous_memory_open_;
        key_labels_free();
        DisplayTest::TearDown();
    }
    static void add_item(const char* menu, const char* name, int type, const char* label, int mnemonic,
                         const char* control, int accel) {
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", menu, 99, type, name), 0);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_LABEL, 0, label), 0);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_MNEMONIC, mnemonic, nullptr), 0);
        if (control != nullptr) {
            ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_CONTROL, 0, control), 0);
        }
        if (accel != 0) {
            ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", menu, name, MNI_ACCEL, accel, nullptr), 0);
        }
    }
    void keys(const std::vector<int>& list) {
        for (int key : list) {
            if (key > 255) term_.key(key);
            else term_.type(std::string(1, static_cast<char>(key)));
        }
    }
    // Runs the bar (driver operation 1) over the keys typed; its result.
    int run_bar() { return *static_cast<int*>(mnd_driver(1, 0, nullptr)); }

    static constexpr int kEnd = ost_test::ScriptTerminal::kEndOfScript;
    int previous_no_display_ = 0;
    KvFile* (*previous_memory_open_)(const char*) = nullptr;
};

TEST_F(MenuDriverTest, BarAndPullDownMatchTheGoldenScreen) {
    keys({'f'});
    run_bar();
    // The screen as it was shown while the pull-down waited for a key.
    EXPECT_EQ(screen_text(25), display_test::fixture_text("../menus/bar_with_pulldown.txt"));
    EXPECT_EQ(mnd_level(), -1);
}

// An installed bar stays on the top line while nothing runs it: after it was
// installed, after it ran and was left, and with another bar installed over
// it; removing the bars empties the line. The form keeps the screen's stack
// and stays current.
TEST_F(MenuDriverTest, AnInstalledBarStaysOnTheTopLineAtRest) {
    ScreenRecord* form = scr_current();
    // The form was placed before the bar came: placed again, it leaves the
    // line the bar takes.
    scr_viewport_set(form, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(form->line_offset, 1);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "other"), 0);
    add_item("other", "help", MI_ACTION_BTTN, "Help", 0, "^help", 0);
    struct Case {
        const char* what;
        std::function<void()> step;
        const char* top_line;  // its start
    };
    const Case cases[] = {
        {"installed", [] {}, "File  Edit"},
        {"run and left", [this] { keys({EXIT}); run_bar(); }, "File  Edit"},
        {"a pull-down opened and left", [this] { keys({'f', EXIT, EXIT}); run_bar(); }, "File  Edit"},
        {"another bar installed", [] { sm_menu_install(MNS_SCREEN, MNL_APPLIC, "app", "other"); }, "Help "},
        {"that bar removed", [] { sm_menu_remove(MNS_SCREEN); }, "File  Edit"},
        {"every bar removed", [] { sm_menu_remove(MNS_APPLIC); }, "    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.step();
        sm_flush();
        EXPECT_EQ(term_.line(0).substr(0, std::string(c.top_line).size()), c.top_line);
        EXPECT_EQ(scr_current(), form);
        EXPECT_EQ(scr_window_stack().top, form);
        EXPECT_EQ(mnd_level(), -1);
    }
    // The form shows below the bar's line.
    EXPECT_EQ(term_.line(11).substr(30, 5), "Name:");
}

// With the menu manager's window hooks of the runtime's start-up, closing a
// window asks for the bar again: running the form's own bar closes the
// resting window first, and that request must not build a second one beside
// the window the bar runs in (which the sanitizer's leak check would find
// lost). Leaving the bar rests exactly one window on the top line.
TEST_F(MenuDriverTest, RunningTheFormsOwnBarKeepsOneBarWindow) {
    const ScrWindowHooks saved = scr_window_hooks();
    mnu_system_init();
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "other"), 0);
    add_item("other", "help", MI_ACTION_BTTN, "Help", 0, "^help", 0);
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "app", "other"), 0);
    // Placed again, the form leaves the line the bar takes.
    ScreenRecord* form = scr_current();
    scr_viewport_set(form, 0, 0, 0, 0, 0, 0);
    for (int run = 0; run < 2; ++run) {
        keys({EXIT});
        run_bar();
        sm_flush();
        EXPECT_EQ(term_.line(0).substr(0, 5), "Help ");
        EXPECT_EQ(scr_current(), form);
        EXPECT_EQ(scr_window_stack().top, form);
        EXPECT_EQ(form->below, nullptr);
    }
    sm_menu_remove(MNS_SCREEN);
    sm_menu_remove(MNS_APPLIC);
    sm_flush();
    EXPECT_EQ(term_.line(0).substr(0, 4), "    ");
    scr_window_hooks() = saved;
}

// Each way of choosing gives XCTL with the item's control string handed over.
struct ChoiceCase {
    const char* what;
    std::vector<int> keys;
    const char* control;
};

TEST_F(MenuDriverTest, ChoosingAnItem) {
    const ChoiceCase cases[] = {
        {"letters on the bar and in the pull-down", {'f', 's'}, "^save"},
        {"upper-case letters", {'E', 'P'}, "^paste"},
        {"a letter, then arrow down and transmit", {'e', DARR, XMIT}, "^paste"},
        {"arrow down and back up in the pull-down", {'f', DARR, DARR, UARR, XMIT}, "^save"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        keys(c.keys);
        EXPECT_EQ(run_bar(), XCTL);
        EXPECT_EQ(mnd_last_choice(), c.control);
        EXPECT_EQ(mnd_level(), -1);
        EXPECT_EQ(scr_current()->name, std::string("form"));
        while (term_.pending_input() > 0) sm_getkey();
    }
}

// The arrows open pull-downs from the bar: the input loop opens the item's
// submenu by name, and the screen manager gets the image from the driver.
TEST_F(MenuDriverTest, ArrowsOnTheBarOpenThePullDowns) {
    const ChoiceCase cases[] = {
        {"arrow down on the bar, then a letter", {DARR, 's'}, "^save"},
        {"arrow down on the bar, then arrow down and transmit", {DARR, DARR, XMIT}, "^save"},
        {"arrow down on the bar, then transmit", {DARR, XMIT}, "^open"},
        {"arrow right along the bar, then arrow down", {RARR, DARR, 'p'}, "^paste"},
        {"arrow right in a pull-down opens the next one", {'f', RARR, 'c'}, "^copy"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        keys(c.keys);
        EXPECT_EQ(run_bar(), XCTL);
        EXPECT_EQ(mnd_last_choice(), c.control);
        EXPECT_EQ(mnd_level(), -1);
        EXPECT_EQ(scr_current()->name, std::string("form"));
        EXPECT_EQ(scr_window_stack().submenu_count, 0);
        while (term_.pending_input() > 0) sm_getkey();
    }
}

TEST_F(MenuDriverTest, ThePullDownOpenedByArrowMatchesTheGoldenScreen) {
    keys({DARR});
    EXPECT_EQ(run_bar(), kEnd);
    EXPECT_EQ(screen_text(25), display_test::fixture_text("../menus/bar_with_pulldown.txt"));
}

// Memory-resident forms do not change the menus: while a menu runs, a form of
// a pull-down's name is not what opens, and the bar does not open a pull-down
// when the cursor merely lands on an item.
TEST_F(MenuDriverTest, MemoryResidentFormsLeaveThePullDownsAlone) {
    const std::vector<uint8_t> other = ScreenBuilder("file", 4, 20).field("x", 1, 1, 8).bytes();
    ASSERT_EQ(memform_add("file", other.data(), static_cast<long>(other.size())), 0);
    keys({'f'});
    EXPECT_EQ(run_bar(), kEnd);
    EXPECT_EQ(screen_text(25), display_test::fixture_text("../menus/bar_with_pulldown.txt"));
    keys({DARR, 'q'});
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^quit");
    keys({EXIT});
    EXPECT_EQ(run_bar(), 0);
    EXPECT_EQ(scr_current()->name, std::string("form"));
    memform_clear();
}

TEST_F(MenuDriverTest, LeavingTheBarGivesBackTheKeyOrZero) {
    keys({EXIT});
    EXPECT_EQ(run_bar(), 0);
    keys({'x'});  // no item has this letter
    EXPECT_EQ(run_bar(), 0);
    keys({PF9});
    EXPECT_EQ(run_bar(), PF9);
    EXPECT_EQ(scr_current()->name, std::string("form"));
}

// Only a double click on the system item's two cells at the top left closes
// the application; one elsewhere ends the bar and is given back.
TEST_F(MenuDriverTest, ADoubleClickClosesTheApplicationOnlyOnTheSystemItem) {
    struct Case {
        int system_option;
        int line;
        int column;
        int result;
    };
    const Case cases[] = {
        {0, 0, 0, CLAPP}, {0, 0, 1, CLAPP}, {0, 0, 2, MDBL}, {0, 0, 5, MDBL}, {0, 10, 0, MDBL}, {1, 0, 0, MDBL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.system_option << " " << c.line << "," << c.column);
        opt_set_direct(MB_SYSTEM, c.system_option);
        MouseLastEvent& event = mouse_last_event();
        event.valid = true;
        event.line = c.line;
        event.column = c.column;
        keys({MDBL});
        EXPECT_EQ(run_bar(), c.result);
        EXPECT_EQ(scr_current()->name, std::string("form"));
    }
    mouse_last_event() = MouseLastEvent{};
}

int g_key_changes = 0;
int counting_key_change(int key) {
    ++g_key_changes;
    return key;
}

int g_keys_recorded = 0;
int counting_key_record(int) {
    ++g_keys_recorded;
    return 0;
}

// The key-change function and the key filter see no key of the menus, and
// have every key again once they are left.
TEST_F(MenuDriverTest, TheKeyChangeFunctionAndTheKeyFilterRestWhileTheMenusRun) {
    g_key_changes = 0;
    g_keys_recorded = 0;
    ASSERT_EQ(ufn_install_hook(IK_KEY_CHANGE, ufn_from(counting_key_change)), 0);
    ASSERT_EQ(ufn_install_hook(IK_KEY_RECORD, ufn_from(counting_key_record)), 0);
    const int filter = sm_keyfilter(1);
    keys({'f', 's'});
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^save");
    EXPECT_EQ(g_key_changes, 0);
    EXPECT_EQ(g_keys_recorded, 0);
    const InstalledFunction* slot = inst_hook_get(IK_KEY_CHANGE);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->function, ufn_from(counting_key_change));
    EXPECT_EQ(sm_keyfilter(-1), 1);
    keys({PF5});
    EXPECT_EQ(sm_getkey(), PF5);
    EXPECT_EQ(g_key_changes, 1);
    EXPECT_EQ(g_keys_recorded, 1);
    sm_keyfilter(filter);
    ufn_install_hook(IK_KEY_CHANGE, nullptr);
    ufn_install_hook(IK_KEY_RECORD, nullptr);
}

// While a character menu is open, keyboard window sizing is refused in every
// mode but the offset of the rows (mode 4, which the right border starts).
TEST_F(MenuDriverTest, WindowSizingWaitsForTheMenusExceptInMode4) {
    struct Case {
        int mode;
        int want;
    };
    const Case cases[] = {{WS_MOVE, -1}, {WS_RESIZE, -1}, {WS_OFFSET, -1}, {WS_OFFSET_COLUMNS, -1},
                          {WS_OFFSET_ROWS, 0}};
    mnd_driver(10, 0, nullptr);  // enter the bar
    ASSERT_EQ(mnd_level(), 0);
    EXPECT_EQ(sm_winsize(), -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const int pushed[] = {1, EXIT};
        EXPECT_EQ(ws_run(c.mode, 1, pushed), c.want);
        EXPECT_FALSE(ws_state().active);
    }
}

// The system-menu key switches bars only while no character menu is open.
TEST_F(MenuDriverTest, TheSystemMenuKeyWaitsUntilTheMenusAreLeft) {
    mnd_driver(10, 0, nullptr);  // enter the bar
    ASSERT_EQ(mnd_level(), 0);
    mnu_sysmenu_key(SFTS);
    EXPECT_EQ(mnu_sysmenu_switch(), 0);
    EXPECT_EQ(mnu_shown_scope(), MNS_APPLIC);
    mnd_driver(9, 0, nullptr);  // leave it
    ASSERT_EQ(mnd_level(), -1);
    mnu_sysmenu_key(SFTS);
    EXPECT_EQ(mnu_sysmenu_switch(), 1);
}

TEST_F(MenuDriverTest, AcceleratorsHandOverTheControlStringOfActiveItems) {
    EXPECT_EQ(mnu_accel_key(PF3), XCTL);
    EXPECT_EQ(mnu_accel_key(PF5), PF5);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "file", "save", MNI_ACTIVE, 0, nullptr), 0);
    EXPECT_EQ(mnu_accel_key(PF3), PF3);
}

TEST_F(MenuDriverTest, AltAndABarMnemonicOpenTheBarUnlessTheItemIsInactive) {
    EXPECT_EQ(mnu_accel_key(ALTF), MNBR);
    EXPECT_EQ(sm_getkey(), 'f');
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file", MNI_ACTIVE, 0, nullptr), 0);
    EXPECT_EQ(mnu_accel_key(ALTF), ALTF);
}

// The bar's mnemonic is the first non-blank character of the label at or
// after the item's mnemonic index, compared as its small letter.
TEST_F(MenuDriverTest, TheBarMnemonicIsTheFirstNonBlankFromItsIndex) {
    struct Case {
        const char* what;
        const char* label;
        int mnemonic;
        int key;
        int want;
    };
    const Case cases[] = {
        {"a capital letter answers its small letter", "File", 0, ALTF, MNBR},
        {"blanks at the index are passed over", "  Xtra", 0, ALTX, MNBR},
        {"an index inside the label", "File", 1, ALTI, MNBR},
        {"the letter at the index only", "File", 1, ALTF, ALTF},
        {"no mnemonic makes no entry", "File", -1, ALTF, ALTF},
        {"an index past the label makes no entry", "File", 9, ALTF, ALTF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file", MNI_LABEL, 0, c.label), 0);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "file", MNI_MNEMONIC, c.mnemonic, nullptr), 0);
        EXPECT_EQ(mnu_accel_key(c.key), c.want);
        if (c.want == MNBR) sm_getkey();
    }
}

// Items are drawn enabled or disabled by the scope whose bar is shown: the
// system bar disables what the application bar enables.
TEST_F(MenuDriverTest, AChangedLabelShowsInTheBar) {
    EXPECT_EQ(run_bar(), kEnd);
    EXPECT_EQ(term_.line(0).substr(0, 10), "File  Edit");
    ASSERT_EQ(sm_mnitem_change_s_app("app", "bar", 1, MNI_LABEL, "Change"), MNERR_OK);
    ASSERT_EQ(sm_n_mnitem_change_s_app("app", "bar", "file", MNI_LABEL, "Document"), MNERR_OK);
    EXPECT_EQ(run_bar(), kEnd);
    EXPECT_EQ(term_.line(0).substr(0, 16), "Document  Change");
}

TEST_F(MenuDriverTest, InactiveItemsAreDrawnWithTheInactiveAttributeAndCannotBeChosen) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "sysbar"), 0);
    add_item("sysbar", "file", MI_SUBMENU, "File", 0, nullptr, 0);
    add_item("sysbar", "run", MI_ACTION_BTTN, "Run", 0, "^run", 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "sysbar", "file", MNI_ACTIVE, 0, nullptr), 0);
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "app", "sysbar"), 0);

    // The application bar: "File" enabled. The bar shows while it waits for
    // a key; the end of the typed keys ends it.
    EXPECT_EQ(run_bar(), kEnd);
    // "Edit", enabled and not the current item, has the items' attribute; its
    // mnemonic E has the menu accelerator attribute added.
    const uint32_t enabled = term_.attribute_at(0, 7);
    EXPECT_EQ(enabled, static_cast<uint32_t>(opt_get(MB_FLDATT)));
    EXPECT_EQ(term_.attribute_at(0, 6), enabled | static_cast<uint32_t>(opt_get(MB_ACCATT)));
    EXPECT_EQ(term_.line(0).substr(0, 10), "File  Edit");

    // The system-menu key shows the system bar: "File" disabled, not chosen by its letter.
    mnu_sysmenu_key(SFTS);
    EXPECT_EQ(mnu_shown_scope(), MNS_SYSTEM);
    EXPECT_EQ(run_bar(), kEnd);
    const uint32_t disabled = term_.attribute_at(0, 1);
    EXPECT_NE(enabled, disabled);
    EXPECT_EQ(disabled, ((enabled ^ static_cast<uint32_t>(opt_get(FE_SWATTRS))) &
                         static_cast<uint32_t>(opt_get(FE_KEEPATTRS))) |
                            static_cast<uint32_t>(opt_get(FE_SETATTRS)));
    EXPECT_EQ(term_.line(0).substr(0, 9), "File  Run");
    keys({'f'});
    EXPECT_EQ(run_bar(), 0);
    EXPECT_EQ(mnd_level(), -1);
    keys({'r'});
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^run");

    // The key again: back to the application bar.
    mnu_sysmenu_key(SFTS);
    EXPECT_EQ(mnu_shown_scope(), MNS_APPLIC);
}

TEST_F(MenuDriverTest, TheKeySourcesPassTheSystemMenuKeyToTheMenus) {
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "sysbar"), 0);
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "app", "sysbar"), 0);
    sm_keyoption(SFTS, KEY_ROUTING, KEY_PROCESS);
    term_.key(SFTS);
    term_.key(PF1);
    EXPECT_EQ(sm_getkey(), PF1);  // SFTS itself is consumed
    EXPECT_EQ(mnu_shown_scope(), MNS_SYSTEM);
}

}  // namespace

namespace {

// The key sources' menu steps: an accelerator becomes XCTL with its item's
// control string handed over, the menu-bar and pop-up keys run their menus and
// give the key that ended them, a soft key becomes its function key.
TEST_F(MenuDriverTest, TheKeySourcesRunTheMenuStepsOfEveryKeyRead) {
    sm_keyoption(MNBR, KEY_ROUTING, KEY_PROCESS);
    struct Case {
        const char* what;
        std::vector<int> typed;
        int want;
    };
    const Case cases[] = {
        {"an accelerator of an active item", {PF3}, XCTL},
        {"a key no item has", {PF6}, PF6},
        {"the menu bar key, ended by a function key", {MNBR, PF9}, PF9},
        {"the menu bar key, closed by Esc", {MNBR, EXIT, PF7}, PF7},
        {"a soft key is its function key", {SFT5}, PF5},
        {"the pop-up menu key, ended by a function key", {POPUP_MENU, PF9}, PF9},
        {"the pop-up menu key, closed by Esc", {POPUP_MENU, EXIT, PF7}, PF7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keys(c.typed);
        EXPECT_EQ(sm_getkey(), c.want);
        EXPECT_EQ(mnd_level(), -1);
        EXPECT_EQ(scr_current()->name, std::string("form"));
    }
}

}  // namespace

namespace {

// The pop-up key of the keyboard opens the menu that applies (here the
// application's bar, as a vertical menu) at the cursor.
TEST_F(MenuDriverTest, ThePopUpKeyOpensTheMenuAtTheCursor) {
    sm_gofield(1);
    keys({POPUP_MENU});
    EXPECT_EQ(sm_getkey(), kEnd);  // the menu waited for a key and got the end of the script
    EXPECT_EQ(mnd_level(), -1);
    const MenuPopupCell cell = mnu_popup_cell();
    EXPECT_EQ(cell.line, 10);
    EXPECT_EQ(cell.column, 36);
    EXPECT_NE(screen_text(25).find("File"), std::string::npos) << screen_text(25);
    EXPECT_EQ(scr_current()->name, std::string("form"));
}

}  // namespace

namespace {

// A bar wider than the display ends with the more item; choosing it opens
// "More_Menu" with the items that did not fit.
TEST_F(MenuDriverTest, ABarWiderThanTheDisplayEndsWithTheMoreItem) {
    const char* names[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"};
    for (const char* name : names) {
        const std::string label = std::string(name) + "_________";
        const std::string control = std::string("^") + name;
        add_item("bar", name, MI_ACTION_BTTN, label.c_str(), 0, control.c_str(), 0);
    }
    EXPECT_EQ(run_bar(), kEnd);
    std::string more = sm_msg_get(MND_MSG_MORE);
    more.erase(0, more.find_first_not_of(' '));
    const std::string bar = term_.line(0);
    ASSERT_NE(bar.find(more), std::string::npos) << bar;
    EXPECT_EQ(bar.find("delta"), std::string::npos) << bar;
    EXPECT_EQ(bar.find("india"), std::string::npos) << bar;
    EXPECT_LE(bar.find(more) + more.size(), 80u);

    // The more item is the last on the bar: arrow left from the first item
    // wraps to it; transmit opens the rest, and a letter chooses there.
    keys({EMOH, XMIT, 'i'});
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^india");
    EXPECT_EQ(mnd_level(), -1);
    EXPECT_EQ(scr_current()->name, std::string("form"));
}

// A submenu that does not exist opens the null menu: one blank item that
// chooses nothing.
TEST_F(MenuDriverTest, AMissingSubmenuOpensTheNullMenu) {
    add_item("bar", "ghost", MI_SUBMENU, "Ghost", 0, nullptr, 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "ghost", MNI_SUBMENU, 0, "nosuch"), 0);
    keys({'g', XMIT});
    EXPECT_EQ(run_bar(), kEnd);  // transmit on the blank item chose nothing
    EXPECT_EQ(term_.line(1).substr(12, 9), "+-------+") << screen_text(6);
    EXPECT_EQ(term_.line(2).substr(12, 9), "|       |") << screen_text(6);
    EXPECT_EQ(scr_current()->name, std::string("form"));
}

// A screen's bar may name a submenu of another script of the screen: the
// pull-down shows the menu that the installation bound to the item.
TEST_F(MenuDriverTest, APullDownShowsTheSubmenuBoundByTheInstallation) {
    ASSERT_EQ(mnu_manager(MNU_OP_HOLDER_ATTACH, 0, &scr_current()->header), MNERR_OK);
    ASSERT_EQ(sm_menu_create(MNL_SCREEN, "own", "screenbar"), 0);
    ASSERT_EQ(sm_menu_create(MNL_SCREEN, "tools", "tools"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_SCREEN, "own", "screenbar", 99, MI_SUBMENU, "tools"), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_SCREEN, "own", "screenbar", "tools", MNI_LABEL, 0, "Tools"), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_SCREEN, "own", "screenbar", "tools", MNI_MNEMONIC, 0, nullptr), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_SCREEN, "own", "screenbar", "tools", MNI_SUBMENU, 0, "tools"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_SCREEN, "tools", "tools", 99, MI_ACTION_BTTN, "run"), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_SCREEN, "tools", "tools", "run", MNI_LABEL, 0, "Run"), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_SCREEN, "tools", "tools", "run", MNI_MNEMONIC, 0, nullptr), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_SCREEN, "tools", "tools", "run", MNI_CONTROL, 0, "^run"), 0);
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_SCREEN, "own", "screenbar"), 0);
    keys({'t', 'r'});
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^run");
    EXPECT_EQ(scr_current()->name, std::string("form"));
}

// A window-list item becomes one item per open window, from the topmost;
// choosing one selects that window, counted from the base form.
TEST_F(MenuDriverTest, AWindowListItemListsTheOpenWindows) {
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "edit", 99, MT_WINDOWS_LIST, "windows"), 0);
    show(ScreenBuilder("popup", 4, 20).field("x", 1, 1, 8).build(), 12, 10);
    keys({'e'});
    EXPECT_EQ(run_bar(), kEnd);
    const std::string shown = screen_text(8);
    EXPECT_NE(shown.find("popup"), std::string::npos) << shown;
    EXPECT_NE(shown.find("form"), std::string::npos) << shown;
    EXPECT_LT(shown.find("popup"), shown.find("form")) << shown;
    keys({'e', UARR, XMIT});  // the last item: the base form
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^wselect 0");
    keys({'e', UARR, UARR, XMIT});
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^wselect 1");
}

// A window's mnemonic offset (its attribute 56) chooses it in the window
// list.
TEST_F(MenuDriverTest, AWindowsOwnMnemonicChoosesItInTheWindowList) {
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "edit", 99, MT_WINDOWS_LIST, "windows"), 0);
    ScreenRecord* popup = show(ScreenBuilder("zpopup", 4, 20).field("x", 1, 1, 8).build(), 12, 10);
    const uint8_t offset = 0;  // the 'z' of "zpopup"
    ASSERT_EQ(edit_put(&popup->header.ext, ED_MNEMONIC, &offset, 1), 0);
    keys({'e', 'z'});
    EXPECT_EQ(run_bar(), XCTL);
    EXPECT_EQ(mnd_last_choice(), "^wselect 1");
}

// Operation 8 runs the menu that applies at the pop-up cell and gives the
// key that ended it; with no menu it gives 0 at once. Operation 3 with 1
// opens that menu and leaves it open until the level is reset.
TEST_F(MenuDriverTest, ThePopUpOperations) {
    add_item("bar", "run", MI_ACTION_BTTN, "Run", 0, "^run", 0);
    sm_gofield(1);
    mnu_popup_cell() = {10, 36};
    keys({'r'});
    int* result = static_cast<int*>(mnd_driver(MND_OP_RUN_POPUP, 0, nullptr));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, XCTL);
    EXPECT_EQ(mnd_last_choice(), "^run");
    keys({PF9});
    EXPECT_EQ(*static_cast<int*>(mnd_driver(MND_OP_RUN_POPUP, 0, nullptr)), PF9);
    EXPECT_EQ(scr_current()->name, std::string("form"));
    for (int key : {int{EXIT}, int{MNBR}}) {
        keys({key});
        EXPECT_EQ(*static_cast<int*>(mnd_driver(MND_OP_RUN_POPUP, 0, nullptr)), 0) << key;
        EXPECT_EQ(scr_current()->name, std::string("form"));
    }

    ScreenRecord* form = scr_current();
    EXPECT_EQ(mnd_driver(3, 1, nullptr), nullptr);
    EXPECT_EQ(mnd_level(), 1);
    EXPECT_NE(scr_current(), form);
    EXPECT_EQ(scr_current()->element_count, 3);  // File, Edit, Run
    scr_close_top_window(0);
    mnd_driver(4, -1, nullptr);
    EXPECT_EQ(mnd_level(), -1);
    EXPECT_EQ(scr_current(), form);

    mnu_reset();
    keys({PF9});
    EXPECT_EQ(*static_cast<int*>(mnd_driver(MND_OP_RUN_POPUP, 0, nullptr)), 0);
    EXPECT_EQ(mnd_driver(3, 1, nullptr), nullptr);
    EXPECT_EQ(mnd_level(), -1);
    EXPECT_EQ(sm_getkey(), PF9);  // nothing was read
}

// The bar keeps the lines MB_LINES_PROT reserves: a window placed at the top
// opens below them.
TEST_F(MenuDriverTest, TheBarReservesItsLines) {
    EXPECT_EQ(scr_menu_bar_lines(), 1);
    opt_set_direct(MB_LINES_PROT, 3);
    mnu_bar_lines_reserve();
    EXPECT_EQ(scr_menu_bar_lines(), 3);
    opt_set_direct(MB_LINES_PROT, 1);
    mnu_reset();
    EXPECT_EQ(scr_menu_bar_lines(), 0);
}

// What an installed control function found when it ran.
int g_level_seen = -2;
ScreenRecord* g_screen_seen = nullptr;

int see_menu(const char*) {
    g_level_seen = mnd_level();
    g_screen_seen = scr_current();
    return 5;
}

// An installed function runs with the bar left and the form current; the bar
// comes back after it. A pull-down open without the bar stays as it is.
TEST_F(MenuDriverTest, AnInstalledFunctionRunsWithTheBarLeft) {
    InstalledFunction entry{"see_menu", ufn_from(see_menu), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, &entry, &count);
    ScreenRecord* form = scr_current();
    mnd_driver(10, 0, nullptr);
    ASSERT_EQ(mnd_level(), 0);
    ASSERT_NE(scr_current(), form);
    EXPECT_EQ(ufn_call(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "see_menu"), 0, "see_menu"), 5);
    EXPECT_EQ(g_level_seen, -1);
    EXPECT_EQ(g_screen_seen, form);
    EXPECT_EQ(mnd_level(), 0);
    EXPECT_NE(scr_current(), form);
    mnd_driver(9, 0, nullptr);
    EXPECT_EQ(scr_current(), form);

    sm_gofield(1);
    mnu_popup_cell() = {10, 36};
    EXPECT_EQ(mnd_driver(3, 1, nullptr), nullptr);
    ASSERT_EQ(mnd_level(), 1);
    ScreenRecord* popup = scr_current();
    EXPECT_EQ(ufn_call(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "see_menu"), 0, "see_menu"), 5);
    EXPECT_EQ(g_level_seen, 1);
    EXPECT_EQ(g_screen_seen, popup);
    EXPECT_EQ(scr_current(), popup);
    scr_close_top_window(0);
    mnd_driver(4, -1, nullptr);
    EXPECT_EQ(scr_current(), form);
    count = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &count);
}

}  // namespace

namespace {

// While the bar runs, the screen beneath it has no entered field, group,
// occurrence, grid, tab card or grid row and no entered mark; all come back
// when the bar is left.
TEST_F(MenuDriverTest, TheScreenBeneathTheMenusIsLeftAsIfNothingWereEntered) {
    ScreenRecord* form = scr_current();
    GridRecord grid{};
    TabCardExt card{};
    InpEntered e = inp_entered(form);
    e.field = 1;
    e.occurrence = 3;
    e.group = 2;
    e.grid = &grid;
    e.grid_row = 4;
    e.card = &card;
    form->flags |= SCR_ENTERED | SCR_EDIT_MODE;
    const uint32_t flags = form->flags;

    mnd_driver(10, 0, nullptr);  // enter the bar
    ASSERT_EQ(mnd_level(), 0);
    ASSERT_NE(scr_current(), form);
    EXPECT_EQ(form->flags & (SCR_ENTERED | SCR_EDIT_MODE), 0u);
    EXPECT_EQ(e.field, 0);
    EXPECT_EQ(e.occurrence, 0);
    EXPECT_EQ(e.group, 0);
    EXPECT_EQ(e.grid, nullptr);
    EXPECT_EQ(e.grid_row, 0);
    EXPECT_EQ(e.card, nullptr);
    EXPECT_NE(form->flags & SCR_BASE_FORM, 0u);  // still the base form of the stack

    mnd_driver(9, 0, nullptr);  // leave it
    ASSERT_EQ(scr_current(), form);
    EXPECT_EQ(form->flags & ~(SCR_LAYOUT_CHANGE | SCR_REPAINT_WINDOW | SCR_REPAINT_ELEMENTS | SCR_REDRAW),
              flags & ~(SCR_LAYOUT_CHANGE | SCR_REPAINT_WINDOW | SCR_REPAINT_ELEMENTS | SCR_REDRAW));
    EXPECT_EQ(e.field, 1);
    EXPECT_EQ(e.occurrence, 3);
    EXPECT_EQ(e.group, 2);
    EXPECT_EQ(e.grid, &grid);
    EXPECT_EQ(e.grid_row, 4);
    EXPECT_EQ(e.card, &card);
    e.grid = nullptr;
    e.card = nullptr;
    e.field = 0;
    e.group = 0;
    form->flags &= ~(SCR_ENTERED | SCR_EDIT_MODE);
}

// While a pop-up request waits, a letter that matches no item, the menu-bar
// key on the bar and a double click off the system item go unheeded: the bar
// reads on. A double click on the system item still closes the application.
TEST_F(MenuDriverTest, APendingPopUpRequestKeepsTheBarReading) {
    opt_set_direct(MB_SYSTEM, 0);
    MouseLastEvent& event = mouse_last_event();
    event.valid = true;
    event.line = 10;
    event.column = 5;
    inp_state_flags() |= INP_POPUP_PENDING;
    keys({'x', MNBR, MDBL, PF9});
    EXPECT_EQ(run_bar(), PF9);
    event.line = 0;
    event.column = 0;
    keys({MDBL});
    EXPECT_EQ(run_bar(), CLAPP);
    inp_state_flags() &= ~INP_POPUP_PENDING;
    keys({'x'});
    EXPECT_EQ(run_bar(), 0);
    mouse_last_event() = MouseLastEvent{};
}

// The status line follows the menus' items even where the application had
// switched its updating off; the application's setting comes back after.
TEST_F(MenuDriverTest, TheStatusLineIsUpdatedWhileTheMenusRun) {
    const int before = msgl_enable(0);
    mnd_driver(10, 0, nullptr);  // enter the bar
    EXPECT_EQ(msgl_enable(1), 1);
    mnd_driver(9, 0, nullptr);  // leave it
    EXPECT_EQ(msgl_enable(before), 0);
}


// What the bar and a pull-down show for the items and options of a case: the
// system item in front, the gap between bar items, a help item at the right
// edge, separators that lead or follow another one left out, a submenu of
// separators only left off the bar, toggles indenting every label, and a
// pull-down without a border.
TEST_F(MenuDriverTest, TheItemsShownFollowTheirKindsAndTheDisplayOptions) {
    auto separator = [](const char* menu, int before, const char* name) {
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", menu, before, MI_SEPARATOR, name), 0);
    };
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::vector<int> keys;
        int line;
        int column;
        const char* text;
    };
    const Case cases[] = {
        {"the system item in front", [] { opt_set_direct(MB_SYSTEM, 0); }, {}, 0, 0, "==  File  Edit  "},
        {"no system item when switched off", [] {}, {}, 0, 0, "File  Edit  "},
        {"four columns between items", [] { opt_set_direct(MB_HBUTDIST, 4); }, {}, 0, 0, "File    Edit    "},
        {"a help item put first comes after the others", [] {
             ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "bar", 1, MI_ACTION_BTTN, "about"), 0);
             ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "about", MNI_LABEL, 0, "About"), 0);
             ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "about", MNI_IS_HELP, 1, nullptr), 0);
         },
         {}, 0, 0, "File  Edit   "},
        {"the help item's label ends at the last column", [] {
             ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "bar", 1, MI_ACTION_BTTN, "about"), 0);
             ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "about", MNI_LABEL, 0, "About"), 0);
             ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "about", MNI_IS_HELP, 1, nullptr), 0);
         },
         {}, 0, 75, "About"},
        {"a submenu of separators only stays off the bar",
         [&] {
             ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "seps"), 0);
             separator("seps", 99, "s1");
             separator("seps", 99, "s2");
             add_item("bar", "ghost", MI_SUBMENU, "Ghost", 0, nullptr, 0);
             ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "ghost", MNI_SUBMENU, 0, "seps"), 0);
         },
         {}, 0, 0, "File  Edit        "},
        {"a leading separator is left out", [&] { separator("file", 0, "s0"); }, {'f'}, 2, 0, "| Open  PF2 |"},
        {"a separator after a separator is left out",
         [&] {
             separator("file", 1, "s1");
             separator("file", 1, "s2");
         },
         {'f'}, 4, 0, "| Save  PF3 |"},
        {"a toggle indents every label by two",
         [] { add_item("file", "wrap", MI_TOGGLE_BTTN, "Wrap", 0, "^wrap", 0); }, {'f'}, 2, 0, "|   Open  PF2 |"},
        {"a toggle's indicator",
         [] {
             add_item("file", "wrap", MI_TOGGLE_BTTN, "Wrap", 0, "^wrap", 0);
             ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "file", "wrap", MNI_INDICATOR, 1, nullptr), 0);
         },
         {'f'}, 5, 0, "| X Wrap"},
        {"a submenu item in a pull-down shows the submenu mark",
         [] {
             add_item("file", "more", MI_SUBMENU, "More", 0, nullptr, 0);
             ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "file", "more", MNI_SUBMENU, 0, "edit"), 0);
         },
         {'f'}, 5, 0, "| More  --> |"},
        {"a pull-down without a border", [] { opt_set_direct(MB_BORDSTYLE, 0xFFFE); }, {'f'}, 1, 0, " Open  PF2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        keys(c.keys);
        run_bar();
        const std::string shown = term_.line(c.line);
        EXPECT_EQ(shown.substr(static_cast<size_t>(c.column), std::string(c.text).size()), c.text) << screen_text(8);
        for (int option : {int{MB_SYSTEM}, int{MB_HBUTDIST}, int{MB_BORDSTYLE}}) opt_set_direct(option, opt_default(option));
        TearDown();
        SetUp();
    }
}


// Mouse presses and releases that belong to the menus come back as the
// menu-bar key with the mouse key pushed back: a press on the resting bar, a
// press outside the bar's windows while the bar runs, a press outside an open
// pull-down (on the resting bar too), and a release outside them while a menu
// is open. Others, a press inside the pull-down among them, stay mouse keys.
TEST_F(MenuDriverTest, MouseEventsForTheMenusBecomeTheMenuBarKey) {
    ost_test::ScriptMouse mouse;
    ASSERT_EQ(mouse.install(), 0);
    // Placed again, the form leaves the bar's line.
    scr_viewport_set(scr_current(), 0, 0, 0, 0, 0, 0);
    enum Open { kResting, kBar, kPullDown };
    struct Case {
        const char* what;
        Open open;
        int press_line;  // button 1 goes down here (at the column) ...
        int release_line;  // ... and up here
        int want_press;
        int want_release;
        int column = 2;
    };
    const Case cases[] = {
        {"pull-down: a press on the form", kPullDown, 20, 20, MNBR, MNBR},
        {"pull-down: a press on it", kPullDown, 11, 11, MOUS, MOUS, 38},
        {"pull-down: a press on the resting bar", kPullDown, 0, 0, MNBR, MNBR},
        {"resting bar: a press on it", kResting, 0, 0, MNBR, MOUS},
        {"resting bar: a press on the form", kResting, 10, 10, MOUS, MOUS},
        {"running bar: a press on it", kBar, 0, 0, MOUS, MOUS},
        {"running bar: a press on the form", kBar, 10, 10, MNBR, MNBR},
        {"running bar: a release on the form", kBar, 0, 10, MOUS, MNBR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.open == kBar) mnd_driver(10, 0, nullptr);
        if (c.open == kPullDown) {
            mnu_popup_cell() = {10, 36};
            mnd_driver(3, 1, nullptr);
            ASSERT_EQ(mnd_level(), 1);
        }
        term_.advance(1000);
        const uint32_t at = term_.now();
        mouse.event_at(at, c.press_line, c.column, 1);
        mouse.event_at(at + 1000, c.release_line, c.column, 0);
        for (int want : {c.want_press, c.want_release}) {
            int key = MOUS;
            mouse_hook(MOUSE_OP_TRANSLATE, &key);
            EXPECT_EQ(key, want);
            if (want == MNBR) {
                EXPECT_EQ(inp_pushback_pop(), MOUS);
            }
        }
        if (c.open == kBar) mnd_driver(9, 0, nullptr);
        if (c.open == kPullDown) {
            scr_close_top_window(0);
            mnd_driver(4, -1, nullptr);
        }
        mouse_hook(MDRV_DISCARD, nullptr);
    }
    mouse.uninstall();
}


// Running the bar enables the system menu's window items by the current
// screen: moving and scrolling need one, resizing one that is not of fixed
// size, the next-window item a window beneath it.
TEST_F(MenuDriverTest, RunningTheBarEnablesTheWindowItemsByTheCurrentScreen) {
    const char* base = std::getenv("OST_BASE_DIR");
    ASSERT_NE(base, nullptr);
    // Loaded by its name, as the runtime's start-up does.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir((std::string(base) + "/menus").c_str()), 0);
    const int loaded = sm_mnscript_load(MNL_APPLIC, "smsysmen");
    ASSERT_EQ(chdir(here), 0);
    ASSERT_EQ(loaded, MNERR_OK);
    struct Case {
        const char* what;
        bool window;      // a window over the form
        bool fixed_size;  // the current screen keeps its size
        int move, offset, resize, next;
    };
    const Case cases[] = {
        {"the form alone", false, false, 1, 1, 1, 0},
        {"a window over the form", true, false, 1, 1, 1, 1},
        {"a fixed-size window over the form", true, true, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.window) show(ScreenBuilder("popup", 4, 20).field("x", 1, 1, 8).build(), 12, 10);
        if (c.fixed_size) scr_current()->flags |= SCR_PERSIST_10000;
        keys({EXIT});
        run_bar();
        auto active = [](const char* item) {
            return sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_viewport_menu", item, MNI_ACTIVE);
        };
        EXPECT_EQ(active("sm_vp_move"), c.move);
        EXPECT_EQ(active("sm_vp_offset"), c.offset);
        EXPECT_EQ(active("sm_vp_resize"), c.resize);
        EXPECT_EQ(active("sm_vp_next"), c.next);
        if (c.window) {
            scr_current()->flags &= ~SCR_PERSIST_10000;
            scr_close_top_window(0);
            forget_last_shown();
        }
    }
}


// While the bar runs the input options are the menus' own and EXIT stands for
// the menu-bar key; leaving the bar gives the application's settings back.
TEST_F(MenuDriverTest, TheMenusRunWithTheirOwnInputOptionsAndExitKey) {
    struct Option {
        int option;
        int application;  // set before the bar runs
        int menus;        // while it runs
    };
    const Option options[] = {
        {IN_VARROW, 1, 4}, {IN_HARROW, 1, 6}, {IN_MNUFOLD, 1, 6}, {IN_SUBMENU, 0, 1}, {EXPHIDE_OPTION, 1, 0},
    };
    for (const Option& o : options) opt_set_direct(o.option, o.application);
    mnd_driver(10, 0, nullptr);  // enter the bar
    for (const Option& o : options) {
        SCOPED_TRACE(o.option);
        EXPECT_EQ(opt_get(o.option), o.menus);
    }
    EXPECT_EQ(key_logical_map_get(EXIT), MNBR);
    mnd_driver(9, 0, nullptr);  // leave it
    for (const Option& o : options) {
        SCOPED_TRACE(o.option);
        EXPECT_EQ(opt_get(o.option), o.application);
        opt_set_direct(o.option, opt_default(o.option));
    }
    EXPECT_EQ(key_logical_map_get(EXIT), EXIT);
}

}  // namespace
