// File locks over open-file-description byte-range locks or lock files; see
// filelock.h for the two methods and the files beside a locked file.
#include "foundation/filelock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "foundation/rtassert.h"
#include "foundation/textutil.h"

namespace {

FlTiming g_timing;

void fl_check(const FileLock* handle) {
    if (handle == nullptr || handle->magic != FL_MAGIC) rt_assert_failed("handle->magic == FL_MAGIC", "file locks");
}

// ---- Byte-range method ----

// One request over the whole file (offset 0, length 0: to the end and any
// later growth) on the handle's own open file description; 0 or -1 (errno).
int filelock_range_request(FileLock* handle, short type) {
    const int level = type == F_WRLCK ? FLO_WRITE : type == F_RDLCK ? FLO_READ : FLO_NONE;
    const int result = fl_range_try(handle->stream, 0, 0, level);
    if (result == 1) errno = EAGAIN;
    return result == 0 ? 0 : -1;
}

// Takes a read or write lock, retrying while another description holds a
// conflicting one; 0, or -1 when the time-out passes or the system refuses.
int range_acquire(FileLock* handle, int level) {
    const short type = level == FLO_WRITE ? F_WRLCK : F_RDLCK;
    const int pause = g_timing.range_retry_ms > 0 ? g_timing.range_retry_ms : 1;
    int attempts = g_timing.timeout_ms / pause;
    if (attempts < 1) attempts = 1;
    for (int attempt = 1;; ++attempt) {
        if (filelock_range_request(handle, type) == 0) return 0;
        if (!fl_is_conflict(errno) || attempt >= attempts) return -1;
        sys_sleep(static_cast<unsigned>(pause));
    }
}

int range_change(FileLock* handle, int level) {
    const int old = handle->level;
    if (level == FLO_NONE) return filelock_range_request(handle, F_UNLCK) == 0 ? 0 : -1;
    if (old == FLO_NONE) return range_acquire(handle, level);
    // Between read and write: convert in place when that goes through at once.
    if (filelock_range_request(handle, level == FLO_WRITE ? F_WRLCK : F_RDLCK) == 0) return 0;
    if (!fl_is_conflict(errno)) return -1;
    // An upgrade that must wait lets the read lock go, so that two readers who
    // both want to write cannot hold each other up, and takes it back when the
    // write lock is not granted.
    filelock_range_request(handle, F_UNLCK);
    if (range_acquire(handle, FLO_WRITE) == 0) return 0;
    const int saved_errno = errno;
    if (range_acquire(handle, FLO_READ) != 0) handle->level = FLO_NONE;
    errno = saved_errno;
    return -1;
}

// ---- Lock-file method ----

// Waits between lock-file attempts: through the terminal-I/O hook when one is
// installed, so that window messages keep flowing, else plainly.
void lockfile_wait() {
    const int pause = g_timing.lockfile_retry_ms;
    if (g_timing.lockfile_wait != nullptr) {
        g_timing.lockfile_wait(pause);
    } else if (os_hooks.device != nullptr) {
        scr_sleep_hook(pause);
    } else if (pause > 0) {
        sys_sleep(static_cast<unsigned>(pause));
    }
}

// Remaining wait budget of one level change, in milliseconds.
struct WaitBudget {
    int waited = 0;
    // Waits one step; false when the time-out has passed.
    bool wait() {
        if (waited >= g_timing.timeout_ms) return false;
        lockfile_wait();
        waited += g_timing.lockfile_retry_ms > 0 ? g_timing.lockfile_retry_ms : 1;
        return true;
    }
};

void lockfile_release(FileLock* handle) {
    if (handle->lock_fd < 0) return;
    sys_close(handle->lock_fd);
    handle->lock_fd = -1;
    std::remove(handle->lock_name);
}

// Creates the lock file exclusively, waiting while another process holds it.
// 0 (held), 1 time-out, -1 other failure.
int lockfile_take(FileLock* handle, int transition, WaitBudget& budget) {
    for (;;) {
        int fd = sys_create_exclusive(handle->lock_name);
        if (fd >= 0) {
            handle->lock_fd = fd;
            return 0;
        }
        const bool busy = errno == EEXIST || (transition == 3 && errno == EACCES);
        if (!busy) return -1;
        if (!budget.wait()) return 1;
    }
}

char* count_file_name(const FileLock* handle) { return fname_make(handle->lock_name, nullptr, "rlk", FNAME_REPLACE_EXT); }

void count_close(FileLock* handle) {
    if (handle->count_stream != nullptr) {
        sys_fclose(handle->count_stream);
        handle->count_stream = nullptr;
    }
}

// Reads the reader count; a missing file counts 0. 0 or -1.
int count_read(FileLock* handle, uint32_t* count) {
    *count = 0;
    char* name = count_file_name(handle);
    if (name == nullptr) return -1;
    // Never through a link planted at the name: the count would be written
    // into whatever file the link names.
    handle->count_stream = os_open_no_link(os_native_path(name).c_str(), false);
    const int open_errno = errno;
    sm_ffree(name);
    if (handle->count_stream == nullptr) return open_errno == ENOENT ? 0 : -1;
    uint8_t bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, handle->count_stream) != sizeof bytes) return -1;
    *count = static_cast<uint32_t>(be_get_s32(bytes, 0));
    return 0;
}

