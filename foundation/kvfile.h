// File objects: one interface over disk files, memory files and library members.
//
// Every runtime file is read and written through a KvFile: a common header with a
// table of back-end operations, a sticky error code, an end-of-file flag, a stack
// of nested read and write locks and a logical name. Back ends allocate their
// object with sm_fmalloc, the KvFile header first and their own fields after it,
// fill the header with kv_file_init and hand out the KvFile*; kv_file_close frees
// the object. This module holds the common operations and two back ends: disk
// files over stdio streams (optionally locked through the file-lock layer) and
// memory files held in a segmented buffer. Library members plug in with their own
// operations table of the same twelve slots.
//
// Errors are sticky: after the first failure every read, write, seek, size,
// flush, truncate and lock operation fails at once with -1 until the error is
// cleared (kv_file_clear_error) or the object is reopened. Codes follow the C
// library's numbering: KV_ENOENT 2 no such object, KV_EIO 5 input/output error
// (also used when the C library reports none), KV_ENOMEM 12 out of memory,
// KV_EINVAL 22 invalid argument or operation; the disk back end stores the C
// library's own code when it has one.
//
// Using a null, closed or foreign object stops the program with an assertion.
// A file object is used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// glibc's <fcntl.h> defines LOCK_READ and LOCK_WRITE as macros (flags of the
// retired mandatory flock locks, used nowhere here), which would replace the
// lock-stack operations below. Taking the header in first and dropping the two
// macros keeps these names meaning the same in every file, whichever header it
// includes first: <fcntl.h> has an include guard and does not define them again.
#include <fcntl.h>
#undef LOCK_READ
#undef LOCK_WRITE

struct RtVector;
struct SegBuffer;

constexpr uint32_t KV_FILE_MAGIC = 0x046B9FBE;

// Back-end ids.
constexpr int KV_BACKEND_DISK = 1;
constexpr int KV_BACKEND_MEMORY = 2;
constexpr int KV_BACKEND_LIBRARY = 3;

// Sticky error codes (the C library's numbers).
constexpr int KV_ENOENT = 2;
constexpr int KV_EIO = 5;
constexpr int KV_ENOMEM = 12;
constexpr int KV_EINVAL = 22;

// Mode word of open and reopen. Every open and reopen first normalises it
// (kv_file_normalize_mode): create only with write, lock files only with
// locking, all other bits dropped (text mode is kept by kv_disk_open only).
constexpr int KV_MODE_WRITE = 1;       // write access
constexpr int KV_MODE_CREATE = 2;      // with write: create, or truncate to empty
constexpr int KV_MODE_LOCK = 4;        // locking through the file-lock layer
constexpr int KV_MODE_LOCK_FILES = 16; // with locking: lock files instead of byte ranges
constexpr int KV_MODE_TEXT = 64;       // text mode (disk files only)

// Flag bits of KvFile::flags.
constexpr uint8_t KV_FLAG_EOF = 1;     // a read returned 0 bytes
constexpr uint8_t KV_FLAG_RELOAD = 4;  // reload mark (kv_file_mark_reload)

// Operations of kv_file_lock.
constexpr int LOCK_NONE = 0;   // release every lock
constexpr int LOCK_READ = 1;   // push a read (shared) lock
constexpr int LOCK_WRITE = 2;  // push a write (exclusive) lock
constexpr int LOCK_POP = 3;    // release the most recent lock
constexpr int LOCK_QUERY = 4;  // 2 write lock held, 1 only read locks, else 0

// Longest logical name kept (characters); name buffers hold KV_NAME_MAX bytes.
constexpr size_t KV_NAME_LIMIT = 260;
constexpr size_t KV_NAME_MAX = KV_NAME_LIMIT + 1;

struct KvFile;

