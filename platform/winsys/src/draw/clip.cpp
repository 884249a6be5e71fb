// Clip regions a program selects into a device context: kept in the
// context's coordinates, saved and restored with it, and combined with the
// window's own visible region when drawing.
#include "draw/objects.h"

namespace ws {

namespace {


// The whole drawing area of a context in its coordinates.
RECT area_of(Dc* d) {
    // A window is measured when asked, so the rectangle follows its current client size. Without a
    // window the selected bitmap gives the size, and a context with neither gets an empty area.
    if (d->window != nullptr) {
        RECT r{};
        GetClientRect(d->window, &r);
        return r;
    }
    if (const Bitmap* b = gdi_of<Bitmap>(d->state.bitmap, Kind::bitmap)) return {0, 0, b->width, b->height};
    return {0, 0, 0, 0};
}

// Initialises out with the clip, or with the whole area when none is set, so combining modes have
// something to work on. The caller must free it with pixman_region32_fini.
void load(Dc* d, pixman_region32_t* out) {
    if (d->state.has_clip) {
        pixman_region32_init_rects(out, d->state.clip_boxes.data(), static_cast<int>(d->state.clip_boxes.size()));
    } else {
        const RECT a = area_of(d);
        pixman_region32_init_rect(out, a.left, a.top, static_cast<unsigned>(a.right - a.left),
                                  static_cast<unsigned>(a.bottom - a.top));
    }
}

int clip_kind_of(pixman_region32_t* r) {
    const int n = pixman_region32_n_rects(r);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Takes over r and frees it, so the caller must not touch it afterwards. The boxes are copied and
// the kind is read before that, and update_clip comes last because it rebuilds the effective clip
// from the stored boxes.
int store(Dc* d, pixman_region32_t* r) {
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(r, &n);
    d->state.has_clip = true;
    d->state.clip_boxes.assign(boxes, boxes + n);
    const int kind = clip_kind_of(r);
    pixman_region32_fini(r);
    update_clip(d);
    return kind;
}

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" {

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return RGN_ERROR;
    Region* r = gdi_of<Region>(rgn, Kind::region);
    // No region with RGN_COPY removes the clip, after which load gives the whole area again. The
    // other modes need a region to combine with.
    if (r == nullptr) {
        if (mode != RGN_COPY) return RGN_ERROR;
        d->state.has_clip = false;
        d->state.clip_boxes.clear();
        update_clip(d);
        return SIMPLEREGION;
    }
    pixman_region32_t current;
    load(d, &current);
    pixman_region32_t out;
    pixman_region32_init(&out);
    switch (mode) {
        case RGN_COPY: pixman_region32_copy(&out, &r->rgn); break;
        case RGN_AND: pixman_region32_intersect(&out, &current, &r->rgn); break;
        case RGN_OR: pixman_region32_union(&out, &current, &r->rgn); break;
        case RGN_DIFF: pixman_region32_subtract(&out, &current, &r->rgn); break;
        // The exclusive or is the union of both differences. A current clip spanning 0 to 10 and a
        // region spanning 5 to 15 leave 0 to 5 and 10 to 15.
        case RGN_XOR: {
            pixman_region32_t a, b;
            pixman_region32_init(&a);
            pixman_region32_init(&b);
            pixman_region32_subtract(&a, &current, &r->rgn);
            pixman_region32_subtract(&b, &r->rgn, &current);
            pixman_region32_union(&out, &a, &b);
            pixman_region32_fini(&a);
            pixman_region32_fini(&b);
            break;
        }
        default:
            pixman_region32_fini(&current);
            pixman_region32_fini(&out);
            return RGN_ERROR;
    }
    pixman_region32_fini(&current);
    return store(d, &out);
}

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    HRGN r = CreateRectRgn(left, top, right, bottom);
    const int kind = ExtSelectClipRgn(dc, r, RGN_AND);
    // The temporary region can go at once, as the context keeps its own copy of the resulting
    // boxes.
    DeleteObject(r);
    return kind;
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    HRGN r = CreateRectRgn(left, top, right, bottom);
    const int kind = ExtSelectClipRgn(dc, r, RGN_DIFF);
    DeleteObject(r);
    return kind;
}

int GetClipBox(HDC dc, LPRECT rect) {
    Dc* d = dc_of(dc);
    if (d == nullptr || rect == nullptr) return RGN_ERROR;
    pixman_region32_t current;
    load(d, &current);
    if (d->window != nullptr) {
        // What the window shows of it.
        pixman_region32_t visible;
        pixman_region32_init(&visible);
        pixman_region32_copy(&visible, &d->clip);
        // The window's region is moved by the origin into the context's coordinates: with the
        // origin at (10, 20), a box from (10, 20) to (110, 70) becomes (0, 0) to (100, 50).
        pixman_region32_translate(&visible, -d->origin.x, -d->origin.y);
        pixman_region32_intersect(&current, &current, &visible);
        pixman_region32_fini(&visible);
    }
    const int kind = clip_kind_of(&current);
    // The extents point into current, so they are read before it is freed.
    const pixman_box32_t* b = pixman_region32_extents(&current);
    *rect = kind == NULLREGION ? RECT{0, 0, 0, 0} : RECT{b->x1, b->y1, b->x2, b->y2};
    pixman_region32_fini(&current);
    return kind;
}

int GetClipRgn(HDC dc, HRGN rgn) {
    Dc* d = dc_of(dc);
    Region* r = gdi_of<Region>(rgn, Kind::region);
    if (d == nullptr || r == nullptr) return -1;
    if (!d->state.has_clip) return 0;
    // The old contents are freed first, since initialising the region again would lose their
    // memory. Results are 1 for a copied clip, 0 for none and -1 for a bad handle.
    pixman_region32_fini(&r->rgn);
    pixman_region32_init_rects(&r->rgn, d->state.clip_boxes.data(), static_cast<int>(d->state.clip_boxes.size()));
    return 1;
}

}  // extern "C"
