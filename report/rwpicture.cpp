// Pictures in reports; see rwpicture.h.
//
// Windows bitmap file as picture_write_bmp writes it (little-endian):
//   0   2  "BM"            2   4  file size       10  4  data offset
//   14  4  40 (header)     18  4  width           22  4  height
//   26  2  1 (planes)      28  2  bits per pixel  30  4  0 (no compression)
//   34  4  image size      38  8  0 (resolution)  46  4  colours used
//   50  4  0 (important)   54     palette: 2^bits entries of blue, green, red, 0
//                                 (none for 24 bits), then the rows, last first,
//                                 each padded with zeros to a multiple of 4.
#include "report/rwpicture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/jpegwrite.h"
#include "foundation/osfile.h"
#include "integration/chartsupport.h"
#include "platform/littleendian.h"
#include "props/objhdr.h"
#include "report/rwfiles.h"
#include "report/rwgui.h"
#include "report/rwobject.h"
#include "report/rwservice.h"
#include "report/rwwidgetprops.h"

namespace {

// Turns text pictures into RwPicture records, converts those for the drivers, and keeps the ones a
// report screen shows. A name goes through picture_find_and_read and pixmap_parse to a 24-bit
// record; picture_load_for_widget puts the screen's graph list in front of that, which owns the
// originals while the caller gets a copy or a further reference. Flag 1 divides the pictures: with
// it the Windows side holds them and rw_gui_call does the work, without it their rows are plain
// memory. The chart functions hand over temporary files by name, and chart_convert and
// chart_to_picture remove the chart file they are given.
int header_value(const std::string& header, int field) {
    const char* p = header.c_str();
    // Each turn passes one word, so field 2 of "16 8 3 1" stops before " 3" and atoi skips the
    // blank. A missing field reads as 0, which pixmap_parse refuses for width, height and
    // characters per pixel.
    for (int i = 0; i < field; ++i) {
        while (*p == ' ') ++p;
        while (*p != '\0' && *p != ' ') ++p;
    }
    return std::atoi(p);
}

// The value of a hex digit of either case; -1 also serves parse_colour as the mark where the
// digits end.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The colour of a colour text after its code; false when it sets none.
bool parse_colour(const std::string& text, size_t from, uint8_t rgb[3]) {
    // The search starts after the code, so that code characters reading "c " are not taken for the
    // colour key.
    const size_t c = text.find("c ", from);
    if (c == std::string::npos) return false;
    size_t at = c + 2;
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size() || text[at] != '#') return false;
    ++at;
    size_t end = at;
    while (end < text.size() && hex_digit(text[end]) >= 0) ++end;
    const size_t digits = end - at;
    // Groups of more than 8 digits are taken as their first 8 would be.
    if (digits == 0 || digits % 3 != 0) return false;
    const size_t n = digits / 3;
    // Eight digits at most keep the shift below 64 bits and value * 255 within uint64_t.
    const size_t used = n < 8 ? n : 8;
    const uint64_t max = (uint64_t{1} << (4 * used)) - 1;
    for (size_t g = 0; g < 3; ++g) {
        uint64_t value = 0;
        // Groups lie n digits apart though only the first used digits of each are read, so the low
        // digits of longer groups are skipped.
        for (size_t i = 0; i < used; ++i) value = value * 16 + static_cast<uint64_t>(hex_digit(text[at + g * n + i]));
        // Scales with rounding: in "#f80" the middle digit gives (8 * 255 + 7) / 15 = 136, and f
        // gives 255. Two digits are the byte already.
        rgb[g] = used == 2 ? static_cast<uint8_t>(value) : static_cast<uint8_t>((value * 255 + max / 2) / max);
    }
    return true;
}

