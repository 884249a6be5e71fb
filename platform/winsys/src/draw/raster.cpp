// Drawing into a device context's pixels: pixels, fills with solid and hatched
// brushes, frames, inversions, lines with pens and binary raster operations,
// and blits with ternary raster operations.
//
// A ternary raster operation's middle byte is its truth table over the
// pattern P (0xF0), the source S (0xCC) and the destination D (0xAA); a binary
// one's code, less one, is its truth table over the pen and the destination.
// Monochrome and colour meet as in Win32: a 1-bit source drawn on colour takes
// the destination's text colour for 0 and its background colour for 1; a
// colour source drawn on monochrome gives 1 where it has the source context's
// background colour. A colour drawn straight onto monochrome becomes the
// nearer of black and white.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "draw/objects.h"

namespace ws {

COLORREF system_colour(int index);

namespace {

constexpr uint32_t kWhite = kWhitePixel;
constexpr int kHatchSize = 8;
constexpr int kSystemColourBrushes = 25;

bool raster_target_of(HDC h, Target* t) { return dc_target(h, t); }

RECT rect_of(int left, int top, int right, int bottom) {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// Each set bit i of the code adds the positions where P, S and D equal bits 2, 1 and 0 of i, for
// the whole word at once. For 0x55 the set bits are 0, 2, 4 and 6, all with D clear, which
// together make ~D. Complementing also sets bits outside the colour, and the final mask takes them
// off.
uint32_t rop3(unsigned code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (unsigned i = 0; i < 8; ++i)
        if ((code >> i) & 1) out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return out & kWhite;
}

// Modes count from 1. R2_COPYPEN is 13, which leaves binary 1100: rows 2 and 3, both with the pen
// set, so the pen comes out whatever the destination. R2_XORPEN is 7, leaving 0110, the rows where
// the two differ.
uint32_t rop2(int mode, uint32_t pen, uint32_t d) {
    const unsigned code = static_cast<unsigned>(mode - 1);
    uint32_t out = 0;
    for (unsigned i = 0; i < 4; ++i)
        if ((code >> i) & 1) out |= ((i & 2) ? pen : ~pen) & ((i & 1) ? d : ~d);
    return out & kWhite;
}

// The double remainder keeps points left of or above the brush origin in 0 to 7, as a C++
// remainder takes the sign of the dividend: -1 stays -1, then becomes 7.
bool hatch_bit(LONG_PTR hatch, int x, int y) {
    x = ((x % kHatchSize) + kHatchSize) % kHatchSize;
    y = ((y % kHatchSize) + kHatchSize) % kHatchSize;
    const bool horizontal = y == kHatchSize - 1, vertical = x == kHatchSize - 1;
    const bool forward = x == y, backward = x + y == kHatchSize - 1;
    switch (hatch) {
        case HS_HORIZONTAL: return horizontal;
        case HS_VERTICAL: return vertical;
        case HS_FDIAGONAL: return forward;
        case HS_BDIAGONAL: return backward;
        case HS_CROSS: return horizontal || vertical;
        case HS_DIAGCROSS: return forward || backward;
        default: return false;
    }
}

// The brush a handle stands for: a brush, or a system colour index plus one.
const Brush* brush_of(HBRUSH h) {
    // Values 1 to 25 are read as indexes 0 to 24; zero goes on to the ordinary handle lookup.
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v >= 1 && v <= static_cast<uintptr_t>(kSystemColourBrushes))
        return gdi_of<Brush>(GetSysColorBrush(static_cast<int>(v - 1)), Kind::brush);
    return gdi_of<Brush>(h, Kind::brush);
}

// The pattern pixel of the brush at a device point; false where the brush
// leaves the destination alone (a null brush, a transparent hatch's gaps).
bool brush_pixel(const Dc* dc, const Brush* b, int x, int y, bool honour_mode, uint32_t* out) {
    // On a false return the output is left unwritten, so callers set their pixel beforehand.
    if (b == nullptr || b->style == BS_NULL) return false;
    if (b->style == BS_HATCHED) {
        if (hatch_bit(b->hatch, x - dc->state.brush_origin.x, y - dc->state.brush_origin.y)) {
            *out = colour_pixel(dc, b->colour);
            return true;
        }
        // When the caller doesn't honour the background mode, the gaps are painted in the
        // background colour even if the mode is TRANSPARENT.
        if (honour_mode && dc->state.back_mode == TRANSPARENT) return false;
        *out = colour_pixel(dc, dc->state.back_colour);
        return true;
    }
    *out = colour_pixel(dc, b->colour);
    return true;
}

// Orders the corners, then cuts the rectangle to the surface in device coordinates: with ox 10 and
// width 100, x runs from -10 up to 90. A rectangle outside the surface can come back with right
// below left or bottom below top, which callers must take as empty.
void clip_rect(const Target& t, int* left, int* top, int* right, int* bottom) {
    if (*right < *left) std::swap(*left, *right);
    if (*bottom < *top) std::swap(*top, *bottom);
    *left = std::max(*left, -t.ox);
    *top = std::max(*top, -t.oy);
    *right = std::min(*right, t.width - t.ox);
    *bottom = std::min(*bottom, t.height - t.oy);
}

// Applies a pattern raster operation (no source) over a rectangle.
void pattern_op(Target& t, const Brush* brush, int left, int top, int right, int bottom, unsigned code,
                bool honour_mode) {
    clip_rect(t, &left, &top, &right, &bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            uint32_t p = 0;
            // Bits 4 to 7 are the results with P set and bits 0 to 3 those with P clear, so equal
            // halves mean the pattern doesn't matter. 0x55 compares 5 with 5 and goes ahead
            // without a brush; 0xF0 compares 15 with 0, so pixels the brush leaves alone are
            // skipped.
            const bool uses_pattern = ((code >> 4) & 0x0F) != (code & 0x0F);
            if (!brush_pixel(t.dc, brush, x, y, honour_mode, &p) && uses_pattern) continue;
            if (t.in(x, y)) t.put(x, y, rop3(code, t.mono ? to_mono(p) : p, 0, t.at(x, y)));
        }
}

// A solid brush copied over a rectangle, FillRect's common case: one pixel
// value, written row by row into each rectangle of the clip region that
// meets the rectangle, rather than asked of the region pixel by pixel.
void solid_fill(Target& t, uint32_t pixel, int left, int top, int right, int bottom) {
    clip_rect(t, &left, &top, &right, &bottom);
    const uint32_t source = t.mono ? to_mono(pixel) : pixel;
    const uint32_t value = t.mono ? to_mono(rop3(0xF0, source, 0, 0)) : (rop3(0xF0, source, 0, 0) & kWhitePixel);
    // Writes straight through at() without asking in(), so the bounds must already lie inside the
    // surface and the clip region.
    auto rows = [&](int l, int tp, int r, int b) {
        for (int y = tp; y < b; ++y) std::fill_n(&t.at(l, y), r - l, value);
    };
    // The unclipped path has no later check for an empty rectangle, and rows could then form the
    // address of a pixel outside the surface.
    if (left >= right || top >= bottom) return;
    if (t.clip == nullptr) {
        rows(left, top, right, bottom);
        return;
    }
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(t.clip), &count);
    for (int i = 0; i < count; ++i) {
        // The clip's boxes are in surface coordinates, so the offset comes off first: with ox 10,
        // a box from 30 to 50 covers device x 20 to 40.
        const int l = std::max(left, boxes[i].x1 - t.ox), r = std::min(right, boxes[i].x2 - t.ox);
        const int tp = std::max(top, boxes[i].y1 - t.oy), b = std::min(bottom, boxes[i].y2 - t.oy);
        if (l < r && tp < b) rows(l, tp, r, b);
    }
}

// A missing brush is allowed and draws nothing: it goes to pattern_op, which skips the pixels that
// brush_pixel declines.
void raster_fill(Target& t, const Brush* brush, int left, int top, int right, int bottom) {
    if (brush != nullptr && brush->style == BS_SOLID) {
        solid_fill(t, colour_pixel(t.dc, brush->colour), left, top, right, bottom);
        return;
    }
    pattern_op(t, brush, left, top, right, bottom, 0xF0, true);
}

// 0x55 is ~D and needs no pattern, hence the null brush. A second inversion restores the pixels,
// so one operation must not cover a pixel twice.
void invert(Target& t, int left, int top, int right, int bottom) {
    pattern_op(t, nullptr, left, top, right, bottom, 0x55, false);
}

// The source pixel as the destination takes it.
uint32_t source_pixel(const Target& dst, const Target& src, int x, int y) {
    const uint32_t s = src.at(x, y);
    // A target without a device context has no text or background colour to translate with, so its
    // pixels pass unchanged.
    if (src.dc == nullptr) return s;
    if (src.mono && !dst.mono)
        return s != 0 ? colour_pixel(dst.dc, dst.dc->state.back_colour) : colour_pixel(dst.dc, dst.dc->state.text_colour);
    if (!src.mono && dst.mono) return s == colour_pixel(src.dc, src.dc->state.back_colour) ? kWhite : 0;
    return s;
}

// Pen dashes, on and off, in pixels along the line.
bool pen_on(UINT style, int n) {
    // Walks the runs from the position modulo their total, switching on and off at each.
    // PS_DASHDOT totals 24: n = 16 loses 9, then 6, leaving 1 in the third run, which is on.
    auto pattern = [n](std::initializer_list<int> lengths) {
        int total = 0;
        for (int l : lengths) total += l;
        int at_n = n % total;
        bool on = true;
        for (int l : lengths) {
            if (at_n < l) return on;
            at_n -= l;
            on = !on;
        }
        return on;
    };
    switch (style) {
        case PS_DASH: return pattern({18, 6});
        case PS_DOT: return pattern({3, 3});
        case PS_DASHDOT: return pattern({9, 6, 3, 6});
        case PS_DASHDOTDOT: return pattern({9, 3, 3, 3, 3, 3});
        case PS_ALTERNATE: return n % 2 == 0;
        default: return true;
    }
}

void plot_pen(Target& t, const Pen* pen, int x, int y) {
    const uint32_t colour = colour_pixel(t.dc, pen->colour);
    // A width of 0 or less draws one pixel. Width 3 covers x - 1 to x + 1; width 4 covers x - 2 to
    // x + 1, the extra pixel going left and up.
    const int w = pen->width > 1 ? pen->width : 1;
    // The pen's square, cut to the surface first: a wide pen costs no more
    // than the surface it covers.
    const int x0 = std::max(x - w / 2, -t.ox), x1 = std::min(x + (w - w / 2), t.width - t.ox);
    const int y0 = std::max(y - w / 2, -t.oy), y1 = std::min(y + (w - w / 2), t.height - t.oy);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            if (!t.in(px, py)) continue;
            t.put(px, py, rop2(t.dc->state.rop2, t.mono ? to_mono(colour) : colour, t.at(px, py)));
        }
}

