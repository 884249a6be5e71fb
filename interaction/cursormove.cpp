// Cursor movement between fields; see cursormove.h.
#include "interaction/cursormove.h"

#include <cstdlib>
#include <string>

#include "interaction/dirty.h"
#include "interaction/editmask.h"
#include "interaction/exitchain.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keyhandler.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/refresh.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/occprops.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "screens/winselect.h"
#include "sm_keys.h"

namespace {

// Application property: sm_n_gofield goes to occurrence 1 (scrolling the array).
constexpr int kPropGofieldScroll = 518;

// Null covers both a field without WIDGET_SHIFTING and one whose extension record is not found;
// callers take null as "there is no offset to change", so the flag and the record need not agree.
ShiftRecord* cursormove_shift_record(const FieldRecord* field) {
    if ((field->widget_flags & WIDGET_SHIFTING) == 0) return nullptr;
    return reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
}



// Both the scroll record and its store are needed. A field with only the record is handled like a
// fixed array: its occurrences are its elements, and a higher occurrence number is refused.
bool scrolls(const FieldRecord* field) { return field->scroll != nullptr && fld_has_scroll_store(field); }

// The column is inclusive: an element at column 10 with length 5 ends at 14. The overlap and
// window tests in this file compare with <= and >= for that reason.
int last_column_of(const ElementRecord* e) { return e->column + e->field->length - 1; }

// Stores a shifting field's new shift offset and tells the presentation layer
// and the shift indicators.
void shift_to(ElementRecord* e, ShiftRecord* shift, int offset) {
    // An unchanged offset ends here, so callers may pass the offset they want without testing it
    // first, and the hook and the repaints happen only on a real change.
    if (shift == nullptr || shift->offset == offset) return;
    shift->offset = static_cast<uint8_t>(offset);
    if (ControlHook hook = xi_control_hook()) hook(CTL_SHIFT_OFFSET, offset, e);
    FieldRecord* field = e->field;
    // The offset belongs to the field and not to one element, so a shift made while the cursor is
    // in one occurrence moves the text of all of them; each element has to be repainted.
    field->indicator_flags |= IND_SHIFT_MARKS;
    for (int k = 0; k < field->element_count; ++k) fld_elem_invalidate(&field->elements[k]);
}

// Marks for repainting the elements of other fields that overlap the field's.
// A field whose whole widget is to be repainted (its colours recomputed) is
// exempt: the repaint of its lines covers the places where it overlaps others.
void overlaps_mark(ScreenRecord* s, const FieldRecord* field) {
    if (field == nullptr || (s->flags & SCR_REDRAW) != 0 || (field->indicator_flags & IND_WHOLE_WIDGET) != 0) return;
    for (int k = 0; k < field->element_count; ++k) {
        const ElementRecord& mine = field->elements[k];
        const int first = mine.column;
        const int last = mine.column + field->length - 1;
        for (int n = 1; n <= s->element_count; ++n) {
            ElementRecord* other = s->elements[n - 1];
            if (other == nullptr || other->field == field || other->line != mine.line) continue;
            // Two closed ranges meet when each starts no later than the other ends. With this
            // field on columns 10 to 14, an element on 14 to 20 is marked and one starting at 15
            // is not.
            if (other->column <= last && last_column_of(other) >= first) fld_elem_invalidate(other);
        }
    }
}

// The movement flags of a key: its routing option bits and the menu bit.
int cursormove_key_flags(ScreenRecord* s, int key) {
    // A negative route has to become 0 before the mask is applied: -1 has all its bits set, so -1
    // & VF_ROUTE would turn on every routing option.
    int route = key_route_get(key);
    return (route < 0 ? 0 : route & VF_ROUTE) | (scr_menu_mode(s) ? NAV_MENU : 0);
}

// Field numbers count from 1 and list indexes from 0. Without a current element the result is -1,
// which makes a forward search start before the first field and switches off the no-wrap test in
// order_search.
int cursormove_current_index(const ScreenRecord* s) {
    return s->current_element != nullptr ? s->current_element->field_number - 1 : -1;
}

// Goes to an element index and occurrence that field navigation found: at the
// field's start, or at its end when at_end.
void go_found(int index, int occurrence, bool at_end) {
    // Occurrence 0 means the element at the index is itself the goal. A non-zero one names an
    // occurrence of its array, which sm_o_gofield may have to scroll into view first.
    if (occurrence != 0) sm_o_gofield(index + 1, occurrence);
    else sm_gofield(index + 1);
    // Both calls above put the cursor at the field's reset column, so the end position is set
    // afterwards, and on whatever element is current by then: after scrolling it need not be the
    // one at index.
    ScreenRecord* s = scr_current();
    if (at_end && s != nullptr && s->current_element != nullptr)
        nav_element_at_column(s->current_element, fld_last_input_column(s->current_element));
}

// Field-order search of the arrows (OK_TAB and its relatives). Without
// IN_WRAP a field found by wrapping round the list is refused.
int order_search(int direction, int flags, bool test, bool at_end_when_backward) {
    // The screen is used without a null test, here and in the two window searches; the callers
    // test it before they start a search.
    ScreenRecord* s = scr_current();
    const int start = cursormove_current_index(s);
    int occurrence = s->current_element != nullptr ? fld_elem_occurrence(s->current_element) : 0;
    const int index = nav_next_field(start, &occurrence, flags, direction);
    if (index < 0) return -1;
    // Going forward from index 4, a result of 4 or less means the search passed the end of the
    // list; going backward, a result of 4 or more does. With no current element start is -1 and
    // nothing is refused.
    if (opt_get(IN_WRAP) == OK_NOWRAP && start >= 0 &&
        ((direction > 0 && index <= start) || (direction < 0 && index >= start)))
        return -1;
    if (!test) go_found(index, occurrence, direction < 0 && at_end_when_backward);
    return 0;
}

bool order_option(int option) {
    return option == OK_TABNXT || option == OK_SKIPTBNXT || option == OK_RESTRICT || option == OK_TAB ||
           option == OK_SKIPTB;
}

// OK_TABNXT and OK_SKIPTBNXT keep the caller's flags; the remaining order options add
// NAV_NO_ATTRIBUTES.
int order_flags(int option, int flags) {
    return option == OK_TABNXT || option == OK_SKIPTBNXT ? flags : flags | NAV_NO_ATTRIBUTES;
}

// The vertical search in a column window (see nav_vertical_move).
int vertical_search(int direction, int flags, bool test) {
    // With test set, the search only reports whether there is a target and leaves the cursor
    // alone. nav_vertical_move calls it once that way and then again to move, so both runs must
    // use the same flags.
    ScreenRecord* s = scr_current();
    ElementRecord* e = s->current_element;
    const int option = opt_get(IN_VARROW);
    if (order_option(option)) return order_search(direction, order_flags(option, flags), test, true);
    if (e == nullptr || s->element_count <= 0) return -1;

    const int cursor_line = s->cursor_line;
    const int cursor_column = s->cursor_column;
    // The window is the range of columns a candidate must touch. It starts as the full screen
    // width; OK_COLM narrows it to the cursor's column and OK_SWATH to the columns of the current
    // element.
    int window_first = 0;
    int window_last = s->columns - 1;
    if (option == OK_COLM) {
        window_first = window_last = cursor_column;
    } else if (option == OK_SWATH) {
        window_first = e->column;
        window_last = last_column_of(e);
    }
    const bool wrap = opt_get(IN_WRAP) != OK_NOWRAP;
    const int start = e->field_number - 1;
    int kept = -1;
    long kept_lines = 0;
    long kept_columns = 0;
    // The walk follows the element list, not the screen lines. With wrapping it goes on from the
    // other end and stops on reaching the start again, so no element is looked at twice.
    for (int i = start + direction;; i += direction) {
        if (i < 0 || i >= s->element_count) {
            if (!wrap) break;
            i = i < 0 ? s->element_count - 1 : 0;
        }
        if (i == start) break;
        ElementRecord* c = s->elements[i];
        if (c == nullptr || c->line == cursor_line) continue;
        if (c->column > window_last || last_column_of(c) < window_first) continue;
        if (nav_can_enter(i, 0, flags) != 1) continue;
        long lines = static_cast<long>(direction) * (c->line - cursor_line);
        if (lines < 0) lines += s->lines;
        long columns = cursor_column < c->column        ? c->column - cursor_column
                       : cursor_column > last_column_of(c) ? cursor_column - last_column_of(c)
                                                          : 0;
        if (kept < 0) {
            kept = i;
            kept_lines = lines;
            kept_columns = columns;
            continue;
        }
        if (option == OK_NXTFLD) {
            const bool nearer = lines < kept_lines && columns < kept_columns;
            // A line weighs more than a column, but neither distance may grow. With 2 lines and 10
            // columns kept (100 + 400 = 500), 1 line and 10 columns (25 + 400 = 425) replaces it;
            // 1 line and 11 columns does not.
            const bool weighed = lines <= kept_lines && columns <= kept_columns &&
                                 25 * lines * lines + 4 * columns * columns <
                                     25 * kept_lines * kept_lines + 4 * kept_columns * kept_columns;
            if (nearer || weighed) {
                kept = i;
                kept_lines = lines;
                kept_columns = columns;
            }
        } else {
            // The first candidate accepted fixes the line. The search ends at the first one with
            // another line distance, which relies on elements of a line standing together in the
            // list; within the line the nearest column wins and a tie keeps the earlier one.
            if (lines != kept_lines) break;
            if (columns < kept_columns) {
                kept = i;
                kept_columns = columns;
            }
        }
    }
    if (kept < 0) return -1;
    if (test) return 0;
    ElementRecord* chosen = s->elements[kept];
    // The cursor keeps its screen column where the target allows it and otherwise takes the
    // nearest end. From column 30 into an element on columns 10 to 19 it lands on 19, passed on as
    // the element's column 9.
    int column = cursor_column;
    if (column < chosen->column) column = chosen->column;
    if (column > last_column_of(chosen)) column = last_column_of(chosen);
    nav_element_at_column(chosen, column - chosen->column);
    sm_mnutogl((chosen->input & INPUT_MENU) != 0 ? IN_MENU : IN_DATA);
    return 0;
}

// The horizontal search in a line window (see nav_horizontal_move).
int horizontal_search(int direction, int flags, bool test) {
    ScreenRecord* s = scr_current();
    ElementRecord* e = s->current_element;
    const int option = opt_get(IN_HARROW);
    // OK_FREE gets this far only in menu mode or when the move began that way: outside it,
    // nav_horizontal_move sends the option to free_move_to instead.
    if (order_option(option) || option == OK_FREE)
        return order_search(direction, option == OK_FREE ? flags | NAV_NO_ATTRIBUTES : order_flags(option, flags),
                            test, true);
    if (e == nullptr || s->element_count <= 0) return -1;

    const bool one_line = option == OK_COLM || option == OK_SWATH;
    const int cursor_line = s->cursor_line;
    // Distances are measured from the edge of the current element that faces the direction of
    // movement, not from the cursor, so the place of the cursor inside the element does not affect
    // which field is chosen.
    const int reference = direction > 0 ? last_column_of(e) : e->column;
    const bool wrap = opt_get(IN_WRAP) != OK_NOWRAP;
    const int start = e->field_number - 1;
    int kept = -1;
    long kept_lines = 0;
    long kept_columns = 0;
    for (int step = 1; step < s->element_count; ++step) {
        // The second modulo is needed because % keeps the sign of a negative number in C++. With 5
        // elements, start 0 and direction -1, the first step gives (-1 + 5) % 5 = 4, the last
        // element.
        int i = ((start + direction * step) % s->element_count + s->element_count) % s->element_count;
        ElementRecord* c = s->elements[i];
        // Other elements of the same field are passed over, so this search always leaves an array
        // and never goes to another of its occurrences.
        if (c == nullptr || c->field == e->field) continue;
        if (one_line && c->line != cursor_line) continue;
        if (nav_can_enter(i, 0, flags) != 1) continue;
        long columns;
        // An element lying above or below the reference column counts as one column away; measured
        // like the others it could come out as zero or negative and be taken for a wrapped one.
        if (c->column <= reference && reference <= last_column_of(c)) {
            columns = 1;
        } else {
            columns = direction > 0 ? c->column - reference : reference - last_column_of(c);
            if (columns <= 0) {
                if (!wrap) continue;
                // Wrapping counts on round the screen width. With 80 columns, moving right from
                // reference column 70 to an element at column 5 gives -65, which becomes 15.
                columns += s->columns;
            }
        }
        long lines = std::labs(static_cast<long>(c->line) - cursor_line);
        if (kept < 0) {
            kept = i;
            kept_lines = lines;
            kept_columns = columns;
            continue;
        }
        // A candidate that gains on neither axis is dropped here. The choice below relies on this:
        // an equal column distance wins there only because the line distance is then known to be
        // smaller.
        if (!(columns < kept_columns || lines < kept_lines)) continue;
        bool better;
        if (option == OK_NXTFLD) {
            better = (columns < kept_columns && lines < kept_lines) ||
                     25 * lines * lines + 4 * columns * columns <
                         25 * kept_lines * kept_lines + 4 * kept_columns * kept_columns;
        } else {
            // Columns decide first and lines break the tie. With 5 columns and 2 lines kept, 5
            // columns and 1 line replaces it, while 6 columns and 0 lines does not.
            better = columns <= kept_columns;
        }
        if (better) {
            kept = i;
            kept_lines = lines;
            kept_columns = columns;
        }
    }
    if (kept < 0) return -1;
    if (test) return 0;
    ElementRecord* chosen = s->elements[kept];
    // This aims at the screen column just past the reference. From reference 19 going right, an
    // element on columns 15 to 30 is entered at its column 5; one starting at 25 gives -5 and is
    // entered at 0. Going left, a miss enters at the last column.
    int column = reference + direction - chosen->column;
    if (column < 0 || column >= chosen->field->length) column = direction < 0 ? chosen->field->length - 1 : 0;
    nav_element_at_column(chosen, column);
    return 0;
}

// Free movement to a screen position: the cursor goes there; when a group is
// entered and the position holds a field, the exit chain toward that field
// runs first and may keep the cursor where it was.
int free_move_to(int row, int column) {
    ScreenRecord* s = scr_current();
    // Without an entered group no exit processing is due, and the cursor simply goes to the
    // position.
    if (inp_entered(s).group == 0) return nav_cursor_to_position(row, column) < 0 ? -1 : 0;
    const int old_row = s->cursor_line;
    const int old_column = s->cursor_column;
    // The move is made once as a trial, because that is how the field at the position is found.
    // The old element, line and column are kept so that it can be undone before the exit chain
    // runs.
    ElementRecord* old = s->current_element;
    if (nav_cursor_to_position(row, column) < 0) return -1;
    ElementRecord* target = s->current_element;
    // An empty position needs no exit chain, so the trial move stands as the real one.
    if (target == nullptr) return 0;
    // The exit chain must see the old field as current. The line and column are restored after
    // this call, since making an element current recalculates them from the field's own cursor
    // column.
    nav_current_field_set(s, old);
    s->cursor_line = static_cast<uint8_t>(old_row);
    s->cursor_column = static_cast<uint8_t>(old_column);
    // A non-zero result keeps the cursor in the old field. The key still counts as handled, hence
    // 0 and not -1.
    if (inp_exit_to(K_ARROW, 0, target, opt_get(IN_VALID) != 0) != 0) return 0;
    // The exit chain may have changed the current screen; row and column were meant for the old
    // one and must not be applied to another.
    if (scr_current() != s) return 0;
    nav_cursor_to_position(row, column);
    return 0;
}

// The next enterable occurrence of a scrolling array in a direction from the
// current one, scrolled into view; a circular array continues once from the
// other end. The element's field number, or -1.
int array_next_occurrence(ElementRecord* e, int direction, int flags) {
    FieldRecord* field = e->field;
    const int count = scrl_occurrence_count(field->scroll);
    const int start = fld_elem_occurrence(e);
    const int index = field->elements[0].field_number - 1;
    // VF_OFFSCREEN goes with the test because the occurrence need not be showing. An occurrence
    // that cannot be entered and one that cannot be scrolled to both give -1, and the search goes
    // on to the next.
    auto try_occurrence = [&](int k) {
        if (nav_can_enter(index, k, flags | VF_OFFSCREEN) != 1) return -1;
        return scrl_goto_occurrence(field->scroll, k);
    };
    for (int k = start + direction; k >= 1 && k <= count; k += direction) {
        int n = try_occurrence(k);
        if (n > 0) return n;
    }
    if (scrl_is_circular(field->scroll)) {
        // The second pass covers what the first left out and stops short of the start. With 10
        // occurrences, moving down from 8 tries 9 and 10, then 1 to 7.
        for (int k = direction > 0 ? 1 : count; k != start && k >= 1 && k <= count; k += direction) {
            int n = try_occurrence(k);
            if (n > 0) return n;
        }
    }
    return -1;
}

// Vertical movement inside the current field (scrolling arrays and selection
// extension): 0 moved, -1 nothing found.
int vertical_within(ElementRecord* e, int direction, int flags) {
    ScreenRecord* s = scr_current();
    FieldRecord* field = e->field;
    const int column = fld_cursor_column(field);
    // The elements on display are tried before any scrolling, so the array scrolls only when no
    // enterable element is left in that direction. fld_elem_index counts from 1, hence the - 1.
    for (int k = fld_elem_index(e) - 1 + direction; k >= 0 && k < field->element_count; k += direction) {
        ElementRecord* c = &field->elements[k];
        if (nav_can_enter(c->field_number - 1, 0, flags) == 1) {
            nav_element_at_column(c, column);
            return 0;
        }
    }
    if (!scrolls(field)) return -1;
    const int n = array_next_occurrence(e, direction, flags);
    // Scrolling may end with another screen current. The number then means nothing for this one,
    // so the move is reported as not made.
    if (n <= 0 || scr_current() != s) return -1;
    // The element is looked up from the number returned by the scroll, since e may show a
    // different occurrence by now. The column was read before scrolling so that the cursor stays
    // in the same column.
    if (ElementRecord* shown = scr_element_of(s, n)) nav_element_at_column(shown, column);
    return 0;
}

// Widget types whose text the horizontal arrows move through.
bool text_widget(const ScreenRecord* s, const FieldRecord* field) {
    switch (field->widget_type) {
        // A WT_TEXT field counts as text only outside menu mode and with no group current; the
        // other types listed here do so in either case.
        case WT_TEXT: return !scr_menu_mode(s) && s->current_group == 0;
        case 2:
        case 3:
        case WT_COMBO_BOX:
        case WT_TAB_CARD:
        case 21: return true;
        default: return false;
    }
}

// The next cursor position inside the text of the current element in a
// direction, or -1 when the field ends first.
int text_position(ElementRecord* e, int direction) {
    FieldRecord* field = e->field;
    // Positions here are data columns, which include the shift offset, so the search also covers
    // text that is shifted out of view.
    const int end = fld_display_length(field);
    const int from = fld_cursor_data_column(field);
    const char* text = e->text;
    auto blank = [&](int p) { return text == nullptr || text[p] == ' '; };
    if (elem_word_wrapped(e)) {
        // In word-wrapped text the cursor may go one place past the last non-blank character and
        // no further. With "abc" in 20 columns used is 3: right from 2 gives 3, right from 3 gives
        // -1, and left from 10 gives 3.
        int used = end;
        while (used > 0 && blank(used - 1)) --used;
        for (int p = from + direction; p >= 0 && p < end; p += direction)
            if (p <= used) return p;
        return -1;
    }
    const int option = opt_get(IN_HARROW);
    const bool skip = option == OK_SKIPTB || option == OK_SKIPTBNXT;
    // Blanks are skipped only when the cursor already stands on one, so moving right off a word
    // first stops on the blank after it; the next press jumps over the rest of the run.
    const bool from_blank = from >= 0 && from < end && blank(from);
    for (int p = from + direction; p >= 0 && p < end; p += direction) {
        if (mask_position_is_literal(e, p) != 0) continue;
        if (skip && from_blank && blank(p)) {
            while (p >= 0 && p < end && (blank(p) || mask_position_is_literal(e, p) != 0)) p += direction;
            // A run of blanks that reaches an end of the field stops at that end instead of giving
            // -1, so the cursor gets to the edge before a further arrow leaves the field.
            if (p >= end) return end - 1;
            if (p < 0) return 0;
        }
        return p;
    }
    return -1;
}

// Puts the cursor on a data position of the current element, shifting a
// shifting field by its increment until the position shows.
void text_position_go(ScreenRecord* s, ElementRecord* e, int position) {
    FieldRecord* field = e->field;
    ShiftRecord* shift = cursormove_shift_record(field);
    int offset = fld_shift_offset(field);
    if (shift != nullptr) {
        // This is the largest offset that still fills the field: 30 characters shown 10 at a time
        // give 20. A text no longer than the field gives 0 and never shifts.
        const int most = shift->length > field->length ? shift->length - field->length : 0;
        // An increment of 0 is taken as 1, because the two loops below would not end with a step
        // of 0. With length 30, width 10, increment 4 and offset 0, position 12 needs one step to
        // offset 4, which shows 4 to 13.
        const int step = shift->increment > 0 ? shift->increment : 1;
        while (position < offset) offset = offset - step < 0 ? 0 : offset - step;
        while (position >= offset + field->length && offset < most) offset = offset + step > most ? most : offset + step;
        // The offset is worked out completely before it is stored, so several steps cause a single
        // hook call and a single round of invalidation.
        shift_to(e, shift, offset);
    }
    // The field keeps its cursor column relative to what is displayed, so the offset is taken off
    // again: position 12 at offset 4 is column 8.
    fld_cursor_column_set(field, position - offset);
    s->flags |= SCR_CURSOR_MOVED;
    nav_cursor_sync(s);
}

}  // namespace

