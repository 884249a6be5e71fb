// Pictures the Windows side holds: the driver's picture records (a packed
// device-independent bitmap each) behind report pictures, and their grey
// values, bitmap files and plain rows for the report writer.
//
// A report picture held here has flag bit 0 set and its pixels word is the
// driver's PictureRecord. The bitmap in the record's memory may follow a
// 32-byte frame block that begins "extra" (a GIF's frame); then come the
// 40-byte header, the colour table (or three masks for 16 and 32 bits with
// BI_BITFIELDS) and the bits, rows bottom-up unless the height is negative,
// each padded to 4 bytes. Every read is checked against the memory's size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/osfile.h"
#include "mswin/mwpicture.h"
#include "platform/littleendian.h"
#include "report/rwgui.h"
#include "report/rwpage.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"
#include "rwwin/rwwin.h"

namespace {

constexpr uint32_t kBitfields = 3;

// A locked bitmap of a picture record, with its measures.
struct LockedDib {
    PictureRecord* record = nullptr;
    const uint8_t* header = nullptr;   // the BITMAPINFOHEADER
    size_t size = 0;                   // bytes from the header to the memory's end
    int width = 0, height = 0, bits = 0;
    uint32_t compression = 0;
    int colours = 0;                   // colour-table entries
    size_t table = 0;                  // offset of the colour table (or masks)
    size_t data = 0;                   // offset of the bits
    size_t stride = 0;
    bool ok = false;

    explicit LockedDib(PictureRecord* picture, int fallback_colours) : record(picture) {
        if (record == nullptr) return;
        const uint8_t* memory = mw_picture_lock(record, nullptr);
        if (memory == nullptr) return;
        size = record->bytes;
        header = memory;
        if (size >= sizeof MW_FRAME_MAGIC && std::memcmp(memory, MW_FRAME_MAGIC, sizeof MW_FRAME_MAGIC) == 0) {
            if (size < MW_FRAME_HEADER_SIZE) return;
            header += MW_FRAME_HEADER_SIZE;
            size -= MW_FRAME_HEADER_SIZE;
        }
        if (size < MW_DIB_HEADER_SIZE) return;
        const uint32_t header_size = le_get_u32(header, 0);
        width = static_cast<int32_t>(le_get_u32(header, 4));
        height = static_cast<int32_t>(le_get_u32(header, 8));
        bits = le_get_u16(header, 14);
        compression = le_get_u32(header, 16);
        const uint32_t used = le_get_u32(header, 32);
        colours = used != 0 ? static_cast<int>(used) : (bits <= 8 ? fallback_colours : 0);
        if (width <= 0 || height == 0 || header_size < MW_DIB_HEADER_SIZE || header_size > size || colours < 0 ||
            colours > 256)
            return;
        table = header_size;
        data = table + static_cast<size_t>(colours) * 4;
        if ((bits == 16 || bits == 32) && compression == kBitfields) data += 12;
        stride = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
        stride = (stride + 3) / 4 * 4;
        const size_t rows = static_cast<size_t>(std::abs(height));
        ok = data <= size && stride * rows <= size - data && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                                                              bits == 24 || bits == 32);
    }
    ~LockedDib() {
        if (record != nullptr) mw_picture_unlock(record);
    }
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;

    // The stored row of a row counted from the top.
    const uint8_t* row(int top_row) const {
        const int rows = std::abs(height);
        const int stored = height > 0 ? rows - 1 - top_row : top_row;
        return header + data + static_cast<size_t>(stored) * stride;
    }
    uint32_t mask(int index) const { return le_get_u32(header, table + static_cast<size_t>(index) * 4); }

    // count palette entries as red, green, blue, 0 (zeros past the colour
    // table).
    void palette_rgb(uint8_t* out, int count) const {
        for (int i = 0; i < count; ++i) {
            uint8_t* to = out + static_cast<size_t>(i) * 4;
            to[0] = to[1] = to[2] = to[3] = 0;
            if (i >= colours) continue;
            const uint8_t* entry = header + table + static_cast<size_t>(i) * 4;
            to[0] = entry[2];
            to[1] = entry[1];
            to[2] = entry[0];
        }
    }
    // The first bytes of a row counted from the top as a plain picture keeps
    // them: a bitmap's blue, green, red become red, green, blue.
    void plain_row(int top_row, uint8_t* out, size_t bytes) const {
        std::memcpy(out, row(top_row), bytes);
        if (bits == 24)
            for (size_t x = 0; x + 2 < bytes; x += 3) std::swap(out[x], out[x + 2]);
    }

