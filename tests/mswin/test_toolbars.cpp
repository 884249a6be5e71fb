// The toolbars built from menu items: one button per item with its picture,
// separators, labels, tooltips and status texts, positions, clicks and the
// Edit command buttons; and the toolbar descriptors: placement from the
// toolbar properties, read-back, hiding while minimised, order and names.
#include <cstring>
#include <string>
#include <vector>

#include "mswin/mwdriver.h"
#include "mswin/mwframebars.h"
#include "mswin/mwtoolbar.h"
#include "pi/pidriver.h"
#include "sm_prop.h"
#include "support/picture_files.h"
#include "test_menu_fixture.h"
#include "winsys/testing.h"

namespace {

constexpr int kDisableNewMenuStyle = 522;

class DriverToolbars : public DriverMenuTest {
protected:
    void TearDown() override {
        sm_prop_set_int(PR_APPLICATION, kDisableNewMenuStyle, 0);
        DriverMenuTest::TearDown();
    }
    // A 3 x 2 picture file in the directory.
    void picture(const char* name) { dir_.write(name, rw_test::bmp_bytes({3, 2, 8, 40, 0, -1, {1, 2, 3, 4, 5, 6}})); }
    // An item of the bar shown on the toolbar too.
    static void tool(const char* name, int type, const char* label, const char* pixmap = nullptr) {
        item("bar", name, type, label);
        change_i("bar", name, MNI_DISPLAY_ON, DISPLAY_BOTH);
        if (pixmap != nullptr) change_s("bar", name, MNI_ACT_PIXMAP, pixmap);
    }
    // A user's click on the centre of a button.
    static bool click_button(SMPiMwToolBar* t, int index) {
        RECT r{};
        t->GetItemRect(index, &r);
        winsys::Script script;
        script.click(winsys::Where(t->m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        return winsys::run_script(script);
    }
    static int refresh() { return wc_driver_entry(PI_OP_TOOLBARS_REFRESH, 0, nullptr); }
    static SMPiMwToolBar* toolbar() { return mw_toolbars_installed(); }
    // Whether the frame has a WM_MENUSELECT posted for it (taken off the queue).
    bool menuselect_posted(WPARAM* item) {
        MSG m{};
        bool found = false;
        while (PeekMessageA(&m, frame_, WM_MENUSELECT, WM_MENUSELECT, PM_REMOVE)) {
            found = true;
            *item = m.wParam;
        }
        return found;
    }
};

TEST_F(DriverToolbars, EachItemIsAButtonWithItsPictureAndASeparatorTakesNoSlot) {
    picture("find.bmp");
    picture("quit.bmp");
    start();
    // The old menu style: toolbars that are not flat.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kDisableNewMenuStyle, 1), 0);
    const int gdi_before = winsys::gdi_object_count();
    menu("bar");
    tool("find", MI_ACTION_BTTN, "Find", "find.bmp");
    tool("sep", MI_SEPARATOR, nullptr);
    tool("quit", MI_ACTION_BTTN, "Quit", "quit.bmp");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->m_hWnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(t->m_hWnd));
    char text[32] = {};
    GetWindowTextA(t->m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "Toolbar");
    EXPECT_FALSE(t->flat());
    ASSERT_EQ(t->GetCount(), 3);
    UINT command = 0, style = 0;
    int image = 0;
    t->GetButtonInfo(0, &command, &style, &image);
    EXPECT_EQ(command, static_cast<UINT>(command_of("bar", "find")));
    EXPECT_EQ(image, 0);
    t->GetButtonInfo(1, &command, &style, &image);
    EXPECT_EQ(command, 0U);
    EXPECT_NE(style & TBBS_SEPARATOR, 0U);
    t->GetButtonInfo(2, &command, &style, &image);
    EXPECT_EQ(command, static_cast<UINT>(command_of("bar", "quit")));
    EXPECT_EQ(image, 1) << "the separator takes no slot";
    // Two slots of 16 x 15, and buttons 7 wider and 6 higher (raised
    // buttons are one pixel lower).
    BITMAP strip{};
    ASSERT_NE(GetObjectA(t->strips[0], sizeof strip, &strip), 0);
    EXPECT_EQ(strip.bmWidth, 32);
    EXPECT_EQ(strip.bmHeight, 15);
    EXPECT_EQ(t->GetButtonSize().cx, 23);
    EXPECT_EQ(t->GetButtonSize().cy, 21);
    EXPECT_EQ(ImageList_GetImageCount(t->GetImageList()), 2);

    // A click on the button runs the item's control string.
    change_s("bar", "find", MNI_CONTROL, "^find");
    pi_inputq_clear();
    ASSERT_TRUE(click_button(t, 0));
    EXPECT_GT(pi_inputq_count(), 0);

    // The menu goes, its toolbar with it: the strips go too.
    ASSERT_EQ(sm_menu_remove(MNS_APPLIC), MNERR_OK);
    ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "s", "bar"), MNERR_OK);
    sync();
    EXPECT_EQ(toolbar(), nullptr);
    EXPECT_EQ(winsys::gdi_object_count(), gdi_before);
}

