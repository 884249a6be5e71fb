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
#include "sm_display.h"
#include "sm_prop.h"
#include "support/picture_files.h"
#include "test_menu_fixture.h"
#include "winsys/testing.h"
#include "zel/zelstmt.h"

namespace {

// Builds toolbars from menu items, or directly through the mw_toolbar functions, and checks the
// windows, buttons and descriptors that result. The menu-based tests create items in the menu
// "bar", install it and run the refresh operation before they look at buttons or placement.
// Placement goes from a descriptor marked changed into the window at a refresh, and is read back
// from the window into the descriptor afterwards. The installed chain, the descriptors, property
// 522 and the application hook are shared state, so a test that alters them directly has to mind
// what later steps find there.
constexpr int kDisableNewMenuStyle = 522;

class DriverToolbars : public DriverMenuTest {
protected:
    // The property belongs to the application, not to one toolbar, so a test that switched it on
    // would make the toolbars of later tests lose their flat look. It goes back to 0 before the
    // menu fixture takes its own state down.
    void TearDown() override {
        sm_prop_set_int(PR_APPLICATION, kDisableNewMenuStyle, 0);
        DriverMenuTest::TearDown();
    }
    // A 3 x 2 picture file in the directory.
    void picture(const char* name) { dir_.write(name, rw_test::bmp_bytes({3, 2, 8, 40, 0, -1, {1, 2, 3, 4, 5, 6}})); }
    // An item of the bar shown on the toolbar too.
    static void tool(const char* name, int type, const char* label, const char* pixmap = nullptr) {
        item("bar", name, type, label);
        // DISPLAY_BOTH is what puts the item on the toolbar as well as in the menu. The item has
        // to exist first, because the change calls name it by menu and item name.
        change_i("bar", name, MNI_DISPLAY_ON, DISPLAY_BOTH);
        if (pixmap != nullptr) change_s("bar", name, MNI_ACT_PIXMAP, pixmap);
    }
    // A user's click on the centre of a button.
    static bool click_button(SMPiMwToolBar* t, int index) {
        RECT r{};
        // The rectangle is in the toolbar's own client coordinates. Pairing the point with the
        // toolbar's window lets the same helper click a toolbar wherever it is docked or floating.
        t->GetItemRect(index, &r);
        winsys::Script script;
        script.click(winsys::Where(t->m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        return winsys::run_script(script);
    }
    // This is operation 2055 of the comments below. Installing a menu or setting a property only
    // prepares a toolbar; its buttons are built and its window is placed here, so tests call this
    // before they check either.
    static int refresh() { return wc_driver_entry(PI_OP_TOOLBARS_REFRESH, 0, nullptr); }
    static SMPiMwToolBar* toolbar() { return mw_toolbars_installed(); }
    // Whether the frame has a WM_MENUSELECT posted for it (taken off the queue).
    bool menuselect_posted(WPARAM* item) {
        MSG m{};
        bool found = false;
        // The filter takes only WM_MENUSELECT messages for the frame and leaves other posted ones
        // queued. The loop drains them all and item keeps the last, so a message left by one
        // notification cannot be taken for the answer to the next. With none posted, item is not
        // touched.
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
    // Counted before the menu exists and compared after it is deleted, so a strip or picture
    // bitmap that outlives its toolbar shows as a difference at the end of the test.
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
    // The image list agrees with the strip: three buttons in the toolbar, but only two images, as
    // the separator has none.
    EXPECT_EQ(ImageList_GetImageCount(t->GetImageList()), 2);

    // A click on the button runs the item's control string.
    change_s("bar", "find", MNI_CONTROL, "^find");
    // The input queue is emptied first, so a count above 0 afterwards comes from this click and
    // not from something queued while the menu was set up.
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
        // One menu style and the measures it must give. Both cases use the same 3 x 2 picture
        // file, so the differences come from the style alone: the older style puts the picture in
        // a 16 x 15 slot, the flat one keeps its size.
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
        // Each border that the bar style has takes 2 pixels. A bar_height of 0 selects this sum, 9
        // + borders for the flat case, while the older style expects 21 + 6 = 27 outright.
        const int borders = ((bar & CBRS_BORDER_TOP) != 0 ? 2 : 0) + ((bar & CBRS_BORDER_BOTTOM) != 0 ? 2 : 0);
        EXPECT_EQ(t->CalcFixedLayout(FALSE, TRUE).cy, c.bar_height != 0 ? c.bar_height : c.button.cy + borders);
        RECT first{}, second{};
        t->GetItemRect(0, &first);
        t->GetItemRect(1, &second);
        EXPECT_EQ(first.top, c.button_top);
        EXPECT_EQ(first.bottom - first.top, c.button.cy);
        // The buttons stand side by side without a gap, at the same top edge, so the shift of the
        // older style applies to the row as a whole.
        EXPECT_EQ(second.left, first.right);
        EXPECT_EQ(second.top, c.button_top);
        RECT window{};
        GetWindowRect(t->m_hWnd, &window);
        POINT origin{0, 0};
        // The client origin in screen coordinates, less the window's left edge, is the room at the
        // left. Flat gives 4 + 2 = 6; in the older style the difference is -6, so the client area
        // starts to the left of the window's edge.
        ClientToScreen(t->m_hWnd, &origin);
        EXPECT_EQ(origin.x - window.left, c.client_left);
        // The next case creates a menu and items with the same names, so this one has to be gone
        // completely. The null toolbar checked below shows that the new case cannot measure the
        // old window.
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
    // -18 is the answer of a property operation that was carried out; a property outside the
    // toolbar's set gives -2. The labels are switched on before a toolbar has been built: the
    // setting is kept in the descriptor and takes effect when the buttons are made.
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_SHOW_LABELS, &on), -18);
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    tool("b", MI_ACTION_BTTN, "B");
    change_s("bar", "a", MNI_BUTTON_LABEL, "Find");
    install("bar");
    refresh();
    ASSERT_NE(toolbar(), nullptr);
    EXPECT_EQ(toolbar()->GetButtonText(0), "Find");
    // The item b has the menu text "B" but no MNI_BUTTON_LABEL, and the menu text is not used in
    // its place. Its button gets a single blank.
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
    // The request goes to the frame, not to the toolbar. The command number in idFrom is what
    // leads to the item's tip, and the answer 1 says that the notification was handled.
    EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info)), 1);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "Find a part");

    wc_driver_entry(PI_OP_TOOLBAR_TOOLTIPS, 0, nullptr);
    NMTTDISPINFOA off{};
    off.hdr.idFrom = id;
    off.hdr.code = TTN_GETDISPINFOA;
    // The text pointer starts at the record's own buffer instead of null. Finding null afterwards
    // therefore shows that the frame cleared it, not merely that it left the record alone.
    off.lpszText = off.szText;
    EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&off)), 1);
    EXPECT_EQ(off.lpszText, nullptr);

    // Tooltips are still off here, yet the show notification posts a WM_MENUSELECT with the item's
    // command in the low word. The status text follows the tip through the same message as a menu
    // selection.
    NMHDR show{nullptr, id, TTN_SHOW};
    EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&show)), 1);
    WPARAM item = 0;
    ASSERT_TRUE(menuselect_posted(&item));
    EXPECT_EQ(LOWORD(item), id);
    NMHDR pop{nullptr, id, TTN_POP};
    SendMessageA(frame_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&pop));
    ASSERT_TRUE(menuselect_posted(&item));
    // Both words 0xFFFF is the form WM_MENUSELECT has when a menu closes, so the end of the tip
    // ends the selection that its showing made.
    EXPECT_EQ(item, MAKEWPARAM(0xFFFF, 0xFFFF));
    // The operation names no toolbar, so the switch is not tied to the one built here. It is
    // turned on again for whatever runs later.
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
    // Position 99 lies far beyond the three items that exist by now. The call still answers
    // MNERR_OK and the item becomes the last one.
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", 99, MI_ACTION_BTTN, "last"), MNERR_OK);
    change_i("bar", "last", MNI_DISPLAY_ON, DISPLAY_BOTH);
    sync();
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    std::vector<UINT> commands;
    // Two lists must agree: the buttons in the window and menu_order, the list whose index later
    // operations use to name an item. If they drifted apart, a change meant for one button would
    // land on another.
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
    // A second top-level window takes the activation away from the frame. The assertion after it
    // makes sure that the click really starts from an inactive frame; without it the later check
    // of GetActiveWindow could pass for nothing.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPED | WS_VISIBLE, 600, 500, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);
    pi_inputq_clear();
    // One click has to do both things: make the frame active and press the button. If activation
    // swallowed the click, the input queue would stay empty.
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
    // Edit buttons carry the command number of the frame menu's own entry, 25 for copy, and not
    // one made for the item. That shared number is what links the button to the entry changed
    // below.
    ASSERT_EQ(t->GetItemID(0), 25U);
    for (bool grey : {true, false}) {
        EnableMenuItem(bar(), 25, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
        // The idle update asks the application object; WM_INITMENU is not sent here.
        SendMessageA(t->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        // The grey case runs first, so the second round has to switch the button's enabled bit on
        // again and cannot pass on a state left from the build.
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
    // The three sets only fill the descriptor and mark it changed. The window stays docked until
    // the refresh, which takes site and position together.
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_CURRENT_SITE, &site), -18);
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_X_POSITION, &x), -18);
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_Y_POSITION, &y), -18);
    refresh();
    EXPECT_TRUE(t->IsFloating());
    EXPECT_EQ(mw_toolbar_dock_id(t), AFX_IDW_DOCKBAR_FLOAT);
    // Two parents up: the toolbar sits in a floating dock bar, and that bar in the floating frame.
    // The frame is the window that has the position 300, 200 and that the user closes.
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
    // Closing the frame does not go through the properties. The refresh reads the window's state
    // back, and only then does the hidden property answer 1.
    refresh();
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_GET, MW_PR_TOOLBAR_HIDDEN, &read), -18);
    EXPECT_EQ(read, 1);

    // Docked left.
    int32_t shown = 0;
    site = MW_SITE_LEFT;
    // Setting the site alone would not bring the toolbar back, because the close left its hidden
    // option set. Hidden is cleared and the new site set before the one refresh that applies both.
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
    // A new descriptor starts out marked changed. The mark is cleared so that a refused set which
    // marked it all the same would be noticed.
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
    // The refused get calls must leave the caller's variable alone, so the 77 given to the set
    // calls is still there after both rounds.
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
    // The refresh that hides the toolbar leaves the descriptor marked. That mark is what makes the
    // first refresh after restoring place the toolbar again; cleared here, it would give that
    // refresh no reason to act.
    EXPECT_EQ(t->descriptor->changed, 1);
    ShowWindow(frame_, SW_RESTORE);
    refresh();
    EXPECT_TRUE(IsWindowVisible(t->m_hWnd));
    EXPECT_EQ(mw_toolbar_dock_id(t), AFX_IDW_DOCKBAR_TOP);
}

