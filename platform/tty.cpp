// The terminal-I/O hook over a POSIX terminal; see tty.h.
#include "platform/tty.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/codepage.h"
#include "platform/mouse_protocol.h"
#include "platform/spawn.h"
#include "platform/tty_protocol.h"

extern char** environ;

namespace {

// The video file's entries are numbered 0..81; a control code names one.
constexpr int kControlCodes = 82;
// Output kept beyond this many bytes is written at once.
constexpr size_t kOutputLimit = 64 * 1024;
constexpr size_t kInputBuffer = 256;
constexpr size_t kLeaveMax = 512;

// The signals that end the process and after which the terminal must be usable.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
constexpr int kEndingCount = static_cast<int>(sizeof kEndingSignals / sizeof kEndingSignals[0]);

struct Tty {
    int in_fd = STDIN_FILENO;
    int out_fd = STDOUT_FILENO;
    std::string output;
    uint8_t input[kInputBuffer];
    size_t input_next = 0;
    size_t input_end = 0;
    TtyStringFormat format = nullptr;
    bool utf8 = false;     // the terminal's character set is UTF-8
    int utf8_forced = -1;  // tty_utf8_set: -1 the locale decides
};
Tty g_tty;

// What the signal handlers and the exit handler need, kept in plain globals.
volatile sig_atomic_t g_raw = 0;      // the terminal is in raw mode
volatile sig_atomic_t g_started = 0;  // the start string went out, the leave string not yet
volatile sig_atomic_t g_resized = 0;
termios g_saved{};                    // the settings to restore
int g_term_fd = -1;                   // the descriptor whose settings were changed
int g_leave_fd = -1;                  // where the leave string goes
char g_leave[kLeaveMax];              // cursor-on and leave strings
size_t g_leave_length = 0;

// Mouse reporting: on while the mouse driver runs, switched off again on every
// path that gives the terminal back.
volatile sig_atomic_t g_mouse_on = 0;
int g_mouse_fd = -1;
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

struct sigaction g_previous[kEndingCount];
bool g_installed[kEndingCount] = {};
struct sigaction g_previous_winch;
bool g_winch_installed = false;
bool g_exit_registered = false;

// ---- Restoring -------------------------------------------------------------------

// Writes with write(2) only, retrying interruptions; gives up on anything else.
// Safe in a signal handler.
void write_raw(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// Gives the terminal back as it was. Safe in a signal handler.
void restore_terminal_now() {
    if (g_mouse_on != 0) {
        g_mouse_on = 0;
        write_raw(g_mouse_fd, kMouseOff, sizeof kMouseOff - 1);
    }
    if (g_started != 0) {
        g_started = 0;
        write_raw(g_leave_fd, g_leave, g_leave_length);
    }
    if (g_raw != 0) {
        g_raw = 0;
        ::tcsetattr(g_term_fd, TCSANOW, &g_saved);
    }
}

void (*volatile g_ending_cleanup)() = nullptr;

void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    restore_terminal_now();
    if (g_ending_cleanup != nullptr) g_ending_cleanup();
    for (int i = 0; i < kEndingCount; ++i) {
        if (kEndingSignals[i] == signal_number && g_installed[i]) {
            ::sigaction(signal_number, &g_previous[i], nullptr);
            g_installed[i] = false;
        }
    }
    // Blocked while this handler runs; it takes its previous course on return.
    ::raise(signal_number);
    errno = saved_errno;
}

void on_window_change(int) { g_resized = 1; }

int write_output(const char* data, size_t length);

void restore_at_exit() {
    if (g_raw == 0 && g_started == 0 && g_mouse_on == 0) return;
    if (!g_tty.output.empty()) {
        write_output(g_tty.output.data(), g_tty.output.size());
        g_tty.output.clear();
    }
    restore_terminal_now();
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kEndingCount; ++i) {
        if (g_installed[i]) continue;
        struct sigaction previous {};
        if (::sigaction(kEndingSignals[i], nullptr, &previous) != 0) continue;
        if (previous.sa_handler == SIG_IGN) continue;  // left ignored, as the process was started
        g_previous[i] = previous;
        if (::sigaction(kEndingSignals[i], &action, nullptr) == 0) g_installed[i] = true;
    }
    if (!g_winch_installed) {
        struct sigaction winch {};
        winch.sa_handler = on_window_change;
        sigemptyset(&winch.sa_mask);
        if (::sigaction(SIGWINCH, &winch, &g_previous_winch) == 0) g_winch_installed = true;
    }
}

