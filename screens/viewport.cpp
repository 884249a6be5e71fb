// Viewports and screen size; see viewport.h.
#include "screens/viewport.h"

#include <algorithm>
#include <cstdio>

#include "foundation/install.h"
#include "foundation/video.h"
#include "interaction/dirty.h"
#include "interaction/fieldnav.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_input.h"
#include "sm_install.h"

namespace {

// Sizes and edges are stored in uint8_t fields; a size of 254 gives indexes 0 to 253, so both fit.
constexpr int kViewportMaxSize = 254;
// The widget's presentation flags: add-in flags 157 and 158 (bits 29 and 30
// of the add-in flag block).
constexpr int kPresentationFlagFirst = 157;
// With a border cell on each side, three lines still leave one line inside, and six columns leave
// four.
constexpr int kMinLines = 3;
constexpr int kMinColumns = 6;
// Where a cursor that left the visible part lands, as a share of 144.
constexpr int kShareAbove = 89;
// The two shares add up to 144: a cursor reached by scrolling back lands about 62% down the
// visible run, one reached by scrolling forward about 38% down, so more of the direction of travel
// is in view.
constexpr int kShareBelow = 55;
// Add-in attributes cleared when a screen with a resize function changes size.
constexpr int kAddinAttributes[] = {14, 24, 13, 25};

// An installed control hook means a presentation driver does the drawing. The functions below then
// notify it instead of marking dirty cells and setting SCR_REDRAW.
bool viewport_presentation() { return xi_control_hook() != nullptr; }

// Without a hook the call does nothing and gives 0, so callers need not test for the driver first.
int viewport_control(int operation, int value, void* data) {
    ControlHook hook = xi_control_hook();
    return hook != nullptr ? hook(operation, value, data) : 0;
}


// A border takes cells only in the character-cell display.
bool bordered(const ScreenRecord* s) { return !viewport_presentation() && (s->border_flags & SCR_BORDER) != 0; }

void mark_displayed(const ScreenRecord* s) {
    if (!scr_has_viewport(s)) return;
    // The dirty area is in display cells: a screen cell plus the screen's offset. It uses the
    // viewport as stored now, so it must be called before the edges or offsets are overwritten.
    dsp_mark_dirty_rect(s->view_first_line + s->line_offset, s->view_first_column + s->column_offset,
                        s->view_last_line + s->line_offset, s->view_last_column + s->column_offset);
}


// The screen's cursor recomputed from its current element.
void cursor_recompute(ScreenRecord* s) {
    s->flags |= SCR_CURSOR_MOVED;
    crs_screen_cursor_update(s);
}

// The first line (or column) of a visible run of `visible` cells that brings
// `cursor` into view, for a screen of `size` cells.
int follow(int first, int visible, int size, int cursor, bool border) {
    // With 24 visible lines in a screen of 100, a first line of 60 and the cursor at 50 give 50 -
    // 14 = 36. A first line of 10 with the same cursor gives 50 - 9 = 41.
    if (cursor < first) first = cursor - visible * kShareAbove / 144;
    else if (cursor > first + visible - 1) first = cursor - visible * kShareBelow / 144;
    if (border) {
        // The border covers the outermost visible cells, so a cursor on one of them needs one more
        // cell of scrolling. At the screen's own edge there is nothing further to scroll to.
        if (cursor == first && cursor != 0) --first;
        else if (cursor == first + visible - 1 && cursor != size - 1) ++first;
    }
    // The inner max keeps the upper bound from going negative when the visible run is larger than
    // the screen.
    return std::clamp(first, 0, std::max(size - visible, 0));
}

}  // namespace

int scr_display_lines() {
    // The driver's display has no cell size to ask for, so the largest screen size stands in and
    // clipping to the display has no effect. Otherwise the image's geometry comes first, then the
    // loaded video data, then a default of 24.
    if (viewport_presentation()) return kViewportMaxSize;
    if (scr_image_ready()) return scr_display_geometry().lines;
    const VideoDerived* v = video_derived();
    return v->loaded ? v->usable_lines : 24;
}

