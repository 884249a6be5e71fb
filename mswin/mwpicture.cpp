// The driver's pictures; see mwpicture.h.
//
// A picture is looked for as a bitmap resource first (the program's module,
// then every other loaded module), then read from a file. The reader the
// name's extension prefers ("bmp", "gif", "jpg" or "jpeg") goes first, then
// every other reader in table order: on a library member of that name, then
// on the name itself and on its path along the search path. A name without
// extension is also tried with each reader's extension added, as a member
// and then as a file.
#include "mswin/mwpicture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "foundation/bmpdecode.h"
#include "foundation/libscreen.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/pngimage.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdialogs.h"
#include "mswin/mwfield.h"
#include "mswin/mwgif.h"
#include "mswin/mwlabel.h"
#include "mswin/mwpalette.h"
#include "mswin/mwwinmap.h"
#include "pi/piattrs.h"
#include "pi/pilabel.h"
#include "platform/dynlib.h"
#include "platform/littleendian.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_alloc.h"

namespace {

constexpr int kBuiltInReaders = 3;
MwPictureReaderSlot g_readers[MW_PICTURE_READERS] = {
    {mw_bmp_read, "bmp"},
    {mw_gif_read, "gif"},
    {mw_png_read, "png"},
};

// The cache, newest first.
std::vector<std::unique_ptr<PictureRecord>> g_cache;

// The reader an extension prefers; "png" has none, so a ".png" name tries
// every reader in turn.
MwPictureReader preferred_reader(const std::string& extension) {
    const char* wanted = nullptr;
    if (strcasecmp(extension.c_str(), "bmp") == 0) wanted = "bmp";
    if (strcasecmp(extension.c_str(), "gif") == 0) wanted = "gif";
    if (strcasecmp(extension.c_str(), "jpg") == 0 || strcasecmp(extension.c_str(), "jpeg") == 0) wanted = "jpg";
    if (wanted == nullptr) return nullptr;
    for (const MwPictureReaderSlot& slot : g_readers) {
        if (slot.reader != nullptr && std::strcmp(slot.extension, wanted) == 0) return slot.reader;
    }
    return nullptr;
}

// The name's extension (after its last dot, when the dot follows the last
// separator), or "".
std::string extension_of(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos && separator > dot) return {};
    return name.substr(dot + 1);
}

HGLOBAL picture_global_copy(const uint8_t* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (block == nullptr) return nullptr;
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// The readers on a library member of that name: only, or the preferred one
// then every other; the temporary copy is removed.
HGLOBAL read_member(const std::string& member, MwPictureReader preferred, bool only) {
    char* temp = lib_member_extract_binary(member.c_str());
    if (temp == nullptr) return nullptr;
    HGLOBAL result = preferred != nullptr ? preferred(temp) : nullptr;
    for (int i = 0; result == nullptr && !only && i < MW_PICTURE_READERS; ++i) {
        if (g_readers[i].reader != nullptr && g_readers[i].reader != preferred) result = g_readers[i].reader(temp);
    }
    std::remove(temp);
    sm_ffree(temp);
    return result;
}

// A reader on the name, then on its path along the search path (when that
// is another path).
HGLOBAL read_file_or_path(MwPictureReader reader, const std::string& name, const std::string& found) {
    if (HGLOBAL m = reader(name.c_str())) return m;
    return found.empty() || found == name ? nullptr : reader(found.c_str());
}

HGLOBAL read_picture_file(const std::string& name) {
    const std::string extension = extension_of(name);
    const MwPictureReader preferred = preferred_reader(extension);
    if (HGLOBAL m = read_member(name, preferred, false)) return m;
    if (extension.empty()) {
        for (const MwPictureReaderSlot& slot : g_readers) {
            if (slot.reader == nullptr) continue;
            if (HGLOBAL m = read_member(name + "." + slot.extension, slot.reader, true)) return m;
        }
    }
    const std::string found = kv_file_find_path(name.c_str());
    if (preferred != nullptr) {
        if (HGLOBAL m = read_file_or_path(preferred, name, found)) return m;
    }
    for (const MwPictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr || slot.reader == preferred) continue;
        if (HGLOBAL m = read_file_or_path(slot.reader, name, found)) return m;
    }
    if (extension.empty()) {
        for (const MwPictureReaderSlot& slot : g_readers) {
            if (slot.reader == nullptr) continue;
            const std::string named = name + "." + slot.extension;
            if (HGLOBAL m = read_file_or_path(slot.reader, named, kv_file_find_path(named.c_str()))) return m;
        }
    }
    return nullptr;
}