void remove_signal_handlers() {
    for (int i = 0; i < kEndingCount; ++i) {
        if (!g_installed[i]) continue;
        ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    if (g_winch_installed) {
        ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
        g_winch_installed = false;
    }
}

// ---- Output ----------------------------------------------------------------------

// Writes everything, waiting while a non-blocking descriptor is full. 0 or -1.
int write_output(const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(g_tty.out_fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{g_tty.out_fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return -1;
            continue;
        }
        return -1;
    }
    return 0;
}

int flush_output() {
    if (g_tty.output.empty()) return 0;
    int rc = write_output(g_tty.output.data(), g_tty.output.size());
    g_tty.output.clear();
    return rc;
}

void put_bytes(const std::string& bytes) {
    g_tty.output += bytes;
    if (g_tty.output.size() > kOutputLimit) flush_output();
}

void put_byte(uint8_t c) {
    g_tty.output.push_back(static_cast<char>(c));
    if (g_tty.output.size() > kOutputLimit) flush_output();
}

std::string terminal_string(int number, int p1 = 0, int p2 = 0) {
    if (g_tty.format == nullptr) return {};
    return g_tty.format(number, p1, p2);
}

void cursor_move(int row, int column) { put_bytes(terminal_string(TIO_C_CURSOR_MOVE, row + 1, column + 1)); }

// Sends one character of the runtime's code page as the terminal shows it: in
// a UTF-8 terminal its UTF-8 sequence; elsewhere the byte itself, except the
// bytes 0x80 to 0x9F, which such a terminal takes for control codes. A
// character the terminal cannot show is sent as '?'.
void put_character(uint8_t c) {
    if (c < 0x80) {
        put_byte(c);
        return;
    }
    if (!g_tty.utf8) {
        put_byte(c >= 0xA0 ? c : '?');
        return;
    }
    std::string bytes;
    utf8_append(bytes, cp1252_undefined(c) ? '?' : cp1252_to_unicode(c));
    put_bytes(bytes);
}

void bell() {
    std::string ring = terminal_string(TIO_C_BELL);
    put_bytes(ring.empty() ? std::string("\a") : ring);
}

// ---- Input -----------------------------------------------------------------------

int64_t now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The terminal is gone: hang up as a controlling terminal would.
[[noreturn]] void terminal_gone() {
    ::raise(SIGHUP);
    std::exit(1);
}

// Waits up to tenths (-1 without limit) for input. 1 ready, 0 not.
int input_wait(int tenths) {
    if (g_tty.input_next < g_tty.input_end) return 1;
    flush_output();
    const int64_t limit = tenths < 0 ? -1 : static_cast<int64_t>(tenths) * 100;
    const int64_t deadline = now_ms() + (limit < 0 ? 0 : limit);
    for (;;) {
        int timeout = -1;
        if (limit >= 0) {
            int64_t left = deadline - now_ms();
            timeout = left < 0 ? 0 : static_cast<int>(left);
        }
        pollfd p{g_tty.in_fd, POLLIN, 0};
        int r = ::poll(&p, 1, timeout);
        // A descriptor that is no longer open is a terminal that is gone:
        // waiting on it again would answer at once, for ever.
        if (r > 0 && (p.revents & POLLNVAL) != 0) terminal_gone();
        if (r > 0) return 1;
        if (r == 0) return 0;
        if (errno != EINTR) terminal_gone();
    }
}

// The next input byte, waiting until there is one; -1 when interrupted.
int input_read_byte() {
    if (g_tty.input_next < g_tty.input_end) return g_tty.input[g_tty.input_next++];
    flush_output();
    for (;;) {
        pollfd p{g_tty.in_fd, POLLIN, 0};
        int r = ::poll(&p, 1, -1);
        if (r < 0 && errno == EINTR) return -1;
        if (r < 0 || (p.revents & POLLNVAL) != 0) terminal_gone();
        ssize_t n = ::read(g_tty.in_fd, g_tty.input, sizeof g_tty.input);
        if (n > 0) {
            g_tty.input_next = 0;
            g_tty.input_end = static_cast<size_t>(n);
            return g_tty.input[g_tty.input_next++];
        }
        if (n < 0 && errno == EINTR) return -1;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n == 0 || errno == EIO) terminal_gone();
        return -1;
    }
}

