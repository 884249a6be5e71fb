// Scale widgets: fields of widget type 10 (horizontal) and 11 (vertical)
// whose text holds a number between a minimum and a maximum, shown by a thumb
// on a track. The value is a fixed-point number with up to nine decimal
// places, kept as an integer in units of 10 to the minus the decimals.
//
// The parameters are attribute 14 of the field's attribute list, a 12-byte
// record:
//
//   byte   contents
//   0      record length, 12
//   1      attribute code, 14
//   2-5    a 32-bit word, 0 (not used here)
//   6-9    a 32-bit word, 0 (not used here)
//   10     decimal places, 0-9
//   11     track lines of a vertical scale (default 1 for type 11)
//
// An older, longer form holds the decimal places as text from byte 12; it is
// converted to the 12-byte form the first time the parameters are read.
// The limits are the texts of attributes 2 (minimum, default 0) and 3
// (maximum, default 100 in the scale's units).
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct FieldRecord;
struct ElementRecord;

constexpr int SCALE_ATTR = 14;
constexpr int SCALE_RECORD_LENGTH = 12;
constexpr int SCALE_DECIMALS_BYTE = 10;
constexpr int SCALE_LINES_BYTE = 11;
constexpr int SCALE_OLD_TEXT_BYTE = 12;
constexpr int SCALE_DECIMALS_MAX = 9;
constexpr int SCALE_FIXED_MAX = 999999999;
constexpr int SCALE_ATTR_RANGEL = 2;
constexpr int SCALE_ATTR_RANGEH = 3;
// Presentation control-hook operation told before a scale's value is stored.
constexpr int CTL_SCALE_VALUE = 1792;

// The parameter record (12 bytes) in a temporary buffer: the default record
// for a field without one, else the stored record, converted first when it
// has the older form (unless the screen is in edit mode). Null for null.
const uint8_t* scale_params(const FieldRecord* field);
int scale_decimals(const FieldRecord* field);
int scale_minimum(const FieldRecord* field);
int scale_maximum(const FieldRecord* field);
// Value step of one track cell, at least 1.
int scale_step(const FieldRecord* field);
// The vertical track's lines for a vertical scale, else 1.
int scale_track_lines(const FieldRecord* field);
// The element's value: the minimum for a blank text, else the text read as
// fixed-point and held within the limits.
int scale_value(const ElementRecord* element);
// Stores a value (held within the limits) as the element's text; the element
// is marked modified and not validated.
void scale_value_put(ElementRecord* element, int value);
// The track cell of the thumb (vertical scales count from the bottom).
int scale_thumb_position(const ElementRecord* element);
// Reads a text as a fixed-point number of that many decimals.
int scale_parse_fixed(const char* text, int decimals);
// Writes a fixed-point number as text into buffer (at least 16 bytes).
char* scale_format_fixed(char* buffer, int decimals, int value);
// Columns needed to show the limits.
int scale_width(const FieldRecord* field);
// Sets the field's length to scale_width; 0 or -1.
int scale_size_fit(FieldRecord* field);
