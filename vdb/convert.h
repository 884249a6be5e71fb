// Engine values and their conversion.
//
// The engine holds values of six types (vdb_types.h: 101 small integer and 102
// integer as a 32-bit int, 103 float, 104 double, 105 date-time, 106 text) and
// two states (107 null, 108 no value). Wherever two meet they are converted
// here: operands of expressions, computed values stored into columns, bind
// values coming in and result values going out to the caller's buffers.
//
// A date-time is a 36-byte broken-down time record (VdbDateTime): the first
// nine ints of the C library's calendar record, in the same order. It is
// never handed to the C library as its own record, whose extra fields would
// lie beyond the 36 bytes; the conversions copy it field by field.
//
// Converted texts and date-times that have no target buffer land in
// engine-wide buffers: one 80-character number text, a ring of five 20-
// character date-time texts and a ring of five date-time records, each reused
// in turn. A value pointing into them stays valid until the buffer is reused.
#pragma once

#include <cstdint>
#include <ctime>

#include "vdb/vdb_types.h"

// VdbDateTime, the date-time record, and VdbHostValue are in vdb_api.h.
static_assert(sizeof(VdbDateTime) == 36, "a date-time record is 36 bytes");

// Size of the date-time record in value buffers and lengths.
enum : int { VDB_DATETIME_SIZE = 36 };

// An engine value: type, length (the display length in describe mode) and an
// 8-byte payload by type.
struct VdbValue {
    int type;
    int length;
    union {
        int32_t i;          // 101, 102
        float f;            // 103
        double d;           // 104
        VdbDateTime* tm;    // 105
        char* text;         // 106, zero-terminated
        void* data;         // target buffer of a conversion
    } u;
};


// Converts source into target's type (target->type says which). When the
// target has a length and a data pointer, texts and date-times are written
// into that buffer, else into the engine-wide conversion buffers (or, for a
// source of the same type, the target takes the source's pointer). Sets the
// target's length to the size of the result. A text that is not a number
// reads as 0 with vdb_warning 16; a text that is not a date-time sets
// vdb_error 25. Returns 1.
int vdb_convert(VdbValue* target, const VdbValue* source);

// Reads a date-time text ("yyyy/mm/dd hh.mm.ss", "yyyy/mm/dd hh:mm:ss" or
// "yyyymmddhhmmss") into record. Returns 0, or 25 for a text that is none of
// these or names no valid date (the time of day is not checked).
int vdb_datetime_from_text(VdbDateTime* record, const char* text);

// Writes "yyyy/mm/dd hh:mm:ss" (19 characters and a terminator) into buffer,
// which holds at least 20 bytes. Fields too large for their places are written
// in full but cut at the buffer's end.
void vdb_text_from_datetime(char* buffer, const VdbDateTime* record);

// Seconds since 1970 of the record read as local time.
int32_t vdb_seconds_from_datetime(const VdbDateTime* record);

// The local broken-down time of seconds since 1970 into record; nothing for a
// null record.
void vdb_datetime_from_seconds(VdbDateTime* record, int32_t seconds);

// The engine value of a bind value: null for an indicator of -1, no data
// pointer, or length 0 on a type other than text; date-times and texts are
// copied into the current pool. Other types leave the value untouched.
void vdb_value_from_host(const VdbHostValue* host, VdbValue* value);

// Delivers a value into the caller's buffer, converted to the host's type.
// Returns vdb_error.
int vdb_host_from_value(VdbHostValue* host, const VdbValue* value);

// The value of a column binding (null for indicator -1 or no value buffer);
// date-times and texts point into the column's buffer.
void vdb_value_from_column(const VdbColumn* column, VdbValue* value);

// Stores a value into a column binding, converted to the column's type; a null
// value sets the indicator to -1 and stores nothing. Returns vdb_error.
int vdb_column_from_value(VdbColumn* column, const VdbValue* value);

// 1 when a value counts as null for the operators: missing, or of type 107,
// 108 or -1.
inline int vdb_value_is_null(const VdbValue* value) {
    return !value || value->type == VDB_TYPE_NULL || value->type == VDB_TYPE_NOVALUE || value->type == -1;
}
