// Input: keys through TranslateMessage, pointer routing, double clicks,
// context menus and the wheel, capture and cursor clipping, the cursor,
// focus and activation, and the caret.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/winsys_harness.h"

namespace {

// Scripted keys, clicks, wheel turns and application switches are played to windows, and the tests
// check which messages arrive and what becomes of focus, capture, cursor and caret. The window
// procedure input_proc appends input messages other than plain mouse moves to the global g_seen,
// with the modifier keys as they stood at that moment. Input::run clears that list, plays a script
// and returns what was recorded. These records hold no window handle, so tests that care who
// received a message read the harness's spy log instead, usually after clearing it. SetUp must run
// first, as it registers the classes and opens the frame that is the default parent.
struct Seen {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool shift_down;  // GetKeyState(VK_SHIFT) while the message was handled
    bool ctrl_down;   // GetKeyState(VK_CONTROL) likewise
};
// Global because the window procedure has no link to the test object. It outlives a single test,
// so both SetUp and run clear it.
std::vector<Seen> g_seen;
bool g_set_wait_cursor = false;  // answer WM_SETCURSOR with the wait cursor

// The ranges also take in WM_MOUSEMOVE and WM_NCMOUSEMOVE; input_proc leaves those two out itself.
bool is_input(UINT m) {
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_CONTEXTMENU ||
           m == WM_SETCURSOR || m == WM_MOUSEACTIVATE || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

LRESULT CALLBACK input_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Recording comes before the early returns below, so a WM_SETCURSOR answered there is still
    // recorded. GetKeyState is negative while a key is down.
    if (is_input(message) && message != WM_MOUSEMOVE && message != WM_NCMOUSEMOVE)
        g_seen.push_back({message, wparam, lparam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0});
    // Tests steer hit testing through window properties, where only the presence of a non-null
    // value counts. HTTRANSPARENT sends the pointer on to the window beneath, HTNOWHERE denies
    // that anything is there.
    if (message == WM_NCHITTEST && GetPropA(hwnd, "transparent") != nullptr) return HTTRANSPARENT;
    if (message == WM_NCHITTEST && GetPropA(hwnd, "nowhere") != nullptr) return HTNOWHERE;
    if (message == WM_SETCURSOR && g_set_wait_cursor) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        // TRUE ends the handling here, so DefWindowProcA never gets to set the class cursor.
        return TRUE;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        g_seen.clear();
        g_set_wait_cursor = false;
        WNDCLASSA wc{};
        wc.lpfnWndProc = input_proc;
        wc.lpszClassName = "In";
        ASSERT_NE(RegisterClassA(&wc), 0);
        // The style and the I-beam cursor are added only after "In" is registered, so "In" has
        // neither and "InDbl" has both.
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = "InDbl";
        wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
        ASSERT_NE(RegisterClassA(&wc), 0);
        frame = CreateWindowExA(0, "In", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
    }
    // The rectangle gives edges in the parent's client area, not a size: {150, 0, 250, 100} makes
    // a window 100 wide. A null parent means the frame, so SetUp must have created it.
    HWND child(const char* cls, RECT r, HWND parent = nullptr, DWORD style = WS_CHILD | WS_VISIBLE) {
        return CreateWindowExA(0, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               parent != nullptr ? parent : frame, nullptr, nullptr, nullptr);
    }
    // Runs the steps and gives the input messages the windows handled, in order.
    std::vector<Seen> run(const winsys::Script& script) {
        // Drops what the test's own preparation caused, such as messages from an earlier run.
        g_seen.clear();
        EXPECT_TRUE(winsys::run_script(script));
        return g_seen;
    }
    static std::string names(const std::vector<Seen>& seen) {
        std::string out;
        for (const Seen& s : seen) out += winsys::message_name(s.message) + " ";
        return out;
    }
    HWND frame = nullptr;
};

// Keeps the keyboard range, which includes the WM_CHAR and WM_SYS forms, and drops the mouse and
// cursor messages that g_seen may also hold.
std::vector<Seen> keys_only(const std::vector<Seen>& all) {
    std::vector<Seen> out;
    for (const Seen& s : all)
        if (s.message >= WM_KEYFIRST && s.message <= WM_KEYLAST) out.push_back(s);
    return out;
}

struct KeyCase {
    const char* what;
    winsys::Script script;
    // Message and wParam in order of arrival: a virtual key for key messages, a character code for
    // WM_CHAR and WM_SYSCHAR.
    std::vector<std::pair<UINT, WPARAM>> want;
};

TEST_F(Input, KeysReachTheFocusWindowThroughTranslateMessage) {
    HWND edit = child("In", {10, 10, 100, 40});
    SetFocus(edit);
    // Typing "A" or "!" brings its own Shift press and release around the key. A character comes
    // between its key's press and release, because TranslateMessage makes it from the press.
    // Ctrl+A gives control code 1, while Delete and F10 give no character at all.
    const KeyCase cases[] = {
        {"a", winsys::Script().type("a"), {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
        {"A", winsys::Script().type("A"),
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_SHIFT}}},
        {"!", winsys::Script().type("!"),
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, '1'}, {WM_CHAR, '!'}, {WM_KEYUP, '1'}, {WM_KEYUP, VK_SHIFT}}},
        {"Ctrl+A", winsys::Script().key('A', winsys::kCtrl),
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 1}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_CONTROL}}},
        {"Enter", winsys::Script().key(VK_RETURN), {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN}}},
        {"Tab", winsys::Script().key(VK_TAB), {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}, {WM_KEYUP, VK_TAB}}},
        {"Backspace", winsys::Script().key(VK_BACK), {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYUP, VK_BACK}}},
        {"Escape", winsys::Script().key(VK_ESCAPE), {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}, {WM_KEYUP, VK_ESCAPE}}},
        {"Delete", winsys::Script().key(VK_DELETE), {{WM_KEYDOWN, VK_DELETE}, {WM_KEYUP, VK_DELETE}}},
        {"Alt+F", winsys::Script().key('F', winsys::kAlt),
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_SYSCHAR, 'f'}, {WM_SYSKEYUP, 'F'}, {WM_SYSKEYUP, VK_MENU}}},
        {"F10", winsys::Script().key(VK_F10), {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Seen> seen = keys_only(run(c.script));
        // Fatal on a different length, because the loop indexes both lists with the same i.
        ASSERT_EQ(seen.size(), c.want.size()) << names(seen);
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].message, c.want[i].first) << i;
            EXPECT_EQ(seen[i].wparam, c.want[i].second) << i;
            const uint32_t lp = static_cast<uint32_t>(seen[i].lparam);
            if (seen[i].message == WM_KEYUP || seen[i].message == WM_SYSKEYUP) {
                // Bits 30 and 31 are both set on a release: the key was down before, and it is now
                // going up.
                EXPECT_EQ(lp & 0xC0000000u, 0xC0000000u) << i;
            }
            if (seen[i].message == WM_SYSKEYDOWN && seen[i].wparam == 'F') {
                // Bit 29 says that Alt is held. F10 also arrives as a system key but without Alt,
                // so its bit must be clear.
                EXPECT_NE(lp & (1u << 29), 0u);
            }
            if (seen[i].wparam == VK_F10) {
                EXPECT_EQ(lp & (1u << 29), 0u);
            }
        }
    }
}