// Makes a record with tightly packed rows, or null with nothing left allocated. It does not set
// flags, nor palette when colours is 0: both keep what rw_alloc delivered.
RwPicture* new_picture(int width, int height, int bits, int colours) {
    auto* p = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
    if (p == nullptr) return nullptr;
    p->width = width;
    p->height = height;
    p->bits = bits;
    p->colours = colours;
    // Rounds up to whole bytes without further padding: 5 pixels of 4 bits take (20 + 7) / 8 = 3
    // bytes. The 64-bit product keeps a large width from overflowing int.
    p->bytes_per_row = static_cast<int>((static_cast<int64_t>(width) * bits + 7) / 8);
    const size_t bytes = static_cast<size_t>(p->bytes_per_row) * static_cast<size_t>(height);
    // At least one byte is asked for, so that a null answer can be taken as lack of memory.
    p->pixels = static_cast<uint8_t*>(rw_alloc(bytes > 0 ? bytes : 1));
    if (colours > 0) p->palette = static_cast<uint8_t*>(rw_alloc(static_cast<size_t>(colours) * 4));
    if (p->pixels == nullptr || (colours > 0 && p->palette == nullptr)) {
        rw_picture_free(p);
        return nullptr;
    }
    return p;
}

// The drivers' functions ask this before they look at flags, so a picture the Windows side holds
// also needs a non-null pixels to get past it.
bool empty(const RwPicture* p) { return p == nullptr || p->width <= 0 || p->height <= 0 || p->pixels == nullptr; }

}  // namespace

// Checks the header before allocating, then fills the record from the bytes or from the colour and
// row texts. *out is set only on success; the failures after new_picture free the record
// themselves.
int pixmap_parse(const TextPixmap& pixmap, RwPicture** out) {
    *out = nullptr;
    if (pixmap.texts.empty()) return -2;
    const std::string& header = pixmap.texts[0];
    const int width = header_value(header, 0);
    const int height = header_value(header, 1);
    const int colours = header_value(header, 2);
    const int per_pixel = header_value(header, 3);
    // The signs are tested first, because a negative number cast to unsigned would be huge. The
    // pixel limit holds the 24-bit rows to 2^24 * 3 bytes, so the sizes computed below fit.
    if (width <= 0 || height <= 0 || colours < 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > RW_PICTURE_MAX_PIXELS) {
        return -2;
    }
    if (per_pixel > 2) return RW_PIXMAP_TOO_WIDE;
    if (per_pixel < 1) return -2;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    RwPicture* p = new_picture(width, height, 24, 0);
    if (p == nullptr) return RW_PIXMAP_NO_MEMORY;
    if (pixmap.rgb) {
        if (pixmap.pixels.size() < pixels * 3) {
            rw_picture_free(p);
            return -2;
        }
        // One copy does for all rows, since a 24-bit row is exactly width * 3 bytes here, without
        // padding.
        std::memcpy(p->pixels, pixmap.pixels.data(), pixels * 3);
        *out = p;
        return 0;
    }
    // A header "2 2 3 1" needs 1 + 3 + 2 = 6 texts; surplus ones are ignored.
    if (pixmap.texts.size() < 1 + static_cast<size_t>(colours) + static_cast<size_t>(height)) {
        rw_picture_free(p);
        return -2;
    }
    // Code (first character the low byte) to colour; codes without one are black.
    std::vector<uint8_t> table(size_t{65536} * 3, 0);
    for (int i = 0; i < colours; ++i) {
        const std::string& text = pixmap.texts[1 + static_cast<size_t>(i)];
        if (text.size() < static_cast<size_t>(per_pixel)) continue;
        // Through unsigned char, a character above 127 cannot become a negative index. The
        // two-character code "!" and then "#" is 33 | 35 << 8 = 8993, and the rows below must
        // build it the same way.
        unsigned code = static_cast<unsigned char>(text[0]);
        if (per_pixel == 2) code |= static_cast<unsigned>(static_cast<unsigned char>(text[1])) << 8;
        uint8_t rgb[3] = {0, 0, 0};
        // When a code occurs twice, the later readable colour wins; an unreadable one leaves the
        // entry as it was.
        if (parse_colour(text, static_cast<size_t>(per_pixel), rgb)) std::memcpy(&table[code * 3], rgb, 3);
    }
    for (int y = 0; y < height; ++y) {
        const std::string& row = pixmap.texts[1 + static_cast<size_t>(colours) + static_cast<size_t>(y)];
        uint8_t* to = p->pixels + static_cast<size_t>(y) * static_cast<size_t>(p->bytes_per_row);
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(x) * static_cast<size_t>(per_pixel);
            // A row text that is too short ends its row here without rejecting the picture.
            if (at + static_cast<size_t>(per_pixel) > row.size()) break;
            unsigned code = static_cast<unsigned char>(row[at]);
            if (per_pixel == 2) code |= static_cast<unsigned>(static_cast<unsigned char>(row[at + 1])) << 8;
            std::memcpy(to + static_cast<size_t>(x) * 3, &table[code * 3], 3);
        }
    }
    *out = p;
    return 0;
}

