// ostrun32 itself in a pseudo-terminal: the sample application of examples/
// from its start screen to its end, and the start-up errors that end the
// program, each with the terminal left as the program found it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace {

std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

// Guards against a program that hangs; never a measure of speed.
constexpr auto kPatience = std::chrono::seconds(30);

// ostrun32 on the slave side of a pseudo-terminal of 25 lines by 80 columns,
// its standard error in a pipe. The test keeps the slave open, so that the
// terminal's settings can be read after the program ended.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        tcgetattr(slave_, &before_);
        int err[2];
        if (pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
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
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(err[1]);
        err_ = err[0];
        fcntl(master_, F_SETFL, O_NONBLOCK);
        fcntl(err_, F_SETFL, O_NONBLOCK);
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_, err_})
            if (fd >= 0) close(fd);
    }

    // Reads the output until it holds the text (since the last mark); false
    // when the program ends or the patience runs out first.
    bool wait_for(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (output_.find(text, mark_) != std::string::npos) return true;
            if (!pump(100)) return output_.find(text, mark_) != std::string::npos;
        }
        return false;
    }
    void mark() { mark_ = output_.size(); }
    void type(const std::string& bytes) {
        mark();
        if (write(master_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "write to the terminal";
    }
    // Waits for the program's end: its exit status, -1 when it did not end.
    int wait_exit() {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            pump(50);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                pump(0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    // The terminal's settings are those it had before the program ran.
    bool terminal_restored() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag;
    }
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }

private:
    // Collects what is there; false when the program's side has gone.
    bool pump(int milliseconds) {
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

    int master_ = -1;
    int slave_ = -1;
    int err_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    termios before_{};
    std::string output_;
    std::string errors_;
    size_t mark_ = 0;
};

std::string program_path() { return env_dir("OST_BINARY_DIR") + "/app/ostrun32"; }

std::vector<std::string> base_env(const std::string& base) {
    return {"SMBASE=" + base, "TERM=xterm", "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
}

// Keys as an xterm sends them.
const std::string kTab = "\t";
const std::string kF4 = "\x1bOS";
const std::string kEsc = "\x1b";
const std::string kCloseApplication = "\x18";  // Ctrl-X

}  // namespace

TEST(Ostrun32, RunsTheSampleApplication) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(env_dir("OST_BASE_DIR"));
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());

    // The start screen appears.
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    ASSERT_TRUE(p.wait_for("Item number:"));
    // Typing fills the item field.
    p.type("123");
    EXPECT_TRUE(p.wait_for("123"));
    // A value out of range is refused with the validation message.
    p.type(std::string("\b\b\b") + "0" + kTab);
    EXPECT_TRUE(p.wait_for("out of range")) << p.output();
    p.type(" ");  // acknowledges the message
    // F4 opens the second screen.
    p.type(kF4);
    EXPECT_TRUE(p.wait_for("All stock items")) << p.output();
    // Esc closes the window; the close-application key asks first, and Enter
    // takes the default answer "yes": the program ends.
    p.type(kEsc);
    p.mark();
    p.type(kCloseApplication);
    EXPECT_TRUE(p.wait_for("Exit the application?")) << p.output();
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}

// Esc on the only form closes it, and with it the application.
TEST(Ostrun32, EscOnTheStartScreenEndsTheApplication) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(env_dir("OST_BASE_DIR"));
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    p.type(kEsc);
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}

TEST(Ostrun32, StartUpErrorsEndWithCodeTwo) {
    ost_test::TempDir dir;
    struct Case {
        const char* what;
        const char* variable;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"missing message file", "SMMSGS", "nomsgs.bin", "nomsgs.bin: No such file or directory"},
        {"missing video file", "SMVIDEO", "novideo.bin", "novideo.bin"},
        {"missing key file", "SMKEY", "nokeys.bin", "nokeys.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = base_env(env_dir("OST_BASE_DIR"));
        env.push_back(std::string(c.variable) + "=" + dir.file(c.file));
        Program p({program_path(), "start"}, env, dir.path());
        EXPECT_EQ(p.wait_exit(), 2) << p.output();
        EXPECT_NE(p.errors().find(c.message), std::string::npos) << p.errors();
        EXPECT_TRUE(p.terminal_restored());
    }
}

TEST(Ostrun32, AMissingSystemLibraryIsShownThenTheProgramEnds) {
    // A base directory with everything but the system library.
    ost_test::TempDir base;
    const std::string real = env_dir("OST_BASE_DIR");
    for (const char* entry : {"config", "msgfile.bin"})
        std::filesystem::create_symlink(real + "/" + entry, base.file(entry));
    Program p({program_path(), "start"}, base_env(base.path()), base.path());
    EXPECT_TRUE(p.wait_for("ostrun5.lib")) << p.output() << p.errors();
    p.type(" ");  // acknowledges the message
    EXPECT_EQ(p.wait_exit(), 2) << p.output();
    EXPECT_TRUE(p.terminal_restored());
}

// Without the report writer's system library the program says so and runs on.
TEST(Ostrun32, AMissingReportLibraryIsShownAndTheProgramRunsOn) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir base;
    const std::string real = env_dir("OST_BASE_DIR");
    for (const char* entry : {"config", "msgfile.bin", "menus", "ostrun5.lib"})
        std::filesystem::create_symlink(real + "/" + entry, base.file(entry));
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(base.path());
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());
    ASSERT_TRUE(p.wait_for("(ostrw5.lib)")) << p.output() << p.errors();
    p.type(" ");  // acknowledges the message
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    p.type(kEsc);
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}
