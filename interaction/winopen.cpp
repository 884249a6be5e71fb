// Windows opened from a window text, control-string hook calls and keyboard
// window sizing; see winopen.h.
#include "interaction/winopen.h"

#include <algorithm>
#include <string>

#include "foundation/setup.h"
#include "foundation/textutil.h"
#include "interaction/dirty.h"
#include "interaction/menudrv.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "interaction/refresh.h"
#include "pi/pihooks.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "screens/viewport.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_window.h"

namespace {

constexpr int kHookKey = 2;
constexpr int kHookWindow = 4;
constexpr int kHookPending = 6;
constexpr const char* kSizingHelp = "ixviewhl";  // the help screen of window sizing

// A position value: relative values (written with a sign) count from the
// origin plus one; the result lies in 1..limit (no upper limit when limit <= 0).
int position(int value, int sign, int origin, int limit) {
    int at = sign != 0 ? sign * value + origin + 1 : value;
    if (at < 1) at = 1;
    if (limit > 0 && at > limit) at = limit;
    return at;
}

}  // namespace

int ctl_window_open(const char* window_text, int flags) {
    if (window_text == nullptr) return -1;
    const char* p = window_text;
    while (*p == ' ' || *p == '\t') ++p;
    int values[6] = {0, 0, 0, 0, 0, 0};
    int signs[6] = {0, 0, 0, 0, 0, 0};
    int count = 0;
    if (*p == '(') {
        count = txt_parse_int_list(&p, values, signs, 0, 0, 6);
        if (count < 0) return -1;
    }
    while (*p == ' ' || *p == '\t') ++p;
    std::string name(p);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name.empty()) return -1;

    int result;
    if (count >= 2) {
        const ScreenRecord* current = scr_current();
        const int line_origin = current != nullptr && current->line_offset != VIEWPORT_UNSET ? current->line_offset : 0;
        const int column_origin =
            current != nullptr && current->column_offset != VIEWPORT_UNSET ? current->column_offset : 0;
        const bool presentation = xi_control_hook() != nullptr;
        const DisplayGeometry& geometry = scr_display_geometry();
        const int row = position(values[0], signs[0], line_origin, presentation ? 0 : scr_status_row());
        const int column = position(values[1], signs[1], column_origin, presentation ? 0 : geometry.columns);
        if (count > 2) {
            int view[4] = {0, 0, 0, 0};
            for (int k = 2; k < count && k < 6; ++k) view[k - 2] = values[k] < 0 || signs[k] < 0 ? 0 : values[k];
            scr_open_opts_set_viewport(row - 1, column - 1, view[0], view[1], view[2], view[3]);
        }
        result = (flags & WOPEN_FORM) != 0 ? sm_r_form(name.c_str()) : sm_r_window(name.c_str(), row - 1, column - 1);
    } else if ((flags & WOPEN_FORM) != 0) {
        result = sm_r_form(name.c_str());
    } else {
        result = sm_r_at_cur(name.c_str());
    }
    if (result != 0) {
        scr_open_opts_clear_sibling();
        scr_open_opts_clear_viewport();
    }
    return result;
}

int ctl_hook_key(int key) {
    ScrScreenHook hook = scr_screen_hook();
    return hook != nullptr ? hook(kHookKey, &key) : -1;
}

int ctl_hook_window(const char* window_text) {
    ScrScreenHook hook = scr_screen_hook();
    if (hook != nullptr) return hook(kHookWindow, const_cast<char*>(window_text));
    return ctl_window_open(window_text, 0);
}

int inp_input_system() { return sm_input(IN_DATA); }

void ctl_string_run(const char* text) {
    if (ScrScreenHook hook = scr_screen_hook()) hook(kHookPending, const_cast<char*>(text));
}

// ---- Keyboard window sizing ---------------------------------------------------------

