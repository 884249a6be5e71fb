// List boxes and combo boxes: selection by mouse and keys, notifications and
// their order, finding, scrolling, the redraw switch, class names, and the
// combo box's list popup in the window tree and the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// Drives the emulated list box and combo box with scripted mouse and key input and with direct
// messages, then checks selection, scrolling, painting and notifications. The parent's window
// procedure logs the notifications in a global list, along with whether the sender's list was open
// at that moment, and tests empty that log just before the step they examine. The fixture resets
// the world and builds a fresh frame for each test, and its helpers create the controls inside
// that frame. Painting is deferred, so tests that look at pixels or at drawn text first let the
// message loop run until it is idle.
struct Note {
    WORD code;
    BOOL dropped;  // CB_GETDROPPEDSTATE of the sender while the note was handled
};
// Global because parent_proc is a plain function that can't reach the fixture. SetUp empties it,
// so notes do not carry over between tests.
std::vector<Note> g_notes;
// A test that sets this hands the brush over: TearDown deletes it, so the test must not.
HBRUSH g_list_brush = nullptr;  // answered to WM_CTLCOLORLISTBOX when set

// Logs control notifications, optionally supplies the list background brush, and leaves the rest
// to the default procedure. A WM_COMMAND from a menu or an accelerator has a zero lparam and is
// not logged.
LRESULT CALLBACK parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && lparam != 0) {
        HWND from = reinterpret_cast<HWND>(lparam);
        // Asks the sender while its notification is still being handled, so the note holds the
        // state at that instant. Asking after the script had run would show only the final state.
        g_notes.push_back({HIWORD(wparam), static_cast<BOOL>(SendMessageA(from, CB_GETDROPPEDSTATE, 0, 0))});
        return 0;
    }
    if (message == WM_CTLCOLORLISTBOX && g_list_brush != nullptr) return reinterpret_cast<LRESULT>(g_list_brush);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Lists : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first, since the class and the frame made below belong to the fresh
        // world.
        winsys_test_reset();
        g_notes.clear();
        g_list_brush = nullptr;
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.lpszClassName = "ListParent";
        // Red shows up in snapshots wherever no control covers the frame, and
        // DroppedListIsInTheTreeAndThePicture relies on it.
        wc.hbrBackground = red_ = CreateSolidBrush(RGB(255, 0, 0));
        ASSERT_NE(RegisterClassA(&wc), 0);
        frame = CreateWindowExA(0, "ListParent", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        // Works off the messages and painting caused by creating the frame, so that a test starts
        // from a quiet state.
        winsys::run_until_idle();
    }
    void TearDown() override {
        if (g_list_brush != nullptr) DeleteObject(g_list_brush);
    }
    // Makes a visible child list with control id 7, passed in the menu parameter as Win32 does for
    // child windows. Style 0 gives a single-selection list without LBS_NOTIFY. The height is a
    // request: without LBS_NOINTEGRALHEIGHT the list shrinks to whole rows.
    HWND list(DWORD style, int height = 200, const std::vector<const char*>& items = {}) {
        HWND h = CreateWindowExA(0, "listbox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 150, height, frame,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
        for (const char* item : items) SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        return h;
    }
    // The height of 200 covers the closed field and the dropped list together, so the box itself
    // comes out lower than that.
    HWND combo(DWORD style, const std::vector<const char*>& items = {}) {
        HWND h = CreateWindowExA(0, "combobox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 20, 20, 150, 200,
                                 frame, reinterpret_cast<HMENU>(9), nullptr, nullptr);
        for (const char* item : items) SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        return h;
    }
    // Adds items "line 0" to "line n-1" with LB_ADDSTRING or CB_ADDSTRING.
    static void add_lines(HWND h, UINT message, int n) {
        for (int i = 0; i < n; ++i) {
            const std::string text = "line " + std::to_string(i);
            SendMessageA(h, message, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    // Gives the middle of a row in the list's client coordinates. The rectangle depends on the
    // current top index, so call this after any scrolling and only click rows that are in view.
    static POINT row_centre(HWND h, int index) {
        RECT r{};
        SendMessageA(h, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // For multiple and extended selection only. A single-selection list answers LB_GETSELCOUNT
    // with LB_ERR, which is negative and no usable vector size.
    static std::vector<int> selected_items(HWND h) {
        std::vector<int> out(static_cast<size_t>(SendMessageA(h, LB_GETSELCOUNT, 0, 0)));
        const LRESULT n = SendMessageA(h, LB_GETSELITEMS, out.size(), reinterpret_cast<LPARAM>(out.data()));
        out.resize(static_cast<size_t>(n));
        return out;
    }
    static std::vector<WORD> codes() {
        std::vector<WORD> out;
        for (const Note& n : g_notes) out.push_back(n.code);
        return out;
    }
    // Finds a combo box's list among the top-level windows, even while it is hidden, and gives
    // null when there is none. It can't tell two combo boxes apart, so tests that loop destroy one
    // before making the next.
    static HWND popup() { return winsys::find(nullptr, "ComboLBox", 0); }
    static std::string class_name(HWND h) {
        char name[32] = {};
        GetClassNameA(h, name, sizeof name);
        return name;
    }

    HWND frame = nullptr;
    HBRUSH red_ = nullptr;
};

// Eight items, indexes 0 to 7, with different first letters, so one typed letter identifies one
// item. The mixed case shows whether matching ignores case.
const std::vector<const char*> kFruit = {"Apple", "banana", "Cherry", "date", "Elder", "fig", "Grape", "honeydew"};

// ---- List boxes ----------------------------------------------------------------------------

TEST_F(Lists, ExtendedSelectionTakesClickShiftClickAndCtrlClick) {
    HWND h = list(LBS_EXTENDEDSEL | LBS_NOTIFY, 200, kFruit);
    winsys::Script s;
    s.click(winsys::Where(h, row_centre(h, 1)))
        .click(winsys::Where(h, row_centre(h, 3)), winsys::Button::left, winsys::kShift)
        .click(winsys::Where(h, row_centre(h, 5)), winsys::Button::left, winsys::kCtrl);
    ASSERT_TRUE(winsys::run_script(s));
    // The plain click selects 1 and makes it the anchor, the Shift click extends the range to 3,
    // and the Ctrl click adds 5 without dropping the others.
    EXPECT_EQ(selected_items(h), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(SendMessageA(h, LB_GETCARETINDEX, 0, 0), 5);
    EXPECT_EQ(GetFocus(), h);
    // A plain click selects one item again.
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(h, row_centre(h, 0)))));
    EXPECT_EQ(selected_items(h), (std::vector<int>{0}));
}

TEST_F(Lists, MultipleSelectionToggles) {
    HWND h = list(LBS_MULTIPLESEL, 200, kFruit);
    winsys::Script s;
    s.click(winsys::Where(h, row_centre(h, 2))).click(winsys::Where(h, row_centre(h, 4))).click(winsys::Where(h, row_centre(h, 2)));
    ASSERT_TRUE(winsys::run_script(s));
    // Item 2 is switched on and off again, which leaves 4. The caret stays on 2, the last item
    // clicked, and the keys below start from there.
    EXPECT_EQ(selected_items(h), (std::vector<int>{4}));
    // Space toggles the caret item; Down moves only the caret.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_DOWN).key(VK_SPACE)));
    // Down takes the caret from 2 to 3 without selecting, then Space switches 3 on beside 4.
    EXPECT_EQ(selected_items(h), (std::vector<int>{3, 4}));
}

TEST_F(Lists, NotifyStyleSendsSelChangeAndDoubleClick) {
    HWND plain = list(0, 200, kFruit);
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(plain, row_centre(plain, 1)))));
    EXPECT_EQ(SendMessageA(plain, LB_GETCURSEL, 0, 0), 1);
    // The focus note comes even without LBS_NOTIFY, but the selection change is not reported.
    EXPECT_EQ(codes(), (std::vector<WORD>{LBN_SETFOCUS}));

    DestroyWindow(plain);
    HWND h = list(LBS_NOTIFY, 200, kFruit);
    // Drops the notes from the first list, including what destroying it while it had the focus may
    // have sent.
    g_notes.clear();
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(h, row_centre(h, 2)))));
    EXPECT_EQ(codes(), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE}));
    g_notes.clear();
    // A click on the selected item changes nothing; a double click notifies.
    ASSERT_TRUE(winsys::run_script(winsys::Script().double_click(winsys::Where(h, row_centre(h, 2)))));
    // The list already has the focus and item 2 is already selected, so neither LBN_SETFOCUS nor
    // LBN_SELCHANGE comes again.
    EXPECT_EQ(codes(), (std::vector<WORD>{LBN_DBLCLK}));
    // Selecting by a message does not notify.
    g_notes.clear();
    SendMessageA(h, LB_SETCURSEL, 4, 0);
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(Lists, KeysMoveTheSelection) {
    HWND h = list(LBS_NOTIFY, 200, kFruit);
    SetFocus(h);
    SendMessageA(h, LB_SETCURSEL, 1, 0);
    // Setting the focus has just sent a note, which must not be counted with those from the keys.
    g_notes.clear();
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_DOWN)));
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(codes(), (std::vector<WORD>{LBN_SELCHANGE}));
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_END)));
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 7);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_UP).key(VK_HOME)));
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 0);
    // A letter goes to the next item beginning with it.
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("g")));
    // "g" is typed with "Apple" selected at 0 and finds "Grape" at 6, so the match ignores case.
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 6);
}

