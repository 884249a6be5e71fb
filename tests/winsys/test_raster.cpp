// Device contexts, bitmaps and drawing into memory device contexts: system
// colours, raster operations, monochrome and colour blits, drawing that undoes
// itself, brushes, saved states and capabilities.
#include <gtest/gtest.h>

#include "support/winsys_harness.h"

namespace {

// Draws into memory device contexts and reads pixels, object counts and return values back to
// compare them with results worked out beforehand. SetUp resets the window system before each
// test, so the tests do not depend on one another's contexts or objects. A typical test gets a
// context from winsys_canvas, selects objects or sets modes, draws, and then checks GetPixel or
// the list from pixels(). Settings live in the context, so they have to be made before the drawing
// call that uses them.
class Raster : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    // Goes row by row from the top, so the pixel (x, y) stands at index y * width + x; on a 20 x
    // 20 canvas (5, 5) is element 105. Two lists can be compared as whole pictures only when they
    // were taken with the same size.
    static std::vector<COLORREF> pixels(HDC dc, int width, int height) {
        std::vector<COLORREF> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
        return out;
    }
};

TEST_F(Raster, TheConstantsProgramsPassHaveTheirPublishedValues) {
    struct Case {
        const char* name;
        unsigned value;
        unsigned want;
    };
    // The expected values are written as numbers, because comparing a macro with itself would
    // prove nothing. The redraw row adds up as 0x1 + 0x4 + 0x8 + 0x20 + 0x40 + 0x100 = 0x16D.
    const Case cases[] = {
        {"DT_CENTER", DT_CENTER, 0x1},
        {"DT_RIGHT", DT_RIGHT, 0x2},
        {"DT_VCENTER", DT_VCENTER, 0x4},
        {"DT_BOTTOM", DT_BOTTOM, 0x8},
        {"DT_SINGLELINE", DT_SINGLELINE, 0x20},
        {"DT_NOCLIP", DT_NOCLIP, 0x100},
        {"DT_EXTERNALLEADING", DT_EXTERNALLEADING, 0x200},
        {"DT_CALCRECT", DT_CALCRECT, 0x400},
        {"RDW_ the host form's redraw",
         RDW_INVALIDATE | RDW_ERASE | RDW_VALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW, 0x16D},
        {"COLOR_WINDOW", COLOR_WINDOW, 5},
        {"COLOR_APPWORKSPACE", COLOR_APPWORKSPACE, 12},
        {"COLOR_BTNFACE", COLOR_BTNFACE, 15},
        {"COLOR_BTNSHADOW", COLOR_BTNSHADOW, 16},
        {"COLOR_BTNTEXT", COLOR_BTNTEXT, 18},
        {"COLOR_BTNHIGHLIGHT", COLOR_BTNHIGHLIGHT, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.want) << c.name;
}

TEST_F(Raster, SystemColoursAndTheirBrushesComeFromTheClassicTable) {
    struct Case {
        int index;
        COLORREF want;
    };
    // These rows pin the colours as literals. The loop after them only checks that brushes and
    // colours agree with each other, so it could not notice a wrong table by itself.
    const Case cases[] = {{COLOR_WINDOW, RGB(255, 255, 255)},     {COLOR_APPWORKSPACE, RGB(128, 128, 128)},
                          {COLOR_BTNFACE, RGB(192, 192, 192)},    {COLOR_BTNSHADOW, RGB(128, 128, 128)},
                          {COLOR_BTNTEXT, RGB(0, 0, 0)},          {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
                          {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},  {COLOR_INACTIVECAPTION, RGB(128, 128, 128)}};
    for (const Case& c : cases) EXPECT_EQ(GetSysColor(c.index), c.want) << c.index;
    // Indices 0 to 20 include those the table above leaves out.
    for (int i = 0; i <= 20; ++i) {
        SCOPED_TRACE(i);
        LOGBRUSH lb{};
        // This stops the test on failure, since lb would still be zeroed and its colour would
        // match any black system colour by accident.
        ASSERT_EQ(GetObjectA(GetSysColorBrush(i), sizeof lb, &lb), static_cast<int>(sizeof lb));
        EXPECT_EQ(lb.lbColor, GetSysColor(i));
    }
    // A class brush given as a colour index plus one fills with that colour.
    HDC dc = winsys_canvas(4, 4, RGB(1, 2, 3));
    RECT r{0, 0, 4, 4};
    // COLOR_APPWORKSPACE is 12, so the handle passed is the number 13. The added one keeps colour
    // index 0 apart from a null brush. The cast through intptr_t widens the int to pointer size
    // first.
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_APPWORKSPACE + 1)));
    EXPECT_EQ(GetPixel(dc, 2, 2), GetSysColor(COLOR_APPWORKSPACE));
}

