// The library layer: the open-library list, library numbers, the lock
// discipline, error blocks, names and flags, and the dispatch of an open to the
// format driver that the file's header selects.
#include "foundation/library.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/alloc.h"
#include "foundation/kvrecord.h"
#include "foundation/libmember.h"
#include "foundation/oshooks.h"
#include "foundation/rtvector.h"
#include "foundation/textscan.h"
#include "sm_msgs.h"

namespace {

// The open-library list (KvLibrary*, null for released places), the number the
// next handle gets, and the live library iterators.
RtVector* g_libraries = nullptr;
// Counts up from 1 and is not set back, so the number of a closed library is not handed out again.
// kv_lib_find relies on this start when it refuses zero and negative numbers outright.
int g_next_number = 1;
// While this is above zero the list keeps its places: squeezing is skipped, kv_lib_close only
// marks the library, and kv_lib_reorder refuses.
int g_live_iterators = 0;

// Open functions of the formats.
KvLibOpenFn g_open_format6 = nullptr;
KvLibOpenFn g_open_format8 = nullptr;

// Version bytes of the file header that select a format.
constexpr int LIB_FILE_KIND = 6;
constexpr unsigned LIB_VERSION_MAJOR_8 = 7;      // format 8 (with a non-zero library version)
constexpr unsigned LIB_VERSION_MAJOR_6A = 5;
constexpr unsigned LIB_VERSION_MAJOR_6B = 6;
// Sub bytes of the file header.
constexpr int LIB_SUB_MARKED_RO = 3;
constexpr int LIB_SUB_EXT_LOCKS = 4;

// Checks nothing itself: the list must exist and index must be below its size. The result is null
// for a released place, so callers test it.
KvLibrary* list_at(unsigned index) {
    return static_cast<KvLibrary*>(vec_ptr_slots(g_libraries)[index]);
}

// Squeezes null places out of the list, unless an iterator relies on its indexes.
void list_squeeze() {
    if (g_libraries != nullptr && g_live_iterators == 0) vec_compact_ptr(g_libraries);
}

// Copies text into buffer (size bytes) or into a new block.
char* give_text(const char* text, char* buffer, size_t size) {
    // A null buffer means the caller receives a new block and must free it. With a buffer the text
    // is cut to size - 1 characters, and size 0 yields null because not even the terminator fits.
    if (buffer == nullptr) return sm_strdup(text);
    if (size == 0) return nullptr;
    std::snprintf(buffer, size, "%s", text);
    return buffer;
}

int message_of_code(int code) {
    switch (code) {
    case LIB_ERR_NONE: return SM_LIB_NO_ERR;
    case LIB_ERR_FILE: return SM_LIB_LERR_FILE;
    case LIB_ERR_NOTLIB: return SM_LIB_LERR_NOTLIB;
    case LIB_ERR_BADVERS: return SM_LIB_LERR_BADVERS;
    case LIB_ERR_FORMAT: return SM_LIB_LERR_FORMAT;
    case LIB_ERR_MALLOC: return SM_MALLOC_MSG;
    case LIB_ERR_LOCK: return SM_LIB_LERR_LOCK;
    case LIB_ERR_RESERVED: return SM_LIB_LERR_RESERVED;
    case LIB_ERR_READONLY: return SM_LIB_LERR_READONLY;
    case LIB_ERR_NOENTRY: return SM_LIB_LERR_NOENTRY;
    case LIB_ERR_BUSY: return SM_LIB_LERR_BUSY;
    case LIB_ERR_ROVERS: return SM_LIB_LERR_ROVERS;
    case LIB_ERR_BADCM: return SM_LIB_LERR_BADCM;
    case LIB_ERR_NEW: return SM_LIB_LERR_NEW;
    case LIB_ERR_CANCEL: return SM_LIB_LERR_CANCEL;
    default: return SM_LIB_LERR_DEFAULT;
    }
}

// Whether a failed lock request met a lock held by another process (the codes
// the byte-range locks leave when their time-out passes).
bool lock_held_elsewhere(int error) { return error == EAGAIN || error == EACCES || error == EWOULDBLOCK; }

// Closes now: ends a batch, closes the file, frees what the layer keeps, and
// lets the driver release the handle.
void close_now(KvLibrary* lib) {
    // Ending the batch comes first because it still needs the open file. The 0 cancels the
    // recorded members instead of checking them in.
    if (lib->batch != nullptr) kv_lib_batch_end(lib, 0);
    if (lib->file != nullptr) {
        kv_file_close(lib->file, 0);
        lib->file = nullptr;
    }
    lib_cm_context_free(lib);
    sm_ffree(lib->logical_name);
    lib->logical_name = nullptr;
    // The driver gives up the handle here, so lib must not be touched after this call.
    lib->driver->release(lib);
}

}  // namespace