// The next input character in the runtime's code page, waiting until there is
// one; -1 when interrupted. In a UTF-8 terminal a typed sequence becomes the
// one code-page byte it stands for; a character the code page lacks, and bytes
// that are no UTF-8, ring the bell and are dropped.
int input_read() {
    for (;;) {
        const int first = input_read_byte();
        if (first < 0x80 || !g_tty.utf8) return first;
        std::string sequence(1, static_cast<char>(first));
        for (;;) {
            uint32_t code_point = 0;
            const int length = utf8_decode(sequence, &code_point);
            if (length > 0) {
                // The C1 controls stand for the code page's undefined bytes,
                // which are no text.
                const int byte = cp1252_from_unicode(code_point);
                if (byte >= 0 && !cp1252_undefined(static_cast<unsigned char>(byte))) return byte;
                bell();
                break;
            }
            if (length < 0) {
                // A byte that does not continue the sequence is read again.
                if (sequence.size() > 1 && g_tty.input_next > 0) --g_tty.input_next;
                bell();
                break;
            }
            if (input_wait(1) == 0) {
                bell();
                break;
            }
            const int next = input_read_byte();
            if (next < 0) return next;
            sequence += static_cast<char>(next);
        }
    }
}

void input_discard() {
    g_tty.input_next = g_tty.input_end = 0;
    ::tcflush(g_tty.in_fd, TCIFLUSH);
}

// ---- Screen mode -----------------------------------------------------------------

int enter_screen_mode() {
    if (g_raw != 0) return 0;
    termios saved{};
    if (::tcgetattr(g_tty.in_fd, &saved) != 0) return -1;
    g_saved = saved;
    g_term_fd = g_tty.in_fd;
    g_leave_fd = g_tty.out_fd;
    termios raw = saved;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_tty.utf8 = g_tty.utf8_forced >= 0 ? g_tty.utf8_forced != 0 : locale_is_utf8();
    g_raw = 1;  // from here a signal restores the saved settings
    install_signal_handlers();
    if (!g_exit_registered) g_exit_registered = std::atexit(restore_at_exit) == 0;
    if (::tcsetattr(g_tty.in_fd, TCSADRAIN, &raw) != 0) {
        g_raw = 0;
        remove_signal_handlers();
        return -1;
    }
    return 0;
}

int leave_screen_mode() {
    flush_output();
    if (g_raw == 0) return 0;
    g_raw = 0;
    int rc = ::tcsetattr(g_term_fd, TCSADRAIN, &g_saved) == 0 ? 0 : -1;
    remove_signal_handlers();
    return rc;
}

// Keeps the strings that give the terminal back, for the signal and exit paths.
void prepare_leave_string() {
    std::string leave = terminal_string(TIO_C_CURSOR_ON) + terminal_string(TIO_C_LEAVE);
    size_t n = leave.size() < kLeaveMax ? leave.size() : kLeaveMax;
    g_started = 0;
    std::memcpy(g_leave, leave.data(), n);
    g_leave_length = n;
}

// ---- Commands and waiting ----------------------------------------------------------

