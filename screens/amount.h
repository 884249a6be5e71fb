// Numbers and amounts: numeric field text and back.
//
// Numeric values live in fields as text. A field may carry an amount edit
// (attribute CURRED, 47) that lays a plain number out with a currency text,
// thousands separators, a decimal character, fill and rounding; stripping removes
// that layout again. Doubles become text by a printf format, a "%t" format or the
// runtime's general form. The decimal characters in force are the configured one
// (first character of message SM_DECIMAL) and the C library's locale point, both
// kept by the message table (msg_derived).
//
// Amount edit data, the bytes of the attribute:
//
//   offset  meaning
//   0       numbered format: 0 none, 1..10 = default format 0..9 (SM_0DEF_CURR..)
//   1       fill character for the rest of the field (0 = blank)
//   2       left-justify (plain fields)
//   3       blank when zero: a value without a digit 1-9 gives the empty text
//   4       format empty: an empty value is formatted as zero
//   5       rounding: '+' toward +infinity, '-' toward -infinity, '.' half up,
//           'E' half to even; anything else truncates
//   6       decimal character (0 = the configured one)
//   7       minimum decimal places shown
//   8       maximum decimal places kept
//   9       thousands separator (0 = none)
//   10      currency placement: 'l' before the number, 'r' after it, 'm' in place
//           of the decimal character
//   11..16  currency text, zero-terminated, at most 5 characters
#pragma once

#include <cstddef>

#include "sm_amount.h"

enum AmountEditByte {
    AMT_NUMBERED = 0,
    AMT_FILL = 1,
    AMT_LEFT_JUSTIFY = 2,
    AMT_BLANK_ZERO = 3,
    AMT_FORMAT_EMPTY = 4,
    AMT_ROUNDING = 5,
    AMT_DECIMAL = 6,
    AMT_MIN_PLACES = 7,
    AMT_MAX_PLACES = 8,
    AMT_SEPARATOR = 9,
    AMT_PLACEMENT = 10,
    AMT_CURRENCY = 11,
};
constexpr int AMT_CURRENCY_MAX = 5;
// Bytes of amount edit data that every function here may read.
constexpr size_t AMT_EDIT_SIZE = AMT_CURRENCY + AMT_CURRENCY_MAX + 1;
constexpr int AMT_NUMBERED_COUNT = 10;

// The first of the ten default amount formats.
constexpr int SM_0DEF_CURR = 32982;

// Longest text of fld_double_format, and the work buffer of amount formatting.
constexpr size_t AMT_DOUBLE_TEXT_MAX = 331;
constexpr size_t AMT_WORK_SIZE = 256;

// The edit's decimal character, or for a null edit or byte 6 of 0 the configured
// decimal character.
int amt_decimal_char(const unsigned char* edit);

// Fills an amount edit from its numbered format (byte 0 of 1..10): fill blank when
// zero, then decimal character, minimum and maximum places, separator, placement
// and currency text from message SM_0DEF_CURR + n - 1 ("d", min digit, max digit,
// separator ('b' blank, 'n' none), placement, currency). 0 (also when byte 0
// names no format), or -1 when the message is missing or malformed; what was read
// before the fault stays set.
int fld_amount_edit_load(unsigned char* edit);

// Removes amount formatting in place: keeps a leading "-", the digits and one
// locale decimal point (where the edit's decimal marker, or failing that the
// locale point, stands), drops leading zeros, separators, currency, fill and
// anything else. Only zeros give "0", no digit the empty text. A null edit uses
// the configured decimal character and no separator. Returns text.
char* fld_amount_strip(char* text, const unsigned char* edit);

// Formats the plain number in buffer (optional "-", digits, at most one decimal
// point: the locale or the configured one) by the edit into exactly `length`
// characters, in place; the caller says whether the field is left-justified.
// buffer has room for size bytes. Returns buffer (an empty text for the empty and
// blank-when-zero cases), or null, with buffer unchanged, when the result would
// not fit the length or the buffer, or the text is not a plain number.
char* amt_format_text(char* buffer, size_t size, const unsigned char* edit, int length, bool left_justify);

// The text a field of `length` characters receives when a number text is put
// through its amount edit: the text stripped by the edit (or, when that lost its
// decimal point, stripped again with the caller's decimal character taken as the
// configured one) and formatted. The result (formatted, or stripped when it did
// not fit) goes to out, cut to size - 1 characters. 0, or -2 when the amount did
// not fit the field.
int amt_reformat(const char* text, const unsigned char* edit, int length, bool left_justify, char* out,
                 size_t size);

// A number text put into a field without an amount edit: when the configured
// decimal character differs from the locale point, the first locale point of
// text is replaced by it, in place.
void amt_plain_decimal(char* text);

// The text of a double in a static buffer of AMT_DOUBLE_TEXT_MAX + 1 bytes,
// valid until the next call:
//  - a printf format (one conversion of a double among e, E, f, F, g, G, with
//    flags, width and precision of at most three digits each, and "%%"): that
//    printout, with the locale point shown as the configured decimal character.
//    A format with anything else is not used, and the value is formatted as
//    without a format;
//  - "%t" width [ "." places ]: truncated to places, right-justified in width
//    (width ignored when an edit is given);
//  - no format: whole numbers as integers, others with fifteen significant
//    digits, exponents written out.
// places: decimal places, PLACES_VARIABLE to drop trailing zeros; with no edit,
// or with force non-zero, the decimals are cut (rounding half up, except "%t")
// or padded to places, raised to the edit's maximum when an edit is given.
const char* fld_double_format(double value, const char* format, int places, int force,
                              const unsigned char* edit);

// Result of amt_double_for_field when the amount edit cannot lay the value out.
constexpr int AMT_DOUBLE_NO_FIT = 254;

// The text a field of `length` characters receives for a double: the value
// formatted by fld_double_format and then, when the field has an amount edit and
// the text begins with a digit (or a non-digit and a digit), laid out by the edit.
// The text goes to out, cut to size - 1 characters. 0, or AMT_DOUBLE_NO_FIT when
// the edit could not lay it out (out then holds the unformatted text).
int amt_double_for_field(double value, const char* format, int places, int force, const unsigned char* edit,
                         int length, bool left_justify, char* out, size_t size);

// True for a printf format that fld_double_format may use with a double.
bool amt_printf_format_ok(const char* format);

// Reads a decimal number at *cursor: an optional sign, digits, a decimal point
// (configured, locale or '.') and digits. The cursor moves past what was read and
// the blanks after it, also when no digit stood there (the value is then 0). At
// most 255 characters of the number are used.
double txt_scan_double(const char** cursor);