// ---- The current element ---------------------------------------------------------------

void crs_screen_cursor_update(ScreenRecord* screen) {
    // The screen cursor is recalculated only when a move or a redraw is pending. The arrow
    // functions call this first because they measure distances from cursor_line and cursor_column,
    // which could otherwise be out of date.
    if (screen == nullptr || (screen->flags & (SCR_CURSOR_MOVED | SCR_REDRAW)) == 0) return;
    screen->flags &= ~SCR_CURSOR_MOVED;
    nav_cursor_sync(screen);
}

void nav_cursor_sync(ScreenRecord* screen) {
    const ElementRecord* e = screen != nullptr ? screen->current_element : nullptr;
    // Without a current element the line and column are left as they are, which is what lets the
    // cursor rest on a place that holds no field.
    if (e == nullptr || (screen->flags & SCR_EDIT_MODE) != 0) return;
    int column = e->column + fld_cursor_column(e->field);
    if (gw_field_grid(e->field) != nullptr) {
        // A grid cell lies where the grid's horizontal position puts its column.
        gw_follow_cursor(const_cast<ElementRecord*>(e));
        column = gw_cell_column_to_screen(e, fld_cursor_column(e->field));
    }
    screen->cursor_line = e->line;
    // The column is stored in one byte, so larger values are held at 255; a plain cast would turn
    // 300 into 44.
    screen->cursor_column = static_cast<uint8_t>(column > 255 ? 255 : column);
}

