// The journal of a database opened for writing: an append-only file of before-
// and after-images of the bytes the engine changes, with transaction and
// statement markers, used to undo a failed statement, a rolled-back transaction,
// and a transaction that a process left unfinished when it ended.
//
//   offset  width  contents
//   0       4      "VDBJ"
//   4       2      i16 1
//   6       2      i16 1
//   8       -      records, back to back
//
// Every record is a type byte, a body, and an i32 back-pointer holding the file
// position of its own type byte, so the journal can be walked backwards:
//   'I' inserted bytes   i32 position, i16 length, new bytes
//   'M' modified bytes   i32 position, i16 length, new bytes
//   'D' deleted row      i32 position, i16 length, old bytes
//   'U' updated row      i32 position, i16 length, old bytes, new bytes
//   'A' allocated page   i32 page position
//   'F' freed chain      i32 position of the link word written, i32 first page
//   'B' 'C' 'R'          transaction begin, commit, rolled back (no body)
//   'b' 'c' 'r'          statement begin, commit, rolled back (no body)
//   'K' commit check     i32 number of pages, i16 length (12 a page), then for
//                        each page its i32 position and the 8-byte hash of the
//                        bytes its commit writes there (vdb_db_commit_pages)
// Positions are positions in the database file. While a process holds the
// exclusive lock its records are collected in memory and written together
// before any change they undo can reach the database file, at commit and
// when the lock goes (a transaction's begin with its first statement); a write that fails is
// cut off again, so the journal always ends with a whole record. Undo restores row images only: rows
// inserted become deleted slots, rows deleted or updated get their old image
// back and become live; 'M', 'A' and 'F' are not undone (new pages stay
// allocated and chained, a dropped table stays dropped).
//
// The journal of path P is P with "j1" put in front of its base name (after the
// last "/" or "\"): "/data/stock" has "/data/j1stock". Every process that has
// the database open appends to the same "j1", and only under the database's
// exclusive transaction lock (vdb/dbfile.h): at rest the journal is its
// header and one 'B' record at offset 8, the begin of the next transaction,
// which its first change takes up (a journal that ends otherwise gets a new
// 'B' then), and a transaction's records run unbroken to its 'C' or 'R'.
// Every commit and rollback cuts the journal back to that rest. A journal
// whose last record is neither 'B', 'C' nor 'R' therefore shows a transaction
// whose process ended: the next process to hold the exclusive lock undoes it
// with the journal's before-images and marks it rolled back. Opening a
// database with no other process there keeps the previous journal as "j0"
// (after that undo) and starts a new "j1" at rest; a process that joins others never
// touches the journal's past. A journal is undone, or joined, only when no one
// made it or may write it who may not write the database file: any other
// refuses the open with code 57 and stays as it is.
//
// A commit puts the journal on the disk, then writes the transaction's pages
// into the database file and puts that on the disk; then the transaction is
// ended by a 'C' put on the disk, or, when its pages were all written at once
// from memory (a small transaction), by its 'K': the journal ends with it
// when the pages are written, and an undo that finds a 'K' last reads the
// pages it names and undoes nothing when the file holds every one of them as
// the commit wrote it (the commit reached the file whole: the file is synced
// and the journal gets a 'C'). Such a commit is on the disk with the file's
// sync, and the journal is cut back without a sync of its own: the cut
// reaches the disk with the next transaction's first sync of the journal,
// which comes before that transaction writes anything into the file.
#pragma once

#include <cstdint>

struct VdbDatabase;

constexpr int VDB_JOURNAL_HEADER = 8;
// The journal at rest (after its set-up, every commit and every rollback):
// the header and the 'B' record at offset 8 that begins the next transaction.
constexpr int VDB_JOURNAL_REST = VDB_JOURNAL_HEADER + 5;

// Record types.
enum : int {
    VDB_REC_INSERT = 'I',
    VDB_REC_MODIFY = 'M',
    VDB_REC_DELETE = 'D',
    VDB_REC_UPDATE = 'U',
    VDB_REC_ALLOC = 'A',
    VDB_REC_FREE = 'F',
    VDB_REC_TX_BEGIN = 'B',
    VDB_REC_TX_COMMIT = 'C',
    VDB_REC_TX_ROLLBACK = 'R',
    VDB_REC_STMT_BEGIN = 'b',
    VDB_REC_STMT_COMMIT = 'c',
    VDB_REC_STMT_ROLLBACK = 'r',
    VDB_REC_COMMIT_CHECK = 'K',
};

