// Device contexts and bitmaps: memory device contexts over a selected bitmap
// (a new one starts with a 1 x 1 monochrome bitmap, as in Win32, so a bitmap
// made compatible with it is monochrome), the display's information context,
// selection of brushes, pens and bitmaps, SaveDC and RestoreDC, the object
// records GetObject gives, the display's capabilities and the classic system
// colours with their brushes.
#include <algorithm>
#include <cstring>

#include "draw/objects.h"

namespace ws {

namespace {

constexpr int kSystemColours = 25;
// The classic colour table, by COLOR_ index.
constexpr COLORREF kSystemColourTable[kSystemColours] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(192, 192, 192), RGB(0, 0, 0),       RGB(255, 255, 225),
};

// Filled on demand by GetSysColorBrush, one slot for each colour index.
std::vector<HBRUSH> g_system_brushes;


// Pixels take 32 bits each even in a monochrome bitmap, and start at zero, which is black. The
// product is taken in 64 bits so that large sizes cannot wrap past the limit. A width or height of
// zero passes and gives a bitmap without pixels, which dc_target later refuses to draw on.
HBITMAP make_bitmap(int width, int height, bool mono) {
    if (width < 0 || height < 0 || static_cast<long long>(width) * height > kMaxBitmapPixels) return nullptr;
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->mono = mono;
    b->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return gdi_add<HBITMAP>(std::move(b));
}

// Counts one selection for each object a state names. The current state and each state on the
// saved stack hold their own count, so every dc_hold must be matched by one dc_release.
void dc_hold(const DcState& s) {
    gdi_selected(s.bitmap);
    gdi_selected(s.brush);
    gdi_selected(s.pen);
    gdi_selected(s.font);
}

void dc_release(const DcState& s) {
    gdi_deselected(s.bitmap);
    gdi_deselected(s.brush);
    gdi_deselected(s.pen);
    gdi_deselected(s.font);
}

}  // namespace

HDC dc_create(bool memory, bool information) {
    auto d = std::make_unique<Dc>();
    d->memory = memory;
    d->information = information;
    d->state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    d->state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    // The table owns the context after the move, so the plain pointer is taken before it and used
    // to finish the setup.
    Dc* dc = d.get();
    HDC h = gdi_add<HDC>(std::move(d));
    if (memory) {
        // The starting bitmap belongs to the context: it is marked as stock here, and DeleteDC
        // removes it by way of default_bitmap.
        dc->default_bitmap = make_bitmap(1, 1, true);
        static_cast<Bitmap*>(world().gdi.get(value_of(dc->default_bitmap), Kind::bitmap))->stock = true;
        dc->state.bitmap = dc->default_bitmap;
    }
    // The holds are taken once the state is complete, so that the default bitmap is counted along
    // with the brush and pen.
    dc_hold(dc->state);
    return h;
}


// Finds what drawing on a context writes to. A window or printer fills the target itself; a memory
// context lends the pixels of its selected bitmap. The display's information context has no
// surface and gives false. The pixel and clip pointers are borrowed, so the target must not
// outlive the bitmap or the context.
bool dc_target(HDC h, Target* out) {
    Dc* d = dc_of(h);
    if (d == nullptr) return false;
    *out = Target{};
    out->dc = d;
    if (d->window != nullptr) return window_target(d, out);
    if (d->printer) return printer_target(d, out);
    if (!d->memory) return false;
    Bitmap* b = gdi_of<Bitmap>(d->state.bitmap, Kind::bitmap);
    if (b == nullptr || b->pixels.empty()) return false;
    // The pull comes before the pixel pointer is taken, because it refills the pixel vector from
    // the section's bits.
    section_pull(b);
    // The handle goes along because section_push, which writes pixels back into the section's
    // bits, takes a handle.
    if (b->section) out->section = d->state.bitmap;
    out->pixels = b->pixels.data();
    out->width = b->width;
    out->height = b->height;
    out->mono = b->mono;
    // With no clip set the effective region of a memory context is empty, which would wrongly read
    // as nothing to draw on; the pointer is therefore left at its default.
    if (d->state.has_clip) out->clip = &d->effective;
    return true;
}