// A flat toolbar is as high as its buttons; one of the older menu style has
// 6 pixels more room, the odd pixel above, and its buttons start 6 pixels
// further left in the window.
TEST_F(DriverToolbars, OlderStyleBarsAreHigherAndShiftTheirButtons) {
    struct Case {
        const char* name;
        bool old_style;
        SIZE button;
        int bar_height;   // of the bar docked on top, its borders included; 0: its buttons and borders
        int button_top;   // the first button's top in the client area
        int client_left;  // the client area's left edge in the window
    };
    const Case cases[] = {
        // 3 x 2 picture + 7; the client area leaves room for the gripper (4)
        // and the left border (2).
        {"flat", false, {10, 9}, 0, 0, 6},
        // 16 x 15 + 7, one pixel lower; 6 more in the bar; moved 6 left.
        {"older style", true, {23, 21}, 21 + 6, 2, -6},
    };
    picture("find.bmp");
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kDisableNewMenuStyle, c.old_style ? 1 : 0), 0);
        menu("bar");
        tool("find", MI_ACTION_BTTN, "Find", "find.bmp");
        tool("quit", MI_ACTION_BTTN, "Quit", "find.bmp");
        install("bar");
        refresh();
        SMPiMwToolBar* t = toolbar();
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->m_hWnd, nullptr);
        EXPECT_EQ(t->flat(), !c.old_style);
        EXPECT_EQ(t->GetButtonSize().cx, c.button.cx);
        EXPECT_EQ(t->GetButtonSize().cy, c.button.cy);
        const DWORD bar = t->GetBarStyle();
        const int borders = ((bar & CBRS_BORDER_TOP) != 0 ? 2 : 0) + ((bar & CBRS_BORDER_BOTTOM) != 0 ? 2 : 0);
        EXPECT_EQ(t->CalcFixedLayout(FALSE, TRUE).cy, c.bar_height != 0 ? c.bar_height : c.button.cy + borders);
        RECT first{}, second{};
        t->GetItemRect(0, &first);
        t->GetItemRect(1, &second);
        EXPECT_EQ(first.top, c.button_top);
        EXPECT_EQ(first.bottom - first.top, c.button.cy);
        EXPECT_EQ(second.left, first.right);
        EXPECT_EQ(second.top, c.button_top);
        RECT window{};
        GetWindowRect(t->m_hWnd, &window);
        POINT origin{0, 0};
        ClientToScreen(t->m_hWnd, &origin);
        EXPECT_EQ(origin.x - window.left, c.client_left);
        ASSERT_EQ(sm_menu_remove(MNS_APPLIC), MNERR_OK);
        ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "s", "bar"), MNERR_OK);
        sync();
        ASSERT_EQ(toolbar(), nullptr);
    }
}

