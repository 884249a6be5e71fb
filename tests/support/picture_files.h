// Small picture files for the picture tests: GIF and Windows bitmap images
// built byte by byte, so that each case can bend one field. GifShape makes a
// one-image GIF of literal codes; GifFile puts together any sequence of
// blocks, with LZW codes given one by one (gif_lzw_codes packs them at the
// widths a decoder reads them).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/littleendian.h"

namespace rw_test {

// Colour i of a GIF's global table and of its local table.
inline uint8_t global_colour(int i, int component) { return static_cast<uint8_t>((i * (3 + 2 * component)) & 0xff); }
inline uint8_t local_colour(int i, int component) { return static_cast<uint8_t>(255 - i - 16 * component); }

struct GifShape {
    int width = 2;
    int height = 2;
    int global_colours = 2;   // a power of two from 2 to 256, or 0 for no table
    int local_colours = 0;    // 0: no local table
    bool interlaced = false;
    int min_code_size = 2;    // as written; the data is coded with at least 2
    std::vector<int> pixels;  // in stream order
    bool extension = true;    // a graphic control extension before the image
};

inline int table_bits(int colours) {
    int bits = 0;
    while ((2 << bits) < colours) ++bits;
    return bits;
}

// Codes packed least significant bit first at the width a decoder reads each:
// minimum size + 1 after a clear code, one more each time the next free code
// reaches the width's limit (at most 12).
inline std::vector<uint8_t> gif_lzw_codes(int min_size, const std::vector<int>& codes) {
    const int clear = 1 << min_size;
    int width = min_size + 1;
    int next = clear + 2;
    bool previous = false;
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (int c : codes) {
        bits |= static_cast<uint32_t>(c) << count;
        count += width;
        while (count >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
        if (c == clear) {
            width = min_size + 1;
            next = clear + 2;
            previous = false;
        } else if (c != clear + 1) {
            if (previous && next < 4096) {
                ++next;
                if (next == (1 << width) && width < 12) ++width;
            }
            previous = true;
        }
    }
    if (count > 0) bytes.push_back(static_cast<uint8_t>(bits));
    return bytes;
}

// Literal codes only, a clear code before the table would widen the codes.
inline std::vector<uint8_t> gif_lzw_data(int min_size, const std::vector<int>& pixels) {
    const int clear = 1 << min_size;
    std::vector<int> codes{clear};
    int since_clear = 0;
    for (int p : pixels) {
        if (since_clear == clear - 2) {
            codes.push_back(clear);
            since_clear = 0;
        }
        codes.push_back(p);
        ++since_clear;
    }
    codes.push_back(clear + 1);
    return gif_lzw_codes(min_size, codes);
}

// Sub-blocks of at most 255 bytes and the empty one.
inline void put_sub_blocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = data.size() - at < 255 ? data.size() - at : 255;
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
}

inline std::vector<uint8_t> gif_bytes(const GifShape& s) {
    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    le_append_u16(out, s.width);
    le_append_u16(out, s.height);
    out.push_back(static_cast<uint8_t>(s.global_colours > 0 ? 0x80 | table_bits(s.global_colours) : 0));
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < s.global_colours; ++i) {
        for (int c = 0; c < 3; ++c) out.push_back(global_colour(i, c));
    }
    if (s.extension) out.insert(out.end(), {0x21, 0xf9, 4, 1, 0, 0, 0, 0});
    out.push_back(0x2c);
    le_append_u16(out, 0);
    le_append_u16(out, 0);
    le_append_u16(out, s.width);
    le_append_u16(out, s.height);
    int flags = s.interlaced ? 0x40 : 0;
    if (s.local_colours > 0) flags |= 0x80 | table_bits(s.local_colours);
    out.push_back(static_cast<uint8_t>(flags));
    for (int i = 0; i < s.local_colours; ++i) {
        for (int c = 0; c < 3; ++c) out.push_back(local_colour(i, c));
    }
    out.push_back(static_cast<uint8_t>(s.min_code_size));
    const int coded = s.min_code_size < 2 ? 2 : (s.min_code_size > 11 ? 11 : s.min_code_size);
    put_sub_blocks(out, gif_lzw_data(coded, s.pixels));
    out.push_back(0x3b);
    return out;
}

struct BmpShape {
    int width = 3;
    int height = 2;
    int bits = 1;
    int header_size = 40;        // 12, 40 or 64
    int compression = 0;
    int data_offset = -1;        // -1: right after the palette
    std::vector<int> pixels;     // top row first, palette indices; none: no rows are written
};

