// The terminal-I/O hook over a pseudo-terminal: raw mode and its restoration
// (also when the process is killed), key bytes read through the key sources,
// output of spans, attributes and control strings from the video file, input
// waits and discards, commands, the window size and a terminal that hangs up.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/kvfile.h"
#include "foundation/oshooks.h"
#include "foundation/video.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "platform/tty.h"
#include "platform/tty_protocol.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"

namespace {

// Finds the shipped configuration under OST_BASE_DIR, or under the current directory when that is
// not set.
std::string config_file(const char* name) {
    const char* base = std::getenv("OST_BASE_DIR");
    return std::string(base != nullptr ? base : ".") + "/config/" + name;
}

// Compares the four flag words and the two control characters that govern how a raw read waits,
// field by field; other control characters and the speeds are not looked at.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Tells whether the terminal collects whole lines. The answer is also false when the settings
// cannot be read.
bool canonical(int fd) {
    termios t{};
    return ::tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) != 0;
}

// Reads from fd until `want` bytes have come or nothing more comes within five
// seconds (a bound for a broken test, never reached when the test passes).
std::string read_bytes(int fd, size_t want) {
    std::string got;
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        char buffer[256];
        // Takes no more than is still wanted, so later output stays in the terminal for the next
        // call.
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, want - got.size()));
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// Expects the whole text to go in one write, which holds for the short texts typed here.
void write_bytes(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// What arrives on fd within the time.
std::string read_bytes_for(int fd, int milliseconds) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    // The time starts anew after each piece, so the function returns once the line has been quiet
    // that long. It therefore suits checks that nothing more comes, where read_bytes would stop at
    // its count.
    while (::poll(&p, 1, milliseconds) > 0) {
        char buffer[256];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// Terminal strings for tests that do not load a video file.
std::string marker_strings(int number, int, int) {
    // A number without a case gives an empty string. The texts are plain letters so that the order
    // in which they were sent can be read off the output; the test of process endings counts on
    // their lengths.
    switch (number) {
        case TIO_C_START: return "<start>";
        case TIO_C_LEAVE: return "<leave>";
        case TIO_C_CURSOR_ON: return "<on>";
        default: return "";
    }
}

// Gives each test a pseudo-terminal of its own: the test types and reads on the master side, while
// the hook works on the slave as on a real terminal. The settings are noted before the hook is
// attached, as the measure for their restoration.
class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[128] = {};
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slave_name_ = name;
        ASSERT_EQ(::tcgetattr(slave_, &original_), 0);
        ASSERT_EQ(tty_attach(slave_, slave_), 0);
    }
    void TearDown() override {
        // Screen mode has to end first: tty_attach refuses while it is on, and the settings can be
        // restored only as long as the slave is still open.
        tty_hook(TIO_LEAVE, 0, nullptr);
        tty_utf8_set(-1);
        tty_attach(STDIN_FILENO, STDOUT_FILENO);
        tty_strings_set(nullptr);
        ::close(master_);
        ::close(slave_);
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slave_name_;
    termios original_{};
};

TEST_F(PtyTest, ScreenModeIsRawAndLeavingRestoresTheSettings) {
    // The test means something only if the terminal starts out in line mode.
    ASSERT_TRUE(canonical(slave_));
    ASSERT_EQ(tty_hook(TIO_ENTER, 0, nullptr), 0);
    EXPECT_TRUE(tty_in_screen_mode());
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave_, &raw), 0);
    // With these off, bytes arrive without waiting for Enter, are not echoed, and Ctrl-C or Ctrl-Z
    // raise no signal. Without ICRNL the Enter key stays a carriage return, and without IXON
    // Ctrl-S and Ctrl-Q reach the program.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(tty_attach(STDIN_FILENO, STDOUT_FILENO), -1);  // not while in screen mode

    ASSERT_EQ(tty_hook(TIO_LEAVE, 0, nullptr), 0);
    EXPECT_FALSE(tty_in_screen_mode());
    termios back{};
    ASSERT_EQ(::tcgetattr(slave_, &back), 0);
    // Compares with the settings noted in SetUp, before the hook touched the terminal.
    EXPECT_TRUE(same_settings(back, original_));
}