TEST_F(Raster, BlitsGiveTheBitwiseResultOfTheirFormula) {
    // The three values give a different result for each operation: s & d is 0x0C3033, s | d is
    // 0x3FFCFF, s ^ d is 0x33CCCC, ~s is 0xF00FCC and ~d is 0xC3C300. An operation mistaken for
    // another therefore shows up.
    constexpr COLORREF s = 0x0FF033, d = 0x3C3CFF, p = 0x123456;
    struct Case {
        const char* what;
        DWORD rop;
        COLORREF want;
    };
    // The complements are masked with 0xFFFFFF because ~ also sets the top byte, which is zero in
    // the colours GetPixel returns here.
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, s},          {"SRCAND", SRCAND, s & d},          {"SRCPAINT", SRCPAINT, s | d},
        {"SRCINVERT", SRCINVERT, s ^ d},  {"NOTSRCCOPY", NOTSRCCOPY, ~s & 0xFFFFFF},
        {"DSTINVERT", DSTINVERT, ~d & 0xFFFFFF}, {"PATCOPY", PATCOPY, p},
    };
    HDC source = winsys_canvas(3, 3, s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The blit overwrites its destination, so each operation needs a fresh one filled with d.
        // The source is only read and can be shared.
        HDC dest = winsys_canvas(3, 3, d);
        HBRUSH brush = CreateSolidBrush(p);
        // The brush is selected for every row although only PATCOPY uses it; the other rows
        // thereby show that the pattern does not leak into their result.
        HGDIOBJ old = SelectObject(dest, brush);
        ASSERT_TRUE(BitBlt(dest, 0, 0, 3, 3, source, 0, 0, c.rop));
        for (COLORREF got : pixels(dest, 3, 3)) EXPECT_EQ(got, c.want);
        // The old brush goes back first so that the new one is no longer selected when it is
        // deleted.
        SelectObject(dest, old);
        DeleteObject(brush);
        DeleteDC(dest);
    }
}

TEST_F(Raster, MonochromeAndColourMeetAsInBlits) {
    // A 1-bit source: 0 bits take the text colour, 1 bits the background colour.
    const uint8_t bits[] = {0x80, 0x00};  // one row: the first pixel set
    // Rows are padded to 16 bits, which is why two pixels need two bytes. The highest bit is the
    // leftmost pixel, so 0x80 means pixel 0 is 1 and pixel 1 is 0.
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
    HDC mono_dc = CreateCompatibleDC(nullptr);
    SelectObject(mono_dc, mono);
    HDC dest = winsys_canvas(2, 1, RGB(9, 9, 9));
    // Going from monochrome to colour, the two colours are read from the destination context, not
    // from the source. Pixel 0 becomes the blue background colour and pixel 1 the red text colour.
    SetTextColor(dest, RGB(200, 0, 0));
    SetBkColor(dest, RGB(0, 0, 200));
    BitBlt(dest, 0, 0, 2, 1, mono_dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dest, 0, 0), RGB(0, 0, 200));
    EXPECT_EQ(GetPixel(dest, 1, 0), RGB(200, 0, 0));

    // A mask from a colour picture: 1 exactly where it has the background colour.
    const COLORREF magenta = RGB(255, 0, 255), red = RGB(255, 0, 0), back = RGB(0, 128, 0);
    HDC picture = winsys_canvas(3, 1, magenta);
    SetPixel(picture, 1, 0, red);
    HDC mask = CreateCompatibleDC(nullptr);
    HBITMAP mask_bm = CreateCompatibleBitmap(mask, 3, 1);  // monochrome, like the context's first bitmap
    BITMAP info{};
    GetObjectA(mask_bm, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // The bitmap had to be created while the context still held its first, monochrome one, because
    // CreateCompatibleBitmap copies the format of what is selected.
    SelectObject(mask, mask_bm);
    // Going from colour to monochrome, the source context's background colour decides, so it is
    // set on the picture. Magenta, red, magenta becomes 1, 0, 1, which reads back as white, black,
    // white.
    SetBkColor(picture, magenta);
    BitBlt(mask, 0, 0, 3, 1, picture, 0, 0, SRCCOPY);
    EXPECT_EQ(pixels(mask, 3, 1), (std::vector<COLORREF>{0xFFFFFF, 0, 0xFFFFFF}));
    // The picture's background made black, then the pair of blits.
    SetTextColor(picture, RGB(255, 255, 255));
    SetBkColor(picture, RGB(0, 0, 0));
    // With black as background and white as text colour, the mask arrives as black, white, black.
    // ANDed with the picture it leaves black, red, black, so the later OR adds nothing around the
    // red pixel.
    BitBlt(picture, 0, 0, 3, 1, mask, 0, 0, SRCAND);
    HDC target = winsys_canvas(3, 1, back);
    SetTextColor(target, RGB(0, 0, 0));
    SetBkColor(target, RGB(255, 255, 255));
    // Here the colours are the other way round: the mask arrives as white, black, white, which
    // keeps the target's outer pixels and clears the middle one.
    BitBlt(target, 0, 0, 3, 1, mask, 0, 0, SRCAND);
    // The OR puts red into the cleared pixel and leaves the others, since back | black is back.
    // Without the AND before it, red would mix with the green already there.
    BitBlt(target, 0, 0, 3, 1, picture, 0, 0, SRCPAINT);
    EXPECT_EQ(pixels(target, 3, 1), (std::vector<COLORREF>{back, red, back}));
}