TEST_F(Lists, ShiftArrowsExtendAnExtendedSelection) {
    HWND h = list(LBS_EXTENDEDSEL, 200, kFruit);
    SetFocus(h);
    // Selecting item 2 by message also sets where the Shift range starts: two steps down give 2 to
    // 4. The plain Down afterwards goes on from the caret at 4 to 5 and drops the range.
    SendMessageA(h, LB_SETSEL, TRUE, 2);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_DOWN, winsys::kShift).key(VK_DOWN, winsys::kShift)));
    EXPECT_EQ(selected_items(h), (std::vector<int>{2, 3, 4}));
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_DOWN)));
    EXPECT_EQ(selected_items(h), (std::vector<int>{5}));
}

TEST_F(Lists, FindingIgnoresCase) {
    HWND h = list(0, 200, {"Banana", "Apple", "apricot", "apple"});
    struct Case {
        UINT message;
        int start;
        const char* text;
        LRESULT found;
    };
    // The start index names the item before the first one searched, and -1 starts at the top. From
    // 1, "ap" finds "apricot" at 2. From 3, the last item, the search wraps round and finds
    // "Apple" at 1. LB_FINDSTRING matches a beginning, while the exact form needs the whole text,
    // so "app" finds nothing.
    const Case cases[] = {
        {LB_FINDSTRING, -1, "ap", 1},       {LB_FINDSTRING, 1, "ap", 2},       {LB_FINDSTRING, 3, "ap", 1},
        {LB_FINDSTRING, -1, "x", LB_ERR},   {LB_FINDSTRINGEXACT, -1, "APPLE", 1},
        {LB_FINDSTRINGEXACT, 1, "apple", 3}, {LB_FINDSTRINGEXACT, -1, "app", LB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(h, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.found)
            << c.text << " from " << c.start;
}

TEST_F(Lists, ItemsAddInsertDeleteAndSort) {
    HWND sorted = list(LBS_SORT, 200, {"pear", "Apple", "fig"});
    char text[16] = {};
    SendMessageA(sorted, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Apple");
    SendMessageA(sorted, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "pear");

    HWND h = list(0, 200, {"a", "b", "c"});
    SendMessageA(h, LB_SETCURSEL, 1, 0);
    // The items become z, a, b, c, so the selected "b" goes from index 1 to 2.
    EXPECT_EQ(SendMessageA(h, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("z")), 0);
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), 2);  // "b" moved down with its selection
    // Four items are present, so index 9 lies past the end and nothing is inserted.
    EXPECT_EQ(SendMessageA(h, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("y")), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_SETITEMDATA, 3, 42), LB_OKAY);
    // Removes the selected "b" and returns the number of items left. The selection goes with it,
    // and "c" moves from 3 to 2 together with its item data of 42.
    EXPECT_EQ(SendMessageA(h, LB_DELETESTRING, 2, 0), 3);
    EXPECT_EQ(SendMessageA(h, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_GETITEMDATA, 2, 0), 42);
    EXPECT_EQ(SendMessageA(h, LB_GETTEXTLEN, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(h, LB_GETSELCOUNT, 0, 0), LB_ERR);  // single selection
    SendMessageA(h, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(h, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(Lists, TopIndexAndItemRectsAgree) {
    HWND h = list(WS_VSCROLL, 100);
    add_lines(h, LB_ADDSTRING, 30);
    const int row = static_cast<int>(SendMessageA(h, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(row, 0);
    EXPECT_EQ(SendMessageA(h, LB_SETTOPINDEX, 12, 0), LB_OKAY);
    EXPECT_EQ(SendMessageA(h, LB_GETTOPINDEX, 0, 0), 12);
    RECT r{};
    SendMessageA(h, LB_GETITEMRECT, 12, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, row);
    SendMessageA(h, LB_GETITEMRECT, 14, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 2 * row);
    // The point is packed with x in the low word and y in the high word. A y of row + 1 falls in
    // the second visible row, which is 13 when the top is 12.
    EXPECT_EQ(SendMessageA(h, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, static_cast<WORD>(row + 1))), 13);
    // The scroll bar follows the top row; scrolling by it moves the rows.
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 12);
    SendMessageA(h, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageA(h, LB_GETTOPINDEX, 0, 0), 13);
    // The top stops where the last row is shown at the bottom.
    SendMessageA(h, LB_SETTOPINDEX, 29, 0);
    RECT c{};
    GetClientRect(h, &c);
    // With six rows in view, for example, the top would stop at 30 - 6 = 24. The division leaves
    // no remainder because this list has an integral height.
    EXPECT_EQ(SendMessageA(h, LB_GETTOPINDEX, 0, 0), 30 - c.bottom / row);
}

TEST_F(Lists, IntegralHeightUnlessAskedNot) {
    HWND fitted = list(0, 103);
    HWND kept = list(LBS_NOINTEGRALHEIGHT, 103);
    const int row = static_cast<int>(SendMessageA(fitted, LB_GETITEMHEIGHT, 0, 0));
    // If 103 were a whole number of rows, both lists would keep their height and the test would
    // prove nothing.
    ASSERT_NE(103 % row, 0) << "the test needs a height that is no whole number of rows";
    RECT r{};
    GetClientRect(fitted, &r);
    EXPECT_EQ(r.bottom % row, 0);
    EXPECT_LT(r.bottom, 103);
    GetWindowRect(kept, &r);
    // This compares the window's outer height, since LBS_NOINTEGRALHEIGHT promises that the
    // requested size is kept.
    EXPECT_EQ(r.bottom - r.top, 103);
}

TEST_F(Lists, RedrawOffPaintsNothingUntilOn) {
    HWND h = list(WS_VSCROLL | LBS_NOTIFY, 100);
    // Lets the empty list finish its first painting before the logs are cleared, so that it can't
    // be mistaken for painting done while redraw is off.
    winsys::run_until_idle();
    winsys::spy_clear();
    winsys::mark();
    SendMessageA(h, WM_SETREDRAW, FALSE, 0);
    add_lines(h, LB_ADDSTRING, 100);
    winsys::run_until_idle();
    EXPECT_FALSE(winsys_spy_in_order(h, {"WM_PAINT"}));
    EXPECT_TRUE(winsys::paint_log(h).empty());
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    // Switching redraw back on must bring the picture and the scroll range up to date without a
    // further message from the test.
    SendMessageA(h, WM_SETREDRAW, TRUE, 0);
    winsys::run_until_idle();
    EXPECT_TRUE(winsys_spy_in_order(h, {"WM_PAINT"}));
    EXPECT_TRUE(winsys::drew_text(h, "line 0"));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    GetScrollInfo(h, SB_VERT, &si);
    // The range runs over item indexes, so 100 items end at 99.
    EXPECT_EQ(si.nMax, 99);
}

TEST_F(Lists, PaintsWithTheParentsBrushAndHighlightsTheSelection) {
    // Set before the list exists, so that its first painting already gets this brush from
    // parent_proc.
    g_list_brush = CreateSolidBrush(RGB(0, 128, 0));
    HWND h = list(LBS_NOINTEGRALHEIGHT, 100, {"one", "two"});
    SendMessageA(h, LB_SETCURSEL, 1, 0);
    winsys::run_until_idle();
    const POINT second = row_centre(h, 1);
    // This point lies below the two rows, where only the background brush has painted.
    // LBS_NOINTEGRALHEIGHT keeps the list high enough to contain it.
    EXPECT_EQ(winsys::fill_at(h, {2, 90}), RGB(0, 128, 0));
    EXPECT_EQ(winsys::fill_at(h, second), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(winsys::drew_text(h, "one"));
    // The fills checked above come from the paint record; this reads the resulting picture.
    EXPECT_EQ(winsys::snapshot(h).pixel(140, 90), RGB(0, 128, 0));
}

TEST_F(Lists, ClassNamesAndSubclassing) {
    HWND h = list(0, 100, {"x"});
    // The list was created as "listbox" but reports the name in its registered spelling.
    EXPECT_EQ(class_name(h), "ListBox");
    HWND c = combo(CBS_DROPDOWNLIST, {"x"});
    EXPECT_EQ(class_name(c), "ComboBox");
    // The popup is created with the combo box, so it is found although the list has not been
    // opened.
    EXPECT_EQ(class_name(popup()), "ComboLBox");
    WNDCLASSA info{};
    EXPECT_TRUE(GetClassInfoA(nullptr, "LISTBOX", &info));
    EXPECT_TRUE(GetClassInfoA(nullptr, "combolbox", &info));

    // A subclass sees the list's messages first and passes them on.
    static WNDPROC old = nullptr;
    static int counted = 0;
    counted = 0;
    // The unary plus turns the lambda into a plain function pointer, which the cast to LONG_PTR
    // needs. The previous procedure is returned and must be kept, since the subclass forwards to
    // it.
    old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == LB_ADDSTRING) ++counted;
            return CallWindowProcA(old, w, m, wp, lp);
        })));
    ASSERT_NE(old, nullptr);
    SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("y"));
    EXPECT_EQ(counted, 1);
    // "x" and "y" make 2, so the message also reached the original procedure.
    EXPECT_EQ(SendMessageA(h, LB_GETCOUNT, 0, 0), 2);
}

