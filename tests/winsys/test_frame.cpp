// The framework classes: window objects around windows, the frame with its
// dock bars and control bars, layout with the size-parent query, the
// application's idle processing, the toolbar, the dialog bar and the static
// splitter.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/winsys_harness.h"
#include "winsys/frame.h"

namespace {

// The WPARAM of each WM_COMMAND the frame window got. The command identifier is in the low word.
std::vector<WPARAM> g_commands;
// The frame's WM_NOTIFY codes with their identifiers.
std::vector<std::pair<int, UINT_PTR>> g_notes;

// The frame window as the program makes it: a plain window of its own class,
// to which the frame object is attached afterwards.
LRESULT CALLBACK plain_frame_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Recording does not end the handling: the message still goes on to DefWindowProcA.
    if (message == WM_COMMAND) g_commands.push_back(wparam);
    if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lparam);
        g_notes.emplace_back(static_cast<int>(hdr->code), hdr->idFrom);
        // The text is written into the buffer inside the notification itself, so it stays valid as
        // long as the sender's structure does.
        if (hdr->code == TTN_GETDISPINFOA) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
            std::snprintf(info->szText, sizeof info->szText, "%s", "Open a file");
            info->lpszText = info->szText;
        }
        return 1;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

int height_of(const RECT& r) { return r.bottom - r.top; }
int width_of(const RECT& r) { return r.right - r.left; }

// Screen coordinates. The rectangle stays all zero when the window does not exist.
RECT window_rect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// A window's rectangle in its parent's client coordinates.
RECT rect_in_parent(HWND hwnd) {
    RECT r = window_rect(hwnd);
    // A null source window means the screen. The RECT is passed as two points, its top left and
    // bottom right corners.
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Gives an empty string when the name cannot be read, as the buffer starts zeroed.
std::string class_of(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// An image list of one solid colour per image.
HIMAGELIST solid_list(COLORREF colour, int count) {
    // The images are 16 by 15 pixels. The caller owns the list and must destroy it.
    HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24, count, 1);
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < count; i++) {
        // Made from the screen's context and not from the memory one, because a new memory context
        // holds a monochrome bitmap and would give a bitmap without colour.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 15);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 16, 15};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // The bitmap has to leave the context before ImageList_Add, which cannot take one that is
        // still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_Add(list, bitmap, nullptr);
        // The list keeps its own copy of the pixels, so the bitmap can go at once.
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return list;
}

// Records the count of each idle call and then lets the base do the work. It answers the update of
// command 22 only.
class TestApp : public CWinApp {
public:
    std::vector<LONG> counts;
    bool enable22 = true;
    BOOL OnIdle(LONG count) override {
        counts.push_back(count);
        return CWinApp::OnIdle(count);
    }
    BOOL OnUpdateCommand(CCmdUI* cmd) override {
        // FALSE says the command was not handled here. Command 21 keeps its enabled state that
        // way.
        if (cmd->m_nID != 22) return FALSE;
        cmd->Enable(enable22 ? TRUE : FALSE);
        return TRUE;
    }
};

// Makes a plain window first and then attaches the frame object to it. The tests reach the object
// through the virtual frame(), so a derived fixture can put its own frame class in its place
// without another SetUp.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        g_commands.clear();
        g_notes.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = plain_frame_proc;
        wc.lpszClassName = "TestFrame";
        // A system colour as class background is given as its index plus one, cast to a brush
        // handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
        ASSERT_NE(RegisterClassA(&wc), 0);
        hwnd = CreateWindowExA(0, "TestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 100,
                               100, 600, 400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        app.InitInstance(nullptr, SW_SHOW);
        ASSERT_TRUE(frame().Attach(hwnd));
        app.m_pMainWnd = &frame();
        frame().EnableDocking(CBRS_ALIGN_ANY);
    }
    void TearDown() override {
        // The toolbars have the frame as their parent, so they are destroyed before the frame
        // object.
        bars.clear();
        frame_object.reset();
    }
    virtual CFrameWnd& frame() { return *frame_object; }

    // Makes a toolbar on the frame but does not dock it. A command of 0 stands for a separator, so
    // the default has three buttons and one gap.
    CToolBar& add_toolbar(std::vector<UINT> commands = {21, 22, 0, 23}) {
        // The vector holds pointers, so references returned earlier stay valid when more toolbars
        // are added.
        bars.push_back(std::make_unique<CToolBar>());
        CToolBar& bar = *bars.back();
        // 0x2804 is align top (0x2000), a bottom border (0x800) and dynamic size (0x4).
        EXPECT_TRUE(bar.Create(&frame(), WS_CHILD | WS_VISIBLE | 0x2804, AFX_IDW_TOOLBAR));
        bar.SetButtons(commands.data(), static_cast<int>(commands.size()));
        bar.EnableDocking(CBRS_ALIGN_ANY);
        return bar;
    }
    // The rectangle the bars leave, as the program asks for it: the bars are
    // placed first, then the rest is computed.
    RECT left_over() {
        RECT client{};
        GetClientRect(hwnd, &client);
        frame().RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
        RECT rest = client;
        // With reposQuery the rectangle that remains is written to rest. The client rectangle is
        // passed as the area to divide, and it is the same one the first call used.
        frame().RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0, CFrameWnd::reposQuery, &rest,
                               &client);
        return rest;
    }
    // A toolbar can be passed directly, since it converts to its window handle.
    RECT screen_of(HWND bar) { return window_rect(bar); }

    HWND hwnd = nullptr;
    TestApp app;
    // Stays unattached in the derived fixtures, which answer frame() with a member of their own.
    std::unique_ptr<CFrameWnd> frame_object = std::make_unique<CFrameWnd>();
    std::vector<std::unique_ptr<CToolBar>> bars;
};

