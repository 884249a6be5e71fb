// Database files of the built-in engine: the database handle, creating,
// opening, closing and dropping databases, the temporary database, and the page
// layer (page buffers, page allocation, the free-page list).
//
// A database is one file of 1024-byte pages; page k starts at k * 1024 and is
// named by that position. Every page of a chain is laid out as
//   0   4  i32 link: the next page of the chain (0 for the last); on the
//          free-page list, the next free page
//   4   2  i16 row count: row slots used, live and deleted
//   6   -  the rows, back to back; the rest zero
// Page 0 holds the header in bytes 0-63 and the first page of systabs in bytes
// 64-1023 (a 960-byte page at position 64, written back without touching the
// header):
//   0   4  "VDB "        4  2  i16 1     6  2  i16 1     8  2  i16 0
//   10  2  i16 1024, the page size
//   12  4  i32 first page of the free-page list, 0 when empty
//   16  4  i32 64, the first systabs page
//   20 44  zero
// The first syscols page is always at 1024. A new database is three pages
// (3072 bytes): the header, systabs with the five catalog tables' rows at 64,
// and their 22 syscols rows at 1024 and 2048.
//
// Every damaged structure the layer meets (bad magic or page size, a short
// read, a link that is no page position or runs past the end of the file, a
// chain that loops, a row count its page cannot hold) is code 18: nothing is
// read from or written to a position the file does not hold. Every write,
// flush and sync is checked: a failure is code 51 (no space left) or 52 (any
// other write failure), and it also marks the open transaction of its
// database as failed, so that the transaction can only be rolled back.
//
// Several processes may open one database. They meet through open-file-
// description locks on two bytes past any page (page positions are below
// 2^31):
//   VDB_LOCK_OPEN  shared by every process that has the database open; taken
//                  exclusively only while a process opens the database with
//                  nobody else there, which is the only time the journal is
//                  rotated (and an unfinished transaction in it undone).
//   VDB_LOCK_TX    shared while a statement reads the database; exclusive from
//                  a transaction's first change to its commit or rollback.
// A process that cannot get a lock waits up to VDB_BUSY_TIMEOUT milliseconds
// (environment; default 5000) and then fails with code 50. Files are read
// without a stream buffer, and the cached catalog and pages of a database are
// dropped whenever another process has changed it since this process last
// held a lock (its journal grew).
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int VDB_PAGE_SIZE = 1024;
constexpr int VDB_PAGE_HEADER = 6;            // link and row count
constexpr int32_t VDB_HEADER_FREE_LIST = 12;  // header word: first free page
constexpr int32_t VDB_SYSTABS_FIRST = 64;     // first systabs page, inside page 0
constexpr int VDB_SYSTABS_FIRST_LENGTH = 960;
constexpr int32_t VDB_SYSCOLS_FIRST = 1024;
constexpr int32_t VDB_NO_PAGE = -1024;        // position of an empty page buffer
constexpr int VDB_INITIAL_SIZE = 3 * VDB_PAGE_SIZE;

// Open modes of vdb_db_open_file.
constexpr int VDB_OPEN_READ = 1;
constexpr int VDB_OPEN_UPDATE = 4;
constexpr int VDB_OPEN_CREATE = 5;

// One open database file.
struct VdbDatabase {
    VdbDatabase* next;    // next open database
    int readonly;         // opened without write access or without a journal
    FILE* stream;         // the database file
    FILE* journal;        // its journal, null when there is none
    long tx_start;        // journal position of the last transaction begin
    long stmt_start;      // journal position of the last statement begin
    char* path;           // directory text followed by the database name
    // Coordination with other processes:
    int locks;            // 1 when the file system gives byte-range locks
    int lock_level;       // FLO_NONE, FLO_READ or FLO_WRITE on VDB_LOCK_TX
    int tx_open;          // 1 from the transaction's 'B' record to its end
    long journal_seen;    // journal length when a lock was last let go; -1 unknown
    long journal_end;     // journal length while this process holds the
                          // exclusive lock and knows it; -1 unknown
    int io_error;         // code 51 or 52 once a write of the transaction failed
    int32_t free_tail;    // the temporary database only: where the link word
                          // that ends the free-page list is (the header word
                          // or a page), 0 while not known
    // Journal records this process has made but not yet written: only while
    // it holds the exclusive lock and knows the journal's end (journal_end
    // counts them). They reach the file before any write to the database
    // file, at commit and when the lock goes.
    uint8_t* held;        // made on first use
    long held_length;
    int undoing;          // 1 while an undo writes before-images
};

