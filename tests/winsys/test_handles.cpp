// Handles and the constants the interface states.
#include <gtest/gtest.h>

#include "support/winsys_harness.h"

namespace {

// Adds no handling of its own, so windows of this class behave as DefWindowProcA decides.
LRESULT CALLBACK plain_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Gives each test a freshly reset world with the "Plain" class registered. The reset comes before
// the registration so that the class belongs to the new world.
class Handles : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = plain_proc;
        wc.lpszClassName = "Plain";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
};

// Both numbers are widened to unsigned long long, so macros of different types and signs can share
// one table and one comparison.
struct ConstantCase {
    const char* what;
    unsigned long long value;
    unsigned long long want;
};

TEST(Constants, HaveTheStatedValues) {
    // Combined entries check the individual bits as well as their sum. In the first, 0x8 and
    // 0x4000 give 0x4008. In the grid style, 0x40000000, 0x04000000, 0x00800000, 0x00200000,
    // 0x00100000 and 1 give 0x44B00001.
    const ConstantCase cases[] = {
        {"CS_DBLCLKS | CS_GLOBALCLASS", CS_DBLCLKS | CS_GLOBALCLASS, 0x4008},
        {"grid child style", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_HSCROLL | 1, 0x44B00001},
        {"DLGC_WANTALLKEYS", DLGC_WANTALLKEYS, 4},
        {"WM_USER + 100", WM_USER + 100, 1124},
        {"MSGF_MENU", MSGF_MENU, 2},
        {"WM_KEYFIRST", WM_KEYFIRST, 0x100},
        {"WM_KEYDOWN", WM_KEYDOWN, 0x100},
        {"WM_KEYUP", WM_KEYUP, 0x101},
        {"WM_CHAR", WM_CHAR, 0x102},
        {"WM_DEADCHAR", WM_DEADCHAR, 0x103},
        {"WM_SYSKEYDOWN", WM_SYSKEYDOWN, 0x104},
        {"WM_SYSKEYUP", WM_SYSKEYUP, 0x105},
        {"WM_SYSCHAR", WM_SYSCHAR, 0x106},
        {"WM_SYSDEADCHAR", WM_SYSDEADCHAR, 0x107},
        {"WM_KEYLAST", WM_KEYLAST, 0x108},
        {"WM_MOUSEMOVE", WM_MOUSEMOVE, 0x200},
        {"WM_LBUTTONDOWN", WM_LBUTTONDOWN, 0x201},
        {"WM_LBUTTONUP", WM_LBUTTONUP, 0x202},
        {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK, 0x203},
        {"WM_RBUTTONDOWN", WM_RBUTTONDOWN, 0x204},
        {"WM_RBUTTONUP", WM_RBUTTONUP, 0x205},
        {"WM_RBUTTONDBLCLK", WM_RBUTTONDBLCLK, 0x206},
        {"WM_MBUTTONDOWN", WM_MBUTTONDOWN, 0x207},
        {"WM_MBUTTONUP", WM_MBUTTONUP, 0x208},
        {"WM_MBUTTONDBLCLK", WM_MBUTTONDBLCLK, 0x209},
        {"SC_VSCROLL", SC_VSCROLL, 0xF070},
        {"SC_HSCROLL", SC_HSCROLL, 0xF080},
        {"SC_MOUSEMENU", SC_MOUSEMENU, 0xF090},
        {"SC_KEYMENU", SC_KEYMENU, 0xF100},
        {"SC_HOTKEY", SC_HOTKEY, 0xF150},
        {"SC_CONTEXTHELP", SC_CONTEXTHELP, 0xF180},
        {"HTNOWHERE", static_cast<unsigned long long>(HTNOWHERE), 0},
        {"VK_TAB", VK_TAB, 9},
        {"VK_RETURN", VK_RETURN, 13},
        {"VK_PRIOR", VK_PRIOR, 33},
        {"VK_NEXT", VK_NEXT, 34},
        {"VK_LEFT", VK_LEFT, 37},
        {"VK_UP", VK_UP, 38},
        {"VK_RIGHT", VK_RIGHT, 39},
        {"VK_DOWN", VK_DOWN, 40},
        {"VK_CAPITAL", VK_CAPITAL, 20},
        {"VK_NUMLOCK", VK_NUMLOCK, 144},
        {"VK_SCROLL", VK_SCROLL, 145},
        {"VK_F1", VK_F1, 0x70},
        {"VK_F24", VK_F24, 0x87},
    };
    for (const ConstantCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value, c.want);
    }
}