TEST(FrameConstants, HaveTheValuesProgramsUse) {
    struct Case {
        const char* what;
        unsigned long value;
        unsigned long want;
    };
    // A pane's identifier is 0xE900 plus 16 times the row plus the column: (1, 0) gives 0xE910 and
    // (15, 15) gives 0xE9FF.
    const Case cases[] = {
        {"dock bar top", AFX_IDW_DOCKBAR_TOP, 59419},
        {"dock bar left", AFX_IDW_DOCKBAR_LEFT, 59420},
        {"dock bar right", AFX_IDW_DOCKBAR_RIGHT, 59421},
        {"dock bar bottom", AFX_IDW_DOCKBAR_BOTTOM, 59422},
        {"dock bar floating", AFX_IDW_DOCKBAR_FLOAT, 59423},
        {"align top", CBRS_ALIGN_TOP, 0x2000},
        {"align left", CBRS_ALIGN_LEFT, 0x1000},
        {"align bottom", CBRS_ALIGN_BOTTOM, 0x8000},
        {"align right", CBRS_ALIGN_RIGHT, 0x4000},
        {"align any", CBRS_ALIGN_ANY, 0xF000},
        {"border left", CBRS_BORDER_LEFT, 0x100},
        {"border top", CBRS_BORDER_TOP, 0x200},
        {"border right", CBRS_BORDER_RIGHT, 0x400},
        {"border bottom", CBRS_BORDER_BOTTOM, 0x800},
        {"toolbar bar styles", CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_SIZE_DYNAMIC, 0x2804},
        {"fixed size", CBRS_SIZE_FIXED, 2},
        {"dynamic size", CBRS_SIZE_DYNAMIC, 4},
        {"tooltips style", TBSTYLE_TOOLTIPS, 0x100},
        {"flat style", TBSTYLE_FLAT, 0x800},
        {"first toolbar", AFX_IDW_TOOLBAR, 0xE800},
        {"size-parent query", WM_SIZEPARENT, 0x361},
        {"idle update", WM_IDLEUPDATECMDUI, 0x363},
        {"idle kick", WM_KICKIDLE, 0x36A},
        {"pane (0, 0)", static_cast<unsigned long>(CSplitterWnd::IdFromRowCol(0, 0)), 0xE900},
        {"pane (1, 0)", static_cast<unsigned long>(CSplitterWnd::IdFromRowCol(1, 0)), 0xE910},
        {"pane (15, 15)", static_cast<unsigned long>(CSplitterWnd::IdFromRowCol(15, 15)), 0xE9FF},
        {"idle layout", CFrameWnd::idleLayout, 0x8},
        {"idle notify", CFrameWnd::idleNotify, 0x4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value, c.want);
    }
}

// ---- Docking and layout ----------------------------------------------------------------

TEST_F(Frame, TwoToolbarsDockedAtTheTopShareOneRow) {
    CToolBar& one = add_toolbar();
    CToolBar& two = add_toolbar();
    frame().DockControlBar(&one, AFX_IDW_DOCKBAR_TOP);
    // Docking only notes that a layout is due, so the bar has no size yet. The layout must run
    // before the rectangle for the second bar is worked out from the first.
    frame().RecalcLayout();
    const RECT first = screen_of(one);
    // Starts 10 pixels right of the first bar with the same top and bottom, which asks for a place
    // in the same row.
    const RECT beside{first.right + 10, first.top, first.right + 60, first.bottom};
    frame().DockControlBar(&two, AFX_IDW_DOCKBAR_TOP, &beside);
    frame().RecalcLayout();

    EXPECT_EQ(GetDlgCtrlID(GetParent(one)), static_cast<int>(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(GetParent(one.m_hWnd), GetParent(two.m_hWnd));
    EXPECT_EQ(screen_of(two).top, screen_of(one).top);
    EXPECT_GE(screen_of(two).left, screen_of(one).right);
    const RECT rest = left_over();
    EXPECT_EQ(rest.top, height_of(screen_of(one)));
    EXPECT_GT(rest.top, 0);
    // The dock bar window is exactly as high as the space taken from the top of the client area.
    EXPECT_EQ(height_of(window_rect(GetParent(one))), rest.top);

    // Docked below the first row, it makes a second one.
    const RECT below{first.left, first.bottom + 2, first.right, first.bottom + 20};
    // The wanted rectangle begins 2 pixels under the first row. The bar still lands flush against
    // that row, so the rectangle chooses the row and not the exact position.
    frame().DockControlBar(&two, AFX_IDW_DOCKBAR_TOP, &below);
    frame().RecalcLayout();
    EXPECT_EQ(screen_of(two).top, screen_of(one).bottom);
    EXPECT_EQ(left_over().top, 2 * height_of(screen_of(one)));
}

TEST_F(Frame, BarsTakeTheirSidesAndHiddenOnesGiveTheirSpaceBack) {
    CToolBar& top = add_toolbar();
    CToolBar& left = add_toolbar();
    frame().DockControlBar(&top, AFX_IDW_DOCKBAR_TOP);
    frame().DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);

    // The status bar: an existing window wrapped in a dialog bar.
    HWND status = CreateWindowExA(0, "static", "ready", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, hwnd,
                                  reinterpret_cast<HMENU>(0xE8FE), nullptr, nullptr);
    CDialogBar status_bar;
    ASSERT_TRUE(status_bar.Create(&frame(), status, CBRS_ALIGN_BOTTOM));
    // Asks the wrapped window directly, outside any layout. It takes its height of 20 from the
    // bottom of the offered rectangle, so 300 becomes 280.
    AFX_SIZEPARENTPARAMS query{{0, 0, 500, 300}, {0, 0}, TRUE, TRUE};
    SendMessageA(status, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&query));
    EXPECT_EQ(query.rect.bottom, 280);

    frame().RecalcLayout();
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT rest = left_over();
    EXPECT_EQ(rest.top, height_of(screen_of(top)));
    EXPECT_EQ(rest.left, width_of(screen_of(left)));
    EXPECT_GT(rest.left, 0);
    EXPECT_EQ(rest.bottom, client.bottom - 20);
    // The bar was made 50 pixels wide at the top left corner. The layout moves it to the bottom
    // and stretches it across the client area.
    EXPECT_EQ(rect_in_parent(status).top, client.bottom - 20);
    EXPECT_EQ(rect_in_parent(status).right, client.right);
    // The left bar stands in one column between the top row and the status bar.
    EXPECT_GT(height_of(screen_of(left)), width_of(screen_of(left)));

    // The last argument delays the layout: the bar is hidden now, but its space comes back only
    // when RunIdle does the pending work.
    frame().ShowControlBar(&left, FALSE, TRUE);
    EXPECT_EQ(frame().m_nIdleFlags & CFrameWnd::idleLayout, static_cast<UINT>(CFrameWnd::idleLayout));
    app.RunIdle();
    EXPECT_EQ(frame().m_nIdleFlags, 0u);
    EXPECT_EQ(left_over().left, 0);
    // The bar object lives on the stack, so it lets go of the window before it is destroyed.
    status_bar.Detach();
}

