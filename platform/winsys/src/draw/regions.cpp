// Regions over pixman's 32-bit regions: banded rectangle lists in one
// canonical form, so equal areas compare equal and the rectangle count gives
// the region's kind. RGN_XOR is the union of the two differences.
#include "draw/objects.h"

namespace ws {

namespace {

Region* region_of(HRGN h) { return gdi_of<Region>(h, Kind::region); }

int region_kind_of(const pixman_region32_t* r) {
    const int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(r));
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void set_rect(pixman_region32_t* r, int left, int top, int right, int bottom) {
    // The region passed in must already be initialised, as its old storage is released before the
    // new area is set.
    pixman_region32_fini(r);
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // A rectangle without width or height becomes a region with no rectangles, which
    // region_kind_of reports as NULLREGION.
    if (right == left || bottom == top)
        pixman_region32_init(r);
    else
        pixman_region32_init_rect(r, left, top, static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
}

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" {

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_unique<Region>();
    set_rect(&r->rgn, left, top, right, bottom);
    return gdi_add<HRGN>(std::move(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (rect == nullptr) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    Region* r = region_of(rgn);
    if (r == nullptr) return FALSE;
    set_rect(&r->rgn, left, top, right, bottom);
    return TRUE;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    Region* d = region_of(dest);
    Region* ra = region_of(a);
    // RGN_COPY ignores b, which may then be null or invalid; a takes its place to pass the check
    // below.
    Region* rb = mode == RGN_COPY ? ra : region_of(b);
    if (d == nullptr || ra == nullptr || rb == nullptr) return RGN_ERROR;
    // The result is built apart from the operands, so dest may also be a or b, and after a failure
    // it keeps its old area.
    pixman_region32_t out;
    pixman_region32_init(&out);
    bool ok = true;
    switch (mode) {
        case RGN_AND: ok = pixman_region32_intersect(&out, &ra->rgn, &rb->rgn); break;
        case RGN_OR: ok = pixman_region32_union(&out, &ra->rgn, &rb->rgn); break;
        case RGN_DIFF: ok = pixman_region32_subtract(&out, &ra->rgn, &rb->rgn); break;
        case RGN_COPY: ok = pixman_region32_copy(&out, &ra->rgn); break;
        case RGN_XOR: {
            pixman_region32_t a_only, b_only;
            pixman_region32_init(&a_only);
            pixman_region32_init(&b_only);
            // With a from 0 to 10 and b from 5 to 15 on the same rows, the differences are 0 to 5
            // and 10 to 15, and the result is a COMPLEXREGION of two rectangles. A failure stops
            // the chain, and both temporaries are released either way.
            ok = pixman_region32_subtract(&a_only, &ra->rgn, &rb->rgn) &&
                 pixman_region32_subtract(&b_only, &rb->rgn, &ra->rgn) && pixman_region32_union(&out, &a_only, &b_only);
            pixman_region32_fini(&a_only);
            pixman_region32_fini(&b_only);
            break;
        }
        default: ok = false; break;
    }
    if (!ok) {
        pixman_region32_fini(&out);
        return RGN_ERROR;
    }
    pixman_region32_fini(&d->rgn);
    // The structure copy hands the rectangle storage of out over to d, so out must not be released
    // as well.
    d->rgn = out;
    return region_kind_of(&d->rgn);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    Region* r = region_of(rgn);
    if (r == nullptr) return RGN_ERROR;
    pixman_region32_translate(&r->rgn, dx, dy);
    return region_kind_of(&r->rgn);
}

int GetRgnBox(HRGN rgn, LPRECT out) {
    Region* r = region_of(rgn);
    if (r == nullptr || out == nullptr) return RGN_ERROR;
    const pixman_box32_t* box = pixman_region32_extents(&r->rgn);
    *out = {box->x1, box->y1, box->x2, box->y2};
    // An empty region's extents needn't lie at the origin, so the box is set to zeros.
    if (region_kind_of(&r->rgn) == NULLREGION) *out = {0, 0, 0, 0};
    return region_kind_of(&r->rgn);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    Region* r = region_of(rgn);
    if (r == nullptr) return FALSE;
    // Boxes leave out their right and bottom edges: a region from 0 to 10 holds x = 9 but not x =
    // 10.
    return pixman_region32_contains_point(&r->rgn, x, y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
    Region* r = region_of(rgn);
    if (r == nullptr || rect == nullptr) return FALSE;
    // The corners are put in order first, so a rectangle given right to left or bottom to top is
    // tested as the same area.
    pixman_box32_t box{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                       std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    // A partial overlap is enough for TRUE.
    return pixman_region32_contains_rectangle(&r->rgn, &box) != PIXMAN_REGION_OUT ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    Region* ra = region_of(a);
    Region* rb = region_of(b);
    // FALSE also stands for a handle that is no region, so it doesn't by itself show that two
    // areas differ.
    if (ra == nullptr || rb == nullptr) return FALSE;
    return pixman_region32_equal(&ra->rgn, &rb->rgn) ? TRUE : FALSE;
}

}  // extern "C"