namespace {

constexpr uint32_t kUnmovable = 0x1000;   // the window may not be moved
constexpr int kMsgMove = 32845;          // the message line in each mode

WsState g_ws;

// The markers: one-cell windows at the four corners the window will take, and
// one at the handle, where the mouse takes hold of it. Each is opened from
// this screen-file image: a screen of one line and one column, without border,
// whose one display text is "*".
constexpr uint8_t kMarkAttr = WHITE | HILIGHT;
constexpr uint8_t kMarkerImage[] = {
    // file header: "KV", length 10, count 0, version, kind
    'K', 'V', 0, 10, 0, 0, SCR_VERSION >> 8, SCR_VERSION & 0xFF, SCR_KIND_SCREEN, 0,
    // screen: 1 line, 1 column, border style 0, no border flags, background WHITE
    SCR_REC_SCREEN, 0, 0, 16, 0, 0, 1, 1, 0, 0, 0, 0, WHITE, 0, 0, 0,
    // one display text: entry length 9, line 0, column 0, attribute, length 1, "*"
    SCR_REC_TEXTS, 0, 0, 15, 0, 1, 0, 9, 0, 0, 0, kMarkAttr, 1, '*', 0,
    SCR_REC_END, 0, 0, 6, 0, 0,
};
constexpr int kMarkers = 5;
constexpr int kHandleMarker = 4;
ScreenRecord* g_markers[kMarkers] = {};

// Closes the markers, the top ones first; they are the windows on top.
void markers_close() {
    const int internal = scr_open_internal_set(1);
    for (int k = kMarkers - 1; k >= 0; --k) {
        if (g_markers[k] != nullptr && scr_current() == g_markers[k]) sm_close_screen();
        g_markers[k] = nullptr;
    }
    scr_open_internal_set(internal);
}

// Opens the five markers over the window; false (none left open) when one of
// them cannot be opened.
bool markers_open() {
    const int internal = scr_open_internal_set(1);
    bool opened = true;
    for (int k = 0; k < kMarkers && opened; ++k) {
        opened = sm_d_window(kMarkerImage, 0, 0) == 0;
        if (opened) {
            g_markers[k] = scr_current();
            g_markers[k]->flags |= kUnmovable;
        }
    }
    scr_open_internal_set(internal);
    if (!opened) markers_close();
    return opened;
}

bool markers_shown() { return g_markers[0] != nullptr; }

void marker_place(ScreenRecord* marker, int row, int column) {
    scr_viewport_set(marker, row, column, 1, 1, 0, 0);
    dsp_mark_dirty_run(row, column, 1);
}

// Moves one axis. `forward` keys (RARR, DARR) grow or move towards max, the
// others towards 0.
void step_axis(WsAxis& a, bool forward, int mode) {
    switch (mode) {
        case WS_MOVE:
            if (forward && a.last < a.max) {
                ++a.first, ++a.last, ++a.origin;
            } else if (!forward && a.first > 0) {
                --a.first, --a.last, --a.origin;
            }
            break;
        case WS_RESIZE:
            if (forward && a.last < a.max) ++a.last;
            else if (!forward && a.first < a.last) --a.last;
            break;
        default:
            if (forward && a.last - a.origin < a.size1) --a.origin;
            else if (!forward && a.origin < a.first) ++a.origin;
            break;
    }
}

// HOME (to_end false) and EMOH (true) on one axis.
void step_corner(WsAxis& a, int mode, bool to_end) {
    switch (mode) {
        case WS_MOVE: {
            const int shift = to_end ? a.max - a.last : -a.first;
            a.first += shift, a.last += shift, a.origin += shift;
            break;
        }
        case WS_RESIZE:
            // The window grows towards the corner, showing more of the screen
            // where there is more, else moving with it.
            if (to_end) {
                while (a.last < a.max) {
                    if (a.last - a.origin < a.size1) ++a.last;
                    else if (a.origin < a.first) ++a.last, ++a.origin;
                    else break;
                }
            } else {
                while (a.first > 0) {
                    if (a.origin < a.first) --a.first;
                    else if (a.last - a.origin < a.size1) --a.first, --a.origin;
                    else break;
                }
            }
            break;
        default:
            a.origin = to_end ? a.last - a.size1 : a.first;
            break;
    }
}

// Loads the sizing state from a window's geometry.
void state_load(ScreenRecord* s) {
    const DisplayGeometry& geometry = scr_display_geometry();
    const int line_origin = s->line_offset != VIEWPORT_UNSET ? s->line_offset : 0;
    const int column_origin = s->column_offset != VIEWPORT_UNSET ? s->column_offset : 0;
    const bool viewport = s->view_first_line != VIEWPORT_UNSET;
    g_ws.rows = {line_origin + (viewport ? s->view_first_line : 0),
                 line_origin + (viewport ? s->view_last_line : s->lines - 1), line_origin,
                 std::max(0, geometry.lines - 1), s->lines - 1};
    g_ws.columns = {column_origin + (viewport ? s->view_first_column : 0),
                    column_origin + (viewport ? s->view_last_column : s->columns - 1), column_origin,
                    std::max(0, geometry.columns - 1), s->columns - 1};
    g_ws.row_step = std::clamp(geometry.lines / 3, 2, std::max(2, g_ws.rows.last - g_ws.rows.first + 1));
    g_ws.column_step = std::clamp(geometry.columns / 10, 2, std::max(2, g_ws.columns.last - g_ws.columns.first + 1));
}

// Shows the state on the window: its place, size and offset.
void state_show(ScreenRecord* s) {
    scr_viewport_set(s, g_ws.rows.first, g_ws.columns.first, g_ws.rows.last - g_ws.rows.first + 1,
                     g_ws.columns.last - g_ws.columns.first + 1, g_ws.rows.first - g_ws.rows.origin,
                     g_ws.columns.first - g_ws.columns.origin);
}

void mode_show(int mode) {
    static const char* const items[] = {"sm_wsz_move", "sm_wsz_resize", "sm_wsz_offset"};
    for (int n = 0; n < 3; ++n) {
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_win_size_menu", items[n], MNI_INDICATOR,
                           std::min(mode, 2) == n ? 1 : 0, nullptr);
    }
    const char* text = sm_msg_get(kMsgMove + std::min(mode, 2));
    sm_d_msg_line(text != nullptr ? text : "", 7);
}