TEST_F(Input, ShiftIsDownOnlyWhileItsKeysAreHandled) {
    HWND edit = child("In", {10, 10, 100, 40});
    SetFocus(edit);
    std::vector<Seen> seen = keys_only(run(winsys::Script().type("A")));
    // The five are Shift down, A down, the character, A up and Shift up, at indexes 0 to 4.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[1].shift_down);   // 0x41 down
    EXPECT_TRUE(seen[2].shift_down);   // 'A'
    EXPECT_FALSE(seen[4].shift_down);  // Shift's own release
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // The asynchronous state is the state after the whole step.
    winsys::play(winsys::Script().type("A"));
    // WaitMessage takes no message out of the queue, so the asynchronous state is read before this
    // test handles the keys. Shift already reads as up, and run_until_idle then clears the queue.
    WaitMessage();
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    winsys::run_until_idle();
}

TEST_F(Input, CtrlShiftLettersComeWithBothModifiersDown) {
    HWND edit = child("In", {10, 10, 100, 40});
    SetFocus(edit);
    std::vector<Seen> seen = keys_only(run(winsys::Script().key('A', winsys::kCtrl | winsys::kShift)));
    int letters = 0;
    for (const Seen& s : seen) {
        // Skips the presses of the modifiers themselves, during which the other modifier may not
        // be down yet.
        if (s.message != WM_KEYDOWN || s.wparam != 'A') continue;
        ++letters;
        EXPECT_TRUE(s.shift_down);
        EXPECT_TRUE(s.ctrl_down);
    }
    // Without this count the test would pass even if no letter had arrived.
    EXPECT_EQ(letters, 1) << names(seen);
}

