// Display flush, cursor placement and screen-wide field operations; see
// dispflush.h.
#include "interaction/dispflush.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/install.h"
#include "foundation/oshooks.h"
#include "foundation/osterm.h"
#include "foundation/video.h"
#include "interaction/colours.h"
#include "interaction/dirty.h"
#include "interaction/keysource.h"
#include "interaction/refresh.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/inquire.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/viewport.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_keys.h"

namespace {

// Never equals a visibility or insert value of 0 or 1, nor a column that crs_put has clipped to 0
// or more, so the comparison with the last sent state fails and the state is sent again.
constexpr int kDispflushUnknown = -1;
// Cursor line that means the status line. cursor_line holds a uint8_t, so this is its largest
// value, and dsp_cursor_output replaces it with the real status row before anything is sent.
constexpr int kStatusCursorRow = 255;
constexpr int kKeyNameMax = 6;
constexpr int kHexDigits = 4;

// What the terminal or presentation layer was told last, so that unchanged state costs no output.
// Code that moves the terminal's cursor by other means must call crs_forget, or crs_put may skip a
// move that is needed.
struct CursorState {
    int row = kDispflushUnknown;            // position sent last
    int column = kDispflushUnknown;
    int visible = kDispflushUnknown;        // visibility sent last
    int insert = kDispflushUnknown;         // insert mode sent last
    int status_column = 0;
    bool enabled = true;           // the global cursor switch
    bool bell_pending = false;
};
CursorState g_cursor;

// pending means that dsp_window_repaint_mark has flagged at least one window since the last run.
// hold keeps dsp_window_clears_run from acting but loses nothing, because pending and the window
// flags stay set.
struct ClearState {
    bool pending = false;
    bool hold = false;
};
ClearState g_clears;

int dispflush_device(int operation, int value, void* data) {
    return os_hooks.device != nullptr ? os_hooks.device(operation, value, data) : -1;
}

// Does nothing and returns 0 without a presentation layer, so callers can report a change in
// either mode without testing first.
int dispflush_control(int operation, int value, void* data) {
    ControlHook hook = xi_control_hook();
    return hook != nullptr ? hook(operation, value, data) : 0;
}

bool dispflush_presentation() { return xi_control_hook() != nullptr; }


// ---- Cursor visibility -----------------------------------------------------------------

void cursor_visibility_sync() {
    ScreenRecord* s = scr_current();
    const int visible = s != nullptr && (s->flags & SCR_CURSOR_OFF) == 0 ? 1 : 0;
    const int insert = inp_insert_mode() != 0 ? 1 : 0;
    if (visible == g_cursor.visible && insert == g_cursor.insert) return;
    const bool has_insert = !video_entry_empty(VID_CURSOR_INSERT);
    // Shapes are switched only when both entries exist: with the insert shape alone there would be
    // no sequence to return to the overtype shape.
    const bool shapes = has_insert && !video_entry_empty(VID_CURSOR_OVERTYPE);
    bool sent = false;
    if (shapes) {
        if (insert != g_cursor.insert) {
            dispflush_device(TIO_CONTROL, insert ? TIO_C_CURSOR_INSERT : TIO_C_CURSOR_OVERTYPE, nullptr);
            dispflush_control(XI_INSERT_MODE, insert, nullptr);
        }
        if (visible != g_cursor.visible) {
            dispflush_device(TIO_CONTROL, visible ? TIO_C_CURSOR_ON : TIO_C_CURSOR_OFF, nullptr);
            sent = true;
        }
    } else if (visible != g_cursor.visible) {
        if (visible) {
            // With only an insert shape, the shape is chosen at the moment the cursor is switched
            // on; a later change of insert mode by itself sends nothing to the terminal.
            dispflush_device(TIO_CONTROL, insert && has_insert ? TIO_C_CURSOR_INSERT : TIO_C_CURSOR_ON, nullptr);
            sent = true;
        } else if (g_cursor.visible != 0) {
            // An unknown state counts as shown: the terminal starts with its cursor on.
            dispflush_device(TIO_CONTROL, TIO_C_CURSOR_OFF, nullptr);
            sent = true;
        }
    }
    if (sent) {
        dispflush_control(XI_CURSOR_VISIBLE, visible, nullptr);
        dispflush_control(XI_INSERT_MODE, insert, nullptr);
    } else if (!shapes && insert != g_cursor.insert) {
        // Without cursor shapes in the video file the terminal shows no
        // mode, but a presentation layer still draws its caret by it.
        dispflush_control(XI_INSERT_MODE, insert, nullptr);
    }
    g_cursor.visible = visible;
    g_cursor.insert = insert;
}

// ---- Window clears ---------------------------------------------------------------------

struct DispflushRect {
    int top, left, bottom, right;
};

DispflushRect dispflush_displayed_rect(const ScreenRecord* s) {
    return {s->view_first_line + s->line_offset, s->view_first_column + s->column_offset,
            s->view_last_line + s->line_offset, s->view_last_column + s->column_offset};
}

// Only the low 16 bits count, and 0 is treated like ATTR_NORMAL. The answer decides whether plain
// clear operations are enough or the cells must be written with the window's own attribute.
bool default_attributes(const ScreenRecord* s) {
    const uint32_t a = static_cast<uint32_t>(s->background) & 0xFFFF;
    return a == ATTR_NORMAL || a == 0;
}

// True only if one single window higher in the stack contains the whole rectangle. Two windows
// that hide it together do not count, and the clear is then done although it may be needless.
// Windows with a BLANK background hide nothing here.
bool covered_by_window_above(const ScreenRecord* s) {
    const DispflushRect r = dispflush_displayed_rect(s);
    for (const ScreenRecord* above = s->above; above != nullptr; above = above->above) {
        if (!scr_has_viewport(above) || (static_cast<uint32_t>(above->background) & BLANK) != 0) continue;
        const DispflushRect a = dispflush_displayed_rect(above);
        if (a.top <= r.top && a.bottom >= r.bottom && a.left <= r.left && a.right >= r.right) return true;
    }
    return false;
}

// Clips the rectangle to the display and clears it row by row. The row highest_line itself is
// never touched.
void clear_rect(const DispflushRect& r, bool default_attrs, uint32_t attribute) {
    const DisplayGeometry& g = scr_display_geometry();
    const int left = std::max(r.left, 0);
    const int right = std::min(r.right, g.columns - 1);
    if (left > right) return;
    if (default_attrs) dsp_attr_put(ATTR_NORMAL);
    for (int row = std::max(r.top, 0); row <= r.bottom && row < g.highest_line; ++row) {
        // The line clear takes a start position but no width, so it is used only when the
        // rectangle reaches the last column. Otherwise a counted run is written: columns 10 to 19
        // give a width of 10.
        if (default_attrs && right == g.columns - 1) {
            TioPosition at{row, left};
            dispflush_device(TIO_CONTROL, TIO_C_CLEAR_LINE, &at);
        } else {
            TioRun run{row, left, right - left + 1, default_attrs ? ATTR_NORMAL : attribute, dsp_attr_put};
            dispflush_device(TIO_CONTROL, TIO_C_CLEAR_RUN, &run);
        }
    }
    // The clears went to the device without passing crs_put, so the remembered position can no
    // longer be relied on.
    crs_forget();
}

// ---- Line layout helpers ---------------------------------------------------------------

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void fill_rest(char* chars, uint32_t* attributes, int from, int width, uint32_t attribute) {
    for (int i = from; i < width; ++i) {
        chars[i] = ' ';
        attributes[i] = attribute;
    }
}

// Leaves both outputs untouched when it returns false.
bool refresh_size(int* lines, int* columns) {
    if (!scr_image_ready()) return false;
    *lines = scr_display_geometry().lines;
    *columns = scr_display_geometry().columns;
    return true;
}

void dispflush_refresh_request() { inq_integer(I_TOUCH) = 1; }

}  // namespace

