// File names, plain runtime files and operating-system services.
//
// The rest of the runtime calls this layer instead of the C library and the
// operating system: building file names under the extension options, opening
// plain files with "$SMBASE" expanded, directory listings, the current
// directory, starting programs, the tick count and temporary names. The
// exported sm_ services (sm_tmpnam, sm_launch, sm_file_copy, ...) are declared
// in include/sm_file.h.
//
// On Linux both "\" and "/" separate directories; every name this layer hands
// to the system has its backslashes turned into slashes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <string>
#include <string_view>
#include <vector>

#include "sm_file.h"

// ---- File names -------------------------------------------------------------

// A name as the system wants it: backslashes become slashes.
std::string os_native_path(std::string_view name);

// Flags of fname_build and fname_make.
constexpr int FNAME_REMOVE_EXT = 1;       // remove the name's extension when it has one
constexpr int FNAME_ADD_EXT = 2;          // add the new extension
constexpr int FNAME_REPLACE_EXT = 3;      // remove and add
constexpr int FNAME_ADD_EXT_IF_NONE = 4;  // add the extension only when the name has none
constexpr int FNAME_REPLACE_NAME = 8;     // alone: keep the path's directory, name := dir argument
constexpr int FNAME_WHOLE_PATH = 16;      // directory separators do not start a new name

// Numbers of the extension options in the behaviour-option table.
constexpr int F_EXTREC = 0;  // 0: adding replaces; with F_EXTSEP 0 also the extension length
constexpr int F_EXTOPT = 1;  // FE_BACK or FE_FRONT
constexpr int F_EXTSEP = 2;  // the extension separator character; 0 for none
constexpr int FE_BACK = 0;   // the extension follows the name, after its last separator
constexpr int FE_FRONT = 1;  // the extension precedes the name, before its first separator

// Reads (value 0xffff) or sets one of the three extension options and returns the
// previous value; -1 for another option number. The options are those of the
// behaviour-option table (sm_option) where the program has it; a program built
// on the foundation's base files alone keeps its own. Defaults: F_EXTREC 0,
// F_EXTOPT 0, F_EXTSEP 46 (".").
int fname_ext_option(int option, int value);

// Builds a file name from path, directory and extension under `flags` (above) and
// the extension options. Writes into `buffer` when it is not null (the caller
// guarantees room for directory, name, separators and extension) and returns it;
// else returns a new block (free with sm_ffree). Null for a null path or when
// memory runs out.
char* fname_build(char* buffer, const char* path, const char* dir, const char* ext, int flags);
// fname_build into a new block (free with sm_ffree); null for a null path or when
// memory runs out.
char* fname_make(const char* path, const char* dir, const char* ext, int flags);

// ---- Plain runtime files ----------------------------------------------------

// Plain-file mode codes of sys_fopen.
constexpr int SYS_FOPEN_R = 0;    // "r"
constexpr int SYS_FOPEN_RB = 1;   // "rb"
constexpr int SYS_FOPEN_W = 2;    // "w"
constexpr int SYS_FOPEN_WB = 3;   // "wb"
constexpr int SYS_FOPEN_A = 4;    // "a"
constexpr int SYS_FOPEN_AB = 5;   // "ab"
constexpr int SYS_FOPEN_RPB = 6;  // "r+b"
constexpr int SYS_FOPEN_WPB = 7;  // "w+b"
constexpr int SYS_FOPEN_APB = 8;  // "a+b"

// The path with its first "$SMBASE" replaced by the base directory and its
// backslashes turned into slashes. The result lives in one buffer of this module
// that every call reuses (valid until the next call; a path that already is that
// buffer is returned unchanged). Null for a null or empty path or when memory
// runs out.
char* sys_expand_base(const char* path);
// 1 when both names (each through sys_expand_base) are one existing file,
// whatever names or links lead to it; else 0. A file copied onto itself
// would be emptied before it is read.
int sys_same_file(const char* a, const char* b);

