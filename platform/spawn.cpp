// Starting child processes over posix_spawn; see spawn.h.
#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

// Starts child processes through posix_spawn and turns their end into a status through waitpid.
// The shell form goes through the general starter, while the output-capturing form sets up its own
// file actions because it needs a pipe on the child's standard output. The starters return an
// error number directly and leave the caller with a pid to reap by waiting or polling; the
// capturing form reaps its own child.
extern char** environ;

int spawn_start(const char* program, char* const argv[], const SpawnOptions& options, pid_t* child) {
    if (program == nullptr || argv == nullptr || child == nullptr) return EINVAL;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0) return rc;
    rc = posix_spawnattr_init(&attributes);
    if (rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return rc;
    }
    short flags = 0;
    if (options.close_other_files) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (options.quiet) {
        // The rc test keeps the first error, including one from the close action above, from being
        // overwritten by a later success.
        for (int fd = 0; fd <= 2 && rc == 0; ++fd)
            rc = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        flags |= POSIX_SPAWN_SETSID;
    }
    if (options.default_interrupts && rc == 0) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGQUIT);
        sigset_t none;
        sigemptyset(&none);
        // Ignored signals stay ignored across an exec and the signal mask is inherited, so both
        // need resetting. The attributes take effect only with the matching flags set below.
        rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
        if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes, &none);
        flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    }
    if (rc == 0 && flags != 0) rc = posix_spawnattr_setflags(&attributes, flags);
    if (rc == 0) {
        rc = options.search_path ? ::posix_spawnp(child, program, &actions, &attributes, argv, environ)
                                 : ::posix_spawn(child, program, &actions, &attributes, argv, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc;
}

int spawn_shell(const char* command, const SpawnOptions& options, pid_t* child) {
    if (command == nullptr) return EINVAL;
    char shell[] = "sh";
    char option[] = "-c";
    // argv takes non-const pointers, hence the writable copies; they need to live only until
    // spawn_start returns.
    std::string text(command);
    char* argv[] = {shell, option, text.data(), nullptr};
    SpawnOptions direct = options;
    direct.search_path = false;
    return spawn_start("/bin/sh", argv, direct, child);
}

int spawn_wait(pid_t child, int* wait_status) {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    // A child that was already reaped also ends here, since waitpid then fails with ECHILD.
    if (r != child) return -1;
    if (wait_status != nullptr) *wait_status = status;
    return 0;
}

int spawn_poll(pid_t child, int* wait_status) {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r < 0) return -1;
    // With WNOHANG, zero means that the child exists but has not ended. A result of 1 reaps it, so
    // the pid must not be waited for again.
    if (r == 0) return 0;
    if (wait_status != nullptr) *wait_status = status;
    return 1;
}

int spawn_exit_code(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

int spawn_output(char* const argv[], size_t max_bytes, int timeout_ms, std::string* output) {
    if (argv == nullptr || argv[0] == nullptr || output == nullptr) return -1;
    output->clear();
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return -1;
    }
    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy on descriptor 1 lacks the close-on-exec flag, so it survives the exec while both
    // original pipe ends close.
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (rc == 0) rc = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
    // The parent's write end is closed next; while it stayed open, read would never report end of
    // file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (rc != 0) {
        ::close(pipe_fds[0]);
        return -1;
    }
    // Read until the child closes its output or the time is up; what comes
    // beyond max_bytes is read and dropped, so that the child never blocks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool timed_out = false;
    for (;;) {
        // Recomputed each round, so interruptions and small reads do not extend the deadline. Less
        // than a millisecond left truncates to 0 and counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timed_out = ready == 0;
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // With max_bytes 1000 and 900 held, a read of 512 keeps 100 and drops 412.
        const size_t room = max_bytes > output->size() ? max_bytes - output->size() : 0;
        output->append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    ::close(pipe_fds[0]);
    // The kill comes before the wait: the unreaped pid cannot have been reused, and the wait need
    // not last for the child's normal end. Output read so far stays in *output.
    if (timed_out) ::kill(child, SIGKILL);
    int status = 0;
    if (spawn_wait(child, &status) != 0 || timed_out) return -1;
    return spawn_exit_code(status);
}
