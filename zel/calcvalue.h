// Calculator values: the value record that the calculator, the statement
// executor, the call interface and installed-function calls pass between them,
// and the conversions between its types.
//
// A CalcValue holds one of: nothing; a text read from a field, variable or
// procedure result that is not yet classified (field text); a double; a truth
// value; a string; a 32-bit integer; or an owned reference record (a parsed
// item reference not yet turned into a value, or one that names an object by
// id). Text buffers and reference records belong to the value and are released
// with calc_value_free. A text of up to 256 bytes takes a kept 256-byte buffer
// when one is free, else a buffer of its size rounded up to 32 bytes (a longer
// text: exactly its size); freed 256-byte buffers (up to CALC_POOL_BUFFERS)
// and some freed 32-byte ones are kept for reuse rather than given back to
// the allocator (a text of up to 32 bytes takes a kept 32-byte one first).
//
// Conversions work in place on one value and answer 0 or a message number:
// SM_MISMATCH (32894) when the value cannot take the type asked for, SM_MALLOC
// when memory runs out. A value that failed to convert is left unchanged.
//
// One thread; the buffer pool is process-wide.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sm_amount.h"
#include "sm_option.h"

struct ItemRefParse;

// ---- Types ------------------------------------------------------------------------

enum CalcType : uint32_t {
    CALC_EMPTY = 0,
    CALC_FIELD_TEXT = 1,   // text not yet classified: a number, a truth letter or plain text
    CALC_DOUBLE = 2,
    CALC_LOGICAL = 4,      // 0 or 1
    CALC_STRING = 8,
    CALC_INTEGER = 16,
    CALC_REFERENCE = 0x20,   // an owned reference record not yet resolved
    CALC_OBJECT_REF = 0x40,  // a reference record that names an object by id
};

// Masks of types that callers ask for.
constexpr uint32_t CALC_ANY_VALUE = 31;
constexpr uint32_t CALC_TEXT_TYPES = CALC_FIELD_TEXT | CALC_STRING;          // value is a text buffer
constexpr uint32_t CALC_REFERENCE_TYPES = CALC_REFERENCE | CALC_OBJECT_REF;  // value is a reference record
constexpr uint32_t CALC_NUMBER_TYPES = CALC_DOUBLE | CALC_INTEGER;
// The placeholder result of a call in check-only mode: integer, string or double.
constexpr uint32_t CALC_PLACEHOLDER = CALC_INTEGER | CALC_STRING | CALC_DOUBLE;
// A flag of the call interface carried in the type word: the call text held in
// the value is not to be colon-expanded. Not a type.
constexpr uint32_t CALC_NO_EXPAND = 0x4000;
// A flag of a target in the type word: what is delivered into it is read by
// no one (a call statement that keeps no return value), so a result whose
// finish can raise no error is neither finished nor delivered. Not a type.
constexpr uint32_t CALC_UNREAD = 0x8000;

// Size of a pooled text buffer, and how many freed ones are kept.
constexpr size_t CALC_POOL_BUFFER_SIZE = 256;
constexpr int CALC_POOL_BUFFERS = 4;
// The step in which a short text is given room (a power of two dividing
// CALC_POOL_BUFFER_SIZE), and how many freed buffers of just that size are kept.
constexpr size_t CALC_SHORT_BUFFER_SIZE = 32;
constexpr int CALC_SHORT_POOL_BUFFERS = 16;

// Messages of conversions.
constexpr int CALC_ERR_MISMATCH = 32894;   // operand of the wrong type

struct CalcValue {
    union {
        int32_t integer;      // integer and logical values (low half)
        double real;
        char* text;           // field text and string: owned, NUL-terminated
        ItemRefParse* ref;    // reference and object reference: owned
        int64_t raw;
    } v;
    // For text read from a field with an amount edit: that field's amount-edit
    // attribute item {length byte, code 47, data}, used to strip amount
    // punctuation before the text is read as a number. Points into the field's
    // attribute list; null otherwise.
    const unsigned char* amount_edit;
    uint32_t type;           // a CalcType, possibly with CALC_NO_EXPAND or CALC_UNREAD
    uint32_t buffer_size;    // bytes of the owned text buffer; 0 when none is owned
};

