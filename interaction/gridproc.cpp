// Grid entry, exit, row and validation processing; see grid.h.
//
// The functions a grid names in its attribute list run as installed grid
// functions (kind 29) with the words {field number, 0, row, flags}; a name no
// list holds runs as a Zel procedure. Each step tells, in this order and each
// only when installed: the debugger hook (event 12 with the step: 0 entry, 1
// exit, 2 row entry, 3 row exit, 4 validation, 5 math edit), the grid hook
// (the add-on event hook with its grid operations) and, before a row-entry
// function, the change hook.
#include <cstring>

#include "interaction/fieldexit.h"
#include "interaction/grid.h"
#include "props/attrlist.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "zel/calc.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"

namespace {

constexpr int kStepEntry = 0;
constexpr int kStepExit = 1;
constexpr int kStepRowEntry = 2;
constexpr int kStepRowExit = 3;
constexpr int kStepValidate = 4;
constexpr int kStepMathEdit = 5;
constexpr int kAttrRowEntry = 94;
constexpr int kAttrRowExit = 95;
// Compared with the whole flags word in grid_validate, not tested as a bit: 3 with any further bit
// set counts as a single-row validation.
constexpr int kWholeGrid = 3;
constexpr size_t kNameSize = 256;

// Head of the chain of grid functions now running, innermost first; null when none runs. The
// entries live on the stack of grid_fn_call, so a pointer from grid_fn_args is good only until
// that function returns.
GridFnArgs* g_args = nullptr;

void debug_note(GridRecord* grid, int step, int row) {
    if (auto hook = scr_window_hooks().debugger; hook != nullptr) {
        const DbgValueEvent event{grid->grid, row};
        hook(DBG_EV_GRID, step, &event);
    }
}

// Without a hook the answer is 0, which the callers read as no objection.
int event_note(int op, GridRecord* grid, ElementRecord* element, int row, int flags) {
    auto hook = scr_window_hooks().addon_event;
    return hook != nullptr ? hook(op, grid->grid, element, row, flags) : 0;
}

// Null when the grid has no columns or its first column has no elements; callers must allow for
// both.
ElementRecord* gridproc_first_element(const GridRecord* grid) {
    if (grid->column_count == 0) return nullptr;
    FieldRecord* field = grid->columns[0].field;
    return field->elements != nullptr ? &field->elements[0] : nullptr;
}

// 0 stands for a grid without a first element.
int gridproc_first_field_number(const GridRecord* grid) {
    const ElementRecord* e = gridproc_first_element(grid);
    return e != nullptr ? e->field_number : 0;
}

bool gridproc_has_attribute(const GridRecord* grid, int code) {
    return edit_find(grid->grid->header.ext, code) != nullptr;
}

// The cell the cursor is in, for telling whether a function moved it.
struct CellNote {
    // The pointers serve for comparison only and are not followed, because the function that ran
    // in between may have closed the screen.
    ScreenRecord* screen;
    GridRecord* grid;
    int row;
};

// With row_switch 0 the row stays 0 in each note, so a move to another row of the same grid does
// not count as a move.
CellNote cell_note(int row_switch) {
    CellNote note{scr_current(), nullptr, 0};
    note.grid = grid_current_cell(&note.row, row_switch);
    return note;
}

bool same_cell(const CellNote& a, const CellNote& b) {
    return a.screen == b.screen && a.grid == b.grid && a.row == b.row;
}

}  // namespace

const GridFnArgs* grid_fn_args() { return g_args; }

GridRecord* grid_of_element(const ElementRecord* element) {
    return element != nullptr ? gw_field_grid(element->field) : nullptr;
}

bool grid_row_pending(const ElementRecord* element) {
    const GridRecord* grid = grid_of_element(element);
    return grid != nullptr && grid->validation_guard != 0;
}

// Compares the column's field, not the element, so the answer is the same for each row of that
// column.
bool grid_is_last_column(const ElementRecord* element) {
    const GridRecord* grid = grid_of_element(element);
    return grid != nullptr && grid->column_count > 0 && grid->columns[grid->column_count - 1].field == element->field;
}

// Hands out the guard itself, so a caller can set it and hold back grid_validate, which then
// returns 0 without running anything.
int32_t* grid_validation_guard(const FieldRecord* widget) {
    GridRecord* grid = gw_field_grid(widget);
    return grid != nullptr ? &grid->validation_guard : nullptr;
}