// Folds every failure, from a name not found to a lack of memory, into null; the record belongs to
// the caller.
RwPicture* picture_read_file(const char* name) {
    const auto pixmap = picture_find_and_read(name);
    if (!pixmap) return nullptr;
    RwPicture* picture = nullptr;
    return pixmap_parse(*pixmap, &picture) == 0 ? picture : nullptr;
}

// The copy shares no memory with its source, so either can be freed or converted alone.
RwPicture* picture_copy(const RwPicture* picture) {
    // A picture the Windows side holds has no rows of its own to copy.
    if (picture == nullptr || (picture->flags & 1)) return nullptr;
    RwPicture* p = new_picture(picture->width, picture->height, picture->bits, picture->colours);
    if (p == nullptr) return nullptr;
    p->bytes_per_row = picture->bytes_per_row;
    // new_picture sized the rows from width and bits, but the source may have a longer row; the
    // block is replaced by one of the source's row size so that the rows can be copied whole.
    rw_free(p->pixels);
    const size_t bytes = static_cast<size_t>(picture->bytes_per_row) * static_cast<size_t>(picture->height);
    p->pixels = static_cast<uint8_t*>(rw_alloc(bytes > 0 ? bytes : 1));
    if (p->pixels == nullptr) {
        rw_picture_free(p);
        return nullptr;
    }
    if (bytes > 0 && picture->pixels != nullptr) std::memcpy(p->pixels, picture->pixels, bytes);
    if (picture->colours > 0 && picture->palette != nullptr) {
        std::memcpy(p->palette, picture->palette, static_cast<size_t>(picture->colours) * 4);
    }
    return p;
}

bool picture_make_plain(RwPicture* picture) {
    if (picture == nullptr) return false;
    if (picture->flags & 1) rw_gui_call(RW_GUI_PICTURE_PLAIN, 0, picture);
    // The flag is read again because the call changes the record in place; if the Windows side
    // leaves it set, the answer is false.
    return (picture->flags & 1) == 0;
}

// Gives 0 without converting for null and for a picture that did not become plain, so 0 alone does
// not prove 24 bits.
int picture_to_rgb(RwPicture* picture) {
    // A picture the Windows side holds becomes plain rows first.
    if (!picture_make_plain(picture) || picture->bits == 24) return 0;
    RwPicture* rgb = new_picture(picture->width, picture->height, 24, 0);
    if (rgb == nullptr) return -1;
    // Up to 256 colours the indices are packed from the most significant bit
    // (1, 2, 4 or 8 bits a pixel); above, two bytes a pixel, low byte first.
    const bool wide = picture->colours > 256;
    for (int y = 0; y < picture->height; ++y) {
        const uint8_t* from = picture->pixels + static_cast<size_t>(y) * static_cast<size_t>(picture->bytes_per_row);
        uint8_t* to = rgb->pixels + static_cast<size_t>(y) * static_cast<size_t>(rgb->bytes_per_row);
        for (int x = 0; x < picture->width; ++x) {
            if (!wide) {
                rw_picture_pixel(picture, x, y, to + static_cast<size_t>(x) * 3);
                continue;
            }
            const size_t at = static_cast<size_t>(x) * 2;
            if (at + 2 > static_cast<size_t>(picture->bytes_per_row)) break;
            // Low byte first: the bytes 2c 01 are index 300. An index at or above the colour count
            // has no palette entry and is passed over.
            const int index = le_get_u16(from, at);
            if (index < picture->colours) std::memcpy(to + static_cast<size_t>(x) * 3, picture->palette + index * 4, 3);
        }
    }
    // Exchanging the fields keeps the caller's record at its address; the old rows and palette
    // move into the temporary record and go with it. Until here the picture is untouched, so a
    // failed allocation changes nothing.
    std::swap(picture->pixels, rgb->pixels);
    std::swap(picture->palette, rgb->palette);
    std::swap(picture->bits, rgb->bits);
    std::swap(picture->colours, rgb->colours);
    std::swap(picture->bytes_per_row, rgb->bytes_per_row);
    rw_picture_free(rgb);
    return 0;
}

