// Windows opened from a window text, control-string hook calls and keyboard
// window sizing; see winopen.h.
#include "interaction/winopen.h"

#include <algorithm>
#include <string>

#include "foundation/standins.h"
#include "foundation/textutil.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/screenrec.h"
#include "screens/scrread.h"
#include "sm_exec.h"
#include "sm_display.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_window.h"

namespace {

constexpr int kHookKey = 2;
constexpr int kHookWindow = 4;
constexpr int kHookPending = 6;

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

// One axis of the sizing state, in display coordinates.
struct Axis {
    int first;   // first visible
    int last;    // last visible
    int origin;  // display coordinate of the screen's row or column 0
    int max;     // largest allowed display coordinate
    int size1;   // screen size less one
};

enum SizeMode { kMove = 0, kResize = 1, kOffset = 2, kOffsetRows = 3, kOffsetColumns = 4 };

bool g_sizing = false;

// Applies one movement key to an axis; `forward` keys (RARR, DARR) grow or
// move towards max, the others towards 0. False when the key does nothing.
void step_axis(Axis& a, int key, int mode) {
    const bool forward = key == RARR || key == DARR;
    switch (mode) {
        case kMove:
            if (forward && a.last < a.max) {
                ++a.first, ++a.last, ++a.origin;
            } else if (!forward && a.first > 0) {
                --a.first, --a.last, --a.origin;
            }
            break;
        case kResize:
            if (forward && a.last < a.max && a.last - a.origin < a.size1) ++a.last;
            else if (!forward && a.first < a.last) --a.last;
            break;
        default:
            if (forward && a.last - a.origin < a.size1) --a.origin;
            else if (!forward && a.origin < a.first) ++a.origin;
            break;
    }
}

void step_home(Axis& a, int mode, bool to_end) {
    switch (mode) {
        case kMove: {
            const int shift = to_end ? a.max - a.last : -a.first;
            a.first += shift, a.last += shift, a.origin += shift;
            break;
        }
        case kResize:
            if (to_end) {
                while (a.last < a.max && a.last - a.origin < a.size1) ++a.last;
            } else {
                while (a.first > 0 && a.origin < a.first) --a.first;
            }
            break;
        default:
            a.origin = to_end ? a.last - a.size1 : a.first;
            break;
    }
}

void ws_step(Axis& rows, Axis& columns, int key, int mode, int count) {
    for (int k = 0; k < count; ++k) {
        switch (key) {
            case HOME: step_home(rows, mode, false), step_home(columns, mode, false); break;
            case EMOH: step_home(rows, mode, true), step_home(columns, mode, true); break;
            case LARR: case RARR: if (mode != kOffsetColumns) step_axis(columns, key, mode); break;
            case UARR: case DARR: if (mode != kOffsetRows) step_axis(rows, key, mode); break;
            default: sm_bel(); return;
        }
    }
}

int ws_run(int start_mode) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || g_sizing) return -1;
    if (start_mode == kMove && (s->flags & 0x1000) != 0) return -1;
    const DisplayGeometry& geometry = scr_display_geometry();
    const int line_origin = s->line_offset != VIEWPORT_UNSET ? s->line_offset : 0;
    const int column_origin = s->column_offset != VIEWPORT_UNSET ? s->column_offset : 0;
    const bool viewport = s->view_first_line != VIEWPORT_UNSET;
    Axis rows{line_origin + (viewport ? s->view_first_line : 0),
              line_origin + (viewport ? s->view_last_line : s->lines - 1), line_origin,
              std::max(0, geometry.lines - 1), s->lines - 1};
    Axis columns{column_origin + (viewport ? s->view_first_column : 0),
                 column_origin + (viewport ? s->view_last_column : s->columns - 1), column_origin,
                 std::max(0, geometry.columns - 1), s->columns - 1};
    const int row_step = std::clamp(geometry.lines / 3, 2, std::max(2, rows.last - rows.first + 1));
    const int column_step = std::clamp(geometry.columns / 10, 2, std::max(2, columns.last - columns.first + 1));
    g_sizing = true;
    int mode = start_mode;
    bool done = false;
    bool abandoned = false;
    while (!done) {
        const int key = sm_getkey();
        switch (key) {
            case PF2: mode = kMove; break;
            case PF3: mode = (s->flags & SCR_PERSIST_10000) == 0 ? kResize : kMove; break;
            case PF4: mode = kOffset; break;
            case VWPT: mode = mode >= kOffset ? kMove : mode + 1; break;
            case XCTL: ctl_hook_key(XCTL); break;
            case EXIT: case XMIT: case NL: done = true; break;
            case ABORT: done = abandoned = true; break;
            case TAB: ws_step(rows, columns, RARR, mode, column_step); break;
            case BACK: ws_step(rows, columns, LARR, mode, column_step); break;
            case SPGU: ws_step(rows, columns, DARR, mode, row_step); break;
            case SPGD: ws_step(rows, columns, UARR, mode, row_step); break;
            case ZOOM: ws_step(rows, columns, EMOH, kResize, 1), ws_step(rows, columns, HOME, kResize, 1); break;
            default: ws_step(rows, columns, key, mode, 1); break;
        }
    }
    g_sizing = false;
    if (abandoned) return -1;
    sm_viewport(rows.first, columns.first, rows.last - rows.first + 1, columns.last - columns.first + 1,
                rows.first - rows.origin, columns.first - columns.origin);
    s->flags &= ~SCR_FROM_FILE;
    return 0;
}

}  // namespace

extern "C" int sm_winsize(void) {
    // Under a presentation layer the window system sizes the windows.
    if (xi_control_hook() != nullptr) return -1;
    return ws_run(kMove);
}
