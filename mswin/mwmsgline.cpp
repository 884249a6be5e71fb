// The message-line window (see mwmsgline.h).
//
// The record lives in the window's GWLP_USERDATA from message 1136 to
// WM_DESTROY. Its colour runs are kept sorted by position and always begin
// with a run at position 0; a run applies from its position to the next's.
#include "mswin/mwmsgline.h"

#include <strings.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "foundation/statusbar.h"
#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "mswin/mwframebars.h"
#include "mswin/mwpalette.h"
#include "mswin/mwstatusbar.h"
#include "mswin/mwtext.h"
#include "sm_msg.h"

// Runs a line of text with colour runs, either in a window of its own class or in a subclassed
// status bar. Without a previous procedure the code paints, erases and answers the status-bar
// messages itself; with one, these go on to the control and its parts are marked owner-drawn.
// MW_ML_INIT must come first: until then a window has no record and its other messages pass
// through. Part edges and types live in the shared g_module, not in the record. Drawing and click
// lookup both map text columns to parts through sb_section_columns.
struct MessageLineRecord {
    MessageLineStyle style;
    int16_t configured_shadow = 0;  // the width asked for; style.shadow_width is the one in effect
    // Borrowed: a stock font or the one given by WM_SETFONT. It is not deleted with the record, so
    // whoever sent it must keep it alive while the window uses it.
    HFONT font = nullptr;
    // The click being notified: its message and position (x low, y high).
    UINT click_message = 0;
    LPARAM click_position = 0;
    // True while the parent handles the click notification; outside that time MW_ML_CLICK_COLUMN
    // answers 0.
    bool in_click = false;
    std::vector<ColorRun> runs;
    std::string text;
};

