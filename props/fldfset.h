// Field geometry and text attributes set at run time: sm_fset and its
// variants change a field's position, length, number of elements, shifting,
// scrolling, element spacing, scale extent, widget type and display
// attributes, each named by an FD_ code (sm_display.h); fld_attr_set_str and
// its variants store a text attribute given by its ED_ constant (768-827).
//
// Element texts keep their contents through a change of length or element
// count: they are saved (every occurrence with its display attribute and
// state bits, or a word-wrapped field's whole text), the field is changed,
// and they are restored cut to the new length.
//
// One thread.
#pragma once

#include <string>
#include <vector>

#include "props/objid.h"
#include "sm_display.h"

struct ItemRef;
struct FieldRecord;
struct ElementRecord;
struct ScrollArray;

// Presentation control-hook notifications of geometry changes.
constexpr int CTL_FIELD_TYPE = 3329;
constexpr int CTL_FIELD_MOVE = 3330;
constexpr int CTL_FIELD_LENGTH = 3331;
constexpr int CTL_FIELD_TEXTS = 3332;
constexpr int CTL_FIELD_ELEMENTS = 3333;

// 0 when the code applies to the item and the value is accepted, else -1.
int fld_fset_check(ItemRef* ref, int code, int value, int internal);
// Checks and applies a code: 0, -1, or a negative result of a worker.
// internal = 1 lifts the grid-column restrictions and the fit check, and
// leaves out the presentation notifications and the screen fix-up.
int fld_fset_core(ItemRef* ref, int code, int value, int internal);
// The internal form of property handlers: the widget's first element (the
// occurrence it shows, which is not occurrence 1 once an array has scrolled),
// inside the group layout-change calls.
int fld_fset_rec(FieldRecord* widget, int code, int value);
// The same by object id, not internal.
int fld_fset_id(int registry, ObjectId id, int item, int code, int value);

// The workers: 0 or -1.
int fld_move(FieldRecord* widget, int code, int value, int internal);
int fld_set_elements(FieldRecord* widget, int n, int internal);
int fld_set_length(FieldRecord* widget, int n);
int fld_set_shift_length(FieldRecord* widget, int n);
int fld_set_type(FieldRecord* widget, int type);
// The occurrences of the array still in use: from its occurrence count down to
// the widget's number of elements, trailing occurrences that are missing or
// empty (blank or the null text, not modified, not occurrence-protected) do
// not count.
int fld_occurrences_in_use(ScrollArray* array, FieldRecord* widget);
int fld_set_scale_end(int code, FieldRecord* widget, int value);
// New blank texts of n characters for every element, the contents kept.
int fld_realloc_texts(FieldRecord* widget, int n);

// The saved contents of a field.
struct FieldContents {
    struct Occurrence {
        std::string text;
        uint32_t attribute;
        uint8_t edit;
        uint8_t protect;
        uint8_t state;
    };
    bool wrapped = false;
    std::string whole;                      // a word-wrapped field's text
    std::vector<Occurrence> occurrences;    // from occurrence 1
};
FieldContents fld_contents_save(FieldRecord* widget);
// Clears the field and puts the contents back, texts cut to its length.
void fld_contents_restore(FieldRecord* widget, const FieldContents& contents);

// Stores a text attribute by its constant (768-827) on a widget element or
// occurrence or a selection group; a null text removes it. 0 or -1.
int fld_attr_set_str(ItemRef* ref, int constant, const char* text);
int fld_attr_str(int field_number, int constant, const char* text);
int fld_n_attr_str(const char* name, int constant, const char* text);
int fld_e_attr_str(const char* name, int element, int constant, const char* text);
int fld_i_attr_str(const char* name, int occurrence, int constant, const char* text);
int fld_o_attr_str(int field_number, int occurrence, int constant, const char* text);
int fld_attr_str_id(int registry, ObjectId id, int item, int constant, const char* text);

