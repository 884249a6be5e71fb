// PNG pictures through libpng: one plain image record of 8-bit red, green,
// blue (and alpha) rows, for the picture loaders of the presentation driver
// and the report writer.
//
// One thread.
#pragma once

#include <cstdint>

struct PngImage {
    uint32_t width;
    uint32_t height;
    int channels;          // 3 red, green, blue; 4 with alpha
    int has_background;    // 1 when the file has a background colour (bKGD)
    uint8_t background[3]; // red, green, blue: the low bytes of the chunk's values
    uint8_t* pixels;       // height rows of width * channels bytes, top row first
};

// Reads a PNG file (the path may use "$SMBASE"): palettes, low depths and
// transparency are expanded, 16-bit samples stripped to 8, grey turned into
// red, green and blue, a background chunk composited against, and the file's
// gamma corrected for a 2.2 screen. A new record the caller frees with
// png_image_free, or null when the file is missing, does not begin with the
// PNG signature or libpng reports an error (libpng writes its text to
// standard error).
PngImage* png_image_read(const char* path);
// Frees the pixels and the record; null is ignored.
void png_image_free(PngImage* image);
