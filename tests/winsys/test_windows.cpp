// Classes and windows: creation and destruction as the message spy sees them,
// window data, class lookup.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/winsys_harness.h"

namespace {

// Checks how windows are created, destroyed and subclassed, how classes are looked up, and what
// data a window keeps. Tests call the Win32 functions and then read their results or the spy's
// record of the messages that windows received. The fixture resets the world and registers the
// class "Probe"; its procedure stores the creation parameter and answers WM_CREATE with a value
// the test may set beforehand. Where earlier messages would blur the result, the spy is cleared
// just before the act under test.
LPVOID g_create_params = nullptr;
LRESULT g_create_answer = 0;

// WM_CREATE is answered here and does not reach DefWindowProcA: 0 lets the creation go on and -1
// makes it fail.
LRESULT CALLBACK probe_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        g_create_params = reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams;
        return g_create_answer;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        g_create_params = nullptr;
        g_create_answer = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = probe_proc;
        // Room for one pointer at offset 0, which is 8 bytes in a 64-bit build.
        wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
        wc.lpszClassName = "Probe";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    HWND top(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, LPVOID param = nullptr) {
        return CreateWindowExA(0, "Probe", "top", style, 10, 10, 300, 200, nullptr, nullptr, nullptr, param);
    }
    // For a child window the menu argument carries the identifier. Going through intptr_t widens
    // the int to pointer size with its sign kept.
    HWND child(HWND parent, int id, DWORD style = WS_CHILD | WS_VISIBLE) {
        return CreateWindowExA(0, "Probe", "", style, 5, 5, 50, 40, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
};

TEST_F(Windows, AVisibleTopLevelWindowSeesTheCreationMessagesInOrder) {
    int marker = 0;
    HWND hwnd = top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, &marker);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(g_create_params, &marker);
    EXPECT_TRUE(winsys_spy_in_order(hwnd, {"WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE", "WM_SIZE",
                                           "WM_MOVE", "WM_SHOWWINDOW"}))
        << winsys_spy_text(hwnd);
    // Pins the very first message, so nothing may come before it.
    EXPECT_EQ(winsys::spy_names(hwnd).front(), "WM_GETMINMAXINFO");
}

TEST_F(Windows, AVisibleChildSeesTheSameWithoutMinMaxAndItsParentIsNotified) {
    HWND parent = top();
    // Drops the messages of the parent's own creation, leaving what the child causes.
    winsys::spy_clear();
    HWND c = child(parent, 7);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(winsys_spy_in_order(c, {"WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE", "WM_SIZE", "WM_MOVE", "WM_SHOWWINDOW"}))
        << winsys_spy_text(c);
    EXPECT_FALSE(winsys_spy_in_order(c, {"WM_GETMINMAXINFO"}));
    auto log = winsys::spy(parent);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, WM_PARENTNOTIFY);
    // WM_PARENTNOTIFY packs the event into the low word of wParam and gives the child's handle in
    // lParam.
    EXPECT_EQ(LOWORD(log.back().wParam), WM_CREATE);
    EXPECT_EQ(reinterpret_cast<HWND>(log.back().lParam), c);
}

// The first window the spy saw receive the message.
HWND first_with(UINT message) {
    for (const auto& r : winsys::spy_all())
        if (r.entry.message == message) return r.hwnd;
    return nullptr;
}

TEST_F(Windows, AClassAnsweringMinusOneToCreateFailsTheCreation) {
    g_create_answer = -1;
    winsys::spy_clear();
    EXPECT_EQ(top(), nullptr);
    // The failed call returned nullptr, so the spy's record is the one place left to learn the
    // handle.
    HWND failed = first_with(WM_CREATE);
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(IsWindow(failed));
    EXPECT_TRUE(winsys_spy_in_order(failed, {"WM_CREATE", "WM_DESTROY", "WM_NCDESTROY"})) << winsys_spy_text(failed);
    EXPECT_EQ(winsys::spy_names(failed).back(), "WM_NCDESTROY");
}