    // Red, green and blue of a pixel.
    void rgb(const uint8_t* line, int x, uint8_t out[3]) const {
        out[0] = out[1] = out[2] = 0;
        if (bits <= 8) {
            const long bit = static_cast<long>(x) * bits;
            const int index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            if (index >= colours) return;
            const uint8_t* entry = header + table + static_cast<size_t>(index) * 4;
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            return;
        }
        uint32_t pixel = 0;
        if (bits == 16) pixel = le_get_u16(line, static_cast<size_t>(x) * 2);
        if (bits == 24) {
            const uint8_t* p = line + static_cast<size_t>(x) * 3;
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            return;
        }
        if (bits == 32) pixel = le_get_u32(line, static_cast<size_t>(x) * 4);
        if (compression != kBitfields) {
            if (bits == 16) {
                out[0] = static_cast<uint8_t>(((pixel >> 10) & 31) << 3);
                out[1] = static_cast<uint8_t>(((pixel >> 5) & 31) << 3);
                out[2] = static_cast<uint8_t>((pixel & 31) << 3);
            } else {
                out[0] = static_cast<uint8_t>(pixel >> 16);
                out[1] = static_cast<uint8_t>(pixel >> 8);
                out[2] = static_cast<uint8_t>(pixel);
            }
            return;
        }
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mask(c);
            if (m == 0) continue;
            int shift = 0;
            while (((m >> shift) & 1) == 0) ++shift;
            const uint32_t top = m >> shift;
            out[c] = static_cast<uint8_t>(((pixel & m) >> shift) * 255 / top);
        }
    }
};

PictureRecord* record_of(const RwPicture* picture) {
    return picture != nullptr && (picture->flags & 1) ? reinterpret_cast<PictureRecord*>(picture->pixels) : nullptr;
}

int fallback_colours(const RwPicture* picture) { return picture != nullptr ? picture->colours : 0; }

}  // namespace

void rw_win_picture_load(RwGuiPictureLoad* request) {
    if (request == nullptr || request->payload == nullptr || request->payload->name == nullptr) return;
    PictureRecord* record = mw_picture_load(request->payload->name, 0);
    if (record == nullptr) return;
    auto* picture = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
    if (picture == nullptr) {
        mw_picture_release(record, nullptr);
        return;
    }
    {
        const uint8_t* memory = mw_picture_lock(record, nullptr);
        const uint8_t* header = memory;
        size_t size = record->bytes;
        if (memory != nullptr && size >= MW_FRAME_HEADER_SIZE &&
            std::memcmp(memory, MW_FRAME_MAGIC, sizeof MW_FRAME_MAGIC) == 0) {
            header += MW_FRAME_HEADER_SIZE;
            size -= MW_FRAME_HEADER_SIZE;
        }
        if (header != nullptr && size >= MW_DIB_HEADER_SIZE) {
            picture->bits = le_get_u16(header, 14);
            picture->width = static_cast<int32_t>(le_get_u32(header, 4));
            // Rows counted whatever the bitmap's order (a top-down bitmap's
            // height is negative); the rows are read through the bitmap.
            picture->height = std::abs(static_cast<int32_t>(le_get_u32(header, 8)));
            const uint32_t used = le_get_u32(header, 32);
            picture->colours = used != 0 ? static_cast<int>(used) : (picture->bits <= 8 ? 1 << picture->bits : 0);
            const long row_bits = static_cast<long>(picture->bits) * picture->width;
            picture->bytes_per_row = static_cast<int>(row_bits / 8 + (row_bits % 8 != 0 ? 1 : 0));
        }
        if (memory != nullptr) mw_picture_unlock(record);
    }
    picture->pixels = reinterpret_cast<uint8_t*>(record);
    picture->flags = 1;
    request->payload->picture = picture;
}

