// The runtime's one GIF decoder, shared by the report writer's picture
// reader and the presentation driver's. It walks a GIF file held in memory:
// the header with the logical screen and its global colour table, the image
// descriptors with their local tables, and the LZW data of each image, whose
// pixel rows it hands to its caller in the picture's own row order.
//
//   offset  size  field
//   0       6     "GIF87a" or "GIF89a" (only "GIF" is checked)
//   6       7     screen descriptor: width, height (16-bit LE), flags, background, aspect
//   13      3*n   global colour table when flags bit 7: n = 2 << (flags & 7)
//   then blocks: 0x21 label sub-blocks (an extension); 0x3B trailer;
//   0x2C image: 9-byte descriptor (left, top, width, height 16-bit LE, flags:
//   bit 7 local table, bit 6 interlaced), a local colour table when flags
//   bit 7, the LZW minimum code size and data sub-blocks (a length byte, then
//   that many bytes; 0 ends them).
//
// The two callers differ only in the rules they hand the LZW decoder: which
// minimum code sizes it takes, and what a code it cannot have defined yet
// decodes as.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// What a code above the next free code (one no entry has been made for yet)
// decodes as.
enum GifUnknownCode {
    // As the next free code would: the previous string plus its first
    // character; the entry after it continues from code 0. A first code after
    // a clear that is not a literal is taken as 0.
    GIF_UNKNOWN_AS_NEXT,
    // As the previous string plus its first character, and the code itself
    // becomes the previous code: later strings may go through entries made
    // after it, or never made (they read as character 0). A string longer
    // than the table ends the image there, keeping the rows decoded. A first
    // code after a clear that is not a literal fails the image.
    GIF_UNKNOWN_AS_PREVIOUS,
};

struct GifRules {
    int max_min_code_size;   // the largest minimum code size accepted (the smallest is 2)
    GifUnknownCode unknown_codes;
};

// The report writer's rules: code sizes 2 to 11, unknown codes as the next one.
inline constexpr GifRules GIF_RULES_REPORT{11, GIF_UNKNOWN_AS_NEXT};
// The presentation driver's rules: code sizes 2 to 9, unknown codes as the previous one.
inline constexpr GifRules GIF_RULES_DRIVER{9, GIF_UNKNOWN_AS_PREVIOUS};

// Bytes of a GIF file read front to back; every read past the end fails.
struct GifCursor {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // The next n bytes in *out; false (nothing taken) when fewer are left.
    bool take(size_t n, const uint8_t** out);
    bool byte(int* out);
    // Skips data sub-blocks up to and including the empty one; false when the
    // file ends first.
    bool skip_sub_blocks();
};

struct GifScreen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> colours;   // global table: red, green, blue per entry; empty when none
};

struct GifImageHeader {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    std::vector<uint8_t> local_colours;   // red, green, blue per entry; empty when none
};

// Reads the 13-byte header and the global table. False when the bytes do not
// begin "GIF" or the header or table is cut short.
bool gif_screen_read(GifCursor* in, GifScreen* out);
// Reads an image descriptor (after its 0x2C) and its local table. False when
// either is cut short.
bool gif_image_header_read(GifCursor* in, GifImageHeader* out);

enum GifDecodeResult {
    GIF_DECODED = 0,       // the data ended (end code or empty sub-block); the rest was skipped
    GIF_BAD_CODE = 1,      // a code the rules refuse: the image failed
    GIF_BAD_CODE_SIZE = 2, // the minimum code size is outside the rules
    GIF_FILE_ENDED = 3,    // the file ended inside the data
};

// Receives one decoded row: its row number in the picture (top row 0) and
// width colour indices. A row cut short by the end of the data is handed on
// with zeros for the pixels not decoded.
using GifRowSink = std::function<void(int row, const uint8_t* indices)>;

// Decodes one image's data, from its minimum code size byte on, for an image
// of that size (both at least 1) and interlacing. Every row decoded before
// the data ended or failed has been handed to the sink. Never reads past the
// cursor's bytes; prefix chains are bounded by the 4096-entry table.
GifDecodeResult gif_image_decode(GifCursor* in, const GifRules& rules, int width, int height, bool interlaced,
                                 const GifRowSink& sink);