// Whether a picture's memory (at least 40 bytes) begins with a frame header.
bool picture_is_frame(const uint8_t* memory) { return std::memcmp(memory, MW_FRAME_MAGIC, sizeof MW_FRAME_MAGIC) == 0; }

// The bitmap of a picture's memory: after an "extra" header when there is one.
const uint8_t* dib_of(const uint8_t* memory) { return picture_is_frame(memory) ? memory + MW_FRAME_HEADER_SIZE : memory; }

// Where a bitmap's bits begin: after its header, the masks of a 40-byte
// header with bit fields, and the colour table.
size_t dib_bits_offset(const uint8_t* dib) {
    const uint32_t header = le_get_u32(dib, 0);
    const bool masks = header == MW_DIB_HEADER_SIZE && le_get_u32(dib, 16) == 3;
    return header + (masks ? 12 : 0) + static_cast<size_t>(mw_picture_colour_count(dib)) * 4;
}


COLORREF entry_colour(const uint8_t* e) { return RGB(e[2], e[1], e[0]); }

// Calls fn with every colour-table entry (blue, green, red, 0) of every
// bitmap of a picture's memory.
template <typename Fn>
void for_each_table_entry(uint8_t* memory, size_t size, Fn fn) {
    size_t at = 0;
    while (at < size && size - at >= MW_DIB_HEADER_SIZE) {
        const bool frame = picture_is_frame(memory + at);
        const size_t header = at + (frame ? MW_FRAME_HEADER_SIZE : 0);
        if (header + MW_DIB_HEADER_SIZE > size) return;
        const size_t entries = static_cast<size_t>(mw_picture_colour_count(memory + header));
        const size_t table = header + le_get_u32(memory, header);
        for (size_t i = 0; i < entries && table + i * 4 + 4 <= size; ++i) fn(memory + table + i * 4);
        if (!frame) return;
        const size_t next = le_get_u32(memory, at + MW_FRAME_BLOCK_SIZE);
        if (next == 0) return;
        at += next;
    }
}

// With the key, black, grey 128, light grey 192 and white of every colour
// table become the button text, shadow, face and highlight colours.
void map_system_colours(uint8_t* memory, size_t size) {
    const struct {
        COLORREF from;
        int to;
    } kMap[] = {{RGB(0, 0, 0), COLOR_BTNTEXT},
                {RGB(128, 128, 128), COLOR_BTNSHADOW},
                {RGB(192, 192, 192), COLOR_BTNFACE},
                {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};
    for_each_table_entry(memory, size, [&](uint8_t* e) {
        for (const auto& m : kMap) {
            if (entry_colour(e) != m.from) continue;
            const COLORREF c = GetSysColor(m.to);
            e[0] = GetBValue(c);
            e[1] = GetGValue(c);
            e[2] = GetRValue(c);
            break;
        }
    });
}

// Whether every bitmap of a picture's memory lies within its size: the
// header, masks, colour table and rows of each frame block, or of the one
// bitmap, so that drawing never reads past the picture's bits.
bool bitmaps_fit(const uint8_t* memory, size_t size) {
    size_t at = 0;
    for (;;) {
        if (size - at < MW_DIB_HEADER_SIZE) return false;
        const bool frame = picture_is_frame(memory + at);
        const size_t block = frame ? le_get_u32(memory, at + MW_FRAME_BLOCK_SIZE) : size - at;
        const size_t header = at + (frame ? MW_FRAME_HEADER_SIZE : 0);
        if (block > size - at || header + MW_DIB_HEADER_SIZE > at + block) return false;
        const uint8_t* dib = memory + header;
        const uint32_t header_size = le_get_u32(dib, 0);
        const int64_t width = static_cast<int32_t>(le_get_u32(dib, 4));
        const int64_t raw_height = static_cast<int32_t>(le_get_u32(dib, 8));
        const int64_t height = raw_height < 0 ? -raw_height : raw_height;
        const int bits = le_get_u16(dib, 14);
        if (header_size < MW_DIB_HEADER_SIZE || header_size > 124 || width <= 0 || height <= 0 || bits <= 0 ||
            bits > 32) {
            return false;
        }
        // A row is at most 2^31 pixels of 32 bits; the rows are compared by
        // division, so that no product can overflow.
        const size_t row_bytes = ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
        const size_t bits_at = header + dib_bits_offset(dib);
        if (bits_at > at + block || (at + block - bits_at) / row_bytes < static_cast<size_t>(height)) return false;
        if (!frame) return true;
        at += block;
        if (at == size || size - at < MW_FRAME_HEADER_SIZE || !picture_is_frame(memory + at)) return at <= size;
    }
}

// The JPEG library and its two exports: a file into a packed 24-bit DIB in
// a global block (its pointer, or null), and a DIB reduced to at most that
// many colours in a new block (or null).
using JpegReadFile = void* (*)(const char* path);
using JpegReduce = void* (*)(void* dib, int colours, int flag);
void* g_jpeg_library = nullptr;
JpegReadFile g_jpeg_read = nullptr;
JpegReduce g_jpeg_reduce = nullptr;

// The JPEG reader: the library's bitmap, reduced to 256 colours when it has
// more; a pointer that is not the start of a global block is no picture.
HGLOBAL jpeg_read(const char* path) {
    if (g_jpeg_read == nullptr) return nullptr;
    void* dib = g_jpeg_read(path);
    HGLOBAL block = dib != nullptr ? GlobalHandle(dib) : nullptr;
    if (block == nullptr || GlobalSize(block) < MW_DIB_HEADER_SIZE) return nullptr;
    const auto* header = static_cast<const uint8_t*>(dib);
    const uint32_t used = le_get_u32(header, 32);
    const int bits = le_get_u16(header, 14);
    if (used > 256 || (used == 0 && bits > 8)) {
        void* reduced = g_jpeg_reduce(dib, 256, 1);
        HGLOBAL smaller = reduced != nullptr ? GlobalHandle(reduced) : nullptr;
        if (smaller != nullptr) {
            GlobalFree(block);
            block = smaller;
        }
    }
    return block;
}

}  // namespace

