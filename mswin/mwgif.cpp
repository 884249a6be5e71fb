// The driver's GIF reader; see mwgif.h.
#include "mswin/mwgif.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/gifdecode.h"
#include "foundation/osfile.h"
#include "mswin/mwpicture.h"
#include "platform/littleendian.h"

namespace {

MwGifResults g_results;

constexpr int kLongestKeptBlock = 20;     // bytes of an extension block the reader keeps


// The most pixels an image's data can yield: its codes are at least the
// minimum code size plus one bits wide, and a code stands for at most 4096
// pixels (the decoder's stack). A frame whose header claims more pixels than
// this is damaged, whatever memory there is: a few bytes never allocate a
// bitmap of gigabytes.
uint64_t most_pixels_of_data(GifCursor in) {
    int min_code_size = 0;
    if (!in.byte(&min_code_size) || min_code_size < 2) return 0;
    uint64_t data_bytes = 0;
    for (;;) {
        int n = 0;
        const uint8_t* bytes = nullptr;
        if (!in.byte(&n) || n == 0) break;
        if (!in.take(static_cast<size_t>(n), &bytes)) {
            data_bytes += in.size - in.at;  // the file ends inside the block
            break;
        }
        data_bytes += static_cast<uint64_t>(n);
    }
    constexpr uint64_t kLongestString = 4096;
    return data_bytes * 8 / static_cast<uint64_t>(min_code_size + 1) * kLongestString;
}

struct FrameControl {
    bool transparent = false;
    int index = 0;
    int delay_ms = 0;
};

// An extension block's size byte and its bytes, kept when at most 20 long;
// false when the file ends inside it.
bool read_kept_block(GifCursor* in, std::vector<uint8_t>* kept) {
    int n = 0;
    const uint8_t* bytes = nullptr;
    if (!in->byte(&n) || !in->take(static_cast<size_t>(n), &bytes)) return false;
    if (n <= kLongestKeptBlock) {
        kept->assign(bytes, bytes + n);
    } else {
        kept->clear();
    }
    return true;
}

// The extension after its "!": false when it is cut short (or a graphic
// control block lacks its terminator).
bool read_extension(GifCursor* in, FrameControl* control, MwGifResults* results) {
    int label = 0;
    if (!in->byte(&label)) return false;
    std::vector<uint8_t> block;
    if (label == 0xf9) {
        if (!read_kept_block(in, &block)) return false;
        if (block.size() >= 4) {
            control->transparent = (block[0] & 1) != 0;
            if (control->transparent) control->index = block[3];
            control->delay_ms = le_get_u16(block.data(), 1) * 10;
        }
        int terminator = 0;
        return in->byte(&terminator) && terminator == 0;
    }
    if (label == 0xff) {
        if (!read_kept_block(in, &block)) return false;
        if (block.size() < 8 || std::memcmp(block.data(), "NETSCAPE", 8) != 0) {
            // Skipped as every other extension: the file's end ends the picture.
            in->skip_sub_blocks();
            return true;
        }
        for (;;) {
            int n = 0;
            const uint8_t* bytes = nullptr;
            if (!in->byte(&n)) return false;
            if (n == 0) return true;
            if (!in->take(static_cast<size_t>(n), &bytes)) return false;
            if (n <= kLongestKeptBlock && n >= 3 && bytes[0] == 1) results->loop_count = le_get_u16(bytes, 1);
        }
    }
    // Every other extension is skipped; the file's end ends the picture.
    in->skip_sub_blocks();
    return true;
}

// Appends one frame block for the image; false when the image fails.
bool read_image(GifCursor* in, const GifScreen& screen, const FrameControl& control, std::vector<uint8_t>* out) {
    GifImageHeader image;
    if (!gif_image_header_read(in, &image)) return false;
    const std::vector<uint8_t>& table = image.local_colours.empty() ? screen.colours : image.local_colours;
    if (table.empty() || image.width == 0 || image.height == 0) return false;
    // A frame's data must be able to fill it: a header that claims more is
    // damaged, and nothing is allocated.
    if (static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) > most_pixels_of_data(*in)) return false;
    const int colours = static_cast<int>(table.size() / 3);
    const int bits = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    const size_t entries = size_t{1} << bits;
    const size_t row_bytes = ((static_cast<size_t>(bits) * static_cast<size_t>(image.width) + 7) / 8 + 3) / 4 * 4;
    const size_t image_size = row_bytes * static_cast<size_t>(image.height);
    const size_t block_size = MW_FRAME_HEADER_SIZE + MW_DIB_HEADER_SIZE + entries * 4 + image_size;
    // A frame's dimensions are 16-bit words, so no size here overflows; a
    // frame block's size is a 32-bit word of its layout.
    if (block_size > UINT32_MAX) return false;

