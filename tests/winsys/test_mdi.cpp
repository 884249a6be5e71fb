// MDI: the client window and its children, activation order, maximised
// children and the frame's bar, the system keys, the window list, tiling and
// cascading, and DefFrameProc keeping the client over the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// Children get control identifiers counting up from here in creation order, 0xF800, 0xF801 and so
// on, and the same numbers are the command identifiers of their entries in the window list. The
// menu commands on the next line, and the SC_ codes the bar carries while a child is maximised,
// lie below this range, so a command is never mistaken for a child.
constexpr UINT kFirstChild = 0xF800;
constexpr UINT kOpen = 101, kTile = 50;

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
// Child messages in order of arrival. Creating a child already activates it and adds entries, so a
// test clears the log just before the step it wants to observe.
std::vector<Logged> g_log;
// Shared by frame_proc, active_child, the fixture and the message loop. It is null while SetUp
// creates the frame, because the client needs the frame as its parent and can only come after it.
HWND g_client = nullptr;

LRESULT CALLBACK frame_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefFrameProcA(hwnd, g_client, message, wparam, lparam);
}

// Title found in the creation data of the child created last; empty when there was no
// MDICREATESTRUCT or it had no title.
std::string g_created_title;

// Window procedure of the "Kid" class. The creation data is reached in two steps: lparam is the
// CREATESTRUCT, and its lpCreateParams is the MDICREATESTRUCT given to WM_MDICREATE. The cast
// holds only for windows made that way or with a null parameter, so a Kid must not be created with
// some other parameter.
LRESULT CALLBACK child_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        const auto* mcs = static_cast<const MDICREATESTRUCTA*>(cs->lpCreateParams);
        g_created_title = mcs != nullptr && mcs->szTitle != nullptr ? mcs->szTitle : "";
    }
    // Logged before the default procedure runs, so that messages sent from within it land after
    // the one that caused them.
    if (message == WM_MDIACTIVATE || message == WM_CHILDACTIVATE) g_log.push_back({hwnd, message, wparam, lparam});
    return DefMDIChildProcA(hwnd, message, wparam, lparam);
}