// The handle cell of a mode, as display row and column: where the mouse
// takes hold of the window.
void handle_cell(int mode, int* row, int* column) {
    const WsAxis& r = g_ws.rows;
    const WsAxis& c = g_ws.columns;
    switch (mode) {
        case WS_MOVE: *row = r.first, *column = (c.first + c.last) / 2; break;
        case WS_RESIZE: *row = r.last, *column = c.last; break;
        case WS_OFFSET_COLUMNS: *row = r.last, *column = (c.first + c.last) / 2; break;
        case WS_OFFSET_ROWS: *row = (r.first + r.last) / 2, *column = c.last; break;
        default: *row = (r.first + r.last) / 2, *column = (c.first + c.last) / 2; break;
    }
}

// A mouse event while a button is down: the distance from the handle to the
// pointer is applied as arrow steps. True when the event released the button.
bool mouse_step(int mode) {
    const MouseLastEvent& ev = mouse_last_event();
    bool held = false, released = false;
    for (const MouseButtonState& b : ev.buttons) {
        held = held || b.held || b.pressed;
        released = released || b.released;
    }
    if (!held && !released) return false;
    int row = 0, column = 0;
    handle_cell(mode, &row, &column);
    const int down = ev.line - row;
    const int right = ev.column - column;
    if (down != 0) ws_step(down > 0 ? DARR : UARR, mode, down > 0 ? down : -down);
    if (right != 0) ws_step(right > 0 ? RARR : LARR, mode, right > 0 ? right : -right);
    return released && !held;
}

