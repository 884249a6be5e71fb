// Edit masks and in-field character shifting.
//
// Two mechanisms decide whether the cursor may stop at a position of a field:
// an edit mask (character edit 7), which fixes literal characters at some
// positions and a character class at the others, and the punctuation rule of
// the character edits digits only, alphabetic and alphanumeric (1, 3, 5), under
// which punctuation standing in the field's text is treated like a literal.
//
// The mask is attribute 12 (ED_EDITMASK) of the field's attribute list, read at
// every use. Its data is a run of two-byte pairs ended by a zero byte, one pair
// per position of the field from the first:
//
//   byte 0  '1' (bit 0 set): an input position; '0': a literal position
//   byte 1  input position: its class, '9' digit, 'A' letter or digit,
//           'X' letter, '*' anything; literal: the literal character
//
// Mask text, the form an application writes: every character is a literal of
// itself, "\9", "\A", "\X", "\*" are input positions, "\\" a literal backslash;
// any other backslash makes the text invalid.
//
// A masked element's text buffer holds the display form (literals in place,
// the user's characters between them); the value handed out (data form) holds
// the input characters only, packed to the start of a blank-filled buffer of the
// field's length (to its end for right-justified fields). For a left-justified
// field position i is pair i; for a right-justified field the last pair lines up
// with the field's last position. A position without a pair is no input
// position.
//
// "Column" below is a position within the field's data, the horizontal shift
// offset included; "offset" an index into the data form.
//
// One thread.
#pragma once

#include <cstdint>

struct ItemRef;
struct ElementRecord;
struct FieldRecord;

constexpr int MASK_ATTR = 12;   // ED_EDITMASK less 768

// ---- Mask text and compiled form ---------------------------------------------------

// Writes the pair form of a mask text into out (room for twice the text length
// plus one), zero-terminated. Its length in bytes, or -1 for an invalid escape.
int mask_compile(char* out, const char* text);
// Writes the mask text of a pair run into out (room for twice the number of
// pairs plus one), zero-terminated; returns the end of the text written.
char* mask_to_text(char* out, const char* pairs);
// The number of positions of a pair run (its length over two); 0 for null.
int mask_pair_count(const char* pairs);
// The pair run of a field (the data of its attribute 12), or null when it has
// none. Valid while the field's attribute list is unchanged.
const char* mask_pairs_of(const FieldRecord* field);
// The pair run of an element when its character edit is 7 and its field has a
// mask, else null.
const char* mask_of_element(const ElementRecord* element);

// Gives the item references of the screen manager (screens/itemref.h) the
// masks: a masked value is read in its data form and stored in its display
// form. Done when this module is loaded; calling it again changes nothing.
void mask_hooks_install();

// ---- Values through an item reference ---------------------------------------------
// Each applies to references of an element or an on-screen or off-screen
// occurrence whose character edit is 7 and whose field has a mask, and does
// nothing (0) otherwise.

// Replaces the reference's value by its data form, in a new buffer owned by the
// reference. 0, or -1 when memory runs out (the value is then unchanged).
int mask_strip(ItemRef* ref);
// Replaces the reference's value by its display form, owned by the reference;
// unless the reference is an off-screen occurrence or a private copy, the
// display form is also copied into the element's text. 0 or -1 as mask_strip.
int mask_merge(ItemRef* ref);
// 0 when the data-form value fits the mask (blanks always fit), -1 when not.
int mask_validate(const ItemRef* ref);
// 1 when every input position holds a non-blank character, else 0; for an
// unmasked reference 1 when the value holds no blank.
int mask_value_is_filled(const ItemRef* ref);

// The same three on plain buffers: the display form of `length` characters
// into out (length bytes, not terminated) from the data form, and back.
void mask_merge_text(const char* pairs, bool right_justified, const char* data, int length, char* out);
void mask_strip_text(const char* pairs, bool right_justified, const char* display, int length, char* out);
int mask_validate_text(const char* pairs, bool right_justified, const char* data, int length);

// ---- Positions of an element -------------------------------------------------------

// -1 when the cursor skips the column (a mask literal, a position without a
// pair, or punctuation under character edits 1, 3, 5), 0 when it may stop.
int mask_position_is_literal(const ElementRecord* element, int column);
// Literals among the first n positions (the last n for right-justified
// fields); 0 for unmasked fields.
int mask_literal_count(const ElementRecord* element, int n);
// The offset into the data form of a column.
int mask_column_to_offset(const ElementRecord* element, int column);
// The offset of the character under the cursor at a column.
int mask_cursor_to_offset(const ElementRecord* element, int column);
// The column of the input position that holds data character `offset`.
int mask_offset_to_column(const ElementRecord* element, int offset);
// True for a punctuation character other than the blank.
bool mask_is_punct(int c);
// True when the element's character edit is 1, 3 or 5.
bool mask_has_char_edit(const ElementRecord* element);

// The data length of an element's field: its shifting length when it shifts,
// else its length; 4 less for radio buttons and check boxes.
int mask_data_length(const ElementRecord* element);

// ---- In-field shifting of the current field -----------------------------------------

constexpr int FLD_SHIFT_DELETE = 0;
constexpr int FLD_SHIFT_INSERT = 1;

// Deletes the character under the cursor of the current field, closing up the
// characters after it (before it for right-justified fields) while literal
// positions keep theirs, and stores the result. 0 when the character deleted
// was a blank; -1 when it was not, when the result does not fit the mask, or
// when there is no current field.
int fld_char_delete();
// Opens a blank under the cursor of the current field. With store 0 only tests.
// 0; -1 when a non-blank character would fall off the end (nothing is stored),
// when the result would not fit the mask, or when there is no current field.
int fld_char_insert(int store);
// The worker of both: operation FLD_SHIFT_DELETE or FLD_SHIFT_INSERT.
int fld_char_shift(int operation, int store);
// The run shift on a plain buffer of `length` characters (see fld_char_shift):
// count + 1 positions from `start`, towards the end (direction 1) or the start
// (-1), passing over non-blank punctuation when skip_punct is set. 0 when the
// character pushed out was a blank, else -1.
int fld_run_shift(char* buffer, int length, int start, int count, int direction, bool skip_punct);

// The first and last column of the element's window (counted without the shift
// offset) at which the cursor may stop.
int fld_first_input_column(const ElementRecord* element);
int fld_last_input_column(const ElementRecord* element);

// The shift offset of a shifting field (extension 256), else 0.
int fld_shift_offset(const FieldRecord* field);