// Rebuilds the effective clip, in device coordinates, from the window's region and the program's
// boxes. It must run after a change to has_clip or clip_boxes, as the effective region is not part
// of the saved state. A window starts from what it shows and can only lose area; other contexts
// take the program's boxes as they are.
void update_clip(Dc* d) {
    if (d->window != nullptr)
        pixman_region32_copy(&d->effective, &d->clip);
    else
        pixman_region32_clear(&d->effective);
    if (!d->state.has_clip) return;
    pixman_region32_t user;
    pixman_region32_init_rects(&user, d->state.clip_boxes.data(), static_cast<int>(d->state.clip_boxes.size()));
    // The boxes are kept relative to the context, so the origin is added: with an origin of (10,
    // 20), a box starting at (0, 0) starts at (10, 20) on the device.
    pixman_region32_translate(&user, d->origin.x, d->origin.y);
    if (d->window != nullptr)
        pixman_region32_intersect(&d->effective, &d->effective, &user);
    else
        pixman_region32_copy(&d->effective, &user);
    pixman_region32_fini(&user);
}

// An index outside the table gives 0, which is also black, so the result alone does not tell a bad
// index from a black entry.
COLORREF system_colour(int index) {
    return index >= 0 && index < kSystemColours ? kSystemColourTable[index] : 0;
}

}  // namespace ws

using namespace ws;

extern "C" {

HDC CreateCompatibleDC(HDC dc) {
    // No context at all is accepted and stands for the display; a handle that names no context is
    // refused. The new context takes nothing from the one given.
    if (dc != nullptr && dc_of(dc) == nullptr) return nullptr;
    return dc_create(true, false);
}

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void* devmode) {
    // The driver name decides when there is one, otherwise the device name. The comparison is
    // exact, so "display" in lower case is not taken for the screen.
    const char* name = driver != nullptr ? driver : device;
    if (name != nullptr && std::strcmp(name, "DISPLAY") == 0) return dc_create(false, true);
    // A virtual printer, named as the device.
    return device != nullptr ? printer_dc(device, static_cast<const DEVMODEA*>(devmode)) : nullptr;
}

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode) {
    return CreateDCA(driver, device, output, devmode);
}

BOOL DeleteDC(HDC h) {
    Dc* d = dc_of(h);
    if (d == nullptr) return FALSE;
    // The current state and the saved ones let go of their objects while the context still exists.
    // A program's bitmap left selected then becomes free for another memory context.
    dc_release(d->state);
    for (const DcState& s : d->saved) dc_release(s);
    // The handle is copied out first, because removing the context destroys the field that holds
    // it. The bitmap goes after the context that refers to it.
    HBITMAP own = d->default_bitmap;
    world().gdi.remove(value_of(h));
    if (own != nullptr) world().gdi.remove(value_of(own));
    return TRUE;
}

int SaveDC(HDC h) {
    Dc* d = dc_of(h);
    if (d == nullptr) return 0;
    d->saved.push_back(d->state);
    // The saved copy takes its own hold, so an object deselected later stays counted as in use
    // until the state is restored or dropped. The result is the level to give RestoreDC, starting
    // at 1.
    dc_hold(d->state);
    return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC h, int saved) {
    Dc* d = dc_of(h);
    if (d == nullptr) return FALSE;
    const int depth = static_cast<int>(d->saved.size());
    // A negative level counts back from the newest save. With three saves, -1 gives level 3 and -3
    // gives level 1; 0 and -4 give 0 and are refused.
    const int level = saved < 0 ? depth + saved + 1 : saved;
    if (level < 1 || level > depth) return FALSE;
    // Only the current state's hold is dropped here. An object that is also in the saved state
    // stays held by that copy.
    dc_release(d->state);
    d->state = d->saved[static_cast<size_t>(level - 1)];
    // The restored state keeps the hold its save took; the later saves go.
    for (int i = depth - 1; i >= level; --i) dc_release(d->saved[static_cast<size_t>(i)]);
    // The restored level itself is popped as well. With three saves, restoring level 2 takes entry
    // 1, releases entry 2 and leaves one save.
    d->saved.resize(static_cast<size_t>(level - 1));
    // The state just brought back may hold another clip, so the effective region has to be built
    // again.
    update_clip(d);
    return TRUE;
}

