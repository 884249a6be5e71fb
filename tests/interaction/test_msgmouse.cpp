// Mouse keys while a message waits on the status line: a press acknowledges a
// message that waits for its key, and is the next key, acting as usual, of a
// message in use mode; moving the pointer alone does neither.
#include <gtest/gtest.h>

#include <string>

#include "foundation/msgdisplay.h"
#include "interaction/keysource.h"
#include "screens/msgline.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "test_mouse_support.h"

namespace {

using mouse_test::MouseTest;

constexpr int kStatusRow = 23;

class MsgMouseTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        ASSERT_EQ(mouse_.install(), 0);
        msgl_reset();
        msg_busy = 0;
        msg_no_display = 0;
        opt_set_direct(ER_SP_WIND, 0);
    }
    void TearDown() override {
        msgl_reset();
        MouseTest::TearDown();
    }
    std::string status() {
        sm_flush();
        std::string line = term_.line(kStatusRow);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
};

TEST_F(MsgMouseTest, APressAcknowledgesAMessageThatWaitsForItsKey) {
    // Mouse events of before the message are discarded with the other keys
    // typed ahead; these come while it waits.
    const uint32_t at = term_.now() + 100;
    mouse_.event_at(at, 5, 5, 0);  // the pointer moves: no key
    mouse_.press_at(at + 10, 10, 10);
    mouse_.release_at(at + 20, 10, 10);
    sm_emsg("%Mdread me");
    // The press ended the wait: the release is still to come.
    EXPECT_EQ(mouse_.pending(), 1u);
    EXPECT_EQ(controls_of(TIO_C_BELL), 0);
    EXPECT_EQ(status(), "");
}

TEST_F(MsgMouseTest, InUseModeAPressIsTheNextKeyAndActsAsUsual) {
    const uint32_t at = term_.now() + 100;
    mouse_.event_at(at, 5, 5, 0);  // the pointer moves: skipped
    mouse_.press_at(at + 10, 4, 12);
    mouse_.release_at(at + 20, 4, 12);
    sm_emsg("%Mustays");
    EXPECT_EQ(mouse_.pending(), 1u);
    EXPECT_EQ(inp_pushback_pop(), MOUS);
}

}  // namespace