// Opens sys_expand_base(path) with the mode of mode_code (0..8, above); null for
// another code or on failure. Other processes may read and write the file too.
FILE* sys_fopen(const char* path, int mode_code);
// As sys_fopen, for files that must be plain files on disk (object files,
// libraries, source files read at start-up): something else at the path (a
// FIFO, a device, a directory) is refused at once, with errno EINVAL, rather
// than waited on or read without end. Null on failure.
FILE* sys_fopen_regular(const char* path, int mode_code);
// The C library's close, seek and tell on a stream from sys_fopen.
int sys_fclose(FILE* stream);
int sys_fseek(FILE* stream, long offset, int whence);
long sys_ftell(FILE* stream);
// Flushes the stream and seeks it back to where it was; 0 or -1.
int sys_fflush_keep_pos(FILE* stream);
// Flushes the stream and commits its file to disk; 0 or -1.
int sys_commit(FILE* stream);
// Sets the length of the stream's file (flushing the stream first); 0 or -1.
int sys_chsize(FILE* stream, long length);

// ---- Checked stream writes (osfile_checked.cpp) -----------------------------
//
// Every result is checked: 0, or -1 with errno set (ENOSPC for a full disk).
// They need nothing else of the runtime, so the built-in engine's driver
// library compiles them as they are.

// Writes n bytes at the stream's position; a short write is a failure.
int os_write(FILE* stream, const void* bytes, size_t n);
// Writes n bytes at a file position of a stream opened without a buffer,
// leaving the stream's position alone; a short write is a failure. Not for a
// stream opened for appending (the system would append the bytes).
int os_pwrite(FILE* stream, long position, const void* bytes, size_t n);
// Reads n bytes at a file position of a stream opened without a buffer,
// leaving the stream's position alone: the number of bytes read (fewer at the
// end of the file), or -1.
long os_pread(FILE* stream, long position, void* bytes, size_t n);
// Makes the file of a stream opened without a buffer at least position + n
// bytes long, the new bytes zeros whose space the disk has set aside, without
// writing them where the file system can do that (else the zeros are
// written): a later write there cannot find the disk full. 0, or -1 with
// errno (ENOSPC for a full disk).
int os_reserve(FILE* stream, long position, size_t n);
// Flushes the stream.
int os_flush(FILE* stream);
// Flushes the stream and commits its file to disk.
int os_sync(FILE* stream);
// The same for the file's contents and what reading them back needs (its
// length, where its blocks are), leaving out times the system keeps: a file
// rewritten in place costs one write to the disk instead of two.
int os_sync_data(FILE* stream);
// Flushes the stream and sets its file's length.
int os_truncate(FILE* stream, long length);
// Renames a file, replacing an existing target; 0 or -1.
int os_rename(const char* from, const char* to);
// The length of the stream's file from the system; -1 on failure.
long os_stream_length(FILE* stream);
// 1 when the stream's file is a regular file (not a FIFO, device or directory).
int os_stream_is_regular(FILE* stream);
// 1 when the path names something that exists and is not a regular file; an
// open of it could block (a FIFO without a writer) or read endlessly.
int os_path_is_other_than_file(const char* path);
// Creates a file that must not exist yet, for reading and writing; null
// (errno EEXIST when it exists) on failure.
FILE* os_create_new(const char* path);
// Creates a new file beside path, named path plus a unique suffix (written
// into name, of size bytes), for reading and writing, with the permissions
// of any new file; null on failure.
FILE* os_create_beside(const char* path, char* name, size_t size);
// Makes a file beside another (a journal or spill file beside a database),
// for reading and writing (appending with `append`), that this call creates
// itself: never through a link planted at the name, never a file someone
// else made (O_CREAT | O_EXCL | O_NOFOLLOW). It gets the permissions of the
// file of `like`, and its owner where the process may give it; without
// `like` it is private to its owner. Null on failure (errno EEXIST when
// something is at the name).
FILE* os_create_like(const char* path, FILE* like, bool append);
// os_create_like, but a stale file or link at the name (one an ended process
// left, or one planted there) is removed first and the file made again,
// once. Something that cannot be removed (a directory) fails the call.
FILE* os_create_fresh(const char* path, FILE* like, bool append);
// Opens an existing regular file for reading and writing (appending with
// `append`), never through a link at its name: null on failure (errno ELOOP
// for a link, ENOENT when there is nothing).
FILE* os_open_no_link(const char* path, bool append);
// 1 when the path's last part is a symbolic link.
int os_path_is_link(const char* path);
// 1 when no one may write the file of `stream` who may not write the file of
// `like` (as their owners and permission bits have it): its owner is the
// user of this process or may write like's file, and it lets its group and
// all others write only where like's file lets them (its group only when it
// is like's group). 0 otherwise, or when either cannot be examined. A file
// beside another that only the other's writers made and can change is
// trusted as far as the other is: a journal beside its database.
int os_stream_writers_within(FILE* stream, FILE* like);
// Gives the file `from` the further name `to`, which must not exist yet: 0,
// 1 when `to` exists, -1 on any other failure (errno says why; a file system
// without links gives EPERM, ENOSYS or EOPNOTSUPP).
int os_link_new(const char* from, const char* to);
// Makes a stream unbuffered, so that every read reaches the file (another
// process may have changed it); only before the first read or write. 0 or -1.
int os_stream_unbuffered(FILE* stream);