// The operations table of a back end; twelve slots in this order.
struct KvFileOps {
    // Opens the same object again with a new (normalised) mode; 0 or -1.
    int (*reopen)(KvFile* file, int mode);
    // The object's mode word (bit 0 writable, bit 2 locking).
    int (*mode)(KvFile* file);
    // Reads up to n bytes at the current position; the count read (0 at the end) or -1.
    long (*read)(KvFile* file, void* buffer, long n);
    // Writes n bytes at the current position; the count written or -1.
    long (*write)(KvFile* file, const void* buffer, long n);
    // whence 0 from the start, 1 from the current position, 2 from the end; the
    // new position or -1.
    long (*seek)(KvFile* file, long offset, int whence);
    // The size in bytes, or -1.
    long (*size)(KvFile* file);
    // Sets the lock level: 0 none, 1 shared, 2 exclusive; 0, 1 on time-out, -1 on error.
    int (*lock)(KvFile* file, int level);
    // Writes buffered data out; 0 or -1.
    int (*flush)(KvFile* file);
    // Releases the back end's resources (not the object itself); with discard a
    // disk file opened for writing is deleted and a memory file's buffer freed.
    void (*close)(KvFile* file, int discard);
    // Writes a describing name into buffer (size bytes, always terminated) and
    // returns it; null on failure.
    char* (*name)(KvFile* file, char* buffer, size_t size);
    // Sets the size to length; 0 or -1.
    int (*truncate)(KvFile* file, long length);
    // 1 when both objects (of this back end) denote the same content, else 0.
    int (*same)(KvFile* file, KvFile* other);
};

// The common header of every file object.
struct KvFile {
    uint32_t magic;           // KV_FILE_MAGIC while open, 0 after close
    const KvFileOps* ops;     // the back end's operations
    int backend;              // KV_BACKEND_...
    uint8_t flags;            // KV_FLAG_...
    int error;                // sticky error code, 0 for none
    RtVector* locks;          // lock stack (ints): [0] read count, [1] write count, then the kinds pushed
    char* logical_name;       // the name the object was asked for, or null
    int line_mode;            // 1 lines end with CR LF (every new object), 0 with LF
};

// ---- Common operations -------------------------------------------------------

// Fills the common header: magic, ops, back end, no flags, no error, no lock
// stack, no logical name, line mode 1.
void kv_file_init(KvFile* file, const KvFileOps* ops, int backend);
// The normalised form of a mode word: create only with write, lock files only
// with locking, all other bits (text mode too) dropped.
int kv_file_normalize_mode(int mode);

// Reads up to n bytes; the count, 0 at the end (the end-of-file flag is then
// set), or -1. n of 0 or less sets error 22.
long kv_file_read(KvFile* file, void* buffer, long n);
// Reads exactly n bytes, looping over short reads; false when the file ends
// or fails first.
bool kv_file_read_exact(KvFile* file, void* buffer, long n);
// Writes n bytes; the count written or -1. Error 22 when not writable.
long kv_file_write(KvFile* file, const void* buffer, long n);
// One byte (0-255), or -1 at the end or on error.
int kv_file_getc(KvFile* file);
// Writes one byte; 0 or -1.
int kv_file_putc(KvFile* file, int byte);

// Big-endian integers. Readers give 0 when fewer bytes than needed were read;
// writers give 0 or -1. The signed writers store the most negative value of the
// width as 0.
unsigned kv_file_read_u16(KvFile* file);
int kv_file_read_s16(KvFile* file);
uint32_t kv_file_read_u32(KvFile* file);
int32_t kv_file_read_s32(KvFile* file);
int kv_file_write_u16(KvFile* file, unsigned value);
int kv_file_write_s16(KvFile* file, int value);
int kv_file_write_u32(KvFile* file, uint32_t value);
int kv_file_write_s32(KvFile* file, int32_t value);

