// Temporary names, the external sort, the sort file of sorted scans, and saved
// scan positions.
//
// The external sort orders a file of fixed-length records with a bounded amount
// of memory: runs of N records (N = 65536 / record length, rounded down to an
// even number, at least 2) are sorted in memory with qsort, then merged up to
// 128 at a time (fewer when N is small: each run is read through a window of
// at least 8 of the N records and 2 KiB) between the file and a temporary copy
// of it, one pass after another, until one run is left (or, for records read
// once in their order, until one merge takes the runs left: that merge is made
// as they are read). Memory never grows with the number of records. Records
// that compare equal keep their order (the earlier run's first).
//
// A sort-file record is the row's sort-key fields (for each key with a
// direction, in sort-position order, the stored value and its i16 indicator)
// followed by the row's position as a native 4-byte integer. A sort that
// carries its rows puts the row after the position, and then leaves the key
// fields out: the keys are read in the row, where they lie laid out alike.
// Nulls sort first ascending and last descending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct VdbScan;

// A new temporary file name: copied into buffer (size bytes) when it is given,
// else kept in one engine-owned copy that the next call replaces. Null when no
// name can be had, it does not fit the buffer, or memory runs out.
char* vdb_temp_name(char* buffer, size_t size);

// A new temporary file, open for reading and writing, and its name in *name
// (the caller's copy, given back to vdb_temp_file_remove once the file is
// closed). Null with code 20 when it cannot be made.
FILE* vdb_temp_file_open(char** name);
// Removes a file vdb_temp_file_open made and frees its name; nothing for null.
void vdb_temp_file_remove(char* name);

// Sorts the count records of length record_length in the stream in place by
// compare, in runs of at most run_memory bytes. Nothing happens for fewer than
// 2 records or when there is no memory for two. 0, or -1 with code 20 (no
// temporary copy) or 18 (short read).
int vdb_sort_stream(FILE* stream, int record_length, long count,
                    int (*compare)(const void*, const void*), size_t run_memory = 65536);
// Merges the sorted runs of run records each (the last may be shorter) that
// the stream holds from its start, count records of record_length in all, by
// compare into one sorted sequence, through a second temporary file, with a
// buffer of at most run_memory bytes (at least two records). *stream and
// *name (a file of vdb_temp_file_open) become the file that holds the
// result; the other file is removed. Records that compare equal keep the
// order of their runs. 0, or -1 with the code (20, 51, 52, 18, 1).
int vdb_merge_runs(FILE** stream, char** name, int record_length, long count, long run,
                   int (*compare)(const void*, const void*), size_t run_memory);

// The sort file of the engine (one at a time). A sort opened with carry_rows
// keeps each row's bytes in its record after the position, so that its rows
// can be read back in order without going to the table (vdb_sortfile_take);
// with sequential too, they are read once, in their order, and the sort
// through files leaves its last merge to be made as they are read.
int vdb_sortfile_open(bool carry_rows = false, bool sequential = false);  // 0, or -1 (20)
int vdb_sortfile_add(const uint8_t* row, int row_length, int32_t position, VdbScan* scan);
int vdb_sortfile_sort(VdbScan* scan);                      // 0, or -1
int vdb_sortfile_next(int32_t* position);                  // 1 with a position, 0 at the end
void vdb_sortfile_close();                                 // closes and removes it

// The sorted records of a sort that carried its rows, taken out of the sort
// state: in memory, or in their own sort file (removed when they are freed).
struct VdbSortedRows;
// After vdb_sortfile_sort: moves the records out of the sort, which is left
// closed. Null with code 1 when memory runs out (the sort is closed then too).
VdbSortedRows* vdb_sortfile_take();
long vdb_sorted_count(const VdbSortedRows* rows);
// The bytes of memory the sorted records hold (0 for null).
size_t vdb_sorted_memory(const VdbSortedRows* rows);
// The row of the record at index (0 to count - 1) and its position, valid
// until the next call. Null with code 18 when the sort file cannot be read
// there. Records of a sequential sort are read in order, each once: another
// index gives null with code 41.
const uint8_t* vdb_sorted_row(VdbSortedRows* rows, long index, int32_t* position);
void vdb_sorted_free(VdbSortedRows* rows);
// Frees the blocks sorts keep for the next sort (at the engine's end).
void vdb_sort_free_spares();

// Compares two sort-file records by the keys of the sort state's scan.
int vdb_sort_key_compare(const void* a, const void* b);

// A remembered place of a scan and the row it held.
struct VdbSavedPosition {
    VdbSavedPosition* next;
    VdbSavedPosition* prev;
    VdbScan* scan;
    int32_t page;
    int slot;
    int page_count;
    int32_t row_position;
    int row_length;         // 0 when the scan had no current row
    uint8_t* bytes;         // row_length bytes, in the same block
};

// Saves where the scan stands at the head of its list; null when memory runs out.
VdbSavedPosition* vdb_pos_save(VdbScan* scan);
// Puts the scan back where it was saved (and its row holder's row). 0.
int vdb_pos_restore(VdbSavedPosition* saved);
// Takes a saved position out of its scan's list and frees it. 0.
int vdb_pos_drop(VdbSavedPosition* saved);
// Frees the scan's whole list.
void vdb_pos_drop_all(VdbScan* scan);
// 1 when the scan stands exactly where it was saved; 0 otherwise or for null.
int vdb_pos_at(const VdbSavedPosition* saved);
