// Menus: the calls that build, change and read menus, the system menu, the
// bar in the frame's non-client area, and the menu loop driven by keys, the
// mouse, the script's menu step and TrackPopupMenu, with the message filter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace menus_test {
namespace {

// The tests here share one fixture: a frame window with a small menu bar, whose window procedure
// records menu messages in the order they arrive. A test plays scripted input through the window
// system, which runs the menu loop, and afterwards compares the recorded messages, the menus'
// state or the drawn pixels with what it expects. The record and the two switches that steer the
// window procedure are globals, put back by the fixture's setup. The record keeps growing within a
// test, so a test that plays several scripts and counts messages clears it in between.
constexpr UINT kOpen = 101, kSave = 102, kClose = 103, kUndo = 201, kAbout = 301;

// One message as the window procedure received it, with both parameters raw. Handles are compared
// later by casting, so an entry may name a menu that has since been destroyed.
struct Logged {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
std::vector<Logged> g_log;
// Returned for WM_MENUCHAR: the high word holds an MNC_ action and the low word an entry's
// position. Zero is MNC_IGNORE.
LRESULT g_menuchar_answer = 0;
bool g_grey_on_init = false;  // WM_INITMENUPOPUP greys Open and adds an entry

// Only these messages are recorded. Painting, mouse and timer traffic stays out, which lets a test
// compare a whole sequence exactly.
bool is_menu_message(UINT m) {
    return m == WM_ENTERMENULOOP || m == WM_EXITMENULOOP || m == WM_INITMENU || m == WM_INITMENUPOPUP ||
           m == WM_MENUSELECT || m == WM_MENUCHAR || m == WM_COMMAND || m == WM_SYSCOMMAND;
}

LRESULT CALLBACK frame_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The low four bits of a WM_SYSCOMMAND wparam belong to the system, so they are masked off
    // before comparing. These two commands start the menu loop: they must reach DefWindowProcA,
    // and they stay out of the log so that it begins with what the loop itself sends.
    const bool loop_command = message == WM_SYSCOMMAND && ((wparam & 0xFFF0) == SC_KEYMENU || (wparam & 0xFFF0) == SC_MOUSEMENU);
    if (is_menu_message(message) && !loop_command) g_log.push_back({message, wparam, lparam});
    // Answered here and not passed on, so the test's chosen answer is what the loop acts on.
    if (message == WM_MENUCHAR) return g_menuchar_answer;
    // This runs on every opening while the switch is on, so a popup opened twice has two added
    // entries. The message still goes on to DefWindowProcA afterwards.
    if (message == WM_INITMENUPOPUP && g_grey_on_init) {
        HMENU popup = reinterpret_cast<HMENU>(wparam);
        // By position, so it greys the first entry of whichever popup is opening, whatever its
        // identifier.
        EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
        AppendMenuA(popup, MF_STRING, 109, "&Late");
    }
    if (message == WM_SYSCOMMAND && !loop_command) return 0;  // kept, so Close leaves the frame
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Turns the log into message names, so that a failed comparison prints readable text. The
// parameters are dropped: two logs with equal names may still differ in them.
std::vector<std::string> names(const std::vector<Logged>& log) {
    std::vector<std::string> out;
    for (const Logged& l : log) out.push_back(winsys::message_name(l.message));
    return out;
}

int count(UINT message) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Logged& l : g_log) n += l.message == message;
    return n;
}

// The commands that arrived, as WM_COMMAND identifiers.
std::vector<UINT> commands() {
    std::vector<UINT> out;
    // A WM_COMMAND from a menu has the identifier in its low word and zero in its high word, so
    // LOWORD gives the entry chosen.
    for (const Logged& l : g_log)
        if (l.message == WM_COMMAND) out.push_back(LOWORD(l.wparam));
    return out;
}

// "#32768" is the system's window class for popup menus. A null result is how the tests tell that
// no popup is left open.
HWND open_popup_window() { return winsys::find(nullptr, "#32768", 0); }