TEST_F(Raster, BitmapBitsComeInTheBitmapsOwnFormat) {
    const uint8_t bits[] = {0xA0, 0x00, 0x40, 0x00};  // two rows of three pixels, padded to 16 bits
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, bits);
    uint8_t out[4] = {};
    // Each row takes two bytes, so two rows make 4. 0xA0 is 1010 0000, giving pixels 1, 0, 1, and
    // 0x40 is 0100 0000, giving 0, 1, 0.
    EXPECT_EQ(GetBitmapBits(mono, sizeof out, out), 4);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(bits, bits + 4));
    HDC dc = winsys_canvas(2, 1, RGB(1, 2, 3));
    uint8_t colour[8] = {};
    // Two pixels of four bytes make 8. The bytes run blue, green, red, unused, so RGB(1, 2, 3)
    // comes out as 3, 2, 1, 0.
    EXPECT_EQ(GetBitmapBits(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)), sizeof colour, colour), 8);
    EXPECT_EQ(std::vector<uint8_t>(colour, colour + 4), (std::vector<uint8_t>{3, 2, 1, 0}));
}

TEST_F(Raster, DrawingThatUndoesItself) {
    HDC dc = winsys_canvas(20, 20, RGB(10, 20, 30));
    SetPixel(dc, 5, 5, RGB(200, 100, 50));
    const std::vector<COLORREF> before = pixels(dc, 20, 20);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), x = CreateRectRgn(0, 0, 0, 0);
    // CombineRgn writes into an existing region, hence the empty x. The XOR leaves both squares
    // without their overlap, columns and rows 5 to 9.
    CombineRgn(x, a, b, RGN_XOR);
    InvertRgn(dc, x);
    // Checking that something changed matters as much as the restored picture: a call that draws
    // nothing would pass the second comparison too.
    EXPECT_NE(pixels(dc, 20, 20), before);
    InvertRgn(dc, x);
    EXPECT_EQ(pixels(dc, 20, 20), before);
    RECT focus{2, 3, 17, 12};
    DrawFocusRect(dc, &focus);
    EXPECT_NE(pixels(dc, 20, 20), before);
    // DrawFocusRect inverts pixels by XOR, so only a second call with the same rectangle takes the
    // first one away.
    DrawFocusRect(dc, &focus);
    EXPECT_EQ(pixels(dc, 20, 20), before);
    // R2_NOT inverts what is on the surface and ignores the pen colour, so two equal lines cancel
    // out.
    SetROP2(dc, R2_NOT);
    for (int i = 0; i < 2; ++i) {
        // LineTo leaves the current position at its end point. Without moving back, the second
        // pass would start at (18, 14) and retrace nothing.
        MoveToEx(dc, 1, 1, nullptr);
        LineTo(dc, 18, 14);
        if (i == 0) {
            EXPECT_NE(pixels(dc, 20, 20), before);
        }
    }
    EXPECT_EQ(pixels(dc, 20, 20), before);
}

