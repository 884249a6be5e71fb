// Window scroll bars as state: range, page, position, track position and the
// disabled arrows of each bar. A bar is shown while its range scrolls (more
// units than one page); an empty range or a page that covers the range hides
// it and gives its 16 pixels back to the client area, unless
// SIF_DISABLENOSCROLL keeps it shown and disabled. Showing or hiding a bar
// recomputes the client area through WM_NCCALCSIZE and reports the new size
// with WM_SIZE. The bars are drawn in the non-client area (draw/nonclient.cpp)
// and used with the mouse through DefWindowProc (controls/scrollbar.cpp).
#include <algorithm>

#include "core/world.h"

namespace ws {

namespace {

ScrollBar* bar_of(Window* w, int bar) {
    if (bar == SB_HORZ) return &w->hbar;
    if (bar == SB_VERT) return &w->vbar;
    return nullptr;
}

DWORD style_bit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

void clamp(ScrollBar* b) {
    if (b->max < b->min) b->max = b->min;
    const long long units = static_cast<long long>(b->max) - b->min + 1;
    if (b->page > units) b->page = static_cast<UINT>(units);
    const int last = b->max - std::max<int>(static_cast<int>(b->page) - 1, 0);
    b->pos = std::clamp(b->pos, b->min, std::max(b->min, last));
}

// Shows or hides the bars in mask, recomputing the client area when they change.
void set_shown(Window* w, DWORD mask, bool shown) {
    const DWORD old = w->style;
    if (shown)
        w->style |= mask;
    else
        w->style &= ~mask;
    if (w->style != old)
        set_window_pos(w, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" {

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    Window* w = window_of(hwnd);
    if (w == nullptr || info == nullptr || info->cbSize != sizeof(SCROLLINFO)) return 0;
    ScrollBar* b = bar_of(w, bar);
    if (b == nullptr) return 0;
    if (info->fMask & SIF_RANGE) {
        b->min = info->nMin;
        b->max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) b->page = info->nPage;
    if (info->fMask & SIF_POS) b->pos = info->nPos;
    clamp(b);
    const int pos = b->pos;
    const DWORD style_before = w->style;
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        const bool scrolls = b->max > b->min && static_cast<long long>(b->page) <= static_cast<long long>(b->max) - b->min;
        if (scrolls) {
            b->disabled = ESB_ENABLE_BOTH;
            set_shown(w, style_bit(bar), true);
        } else if (info->fMask & SIF_DISABLENOSCROLL) {
            b->disabled = ESB_DISABLE_BOTH;
            set_shown(w, style_bit(bar), true);
        } else {
            set_shown(w, style_bit(bar), false);
        }
    }
    // A bar that stays as it was shows its new state at once.
    if ((w = window_of(hwnd)) != nullptr && w->style == style_before && (w->style & style_bit(bar)) && redraw)
        draw_nonclient(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    Window* w = window_of(hwnd);
    if (w == nullptr || info == nullptr || info->cbSize != sizeof(SCROLLINFO)) return FALSE;
    const ScrollBar* b = bar_of(w, bar);
    if (b == nullptr) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->min;
        info->nMax = b->max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b->page;
    if (info->fMask & SIF_POS) info->nPos = b->pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->track;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    Window* w = window_of(hwnd);
    if (w == nullptr || bar_of(w, bar) == nullptr) return 0;
    const int old = bar_of(w, bar)->pos;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    Window* w = window_of(hwnd);
    if (w == nullptr || bar_of(w, bar) == nullptr) return 0;
    return bar_of(w, bar)->pos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    Window* w = window_of(hwnd);
    if (w == nullptr || bar_of(w, bar) == nullptr) return FALSE;
    SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    Window* w = window_of(hwnd);
    if (w == nullptr || bar_of(w, bar) == nullptr) return FALSE;
    if (min != nullptr) *min = bar_of(w, bar)->min;
    if (max != nullptr) *max = bar_of(w, bar)->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return FALSE;
    DWORD mask = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : 0;
    if (mask == 0) return FALSE;
    set_shown(w, mask, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return FALSE;
    bool changed = false;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != SB_BOTH && static_cast<int>(bar) != b) continue;
        ScrollBar* s = bar_of(w, b);
        if (s->disabled != arrows) changed = true;
        s->disabled = arrows;
    }
    return changed ? TRUE : FALSE;
}

}  // extern "C"

namespace winsys {

bool scroll_bar_disabled(HWND hwnd, int bar) {
    ws::Window* w = ws::window_of(hwnd);
    if (w == nullptr) return false;
    const ws::ScrollBar* b = ws::bar_of(w, bar);
    return b != nullptr && b->disabled == ESB_DISABLE_BOTH;
}

}  // namespace winsys