TEST_F(DriverToolbars, ToolbarsOrderBySiteAndTwoTopsAtOneTopEdgeByTheirLeftEdges) {
    start();
    // No windows are made: the order is worked out from the sites and rectangles in the
    // descriptors alone. The head gets no descriptor, as it only holds the start of the chain and
    // takes no part in the sort.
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
    // Floating toolbars come before docked ones, so the docked toolbar answers 1 as first argument
    // and the floating one -1.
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
    // The stored name is cut to 29 of the 40 characters. The lookup must allow for the same cut:
    // comparing the full name with the stored one would never match, and each call would make
    // another descriptor.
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
    // Both points lie on the same button, one pixel apart, so the mouse moves within the button
    // and does not cross into another.
    script.move_mouse(winsys::Where(t->m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}))
        .move_mouse(winsys::Where(t->m_hWnd, POINT{(r.left + r.right) / 2 + 1, (r.top + r.bottom) / 2}));
    // The record of messages is emptied just before the mouse moves, so a WM_MENUSELECT found at
    // the end belongs to this hover and not to the building of the menu.
    winsys::spy_clear();
    ASSERT_TRUE(winsys::run_script(script));
    // Running the script does not use up the tip's delay, so nothing shows yet. Moving the clock
    // on by 1000 ms lets the delay pass.
    EXPECT_EQ(winsys::tooltip_text(), "");
    winsys::advance(1000);
    EXPECT_EQ(winsys::tooltip_text(), "Find a part");
    // The shown tip selects the item's menu entry for the status line.
    bool selected = false;
    // The record of messages that reached the frame is searched here, not the queue. Other
    // messages may lie around the wanted one, so the loop looks for one with the command of "a" in
    // its low word.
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
        // Only the image number is wanted, so null is passed for command and style. The start
        // value -1 would show up in the list if no number were written.
        t->GetButtonInfo(i, nullptr, nullptr, &image);
        images.push_back(image);
    }
    // "plain" has no picture but still takes slot 1, which pushes "quit" to slot 2. A separator
    // differs: it takes no slot at all.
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
    // The name sends b to a toolbar of its own, while a stays on the unnamed one. Nothing else
    // creates "Reports"; the item's name is enough.
    change_s("bar", "b", MNI_TOOLBAR_NAME, "Reports");
    install("bar");
    refresh();
    SMPiMwToolBar* head = toolbar();
    ASSERT_NE(head, nullptr);
    SMPiMwToolBar* reports = mw_toolbar_find("Reports");
    ASSERT_NE(reports, nullptr);
    // The unnamed toolbar heads the chain and the named one is linked behind it. Code that handles
    // all toolbars has to walk next from the head.
    EXPECT_EQ(head->next, reports);
    char text[32] = {};
    GetWindowTextA(reports->m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "Reports");
    ASSERT_EQ(reports->GetCount(), 1);
    EXPECT_EQ(reports->GetItemID(0), static_cast<UINT>(command_of("bar", "b")));

    // Op 2054: the toggle greyed and checked.
    change_i("bar", "b", MNI_ACTIVE, 0);
    change_i("bar", "b", MNI_INDICATOR, 1);
    // No refresh follows the two changes. State bits reach the existing button directly, unlike
    // labels and pictures, for which the buttons are built again.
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
    // Both toolbars are known to be docked before the call, so what floats afterwards was floated
    // by it.
    ASSERT_FALSE(head->IsFloating());
    ASSERT_FALSE(reports->IsFloating());
    mw_toolbars_show(head, true, true);
    EXPECT_FALSE(IsWindowVisible(head->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(reports->m_hWnd));
    EXPECT_TRUE(head->IsFloating());
    EXPECT_FALSE(reports->IsFloating());
    // A hidden toolbar keeps its place in its dock bar: "Reports" still answers the top dock bar
    // although its window cannot be seen.
    EXPECT_EQ(mw_toolbar_dock_id(reports), AFX_IDW_DOCKBAR_TOP);
}

}  // namespace

