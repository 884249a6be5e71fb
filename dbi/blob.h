// BLOB transfers: large column values moved between an engine and a file, one
// file per occurrence, a binary buffer or an application function.
//
// The BLOB statement (and dm_blob_set_mlt) declares a named transfer on the
// current engine; a select column or USING entry of that name is then routed
// to it instead of to a field. The engine moves the data itself, piece by
// piece, through the driver service slots 48 to 55: it asks for an occurrence
// buffer, makes a transfer and occurrence current, sets the current piece
// (data pointer and length) and sends events to the transfer function, which
// produces or consumes the piece. The database interface sends its own events
// (9 an occurrence of a fetched row is stored, 10 declared, 11 buffer made,
// 12 transfer freed, 13 buffer freed).
//
// A transfer lives in its engine's blob_list from its declaration until a BLOB
// statement without a list, a declaration of the same name or the engine's
// reset frees it. Freeing it also clears every cursor column and bind variable
// that still names it, so nothing keeps a pointer to freed storage.
#pragma once

#include "dbi/engine.h"
#include "dm_sql.h"

struct BinaryBuffer;

// Modes of a declaration.
constexpr int DBI_BLOB_SINGLEFILE = 1;
constexpr int DBI_BLOB_FILES = 2;
constexpr int DBI_BLOB_BINARY = 3;
constexpr int DBI_BLOB_FUNCTION = 4;

// Events passed to a transfer function.
enum DbiBlobEvent {
    DBI_BLOB_EV_WRITE_BEGIN = 1,
    DBI_BLOB_EV_WRITE_PIECE = 2,
    DBI_BLOB_EV_CLEAR = 4,
    DBI_BLOB_EV_READ_BEGIN = 5,
    DBI_BLOB_EV_READ_PIECE = 6,
    DBI_BLOB_EV_READ_END = 7,
    DBI_BLOB_EV_IS_EMPTY = 8,
    DBI_BLOB_EV_STORE = 9,
    DBI_BLOB_EV_DECLARED = 10,
    DBI_BLOB_EV_BUFFER = 11,
    DBI_BLOB_EV_FREE = 12,
    DBI_BLOB_EV_BUFFER_FREE = 13,
    DBI_BLOB_EV_LENGTH = 14,
};

// Bit of BlobTransfer::flags: occurrence-store events are suppressed.
constexpr int DBI_BLOB_SUPPRESS = 0x08;

using DbiBlobFunction = int (*)(int event);

// One occurrence's buffer, made when the engine asks for it.
struct BlobBuffer {
    char* piece_name;        // owned: a file or field name set by the function or engine
    int reserved;
    unsigned char* block;    // the engine's blob_size bytes, zero-filled
};

struct BlobTransfer {
    BlobTransfer* next;
    char* name;              // owned
    int mode;                // DBI_BLOB_
    char* source;            // owned, null when none was given
    DbiBlobFunction transfer;
    BinaryBuffer* binvar;    // BINARY
    char** file_names;       // FILES: count owned names
    char* piece_name;        // owned: SINGLEFILE file name, FUNCTION field name
    int count;               // occurrences, at least 1
    int current;             // 1-based, 0 none
    void* piece_data;        // the current piece
    int piece_length;
    int piece_extra;
    int flags;               // DBI_BLOB_SUPPRESS
    BlobBuffer** buffers;    // count entries, null until made
};

// The BLOB statement: the text after the keyword. -1 on an engine without
// BLOB support; 0 or the first declaration's failure.
int dbi_blob_statement(const char* text);
// Declares one transfer on the current engine. 0, SM_NONAME, SM_MALLOC,
// DM_BAD_ARGS, or the engine's or the function's answer.
int dbi_blob_declare(const char* name, int count, int mode, const char* source);

// The transfer of that name on the current engine; null for none.
BlobTransfer* dbi_blob_find(const char* name);
// Frees one transfer (nothing when it is not in the current engine's list),
// or every transfer of the current engine.
void dbi_blob_free(BlobTransfer* transfer);
void dbi_blob_free_all();
void dbi_blob_occurrence_free(BlobTransfer* transfer, int index);

// Occurrence 0 every occurrence, n one, -1 the current one; -2 sets and -3
// clears the suppression flag of the current transfer.
void dbi_blob_store(BlobTransfer* transfer, int occurrence);
// FUNCTION mode: takes the prototyped function named by source. 0 or DM_BAD_ARGS.
int dbi_blob_function_resolve(BlobTransfer* transfer);

// Driver service slots 48 to 55, and their neighbours.
int dbi_blob_event(int event);
int dbi_blob_buffer_alloc(int occurrence);
void* dbi_blob_data(int op, void* pointer);
int dbi_blob_length(int op, int length);
BlobTransfer* dbi_blob_current();
BlobBuffer* dbi_blob_current_buffer();
// get (1) copies the name into text (which must hold DBI_NAME_MAX + 1 bytes
// more than any declared name; the empty text when none is current).
int dbi_blob_name(int op, char* text);
int dbi_blob_occurrence(int op, int occurrence);
// which: -1 the single piece name, -2 the current occurrence's, -3 as -2 for
// FILES and -1 otherwise, n the occurrence n's. Set copies the text (null
// clears). The name after the call, or null.
const char* dbi_blob_piece_name(int op, int which, const char* text);
int dbi_blob_mode();

// Service-table forms of the BLOB slots.
using DbiBlobEventFn = int (*)(int event);
using DbiBlobBufferFn = int (*)(int occurrence);
using DbiBlobDataFn = void* (*)(int op, void* pointer);
using DbiBlobLengthFn = int (*)(int op, int length);
using DbiBlobCurrentFn = BlobTransfer* (*)();
using DbiBlobCurrentBufferFn = BlobBuffer* (*)();
using DbiBlobNameFn = int (*)(int op, char* text);
using DbiBlobOccurrenceFn = int (*)(int op, int occurrence);

extern "C" {
// The multi-line-text filter (installed as "dm_blob_mlt_filter").
int dm_blob_mlt_filter(int event);
}
