// ostrun32 started in ways it cannot run: each ends with status 2 and the
// cause on standard error in one line (a wrong command line adds the usage
// line; a library of SMFLIBS that its open left unusable is named first as
// one that could not be opened, and the cause follows), and leaves the terminal as it found it: the same settings, and no
// alternate screen or keypad mode left switched on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ptyprogram.h"
#include "support/tempdir.h"

namespace {

std::string errors_env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

std::string errors_program_path() { return errors_env_dir("OST_BINARY_DIR") + "/app/ostrun32"; }

// The xterm strings that switch a mode on and off, as the shipped video file
// for xterm sends them.
struct ModePair {
    const char* what;
    const char* on;
    const char* off;
};
constexpr ModePair kModes[] = {
    {"alternate screen", "\x1b[?1049h", "\x1b[?1049l"},
    {"application cursor keys", "\x1b[?1h", "\x1b[?1l"},
    {"keypad", "\x1b=", "\x1b>"},
};

// The modes that the output switched on and did not switch off again.
std::string modes_left_on(const std::string& output) {
    std::string left;
    for (const ModePair& mode : kModes) {
        const size_t on = output.rfind(mode.on);
        const size_t off = output.rfind(mode.off);
        if (on != std::string::npos && (off == std::string::npos || off < on)) left += std::string(mode.what) + "; ";
    }
    return left;
}

struct BadStart {
    const char* what;
    std::vector<std::string> env;   // beside TERM and PATH
    std::vector<std::string> args;  // after the program's name
    ost_test::PtyProgram::Input input;
    std::vector<std::string> cause;  // texts the first line of standard error holds
    size_t lines;                    // lines on standard error
    std::string then = {};           // what the second line starts with, when there is one
};

}  // namespace

