// The bitmap file check; see bmpdecode.h.
#include "foundation/bmpdecode.h"

#include "platform/littleendian.h"

namespace {

// Validates a bitmap's headers and works out where its palette and rows lie, then picks single
// pixels out of packed rows. bmp_layout_read goes from header to palette to rows, each step
// relying on the bounds proved before it, and fills the caller's layout only once everything has
// passed. bmp_pixel_index does no checks itself and relies on a row and bit count already
// validated.
constexpr size_t kFileHeader = 14;
constexpr uint32_t kNoCompression = 0;
constexpr uint32_t kBitFields = 3;

bool header_size_accepted(uint32_t header_size, const BmpRules& rules) {
    if (header_size == 12 || header_size == 64) return rules.os2_headers;
    if (header_size == 108 || header_size == 124) return rules.v4_v5_headers;
    return header_size == 40;
}

}  // namespace

bool bmp_layout_read(const uint8_t* data, size_t size, const BmpRules& rules, BmpLayout* out) {
    // At least 18 bytes are needed to read the header size at offset 14.
    if (data == nullptr || size < kFileHeader + 4 || data[0] != 'B' || data[1] != 'M') return false;
    BmpLayout l;
    const uint32_t rows_at = le_get_u32(data, 10);
    const uint32_t header_size = le_get_u32(data, 14);
    // Once the whole header is known to be present, the fixed-offset reads below stay inside the
    // data.
    if (!header_size_accepted(header_size, rules) || size - kFileHeader < header_size) return false;
    size_t limit = size;
    if (rules.file_size_checked) {
        const uint32_t file_size = le_get_u32(data, 2);
        if (file_size > size || file_size < kFileHeader + header_size) return false;
        l.file_size = file_size;
        limit = file_size;
    }
    int64_t width = 0;
    int64_t height = 0;
    int planes = 0;
    uint32_t used = 0;
    if (header_size == 12) {
        width = le_get_u16(data, 18);
        height = le_get_u16(data, 20);
        planes = le_get_u16(data, 22);
        l.bits = le_get_u16(data, 24);
        l.entry_size = 3;
    } else {
        width = static_cast<int32_t>(le_get_u32(data, 18));
        height = static_cast<int32_t>(le_get_u32(data, 22));
        planes = le_get_u16(data, 26);
        l.bits = le_get_u16(data, 28);
        const uint32_t compression = le_get_u32(data, 30);
        used = le_get_u32(data, 46);
        l.entry_size = 4;
        if (compression == kBitFields && rules.v4_v5_headers && (l.bits == 16 || l.bits == 32)) {
            l.bit_fields = true;
        } else if (compression != kNoCompression) {
            return false;
        }
    }
    // The range test comes first so that the shift of the 64-bit mask stays defined.
    if (planes != 1 || l.bits < 1 || l.bits > 32 || ((rules.bit_counts >> l.bits) & 1) == 0) return false;
    // INT32_MIN is left negative, since its negation would not fit the int height; the next test
    // rejects it.
    if (height < 0 && rules.top_down && height != INT32_MIN) {
        height = -height;
        l.top_down = true;
    }
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > rules.max_pixels) {
        return false;
    }
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);
    l.header_size = header_size;
    // Only a 40-byte header has the three masks after it, which move the palette by 12 bytes.
    l.palette_at = kFileHeader + header_size + (l.bit_fields && header_size == 40 ? 12 : 0);
    if (l.bits <= 8) {
        const size_t all = size_t{1} << l.bits;
        if (rules.colours_used && used > all) return false;
        l.palette_entries = rules.colours_used && used != 0 ? used : all;
    }
    const size_t palette_end = l.palette_at + l.palette_entries * l.entry_size;
    if (palette_end > limit || rows_at < palette_end || rows_at > limit) return false;
    l.rows_at = rows_at;
    // Bits are rounded up to bytes, then to a multiple of 4: 10 pixels at 24 bits are 240 bits, 30
    // bytes, stored as 32.
    l.row_bytes = ((static_cast<size_t>(l.width) * static_cast<size_t>(l.bits) + 7) / 8 + 3) / 4 * 4;
    // Dividing the remaining bytes avoids a product that could overflow; row_bytes is at least 4
    // here.
    if ((limit - rows_at) / l.row_bytes < static_cast<size_t>(l.height)) return false;
    *out = l;
    return true;
}

int bmp_pixel_index(const uint8_t* row, int x, int bits) {
    const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
    // The leftmost pixel sits in the high bits. For x 5 at 2 bits, bit is 10, so byte 1 is shifted
    // right by 4. bits must divide 8, or a pixel could straddle two bytes.
    const int shift = 8 - bits - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1 << bits) - 1);
}
