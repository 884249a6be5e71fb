// Picture readers (GIF, Windows bitmaps, PNG through libpng) and the
// conversions of loaded pictures: grey PostScript data, JPEG, bitmap files,
// red-green-blue form, and loading once per report form.
#include <gtest/gtest.h>

#include <algorithm>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/libscreen.h"
#include "foundation/pngimage.h"
#include "props/attrlist.h"
#include "report/rwitems.h"
#include "report/rwobject.h"
#include "report/rwpicread.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"
#include "rw_output_support.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "support/newlibrary.h"
#include "support/picture_files.h"
#include "support/png_files.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using rw_test::BmpShape;
using rw_test::GifShape;
using rw_test::write_png;

// Reads one number of the picture's first text, which holds width, height, colour count and
// characters per pixel, chosen by field 0 to 3. Numbers the text lacks stay 0. An empty texts list
// makes at() throw, and field itself is not checked.
int header_field(const TextPixmap& p, int field) {
    int values[4] = {0, 0, 0, 0};
    std::sscanf(p.texts.at(0).c_str(), "%d %d %d %d", &values[0], &values[1], &values[2], &values[3]);
    return values[field];
}

// The colour index at (x, y) of a palette text picture.
int index_at(const TextPixmap& p, int x, int y) {
    // The texts run in the order header, one line per colour, one line per picture row. With 16
    // colours, row 2 is therefore text 1 + 16 + 2 = 19.
    const int colours = header_field(p, 2);
    const int per_pixel = header_field(p, 3);
    const std::string& row = p.texts.at(1 + static_cast<size_t>(colours) + static_cast<size_t>(y));
    const size_t at = static_cast<size_t>(x * per_pixel);
    // A pixel's first character carries the index plus 32, which keeps it printable. With two
    // characters the first holds the low six bits and the second the rest: index 69 is stored as
    // 37 and 33, read back as 5 | (1 << 6) = 69.
    int index = row.at(at) - 32;
    if (per_pixel == 2) index |= (row.at(at + 1) - 32) << 6;
    return index;
}

// Gives n values that count from 0 and start again at modulo, so that large pictures use the whole
// colour table without an index beyond it: count_up(10, 4) is 0 1 2 3 0 1 2 3 0 1.
std::vector<int> count_up(int n, int modulo) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i % modulo);
    return v;
}

// Encodes the shape as a GIF file in memory and decodes it at once, so a test can state pixels and
// compare them with what comes back. An empty result means that the reader refused the bytes.
std::optional<TextPixmap> gif(const GifShape& s) {
    const std::vector<uint8_t> bytes = rw_test::gif_bytes(s);
    return gif_decode(bytes.data(), bytes.size());
}

// The same round trip for Windows bitmaps: shape to bytes, bytes to text picture, empty when
// refused.
std::optional<TextPixmap> bmp(const BmpShape& s) {
    const std::vector<uint8_t> bytes = rw_test::bmp_bytes(s);
    return bmp_decode(bytes.data(), bytes.size());
}

TEST(PictureReaders, GifCodeCharactersAndColourTexts) {
    struct Case {
        const char* what;
        int colours;
        int want_per_pixel;
    };
    const Case cases[] = {
        {"2 colours: 1 character a pixel", 2, 1},
        {"32 colours", 32, 1},
        {"70 colours (a table of 128): 2 characters a pixel", 70, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifShape s;
        // A GIF header stores the table size as a power of two, so the count is rounded up. The
        // case with 70 colours gets a table of 1 << 7 = 128, and that size, not 70, is what the
        // header text must report below.
        s.global_colours = 1 << (rw_test::table_bits(c.colours) + 1);
        s.width = 5;
        s.height = 2;
        // GIF's LZW data needs a minimum code size of at least 2 even when one bit a pixel would
        // do, hence the lower limit for the case with 2 colours.
        s.min_code_size = rw_test::table_bits(c.colours) + 1 < 2 ? 2 : rw_test::table_bits(c.colours) + 1;
        // The ten pixels include the highest index of each case, which for 70 colours is 69 and
        // needs the second character. The remainder keeps index 3 inside the small table: with 2
        // colours it becomes 1.
        s.pixels = {0, 1, c.colours - 1, 3 % c.colours, 1, 0, 0, 1, 1, c.colours - 1};
        const auto p = gif(s);
        ASSERT_TRUE(p.has_value());
        EXPECT_FALSE(p->rgb);
        EXPECT_EQ(header_field(*p, 3), c.want_per_pixel);
        EXPECT_EQ(header_field(*p, 2), s.global_colours);
        // One header, the colour lines and two rows: 1 + 128 + 2 = 131 texts for the largest case.
        // Asserted because the lookups below depend on this layout.
        ASSERT_EQ(p->texts.size(), 1u + static_cast<size_t>(s.global_colours) + 2u);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(index_at(*p, i % 5, i / 5), s.pixels[static_cast<size_t>(i)]) << i;
        // The first row text sits right after the colour lines and is 5 characters long, or 10
        // when a pixel takes two.
        EXPECT_EQ(p->texts.at(1 + static_cast<size_t>(s.global_colours)).size(), static_cast<size_t>(5 * c.want_per_pixel));
        char want[32];
        std::snprintf(want, sizeof want, " c #%.2x%.2x%.2x", rw_test::global_colour(1, 0), rw_test::global_colour(1, 1),
                      rw_test::global_colour(1, 2));
        // Text 2 describes colour 1, as text 0 is the header. It starts with the same character
        // code the rows use for that colour, followed by the colour in hexadecimal.
        EXPECT_EQ(p->texts.at(2), picture_colour_code(1, s.global_colours) + want);
    }
}

TEST(PictureReaders, InterlacedGifOfTenRows) {
    GifShape s;
    // With a single column and a different colour in each stream row, the index read from a
    // picture row tells which stream row landed there.
    s.width = 1;
    s.height = 10;
    s.global_colours = 16;
    s.min_code_size = 4;
    s.interlaced = true;
    s.pixels = count_up(10, 16);   // stream row i holds colour i
    const auto p = gif(s);
    ASSERT_TRUE(p.has_value());
    // GIF interlacing sends rows 0 and 8 first, then 4, then 2 and 6, then the odd rows 1, 3, 5,
    // 7, 9. Stream row 3 is therefore picture row 2, and picture row 1 comes from stream row 5.
    const int want_stream_row[10] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};   // picture row -> stream row
    for (int row = 0; row < 10; ++row) EXPECT_EQ(index_at(*p, 0, row), want_stream_row[row]) << "row " << row;
}