TEST_F(Raster, AnAlternatePenSetsEveryOtherPixel) {
    // The focus pen of the grid: ExtCreatePen, cosmetic, 1 wide, solid black.
    const LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "ExtCreatePen" : "CreatePen");
        HDC dc = winsys_canvas(12, 1, RGB(255, 255, 255));
        HPEN pen = extended ? ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr)
                            : CreatePen(PS_ALTERNATE, 1, RGB(0, 0, 0));
        ASSERT_NE(pen, nullptr);
        SelectObject(dc, pen);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 12, 0);
        // LineTo leaves out its end point, so the line covers x = 0 to 11. The even six are black
        // and the odd six keep the white canvas, for both ways of making the pen.
        for (int x = 0; x < 12; ++x) EXPECT_EQ(GetPixel(dc, x, 0), x % 2 == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x;
        // The pen is still selected, so the context goes first; the pen can then be deleted
        // outright.
        DeleteDC(dc);
        EXPECT_TRUE(DeleteObject(pen));
    }
}

TEST_F(Raster, ExtCreatePenTakesTheBrushColourAndRefusesWhatItCannotDraw) {
    const LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0}, hollow{BS_NULL, 0, 0}, hatched{BS_HATCHED, 0, HS_CROSS};
    const DWORD dashes[2] = {3, 1};
    struct Case {
        const char* what;
        DWORD style;
        DWORD width;
        const LOGBRUSH* brush;
        DWORD count;
        bool made;
        COLORREF middle;  // the pixel at (5, 5) after a line across row 5, on white
    };
    // In the refused rows the last value is a placeholder that is not read. The hollow brush is
    // different: the pen is made, but its line must leave the canvas white.
    const Case cases[] = {
        {"geometric solid, 3 wide", PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 3, &red, 0, true, RGB(255, 0, 0)},
        {"cosmetic solid", PS_COSMETIC | PS_SOLID, 1, &red, 0, true, RGB(255, 0, 0)},
        {"hollow brush", PS_GEOMETRIC | PS_SOLID, 2, &hollow, 0, true, RGB(255, 255, 255)},
        {"cosmetic wider than 1", PS_COSMETIC | PS_SOLID, 2, &red, 0, false, 0},
        {"geometric alternate", PS_GEOMETRIC | PS_ALTERNATE, 1, &red, 0, false, 0},
        {"user style", PS_GEOMETRIC | PS_USERSTYLE, 1, &red, 2, false, 0},
        {"hatched brush", PS_GEOMETRIC | PS_SOLID, 1, &hatched, 0, false, 0},
        {"no brush", PS_COSMETIC | PS_SOLID, 1, nullptr, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dash array goes along only when the count is not zero, which here is the user style
        // row alone.
        HPEN pen = ExtCreatePen(c.style, c.width, c.brush, c.count, c.count != 0 ? dashes : nullptr);
        EXPECT_EQ(pen != nullptr, c.made);
        // A refused pen has nothing to draw with. Going on with the loop keeps the remaining rows
        // tested even if a pen was refused against expectation.
        if (pen == nullptr) continue;
        HDC dc = winsys_canvas(11, 11, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 0, 5, nullptr);
        LineTo(dc, 11, 5);
        EXPECT_EQ(GetPixel(dc, 5, 5), c.middle);
        // A 3-wide pen covers the rows beside the line; a 1-wide one does not.
        EXPECT_EQ(GetPixel(dc, 5, 4), c.width == 3 ? c.middle : RGB(255, 255, 255));
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_TRUE(DeleteObject(pen));
    }
}

