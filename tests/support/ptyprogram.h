// A program run on the slave side of a pseudo-terminal (25 lines by 80
// columns unless a size is given), its standard error in a pipe, for tests of the runtime program as a
// user meets it. The test keeps the slave open, so that the terminal's
// settings can be compared after the program ended with those it had before.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace ost_test {

class PtyProgram {
public:
    // Where the program's standard input comes from.
    enum class Input { kTerminal, kDevNull };

    // Starts args[0] with args as its arguments, env as its whole environment
    // and cwd as its directory.
    PtyProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd,
               Input input = Input::kTerminal, int lines = 25, int columns = 80);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Reads the output until it holds the text (since the last mark); false
    // when the program ends or the patience runs out first.
    bool wait_for(const std::string& text);
    // Later waits look only at output written from now on.
    void mark();
    // Types bytes into the terminal (and marks).
    void type(const std::string& bytes);
    // Waits for the program's end: its exit status (128 + the signal when a
    // signal ended it), -1 when it did not end in time.
    int wait_exit();
    // Sends the program a signal.
    void signal(int number);
    // Gives the terminal a new size, as a user who resizes the window does:
    // the program gets SIGWINCH.
    void resize(int lines, int columns);
    // The terminal's settings are those it had before the program ran.
    bool terminal_restored() const;
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }
    // Collects the output that arrives within the time; false when the
    // program's side has gone.
    bool read_some(int milliseconds) { return pump(milliseconds); }

private:
    // Collects what is there; false when the program's side has gone.
    bool pump(int milliseconds);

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

}  // namespace ost_test