TEST(PictureReaders, LocalTableAfterGlobalKeepsTheLargerCount) {
    GifShape s;
    s.global_colours = 16;
    s.local_colours = 4;
    s.min_code_size = 4;
    s.pixels = {0, 1, 2, 3};
    const auto p = gif(s);
    ASSERT_TRUE(p.has_value());
    // The local table has only 4 entries, yet the count stays at 16, so entries 4 to 15 must still
    // be described by the global table.
    EXPECT_EQ(header_field(*p, 2), 16);
    char local[32];
    std::snprintf(local, sizeof local, " c #%.2x%.2x%.2x", rw_test::local_colour(3, 0), rw_test::local_colour(3, 1),
                  rw_test::local_colour(3, 2));
    char global[32];
    std::snprintf(global, sizeof global, " c #%.2x%.2x%.2x", rw_test::global_colour(4, 0),
                  rw_test::global_colour(4, 1), rw_test::global_colour(4, 2));
    // Sixteen colours need one code character, which substr(1) skips so that only the colour part
    // is compared. Entry 3 is the last one the local table covers and entry 4 the first one it
    // does not.
    EXPECT_EQ(p->texts.at(1 + 3).substr(1), local);    // overwritten by the local table
    EXPECT_EQ(p->texts.at(1 + 4).substr(1), global);   // kept from the global one
}

TEST(PictureReaders, GifRefusals) {
    struct Case {
        const char* what;
        GifShape shape;
        bool want_picture;
    };
    GifShape base;
    base.pixels = {0, 1, 1, 0};
    std::vector<Case> cases;
    // Tests both sides of each limit: 2 and 11 are accepted, 1 and 12 are not. Codes start one bit
    // wider than this size and GIF allows at most 12 bits, so 11 is the largest that leaves room.
    for (int size : {1, 2, 11, 12}) {
        GifShape s = base;
        s.global_colours = 2;
        s.min_code_size = size;
        cases.push_back({size == 1 ? "code size 1" : size == 12 ? "code size 12" : "code size in range", s,
                         size >= 2 && size <= 11});
    }
    GifShape huge = base;
    // The largest value a 16-bit GIF size field can hold. Both sides together ask for 4294836225
    // pixels, so the refusal has to come from the size in the header.
    huge.width = 65535;
    huge.height = 65535;
    cases.push_back({"a size beyond what a picture may hold", huge, false});
    GifShape no_table = base;
    no_table.global_colours = 0;
    cases.push_back({"no colour table at all", no_table, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gif(c.shape).has_value(), c.want_picture);
    }
}

TEST(PictureReaders, TruncatedGifGivesNoPictureAtEveryLength) {
    GifShape s;
    s.width = 7;
    s.height = 5;
    s.global_colours = 8;
    s.min_code_size = 3;
    // 35 pixels fill the 7 by 5 picture, and their values 0 to 7 fit the 3-bit code size.
    s.pixels = count_up(35, 8);
    const std::vector<uint8_t> whole = rw_test::gif_bytes(s);
    // The uncut file has to decode first. Otherwise the loop below would pass for a file that is
    // refused for some other reason.
    ASSERT_TRUE(gif_decode(whole.data(), whole.size()).has_value());
    // Up to the image data's closing sub-block every cut is a premature end;
    // the trailer byte itself is not needed.
    for (size_t n = 0; n + 1 < whole.size(); ++n) {
        // At n = 0 the vector is empty, so the reader is also called with length 0 and a pointer
        // that may be null.
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_FALSE(gif_decode(cut.data(), cut.size()).has_value()) << "cut at " << n;
    }
}

