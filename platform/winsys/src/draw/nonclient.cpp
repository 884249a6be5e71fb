// The non-client area, drawn plainly: the frame (an outer line and the band
// of the frame's width in the button face colour), the caption in the active
// or inactive caption colour with the window text, the client edge, and
// window scroll bars with arrows and a thumb whose place follows the position.
#include <algorithm>

#include "draw/objects.h"

namespace ws {

namespace {

constexpr int kCaption = 18;
constexpr int kScrollBar = 16;
constexpr int kMinThumb = 8;

void fill(HDC dc, RECT r, int colour_index) {
    if (IsRectEmpty(&r)) return;
    FillRect(dc, &r, GetSysColorBrush(colour_index));
}

void frame_line(HDC dc, RECT r, int colour_index) {
    if (IsRectEmpty(&r)) return;
    FrameRect(dc, &r, GetSysColorBrush(colour_index));
}

// A 3-D box: light top and left, dark bottom and right.
void box(HDC dc, RECT r, int face) {
    fill(dc, r, face);
    fill(dc, {r.left, r.top, r.right, r.top + 1}, COLOR_BTNHIGHLIGHT);
    fill(dc, {r.left, r.top, r.left + 1, r.bottom}, COLOR_BTNHIGHLIGHT);
    fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNSHADOW);
    fill(dc, {r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNSHADOW);
}

// A bar along [start, end) of its long side; vertical when across is the x range.
void scroll_bar(HDC dc, const ScrollBar& bar, bool vertical, int across0, int across1, int start, int end) {
    auto rect = [&](int a, int b) {
        return vertical ? RECT{across0, a, across1, b} : RECT{a, across0, b, across1};
    };
    fill(dc, rect(start, end), COLOR_SCROLLBAR);
    const ScrollParts parts = scroll_parts(bar, start, end);
    box(dc, rect(start, start + parts.arrow), COLOR_BTNFACE);
    box(dc, rect(end - parts.arrow, end), COLOR_BTNFACE);
    if (parts.thumb > 0) box(dc, rect(parts.thumb_at, parts.thumb_at + parts.thumb), COLOR_BTNFACE);
}

}  // namespace

ScrollParts scroll_parts(const ScrollBar& bar, int start, int end) {
    ScrollParts parts;
    parts.arrow = std::min(kScrollBar, (end - start) / 2);
    parts.track = end - start - 2 * parts.arrow;
    const long long units = static_cast<long long>(bar.max) - bar.min + 1;
    parts.span = units - std::max<long long>(bar.page, 1);
    if (bar.disabled == ESB_DISABLE_BOTH || parts.track <= kMinThumb || bar.max <= bar.min) return parts;
    int thumb = bar.page > 0 ? static_cast<int>(parts.track * static_cast<long long>(bar.page) / units) : kScrollBar;
    parts.thumb = std::clamp(thumb, kMinThumb, parts.track);
    const int offset = parts.span > 0
                           ? static_cast<int>((parts.track - parts.thumb) * (static_cast<long long>(bar.pos) - bar.min) / parts.span)
                           : 0;
    parts.thumb_at = start + parts.arrow + std::clamp(offset, 0, parts.track - parts.thumb);
    return parts;
}

void draw_nonclient(HWND hwnd, int active_state) {
    Window* w = window_of(hwnd);
    if (w == nullptr || !IsWindowVisible(hwnd)) return;
    HDC dc = GetWindowDC(hwnd);
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    if (d == nullptr) return;
    // Only the non-client part: the client area is the window's own.
    const RECT wr = screen_rect(w), cr = screen_client(w);
    RECT client = cr;
    OffsetRect(&client, -wr.left + d->origin.x, -wr.top + d->origin.y);
    {
        pixman_region32_t inner;
        pixman_region32_init_rect(&inner, client.left, client.top, static_cast<unsigned>(std::max(0L, static_cast<long>(client.right - client.left))),
                                  static_cast<unsigned>(std::max(0L, static_cast<long>(client.bottom - client.top))));
        pixman_region32_subtract(&d->clip, &d->clip, &inner);
        pixman_region32_fini(&inner);
        update_clip(d);
    }
    const int width = wr.right - wr.left, height = wr.bottom - wr.top;
    const int f = frame_width(w->style, w->ex_style);
    if (f > 0) {
        fill(dc, {0, 0, width, height}, f > 1 ? COLOR_BTNFACE : COLOR_WINDOWFRAME);
        frame_line(dc, {0, 0, width, height}, COLOR_WINDOWFRAME);
    }
    int top = f;
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        // An MDI child's caption shows whether it is its client's active child.
        const bool app_active = top_level_of(hwnd) == world().active && world().app_active;
        const bool active = active_state >= 0                     ? active_state != 0
                            : (w->ex_style & WS_EX_MDICHILD) != 0 ? app_active && mdi_child_active(hwnd)
                                                                  : app_active;
        const RECT caption{f, f, width - f, f + kCaption};
        fill(dc, caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        if (!w->text.empty()) {
            // The window text in the dialog font, in the caption's text colour.
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            ExtTextOutA(dc, f + 4, f + 2, ETO_CLIPPED, &caption, w->text.data(), static_cast<UINT>(w->text.size()), nullptr);
        }
        top += kCaption;
    }
    if (w->menu != nullptr && !(w->style & WS_CHILD)) draw_menu_bar(hwnd, dc, f, top, width - f);
    // The client area in window coordinates.
    RECT c = cr;
    OffsetRect(&c, -wr.left, -wr.top);
    if (w->ex_style & WS_EX_CLIENTEDGE) {
        RECT edge{f, top + (w->menu != nullptr && !(w->style & WS_CHILD) ? kCaption : 0), width - f, height - f};
        fill(dc, {edge.left, edge.top, edge.right, edge.top + 2}, COLOR_BTNSHADOW);
        fill(dc, {edge.left, edge.top, edge.left + 2, edge.bottom}, COLOR_BTNSHADOW);
        fill(dc, {edge.left, edge.bottom - 2, edge.right, edge.bottom}, COLOR_BTNHIGHLIGHT);
        fill(dc, {edge.right - 2, edge.top, edge.right, edge.bottom}, COLOR_BTNHIGHLIGHT);
    }
    if (w->style & WS_VSCROLL) scroll_bar(dc, w->vbar, true, c.right, c.right + kScrollBar, c.top, c.bottom);
    if (w->style & WS_HSCROLL) scroll_bar(dc, w->hbar, false, c.bottom, c.bottom + kScrollBar, c.left, c.right);
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
        fill(dc, {c.right, c.bottom, c.right + kScrollBar, c.bottom + kScrollBar}, COLOR_BTNFACE);
    DeleteDC(dc);
}

}  // namespace ws
