// The field access interface: values read and written by field number, by
// name, by name and element, and by number or name and occurrence.
//
// Every exported function (include/sm_field.h) is a thin variant that resolves
// an ItemRef (mode 1 for writes, 0 for reads) and hands it to one worker here.
// The put worker defines what a write does:
//   - a field item gets a text of exactly its length: blanks with the characters
//     at the left, at the right for a right-justified item (RTJUST), centred
//     (leading and trailing blanks stripped first) for push and toggle buttons;
//     a variable or named value gets the characters, NUL-terminated when short;
//   - an empty text clears the occurrence: a field with a null edit gets its
//     null text, one with a system date-time edit the current date and time;
//   - a changed value tells the transaction manager (request 1), sets MDT
//     (not while the screen is being opened) and sets or clears VALIDED, tells
//     the presentation layer (control operation 1792) and marks the element
//     for repainting; an unchanged value changes nothing.
// Symbolic constants are read-only; a write to a read-only local data block is
// refused.
//
// One thread.
#pragma once

struct ItemRef;
struct ElementRecord;
struct FieldRecord;
struct ScreenRecord;

// Presentation control-hook operation told before an element's value changes,
// with a FldUpdateNotice.
constexpr int CTL_FIELD_UPDATE = 1792;
struct FldUpdateNotice {
    ElementRecord* element;
    int value;   // -1
};

// Results of the store.
constexpr int PUT_UNCHANGED = 0;
constexpr int PUT_CHANGED = 1;
constexpr int PUT_DATETIME_DEFAULT = 2;

// Clear modes of fld_elem_clear.
constexpr int CLEAR_NORMAL = 0;
constexpr int CLEAR_NO_DEFAULT = 1;
constexpr int CLEAR_COMPUTE_ONLY = -1;

// Writes text into the item and, for a spanning reference, into every further
// match; 0, or -1 when the item is null or any write failed.
int fld_ref_put(ItemRef* ref, const char* text);
// fld_ref_put with the decimal text of a long.
int fld_ref_put_long(ItemRef* ref, long value);
// Puts a double into the item, formatted by format (null: the general form)
// with the places the field asks for and laid out by its amount edit
// (screens/amtfield.cpp). 0, 254 when the amount edit could not lay the value
// out (the unformatted text is put), -1 for a null item or a refused put.
int fld_ref_put_double(ItemRef* ref, double value, const char* format);
// Formats text for the item and stores it, with VALIDED set when valid is
// non-zero (the put worker without clearing and spanning). PUT_UNCHANGED,
// PUT_CHANGED, or negative when refused.
int fld_ref_put_text(ItemRef* ref, const char* text, int valid);
// The put of text (not empty) into occurrence of a widget whose store, read
// in place, keeps the occurrence (see fld_widget_place; no element shows it):
// what fld_ref_put does then, without an item, whether the store already
// holds the bytes the put would store or others, or holds fewer occurrences.
// 0, or -1 when the put needs the item (an element shows the occurrence,
// nothing found in place, an edit mask, a transaction manager told of
// changes; nothing is done then).
int fld_widget_put_stored(ScreenRecord* screen, FieldRecord* widget, int occurrence, const char* text);
// Clears an occurrence from a character offset on into work (at least the item
// length + 1 bytes) and stores it; see the mode constants. PUT_DATETIME_DEFAULT
// when a date-time default was put, else as fld_ref_put_text; 0 for
// CLEAR_COMPUTE_ONLY.
int fld_elem_clear(ItemRef* ref, int offset, char* work, int mode);
// Clears the current field of the current screen from the cursor's character
// offset to the end. 0, or -1 when there is no current field.
int fld_clear_from_cursor(int mode);
// The field's null text expanded to length characters (a leading 'y' repeats
// it), in a temporary buffer; the empty text when the field has no null edit.
char* fld_null_text_expand(const FieldRecord* field, int length);
// The decimal text of a long into buffer (at least 24 bytes); returns buffer.
char* fld_long_text(long value, char* buffer);
// The value with its amount formatting removed, as a double; 0.0 for null.
double fld_ref_dblval(const ItemRef* ref);
// Every decimal digit of text in order, negative when it holds a "-"; 0 for null.
long fld_text_to_long(const char* text);

// Internal forms of put and get.
int fld_widget_putfield(FieldRecord* field, int occurrence, const char* text);
int fld_elem_putfield(ElementRecord* element, const char* text);
int fld_obj_putfield(int registry, int id, int occurrence, const char* text);
char* fld_obj_fptr(int registry, int id, int occurrence);
int fld_obj_getfield(char* buffer, int registry, int id, int occurrence);
int fld_obj_intval(int registry, int id, int occurrence);
double fld_obj_dblval(int registry, int id, int occurrence);
int scr_o_putfield_on(ScreenRecord* screen, int field_number, int occurrence, const char* text);
int scr_i_putfield_on(ScreenRecord* screen, const char* name, int occurrence, const char* text);
int scr_n_getfield_on(char* buffer, ScreenRecord* screen, const char* name, int occurrence);
int scr_o_getfield_on(char* buffer, ScreenRecord* screen, int field_number, int occurrence);
