// The driver's menus: menu bars and pop-ups built item by item from the
// presentation layer's menus, positions around the Window options and a
// maximised child, the built-in entries' texts, commands, the Edit entries'
// states, menu selection and help on a highlighted entry.
#include <cstring>
#include <string>
#include <vector>

#include "mswin/mwdriver.h"
#include "mswin/mwframebars.h"
#include "mswin/mwtoolbar.h"
#include "mswin/mwmenu.h"
#include "pi/pidriver.h"
#include "pi/xifield.h"
#include "screens/msgline.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_prop.h"
#include "test_menu_fixture.h"
#include "winsys/testing.h"

namespace {

using DriverMenus = DriverMenuTest;

// Follows one bar from the menu manager to the frame: the handle on the frame, the driver's record
// of it, the texts, and the command ids of an entry in the bar and of one in a pop-up. The pop-up
// entry at position 0 has no id of its own, so ids are read from the others.
TEST_F(DriverMenus, TheApplicationBarIsTheFramesBarAndItsItemsHaveTheirCommandIds) {
    start();
    menu("bar");
    menu("file");
    submenu("bar", "file", "File", "file");
    item("bar", "leave", MI_ACTION_BTTN, "Leave");
    item("file", "open", MI_ACTION_BTTN, "Open");
    change_s("file", "open", MNI_CONTROL, "^open");
    install("bar");

    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar(), mw_menu_state().shown_bar);
    EXPECT_EQ(texts(bar()), (std::vector<std::string>{"File", "Leave"}));
    EXPECT_EQ(GetMenuItemID(bar(), 1), static_cast<UINT>(command_of("bar", "leave")));
    HMENU file = GetSubMenu(bar(), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(texts(file), std::vector<std::string>{"Open"});
    EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(command_of("file", "open")));

    // Choosing the item posts its control string.
    pi_inputq_clear();
    // The high word of wParam is 0, which marks the command as coming from a menu. Only "open" has
    // a control string, so what appears in the queue is due to it.
    EXPECT_EQ(SendMessageA(frame_, WM_COMMAND, static_cast<WPARAM>(command_of("file", "open")), 0), 0);
    EXPECT_GT(pi_inputq_count(), 0);
}

// Only the link is changed, not the entry: the bar must still hold one entry with its old label,
// while the pop-up behind it is another menu with another item and command id.
TEST_F(DriverMenus, AnEntryGivenAnotherSubmenuShowsTheNewOne) {
    start();
    menu("bar");
    menu("file");
    menu("tools");
    submenu("bar", "file", "File", "file");
    item("file", "open", MI_ACTION_BTTN, "Open");
    item("tools", "sort", MI_ACTION_BTTN, "Sort");
    install("bar");
    ASSERT_NE(GetSubMenu(bar(), 0), nullptr);
    EXPECT_EQ(texts(GetSubMenu(bar(), 0)), std::vector<std::string>{"Open"});

    change_s("bar", "file", MNI_SUBMENU, "tools");
    sync();
    EXPECT_EQ(texts(bar()), std::vector<std::string>{"File"});
    HMENU tools = GetSubMenu(bar(), 0);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(texts(tools), std::vector<std::string>{"Sort"});
    EXPECT_EQ(GetMenuItemID(tools, 0), static_cast<UINT>(command_of("tools", "sort")));
}

// Whether an entry of a menu carries MF_HELP (its type, not its state).
bool help_marked(HMENU menu, UINT position) {
    MENUITEMINFOA info{};
    // GetMenuItemInfoA fails unless the size is set, and a failed call counts as not marked.
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    return GetMenuItemInfoA(menu, position, TRUE, &info) && (info.fType & MF_HELP) != 0;
}

// A help item goes to the right of the bar (MF_HELP) only while the
// application honours it (its option windows_honor_is_help).
TEST_F(DriverMenus, AHelpItemIsMarkedOnlyWhenTheApplicationHonoursIt) {
    // The option is looked up by name in the core vocabulary that SetUp registers, and an id of 0
    // or less would mean it is unknown.
    const int honour = sm_prop_name_to_id("windows_honor_is_help");
    ASSERT_GT(honour, 0);
    start();
    menu("bar");
    menu("help");
    item("bar", "file", MI_ACTION_BTTN, "File");
    submenu("bar", "help", "Help", "help");
    item("help", "about", MI_ACTION_BTTN, "About");
    change_i("bar", "help", MNI_IS_HELP, 1);
    install("bar");
    ASSERT_EQ(GetMenuItemCount(bar()), 2);
    EXPECT_FALSE(help_marked(bar(), 1));

    // The entry is marked again whenever it changes.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, honour, 1), 0);
    // Setting the option does not touch the bar by itself. The label is changed to have the entry
    // updated, and the mark is worked out anew during that update.
    change_s("bar", "help", MNI_LABEL, "Help!");
    sync();
    EXPECT_TRUE(help_marked(bar(), 1));
    EXPECT_FALSE(help_marked(bar(), 0));
    // The way back is tested as well: with the option off, the next change must take the mark away
    // again.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, honour, 0), 0);
    change_s("bar", "help", MNI_LABEL, "Help");
    sync();
    EXPECT_FALSE(help_marked(bar(), 1));
}