// Finds the field of the state that fits the object's kind, then swaps the handle and moves the
// selection count. Brushes, pens and fonts waiting for deletion are not accepted, and a bitmap
// goes into memory contexts only. An object that finds no field gives null and leaves the state as
// it was.
HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
    Dc* d = dc_of(h);
    if (d == nullptr) return nullptr;
    meta_select(h, object);
    World& w = world();
    HGDIOBJ* slot = nullptr;
    if (Brush* b = gdi_of<Brush>(object, Kind::brush); b != nullptr && !b->delete_pending) {
        slot = reinterpret_cast<HGDIOBJ*>(&d->state.brush);
    } else if (Pen* p = gdi_of<Pen>(object, Kind::pen); p != nullptr && !p->delete_pending) {
        slot = reinterpret_cast<HGDIOBJ*>(&d->state.pen);
    } else if (Bitmap* bm = gdi_of<Bitmap>(object, Kind::bitmap); bm != nullptr && d->memory) {
        // A bitmap is in one memory device context at a time.
        if (bm->selections > 0 && d->state.bitmap != object) return nullptr;
        slot = reinterpret_cast<HGDIOBJ*>(&d->state.bitmap);
    } else if (Font* f = gdi_of<Font>(object, Kind::font); f != nullptr && !f->delete_pending) {
        slot = reinterpret_cast<HGDIOBJ*>(&d->state.font);
    } else if (w.gdi.get(value_of(object), Kind::region) != nullptr) {
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SIMPLEREGION));
    }
    if (slot == nullptr) return nullptr;
    HGDIOBJ old = *slot;
    // Selecting the object already in place changes no counts.
    if (old == object) return old;
    // The new object is counted before the old one is let go, and the slot is changed in between,
    // so the old object is no longer named by the state when its count drops.
    gdi_selected(object);
    *slot = object;
    gdi_deselected(old);
    return old;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
    Dc* d = dc_of(h);
    if (d == nullptr) return nullptr;
    switch (type) {
        case OBJ_BRUSH: return d->state.brush;
        case OBJ_PEN: return d->state.pen;
        case OBJ_BITMAP: return d->state.bitmap;
        // A new context has no font of its own set by dc_create, so an empty field reads as the
        // system font.
        case OBJ_FONT: return d->state.font != nullptr ? d->state.font : GetStockObject(SYSTEM_FONT);
        default: return nullptr;
    }
}

