// The send and receive statements move bundles between procedures.
#include <gtest/gtest.h>

#include "screens/bundle.h"
#include "sm_bundle.h"
#include "sm_field.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// The screen supplies the fields that the send statements name. Bundles are found by name, not
// through the screen, so TearDown frees "order" in case a test stopped before it was received.
class ZelBundles : public zel_run_test::ZelRun {
protected:
    void SetUp() override {
        ZelRun::SetUp();
        stack_.push(ScreenBuilder("orders")
                        .field("custno", 1, 1, 8)
                        .field("qty", 2, 1, 4).array(6)
                        .field("total", 1, 20, 8)
                        .build());
    }
    void TearDown() override {
        sm_free_bundle("order");
        ZelRun::TearDown();
    }
    StackedScreens stack_;
};

TEST_F(ZelBundles, SendInOneProcedureReceiveInAnother) {
    ASSERT_EQ(sm_n_putfield("custno", "C7"), 0);
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(sm_i_putfield("qty", k, std::to_string(k * 10).c_str()), 0);
    ASSERT_EQ(sm_n_putfield("total", "60"), 0);
    // The array q has one element more than was sent, so q[4] must stay empty. The distinct
    // negative results tell which check failed.
    publish("proc out\n"
            "  send BUNDLE \"order\" DATA custno, qty, total\n"
            "proc in\n"
            "  vars c, q[4], t\n"
            "  receive BUNDLE \"order\" DATA c, q, t\n"
            "  if c != 'C7'\n"
            "    return -1\n"
            "  if q[4] != ''\n"
            "    return -2\n"
            "  return q[1] + q[2] + q[3] + t\n",
            "m");
    EXPECT_EQ(sm_zelcall("out"), 0);
    // Item 2 is qty: only the three filled occurrences of its six are sent.
    EXPECT_EQ(sm_get_bundle_occur_count("order", 2), 3);
    EXPECT_EQ(sm_zelcall("in"), 10 + 20 + 30 + 60);
    // Receiving consumes the bundle.
    EXPECT_EQ(sm_is_bundle("order"), 0);
}

TEST_F(ZelBundles, ASyntaxErrorSetsTheBundleErrorAndItsPosition) {
    // Sets a known text for the message, so the output can be searched for it; the null at the end
    // drops it again.
    sm_msg_set(SM_SEND_SYNTAX, "Bad send statement");
    publish("proc bad\n"
            "  send BUNDLE \"order\" DATA custno total\n",
            "m");
    std::string shown;
    call_capturing("bad", &shown);
    EXPECT_EQ(bnd_last_error(), SM_SEND_SYNTAX);
    EXPECT_EQ(sm_is_bundle("order"), 0);
    EXPECT_NE(shown.find("Bad send statement"), std::string::npos) << shown;
    // The comma after custno is missing, so the marker stands before total, the first word that
    // doesn't fit.
    EXPECT_NE(shown.find("<<< total"), std::string::npos) << shown;
    sm_msg_set(SM_SEND_SYNTAX, nullptr);
}

}  // namespace