TEST_F(DriverToolbars, WithLabelsShownTheUnlabelledButtonsGetABlank) {
    start();
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kDisableNewMenuStyle, 1), 0);
    int32_t on = 1;
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_SHOW_LABELS, &on), -18);
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    tool("b", MI_ACTION_BTTN, "B");
    change_s("bar", "a", MNI_BUTTON_LABEL, "Find");
    install("bar");
    refresh();
    ASSERT_NE(toolbar(), nullptr);
    EXPECT_EQ(toolbar()->GetButtonText(0), "Find");
    EXPECT_EQ(toolbar()->GetButtonText(1), " ");
}

TEST_F(DriverToolbars, WithTooltipsOffTheTextRequestHasNoTextAndTheStatusTextStillShows) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    change_s("bar", "a", MNI_TOOL_TIP, "Find a part");
    install("bar");
    refresh();
    const auto id = static_cast<UINT>(command_of("bar", "a"));

    NMTTDISPINFOA info{};
    info.hdr.idFrom = id;
    info.hdr.code = TTN_GETDISPINFOA;
    EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info)), 1);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "Find a part");

    wc_driver_entry(PI_OP_TOOLBAR_TOOLTIPS, 0, nullptr);
    NMTTDISPINFOA off{};
    off.hdr.idFrom = id;
    off.hdr.code = TTN_GETDISPINFOA;
    off.lpszText = off.szText;
    EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&off)), 1);
    EXPECT_EQ(off.lpszText, nullptr);

    NMHDR show{nullptr, id, TTN_SHOW};
    EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&show)), 1);
    WPARAM item = 0;
    ASSERT_TRUE(menuselect_posted(&item));
    EXPECT_EQ(LOWORD(item), id);
    NMHDR pop{nullptr, id, TTN_POP};
    SendMessageA(frame_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&pop));
    ASSERT_TRUE(menuselect_posted(&item));
    EXPECT_EQ(item, MAKEWPARAM(0xFFFF, 0xFFFF));
    wc_driver_entry(PI_OP_TOOLBAR_TOOLTIPS, 1, nullptr);
}

TEST_F(DriverToolbars, AnItemAddedAtPositionZeroIsFirstAndOneBeyondTheEndIsLast) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    tool("b", MI_ACTION_BTTN, "B");
    install("bar");
    // Before the first item (numbers count from 0): position 0; appended: the end.
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", 0, MI_ACTION_BTTN, "first"), MNERR_OK);
    change_i("bar", "first", MNI_DISPLAY_ON, DISPLAY_BOTH);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", 99, MI_ACTION_BTTN, "last"), MNERR_OK);
    change_i("bar", "last", MNI_DISPLAY_ON, DISPLAY_BOTH);
    sync();
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    std::vector<UINT> commands;
    for (int i = 0; i < t->GetCount(); ++i) commands.push_back(t->GetItemID(i));
    std::vector<UINT> menu_order;
    for (const ToolbarItem* i : t->menu_order) menu_order.push_back(i->command);
    const std::vector<UINT> want{static_cast<UINT>(command_of("bar", "first")), static_cast<UINT>(command_of("bar", "a")),
                                 static_cast<UINT>(command_of("bar", "b")), static_cast<UINT>(command_of("bar", "last"))};
    EXPECT_EQ(commands, want);
    EXPECT_EQ(menu_order, want);
}

TEST_F(DriverToolbars, AClickOnAToolbarOfAnInactiveFrameActivatesItAndPressesTheButton) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    change_s("bar", "a", MNI_CONTROL, "^a");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPED | WS_VISIBLE, 600, 500, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);
    pi_inputq_clear();
    ASSERT_TRUE(click_button(t, 0));
    EXPECT_EQ(GetActiveWindow(), frame_);
    EXPECT_GT(pi_inputq_count(), 0);
    DestroyWindow(other);
}

