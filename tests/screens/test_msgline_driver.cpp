// The status line under a presentation driver: what the driver is told with
// every status-line change (whether the line changed beyond the current
// form), and the line cleared when a field's status text gives way to the
// background text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/statusbar.h"
#include "pi/pihooks.h"
#include "screens/msgline.h"
#include "sm_msg.h"
#include "test_display_support.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

std::vector<int> g_refreshes;  // the values of the status-line refreshes

int recording_driver(int operation, int value, void*) {
    if (operation == PI_CTL_STATUS_REFRESH) g_refreshes.push_back(value);
    return 0;
}

class MsgLineDriverTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        msgl_reset();
        msg_busy = 0;
        msg_no_display = 0;
        ASSERT_EQ(sb_create(), 0);
        g_refreshes.clear();
    }
    void TearDown() override {
        xi_set_control_hook(nullptr);
        msgl_reset();
        DisplayTest::TearDown();
    }
};

TEST_F(MsgLineDriverTest, AMessageLineOfAnotherScreenIsReportedAsChanged) {
    ScreenRecord* first = show(ScreenBuilder("first", 10, 40).field("a", 1, 1, 5).build(), 0, 0);
    ASSERT_NE(first, nullptr);
    xi_set_control_hook(recording_driver);
    sm_d_msg_line("on the first", 7);
    EXPECT_EQ(g_refreshes, std::vector<int>{0});  // the current screen's own line

    xi_set_control_hook(nullptr);
    show(ScreenBuilder("second", 8, 30).field("b", 1, 1, 5).build(), 2, 2);
    xi_set_control_hook(recording_driver);
    g_refreshes.clear();
    msgl_redraw();
    EXPECT_EQ(g_refreshes, std::vector<int>{1});
}

TEST_F(MsgLineDriverTest, AFieldStatusGivingWayToTheBackgroundClearsTheLineFirst) {
    ScreenBuilder b("form", 10, 40);
    b.field("a", 1, 1, 5).attr(6, "field help");
    b.field("b", 3, 1, 5);
    ScreenRecord* s = show(b.build(), 0, 0);
    ASSERT_NE(s, nullptr);
    s->current_element = s->elements[0];
    xi_set_control_hook(recording_driver);
    msgl_redraw();
    ASSERT_EQ(msgl_last_kind(), MSGL_FIELD_STATUS);

    g_refreshes.clear();
    s->current_element = s->elements[1];
    msgl_refresh();
    EXPECT_EQ(msgl_last_kind(), MSGL_BACKGROUND);
    // The clearing, then the background text, both as changed.
    EXPECT_EQ(g_refreshes, (std::vector<int>{1, 1}));
}

}  // namespace
