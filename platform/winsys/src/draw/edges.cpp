// Three-dimensional edges in the classic colours, and images drawn in a
// state: DrawState with DSS_DISABLED draws the embossed image (its dark
// pixels in the highlight colour one pixel down and right, then in the shadow
// colour) and logs it as disabled. Texts (DST_TEXT, DST_PREFIXTEXT with its
// "&" marks) are embossed the same way: the whole text in the highlight
// colour one pixel down and right, then in the shadow colour.
#include <algorithm>
#include <cstring>

#include "draw/objects.h"

namespace ws {

namespace {

// Right and bottom are exclusive, as in a RECT. An empty rectangle is skipped, so a ring on an
// area already shrunk to nothing paints nothing. The system colour brush belongs to the system and
// is not deleted here.
void edge_line(HDC dc, int left, int top, int right, int bottom, int colour_index) {
    RECT r{left, top, right, bottom};
    if (!IsRectEmpty(&r)) FillRect(dc, &r, GetSysColorBrush(colour_index));
}

// One ring of an edge: top-left and bottom-right colours.
void ring(HDC dc, RECT* r, UINT flags, int top_left, int bottom_right) {
    // Bottom and right are painted after top and left, so the two shared corners take the
    // bottom-right colour. On 0,0,10,10 the top line covers (9,0) first and the right line then
    // repaints it.
    if (flags & BF_TOP) edge_line(dc, r->left, r->top, r->right, r->top + 1, top_left);
    if (flags & BF_LEFT) edge_line(dc, r->left, r->top, r->left + 1, r->bottom, top_left);
    if (flags & BF_BOTTOM) edge_line(dc, r->left, r->bottom - 1, r->right, r->bottom, bottom_right);
    if (flags & BF_RIGHT) edge_line(dc, r->right - 1, r->top, r->right, r->bottom, bottom_right);
    // Only the sides that were asked for move inward, so the next ring nests against the one just
    // drawn. With all four sides 0,0,10,10 becomes 1,1,9,9.
    if (flags & BF_LEFT) ++r->left;
    if (flags & BF_TOP) ++r->top;
    if (flags & BF_RIGHT) --r->right;
    if (flags & BF_BOTTOM) --r->bottom;
}

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" {

// Works on a copy of the rectangle that each ring narrows. The caller's rectangle changes only
// with BF_ADJUST, which hands back the area left inside the edge.
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
    if (rect == nullptr || gdi_of<Dc>(dc, Kind::dc) == nullptr) return FALSE;
    RECT r = *rect;
    // The outer ring comes first because it narrows r for the inner one. If both outer bits are
    // set, raised wins.
    if (edge & BDR_RAISEDOUTER) ring(dc, &r, flags, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    else if (edge & BDR_SUNKENOUTER) ring(dc, &r, flags, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    // Without an outer bit r is still the full rectangle, so this ring lands on the outermost
    // pixels.
    if (edge & BDR_RAISEDINNER) ring(dc, &r, flags, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    else if (edge & BDR_SUNKENINNER) ring(dc, &r, flags, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    // The middle is filled last, when r has shrunk to what the rings left free.
    if (flags & BF_MIDDLE) edge_line(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

// The brush and the callback are ignored. Types other than text, bitmap and icon answer FALSE.
BOOL DrawStateA(HDC dc, HBRUSH, DRAWSTATEPROC, LPARAM data, WPARAM wdata, int x, int y, int width, int height,
                UINT flags) {
    Target t;
    if (!dc_target(dc, &t)) return FALSE;
    const UINT type = flags & 0x000F;
    if (type == DST_TEXT || type == DST_PREFIXTEXT) {
        const char* text = reinterpret_cast<const char*>(data);
        if (text == nullptr) return FALSE;
        // A length of zero means the text ends at its null character.
        const int length = wdata != 0 ? static_cast<int>(wdata) : static_cast<int>(std::strlen(text));
        // DST_TEXT shows "&" as it stands, while DST_PREFIXTEXT leaves the marks to DrawTextA.
        const UINT format = DT_SINGLELINE | DT_NOCLIP | DT_LEFT | DT_TOP | (type == DST_TEXT ? DT_NOPREFIX : 0);
        // With an opaque background the second text would wipe out the highlight under it. The
        // mode and the text colour are put back after drawing.
        const int mode = SetBkMode(dc, TRANSPARENT);
        const COLORREF colour = GetTextColor(dc);
        const bool disabled = (flags & DSS_DISABLED) != 0;
        if (disabled) {
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            RECT below{x + 1, y + 1, x + 1 + std::max(width, 0), y + 1 + std::max(height, 0)};
            DrawTextA(dc, text, length, &below, format);
            SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        }
        RECT at{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        DrawTextA(dc, text, length, &at, format);
        SetTextColor(dc, colour);
        SetBkMode(dc, mode);
        const POINT origin = lp_to_dp(t.dc, {x, y});
        log_call(t.dc, disabled ? "disabled" : "state", RECT{origin.x, origin.y, origin.x + width, origin.y + height});
        return TRUE;
    }
    // The image as a bitmap of colours.
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (type == DST_BITMAP) {
        Bitmap* b = gdi_of<Bitmap>(reinterpret_cast<HGDIOBJ>(data), Kind::bitmap);
        if (b == nullptr) return FALSE;
        section_pull(b);
        w = b->width;
        h = b->height;
        pixels = b->pixels;
    } else if (type == DST_ICON) {
        // The icon is drawn on white, which never counts as dark, so its background adds nothing
        // to the embossed passes. The bitmap is matched to the screen because a new memory DC
        // starts with a monochrome one.
        HDC canvas = CreateCompatibleDC(nullptr);
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        w = width > 0 ? width : 32;
        h = height > 0 ? height : 32;
        HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        SelectObject(canvas, bm);
        RECT all{0, 0, w, h};
        FillRect(canvas, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawIconEx(canvas, 0, 0, reinterpret_cast<HICON>(data), w, h, 0, nullptr, DI_NORMAL);
        pixels = gdi_of<Bitmap>(bm, Kind::bitmap)->pixels;
        // The DC goes before the bitmap, which is still selected into it. The pixels have already
        // been copied.
        DeleteDC(canvas);
        DeleteObject(bm);
    } else {
        return FALSE;
    }
    // A size of zero or less takes the image's own. A larger size does not stretch the image: the
    // loops stop at the smaller of the two.
    if (width <= 0) width = w;
    if (height <= 0) height = h;
    const POINT at = lp_to_dp(t.dc, {x, y});
    const bool disabled = (flags & DSS_DISABLED) != 0;
    // Dark means that the three channels average below 128: 0x7F7F7F sums to 381 and counts,
    // 0x808080 sums to 384 and does not.
    auto dark = [&](int i, int j) {
        const uint32_t p = pixels[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)];
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
    };
    // A disabled image runs passes 0 and 1, any other only pass 2, which copies the pixels
    // unchanged.
    for (int pass = disabled ? 0 : 2; pass < (disabled ? 2 : 3); ++pass)
        for (int j = 0; j < std::min(h, height); ++j)
            for (int i = 0; i < std::min(w, width); ++i) {
                if (pass == 2) {
                    t.put(at.x + i, at.y + j, pixels[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)]);
                    continue;
                }
                if (!dark(i, j)) continue;
                // Pass 0 lays down the highlight one pixel off and pass 1 covers it with the
                // shadow, so the highlight survives only where the two do not overlap.
                const int shift = pass == 0 ? 1 : 0;
                t.put(at.x + i + shift, at.y + j + shift,
                      pixel_of(GetSysColor(pass == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW)));
            }
    log_call(t.dc, disabled ? "disabled" : "state", RECT{at.x, at.y, at.x + width, at.y + height});
    return TRUE;
}

}  // extern "C"