void nav_current_field_set(ScreenRecord* screen, ElementRecord* element) {
    // Nothing happens when the element is already current, not even a cursor update. A caller that
    // moves the cursor within the same element must therefore set SCR_CURSOR_MOVED or call
    // nav_cursor_sync itself.
    if (screen == nullptr || screen->current_element == element) return;
    ElementRecord* old = screen->current_element;
    if (old != nullptr) {
        // The presentation layer shows contents selected on entry as a
        // selection, which goes with the focus.
        if (ControlHook hook = xi_control_hook(); hook != nullptr && inp_field_select_on_entry(old) != 0)
            hook(CTL_SELECTION_CLEAR, old->field_number, nullptr);
        overlaps_mark(screen, old->field);
    }
    if (element != nullptr) overlaps_mark(screen, element->field);
    screen->current_element = element;
    // Which element is current is part of how both look (a push button with the
    // focus takes the current form): their kept paint attributes are dropped.
    if (old != nullptr) dsp_element_invalidate(old);
    if (element != nullptr) dsp_element_invalidate(element);
    // The current group follows the element and is 0 without one. The arrow and backtab functions
    // read it from here, so it must never lag behind current_element.
    screen->current_group = element != nullptr ? static_cast<uint32_t>(grp_number_of(element)) : 0;
    if (element != nullptr) {
        if (tab_widget_card(element->field) != nullptr) tab_widget_show(&element->field->header);
    }
    // This comes last because the screen position is derived from current_element, which has to be
    // in place by then.
    screen->flags |= SCR_CURSOR_MOVED;
    nav_cursor_sync(screen);
}

