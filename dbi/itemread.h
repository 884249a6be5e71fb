// Readers of the statements' operands: occurrence clauses and field or
// variable references.
#pragma once

#include <string>

#include "screens/itemref.h"

// Parses an occurrence clause: [+|-] [CURRENT [MAX n] | MAX n | number [MAX n]].
// *start: the first occurrence (-1 the current one; the sign alone for an
// empty text); *count: the number after MAX, else INT_MAX. 0, DM_KEYWORD for
// another word or MAX without a number, DM_BAD_ARGS for a count below 1.
int dbi_occur_parse(const char* text, int* start, int* count);

// Reads one field or variable reference at the reader into *out and moves the
// reader past it and the blanks after it. 0; SM_NONAME (32878) for an empty or
// unreadable text; SM_FNUM (32776) when it resolves to nothing. The caller
// frees *out with fld_ref_free.
int dbi_item_ref_read(const char** reader, ItemRef* out);

// The date-time edit of a field item: its system date-time edit, else its
// user one; "" for a field without either and for other items.
std::string dbi_item_date_edit(const ItemRef* ref);