namespace {

TEST_F(DriverToolbars, ADockedToolbarThatMayFloatDrawsItsGripperBeforeItsButtons) {
    start();
    // The frame is shown and the pending work run to its end before the snapshot, since the
    // colours below exist only once the toolbar has been painted.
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
    // The snapshot stores its pixels row by row, so the pixel at x, y has the index y * width + x.
    // The mask drops the top byte, which is not part of the colour.
    auto at = [&](int x, int y) { return shot.pixels[static_cast<size_t>(y * shot.width + x)] & 0xFFFFFF; };
    // A COLORREF has red in its lowest byte, while the snapshot has it in the third, so red and
    // blue change places: 0x0000FF becomes 0xFF0000.
    auto rgb = [](COLORREF c) { return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
    const int middle = shot.height / 2;
    // Columns 3, 4 and 5 are highlight, face and shadow, which together look like a raised bar.
    // All three lie left of the client area, which starts at 6 or further right. The middle row
    // keeps clear of the ends of the bar.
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
    // A bitmap's pixels are read through a memory device context. With slots 3 pixels wide, the
    // middle of slot 1 is x = 1 * 3 + 1 = 4. The former bitmap is selected back before the context
    // is deleted, so the toolbar's strip is not still selected in it at that moment.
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
    // The operation is called directly with a filled block: the item, its place in menu order, the
    // property that changed and the toolbar as handle. The handle is needed because the block
    // alone tells the driver which toolbar holds the button.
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
    // The picture change has marked the buttons as no longer built, so the strip still shows the
    // white slot. The tooltip needs no button and was answered above without a rebuild.
    EXPECT_FALSE(t->buttons_built);
    refresh();
    EXPECT_EQ(t->GetButtonText(0), "Find");
    // Labels are shown but "quit" was never given one, so the rebuild gives it a blank, just as a
    // first build does.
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
    // "quit" moves from index 1 to 0 in the window and in menu_order alike. Its command number
    // stays the same, which is why the number taken before the removal can still be compared.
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
    // The button is enabled by hand as well as the entry, so its grey state at the end can only
    // come from the idle pass.
    t->SetButtonStyle(0, t->GetButtonStyle(0) | TBBS_ENABLED);
    // The order inside the pass matters. If the buttons were updated before WM_INITMENU, this one
    // would copy the entry while it is still enabled and be a pass behind.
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
    // The first refresh has placed the toolbar and cleared the mark. This is the state from which
    // the next call must leave everything as it is.
    ASSERT_EQ(t->descriptor->changed, 0);
    // Showing a shown toolbar changes nothing.
    mw_toolbar_show("Report Layout View Create", 1);
    EXPECT_EQ(t->descriptor->changed, 0);

    // Both calls find the toolbar by name and write to its descriptor. The refresh that follows
    // sees a toolbar that is to float and also to be hidden, and the position has to last until it
    // is shown.
    mw_toolbar_float_at("Report Layout View Create", 15, 15);
    mw_toolbar_show("Report Layout View Create", 0);
    refresh();
    EXPECT_FALSE(IsWindowVisible(t->m_hWnd));
    EXPECT_EQ(t->descriptor->changed, 1) << "a hidden toolbar waits to be shown";

    mw_toolbar_show("Report Layout View Create", 1);
    refresh();
    ASSERT_TRUE(IsWindowVisible(t->m_hWnd));
    // Position 15, 15 is not given again when the toolbar is shown, so it can only come from the
    // descriptor that was filled while the toolbar was hidden.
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
    // The command of b is taken before a is deleted and must still fit afterwards: the number
    // belongs to the item and does not depend on its position.
    const auto b = static_cast<UINT>(command_of("bar", "b"));
    // Here the test sends no removal block of its own. Deleting the item in the menu manager has
    // to lead to the button's removal by itself.
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", "bar", "a"), MNERR_OK);
    sync();
    refresh();
    ASSERT_EQ(t->GetCount(), 1);
    EXPECT_EQ(t->GetItemID(0), b);
    ASSERT_EQ(t->menu_order.size(), 1u);
    EXPECT_EQ(t->menu_order[0]->command, b);
}

}  // namespace

namespace {

// The comparison that orders a chain, case by case: the 0x100 mark, then a's
// site (top, bottom, left, right in that order of testing), then b's sides.
TEST_F(DriverToolbars, TheChainOrderComparesSitesThenEdgesCaseByCase) {
    start();
    struct Case {
        const char* what;
        int32_t a_site;
        RECT a_rect;
        int32_t b_site;
        RECT b_rect;
        // -1 puts a first, 1 puts b first and 0 leaves them equal. Swapping the arguments does not
        // always turn the sign: two marked last give 1 and two floating ones -1 either way, so a
        // sort on this comparison must not count on opposite answers.
        int expected;
    };
    const RECT z{0, 0, 0, 0};
    // Rectangles count only when both toolbars share a side, and the direction depends on that
    // side. Tops go by rising top edge, 30 before 40; bottoms by falling top edge, 700 before 600;
    // lefts by rising right edge, 30 before 40; rights by falling right edge, 900 before 800. A
    // tie is settled by the left edge for tops and bottoms, and by the top edge for lefts and
    // rights.
    const std::vector<Case> cases = {
        {"a marked last", MW_SITE_TOP | MW_SITE_LAST, z, MW_SITE_TOP | MW_SITE_LAST, z, 1},
        {"b marked last", MW_SITE_FLOAT, z, MW_SITE_TOP | MW_SITE_LAST, z, -1},
        {"top before bottom", MW_SITE_TOP, z, MW_SITE_BOTTOM, z, -1},
        {"top before left", MW_SITE_TOP, z, MW_SITE_LEFT, z, -1},
        {"top before right", MW_SITE_TOP, z, MW_SITE_RIGHT, z, -1},
        {"top after floating", MW_SITE_TOP, z, MW_SITE_FLOAT, z, 1},
        {"top after unplaced", MW_SITE_TOP, z, 0, z, 1},
        {"tops by top edge", MW_SITE_TOP, RECT{50, 30, 0, 0}, MW_SITE_TOP, RECT{10, 40, 0, 0}, -1},
        {"tops at one edge by left", MW_SITE_TOP, RECT{50, 30, 0, 0}, MW_SITE_TOP, RECT{10, 30, 0, 0}, 1},
        {"equal tops", MW_SITE_TOP, RECT{5, 5, 9, 9}, MW_SITE_TOP, RECT{5, 5, 1, 1}, 0},
        {"top before a b that is top and bottom", MW_SITE_TOP, z, MW_SITE_TOP | MW_SITE_BOTTOM, z, -1},
        {"bottom before left", MW_SITE_BOTTOM, z, MW_SITE_LEFT, z, -1},
        {"bottom before right", MW_SITE_BOTTOM, z, MW_SITE_RIGHT, z, -1},
        {"bottom after top", MW_SITE_BOTTOM, z, MW_SITE_TOP, z, 1},
        {"bottom after floating", MW_SITE_BOTTOM, z, MW_SITE_FLOAT, z, 1},
        {"bottoms by top edge descending", MW_SITE_BOTTOM, RECT{0, 700, 0, 0}, MW_SITE_BOTTOM, RECT{0, 600, 0, 0},
         -1},
        {"bottoms at one edge by left", MW_SITE_BOTTOM, RECT{9, 700, 0, 0}, MW_SITE_BOTTOM, RECT{3, 700, 0, 0}, 1},
        {"left before right", MW_SITE_LEFT, z, MW_SITE_RIGHT, z, -1},
        {"left after top", MW_SITE_LEFT, z, MW_SITE_TOP, z, 1},
        {"left after bottom", MW_SITE_LEFT, z, MW_SITE_BOTTOM, z, 1},
        {"lefts by right edge", MW_SITE_LEFT, RECT{0, 0, 40, 0}, MW_SITE_LEFT, RECT{0, 0, 30, 0}, 1},
        {"lefts at one right edge by top", MW_SITE_LEFT, RECT{0, 10, 30, 0}, MW_SITE_LEFT, RECT{0, 20, 30, 0}, -1},
        {"right after left", MW_SITE_RIGHT, z, MW_SITE_LEFT, z, 1},
        {"right after floating", MW_SITE_RIGHT, z, MW_SITE_FLOAT, z, 1},
        {"rights by right edge descending", MW_SITE_RIGHT, RECT{0, 0, 900, 0}, MW_SITE_RIGHT, RECT{0, 0, 800, 0},
         -1},
        {"rights at one right edge by top", MW_SITE_RIGHT, RECT{0, 30, 900, 0}, MW_SITE_RIGHT, RECT{0, 10, 900, 0},
         1},
        {"floating first whatever b is", MW_SITE_FLOAT, z, MW_SITE_FLOAT, z, -1},
        {"unplaced first", 0, z, MW_SITE_TOP, z, -1},
        {"a top and bottom counts as top", MW_SITE_TOP | MW_SITE_BOTTOM, z, MW_SITE_LEFT, z, -1},
    };
    for (const Case& c : cases) {
        SMPiMwToolBar a, b;
        ToolbarDescriptor da, db;
        da.current_site = c.a_site;
        da.rect = c.a_rect;
        db.current_site = c.b_site;
        db.rect = c.b_rect;
        a.descriptor = &da;
        b.descriptor = &db;
        EXPECT_EQ(mw_toolbar_order(&a, &b), c.expected) << c.what;
    }
    // One toolbar has no descriptor and the other has. Without both there is nothing to compare,
    // so the answer is 0 in either order and the missing one must not be read.
    SMPiMwToolBar bare, placed;
    ToolbarDescriptor d;
    placed.descriptor = &d;
    EXPECT_EQ(mw_toolbar_order(&bare, &placed), 0) << "a missing descriptor";
    EXPECT_EQ(mw_toolbar_order(&placed, &bare), 0) << "a missing descriptor";
}

TEST_F(DriverToolbars, SitesMapToDockBarsAndAlignmentsBothWays) {
    start();
    struct DockCase {
        UINT dock_bar;
        int site;
    };
    // 59419 to 59422 are the framework's four docked bars and 59423 is its floating one. The
    // numbers just outside, 59418 and 59424, and 0 are no dock bars and give -1, which is not a
    // site.
    for (const DockCase& c : std::vector<DockCase>{{59419, MW_SITE_TOP},
                                                   {59420, MW_SITE_LEFT},
                                                   {59421, MW_SITE_RIGHT},
                                                   {59422, MW_SITE_BOTTOM},
                                                   {59423, MW_SITE_FLOAT},
                                                   {59418, -1},
                                                   {59424, -1},
                                                   {0, -1}}) {
        EXPECT_EQ(mw_dockbar_site(c.dock_bar), c.site) << c.dock_bar;
    }
    struct SiteCase {
        int32_t sites;
        UINT dock_bar;
        DWORD align;
    };
    // Several sites can be set at once. The dock bar is then a single choice, in the order top,
    // bottom, left, right, floating, while the alignment collects every side. Left with bottom
    // gives the bottom bar 59422 but the alignment 0x1000 | 0x8000 = 0x9000. Floating adds no
    // alignment bit.
    for (const SiteCase& c : std::vector<SiteCase>{
             {MW_SITE_TOP, 59419, 0x2000},
             {MW_SITE_LEFT, 59420, 0x1000},
             {MW_SITE_BOTTOM, 59422, 0x8000},
             {MW_SITE_RIGHT, 59421, 0x4000},
             {MW_SITE_FLOAT, 59423, 0},
             {MW_SITE_LEFT | MW_SITE_BOTTOM, 59422, 0x9000},
             {MW_SITE_FLOAT | MW_SITE_RIGHT, 59421, 0x4000},
             {MW_SITE_FLOAT | MW_SITE_LEFT | MW_SITE_RIGHT, 59420, 0x5000},
             {MW_SITES_ALL, 59419, 0xF000},
         }) {
        EXPECT_EQ(mw_site_to_dockbar(c.sites), c.dock_bar) << c.sites;
        EXPECT_EQ(mw_site_to_align(c.sites), c.align) << c.sites;
    }
}

// Ops 2065 and 2066 on the default toolbar: each property its field, every
// set marks the descriptor changed, and the two flag properties read 0 or 1.
TEST_F(DriverToolbars, EachToolbarPropertyReadsAndWritesItsField) {
    start();
    struct Case {
        int property;
        int32_t set;
        // What a get must answer differs from what was set only for the two flags: 5 and -1 both
        // read back as 1, because just one option bit is stored.
        int32_t read;
        int32_t ToolbarDescriptor::* field;  // null: an option bit
        int32_t option;
    };
    const std::vector<Case> cases = {
        {MW_PR_TOOLBAR_ALLOWED_SITES, MW_SITE_TOP | MW_SITE_FLOAT, MW_SITE_TOP | MW_SITE_FLOAT,
         &ToolbarDescriptor::allowed_sites, 0},
        {MW_PR_TOOLBAR_CURRENT_SITE, MW_SITE_LEFT | 0x101, MW_SITE_LEFT | 0x101, &ToolbarDescriptor::current_site,
         0},
        {MW_PR_TOOLBAR_HIDDEN, 5, 1, nullptr, MW_TOOLBAR_HIDDEN},
        {MW_PR_TOOLBAR_HIDDEN, 0, 0, nullptr, MW_TOOLBAR_HIDDEN},
        {MW_PR_TOOLBAR_SHOW_LABELS, -1, 1, nullptr, MW_TOOLBAR_LABELS},
        {MW_PR_TOOLBAR_SHOW_LABELS, 0, 0, nullptr, MW_TOOLBAR_LABELS},
    };
    // The property operations carry no toolbar name, so the descriptor fetched here is the one
    // they must write to. Holding the pointer lets the test look at the fields directly.
    ToolbarDescriptor* d = mw_toolbar_desc_get("");
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        // The mark is cleared in each round; otherwise the first set would leave it at 1 and hide
        // a later set that does not mark.
        d->changed = 0;
        int32_t value = c.set;
        ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, c.property, &value), -18) << c.property;
        EXPECT_EQ(d->changed, 1) << c.property;
        if (c.field != nullptr) {
            EXPECT_EQ(d->*c.field, c.set) << c.property;
        } else {
            EXPECT_EQ((d->options & c.option) != 0, c.set != 0) << c.property;
        }
        // The variable is overwritten between set and get, so the get has to write it. Without
        // this, a get that did nothing would still find the value that was set.
        value = 12345;
        ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_GET, c.property, &value), -18) << c.property;
        EXPECT_EQ(value, c.read) << c.property;
    }
    // The two flags are separate bits of the options.
    int32_t on = 1;
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_HIDDEN, &on);
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_SHOW_LABELS, &on);
    EXPECT_EQ(d->options, MW_TOOLBAR_HIDDEN | MW_TOOLBAR_LABELS);
    // A negative position is kept as it is, so -17 comes back as -17 and is not cut to 0.
    int32_t x = 321, y = -17;
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_X_POSITION, &x);
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_Y_POSITION, &y);
    EXPECT_EQ(d->rect.left, 321);
    EXPECT_EQ(d->rect.top, -17);
    int32_t read = 0;
    wc_driver_entry(PI_OP_TOOLBAR_PROP_GET, MW_PR_TOOLBAR_X_POSITION, &read);
    EXPECT_EQ(read, 321);
    wc_driver_entry(PI_OP_TOOLBAR_PROP_GET, MW_PR_TOOLBAR_Y_POSITION, &read);
    EXPECT_EQ(read, -17);
}

