// Cursor movement between fields.
//
// Moving the cursor only changes the screen's current element and the cursor
// position: the entry and exit processing that follows is the input loop's.
// sm_gofield and its variants put the cursor on a field or occurrence (the
// field's cursor column reset to its first input column, or its last for a
// right-justified field), sm_last, sm_backtab and sm_home on the last,
// previous or first enterable field, and the arrow keys move it up, down,
// left and right between fields, occurrences and positions under the options
// IN_VARROW and IN_HARROW (the values OK_FREE .. OK_SKIPTBNXT of sm_input.h):
// free movement over the screen cell by cell, movement restricted to menus and
// groups, or a search for the nearest field in a column window (OK_COLM the
// cursor column, OK_SWATH the current field's columns, OK_NXTLINE and
// OK_NXTFLD the whole width) or in field order (OK_TAB ..). IN_WRAP lets
// movement continue at the other edge; IN_VALID validates the field an arrow
// leaves.
//
// The search for the next enterable field and the enter test are field
// navigation's (interaction/fieldnav.h); the field's cursor column is kept
// there too. The screen's cursor row and column follow the current element and
// its field's cursor column: here (nav_cursor_sync), and when the display asks
// for them (crs_screen_cursor_update of interaction/dirty.h, defined here).
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;
struct FieldRecord;

// Makes element (or none) the current element of the screen: the overlaps of
// the old and the new field with other fields are marked for repainting, the
// current group follows the element, a grid's current row and a tab card follow
// the field, and the cursor-moved flag is set. The screen's cursor row and
// column follow the element and its field's cursor column. Nothing when the
// element is current already.
void nav_current_field_set(ScreenRecord* screen, ElementRecord* element);
// Brings the screen's cursor row and column up to date with its current
// element and that field's cursor column (nothing without one, or in edit mode).
void nav_cursor_sync(ScreenRecord* screen);
// Sets the current screen's cursor position when it lies inside the screen and
// makes the field at that position (or none) current. 0, or -1 outside.
int nav_cursor_to_position(int row, int column);
// Resets a field's cursor column as sm_gofield does: 1 for radio buttons and
// check boxes, 0 for scales, else the first input column (shifted fully left),
// or for a right-justified field the last (shifted fully right).
void nav_cursor_column_reset(ElementRecord* element);

// Goes to an object of the current screen named by its id in a registry (a
// widget, or one of its elements) at an occurrence (0: the one shown), as
// sm_i_gofield does. 0, or -1 when the id names nothing that can take the
// cursor on the current screen.
int nav_obj_gofield(int registry, int32_t id, int occurrence);

// sm_backtab with movement flags: back to the field's start when the cursor
// may stay inside it, else to the previous enterable field. 0, or -1 when
// nothing can take the cursor.
int nav_backtab(int flags);
// True when a backtab with these flags stays inside the current field (it goes
// to the field's start instead of the previous field).
bool nav_backtab_stays_inside(int flags);
// The movement flags of a key on the current screen: its routing option bits
// and the menu-mode bit.
int nav_key_flags(int key);

// Arrow keys with the key's movement flags. Each returns 0 when handled (the
// cursor may stay where it was), -1 when the movement is refused.
// DARR, UARR, EXTD (down while extending a selection), EXTU.
int nav_vertical_move(int key, int flags);
// LARR, RARR.
int nav_horizontal_move(int key, int flags);
// EXTPU, EXTPD (a page up or down), EXTFB, EXTFE (first and last occurrence)
// in the current field.
int nav_list_move(int key);

// Puts the cursor on an element at a column of its window (the shift offset
// not included), clipped to the field, without resetting anything else.
void nav_element_at_column(ElementRecord* element, int column);