TEST_F(Frame, AWrappedStatusBarControlKeepsTheBottomAsTheFrameResizes) {
    // Made with no size at all. The control finds its own height, which the test reads after the
    // first layout.
    HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, 0, 0, 0, 0, hwnd,
                                  reinterpret_cast<HMENU>(0xE8FE), nullptr, nullptr);
    ASSERT_NE(status, nullptr);
    ShowWindow(status, SW_SHOW);
    CDialogBar status_bar;
    ASSERT_TRUE(status_bar.Create(&frame(), status, 0));
    // The object was created without an alignment, which is added afterwards. The mask keeps only
    // the control bar bits.
    status_bar.SetBarStyle((status_bar.GetBarStyle() | CBRS_ALIGN_BOTTOM) & CBRS_ALL);
    frame().RecalcLayout();
    const int height = height_of(window_rect(status));
    ASSERT_GT(height, 0);
    for (int frame_height : {400, 300}) {
        SCOPED_TRACE(frame_height);
        // Nothing asks for a layout here: resizing the frame window alone must put the bar in its
        // place.
        MoveWindow(hwnd, 100, 100, 500, frame_height, TRUE);
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(rect_in_parent(status).bottom, client.bottom);
        EXPECT_EQ(rect_in_parent(status).right, client.right);
        EXPECT_EQ(height_of(window_rect(status)), height);
        EXPECT_EQ(left_over().bottom, client.bottom - height);
    }
    status_bar.Detach();
}

// A floating bar has two windows above it: the dock bar with the floating identifier, and around
// that a small frame of its own. The tests reach them by calling GetParent twice.
TEST_F(Frame, AFloatingToolbarSitsInItsFrameUntilDocked) {
    CToolBar& bar = add_toolbar();
    frame().FloatControlBar(&bar, POINT{300, 200}, CBRS_ALIGN_TOP);
    HWND dock = GetParent(bar.m_hWnd);
    HWND floating = GetParent(dock);
    EXPECT_EQ(GetDlgCtrlID(dock), static_cast<int>(AFX_IDW_DOCKBAR_FLOAT));
    EXPECT_TRUE(bar.IsFloating());
    ASSERT_NE(bar.GetParentFrame(), nullptr);
    // The parent frame is the small floating one, while the docking frame remains the main one.
    EXPECT_EQ(bar.GetParentFrame()->m_hWnd, floating);
    EXPECT_EQ(bar.GetDockingFrame(), &frame());
    EXPECT_EQ(window_rect(floating).left, 300);
    EXPECT_EQ(window_rect(floating).top, 200);
    EXPECT_TRUE(IsWindowVisible(floating));
    // Finding the prefix at position 0 means the class name starts with "Afx".
    EXPECT_EQ(class_of(floating).rfind("Afx", 0), 0u);
    EXPECT_EQ(class_of(dock).rfind("Afx", 0), 0u);
    // The floating frame fits the bar.
    RECT inside{};
    GetClientRect(floating, &inside);
    EXPECT_EQ(width_of(inside), width_of(screen_of(bar)));

    // Showing or hiding the bar carries its floating frame along, so no empty frame is left on the
    // screen.
    bar.ShowWindow(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(floating));
    bar.ShowWindow(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(floating));

    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(GetDlgCtrlID(GetParent(bar.m_hWnd)), static_cast<int>(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_FALSE(bar.IsFloating());
    // Docking destroys the floating frame, so this handle is dead from here on and must not be
    // used again.
    EXPECT_FALSE(IsWindow(floating));
}

TEST_F(Frame, AFloatingToolbarWrapsToItsFloatingWidth) {
    CToolBar& bar = add_toolbar({21, 22, 23, 24});
    // Wide enough for two buttons, so four buttons make two rows. It must be set before floating,
    // when the bar is laid out.
    bar.SetFloatingWidth(2 * bar.GetButtonSize().cx);
    frame().FloatControlBar(&bar, POINT{300, 200});
    RECT last{};
    bar.GetItemRect(3, &last);
    // Button 3 is the second in the second row: its top is one button height down and its right
    // edge two button widths across.
    EXPECT_EQ(last.top, bar.GetButtonSize().cy);
    EXPECT_EQ(last.right, 2 * bar.GetButtonSize().cx);
    RECT inside{};
    GetClientRect(GetParent(GetParent(bar.m_hWnd)), &inside);
    EXPECT_EQ(height_of(inside), height_of(screen_of(bar)));
    EXPECT_GE(height_of(inside), 2 * bar.GetButtonSize().cy);
}

TEST_F(Frame, ClosingAFloatingFrameHidesItsBar) {
    CToolBar& bar = add_toolbar();
    frame().FloatControlBar(&bar, POINT{300, 200});
    HWND floating = GetParent(GetParent(bar.m_hWnd));
    // Closing hides the frame instead of destroying it. Both windows still exist afterwards and
    // the bar can be shown again.
    SendMessageA(floating, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(floating));
    EXPECT_FALSE(IsWindowVisible(floating));
    EXPECT_FALSE(bar.IsWindowVisible());
}

TEST_F(Frame, ADelayedLayoutHappensOnceAtIdle) {
    CToolBar& bar = add_toolbar();
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    // Docking leaves both flags set, and the bar keeps height 0 until the idle run does the layout
    // and clears them.
    EXPECT_EQ(frame().m_nIdleFlags, static_cast<UINT>(CFrameWnd::idleLayout | CFrameWnd::idleNotify));
    EXPECT_EQ(height_of(screen_of(bar)), 0);
    app.RunIdle();
    EXPECT_EQ(frame().m_nIdleFlags, 0u);
    EXPECT_GT(height_of(screen_of(bar)), 0);
}

// Puts in a frame whose RecalcLayout only counts and never calls the base, to show that the layout
// of the bars happens there and nowhere else.
class FrameWithoutLayout : public Frame {
protected:
    class NoLayout : public CFrameWnd {
    public:
        int layouts = 0;
        void RecalcLayout(BOOL) override { layouts++; }
    };
    CFrameWnd& frame() override { return no_layout; }
    // Destroyed before the members of the base fixture, but TearDown has already cleared the
    // toolbars by then.
    NoLayout no_layout;
};

TEST_F(FrameWithoutLayout, ARecalcLayoutThatSkipsTheBaseLeavesTheBars) {
    CToolBar& bar = add_toolbar();
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    app.RunIdle();
    // The docking leads to one layout call at idle, and the resize below adds the second. The bar
    // keeps height 0 through both.
    EXPECT_EQ(no_layout.layouts, 1);
    EXPECT_EQ(height_of(screen_of(bar)), 0);
    MoveWindow(hwnd, 100, 100, 500, 300, TRUE);
    EXPECT_EQ(no_layout.layouts, 2);
    EXPECT_EQ(height_of(screen_of(bar)), 0);
}

// ---- Idle ------------------------------------------------------------------------------

TEST_F(Frame, IdleRunsUntilAnsweredNoAndUpdatesEveryVisibleBar) {
    CToolBar& docked = add_toolbar();
    CToolBar& floating = add_toolbar();
    CToolBar& hidden = add_toolbar();
    frame().DockControlBar(&docked, AFX_IDW_DOCKBAR_TOP);
    frame().DockControlBar(&hidden, AFX_IDW_DOCKBAR_TOP);
    frame().FloatControlBar(&floating, POINT{400, 300});
    frame().ShowControlBar(&hidden, FALSE, TRUE);
    HWND floating_frame = GetParent(GetParent(floating.m_hWnd));
    // Clears what the docking and floating sent, so that the spy holds only messages of the idle
    // run.
    winsys::spy_clear();
    app.RunIdle();
    // The first call, with count 0, asked for another. The second, with count 1, answered no, and
    // the run ended.
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1}));
    // Tells whether the window got WM_IDLEUPDATECMDUI since the spy was cleared.
    auto got_idle_update = [](HWND h) {
        for (const auto& e : winsys::spy(h))
            if (e.message == WM_IDLEUPDATECMDUI) return true;
        return false;
    };
    EXPECT_TRUE(got_idle_update(docked));
    EXPECT_TRUE(got_idle_update(floating));
    // The floating frame gets the update as well as the bar inside it.
    EXPECT_TRUE(got_idle_update(floating_frame));
    EXPECT_FALSE(got_idle_update(hidden));
}

