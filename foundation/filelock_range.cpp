// Open-file-description locks on a byte range of an open stream: the one
// system request behind the lock layer's byte-range method, kept free of the
// rest of the runtime so that the built-in engine's driver library can compile
// it as it is.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/filelock.h"

namespace {

struct flock range_of(long start, long length, short type) {
    struct flock request;
    std::memset(&request, 0, sizeof request);
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = start;
    request.l_len = length;
    request.l_pid = 0;  // required for OFD locks
    return request;
}

int stream_range_request(FILE* stream, long start, long length, short type) {
    struct flock request = range_of(start, length, type);
    return fcntl(fileno(stream), F_OFD_SETLK, &request);
}

void pause_ms(int milliseconds) {
    struct timespec delay;
    delay.tv_sec = milliseconds / 1000;
    delay.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

long now_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool fl_is_conflict(int err) { return err == EAGAIN || err == EACCES || err == EINTR; }

int fl_range_try(FILE* stream, long start, long length, int level) {
    const short type = level == FLO_WRITE ? F_WRLCK : level == FLO_READ ? F_RDLCK : F_UNLCK;
    if (stream_range_request(stream, start, length, type) == 0) return 0;
    return fl_is_conflict(errno) ? 1 : -1;
}

int fl_range_test(FILE* stream, long start, long length, int level) {
    struct flock request = range_of(start, length, level == FLO_WRITE ? F_WRLCK : F_RDLCK);
    if (fcntl(fileno(stream), F_OFD_GETLK, &request) != 0) return -1;
    return request.l_type == F_UNLCK ? 0 : 1;
}

int fl_range_wait(FILE* stream, long start, long length, int level, int wait_ms, int longest_pause_ms) {
    // Short pauses first, so that a lock let go between two transactions of
    // another process is taken soon; longer ones later.
    const long deadline = now_ms() + (wait_ms > 0 ? wait_ms : 0);
    int pause = 1;
    for (;;) {
        const int result = fl_range_try(stream, start, length, level);
        if (result != 1) return result;
        const long left = deadline - now_ms();
        if (left <= 0) return 1;
        pause_ms(static_cast<int>(pause < left ? pause : left));
        if (pause < longest_pause_ms) pause *= 2;
    }
}

int fl_range_lock(FILE* stream, long start, long length, int level, int wait_ms) {
    return fl_range_wait(stream, start, length, level, wait_ms, 32);
}

void fl_pause(int milliseconds) { pause_ms(milliseconds); }
