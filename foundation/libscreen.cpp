// The screen-library interface: opening libraries by file name with the
// runtime's own reports, memory libraries, closing, library screens, copies
// between members and files, and the configuration-management check.
#include "foundation/libscreen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/msgtable.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "screens/scropen.h"
#include "sm_msg.h"
#include "sm_msgs.h"

namespace {

// Requests of an open by file name.
constexpr int OPEN_READ = 0;
constexpr int OPEN_SYSLIB = 1;
constexpr int OPEN_WRITE = 2;

// Library file modes: read with locks, read and write with locks.
constexpr int MODE_NO_LOCKS = 0;
constexpr int MODE_READ = KV_MODE_LOCK;
constexpr int MODE_WRITE = KV_MODE_LOCK | KV_MODE_WRITE;

// Stays false until lib_cm_check_all sets it, and nothing here clears it again. From then on each
// successful open by name runs lib_cm_check itself.
bool g_cm_check_on = false;

std::string msg(int number) { return sm_msg_get(number); }

// " name%N": the file name on a line of its own.
std::string name_line(const char* name) { return std::string(" ").append(name != nullptr ? name : "").append("%N"); }

// Passing a buffer keeps kv_lib_error_text from allocating, so there is no block to free.
std::string error_text(const KvLibError& error) {
    char text[512];
    kv_lib_error_text(&error, text, sizeof text);
    return text;
}

// Tests message_box as well, so a caller that gets true may call that hook without a null check of
// its own.
bool manager_active() {
    const LibReportHooks& hooks = lib_report_hooks();
    return hooks.active != nullptr && hooks.active() && hooks.message_box != nullptr;
}

// Reports an open's outcome: a message box while the screen manager is
// active, else one line on the error output.
void report_open(bool warning, const char* name, const std::string& text) {
    if (manager_active()) {
        lib_report_hooks().message_box(text.c_str(), msg(warning ? SM_LOPEN_WARN : SM_LOPEN_ERR).c_str());
        return;
    }
    // The line has fixed wording and leaves text out, so the detailed reason reaches the user only
    // through the message box.
    std::string line = warning ? "Warning: library " : "Error: library ";
    line += name != nullptr ? name : "";
    line += warning ? " opened read-only." : " could not be opened.";
    sm_err_print(line.c_str(), 1);
}

// The logical name can be null: sm_l_open_memlib, for one, sets none.
std::string logical_or_unknown(KvLibrary* lib) {
    return lib->logical_name != nullptr ? lib->logical_name : "???";
}

// The open library whose logical name is exactly name.
KvLibrary* find_by_logical_name(const char* name) {
    KvLibIterator* iterator = kv_lib_iter_new();
    KvLibrary* found = nullptr;
    while (iterator != nullptr && found == nullptr) {
        KvLibrary* lib = kv_lib_iter_next(iterator);
        if (lib == nullptr) break;
        if (lib->logical_name != nullptr && std::strcmp(lib->logical_name, name) == 0) found = lib;
    }
    // Reached on every way out of the loop. An iterator left alive would hold back the real
    // closing of libraries closed later.
    kv_lib_iter_free(iterator);
    return found;
}

// Looks the library file up along the search path, as given and with the
// library extension.
KvFile* find_library_file(const char* name, int mode) {
    KvFile* file = kv_file_find_open(name, OBJ_ANY, mode);
    if (file != nullptr) return file;
    char variant[KV_PATH_LIMIT + 1];
    // The comparison avoids repeating the same search when adding the extension leaves the name
    // unchanged.
    if (kv_object_name_variant(variant, sizeof variant, name, 1, OBJ_LIBRARY) == 0 && std::strcmp(variant, name) != 0) {
        file = kv_file_find_open(variant, OBJ_ANY, mode);
    }
    return file;
}

// Gives the library number, or -1 when the name, the file, the lock or a conflicting open library
// stops it, -3 when the file cannot be opened as a library, and -6 when the middleware hook
// answers 1. All refusals after the name has been expanded are reported, except that -6.
int libscreen_open_by_name(const char* name, int request) {
    if (name == nullptr || *name == '\0') return -1;
    // The expanded name is the key for finding a library again. lib_number_by_path must build it
    // with the same arguments, because the comparison is an exact strcmp.
    char* expanded = fname_build(nullptr, name, "", nullptr, 0);
    if (expanded == nullptr) return -1;
    std::string logical = expanded;
    sm_ffree(expanded);

    // 1. An open library of that name.
    if (KvLibrary* open = find_by_logical_name(logical.c_str())) {
        // s is 0 for a plain read-only library, 1 for a read-only system library, 16 for a
        // writable one and 17 for both bits. A system request accepts only 1. A write request
        // accepts 16 and 17, and a read request refuses only 1.
        const int s = open->user_flags & (LIB_USER_SYSTEM | LIB_USER_WRITABLE);
        int refusal = 0;
        if (request == OPEN_SYSLIB) refusal = s == LIB_USER_SYSTEM ? 0 : SM_REOPEN_AS_SLIB;
        else if (request == OPEN_WRITE) refusal = s == 0 ? SM_LIB_READONLY : s == LIB_USER_SYSTEM ? SM_REOPEN_THE_SLIB : 0;
        else refusal = s == LIB_USER_SYSTEM ? SM_REOPEN_THE_SLIB : 0;
        // The existing handle is shared and no use count is kept here, so one sm_l_close closes it
        // for everyone who was given this number.
        if (refusal == 0) return open->number;
        // The library that is already open stays open.
        report_open(false, name, msg_fill(msg(refusal).c_str(), name));
        return -1;
    }

    // 2-4. The file.
    int requested = request == OPEN_WRITE ? MODE_WRITE : MODE_READ;
    // mode moves down as attempts fail, while requested keeps what was asked for, so that step 7
    // can compare the two.
    int mode = requested;
    bool fallback = false;
    KvFile* file = nullptr;
    const std::string no_file = msg(SM_ERRLIB) + name_line(name) + msg(SM_NOFILE);
    if (os_hooks.middleware != nullptr) {
        LibMiddlewareOpen middleware{name, mode, request == OPEN_SYSLIB ? 1 : 0, &file};
        // Answer -1 is reported as a missing file and 1 ends the open silently. With other answers
        // the open goes on, using the hook's file if it placed one and the normal search if not.
        int answer = os_hooks.middleware(LIB_MIDDLEWARE_OPEN, &middleware);
        if (answer == -1) {
            report_open(false, name, no_file);
            return -1;
        }
        if (answer == 1) return -6;
        // mode keeps its write bit here, so step 7 turns this case into a read-only warning and
        // not into a failure.
        if (file != nullptr && (mode & KV_MODE_WRITE) && !(kv_file_mode(file) & KV_MODE_WRITE)) fallback = true;
    }
    while (file == nullptr) {
        file = find_library_file(name, mode);
        if (file != nullptr) break;
        if (mode == MODE_NO_LOCKS) {
            report_open(false, name, no_file);
            return -1;
        }
        // A write request tries up to three modes: read and write with locks, read with locks,
        // then no locks. A read request starts at the second. Any step down counts as a fallback,
        // even for a read request.
        mode = mode == MODE_WRITE ? MODE_READ : MODE_NO_LOCKS;
        fallback = true;
    }

    // 5. The library on it.
    KvLibError error{};
    KvLibrary* lib = kv_lib_open_file(file, &error);
    if (lib == nullptr) {
        // The library keeps the file object only when its open succeeds, so after a failure it
        // must be closed here.
        kv_file_close(file, 0);
        report_open(false, name, msg(SM_ERRLIB) + name_line(name) + error_text(error));
        return -3;
    }

    bool warning = false;
    bool failed = false;
    std::string text;
    // A code beside a valid handle is a warning, not a failure: the library stays open.
    if (error.code != LIB_ERR_NONE) {
        // 6. A warning from the open.
        warning = true;
        text = msg(SM_WARNLIB) + name_line(name);
        if (error.code == LIB_ERR_ROVERS) {
            // These flags survive the lib_flags_sync below, which rewrites only the writable and
            // configuration-management bits.
            lib->user_flags |= LIB_USER_VERSION_RO;
            if (error.detail == 1) lib->user_flags |= LIB_USER_OLDER;
            text += msg_fill(msg(SM_LIB_DOWNGRADE).c_str(), msg(error.detail == 1 ? SM_OLDER : SM_NEWER).c_str());
            if (error.detail == 1) text += "  " + msg(SM_UPGRADE);
        } else {
            text += error_text(error);
        }
    } else {
        // 7. The lock must work, and a fallback is told.
        if ((requested & KV_MODE_LOCK) && (kv_file_mode(lib->file) & KV_MODE_LOCK)) {
            if (lib_lock(lib, LIB_LOCK_READ) != 0) {
                KvLibError lock_error{};
                kv_lib_error_get(lib, &lock_error);
                text = "Could not get read lock on library%N" + std::string(name) + "%N" + error_text(lock_error);
                failed = true;
            } else {
                // The lock was only a trial. Popping it at once leaves the library unlocked for
                // other processes.
                lib_lock(lib, LIB_LOCK_POP);
            }
        }
        if (!failed && fallback) {
            text = msg(SM_WARNLIB) + name_line(name) + msg(SM_LIB_READONLY);
            // A library opened without locks is accepted only if it is read-only by its version or
            // its header. For example, a write request that ended at MODE_READ gives a warning,
            // but one that ended at MODE_NO_LOCKS with neither flag set fails and the library is
            // closed.
            if (mode == MODE_NO_LOCKS && !(lib->user_flags & (LIB_USER_VERSION_RO | LIB_USER_MARKED_RO))) failed = true;
            else warning = true;
        }
    }
    // 8. Reporting.
    if (failed) {
        report_open(false, name, text);
        kv_lib_close(lib);
        return -1;
    }
    if (warning) report_open(true, name, text);

    // 9. Success.
    kv_lib_name(lib, LIB_NAME_SET_LOGICAL, logical.data());
    if (request == OPEN_SYSLIB) lib->user_flags |= LIB_USER_SYSTEM;
    lib_flags_sync(lib->number);
    // The check may take write access away or report an error, but the number is returned all the
    // same.
    if (g_cm_check_on) lib_cm_check(lib);
    return lib->number;
}

}  // namespace

