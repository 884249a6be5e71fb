// Picture readers; see rwpicread.h.
//
// GIF and Windows bitmap files are decoded by the runtime's one decoder of
// each (foundation/gifdecode.h, foundation/bmpdecode.h, which give their
// layouts) under the report writer's rules: GIF minimum code sizes 2 to 11
// with unknown codes read leniently, only the first image, every extension
// skipped; bitmaps of 1 to 8 bits with headers of 12, 40 or 64 bytes.
#include "report/rwpicread.h"

#include <cstdio>
#include <cstring>

#include "foundation/bmpdecode.h"
#include "foundation/gifdecode.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/libscreen.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/pngimage.h"
#include "report/rwfiles.h"
#include "report/rwservice.h"
#include "sm_alloc.h"

namespace {

// Turns bitmap, GIF and PNG files into text pixmaps and finds a picture by name among library
// members and disk files. The GIF and bitmap decoders build a palette picture filled with colour 0
// and then overwrite its pixels, while the PNG reader stores plain RGB bytes. The lookup at the
// end goes through this shared table in order, and the first reader that returns a picture wins.
// Slots after the built-in ones start with a null reader, which marks them as free for
// registration.
PictureReaderSlot g_readers[RW_PICTURE_READERS] = {
    {bmp_read, "bmp"},
    {gif_read, "gif"},
    {png_read, "png"},
};

// The whole file, or none when it cannot be read.
std::optional<std::vector<uint8_t>> read_whole(const char* file) {
    std::vector<uint8_t> bytes;
    if (!sys_read_whole(file, &bytes)) return std::nullopt;
    return bytes;
}

// The 64-bit parameters keep the product exact for two 32-bit sides, so a huge picture cannot wrap
// round to a small pixel count and pass the limit.
bool size_accepted(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width * height <= RW_PICTURE_MAX_PIXELS;
}

// A palette text picture of that size with every pixel of colour 0.
TextPixmap palette_pixmap(int width, int height, const std::vector<uint8_t>& colours) {
    // The palette is packed as three bytes per colour. One character carries six bits of an index,
    // so 64 or more colours take two characters per pixel; this threshold must match the one in
    // picture_colour_code and put_pixel.
    const int count = static_cast<int>(colours.size() / 3);
    const int per_pixel = count < 64 ? 1 : 2;
    TextPixmap p;
    char header[64];
    std::snprintf(header, sizeof header, "%d %d %d %d", width, height, count, per_pixel);
    // The order of the texts is fixed: the header, one line per colour, then one line per pixel
    // row. put_pixel computes its positions from this order.
    p.texts.emplace_back(header);
    for (int i = 0; i < count; ++i) {
        char colour[32];
        const size_t at = static_cast<size_t>(i) * 3;
        std::snprintf(colour, sizeof colour, " c #%.2x%.2x%.2x", colours[at], colours[at + 1], colours[at + 2]);
        p.texts.push_back(picture_colour_code(i, count) + colour);
    }
    const std::string blank = picture_colour_code(0, count);
    std::string row;
    for (int x = 0; x < width; ++x) row += blank;
    p.texts.insert(p.texts.end(), static_cast<size_t>(height), row);
    return p;
}

// Overwrites the code of one pixel in place, without building a string for it. With 16 colours,
// row 3 is text 1 + 16 + 3 = 20. With 64 or more colours, column 5 occupies characters 10 and 11,
// low six bits first.
void put_pixel(TextPixmap* p, int colours, int row, int column, int index) {
    std::string& text = p->texts[1 + static_cast<size_t>(colours) + static_cast<size_t>(row)];
    if (colours < 64) {
        text[static_cast<size_t>(column)] = static_cast<char>((index & 0x3f) + 32);
    } else {
        text[2 * static_cast<size_t>(column)] = static_cast<char>((index & 0x3f) + 32);
        text[2 * static_cast<size_t>(column) + 1] = static_cast<char>(((index >> 6) & 0x3f) + 32);
    }
}

}  // namespace

