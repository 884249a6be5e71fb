// Stored values of the built-in engine: the byte forms of integers, reals,
// datetimes and texts in database files and journals, row images built from
// column lists and decoded back into them, and comparison of stored values.
//
// Integers are big-endian sign-magnitude: the top bit of the first byte is the
// sign, the other bits the magnitude, most significant byte first.
//   i16  2 bytes, magnitude 0..32767        1024 = 04 00, -1 = 80 01
//   i32  4 bytes, magnitude 0..2147483647   -5 = 80 00 00 05
// Both encodings of zero read as 0. -2147483648 has no i32 form: writing it is
// refused with code 29, as writing a small integer outside -32767..32767 is.
//
// Ten-byte real (types 103 and 104): zero is ten zero bytes; any other x is
// |x| = m * 2^e with m in [0.5, 1) and E = e + 32768:
//   byte 0     bit 7 sign, bits 6-0 bits 15-9 of E
//   byte 1     bits 8-1 of E
//   byte 2     bit 7 bit 0 of E, bits 6-0 mantissa bits 2-8 (bit 1 implicit)
//   bytes 3-9  the next 56 mantissa bits, most significant first
// 1.0 = 40 00 80 00 00 00 00 00 00 00. Infinity and NaN have no form.
//
// Seven-byte datetime (type 105): i16 years since 1900, month 1-12, day, hour,
// minute, second. 1999-12-31 23:59:58 = 00 63 0C 1F 17 3B 3A.
//
// Character (type 106): the text in an n-byte field, zero-padded; a text of n or
// more characters fills the field without a terminating zero.
//
// Row image: status byte (0 live, 1 deleted), then per column its stored value
// and its i16 indicator (0 present, -1 null).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "vdb/vdb_types.h"

struct VdbTableDesc;

constexpr int VDB_I16_WIDTH = 2;
constexpr int VDB_I32_WIDTH = 4;
constexpr int VDB_REAL_WIDTH = 10;
constexpr int VDB_DATETIME_WIDTH = 7;
constexpr int VDB_INDICATOR_WIDTH = 2;
constexpr int VDB_ROW_STATUS_LIVE = 0;
constexpr int VDB_ROW_STATUS_DELETED = 1;
constexpr int VDB_SMALLINT_MAX = 32767;

// Stored width of a column of a type (declared_length for characters); -1 for a
// type outside 101..106 or a character length below 1.
int vdb_stored_width(int type, int declared_length);

// ---- Integers ---------------------------------------------------------------

// Writes value as i16; the magnitude is cut to 15 bits. (Inline, as the
// readers are: rows and journal records are written through these for every
// value.)
inline void vdb_put_i16(uint8_t* out, int value) {
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // The sign and magnitude as one word, stored high byte first (one store).
    const uint32_t word = (magnitude & 0x7fff) | (value < 0 ? 0x8000u : 0u);
    out[0] = static_cast<uint8_t>(word >> 8);
    out[1] = static_cast<uint8_t>(word);
}
// Writes value as i16; -1 with code 29 (nothing written) outside -32767..32767.
int vdb_put_i16_checked(uint8_t* out, int value);
// Sign and magnitude, the sign in the top bit (inline: rows and sort
// records are read through these for every value).
inline int16_t vdb_get_i16(const uint8_t* in) {
    int magnitude = ((in[0] & 0x7f) << 8) | in[1];
    return static_cast<int16_t>((in[0] & 0x80) ? -magnitude : magnitude);
}
// Code 29 for an integer without an i32 form; -1.
int vdb_put_i32_refused();
// Writes value as i32; -1 with code 29 (nothing written) for -2147483648.
inline int vdb_put_i32(uint8_t* out, int32_t value) {
    if (value == INT32_MIN) return vdb_put_i32_refused();
    const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
    const uint32_t word = magnitude | (value < 0 ? 0x80000000u : 0u);
    out[0] = static_cast<uint8_t>(word >> 24);
    out[1] = static_cast<uint8_t>(word >> 16);
    out[2] = static_cast<uint8_t>(word >> 8);
    out[3] = static_cast<uint8_t>(word);
    return 0;
}
inline int32_t vdb_get_i32(const uint8_t* in) {
    // One load of the four bytes, most significant first.
    uint32_t bits = 0;
    std::memcpy(&bits, in, sizeof bits);
    if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap32(bits);
    const auto magnitude = static_cast<int32_t>(bits & 0x7fffffffu);
    return (bits >> 31) != 0 ? -magnitude : magnitude;
}

// Stream forms at the stream's position. The writers return 0, or -1 (code 29
// for a value without an encoding, nothing written; 51 or 52 for a failed
// write); the readers return the
// number of complete items read, 0 or 1.
int vdb_write_i16(FILE* stream, int value);
int vdb_write_i16_checked(FILE* stream, int value);
int vdb_write_i32(FILE* stream, int32_t value);
int vdb_read_i16(FILE* stream, int16_t* value);
int vdb_read_i16_int(FILE* stream, int* value);
int vdb_read_i32(FILE* stream, int32_t* value);

