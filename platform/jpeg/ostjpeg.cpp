// ostjpeg: JPEG files into packed device-independent bitmaps, for the
// presentation driver's picture reader.
//
//   ReadFileIntoDIB(path)          a 24-bit bottom-up bitmap (a 40-byte
//                                  header, then rows of blue, green, red,
//                                  each padded to 4 bytes) in a new movable
//                                  global block; its pointer, or null
//   ReduceDIB(dib, colours, flag)  an 8-bit bitmap of at most that many
//                                  colours (at least 8) in a new block; its
//                                  pointer, or null. The colours are a cube
//                                  of equal steps per channel (6 x 6 x 6 for
//                                  256), each pixel taking the nearest; the
//                                  flag is not used.
//
// libjpeg's errors return through setjmp to the call that met them, which
// answers null: no error ends the process, and nothing is printed.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// The layer's header comes first: libjpeg defines TRUE and FALSE only when
// they are not macros already, and the layer's are constants.
#include "winsys/win32.h"

#include <jpeglib.h>

#include "platform/jpeg/jpegerror.h"
#include "platform/littleendian.h"

namespace {

constexpr uint32_t kHeaderSize = 40;

// The bytes of a header and rows of row_bytes each, or 0 when that many
// would not fit in a size (no block of that size can be had).
size_t bitmap_bytes(size_t header, size_t row_bytes, size_t rows) {
    if (row_bytes != 0 && rows > (SIZE_MAX - header) / row_bytes) return 0;
    return header + row_bytes * rows;
}

// The header's image-size word: the rows' size, or 0 (allowed for
// uncompressed rows) when it does not fit in 32 bits.
uint32_t image_size_word(size_t bytes) { return bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0; }


void put_header(uint8_t* h, uint32_t width, uint32_t height, int bits, uint32_t image_size, uint32_t colours) {
    le_put_u32(h, 0, kHeaderSize);
    le_put_u32(h + 4, 0, width);
    le_put_u32(h + 8, 0, height);
    h[12] = 1;
    h[14] = static_cast<uint8_t>(bits);
    le_put_u32(h + 20, 0, image_size);
    le_put_u32(h + 32, 0, colours);
    le_put_u32(h + 36, 0, colours);
}

// The decoding steps; a libjpeg error leaves through jpeg_fail. The rows are
// gathered as they are decoded and stop at the first warning (a file cut
// short or damaged, whose rest libjpeg would fill with grey), so that a header
// claiming a large picture over a few bytes allocates no more than the rows
// its bytes gave. *block is the bitmap's block once made; the rows' runs and
// the block belong to the caller, which frees them after an error (a libjpeg
// error jumps past this function's locals).
void decode(jpeg_decompress_struct* info, const JpegError& error, std::vector<std::vector<uint8_t>>* runs,
            HGLOBAL* block) {
    jpeg_read_header(info, TRUE);
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    const uint32_t width = info->output_width, height = info->output_height;
    // A file's dimensions are at most 65535 each, so they fit the header's
    // signed words; the block is the only limit.
    if (info->output_components != 3 || width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return;
    const size_t row_bytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t bytes = bitmap_bytes(kHeaderSize, row_bytes, height);
    if (bytes == 0) return;
    // Rows in runs of a few at a time, top row first.
    constexpr size_t kRunRows = 64;
    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, width * 3, 1);
    while (info->output_scanline < height) {
        const uint32_t y = info->output_scanline;
        if (jpeg_read_scanlines(info, row, 1) != 1 || error.manager.num_warnings > 0) return;
        if (y % kRunRows == 0) runs->emplace_back(std::min<size_t>(kRunRows, height - y) * row_bytes);
        uint8_t* out = runs->back().data() + (y % kRunRows) * row_bytes;
        for (uint32_t x = 0; x < width; ++x) {
            out[x * 3] = row[0][x * 3 + 2];
            out[x * 3 + 1] = row[0][x * 3 + 1];
            out[x * 3 + 2] = row[0][x * 3];
        }
    }
    jpeg_finish_decompress(info);
    if (error.manager.num_warnings > 0) return;
    *block = GlobalAlloc(GHND, bytes);
    if (*block == nullptr) return;
    auto* dib = static_cast<uint8_t*>(GlobalLock(*block));
    put_header(dib, width, height, 24, image_size_word(bytes - kHeaderSize), 0);
    // The bitmap's rows go bottom-up.
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(dib + kHeaderSize + static_cast<size_t>(height - 1 - y) * row_bytes,
                    (*runs)[y / kRunRows].data() + (y % kRunRows) * row_bytes, row_bytes);
    }
    GlobalUnlock(*block);
}