// ---- Drivers and opening ---------------------------------------------------

int kv_lib_driver_register(int format, KvLibOpenFn open) {
    // Runs before the format is examined, so it happens on each call, including one that ends in
    // -1. Registering a format again replaces its earlier open function.
    lib_search_hooks_install();
    if (format == LIB_FORMAT_8) {
        g_open_format8 = open;
        return 0;
    }
    if (format == LIB_FORMAT_6) {
        g_open_format6 = open;
        return 0;
    }
    return -1;
}

void lib_error_fill(KvLibError* error, int code, int detail, const char* file, int line) {
    if (error == nullptr) return;
    error->code = code;
    error->detail = detail;
    error->source = file;
    error->line = line;
}

// On failure the file is left open and still belongs to the caller; kv_lib_open_path closes it in
// that case. A format's open function has to keep to the same rule, or the file would be closed
// twice.
KvLibrary* kv_lib_open_file(KvFile* file, KvLibError* error) {
    KvLibError scratch{};
    if (error == nullptr) error = &scratch;
    *error = KvLibError{};
    if (file == nullptr) {
        lib_error_fill(error, LIB_ERR_FILE, KV_ENOENT);
        return nullptr;
    }
    const int mode = kv_file_mode(file);
    // Changes to a library are tied to a user, so a writable disk file is refused when no user
    // name is known. Files of other back ends pass without this check.
    if ((mode & KV_MODE_WRITE) && kv_file_backend(file) == KV_BACKEND_DISK && user_name_get() == nullptr) {
        lib_error_fill(error, LIB_ERR_READONLY, 0);
        return nullptr;
    }
    KvLibOpenFn open = nullptr;
    // An empty file has no header to choose a driver by. A new library is therefore created in
    // format 8, and without that driver the open fails with BADVERS.
    if ((mode & KV_MODE_CREATE) && kv_file_size(file) == 0) {
        open = g_open_format8;
        if (open == nullptr) {
            lib_error_fill(error, LIB_ERR_BADVERS, 0);
            return nullptr;
        }
        return open(file, error);
    }
    KvFileHeader header{};
    // The file may arrive at some other position, so it is wound back to the start before the
    // header is read.
    if (kv_file_seek(file, 0, 0) != 0 || kv_file_header_read(file, &header) != 0 || kv_file_error(file) != 0) {
        // A file whose first bytes are no object-file header fails here too;
        // the detail is whatever the file object recorded (0 for none).
        lib_error_fill(error, LIB_ERR_FILE, kv_file_error(file));
        return nullptr;
    }
    if (header.kind != LIB_FILE_KIND) {
        lib_error_fill(error, LIB_ERR_NOTLIB, 0);
        return nullptr;
    }
    // The major number is the second-lowest byte: version 0x0702 gives 7, and its low byte 02 is
    // the minor number.
    const unsigned major = (header.version >> 8) & 0xFF;
    if (major == LIB_VERSION_MAJOR_6A || major == LIB_VERSION_MAJOR_6B) {
        open = g_open_format6;
    } else if (major == LIB_VERSION_MAJOR_8) {
        // Major 7 alone does not settle the format; the high byte of extra decides. An extra of
        // 0x0104 gives 1 and selects format 8, while 0x0004 gives 0 and selects format 6.
        open = ((header.extra >> 8) & 0xFF) != 0 ? g_open_format8 : g_open_format6;
    }
    if (open == nullptr) {
        // An unknown version, or a format whose driver is not registered.
        lib_error_fill(error, LIB_ERR_BADVERS, static_cast<int>(header.version));
        return nullptr;
    }
    return open(file, error);
}