constexpr long VDB_LOCK_OPEN = 0x7ffffff0L;
constexpr long VDB_LOCK_TX = VDB_LOCK_OPEN + 1;
constexpr int VDB_BUSY_TIMEOUT_DEFAULT = 5000;

// One page of a file held in memory.
struct VdbPageBuffer {
    FILE* stream;         // file of the page held
    int32_t dirty;
    int32_t position;     // VDB_NO_PAGE while empty
    uint8_t bytes[VDB_PAGE_SIZE];
};

// ---- Databases --------------------------------------------------------------

// Creates the database file dir + name with the initial image. 0, or -1 with
// code 30 (the file exists), 20 (it cannot be created) or 1.
int vdb_db_create(const char* name, const char* dir);

// Opens dir + name for reading and writing with a journal, or read-only (warning
// 39) when that is not possible; warning 53 when the file system offers no
// locks. A database that is not a regular file is refused (code 20). When no
// other process has it open, an unfinished transaction left in the journal by
// an ended process is undone first. Null with the code set on failure (50
// when another process holds it past the wait); a failed open leaves nothing
// behind, the temporary database included when no database is open.
VdbDatabase* vdb_db_open(const char* name, const char* dir);

// Writes back and forgets everything cached for the database, closes its
// streams and frees the handle (the last close ends the engine). 0, or -1 with
// code 21 for a null handle or one without a stream.
int vdb_db_close(VdbDatabase* db);

// Removes the file dir + name unless it is open (code 31). The result of the
// removal: 0, or -1 without a code.
int vdb_db_drop(const char* name, const char* dir);

// The common step of the four above: a new handle on dir + name opened in mode
// 1 (read), 4 (read and write) or 5 (create). Null with code 1, 18, 20 or 30.
VdbDatabase* vdb_db_open_file(const char* name, const char* dir, int mode);

// Creates what the engine needs and is missing: the default page buffer, the row
// scratch buffer and the temporary database. 0, or -1 with code 1 or 33.
int vdb_engine_start();
// Closes and removes the temporary database (kept when VDB_DEBUG is set) and
// frees the buffers; does nothing while a database is open.
void vdb_engine_end();

// Writes back every dirty page buffer of the database, then commits the journal
// and the database file to disk, in that order. 0, or -1.
int vdb_db_sync(VdbDatabase* db);

// ---- Page cache ------------------------------------------------------------------

// Blocks the page cache holds at most: VDB_CACHE_PAGES (0 to 1048576; 0 turns
// the cache off), else the default. Read when the cache is first used.
constexpr int VDB_CACHE_PAGES_DEFAULT = 8192;  // 8 MiB
int vdb_cache_pages();
// Caches the blocks of a database file from now on.
void vdb_cache_add_stream(FILE* stream);
// Drops the cached blocks of a file; it stays one whose blocks are cached when
// keep_stream is set.
void vdb_cache_forget(FILE* stream, bool keep_stream);

// ---- Locks between processes -------------------------------------------------

// The number an environment setting gives when it is a whole number from low
// to high; else fallback.
long long vdb_env_number(const char* name, long long fallback, long long low, long long high);

