// A presentation driver that cannot start: ostrun32 with "-gui" says so in
// one line and goes on in character mode, which needs a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/startup.h"
#include "guistart.h"
#include "pi/pidriver.h"
#include "pi/pimouse.h"
#include "support/childrun.h"
#include "support/errprint.h"
#include "support/fakepidriver.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

struct Ended {
    int status;
};
void exit_throwing(int status) { throw Ended{status}; }

// The case is a process's first start, as a user meets it: after earlier
// runs in this process the character-mode start waits for input where a
// first start refuses the console. So it runs in a child of its own.
constexpr const char* kChildMark = "OST_NO_DRIVER_CHILD";

TEST(PresentationNoDriver, ADriverWhoseStartFailsLeavesCharacterModeWithANotice) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "runs in the child of PresentationNoDriverChild.InAChild";
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    ost_test::use_build_runtime_files();
    ost_test::FakePiDriver fake;
    fake.answer(PI_OP_INIT, -1);
    ost_test::ErrPrintCapture printed;
    const StartupExitFn previous_exit = startup_set_exit(exit_throwing);
    int status = -1;
    try {
        ost_test::run_gui_start(ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes());
    } catch (const Ended& ended) {
        status = ended.status;
    }
    startup_set_exit(previous_exit);
    // The console of the test run is no terminal: character mode refuses it.
    EXPECT_EQ(status, 2);
    EXPECT_NE(printed.text().find("ostrun32: no presentation driver could be started; running in character mode\n"),
              std::string::npos)
        << printed.text();
}

TEST(PresentationNoDriverChild, InAChild) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    EXPECT_EQ(ost_test::run_tests_in_child("PresentationNoDriver.*", {std::string(kChildMark) + "=1"}), 0);
}

}  // namespace
