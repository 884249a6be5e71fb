// Window surfaces, update regions and painting.
//
// Each top-level window owns an XRGB pixel buffer of its window rectangle;
// its children draw into it. A window context draws within the window's
// visible region: its rectangle within its ancestors' client areas, less the
// siblings above it when it has WS_CLIPSIBLINGS, less its children when it has
// WS_CLIPCHILDREN; a WS_EX_TRANSPARENT sibling clips nothing and paints after
// the siblings below it. Update regions are kept in client coordinates;
// WM_PAINT comes for a visible window with one, parents before children, and
// BeginPaint validates it, clips to it and sends WM_ERASEBKGND when asked.
// The non-client area is not drawn yet.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "draw/objects.h"

namespace ws {

namespace {

struct Rgn {
    Rgn() { pixman_region32_init(&r); }
    explicit Rgn(const RECT& rect) { init(rect); }
    void set(const RECT& rect) {
        pixman_region32_fini(&r);
        init(rect);
    }
    void init(const RECT& rect) {
        if (rect.right > rect.left && rect.bottom > rect.top)
            pixman_region32_init_rect(&r, rect.left, rect.top, static_cast<unsigned>(rect.right - rect.left),
                                      static_cast<unsigned>(rect.bottom - rect.top));
        else
            pixman_region32_init(&r);
    }
    ~Rgn() { pixman_region32_fini(&r); }
    Rgn(const Rgn&) = delete;
    Rgn& operator=(const Rgn&) = delete;
    void intersect(const RECT& rect) {
        Rgn other(rect);
        pixman_region32_intersect(&r, &r, &other.r);
    }
    void subtract(const RECT& rect) {
        Rgn other(rect);
        pixman_region32_subtract(&r, &r, &other.r);
    }
    void add(const pixman_region32_t* other) { pixman_region32_union(&r, &r, const_cast<pixman_region32_t*>(other)); }
    bool empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&r)); }
    RECT box() const {
        if (empty()) return {0, 0, 0, 0};
        const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&r));
        return {b->x1, b->y1, b->x2, b->y2};
    }
    pixman_region32_t r;
};

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct Update {
    Rgn region;  // client coordinates
    bool erase = false;
    bool frame = false;  // the non-client area needs drawing
};

std::unordered_map<uint32_t, Surface> g_surfaces;
std::unordered_map<uint32_t, std::vector<winsys::PaintCall>> g_logs;
std::unordered_map<uint32_t, std::unique_ptr<Update>> g_updates;
bool g_quiet_moves = false;  // children moved by a scroll keep their pixels
bool g_changed = false;      // a window context drew since the last ask
// What changed on the desktop since the display last took it (screen
// coordinates): where windows drew, and where top-level windows were and are.
Rgn g_damage;

void damage_screen(const RECT& r) {
    Rgn add(r);
    g_damage.add(&add.r);
}


Update& update_of(HWND hwnd) {
    auto& slot = g_updates[value_of(hwnd)];
    if (!slot) slot = std::make_unique<Update>();
    return *slot;
}

bool has_update(HWND hwnd) {
    auto it = g_updates.find(value_of(hwnd));
    return it != g_updates.end() && (!it->second->region.empty() || it->second->frame);
}

// Pixels a surface holds at most (256 MiB of them; 8192 x 8192).
constexpr size_t kMaxSurfacePixels = size_t{1} << 26;

