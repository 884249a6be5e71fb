// File locks: a lock level on a file that other processes respect.
//
// A file opened through this layer gets a level: FLO_NONE, FLO_READ (shared) or
// FLO_WRITE (exclusive). Readers share a file; a writer excludes readers and
// other writers. Two methods exist:
//
// Byte-range locks (the default). The whole file is locked with an open file
// description lock (fcntl F_OFD_SETLK). Such a lock belongs to the handle's own
// open file description, not to the process, so
//   - closing some other descriptor of the same file never drops it (classic
//     POSIX record locks would be dropped), and
//   - two handles of one process on the same path conflict exactly as two
//     processes do.
// That second property is what a per-path named mutex gave on systems whose
// byte-range locks are not shared-aware; here the OFD lock alone gives it, and no
// mutex is made. A request that conflicts is retried every range_retry_ms until
// the time-out (20 seconds), then fails with -1. Level changes between read and
// write convert the lock in place where the system allows; an upgrade that has
// to wait first lets the read lock go (so that two readers upgrading at once do
// not block each other), and puts it back when the write lock is not granted.
//
// Lock files, for file systems whose byte-range locks are not dependable. Beside
// the locked file (extension replaced):
//   name.xlk  the lock file: created exclusively, held by a writer for as long
//             as it writes and by anyone else only while changing the count
//   name.rlk  the reader count: one 32-bit big-endian unsigned count of the
//             processes holding a read lock; missing means 0, and it is removed
//             when 0 is written. It is never opened through a link at its
//             name (a lock request then fails), and is made with the locked
//             file's permissions
// Waits go in steps of lockfile_retry_ms (one second); a level change that does
// not get through within the time-out returns 1. A process that dies while
// holding name.xlk leaves it behind; the others then time out.
//
// Every failure is reported by the result alone: -1, or 1 for the lock-file
// time-out. The file layer turns -1 into a sticky error with errno (5 when errno
// says nothing). One handle is used by one thread.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint32_t FL_MAGIC = 0xFBE9C1BD;

// Lock levels.
constexpr int FLO_NONE = 0;
constexpr int FLO_READ = 1;
constexpr int FLO_WRITE = 2;

// The handle of a file opened through this layer.
struct FileLock {
    uint32_t magic;        // FL_MAGIC while valid
    int level;             // FLO_NONE, FLO_READ or FLO_WRITE
    FILE* stream;          // the open stream of the file
    char* lock_name;       // lock-file method: the ".xlk" path; null for byte ranges
    int lock_fd;           // descriptor of the lock file while this handle holds it, else -1
    FILE* count_stream;    // the reader-count file while a level change is in progress, else null
};

// Waiting behaviour of the layer, process-wide. Tests shorten it.
struct FlTiming {
    int timeout_ms = 20000;        // every wait of the layer gives up after this
    int range_retry_ms = 250;      // pause between byte-range attempts
    int lockfile_retry_ms = 1000;  // pause between lock-file attempts
    // The wait between lock-file attempts; null waits through the terminal-I/O
    // hook (scr_sleep_hook) when one is installed, else with sys_sleep.
    void (*lockfile_wait)(int milliseconds) = nullptr;
};

// The timing in force, and its replacement (returns the previous one).
FlTiming fl_timing();
FlTiming fl_set_timing(const FlTiming& timing);

// Opens path ("$SMBASE" expanded) with sys_fopen(path, mode_code) and returns a
// new handle at level FLO_NONE, the stream also stored through stream_out. With
// use_lock_file the lock-file method is used. Null on any failure, with
// everything made so far released.
FileLock* fl_open(FILE** stream_out, const char* path, int mode_code, int use_lock_file);
// Changes the lock level: 0 on success (the level is stored), 1 when the
// lock-file method ran out of time, -1 on error (the level is unchanged). Asking
// for the current level returns 0 at once. A level outside FLO_NONE..FLO_WRITE
// stops the program with an assertion.
int fl_lock(FileLock* handle, int level);
// The current level.
int fl_level(FileLock* handle);
// Drops any lock, closes the stream, removes a held lock file, closes the
// reader-count file and frees the handle.
void fl_close(FileLock* handle);

// ---- Byte ranges of an open stream -------------------------------------------
//
// For callers that coordinate several things through one file (the built-in
// engine keeps a database's "open" and "transaction" locks on two bytes past
// any page): open-file-description locks on `length` bytes at `start` (length
// 0: to the end and any later growth) of the stream's own description. These
// live in filelock_range.cpp, which needs nothing else of the runtime.

// 1 when errno from a lock request means another description holds the range.
bool fl_is_conflict(int err);
// One request for the level (FLO_NONE lets the range go): 0 granted, 1 held by
// another description, -1 refused by the system (errno says why; EINVAL,
// ENOLCK or EOPNOTSUPP: the file system offers no such locks).
int fl_range_try(FILE* stream, long start, long length, int level);
// Whether a request for the level would be granted now, without taking the
// range: 0 yes, 1 another description holds it, -1 refused by the system.
int fl_range_test(FILE* stream, long start, long length, int level);
// The same, retried while another description holds the range, for at most
// wait_ms milliseconds: 0, 1 when the time ran out, -1 as above.
int fl_range_lock(FILE* stream, long start, long length, int level, int wait_ms);
// The same with the pauses between the tries growing from 1 ms to at most
// longest_pause_ms.
int fl_range_wait(FILE* stream, long start, long length, int level, int wait_ms, int longest_pause_ms);
// Sleeps that many milliseconds.
void fl_pause(int milliseconds);
