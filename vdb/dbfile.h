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
//   20  4  i32 change counter: commits (and undos) since the file was made
//   24  2  i16 write mark: 1 while a commit writes the file
//   26 38  zero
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
// Several processes (and several connections of one process) may open one
// database. Readers never wait for another's open transaction; writers take
// turns; a reader's statement sees one commit from its start to its end.
//
// A write transaction keeps the pages it changes in memory, private to its
// connection, with their before-images in the journal; the database file
// holds the last commit until the transaction commits. Only the commit needs
// the file to itself: it waits for the statements that read at that moment,
// writes its pages and lets the readers in again. A transaction whose pages
// outgrow VDB_WORK_MEMORY (1 MiB when it is not set) moves them out of
// memory into its spill file beside the database, "js" and the database's
// name, which only the writing connection reads, and reads them back from
// there; the spill file goes when the transaction ends, and a process that
// opens the database alone removes one that a process left when it ended.
// Like the journal it is made afresh (a stale one removed first) with the
// database file's permissions, never through a link planted at its name.
// The database file's format and the journal's rules are the same with or
// without it: the file holds the last commit until the commit writes it.
// Only when the spill file cannot be made does such a transaction take the
// file to itself early (as soon as no statement reads it) and write its pages
// into the file; from then on, until its commit or rollback, it collects its
// changed pages in memory again and writes them into the file together each
// time they reach that limit: the journal's records first, then the pages it
// allocated since the last write-out, then the others, runs of adjacent pages
// in one write.
//
// The processes meet through open-file-description locks on four bytes past
// any page (page positions are below 2^31). Each connection has its own
// descriptor, so two connections of one process meet as two processes do:
//   VDB_LOCK_OPEN     shared by every connection that has the database open;
//                     exclusive only while a connection opens it with nobody
//                     else there (the only time the journal is rotated) and
//                     while DROP DATABASE removes it, which is refused while
//                     anyone holds it.
//   VDB_LOCK_WRITER   exclusive from a transaction's first change to its
//                     commit or rollback: writers queue here, and only its
//                     holder appends to the journal or cuts it back.
//   VDB_LOCK_PENDING  exclusive while a commit (or a recovery, below) waits
//                     for the file and writes it; a reader takes it shared
//                     for a moment before its shared VDB_LOCK_SHARED, so a
//                     stream of new readers cannot starve a commit.
//   VDB_LOCK_SHARED   shared by a connection while one of its calls reads
//                     the file (a query's execution, which copies the rows
//                     it can deliver into temporary tables before it
//                     returns, so that its fetches, however long its cursor
//                     stays open, hold nothing), except while it holds
//                     VDB_LOCK_WRITER: then nobody else can change the
//                     file, and its statements read without it;
//                     exclusive while a commit, a spilling transaction or a
//                     recovery writes the file.
//   VDB_LOCK_WAITING  shared by every connection waiting for WRITER. A
//                     connection that gets WRITER at once for a new
//                     transaction while others wait lets it go again, pauses
//                     longer than a waiter's longest pause between its tries
//                     and waits in turn, so that writers committing back to
//                     back take turns and none is starved.
// Lock order, so that no two connections wait for each other: WRITER, then
// PENDING, then SHARED. A connection that holds SHARED and asks for WRITER,
// or asks for anything another connection of its own process holds, does not
// wait (it would wait for itself): the database is busy at once. Every other wait retries with a growing pause (at most 32 ms)
// and gives up after VDB_BUSY_TIMEOUT milliseconds (default 5000) with code
// 50; a commit that times out keeps its transaction open.
//
// The header words at 20 (i32 change counter) and 24 (i16 write mark) carry
// the state between processes. A commit, under the exclusive SHARED lock,
// sets the write mark before its first page reaches the file and clears it,
// adding one to the counter, once its 'C' record is on disk; then it cuts the
// journal back to its header. A connection that takes SHARED (or WRITER)
// reads both words: a changed counter drops what it caches of the file; a
// write mark it finds set was left by a process that ended in the middle of
// writing (any live writer of the file would hold SHARED exclusively), so it
// first takes PENDING and SHARED exclusively, undoes the journal's unfinished
// transaction and clears the mark. A journal left unfinished by a process
// that ended before its commit touched the file is cut back by the next
// writer; the file needs no undo then.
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
// Lengths and field offsets of the catalog rows (vdb/table.h describes the
// catalog tables), which a new database's first pages hold.
constexpr int VDB_SYSTABS_ROW = 49;
constexpr int VDB_SYSCOLS_ROW = 77;
constexpr int VDB_SYSTABS_TTYPE = 35;
constexpr int VDB_SYSTABS_NCOLS = 39;
constexpr int VDB_SYSTABS_SEEK = 43;
constexpr int VDB_SYSCOLS_CNAME = 35;
constexpr int VDB_SYSCOLS_CTYPE = 69;
constexpr int VDB_SYSCOLS_LENGTH = 73;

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
    int lock_level;       // FLO_NONE, FLO_READ or FLO_WRITE on VDB_LOCK_SHARED
    int reads;            // statements and calls of this connection reading
                          // under the shared lock
    int writer;           // 1 while this connection holds VDB_LOCK_WRITER
    int spilled;          // 1 when the transaction writes the file directly
    int collecting;       // 1 while a spilled transaction collects its
                          // changed pages in memory again and writes them
                          // into the file together once they reach the work
                          // memory's limit (and at its commit or rollback)
    int tx_open;          // 1 from the transaction's 'B' record to its end
    long change_seen;     // header change counter when last read; -1 unknown
    long journal_end;     // journal length while this process holds the
                          // writer lock and knows it; -1 unknown
    int io_error;         // code 51 or 52 once a write of the transaction failed
    int doomed;           // code 51 or 52 once a failed write rolled the
                          // transaction back before the application ended
                          // it: its statements are refused with the code
                          // and its commit reports it, until the commit or
                          // rollback ends it
    int32_t free_tail;    // the temporary database only: where the link word
                          // that ends the free-page list is (the header word
                          // or a page), 0 while not known
    // Journal records this process has made but not yet written: only while
    // it holds the writer lock and knows the journal's end (journal_end
    // counts them). They reach the file before any write to the database
    // file, at commit and when the lock goes.
    uint8_t* held;        // made on first use
    long held_length;
    int undoing;          // 1 while an undo writes before-images
    int journal_unsynced; // 1 when this process wrote or cut the journal
                          // since its last sync of it
    // Pages set aside for the spilled transaction (which keeps every other
    // process out): the next one to hand out and the end of the room; both 0
    // when none are. Room past the end of the file not handed out is cut off
    // again when the transaction ends; room taken from the free list (a run
    // of pages that follow each other in the list and in the file, written
    // as zeros at once) goes back to the head of the list.
    long reserve_next;
    long reserve_end;
    int reserve_listed;   // 1 when the room was taken from the free list
    struct VdbPrivatePages* pages;  // the transaction's changed pages, null when none
    unsigned long long file_id[2];  // device and inode of the file
};

