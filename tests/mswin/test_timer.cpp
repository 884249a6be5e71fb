// The screen manager's timer (ops 257 and 258) on the window layer's clock.
#include <gtest/gtest.h>

#include "mswin/mwdriver.h"
#include "pi/pidriver.h"
#include "sm_pi.h"
#include "support/mswin_harness.h"

namespace {

// Starts waits through wc_driver_entry and moves the window layer's clock with winsys::advance, so
// a wait of minutes takes no real time. The value given is in tenths of a second; running()
// answers -1 while a wait lasts and 0 otherwise. The harness must be fresh before sm_pi_mw_setup,
// and TearDown stops the timer before the harness is forgotten, so no wait reaches the next test.
class DriverTimer : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        sm_pi_mw_setup("");
    }
    void TearDown() override {
        wc_driver_entry(PI_OP_TIMER, 0, nullptr);
        mswin_test_forget();
    }
    int running() { return wc_driver_entry(PI_OP_TIMER_RUNNING, 0, nullptr); }
};

TEST_F(DriverTimer, ALongWaitRunsInChunks) {
    ASSERT_EQ(wc_driver_entry(PI_OP_TIMER, 1500, nullptr), 0);  // 150 s
    EXPECT_EQ(running(), -1);
    winsys::advance(60000);
    EXPECT_EQ(running(), -1);
    winsys::advance(60000);
    EXPECT_EQ(running(), -1);
    winsys::advance(29999);
    EXPECT_EQ(running(), -1);
    winsys::advance(1);
    EXPECT_EQ(running(), 0);
}

TEST_F(DriverTimer, AShortWaitIsOneChunk) {
    ASSERT_EQ(wc_driver_entry(PI_OP_TIMER, 600, nullptr), 0);
    winsys::advance(59999);
    EXPECT_EQ(running(), -1);
    winsys::advance(1);
    EXPECT_EQ(running(), 0);
}

// Waits of every length end exactly when their time is up: the chunks of
// 60000 ms add up to the whole wait, whatever is left for the last one.
TEST_F(DriverTimer, EveryWaitEndsWhenItsWholeTimeIsUp) {
    for (int tenths : {1, 599, 600, 601, 1200, 1800, 1201}) {
        SCOPED_TRACE(tenths);
        mswin_test_forget();
        mswin_test_fresh();
        sm_pi_mw_setup("");
        ASSERT_EQ(wc_driver_entry(PI_OP_TIMER, tenths, nullptr), 0);
        // One millisecond before the end. For 601 tenths that is 60099 of 60100 ms: a full chunk
        // of 60000, then a last one of 100.
        winsys::advance(static_cast<uint32_t>(tenths) * 100 - 1);
        EXPECT_EQ(running(), -1);
        winsys::advance(1);
        EXPECT_EQ(running(), 0);
        winsys::advance(120000);
        EXPECT_EQ(running(), 0);
        EXPECT_EQ(wc_driver_entry(PI_OP_TIMER, 1, nullptr), 0) << "a new wait starts once the old one ended";
        wc_driver_entry(PI_OP_TIMER, 0, nullptr);
    }
}

TEST_F(DriverTimer, AnswersOfTheTimerOperation) {
    EXPECT_EQ(wc_driver_entry(PI_OP_TIMER, 0, nullptr), 0);
    EXPECT_EQ(wc_driver_entry(PI_OP_TIMER, -1, nullptr), -2);
    ASSERT_EQ(wc_driver_entry(PI_OP_TIMER, 10, nullptr), 0);
    // A second wait is refused while one runs. Value 0 then stops the first, and running() drops
    // to 0 without the clock moving.
    EXPECT_EQ(wc_driver_entry(PI_OP_TIMER, 10, nullptr), -7);
    EXPECT_EQ(wc_driver_entry(PI_OP_TIMER, 0, nullptr), 0);
    EXPECT_EQ(running(), 0);
}

}  // namespace