// The most memory libjpeg may take for a file of that many bytes: a picture
// coded in several scans is held whole as its coefficients (128 bytes a block
// of 8 x 8), and each block costs the file at least a bit; the rest is the
// row buffers of a picture up to 65535 wide.
long memory_for(long file_size) {
    constexpr long kRowBuffers = 64L << 20;
    constexpr long kCoefficientBytesPerFileByte = 8 * 128;
    if (file_size <= 0) return kRowBuffers;
    return file_size > (LONG_MAX - kRowBuffers) / kCoefficientBytesPerFileByte
               ? LONG_MAX
               : kRowBuffers + file_size * kCoefficientBytesPerFileByte;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* ReadFileIntoDIB(const char* path) {
    if (path == nullptr) return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    long file_size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) file_size = std::ftell(file);
    std::rewind(file);
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_error_returning(&error);
    HGLOBAL block = nullptr;
    HGLOBAL* volatile made = &block;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<std::vector<uint8_t>>* volatile runs = &rows;
    bool ok = false;
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&info);
        info.mem->max_memory_to_use = memory_for(file_size);
        jpeg_stdio_src(&info, file);
        decode(&info, error, runs, made);
        ok = *made != nullptr;
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!ok) {
        if (*made != nullptr) GlobalFree(*made);
        return nullptr;
    }
    return GlobalLock(block);
}

__attribute__((visibility("default"))) void* ReduceDIB(void* dib, int colours, int /*flag*/) {
    if (dib == nullptr || colours < 8) return nullptr;
    HGLOBAL source = GlobalHandle(dib);
    if (source == nullptr || GlobalSize(source) < kHeaderSize) return nullptr;
    const auto* in = static_cast<const uint8_t*>(dib);
    const int32_t width = static_cast<int32_t>(le_get_u32(in, 4));
    const int32_t height = static_cast<int32_t>(le_get_u32(in, 8));
    if (le_get_u32(in, 0) != kHeaderSize || in[14] != 24 || le_get_u32(in, 16) != 0 || width <= 0 || height <= 0) return nullptr;
    const size_t in_row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t colours_used = le_get_u32(in, 32);
    const size_t rows_at = kHeaderSize + colours_used * 4;
    if ((GlobalSize(source) - kHeaderSize) / 4 < colours_used ||
        (GlobalSize(source) - rows_at) / in_row < static_cast<size_t>(height)) {
        return nullptr;
    }
    int levels = 2;
    while ((levels + 1) * (levels + 1) * (levels + 1) <= colours && levels < 6) ++levels;
    const uint32_t entries = static_cast<uint32_t>(levels * levels * levels);
    const size_t out_row = (static_cast<size_t>(width) + 3) / 4 * 4;
    const size_t bytes = bitmap_bytes(kHeaderSize + entries * 4, out_row, static_cast<size_t>(height));
    if (bytes == 0) return nullptr;
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (block == nullptr) return nullptr;
    auto* out = static_cast<uint8_t*>(GlobalLock(block));
    put_header(out, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8,
               image_size_word(bytes - kHeaderSize - entries * 4), entries);
    const int step = 255 / (levels - 1);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* e = out + kHeaderSize + i * 4;
        e[2] = static_cast<uint8_t>(static_cast<int>(i) / (levels * levels) * step);   // red
        e[1] = static_cast<uint8_t>(static_cast<int>(i) / levels % levels * step);     // green
        e[0] = static_cast<uint8_t>(static_cast<int>(i) % levels * step);              // blue
    }
    const auto nearest = [&](int value) { return (value * (levels - 1) + 127) / 255; };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = in + rows_at + static_cast<size_t>(y) * in_row;
        uint8_t* to = out + kHeaderSize + entries * 4 + static_cast<size_t>(y) * out_row;
        for (int32_t x = 0; x < width; ++x) {
            const int blue = nearest(from[x * 3]), green = nearest(from[x * 3 + 1]), red = nearest(from[x * 3 + 2]);
            to[x] = static_cast<uint8_t>((red * levels + green) * levels + blue);
        }
    }
    GlobalUnlock(block);
    return GlobalLock(block);
}

}  // extern "C"