// ---- Combo boxes ---------------------------------------------------------------------------

TEST_F(Lists, ChoosingFromTheDroppedListNotifiesInOrder) {
    HWND c = combo(CBS_DROPDOWNLIST, kFruit);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_TRUE(SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0));
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    HWND l = popup();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(IsWindowVisible(l));
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(l, row_centre(l, 2)))));
    // The entries are read by index below, so the test has to stop here if the number is wrong.
    ASSERT_EQ(g_notes.size(), 4u);
    EXPECT_EQ(codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_TRUE(g_notes[2].dropped);   // the choice is read while the list is open
    EXPECT_FALSE(g_notes[3].dropped);  // and it is closed at CBN_CLOSEUP
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(IsWindowVisible(l));
    char text[16] = {};
    // A drop-down list has no edit part, so its window text is that of the chosen item.
    GetWindowTextA(c, text, sizeof text);
    EXPECT_STREQ(text, "Cherry");
}

TEST_F(Lists, CancellingKeepsTheSelection) {
    struct Case {
        const char* name;
        winsys::Script script;
        std::vector<WORD> notes;
    };
    // Lies clear of the combo box and its list, and serves as both the place to click and the
    // window that takes the focus.
    HWND other = CreateWindowExA(0, "ListParent", "", WS_CHILD | WS_VISIBLE, 300, 300, 50, 50, frame, nullptr, nullptr,
                                 nullptr);
    std::vector<Case> cases;
    const std::vector<WORD> cancel = {CBN_SELENDCANCEL, CBN_CLOSEUP};
    cases.push_back({"escape", winsys::Script().key(VK_DOWN).key(VK_ESCAPE), cancel});
    cases.push_back({"click elsewhere", winsys::Script().key(VK_DOWN).click(winsys::Where(other)), cancel});
    // The focus is moved by a callback inside the script, while the list is open. The list must be
    // cancelled and closed before the box reports that it lost the focus.
    cases.push_back({"focus leaving", winsys::Script().key(VK_DOWN).check([other] { SetFocus(other); }),
                     {CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}});
    for (Case& k : cases) {
        HWND c = combo(CBS_DROPDOWNLIST, kFruit);
        SendMessageA(c, CB_SETCURSEL, 1, 0);
        SetFocus(c);
        SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
        // Removes the notes from taking the focus and opening the list, so that index 0 below is
        // the cancel note.
        g_notes.clear();
        ASSERT_TRUE(winsys::run_script(k.script)) << k.name;
        EXPECT_EQ(codes(), k.notes) << k.name;
        ASSERT_GE(g_notes.size(), 2u) << k.name;
        EXPECT_TRUE(g_notes[0].dropped) << k.name;
        // The Down key had moved the highlight to 2 in the open list, and cancelling must bring
        // back 1.
        EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1) << k.name;
        EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0)) << k.name;
        // Destroying the box must take its popup along. Otherwise popup() could find the old list
        // in the next round.
        DestroyWindow(c);
        EXPECT_EQ(popup(), nullptr) << k.name;
    }
}

