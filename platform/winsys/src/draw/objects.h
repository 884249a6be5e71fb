// GDI objects: regions, brushes, pens, bitmaps and device contexts, held in
// the GDI handle family. A stock object is never deleted; an object still
// selected into a device context stays usable there until it is deselected,
// and goes then if it was deleted meanwhile.
#pragma once

#include <pixman.h>

#include <vector>

#include "core/world.h"

namespace ws {

struct GdiObject : Object {
    explicit GdiObject(Kind k) : Object(k) {}
    bool stock = false;
    int selections = 0;       // device contexts it is selected into
    bool delete_pending = false;
};

struct Region : GdiObject {
    Region() : GdiObject(Kind::region) { pixman_region32_init(&rgn); }
    ~Region() override { pixman_region32_fini(&rgn); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    pixman_region32_t rgn;
};

struct Brush : GdiObject {
    Brush() : GdiObject(Kind::brush) {}
    UINT style = 0;  // BS_SOLID, BS_NULL, BS_HATCHED
    COLORREF colour = 0;
    LONG_PTR hatch = 0;
};

struct Pen : GdiObject {
    Pen() : GdiObject(Kind::pen) {}
    UINT style = 0;  // PS_SOLID, PS_NULL, ...
    int width = 1;
    COLORREF colour = 0;
};

// The layout of a device-independent bitmap's bits (dib.cpp).
struct DibLayout {
    int width = 0;
    int height = 0;  // rows, always positive
    bool top_down = false;
    int bits = 0;
    uint32_t masks[3] = {0, 0, 0};
    std::vector<uint32_t> colours;  // XRGB
    size_t header_bytes = 0;        // header, masks and colour table
    size_t stride = 0;
};

// The bits of a DIB section, which the program reads and writes directly.
struct DibSection {
    DibLayout layout;
    std::vector<uint8_t> bits;
};

// The most pixels a bitmap holds: a GiB of pixels, the memory the layer's
// surfaces may take; a bigger bitmap is memory that cannot be had. With it
// every size of a bitmap's pixels or rows is far below the range of a size.
constexpr long long kMaxBitmapPixels = 1LL << 28;

// Pixels are XRGB, top row first. A monochrome bitmap keeps only black and
// white pixels. A DIB section keeps its own bits as well: they are read into
// the pixels before the bitmap is used and written back after it is drawn on.
struct Bitmap : GdiObject {
    Bitmap() : GdiObject(Kind::bitmap) {}
    int width = 0;
    int height = 0;
    bool mono = false;
    std::vector<uint32_t> pixels;
    std::unique_ptr<DibSection> section;
};

// A packed bitmap (header, colour table, bits) read into pixels, top row
// first; false for damaged bytes, which are never read beyond size.
bool read_packed_bitmap(const uint8_t* bytes, size_t size, int* width, int* height, std::vector<uint32_t>* pixels);
// A colour bitmap of a packed bitmap; null for damaged bytes.
HBITMAP bitmap_from_packed(const uint8_t* bytes, size_t size);
// An icon image as .ico files and icon resources hold it: a packed bitmap
// whose header counts twice the rows, then a 1-bit mask that is 1 where the
// background shows. False for damaged bytes, never read beyond size.
bool read_icon_image(const uint8_t* bytes, size_t size, int* width, int* height, std::vector<uint32_t>* colour,
                     std::vector<uint8_t>* mask);

// A DIB section's bits into its pixels, and its pixels into its bits; both do
// nothing for another bitmap (dib.cpp).
void section_pull(Bitmap* b);
void section_push(HBITMAP h);

struct Font : GdiObject {
    Font() : GdiObject(Kind::font) {}
    LOGFONTA lf{};
};

// The side of a check box: the OBM_CHECK bitmap holds four of them in a row
// (dib.cpp), and buttons draw their boxes and circles at this size.
inline constexpr int kCheckBoxSize = 13;

// The logical font of a stock font (font/catalogue.cpp).
LOGFONTA stock_font(int index);

struct Palette : GdiObject {
    Palette() : GdiObject(Kind::palette) {}
    std::vector<PALETTEENTRY> entries;
};

// The attributes of a device context that SaveDC keeps.
struct DcState {
    HBITMAP bitmap = nullptr;  // the surface of a memory device context
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    COLORREF text_colour = 0x000000;
    COLORREF back_colour = 0xFFFFFF;
    int back_mode = 2;  // OPAQUE
    int rop2 = 13;      // R2_COPYPEN
    POINT position{0, 0};
    POINT brush_origin{0, 0};
    HPALETTE palette = nullptr;
    HFONT font = nullptr;  // null: the system font
    UINT text_align = 0;   // TA_LEFT | TA_TOP
    // Mapping of logical to device coordinates.
    int map_mode = 1;  // MM_TEXT
    POINT window_org{0, 0};
    POINT viewport_org{0, 0};
    SIZE window_ext{1, 1};
    SIZE viewport_ext{1, 1};
    // The clip region a program selected, in the context's coordinates.
    bool has_clip = false;
    std::vector<pixman_box32_t> clip_boxes;
};

// A printer context's settings, page and document in progress.
struct PrinterPage {
    std::string name;
    DEVMODEA mode{};
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // XRGB, top row first
    bool in_document = false;
    winsys::PrintedDocument document;
    std::vector<winsys::PaintCall> log;
};

// A metafile context's recording (meta.cpp).
struct MetaRecorder {
    std::vector<uint8_t> records;
    std::vector<HGDIOBJ> objects;  // by object index; null for a free slot
    uint32_t largest = 3;          // the largest record, in 16-bit words
};

struct Dc : GdiObject {
    Dc() : GdiObject(Kind::dc) {
        pixman_region32_init(&clip);
        pixman_region32_init(&effective);
    }
    ~Dc() override {
        pixman_region32_fini(&clip);
        pixman_region32_fini(&effective);
    }
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;
    bool memory = false;       // draws into its selected bitmap
    bool information = false;  // answers questions, draws nothing
    HBITMAP default_bitmap = nullptr;
    // A window's context: drawing goes to its top-level window's surface at
    // the origin, within the clip (surface coordinates).
    HWND window = nullptr;
    POINT origin{0, 0};
    pixman_region32_t clip;
    // What drawing may touch, in surface coordinates: the window's clip and the
    // selected clip region together (see update_clip).
    pixman_region32_t effective;
    // A printer's context: its settings, page and document (print.cpp).
    std::unique_ptr<PrinterPage> printer;
    std::unique_ptr<MetaRecorder> recorder;
    DcState state;
    std::vector<DcState> saved;
};

inline constexpr uint32_t kWhitePixel = 0xFFFFFF;

inline uint32_t to_mono(uint32_t p) {
    const unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    return sum >= 3 * 128 ? kWhitePixel : 0;
}

// Where a device context draws: pixels with a logical origin and a clip. A
// target over a DIB section writes the drawing back into the section's bits
// when it goes.
struct Target {
    Target() = default;
    Target(const Target&) = default;
    Target& operator=(const Target&) = default;
    ~Target() { section_push(section); }
    HBITMAP section = nullptr;
    Dc* dc = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool mono = false;
    int ox = 0;  // logical (0, 0) lies at surface (ox, oy)
    int oy = 0;
    const pixman_region32_t* clip = nullptr;  // surface coordinates; null for the whole surface

