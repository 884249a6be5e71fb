// The exit chain, group exit, the window under a cell, click focus and
// shifting by key; see exitchain.h.
#include "interaction/exitchain.h"

#include <algorithm>

#include "interaction/cursormove.h"
#include "interaction/editmask.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/gridmouse.h"
#include "interaction/inputloop.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/occprops.h"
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
#include "sm_window.h"

namespace {


// The chain goes on after a step while the step succeeded, or while it only
// leaves: the screen is the same and more than the field is to be left. On
// the way to a target a refusal keeps the cursor, so the containers it stays
// in are not left, and a step that moved the cursor ends the chain too.
bool goes_on(int result, ScreenRecord* screen, int only_field, const ElementRecord* target) {
    // A target of null means everything is being left. With a target, only 0 or a result of 2 and
    // above can go on, and 2 and above must still pass the same-screen and only_field test below.
    if (result == 0) return true;
    if (target != nullptr && (result < 0 || result == 1)) return false;
    return scr_current() == screen && only_field == 0;
}

// The display rectangle of a window's visible part.
struct CellRect {
    // All four bounds are inclusive, so a window of one line has top equal to bottom.
    int top, left, bottom, right;
};

CellRect visible_rect(const ScreenRecord* s) {
    if (s->view_first_line == VIEWPORT_UNSET) return {0, 0, s->lines - 1, s->columns - 1};
    const int line = s->line_offset == VIEWPORT_UNSET ? 0 : s->line_offset;
    const int column = s->column_offset == VIEWPORT_UNSET ? 0 : s->column_offset;
    return {line + s->view_first_line, column + s->view_first_column, line + s->view_last_line,
            column + s->view_last_column};
}

bool contains(const ScreenRecord* s, int row, int column) {
    CellRect r = visible_rect(s);
    return row >= r.top && row <= r.bottom && column >= r.left && column <= r.right;
}

// Subtracting this from a display column gives a column of the screen's own data. The first viewed
// column is deliberately not part of it, because screen columns count from the screen's start and
// not from the visible part.
int window_column_origin(const ScreenRecord* s) {
    return s->view_first_line == VIEWPORT_UNSET || s->column_offset == VIEWPORT_UNSET ? 0 : s->column_offset;
}

}  // namespace

// ---- The exit chain ------------------------------------------------------------------------

int inp_exit_to(int context, int only_field, ElementRecord* target, int validate) {
    // Runs the exits from the innermost container outwards. Each step compares the container
    // entered with the one the target lies in, and runs only if they differ.
    ScreenRecord* s = scr_current();
    if (s == nullptr) return 0;
    if ((s->flags & SCR_EDIT_MODE) != 0) {
        InpEntered cleared = inp_entered(s);
        cleared.field = cleared.occurrence = cleared.group = cleared.grid_row = 0;
        cleared.grid = nullptr;
        cleared.card = nullptr;
        return 0;
    }
    // The cursor's containers were entered on the screen under a zoom: leave
    // the zoom first and take that screen's entry state, with a target in
    // the zoom standing for the element of the array it shows.
    const bool zoom_left = zoom_leave_if_moved() != 0;
    // Leaving the zoom can change the current screen, so the pointer is fetched again before its
    // entry state is used.
    s = scr_current();
    if (s == nullptr) return 0;
    if (zoom_left && target != nullptr) target = zoom_map_element(target);
    InpEntered entered = inp_entered(s);
    // The elements of a word-wrapped field hold one text, so moving between them does not leave
    // the field and no exit runs, unless WW_COMPATIBLE is 1. This early return must resume the
    // zoom too.
    if (target != nullptr && entered.field != 0 && elem_word_wrapped(target) && opt_get(WW_COMPATIBLE) != 1) {
        ElementRecord* in = scr_element_of(s, entered.field);
        if (in != nullptr && in->field == target->field) {
            if (zoom_left) zoom_resume();
            return 0;
        }
    }

    // With no field entered this returns 0, so the outer containers still get their exits.
    int result = inp_field_exit(context, validate);
    if (goes_on(result, s, only_field, target)) {
        InpTarget to = inp_target_of(s, target);
        // The grid is compared as well as the row number, since row 3 of one grid and row 3 of
        // another are different rows.
        if (entered.grid_row != 0 && (to.grid_row != entered.grid_row || to.grid != entered.grid)) {
            result = grid_row_exit(context, only_field);
        }
        // The screen is tested again here because goes_on accepts a result of 0 without looking at
        // it, and a successful exit may still have closed or covered the screen.
        if (goes_on(result, s, only_field, target) && scr_current() == s) {
                if (to.group != entered.group && entered.group != 0) result = grp_exit_pending_run(context, validate);
        }
        if (goes_on(result, s, only_field, target) && scr_current() == s) {
                if (entered.grid != nullptr && to.grid != entered.grid) result = grid_exit(context, validate);
        }
        if (goes_on(result, s, only_field, target) && scr_current() == s) {
                if (entered.card != nullptr && to.card != entered.card) {
                // The entered card is forgotten only once the hide chain has succeeded with the
                // screen still current; after a refusal it stays entered.
                result = tab_card_hide_chain(entered.card, to.card, context);
                if (result == 0 && scr_current() == s) inp_entered(s).card = nullptr;
            }
        }
    }
    // The result is that of the last step that ran; a container that is not left keeps the result
    // before it.
    if (zoom_left) zoom_resume();
    return result;
}

