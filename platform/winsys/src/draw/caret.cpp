// The caret as the screen shows it.
//
// A window system draws the caret straight onto the screen, over whatever the
// windows painted, and blinks it on its own timer. Here the surfaces hold only
// what the windows painted; the caret is drawn over a picture when one is
// taken (a snapshot, the live picture, the display's frame): its rectangle
// inverted while it is shown, visible and in the "on" half of its blink
// period. The period is measured from the moment it was made, moved or shown
// again, so a caret that just moved is seen at once. Parts of it that a
// window's client area does not show, or that a top-level window above its
// own covers, are left alone.
#include <vector>

#include "core/world.h"

namespace ws {

namespace {

bool visible_chain(const Window* w) {
    for (; w != nullptr; w = window_of(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (is_top_level(w)) return true;
    }
    return false;
}

// The caret's rectangle on the screen, clipped to the client areas of its
// window and the window's ancestors; empty when it shows nowhere.
RECT caret_on_screen() {
    const Caret& c = world().caret;
    RECT r{};
    const Window* owner = window_of(c.owner);
    if (owner == nullptr || c.hide_count > 0 || c.width <= 0 || c.height <= 0 || !visible_chain(owner)) return r;
    const POINT origin = client_origin(owner);
    r = RECT{origin.x + c.pos.x, origin.y + c.pos.y, origin.x + c.pos.x + c.width, origin.y + c.pos.y + c.height};
    for (const Window* w = owner; w != nullptr; w = window_of(w->parent)) {
        const RECT client = screen_client(w);
        IntersectRect(&r, &r, &client);
        if (is_top_level(w)) break;
    }
    return r;
}

bool blink_on() {
    const Caret& c = world().caret;
    const DWORD period = GetCaretBlinkTime();
    return period == 0 || ((now() - c.since) / period) % 2 == 0;
}

}  // namespace

void caret_draw(uint32_t* pixels, int width, int height, POINT screen_origin, bool desktop) {
    Caret& c = world().caret;
    const RECT r = caret_on_screen();
    c.drawn_on = !IsRectEmpty(&r) && blink_on();
    if (!c.drawn_on) return;
    c.drawn_at = r;
    // On the desktop the top-level windows above the caret's own cover it.
    std::vector<RECT> covers;
    const HWND own_top = top_level_of(c.owner);
    for (HWND top : desktop ? window_of(world().desktop)->children : std::vector<HWND>{}) {
        if (top == own_top) break;
        const Window* tw = window_of(top);
        if (tw != nullptr && (tw->style & WS_VISIBLE)) covers.push_back(screen_rect(tw));
    }
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            const POINT p{x, y};
            bool covered = false;
            for (const RECT& cover : covers) covered = covered || PtInRect(&cover, p);
            const LONG ix = x - screen_origin.x, iy = y - screen_origin.y;
            if (covered || ix < 0 || iy < 0 || ix >= width || iy >= height) continue;
            pixels[static_cast<size_t>(iy) * static_cast<size_t>(width) + static_cast<size_t>(ix)] ^= 0x00FFFFFFu;
        }
}

void caret_draw(winsys::Image& image, POINT screen_origin, bool desktop) {
    caret_draw(image.pixels.data(), image.width, image.height, screen_origin, desktop);
}

std::vector<RECT> caret_damage() {
    std::vector<RECT> out;
    if (!caret_changed()) return out;
    const Caret& c = world().caret;
    // Where the last picture showed it, which must be drawn without it.
    if (c.drawn_on && !IsRectEmpty(&c.drawn_at)) out.push_back(c.drawn_at);
    const RECT now_at = caret_on_screen();
    if (!IsRectEmpty(&now_at)) out.push_back(now_at);
    return out;
}

// Whether the last picture shows the caret otherwise than it stands now:
// shown or not, or shown elsewhere (moved, or grown, while it blinked on).
bool caret_changed() {
    const Caret& c = world().caret;
    const RECT r = caret_on_screen();
    const bool on = !IsRectEmpty(&r) && blink_on();
    if (on != c.drawn_on) return true;
    return on && !EqualRect(&r, &c.drawn_at);
}

}  // namespace ws