// One item of the layer makes three entries in the bar, so the layer's positions and the bar's
// differ from there on. "a" is item 1 but entry 3, and "b" is item 2 but entry 4. Each operation
// has to make this shift, or it would hit one of the built-in entries.
TEST_F(DriverMenus, TheWindowOptionsCountAsOneItemForInsertingChangingAndDeleting) {
    start();
    menu("bar");
    item("bar", "windows", MT_WINDOWS_OPT);
    item("bar", "a", MI_ACTION_BTTN, "A");
    install("bar");
    EXPECT_EQ(ids(bar()), (std::vector<UINT>{100, 101, 102, static_cast<UINT>(command_of("bar", "a"))}));
    // The built-in texts are a label, a tab and an accelerator. The tab stays when there is no
    // accelerator.
    EXPECT_EQ(texts(bar())[1], "&Tile\t");

    // Inserted after "a": the entry after it.
    item("bar", "b", MI_ACTION_BTTN, "B");
    sync();
    EXPECT_EQ(texts(bar()).back(), "B");
    change_s("bar", "b", MNI_LABEL, "Bee");
    sync();
    // The change must land on entry 4; taken as the unshifted position 2 it would have overwritten
    // "&Cascade".
    EXPECT_EQ(texts(bar())[4], "Bee");
    EXPECT_EQ(texts(bar())[3], "A");
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "bar", "b"), MNERR_OK);
    // No sync comes between the deletion and this check, as deleting the item takes its entry out
    // of the bar at once.
    EXPECT_EQ(texts(bar()), (std::vector<std::string>{"Arrange &Icons\t", "&Tile\t", "&Cascade\t", "A"}));
}

// The Edit entries' texts: in a pop-up with the default accelerators, in the
// bar without; the file's keys replace them.
struct EditTextCase {
    const char* what;
    const char* ini;
    // In the order in which the test puts the types into the pop-up: cut, delete, paste, select
    // all, copy, clear.
    std::vector<std::string> popup;
    // The text of the cut entry in the bar, which stands second, after the entry that opens the
    // pop-up.
    std::string in_bar;
    std::string paste_special;  // made only from scripts: its text as the driver keeps it
};

// Without keys in the file, cut reads "Cu&t" with Ctrl+X in the pop-up and with nothing after the
// tab in the bar. An accelerator given in the file shows in both. The second case sets both
// spellings of the Paste Special key to different values, and Ctrl+Q, the value of the misspelt
// one, is the text that must come out.
TEST_F(DriverMenus, EditEntriesShowTheirAcceleratorsOnlyInPopUps) {
    const EditTextCase cases[] = {
        {"defaults", "[Ostrivans Options]\n",
         {"Cu&t\tCtrl+X", "Delete\tDel", "&Paste\tCtrl+V", "&Select All\tCtrl+A", "&Copy\tCtrl+C", "Clear\t"},
         "Cu&t\t", "Paste &Special\t"},
        {"the file's keys, the misspelt one of Paste Special included",
         "[Ostrivans EditMenu]\nCutLabelAndMnemonic=C&ut\nCutAccelerator=Shift+Del\n"
         "PasetSpecialAccelerator=Ctrl+Q\nPasteSpecialAccelerator=Ctrl+W\n",
         {"C&ut\tShift+Del", "Delete\tDel", "&Paste\tCtrl+V", "&Select All\tCtrl+A", "&Copy\tCtrl+C", "Clear\t"},
         "C&ut\tShift+Del", "Paste &Special\tCtrl+Q"},
    };
    for (const EditTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The driver reads the texts from the file when it starts, so each case needs a driver of
        // its own. The fixture is torn down and set up again by hand, and the framework's own
        // final TearDown pairs with the last SetUp made here.
        TearDown();
        SetUp();
        start(c.ini);
        menu("bar");
        menu("edit");
        submenu("bar", "edit", "Edit", "edit");
        item("bar", "cut", MT_EDIT_CUT);
        int n = 0;
        for (int type : {MT_EDIT_CUT, MT_EDIT_DELETE, MT_EDIT_PASTE, MT_EDIT_SELECT, MT_EDIT_COPY, MT_EDIT_CLEAR})
            item("edit", ("e" + std::to_string(n++)).c_str(), type);
        install("bar");
        EXPECT_EQ(texts(GetSubMenu(bar(), 0)), c.popup);
        EXPECT_EQ(texts(bar())[1], c.in_bar);
        EXPECT_EQ(GetMenuItemID(bar(), 1), 21U);
        // Paste Special has the last of the 15 rows, index 14. The size is checked first so that
        // the index is valid.
        ASSERT_EQ(mw_menu_state().texts.size(), 15U);
        EXPECT_EQ(mw_menu_state().texts[14], c.paste_special);
    }
}

struct MnemonicCase {
    const char* label;
    // A zero-based index into the label as given, before its ampersands are doubled. A negative
    // index, or one past the end, marks nothing.
    int mnemonic;
    const char* want;
};

// Windows takes a single ampersand as the mark of the mnemonic and a double one as a literal
// ampersand. In "A&B" with index 2 the ampersand becomes two and a third goes before the B, giving
// "A&&&B". Counting in the doubled text instead would put the mark in the wrong place.
TEST_F(DriverMenus, LabelsDoubleTheirAmpersandsAndMarkTheMnemonic) {
    const MnemonicCase cases[] = {
        {"Save", 0, "&Save"}, {"A&B", 2, "A&&&B"}, {"Save", -1, "Save"}, {"Save", 9, "Save"}, {"a&&b", -1, "a&&&&b"},
    };
    for (const MnemonicCase& c : cases) EXPECT_EQ(mw_label_with_mnemonic(c.label, c.mnemonic), c.want) << c.label;

    // Through the layer: "Stock & Co" with the mnemonic on its third character.
    start();
    menu("bar");
    // Index 2 is the "o": the ampersand in the label doubles, and the mark follows directly, so
    // three stand together.
    item("bar", "a", MI_ACTION_BTTN, "S&ock");
    change_i("bar", "a", MNI_MNEMONIC, 2);
    install("bar");
    EXPECT_EQ(texts(bar())[0], "S&&&ock");
}