class Menus : public ::testing::Test {
protected:
    // Runs before each test. The reset has to come first, because registering a class name that is
    // still registered fails and the assertion below would stop the test.
    void SetUp() override {
        winsys_test_reset();
        g_log.clear();
        g_menuchar_answer = 0;
        g_grey_on_init = false;
        WNDCLASSA wc{};
        wc.lpfnWndProc = frame_proc;
        wc.lpszClassName = "MenuFrame";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        ASSERT_NE(RegisterClassA(&wc), 0);
        file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, kOpen, "&Open");
        AppendMenuA(file, MF_STRING, kSave, "&Save\tCtrl+S");
        // Close starts out greyed. The tests on previous state, on the dump and on Enter over a
        // greyed entry depend on that.
        AppendMenuA(file, MF_STRING | MF_GRAYED, kClose, "&Close");
        edit = CreatePopupMenu();
        AppendMenuA(edit, MF_STRING, kUndo, "&Undo");
        bar = CreateMenu();
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        // The frame stands at the screen's origin and is 400 by 300, so fixed points such as (300,
        // 250) fall inside it and clear of the menus. Passing the bar here hands it to the window,
        // which destroys it when it is destroyed itself.
        frame = CreateWindowExA(0, "MenuFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, bar,
                                nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        // Lets the work left over from creating and showing the window finish before a test starts
        // its own input.
        winsys::run_until_idle();
    }

public:
    // The screen point inside a bar entry.
    POINT bar_point(int index) {
        // GetMenuItemRect answers in screen coordinates, which is what the script's mouse steps
        // are given. The midpoint keeps clear of the edge shared with the next entry.
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(frame, bar, static_cast<UINT>(index), &r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The popups belong to the bar and the bar to the frame while they are attached. A test that
    // detaches the bar must destroy it or put it back, since the frame no longer will.
    HMENU file = nullptr, edit = nullptr, bar = nullptr;
    HWND frame = nullptr;
};

// ---- Menu calls ------------------------------------------------------------------------

TEST_F(Menus, ItemInfoReadsBackWhatWasInsertedAndSet) {
    HMENU m = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    MENUITEMINFOA in{};
    in.cbSize = sizeof in;
    // The mask says which fields count. MIIM_TYPE covers both fType and the text in dwTypeData.
    in.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    in.fType = MFT_STRING;
    in.fState = MFS_CHECKED;
    in.wID = 7;
    in.hSubMenu = sub;
    in.dwItemData = 0x1234;
    // dwTypeData is a pointer to non-const char, so the text sits in an array and not in a
    // literal.
    char label[] = "&Tools";
    in.dwTypeData = label;
    ASSERT_TRUE(InsertMenuItemA(m, 0, TRUE, &in));

    struct Case {
        const char* what;
        UINT set_mask;
        MENUITEMINFOA set;
    };
    MENUITEMINFOA out{};
    char text[32] = {};
    // The record is rebuilt for each read because the call writes to it: cch goes in as the
    // buffer's size, 32, and comes back as the text's length, 6 for "&Tools".
    auto read = [&] {
        out = {};
        out.cbSize = sizeof out;
        out.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
        out.dwTypeData = text;
        out.cch = sizeof text;
        return GetMenuItemInfoA(m, 0, TRUE, &out);
    };
    ASSERT_TRUE(read());
    EXPECT_EQ(out.fType, MFT_STRING);
    EXPECT_STREQ(text, "&Tools");
    EXPECT_EQ(out.cch, 6u);
    EXPECT_EQ(out.fState, MFS_CHECKED);
    EXPECT_EQ(out.wID, 7u);
    EXPECT_EQ(out.hSubMenu, sub);
    EXPECT_EQ(out.dwItemData, 0x1234u);

    // Each part changes alone.
    MENUITEMINFOA set{};
    set.cbSize = sizeof set;
    // From here one record is reused and only the mask moves on. Fields filled in earlier keep
    // their values but are ignored, as their bit is no longer set; the read at the end would show
    // it if one call touched another's part.
    set.fMask = MIIM_STATE;
    set.fState = MFS_GRAYED;
    ASSERT_TRUE(SetMenuItemInfoA(m, 0, TRUE, &set));
    set.fMask = MIIM_DATA;
    set.dwItemData = 99;
    ASSERT_TRUE(SetMenuItemInfoA(m, 0, TRUE, &set));
    set.fMask = MIIM_TYPE;
    set.fType = MFT_STRING;
    char renamed[] = "&Extras";
    set.dwTypeData = renamed;
    ASSERT_TRUE(SetMenuItemInfoA(m, 0, TRUE, &set));
    // A null submenu turns the entry into a plain command. The menu no longer holds the popup,
    // which is why the two are destroyed separately at the end.
    set.fMask = MIIM_SUBMENU;
    set.hSubMenu = nullptr;
    ASSERT_TRUE(SetMenuItemInfoA(m, 0, TRUE, &set));
    set.fMask = MIIM_ID;
    set.wID = 8;
    ASSERT_TRUE(SetMenuItemInfoA(m, 0, TRUE, &set));
    ASSERT_TRUE(read());
    EXPECT_EQ(out.fState, MFS_GRAYED);
    EXPECT_EQ(out.dwItemData, 99u);
    EXPECT_STREQ(text, "&Extras");
    EXPECT_EQ(out.hSubMenu, nullptr);
    EXPECT_EQ(out.wID, 8u);
    // By command now that the item is a command.
    out.fMask = MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(m, 8, FALSE, &out));
    EXPECT_EQ(out.dwItemData, 99u);

    // A record of the wrong size and an item that is not there are refused.
    MENUITEMINFOA bad = set;
    bad.cbSize = 44;
    EXPECT_FALSE(SetMenuItemInfoA(m, 0, TRUE, &bad));
    // The menu has a single entry, so position 5 is past its end.
    EXPECT_FALSE(GetMenuItemInfoA(m, 5, TRUE, &out));
    DestroyMenu(m);
    DestroyMenu(sub);
}

TEST_F(Menus, EnableAndCheckAnswerThePreviousStateAndGetMenuStateReadsByCommand) {
    // One row is one call on the bar. EnableMenuItem and CheckMenuItem go through the same pointer
    // type, and the state is compared only in its grey and check bits.
    struct Case {
        const char* what;
        UINT id;
        DWORD (*call)(HMENU, UINT, UINT);
        UINT flags;
        DWORD previous;
        UINT state_has;
    };
    // The rows run in order on the same menu, and a row may expect what an earlier one left.
    // "enable Open again" answers MF_GRAYED only because the first row greyed Open, and "check
    // Save twice" needs the check before it. Reordering them changes the expected answers.
    const Case cases[] = {
        {"grey Open", kOpen, EnableMenuItem, MF_GRAYED, 0, MF_GRAYED},
        {"enable Open again", kOpen, EnableMenuItem, MF_ENABLED, MF_GRAYED, 0},
        {"enable the greyed Close", kClose, EnableMenuItem, MF_ENABLED, MF_GRAYED, 0},
        {"check Save", kSave, CheckMenuItem, MF_CHECKED, 0, MF_CHECKED},
        {"check Save twice", kSave, CheckMenuItem, MF_CHECKED, MF_CHECKED, MF_CHECKED},
        {"uncheck Save", kSave, CheckMenuItem, MF_UNCHECKED, MF_CHECKED, 0},
        {"Undo in the second popup", kUndo, EnableMenuItem, MF_GRAYED, 0, MF_GRAYED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // By command from the bar: the popups are searched.
        EXPECT_EQ(c.call(bar, c.id, MF_BYCOMMAND | c.flags), c.previous);
        // Read back through a separate call, so the test does not rest on the changing call's own
        // answer.
        const UINT state = GetMenuState(bar, c.id, MF_BYCOMMAND);
        EXPECT_EQ(state & (MF_GRAYED | MF_CHECKED), c.state_has);
    }
    // All bits set is the answer for an identifier found nowhere in the bar or its popups; zero
    // would mean an enabled, unchecked entry.
    EXPECT_EQ(EnableMenuItem(bar, 999, MF_GRAYED), static_cast<DWORD>(-1));
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    // A popup entry answers MF_POPUP with its item count in the high byte.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (3u << 8));
    // Position 2 is Close, greyed by the setup and enabled by the third row.
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
}

TEST_F(Menus, DeleteDestroysAPopupRemoveKeepsItAndModifyChangesTheText) {
    HMENU m = CreateMenu();
    HMENU a = CreatePopupMenu(), b = CreatePopupMenu();
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "&A");
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(b), "&B");
    AppendMenuA(m, MF_STRING, 5, "&Five");
    ASSERT_EQ(GetMenuItemCount(m), 3);
    // Deleting position 0 moves the others up, so the second popup is at position 0 for the
    // removal that follows. After both only the command is left, and the count is 1.
    EXPECT_TRUE(DeleteMenu(m, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(a));
    EXPECT_TRUE(RemoveMenu(m, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(b));
    EXPECT_EQ(GetMenuItemCount(m), 1);
    EXPECT_EQ(GetMenuItemID(m, 0), 5u);

    // The identifier changes along with the text, from 5 to 6. The lookup of 5 further down
    // therefore finds nothing and answers 0.
    ASSERT_TRUE(ModifyMenuA(m, 5, MF_BYCOMMAND | MF_STRING, 6, "&Six"));
    char text[16] = {};
    EXPECT_EQ(GetMenuStringA(m, 6, text, sizeof text, MF_BYCOMMAND), 4);
    EXPECT_STREQ(text, "&Six");
    // The size includes the terminating null: a buffer of 3 takes two characters, "&S", and the
    // answer counts just those two.
    EXPECT_EQ(GetMenuStringA(m, 0, text, 3, MF_BYPOSITION), 2);
    EXPECT_STREQ(text, "&S");
    EXPECT_EQ(GetMenuStringA(m, 5, text, sizeof text, MF_BYCOMMAND), 0);
    // A menu made to hold itself: a search by command ends, destroying it too.
    ASSERT_TRUE(AppendMenuA(b, MF_POPUP, reinterpret_cast<UINT_PTR>(b), "&Loop"));
    EXPECT_EQ(GetMenuState(b, 77, MF_BYCOMMAND), static_cast<UINT>(-1));
    // This popup was removed from the menu and not deleted, so nothing else destroys it.
    EXPECT_TRUE(DestroyMenu(b));
    EXPECT_FALSE(IsMenu(b));

    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(m));
    // The handle is dead by now, and destroying it again is refused without harm to the test.
    EXPECT_FALSE(DestroyMenu(m));
}

TEST_F(Menus, AMenuDumpListsTheEntriesWithTheirStates) {
    // Save is reached from the bar because MF_BYCOMMAND, which is zero and so implied here,
    // searches the popups too.
    CheckMenuItem(bar, kSave, MF_CHECKED);
    AppendMenuA(bar, MF_STRING | MF_HELP, kAbout, "&About");
    // Inserting at position 2 puts the separator in front of Close, between it and Save.
    InsertMenuA(file, 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    // The expected text shows the form of a dump: two spaces of indent per level, the identifier
    // after a number sign, then the states as words. Entries that open a popup have no identifier,
    // and MF_HELP shows as "right".
    EXPECT_EQ(winsys::menu_dump(bar),
              "\"&File\"\n"
              "  \"&Open\" #101\n"
              "  \"&Save\tCtrl+S\" #102 checked\n"
              "  separator\n"
              "  \"&Close\" #103 grayed\n"
              "\"&Edit\"\n"
              "  \"&Undo\" #201\n"
              "\"&About\" #301 right\n");
    EXPECT_EQ(winsys::menu_dump(nullptr), "");
}

TEST_F(Menus, GetSystemMenuWithRevertPutsBackAChangedSystemMenu) {
    // With FALSE the call gives the window's own copy of the system menu, the one that may be
    // changed. Asking again gives the same handle.
    HMENU system = GetSystemMenu(frame, FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetSystemMenu(frame, FALSE), system);
    const int full = GetMenuItemCount(system);
    ASSERT_NE(GetMenuState(system, SC_MOVE, MF_BYCOMMAND), static_cast<UINT>(-1));
    ASSERT_TRUE(DeleteMenu(system, SC_MOVE, MF_BYCOMMAND));
    ASSERT_TRUE(DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(system), full - 2);
    // Reverting destroys the changed copy and answers null, so the restored menu has to be fetched
    // with another call.
    EXPECT_EQ(GetSystemMenu(frame, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(system));
    HMENU fresh = GetSystemMenu(frame, FALSE);
    EXPECT_EQ(GetMenuItemCount(fresh), full);
    EXPECT_NE(GetMenuState(fresh, SC_MOVE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(GetMenuState(fresh, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The window takes its menus with it.
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(fresh));
    EXPECT_FALSE(IsMenu(bar));
}

// ---- The bar --------------------------------------------------------------------------

TEST_F(Menus, TheBarTakesItsBandFromTheClientAndAHelpEntryStandsAtTheRightEnd) {
    RECT wr{}, cr{};
    GetWindowRect(frame, &wr);
    GetClientRect(frame, &cr);
    RECT with_bar = cr;
    HMENU help = CreatePopupMenu();
    AppendMenuA(help, MF_STRING, kAbout, "&About");
    AppendMenuA(bar, MF_POPUP | MF_HELP, reinterpret_cast<UINT_PTR>(help), "&Help");
    // Appending to a bar that is already on a window does not redraw it; the frame has to be asked
    // to.
    DrawMenuBar(frame);
    winsys::run_until_idle();

    RECT file_r{}, edit_r{}, help_r{};
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &file_r));
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 1, &edit_r));
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 2, &help_r));
    // The bar lies inside the sizing border, so its first entry starts one border width from the
    // window's left edge. Its top is one border and one caption height down, and the help entry
    // ends one border width from the right.
    const int frame_width = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(file_r.left, wr.left + frame_width);
    EXPECT_EQ(edit_r.left, file_r.right);
    EXPECT_EQ(help_r.right, wr.right - frame_width);
    // Strictly greater: a gap must remain between Edit and Help, which shows that Help is pushed
    // to the end and not merely placed next.
    EXPECT_GT(help_r.left, edit_r.right);
    EXPECT_EQ(help_r.top, wr.top + frame_width + GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(help_r.bottom - help_r.top, GetSystemMetrics(SM_CYMENU));

    // The bar is drawn: the texts over the band in the menu colour.
    winsys::mark();
    // A wparam of 1 stands for the whole non-client area instead of a region handle.
    SendMessageA(frame, WM_NCPAINT, 1, 0);
    EXPECT_TRUE(winsys::drew_text(frame, "Help"));
    EXPECT_TRUE(winsys::drew_text(frame, "File"));
    const winsys::Image shot = winsys::snapshot(frame);
    // Window coordinates, one pixel under the band's top edge so that the entry's text is not hit.
    // The image's own origin is taken off when the pixel is read.
    POINT inside{(help_r.left + help_r.right) / 2 - wr.left, help_r.top - wr.top + 1};
    EXPECT_EQ(shot.pixel(inside.x - shot.origin.x, inside.y - shot.origin.y), GetSysColor(COLOR_MENU));

    // Without the bar the client grows by its height.
    SetMenu(frame, nullptr);
    RECT without{};
    GetClientRect(frame, &without);
    EXPECT_EQ(without.bottom - with_bar.bottom, GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(GetMenu(frame), nullptr);
    DestroyMenu(bar);
}

// ---- The menu loop ----------------------------------------------------------------------

TEST_F(Menus, AltFDownEnterSendsTheLoopsMessagesThenTheCommand) {
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).key(VK_DOWN).key(VK_RETURN)));
    // Traced: the loop starts, File is selected, its popup is announced and opens with Open
    // highlighted, and Down selects Save. Enter closes the menus, which gives the last
    // WM_MENUSELECT. The command comes after WM_EXITMENULOOP, when the loop is already over.
    const std::vector<std::string> want = {
        "WM_ENTERMENULOOP", "WM_INITMENU", "WM_MENUSELECT", "WM_INITMENUPOPUP", "WM_MENUSELECT",
        "WM_MENUSELECT",    "WM_MENUSELECT", "WM_EXITMENULOOP", "WM_COMMAND",
    };
    ASSERT_EQ(names(g_log), want);
    // FALSE means the loop was entered from the window's menu; TrackPopupMenu gives TRUE.
    EXPECT_EQ(g_log[0].wparam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(g_log[1].wparam, reinterpret_cast<WPARAM>(bar));
    // File on the bar: its position, a popup entry, highlighted.
    EXPECT_EQ(LOWORD(g_log[2].wparam), 0);
    EXPECT_EQ(HIWORD(g_log[2].wparam), MF_POPUP | MF_HILITE);
    EXPECT_EQ(g_log[2].lparam, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(g_log[3].wparam, reinterpret_cast<WPARAM>(file));
    // The low word is the popup's position in the bar, and the high word says it is not the system
    // menu.
    EXPECT_EQ(g_log[3].lparam, MAKELPARAM(0, FALSE));
    EXPECT_EQ(LOWORD(g_log[4].wparam), kOpen);
    EXPECT_EQ(g_log[4].lparam, reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(LOWORD(g_log[5].wparam), kSave);
    EXPECT_EQ(HIWORD(g_log[5].wparam), MF_HILITE);
    // Flags of 0xFFFF with a null menu are the signal that the menu was closed, not a selection.
    EXPECT_EQ(g_log[6].wparam, MAKEWPARAM(0, 0xFFFF));
    EXPECT_EQ(g_log[6].lparam, 0);
    EXPECT_EQ(g_log[8].wparam, MAKEWPARAM(kSave, 0));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(open_popup_window(), nullptr);
}

TEST_F(Menus, TheLoopByKeysAndClicks) {
    struct Case {
        const char* what;
        // The script is built by a call when its case runs, because the mouse cases must first ask
        // the live frame where its entries are. The lambdas capture nothing and get the fixture as
        // their argument.
        std::function<winsys::Script(Menus&)> script;
        std::vector<UINT> commands;
    };
    // Alt+F opens File with Open highlighted, so Enter alone chooses Open and Up wraps round to
    // the greyed Close. Escape closes one level at a time, which is why leaving from an open popup
    // takes two.
    const Case cases[] = {
        {"Escape twice leaves without a command",
         [](Menus&) { return winsys::Script().key('F', winsys::kAlt).key(VK_ESCAPE).key(VK_ESCAPE); }, {}},
        {"Enter on the greyed item sends none",
         [](Menus&) { return winsys::Script().key('F', winsys::kAlt).key(VK_UP).key(VK_RETURN); }, {}},
        {"a mnemonic chooses at once", [](Menus&) { return winsys::Script().key('F', winsys::kAlt).key('S'); }, {kSave}},
        {"F10 selects the bar, Right moves, Down opens",
         [](Menus&) { return winsys::Script().key(VK_F10).key(VK_RIGHT).key(VK_DOWN).key(VK_RETURN); }, {kUndo}},
        {"Alt alone selects the bar",
         [](Menus&) { return winsys::Script().key(VK_MENU).key(VK_DOWN).key(VK_RETURN); }, {kOpen}},
        {"Right from an open popup opens the next",
         [](Menus&) { return winsys::Script().key('F', winsys::kAlt).key(VK_RIGHT).key(VK_RETURN); }, {kUndo}},
        {"a click on Edit, then on Undo",
         [](Menus& t) {
             const POINT edit = t.bar_point(1);
             RECT er{};
             GetMenuItemRect(t.frame, t.bar, 1, &er);
             // Undo is the first entry of the popup under Edit, so a point 10 pixels below the bar
             // entry's bottom edge falls on it.
             return winsys::Script().click(edit).click(winsys::Where(er.left + 30, er.bottom + 1 + 9));
         },
         {kUndo}},
        {"pressed on File, held across to Edit and down, released on Undo",
         [](Menus& t) {
             RECT er{};
             GetMenuItemRect(t.frame, t.bar, 1, &er);
             const winsys::Where undo(er.left + 30, er.bottom + 1 + 9);
             // One button press lasts through the whole drag: the popup opens while it is held,
             // moving to Edit switches popups, and the release chooses the entry under the
             // pointer.
             return winsys::Script().press(t.bar_point(0)).move_mouse(t.bar_point(1)).move_mouse(undo).release(undo);
         },
         {kUndo}},
        {"a click outside leaves it",
         [](Menus& t) { return winsys::Script().click(t.bar_point(0)).click(winsys::Where(300, 250)); }, {}},
        {"a second click on the open entry closes it",
         [](Menus& t) { return winsys::Script().click(t.bar_point(0)).click(t.bar_point(0)); }, {}},
        {"the menu step", [](Menus&) { return winsys::Script().menu("File/Open"); }, {kOpen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Apart in time, so that no click makes a double click with the case before.
        winsys::advance(1000);
        g_log.clear();
        ASSERT_TRUE(winsys::run_script(c.script(*this)));
        // These hold for all the cases, with or without a command: the loop starts once, ends
        // once, and leaves neither a mouse capture nor a popup window behind.
        EXPECT_EQ(count(WM_ENTERMENULOOP), 1);
        EXPECT_EQ(count(WM_EXITMENULOOP), 1);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(open_popup_window(), nullptr);
    }
}

TEST_F(Menus, WhatTheOwnerChangesOnInitMenuPopupIsWhatTheLoopUses) {
    g_grey_on_init = true;
    // Open is greyed now: Enter on it sends nothing; the entry added is there.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).key(VK_RETURN)));
    EXPECT_TRUE(commands().empty());
    g_log.clear();
    // The second opening adds another entry with identifier 109. Up from the first entry wraps to
    // the last, which is 109 however many were added.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).key(VK_UP).key(VK_RETURN)));
    EXPECT_EQ(commands(), std::vector<UINT>{109});
}

TEST_F(Menus, TheMenuStepGivesTheSameMessagesAsTheKeys) {
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).key(VK_RETURN)));
    // No Down is needed, as Open is highlighted when File opens. Only the names and order are
    // compared, not the parameters.
    const std::vector<std::string> by_keys = names(g_log);
    g_log.clear();
    ASSERT_TRUE(winsys::run_script(winsys::Script().menu("File/Open")));
    EXPECT_EQ(names(g_log), by_keys);
    EXPECT_EQ(commands(), std::vector<UINT>{kOpen});

    // The text form, and a path that names nothing.
    winsys::Script script;
    std::string error;
    ASSERT_TRUE(winsys::parse_script("menu \"Edit/Undo\"\n", &script, &error)) << error;
    g_log.clear();
    // Run before the next parse, which is given the same script object. That parse fails because
    // the text form wants its path in quotes.
    ASSERT_TRUE(winsys::run_script(script));
    EXPECT_EQ(commands(), std::vector<UINT>{kUndo});
    EXPECT_FALSE(winsys::parse_script("menu File/Open\n", &script, &error));
    // The texts add up over the object's life: one after the path that does not exist, two after
    // the disabled window.
    WinsysFailures failures;
    EXPECT_FALSE(winsys::run_script(winsys::Script().menu("File/Print")));
    ASSERT_EQ(failures.texts().size(), 1u);
    EXPECT_NE(failures.texts()[0].find("Print"), std::string::npos);
    // A disabled window's menu cannot be used, as with the mouse and keys.
    EnableWindow(frame, FALSE);
    g_log.clear();
    EXPECT_FALSE(winsys::run_script(winsys::Script().menu("File/Open")));
    EXPECT_EQ(failures.texts().size(), 2u);
    // An empty log shows that the loop was never entered, not that it was entered and cancelled.
    EXPECT_TRUE(g_log.empty());
    EnableWindow(frame, TRUE);
}

TEST_F(Menus, ALetterNoEntryHasAsksTheOwnerAndItsAnswerCanCloseTheMenu) {
    // The action goes in the high word. MNC_CLOSE is 1, so the answer is 0x10000, as the next line
    // checks.
    g_menuchar_answer = MNC_CLOSE << 16;
    EXPECT_EQ(g_menuchar_answer, 0x10000);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).key('Z')));
    int asked = 0;
    for (const Logged& l : g_log) {
        if (l.message != WM_MENUCHAR) continue;
        ++asked;
        // The key is pressed without Shift, so the owner is given the lower-case character. The
        // high word tells that the active menu is a popup, and lparam is that popup.
        EXPECT_EQ(LOWORD(l.wparam), 'z');
        EXPECT_EQ(HIWORD(l.wparam), MF_POPUP);
        EXPECT_EQ(l.lparam, reinterpret_cast<LPARAM>(file));
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(count(WM_EXITMENULOOP), 1);
    EXPECT_TRUE(commands().empty());

    // On the bar, a letter no entry has beeps and leaves the loop at once.
    g_log.clear();
    g_menuchar_answer = 0;
    // Only the difference counts, so beeps from earlier steps do not matter.
    const int beeps = winsys::beeps();
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('Q', winsys::kAlt)));
    EXPECT_EQ(count(WM_MENUCHAR), 1);
    EXPECT_EQ(count(WM_EXITMENULOOP), 1);
    EXPECT_EQ(winsys::beeps(), beeps + 1);

    // A window without a bar is offered the letter with its system menu.
    g_log.clear();
    g_menuchar_answer = MNC_CLOSE << 16;
    // The bar stays alive while detached, so it can be put back below for the last part.
    SetMenu(frame, nullptr);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('Q', winsys::kAlt)));
    ASSERT_EQ(count(WM_MENUCHAR), 1);
    for (const Logged& l : g_log) {
        if (l.message != WM_MENUCHAR) continue;
        EXPECT_EQ(l.wparam, MAKEWPARAM('q', MF_SYSMENU));
        EXPECT_EQ(l.lparam, reinterpret_cast<LPARAM>(GetSystemMenu(frame, FALSE)));
    }
    EXPECT_EQ(count(WM_EXITMENULOOP), 1);
    EXPECT_EQ(open_popup_window(), nullptr);
    SetMenu(frame, bar);

    // Answered with MNC_EXECUTE, the entry it names is chosen.
    g_log.clear();
    // The low word names position 1 in the open File popup, which is Save.
    g_menuchar_answer = MAKELRESULT(1, MNC_EXECUTE);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).key('Z')));
    EXPECT_EQ(commands(), std::vector<UINT>{kSave});
}

