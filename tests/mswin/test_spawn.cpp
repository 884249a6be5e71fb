// Op 3072: an external program runs while the application keeps pumping its
// messages with its active window disabled.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "mswin/mwcontext.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pimouse.h"
#include "screens/screenrec.h"
#include "sm_exec.h"
#include "sm_keys.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

// What the test window saw of the posted message.
struct Seen {
    bool handled = false;
    bool enabled_meanwhile = true;
    std::string flag_file;
};
Seen g_seen;
HWND g_window = nullptr;

constexpr UINT kPing = WM_USER + 7;

LRESULT CALLBACK spawn_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kPing) {
        g_seen.handled = true;
        g_seen.enabled_meanwhile = IsWindowEnabled(g_window) != FALSE;
        // The waiting program ends once it sees this file.
        if (std::FILE* f = std::fopen(g_seen.flag_file.c_str(), "w")) std::fclose(f);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class DriverSpawn : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = spawn_window_proc;
        wc.lpszClassName = "spawntest";
        ASSERT_NE(RegisterClassA(&wc), 0);
        g_window = CreateWindowExA(0, "spawntest", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 80, 60, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(g_window, nullptr);
        SetActiveWindow(g_window);
        g_seen = Seen{};
        g_seen.flag_file = dir_.file("pinged");
    }
    void TearDown() override {
        DestroyWindow(g_window);
        g_window = nullptr;
        mswin_test_forget();
    }
    static int run(const std::string& command, int hide = 1) {
        return pi_driver_call(PI_OP_RUN_PROGRAM, hide, const_cast<char*>(command.c_str()));
    }
    // A program that waits (at most about twenty seconds) for the flag file,
    // then exits 0; 9 when the file never came.
    std::string waiter() const {
        return "i=0; while [ ! -f '" + g_seen.flag_file + "' ]; do i=$((i+1)); [ $i -gt 200 ] && exit 9; sleep 0.1; done";
    }
    ost_test::TempDir dir_;
};

TEST_F(DriverSpawn, TheAnswerIsTheProgramsExitCode) {
    struct Case {
        const char* command;
        int hide;
        int code;
    };
    // A program that cannot be found starts nothing: -1.
    const Case cases[] = {{"exit 3", 1, 3}, {"true", 1, 0}, {"false", 0, 1}, {"no_such_program_anywhere_73 -x", 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(run(c.command, c.hide), c.code);
        EXPECT_TRUE(IsWindowEnabled(g_window));
    }
}

TEST_F(DriverSpawn, MessagesAreHandledWhileTheProgramRunsWithTheWindowDisabled) {
    PostMessageA(g_window, kPing, 0, 0);
    // The program ends only after the posted message was handled.
    EXPECT_EQ(run(waiter()), 0);
    EXPECT_TRUE(g_seen.handled);
    EXPECT_FALSE(g_seen.enabled_meanwhile);
    EXPECT_TRUE(IsWindowEnabled(g_window));
    EXPECT_EQ(GetForegroundWindow(), g_window);
}

TEST_F(DriverSpawn, AWindowDisabledBeforeStaysDisabled) {
    EnableWindow(g_window, FALSE);
    PostMessageA(g_window, kPing, 0, 0);
    EXPECT_EQ(run(waiter()), 0);
    EXPECT_TRUE(g_seen.handled);
    EXPECT_FALSE(IsWindowEnabled(g_window));
}

}  // namespace

namespace {

// A "!" control string on a key of a program run on the driver runs its
// command through the presentation layer; the program goes on.
TEST(DriverSpawnProgram, AControlStringWithACommandRunsItAndTheProgramGoesOn) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini = dir.write("a.ini", "[Ostrivans Options]\nFrameTitle=\n");
    const std::string made = dir.file("made");
    const std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
    int bound = -1;
    bool ran = false;
    bool still_current = false;
    winsys::Script outer;
    outer.check([&] {
        bound = sm_putxctrl(PF2, ("!echo ran > '" + made + "'").c_str(), 0);
        winsys::Script inner;
        inner.key(VK_F2);
        inner.check([&] {
            if (std::FILE* f = std::fopen(made.c_str(), "r")) {
                ran = true;
                std::fclose(f);
            }
            still_current = scr_current() != nullptr;
        });
        inner.key(VK_ESCAPE);
        winsys::play(inner);
    });
    EXPECT_EQ(mswin_run_program(image, {"-ini", ini, "start"}, mswin_when_ready(outer)).result, 0);
    mswin_test_forget();
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(still_current);
}

}  // namespace

namespace {

// A press whose release the program took: the driver's mark of a pressed
// button is cleared when the run ends with the button up.
TEST_F(DriverSpawn, APressMarkedWhenTheRunEndsWithTheButtonUpIsCleared) {
    mw_context().flags |= MW_TRACKING;
    EXPECT_EQ(run("true"), 0);
    EXPECT_EQ(mw_context().flags & MW_TRACKING, 0u);
}

}  // namespace

namespace {

// A value a user typed into a field, put into a "!" command by a colon
// reference, reaches the program run on the driver as one argument holding
// exactly that text: separators, pipes and substitutions in it start nothing.
TEST(DriverSpawnProgram, AFieldsValueInACommandCannotStartAnotherProgram) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    ost_test::TempDir dir;
    const std::string ini = dir.write("a.ini", "[Ostrivans Options]\nFrameTitle=\n");
    const std::string made = dir.file("made");
    const std::string out = dir.file("out");
    const std::string typed[] = {"x; touch " + made, "x && touch " + made, "x | touch " + made,
                                 "$(touch " + made + ")", "`touch " + made + "`", "it's \"x\"; touch " + made};
    for (const std::string& value : typed) {
        SCOPED_TRACE(value);
        mswin_test_fresh();
        ::unlink(out.c_str());
        const std::vector<uint8_t> image =
            ost_test::ScreenBuilder("start", 10, 120).field("name", 2, 2, 100).value(1, value).bytes();
        std::string printed;
        winsys::Script outer;
        outer.check([&] {
            sm_putxctrl(PF2, ("!sh -c 'printf %s \"$1\" > " + out + "' x :name").c_str(), 0);
            winsys::Script inner;
            inner.key(VK_F2);
            inner.check([&] {
                if (std::FILE* f = std::fopen(out.c_str(), "r")) {
                    char buffer[256] = {};
                    printed.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, f));
                    std::fclose(f);
                }
            });
            inner.key(VK_ESCAPE);
            winsys::play(inner);
        });
        EXPECT_EQ(mswin_run_program(image, {"-ini", ini, "start"}, mswin_when_ready(outer)).result, 0);
        mswin_test_forget();
        EXPECT_EQ(printed, value);
        EXPECT_NE(::access(made.c_str(), F_OK), 0);
    }
}

}  // namespace
