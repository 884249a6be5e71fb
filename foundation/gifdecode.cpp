// The GIF decoder; see gifdecode.h.
#include "foundation/gifdecode.h"

#include <cstring>

#include "platform/littleendian.h"

bool GifCursor::take(size_t n, const uint8_t** out) {
    if (n > size - at) return false;
    *out = data + at;
    at += n;
    return true;
}

bool GifCursor::byte(int* out) {
    const uint8_t* b = nullptr;
    if (!take(1, &b)) return false;
    *out = *b;
    return true;
}

bool GifCursor::skip_sub_blocks() {
    for (;;) {
        int length = 0;
        const uint8_t* ignored = nullptr;
        if (!byte(&length)) return false;
        if (length == 0) return true;
        if (!take(static_cast<size_t>(length), &ignored)) return false;
    }
}

namespace {

// A colour table of 2 << (flags & 7) entries of three bytes.
bool read_table(GifCursor* in, int flags, std::vector<uint8_t>* out) {
    const size_t n = size_t{2} << (flags & 7);
    const uint8_t* table = nullptr;
    if (!in->take(3 * n, &table)) return false;
    out->assign(table, table + 3 * n);
    return true;
}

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
// full. A code equal to the next free code decodes as the previous string
// plus its first character. What a code not yet definable means is the
// rules' choice (GifUnknownCode).
class GifLzw {
public:
    GifLzw(const GifRules& rules, int min_size, int width, int height, bool interlaced, const GifRowSink& sink)
        : rules_(rules), clear_(1 << min_size), min_size_(min_size), width_(width), height_(height),
          interlaced_(interlaced), sink_(sink), row_(static_cast<size_t>(width)) {
        for (int i = 0; i < clear_; ++i) {
            suffix_[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
            first_[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
        }
        p2_ = (height + 7) >> 3;
        p3_ = p2_ + ((height + 3) >> 3);
        p4_ = p3_ + ((height + 1) >> 2);
    }

    GifDecodeResult run(GifCursor* in) {
        GifCodes codes{in};
        const GifDecodeResult result = decode(&codes);
        flush_partial_row();
        if (result != GIF_DECODED) return result;
        // The rest of the data is skipped.
        return codes.skip_rest() ? GIF_DECODED : GIF_FILE_ENDED;
    }

private:
    static constexpr int kTable = 4096;

    GifDecodeResult decode(GifCodes* codes) {
        if (rules_.unknown_codes == GIF_UNKNOWN_AS_PREVIOUS) return decode_unwinding(codes);
        int width = min_size_ + 1;
        int next = clear_ + 2;
        int previous = -1;
        while (row_index_ < height_) {
            int code = 0;
            const int got = codes->next(width, &code);
            if (got < 0) return GIF_FILE_ENDED;
            if (got == 0 || code == clear_ + 1) break;
            if (code == clear_) {
                width = min_size_ + 1;
                next = clear_ + 2;
                previous = -1;
                continue;
            }
            if (previous < 0) {
                if (code > clear_) {
                    code = 0;
                }
                if (!output(code)) return GIF_BAD_CODE;
                previous = code;
                continue;
            }
            if (next >= kTable) {
                // A full table: codes decode, nothing is added.
                if (code < next) {
                    if (!output(code)) return GIF_BAD_CODE;
                    previous = code;
                } else {
                    if (!output(previous)) return GIF_BAD_CODE;
                    emit(first_[static_cast<size_t>(previous)]);
                }
                continue;
            }
            const auto at = static_cast<size_t>(next);
            prefix_[at] = static_cast<uint16_t>(previous);
            first_[at] = first_[static_cast<size_t>(previous)];
            if (code < next) {
                suffix_[at] = first_[static_cast<size_t>(code)];
                if (!output(code)) return GIF_BAD_CODE;
                previous = code;
            } else {
                suffix_[at] = first_[static_cast<size_t>(previous)];
                if (!output(next)) return GIF_BAD_CODE;
                previous = code == next ? next : 0;
            }
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
        return GIF_DECODED;
    }

    // Every string is unwound through the prefix table as it stands, so a
    // code above the next free code (taken as the previous string plus its
    // first character) becomes the previous code, and entries made from it
    // lead through whatever that code's entry holds when they are read: an
    // entry never made since the table began reads as zeros. Such chains may
    // loop; one longer than the stack ends the image, the rows before kept.
    GifDecodeResult decode_unwinding(GifCodes* codes) {
        int width = min_size_ + 1;
        int next = clear_ + 2;
        int limit = 1 << width;
        int previous = -1;
        while (row_index_ < height_) {
            int code = 0;
            const int got = codes->next(width, &code);
            if (got < 0) return GIF_FILE_ENDED;
            if (got == 0 || code == clear_ + 1) break;
            if (code == clear_) {
                width = min_size_ + 1;
                next = clear_ + 2;
                limit = 1 << width;
                previous = -1;
                continue;
            }
            if (previous < 0 && code > clear_) return GIF_BAD_CODE;
            // The string goes onto the stack last character first; a code not
            // yet made leaves the bottom slot for its last character, the
            // previous string's first.
            size_t n = 0;
            int c = code;
            if (code >= next) {
                n = 1;
                c = previous;
            }
            while (c > clear_ + 1) {
                if (n >= stack_.size()) return GIF_DECODED;
                stack_[n++] = suffix_[static_cast<size_t>(c)];
                c = prefix_[static_cast<size_t>(c)];
            }
            if (n >= stack_.size()) return GIF_DECODED;
            stack_[n++] = static_cast<uint16_t>(c);
            const uint16_t first = stack_[n - 1];
            if (code >= next) stack_[0] = first;
            for (size_t k = n; k > 0; --k) emit(stack_[k - 1]);
            if (previous >= 0 && next < limit) {
                prefix_[static_cast<size_t>(next)] = static_cast<uint16_t>(previous);
                suffix_[static_cast<size_t>(next)] = first;
                ++next;
                if (next == limit && width < 12) {
                    limit <<= 1;
                    ++width;
                }
            }
            previous = code;
        }
        return GIF_DECODED;
    }

    int target_row(int i) const {
        if (!interlaced_) return i;
        if (i < p2_) return i * 8;
        if (i < p3_) return (i - p2_) * 8 + 4;
        if (i < p4_) return (i - p3_) * 4 + 2;
        return (i - p4_) * 2 + 1;
    }
    void emit(int index) {
        if (row_index_ >= height_) return;
        row_[static_cast<size_t>(column_)] = static_cast<uint8_t>(index);
        if (++column_ == width_) end_row();
    }
    void end_row() {
        const int row = target_row(row_index_);
        if (row >= 0 && row < height_) sink_(row, row_.data());
        std::memset(row_.data(), 0, row_.size());
        column_ = 0;
        ++row_index_;
    }
    void flush_partial_row() {
        if (column_ > 0 && row_index_ < height_) end_row();
    }
    // The string of a defined code. Every entry's prefix is a smaller code, so
    // the walk ends within the table's size; the stack's bound is checked all
    // the same.
    bool output(int code) {
        size_t n = 0;
        int c = code;
        while (c >= clear_ + 2) {
            if (n >= stack_.size()) return false;
            stack_[n++] = suffix_[static_cast<size_t>(c)];
            c = prefix_[static_cast<size_t>(c)];
        }
        if (n >= stack_.size()) return false;
        stack_[n++] = suffix_[static_cast<size_t>(c)];
        while (n > 0) emit(stack_[--n]);
        return true;
    }

    GifRules rules_;
    int clear_, min_size_;
    int width_, height_;
    bool interlaced_;
    const GifRowSink& sink_;
    std::vector<uint8_t> row_;
    int column_ = 0;
    int row_index_ = 0;   // rows begun, in stream order
    int p2_ = 0, p3_ = 0, p4_ = 0;
    std::vector<uint16_t> prefix_ = std::vector<uint16_t>(kTable);
    std::vector<uint16_t> suffix_ = std::vector<uint16_t>(kTable);
    std::vector<uint16_t> first_ = std::vector<uint16_t>(kTable);
    std::vector<uint16_t> stack_ = std::vector<uint16_t>(kTable);
};

}  // namespace

bool gif_screen_read(GifCursor* in, GifScreen* out) {
    const uint8_t* head = nullptr;
    if (!in->take(6, &head) || std::memcmp(head, "GIF", 3) != 0) return false;
    const uint8_t* screen = nullptr;
    if (!in->take(7, &screen)) return false;
    out->width = le_get_u16(screen, 0);
    out->height = le_get_u16(screen, 2);
    out->colours.clear();
    if ((screen[4] & 0x80) != 0 && !read_table(in, screen[4], &out->colours)) return false;
    return true;
}

bool gif_image_header_read(GifCursor* in, GifImageHeader* out) {
    const uint8_t* image = nullptr;
    if (!in->take(9, &image)) return false;
    out->left = le_get_u16(image, 0);
    out->top = le_get_u16(image, 2);
    out->width = le_get_u16(image, 4);
    out->height = le_get_u16(image, 6);
    const int flags = image[8];
    out->interlaced = (flags & 0x40) != 0;
    out->local_colours.clear();
    if ((flags & 0x80) != 0 && !read_table(in, flags, &out->local_colours)) return false;
    return true;
}

GifDecodeResult gif_image_decode(GifCursor* in, const GifRules& rules, int width, int height, bool interlaced,
                                 const GifRowSink& sink) {
    int min_size = 0;
    if (!in->byte(&min_size)) return GIF_FILE_ENDED;
    if (min_size < 2 || min_size > rules.max_min_code_size || min_size > 11) return GIF_BAD_CODE_SIZE;
    if (width < 1 || height < 1) return GIF_BAD_CODE_SIZE;
    GifLzw lzw(rules, min_size, width, height, interlaced, sink);
    return lzw.run(in);
}