int nav_cursor_to_position(int row, int column) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || row < 0 || column < 0 || row >= s->lines || column >= s->columns) return -1;
    const int found = nav_field_at_position(s, row, column);
    ElementRecord* e = found > 0 ? scr_element_of(s, found) : nullptr;
    // The field's cursor column is set before the element becomes current, because that call
    // derives the screen cursor from it.
    if (e != nullptr) fld_cursor_column_set(e->field, column - e->column);
    // A position without a field is no failure: the screen is left with no current element and the
    // result is 0. Only a position outside the screen gives -1.
    nav_current_field_set(s, e);
    s->cursor_line = static_cast<uint8_t>(row);
    s->cursor_column = static_cast<uint8_t>(column);
    s->flags |= SCR_CURSOR_MOVED;
    return 0;
}

void nav_cursor_column_reset(ElementRecord* element) {
    if (element == nullptr) return;
    FieldRecord* field = element->field;
    int column;
    switch (field->widget_type) {
        case WT_RADIO_BUTTON:
        case WT_CHECK_BOX: column = 1; break;
        case WT_HSCALE:
        case WT_VSCALE: column = 0; break;
        default: {
            ShiftRecord* shift = cursormove_shift_record(field);
            if ((element->protect & PROT_RTJUST) != 0) {
                // A right-justified field is shifted to the end of its text and the cursor put on
                // its last input column; any other field goes back to offset 0 and its first input
                // column.
                if (shift != nullptr)
                    shift_to(element, shift, shift->length > field->length ? shift->length - field->length : 0);
                column = fld_last_input_column(element);
            } else {
                if (shift != nullptr) shift_to(element, shift, 0);
                column = fld_first_input_column(element);
            }
        }
    }
    if (column != fld_cursor_column(field)) {
        // The flag goes to the screen that owns the field, which need not be the current one, and
        // only when the column really changes.
        if (ScreenRecord* s = field->header.owner) s->flags |= SCR_CURSOR_MOVED;
    }
    fld_cursor_column_set(field, column);
}

