// Zel file input and output: handles and modes, lines in and out, files read
// into arrays and arrays written to files (through a temporary file that
// replaces the old one only when everything was written), the outside editor,
// and sm_shell.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/oshooks.h"
#include "interaction/menudrv.h"
#include "interaction/menumgr.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_fio.h"
#include "sm_setup.h"
#include "sm_wrap.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "zel/zelfio.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;
using ost_test::TempDir;

namespace {

std::string file_text(const std::string& path) {
    std::vector<uint8_t> bytes = ost_test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> directory_entries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

class FileHandles : public ::testing::Test {
protected:
    void TearDown() override { fio_close_all(); }
    TempDir dir_;
};

TEST_F(FileHandles, ModesMustMatchARowExactly) {
    std::string path = dir_.write("data.txt", "x\n");
    const char* good[] = {"r", "rb", "w", "wb", "a", "ab", "r+b", "w+b", "a+b"};
    for (const char* mode : good) {
        SCOPED_TRACE(mode);
        int handle = sm_fio_open(path.c_str(), mode);
        ASSERT_GE(handle, 0);
        EXPECT_EQ(sm_fio_error(), 0);
        EXPECT_NE(sm_fio_handle(handle), nullptr);
        EXPECT_EQ(sm_fio_close(handle), 0);
    }
    const char* bad[] = {"rt", "", "R", "r+", "wb+", nullptr};
    for (const char* mode : bad) {
        SCOPED_TRACE(mode != nullptr ? mode : "(null)");
        EXPECT_EQ(sm_fio_open(path.c_str(), mode), FIO_E_MODE);
        EXPECT_EQ(sm_fio_error(), FIO_E_MODE);
    }
    EXPECT_EQ(sm_fio_open(dir_.file("missing.txt").c_str(), "r"), FIO_E_OPEN);
    EXPECT_EQ(sm_fio_error(), FIO_E_OPEN);
}

TEST_F(FileHandles, SixtyFourHandlesAndNoMore) {
    std::string path = dir_.write("data.txt", "x\n");
    std::vector<int> handles;
    for (int k = 0; k < FIO_HANDLES; ++k) handles.push_back(sm_fio_open(path.c_str(), "r"));
    for (int k = 0; k < FIO_HANDLES; ++k) ASSERT_EQ(handles[static_cast<size_t>(k)], k);
    EXPECT_EQ(sm_fio_open(path.c_str(), "r"), FIO_E_FULL);
    for (int handle : handles) EXPECT_NE(sm_fio_handle(handle), nullptr);

    // The lowest free handle is given next.
    ASSERT_EQ(sm_fio_close(17), 0);
    EXPECT_EQ(sm_fio_open(path.c_str(), "r"), 17);

    struct Case {
        int handle;
        int want;
    };
    ASSERT_EQ(sm_fio_close(5), 0);
    const Case cases[] = {{5, FIO_E_NOT_OPEN}, {-1, FIO_E_HANDLE}, {FIO_HANDLES, FIO_E_HANDLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(sm_fio_close(c.handle), c.want);
        EXPECT_EQ(sm_fio_getc(c.handle), c.want);
        EXPECT_EQ(sm_fio_puts("x", c.handle), c.want);
        EXPECT_EQ(sm_fio_putc('x', c.handle), c.want);
        EXPECT_EQ(sm_fio_rewind(c.handle), c.want);
        EXPECT_STREQ(sm_fio_gets(c.handle, 10), "");
        EXPECT_EQ(sm_fio_error(), c.want);
        EXPECT_EQ(sm_fio_handle(c.handle), nullptr);
    }
}

TEST_F(FileHandles, LinesOutAndBackIn) {
    std::string path = dir_.file("lines.txt");
    std::string long_line(300, 'L');
    long_line[255] = 'M';
    int out = sm_fio_open(path.c_str(), "w");
    ASSERT_GE(out, 0);
    ASSERT_EQ(sm_fio_puts("short", out), 0);
    ASSERT_EQ(sm_fio_puts(long_line.c_str(), out), 0);
    ASSERT_EQ(sm_fio_puts("", out), 0);
    ASSERT_EQ(sm_fio_putc('e', out), 0);
    ASSERT_EQ(sm_fio_putc('n', out), 0);
    ASSERT_EQ(sm_fio_putc('d', out), 0);
    ASSERT_EQ(sm_fio_close(out), 0);
    EXPECT_EQ(file_text(path), "short\n" + long_line + "\n\nend");

    int in = sm_fio_open(path.c_str(), "r");
    ASSERT_GE(in, 0);
    // A maximum of exactly the line's length takes the whole line.
    EXPECT_STREQ(sm_fio_gets(in, 5), "short");
    EXPECT_EQ(sm_fio_error(), 0);
    // A maximum of 0 means 255; the rest of a longer line comes next.
    EXPECT_EQ(std::string(sm_fio_gets(in, 0)), long_line.substr(0, 255));
    EXPECT_EQ(sm_fio_error(), FIO_E_LONG_LINE);
    EXPECT_EQ(std::string(sm_fio_gets(in, 300)), long_line.substr(255));
    EXPECT_STREQ(sm_fio_gets(in, 80), "");
    EXPECT_STREQ(sm_fio_gets(in, 80), "end");
    EXPECT_STREQ(sm_fio_gets(in, 80), "");
    EXPECT_EQ(sm_fio_error(), FIO_E_EOF);
    EXPECT_EQ(sm_fio_getc(in), FIO_E_EOF);

    ASSERT_EQ(sm_fio_rewind(in), 0);
    EXPECT_EQ(sm_fio_getc(in), 's');
    EXPECT_STREQ(sm_fio_gets(in, 80), "hort");
    EXPECT_EQ(sm_fio_close(in), 0);

    EXPECT_EQ(sm_fio_error_set(42), FIO_E_EOF);
    EXPECT_EQ(sm_fio_error(), 42);
}

// An array "lines" of five occurrences, ten characters wide.
class FilesAndArrays : public ::testing::Test {
protected:
    void SetUp() override {
        stack_.push(ScreenBuilder("fio", 24, 80).field("lines", 1, 1, 10).array(5).field("single", 7, 1, 4).build());
    }
    void TearDown() override {
        fio_close_all();
        os_hooks.device = nullptr;
        sm_soption(SO_EDITOR, nullptr);
    }
    static void fill(const std::vector<std::string>& values) {
        ASSERT_EQ(sm_n_clear_array("lines"), 0);
        for (size_t k = 0; k < values.size(); ++k)
            ASSERT_EQ(sm_i_putfield("lines", static_cast<int>(k) + 1, values[k].c_str()), 0);
    }
    static std::vector<std::string> occurrences() {
        std::vector<std::string> values;
        int count = sm_n_num_occurs("lines");
        for (int k = 1; k <= count; ++k) {
            char buffer[256];
            sm_i_getfield(buffer, "lines", k);
            values.emplace_back(buffer);
        }
        return values;
    }

    StackedScreens stack_;
    TempDir dir_;
};

TEST_F(FilesAndArrays, AFileFillsTheArray) {
    struct Case {
        const char* what;
        const char* file;
        std::vector<std::string> want;
        int code;
    };
    const std::vector<Case> cases = {
        {"two lines", "one\ntwo\n", {"one", "two"}, 0},
        {"no newline at the end", "one\ntwo", {"one", "two"}, 0},
        {"a tab at column 3", "abc\tX\n", {"abc     X"}, 0},
        {"a tab at the start", "\tX\n", {"        X"}, 0},
        {"an empty line inside", "one\n\nthree\n", {"one", "", "three"}, 0},
        {"a carriage return before the newline", "dos\r\n", {"dos"}, 0},
        {"an empty file", "", {}, 0},
        {"a line longer than the field", "0123456789ABC\nnext\n", {"0123456789", "next"}, FIO_E_LONG_LINE},
        {"more lines than occurrences", "1\n2\n3\n4\n5\n6\n7\n", {"1", "2", "3", "4", "5"}, FIO_E_TOO_MANY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill({"old1", "old2", "old3", "old4", "old5"});
        std::string path = dir_.write("in.txt", c.file);
        EXPECT_EQ(sm_fio_f2a(path.c_str(), "lines"), c.code);
        EXPECT_EQ(sm_fio_error(), c.code);
        EXPECT_EQ(occurrences(), c.want);
    }
}

TEST_F(FilesAndArrays, TheCodesOfAFailedCopy) {
    fill({"keep"});
    std::string path = dir_.write("in.txt", "new\n");
    EXPECT_EQ(sm_fio_f2a(dir_.file("missing.txt").c_str(), "lines"), FIO_E_OPEN);
    EXPECT_EQ(sm_fio_f2a(path.c_str(), "nosuch"), FIO_E_NO_ARRAY);
    EXPECT_EQ(sm_fio_error(), FIO_E_NO_ARRAY);
    EXPECT_EQ(sm_fio_a2f(dir_.file("out.txt").c_str(), "nosuch"), FIO_E_NO_ARRAY);
    EXPECT_EQ(sm_fio_a2f(dir_.file("no/such/dir/out.txt").c_str(), "lines"), FIO_E_OPEN);
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"keep"}));
}

TEST_F(FilesAndArrays, AnArrayWrittenAndReadBack) {
    fill({"alpha", "", "gamma 3"});
    std::string path = dir_.file("out.txt");
    ASSERT_EQ(sm_fio_a2f(path.c_str(), "lines"), 0);
    EXPECT_EQ(file_text(path), "alpha\n\ngamma 3\n");

    fill({});
    ASSERT_EQ(sm_fio_f2a(path.c_str(), "lines"), 0);
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"alpha", "", "gamma 3"}));
    ASSERT_EQ(sm_fio_a2f(path.c_str(), "single"), 0);
    EXPECT_EQ(file_text(path), "");
}

