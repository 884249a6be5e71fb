// The queue and dispatch, accelerators from the resource registry, and the
// message filter.
#include <gtest/gtest.h>

#include <cstring>

#include "support/winsys_harness.h"

namespace {

// Checks the order in which the message queue hands out posted, input and quit messages, then
// accelerators, resources and message-filter hooks. Two overlapped windows receive the traffic,
// with the focus on the first so that scripted keys go there. Scripted input enters the queue
// while a wait or GetMessage finds it empty, so tests play a script, wait, and then take messages
// out. Global vectors record commands and hook calls, and a test clears the one it uses before
// relying on it.
LRESULT CALLBACK queue_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = queue_proc;
        wc.lpszClassName = "Q";
        ASSERT_NE(RegisterClassA(&wc), 0);
        a = CreateWindowExA(0, "Q", "a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        b = CreateWindowExA(0, "Q", "b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        // The second window was made last and would otherwise keep the activation; the key tests
        // need the focus on the first.
        SetFocus(a);
        // The new windows paint first.
        winsys::run_until_idle();
    }
    HWND a = nullptr, b = nullptr;
};

TEST_F(Queue, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(a, WM_USER + 2, 2, 0);
    MSG m{};
    // Looks without taking, so the next call must answer the same message again.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, AKeyFilterTakesAKeyBeforeAPostedMessage) {
    winsys::play(winsys::Script().key(VK_TAB));
    // The step runs at the first wait on an empty queue.
    WaitMessage();
    PostMessageA(a, WM_USER, 0, 0);
    MSG m{};
    // Without a filter the posted message is found first, although the key was queued earlier.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER);
    // The key range passes over the posted message, which stays in the queue for the last check.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_TAB));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
}

TEST_F(Queue, AWindowFilterSkipsOtherWindowsMessages) {
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    // The first window's message is still waiting, but this filter must not see it.
    EXPECT_FALSE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
}

TEST_F(Queue, QuitComesAfterEverythingPostedBeforeIt) {
    PostMessageA(a, WM_USER + 1, 0, 0);
    // Quitting sets a state rather than posting in line, so even the message posted after it comes
    // out first.
    PostQuitMessage(3);
    PostMessageA(a, WM_USER + 2, 0, 0);
    MSG m{};
    EXPECT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 2);
    // GetMessage answers FALSE for WM_QUIT, which is what ends a program's loop; the exit code 3
    // arrives in wParam.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Queue, InputCarriesTheStepsTimeAndPointer) {
    winsys::play(winsys::Script().click(POINT{50, 60}).after(250));
    MSG m{};
    // Other messages may come before the button press, so they are dispatched until it turns up.
    do {
        ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
        DispatchMessageA(&m);
    } while (m.message != WM_LBUTTONDOWN);
    // The time comes from the script's step, 250 ms in, not from when the message was fetched.
    EXPECT_EQ(GetMessageTime(), 250);
    // The position packs x into the low word and y into the high word.
    EXPECT_EQ(GetMessagePos(), MAKELONG(50, 60));
    EXPECT_EQ(m.pt.x, 50);
}

constexpr WORD kSave = 40001;
std::vector<WPARAM> g_commands;