TEST_F(DriverToolbars, EditCommandButtonsAreEnabledExactlyWhenTheFrameMenusEntryIs) {
    start();
    menu("bar");
    tool("copy", MT_EDIT_COPY, nullptr);
    tool("paste", MT_EDIT_PASTE, nullptr);
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetItemID(0), 25U);
    for (bool grey : {true, false}) {
        EnableMenuItem(bar(), 25, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
        // The idle update asks the application object; WM_INITMENU is not sent here.
        SendMessageA(t->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        EXPECT_EQ((t->GetButtonStyle(0) & TBBS_ENABLED) != 0, !grey);
    }
}

// ---- Descriptors ----------------------------------------------------------------------------------

TEST_F(DriverToolbars, TheCurrentSitePropertyFloatsOrDocksTheDefaultToolbarAtTheNextRefresh) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(mw_toolbar_dock_id(t), AFX_IDW_DOCKBAR_TOP);

    int32_t site = MW_SITE_FLOAT, x = 300, y = 200;
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_CURRENT_SITE, &site), -18);
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_X_POSITION, &x), -18);
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_Y_POSITION, &y), -18);
    refresh();
    EXPECT_TRUE(t->IsFloating());
    EXPECT_EQ(mw_toolbar_dock_id(t), AFX_IDW_DOCKBAR_FLOAT);
    HWND floating = GetParent(GetParent(t->m_hWnd));
    RECT r{};
    GetWindowRect(floating, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    int32_t read = 0;
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_GET, MW_PR_TOOLBAR_CURRENT_SITE, &read), -18);
    EXPECT_EQ(read, MW_SITE_FLOAT);

    // The user closes the floating toolbar: hidden once op 2055 has run.
    SendMessageA(floating, WM_CLOSE, 0, 0);
    refresh();
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_GET, MW_PR_TOOLBAR_HIDDEN, &read), -18);
    EXPECT_EQ(read, 1);

    // Docked left.
    int32_t shown = 0;
    site = MW_SITE_LEFT;
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_HIDDEN, &shown), -18);
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_CURRENT_SITE, &site), -18);
    refresh();
    EXPECT_TRUE(IsWindowVisible(t->m_hWnd));
    EXPECT_EQ(mw_toolbar_dock_id(t), AFX_IDW_DOCKBAR_LEFT);
}

TEST_F(DriverToolbars, APropertyOutsideTheToolbarsAnswersMinusTwoAndChangesNothing) {
    start();
    ToolbarDescriptor* d = mw_toolbar_desc_get("");
    ASSERT_NE(d, nullptr);
    d->changed = 0;
    const ToolbarDescriptor before = *d;
    int32_t value = 77;
    for (int property : {3231, 3238}) {
        EXPECT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, property, &value), -2);
        EXPECT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_GET, property, &value), -2);
    }
    EXPECT_EQ(d->changed, 0);
    EXPECT_EQ(d->current_site, before.current_site);
    EXPECT_EQ(d->options, before.options);
    EXPECT_EQ(value, 77);
}

TEST_F(DriverToolbars, WhileTheFrameIsMinimisedARefreshHidesTheToolbarsAndAfterRestoringPlacesThemAgain) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(IsWindowVisible(t->m_hWnd));
    ShowWindow(frame_, SW_MINIMIZE);
    refresh();
    EXPECT_FALSE(IsWindowVisible(t->m_hWnd));
    EXPECT_EQ(t->descriptor->changed, 1);
    ShowWindow(frame_, SW_RESTORE);
    refresh();
    EXPECT_TRUE(IsWindowVisible(t->m_hWnd));
    EXPECT_EQ(mw_toolbar_dock_id(t), AFX_IDW_DOCKBAR_TOP);
}

TEST_F(DriverToolbars, ToolbarsOrderBySiteAndTwoTopsAtOneTopEdgeByTheirLeftEdges) {
    start();
    SMPiMwToolBar head, left_top, right_top, floating, bottom;
    ToolbarDescriptor d_left, d_right, d_float, d_bottom;
    d_left.current_site = d_right.current_site = MW_SITE_TOP;
    d_left.rect = RECT{10, 0, 50, 20};
    d_right.rect = RECT{60, 0, 90, 20};
    d_float.current_site = MW_SITE_FLOAT;
    d_bottom.current_site = MW_SITE_BOTTOM;
    left_top.descriptor = &d_left;
    right_top.descriptor = &d_right;
    floating.descriptor = &d_float;
    bottom.descriptor = &d_bottom;
    EXPECT_EQ(mw_toolbar_order(&left_top, &right_top), -1);
    EXPECT_EQ(mw_toolbar_order(&right_top, &left_top), 1);
    EXPECT_EQ(mw_toolbar_order(&left_top, &bottom), -1);
    EXPECT_EQ(mw_toolbar_order(&left_top, &floating), 1);
    EXPECT_EQ(mw_toolbar_order(&floating, &left_top), -1);
    // A chain sorted behind its head: floating, tops by left edge, bottom.
    head.next = &bottom;
    bottom.next = &right_top;
    right_top.next = &floating;
    floating.next = &left_top;
    mw_toolbars_sort(&head);
    std::vector<SMPiMwToolBar*> order;
    for (SMPiMwToolBar* t = head.next; t != nullptr; t = t->next) order.push_back(t);
    EXPECT_EQ(order, (std::vector<SMPiMwToolBar*>{&floating, &left_top, &right_top, &bottom}));
}