int scr_display_columns() {
    if (viewport_presentation()) return kViewportMaxSize;
    if (scr_image_ready()) return scr_display_geometry().columns;
    const VideoDerived* v = video_derived();
    return v->loaded ? v->columns : 80;
}

int scr_menu_bar_lines() {
    const DisplayHooks& h = scr_display_hooks();
    // A bar that is not shown takes no lines, and a negative option value counts as 0.
    return h.menu_bar_shown != nullptr && h.menu_bar_shown() ? std::max(opt_get(MB_LINES_PROT), 0) : 0;
}

namespace {

// Sets the viewport from values clipped to the display as it is now.
void viewport_place(ScreenRecord* s, int line, int column, int lines, int columns, int first_line,
                    int first_column) {
    const int display_lines = scr_display_lines();
    const int display_columns = scr_display_columns();
    const DisplayHooks& hooks = scr_display_hooks();
    const bool bar_window = hooks.menu_bar_window != nullptr && hooks.menu_bar_window() == s;
    // The menu bar's own window may cover the bar's lines; other screens start below them. The
    // bound of display_lines - 1 leaves them at least one line however tall the bar is.
    const int bar = bar_window ? 0 : std::min(scr_menu_bar_lines(), display_lines - 1);
    const bool border = bordered(s);

    // Below 1 asks for the whole screen, while 1 or 2 is raised to the minimum. The clipping
    // afterwards can still go under that minimum, as for a screen of two lines.
    if (lines < 1) lines = s->lines;
    else if (lines < kMinLines) lines = kMinLines;
    lines = std::max(std::min({lines, display_lines - bar, static_cast<int>(s->lines)}), 1);
    line = std::max(std::max(std::min(line, display_lines - lines), bar), 0);
    // Callers name the first content line they want inside the border. The border takes the line
    // before it, so the viewport starts one earlier; callers that pass a stored first line add 1
    // to cancel this.
    if (border) --first_line;
    // The upper bound cannot be negative, as lines was cut to the screen's height above.
    first_line = std::min(std::max(first_line, 0), s->lines - lines);

    if (columns < 1) columns = s->columns;
    else if (columns < kMinColumns) columns = kMinColumns;
    columns = std::max(std::min({columns, display_columns, static_cast<int>(s->columns)}), 1);
    column = std::max(std::min(column, display_columns - columns), 0);
    if (border) --first_column;
    first_column = std::min(std::max(first_column, 0), s->columns - columns);

    const int last_line = first_line + lines - 1;
    const int last_column = first_column + columns - 1;
    const int line_offset = line - first_line;
    const int column_offset = column - first_column;
    // An unchanged viewport returns before any notice, redraw or cursor move, so repeated refits
    // cost nothing on the display.
    if (scr_has_viewport(s) && s->view_first_line == first_line && s->view_last_line == last_line &&
        s->view_first_column == first_column && s->view_last_column == last_column && s->line_offset == line_offset &&
        s->column_offset == column_offset)
        return;

    // The old edges are taken here because the assignments below overwrite them; the driver gets
    // them while the screen already holds the new ones.
    ViewportNotice old{s, s->view_first_line, s->view_first_column, s->view_last_line, s->view_last_column};
    if (!viewport_presentation()) mark_displayed(s);  // the old area shows what lies below again
    s->view_first_line = static_cast<uint8_t>(first_line);
    s->view_last_line = static_cast<uint8_t>(last_line);
    s->view_first_column = static_cast<uint8_t>(first_column);
    s->view_last_column = static_cast<uint8_t>(last_column);
    s->line_offset = static_cast<int16_t>(line_offset);
    s->column_offset = static_cast<int16_t>(column_offset);
    if (viewport_presentation()) viewport_control(XI_VIEWPORT_CHANGED, 0, &old);
    else s->flags |= SCR_REDRAW;
    // The cursor is kept inside for the current screen alone: the field moves made there take no
    // screen argument and act on the current one.
    if (s == scr_current()) scr_viewport_cursor_keep(s);
}

}  // namespace

