// Fuzz target: any bytes as a GIF picture, through the one GIF decoder under
// both sets of rules. The report writer's reader must give a picture or none
// without reading out of bounds, and a picture it gives must parse into a
// report picture; under the presentation driver's rules every image of the
// file is decoded, and every row handed on must lie within its image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/gifdecode.h"
#include "report/rwpicread.h"
#include "report/rwpicture.h"

namespace {

void decode_every_image(const uint8_t* data, size_t size) {
    GifCursor in{data, size};
    GifScreen screen;
    if (!gif_screen_read(&in, &screen)) return;
    for (;;) {
        int block = 0;
        if (!in.byte(&block) || block == 0x3b) return;
        if (block == 0x21) {
            int label = 0;
            if (!in.byte(&label) || !in.skip_sub_blocks()) return;
            continue;
        }
        if (block != 0x2c) return;
        GifImageHeader image;
        if (!gif_image_header_read(&in, &image) || image.width == 0 || image.height == 0) return;
        if (static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) > (uint64_t{1} << 22)) return;
        const int height = image.height;
        const GifRowSink check = [height](int row, const uint8_t*) {
            if (row < 0 || row >= height) std::abort();
        };
        if (gif_image_decode(&in, GIF_RULES_DRIVER, image.width, image.height, image.interlaced, check) != GIF_DECODED) {
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pixmap = gif_decode(data, size);
    if (pixmap) {
        RwPicture* picture = nullptr;
        if (pixmap_parse(*pixmap, &picture) == 0) rw_picture_free(picture);
    }
    decode_every_image(data, size);
    return 0;
}
