// Window scroll bars by mouse. A press on a bar takes the capture and follows
// the mouse in a loop of its own over the queue until the button comes up,
// sending WM_VSCROLL or WM_HSCROLL to the window: an arrow gives one line and
// the track beside the thumb one page, once (there is no auto-repeat);
// dragging the thumb gives SB_THUMBTRACK with each new position in the high
// word (also the bar's track position), then SB_THUMBPOSITION with the last
// one. Every gesture ends with SB_ENDSCROLL. A disabled bar, or a disabled
// arrow, sends nothing.
#include <algorithm>

#include "controls/controls.h"

namespace ws {

namespace {

enum class BarPart { none, line_back, page_back, thumb, page_forward, line_forward };

// The bar's long side in screen coordinates, and where the point lies along it.
struct BarPlace {
    int start = 0;
    int end = 0;
    int along = 0;
};

BarPlace place_of(const Window* w, int bar, POINT p) {
    const RECT c = screen_client(w);
    if (bar == SB_VERT) return {static_cast<int>(c.top), static_cast<int>(c.bottom), static_cast<int>(p.y)};
    return {static_cast<int>(c.left), static_cast<int>(c.right), static_cast<int>(p.x)};
}

BarPart part_at(const ScrollBar& b, const ScrollParts& parts, const BarPlace& place) {
    if (place.along < place.start || place.along >= place.end) return BarPart::none;
    if (place.along < place.start + parts.arrow) return (b.disabled & ESB_DISABLE_LTUP) ? BarPart::none : BarPart::line_back;
    if (place.along >= place.end - parts.arrow) return (b.disabled & ESB_DISABLE_RTDN) ? BarPart::none : BarPart::line_forward;
    if (parts.thumb == 0) return BarPart::none;
    if (place.along < parts.thumb_at) return BarPart::page_back;
    if (place.along >= parts.thumb_at + parts.thumb) return BarPart::page_forward;
    return BarPart::thumb;
}

int code_of(BarPart part) {
    switch (part) {
        case BarPart::line_back: return SB_LINEUP;
        case BarPart::line_forward: return SB_LINEDOWN;
        case BarPart::page_back: return SB_PAGEUP;
        case BarPart::page_forward: return SB_PAGEDOWN;
        default: return SB_ENDSCROLL;
    }
}


}  // namespace

void track_scroll_bar(HWND hwnd, int bar, POINT screen_point) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return;
    const ScrollBar& b = bar == SB_VERT ? w->vbar : w->hbar;
    if (b.disabled == ESB_DISABLE_BOTH) return;
    const BarPlace place = place_of(w, bar, screen_point);
    const ScrollParts parts = scroll_parts(b, place.start, place.end);
    const BarPart part = part_at(b, parts, place);
    if (part == BarPart::none) return;
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    auto send = [&](int code, int pos) {
        SendMessageA(hwnd, message, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), 0);
    };
    SetCapture(hwnd);
    if (part != BarPart::thumb) send(code_of(part), 0);
    const int grip = place.along - parts.thumb_at;  // where the thumb was taken
    int last = b.pos;
    bool moved = false;
    MSG m{};
    while (GetCapture() == hwnd) {
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.message == WM_MOUSEMOVE && part == BarPart::thumb) {
            Window* now = window_of(hwnd);
            if (now == nullptr) break;
            ScrollBar& tracked = bar == SB_VERT ? now->vbar : now->hbar;
            const int room = std::max(1, parts.track - parts.thumb);
            const int offset = std::clamp(place_of(now, bar, m.pt).along - grip - (place.start + parts.arrow), 0, room);
            const int pos = tracked.min + static_cast<int>((offset * parts.span + room / 2) / room);
            if (pos != last || !moved) {
                last = pos;
                moved = true;
                tracked.track = pos;
                send(SB_THUMBTRACK, pos);
            }
        } else if (m.message == WM_LBUTTONUP) {
            break;
        } else if (!is_input_message(m.message)) {
            DispatchMessageA(&m);
        }
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    if (window_of(hwnd) == nullptr) return;
    if (part == BarPart::thumb) send(SB_THUMBPOSITION, last);
    if (window_of(hwnd) != nullptr) send(SB_ENDSCROLL, 0);
}

}  // namespace ws