void scr_viewport_set(ScreenRecord* s, int line, int column, int lines, int columns, int first_line,
                      int first_column) {
    // A screen without lines or columns is left alone, since the lower bound of one cell in the
    // placement would give a viewport larger than the screen.
    if (s == nullptr || s->lines == 0 || s->columns == 0) return;
    // The request is stored before it is clipped to the display, so scr_viewport_refit can restore
    // it when the display grows again. The first line and column are not stored; a refit takes
    // them from the current viewport.
    s->view_wanted = 1;
    s->view_want_line = static_cast<int16_t>(std::clamp(line, -kViewportMaxSize, kViewportMaxSize));
    s->view_want_column = static_cast<int16_t>(std::clamp(column, -kViewportMaxSize, kViewportMaxSize));
    s->view_want_lines = static_cast<int16_t>(std::clamp(lines, -kViewportMaxSize, kViewportMaxSize));
    s->view_want_columns = static_cast<int16_t>(std::clamp(columns, -kViewportMaxSize, kViewportMaxSize));
    viewport_place(s, line, column, lines, columns, first_line, first_column);
}

void scr_viewport_refit(ScreenRecord* s) {
    if (s == nullptr || s->lines == 0 || s->columns == 0 || !scr_has_viewport(s)) return;
    // Cancels the step back that viewport_place makes for a border. Without it each refit would
    // scroll the screen by one cell.
    const int in = bordered(s) ? 1 : 0;
    const int first_line = s->view_first_line;
    const int first_column = s->view_first_column;
    // With no stored request the current geometry is fitted again, so it can shrink but not grow
    // back. With one, a viewport asked for at 24 lines and cut to 20 by a smaller display returns
    // to 24.
    if (s->view_wanted == 0) {
        viewport_place(s, s->line_offset + first_line, s->column_offset + first_column,
                       s->view_last_line - first_line + 1, s->view_last_column - first_column + 1, first_line + in,
                       first_column + in);
        return;
    }
    viewport_place(s, s->view_want_line, s->view_want_column, s->view_want_lines, s->view_want_columns,
                   first_line + in, first_column + in);
}

bool scr_viewport_cursor_unplaced(const ScreenRecord* s) {
    if (s == nullptr) return false;
    // Both the screen's origin and the first cell inside the viewport count as a cursor nobody has
    // placed. The latter is where the clamp in scr_viewport_cursor_keep puts a cursor lying above
    // and to the left.
    if (s->cursor_line == 0 && s->cursor_column == 0) return true;
    if (!scr_has_viewport(s)) return false;
    const int in = bordered(s) ? 1 : 0;
    return s->cursor_line == std::min(s->view_first_line + in, static_cast<int>(s->view_last_line)) &&
           s->cursor_column == std::min(s->view_first_column + in, static_cast<int>(s->view_last_column));
}

void scr_viewport_cursor_keep(ScreenRecord* s) {
    if (s == nullptr || !scr_has_viewport(s)) return;
    // The stored position may predate the last change of element, so it is refreshed before it is
    // tested.
    cursor_recompute(s);
    const int line = s->cursor_line;
    const int column = s->cursor_column;
    if (line == VIEWPORT_UNSET) return;  // the cursor is on the status line
    const int vfl = s->view_first_line;
    const int vll = s->view_last_line;
    const int vfc = s->view_first_column;
    const int vlc = s->view_last_column;
    const bool inside = line >= vfl && line <= vll && column >= vfc && column <= vlc &&
                        (line != vfl || vfl == 0) && (line != vll || vll == s->lines - 1) &&
                        (column != vfc || vfc == 0) && (column != vlc || vlc == s->columns - 1);
    if (!inside) {
        const int at = nav_field_at_position(s, line, column);
        if (at > 0 && s->element_count > 0) {
            for (int k = 0; k < s->element_count; ++k) {
                // Field numbers start at 1 and the search wraps: from field 5 of 6 it tries 5, 6,
                // 1, 2, 3, 4.
                const int n = (at - 1 + k) % s->element_count + 1;
                ElementRecord* e = s->elements[n - 1];
                if (e == nullptr || e->field == nullptr) continue;
                const int end = e->column + e->field->length - 1;
                // One visible cell of the field is enough. nav_can_enter takes an index from 0,
                // whereas sm_gofield takes the number from 1.
                if (e->line < vfl || e->line > vll || end < vfc || e->column > vlc || nav_can_enter(n - 1, 0, 0) != 1) continue;
                // The first suitable field ends the search even if the move to it is refused; the
                // clamp below then brings the cursor into view without changing the field.
                if (sm_gofield(n) == 0) cursor_recompute(s);
                break;
            }
        }
    }
    const int in = bordered(s) ? 1 : 0;
    // The min covers a viewport of a single line, where the line after the border would lie
    // outside.
    const int top = std::min(vfl + in, vll);
    const int left = std::min(vfc + in, vlc);
    s->cursor_line = static_cast<uint8_t>(std::clamp<int>(s->cursor_line, top, std::max(vll - in, top)));
    s->cursor_column = static_cast<uint8_t>(std::clamp<int>(s->cursor_column, left, std::max(vlc - in, left)));
}

