// Run-time operations on the widgets and selection groups of a screen: copy,
// remove and free a widget, copy and delete a group, the bookkeeping that
// brings a screen's derived tables up to date afterwards, finding an object by
// name and the naming rules (unique names, the 31-character limit).
//
// Operations that add or remove widgets or groups leave the element numbering,
// the group table, the name index, the colours and the synchronised groups
// stale until scr_fixup_structure runs; callers run it once after their
// changes. One thread.
#pragma once

#include <cstddef>

struct ScreenRecord;
struct FieldRecord;
struct GroupRecord;

// The longest object name.
constexpr int OBJ_NAME_MAX = 31;

// Default and cancel buttons in a screen's attribute list: {6, code, field
// number (2), second number (2)}.
constexpr int SCR_BUTTON_ITEM_LENGTH = 6;

// ---- Widgets -------------------------------------------------------------------------

// The field number of the current screen's current field; 0 without either.
extern "C" int sm_getcurno();

// A new widget on the screen copied from the template: elements spaced like
// the template's first two, the attribute list (without the name when an
// object of the screen has it already), selection group, table view, scrolling
// array and synchronised group, occurrence values; the new elements get the
// next field numbers. Null when anything fails (nothing is left behind).
FieldRecord* fld_widget_copy(ScreenRecord* screen, FieldRecord* tmpl);
// A copy of a built-in one-element text widget of length 1.
FieldRecord* fld_widget_new_default(ScreenRecord* screen);
// Copies the template's occurrence values into the same occurrences of the
// widget; 0 or -1.
int fld_copy_values(FieldRecord* widget, FieldRecord* tmpl);
// Copies the template's per-occurrence properties; 0 or -1.
int fld_copy_occprops(FieldRecord* widget, FieldRecord* tmpl);
// Takes the widget out of its screen's element table and frees it; the other
// elements keep their field numbers until scr_fixup_structure.
void fld_remove(FieldRecord* widget);
// Frees a widget that is in no table any more, with everything it carries.
void fld_free(FieldRecord* widget);

// ---- Selection groups -------------------------------------------------------------------

// A group of the screen named name, made from the template (selection mode
// and attribute list) unless the screen has a group of that name and reuse is
// set or the template lies on another screen. Null when another kind of object
// has the name or memory runs out.
GroupRecord* grp_copy_to(ScreenRecord* screen, GroupRecord* tmpl, int reuse, const char* name);
// grp_copy_to with the template's name.
GroupRecord* grp_copy(ScreenRecord* screen, GroupRecord* tmpl, int reuse);
// An empty group of that name appended to the screen's group table.
GroupRecord* grp_new_named(ScreenRecord* screen, const char* name);
// Frees a group record that no table holds any more.
void grp_free(GroupRecord* group);
// Takes every member widget out of the group.
void grp_detach_members(GroupRecord* group);
// Detaches the members, frees the group and closes its slot in the table.
void grp_delete(GroupRecord* group);

// ---- Screen bookkeeping ---------------------------------------------------------------------

// Sorts and renumbers the elements, stores the buttons, rebuilds the group
// table and the name index, recomputes colours, resynchronises the
// synchronised groups and marks the screen for redraw.
void scr_fixup_structure(ScreenRecord* screen);
// Field numbers 1..n in element-table order; default and cancel buttons
// follow their elements when these are push buttons, else they are cleared.
void scr_renumber_elements(ScreenRecord* screen);
// Writes the default and cancel buttons into the screen's attributes 13 and 21.
void scr_buttons_store(ScreenRecord* screen);
// Makes the screen current; the previous current screen.
ScreenRecord* scr_set_current(ScreenRecord* screen);

// ---- Names ------------------------------------------------------------------------------

// The screen's object of that name (fields, selection groups, table views,
// boxes, display texts, synchronised groups in this order), or null. The
// object's kind is in its header.
void* scr_find_object(const char* name, ScreenRecord* screen);
// 1 when an object of the screen has the name, else 0.
int scr_name_used(const char* name, ScreenRecord* screen);
// stem followed by 1, 2, ... : the first that no object of the screen has. The
// text lives in a rotating temporary buffer.
const char* scr_unique_name(ScreenRecord* screen, const char* stem);
// Scans the name at the start of text: 1 when it is longer than OBJ_NAME_MAX;
// otherwise *rest (when not null) is set past the name and the result is 1
// when anything follows it, 0 when the text is exactly a name.
int txt_name_scan(const char* text, const char** rest);