constexpr long VDB_LOCK_OPEN = 0x7ffffff0L;
constexpr long VDB_LOCK_SHARED = VDB_LOCK_OPEN + 1;
constexpr long VDB_LOCK_WRITER = VDB_LOCK_OPEN + 2;
constexpr long VDB_LOCK_PENDING = VDB_LOCK_OPEN + 3;
constexpr long VDB_LOCK_WAITING = VDB_LOCK_OPEN + 4;
// Header words shared between processes.
constexpr int VDB_HEADER_CHANGES = 20;     // i32 change counter
constexpr int VDB_HEADER_WRITE_MARK = 24;  // i16 1 while a commit writes the file
constexpr int VDB_BUSY_TIMEOUT_DEFAULT = 5000;

// One page of a file held in memory.
struct VdbPageBuffer {
    FILE* stream;         // file of the page held
    int32_t dirty;
    int32_t position;     // VDB_NO_PAGE while empty
    uint8_t bytes[VDB_PAGE_SIZE];
};

// ---- The layers above ---------------------------------------------------------

// The page layer keeps no tables and no sorts, yet some of its steps must
// reach what the layers above keep of a database: a commit writes back the
// tables' page buffers first, a close or a change by another process makes
// their descriptors go, an undo rewrites their buffers. Each layer fills in
// its entries when it first keeps something (the table layer when it caches
// its first descriptor, the sort layer when it keeps its first block); an
// entry still null means there is nothing up there to act on.
struct VdbUpperHooks {
    // Writes back the database's dirty page buffers of the tables, in page
    // order. 0, or -1.
    int (*write_back)(VdbDatabase* db);
    // The database closes: its scans close, its descriptors are written back
    // and go.
    void (*forget_database)(VdbDatabase* db);
    // Another process changed the file: the descriptors no scan reads go,
    // without a write-back.
    void (*forget_stale)(VdbDatabase* db);
    // The transaction's changes were dropped: the tables' page buffers are
    // emptied without a write-back (vdb_forget_changed_pages).
    void (*forget_changed)(VdbDatabase* db);
    // After an undo: the descriptors of tables whose catalog rows are no
    // longer live go.
    void (*forget_dead)(VdbDatabase* db);
    // The page buffers of every table in use, of every database: at most
    // room of them into out; the number there are.
    int (*page_buffers)(VdbPageBuffer** out, int room);
    // The engine ends: the blocks the sorts kept are freed.
    void (*engine_end)();
};
extern VdbUpperHooks vdb_upper_hooks;
// The write_back hook's work when there is one: 0, or -1.
int vdb_upper_write_back(VdbDatabase* db);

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

