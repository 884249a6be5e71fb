// The library layer: handles of open libraries, format drivers, locks and errors.
//
// A library is one file holding many named members (screens, menu scripts,
// reports, compiled Zel modules, binary files). Every part of the runtime reaches
// libraries through this layer: the open-library list with its library numbers,
// the handle KvLibrary, iterators over the open libraries, the lock discipline
// over the library file, the error block, and the driver table KvLibDriver
// through which a file format plugs in (format 8 in lib8.cpp; format 6, read
// only, in lib6.cpp). Members, member files, reservations and check-in batches
// are in libmember.h; the sm_l_ interface that applications call is in sm_lib.h
// and libscreen.h.
//
// Lock discipline: every operation that reads the directory takes a read lock
// and every operation that changes the library a write lock, through
// kv_lib_lock, and pops it before returning. The driver's cached directory is
// trusted only while a lock taken since its last check is held; popping the
// last lock clears LIB_STATE_MAP_LOADED, so that the next refresh checks the
// file again.
//
// Errors: every failure is recorded in the handle's error block (KvLibError) and
// the operation returns -1 or null. Codes 1-99 are fatal: the handle is then
// error-blocked and every operation that needs the file fails until the library
// is closed. Codes from 100 are recoverable and cleared when read into a record.
//
// One thread; other processes are kept out by the file locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"

struct RtVector;
struct KvLibrary;
struct KvLibMember;
struct KvMemberFile;

constexpr uint32_t KV_LIB_MAGIC = 0xFD04417F;
constexpr uint32_t KV_LIB_ITER_MAGIC = 0x075D4351;

// Library error codes (KvLibError::code).
enum LibErrorCode : int {
    LIB_ERR_NONE = 0,
    LIB_ERR_FILE = 1,      // the file object failed; detail = its error code
    LIB_ERR_NOTLIB = 2,    // the file is not a library
    LIB_ERR_BADVERS = 3,   // unknown version; detail = the version word
    LIB_ERR_FORMAT = 4,    // damaged directory or allocation map
    LIB_ERR_MALLOC = 5,    // out of memory
    LIB_ERR_FIRST_RECOVERABLE = 100,
    LIB_ERR_LOCK = 100,      // the lock is held elsewhere
    LIB_ERR_RESERVED = 101,  // the member is reserved (or not reserved) against the request
    LIB_ERR_READONLY = 102,  // the library cannot be written
    LIB_ERR_NOENTRY = 103,   // no such member
    LIB_ERR_BUSY = 104,      // the member or library is in use
    LIB_ERR_ROVERS = 105,    // read-only because of its version; detail 1 for an older one
    LIB_ERR_BADCM = 106,     // configuration management refused
    LIB_ERR_NEW = 107,       // a new member with content cannot be cancelled
    LIB_ERR_CANCEL = 108,    // configuration management cancelled the request
};

// Messages (class SM) of the error texts.
constexpr int SM_MALLOC_MSG = 32769;
constexpr int SM_LIB_NO_ERR = 33116;
constexpr int SM_LIB_REC_ERR = 33117;
constexpr int SM_LIB_FATAL_ERR = 33118;
constexpr int SM_LIB_LERR_FILE = 33119;
constexpr int SM_LIB_LERR_NOTLIB = 33120;
constexpr int SM_LIB_LERR_BADVERS = 33121;
constexpr int SM_LIB_LERR_FORMAT = 33122;
constexpr int SM_LIB_LERR_BADCM = 33123;
constexpr int SM_LIB_LERR_LOCK = 33124;
constexpr int SM_LIB_LERR_RESERVED = 33125;
constexpr int SM_LIB_LERR_READONLY = 33126;
constexpr int SM_LIB_LERR_NOENTRY = 33127;
constexpr int SM_LIB_LERR_BUSY = 33128;
constexpr int SM_LIB_LERR_ROVERS = 33129;
constexpr int SM_LIB_LERR_DEFAULT = 33130;
constexpr int SM_LIB_LERR_NEW = 33132;
constexpr int SM_LIB_LERR_CANCEL = 33136;

// Mode bits of kv_lib_open_path (the file object's mode word).
constexpr int LIB_OPEN_WRITE = KV_MODE_WRITE;
constexpr int LIB_OPEN_CREATE = KV_MODE_CREATE;
constexpr int LIB_OPEN_LOCK = KV_MODE_LOCK;
constexpr int LIB_OPEN_EXT_LOCKS = KV_MODE_LOCK_FILES;