// Keeps the whole wParam, because its high word tells where the command came from.
LRESULT CALLBACK command_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) g_commands.push_back(wparam);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Runs the queue the way a program's loop does with an accelerator table.
void pump(HWND frame, HACCEL table) {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // A message that became a command is finished; dispatching it too would deliver the key a
        // second time.
        if (TranslateAcceleratorA(frame, table, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

TEST_F(Queue, AnAcceleratorSendsItsCommand) {
    g_commands.clear();
    // Replaces the window's procedure, so the command reaches command_proc without a new class.
    SetWindowLongPtrA(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(command_proc));
    ACCEL entry{FVIRTKEY | FCONTROL, 'S', kSave};
    HACCEL table = CreateAcceleratorTableA(&entry, 1);
    ASSERT_NE(table, nullptr);
    winsys::play(winsys::Script().key('S', winsys::kCtrl));
    WaitMessage();
    pump(a, table);
    ASSERT_EQ(g_commands.size(), 1u);
    // A high word of 1 marks a command from an accelerator; a menu choice would have 0 there.
    EXPECT_EQ(g_commands[0], 0x10000u | kSave);
    // Ctrl+D matches no entry, so the count must stay at one.
    winsys::play(winsys::Script().key('D', winsys::kCtrl));
    WaitMessage();
    pump(a, table);
    EXPECT_EQ(g_commands.size(), 1u);
    DestroyAcceleratorTable(table);
}

TEST_F(Queue, LoadAcceleratorsReadsTheRegisteredBytes) {
    // Two entries of 8 bytes: Ctrl+S, then F1 marked as the last.
    const uint8_t bytes[] = {0x09, 0x00, 'S', 0x00, 0x41, 0x9C, 0x00, 0x00,
                             0x81, 0x00, 0x70, 0x00, 0x42, 0x9C, 0x00, 0x00};
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(winsys_resource_add(self, RT_ACCELERATOR, "ostaccel", bytes, sizeof bytes));
    // The resource was added in lower case and is asked for in upper case: names are matched
    // without regard to case.
    HACCEL table = LoadAcceleratorsA(self, "OSTACCEL");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAcceleratorsA(self, "nothing"), nullptr);
    HRSRC res = FindResourceA(self, "ostaccel", RT_ACCELERATOR);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(self, res), sizeof bytes);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(self, res)), bytes, sizeof bytes), 0);
    g_commands.clear();
    SetWindowLongPtrA(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(command_proc));
    winsys::play(winsys::Script().key(VK_F1));
    WaitMessage();
    pump(a, table);
    ASSERT_EQ(g_commands.size(), 1u);
    // The F1 entry's command, so the entry marked as the last is still read.
    EXPECT_EQ(LOWORD(g_commands[0]), 40002);
}

std::vector<int> g_hook_calls;
HHOOK g_first_hook = nullptr, g_second_hook = nullptr;
// When nonzero, second_hook answers with it and does not pass the message on.
LRESULT g_second_answer = 0;

// Ends the chain: it calls no next hook, and its 0 lets the message through.
LRESULT CALLBACK first_hook(int, WPARAM, LPARAM) {
    g_hook_calls.push_back(1);
    return 0;
}

// Notes its call before deciding, so the record shows it ran even when it stops the chain.
LRESULT CALLBACK second_hook(int code, WPARAM wparam, LPARAM lparam) {
    g_hook_calls.push_back(2);
    if (g_second_answer != 0) return g_second_answer;
    return CallNextHookEx(g_second_hook, code, wparam, lparam);
}

TEST_F(Queue, TheMessageFilterCallsTheLaterHookFirst) {
    g_hook_calls.clear();
    g_second_answer = 0;
    MSG m{a, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    // With no hook installed nothing claims the message.
    EXPECT_FALSE(CallMsgFilterA(&m, MSGF_MENU));
    g_first_hook = SetWindowsHookExA(WH_MSGFILTER, first_hook, nullptr, GetCurrentThreadId());
    g_second_hook = SetWindowsHookExA(WH_MSGFILTER, second_hook, nullptr, GetCurrentThreadId());
    EXPECT_FALSE(CallMsgFilterA(&m, MSGF_MENU));
    // The hook installed last runs first and passes the message on to the earlier one.
    EXPECT_EQ(g_hook_calls, (std::vector<int>{2, 1}));
    g_second_answer = 1;
    g_hook_calls.clear();
    EXPECT_TRUE(CallMsgFilterA(&m, MSGF_MENU));
    // The nonzero answer is the filter's result, and the earlier hook is not reached.
    EXPECT_EQ(g_hook_calls, (std::vector<int>{2}));
    ASSERT_TRUE(UnhookWindowsHookEx(g_second_hook));
    g_hook_calls.clear();
    EXPECT_FALSE(CallMsgFilterA(&m, MSGF_MENU));
    // With the later hook removed, the earlier one is called directly.
    EXPECT_EQ(g_hook_calls, (std::vector<int>{1}));
}

}  // namespace
