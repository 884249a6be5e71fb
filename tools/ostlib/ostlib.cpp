// ostlib: creates library files and lists, adds, extracts and removes their
// members, with the runtime's own library layer.
//
//   ostlib create LIBRARY
//   ostlib list LIBRARY
//   ostlib add LIBRARY FILE [MEMBER]        (MEMBER defaults to FILE's name)
//   ostlib extract LIBRARY MEMBER [FILE]    (FILE defaults to MEMBER)
//   ostlib remove LIBRARY MEMBER...
//
// Exit status 0 on success, 1 when the operation fails, 2 for a wrong command
// line. Changes are made under the user name the runtime determines (SMUSER,
// LOGNAME, USER, ...). A member is added in one commit and left checked in: an
// add that is stopped half-way leaves the library as it was, never a member
// reserved by nobody who is still there.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/kvfile.h"
#include "foundation/lib6.h"
#include "foundation/lib8.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "sm_file.h"

namespace {

const char* what_went_wrong(int code) {
    switch (code) {
    case LIB_ERR_FILE: return "the file cannot be read or written";
    case LIB_ERR_NOTLIB: return "the file is not a library";
    case LIB_ERR_BADVERS: return "the library's version is not supported";
    case LIB_ERR_FORMAT: return "the library is damaged";
    case LIB_ERR_MALLOC: return "out of memory";
    case LIB_ERR_LOCK: return "the library is locked by another process";
    case LIB_ERR_RESERVED: return "the member is reserved by another user";
    case LIB_ERR_READONLY: return "the library cannot be written (read-only, or no user name is known)";
    case LIB_ERR_NOENTRY: return "no such member";
    case LIB_ERR_BUSY: return "the member is in use";
    case LIB_ERR_BADCM: return "the library's configuration management is not available";
    case LIB_ERR_NEW: return "a new member with content cannot be cancelled";
    case LIB_ERR_CANCEL: return "configuration management cancelled the request";
    default: return "unknown error";
    }
}

void complain(const char* subject, const KvLibError& error) {
    if (error.code == LIB_ERR_FILE && error.detail == 0) {
        // The file read without fault, but it does not begin with a library's header.
        std::fprintf(stderr, "ostlib: %s: the file is not a library (no library header)\n", subject);
        return;
    }
    std::fprintf(stderr, "ostlib: %s: %s", subject, what_went_wrong(error.code));
    if (error.code == LIB_ERR_FILE && error.detail != 0) std::fprintf(stderr, " (%s)", std::strerror(error.detail));
    std::fprintf(stderr, "\n");
}

// Reports the library's recorded error (and clears it); always 1.
int fail(KvLibrary* lib, const char* subject) {
    KvLibError error{};
    kv_lib_error_get(lib, &error);
    if (error.code == LIB_ERR_NONE) {
        std::fprintf(stderr, "ostlib: %s: failed\n", subject);
    } else {
        complain(subject, error);
    }
    return 1;
}

KvLibrary* open_library(const char* path, int mode) {
    KvLibError error{};
    KvLibrary* lib = kv_lib_open_path(path, mode, &error);
    if (lib == nullptr) {
        complain(path, error);
        return nullptr;
    }
    if ((mode & LIB_OPEN_WRITE) && error.code == LIB_ERR_READONLY) {
        complain(path, error);
        kv_lib_close(lib);
        return nullptr;
    }
    return lib;
}

int usage() {
    std::fprintf(stderr,
                 "usage: ostlib create LIBRARY\n"
                 "       ostlib list LIBRARY\n"
                 "       ostlib add LIBRARY FILE [MEMBER]\n"
                 "       ostlib extract LIBRARY MEMBER [FILE]\n"
                 "       ostlib remove LIBRARY MEMBER...\n");
    return 2;
}

int do_create(const char* path) {
    if (sm_file_exists(path)) {
        std::fprintf(stderr, "ostlib: %s: the file exists already\n", path);
        return 1;
    }
    KvLibrary* lib = open_library(path, LIB_OPEN_WRITE | LIB_OPEN_CREATE);
    if (lib == nullptr) return 1;
    kv_lib_close(lib);
    return 0;
}

int do_list(const char* path) {
    KvLibrary* lib = open_library(path, 0);
    if (lib == nullptr) return 1;
    KvEntryIterator* entries = kv_lib_entries_new(lib, -1);
    if (entries == nullptr) {
        int status = fail(lib, path);
        kv_lib_close(lib);
        return status;
    }
    while (KvLibMember* m = kv_lib_entries_next(entries)) {
        char when[32] = "";
        const std::time_t time = m->modified.time;
        std::tm broken{};
        if (gmtime_r(&time, &broken) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &broken);
        std::printf("%-32s %3d %10d  %-8s %s", m->name, m->type, static_cast<int>(m->size), m->modified.user, when);
        if (m->reserved.user[0] != '\0') std::printf("  reserved by %s", m->reserved.user);
        std::printf("\n");
    }
    int status = lib->error.code != LIB_ERR_NONE ? fail(lib, path) : 0;
    kv_lib_entries_free(entries);
    kv_lib_close(lib);
    return status;
}

int do_add(const char* path, const char* file, const char* member) {
    std::string name = member != nullptr ? member : file;
    if (member == nullptr) {
        size_t cut = name.find_last_of("/\\");
        if (cut != std::string::npos) name.erase(0, cut + 1);
    }
    KvFile* source = kv_disk_open(file, 0);
    if (source == nullptr) {
        std::fprintf(stderr, "ostlib: %s: the file cannot be opened\n", file);
        return 1;
    }
    KvLibrary* lib = open_library(path, LIB_OPEN_WRITE);
    if (lib == nullptr) {
        kv_file_close(source, 0);
        return 1;
    }
    int status = 0;
    if (kv_lib_member_add(lib, name.c_str(), source) != 0) status = fail(lib, name.c_str());
    kv_file_close(source, 0);
    kv_lib_close(lib);
    return status;
}

int do_extract(const char* path, const char* member, const char* file) {
    KvLibrary* lib = open_library(path, 0);
    if (lib == nullptr) return 1;
    if (kv_lib_member_lookup(lib, member) == nullptr) {
        int status = lib->error.code != LIB_ERR_NONE ? fail(lib, member)
                                                     : (std::fprintf(stderr, "ostlib: %s: no such member\n", member), 1);
        kv_lib_close(lib);
        return status;
    }
    const char* out = file != nullptr ? file : member;
    KvFile* target = kv_disk_open(out, KV_MODE_WRITE | KV_MODE_CREATE);
    if (target == nullptr) {
        std::fprintf(stderr, "ostlib: %s: the file cannot be created\n", out);
        kv_lib_close(lib);
        return 1;
    }
    int status = 0;
    if (kv_lib_member_export(lib, member, target) != 0) status = fail(lib, member);
    kv_file_close(target, status != 0 ? 1 : 0);
    kv_lib_close(lib);
    return status;
}

int do_remove(const char* path, char** members, int count) {
    KvLibrary* lib = open_library(path, LIB_OPEN_WRITE);
    if (lib == nullptr) return 1;
    int status = 0;
    for (int i = 0; i < count; ++i) {
        if (kv_lib_member_delete(lib, members[i]) != 0) status = fail(lib, members[i]);
    }
    kv_lib_close(lib);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    kv_lib8_register();
    kv_lib6_register();
    const std::string command = argv[1];
    const char* library = argv[2];
    if (command == "create" && argc == 3) return do_create(library);
    if (command == "list" && argc == 3) return do_list(library);
    if (command == "add" && (argc == 4 || argc == 5)) return do_add(library, argv[3], argc == 5 ? argv[4] : nullptr);
    if (command == "extract" && (argc == 4 || argc == 5)) {
        return do_extract(library, argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if (command == "remove" && argc >= 4) return do_remove(library, argv + 3, argc - 3);
    return usage();
}