TEST_F(Input, WindowFromPointFindsTheChildUnderThePoint) {
    HWND c = child("In", {10, 10, 110, 110});
    POINT p{20, 20};
    // WindowFromPoint takes screen coordinates, while p starts in the child's client area.
    ClientToScreen(c, &p);
    EXPECT_EQ(WindowFromPoint(p), c);
    // Well outside the 400 x 300 frame at the screen's origin, so no window is found.
    EXPECT_EQ(WindowFromPoint(POINT{900, 700}), nullptr);
}

TEST_F(Input, CapsLockTurnsTheLetterCase) {
    HWND edit = child("In", {10, 10, 100, 40});
    SetFocus(edit);
    run(winsys::Script().key(VK_CAPITAL));
    // The low bit of GetKeyState is the toggle, which stays on after the key is released and so
    // holds for both cases below.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    struct Case {
        winsys::Script script;
        WPARAM want;
    };
    // Caps Lock inverts the effect of Shift: "a" comes out as 'A', and "A", typed with Shift,
    // comes out as 'a'.
    const Case cases[] = {{winsys::Script().type("a"), 'A'}, {winsys::Script().type("A"), 'a'}};
    for (const Case& c : cases) {
        std::vector<Seen> seen = keys_only(run(c.script));
        WPARAM ch = 0;
        for (const Seen& s : seen)
            if (s.message == WM_CHAR) ch = s.wparam;
        EXPECT_EQ(ch, c.want);
    }
}

TEST_F(Input, ADisabledWindowGetsNoKeysAndNoClicks) {
    HWND edit = child("In", {10, 10, 100, 40});
    SetFocus(edit);
    EnableWindow(edit, FALSE);
    // Cleared after the window is disabled, so the loop below sees only what the typing and the
    // click cause.
    winsys::spy_clear();
    run(winsys::Script().type("x").click(edit));
    for (const auto& e : winsys::spy(edit)) {
        EXPECT_FALSE(e.message >= WM_KEYFIRST && e.message <= WM_KEYLAST) << e.name;
        EXPECT_NE(e.message, WM_LBUTTONDOWN);
    }
}

// Gives the window of the first record with this message. With no match it answers null and leaves
// *lparam as it was.
HWND target_of(UINT message, const std::vector<winsys::SpyRecord>& all, LPARAM* lparam = nullptr) {
    for (const auto& r : all)
        if (r.entry.message == message) {
            if (lparam != nullptr) *lparam = r.entry.lParam;
            return r.hwnd;
        }
    return nullptr;
}