TEST_F(Raster, HatchedBrushesFollowTheBrushOrigin) {
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    HDC first = winsys_canvas(16, 16, RGB(255, 255, 255));
    HDC second = winsys_canvas(16, 16, RGB(255, 255, 255));
    RECT all{0, 0, 16, 16};
    SetBrushOrgEx(first, 0, 0, nullptr);
    FillRect(first, &all, hatch);
    // The origin has to be set before the fill. Moving it one pixel right shifts the pattern by
    // one, so pixel (x, y) here must equal (x - 1, y) of the first canvas; x starts at 1 because x
    // - 1 would otherwise leave the canvas.
    SetBrushOrgEx(second, 1, 0, nullptr);
    FillRect(second, &all, hatch);
    // Counts the places where the unshifted pictures differ. Were both canvases filled with one
    // colour, the shifted comparison would hold without proving anything.
    int differ = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 1; x < 16; ++x) {
            EXPECT_EQ(GetPixel(second, x, y), GetPixel(first, x - 1, y));
            differ += GetPixel(second, x, y) != GetPixel(first, x, y);
        }
    EXPECT_GT(differ, 0);
}

TEST_F(Raster, SavedStatesObjectsAndCapabilities) {
    HDC dc = winsys_canvas(4, 4, RGB(0, 0, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ first_brush = GetCurrentObject(dc, OBJ_BRUSH);
    // SaveDC answers the depth of the saved states, 1 for the first. What is selected or set from
    // here on is undone by the RestoreDC below.
    ASSERT_EQ(SaveDC(dc), 1);
    SelectObject(dc, red);
    SetTextColor(dc, RGB(1, 1, 1));
    SetBkMode(dc, TRANSPARENT);
    // Deleting a selected brush leaves it usable where it is selected.
    const int live = winsys::gdi_object_count(OBJ_BRUSH);
    // The call succeeds, but the brush lives on while the context holds it: the fill still comes
    // out red and the count stays at live.
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 4, 4, PATCOPY));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), live);
    // -1 means the state saved last. Selecting the first brush again releases the red one, which
    // completes its deletion, so the count falls to live - 1 and its handle no longer has a type.
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), first_brush);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), live - 1);
    EXPECT_EQ(GetObjectType(red), 0u);
    // The only saved state has been used up, so there is nothing left to restore.
    EXPECT_FALSE(RestoreDC(dc, -1));

    HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    struct Case {
        int index, want;
    };
    // The values describe a 1024 x 768 display without a palette. NUMCOLORS is -1 because the
    // colour count is only given for devices of at most 8 bits per pixel.
    const Case caps[] = {{LOGPIXELSX, 96}, {HORZRES, 1024}, {VERTRES, 768}, {BITSPIXEL, 24}, {PLANES, 1},
                         {SIZEPALETTE, 0}, {NUMRESERVED, 0}, {COLORRES, 24}, {NUMCOLORS, -1}};
    for (const Case& c : caps) EXPECT_EQ(GetDeviceCaps(display, c.index), c.want) << c.index;
    EXPECT_EQ(GetDeviceCaps(display, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetObjectType(display), OBJ_DC);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    DeleteDC(display);
}

TEST_F(Raster, ClipRegionsLimitDrawingAndAreSavedWithTheContext) {
    HDC dc = winsys_canvas(10, 10, RGB(0, 0, 0));
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT all{0, 0, 10, 10}, box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, &all));
    ASSERT_EQ(SaveDC(dc), 1);
    // The clip is now the 6 x 6 square from 2 to 7, and the next call cuts the 2 x 2 hole at 4 and
    // 5 out of it. The fill of the whole canvas thus reaches 36 - 4 = 32 pixels.
    EXPECT_EQ(IntersectClipRect(dc, 2, 2, 8, 8), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(dc, 4, 4, 6, 6), COMPLEXREGION);
    FillRect(dc, &all, white);
    // A pixel outside the clip reads as none.
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
    RECT want{2, 2, 8, 8};
    // The clip box is the outer bounds only and does not show the hole. That is why the region
    // itself is copied and probed at (5, 5) afterwards.
    GetClipBox(dc, &box);
    EXPECT_TRUE(EqualRect(&box, &want));
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, copy), 1);
    EXPECT_FALSE(PtInRegion(copy, 5, 5));
    // Restoring brings back the whole area.
    ASSERT_TRUE(RestoreDC(dc, -1));
    // GetClipRgn answers 1 when a clip region is set and 0 when there is none. Pixels outside the
    // old clip can be read again, and they prove that the fill did not touch them.
    EXPECT_EQ(GetClipRgn(dc, copy), 0);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 7, 7), RGB(255, 255, 255));
    HRGN corner = CreateRectRgn(0, 0, 2, 2);
    SelectClipRgn(dc, corner);
    FillRect(dc, &all, white);
    // A null region removes the clip instead of making it empty, so the later reads see the whole
    // canvas. Only columns and rows 0 and 1 were painted white.
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetClipRgn(dc, copy), 0);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
}