std::vector<std::pair<int, UINT>> g_filtered;
LRESULT CALLBACK menu_filter(int code, WPARAM, LPARAM lparam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lparam);
    // Recorded before the decision, so a message that is dropped still appears in the list.
    g_filtered.push_back({code, msg->message});
    // Every Down is dropped.
    return msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_DOWN) ? 1 : 0;
}

TEST_F(Menus, TheMessageFilterSeesEveryMessageOfTheLoopAndCanDropOne) {
    g_filtered.clear();
    // The hook is for this thread and its procedure is in this program, so no module handle is
    // given.
    HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, menu_filter, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).key(VK_DOWN).key(VK_RETURN)));
    UnhookWindowsHookEx(hook);
    // Down never reached the loop: Open, the first entry, was chosen.
    EXPECT_EQ(commands(), std::vector<UINT>{kOpen});
    ASSERT_FALSE(g_filtered.empty());
    bool saw_down = false, saw_enter = false;
    for (const auto& [code, message] : g_filtered) {
        // The same kind of hook also serves dialog boxes and others; this code marks a message
        // taken from a menu's loop.
        EXPECT_EQ(code, MSGF_MENU);
        saw_down = saw_down || message == WM_KEYDOWN;
        saw_enter = saw_enter || message == WM_KEYUP;
    }
    EXPECT_TRUE(saw_down);
    EXPECT_TRUE(saw_enter);
}

