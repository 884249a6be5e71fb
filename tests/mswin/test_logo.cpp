// The start-up logo: the IntroPixmap picture in a topmost bordered window
// centred on the monitor until the first pump that waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwloop.h"
#include "pi/pidriver.h"
#include "sm_pi.h"
#include "support/jpeg_files.h"
#include "support/mswin_harness.h"
#include "support/picture_files.h"
#include "support/tempdir.h"

namespace {

// The screen size is fixed at 800 by 600 before the driver starts, so the centred position can be
// worked out by hand. The first two numbers of the bitmap, 40 and 20, are its width and height,
// which the window must match plus a border on each side.
TEST(DriverLogo, StandsCentredUntilTheFirstWaitingPump) {
    winsys::WorldOptions screen;
    screen.width = 800;
    screen.height = 600;
    mswin_test_fresh(screen);
    ost_test::TempDir dir;
    const std::string picture = dir.write("logo.bmp", rw_test::bmp_bytes({40, 20, 8, 40, 0, -1, {1}}));
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\nIntroPixmap=" + picture + "\n");
    ASSERT_EQ(mswin_test_start(ini.c_str()), 0);
    HWND logo = mw_context().logo;
    ASSERT_NE(logo, nullptr);
    RECT r{};
    GetWindowRect(logo, &r);
    const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    EXPECT_EQ(r.right - r.left, 40 + 2 * bx);
    EXPECT_EQ(r.bottom - r.top, 20 + 2 * by);
    // With a border one pixel wide the window is 42 by 22, which puts its left edge at (800 - 42)
    // / 2 = 379 and its top at (600 - 22) / 2 = 289.
    EXPECT_EQ(r.left, (800 - (40 + 2 * bx)) / 2);
    EXPECT_EQ(r.top, (600 - (20 + 2 * by)) / 2);
    EXPECT_NE(GetWindowLongA(logo, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_NE(GetWindowLongA(logo, GWL_STYLE) & WS_BORDER, 0);
    // A pump that does not wait leaves it; the first that waits destroys it.
    wc_pump(0);
    EXPECT_TRUE(IsWindow(logo));
    // WM_NULL has no effect on the window that gets it, so the wait ends without anything else
    // happening that could explain the logo's going.
    PostMessageA(mw_context().frame, WM_NULL, 0, 0);   // the message the waiting pump takes
    wc_pump(1);
    EXPECT_FALSE(IsWindow(logo));
    EXPECT_EQ(mw_context().logo, nullptr);
    EXPECT_EQ(mw_context().logo_picture, nullptr);
    mswin_test_forget();
}

// The path lies in a directory made for this test, so the file cannot exist. An unreadable picture
// must not make the start fail; it only leaves the logo handle null.
TEST(DriverLogo, NoneWithoutAPicture) {
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\nIntroPixmap=" + dir.file("missing.bmp") + "\n");
    ASSERT_EQ(mswin_test_start(ini.c_str()), 0);
    EXPECT_EQ(mw_context().logo, nullptr);
    mswin_test_forget();
}

}  // namespace

namespace {

// The JPEG reader is there before the start-up pictures are read.
TEST(DriverLogo, AJpegIntroPictureAndWallpaperAreReadAtStart) {
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string picture = dir.file("logo.jpg");
    // Three bytes for each of the 16 * 8 pixels, 384 in all, every one 200.
    rw_test::write_jpeg(picture, 16, 8, std::vector<uint8_t>(16 * 8 * 3, 200));
    const std::string ini = dir.write(
        "app.ini", "[Ostrivans Options]\nIntroPixmap=" + picture + "\nMDIWallpaperPixmap=" + picture + "\n");
    ASSERT_EQ(mswin_test_start(ini.c_str()), 0);
    EXPECT_NE(mw_context().logo, nullptr);
    EXPECT_NE(mw_context().wallpaper, nullptr);
    mswin_test_forget();
}

}  // namespace

namespace {

TEST(DriverLogo, NoneWhenTheProgramStartsWithoutShowing) {
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string picture = dir.write("logo.bmp", rw_test::bmp_bytes({40, 20, 8, 40, 0, -1, {1}}));
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\nIntroPixmap=" + picture + "\n");
    sm_pi_mw_setup(ini.c_str());
    // The start is done by hand here because the show command has to be 0 (SW_HIDE) after the
    // set-up and before the INIT operation. The picture itself is readable, so only the show
    // command can keep the logo away.
    mw_context().show_command = 0;
    PiSetupArgs args{nullptr, nullptr};
    ASSERT_EQ(wc_driver_entry(PI_OP_INIT, 0, &args), 0);
    EXPECT_EQ(mw_context().logo, nullptr);
    mswin_test_forget();
}

}  // namespace
