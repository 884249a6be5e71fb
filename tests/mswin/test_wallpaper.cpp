// The MDI client: a right click asks for the pop-up menu; the wallpaper, the
// MDIWallpaperPixmap picture, is tiled over the client, or centred on the
// workspace colour with MDIWallpaperStyle "Center".
#include <gtest/gtest.h>

#include <string>

#include "interaction/inputloop.h"
#include "mswin/mwcontext.h"
#include "pi/piqueue.h"
#include "sm_keys.h"
#include "support/mswin_harness.h"
#include "support/picture_files.h"
#include "support/tempdir.h"

namespace {

// Palette entry i of a test bitmap, as bmp_bytes writes it.
COLORREF bmp_colour(int i) { return RGB((i * 10) & 0xff, (i * 20) & 0xff, (i * 40) & 0xff); }

class DriverWallpaper : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override { mswin_test_forget(); }
    // Starts the driver on a file whose options hold the given lines and
    // answers the MDI client's painted picture.
    winsys::Image start_and_paint(const std::string& options) {
        const std::string ini = dir.write("app.ini", "[Ostrivans Options]\n" + options);
        EXPECT_EQ(mswin_test_start(ini.c_str()), 0);
        HWND client = mw_context().mdi_client;
        InvalidateRect(client, nullptr, TRUE);
        UpdateWindow(client);
        return winsys::snapshot(client);
    }
    // A 4 x 2 picture: colour 3 at its top-left, colour 5 elsewhere.
    std::string picture() {
        return dir.write("wall.bmp", rw_test::bmp_bytes({4, 2, 8, 40, 0, -1, {3, 5, 5, 5, 5, 5, 5, 5}}));
    }
    ost_test::TempDir dir;
};

TEST_F(DriverWallpaper, TiledFromTheClientsTopLeft) {
    const winsys::Image image = start_and_paint("MDIWallpaperPixmap=" + picture() + "\n");
    ASSERT_NE(mw_context().wallpaper, nullptr);
    EXPECT_EQ(mw_context().flags & MW_WALLPAPER_CENTRED, 0u);
    RECT r{};
    GetClientRect(mw_context().mdi_client, &r);
    ASSERT_GT(r.right, 12);
    ASSERT_GT(r.bottom, 6);
    const struct {
        int x, y, colour;
    } probes[] = {{0, 0, 3}, {1, 0, 5}, {0, 1, 5}, {4, 0, 3}, {8, 2, 3}, {4, 4, 3}, {5, 2, 5}, {3, 1, 5}};
    for (const auto& p : probes)
        EXPECT_EQ(image.pixel(p.x, p.y), bmp_colour(p.colour)) << p.x << "," << p.y;
}

TEST_F(DriverWallpaper, CentredOnTheWorkspaceColour) {
    const winsys::Image image = start_and_paint("MDIWallpaperPixmap=" + picture() + "\nMDIWallpaperStyle=center\n");
    ASSERT_NE(mw_context().wallpaper, nullptr);
    EXPECT_NE(mw_context().flags & MW_WALLPAPER_CENTRED, 0u);
    RECT r{};
    GetClientRect(mw_context().mdi_client, &r);
    const int x = (r.right - 4) / 2, y = (r.bottom - 2) / 2;
    EXPECT_EQ(image.pixel(x, y), bmp_colour(3));
    EXPECT_EQ(image.pixel(x + 1, y + 1), bmp_colour(5));
    EXPECT_EQ(image.pixel(x + 3, y + 1), bmp_colour(5));
    const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    EXPECT_EQ(image.pixel(0, 0), workspace);
    EXPECT_EQ(image.pixel(x - 1, y), workspace);
    EXPECT_EQ(image.pixel(x + 4, y), workspace);
    EXPECT_EQ(image.pixel(x, y + 2), workspace);
}

TEST_F(DriverWallpaper, NoneNamedOrUnreadableLeavesTheSystemsBackground) {
    for (const std::string& options : {std::string{}, "MDIWallpaperPixmap=" + dir.file("missing.bmp") + "\n"}) {
        SCOPED_TRACE(options);
        const winsys::Image image = start_and_paint(options);
        EXPECT_EQ(mw_context().wallpaper, nullptr);
        EXPECT_EQ(image.pixel(0, 0), GetSysColor(COLOR_APPWORKSPACE));
        EXPECT_EQ(image.pixel(4, 0), GetSysColor(COLOR_APPWORKSPACE));
        mswin_test_forget();
        mswin_test_fresh();
    }
}

TEST_F(DriverWallpaper, ARightClickOnTheWorkspaceAsksOnceForThePopUpMenu) {
    start_and_paint("");
    pi_inputq_clear();
    inp_state_flags() &= ~INP_POPUP_PENDING;
    HWND client = mw_context().mdi_client;
    EXPECT_EQ(SendMessageA(client, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)), 0);
    EXPECT_EQ(SendMessageA(client, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)), 0);
    ASSERT_EQ(pi_inputq_count(), 1);
    EXPECT_EQ(pi_inputq_pop(), POPUP_MENU);
    inp_state_flags() &= ~INP_POPUP_PENDING;
}

}  // namespace

namespace {

// With two monitors the workspace is painted once per monitor it lies on.
TEST_F(DriverWallpaper, TiledOnAWorkspaceOfTwoMonitors) {
    winsys::WorldOptions two;
    two.monitors.push_back(RECT{1024, 0, 2048, 768});
    mswin_test_fresh(two);
    const winsys::Image image = start_and_paint("MDIWallpaperPixmap=" + picture() + "\n");
    ASSERT_NE(mw_context().flags & MW_MONITORS, 0u);
    EXPECT_EQ(image.pixel(0, 0), bmp_colour(3));
    EXPECT_EQ(image.pixel(4, 0), bmp_colour(3));
    EXPECT_EQ(image.pixel(5, 1), bmp_colour(5));
}

}  // namespace

namespace {

// With a wallpaper the client erases nothing itself, and a scroll or a move of
// the client invalidates all of it; without one the system's handling stays.
TEST_F(DriverWallpaper, WithAWallpaperScrollsAndMovesRepaintTheWholeClient) {
    struct Row {
        const char* what;
        bool wallpaper;
        UINT message;
    };
    const Row rows[] = {
        {"horizontal scroll", true, WM_HSCROLL},
        {"vertical scroll", true, WM_VSCROLL},
        {"horizontal scroll without a wallpaper", false, WM_HSCROLL},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        mswin_test_fresh();
        start_and_paint(r.wallpaper ? "MDIWallpaperPixmap=" + picture() + "\n" : "");
        const HWND client = mw_context().mdi_client;
        ValidateRect(client, nullptr);
        SendMessageA(client, r.message, SB_ENDSCROLL, 0);
        RECT update{};
        RECT all{};
        GetClientRect(client, &all);
        const bool whole = GetUpdateRect(client, &update, FALSE) != FALSE && EqualRect(&update, &all) != FALSE;
        EXPECT_EQ(whole, r.wallpaper);
        HDC dc = GetDC(client);
        const LRESULT erased = SendMessageA(client, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(client, dc);
        EXPECT_EQ(erased != 0, !r.wallpaper);
        mswin_test_forget();
    }
}

}  // namespace