// Client area in screen coordinates, so rectangles of different windows can be compared. The RECT
// is passed as two points, its top left and bottom right corners, hence the count of 2.
RECT screen_client(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Asks the client for its active child, null if there is none. The optional flag is filled by the
// same message and tells whether that child is maximised.
HWND active_child(BOOL* maximized = nullptr) {
    return reinterpret_cast<HWND>(SendMessageA(g_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
}

// Builds a visible frame with a two-entry bar and an empty MDI client for every test. The tests
// then add children with child(), and the counts they expect start from two bar entries and one
// entry in the window menu.
class Mdi : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before anything is registered, so that "MdiFrame" and "Kid" can be registered again
        // by each test.
        winsys_test_reset();
        g_log.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = frame_proc;
        wc.lpszClassName = "MdiFrame";
        ASSERT_NE(RegisterClassA(&wc), 0);
        // The same structure is reused for the second class; only the procedure, name and
        // background change, and the brush therefore applies to the children alone.
        wc.lpfnWndProc = child_proc;
        wc.lpszClassName = "Kid";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        ASSERT_NE(RegisterClassA(&wc), 0);
        file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, kOpen, "&Open");
        window = CreatePopupMenu();
        AppendMenuA(window, MF_STRING, kTile, "&Tile");
        bar = CreateMenu();
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
        frame = CreateWindowExA(0, "MdiFrame", "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 600,
                                400, nullptr, bar, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        // Names the menu that receives the window list and the first child identifier. The client
        // reads it during creation, so a local variable is enough.
        CLIENTCREATESTRUCT ccs{window, kFirstChild};
        RECT area{};
        GetClientRect(frame, &area);
        // The class name is written in lower case on purpose: class lookup ignores case, and the
        // first test checks that the name read back is "MDIClient". For a child window the menu
        // argument is its identifier, here 1. Both scroll bar styles are requested, yet the
        // scrolling test expects neither while no child lies outside.
        g_client = CreateWindowExA(WS_EX_CLIENTEDGE, "mdiclient", nullptr,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0, area.right,
                                   area.bottom, frame,
                                   reinterpret_cast<HMENU>(1), nullptr, &ccs);
        ASSERT_NE(g_client, nullptr);
        // Work left over from creating the windows is finished here, so it does not mix with what
        // a test does.
        winsys::run_until_idle();
    }
    void TearDown() override { g_client = nullptr; }

    // Creates a 200 by 150 child at a default position through WM_MDICREATE and returns its
    // handle, null on failure. The message is sent, not posted, so the structure on the stack
    // outlives its use. The new child becomes the active one, which is why tests find the last
    // created child active.
    HWND child(const char* title) {
        MDICREATESTRUCTA mcs{"Kid", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, 200, 150, 0, 0};
        return reinterpret_cast<HWND>(SendMessageA(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    }

    HMENU file = nullptr, window = nullptr, bar = nullptr;
    HWND frame = nullptr;
};

TEST_F(Mdi, TheClientIsASystemClassSpelledAsWin32DoesAndChildrenGetIdentifiersInOrder) {
    char name[32] = {};
    GetClassNameA(g_client, name, sizeof name);
    EXPECT_STREQ(name, "MDIClient");
    HWND a = child("Alpha"), b = child("Beta");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetParent(a), g_client);
    EXPECT_EQ(GetDlgCtrlID(a), static_cast<int>(kFirstChild));
    EXPECT_EQ(GetDlgCtrlID(b), static_cast<int>(kFirstChild + 1));
    EXPECT_TRUE(GetWindowLongPtrA(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_EQ(active_child(), b);
    // The child's create parameter is the MDICREATESTRUCT.
    EXPECT_EQ(g_created_title, "Beta");
}

// Sent to the client, WM_MDIACTIVATE names the child to activate in wparam. The client then sends
// the same message to the children with a different meaning: wparam is the child losing activation
// and lparam the one gaining it.
TEST_F(Mdi, ActivatingTellsTheChildLeavingFirstThenTheOneComingThenChildActivate) {
    HWND a = child("Alpha"), b = child("Beta");
    // Beta is active after creation, so Alpha is activated first; otherwise activating Beta would
    // change nothing and leave no log.
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    ASSERT_EQ(active_child(), a);
    g_log.clear();
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b), 0);
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0].hwnd, a);
    EXPECT_EQ(g_log[0].message, WM_MDIACTIVATE);
    EXPECT_EQ(g_log[1].hwnd, b);
    EXPECT_EQ(g_log[1].message, WM_MDIACTIVATE);
    EXPECT_EQ(g_log[2].hwnd, b);
    EXPECT_EQ(g_log[2].message, WM_CHILDACTIVATE);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_log[i].wparam, reinterpret_cast<WPARAM>(a)) << "the child deactivated";
        EXPECT_EQ(g_log[i].lparam, reinterpret_cast<LPARAM>(b)) << "the child activated";
    }
    // Starts as TRUE so that the check below proves the client wrote FALSE. The maximising tests
    // start from FALSE for the same reason.
    BOOL maximized = TRUE;
    EXPECT_EQ(active_child(&maximized), b);
    EXPECT_FALSE(maximized);
    // A click on the inactive child activates it the same way.
    g_log.clear();
    RECT ar{};
    GetWindowRect(a, &ar);
    // The point has to hit Alpha where Beta, which lies in front, does not cover it: 10 pixels in
    // from Alpha's left edge.
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(ar.left + 10, ar.top + 30))));
    EXPECT_EQ(active_child(), a);
    // Only WM_MDIACTIVATE is kept, so the check covers who was told and in which order, whatever
    // WM_CHILDACTIVATE messages the click brings.
    std::vector<HWND> told;
    for (const Logged& l : g_log)
        if (l.message == WM_MDIACTIVATE) told.push_back(l.hwnd);
    EXPECT_EQ(told, (std::vector<HWND>{b, a}));
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b), 0);
    // Activating the active child again sends nothing.
    g_log.clear();
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Mdi, AMaximisedChildCoversTheClientAndShiftsTheBarEntriesByOne) {
    HWND a = child("Alpha"), b = child("Beta");
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_TRUE(IsZoomed(b));
    // Client areas are compared, not window rectangles: a maximised child's caption and borders
    // lie outside the visible part of the MDI client, so its window rectangle is larger.
    const RECT covered = screen_client(g_client), kid = screen_client(b);
    EXPECT_EQ(kid.left, covered.left);
    EXPECT_EQ(kid.top, covered.top);
    EXPECT_EQ(kid.right, covered.right);
    EXPECT_EQ(kid.bottom, covered.bottom);
    BOOL maximized = FALSE;
    EXPECT_EQ(active_child(&maximized), b);
    EXPECT_TRUE(maximized);

    // The child's system menu first, its three buttons last.
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(b, FALSE));
    EXPECT_EQ(GetSubMenu(bar, 1), file);
    EXPECT_EQ(GetSubMenu(bar, 2), window);
    EXPECT_EQ(GetMenuItemID(bar, 3), static_cast<UINT>(SC_MINIMIZE));
    EXPECT_EQ(GetMenuItemID(bar, 4), static_cast<UINT>(SC_RESTORE));
    EXPECT_EQ(GetMenuItemID(bar, 5), static_cast<UINT>(SC_CLOSE));
    // The buttons stand at the right end of the bar.
    RECT close{}, wr{};
    // Position 5 is the close button. The rectangle is in screen coordinates, like the window
    // rectangle it is compared with.
    GetMenuItemRect(frame, bar, 5, &close);
    GetWindowRect(frame, &wr);
    EXPECT_EQ(close.right, wr.right - GetSystemMetrics(SM_CXFRAME));

    // Activating the other child maximises it in its place.
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(a, FALSE));

    // Its system menu put back and trimmed, as form windows do: the bar
    // carries the new one.
    EXPECT_EQ(GetSystemMenu(a, TRUE), nullptr);
    HMENU trimmed = GetSystemMenu(a, FALSE);
    DeleteMenu(trimmed, SC_MOVE, MF_BYCOMMAND);
    EXPECT_EQ(GetSubMenu(bar, 0), trimmed);

    // The bar's restore button restores the child through the menu loop.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_F10).key(VK_LEFT).key(VK_LEFT).key(VK_RETURN)));
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    // Taking the entry off the bar must not destroy the submenu, since it is still the child's
    // system menu.
    EXPECT_TRUE(IsMenu(GetSystemMenu(a, FALSE)));
}

