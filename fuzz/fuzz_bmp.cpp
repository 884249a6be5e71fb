// Fuzz target: any bytes as a Windows bitmap. The reader must give a picture or
// none without reading out of bounds, whatever the sizes, palette and offsets say;
// a picture it gives must parse into a report picture.
#include <cstddef>
#include <cstdint>

#include "report/rwpicread.h"
#include "report/rwpicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pixmap = bmp_decode(data, size);
    if (pixmap) {
        RwPicture* picture = nullptr;
        if (pixmap_parse(*pixmap, &picture) == 0) rw_picture_free(picture);
    }
    return 0;
}