int grp_exit_pending_run(int key, int validate) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return 0;
    const int group = inp_entered(s).group;
    if (group == 0) return 0;
    int result = 0;
    // A negative validation result skips the group's exit; otherwise the exit's own result
    // replaces it.
    if (validate != 0) result = grp_validate(group, key);
    if (result >= 0) result = grp_exit(key);
    // Only -2 leaves the group entered, so that its exit is still pending. The current screen is
    // fetched again because the calls above may have changed it.
    if (result != -2) {
        if (ScreenRecord* now = scr_current()) inp_entered(now).group = 0;
    }
    return result;
}

// ---- Windows and clicks --------------------------------------------------------------------

ScreenRecord* scr_window_at_cell(int row, int column) {
    WindowStack& ws = scr_window_stack();
    for (ScreenRecord* s = ws.top; s != nullptr; s = s->below) {
        if (contains(s, row, column)) return s;
        // The menu bar window is tested right after the window recorded as above it, so that
        // window wins where both cover the cell.
        ScreenRecord* bar = ws.menu_bar_window;
        if (bar != nullptr && bar != s && bar->above == s && contains(bar, row, column)) return bar;
    }
    return nullptr;
}

ScreenRecord* scr_window_border_at_cell(int row, int column) {
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) {
        // The inside of a higher window hides any border beneath it, so the search ends with null.
        if (contains(s, row, column)) return nullptr;
        if ((s->border_flags & SCR_BORDER) == 0) continue;
        const CellRect r = visible_rect(s);
        // The inside was ruled out above, so the rectangle grown by one cell matches the border
        // alone: for rows 5 to 10, the border rows are 4 and 11.
        if (row >= r.top - 1 && row <= r.bottom + 1 && column >= r.left - 1 && column <= r.right + 1) return s;
    }
    return nullptr;
}

void mouse_focus_apply() {
    MouseClickState& click = mouse_click_state();
    ScreenRecord* clicked = click.window;
    if (clicked == nullptr) return;
    WindowStack& ws = scr_window_stack();

    int submenus = 0;
    bool passed_sibling = false;
    bool ended_at_other = false;
    ScreenRecord* reached = nullptr;
    // Walks down from the current window to the clicked one, noting what lies between. A window
    // that is neither submenu nor sibling ends the walk, and then nothing is closed or selected.
    for (ScreenRecord* s = ws.current; s != nullptr; s = s->below) {
        if (s == clicked) {
            reached = s;
            break;
        }
        if ((s->flags & SCR_SUBMENU) != 0) {
            ++submenus;
        } else if ((s->flags & SCR_SIBLING) != 0) {
            passed_sibling = true;
        } else {
            ended_at_other = true;
            break;
        }
    }
    if (passed_sibling && !ended_at_other) {
        sm_submenu_close();
        scr_window_select(clicked);
    } else if (reached != nullptr && submenus > 0 && !passed_sibling) {
        const int entered = inp_entered(clicked).field;
        const bool on_entered = click.element != nullptr && entered != 0 && click.element->field_number == entered;
        // With two submenus open above the clicked window, a click on the item the cursor had
        // entered closes one, and a click elsewhere closes both.
        int to_close = on_entered ? submenus - 1 : submenus;
        for (; to_close > 0; --to_close) sm_close_window();
        if (on_entered) {
            // The submenu of the clicked item stays open and takes the cursor
            // at its first item.
            int occurrence = 0;
            const int index = nav_next_field(-1, &occurrence, NAV_MENU, NAV_FORWARD);
            // Navigation works with indexes from 0, field numbers start at 1.
            if (index >= 0) sm_gofield(index + 1);
            click.click_flag = 1;
        } else if (click.element == nullptr) {
            click.click_flag = 1;
        }
    }

    ScreenRecord* s = scr_current();
    ElementRecord* e = click.element;
    // Without the clicked window in front by now, or without an element under the click, the
    // cursor stays put.
    if (s != clicked || e == nullptr) return;
    const int index = e->field_number - 1;
    // Being enterable either as an ordinary field or as a menu item is enough.
    if (nav_can_enter(index, 0, 0) != 1 && nav_can_enter(index, 0, NAV_MENU) != 1) return;
    // In a grid the clicked cell tells which character it shows; elsewhere
    // the distance from the element's first column does.
    const int column = click.column - window_column_origin(s);
    // With a column origin of 10, an element at column 5 and a click at display column 18, the
    // screen column is 8 and the offset 3. A field shifted by 4 then makes it 7.
    int offset = column - e->column;
    if (grid_of_element(e) != nullptr) offset = std::max(grid_occurrence_at(e, column), 0);
    offset += fld_shift_offset(e->field);
    sm_off_gofield(e->field_number, offset);
}