TEST_F(DriverToolbars, ALongToolbarNameFindsItsDescriptorAgain) {
    start();
    const std::string long_name(40, 'x');
    ToolbarDescriptor* first = mw_toolbar_desc_get(long_name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, std::string(29, 'x'));
    EXPECT_EQ(mw_toolbar_desc_get(long_name.c_str()), first);
}

}  // namespace

namespace {

TEST_F(DriverToolbars, HoveringOverAButtonShowsItsTooltipAfterTheDelayAndItsStatusText) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    change_s("bar", "a", MNI_TOOL_TIP, "Find a part");
    change_s("bar", "a", MNI_STAT_TEXT, "Shows the part of the number typed");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    RECT r{};
    t->GetItemRect(0, &r);
    winsys::Script script;
    script.move_mouse(winsys::Where(t->m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}))
        .move_mouse(winsys::Where(t->m_hWnd, POINT{(r.left + r.right) / 2 + 1, (r.top + r.bottom) / 2}));
    winsys::spy_clear();
    ASSERT_TRUE(winsys::run_script(script));
    EXPECT_EQ(winsys::tooltip_text(), "");
    winsys::advance(1000);
    EXPECT_EQ(winsys::tooltip_text(), "Find a part");
    // The shown tip selects the item's menu entry for the status line.
    bool selected = false;
    for (const winsys::SpyEntry& e : winsys::spy(frame_))
        selected = selected || (e.message == WM_MENUSELECT && LOWORD(e.wParam) == command_of("bar", "a"));
    EXPECT_TRUE(selected);
}

}  // namespace

namespace {

TEST_F(DriverToolbars, AButtonWithoutANormalPictureShowsItsOwnSlot) {
    picture("find.bmp");
    picture("quit.bmp");
    start();
    menu("bar");
    tool("find", MI_ACTION_BTTN, "Find", "find.bmp");
    tool("plain", MI_ACTION_BTTN, "Plain");
    tool("quit", MI_ACTION_BTTN, "Quit", "quit.bmp");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    std::vector<int> images;
    for (int i = 0; i < t->GetCount(); ++i) {
        int image = -1;
        t->GetButtonInfo(i, nullptr, nullptr, &image);
        images.push_back(image);
    }
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2}));
    BITMAP strip{};
    ASSERT_NE(GetObjectA(t->strips[0], sizeof strip, &strip), 0);
    EXPECT_EQ(strip.bmWidth, 3 * t->image_size.cx) << "every button keeps its slot";
}

TEST_F(DriverToolbars, ItemsNamingAToolbarMakeItInTheChainAndChangesReachTheirButtons) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    tool("b", MI_TOGGLE_BTTN, "B");
    change_s("bar", "b", MNI_TOOLBAR_NAME, "Reports");
    install("bar");
    refresh();
    SMPiMwToolBar* head = toolbar();
    ASSERT_NE(head, nullptr);
    SMPiMwToolBar* reports = mw_toolbar_find("Reports");
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(head->next, reports);
    char text[32] = {};
    GetWindowTextA(reports->m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "Reports");
    ASSERT_EQ(reports->GetCount(), 1);
    EXPECT_EQ(reports->GetItemID(0), static_cast<UINT>(command_of("bar", "b")));

    // Op 2054: the toggle greyed and checked.
    change_i("bar", "b", MNI_ACTIVE, 0);
    change_i("bar", "b", MNI_INDICATOR, 1);
    sync();
    EXPECT_EQ(reports->GetButtonStyle(0) & TBBS_ENABLED, 0U);
    EXPECT_NE(reports->GetButtonStyle(0) & TBBS_CHECKED, 0U);
}