TEST_F(PtyTest, KeysTypedOnTheMasterComeOutAsKeyCodes) {
    KvFile* file = kv_disk_open(config_file("xterm_keys.bin").c_str(), 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(keyfile_read(file), 0);
    kv_file_close(file, 0);
    OsDeviceHook previous = os_hooks.device;
    // sm_getkey gets its bytes through this hook, so it has to point at the terminal for the test
    // and be put back afterwards, since it is shared by the whole process.
    os_hooks.device = tty_hook;
    ASSERT_EQ(tty_hook(TIO_ENTER, 0, nullptr), 0);

    // All keys arrive in one piece, so the reader has to find where each sequence ends: ESC [ A is
    // taken as the up arrow and must leave ESC O P whole for the next call.
    write_bytes(master_, "a\x1b[A\x1bOP\r\x1b[1;5D\x1a");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(sm_getkey(), UARR);
    EXPECT_EQ(sm_getkey(), PF1);
    EXPECT_EQ(sm_getkey(), XMIT);
    EXPECT_EQ(sm_getkey(), LWRD);
    EXPECT_EQ(sm_getkey(), ZOOM);   // Ctrl-Z: no suspend signal in raw mode

    os_hooks.device = previous;
    key_labels_free();
}

TEST_F(PtyTest, WaitReadAndDiscardInput) {
    // The wait goes by the integer the pointer addresses.
    int none = 0;
    int long_wait = 50;
    ASSERT_EQ(tty_hook(TIO_ENTER, 0, nullptr), 0);
    // With a wait of 0 the hook only looks: 0 means no input, 1 means that some is there.
    EXPECT_EQ(tty_hook(TIO_WAIT, 0, &none), 0);
    write_bytes(master_, "xy");
    EXPECT_EQ(tty_hook(TIO_WAIT, 0, &long_wait), 1);
    EXPECT_EQ(tty_hook(TIO_READ_KEY, 0, nullptr), 'x');
    // Both read operations draw on the same input: the first took the x, so this one gets the y.
    EXPECT_EQ(tty_hook(TIO_READ_INPUT_KEY, 0, nullptr), 'y');

    write_bytes(master_, "zz");
    // Makes sure that input has arrived before it is discarded; the wait after the discard then
    // finds nothing.
    EXPECT_EQ(tty_hook(TIO_WAIT, 0, &long_wait), 1);
    EXPECT_EQ(tty_hook(TIO_DISCARD_INPUT, 0, nullptr), 0);
    EXPECT_EQ(tty_hook(TIO_WAIT, 0, &none), 0);
}

// The screen manager's attribute output, reduced to what these tests use: the
// reverse and underline strings of video entry 18 and the foreground colour of
// entry 19.
std::vector<std::string> entry_strings(int number) {
    // Splits an entry at its zero bytes. Empty strings are kept, because callers pick strings by
    // position, and a missing entry gives an empty list.
    std::vector<std::string> out;
    VideoValue v = video_entry(number);
    std::string current;
    for (size_t i = 0; v.bytes != nullptr && i < v.size; ++i) {
        if (v.bytes[i] == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(v.bytes[i]));
        }
    }
    return out;
}