// The surface of a top-level window, made or remade for its size; null, with
// the last error ERROR_NOT_ENOUGH_MEMORY, when a surface of that size is
// more than a surface holds or than memory gives. Such a window draws
// nothing until its size fits again.
Surface* surface_of_top(HWND top) {
    Window* w = window_of(top);
    if (w == nullptr) return nullptr;
    Surface& s = g_surfaces[value_of(top)];
    const int width = std::max(0, width_of(w->rect)), height = std::max(0, height_of(w->rect));
    if (s.width != width || s.height != height) {
        // A resized window keeps the pixels of the part it still covers, as
        // a screen does; only what it uncovered is painted again.
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::vector<uint32_t> pixels;
        if (count <= kMaxSurfacePixels) {
            try {
                pixels.assign(count, 0);
            } catch (const std::bad_alloc&) {
                pixels.clear();
            }
        }
        if (pixels.size() != count) {
            s.width = 0;
            s.height = 0;
            std::vector<uint32_t>().swap(s.pixels);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        const int keep_width = std::min(width, s.width), keep_height = std::min(height, s.height);
        for (int y = 0; y < keep_height; ++y)
            std::copy_n(s.pixels.begin() + static_cast<ptrdiff_t>(y) * s.width, keep_width,
                        pixels.begin() + static_cast<ptrdiff_t>(y) * width);
        s.width = width;
        s.height = height;
        s.pixels = std::move(pixels);
    }
    return &s;
}

// The top-level window's screen origin, which is its surface's (0, 0).
POINT surface_origin(HWND top) {
    RECT r = screen_rect(window_of(top));
    return {r.left, r.top};
}

RECT to_surface(RECT r, POINT origin) {
    OffsetRect(&r, -origin.x, -origin.y);
    return r;
}

// The visible region of a window in its surface's coordinates: of its client
// area, or of the whole window.
void visible_region(Window* w, bool client, Rgn* out) {
    HWND top = top_level_of(w->self);
    if (top == nullptr || !IsWindowVisible(w->self)) return;
    const POINT origin = surface_origin(top);
    out->set(to_surface(client ? screen_client(w) : screen_rect(w), origin));
    HWND desktop = world().desktop;
    for (Window* x = w; x != nullptr && x->self != top && x->parent != desktop; x = window_of(x->parent)) {
        Window* parent = window_of(x->parent);
        if (parent == nullptr) break;
        out->intersect(to_surface(screen_client(parent), origin));
        if (x->style & WS_CLIPSIBLINGS) {
            for (HWND s : parent->children) {
                if (s == x->self) break;
                Window* sw = window_of(s);
                if (sw != nullptr && (sw->style & WS_VISIBLE) && !(sw->ex_style & WS_EX_TRANSPARENT))
                    out->subtract(to_surface(screen_rect(sw), origin));
            }
        }
    }
    if (client && (w->style & WS_CLIPCHILDREN)) {
        for (HWND c : w->children) {
            Window* cw = window_of(c);
            if (cw != nullptr && (cw->style & WS_VISIBLE) && !(cw->ex_style & WS_EX_TRANSPARENT))
                out->subtract(to_surface(screen_rect(cw), origin));
        }
    }
}

HDC window_dc(HWND hwnd, bool client, const Rgn* limit) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return nullptr;
    HDC h = dc_create(false, false);
    Dc* d = gdi_of<Dc>(h, Kind::dc);
    d->window = hwnd;
    HWND top = top_level_of(hwnd);
    const POINT origin = surface_origin(top);
    const RECT area = client ? screen_client(w) : screen_rect(w);
    d->origin = {area.left - origin.x, area.top - origin.y};
    Rgn visible;
    visible_region(w, client, &visible);
    if (limit != nullptr) {
        // The limit is in client coordinates.
        Rgn moved;
        pixman_region32_copy(&moved.r, const_cast<pixman_region32_t*>(&limit->r));
        pixman_region32_translate(&moved.r, d->origin.x, d->origin.y);
        pixman_region32_intersect(&visible.r, &visible.r, &moved.r);
    }
    pixman_region32_copy(&d->clip, &visible.r);
    update_clip(d);
    return h;
}