void mw_jpeg_init() {
    if (g_jpeg_library != nullptr) return;
    int error = 0;
    g_jpeg_library = dynlib_open("ostjpeg", &error);
    if (g_jpeg_library == nullptr) return;
    g_jpeg_read = reinterpret_cast<JpegReadFile>(dynlib_symbol(g_jpeg_library, "ReadFileIntoDIB"));
    g_jpeg_reduce = reinterpret_cast<JpegReduce>(dynlib_symbol(g_jpeg_library, "ReduceDIB"));
    if (g_jpeg_read == nullptr || g_jpeg_reduce == nullptr || !mw_picture_reader_register(jpeg_read, "jpg")) {
        mw_jpeg_done();
    }
}

void mw_jpeg_done() {
    for (int i = kBuiltInReaders; i < MW_PICTURE_READERS; ++i) {
        if (g_readers[i].reader == jpeg_read) g_readers[i] = {nullptr, nullptr};
    }
    if (g_jpeg_library != nullptr) dynlib_close(g_jpeg_library);
    g_jpeg_library = nullptr;
    g_jpeg_read = nullptr;
    g_jpeg_reduce = nullptr;
}

const MwPictureReaderSlot* mw_picture_readers() { return g_readers; }

bool mw_picture_reader_register(MwPictureReader reader, const char* extension) {
    for (MwPictureReaderSlot& slot : g_readers) {
        if (slot.reader == nullptr) {
            slot = {reader, extension};
            return true;
        }
    }
    return false;
}

void mw_picture_readers_reset() {
    for (int i = kBuiltInReaders; i < MW_PICTURE_READERS; ++i) g_readers[i] = {nullptr, nullptr};
}

HGLOBAL mw_bmp_read(const char* path) {
    std::vector<uint8_t> bytes;
    if (!sys_read_whole(path, &bytes)) return nullptr;
    BmpLayout l;
    if (!bmp_layout_read(bytes.data(), bytes.size(), BMP_RULES_DRIVER, &l)) return nullptr;
    // The packed bitmap: the header (with its masks) and the table, then the
    // rows from where the file keeps them.
    const size_t table_end = l.palette_at + l.palette_entries * l.entry_size;
    const size_t rows = l.row_bytes * static_cast<size_t>(l.height);
    std::vector<uint8_t> dib(bytes.begin() + 14, bytes.begin() + static_cast<long>(table_end));
    dib.insert(dib.end(), bytes.begin() + static_cast<long>(l.rows_at), bytes.begin() + static_cast<long>(l.rows_at + rows));
    // The colours-used count says how many entries the table holds (none
    // for deeper bitmaps).
    dib[32] = static_cast<uint8_t>(l.palette_entries);
    dib[33] = static_cast<uint8_t>(l.palette_entries >> 8);
    dib[34] = 0;
    dib[35] = 0;
    return picture_global_copy(dib.data(), dib.size());
}

