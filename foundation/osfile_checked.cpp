// Checked writes, flushes, syncs and truncation of streams, and the test hook
// that makes them fail as a full disk or a failing device would. Kept free of
// the rest of the runtime so that the built-in engine's driver library can
// compile it as it is.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/osfile.h"

OsIoFaultHook os_io_fault_hook = nullptr;

namespace {

// The hook's answer for one operation: 0 to go on, else the errno to fail with.
int injected(OsIoOperation op, FILE* stream, size_t n) {
    return os_io_fault_hook != nullptr ? os_io_fault_hook(op, stream, n) : 0;
}

int fail_with(int err) {
    errno = err;
    return -1;
}

// Writes n bytes at a position of a descriptor, however many calls it takes.
int pwrite_all(int fd, long position, const void* bytes, size_t n) {
    const auto* at = static_cast<const char*>(bytes);
    off_t offset = static_cast<off_t>(position);
    while (n > 0) {
        ssize_t done = pwrite(fd, at, n, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return fail_with(done < 0 ? errno : EIO);
        at += done;
        offset += done;
        n -= static_cast<size_t>(done);
    }
    return 0;
}

}  // namespace

int os_write(FILE* stream, const void* bytes, size_t n) {
    if (stream == nullptr) return fail_with(EBADF);
    if (n == 0) return 0;
    if (int err = injected(OsIoOperation::write, stream, n); err != 0) return fail_with(err);
    errno = 0;
    if (std::fwrite(bytes, 1, n, stream) == n) return 0;
    return fail_with(errno != 0 ? errno : EIO);
}

int os_pwrite(FILE* stream, long position, const void* bytes, size_t n) {
    if (stream == nullptr || position < 0) return fail_with(stream == nullptr ? EBADF : EINVAL);
    if (n == 0) return 0;
    // A hook judges a write by the stream's position (a full disk fails the
    // bytes past the file's end), so while one is installed the stream is
    // put at the write's position first.
    if (os_io_fault_hook != nullptr && std::fseek(stream, position, SEEK_SET) != 0) return -1;
    if (int err = injected(OsIoOperation::write, stream, n); err != 0) return fail_with(err);
    return pwrite_all(fileno(stream), position, bytes, n);
}

int os_reserve(FILE* stream, long position, size_t n) {
    if (stream == nullptr || position < 0) return fail_with(stream == nullptr ? EBADF : EINVAL);
    if (n == 0) return 0;
    // Judged as a write of the bytes, as os_pwrite's are.
    if (os_io_fault_hook != nullptr && std::fseek(stream, position, SEEK_SET) != 0) return -1;
    if (int err = injected(OsIoOperation::write, stream, n); err != 0) return fail_with(err);
    int err = 0;
    do {
        err = posix_fallocate(fileno(stream), static_cast<off_t>(position), static_cast<off_t>(n));
    } while (err == EINTR);
    if (err == 0) return 0;
    if (err != EOPNOTSUPP && err != EINVAL) return fail_with(err);
    // A file system that sets no space aside: the zeros are written.
    static const char kZeros[4096] = {};
    for (size_t done = 0; done < n; done += sizeof kZeros) {
        const size_t part = std::min(sizeof kZeros, n - done);
        if (pwrite_all(fileno(stream), position + static_cast<long>(done), kZeros, part) != 0) return -1;
    }
    return 0;
}

long os_pread(FILE* stream, long position, void* bytes, size_t n) {
    if (stream == nullptr || position < 0) return fail_with(stream == nullptr ? EBADF : EINVAL);
    auto* at = static_cast<char*>(bytes);
    off_t offset = static_cast<off_t>(position);
    size_t got = 0;
    while (got < n) {
        ssize_t done = pread(fileno(stream), at + got, n - got, offset + static_cast<off_t>(got));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return -1;
        if (done == 0) break;
        got += static_cast<size_t>(done);
    }
    return static_cast<long>(got);
}

int os_flush(FILE* stream) {
    if (stream == nullptr) return fail_with(EBADF);
    if (int err = injected(OsIoOperation::flush, stream, 0); err != 0) return fail_with(err);
    errno = 0;
    if (std::fflush(stream) == 0) return 0;
    return fail_with(errno != 0 ? errno : EIO);
}

int os_sync(FILE* stream) {
    if (os_flush(stream) != 0) return -1;
    if (int err = injected(OsIoOperation::sync, stream, 0); err != 0) return fail_with(err);
    return fsync(fileno(stream)) == 0 ? 0 : -1;
}

int os_sync_data(FILE* stream) {
    if (os_flush(stream) != 0) return -1;
    if (int err = injected(OsIoOperation::sync, stream, 0); err != 0) return fail_with(err);
    return fdatasync(fileno(stream)) == 0 ? 0 : -1;
}

int os_truncate(FILE* stream, long length) {
    if (stream == nullptr || length < 0) return fail_with(EINVAL);
    if (std::fflush(stream) != 0) return -1;
    if (int err = injected(OsIoOperation::truncate, stream, 0); err != 0) return fail_with(err);
    return ftruncate(fileno(stream), static_cast<off_t>(length)) == 0 ? 0 : -1;
}

int os_rename(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return fail_with(EINVAL);
    if (int err = injected(OsIoOperation::rename, nullptr, 0); err != 0) return fail_with(err);
    return std::rename(from, to) == 0 ? 0 : -1;
}

long os_stream_length(FILE* stream) {
    if (stream == nullptr) return -1;
#ifdef STATX_SIZE
    // Only the size is asked for. Asking for the change times as well (as
    // fstat does) makes file systems with fine-grained timestamps stamp the
    // file's next write to the nanosecond, and then every later sync of the
    // data writes the file's inode again: an engine that asks a file's length
    // between its writes would pay a second disk write at each commit.
    struct statx sx;
    if (statx(fileno(stream), "", AT_EMPTY_PATH, STATX_SIZE, &sx) == 0 && (sx.stx_mask & STATX_SIZE) != 0) {
        return static_cast<long>(sx.stx_size);
    }
#endif
    struct stat st;
    if (fstat(fileno(stream), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int os_stream_is_regular(FILE* stream) {
    struct stat st;
    return stream != nullptr && fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int os_path_is_other_than_file(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return 0;
    return S_ISREG(st.st_mode) ? 0 : 1;
}

int os_stream_unbuffered(FILE* stream) {
    return stream != nullptr && setvbuf(stream, nullptr, _IONBF, 0) == 0 ? 0 : -1;
}

namespace {

// A stream for the descriptor of a file just made at path; null (the file
// removed again) when none can be had.
FILE* stream_of_new(int fd, const char* path) {
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "w+b");
    if (stream == nullptr) {
        const int err = errno;
        close(fd);
        unlink(path);
        errno = err;
    }
    return stream;
}

}  // namespace

FILE* os_create_new(const char* path) {
    if (path == nullptr) return nullptr;
    return stream_of_new(open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666), path);
}

FILE* os_create_beside(const char* path, char* name, size_t size) {
    static const char kSuffix[] = ".XXXXXX";
    const size_t n = path != nullptr ? std::strlen(path) : 0;
    if (n == 0 || n + sizeof kSuffix > size) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(name, path, n);
    std::memcpy(name + n, kSuffix, sizeof kSuffix);
    const int fd = mkostemp(name, O_CLOEXEC);
    // The permissions an ordinary new file gets (mkostemp gives the owner's only).
    const mode_t mask = umask(0);
    umask(mask);
    if (fd >= 0 && fchmod(fd, 0666 & ~mask) != 0) {
        const int err = errno;
        close(fd);
        unlink(name);
        errno = err;
        return nullptr;
    }
    return stream_of_new(fd, name);
}

namespace {

// A stream over a descriptor opened for reading and writing; null (the
// descriptor closed) when none can be had.
FILE* stream_of(int fd, bool append) {
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, append ? "a+b" : "r+b");
    if (stream == nullptr) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return stream;
}

}  // namespace

FILE* os_create_like(const char* path, FILE* like, bool append) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return nullptr;
    }
    struct stat model {};
    const bool modelled = like != nullptr && fstat(fileno(like), &model) == 0;
    const mode_t mode = modelled ? (model.st_mode & 0777) : 0600;
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0);
    int fd = -1;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    // The permissions whatever the umask, as the file beside it has them; a
    // process of the super-user makes it its owner's too, so that the owner's
    // next process can still write it.
    bool given = fchmod(fd, mode) == 0;
    if (given && modelled && geteuid() == 0 && (model.st_uid != 0 || model.st_gid != 0)) {
        given = fchown(fd, model.st_uid, model.st_gid) == 0;
    }
    if (!given) {
        const int err = errno;
        close(fd);
        unlink(path);
        errno = err;
        return nullptr;
    }
    FILE* stream = stream_of(fd, append);
    if (stream == nullptr) {
        const int err = errno;
        unlink(path);
        errno = err;
    }
    return stream;
}

