// Dates in fields: the check of a date-time field's entry on validation.
//
// The pure parsing, checking and formatting is in screens/datetime.h; this is
// the part that reads and writes the field: the cursor is put on the refused
// occurrence, the message is shown quietly, and an accepted entry is written
// back in the edit's own layout.
//
// One thread.
#pragma once

// Checks the entry text of occurrence `occurrence` (0: the element) of field
// number n of the current screen against the date-time edit. When the text
// does not fit the edit the cursor goes to the occurrence, message SM_DATFRM
// (SM_SYSDATE for a field with a system date-time edit) is shown quietly and
// the result is -1; when the date or time is out of range the same happens with
// SM_DATINV (SM_DATCLR), result -2. Otherwise the occurrence receives the entry
// formatted by the edit and the result is 0.
int dt_field_validate(const char* text, int field_number, int occurrence, const char* edit);