// Adds an area (client coordinates; null for the whole client area) to the
// window's update region, and to its children's when it does not clip them or
// when all children are asked for.
void paint_invalidate(HWND hwnd, const Rgn* area, bool erase, bool all_children) {
    Window* w = window_of(hwnd);
    if (w == nullptr || hwnd == world().desktop) return;
    RECT client{0, 0, width_of(w->client), height_of(w->client)};
    Rgn add(client);
    if (area != nullptr) pixman_region32_intersect(&add.r, &add.r, const_cast<pixman_region32_t*>(&area->r));
    if (add.empty()) return;
    Update& u = update_of(hwnd);
    u.region.add(&add.r);
    u.erase = u.erase || erase;
    if (!all_children && (w->style & WS_CLIPCHILDREN)) return;
    const RECT touched = add.box();
    for (HWND c : w->children) {
        Window* cw = window_of(c);
        if (cw == nullptr || !(cw->style & WS_VISIBLE)) continue;
        // A parent that does not clip its children paints over their frames
        // too: a frame the area touches is drawn again.
        RECT framed{};
        if (!(w->style & WS_CLIPCHILDREN) && !EqualRect(&cw->rect, &cw->client) &&
            IntersectRect(&framed, &touched, &cw->rect))
            frame_changed(c);
        // The child's part of the area, in the child's client coordinates.
        Rgn part;
        pixman_region32_copy(&part.r, &add.r);
        pixman_region32_translate(&part.r, -cw->client.left, -cw->client.top);
        paint_invalidate(c, &part, erase, all_children);
    }
}

void validate(HWND hwnd, const Rgn* area) {
    auto it = g_updates.find(value_of(hwnd));
    if (it == g_updates.end()) return;
    if (area == nullptr) {
        g_updates.erase(it);
        return;
    }
    pixman_region32_subtract(&it->second->region.r, &it->second->region.r, const_cast<pixman_region32_t*>(&area->r));
}

// The first window with something to paint, parents first; transparent
// windows after their other siblings.
HWND find_paint(HWND hwnd, HWND filter) {
    Window* w = window_of(hwnd);
    if (w == nullptr || !(w->style & WS_VISIBLE)) return nullptr;
    const bool wanted = filter == nullptr || hwnd == filter || is_descendant(filter, hwnd);
    if (wanted && has_update(hwnd)) return hwnd;
    for (int pass = 0; pass < 2; ++pass)
        for (HWND c : w->children) {
            Window* cw = window_of(c);
            if (cw == nullptr || ((cw->ex_style & WS_EX_TRANSPARENT) != 0) != (pass == 1)) continue;
            if (HWND found = find_paint(c, filter)) return found;
        }
    return nullptr;
}

void paint_now(HWND hwnd, bool children) {
    if (has_update(hwnd)) SendMessageA(hwnd, WM_PAINT, 0, 0);
    Window* w = window_of(hwnd);
    if (!children || w == nullptr) return;
    std::vector<HWND> list = w->children;
    for (HWND c : list) paint_now(c, true);
}

}  // namespace

void draw_reset() {
    print_reset();
    pixman_region32_clear(&g_damage.r);
    g_surfaces.clear();
    g_updates.clear();
    g_logs.clear();
}

void draw_forget(HWND hwnd) {
    g_surfaces.erase(value_of(hwnd));
    g_updates.erase(value_of(hwnd));
    g_logs.erase(value_of(hwnd));
}

void log_entry(const Dc* dc, const winsys::PaintCall& call) {
    if (dc != nullptr && dc->printer) {
        printer_log(const_cast<Dc*>(dc), call);
        return;
    }
    if (dc == nullptr || dc->window == nullptr) return;
    g_logs[value_of(dc->window)].push_back(call);
}

void log_call(const Dc* dc, const char* what, RECT rect, COLORREF colour, DWORD rop, SIZE source) {
    winsys::PaintCall call;
    call.what = what;
    call.rect = rect;
    call.colour = colour;
    call.rop = rop;
    call.source = source;
    log_entry(dc, call);
}

void frame_changed(HWND hwnd) {
    if (window_of(hwnd) != nullptr) update_of(hwnd).frame = true;
}

// The frames of a window's children that lie in an area of its client area
// shown again, and of their children there, are drawn again.
void frames_shown_again(HWND parent, const RECT& area) {
    Window* p = window_of(parent);
    if (p == nullptr) return;
    for (HWND c : p->children) {
        Window* cw = window_of(c);
        if (cw == nullptr || !(cw->style & WS_VISIBLE)) continue;
        RECT part{};
        if (!IntersectRect(&part, &area, &cw->rect)) continue;
        if (!EqualRect(&cw->rect, &cw->client)) frame_changed(c);
        OffsetRect(&part, -cw->client.left, -cw->client.top);
        frames_shown_again(c, part);
    }
}