TEST_F(Frame, TheApplicationEnablesButtonsByCommandAtIdle) {
    CToolBar& bar = add_toolbar();
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    // The commands are 21, 22, separator, 23, so 22 has index 1, counted from 0.
    const int index = bar.CommandToIndex(22);
    ASSERT_EQ(index, 1);
    app.enable22 = false;
    // Each idle run asks the application again, so a changed answer shows only after the next
    // RunIdle.
    app.RunIdle();
    EXPECT_EQ(bar.GetButtonStyle(index) & TBBS_ENABLED, 0u);
    EXPECT_NE(bar.GetButtonStyle(bar.CommandToIndex(21)) & TBBS_ENABLED, 0u);
    app.enable22 = true;
    app.RunIdle();
    EXPECT_NE(bar.GetButtonStyle(index) & TBBS_ENABLED, 0u);
}

// ---- Toolbar ---------------------------------------------------------------------------

TEST_F(Frame, ASeparatorTakesNoImageAndHasNoCommand) {
    CToolBar& bar = add_toolbar({21, 0, 22, 23});
    struct Want {
        UINT command;
        UINT style;
        int image;
    };
    // A separator uses up an index but no image, so the two drift apart after it: command 22 has
    // index 2 but image 1.
    const Want want[] = {{21, TBBS_ENABLED, 0}, {0, TBBS_SEPARATOR, -1}, {22, TBBS_ENABLED, 1}, {23, TBBS_ENABLED, 2}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        // Starts from values no button has, so a call that leaves one unwritten fails the
        // comparison.
        UINT command = 99, style = 99;
        int image = 99;
        bar.GetButtonInfo(i, &command, &style, &image);
        EXPECT_EQ(command, want[i].command);
        EXPECT_EQ(style, want[i].style);
        EXPECT_EQ(image, want[i].image);
    }
}

TEST_F(Frame, AWrappedButtonEndsItsRow) {
    CToolBar& bar = add_toolbar({21, 22, 23, 24});
    // Replaces the dynamic size by the fixed one and drops the border style given at creation.
    bar.SetBarStyle(CBRS_ALIGN_TOP | CBRS_SIZE_FIXED);
    // The wrap flag marks the last button of a row. Set on button 1, it gives the rows 0, 1 and 2,
    // 3.
    bar.SetButtonStyle(1, TBBS_ENABLED | TBBS_WRAPPED);
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame().RecalcLayout();
    RECT r[4];
    for (int i = 0; i < 4; i++) bar.GetItemRect(i, &r[i]);
    EXPECT_EQ(r[0].top, r[1].top);
    EXPECT_EQ(r[2].top, r[1].bottom);
    EXPECT_EQ(r[2].left, r[0].left);
    EXPECT_EQ(r[3].top, r[2].top);
    EXPECT_EQ(r[3].left, r[2].right);
    RECT client{};
    GetClientRect(bar, &client);
    // Two rows of two buttons, with nothing added around them.
    EXPECT_EQ(height_of(client), 2 * bar.GetButtonSize().cy);
    EXPECT_EQ(width_of(client), 2 * bar.GetButtonSize().cx);
}

TEST_F(Frame, ADynamicToolbarLiesInAColumnOnTheLeft) {
    CToolBar& bar = add_toolbar({21, 0, 22, 23});
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    frame().RecalcLayout();
    RECT client{};
    GetClientRect(bar, &client);
    RECT separator{};
    bar.GetItemRect(1, &separator);
    // On the left side the items stand one under another: three whole buttons and the separator,
    // which is lower than a button.
    EXPECT_EQ(height_of(client), 3 * bar.GetButtonSize().cy + height_of(separator));
    EXPECT_LT(height_of(separator), bar.GetButtonSize().cy);
    EXPECT_EQ(width_of(client), bar.GetButtonSize().cx);
    // Docked at the top again, it is one row.
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame().RecalcLayout();
    GetClientRect(bar, &client);
    EXPECT_EQ(height_of(client), bar.GetButtonSize().cy);
}

