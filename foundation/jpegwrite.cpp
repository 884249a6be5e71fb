// JPEG writing (see jpegwrite.h).
#include "foundation/jpegwrite.h"

#include <jpeglib.h>

#include <vector>

#include "platform/jpeg/jpegerror.h"

namespace {

// The libjpeg calls: all rows handed over in one call. False when not every
// row was taken; a libjpeg error longjmps out to the caller's setjmp.
bool compress(jpeg_compress_struct* info, const std::vector<JSAMPROW>& rows, int width, int quality,
              std::FILE* stream) {
    jpeg_create_compress(info);
    jpeg_stdio_dest(info, stream);
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(rows.size());
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    const JDIMENSION written =
        jpeg_write_scanlines(info, const_cast<JSAMPARRAY>(rows.data()), static_cast<JDIMENSION>(rows.size()));
    jpeg_finish_compress(info);
    return written == rows.size();
}

// The compression under the error's jump point, in a frame of its own so
// that no variable of the caller lives across the setjmp. False when libjpeg
// reported an error.
bool compress_guarded(jpeg_compress_struct* info, JpegError* error, const std::vector<JSAMPROW>& rows, int width,
                      int quality, std::FILE* stream) {
    if (setjmp(error->jump) != 0) return false;
    return compress(info, rows, width, quality, stream);
}

}  // namespace

bool jpeg_write_rgb(std::FILE* stream, const uint8_t* rows, int width, int height, size_t stride, int quality) {
    if (stream == nullptr || rows == nullptr || width <= 0 || height <= 0 || quality < 0 || quality > 100 ||
        stride < static_cast<size_t>(width) * 3)
        return false;
    std::vector<JSAMPROW> pointers(static_cast<size_t>(height));
    for (size_t y = 0; y < pointers.size(); ++y) pointers[y] = const_cast<JSAMPROW>(rows + y * stride);
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_error_returning(&error);
    const bool ok = compress_guarded(&info, &error, pointers, width, quality, stream);
    jpeg_destroy_compress(&info);
    return ok && std::ferror(stream) == 0;
}