// ---- Shifting by key --------------------------------------------------------------------

int fld_shift_by_key(ElementRecord* element, int key) {
    if (element == nullptr) return 0;
    FieldRecord* field = element->field;
    if ((field->widget_flags & WIDGET_SHIFTING) == 0) return 0;
    auto* shift = reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
    if (shift == nullptr || shift->increment == 0) return 0;
    // The largest offset still fills the field's width with data: 30 characters in a field of 10
    // allow at most 20.
    const int most = shift->length > field->length ? shift->length - field->length : 0;
    const int before = shift->offset;
    int offset = before;
    switch (key) {
        case LSHF:
        // The last step is cut short at the limit: offset 18 with increment 5 and a limit of 20
        // becomes 20. The other direction stops at 0 in the same way.
        case RARR: offset = offset + shift->increment > most ? most : offset + shift->increment; break;
        case RSHF:
        case LARR: offset = offset - shift->increment < 0 ? 0 : offset - shift->increment; break;
        default: return 0;
    }
    // At the limit nothing shifts, and 0 tells the caller that the key had no effect here.
    if (offset == before) return 0;
    shift->offset = static_cast<uint8_t>(offset);
    if (ControlHook hook = xi_control_hook()) hook(CTL_SHIFT_OFFSET, offset, element);
    field->indicator_flags |= IND_SHIFT_MARKS;
    // The offset belongs to the field, so each of its elements has to be redrawn, not just the one
    // the key was pressed in.
    for (int k = 0; k < field->element_count; ++k) fld_elem_invalidate(&field->elements[k]);
    if (key == LSHF || key == RSHF) return 1;

    ScreenRecord* s = field->header.owner;
    const int occurrence = fld_elem_occurrence(element);
    if (s != nullptr && (scr_fld_occ_protected(s, element->field_number, occurrence, PROT_EPROTECT) & PROT_EPROTECT) == 0) {
        const int direction = key == RARR ? 1 : -1;
        // Subtracting the shift keeps the cursor on its character, and direction then moves it one
        // further. At column 9, a shift from 0 to 5 by RARR gives 9 - 5 + 1 = 5, which is data
        // column 10, the one after data column 9.
        int column = fld_cursor_column(field) - (offset - before) + direction;
        if (column >= field->length) column = field->length - 1;
        if (column < 0) column = 0;
        int probe = column;
        // Literal positions are passed over in the direction of travel. The test takes a data
        // column, hence the added offset.
        while (probe >= 0 && probe < field->length && mask_position_is_literal(element, probe + offset) != 0)
            probe += direction;
        // If no stopping position is found within the window, the clamped column is kept.
        if (probe >= 0 && probe < field->length) column = probe;
        fld_cursor_column_set(field, column);
        s->flags |= SCR_CURSOR_MOVED;
        // The cursor is synchronised only when the shifted element is the screen's current one.
        if (s->current_element == element) nav_cursor_sync(s);
    }
    return 1;
}

int fld_shift_current_by_key(int key) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->current_element == nullptr) return 0;
    return fld_shift_by_key(s->current_element, key);
}