// The bar opens m1, and the loop makes m2 to m14, each linked from the one before. The walk down
// then counts how many pop-ups were really filled. The first entry is made inactive to show that
// greying an entry does not stop its pop-up from being built.
TEST_F(DriverMenus, AnInactiveSubmenuIsGreyedAndStillBuiltAndTheThirteenthLevelIsLeftDisabled) {
    start();
    menu("bar");
    menu("m1");
    submenu("bar", "s", "Sub", "m1");
    change_i("bar", "s", MNI_ACTIVE, 0);
    // Twelve levels below the bar, and a thirteenth.
    for (int level = 1; level <= 13; ++level) {
        const std::string here = "m" + std::to_string(level);
        const std::string next = "m" + std::to_string(level + 1);
        menu(next.c_str());
        // Made before "x" in each menu, so the way down is at position 0 on every level.
        submenu(here.c_str(), "down", ("L" + std::to_string(level)).c_str(), next.c_str());
        item(here.c_str(), "x", MI_ACTION_BTTN, "X");
    }
    item("m14", "x", MI_ACTION_BTTN, "X");
    install("bar");
    EXPECT_NE(GetMenuState(bar(), 0, MF_BYPOSITION) & MF_GRAYED, 0U);
    HMENU menu_at = GetSubMenu(bar(), 0);
    // Counts the pop-up the walk is in, so m1 is level 1.
    int depth = 1;
    // Each of levels 1 to 12 is filled; level 12's entry to level 13 is disabled.
    while (menu_at != nullptr && GetMenuItemCount(menu_at) > 0) {
        HMENU down = GetSubMenu(menu_at, 0);
        // An entry without a pop-up and one whose pop-up is empty both count as the end of the
        // chain.
        if (down == nullptr || GetMenuItemCount(down) == 0) {
            EXPECT_EQ(depth, 12);
            EXPECT_NE(GetMenuState(menu_at, 0, MF_BYPOSITION) & MF_GRAYED, 0U);
            break;
        }
        menu_at = down;
        ++depth;
    }
    // Checked once more outside the loop, because the checks inside run only if the walk reaches
    // the break. If the bar had no pop-up at all, the depth would still be 1 here.
    EXPECT_EQ(depth, 12);
}

// The window list makes no entry of its own. The pop-up that holds it is remembered instead, and
// the separator just before it is taken out, so that three items leave one entry.
TEST_F(DriverMenus, AWindowListInAPopUpRemovesTheSeparatorEndingIt) {
    start();
    menu("bar");
    menu("win");
    submenu("bar", "w", "Window", "win");
    item("win", "cascade", MI_ACTION_BTTN, "Cascade");
    item("win", "sep", MI_SEPARATOR);
    item("win", "list", MT_WINDOWS_LIST);
    install("bar");
    HMENU win = GetSubMenu(bar(), 0);
    EXPECT_EQ(texts(win), std::vector<std::string>{"Cascade"});
    EXPECT_EQ(mw_menu_state().window_list_popup, win);
}

TEST_F(DriverMenus, APopUpShownUnchangedBeforeAnyWasMadeShowsNothing) {
    start();
    // Argument 0 asks for the pop-up as it was last built. With none built yet the operation still
    // answers 0, so the null handle is what shows that nothing was made.
    EXPECT_EQ(wc_driver_entry(PI_OP_MENU_POPUP, 0, nullptr), 0);
    EXPECT_EQ(mw_context().popup_menu, nullptr);
}

// Handled and done are two things here. Cut, delete and paste on a field protected from entry
// return 1, so the command goes no further, yet the text stays. Paste Special, id 27, returns 0
// and is left to others.
TEST_F(DriverMenus, EditCommandsOnAnEntryProtectedFieldDoNothingAndAreHandledAndPasteSpecialIsNot) {
    start();
    EXPECT_EQ(wc_menu_command(27, 0), 0);
    // Filled before the protection is set, so there is text that a cut or delete could have
    // removed.
    sm_n_putfield("first", "text");
    ASSERT_EQ(sm_1protect(1, 1), 0) << "entry protection";
    for (int id : {21, 22, 23}) {
        EXPECT_EQ(wc_menu_command(id, 0), 1) << id;
    }
    char value[16] = {};
    sm_getfield(value, 1);
    EXPECT_STREQ(value, "text");
}

// The Edit entries' states on WM_INITMENU, by field state.
struct EditStateCase {
    const char* what;
    // Set as bit 1 of the field's protection.
    bool protect_entry;
    // Set as bit 4 of the field's protection.
    bool protect_clear;
    bool clipboard;
    const char* text;
    // Enabled: cut, delete, paste, select all, copy, clear.
    std::vector<bool> enabled;
};