// State flags (KvLibrary::state_flags).
constexpr int LIB_STATE_CLOSE_PENDING = 1;
constexpr int LIB_STATE_CM_BYPASSED = 2;
constexpr int LIB_STATE_MAP_LOADED = 4;    // the driver's cached directory is valid in this lock period
constexpr int LIB_STATE_PRIVATE_COPIES = 8;
constexpr int LIB_STATE_CM_NO_CONVERT = 16;

// User flags (KvLibrary::user_flags), kept for the runtime's callers.
constexpr int LIB_USER_SYSTEM = 1;        // system library
constexpr int LIB_USER_NO_SEARCH = 2;     // passed over by the object search
constexpr int LIB_USER_VERSION_RO = 4;    // read-only because its version is not the current one
constexpr int LIB_USER_OLDER = 8;         // that version is older
constexpr int LIB_USER_WRITABLE = 16;     // mirror of status bit 1
constexpr int LIB_USER_CM = 32;           // mirror of status bit 4
constexpr int LIB_USER_MARKED_RO = 64;    // the file header marks the library read-only

// Status bits (kv_lib_flags operation 0).
constexpr int LIB_STATUS_WRITABLE = 1;
constexpr int LIB_STATUS_FORMAT_WRITABLE = 2;
constexpr int LIB_STATUS_CM = 4;
constexpr int LIB_STATUS_ERROR = 8;
constexpr int LIB_STATUS_DETACHED = 16;
constexpr int LIB_STATUS_CLOSE_PENDING = 32;
constexpr int LIB_STATUS_CM_BYPASSED = 64;

// Driver capability bits (slot 0).
constexpr int LIB_CAP_WRITABLE = 1;
constexpr int LIB_CAP_FORMAT_WRITABLE = 2;
constexpr int LIB_CAP_CM = 4;

// Operations of kv_lib_lock.
constexpr int LIB_LOCK_READ = 1;
constexpr int LIB_LOCK_WRITE = 2;
constexpr int LIB_LOCK_POP = 3;

// Longest logical name kept, and the user name's length.
constexpr size_t LIB_LOGICAL_NAME_MAX = 259;
constexpr size_t LIB_USER_NAME_MAX = 8;

// A library's error block.
struct KvLibError {
    int code;            // LIB_ERR_...
    const char* source;  // the place in the runtime that detected the error (for diagnosis)
    int line;
    int detail;          // file error, version word, 1 for an older ROVERS, else 0
};

// Who and when: a user name of at most 8 characters and seconds since 1970.
struct KvStamp {
    char user[LIB_USER_NAME_MAX + 1];
    int32_t time;
};

// Member flags: stored bits (format 8) and run-time bits.
constexpr int MEMBER_NEW = 0x01;           // created reserved, not yet checked in
constexpr int MEMBER_SIZE_PENDING = 0x02;  // size and serial not final
constexpr int MEMBER_ORIGINAL = 0x04;      // original of a member with a private copy
constexpr int MEMBER_PRIVATE = 0x08;       // private copy
constexpr int MEMBER_STORED_MASK = 0xFF;
constexpr int MEMBER_FULL_NAME = 0x100;    // the whole name is in memory
constexpr int MEMBER_OPEN = 0x200;         // open as a member file

// Object type of a member whose type is not known yet.
constexpr int MEMBER_TYPE_UNKNOWN = 255;
// "No unit" in an allocation-unit index.
constexpr int LIB_NO_UNIT = 0xFFFF;

// A member of a library. The common fields come first; the format driver's
// fields follow.
struct KvLibMember {
    int type;            // object type; MEMBER_TYPE_UNKNOWN while not yet known
    char* name;          // the name as stored (for long names possibly only the first
                         // 32 bytes until MEMBER_FULL_NAME is set); owned
    int32_t size;        // data size in bytes
    KvStamp created;     // also the owner of a private copy
    KvStamp modified;
    KvStamp reserved;    // an empty user means not reserved
    int flags;           // MEMBER_...
    // Format-8 driver fields.
    int slot;            // directory slot
    int au_index;        // allocation unit of the data
    int name_length;     // length of the full name
    int new_unit;        // unit being written, or LIB_NO_UNIT
    int32_t serial;      // update counter of the commit that last wrote the data
    // Format-6 driver fields.
    int32_t header_offset;  // member header record (record layout), else 0
    int32_t data_offset;    // file offset of the data
};

// Statistics of a library (driver slot 11).
struct KvLibStats {
    long content;       // bytes of member data and configuration-management text
    long free;          // bytes in free units
    long overhead;      // headers and padding
    long index_used;    // directory and map bytes in use
    long index_unused;  // directory and map bytes unused
};