// The type of a value without the flags of the type word.
inline uint32_t calc_type(const CalcValue* value) { return value->type & ~(CALC_NO_EXPAND | CALC_UNREAD); }

// ---- Ownership ------------------------------------------------------------------

// Releases what the value owns (a text buffer goes back to the pool when it is a
// pooled size and the pool has room; a reference record is released through
// calc_ref_record_free) and sets its type to 0. Null-safe. A value that owns
// nothing (a number, a truth value, an empty slot) is only cleared, inline:
// most values the interpreter frees are such.
void calc_value_release(CalcValue* value);
inline void calc_value_free(CalcValue* value) {
    if (value == nullptr) return;
    if ((value->type & (CALC_TEXT_TYPES | CALC_REFERENCE_TYPES)) != 0) {
        calc_value_release(value);
        return;
    }
    value->v.raw = 0;
    value->amount_edit = nullptr;
    value->type = 0;
    value->buffer_size = 0;
}

// Gives a value a text buffer of at least size bytes: a value that already owns
// a large enough text buffer keeps it; an owned reference is released first;
// sizes up to 256 take a kept buffer when one is free (a kept 32-byte one
// first for sizes up to 32), else size rounded up to 32 bytes (larger sizes:
// exactly size bytes) are allocated. Text already held is copied into the new
// buffer and the old one freed. A value that held no text gets type CALC_FIELD_TEXT. Returns the
// buffer, or null when memory fails (the value is then unchanged).
char* calc_value_buffer(CalcValue* value, size_t size);

// Sets the value to a copy of length bytes of text (a terminator is added) with
// the type given (CALC_FIELD_TEXT or CALC_STRING), reusing its own buffer when
// large enough. The amount edit is cleared. 0, or SM_MALLOC (value unchanged).
int calc_value_set_text(CalcValue* value, const char* text, size_t length, uint32_t type);
// The same for a NUL-terminated text (null counts as empty).
int calc_value_set_string(CalcValue* value, const char* text, uint32_t type = CALC_STRING);

// Replace whatever the value held by a number or truth value. An integer is
// set inline: every procedure call starts its result as 0.
inline void calc_value_set_integer(CalcValue* value, int32_t integer) {
    uint32_t flags = value->type & CALC_NO_EXPAND;
    calc_value_free(value);
    value->v.integer = integer;
    value->type = flags | CALC_INTEGER;
}
void calc_value_set_double(CalcValue* value, double real);
void calc_value_set_logical(CalcValue* value, bool truth);

// Moves the contents of from into to (to is released first); from becomes empty.
void calc_value_move(CalcValue* to, CalcValue* from);

// ---- Classification ----------------------------------------------------------------

// Copies the data of an amount-edit attribute item {length, code, data} into
// out, zero-filled to the AMT_EDIT_SIZE bytes that the amount functions read.
void calc_amount_edit_data(const unsigned char* item, unsigned char* out);

// True for the configured decimal character, its alternative (the C library's
// point) and '.'.
bool calc_is_decimal_point(int c);

// The kind of number a text holds: CALC_DOUBLE whenever an amount edit is given;
// else, after blanks, an optional sign and blanks, CALC_INTEGER for an integer
// (a base prefix allowed, at most 9 significant digits, a decimal point followed
// only by zeros allowed), CALC_DOUBLE for a real number (a decimal point with a
// non-zero digit after it, or more than 9 significant digits), CALC_FIELD_TEXT
// for anything else (empty text, a lone decimal point, text after the number
// other than blanks). A null text is CALC_FIELD_TEXT.
int calc_number_kind(const char* text, const unsigned char* amount_edit);
// Turns field text without an amount edit that reads as a number (see
// calc_number_kind) into that integer or double with one read of the text,
// as calc_to_integer or calc_to_double would make it: true when it did;
// false, with the value as it was, for any other value or text.
bool calc_field_text_read_number(CalcValue* value);

// Reads the length bytes of text when they are plain decimal digits: an
// optional "-" and 1 to 15 digits without a leading zero (but "0" itself).
// Such a text reads the same under every number setting: CALC_INTEGER with
// *integer set for up to nine digits, CALC_DOUBLE with *real set beyond. 0 for
// any other text (the general reader then decides).
int calc_plain_number(const char* text, size_t length, int32_t* integer, double* real);