// An area of a window's client area (client coordinates; null for all of
// it) shows again: the window and every child in it paint there, and the
// frames of the children it touches are drawn again.
void expose(HWND hwnd, const Rgn* area) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return;
    paint_invalidate(hwnd, area, true, true);
    RECT part{0, 0, width_of(w->client), height_of(w->client)};
    if (area != nullptr) {
        const RECT box = area->box();
        if (!IntersectRect(&part, &part, &box)) return;
    }
    // The children's rectangles lie in this window's client coordinates.
    frames_shown_again(hwnd, part);
}

// A window whose client area changed within it while its pixels stayed: the
// part of the new client area that was not client area before is painted;
// all of it when the client area's corner moved within the window.
void expose_client_change(HWND hwnd, const RECT& old_rect, const RECT& old_client) {
    Window* w = window_of(hwnd);
    if (w == nullptr || EqualRect(&w->client, &old_client)) return;
    const POINT corner{w->client.left - w->rect.left, w->client.top - w->rect.top};
    if (corner.x != old_client.left - old_rect.left || corner.y != old_client.top - old_rect.top) {
        expose(hwnd, nullptr);
        return;
    }
    Rgn uncovered(RECT{0, 0, width_of(w->client), height_of(w->client)});
    uncovered.subtract(RECT{0, 0, width_of(old_client), height_of(old_client)});
    if (!uncovered.empty()) expose(hwnd, &uncovered);
}

void draw_window_changed(HWND hwnd, const RECT& old_rect, const RECT& old_client, bool was_visible) {
    Window* w = window_of(hwnd);
    if (w == nullptr || g_quiet_moves) return;
    const bool visible = IsWindowVisible(hwnd) != FALSE;
    const bool moved = w->rect.left != old_rect.left || w->rect.top != old_rect.top;
    const bool resized = width_of(w->rect) != width_of(old_rect) || height_of(w->rect) != height_of(old_rect);
    // A window whose client area is all of it has no frame to draw.
    if (visible && !EqualRect(&w->rect, &w->client)) frame_changed(hwnd);
    if (is_top_level(w)) {
        // A surface that held no pixels (refused while the window was too
        // large for one, or not made yet) keeps nothing: all is painted.
        const auto before = g_surfaces.find(value_of(hwnd));
        const bool had_pixels = before != g_surfaces.end() && !before->second.pixels.empty();
        surface_of_top(hwnd);
        if (was_visible && (moved || resized || !visible)) {
            RECT old_screen = old_rect;
            const POINT o = client_origin(window_of(w->parent));
            OffsetRect(&old_screen, o.x, o.y);
            damage_screen(old_screen);
        }
        if (visible && (!was_visible || moved || resized)) damage_screen(screen_rect(w));
        if (!visible) return;
        if (!was_visible || !had_pixels) {
            expose(hwnd, nullptr);
            return;
        }
        if (!resized) return;
        // The surface kept its pixels: what lies in both the old and the new
        // client area stays, unless the class asks to be drawn again when
        // its width or height changes.
        const UINT cls = w->cls->style;
        if (((cls & CS_HREDRAW) && width_of(w->rect) != width_of(old_rect)) ||
            ((cls & CS_VREDRAW) && height_of(w->rect) != height_of(old_rect))) {
            expose(hwnd, nullptr);
            return;
        }
        expose_client_change(hwnd, old_rect, old_client);
        return;
    }
    if (visible && (!was_visible || moved || resized)) expose(hwnd, nullptr);
    // A frame that changed (a scroll bar shown or hidden) gives the client
    // area what it uncovered.
    else if (visible) expose_client_change(hwnd, old_rect, old_client);
    if (was_visible && (!visible || moved || resized)) {
        // The parent shows again where the child was.
        Window* parent = window_of(w->parent);
        if (parent != nullptr) {
            // The child's rectangle is in the parent's client coordinates.
            Rgn uncovered(old_rect);
            paint_invalidate(w->parent, &uncovered, true, false);
            // So do the windows beside it that lay under it, with all their
            // children, whatever their parent clips.
            for (HWND s : parent->children) {
                Window* sw = window_of(s);
                if (s == hwnd || sw == nullptr || !(sw->style & WS_VISIBLE)) continue;
                RECT part{};
                if (!IntersectRect(&part, &old_rect, &sw->rect)) continue;
                if (!EqualRect(&sw->rect, &sw->client)) frame_changed(s);
                OffsetRect(&part, -sw->client.left, -sw->client.top);
                Rgn area(part);
                paint_invalidate(s, &area, true, true);
                frames_shown_again(s, part);
            }
        }
    }
}