HGLOBAL mw_png_read(const char* path) {
    PngImage* image = png_image_read(path);
    if (image == nullptr) return nullptr;
    HGLOBAL block = nullptr;
    // The file's dimensions fit the header's signed words (libpng keeps them
    // below 2^31), and its pixels are in memory already: a size of its rows
    // cannot overflow, and the block is the only limit.
    const size_t width = image->width, height = image->height, channels = static_cast<size_t>(image->channels);
    const size_t row_bytes = (width * 3 + 3) / 4 * 4;
    const bool fits = width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
                      height <= (SIZE_MAX - MW_DIB_HEADER_SIZE) / row_bytes;
    if ((channels == 3 || channels == 4) && fits) block = GlobalAlloc(GHND, MW_DIB_HEADER_SIZE + row_bytes * height);
    if (block != nullptr) {
        auto* dib = static_cast<uint8_t*>(GlobalLock(block));
        uint8_t* h = dib;
        const uint32_t fields[] = {MW_DIB_HEADER_SIZE, image->width, image->height};
        for (int i = 0; i < 3; ++i) {
            for (int b = 0; b < 4; ++b) h[i * 4 + b] = static_cast<uint8_t>(fields[i] >> (8 * b));
        }
        h[12] = 1;
        h[14] = 24;
        for (size_t y = 0; y < height; ++y) {
            const uint8_t* from = image->pixels + y * width * channels;
            uint8_t* to = dib + MW_DIB_HEADER_SIZE + (height - 1 - y) * row_bytes;
            for (size_t x = 0; x < width; ++x) {
                to[x * 3] = from[x * channels + 2];
                to[x * 3 + 1] = from[x * channels + 1];
                to[x * 3 + 2] = from[x * channels];
            }
        }
        GlobalUnlock(block);
    }
    png_image_free(image);
    return block;
}

int mw_picture_colour_count(const uint8_t* header) {
    const int bits = le_get_u16(header, 14);
    const uint32_t used = le_get_u32(header, 32);
    if (bits > 8) return 0;
    const uint32_t all = 1u << bits;
    return static_cast<int>(used != 0 && used <= all ? used : all);
}

PictureRecord* mw_picture_load(const char* name, int system_colours) {
    if (name == nullptr || *name == '\0') return nullptr;
    const bool key = system_colours != 0;
    for (const auto& r : g_cache) {
        if (r->name == name && r->system_colours == key) {
            ++r->references;
            return r.get();
        }
    }
    mw_gif_results_clear();
    auto record = std::make_unique<PictureRecord>();
    HMODULE module = nullptr;
    if (HRSRC resource = mw_resource_find(name, RT_BITMAP, &module)) {
        const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
        const size_t size = SizeofResource(module, resource);
        if (bytes == nullptr || size < MW_DIB_HEADER_SIZE) return nullptr;
        if (key) {
            record->memory = picture_global_copy(bytes, size);
        } else {
            record->memory = LoadResource(module, resource);
            record->from_resource = true;
        }
        record->bytes = size;
    } else {
        record->memory = read_picture_file(name);
        if (record->memory != nullptr) record->bytes = GlobalSize(record->memory);
    }
    if (record->memory == nullptr) return nullptr;
    record->name = name;
    record->references = 1;
    record->system_colours = key;
    const MwGifResults& gif = mw_gif_results();
    if (gif.frame_count > 0 && !record->from_resource) {
        record->frame_count = gif.frame_count;
        record->loop_count = gif.loop_count;
        record->width = gif.width;
        record->height = gif.height;
    }
    uint8_t* memory = mw_picture_lock(record.get(), nullptr);
    if (memory == nullptr || !bitmaps_fit(memory, record->bytes)) {
        mw_picture_unlock(record.get());
        if (!record->from_resource) GlobalFree(record->memory);
        return nullptr;
    }
    if (record->width == 0 || record->height == 0) {
        const uint8_t* dib = dib_of(memory);
        record->width = static_cast<int32_t>(le_get_u32(dib, 4));
        const int32_t height = static_cast<int32_t>(le_get_u32(dib, 8));
        record->height = height < 0 ? -height : height;
    }
    if (key) map_system_colours(memory, record->bytes);
    mw_picture_unlock(record.get());
    g_cache.insert(g_cache.begin(), std::move(record));
    mw_picture_palette(g_cache.front().get(), 1);
    return g_cache.front().get();
}

