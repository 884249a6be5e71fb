// Metafiles: recording, the bytes, playback under a mapping, and damaged bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/winsys_harness.h"

namespace {

// Records drawing into metafiles, looks at them as bytes and plays them back, checking the result
// through logged paint calls and through pixels. The input comes in two ways: recorded() makes GDI
// calls on a metafile context, while build() puts records together by hand and so can hold ones
// that those calls would not write. Tests that play onto a window need the window class registered
// in SetUp. They let the new window settle and set a mark before playback, then read the paint log
// or a snapshot.
LRESULT CALLBACK plain_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Metafiles : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = plain_proc;
        wc.lpszClassName = "M";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    // A metafile of a window origin and extent, a pen, lines, a rectangle and a polygon.
    static std::vector<uint8_t> recorded() {
        HDC dc = CreateMetaFileA(nullptr);
        EXPECT_EQ(GetObjectType(dc), OBJ_METADC);
        // Only the window origin and extent are recorded, no mapping mode and no viewport, so the
        // context that plays the metafile decides the scale.
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetWindowExtEx(dc, 100, 100, nullptr);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        SelectObject(dc, pen);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 50, 0);
        Rectangle(dc, 10, 10, 30, 20);
        const POINT triangle[] = {{40, 40}, {60, 40}, {50, 60}};
        Polygon(dc, triangle, 3);
        TextOutA(dc, 5, 70, "Sum", 3);
        HMETAFILE mf = CloseMetaFile(dc);
        DeleteObject(pen);
        // Called without a buffer, it only returns the size in bytes; the second call must then
        // copy exactly that many. The vector holds its own copy, so the metafile can be deleted
        // before returning.
        const UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
        std::vector<uint8_t> bytes(size);
        EXPECT_EQ(GetMetaFileBitsEx(mf, size, bytes.data()), size);
        DeleteMetaFile(mf);
        return bytes;
    }
};

TEST_F(Metafiles, TheBytesHaveTheHeaderAndTheEndRecord) {
    const std::vector<uint8_t> bytes = recorded();
    // The smallest complete metafile is the 18-byte header and the 6-byte end record. The fixed
    // offsets below rely on this.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes[0], 1);   // in memory
    EXPECT_EQ(bytes[2], 9);   // header words
    EXPECT_EQ(bytes[5], 3);   // version 0x0300
    // The size is stored low byte first. The top byte is widened to unsigned before the shift, so
    // that it cannot reach the sign bit of an int.
    const uint32_t words = bytes[6] | (bytes[7] << 8) | (bytes[8] << 16) | (static_cast<uint32_t>(bytes[9]) << 24);
    // The header counts 16-bit words and includes itself, hence the factor of two.
    EXPECT_EQ(words * 2, bytes.size());
    // The end record has a 32-bit size of 3 words and function 0, and nothing may follow it.
    const std::vector<uint8_t> end(bytes.end() - 6, bytes.end());
    EXPECT_EQ(end, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0}));
}

TEST_F(Metafiles, PlaybackFollowsTheTargetsMapping) {
    const std::vector<uint8_t> bytes = recorded();
    HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(mf, nullptr);
    HWND hwnd = CreateWindowExA(0, "M", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    winsys::run_until_idle();
    winsys::mark();
    HDC dc = GetDC(hwnd);
    // The mode comes first because MM_TEXT ignores changes to the extents. 100 logical units on
    // 200 pixels double everything: the rectangle (10, 10)-(30, 20) must arrive as (20, 20)-(60,
    // 40).
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 200, 200, nullptr);
    ASSERT_TRUE(PlayMetaFile(dc, mf));
    // Playback leaves the context as it found it.
    EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
    ReleaseDC(hwnd, dc);
    // Each logged rectangle overwrites the flag, so the last one has to match; for the polygon one
    // call of any shape is enough.
    bool rectangle = false, polygon = false;
    for (const auto& call : winsys::paint_log(hwnd)) {
        if (call.what == "rectangle") {
            RECT want{20, 20, 60, 40};
            rectangle = EqualRect(&call.rect, &want) != FALSE;
        }
        if (call.what == "polygon") polygon = true;
    }
    EXPECT_TRUE(rectangle);
    EXPECT_TRUE(polygon);
    EXPECT_TRUE(winsys::drew_text(hwnd, "Sum"));
    // LineTo leaves out its end point, so an unscaled line would stop at x 49. Red at x 50
    // therefore proves the scaling.
    EXPECT_EQ(winsys::snapshot(hwnd).pixel(50, 0), RGB(255, 0, 0));  // the line, twice as long
    DeleteMetaFile(mf);
}