// The local static gives one shared set of hooks, built on first use, so it can be filled in from
// any point of start-up.
LibReportHooks& lib_report_hooks() {
    static LibReportHooks hooks;
    return hooks;
}

extern "C" int sm_l_open(const char* name) { return libscreen_open_by_name(name, OPEN_READ); }

extern "C" int sm_l_open_syslib(const char* name) { return libscreen_open_by_name(name, OPEN_SYSLIB); }

// A valid number does not promise write access: the open may have fallen back to read-only with a
// warning. LIB_USER_WRITABLE in the user flags tells which it was.
extern "C" int sm_l_open_write(const char* name) { return libscreen_open_by_name(name, OPEN_WRITE); }

// Copies the bytes into a memory file and opens the library on that. No logical name is set, so
// opens by name and lib_number_by_path do not find it, and the configuration-management check is
// not run here.
extern "C" int sm_l_open_memlib(const char* bytes, size_t count, int system) {
    KvFile* file = kv_memfile_new();
    // The order of the tests matters: the size limit comes before the casts to long, which may
    // have only 32 bits. The seek takes the file back to its start after the write.
    if (file != nullptr && (bytes == nullptr || count == 0 || count > 0x7FFFFFFF ||
                            kv_file_write(file, bytes, static_cast<long>(count)) != static_cast<long>(count) ||
                            kv_file_seek(file, 0, 0) != 0)) {
        kv_file_close(file, 1);
        file = nullptr;
    }
    if (file == nullptr) {
        if (manager_active()) lib_report_hooks().message_box(msg(SM_MLOPEN_CREAT).c_str(), msg(SM_LOPEN_ERR).c_str());
        else sm_err_print(msg(SM_MLOPEN_CREAT).c_str(), 1);
        return -1;
    }
    KvLibError error{};
    KvLibrary* lib = kv_lib_open_file(file, &error);
    if (lib == nullptr) {
        kv_file_close(file, 1);
        std::string text = msg(SM_MLOPEN_INIT) + " " + error_text(error);
        if (manager_active()) lib_report_hooks().message_box(text.c_str(), msg(SM_LOPEN_ERR).c_str());
        else sm_err_print(text.c_str(), 1);
        return -1;
    }
    if (system) lib->user_flags = LIB_USER_SYSTEM;
    lib_flags_sync(lib->number);
    return lib->number;
}

