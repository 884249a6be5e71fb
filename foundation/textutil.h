// Small text services shared by the runtime's command interpreters.
//
// Parsing numbers, names, window designations and argument values out of
// command texts (control strings, built-in commands, transaction-manager and
// database-interface command texts), lookups in {name, value} tables, the
// caseless comparison and the name comparison that option FCASE switches,
// string-to-long conversion with base prefixes, and the sleep call through the
// terminal-I/O hook. The exported character classes are in sm_text.h.
//
// A parsing function takes a cursor (the address of a text pointer) and moves it
// past what it read. Unless a function says otherwise it first skips white
// space. When a parser answers -1 (or 0 for a length), the text did not fit and
// the cursor is not meaningful.
#pragma once

#include <cctype>
#include <cstdint>

#include "sm_text.h"

// ---- Comparison and tables ----------------------------------------------------

// Compares at most n characters (n = -1: without bound) of a and b with lower-case
// letters taken as upper case. The difference of the first unequal converted
// characters (a text that ends counts as character 0); 0 when equal.
int txt_strnicmp(const char* a, const char* b, int n);

// The comparison of names of screens, fields, windows and libraries: exact and
// byte-wise when option FCASE is non-zero (the default), else txt_strnicmp over at
// most 4000 characters. Negative, 0 or positive as strcmp.
int txt_name_cmp(const char* a, const char* b);

// One row of a {name, value} table; a table ends with a row whose name is null.
struct SymbolEntry {
    const char* name;
    int32_t value;
};

// The first row whose name equals `name` exactly; the end row when there is none
// or name is null.
const SymbolEntry* sym_find_name(const char* name, const SymbolEntry* table);
// The same, comparing without regard to case.
const SymbolEntry* sym_find_name_nocase(const char* name, const SymbolEntry* table);
// The first row whose value equals `value`, else the end row.
const SymbolEntry* sym_find_value(int32_t value, const SymbolEntry* table);
// a - b for two ints given by address: the ascending order of qsort.
int sym_int_compare(const void* a, const void* b);

// ---- Parsing ------------------------------------------------------------------

// Longest designation txt_parse_name_or_number copies (its buffer holds one more).
constexpr int TXT_DESIGNATION_MAX = 31;
// Longest window name txt_parse_window_ref copies (its buffer holds one more).
constexpr int TXT_WINDOW_NAME_MAX = 260;

// White space as isspace sees it; the common ASCII characters are decided
// without the C library's call.
inline bool txt_is_space(unsigned char c) {
    if (c == ' ') return true;
    if (c > ' ' && c < 0x80) return false;
    return std::isspace(c) != 0;
}

// A blank: a space or a tab.
inline bool txt_is_blank(char c) { return c == ' ' || c == '\t'; }
// A decimal digit of ASCII.
inline bool txt_is_digit(int c) { return c >= '0' && c <= '9'; }

// The first character of text that is not white space; null for a null text.
const char* txt_skip_blanks(const char* text);

// An optional sign and decimal digits; a decimal character and the digits after
// it are skipped (the fraction is dropped). Returns sign * value.
int txt_parse_int(const char** cursor);

// A number as txt_parse_int when the text begins with a sign or digit; otherwise
// an item reference whose value is read as a number. -1 when the reference does
// not resolve.
int txt_parse_int_or_ref(const char** cursor, int field, int occurrence);

// An optional "(" and up to `count` values separated by ",". Before each value a
// "+" sets its sign to 1, a "-" to -1, none to 0; the value itself is read with
// txt_parse_int_or_ref, and a negative value ends the list, as does ")". A list
// that began with "(" must end with ")". The number of values read, or -1.
int txt_parse_int_list(const char** cursor, int* values, int* signs, int field,
                       int occurrence, int count);

// The length of the numeric literal at the start of text (after white space):
// an optional sign, then "0x" and hex digits, or decimal digits with at most one
// decimal point (the configured or the locale one). The literal must be followed
// by the end, white space, ")", "," or "}"; otherwise, or with no digits, 0.
int txt_number_length(const char* text);

// 0 when text begins with a digit; else the number of characters up to the end,
// white space or punctuation other than "$", "." and "_". Skips nothing first.
int txt_name_length(const char* text);

// One designation: "#n" gives n, "#+n" base + n, "#-n" base - n ("#0" and
// negative results are refused), "*" 0, a name 0, "@name" 254. The designation as
// written (at most TXT_DESIGNATION_MAX characters) is copied into buffer. -1 for
// anything else.
int txt_parse_name_or_number(const char** cursor, char* buffer, int base);

// A window designation: "#n" window n counted from the base form, "#-n" n below
// the topmost window; "*" (buffer "*", result 0); or a name (copied into buffer,
// cut to TXT_WINDOW_NAME_MAX characters, result 0). The "#" forms leave the buffer
// empty. -1 when no screen is open (for the "#" forms), for "#+", for a bad
// terminator, a window below the base form or an empty name.
int txt_parse_window_ref(const char** cursor, char* buffer);

// True for the characters that a backslash makes literal in a quoted value:
// double quote, single quote, colon, backslash and backquote.
bool txt_is_escapable(int c);

// One argument value:
//  - a text quoted with ', " or `, up to the same quote; a backslash before an
//    escapable character is dropped. At most `length` characters are copied (no
//    terminator); the number copied is returned; -1 when the quote is not closed;
//  - a numeric literal: its first `length` characters are copied; the literal's
//    full length is returned;
//  - otherwise an item reference: its value, at most `length` characters; -1 when
//    it does not resolve.
int txt_parse_value_arg(const char** cursor, char* buffer, int length, int field,
                        int occurrence);

// Copies the characters up to the next white space (at most size - 1 of them;
// none when size <= 0 or buffer is null) and terminates the buffer; the cursor
// moves to that white space. Skips nothing first. The number copied.
int txt_next_word(const char** cursor, char* buffer, int size);

// White space, an optional sign (no white space after it), then digits of base.
// Base 0 chooses by prefix: "0b" binary, "0x" hexadecimal, a leading "0" octal when
// option OCTAL_SUPPORT is 1 and decimal otherwise (the "0" is consumed either way),
// else decimal. Reading stops at the first character that is not a digit of the
// base; the cursor ends there. sign * value, wrapping on overflow.
long txt_strtol(const char** cursor, int base);
// txt_strtol with base 0; *base_used (when not null) receives the base chosen.
long txt_strtol_base(const char** cursor, int* base_used);

// ---- Waiting ------------------------------------------------------------------

// Waits through the terminal-I/O hook (operation 11 with the address of the time),
// which rounds to the nearest tenth of a second and keeps window messages flowing.
// Without a terminal-I/O hook nothing is waited.
void scr_sleep_hook(int milliseconds);
