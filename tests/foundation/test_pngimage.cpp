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