// ---- Flushing ------------------------------------------------------------------------------

void dsp_refresh_lines() { dsp_refresh_lines_until(nullptr); }

// Window clears run first because they set SCR_REDRAW on the cleared windows, which the repaint
// pass then turns into dirty spans; in the other order a cleared window would stay empty until the
// next flush. Returns true when stop ended the loop early, and the lines not reached keep their
// spans for a later call.
bool dsp_refresh_lines_until(bool (*stop)()) {
    dsp_window_clears_run();
    if (!scr_image_ready()) return false;
    // In character mode the repaint flags become dirty spans first, so that
    // a line's span is known before it is written.
    if (!dispflush_presentation()) dsp_repaint_pending(0);
    const int highest = scr_display_geometry().highest_line;
    for (int line = 0; line <= highest; ++line) {
        // Read before the refresh, which may make the line clean. stop is asked only after a line
        // that had something to write, and not after the last line, where nothing is left to
        // interrupt.
        const bool dirty = scr_dirty_first()[line] <= scr_dirty_last()[line];
        dsp_line_refresh(line);
        if (dirty && stop != nullptr && line < highest && stop()) return true;
    }
    return false;
}

// Rings a pending bell, places the cursor, then sets its visibility, so a cursor being switched on
// appears at its new place. The device is flushed last so that all of it goes out together.
void dsp_cursor_output() {
    if (g_cursor.bell_pending) {
        g_cursor.bell_pending = false;
        sm_bel();
    }
    ScreenRecord* s = scr_current();
    if (s != nullptr) {
        crs_screen_cursor_update(s);
        int row = s->cursor_line;
        int column = s->cursor_column;
        if (row == kStatusCursorRow) {
            row = scr_status_row();
            column = g_cursor.status_column;
        } else if (!dispflush_presentation() && scr_has_viewport(s)) {
            row += s->line_offset;
            column += s->column_offset;
        }
        ElementRecord* e = s->current_element;
        const DisplayHooks& h = scr_display_hooks();
        if (e != nullptr && (s->flags & (SCR_EDIT_MODE | SCR_LAYOUT_CHANGE)) == 0 && e->field != nullptr &&
            e->field->widget_type == WT_TEXT && h.group_mark != nullptr) {
            GroupMarkView mark{};
            // Takes out the columns the group's mark accounts for. This changes only the local
            // column; the screen's stored cursor stays as it was.
            if (h.group_mark(e, &mark) && mark.has_mark) column -= mark.column_offset;
        }
        crs_put(row, column);
    }
    cursor_visibility_sync();
    dev_flush();
}