void scr_viewport_follow_cursor(ScreenRecord* s) {
    if (s == nullptr || !scr_has_viewport(s)) return;
    cursor_recompute(s);
    const int line = s->cursor_line;
    const int column = s->cursor_column;
    // A position outside the screen's cells gives nothing to scroll to, so the viewport stays.
    if (line >= s->lines || column >= s->columns) return;
    const bool border = bordered(s);
    const int height = s->view_last_line - s->view_first_line + 1;
    const int width = s->view_last_column - s->view_first_column + 1;
    const int first_line = follow(s->view_first_line, height, s->lines, line, border);
    int first_column = follow(s->view_first_column, width, s->columns, column, border);

    // The whole current field shows when it fits.
    const ElementRecord* e = s->current_element;
    // In a viewport 20 wide starting at column 0, a field of length 10 at column 15 ends at 24, so
    // the first column becomes 24 - 20 + 1 = 5. For a field wider than the viewport the cursor
    // alone decides.
    if (e != nullptr && e->field != nullptr && e->field->length <= width) {
        const int start = e->column;
        const int end = e->column + e->field->length - 1;
        // The extra cell keeps the field clear of the border, but is asked for just when the field
        // fits between both border columns. Otherwise the two conditions below could not both
        // hold.
        const int in = border && e->field->length <= width - 2 ? 1 : 0;
        if (start - in < first_column) first_column = start - in;
        if (end + in > first_column + width - 1) first_column = end + in - width + 1;
        // The margin can ask for a cell before the first column or past the last, so the result is
        // bounded again.
        first_column = std::clamp(first_column, 0, std::max(s->columns - width, 0));
    }

    // With a driver the viewport is not moved here. The notice carries the edges as they stand,
    // and the screen's cursor has been recomputed above.
    if (viewport_presentation()) {
        ViewportNotice view{s, s->view_first_line, s->view_first_column, s->view_last_line, s->view_last_column};
        viewport_control(XI_CURSOR_INTO_VIEW, 0, &view);
        return;
    }
    // From here the contents scroll while the window stays put: first line plus offset is its
    // present display line. Calling viewport_place directly leaves the request stored by
    // scr_viewport_set untouched.
    if (first_line == s->view_first_line && first_column == s->view_first_column) return;
    // The border's line and column come before the first line asked for.
    viewport_place(s, s->view_first_line + s->line_offset, s->view_first_column + s->column_offset, height, width,
                   first_line + (border ? 1 : 0), first_column + (border ? 1 : 0));
}

// With no current screen the call has no effect, as scr_viewport_set returns on null.
extern "C" void sm_viewport(int line, int column, int lines, int columns, int first_line, int first_column) {
    scr_viewport_set(scr_current(), line, column, lines, columns, first_line, first_column);
}

// ---- Size --------------------------------------------------------------------------------