// The journal name of a database path with "j" + digit in front of the base
// name ("j0", "j1"; "js" names the writer's spill file), in a new block (free
// with sm_ffree); null when memory runs out.
char* vdb_journal_name(const char* path, char digit);

// Sets up the journal of a database opened for reading and writing and takes
// the shared open lock. With no other process there: undoes an unfinished
// transaction of the current journal, keeps it as "j0" and starts a new "j1";
// else joins the current "j1". Warning 53 when the file system offers no
// locks. 0; -1 when the journal cannot be opened or written (the database then
// opens read-only); -2 with the code set when the open must fail (out of
// memory, busy past the wait, an unfinished transaction that cannot be
// undone (55), or a journal not to be trusted (57)).
int vdb_journal_setup(VdbDatabase* db);

// 1 when the journal's last record leaves a transaction open with something
// after its 'B' (or is cut short). Only meaningful under a lock: a live transaction's owner holds the
// exclusive lock from its 'B' to its 'C' or 'R'.
int vdb_journal_unfinished(VdbDatabase* db);
// Undoes the unfinished transaction of the open journal and marks it rolled
// back; under the exclusive lock only. 0, or -1 with the code.
int vdb_journal_recover(VdbDatabase* db);

// Writes the records the database holds in memory into the journal file and
// holds them no more. 0, or -1 with code 51 or 52: what the write left is cut
// off again, the records stay held for the undo, and the transaction is
// marked failed.
int vdb_journal_flush(VdbDatabase* db);
// Writes the held records and puts the journal on the disk: the sync is left
// out when this process has written nothing into it since its last sync. 0,
// or -1 with code 51 or 52.
int vdb_journal_sync(VdbDatabase* db);
// Cuts the journal back to its rest (VDB_JOURNAL_REST): no transaction's
// records are in it (after a commit or rollback, or one an ended process left
// that never reached the file). Where it cannot be cut, an 'R' record ends
// what it holds. 0 or -1.
int vdb_journal_cut_back(VdbDatabase* db);
// Lets the held records go unwritten (their changes are undone and never
// reached the file).
void vdb_journal_forget_held(VdbDatabase* db);

// Writes a row or page record ('I' and 'M' need the new bytes, 'D' the old,
// 'U' both). Does nothing for a null handle or one without a journal. 0, or -1
// with code 41 for another type or missing bytes.
int vdb_journal_write(VdbDatabase* db, int type, int32_t position, int length,
                      const uint8_t* old_bytes, const uint8_t* new_bytes);
// Writes an 'A' record for a page allocated for a chain.
int vdb_journal_alloc(VdbDatabase* db, int32_t page);
// Writes an 'F' record for the link word written to free a chain.
int vdb_journal_free(VdbDatabase* db, int32_t link_position, int32_t first_page);

// Statement and transaction markers. A read-only handle gives 0 and writes
// nothing; a writable handle without a journal gives code 40. 0, or -1. The
// first change of a transaction (statement begin, or a record written without
// one) takes the exclusive lock, waiting a bounded time (code 50), and takes
// up the journal's resting 'B' or writes one; commit and rollback end the transaction and let the lock go. After a
// failed write (code 51 or 52) the statement and the transaction can only be
// rolled back: statement commit and rollback and transaction commit then roll
// the whole transaction back and report the write's code. A transaction so
// rolled back before its commit stays doomed until the application ends it:
// its later statements are refused with the code, its commit reports the
// code, its rollback ends it.
int vdb_stmt_begin(VdbDatabase* db);
int vdb_stmt_commit(VdbDatabase* db);
// Undoes back to the statement begin, then writes 'r'; vdb_error keeps the
// statement's own code unless the undo sets one.
int vdb_stmt_rollback(VdbDatabase* db);
// Begins a transaction: the 'B' the journal rests with, else one written
// with its first change.
int vdb_tx_begin(VdbDatabase* db);
// Writes back every dirty page buffer, commits journal and database file to
// disk, and ends the transaction: with its check record when its pages went
// into the file at once from memory, else with a 'C' put on the disk. Once
// it returns 0 the transaction survives the process and the machine. A transaction without
// changes writes nothing. A failure before 'C' is on the disk (a write or a
// sync that failed) rolls the transaction back and returns -1 with the code.
int vdb_tx_commit(VdbDatabase* db);
int vdb_tx_rollback(VdbDatabase* db);

// The undo walk: from the last record back to (not including) stop, restores
// the before-images through the page buffers that hold their pages, else
// directly in the file. Writes nothing into the journal. 0, or -1 with code 1
// or 41 (a record that is not one of the types above, or a damaged record).
int vdb_rollback_to(VdbDatabase* db, long stop);