TEST_F(DriverToolbars, HidingAWholeChainFloatsOnlyTheToolbarGiven) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    tool("b", MI_ACTION_BTTN, "B");
    change_s("bar", "b", MNI_TOOLBAR_NAME, "Reports");
    install("bar");
    refresh();
    SMPiMwToolBar* head = toolbar();
    SMPiMwToolBar* reports = mw_toolbar_find("Reports");
    ASSERT_NE(reports, nullptr);
    ASSERT_FALSE(head->IsFloating());
    ASSERT_FALSE(reports->IsFloating());
    mw_toolbars_show(head, true, true);
    EXPECT_FALSE(IsWindowVisible(head->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(reports->m_hWnd));
    EXPECT_TRUE(head->IsFloating());
    EXPECT_FALSE(reports->IsFloating());
    EXPECT_EQ(mw_toolbar_dock_id(reports), AFX_IDW_DOCKBAR_TOP);
}

}  // namespace

namespace {

TEST_F(DriverToolbars, ADockedToolbarThatMayFloatDrawsItsGripperBeforeItsButtons) {
    start();
    ShowWindow(frame_, SW_SHOWNORMAL);
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    install("bar");
    refresh();
    winsys::run_until_idle();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->floating_allowed);
    const winsys::Image shot = winsys::snapshot(t->m_hWnd);
    // Window coordinates: the client lies further right, by the gripper's room.
    EXPECT_GE(shot.origin.x, 6);
    auto at = [&](int x, int y) { return shot.pixels[static_cast<size_t>(y * shot.width + x)] & 0xFFFFFF; };
    auto rgb = [](COLORREF c) { return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
    const int middle = shot.height / 2;
    EXPECT_EQ(at(3, middle), rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(at(5, middle), rgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(at(4, middle), rgb(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace

namespace {

// The colour of the middle of a slot of the toolbar's normal strip.
COLORREF slot_middle(SMPiMwToolBar* t, int slot) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, t->strips[0]);
    const COLORREF c = GetPixel(memory, slot * t->image_size.cx + t->image_size.cx / 2, t->image_size.cy / 2);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return c & 0xFFFFFF;
}

TEST_F(DriverToolbars, ItemChangesReachTheirButtonsAndARemovedItemLeavesItsToolbar) {
    picture("find.bmp");
    picture("quit.bmp");
    start();
    int32_t on = 1;
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_SHOW_LABELS, &on), -18);
    menu("bar");
    tool("find", MI_ACTION_BTTN, "Find", "find.bmp");
    tool("quit", MI_ACTION_BTTN, "Quit");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetCount(), 2);
    EXPECT_EQ(slot_middle(t, 1), 0xFFFFFFu) << "no picture yet: a white slot";
    const auto quit = static_cast<UINT>(command_of("bar", "quit"));

    // A new button label (op 2054 with its property code), then a tooltip
    // and a picture through the menu manager: the tooltip is there at once,
    // the label and the picture once op 2055 builds the buttons again.
    change_s("bar", "find", MNI_BUTTON_LABEL, "Find");
    PiMenuBlock label{};
    label.item = pi_item("bar", "find");
    label.position = 0;
    label.property = MNI_BUTTON_LABEL;
    label.handle = t;
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_UPDATE, 0, &label), 0);
    change_s("bar", "quit", MNI_TOOL_TIP, "Leaves the program");
    change_s("bar", "quit", MNI_ACT_PIXMAP, "quit.bmp");
    sync();
    NMTTDISPINFOA info{};
    info.hdr.idFrom = quit;
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(frame_, WM_NOTIFY, quit, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "Leaves the program");
    EXPECT_FALSE(t->buttons_built);
    refresh();
    EXPECT_EQ(t->GetButtonText(0), "Find");
    EXPECT_EQ(t->GetButtonText(1), " ");
    EXPECT_NE(slot_middle(t, 1), 0xFFFFFFu) << "the new picture is drawn into the button's slot";