// Bytes of a metafile: the header, then records given as (function, words).
std::vector<uint8_t> build(const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& records) {
    // Total size, object count and largest record stay 0 in the header, and the tests expect such
    // bytes to be accepted.
    std::vector<uint8_t> out(18, 0);
    out[0] = 1;
    out[2] = 9;
    out[5] = 3;
    for (const auto& [function, words] : records) {
        // The size counts the record's own head, two words of size and one of function. A move
        // with two parameters gives 5 words, or 10 bytes; an end record without parameters gives
        // 3.
        const uint32_t size = 3 + static_cast<uint32_t>(words.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
        out.push_back(static_cast<uint8_t>(function));
        out.push_back(static_cast<uint8_t>(function >> 8));
        for (uint16_t w : words) {
            out.push_back(static_cast<uint8_t>(w));
            out.push_back(static_cast<uint8_t>(w >> 8));
        }
    }
    return out;
}

TEST_F(Metafiles, UnknownRecordsAreSkippedAndDamagedBytesRefused) {
    // Move, an unknown record, line: the line is drawn.
    const std::vector<uint8_t> bytes = build({{0x0214, {0, 0}}, {0x0777, {1, 2, 3}}, {0x0213, {0, 10}}, {0, {}}});
    HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(mf, nullptr);
    HDC dc = winsys_canvas(20, 20, RGB(255, 255, 255));
    ASSERT_TRUE(PlayMetaFile(dc, mf));
    EXPECT_EQ(GetPixel(dc, 5, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Byte 18 is the low byte of the first record's size. 200 words would need 400 bytes where the
    // whole metafile has 56, and 2 words are fewer than the 3 of a record's head. Taking 9 bytes
    // off the end removes the end record and the last 3 bytes of the line record.
    const Case cases[] = {
        {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(10); }},
        {"a wrong header size", [](std::vector<uint8_t>& b) { b[2] = 12; }},
        {"a record running past the end", [](std::vector<uint8_t>& b) { b[18] = 200; }},
        {"a record shorter than its head", [](std::vector<uint8_t>& b) { b[18] = 2; }},
        {"cut inside a record", [](std::vector<uint8_t>& b) { b.resize(b.size() - 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so that a refusal can come only from its own change.
        std::vector<uint8_t> damaged = bytes;
        c.damage(damaged);
        EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(damaged.size()), damaged.data()), nullptr);
    }
}

TEST_F(Metafiles, FontsAreRecordedAndPlayedBack) {
    LOGFONTA lf{};
    // A negative height asks for a character height, not a cell height, so tmHeight need not be
    // 20. The expected value is therefore measured from a font made directly.
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::strncpy(lf.lfFaceName, "Times New Roman", LF_FACESIZE - 1);
    HDC recorder = CreateMetaFileA(nullptr);
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(recorder, font);
    TextOutA(recorder, 5, 5, "Sum", 3);
    HMETAFILE mf = CloseMetaFile(recorder);
    DeleteObject(font);
    // The figures the font has when made directly.
    HDC probe = winsys_canvas(4, 4);
    HFONT direct = CreateFontIndirectA(&lf);
    SelectObject(probe, direct);
    TEXTMETRICA want{};
    GetTextMetricsA(probe, &want);
    DeleteDC(probe);
    DeleteObject(direct);

    // A font record too short for its fixed fields is skipped: the text then
    // takes the context's own font.
    const std::vector<uint8_t> cut = build({{0x02FB, {20, 0, 0}}, {0x012D, {0}}, {0x0521, {3, 'S' | ('u' << 8), 'm', 5, 5}}});
    HMETAFILE cut_mf = SetMetaFileBitsEx(static_cast<UINT>(cut.size()), cut.data());
    ASSERT_NE(cut_mf, nullptr);

    struct Case {
        const char* what;
        HMETAFILE metafile;
        std::string face;
        int height;
        int weight;
    };
    // A height or weight of -1 is not compared; for the cut record only the face name matters.
    const Case cases[] = {{"recorded font", mf, "Times New Roman", want.tmHeight, FW_BOLD},
                          {"font record cut short", cut_mf, "System", -1, -1}};
    // Counted once the test's own fonts are deleted, so a font left over from either playback
    // shows up as a difference at the end.
    const int before = winsys::gdi_object_count(OBJ_FONT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND hwnd = CreateWindowExA(0, "M", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        winsys::run_until_idle();
        winsys::mark();
        HDC dc = GetDC(hwnd);
        ASSERT_TRUE(PlayMetaFile(dc, c.metafile));
        ReleaseDC(hwnd, dc);
        bool found = false;
        for (const auto& call : winsys::paint_log(hwnd)) {
            if (call.what != "text" || call.text != "Sum") continue;
            found = true;
            EXPECT_EQ(call.face, c.face);
            if (c.height >= 0) {
                EXPECT_EQ(call.font_height, c.height);
            }
            if (c.weight >= 0) {
                EXPECT_EQ(call.weight, c.weight);
            }
        }
        // Without this the checks in the loop would pass unnoticed if no text had been logged.
        EXPECT_TRUE(found);
        DestroyWindow(hwnd);
    }
    // Playback deletes the fonts it made.
    EXPECT_EQ(winsys::gdi_object_count(OBJ_FONT), before);
    DeleteMetaFile(mf);
    DeleteMetaFile(cut_mf);
}

TEST_F(Metafiles, ExtTextOutKeepsItsRectangleOptionsAndSpacing) {
    const COLORREF yellow = RGB(255, 255, 0), blue = RGB(0, 0, 255);
    HDC recorder = CreateMetaFileA(nullptr);
    // The background colour changes between the two calls, so each fill must use the colour in
    // force at its place in the recording.
    SetBkColor(recorder, yellow);
    const RECT band{0, 0, 40, 10};
    ExtTextOutA(recorder, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);  // a fill with no text
    SetBkColor(recorder, blue);
    const RECT box{60, 0, 150, 30};
    const int spacing[3] = {20, 20, 20};
    ExtTextOutA(recorder, 60, 5, ETO_OPAQUE | ETO_CLIPPED, &box, "Sum", 3, spacing);
    HMETAFILE mf = CloseMetaFile(recorder);
    ASSERT_NE(mf, nullptr);
    HWND hwnd = CreateWindowExA(0, "M", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    winsys::run_until_idle();
    winsys::mark();
    HDC dc = GetDC(hwnd);
    ASSERT_TRUE(PlayMetaFile(dc, mf));
    ReleaseDC(hwnd, dc);
    const winsys::Image shot = winsys::snapshot(hwnd);
    // Right and bottom edges are exclusive: the band ending at (40, 10) has its last pixel at (39,
    // 9), and the box ending at (150, 30) at (149, 29).
    EXPECT_EQ(shot.pixel(39, 9), yellow);
    EXPECT_NE(shot.pixel(40, 9), yellow);
    EXPECT_EQ(shot.pixel(149, 29), blue);  // the opaque rectangle, not only the text's cell
    bool found = false;
    for (const auto& call : winsys::paint_log(hwnd))
        if (call.what == "text" && call.text == "Sum") {
            found = true;
            // Three advances of 20 make 60, whatever the font's own widths are.
            EXPECT_EQ(call.rect.right - call.rect.left, 60);  // the given advances
        }
    EXPECT_TRUE(found);
    DeleteMetaFile(mf);
}

}  // namespace