FILE* os_create_fresh(const char* path, FILE* like, bool append) {
    FILE* stream = os_create_like(path, like, append);
    if (stream != nullptr || errno != EEXIST) return stream;
    // unlink, not remove: a directory at the name stays, and fails the call.
    if (unlink(path) != 0 && errno != ENOENT) return nullptr;
    return os_create_like(path, like, append);
}

FILE* os_open_no_link(const char* path, bool append) {
    if (path == nullptr) {
        errno = ENOENT;
        return nullptr;
    }
    int fd = -1;
    do {
        fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Not a FIFO or a device (O_NONBLOCK kept the open of a FIFO from
    // waiting for a writer); then blocking again, as a file is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    return stream_of(fd, append);
}

int os_path_is_link(const char* path) {
    struct stat st;
    if (path == nullptr || lstat(path, &st) != 0) return 0;
    return S_ISLNK(st.st_mode) ? 1 : 0;
}

namespace {

// Whether the user may write the file as its permission bits have it: its
// owner and the super-user always may (the owner can give itself the right),
// a member of its group when the group may, anyone when all others may.
bool user_may_write(uid_t user, const struct stat& file) {
    if (user == 0 || user == file.st_uid || (file.st_mode & S_IWOTH) != 0) return true;
    if ((file.st_mode & S_IWGRP) == 0) return false;
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> scratch(16384);
    if (getpwuid_r(user, &entry, scratch.data(), scratch.size(), &found) != 0 || found == nullptr) return false;
    if (entry.pw_gid == file.st_gid) return true;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        if (count <= static_cast<int>(groups.size()) || count > 65536) return false;
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    return std::find(groups.begin(), groups.end(), file.st_gid) != groups.end();
}

}  // namespace

int os_stream_writers_within(FILE* stream, FILE* like) {
    struct stat file {};
    struct stat model {};
    if (stream == nullptr || like == nullptr || fstat(fileno(stream), &file) != 0 ||
        fstat(fileno(like), &model) != 0) {
        return 0;
    }
    // Its owner: the user of this process (who opened `like` for writing),
    // or one whom like's permissions let write it.
    if (file.st_uid != geteuid() && !user_may_write(file.st_uid, model)) return 0;
    // Everyone else it lets write: only those `like` lets write too.
    const bool model_others = (model.st_mode & S_IWOTH) != 0;
    if ((file.st_mode & S_IWOTH) != 0 && !model_others) return 0;
    if ((file.st_mode & S_IWGRP) != 0 && !model_others &&
        !(file.st_gid == model.st_gid && (model.st_mode & S_IWGRP) != 0)) {
        return 0;
    }
    return 1;
}

int os_link_new(const char* from, const char* to) {
    if (link(from, to) == 0) return 0;
    return errno == EEXIST ? 1 : -1;
}