KvLibrary* kv_lib_open_path(const char* path, int mode, KvLibError* error) {
    KvLibError scratch{};
    if (error == nullptr) error = &scratch;
    *error = KvLibError{};
    mode = kv_file_normalize_mode(mode) | KV_MODE_LOCK;
    bool fallback = false;
    KvFile* file = nullptr;
    if (os_hooks.middleware != nullptr) {
        // The middleware may supply the file itself through the last field. If it leaves file null
        // and answers neither -1 nor 1, the normal disk open below takes over.
        LibMiddlewareOpen request{path, mode, 0, &file};
        int answer = os_hooks.middleware(LIB_MIDDLEWARE_OPEN, &request);
        if (answer == -1) {
            lib_error_fill(error, LIB_ERR_FILE, KV_EIO);
            return nullptr;
        }
        // The error block was cleared above and is not filled here, so the caller sees null
        // without a recorded reason.
        if (answer == 1) return nullptr;
        // A file that came back without write access although writing was asked for is treated
        // like the read-only retry below.
        if (file != nullptr && (mode & KV_MODE_WRITE) && !(kv_file_mode(file) & KV_MODE_WRITE)) fallback = true;
    }
    if (file == nullptr) {
        if (path == nullptr || *path == '\0') {
            lib_error_fill(error, LIB_ERR_FILE, KV_ENOENT);
            return nullptr;
        }
        // Cleared so that a stale value is not taken for the reason of this open. If it is still 0
        // after a failure, KV_ENOENT is reported instead.
        errno = 0;
        file = kv_disk_open(path, mode);
        if (file == nullptr) {
            int system_error = errno;
            // Only a refused permission leads to a second, read-only attempt. A request to create
            // is not downgraded, and other errors are reported as they are.
            if (system_error == EACCES && (mode & KV_MODE_WRITE) && !(mode & KV_MODE_CREATE)) {
                file = kv_disk_open(path, mode & ~(KV_MODE_WRITE | KV_MODE_CREATE));
                if (file != nullptr) fallback = true;
                else system_error = errno;
            }
            if (file == nullptr) {
                lib_error_fill(error, LIB_ERR_FILE, system_error != 0 ? system_error : KV_ENOENT);
                return nullptr;
            }
        }
    }
    KvLibrary* lib = kv_lib_open_file(file, error);
    if (lib == nullptr) {
        kv_file_close(file, (mode & KV_MODE_CREATE) ? 1 : 0);
        return nullptr;
    }
    // The open succeeded, yet the error block says READONLY. Callers must judge success by the
    // returned handle and read the block as a notice that writing is not possible.
    if (fallback) lib_error_fill(error, LIB_ERR_READONLY, 0);
    return lib;
}

void kv_lib_close(KvLibrary* lib) {
    if (!kv_lib_valid(lib)) return;
    // A live library iterator delays closing even if it is not standing on this library. Until the
    // delayed close runs, the handle stays registered and valid.
    if (lib->open_member_count > 0 || g_live_iterators > 0) {
        lib->state_flags |= LIB_STATE_CLOSE_PENDING;
        return;
    }
    close_now(lib);
}

// ---- Registration and numbers ------------------------------------------------

