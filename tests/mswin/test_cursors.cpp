// The driver's own resources ("osticon", "osthelp") and help mode's cursor
// over the wait cursor.
#include <gtest/gtest.h>

#include <string>

#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwresources.h"
#include "pi/pidriver.h"
#include "support/mswin_harness.h"
#include "support/winsys_icons.h"

namespace {

// Runs the started driver through its help and wait cursors, and compares the frame's icon with
// the picture text it is made from. Each fixture test gets a fresh driver, forgotten again in
// TearDown, so cursor state does not pass from one test to the next. The picture reader is tested
// without the fixture, since it works on text alone.
class DriverCursors : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
    }
    void TearDown() override { mswin_test_forget(); }
    // Sends what the system sends when the mouse moves over the frame's client area, which gives
    // the driver its chance to set the cursor again.
    static void set_cursor_message() {
        HWND frame = mw_context().frame;
        SendMessageA(frame, WM_SETCURSOR, reinterpret_cast<WPARAM>(frame), HTCLIENT);
    }
};

TEST_F(DriverCursors, HelpCursorWinsOverTheWaitCursor) {
    EXPECT_EQ(wc_driver_entry(PI_OP_HELP_MODE, 1, nullptr), 0);
    const std::string help = winsys::cursor_name();
    EXPECT_NE(help, "arrow");
    EXPECT_NE(help, "");
    // The answer is the previous wait state, not whether some special cursor shows, so it is 0
    // even in help mode.
    EXPECT_EQ(wc_driver_entry(PI_OP_WAIT_CURSOR, 1, nullptr), 0);
    EXPECT_EQ(winsys::cursor_name(), help);
    for (int k = 0; k < 3; ++k) {
        // A foreign cursor is put in place first; otherwise the check would pass even if the
        // message did nothing.
        SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
        set_cursor_message();
        EXPECT_EQ(winsys::cursor_name(), help);
    }
    // Help mode ends: the wait cursor shows again on every WM_SETCURSOR.
    EXPECT_EQ(wc_driver_entry(PI_OP_HELP_MODE, 0, nullptr), 0);
    // Checked before any message is sent: leaving help mode itself must bring the wait cursor
    // back.
    EXPECT_EQ(winsys::cursor_name(), "wait");
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    set_cursor_message();
    EXPECT_EQ(winsys::cursor_name(), "wait");
    EXPECT_EQ(wc_driver_entry(PI_OP_WAIT_CURSOR, 0, nullptr), 1);
    EXPECT_EQ(winsys::cursor_name(), "arrow");
    EXPECT_EQ(wc_cursor_override(), 0);
}

TEST_F(DriverCursors, TheFramesIconIsTheDriversOwn) {
    MwPicture picture;
    ASSERT_TRUE(mw_picture_read(kMwIconPicture, &picture));
    HICON icon = reinterpret_cast<HICON>(GetClassLongPtrA(mw_context().frame, GCLP_HICON));
    ASSERT_NE(icon, nullptr);
    ost_test::IconPixels pixels;
    ASSERT_TRUE(ost_test::icon_pixels(icon, &pixels));
    EXPECT_EQ(pixels.width, picture.width);
    EXPECT_EQ(pixels.height, picture.height);
    // Mismatches are counted and checked once, so a wrong icon gives one failure instead of one
    // for each pixel.
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const size_t at = static_cast<size_t>(y * picture.width + x);
            const uint32_t p = picture.pixels[at];
            if (pixels.masked(x, y) != (picture.mask[at] != 0)) ++wrong;
            // Picture pixels hold red in the high byte (0xRRGGBB) while a COLORREF holds it in the
            // low one, so the parts are taken out singly: 0x000080 becomes RGB(0, 0, 128). Masked
            // pixels are transparent, and their colour is not compared.
            if (picture.mask[at] == 0 && pixels.at(x, y) != RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(wc_cursor_load("osthelp"), nullptr);
    EXPECT_EQ(wc_cursor_load("no such cursor"), nullptr);
}

TEST(DriverPictures, ReadsOnlySoundPictures) {
    const struct {
        const char* what;
        const char* text;
        bool sound;
        int width, height, hot_x, hot_y;
    } cases[] = {
        {"two rows", "# a comment\nKW\n.B\n", true, 2, 2, 0, 0},
        {"hot spot", "hotspot 1 2\nK..\n...\n..K\n", true, 3, 3, 1, 2},
        {"unequal rows", "KW\nK\n", false, 0, 0, 0, 0},
        {"unknown colour", "KX\n", false, 0, 0, 0, 0},
        {"no rows", "# nothing\n", false, 0, 0, 0, 0},
        {"bad hot spot", "hotspot x\nK\n", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MwPicture p;
        ASSERT_EQ(mw_picture_read(c.text, &p), c.sound);
        // After a refusal only the result counts; the picture's fields are not looked at.
        if (!c.sound) continue;
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.hot_x, c.hot_x);
        EXPECT_EQ(p.hot_y, c.hot_y);
    }
    MwPicture p;
    ASSERT_TRUE(mw_picture_read("KW\n.B\n", &p));
    // Row by row, "KW" then ".B": only the dot, at index 2, is masked.
    EXPECT_EQ(p.mask, (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(p.pixels[1], 0xFFFFFFu);
    EXPECT_EQ(p.pixels[3], 0x000080u);
    MwPicture help;
    EXPECT_TRUE(mw_picture_read(kMwHelpCursorPicture, &help));
}

}  // namespace