// The array goes to a temporary file that is renamed over the old one: a
// link to the old file still holds the old text, and nothing is left beside.
TEST_F(FilesAndArrays, WritingReplacesTheFileWhole) {
    std::string path = dir_.write("out.txt", "old text\n");
    std::string link = dir_.file("old-link.txt");
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    fill({"new"});
    ASSERT_EQ(sm_fio_a2f(path.c_str(), "lines"), 0);
    EXPECT_EQ(file_text(path), "new\n");
    EXPECT_EQ(file_text(link), "old text\n");
    std::vector<std::string> entries = directory_entries(dir_.path());
    EXPECT_EQ(entries.size(), 2u);
}

// A write that fails part way (the file-size limit is reached) leaves the old
// file as it was, and no temporary file.
TEST_F(FilesAndArrays, AFailedWriteLeavesTheOldFile) {
    std::string path = dir_.write("out.txt", "old text that is longer than the limit\n");
    fill({"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc", "dddddddddd", "eeeeeeeeee"});
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto saved_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int code = sm_fio_a2f(path.c_str(), "lines");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_signal);

    EXPECT_EQ(code, FIO_E_IO);
    EXPECT_EQ(sm_fio_error(), FIO_E_IO);
    EXPECT_EQ(file_text(path), "old text that is longer than the limit\n");
    EXPECT_EQ(directory_entries(dir_.path()), (std::vector<std::string>{"out.txt"}));
}