void nav_element_at_column(ElementRecord* element, int column) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || element == nullptr) return;
    FieldRecord* field = element->field;
    // The column counts within the displayed width, and out-of-range values are held at the ends.
    // The shift offset is not touched, so a caller wanting a data column must shift the field
    // first, as text_position_go does.
    if (column >= field->length) column = field->length - 1;
    if (column < 0) column = 0;
    ElementRecord* old = s->current_element;
    fld_cursor_column_set(field, column);
    nav_current_field_set(s, element);
    // These two lines are needed when the element was current already: nav_current_field_set then
    // returns at once and would leave the screen cursor at the old column.
    s->flags |= SCR_CURSOR_MOVED;
    nav_cursor_sync(s);
    if (old != nullptr) fld_elem_invalidate(old);
    fld_elem_invalidate(element);
}

// ---- Going to fields ------------------------------------------------------------------------

extern "C" int sm_gofield(int field_number) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || field_number < 1 || field_number > s->element_count) return -1;
    ElementRecord* e = s->elements[field_number - 1];
    if (e == nullptr) return -1;
    ElementRecord* old = s->current_element;
    // The column is reset even when the field is current already. nav_backtab relies on this:
    // going to the current field's own number returns the cursor to its start.
    nav_cursor_column_reset(e);
    nav_current_field_set(s, e);
    nav_cursor_sync(s);
    if (old != nullptr) fld_elem_invalidate(old);
    fld_elem_invalidate(e);
    return 0;
}