TEST_F(Lists, KeysOpenTheList) {
    struct Case {
        const char* name;
        int vk;
        unsigned mods;
    };
    const Case cases[] = {{"F4", VK_F4, 0}, {"Alt+Down", VK_DOWN, winsys::kAlt}};
    for (const Case& k : cases) {
        HWND c = combo(CBS_DROPDOWNLIST, kFruit);
        SetFocus(c);
        g_notes.clear();
        ASSERT_TRUE(winsys::run_script(winsys::Script().key(k.vk, k.mods))) << k.name;
        EXPECT_EQ(codes(), (std::vector<WORD>{CBN_DROPDOWN})) << k.name;
        EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0)) << k.name;
        // Down and Enter choose the next item.
        ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_DOWN).key(VK_DOWN).key(VK_RETURN))) << k.name;
        // Nothing is selected at first, so the first Down reaches item 0 and the second item 1,
        // which Enter accepts.
        EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1) << k.name;
        EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0)) << k.name;
        DestroyWindow(c);
    }
}

TEST_F(Lists, ClosedBoxTakesLettersAndArrows) {
    HWND c = combo(CBS_DROPDOWNLIST, {"apple", "Banana", "berry", "cherry"});
    SetFocus(c);
    g_notes.clear();
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("b")));
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
    // A closed box reports a change and its acceptance together, without the notes for opening and
    // closing a list.
    EXPECT_EQ(codes(), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELENDOK}));
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("b")));
    // The search goes on from the current item, so a second "b" moves from "Banana" at 1 to
    // "berry" at 2.
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_DOWN)));
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 3);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(Lists, ClickingTheBoxOpensAndAReleaseOnAnItemChooses) {
    HWND c = combo(CBS_DROPDOWNLIST, kFruit);
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(c))));
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));  // released on the box: the list stays
    EXPECT_EQ(GetFocus(), c);
    // One popup serves both openings below, so the handle is fetched once. Its row positions can
    // be asked for even while it is hidden.
    HWND l = popup();
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(l, row_centre(l, 4)))));
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 4);
    // Pressed on the box, dragged and released on an item.
    ASSERT_TRUE(winsys::run_script(winsys::Script()
                                       .press(winsys::Where(c))
                                       .move_mouse(winsys::Where(l, row_centre(l, 1)))
                                       .release(winsys::Where(l, row_centre(l, 1)))));
    // The press opens the list and the release over row 1 chooses it, so one movement without a
    // second click is enough.
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(Lists, DroppedListIsInTheTreeAndThePicture) {
    HWND c = combo(CBS_DROPDOWNLIST, kFruit);
    winsys::run_until_idle();
    RECT box{};
    GetWindowRect(c, &box);
    // In screen coordinates this point shows the parent while the list is closed and the list
    // while it is open, so one pixel tells the two apart.
    const int x = box.left + 20, y = box.bottom + 5;  // just below the box
    // Takes a new snapshot on each call, so its result reflects what has been painted by then.
    const auto at = [&] {
        const winsys::Image desk = winsys::snapshot();
        return desk.pixel(x, y);
    };
    EXPECT_EQ(at(), RGB(255, 0, 0));  // the parent's background while closed
    // Cuts the popup's line out of the tree text, so that words from other windows' lines can't
    // satisfy the checks. Without a popup the line is empty and the searches fail.
    const auto popup_line = [] {
        const std::string tree = winsys::tree();
        const size_t at = tree.find("ComboLBox");
        return at == std::string::npos ? std::string() : tree.substr(at, tree.find('\n', at) - at);
    };
    EXPECT_NE(popup_line().find("hidden"), std::string::npos) << popup_line();
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    // The opened list has to paint before its pixels and text can be checked.
    winsys::run_until_idle();
    EXPECT_NE(popup_line().find("WS_POPUP"), std::string::npos) << popup_line();
    EXPECT_NE(popup_line().find("visible"), std::string::npos) << popup_line();
    RECT dropped{};
    SendMessageA(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    RECT shown{};
    GetWindowRect(popup(), &shown);
    EXPECT_TRUE(EqualRect(&dropped, &shown));
    EXPECT_EQ(shown.top, box.bottom);
    EXPECT_EQ(at(), GetSysColor(COLOR_WINDOW));
    EXPECT_TRUE(winsys::drew_text(popup(), "Apple"));
    SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
    winsys::run_until_idle();
    // Closing must also make the parent repaint the area that the list covered.
    EXPECT_EQ(at(), RGB(255, 0, 0));
}

TEST_F(Lists, ComboHeightIsTheFieldsAndTheRestIsTheLists) {
    HWND c = combo(CBS_DROPDOWNLIST, kFruit);
    // Index -1 asks for the height of the selection field instead of a list row.
    const int row = static_cast<int>(SendMessageA(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    RECT r{};
    GetWindowRect(c, &r);
    const int field = r.bottom - r.top;
    EXPECT_GT(field, row);
    EXPECT_LT(field, 200);
    // A new height sizes the dropped list: rows of the list plus its border.
    SetWindowPos(c, nullptr, 0, 0, 150, field + 3 * row + 2, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(c, &r);
    // Resizing leaves the closed box at its own height; the extra height goes to the dropped list.
    EXPECT_EQ(r.bottom - r.top, field);
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    RECT lc{};
    GetClientRect(popup(), &lc);
    // Of the 3 * row + 2 given beyond the field, 2 pixels go to the list's border, which leaves
    // three rows.
    EXPECT_EQ(lc.bottom, 3 * row);
    EXPECT_EQ(SendMessageA(c, CB_GETDROPPEDWIDTH, 0, 0), 150);
}

TEST_F(Lists, ComboFindsExactIgnoringCaseAndTakesItsText) {
    HWND c = combo(CBS_DROPDOWNLIST, {"one", "Two", "two", "three"});
    EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("TWO")), 1);
    // The search begins after index 1, so it passes over "Two" and finds "two" at 2.
    EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, 1, reinterpret_cast<LPARAM>("TWO")), 2);
    EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, 2, reinterpret_cast<LPARAM>("tw")), CB_ERR);
    EXPECT_EQ(SendMessageA(c, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("th")), 3);
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 3, 0), 3);
    char text[16] = {};
    EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "three");
    EXPECT_EQ(GetWindowTextLengthA(c), 5);
    EXPECT_EQ(SendMessageA(c, CB_SETEDITSEL, 0, MAKELPARAM(0, 2)), CB_ERR);  // no edit part
    // Like the list box message, this returns the number of items left.
    EXPECT_EQ(SendMessageA(c, CB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 3);
}

