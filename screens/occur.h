// Occurrences and arrays: counting, clearing, inserting and deleting the
// occurrences of every kind of item an ItemRef can name, and the mapping between
// elements and occurrences.
//
// The elements of a field are its on-screen cells, numbered 1 .. element count;
// occurrences are numbered from 1. For a field without scrolling array
// occurrence k is element k; with one, element i shows occurrence f + i - 1,
// where f is the occurrence in the first element, and the off-screen ones are
// kept in the array's scrolling store (reached through FldItemHooks). Maximum
// occurrences: the scrolling array's maximum, or the element count. Occurrences
// holding data: the highest occurrence that holds a value.
//
// The exported sm_ forms are in include/sm_field.h. One thread.
#pragma once

struct ItemRef;
struct FieldRecord;
struct ElementRecord;
struct ScreenRecord;

// Flags of fld_ref_clear and fld_array_clear.
constexpr int CLEAR_WITH_SYNCED = 0;   // also the arrays that scroll in step
constexpr int CLEAR_ONLY_THIS = 1;     // this array alone

// The occurrence an element shows.
int fld_elem_occurrence(const ElementRecord* element);
// Holds the occurrence fld_elem_occurrence answers for one element while the
// presentation layer is told of it ahead of a change (a ring of arrays being
// cleared back to occurrence 1); a null element ends the hold.
void fld_elem_occurrence_hold(const ElementRecord* element, int occurrence);

// Maximum occurrences: fields their scrolling maximum or element count; groups 1
// for a single-selection group, else their occurrence count; variables and named
// values their count; constants 1; properties their item count; -1 for other
// kinds; 0 for a null reference.
int fld_ref_max_occur(const ItemRef* ref);
// Occurrences holding data; -1 for other kinds and private copies.
int fld_ref_num_occurs(const ItemRef* ref);
// Element count of a field, else fld_ref_max_occur.
int fld_ref_size_of_array(const ItemRef* ref);
// Clears the item: 0; -1 for a null reference or a read-only screen; -2 when the
// scrolling store fails.
int fld_ref_clear(ItemRef* ref, int only_this_array);
// Clears a field's array (blanks, selections off, occurrence attributes reset):
// 0, or -2 when the scrolling store fails.
int fld_array_clear(FieldRecord* field, int only_this_array);
// Inserts (count above 0) or deletes (below 0) occurrences at occurrence p of a
// field; counts beyond the array's room are cut to fit. The number inserted or
// deleted; -1 for p outside 1 .. maximum occurrences.
int fld_array_ioccur(FieldRecord* field, int occurrence, int count);
// fld_ref_num_occurs for occurrence 1 of the field.
int fld_widget_num_occurs(FieldRecord* field);
// sm_n_num_occurs resolved on that screen.
int fld_num_occurs_on_screen(ScreenRecord* screen, const char* name);