int kv_lib_register(KvLibrary* lib, const KvLibDriver* driver, KvFile* file) {
    if (g_libraries == nullptr) {
        g_libraries = vec_new(sizeof(void*));
        if (g_libraries == nullptr) return -1;
    }
    lib->magic = KV_LIB_MAGIC;
    lib->driver = driver;
    // The number is used up even when registration fails further down, so numbers may have gaps.
    lib->number = g_next_number++;
    lib->user_flags = 0;
    lib->state_flags = 0;
    lib->logical_name = nullptr;
    lib->error = KvLibError{};
    lib->file = file;
    lib->reserved_count = 0;
    lib->open_member_count = 0;
    lib->entry_iterators = 0;
    lib->batch = nullptr;
    lib->cm_context = nullptr;
    lib->members = vec_new(sizeof(void*));
    const char* user = user_name_get();
    // A missing user becomes an empty name, and a name longer than the array is cut. The copy is
    // the library's own, so a later kv_lib_user_set affects this library alone.
    std::snprintf(lib->user_name, sizeof lib->user_name, "%s", user != nullptr ? user : "");
    // The library is appended at the end of the list. If that or the member vector fails, the
    // vector is freed and the magic cleared, so kv_lib_valid rejects the handle.
    if (lib->members == nullptr || vec_insert_ptr(g_libraries, lib, g_libraries->size) != 0) {
        vec_free(lib->members);
        lib->members = nullptr;
        lib->magic = 0;
        return -1;
    }
    return 0;
}

void kv_lib_unregister(KvLibrary* lib) {
    if (g_libraries == nullptr || lib == nullptr) return;
    int index = vec_find_ptr(g_libraries, lib);
    // The place is emptied, not removed, because a live iterator remembers an index and removal
    // would shift the libraries behind it. list_squeeze closes the gap once no iterator is left.
    if (index >= 0) vec_ptr_slots(g_libraries)[index] = nullptr;
    lib->magic = 0;
    list_squeeze();
}

KvLibrary* kv_lib_find(int number) {
    if (g_libraries == nullptr || number <= 0) return nullptr;
    for (unsigned i = g_libraries->size; i > 0; --i) {
        KvLibrary* lib = list_at(i - 1);
        if (lib != nullptr && lib->number == number) return lib;
    }
    return nullptr;
}

int kv_lib_number(const KvLibrary* lib) { return kv_lib_valid(lib) ? lib->number : -1; }

int kv_lib_next_number() { return g_next_number; }

// Null is accepted, but a non-null pointer is read for its magic and so must point to readable
// memory.
bool kv_lib_valid(const KvLibrary* lib) { return lib != nullptr && lib->magic == KV_LIB_MAGIC; }

// ---- Iterators ---------------------------------------------------------------

KvLibIterator* kv_lib_iter_new() {
    if (g_libraries == nullptr) return nullptr;
    // The list may consist of released places only; that counts as having no library, and no
    // iterator is made.
    bool any = false;
    for (unsigned i = 0; i < g_libraries->size && !any; ++i) any = list_at(i) != nullptr;
    if (!any) return nullptr;
    auto* iterator = static_cast<KvLibIterator*>(sm_fmalloc(sizeof(KvLibIterator)));
    if (iterator == nullptr) return nullptr;
    iterator->magic = KV_LIB_ITER_MAGIC;
    iterator->index = -1;
    // The size is fixed at the start, so libraries appended during the walk are not visited.
    iterator->size = g_libraries->size;
    ++g_live_iterators;
    return iterator;
}

KvLibrary* kv_lib_iter_next(KvLibIterator* iterator) {
    if (iterator == nullptr || iterator->magic != KV_LIB_ITER_MAGIC || g_libraries == nullptr) return nullptr;
    unsigned limit = iterator->size < g_libraries->size ? iterator->size : g_libraries->size;
    // The index starts at -1, so the first call begins at place 0. Later calls go on just behind
    // the library returned last and pass over released places.
    for (unsigned i = static_cast<unsigned>(iterator->index + 1); i < limit; ++i) {
        KvLibrary* lib = list_at(i);
        if (lib != nullptr) {
            iterator->index = static_cast<int>(i);
            return lib;
        }
    }
    // Reaching the end rewinds the iterator: a further call after the null begins again with the
    // first library.
    iterator->index = -1;
    return nullptr;
}