TEST_F(Frame, CheckedAndDisabledButtonsShowTheirState) {
    CToolBar& bar = add_toolbar({21, 22, 23});
    bar.SetButtonStyle(0, TBBS_ENABLED | TBBS_CHECKED);
    // Style 0 lacks TBBS_ENABLED, and that alone makes the button disabled.
    bar.SetButtonStyle(1, 0);
    bar.SetButtonText(2, "Open");
    // Buttons of 40 by 40 leave room under the 16 by 15 image for the label.
    bar.SetSizes(SIZE{40, 40}, SIZE{16, 15});
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame().RecalcLayout();
    // Lets the pending painting happen, since a snapshot taken earlier would not show the new
    // state.
    winsys::run_until_idle();
    const winsys::Image shot = winsys::snapshot(bar);
    RECT r[3];
    for (int i = 0; i < 3; i++) bar.GetItemRect(i, &r[i]);
    // The top left pixel tells the state: a pressed button has its shadow edge there, a raised one
    // its light edge.
    EXPECT_EQ(shot.pixel(r[0].left, r[0].top), GetSysColor(COLOR_BTNSHADOW));  // pressed in
    EXPECT_EQ(shot.pixel(r[2].left, r[2].top), GetSysColor(COLOR_3DLIGHT));    // raised
    EXPECT_TRUE(winsys::drew_text(bar, "Open"));
    bool label_below = false;
    // The text must start at least 15 pixels, the height of the image, under the top of the
    // button.
    for (const auto& call : winsys::paint_log(bar))
        if (call.what == "text" && call.text == "Open") label_below = call.at.y >= r[2].top + 15;
    EXPECT_TRUE(label_below);

    // A click on the disabled button sends nothing; on an enabled one, its command.
    winsys::Script script;
    // Aims at the middle of each button: halfway across, and 20 down in a height of 40.
    script.click(winsys::Where(bar.m_hWnd, POINT{(r[1].left + r[1].right) / 2, 20}))
        .click(winsys::Where(bar.m_hWnd, POINT{(r[2].left + r[2].right) / 2, 20}));
    ASSERT_TRUE(winsys::run_script(script));
    // Only one command arrives, 23 from the third button. The click on disabled button 1 would
    // have given 22.
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(LOWORD(g_commands[0]), 23);
}

