// Files the chart library writes; see stifile.h.
#include "platform/chart/stifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// The permissions a new file of the process gets: 0666 less the umask.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

int sti_file_aside(const std::string& target, std::string* temporary) {
    temporary->clear();
    if (target.empty()) return -1;
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);   // with its terminator
    // mkostemp creates the file with O_EXCL: a link at the name fails the
    // creation and another name is tried, never followed.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const mode_t mode = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 0777) : new_file_mode();
    if (::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlink(name.data());
        return -1;
    }
    *temporary = name.data();
    return fd;
}

std::FILE* sti_file_aside_stream(const std::string& target, std::string* temporary) {
    const int fd = sti_file_aside(target, temporary);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
        ::unlink(temporary->c_str());
        temporary->clear();
    }
    return stream;
}

bool sti_file_place(const std::string& temporary, const std::string& target, bool ok) {
    if (temporary.empty()) return false;
    if (ok && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool sti_file_write_whole(const std::string& target, const std::string& bytes) {
    std::string temporary;
    const int fd = sti_file_aside(target, &temporary);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    return sti_file_place(temporary, target, ok);
}