void kv_lib_iter_free(KvLibIterator* iterator) {
    if (iterator == nullptr || iterator->magic != KV_LIB_ITER_MAGIC) return;
    iterator->magic = 0;
    sm_ffree(iterator);
    if (g_live_iterators > 0) --g_live_iterators;
    // Only the release of the last iterator goes on to the closes that kv_lib_close put off.
    if (g_live_iterators > 0 || g_libraries == nullptr) return;
    for (unsigned i = g_libraries->size; i > 0; --i) {
        KvLibrary* lib = list_at(i - 1);
        // A marked library with member files still open is left as it is, since those files go on
        // using it.
        if (lib != nullptr && (lib->state_flags & LIB_STATE_CLOSE_PENDING) && lib->open_member_count == 0) {
            close_now(lib);
        }
    }
    list_squeeze();
}

int kv_lib_iterators_live() { return g_live_iterators; }

// Moves library a to the index b had. With the list A, B, C, moving A to C removes place 0 and
// inserts at 2, giving B, C, A; moving C to A gives C, A, B. Live iterators would lose their
// place, hence the refusal.
int kv_lib_reorder(int number_a, int number_b) {
    if (g_libraries == nullptr || g_live_iterators > 0) return -1;
    KvLibrary* a = kv_lib_find(number_a);
    KvLibrary* b = kv_lib_find(number_b);
    if (a == nullptr || b == nullptr) return -1;
    if (a == b) return 0;
    int ia = vec_find_ptr(g_libraries, a);
    int ib = vec_find_ptr(g_libraries, b);
    vec_remove(g_libraries, static_cast<unsigned>(ia));
    return vec_insert_ptr(g_libraries, a, static_cast<unsigned>(ib));
}

// ---- Locks and errors -------------------------------------------------------

int kv_lib_lock(KvLibrary* lib, const char* source, int line, int operation) {
    if (!kv_lib_valid(lib)) return -1;
    const bool has_error = lib->error.code != LIB_ERR_NONE;
    // A recorded error blocks new locks, recoverable ones included, until it is fetched. A pop
    // still goes through, so that a lock taken before the error is given back.
    if (operation != LIB_LOCK_POP && has_error) return -1;
    if (lib->file == nullptr) {
        if (!has_error) kv_lib_error_set_detail(lib, LIB_ERR_FILE, KV_ENOENT, source, line);
        return -1;
    }
    // Refused before the file is touched, so a failed write request leaves no lock to pop.
    if (operation == LIB_LOCK_WRITE && !(kv_file_mode(lib->file) & KV_MODE_WRITE)) {
        kv_lib_error_set(lib, LIB_ERR_READONLY, source, line);
        return -1;
    }
    // The batch already holds the library's lock, so pushes and pops both do nothing here. A push
    // and its pop must therefore fall on the same side of the batch's begin and end, or the lock
    // count goes wrong.
    if (lib->batch != nullptr) return 0;
    int kind = operation == LIB_LOCK_POP ? LOCK_POP : operation == LIB_LOCK_WRITE ? LOCK_WRITE : LOCK_READ;
    // A write request inside a write lock this process holds (the services that
    // configuration management calls back during a check-out or check-in) is
    // covered by that lock: it pushes a read lock, which its pop removes again.
    if (kind == LOCK_WRITE && kv_file_lock(lib->file, LOCK_QUERY) == 2) kind = LOCK_READ;
    int answer = kv_file_lock(lib->file, kind);
    // Once the last lock is gone, another process may change the file. The loaded map is then
    // marked stale, so that it is not relied on under the next lock.
    if (operation == LIB_LOCK_POP && kv_file_lock(lib->file, LOCK_QUERY) == 0) {
        lib->state_flags &= ~LIB_STATE_MAP_LOADED;
    }
    if (answer == 0) return 0;
    // An error recorded before a pop is kept, since it is the cause the caller needs to see, and
    // not the trouble with the pop.
    if (lib->error.code != LIB_ERR_NONE) return answer;
    if (answer == -1 && operation != LIB_LOCK_POP && lock_held_elsewhere(kv_file_error(lib->file))) {
        // Byte-range locks report a lock that stayed held elsewhere as a
        // failure; it is the recoverable LOCK, and the file stays usable.
        kv_file_clear_error(lib->file);
        kv_lib_error_set(lib, LIB_ERR_LOCK, source, line);
        // The positive result sets a lock held elsewhere apart from -1, the result for real
        // failures.
        return 1;
    }
    if (answer == -1) kv_lib_error_set(lib, LIB_ERR_FILE, source, line);
    else kv_lib_error_set(lib, LIB_ERR_LOCK, source, line);
    return answer;
}