TEST_F(Frame, AClickOnAToolbarOfAnInactiveFrameActivatesItAndPressesTheButton) {
    CToolBar& bar = add_toolbar({21, 22});
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame().RecalcLayout();
    HWND other = CreateWindowExA(0, "TestFrame", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 500, 200, 150,
                                 nullptr, nullptr, nullptr, nullptr);
    // The frame must be inactive before the click, and the assertion makes sure of it.
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);
    RECT r{};
    bar.GetItemRect(1, &r);
    winsys::Script script;
    script.click(winsys::Where(bar.m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    ASSERT_TRUE(winsys::run_script(script));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    // One click does both: it activates the frame and is not swallowed, so the button's command is
    // sent as well.
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(LOWORD(g_commands[0]), 22);
}

TEST_F(Frame, ImagesComeFromTheListOfTheButtonsState) {
    CToolBar& bar = add_toolbar({21, 22, 23});
    // The first argument names styles to remove and the second styles to add.
    bar.ModifyStyle(0, TBSTYLE_FLAT);
    // One plain colour per list, so the pixel at a button's centre tells which list its image came
    // from: red normal, green hot, blue disabled.
    HIMAGELIST normal = solid_list(RGB(255, 0, 0), 3);
    HIMAGELIST hot = solid_list(RGB(0, 255, 0), 3);
    HIMAGELIST disabled = solid_list(RGB(0, 0, 255), 3);
    bar.SetImageList(normal);
    bar.SetHotImageList(hot);
    bar.SetDisabledImageList(disabled);
    bar.SetButtonStyle(0, 0);
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame().RecalcLayout();
    winsys::run_until_idle();
    RECT r[3];
    for (int i = 0; i < 3; i++) bar.GetItemRect(i, &r[i]);
    // Takes a new snapshot on each call, so the same lambda shows the state before and after the
    // pointer moves.
    auto centre = [&](int i) {
        return winsys::snapshot(bar).pixel((r[i].left + r[i].right) / 2, (r[i].top + r[i].bottom) / 2);
    };
    auto corner = [&](int i) { return winsys::snapshot(bar).pixel(r[i].left, r[i].top); };
    EXPECT_EQ(centre(0), RGB(0, 0, 255));
    EXPECT_EQ(centre(1), RGB(255, 0, 0));
    // Flat: no frame until the pointer is over the button.
    EXPECT_EQ(corner(1), GetSysColor(COLOR_BTNFACE));

    winsys::Script over;
    over.move_mouse(winsys::Where(bar.m_hWnd, POINT{(r[1].left + r[1].right) / 2, (r[1].top + r[1].bottom) / 2}));
    ASSERT_TRUE(winsys::run_script(over));
    // GetHotItem answers with the button's index, and with -1 when the pointer is over none.
    EXPECT_EQ(bar.GetHotItem(), 1);
    EXPECT_EQ(centre(1), RGB(0, 255, 0));
    EXPECT_EQ(corner(1), GetSysColor(COLOR_BTNHIGHLIGHT));
    // Only the button under the pointer changes, and its neighbour keeps the normal image.
    EXPECT_EQ(centre(2), RGB(255, 0, 0));

    // The pointer leaves the toolbar: the button is plain again.
    winsys::Script away;
    away.move_mouse(winsys::Where(500, 400));
    ASSERT_TRUE(winsys::run_script(away));
    // Time moves on before the hot button is read again, so the toolbar need not notice the
    // leaving at the very moment of the move.
    winsys::advance(100);
    EXPECT_EQ(bar.GetHotItem(), -1);
    EXPECT_EQ(centre(1), RGB(255, 0, 0));
    EXPECT_EQ(corner(1), GetSysColor(COLOR_BTNFACE));
    // The test made these lists and has to destroy them itself.
    ImageList_Destroy(normal);
    ImageList_Destroy(hot);
    ImageList_Destroy(disabled);
}

// Counts the calls of both non-client handlers and narrows the client area, so a test can see that
// the overrides run and that their result is used.
class CountingToolBar : public CToolBar {
public:
    int calc_sizes = 0;
    int nc_paints = 0;
    void OnNcCalcSize(BOOL valid, NCCALCSIZE_PARAMS* params) override {
        calc_sizes++;
        // Room for a gripper at the left.
        params->rgrc[0].left += 4;
        // The base gets the rectangle after the left edge has moved, so its own border comes off
        // what remains.
        CToolBar::OnNcCalcSize(valid, params);
    }
    void OnNcPaint() override {
        nc_paints++;
        CToolBar::OnNcPaint();
    }
};

TEST_F(Frame, ADerivedToolbarsNonClientHandlersRun) {
    CountingToolBar bar;
    ASSERT_TRUE(bar.Create(&frame(), WS_CHILD | WS_VISIBLE | 0x2804, AFX_IDW_TOOLBAR));
    const UINT commands[] = {21, 22};
    bar.SetButtons(commands, 2);
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame().RecalcLayout();
    winsys::run_until_idle();
    EXPECT_GT(bar.calc_sizes, 0);
    EXPECT_GT(bar.nc_paints, 0);
    RECT client{}, window = window_rect(bar);
    GetClientRect(bar, &client);
    // Brings the client area to screen coordinates so it can be compared with the window's
    // rectangle.
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The whole 4 pixels come from the override, as the bar has no left border style.
    EXPECT_EQ(client.left, window.left + 4);
    EXPECT_EQ(client.bottom, window.bottom - 2);  // the bottom border
}

// Answers -1, meaning no tool at the point, wherever the pointer is. The structure may be null, so
// it is checked before being written.
class NoToolsToolBar : public CToolBar {
public:
    INT_PTR OnToolHitTest(POINT, TOOLINFOA* info) const override {
        if (info != nullptr) info->cbSize = 0;
        return -1;
    }
};

TEST_F(Frame, HoveringAButtonShowsTheTipTheFrameAnswers) {
    CToolBar& bar = add_toolbar({21, 22, 23});
    bar.ModifyStyle(0, TBSTYLE_TOOLTIPS);
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame().RecalcLayout();
    RECT r{};
    bar.GetItemRect(1, &r);
    const POINT over{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Filled in by the check steps while the script runs. They are captured by reference, so they
    // must live until run_script returns.
    std::string shown_early, shown;
    winsys::Script script;
    // The first check comes right after the move, before the delay is over, and must find no tip.
    // The second comes after a wait of 600 and must find it.
    script.move_mouse(winsys::Where(bar.m_hWnd, over))
        .check([&] { shown_early = winsys::tooltip_text(); })
        .wait(600)
        .check([&] { shown = winsys::tooltip_text(); })
        .move_mouse(winsys::Where(500, 400));
    ASSERT_TRUE(winsys::run_script(script));
    EXPECT_EQ(shown_early, "");
    EXPECT_EQ(shown, "Open a file");
    // The frame is asked for the text first, then told that the tip is shown and later that it is
    // gone. The identifier is the command 22, not the button's index 1.
    const std::vector<std::pair<int, UINT_PTR>> want{
        {static_cast<int>(TTN_GETDISPINFOA), 22}, {static_cast<int>(TTN_SHOW), 22}, {static_cast<int>(TTN_POP), 22}};
    EXPECT_EQ(g_notes, want);
    EXPECT_EQ(winsys::tooltip_text(), "");
    // The framework's one tooltip control lies on the frame.
    EXPECT_EQ(GetWindow(AfxGetToolTipWindow(FALSE), GW_OWNER), hwnd);
}

TEST_F(Frame, NoToolUnderThePointerAsksForNoTip) {
    NoToolsToolBar bar;
    ASSERT_TRUE(bar.Create(&frame(), WS_CHILD | WS_VISIBLE | 0x2804 | TBSTYLE_TOOLTIPS, AFX_IDW_TOOLBAR));
    const UINT commands[] = {21, 22};
    bar.SetButtons(commands, 2);
    frame().DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame().RecalcLayout();
    winsys::Script script;
    // Waits 1000, longer than the 600 after which the tip appears in the test above, so a missing
    // tip is not just a late one.
    script.move_mouse(winsys::Where(bar.m_hWnd, POINT{10, 10})).wait(1000);
    ASSERT_TRUE(winsys::run_script(script));
    // Without a tool at the point the frame is not even asked for a text.
    EXPECT_TRUE(g_notes.empty());
}

// ---- Pre-translation -------------------------------------------------------------------

class TranslatingFrame : public Frame {
protected:
    // Notes the window of each message offered to it and claims only those whose key is F2.
    class Recording : public CFrameWnd {
    public:
        std::vector<HWND> seen;
        BOOL PreTranslateMessage(MSG* msg) override {
            seen.push_back(msg->hwnd);
            return msg->wParam == VK_F2;
        }
    };
    CFrameWnd& frame() override { return recording; }
    Recording recording;
};

TEST_F(TranslatingFrame, AKeyForAToolbarReachesTheFrame) {
    CToolBar& docked = add_toolbar();
    CToolBar& floating = add_toolbar();
    frame().DockControlBar(&docked, AFX_IDW_DOCKBAR_TOP);
    frame().FloatControlBar(&floating, POINT{400, 300});
    // Built by hand and given straight to the application, so no message queue or keyboard focus
    // plays a part.
    MSG msg{docked.m_hWnd, WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    // The frame sees F3 too but does not claim it, so the application's answer is FALSE.
    msg.wParam = VK_F3;
    EXPECT_FALSE(app.PreTranslateMessage(&msg));
    // The floating bar hangs in a frame window of its own, yet its keys must reach the main frame
    // as well.
    msg.hwnd = floating.m_hWnd;
    EXPECT_FALSE(app.PreTranslateMessage(&msg));
    // Also proves that each message was offered to the frame once, with the bar's own window in
    // it.
    EXPECT_EQ(recording.seen, (std::vector<HWND>{docked.m_hWnd, docked.m_hWnd, floating.m_hWnd}));
    for (UINT id : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM})
        EXPECT_EQ(class_of(GetDlgItem(hwnd, static_cast<int>(id))).rfind("Afx", 0), 0u);
    EXPECT_EQ(class_of(docked).rfind("Afx", 0), 0u);
}

// ---- Window objects --------------------------------------------------------------------

class SizeWatcher : public CWnd {
public:
    std::vector<SIZE> sizes;
    // Records the size and then calls the base, through which the message reaches the window's own
    // procedure.
    void OnSize(UINT type, int cx, int cy) override {
        sizes.push_back(SIZE{cx, cy});
        CWnd::OnSize(type, cx, cy);
    }
};

// Counts the WM_SIZE messages that reach the window's original procedure, with or without an
// object attached.
int g_own_sizes = 0;
LRESULT CALLBACK own_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SIZE) g_own_sizes++;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST(FrameObjects, AnAttachedObjectIsFoundAndDetachedTheWindowLivesOn) {
    // No fixture is used here, so the test resets the window system itself.
    winsys_test_reset();
    WNDCLASSA wc{};
    wc.lpfnWndProc = own_proc;
    wc.lpszClassName = "Own";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "Own", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // Set to zero after creation, so sizes sent while the window was made do not count.
    g_own_sizes = 0;
    SizeWatcher watcher;
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
    ASSERT_TRUE(watcher.Attach(hwnd));
    EXPECT_EQ(CWnd::FromHandle(hwnd), &watcher);
    SizeWatcher second;
    // A window can have only one object. The second is refused and the first keeps the window, as
    // the sizes recorded below show.
    EXPECT_FALSE(second.Attach(hwnd));
    MoveWindow(hwnd, 0, 0, 200, 150, TRUE);
    ASSERT_EQ(watcher.sizes.size(), 1u);
    EXPECT_EQ(g_own_sizes, 1);  // the default handling is the window's own procedure
    EXPECT_EQ(watcher.Detach(), hwnd);
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
    MoveWindow(hwnd, 0, 0, 300, 150, TRUE);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(watcher.sizes.size(), 1u);
    // After Detach the procedure still gets its messages, so its count rises to 2 while the
    // watcher's stays at 1.
    EXPECT_EQ(g_own_sizes, 2);
    // SizeWatcher has no class record of its own here, and still counts as a CWnd through its
    // base.
    EXPECT_TRUE(watcher.IsKindOf(&CWnd::classCWnd));
    EXPECT_FALSE(watcher.IsKindOf(&CFrameWnd::classCFrameWnd));
    DestroyWindow(hwnd);
}

// ---- Splitter --------------------------------------------------------------------------

class Splitter : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        // A popup without borders, so its client area is the full 406 by 306 that the expected
        // sizes are worked out from.
        host = CreateWindowExA(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, 406, 306, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_TRUE(parent.Attach(host));
    }
    void TearDown() override {
        // The pane objects go before the parent lets go of the host window.
        panes.clear();
        parent.Detach();
    }
    // A window in every pane.
    void fill(CSplitterWnd& splitter) {
        // Goes row by row, so the pane at row r and column c is panes[r * columns + c] when the
        // vector was empty before.
        for (int r = 0; r < splitter.GetRowCount(); r++)
            for (int c = 0; c < splitter.GetColumnCount(); c++) {
                panes.push_back(std::make_unique<CWnd>());
                // The identifier is what ties a window to its pane. A failed assertion leaves only
                // this helper, not the test that called it.
                ASSERT_TRUE(panes.back()->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10},
                                                   &splitter, static_cast<UINT>(CSplitterWnd::IdFromRowCol(r, c))));
            }
        // The panes were made 10 by 10 at the corner, and this layout gives them their real
        // places.
        splitter.RecalcLayout();
    }
    HWND host = nullptr;
    CWnd parent;
    std::vector<std::unique_ptr<CWnd>> panes;
};