// Fault injection for tests: when set, the hook is asked before each write,
// flush, sync, truncation and rename above (a rename with a null stream) and
// returns 0 to let it go on, or the errno it fails with (a full disk:
// ENOSPC). Null in production.
enum class OsIoOperation { write, flush, sync, truncate, rename };
using OsIoFaultHook = int (*)(OsIoOperation op, FILE* stream, size_t n);
extern OsIoFaultHook os_io_fault_hook;

// The current directory in a new block of 261 bytes (free with sm_ffree); null on
// failure or when it does not fit.
char* sys_getcwd_alloc();
// Creates a file that must not exist yet, write-only; its descriptor, or -1.
int sys_create_exclusive(const char* path);
// As sys_create_exclusive, as a binary stream for writing: the file is made
// by this call and written through what it opened, never reopened by its
// name, so that a link put at the name later is never written through.
// Null on failure (errno EEXIST when something is at the name already).
FILE* sys_fopen_exclusive(const char* path);
// As sys_create_exclusive, for a file only its owner may read (mode 0600
// whatever the umask): temporary files in shared folders, such as a print
// file waiting for the spooler. A link planted at the path is not followed.
int sys_create_private(const char* path);
// Opens, for writing from its start, a file that sm_tmpnam reserved (made
// empty, private and exclusively): never through a link planted at the name,
// and only when it is still a regular file of this user's. Null on failure.
FILE* sys_fopen_reserved(const char* path);
// Opens for writing a file that a user named for output (a report's output
// file, a print file, a spool destination): what is at the name (a file, a
// device such as a printer port, or a link the user made to one) is opened
// as it is, emptied when `replace`, else appended to; when nothing is there,
// the file is made by this call, exclusively, with the permissions of any new
// file, and *created (when given) is set: a link that names nothing is never
// followed to make a file elsewhere. The caller writes the stream and never
// opens the name again. Null on failure (errno EEXIST for a link that names
// nothing, or when something appeared at the name meanwhile).
FILE* sys_fopen_output(const char* path, bool replace, bool* created);
// Closes a descriptor from sys_create_exclusive; 0 or -1.
int sys_close(int fd);
// Renames a file, replacing an existing target; 0 or -1.
int sys_rename(const char* old_name, const char* new_name);
// Replaces the content of the file the path names with size bytes: they are
// written to a new file beside it, created exclusively with the old file's
// permissions, which is then renamed over the file, so that a failure or a
// crash never leaves it half written. Through a symbolic link the file the
// link names is replaced and the link stays; a device or a FIFO takes the
// bytes as they are written. 0, or -1 (a file is then unchanged).
int sys_write_file_replace(const char* path, const void* data, size_t size);
// Reads the whole file (the path may use "$SMBASE") into *out, no further than
// the length it had when opened; false (and *out empty) when it cannot be
// opened or read, or is not a regular file (errno EINVAL).
bool sys_read_whole(const char* path, std::vector<uint8_t>* out);

