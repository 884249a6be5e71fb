// The runtime's one check of Windows bitmap files, shared by the report
// writer's picture reader (which turns the palette rows into its text
// pictures) and the presentation driver's (which keeps the bitmap whole).
//
//   offset  size  field
//   0       2     "BM"
//   2       4     file size (LE)
//   10      4     offset of the rows
//   14      4     header size: 12 core (16-bit width, height, planes, bits);
//                 40, 64, 108 or 124 info (32-bit width, height (negative:
//                 rows top-down), 16-bit planes, bits, 32-bit compression;
//                 colours used at 46)
//   then          three 32-bit masks after a 40-byte header with bit fields,
//                 the palette (3 bytes per entry for a core header, else 4:
//                 blue, green, red, 0) and at the rows' offset the rows, bottom
//                 row first unless top-down, each padded to 4 bytes.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct BmpRules {
    uint64_t bit_counts;      // bit n set: n bits per pixel accepted
    bool os2_headers;         // headers of 12 and 64 bytes
    bool v4_v5_headers;       // headers of 108 and 124 bytes, and bit fields at 16 and 32 bits
    bool top_down;            // a negative height (rows top-down)
    bool colours_used;        // the palette holds the header's colours-used count when set (else 2^bits)
    bool file_size_checked;   // the file header's size must lie within the bytes and hold the bitmap
    uint64_t max_pixels;      // the largest width * height accepted
};

// The report writer's rules: 1, 2, 4 or 8 bits, every palette 2^bits entries.
inline constexpr BmpRules BMP_RULES_REPORT{0x116, true, false, false, false, false, uint64_t{1} << 24};
// The presentation driver's rules: every depth the window layer draws (1, 4,
// 8, 16, 24 and 32 bits).
inline constexpr BmpRules BMP_RULES_DRIVER{0x101010112, false, true, true, true, true, uint64_t{1} << 24};

struct BmpLayout {
    int width = 0;
    int height = 0;             // rows (positive)
    bool top_down = false;
    int bits = 0;
    bool bit_fields = false;    // three masks follow a 40-byte header
    size_t header_at = 14;
    size_t header_size = 0;
    size_t palette_at = 0;
    size_t palette_entries = 0;
    size_t entry_size = 0;      // 3 or 4
    size_t rows_at = 0;
    size_t row_bytes = 0;       // each row, padded to 4 bytes
    size_t file_size = 0;       // what the file header says (0 when the rules ignore it)
};

// Checks a bitmap file's headers against its bytes under the rules: sizes,
// dimensions, bit count, compression, palette and every row lie within the
// bytes. False for a damaged or unaccepted file; *out is filled on success.
bool bmp_layout_read(const uint8_t* data, size_t size, const BmpRules& rules, BmpLayout* out);

// The palette index of pixel x of a row of 1 to 8 bits per pixel.
int bmp_pixel_index(const uint8_t* row, int x, int bits);
