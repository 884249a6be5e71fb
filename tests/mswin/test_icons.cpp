// Icons from ".ico" files: sound files of several sizes become icons with
// their masks; damaged or truncated files give no icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/objsearch.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwicons.h"
#include "platform/littleendian.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"
#include "support/winsys_icons.h"

namespace {

// The mask of the test images: 1 (background shows) on a diagonal pattern
// that differs in every row, so a row read upside down or shifted shows.
bool mask_bit(int x, int y) { return (x + 2 * y) % 5 == 0; }
// The colour index of a pixel in a 4-bit image: 1 to 3 by position.
int colour_index(int x, int y) { return 1 + (x / 3 + y) % 3; }
// Pixels use entries 1 to 3 only, so black in a result shows a wrong index. Red and blue have
// different strengths, so swapping the two channels shows as well.
constexpr COLORREF kPalette[4] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 100)};

// An ".ico" file of one 4-bit image, built as the format lays it out.
std::vector<uint8_t> ico_file(int width, int height) {
    // Rows are padded to whole 32-bit units. A width of 70 needs 35 bytes of colour, padded to 36,
    // and 9 bytes of mask, padded to 12.
    const size_t colour_row = ((static_cast<size_t>(width) * 4 + 31) / 32) * 4;
    const size_t mask_row = ((static_cast<size_t>(width) + 31) / 32) * 4;
    std::vector<uint8_t> image;
    le_append_u32(image, 40);
    le_append_u32(image, static_cast<uint32_t>(width));
    // The stored height counts the colour rows and the mask rows together, so an icon 16 high says
    // 32.
    le_append_u32(image, static_cast<uint32_t>(2 * height));
    le_append_u16(image, 1);
    le_append_u16(image, 4);
    // Six zero fields fill the header up to its 40 bytes; the first is the compression, where 0
    // means none.
    for (int k = 0; k < 6; ++k) le_append_u32(image, 0);
    // Four bits per pixel call for 16 entries, so the four colours repeat. Each entry is stored as
    // blue, green, red and a zero byte, 64 bytes in all.
    for (int k = 0; k < 16; ++k) {
        const COLORREF c = kPalette[k % 4];
        image.insert(image.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    }
    for (int y = height - 1; y >= 0; --y) {  // bottom-up
        std::vector<uint8_t> row(colour_row, 0);
        // Two pixels share a byte, the left one in the high half: x = 0 is shifted by 4, x = 1 not
        // at all.
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>(colour_index(x, y) << (x % 2 == 0 ? 4 : 0));
        image.insert(image.end(), row.begin(), row.end());
    }
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(mask_row, 0);
        // The leftmost pixel is the highest bit. In row 0 the pixels 0, 5, 10 and 15 are set,
        // which gives the bytes 0x84 and 0x21.
        for (int x = 0; x < width; ++x)
            if (mask_bit(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        image.insert(image.end(), row.begin(), row.end());
    }
    std::vector<uint8_t> file;
    le_append_u16(file, 0);
    le_append_u16(file, 1);
    le_append_u16(file, 1);
    file.insert(file.end(), {static_cast<uint8_t>(width), static_cast<uint8_t>(height), 16, 0});
    le_append_u16(file, 1);
    le_append_u16(file, 4);
    le_append_u32(file, static_cast<uint32_t>(image.size()));
    // The image follows the 6-byte file header and one 16-byte entry, hence 22.
    le_append_u32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// There is no TearDown() here, so a test that starts the driver must call mswin_test_forget()
// itself.
class DriverIcons : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    ost_test::TempDir dir_;
};

TEST_F(DriverIcons, FilesOfAnySizeBecomeIconsWithTheirMasks) {
    // Besides the usual squares: a height unlike the width, a width whose rows need padding, and a
    // single column.
    const struct {
        int width, height;
    } sizes[] = {{16, 16}, {32, 32}, {48, 40}, {70, 3}, {1, 64}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        const std::string name = "i" + std::to_string(s.width) + "x" + std::to_string(s.height);
        dir_.write(name + ".ico", ico_file(s.width, s.height));
        // Found with ".ico" added.
        HICON icon = wc_icon_file_load(dir_.file(name).c_str());
        ASSERT_NE(icon, nullptr);
        ost_test::IconPixels pixels;
        ASSERT_TRUE(ost_test::icon_pixels(icon, &pixels));
        EXPECT_EQ(pixels.width, s.width);
        EXPECT_EQ(pixels.height, s.height);
        // Counted instead of checked pixel by pixel, so a bad icon gives one failure and not
        // thousands.
        int wrong_mask = 0, wrong_colour = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                if (pixels.masked(x, y) != mask_bit(x, y)) ++wrong_mask;
                // The colour is compared under the mask too, so masked pixels must keep theirs.
                if (pixels.at(x, y) != kPalette[colour_index(x, y)]) ++wrong_colour;
            }
        EXPECT_EQ(wrong_mask, 0);
        EXPECT_EQ(wrong_colour, 0);
        DestroyIcon(icon);
    }
}

TEST_F(DriverIcons, DamagedFilesGiveNoIcon) {
    const std::vector<uint8_t> sound = ico_file(16, 16);
    // Overwrites bytes of a copy in place, so the file keeps its length and the rest of its
    // fields.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = sound;
        for (size_t k = 0; k < bytes.size(); ++k) f[at + k] = bytes[k];
        return f;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(sound.begin(), sound.begin() + static_cast<long>(size)); };
    // The positions follow ico_file(): type at 2, count at 4, image size at 14 and offset at 18;
    // the image header starts at 22, with width at 26, height at 30, planes at 34, bits at 36,
    // compression at 38 and colour count at 54. The sound file has 22 + 40 + 64 + 128 + 64 = 318
    // bytes. In the wrapping case the size 0xFFFFFFF0 plus the offset 22 is 6 in 32 bits, which
    // would look as if it lay inside the file.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", cut(6)},
        {"entry cut short", cut(20)},
        {"type 2 (cursors)", with(2, {2, 0})},
        {"no images", with(4, {0, 0})},
        {"offset past the end", with(18, {0xFF, 0xFF, 0, 0})},
        {"size past the end", with(14, {0xFF, 0xFF, 0, 0})},
        {"offset and size wrap around", with(14, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"image shorter than its header", with(14, {20, 0, 0, 0})},
        {"header size 12", with(22, {12, 0, 0, 0})},
        {"header size past the image", with(22, {0xFF, 0x0F, 0, 0})},
        {"width 0", with(26, {0, 0, 0, 0})},
        {"negative width", with(26, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"height 1", with(30, {1, 0, 0, 0})},
        {"huge height", with(30, {0, 0, 0, 0x40})},
        {"two planes", with(34, {2, 0})},
        {"3 bits per pixel", with(36, {3, 0})},
        {"compressed", with(38, {2, 0, 0, 0})},
        {"17 colours at 4 bits", with(54, {17, 0, 0, 0})},
        {"mask cut short", cut(sound.size() - 1)},
        {"colours cut short", cut(22 + 40 + 64 + 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MwIcoImage image;
        std::string error;
        // Each case goes through the parser, which must also give a reason, and then as a file
        // through the loader, which must give null.
        EXPECT_FALSE(mw_ico_parse(c.bytes.data(), c.bytes.size(), &image, &error));
        EXPECT_FALSE(error.empty());
        const std::string path = dir_.write("damaged.ico", c.bytes);
        EXPECT_EQ(wc_icon_file_load(path.c_str()), nullptr);
    }
    MwIcoImage image;
    std::string error;
    // The unchanged bytes must parse; otherwise the cases above could fail because of the builder
    // and not their damage.
    EXPECT_TRUE(mw_ico_parse(sound.data(), sound.size(), &image, &error)) << error;
    EXPECT_EQ(wc_icon_file_load(dir_.file("missing").c_str()), nullptr);
    EXPECT_EQ(wc_icon_file_load(""), nullptr);
}

TEST_F(DriverIcons, IconNames) {
    EXPECT_EQ(wc_icon_id("IDI_HAND"), 32513);
    EXPECT_EQ(wc_icon_id("IDI_WINLOGO"), 32517);
    // Names are matched with their case; an unknown one gives 0.
    EXPECT_EQ(wc_icon_id("idi_hand"), 0);
    dir_.write("form.ico", ico_file(32, 32));
    HICON icon = wc_icon_load(dir_.file("form.ico").c_str());
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
    EXPECT_EQ(wc_icon_load("no such icon"), nullptr);
}

TEST_F(DriverIcons, FormIconsAndCursorsByName) {
    dir_.write("form.ico", ico_file(48, 48));
    const std::string file = dir_.file("form");
    // LoadIconA returns a shared handle for a system icon, so equal handles mean the same icon,
    // and these are not destroyed. The icon from the file belongs to the caller and is.
    EXPECT_EQ(wc_icon_by_name("IDI_QUESTION"), LoadIconA(nullptr, IDI_QUESTION));
    EXPECT_EQ(wc_icon_by_name("IDI_WARNING"), LoadIconA(nullptr, IDI_EXCLAMATION));
    HICON from_file = wc_icon_by_name(file.c_str());
    ost_test::IconPixels pixels;
    ASSERT_TRUE(ost_test::icon_pixels(from_file, &pixels));
    EXPECT_EQ(pixels.width, 48);
    DestroyIcon(from_file);
    EXPECT_EQ(wc_icon_by_name(nullptr), nullptr);
    EXPECT_EQ(wc_icon_by_name("nothing"), nullptr);

    // Unlike an icon, a cursor without a name falls back to the arrow; an unknown name or one in
    // the wrong case gives null.
    const struct {
        const char* name;
        LPCSTR standard;  // null: no cursor
    } cursors[] = {
        {nullptr, IDC_ARROW}, {"", IDC_ARROW}, {"IDC_CROSS", IDC_CROSS}, {"IDC_WAIT", IDC_WAIT},
        {"idc_cross", nullptr}, {"no such cursor", nullptr},
    };
    for (const auto& c : cursors) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(wc_cursor_by_name(c.name), c.standard != nullptr ? LoadCursorA(nullptr, c.standard) : nullptr);
    }
}

TEST_F(DriverIcons, WindowIconsAreCopiesAtTheSystemSizes) {
    // The frame window exists only once the driver has started.
    ASSERT_EQ(mswin_test_start(), 0);
    dir_.write("form.ico", ico_file(48, 48));
    HICON icon = wc_icon_file_load(dir_.file("form.ico").c_str());
    HWND frame = mw_context().frame;
    // True sets the small icon and false the big one.
    wc_window_icon_set(frame, icon, true);
    wc_window_icon_set(frame, icon, false);
    ost_test::IconPixels small, big;
    auto* small_icon = reinterpret_cast<HICON>(SendMessageA(frame, WM_GETICON, ICON_SMALL, 0));
    auto* big_icon = reinterpret_cast<HICON>(SendMessageA(frame, WM_GETICON, ICON_BIG, 0));
    ASSERT_TRUE(ost_test::icon_pixels(small_icon, &small));
    ASSERT_TRUE(ost_test::icon_pixels(big_icon, &big));
    EXPECT_EQ(small.width, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(big.width, GetSystemMetrics(SM_CXICON));
    // The window holds a copy, so the caller still owns its icon and destroys it at the end.
    EXPECT_NE(big_icon, icon);
    // A second icon replaces the copy, which goes.
    wc_window_icon_set(frame, icon, true);
    ost_test::IconPixels gone;
    // The old handle can no longer be read, which shows that the replaced copy was destroyed.
    EXPECT_FALSE(ost_test::icon_pixels(small_icon, &gone));
    DestroyIcon(icon);
    mswin_test_forget();
}

TEST_F(DriverIcons, NameFoundWithItsExtensionOnTheSearchPath) {
    dir_.write("myicon.ico", ico_file(16, 16));
    // The lambda below captures nothing, so it can reach the path only because it is static; that
    // also keeps the returned text alive.
    static std::string path;
    path = dir_.file("");
    const auto saved = kv_search_hooks().init_search_path;
    kv_search_hooks().init_search_path = [] { return path.c_str(); };
    HICON icon = wc_icon_load("myicon");
    // Restored before the check, so the hook does not outlast this test whatever the result.
    kv_search_hooks().init_search_path = saved;
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
}

}  // namespace