// Overwrites whatever was recorded before. Callers that want to keep the first error have to test
// for it, as kv_lib_lock does.
void kv_lib_error_set_detail(KvLibrary* lib, int code, int detail, const char* source, int line) {
    if (lib == nullptr) return;
    lib->error.code = code;
    lib->error.detail = detail;
    lib->error.source = source;
    lib->error.line = line;
}

void kv_lib_error_set(KvLibrary* lib, int code, const char* source, int line) {
    if (lib == nullptr) return;
    int detail = 0;
    // For FILE the detail comes from the file object. If that recorded nothing, KV_EIO is used, so
    // the detail is not mistaken for no error.
    if (code == LIB_ERR_FILE && lib->file != nullptr) {
        detail = kv_file_error(lib->file);
        if (detail == 0) detail = KV_EIO;
    }
    kv_lib_error_set_detail(lib, code, detail, source, line);
}

// Tells fatal errors from recoverable ones by their order: codes below LIB_ERR_FIRST_RECOVERABLE
// block. Recoverable errors do not stop lib_refresh, though kv_lib_lock refuses new locks for them
// too.
bool lib_error_blocked(const KvLibrary* lib) {
    return lib->error.code != LIB_ERR_NONE && lib->error.code < LIB_ERR_FIRST_RECOVERABLE;
}

// With a null record this only looks at the code. With a record, a recoverable error is handed
// over and cleared in both the library and its file, which makes the library usable again; a fatal
// one stays.
int kv_lib_error_get(KvLibrary* lib, KvLibError* record) {
    if (!kv_lib_valid(lib)) return -1;
    int code = lib->error.code;
    if (record != nullptr) {
        *record = lib->error;
        if (code >= LIB_ERR_FIRST_RECOVERABLE) {
            lib->error = KvLibError{};
            if (lib->file != nullptr) kv_file_clear_error(lib->file);
        }
    }
    return code;
}

// Builds a heading, then the message, then the detail if it is not zero, ending like "
// (errno=13).". A null error reads as no error.
char* kv_lib_error_text(const KvLibError* error, char* buffer, size_t size) {
    int code = error != nullptr ? error->code : 0;
    int heading = code == LIB_ERR_NONE ? SM_LIB_NO_ERR
                  : code < LIB_ERR_FIRST_RECOVERABLE ? SM_LIB_FATAL_ERR : SM_LIB_REC_ERR;
    char text[1024];
    int n = std::snprintf(text, sizeof text, "%s", sm_msg_get(heading));
    // snprintf returns the length it wanted, not what it wrote, so n can pass the end of text.
    // Each further part is added only while n is inside the array; after a cut the rest is left
    // out.
    if (code != LIB_ERR_NONE && n >= 0 && static_cast<size_t>(n) < sizeof text) {
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " -> %s", sm_msg_get(message_of_code(code)));
    }
    if (error != nullptr && error->detail != 0 && n >= 0 && static_cast<size_t>(n) < sizeof text) {
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " (errno=%d)", error->detail);
    }
    if (n >= 0 && static_cast<size_t>(n) < sizeof text) {
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".");
    }
    return give_text(text, buffer, size);
}

// ---- Names, flags and state --------------------------------------------------