void dsp_output_cursor() {
    if (!dispflush_presentation()) dsp_refresh_lines();
    dsp_cursor_output();
}

// Requests do not add up: several before a flush ring once.
void dsp_bell_request() { g_cursor.bell_pending = true; }

// Hands the request to the caller, so the next flush does not ring for it as well.
bool dsp_bell_take() {
    const bool pending = g_cursor.bell_pending;
    g_cursor.bell_pending = false;
    return pending;
}

extern "C" void sm_flush(void) {
    dsp_refresh_lines();
    dsp_cursor_output();
    dispflush_control(XI_FLUSH_END, 0, nullptr);
}

// Brings out the status line alone. The cursor is neither placed nor switched here, and dirty form
// lines wait for a full flush.
extern "C" void sm_m_flush(void) {
    if (scr_image_ready()) {
        if (scr_display_geometry().status_own_line) dsp_window_clears_run();
        dsp_line_refresh(scr_status_row());
    }
    if (g_cursor.bell_pending) {
        g_cursor.bell_pending = false;
        sm_bel();
    }
    dev_flush();
}

extern "C" void sm_bel(void) {
    const VideoDerived* v = video_derived();
    // Without a video file the bell is on.
    if (v->loaded && video_entry_empty(VID_BELL)) return;
    dsp_graphics_reset();
    dispflush_device(TIO_CONTROL, TIO_C_BELL, nullptr);
}

// Changes only the flag of the current screen. The terminal follows when cursor_visibility_sync
// next runs, as part of a flush.
extern "C" void sm_c_on(void) {
    g_cursor.enabled = true;
    if (ScreenRecord* s = scr_current()) s->flags &= ~SCR_CURSOR_OFF;
}

extern "C" void sm_c_off(void) {
    g_cursor.enabled = false;
    if (ScreenRecord* s = scr_current()) s->flags |= SCR_CURSOR_OFF;
}