PictureRecord* mw_picture_adopt(HGLOBAL memory) {
    if (memory == nullptr) return nullptr;
    auto record = std::make_unique<PictureRecord>();
    record->memory = memory;
    record->bytes = GlobalSize(memory);
    record->references = 1;
    uint8_t* bytes = mw_picture_lock(record.get(), nullptr);
    if (bytes == nullptr || record->bytes < MW_DIB_HEADER_SIZE || !bitmaps_fit(bytes, record->bytes)) {
        if (bytes != nullptr) mw_picture_unlock(record.get());
        GlobalFree(memory);
        return nullptr;
    }
    const uint8_t* dib = dib_of(bytes);
    record->width = static_cast<int32_t>(le_get_u32(dib, 4));
    const int32_t height = static_cast<int32_t>(le_get_u32(dib, 8));
    record->height = height < 0 ? -height : height;
    mw_picture_unlock(record.get());
    g_cache.insert(g_cache.begin(), std::move(record));
    mw_picture_palette(g_cache.front().get(), 1);
    return g_cache.front().get();
}

namespace {

PictureAnimation* animation_of(const PictureRecord* picture, HWND window) {
    if (picture == nullptr || window == nullptr) return nullptr;
    for (const auto& a : picture->animations) {
        if (a->window == window) return a.get();
    }
    return nullptr;
}

// The offset of frame index within the memory, or the memory's size when the
// chain is shorter or a block's size does not fit.
size_t frame_offset(const uint8_t* memory, size_t size, int index) {
    size_t at = 0;
    for (int i = 0; i < index; ++i) {
        if (size - at < MW_FRAME_HEADER_SIZE + MW_DIB_HEADER_SIZE) return size;
        const size_t block = le_get_u32(memory, at + MW_FRAME_BLOCK_SIZE);
        if (block < MW_FRAME_HEADER_SIZE + MW_DIB_HEADER_SIZE || block > size - at) return size;
        at += block;
    }
    return size - at < MW_FRAME_HEADER_SIZE + MW_DIB_HEADER_SIZE ? size : at;
}

void animation_tick(HWND, UINT, UINT_PTR id, DWORD);

// Whether the window shows a field widget or a label on a tab card that is
// not shown.
bool picture_on_hidden_card(HWND window) {
    const ScreenObject* object = nullptr;
    if (const ElementRecord* e = wc_window_element(window); e != nullptr) {
        object = e->field != nullptr ? &e->field->header : nullptr;
    } else if (const MwLabelRecord* l = mw_label_record_of_window(window); l != nullptr && l->label != nullptr) {
        const TextArea* text = pi_label_object(l->label);
        object = text != nullptr ? &text->header : nullptr;
    }
    return object != nullptr && tab_widget_is_hidden(object) != 0;
}

// Shows the node's frame: its place and delay, the timer (re)started when
// the delay changed or none runs, and the window repainted. On a tab card
// that is not shown the animation goes on and only the repaint is left out,
// so the picture is at its running frame whenever its card or its deck
// comes back.
void show_frame(PictureAnimation* a) {
    PictureRecord* picture = a->picture;
    const uint8_t* frame = mw_picture_lock(picture, a->window);
    if (frame == nullptr) return;
    a->left = static_cast<int32_t>(le_get_u32(frame, MW_FRAME_LEFT));
    a->top = static_cast<int32_t>(le_get_u32(frame, MW_FRAME_TOP));
    a->redraw_parent = le_get_u32(frame, MW_FRAME_TRANSPARENT) != 0;
    const int delay = static_cast<int>(le_get_u32(frame, MW_FRAME_DELAY));
    mw_picture_unlock(picture);
    if (delay != a->delay || !a->timer_running) {
        a->delay = delay;
        a->timer_running = SetTimer(a->window, reinterpret_cast<UINT_PTR>(a), static_cast<UINT>(delay), animation_tick) != 0;
    }
    if (picture_on_hidden_card(a->window)) return;
    InvalidateRect(a->window, nullptr, FALSE);
    if (a->redraw_parent && a->parent != nullptr) {
        RECT r{};
        GetWindowRect(a->window, &r);
        MapWindowPoints(nullptr, a->parent, reinterpret_cast<POINT*>(&r), 2);
        InvalidateRect(a->parent, &r, TRUE);
    }
}

void animation_tick(HWND window, UINT, UINT_PTR id, DWORD) {
    // The identifier is a node only while some record holds it.
    for (const auto& record : g_cache) {
        for (const auto& node : record->animations) {
            if (reinterpret_cast<UINT_PTR>(node.get()) != id || node->window != window) continue;
            PictureAnimation* a = node.get();
            if (a->frame < record->frame_count - 1) {
                ++a->frame;
            } else {
                if (record->loop_count > 0) {
                    if (a->loops_done >= record->loop_count) {
                        KillTimer(window, id);
                        a->timer_running = false;
                        return;
                    }
                    ++a->loops_done;
                }
                a->frame = 0;
            }
            show_frame(a);
            return;
        }
    }
}

}  // namespace