TEST_F(Lists, DropDownBoxHasAnEditPart) {
    HWND c = combo(CBS_DROPDOWN | CBS_AUTOHSCROLL, kFruit);
    // The edit part is found as the driver's combo-box set-up finds it: the first child
    // whose class name begins with "Edit".
    HWND edit = nullptr;
    EnumChildWindows(
        c,
        [](HWND child, LPARAM out) -> BOOL {
            // Room for four characters and the terminator: a longer class name is cut, so
            // comparing with "Edit" tests only its beginning.
            char name[5] = {};
            GetClassNameA(child, name, sizeof name);
            if (std::string(name) != "Edit") return TRUE;
            *reinterpret_cast<HWND*>(out) = child;
            // Returning FALSE ends the enumeration, which keeps the first match from being
            // overwritten by a later one.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&edit));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(class_name(edit), "Edit");
    SetFocus(c);
    // The combo box passes the focus on to its edit part.
    EXPECT_EQ(GetFocus(), edit);
    g_notes.clear();
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("xy")));
    // Each typed character sends its own pair, the update before the change, so two characters
    // give four notes.
    EXPECT_EQ(codes(), (std::vector<WORD>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
    char text[16] = {};
    GetWindowTextA(c, text, sizeof text);
    EXPECT_STREQ(text, "xy");
    EXPECT_EQ(SendMessageA(c, CB_SETEDITSEL, 0, MAKELPARAM(0, 1)), TRUE);
    // Starts at 9 so that the 0 and 1 expected below must have been written by the call.
    DWORD start = 9, end = 9;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 1u);
    EXPECT_EQ(SendMessageA(c, CB_GETEDITSEL, 0, 0), MAKELRESULT(0, 1));

    // Choosing from the list writes the item into the edit part, without edit notes.
    g_notes.clear();
    // No item is selected at this point, so the first Down in the opened list lands on "Apple" at
    // 0.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_F4).key(VK_DOWN).key(VK_RETURN)));
    EXPECT_EQ(codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    GetWindowTextA(c, text, sizeof text);
    EXPECT_STREQ(text, "Apple");
    EXPECT_EQ(GetFocus(), edit);
    // The button opens the list; a click elsewhere in the frame cancels it.
    RECT box{};
    GetClientRect(c, &box);
    g_notes.clear();
    // The button sits at the right end of the box, so the click goes 5 pixels in from that edge at
    // half height.
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(c, POINT{box.right - 5, box.bottom / 2}))));
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(frame, POINT{400, 300}))));
    EXPECT_EQ(codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(Lists, ListBoxScrollBarFollowsTheMouse) {
    HWND h = list(WS_VSCROLL, 100);
    add_lines(h, LB_ADDSTRING, 40);
    RECT w{}, c{};
    GetWindowRect(h, &w);
    GetClientRect(h, &c);
    // A point of 4 pixels in from the bottom right corner falls on the arrow at the lower end of
    // the bar. Each click scrolls one row, so two clicks give a top index of 2.
    const POINT arrow{w.right - 4, w.bottom - 4};  // the down arrow, in screen coordinates
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(arrow).click(arrow)));
    EXPECT_EQ(SendMessageA(h, LB_GETTOPINDEX, 0, 0), 2);
}

