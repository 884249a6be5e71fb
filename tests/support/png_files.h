// Small PNG files for the picture tests, written through libpng's simplified
// interface.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <string>

namespace rw_test {

// Writes a PNG of that format; a colour map for the palette formats.
inline void write_png(const std::string& path, png_uint_32 format, int width, int height, const void* pixels,
                      const void* colormap = nullptr, int colormap_entries = 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.format = format;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.colormap_entries = static_cast<png_uint_32>(colormap_entries);
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, colormap), 0) << image.message;
}

}  // namespace rw_test