// The repaint observer's operation for a whole-display repaint.
constexpr int kRepaintRescreen = 4;

extern "C" int sm_rescreen(void) {
    ScreenRecord* s = scr_current();
    const int line = s != nullptr ? s->cursor_line : 0;
    const int column = s != nullptr ? s->cursor_column : 0;
    // An installed repaint observer hears of the whole repaint before the
    // display is cleared.
    if (const InstalledFunction* hook = inst_hook_get(IK_REPAINT); hook != nullptr && hook->function != nullptr) {
        ufn_as<int (*)(int)>(hook->function)(kRepaintRescreen);
    }
    scr_clear_display();
    if (s != nullptr) {
        s->flags |= SCR_CURSOR_MOVED;
        crs_screen_cursor_update(s);
        s->cursor_line = static_cast<uint8_t>(line);
        s->cursor_column = static_cast<uint8_t>(column);
    }
    // The form lines are not written here. They are marked over their whole width and come back
    // with the next flush.
    dsp_mark_all_dirty();
    scr_full_redraw() = true;
    inq_integer(I_TOUCH) = 1;
    return 0;
}

extern "C" int sm_cl_unprot(void) { return scr_fields_clear(false); }

// ---- Cursor ------------------------------------------------------------------------------

int crs_put(int row, int column) {
    if (column < 0) column = 0;
    const bool pi = dispflush_presentation();
    if (!pi && scr_image_ready()) {
        const DisplayGeometry& g = scr_display_geometry();
        row = std::clamp(row, 0, g.highest_line);
        if (column >= g.columns) column = g.columns - 1;
    }
    if (row == g_cursor.row && column == g_cursor.column) return row;
    g_cursor.row = row;
    g_cursor.column = column;
    TioPosition at{row, column};
    if (pi) dispflush_control(XI_CARET, 0, &at);
    else dispflush_device(TIO_CONTROL, TIO_C_CURSOR_MOVE, &at);
    return row;
}

void crs_forget() {
    g_cursor.row = kDispflushUnknown;
    g_cursor.column = kDispflushUnknown;
}

// For use when the terminal's state is no longer known. The next cursor output then sends
// position, visibility and insert mode again, even if none of them changed.
void dsp_terminal_state_forget() {
    crs_forget();
    g_cursor.visible = kDispflushUnknown;
    g_cursor.insert = kDispflushUnknown;
    dsp_attr_forget();
}

void crs_status_position_set(int column) { g_cursor.status_column = std::max(column, 0); }

// Hides the cursor without touching the screen's flag. Recording 0 here makes the next
// cursor_visibility_sync see a difference and switch it on again if the screen wants it. An
// unknown visibility counts as shown.
void crs_hide_for_output() {
    if (dispflush_presentation() || g_cursor.visible == 0) return;
    dispflush_device(TIO_CONTROL, TIO_C_CURSOR_OFF, nullptr);
    g_cursor.visible = 0;
}

// ---- Window clears ---------------------------------------------------------------------------

void dsp_window_repaint_mark(ScreenRecord* screen) {
    if (screen == nullptr || (screen->border_style & SCR_NO_CLEAR) != 0) return;
    screen->flags |= SCR_REPAINT_WINDOW;
    g_clears.pending = true;
    if (!scr_has_viewport(screen) || !scr_image_ready()) return;
    // The window's columns leave the dirty spans of its lines.
    const DispflushRect r = dispflush_displayed_rect(screen);
    uint8_t* first = scr_dirty_first();
    uint8_t* last = scr_dirty_last();
    for (int row = std::max(r.top, 0); row <= r.bottom && row < scr_display_geometry().highest_line; ++row) {
        if (last[row] < first[row]) continue;
        // For a window on columns 10 to 40, a span 15-30 becomes clean, 30-60 shrinks to 41-60 and
        // 5-20 to 5-9. A span 5-60 stays whole, because a line has one span and cannot hold a gap.
        if (first[row] >= r.left && last[row] <= r.right) {
            dsp_line_clean(row);
        } else if (first[row] >= r.left && first[row] <= r.right) {
            first[row] = static_cast<uint8_t>(r.right + 1);
        } else if (last[row] >= r.left && last[row] <= r.right) {
            last[row] = static_cast<uint8_t>(std::max(r.left - 1, 0));
        }
    }
}