uint8_t* mw_picture_lock(PictureRecord* picture, HWND window) {
    if (picture == nullptr || picture->memory == nullptr) return nullptr;
    auto* memory = static_cast<uint8_t*>(picture->from_resource ? LockResource(picture->memory)
                                                                : GlobalLock(picture->memory));
    const PictureAnimation* a = animation_of(picture, window);
    if (memory == nullptr || a == nullptr || a->frame == 0) return memory;
    const size_t at = frame_offset(memory, picture->bytes, a->frame);
    return at < picture->bytes ? memory + at : memory;
}

void mw_picture_animate(PictureRecord* picture, HWND window) {
    if (picture == nullptr || window == nullptr || picture->frame_count < 2) return;
    PictureAnimation* a = animation_of(picture, window);
    if (a == nullptr) {
        auto node = std::make_unique<PictureAnimation>();
        node->window = window;
        node->picture = picture;
        node->parent = GetParent(window);
        a = node.get();
        picture->animations.push_back(std::move(node));
    }
    a->frame = 0;
    a->loops_done = 0;
    show_frame(a);
}

void mw_picture_stop(PictureRecord* picture, HWND window) {
    PictureAnimation* a = animation_of(picture, window);
    if (a == nullptr || !a->timer_running) return;
    KillTimer(window, reinterpret_cast<UINT_PTR>(a));
    a->timer_running = false;
}

void mw_picture_forget(PictureRecord* picture, HWND window) {
    mw_picture_stop(picture, window);
    if (picture == nullptr) return;
    std::erase_if(picture->animations, [&](const auto& a) { return a->window == window; });
}

const PictureAnimation* mw_picture_animation(const PictureRecord* picture, HWND window) {
    return animation_of(picture, window);
}

void mw_picture_unlock(PictureRecord* picture) {
    if (picture != nullptr && picture->memory != nullptr && !picture->from_resource) GlobalUnlock(picture->memory);
}

void mw_picture_release(PictureRecord* picture, HWND window) {
    if (picture == nullptr) return;
    if (window != nullptr) mw_picture_forget(picture, window);
    if (--picture->references > 0) return;
    for (const auto& a : picture->animations) {
        if (a->timer_running) KillTimer(a->window, reinterpret_cast<UINT_PTR>(a.get()));
    }
    mw_picture_palette(picture, 0);
    const auto it = std::find_if(g_cache.begin(), g_cache.end(), [&](const auto& r) { return r.get() == picture; });
    if (!picture->from_resource && picture->memory != nullptr) GlobalFree(picture->memory);
    if (it != g_cache.end()) g_cache.erase(it);
}

void mw_picture_size(const PictureRecord* picture, int* width, int* height) {
    *width = picture != nullptr ? picture->width : 0;
    *height = picture != nullptr ? picture->height : 0;
}