// Places the corner markers at the corners the window takes now and the
// handle marker at the handle cell, where it shows the character and
// attribute of the display cell under it (so that it hides nothing). In the
// offset modes the screen's cursor stands there.
void markers_place(int mode) {
    const WsAxis& r = g_ws.rows;
    const WsAxis& c = g_ws.columns;
    marker_place(g_markers[0], r.first, c.first);
    marker_place(g_markers[1], r.first, c.last);
    marker_place(g_markers[2], r.last, c.first);
    marker_place(g_markers[3], r.last, c.last);
    int row = 0, column = 0;
    handle_cell(mode, &row, &column);
    ScreenRecord* handle = g_markers[kHandleMarker];
    marker_place(handle, row, column);
    TextArea* mark = handle->texts;
    if (mark == nullptr || mark->text == nullptr) return;
    // The cell as the display composes it without the handle marker: a
    // transparent window is left out.
    const int32_t background = handle->background;
    handle->background |= BLANK;
    dsp_line_compose(row, column, column);
    handle->background = background;
    const uint8_t shown = scr_image_text()[column];
    mark->text[0] = static_cast<char>(shown != 0 ? shown : ' ');
    mark->attribute = scr_image_attrs()[column];
}

bool may_resize(const ScreenRecord* s) {
    return (s->flags & SCR_PERSIST_10000) == 0 || (s->flags & SCR_EDIT_MODE) != 0;
}

}  // namespace

WsState& ws_state() { return g_ws; }

void ws_step(int key, int mode, int count) {
    for (int k = 0; k < count; ++k) {
        switch (key) {
            case HOME: step_corner(g_ws.rows, mode, false), step_corner(g_ws.columns, mode, false); break;
            case EMOH: step_corner(g_ws.rows, mode, true), step_corner(g_ws.columns, mode, true); break;
            case LARR: case RARR:
                if (mode != WS_OFFSET_ROWS) step_axis(g_ws.columns, key == RARR, mode);
                break;
            case UARR: case DARR:
                if (mode != WS_OFFSET_COLUMNS) step_axis(g_ws.rows, key == DARR, mode);
                break;
            default: sm_bel(); return;
        }
    }
}

void ws_menu_state(int on) {
    ScreenRecord* s = scr_current();
    if (on != 0) {
        int attr = 0;
        const char* message = msgl_current(&attr);
        g_ws.had_message = message != nullptr;
        g_ws.saved_message = message != nullptr ? message : "";
        g_ws.saved_message_attr = attr;
        g_ws.saved_emphasis = opt_get(EMPHASIS);
        opt_set_direct(EMPHASIS, 0);
        const bool siblings = s != nullptr && s->below != nullptr;
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_win_size_menu", "sm_wsz_next", MNI_ACTIVE, siblings ? 1 : 0,
                           nullptr);
        g_ws.menu_installed = false;
        bool bar = false;
        for (int scope = 0; scope < MNS_SCOPES; ++scope) bar = bar || mnu_scope_top(scope) != nullptr;
        if (!bar) {
            g_ws.menu_installed =
                sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "smsysmen", "sm_win_size_menu") == 0;
        }
        return;
    }
    opt_set_direct(EMPHASIS, g_ws.saved_emphasis);
    if (g_ws.menu_installed) sm_menu_remove(MNS_OVERRIDE);
    g_ws.menu_installed = false;
    // The mode's message goes; the message the line showed before comes back.
    sm_d_msg_line("", 7);
    if (g_ws.had_message) sm_d_msg_line(g_ws.saved_message.c_str(), g_ws.saved_message_attr);
    g_ws.had_message = false;
    g_ws.saved_message.clear();
}