// Tries the kinds in turn. For a known kind, a null buffer asks for the size needed, and a buffer
// smaller than the record gets nothing and gives 0. Records are built locally and copied as bytes,
// so the buffer needs no particular alignment.
int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    if (Bitmap* b = gdi_of<Bitmap>(object, Kind::bitmap)) {
        if (out == nullptr) return static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP r{};
        r.bmWidth = b->width;
        r.bmHeight = b->height;
        r.bmPlanes = 1;
        r.bmBitsPixel = b->mono ? 1 : 32;
        // Monochrome rows are padded to 16 bits: 17 pixels need two words, so (17 + 15) / 16 * 2
        // gives 4 bytes.
        r.bmWidthBytes = b->mono ? ((b->width + 15) / 16) * 2 : b->width * 4;
        // A section reports the layout the program asked for, not the 32-bit working pixels. The
        // bits pointer reaches into the section's own storage and is good only while the bitmap
        // lives.
        if (b->section) {
            r.bmBitsPixel = static_cast<WORD>(b->section->layout.bits);
            r.bmWidthBytes = static_cast<LONG>(b->section->layout.stride);
            r.bmBits = b->section->bits.data();
        }
        std::memcpy(out, &r, sizeof r);
        return static_cast<int>(sizeof r);
    }
    if (Brush* b = gdi_of<Brush>(object, Kind::brush)) {
        if (out == nullptr) return static_cast<int>(sizeof(LOGBRUSH));
        if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        LOGBRUSH r{b->style, b->colour, static_cast<ULONG_PTR>(b->hatch)};
        std::memcpy(out, &r, sizeof r);
        return static_cast<int>(sizeof r);
    }
    if (Font* f = gdi_of<Font>(object, Kind::font)) {
        if (out == nullptr) return static_cast<int>(sizeof(LOGFONTA));
        if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
        std::memcpy(out, &f->lf, sizeof f->lf);
        return static_cast<int>(sizeof f->lf);
    }
    if (Pen* p = gdi_of<Pen>(object, Kind::pen)) {
        if (out == nullptr) return static_cast<int>(sizeof(LOGPEN));
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        LOGPEN r{p->style, {p->width, 0}, p->colour};
        std::memcpy(out, &r, sizeof r);
        return static_cast<int>(sizeof r);
    }
    return 0;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    LOGBRUSH lb{BS_HATCHED, colour, static_cast<ULONG_PTR>(hatch)};
    return CreateBrushIndirect(&lb);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
    if (planes != 1 || (bits_per_pixel != 1 && bits_per_pixel != 24 && bits_per_pixel != 32)) return nullptr;
    const bool mono = bits_per_pixel == 1;
    HBITMAP h = make_bitmap(width, height, mono);
    Bitmap* b = gdi_of<Bitmap>(h, Kind::bitmap);
    // A bitmap that could not be made leaves h null, so this one return serves both that failure
    // and a request without starting bits.
    if (b == nullptr || bits == nullptr) return h;
    // Rows of the given bits are padded to 16 bits, as CreateBitmap takes them.
    const auto* in = static_cast<const uint8_t*>(bits);
    // At 24 bits a row of 3 pixels has 9 bytes and is padded to 10; at 32 bits the size is already
    // even.
    const size_t row = mono ? static_cast<size_t>((width + 15) / 16) * 2
                            : ((static_cast<size_t>(width) * bits_per_pixel / 8 + 1) / 2) * 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t* r = in + static_cast<size_t>(y) * row;
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            if (mono) {
                // The leftmost pixel is the highest bit of its byte, and a set bit is white. Pixel
                // 9 is bit 6 of byte 1.
                p = (r[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
            } else {
                const uint8_t* q = r + static_cast<size_t>(x) * (bits_per_pixel / 8);
                // The bytes come as blue, green, red and are packed with red on top. At 32 bits
                // the fourth byte is skipped.
                p = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
            }
            b->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = p;
        }
    }
    return h;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID out) {
    Bitmap* b = gdi_of<Bitmap>(bitmap, Kind::bitmap);
    if (b == nullptr || out == nullptr || size <= 0) return 0;
    // A program may have written straight into a section's bits, so the pixels are refreshed
    // before they are read.
    section_pull(b);
    // Colour bitmaps come out at 32 bits a pixel whatever depth they were created with. The fourth
    // byte stays 0 from the buffer's initial fill.
    const size_t row = b->mono ? static_cast<size_t>((b->width + 15) / 16) * 2 : static_cast<size_t>(b->width) * 4;
    std::vector<uint8_t> bytes(row * static_cast<size_t>(b->height), 0);
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            const uint32_t p = b->pixels[static_cast<size_t>(y) * static_cast<size_t>(b->width) + static_cast<size_t>(x)];
            uint8_t* r = bytes.data() + static_cast<size_t>(y) * row;
            if (b->mono) {
                if (p != 0) r[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                r[4 * x] = static_cast<uint8_t>(p);
                r[4 * x + 1] = static_cast<uint8_t>(p >> 8);
                r[4 * x + 2] = static_cast<uint8_t>(p >> 16);
            }
        }
    // The copy stops at the smaller of the two sizes, so it may end in the middle of a row.
    const size_t n = std::min(bytes.size(), static_cast<size_t>(size));
    std::memcpy(out, bytes.data(), n);
    return static_cast<LONG>(n);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    Dc* d = dc_of(dc);
    bool mono = false;
    // Only a memory context holding a monochrome bitmap gives a monochrome result. A fresh memory
    // context is such a case; the display gives colour.
    if (d != nullptr && d->memory) {
        const Bitmap* b = gdi_of<Bitmap>(d->state.bitmap, Kind::bitmap);
        mono = b != nullptr && b->mono;
    }
    return make_bitmap(width, height, mono);
}