void picture_ps_grey_append(std::string& out, long index, int grey) {
    char value[8];
    if (index % 32 == 0) out += '\n';
    // The mask holds the text to two digits; a negative value would otherwise print eight.
    std::snprintf(value, sizeof value, "%02x", grey & 0xff);
    out += value;
}

void picture_bmp_file_header(std::vector<uint8_t>& out, uint32_t file_size, uint32_t bits_offset) {
    out.push_back('B');
    out.push_back('M');
    le_append_u32(out, file_size);
    le_append_u32(out, 0);
    le_append_u32(out, bits_offset);
}

std::string picture_ps_data(const RwPicture* picture) {
    if (empty(picture)) return "dummypic\n";
    if (picture->flags & 1) {
        // A picture the Windows side holds: its grey values are the side's.
        std::string grey;
        // The result of the call is not looked at: whatever it put into grey follows the image
        // operator, even when that is nothing.
        RwGuiPsGrey request{&grey, const_cast<RwPicture*>(picture)};
        rw_gui_call(RW_GUI_PS_GREY, 0, &request);
        std::string out;
        char line[128];
        std::snprintf(line, sizeof line, "/rwpixmapbuf %d string def\n", picture->width);
        out += line;
        std::snprintf(line, sizeof line, "%d %d 8 [%d 0 0 %d 0 0]\n", picture->width, std::abs(picture->height),
                      picture->width, -std::abs(picture->height));
        out += line;
        out += "{rwpixmapbuf  readstring} image\n";
        return out + grey;
    }
    char line[128];
    std::string out;
    // The string holds one row at 8 bits a sample. The matrix [w 0 0 -h 0 0] puts the first row at
    // y 0 and lets the rows run down to y -1, so the image hangs below the origin.
    std::snprintf(line, sizeof line, "/rwpixmapbuf %d string def\n", picture->width);
    out += line;
    std::snprintf(line, sizeof line, "%d %d 8 [%d 0 0 %d 0 0]\n", picture->width, picture->height, picture->width,
                  -picture->height);
    out += line;
    out += "{rwpixmapbuf  readstring} image\n";
    long n = 0;
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            uint8_t rgb[3] = {0, 0, 0};
            rw_picture_pixel(picture, x, y, rgb);
            // A plain mean, not weighted by brightness: 200, 100, 50 gives 116, written "74". n
            // counts through the whole picture, so line ends do not follow its rows.
            picture_ps_grey_append(out, n++, (rgb[0] + rgb[1] + rgb[2]) / 3);
        }
    }
    return out;
}

namespace {

// The report form's open flags of the drivers that ask for plain pictures.
constexpr int kOpenPlainHtml = 0x2000;
// Either flag makes picture_load_held answer null, and its callers then read the file into plain
// rows.
constexpr int kOpenPlainPdf = 0x8000;

}  // namespace

int picture_write_jpeg(RwPicture* picture, std::FILE* stream) {
    if (empty(picture) || stream == nullptr) return -1;
    // A picture the Windows side holds becomes plain first.
    picture_make_plain(picture);
    // Converts a copy, so a palette picture stays one for its owner. If the picture could not be
    // made plain, picture_copy gives null and the function fails here.
    RwPicture* rgb = picture_copy(picture);
    if (rgb == nullptr || picture_to_rgb(rgb) != 0) {
        rw_picture_free(rgb);
        return -1;
    }
    const bool ok = jpeg_write_rgb(stream, rgb->pixels, rgb->width, rgb->height,
                                   static_cast<size_t>(rgb->bytes_per_row), 90);
    rw_picture_free(rgb);
    return ok ? 0 : -1;
}