char* kv_lib_name(KvLibrary* lib, int operation, char* buffer, size_t size) {
    if (!kv_lib_valid(lib)) return nullptr;
    switch (operation) {
    case LIB_NAME_FILE: {
        if (lib->file == nullptr) return give_text("(No File)", buffer, size);
        char name[KV_NAME_MAX];
        if (kv_file_name(lib->file, 0, name, sizeof name) == nullptr) return give_text("(LIBNAME)", buffer, size);
        return give_text(name, buffer, size);
    }
    case LIB_NAME_DESCRIPTION: {
        char name[KV_NAME_MAX];
        // Passing a local buffer means no block is allocated that would have to be freed.
        kv_lib_name(lib, LIB_NAME_FILE, name, sizeof name);
        KvFileHeader header{};
        if (lib->file != nullptr) {
            // Reading the header moves the file, so the current position is remembered here and
            // restored afterwards. If the header cannot be read, the versions print as 0.00.
            long position = kv_file_seek(lib->file, 0, 1);
            if (kv_file_seek(lib->file, 0, 0) != 0 || kv_file_header_read(lib->file, &header) != 0) header = KvFileHeader{};
            if (position >= 0) kv_file_seek(lib->file, position, 0);
        }
        char text[KV_NAME_MAX + 160];
        // A version of 0x0702 prints as 7.02 and an extra of 0x0104 as 1.04; number 3 is padded to
        // two places.
        int n = std::snprintf(text, sizeof text, "%2d: Velmora Ver %u.%02u Lib Ver %u.%02u - %s", lib->number,
                              (header.version >> 8) & 0xFF, header.version & 0xFF, (header.extra >> 8) & 0xFF,
                              header.extra & 0xFF, name);
        auto append = [&](const char* more) {
            if (n >= 0 && static_cast<size_t>(n) < sizeof text) {
                n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s", more);
            }
        };
        if (lib->file != nullptr) {
            // The mark in the header takes precedence, so a marked library opened for reading gets
            // one of the two notes, not both.
            if (header.sub_kind == LIB_SUB_MARKED_RO) append(", Marked Read Only");
            else if (!(kv_file_mode(lib->file) & KV_MODE_WRITE)) append(", Opened Read Only");
            if (header.sub_kind == LIB_SUB_EXT_LOCKS) append(", Using Ext. Locks");
        } else {
            append(", Detached");
        }
        // Shown for recoverable errors as well, because they also keep kv_lib_lock from granting
        // locks.
        if (lib->error.code != LIB_ERR_NONE) append(", Error Blocked");
        return give_text(text, buffer, size);
    }
    case LIB_NAME_CM: {
        char text[LIB_CM_STRING_MAX + 2];
        text[0] = '\0';
        if (lib_lock(lib, LIB_LOCK_READ) != 0) return nullptr;
        int got = 0;
        if (lib_refresh(lib) == 0) got = lib->driver->cm_string(lib, 0, text, sizeof text);
        else got = -1;
        // Popped whether or not the refresh worked, and before the error is examined, because the
        // pop itself can record one.
        lib_lock(lib, LIB_LOCK_POP);
        if (got < 0 || lib->error.code != LIB_ERR_NONE) return nullptr;
        // Zero means that there is no string; the caller then gets empty text, which differs from
        // the null returned on failure.
        if (got == 0) text[0] = '\0';
        return give_text(text, buffer, size);
    }
    case LIB_NAME_SET_LOGICAL: {
        // Here buffer is the input. It must not point at the current logical name, which is freed
        // before buffer is read. Null or empty text just removes the name, and the result is then
        // null.
        sm_ffree(lib->logical_name);
        lib->logical_name = nullptr;
        if (buffer == nullptr || *buffer == '\0') return nullptr;
        lib->logical_name = mem_strndup(buffer, LIB_LOGICAL_NAME_MAX + 1);
        if (lib->logical_name == nullptr) {
            lib_error(lib, LIB_ERR_MALLOC);
            return nullptr;
        }
        return buffer;
    }
    case LIB_NAME_GET_LOGICAL:
        return give_text(lib->logical_name != nullptr ? lib->logical_name : "", buffer, size);
    default:
        return nullptr;
    }
}

