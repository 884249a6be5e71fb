// Amounts and doubles in fields: the field-addressed side of numbers.
//
// A field's amount edit (attribute CURRED) lays plain numbers out for the field;
// these workers take the edit from the item's field, apply its numbered default
// format to a copy, and format or strip by it:
//   - fld_ref_amount_format, the worker of the sm_amt_format family, puts a
//     number text into an item through its amount edit;
//   - fld_ref_amount_strip, the worker of the sm_strip_amt_ptr family, removes
//     amount formatting from a text (or from the item's own value);
//   - fld_ref_put_double (declared with the other put workers in
//     screens/fieldaccess.h), the worker of the sm_dtofield family, puts a
//     double with the places the field asks for.
// The pure formatting and stripping live in screens/amount.h; the exported
// families are declared in include/sm_amount.h.
//
// An amount laid out for a plain text field stands at the left when byte 2 of
// the edit says so; for other widget types the element's RTJUST flag decides.
//
// One thread.
#pragma once

struct ItemRef;
struct FieldRecord;

// The amount edit of the item's field, with its numbered default format
// applied, into out (AMT_EDIT_SIZE bytes, zeroed first). False when the item is
// no field item or its field has no amount edit.
bool fld_ref_amount_edit(const ItemRef* ref, unsigned char* out);
// The same for a field; false for null or a field without an amount edit.
bool fld_amount_edit_of(const FieldRecord* field, unsigned char* out);

// True when an amount laid out by edit for the item stands at the left.
bool fld_ref_amount_left(const ItemRef* ref, const unsigned char* edit);

// Formats the plain number in buffer (AMT_WORK_SIZE bytes) by the amount edit
// data, in place, to exactly the item's length. Returns buffer, or null, with
// buffer unchanged, when the result would not fit or the text is not a plain
// number; null also for a null buffer, edit or item.
char* fld_amount_format(char* buffer, const unsigned char* edit, const ItemRef* ref);

// Puts a number text into the item: through its amount edit when it has one
// (stripped, then formatted; the stripped text is put when the amount does not
// fit), else with the locale decimal point shown as the configured decimal
// character. The caller's text is never changed. 0, -2 when the amount edit
// could not lay the value out, -1 for a null item or a refused put.
int fld_ref_amount_format(ItemRef* ref, const char* text);

// Removes amount formatting by the item's amount edit (by the configured
// decimal character when it has none). A given text is stripped in place and
// returned; for a null text the item's value is copied into a temporary buffer
// (valid until ten more temporary results have been made), stripped and
// returned. Null for a null item.
char* fld_ref_amount_strip(ItemRef* ref, char* text);

// The decimal places a double is put into the item with: option
// DECIMAL_PLACES; for a field whose FTYPE attribute names a type above 2 its
// precision nibble, which *force (when not null) is set to 1 for; otherwise for
// a scale widget with scale parameters their decimals.
int fld_ref_double_places(const ItemRef* ref, int* force);

// The decimal places of a scale widget (scale_decimals) live with the scales.
#include "interaction/scale.h"
