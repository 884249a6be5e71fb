// Whole program runs on the driver in this process: a quit ends each run
// through the runtime's one exit after one shut-down, a second run starts and
// ends as the first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/startup.h"
#include "mswin/mwdriver.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pimouse.h"
#include "pi/xiscreen.h"
#include "sm_display.h"
#include "support/childrun.h"
#include "support/fakepidriver.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

// What one run showed.
struct RunSeen {
    int result = -1;               // rt_main's answer, -1 when it did not return
    bool frame = false;            // the frame existed while the start screen waited
    std::vector<int> exits;        // what the exit function saw
    size_t shutdown_notes = 0;     // 49157 sent through the layer's driver pointer
    bool frame_after = true;       // the frame still existed after the run
    std::string application;
};

constexpr const char* kChildMark = "OST_DRIVER_RUNS_CHILD";

class DriverRuns : public ::testing::Test {
protected:
    void SetUp() override {
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        mswin_test_fresh();
        ini_ = dir_.write("a.ini", "[Ostrivans Options]\nFrameTitle=\n");
        previous_ = startup_set_exit(mswin_exit_throwing);
    }
    void TearDown() override {
        startup_set_exit(previous_);
        mswin_test_forget();
    }

    enum class End { escape, quit };
    // ostrun32 runs until the start screen waits for input, then ends by
    // Escape (which closes the start screen; the harness then closes the application) or by a quit posted to its frame.
    RunSeen run(End end) {
        RunSeen seen;
        std::optional<ost_test::FakePiDriver> fake;
        mswin_exit_statuses().clear();
        int checks = 0;
        std::function<void()> end_when_ready = [&] {
            if ((sm_inquire(I_BSNESS) == 0 || xi_screen_current() == nullptr) && ++checks < 1000) {
                winsys::play(winsys::Script().check(end_when_ready));
                return;
            }
            const HWND frame = mw_context().frame;
            seen.frame = IsWindow(frame) != FALSE;
            seen.application = mw_context().application_name;
            fake.emplace();
            fake->pass_through(wc_driver_entry);
            if (end == End::escape) {
                winsys::play(winsys::Script().key(VK_ESCAPE));
                return;
            }
            pi_driver_callback()(PI_OP_QUIT, 0, nullptr);
            PostMessageA(frame, WM_NULL, 0, 0);
        };
        try {
            seen.result = mswin_run_program(image_, {"-ini", ini_, "start"}, winsys::Script().check(end_when_ready)).result;
        } catch (const MswinEnded&) {
        }
        seen.exits = mswin_exit_statuses();
        if (fake) seen.shutdown_notes = fake->ops(std::vector<int>{PI_NOTE_SHUTDOWN}).size();
        seen.frame_after = mw_context().frame != nullptr;
        // Nothing of the run is left to end.
        startup_run_end_functions();
        if (fake) {
            EXPECT_EQ(fake->ops(std::vector<int>{PI_NOTE_SHUTDOWN}).size(), seen.shutdown_notes);
        }
        return seen;
    }

    ost_test::TempDir dir_;
    std::string ini_;
    const std::vector<uint8_t> image_ = ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
    StartupExitFn previous_ = nullptr;
};

TEST_F(DriverRuns, ASecondRunStartsAndEndsAsTheFirst) {
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("run " + std::to_string(k + 1));
        const RunSeen seen = run(End::escape);
        EXPECT_EQ(seen.result, 0);
        EXPECT_TRUE(seen.frame);
        EXPECT_EQ(seen.application, "a");
        EXPECT_EQ(seen.exits, std::vector<int>{});
        EXPECT_EQ(seen.shutdown_notes, 1u);
        EXPECT_FALSE(seen.frame_after);
    }
}

// After a run that ended through the exit the runtime is not to be started
// again (the real exit ends the process), so this one runs in a child, after
// a run that ended normally.
TEST_F(DriverRuns, AQuitEndsTheRunThroughTheExitAfterOneShutDown) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "runs in the child of DriverRunsChild.QuitInAChild";
    const RunSeen first = run(End::escape);
    EXPECT_EQ(first.shutdown_notes, 1u);
    const RunSeen seen = run(End::quit);
    EXPECT_TRUE(seen.frame);
    EXPECT_EQ(seen.result, -1);
    EXPECT_EQ(seen.exits, std::vector<int>{0});
    EXPECT_EQ(seen.shutdown_notes, 1u);
    EXPECT_FALSE(seen.frame_after);
}

TEST(DriverRunsChild, QuitInAChild) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    EXPECT_EQ(ost_test::run_tests_in_child("DriverRuns.AQuitEndsTheRunThroughTheExitAfterOneShutDown",
                                           {std::string(kChildMark) + "=1"}),
              0);
}

}  // namespace
