// Device-independent bitmaps: one two-colour picture stored at every depth and
// row order gives the same pixels; damaged and unknown ones are refused.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/littleendian.h"
#include "support/winsys_harness.h"

namespace {

// Builds packed bitmaps byte by byte and checks what the GDI calls make of them. The pixel formula
// is_b fixes both the stored bytes and the expected colours. make_dib writes one variant and
// reports where its pixel rows begin, for_each_stored_picture feeds the variants to a check, and
// the tests draw them, read them back, load them or damage them. The start of such a buffer is
// passed as the BITMAPINFO and the start plus the header size as the bits, so that offset must
// match what was written. The fixture resets the winsys state before each test.
constexpr COLORREF kA = RGB(255, 0, 0), kB = RGB(0, 0, 255);
// The picture, top row first: A B A / B A B.
bool is_b(int x, int y) { return (x + y) % 2 == 1; }

// A packed bitmap (header, masks, colour table, rows) of the picture.
std::vector<uint8_t> make_dib(int bits, bool top_down, bool masks565, size_t* header_bytes) {
    const int width = 3, height = 2;
    std::vector<uint8_t> out;
    le_append_u32(out, 40);
    le_append_u32(out, width);
    // The sign of the height carries the row order: 2 means bottom-up, and -2, stored as
    // 0xFFFFFFFE, means top-down.
    le_append_u32(out, static_cast<uint32_t>(top_down ? -height : height));
    le_append_u16(out, 1);
    le_append_u16(out, static_cast<uint32_t>(bits));
    le_append_u32(out, masks565 ? BI_BITFIELDS : BI_RGB);
    // These five zero fields complete the 40 bytes announced in the first one. The colours-used
    // field is among them, and zero there means a full table for the depth.
    for (int i = 0; i < 5; ++i) le_append_u32(out, 0);
    if (masks565) {
        le_append_u32(out, 0xF800);
        le_append_u32(out, 0x07E0);
        le_append_u32(out, 0x001F);
    }
    // The table is written in full, so the pixel rows start at 40 + 2 * 4 = 48 for 1 bit, 104 for
    // 4 bits and 1064 for 8 bits.
    if (bits <= 8) {
        const int colours = 1 << bits;
        for (int i = 0; i < colours; ++i) {
            // Index 0 is kA and index 1 is kB, which the packed pixels below rely on. The other
            // entries get a third colour, so a wrongly decoded index shows up as a wrong pixel.
            const COLORREF c = i == 1 ? kB : i == 0 ? kA : RGB(9, 9, 9);
            out.push_back(GetBValue(c));
            out.push_back(GetGValue(c));
            out.push_back(GetRValue(c));
            out.push_back(0);
        }
    }
    *header_bytes = out.size();
    // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits, (72 + 31)
    // / 32 = 3 words, so 12 bytes of which 9 hold pixels; at 1 bit the row is 4 bytes.
    const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
    for (int stored = 0; stored < height; ++stored) {
        // For a bottom-up picture the first stored row is y = 1, the bottom one; for a top-down
        // picture it is y = 0.
        const int y = top_down ? stored : height - 1 - stored;
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const bool b = is_b(x, y);
            const COLORREF c = b ? kB : kA;
            switch (bits) {
                case 1: case 4: case 8:
                    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 1
                    // gives byte 0 and shift 8 - 4 - 4 = 0, the low half; at 1 bit the top row A B
                    // A becomes 0x40. The OR keeps the pixels already packed into the same byte.
                    row[static_cast<size_t>(x * bits / 8)] |= static_cast<uint8_t>((b ? 1 : 0) << (8 - bits - (x * bits) % 8));
                    break;
                case 16: {
                    const uint32_t r = GetRValue(c) >> 3, g = GetGValue(c), bl = GetBValue(c) >> 3;
                    // Without masks 16 bits means 5-5-5, so kA is 0x7C00; with the masks it is
                    // 0xF800. Reading one layout as the other would change the red, while kB is
                    // 0x001F in both.
                    const uint32_t v = masks565 ? (r << 11) | ((g >> 2) << 5) | bl : (r << 10) | ((g >> 3) << 5) | bl;
                    // The low byte goes first, as in the header fields.
                    row[static_cast<size_t>(2 * x)] = static_cast<uint8_t>(v);
                    row[static_cast<size_t>(2 * x + 1)] = static_cast<uint8_t>(v >> 8);
                    break;
                }
                default: {
                    // Pixels are 3 or 4 bytes apart. At 32 bits the fourth byte keeps the zero the
                    // row was filled with.
                    const size_t at = static_cast<size_t>(x) * static_cast<size_t>(bits / 8);
                    row[at] = GetBValue(c);
                    row[at + 1] = GetGValue(c);
                    row[at + 2] = GetRValue(c);
                    break;
                }
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Calls check with the picture stored at every depth (16 bits with and
// without 5-6-5 masks) and in both row orders.
void for_each_stored_picture(const std::function<void(int bits, const std::vector<uint8_t>& dib, size_t header)>& check) {
    struct Case {
        int bits;
        bool masks565;
    };
    // Seven formats in two row orders give 14 calls of check. An ASSERT that fails inside check
    // leaves only that call, and the loop goes on to the next variant.
    const Case cases[] = {{1, false}, {4, false}, {8, false}, {16, false}, {16, true}, {24, false}, {32, false}};
    for (const Case& c : cases)
        for (bool top_down : {false, true}) {
            // Names the variant in any failure reported from inside check, where the depth and row
            // order would otherwise not be visible.
            SCOPED_TRACE(std::to_string(c.bits) + (c.masks565 ? " 5-6-5" : "") + (top_down ? " top-down" : " bottom-up"));
            size_t header = 0;
            const std::vector<uint8_t> dib = make_dib(c.bits, top_down, c.masks565, &header);
            check(c.bits, dib, header);
        }
}

class Dibs : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
};

TEST_F(Dibs, EveryDepthAndRowOrderGivesTheSamePixels) {
    for_each_stored_picture([](int, const std::vector<uint8_t>& dib, size_t header) {
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        HDC direct = winsys_canvas(3, 2), stretched = winsys_canvas(3, 2), doubled = winsys_canvas(6, 4);
        // The last two numbers before the bits are the first scan line and the line count. Both
        // lines are supplied, and the return value is the number of lines set.
        EXPECT_EQ(SetDIBitsToDevice(direct, 0, 0, 3, 2, 0, 0, 0, 2, dib.data() + header, info, DIB_RGB_COLORS), 2);
        EXPECT_EQ(StretchDIBits(stretched, 0, 0, 3, 2, 0, 0, 3, 2, dib.data() + header, info, DIB_RGB_COLORS, SRCCOPY), 2);
        StretchDIBits(doubled, 0, 0, 6, 4, 0, 0, 3, 2, dib.data() + header, info, DIB_RGB_COLORS, SRCCOPY);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const COLORREF want = is_b(x, y) ? kB : kA;
                EXPECT_EQ(GetPixel(direct, x, y), want) << x << "," << y;
                EXPECT_EQ(GetPixel(stretched, x, y), want) << x << "," << y;
                // Each source pixel must fill a 2 x 2 block of the doubled canvas: d runs over the
                // offsets (0,0), (1,0), (0,1) and (1,1), so source pixel (2,1) is checked at (4,2)
                // to (5,3).
                for (int d = 0; d < 4; ++d) EXPECT_EQ(GetPixel(doubled, 2 * x + d % 2, 2 * y + d / 2), want);
            }
        DeleteDC(direct);
        DeleteDC(stretched);
        DeleteDC(doubled);
    });
}

// SetDIBitsToDevice and SetDIBits given some of the scan lines change only
// the rows those lines stand for: the first stored line is the bottom row of
// a bottom-up picture and the top row of a top-down one.
TEST_F(Dibs, OnlyTheScanLinesGivenAreDrawn) {
    // Green is neither of the picture's colours, so a row that was not drawn can be told from one
    // that was.
    constexpr COLORREF kFill = RGB(0, 255, 0);
    for_each_stored_picture([](int, const std::vector<uint8_t>& dib, size_t header) {
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        const bool top_down = static_cast<int32_t>(info->bmiHeader.biHeight) < 0;
        const int given = top_down ? 0 : 1;  // the row the first stored line draws
        HDC direct = winsys_canvas(3, 2, kFill);
        EXPECT_EQ(SetDIBitsToDevice(direct, 0, 0, 3, 2, 0, 0, 0, 1, dib.data() + header, info, DIB_RGB_COLORS), 1);
        HBITMAP bitmap = CreateCompatibleBitmap(direct, 3, 2);
        HDC set = CreateCompatibleDC(nullptr);
        SelectObject(set, bitmap);
        const RECT all{0, 0, 3, 2};
        HBRUSH fill = CreateSolidBrush(kFill);
        FillRect(set, &all, fill);
        // SetDIBits writes into the bitmap itself. The bitmap is also selected into the DC, which
        // is how GetPixel below reads the result.
        EXPECT_EQ(SetDIBits(nullptr, bitmap, 0, 1, dib.data() + header, info, DIB_RGB_COLORS), 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Only row 'given' may show the picture; the other row must still hold the fill
                // colour.
                const COLORREF want = y != given ? kFill : is_b(x, y) ? kB : kA;
                EXPECT_EQ(GetPixel(direct, x, y), want) << x << "," << y;
                EXPECT_EQ(GetPixel(set, x, y), want) << x << "," << y;
            }
        // The DCs go before the bitmap and the brush, because GDI does not delete a bitmap that is
        // still selected into a DC.
        DeleteDC(direct);
        DeleteDC(set);
        DeleteObject(bitmap);
        DeleteObject(fill);
    });
}

// Gives the process's peak resident memory, which Linux reports in KiB. The peak never falls, so a
// difference between two calls is how far the work between them raised it, even if that memory has
// been freed since.
long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A bitmap declaring 768 x 65280 pixels with 8 rows of bits, drawn 8 scan
// lines at a time: the memory taken follows the 8 rows, not the 200 MB of
// pixels the header declares.
TEST_F(Dibs, DrawingSomeScanLinesTakesMemoryForThoseOnly) {
    std::vector<uint8_t> bytes;
    le_append_u32(bytes, 40);
    le_append_u32(bytes, 768);
    le_append_u32(bytes, 65280);
    le_append_u16(bytes, 1);
    le_append_u16(bytes, 1);
    // Six zero fields, from the compression to the important colours, complete the 40-byte header.
    for (int i = 0; i < 6; ++i) le_append_u32(bytes, 0);
    le_append_u32(bytes, 0x000000);  // colour 0 black, colour 1 white
    le_append_u32(bytes, 0xFFFFFF);
    const size_t header = bytes.size();
    // A row of 768 one-bit pixels is 96 bytes and needs no padding, so the block ends 768 bytes
    // after the colour table. The declared height would need 65280 * 96 = 6266880 bytes.
    bytes.resize(header + 8 * 96, 0xFF);  // 8 rows of 768 white pixels
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(p, bytes.data(), bytes.size());
    HDC dc = winsys_canvas(8, 8);
    // Taken after the block and the canvas exist, so that what they use is not counted against the
    // drawing call.
    const long before = peak_kib();
    // The 8 lines are the picture's bottom rows: drawn from there.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 8, 8, 0, 0, 0, 8, p + header, reinterpret_cast<const BITMAPINFO*>(p),
                                DIB_RGB_COLORS),
              8);
    // The limit is 64 MiB. Expanding all the declared pixels to 4 bytes each would take 768 *
    // 65280 * 4, about 200 million bytes, well above it.
    EXPECT_LT(peak_kib() - before, 64 * 1024) << "the declared rows were allocated";
    EXPECT_EQ(GetPixel(dc, 7, 7), RGB(255, 255, 255));
    // All the declared rows are more than the block holds.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 8, 8, p + header, reinterpret_cast<const BITMAPINFO*>(p),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    GlobalUnlock(block);
    GlobalFree(block);
    DeleteDC(dc);
}

TEST_F(Dibs, GetDIBitsGivesBottomUpRowsPaddedToFourBytes) {
    size_t header = 0;
    std::vector<uint8_t> dib = make_dib(24, false, false, &header);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // CBM_INIT makes the call fill the new bitmap from the bits; without it the pixels would not
    // be initialised.
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, dib.data() + header, info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFO out{};
    out.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    out.bmiHeader.biWidth = 3;
    // A positive height asks for bottom-up rows, the order in which the picture was stored.
    out.bmiHeader.biHeight = 2;
    out.bmiHeader.biPlanes = 1;
    out.bmiHeader.biBitCount = 24;
    // Two rows of 12 bytes. The 0xEE filling makes the comparison cover the padding too: the three
    // bytes at the end of each row must have been written as zero.
    std::vector<uint8_t> rows(24, 0xEE);
    EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, 2, rows.data(), &out, DIB_RGB_COLORS), 2);
    // The same bytes the picture was stored with, bottom-up with padding.
    EXPECT_EQ(rows, std::vector<uint8_t>(dib.begin() + static_cast<long>(header), dib.end()));
    // A bitmap made from the picture blits the same pixels.
    HDC source = CreateCompatibleDC(nullptr);
    SelectObject(source, bitmap);
    HDC dest = winsys_canvas(3, 2);
    BitBlt(dest, 0, 0, 3, 2, source, 0, 0, SRCCOPY);
    // In column 1 the top pixel is B and the bottom one is A, so swapped rows would fail here.
    EXPECT_EQ(GetPixel(dest, 1, 0), kB);
    EXPECT_EQ(GetPixel(dest, 1, 1), kA);
}

