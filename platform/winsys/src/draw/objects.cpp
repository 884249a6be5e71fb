// GDI objects: the stock objects, brushes and pens, deletion, object types,
// and the harness's count of live objects by kind, which catches a font or a
// brush that is never deleted.
#include <algorithm>

#include "draw/objects.h"

namespace ws {

namespace {

// Accepted stock indices run from 0 to 19. A number in that range without a case in make_stock
// still gives null.
constexpr int kStockCount = 20;

// Builds and registers a new object on each call, so GetStockObject keeps the handle and calls
// this again only while its slot is null.
HGDIOBJ make_stock(int index) {
    std::unique_ptr<GdiObject> object;
    auto brush = [](UINT style, COLORREF colour) {
        auto b = std::make_unique<Brush>();
        b->style = style;
        b->colour = colour;
        return b;
    };
    auto pen = [](int style, COLORREF colour) {
        auto p = std::make_unique<Pen>();
        p->style = static_cast<UINT>(style);
        p->colour = colour;
        return p;
    };
    switch (index) {
        case WHITE_BRUSH: object = brush(BS_SOLID, RGB(255, 255, 255)); break;
        case LTGRAY_BRUSH: object = brush(BS_SOLID, RGB(192, 192, 192)); break;
        case GRAY_BRUSH: object = brush(BS_SOLID, RGB(128, 128, 128)); break;
        case DKGRAY_BRUSH: object = brush(BS_SOLID, RGB(64, 64, 64)); break;
        case BLACK_BRUSH: object = brush(BS_SOLID, RGB(0, 0, 0)); break;
        case NULL_BRUSH: object = brush(BS_NULL, 0); break;
        case WHITE_PEN: object = pen(PS_SOLID, RGB(255, 255, 255)); break;
        case BLACK_PEN: object = pen(PS_SOLID, RGB(0, 0, 0)); break;
        case NULL_PEN: object = pen(PS_NULL, 0); break;
        case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT: case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT: {
            auto f = std::make_unique<Font>();
            f->lf = stock_font(index);
            object = std::move(f);
            break;
        }
        case DEFAULT_PALETTE: {
            // The twenty static colours.
            static const BYTE kStatic[20][3] = {
                {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
                {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
                {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
            };
            auto p = std::make_unique<Palette>();
            for (const auto& c : kStatic) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
            object = std::move(p);
            break;
        }
        default: return nullptr;
    }
    // The flag has to be set before the move, which leaves object empty. It makes gdi_delete leave
    // the object in place and gdi_object_count pass over it.
    object->stock = true;
    return gdi_add<HGDIOBJ>(std::move(object));
}

// The lookup needs a kind as well as a handle, so each kind is tried in turn. A kind absent from
// this list could not be deleted, selected or typed through its handle; gdi_object_count repeats
// the list and must stay in step.
GdiObject* any_object(HGDIOBJ h) {
    World& w = world();
    for (Kind k : {Kind::region, Kind::brush, Kind::pen, Kind::bitmap, Kind::dc, Kind::palette, Kind::metafile, Kind::font})
        if (Object* o = w.gdi.get(value_of(h), k)) return static_cast<GdiObject*>(o);
    return nullptr;
}

}  // namespace

// Frees an object unless it is stock or still selected somewhere; a selected
// one goes when it is deselected.
bool gdi_delete(HGDIOBJ h) {
    GdiObject* o = any_object(h);
    if (o == nullptr) return false;
    // Deleting a stock object reports success but frees nothing, because the handle kept in the
    // world's stock table is handed out again.
    if (o->stock) return true;
    // The handle still resolves after this success. With selections at 2, the first gdi_deselected
    // leaves 1 and the second reaches 0 and removes the object.
    if (o->selections > 0) {
        o->delete_pending = true;
        return true;
    }
    world().gdi.remove(value_of(h));
    return true;
}

// Each call needs a matching gdi_deselected; a count left above zero keeps a deleted object in the
// table.
void gdi_selected(HGDIOBJ h) {
    if (GdiObject* o = any_object(h)) ++o->selections;
}

// An object taken out of a device context: freed when its deletion waited.
void gdi_deselected(HGDIOBJ h) {
    GdiObject* o = any_object(h);
    if (o == nullptr) return;
    if (o->selections > 0) --o->selections;
    // Removal comes last, since o must not be used after it.
    if (o->selections == 0 && o->delete_pending) world().gdi.remove(value_of(h));
}

}  // namespace ws

using namespace ws;

extern "C" {

HGDIOBJ GetStockObject(int index) {
    World& w = world();
    if (index < 0 || index >= kStockCount) return nullptr;
    // Slots start null and are filled on first request, so repeated calls for one index return the
    // same handle.
    if (w.stock.size() < static_cast<size_t>(kStockCount)) w.stock.resize(kStockCount, nullptr);
    if (w.stock[static_cast<size_t>(index)] == nullptr) w.stock[static_cast<size_t>(index)] = make_stock(index);
    return w.stock[static_cast<size_t>(index)];
}

BOOL DeleteObject(HGDIOBJ object) { return gdi_delete(object) ? TRUE : FALSE; }

DWORD GetObjectType(HGDIOBJ object) {
    const GdiObject* o = any_object(object);
    if (o == nullptr) return 0;
    switch (o->kind) {
        case Kind::region: return OBJ_REGION;
        case Kind::brush: return OBJ_BRUSH;
        case Kind::pen: return OBJ_PEN;
        case Kind::bitmap: return OBJ_BITMAP;
        case Kind::dc:
            // The recorder is tested first, so a recording context is OBJ_METADC whatever its
            // memory flag says.
            if (static_cast<const Dc*>(o)->recorder) return OBJ_METADC;
            return static_cast<const Dc*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
        case Kind::palette: return OBJ_PAL;
        case Kind::metafile: return OBJ_METAFILE;
        case Kind::font: return OBJ_FONT;
        default: return 0;
    }
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto b = std::make_unique<Brush>();
    b->style = BS_SOLID;
    b->colour = colour;
    return gdi_add<HBRUSH>(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (brush == nullptr) return nullptr;
    auto b = std::make_unique<Brush>();
    b->style = brush->lbStyle;
    b->colour = brush->lbColor;
    b->hatch = static_cast<LONG_PTR>(brush->lbHatch);
    return gdi_add<HBRUSH>(std::move(b));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    auto p = std::make_unique<Pen>();
    p->style = static_cast<UINT>(style);
    // A width of 0 or less becomes 1, so a stored pen is at least one unit wide.
    p->width = std::max(width, 1);
    p->colour = colour;
    return gdi_add<HPEN>(std::move(p));
}

// Reduces an extended pen to what Pen can hold: line style, width and colour. Custom dash arrays
// and patterned brushes are refused, while end cap and join bits are dropped by the masks.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count, const DWORD*) {
    if (brush == nullptr || style_count != 0) return nullptr;
    // For PS_GEOMETRIC | PS_DASH, 0x10001, the style mask leaves 1 (PS_DASH) and the type mask
    // leaves 0x10000 (PS_GEOMETRIC).
    const int kind = static_cast<int>(style & PS_STYLE_MASK);
    const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    if ((style & PS_TYPE_MASK) != PS_COSMETIC && !geometric) return nullptr;
    if (kind == PS_USERSTYLE || kind > PS_ALTERNATE || (kind == PS_ALTERNATE && geometric)) return nullptr;
    if (!geometric && width != 1) return nullptr;
    // Checked while still unsigned: 0x80000000 would turn negative in the cast below and CreatePen
    // would make it 1.
    if (width > 0x7FFF) return nullptr;
    if (brush->lbStyle == BS_NULL) return CreatePen(PS_NULL, 1, 0);
    if (brush->lbStyle != BS_SOLID) return nullptr;
    return CreatePen(kind, static_cast<int>(width), brush->lbColor);
}

}  // extern "C"

namespace winsys {

// Takes an OBJ_ code, or 0 for all kinds. An object whose deletion is pending still counts until
// it is deselected.
int gdi_object_count(DWORD type) {
    World& w = world();
    int n = 0;
    for (Kind k : {Kind::region, Kind::brush, Kind::pen, Kind::bitmap, Kind::dc, Kind::palette, Kind::metafile, Kind::font}) {
        for (uint32_t v : w.gdi.values(k)) {
            const auto* o = static_cast<const GdiObject*>(w.gdi.get(v, k));
            if (o->stock) continue;
            // Compared through GetObjectType because Kind::dc covers three codes: OBJ_DC,
            // OBJ_MEMDC and OBJ_METADC.
            if (type == 0 || GetObjectType(handle_of<HGDIOBJ>(v)) == type) ++n;
        }
    }
    return n;
}

}  // namespace winsys
