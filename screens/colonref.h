// Colon-reference values: the value text of one colon reference (":name",
// ":(name)", ":*name", ":+name", ":=name") found by the colon expansion in Zel
// statements, control strings and SQL texts.
//
// The reference is parsed by the calculator's reference parser and built as an
// item reference (Zel locals first). Without a subscript every occurrence
// holding data is read, the non-empty ones joined by one blank; a substring
// applies to each occurrence. The "+" and "=" forms let the interpreter's
// database hook format the value (form 0 and 1).
//
// One thread.
#pragma once

#include <cstdint>

#include "zel/dbhook.h"

struct ItemRefParse;

// The colon-expansion record, kept by the colon expansion.
struct ColonRef {
    uint32_t base_field;        // in: base of relative field numbers
    int32_t base_occurrence;    // in: the occurrence that goes with it
    int32_t consumed;           // out: characters taken from the colon on
    int32_t value_length;       // out
    char* value;                // in/out: heap buffer (sm_fmalloc) of the value, grown here
    uint32_t capacity;          // in/out: its size
    int32_t star;               // out: 1 for the ":*" form
    int32_t error_position;     // out: characters from the colon to where parsing stopped
};

// The request of the interpreter's database hook for the "+" and "=" forms.
// Engine driver libraries build the same record for the service table's
// formatting slots, so its fields keep this order.
struct ColonDbiRequest {
    char* text;                 // out: the replacement text
    int32_t length;             // out: its length
    int32_t found_length;
    const char* found;          // the value as found
    int32_t must_free;          // out: 1 when the caller frees text (sm_ffree)
    ItemRefParse* parse;
    int32_t form;               // 0 ":+", 1 ":="
};

// The interpreter's database hook formats the "+" and "=" forms (request
// ZEL_DBI_COLON_VALUE); see zel/dbhook.h.

// Messages.
constexpr int COLON_E_REFERENCE = 32776;
constexpr int COLON_E_PAREN = 32890;

// Turns the colon reference at text (which starts at the colon) into its value
// in rec. 0; else a message number: COLON_E_REFERENCE (bad reference, two
// database forms, nothing after the colon, nothing resolves), COLON_E_PAREN, the
// out-of-memory message, the parser's message, or the hook's non-zero result.
int fld_colon_ref_value(const char* text, ColonRef* rec);