// 1 while the database's path still names the file the handle has open (a
// DROP DATABASE may have removed it while an open waited for its lock).
int vdb_db_still_named(const VdbDatabase* db);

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
// the cache off), else the default. Read when the cache is first used. Its
// blocks are taken one at a time as they are read, so a small database never
// costs the whole cache.
constexpr int VDB_CACHE_PAGES_DEFAULT = 2048;  // 2 MiB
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
// Begins a read or a write of the connection. FLO_READ: the connection's
// first read takes the shared lock (a write mark an ended process left is
// undone first, and a changed counter drops what this process caches of the
// file); later reads, and every read while the connection holds the writer
// lock, only count. FLO_WRITE: takes the writer lock, then looks
// at the file as a read does; a journal that an ended writer left unfinished
// is cut back. Does nothing for the temporary database or without locks. 0,
// or -1 with code 50 (busy), 51 or 52.
int vdb_db_lock(VdbDatabase* db, int level);
// Ends what vdb_db_lock began: FLO_READ lets the shared lock go with the
// connection's last read; FLO_WRITE lets the writer lock go unless a
// transaction is open (after a commit or rollback: the exclusive lock too; a
// read of the connection still going on takes the shared lock first).
void vdb_db_unlock(VdbDatabase* db, int level);

// 1 while the connection's transaction keeps its changed pages to itself.
int vdb_db_private(const VdbDatabase* db);
// 1 while the connection's writes to its database file land in memory: its
// transaction keeps its pages private, or has spilled and collects them for
// its next write-out.
int vdb_db_in_memory(const VdbDatabase* db);
// The pages a spilled transaction has collected go into the file (the
// journal's held records first) and the collecting ends: the transaction
// writes the file directly from then on. 0, or -1 (51, 52: the pages not
// written are dropped and the transaction is marked failed).
int vdb_db_write_collected(VdbDatabase* db);
// The first half of a commit: writes back the page buffers, commits the
// journal to disk, waits for the readers of the moment, sets the write mark
// and writes the transaction's pages into the file. 0; -1 with code 50 when
// the readers did not end in time (nothing was written, the transaction
// stays open), or 51 or 52 (the transaction failed).
int vdb_db_publish(VdbDatabase* db);
// After the commit's 'C' (or the undo of a transaction that wrote the file):
// clears the write mark and counts the change. 0, or -1 (51, 52).
int vdb_db_published(VdbDatabase* db);

// A page a commit writes, with a hash of the bytes it writes there (the
// header's change counter and write mark, which move after the commit, count
// as zeros).
struct VdbPageCheck {
    int32_t position;
    uint64_t hash;
};
// The pages the commit of the connection's private pages will write, with
// their hashes, into out (room for most): the count, or -1 when the commit
// is not one that writes all its pages at once from memory (a transaction
// that spilled, whose pages moved to the spill file, that set pages aside,
// with a partial page or more pages than most). Call after the page buffers
// were written back.
int vdb_db_commit_pages(VdbDatabase* db, VdbPageCheck* out, int most);
// 1 when the file holds, at the check's position, a whole page with its
// hash; else 0 (a short file, a failed read or other bytes).
int vdb_page_check_matches(FILE* stream, const VdbPageCheck& check);
// Drops the transaction's private pages and everything this process built
// from them or cached of the file (page buffers, descriptors, cached blocks):
// the next statement starts from the file as it is.
void vdb_db_discard(VdbDatabase* db);

// ---- Checked writes ------------------------------------------------------------

// Records a failed write, flush or sync of a stream (errno tells why): sets
// vdb_error to 51 or 52 and marks the transaction of the database the stream
// belongs to. Returns -1.
int vdb_io_failed(FILE* stream);

// The length of a stream's file from the system; -1 on failure.
long vdb_file_length(FILE* stream);

// Memory made present when it is mapped, with one call: size bytes, zero,
// or null. Memory that will be filled anyway is cheaper had so than a fault
// for every page first touched (in a virtual machine a fault costs more than
// filling its page). Given back with vdb_present_free and the same size.
void* vdb_present_alloc(size_t size);
void vdb_present_free(void* block, size_t size);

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
// has a journal, then makes it 1024 zero bytes (a new page past the end of a
// file written directly has that room set aside on the disk, for a spilled
// transaction many pages at once, whether it writes them directly or collects
// them in memory; the zeros of a page held in memory go into the file before
// the pages that may link to it). The position, or -1 (18, or 51/52 when the
// disk has no room for the page: the file is cut back and nothing links to it).
int32_t vdb_page_alloc(VdbDatabase* db);
// Cuts off the pages set aside for a spilled transaction and not handed out.
void vdb_page_reserve_end(VdbDatabase* db);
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
// The last page of the chain that starts at first, as this connection sees
// it (its transaction's changed pages included); 0 with code 18 when the chain
// is damaged (a link that names no page, a loop, a page past the file's end).
// Reads link words only, without keeping the pages in the page cache.
int32_t vdb_chain_last(FILE* stream, int32_t first);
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
