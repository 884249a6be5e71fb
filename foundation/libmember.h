// Library members: finding and listing them, member files, reservations and
// check-in batches.
//
// A member is found by name in the library's member vector (sorted by name, see
// lib_member_compare). It is read and written as a file object of back end 3,
// KvMemberFile: a member opened by name holds the library's lock (read or write)
// until the file is closed. Small members (below 32768 bytes) are changed in a
// memory buffer, larger ones in a temporary disk file; a member whose size is
// known in advance is written directly into its new storage. Closing a member
// file opened for writing makes the written content the member's content (the
// format driver's commit).
//
// Reservations: writing a member reserves it for the current user; check-in
// releases it, cancel drops the reservation (and a new member without content).
// Reservations live in the library file and are seen by every process. A
// check-in batch defers check-ins to its end and holds the library's lock
// meanwhile.
//
// Configuration management (the tool that a library may be placed under) is
// reached through lib_cm_hooks(); while no such layer is installed, a library
// that carries a configuration-management string refuses changes with BADCM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"
#include "foundation/library.h"

constexpr uint32_t KV_ENTRY_ITER_MAGIC = 0x03C48D96;

// Members below this size are buffered in memory.
constexpr long LIB_BUFFER_THRESHOLD = 32768;

// Flags of kv_lib_member_open.
constexpr int MEMBER_OPEN_WRITE = 1;
constexpr int MEMBER_OPEN_CREATE = 2;        // also: start from empty content
constexpr int MEMBER_OPEN_PASS_16 = 4;       // with 16: pass bit 16 to the file's mode
// Mode bits of a member file.
constexpr int MEMBER_MODE_WRITE = 1;
constexpr int MEMBER_MODE_TRUNCATE = 2;
constexpr int MEMBER_MODE_CM = 8;            // reported: under configuration management

// A member opened as a file object (back end 3).
struct KvMemberFile : KvFile {
    KvLibrary* lib;
    int mode;            // MEMBER_MODE_... and passed-through bits
    int held_locks;      // library locks taken for this file, popped when it closes
    KvLibMember* member;
    long position;
    long size;           // declared size; -1 until known for a direct read
    long written;        // direct writes: the end of the furthest write
    KvFile* buffer;      // memory or temporary disk file while buffered, else null
};

// A listing of a library's members.
struct KvEntryIterator {
    uint32_t magic;
    KvLibrary* lib;
    int filter;          // object-type request (kv_type_accepts)
    int last_flags;      // MEMBER_ORIGINAL / MEMBER_PRIVATE of the member returned last
    char* last_name;     // that member's name (owned), or null before the first
};

// The member order: names by the system's name comparison, ties by bytes, then
// original before private copy before an ordinary member.
int lib_member_compare(const KvLibMember* a, const KvLibMember* b);
// Whether the member vector is in strictly increasing member order (no name
// twice); a format driver refuses a directory that is not.
bool lib_members_in_order(const KvLibrary* lib);
// Inserts a member at its sorted place in the library's member vector; 0 or -1.
int lib_member_insert_sorted(KvLibrary* lib, KvLibMember* member);
// Frees a member record and its name.
void lib_member_free(KvLibMember* member);
// Registers the open libraries with the object search (done when a format
// driver is registered).
void lib_search_hooks_install();
// Sets a stamp; a user longer than 8 characters fails and leaves it empty. 0 or -1.
int lib_stamp_set(KvStamp* stamp, const char* user, int32_t time);

// ---- Finding and listing ------------------------------------------------------

// Finds a member by name (the caller holds a lock and has refreshed). *position
// gets the result's index, or on a miss the index where the name would go.
// Private copies are resolved for the library's user.
KvLibMember* kv_lib_member_find(KvLibrary* lib, const char* name, int* position);
// Finds a member under its own read lock; null when missing or on error.
KvLibMember* kv_lib_member_lookup(KvLibrary* lib, const char* name);
// The library of a member file, or null for other file objects.
KvLibrary* kv_lib_of_file(KvFile* file);

