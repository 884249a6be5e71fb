// Plain files on disk; see regfile.h.
#include "platform/regfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Closes the descriptor keeping the errno of the failure that closes it; -1.
int close_failed(int fd, int err) {
    ::close(fd);
    errno = err;
    return -1;
}

}  // namespace

int regfile_open(const char* path, int flags, long long* length) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    // Without O_NONBLOCK an open of a FIFO waits for its other end; the file
    // is looked at before it is truncated or read.
    int fd = -1;
    do {
        fd = ::open(path, (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return close_failed(fd, errno);
    if (!S_ISREG(st.st_mode)) return close_failed(fd, EINVAL);
    if (::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) return close_failed(fd, errno);
    const bool truncate = (flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY;
    if (truncate && ::ftruncate(fd, 0) != 0) return close_failed(fd, errno);
    if (length != nullptr) *length = truncate ? 0 : static_cast<long long>(st.st_size);
    return fd;
}

bool regfile_read(const char* path, std::vector<uint8_t>* out) {
    out->clear();
    long long length = 0;
    const int fd = regfile_open(path, O_RDONLY, &length);
    if (fd < 0) return false;
    // The length at the open bounds what is read; a file that shrank since
    // gives what it still holds.
    out->resize(static_cast<size_t>(length));
    size_t got = 0;
    while (got < out->size()) {
        const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out->clear();
            close_failed(fd, errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out->resize(got);
    ::close(fd);
    return true;
}
