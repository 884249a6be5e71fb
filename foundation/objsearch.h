// Finding and opening binary objects by name.
//
// An object (screen, menu script, Zel module, report, message, set-up, key,
// video or colour file) asked for by name is looked for in this order:
//   1. memory-resident objects,
//   2. the open libraries, in their list order,
//   3. the directories: the current directory, the search path given to the
//      runtime's initialisation, then the set-up option SMPATH.
// Each place is tried with two name variants (passes): the name as given, and the
// name with the type's default extension added when it has none. For screens
// with the option IXO5_COMPATIBLE set to 1 the extension pass comes first. A pass
// whose variant equals the previous one is skipped. Unless the request is for any
// type (-1), a candidate counts only when its file header reads and its kind
// satisfies the request (kv_type_accepts).
//
// Memory-resident objects, libraries and the search paths belong to other parts
// of the runtime: they reach the search through the hooks below, which their
// owners fill. An empty hook means that the place is empty or the value is not
// set. Names are compared with the system's name comparison (txt_name_cmp).
// Search functions report nothing; callers turn a null result into their own
// messages.
#pragma once

#include <cstddef>
#include <string>

struct KvFile;
struct KvLibrary;

// The places and values the search consults. Each entry may stay null.
struct KvSearchHooks {
    // Memory-resident objects: a read-only memory file over the object of that
    // name, or null when there is none.
    KvFile* (*memory_object_open)(const char* name) = nullptr;

    // Open libraries, visited in list order: an iterator (null when none is
    // open), its next library (null at the end), and its release.
    void* (*library_iter_new)() = nullptr;
    KvLibrary* (*library_iter_next)(void* iterator) = nullptr;
    void (*library_iter_free)(void* iterator) = nullptr;
    // The object kind (0-255) of the library's member of that name, or -1 when
    // the library has no such member.
    int (*library_member_kind)(KvLibrary* library, const char* name) = nullptr;
    // The library's user flags (flag 2: passed over while the report writer's
    // state flags are all clear).
    int (*library_user_flags)(KvLibrary* library) = nullptr;
    // The member opened for reading as a file object, or null.
    KvFile* (*library_member_open)(KvLibrary* library, const char* name) = nullptr;
    // Opens a library on a file object (the library driver's open); null on
    // failure, the file object then still belonging to the caller.
    KvLibrary* (*library_open_file)(KvFile* file) = nullptr;

    // The report writer's state flags (0: all clear).
    int (*report_state_flags)() = nullptr;

    // The search path handed to the runtime's initialisation, and the set-up
    // option SMPATH; lists of directories separated by "|" or ";".
    const char* (*init_search_path)() = nullptr;
    const char* (*setup_search_path)() = nullptr;
};

// The process-wide hooks; their owners fill their entries.
KvSearchHooks& kv_search_hooks();

// Library user flag that excludes a library from the search.
constexpr int KV_LIB_SEARCH_SKIP = 2;
// Longest name the search builds (directory, name and extension).
constexpr size_t KV_PATH_LIMIT = 260;

// Writes into out (size bytes) the name to try in pass try_index (0 or 1): the
// name unchanged, or with the type's default extension added when it has none;
// for screens with IXO5_COMPATIBLE 1 the two passes swap. 0, or -1 when the name
// is null or the result does not fit.
int kv_object_name_variant(char* out, size_t size, const char* name, int try_index, int type);
// A new temporary file name with the type's default extension, written into
// buffer (size bytes). The file is created empty and exclusively, which reserves
// the name; the caller removes it. 0, or -1 on failure.
int kv_temp_object_name(char* buffer, size_t size, int type);

// Opens an object by name: memory-resident objects, then the open libraries,
// then the directories (kv_file_find_open with mode). The result is positioned at
// 0 and carries the name variant that found it as its logical name; null when
// nothing qualifies.
KvFile* kv_object_open(const char* name, int type, int mode);
// Opens an object along the directories only (current directory, the
// initialisation search path, SMPATH); null when nothing qualifies.
KvFile* kv_file_find_open(const char* name, int type, int mode);
// The disk path of a file of any type found along the directories as
// kv_file_find_open finds it, or "" when none is.
std::string kv_file_find_path(const char* name);

// Opens the object with kv_object_open(name, type, 0), calls reader(file,
// context), closes the file and returns the reader's result; -1 when the object
// was not found.
int kv_with_object_file(int (*reader)(KvFile* file, void* context), const char* name, int type, void* context);
// The same over a read-only memory file on buffer, an object-file image of
// unknown length: the file ends after the image's end record (kv_image_extent),
// and is at most 65520 bytes long.
int kv_with_memory_file(int (*reader)(KvFile* file, void* context), const void* buffer, void* context);

// Opens a library image held in memory (length bytes, not copied); null when the
// library cannot be opened on it.
KvLibrary* kv_library_open_memory(const void* buffer, long length);
// Loads a library into memory: the library file (found along the directories) is
// copied into a new growable memory file and the library opened over the copy; a
// null name makes an empty library. Null on any failure.
KvLibrary* kv_library_load_copy(const char* name);