void mw_picture_palette(PictureRecord* picture, int add) {
    if (picture == nullptr || wc_palette_in_use() == 0) return;
    uint8_t* memory = mw_picture_lock(picture, nullptr);
    if (memory == nullptr) return;
    for_each_table_entry(memory, picture->bytes, [&](const uint8_t* e) {
        if (add != 0) {
            wc_palette_rgb(e[2], e[1], e[0], 0);
        } else if (const COLORREF c = wc_palette_lookup(e[2], e[1], e[0]); c != static_cast<COLORREF>(-1)) {
            wc_palette_color_release(c, 0);
        }
    });
    mw_picture_unlock(picture);
}

int mw_picture_cache_count() { return static_cast<int>(g_cache.size()); }

void wc_picture_draw(HDC dc, HWND window, const RECT* rect, PictureRecord* picture) {
    uint8_t* memory = mw_picture_lock(picture, window);
    if (memory == nullptr) return;
    const bool frame = picture_is_frame(memory);
    uint8_t* dib = frame ? memory + MW_FRAME_HEADER_SIZE : memory;
    auto* info = reinterpret_cast<BITMAPINFO*>(dib);
    const int dib_width = static_cast<int32_t>(le_get_u32(dib, 4));
    const int32_t h = static_cast<int32_t>(le_get_u32(dib, 8));
    const int dib_height = h < 0 ? -h : h;
    const size_t entries = static_cast<size_t>(mw_picture_colour_count(dib));
    const uint8_t* bits = dib + dib_bits_offset(dib);
    int left = rect->left, top = rect->top;
    int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (frame && picture->width > 0 && picture->height > 0) {
        const double sx = static_cast<double>(width) / picture->width;
        const double sy = static_cast<double>(height) / picture->height;
        left = rect->left + static_cast<int>(static_cast<int32_t>(le_get_u32(memory, MW_FRAME_LEFT)) * sx + 0.5);
        top = rect->top + static_cast<int>(static_cast<int32_t>(le_get_u32(memory, MW_FRAME_TOP)) * sy + 0.5);
        width = static_cast<int>(dib_width * sx + 0.5);
        height = static_cast<int>(dib_height * sy + 0.5);
    }
    const bool transparent = frame && le_get_u32(memory, MW_FRAME_TRANSPARENT) != 0 &&
                             memory[MW_FRAME_TRANSPARENT_INDEX] < entries;
    if (!transparent) {
        StretchDIBits(dc, left, top, width, height, 0, 0, dib_width, dib_height, bits, info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        // A mask (black everywhere, white at the transparent index) ANDed in,
        // then the picture with black at that index ORed over it.
        uint8_t* table = dib + le_get_u32(dib, 0);
        const size_t index = memory[MW_FRAME_TRANSPARENT_INDEX];
        std::vector<uint8_t> saved(table, table + entries * 4);
        std::fill(table, table + entries * 4, uint8_t{0});
        std::fill(table + index * 4, table + index * 4 + 3, uint8_t{255});
        StretchDIBits(dc, left, top, width, height, 0, 0, dib_width, dib_height, bits, info, DIB_RGB_COLORS, SRCAND);
        std::copy(saved.begin(), saved.end(), table);
        std::fill(table + index * 4, table + index * 4 + 4, uint8_t{0});
        StretchDIBits(dc, left, top, width, height, 0, 0, dib_width, dib_height, bits, info, DIB_RGB_COLORS, SRCPAINT);
        std::copy(saved.begin(), saved.end(), table);
    }
    mw_picture_unlock(picture);
}

void wc_picture_draw_client(HDC dc, HWND window, PictureRecord* picture) {
    RECT r{};
    GetClientRect(window, &r);
    wc_picture_draw(dc, window, &r, picture);
}

HBITMAP wc_picture_to_bitmap(const char* name, int width, int height) {
    PictureRecord* picture = mw_picture_load(name, 0);
    if (picture == nullptr) return nullptr;
    if (width == 0 || height == 0) mw_picture_size(picture, &width, &height);
    HBITMAP bitmap = nullptr;
    if (width > 0 && height > 0) {
        HDC screen = mw_context().screen_context;
        HDC memory = CreateCompatibleDC(screen);
        bitmap = screen != nullptr ? CreateCompatibleBitmap(screen, width, height) : nullptr;
        if (memory != nullptr && bitmap != nullptr) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            const RECT r{0, 0, width, height};
            wc_picture_draw(memory, nullptr, &r, picture);
            SelectObject(memory, old);
        }
        if (memory != nullptr) DeleteDC(memory);
    }
    mw_picture_release(picture, nullptr);
    return bitmap;
}

