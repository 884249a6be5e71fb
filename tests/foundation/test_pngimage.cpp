// PNG pictures read into the plain image record: a background chunk is
// composited against and reported with the low bytes of its values, a gamma
// chunk is corrected for a 2.2 screen, damaged files give no image, and the
// path may begin with "$SMBASE".
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/pngimage.h"
#include "support/tempdir.h"
#include "test_os_env.h"

namespace {

using ost_test::ScopedBase;
using ost_test::TempDir;

struct Background {
    uint16_t red, green, blue;
};

// Writes a one-row PNG through libpng with the chunks asked for.
void write_png(const std::string& path, int colour_type, int depth, const std::vector<uint8_t>& row, int width,
               std::optional<Background> background, double gamma) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), 1, depth, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (background) {
        png_color_16 b{};
        b.red = background->red;
        b.green = background->green;
        b.blue = background->blue;
        b.gray = background->red;
        png_set_bKGD(png, info, &b);
    }
    if (gamma > 0) png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(PngImage, ABackgroundChunkIsCompositedAgainstAndReported) {
    TempDir dir;
    // An opaque red pixel, then a fully transparent one.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 200, 0, 0};
    write_png(dir.file("bkgd.png"), PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba, 2, Background{10, 20, 30}, 0);
    write_png(dir.file("plain.png"), PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba, 2, std::nullopt, 0);
    // 16-bit samples: the record keeps the low byte of each background value.
    const std::vector<uint8_t> rgb16 = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    write_png(dir.file("deep.png"), PNG_COLOR_TYPE_RGB, 16, rgb16, 1, Background{0x0A0B, 0x0C0D, 0x0E0F}, 0);

    PngImage* image = png_image_read(dir.file("bkgd.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->has_background, 1);
    EXPECT_EQ(std::vector<uint8_t>(image->background, image->background + 3), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(image->channels, 3) << "the alpha went into the composite";
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 6), (std::vector<uint8_t>{255, 0, 0, 10, 20, 30}));
    png_image_free(image);

    image = png_image_read(dir.file("plain.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->has_background, 0);
    EXPECT_EQ(image->channels, 4);
    EXPECT_EQ(image->pixels[7], 0) << "the alpha is kept";
    png_image_free(image);

    image = png_image_read(dir.file("deep.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->has_background, 1);
    EXPECT_EQ(std::vector<uint8_t>(image->background, image->background + 3),
              (std::vector<uint8_t>{0x0B, 0x0D, 0x0F}));
    EXPECT_EQ(image->channels, 3);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 3), (std::vector<uint8_t>{0x12, 0x56, 0x9A}));
    png_image_free(image);
}

TEST(PngImage, TheFilesGammaIsCorrectedForATwoPointTwoScreen) {
    TempDir dir;
    const std::vector<uint8_t> grey = {128};
    struct Case {
        const char* what;
        double gamma;  // 0: no chunk
        int want;
    };
    // A file gamma of 1.0 (linear samples) is raised to 1/2.2: 128 shows as 186.
    const Case cases[] = {{"no chunk", 0, 128}, {"1/2.2", 1 / 2.2, 128}, {"linear", 1.0, 186}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_png(dir.file("g.png"), PNG_COLOR_TYPE_GRAY, 8, grey, 1, std::nullopt, c.gamma);
        PngImage* image = png_image_read(dir.file("g.png").c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->channels, 3);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(image->pixels[k], c.want, 1) << k;
        png_image_free(image);
    }
}

TEST(PngImage, ADamagedFileGivesNoImageAndTheBaseIsExpanded) {
    TempDir dir;
    write_png(dir.file("whole.png"), PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, 2, std::nullopt, 0);
    std::FILE* in = std::fopen(dir.file("whole.png").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    ASSERT_GT(bytes.size(), 40u);
    // Cut inside the header, inside the image data, and with a damaged header checksum.
    std::vector<uint8_t> bad_crc = bytes;
    bad_crc[29] ^= 0xFF;
    const std::vector<std::vector<uint8_t>> damaged = {
        {bytes.begin(), bytes.begin() + 20}, {bytes.begin(), bytes.end() - 20}, bad_crc};
    for (size_t k = 0; k < damaged.size(); ++k) {
        SCOPED_TRACE(k);
        std::FILE* out = std::fopen(dir.file("bad.png").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(damaged[k].data(), 1, damaged[k].size(), out);
        std::fclose(out);
        EXPECT_EQ(png_image_read(dir.file("bad.png").c_str()), nullptr);
    }
    ScopedBase base(dir.path().c_str());
    PngImage* image = png_image_read("$SMBASE/whole.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    png_image_free(image);
    png_image_free(static_cast<PngImage*>(nullptr));
}

// Appends a chunk of that type and data, with its checksum.
void put_chunk(std::vector<uint8_t>* file, const char* type, const std::vector<uint8_t>& data) {
    auto put32 = [file](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) file->push_back(static_cast<uint8_t>(v >> shift));
    };
    put32(static_cast<uint32_t>(data.size()));
    const size_t at = file->size();
    file->insert(file->end(), type, type + 4);
    file->insert(file->end(), data.begin(), data.end());
    put32(static_cast<uint32_t>(crc32(0, file->data() + at, static_cast<uInt>(file->size() - at))));
}

// A non-interlaced 8-bit PNG of that size and colour type whose image data
// is the given rows, deflated.
std::vector<uint8_t> png_bytes(uint32_t width, uint32_t height, uint8_t colour_type, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> file = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<uint8_t>(v >> shift));
    }
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
    put_chunk(&file, "IHDR", ihdr);
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    EXPECT_EQ(compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    packed.resize(packed_size);
    put_chunk(&file, "IDAT", packed);
    put_chunk(&file, "IEND", {});
    return file;
}

long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(PngImage, AHeaderClaimingMoreThanItsFileCanHoldAllocatesNoRows) {
    TempDir dir;
    // 20000 x 20000 red, green, blue and alpha (1.6 GB of rows) over a few
    // bytes of image data.
    const std::vector<uint8_t> claimed = png_bytes(20000, 20000, PNG_COLOR_TYPE_RGB_ALPHA, std::vector<uint8_t>(64));
    ASSERT_LT(claimed.size(), 200u);
    // A flat grey picture of 2000 x 2000 deflates about a thousand to one,
    // near the most deflate gives: it is read whole.
    const std::vector<uint8_t> flat = png_bytes(2000, 2000, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(2000 * 2001));
    for (const auto& [name, bytes] : {std::pair{"claimed.png", &claimed}, std::pair{"flat.png", &flat}}) {
        std::FILE* out = std::fopen(dir.file(name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes->data(), 1, bytes->size(), out);
        std::fclose(out);
    }
    const long before = peak_kib();
    EXPECT_EQ(png_image_read(dir.file("claimed.png").c_str()), nullptr);
    EXPECT_LT(peak_kib() - before, 256 * 1024) << "the claimed rows were allocated";

    PngImage* image = png_image_read(dir.file("flat.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2000u);
    EXPECT_EQ(image->height, 2000u);
    EXPECT_EQ(image->pixels[3 * 2000 * 2000 - 1], 0);
    png_image_free(image);
}

// A chunk that claims more than the file holds is refused before anything is
// read for it: libpng would allocate the claimed length of a text chunk (1.8
// GB here; the cap it is given only makes it warn) before finding the file
// too short.
TEST(PngImage, AChunkClaimingMoreThanItsFileHoldsIsRefusedUnallocated) {
    TempDir dir;
    const std::vector<uint8_t> picture = png_bytes(8, 1, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(9));
    // The signature and the header chunk, then the claiming chunk.
    const std::vector<uint8_t> head(picture.begin(), picture.begin() + 33);
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;
    };
    const Case cases[] = {
        {"the chunk's header is the file's last bytes", {0x6c, 0x00, 0x00, 0x00, 't', 'E', 'X', 't'}},
        {"the header and a few bytes of text", {0x6c, 0x00, 0x00, 0x00, 't', 'E', 'X', 't', 'C', 'o', 'm'}},
        {"the header and room for its checksum", {0x6c, 0x00, 0x00, 0x00, 't', 'E', 'X', 't', 'C', 'o', 'm', 0, 0, 0}},
        {"a length cut short", {0x6c, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = head;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        std::FILE* out = std::fopen(dir.file("text.png").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        const long before = peak_kib();
        EXPECT_EQ(png_image_read(dir.file("text.png").c_str()), nullptr);
        EXPECT_LT(peak_kib() - before, 256 * 1024) << "the claimed chunk was allocated";
    }
    // The whole picture is read.
    std::FILE* out = std::fopen(dir.file("whole.png").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(picture.data(), 1, picture.size(), out);
    std::fclose(out);
    PngImage* image = png_image_read(dir.file("whole.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8u);
    png_image_free(image);
}


}  // namespace

namespace {

// A picture of its colour type and depth, written through libpng from packed
// rows, with a palette, a transparency chunk and interlacing when asked.
struct PictureFile {
    int colour_type;
    int depth;
    uint32_t width, height;
    std::vector<std::vector<uint8_t>> rows;  // as the file packs them
    std::vector<png_color> palette;
    std::vector<uint8_t> palette_alpha;      // tRNS of a palette
    std::optional<png_color_16> transparent; // tRNS of grey or red, green, blue
    bool interlaced = false;
};

void write_picture(const std::string& path, const PictureFile& picture) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, picture.depth, picture.colour_type,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (!picture.palette_alpha.empty())
        png_set_tRNS(png, info, picture.palette_alpha.data(), static_cast<int>(picture.palette_alpha.size()), nullptr);
    if (picture.transparent) {
        png_color_16 colour = *picture.transparent;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const auto& row : picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

png_color_16 grey_of(uint16_t grey) {
    png_color_16 c{};
    c.gray = grey;
    return c;
}

png_color_16 rgb_of(uint16_t red, uint16_t green, uint16_t blue) {
    png_color_16 c{};
    c.red = red;
    c.green = green;
    c.blue = blue;
    return c;
}

// Every colour type and depth comes back as 8-bit red, green, blue rows,
// with alpha exactly when the file has alpha or a transparency chunk; rows
// top first.
TEST(PngImage, EveryColourTypeComesBackAsEightBitRedGreenBlue) {
    struct Case {
        const char* what;
        PictureFile picture;
        int channels;
        std::vector<uint8_t> pixels;
    };
    const std::vector<png_color> two = {{10, 20, 30}, {40, 50, 60}};
    const std::vector<Case> cases = {
        {"rgb 8", {PNG_COLOR_TYPE_RGB, 8, 2, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, {}, {}, {}}, 3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"rgba 8",
         {PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, 1, {{1, 2, 3, 4, 5, 6, 7, 8}}, {}, {}, {}}, 4, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"palette", {PNG_COLOR_TYPE_PALETTE, 8, 2, 2, {{0, 1}, {1, 0}}, two, {}, {}}, 3,
         {10, 20, 30, 40, 50, 60, 40, 50, 60, 10, 20, 30}},
        {"palette with transparency", {PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {{0, 1}}, two, {128}, {}}, 4,
         {10, 20, 30, 128, 40, 50, 60, 255}},
        {"palette of 2 bits", {PNG_COLOR_TYPE_PALETTE, 2, 2, 2, {{0x10}, {0x40}}, two, {}, {}}, 3,
         {10, 20, 30, 40, 50, 60, 40, 50, 60, 10, 20, 30}},
        {"grey 8", {PNG_COLOR_TYPE_GRAY, 8, 2, 1, {{0, 100}}, {}, {}, {}}, 3, {0, 0, 0, 100, 100, 100}},
        {"grey 16", {PNG_COLOR_TYPE_GRAY, 16, 2, 1, {{0x12, 0x34, 0xAB, 0xCD}}, {}, {}, {}}, 3,
         {0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB}},
        {"grey 1", {PNG_COLOR_TYPE_GRAY, 1, 2, 2, {{0x80}, {0x40}}, {}, {}, {}}, 3,
         {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
        {"grey 4", {PNG_COLOR_TYPE_GRAY, 4, 2, 1, {{0x3F}}, {}, {}, {}}, 3, {51, 51, 51, 255, 255, 255}},
        {"grey with alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, 1, {{10, 255, 20, 0}}, {}, {}, {}}, 4,
         {10, 10, 10, 255, 20, 20, 20, 0}},
        {"grey with alpha 16",
         {PNG_COLOR_TYPE_GRAY_ALPHA, 16, 1, 1, {{0x80, 0x01, 0x40, 0x02}}, {}, {}, {}}, 4, {0x80, 0x80, 0x80, 0x40}},
        {"rgb 16", {PNG_COLOR_TYPE_RGB, 16, 1, 1, {{1, 2, 3, 4, 5, 6}}, {}, {}, {}}, 3, {1, 3, 5}},
        {"grey with a transparent value", {PNG_COLOR_TYPE_GRAY, 8, 2, 1, {{0, 100}}, {}, {}, grey_of(100)}, 4,
         {0, 0, 0, 255, 100, 100, 100, 0}},
        {"rgb with a transparent colour",
         {PNG_COLOR_TYPE_RGB, 8, 2, 1, {{1, 2, 3, 4, 5, 6}}, {}, {}, rgb_of(4, 5, 6)}, 4,
         {1, 2, 3, 255, 4, 5, 6, 0}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_picture(dir.file("case.png"), c.picture);
        PngImage* image = png_image_read(dir.file("case.png").c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.picture.width);
        EXPECT_EQ(image->height, c.picture.height);
        EXPECT_EQ(image->channels, c.channels);
        EXPECT_EQ(image->has_background, 0);
        const size_t size = static_cast<size_t>(image->width) * image->height * static_cast<size_t>(image->channels);
        EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + size), c.pixels);
        png_image_free(image);
    }
}

// An interlaced picture comes back with the same rows as the plain one, and
// libpng has nothing to say about it on standard error.
TEST(PngImage, AnInterlacedPictureGivesTheSameRows) {
    PictureFile picture{PNG_COLOR_TYPE_RGB, 8, 9, 7, {}, {}, {}, {}};
    std::vector<uint8_t> expected;
    for (uint32_t y = 0; y < picture.height; ++y) {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < picture.width * 3; ++x) row.push_back(static_cast<uint8_t>(y * 31 + x * 7));
        expected.insert(expected.end(), row.begin(), row.end());
        picture.rows.push_back(row);
    }
    picture.interlaced = true;
    TempDir dir;
    write_picture(dir.file("adam7.png"), picture);
    testing::internal::CaptureStderr();
    PngImage* image = png_image_read(dir.file("adam7.png").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->channels, 3);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + expected.size()), expected);
    png_image_free(image);
}

// What is not a PNG file gives no image without a word from libpng; a
// damaged PNG gives none with libpng's text on standard error.
TEST(PngImage, ANonPictureIsRefusedQuietlyAndADamagedOneWithLibpngsText) {
    TempDir dir;
    write_picture(dir.file("good.png"), {PNG_COLOR_TYPE_GRAY, 8, 2, 1, {{0, 100}}, {}, {}, {}});
    std::FILE* in = std::fopen(dir.file("good.png").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<uint8_t> good(4096);
    good.resize(std::fread(good.data(), 1, good.size(), in));
    std::fclose(in);
    std::vector<uint8_t> bad_signature = good;
    bad_signature[1] = 'Q';
    std::vector<uint8_t> bad_header = good;
    bad_header[16 + 8] = 3;  // bit depth 3
    std::vector<uint8_t> zero_width = good;
    zero_width[16] = zero_width[17] = zero_width[18] = zero_width[19] = 0;
    const uint32_t sum = static_cast<uint32_t>(crc32(0, zero_width.data() + 12, 17));  // the header's checksum
    for (int k = 0; k < 4; ++k) zero_width[29 + k] = static_cast<uint8_t>(sum >> (24 - 8 * k));
    std::vector<uint8_t> claiming(good.begin(), good.begin() + 33);  // the signature and the header chunk
    claiming.insert(claiming.end(), {0x6c, 0x00, 0x00, 0x00, 't', 'E', 'X', 't', 'C', 'o', 'm'});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool libpng_speaks;
    };
    const std::vector<Case> cases = {
        {"empty file", {}, false},
        {"signature cut short", {137, 80, 78}, false},
        {"a wrong signature", bad_signature, false},
        {"a bad header checksum", bad_header, true},
        {"the signature alone", {good.begin(), good.begin() + 8}, true},
        {"a zero width", zero_width, true},
        {"the end chunk cut short", {good.begin(), good.end() - 5}, true},
        {"a chunk claiming more than the file", claiming, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::FILE* out = std::fopen(dir.file("bad.png").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
        std::fclose(out);
        testing::internal::CaptureStderr();
        EXPECT_EQ(png_image_read(dir.file("bad.png").c_str()), nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!said.empty(), c.libpng_speaks) << said;
    }
    EXPECT_EQ(png_image_read(dir.file("missing.png").c_str()), nullptr);
}

}  // namespace