TEST_F(Dibs, DibSectionBitsAndDrawingFollowEachOther) {
    for_each_stored_picture([](int bits_per_pixel, const std::vector<uint8_t>& dib, size_t header) {
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        // The number of bytes in the two stored rows, padding included. It bounds the copy into
        // the section further down.
        const size_t size = dib.size() - header;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(bits, nullptr);
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(section, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBits, bits);
        EXPECT_EQ(bm.bmBitsPixel, bits_per_pixel);
        // The section must use the same padded stride as make_dib, since the rows are copied into
        // it as one piece.
        EXPECT_EQ(static_cast<size_t>(bm.bmWidthBytes) * 2, size);
        // The program writes the bits; drawn with BitBlt they agree with
        // a CreateDIBitmap bitmap of the same bytes.
        std::memcpy(bits, dib.data() + header, size);
        HBITMAP plain = CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, dib.data() + header, info, DIB_RGB_COLORS);
        HDC from_section = CreateCompatibleDC(nullptr), from_plain = CreateCompatibleDC(nullptr);
        SelectObject(from_section, section);
        SelectObject(from_plain, plain);
        HDC a = winsys_canvas(3, 2), b = winsys_canvas(3, 2);
        BitBlt(a, 0, 0, 3, 2, from_section, 0, 0, SRCCOPY);
        BitBlt(b, 0, 0, 3, 2, from_plain, 0, 0, SRCCOPY);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(GetPixel(a, x, y), is_b(x, y) ? kB : kA) << x << "," << y;
                EXPECT_EQ(GetPixel(a, x, y), GetPixel(b, x, y)) << x << "," << y;
            }
        // Drawing on the section reaches its bits: a bitmap made from the
        // bits afterwards shows the drawn pixel.
        SetPixel(from_section, 0, 0, kB);
        HBITMAP after = CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
        HDC from_after = CreateCompatibleDC(nullptr);
        SelectObject(from_after, after);
        // Pixel (0,0) was A and is now B, so the top row reads B B A. Its neighbours are checked
        // as well, because at 1 and 4 bits they share a byte with it.
        EXPECT_EQ(GetPixel(from_after, 0, 0), kB);
        EXPECT_EQ(GetPixel(from_after, 1, 0), kB);
        EXPECT_EQ(GetPixel(from_after, 2, 0), kA);
        // The DCs are deleted first so that no bitmap is still selected when DeleteObject is
        // expected to succeed.
        for (HDC dc : {from_section, from_plain, from_after, a, b}) DeleteDC(dc);
        for (HBITMAP h : {section, plain, after}) EXPECT_TRUE(DeleteObject(h));
    });
}