// The rows show what each entry depends on. Paste needs clipboard text and a field open to entry,
// Select All needs text in the field but ignores protection, and Clear is greyed only by
// protection from clearing. No row selects any text, and cut, delete and copy are greyed in all
// four.
TEST_F(DriverMenus, WmInitMenuEnablesTheEditEntriesForTheCurrentField) {
    const EditStateCase cases[] = {
        {"empty field, empty clipboard", false, false, false, "", {false, false, false, false, false, true}},
        {"text in field and on the clipboard", false, false, true, "abc", {false, false, true, true, false, true}},
        {"entry-protected with clipboard text", true, false, true, "abc", {false, false, false, true, false, true}},
        {"clear-protected", false, true, false, "abc", {false, false, false, true, false, false}},
    };
    start();
    // A single-line text widget: its data length is what Select All selects.
    xi_elem_field(screen_ptr_->elements[0])->widget_type = 2;
    menu("bar");
    int n = 0;
    for (int type : {MT_EDIT_CUT, MT_EDIT_DELETE, MT_EDIT_PASTE, MT_EDIT_SELECT, MT_EDIT_COPY, MT_EDIT_CLEAR})
        item("bar", ("e" + std::to_string(n++)).c_str(), type);
    install("bar");
    for (const EditStateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The mask 1 | 4 takes off both protections, so nothing is left from the row before.
        sm_1unprotect(1, 1 | 4);
        sm_n_putfield("first", c.text);
        if (c.protect_entry) sm_1protect(1, 1);
        if (c.protect_clear) sm_1protect(1, 4);
        OpenClipboard(frame_);
        // Drops what an earlier row left and makes the frame the clipboard's owner, which has to
        // happen before data can be set.
        EmptyClipboard();
        if (c.clipboard) {
            // Four bytes hold "xyz" and the zero that must end CF_TEXT data. Clipboard memory has
            // to be movable, hence the lock around the copy.
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 4);
            std::memcpy(GlobalLock(memory), "xyz", 4);
            GlobalUnlock(memory);
            // The system owns the memory from here on, so it is not freed in the test.
            SetClipboardData(CF_TEXT, memory);
        }
        // Closed before the message is sent, so that the clipboard can be opened again while the
        // message is handled.
        CloseClipboard();
        SendMessageA(frame_, WM_INITMENU, reinterpret_cast<WPARAM>(bar()), 0);
        std::vector<bool> enabled;
        // For an id that is not in the menu GetMenuState gives all bits set, so a missing entry
        // reads as greyed.
        for (UINT id = 21; id <= 26; ++id) enabled.push_back((GetMenuState(bar(), id, MF_BYCOMMAND) & MF_GRAYED) == 0);
        EXPECT_EQ(enabled, c.enabled);
    }
}

// WM_MENUSELECT carries the entry in the low word and its flags in the high word. The return value
// tells whether the message was handled, and the queue tells whether a function was posted. The
// two are checked apart because closing the menu is handled as well.
TEST_F(DriverMenus, SelectingAnEntryPostsItsMenusExitFunctionAndClosingTheMenuIsHandled) {
    start();
    menu("bar");
    item("bar", "a", MI_ACTION_BTTN, "A");
    change_s("bar", "a", MNI_STAT_TEXT, "Finds a part");
    // The exit function belongs to the menu, not to the entry, so highlighting any item of that
    // menu is enough to bring it into play.
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "s", "bar", MN_EXIT_FNC, 0, "^leaving"), MNERR_OK);
    install("bar");
    pi_inputq_clear();
    const auto id = static_cast<WORD>(command_of("bar", "a"));
    EXPECT_EQ(wc_menu_select(MAKEWPARAM(id, 0), bar()), 1);
    EXPECT_GT(pi_inputq_count(), 0) << "the exit function is posted";
    // Emptied so that the zero count below speaks only for the system-menu entry.
    pi_inputq_clear();
    // A system-menu entry goes on to the default processing, and posts nothing.
    EXPECT_EQ(wc_menu_select(MAKEWPARAM(SC_CLOSE, MF_SYSMENU), bar()), 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    // An item that no longer exists is not handled.
    EXPECT_EQ(wc_menu_select(MAKEWPARAM(0xEF00, 0), bar()), 0);
    // The menu closing.
    EXPECT_EQ(wc_menu_select(MAKEWPARAM(0xFFFF, 0xFFFF), nullptr), 1);
}

