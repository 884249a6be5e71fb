// The exit chain, group exit, the window under a display cell, the cursor
// after a mouse click, and shifting a field by key.
//
// When the cursor is about to leave the current field for another element,
// the exits of every container the target lies outside of run innermost first:
// the field, the grid row, the selection group, the grid, the tab card; the
// chain stops at the first refusal unless it only leaves (no target, same
// screen). A group that was entered keeps a pending exit until it runs.
//
// A shifting field (extension 256: whole length, shift offset, increment)
// shifts by its increment with LSHF and RSHF, and with the arrows when the
// cursor is at its edge; the cursor follows the text.
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;

// Runs the exits on the way to target (null: leaving everything, as when the
// screen closes or a window opens above it). context: the K_ code handed to
// the field exit, with its flags; only_field: stop after the field exit when
// it refuses; validate: the field is validated first. 0 when the move may go
// on, else the result of the step that refused.
int inp_exit_to(int context, int only_field, ElementRecord* target, int validate = 0);
// Runs the exit of the entered group of the current screen, validating the
// group first when asked. 0 nothing to do or done; negative from validation
// or the exit.
int grp_exit_pending_run(int key, int validate);

// The topmost window whose visible rectangle on the display contains the cell,
// or null.
ScreenRecord* scr_window_at_cell(int row, int column);
// The topmost bordered window whose border (the cells around its visible
// rectangle) holds the cell, or null.
ScreenRecord* scr_window_border_at_cell(int row, int column);
// After a mouse click: brings the clicked window forward and puts the cursor
// at the clicked place.
void mouse_focus_apply();

// LSHF, RSHF, LARR, RARR on a shifting field whose increment is not 0: 1 when
// the key shifted it (the cursor follows for the arrows), else 0.
int fld_shift_by_key(ElementRecord* element, int key);
// The same for the current element; 0 without one.
int fld_shift_current_by_key(int key);