TEST_F(Menus, AnOpenPopupIsAWindowInTheTreeAndTheSnapshot) {
    HWND popup = nullptr;
    // CLR_INVALID is no real colour, so if the look at the open menu never ran or stopped early,
    // the comparisons after the script fail.
    COLORREF at_selection = CLR_INVALID, on_desktop = CLR_INVALID, bar_lit = CLR_INVALID;
    bool drew_open = false;
    // Runs from within the menu loop, since the popup exists only then. A failed ASSERT leaves
    // just this lambda and the script carries on, so the results are kept in outer variables and
    // checked once the menu is closed.
    auto look = [&] {
        popup = open_popup_window();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(IsWindowVisible(popup));
        EXPECT_NE(winsys::tree().find("#32768"), std::string::npos);
        drew_open = winsys::drew_text(popup, "Open");
        // Save is highlighted: its row is in the highlight colour.
        RECT save{};
        ASSERT_TRUE(GetMenuItemRect(frame, file, 1, &save));
        // The picture of the whole desktop is read with screen coordinates as they are. Two pixels
        // in from the corner is background, clear of the text.
        const winsys::Image desktop = winsys::snapshot();
        on_desktop = desktop.pixel(save.left + 2, save.top + 2);
        // The bar's File entry is highlighted while its popup is open.
        RECT entry{};
        ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &entry));
        bar_lit = desktop.pixel(entry.left + 2, entry.top + 2);
        POINT p{save.left + 2, save.top + 2};
        // The popup's own picture needs the same point relative to the popup.
        ScreenToClient(popup, &p);
        at_selection = winsys::snapshot(popup).pixel(p.x, p.y);
    };
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).key(VK_DOWN).check(look).key(VK_ESCAPE).key(VK_ESCAPE)));
    EXPECT_TRUE(drew_open);
    EXPECT_EQ(at_selection, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(on_desktop, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(bar_lit, GetSysColor(COLOR_HIGHLIGHT));
    // The popup window is destroyed on closing, not hidden for later use.
    EXPECT_FALSE(IsWindow(popup));
    // Closed, the bar is drawn plainly again.
    RECT entry{};
    GetMenuItemRect(frame, bar, 0, &entry);
    EXPECT_EQ(winsys::snapshot().pixel(entry.left + 2, entry.top + 2), GetSysColor(COLOR_MENU));
}

TEST_F(Menus, TrackPopupMenuAnswersOrSendsTheChoice) {
    struct Case {
        const char* what;
        UINT flags;
        winsys::Script script;
        BOOL answer;
        std::vector<UINT> commands;
    };
    // TrackPopupMenu opens with nothing highlighted, so it takes two Downs to reach Save, where
    // Alt+F would need one. The click on Save has y = 50 + 1 + 18 + 9 = 78, measured from the
    // menu's corner at (50, 50).
    const Case cases[] = {
        {"return command by keys", TPM_RETURNCMD, winsys::Script().key(VK_DOWN).key(VK_DOWN).key(VK_RETURN), kSave, {}},
        {"return command, a click outside", TPM_RETURNCMD, winsys::Script().click(winsys::Where(390, 290)), 0, {}},
        {"return command, Escape", TPM_RETURNCMD, winsys::Script().key(VK_ESCAPE), 0, {}},
        {"a command to the owner", 0, winsys::Script().key('O'), TRUE, {kOpen}},
        {"a click on the entry", TPM_RETURNCMD, winsys::Script().click(winsys::Where(60, 50 + 1 + 18 + 9)), kSave, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        // The input has to be lined up first: TrackPopupMenu does not return until its loop ends,
        // so nothing after it could feed the menu.
        winsys::play(c.script);
        EXPECT_EQ(TrackPopupMenu(file, c.flags, 50, 50, 0, frame, nullptr), c.answer);
        // Without TPM_RETURNCMD the choice is posted to the owner, so the queue must run before
        // the log is read.
        winsys::run_until_idle();
        EXPECT_EQ(commands(), c.commands);
        ASSERT_GE(g_log.size(), 2u);
        EXPECT_EQ(g_log.front().message, WM_ENTERMENULOOP);
        EXPECT_EQ(g_log.front().wparam, static_cast<WPARAM>(TRUE));
        EXPECT_EQ(open_popup_window(), nullptr);
    }
}

TEST_F(Menus, AltSpaceOpensTheSystemMenuAndCloseSendsTheSystemCommand) {
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_SPACE, winsys::kAlt).key('C')));
    // The handle can be fetched after the loop because frame_proc swallowed the close command and
    // the frame still exists. It matches the handle in the logged messages.
    HMENU system = GetSystemMenu(frame, FALSE);
    bool opened = false, closed = false;
    for (const Logged& l : g_log) {
        if (l.message == WM_INITMENUPOPUP && l.wparam == reinterpret_cast<WPARAM>(system)) {
            opened = true;
            // The high word marks the popup as the window's system menu.
            EXPECT_EQ(HIWORD(l.lparam), TRUE);
        }
        if (l.message == WM_SYSCOMMAND && (l.wparam & 0xFFF0) == SC_CLOSE) closed = true;
        if (l.message == WM_MENUSELECT && l.lparam == reinterpret_cast<LPARAM>(system)) {
            EXPECT_TRUE(HIWORD(l.wparam) & MF_SYSMENU);
        }
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed);
    // Entries of the system menu arrive as WM_SYSCOMMAND, so there is no WM_COMMAND even though
    // one was chosen.
    EXPECT_TRUE(commands().empty());
    // A normal window's Restore and Maximize... Restore is greyed.
    EXPECT_TRUE(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(Menus, CancelModeClosesAnOpenMenu) {
    // The cancel is sent while the popup is open, from inside the loop, and no key follows it. The
    // loop must end by this alone.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('F', winsys::kAlt).check([&] {
        SendMessageA(frame, WM_CANCELMODE, 0, 0);
    })));
    EXPECT_EQ(count(WM_EXITMENULOOP), 1);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(open_popup_window(), nullptr);
}

