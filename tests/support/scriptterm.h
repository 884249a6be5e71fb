// A scripted terminal for interaction tests: a terminal-I/O hook with a virtual
// screen of characters and attributes, a script of input with arrival times and
// a fake clock.
//
//   ScriptTerminal term(24, 80);
//   term.install();                    // the hook in os_hooks.device, its clock for the input timers
//   term.type("\x1b[A");               // input that is there now
//   term.type_at(1500, "x");           // input that arrives at 1.5 s on the fake clock
//   int key = sm_getkey();             // UARR, with a key file that says so
//   term.line(3);                      // what display line 3 shows
//
// Time moves only when the program waits: a wait for input (terminal-I/O
// operation 5) moves the clock to the arrival of the next input, or by the
// whole wait when nothing arrives within it; a read that must wait (operations
// 4 and 8) moves it to the next input's arrival; a sleep (operation 11) by its
// time. A read with no input left in the script answers kEndOfScript, so a test
// that reads more keys than it typed sees a stray key instead of hanging. A
// wait that drops stray keys (a message waiting for its acknowledgement rings
// the bell and reads again) would still read for ever: after kStrayReadLimit
// reads in a row past the end of the script the terminal says so on the error
// output and aborts the test program, as a terminal at its end of input ends
// the runtime.
//
// Only one scripted terminal is installed at a time. No test framework is used
// here.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tty_protocol.h"

namespace ost_test {

class ScriptTerminal {
public:
    // The code a read answers once the script has no input left.
    static constexpr int kEndOfScript = 0x7FF0;
    // Reads in a row past the end of the script that end the program.
    static constexpr int kStrayReadLimit = 10000;

    explicit ScriptTerminal(int lines = 24, int columns = 80);
    ~ScriptTerminal();
    ScriptTerminal(const ScriptTerminal&) = delete;
    ScriptTerminal& operator=(const ScriptTerminal&) = delete;

    // Becomes the terminal-I/O hook and the input timers' clock; uninstall (or
    // the destructor) puts the previous ones back.
    void install();
    void uninstall();
    // The terminal installed now, or null.
    static ScriptTerminal* active();

    // The hook itself, for callers that drive it directly.
    int hook(int operation, int value, void* data);

    // ---- Clock -------------------------------------------------------------------
    uint32_t now() const { return now_; }
    void advance(uint32_t milliseconds) { now_ += milliseconds; }

    // ---- Input script ------------------------------------------------------------
    // Bytes that are there now, or that arrive at a clock time (milliseconds).
    void type(std::string_view bytes) { type_at(now_, bytes); }
    void type_at(uint32_t at, std::string_view bytes);
    // A code that the terminal answers as it stands (a key code above 255).
    void key(int code) { key_at(now_, code); }
    void key_at(uint32_t at, int code);
    // Input not read yet.
    size_t pending_input() const { return input_.size(); }
    // Drops the input not read yet (what an earlier case typed and left).
    void clear_input() { input_.clear(); }

    // ---- Virtual screen ----------------------------------------------------------
    int lines() const { return lines_; }
    int columns() const { return columns_; }
    char char_at(int row, int column) const;
    uint32_t attribute_at(int row, int column) const;
    std::string line(int row) const;
    // Every line, each ended by "\n".
    std::string screen() const;
    TioPosition cursor() const { return cursor_; }
    // The attribute of the last attribute operation.
    uint32_t attribute() const { return attribute_; }

    // ---- What the program did ----------------------------------------------------
    const std::string& output() const { return output_; }          // bytes of operation 2
    const std::vector<int>& controls() const { return controls_; }  // display-control codes in order
    const std::vector<int>& operations() const { return operations_; }
    const std::vector<std::string>& commands() const { return commands_; }
    int flushes() const { return flushes_; }
    int discards() const { return discards_; }
    bool in_screen_mode() const { return screen_mode_; }
    void clear_record();

    // The result operation 10 answers.
    int command_result = 0;

private:
    struct Input {
        uint32_t at;
        int code;
    };
    struct Cell {
        char ch = ' ';
        uint32_t attribute = 0;
    };

    bool input_due() const { return !input_.empty() && input_.front().at <= now_; }
    int read_input();
    int wait_input(int tenths);
    void put(int row, int column, char ch, uint32_t attribute);
    int control(int code, void* data);
    Cell* cell(int row, int column);
    const Cell* cell(int row, int column) const;

    int lines_;
    int columns_;
    std::vector<Cell> cells_;
    TioPosition cursor_{0, 0};
    uint32_t attribute_ = 0;
    uint32_t now_ = 1000;
    std::deque<Input> input_;
    int stray_reads_ = 0;  // reads in a row answered kEndOfScript
    std::string output_;
    std::vector<int> controls_;
    std::vector<int> operations_;
    std::vector<std::string> commands_;
    int flushes_ = 0;
    int discards_ = 0;
    bool screen_mode_ = false;
    bool installed_ = false;
    int (*previous_hook_)(int, int, void*) = nullptr;
    uint32_t (*previous_clock_)() = nullptr;
};

// Points the runtime at the build's own files for a test that starts the
// screen manager: SMBASE the build's base directory (OST_BASE_DIR, else the
// current directory) and TERM xterm, so that the runtime's message, video
// and key files are read, and none of SMMSGS, SMVIDEO and SMKEY.
void use_build_runtime_files();

}  // namespace ost_test