void test_attribute_put(uint32_t attribute) {
    // The attribute record holds pointers into these lists. They are refilled on each call, so the
    // pointers hold only until the next one.
    static std::vector<std::string> strings;
    static std::vector<std::string> colours;
    strings = entry_strings(VID_ATTR_STRINGS);
    colours = entry_strings(VID_COLOUR_STRINGS);
    TioAttribute a{attribute, {}};
    // Positions count from 0, so at(3) is the fourth string. For 0x24, bit 0x20 picks the
    // underline string and the low three bits, 4, pick the colour string at position 4, which the
    // span test expects to be the one for red.
    if ((attribute & 0x20) != 0) a.strings[1] = strings.at(3).c_str();   // UNDERLN: string 4
    if ((attribute & 0x10) != 0) a.strings[2] = strings.at(1).c_str();   // REVERSE: string 2
    if ((attribute & 0x7) != 0) a.strings[9] = colours.at(attribute & 0x7).c_str();
    tty_hook(TIO_CONTROL, TIO_C_ATTRIBUTE, &a);
}

class PtyVideoTest : public PtyTest {
protected:
    void SetUp() override {
        // The terminal must be attached first; the video file is loaded next, and only then is its
        // formatter set as the source of the terminal strings.
        PtyTest::SetUp();
        KvFile* file = kv_disk_open(config_file("xterm_video.bin").c_str(), 0);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(video_file_read(file), 0);
        kv_file_close(file, 0);
        tty_strings_set(video_format);
    }
};

TEST_F(PtyVideoTest, SpanAppearsWithItsAttributes) {
    const uint8_t chars[] = {'a', 'b', 'c', 'd', 'e'};
    const uint32_t attributes[] = {0x10, 0x10, 0, 0x20, 0x24};  // reverse, reverse, plain, underline, red underline
    TioSpan span{2, 4, 5, chars, attributes, test_attribute_put, nullptr};
    ASSERT_EQ(tty_hook(TIO_CONTROL, TIO_C_SPAN, &span), 0);
    ASSERT_EQ(tty_hook(TIO_FLUSH, 0, nullptr), 0);
    // Cells with equal attributes share one change, so "ab" goes out together. Each change starts
    // with a reset, because turning on the new attributes alone would leave the old ones on, as
    // with the plain c after the reverse b.
    const std::string want = "\x1b[3;5H"
                             "\x1b[0m\x1b[7m" "ab"
                             "\x1b[0m" "c"
                             "\x1b[0m\x1b[4m" "d"
                             "\x1b[0m\x1b[4m\x1b[31m" "e";
    EXPECT_EQ(read_bytes(master_, want.size()), want);
}

TEST_F(PtyVideoTest, SpanSendsGlyphsThroughItsTable) {
    uint8_t glyphs[256];
    // Every byte stands for itself except 0x80, so the x shows that ordinary characters pass
    // through the table unchanged.
    for (int i = 0; i < 256; ++i) glyphs[i] = static_cast<uint8_t>(i);
    glyphs[0x80] = 'l';
    const uint8_t chars[] = {0x80, 'x'};
    TioSpan span{0, 0, 2, chars, nullptr, nullptr, glyphs};
    ASSERT_EQ(tty_hook(TIO_CONTROL, TIO_C_SPAN, &span), 0);
    tty_hook(TIO_FLUSH, 0, nullptr);
    // Six bytes move the cursor and two are the characters. With no attributes and no function to
    // put them, no attribute strings are sent.
    EXPECT_EQ(read_bytes(master_, 8), "\x1b[1;1Hlx");
}