TEST_F(Dibs, DibSectionBitsAreThePublishedBytes) {
    // A 32-bit top-down section: each pixel is blue, green, red, 0.
    BITMAPINFO info{};
    // Two pixels wide and, by the height of -1, one top-down row, so pixel (1,0) starts at byte 4.
    info.bmiHeader = {40, 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, section);
    SetPixel(dc, 1, 0, RGB(0x12, 0x34, 0x56));
    const auto* bytes = static_cast<const uint8_t*>(bits);
    EXPECT_EQ(bytes[4], 0x56);
    EXPECT_EQ(bytes[5], 0x34);
    EXPECT_EQ(bytes[6], 0x12);
    // Pixel (0,0) was not drawn, so its colour bytes must still be zero.
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);
    // An unknown bit count or a missing header is refused, with no bits.
    info.bmiHeader.biBitCount = 12;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // bits held the first section's address until now, so null here shows that the refused call
    // cleared it.
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    DeleteDC(dc);
    DeleteObject(section);
}

TEST_F(Dibs, DamagedOrUnknownBitmapsAreRefused) {
    size_t header = 0;
    // This bitmap has its table at bytes 40 to 1063 and two rows of 4 bytes after it, 1072 bytes
    // in all. The edits below are offsets into that layout.
    const std::vector<uint8_t> good = make_dib(8, false, false, &header);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The offsets hit header fields: 0 is the header size, 4 the width, 11 the top byte of the
    // height, 14 the bit count, 16 the compression and 32 the colours used. Writing 0x01 to bytes
    // 32 and 33 gives 257 colours where 8 bits allow 256, and 0x7F in byte 11 makes the height
    // 0x7F000002. Cutting to 100 bytes ends inside the colour table.
    const Case cases[] = {
        {"bit count 2", [](std::vector<uint8_t>& d) { d[14] = 2; }},
        {"a core header", [](std::vector<uint8_t>& d) { d[0] = 12; }},
        {"more colours than the depth has", [](std::vector<uint8_t>& d) { d[32] = 0x01; d[33] = 0x01; }},
        {"no width", [](std::vector<uint8_t>& d) { std::memset(&d[4], 0, 4); }},
        {"run-length compression", [](std::vector<uint8_t>& d) { d[16] = BI_RLE8; }},
        {"bits cut short", [](std::vector<uint8_t>& d) { d.resize(d.size() - 1); }},
        {"colour table cut short", [](std::vector<uint8_t>& d) { d.resize(100); }},
        {"a huge height", [](std::vector<uint8_t>& d) { d[11] = 0x7F; }},
        {"no bits after the header", [header](std::vector<uint8_t>& d) { d.resize(header); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so that a refusal comes from that one change.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        // A packed bitmap in global memory, as the clipboard holds one.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        auto* p = static_cast<uint8_t*>(GlobalLock(block));
        std::memcpy(p, bytes.data(), bytes.size());
        HDC dc = winsys_canvas(3, 2);
        // Keeps the bits pointer from passing the end of the block when the cut reaches into the
        // header: with 100 bytes left, the offset is 100 and not 1064.
        const size_t at = std::min(header, bytes.size());
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, 0, 0, 2, p + at, reinterpret_cast<const BITMAPINFO*>(p),
                                    DIB_RGB_COLORS),
                  0);
        GlobalUnlock(block);
        GlobalFree(block);
        DeleteDC(dc);
    }
}