    const size_t at = out->size();
    try {
        out->resize(at + block_size, 0);
    } catch (const std::bad_alloc&) {
        return false;  // memory ran out: no picture, as for a damaged file
    } catch (const std::length_error&) {
        return false;
    }
    uint8_t* f = out->data() + at;
    std::memcpy(f, MW_FRAME_MAGIC, sizeof MW_FRAME_MAGIC);
    le_put_u32(f + MW_FRAME_TRANSPARENT, 0, control.transparent ? 1 : 0);
    f[MW_FRAME_TRANSPARENT_INDEX] = static_cast<uint8_t>(control.index);
    le_put_u32(f + MW_FRAME_LEFT, 0, static_cast<uint32_t>(image.left));
    le_put_u32(f + MW_FRAME_TOP, 0, static_cast<uint32_t>(image.top));
    le_put_u32(f + MW_FRAME_DELAY, 0, static_cast<uint32_t>(control.delay_ms < 101 ? 100 : control.delay_ms));
    le_put_u32(f + MW_FRAME_BLOCK_SIZE, 0, static_cast<uint32_t>(block_size));
    uint8_t* h = f + MW_FRAME_HEADER_SIZE;
    le_put_u32(h, 0, MW_DIB_HEADER_SIZE);
    le_put_u32(h + 4, 0, static_cast<uint32_t>(image.width));
    le_put_u32(h + 8, 0, static_cast<uint32_t>(image.height));
    le_put_u16(h + 12, 0, 1);
    le_put_u16(h + 14, 0, static_cast<uint32_t>(bits));
    le_put_u32(h + 20, 0, static_cast<uint32_t>(image_size));
    le_put_u32(h + 32, 0, static_cast<uint32_t>(entries));
    le_put_u32(h + 36, 0, static_cast<uint32_t>(colours));
    uint8_t* palette = h + MW_DIB_HEADER_SIZE;
    for (int i = 0; i < colours && static_cast<size_t>(i) < entries; ++i) {
        palette[i * 4] = table[static_cast<size_t>(i) * 3 + 2];
        palette[i * 4 + 1] = table[static_cast<size_t>(i) * 3 + 1];
        palette[i * 4 + 2] = table[static_cast<size_t>(i) * 3];
    }
    const size_t bits_at = at + MW_FRAME_HEADER_SIZE + MW_DIB_HEADER_SIZE + entries * 4;
    const int height = image.height;
    const int width = image.width;
    const int mask = (1 << bits) - 1;
    const GifRowSink place = [&](int row, const uint8_t* indices) {
        // Image row 0 is the bitmap's last row.
        uint8_t* dib_row = out->data() + bits_at + static_cast<size_t>(height - 1 - row) * row_bytes;
        for (int x = 0; x < width; ++x) {
            const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            dib_row[bit / 8] = static_cast<uint8_t>(dib_row[bit / 8] | ((indices[x] & mask) << shift));
        }
    };
    const GifDecodeResult result = gif_image_decode(in, GIF_RULES_DRIVER, width, height, image.interlaced, place);
    return result == GIF_DECODED || result == GIF_FILE_ENDED;
}

}  // namespace

MwGifResults& mw_gif_results() { return g_results; }

void mw_gif_results_clear() { g_results = MwGifResults{}; }

std::vector<uint8_t> mw_gif_decode(const uint8_t* data, size_t size, MwGifResults* results) {
    GifCursor in{data, size};
    GifScreen screen;
    if (!gif_screen_read(&in, &screen)) return {};
    results->width = screen.width;
    results->height = screen.height;
    std::vector<uint8_t> picture;
    int frames = 0;
    for (;;) {
        FrameControl control;
        int block = 0;
        bool image = false;
        while (!image) {
            if (!in.byte(&block) || (block != ',' && block != '!')) break;
            if (block == '!') {
                if (!read_extension(&in, &control, results)) return {};
            } else {
                image = true;
            }
        }
        if (!image) break;
        if (!read_image(&in, screen, control, &picture)) return {};
        ++frames;
    }
    if (frames == 0) return {};
    results->frame_count = frames;
    return picture;
}

HGLOBAL mw_gif_read(const char* path) {
    std::vector<uint8_t> bytes;
    if (!sys_read_whole(path, &bytes)) return nullptr;
    MwGifResults results;
    const std::vector<uint8_t> picture = mw_gif_decode(bytes.data(), bytes.size(), &results);
    if (picture.empty()) return nullptr;
    HGLOBAL block = GlobalAlloc(GHND, picture.size());
    if (block == nullptr) return nullptr;
    std::memcpy(GlobalLock(block), picture.data(), picture.size());
    GlobalUnlock(block);
    g_results = results;
    return block;
}