TEST(PictureReaders, DamagedLzwCodesStayInsideThePicture) {
    // Codes above the next free code, a code size of 11 with codes of 12
    // bits, and data that ends before the pixels do.
    const std::vector<std::vector<uint8_t>> data = {
        {0x04, 0xff, 0xff, 0xff, 0xff, 0x00},
        {0x03, 0x84, 0x7f, 0xff, 0x00},
        {0x01, 0x00, 0x00},
    };
    for (size_t k = 0; k < data.size(); ++k) {
        SCOPED_TRACE(k);
        GifShape s;
        s.width = 4;
        s.height = 4;
        s.global_colours = 4;
        std::vector<uint8_t> bytes = rw_test::gif_bytes(s);
        // Replace the image data (after the code size byte) with the damaged data.
        const size_t image = bytes.size() - 1 - (rw_test::gif_lzw_data(2, {}).size() + 2);
        // Cuts right after the code size byte. What goes is the sub-block's length byte, the LZW
        // bytes, the closing zero and the trailer, which is why 2 and 1 are added to the data
        // length. The cut fits only while s encodes to the same length as an empty pixel list with
        // code size 2.
        bytes.resize(image);
        // Each replacement brings its own length byte in front and its own closing zero, so the
        // block structure stays valid and only the codes inside are bad.
        bytes.insert(bytes.end(), data[k].begin(), data[k].end());
        // 0x3b is the GIF trailer that was cut off with the old data.
        bytes.push_back(0x3b);
        const auto p = gif_decode(bytes.data(), bytes.size());
        // Bad codes do not make the reader refuse the file. It still returns a picture, and each
        // of the four rows must have its full four characters, neither shorter nor longer.
        ASSERT_TRUE(p.has_value());
        for (int y = 0; y < 4; ++y) ASSERT_EQ(p->texts.at(1 + 4 + static_cast<size_t>(y)).size(), 4u);
    }
}