// A timer procedure gets no pointer to the test, so the time goes through a global.
DWORD g_cancelled_at = 0;
void CALLBACK menu_timeout(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    // Stopped first, so that it fires once and does not repeat every 500 milliseconds during the
    // rest of the wait.
    KillTimer(hwnd, id);
    g_cancelled_at = GetTickCount();
    SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
}

TEST_F(Menus, TimersRunWhileTheMenuIsOpenAndCanCloseIt) {
    // As a menu time-out does: a timer started on entering the loop cancels it.
    g_cancelled_at = 0;
    // The timer is set just before Alt+F opens the menu, and the wait of 2000 outlasts its 500.
    // The loop must therefore keep delivering timers while it waits for input.
    ASSERT_TRUE(winsys::run_script(winsys::Script()
                                       .check([&] { SetTimer(frame, 1, 500, menu_timeout); })
                                       .key('F', winsys::kAlt)
                                       .wait(2000)));
    EXPECT_EQ(count(WM_ENTERMENULOOP), 1);
    EXPECT_EQ(count(WM_EXITMENULOOP), 1);
    // An exact time is possible because the timer is set at tick 0 and the tests' clock moves by
    // script steps, not by real time.
    EXPECT_EQ(g_cancelled_at, 500u);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(open_popup_window(), nullptr);
}

}  // namespace
}  // namespace menus_test

namespace menus_test {
namespace {

// Alt pressed and released while Ctrl is held (AltGr is both) does not
// select the bar; Alt alone does.
TEST_F(Menus, AltWithCtrlHeldLeavesTheBarAlone) {
    g_log.clear();
    // The loop must not start at all, so no Escape is needed here to leave it.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_MENU, winsys::kCtrl)));
    EXPECT_EQ(count(WM_ENTERMENULOOP), 0);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_MENU).key(VK_ESCAPE)));
    // The log is not cleared after the first script, so this one entry comes from Alt alone. The
    // Escape ends that loop.
    EXPECT_EQ(count(WM_ENTERMENULOOP), 1);
}

}  // namespace
}  // namespace menus_test