// A new descriptor: changed, docked top, no options, empty rectangle; all
// sites allowed exactly when the new menu style holds for its name.
TEST_F(DriverToolbars, ANewDescriptorsAllowedSitesFollowTheNewMenuStyle) {
    start();
    struct Case {
        // The settings under which a descriptor is made and the sites it must then allow. With the
        // property at 1, I_INXFORM brings all sites back for a named toolbar, but not for the
        // unnamed one of the last case.
        const char* name;
        int disable_property;
        int inxform;
        int32_t allowed;
    };
    const std::vector<Case> cases = {
        {"style-on", 0, 0, MW_SITES_ALL},
        {"style-off", 1, 0, 0},
        {"style-off-in-form", 1, 1, MW_SITES_ALL},
        {"", 1, 1, 0},
    };
    for (const Case& c : cases) {
        sm_prop_set_int(PR_APPLICATION, kDisableNewMenuStyle, c.disable_property);
        sm_iset(I_INXFORM, c.inxform);
        // The allowed sites are worked out when a descriptor is made. A descriptor left from other
        // settings would be found again with its old value, so all are freed. Toolbars hold
        // pointers to their descriptors, and this test builds none.
        mw_toolbar_descs_free();
        ToolbarDescriptor* d = mw_toolbar_desc_get(c.name);
        // Set back before the first assertion, because a failing ASSERT leaves the test at once
        // and would keep the setting for whatever runs next.
        sm_iset(I_INXFORM, 0);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->allowed_sites, c.allowed) << c.name;
        EXPECT_EQ(d->changed, 1) << c.name;
        EXPECT_EQ(d->current_site, MW_SITE_TOP) << c.name;
        EXPECT_EQ(d->options, 0) << c.name;
        EXPECT_TRUE(IsRectEmpty(&d->rect)) << c.name;
        EXPECT_EQ(d->name, c.name);
    }
    EXPECT_EQ(mw_toolbar_desc_get(nullptr), nullptr);
    EXPECT_EQ(mw_toolbar_desc_find(nullptr), nullptr);
}

