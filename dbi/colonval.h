// SQL literals of the current engine: the ":+name" and ":=name" forms of
// colon expansion, dm_expand, and the engine form of date values.
//
// A value becomes a literal by its data type: strings are quoted with the
// first of the engine's quote characters, each quote inside escaped with the
// engine's quote_char (by default doubled); numbers go in as they stand once
// their amount formatting is removed, but only when they are a number, so a
// numeric field holding anything else is quoted as a string; dates are
// converted by the engine (DMOP_DATE_LITERAL). A NULL value gives the
// engine's null_text. The ":=" form gives a comparison: eq_text and the
// literal (" = 5"), or is_null_text (" is NULL ") for a NULL value.
//
// One thread.
#pragma once

#include <string>
#include <string_view>

// Forms of a colon value.
constexpr int DBI_COLON_LITERAL = 0;     // ":+name"
constexpr int DBI_COLON_COMPARISON = 1;  // ":=name"

// Formats text as a literal of the current engine. type: the data type in
// its low five bits (0: a plain text, formatted like a number), 0x20 for the
// NULL literal; edit: the date-time edit of a date (type 18). 0 with the
// literal in *out; DM_BAD_ARGS (no usable quote character), SM_INVDATE, or the
// engine's message for a date.
int dbi_literal_format(std::string_view text, int type, const char* edit, int form, std::string* out);

// Converts a date text by edit into the current engine's date form
// (DMOP_DATE_TO_ENGINE), for a bind value. 0 with the engine's bytes in *out;
// SM_INVDATE or the engine's message.
int dbi_date_to_engine(std::string_view text, const char* edit, std::string* out);

// Formats the value of a colon-value request (a ColonDbiRequest of
// screens/colonref.h) as a literal of the current engine: type 0 takes the
// type, the NULL state and the date-time edit from the request's item (a
// request without one is formatted like a number); any other type is used as
// given, with edit for a date. The new text is the caller's to free. 0 or a
// message number. Driver libraries reach it as service slot 1.
int dbi_colon_value(void* request, int type, const char* edit);

// Request 2 of the interpreter's database hook: dbi_colon_value by the item.
int dbi_value_expand(void* request);

// The plain form of a colon-value request's value: its text as it stands, or
// the current engine's null_text when it is empty; the new text is the
// caller's to free. 0 or a message number. Service slot 13.
int dbi_colon_text_value(void* request);

// The current year, asked of the current engine once per process
// (DMOP_CURRENT_YEAR), else taken from the local clock.
int dbi_current_year();
// Forgets the year asked of an engine (tests).
void dbi_current_year_forget();

// Before-image values, answered by the transaction manager through the four
// hooks it installs at start-up (empty: no call). Each answers a text of its
// own (valid until ten further temporary texts are handed out) or null.
//   current rows: the before image of a field at occurrence n, else its
//                 current text
//   deleted rows: the before image of deleted row n (the absolute value of
//                 the number given)
struct DbiBiHooks {
    const char* (*current_by_name)(const char* name, int occurrence) = nullptr;
    const char* (*current_by_number)(int field_number, int occurrence) = nullptr;
    const char* (*deleted_by_name)(const char* name, int occurrence) = nullptr;
    const char* (*deleted_by_number)(int field_number, int occurrence) = nullptr;
};
DbiBiHooks& dbi_bi_hooks();
// Kinds of dbi_colon_bi_value.
constexpr int DBI_BI_CURRENT = 1;
constexpr int DBI_BI_DELETED = 2;
// The before-image value of a field by name (or, for an empty name, by
// number) through the hook of the kind; the empty text when the hook is
// empty or answers null.
std::string dbi_colon_bi_value(int kind, const char* name, int field_number, int occurrence);