TEST(Ostrun32Errors, EachBadStartEndsWithItsCause) {
    ost_test::TempDir dir;
    const std::string base = errors_env_dir("OST_BASE_DIR");
    const std::string missing = dir.file("nowhere");
    const std::string no_library = dir.file("nolib.lib");
    const std::string garbage = dir.write("garbage.lib", "this is not a library file, only text\n");
    const std::string damaged = dir.write("damaged.bin", "this is no file of the runtime's, only text\n");
    const std::string empty = dir.write("empty.bin", "");
    // The sample's library with the position of its first member's record
    // pointing past the file's end.
    const std::vector<uint8_t> sample = ost_test::read_file(errors_env_dir("OST_BINARY_DIR") + "/examples/sample.lib");
    std::string library_bytes(sample.begin(), sample.end());
    for (size_t i = 0x38; i < 0x3c && i < library_bytes.size(); ++i) library_bytes[i] = '\x7f';
    const std::string damaged_library = dir.write("damaged.lib", library_bytes);
    // Start-up files that are no plain files: a FIFO nobody writes to, and a
    // device that never ends.
    // In windows, an initialisation file of the driver's options.
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\nStackedWindowType=Dialog\n");
    const std::string fifo = dir.file("fifo.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    using Input = ost_test::PtyProgram::Input;
    const BadStart cases[] = {
        {"no SMBASE", {}, {"start"}, Input::kTerminal, {"SMBASE", "/config/smvars.bin"}, 1},
        {"SMBASE names a folder that does not exist",
         {"SMBASE=" + missing},
         {"start"},
         Input::kTerminal,
         {"SMBASE=" + missing, missing + "/config/smvars.bin", "cannot be read"},
         1},
        {"a library of SMFLIBS that does not exist",
         {"SMBASE=" + base, "SMFLIBS=" + no_library},
         {"start"},
         Input::kTerminal,
         {"SMFLIBS", no_library, "Cannot find library"},
         1},
        {"a library of SMFLIBS that is not a library",
         {"SMBASE=" + base, "SMFLIBS=" + garbage},
         {"start"},
         Input::kTerminal,
         {"SMFLIBS", garbage, "Bad file format"},
         1},
        {"a key file that is damaged",
         {"SMBASE=" + base, "SMKEY=" + damaged},
         {"start"},
         Input::kTerminal,
         {"Bad file format (" + damaged + ")"},
         1},
        {"a video file that is damaged",
         {"SMBASE=" + base, "SMVIDEO=" + damaged},
         {"start"},
         Input::kTerminal,
         {damaged, "Bad file format"},
         1},
        {"a message file that is damaged",
         {"SMBASE=" + base, "SMMSGS=" + damaged},
         {"start"},
         Input::kTerminal,
         {damaged + ": Bad file format"},
         1},
        {"a message file that is empty",
         {"SMBASE=" + base, "SMMSGS=" + empty},
         {"start"},
         Input::kTerminal,
         {empty + ": Bad file format"},
         1},
        {"a library of SMFLIBS whose directory is damaged",
         {"SMBASE=" + base, "SMFLIBS=" + damaged_library},
         {"stock"},
         Input::kTerminal,
         {"Error: library " + damaged_library + " could not be opened"},
         2,
         "Bad file format (" + damaged_library + ")"},
        {"a message file that is damaged, in windows",
         {"SMBASE=" + base, "SMMSGS=" + damaged},
         {"-ini", ini, "-gui", "start"},
         Input::kTerminal,
         {damaged + ": Bad file format"},
         1},
        {"SMBASE names a folder that does not exist, in windows",
         {"SMBASE=" + missing},
         {"-ini", ini, "-gui", "start"},
         Input::kTerminal,
         {"SMBASE=" + missing, missing + "/config/smvars.bin", "cannot be read"},
         1},
        {"a message file that is a FIFO",
         {"SMBASE=" + base, "SMMSGS=" + fifo},
         {"start"},
         Input::kTerminal,
         {fifo + ": Bad file format"},
         1},
        {"a key file that is a device",
         {"SMBASE=" + base, "SMKEY=/dev/zero"},
         {"start"},
         Input::kTerminal,
         {"Bad file format (/dev/zero)"},
         1},
        {"a set-up file that is a FIFO",
         {"SMBASE=" + base, "SMVARS=" + fifo},
         {"start"},
         Input::kTerminal,
         {"SMVARS=" + fifo, "cannot be read"},
         1},
        {"a library of SMFLIBS that is a FIFO",
         {"SMBASE=" + base, "SMFLIBS=" + fifo},
         {"start"},
         Input::kTerminal,
         {"SMFLIBS", fifo, "Bad file format"},
         1},
        // The initialisation file is read before the start screen is
        // looked for: one that is no plain file reads as empty, and the
        // start goes on to the screen that is nowhere.
        {"an initialisation file that is a FIFO",
         {"SMBASE=" + base},
         {"-ini", fifo, "nosuchscreen"},
         Input::kTerminal,
         {"Screen not found", "nosuchscreen"},
         1},
        {"an initialisation file that is a device",
         {"SMBASE=" + base},
         {"-ini", "/dev/zero", "nosuchscreen"},
         Input::kTerminal,
         {"Screen not found", "nosuchscreen"},
         1},
        {"a start screen that is nowhere",
         {"SMBASE=" + base},
         {"nosuchscreen"},
         Input::kTerminal,
         {"Screen not found", "nosuchscreen", "ostrun5.lib"},
         1},
        {"standard input from /dev/null",
         {"SMBASE=" + base},
         {"start"},
         Input::kDevNull,
         {"standard input is not a terminal"},
         1},
        {"an unknown option",
         {"SMBASE=" + base},
         {"--bogus"},
         Input::kTerminal,
         {"unknown option --bogus"},
         2,
         "usage: ostrun32"},
        {"-ini without a file",
         {"SMBASE=" + base},
         {"start", "-ini"},
         Input::kTerminal,
         {"-ini needs"},
         2,
         "usage: ostrun32"},
    };
    for (const BadStart& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = {"TERM=xterm", "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        std::vector<std::string> args = {errors_program_path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ost_test::PtyProgram p(args, env, dir.path(), c.input);

        EXPECT_EQ(p.wait_exit(), 2) << p.errors();
        const std::string& errors = p.errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), '\n');
        EXPECT_EQ(static_cast<size_t>(std::count(errors.begin(), errors.end(), '\n')), c.lines) << errors;
        const std::string first = errors.substr(0, errors.find('\n'));
        for (const std::string& part : c.cause) EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
        if (c.lines == 2) {
            EXPECT_EQ(errors.substr(first.size() + 1).rfind(c.then, 0), 0u) << errors;
        }
        EXPECT_TRUE(p.terminal_restored());
        EXPECT_EQ(modes_left_on(p.output()), "");
    }
}