// The report writer's calls: showing marks the descriptor only when the state
// differs; floating adds the floating site and keeps the other site bits.
TEST_F(DriverToolbars, TheReportWritersShowAndFloatCallsChangeTheDescriptor) {
    start();
    ToolbarDescriptor* d = mw_toolbar_desc_get("rw");
    ASSERT_NE(d, nullptr);
    // The descriptor is new and therefore marked and not hidden. With the mark cleared, showing it
    // asks for the state it already has and must not mark it again.
    d->changed = 0;
    mw_toolbar_show("rw", 1);
    EXPECT_EQ(d->changed, 0);
    mw_toolbar_show("rw", 0);
    EXPECT_EQ(d->changed, 1);
    EXPECT_EQ(d->options & MW_TOOLBAR_HIDDEN, MW_TOOLBAR_HIDDEN);
    d->changed = 0;
    mw_toolbar_show("rw", 0);
    EXPECT_EQ(d->changed, 0);
    mw_toolbar_show("rw", 1);
    EXPECT_EQ(d->options & MW_TOOLBAR_HIDDEN, 0);
    d->changed = 0;
    // The left site and the 0x100 bit are there only to be kept: floating adds its own bit to them
    // and does not replace them.
    d->current_site = MW_SITE_LEFT | 0x100;
    d->rect = RECT{1, 2, 3, 4};
    mw_toolbar_float_at("rw", 40, 50);
    EXPECT_EQ(d->current_site, MW_SITE_LEFT | 0x100 | MW_SITE_FLOAT);
    EXPECT_EQ(d->rect.left, 40);
    EXPECT_EQ(d->rect.top, 50);
    // Only the corner is given for a floating toolbar. The old rectangle {1, 2, 3, 4} becomes {40,
    // 50, 0, 0}, so no stale right or bottom edge remains beside the new position.
    EXPECT_EQ(d->rect.right, 0);
    EXPECT_EQ(d->rect.bottom, 0);
    EXPECT_EQ(d->changed, 1);
}

}  // namespace

namespace {

// The frame's WM_NOTIFY: the four tooltip codes and the two customisation
// queries answer 1 whether or not a button has the identifier; others 0.
TEST_F(DriverToolbars, TheFrameAnswersTheTooltipAndCustomisationNotificationsOnly) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    change_s("bar", "a", MNI_TOOL_TIP, "Find a part");
    install("bar");
    refresh();
    const auto id = static_cast<UINT>(command_of("bar", "a"));
    struct Case {
        int code;
        UINT id;
        LRESULT answer;
    };
    // -520 and -530 are the narrow and wide text requests, -521 and -522 the showing and hiding of
    // a tip, -706 and -707 the queries whether a button may be inserted or deleted. Their
    // neighbours -519, -523, -705 and -708 must get 0, and 9999 stands for a command that no
    // button has.
    const std::vector<Case> cases = {
        {-520, id, 1},     {-530, id, 1},     {-521, id, 1},    {-522, id, 1},     {-520, 9999, 1},
        {-530, 9999, 1},   {-521, 9999, 1},   {-522, 9999, 1},  {-706, id, 1},     {-707, 9999, 1},
        {-519, id, 0},     {-523, id, 0},     {-705, id, 0},    {-708, id, 0},     {-2, id, 0},
    };
    for (const Case& c : cases) {
        // Room for the wide record, which the narrow one fits in.
        union {
            NMTTDISPINFOA narrow;
            NMTTDISPINFOW wide;
        } info{};
        // Both records begin with the same header, so the pointer sent is the header's address and
        // the frame tells the layout from the code alone. Filling the member that belongs to the
        // code keeps the record as a tooltip control would send it.
        NMHDR& header = c.code == -530 ? info.wide.hdr : info.narrow.hdr;
        header.idFrom = c.id;
        header.code = static_cast<UINT>(c.code);
        EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&header)), c.answer)
            << c.code << " " << c.id;
        WPARAM item = 0;
        const bool posted = menuselect_posted(&item);
        // Being answered and having an effect are separate: show and pop for 9999 answer 1 like
        // the others, but post no WM_MENUSELECT. The queue is drained in every round, so nothing
        // carries over to the next case.
        EXPECT_EQ(posted, (c.code == -521 || c.code == -522) && c.id == id) << c.code << " " << c.id;
    }
}

// A tooltip text request copies at most 80 characters into the record's own
// buffer; the wide request hands out the same text in wide characters.
TEST_F(DriverToolbars, ATooltipTextRequestCopiesTheTextNarrowOrWide) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    tool("b", MI_ACTION_BTTN, "B");
    // 120 characters are more than the 80 that the record's own buffer holds, so the answer for b
    // has to be cut.
    const std::string long_tip(120, 't');
    change_s("bar", "a", MNI_TOOL_TIP, "Find a part");
    change_s("bar", "b", MNI_TOOL_TIP, long_tip.c_str());
    install("bar");
    refresh();
    const auto a = static_cast<UINT>(command_of("bar", "a"));
    const auto b = static_cast<UINT>(command_of("bar", "b"));

    NMTTDISPINFOW wide{};
    wide.hdr.idFrom = a;
    wide.hdr.code = TTN_GETDISPINFOW;
    EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, a, reinterpret_cast<LPARAM>(&wide)), 1);
    ASSERT_NE(wide.lpszText, nullptr);
    // Wide characters are 16 bits here, hence the comparison with a UTF-16 string.
    EXPECT_EQ(std::u16string(wide.lpszText), u"Find a part");

    NMTTDISPINFOA narrow{};
    narrow.hdr.idFrom = b;
    narrow.hdr.code = TTN_GETDISPINFOA;
    EXPECT_EQ(SendMessageA(frame_, WM_NOTIFY, b, reinterpret_cast<LPARAM>(&narrow)), 1);
    ASSERT_NE(narrow.lpszText, nullptr);
    const std::string got(narrow.lpszText);
    // Both 79 and 80 characters are accepted. Whatever the length, the text must be the beginning
    // of the tip.
    EXPECT_GE(got.size(), 79u);
    EXPECT_LE(got.size(), 80u);
    EXPECT_EQ(got, long_tip.substr(0, got.size()));
}

