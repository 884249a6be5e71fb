// Framesets in windows, end to end: ostrun32 "-gui" run by run_app in this
// process on a frameset screen whose panes show screens of their own, with
// scripts of user input played where the runtime waits for input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/startup.h"
#include "mswin/mwcontext.h"
#include "mswin/mwsplitter.h"
#include "pi/pimouse.h"
#include "screens/screenrec.h"
#include "screens/splitter.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

using ost_test::ScreenBuilder;
using winsys::Where;

std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

// The frameset "frames": a 2 x 2 splitter "top" whose first row shows the
// screens "left" and "right", whose pane (1, 0) holds the nested 1 x 2
// splitter "inner" (showing "below" in its first pane) and whose pane (1, 1)
// names a nested splitter that does not exist. The frameset's own field
// "host" lies under that empty pane.
void write_frameset(const ost_test::TempDir& dir) {
    ScreenBuilder frames("frames", 20, 60);
    frames.label(15, 33, "Host:", WHITE).field("host", 15, 40, 10);
    frames.splitter(2, 2).attr(SPL_ATTR_NAME, "top");
    frames.pane(0, 0).content("left");
    frames.pane(0, 1).content("right");
    frames.pane(1, 0).content("inner", true);
    frames.pane(1, 1).content("missing", true);
    frames.splitter(1, 2).attr(SPL_ATTR_NAME, "inner");
    frames.pane(0, 0).content("below");
    frames.write(dir, "frames");
    ScreenBuilder left("left", 8, 28);
    left.label(1, 1, "Name:", WHITE).field("name", 1, 8, 12);
    left.write(dir, "left");
    ScreenBuilder right("right", 8, 28);
    right.label(1, 1, "City:", WHITE).field("city", 1, 8, 12);
    right.write(dir, "right");
    ScreenBuilder below("below", 8, 28);
    below.label(1, 1, "Note:", WHITE).field("note", 1, 8, 12);
    below.write(dir, "below");
}

class FramesetsInWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        mswin_test_fresh();
        write_frameset(dir_);
        ini_ = dir_.write("frames.ini", "[Ostrivans Options]\nFrameTitle=Frames\n");
        ::setenv("SMPATH", (dir_.path() + "|" + env_dir("OST_BASE_DIR")).c_str(), 1);
        ASSERT_NE(getcwd(here_, sizeof here_), nullptr);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        previous_exit_ = startup_set_exit(mswin_exit_throwing);
        mswin_exit_statuses().clear();
        started_ = true;
    }
    void TearDown() override {
        if (!started_) return;
        startup_set_exit(previous_exit_);
        EXPECT_EQ(chdir(here_), 0);
        ::unsetenv("SMPATH");
        mswin_test_forget();
    }
    // Runs the program on "frames"; once it waits for input, then() makes
    // the steps to play, followed by Alt+F4 and Enter. rt_main's answer or
    // the exit status.
    int run(std::function<winsys::Script()> then, const char* start = "frames") {
        winsys::Script ready;
        ready.check([then] {
            winsys::Script steps = then();
            steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
            winsys::play(steps);
        });
        try {
            return mswin_run_app({"-gui", start, "-ini", ini_}, mswin_when_ready(ready));
        } catch (const MswinEnded& ended) {
            return ended.status;
        }
    }

    ost_test::TempDir dir_;
    std::string ini_;
    char here_[PATH_MAX] = {};
    StartupExitFn previous_exit_ = nullptr;
    bool started_ = false;
};

void shot(const char* name) {
    winsys::save_png(winsys::snapshot(), std::string("/tmp/i89c/") + name + ".png");
}

TEST_F(FramesetsInWindows, Explore) {
    std::string tree;
    run([&] {
        shot("start");
        tree = winsys::tree();
        HWND client = mw_context().mdi_client;
        HWND host = winsys::find(client, "ostform", "");
        HWND field = winsys::find(host, "KAVEXmultitext", 1);
        std::printf("field %p parent ok %d\n", (void*)field, GetParent(field) == host);
        RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        shot("start2");
        auto dump = [](HWND w, const char* n) {
            for (const auto& c : winsys::paint_log(w))
                std::printf("%s %s (%d,%d,%d,%d) %06lx\n", n, c.what.c_str(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, (unsigned long)c.colour);
        };
        dump(field, "hostfield");
        HWND sp = winsys::find(host, "AfxSplitter", 0xE900);
        HWND lf = winsys::find(sp, "ostform", 0xE900);
        RedrawWindow(lf, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW| RDW_ALLCHILDREN);
        dump(lf, "leftform");
        dump(winsys::find(lf, "KAVEXmultitext", 1), "leftfield");
        winsys::Script steps;
        return steps;
    });
    std::printf("%s\n", tree.c_str());
    for (const auto& box : winsys::message_boxes()) ADD_FAILURE() << box.text;
}

}  // namespace

namespace {
TEST_F(FramesetsInWindows, ExploreLeft) {
    run([&] {
        shot("left");
        return winsys::Script();
    }, "left");
}
}  // namespace
