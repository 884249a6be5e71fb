// Field navigation: the search for the next element and occurrence at which
// the cursor may stop, the test whether it may stop at one, the next- and
// previous-field attributes that redirect the search, the field at a screen
// position, TAB and NL, and positioning the cursor at an offset inside a field.
//
// Elements are addressed by their index in the current screen's element table
// (field number less one); the table is sorted by row and column. An
// occurrence of 0 means the occurrence the element shows.
//
// Movement flags: bit 0 menu mode, bits 2-7 the key's movement options from its
// routing byte (VF_GROUP, VF_CHANGE, VF_OFFSCREEN, VF_NOPROT, VF_LABEL,
// VF_WWRAP_1FIELD in sm_keys.h), VF_CARD (tab cards that are not current may be
// entered) and the further bits below.
//
// Each field keeps its cursor column: the offset of the cursor inside the shown
// part of the field (the shift offset of a shifting field not included).
//
// The exported sm_tab, sm_nl and sm_off_gofield family are in sm_checks.h.
// One thread.
#pragma once

#include <cstdint>

#include "sm_checks.h"

struct ScreenRecord;
struct ElementRecord;
struct FieldRecord;

// Movement flags beyond the routing options.
constexpr int NAV_MENU = 0x01;               // the screen is in menu mode
constexpr int NAV_CARD_ONLY = 0x100;         // stay on the starting field's tab card
constexpr int NAV_ENCLOSING_HIDDEN = 0x200;  // hidden tab cards: only enclosing decks count
constexpr int NAV_NO_ATTRIBUTES = 0x400;     // do not follow next- and previous-field attributes
constexpr int NAV_EMPTY_MEMBERS = 0x800;     // empty group members may be stopped at

// Attribute codes of the next- and previous-field references (ED_ less 768).
constexpr int ATTR_NEXTFLD = 4;
constexpr int ATTR_PREVFLD = 49;

// Directions of nav_next_field; the doubled values test only the first step.
constexpr int NAV_FORWARD = 1;
constexpr int NAV_BACKWARD = -1;
constexpr int NAV_FORWARD_ONCE = 2;
constexpr int NAV_BACKWARD_ONCE = -2;

// The next element index in a direction from `start` at which the cursor may
// stop, with its occurrence through *occurrence; -1 when none. A start outside
// the element table starts afresh (forward at the first element, backward at
// the last). Switches the screen's mode to follow the target (menu item or
// plain field).
int nav_next_field(int start, int* occurrence, int flags, int direction);
// 1 the cursor may stop at the element occurrence, 0 skip it, -1 never.
int nav_can_enter(int index, int occurrence, int flags);
// The target of the element's next-field (code ATTR_NEXTFLD) or previous-field
// (ATTR_PREVFLD) attribute: an enterable element index with *occurrence set;
// -1 when there is none (or, with NAV_NO_ATTRIBUTES, none enterable); or a
// reference that resolved but cannot be entered, encoded as -(index) - 2.
int nav_next_by_attr(int code, int flags, int index, int* occurrence);
// The field number of the element covering the cell of the screen, or the
// complement (~) of the index where such an element would be inserted.
int nav_field_at_position(ScreenRecord* screen, int row, int column);
// The cursor moves forward from the current element (or from the screen's
// cursor position without one): the result of sm_o_gofield, or -1 when no
// element can take it.
int nav_move_forward(int flags);
// The index of the first enterable element after the position, or -1.
int nav_field_after_position(int row, int column, int flags);
// The field number of the next enterable element after the field's first
// element, or that first element's own number when the search wraps before it.
int nav_after_field(int field_number, int flags);
// The occurrence count of the element's field: its scrolling array's count, else
// its number of elements.
int fld_occurrence_count(const ElementRecord* element);

// ---- The cursor column of a field ---------------------------------------------------

// The field's cursor column (0 when none was set).
int fld_cursor_column(const FieldRecord* field);
// Sets it; the screen's cursor-moved flag is not touched here.
void fld_cursor_column_set(FieldRecord* field, int column);
// The column within the field's data under the cursor: the cursor column plus the
// shift offset.
int fld_cursor_data_column(const FieldRecord* field);

// Presentation control-hook operations sent when positioning.
constexpr int CTL_CARET_PLACE = 2050;   // place the caret (no position: null)
constexpr int CTL_SHIFT_OFFSET = 1798;  // a field's shift offset changed: (offset, element)