TEST_F(Lists, DroppedListScrollsByItsBarAndStaysOpen) {
    HWND c = combo(CBS_DROPDOWNLIST);
    add_lines(c, CB_ADDSTRING, 40);
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    HWND l = popup();
    RECT w{};
    GetWindowRect(l, &w);
    const POINT arrow{w.right - 4, w.bottom - 4};
    g_notes.clear();
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(arrow)));
    EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    // The open list must still hold the mouse capture once its scroll bar has been used.
    EXPECT_EQ(GetCapture(), l);
    EXPECT_TRUE(g_notes.empty());
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(l, row_centre(l, 1)))));
    // After one step of scrolling, row 1 is the top row, and clicking it still makes a choice.
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(Lists, ScrollingLessThanAPageRepaintsOnlyTheUncoveredRows) {
    HWND h = list(WS_VSCROLL, 100);
    add_lines(h, LB_ADDSTRING, 40);
    // Finishes the first painting, so that the update region below contains only what the scroll
    // adds.
    winsys::run_until_idle();
    const int row = static_cast<int>(SendMessageA(h, LB_GETITEMHEIGHT, 0, 0));
    RECT c{};
    GetClientRect(h, &c);
    SendMessageA(h, LB_SETTOPINDEX, 2, 0);
    RECT update{};
    // Read before the loop runs again, because painting empties the update region.
    ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
    // Moving the top from 0 to 2 shifts the picture up by two rows, and only the strip uncovered
    // at the bottom needs drawing.
    EXPECT_EQ(update.top, c.bottom - 2 * row);
    EXPECT_EQ(update.bottom, c.bottom);
    winsys::run_until_idle();
    // The last visible row is the top index plus the rows in view, less one: with six rows in view
    // it would be 2 + 6 - 1 = 7.
    EXPECT_TRUE(winsys::drew_text(h, "line " + std::to_string(2 + c.bottom / row - 1)));
    EXPECT_FALSE(winsys::drew_text(h, "line 2"));  // moved, not drawn again
    // A page or more repaints the whole list.
    SendMessageA(h, LB_SETTOPINDEX, 20, 0);
    ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
    // From 2 to 20 no row stays in view, so nothing can be moved and the update starts at the top.
    EXPECT_EQ(update.top, 0);
}