int ws_run(int start_mode, int single_step, const int* pushed) {
    if (xi_control_hook() != nullptr) return -1;
    if (mnd_level() >= 0 && start_mode != WS_OFFSET_ROWS) return -1;
    if (g_ws.active) return -1;
    if (const int allowed = setup_word(SETUP_WORD_KEYBOARD_SIZING);
        allowed != 0 && (allowed & SETUP_SIZING_ALLOWED) == 0)
        return -1;
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    int pending = pushed != nullptr ? std::max(pushed[0], 0) : 0;
    auto next_key = [&] { return pending > 0 ? pushed[pending--] : sm_getkey(); };

    g_ws.active = true;
    ws_menu_state(1);
    int mode = start_mode;
    for (;;) {
        if ((mode == WS_MOVE && (s->flags & kUnmovable) != 0) || (mode == WS_RESIZE && !may_resize(s))) {
            ws_menu_state(0);
            g_ws.active = false;
            return -1;
        }
        state_load(s);
        const WsState before = g_ws;   // the window as it was, should the sizing be abandoned
        g_ws.resized = mode == WS_RESIZE;
        int shown_mode = -1;
        bool next_window = false;
        bool done = false;
        while (!done) {
            // The window follows the keys in the offset modes; while it is
            // moved or resized the markers show where it goes.
            const bool changed = mode != shown_mode;
            if (changed) {
                markers_close();
                if (mode == WS_RESIZE) g_ws.resized = true;
            }
            if (changed || mode >= WS_OFFSET) state_show(s);
            if (!markers_shown() && (single_step == 0 || mode <= WS_OFFSET) && !markers_open()) {
                ws_menu_state(0);
                g_ws.active = false;
                return -1;
            }
            if (markers_shown()) markers_place(mode);
            if (changed) {
                mode_show(mode);
                shown_mode = mode;
            }
            int key = next_key();
            if (single_step != 0 && key != MOUS) key = EXIT;
            switch (key) {
                case MOUS:
                    // After a mouse step in single-step mode the button's
                    // release ends the sizing.
                    if (mouse_step(mode) && single_step != 0) done = true;
                    break;
                case HELP:
                case FHLP: sm_hlp_by_name(kSizingHelp); break;
                case PF2: mode = WS_MOVE; break;
                case PF3: mode = may_resize(s) ? WS_RESIZE : WS_MOVE; break;
                case PF4: mode = WS_OFFSET; break;
                case PF5: next_window = done = true; break;
                case VWPT:
                    if (mode >= WS_OFFSET) next_window = done = true;
                    else ++mode;
                    break;
                case XCTL: ctl_hook_key(XCTL); break;
                case EXIT: case XMIT: case NL: done = true; break;
                case TAB: ws_step(RARR, mode, g_ws.column_step); break;
                case BACK: ws_step(LARR, mode, g_ws.column_step); break;
                case SPGU: ws_step(DARR, mode, g_ws.row_step); break;
                case SPGD: ws_step(UARR, mode, g_ws.row_step); break;
                case ZOOM:
                    if (mode == WS_RESIZE) ws_step(EMOH, mode, 1), ws_step(HOME, mode, 1);
                    else sm_bel();
                    break;
                default: ws_step(key, mode, 1); break;
            }
        }
        markers_close();
        // A resized window is asked to take its new size first (its resize
        // function runs; an answer of SIZE_REFUSED abandons the sizing), as
        // that sets the viewport again; then the viewport the sizing made,
        // with its offsets, is committed and the cursor kept in the part shown.
        if (g_ws.resized) {
            const int asked = scr_size_set(s, g_ws.rows.last - g_ws.rows.first + 1,
                                           g_ws.columns.last - g_ws.columns.first + 1);
            if (asked > 0 && (asked & SIZE_REFUSED) != 0) {
                g_ws.rows = before.rows;
                g_ws.columns = before.columns;
                state_show(s);
                ws_menu_state(0);
                g_ws.active = false;
                return -1;
            }
        }
        state_show(s);
        s->flags &= ~SCR_FROM_FILE;
        if (!next_window) break;
        // The next window down, or the top again; sizing goes on there in
        // move mode.
        ScreenRecord* below = s->below;
        if (below == nullptr) below = scr_window_stack().top;
        if (below == nullptr || below == s) break;
        s = below;
        mode = WS_MOVE;
    }
    ws_menu_state(0);
    g_ws.active = false;
    return 0;
}

int ws_next_window() {
    static const int keys[] = {2, EXIT, PF5};
    return ws_run(WS_MOVE, 0, keys);
}

extern "C" int sm_winsize(void) { return ws_run(WS_MOVE, 0, nullptr); }