// The row is 1-based and reported only inside a grid with row_switch set: the element at index 2
// of its field gives row 3. In the other cases *row is 0.
GridRecord* grid_current_cell(int* row, int row_switch) {
    if (row != nullptr) *row = 0;
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->current_element == nullptr) return nullptr;
    ElementRecord* e = s->current_element;
    GridRecord* grid = gw_field_grid(e->field);
    if (grid != nullptr && row_switch != 0 && row != nullptr) *row = static_cast<int>(e - e->field->elements) + 1;
    return grid;
}

// Runs the function named by attribute `code` and tells two things apart in its answer: whether
// the function returned 0, and whether the cursor's cell changed while it ran. A missing or empty
// name counts as success.
int grid_fn_call(GridRecord* grid, int code, int field_number, int row, int flags, int row_switch) {
    if (grid == nullptr) return GRID_FN_OK;
    const CellNote before = cell_note(row_switch);
    char name[kNameSize];
    if (edit_text(grid->grid->header.ext, code, name, sizeof name) <= 0) return GRID_FN_OK;
    InstalledFunction* found = ufn_lookup(IK_GRID_FUNCS, name);
    if (found == nullptr) return GRID_FN_OK;
    // A copy, because name is pointed at the local buffer; writing that into the installed entry
    // would leave it dangling after the return.
    InstalledFunction entry = *found;
    entry.name = name;
    GridFnArgs args{field_number, 0, row, flags, g_args};
    // Linked to the previous arguments, so a grid function that sets off another one finds its own
    // again when the inner call ends.
    g_args = &args;
    UfnWord words[4] = {field_number, 0, row, flags};
    const int answer = static_cast<int>(ufn_call(IK_GRID_FUNCS, &entry, 0, words));
    g_args = args.previous;
    const bool moved = !same_cell(before, cell_note(row_switch));
    if (answer == 0) return moved ? GRID_FN_OK_MOVED : GRID_FN_OK;
    return moved ? GRID_FN_FAILED_MOVED : GRID_FN_FAILED;
}

// Runs the checks in a fixed order: add-on hook, validation function, Zel text, math edit. The
// first to fail ends it with -1, and later ones do not run. The whole grid is checked as row 0
// with the first column's element, a single row with the element's own occurrence.
int grid_validate(ElementRecord* element, int flags) {
    GridRecord* grid = grid_of_element(element);
    // Leaves before Guard is built, so a nested call does not clear the guard its outer call still
    // needs.
    if (grid == nullptr || grid->validation_guard != 0) return 0;
    ElementRecord* e = element;
    int row = 0;
    if (flags == kWholeGrid) {
        e = gridproc_first_element(grid);
        if (e == nullptr) return 0;
    } else {
        row = fld_elem_occurrence(element);
    }
    // While the grid's own functions run, its columns are not validated again.
    struct Guard {
        int32_t& flag;
        explicit Guard(int32_t& f) : flag(f) { flag = 1; }
        // Clears the guard on each of the returns below, failures included.
        ~Guard() { flag = 0; }
    } guard(grid->validation_guard);

    debug_note(grid, kStepValidate, row);
    // Only a negative answer from the hook rejects; a positive one lets validation go on.
    if (event_note(GRID_EV_VALIDATE, grid, e, row, flags) < 0) return -1;
    if (gridproc_has_attribute(grid, ED_CPROG) && grid_fn_call(grid, ED_CPROG, e->field_number, row, flags, 0) < 0)
        return -1;
    if (const uint8_t* zel = edit_find(grid->grid->header.ext, ED_ZEL_SOURCE); zel != nullptr) {
        if (zel_call_grid_text(zel, e->field_number, row, flags) != 0) return -1;
    }
    char calc[kNameSize];
    if (edit_text(grid->grid->header.ext, ED_CALC, calc, sizeof calc) > 0) {
        debug_note(grid, kStepMathEdit, row);
        int error_position = 0;
        if (const int message = calc_math_edit(e->field_number, row, calc, &error_position); message != 0) {
            sm_fquiet_err(message, nullptr);
            return -1;
        }
    }
    return 0;
}

// A field outside any grid passes with 0.
int grid_fld_validate(int field_number, int flags) {
    ElementRecord* e = scr_element_of(scr_current(), field_number);
    return grid_of_element(e) != nullptr ? grid_validate(e, flags) : 0;
}