// Writes the reader count back: 0 removes the file, a count above 0 creates it
// when missing. 0 or -1.
int count_write(FileLock* handle, uint32_t count) {
    char* name = count_file_name(handle);
    if (name == nullptr) return -1;
    int result = 0;
    if (count == 0) {
        count_close(handle);
        if (std::remove(name) != 0 && errno != ENOENT) result = -1;
    } else {
        // Made by this call, with the locked file's permissions, so that every
        // process that may use the file may count itself in.
        if (handle->count_stream == nullptr) {
            handle->count_stream = os_create_like(os_native_path(name).c_str(), handle->stream, false);
        }
        uint8_t bytes[4] = {static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16),
                            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
        FILE* s = handle->count_stream;
        if (s == nullptr || std::fseek(s, 0, SEEK_SET) != 0 || std::fwrite(bytes, 1, sizeof bytes, s) != sizeof bytes ||
            std::fflush(s) != 0) {
            result = -1;
        }
    }
    sm_ffree(name);
    return result;
}

// The level change under the lock-file method. The transition is numbered
// new + 3 * old: 1 none to read, 2 none to write, 3 read to none, 5 read to
// write, 6 write to none, 7 write to read.
int lockfile_change(FileLock* handle, int level) {
    const int transition = level + 3 * handle->level;
    WaitBudget budget;
    int result = 0;
    if (transition == 6) {
        lockfile_release(handle);
    } else if (transition == 7) {
        if (count_write(handle, 1) != 0) result = -1;  // the write lock is kept
        else lockfile_release(handle);
    } else {
        for (;;) {
            int taken = lockfile_take(handle, transition, budget);
            if (taken != 0) {
                result = taken;
                break;
            }
            uint32_t count = 0;
            if (count_read(handle, &count) != 0) {
                lockfile_release(handle);
                result = -1;
                break;
            }
            if (transition == 1) {
                ++count;
            } else if (count > 0 && (transition == 3 || transition == 5)) {
                --count;  // our own read lock; a damaged count of 0 stays 0
            }
            if ((transition == 2 || transition == 5) && count > 0) {
                // Other readers: let the lock file go and try again later.
                count_close(handle);
                lockfile_release(handle);
                if (!budget.wait()) {
                    result = 1;
                    break;
                }
                continue;
            }
            if (transition != 2 && count_write(handle, count) != 0) {
                lockfile_release(handle);
                result = -1;
                break;
            }
            if (transition == 1 || transition == 3) lockfile_release(handle);
            break;
        }
    }
    count_close(handle);
    return result;
}

}  // namespace

FlTiming fl_timing() { return g_timing; }

FlTiming fl_set_timing(const FlTiming& timing) {
    FlTiming previous = g_timing;
    g_timing = timing;
    return previous;
}

FileLock* fl_open(FILE** stream_out, const char* path, int mode_code, int use_lock_file) {
    if (stream_out != nullptr) *stream_out = nullptr;
    const char* expanded = sys_expand_base(path);
    if (expanded == nullptr) return nullptr;
    // The expansion buffer is reused by the next call: keep a copy.
    char* full_path = sm_strdup(expanded);
    if (full_path == nullptr) return nullptr;
    auto* handle = static_cast<FileLock*>(mem_zalloc(sizeof(FileLock)));
    if (handle == nullptr) {
        sm_ffree(full_path);
        return nullptr;
    }
    handle->lock_fd = -1;
    if (use_lock_file) {
        handle->lock_name = fname_make(full_path, nullptr, "xlk", FNAME_REPLACE_EXT);
        if (handle->lock_name == nullptr) {
            sm_ffree(full_path);
            sm_ffree(handle);
            return nullptr;
        }
    }
    handle->stream = sys_fopen_regular(full_path, mode_code);
    sm_ffree(full_path);
    if (handle->stream == nullptr) {
        int saved_errno = errno;
        sm_ffree(handle->lock_name);
        sm_ffree(handle);
        errno = saved_errno;
        return nullptr;
    }
    handle->magic = FL_MAGIC;
    handle->level = FLO_NONE;
    if (stream_out != nullptr) *stream_out = handle->stream;
    return handle;
}

int fl_lock(FileLock* handle, int level) {
    fl_check(handle);
    if (level < FLO_NONE || level > FLO_WRITE) rt_assert_failed("FLO_NONE <= level && level <= FLO_WRITE", "file locks");
    if (level == handle->level) return 0;
    const int result = handle->lock_name != nullptr ? lockfile_change(handle, level) : range_change(handle, level);
    if (result == 0) handle->level = level;
    return result;
}

int fl_level(FileLock* handle) {
    fl_check(handle);
    return handle->level;
}

void fl_close(FileLock* handle) {
    fl_check(handle);
    fl_lock(handle, FLO_NONE);
    if (handle->stream != nullptr) sys_fclose(handle->stream);
    lockfile_release(handle);
    count_close(handle);
    sm_ffree(handle->lock_name);
    handle->magic = 0;
    sm_ffree(handle);
}