// Palette entry i: blue, green, red as (i * 40, i * 20, i * 10) & 0xff.
inline std::vector<uint8_t> bmp_bytes(const BmpShape& s) {
    const int entries = s.bits <= 8 ? 1 << s.bits : 0;
    const int entry_size = s.header_size == 12 ? 3 : 4;
    const int palette_end = 14 + s.header_size + entries * entry_size;
    const int offset = s.data_offset >= 0 ? s.data_offset : palette_end;
    std::vector<uint8_t> out{'B', 'M'};
    le_append_u32(out, 0);
    le_append_u32(out, 0);
    le_append_u32(out, static_cast<uint32_t>(offset));
    le_append_u32(out, static_cast<uint32_t>(s.header_size));
    if (s.header_size == 12) {
        le_append_u16(out, s.width);
        le_append_u16(out, s.height);
        le_append_u16(out, 1);
        le_append_u16(out, s.bits);
    } else {
        le_append_u32(out, static_cast<uint32_t>(s.width));
        le_append_u32(out, static_cast<uint32_t>(s.height));
        le_append_u16(out, 1);
        le_append_u16(out, s.bits);
        le_append_u32(out, static_cast<uint32_t>(s.compression));
        out.resize(14 + static_cast<size_t>(s.header_size), 0);
    }
    for (int i = 0; i < entries; ++i) {
        out.push_back(static_cast<uint8_t>(i * 40));
        out.push_back(static_cast<uint8_t>(i * 20));
        out.push_back(static_cast<uint8_t>(i * 10));
        if (entry_size == 4) out.push_back(0);
    }
    out.resize(static_cast<size_t>(offset > palette_end ? offset : static_cast<int>(out.size())), 0);
    const size_t row_bytes = ((static_cast<size_t>(s.width) * static_cast<size_t>(s.bits) + 7) / 8 + 3) / 4 * 4;
    for (int y = s.pixels.empty() ? -1 : s.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(row_bytes, 0);
        for (int x = 0; x < s.width && s.bits <= 8; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x);
            const int index = at < s.pixels.size() ? s.pixels[at] : 0;
            const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(s.bits);
            row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (index << (8 - s.bits - static_cast<int>(bit % 8))));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    const size_t size = out.size();
    for (int b = 0; b < 4; ++b) out[2 + static_cast<size_t>(b)] = static_cast<uint8_t>(size >> (8 * b));
    return out;
}

// A GIF file put together block by block.
struct GifFile {
    std::vector<uint8_t> bytes;
    // The header with a global table of that many colours (0: none); colour i
    // is global_colour(i, ...).
    GifFile(int width, int height, int colours) {
        bytes = {'G', 'I', 'F', '8', '9', 'a'};
        le_append_u16(bytes, width);
        le_append_u16(bytes, height);
        bytes.push_back(static_cast<uint8_t>(colours > 0 ? 0x80 | table_bits(colours) : 0));
        bytes.push_back(0);
        bytes.push_back(0);
        for (int i = 0; i < colours; ++i) {
            for (int c = 0; c < 3; ++c) bytes.push_back(global_colour(i, c));
        }
    }
    // A graphic control extension: delay in hundredths, a transparent index or -1.
    GifFile& control(int delay, int transparent = -1) {
        bytes.insert(bytes.end(), {0x21, 0xf9, 4, static_cast<uint8_t>(transparent >= 0 ? 1 : 0)});
        le_append_u16(bytes, delay);
        bytes.push_back(static_cast<uint8_t>(transparent >= 0 ? transparent : 0));
        bytes.push_back(0);
        return *this;
    }
    // The looping application extension.
    GifFile& loops(int count) {
        bytes.insert(bytes.end(), {0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
        le_append_u16(bytes, count);
        bytes.push_back(0);
        return *this;
    }
    // An image with its codes (the clear code first is the caller's); a local
    // table of that many colours (local_colour) when above 0.
    GifFile& image(int left, int top, int width, int height, int min_size, const std::vector<int>& codes,
                   bool interlaced = false, int local_colours = 0) {
        descriptor(left, top, width, height, min_size, interlaced, local_colours);
        put_sub_blocks(bytes, gif_lzw_codes(min_size < 2 ? 2 : (min_size > 11 ? 11 : min_size), codes));
        return *this;
    }
    // An image of literal pixels, in stream order.
    GifFile& pixels(int left, int top, int width, int height, int min_size, const std::vector<int>& indices,
                    bool interlaced = false, int local_colours = 0) {
        descriptor(left, top, width, height, min_size, interlaced, local_colours);
        put_sub_blocks(bytes, gif_lzw_data(min_size < 2 ? 2 : (min_size > 11 ? 11 : min_size), indices));
        return *this;
    }
    // An image descriptor, its local table and its minimum code size.
    void descriptor(int left, int top, int width, int height, int min_size, bool interlaced, int local_colours) {
        bytes.push_back(0x2c);
        le_append_u16(bytes, left);
        le_append_u16(bytes, top);
        le_append_u16(bytes, width);
        le_append_u16(bytes, height);
        int flags = interlaced ? 0x40 : 0;
        if (local_colours > 0) flags |= 0x80 | table_bits(local_colours);
        bytes.push_back(static_cast<uint8_t>(flags));
        for (int i = 0; i < local_colours; ++i) {
            for (int c = 0; c < 3; ++c) bytes.push_back(local_colour(i, c));
        }
        bytes.push_back(static_cast<uint8_t>(min_size));
    }
    std::vector<uint8_t> end() const {
        std::vector<uint8_t> out = bytes;
        out.push_back(0x3b);
        return out;
    }
};

}  // namespace rw_test