TEST_F(Splitter, PanesFillTheClientAreaWithGapsBetween) {
    CSplitterWnd splitter;
    ASSERT_TRUE(splitter.CreateStatic(&parent, 2, 2));
    fill(splitter);
    constexpr int gap = CSplitterWnd::kSplitterGap;
    // These rectangles are relative to the splitter, the parent of the panes.
    const RECT a = rect_in_parent(splitter.GetPane(0, 0));
    const RECT b = rect_in_parent(splitter.GetPane(0, 1));
    const RECT c = rect_in_parent(splitter.GetPane(1, 0));
    const RECT d = rect_in_parent(splitter.GetPane(1, 1));
    EXPECT_EQ(GetDlgCtrlID(splitter.GetPane(0, 0)), 0xE900);
    EXPECT_EQ(GetDlgCtrlID(splitter.GetPane(0, 1)), 0xE901);
    EXPECT_EQ(GetDlgCtrlID(splitter.GetPane(1, 0)), 0xE910);
    EXPECT_EQ(GetDlgCtrlID(splitter.GetPane(1, 1)), 0xE911);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(b.left, a.right + gap);
    EXPECT_EQ(c.top, a.bottom + gap);
    EXPECT_EQ(d.right, 406);
    EXPECT_EQ(d.bottom, 306);
    // The lower right pane shares its left edge with the pane above and its top edge with the pane
    // beside it, so the gaps run straight through.
    EXPECT_EQ(d.left, b.left);
    EXPECT_EQ(d.top, c.top);
    EXPECT_EQ(class_of(splitter).rfind("Afx", 0), 0u);
    // A seventeenth row would have index 16 and the identifier 0xEA00, past the range of the
    // panes. Below, zero columns are refused too.
    EXPECT_FALSE(CSplitterWnd().CreateStatic(&parent, 17, 1));
    EXPECT_FALSE(CSplitterWnd().CreateStatic(&parent, 1, 0));
}

TEST_F(Splitter, RowAndColumnSizesApplyAtTheNextLayout) {
    CSplitterWnd splitter;
    ASSERT_TRUE(splitter.CreateStatic(&parent, 2, 3));
    fill(splitter);
    splitter.SetRowInfo(0, 100, 0);
    splitter.SetColumnInfo(0, 150, 0);
    splitter.SetColumnInfo(1, 50, 0);
    // The sizes set above only take effect with this call.
    splitter.RecalcLayout();
    int current = 0, min = 0;
    splitter.GetRowInfo(0, current, min);
    EXPECT_EQ(current, 100);
    splitter.GetRowInfo(1, current, min);
    // The last row takes what is left, whatever size it had: 306 less the first row and one gap.
    EXPECT_EQ(current, 306 - 100 - CSplitterWnd::kSplitterGap);
    splitter.GetColumnInfo(0, current, min);
    EXPECT_EQ(current, 150);
    splitter.GetColumnInfo(2, current, min);
    // The last column does the same: 406 less 150 and 50, less the two gaps between three columns.
    EXPECT_EQ(current, 406 - 200 - 2 * CSplitterWnd::kSplitterGap);
    EXPECT_EQ(height_of(rect_in_parent(splitter.GetPane(0, 2))), 100);
}

// Reports that no point belongs to any part of the window, so a press on a bar is not taken as the
// start of a drag.
class NoHitSplitter : public CSplitterWnd {
public:
    LRESULT OnNcHitTest(POINT) override { return HTNOWHERE; }
};

