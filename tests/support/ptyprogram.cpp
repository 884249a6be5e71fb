// A program in a pseudo-terminal; see ptyprogram.h.
#include "support/ptyprogram.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <gtest/gtest.h>

namespace ost_test {

namespace {
// Guards against a program that hangs; never a measure of speed.
constexpr auto kPatience = std::chrono::seconds(30);
}  // namespace

// Opens the terminal and the error pipe, then forks. The child turns the slave into its terminal
// and becomes the program; the parent keeps both ends of the terminal and the pipe's read end.
PtyProgram::PtyProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::string& cwd, Input input, int lines, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(lines);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    // Read before the fork, so that the program cannot have changed the settings yet;
    // terminal_restored compares against them.
    tcgetattr(slave_, &before_);
    int err[2];
    if (pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // A process can take a controlling terminal only as leader of a session that has none.
        // Without these two calls Ctrl-C typed into the master would not reach the program as a
        // signal.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        if (input == Input::kDevNull) {
            const int null_fd = open("/dev/null", O_RDONLY);
            if (null_fd < 0) _exit(127);
            dup2(null_fd, 0);
        } else {
            dup2(slave_, 0);
        }
        dup2(slave_, 1);
        dup2(err[1], 2);
        close(master_);
        close(err[0]);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // execve searches no PATH, and the directory has changed already: a relative args[0] is
        // resolved against cwd.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(err[1]);
    err_ = err[0];
    // pump reads until nothing is left; on a blocking descriptor its last read would hang.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    fcntl(err_, F_SETFL, O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
    // Once the process has been waited for, its number may belong to another one, so it must not
    // be signalled.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, err_})
        if (fd >= 0) close(fd);
}

bool PtyProgram::wait_for(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        if (output_.find(text, mark_) != std::string::npos) return true;
        if (!pump(100)) return output_.find(text, mark_) != std::string::npos;
    }
    return false;
}

void PtyProgram::mark() { mark_ = output_.size(); }

void PtyProgram::type(const std::string& bytes) {
    // Marking comes before the write, so that the echo and the program's reply count as new
    // output.
    mark();
    if (write(master_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "write to the terminal";
}

int PtyProgram::wait_exit() {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        // Draining while waiting keeps the program from blocking on a full terminal or pipe buffer
        // and so never ending.
        pump(50);
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            // Picks up what the program wrote between the last pump and its end.
            pump(0);
            // Exit status 3 gives 3; an end by SIGTERM, signal 15, gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    return -1;
}

void PtyProgram::signal(int number) {
    if (pid_ > 0 && !exited_) ::kill(pid_, number);
}

void PtyProgram::resize(int lines, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(lines);
    size.ws_col = static_cast<unsigned short>(columns);
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "resize the terminal";
}

bool PtyProgram::terminal_restored() const {
    termios now{};
    tcgetattr(slave_, &now);
    // Compares the local, input and output modes only; control characters and speeds are not
    // looked at.
    return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag;
}

// Waits until either descriptor has something or the time is up, then drains both. The result
// depends on the terminal alone, not on the error pipe.
bool PtyProgram::pump(int milliseconds) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {err_, POLLIN, 0}};
    poll(fds, 2, milliseconds);
    char buffer[4096];
    bool alive = true;
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN) alive = false;
        break;
    }
    for (;;) {
        const ssize_t n = read(err_, buffer, sizeof buffer);
        if (n <= 0) break;
        errors_.append(buffer, static_cast<size_t>(n));
    }
    return alive;
}

}  // namespace ost_test