TEST_F(Dibs, BitmapResourcesAndTheCheckBoxes) {
    size_t header = 0;
    std::vector<uint8_t> dib = make_dib(24, false, false, &header);
    HMODULE self = GetModuleHandleA(nullptr);
    // The resource is the packed bitmap as it stands, with no file header in front.
    ASSERT_TRUE(winsys_resource_add(self, RT_BITMAP, "logo", dib.data(), dib.size()));
    HBITMAP logo = LoadBitmapA(self, "logo");
    ASSERT_NE(logo, nullptr);
    BITMAP info{};
    GetObjectA(logo, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    // The picture takes 40 + 24 = 64 bytes. Dropping 4 removes the last row's three padding bytes
    // and one byte of its last pixel.
    ASSERT_TRUE(winsys_resource_add(self, RT_BITMAP, "cut", dib.data(), dib.size() - 4));
    EXPECT_EQ(LoadBitmapA(self, "cut"), nullptr);
    EXPECT_EQ(LoadBitmapA(self, "missing"), nullptr);

    HBITMAP check = LoadBitmapA(nullptr, MAKEINTRESOURCE(OBM_CHECK));
    ASSERT_NE(check, nullptr);
    GetObjectA(check, sizeof info, &info);
    EXPECT_EQ(info.bmWidth % 4, 0);
    EXPECT_EQ(info.bmWidth / 4, info.bmHeight);
    // A null module asks for a predefined system bitmap, and an id that is not provided gives null
    // just as a missing name does.
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCE(32754)), nullptr);
}

}  // namespace