// Puts a copy of "name=value" into the environment; -1 for a null or empty text,
// when memory runs out or when the C library refuses (the copy is then freed).
int sys_putenv_copy(const char* text);

// The value of a set-up variable as far as it is known before the set-up table
// exists: the environment variable of that name, or null when it is not set or
// empty. The returned text belongs to the environment.
const char* os_setup_value(const char* name);

// The system's name of the user the process runs as; empty when unknown.
std::string os_account_name();

// ---- Directories ------------------------------------------------------------

struct DirListingState;

// A listing of one directory, stepped with dir_next.
struct DirListing {
    int is_dir = 0;           // the current entry is a directory
    int started = 0;          // dir_next has begun the search
    char* path = nullptr;     // the directory (own copy)
    char* name = nullptr;     // the current entry's name (own copy)
    long long size = 0;       // the current entry's size in bytes
    DirListingState* state = nullptr;  // the system's search state
};

// A listing of the directory `path` (not yet opened: dir_next starts it); null
// after showing SM_MALLOC when memory runs out, or for a null path.
DirListing* dir_open(const char* path);
// The next entry other than "." and ".." (its name, size and directory flag
// stored in the listing), returned as the listing itself; null at the end, on
// failure, or after showing SM_MALLOC when the name cannot be copied.
DirListing* dir_next(DirListing* listing);
// Ends the search and frees the listing; -1 for null, else 0.
int dir_close(DirListing* listing);

// Drive letters: Linux has none, so no slot of `out` is filled and 0 is returned.
int drive_list(char** out);

// ---- Programs and time ------------------------------------------------------

// Starts a command line without waiting; 0, or -1 when it cannot be started.
int sys_winexec(const char* command);
// Runs a command line (split as sm_launch splits it, no shell). With `wait`
// the call returns when the program has ended, with its exit status (128 plus
// the signal number when a signal ended it); without, 0 once it has started.
// With `quiet` the program's standard input, output and error are /dev/null
// and it runs in a session of its own, away from the terminal. -1 when it
// cannot be started (errno says why).
int sys_run(const char* command, bool wait, bool quiet);
// The process id.
int sys_process_id();
// Sleeps for a number of milliseconds.
void sys_sleep(unsigned milliseconds);
// Milliseconds of a monotonic clock (since the system started).
uint32_t sys_tick_count();
// The wall clock the runtime's dates and times read: seconds since the epoch,
// as std::time gives them, or the installed clock's answer. Tests install a
// fixed clock so that dated output is reproducible; null puts the system
// clock back. sys_clock_set returns the clock that was installed (null for
// the system clock).
using SysClock = long long (*)();
SysClock sys_clock_set(SysClock clock);
long long sys_time_now();
// Runs an operating-system command through the device hook (operation 10), with
// whether start-up has finished; the hook's result, or -1 without a device hook.
int os_command(const char* command);
// Removes, at once, every file that sm_tmpnam reserved and that may still
// exist, with the journals the built-in engine keeps beside a database of
// that name ("j0" and "j1" before the file name). Safe in a signal handler:
// the process ends by a signal (SIGTERM, SIGHUP, ...) without the clean-up of
// a normal end, and its temporary files would stay behind.
void os_temp_names_remove();
// Adds a temporary file made from a reserved name (the name with an
// extension) to the files os_temp_names_remove removes.
void os_temp_name_register(const char* name);
// Takes a reserved name off the files os_temp_names_remove removes: the file
// became the user's own (a local print's output, announced by its name).
void os_temp_name_keep(const char* name);