TEST_F(Raster, MappingModesAtTheWorldsDotsPerInch) {
    struct Case {
        const char* what;
        int dpi;
        int mode;
        SIZE window_ext, viewport_ext;
        POINT logical, device;
    };
    // Each fixed mode row is one inch: 254 tenths of a millimetre or 1440 twips become as many
    // pixels as the dpi. Their y axis points up, so a negative logical y lands at a positive
    // device y. The anisotropic row scales by 1/2, so 10 becomes 5.
    const Case cases[] = {
        {"lometric", 96, MM_LOMETRIC, {0, 0}, {0, 0}, {254, -254}, {96, 96}},
        {"twips", 96, MM_TWIPS, {0, 0}, {0, 0}, {1440, -1440}, {96, 96}},
        {"anisotropic", 96, MM_ANISOTROPIC, {2, 2}, {1, 1}, {10, 10}, {5, 5}},
        {"lometric at 120", 120, MM_LOMETRIC, {0, 0}, {0, 0}, {254, -254}, {120, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys::WorldOptions options;
        options.dpi = c.dpi;
        // The dpi belongs to the world, so it is reset with new options for each row, and the
        // canvas must be made after that.
        winsys_test_reset(options);
        HDC dc = winsys_canvas(20, 20, RGB(0, 0, 0));
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
        SetMapMode(dc, c.mode);
        // A zero extent marks the modes with fixed scales. The extents only take effect in a mode
        // that allows them, so SetMapMode has to come first.
        if (c.window_ext.cx != 0) {
            SetWindowExtEx(dc, c.window_ext.cx, c.window_ext.cy, nullptr);
            SetViewportExtEx(dc, c.viewport_ext.cx, c.viewport_ext.cy, nullptr);
        }
        POINT p = c.logical;
        ASSERT_TRUE(LPtoDP(dc, &p, 1));
        EXPECT_EQ(p.x, c.device.x);
        EXPECT_EQ(p.y, c.device.y);
        // Converts the same point back, so the round trip must give the logical values exactly.
        ASSERT_TRUE(DPtoLP(dc, &p, 1));
        EXPECT_EQ(p.x, c.logical.x);
        EXPECT_EQ(p.y, c.logical.y);
        DeleteDC(dc);
    }
    // Drawing follows the mapping: a logical 20 x 20 square fills 10 x 10 pixels.
    HDC dc = winsys_canvas(20, 20, RGB(0, 0, 0));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 2, 2, nullptr);
    SetViewportExtEx(dc, 1, 1, nullptr);
    RECT r{0, 0, 20, 20};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // GetPixel takes logical coordinates as well. Back in MM_TEXT one unit is one pixel, so (9, 9)
    // is the last filled pixel and (10, 10) the first one left black.
    SetMapMode(dc, MM_TEXT);
    EXPECT_EQ(GetPixel(dc, 9, 9), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0));
}

// Adds no handling of its own, so the answers to the colour messages below are those of
// DefWindowProcA.
LRESULT CALLBACK default_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST_F(Raster, DefaultControlColoursComeFromTheSystemColours) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = default_proc;
    wc.lpszClassName = "C";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "C", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HDC dc = winsys_canvas(2, 2);
    struct Case {
        UINT message;
        int back;
    };
    const Case cases[] = {{WM_CTLCOLOREDIT, COLOR_WINDOW}, {WM_CTLCOLORLISTBOX, COLOR_WINDOW},
                          {WM_CTLCOLORSTATIC, COLOR_BTNFACE}, {WM_CTLCOLORBTN, COLOR_BTNFACE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(winsys::message_name(c.message));
        // The context travels in WPARAM. The default handling sets its text and background colours
        // and returns the brush for the control's background, so all three are checked.
        const LRESULT brush = SendMessageA(hwnd, c.message, reinterpret_cast<WPARAM>(dc), 0);
        // Handles are compared, not colours, so GetSysColorBrush has to return the same brush for
        // an index each time.
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(c.back));
        EXPECT_EQ(GetBkColor(dc), GetSysColor(c.back));
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
    }
}

}  // namespace
