// Copying, moving, removing and testing files by name.
//
// A name containing "!" names a library member ("library!member"); such names
// go to the middleware hook when one is installed (requests 118 exists, 119
// open, 120 remove). Every other name is a disk file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/kvfile.h"
#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "foundation/oskvcopy.h"

namespace {

constexpr int kMiddlewareExists = 118;
constexpr int kMiddlewareOpen = 119;
constexpr int kMiddlewareRemove = 120;

bool is_member_name(const char* name) { return std::strchr(name, '!') != nullptr; }
bool goes_to_middleware(const char* name) { return is_member_name(name) && os_hooks.middleware != nullptr; }

// Opens a name for copying: through the middleware hook for members, else as a
// disk file. Returns 0 with *file set, -1 when the file cannot be opened, or the
// hook's non-zero answer.
int open_for_copy(const char* name, int mode, KvFile** file) {
    *file = nullptr;
    if (goes_to_middleware(name)) {
        MiddlewareOpen request{name, mode, file};
        int rc = os_hooks.middleware(kMiddlewareOpen, &request);
        if (rc != 0) {
            if (*file != nullptr) kv_file_close(*file, 0);
            *file = nullptr;
            return rc;
        }
        return *file != nullptr ? 0 : -1;
    }
    *file = kv_disk_open(name, mode);
    return *file != nullptr ? 0 : -1;
}

// True when both names are disk files that are the same file: copying a file
// onto itself would empty it before it is read.
bool same_disk_file(const char* a, const char* b) {
    if (is_member_name(a) || is_member_name(b)) return false;
    return sys_same_file(a, b) != 0;
}

}  // namespace

extern "C" int sm_file_copy(const char* source, const char* target, const char* how) {
    if (source == nullptr || target == nullptr || how == nullptr) return -1;
    const bool text = how[0] == 't';
    if (!text && how[0] != 'b') return -1;
    if (same_disk_file(source, target)) return -1;

    KvFile* from = nullptr;
    int rc = open_for_copy(source, 0, &from);
    if (rc != 0) return rc;
    KvFile* to = nullptr;
    rc = open_for_copy(target, KV_MODE_WRITE | KV_MODE_CREATE | KV_MODE_LOCK, &to);
    if (rc != 0) {
        kv_file_close(from, 0);
        return rc;
    }
    rc = text ? kv_file_copy_lines(from, to) : kv_file_copy(from, to);
    kv_file_close(from, 0);
    kv_file_close(to, 0);
    return rc;
}

extern "C" int sm_file_move(const char* source, const char* target, const char* how) {
    if (source == nullptr || target == nullptr) return -1;
    if (!is_member_name(source) && !is_member_name(target)) {
        const char* from = sys_expand_base(source);
        if (from != nullptr) {
            std::string first(from);
            const char* to = sys_expand_base(target);
            if (to != nullptr && std::rename(first.c_str(), to) == 0) return 0;
        }
    }
    int rc = sm_file_copy(source, target, how);
    if (rc != 0) return rc;
    return sm_file_remove(source);
}

extern "C" int sm_file_remove(const char* name) {
    if (name == nullptr) return -1;
    if (goes_to_middleware(name)) return os_hooks.middleware(kMiddlewareRemove, const_cast<char*>(name));
    const char* native = sys_expand_base(name);
    if (native == nullptr) return -1;
    return std::remove(native) == 0 ? 0 : -1;
}

// A directory opens for reading on Linux; it is no file here.
extern "C" int sm_file_exists(const char* name) {
    if (name == nullptr) return 0;
    if (goes_to_middleware(name)) return os_hooks.middleware(kMiddlewareExists, const_cast<char*>(name));
    const char* native = sys_expand_base(name);
    if (native == nullptr) return 0;
    // Opened without blocking: a named pipe with no writer would otherwise
    // hold the caller until one came.
    const int fd = ::open(native, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return 0;
    struct stat st {};
    bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return file ? 1 : 0;
}
