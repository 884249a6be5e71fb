// Field numbers and the field-name index.
//
// Every element of a screen has a field number, 1 .. the screen's element
// count, its slot in the element table. A widget may carry a name (its name
// attribute, code 1). Each screen keeps a sorted index of its named widgets to
// find a field by name quickly:
//   state -1  no index; lookups search the widgets linearly, highest first
//   state 0   the screen has no named field; lookups find nothing
//   state n   the index holds n entries
// The index is one block: n entries {widget, name} sorted by name (bytes
// compared unsigned, a prefix first), followed by the n names with their
// terminators. Names compare exactly. Only a widget's first element counts.
//
// The exported sm_ forms are in sm_screen.h; they work on the current screen.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct FieldRecord;

// The field number of the first element of the named widget on the screen; 0
// for a null screen or name, or when there is none.
int scr_fldno_by_name(const char* name, const ScreenRecord* screen);
// The named widget, or null.
FieldRecord* scr_field_by_name(const char* name, const ScreenRecord* screen);
// scr_o_fldno for the named widget's first field number.
int scr_fldno_occurrence(const char* name, int occurrence, const ScreenRecord* screen);
// The field number of the element of field n's widget that shows the
// occurrence (0: its first element); 0 when out of range or not on screen.
int scr_o_fldno(int field_number, int occurrence, const ScreenRecord* screen);
// The field number of the first element of field n's widget; 0 when out of range.
int scr_base_fldno(int field_number, const ScreenRecord* screen);
// The field number of the element of field n's widget showing *occurrence on
// the screen: with the occurrence on screen that element and *occurrence set
// to 0; above the shown ones the last element, below them the first, with
// *occurrence kept. 0 for n out of range or an occurrence above the maximum;
// n itself for occurrence 0.
int fld_occ_to_fldno_on(const ScreenRecord* screen, int field_number, int* occurrence);
// fld_occ_to_fldno_on for the current screen.
int fld_occ_to_fldno(int field_number, int* occurrence);

// Moves whenever a screen's field names may come to name other widgets (an
// index built or freed, a screen made or freed): a name looked up on the
// current screen finds what it found before while this and the current
// screen are what they were (with an index, or no named field, in place).
extern uint64_t scr_names_generation;

// (Re)builds the screen's index; when memory runs short the state is -1 and
// lookups search linearly.
void scr_name_index_build(ScreenRecord* screen);
// Frees the index and sets the state to -1.
void scr_name_index_free(ScreenRecord* screen);
// fn(widget, name, datum) for each named widget: in index order when there is
// an index, else from the highest field number down. Stops at and returns the
// first non-zero result; 0 otherwise.
int scr_named_fields_walk(ScreenRecord* screen, int (*fn)(FieldRecord* widget, const char* name, void* datum),
                          void* datum);

// The occurrence shown in the widget's first element, and its maximum
// occurrences: a scrolling array's (interaction/scrollarray.cpp keeps both);
// a field that does not scroll shows occurrence 1 first and has as many
// occurrences as elements.
int fld_first_shown_occurrence(const FieldRecord* widget);
int fld_max_occurrences(const FieldRecord* widget);
