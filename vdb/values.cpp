// Stored values: the byte forms of the engine's values, row images and the
// comparison of stored values. The layouts are described in vdb/values.h.
#include "vdb/values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/osfile.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/table.h"

// Turns C values into fixed-width byte fields and back, assembles those fields into row images,
// and orders pairs of stored fields. The column's type code picks the branch for width, encoding,
// delivery and comparison alike, so a change to one type's form has to be made in all four. Rows
// are built and read in one scratch buffer of the engine, so a returned row lasts only until the
// next build or read. Finding bindings by name can be done once into a map, then reduced to steps
// that serve many rows. Refused values and rows leave a code in vdb_error, while the integer
// stream readers just return 0.
int vdb_stored_width(int type, int declared_length) {
    switch (type) {
        case VDB_TYPE_SMALLINT: return VDB_I16_WIDTH;
        case VDB_TYPE_INTEGER: return VDB_I32_WIDTH;
        case VDB_TYPE_REAL:
        case VDB_TYPE_DOUBLE: return VDB_REAL_WIDTH;
        case VDB_TYPE_DATETIME: return VDB_DATETIME_WIDTH;
        case VDB_TYPE_CHAR: return declared_length >= 1 ? declared_length : -1;
        default: return -1;
    }
}

// ---- Integers ---------------------------------------------------------------

int vdb_put_i16_checked(uint8_t* out, int value) {
    // The limits are symmetric because the sign has its own bit: -32768 fits an int16_t but not a
    // 15-bit magnitude. Without this test vdb_put_i16 would cut 32768 to magnitude 0 and store it
    // as zero.
    if (value < -VDB_SMALLINT_MAX || value > VDB_SMALLINT_MAX) {
        vdb_error = VDB_E_RANGE;
        return -1;
    }
    vdb_put_i16(out, value);
    return 0;
}

// Keeps the error path out of the inline vdb_put_i32, which returns this result directly, so it
// must stay nonzero for callers to see the refusal.
int vdb_put_i32_refused() {
    vdb_error = VDB_E_RANGE;
    return -1;
}


// Writes encoded bytes through the checked writes: 0, or -1 with code 51 or 52.
static int write_encoded(FILE* stream, const uint8_t* bytes, size_t n) {
    return os_write(stream, bytes, n) == 0 ? 0 : vdb_io_failed(stream);
}

// Does not check the range: 40000 is stored with its low 15 bits, as 7232. Values that may exceed
// 32767 in magnitude belong in vdb_write_i16_checked.
int vdb_write_i16(FILE* stream, int value) {
    uint8_t bytes[VDB_I16_WIDTH];
    vdb_put_i16(bytes, value);
    return write_encoded(stream, bytes, sizeof bytes);
}

int vdb_write_i16_checked(FILE* stream, int value) {
    uint8_t bytes[VDB_I16_WIDTH];
    // Encoding comes before any output, so a refused value leaves the stream and its position as
    // they were.
    if (vdb_put_i16_checked(bytes, value) != 0) return -1;
    return write_encoded(stream, bytes, sizeof bytes);
}

int vdb_write_i32(FILE* stream, int32_t value) {
    uint8_t bytes[VDB_I32_WIDTH];
    // Only INT32_MIN is refused here, again before a byte reaches the stream.
    if (vdb_put_i32(bytes, value) != 0) return -1;
    return write_encoded(stream, bytes, sizeof bytes);
}

int vdb_read_i16(FILE* stream, int16_t* value) {
    uint8_t bytes[VDB_I16_WIDTH];
    // The two bytes are asked for as one item, so a lone trailing byte counts as 0 items. *value
    // is then left unchanged and vdb_error is not set; the caller decides whether the end of the
    // data is an error.
    if (std::fread(bytes, sizeof bytes, 1, stream) != 1) return 0;
    *value = vdb_get_i16(bytes);
    return 1;
}

// Goes through an int16_t because vdb_read_i16 stores exactly that type; the assignment then
// widens with the sign kept, and a failed read leaves *value alone.
int vdb_read_i16_int(FILE* stream, int* value) {
    int16_t v = 0;
    if (vdb_read_i16(stream, &v) != 1) return 0;
    *value = v;
    return 1;
}