// Also gives 0 when the close is only marked pending because member files or iterators are still
// open.
extern "C" int sm_l_close(int library) {
    KvLibrary* lib = kv_lib_find(library);
    if (lib == nullptr) return -2;
    kv_lib_close(lib);
    return 0;
}

extern "C" int sm_l_close_all(void) {
    // The live iterator postpones the real closing until it is freed, so the handles stay valid
    // while the loop walks the list.
    KvLibIterator* iterator = kv_lib_iter_new();
    if (iterator == nullptr) return 0;
    while (KvLibrary* lib = kv_lib_iter_next(iterator)) kv_lib_close(lib);
    kv_lib_iter_free(iterator);
    return 0;
}

// Library screens: the member is found under a lock, opened for reading and
// read as a window or form under the member's name.
extern "C" int sm_l_window(int library, const char* member, int line, int column) {
    KvLibrary* lib = kv_lib_find(library);
    if (lib == nullptr || member == nullptr) return -2;
    KvLibError ignored{};
    // Looking the member up first separates a missing member (-2) from one that exists but cannot
    // be opened (-6).
    if (kv_lib_member_lookup(lib, member) == nullptr) {
        // Reading the error into a record clears a recoverable code, so this failed lookup does
        // not show up in a later error report. A fatal code stays.
        kv_lib_error_get(lib, &ignored);
        return -2;
    }
    KvFile* file = kv_lib_member_open(lib, member, 0, -1);
    if (file == nullptr) {
        kv_lib_error_get(lib, &ignored);
        return -6;
    }
    return scr_l_window_read(file, line, column, member);
}