TEST_F(Lists, WheelScrollsTheDroppedList) {
    HWND c = combo(CBS_DROPDOWNLIST);
    add_lines(c, CB_ADDSTRING, 40);
    SetFocus(c);
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(winsys::run_script(winsys::Script().wheel(winsys::Where(popup()), -1)));
    // One notch towards the user scrolls three rows.
    EXPECT_EQ(SendMessageA(popup(), LB_GETTOPINDEX, 0, 0), 3);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(Lists, AParentClosingTheListOnSelEndOkKeepsTheChoice) {
    HWND c = combo(CBS_DROPDOWNLIST, kFruit);
    // Static so that the lambda below, which must not capture anything, can reach the box.
    static HWND closing = nullptr;
    closing = c;
    SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The close is requested before parent_proc logs CBN_SELENDOK. A CBN_CLOSEUP sent from
        // inside this request would be logged first, so the order expected below holds only if the
        // box sends it after this handler returns.
        if (m == WM_COMMAND && HIWORD(wp) == CBN_SELENDOK) SendMessageA(closing, CB_SHOWDROPDOWN, FALSE, 0);
        return parent_proc(w, m, wp, lp);
    }));
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(popup(), row_centre(popup(), 3)))));
    EXPECT_EQ(codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    // The early close must count as accepting the item: no cancel note appears, and the choice of
    // 3 stays.
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 3);
    // Hiding the box closes its list.
    SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
    g_notes.clear();
    ShowWindow(c, SW_HIDE);
    EXPECT_EQ(codes(), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_FALSE(IsWindowVisible(popup()));
}

