// Moving fetched values from column buffers into the application's items.
//
// Each result column is matched by the name it is stored under (its alias,
// else its own name) with a target: a binary buffer of that name (binbuf.h),
// else a field, array, variable or "@" value. A page of rows is moved column
// by column: every value is converted from the engine's binary form (integers,
// reals, texts, binary data, dates) into text and put through an item
// reference at its occurrence. A NULL value empties the occurrence; an empty
// text is put as one blank, so that it does not read as NULL; binary data goes
// into a hexadecimal field as hexadecimal digits.
//
// Also the hexadecimal conversions used for binary data.
#pragma once

#include "dbi/fetch.h"

// Target kinds of a column node besides item references.
constexpr uint8_t DBI_TARGET_NONE = 255;
constexpr uint8_t DBI_TARGET_BINARY = 254;
constexpr uint8_t DBI_TARGET_BLOB = 253;

// Finds each column's target; the smallest occurrence count among them (the
// max fetches value when unlimited, 0 when no column has a target).
int dbi_targets_resolve(DbiColumnNode* columns);
// Sets first_occ and rows_left of a cursor for a page. rows_left.
int dbi_rows_left_compute(CursorRecord* cursor);
// Empties the occurrences the page will fill (first_occ on, rows_left of them).
int dbi_targets_clear(CursorRecord* cursor);
// Empties count occurrences of an item from first on (within its size), or
// every occurrence.
int dbi_item_clear_range(ItemRef* item, int first, int count);
int dbi_item_clear_all(ItemRef* item);
// Moves count buffered rows, from buffer row 0, to occurrences first, first +
// 1, ... of every column's target. 0 or a message number.
int dbi_rows_move(CursorRecord* cursor, int first, int count);
// Converts and puts one column's values. 0 or a message number.
int dbi_column_move(DbiColumnNode* column, int first, int count);

// Hexadecimal texts.
// The number of leading hexadecimal digits.
int dbi_hex_digits(const char* text);
// 1 when the text has an even length and only hexadecimal digits (the empty
// text counts; null does not).
int dbi_is_hex(const char* text);
// Two digits per byte, high half first, upper case; at most out_size - 1
// digits, terminated.
void dbi_hex_encode(char* out, int out_size, const unsigned char* bytes, int n);
// The leading digits of text as bytes (an odd count gives the first digit
// alone as the first byte), at most out_size bytes. The number of bytes.
int dbi_hex_decode(unsigned char* out, int out_size, const char* text);
// 0-15 for a hexadecimal digit, 0 for any other character.
int dbi_hex_value(char c);

// Word-wrapped items.
// True when the item is a word-wrapped field.
bool dbi_item_is_wrapped(ItemRef* item);
// Puts a text into a word-wrapped item as a whole, wrapped over its lines from
// the reference's occurrence (the field is cleared first when that is 0 or 1).
// The number of characters written.
int dbi_item_put_wrapped(ItemRef* item, const char* text);
