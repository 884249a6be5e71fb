// Plain runtime files, temporary names, directories, programs, the tick count,
// the terminal output primitives and the operating-system command.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "foundation/osterm.h"
#include "screens/scrimage.h"
#include "sm_file.h"
#include "support/tempdir.h"
#include "test_os_env.h"

namespace {

using ost_test::ScopedBase;
using ost_test::ScopedEnv;
using ost_test::TempDir;

// Goes by stat, so a directory counts as existing too, and a link counts when its target does. Any
// stat failure, not just a missing name, reads as false.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// ---- Plain runtime files ----

TEST(SysExpandBase, ReplacesTheFirstSmbaseAndTurnsBackslashes) {
    ScopedBase base("/opt/ost");
    EXPECT_STREQ(sys_expand_base("$SMBASE\\msg\\file.bin"), "/opt/ost/msg/file.bin");
    // One replacement is made: the first $SMBASE becomes /opt/ost, and the second comes through as
    // literal text.
    EXPECT_STREQ(sys_expand_base("$SMBASE/$SMBASE"), "/opt/ost/$SMBASE");
    EXPECT_STREQ(sys_expand_base("plain"), "plain");
    // Null and empty input both give null, so a caller has to check the result before using it as
    // a path.
    EXPECT_EQ(sys_expand_base(nullptr), nullptr);
    EXPECT_EQ(sys_expand_base(""), nullptr);
}

// The result lives in a buffer shared between calls, so a caller must copy it to keep it past the
// next call. The test does not look at `first` again after the 1000-character call, since growing
// may move the buffer.
TEST(SysExpandBase, ReusesOneGrowingBuffer) {
    char* first = sys_expand_base("a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sys_expand_base(first), first);  // the buffer itself comes back unchanged
    std::string longer(1000, 'x');
    char* grown = sys_expand_base(longer.c_str());
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::string(grown), longer);
}

TEST(SysFopen, OpensWithEachModeCode) {
    TempDir dir;
    ScopedBase base(dir.path().c_str());
    // The name is expanded on the way in: $SMBASE becomes the temporary directory and the
    // backslash a slash. That is why the later opens find the same file through
    // dir.file("data.bin").
    FILE* f = sys_fopen("$SMBASE\\data.bin", SYS_FOPEN_WB);
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    EXPECT_EQ(sys_ftell(f), 5);
    EXPECT_EQ(sys_fclose(f), 0);

    // Append mode starts writing after the five bytes already there, so the file ends as the six
    // bytes of "hello!".
    f = sys_fopen(dir.file("data.bin").c_str(), SYS_FOPEN_APB);
    ASSERT_NE(f, nullptr);
    std::fputs("!", f);
    sys_fclose(f);
    EXPECT_EQ(ost_test::read_file(dir.file("data.bin")), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '!'}));

    f = sys_fopen(dir.file("data.bin").c_str(), SYS_FOPEN_RPB);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sys_fseek(f, 1, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(f), 'e');
    sys_fclose(f);

    EXPECT_EQ(sys_fopen(dir.file("missing").c_str(), SYS_FOPEN_RB), nullptr);
    // The file exists here, so the null comes from the mode code alone. Codes outside the known
    // range, above or below, are refused and not mapped to a default mode.
    EXPECT_EQ(sys_fopen(dir.file("data.bin").c_str(), 9), nullptr);
    EXPECT_EQ(sys_fopen(dir.file("data.bin").c_str(), -1), nullptr);
}

TEST(SysFiles, FlushKeepsThePositionAndChsizeSetsTheLength) {
    TempDir dir;
    std::string path = dir.file("f");
    FILE* f = sys_fopen(path.c_str(), SYS_FOPEN_WPB);
    ASSERT_NE(f, nullptr);
    std::fputs("0123456789", f);
    // Moving back to 4 puts the position inside the ten written bytes. The flush must push all ten
    // to disk, which read_file sees through its own open, and still leave the next access at
    // offset 4.
    sys_fseek(f, 4, SEEK_SET);
    EXPECT_EQ(sys_fflush_keep_pos(f), 0);
    EXPECT_EQ(sys_ftell(f), 4);
    EXPECT_EQ(sys_commit(f), 0);
    EXPECT_EQ(ost_test::read_file(path).size(), 10u);
    EXPECT_EQ(sys_chsize(f, 3), 0);
    EXPECT_EQ(ost_test::read_file(path).size(), 3u);
    // A negative length is refused with -1.
    EXPECT_EQ(sys_chsize(f, -1), -1);
    sys_fclose(f);
}