// A handle passed through a 32-bit integer (a Zel integer, a stored word)
// comes back unchanged.
template <class H>
void expect_survives_32_bits(H handle) {
    // A null handle would pass every check below, so it is turned away first.
    ASSERT_NE(handle, nullptr);
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Bit 31 must be clear because the trip back goes through a signed integer. A value such as
    // 0x80000001 would become negative and widen to 0xFFFFFFFF80000001 in 64 bits, a different
    // handle.
    EXPECT_EQ(value & 0x80000000u, 0u);
    EXPECT_EQ(value >> 32, 0u);
    const int32_t word = static_cast<int32_t>(value);
    EXPECT_EQ(reinterpret_cast<H>(static_cast<intptr_t>(word)), handle);
}

// Never needs to filter anything; it is there because installing a hook takes a procedure.
LRESULT CALLBACK filter_proc(int, WPARAM, LPARAM) { return 0; }

TEST_F(Handles, EveryKindFitsA32BitWord) {
    HWND hwnd = CreateWindowExA(0, "Plain", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    expect_survives_32_bits(hwnd);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    expect_survives_32_bits(block);
    // The hook is limited to the current thread, with its procedure in this same program, so no
    // module handle is passed.
    HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, filter_proc, nullptr, GetCurrentThreadId());
    expect_survives_32_bits(hook);
    // A table needs at least one entry, and this one maps Ctrl+S to command 40001.
    ACCEL accel{FVIRTKEY | FCONTROL, 'S', 40001};
    HACCEL table = CreateAcceleratorTableA(&accel, 1);
    expect_survives_32_bits(table);
    expect_survives_32_bits(GetModuleHandleA(nullptr));
    // Small integers the callers put where a handle goes are never handles.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(COLOR_APPWORKSPACE + 1))));
    // Once widened, -3 has bit 31 set, which the handles checked above may not have, so the two
    // cannot collide.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(-3))));
}

// The first window is destroyed before the second is made, which frees its slot for reuse. The low
// 16 bits of a handle name the slot and the bits above them tell its successive users apart.
TEST_F(Handles, AStaleWindowHandleStaysDeadWhenItsSlotIsReused) {
    HWND first = CreateWindowExA(0, "Plain", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(first));
    ASSERT_TRUE(DestroyWindow(first));
    EXPECT_FALSE(IsWindow(first));
    HWND second = CreateWindowExA(0, "Plain", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(second));
    EXPECT_NE(first, second);
    // The same slot, another generation.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) & 0xFFFF, reinterpret_cast<uintptr_t>(second) & 0xFFFF);
    // Repeated now that the slot is occupied again: a lookup that compared the slot alone would
    // find the second window and call the old handle live.
    EXPECT_FALSE(IsWindow(first));
}

TEST_F(Handles, AFreedGlobalBlockFailsGlobalLockAfterReuse) {
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 8);
    // GlobalFree returns null on success and the handle itself on failure.
    ASSERT_EQ(GlobalFree(first), nullptr);
    EXPECT_EQ(GlobalLock(first), nullptr);
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(first, second);
    // The freed handle is tried both before and after the new allocation, because a reused slot
    // could make it seem valid again. The lock on the second block shows that the failure belongs
    // to the old handle and not to locking as such.
    EXPECT_EQ(GlobalLock(first), nullptr);
    EXPECT_NE(GlobalLock(second), nullptr);
}

}  // namespace
