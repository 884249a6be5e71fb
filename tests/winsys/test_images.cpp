// Images loaded by LoadImage from the resource registry and .ico files,
// copied at other sizes, and icons made by CreateIcon; damaged bytes are
// refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/littleendian.h"
#include "support/winsys_harness.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 160, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// An icon image of size x size at 24 bits in one colour, whose mask lets the
// background show in its top-left quadrant. Rows are stored bottom-up.
std::vector<uint8_t> icon_image(int size, COLORREF colour) {
    std::vector<uint8_t> out;
    le_append_u32(out, 40);
    le_append_u32(out, static_cast<uint32_t>(size));
    le_append_u32(out, static_cast<uint32_t>(2 * size));
    le_append_u16(out, 1);
    le_append_u16(out, 24);
    for (int i = 0; i < 6; ++i) le_append_u32(out, 0);
    const size_t stride = ((static_cast<size_t>(size) * 24 + 31) / 32) * 4;
    for (int stored = 0; stored < size; ++stored) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < size; ++x) {
            row[3 * static_cast<size_t>(x)] = GetBValue(colour);
            row[3 * static_cast<size_t>(x) + 1] = GetGValue(colour);
            row[3 * static_cast<size_t>(x) + 2] = GetRValue(colour);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    const size_t mask_stride = ((static_cast<size_t>(size) + 31) / 32) * 4;
    for (int stored = 0; stored < size; ++stored) {
        const int y = size - 1 - stored;
        std::vector<uint8_t> row(mask_stride, 0);
        for (int x = 0; x < size; ++x)
            if (x < size / 2 && y < size / 2) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The 6-byte directory header of n icons.
std::vector<uint8_t> directory(int n) {
    std::vector<uint8_t> out;
    le_append_u16(out, 0);
    le_append_u16(out, 1);
    le_append_u16(out, static_cast<uint32_t>(n));
    return out;
}

// The entry fields common to groups and files.
void entry_head(std::vector<uint8_t>& out, int size, size_t bytes) {
    out.push_back(static_cast<uint8_t>(size));
    out.push_back(static_cast<uint8_t>(size));
    out.push_back(0);
    out.push_back(0);
    le_append_u16(out, 1);
    le_append_u16(out, 24);
    le_append_u32(out, static_cast<uint32_t>(bytes));
}

// An .ico file of a 16 x 16 blue and a 32 x 32 red image.
std::vector<uint8_t> ico_file() {
    const std::vector<uint8_t> small = icon_image(16, kBlue), big = icon_image(32, kRed);
    std::vector<uint8_t> out = directory(2);
    const size_t first = 6 + 2 * 16;
    entry_head(out, 16, small.size());
    le_append_u32(out, static_cast<uint32_t>(first));
    entry_head(out, 32, big.size());
    le_append_u32(out, static_cast<uint32_t>(first + small.size()));
    out.insert(out.end(), small.begin(), small.end());
    out.insert(out.end(), big.begin(), big.end());
    return out;
}

class Images : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        self = GetModuleHandleA(nullptr);
    }
    // Registers an icon group "app" of a 16 x 16 blue image (id 1) and a
    // 32 x 32 red one (id 2).
    void add_group() {
        const std::vector<uint8_t> small = icon_image(16, kBlue), big = icon_image(32, kRed);
        ASSERT_TRUE(winsys_resource_add(self, RT_ICON, MAKEINTRESOURCE(1), small.data(), small.size()));
        ASSERT_TRUE(winsys_resource_add(self, RT_ICON, MAKEINTRESOURCE(2), big.data(), big.size()));
        std::vector<uint8_t> group = directory(2);
        entry_head(group, 16, small.size());
        le_append_u16(group, 1);
        entry_head(group, 32, big.size());
        le_append_u16(group, 2);
        ASSERT_TRUE(winsys_resource_add(self, RT_GROUP_ICON, "app", group.data(), group.size()));
    }
    // Draws an icon at its own size on green: the colour of the drawn image
    // at its bottom-right corner, whether its top-left corner shows the green
    // background, and whether the pixel just past the size is untouched.
    static void expect_icon(HICON icon, int size, COLORREF colour) {
        ASSERT_NE(icon, nullptr);
        HDC dc = winsys_canvas(64, 64, kGreen);
        EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(GetPixel(dc, size - 1, size - 1), colour);
        EXPECT_EQ(GetPixel(dc, size - 1, 0), colour);
        EXPECT_EQ(GetPixel(dc, 0, 0), kGreen);
        EXPECT_EQ(GetPixel(dc, size / 2 - 1, size / 2 - 1), kGreen);
        EXPECT_EQ(GetPixel(dc, size, size), kGreen);
        DeleteDC(dc);
    }
    HMODULE self = nullptr;
};

TEST_F(Images, IconGroupsGiveTheImageNearestTheSizeAsked) {
    add_group();
    struct Case {
        int width;
        UINT flags;
        int drawn;
        COLORREF colour;
    };
    const Case cases[] = {
        {16, 0, 16, kBlue},               // the small image
        {32, 0, 32, kRed},                // the big image
        {20, 0, 20, kBlue},               // nearest is the small one, scaled
        {0, LR_DEFAULTSIZE, 32, kRed},    // the standard icon size
        {0, 0, 16, kBlue},                // no size: the first image as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        HICON icon = static_cast<HICON>(LoadImageA(self, "app", IMAGE_ICON, c.width, c.width, c.flags));
        expect_icon(icon, c.drawn, c.colour);
        EXPECT_TRUE(DestroyIcon(icon));
    }
    expect_icon(LoadIconA(self, "app"), 32, kRed);
    EXPECT_EQ(LoadIconA(self, "none"), nullptr);
    // Cursors come from the module's cursor resources, as LoadCursor gives them.
    const uint8_t cursor_group[] = {0, 0, 2, 0, 0, 0};
    ASSERT_TRUE(winsys_resource_add(self, RT_GROUP_CURSOR, "hand", cursor_group, sizeof cursor_group));
    EXPECT_NE(LoadImageA(self, "hand", IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE), nullptr);
    EXPECT_EQ(LoadImageA(self, "app", IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE), nullptr);
}