TEST_F(Input, AClickReachesTheWindowUnderThePointer) {
    HWND a = child("In", {0, 0, 300, 200});
    HWND b = child("In", {50, 50, 150, 150}, a);
    HWND c = child("In", {200, 100, 250, 150});
    POINT on_b{20, 30};
    // Converted once for all cases, which works because no case moves a window. The point is (70,
    // 80) in the client area of the frame and of a.
    ClientToScreen(b, &on_b);
    struct Case {
        const char* what;
        std::function<void()> setup;
        HWND want;
    };
    const Case cases[] = {
        {"the child", [] {}, b},
        {"a disabled child's parent", [&] { EnableWindow(b, FALSE); }, a},
        {"a transparent child's parent", [&] { SetPropA(b, "transparent", b); }, a},
        {"the capture", [&] { SetCapture(c); }, c},
        {"a hidden child's parent", [&] { ShowWindow(b, SW_HIDE); }, a},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Undoes whatever the previous case set up. A new case that changes other state needs its
        // own undo here, or it will affect those after it.
        EnableWindow(b, TRUE);
        ShowWindow(b, SW_SHOWNA);
        ReleaseCapture();
        RemovePropA(b, "transparent");
        k.setup();
        winsys::spy_clear();
        run(winsys::Script().click(on_b));
        LPARAM lp = 0;
        EXPECT_EQ(target_of(WM_LBUTTONDOWN, winsys::spy_all(), &lp), k.want);
        POINT want = on_b;
        // Mouse messages carry client coordinates of the receiving window, which need not be the
        // window under the pointer.
        ScreenToClient(k.want, &want);
        EXPECT_EQ(GET_X_LPARAM(lp), want.x);
        EXPECT_EQ(GET_Y_LPARAM(lp), want.y);
        if (k.want == c) {
            // The capturing window starts at (200, 100) while the click is at (70, 80), so the
            // message must carry (-130, -20). This shows that the coordinates are signed.
            EXPECT_LT(GET_X_LPARAM(lp), 0);
        }
        auto log = winsys::spy(k.want);
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].message == WM_LBUTTONDOWN) {
                ASSERT_GT(i, 0u);
                // While the mouse is captured no WM_SETCURSOR is sent before the press, so the
                // capture case skips this check.
                if (k.want != c) {
                    EXPECT_EQ(log[i - 1].message, WM_SETCURSOR);
                    // WM_SETCURSOR packs the mouse message into the high word and the hit test
                    // result into the low word.
                    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(log[i - 1].lParam)), WM_LBUTTONDOWN);
                    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(log[i - 1].lParam)), HTCLIENT);
                }
                EXPECT_EQ(log[i].wParam & MK_LBUTTON, MK_LBUTTON);
            }
    }
}