void wc_bitmap_blit(HBITMAP bitmap, const POINT* origin, const RECT* rect, HDC dc, bool centred) {
    BITMAP b{};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof b, &b) == 0 || b.bmWidth <= 0 || b.bmHeight <= 0) return;
    HDC memory = CreateCompatibleDC(dc);
    if (memory == nullptr) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (centred) {
        const int x = std::max(0, (width - b.bmWidth) / 2);
        const int y = std::max(0, (height - b.bmHeight) / 2);
        BitBlt(dc, x, y, b.bmWidth, b.bmHeight, memory, 0, 0, SRCCOPY);
    } else {
        const int right = width + (origin != nullptr ? origin->x : 0);
        const int bottom = height + (origin != nullptr ? origin->y : 0);
        for (int y = 0; y < bottom; y += b.bmHeight) {
            for (int x = 0; x < right; x += b.bmWidth) BitBlt(dc, x, y, b.bmWidth, b.bmHeight, memory, 0, 0, SRCCOPY);
        }
    }
    SelectObject(memory, old);
    DeleteDC(memory);
}

PictureRecord* wc_widget_picture(const PiDisplayAttrs* attrs) {
    const char* name = pi_attrs_text(attrs, PI_ATTR_Q_PICTURE);
    return name != nullptr && *name != '\0' ? mw_picture_load(name, 0) : nullptr;
}

char* mw_file_find(const char* name, const char* extension, int* temporary) {
    *temporary = 0;
    if (name == nullptr || *name == '\0') return nullptr;
    std::vector<std::string> names{name};
    if (extension != nullptr && *extension != '\0') names.push_back(std::string(name) + "." + std::string(extension).substr(0, 4));
    for (const std::string& n : names) {
        const std::string found = kv_file_find_path(n.c_str());
        if (!found.empty()) return mw_text_copy(found);
    }
    for (const std::string& n : names) {
        if (char* temp = lib_member_extract_binary(n.c_str())) {
            *temporary = 1;
            return temp;
        }
    }
    return nullptr;
}

namespace {

// The modules a resource is looked for in, in order: the program's own, the
// driver's resource module when it is another, then every other module
// loaded in the process.
std::vector<HMODULE> resource_modules() {
    const DriverContext& c = mw_context();
    std::vector<HMODULE> modules{c.instance != nullptr ? c.instance : GetModuleHandleA(nullptr)};
    if (c.resource_instance != nullptr && c.resource_instance != modules.front()) modules.push_back(c.resource_instance);
    DWORD needed = 0;
    if (!EnumProcessModules(GetCurrentProcess(), nullptr, 0, &needed)) return modules;
    std::vector<HMODULE> loaded(needed / sizeof(HMODULE));
    if (!EnumProcessModules(GetCurrentProcess(), loaded.data(), static_cast<DWORD>(loaded.size() * sizeof(HMODULE)),
                            &needed)) {
        return modules;
    }
    // A library loaded between the two calls is left for the next search.
    loaded.resize(std::min(loaded.size(), static_cast<size_t>(needed / sizeof(HMODULE))));
    for (HMODULE m : loaded) {
        if (std::find(modules.begin(), modules.end(), m) == modules.end()) modules.push_back(m);
    }
    return modules;
}

}  // namespace

HRSRC mw_resource_find(const char* name, const char* type, HMODULE* module) {
    for (HMODULE m : resource_modules()) {
        if (HRSRC r = FindResourceA(m, name, type)) {
            *module = m;
            return r;
        }
    }
    *module = nullptr;
    return nullptr;
}

namespace {

// The first handle a loader gives for the name, trying the modules in the
// order mw_resource_find searches them.
template <typename Handle>
Handle load_from_modules(const char* name, Handle (*loader)(HINSTANCE, LPCSTR)) {
    if (name == nullptr || *name == '\0') return nullptr;
    for (HMODULE m : resource_modules()) {
        if (Handle handle = loader(m, name)) return handle;
    }
    return nullptr;
}

}  // namespace

HICON mw_icon_load(const char* name) { return load_from_modules<HICON>(name, LoadIconA); }

HCURSOR mw_cursor_load(const char* name) { return load_from_modules<HCURSOR>(name, LoadCursorA); }