extern "C" int sm_o_gofield(int field_number, int occurrence) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || field_number < 1 || field_number > s->element_count) return -1;
    // Occurrence 0 means the given element itself, while 1 and up count from the start of its
    // array, whichever of the array's elements field_number names.
    if (occurrence == 0) return sm_gofield(field_number);
    ElementRecord* e = s->elements[field_number - 1];
    if (e == nullptr || occurrence < 0) return -1;
    FieldRecord* field = e->field;
    if (scrolls(field)) {
        // After scrolling, the occurrence sits in some element of the array, and the call returns
        // that element's field number. Anything not above 0 means the occurrence could not be
        // shown, and the cursor stays.
        const int shown = scrl_goto_occurrence(field->scroll, occurrence);
        return shown > 0 ? sm_gofield(shown) : -1;
    }
    if (occurrence > field->element_count) return -1;
    return sm_gofield(field->elements[occurrence - 1].field_number);
}

extern "C" int sm_i_gofield(const char* name, int occurrence) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || name == nullptr) return -1;
    // The option is 1 only while the name is resolved, and its previous value is put back before
    // the cursor moves.
    const int entext = opt_set_direct(ENTEXT_OPTION, 1);
    ItemRef ref;
    fld_ref_init(&ref);
    ItemRef* found = fld_ref_resolve(&ref, name, 0, 0, occurrence, REF_WHOLE);
    opt_set_direct(ENTEXT_OPTION, entext);
    int result = -1;
    // A name may resolve to an object on another screen. It is refused, because sm_gofield takes
    // its numbers as those of the current screen.
    if (found != nullptr && fld_ref_screen(&ref) == s) {
        const int kind = ref_kind(ref.kind);
        if (kind == REF_ELEMENT || kind == REF_SHOWN_OCC || kind == REF_STORED_OCC) {
            auto* e = static_cast<ElementRecord*>(ref.object);
            // Without an occurrence the resolved element is the goal. Otherwise the number of the
            // array's first element is passed with the resolved occurrence, so that a scrolling
            // array can bring it into view.
            result = occurrence == 0 ? sm_gofield(e->field_number)
                                     : sm_o_gofield(e->field->elements[0].field_number, ref.occurrence);
        } else if (kind == REF_GROUP) {
            // The field and occurrence of the group's item.
            const auto* group = static_cast<const GroupRecord*>(ref.object);
            int k = 0;
            const int number = grp_item_to_field(group->number, ref.occurrence, &k);
            if (number > 0) result = k == 0 ? sm_gofield(number) : sm_o_gofield(number, k);
        }
    }
    // The reference is released on failure too, which is why the branches above only set result
    // and do not return.
    fld_ref_free(&ref, 0);
    return result;
}

int nav_obj_gofield(int registry, int32_t id, int occurrence) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || occurrence < 0) return -1;
    const int entext = opt_set_direct(ENTEXT_OPTION, 1);
    int result = -1;
    ObjIdNode* node = pr_id_find(registry, id);
    if (node != nullptr && node->kind == OBJ_KIND_WIDGET && node->object != nullptr) {
        auto* field = static_cast<FieldRecord*>(node->object);
        // The id must belong to a field of the current screen that has at least one element; the
        // number of its first element stands for the whole array.
        if (field->header.owner == s && field->element_count > 0)
            result = sm_o_gofield(field->elements[0].field_number, occurrence);
    }
    opt_set_direct(ENTEXT_OPTION, entext);
    return result;
}