// Releasing the hold clears nothing by itself; the waiting clears run at the next
// dsp_window_clears_run.
void dsp_window_clears_hold(bool hold) { g_clears.hold = hold; }

// Works in two passes: a search for one window that justifies clearing the whole display, then
// single clears from the top window down. A presentation layer needs no clears, so there the flags
// are just dropped.
void dsp_window_clears_run() {
    if (!g_clears.pending || g_clears.hold) return;
    g_clears.pending = false;
    WindowStack& ws = scr_window_stack();
    if (dispflush_presentation() || !scr_image_ready()) {
        for (ScreenRecord* s = ws.base; s != nullptr; s = s->above) s->flags &= ~SCR_REPAINT_WINDOW;
        return;
    }
    const DisplayGeometry& g = scr_display_geometry();
    for (ScreenRecord* s = ws.base; s != nullptr; s = s->above) {
        if ((s->flags & SCR_REPAINT_WINDOW) == 0 || !scr_has_viewport(s) || !default_attributes(s)) continue;
        const DispflushRect r = dispflush_displayed_rect(s);
        // On a 24 by 80 display this needs rows 0 to 23 and columns 0 to 79. One display clear
        // then stands for all the waiting ones, and with every line dirty no window needs
        // SCR_REDRAW.
        if (r.top <= 0 && r.left <= 0 && r.bottom >= g.lines - 1 && r.right >= g.columns - 1) {
            scr_display_clear_raw();
            dsp_mark_all_dirty();
            for (ScreenRecord* t = ws.base; t != nullptr; t = t->above) t->flags &= ~SCR_REPAINT_WINDOW;
            return;
        }
    }
    for (ScreenRecord* s = ws.top; s != nullptr; s = s->below) {
        if ((s->flags & SCR_REPAINT_WINDOW) == 0) continue;
        // Dropped before the tests below, so a window that is covered or has no viewport does not
        // keep the request for a later run.
        s->flags &= ~SCR_REPAINT_WINDOW;
        if (!scr_has_viewport(s) || covered_by_window_above(s)) continue;
        clear_rect(dispflush_displayed_rect(s), default_attributes(s), static_cast<uint32_t>(s->background) & 0xFFFF);
        // The clear wiped the window's contents too, so the repaint pass must draw them again.
        s->flags |= SCR_REDRAW;
    }
}

// ---- Fields ----------------------------------------------------------------------------------

void fld_element_clear(ScreenRecord* screen, ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return;
    WindowStack& ws = scr_window_stack();
    ScreenRecord* saved = ws.current;
    if (screen != nullptr) ws.current = screen;
    ItemRef ref;
    if (fld_ref_for_element(&ref, element, 0, REF_WRITE) != nullptr) {
        char work[REF_VALUE_MAX + 2];
        fld_elem_clear(&ref, 0, work, CLEAR_NORMAL);
        fld_ref_free(&ref, 0);
    }
    ws.current = saved;
}

namespace {
int g_clear_mask = 0;
}  // namespace

int scr_clear_mask() { return g_clear_mask; }

// Returns the former mask so that a caller can restore it.
int scr_clear_mask_set(int mask) {
    const int previous = g_clear_mask;
    g_clear_mask = mask;
    return previous;
}