// The operations of a library format, in slot order. The library layer calls
// them with the library locked as each operation needs.
struct KvLibDriver {
    // 0: capability bits LIB_CAP_...
    int (*mode)(KvLibrary* lib);
    // 1: unregisters the handle and frees it with everything the driver keeps.
    void (*release)(KvLibrary* lib);
    // 2: makes the member vector current; 0 or -1.
    int (*refresh)(KvLibrary* lib);
    // 3: a new empty member of that name, or null.
    KvLibMember* (*member_create)(KvLibrary* lib, const char* name);
    // 4: removes a member (and frees its record); 0 or -1.
    int (*member_delete)(KvLibrary* lib, KvLibMember* member);
    // 5: for a file opened for writing prepares the storage for its declared
    // size; for reading sets the file's size. 0 or -1.
    int (*write_begin)(KvMemberFile* file);
    // 6: makes the written content the member's content; 0 or -1.
    int (*write_end)(KvMemberFile* file);
    // 7: positions the library file at offset inside the member's data and
    // shortens *length to what lies there; 0 or -1.
    int (*read_range)(KvLibrary* lib, KvLibMember* member, long offset, long* length);
    // 8: configuration-management string. set 0: copies it into text (size
    // bytes, terminated) and gives 1, or 0 when there is none; set 1: stores
    // text (null removes it), 0 or -1.
    int (*cm_string)(KvLibrary* lib, int set, char* text, size_t size);
    // 9: sets the reservation stamp (null user: not reserved); 0 or -1.
    int (*reservation_set)(KvLibrary* lib, KvLibMember* member, const char* user, int32_t time);
    // 10: loads what a refresh left out (the full name); 0 or -1.
    int (*member_complete)(KvLibrary* lib, KvLibMember* member);
    // 11: fills the statistics; 0 or -1.
    int (*statistics)(KvLibrary* lib, KvLibStats* stats);
    // 12: writes a compacted copy into target; 0 or -1.
    int (*copy_to)(KvLibrary* lib, KvLibrary* target);
    // 13: the member's commit serial, or for null the library's update counter.
    int32_t (*serial)(KvLibrary* lib, KvLibMember* member);
    // 14: writes the member's directory entry back and commits; 0 or -1.
    int (*entry_commit)(KvLibrary* lib, KvLibMember* member);
};

// The open function of a format: a registered handle on the open file, or null
// with the error block filled.
using KvLibOpenFn = KvLibrary* (*)(KvFile* file, KvLibError* error);

// The common part of a library handle; the format driver's fields follow it.
struct KvLibrary {
    uint32_t magic;               // KV_LIB_MAGIC while valid
    const KvLibDriver* driver;
    int number;                   // library number, from 1, never reused
    int user_flags;               // LIB_USER_...
    int state_flags;              // LIB_STATE_...
    char* logical_name;           // owned, or null
    KvLibError error;
    KvFile* file;                 // null when detached
    int reserved_count;           // members with a reservation
    int open_member_count;        // member files open on this library
    int entry_iterators;          // member listings open on this library (each holds a read lock)
    RtVector* batch;              // the open check-in batch (texts), or null
    void* cm_context;             // configuration-management context, or null
    RtVector* members;            // KvLibMember* in member order
    char user_name[LIB_USER_NAME_MAX + 1];
};

// An iterator over the open libraries.
struct KvLibIterator {
    uint32_t magic;
    int index;          // -1 before the first
    unsigned size;      // list size when the iterator was made
};

// ---- Drivers and opening ---------------------------------------------------

// Format numbers of the drivers.
constexpr int LIB_FORMAT_6 = 6;
constexpr int LIB_FORMAT_8 = 8;

// Registers the open function of a format (6 or 8); 0, or -1 for another format.
int kv_lib_driver_register(int format, KvLibOpenFn open);

// Opens a library on an open file object (kept by the library when the open
// succeeds). Null with *error filled on failure; a READONLY warning may be
// filled while a handle is returned.
KvLibrary* kv_lib_open_file(KvFile* file, KvLibError* error);
// Opens a library by file name with mode bits LIB_OPEN_... (locking is always
// added). Null with *error filled on failure; a read-only fallback fills
// READONLY while returning the handle.
KvLibrary* kv_lib_open_path(const char* path, int mode, KvLibError* error);
// Closes the library, or marks the close pending while member files or library
// iterators are open.
void kv_lib_close(KvLibrary* lib);

// The middleware hook's request for opening a library file, and its record.
constexpr int LIB_MIDDLEWARE_OPEN = 108;
struct LibMiddlewareOpen {
    const char* name;
    int mode;
    int system;         // 1 for a system library
    KvFile** file;      // where the hook may place a file object
};

// Used by the drivers' open functions and releases: registration fills the
// common part (number, magic, driver, empty vectors, user name); 0 or -1.
int kv_lib_register(KvLibrary* lib, const KvLibDriver* driver, KvFile* file);
void kv_lib_unregister(KvLibrary* lib);