// A maximised MDI child puts its system menu into the frame's bar as entry 0, so every item of the
// layer stands one place further on. The second half destroys the bar while that foreign pop-up is
// still part of it.
TEST_F(DriverMenus, AMaximisedChildMovesEveryPositionOfTheBarAndDestroyingTheBarKeepsItsSystemMenu) {
    start();
    menu("bar");
    item("bar", "a", MI_ACTION_BTTN, "A");
    item("bar", "c", MI_ACTION_BTTN, "C");
    install("bar");
    WNDCLASSA child_class{};
    // The class uses the default MDI child procedure directly, so the child behaves as a plain MDI
    // window with no code of the driver in it.
    child_class.lpfnWndProc = DefMDIChildProcA;
    child_class.lpszClassName = "testmdichild";
    RegisterClassA(&child_class);
    MDICREATESTRUCTA create{};
    create.szClass = "testmdichild";
    create.szTitle = "child";
    create.style = WS_OVERLAPPEDWINDOW | WS_MAXIMIZE;
    auto child = reinterpret_cast<HWND>(
        SendMessageA(mw_context().mdi_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    ASSERT_NE(child, nullptr);
    SendMessageA(mw_context().mdi_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    // FALSE asks for the child's own menu handle; TRUE would reset the menu to its default
    // instead.
    HMENU system = GetSystemMenu(child, FALSE);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(GetSubMenu(bar(), 0), system);

    // "b" comes after "c": position 2 of the layer is entry 3.
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", 99, MI_ACTION_BTTN, "b"), MNERR_OK);
    const std::vector<UINT> shown = ids(bar());
    // At least four, not exactly four, because the frame may also carry the maximised child's
    // window buttons at the end of its bar.
    ASSERT_GE(shown.size(), 4U);
    EXPECT_EQ(shown[1], static_cast<UINT>(command_of("bar", "a")));
    EXPECT_EQ(shown[2], static_cast<UINT>(command_of("bar", "c")));
    EXPECT_EQ(shown[3], static_cast<UINT>(command_of("bar", "b")));

    HMENU old_bar = bar();
    // The menu is taken out of use before it is deleted, and the sync then lets the driver destroy
    // the real bar.
    ASSERT_EQ(sm_menu_remove(MNS_APPLIC), MNERR_OK);
    ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    EXPECT_FALSE(IsMenu(old_bar));
    // DestroyMenu also destroys the pop-ups still attached to a menu. The child's system menu
    // lives on only if it was detached from the bar first.
    EXPECT_TRUE(IsMenu(system));
}

}  // namespace

namespace {

// The entry is first highlighted through a real WM_MENUSELECT, so the frame knows which one is
// meant when the request comes. The system entry at the end takes the direct call and must leave
// the queue empty.
TEST_F(DriverMenus, HelpOnAHighlightedEntryAsksTheLayerForThatItemsHelp) {
    start();
    menu("bar");
    item("bar", "a", MI_ACTION_BTTN, "A");
    install("bar");
    pi_inputq_clear();
    const auto id = static_cast<WORD>(command_of("bar", "a"));
    // The message filter's request: the frame closes the menu and asks for help.
    SendMessageA(frame_, WM_MENUSELECT, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(bar()));
    SendMessageA(frame_, 1124, 2, 0);
    std::vector<int> codes;
    while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
    ASSERT_EQ(codes.size(), 3U);
    EXPECT_EQ(codes[1], HELP);
    // The layer is told which item the help is for through this field, which has to hold the menu
    // manager's item and not the layer's own record.
    EXPECT_EQ(pi_globals().menu_state->selected, pi_item("bar", "a")->item);
    // A system entry asks for nothing.
    wc_menu_help_key(MAKEWPARAM(SC_CLOSE, MF_SYSMENU), bar());
    EXPECT_EQ(pi_inputq_count(), 0);
}

}  // namespace

namespace {

// The same item with the same settings goes into both menus, so only the place where it is shown
// can account for the difference.
TEST_F(DriverMenus, AnAcceleratorShowsAfterATabInAPopUpAndNotInTheBar) {
    start();
    menu("bar");
    menu("stock");
    submenu("bar", "stock", "Stock", "stock");
    for (const char* m : {"bar", "stock"}) {
        item(m, "clear", MI_ACTION_BTTN, "Clear");
        change_i(m, "clear", MNI_ACCEL, PF5);
        change_i(m, "clear", MNI_SHOW_ACCEL, 1);
    }
    install("bar");
    // The expected key name comes from the library itself, so the test does not depend on how PF5
    // is labelled. It must not be empty, or the check below would accept a bare tab.
    const std::string key = sm_keylabel(PF5);
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(texts(GetSubMenu(bar(), 0)), std::vector<std::string>{"Clear\t" + key});
    // Entry 1, since the entry that opens "stock" is at position 0.
    EXPECT_EQ(texts(bar())[1], "Clear");
}

}  // namespace

namespace {

// No pop-up is designed for the pointer here, so its entries have to come from the installed bar.
// Of the two items only "b" has a control string, and a queue that is not empty therefore shows
// that the second entry was chosen.
TEST_F(DriverMenus, ThePopUpIsBuiltFromTheCurrentBarAndTrackedAtThePointer) {
    start();
    menu("bar");
    item("bar", "a", MI_ACTION_BTTN, "Alpha");
    item("bar", "b", MI_ACTION_BTTN, "Beta");
    change_s("bar", "b", MNI_CONTROL, "^beta");
    install("bar");
    pi_inputq_clear();
    // The user picks the second entry of the pop-up.
    std::vector<std::string> shown;
    // The script is laid out before the pop-up is asked for, because tracking a menu runs a
    // message loop of its own and needs these keys to end. The texts are read inside the script,
    // while the menu is up. The first Down highlights Alpha and the second Beta.
    winsys::play(winsys::Script()
                     .check([&] { shown = texts(mw_context().popup_menu); })
                     .key(VK_DOWN)
                     .key(VK_DOWN)
                     .key(VK_RETURN));
    ASSERT_EQ(pi_control_dispatch(PI_CTL_MENU_POPUP, 0, nullptr), 0);
    // Lets messages still waiting, such as the chosen entry's command, arrive before the queue is
    // looked at.
    winsys::run_until_idle();
    EXPECT_EQ(shown, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_GT(pi_inputq_count(), 0) << "the chosen entry's control string";
}

}  // namespace

namespace {

using DriverMenusCommands = DriverMenuTest;

// The Window options' commands reach the MDI client as its arrangements.
TEST_F(DriverMenusCommands, TheWindowOptionsArrangeTileAndCascadeTheChildren) {
    start();
    const struct {
        int command;
        UINT message;
    } cases[] = {{100, WM_MDIICONARRANGE}, {101, WM_MDITILE}, {102, WM_MDICASCADE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Cleared for each row, so a message found afterwards belongs to this command.
        winsys::spy_clear();
        SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
        bool arranged = false;
        for (const winsys::SpyEntry& e : winsys::spy(mw_context().mdi_client)) arranged = arranged || e.message == c.message;
        EXPECT_TRUE(arranged);
        // The command is run a second time by a direct call, because the frame's result does not
        // show whether the driver handled it.
        EXPECT_EQ(wc_menu_command(c.command, 0), 1);
    }
}

// Highlighting a pop-up entry runs the entry function of the menu it opens.
TEST_F(DriverMenusCommands, HighlightingAPopUpEntryRunsItsMenusEntryFunction) {
    start();
    menu("bar");
    menu("file");
    submenu("bar", "f", "File", "file");
    item("file", "open", MI_ACTION_BTTN, "Open");
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "s", "file", MN_ENTRY_FNC, 0, "^entering"), MNERR_OK);
    install("bar");
    pi_inputq_clear();
    // With MF_POPUP the low word is the entry's position in the menu and not a command id, so 0
    // stands for "File". The entry function is set on the menu behind that entry, so the driver
    // has to look through to it.
    EXPECT_EQ(wc_menu_select(MAKEWPARAM(0, MF_POPUP), bar()), 1);
    EXPECT_GT(pi_inputq_count(), 0) << "the entry function is posted";
    pi_inputq_clear();
}

}  // namespace

namespace {

// Alt with a letter: the mnemonic of an active entry of the bar opens the
// menu; the mnemonic of an inactive entry, and a letter no entry has, are
// queued as the Alt key of the letter.
TEST_F(DriverMenus, AltWithAnActiveEntrysMnemonicOpensTheMenuAndOtherLettersAreQueued) {
    start();
    menu("bar");
    menu("file");
    menu("edit");
    submenu("bar", "file", "File", "file");
    submenu("bar", "edit", "Edit", "edit");
    item("file", "open", MI_ACTION_BTTN, "Open");
    item("edit", "undo", MI_ACTION_BTTN, "Undo");
    change_i("bar", "file", MNI_MNEMONIC, 0);
    change_i("bar", "edit", MNI_MNEMONIC, 0);
    change_i("bar", "edit", MNI_ACTIVE, 0);
    install("bar");
    struct Row {
        const char* what;
        int vk;
        bool menu_opens;
        // The code of an Alt key is the letter in the high byte plus 3: E is 69, so 69 * 256 + 3 =
        // 17667.
        std::vector<int> queued;
    };
    const Row rows[] = {
        {"active entry", 'F', true, {}},
        {"inactive entry", 'E', false, {('E' << 8) + 3}},
        {"no entry", 'Q', false, {('Q' << 8) + 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        pi_inputq_clear();
        winsys::spy_clear();
        winsys::Script script;
        script.key(r.vk, winsys::kAlt);
        // One Escape closes the pop-up and the next leaves the bar. Without them the menu would
        // stay open and the waiting pump would not come back.
        if (r.menu_opens) script.key(VK_ESCAPE).key(VK_ESCAPE);
        winsys::play(script);
        while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
        // Takes whatever the last step left in the message queue, without waiting for more.
        wc_driver_entry(PI_OP_PUMP, 0, nullptr);
        bool opened = false;
        // The frame gets WM_ENTERMENULOOP whenever a menu starts tracking, so this message tells
        // whether the key opened one.
        for (const winsys::SpyEntry& e : winsys::spy(frame_)) opened = opened || e.message == WM_ENTERMENULOOP;
        EXPECT_EQ(opened, r.menu_opens);
        std::vector<int> codes;
        while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
        // An exact comparison: when the menu opens, neither the Alt key nor the Escapes may reach
        // the layer's queue.
        EXPECT_EQ(codes, r.queued);
    }
}

}  // namespace

// ---- Menu operations step by step ----

namespace {

using DriverMenuSteps = DriverMenuTest;

// WM_COMMAND ids and whether the frame handles them.
TEST_F(DriverMenuSteps, EachCommandIdIsHandledOrLeftToTheFrame) {
    struct Case {
        const char* what;
        int id;
        int handled;
    };
    start();
    menu("bar");
    item("bar", "go", MI_ACTION_BTTN, "Go");
    install("bar");
    // The record's index is given out as the item is made, so the id is asked for and not written
    // as a number.
    const int go = command_of("bar", "go");
    const Case cases[] = {
        {"select all", MW_EDIT_SELECT, 1},
        {"copy", MW_EDIT_COPY, 1},
        {"clear", MW_EDIT_CLEAR, 1},
        {"arrange icons", MW_WINDOW_ARRANGE, 1},
        {"tile", MW_WINDOW_TILE, 1},
        {"cascade", MW_WINDOW_CASCADE, 1},
        {"an item's command", go, 1},
        {"paste special", MW_EDIT_SPECIAL, 0},
        {"an unknown id below the items", 50, 0},
        {"an index without an item", go + 500, 0},
        {"a system command", 0xF060, 0},
        {"the first system command id", 0xF000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wc_menu_command(c.id, 0), c.handled);
    }
}

// WM_MENUSELECT: what is handled.
TEST_F(DriverMenuSteps, MenuSelectionAnswersByEntry) {
    struct Case {
        const char* what;
        WPARAM word;
        bool with_menu;
        int handled;
    };
    start();
    menu("bar");
    item("bar", "go", MI_ACTION_BTTN, "Go");
    install("bar");
    const UINT go = static_cast<UINT>(command_of("bar", "go"));
    const Case cases[] = {
        {"the menu closed", MAKEWPARAM(0xFFFF, 0xFFFF), false, 1},
        {"an entry of the system menu", MAKEWPARAM(0xF060, MF_SYSMENU), true, 0},
        {"a system command id", MAKEWPARAM(0xF120, 0), true, 0},
        {"a built-in entry below the items", MAKEWPARAM(MW_EDIT_COPY, 0), true, 1},
        {"an item's entry", MAKEWPARAM(go, 0), true, 1},
        {"an id without an item", MAKEWPARAM(go + 500, 0), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wc_menu_select(c.word, c.with_menu ? bar() : nullptr), c.handled);
    }
}

// Installing no bar puts the default menu back; destroying the shown bar as
// its owner's installed one forgets it.
TEST_F(DriverMenuSteps, TheDefaultMenuStandsInWheneverNoBarIsShown) {
    start();
    // A reference, so the checks further down read the driver's state as it is at that moment.
    const MenuDriverState& m = mw_menu_state();
    EXPECT_EQ(GetMenu(frame_), m.default_menu);
    menu("bar");
    item("bar", "go", MI_ACTION_BTTN, "Go");
    install("bar");
    HMENU shown = bar();
    ASSERT_NE(shown, m.default_menu);

    // A block left at zero has a null handle, which stands for no bar.
    PiMenuBarBlock none{};
    EXPECT_EQ(wc_menu_set_bar(&none), 0);
    EXPECT_EQ(GetMenu(frame_), m.default_menu);
    EXPECT_EQ(m.shown_bar, nullptr);
    EXPECT_EQ(m.window_list_popup, nullptr);
    EXPECT_TRUE(IsMenu(shown));

    // Shown again, then destroyed as the installed bar.
    PiMenuBarBlock again{};
    again.handle = shown;
    EXPECT_EQ(wc_menu_set_bar(&again), 0);
    EXPECT_EQ(GetMenu(frame_), shown);
    // The argument 1 says that the menu is destroyed as an installed bar; the pop-ups further down
    // are destroyed with 0.
    EXPECT_EQ(wc_menu_destroy(1, shown), 0);
    EXPECT_FALSE(IsMenu(shown));
    EXPECT_EQ(m.shown_bar, nullptr);
    EXPECT_EQ(GetMenu(frame_), m.default_menu);
    // The node has to go along with the bar, or the list would keep a handle that no longer names
    // a menu.
    for (const MenuBarNode& node : m.nodes) EXPECT_NE(node.bar, shown);
    // A handle that is no menu any more changes nothing.
    EXPECT_EQ(wc_menu_destroy(1, shown), 0);
}

// A destroyed pop-up leaves no reference in the bars that held it, at any
// depth, and the right button's pop-up is forgotten when destroyed.
TEST_F(DriverMenuSteps, ADestroyedPopUpIsClearedFromEveryBarAndThePointerPopUpForgotten) {
    start();
    menu("bar");
    menu("file");
    menu("deep");
    submenu("bar", "file", "File", "file");
    submenu("file", "more", "More", "deep");
    item("deep", "go", MI_ACTION_BTTN, "Go");
    install("bar");
    HMENU file = GetSubMenu(bar(), 0);
    ASSERT_NE(file, nullptr);
    HMENU deep = GetSubMenu(file, 0);
    ASSERT_NE(deep, nullptr);

    EXPECT_EQ(wc_menu_destroy(0, deep), 0);
    EXPECT_FALSE(IsMenu(deep));
    EXPECT_EQ(GetSubMenu(file, 0), nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 1) << "the entry stays, without its pop-up";

    // Escape closes the pop-up as soon as it is tracked. Argument 1 builds it from the menus, and
    // the handle is kept after it closes.
    winsys::play(winsys::Script().key(VK_ESCAPE));
    EXPECT_EQ(wc_driver_entry(PI_OP_MENU_POPUP, 1, nullptr), 0);
    winsys::run_until_idle();
    HMENU popup = mw_context().popup_menu;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(wc_menu_destroy(0, popup), 0);
    EXPECT_EQ(mw_context().popup_menu, nullptr);
}

// Labels and accelerators of the built-in entries come from the
// initialisation file (the Paste Special accelerator's key spelt as it is).
TEST_F(DriverMenuSteps, TheBuiltInEntriesTakeTheirTextsFromTheInitialisationFile) {
    start(
        "[Ostrivans EditMenu]\n"
        "CopyLabelAndMnemonic=Co&py it\n"
        "CopyAccelerator=Ctrl+Ins\n"
        "PasetSpecialAccelerator=Shift+F9\n"
        "ClearLabelAndMnemonic=Erase\n"
        "[Ostrivans WindowsMenu]\n"
        "TileLabelAndMnemonic=Side by side\n"
        "CascadeAccelerator=Shift+F5\n");
    menu("bar");
    menu("edit");
    submenu("bar", "edit", "Edit", "edit");
    item("bar", "copy", MT_EDIT_COPY);
    item("bar", "win", MT_WINDOWS_OPT);
    item("edit", "copy", MT_EDIT_COPY);
    item("edit", "clear", MT_EDIT_CLEAR);
    install("bar");
    // The bar's and the pop-up's rows read the same accelerator key.
    EXPECT_EQ(texts(bar()), (std::vector<std::string>{"Edit", "Co&py it\tCtrl+Ins", "Arrange &Icons\t",
                                                      "Side by side\t", "&Cascade\tShift+F5"}));
    HMENU edit = GetSubMenu(bar(), 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(texts(edit), (std::vector<std::string>{"Co&py it\tCtrl+Ins", "Erase\t"}));
    // Paste Special items come from scripts only; its row reads the key as spelt.
    ASSERT_EQ(mw_menu_state().texts.size(), 15u);
    EXPECT_EQ(mw_menu_state().texts[14], "Paste &Special\tShift+F9");
}

// Shut-down destroys every menu still known and forgets them.
TEST_F(DriverMenuSteps, ShutDownDestroysEveryMenuStillKnown) {
    start();
    menu("bar");
    menu("other");
    item("bar", "a", MI_ACTION_BTTN, "A");
    item("other", "b", MI_ACTION_BTTN, "B");
    install("other");
    HMENU other = bar();
    install("bar");
    HMENU shown = bar();
    ASSERT_NE(other, shown);
    winsys::play(winsys::Script().key(VK_ESCAPE));
    EXPECT_EQ(wc_driver_entry(PI_OP_MENU_POPUP, 1, nullptr), 0);
    winsys::run_until_idle();
    HMENU popup = mw_context().popup_menu;
    // The handles are copied first because shut-down clears the fields they are read from.
    HMENU defaults = mw_menu_state().default_menu;
    HMENU window_list = mw_context().frame_menu;
    wc_menu_shutdown();
    for (HMENU h : {other, shown, popup, defaults, window_list}) EXPECT_FALSE(IsMenu(h));
    EXPECT_TRUE(mw_menu_state().nodes.empty());
    EXPECT_EQ(mw_menu_state().shown_bar, nullptr);
    EXPECT_EQ(mw_menu_state().default_menu, nullptr);
    EXPECT_EQ(mw_context().popup_menu, nullptr);
}

// Items shown on the toolbar: which types make a button, with which
// command and status-text identifiers.
TEST_F(DriverMenuSteps, ToolbarItemsByTypeTakeTheirCommandAndStatusIdentifiers) {
    struct Case {
        const char* name;
        int type;
        bool button;
        bool edit;  // an Edit command: the type is the command, the item's id the status text
    };
    const Case cases[] = {
        {"act", MI_ACTION_BTTN, true, false},  {"tog", MI_TOGGLE_BTTN, true, false},
        {"cut", MT_EDIT_CUT, true, true},      {"clear", MT_EDIT_CLEAR, true, true},
        {"sep", MI_SEPARATOR, true, false},
    };
    start();
    menu("bar");
    for (const Case& c : cases) {
        item("bar", c.name, c.type);
        change_i("bar", c.name, MNI_DISPLAY_ON, DISPLAY_BOTH);
        // A separator has no label to set.
        if (c.type != MI_SEPARATOR) change_s("bar", c.name, MNI_BUTTON_LABEL, c.name);
    }
    install("bar");
    wc_driver_entry(PI_OP_TOOLBARS_REFRESH, 0, nullptr);
    SMPiMwToolBar* t = mw_toolbars_installed();
    ASSERT_NE(t, nullptr);
    std::vector<const ToolbarItem*> items(t->menu_order.begin(), t->menu_order.end());
    // Steps through the buttons beside the table, relying on the toolbar keeping the order in
    // which the items were made.
    size_t k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.button) continue;
        ASSERT_LT(k, items.size());
        const ToolbarItem* got = items[k++];
        if (c.type == MI_SEPARATOR) {
            EXPECT_TRUE(got->separator());
            continue;
        }
        const UINT id = static_cast<UINT>(command_of("bar", c.name));
        EXPECT_EQ(got->command, c.edit ? static_cast<UINT>(c.type) : id);
        if (c.edit) {
            EXPECT_EQ(got->second_id, id);
        }
        EXPECT_EQ(got->label, c.name);
    }
    // Every button has been matched, so the toolbar holds none beyond those in the table.
    EXPECT_EQ(k, items.size()) << "no button for the other types";
}

// Op 2054: an empty picture name or label keeps the old one; a tooltip is
// replaced even by an empty one; a separator takes no change.
TEST_F(DriverMenuSteps, ToolbarItemChangesKeepWhatAnEmptyNameWouldClear) {
    start();
    menu("bar");
    item("bar", "go", MI_ACTION_BTTN, "Go");
    change_i("bar", "go", MNI_DISPLAY_ON, DISPLAY_BOTH);
    change_s("bar", "go", MNI_ACT_PIXMAP, "a.bmp");
    change_s("bar", "go", MNI_ARM_PIXMAP, "b.bmp");
    change_s("bar", "go", MNI_HOT_PIXMAP, "c.bmp");
    change_s("bar", "go", MNI_INACT_PIXMAP, "d.bmp");
    change_s("bar", "go", MNI_TOOL_TIP, "tip");
    change_s("bar", "go", MNI_BUTTON_LABEL, "Label");
    install("bar");
    wc_driver_entry(PI_OP_TOOLBARS_REFRESH, 0, nullptr);
    SMPiMwToolBar* t = mw_toolbars_installed();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->menu_order.size(), 1u);
    // Taken once and read after every row, so an update has to change this button in place. A
    // toolbar that made a new button would leave the pointer behind.
    const ToolbarItem* b = t->menu_order[0];
    struct Case {
        int property;
        const char* value;
        // A pointer to the member that the row checks, which lets one loop read a different field
        // each time.
        const std::string ToolbarItem::*field;
        const char* want;
    };
    const Case cases[] = {
        {MNI_ACT_PIXMAP, "", &ToolbarItem::picture, "a.bmp"},
        {MNI_ACT_PIXMAP, "n.bmp", &ToolbarItem::picture, "n.bmp"},
        {MNI_ARM_PIXMAP, "", &ToolbarItem::further_picture, "b.bmp"},
        {MNI_ARM_PIXMAP, "m.bmp", &ToolbarItem::further_picture, "m.bmp"},
        {MNI_HOT_PIXMAP, "", &ToolbarItem::hot_picture, "c.bmp"},
        {MNI_HOT_PIXMAP, "h.bmp", &ToolbarItem::hot_picture, "h.bmp"},
        {MNI_INACT_PIXMAP, "", &ToolbarItem::disabled_picture, "d.bmp"},
        {MNI_INACT_PIXMAP, "i.bmp", &ToolbarItem::disabled_picture, "i.bmp"},
        {MNI_BUTTON_LABEL, "", &ToolbarItem::label, "Label"},
        {MNI_BUTTON_LABEL, "New", &ToolbarItem::label, "New"},
        {MNI_TOOL_TIP, "other", &ToolbarItem::tooltip, "other"},
        {MNI_TOOL_TIP, "", &ToolbarItem::tooltip, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.property) + " \"" + c.value + "\"");
        change_s("bar", "go", c.property, c.value);
        sync();
        // The layer sends the picture and tooltip codes to toolbars at the
        // sync; the operation takes the others as well.
        PiMenuBlock block{};
        // The operation names the item by the layer's record and the toolbar by its handle; the
        // property code says which of the item's values to take over.
        block.item = pi_item("bar", "go");
        block.position = 0;
        block.property = c.property;
        block.handle = t;
        EXPECT_EQ(wc_driver_entry(PI_OP_TOOLBAR_UPDATE, 0, &block), 0);
        EXPECT_EQ(b->*c.field, c.want);
    }
}

}  // namespace