// The device hook runs commands through the shell, as the terminal's does.
int run_command(int operation, int, void* data) {
    return operation == 10 ? std::system(static_cast<const char*>(data)) : 0;
}

TEST_F(FilesAndArrays, TheEditorChangesTheArray) {
    fill({"one", "two", "three"});
    EXPECT_EQ(sm_fio_editor("lines"), FIO_E_NO_EDITOR);
    EXPECT_EQ(sm_fio_error(), FIO_E_NO_EDITOR);

    os_hooks.device = run_command;
    sm_soption(SO_EDITOR, "sed -i -e s/one/uno/ -e /three/d");
    ASSERT_EQ(sm_fio_editor("lines"), 0);
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"uno", "two"}));

    // "%s" places the file's name.
    sm_soption(SO_EDITOR, "sed -i %s -e s/two/dos/");
    ASSERT_EQ(sm_fio_editor("lines"), 0);
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"uno", "dos"}));
}

struct ShellCall {
    int operation;
    std::string command;
};
std::vector<ShellCall> g_calls;

int recording_device(int operation, int, void* data) {
    if (operation == 10) g_calls.push_back({operation, static_cast<const char*>(data)});
    return operation == 10 ? 7 : 0;
}

TEST_F(FilesAndArrays, ShellRunsTheCommandAsItStands) {
    EXPECT_EQ(sm_shell("true", 0), -1);  // no device hook

    g_calls.clear();
    os_hooks.device = recording_device;
    ScreenRecord* current = scr_current();
    EXPECT_EQ(sm_shell("ls :lines 'a b'", 0), 7);
    EXPECT_EQ(sm_shell("make all", 1), 7);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].command, "ls :lines 'a b'");
    EXPECT_EQ(g_calls[1].command, "make all");
    EXPECT_EQ(scr_current(), current);
}

// While the outside program runs nothing may reach the menus: both menu hooks
// are empty then, and back afterwards.
struct MenuHooksSeen {
    MenuManagerHook manager;
    MenuDriverHook driver;
};
std::vector<MenuHooksSeen> g_hooks_seen;

