// Picture readers; see rwpicread.h.
//
// GIF (87a and 89a), as far as a report picture needs it:
//   offset  size  field
//   0       6     "GIF87a" or "GIF89a" (only "GIF" is checked)
//   6       7     screen descriptor: width, height (16-bit LE), flags, background, aspect
//   13      3*n   global colour table when flags bit 7: n = 2 << (flags & 7)
//   then blocks: 0x21 label sub-blocks (extension, skipped); 0x3B trailer;
//   0x2C image: 9-byte descriptor (left, top, width, height 16-bit LE, flags),
//   a local colour table when flags bit 7, the LZW minimum code size and
//   data sub-blocks (a length byte, then that many bytes; 0 ends them).
// Only the first image is read.
//
// Windows bitmap:
//   0    2   "BM"           10   4   data offset (LE)
//   14   4   header size: 12 core (16-bit width, height, planes, bits),
//            40 or 64 info (32-bit width, height, 16-bit planes, bits, 32-bit compression)
//   then the palette (2^bits entries of 3 bytes core, 4 bytes info: blue, green, red)
//   and at the data offset the rows, bottom row first, each padded to 4 bytes.
#include "report/rwpicread.h"

#include <cstdio>
#include <cstring>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/libscreen.h"
#include "platform/littleendian.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/pngimage.h"
#include "report/rwfiles.h"
#include "report/rwservice.h"
#include "sm_alloc.h"