// Moves the position and clears the end-of-file flag; the new position or -1.
// kv_file_seek(file, 0, 1) asks for the current position.
long kv_file_seek(KvFile* file, long offset, int whence);
// The size in bytes, or -1.
long kv_file_size(KvFile* file);
// Writes buffered data out; 0 or -1.
int kv_file_flush(KvFile* file);
// Sets the size (-1: the current position); flushes first. Error 22 when not
// writable. 0 or -1.
int kv_file_truncate(KvFile* file, long length);
// Flushes, clears the end-of-file flag and the error, and opens the object again
// with the (normalised) mode; 0 or -1.
int kv_file_reopen(KvFile* file, int mode);
// The back end's mode word.
int kv_file_mode(KvFile* file);
// The end-of-file flag (0 or 1).
int kv_file_eof(KvFile* file);
// The sticky error (0 for none), and its reset.
int kv_file_error(KvFile* file);
void kv_file_clear_error(KvFile* file);
// Sets the sticky error.
void kv_file_set_error(KvFile* file, int code);
// The back-end id and the line-end convention.
int kv_file_backend(KvFile* file);
int kv_file_line_mode(KvFile* file);
// Sets the reload mark; tests and clears it (1 when it was set).
void kv_file_mark_reload(KvFile* file);
int kv_file_take_reload_mark(KvFile* file);
// Asserts that the object is open and of the given back end.
void kv_file_check_backend(KvFile* file, int backend);

// Names. what 0: the back end's name (a disk path, "*STDIO-FILE*" for a wrapped
// stream, "*MEMORY*" for a memory file). what 1: sets the logical name to a copy
// of buffer cut to 260 characters (an empty or null text removes it); returns
// buffer, or null when removed or when the copy failed. what 2: the logical name
// ("" when there is none). For what 0 and 2 the text is written into buffer
// (size bytes, cut to fit) when buffer is not null, else into a new block that
// the caller frees with sm_ffree. Null when the back end has no name or memory
// runs out.
char* kv_file_name(KvFile* file, int what, char* buffer, size_t size = KV_NAME_MAX);
// 1 when both are the same object or denote the same content; 0 when their back
// ends differ.
int kv_file_same(KvFile* file, KvFile* other);

// The lock stack: LOCK_NONE, LOCK_READ, LOCK_WRITE, LOCK_POP, LOCK_QUERY. Objects
// opened without KV_MODE_LOCK (and memory files) answer every request with 0 and
// change nothing. 0 on success; for LOCK_QUERY the level held; -1 on error (the
// sticky error is set); a back end's time-out (1) is returned unchanged.
int kv_file_lock(KvFile* file, int operation);

// Releases every lock, closes the back end (deleting a disk file opened for
// writing, or freeing a memory file's buffer, when discard is set) and frees the
// object.
void kv_file_close(KvFile* file, int discard);

// ---- Disk files ---------------------------------------------------------------

// Opens a disk file. Mode: KV_MODE_WRITE (+ KV_MODE_CREATE: "w+b", else "r+b";
// read-only "rb"; text mode "w", "a", "r"), KV_MODE_LOCK to honour lock requests
// through the file-lock layer (KV_MODE_LOCK_FILES: by lock files). "$SMBASE" in
// the path is expanded. Null on failure; nothing is reported.
KvFile* kv_disk_open(const char* path, int mode);
// A file object over an already open stream (only write and create of the mode
// count; no locking). The stream stays open when the object is closed.
KvFile* kv_disk_wrap_stream(FILE* stream, int mode);

// ---- Memory files -------------------------------------------------------------

// An empty growable memory file (mode 3); null when memory runs out.
KvFile* kv_memfile_new();
// A read-only memory file over length bytes of the caller's, which are not copied
// and must outlive the object; null for null bytes, a length of 0 or below, or no
// memory.
KvFile* kv_memfile_open_data(const void* bytes, long length);
// A file object over an existing segmented buffer, which the object does not own
// (it is freed at close only with discard). Writable when the buffer can grow.
// When the object cannot be made the buffer is freed and null returned.
KvFile* kv_memfile_wrap(SegBuffer* buffer);
// Takes the buffer out of a memory file (asserting that it is one); the object
// stays open without a buffer, and its later operations fail with error 2. The
// caller owns the buffer (segbuf_free).
SegBuffer* kv_memfile_detach(KvFile* file);