int hooks_device(int operation, int, void*) {
    if (operation == 10) g_hooks_seen.push_back({mnu_hook_get(), mnd_hook_get()});
    return 0;
}

int some_manager(int, int, void*) { return 0; }
void* some_driver(int, int, void*) { return nullptr; }

TEST_F(FilesAndArrays, ShellEmptiesTheMenuHooksWhileTheCommandRuns) {
    g_hooks_seen.clear();
    os_hooks.device = hooks_device;
    const MenuManagerHook old_manager = mnu_hook_set(some_manager);
    const MenuDriverHook old_driver = mnd_hook_set(some_driver);
    EXPECT_EQ(sm_shell("true", 0), 0);
    const MenuManagerHook manager_after = mnu_hook_set(old_manager);
    const MenuDriverHook driver_after = mnd_hook_set(old_driver);
    os_hooks.device = nullptr;
    ASSERT_EQ(g_hooks_seen.size(), 1u);
    EXPECT_EQ(g_hooks_seen[0].manager, nullptr);
    EXPECT_EQ(g_hooks_seen[0].driver, nullptr);
    EXPECT_EQ(manager_after, &some_manager);
    EXPECT_EQ(driver_after, &some_driver);
}

}  // namespace

namespace {

// A word-wrapped field takes a file's text as one text, however it is broken
// into lines, and gives its text back as it holds it; texts longer than one
// chunk of the copy go whole both ways.
TEST(FilesAndWrappedFields, AWrappedFieldTakesAndGivesItsTextWhole) {
    StackedScreens stack;
    stack.push(ScreenBuilder("fiowrap", 60, 80).field("notes", 1, 1, 60).array(50).wordwrap().build());
    TempDir dir;
    std::string long_text;
    for (int k = 0; long_text.size() < 2600; ++k) long_text += "word" + std::to_string(k) + " ";
    long_text.pop_back();
    const std::string texts[] = {"one two three four", long_text};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::string in = dir.write("in.txt", text);
        EXPECT_EQ(sm_fio_f2a(in.c_str(), "notes"), 0);
        std::vector<char> buffer(4096);
        ASSERT_EQ(sm_n_ww_read("notes", buffer.data(), static_cast<int>(buffer.size()), -1),
                  static_cast<int>(text.size()));
        EXPECT_EQ(std::string(buffer.data()), text);
        const std::string out = dir.file("out.txt");
        EXPECT_EQ(sm_fio_a2f(out.c_str(), "notes"), 0);
        EXPECT_EQ(file_text(out), text);
    }
    // A text the field cannot hold is not taken whole.
    std::string too_long;
    while (too_long.size() < 3500) too_long += "overflowing text ";
    const std::string in = dir.write("big.txt", too_long);
    EXPECT_EQ(sm_fio_f2a(in.c_str(), "notes"), FIO_E_STORE);
    EXPECT_EQ(sm_fio_error(), FIO_E_STORE);
}

}  // namespace

namespace {

// The temporary file's name reaches the editor as exactly that name wherever
// the command puts "%s": bare, or inside its own double or single quotes, and
// whatever the temporary directory's name holds.
TEST_F(FilesAndArrays, TheEditorGetsTheFileNameWhereverTheCommandPutsIt) {
    const char* saved = std::getenv("TMP");
    const std::string saved_tmp = saved != nullptr ? saved : "";
    const char* dirs[] = {"plain", "two words", "it's $HOME `x` \"q\""};
    const char* editors[] = {
        "sed -i -e s/one/uno/",
        "sed -i %s -e s/one/uno/",
        "sed -i \"%s\" -e s/one/uno/",
        "sed -i '%s' -e s/one/uno/",
    };
    os_hooks.device = run_command;
    for (const char* dir : dirs) {
        const std::string tmp = dir_.path() + "/" + dir;
        ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
        ASSERT_EQ(::setenv("TMP", tmp.c_str(), 1), 0);
        for (const char* editor : editors) {
            SCOPED_TRACE(std::string(dir) + ": " + editor);
            fill({"one", "two"});
            sm_soption(SO_EDITOR, editor);
            EXPECT_EQ(sm_fio_editor("lines"), 0);
            EXPECT_EQ(occurrences(), (std::vector<std::string>{"uno", "two"}));
        }
    }
    if (saved != nullptr) ::setenv("TMP", saved_tmp.c_str(), 1);
    else ::unsetenv("TMP");
}

}  // namespace