int picture_write_bmp(const RwPicture* picture, const char* file) {
    if (empty(picture) || file == nullptr || *file == '\0') return 1;
    if (picture->flags & 1) {
        // The Windows side writes its own pictures.
        RwPicturePayload payload{nullptr, const_cast<RwPicture*>(picture)};
        RwGuiBmpWrite request{file, &payload};
        return rw_gui_call(RW_GUI_BMP_WRITE, 0, &request) == 0 ? 0 : 1;
    }
    const int bits = picture->bits;
    // Two-byte indices have no form here; such a picture must go through picture_to_rgb first.
    if (bits != 24 && (bits < 1 || bits > 8)) return 1;
    // The table is written at full size whatever the colour count: 4 bits give 16 entries and rows
    // at 54 + 64 = 118.
    const uint32_t entries = bits == 24 ? 0 : (1u << bits);
    const size_t row_bytes = (static_cast<size_t>(picture->width) * static_cast<size_t>(bits) + 7) / 8;
    // Rows of 5 pixels at 24 bits have 15 bytes and are padded to 16.
    const size_t padded = (row_bytes + 3) / 4 * 4;
    const size_t image = padded * static_cast<size_t>(picture->height);
    const uint32_t offset = 54 + 4 * entries;
    std::vector<uint8_t> out;
    out.reserve(offset + image);
    picture_bmp_file_header(out, static_cast<uint32_t>(offset + image), offset);
    le_append_u32(out, 40);
    le_append_u32(out, static_cast<uint32_t>(picture->width));
    le_append_u32(out, static_cast<uint32_t>(picture->height));
    le_append_u16(out, 1);
    le_append_u16(out, static_cast<uint32_t>(bits));
    le_append_u32(out, 0);
    le_append_u32(out, static_cast<uint32_t>(image));
    le_append_u32(out, 0);
    le_append_u32(out, 0);
    le_append_u32(out, static_cast<uint32_t>(picture->colours));
    le_append_u32(out, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t rgb[3] = {0, 0, 0};
        // Entries past the colour count are black: 5 colours at 4 bits leave 11 of them.
        if (static_cast<int>(i) < picture->colours && picture->palette != nullptr) {
            std::memcpy(rgb, picture->palette + i * 4, 3);
        }
        // The record keeps red first, the file blue first; the pixels of 24 bits are turned round
        // likewise below.
        out.insert(out.end(), {rgb[2], rgb[1], rgb[0], 0});
    }
    for (int y = picture->height - 1; y >= 0; --y) {
        const uint8_t* row = picture->pixels + static_cast<size_t>(y) * static_cast<size_t>(picture->bytes_per_row);
        const size_t start = out.size();
        if (bits == 24) {
            for (int x = 0; x < picture->width; ++x) out.insert(out.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
        } else {
            // Packed indices have the same bit order in memory and in the file, so they go over
            // unchanged; only the row size may differ.
            out.insert(out.end(), row, row + row_bytes);
        }
        // Counted from the row's start, this fills up with zeros to the same size for each row, as
        // the image size in the header promises.
        out.resize(start + padded, 0);
    }
    return sys_write_file_replace(file, out.data(), out.size()) == 0 ? 0 : 1;
}

// The picture of a file as the Windows side holds it (flags 3), unless the
// report form asks for plain pictures (the HTML and PDF drivers' open flags
// 0x2000 and 0x8000) or there is no Windows side; null then or when it cannot
// be loaded.
RwPicture* picture_load_held(ScreenRecord* owner, const char* file) {
    if (rw_gui_hook() == nullptr) return nullptr;
    // A screen without a report extension has no open flags to forbid it, so the Windows side is
    // asked.
    const RwScreenExt* ext = owner != nullptr ? rw_screen_ext(owner) : nullptr;
    if (ext != nullptr && (ext->open_flags & (kOpenPlainHtml | kOpenPlainPdf)) != 0) return nullptr;
    RwPicturePayload payload{const_cast<char*>(file), nullptr};
    RwGuiPictureLoad request{0, &payload};
    rw_gui_call(RW_GUI_PICTURE_LOAD, 0, &request);
    // The bit of value 1 in these flags is the mark of a held picture that the other functions
    // test.
    if (payload.picture != nullptr) payload.picture->flags = 3;
    return payload.picture;
}

// The name is copied before loading, so the caller gets it, and must free it, even when the
// picture is null.
RwPicture* picture_load_for_widget(ScreenObject* widget, char** name) {
    *name = nullptr;
    if (widget == nullptr) return nullptr;
    const char* file = rw_widget_prop_active_pixmap(widget);
    if (*file == '\0') return nullptr;
    *name = rw_strndup(file, -1);
    // Without a list nothing is shared, and the fresh picture goes straight to the caller.
    RwGraphEntry** list = rw_screen_graph_list(widget->owner);
    if (list == nullptr) {
        if (RwPicture* held = picture_load_held(widget->owner, file)) return held;
        return picture_read_file(file);
    }
    // Names are compared exactly, so two spellings of one file make two entries.
    RwGraphEntry* entry = *list;
    while (entry != nullptr && std::strcmp(entry->name, file) != 0) entry = entry->next;
    if (entry == nullptr) {
        // A picture that cannot be loaded is not kept: the next widget that
        // names it tries again.
        RwPicture* picture = picture_load_held(widget->owner, file);
        if (picture == nullptr) picture = picture_read_file(file);
        if (picture == nullptr) return nullptr;
        entry = static_cast<RwGraphEntry*>(rw_alloc(sizeof(RwGraphEntry)));
        char* kept = entry != nullptr ? rw_strndup(file, -1) : nullptr;
        // Covers both failed allocations, as the name is only tried once there is an entry.
        if (kept == nullptr) {
            // Without room to keep it the picture goes to the item alone.
            rw_free(entry);
            return picture;
        }
        entry->name = kept;
        entry->picture = picture;
        entry->next = *list;
        *list = entry;
    }
    // A held picture is shared through one more reference of the Windows
    // side, a plain one copied.
    if (entry->picture->flags & 1) return picture_load_held(widget->owner, file);
    // The list frees its picture in picture_list_free and the caller frees what it gets, so
    // handing out the same pointer would free it twice.
    return picture_copy(entry->picture);
}

void picture_list_free(ScreenRecord* screen) {
    RwGraphEntry** list = rw_screen_graph_list(screen);
    if (list == nullptr) return;
    RwGraphEntry* entry = *list;
    *list = nullptr;
    // The list head is already null, so a second call finds nothing to free. The next pointer is
    // fetched before its entry goes.
    while (entry != nullptr) {
        RwGraphEntry* next = entry->next;
        rw_picture_free(entry->picture);
        rw_free(entry->name);
        rw_free(entry);
        entry = next;
    }
}

// Pictures that failed to load or found no room in the list are not counted.
int picture_list_loads(ScreenRecord* screen) {
    RwGraphEntry** list = rw_screen_graph_list(screen);
    int loads = 0;
    for (const RwGraphEntry* entry = list != nullptr ? *list : nullptr; entry != nullptr; entry = entry->next) ++loads;
    return loads;
}

// The answer is 0 on failure too, so callers must look at payload->name. An earlier name is
// overwritten without being freed.
int chart_save_temp(ScreenObject* chart, RwGraphPayload* payload) {
    if (payload == nullptr) return 0;
    payload->name = nullptr;
    char* name = rw_temp_create(".v");
    if (name == nullptr) return 0;
    // The cast is not checked: chart must really be a box.
    if (chart_export(reinterpret_cast<BoxObject*>(chart), name, "zozaroziD") != 0) {
        std::remove(name);
        rw_free(name);
        return 0;
    }
    payload->name = name;
    return 0;
}

void chart_convert(RwGraphPayload* payload, int kind) {
    if (payload == nullptr || payload->name == nullptr) return;
    const char* device = kind == 1 ? "wmf" : "eps";
    char* output = rw_temp_create(kind == 1 ? ".wmf" : ".eps");
    // The result of rendering is not used. Without an output name the payload ends up null, and a
    // further call returns at once.
    if (output != nullptr) chart_file_render(payload->name, "zozaroziD", output, device);
    std::remove(payload->name);
    rw_free(payload->name);
    payload->name = output;
}

// Takes height before width, while chart_file_to_gif wants width first. The chart file is removed
// even when no picture results, but its name stays the caller's to free.
RwPicture* chart_to_picture(const char* chart_file, int height, int width, int transparent) {
    if (chart_file == nullptr) return nullptr;
    RwPicture* picture = nullptr;
    if (char* gif = rw_temp_create(".gif")) {
        if (chart_file_to_gif(chart_file, gif, width, height, transparent) == 0) picture = picture_read_file(gif);
        std::remove(gif);
        rw_free(gif);
    }
    std::remove(chart_file);
    return picture;
}