// The status operation computes its bits from the library's state; the others work on the user
// flags and return their previous value, so a caller can restore them.
int kv_lib_flags(KvLibrary* lib, int operation, int value) {
    if (!kv_lib_valid(lib)) return 0;
    const int previous = lib->user_flags;
    switch (operation) {
    case LIB_FLAGS_STATUS: {
        int status = 0;
        if (lib->error.code != LIB_ERR_NONE) status |= LIB_STATUS_ERROR;
        if (lib->file == nullptr) status |= LIB_STATUS_DETACHED;
        // Answered without a lock, since kv_lib_lock would refuse a library that is detached or
        // carries an error.
        if (status != 0) return status;
        if (lib_lock(lib, LIB_LOCK_READ) != 0) return 0;
        int caps = lib_refresh(lib) == 0 ? lib->driver->mode(lib) : 0;
        lib_lock(lib, LIB_LOCK_POP);
        // Covers errors that came up during the refresh or the pop, in which case the capabilities
        // are not reliable.
        if (lib->error.code != LIB_ERR_NONE) return LIB_STATUS_ERROR;
        if (caps & LIB_CAP_WRITABLE) status |= LIB_STATUS_WRITABLE;
        if (caps & LIB_CAP_FORMAT_WRITABLE) status |= LIB_STATUS_FORMAT_WRITABLE;
        if (caps & LIB_CAP_CM) {
            status |= (lib->state_flags & LIB_STATE_CM_BYPASSED) ? LIB_STATUS_CM_BYPASSED : LIB_STATUS_CM;
        }
        if (lib->state_flags & LIB_STATE_CLOSE_PENDING) status |= LIB_STATUS_CLOSE_PENDING;
        return status;
    }
    case LIB_FLAGS_SET: lib->user_flags = value; return previous;
    case LIB_FLAGS_GET: return previous;
    case LIB_FLAGS_AND: lib->user_flags &= value; return previous;
    case LIB_FLAGS_OR: lib->user_flags |= value; return previous;
    default: return 0;
    }
}

int kv_lib_make_readonly(KvLibrary* lib) {
    if (!kv_lib_valid(lib) || lib->file == nullptr) return -1;
    int mode = kv_file_mode(lib->file) & ~(KV_MODE_WRITE | KV_MODE_CREATE);
    if (kv_file_reopen(lib->file, mode) != 0) {
        lib_error(lib, LIB_ERR_FILE);
        return -1;
    }
    // The file was reopened, so the map read through the earlier opening is not kept.
    lib->state_flags &= ~LIB_STATE_MAP_LOADED;
    return 0;
}

// Hands the file to the caller, who must close it from then on. The library stays registered
// without a file, and lock requests on it then fail with FILE.
KvFile* kv_lib_detach(KvLibrary* lib) {
    if (!kv_lib_valid(lib)) return nullptr;
    // Open member files, member listings and a batch depend on the file or its locks, so it cannot
    // be taken away under them.
    if (lib->open_member_count > 0 || lib->entry_iterators > 0 || lib->batch != nullptr) {
        lib_error(lib, LIB_ERR_BUSY);
        return nullptr;
    }
    KvFile* file = lib->file;
    lib->file = nullptr;
    lib->state_flags &= ~LIB_STATE_MAP_LOADED;
    return file;
}

void kv_lib_user_set(KvLibrary* lib, const char* name) {
    if (!kv_lib_valid(lib)) return;
    std::snprintf(lib->user_name, sizeof lib->user_name, "%s", name != nullptr ? name : "");
}

const char* kv_lib_user_get(const KvLibrary* lib) { return kv_lib_valid(lib) ? lib->user_name : nullptr; }

// Call this with a lock held: kv_lib_lock marks the map stale when the last lock goes, so what is
// loaded here counts only until then.
int lib_refresh(KvLibrary* lib) {
    if (lib_error_blocked(lib) || lib->file == nullptr) return -1;
    return lib->driver->refresh(lib);
}

int32_t lib_time_now() { return static_cast<int32_t>(std::time(nullptr)); }