// Reads a field text as a number (the text is not changed): amount punctuation
// is stripped by the edit, or by the locale defaults when strip_locale is set;
// then blanks, an optional sign and blanks; an empty rest is the integer 0; an
// integer, read as a double when a decimal point and a non-zero digit follow it
// or when it has 10 or more significant digits; trailing blanks only. Returns
// CALC_INTEGER with *integer set, CALC_DOUBLE with *real set, or 0 when the text
// is no number.
int calc_read_number(const char* text, const unsigned char* amount_edit, bool strip_locale,
                     int32_t* integer, double* real);

// ---- Conversions (in place; 0 or a message number) ---------------------------------

// To a truth value: numbers are true when not zero; field text that is no number
// is true when it begins with the yes character (either case); strings fail.
int calc_to_logical(CalcValue* value);
// To an integer: a double must lie within +-2147483647.01 and be whole; a
// logical becomes 0 or 1; field text is read as a number first; strings fail.
int calc_to_integer(CalcValue* value);
// To a double; strings fail.
int calc_to_double(CalcValue* value);
// To an integer or a double, whichever the value is: logicals become integers,
// field text is read as a number; strings fail.
int calc_to_number(CalcValue* value);
// To a string: field text keeps its text; doubles by the runtime's double
// formatter with the configured default number of decimals; logicals and
// integers as decimal digits.
int calc_to_string(CalcValue* value);
// The text a double is given as a string or stored into a Zel variable (the
// number formatting with the default decimal places and no edit) when that
// is plain digits: a whole number below 1e15 with no decimal places asked
// for. True with the digits in out (size at least 24) then; false for any
// other value, which takes the formatter.
bool calc_double_digits(const CalcValue* value, char* out, size_t size);
// The same for a double held apart from a value.
bool calc_real_digits(double real, char* out, size_t size);
// The room the digits of calc_real_digits take at most, with the zero byte
// after them.
constexpr size_t kWholeDigitsRoom = 17;
// The same into out (kWholeDigitsRoom bytes at least), giving the number of
// digits written (a '-' counted), or 0 for a value that takes the formatter.
size_t calc_whole_digits(double real, char* out);
// The room the text of calc_real_text takes at most, with the zero byte
// after it ("-0.000123456789012345").
constexpr size_t kRealTextRoom = 24;
// The text a double that is not written as digits is given as a string or
// stored into a Zel variable (the number formatting with the default decimal
// places and no edit), written without the formatter when the settings make
// it fifteen significant digits in plain notation ("%.15g" with no exponent
// and no trailing zeros, the point as the decimal character): decimal places
// variable, "." as the configured and the C library's decimal character, a
// finite number whose text has no exponent. The text into out
// (kRealTextRoom bytes at least), *reads_as the number that text reads as
// (the nearest double to its decimal value, as every reader of a number text
// gives it), and its length returned; 0 for any other value or setting,
// which takes the formatter.
size_t calc_real_text(double real, char* out, double* reads_as);
// For a text to be written later: the length of the text calc_real_text
// writes of real now, and in *reads_as the number it reads as, when that
// text is written by arithmetic alone, whatever the settings are then
// (calc_real_text_now writes it); 0 for any other value or setting.
size_t calc_real_text_later(double real, double* reads_as);
// Whether the settings now make calc_real_text write fifteen significant
// digits in plain notation, and calc_real_text_later under such settings,
// which a caller that stores many numbers while nothing changes them has
// checked once.
bool calc_real_text_plain();
// The text of a number for which calc_real_text_later gave a length, as
// calc_real_text wrote it then, into out (kRealTextRoom bytes at least);
// its length.
size_t calc_real_text_now(double real, char* out);
// The digits of a whole number of magnitude below 1e15 as calc_whole_digits
// writes them, whatever the number settings.
size_t calc_integer_digits(long long whole, char* out);
// Whether calc_double_digits gives the value as digits, without writing them.
bool calc_double_is_digits(const CalcValue* value);
namespace calc_digits_detail {
// The option table (opt_table), read where it lies.
extern const int* const option_table;
// The powers of ten that a double holds exactly, 10^0 to 10^22.
extern const double exact_powers[23];
// The parts of the fifteen-digit text, inline for the stores that measure
// a text for every number they keep (calc_real_text_length).
[[gnu::cold]] double real_parts_near_half(double magnitude, double power, double scaled);
[[gnu::cold]] size_t real_parts_length_zeros(bool negative, long long rounded, int k);
// The rest of real_parts once the power k is found, scaled being
// |real| * 10^k rounded, in [1e14 + 1, 1e15 - 1): n is the whole number
// nearest the exact product, the text reads as n / 10^k. False for an exact
// half.
inline bool real_parts_round(double real, double magnitude, int k, double scaled, long long* rounded_out,
                             double* reads_as) {
    // The exact product is scaled + error, |error| at most half a unit in
    // the last place of scaled. Adding 2^52 and taking it away again rounds
    // scaled (below 2^50) to the nearest whole number, ties to even, both
    // steps exact but for that rounding; scaled - nearest is then exact and
    // a whole number of scaled's units (0.5 being one). Unless it is a half
    // it is farther from a half than the error, so nearest is the whole
    // number nearest the exact product too; a product rounded onto the half
    // needs the error, found exactly with a fused multiply-add.
    constexpr double kTwo52 = 4503599627370496.0;
    double nearest = (scaled + kTwo52) - kTwo52;
    if (const double off = scaled - nearest; std::fabs(off) == 0.5) [[unlikely]] {
        const double floor = off > 0 ? nearest : nearest - 1;
        const double error = real_parts_near_half(magnitude, exact_powers[k], scaled);
        if (error == 0) return false;
        nearest = error > 0 ? floor + 1 : floor;
    }
    // (A division of two exact numbers: the nearest double to the text's
    // value.)
    const double value = nearest / exact_powers[k];
    *reads_as = real < 0 ? -value : value;
    *rounded_out = static_cast<long long>(nearest);
    return true;
}

// The fifteen significant digits of |real| are n = round(|real| * 10^k) for
// the k that puts n in [10^14, 10^15), and the text is n with a point k
// digits from its right: rounded (n) and k, and the number the text reads
// as, n / 10^k (a division of two exact numbers, so the nearest double to
// the text's value). False for an exact half, a product near a power of
// ten, or a number outside plain notation: the caller then writes the text
// the slow way.
inline bool real_parts(double real, long long* rounded_out, int* k_out, double* reads_as) {
    const double magnitude = std::fabs(real);
    if (!(magnitude >= 1e-4) || !(magnitude < 1e14)) return false;
    // The decimal exponent of the first digit, from the bits: read as a
    // fixed-point number less the exponent bias, they are log2(magnitude)
    // less at most 0.087 (log2(1 + x) against x), so the estimate is that
    // exponent but for a number within 3% of a power of ten, where it is
    // one off, which the test of the product mends. The power k that puts
    // the product in [1e14 + 1, 1e15 - 1) is the only one that does, so a
    // search that tries the neighbours of a guess finds it whenever it is
    // there.
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const auto log2_fixed = static_cast<int64_t>(bits - (uint64_t{1023} << 52));   // 52 bits of fraction
    constexpr double kLog10Of2Fixed = 0.30102999566398120 / 4503599627370496.0;   // log10(2) / 2^52
    // (Plus 16 before the truncation to round down: the exponent is -5 or more.)
    const int exponent = static_cast<int>(static_cast<double>(log2_fixed) * kLog10Of2Fixed + (16 + 0.013)) - 16;
    int k = 14 - exponent;
    double scaled = magnitude * exact_powers[k];
    // (In that range k is 1 to 18: the number is 1e-4 or more, below 1e14.)
    if (!(scaled >= 1e14 + 1) || !(scaled < 1e15 - 1)) [[unlikely]] {
        k += scaled < 1e14 + 1 ? 1 : -1;
        if (k < 0 || k > 22) return false;
        scaled = magnitude * exact_powers[k];
        if (!(scaled >= 1e14 + 1) || !(scaled < 1e15 - 1)) return false;
    }
    *k_out = k;
    return real_parts_round(real, magnitude, k, scaled, rounded_out, reads_as);
}

// The length of the text real_parts_text writes. With a last digit other
// than 0 every digit is kept: "0." and k - 15 zeros before them when k is
// 15 or more, else the point among them.
inline size_t real_parts_length(bool negative, long long rounded, int k) {
    if (rounded % 10 == 0) return real_parts_length_zeros(negative, rounded, k);
    return (negative ? 1 : 0) + (k >= 15 ? static_cast<size_t>(k) + 2 : 16);
}

// The length of the text of real from its parts (see
// calc_real_text_length).
inline size_t real_parts_text_length(double real, long long rounded, int k, double reads_as) {
    // Fifteen digits that read as a whole number (of at least 1, the number
    // being 1e-4 or more) drop the whole fraction: the text is the sign and
    // the integer's digits. (Their last digit is then 0.)
    if (rounded % 10 == 0 && static_cast<double>(static_cast<long long>(reads_as)) == reads_as) {
        return (real < 0 ? 1 : 0) + static_cast<size_t>(15 - k);
    }
    return real_parts_length(real < 0, rounded, k);
}

}  // namespace calc_digits_detail