// A listing of the members whose type passes the filter (OBJ_ANY for all). The
// iterator holds a read lock until it is freed. Null on error.
KvEntryIterator* kv_lib_entries_new(KvLibrary* lib, int filter);
// The next member, or null at the end or on error. The member record belongs
// to the library and stays valid until the iterator's next call.
KvLibMember* kv_lib_entries_next(KvEntryIterator* iterator);
void kv_lib_entries_free(KvEntryIterator* iterator);

// ---- Member files -------------------------------------------------------------

// Opens a member as a file object: flags MEMBER_OPEN_...; size is the declared
// size of a direct write, or -1 (buffered). Close it with kv_file_close. Null on
// failure (recorded in the library).
KvFile* kv_lib_member_open(KvLibrary* lib, const char* name, int flags, long size);
// Opens a member in hand: mode MEMBER_MODE_..., declared size, direct flag. The
// lock is taken and popped around the open; the file holds none.
KvFile* kv_lib_member_open_by(KvLibrary* lib, KvLibMember* member, int mode, long size, int direct);
// Copies source from its position to its end into the member (created when
// missing); 0 or -1.
int kv_lib_member_import(KvLibrary* lib, const char* name, KvFile* source);
// Stores source from its position to its end as the member (created when
// missing) and leaves it checked in, in one commit under one write lock: a
// process that dies on the way leaves the member as it was or with the new
// content, and never a reservation of its own. A member reserved by another
// user is refused (RESERVED); one reserved by this user is checked in. Under
// configuration management the member is reserved, imported and checked in
// through it. 0 or -1.
int kv_lib_member_add(KvLibrary* lib, const char* name, KvFile* source);
// Copies the whole member into target and flushes it; 0 or -1.
int kv_lib_member_export(KvLibrary* lib, const char* name, KvFile* target);
// Copies between a member and a named disk file (to_member 1: into the
// member); 0 or -1.
int kv_lib_member_file_copy(KvLibrary* lib, KvLibMember* member, const char* path, int to_member);

// ---- Members ------------------------------------------------------------------

// Creates an empty member under a write lock; null on failure.
KvLibMember* kv_lib_member_create(KvLibrary* lib, const char* name);
// Deletes a member by name (NOENTRY when missing) or in hand; 0 or -1.
int kv_lib_member_delete(KvLibrary* lib, const char* name);
int kv_lib_member_delete_entry(KvLibrary* lib, KvLibMember* member);
// Writes a member's directory entry back (driver slot 14) under a write lock.
int kv_lib_entry_rewrite(KvLibrary* lib, KvLibMember* member);
// The commit serial of a member, or for a null name the update counter; -1 on
// error (NOENTRY for an unknown name).
int32_t kv_lib_serial(KvLibrary* lib, const char* name);
// Statistics under a read lock; 0 or -1.
int kv_lib_stats(KvLibrary* lib, KvLibStats* stats);
// Writes a compacted copy into target (a library opened for writing); 0 or -1.
int kv_lib_copy_to(KvLibrary* lib, KvLibrary* target);

// ---- Reservations ---------------------------------------------------------------

constexpr int MEMBER_STATUS_FREE = 1;      // not reserved
constexpr int MEMBER_STATUS_MINE = 2;      // reserved by the current user
constexpr int MEMBER_STATUS_OTHER = 3;     // reserved by another user

// The reservation status of a member (the caller holds a lock); *new_flag gets
// whether it counts as new. -1 on error.
int kv_lib_member_status(KvLibrary* lib, KvLibMember* member, int* new_flag);
// The status by name under a read lock; -1 when missing or on error.
int kv_lib_status_by_name(KvLibrary* lib, const char* name);
// Reserve (checkout; a missing member is created and reserved, result 1),
// check in, cancel. 0 or -1.
int kv_lib_checkout(KvLibrary* lib, const char* name, int force);
int kv_lib_checkin(KvLibrary* lib, const char* name);
int kv_lib_cancel(KvLibrary* lib, const char* name);