    bool in(int x, int y) const {
        const int sx = x + ox, sy = y + oy;
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) return false;
        return clip == nullptr || pixman_region32_contains_point(const_cast<pixman_region32_t*>(clip), sx, sy, nullptr);
    }
    uint32_t& at(int x, int y) const {
        return pixels[static_cast<size_t>(y + oy) * static_cast<size_t>(width) + static_cast<size_t>(x + ox)];
    }
    void put(int x, int y, uint32_t p) const {
        if (in(x, y)) at(x, y) = mono ? to_mono(p) : (p & kWhitePixel);
    }
};

// A new device context: a memory one over a 1 x 1 monochrome bitmap, an
// information one, or (neither) one that a window's painting sets up.
HDC dc_create(bool memory, bool information);

// Logical to device coordinates and back (mapping.cpp); a rectangle comes
// back with its corners in order.
POINT lp_to_dp(const Dc* dc, POINT p);
POINT dp_to_lp(const Dc* dc, POINT p);
RECT rect_to_dp(const Dc* dc, const RECT& r);

// A printer context's target, capabilities and paint log (print.cpp).
bool printer_target(Dc* dc, Target* out);
int printer_caps(const Dc* dc, int index);
void printer_log(Dc* dc, const winsys::PaintCall& call);
HDC printer_dc(const char* name, const DEVMODEA* mode);
void print_reset();

// Records a call in a metafile context: true when the context is one (the
// call then draws nothing).
bool meta_record(HDC dc, uint16_t function, std::initializer_list<int> words);
bool meta_select(HDC dc, HGDIOBJ object);
bool meta_points(HDC dc, uint16_t function, const POINT* points, int count);
// A text with ExtTextOut's options, rectangle and spacing (each may be absent).
bool meta_text(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int count, const int* dx);

// Recomputes the region drawing may touch after a clip or window change.
void update_clip(Dc* dc);

// The target of a device context; false for one that draws nothing.
bool dc_target(HDC h, Target* out);
// Copies a source rectangle onto a destination rectangle with a ternary
// raster operation, stretching by the nearest pixel.
void blit_target(const Target& dest, int x, int y, int width, int height, const Target& source, int sx, int sy,
                 int swidth, int sheight, unsigned code);

// Records a drawing call in the paint log of the context's window, if any.
void log_call(const Dc* dc, const char* what, RECT rect, COLORREF colour = CLR_INVALID, DWORD rop = 0,
              SIZE source = {0, 0});
void log_entry(const Dc* dc, const winsys::PaintCall& call);

// A window's surface as a target (paint.cpp).
bool window_target(Dc* dc, Target* out);

// The pixel a colour reference draws in a device context: a palette index
// takes the selected palette's entry, black without one or beyond it.
uint32_t colour_pixel(const Dc* dc, COLORREF c);

// The colour reference of an XRGB pixel, and back.
inline uint32_t pixel_of(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF colour_of(uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// Frees an object unless it is stock or still selected; see objects.cpp.
bool gdi_delete(HGDIOBJ h);
void gdi_deselected(HGDIOBJ h);
void gdi_selected(HGDIOBJ h);

template <class T>
T* gdi_of(const void* handle, Kind kind) {
    return world().gdi.get_as<T>(value_of(handle), kind);
}

// The device context behind a handle; null for another kind or a stale handle.
inline Dc* dc_of(HDC h) { return gdi_of<Dc>(h, Kind::dc); }

// Takes a new object into the GDI family; its handle.
template <class H>
H gdi_add(std::unique_ptr<GdiObject> object) {
    return handle_of<H>(world().gdi.add(std::move(object)));
}

}  // namespace ws