void scr_content_extent(const ScreenRecord* s, int* lines, int* columns) {
    int max_line = 0;
    int max_column = 0;
    if (s != nullptr) {
        for (int n = 1; n <= s->element_count && s->elements != nullptr; ++n) {
            const ElementRecord* e = s->elements[n - 1];
            if (e == nullptr || e->field == nullptr) continue;
            // Positions count from 0 and the result is a size, hence the added 1. Column plus
            // length is a size already: length 5 at column 10 fills cells 10 to 14 and needs 15
            // columns.
            max_line = std::max(max_line, e->line + 1);
            max_column = std::max(max_column, e->column + e->field->length);
        }
        for (const TextArea* t = s->texts; t != nullptr; t = t->next) {
            max_line = std::max(max_line, t->line + 1);
            max_column = std::max(max_column, t->column + t->length);
        }
        for (const BoxObject* b = s->boxes; b != nullptr; b = b->next) {
            max_line = std::max(max_line, b->bottom + 1);
            // Layout boxes are stretched to the screen's width by size_apply. Counting their right
            // edge would keep a screen from ever becoming narrower.
            if ((b->flags & BOX_LAYOUT) == 0) max_column = std::max(max_column, b->right + 1);
        }
        // The border needs a line below and a column to the right of the contents. This tests the
        // screen's flag itself, so the room is kept under a driver as well.
        if ((s->border_flags & SCR_BORDER) != 0) {
            ++max_line;
            ++max_column;
        }
    }
    // An empty or null screen gives 1 by 1. Either result pointer may be null when the caller
    // wants one size only.
    if (lines != nullptr) *lines = std::clamp(max_line, 1, kViewportMaxSize);
    if (columns != nullptr) *columns = std::clamp(max_column, 1, kViewportMaxSize);
}

namespace {

// Gives the screen a size, raised to its contents when it shrinks; the result bits.
int size_apply(ScreenRecord* s, int lines, int columns) {
    int result = 0;
    int need_lines = 0;
    int need_columns = 0;
    scr_content_extent(s, &need_lines, &need_columns);
    // Contents limit shrinking but never cause growth. On a 24-line screen, asking for 10 with
    // contents needing 20 gives 20; with contents needing 30 the screen stays at 24. Both set the
    // raised bit.
    if (lines < s->lines && lines < need_lines) {
        lines = std::min<int>(need_lines, s->lines);
        result |= SIZE_LINES_RAISED;
    }
    if (columns < s->columns && columns < need_columns) {
        columns = std::min<int>(need_columns, s->columns);
        result |= SIZE_COLUMNS_RAISED;
    }
    // A request raised back to the present size changes nothing, but the caller still learns of it
    // from the bits.
    if (lines == s->lines && columns == s->columns) return result;
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        if ((b->flags & BOX_LAYOUT) == 0) continue;
        b->left = 0;
        b->right = static_cast<uint8_t>(columns - 1);
    }
    // Holds the old size next to the new one, so it must be filled before the fields are
    // overwritten.
    SizeNotice notice{s, s->lines, s->columns, lines, columns};
    // Marks the area while the viewport still describes what is on the display; the caller places
    // the viewport anew afterwards.
    if (!viewport_presentation()) mark_displayed(s);
    s->lines = static_cast<uint8_t>(lines);
    s->columns = static_cast<uint8_t>(columns);
    if (viewport_presentation()) {
        viewport_control(XI_SIZE_CHANGED, 0, &notice);
    } else {
        s->flags |= SCR_REDRAW;
    }
    return result;
}

}  // namespace

void scr_size_addins_clear(ScreenRecord* s) {
    if (s == nullptr) return;
    // The attribute is removed from the screen first and the driver told afterwards, one code at a
    // time.
    for (const int code : kAddinAttributes) {
        addin_attr_set(&s->header, code, 0, nullptr);
        viewport_control(XI_ADDIN_CLEARED, code, s);
    }
}

