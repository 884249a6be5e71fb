// Fuzz target: any bytes as a Windows bitmap, checked under both sets of
// rules. The report writer's reader must give a picture or none without
// reading out of bounds, and a picture it gives must parse into a report
// picture; a layout the presentation driver's rules accept must have its
// palette and every row within the bytes; its palette and packed rows, as
// the Windows side hands a picture over, turn into red-green-blue.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/bmpdecode.h"
#include "report/rwpicread.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"

namespace {

// The palette picture of an accepted layout of 1 to 8 bits a pixel, rows
// top first, made red-green-blue.
void palette_to_rgb(const uint8_t* data, const BmpLayout& layout) {
    if (layout.bits > 8 || layout.palette_entries == 0 || layout.entry_size < 3) return;
    if (static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) > (1u << 20)) return;
    auto* p = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
    if (p == nullptr) return;
    std::memset(p, 0, sizeof *p);
    p->width = layout.width;
    p->height = layout.height;
    p->bits = layout.bits;
    p->colours = static_cast<int>(layout.palette_entries > 256 ? 256 : layout.palette_entries);
    p->bytes_per_row = static_cast<int>((static_cast<size_t>(layout.width) * static_cast<size_t>(layout.bits) + 7) / 8);
    p->palette = static_cast<uint8_t*>(rw_alloc(static_cast<size_t>(p->colours) * 4));
    const size_t rows = static_cast<size_t>(p->bytes_per_row) * static_cast<size_t>(layout.height);
    p->pixels = static_cast<uint8_t*>(rw_alloc(rows > 0 ? rows : 1));
    if (p->palette != nullptr && p->pixels != nullptr) {
        for (int i = 0; i < p->colours; ++i) {
            const uint8_t* entry = data + layout.palette_at + static_cast<size_t>(i) * layout.entry_size;
            p->palette[i * 4] = entry[2];
            p->palette[i * 4 + 1] = entry[1];
            p->palette[i * 4 + 2] = entry[0];
            p->palette[i * 4 + 3] = 0;
        }
        for (int y = 0; y < layout.height; ++y) {
            const size_t from = layout.rows_at + static_cast<size_t>(layout.top_down ? y : layout.height - 1 - y) *
                                                     layout.row_bytes;
            std::memcpy(p->pixels + static_cast<size_t>(y) * static_cast<size_t>(p->bytes_per_row), data + from,
                        static_cast<size_t>(p->bytes_per_row));
        }
        picture_to_rgb(p);
    }
    rw_picture_free(p);
}

}  // namespace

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
        palette_to_rgb(data, layout);
    }
    return 0;
}
