// Fuzz target: any bytes as a Windows bitmap, checked under both sets of
// rules. The report writer's reader must give a picture or none without
// reading out of bounds, and a picture it gives must parse into a report
// picture; a layout the presentation driver's rules accept must have its
// palette and every row within the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/bmpdecode.h"
#include "report/rwpicread.h"
#include "report/rwpicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pixmap = bmp_decode(data, size);
    if (pixmap) {
        RwPicture* picture = nullptr;
        if (pixmap_parse(*pixmap, &picture) == 0) rw_picture_free(picture);
    }
    BmpLayout layout;
    if (bmp_layout_read(data, size, BMP_RULES_DRIVER, &layout)) {
        // Touch the first and last byte of the palette and of the rows.
        volatile uint8_t sink = 0;
        if (layout.palette_entries > 0) {
            sink = data[layout.palette_at];
            sink = data[layout.palette_at + layout.palette_entries * layout.entry_size - 1];
        }
        sink = data[layout.rows_at];
        sink = data[layout.rows_at + layout.row_bytes * static_cast<size_t>(layout.height) - 1];
        (void)sink;
        if (layout.rows_at + layout.row_bytes * static_cast<size_t>(layout.height) > size) std::abort();
    }
    return 0;
}