namespace {

PictureReaderSlot g_readers[RW_PICTURE_READERS] = {
    {bmp_read, "bmp"},
    {gif_read, "gif"},
    {png_read, "png"},
};

// The whole file, or none when it cannot be read.
std::optional<std::vector<uint8_t>> read_whole(const char* file) {
    std::FILE* f = sys_fopen(file, SYS_FOPEN_RB);
    if (f == nullptr) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[8192];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

bool size_accepted(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width * height <= RW_PICTURE_MAX_PIXELS;
}

// A palette text picture of that size with every pixel of colour 0.
TextPixmap palette_pixmap(int width, int height, const std::vector<uint8_t>& colours) {
    const int count = static_cast<int>(colours.size() / 3);
    const int per_pixel = count < 64 ? 1 : 2;
    TextPixmap p;
    char header[64];
    std::snprintf(header, sizeof header, "%d %d %d %d", width, height, count, per_pixel);
    p.texts.emplace_back(header);
    for (int i = 0; i < count; ++i) {
        char colour[32];
        const size_t at = static_cast<size_t>(i) * 3;
        std::snprintf(colour, sizeof colour, " c #%.2x%.2x%.2x", colours[at], colours[at + 1], colours[at + 2]);
        p.texts.push_back(picture_colour_code(i, count) + colour);
    }
    const std::string blank = picture_colour_code(0, count);
    std::string row;
    for (int x = 0; x < width; ++x) row += blank;
    p.texts.insert(p.texts.end(), static_cast<size_t>(height), row);
    return p;
}

void put_pixel(TextPixmap* p, int colours, int row, int column, int index) {
    std::string& text = p->texts[1 + static_cast<size_t>(colours) + static_cast<size_t>(row)];
    if (colours < 64) {
        text[static_cast<size_t>(column)] = static_cast<char>((index & 0x3f) + 32);
    } else {
        text[2 * static_cast<size_t>(column)] = static_cast<char>((index & 0x3f) + 32);
        text[2 * static_cast<size_t>(column) + 1] = static_cast<char>(((index >> 6) & 0x3f) + 32);
    }
}

// ---- GIF ------------------------------------------------------------------------------

// Bytes of a GIF file read front to back; every read past the end fails.
struct GifCursor {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool take(size_t n, const uint8_t** out) {
        if (n > size - at) return false;
        *out = data + at;
        at += n;
        return true;
    }
    bool byte(int* out) {
        const uint8_t* b = nullptr;
        if (!take(1, &b)) return false;
        *out = *b;
        return true;
    }
    // Skips data sub-blocks up to and including the empty one.
    bool skip_sub_blocks() {
        for (;;) {
            int length = 0;
            const uint8_t* ignored = nullptr;
            if (!byte(&length)) return false;
            if (length == 0) return true;
            if (!take(static_cast<size_t>(length), &ignored)) return false;
        }
    }
};

// Codes of the LZW data, least significant bit first, across sub-blocks: a
// code may begin in one sub-block and end in the next.
struct GifCodes {
    GifCursor* in;
    uint32_t bits = 0;     // bits not yet used, low bits first
    int count = 0;         // how many
    int block_left = 0;    // bytes of the current sub-block not yet taken
    bool ended = false;    // the zero-length sub-block was met
    // The next code of width bits: 1 read, 0 the data ended, -1 the file ended.
    int next(int width, int* code) {
        while (count < width) {
            int b = 0;
            if (block_left == 0) {
                if (!in->byte(&block_left)) return -1;
                if (block_left == 0) {
                    ended = true;
                    return 0;
                }
            }
            if (!in->byte(&b)) return -1;
            --block_left;
            bits |= static_cast<uint32_t>(b) << count;
            count += 8;
        }
        *code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        count -= width;
        return 1;
    }
    // Skips what is left of the data; false when the file ends first.
    bool skip_rest() {
        if (ended) return true;
        const uint8_t* ignored = nullptr;
        if (block_left > 0 && !in->take(static_cast<size_t>(block_left), &ignored)) return false;
        return in->skip_sub_blocks();
    }
};

// The GIF variant of LZW. Clear code 1 << min_size, end code one above, the
// first free code two above; the code width starts at min_size + 1 and grows
// to at most 12 bits; the table holds 4096 entries and takes no more once
// full. After a clear code (and at the start) a code above the clear code is
// taken as 0. A code equal to the next free code decodes as the previous
// string plus its first character; a code above it decodes the same way,
// and the entry after continues from code 0.
class GifLzw {
public:
    GifLzw(int min_size, uint64_t total, int width, int height, bool interlaced, TextPixmap* p, int colours)
        : clear_(1 << min_size), min_size_(min_size), total_(total), width_(width), height_(height),
          interlaced_(interlaced), p_(p), colours_(colours) {
        for (int i = 0; i < clear_; ++i) {
            suffix_[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
            first_[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
        }
        p2_ = (height + 7) >> 3;
        p3_ = p2_ + ((height + 3) >> 3);
        p4_ = p3_ + ((height + 1) >> 2);
    }

    // False when the file ends before the data does.
    bool run(GifCursor* in) {
        GifCodes codes{in};
        int width = min_size_ + 1;
        int next = clear_ + 2;
        int previous = -1;
        while (done_ < total_) {
            int code = 0;
            const int got = codes.next(width, &code);
            if (got < 0) return false;
            if (got == 0 || code == clear_ + 1) break;
            if (code == clear_) {
                width = min_size_ + 1;
                next = clear_ + 2;
                previous = -1;
                continue;
            }
            if (previous < 0) {
                if (code > clear_) code = 0;
                output(code);
                previous = code;
                continue;
            }
            if (next >= kTable) {
                // A full table: codes decode, nothing is added.
                if (code < next) {
                    output(code);
                    previous = code;
                } else {
                    output(previous);
                    emit(first_[static_cast<size_t>(previous)]);
                }
                continue;
            }
            const auto at = static_cast<size_t>(next);
            prefix_[at] = static_cast<uint16_t>(previous);
            first_[at] = first_[static_cast<size_t>(previous)];
            if (code < next) {
                suffix_[at] = first_[static_cast<size_t>(code)];
                output(code);
                previous = code;
            } else {
                suffix_[at] = first_[static_cast<size_t>(previous)];
                output(next);
                previous = code == next ? next : 0;
            }
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
        // Pixels not decoded stay colour 0; the rest of the data is skipped.
        return codes.skip_rest();
    }

private:
    static constexpr int kTable = 4096;

    int target_row(int i) const {
        if (!interlaced_) return i;
        if (i < p2_) return i * 8;
        if (i < p3_) return (i - p2_) * 8 + 4;
        if (i < p4_) return (i - p3_) * 4 + 2;
        return (i - p4_) * 2 + 1;
    }
    void emit(int index) {
        if (done_ >= total_) return;
        const int row = target_row(static_cast<int>(done_ / static_cast<uint64_t>(width_)));
        const int column = static_cast<int>(done_ % static_cast<uint64_t>(width_));
        if (row >= 0 && row < height_) put_pixel(p_, colours_, row, column, index);
        ++done_;
    }
    // The string of a defined code; every entry's prefix is a smaller code,
    // so the walk ends within the table's size.
    void output(int code) {
        size_t n = 0;
        int c = code;
        while (c >= clear_ + 2) {
            stack_[n++] = suffix_[static_cast<size_t>(c)];
            c = prefix_[static_cast<size_t>(c)];
        }
        stack_[n++] = suffix_[static_cast<size_t>(c)];
        while (n > 0) emit(stack_[--n]);
    }

    int clear_, min_size_;
    uint64_t total_;
    int width_, height_;
    bool interlaced_;
    TextPixmap* p_;
    int colours_;
    int p2_ = 0, p3_ = 0, p4_ = 0;
    uint64_t done_ = 0;
    std::vector<uint16_t> prefix_ = std::vector<uint16_t>(kTable);
    std::vector<uint16_t> suffix_ = std::vector<uint16_t>(kTable);
    std::vector<uint16_t> first_ = std::vector<uint16_t>(kTable);
    std::vector<uint16_t> stack_ = std::vector<uint16_t>(kTable + 1);
};

}  // namespace

std::string picture_colour_code(int index, int colours) {
    std::string code(1, static_cast<char>((index & 0x3f) + 32));
    if (colours >= 64) code += static_cast<char>(((index >> 6) & 0x3f) + 32);
    return code;
}

std::optional<TextPixmap> gif_decode(const uint8_t* data, size_t size) {
    GifCursor in{data, size};
    const uint8_t* head = nullptr;
    if (!in.take(6, &head) || std::memcmp(head, "GIF", 3) != 0) return std::nullopt;
    const uint8_t* screen = nullptr;
    if (!in.take(7, &screen)) return std::nullopt;
    std::vector<uint8_t> colours;
    if (screen[4] & 0x80) {
        const size_t n = size_t{2} << (screen[4] & 7);
        const uint8_t* table = nullptr;
        if (!in.take(3 * n, &table)) return std::nullopt;
        colours.assign(table, table + 3 * n);
    }
    for (;;) {
        int block = 0;
        if (!in.byte(&block)) return std::nullopt;
        if (block == 0x3b) return std::nullopt;
        if (block == 0x21) {
            int label = 0;
            if (!in.byte(&label) || !in.skip_sub_blocks()) return std::nullopt;
            continue;
        }
        if (block != 0x2c) continue;
        const uint8_t* image = nullptr;
        if (!in.take(9, &image)) return std::nullopt;
        const int width = le_get_u16(image, 4);
        const int height = le_get_u16(image, 6);
        const int flags = image[8];
        if (flags & 0x80) {
            const size_t n = size_t{2} << (flags & 7);
            const uint8_t* table = nullptr;
            if (!in.take(3 * n, &table)) return std::nullopt;
            if (colours.size() < 3 * n) colours.resize(3 * n);
            std::memcpy(colours.data(), table, 3 * n);
        }
        int min_size = 0;
        if (!in.byte(&min_size)) return std::nullopt;
        // A picture without any colour table has no colours to show.
        if (min_size < 2 || min_size > 11 || colours.empty() || !size_accepted(width, height)) return std::nullopt;
        TextPixmap p = palette_pixmap(width, height, colours);
        const uint64_t total = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        GifLzw lzw(min_size, total, width, height, (flags & 0x40) != 0, &p, static_cast<int>(colours.size() / 3));
        if (!lzw.run(&in)) return std::nullopt;
        return p;
    }
}

std::optional<TextPixmap> bmp_decode(const uint8_t* data, size_t size) {
    if (size < 18 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    const uint32_t data_offset = le_get_u32(data, 10);
    const uint32_t header_size = le_get_u32(data, 14);
    int64_t width = 0;
    int64_t height = 0;
    int planes = 0;
    int bits = 0;
    size_t entry = 0;
    if (header_size == 12) {
        if (size < 14 + 12) return std::nullopt;
        width = le_get_u16(data, 18);
        height = le_get_u16(data, 20);
        planes = le_get_u16(data, 22);
        bits = le_get_u16(data, 24);
        entry = 3;
    } else if (header_size == 40 || header_size == 64) {
        if (size < 14 + 20) return std::nullopt;
        width = static_cast<int32_t>(le_get_u32(data, 18));
        height = static_cast<int32_t>(le_get_u32(data, 22));
        planes = le_get_u16(data, 26);
        bits = le_get_u16(data, 28);
        if (le_get_u32(data, 30) != 0) return std::nullopt;
        entry = 4;
    } else {
        return std::nullopt;
    }
    if (planes != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8)) return std::nullopt;
    if (!size_accepted(static_cast<uint64_t>(width < 0 ? 0 : width), static_cast<uint64_t>(height < 0 ? 0 : height))) {
        return std::nullopt;
    }
    const size_t count = size_t{1} << bits;
    const size_t palette_at = 14 + header_size;
    const size_t palette_end = palette_at + count * entry;
    if (palette_end > size || data_offset < palette_end) return std::nullopt;
    std::vector<uint8_t> colours(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + palette_at + i * entry;
        colours[i * 3] = e[2];
        colours[i * 3 + 1] = e[1];
        colours[i * 3 + 2] = e[0];
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const size_t row_bytes = ((static_cast<size_t>(w) * static_cast<size_t>(bits) + 7) / 8 + 3) / 4 * 4;
    TextPixmap p = palette_pixmap(w, h, colours);
    size_t at = data_offset;
    for (int stored = 0; stored < h; ++stored) {
        if (at > size || row_bytes > size - at) return std::nullopt;
        const uint8_t* row = data + at;
        at += row_bytes;
        const int picture_row = h - 1 - stored;
        for (int x = 0; x < w; ++x) {
            const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            const int index = (row[bit / 8] >> shift) & ((1 << bits) - 1);
            put_pixel(&p, static_cast<int>(count), picture_row, x, index);
        }
    }
    return p;
}

std::optional<TextPixmap> gif_read(const char* file) {
    const auto bytes = read_whole(file);
    if (!bytes) return std::nullopt;
    return gif_decode(bytes->data(), bytes->size());
}

std::optional<TextPixmap> bmp_read(const char* file) {
    const auto bytes = read_whole(file);
    if (!bytes) return std::nullopt;
    return bmp_decode(bytes->data(), bytes->size());
}

std::optional<TextPixmap> png_read(const char* file) {
    PngImage* image = png_image_read(file);
    if (image == nullptr) return std::nullopt;
    std::optional<TextPixmap> result;
    if ((image->channels == 3 || image->channels == 4) && size_accepted(image->width, image->height)) {
        TextPixmap p;
        p.rgb = true;
        char header[64];
        std::snprintf(header, sizeof header, "%u %u 0 1", image->width, image->height);
        p.texts.emplace_back(header);
        const size_t pixels = static_cast<size_t>(image->width) * image->height;
        p.pixels.resize(pixels * 3);
        const auto channels = static_cast<size_t>(image->channels);
        for (size_t i = 0; i < pixels; ++i) std::memcpy(&p.pixels[i * 3], image->pixels + i * channels, 3);
        result = std::move(p);
    }
    png_image_free(image);
    return result;
}

const PictureReaderSlot* picture_readers() { return g_readers; }

void picture_reader_register(PictureReader reader, const char* extension) {
    for (PictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr) {
            slot = {reader, extension};
            return;
        }
    }
}

namespace {

// Every reader on a library member of that name; the temporary copy is removed.
std::optional<TextPixmap> read_member(const char* member, PictureReader only) {
    char* temp = lib_member_extract_binary(member);
    if (temp == nullptr) return std::nullopt;
    std::optional<TextPixmap> result;
    for (const PictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr || (only != nullptr && slot.reader != only)) continue;
        result = slot.reader(temp);
        if (result) break;
    }
    std::remove(temp);
    sm_ffree(temp);
    return result;
}

// The disk path of a file found along the search path, or "".
std::string with_extension(const char* name, const char* extension) {
    char* made = rw_fname_ext(name, extension);
    std::string out = made != nullptr ? made : "";
    rw_free(made);
    return out;
}

}  // namespace

std::optional<TextPixmap> picture_find_and_read(const char* name) {
    if (name == nullptr || *name == '\0') return std::nullopt;
    if (auto p = read_member(name, nullptr)) return p;
    for (const PictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr || slot.extension == nullptr) continue;
        const std::string member = with_extension(name, slot.extension);
        if (member.empty()) continue;
        if (auto p = read_member(member.c_str(), slot.reader)) return p;
    }
    for (const PictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr) continue;
        std::vector<std::string> candidates{name};
        if (const std::string found = rw_find_on_path(name); !found.empty()) candidates.push_back(found);
        if (slot.extension != nullptr) {
            const std::string named = with_extension(name, slot.extension);
            candidates.push_back(named);
            if (const std::string found = rw_find_on_path(named.c_str()); !found.empty()) candidates.push_back(found);
        }
        for (const std::string& candidate : candidates) {
            if (auto p = slot.reader(candidate.c_str())) return p;
        }
    }
    return std::nullopt;
}
