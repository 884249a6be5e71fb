// The sample application in windows: ostrun32 "-gui" on the sample, run in
// this process by run_app over the program's own start-up and its default
// installer (the Windows driver), with scripts of user input played where
// the runtime waits for input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/startup.h"
#include "mswin/mwcontext.h"
#include "pi/pimouse.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

class SampleInWindows : public ::testing::Test {
protected:
    void SetUp() override {
        examples_ = env_dir("OST_BINARY_DIR") + "/examples";
        if (!std::filesystem::exists(examples_ + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        mswin_test_fresh();
        // The sample's library, module and search path, as scripts/run.sh
        // sets them; its database is made in the current directory.
        ::setenv("SMFLIBS", (examples_ + "/sample.lib").c_str(), 1);
        ::setenv("SMPATH", (examples_ + "|" + env_dir("OST_BASE_DIR")).c_str(), 1);
        ::setenv("SMINITZEL", "sample.zel", 1);
        ASSERT_NE(getcwd(here_, sizeof here_), nullptr);
        ASSERT_EQ(chdir(work_.path().c_str()), 0);
        previous_exit_ = startup_set_exit(mswin_exit_throwing);
        mswin_exit_statuses().clear();
        started_ = true;
    }
    void TearDown() override {
        if (!started_) return;
        startup_set_exit(previous_exit_);
        EXPECT_EQ(chdir(here_), 0);
        mswin_test_forget();
    }

    // Runs the sample in windows; the steps play once the start screen
    // waits for input. rt_main's answer, or the exit status when the run
    // ended through the runtime's exit.
    int run(const winsys::Script& steps) {
        try {
            return mswin_run_app({"-gui", "stock", "-ini", examples_ + "/sample.ini"}, mswin_when_ready(steps));
        } catch (const MswinEnded& ended) {
            return ended.status;
        }
    }

    std::string examples_;
    ost_test::TempDir work_;
    char here_[PATH_MAX] = {};
    StartupExitFn previous_exit_ = nullptr;
    bool started_ = false;
};

// The close confirmation: the question of the runtime's close command, in
// the driver's dialog with the buttons Yes and No.
struct Confirmation {
    bool shown = false;
    std::string text;
    std::vector<std::string> buttons;
    bool frame_enabled = true;
};

Confirmation look_at_confirmation() {
    Confirmation c;
    HWND dialog = winsys::find(nullptr, "#32770", 0);
    if (dialog == nullptr || !IsWindowVisible(dialog)) return c;
    c.shown = true;
    char text[256] = {};
    GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
    c.text = text;
    for (int id : {IDYES, IDNO}) {
        GetDlgItemTextA(dialog, id, text, sizeof text);
        c.buttons.emplace_back(text);
    }
    c.frame_enabled = IsWindowEnabled(mw_context().frame) != FALSE;
    return c;
}

TEST_F(SampleInWindows, AltF4AsksAndYesEndsTheRunWithTheDriverShutDown) {
    const int gdi_before = winsys::gdi_object_count();
    std::string frame_title;
    Confirmation confirmation;
    winsys::Script steps;
    steps.check([&] {
        char title[64] = {};
        GetWindowTextA(mw_context().frame, title, sizeof title);
        frame_title = title;
    });
    steps.key(VK_F4, winsys::kAlt);
    steps.check([&] { confirmation = look_at_confirmation(); });
    steps.key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(frame_title, "Stock");
    EXPECT_TRUE(confirmation.shown);
    EXPECT_EQ(confirmation.text, "Exit the application?");
    EXPECT_EQ(confirmation.buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_FALSE(confirmation.frame_enabled);
    // The run's end shut the driver down: the frame is gone, and every GDI
    // object the run made with it.
    EXPECT_EQ(mw_context().frame, nullptr);
    EXPECT_EQ(winsys::gdi_object_count(), gdi_before);
}

}  // namespace