TEST_F(Windows, DestroyingAParentTakesChildrenTimersPropertiesAndOwnedPopups) {
    HWND parent = top();
    HWND a = child(parent, 1);
    HWND b = child(parent, 2);
    // With WS_POPUP the parent argument names an owner, so this window is no child, yet it must go
    // when its owner goes.
    HWND popup = CreateWindowExA(0, "Probe", "popup", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), parent);
    // Timer, property, focus and capture are all set up before the destruction; otherwise the
    // checks that they are gone would prove nothing.
    ASSERT_NE(SetTimer(a, 5, 100, nullptr), 0u);
    ASSERT_TRUE(SetPropA(parent, "data", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234))));
    SetFocus(b);
    SetCapture(a);
    winsys::spy_clear();
    ASSERT_TRUE(DestroyWindow(parent));

    for (HWND h : {parent, a, b, popup}) {
        EXPECT_FALSE(IsWindow(h));
        auto names = winsys::spy_names(h);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "WM_NCDESTROY");
    }
    // WM_DESTROY reaches the parent before its children.
    std::vector<HWND> destroyed;
    // The record of all windows keeps one common order, which the lists for single windows cannot
    // give.
    for (const auto& r : winsys::spy_all())
        if (r.entry.message == WM_DESTROY) destroyed.push_back(r.hwnd);
    // Gives the position in the WM_DESTROY order, or the list's size for a window that is not in
    // it. With four entries a missing window would get 4 and still count as later than the parent.
    auto at = [&](HWND h) { return std::find(destroyed.begin(), destroyed.end(), h) - destroyed.begin(); };
    EXPECT_LT(at(parent), at(a));
    EXPECT_LT(at(parent), at(b));
    // Shows that the child was really found, and did not pass the comparison above by being
    // absent.
    EXPECT_LT(at(a), static_cast<long>(destroyed.size()));
    EXPECT_EQ(GetPropA(parent, "data"), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    winsys::spy_clear();
    // Long enough for ten periods of the 100 ms timer set on this child, had it survived.
    winsys::advance(1000);
    EXPECT_TRUE(winsys::spy(a).empty());
}

LRESULT CALLBACK subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Holds the replaced procedure. It must be set before a message goes through subclass_proc, which
// passes on to it whatever it does not answer itself.
WNDPROC g_previous = nullptr;
std::vector<UINT> g_subclass_seen;

LRESULT CALLBACK subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    g_subclass_seen.push_back(message);
    if (message == WM_USER + 1) return 77;
    return CallWindowProcA(g_previous, hwnd, message, wparam, lparam);
}

TEST_F(Windows, ASubclassProcedureSeesEachMessageFirstAndPassesItOn) {
    HWND hwnd = top();
    g_subclass_seen.clear();
    // The call returns the procedure it replaces. The list was emptied after the creation, so
    // index 0 is the first message sent from here on.
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    EXPECT_EQ(g_previous, probe_proc);
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 1, 0, 0), 77);
    EXPECT_TRUE(SetWindowTextA(hwnd, "renamed"));
    char text[32];
    // The length leaves out the terminating null: "renamed" has 7 characters.
    EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 7);
    EXPECT_STREQ(text, "renamed");
    // The sent message, WM_SETTEXT and at least one message for reading the text back. Only the
    // first two have fixed places.
    ASSERT_GE(g_subclass_seen.size(), 3u);
    EXPECT_EQ(g_subclass_seen[0], WM_USER + 1);
    EXPECT_EQ(g_subclass_seen[1], WM_SETTEXT);
}

TEST_F(Windows, WindowWordsHoldPointersWhole) {
    HWND hwnd = top();
    int object = 0;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(hwnd, 0)), &object);
    // A word past the extra bytes answers 0 and changes nothing.
    EXPECT_EQ(SetWindowLongPtrA(hwnd, 4, 99), 0);
    // With 8 extra bytes, offset 8 begins just past them, and a write at offset 4 would cover
    // bytes 4 to 11, partly outside.
    EXPECT_EQ(GetWindowLongPtrA(hwnd, static_cast<int>(sizeof(LONG_PTR))), 0);
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(hwnd, 0)), &object);
    // The user data has a slot of its own and takes none of the class's extra bytes.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 5);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 5);
}

TEST_F(Windows, AChildWithIdentifierMinusThreeIsFoundByIt) {
    HWND parent = top();
    HWND grid = CreateWindowExA(0, "Probe", "", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_HSCROLL | 1, 0, 0,
                                100, 100, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(-3)), nullptr, nullptr);
    ASSERT_NE(grid, nullptr);
    // The sign must survive the trip through the menu argument; cut to 16 bits, -3 would read as
    // 65533.
    EXPECT_EQ(GetDlgCtrlID(grid), -3);
    EXPECT_EQ(GetDlgItem(parent, -3), grid);
    EXPECT_EQ(GetParent(grid), parent);
}

