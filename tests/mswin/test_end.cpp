// The end of a run: the runtime's one exit runs the driver's shut-down once.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/startup.h"
#include "mswin/mwdriver.h"
#include "mswin/mwinit.h"
#include "pi/pidriver.h"
#include "sm_pi.h"
#include "support/fakepidriver.h"
#include "support/mswin_harness.h"

extern "C" void sm_cancel(int);

namespace {

class DriverEnd : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        mswin_exit_statuses().clear();
        previous_ = startup_set_exit(mswin_exit_throwing);
    }
    void TearDown() override {
        startup_set_exit(previous_);
        mswin_test_forget();
    }
    StartupExitFn previous_ = nullptr;
};

TEST_F(DriverEnd, CancelEndsThroughTheExitAfterOneShutDown) {
    ASSERT_EQ(mswin_test_start(), 0);
    ost_test::FakePiDriver fake;
    fake.pass_through(wc_driver_entry);
    // The cancel message is left in the output buffer, which shut-down shows.
    winsys::play(winsys::Script().answer_box(IDOK));
    EXPECT_THROW(sm_cancel(0), MswinEnded);
    EXPECT_EQ(mswin_exit_statuses(), std::vector<int>{0});
    EXPECT_EQ(winsys::message_boxes().size(), 1u);
    EXPECT_EQ(fake.ops(std::vector<int>{PI_NOTE_SHUTDOWN}).size(), 1u);
    EXPECT_EQ(mw_context().frame, nullptr);
    // Nothing is left to run at the end of the test.
    startup_run_end_functions();
    EXPECT_EQ(fake.ops(std::vector<int>{PI_NOTE_SHUTDOWN}).size(), 1u);
}

}  // namespace
