// Binary buffers: named stores of binary values that applications keep
// through the dm_bin_ functions and the BINARY statement, and that fetched
// binary columns and binary bind values go through.
//
// A buffer has a name (at most 31 characters kept; a longer name is cut, and
// the cut name is what is found later), a number of occurrences and a length
// in bytes per occurrence. An occurrence has no storage until it is created;
// its storage is a 32-bit data length followed by room for the buffer length,
// and the pointer handed to applications is the data just after the length.
// Buffers form one list per process, newest first.
//
// One thread.
#pragma once

#include <cstdint>

struct BinaryBuffer;

// Longest buffer name kept.
constexpr int DBI_BIN_NAME_MAX = 31;
// Defaults for a declaration of 0 occurrences or length 0.
constexpr int DBI_BIN_DEFAULT_LENGTH = 255;

// The buffer of that name, null when none.
BinaryBuffer* dbi_bin_find(const char* name);
// Creates a buffer (a buffer of the same name is removed first). 0 or SM_MALLOC.
int dbi_bin_declare(const char* name, int occurrences, int length);
// Its occurrence count and length per occurrence.
int dbi_bin_count(const BinaryBuffer* buffer);
int dbi_bin_length(const BinaryBuffer* buffer);
// The data of an occurrence (1..count), created when missing when create is
// set: null for an occurrence out of range, a missing one not created, or no
// memory.
unsigned char* dbi_bin_occur_data(BinaryBuffer* buffer, int occurrence, bool create);
// The data length of an occurrence, 0 when it has no storage.
int dbi_bin_occur_dlength(const BinaryBuffer* buffer, int occurrence);
// Sets the data length of an existing occurrence, at most the buffer length.
void dbi_bin_occur_set_dlength(BinaryBuffer* buffer, int occurrence, int length);
// Frees an occurrence's storage.
void dbi_bin_occur_delete(BinaryBuffer* buffer, int occurrence);
// 1 when the occurrence has no storage.
int dbi_bin_occur_empty(const BinaryBuffer* buffer, int occurrence);

// The BINARY statement: an empty text frees every buffer; otherwise a comma
// list of references name[occurrences](length) declares buffers. 0,
// DM_BAD_ARGS or SM_MALLOC.
int dbi_binary_stmt(const char* text);
// Frees every buffer.
void dbi_bin_free_all();