namespace {

constexpr int kSeparatorType = SBS_TEXT2;  // a separator part has no bevel
// Drawing and click lookup must use the same inset, or clicks would resolve to the wrong
// character.
constexpr int kMsgLineTextInset = 3;               // the text starts this far right of a part's left edge

// The one status line's parts, its previous procedure (null in own mode).
struct MessageLineModule {
    // Right edge of each part in client pixels; a negative edge reaches to the right end of the
    // window.
    std::vector<int> part_edges;
    // Can be shorter than part_edges or empty, so each lookup checks the index first.
    std::vector<int32_t> part_types;
    // Serves status-bar windows that have no record yet; a window with a record uses the procedure
    // in its own style.
    WNDPROC previous_proc = nullptr;
    bool parts_owner_drawn = false;  // the status bar's parts are marked since its last SB_SETPARTS
};
MessageLineModule g_module;

// Null before MW_ML_INIT and again once WM_DESTROY has released the record.
MessageLineRecord* msgline_record_of(HWND hwnd) {
    return reinterpret_cast<MessageLineRecord*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// The procedure a window's messages go on to: the status bar's own in
// status-bar mode, DefWindowProc in own mode.
WNDPROC previous_of(HWND hwnd) {
    if (const MessageLineRecord* r = msgline_record_of(hwnd)) return r->style.previous_proc;
    // Before message 1136: a window of the own class has no other procedure.
    char name[32] = {};
    GetClassNameA(hwnd, name, sizeof name);
    // The comparison ignores case, as Windows does for class names. A null answer means own mode.
    return strcasecmp(name, MW_MSGLINE_CLASS) == 0 ? nullptr : g_module.previous_proc;
}

bool own_mode(HWND hwnd) { return previous_of(hwnd) == nullptr; }

// Calls the previous procedure directly, so a message sent this way does not come back to
// wc_msgline_proc.
LRESULT pass_on(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (WNDPROC previous = previous_of(hwnd)) return CallWindowProcA(previous, hwnd, message, wparam, lparam);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Measuring and drawing both take the font from here, which keeps extents and drawn text in step.
HFONT record_font(const MessageLineRecord* r) {
    return r != nullptr && r->font != nullptr ? r->font : static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
}

// The client area without the shadow: a shadow of 2 in a client of 300 by 20 leaves 2,2 to 298,18.
// It can turn out empty or inverted in a tiny window.
RECT inner_rect(HWND hwnd, const MessageLineRecord* r) {
    RECT c{};
    GetClientRect(hwnd, &c);
    const int s = r != nullptr ? r->style.shadow_width : 0;
    return RECT{c.left + s, c.top + s, c.right - s, c.bottom - s};
}

int text_extent(HWND hwnd, const MessageLineRecord* r, const char* text, int count) {
    if (count <= 0) return 0;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, record_font(r));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, count, &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

// The text from a position on repaints: from the extent of the characters
// before it to the inner area's right edge.
void invalidate_from(HWND hwnd, const MessageLineRecord* r, int position) {
    // A position at or behind the end of the text has no characters to repaint.
    if (position < 0 || position >= static_cast<int>(r->text.size())) return;
    RECT area = inner_rect(hwnd, r);
    area.left += text_extent(hwnd, r, r->text.data(), position);
    InvalidateRect(hwnd, &area, FALSE);
}

// A run in the style's own colours, transparent, so the part's background shows through.
ColorRun default_run(const MessageLineRecord* r, int position) {
    ColorRun run;
    run.position = position;
    run.mode = MW_RUN_TRANSPARENT;
    run.flags = r->style.flags;
    run.text = r->style.text;
    run.background = r->style.background;
    return run;
}

// Puts the run in: every run at or after its position goes.
void run_put(MessageLineRecord* r, const ColorRun& run) {
    // With runs at 0, 5 and 10, putting one at 5 leaves 0 and the new 5; the run at 10 is gone. A
    // caller therefore has to add runs in ascending order.
    auto at = std::find_if(r->runs.begin(), r->runs.end(),
                           [&](const ColorRun& existing) { return existing.position >= run.position; });
    r->runs.erase(at, r->runs.end());
    // If runs were erased above, there is already room for this one. Memory is needed only when
    // nothing was erased, so a failure here leaves the runs as they were.
    r->runs.push_back(run);
}

LRESULT add_run(HWND hwnd, MessageLineRecord* r, WPARAM wparam, const ColorRun* run) {
    // Without a run in lparam, wparam gives the position of a default run, read as a signed 16-bit
    // number.
    ColorRun put = run != nullptr ? *run : default_run(r, static_cast<int>(static_cast<int16_t>(wparam)));
    if (put.mode != MW_RUN_TRANSPARENT && put.mode != MW_RUN_OPAQUE) return -1;
    put.position = static_cast<int16_t>(put.position);
    // An allocation failure becomes the answer -1, so that no exception leaves the window
    // procedure.
    try {
        run_put(r, put);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    invalidate_from(hwnd, r, put.position);
    return 0;
}

// Drops the runs from a position on. With runs at 0, 5 and 10, cutting at 6 removes the last and
// repaints from 10, since the colours before it do not change.
LRESULT cut_runs(HWND hwnd, MessageLineRecord* r, int position) {
    auto at = std::find_if(r->runs.begin(), r->runs.end(),
                           [&](const ColorRun& existing) { return existing.position >= position; });
    if (at == r->runs.end()) return 0;
    // Read before the erase, which invalidates the iterator.
    const int from = at->position;
    r->runs.erase(at, r->runs.end());
    invalidate_from(hwnd, r, from);
    // Cutting at 0 empties the list; a default run goes back in, because drawing needs a run that
    // covers the first column.
    if (r->runs.empty()) r->runs.push_back(default_run(r, 0));
    return 0;
}

// Stores a new text; only the tail after the common prefix repaints.
LRESULT store_text(HWND hwnd, MessageLineRecord* r, const char* text) {
    if (text == nullptr || r->text == text) return 0;
    const std::string old = r->text;
    try {
        r->text = text;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Length of the unchanged beginning: from "abcd" to "abXd" it is 2, so repainting starts at
    // the third character.
    size_t common = 0;
    while (common < old.size() && common < r->text.size() && old[common] == r->text[common]) ++common;
    // What was waiting to be painted before stays waiting.
    HRGN before = CreateRectRgn(0, 0, 0, 0);
    // The ValidateRect below would also cancel painting that was already due in the unchanged
    // beginning. This region remembers it, to be added again afterwards.
    const int had = GetUpdateRgn(hwnd, before, FALSE);
    const RECT area = inner_rect(hwnd, r);
    InvalidateRect(hwnd, &area, FALSE);
    RECT kept = area;
    // Width of the unchanged beginning, limited to the inner area. This strip is taken out of the
    // update area again, which avoids flicker.
    kept.right = std::min<LONG>(area.right, area.left + text_extent(hwnd, r, r->text.data(), static_cast<int>(common)));
    if (kept.right > kept.left) ValidateRect(hwnd, &kept);
    if (had != NULLREGION && had != ERROR) InvalidateRgn(hwnd, before, FALSE);
    DeleteObject(before);
    return 0;
}

// In status-bar mode every part is drawn by the frame's WM_DRAWITEM.
void parts_owner_drawn(HWND hwnd, const MessageLineRecord* r) {
    // Marks the parts by SB_SETTEXTA, whose low byte is the part and whose higher bits are the
    // drawing type. A separator at index 2 gets 0x1000 | 0x0100 | 2 = 0x1102. SB_SETPARTS clears
    // the flag, and the next WM_SETTEXT comes back here.
    g_module.parts_owner_drawn = true;
    for (size_t i = 0; i < g_module.part_edges.size(); ++i) {
        WPARAM type = SBT_OWNERDRAW | static_cast<WPARAM>(i);
        const bool separator = i < g_module.part_types.size() && g_module.part_types[i] == kSeparatorType;
        if (r->style.shadow_width == 0 || separator) type |= SBT_NOBORDERS;
        pass_on(hwnd, SB_SETTEXTA, type, 0);
    }
}

// A shadow wider than half the smaller client dimension is narrowed; it
// returns to the configured width when the window is large enough.
void fit_shadow(HWND hwnd, MessageLineRecord* r) {
    // The edge bits are cleared and the width is worked out afresh from configured_shadow, so
    // narrowing is not permanent. In a client 20 high a configured 12 becomes 10; at a height of
    // 24 it is 12 again.
    r->style.flags = static_cast<uint16_t>(r->style.flags & ~MW_ML_EDGE_BITS);
    RECT c{};
    GetClientRect(hwnd, &c);
    const int half = std::min(c.right - c.left, c.bottom - c.top) / 2;
    r->style.shadow_width = static_cast<int16_t>(r->configured_shadow > half ? half : r->configured_shadow);
}

// Gives the inside of a part, without its bevel. With edges 100 and -1, shadow 2 and a client 300
// wide, part 0 runs from 2 to 100 and part 1 from 106 to 298. The 6 pixels between them are two
// bevels of 2 and a gap of 2. False for an index outside the parts.
bool part_rect_own(HWND hwnd, const MessageLineRecord* r, int index, RECT* out) {
    if (index < 0 || index >= static_cast<int>(g_module.part_edges.size())) return false;
    RECT c{};
    GetClientRect(hwnd, &c);
    const int s = r != nullptr ? r->style.shadow_width : 0;
    const int gap = 2 * s + 2;
    out->top = c.top + s;
    out->bottom = c.bottom - s;
    out->right = g_module.part_edges[static_cast<size_t>(index)];
    if (out->right < 0) out->right = c.right - s;
    out->left = index == 0 ? c.left + s : g_module.part_edges[static_cast<size_t>(index - 1)] + gap;
    return true;
}

// Tells whether any of the rectangle lies in the clip area, so that callers can skip drawing that
// would not show.
bool rect_visible(HDC dc, const RECT& rect) {
    RECT clip{};
    if (GetClipBox(dc, &clip) == NULLREGION) return false;
    RECT both{};
    return IntersectRect(&both, &clip, &rect) != FALSE;
}

// An opaque ExtTextOutA without text fills the rectangle and needs no brush. It leaves the
// background colour of the device context changed.
void fill(HDC dc, const RECT& rect, COLORREF colour) {
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// Draws inside the outer rectangle, the light colour at the top and left, the dark one at the
// bottom and right. With a shadow of 0 it draws nothing.
void draw_bevel(HDC dc, RECT rect, const MessageLineRecord* r) {
    const int w = r->style.shadow_width;
    if (w <= 0 || !rect_visible(dc, rect)) return;
    const uint16_t flags = r->style.flags;
    COLORREF light = wc_msgline_color(dc, r->style.highlight, flags, COLOR_BTNHIGHLIGHT);
    COLORREF dark = wc_msgline_color(dc, r->style.shadow, flags, COLOR_BTNSHADOW);
    // Swapping the two colours turns the raised look into a sunken one.
    if ((flags & MW_ML_ETCHED_IN) != 0) std::swap(light, dark);
    const LONG l = rect.left, t = rect.top, rr = rect.right, b = rect.bottom;
    // The order decides the corners of a one-pixel frame: the dark right side covers the top right
    // pixel, and the light left side, drawn last, covers the bottom left one.
    if (w == 1) {
        fill(dc, RECT{l, t, rr, t + 1}, light);
        fill(dc, RECT{rr - 1, t, rr, b}, dark);
        fill(dc, RECT{l, b - 1, rr, b}, dark);
        fill(dc, RECT{l, t, l + 1, b}, light);
        return;
    }
    // Wider edges are four trapezoids that meet along the diagonals of the corners. The null pen
    // leaves them without an outline.
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    // The old brush is selected back before the new one is deleted, as a brush in use must not be
    // deleted.
    auto edge = [&](std::initializer_list<POINT> points, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ old = SelectObject(dc, brush);
        const std::vector<POINT> p(points);
        Polygon(dc, p.data(), static_cast<int>(p.size()));
        SelectObject(dc, old);
        DeleteObject(brush);
    };
    edge({{l, t}, {rr, t}, {rr - w, t + w}, {l + w, t + w}}, light);
    edge({{rr, t}, {rr, b}, {rr - w, b - w}, {rr - w, t + w}}, dark);
    edge({{l, b}, {rr, b}, {rr - w, b - w}, {l + w, b - w}}, dark);
    edge({{l, t}, {l + w, t + w}, {l + w, b - w}, {l, b}}, light);
    SelectObject(dc, old_pen);
}

// Carries window and record through the LPARAM of the paint callback. It lives on the stack of
// paint_own and is valid during that call.
struct OwnPaint {
    HWND hwnd;
    MessageLineRecord* record;
};

// The parts of the own-mode line into one monitor's part of the update area.
BOOL paint_parts(HMONITOR, HDC dc, RECT*, LPARAM data) {
    const auto* p = reinterpret_cast<const OwnPaint*>(data);
    HWND hwnd = p->hwnd;
    MessageLineRecord* r = p->record;
    HPALETTE old_palette = nullptr;
    if (r->style.palette != nullptr) old_palette = SelectPalette(dc, r->style.palette, FALSE);
    const int s = r->style.shadow_width;
    const COLORREF background = wc_msgline_color(dc, r->style.background, r->style.flags, COLOR_BTNFACE);
    const int parts = static_cast<int>(g_module.part_edges.size());
    for (int i = 0; i < parts; ++i) {
        RECT inner{};
        part_rect_own(hwnd, r, i, &inner);
        // Grows the inside by the shadow again, which gives the rectangle the bevel is drawn in.
        const RECT outer{inner.left - s, inner.top - s, inner.right + s, inner.bottom + s};
        const bool separator =
            i < static_cast<int>(g_module.part_types.size()) && g_module.part_types[static_cast<size_t>(i)] == kSeparatorType;
        // A separator is filled with the plain background, bevel area included, and gets no text.
        if (separator) {
            fill(dc, outer, background);
        } else {
            draw_bevel(dc, outer, r);
        }
        if (i + 1 < parts) {
            const RECT gap{outer.right, outer.top, outer.right + 2, outer.bottom};
            InvalidateRect(hwnd, &gap, FALSE);
            fill(dc, gap, background);
        }
        if (!separator && rect_visible(dc, inner)) wc_msgline_draw_section(dc, inner, r, i);
    }
    if (old_palette != nullptr) SelectPalette(dc, old_palette, FALSE);
    return TRUE;
}

// BeginPaint and EndPaint run even for an empty client area; without them the update area would
// stay and WM_PAINT would keep coming.
void paint_own(HWND hwnd, MessageLineRecord* r) {
    PAINTSTRUCT ps{};
    BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    if (!IsRectEmpty(&client)) {
        OwnPaint data{hwnd, r};
        wc_paint_per_monitor(&ps, paint_parts, reinterpret_cast<LPARAM>(&data));
    }
    EndPaint(hwnd, &ps);
}

void erase_own(HWND hwnd, HDC dc, const MessageLineRecord* r) {
    RECT area = inner_rect(hwnd, r);
    area.right += 1;
    area.bottom += 1;
    HPALETTE old_palette = nullptr;
    // The palette has to be selected before the colour is used, and the old one is put back at the
    // end.
    if (r->style.palette != nullptr) old_palette = SelectPalette(dc, r->style.palette, FALSE);
    HBRUSH brush = CreateSolidBrush(wc_msgline_color(dc, r->style.background, r->style.flags, COLOR_BTNFACE));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    if (old_palette != nullptr) SelectPalette(dc, old_palette, FALSE);
}

// The status-line column under the click being notified, -1 outside every part.
int click_column(HWND hwnd, const MessageLineRecord* r) {
    // The signed casts keep coordinates left of or above the window negative.
    const POINT p{static_cast<int16_t>(LOWORD(r->click_position)), static_cast<int16_t>(HIWORD(r->click_position))};
    // Asks for the number of parts alone. The message goes through the window's procedure, so it
    // works in both modes.
    const int parts = static_cast<int>(SendMessageA(hwnd, SB_GETPARTS, 0, 0));
    for (int i = 0; i < parts; ++i) {
        RECT part{};
        if (SendMessageA(hwnd, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&part)) == 0) continue;
        if (p.x < part.left || p.x >= part.right || p.y < part.top || p.y >= part.bottom) continue;
        int first = 0, last = 0;
        if (sb_section_columns(i, &first, &last) != 0) return -1;
        const char* text = sm_sb_gettext(i);
        const int length = text != nullptr ? static_cast<int>(std::char_traits<char>::length(text)) : 0;
        // Measured from where the text is drawn, not from the edge of the part. A click in the
        // inset gives zero or less and counts as the first column.
        const int distance = p.x - (part.left + kMsgLineTextInset);
        int offset = 0;
        if (length > 0 && distance > 0) {
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = SelectObject(dc, record_font(r));
            offset = wc_text_char_at(dc, distance, text, length, 0);
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            // Holds the result within the text and the section. For columns 10 to 19 with a text
            // of 4 characters, an offset of 7 becomes 3 and the answer is column 13.
            offset = std::min({offset, length - 1, last - first});
        }
        return first + std::max(offset, 0);
    }
    return -1;
}

// Builds the complete record before it touches the window, so a failure answers -1 and leaves an
// existing record in place. The style is copied; the text may be null.
LRESULT initialise(HWND hwnd, const MessageLineInit* init) {
    if (init == nullptr || init->style == nullptr) return -1;
    auto* r = new (std::nothrow) MessageLineRecord;
    if (r == nullptr) return -1;
    try {
        r->style = *init->style;
        r->configured_shadow = r->style.shadow_width;
        r->font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
        r->runs.push_back(default_run(r, 0));
        if (init->text != nullptr) r->text = init->text;
    } catch (const std::bad_alloc&) {
        delete r;
        return -1;
    }
    if (r->style.previous_proc != nullptr) g_module.previous_proc = r->style.previous_proc;
    // A second MW_ML_INIT replaces the record of the first; on a new window this deletes null,
    // which does nothing.
    delete msgline_record_of(hwnd);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(r));
    return 0;
}

}  // namespace

COLORREF wc_msgline_color(HDC dc, COLORREF colour, unsigned flags, int system_colour) {
    // The system colour replaces the given one first, so that the nearest-colour step applies to
    // whichever was chosen.
    if ((flags & MW_ML_SYSTEM_COLOURS) != 0) colour = GetSysColor(system_colour);
    // The nearest solid colour is the one the display shows (the colour
    // itself on a true-colour display).
    (void)dc;
    if ((flags & MW_ML_NEAREST_COLOURS) != 0) colour = mw_nearest_color(colour);
    return colour;
}

ATOM wc_msgline_register(HINSTANCE instance) {
    WNDCLASSA cls{};
    // The background brush stays null, because WM_ERASEBKGND fills the area itself. The two redraw
    // styles repaint the whole window when its size changes.
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = wc_msgline_proc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.lpszClassName = MW_MSGLINE_CLASS;
    return RegisterClassA(&cls);
}

void wc_msgline_unregister(HINSTANCE instance) { UnregisterClassA(MW_MSGLINE_CLASS, instance); }

MessageLineRecord* wc_msgline_record(HWND window) { return window != nullptr ? msgline_record_of(window) : nullptr; }

const MessageLineStyle* wc_msgline_style(const MessageLineRecord* record) {
    return record != nullptr ? &record->style : nullptr;
}

// Returns a reference, not a copy: it follows later changes of the text and ends with the record.
// The static empty string stands in for a null record.
const std::string& wc_msgline_text(const MessageLineRecord* record) {
    static const std::string none;
    return record != nullptr ? record->text : none;
}

int wc_msgline_run_count(HWND window) {
    const MessageLineRecord* r = wc_msgline_record(window);
    return r != nullptr ? static_cast<int>(r->runs.size()) : 0;
}

// On false, for a window without a record or an index out of range, the output stays untouched.
bool wc_msgline_run_get(HWND window, int index, ColorRun* out) {
    const MessageLineRecord* r = wc_msgline_record(window);
    if (r == nullptr || index < 0 || index >= static_cast<int>(r->runs.size())) return false;
    *out = r->runs[static_cast<size_t>(index)];
    return true;
}

int wc_msgline_shadow_width(HWND window) {
    const MessageLineRecord* r = wc_msgline_record(window);
    return r != nullptr ? r->style.shadow_width : 0;
}

// Draws the content of one part: a fixed label for the key indicators, otherwise the slice of the
// line that belongs to the section's columns. The bevel and background are left to the caller.
void wc_msgline_draw_section(HDC dc, const RECT& part, const MessageLineRecord* record, int index) {
    const StatusBar* bar = sb_current();
    if (bar == nullptr || bar->count <= 0 || index < 0 || index >= bar->count || record == nullptr) return;
    // The types set by MW_ML_PART_TYPES take precedence over those of the current status bar.
    const int type = index < static_cast<int>(g_module.part_types.size())
                         ? g_module.part_types[static_cast<size_t>(index)]
                         : bar->sections[index].type;
    if (type >= SBS_INSERT && type <= SBS_SCROLL) {
        static constexpr const char* kLabels[] = {"OVR", "CAP", "NUM", "SCR"};
        // Indexed by the distance from SBS_INSERT, so the order of the labels must follow the
        // order of the type values.
        const char* label = kLabels[type - SBS_INSERT];
        const char* text = sm_sb_gettext(index);
        // Any text in the section means the indicator is on; without text its label is drawn grey.
        const bool on = text != nullptr && text[0] != '\0';
        RECT r = part;
        const int old_mode = SetBkMode(dc, TRANSPARENT);
        const COLORREF old_colour = SetTextColor(dc, GetSysColor(on ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextA(dc, label, 3, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(dc, old_colour);
        SetBkMode(dc, old_mode);
        return;
    }
    int first = 0, last = 0;
    if (sb_section_columns(index, &first, &last) != 0) return;
    const std::string& text = record->text;
    // For columns 10 to 19 and a text of 15 characters the last column becomes 14. A text that
    // ends before column 10 leaves nothing to draw.
    last = std::min(last, static_cast<int>(text.size()) - 1);
    if (last < first) return;
    HPALETTE old_palette = nullptr;
    if (record->style.palette != nullptr) old_palette = SelectPalette(dc, record->style.palette, FALSE);
    HGDIOBJ old_font = SelectObject(dc, record_font(record));
    const int old_mode = GetBkMode(dc);
    const COLORREF old_text = GetTextColor(dc);
    const COLORREF old_back = GetBkColor(dc);
    // From the last run at or before the section's first column.
    size_t k = 0;
    while (k + 1 < record->runs.size() && record->runs[k + 1].position <= first) ++k;
    // For columns 10 to 19 and runs at 0, 5 and 15, drawing starts with the run at 5. It covers
    // columns 10 to 14, and the run at 15 covers 15 to 19. Each run ends where the next begins.
    for (; k < record->runs.size(); ++k) {
        const ColorRun& run = record->runs[k];
        const int from = std::max(first, run.position);
        const int next = k + 1 < record->runs.size() ? record->runs[k + 1].position : last + 1;
        const int to = std::min(last + 1, next);
        if (from > last) break;
        if (to <= from) continue;
        SIZE before{};
        // Measured from the section's first column and not from the start of the line, because
        // each part draws its slice from its own left edge.
        GetTextExtentPoint32A(dc, text.data() + first, from - first, &before);
        RECT r = part;
        r.left = part.left + kMsgLineTextInset + before.cx;
        SetBkMode(dc, run.mode == MW_RUN_OPAQUE ? OPAQUE : TRANSPARENT);
        SetBkColor(dc, wc_msgline_color(dc, run.background, run.flags, COLOR_BTNFACE));
        SetTextColor(dc, wc_msgline_color(dc, run.text, run.flags, COLOR_BTNTEXT));
        DrawTextA(dc, text.data() + from, to - from, &r, DT_NOPREFIX | DT_EXTERNALLEADING | DT_SINGLELINE | DT_VCENTER);
    }
    // Everything changed in the device context is put back, since it belongs to the caller.
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_text);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    if (old_palette != nullptr) SelectPalette(dc, old_palette, FALSE);
}

LRESULT CALLBACK wc_msgline_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Handled ahead of the record lookup, because this message is what creates the record.
    if (message == MW_ML_INIT) return initialise(hwnd, reinterpret_cast<const MessageLineInit*>(lparam));
    MessageLineRecord* r = msgline_record_of(hwnd);
    if (r == nullptr) return pass_on(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lparam);
            if (text == nullptr) return 1;
            if (r->text == text) {
                // Parts the status bar was given since they were marked are marked now.
                if (!own_mode(hwnd) && !g_module.parts_owner_drawn) parts_owner_drawn(hwnd, r);
                return 1;
            }
            // Stores the text and invalidates what changed; -1 means that memory ran out.
            const LRESULT stored = store_text(hwnd, r, text);
            if (stored != 0) return stored;
            // Hands the text on, so that a later WM_GETTEXT, answered by DefWindowProc in this
            // mode, returns it.
            if (own_mode(hwnd)) return DefWindowProcA(hwnd, message, wparam, lparam);
            parts_owner_drawn(hwnd, r);
            return 1;
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            // In status-bar mode this asks the control and not the record; the stored line is read
            // with wc_msgline_text.
            return pass_on(hwnd, message, wparam, lparam);
        case MW_ML_INNER_SIZE: {
            const RECT inner = inner_rect(hwnd, r);
            return MAKELONG(static_cast<WORD>(std::max<LONG>(0, inner.right - inner.left)),
                            static_cast<WORD>(std::max<LONG>(0, inner.bottom - inner.top)));
        }
        // The count of characters comes in wparam, so the text needs no ending 0. The answer packs
        // the width low and the height high.
        case MW_ML_TEXT_EXTENT: {
            const char* text = reinterpret_cast<const char*>(lparam);
            if (text == nullptr) return 0;
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = SelectObject(dc, record_font(r));
            SIZE size{};
            GetTextExtentPoint32A(dc, text, static_cast<int>(wparam), &size);
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            return MAKELONG(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy));
        }
        case MW_ML_DEFAULT_SIZE: {
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = SelectObject(dc, record_font(r));
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            // Only own mode adds the shadow. For 80 columns, a widest character of 8, a text
            // height of 16 and a shadow of 2, the size is 644 by 20. A configured height other
            // than -1 is used as it stands.
            const int extra = own_mode(hwnd) ? 2 * r->style.shadow_width : 0;
            const int height = r->style.height != -1 ? r->style.height : tm.tmHeight + extra;
            const int width = static_cast<int>(wparam) * tm.tmMaxCharWidth + extra;
            return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height));
        }
        case MW_ML_CLICK_COLUMN: {
            if (!r->in_click) return 0;
            const int column = click_column(hwnd, r);
            if (column < 0) return 0;
            // The column is in the low word and the click message in the high word. As the message
            // is not 0, column 0 still differs from the answer 0 for no column.
            return MAKELONG(static_cast<WORD>(column), static_cast<WORD>(r->click_message));
        }
        case MW_ML_CUT_RUNS:
            return cut_runs(hwnd, r, static_cast<int>(wparam));
        case MW_ML_ADD_RUN:
            return add_run(hwnd, r, wparam, reinterpret_cast<const ColorRun*>(lparam));
        case MW_ML_PART_TYPES: {
            const auto* types = reinterpret_cast<const int32_t*>(lparam);
            // Limited to the known parts, so SB_SETPARTS has to come first. A null list sets the
            // types to 0.
            const size_t n = std::min(static_cast<size_t>(wparam), g_module.part_edges.size());
            try {
                g_module.part_types.assign(n, 0);
            } catch (const std::bad_alloc&) {
                return 0;
            }
            if (types != nullptr) std::copy(types, types + n, g_module.part_types.begin());
            return 1;
        }
        case SB_SETPARTS: {
            const auto* edges = reinterpret_cast<const int*>(lparam);
            const int n = static_cast<int>(wparam);
            // A null list or a count outside 1 to 256 keeps the stored edges.
            if (edges != nullptr && n > 0 && n <= 256) g_module.part_edges.assign(edges, edges + n);
            if (!own_mode(hwnd)) {
                // The new parts are not owner-drawn yet; the next WM_SETTEXT marks them, even if
                // the text is the same.
                g_module.parts_owner_drawn = false;
                return pass_on(hwnd, message, wparam, lparam);
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case SB_GETPARTS: {
            if (!own_mode(hwnd)) return pass_on(hwnd, message, wparam, lparam);
            auto* out = reinterpret_cast<int*>(lparam);
            const size_t n = std::min(static_cast<size_t>(wparam), g_module.part_edges.size());
            if (out != nullptr) std::copy(g_module.part_edges.begin(), g_module.part_edges.begin() + static_cast<long>(n), out);
            // Answers the full number of parts, also when fewer edges were asked for or no buffer
            // was given.
            return static_cast<LRESULT>(g_module.part_edges.size());
        }
        case SB_GETBORDERS: {
            if (!own_mode(hwnd)) return pass_on(hwnd, message, wparam, lparam);
            auto* out = reinterpret_cast<int*>(lparam);
            if (out == nullptr) return 0;
            out[0] = r->style.shadow_width;
            out[1] = r->style.shadow_width;
            // The distance between two parts, the same value that part_rect_own uses.
            out[2] = 2 * r->style.shadow_width + 2;
            return 1;
        }
        case SB_SETMINHEIGHT:
            // A fixed height keeps this message from the control; only mw_status_bar_message sees
            // it.
            if (r->style.height == -1) return pass_on(hwnd, message, wparam, lparam);
            mw_status_bar_message(hwnd, message, wparam, lparam);
            return 0;
        case SB_GETRECT: {
            if (!own_mode(hwnd)) return pass_on(hwnd, message, wparam, lparam);
            auto* out = reinterpret_cast<RECT*>(lparam);
            if (out == nullptr) return 0;
            return part_rect_own(hwnd, r, static_cast<int>(wparam), out) ? 1 : 0;
        }
        case WM_SETFONT: {
            HFONT font = reinterpret_cast<HFONT>(wparam);
            LOGFONTA description{};
            // A handle that GetObjectA does not describe as a font is ignored, and so is null; the
            // previous font stays.
            if (font != nullptr && GetObjectA(font, sizeof description, &description) == sizeof description) {
                r->font = font;
                if (LOWORD(lparam) != 0) {
                    const RECT inner = inner_rect(hwnd, r);
                    InvalidateRect(hwnd, &inner, TRUE);
                }
            }
            return 0;
        }
        case WM_GETFONT:
            // WM_GETFONT answers 0 for the system font by convention.
            return r->font == GetStockObject(SYSTEM_FONT) ? 0 : reinterpret_cast<LRESULT>(r->font);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK: {
            HWND parent = GetParent(hwnd);
            if (parent != nullptr) {
                // Saved and put back because the parent's handler can lead to another click before
                // this one is finished.
                const UINT saved_message = r->click_message;
                const LPARAM saved_position = r->click_position;
                const bool saved_in = r->in_click;
                r->click_message = message;
                r->click_position = lparam;
                r->in_click = true;
                const int id = GetDlgCtrlID(hwnd);
                // During this call the parent can ask with MW_ML_CLICK_COLUMN which column was
                // hit.
                SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 1), reinterpret_cast<LPARAM>(hwnd));
                // The record is looked up again because the parent may have destroyed the window,
                // and r with it, while handling the notification.
                if (MessageLineRecord* again = msgline_record_of(hwnd)) {
                    again->click_message = saved_message;
                    again->click_position = saved_position;
                    again->in_click = saved_in;
                }
            }
            return pass_on(hwnd, message, wparam, lparam);
        }
        case WM_ERASEBKGND:
            if (!own_mode(hwnd)) return pass_on(hwnd, message, wparam, lparam);
            erase_own(hwnd, reinterpret_cast<HDC>(wparam), r);
            // The own class has no background brush, so the default handling does not paint over
            // the area just filled.
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_PAINT:
            if (!own_mode(hwnd)) return pass_on(hwnd, message, wparam, lparam);
            paint_own(hwnd, r);
            return 0;
        case WM_SIZE: {
            LRESULT answer = 0;
            if (!own_mode(hwnd)) {
                // With a fixed height the control does not see WM_SIZE, as it would otherwise set
                // its own height.
                if (r->style.height == -1) answer = pass_on(hwnd, message, wparam, lparam);
            } else {
                answer = DefWindowProcA(hwnd, message, wparam, lparam);
                // The shadow depends on the client size, so it is fitted after the new size is in
                // effect and before the repaint.
                fit_shadow(hwnd, r);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            wc_statusbar_layout(0);
            return answer;
        }
        case WM_MOVE:
        case WM_ENABLE: {
            if (!own_mode(hwnd)) return pass_on(hwnd, message, wparam, lparam);
            const LRESULT answer = DefWindowProcA(hwnd, message, wparam, lparam);
            fit_shadow(hwnd, r);
            InvalidateRect(hwnd, nullptr, TRUE);
            return answer;
        }
        case WM_DESTROY: {
            // Goes first, while the record still names the procedure to pass on to.
            const LRESULT answer = pass_on(hwnd, message, wparam, lparam);
            WNDPROC previous = r->style.previous_proc;
            // Cleared before the record is deleted, so that messages arriving later find null and
            // not a freed record.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            delete r;
            // The control's own procedure takes the rest of its destruction.
            if (previous != nullptr) {
                SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
                // Forgets the shared copy when it is this window's procedure; a later window sets
                // it again in MW_ML_INIT.
                if (previous == g_module.previous_proc) g_module.previous_proc = nullptr;
            }
            return answer;
        }
        default:
            // The status-bar module sees each remaining message first; a nonzero answer means it
            // was handled and goes no further.
            if (mw_status_bar_message(hwnd, message, wparam, lparam) != 0) return 0;
            return pass_on(hwnd, message, wparam, lparam);
    }
}