extern "C" int sm_n_gofield(const char* name) {
    return sm_i_gofield(name, pr_app_int_get(kPropGofieldScroll) != 0 ? 1 : 0);
}

// A number below 1 from the lookup needs no test here, because sm_gofield refuses it with -1.
extern "C" int sm_e_gofield(const char* name, int element) { return sm_gofield(sm_e_fldno(name, element)); }

extern "C" int sm_last(void) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    int occurrence = 0;
    // The search starts one past the last index, so that the last field itself is the first one
    // tried going backward.
    const int index = nav_next_field(s->element_count, &occurrence, 0, NAV_BACKWARD);
    if (index < 0) return -1;
    return occurrence != 0 ? sm_o_gofield(index + 1, occurrence) : sm_gofield(index + 1);
}

extern "C" int sm_home(void) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return 0;
    int occurrence = 0;
    const int index = nav_next_field(-1, &occurrence, scr_menu_mode(s) ? NAV_MENU : 0, NAV_FORWARD);
    if (index >= 0) {
        if (occurrence != 0) sm_o_gofield(index + 1, occurrence);
        else sm_gofield(index + 1);
        // The number is read back from the screen and not computed from index, since scrolling to
        // an occurrence may leave another element of the array current.
        s = scr_current();
        return s != nullptr && s->current_element != nullptr ? s->current_element->field_number : 0;
    }
    // With no field to enter, the cursor goes to the top left corner with no current element, and
    // 0 is returned, which is not a valid field number.
    nav_current_field_set(s, nullptr);
    s->cursor_line = 0;
    s->cursor_column = 0;
    s->flags |= SCR_CURSOR_MOVED;
    return 0;
}

// ---- Backtab ---------------------------------------------------------------------------------

int nav_key_flags(int key) { return cursormove_key_flags(scr_current(), key); }

// Tells whether backtab should return to the start of the current field instead of going to the
// previous one. That takes a cursor past the first input column or a shifted field; menu mode,
// groups, right-justified, tab-protected and button fields always leave.
bool nav_backtab_stays_inside(int flags) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->current_element == nullptr) return false;
    ElementRecord* e = s->current_element;
    const FieldRecord* field = e->field;
    if ((flags & NAV_MENU) != 0 || s->current_group != 0 || (e->protect & PROT_RTJUST) != 0) return false;
    if ((scr_fld_occ_protected(s, e->field_number, 0, PROT_TPROTECT) & PROT_TPROTECT) != 0) return false;
    if (field->widget_type == WT_RADIO_BUTTON || field->widget_type == WT_CHECK_BOX) return false;
    // With VF_WWRAP_1FIELD, a line of word-wrapped text after the first does not stop backtab at
    // its own start; the search for the previous field runs instead.
    if (elem_word_wrapped(e) && fld_elem_occurrence(e) != 1 && (flags & VF_WWRAP_1FIELD) != 0) return false;
    return fld_shift_offset(field) > 0 || fld_cursor_column(field) > fld_first_input_column(e);
}

int nav_backtab(int flags) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    int start;
    int occurrence = 0;
    if (ElementRecord* e = s->current_element; e != nullptr) {
        if (nav_backtab_stays_inside(flags)) return sm_gofield(e->field_number);
        start = e->field_number - 1;
        occurrence = fld_elem_occurrence(e);
    } else {
        const int at = nav_field_at_position(s, s->cursor_line, s->cursor_column);
        if (at > 0) return 0;
        // When no field covers the cursor, the lookup returns the bitwise complement of a list
        // index, and ~ turns it back: -4 becomes 3. The backward search starts from there.
        start = ~at;
    }
    const int index = nav_next_field(start, &occurrence, flags, NAV_BACKWARD);
    if (index < 0) return -1;
    return occurrence != 0 ? sm_o_gofield(index + 1, occurrence) : sm_gofield(index + 1);
}

extern "C" int sm_backtab(void) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    return nav_backtab(cursormove_key_flags(s, BACK));
}

// ---- Arrows ----------------------------------------------------------------------------------

int nav_vertical_move(int key, int flags) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    crs_screen_cursor_update(s);
    const bool menu = scr_menu_mode(s);
    const int option = opt_get(IN_VARROW);
    const int direction = key == DARR || key == EXTD ? 1 : -1;
    const bool extending = key == EXTD || key == EXTU;
    // OK_RESTRICT stops the arrows from leaving the field unless the screen is in menu mode or a
    // group is entered. The test comes before field exit, so a refused key has no side effects.
    if (option == OK_RESTRICT && !menu && inp_entered(s).group == 0) return -1;
    ElementRecord* e = s->current_element;
    const bool free = e == nullptr || (!menu && option == OK_FREE);
    if (e != nullptr && !(elem_word_wrapped(e) && opt_get(WW_COMPATIBLE) == 0)) {
        // A non-zero result means the exit has dealt with the key, so 0 is returned and no
        // movement follows. Word-wrapped text skips the exit here when WW_COMPATIBLE is 0.
        if (inp_field_exit(K_ARROW, opt_get(IN_VALID) != 0) != 0) return 0;
        // Field exit can change both the screen and its current element, so the two are read again
        // before use.
        s = scr_current();
        if (s == nullptr) return -1;
        e = s->current_element;
    }
    if (e != nullptr && (scrolls(e->field) || extending)) {
        if (vertical_within(e, direction, flags) == 0) return 0;
        // Extending a selection never leaves the field, so the search for other fields is closed
        // to EXTD and EXTU.
        if (extending) return -1;
    }
    if (!free) {
        if (vertical_search(direction, flags, true) < 0) return -1;
        return vertical_search(direction, flags, false);
    }
    int row = s->cursor_line + direction;
    if (row < 0 || row >= s->lines) {
        if (opt_get(IN_WRAP) == OK_NOWRAP) return -1;
        row = direction > 0 ? 0 : s->lines - 1;
    }
    return free_move_to(row, s->cursor_column);
}