int rw_win_picture_grey(RwGuiPsGrey* request) {
    if (request == nullptr || request->stream == nullptr) return 1;
    const RwPicture* picture = request->picture;
    LockedDib dib(record_of(picture), fallback_colours(picture));
    if (!dib.ok) return 1;
    auto* out = static_cast<std::string*>(request->stream);
    long n = 0;
    for (int y = 0; y < std::abs(dib.height); ++y) {
        const uint8_t* line = dib.row(y);
        for (int x = 0; x < dib.width; ++x) {
            uint8_t rgb[3];
            dib.rgb(line, x, rgb);
            picture_ps_grey_append(*out, n++, (30 * rgb[0] + 59 * rgb[1] + 11 * rgb[2]) / 100);
        }
    }
    return 1;
}

int rw_win_picture_bmp(RwGuiBmpWrite* request) {
    if (request == nullptr || request->file == nullptr || request->payload == nullptr) return 1;
    const RwPicture* picture = request->payload->picture;
    LockedDib dib(record_of(picture), fallback_colours(picture));
    if (!dib.ok) return 1;
    const size_t image = dib.stride * static_cast<size_t>(std::abs(dib.height));
    const size_t body = dib.data + image;   // header, colour table (or masks) and bits
    std::vector<uint8_t> out;
    out.reserve(14 + body);
    picture_bmp_file_header(out, static_cast<uint32_t>(14 + body), static_cast<uint32_t>(14 + dib.data));
    out.insert(out.end(), dib.header, dib.header + body);
    return sys_write_file_replace(request->file, out.data(), out.size()) == 0 ? 0 : 1;
}

void rw_win_picture_free(RwPicture* picture) {
    PictureRecord* record = record_of(picture);
    if (record == nullptr) return;
    mw_picture_release(record, nullptr);
    picture->pixels = nullptr;
}

void rw_win_picture_plain(RwPicture* picture) {
    PictureRecord* record = record_of(picture);
    if (record == nullptr) return;
    uint8_t* palette = nullptr;
    uint8_t* pixels = nullptr;
    int rows = 0, bytes_per_row = 0;
    {
        LockedDib dib(record, fallback_colours(picture));
        if (!dib.ok) return;
        rows = std::abs(dib.height);
        bytes_per_row = picture->bytes_per_row;
        if (dib.colours > 0) {
            palette = static_cast<uint8_t*>(rw_alloc(static_cast<size_t>(dib.colours) * 4));
            if (palette == nullptr) return;
            dib.palette_rgb(palette, dib.colours);
        }
        pixels = static_cast<uint8_t*>(rw_alloc(static_cast<size_t>(bytes_per_row) * static_cast<size_t>(rows)));
        if (pixels == nullptr || static_cast<size_t>(bytes_per_row) > dib.stride) {
            rw_free(palette);
            rw_free(pixels);
            return;
        }
        for (int y = 0; y < rows; ++y)
            dib.plain_row(y, pixels + static_cast<size_t>(y) * static_cast<size_t>(bytes_per_row),
                          static_cast<size_t>(bytes_per_row));
    }
    rw_free(picture->palette);
    picture->palette = palette;
    picture->pixels = pixels;
    picture->height = rows;
    picture->flags &= ~3;
    mw_picture_release(record, nullptr);
}

int rw_win_picture_image_write(RwGuiImageStream* request) {
    if (request == nullptr || request->stream == nullptr || request->payload == nullptr) return 1;
    const RwPicture* picture = request->payload->picture;
    LockedDib dib(record_of(picture), fallback_colours(picture));
    if (!dib.ok || picture->bytes_per_row <= 0 || static_cast<size_t>(picture->bytes_per_row) > dib.stride) return 2;
    auto* out = static_cast<std::FILE*>(request->stream);
    std::vector<uint8_t> palette(static_cast<size_t>(std::max(picture->colours, 0)) * 4);
    dib.palette_rgb(palette.data(), picture->colours);
    if (!palette.empty() && std::fwrite(palette.data(), 1, palette.size(), out) != palette.size()) return 1;
    // The rows top row first (from the bitmap's last stored row), as a plain
    // picture keeps them.
    const size_t bytes = static_cast<size_t>(picture->bytes_per_row);
    std::vector<uint8_t> row(bytes);
    for (int y = 0; y < std::abs(dib.height); ++y) {
        dib.plain_row(y, row.data(), bytes);
        if (std::fwrite(row.data(), 1, bytes, out) != bytes) return 1;
    }
    return 0;
}