// The status bar's own messages: the minimum height sets both heights; the
// size-parent query goes to the bar; other messages are not the bar's.
TEST_F(DriverToolbars, TheStatusBarTakesItsMinimumHeightMessage) {
    start();
    const HWND window = mw_context().status_bar;
    ASSERT_NE(window, nullptr);
    // FromHandle gives back the object attached to the window if there is one. The cast therefore
    // also checks that the status bar window belongs to a real SMPiMwStatusBar and not to a
    // temporary wrapper, which would have no heights to read.
    auto* bar = dynamic_cast<SMPiMwStatusBar*>(CWnd::FromHandle(window));
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->GetBarStyle() & 0x8000u, 0u) << "aligned at the bottom";
    for (UINT side : {59419u, 59420u, 59421u, 59422u})
        EXPECT_NE(mw_frame_object().GetDockBar(side), nullptr) << "the frame docks on side " << side;
    EXPECT_EQ(mw_status_bar_message(window, MW_STATUS_SET_MIN_HEIGHT, 25, 0), 1);
    EXPECT_EQ(bar->min_height, 25);
    EXPECT_EQ(bar->height, 25);
    // The answer 0 means that the message was not taken, and the caller has to pass it on. The 40
    // sent along must not reach the minimum height, which is still 25 afterwards.
    for (UINT other : {WM_USER + 7u, static_cast<UINT>(WM_SIZE), 0x362u})
        EXPECT_EQ(mw_status_bar_message(window, other, 40, 0), 0) << other;
    EXPECT_EQ(bar->min_height, 25);
}

// Pre-translation: the framework's idle kick is consumed; messages of the
// runtime's own windows (classes "ost...") get no framework translation.
TEST_F(DriverToolbars, PreTranslationConsumesTheIdleKickAndLeavesTheRuntimesWindows) {
    start();
    MSG kick{frame_, 0x36A, 0, 0, 0, {}};
    EXPECT_EQ(mw_frame_pretranslate(&kick), 1);
    WNDCLASSA own{};
    own.lpfnWndProc = DefWindowProcA;
    own.lpszClassName = "ostprobe";
    RegisterClassA(&own);
    const HWND outer = CreateWindowExA(0, "ostprobe", "", WS_CHILD, 0, 0, 10, 10, frame_, nullptr, nullptr, nullptr);
    // The message goes to an ordinary Edit window, and only its parent has a class name beginning
    // with "ost". Looking at the target's own class would miss it, so the parents have to be
    // searched too.
    const HWND inner = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 0, 5, 5, outer, nullptr, nullptr, nullptr);
    ASSERT_NE(inner, nullptr);
    MSG key{inner, WM_KEYDOWN, VK_F1, 0, 0, {}};
    EXPECT_EQ(mw_frame_pretranslate(&key), 0) << "a runtime window up the parents";
    // Destroying the outer window destroys its Edit child with it.
    DestroyWindow(outer);
}

// The chain operations of the menu module, on a chain of their own: where
// items land, and the style words that greying and checking leave.
TEST_F(DriverToolbars, ItemsLandAtTheirPositionsAndGreyAndCheckSetTheirStateBits) {
    start();
    SMPiMwToolBar* chain = mw_toolbar_new(nullptr, "probe");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->next, nullptr);
    struct Add {
        int position;
        UINT command;
        bool separator;
        bool greyed, checked;
    };
    // Adds: 101 at 0, 102 at 5 (beyond: last), 103 at 1, a separator at 0.
    const std::vector<Add> adds = {
        {0, 101, false, false, false},
        {5, 102, false, true, false},
        {1, 103, false, false, true},
        {0, 0, true, false, false},
    };
    for (const Add& a : adds) {
        // Both calls answer the head of the chain. With the name "probe" already in it, no further
        // toolbar is made and the head stays the same object.
        SMPiMwToolBar* got =
            a.separator ? mw_toolbar_sep_add(chain, "probe", a.position, a.command, 0)
                        : mw_toolbar_button_add(chain, "probe", a.position, a.command, 0, a.greyed, a.checked, "", "",
                                                "", "", "tip", "label");
        ASSERT_EQ(got, chain);
    }
    std::vector<UINT> order, styles;
    for (const auto& item : chain->buttons) {
        order.push_back(item->command);
        styles.push_back(item->style);
    }
    // The list grows as 101; then 101, 102 since 5 is beyond the end; then 101, 103, 102; then the
    // separator with command 0 goes in front of them all.
    EXPECT_EQ(order, (std::vector<UINT>{0, 101, 103, 102}));
    // 1 marks the separator, 0x40000 an enabled button and 0x10000 a checked one. So the checked
    // 103 has 0x50000, and the greyed 102 has no bit at all.
    EXPECT_EQ(styles, (std::vector<UINT>{1, 0x40000, 0x50000, 0}));
    std::vector<UINT> menu_order;
    for (const ToolbarItem* item : chain->menu_order) menu_order.push_back(item->command);
    EXPECT_EQ(menu_order, (std::vector<UINT>{0, 101, 103, 102}));
    EXPECT_EQ(chain->separator_count, 1);
    EXPECT_EQ(chain->button_count, 3);

    // Grey and check by menu-order index: the state bits only.
    mw_toolbar_item_enable(chain, 1, true);
    EXPECT_EQ(chain->buttons[1]->style, 0u);
    mw_toolbar_item_enable(chain, 3, false);
    EXPECT_EQ(chain->buttons[3]->style, 0x40000u);
    mw_toolbar_item_check(chain, 3, true);
    EXPECT_EQ(chain->buttons[3]->style, 0x50000u);
    mw_toolbar_item_check(chain, 2, false);
    EXPECT_EQ(chain->buttons[2]->style, 0x40000u);
    mw_toolbar_item_enable(chain, 9, true);  // no such item: nothing
    // An empty label keeps the old one; a tooltip replaces it.
    mw_toolbar_item_label_set(chain, 1, "");
    EXPECT_EQ(chain->buttons[1]->label, "label");
    mw_toolbar_item_label_set(chain, 1, "new");
    EXPECT_EQ(chain->buttons[1]->label, "new");
    mw_toolbar_item_tooltip_set(chain, 1, "other tip");
    EXPECT_EQ(chain->buttons[1]->tooltip, "other tip");
    // Picture texts: each given one replaces its own.
    mw_toolbar_item_texts_set(chain, 2, "n.bmp", nullptr, "h.bmp", nullptr);
    EXPECT_EQ(chain->buttons[2]->picture, "n.bmp");
    EXPECT_EQ(chain->buttons[2]->hot_picture, "h.bmp");
    EXPECT_EQ(chain->buttons[2]->disabled_picture, "");
    // Removal by menu-order index.
    mw_toolbar_item_remove(chain, 0);
    order.clear();
    for (const auto& item : chain->buttons) order.push_back(item->command);
    EXPECT_EQ(order, (std::vector<UINT>{101, 103, 102}));
    EXPECT_EQ(chain->separator_count, 0);
    EXPECT_EQ(chain->menu_order.size(), 3u);
    // The chain was never installed, so no menu or driver call deletes it; the test that made it
    // has to.
    mw_toolbar_chain_delete(chain);
}