// The test's own message loop, as an application writes it.
void pump(const winsys::Script& script) {
    winsys::play(script);
    MSG m{};
    // Looking without removing keeps GetMessage from waiting once the script is used up and the
    // queue is empty.
    while (winsys::steps_left() > 0 || PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&m, nullptr, 0, 0)) break;
        // Comes before translation and dispatch: a keystroke the client takes as an accelerator
        // must not reach the focused window as well.
        if (TranslateMDISysAccel(g_client, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Destroying the maximised child must move both the maximised state and the bar's entries to the
// next one. When the last child goes, the bar drops from 6 entries back to its own 2.
TEST_F(Mdi, WhenTheMaximisedChildGoesTheNextOneIsMaximised) {
    HWND a = child("Alpha"), b = child("Beta");
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    SendMessageA(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
    BOOL maximized = FALSE;
    EXPECT_EQ(active_child(&maximized), a);
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(IsZoomed(a));
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(a, FALSE));
    SendMessageA(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
}

TEST_F(Mdi, CtrlF6AndCtrlTabActivateTheNextChildAndCtrlF4ClosesTheActiveOne) {
    HWND a = child("Alpha"), b = child("Beta"), c = child("Gamma");
    ASSERT_EQ(active_child(), c);
    struct Case {
        const char* what;
        int vk;
        unsigned mods;
        HWND active;
    };
    // Each row starts from the state the row before left. Front to back the children begin as c,
    // b, a. Going forward puts the active one at the back: b a c, then a c b, then c b a. With
    // Shift the rearmost comes to the front: a c b, then b a c. Plain F6 changes nothing, so b is
    // active when Ctrl+F4 closes it below.
    const Case cases[] = {
        {"Ctrl+F6 to the one behind", VK_F6, winsys::kCtrl, b},
        {"Ctrl+F6 again", VK_F6, winsys::kCtrl, a},
        {"Ctrl+Tab: every child comes round", VK_TAB, winsys::kCtrl, c},
        {"Ctrl+Shift+F6 back to the one left last", VK_F6, winsys::kCtrl | winsys::kShift, a},
        {"Ctrl+Shift+Tab", VK_TAB, winsys::kCtrl | winsys::kShift, b},
        {"F6 alone is not the client's", VK_F6, 0, b},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pump(winsys::Script().key(k.vk, k.mods));
        EXPECT_EQ(active_child(), k.active);
    }
    pump(winsys::Script().key(VK_F4, winsys::kCtrl));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_TRUE(IsWindow(a));
    EXPECT_TRUE(IsWindow(c));
    EXPECT_NE(active_child(), nullptr);
}

TEST_F(Mdi, TheWindowMenuListsTheChildrenAndChoosingOneActivatesIt) {
    HWND a = child("Alpha"), b = child("Beta");
    SendMessageA(g_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(window));
    // Four entries: Tile, the separator, and one for each of the two children.
    ASSERT_EQ(GetMenuItemCount(window), 4);
    EXPECT_EQ(GetMenuItemID(window, 0), kTile);
    EXPECT_TRUE(GetMenuState(window, 1, MF_BYPOSITION) & MF_SEPARATOR);
    char text[32] = {};
    struct Entry {
        int position;
        UINT id;
        const char* text;
        bool checked;
    };
    const Entry entries[] = {{2, kFirstChild, "&1 Alpha", false}, {3, kFirstChild + 1, "&2 Beta", true}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(GetMenuItemID(window, e.position), e.id);
        GetMenuStringA(window, static_cast<UINT>(e.position), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, e.text);
        EXPECT_EQ((GetMenuState(window, static_cast<UINT>(e.position), MF_BYPOSITION) & MF_CHECKED) != 0, e.checked);
    }

    // Chosen from the menu, the frame's default procedure activates it, also
    // while a child is maximised.
    ASSERT_TRUE(winsys::run_script(winsys::Script().menu("Window/1 Alpha")));
    EXPECT_EQ(active_child(), a);
    EXPECT_TRUE(GetMenuState(window, kFirstChild, MF_BYCOMMAND) & MF_CHECKED);
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
    ASSERT_TRUE(winsys::run_script(winsys::Script().menu("Window/2 Beta")));
    EXPECT_EQ(active_child(), b);
    EXPECT_TRUE(IsZoomed(b));
    EXPECT_TRUE(IsWindow(a));
    // Beta is restored and Alpha made active so that the next step removes an active child that is
    // not maximised, and Beta has to take over.
    SendMessageA(g_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b), 0);
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);

    // A child gone: the identifiers close up and the list follows.
    DestroyWindow(a);
    EXPECT_EQ(GetDlgCtrlID(b), static_cast<int>(kFirstChild));
    ASSERT_EQ(GetMenuItemCount(window), 3);
    GetMenuStringA(window, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&1 Beta");
    EXPECT_EQ(active_child(), b);
    // The last one gone: no separator is left.
    SendMessageA(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_EQ(GetMenuItemCount(window), 1);
    EXPECT_EQ(active_child(), nullptr);
}

// Rectangles that only share an edge have an empty intersection and do not count as overlapping,
// so tiled neighbours may touch.
bool overlap(const RECT& a, const RECT& b) {
    RECT i{};
    return IntersectRect(&i, &a, &b) != FALSE;
}

TEST_F(Mdi, TileLeavesNoOverlapAndCascadeOffsetsEachFromTheOneBefore) {
    std::vector<HWND> kids = {child("1"), child("2"), child("3")};
    const RECT area = screen_client(g_client);
    ASSERT_TRUE(SendMessageA(g_client, WM_MDITILE, MDITILE_VERTICAL, 0));
    std::vector<RECT> rects;
    for (HWND k : kids) {
        RECT r{};
        GetWindowRect(k, &r);
        EXPECT_GE(r.left, area.left);
        EXPECT_GE(r.top, area.top);
        EXPECT_LE(r.right, area.right);
        EXPECT_LE(r.bottom, area.bottom);
        // Comparing with the rectangles gathered so far checks every pair exactly once.
        for (const RECT& other : rects) EXPECT_FALSE(overlap(r, other));
        rects.push_back(r);
    }

    ASSERT_TRUE(SendMessageA(g_client, WM_MDICASCADE, 0, 0));
    RECT before{};
    // The child created first takes the top left corner of the client; the others follow in
    // creation order.
    GetWindowRect(kids[0], &before);
    EXPECT_EQ(before.left, area.left);
    EXPECT_EQ(before.top, area.top);
    int step = 0;
    for (size_t i = 1; i < kids.size(); ++i) {
        RECT r{};
        GetWindowRect(kids[i], &r);
        // The distance is taken from the first pair and then required of every later pair, across
        // and down alike, so the test does not depend on a particular caption height.
        if (i == 1) step = r.left - before.left;
        EXPECT_GT(step, 0);
        EXPECT_EQ(r.left - before.left, step);
        EXPECT_EQ(r.top - before.top, step);
        before = r;
    }
}

TEST_F(Mdi, DefFrameProcKeepsTheClientOverTheFramesClientArea) {
    HWND a = child("Alpha");
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
    // The new size reaches frame_proc, and DefFrameProc fits the client to the frame. Child is
    // maximised beforehand so that the resize has to pass through both levels.
    ASSERT_TRUE(winsys::run_script(winsys::Script().resize(frame, 500, 350)));
    RECT frame_client{}, client{};
    GetClientRect(frame, &frame_client);
    // The window rectangle is used because the client has a sunken edge, which also belongs inside
    // the frame's client area. Mapping it into frame coordinates should give 0, 0 at the top left.
    GetWindowRect(g_client, &client);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, frame_client.right);
    EXPECT_EQ(client.bottom, frame_client.bottom);
    // The maximised child follows.
    const RECT covered = screen_client(g_client), kid = screen_client(a);
    EXPECT_EQ(kid.right, covered.right);
    EXPECT_EQ(kid.bottom, covered.bottom);
}


TEST_F(Mdi, TheClientShowsItsBarsOnlyWhileAChildLiesOutsideAndScrollingMovesTheChildren) {
    EXPECT_FALSE(GetWindowLongPtrA(g_client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    HWND a = child("Alpha");
    RECT area{};
    GetClientRect(g_client, &area);
    // The child is 200 wide and starts 50 before the right edge, so it reaches 150 past it. Its
    // height of 100 from the top fits, which is why only the horizontal bar is expected.
    SetWindowPos(a, nullptr, area.right - 50, 0, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongPtrA(g_client, GWL_STYLE) & WS_HSCROLL);
    EXPECT_FALSE(GetWindowLongPtrA(g_client, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(g_client, SB_HORZ, &info));
    EXPECT_EQ(info.nMin, 0);
    // The range runs from 0 to the child's right edge, area.right - 50 + 200. The maximum is
    // inclusive, hence the -1.
    EXPECT_EQ(info.nMax, area.right + 150 - 1);

    // Scrolled to the end, the child is inside again and the bar goes.
    SendMessageA(g_client, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 150), 0);
    RECT r{};
    GetWindowRect(a, &r);
    MapWindowPoints(nullptr, g_client, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, area.right - 200);
    EXPECT_FALSE(GetWindowLongPtrA(g_client, GWL_STYLE) & WS_HSCROLL);
}

LRESULT CALLBACK pane_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefMDIChildProcA(hwnd, message, wparam, lparam);
}

TEST_F(Mdi, DefMDIChildProcOnAWindowOutsideAClientActsAsDefWindowProc) {
    // Blank panes and other plain children hand their messages to it too.
    WNDCLASSA wc{};
    wc.lpfnWndProc = pane_proc;
    wc.lpszClassName = "Pane";
    ASSERT_NE(RegisterClassA(&wc), 0);
    // The parent is the frame and not the MDI client, so the pane has no client to report to.
    HWND pane = CreateWindowExA(0, "Pane", "pane", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, frame, nullptr, nullptr, nullptr);
    ASSERT_NE(pane, nullptr);
    SetWindowTextA(pane, "renamed");
    char text[16] = {};
    GetWindowTextA(pane, text, sizeof text);
    EXPECT_STREQ(text, "renamed");
    // Only Tile is left in the window menu: renaming the pane must not add it to the list of
    // children.
    EXPECT_EQ(GetMenuItemCount(window), 1);
    SendMessageA(pane, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(pane));
}

TEST_F(Mdi, OnlyTheActiveChildsCaptionIsDrawnActive) {
    HWND a = child("Alpha"), b = child("Beta");
    ASSERT_EQ(active_child(), b);
    // Every frame drawn again, as a repaint after being covered does.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    winsys::run_until_idle();
    // Reads one pixel of a window's caption, 10 in from the left and just below the top sizing
    // border. The snapshot covers the screen, so the point must not lie under another child.
    auto caption = [](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return winsys::snapshot().pixel(r.left + 10, r.top + GetSystemMetrics(SM_CYFRAME) + 1);
    };
    EXPECT_EQ(caption(b), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(caption(a), GetSysColor(COLOR_INACTIVECAPTION));
}

}  // namespace