// The open library with that number, or null.
KvLibrary* kv_lib_find(int number);
// The library's number; the number the next library will get.
int kv_lib_number(const KvLibrary* lib);
int kv_lib_next_number();

// Iterating over the open libraries in list order. kv_lib_iter_new gives null
// when no library is open. Libraries closed while an iterator lives are closed
// when the last iterator ends.
KvLibIterator* kv_lib_iter_new();
KvLibrary* kv_lib_iter_next(KvLibIterator* iterator);
void kv_lib_iter_free(KvLibIterator* iterator);
// The number of library iterators alive.
int kv_lib_iterators_live();
// Moves library a to b's place in the list when both are open and no iterator
// lives; 0 or -1.
int kv_lib_reorder(int number_a, int number_b);

// ---- Locks and errors --------------------------------------------------------

// The lock discipline: LIB_LOCK_READ, LIB_LOCK_WRITE or LIB_LOCK_POP. 0, -1
// (error recorded), or the file layer's non-zero answer (1: LOCK recorded).
int kv_lib_lock(KvLibrary* lib, const char* source, int line, int operation);
// kv_lib_lock with the caller's place filled in.
inline int lib_lock(KvLibrary* lib, int operation, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) {
    return kv_lib_lock(lib, file, line, operation);
}

// The error code. With a record the block is copied into it and a recoverable
// code is then cleared (with the file object's error); without one nothing is
// cleared.
int kv_lib_error_get(KvLibrary* lib, KvLibError* record);
// Records an error (detail: the file's error for FILE, else 0).
void kv_lib_error_set(KvLibrary* lib, int code, const char* source, int line);
inline void lib_error(KvLibrary* lib, int code, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE()) {
    kv_lib_error_set(lib, code, file, line);
}
// Records an error with its detail.
void kv_lib_error_set_detail(KvLibrary* lib, int code, int detail, const char* source, int line);
// Fills an error block (an open's block, without a handle).
void lib_error_fill(KvLibError* error, int code, int detail, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE());
// 1 when the handle's recorded error is fatal (it blocks the handle).
bool lib_error_blocked(const KvLibrary* lib);

// The error text: heading, " -> " and the code's message, " (errno=%d)" with a
// non-zero detail, ".". Written into buffer (size bytes) when given, else a new
// block the caller frees with sm_ffree.
char* kv_lib_error_text(const KvLibError* error, char* buffer, size_t size = 256);

// ---- Names, flags and state ---------------------------------------------------

// Operations of kv_lib_name.
constexpr int LIB_NAME_FILE = 0;
constexpr int LIB_NAME_DESCRIPTION = 1;
constexpr int LIB_NAME_CM = 2;
constexpr int LIB_NAME_SET_LOGICAL = 3;
constexpr int LIB_NAME_GET_LOGICAL = 4;

// 0 the file's name ("(LIBNAME)" without one, "(No File)" when detached); 1
// the description line; 2 the configuration-management string ("" when none,
// null on error); 3 sets the logical name from buffer ("" removes it; returns
// buffer, or null when removed or out of memory); 4 the logical name ("" when
// none). Results go into buffer (size bytes) when given, else into a new block
// the caller frees. Null for another operation.
char* kv_lib_name(KvLibrary* lib, int operation, char* buffer, size_t size = KV_NAME_MAX);

// Operations of kv_lib_flags.
constexpr int LIB_FLAGS_STATUS = 0;
constexpr int LIB_FLAGS_SET = 1;
constexpr int LIB_FLAGS_GET = 2;
constexpr int LIB_FLAGS_AND = 3;
constexpr int LIB_FLAGS_OR = 4;
// 0: the status bits; 1-4 set, get, and, or the user flags, returning the
// previous user flags; other operations 0.
int kv_lib_flags(KvLibrary* lib, int operation, int value);

// Reopens the library file without write access; 0 or -1 (FILE).
int kv_lib_make_readonly(KvLibrary* lib);
// The library's file object, which it no longer uses; null with BUSY while
// member files or iterators are open.
KvFile* kv_lib_detach(KvLibrary* lib);
// The user name under which the library works (cut to 8 characters).
void kv_lib_user_set(KvLibrary* lib, const char* name);
const char* kv_lib_user_get(const KvLibrary* lib);

// Refreshes through the driver (slot 2) unless the handle is error-blocked; 0 or -1.
int lib_refresh(KvLibrary* lib);
// Whether the handle is valid (magic).
bool kv_lib_valid(const KvLibrary* lib);
// Seconds since 1970 as the library stamps them.
int32_t lib_time_now();