TEST(SysFiles, CreateExclusiveRefusesAnExistingFile) {
    TempDir dir;
    std::string path = dir.file("once");
    int fd = sys_create_exclusive(path.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    EXPECT_EQ(sys_close(fd), 0);
    // The second creation fails and must not truncate either: the one byte written through the
    // first descriptor is still counted below.
    EXPECT_EQ(sys_create_exclusive(path.c_str()), -1);
    EXPECT_EQ(ost_test::read_file(path).size(), 1u);
}

// A private file is the owner's alone whatever the umask, and a link
// planted at its name is neither followed nor replaced.
TEST(SysFiles, CreatePrivateIsTheOwnersAndFollowsNoLink) {
    TempDir dir;
    // Two masks tell a fixed mode from one shaped by the umask. A file requested with 0666 would
    // come out as 0644 under 022 and as 0666 under 0, while 0600 is the same under both.
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const std::string path = dir.file("private" + std::to_string(mask));
        // The umask belongs to the whole process. It is put back before the first assertion,
        // because a failing ASSERT returns from the test and would leave the changed mask to later
        // tests.
        const mode_t previous = ::umask(mask);
        const int fd = sys_create_private(path.c_str());
        ::umask(previous);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(sys_close(fd), 0);
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    const std::string target = dir.write("target", "kept");
    const std::string link = dir.file("planted");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(sys_create_private(link.c_str()), -1);
    // A reserved name opened for writing: not through a link either.
    EXPECT_EQ(sys_fopen_reserved(link.c_str()), nullptr);
    // Four bytes are the length of "kept": neither refused call truncated the file behind the
    // link.
    EXPECT_EQ(ost_test::read_file(target).size(), 4u);
}

TEST(SysFiles, RenameAcceptsBackslashes) {
    TempDir dir;
    dir.write("a", "1");
    std::string from = dir.path() + "\\a";
    std::string to = dir.path() + "\\b";
    EXPECT_EQ(sys_rename(from.c_str(), to.c_str()), 0);
    EXPECT_TRUE(exists(dir.file("b")));
    // The first rename took the source away, so repeating it fails with -1.
    EXPECT_EQ(sys_rename(from.c_str(), to.c_str()), -1);
}

TEST(SysFiles, GetcwdAllocGivesTheCurrentDirectory) {
    char* cwd = sys_getcwd_alloc();
    ASSERT_NE(cwd, nullptr);
    char expect[4096];
    ASSERT_NE(::getcwd(expect, sizeof expect), nullptr);
    EXPECT_STREQ(cwd, expect);
    // The caller owns the returned string and releases it with sm_ffree.
    sm_ffree(cwd);
}

TEST(SysPutenvCopy, PutsAssignmentsOnly) {
    ScopedEnv guard("OST_TEST_PUTENV", nullptr);
    EXPECT_EQ(sys_putenv_copy(nullptr), -1);
    EXPECT_EQ(sys_putenv_copy(""), -1);
    EXPECT_EQ(sys_putenv_copy("OST_TEST_PUTENV"), -1);
    // An equals sign alone is not enough: the name before it must not be empty.
    EXPECT_EQ(sys_putenv_copy("=value"), -1);
    std::string text = "OST_TEST_PUTENV=yes";
    EXPECT_EQ(sys_putenv_copy(text.c_str()), 0);
    // Index 16 is the 'y' after the 15-character name and the '='. Had the environment kept the
    // caller's pointer, as plain putenv does, the lookup below would read "nes".
    text[16] = 'n';  // the environment holds its own copy
    ASSERT_NE(std::getenv("OST_TEST_PUTENV"), nullptr);
    EXPECT_STREQ(std::getenv("OST_TEST_PUTENV"), "yes");
}

// ---- Temporary names ----

TEST(SmTmpnam, CreatesDistinctReservedNamesInTmp) {
    TempDir dir;
    ScopedEnv tmp("TMP", dir.path().c_str());
    char prefix[32];
    // Names start with "/Osr" and the process id in upper-case hexadecimal, so process 255 gives
    // "/OsrFF". Four characters, at most eight digits and the terminator fit easily in 32 bytes.
    std::snprintf(prefix, sizeof prefix, "/Osr%X", static_cast<unsigned>(::getpid()));

    char* first = sm_tmpnam();
    ASSERT_NE(first, nullptr);
    // Copied before the second call, so comparing the two names does not depend on whether
    // sm_tmpnam reuses its storage.
    std::string first_name = first;
    // rfind with start position 0 can match only at the beginning, which makes this a "starts
    // with" test.
    EXPECT_EQ(first_name.rfind(dir.path() + prefix, 0), 0u) << first_name;
    EXPECT_TRUE(exists(first_name));  // the name is reserved by the file
    EXPECT_EQ(ost_test::read_file(first_name).size(), 0u);

    char* second = sm_tmpnam();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first_name, std::string(second));
    EXPECT_TRUE(exists(second));
}