TEST_F(Input, APressOnAnInactiveWindowActivatesItFirst) {
    HWND other = CreateWindowExA(0, "In", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    // Makes the frame active again after the second window was created, so that the click really
    // falls on an inactive window.
    SetActiveWindow(frame);
    ASSERT_EQ(GetActiveWindow(), frame);
    winsys::spy_clear();
    run(winsys::Script().click(other));
    EXPECT_EQ(GetActiveWindow(), other);
    // Activation must be complete before the press is delivered, so a handler of WM_LBUTTONDOWN
    // already finds its window active.
    EXPECT_TRUE(winsys_spy_in_order(other, {"WM_MOUSEACTIVATE", "WM_ACTIVATE", "WM_SETCURSOR", "WM_LBUTTONDOWN"}))
        << winsys_spy_text(other);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleATimeAndAPlace) {
    HWND plain = child("In", {0, 0, 100, 100});
    HWND dbl = child("InDbl", {150, 0, 250, 100});
    struct Case {
        const char* what;
        HWND hwnd;
        // Milliseconds between the two clicks, to be compared with the double click time of 500
        // checked at the end.
        DWORD gap;
        int dx;
        bool doubled;
    };
    const Case cases[] = {
        {"400 ms apart", dbl, 400, 0, true},
        {"600 ms apart", dbl, 600, 0, false},
        {"5 pixels apart", dbl, 400, 5, false},
        {"without CS_DBLCLKS", plain, 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys::advance(1000);  // no memory of the case before
        // The delay belongs to the second click only. The second click is also shifted by dx, so
        // time and distance are tested apart from each other.
        std::vector<Seen> seen = run(winsys::Script().click(winsys::Where(c.hwnd, POINT{10, 10})).click(
            winsys::Where(c.hwnd, POINT{10 + c.dx, 10})).after(c.gap));
        std::vector<UINT> buttons;
        for (const Seen& s : seen)
            if (s.message >= WM_LBUTTONDOWN && s.message <= WM_LBUTTONDBLCLK) buttons.push_back(s.message);
        // A double click replaces the second press and adds nothing: the third message becomes
        // WM_LBUTTONDBLCLK, and a release still follows it.
        std::vector<UINT> want = c.doubled ? std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}
                                           : std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
        EXPECT_EQ(buttons, want);
    }
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(Input, APressOutsideTheClientAreaThenOneInsideIsNoDoubleClick) {
    HWND dbl = child("InDbl", {150, 0, 250, 100});
    // The first press finds nothing there (as a window refusing the mouse
    // answers), the second, at once and at the same place, the client area.
    SetPropA(dbl, "nowhere", reinterpret_cast<HANDLE>(1));
    // The check step between the clicks removes the property, so the same point counts as client
    // area the second time. No time passes, which leaves the change of area as the only reason not
    // to pair the presses.
    std::vector<Seen> seen = run(winsys::Script()
                                     .click(winsys::Where(dbl, POINT{10, 10}))
                                     .check([dbl] { RemovePropA(dbl, "nowhere"); })
                                     .click(winsys::Where(dbl, POINT{10, 10})));
    std::vector<UINT> buttons;
    for (const Seen& s : seen)
        if ((s.message >= WM_LBUTTONDOWN && s.message <= WM_LBUTTONDBLCLK) ||
            (s.message >= WM_NCLBUTTONDOWN && s.message <= WM_NCLBUTTONDBLCLK))
            buttons.push_back(s.message);
    EXPECT_EQ(buttons, (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(Input, RightReleaseAndWheelGoToTheParentByDefault) {
    HWND c = child("In", {10, 10, 110, 110});
    // The wheel goes to the window with the focus, so the child must have it for the message to
    // start there.
    SetFocus(c);
    winsys::spy_clear();
    run(winsys::Script().click(winsys::Where(c, POINT{5, 6}), winsys::Button::right).wheel(c, -1));
    auto log = winsys::spy(c);
    LPARAM menu_point = 0;
    bool up_before_menu = false;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].message == WM_CONTEXTMENU) {
            // The default handling of the right release makes the context menu message, so in the
            // child's log it must come directly after WM_RBUTTONUP.
            up_before_menu = i > 0 && log[i - 1].message == WM_RBUTTONUP;
            menu_point = log[i].lParam;
        }
    EXPECT_TRUE(up_before_menu);
    POINT screen{5, 6};
    ClientToScreen(c, &screen);
    // WM_CONTEXTMENU carries screen coordinates, unlike the button messages, so the clicked point
    // is converted before comparing.
    EXPECT_EQ(GET_X_LPARAM(menu_point), screen.x);
    EXPECT_EQ(GET_Y_LPARAM(menu_point), screen.y);
    WPARAM wheel = 0;
    for (const auto& e : winsys::spy(frame)) {
        if (e.message == WM_MOUSEWHEEL) wheel = e.wParam;
    }
    // One notch is 120, negative when the wheel turns towards the user. The value is read from the
    // frame's log, which shows that the child's default handling passed the message up.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel), -120);
    EXPECT_TRUE(winsys_spy_in_order(frame, {"WM_CONTEXTMENU", "WM_MOUSEWHEEL"}));
}

TEST_F(Input, CaptureReleaseAndCursorClipping) {
    HWND c = child("In", {10, 10, 110, 110});
    SetCapture(c);
    // Cleared after the capture is set, so the log can be compared as a whole with the single
    // message of the release.
    winsys::spy_clear();
    ReleaseCapture();
    EXPECT_EQ(winsys::spy_names(c), std::vector<std::string>{"WM_CAPTURECHANGED"});
    RECT clip{100, 100, 200, 200};
    ClipCursor(&clip);
    run(winsys::Script().move_mouse(POINT{500, 50}));
    POINT p{};
    GetCursorPos(&p);
    // The right and bottom edges of the clip are exclusive: x 500 is held at 199, and y 50 is
    // raised to the top edge, 100.
    EXPECT_EQ(p.x, 199);
    EXPECT_EQ(p.y, 100);
    // Null lifts the clip, so the cursor can move freely again.
    ClipCursor(nullptr);
}

TEST_F(Input, TheCursorComesFromTheClassUnlessTheParentSetsOne) {
    HWND text = child("InDbl", {10, 10, 110, 110});
    run(winsys::Script().move_mouse(text));
    EXPECT_EQ(winsys::cursor_name(), "ibeam");
    // The flag acts in input_proc, which serves the frame and the child alike, so the wait cursor
    // is set before the class cursor comes into play.
    g_set_wait_cursor = true;
    run(winsys::Script().move_mouse(winsys::Where(text, POINT{5, 5})));
    EXPECT_EQ(winsys::cursor_name(), "wait");
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
}

TEST_F(Input, AParentWithACursorOfItsOwnLeavesAChildItsClassCursor) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = input_proc;
    wc.lpszClassName = "InArrow";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND parent = child("InArrow", {0, 0, 200, 200});
    HWND text = child("InDbl", {10, 10, 110, 110}, parent);
    run(winsys::Script().move_mouse(text));
    // The child's default handling offers WM_SETCURSOR to its parent first. The parent must not
    // answer with its own arrow while the pointer is over the child.
    EXPECT_EQ(winsys::cursor_name(), "ibeam");
    // The point (150, 150) lies in the parent but outside the child, which ends at 110, so now the
    // parent's own cursor counts.
    run(winsys::Script().move_mouse(winsys::Where(parent, POINT{150, 150})));
    EXPECT_EQ(winsys::cursor_name(), "arrow");
}

TEST_F(Input, FocusMovesWithKillThenSet) {
    HWND a = child("In", {0, 0, 50, 50});
    HWND b = child("In", {60, 0, 110, 50});
    SetFocus(a);
    winsys::spy_clear();
    // SetFocus answers the window that had the focus before.
    EXPECT_EQ(SetFocus(b), a);
    auto all = winsys::spy_all();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].hwnd, a);
    EXPECT_EQ(all[0].entry.message, WM_KILLFOCUS);
    // Both messages name the other window in wParam: the one gaining the focus in WM_KILLFOCUS,
    // the one losing it in WM_SETFOCUS.
    EXPECT_EQ(reinterpret_cast<HWND>(all[0].entry.wParam), b);
    EXPECT_EQ(all[1].hwnd, b);
    EXPECT_EQ(all[1].entry.message, WM_SETFOCUS);
    EXPECT_EQ(reinterpret_cast<HWND>(all[1].entry.wParam), a);
}