int grid_entry(int flags, int) {
    ScreenRecord* s = scr_current();
    GridRecord* grid = s != nullptr ? grid_of_element(s->current_element) : nullptr;
    if (grid == nullptr) return 0;
    // Remembered for grid_exit and grid_row_exit, which work on this grid even when the cursor has
    // already left it.
    s->current_grid = grid;
    debug_note(grid, kStepEntry, 0);
    flags |= K_ENTRY;
    ElementRecord* first = gridproc_first_element(grid);
    const int hooked = event_note(GRID_EV_ENTRY, grid, first, first != nullptr ? fld_elem_occurrence(first) : 0, flags);
    int answer = 0;
    if (gridproc_has_attribute(grid, ED_FE_CPROG))
        answer = grid_fn_call(grid, ED_FE_CPROG, gridproc_first_field_number(grid), 0, flags, 0);
    // The entry function has run whatever the hook answered; a nonzero hook answer takes
    // precedence over the function's.
    return hooked != 0 ? hooked : answer;
}

int grid_row_entry(int flags, int) {
    ScreenRecord* s = scr_current();
    ElementRecord* e = s != nullptr ? s->current_element : nullptr;
    GridRecord* grid = grid_of_element(e);
    if (grid == nullptr) return 0;
    const int row = fld_elem_occurrence(e);
    // Stored ahead of the edit-mode return, so the row is recorded in that mode too. 0 means that
    // no row is entered.
    s->grid_row = row;
    if ((s->flags & SCR_EDIT_MODE) != 0) return 0;
    debug_note(grid, kStepRowEntry, row);
    flags |= K_ENTRY;
    const int hooked = event_note(GRID_EV_ROW_ENTRY, grid, e, row, flags);
    int answer = 0;
    if (gridproc_has_attribute(grid, kAttrRowEntry)) {
        gw_current_row_set(grid, e->field, row);
        const int field_number = gridproc_first_field_number(grid);
        if (tm_request_hook != nullptr) tm_request_hook(TM_REQ_FIELD_ENTRY, flags, field_number, row, nullptr);
        answer = grid_fn_call(grid, kAttrRowEntry, field_number, row, flags, 1);
    }
    return hooked != 0 ? hooked : answer;
}

// A validation result of -1 does not stop the exit: the exit function and the hook still run, and
// -1 is returned at the end. The exit function's own answer is not used. In edit mode only the
// current grid is cleared.
int grid_exit(int flags, int validate) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->current_grid == nullptr) return 0;
    GridRecord* grid = s->current_grid;
    int result = 0;
    if ((s->flags & SCR_EDIT_MODE) == 0) {
        if (validate != 0 && gridproc_first_element(grid) != nullptr) {
            result = grid_validate(gridproc_first_element(grid), flags);
            if (result == -2) return result;
        }
        debug_note(grid, kStepExit, 0);
        // Added after validation, whose whole-grid test needs the flags word unchanged.
        flags |= K_EXIT;
        if (gridproc_has_attribute(grid, ED_FX_CPROG))
            grid_fn_call(grid, ED_FX_CPROG, gridproc_first_field_number(grid), 0, flags, 0);
        ElementRecord* first = gridproc_first_element(grid);
        event_note(GRID_EV_EXIT, grid, first, first != nullptr ? fld_elem_occurrence(first) : 0, flags);
    }
    // The exit function or hook may have made another screen current; s is then left untouched.
    if (scr_current() == s) s->current_grid = nullptr;
    return result;
}

int grid_row_exit(int flags, int) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->grid_row == 0) return 0;
    const int row = s->grid_row;
    // Cleared before anything runs, so a second call, even from inside the exit function, returns
    // 0 and the row is left once per entry.
    s->grid_row = 0;
    // Once grid_exit has cleared current_grid, only the cursor's element can name the grid, so the
    // row exit belongs before the grid exit.
    GridRecord* grid = s->current_grid != nullptr ? s->current_grid : grid_of_element(s->current_element);
    if (grid == nullptr) return 0;
    debug_note(grid, kStepRowExit, row);
    flags |= K_EXIT;
    int answer = 0;
    if (gridproc_has_attribute(grid, kAttrRowExit))
        answer = grid_fn_call(grid, kAttrRowExit, gridproc_first_field_number(grid), row, flags, 1);
    // Looked up after the function, which may have moved the cursor; outside this grid the first
    // column's element stands in.
    ElementRecord* e = grid_of_element(s->current_element) == grid ? s->current_element : gridproc_first_element(grid);
    const int hooked = event_note(GRID_EV_ROW_EXIT, grid, e, row, flags);
    // Unlike on entry, the function's nonzero answer goes before the hook's.
    return answer != 0 ? answer : hooked;
}