TEST_F(Splitter, DraggingABarMovesIt) {
    // The same drag on two splitters. want_change is how far the first row should grow in pixels.
    struct Case {
        const char* what;
        bool fixed;
        int want_change;
    };
    for (const Case& c : {Case{"plain", false, 30}, Case{"answers nowhere", true, 0}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CSplitterWnd> splitter =
            c.fixed ? std::make_unique<NoHitSplitter>() : std::make_unique<CSplitterWnd>();
        ASSERT_TRUE(splitter->CreateStatic(&parent, 2, 1));
        fill(*splitter);
        splitter->SetRowInfo(0, 100, 0);
        splitter->RecalcLayout();
        // The first row ends at 100, so half a gap further down is the middle of the bar.
        const POINT bar{200, 100 + CSplitterWnd::kSplitterGap / 2};
        winsys::Script script;
        // Moves 30 pixels straight down: the plain splitter's first row grows from 100 to 130, the
        // other's stays at 100.
        script.drag(winsys::Where(splitter->m_hWnd, bar), winsys::Where(splitter->m_hWnd, POINT{bar.x, bar.y + 30}));
        ASSERT_TRUE(winsys::run_script(script));
        int current = 0, min = 0;
        splitter->GetRowInfo(0, current, min);
        EXPECT_EQ(current, 100 + c.want_change);
        // Checks the window itself as well, since the stored height could change without the pane
        // being moved.
        EXPECT_EQ(height_of(rect_in_parent(splitter->GetPane(0, 0))), 100 + c.want_change);
        // The splitter ends with this round of the loop, so its panes have to go first. The next
        // round fills the vector anew.
        panes.clear();
    }
}

TEST_F(Splitter, AWindowMadeInAPanesIdentifierTakesItsPlace) {
    CSplitterWnd splitter;
    ASSERT_TRUE(splitter.CreateStatic(&parent, 1, 2));
    fill(splitter);
    const RECT place = rect_in_parent(splitter.GetPane(0, 1));
    // Destroying the object destroys its window too, so the pane is empty. Index 1 is row 0,
    // column 1.
    panes[1].reset();
    EXPECT_EQ(splitter.GetPane(0, 1), nullptr);
    CWnd form;
    // The new window takes over the pane only through the identifier. Its size of 100 by 100 does
    // not matter, as the next layout replaces it.
    ASSERT_TRUE(form.CreateEx(0, "static", nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, &splitter,
                              static_cast<UINT>(CSplitterWnd::IdFromRowCol(0, 1))));
    EXPECT_EQ(splitter.GetPane(0, 1), form.m_hWnd);
    EXPECT_EQ(CWnd::FromHandle(form.m_hWnd), &form);
    splitter.RecalcLayout();
    const RECT now = rect_in_parent(form.m_hWnd);
    EXPECT_EQ(now.left, place.left);
    EXPECT_EQ(now.right, place.right);
    EXPECT_EQ(now.bottom, place.bottom);
}

TEST_F(Splitter, ItPaintsItsBarsAndLeavesThePanesAreasToWhatLiesBeneath) {
    // A host painted red, and a transparent splitter over it without pane
    // windows: the red shows in the panes' places.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    // The class brush paints the whole host red, so DefWindowProcA is all the procedure it needs.
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = "RedHost";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND red = CreateWindowExA(0, "RedHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 406, 306, nullptr, nullptr, nullptr,
                               nullptr);
    CWnd red_parent;
    ASSERT_TRUE(red_parent.Attach(red));
    {
        // The inner block ends the splitter's life before its parent is detached and the host
        // destroyed.
        CSplitterWnd splitter;
        ASSERT_TRUE(splitter.CreateStatic(&red_parent, 2, 2));
        // The splitter must not paint over the host where it has no pane windows.
        EXPECT_TRUE(splitter.ModifyStyleEx(0, WS_EX_TRANSPARENT));
        splitter.SetRowInfo(0, 100, 0);
        splitter.SetColumnInfo(0, 200, 0);
        splitter.RecalcLayout();
        winsys::run_until_idle();
        const winsys::Image image = winsys::snapshot(red);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        // With the first row at 100 and the first column at 200, (50, 50) lies in the upper left
        // pane and (300, 200) in the lower right one.
        EXPECT_EQ(image.pixel(50, 50), RGB(255, 0, 0));
        EXPECT_EQ(image.pixel(300, 200), RGB(255, 0, 0));
        // Half a gap past a row or column is the middle of a bar, which the splitter does paint.
        EXPECT_EQ(image.pixel(50, 100 + CSplitterWnd::kSplitterGap / 2), face);
        EXPECT_EQ(image.pixel(200 + CSplitterWnd::kSplitterGap / 2, 50), face);
        splitter.DestroyWindow();
    }
    red_parent.Detach();
    DestroyWindow(red);
    // The brush goes last, after the window that paints with it.
    DeleteObject(wc.hbrBackground);
}

class WatchingSplitter : public CSplitterWnd {
public:
    int last_row_seen = -1;
    void OnSize(UINT type, int cx, int cy) override {
        // The base does the layout, so it has to run first. Reading the row before it would give
        // the height from the earlier size.
        CSplitterWnd::OnSize(type, cx, cy);
        int min = 0;
        GetRowInfo(1, last_row_seen, min);
    }
};

TEST_F(Splitter, ADerivedSizeHandlerRunsAfterTheLayout) {
    WatchingSplitter splitter;
    ASSERT_TRUE(splitter.CreateStatic(&parent, 2, 1));
    fill(splitter);
    splitter.SetRowInfo(0, 100, 0);
    EXPECT_TRUE(splitter.ModifyStyleEx(0, WS_EX_TRANSPARENT));
    EXPECT_NE(splitter.GetExStyle() & WS_EX_TRANSPARENT, 0u);
    // SWP_NOMOVE makes the zero position count for nothing, so only the size changes. The
    // resulting size message does the layout that applies the row height set above.
    SetWindowPos(splitter, nullptr, 0, 0, 400, 250, SWP_NOZORDER | SWP_NOMOVE);
    // The last row gets the rest of the new height, so the handler must have seen 250 less 100
    // less one gap.
    EXPECT_EQ(splitter.last_row_seen, 250 - 100 - CSplitterWnd::kSplitterGap);
}

}  // namespace