// Text of the runtime's code page goes out in the terminal's character set:
// UTF-8 sequences in a UTF-8 terminal; elsewhere the bytes, but never one of
// 0x80 to 0x9F, which such a terminal takes for control codes.
TEST_F(PtyVideoTest, CodePageTextGoesOutInTheTerminalsCharacterSet) {
    struct OutputCase {
        const char* what;
        int utf8;
        std::string want;
    };
    // In UTF-8, C4 becomes C3 84 and 80 becomes the three bytes of the euro; 81 has no character
    // and turns into a question mark. In the other set C4 and FF pass as they are, and 80, 81 and
    // 9F each turn into a question mark.
    const OutputCase kCases[] = {
        {"UTF-8", 1, "A\xc3\x84\xe2\x82\xac?\xc5\xb8\xc3\xbf"},
        {"another character set", 0, "A\xc4???\xff"},
    };
    const uint8_t chars[] = {'A', 0xC4, 0x80, 0x81, 0x9F, 0xFF};  // A Ä € (undefined) Ÿ ÿ
    for (const OutputCase& c : kCases) {
        SCOPED_TRACE(c.what);
        tty_utf8_set(c.utf8);
        ASSERT_EQ(tty_hook(TIO_ENTER, 0, nullptr), 0);
        EXPECT_EQ(tty_utf8(), c.utf8 == 1);
        TioSpan span{0, 0, 6, chars, nullptr, nullptr, nullptr};
        ASSERT_EQ(tty_hook(TIO_CONTROL, TIO_C_SPAN, &span), 0);
        tty_hook(TIO_FLUSH, 0, nullptr);
        // Each span starts at the top left cell, so its text follows the same cursor string in
        // both cases.
        const std::string want = "\x1b[1;1H" + c.want;
        EXPECT_EQ(read_bytes(master_, want.size()), want);
        tty_hook(TIO_LEAVE, 0, nullptr);
    }
}

// Typed UTF-8 becomes the code page's byte of each character; a character the
// code page lacks and bytes that are no UTF-8 ring the bell and are dropped.
// In another character set the bytes come as they are.
TEST_F(PtyVideoTest, TypedTextBecomesTheCodePagesBytes) {
    // The wanted keys are those that reads return, and the bells count what was dropped on the way
    // to them.
    struct InputCase {
        const char* what;
        int utf8;
        std::string typed;
        std::vector<int> want;
        int bells;
    };
    // A bell stands for one dropped character and not for each byte: D0 B6 is one letter and rings
    // once. In the third case FF rings, and so does the C3 that lacks its second byte, but the e
    // after it is still read. Some literals are split because a hex escape would otherwise take
    // the following letter as another digit.
    const InputCase kCases[] = {
        {"UTF-8 letters and the euro", 1, "a\xc3\x84\xe2\x82\xac" "b", {'a', 0xC4, 0x80, 'b'}, 0},
        {"a letter outside the code page", 1, "\xd0\xb6" "c", {'c'}, 1},
        {"no UTF-8", 1, "\xff" "d\xc3" "e", {'d', 'e'}, 2},
        {"another character set", 0, "\xc3\x84", {0xC3, 0x84}, 0},
    };
    for (const InputCase& c : kCases) {
        SCOPED_TRACE(c.what);
        tty_utf8_set(c.utf8);
        ASSERT_EQ(tty_hook(TIO_ENTER, 0, nullptr), 0);
        write_bytes(master_, c.typed);
        // A read does not return for a dropped character but goes on to the next one that has a
        // byte.
        for (const int want : c.want) EXPECT_EQ(tty_hook(TIO_READ_KEY, 0, nullptr), want);
        tty_hook(TIO_FLUSH, 0, nullptr);
        // Echo is off in screen mode, so typed text does not come back here and only the bells can
        // appear. Reading for a time, and not up to a count, also finds a bell too many.
        EXPECT_EQ(read_bytes_for(master_, 50), std::string(static_cast<size_t>(c.bells), '\a'));
        tty_hook(TIO_LEAVE, 0, nullptr);
    }
}

// Without a position the hook gets a null pointer, which for clearing a line means to start at the
// cursor.
struct ControlCase {
    const char* what;
    int code;
    TioPosition position;
    bool with_position;
    std::string want;
};

