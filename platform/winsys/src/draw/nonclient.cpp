// The non-client area, drawn plainly: the frame (an outer line and the band
// of the frame's width in the button face colour), the caption in the active
// or inactive caption colour with the window text and the buttons minimise,
// maximise or restore, and close (raised, sunken while held), the client edge, and
// window scroll bars with arrows and a thumb whose place follows the position.
#include <algorithm>

#include "draw/objects.h"

namespace ws {

namespace {

constexpr int kMinThumb = 8;

void nc_fill(HDC dc, RECT r, int colour_index) {
    if (IsRectEmpty(&r)) return;
    FillRect(dc, &r, GetSysColorBrush(colour_index));
}

void frame_line(HDC dc, RECT r, int colour_index) {
    if (IsRectEmpty(&r)) return;
    FrameRect(dc, &r, GetSysColorBrush(colour_index));
}

// A 3-D box: light top and left, dark bottom and right.
void box(HDC dc, RECT r, int face) {
    nc_fill(dc, r, face);
    nc_fill(dc, {r.left, r.top, r.right, r.top + 1}, COLOR_BTNHIGHLIGHT);
    nc_fill(dc, {r.left, r.top, r.left + 1, r.bottom}, COLOR_BTNHIGHLIGHT);
    nc_fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNSHADOW);
    nc_fill(dc, {r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNSHADOW);
}

// The track: the scroll-bar colour and the highlight in a checkerboard, so
// that it stands apart from the arrows and the thumb, which have the button
// face (the scroll-bar colour is the face's in the classic scheme).
void track(HDC dc, RECT r) {
    nc_fill(dc, r, COLOR_SCROLLBAR);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left + ((r.left + y) & 1); x < r.right; x += 2) SetPixel(dc, x, y, light);
}

// An arrow button: a raised box with a triangle pointing along the bar (up or
// left at the start, down or right at the end), etched grey when the arrow
// is disabled.
void arrow_button(HDC dc, RECT r, bool vertical, bool at_start, bool enabled) {
    box(dc, r, COLOR_BTNFACE);
    constexpr int kRows = 4;   // the triangle's rows, 1, 3, 5 and 7 pixels wide
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    auto glyph = [&](int shift, int colour_index) {
        for (int i = 0; i < kRows; ++i) {
            const int along = (at_start ? i : kRows - 1 - i) - kRows / 2;
            RECT line = vertical ? RECT{cx - i, cy + along, cx + i + 1, cy + along + 1}
                                 : RECT{cx + along, cy - i, cx + along + 1, cy + i + 1};
            OffsetRect(&line, shift, shift);
            nc_fill(dc, line, colour_index);
        }
    };
    if (IsRectEmpty(&r) || r.right - r.left < 2 * kRows || r.bottom - r.top < 2 * kRows) return;
    if (!enabled) glyph(1, COLOR_BTNHIGHLIGHT);
    glyph(0, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

// A bar along [start, end) of its long side; vertical when across is the x range.
void scroll_bar(HDC dc, const ScrollBar& bar, bool vertical, int across0, int across1, int start, int end) {
    auto rect = [&](int a, int b) {
        return vertical ? RECT{across0, a, across1, b} : RECT{a, across0, b, across1};
    };
    const ScrollParts parts = scroll_parts(bar, start, end);
    // Nothing to scroll counts as both arrows disabled, as a bar kept visible
    // without a range shows it.
    const bool idle = bar.max <= bar.min || parts.span <= 0;
    track(dc, rect(start + parts.arrow, end - parts.arrow));
    arrow_button(dc, rect(start, start + parts.arrow), vertical, true, !idle && !(bar.disabled & ESB_DISABLE_LTUP));
    arrow_button(dc, rect(end - parts.arrow, end), vertical, false, !idle && !(bar.disabled & ESB_DISABLE_RTDN));
    if (parts.thumb > 0) box(dc, rect(parts.thumb_at, parts.thumb_at + parts.thumb), COLOR_BTNFACE);
}

// The button held down and its window (src/core/sizemove.cpp sets it).
HWND g_pressed_window = nullptr;
LRESULT g_pressed_button = 0;

// A caption button: a raised box (sunken while held down) with its glyph,
// greyed when the command is not available.
void caption_button(HDC dc, RECT r, LRESULT which, const Window* w, bool pressed) {
    if (IsRectEmpty(&r)) return;
    nc_fill(dc, r, COLOR_BTNFACE);
    nc_fill(dc, {r.left, r.top, r.right, r.top + 1}, pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    nc_fill(dc, {r.left, r.top, r.left + 1, r.bottom}, pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    nc_fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, pressed ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    nc_fill(dc, {r.right - 1, r.top, r.right, r.bottom}, pressed ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    const bool enabled = which == HTCLOSE || (which == HTMAXBUTTON && (w->style & WS_MAXIMIZEBOX)) ||
                         (which == HTMINBUTTON && (w->style & WS_MINIMIZEBOX));
    const int ink = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    // The glyph's box: 8 x 7 in the middle, one pixel down and right when held.
    const int shift = pressed ? 1 : 0;
    const int gx = (r.left + r.right - 8) / 2 + shift, gy = (r.top + r.bottom - 7) / 2 + shift;
    auto px = [&](int x0, int y0, int x1, int y1) { nc_fill(dc, {gx + x0, gy + y0, gx + x1, gy + y1}, ink); };
    if (which == HTCLOSE) {
        // A cross two pixels thick.
        for (int i = 0; i < 7; ++i) {
            px(i, i, i + 2, i + 1);
            px(6 - i, i, 8 - i, i + 1);
        }
    } else if (which == HTMINBUTTON) {
        px(1, 5, 7, 7);
    } else if (w->style & WS_MAXIMIZE) {
        // Restore: two windows, the front one lower left with the thick top.
        px(2, 0, 8, 1);
        px(7, 0, 8, 4);
        px(0, 2, 6, 4);
        px(0, 2, 1, 7);
        px(5, 2, 6, 7);
        px(0, 6, 6, 7);
    } else {
        // Maximise: one window with a thick top.
        px(0, 0, 8, 2);
        px(0, 0, 1, 7);
        px(7, 0, 8, 7);
        px(0, 6, 8, 7);
    }
}

}  // namespace

void set_pressed_caption_button(HWND hwnd, LRESULT button) {
    g_pressed_window = button != 0 ? hwnd : nullptr;
    g_pressed_button = button;
}

ScrollParts scroll_parts(const ScrollBar& bar, int start, int end) {
    ScrollParts parts;
    parts.arrow = std::min(kScrollBarWidth, (end - start) / 2);
    parts.track = end - start - 2 * parts.arrow;
    const long long units = static_cast<long long>(bar.max) - bar.min + 1;
    parts.span = units - std::max<long long>(bar.page, 1);
    if (bar.disabled == ESB_DISABLE_BOTH || parts.track <= kMinThumb || bar.max <= bar.min) return parts;
    int thumb = bar.page > 0 ? static_cast<int>(parts.track * static_cast<long long>(bar.page) / units) : kScrollBarWidth;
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
    const int f = frame_width(drawn_style(w), drawn_ex_style(w));
    if (f > 0) {
        nc_fill(dc, {0, 0, width, height}, f > 1 ? COLOR_BTNFACE : COLOR_WINDOWFRAME);
        frame_line(dc, {0, 0, width, height}, COLOR_WINDOWFRAME);
    }
    int top = f;
    if ((drawn_style(w) & WS_CAPTION) == WS_CAPTION) {
        // An MDI child's caption shows whether it is its client's active child.
        const bool app_active = top_level_of(hwnd) == world().active && world().app_active;
        const bool active = active_state >= 0                     ? active_state != 0
                            : (w->ex_style & WS_EX_MDICHILD) != 0 ? app_active && mdi_child_active(hwnd)
                                                                  : app_active;
        const RECT caption{f, f, width - f, f + kCaptionHeight};
        nc_fill(dc, caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        if (!w->text.empty()) {
            // The window text in the dialog font, in the caption's text colour.
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            // The text stops short of the buttons.
            const CaptionButtons b = caption_buttons(w);
            RECT text_box = caption;
            if (!IsRectEmpty(&b.close)) text_box.right = (IsRectEmpty(&b.minimise) ? b.close.left : b.minimise.left) - 2;
            ExtTextOutA(dc, f + 4, f + 2, ETO_CLIPPED, &text_box, w->text.data(), static_cast<UINT>(w->text.size()), nullptr);
        }
        const CaptionButtons b = caption_buttons(w);
        const LRESULT pressed = g_pressed_window == hwnd ? g_pressed_button : 0;
        caption_button(dc, b.minimise, HTMINBUTTON, w, pressed == HTMINBUTTON);
        caption_button(dc, b.maximise, HTMAXBUTTON, w, pressed == HTMAXBUTTON);
        caption_button(dc, b.close, HTCLOSE, w, pressed == HTCLOSE);
        top += kCaptionHeight;
    }
    if (w->menu != nullptr && !(w->style & WS_CHILD)) draw_menu_bar(hwnd, dc, f, top, width - f);
    // The client area in window coordinates.
    RECT c = cr;
    OffsetRect(&c, -wr.left, -wr.top);
    if (w->ex_style & WS_EX_CLIENTEDGE) {
        RECT edge{f, top + (w->menu != nullptr && !(w->style & WS_CHILD) ? kCaptionHeight : 0), width - f, height - f};
        nc_fill(dc, {edge.left, edge.top, edge.right, edge.top + 2}, COLOR_BTNSHADOW);
        nc_fill(dc, {edge.left, edge.top, edge.left + 2, edge.bottom}, COLOR_BTNSHADOW);
        nc_fill(dc, {edge.left, edge.bottom - 2, edge.right, edge.bottom}, COLOR_BTNHIGHLIGHT);
        nc_fill(dc, {edge.right - 2, edge.top, edge.right, edge.bottom}, COLOR_BTNHIGHLIGHT);
    }
    if (w->style & WS_VSCROLL) scroll_bar(dc, w->vbar, true, c.right, c.right + kScrollBarWidth, c.top, c.bottom);
    if (w->style & WS_HSCROLL) scroll_bar(dc, w->hbar, false, c.bottom, c.bottom + kScrollBarWidth, c.left, c.right);
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
        nc_fill(dc, {c.right, c.bottom, c.right + kScrollBarWidth, c.bottom + kScrollBarWidth}, COLOR_BTNFACE);
    DeleteDC(dc);
}

}  // namespace ws