// A toolbar window: the bar styles and identifier, "Toolbar" for the unnamed
// toolbar, tooltips always and the flat look with the new menu style.
TEST_F(DriverToolbars, AToolbarWindowHasItsStylesIdentifierAndText) {
    start();
    struct Case {
        const char* name;
        int disable_style;
        const char* text;
        bool flat;
    };
    for (const Case& c : std::vector<Case>{{"", 0, "Toolbar", true},
                                           {"Tools", 0, "Tools", true},
                                           {"Tools", 1, "Tools", false}}) {
        sm_prop_set_int(PR_APPLICATION, kDisableNewMenuStyle, c.disable_style);
        SMPiMwToolBar* chain = mw_toolbar_new(nullptr, c.name);
        ASSERT_NE(chain, nullptr);
        // mw_toolbar_new makes the toolbar object and the window follows as a step of its own. The
        // styles checked below are fixed here, so the property has to be set before this call.
        ASSERT_TRUE(mw_toolbar_window_create(chain));
        ASSERT_NE(chain->m_hWnd, nullptr);
        char text[32] = {};
        GetWindowTextA(chain->m_hWnd, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(GetDlgCtrlID(chain->m_hWnd), 0xE800);
        // 0x2000 aligns the bar at the top, 0x0800 gives it a lower border and 0x0004 lets its
        // size change with the layout. The mask leaves other bits open.
        EXPECT_EQ(chain->GetBarStyle() & 0x2804u, 0x2804u) << c.name;
        const auto style = static_cast<DWORD>(GetWindowLongPtrA(chain->m_hWnd, GWL_STYLE));
        // 0x100 is the toolbar style for tooltips and 0x800 the one for the flat look. Only the
        // second follows the menu style.
        EXPECT_NE(style & 0x100u, 0u) << c.name;
        EXPECT_EQ((style & 0x800u) != 0, c.flat) << c.name << c.disable_style;
        mw_toolbar_chain_delete(chain);
    }
}

}  // namespace

namespace {

// One call of the application hook as it came in. The data pointer is kept only for comparison and
// must not be followed, since the toolbar it names may have been deleted by the time it is looked
// at.
struct HookCall {
    int operation;
    int value;
    void* data;
};
std::vector<HookCall> g_hook_calls;
// The answers to operations 3 and 5 are variables, so a test can hold and release the refresh or
// the layout without putting in another hook.
int g_hook_answer_3 = 0;
int g_hook_answer_5 = 0;

// A plain function, as the hook is called without an object; it therefore records into globals.
// Operations other than 3 and 5 are answered with 0, which holds nothing back.
int recording_hook(int operation, int value, void* data) {
    g_hook_calls.push_back({operation, value, data});
    if (operation == 3) return g_hook_answer_3;
    if (operation == 5) return g_hook_answer_5;
    return 0;
}

bool hook_called(int operation, void* data) {
    for (const HookCall& c : g_hook_calls)
        if (c.operation == operation && c.data == data) return true;
    return false;
}

// The application hook hears of toolbar windows made and deleted, of the
// idle pass and of frame layouts, and can hold the layout and the refresh.
TEST_F(DriverToolbars, TheApplicationHookHearsOfToolbarsAndCanHoldLayoutAndRefresh) {
    start();
    // The former hook is kept and put back as the last step, after the deletion of the chain has
    // been recorded as well.
    const AppHook kept = app_hook;
    g_hook_calls.clear();
    g_hook_answer_3 = g_hook_answer_5 = 0;
    app_hook = recording_hook;

    SMPiMwToolBar* chain = mw_toolbar_new(nullptr, "hooked");
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(mw_toolbar_window_create(chain));
    EXPECT_TRUE(hook_called(8, chain)) << "toolbar window made";

    mw_frame_idle();
    EXPECT_TRUE(hook_called(10, nullptr)) << "idle";

    g_hook_calls.clear();
    mw_frame_object().RecalcLayout(TRUE);
    ASSERT_FALSE(g_hook_calls.empty());
    // The question comes before anything else that the layout reports, so it is the first record.
    // The value 1 goes with the TRUE given to RecalcLayout.
    EXPECT_EQ(g_hook_calls[0].operation, 5);
    EXPECT_EQ(g_hook_calls[0].value, 1);
    EXPECT_EQ(g_hook_calls[0].data, nullptr);

    // A non-zero answer to 3 holds the refresh: a changed descriptor stays changed.
    mw_toolbars_install(chain);
    g_hook_answer_3 = 1;
    refresh();
    EXPECT_TRUE(hook_called(3, nullptr));
    EXPECT_EQ(chain->descriptor->changed, 1);
    g_hook_answer_3 = 0;
    refresh();
    EXPECT_EQ(chain->descriptor->changed, 0);

    // A non-zero answer to 5 holds the frame's layout: the MDI client stays
    // where it was put.
    const HWND client = mw_context().mdi_client;
    ASSERT_NE(client, nullptr);
    RECT placed{};
    GetWindowRect(client, &placed);
    // The client is moved to a top edge of 300 in the frame, so a layout that did run would be
    // seen to move it back. Left in its place, a held layout and a finished one would look the
    // same.
    MoveWindow(client, 0, 300, 50, 10, FALSE);  // out of its place
    g_hook_answer_5 = 1;
    mw_frame_object().RecalcLayout(TRUE);
    RECT held{};
    GetWindowRect(client, &held);
    EXPECT_NE(held.top, placed.top) << "no layout while the hook holds it";
    g_hook_answer_5 = 0;
    mw_frame_object().RecalcLayout(TRUE);
    RECT laid{};
    GetWindowRect(client, &laid);
    EXPECT_EQ(laid.top, placed.top) << "laid out again in its place";

    g_hook_calls.clear();
    // The chain is uninstalled before it is deleted, because the driver would otherwise still
    // point to it. The hook stays in place until then to hear of the deletion.
    mw_toolbars_uninstall();
    mw_toolbar_chain_delete(chain);
    EXPECT_TRUE(hook_called(9, chain)) << "toolbar deleted";
    app_hook = kept;
}

}  // namespace

namespace {

// Installing another chain hides the installed one and marks every toolbar
// of the new chain for the next refresh; uninstalling hides it and installs
// none.
TEST_F(DriverToolbars, InstallingAnotherChainHidesTheOldAndMarksTheNewForTheRefresh) {
    start();
    // A null chain starts a new one, and the returned head has to be kept. The next call passes
    // that head with another name, so "two" is added as a second toolbar behind the first.
    SMPiMwToolBar* first = mw_toolbar_sep_add(nullptr, "one", 0, 0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(mw_toolbar_button_add(first, "two", 0, 301, 0, false, false, "", "", "", "", "", ""), nullptr);
    SMPiMwToolBar* two = mw_toolbar_find_in(first, "two");
    ASSERT_NE(two, nullptr);
    SMPiMwToolBar* second = mw_toolbar_button_add(nullptr, "three", 0, 302, 0, false, false, "", "", "", "", "", "");
    ASSERT_NE(second, nullptr);

    mw_toolbars_install(first);
    EXPECT_EQ(mw_toolbars_installed(), first);
    EXPECT_EQ(first->descriptor->changed, 1);
    EXPECT_EQ(two->descriptor->changed, 1);
    // Installing only marks: the buttons count as out of date and both descriptors as changed. No
    // window is looked at until the refresh has done the work.
    EXPECT_FALSE(first->buttons_current);
    refresh();
    EXPECT_TRUE(IsWindowVisible(first->m_hWnd));
    EXPECT_TRUE(IsWindowVisible(two->m_hWnd));
    EXPECT_EQ(first->descriptor->changed, 0);
    EXPECT_TRUE(first->buttons_current);
    EXPECT_EQ(mw_toolbar_find("two"), two);
    EXPECT_EQ(mw_toolbar_find("three"), nullptr) << "not in the installed chain";

    mw_toolbars_install(second);
    EXPECT_EQ(mw_toolbars_installed(), second);
    // The old chain disappears at once, without a refresh, while the new one becomes visible only
    // after the refresh below. In between neither is shown.
    EXPECT_FALSE(IsWindowVisible(first->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(two->m_hWnd));
    EXPECT_EQ(second->descriptor->changed, 1);
    refresh();
    EXPECT_TRUE(IsWindowVisible(second->m_hWnd));

    mw_toolbars_uninstall();
    EXPECT_EQ(mw_toolbars_installed(), nullptr);
    EXPECT_FALSE(IsWindowVisible(second->m_hWnd));
    // Installing and uninstalling do not delete a chain. The first one is still whole after being
    // replaced, and both are deleted here, when neither is installed.
    mw_toolbar_chain_delete(first);
    mw_toolbar_chain_delete(second);
}

// The read-back after a refresh: the dock bar's site, the labels and hidden
// options, and a docked toolbar's rectangle relative to the frame window.
TEST_F(DriverToolbars, TheRefreshReadsThePlacementBackIntoTheDescriptor) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    install("bar");
    int32_t on = 1;
    // The 0x100 bit is added to show that it does not last: the read-back after the refresh stores
    // exactly the site of the dock bar.
    int32_t right = MW_SITE_RIGHT | 0x100;
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_SHOW_LABELS, &on);
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_CURRENT_SITE, &right);
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(mw_toolbar_dock_id(t), AFX_IDW_DOCKBAR_RIGHT);
    const ToolbarDescriptor* d = t->descriptor;
    EXPECT_EQ(d->changed, 0);
    EXPECT_EQ(d->current_site, MW_SITE_RIGHT) << "the site read from the dock bar";
    EXPECT_EQ(d->options, MW_TOOLBAR_LABELS);
    RECT window{}, frame{};
    GetWindowRect(t->m_hWnd, &window);
    GetWindowRect(frame_, &frame);
    // Both rectangles are in screen coordinates, so subtracting the frame's corner gives a
    // position that stays true when the frame is moved.
    EXPECT_EQ(d->rect.left, window.left - frame.left);
    EXPECT_EQ(d->rect.top, window.top - frame.top);
    EXPECT_EQ(d->rect.right, window.right - frame.left);
    EXPECT_EQ(d->rect.bottom, window.bottom - frame.top);