bool paint_message(MSG* out, HWND filter, UINT first, UINT last) {
    if (!((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last))) return false;
    World& w = world();
    for (HWND top : window_of(w.desktop)->children) {
        if (HWND h = find_paint(top, filter)) {
            *out = MSG{h, WM_PAINT, 0, 0, 0, {0, 0}};
            return true;
        }
    }
    return false;
}

std::vector<RECT> take_damage(const RECT& area) {
    for (const RECT& r : caret_damage()) damage_screen(r);
    g_damage.intersect(area);
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&g_damage.r, &n);
    std::vector<RECT> out;
    for (int i = 0; i < n; ++i) out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    pixman_region32_clear(&g_damage.r);
    return out;
}

void compose_desktop(const RECT& area, uint32_t* out, int pitch) {
    World& w = world();
    const int width = width_of(area), height = height_of(area);
    if (width <= 0 || height <= 0) return;
    const uint32_t background = pixel_of(GetSysColor(COLOR_BACKGROUND));
    for (int y = 0; y < height; ++y) std::fill_n(out + static_cast<ptrdiff_t>(y) * pitch, width, background);
    // The top-level windows from the bottom up.
    std::vector<HWND> tops = window_of(w.desktop)->children;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* tw = window_of(*it);
        if (tw == nullptr || !(tw->style & WS_VISIBLE)) continue;
        const Surface* s = surface_of_top(*it);
        if (s == nullptr) continue;
        const RECT r = screen_rect(tw);
        RECT part{};
        if (!IntersectRect(&part, &r, &area)) continue;
        for (int y = part.top; y < part.bottom; ++y) {
            const uint32_t* from = s->pixels.data() + static_cast<ptrdiff_t>(y - r.top) * s->width + (part.left - r.left);
            std::copy_n(from, width_of(part), out + static_cast<ptrdiff_t>(y - area.top) * pitch + (part.left - area.left));
        }
    }
}

bool surfaces_changed(bool clear) {
    const bool changed = g_changed || caret_changed();
    if (clear) g_changed = false;
    return changed;
}

bool window_target(Dc* dc, Target* out) {
    g_changed = true;
    HWND top = top_level_of(dc->window);
    Surface* s = top != nullptr ? surface_of_top(top) : nullptr;
    if (s == nullptr || s->pixels.empty()) return false;
    {
        // The drawing lands within the context's clip, on the window's surface.
        Rgn drawn;
        pixman_region32_copy(&drawn.r, &dc->effective);
        const POINT origin = surface_origin(top);
        pixman_region32_translate(&drawn.r, origin.x, origin.y);
        g_damage.add(&drawn.r);
    }
    out->pixels = s->pixels.data();
    out->width = s->width;
    out->height = s->height;
    out->ox = dc->origin.x;
    out->oy = dc->origin.y;
    out->clip = &dc->effective;
    return true;
}

}  // namespace ws

using namespace ws;

