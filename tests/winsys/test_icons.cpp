// Icons and image lists: masks, the standard icons, window icons.
#include <gtest/gtest.h>

#include "support/winsys_harness.h"

namespace {

// Icons, image lists, edges and disabled images are checked by drawing them on a known background
// and reading single pixels back: a pixel that is still green was masked, transparent or outside
// the drawing. The picture helper supplies the two-coloured bitmaps used as icon images and image
// list strips. The window procedure passes everything to DefWindowProcA, so keeping a window's
// icons is left to the default handling. The reset in SetUp comes before each test, and a test
// that needs a window registers its own class.
LRESULT CALLBACK icons_plain_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

constexpr COLORREF kGreen = RGB(0, 160, 0), kRed = RGB(255, 0, 0);

class Icons : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    // A colour bitmap: red, with the left half in the given colour.
    static HBITMAP picture(int width, int height, COLORREF left) {
        HDC dc = winsys_canvas(width, height, kRed);
        HBRUSH b = CreateSolidBrush(left);
        // With a width of 8, columns 0 to 3 get the given colour and columns 4 to 7 stay red.
        RECT r{0, 0, width / 2, height};
        FillRect(dc, &r, b);
        DeleteObject(b);
        HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
        // Selecting another bitmap takes bm out of the DC before the DC is deleted, so the caller
        // gets a bitmap that is free to use elsewhere.
        SelectObject(dc, CreateCompatibleBitmap(dc, 1, 1));
        DeleteDC(dc);
        return bm;
    }
};

TEST_F(Icons, WindowIconsAreKeptAndTheReplacedOneAnswered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = icons_plain_proc;
    wc.lpszClassName = "I";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "I", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HICON first = LoadIconA(nullptr, IDI_QUESTION), second = LoadIconA(nullptr, IDI_WARNING);
    // WM_SETICON answers the icon it replaces: none the first time, then the first icon. The big
    // icon has a place of its own and stays empty.
    EXPECT_EQ(SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(first)), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(second))), first);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0)), second);
    EXPECT_EQ(SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(Icons, TheStandardIconsDrawA32By32Image) {
    for (LPCSTR id : {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
        // The ids are small integers in pointer form, so they are traced as numbers; as a string,
        // the pointer would be read.
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(id));
        HICON icon = LoadIconA(nullptr, id);
        ASSERT_NE(icon, nullptr);
        // A standard icon is shared: loading it again gives the same handle.
        EXPECT_EQ(LoadIconA(nullptr, id), icon);
        HDC dc = winsys_canvas(40, 40, kGreen);
        ASSERT_TRUE(DrawIcon(dc, 0, 0, icon));
        EXPECT_NE(GetPixel(dc, 16, 20), kGreen);   // inside
        EXPECT_EQ(GetPixel(dc, 0, 0), kGreen);     // a masked corner
        EXPECT_EQ(GetPixel(dc, 35, 35), kGreen);   // beyond 32 x 32
        DeleteDC(dc);
    }
}

TEST_F(Icons, AnIconsMaskedPixelsShowTheBackground) {
    // The mask's left half is 1: the background shows there.
    const uint8_t mask_bits[] = {0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00,
                                 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00};
    // Rows of a CreateBitmap bitmap are padded to 16 bits, so 8 rows of 8 pixels take 16 bytes.
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, mask_bits);
    // The masked half is black because icon drawing combines the image with the background by XOR
    // where the mask is set, and black leaves the background as it was.
    HBITMAP colour = picture(8, 8, RGB(0, 0, 0));
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    HDC dc = winsys_canvas(16, 16, kGreen);
    // The 8 x 8 icon is drawn at twice its size: pixel (2, 2) comes from (1, 1) in the masked
    // half, and (12, 12) from (6, 6) in the red half.
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 2, 2), kGreen);
    EXPECT_EQ(GetPixel(dc, 12, 12), kRed);
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(Icons, ImageListsWithMasksReplaceAndRemove) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    HIMAGELIST list = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR24, 2, 2);
    ASSERT_NE(list, nullptr);
    // A strip of two 4 x 4 images: the first all button face, the second red.
    HBITMAP strip = picture(8, 4, face);
    // The answer is the index of the first image added, so 0 is success here. A strip 8 wide holds
    // two images of width 4.
    EXPECT_EQ(ImageList_AddMasked(list, strip, face), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    HDC dc = winsys_canvas(8, 8, kGreen);
    ASSERT_TRUE(ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(dc, 1, 1), kGreen);  // the button face is transparent
    EXPECT_EQ(GetPixel(dc, 3, 1), kGreen);
    // Drawn at (4, 4), so the pixel read at (5, 5) is the image's own (1, 1).
    ASSERT_TRUE(ImageList_Draw(list, 1, dc, 4, 4, ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
    HBITMAP other = picture(4, 4, RGB(0, 0, 255));
    EXPECT_TRUE(ImageList_Replace(list, 0, other, nullptr));
    ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
    EXPECT_TRUE(ImageList_Remove(list, 1));
    EXPECT_EQ(ImageList_GetImageCount(list), 1);
    // An index of -1 removes all images, yet the list keeps its image size of 4.
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    int w = 0, h = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
}

TEST_F(Icons, EdgesAndDisabledImages) {
    HDC dc = winsys_canvas(20, 20, kGreen);
    RECT r{2, 2, 18, 18};
    // The sunken edge is two pixels thick, and BF_ADJUST moves the rectangle inside it: 2 becomes
    // 4 and 18 becomes 16. The right side is exclusive, so the outer right line is column 17.
    ASSERT_TRUE(DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    RECT inner{4, 4, 16, 16};
    EXPECT_TRUE(EqualRect(&r, &inner));
    EXPECT_EQ(GetPixel(dc, 2, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 17, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 3, 10), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(GetPixel(dc, 10, 10), kGreen);
    DeleteDC(dc);

    // An image with one dark pixel, drawn disabled into a window.
    WNDCLASSA wc{};
    wc.lpfnWndProc = icons_plain_proc;
    wc.lpszClassName = "D";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "D", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // Messages pending from the window's creation are handled before the test draws into it
    // directly.
    winsys::run_until_idle();
    HDC image_dc = winsys_canvas(4, 4, RGB(255, 255, 255));
    SetPixel(image_dc, 1, 1, RGB(0, 0, 0));
    HBITMAP image = static_cast<HBITMAP>(GetCurrentObject(image_dc, OBJ_BITMAP));
    HDC window = GetDC(hwnd);
    RECT all{0, 0, 50, 50};
    FillRect(window, &all, GetSysColorBrush(COLOR_BTNFACE));
    winsys::mark();
    ASSERT_TRUE(DrawStateA(window, nullptr, nullptr, reinterpret_cast<LPARAM>(image), 0, 10, 10, 4, 4,
                           DST_BITMAP | DSS_DISABLED));
    ReleaseDC(hwnd, window);
    winsys::Image shot = winsys::snapshot(hwnd);
    // The dark pixel (1, 1) lands at (11, 11) in the shadow colour, with a highlight copy one
    // pixel down and right. White pixels, such as the one at (13, 10), leave the button face.
    EXPECT_EQ(shot.pixel(11, 11), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(shot.pixel(12, 12), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(shot.pixel(13, 10), GetSysColor(COLOR_BTNFACE));
    const auto log = winsys::paint_log(hwnd);
    // Fatal when empty, because back() on an empty log is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().what, "disabled");
}

}  // namespace