    // The user hides it: hidden on the next read-back, the rectangle kept.
    const RECT kept = d->rect;
    // The window is hidden directly and not through the descriptor, so the refresh meets a state
    // that only the window knows. It adds the hidden option, keeps the labels option and leaves
    // the old rectangle for the next showing.
    ShowWindow(t->m_hWnd, SW_HIDE);
    refresh();
    EXPECT_EQ(d->options, MW_TOOLBAR_LABELS | MW_TOOLBAR_HIDDEN);
    EXPECT_TRUE(EqualRect(&d->rect, &kept));
    int32_t hidden = 0;
    ASSERT_EQ(wc_driver_entry(PI_OP_TOOLBAR_PROP_GET, MW_PR_TOOLBAR_HIDDEN, &hidden), -18);
    EXPECT_EQ(hidden, 1);
}

}  // namespace

namespace {

// A wrap count other than 0 and 1 puts every per-row-th button on a new row
// for a dock layout and leaves the bar style as it was.
TEST_F(DriverToolbars, AWrapCountWrapsTheButtonsOfADockLayout) {
    start();
    SMPiMwToolBar* chain = nullptr;
    // The first round passes a null chain and creates the toolbar; the later ones find it by name.
    // Position k appends each button, so the commands run from 400 to 405 in order.
    for (UINT k = 0; k < 6; ++k) {
        SMPiMwToolBar* got = mw_toolbar_button_add(chain, "wrapped", static_cast<int>(k), 400 + k, 0, false, false, "",
                                                   "", "", "", "", "");
        ASSERT_NE(got, nullptr);
        chain = got;
    }
    mw_toolbars_install(chain);
    refresh();
    ASSERT_EQ(chain->GetCount(), 6);
    const DWORD style_before = chain->GetBarStyle();
    // Gives the indexes of the buttons after which a row ends. The last button counts when it
    // carries the mark too, so 6 buttons in rows of 2 give three ends and not two.
    auto wrapped = [&] {
        std::vector<int> rows;
        for (int i = 0; i < chain->GetCount(); ++i)
            if ((chain->GetButtonStyle(i) & TBBS_WRAPPED) != 0) rows.push_back(i);
        return rows;
    };
    struct Case {
        int wrap_count;
        DWORD mode;
        size_t wrapped;
    };
    for (const Case& c : std::vector<Case>{
             {3, LM_VERTDOCK, 2},              // 3 per column: two ends
             {3, LM_HORZDOCK | LM_HORZ, 3},    // 6 / 3 = 2 per row: three ends
             {4, LM_HORZDOCK | LM_HORZ, 3},    // 6 / 4 rounded up = 2 per row
         }) {
        // The marks of the case before are taken off first; otherwise they would be counted
        // together with those of the new layout.
        for (int i = 0; i < chain->GetCount(); ++i)
            chain->SetButtonStyle(i, chain->GetButtonStyle(i) & ~TBBS_WRAPPED);
        chain->wrap_count = c.wrap_count;
        // The length -1 gives no size of its own, so the layout follows the mode. With a vertical
        // dock the wrap count is the number of buttons per column; with a horizontal one it is the
        // number of rows, from which the buttons per row are worked out.
        chain->CalcDynamicLayout(-1, c.mode);
        EXPECT_EQ(wrapped().size(), c.wrapped) << c.wrap_count << " " << c.mode;
        EXPECT_EQ(chain->GetBarStyle(), style_before);
    }
    chain->wrap_count = 0;
    mw_toolbars_uninstall();
    mw_toolbar_chain_delete(chain);
}

}  // namespace

namespace {

// The idle update puts the dock bar's site into the descriptor's site bits
// 3-7 and keeps the others; a floating toolbar hidden or shown takes its
// floating frame with it.
TEST_F(DriverToolbars, TheIdleUpdateNotesTheDockSiteAndAFloatingFrameFollowsItsToolbar) {
    start();
    menu("bar");
    tool("a", MI_ACTION_BTTN, "A");
    install("bar");
    refresh();
    SMPiMwToolBar* t = toolbar();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(mw_toolbar_dock_id(t), AFX_IDW_DOCKBAR_TOP);
    // The bits 0x100 and 0x3 lie outside bits 3 to 7 and have to survive. The left site is false
    // on purpose, as the toolbar is docked at the top, so the update has something to replace.
    t->descriptor->current_site = MW_SITE_LEFT | 0x100 | 0x3;
    // 0x363 is the number of WM_IDLEUPDATECMDUI. Sent by hand, it updates the descriptor without a
    // refresh, and a second one must change nothing.
    SendMessageA(t->m_hWnd, 0x363, 0, 0);
    EXPECT_EQ(t->descriptor->current_site, MW_SITE_TOP | 0x100 | 0x3);
    SendMessageA(t->m_hWnd, 0x363, 0, 0);
    EXPECT_EQ(t->descriptor->current_site, MW_SITE_TOP | 0x100 | 0x3) << "a site already there stays";

    int32_t site = MW_SITE_FLOAT, x = 200, y = 150;
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_CURRENT_SITE, &site);
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_X_POSITION, &x);
    wc_driver_entry(PI_OP_TOOLBAR_PROP_SET, MW_PR_TOOLBAR_Y_POSITION, &y);
    refresh();
    ASSERT_TRUE(t->IsFloating());
    const HWND floating = GetParent(GetParent(t->m_hWnd));
    ASSERT_TRUE(IsWindowVisible(floating));
    // Only the toolbar's own window is hidden and shown here. The frame around it has to follow,
    // or an empty frame would be left on the screen.
    ShowWindow(t->m_hWnd, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(floating));
    ShowWindow(t->m_hWnd, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(floating));
}

}  // namespace