// Counts since the last spy_clear, so a test must clear the log just before the action it
// measures.
int count(HWND h, UINT message) {
    int n = 0;
    for (const auto& e : winsys::spy(h)) n += e.message == message;
    return n;
}

TEST_F(Input, HidingAWindowWithTheFocusInsideGivesTheFocusToItsParent) {
    HWND pane = child("In", {0, 0, 200, 200});
    HWND field = child("In", {10, 10, 60, 40}, pane);
    SetFocus(field);
    winsys::spy_clear();
    ShowWindow(pane, SW_HIDE);
    // The focus passes over the hidden pane to the pane's parent, not to the pane itself.
    EXPECT_EQ(GetFocus(), frame);
    EXPECT_EQ(count(field, WM_KILLFOCUS), 1);
    EXPECT_EQ(count(frame, WM_SETFOCUS), 1);
    // Keys go on reaching a window with the focus.
    const std::vector<Seen> seen = keys_only(run(winsys::Script().key(VK_ESCAPE)));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, static_cast<UINT>(WM_KEYDOWN));
    // A window without the focus inside leaves the focus where it is.
    HWND other = child("In", {300, 0, 350, 50});
    ShowWindow(other, SW_HIDE);
    EXPECT_EQ(GetFocus(), frame);
    // A hidden top-level window keeps no focus.
    ShowWindow(pane, SW_SHOW);
    SetFocus(field);
    ShowWindow(frame, SW_HIDE);
    // A top-level window has no parent to take the focus, so nothing has it afterwards.
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Input, ActivationAndSwitchingApplications) {
    HWND other = CreateWindowExA(0, "In", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND field = child("In", {10, 10, 60, 40});
    SetFocus(field);
    winsys::spy_clear();
    SetActiveWindow(other);
    // Both windows belong to the same application, so each hears of its own activation change once
    // but gets no WM_ACTIVATEAPP.
    for (HWND h : {frame, other}) {
        EXPECT_EQ(count(h, WM_NCACTIVATE), 1);
        EXPECT_EQ(count(h, WM_ACTIVATE), 1);
        EXPECT_EQ(count(h, WM_ACTIVATEAPP), 0);
    }
    SetActiveWindow(frame);
    SetFocus(field);
    winsys::spy_clear();
    run(winsys::Script().switch_app(winsys::App::away).switch_app(winsys::App::back));
    std::vector<WPARAM> app;
    for (const auto& e : winsys::spy(frame))
        if (e.message == WM_ACTIVATEAPP) app.push_back(e.wParam);
    EXPECT_EQ(app, (std::vector<WPARAM>{FALSE, TRUE}));
    // Coming back must restore the focus to the child that had it, not just activate the frame.
    EXPECT_EQ(GetFocus(), field);
    EXPECT_EQ(GetActiveWindow(), frame);
    winsys::spy_clear();
    EnableWindow(field, FALSE);
    // Disabling the focused window takes its focus away first; WM_ENABLE follows later in the same
    // log.
    EXPECT_EQ(winsys::spy(field).front().message, WM_KILLFOCUS);
    EXPECT_TRUE(winsys_spy_in_order(field, {"WM_ENABLE"}));
}

TEST_F(Input, TheCaretIsStateWithCountedHiding) {
    HWND c = child("In", {10, 10, 110, 110});
    ASSERT_TRUE(CreateCaret(c, nullptr, 2, 14));
    SetCaretPos(5, 6);
    EXPECT_FALSE(winsys::caret().shown);
    ShowCaret(c);
    winsys::CaretState s = winsys::caret();
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.owner, c);
    EXPECT_EQ(s.pos.x, 5);
    EXPECT_EQ(s.pos.y, 6);
    HideCaret(c);
    // Hiding is counted: after two hides the first ShowCaret leaves the caret hidden, and only the
    // second brings it back.
    HideCaret(c);
    ShowCaret(c);
    EXPECT_FALSE(winsys::caret().shown);
    ShowCaret(c);
    EXPECT_TRUE(winsys::caret().shown);
    // A second caret replaces the first, hidden until shown.
    ASSERT_TRUE(CreateCaret(c, nullptr, 1, 10));
    EXPECT_FALSE(winsys::caret().shown);
    // The width is now 1 where the first caret had 2, so the state describes the new caret.
    EXPECT_EQ(winsys::caret().size.cx, 1);
}

}  // namespace