// Clears the current screen's fields and groups. Returns -1 without a screen and 0 otherwise, also
// when the screen went away halfway.
int scr_fields_clear(bool with_clear_protected) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    // saved is initialised before the constructor body runs, so it holds the old mask. The
    // destructor restores it on each return, the early one inside the loop included.
    struct MaskScope {
        int saved = g_clear_mask;
        explicit MaskScope(int mask) { g_clear_mask = mask; }
        ~MaskScope() { g_clear_mask = saved; }
    } mask_scope(with_clear_protected ? 0 : PROT_CPROTECT);
    // The id is kept because the record may be gone after a clear; comparing ids avoids reading s
    // in that case.
    const uint32_t id = s->window_id;
    ElementRecord* current = s->current_element;
    if (current != nullptr && current->field != nullptr && (current->field->widget_flags & WIDGET_IN_GROUP) == 0 &&
        (current->protect & PROT_EPROTECT) == 0)
        s->flags |= SCR_CURSOR_MOVED;
    for (int n = 1; n <= s->element_count; ++n) {
        ElementRecord* e = s->elements[n - 1];
        if (e == nullptr || e->field == nullptr) continue;
        FieldRecord* field = e->field;
        // Relies on the order of the WT_ values: a type inserted between these two would be
        // skipped here too.
        if (field->widget_type >= WT_TOGGLE_BUTTON && field->widget_type <= WT_LIST_BOX) continue;
        // The first element stands for its field: a scrolling field is cleared through the hook
        // once, and the further elements of a wrapping field are passed over.
        const bool first = e == &field->elements[0];
        if (first && field->scroll != nullptr && fld_item_hooks().scroll_clear != nullptr)
            fld_item_hooks().scroll_clear(field, 1);
        if (!first && (e->input & INPUT_WRAP) != 0) continue;
        if ((e->protect & PROT_CPROTECT) != 0 && !with_clear_protected) continue;
        fld_element_clear(s, e);
        // A field function run by the clear may close the screen.
        if (scr_current() == nullptr || scr_current()->window_id != id) return 0;
    }
    if (fld_item_hooks().group_clear != nullptr && s->groups != nullptr) {
        // Starts at 1; slot 0 of the table is not used here.
        for (int g = 1; g < s->group_table_size; ++g)
            if (s->groups[g] != nullptr) fld_item_hooks().group_clear(s->groups[g]);
    }
    return 0;
}

// ---- Line layout ------------------------------------------------------------------------------

TextLayout txt_layout_begin(const char* text, int flags, uint32_t attribute, uint32_t allowed) {
    return TextLayout{text != nullptr ? text : "", 0, flags, attribute, attribute, allowed};
}