// Adding 32 maps each six-bit part to a printable character from space to underscore. In a palette
// of 256, index 70 gives 6 + 32 = 38 and 1 + 32 = 33, the code "&!". The second character depends
// on the palette size, not the index, so that codes in one picture have equal length.
std::string picture_colour_code(int index, int colours) {
    std::string code(1, static_cast<char>((index & 0x3f) + 32));
    if (colours >= 64) code += static_cast<char>(((index >> 6) & 0x3f) + 32);
    return code;
}

// Walks the blocks with one cursor that each helper moves forward, so the order of the calls is
// the order of the data. Reaching the trailer or the end of the data before an image yields none.
std::optional<TextPixmap> gif_decode(const uint8_t* data, size_t size) {
    GifCursor in{data, size};
    GifScreen screen;
    if (!gif_screen_read(&in, &screen)) return std::nullopt;
    std::vector<uint8_t> colours = screen.colours;
    // Only the first image is read; every extension before it is skipped.
    for (;;) {
        int block = 0;
        if (!in.byte(&block)) return std::nullopt;
        if (block == 0x3b) return std::nullopt;
        if (block == 0x21) {
            int label = 0;
            if (!in.byte(&label) || !in.skip_sub_blocks()) return std::nullopt;
            continue;
        }
        // Any other byte between blocks is passed over one at a time until a known block marker
        // appears.
        if (block != 0x2c) continue;
        GifImageHeader image;
        if (!gif_image_header_read(&in, &image)) return std::nullopt;
        // A local table overwrites the global one's first entries.
        if (!image.local_colours.empty()) {
            // The table only grows. With 256 global and 16 local colours, entries 16 to 255 keep
            // their global values and the count stays 256, so pixels still take two characters.
            if (colours.size() < image.local_colours.size()) colours.resize(image.local_colours.size());
            std::memcpy(colours.data(), image.local_colours.data(), image.local_colours.size());
        }
        // A picture without any colour table has no colours to show.
        if (colours.empty() || !size_accepted(image.width, image.height)) return std::nullopt;
        const int count = static_cast<int>(colours.size() / 3);
        TextPixmap p = palette_pixmap(image.width, image.height, colours);
        const GifRowSink rows = [&](int row, const uint8_t* indices) {
            for (int x = 0; x < image.width; ++x) put_pixel(&p, count, row, x, indices[x]);
        };
        // Pixels not decoded stay colour 0.
        const GifDecodeResult result =
            gif_image_decode(&in, GIF_RULES_REPORT, image.width, image.height, image.interlaced, rows);
        // Only these two results discard the picture; after any other result the rows decoded so
        // far are returned.
        if (result == GIF_FILE_ENDED || result == GIF_BAD_CODE_SIZE) return std::nullopt;
        return p;
    }
}

std::optional<TextPixmap> bmp_decode(const uint8_t* data, size_t size) {
    BmpLayout layout;
    if (!bmp_layout_read(data, size, BMP_RULES_REPORT, &layout)) return std::nullopt;
    const size_t count = layout.palette_entries;
    std::vector<uint8_t> colours(count * 3);
    for (size_t i = 0; i < count; ++i) {
        // Palette entries store blue, green, red, and entry_size is the step between them, so any
        // further byte of an entry is ignored. The loop reverses them into the RGB order
        // palette_pixmap expects.
        const uint8_t* e = data + layout.palette_at + i * layout.entry_size;
        colours[i * 3] = e[2];
        colours[i * 3 + 1] = e[1];
        colours[i * 3 + 2] = e[0];
    }
    TextPixmap p = palette_pixmap(layout.width, layout.height, colours);
    for (int stored = 0; stored < layout.height; ++stored) {
        const uint8_t* row = data + layout.rows_at + static_cast<size_t>(stored) * layout.row_bytes;
        // Rows are stored bottom first. In a picture 10 rows high, stored row 0 becomes picture
        // row 9.
        const int picture_row = layout.height - 1 - stored;
        for (int x = 0; x < layout.width; ++x) {
            put_pixel(&p, static_cast<int>(count), picture_row, x, bmp_pixel_index(row, x, layout.bits));
        }
    }
    return p;
}

std::optional<TextPixmap> gif_read(const char* file) {
    const auto bytes = read_whole(file);
    if (!bytes) return std::nullopt;
    return gif_decode(bytes->data(), bytes->size());
}

std::optional<TextPixmap> bmp_read(const char* file) {
    const auto bytes = read_whole(file);
    if (!bytes) return std::nullopt;
    return bmp_decode(bytes->data(), bytes->size());
}