int nav_horizontal_move(int key, int flags) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    crs_screen_cursor_update(s);
    const bool menu = scr_menu_mode(s);
    const int option = opt_get(IN_HARROW);
    const int direction = key == RARR ? 1 : -1;
    ElementRecord* e = s->current_element;
    const bool free = e == nullptr || (!menu && option == OK_FREE);
    if (e != nullptr) {
        FieldRecord* field = e->field;
        if (text_widget(s, field)) {
            // A tab-protected occurrence gets no movement through its text; the arrow goes
            // straight on to the next field.
            if ((scr_fld_occ_protected(s, e->field_number, 0, PROT_TPROTECT) & PROT_TPROTECT) == 0) {
                const int position = text_position(e, direction);
                if (position >= 0) {
                    // A move inside the text returns before any field exit, so validation runs
                    // only once the text offers no further position.
                    text_position_go(s, e, position);
                    return 0;
                }
            }
        } else if (cursormove_shift_record(field) != nullptr && fld_shift_by_key(e, key) != 0) {
            return 0;
        }
    }
    if (option == OK_RESTRICT && !menu && inp_entered(s).group == 0) return -1;
    if (!free) {
        // The target is looked for before the exit runs, so an arrow with nowhere to go does not
        // set off validation. The search is repeated after the exit, since the exit may have
        // changed what can be entered.
        const int found = horizontal_search(direction, flags, true);
        if (found < 0) return found;
    }
    if (e != nullptr && elem_word_wrapped(e) && opt_get(WW_COMPATIBLE) == 0) {
        FieldRecord* field = e->field;
        for (int k = fld_elem_index(e) - 1 + direction; k >= 0 && k < field->element_count; k += direction) {
            ElementRecord* c = &field->elements[k];
            if (nav_can_enter(c->field_number - 1, 0, flags) == 1) {
                // Lines of word-wrapped text are joined end to end: moving right enters the next
                // one at its first column, moving left enters the previous one at its last, and no
                // field exit takes place.
                nav_element_at_column(c, direction > 0 ? 0 : field->length - 1);
                return 0;
            }
        }
        if (scrolls(field)) {
            const int n = array_next_occurrence(e, direction, flags);
            if (n > 0) {
                if (ElementRecord* shown = scr_element_of(scr_current(), n))
                    nav_element_at_column(shown, direction > 0 ? 0 : field->length - 1);
                return 0;
            }
        }
    }
    if (inp_field_exit(K_ARROW, opt_get(IN_VALID) != 0) != 0) return 0;
    s = scr_current();
    if (s == nullptr) return -1;
    if (!free) return horizontal_search(direction, flags, false);
    int row = s->cursor_line;
    int column = s->cursor_column + direction;
    if (column < 0 || column >= s->columns) {
        if (opt_get(IN_WRAP) == OK_NOWRAP) return -1;
        column = direction > 0 ? 0 : s->columns - 1;
        row += direction;
        if (row >= s->lines) row = 0;
        if (row < 0) row = s->lines - 1;
    }
    return free_move_to(row, column);
}

int nav_list_move(int key) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->current_element == nullptr) return -1;
    ElementRecord* e = s->current_element;
    FieldRecord* field = e->field;
    const int count = fld_occurrence_count(e);
    if (count <= 0) return -1;
    const int current = fld_elem_occurrence(e);
    // A scrolling array moves by its scroll increment, any other field by its
    // number of elements.
    const int step = scrolls(field) && field->scroll->step > 0 ? field->scroll->step : field->element_count;
    int target;
    switch (key) {
        // Paging is held at the ends of the data: with 12 occurrences and a step of 5, paging down
        // from 10 goes to 12 and paging up from 3 goes to 1.
        case EXTPU: target = current - step < 1 ? 1 : current - step; break;
        case EXTPD: target = current + step <= count ? current + step : count; break;
        case EXTFB: target = 1; break;
        case EXTFE: target = count; break;
        default: return -1;
    }
    if (target == current) return -1;
    // The column is read before scrolling and applied to the element shown afterwards, so paging
    // keeps the cursor in its column.
    const int column = fld_cursor_column(field);
    ElementRecord* shown = nullptr;
    if (scrolls(field)) {
        const int n = scrl_goto_occurrence(field->scroll, target);
        shown = n > 0 ? scr_element_of(scr_current(), n) : nullptr;
    } else if (target >= 1 && target <= field->element_count) {
        shown = &field->elements[target - 1];
    }
    if (shown == nullptr) return -1;
    nav_element_at_column(shown, column);
    // The occurrence actually reached is checked, not the one asked for: if the cursor is still on
    // the same occurrence, the result is -1 as for no move.
    return fld_elem_occurrence(shown) == current ? -1 : 0;
}