TEST_F(Images, IcoFilesLoadAndCopyImageResizes) {
    const std::string path = winsys::world_directory() + "/app.ico";
    const std::vector<uint8_t> file = ico_file();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);
    HICON big = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
    expect_icon(big, 32, kRed);
    expect_icon(static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE)), 16, kBlue);
    EXPECT_EQ(LoadImageA(nullptr, (path + ".missing").c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE), nullptr);
    // A window's small icon: the big one copied at 16 x 16, its mask with it.
    HICON small = static_cast<HICON>(CopyImage(big, IMAGE_ICON, 16, 16, 0));
    expect_icon(small, 16, kRed);
    HICON same = static_cast<HICON>(CopyImage(big, IMAGE_ICON, 0, 0, LR_COPYDELETEORG));
    expect_icon(same, 32, kRed);
    EXPECT_FALSE(DestroyIcon(big));  // the copy deleted the original
    EXPECT_TRUE(DestroyIcon(small));
    EXPECT_TRUE(DestroyIcon(same));
}

TEST_F(Images, CreateIconTakesTheMaskAndTheBitmapBits) {
    // A 32 x 32 icon in the form the driver builds from an .ico file: the
    // image as GetBitmapBits gives it and one 32-bit mask word per row.
    std::vector<uint8_t> xor_bits, and_bits;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) le_append_u32(xor_bits, 0xFF0000);  // blue, green, red, 0: red
        const uint32_t row = y < 16 ? 0xFFFF0000u : 0;            // left half of the top rows shows through
        for (int i = 3; i >= 0; --i) and_bits.push_back(static_cast<uint8_t>(row >> (8 * i)));
    }
    HICON icon = CreateIcon(self, 32, 32, 1, 32, and_bits.data(), xor_bits.data());
    expect_icon(icon, 32, kRed);
    // GetIconInfo gives the mask and the image back as bitmaps, and an icon
    // made from them draws the same.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    BITMAP mask{}, image{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    GetObjectA(info.hbmColor, sizeof image, &image);
    EXPECT_EQ(mask.bmBitsPixel, 1);
    EXPECT_EQ(mask.bmWidth, 32);
    EXPECT_EQ(image.bmHeight, 32);
    HICON again = CreateIconIndirect(&info);
    expect_icon(again, 32, kRed);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_TRUE(DestroyIcon(again));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(GetIconInfo(icon, &info));
}

TEST_F(Images, BitmapsLoadThroughLoadImage) {
    std::vector<uint8_t> dib;
    le_append_u32(dib, 40);
    le_append_u32(dib, 2);
    le_append_u32(dib, 1);
    le_append_u16(dib, 1);
    le_append_u16(dib, 24);
    for (int i = 0; i < 6; ++i) le_append_u32(dib, 0);
    for (uint8_t b : {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}) dib.push_back(b);  // blue, red, padding
    ASSERT_TRUE(winsys_resource_add(self, RT_BITMAP, "two", dib.data(), dib.size()));
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(self, "two", IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(bitmap, nullptr);
    HBITMAP doubled = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 4, 2, 0));
    ASSERT_NE(doubled, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, doubled);
    EXPECT_EQ(GetPixel(dc, 1, 1), kBlue);
    EXPECT_EQ(GetPixel(dc, 2, 0), kRed);
    DeleteDC(dc);
    DeleteObject(doubled);
    DeleteObject(bitmap);
}

TEST_F(Images, DamagedIconBytesAreRefused) {
    const std::vector<uint8_t> good = icon_image(16, kBlue);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        std::vector<uint8_t> group;  // empty: a good group of one entry with id 1
    };
    std::vector<uint8_t> odd_height = good;
    odd_height[8] = 31;
    std::vector<uint8_t> not_icons = directory(1);
    not_icons[2] = 2;
    std::vector<uint8_t> too_many = directory(9);
    entry_head(too_many, 16, good.size());
    le_append_u16(too_many, 1);
    std::vector<uint8_t> cut_entry = directory(1);
    cut_entry.push_back(16);
    const std::vector<Case> cases = {
        {"mask cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), {}},
        {"image cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40 + 16 * 48 - 1), {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20), {}},
        {"odd height", odd_height, {}},
        {"group of cursors", good, not_icons},
        {"more entries than bytes", good, too_many},
        {"entry cut short", good, cut_entry},
        {"empty group", good, directory(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        std::vector<uint8_t> group = c.group;
        if (group.empty()) {
            group = directory(1);
            entry_head(group, 16, c.image.size());
            le_append_u16(group, 1);
        }
        ASSERT_TRUE(winsys_resource_add(self, RT_ICON, MAKEINTRESOURCE(1), c.image.data(), c.image.size()));
        ASSERT_TRUE(winsys_resource_add(self, RT_GROUP_ICON, "bad", group.data(), group.size()));
        EXPECT_EQ(LoadImageA(self, "bad", IMAGE_ICON, 16, 16, 0), nullptr);
    }
    // A file whose entry points past its end.
    std::vector<uint8_t> file = ico_file();
    file.resize(file.size() - 10);
    const std::string path = winsys::world_directory() + "/cut.ico";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE), nullptr);
    EXPECT_NE(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
}

}  // namespace