// Makes an RGB picture with no palette: the header gives 0 colours and the pixels go into a
// separate byte array. Images with other than 3 or 4 channels, or of a refused size, yield none.
// The decoded image is released on either path, so new early returns must not bypass that.
std::optional<TextPixmap> png_read(const char* file) {
    PngImage* image = png_image_read(file);
    if (image == nullptr) return std::nullopt;
    std::optional<TextPixmap> result;
    if ((image->channels == 3 || image->channels == 4) && size_accepted(image->width, image->height)) {
        TextPixmap p;
        p.rgb = true;
        char header[64];
        std::snprintf(header, sizeof header, "%u %u 0 1", image->width, image->height);
        p.texts.emplace_back(header);
        const size_t pixels = static_cast<size_t>(image->width) * image->height;
        p.pixels.resize(pixels * 3);
        const auto channels = static_cast<size_t>(image->channels);
        // The source advances by the channel count but only three bytes are copied, which drops
        // the alpha of a four-channel image.
        for (size_t i = 0; i < pixels; ++i) std::memcpy(&p.pixels[i * 3], image->pixels + i * channels, 3);
        result = std::move(p);
    }
    png_image_free(image);
    return result;
}

// Hands out the live table of RW_PICTURE_READERS slots; whoever walks it must skip those with a
// null reader.
const PictureReaderSlot* picture_readers() { return g_readers; }

// Takes the first free slot, so a new reader is tried after those already present. When no slot is
// free the call changes nothing. With a null extension, the reader is tried only on names as
// given, never on one with an extension added.
void picture_reader_register(PictureReader reader, const char* extension) {
    for (PictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr) {
            slot = {reader, extension};
            return;
        }
    }
}

namespace {

// Every reader on a library member of that name; the temporary copy is removed.
std::optional<TextPixmap> read_member(const char* member, PictureReader only) {
    // The member is extracted once and the same temporary file is offered to each reader in turn,
    // or just to the one passed as only. The returned name is a separate allocation, so the file
    // is removed first and the string freed afterwards.
    char* temp = lib_member_extract_binary(member);
    if (temp == nullptr) return std::nullopt;
    std::optional<TextPixmap> result;
    for (const PictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr || (only != nullptr && slot.reader != only)) continue;
        result = slot.reader(temp);
        if (result) break;
    }
    std::remove(temp);
    sm_ffree(temp);
    return result;
}

// The disk path of a file found along the search path, or "".
std::string with_extension(const char* name, const char* extension) {
    // Builds a name from the given one and the extension, without searching the disk. The buffer
    // is owned here and copied before it is freed; a null result becomes an empty string.
    char* made = rw_fname_ext(name, extension);
    std::string out = made != nullptr ? made : "";
    rw_free(made);
    return out;
}

}  // namespace

// Library members come before disk files: first the exact name with every reader, then the name
// with each extension, tried only with that extension's reader. A null or empty name yields none.
std::optional<TextPixmap> picture_find_and_read(const char* name) {
    if (name == nullptr || *name == '\0') return std::nullopt;
    if (auto p = read_member(name, nullptr)) return p;
    for (const PictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr || slot.extension == nullptr) continue;
        const std::string member = with_extension(name, slot.extension);
        if (member.empty()) continue;
        if (auto p = read_member(member.c_str(), slot.reader)) return p;
    }
    for (const PictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr) continue;
        // The readers form the outer loop, so one reader tries all its candidates before the next
        // starts. For "logo", the bitmap reader tries the name as given, its match on the search
        // path, then the name with "bmp" and that name's match, all before the GIF reader sees any
        // of them.
        std::vector<std::string> candidates{name};
        if (const std::string found = rw_find_on_path(name); !found.empty()) candidates.push_back(found);
        if (slot.extension != nullptr) {
            const std::string named = with_extension(name, slot.extension);
            candidates.push_back(named);
            if (const std::string found = rw_find_on_path(named.c_str()); !found.empty()) candidates.push_back(found);
        }
        for (const std::string& candidate : candidates) {
            if (auto p = slot.reader(candidate.c_str())) return p;
        }
    }
    return std::nullopt;
}