extern "C" int sm_l_at_cur(int library, const char* member) {
    int line;
    int column;
    scr_position_at_cursor(&line, &column);
    return sm_l_window(library, member, line, column);
}

// Line and column -1 stand for a form in place of a window position.
extern "C" int sm_l_form(int library, const char* member) { return sm_l_window(library, member, -1, -1); }

// ---- Services --------------------------------------------------------------------

char* lib_member_extract_temp(const char* member, int object_type) {
    if (member == nullptr) return nullptr;
    KvLibrary* found = nullptr;
    KvLibIterator* iterator = kv_lib_iter_new();
    while (iterator != nullptr && found == nullptr) {
        KvLibrary* lib = kv_lib_iter_next(iterator);
        if (lib == nullptr) break;
        KvLibMember* m = kv_lib_member_lookup(lib, member);
        // The first library in list order wins. One whose member has the right name but an
        // unsuitable type is passed over and the search goes on.
        if (m != nullptr && kv_type_accepts(m->type, object_type)) found = lib;
    }
    kv_lib_iter_free(iterator);
    if (found == nullptr) return nullptr;
    const char* temp = sm_tmpnam();
    // The name needs its own block because it is handed to the caller, who must release it with
    // sm_ffree.
    char* name = temp != nullptr ? sm_strdup(temp) : nullptr;
    if (name == nullptr) return nullptr;
    KvFile* file = kv_disk_open(name, KV_MODE_WRITE | KV_MODE_CREATE);
    if (file == nullptr) {
        std::remove(name);
        sm_ffree(name);
        return nullptr;
    }
    if (kv_lib_member_export(found, member, file) == 0) {
        kv_file_close(file, 0);
        // The file stays on disk after this return, so removing it is also left to the caller.
        return name;
    }
    std::string text = msg_fill(msg(SM_LIB_ISOLATE).c_str(), name);
    KvLibError error{};
    if (kv_lib_error_get(found, &error) != LIB_ERR_NONE) text.append(" ").append(error_text(error));
    if (manager_active()) lib_report_hooks().message_box(text.c_str(), msg(SM_LIB_ERR).c_str());
    else sm_err_print(text.c_str(), 1);
    kv_file_close(file, 1);
    sm_ffree(name);
    return nullptr;
}

char* lib_member_extract_binary(const char* member) { return lib_member_extract_temp(member, OBJ_BINARY); }

// Gives 0 on success, -1 when the file cannot be opened, -2 when the library is read-only because
// its version is older, -3 when it is read-only for another reason, and -4 for everything else.
int lib_member_import_file(int library, const char* member, const char* file_name, int object_type) {
    KvLibrary* lib = kv_lib_find(library);
    if (lib == nullptr || member == nullptr) return -4;
    KvFile* file = kv_object_open(file_name, object_type, 0);
    if (file == nullptr) return -1;
    int result = kv_lib_member_import(lib, member, file);
    kv_file_close(file, 0);
    // Check-in runs only after a complete import, and its result then decides the outcome.
    if (result == 0) result = kv_lib_checkin(lib, member);
    if (result == 0) return 0;
    KvLibError error{};
    kv_lib_error_get(lib, &error);
    if (error.code == LIB_ERR_READONLY) {
        const int older = LIB_USER_VERSION_RO | LIB_USER_OLDER;
        // Both bits are required: user flags 12 (4 and 8) give -2, while 4 alone, a version that
        // is not older, gives -3.
        return (lib->user_flags & older) == older ? -2 : -3;
    }
    return -4;
}