// The length of the text calc_real_text writes of real under settings that
// make it fifteen significant digits in plain notation, when arithmetic alone
// writes it, and in *reads_as the number it reads as; 0 for any other value.
inline size_t calc_real_text_length(double real, double* reads_as) {
    long long rounded = 0;
    int k = 0;
    if (!calc_digits_detail::real_parts(real, &rounded, &k, reads_as)) return 0;
    return calc_digits_detail::real_parts_text_length(real, rounded, k, *reads_as);
}

// calc_real_text_length with a guess at the power of ten: *power the k
// (see real_parts) of a number near this one, such as the one measured
// before it into the same variable, and set to this number's. The same
// length and number whatever the guess; a right one spares finding the
// power from the bits, which the next store of a sum otherwise waits on.
[[gnu::always_inline]] inline size_t calc_real_text_length_near(double real, int* power, double* reads_as) {
    const double magnitude = std::fabs(real);
    int k = *power;
    long long rounded = 0;
    // (k from 1 to 18 and the product in range hold the number from 1e-4
    // to 1e14, where real_parts finds that same k.)
    const double scaled = static_cast<unsigned>(k - 1) < 18U ? magnitude * calc_digits_detail::exact_powers[k] : 0.0;
    if (scaled >= 1e14 + 1 && scaled < 1e15 - 1) [[likely]] {
        if (!calc_digits_detail::real_parts_round(real, magnitude, k, scaled, &rounded, reads_as)) return 0;
    } else {
        if (!calc_digits_detail::real_parts(real, &rounded, &k, reads_as)) return 0;
        *power = k;
    }
    return calc_digits_detail::real_parts_text_length(real, rounded, k, *reads_as);
}