// A line from (x0, y0) up to, not including, (x1, y1).
void raster_line(Target& t, const Pen* pen, int x0, int y0, int x1, int y1) {
    if (pen == nullptr || pen->style == static_cast<UINT>(PS_NULL)) return;
    // Integer error stepping, with dy kept negative so that one error term serves both axes. From
    // (0, 0) to (3, 1) it starts at 3 - 1 = 2, plots (0, 0), (1, 0) and (2, 1), and stops. Equal
    // end points draw nothing.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int n = 0; !(x0 == x1 && y0 == y1); ++n) {
        if (pen_on(pen->style, n)) plot_pen(t, pen, x0, y0);
        // Taken before either step so that both tests see the same error; a diagonal move makes
        // both steps in one turn.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// False means the handle is no region; an empty region makes no calls and still returns true.
template <class F>
bool each_region_rect(HRGN rgn, F f) {
    Region* r = gdi_of<Region>(rgn, Kind::region);
    if (r == nullptr) return false;
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&r->rgn, &n);
    for (int i = 0; i < n; ++i) f(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2);
    return true;
}

}  // namespace

// The destination must have a device context, as its brush is read from there; the source may have
// none. A destination pixel whose source point falls outside the source keeps its value.
void blit_target(const Target& d, int x, int y, int width, int height, const Target& s, int sx, int sy, int swidth,
                 int sheight, unsigned code) {
    if (width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return;
    const Brush* brush = brush_of(d.dc->state.brush);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const int px = x + i, py = y + j;
            // Rounds down to a source column: with 4 columns spread over 8, i = 5 reads 20 / 8 =
            // 2. The product is widened first because two large ints could overflow.
            const int qx = sx + static_cast<int>(static_cast<long long>(i) * swidth / width);
            const int qy = sy + static_cast<int>(static_cast<long long>(j) * sheight / height);
            if (!d.in(px, py) || !s.in(qx, qy)) continue;
            uint32_t p = 0;
            brush_pixel(d.dc, brush, px, py, false, &p);
            d.put(px, py, rop3(code, d.mono ? to_mono(p) : p, source_pixel(d, s, qx, qy), d.at(px, py)));
        }
}

}  // namespace ws

