// The message dialog over open windows: the zoom forms stacked below take no
// input while it is up, the start-up logo goes, and the current form is
// active again afterwards.
#include <gtest/gtest.h>

#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "pi/pidriver.h"
#include "pi/pimsg.h"
#include "screens/screenrec.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

class MessageDialogOverForms : public OpenFormTest {};

TEST_F(MessageDialogOverForms, ZoomFormsOfTheStackAreDisabledWhileTheBoxIsUp) {
    ScreenRecord* plain = push(ScreenBuilder("plain", 10, 40).field("a", 2, 2, 8));
    HWND plain_window = mw_form_window(open(plain));
    ScreenRecord* zoom = push(ScreenBuilder("zoom", 8, 30).field("b", 2, 2, 8));
    zoom->flags |= SCR_DIALOG;
    HWND zoom_window = mw_form_window(open(zoom));
    ASSERT_NE(plain_window, nullptr);
    ASSERT_NE(zoom_window, nullptr);
    EnableWindow(plain_window, TRUE);
    EnableWindow(zoom_window, TRUE);
    HWND logo = CreateWindowExA(0, "STATIC", "logo", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    mw_context().logo = logo;

    bool zoom_enabled = true, plain_enabled = false;
    winsys::play(winsys::Script()
                     .check([&] {
                         zoom_enabled = IsWindowEnabled(zoom_window) != FALSE;
                         plain_enabled = IsWindowEnabled(plain_window) != FALSE;
                     })
                     .key(VK_RETURN));
    PiMessageDialog request{};
    char text[] = "Stored.";
    request.text = text;
    EXPECT_EQ(pi_driver_callback()(PI_OP_MESSAGE_SHOW, 3, &request), 0);
    EXPECT_EQ(winsys::steps_left(), 0u);
    EXPECT_FALSE(zoom_enabled);
    EXPECT_TRUE(plain_enabled);  // not a zoom form
    EXPECT_FALSE(IsWindow(logo));
    EXPECT_TRUE(IsWindowEnabled(zoom_window));  // the current form is active again
}

}  // namespace