// Milliseconds a lock is waited for: VDB_BUSY_TIMEOUT, else the default.
int vdb_busy_timeout();
// Takes the transaction lock at least at level (FLO_READ or FLO_WRITE). A
// transaction an ended process left unfinished is undone first (only ever
// under the exclusive lock, where no live transaction can be), and the cached
// descriptors and pages of the database are dropped when another process has
// changed it. Does nothing for the temporary database or without locks. 0, or
// -1 with code 50 (busy), 51 or 52.
int vdb_db_lock(VdbDatabase* db, int level);
// Lets the transaction lock go unless a write transaction is open; dirty pages
// are written back first.
void vdb_db_unlock(VdbDatabase* db);

// ---- Checked writes ------------------------------------------------------------

// Records a failed write, flush or sync of a stream (errno tells why): sets
// vdb_error to 51 or 52 and marks the transaction of the database the stream
// belongs to. Returns -1.
int vdb_io_failed(FILE* stream);

// The length of a stream's file from the system; -1 on failure.
long vdb_file_length(FILE* stream);

// Flushes a stream and commits its file to disk. 0, or -1.
int vdb_stream_sync(FILE* stream);

// ---- Pages ------------------------------------------------------------------

// Bytes a page at this position holds: 960 for the systabs page at 64, else 1024.
int vdb_page_length(int32_t position);
// 1 when position can name a page: 64, or a positive multiple of 1024.
int vdb_is_page_position(int32_t position);
// The page holding a file position.
int32_t vdb_page_of(int32_t position);

// Makes the buffer hold the page (writing its previous page back first); nothing
// happens when it holds that page already. 0, or -1 with code 18 for a position
// that names no page or a short read.
int vdb_page_read(FILE* stream, int32_t position, VdbPageBuffer* buffer);
// Writes the buffer's page back when it is dirty. 0, or -1 (51, 52).
int vdb_page_write_back(VdbPageBuffer* buffer);
// Writes the buffer back, then makes it hold a zeroed, dirty page at position.
int vdb_page_fresh(FILE* stream, int32_t position, VdbPageBuffer* buffer);
// Empties a buffer without writing it back.
void vdb_page_forget(VdbPageBuffer* buffer);

// The link word of the page in the buffer; -1 with code 18 when it names no page.
int32_t vdb_page_link(const VdbPageBuffer* buffer);
// The row count of the page in the buffer; -1 with code 18 when rows of
// row_length that many would not fit on the page.
int vdb_page_row_count(const VdbPageBuffer* buffer, int row_length);

// Takes a page for a chain of the database: the head of the free-page list, else
// a new page at the end of the file; journals it (record 'A') when the database
// has a journal, then writes it as 1024 zero bytes. The position, or -1 (18,
// or 51/52 when the page could not be written: the file is cut back and
// nothing links to it).
int32_t vdb_page_alloc(VdbDatabase* db);
// Appends the chain starting at first to the free-page list by writing first into
// the last link word of the list; journals that write (record 'F') when the
// database has a journal. 0, or -1 (18).
int vdb_free_list_append(VdbDatabase* db, int32_t first);

// Walking a chain: counts the pages and fails with code 18 once more pages are
// visited than the file holds, so a looping chain ends.
struct VdbChainGuard {
    FILE* stream;
    long limit;
    long steps;
};
// A guard for the stream's length (asked for once the chain is longer than a
// page). 0.
int vdb_chain_guard_init(VdbChainGuard* guard, FILE* stream);
// Counts one more page; -1 with code 18 when the chain cannot be that long.
int vdb_chain_guard_step(VdbChainGuard* guard);

// Reads or writes n bytes at a file position. 0, or -1 (code 18 for a short
// read, 51 or 52 for a failed write).
int vdb_read_at(FILE* stream, long position, void* bytes, size_t n);
int vdb_write_at(FILE* stream, long position, const void* bytes, size_t n);
// The same for the database files and journals the engine opens without a
// stream buffer: positioned reads and writes, one system call each, that leave
// the stream's position alone (no seek). Never for writing a journal, which is
// opened for appending.
int vdb_pread(FILE* stream, long position, void* bytes, size_t n);
int vdb_pwrite(FILE* stream, long position, const void* bytes, size_t n);