int vdb_read_i32(FILE* stream, int32_t* value) {
    uint8_t bytes[VDB_I32_WIDTH];
    if (std::fread(bytes, sizeof bytes, 1, stream) != 1) return 0;
    *value = vdb_get_i32(bytes);
    return 1;
}

// ---- Reals ------------------------------------------------------------------

// The whole part of a mantissa digit, at most 255.
static int real_digit(double scaled) {
    double whole = std::floor(scaled);
    return whole > 255.0 ? 255 : static_cast<int>(whole);
}

int vdb_put_real(uint8_t* out, double value) {
    // Tested before out is touched, so a refused value leaves the old field bytes in place.
    if (!std::isfinite(value)) {
        vdb_error = VDB_E_RANGE;
        return -1;
    }
    std::memset(out, 0, VDB_REAL_WIDTH);
    // Negative zero also compares equal to 0.0, so it is stored as ten zero bytes and loses its
    // sign.
    if (value == 0.0) return 0;
    int sign = 0;
    // The sign must be stripped before the bits are copied: the shift by 52 below then yields the
    // exponent field alone, with no sign bit above it.
    if (value < 0) {
        sign = 0x80;
        value = -value;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // An exponent field of 0 now means a subnormal, since zero has already returned; those have no
    // implicit leading one and go to the frexp path. Worked case 1.5: the field is 1023, so biased
    // is 32769 and the mantissa's top byte is C0, which gives 40 00 C0 and seven zero bytes.
    if (const int exponent = static_cast<int>(bits >> 52); exponent != 0) {
        // A normal double: value = m * 2^e with m = 1.fraction / 2, so the
        // mantissa bytes are the fraction's bits under a leading one, as the
        // digit loop below finds them one byte at a time.
        const unsigned biased = static_cast<unsigned>(exponent - 1022 + 32768) & 0xffff;
        const uint64_t mantissa = (uint64_t{1} << 63) | ((bits & ((uint64_t{1} << 52) - 1)) << 11);
        out[0] = static_cast<uint8_t>(((biased >> 9) & 0x7f) | sign);
        out[1] = static_cast<uint8_t>((biased >> 1) & 0xff);
        out[2] = static_cast<uint8_t>(((biased & 1) << 7) | ((mantissa >> 56) & 0x7f));
        for (int i = 3; i < VDB_REAL_WIDTH; i++) out[i] = static_cast<uint8_t>(mantissa >> (8 * (VDB_REAL_WIDTH - 1 - i)));
        return 0;
    }
    int e = 0;
    // frexp normalizes the subnormal, so m is at least 0.5 and the first digit at least 128.
    // Masking that digit with 0x7f drops just the implicit leading one, whose place holds the
    // exponent's low bit.
    double m = std::frexp(value, &e);
    unsigned biased = static_cast<unsigned>(e + 32768) & 0xffff;
    out[0] = static_cast<uint8_t>(((biased >> 9) & 0x7f) | sign);
    out[1] = static_cast<uint8_t>((biased >> 1) & 0xff);
    double scaled = m * 256.0;
    int digit = real_digit(scaled);
    out[2] = static_cast<uint8_t>(((biased & 1) << 7) | (digit & 0x7f));
    // Each round removes the whole part and scales the rest by 256. Both steps are exact in binary
    // floating point, so no mantissa bit is lost.
    double fraction = scaled - digit;
    for (int i = 3; i < VDB_REAL_WIDTH; i++) {
        scaled = fraction * 256.0;
        digit = real_digit(scaled);
        out[i] = static_cast<uint8_t>(digit);
        fraction = scaled - digit;
    }
    return 0;
}

double vdb_get_real_any(const uint8_t* in) {
    // Bytes 2 to 9, most significant first: the exponent's low bit, then the
    // mantissa's 63 bits under its leading one.
    static_assert(VDB_REAL_WIDTH == 2 + sizeof(uint64_t));
    uint64_t low = 0;
    std::memcpy(&low, in + 2, sizeof low);
    if constexpr (std::endian::native == std::endian::little) low = __builtin_bswap64(low);
    if (low == 0 && in[0] == 0 && in[1] == 0) return 0.0;
    int biased = ((in[0] & 0x7f) << 9) | (in[1] << 1) | (in[2] >> 7);
    // The 64-bit mantissa, leading bit set; a double written here leaves its
    // low 11 bits zero, and then it converts exactly, as the sum below does.
    const uint64_t mantissa = low | (uint64_t{1} << 63);
    if ((mantissa & 0x7ff) == 0) {
        // value = mantissa * 2^(biased - 32768 - 64); inside a double's
        // normal range its bits are put together directly.
        const int exponent = biased - 32768 - 1 + 1023;
        // Fields 0 and 2047 mean subnormal and infinity or NaN in a double, so they must not be
        // assembled from bits. For 1.0 biased is 32769 and the exponent comes out as 1023.
        if (exponent >= 1 && exponent <= 2046) {
            const uint64_t bits = (static_cast<uint64_t>(in[0] & 0x80) << 56) | (static_cast<uint64_t>(exponent) << 52) |
                                  ((mantissa >> 11) & ((uint64_t{1} << 52) - 1));
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        // Reached for exponents outside the normal range: ldexp produces the subnormal, or zero or
        // infinity when the value is beyond what a double holds.
        double value = std::ldexp(static_cast<double>(mantissa), biased - 32768 - 64);
        return (in[0] & 0x80) ? -value : value;
    }
    double a = 0.0;
    // Sums the bytes from least to most significant, so the small terms are added together before
    // the large ones. Byte 2 joins last, with 0x80 putting the implicit one over the exponent bit
    // stored there.
    for (int i = VDB_REAL_WIDTH - 1; i >= 3; i--) a = (a + in[i]) / 256.0;
    double value = std::ldexp((a + (in[2] | 0x80)) / 256.0, biased - 32768);
    return (in[0] & 0x80) ? -value : value;
}

// Real columns are written from a float widened to double, which is exact, so narrowing here gives
// back the same float.
float vdb_get_real_float(const uint8_t* in) { return static_cast<float>(vdb_get_real(in)); }

// ---- Datetimes --------------------------------------------------------------

void vdb_put_datetime(uint8_t* out, const struct tm* value) {
    vdb_put_i16(out, value->tm_year);
    // struct tm counts months from 0 and the stored form from 1; vdb_get_datetime takes the 1 off
    // again. Both sides must keep the same shift.
    out[2] = static_cast<uint8_t>(value->tm_mon + 1);
    out[3] = static_cast<uint8_t>(value->tm_mday);
    out[4] = static_cast<uint8_t>(value->tm_hour);
    out[5] = static_cast<uint8_t>(value->tm_min);
    out[6] = static_cast<uint8_t>(value->tm_sec);
}

void vdb_get_datetime(const uint8_t* in, struct tm* value) {
    value->tm_year = vdb_get_i16(in);
    value->tm_mon = in[2] - 1;
    value->tm_mday = in[3];
    value->tm_hour = in[4];
    value->tm_min = in[5];
    value->tm_sec = in[6];
}

// ---- Names ------------------------------------------------------------------

void vdb_put_name(uint8_t* field, const char* name) {
    std::memset(field, 0, VDB_NAME_MAX);
    // A name that fills the field has no terminating zero, so code reading the field must bound
    // its length by VDB_NAME_MAX.
    std::memcpy(field, name, strnlen(name, VDB_NAME_MAX));
}

// ---- Rows -------------------------------------------------------------------

static bool same_binding_name(const char* a, const char* b) {
    return std::strncmp(a, b, VDB_NAME_SIZE) == 0;
}

VdbColumn* vdb_find_binding(const char* name, VdbColumn* list, int count, int hint) {
    if (list == nullptr) return nullptr;
    // A list in table order matches here at once, without a scan. With duplicate names the hinted
    // entry wins over an earlier one, and a hint outside the list simply falls through to the
    // scan.
    if (hint >= 0 && hint < count && same_binding_name(list[hint].name, name)) return &list[hint];
    for (int i = 0; i < count; i++) {
        if (same_binding_name(list[i].name, name)) return &list[i];
    }
    return nullptr;
}

int vdb_row_length(const VdbTableDesc* table) {
    // Starts at 1 for the status byte, so even a table without columns has a nonzero length and 0
    // is free to mean failure. Columns of widths 4 and 10 give 1 + 6 + 12 = 19.
    int length = 1;
    for (int i = 0; i < table->ncols; i++) {
        const VdbColumn& c = table->columns[i];
        if (c.type < VDB_TYPE_SMALLINT || c.type > VDB_TYPE_CHAR) {
            vdb_error = VDB_E_DAMAGED;
            return 0;
        }
        length += c.length + VDB_INDICATOR_WIDTH;
    }
    return length;
}

uint8_t* vdb_read_row(FILE* stream, const VdbTableDesc* table, int* length) {
    uint8_t* row = vdb_engine.row_scratch;
    std::memset(row, 0, VDB_ROW_SCRATCH_SIZE);
    int n = vdb_row_length(table);
    if (n == 0) return nullptr;
    // Counts single bytes, so a partly read row is noticed. *length is set only after a full read.
    if (std::fread(row, 1, static_cast<size_t>(n), stream) != static_cast<size_t>(n)) {
        vdb_error = VDB_E_DAMAGED;
        return nullptr;
    }
    *length = n;
    return row;
}

// Encodes a caller's value of the column's type into its field.
static int encode_value(uint8_t* field, const VdbColumn& column, const void* value) {
    switch (column.type) {
        case VDB_TYPE_SMALLINT:
            // Small integers are passed in as int32_t, not int16_t, and deliver_field hands them
            // back the same way; a binding must point to four bytes for either integer type.
            return vdb_put_i16_checked(field, *static_cast<const int32_t*>(value));
        case VDB_TYPE_INTEGER:
            return vdb_put_i32(field, *static_cast<const int32_t*>(value));
        case VDB_TYPE_REAL:
            return vdb_put_real(field, static_cast<double>(*static_cast<const float*>(value)));
        case VDB_TYPE_DOUBLE:
            return vdb_put_real(field, *static_cast<const double*>(value));
        case VDB_TYPE_DATETIME:
            vdb_put_datetime(field, static_cast<const struct tm*>(value));
            return 0;
        case VDB_TYPE_CHAR: {
            const char* text = static_cast<const char*>(value);
            // Looks at no more than column.length bytes, so the text needs no terminator when it
            // fills the field. Shorter text relies on build_row_from having zeroed the rest.
            size_t n = strnlen(text, static_cast<size_t>(column.length));
            std::memcpy(field, text, n);
            return 0;
        }
        default:
            vdb_error = VDB_E_DAMAGED;
            return -1;
    }
}

// vdb_build_row with each column's binding given by binding_of(i).
template <typename BindingOf>
static uint8_t* build_row_from(BindingOf binding_of, const VdbTableDesc* table, const uint8_t* previous,
                               int* length) {
    uint8_t* row = vdb_engine.row_scratch;
    // Only the row's own bytes are cleared: every caller takes *length bytes.
    int width = 1;
    for (int i = 0; i < table->ncols; i++) width += table->columns[i].length + VDB_INDICATOR_WIDTH;
    // The buffer is cleared before previous is read, so previous must not point into the row
    // scratch buffer. The zeros also supply the live status byte and the padding of short texts.
    std::memset(row, 0, static_cast<size_t>(std::min(width, VDB_ROW_SCRATCH_SIZE)));
    int offset = 1;
    for (int i = 0; i < table->ncols; i++) {
        const VdbColumn& column = table->columns[i];
        const VdbColumn* binding = binding_of(i);
        int indicator = binding != nullptr ? binding->indicator : static_cast<int>(VDB_IND_NULL);
        const void* value = binding != nullptr ? binding->value : nullptr;
        // In an update, a NOT NULL column without a value pointer passes, because it keeps its
        // previous field. It is refused when a value comes with a null indicator, or in an insert
        // where nothing can fill it.
        if (indicator == VDB_IND_NULL && column.notnull != 0 &&
            (value != nullptr || previous == nullptr)) {
            vdb_error = VDB_E_NULL_NOT_NULL;
            return nullptr;
        }
        uint8_t* field = row + offset;
        if (value != nullptr) {
            // A value is encoded even when its indicator says null, so an unencodable one still
            // fails the row.
            if (encode_value(field, column, value) != 0) return nullptr;
            vdb_put_i16(field + column.length, indicator);
        } else if (previous != nullptr) {
            // Field and indicator are copied together. The same offset serves both rows because
            // previous has the layout of the same table.
            std::memcpy(field, previous + offset, static_cast<size_t>(column.length) + VDB_INDICATOR_WIDTH);
        } else {
            vdb_put_i16(field + column.length, indicator);
        }
        offset += column.length + VDB_INDICATOR_WIDTH;
    }
    *length = offset;
    return row;
}

uint8_t* vdb_build_row(VdbColumn* list, int count, const VdbTableDesc* table,
                       const uint8_t* previous, int* length) {
    // Passes the column's own position as the hint, so a list in table order costs one name
    // comparison per column.
    return build_row_from(
        [&](int i) -> const VdbColumn* { return vdb_find_binding(table->columns[i].name, list, count, i); }, table,
        previous, length);
}

uint8_t* vdb_build_row_mapped(const VdbColumn* list, const int16_t* map, const VdbTableDesc* table,
                              const uint8_t* previous, int* length) {
    return build_row_from([&](int i) -> const VdbColumn* { return map[i] >= 0 ? &list[map[i]] : nullptr; }, table,
                          previous, length);
}

// Copies one stored field of a column into its binding.
static void deliver_field(const VdbColumn& column, const uint8_t* field, VdbColumn* binding) {
    // A null value pointer lets a caller ask for the indicator alone.
    if (binding->value != nullptr) {
        switch (column.type) {
            case VDB_TYPE_SMALLINT:
                *static_cast<int32_t*>(binding->value) = vdb_get_i16(field);
                break;
            case VDB_TYPE_INTEGER:
                *static_cast<int32_t*>(binding->value) = vdb_get_i32(field);
                break;
            case VDB_TYPE_REAL:
                *static_cast<float*>(binding->value) = vdb_get_real_float(field);
                break;
            case VDB_TYPE_DOUBLE:
                *static_cast<double*>(binding->value) = vdb_get_real(field);
                break;
            case VDB_TYPE_DATETIME:
                vdb_get_datetime(field, static_cast<struct tm*>(binding->value));
                break;
            case VDB_TYPE_CHAR: {
                // No terminating zero is added and bytes beyond n stay as they were, so the caller
                // has to bound or terminate the text itself.
                int n = column.length < binding->length ? column.length : binding->length;
                if (n > 0) std::memcpy(binding->value, field, static_cast<size_t>(n));
                break;
            }
            default:
                break;
        }
    }
    // The value above is copied even for a null column, so the indicator must be checked before
    // the value is used.
    binding->indicator = vdb_get_i16(field + column.length);
}

void vdb_deliver_row(const uint8_t* row, const VdbTableDesc* table, VdbColumn* list, int count) {
    int offset = 1;
    for (int i = 0; i < table->ncols; i++) {
        const VdbColumn& column = table->columns[i];
        const uint8_t* field = row + offset;
        // Advanced before the lookup, so a column without a binding still moves the offset to the
        // next field.
        offset += column.length + VDB_INDICATOR_WIDTH;
        VdbColumn* binding = vdb_find_binding(column.name, list, count, i);
        if (binding != nullptr) deliver_field(column, field, binding);
    }
}

void vdb_delivery_map(const VdbTableDesc* table, VdbColumn* list, int count, int16_t* map) {
    for (int i = 0; i < table->ncols; i++) {
        const VdbColumn* binding = vdb_find_binding(table->columns[i].name, list, count, i);
        // Entries are positions in the list, so the map stays valid only while the list keeps its
        // order and names.
        map[i] = static_cast<int16_t>(binding != nullptr ? binding - list : -1);
    }
}

int vdb_delivery_steps(const VdbTableDesc* table, const int16_t* map, VdbDeliveryStep* steps) {
    int count = 0;
    int offset = 1;
    for (int i = 0; i < table->ncols; i++) {
        if (map[i] >= 0) {
            // Offsets count skipped columns too. For widths 4, 10 and 2 with map 1, -1, 0 the
            // fields start at 1, 7 and 19, and the steps are (0, 1, 1) and (2, 0, 19).
            steps[count++] = {static_cast<int16_t>(i), map[i], static_cast<int16_t>(offset)};
        }
        offset += table->columns[i].length + VDB_INDICATOR_WIDTH;
    }
    return count;
}

void vdb_deliver_row_steps(const uint8_t* row, const VdbTableDesc* table, VdbColumn* list,
                           const VdbDeliveryStep* steps, int count) {
    for (int k = 0; k < count; k++) {
        const VdbDeliveryStep& step = steps[k];
        // Nothing is looked up or checked here: the steps must have been made for this table
        // layout and this list.
        deliver_field(table->columns[step.column], row + step.offset, &list[step.target]);
    }
}

// ---- Comparison -------------------------------------------------------------

template <typename T>
static int three_way(T a, T b) {
    // Compares instead of subtracting, since the difference of two 32-bit integers can overflow.
    return a < b ? -1 : (a > b ? 1 : 0);
}

static int compare_smallint(const uint8_t* a, const uint8_t* b, int) {
    // Decoded first because sign-magnitude bytes do not sort by value: -1 is 80 01 and would come
    // after 1, which is 00 01.
    return three_way(vdb_get_i16(a), vdb_get_i16(b));
}
static int compare_integer(const uint8_t* a, const uint8_t* b, int) {
    return three_way(vdb_get_i32(a), vdb_get_i32(b));
}
static int compare_real(const uint8_t* a, const uint8_t* b, int) {
    return three_way(vdb_get_real_float(a), vdb_get_real_float(b));
}
// Whether a stored double is zero (all bytes zero) or a normal double held
// exactly (its exponent in a double's normal range, the mantissa's low 11
// bits zero): every double the engine writes. Two such values compare as
// their sign and then their bytes do, the exponent coming before the mantissa.
static bool exact_double(const uint8_t* in) {
    int biased = ((in[0] & 0x7f) << 9) | (in[1] << 1) | (in[2] >> 7);
    // Any other bit set under a zero exponent, the sign bit included, sends the pair to the
    // decoding comparison.
    if (biased == 0) {
        for (int i = 0; i < VDB_REAL_WIDTH; i++) {
            if (in[i] != 0) return false;
        }
        return true;
    }
    // These bounds are the exponents -1021 to 1024 that frexp gives for normal doubles. Byte 9 and
    // the low three bits of byte 8 are the 11 mantissa bits a double cannot fill.
    return biased >= 32768 - 1021 && biased <= 32768 + 1024 && in[9] == 0 && (in[8] & 0x07) == 0;
}
static int compare_double(const uint8_t* a, const uint8_t* b, int) {
    if (exact_double(a) && exact_double(b)) {
        const bool negative_a = (a[0] & 0x80) != 0;
        const bool negative_b = (b[0] & 0x80) != 0;
        if (negative_a != negative_b) return negative_a ? -1 : 1;
        int c = std::memcmp(a, b, VDB_REAL_WIDTH);
        // Reduced to -1, 0 or 1 before it may be negated, as memcmp promises only a sign and
        // negating the smallest int would overflow.
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
        // For negatives a larger magnitude means a smaller value: -2.0 begins C0 01 00 and -1.0
        // begins C0 00 80, so memcmp puts -2.0 higher and the result is turned round.
        return negative_a ? -c : c;
    }
    // Subnormals and mantissas longer than a double's are decoded and compared as doubles.
    return three_way(vdb_get_real(a), vdb_get_real(b));
}
static int compare_stored_datetime(const uint8_t* a, const uint8_t* b, int) {
    // Fields run from year down to second, so for years from 1900 on byte order is time order.
    // Only the sign of the result has meaning.
    return std::memcmp(a, b, VDB_DATETIME_WIDTH);
}
static int compare_char(const uint8_t* a, const uint8_t* b, int width) {
    // Stops at the first zero byte or at width, so a full field without a terminator compares
    // correctly; width must therefore be the column's stored width.
    return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                        static_cast<size_t>(width));
}

// The function is picked once per column and then called per pair. Only the character one uses
// width; the others rely on their type's fixed size. Check for null before calling the result.
VdbCompareFn vdb_compare_for_type(int type) {
    switch (type) {
        case VDB_TYPE_SMALLINT: return compare_smallint;
        case VDB_TYPE_INTEGER: return compare_integer;
        case VDB_TYPE_REAL: return compare_real;
        case VDB_TYPE_DOUBLE: return compare_double;
        case VDB_TYPE_DATETIME: return compare_stored_datetime;
        case VDB_TYPE_CHAR: return compare_char;
        default: return nullptr;
    }
}