TEST_F(Lists, HorizontalExtentAndBarsThatStay) {
    HWND h = list(WS_HSCROLL | WS_VSCROLL | LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT, 100, {"short"});
    // Too few items to scroll: the bars stay, disabled.
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(winsys::scroll_bar_disabled(h, SB_VERT));
    EXPECT_TRUE(winsys::scroll_bar_disabled(h, SB_HORZ));
    SendMessageA(h, LB_SETHORIZONTALEXTENT, 400, 0);
    EXPECT_EQ(SendMessageA(h, LB_GETHORIZONTALEXTENT, 0, 0), 400);
    // An extent of 400 is wider than the list's 150 pixels, so there is now something to scroll.
    EXPECT_FALSE(winsys::scroll_bar_disabled(h, SB_HORZ));
    // A thumb position moves the text left by that many pixels.
    SendMessageA(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
    EXPECT_EQ(GetScrollPos(h, SB_HORZ), 50);
    winsys::run_until_idle();
    // 1000 can't be a real position here, so it stays visible in the failure message if the text
    // was never drawn. If it was drawn more than once, the last drawing counts.
    int text_x = 1000;
    for (const winsys::PaintCall& call : winsys::paint_log(h))
        if (call.what == "text" && call.text == "short") text_x = call.at.x;
    // Unscrolled, the text starts 2 pixels in, so scrolling by 50 puts it at -48.
    EXPECT_EQ(text_x, 2 - 50);

    HWND plain = list(WS_VSCROLL, 100, {"short"});
    // Without LBS_DISABLENOSCROLL the style bit itself is taken away while the single item fits,
    // although the list was created with it.
    EXPECT_FALSE(GetWindowLongA(plain, GWL_STYLE) & WS_VSCROLL);  // hidden until the items scroll
}

}  // namespace