// ---- Reals and datetimes ----------------------------------------------------

// Writes a real; infinity and NaN have no ten-byte form and are refused with
// code 29 and -1 (nothing written).
int vdb_put_real(uint8_t* out, double value);
// Any real's value (zero, a double's form, or a mantissa longer than a
// double's, rounded).
double vdb_get_real_any(const uint8_t* in);
// A real's value. Inline for the form every stored double has (its mantissa's
// low 11 bits zero, its exponent in a double's normal range), which puts the
// double's bits together directly: conditions test stored reals row by row.
inline double vdb_get_real(const uint8_t* in) {
    static_assert(VDB_REAL_WIDTH == 2 + sizeof(uint64_t));
    uint64_t low = 0;
    std::memcpy(&low, in + 2, sizeof low);
    if constexpr (std::endian::native == std::endian::little) low = __builtin_bswap64(low);
    const int biased = ((in[0] & 0x7f) << 9) | (in[1] << 1) | static_cast<int>(low >> 63);
    const int exponent = biased - 32768 - 1 + 1023;
    if ((low & 0x7ff) != 0 || exponent < 1 || exponent > 2046) return vdb_get_real_any(in);
    const uint64_t bits = (static_cast<uint64_t>(in[0] & 0x80) << 56) | (static_cast<uint64_t>(exponent) << 52) |
                          ((low >> 11) & ((uint64_t{1} << 52) - 1));
    return std::bit_cast<double>(bits);
}
float vdb_get_real_float(const uint8_t* in);

// Only seconds, minutes, hours, day, month and year of the record are read or
// written; its other fields are left as they were.
void vdb_put_datetime(uint8_t* out, const struct tm* value);
void vdb_get_datetime(const uint8_t* in, struct tm* value);

// ---- Names ------------------------------------------------------------------

// Writes a table or column name as its 32-byte catalog field: cut to 32
// characters, zero-padded.
void vdb_put_name(uint8_t* field, const char* name);

// ---- Rows -------------------------------------------------------------------

// The binding of a column name in a column list: the binding at index hint is
// tried first, then the list from the start; null when there is none.
VdbColumn* vdb_find_binding(const char* name, VdbColumn* list, int count, int hint);

// 1 + the sum over the table's columns of (stored width + 2); 0 with code 18
// when a column type is outside 101..106.
int vdb_row_length(const VdbTableDesc* table);

// Reads one row of the table at the stream's position into the engine's row
// scratch buffer (zeroed first) and returns it with its length; null with code
// 18 on a short read.
uint8_t* vdb_read_row(FILE* stream, const VdbTableDesc* table, int* length);

// Builds the row image of a column list in the row scratch buffer and returns
// it with its length. Columns without a binding value keep the previous row's
// field and indicator (update) or are null (insert, previous null). Null with
// code 45 (a NOT NULL column left null) or 29 (an integer without encoding).
uint8_t* vdb_build_row(VdbColumn* list, int count, const VdbTableDesc* table,
                       const uint8_t* previous, int* length);
// vdb_build_row with the bindings of a map of vdb_delivery_map (made for the
// same list and table), which spares finding each column's binding by name.
uint8_t* vdb_build_row_mapped(const VdbColumn* list, const int16_t* map, const VdbTableDesc* table,
                              const uint8_t* previous, int* length);

// Delivers a stored row into a column list: each table column goes to the
// binding of its name (unmatched columns are skipped); a binding with a value
// pointer receives the decoded value (texts: at most the smaller of the stored
// width and the binding's length), and every matched binding its indicator.
void vdb_deliver_row(const uint8_t* row, const VdbTableDesc* table, VdbColumn* list, int count);
// Where each column of a table goes in a list: map[i] (table->ncols entries)
// is the index of column i's binding, found as vdb_deliver_row finds it, or
// -1 when the list has none.
void vdb_delivery_map(const VdbTableDesc* table, VdbColumn* list, int count, int16_t* map);
// The columns a map delivers, in table order: the column, the index of its
// binding and the offset of its field in the stored row.
struct VdbDeliveryStep {
    int16_t column;
    int16_t target;
    int16_t offset;
};
// Writes the steps of a map into steps (room for table->ncols); their count.
int vdb_delivery_steps(const VdbTableDesc* table, const int16_t* map, VdbDeliveryStep* steps);
// vdb_deliver_row into the bindings of a map's steps: only the columns it
// delivers are visited.
void vdb_deliver_row_steps(const uint8_t* row, const VdbTableDesc* table, VdbColumn* list,
                           const VdbDeliveryStep* steps, int count);

// ---- Comparison -------------------------------------------------------------

// Compares two stored values of one type and width: negative, 0 or positive.
using VdbCompareFn = int (*)(const uint8_t* a, const uint8_t* b, int width);

// The compare function of a column type; null for a type outside 101..106.
VdbCompareFn vdb_compare_for_type(int type);