    // The first item goes (op 2053 at its place in menu order): its button
    // and its place in menu order with it.
    PiMenuBlock removal{};
    removal.item = pi_item("bar", "find");
    removal.position = 0;
    removal.handle = t;
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_REMOVE, 0, &removal), 0);
    refresh();
    ASSERT_EQ(t->GetCount(), 1);
    EXPECT_EQ(t->GetItemID(0), quit);
    ASSERT_EQ(t->menu_order.size(), 1u);
    EXPECT_EQ(t->menu_order[0]->command, quit);
}

// The idle pass lets the frame grey its Edit entries for the current field
// first (WM_INITMENU), then the toolbar buttons follow the entries.
TEST_F(DriverToolbars, TheIdlePassGreysAnEditButtonWhoseEntryTheFieldGreys) {
    start();
    menu("bar");
    tool("paste", MT_EDIT_PASTE, nullptr);
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetItemID(0), 23U);
    // Without a current field nothing may be pasted; the entry is enabled by
    // hand, so only WM_INITMENU greys it again.
    EnableMenuItem(bar(), 23, MF_BYCOMMAND | MF_ENABLED);
    t->SetButtonStyle(0, t->GetButtonStyle(0) | TBBS_ENABLED);
    mw_frame_idle();
    EXPECT_NE(GetMenuState(bar(), 23, MF_BYCOMMAND) & MF_GRAYED, 0U);
    EXPECT_EQ(t->GetButtonStyle(0) & TBBS_ENABLED, 0U);
}

}  // namespace

namespace {

// The report writer floats a toolbar and hides it; shown again, it floats
// where it was put.
TEST_F(DriverToolbars, AToolbarFloatedAndHiddenByNameComesBackFloatingThere) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    tool("b", MI_ACTION_BTTN, "B");
    change_s("bar", "b", MNI_TOOLBAR_NAME, "Report Layout View Create");
    install("bar");
    refresh();
    SMPiMwToolBar* t = mw_toolbar_find("Report Layout View Create");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(IsWindowVisible(t->m_hWnd));
    ASSERT_EQ(t->descriptor->changed, 0);
    // Showing a shown toolbar changes nothing.
    mw_toolbar_show("Report Layout View Create", 1);
    EXPECT_EQ(t->descriptor->changed, 0);

    mw_toolbar_float_at("Report Layout View Create", 15, 15);
    mw_toolbar_show("Report Layout View Create", 0);
    refresh();
    EXPECT_FALSE(IsWindowVisible(t->m_hWnd));
    EXPECT_EQ(t->descriptor->changed, 1) << "a hidden toolbar waits to be shown";

    mw_toolbar_show("Report Layout View Create", 1);
    refresh();
    ASSERT_TRUE(IsWindowVisible(t->m_hWnd));
    ASSERT_TRUE(t->IsFloating());
    RECT r{};
    GetWindowRect(GetParent(GetParent(t->m_hWnd)), &r);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(t->descriptor->current_site, MW_SITE_FLOAT) << "read back from the floating dock bar";
}

}  // namespace

namespace {

// An item deleted through the menu manager takes its button off the toolbar
// (op 2053), so that no button is left for an item that is gone.
TEST_F(DriverToolbars, AnItemDeletedFromItsMenuTakesItsButtonOffTheToolbar) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    tool("b", MI_ACTION_BTTN, "B");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetCount(), 2);
    const auto b = static_cast<UINT>(command_of("bar", "b"));
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "bar", "a"), MNERR_OK);
    sync();
    refresh();
    ASSERT_EQ(t->GetCount(), 1);
    EXPECT_EQ(t->GetItemID(0), b);
    ASSERT_EQ(t->menu_order.size(), 1u);
    EXPECT_EQ(t->menu_order[0]->command, b);
}

}  // namespace