// The files sm_tmpnam reserved, with a database's journals beside them, go
// at once when the program is ended by a signal; other files stay.
TEST(SmTmpnam, ReservedNamesAndTheirJournalsAreRemovedAtOnce) {
    TempDir dir;
    ScopedEnv tmp("TMP", dir.path().c_str());
    const std::string database = sm_tmpnam();
    const std::string image = sm_tmpnam();
    // Journals are found by name: "j0" or "j1" goes before the last path component, in the same
    // directory. A temporary file ending in /OsrFF1 would have j0OsrFF1 and j1OsrFF1.
    const std::string base = database.substr(database.rfind('/') + 1);
    dir.write("j0" + base, "journal");
    dir.write("j1" + base, "journal");
    dir.write("other", "kept");
    // Called directly here, without raising a signal. "other" carries no reserved name, so it
    // shows that the directory is not simply emptied.
    os_temp_names_remove();
    EXPECT_FALSE(exists(database));
    EXPECT_FALSE(exists(image));
    EXPECT_FALSE(exists(dir.file("j0" + base)));
    EXPECT_FALSE(exists(dir.file("j1" + base)));
    EXPECT_TRUE(exists(dir.file("other")));
}

// Without TMP, the first call takes TMP from TEMP, and names lie there. Run in
// a fresh process: only the first call of a process does it.
TEST(SmTmpnamDeathTest, FirstCallTakesTmpFromTemp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The "threadsafe" style runs the statement in a newly executed copy of the test program,
    // where sm_tmpnam has not been called yet. The verdict travels back as the exit status, and
    // the directory is removed by hand because _Exit runs no destructors.
    EXPECT_EXIT(
        {
            TempDir dir;
            ::unsetenv("TMP");
            ::setenv("TEMP", dir.path().c_str(), 1);
            const char* name = sm_tmpnam();
            const char* tmp = std::getenv("TMP");
            const bool ok = name != nullptr && tmp != nullptr && dir.path() == tmp &&
                            std::string(name).rfind(dir.path() + "/Osr", 0) == 0 && exists(name);
            std::filesystem::remove_all(dir.path());
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SmTmpnam, FailsWhenTheDirectoryIsMissing) {
    TempDir dir;
    ScopedEnv tmp("TMP", dir.file("missing").c_str());
    EXPECT_EQ(sm_tmpnam(), nullptr);
}

// ---- Directories ----

TEST(DirListing, ListsEntriesWithSizeAndDirectoryFlag) {
    TempDir dir;
    dir.write("three", "abc");
    dir.write("empty", "");
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    DirListing* listing = dir_open(dir.path().c_str());
    ASSERT_NE(listing, nullptr);
    std::map<std::string, std::pair<long long, int>> seen;
    // dir_next hands back the listing itself with its fields set to the next entry, so each step
    // overwrites the one before. Whatever is needed later has to be copied out, as the map does
    // here.
    while (DirListing* entry = dir_next(listing)) {
        EXPECT_EQ(entry, listing);
        seen[entry->name] = {entry->size, entry->is_dir};
    }
    EXPECT_EQ(seen.size(), 3u);  // no "." or ".."
    EXPECT_EQ(seen["three"], (std::pair<long long, int>{3, 0}));
    EXPECT_EQ(seen["empty"], (std::pair<long long, int>{0, 0}));
    // The size of a directory depends on the file system, so only its flag is compared.
    EXPECT_EQ(seen["sub"].second, 1);
    EXPECT_EQ(dir_next(listing), nullptr);  // stays at the end
    EXPECT_EQ(dir_close(listing), 0);
}

TEST(DirListing, MissingDirectoryAndNullHandle) {
    TempDir dir;
    DirListing* listing = dir_open(dir.file("missing").c_str());
    // A missing directory still gives a handle, one that lists nothing and has to be closed like
    // any other. Null comes back for a null path.
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(dir_next(listing), nullptr);
    EXPECT_EQ(dir_close(listing), 0);
    EXPECT_EQ(dir_close(nullptr), -1);
    EXPECT_EQ(dir_open(nullptr), nullptr);
    EXPECT_EQ(drive_list(nullptr), 0);
}

// ---- Current directory ----

class ChdirTest : public testing::Test {
protected:
    // The current directory is shared by the whole process, so it is saved here and restored in
    // TearDown, even when a test stops at a failed assertion.
    void SetUp() override { ASSERT_NE(::getcwd(saved_, sizeof saved_), nullptr); }
    void TearDown() override { ASSERT_EQ(::chdir(saved_), 0); }
    // The returned std::string copies the text before the local buffer goes away. A failed
    // sm_getcwd shows as an empty string, which no real directory equals.
    static std::string cwd() {
        char buffer[4096];
        return sm_getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
    }
    char saved_[4096];
};

TEST_F(ChdirTest, ChangesDirectoryAndDropsTrailingSeparators) {
    TempDir dir;
    char real[4096];
    // getcwd reports a path with its links resolved. Without realpath the comparisons would fail
    // wherever the temporary directory is reached through a link.
    ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
    EXPECT_EQ(sm_chdir((std::string(real) + "/\\").c_str()), 0);
    EXPECT_EQ(cwd(), real);
    EXPECT_EQ(sm_chdir(""), 0);
    EXPECT_EQ(cwd(), real);
    EXPECT_EQ(sm_chdir("\\"), 0);  // only the first character remains: the root
    EXPECT_EQ(cwd(), "/");
    // A failed change reports -1 and leaves the process where it was, at the root.
    EXPECT_EQ(sm_chdir((std::string(real) + "/missing").c_str()), -1);
    EXPECT_EQ(cwd(), "/");
}

TEST_F(ChdirTest, DriveLettersAreSkipped) {
    TempDir dir;
    char real[4096];
    ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
    ASSERT_EQ(sm_chdir(real), 0);
    EXPECT_EQ(sm_chdir("C:"), 0);  // the drive alone: nothing else changes
    EXPECT_EQ(cwd(), real);
    EXPECT_EQ(sm_chdir((std::string("c:") + real).c_str()), 0);
    EXPECT_EQ(cwd(), real);
    // Two bytes hold "/" and its terminator at most, so the longer current path does not fit and
    // the result is null, not a cut-off path.
    char small[2];
    EXPECT_EQ(sm_getcwd(small, sizeof small), nullptr);
}

// ---- Programs and time ----

bool wait_for_file(const std::string& path) {
    // At most 500 rounds of 10 ms, about five seconds. Polling is needed because the launch calls
    // return before the program has done its work.
    for (int i = 0; i < 500; ++i) {
        if (exists(path)) return true;
        sys_sleep(10);
    }
    return false;
}

TEST(SmLaunch, StartsAProgramWithoutWaiting) {
    TempDir dir;
    // The space in the name checks that double quotes in the command keep one argument together;
    // split at the space, touch would make two other files.
    std::string made = dir.file("with space");
    std::string command = "touch \"" + made + "\"";
    EXPECT_EQ(sm_launch(command.c_str()), 0);
    EXPECT_TRUE(wait_for_file(made));
    std::string second = dir.file("second");
    EXPECT_EQ(sys_winexec(("touch " + second).c_str()), 0);
    EXPECT_TRUE(wait_for_file(second));
}

TEST(SmLaunch, FailsForAProgramThatCannotStart) {
    // The failure to start is already known when the call returns, so 0 means that the program is
    // running or has run.
    EXPECT_EQ(sm_launch("/nonexistent/program --flag"), -1);
    EXPECT_EQ(sm_launch(""), -1);
    EXPECT_EQ(sm_launch(nullptr), -1);
}

// Waiting gives the program's exit status; a quiet program's standard
// descriptors are /dev/null, so it neither reads our input nor writes over
// the screen.
TEST(SysRun, WaitsForTheStatusAndQuietProgramsUseTheNullDevice) {
    TempDir dir;
    // The second argument asks to wait, the third makes the program quiet.
    EXPECT_EQ(sys_run("true", true, false), 0);
    EXPECT_EQ(sys_run("false", true, true), 1);
    EXPECT_EQ(sys_run("sh -c \"exit 7\"", true, true), 7);
    const std::string seen = dir.file("seen");
    // The outer double quotes make one argument for sh, and the single quotes inside are left for
    // that shell. Descriptor 1 is not looked at because the shell redirects it to the file;
    // readlink writes one line per descriptor, hence the two reads below.
    EXPECT_EQ(sys_run(("sh -c \"readlink /proc/self/fd/0 /proc/self/fd/2 > '" + seen + "'\"").c_str(), true, true),
              0);
    std::ifstream in(seen);
    std::string line0, line1;
    std::getline(in, line0);
    std::getline(in, line1);
    EXPECT_EQ(line0, "/dev/null");
    EXPECT_EQ(line1, "/dev/null");
    // A program that cannot start gives -1, waiting or not, which stays apart from exit statuses
    // such as 1 and 7 above.
    EXPECT_EQ(sys_run("/nonexistent/program", true, false), -1);
    EXPECT_EQ(sys_run("/nonexistent/program", false, true), -1);
    const std::string later = dir.file("later");
    EXPECT_EQ(sys_run(("touch " + later).c_str(), false, true), 0);
    EXPECT_TRUE(wait_for_file(later));
}

TEST(SmLaunch, MetacharactersAreNotInterpreted) {
    TempDir dir;
    std::string marker = dir.file("marker");
    // Without a shell, ";" is just an argument of echo.
    EXPECT_EQ(sm_launch(("echo x ; touch " + marker).c_str()), 0);
    // Absence cannot be polled for, so the wait is fixed: long enough for a touch started by
    // mistake to make its file.
    sys_sleep(200);
    EXPECT_FALSE(exists(marker));
}

TEST(SysTickCount, AdvancesWithSleep) {
    uint32_t before = sys_tick_count();
    sys_sleep(30);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x0000000E it
    // gives 30.
    uint32_t elapsed = sys_tick_count() - before;
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 5000u);
}

// ---- Hooks: terminal output and commands ----

struct HookCall { int op; int value; std::string text; };
// The hooks are plain functions without a context argument, so calls and prepared answers are kept
// in globals, which SetUp resets for each HookTest.
std::vector<HookCall> g_device_calls;
std::vector<HookCall> g_filter_calls;
int g_filter_answer = 1;
int g_char_output_answer = 0;
std::string g_char_output_seen;

// The text is copied, since the pointer need not outlive the call. The 42 is a recognisable
// answer, by which os_command can be seen to return the hook's own result.
int record_device(int op, int value, void* data) {
    g_device_calls.push_back({op, value, data != nullptr ? static_cast<const char*>(data) : ""});
    return 42;
}
int record_filter(int op, int value, void*) {
    g_filter_calls.push_back({op, value, ""});
    return g_filter_answer;
}
// A non-zero answer takes the character, zero lets it go on to the device. It is recorded before
// answering, so the seen text includes characters of both kinds.
int record_char_output(int number, char* c) {
    EXPECT_EQ(number, -1);
    g_char_output_seen.push_back(*c);
    return g_char_output_answer;
}

class HookTest : public testing::Test {
protected:
    void SetUp() override {
        g_device_calls.clear();
        g_filter_calls.clear();
        g_filter_answer = 1;
        g_char_output_answer = 0;
        g_char_output_seen.clear();
        os_hooks.device = record_device;
    }
    // Resetting the whole structure also clears what single tests set: the filter, the character
    // output function and startup_finished.
    void TearDown() override { os_hooks = OsHooks{}; }
    // Operation 2 carries one character in its value. Other operations, such as the flush with 3,
    // are left out.
    static std::string written() {
        std::string s;
        for (const auto& c : g_device_calls)
            if (c.op == 2) s.push_back(static_cast<char>(c.value));
        return s;
    }
};

TEST_F(HookTest, PutsGoesToTheDeviceHook) {
    dev_puts("ab");
    dev_flush();
    EXPECT_EQ(written(), "ab");
    // The string arrives as one call per character: 'a', 'b', then the flush.
    ASSERT_EQ(g_device_calls.size(), 3u);
    EXPECT_EQ(g_device_calls[2].op, 3);
}

// Screens loaded without display (local data blocks) suspend the display
// output; the character output follows that state.
TEST_F(HookTest, SuspendedDisplayWritesNothing) {
    scr_display_suspend(true);
    dev_putc('x');
    dev_puts("yz");
    scr_display_suspend(false);
    // Checked after resuming, so output made while suspended is dropped, not held back for later.
    EXPECT_TRUE(g_device_calls.empty());
    dev_putc('a');
    EXPECT_EQ(written(), "a");
}

TEST_F(HookTest, FilterAnsweringZeroConsumesTheCharacter) {
    os_hooks.output_filter = record_filter;
    g_filter_answer = 0;
    dev_putc('a');
    g_filter_answer = 1;
    dev_putc('b');
    dev_flush();
    EXPECT_EQ(written(), "b");
    // The filter is asked about 'a', 'b' and the flush. It answers 0 for the first alone, so the
    // device gets 'b' and operation 3.
    ASSERT_EQ(g_filter_calls.size(), 3u);
    EXPECT_EQ(g_filter_calls[0].value, 'a');
    EXPECT_EQ(g_filter_calls[2].op, 3);
    EXPECT_EQ(g_device_calls.back().op, 3);
}

TEST_F(HookTest, CharacterOutputFunctionIsOfferedFirst) {
    os_hooks.char_output = record_char_output;
    // With answer 1 the function takes 'a' and the device never sees it. With answer 0 'b' goes to
    // both, and 'c' goes to the device alone, which gives "ab" seen and "bc" written.
    g_char_output_answer = 1;
    dev_putc_filtered('a');
    g_char_output_answer = 0;
    dev_putc_filtered('b');
    dev_putc('c');  // the plain output does not ask it
    EXPECT_EQ(g_char_output_seen, "ab");
    EXPECT_EQ(written(), "bc");
}

TEST_F(HookTest, OsCommandGoesThroughTheDeviceHook) {
    EXPECT_EQ(os_command("ls -l"), 42);
    // This flag becomes the value passed with operation 10: 0 for the first command, 1 for the
    // second.
    os_hooks.startup_finished = true;
    EXPECT_EQ(os_command("date"), 42);
    ASSERT_EQ(g_device_calls.size(), 2u);
    EXPECT_EQ(g_device_calls[0].op, 10);
    EXPECT_EQ(g_device_calls[0].value, 0);
    EXPECT_EQ(g_device_calls[0].text, "ls -l");
    EXPECT_EQ(g_device_calls[1].value, 1);
    os_hooks.device = nullptr;
    // Without a device hook there is nothing to run the command, and the result is -1.
    EXPECT_EQ(os_command("date"), -1);
}

}  // namespace