TEST_F(Windows, RegisteredMessagesShareOneValueWithoutCase) {
    UINT x = RegisterWindowMessageA("x");
    // Registered messages lie from 0xC000 to 0xFFFF, clear of the WM_USER and WM_APP ranges.
    EXPECT_GE(x, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("X"), x);
    EXPECT_NE(RegisterWindowMessageA("y"), x);
}

// Differs from probe_proc so that a lookup shows by its procedure which class it found.
LRESULT CALLBACK other_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST_F(Windows, ClassLookupTakesTheInstancesOwnThenGlobalThenSystemWithoutCase) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    WNDCLASSA global{};
    // This style lets a class registered by one module be found from another.
    global.style = CS_GLOBALCLASS;
    global.lpfnWndProc = other_proc;
    global.lpszClassName = "Shared";
    // Registered by another module, as a library registers its class.
    global.hInstance = GetModuleHandleA("libc.so.6");
    // A null instance would stand for the program itself and make this its own class, not a
    // foreign one.
    ASSERT_NE(global.hInstance, nullptr);
    ASSERT_NE(RegisterClassA(&global), 0);
    // A null want asks merely that the class be found, since the system's procedure is not known
    // here.
    struct Case {
        const char* what;
        const char* name;
        WNDPROC want;
    };
    const Case before[] = {
        {"own class, other case", "PROBE", probe_proc},
        {"global class", "shared", other_proc},
        {"system class", "#32769", nullptr},
    };
    for (const Case& c : before) {
        SCOPED_TRACE(c.what);
        WNDCLASSA info{};
        ASSERT_TRUE(GetClassInfoA(self, c.name, &info));
        if (c.want != nullptr) {
            EXPECT_EQ(info.lpfnWndProc, c.want);
        }
    }
    // The instance's own class of the same name comes before the global one,
    // and before the system one.
    WNDCLASSA own{};
    own.lpfnWndProc = probe_proc;
    own.lpszClassName = "SHARED";
    // "SHARED" equals "Shared" without case, yet registering it succeeds because the two belong to
    // different modules.
    ASSERT_NE(RegisterClassA(&own), 0);
    own.lpszClassName = "#32769";
    ASSERT_NE(RegisterClassA(&own), 0);
    // "Shared" gave other_proc in the first round; now both names must lead to the instance's own
    // class.
    for (const char* name : {"Shared", "#32769"}) {
        SCOPED_TRACE(name);
        WNDCLASSA info{};
        ASSERT_TRUE(GetClassInfoA(self, name, &info));
        EXPECT_EQ(info.lpfnWndProc, probe_proc);
    }
    WNDCLASSA info{};
    EXPECT_FALSE(GetClassInfoA(self, "Nothing", &info));
}

TEST_F(Windows, AClassWithALiveWindowCannotBeUnregistered) {
    HWND hwnd = top();
    // The live window blocks this. Once it is destroyed the same call succeeds, and creating
    // another window fails for want of the class.
    EXPECT_FALSE(UnregisterClassA("Probe", nullptr));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassA("Probe", nullptr));
    EXPECT_EQ(top(), nullptr);
}

}  // namespace

namespace {

// A property set by name is found by the name's global atom and the other
// way round; names compare without case.
TEST_F(Windows, APropertyNameAndItsAtomNameTheSameProperty) {
    HWND w = top();
    // Properties store a handle as a plain value, so these numbers need not refer to any object.
    auto value = [](uintptr_t v) { return reinterpret_cast<HANDLE>(v); };
    ASSERT_TRUE(SetPropA(w, "Slot", value(0x11)));
    // GlobalFindAtomA looks up without adding, so a nonzero answer shows that SetPropA itself made
    // the atom.
    const ATOM atom = GlobalFindAtomA("slot");
    ASSERT_NE(atom, 0);
    EXPECT_EQ(GetPropA(w, MAKEINTATOM(atom)), value(0x11));
    ASSERT_TRUE(SetPropA(w, MAKEINTATOM(GlobalAddAtomA("other")), value(0x22)));
    EXPECT_EQ(GetPropA(w, "OTHER"), value(0x22));
    // Removal returns the stored value, and a lookup by the atom then finds nothing either.
    EXPECT_EQ(RemovePropA(w, "other"), value(0x22));
    EXPECT_EQ(GetPropA(w, MAKEINTATOM(GlobalFindAtomA("other"))), nullptr);
    EXPECT_EQ(GetPropA(w, "never named"), nullptr);
    EXPECT_EQ(RemovePropA(w, MAKEINTATOM(atom)), value(0x11));
    EXPECT_EQ(GetPropA(w, "slot"), nullptr);
}

}  // namespace
