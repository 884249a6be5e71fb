// Keys through the driver's message loop into the layer's input queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwdriver.h"
#include "mswin/mwloop.h"
#include "pi/pidriver.h"
#include "pi/piqueue.h"
#include "sm_pi.h"
#include "support/mswin_harness.h"
#include "support/winsys_harness.h"

namespace {

class DriverKeys : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        pi_inputq_clear();
    }
    void TearDown() override {
        sm_mw_install_msg_callback(nullptr, 0);
        pi_inputq_clear();
        mswin_test_forget();
    }
    // Plays the script through the driver's pump; the codes queued.
    std::vector<int> queued(const winsys::Script& script) {
        pi_inputq_clear();
        winsys::play(script);
        while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
        wc_driver_entry(PI_OP_PUMP, 0, nullptr);
        std::vector<int> codes;
        while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
        return codes;
    }
};

struct KeyCase {
    const char* what;
    int vk;
    unsigned mods;
    std::vector<int> want;
};
const KeyCase kKeys[] = {
    {"Ctrl+Shift+A", 'A', winsys::kCtrl | winsys::kShift, {0, 0x41, 7}},
    {"a", 'A', 0, {97}},
    {"Tab", VK_TAB, 0, {9}},
    {"Shift+Tab", VK_TAB, winsys::kShift, {0, 9, 3}},
    {"Ctrl+Space", VK_SPACE, winsys::kCtrl, {0, 32, 5}},
    {"Shift+Space", VK_SPACE, winsys::kShift, {32}},
    {"F1", VK_F1, 0, {0, 0x70, 1}},
    {"Alt+X", 'X', winsys::kAlt, {0x5803}},
    {"Shift", VK_SHIFT, 0, {}},
    {"Control", VK_CONTROL, 0, {}},
    {"Caps Lock", VK_CAPITAL, 0, {}},
    {"Home", VK_HOME, 0, {0, VK_HOME, 1}},
};

TEST_F(DriverKeys, EachKeyQueuesItsCodes) {
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(queued(winsys::Script().key(c.vk, c.mods)), c.want);
    }
}

// Takes every key message (a callback that took paints too would starve the
// loop of its idle time).
int take_everything(MSG* m, long) { return m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST ? 1 : 0; }

TEST_F(DriverKeys, ACallbackAnsweringOneStopsQueueing) {
    EXPECT_EQ(sm_mw_install_msg_callback(take_everything, 7), &take_everything);
    EXPECT_EQ(queued(winsys::Script().key('A').key(VK_F1)), std::vector<int>{});
    sm_mw_install_msg_callback(nullptr, 0);
    EXPECT_EQ(queued(winsys::Script().key(VK_F1)), (std::vector<int>{0, 0x70, 1}));
}

TEST_F(DriverKeys, AltSpaceOpensTheFramesSystemMenu) {
    const HWND frame = mw_context().frame;
    winsys::spy_clear();
    winsys::play(winsys::Script().key(VK_SPACE, winsys::kAlt).key(VK_ESCAPE));
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    wc_driver_entry(PI_OP_PUMP, 0, nullptr);
    EXPECT_TRUE(winsys_spy_in_order(frame, {"WM_SYSCOMMAND", "WM_ENTERMENULOOP", "WM_EXITMENULOOP"}))
        << winsys_spy_text(frame);
    EXPECT_EQ(pi_inputq_count(), 0);
}

}  // namespace
