// The driver's GIF reader: frame blocks, their bitmaps and what the reader
// reports, over small files built byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mswin/mwgif.h"
#include "mswin/mwpicture.h"
#include "platform/littleendian.h"
#include "report/rwpicread.h"
#include "support/picture_files.h"
#include "support/tempdir.h"
#include "../foundation/test_os_env.h"

namespace {

using rw_test::GifFile;

struct Decoded {
    std::vector<uint8_t> block;
    MwGifResults results;
};

Decoded decode(const std::vector<uint8_t>& bytes) {
    Decoded d;
    d.block = mw_gif_decode(bytes.data(), bytes.size(), &d.results);
    return d;
}

// The offset of frame i, walking the blocks' sizes.
size_t frame_at(const std::vector<uint8_t>& block, int i) {
    size_t at = 0;
    for (int k = 0; k < i; ++k) at += le_get_u32(block.data(), at + MW_FRAME_BLOCK_SIZE);
    return at;
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return le_get_u32(b.data(), at); }

// The colour index of pixel (x, image row y) of frame i.
int pixel(const std::vector<uint8_t>& block, int i, int x, int y) {
    const size_t f = frame_at(block, i);
    const size_t h = f + MW_FRAME_HEADER_SIZE;
    const int width = static_cast<int>(u32(block, h + 4));
    const int height = static_cast<int>(u32(block, h + 8));
    const int bits = le_get_u16(block.data(), h + 14);
    const size_t entries = u32(block, h + 32);
    const size_t row_bytes = ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8 + 3) / 4 * 4;
    const size_t row = h + MW_DIB_HEADER_SIZE + entries * 4 + static_cast<size_t>(height - 1 - y) * row_bytes;
    const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
    return (block[row + bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & ((1 << bits) - 1);
}

std::vector<int> count_up(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

TEST(GifReader, InterlacedRowsComeInPassOrder) {
    struct Case {
        const char* what;
        int height;
        std::vector<int> order;   // the image row of each stream row
    };
    const Case cases[] = {
        {"ten rows", 10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {"three rows", 3, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(GifFile(1, c.height, 16).pixels(0, 0, 1, c.height, 4, count_up(c.height), true).end());
        ASSERT_FALSE(d.block.empty());
        for (int k = 0; k < c.height; ++k) EXPECT_EQ(pixel(d.block, 0, 0, c.order[static_cast<size_t>(k)]), k) << k;
    }
}

TEST(GifReader, KwKwKCodeIsThePreviousStringAndItsFirstCharacter) {
    // Clear, 1, then 6 (the next free code): "1" then "1 1".
    const Decoded d = decode(GifFile(3, 1, 4).image(0, 0, 3, 1, 2, {4, 1, 6, 5}).end());
    ASSERT_FALSE(d.block.empty());
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(d.block, 0, x, 0), 1) << x;
}

TEST(GifReader, FrameDelaysAndLoopCount) {
    struct Case {
        const char* what;
        int delay;   // -1: no graphic control
        int loops;   // -1: no looping extension
        uint32_t want_delay;
        int want_loops;
    };
    const Case cases[] = {
        {"delay 5", 5, -1, 100, 0},
        {"delay 20", 20, -1, 200, 0},
        {"no graphic control", -1, -1, 100, 0},
        {"looping extension of 2", 20, 2, 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifFile f(2, 2, 2);
        if (c.loops >= 0) f.loops(c.loops);
        if (c.delay >= 0) f.control(c.delay);
        f.pixels(0, 0, 2, 2, 2, {0, 1, 1, 0});
        const Decoded d = decode(f.end());
        ASSERT_FALSE(d.block.empty());
        EXPECT_EQ(u32(d.block, MW_FRAME_DELAY), c.want_delay);
        EXPECT_EQ(d.results.loop_count, c.want_loops);
        EXPECT_EQ(d.results.frame_count, 1);
    }
}

TEST(GifReader, ColourCountChoosesTheBitmapDepth) {
    struct Case {
        int colours;
        int want_bits;
        uint32_t want_entries;
    };
    const Case cases[] = {{2, 1, 2}, {16, 4, 16}, {32, 8, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        const int size = rw_test::table_bits(c.colours) + 1 < 2 ? 2 : rw_test::table_bits(c.colours) + 1;
        const Decoded d = decode(GifFile(2, 1, c.colours).pixels(0, 0, 2, 1, size, {c.colours - 1, 1}).end());
        ASSERT_FALSE(d.block.empty());
        const size_t h = MW_FRAME_HEADER_SIZE;
        EXPECT_EQ(le_get_u16(d.block.data(), h + 14), c.want_bits);
        EXPECT_EQ(u32(d.block, h + 32), c.want_entries);
        EXPECT_EQ(u32(d.block, h + 36), static_cast<uint32_t>(c.colours));
        EXPECT_EQ(pixel(d.block, 0, 0, 0), c.colours - 1);
        // The last colour set, in blue, green, red order; the entries after it zero.
        const size_t last = h + MW_DIB_HEADER_SIZE + static_cast<size_t>(c.colours - 1) * 4;
        EXPECT_EQ(d.block[last], rw_test::global_colour(c.colours - 1, 2));
        EXPECT_EQ(d.block[last + 2], rw_test::global_colour(c.colours - 1, 0));
        for (size_t e = static_cast<size_t>(c.colours); e < c.want_entries; ++e) {
            EXPECT_EQ(u32(d.block, h + MW_DIB_HEADER_SIZE + e * 4), 0u) << e;
        }
    }
}

TEST(GifReader, LocalTableServesItsImageOnly) {
    const Decoded d = decode(GifFile(2, 1, 4)
                                 .pixels(0, 0, 2, 1, 2, {0, 1}, false, 4)
                                 .pixels(0, 0, 2, 1, 2, {0, 1})
                                 .end());
    ASSERT_FALSE(d.block.empty());
    EXPECT_EQ(d.results.frame_count, 2);
    const size_t first = MW_FRAME_HEADER_SIZE + MW_DIB_HEADER_SIZE;
    const size_t second = frame_at(d.block, 1) + MW_FRAME_HEADER_SIZE + MW_DIB_HEADER_SIZE;
    EXPECT_EQ(d.block[first + 2], rw_test::local_colour(0, 0));
    EXPECT_EQ(d.block[second + 2], rw_test::global_colour(0, 0));
}

TEST(GifReader, FrameBlockByteForByte) {
    const Decoded d = decode(GifFile(8, 8, 4).control(30, 3).pixels(1, 2, 3, 2, 2, {3, 2, 1, 0, 1, 2}).end());
    ASSERT_FALSE(d.block.empty());
    // 3 pixels of 4 bits are 2 bytes, padded to 4; two rows.
    const uint32_t size = 32 + 40 + 16 * 4 + 8;
    std::vector<uint8_t> want = {'e', 'x', 't', 'r', 'a', 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0,
                                 1, 0, 0, 0, 2, 0, 0, 0, 44, 1, 0, 0};
    le_append_u32(want, size);
    for (uint32_t v : {40u, 3u, 2u}) le_append_u32(want, v);
    le_append_u16(want, 1);
    le_append_u16(want, 4);
    for (uint32_t v : {0u, 8u, 0u, 0u, 16u, 4u}) le_append_u32(want, v);
    ASSERT_EQ(d.block.size(), size);
    EXPECT_EQ(std::vector<uint8_t>(d.block.begin(), d.block.begin() + 72), want);
    // Bottom-up: the image's second row first.
    const size_t bits = 72 + 64;
    EXPECT_EQ(std::vector<uint8_t>(d.block.begin() + bits, d.block.end()),
              (std::vector<uint8_t>{0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0}));
    EXPECT_EQ(d.results.width, 8);
    EXPECT_EQ(d.results.height, 8);
}

TEST(GifReader, DamagedFilesGiveNoPicture) {
    const std::vector<uint8_t> good = GifFile(2, 2, 2).control(10).pixels(0, 0, 2, 2, 2, {0, 1, 1, 0}).end();
    ASSERT_FALSE(decode(good).block.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> not_gif = good;
    not_gif[0] = 'J';
    const size_t control_at = 13 + 6;   // after the header and a 2-colour table
    std::vector<Case> cases = {
        {"minimum code size 1", GifFile(2, 1, 2).pixels(0, 0, 2, 1, 1, {0, 1}).end()},
        {"minimum code size 10", GifFile(2, 1, 2).pixels(0, 0, 2, 1, 10, {0, 1}).end()},
        {"not beginning GIF", not_gif},
        {"no colour table", GifFile(2, 1, 0).pixels(0, 0, 2, 1, 2, {0, 1}).end()},
        {"a truncated extension", std::vector<uint8_t>(good.begin(), good.begin() + control_at + 4)},
        {"a truncated colour table", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
        {"a first code after a clear that is not a literal", GifFile(3, 1, 4).image(0, 0, 3, 1, 2, {4, 6, 5}).end()},
        {"an empty file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(decode(c.bytes).block.empty());
    }
}

TEST(GifReader, CutFilesStayInsideTheirBytes) {
    // Every cut of a two-frame file: null, or the frames and rows read before the cut.
    const std::vector<uint8_t> whole = GifFile(7, 5, 8)
                                           .loops(3)
                                           .control(10, 2)
                                           .pixels(0, 0, 7, 5, 3, count_up(35))
                                           .pixels(1, 1, 3, 3, 3, count_up(9), true)
                                           .end();
    ASSERT_EQ(decode(whole).results.frame_count, 2);
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        const Decoded d = decode(cut);
        if (!d.block.empty()) {
            EXPECT_GE(d.results.frame_count, 1) << n;
            EXPECT_EQ(frame_at(d.block, d.results.frame_count), d.block.size()) << n;
        }
    }
}

// 76 bytes that claim a logical screen and a frame of 65535 x 65535 pixels
// of 4 colours (4 bits a pixel: 2 GB of bitmap) over 37 bytes of data.
std::vector<uint8_t> claimed_giant() {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0x81, 0, 0};
    for (int i = 0; i < 4 * 3; ++i) b.push_back(static_cast<uint8_t>(i * 20));
    b.insert(b.end(), {0x2c, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 2, 37});
    b.insert(b.end(), 37, 0);
    b.insert(b.end(), {0, 0x3b});
    return b;
}

TEST(GifReader, AFrameIsBoundedByItsDataNotByTheScreen) {
    ASSERT_EQ(claimed_giant().size(), 76u);
    // A frame of one colour, coded as tightly as LZW allows: after the clear,
    // each code one pixel longer than the one before (1 + 2 + ... + 61).
    std::vector<int> tight = {4, 0};
    for (int code = 6; code < 66; ++code) tight.push_back(code);
    tight.push_back(5);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    const Case cases[] = {
        {"76 bytes claiming 65535 x 65535", claimed_giant(), false},
        {"a frame as tight as its codes allow", GifFile(31, 61, 4).image(0, 0, 31, 61, 2, tight).end(), true},
        {"the same codes claiming ten times the rows: the rows decoded are kept",
         GifFile(31, 610, 4).image(0, 0, 31, 610, 2, tight).end(), true},
        {"a frame beyond the screen's right edge", GifFile(4, 4, 2).pixels(1, 0, 4, 1, 2, {0, 1, 0, 1}).end(), true},
        {"a frame below the screen's bottom", GifFile(4, 4, 2).pixels(0, 3, 4, 2, 2, {0, 1, 0, 1, 0, 1, 0, 1}).end(),
         true},
        {"a frame that fills the screen", GifFile(4, 2, 2).pixels(0, 0, 4, 2, 2, {0, 1, 0, 1, 0, 1, 0, 1}).end(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.block.empty(), !c.taken);
        if (c.taken) {
            EXPECT_EQ(d.results.frame_count, 1);
        }
    }
    // The tight frame decodes to its one colour throughout.
    const Decoded d = decode(cases[1].bytes);
    ASSERT_FALSE(d.block.empty());
    EXPECT_EQ(pixel(d.block, 0, 30, 60), 0);
    // A frame reaching past the screen keeps its place and its pixels.
    const Decoded right = decode(cases[3].bytes);
    ASSERT_FALSE(right.block.empty());
    EXPECT_EQ(u32(right.block, MW_FRAME_LEFT), 1u);
    EXPECT_EQ(pixel(right.block, 0, 3, 0), 1);
}

// A code above the next free code is the previous string and its first
// character, and it becomes the previous code itself: the entry made after
// it leads through whatever that code's entry holds when a later string is
// read. An entry that leads back to itself ends the image; the rows before
// it are kept and the file goes on.
TEST(GifReader, CodesAboveTheNextFreeCode) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<int> row0;
        int frames;
    };
    const Case cases[] = {
        {"the previous string and its first character", GifFile(3, 1, 4).image(0, 0, 3, 1, 2, {4, 1, 7, 5}).end(),
         {1, 1, 1}, 1},
        // 12 stands for "1 1"; entry 11 is {12, 2} and entry 12 then {2, 3}:
        // 11 reads "2 3 2".
        {"an entry made after the code leads through the code's later entry",
         GifFile(8, 1, 16).image(0, 0, 8, 1, 3, {8, 1, 12, 2, 3, 11, 9}).end(), {1, 1, 1, 2, 3, 2, 3, 2}, 1},
        // 7 stands for "1 1"; entry 7 is then {7, 2}, its own prefix.
        {"an entry that is its own prefix ends the image",
         GifFile(8, 2, 4).image(0, 0, 8, 2, 2, {4, 1, 7, 2, 7, 5}).pixels(0, 0, 2, 1, 2, {3, 2}).end(),
         {1, 1, 1, 2, 0, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        ASSERT_FALSE(d.block.empty());
        EXPECT_EQ(d.results.frame_count, c.frames);
        std::vector<int> row0;
        for (size_t x = 0; x < c.row0.size(); ++x) row0.push_back(pixel(d.block, 0, static_cast<int>(x), 0));
        EXPECT_EQ(row0, c.row0);
    }
    const Decoded looped = decode(cases[2].bytes);
    ASSERT_EQ(looped.results.frame_count, 2);
    EXPECT_EQ(pixel(looped.block, 0, 0, 1), 0);
    EXPECT_EQ(pixel(looped.block, 1, 0, 0), 3);
    EXPECT_EQ(pixel(looped.block, 1, 1, 0), 2);
}

TEST(GifReader, OneDecoderTwoRuleSets) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"minimum code size 11", GifFile(2, 1, 4).pixels(0, 0, 2, 1, 11, {0, 1}).end()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(decode(c.bytes).block.empty());
        EXPECT_TRUE(gif_decode(c.bytes.data(), c.bytes.size()).has_value());
    }
    // A code above the next free code: both read the file, each by its rule.
    const std::vector<uint8_t> above = GifFile(8, 1, 16).image(0, 0, 8, 1, 3, {8, 1, 12, 2, 3, 11, 9}).end();
    EXPECT_FALSE(decode(above).block.empty());
    EXPECT_TRUE(gif_decode(above.data(), above.size()).has_value());
}

TEST(GifReader, ReadsAFileIntoAGlobalBlock) {
    ost_test::TempDir dir;
    const std::string file = dir.write("two.gif", GifFile(2, 1, 2).loops(2).pixels(0, 0, 2, 1, 2, {1, 0}).end());
    mw_gif_results_clear();
    HGLOBAL block = mw_gif_read(file.c_str());
    ASSERT_NE(block, nullptr);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(p, "extra", 6), 0);
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_EQ(mw_gif_results().loop_count, 2);
    EXPECT_EQ(mw_gif_results().frame_count, 1);
    EXPECT_EQ(mw_gif_read(dir.file("missing.gif").c_str()), nullptr);
}

}  // namespace

namespace {

// Extensions other than the graphic control and the looping block are
// skipped sub-block by sub-block; a block of more than 20 bytes is skipped
// unread; a graphic control block must end with its terminator.
TEST(GifReader, ExtensionsAreReadOrSkippedAsTheirLabelSays) {
    auto with = [](std::vector<uint8_t> extension) {
        GifFile f(2, 1, 2);
        f.bytes.insert(f.bytes.end(), extension.begin(), extension.end());
        return f.pixels(0, 0, 2, 1, 2, {1, 0}).end();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
        int want_loops;
        uint32_t want_delay;
        uint32_t want_transparent;
    };
    std::vector<uint8_t> long_control = {0x21, 0xf9, 25, 1, 50, 0, 1};
    long_control.resize(3 + 25, 0);
    long_control.push_back(0);
    std::vector<uint8_t> long_application = {0x21, 0xff, 22};
    for (int i = 0; i < 22; ++i) long_application.push_back(static_cast<uint8_t>('N'));
    long_application.insert(long_application.end(), {3, 1, 7, 0, 0});
    const Case cases[] = {
        {"a comment", with({0x21, 0xfe, 3, 'a', 'b', 'c', 2, 'd', 'e', 0}), true, 0, 100, 0},
        {"another application's block", with({0x21, 0xff, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P',
                                              3, 1, 9, 0, 0}),
         true, 0, 100, 0},
        {"a looping sub-block of another kind", with({0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2',
                                                      '.', '0', 3, 2, 9, 0, 0}),
         true, 0, 100, 0},
        {"a looping sub-block after another", with({0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.',
                                                    '0', 3, 2, 9, 0, 3, 1, 4, 0, 0}),
         true, 4, 100, 0},
        {"a graphic control of 25 bytes", with(long_control), true, 0, 100, 0},
        {"an application block of 22 bytes", with(long_application), true, 0, 100, 0},
        {"a graphic control without its terminator", with({0x21, 0xf9, 4, 1, 20, 0, 1, 5}), false, 0, 0, 0},
        {"a transparent graphic control", with({0x21, 0xf9, 4, 1, 20, 0, 1, 0}), true, 0, 200, 1},
        {"the trailer before any image", GifFile(2, 1, 2).end(), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(!d.block.empty(), c.taken);
        if (!c.taken || d.block.empty()) continue;
        EXPECT_EQ(d.results.frame_count, 1);
        EXPECT_EQ(d.results.loop_count, c.want_loops);
        EXPECT_EQ(u32(d.block, MW_FRAME_DELAY), c.want_delay);
        EXPECT_EQ(u32(d.block, MW_FRAME_TRANSPARENT), c.want_transparent);
        EXPECT_EQ(pixel(d.block, 0, 0, 0), 1);
        EXPECT_EQ(pixel(d.block, 0, 1, 0), 0);
    }
}

// The code table fills up at 4096 entries and the codes stay 12 bits wide
// without a clear code; minimum code size 9 is the largest taken; pixels
// past the last row are dropped.
TEST(GifReader, CodesOfAFullTableAndTheLargestCodeSize) {
    // 256 colours, minimum size 8: each literal after the first adds an
    // entry, so 3839 literals fill the table; 20 more follow at 12 bits.
    std::vector<int> pixels;
    for (int i = 0; i < 3859; ++i) pixels.push_back((i * 7) % 256);
    std::vector<int> codes{256};
    codes.insert(codes.end(), pixels.begin(), pixels.end());
    codes.push_back(257);
    const int width = static_cast<int>(pixels.size());
    const Decoded full = decode(GifFile(width, 1, 256).image(0, 0, width, 1, 8, codes).end());
    ASSERT_FALSE(full.block.empty());
    for (int x : {0, 1, 3837, 3838, 3839, 3850, width - 1}) EXPECT_EQ(pixel(full.block, 0, x, 0), pixels[static_cast<size_t>(x)]) << x;
    // Code size 9 over a 256-colour table.
    const Decoded nine = decode(GifFile(3, 1, 256).pixels(0, 0, 3, 1, 9, {255, 0, 128}).end());
    ASSERT_FALSE(nine.block.empty());
    EXPECT_EQ(pixel(nine.block, 0, 0, 0), 255);
    EXPECT_EQ(pixel(nine.block, 0, 2, 0), 128);
    // Six pixels for a 2 x 2 image: the last two are dropped.
    const Decoded extra = decode(GifFile(2, 2, 4).pixels(0, 0, 2, 2, 2, {1, 2, 3, 1, 2, 2}).end());
    ASSERT_FALSE(extra.block.empty());
    EXPECT_EQ(pixel(extra.block, 0, 0, 1), 3);
    EXPECT_EQ(pixel(extra.block, 0, 1, 1), 1);
}

}  // namespace

namespace {

// The reader opens its file through the runtime's file opening: "$SMBASE"
// names the base directory, and backslashes are separators.
TEST(GifReader, ThePathMayNameTheBaseDirectory) {
    ost_test::TempDir dir;
    dir.write("based.gif", GifFile(2, 1, 2).pixels(0, 0, 2, 1, 2, {1, 0}).end());
    ost_test::ScopedBase base(dir.path().c_str());
    mw_gif_results_clear();
    HGLOBAL block = mw_gif_read("$SMBASE\\based.gif");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mw_gif_results().frame_count, 1);
    GlobalFree(block);
}

}  // namespace

namespace {

// An extension that is only skipped may end with the file: the frames read
// before it are the picture. One the reader reads (a graphic control, the
// looping block) cut short fails the file.
TEST(GifReader, AFileEndingInsideASkippedExtensionKeepsItsFrames) {
    const std::vector<uint8_t> frame = GifFile(2, 1, 2).pixels(0, 0, 2, 1, 2, {1, 0}).bytes;
    auto then = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> bytes = frame;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int want_frames;   // 0: no picture
    };
    const Case cases[] = {
        {"a comment cut inside its sub-block", then({0x21, 0xfe, 5, 'a', 'b'}), 1},
        {"another application's sub-blocks cut", then({0x21, 0xff, 3, 'X', 'M', 'P', 4, 1, 2}), 1},
        {"another application's block without its end", then({0x21, 0xff, 3, 'X', 'M', 'P'}), 1},
        {"a graphic control cut", then({0x21, 0xf9, 4, 1, 10}), 0},
        {"the looping block cut", then({0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.results.frame_count, c.want_frames);
        EXPECT_EQ(d.block.empty(), c.want_frames == 0);
    }
}

}  // namespace