TEST_F(PtyVideoTest, ControlCodesSendTheVideoFilesStrings) {
    const ControlCase cases[] = {
        {"cursor position", TIO_C_CURSOR_MOVE, {4, 9}, true, "\x1b[5;10H"},
        {"clear a line from a position", TIO_C_CLEAR_LINE, {1, 0}, true, "\x1b[2;1H\x1b[K"},
        {"clear a line at the cursor", TIO_C_CLEAR_LINE, {}, false, "\x1b[K"},
        {"clear the display", TIO_C_CLEAR_DISPLAY, {}, false, "\x1b[H\x1b[2J"},
        {"cursor off", TIO_C_CURSOR_OFF, {}, false, "\x1b[?25l"},
        {"cursor on", TIO_C_CURSOR_ON, {}, false, "\x1b[?25h"},
        {"insert cursor", TIO_C_CURSOR_INSERT, {}, false, "\x1b[5 q"},
        {"bell", TIO_C_BELL, {}, false, "\a"},
        {"an empty entry sends nothing", TIO_C_STATUS_CLEAR, {}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TioPosition p = c.position;
        ASSERT_EQ(tty_hook(TIO_CONTROL, c.code, c.with_position ? &p : nullptr), 0);
        tty_hook(TIO_FLUSH, 0, nullptr);
        // Lets a case that sends nothing be checked without waiting for a timeout: the dot has to
        // come directly after the wanted text, and extra output would stand in its place.
        tty_hook(TIO_PUTC, '.', nullptr);  // a marker ends every case
        tty_hook(TIO_FLUSH, 0, nullptr);
        EXPECT_EQ(read_bytes(master_, c.want.size() + 1), c.want + ".");
    }
    // A move needs a position, and without one it fails; so does a control code that the hook does
    // not handle.
    EXPECT_EQ(tty_hook(TIO_CONTROL, TIO_C_CURSOR_MOVE, nullptr), -1);
    EXPECT_EQ(tty_hook(TIO_CONTROL, 82, nullptr), -1);
}

TEST_F(PtyVideoTest, ClearRunErasesCellsInItsAttribute) {
    TioRun run{3, 2, 6, 0x10, test_attribute_put};
    ASSERT_EQ(tty_hook(TIO_CONTROL, TIO_C_CLEAR_RUN, &run), 0);
    tty_hook(TIO_FLUSH, 0, nullptr);
    const std::string want = "\x1b[4;3H\x1b[0m\x1b[7m\x1b[6X";
    EXPECT_EQ(read_bytes(master_, want.size()), want);
}

TEST_F(PtyTest, OutputWaitsForTheFlush) {
    tty_hook(TIO_PUTC, 'h', nullptr);
    tty_hook(TIO_PUTC, 'i', nullptr);
    pollfd p{master_, POLLIN, 0};
    // A poll without waiting shows that the two characters are still held back.
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    tty_hook(TIO_FLUSH, 0, nullptr);
    EXPECT_EQ(read_bytes(master_, 2), "hi");
}

TEST_F(PtyTest, CommandsRunWithTheTerminalAsItWasAndGiveTheirExitStatus) {
    ASSERT_EQ(tty_hook(TIO_ENTER, 0, nullptr), 0);
    std::string exit3 = "exit 3";
    // The hook gives the command's own exit status, so the 3 comes back as it is.
    EXPECT_EQ(tty_hook(TIO_COMMAND, 1, exit3.data()), 3);
    // While the command runs the terminal is canonical again; afterwards raw.
    std::string check = "stty -a -F " + slave_name_ + " | tr ' ;' '\\n\\n' | grep -qx icanon";
    // The tr splits the stty output into one word a line and grep -x wants the whole line, so
    // "icanon" matches but "-icanon", its form when switched off, does not. The status 0 thus
    // means that line mode was on during the command.
    EXPECT_EQ(tty_hook(TIO_COMMAND, 1, check.data()), 0);
    EXPECT_FALSE(canonical(slave_));
    // Without a command there is nothing to run and the hook answers -1.
    EXPECT_EQ(tty_hook(TIO_COMMAND, 1, nullptr), -1);
}

TEST_F(PtyTest, WindowSizeAndItsChanges) {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    // Both ends of a pseudo-terminal share one size, so setting it on the master is what the slave
    // side reports.
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
    int lines = 0;
    int columns = 0;
    ASSERT_EQ(tty_window_size(&lines, &columns), 0);
    EXPECT_EQ(lines, 30);
    EXPECT_EQ(columns, 100);

    ASSERT_EQ(tty_hook(TIO_ENTER, 0, nullptr), 0);
    EXPECT_FALSE(tty_resize_pending());
    ::raise(SIGWINCH);
    EXPECT_TRUE(tty_resize_pending());
    // Asking takes the notice back, so one change is reported once.
    EXPECT_FALSE(tty_resize_pending());
}

// The display's size: the terminal's own when it tells one, else LINES and
// COLUMNS when both are whole numbers, else none (the video file's holds).
TEST_F(PtyTest, DisplaySizeFromTheTerminalThenTheEnvironment) {
    // Zero rows and columns stand for a terminal that tells no size. When the answer is -1, both
    // numbers must read 0.
    struct SizeCase {
        const char* what;
        unsigned short rows;
        unsigned short cols;
        const char* lines_env;  // null: unset
        const char* columns_env;
        int want;  // 0 or -1
        int want_lines;
        int want_columns;
    };
    const SizeCase kCases[] = {
        {"the terminal's size wins", 30, 100, "50", "132", 0, 30, 100},
        {"no size: the environment's", 0, 0, "50", "132", 0, 50, 132},
        {"no size, no environment", 0, 0, nullptr, nullptr, -1, 0, 0},
        {"only LINES", 0, 0, "50", nullptr, -1, 0, 0},
        {"not a number", 0, 0, "fifty", "132", -1, 0, 0},
        {"zero columns", 0, 0, "50", "0", -1, 0, 0},
    };
    const char* saved_lines = std::getenv("LINES");
    const char* saved_columns = std::getenv("COLUMNS");
    // The texts are copied because later changes to the environment may invalidate what getenv
    // returned; from then on the old pointers serve only to tell whether a variable was set.
    const std::string keep_lines = saved_lines != nullptr ? saved_lines : "";
    const std::string keep_columns = saved_columns != nullptr ? saved_columns : "";
    for (const SizeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        winsize size{};
        size.ws_row = c.rows;
        size.ws_col = c.cols;
        ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
        if (c.lines_env != nullptr) ::setenv("LINES", c.lines_env, 1);
        else ::unsetenv("LINES");
        if (c.columns_env != nullptr) ::setenv("COLUMNS", c.columns_env, 1);
        else ::unsetenv("COLUMNS");
        int lines = 0;
        int columns = 0;
        EXPECT_EQ(tty_display_size(&lines, &columns), c.want);
        EXPECT_EQ(lines, c.want_lines);
        EXPECT_EQ(columns, c.want_columns);
    }
    // A variable that was not set is removed again and not left empty, so later tests find the
    // environment as it was.
    if (saved_lines != nullptr) ::setenv("LINES", keep_lines.c_str(), 1);
    else ::unsetenv("LINES");
    if (saved_columns != nullptr) ::setenv("COLUMNS", keep_columns.c_str(), 1);
    else ::unsetenv("COLUMNS");
}

// How a child process in screen mode ends.
enum class Ending { kExit, kSignal, kAbort };

// The signal is sent by the parent only for kSignal. For kAbort the child raises it itself, and
// the number serves just to check how it died.
struct EndingCase {
    const char* what;
    Ending ending;
    int signal_number;
};

const EndingCase kEndings[] = {
    {"normal exit", Ending::kExit, 0},     {"SIGTERM", Ending::kSignal, SIGTERM},
    {"SIGINT", Ending::kSignal, SIGINT},   {"SIGHUP", Ending::kSignal, SIGHUP},
    {"abort", Ending::kAbort, SIGABRT},
};

TEST_F(PtyTest, TerminalIsRestoredHoweverTheProcessEnds) {
    for (const auto& c : kEndings) {
        SCOPED_TRACE(c.what);
        int sync[2];
        // Over this pipe the child tells that it has entered screen mode and sent its start
        // string; a signal before that would test nothing.
        ASSERT_EQ(::pipe(sync), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(sync[0]);
            tty_strings_set(marker_strings);
            // The child leaves with _exit when its set-up fails, which skips the exit handlers and
            // keeps it from running on into the rest of the test program.
            if (tty_hook(TIO_ENTER, 0, nullptr) != 0) ::_exit(10);
            tty_hook(TIO_CONTROL, TIO_C_START, nullptr);
            tty_hook(TIO_FLUSH, 0, nullptr);
            char ready = 'r';
            if (::write(sync[1], &ready, 1) != 1) ::_exit(11);
            // A normal exit runs the exit handlers, while abort and the signals sent by the parent
            // do not, so the terminal must be restored on both paths.
            if (c.ending == Ending::kExit) std::exit(0);
            if (c.ending == Ending::kAbort) std::abort();
            // Waits for the parent's signal; the loop keeps the child alive should pause return.
            for (;;) ::pause();
        }
        ::close(sync[1]);
        char ready = 0;
        // The parent has closed its own write end, so a child that dies early ends the pipe and
        // this read gives 0 instead of blocking.
        ASSERT_EQ(::read(sync[0], &ready, 1), 1);
        ::close(sync[0]);
        EXPECT_EQ(read_bytes(master_, 7), "<start>");
        if (c.ending == Ending::kSignal) {
            // The settings belong to the terminal and not to a process, so the parent can see
            // through its own descriptor what the child has set.
            EXPECT_FALSE(canonical(slave_));  // the child is in raw mode now
            ASSERT_EQ(::kill(child, c.signal_number), 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.ending == Ending::kExit) {
            EXPECT_TRUE(WIFEXITED(status));
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            // Restoring the terminal must not swallow the signal: the parent still has to see that
            // the child died of it.
            EXPECT_EQ(WTERMSIG(status), c.signal_number);
        }
        termios after{};
        ASSERT_EQ(::tcgetattr(slave_, &after), 0);
        EXPECT_TRUE(same_settings(after, original_));
        // The 11 bytes show the order: the cursor is switched on before the leave string goes out.
        EXPECT_EQ(read_bytes(master_, 11), "<on><leave>");
    }
}

// Reading or waiting on input that has ended, or on a descriptor that is no
// longer open, hangs up; the caller never sees "nothing yet" and asks again.
TEST_F(PtyTest, ReadingFromATerminalThatIsGoneHangsUp) {
    // The value is passed both as the number and through the pointer; for a wait, -1 sets no
    // limit.
    struct GoneCase {
        const char* what;
        bool closed_descriptor;
        int operation;
        int value;
    };
    const GoneCase cases[] = {
        {"a read at the end of input", false, TIO_READ_KEY, 0},
        {"a wait at the end of input", false, TIO_WAIT, -1},
        {"a read from a closed descriptor", true, TIO_READ_KEY, 0},
        {"a wait without limit on a closed descriptor", true, TIO_WAIT, -1},
        {"a short wait on a closed descriptor", true, TIO_WAIT, 1},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        int input[2];
        // A pipe takes the place of the terminal's input. It reaches its end once both processes
        // have closed the write end, the child below and the parent after the fork.
        ASSERT_EQ(::pipe(input), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(input[1]);
            if (c.closed_descriptor) ::close(input[0]);
            tty_attach(input[0], slave_);
            int value = c.value;
            const int answer = tty_hook(c.operation, c.value, &value);
            // At the end of input the wait may answer 1, since the descriptor counts as readable.
            // The read that follows must then hang up.
            if (c.operation == TIO_WAIT && answer == 1) tty_hook(TIO_READ_KEY, 0, nullptr);
            ::_exit(0);  // never reached: the terminal hangs up
        }
        ::close(input[0]);
        ::close(input[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that did not hang up would reach its _exit and count as ended normally, so this
        // check fails for it.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGHUP);
    }
}

}  // namespace

// The terminal's mouse driver, named by the shipped video file: SGR reports
// typed on the master become MOUS keys with their cell, buttons and
// modifiers; reporting is on while the driver runs and off after it ends.
TEST_F(PtyVideoTest, SgrMouseReportsBecomeMouseKeys) {
    // The driver is found by name, so the name in the video file must be the one it is installed
    // under below.
    EXPECT_STREQ(video_entry_text(VID_MOUSE), TTY_MOUSE_DRIVER_NAME);
    KvFile* keys = kv_disk_open(config_file("xterm_keys.bin").c_str(), 0);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keyfile_read(keys), 0);
    kv_file_close(keys, 0);
    OsDeviceHook previous = os_hooks.device;
    os_hooks.device = tty_hook;
    ASSERT_EQ(tty_hook(TIO_ENTER, 0, nullptr), 0);
    // The driver has to be on the list before sm_mouse_init, which starts it; the count of entries
    // is passed by address.
    InstalledFunction driver{TTY_MOUSE_DRIVER_NAME, ufn_from(tty_mouse_driver), 0, 1, 0, 0};
    int one = 1;
    sm_install(IK_MOUSE_DRIVERS, &driver, &one);

    ASSERT_EQ(sm_mouse_init(), 0);
    EXPECT_TRUE(tty_mouse_reporting());
    // Three sequences of 8 bytes: 1000 turns on reports of button presses and releases, 1002 adds
    // movement with a button held, and 1006 chooses the SGR form that the cases below use.
    EXPECT_EQ(read_bytes(master_, 24), "\x1b[?1000h\x1b[?1002h\x1b[?1006h");

    // Each button has three bits in the button word, the first button the lowest ones: 1 for held,
    // 2 for pressed, 4 for released.
    struct ReportCase {
        const char* what;
        const char* report;
        int line, column;
        int buttons;    // MOUSE_BUTTONS bits: held, pressed, released of each button
        int modifiers;  // MOUSE_SHIFT bits
    };
    const ReportCase cases[] = {
        {"button 1 pressed", "\x1b[<0;21;7M", 6, 20, 0x3, 0},
        {"dragged", "\x1b[<32;23;7M", 6, 22, 0x1, 0},
        {"released", "\x1b[<0;23;7m", 6, 22, 0x4, 0},
        {"button 3 with shift", "\x1b[<6;1;2M", 1, 0, 0xC0, 0x1},
        {"button 3 released with control", "\x1b[<18;1;2m", 1, 0, 0x100, 0x2},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(master_, c.report);
        // The key must be read first: the inquiries after it tell about the report it came from.
        EXPECT_EQ(sm_getkey(), MOUS);
        EXPECT_EQ(sm_ms_inquire(MOUSE_LINE), c.line);
        EXPECT_EQ(sm_ms_inquire(MOUSE_COLM), c.column);
        EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), c.buttons);
        EXPECT_EQ(sm_ms_inquire(MOUSE_SHIFT), c.modifiers);
    }
    // A key typed after a report is read as it stands.
    write_bytes(master_, "\x1b[<0;2;2Mx");
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_EQ(sm_getkey(), 'x');

    tty_hook(TIO_FLUSH, 0, nullptr);
    // Reads away what was sent meanwhile until the line is quiet, so that the next 24 bytes are
    // those of the driver's end.
    while (!read_bytes_for(master_, 100).empty()) {
    }
    mouse_hook(MDRV_END, nullptr);
    EXPECT_FALSE(tty_mouse_reporting());
    // Reporting is switched off in the reverse order of switching it on.
    EXPECT_EQ(read_bytes(master_, 24), "\x1b[?1006l\x1b[?1002l\x1b[?1000l");
    // The driver list, the mouse hook and the device hook outlive this test, so they are all put
    // back for the tests that follow.
    inst_list_remove(IK_MOUSE_DRIVERS, &driver, 1);
    inp_mouse_hook_set(nullptr);
    os_hooks.device = previous;
    key_labels_free();
}