int rw_win_picture_image_read(RwGuiImageStream* request) {
    if (request == nullptr || request->stream == nullptr || request->payload == nullptr) return 1;
    RwPicture* picture = request->payload->picture;
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0 || picture->bytes_per_row <= 0 ||
        picture->colours < 0 || picture->colours > 256 ||
        !(picture->bits == 1 || picture->bits == 4 || picture->bits == 8 || picture->bits == 16 || picture->bits == 24 ||
          picture->bits == 32))
        return 1;
    const size_t rows = static_cast<size_t>(picture->height);
    const size_t bytes = static_cast<size_t>(picture->bytes_per_row);
    const size_t stride = (bytes + 3) / 4 * 4;
    const size_t colours = static_cast<size_t>(picture->colours);
    // The bytes a row of the bitmap holds must fit the row of the stream.
    if ((static_cast<size_t>(picture->width) * static_cast<size_t>(picture->bits) + 7) / 8 > bytes) return 1;
    auto* in = static_cast<std::FILE*>(request->stream);
    std::vector<uint8_t> palette(colours * 4);
    std::vector<uint8_t> pixels(bytes * rows);
    if ((!palette.empty() && std::fread(palette.data(), 1, palette.size(), in) != palette.size()) ||
        std::fread(pixels.data(), 1, pixels.size(), in) != pixels.size())
        return 1;
    const size_t image = stride * rows;
    const size_t total = MW_DIB_HEADER_SIZE + colours * 4 + image;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
    auto* dib = memory != nullptr ? static_cast<uint8_t*>(GlobalLock(memory)) : nullptr;
    if (dib == nullptr) {
        if (memory != nullptr) GlobalFree(memory);
        return 1;
    }
    // The header: size, width, height (rows bottom-up), one plane, bits, no
    // compression, image size, no resolution, used colours, no important ones.
    std::vector<uint8_t> header;
    for (uint32_t word : {MW_DIB_HEADER_SIZE, static_cast<uint32_t>(picture->width),
                          static_cast<uint32_t>(picture->height)})
        le_append_u32(header, word);
    le_append_u16(header, 1);
    le_append_u16(header, static_cast<uint32_t>(picture->bits));
    for (uint32_t word : {0u, static_cast<uint32_t>(image), 0u, 0u, static_cast<uint32_t>(colours), 0u})
        le_append_u32(header, word);
    std::memcpy(dib, header.data(), header.size());
    // Palette entries come red, green, blue; the bitmap keeps blue, green, red.
    for (size_t i = 0; i < colours; ++i) {
        uint8_t* entry = dib + MW_DIB_HEADER_SIZE + i * 4;
        entry[0] = palette[i * 4 + 2];
        entry[1] = palette[i * 4 + 1];
        entry[2] = palette[i * 4];
    }
    // The first row read is the bitmap's last (its rows run bottom-up); a
    // 24-bit row's red, green, blue become blue, green, red.
    uint8_t* bits = dib + MW_DIB_HEADER_SIZE + colours * 4;
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* to = bits + (rows - 1 - y) * stride;
        std::memcpy(to, pixels.data() + y * bytes, bytes);
        if (picture->bits == 24)
            for (size_t x = 0; x + 2 < bytes; x += 3) std::swap(to[x], to[x + 2]);
    }
    GlobalUnlock(memory);
    PictureRecord* record = mw_picture_adopt(memory);
    if (record == nullptr) return 1;
    rw_free(picture->palette);
    rw_free(picture->pixels);
    picture->palette = nullptr;
    picture->pixels = reinterpret_cast<uint8_t*>(record);
    picture->flags = 3;
    return 0;
}
