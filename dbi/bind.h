// Bind variables: host-variable references in a cursor's statement and the
// values a USING list gives them.
//
// When a statement is declared for a cursor, dbi_bind_scan finds its
// references (":name", or the engine's own marker), rewrites them in the text
// into the form the engine takes (its marker character, with the name or
// standing alone) and keeps one BindVariable per reference, in text order.
// Colons inside quoted literals, and colons after a letter, digit, "_" or
// quote (a time such as 12:30), are left alone.
//
// When the cursor is executed, dbi_using_bind assigns the entries of its USING
// list to the variables, by position or by name ("x = 5"), converts each value
// into the form the engine binds (a literal, a field or variable with all its
// occurrences, a before image "@bi(name)[n]", a binary buffer, or parts joined
// by "##") and calls the engine once per variable (DMOP_BIND, `index` the
// position from 1, `arg` the BindVariable).
//
// Engines read these records: value, value_len, kind, offset and name.
#pragma once

#include "dbi/engine.h"

struct BinaryBuffer;
struct CursorRecord;

// Bits of BindVariable::kind besides the data kind in its low five bits.
constexpr int DBI_BIND_KIND_MASK = 0x1f;
constexpr int DBI_BIND_NULL = 0x20;
constexpr int DBI_BIND_OUTPUT = 0x1000;

// Data kinds of bind values beside the field types: text 2, number 3, number
// with a decimal point 8, binary 20, BLOB transfer 21.
constexpr int DBI_BIND_TEXT = 2;
constexpr int DBI_BIND_NUMBER = 3;
constexpr int DBI_BIND_DECIMAL = 8;
constexpr int DBI_BIND_BINARY = 20;
constexpr int DBI_BIND_BLOB = 21;  // value: the BlobTransfer (not owned)

struct BindVariable {
    BindVariable* next;
    char* value;               // the value to bind (text terminated), or null for none
    int value_len;             // its length in bytes: text length + 1, or as the engine set it
    int offset;                // position of the reference's marker in the statement text
    int kind;                  // data kind | DBI_BIND_NULL | DBI_BIND_OUTPUT
    int owns_value;            // value is this record's own block
    int bound;                 // the current USING list gave it a value
    char* source;              // the host-variable name as written (owned)
    char name[DBI_NAME_MAX + 1];  // the name the engine receives ("" with a bare marker)
};

// Finds the references of text (the statement of the current cursor, changed
// in place) and builds the cursor's bind list; the cursor's old list must be
// freed. 0, DM_BAD_ARGS (a marker without a name) or SM_MALLOC.
int dbi_bind_scan(char* text);
// Assigns and binds the USING list (null or empty: none) of the current
// cursor. 0 or a message number; on an error the values are released.
int dbi_using_bind(const char* list);
// Binds every variable in order: DMOP_BIND with index i and arg the variable.
int dbi_bind_all(BindVariable* first);
// Releases the values and clears the bound marks; the list stays.
void dbi_bind_values_release(BindVariable* first);
// Frees a whole list.
void dbi_bind_list_free(BindVariable* first);
// Passes data through an engine conversion operation (arg = data, len =
// *length); *length gets the engine's len. 0 or the engine's message.
int dbi_engine_convert(void* data, int* length, int op);
// The switch of dm_convert_empty.
int dbi_convert_empty();