// Check-in batches: begin keeps the library locked until end (1 check in every
// recorded member, 0 cancel them). 0 or -1.
int kv_lib_batch_begin(KvLibrary* lib, const char* comment);
int kv_lib_batch_end(KvLibrary* lib, int checkin);

// The number of reserved members (recount: ask configuration management again
// and count), or -1.
int kv_lib_reserved_count(KvLibrary* lib, int recount);

// ---- Configuration management ------------------------------------------------

// Longest configuration-management string (characters).
constexpr size_t LIB_CM_STRING_MAX = 298;

// The configuration-management layer, installed by its owner; every entry may
// stay null (then no library can be under configuration management).
struct LibCmHooks {
    // 1 when the named system may serve this library number.
    int (*available)(const char* system, int library_number) = nullptr;
    // A context for a library file, system and argument text; null on failure.
    void* (*context_new)(const char* library_path, const char* system, const char* arguments) = nullptr;
    void (*context_free)(void* context) = nullptr;
    // Tells the context the batch comment and the member's position in the batch.
    void (*set_batch)(void* context, const char* comment, int position) = nullptr;
    // The member's state: 0 not managed, 1 nobody holds it, 2 or 3 a user holds
    // it (user, at most 8 characters, and time filled); other values failure.
    int (*status)(void* context, int library_number, const char* member, char* user, int32_t* time) = nullptr;
    // Check-out, check-in, cancel, refresh of a member's content: 0 done, 1
    // cancelled, negative failure.
    int (*check_out)(void* context, int library_number, const char* member) = nullptr;
    int (*check_in)(void* context, int library_number, const char* member) = nullptr;
    int (*cancel)(void* context, int library_number, const char* member) = nullptr;
    int (*fetch)(void* context, int library_number, const char* member) = nullptr;
    // Conversion of an exported member file to text (to_text 1) or of a text
    // file back to the member's binary form; 0 or non-zero.
    int (*convert)(const char* member, const char* path, int object_type, int to_text) = nullptr;
};
LibCmHooks& lib_cm_hooks();

// Sets (null or blank text: removes) the configuration-management string,
// normalised; 0 or -1.
int kv_lib_cm_set(KvLibrary* lib, const char* text);
// The context, loaded on demand; null when the library has none or on error.
void* kv_lib_cm_context(KvLibrary* lib);
// Frees the context.
void lib_cm_context_free(KvLibrary* lib);
// Bypasses configuration management (on 1) or not; frees the context.
void kv_lib_cm_bypass(KvLibrary* lib, int on);
// Brings every member's reservation in line with configuration management.
int kv_lib_cm_sync(KvLibrary* lib);
// Whether the library is under configuration management that is not bypassed
// (the caller holds a lock).
bool lib_under_cm(KvLibrary* lib);

// Services for the configuration-management layer (by library number and
// member name; -1 when either is missing).
// Exports the member into a new temporary file (converted to text unless the
// library is binary); its name in a new block, or null.
char* lib_cm_export_temp(int library_number, const char* member);
// After a check-in: removes the temporary file, passes status on, and settles
// private copies; 0 or -1.
int lib_cm_after_checkin(int library_number, const char* member, const char* temp_path, int status);
// A temporary name for a text file, in a new block.
char* lib_cm_text_temp_name();
// Refreshes a member's content from a file (converted back unless binary);
// command 3 also clears the reservation. 0 or -1.
int lib_cm_import(int library_number, const char* member, const char* path, int command);
// Stores the checked-out file as the member; 0 when the member is then
// reserved by this user.
int lib_cm_import_checkout(int library_number, const char* member, const char* path);
// Drops the private copy at cancel; 0 or -1.
int lib_cm_drop_private(int library_number, const char* member);
// Whether the library uses private copies (name null), or whether the member
// found by that name is a private copy.
int lib_cm_has_private(int library_number, const char* member);
