// Mapping modes: logical coordinates become device coordinates through the
// window and viewport origins and extents. The metric, English and twips
// modes fix the extents from the context's dots per inch with y growing
// upwards; MM_ISOTROPIC keeps one scale on both axes, MM_ANISOTROPIC takes the
// extents as set.
#include <cstdlib>

#include "draw/objects.h"

namespace ws {

namespace {


// a * b / c rounded half away from zero, in 64 bits.
long scale(long a, long b, long c) {
    // A zero divisor gives 0 instead of a division fault, so a coordinate scaled against a zero
    // extent lands on the target origin.
    if (c == 0) return 0;
    const long long n = static_cast<long long>(a) * b;
    // The rounding works on magnitudes and the sign is put back afterwards, because integer
    // division truncates towards zero. For -5 * 1 / 2 the signs differ, so (5 + 1) / 2 = 3 becomes
    // -3.
    const long long q = (n >= 0) == (c > 0) ? (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c)
                                              : -((std::llabs(n) + std::llabs(c) / 2) / std::llabs(c));
    return static_cast<long>(q);
}

// For MM_ISOTROPIC: the viewport extent shrinks on the axis whose scale is
// larger, keeping signs.
void make_isotropic(Dc* d) {
    DcState& s = d->state;
    // With a zero window extent there is no scale to compare, so the viewport extent stays as it
    // is.
    if (s.window_ext.cx == 0 || s.window_ext.cy == 0) return;
    // Compares |viewport.cx / window.cx| with |viewport.cy / window.cy| by cross-multiplying,
    // which avoids division and its rounding.
    const long long sx = std::llabs(static_cast<long long>(s.viewport_ext.cx)) * std::llabs(s.window_ext.cy);
    const long long sy = std::llabs(static_cast<long long>(s.viewport_ext.cy)) * std::llabs(s.window_ext.cx);
    if (sx > sy) {
        // The x extent is refitted to the y scale. A 100 x 100 window on a 200 x -100 viewport
        // gives sx 20000 and sy 10000, so cx becomes 100 and the viewport 100 x -100.
        const long v = scale(std::labs(s.viewport_ext.cy), std::labs(s.window_ext.cx), std::labs(s.window_ext.cy));
        s.viewport_ext.cx = s.viewport_ext.cx < 0 ? -v : v;
    } else if (sy > sx) {
        const long v = scale(std::labs(s.viewport_ext.cx), std::labs(s.window_ext.cy), std::labs(s.window_ext.cx));
        s.viewport_ext.cy = s.viewport_ext.cy < 0 ? -v : v;
    }
}

bool scalable(const Dc* d) { return d->state.map_mode == MM_ISOTROPIC || d->state.map_mode == MM_ANISOTROPIC; }

}  // namespace

POINT lp_to_dp(const Dc* d, POINT p) {
    if (d == nullptr) return p;
    const DcState& s = d->state;
    // MM_TEXT only translates; the extents are not consulted.
    if (s.map_mode == MM_TEXT) return {p.x - s.window_org.x + s.viewport_org.x, p.y - s.window_org.y + s.viewport_org.y};
    // The window origin is taken off before scaling and the viewport origin added after it, so the
    // first is in logical units and the second in device units. In MM_LOENGLISH at 96 dpi with
    // zero origins, y = 100 becomes 100 * -96 / 100 = -96.
    return {static_cast<LONG>(scale(p.x - s.window_org.x, s.viewport_ext.cx, s.window_ext.cx) + s.viewport_org.x),
            static_cast<LONG>(scale(p.y - s.window_org.y, s.viewport_ext.cy, s.window_ext.cy) + s.viewport_org.y)};
}

POINT dp_to_lp(const Dc* d, POINT p) {
    if (d == nullptr) return p;
    const DcState& s = d->state;
    if (s.map_mode == MM_TEXT) return {p.x - s.viewport_org.x + s.window_org.x, p.y - s.viewport_org.y + s.window_org.y};
    // The inverse swaps the extents and the origins. Both directions round, so a round trip can
    // lose detail: at 96 dpi in MM_LOMETRIC, x = 1 maps to device 0 and comes back as 0.
    return {static_cast<LONG>(scale(p.x - s.viewport_org.x, s.window_ext.cx, s.viewport_ext.cx) + s.window_org.x),
            static_cast<LONG>(scale(p.y - s.viewport_org.y, s.window_ext.cy, s.viewport_ext.cy) + s.window_org.y)};
}

RECT rect_to_dp(const Dc* d, const RECT& r) {
    const POINT a = lp_to_dp(d, {r.left, r.top}), b = lp_to_dp(d, {r.right, r.bottom});
    // Extents of opposite sign flip an axis, so the mapped corners are sorted again. In
    // MM_LOENGLISH at 96 dpi, {0, 100, 100, 0} becomes {0, -96, 96, 0}.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace ws

using namespace ws;

extern "C" {

int SetMapMode(HDC dc, int mode) {
    Dc* d = dc_of(dc);
    if (d == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    // On a recording context the call is only stored; the mode does not change, so the current one
    // is also the previous one.
    if (meta_record(dc, 0x0103, {mode})) return d->state.map_mode;
    const int old = d->state.map_mode;
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    DcState& s = d->state;
    // One inch of logical units spans dpi pixels. The negative y extent makes y grow upwards, and
    // the horizontal dpi serves both axes.
    auto fixed = [&](int units_per_inch) {
        s.window_ext = {units_per_inch, units_per_inch};
        s.viewport_ext = {dpi, -dpi};
    };
    switch (mode) {
        case MM_TEXT: s.window_ext = s.viewport_ext = {1, 1}; break;
        case MM_LOMETRIC: fixed(254); break;
        case MM_HIMETRIC: fixed(2540); break;
        case MM_LOENGLISH: fixed(100); break;
        case MM_HIENGLISH: fixed(1000); break;
        case MM_TWIPS: fixed(1440); break;
        default: break;  // the scalable modes keep the extents in force
    }
    s.map_mode = mode;
    // The extents carried over from the previous mode may have unequal scales, so they are evened
    // out on entry.
    if (mode == MM_ISOTROPIC) make_isotropic(d);
    return old;
}

int GetMapMode(HDC dc) {
    Dc* d = dc_of(dc);
    return d != nullptr ? d->state.map_mode : 0;
}

BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return FALSE;
    // y goes before x in the record, and PlayMetaFile reads them back in that order. While
    // recording, old is left unfilled.
    if (meta_record(dc, 0x020C, {y, x})) return TRUE;
    if (old != nullptr) *old = d->state.window_ext;
    // The other modes own their extents: the request is ignored but still succeeds, with old
    // filled in.
    if (!scalable(d)) return TRUE;
    // Either extent can become a divisor in lp_to_dp or dp_to_lp, so zero is refused.
    if (x == 0 || y == 0) return FALSE;
    d->state.window_ext = {x, y};
    // The viewport extent is what gets adjusted, and it does not grow back. From a 1 x 1 window on
    // a 100 x 100 viewport, setting the window to 2 x 1 leaves 100 x 50, and going back to 1 x 1
    // leaves 50 x 50. Set the window extent before the viewport extent.
    if (d->state.map_mode == MM_ISOTROPIC) make_isotropic(d);
    return TRUE;
}

BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE old) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return FALSE;
    if (old != nullptr) *old = d->state.viewport_ext;
    if (!scalable(d)) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    d->state.viewport_ext = {x, y};
    if (d->state.map_mode == MM_ISOTROPIC) make_isotropic(d);
    return TRUE;
}

BOOL GetWindowExtEx(HDC dc, LPSIZE out) {
    Dc* d = dc_of(dc);
    if (d == nullptr || out == nullptr) return FALSE;
    *out = d->state.window_ext;
    return TRUE;
}

BOOL GetViewportExtEx(HDC dc, LPSIZE out) {
    Dc* d = dc_of(dc);
    if (d == nullptr || out == nullptr) return FALSE;
    *out = d->state.viewport_ext;
    return TRUE;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return FALSE;
    if (meta_record(dc, 0x020B, {y, x})) return TRUE;
    if (old != nullptr) *old = d->state.window_org;
    d->state.window_org = {x, y};
    return TRUE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return FALSE;
    if (old != nullptr) *old = d->state.viewport_org;
    d->state.viewport_org = {x, y};
    return TRUE;
}

BOOL OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return FALSE;
    if (old != nullptr) *old = d->state.window_org;
    d->state.window_org.x += x;
    d->state.window_org.y += y;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
    Dc* d = dc_of(dc);
    if (d == nullptr) return FALSE;
    if (old != nullptr) *old = d->state.viewport_org;
    d->state.viewport_org.x += x;
    d->state.viewport_org.y += y;
    return TRUE;
}

BOOL GetWindowOrgEx(HDC dc, LPPOINT out) {
    Dc* d = dc_of(dc);
    if (d == nullptr || out == nullptr) return FALSE;
    *out = d->state.window_org;
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, LPPOINT out) {
    Dc* d = dc_of(dc);
    if (d == nullptr || out == nullptr) return FALSE;
    *out = d->state.viewport_org;
    return TRUE;
}

// Converts the points in place; a count of zero or less changes nothing and still succeeds.
BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
    Dc* d = dc_of(dc);
    if (d == nullptr || points == nullptr) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = lp_to_dp(d, points[i]);
    return TRUE;
}

BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
    Dc* d = dc_of(dc);
    if (d == nullptr || points == nullptr) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = dp_to_lp(d, points[i]);
    return TRUE;
}

}  // extern "C"