// The same for a double itself (inline: every number a call passes is
// asked). The digits are written for a whole number below 1e15, whose
// conversion to an integer is exact, while option DECIMAL_PLACES asks for
// no decimal places.
inline bool calc_real_is_digits(double real) {
    if (!(std::fabs(real) < 1e15)) return false;
    if (static_cast<double>(static_cast<long long>(real)) != real) return false;
    const int places = calc_digits_detail::option_table[DECIMAL_PLACES];
    return places <= 0 || places == PLACES_VARIABLE;
}

// To the type given (one of the value types); calls the matching function above.
int calc_to_type(CalcValue* value, uint32_t type);

// Brings two values to a common type for a comparison: both must be value
// types (else 32897). Field text against a string becomes a string, against a
// double a double, against a logical a logical, against an integer a number
// (the integer becoming a double when the text reads as a double). Two field
// texts: strings when either is no number, integers when neither is real, else
// doubles. A string against another type fails; a logical makes both logicals;
// any other pair becomes doubles. On failure *failed (when not null) is set to
// the value that could not be converted.
int calc_match(CalcValue* a, CalcValue* b, CalcValue** failed = nullptr);

// Compares two matched values of one type: negative, 0 or positive. Strings and
// field texts by byte value, integers and logicals by value, doubles by the sign
// of their difference.
int calc_compare(const CalcValue* a, const CalcValue* b);

// ---- Reference records ---------------------------------------------------------------

// Releases an owned reference record: its item reference and the record itself
// (kept in a small pool for reuse). Defined with the reference code.
void calc_ref_record_free(ItemRefParse* record);