// Lays out one line and stores position and attribute in t, so repeated calls walk through the
// text until LAYOUT_DONE. Both arrays must hold width cells, all of which are written. A width of
// 0 consumes no text, so a loop that waits for LAYOUT_DONE needs at least 1.
int txt_layout_line(TextLayout* t, char* chars, uint32_t* attributes, int width) {
    if (t == nullptr || chars == nullptr || attributes == nullptr) return LAYOUT_DONE;
    width = std::clamp(width, 0, SCR_IMAGE_CELLS);
    const char* s = t->text;
    const int mode = t->flags & LAYOUT_MODE_MASK;
    const bool attr_column = (t->flags & LAYOUT_ATTR_TAKES_COLUMN) != 0;
    uint32_t attr = t->attribute;
    int column = 0;
    int break_column = -1;
    int break_position = 0;
    uint32_t break_attr = attr;
    // Characters past the width are dropped while the text position still advances, so a key label
    // too long for the line is cut, not continued.
    auto put = [&](char c) {
        if (column < width) {
            chars[column] = c;
            attributes[column] = attr;
            ++column;
        }
    };
    auto finish = [&](int result) {
        fill_rest(chars, attributes, column, width, attr);
        t->attribute = attr;
        return result;
    };

    // A line that starts with a changed attribute gives up its first column to it, as a change
    // within a line does.
    if (attr_column && attr != t->base_attribute) put(' ');
    for (;;) {
        const char c = s[t->position];
        // Tested before the width, so text that exactly fills the line ends with LAYOUT_DONE and
        // causes no extra empty line.
        if (c == '\0') return finish(LAYOUT_DONE);
        if (column >= width) {
            const bool in_word = c != ' ' && width > 0 && chars[width - 1] != ' ';
            // With width 8, "the quick fox" fills up at "the quic". The line goes back to column 4
            // and is padded, and the next call starts at "quick". The attribute goes back too,
            // since codes inside the moved word are read again. A word with no blank before it is
            // split at the edge.
            if (in_word && mode != LAYOUT_STATUS && break_column > 0) {
                column = break_column;
                t->position = break_position;
                attr = break_attr;
            }
            return finish(LAYOUT_FULL);
        }
        if (c == '\t' && (t->flags & LAYOUT_TABS) != 0) {
            const int tab = std::max(opt_get(WWTAB), 1);
            // With tab stops every 8 columns, column 3 goes to 8 and column 8 to 16. The line's
            // width limits the jump.
            const int to = std::min(width, (column / tab + 1) * tab);
            while (column < to) put(' ');
            ++t->position;
            break_column = column;
            break_position = t->position;
            break_attr = attr;
            continue;
        }
        if ((c == '\n' && (t->flags & LAYOUT_NEWLINE_ENDS) != 0) || (c == '\r' && (t->flags & LAYOUT_RETURN_ENDS) != 0)) {
            ++t->position;
            return finish(LAYOUT_LINE_END);
        }
        // Codes are read in every mode but LAYOUT_PLAIN. A percent sign followed by anything else
        // falls through and is shown as it is.
        if (c == '%' && mode != LAYOUT_PLAIN) {
            const char next = s[t->position + 1];
            if (next == '%') {
                put('%');
                t->position += 2;
                continue;
            }
            if (next == 'N') {
                t->position += 2;
                return finish(LAYOUT_LINE_END);
            }
            if (next == 'A') {
                int at = t->position + 2;
                uint32_t value = 0;
                for (int k = 0; k < kHexDigits && hex_value(s[at]) >= 0; ++k, ++at)
                    value = value * 16 + static_cast<uint32_t>(hex_value(s[at]));
                // The semicolon ends the number early: "%A7;abc" sets 7 and shows "abc", while
                // "%A7abc" is read as 7abc.
                if (s[at] == ';') ++at;
                t->position = at;
                if (value == 0) value = ATTR_NORMAL;
                // Codes outside the allowed bits are masked, not refused. An attribute equal to
                // the running one changes nothing and takes no column.
                value &= t->allowed;
                if (value != attr) {
                    attr = value;
                    if (attr_column) put(' ');
                }
                continue;
            }
            if (next == 'K') {
                int at = t->position + 2;
                char name[kKeyNameMax + 1];
                int n = 0;
                // A longer name is cut at kKeyNameMax, and its remaining characters are shown as
                // text. Only a semicolon is consumed after the name; a blank stays part of the
                // text.
                while (n < kKeyNameMax && s[at] != '\0' && s[at] != ';' && s[at] != ' ' && s[at] != '%')
                    name[n++] = s[at++];
                name[n] = '\0';
                if (s[at] == ';') ++at;
                t->position = at;
                const int key = n > 0 ? sm_key_integer(name) : -1;
                const char* label = key >= 0 ? sm_keylabel(key) : name;
                // An unknown key or an empty label shows the name as written, so the text never
                // has a silent gap for a named key.
                if (label == nullptr || *label == '\0') label = name;
                for (const char* p = label; *p != '\0'; ++p) put(*p);
                continue;
            }
        }
        if (c == '\t') {
            put(' ');
        } else {
            put(c);
        }
        ++t->position;
        // Recorded after the blank was placed, so the blank stays at the end of this line and the
        // next one begins with the word.
        if (c == ' ' || c == '\t') {
            break_column = column;
            break_position = t->position;
            break_attr = attr;
        }
    }
}

// ---- Installation ----------------------------------------------------------------------------

void dsp_hooks_install() {
    ScrWindowHooks& h = scr_window_hooks();
    h.flush = sm_flush;
    h.emphasis_move = scr_emphasis_move;
    h.emphasis_on = scr_emphasis_on;
    h.emphasis_off = scr_emphasis_off;
    h.window_repaint_mark = dsp_window_repaint_mark;
    h.screen_invalidate = dsp_screen_invalidate;
    h.refresh_request = dispflush_refresh_request;
    h.cursor_update = crs_screen_cursor_update;
    h.viewport = sm_viewport;
    h.viewport_follow_cursor = scr_viewport_follow_cursor;
    h.display_size = refresh_size;
    scr_widget_hooks().mark_span = dsp_mark_dirty_span;
}