TEST(PictureReaders, BitmapDepthsAndRefusals) {
    struct Case {
        const char* what;
        BmpShape shape;
        bool want_picture;
    };
    // Each list holds the highest index its depth allows (1, 15 and 255), so a wrong shift or mask
    // while unpacking shows up.
    const std::vector<int> pixels1 = {1, 0, 1, 0, 0, 1};
    const std::vector<int> pixels4 = {15, 3, 9, 0, 7, 12};
    const std::vector<int> pixels8 = {255, 17, 128, 0, 64, 200};
    // The numbers are width, height, bits, header size, compression and data offset, with -1 where
    // a case asks for no particular offset. For the offset case the palette ends at 14 + 40 + 256
    // * 4 = 1078, so 54 + 1000 = 1054 points 24 bytes into the palette's end.
    const Case cases[] = {
        {"1 bit", {3, 2, 1, 40, 0, -1, pixels1}, true},
        {"4 bits", {3, 2, 4, 40, 0, -1, pixels4}, true},
        {"8 bits", {3, 2, 8, 40, 0, -1, pixels8}, true},
        {"8 bits, core header", {3, 2, 8, 12, 0, -1, pixels8}, true},
        {"8 bits, header of 64", {3, 2, 8, 64, 0, -1, pixels8}, true},
        {"24 bits refused", {3, 2, 24, 40, 0, -1, {}}, false},
        {"compressed refused", {3, 2, 8, 40, 1, -1, pixels8}, false},
        {"header size 108 refused", {3, 2, 8, 108, 0, -1, pixels8}, false},
        {"data offset before the palette's end", {3, 2, 8, 40, 0, 54 + 1000, pixels8}, false},
        {"width beyond what a picture may hold", {100000, 100000, 1, 40, 0, -1, {}}, false},
        {"negative height", {3, -2, 1, 40, 0, -1, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = bmp(c.shape);
        ASSERT_EQ(p.has_value(), c.want_picture);
        // Refused cases stop here. Some of them have no pixel list, so the comparison below could
        // not index it.
        if (!p) continue;
        // The reader reports the full table for the depth: 2, 16 or 256 colours, however few the
        // pixels use.
        EXPECT_EQ(header_field(*p, 2), 1 << c.shape.bits);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(index_at(*p, i % 3, i / 3), c.shape.pixels[static_cast<size_t>(i)]) << i;
        // Palette entry 1 is blue 40, green 20, red 10.
        EXPECT_EQ(p->texts.at(2), picture_colour_code(1, 1 << c.shape.bits) + " c #0a1428");
    }
}

TEST(PictureReaders, TruncatedBitmapGivesNoPictureAtEveryLength) {
    // Five pixels of 4 bits take 3 bytes, and bitmap rows are padded to a multiple of 4. The last
    // byte of the file is thus padding, and losing even that one must lead to a refusal. A bitmap
    // has no trailer, so the loop runs over every shorter length.
    const std::vector<uint8_t> whole = rw_test::bmp_bytes({5, 3, 4, 40, 0, -1, count_up(15, 16)});
    ASSERT_TRUE(bmp_decode(whole.data(), whole.size()).has_value());
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_FALSE(bmp_decode(cut.data(), cut.size()).has_value()) << "cut at " << n;
    }
}

TEST(PictureReaders, PngThroughLibpng) {
    ost_test::TempDir dir;
    // The second pixel has index 1, which is opaque blue in both maps. The checks look at that
    // pixel, so the half transparent red of entry 0 does not affect them.
    const uint8_t indices[4] = {0, 1, 1, 0};
    const uint8_t rgba_map[8] = {255, 0, 0, 128, 0, 0, 255, 255};
    const uint8_t rgb_map[6] = {255, 0, 0, 0, 0, 255};
    // 16-bit samples must be brought down to 8 bits: the second pixel's 65535 has to arrive as
    // 255.
    const uint16_t grey16[4] = {0, 65535, 32768, 65535};
    write_png(dir.file("trns.png"), PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, 2, 2, indices, rgba_map, 2);
    write_png(dir.file("plte.png"), PNG_FORMAT_RGB | PNG_FORMAT_FLAG_COLORMAP, 2, 2, indices, rgb_map, 2);
    write_png(dir.file("grey16.png"), PNG_FORMAT_LINEAR_Y, 2, 2, grey16);
    dir.write("not.png", std::string("GIF89a and more bytes"));
    struct Case {
        const char* what;
        const char* file;
        int want_channels;   // 0: no image
        uint8_t want_second[3];
    };
    const Case cases[] = {
        {"palette with transparency", "trns.png", 4, {0, 0, 255}},
        {"palette without transparency", "plte.png", 3, {0, 0, 255}},
        {"16-bit grey", "grey16.png", 3, {255, 255, 255}},
        {"not a PNG file", "not.png", 0, {0, 0, 0}},
        {"no such file", "missing.png", 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both entry points read the same file: png_image_read gives the decoded image with its
        // own channel count, and png_read gives the text picture the reports use.
        PngImage* image = png_image_read(dir.file(c.file).c_str());
        const auto p = png_read(dir.file(c.file).c_str());
        if (c.want_channels == 0) {
            EXPECT_EQ(image, nullptr);
            EXPECT_FALSE(p.has_value());
            continue;
        }
        ASSERT_NE(image, nullptr);
        // Four channels are expected only where the file carries transparency. Grey is spread to
        // three, so later code can take red, green and blue in each case.
        EXPECT_EQ(image->channels, c.want_channels);
        EXPECT_EQ(image->width, 2u);
        EXPECT_EQ(image->height, 2u);
        // The image belongs to the caller. It is freed before the next assertion, which would
        // leave the test without freeing it.
        png_image_free(image);
        ASSERT_TRUE(p.has_value());
        EXPECT_TRUE(p->rgb);
        // A red-green-blue picture has 0 colours in its header. Its pixels lie in the separate
        // byte list and not in row texts.
        EXPECT_EQ(p->texts.at(0), "2 2 0 1");
        ASSERT_EQ(p->pixels.size(), 12u);   // alpha dropped
        // Bytes 3 to 5 are the second pixel. A difference of one step is allowed for rounding in
        // the conversion.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p->pixels[3 + static_cast<size_t>(k)], c.want_second[k], 1) << k;
    }
}

TEST(PictureReaders, NamesAreTriedWithEachReadersExtension) {
    ost_test::TempDir dir;
    GifShape s;
    s.pixels = {0, 1, 1, 0};
    dir.write("logo.gif", rw_test::gif_bytes(s));
    dir.write("mark.bmp", rw_test::bmp_bytes({3, 2, 1, 40, 0, -1, {1, 0, 1, 0, 0, 1}}));
    // A GIF file named as a bitmap is still read: every reader tries the name.
    dir.write("odd.bmp", rw_test::gif_bytes(s));
    struct Case {
        const char* name;
        int want_width;   // 0: no picture
    };
    // "logo.png" finds logo.gif, so a reader's extension replaces the one in the name and is not
    // merely appended to it.
    const Case cases[] = {
        {"logo", 2}, {"logo.gif", 2}, {"logo.png", 2}, {"mark", 3}, {"odd.bmp", 2}, {"missing", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty name is passed on as it is. Joined to the directory it would become a path and
        // no longer test an empty name.
        const std::string name = *c.name != '\0' ? dir.file(c.name) : "";
        const auto p = picture_find_and_read(name.c_str());
        ASSERT_EQ(p.has_value(), c.want_width != 0);
        if (p) {
            EXPECT_EQ(header_field(*p, 0), c.want_width);
        }
    }
    EXPECT_FALSE(picture_find_and_read(nullptr).has_value());
}

// Pictures kept in the application's libraries: the name as a member, then
// the name with a reader's extension as a member, before any file.
TEST(PictureReaders, LibraryMembersAreFoundBeforeFiles) {
    ost_test::TempDir dir;
    // Held for the whole test, so that the check at the end can look into the folder where members
    // are copied on their way to a reader.
    const rw_test::TempFolder temporary;
    GifShape s;
    s.pixels = {0, 1, 1, 0};
    // Inside this test the names gif and bmp are file paths and hide the helper functions above.
    const std::string gif = dir.write("source.gif", rw_test::gif_bytes(s));
    const std::string bmp = dir.write("source.bmp", rw_test::bmp_bytes({3, 2, 1, 40, 0, -1, {1, 0, 1, 0, 0, 1}}));
    const int library = ost_test::open_new_library(dir.file("pictures.lib"));
    ASSERT_GT(library, 0);
    // One member has no extension and the other has one, to cover both ways a name can match.
    ASSERT_EQ(lib_member_import_file(library, "banner", gif.c_str(), -1), 0);
    ASSERT_EQ(lib_member_import_file(library, "mark.bmp", bmp.c_str(), -1), 0);
    struct Case {
        const char* name;
        int want_width;   // 0: no picture
    };
    // "mark" matches once the bitmap reader's extension is added, and "mark.gif" once it replaces
    // the given one. Both must show the width 3 of mark.bmp.
    const Case cases[] = {{"banner", 2}, {"mark", 3}, {"mark.gif", 3}, {"absent", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name comes without the directory, so source.gif and source.bmp next to the library
        // cannot be what is found.
        const auto p = picture_find_and_read(c.name);
        ASSERT_EQ(p.has_value(), c.want_width != 0);
        if (p) {
            EXPECT_EQ(header_field(*p, 0), c.want_width);
        }
    }
    // An open library would go on answering picture names in later tests of the same process.
    sm_l_close(library);
    // The members' temporary copies are gone.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.dir().path()));
}

// A reader of a format of its own: one pixel of the colour its file names
// after "XYZ".
std::optional<TextPixmap> xyz_read(const char* file) {
    const std::vector<uint8_t> bytes = ost_test::read_file(file);
    // The exact length and the three letters are both checked because this reader stays registered
    // and is then tried on other tests' names. It must give nothing for them.
    if (bytes.size() != 6 || bytes[0] != 'X' || bytes[1] != 'Y' || bytes[2] != 'Z') return std::nullopt;
    TextPixmap p;
    p.rgb = true;
    p.texts.emplace_back("1 1 0 1");
    // Bytes 3 to 5 become the one pixel's red, green and blue, matching the "1 1 0 1" header: one
    // by one, no colour table.
    p.pixels.assign(bytes.begin() + 3, bytes.end());
    return p;
}

// Registered readers take the free slots after the preset ones and are
// tried with their extension; once the seven slots are used a further
// reader is not taken. Registered readers stay for the process: they read
// no file of another format.
TEST(PictureReaders, RegisteredReadersFillTheFreeSlots) {
    ost_test::TempDir dir;
    // The view ends before the literal's closing zero, so the file has exactly the 6 bytes that
    // xyz_read demands.
    dir.write("pixel.xyz", std::string_view("XYZ\x10\x20\x30"));
    // The file exists, but no reader knows its format yet. This holds only before the registration
    // below, so no earlier test in the process may register a reader for it.
    EXPECT_FALSE(picture_find_and_read(dir.file("pixel").c_str()).has_value());
    picture_reader_register(xyz_read, "xyz");
    const auto p = picture_find_and_read(dir.file("pixel").c_str());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->pixels, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    // Three presets and "xyz" fill four of the seven slots. "xy1" to "xy3" take the other three,
    // and "full" is the eighth and gets dropped without an error.
    for (const char* extension : {"xy1", "xy2", "xy3", "full"}) picture_reader_register(xyz_read, extension);
    const PictureReaderSlot* slots = picture_readers();
    std::vector<std::string> extensions;
    for (int i = 0; i < RW_PICTURE_READERS; ++i) extensions.emplace_back(slots[i].extension);
    EXPECT_EQ(extensions, (std::vector<std::string>{"bmp", "gif", "png", "xyz", "xy1", "xy2", "xy3"}));
}

TEST(PictureConversions, ColourTextsAreScaledToBytes) {
    struct Case {
        const char* what;
        const char* colour;
        uint8_t want[3];
    };
    // The digits are split into three equal parts, and each part is scaled to a byte. For one
    // digit, 8 of 15 becomes 0x88 of 255; twelve digits make four a part. Five digits cannot be
    // split evenly, so the colour stays black.
    const Case cases[] = {
        {"two digits each", " c #102030", {0x10, 0x20, 0x30}},
        {"three f digits give white", " c #fff", {255, 255, 255}},
        {"twelve f digits give white", " c #ffffffffffff", {255, 255, 255}},
        {"one digit scaled", " c #808", {0x88, 0, 0x88}},
        {"four digits scaled", " c #80000000ffff", {0x80, 0, 255}},
        {"no hash sets no colour", " c 102030", {0, 0, 0}},
        {"digits not a multiple of 3", " c #10203", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextPixmap p;
        // The smallest complete picture: header, colour "a" with the text under test, and one row
        // that uses it.
        p.texts = {"1 1 1 1", std::string("a") + c.colour, "a"};
        RwPicture* picture = nullptr;
        // On success the picture is handed to the caller, who releases it with rw_picture_free.
        ASSERT_EQ(pixmap_parse(p, &picture), 0);
        EXPECT_EQ(picture->bits, 24);
        // One pixel of 24 bits takes 3 bytes, so rows in memory are not padded.
        EXPECT_EQ(picture->bytes_per_row, 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(picture->pixels[k], c.want[k]) << k;
        rw_picture_free(picture);
    }
    TextPixmap wide;
    wide.texts = {"1 1 1 3", "abc c #000", "abc"};
    RwPicture* picture = nullptr;
    // One or two characters a pixel are supported. Three must give this code and leave the pointer
    // null, so there is nothing to free.
    EXPECT_EQ(pixmap_parse(wide, &picture), RW_PIXMAP_TOO_WIDE);
    EXPECT_EQ(picture, nullptr);
}

// A 3 by 2 palette picture of 4 colours, one index byte a pixel.
RwPicture* palette_picture() {
    // The structure and both of its buffers come from rw_alloc because the tests release them
    // together through rw_picture_free.
    auto* p = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
    p->width = 3;
    p->height = 2;
    p->bits = 8;
    p->colours = 4;
    p->bytes_per_row = 3;
    p->palette = static_cast<uint8_t*>(rw_alloc(16));
    // Four bytes a colour: red, green, blue and one unused. Entry 3 is 30, 60, 90.
    const uint8_t palette[16] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 128, 0, 0, 30, 60, 90, 0};
    std::memcpy(p->palette, palette, 16);
    p->pixels = static_cast<uint8_t*>(rw_alloc(6));
    const uint8_t pixels[6] = {0, 1, 2, 3, 2, 1};
    std::memcpy(p->pixels, pixels, 6);
    return p;
}

// A red-green-blue picture of width by height with a colour ramp.
RwPicture* rgb_picture(int width, int height) {
    // Builds the picture through pixmap_parse, the same way a reader's red-green-blue result is
    // turned into one. The caller owns the returned picture.
    TextPixmap t;
    t.rgb = true;
    t.texts = {std::to_string(width) + " " + std::to_string(height) + " 0 1"};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red rises from 0 to 255 over the width: at width 6 the steps are 0, 51, 102, 153,
            // 204, 255. A width of 1 divides by 1 instead of 0. Green does the same over the
            // height.
            t.pixels.push_back(static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)));
            t.pixels.push_back(static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)));
            t.pixels.push_back(128);
        }
    }
    RwPicture* picture = nullptr;
    // ASSERT_EQ cannot be used in a function that returns a value. If parsing fails, the failure
    // is recorded and the pointer is returned as it stands.
    EXPECT_EQ(pixmap_parse(t, &picture), 0);
    return picture;
}