int GetDeviceCaps(HDC dc, int index) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return 0;
    if (d->printer) return printer_caps(d, index);
    const World& w = world();
    // A memory context answers with the size and depth of its selected bitmap. The others, and a
    // memory context whose bitmap is not found, use the display's configured size.
    const Bitmap* b = d->memory ? gdi_of<Bitmap>(d->state.bitmap, Kind::bitmap) : nullptr;
    const int width = b != nullptr ? b->width : w.options.width;
    const int height = b != nullptr ? b->height : w.options.height;
    switch (index) {
        case DRIVERVERSION: return 0x400;
        case TECHNOLOGY: return DT_RASDISPLAY;
        // An inch is 254 tenths of a millimetre, so the division by ten times the dpi gives whole
        // millimetres: 960 pixels at 96 dpi are 960 * 254 / 960 = 254 mm.
        case HORZSIZE: return MulDiv(width, 254, w.options.dpi * 10);
        case VERTSIZE: return MulDiv(height, 254, w.options.dpi * 10);
        case HORZRES: return width;
        case VERTRES: return height;
        case BITSPIXEL: return b != nullptr && b->mono ? 1 : 24;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        case LOGPIXELSX: case LOGPIXELSY: return w.options.dpi;
        case SIZEPALETTE: case NUMRESERVED: return 0;
        case COLORRES: return 24;
        default: return 0;
    }
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return CLR_INVALID;
    // The colour is recorded as its low and high 16 bits: 0x00123456 becomes 0x3456 and 0x0012.
    // This must precede the swap, after which colour holds the previous value that is returned.
    meta_record(dc, 0x0209, {static_cast<int>(colour & 0xFFFF), static_cast<int>(colour >> 16)});
    std::swap(d->state.text_colour, colour);
    return colour;
}

COLORREF GetTextColor(HDC dc) {
    Dc* d = dc_of(dc);
    return d != nullptr ? d->state.text_colour : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return CLR_INVALID;
    // Recorded before the swap, as in SetTextColor, while colour still holds the new value.
    meta_record(dc, 0x0201, {static_cast<int>(colour & 0xFFFF), static_cast<int>(colour >> 16)});
    std::swap(d->state.back_colour, colour);
    return colour;
}

COLORREF GetBkColor(HDC dc) {
    Dc* d = dc_of(dc);
    return d != nullptr ? d->state.back_colour : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
    Dc* d = dc_of(dc);
    // An unknown mode is refused before anything is recorded or changed, and 0 reports the
    // failure.
    if (d == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    meta_record(dc, 0x0102, {mode});
    std::swap(d->state.back_mode, mode);
    return mode;
}

int GetBkMode(HDC dc) {
    Dc* d = dc_of(dc);
    return d != nullptr ? d->state.back_mode : 0;
}

int SetROP2(HDC dc, int mode) {
    Dc* d = dc_of(dc);
    // The range check relies on the raster operations being numbered without gaps from R2_BLACK to
    // R2_WHITE.
    if (d == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
    meta_record(dc, 0x0104, {mode});
    std::swap(d->state.rop2, mode);
    return mode;
}

int GetROP2(HDC dc) {
    Dc* d = dc_of(dc);
    return d != nullptr ? d->state.rop2 : 0;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return FALSE;
    // The old origin is handed out before it is overwritten. It is part of the state, so SaveDC
    // and RestoreDC carry it.
    if (old != nullptr) *old = d->state.brush_origin;
    d->state.brush_origin = {x, y};
    return TRUE;
}

BOOL UnrealizeObject(HGDIOBJ object) {
    // Nothing to undo on a true-colour display.
    return GetObjectType(object) != 0 ? TRUE : FALSE;
}

DWORD GetSysColor(int index) { return system_colour(index); }

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSystemColours) return nullptr;
    World& w = world();
    // The slots are laid out once, on first use. The size does not change later, so the reference
    // taken below stays good.
    if (g_system_brushes.size() != static_cast<size_t>(kSystemColours)) g_system_brushes.assign(kSystemColours, nullptr);
    HBRUSH& slot = g_system_brushes[static_cast<size_t>(index)];
    // A cached handle is checked against the object table as well, and a brush no longer found
    // there is made again.
    if (slot == nullptr || w.gdi.get(value_of(slot), Kind::brush) == nullptr) {
        auto b = std::make_unique<Brush>();
        b->style = BS_SOLID;
        b->colour = kSystemColourTable[index];
        b->stock = true;
        slot = gdi_add<HBRUSH>(std::move(b));
    }
    return slot;
}

}  // extern "C"