int lib_number_by_path(const char* name) {
    if (name == nullptr) return -1;
    char* expanded = fname_build(nullptr, name, "", nullptr, 0);
    if (expanded == nullptr) return -1;
    KvLibrary* lib = find_by_logical_name(expanded);
    sm_ffree(expanded);
    return lib != nullptr ? lib->number : -1;
}

// Brings the two mirror bits in line with the driver's status and keeps the other user flags. For
// example, flags 17 (system, writable) with only LIB_STATUS_CM in the status become 1, then 33.
// Call it after anything that changes write access.
int lib_flags_sync(int library) {
    KvLibrary* lib = kv_lib_find(library);
    if (lib == nullptr) return -2;
    const int status = kv_lib_flags(lib, LIB_FLAGS_STATUS, 0);
    int flags = lib->user_flags & ~(LIB_USER_WRITABLE | LIB_USER_CM);
    if (status & LIB_STATUS_WRITABLE) flags |= LIB_USER_WRITABLE;
    if (status & LIB_STATUS_CM) flags |= LIB_USER_CM;
    lib->user_flags = flags;
    return 0;
}

// Gives 0 when there is nothing to report and -1 after a report. Reading the record clears a
// recoverable code, so that is reported once, while a fatal one is reported at each call.
int lib_error_report(KvLibrary* lib) {
    if (!kv_lib_valid(lib) || lib->error.code == LIB_ERR_NONE) return 0;
    KvLibError error{};
    kv_lib_error_get(lib, &error);
    const std::string name = logical_or_unknown(lib);
    if (manager_active()) {
        std::string text = msg(SM_ERRLIB) + name_line(name.c_str()) + error_text(error);
        lib_report_hooks().message_box(text.c_str(), msg(SM_LOPEN_ERR).c_str());
    } else {
        sm_err_print(("Error: library " + name + " could not be opened").c_str(), 1);
    }
    return -1;
}

// Leaves a writable library under configuration management writable only if its system is
// available, and otherwise reopens it read-only. Libraries that are not writable or have no such
// management are left as they are.
void lib_cm_check(KvLibrary* lib) {
    if (!kv_lib_valid(lib)) return;
    // An error the open left on the library (a damaged directory found when
    // its flags were read) is reported first, whatever the library's mode:
    // the library is not usable, though its open gave a number.
    if (lib_error_report(lib) != 0) return;
    const int status = kv_lib_flags(lib, LIB_FLAGS_STATUS, 0);
    if (!(status & LIB_STATUS_WRITABLE) || !(status & LIB_STATUS_CM)) return;
    char* text = kv_lib_name(lib, LIB_NAME_CM, nullptr);
    // Null means the string could not be read, which differs from an empty string for a library
    // that has none.
    if (text == nullptr) {
        lib_error_report(lib);
        return;
    }
    std::string system = text;
    sm_ffree(text);
    // Only the first word names the system: "abc 12" is cut to "abc", and a text without a blank
    // is used whole.
    size_t blank = system.find(' ');
    if (blank != std::string::npos) system.resize(blank);
    const LibCmHooks& hooks = lib_cm_hooks();
    // Only the answer 1 keeps write access. A hook that is not installed counts as a system that
    // is not available.
    if (hooks.available != nullptr && hooks.available(system.c_str(), lib->number) == 1) return;
    kv_lib_make_readonly(lib);
    // Must follow the reopening: LIB_USER_WRITABLE would otherwise stay set, and a later write
    // request by name would be given this library.
    lib_flags_sync(lib->number);
    const std::string name = logical_or_unknown(lib);
    if (manager_active()) {
        std::string message = msg(SM_WARNLIB) + name_line(name.c_str()) + msg(SM_LIB_READONLY) + "%N" +
                              msg_fill(msg(SM_LIB_BADCM).c_str(), system.c_str());
        lib_report_hooks().message_box(message.c_str(), msg(SM_LOPEN_WARN).c_str());
    } else {
        sm_err_print(("Warning: library " + name + " opened read-only due to CM failure.").c_str(), 1);
    }
}

void lib_cm_check_all() {
    // The flag covers libraries opened by name from now on, the loop those already open. It is set
    // even when no library is open and the iterator is null.
    g_cm_check_on = true;
    KvLibIterator* iterator = kv_lib_iter_new();
    while (iterator != nullptr) {
        KvLibrary* lib = kv_lib_iter_next(iterator);
        if (lib == nullptr) break;
        lib_cm_check(lib);
    }
    kv_lib_iter_free(iterator);
}