TEST(PictureConversions, PaletteToRgb) {
    RwPicture* p = palette_picture();
    // The conversion works in place: the same structure afterwards has new pixels, a new row
    // length of 3 * 3 = 9 and no colours.
    ASSERT_EQ(picture_to_rgb(p), 0);
    EXPECT_EQ(p->bits, 24);
    EXPECT_EQ(p->colours, 0);
    EXPECT_EQ(p->bytes_per_row, 9);
    const std::vector<uint8_t> want = {0, 0, 0, 255, 0, 0, 0, 128, 0, 30, 60, 90, 0, 128, 0, 255, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(p->pixels, p->pixels + 18), want);
    rw_picture_free(p);
}

// Palette rows are packed from the most significant bit: 1, 2 and 4 bits a
// pixel turn into the palette's colours pixel by pixel.
TEST(PictureConversions, PackedPaletteRowsToRgb) {
    const uint8_t palette[16] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 128, 0, 0, 30, 60, 90, 0};
    struct Case {
        int bits;
        int width;
        std::vector<uint8_t> row;
        std::vector<int> indices;
    };
    // 0xA5 is 1010 0101 and 0x40 begins with 01, which makes ten 1-bit pixels. 0x1B is 00 01 10
    // 11, followed by 10 from 0x80. 0x31 and 0x20 give 3, 1, 2. In each case the last byte has
    // spare bits that must not become pixels.
    const Case cases[] = {
        {1, 10, {0xA5, 0x40}, {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
        {2, 5, {0x1B, 0x80}, {0, 1, 2, 3, 2}},
        {4, 3, {0x31, 0x20}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        auto* p = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
        p->width = c.width;
        p->height = 1;
        p->bits = c.bits;
        // The palette has four entries, so the count stops at 4 even for 4 bits, while 1 bit gets
        // 2.
        p->colours = 1 << std::min(c.bits, 2);
        p->bytes_per_row = static_cast<int>(c.row.size());
        p->palette = static_cast<uint8_t*>(rw_alloc(16));
        std::memcpy(p->palette, palette, 16);
        p->pixels = static_cast<uint8_t*>(rw_alloc(c.row.size()));
        std::memcpy(p->pixels, c.row.data(), c.row.size());
        ASSERT_EQ(picture_to_rgb(p), 0);
        EXPECT_EQ(p->bits, 24);
        EXPECT_EQ(p->bytes_per_row, c.width * 3);
        std::vector<uint8_t> want;
        // Entries lie 4 bytes apart, but only their first 3 bytes go into the result.
        for (int index : c.indices) want.insert(want.end(), palette + index * 4, palette + index * 4 + 3);
        EXPECT_EQ(std::vector<uint8_t>(p->pixels, p->pixels + want.size()), want);
        rw_picture_free(p);
    }
}

TEST(PictureConversions, PostScriptGreyData) {
    RwPicture* p = rgb_picture(6, 6);
    const std::string data = picture_ps_data(p);
    rw_test::expect_golden("picture_grey.ps", std::vector<uint8_t>(data.begin(), data.end()));
    rw_picture_free(p);
    EXPECT_EQ(picture_ps_data(nullptr), "dummypic\n");
    RwPicture* flat = rgb_picture(3, 1);
    // Set to 0 only after the picture is built, so its pixel data exists and the empty size alone
    // must lead to the dummy text.
    flat->height = 0;
    EXPECT_EQ(picture_ps_data(flat), "dummypic\n");
    rw_picture_free(flat);
}

TEST(PictureConversions, JpegAtQuality90DecodesBack) {
    ost_test::TempDir dir;
    RwPicture* p = rgb_picture(16, 8);
    const std::string path = dir.file("p.jpg");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(picture_write_jpeg(p, out), 0);
    // picture_write_jpeg leaves the file open. Closing it here flushes the data before the file is
    // opened again for reading.
    std::fclose(out);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // libjpeg needs its error handler in place before the decompressor is created, since creation
    // itself may report an error.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    // The output colour form can be chosen only between reading the header and starting the
    // decompression.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, 16u);
    EXPECT_EQ(info.output_height, 8u);
    ASSERT_EQ(info.output_components, 3);
    std::vector<uint8_t> row(16 * 3);
    int worst = 0;
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
        // JPEG is lossy, so the largest difference over all samples is kept and compared with a
        // limit afterwards. Rows of the source are 16 * 3 = 48 bytes apart.
        for (int k = 0; k < 16 * 3; ++k) worst = std::max(worst, std::abs(row[static_cast<size_t>(k)] - p->pixels[y * 48 + k]));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    EXPECT_LE(worst, 24);
    rw_picture_free(p);
    // A palette picture is converted first; an empty one is refused.
    RwPicture* palette = palette_picture();
    std::FILE* second = std::fopen(dir.file("q.jpg").c_str(), "wb");
    EXPECT_EQ(picture_write_jpeg(palette, second), 0);
    EXPECT_EQ(palette->bits, 8);   // the caller's picture is left as it was
    // The null picture gives -1 even though the file is open and usable.
    EXPECT_EQ(picture_write_jpeg(nullptr, second), -1);
    std::fclose(second);
    rw_picture_free(palette);
}

TEST(PictureConversions, BitmapFiles) {
    ost_test::TempDir dir;
    RwPicture* rgb = rgb_picture(3, 2);
    ASSERT_EQ(picture_write_bmp(rgb, dir.file("rgb.bmp").c_str()), 0);
    const std::vector<uint8_t> written = ost_test::read_file(dir.file("rgb.bmp"));
    rw_test::expect_golden("picture_rgb.bmp", written);
    // No palette for 24 bits: the data starts at 54 and the file holds
    // the header and two rows of 9 bytes padded to 12.
    ASSERT_EQ(written.size(), 54u + 24u);
    // Byte 10 is the low byte of the little-endian data offset in the bitmap file header.
    EXPECT_EQ(written[10], 54);
    rw_picture_free(rgb);
    // A palette picture reads back through the bitmap reader.
    RwPicture* palette = palette_picture();
    palette->bits = 8;
    ASSERT_EQ(picture_write_bmp(palette, dir.file("pal.bmp").c_str()), 0);
    const auto back = bmp_read(dir.file("pal.bmp").c_str());
    ASSERT_TRUE(back.has_value());
    // The picture has 4 colours, but an 8-bit file reads back with a full table of 256. Pixels
    // therefore take two characters.
    EXPECT_EQ(header_field(*back, 2), 256);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(index_at(*back, i % 3, i / 3), palette->pixels[i]);
    // Text 4 is colour 3, and substr(2) skips its two code characters. The colour 30, 60, 90 is
    // 1e3c5a in hexadecimal, so red and blue were not swapped on the way out and back.
    EXPECT_EQ(back->texts.at(1 + 3).substr(2), " c #1e3c5a");
    // The directory does not exist, so the file cannot be created, which is reported as 1.
    EXPECT_EQ(picture_write_bmp(palette, dir.file("no/such/dir/x.bmp").c_str()), 1);
    rw_picture_free(palette);
}

class PictureFormTest : public rw_test::RwTest {};

TEST_F(PictureFormTest, TwoWidgetsShowingOneFileLoadItOnce) {
    ost_test::TempDir dir;
    GifShape s;
    s.pixels = {0, 1, 1, 0};
    const std::string file = dir.write("logo.gif", rw_test::gif_bytes(s));
    ost_test::ScreenBuilder b("rep", 10, 40);
    // Dynamic labels: widgets that show a picture.
    b.field("one", 1, 0, 10).widget(1);
    b.field("two", 3, 0, 10).widget(1);
    b.field("none", 5, 0, 10).widget(1);
    ost_test::ScreenPtr screen = b.build();
    // A report screen: its report extension keeps the loaded pictures.
    ASSERT_NE(rw_screen_ext_make(screen.get()), nullptr);
    ScreenObject* one = &scr_field_by_name("one", screen.get())->header;
    ScreenObject* two = &scr_field_by_name("two", screen.get())->header;
    ScreenObject* none = &scr_field_by_name("none", screen.get())->header;
    // Attribute 28 carries the name of the picture file that picture_load_for_widget looks up.
    // Both widgets get the same path, which is what lets them share one load.
    ASSERT_EQ(addin_attr_set(one, 28, 0, file.c_str()), 0);
    ASSERT_EQ(addin_attr_set(two, 28, 0, file.c_str()), 0);
    ASSERT_EQ(addin_attr_set(none, 28, 0, dir.file("missing.gif").c_str()), 0);
    char* name = nullptr;
    // The call also hands back the name, which the caller frees with rw_free. This is done after
    // the failed load further down as well.
    RwPicture* first = picture_load_for_widget(one, &name);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(name, file.c_str());
    rw_free(name);
    RwPicture* second = picture_load_for_widget(two, &name);
    ASSERT_NE(second, nullptr);
    rw_free(name);
    EXPECT_NE(first, second);   // each item owns its copy
    // The second call was served from the screen's list, so the file was read once although two
    // pictures were returned.
    EXPECT_EQ(picture_list_loads(screen.get()), 1);
    EXPECT_EQ(second->width, 2);
    // 2 by 2 pixels of 3 bytes make the 12 bytes compared.
    EXPECT_EQ(std::vector<uint8_t>(first->pixels, first->pixels + 12),
              std::vector<uint8_t>(second->pixels, second->pixels + 12));
    // A picture that cannot be loaded is tried again each time.
    EXPECT_EQ(picture_load_for_widget(none, &name), nullptr);
    rw_free(name);
    // The failed load leaves the count as it was.
    EXPECT_EQ(picture_list_loads(screen.get()), 1);
    rw_picture_free(first);
    rw_picture_free(second);
    // The copies were freed just before, and the list still has its own picture to release.
    // Afterwards the count starts from 0 again.
    picture_list_free(screen.get());
    EXPECT_EQ(picture_list_loads(screen.get()), 0);
}

TEST_F(PictureFormTest, PictureWidgetsOfAGraphicalReportBecomePictureItems) {
    ost_test::TempDir dir;
    GifShape s;
    s.width = 3;
    s.height = 1;
    s.pixels = {1, 0, 1};
    const std::string file = dir.write("mark.gif", rw_test::gif_bytes(s));
    ost_test::ScreenBuilder b("rep", 10, 40);
    b.layout_mode(1);
    b.label(1, 0, "logo");
    // The attribute goes to the label added just before it. The third label gets none and must
    // stay a text item.
    b.addin(28, file);
    b.label(2, 0, "again");
    b.addin(28, file);
    b.label(3, 0, "text");
    ost_test::ScreenPtr screen = b.build();
    ASSERT_NE(rw_screen_ext_make(screen.get()), nullptr);
    const std::vector<ReportItem> items = rw_items_read(screen.get(), nullptr, nullptr, 0);
    ASSERT_EQ(items.size(), 3u);
    int pictures = 0;
    for (int i = 0; i < 3; ++i) {
        // Items are told apart by their flags and counted, so the test does not depend on the
        // order in which rw_items_read returns them.
        OutputItem* out = rw_item_output(items, i, 40);
        ASSERT_NE(out, nullptr);
        if (out->flags & RW_ITEM_PICTURE) {
            ++pictures;
            const auto* payload = static_cast<const RwPicturePayload*>(out->payload);
            EXPECT_STREQ(payload->name, file.c_str());
            ASSERT_NE(payload->picture, nullptr);
            uint8_t rgb[3] = {};
            // The first pixel of the GIF has index 1, so the green part must be that of global
            // colour 1. This shows that the item carries the real pixels and not just the name.
            ASSERT_EQ(rw_picture_pixel(payload->picture, 0, 0, rgb), 0);
            EXPECT_EQ(rgb[1], rw_test::global_colour(1, 1));
        } else {
            EXPECT_EQ(out->flags, RW_ITEM_TEXT);
        }
        // First the item's contents, then the item's own block; the other way round would read
        // freed memory.
        rw_item_free(out);
        rw_free(out);
    }
    EXPECT_EQ(pictures, 2);
    EXPECT_EQ(picture_list_loads(screen.get()), 1);
    picture_list_free(screen.get());
}

// A screen without a report extension has no graph list: each widget's
// picture is read from its file and nothing is kept. Pictures kept in a
// report screen's list go when the screen is freed (the leak checker at the
// program's end finds them otherwise).
TEST_F(PictureFormTest, LoadedPicturesLiveInTheReportExtensionOfTheScreen) {
    ost_test::TempDir dir;
    GifShape s;
    s.pixels = {0, 1, 1, 0};
    const std::string file = dir.write("logo.gif", rw_test::gif_bytes(s));
    for (const bool report : {false, true}) {
        SCOPED_TRACE(report ? "report extension" : "no report extension");
        ost_test::ScreenBuilder b("rep", 10, 40);
        b.field("one", 1, 0, 10).widget(1);
        b.field("two", 3, 0, 10).widget(1);
        // The screen belongs to this pass of the loop and is released at its end, so the two cases
        // share no pictures.
        ost_test::ScreenPtr screen = b.build();
        if (report) {
            ASSERT_NE(rw_screen_ext_make(screen.get()), nullptr);
        }
        for (const char* widget : {"one", "two"}) {
            ScreenObject* object = &scr_field_by_name(widget, screen.get())->header;
            ASSERT_EQ(addin_attr_set(object, 28, 0, file.c_str()), 0);
            char* name = nullptr;
            RwPicture* picture = picture_load_for_widget(object, &name);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->width, 2);
            rw_free(name);
            rw_picture_free(picture);
        }
        // Without the extension both loads succeed but nothing is recorded, so the count is 0.
        // With it the second widget reuses the first one's picture.
        EXPECT_EQ(picture_list_loads(screen.get()), report ? 1 : 0);
        // Gives the place where the list's first entry is kept, or null when the screen has no
        // report extension. After a load that first entry must exist and bear the file's name.
        RwGraphEntry** list = rw_screen_graph_list(screen.get());
        ASSERT_EQ(list != nullptr, report);
        if (report) {
            ASSERT_NE(*list, nullptr);
            EXPECT_STREQ((*list)->name, file.c_str());
        }
        // The screen goes with its pictures, not freed here.
    }
}

}  // namespace