using namespace ws;

extern "C" {

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    Target t;
    if (!raster_target_of(dc, &t)) return CLR_INVALID;
    const POINT p = lp_to_dp(t.dc, {x, y});
    x = p.x;
    y = p.y;
    if (!t.in(x, y)) return CLR_INVALID;
    t.put(x, y, colour_pixel(t.dc, colour));
    // Reads the pixel back, so the caller gets the colour the surface took, which on monochrome
    // can differ from the one asked for.
    return colour_of(t.at(x, y));
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Target t;
    if (!raster_target_of(dc, &t)) return CLR_INVALID;
    const POINT p = lp_to_dp(t.dc, {x, y});
    if (!t.in(p.x, p.y)) return CLR_INVALID;
    return colour_of(t.at(p.x, p.y));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Target t;
    if (rect == nullptr || !raster_target_of(dc, &t)) return 0;
    const Brush* b = brush_of(brush);
    if (b == nullptr) return 0;
    const RECT d = rect_to_dp(t.dc, *rect);
    raster_fill(t, b, d.left, d.top, d.right, d.bottom);
    log_call(t.dc, "fill", *rect, b->style == BS_SOLID ? colour_of(colour_pixel(t.dc, b->colour)) : CLR_INVALID);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Target t;
    if (rect == nullptr || !raster_target_of(dc, &t)) return 0;
    const Brush* b = brush_of(brush);
    if (b == nullptr || IsRectEmpty(rect)) return 0;
    const RECT r = rect_to_dp(t.dc, *rect);
    // The strips are one device pixel thick whatever the mapping, and the sides leave the corners
    // to the top and bottom: a 4 by 3 frame has rows 0 and 2 whole, and row 1 at x 0 and 3.
    raster_fill(t, b, r.left, r.top, r.right, r.top + 1);
    raster_fill(t, b, r.left, r.bottom - 1, r.right, r.bottom);
    raster_fill(t, b, r.left, r.top + 1, r.left + 1, r.bottom - 1);
    raster_fill(t, b, r.right - 1, r.top + 1, r.right, r.bottom - 1);
    log_call(t.dc, "frame", *rect, b->style == BS_SOLID ? colour_of(colour_pixel(t.dc, b->colour)) : CLR_INVALID);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    Target t;
    if (rect == nullptr || !raster_target_of(dc, &t)) return FALSE;
    const RECT d = rect_to_dp(t.dc, *rect);
    invert(t, d.left, d.top, d.right, d.bottom);
    log_call(t.dc, "invert", *rect);
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    Target t;
    if (!raster_target_of(dc, &t)) return FALSE;
    const RECT d = rect_to_dp(t.dc, {x, y, x + width, y + height});
    // The code is bits 16 to 23: PATCOPY, 0x00F00021, gives 0xF0. Unlike in FillRect, the gaps of
    // a transparent hatch are painted.
    pattern_op(t, brush_of(t.dc->state.brush), d.left, d.top, d.right, d.bottom, (rop >> 16) & 0xFF, false);
    log_call(t.dc, "blit", rect_of(x, y, x + width, y + height), CLR_INVALID, rop);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int swidth, int sheight,
                DWORD rop) {
    Target d, s;
    if (!raster_target_of(dest, &d)) return FALSE;
    const unsigned code = (rop >> 16) & 0xFF;
    // Compares the results with S set against those with S clear. SRCCOPY's 0xCC gives 0x33
    // against 0, so the source is read; 0x5A gives 0x12 against 0x12, so it isn't.
    const bool uses_source = ((code >> 2) & 0x33) != (code & 0x33);
    // Leaves before the source handle is looked at, so it may be null for such codes. Negative
    // sizes also pass this way, though the check below refuses them.
    if (!uses_source) return PatBlt(dest, x, y, width, height, rop);
    if (!raster_target_of(source, &s) || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return FALSE;
    const RECT to = rect_to_dp(d.dc, {x, y, x + width, y + height});
    const RECT from = rect_to_dp(s.dc, {sx, sy, sx + swidth, sy + sheight});
    blit_target(d, to.left, to.top, to.right - to.left, to.bottom - to.top, s, from.left, from.top,
                from.right - from.left, from.bottom - from.top, code);
    log_call(d.dc, "blit", rect_of(x, y, x + width, y + height), CLR_INVALID, rop, SIZE{swidth, sheight});
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
    Target t;
    const Brush* b = brush_of(brush);
    if (!raster_target_of(dc, &t) || b == nullptr) return FALSE;
    return each_region_rect(rgn, [&](int l, int tp, int r, int bm) {
               const RECT d = rect_to_dp(t.dc, {l, tp, r, bm});
               raster_fill(t, b, d.left, d.top, d.right, d.bottom);
           })
               ? TRUE
               : FALSE;
}

BOOL InvertRgn(HDC dc, HRGN rgn) {
    Target t;
    if (!raster_target_of(dc, &t)) return FALSE;
    // Relies on the region's rectangles not overlapping: a pixel inverted by two of them would end
    // up unchanged.
    return each_region_rect(rgn, [&](int l, int tp, int r, int bm) {
               const RECT d = rect_to_dp(t.dc, {l, tp, r, bm});
               invert(t, d.left, d.top, d.right, d.bottom);
           })
               ? TRUE
               : FALSE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    Target t;
    if (rect == nullptr || !raster_target_of(dc, &t) || IsRectEmpty(rect)) return FALSE;
    // A dotted frame drawn by inversion, so that drawing it again takes it away.
    const RECT r = rect_to_dp(t.dc, *rect);
    auto dot = [&](int x, int y) {
        // The dots follow the parity of device coordinates, not the distance from the corner, so a
        // repeated call hits the same pixels.
        if (((x + y) & 1) == 0 && t.in(x, y)) t.put(x, y, ~t.at(x, y));
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one row high the top and bottom are the same row, and a second inversion
        // would undo the first. The right edge has the same test for a single column.
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    if (d == nullptr) return FALSE;
    // The arguments go last first. The result is ignored, so the position moves whether or not the
    // call was recorded.
    meta_record(dc, 0x0214, {y, x});
    if (old != nullptr) *old = d->state.position;
    d->state.position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    // A recorded call ends here, with nothing drawn and the current position unchanged.
    if (meta_record(dc, 0x0213, {y, x})) return TRUE;
    Target t;
    if (!raster_target_of(dc, &t)) return FALSE;
    const Pen* pen = gdi_of<Pen>(t.dc->state.pen, Kind::pen);
    const POINT from = lp_to_dp(t.dc, t.dc->state.position), to = lp_to_dp(t.dc, {x, y});
    raster_line(t, pen, from.x, from.y, to.x, to.y);
    log_call(t.dc, "line", {t.dc->state.position.x, t.dc->state.position.y, x, y},
             pen != nullptr ? colour_of(colour_pixel(t.dc, pen->colour)) : CLR_INVALID);
    // Set after the log call, which still needs the old start, and even when there is no pen.
    t.dc->state.position = {x, y};
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    if (meta_record(dc, 0x041B, {bottom, right, top, left})) return TRUE;
    Target t;
    if (!raster_target_of(dc, &t)) return FALSE;
    const RECT d = rect_to_dp(t.dc, {left, top, right, bottom});
    left = d.left;
    top = d.top;
    right = d.right;
    bottom = d.bottom;
    // The fill stays a pixel inside the border and comes first, so a wide pen reaching inwards
    // ends up on top.
    raster_fill(t, brush_of(t.dc->state.brush), left + 1, top + 1, right - 1, bottom - 1);
    log_call(t.dc, "rectangle", d);
    const Pen* pen = gdi_of<Pen>(t.dc->state.pen, Kind::pen);
    // Each line leaves out its end point, where the next begins, so a solid one-pixel pen plots
    // each corner once, as R2_XORPEN needs. For a 4 by 3 rectangle the lines plot 3, 2, 3 and 2
    // pixels, the whole border of 10.
    raster_line(t, pen, left, top, right - 1, top);
    raster_line(t, pen, right - 1, top, right - 1, bottom - 1);
    raster_line(t, pen, right - 1, bottom - 1, left, bottom - 1);
    raster_line(t, pen, left, bottom - 1, left, top);
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    if (points == nullptr || count < 2) return FALSE;
    if (meta_points(dc, 0x0325, points, count)) return TRUE;
    Target t;
    if (!raster_target_of(dc, &t)) return FALSE;
    const Pen* pen = gdi_of<Pen>(t.dc->state.pen, Kind::pen);
    // Each joint is drawn by the segment that starts there, and the last point stays undrawn. The
    // current position is neither used nor moved.
    for (int i = 0; i + 1 < count; ++i) {
        const POINT a = lp_to_dp(t.dc, points[i]), b = lp_to_dp(t.dc, points[i + 1]);
        raster_line(t, pen, a.x, a.y, b.x, b.y);
    }
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    if (points == nullptr || count < 2) return FALSE;
    if (meta_points(dc, 0x0324, points, count)) return TRUE;
    Target t;
    if (!raster_target_of(dc, &t)) return FALSE;
    std::vector<POINT> p;
    for (int i = 0; i < count; ++i) p.push_back(lp_to_dp(t.dc, points[i]));
    // The inside by the alternate rule: spans between edge crossings at each
    // row's centre.
    const Brush* brush = brush_of(t.dc->state.brush);
    LONG left = p[0].x, right = p[0].x, top = p[0].y, bottom = p[0].y;
    for (const POINT& q : p) {
        left = std::min(left, q.x);
        right = std::max(right, q.x);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    for (LONG y = top; y < bottom; ++y) {
        // Vertices are whole numbers, so a row's centre never meets one, and the closed outline
        // crosses it an even number of times.
        const double cy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < p.size(); ++i) {
            const POINT a = p[i], b = p[(i + 1) % p.size()];
            // Drops edges that don't cross the centre line, horizontal ones among them, which
            // keeps the division below from meeting zero.
            if ((a.y <= cy) == (b.y <= cy)) continue;
            xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // A pixel is in the span if its centre is at or after the left crossing and before the
            // right one. Crossings at 0.5 and 4.0 give ceil(0) = 0 and ceil(3.5) = 4, so pixels 0
            // to 3 are filled.
            const int x0 = static_cast<int>(std::ceil(xs[i] - 0.5)), x1 = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
            raster_fill(t, brush, x0, static_cast<int>(y), x1, static_cast<int>(y) + 1);
        }
    }
    const Pen* pen = gdi_of<Pen>(t.dc->state.pen, Kind::pen);
    for (size_t i = 0; i < p.size(); ++i) {
        const POINT a = p[i], b = p[(i + 1) % p.size()];
        raster_line(t, pen, a.x, a.y, b.x, b.y);
    }
    log_call(t.dc, "polygon", RECT{left, top, right, bottom});
    return TRUE;
}

}  // extern "C"