extern "C" {

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    Window* w = window_of(hwnd);
    if (w == nullptr || paint == nullptr) return nullptr;
    std::memset(paint, 0, sizeof *paint);
    Rgn area;
    bool erase = false, frame = false;
    if (auto it = g_updates.find(value_of(hwnd)); it != g_updates.end()) {
        pixman_region32_copy(&area.r, &it->second->region.r);
        erase = it->second->erase;
        frame = it->second->frame;
        g_updates.erase(it);
    }
    if (frame) SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    g_logs.erase(value_of(hwnd));
    HDC dc = window_dc(hwnd, true, &area);
    paint->hdc = dc;
    paint->rcPaint = area.box();
    paint->fErase = erase ? TRUE : FALSE;
    if (erase && SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) paint->fErase = FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (window_of(hwnd) == nullptr || paint == nullptr) return FALSE;
    if (paint->hdc != nullptr) DeleteDC(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (hwnd == nullptr) return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    return window_dc(hwnd, true, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
    if (hwnd == nullptr) return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    return window_dc(hwnd, false, nullptr);
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == nullptr) return TRUE;
    if (window_of(hwnd) == nullptr) return FALSE;
    if (rect == nullptr) {
        paint_invalidate(hwnd, nullptr, erase != FALSE, false);
    } else {
        Rgn area(*rect);
        paint_invalidate(hwnd, &area, erase != FALSE, false);
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    if (window_of(hwnd) == nullptr) return FALSE;
    Region* r = gdi_of<Region>(rgn, Kind::region);
    if (r == nullptr) return InvalidateRect(hwnd, nullptr, erase);
    Rgn area;
    pixman_region32_copy(&area.r, &r->rgn);
    paint_invalidate(hwnd, &area, erase != FALSE, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (window_of(hwnd) == nullptr) return FALSE;
    if (rect == nullptr) {
        validate(hwnd, nullptr);
    } else {
        Rgn area(*rect);
        validate(hwnd, &area);
    }
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
    if (window_of(hwnd) == nullptr) return FALSE;
    Region* r = gdi_of<Region>(rgn, Kind::region);
    if (r == nullptr) return ValidateRect(hwnd, nullptr);
    Rgn area;
    pixman_region32_copy(&area.r, &r->rgn);
    validate(hwnd, &area);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    if (window_of(hwnd) == nullptr) return FALSE;
    auto it = g_updates.find(value_of(hwnd));
    const RECT box = it != g_updates.end() ? it->second->region.box() : RECT{0, 0, 0, 0};
    if (rect != nullptr) *rect = box;
    return IsRectEmpty(&box) ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL) {
    Region* r = gdi_of<Region>(rgn, Kind::region);
    if (window_of(hwnd) == nullptr || r == nullptr) return RGN_ERROR;
    auto it = g_updates.find(value_of(hwnd));
    if (it == g_updates.end()) {
        pixman_region32_clear(&r->rgn);
    } else {
        pixman_region32_copy(&r->rgn, &it->second->region.r);
    }
    const int n = pixman_region32_n_rects(&r->rgn);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL UpdateWindow(HWND hwnd) {
    if (window_of(hwnd) == nullptr) return FALSE;
    paint_now(hwnd, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    if (hwnd == nullptr) hwnd = world().desktop;
    if (window_of(hwnd) == nullptr) return FALSE;
    Rgn area;
    const Rgn* limit = nullptr;
    if (Region* r = gdi_of<Region>(rgn, Kind::region)) {
        pixman_region32_copy(&area.r, &r->rgn);
        limit = &area;
    } else if (rect != nullptr) {
        area.set(*rect);
        limit = &area;
    }
    const bool all = (flags & RDW_ALLCHILDREN) != 0;
    // Invalidating wins over validating, and erasing over not erasing.
    if (flags & RDW_INVALIDATE) {
        if (flags & RDW_NOCHILDREN) {
            Window* w = window_of(hwnd);
            const DWORD style = w->style;
            w->style |= WS_CLIPCHILDREN;
            paint_invalidate(hwnd, limit, (flags & RDW_ERASE) != 0, false);
            w->style = style;
        } else {
            paint_invalidate(hwnd, limit, (flags & RDW_ERASE) != 0, all);
        }
        // The non-client area too: it is drawn again at the next paint.
        if ((flags & RDW_FRAME) && hwnd != world().desktop) frame_changed(hwnd);
    } else if (flags & RDW_VALIDATE) {
        validate(hwnd, limit);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) paint_now(hwnd, !(flags & RDW_NOCHILDREN));
    return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip, HRGN update, LPRECT update_rect,
                   UINT flags) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return RGN_ERROR;
    RECT area{0, 0, width_of(w->client), height_of(w->client)};
    if (rect != nullptr) IntersectRect(&area, &area, rect);
    if (clip != nullptr) IntersectRect(&area, &area, clip);
    // Pixels move within the area and within what is visible.
    HDC dc = window_dc(hwnd, true, nullptr);
    Target t;
    if (dc_target(dc, &t) && (dx != 0 || dy != 0)) {
        std::vector<uint32_t> copy(t.pixels, t.pixels + static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const int sx = x - dx, sy = y - dy;
                if (sx < area.left || sx >= area.right || sy < area.top || sy >= area.bottom) continue;
                if (!t.in(x, y) || !t.in(sx, sy)) continue;
                t.at(x, y) = copy[static_cast<size_t>(sy + t.oy) * static_cast<size_t>(t.width) + static_cast<size_t>(sx + t.ox)];
            }
    }
    DeleteDC(dc);
    // What the move uncovered needs painting; an update region moves along.
    Rgn uncovered(area);
    RECT moved = area;
    OffsetRect(&moved, dx, dy);
    uncovered.subtract(moved);
    if (auto it = g_updates.find(value_of(hwnd)); it != g_updates.end())
        pixman_region32_translate(&it->second->region.r, dx, dy);
    if (flags & (SW_INVALIDATE | SW_ERASE)) paint_invalidate(hwnd, &uncovered, (flags & SW_ERASE) != 0, false);
    if (update != nullptr) {
        if (Region* r = gdi_of<Region>(update, Kind::region)) pixman_region32_copy(&r->rgn, &uncovered.r);
    }
    if (update_rect != nullptr) *update_rect = uncovered.box();
    if ((flags & SW_SCROLLCHILDREN) || rect == nullptr) {
        g_quiet_moves = true;
        std::vector<HWND> children = w->children;
        for (HWND c : children) {
            Window* cw = window_of(c);
            if (cw == nullptr) continue;
            SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        g_quiet_moves = false;
    }
    const int n = pixman_region32_n_rects(&uncovered.r);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
    return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE) != RGN_ERROR ? TRUE
                                                                                                             : FALSE;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

}  // extern "C"

namespace winsys {

std::vector<PaintCall> paint_log(HWND hwnd) {
    auto it = ws::g_logs.find(ws::value_of(hwnd));
    return it != ws::g_logs.end() ? it->second : std::vector<PaintCall>{};
}

void mark() { ws::g_logs.clear(); }

bool drew_text(HWND hwnd, std::string_view text) {
    for (const PaintCall& c : paint_log(hwnd))
        if (c.what == "text" && c.text == text) return true;
    return false;
}

COLORREF fill_at(HWND hwnd, POINT point) {
    const std::vector<PaintCall> log = paint_log(hwnd);
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->what == "fill" && it->colour != CLR_INVALID && PtInRect(&it->rect, point)) return it->colour;
    return CLR_INVALID;
}

COLORREF Image::pixel(int x, int y) const {
    const int px = x + origin.x, py = y + origin.y;
    if (px < 0 || py < 0 || px >= width || py >= height) return CLR_INVALID;
    return ws::colour_of(pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)]);
}

Image snapshot(HWND hwnd) {
    using namespace ws;
    Image image;
    World& w = world();
    if (hwnd == nullptr || hwnd == w.desktop) {
        image.width = w.options.width;
        image.height = w.options.height;
        image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
        compose_desktop({0, 0, image.width, image.height}, image.pixels.data(), image.width);
        caret_draw(image, POINT{0, 0}, true);
        return image;
    }
    Window* win = window_of(hwnd);
    HWND top = top_level_of(hwnd);
    if (win == nullptr || top == nullptr) return image;
    const Surface* s = surface_of_top(top);
    if (s == nullptr) return image;
    const POINT origin = surface_origin(top);
    const RECT r = to_surface(screen_rect(win), origin);
    const RECT c = screen_client(win);
    image.width = std::max(0, width_of(r));
    image.height = std::max(0, height_of(r));
    image.origin = {c.left - (r.left + origin.x), c.top - (r.top + origin.y)};
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int sx = r.left + x, sy = r.top + y;
            if (sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) continue;
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] =
                s->pixels[static_cast<size_t>(sy) * static_cast<size_t>(s->width) + static_cast<size_t>(sx)];
        }
    const RECT on_screen = screen_rect(win);
    caret_draw(image, POINT{on_screen.left, on_screen.top}, false);
    return image;
}

}  // namespace winsys
