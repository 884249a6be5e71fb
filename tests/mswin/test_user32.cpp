// With the driver linked, "USER32" is the window layer inside the program.
#include <gtest/gtest.h>

#include "sm_install.h"
#include "support/mswin_harness.h"

namespace {

TEST(DriverUser32, GetSystemMetricsAnswersTheDisplayWidth) {
    winsys::WorldOptions wide;
    wide.width = 1280;
    mswin_test_fresh(wide);
    ASSERT_EQ(sm_slib_load("USER32"), 0);
    using Metrics = int (*)(int);
    auto metrics = reinterpret_cast<Metrics>(sm_slib_proc("GetSystemMetrics"));
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics(SM_CXSCREEN), 1280);
    mswin_test_forget();
}

}  // namespace