// Runs a command line through the shell, as system(3) does: the terminal is
// as it was outside screen mode while the command runs, and SIGINT and SIGQUIT
// reach the command only. The command's exit status, or -1 when it could not
// be run or did not exit normally.
int run_command(const char* command) {
    if (command == nullptr) return -1;
    flush_output();
    const bool was_raw = g_raw != 0;
    termios raw{};
    if (was_raw) {
        ::tcgetattr(g_term_fd, &raw);
        ::tcsetattr(g_term_fd, TCSADRAIN, &g_saved);
        g_raw = 0;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_int {}, old_quit {};
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    SpawnOptions options;
    options.default_interrupts = true;
    pid_t child = 0;
    int result = -1;
    int status = 0;
    if (spawn_shell(command, options, &child) == 0 && spawn_wait(child, &status) == 0 && WIFEXITED(status))
        result = WEXITSTATUS(status);

    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    if (was_raw) {
        g_raw = 1;
        ::tcsetattr(g_term_fd, TCSADRAIN, &raw);
    }
    return result;
}

// Waits the milliseconds rounded to the nearest tenth of a second, at least one
// tenth for a time that is not 0.
void sleep_ms(const int* milliseconds) {
    int ms = milliseconds != nullptr ? *milliseconds : 0;
    if (ms <= 0) return;
    int tenths = (ms + 50) / 100;
    if (tenths == 0) tenths = 1;
    flush_output();
    timespec wait{tenths / 10, static_cast<long>(tenths % 10) * 100000000L};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// ---- Display control ---------------------------------------------------------------

int put_attribute(const TioAttribute* a) {
    if (a == nullptr) return -1;
    put_bytes(terminal_string(TIO_C_ATTRIBUTE));  // the first string: normal
    for (const char* s : a->strings)
        if (s != nullptr) put_bytes(s);
    return 0;
}

int clear_run(const TioRun* run) {
    if (run == nullptr || run->width < 0) return -1;
    cursor_move(run->row, run->column);
    if (run->attribute_put != nullptr) run->attribute_put(run->attribute);
    std::string erase = terminal_string(TIO_C_CLEAR_RUN, run->width);
    if (!erase.empty())
        put_bytes(erase);
    else
        put_bytes(std::string(static_cast<size_t>(run->width), ' '));
    return 0;
}

int put_span(const TioSpan* span) {
    if (span == nullptr || span->count < 0 || (span->count > 0 && span->chars == nullptr)) return -1;
    cursor_move(span->line, span->column);
    const bool with_attributes = span->attributes != nullptr && span->attribute_put != nullptr;
    uint32_t current = 0;
    for (int i = 0; i < span->count; ++i) {
        if (with_attributes && (i == 0 || span->attributes[i] != current)) {
            current = span->attributes[i];
            span->attribute_put(current);
        }
        uint8_t c = span->chars[i];
        put_character(span->glyphs != nullptr ? span->glyphs[c] : c);
    }
    return 0;
}

int control(int code, void* data) {
    switch (code) {
        case TIO_C_CURSOR_MOVE: {
            auto* p = static_cast<const TioPosition*>(data);
            if (p == nullptr) return -1;
            cursor_move(p->row, p->column);
            return 0;
        }
        case TIO_C_CLEAR_LINE: {
            auto* p = static_cast<const TioPosition*>(data);
            if (p != nullptr) cursor_move(p->row, p->column);
            put_bytes(terminal_string(TIO_C_CLEAR_LINE));
            return 0;
        }
        case TIO_C_ATTRIBUTE:
            return put_attribute(static_cast<const TioAttribute*>(data));
        case TIO_C_CLEAR_RUN:
            return clear_run(static_cast<const TioRun*>(data));
        case TIO_C_SPAN:
            return put_span(static_cast<const TioSpan*>(data));
        default:
            break;
    }
    if (code < 0 || code >= kControlCodes) return -1;
    if (code == TIO_C_START) prepare_leave_string();
    put_bytes(terminal_string(code));
    if (code == TIO_C_START) g_started = 1;
    if (code == TIO_C_LEAVE) g_started = 0;
    return 0;
}

// ---- Mouse ----------------------------------------------------------------------

// Bits of an SGR report's button number.
constexpr int kSgrButtonMask = 0x3;
constexpr int kSgrShift = 0x4;
constexpr int kSgrMeta = 0x8;
constexpr int kSgrControl = 0x10;
constexpr int kSgrWheel = 0x40;
constexpr int kSgrReportMax = 24;

struct TtyMouse {
    uint8_t down[3] = {};
};
TtyMouse g_mouse;

void mouse_reporting(bool on) {
    if (on == (g_mouse_on != 0)) return;
    g_mouse_fd = g_tty.out_fd;
    if (on) {
        put_bytes(kMouseOn);
        flush_output();
        g_mouse_on = 1;
    } else {
        g_mouse_on = 0;
        put_bytes(kMouseOff);
        flush_output();
    }
}

// The rest of an SGR report after its announcing "ESC [ <": "b;x;y" and M
// (press or motion) or m (release). False when the bytes do not form one;
// the bytes read are dropped then.
bool sgr_report_read(int* button, int* column, int* line, bool* release) {
    int values[3] = {0, 0, 0};
    int index = 0;
    bool digits = false;
    for (int n = 0; n < kSgrReportMax; ++n) {
        if (input_wait(1) == 0) return false;
        const int c = input_read();
        if (c >= '0' && c <= '9') {
            if (values[index] > 10000) return false;
            values[index] = values[index] * 10 + (c - '0');
            digits = true;
        } else if (c == ';' && digits && index < 2) {
            ++index;
            digits = false;
        } else if ((c == 'M' || c == 'm') && digits && index == 2) {
            *button = values[0];
            *column = values[1];
            *line = values[2];
            *release = c == 'm';
            return true;
        } else {
            return false;
        }
    }
    return false;
}

int mouse_state(MouseDriverState* st) {
    if (st == nullptr) return -1;
    const int line_pixels = st->pixel_line > 0 ? st->pixel_line : 1;
    const int column_pixels = st->pixel_column > 0 ? st->pixel_column : 1;
    int button = 0, column = 0, line = 0;
    bool release = false;
    if (!sgr_report_read(&button, &column, &line, &release) || line < 1 || column < 1) return -1;
    if ((button & kSgrWheel) != 0) return -1;  // wheels are not buttons here
    const int which = button & kSgrButtonMask;
    if (which < 3) g_mouse.down[which] = release ? 0 : 1;
    else std::memset(g_mouse.down, 0, sizeof g_mouse.down);  // a release that does not say which
    st->pixel_line = (line - 1) * line_pixels;
    st->pixel_column = (column - 1) * column_pixels;
    std::memcpy(st->button_down, g_mouse.down, sizeof g_mouse.down);
    st->window = nullptr;
    st->element = nullptr;
    st->modifier[0] = (button & kSgrShift) != 0;
    st->modifier[1] = (button & kSgrControl) != 0;
    st->modifier[2] = (button & kSgrMeta) != 0;
    st->time = 0;
    return 0;
}

}  // namespace

int tty_mouse_driver(int operation, void* argument) {
    switch (operation) {
        case MDRV_START:
        case MDRV_RESUME:
            std::memset(g_mouse.down, 0, sizeof g_mouse.down);
            mouse_reporting(true);
            return 0;
        case MDRV_END:
        case MDRV_SUSPEND:
            mouse_reporting(false);
            return 0;
        case MDRV_CAPABILITIES:
            return MDRV_CAP_OWN_POINTER | MDRV_CAP_TERMINAL | MDRV_CAP_NO_WINDOW | MDRV_CAP_NO_ELEMENT;
        case MDRV_SEQUENCE: {
            auto* seq = static_cast<MouseSequence*>(argument);
            if (seq == nullptr) return -1;
            constexpr char kAnnounce[] = "\x1b[<";
            seq->length = static_cast<int>(sizeof kAnnounce - 1);
            std::memcpy(seq->bytes, kAnnounce, sizeof kAnnounce - 1);
            return 0;
        }
        case MDRV_STATE:
            return mouse_state(static_cast<MouseDriverState*>(argument));
        case MDRV_WAIT:
        case MDRV_READ:
            return -1;  // events come through the terminal input
        default:
            return 0;
    }
}

bool tty_mouse_reporting() { return g_mouse_on != 0; }

int tty_hook(int operation, int value, void* data) {
    switch (operation) {
        case TIO_ENTER:
            return enter_screen_mode();
        case TIO_LEAVE:
            return leave_screen_mode();
        case TIO_PUTC:
            put_character(static_cast<uint8_t>(value));
            return 0;
        case TIO_FLUSH:
            return flush_output();
        case TIO_READ_KEY:
        case TIO_READ_INPUT_KEY:
            return input_read();
        case TIO_WAIT:
            // The time-out in tenths is the integer the pointer addresses.
            return input_wait(data != nullptr ? *static_cast<const int*>(data) : 0);
        case TIO_STARTUP:
            return 0;
        case TIO_CONTROL:
            return control(value, data);
        case TIO_DISCARD_INPUT:
            input_discard();
            return 0;
        case TIO_COMMAND:
            return run_command(static_cast<const char*>(data));
        case TIO_SLEEP:
            sleep_ms(static_cast<const int*>(data));
            return 0;
        default:
            return -1;
    }
}

int tty_attach(int in_fd, int out_fd) {
    if (g_raw != 0) return -1;
    g_tty.in_fd = in_fd;
    g_tty.out_fd = out_fd;
    g_tty.output.clear();
    g_tty.input_next = g_tty.input_end = 0;
    return 0;
}

void tty_strings_set(TtyStringFormat format) { g_tty.format = format; }

void tty_ending_cleanup_set(void (*cleanup)()) { g_ending_cleanup = cleanup; }

void tty_utf8_set(int mode) { g_tty.utf8_forced = mode < 0 ? -1 : (mode != 0 ? 1 : 0); }

bool tty_utf8() { return g_tty.utf8; }

int tty_caps_lock_on() {
    char flags = 0;
    if (::ioctl(g_tty.in_fd, KDGKBLED, &flags) != 0) return 0;
    return (flags & K_CAPSLOCK) != 0 ? 1 : 0;
}

int tty_window_size(int* lines, int* columns) {
    winsize size{};
    if (::ioctl(g_tty.out_fd, TIOCGWINSZ, &size) != 0 && ::ioctl(g_tty.in_fd, TIOCGWINSZ, &size) != 0) return -1;
    if (lines != nullptr) *lines = size.ws_row;
    if (columns != nullptr) *columns = size.ws_col;
    return 0;
}

namespace {

// A positive whole number from the environment variable, or 0.
int environment_count(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 32767) return 0;
    return static_cast<int>(value);
}

}  // namespace

int tty_display_size(int* lines, int* columns) {
    int l = 0;
    int c = 0;
    if (tty_window_size(&l, &c) != 0 || l < 1 || c < 1) {
        l = environment_count("LINES");
        c = environment_count("COLUMNS");
        if (l < 1 || c < 1) return -1;
    }
    if (lines != nullptr) *lines = l;
    if (columns != nullptr) *columns = c;
    return 0;
}

bool tty_resize_pending() {
    if (g_resized == 0) return false;
    g_resized = 0;
    return true;
}

bool tty_in_screen_mode() { return g_raw != 0; }

const char* tty_not_a_terminal() {
    if (::isatty(g_tty.in_fd) == 0) return g_tty.in_fd == STDIN_FILENO ? "standard input" : "input";
    if (::isatty(g_tty.out_fd) == 0) return g_tty.out_fd == STDOUT_FILENO ? "standard output" : "output";
    return nullptr;
}