int scr_size_set(ScreenRecord* s, int lines, int columns) {
    // A size out of range gives -1, and so does a null screen; nothing has been touched by then.
    if (s == nullptr || lines < 1 || lines > kViewportMaxSize || columns < 1 || columns > kViewportMaxSize) return -1;
    char function[EDIT_ITEM_MAX + 1] = "";
    // In edit mode the name stays empty, so the screen's resize function is not run and the size
    // alone changes.
    if ((s->flags & SCR_EDIT_MODE) == 0) edit_text(s->header.ext, ATTR_CODE_RESIZE_FNC, function, sizeof function);
    const bool has_function = function[0] != '\0';
    // Under a driver a screen with a resize function goes on even at an unchanged size, so that
    // the function still runs.
    if (lines == s->lines && columns == s->columns && (!viewport_presentation() || !has_function)) return 0;
    auto app_manager = scr_window_hooks().app_manager;
    // The request points at the local sizes, so the application manager can alter them as well as
    // refuse. That is why they are clamped once more after the call.
    SizeRequest request{s, &lines, &columns};
    if (app_manager != nullptr && app_manager(APP_OP_SIZE, 0, &request) != 0) return SIZE_REFUSED;
    lines = std::clamp(lines, 1, kViewportMaxSize);
    columns = std::clamp(columns, 1, kViewportMaxSize);

    // The old size and place are taken before the first size_apply, which overwrites the size, and
    // before the resize function, which may move the viewport.
    const int old_lines = s->lines;
    const int old_columns = s->columns;
    const int first_line = scr_has_viewport(s) ? s->view_first_line : 0;
    const int first_column = scr_has_viewport(s) ? s->view_first_column : 0;
    const int display_line = scr_has_viewport(s) ? first_line + s->line_offset : 0;
    const int display_column = scr_has_viewport(s) ? first_column + s->column_offset : 0;
    int result = 0;
    if (has_function) {
        char argument[EDIT_ITEM_MAX + 64];
        // Going from 24 by 80 to 30 by 60 passes the name followed by "24 80 30 60". The buffer is
        // larger than the longest name so that the numbers fit.
        std::snprintf(argument, sizeof argument, "%s %d %d %d %d", function, old_lines, old_columns, lines, columns);
        if (viewport_presentation()) scr_size_addins_clear(s);
        // The screen first takes the larger of old and new in each direction, here 30 by 80, so
        // the function can rearrange the contents with both extents available. The second
        // size_apply then shrinks it to 30 by 60 as far as the contents allow.
        result |= size_apply(s, std::max(old_lines, lines), std::max(old_columns, columns));
        const InstalledFunction* found = inst_list_search(IK_CONTROL_FUNCS, function);
        // A name that is not installed is passed over and the resize still goes through.
        if (found != nullptr && found->function != nullptr) {
            WindowStack& ws = scr_window_stack();
            ScreenRecord* saved = ws.current;
            // The function is called with the resized screen as the current one, so calls that act
            // on the current screen reach it. The previous one is put back right after.
            ws.current = s;
            ufn_as<int (*)(char*)>(found->function)(argument);
            ws.current = saved;
        }
    }
    result |= size_apply(s, lines, columns);
    const int border = bordered(s) ? 1 : 0;
    // The viewport is asked for at the full new size, at its old display position and first cell.
    // The border is added because viewport_place takes it off again.
    scr_viewport_set(s, display_line, display_column, s->lines, s->columns, first_line + border, first_column + border);
    // The second call reports completion, and its answer is not used. The request still holds the
    // sizes asked for, which can be smaller than those the contents forced.
    if (app_manager != nullptr) app_manager(APP_OP_SIZE, 1, &request);
    return result;
}

int scr_size_set_current(int lines, int columns) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return 0;
    // Under a driver an unchanged size is passed on, since scr_size_set decides there whether a
    // resize function has to run.
    if (lines == s->lines && columns == s->columns && !viewport_presentation()) return 0;
    return scr_size_set(s, lines, columns);
}

bool fld_has_presentation_bits(FieldRecord* widget) {
    if (widget == nullptr) return false;
    // Either of the two neighbouring flags is enough, and a null widget has neither.
    return addin_attr_flag(&widget->header, kPresentationFlagFirst) != 0 ||
           addin_attr_flag(&widget->header, kPresentationFlagFirst + 1) != 0;
}
