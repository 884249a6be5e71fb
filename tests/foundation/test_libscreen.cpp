// The screen-library interface: opening libraries by file name with the
// runtime's reports, memory libraries, closing, library screens, and copies
// between members and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/filelock.h"
#include "foundation/funclist.h"
#include "foundation/install.h"
#include "foundation/lib6.h"
#include "foundation/libscreen.h"
#include "foundation/oshooks.h"
#include "sm_alloc.h"
#include "sm_install.h"
#include "sm_lib.h"
#include "sm_msgs.h"
#include "support/lib6writer.h"
#include "support/objwriter.h"
#include "test_lib_support.h"
#include "zel/ufncall.h"

using namespace lib_test;
using ost_test::TempDir;

namespace {

// The reports shown while the screen manager counts as active.
struct Shown {
    // Several lines are joined by the literal marker "%N", as in "Warning for library X%NOpened
    // read-only"; the expected texts in the tests contain that marker unchanged.
    std::string text;
    std::string title;
};
// Shared by all tests through message_box(), which only appends. A test that checks for exactly
// one report in a loop has to clear it at the start of each turn, or the reports of the turn
// before are counted too.
std::vector<Shown> g_shown;

// Installed as the active hook. Tests that want the report on the error output instead put a null
// pointer here or reset all the report hooks.
bool active() { return true; }
// Both texts are copied into strings, so a test can compare them after the call that reported has
// returned.
void message_box(const char* text, const char* title) { g_shown.push_back({text, title}); }

class LibScreenTest : public ::testing::Test {
protected:
    // The format is registered before create_lib() needs it, and the hooks and message texts are
    // in place before a test body opens anything. A failed assertion here keeps the test body from
    // running, though TearDown() still runs.
    void SetUp() override {
        kv_lib8_register();
        g_shown.clear();
        lib_report_hooks().active = active;
        lib_report_hooks().message_box = message_box;
        messages = {{SM_ERRLIB, "Error in library"},     {SM_WARNLIB, "Warning for library"},
                    {SM_NOFILE, "File not found"},        {SM_LOPEN_ERR, "Library open error"},
                    {SM_LOPEN_WARN, "Library open warning"}, {SM_LIB_READONLY, "Opened read-only"},
                    {SM_REOPEN_AS_SLIB, "%s is open, not as the system library"},
                    {SM_REOPEN_THE_SLIB, "%s is the system library"},
                    {SM_LIB_FATAL_ERR, "Fatal"},          {SM_LIB_LERR_NOTLIB, "not a library"},
                    {SM_LIB_LERR_FILE, "File"}};
        for (const auto& [number, text] : messages) sm_msg_set(number, text);
        path = dir.file("app.lib");
        KvLibrary* lib = create_lib(path);
        ASSERT_NE(lib, nullptr);
        ASSERT_EQ(put_member(lib, "screen1", bytes_of("a screen")), 0);
        ASSERT_EQ(put_member(lib, "picture", bytes_of("binary picture data")), 0);
        // The library is closed again so that a test starts from a plain file and decides for
        // itself how to open it first; the mode of the first open governs what a later open by the
        // same name may do.
        kv_lib_close(lib);
    }
    // Libraries are closed first, while the temporary directory still exists: the fixture's
    // members are destroyed only after TearDown() returns.
    void TearDown() override {
        sm_l_close_all();
        lib_report_hooks() = LibReportHooks{};
        // Only the numbers in the fixture's own table are reset. A test that sets further texts
        // has to take them back itself, as the tests below do before they end.
        for (const auto& [number, text] : messages) sm_msg_set(number, nullptr);
    }

    TempDir dir;
    std::string path;
    // Kept as a member because SetUp() sets these texts and TearDown() walks the same list to
    // remove them.
    std::vector<std::pair<int, const char*>> messages;
};

TEST_F(LibScreenTest, OpeningTheSameFileTwiceGivesTheSameLibrary) {
    const int a = sm_l_open(path.c_str());
    ASSERT_GT(a, 0);
    EXPECT_EQ(sm_l_open(path.c_str()), a);
    EXPECT_EQ(lib_number_by_path(path.c_str()), a);
    // A library open read-only is not upgraded: the write request gets -1 and one report, and the
    // first number stays valid, which the successful close below shows.
    EXPECT_EQ(sm_l_open_write(path.c_str()), -1);  // open read-only already
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "Opened read-only");
    EXPECT_EQ(g_shown[0].title, "Library open error");
    EXPECT_EQ(sm_l_close(a), 0);
    // A number that no longer names an open library gives -2, so closing twice is an error result
    // and not a second success.
    EXPECT_EQ(sm_l_close(a), -2);
    EXPECT_EQ(lib_number_by_path(path.c_str()), -1);
}

TEST_F(LibScreenTest, ARefusedReopenLeavesTheOpenLibraryOpen) {
    const int a = sm_l_open(path.c_str());
    ASSERT_GT(a, 0);
    EXPECT_EQ(sm_l_open_syslib(path.c_str()), -1);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, path + " is open, not as the system library");
    EXPECT_NE(kv_lib_find(a), nullptr);
    EXPECT_EQ(sm_l_window(a, "absent", 0, 0), -2);
    EXPECT_EQ(sm_l_close(a), 0);

    // The same file is accepted as the system library once the ordinary open has been closed; the
    // refusal above came from how it was open, not from the file.
    const int system = sm_l_open_syslib(path.c_str());
    ASSERT_GT(system, 0);
    EXPECT_EQ(kv_lib_flags(kv_lib_find(system), LIB_FLAGS_GET, 0) & LIB_USER_SYSTEM, LIB_USER_SYSTEM);
    EXPECT_EQ(sm_l_open_syslib(path.c_str()), system);
    // The refusal works in the other direction too: an ordinary open of the system library gets
    // -1, with a text of its own, and the system library stays open.
    EXPECT_EQ(sm_l_open(path.c_str()), -1);
    EXPECT_EQ(g_shown.back().text, path + " is the system library");
    EXPECT_NE(kv_lib_find(system), nullptr);
}

TEST_F(LibScreenTest, OpenForWritingMirrorsTheStatus) {
    const int a = sm_l_open_write(path.c_str());
    ASSERT_GT(a, 0);
    EXPECT_TRUE(g_shown.empty());
    KvLibrary* lib = kv_lib_find(a);
    // Masking two bits and comparing with one checks both at once: the writable bit must be set
    // and the configuration-management bit must be clear.
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_GET, 0) & (LIB_USER_WRITABLE | LIB_USER_CM), LIB_USER_WRITABLE);
    // A library open for writing also serves a request to read, so the plain open gives the same
    // number. The opposite order, read and then write, is refused.
    EXPECT_EQ(sm_l_open(path.c_str()), a);
    EXPECT_EQ(sm_l_open_write(path.c_str()), a);
}

TEST_F(LibScreenTest, AFileThatCannotBeWrittenOpensReadOnlyWithAWarning) {
    // Permission bits do not stop the superuser from writing, so the chmod below would not cause
    // the fallback this test looks for.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser writes every file";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const int a = sm_l_open_write(path.c_str());
    // Falling back to read-only counts as success: the caller gets a usable number and learns of
    // the change only from the warning and from the cleared writable bit.
    ASSERT_GT(a, 0);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].title, "Library open warning");
    EXPECT_EQ(g_shown[0].text, "Warning for library " + path + "%NOpened read-only");
    EXPECT_EQ(kv_lib_flags(kv_lib_find(a), LIB_FLAGS_GET, 0) & LIB_USER_WRITABLE, 0);
}

// The middleware hook's answer to request 108, and the file it hands over.
int g_middleware_answer = 0;
// Empty means that the hook hands over no file and leaves the caller's file pointer as it was.
std::string g_middleware_file;

// Requests other than the open are answered with 0 and otherwise ignored, so the hook affects
// nothing but library opening.
int middleware(int request, void* data) {
    if (request != LIB_MIDDLEWARE_OPEN) return 0;
    auto* open = static_cast<LibMiddlewareOpen*>(data);
    // The file is opened without asking for write access, which is why a write request served by
    // it ends in a read-only library and a warning.
    if (!g_middleware_file.empty()) *open->file = kv_disk_open(g_middleware_file.c_str(), KV_MODE_LOCK);
    return g_middleware_answer;
}

TEST_F(LibScreenTest, TheMiddlewareHookIsAskedFirst) {
    // The middleware hook is global and TearDown() does not reset it, so the earlier value is kept
    // here and put back after the cases.
    const OsMiddlewareHook saved = os_hooks.middleware;
    os_hooks.middleware = middleware;
    struct Case {
        const char* what;
        int answer;
        bool hands_file;
        int want;            // 0: a library number
        const char* title;   // of the one report, or null
    };
    // The answer decides the result: 1 becomes -6 without a report, -1 becomes -1 with an error
    // report, and 0 goes on to open. With 0 the file handed over is used if there is one;
    // otherwise the path is looked up in the usual way and opens for writing without a warning.
    const Case cases[] = {
        {"declined", 1, false, -6, nullptr},
        {"failed", -1, false, -1, "Library open error"},
        {"a read-only file for a write request", 0, true, 0, "Library open warning"},
        {"nothing handed: the file is looked up", 0, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        g_middleware_answer = c.answer;
        g_middleware_file = c.hands_file ? path : "";
        const int result = sm_l_open_write(path.c_str());
        // The number a successful open gives is not fixed, so 0 in the table stands for any
        // positive result.
        if (c.want == 0) EXPECT_GT(result, 0);
        else EXPECT_EQ(result, c.want);
        if (c.title == nullptr) {
            EXPECT_TRUE(g_shown.empty());
        } else {
            ASSERT_EQ(g_shown.size(), 1u);
            EXPECT_EQ(g_shown[0].title, c.title);
        }
        // Closing lets the next case start with the file not open, so that it does not simply get
        // the existing number back.
        if (result > 0) sm_l_close(result);
    }
    os_hooks.middleware = saved;
}

TEST_F(LibScreenTest, FailuresAreReportedOnceWithTheirTexts) {
    const std::string not_library = dir.file("plain.lib");
    // This file can be read far enough to be told apart from a library, so its report ends in "not
    // a library". The text file further down fails earlier, and its report ends in "File".
    ost_test::ObjWriter w;
    w.header(0x0752, 5).end();
    w.write_to(not_library);
    // Taken before the attempt, this is the number the library would have received. Finding
    // nothing under it afterwards shows that the failed open left no library behind.
    const int before = kv_lib_next_number();
    EXPECT_EQ(sm_l_open(not_library.c_str()), -3);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "Error in library " + not_library + "%NFatal -> not a library.");
    EXPECT_EQ(g_shown[0].title, "Library open error");
    EXPECT_EQ(kv_lib_find(before), nullptr);

    // A missing file gives -1 and a plain "File not found", while a file that exists but cannot be
    // used as a library gives -3 and a "Fatal -> ..." text.
    EXPECT_EQ(sm_l_open(dir.file("missing.lib").c_str()), -1);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[1].text, "Error in library " + dir.file("missing.lib") + "%NFile not found");

    // A text file read without fault fails its header read: FILE, no errno.
    const std::string text_file = dir.file("notes.lib");
    {
        std::FILE* f = std::fopen(text_file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("some notes, not a library\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(sm_l_open(text_file.c_str()), -3);
    ASSERT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_shown[2].text, "Error in library " + text_file + "%NFatal -> File.");

    // Without an active screen manager the report goes to the error output.
    lib_report_hooks() = LibReportHooks{};
    // Capturing starts just before the call so that the comparison covers this one report and
    // nothing printed earlier.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_l_open(dir.file("missing.lib").c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: library " + dir.file("missing.lib") + " could not be opened.\n");
}

TEST_F(LibScreenTest, TheExtensionIsAddedWhenTheNameHasNone) {
    // The name passed ends in "app" and the file on disk is "app.lib"; finding "screen1"
    // afterwards shows that the fixture's library was the one opened.
    const int a = sm_l_open(dir.file("app").c_str());
    ASSERT_GT(a, 0);
    EXPECT_NE(kv_lib_member_lookup(kv_lib_find(a), "screen1"), nullptr);
}

TEST_F(LibScreenTest, MemoryLibrariesAndClosingThemAll) {
    const Bytes image = ost_test::read_file(path);
    // The size is passed because the image is binary and cannot be measured as a C string. The
    // last argument asks for a system library: 1 sets LIB_USER_SYSTEM here, and the later test
    // that passes 0 finds only LIB_USER_WRITABLE.
    const int memory = sm_l_open_memlib(reinterpret_cast<const char*>(image.data()), image.size(), 1);
    ASSERT_GT(memory, 0);
    KvLibrary* lib = kv_lib_find(memory);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_GET, 0), LIB_USER_SYSTEM | LIB_USER_WRITABLE);
    EXPECT_EQ(get_member(lib, "screen1"), bytes_of("a screen"));
    // 7 is the length of "garbage" without its terminating zero. The refusal adds the one report
    // counted on the next line.
    EXPECT_EQ(sm_l_open_memlib("garbage", 7, 0), -1);
    EXPECT_EQ(g_shown.size(), 1u);
    const int disk = sm_l_open(path.c_str());
    ASSERT_GT(disk, 0);
    // One call closes the memory library and the library opened from disk alike; neither number
    // can be found afterwards.
    EXPECT_EQ(sm_l_close_all(), 0);
    EXPECT_EQ(kv_lib_find(memory), nullptr);
    EXPECT_EQ(kv_lib_find(disk), nullptr);
}

TEST_F(LibScreenTest, LibraryScreensAreLookedUp) {
    const int a = sm_l_open(path.c_str());
    ASSERT_GT(a, 0);
    EXPECT_EQ(sm_l_window(a, "absent", 1, 1), -2);
    EXPECT_EQ(sm_l_form(a, "absent"), -2);
    EXPECT_EQ(sm_l_at_cur(a, "absent"), -2);
    // An unknown library number gives the same -2 as an absent member, so the result alone does
    // not tell the two apart.
    EXPECT_EQ(sm_l_window(a + 100, "screen1", 1, 1), -2);
    // The library stays usable after a miss.
    EXPECT_NE(kv_lib_member_lookup(kv_lib_find(a), "screen1"), nullptr);
}

TEST_F(LibScreenTest, MembersAreCopiedToAndFromFiles) {
    const int a = sm_l_open_write(path.c_str());
    ASSERT_GT(a, 0);
    // No library number is passed: the member is searched for by name in what is open, here only
    // this library. The result is the name of a temporary file, and the caller has to remove the
    // file and then release the name with sm_ffree().
    char* temp = lib_member_extract_binary("picture");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(ost_test::read_file(temp), bytes_of("binary picture data"));
    std::remove(temp);
    sm_ffree(temp);
    EXPECT_EQ(lib_member_extract_binary("absent"), nullptr);

    const std::string source = dir.write("source.bin", std::string_view("imported bytes"));
    // With -1 as the last argument the new member ends up with the status MEMBER_STATUS_FREE,
    // checked two lines below.
    EXPECT_EQ(lib_member_import_file(a, "imported", source.c_str(), -1), 0);
    EXPECT_EQ(get_member(kv_lib_find(a), "imported"), bytes_of("imported bytes"));
    EXPECT_EQ(kv_lib_status_by_name(kv_lib_find(a), "imported"), MEMBER_STATUS_FREE);
    // The failures have separate results: -1 for a source file that cannot be read, -4 for an
    // unknown library number and -3, further down, for a library open read-only.
    EXPECT_EQ(lib_member_import_file(a, "x", dir.file("absent.bin").c_str(), -1), -1);
    EXPECT_EQ(lib_member_import_file(a + 100, "x", source.c_str(), -1), -4);
    // The close is needed before the read-only case: opening again while the library is still open
    // for writing would return the same writable library, and the import would not be refused.
    sm_l_close(a);

    const int read_only = sm_l_open(path.c_str());
    ASSERT_GT(read_only, 0);
    EXPECT_EQ(lib_member_import_file(read_only, "x", source.c_str(), -1), -3);
}

}  // namespace

namespace {

// A library of the earlier read-only format opened for writing is used
// read-only as an older version, with the downgrade warning.
TEST_F(LibScreenTest, AnOlderFormatOpenedForWritingIsDowngraded) {
    // Registered in addition to the format from SetUp(); the old file can be opened only once its
    // format is known.
    kv_lib6_register();
    sm_msg_set(SM_LIB_DOWNGRADE, "Downgraded: the library is %s");
    sm_msg_set(SM_OLDER, "older");
    sm_msg_set(SM_UPGRADE, "Upgrade it");
    const std::string old_path = dir.write("old.lib", ost_test::lib6_indexed({{"a", bytes_of("data")}}, true));

    const int a = sm_l_open_write(old_path.c_str());
    ASSERT_GT(a, 0);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].title, "Library open warning");
    // The text is put together from three messages: "older" fills the %s of the downgrade message,
    // and the upgrade advice follows after two spaces.
    EXPECT_EQ(g_shown[0].text, "Warning for library " + old_path + "%NDowngraded: the library is older  Upgrade it");
    const int flags = kv_lib_flags(kv_lib_find(a), LIB_FLAGS_GET, 0);
    // Three bits are masked and two expected, so the comparison also requires the writable bit to
    // be clear.
    EXPECT_EQ(flags & (LIB_USER_VERSION_RO | LIB_USER_OLDER | LIB_USER_WRITABLE),
              LIB_USER_VERSION_RO | LIB_USER_OLDER);
    const std::string source = dir.write("source.bin", std::string_view("bytes"));
    // A library read-only because of its version refuses an import with -2, where one merely
    // opened for reading gives -3.
    EXPECT_EQ(lib_member_import_file(a, "x", source.c_str(), -1), -2);
    for (const int number : {SM_LIB_DOWNGRADE, SM_OLDER, SM_UPGRADE}) sm_msg_set(number, nullptr);
}

int g_cm_accepts = 0;
std::string g_cm_system;
// Records the system it was asked about and returns g_cm_accepts: 1 lets the library stay
// writable, 0 makes the check turn it read-only.
int cm_available_fake(const char* system, int) {
    g_cm_system = system;
    return g_cm_accepts;
}

// A writable library under configuration management whose system is not
// available is made read-only with a warning.
TEST_F(LibScreenTest, ALibraryWhoseConfigurationManagementFailsIsMadeReadOnly) {
    sm_msg_set(SM_LIB_BADCM, "no %s here");
    const LibCmHooks saved = lib_cm_hooks();
    lib_cm_hooks().available = cm_available_fake;
    const int a = sm_l_open_write(path.c_str());
    ASSERT_GT(a, 0);
    // Of the setting "tool -x" only the first word reaches the hook as the system name, as the
    // comparison with "tool" below shows. The setting is made in the library layer, so
    // lib_flags_sync() follows to bring the screen interface's flags in line.
    ASSERT_EQ(kv_lib_cm_set(kv_lib_find(a), "tool -x"), 0);
    ASSERT_EQ(lib_flags_sync(a), 0);

    // The accepting pass comes first: it shows that a successful check reports nothing and leaves
    // the library both writable and under configuration management.
    g_cm_accepts = 1;
    lib_cm_check_all();
    EXPECT_EQ(g_cm_system, "tool");
    EXPECT_TRUE(g_shown.empty());
    EXPECT_EQ(kv_lib_flags(kv_lib_find(a), LIB_FLAGS_GET, 0) & (LIB_USER_WRITABLE | LIB_USER_CM),
              LIB_USER_WRITABLE | LIB_USER_CM);

    g_cm_accepts = 0;
    lib_cm_check_all();
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].title, "Library open warning");
    EXPECT_EQ(g_shown[0].text, "Warning for library " + path + "%NOpened read-only%Nno tool here");
    EXPECT_EQ(kv_lib_flags(kv_lib_find(a), LIB_FLAGS_GET, 0) & LIB_USER_WRITABLE, 0);

    // The check is on now: a later open of the library runs it too.
    sm_l_close(a);
    g_shown.clear();
    // No lib_cm_check_all() is called this time. The setting was stored with the library and
    // survived the close, so the open itself finds it, runs the check and warns.
    const int again = sm_l_open_write(path.c_str());
    ASSERT_GT(again, 0);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "Warning for library " + path + "%NOpened read-only%Nno tool here");
    EXPECT_EQ(kv_lib_flags(kv_lib_find(again), LIB_FLAGS_GET, 0) & LIB_USER_WRITABLE, 0);

    // Without an active screen manager the warning goes to the error output.
    const std::string other = dir.file("other.lib");
    kv_lib_close(create_lib(other));
    const int b = sm_l_open_write(other.c_str());
    ASSERT_GT(b, 0);
    ASSERT_EQ(kv_lib_cm_set(kv_lib_find(b), "tool"), 0);
    lib_report_hooks() = LibReportHooks{};
    testing::internal::CaptureStderr();
    // The first library is still open here but already read-only. Only the other library appears
    // in the output, so a library that was turned read-only earlier is not reported again.
    lib_cm_check_all();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: library " + other + " opened read-only due to CM failure.\n");
    lib_cm_hooks() = saved;
    sm_msg_set(SM_LIB_BADCM, nullptr);
}

}  // namespace

namespace {

// Reopening an open library by name: the request must agree with how it is open.
TEST_F(LibScreenTest, AReopenMustAgreeWithHowTheLibraryIsOpen) {
    struct Case {
        const char* what;
        int (*first)(const char*);
        int (*second)(const char*);
        bool same;              // the second gives the first's number
        std::string refusal;    // the report of a refusal
    };
    // Two rules show in these cases: system and ordinary use exclude each other in both
    // directions, and a read request is met by whatever ordinary open came first.
    const Case cases[] = {
        {"written, then as system library", sm_l_open_write, sm_l_open_syslib, false,
         path + " is open, not as the system library"},
        {"system library, then for writing", sm_l_open_syslib, sm_l_open_write, false, path + " is the system library"},
        {"read, then read", sm_l_open, sm_l_open, true, ""},
        {"written, then read", sm_l_open_write, sm_l_open, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        const int first = c.first(path.c_str());
        ASSERT_GT(first, 0);
        const int second = c.second(path.c_str());
        if (c.same) {
            EXPECT_EQ(second, first);
            EXPECT_TRUE(g_shown.empty());
        } else {
            EXPECT_EQ(second, -1);
            ASSERT_EQ(g_shown.size(), 1u);
            EXPECT_EQ(g_shown[0].text, c.refusal);
            EXPECT_EQ(g_shown[0].title, "Library open error");
        }
        // The first library must survive whatever the second call did. It is closed right after so
        // that its mode does not carry over into the next case.
        EXPECT_NE(kv_lib_find(first), nullptr);
        EXPECT_EQ(sm_l_close(first), 0);
    }
    // Library numbers are positive, so 0 and -1 can name none and are answered like a number
    // already closed.
    EXPECT_EQ(sm_l_close(0), -2);
    EXPECT_EQ(sm_l_close(-1), -2);
    EXPECT_EQ(lib_flags_sync(0), -2);
}

int g_answer = 0;
std::string g_hands;

int answering_middleware(int request, void* data) {
    if (request != LIB_MIDDLEWARE_OPEN) return 0;
    auto* open = static_cast<LibMiddlewareOpen*>(data);
    // As in the earlier hook, the pointer is written only when there is a file to hand over, and
    // that file is not opened for writing.
    if (!g_hands.empty()) *open->file = kv_disk_open(g_hands.c_str(), KV_MODE_LOCK);
    return g_answer;
}

// The texts of a failed middleware open and of a read-only fallback, in a
// message box and on the error output.
TEST_F(LibScreenTest, MiddlewareOutcomesAreReportedInTheirWords) {
    const OsMiddlewareHook saved = os_hooks.middleware;
    os_hooks.middleware = answering_middleware;
    struct Case {
        const char* what;
        int answer;
        bool hands;
        bool active;
        int want;              // 0: a library number
        std::string box;       // the message box's text, or ""
        std::string error_output;
    };
    // Each outcome appears twice, once with an active screen manager and once without. The result
    // is the same in both; only the place and the wording of the report change.
    const Case cases[] = {
        {"failed", -1, false, true, -1, "Error in library " + path + "%NFile not found", ""},
        {"failed, not active", -1, false, false, -1, "", "Error: library " + path + " could not be opened.\n"},
        {"read-only for a write request", 0, true, true, 0, "Warning for library " + path + "%NOpened read-only", ""},
        {"read-only for a write request, not active", 0, true, false, 0, "",
         "Warning: library " + path + " opened read-only.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        g_answer = c.answer;
        g_hands = c.hands ? path : "";
        // Taking away the active hook alone is enough to move the report to the error output, even
        // though message_box is still installed.
        lib_report_hooks().active = c.active ? active : nullptr;
        // Captured in the message box cases too, where the expected output is empty: a report goes
        // to one place, not to both.
        testing::internal::CaptureStderr();
        const int result = sm_l_open_write(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error_output);
        if (c.want == 0) {
            EXPECT_GT(result, 0);
            EXPECT_EQ(kv_lib_flags(kv_lib_find(result), LIB_FLAGS_GET, 0) & LIB_USER_WRITABLE, 0);
            sm_l_close(result);
        } else {
            EXPECT_EQ(result, c.want);
        }
        if (c.box.empty()) {
            EXPECT_TRUE(g_shown.empty());
        } else {
            ASSERT_EQ(g_shown.size(), 1u);
            EXPECT_EQ(g_shown[0].text, c.box);
        }
    }
    os_hooks.middleware = saved;
    g_hands.clear();
}

// A library whose read lock is held elsewhere cannot be opened; the library
// opened for the attempt is closed again.
TEST_F(LibScreenTest, ALibraryWhoseReadLockIsHeldElsewhereIsNotOpened) {
    const FlTiming saved = fl_timing();
    // The timeout of 200 ms with a retry after 20 ms keeps the blocked open below short. The
    // timing is shared by the whole process, so the saved values are put back at the end.
    FlTiming quick = saved;
    quick.timeout_ms = 200;
    quick.range_retry_ms = 20;
    fl_set_timing(quick);
    sm_msg_set(SM_LIB_REC_ERR, "Rec");
    sm_msg_set(SM_LIB_LERR_LOCK, "locked");
    // The holder is opened in the library layer and not through sm_l_open(). The screen interface
    // therefore does not find the path already open, which the lookup giving -1 below confirms,
    // and has to get its own read lock.
    KvLibrary* holder = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(holder, nullptr);
    // The batch keeps the library locked until kv_lib_batch_end(), so the open in between runs
    // into its timeout.
    ASSERT_EQ(kv_lib_batch_begin(holder, "holding"), 0);
    const int next = kv_lib_next_number();
    EXPECT_EQ(sm_l_open(path.c_str()), -1);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "Could not get read lock on library%N" + path + "%NRec -> locked.");
    EXPECT_EQ(g_shown[0].title, "Library open error");
    EXPECT_EQ(kv_lib_find(next), nullptr);
    EXPECT_EQ(lib_number_by_path(path.c_str()), -1);
    ASSERT_EQ(kv_lib_batch_end(holder, 1), 0);
    kv_lib_close(holder);
    // The same open succeeds once the batch has ended and the holder is closed, so the lock was
    // the only obstacle.
    EXPECT_GT(sm_l_open(path.c_str()), 0);
    fl_set_timing(saved);
    sm_msg_set(SM_LIB_REC_ERR, nullptr);
    sm_msg_set(SM_LIB_LERR_LOCK, nullptr);
}

TEST_F(LibScreenTest, MemoryLibrariesHaveNoNameAndReportTheirFailure) {
    sm_msg_set(SM_MLOPEN_INIT, "Memory library unusable");
    const Bytes image = ost_test::read_file(path);
    const int memory = sm_l_open_memlib(reinterpret_cast<const char*>(image.data()), image.size(), 0);
    ASSERT_GT(memory, 0);
    EXPECT_EQ(kv_lib_flags(kv_lib_find(memory), LIB_FLAGS_GET, 0), LIB_USER_WRITABLE);
    char buffer[KV_NAME_MAX];
    EXPECT_STREQ(kv_lib_name(kv_lib_find(memory), LIB_NAME_GET_LOGICAL, buffer, sizeof buffer), "");
    // The memory library's logical name is the empty string, yet looking up an empty path must not
    // find it.
    EXPECT_EQ(lib_number_by_path(""), -1);

    Bytes not_library = image;
    // Changing this single byte is enough for the image to be refused as "not a library"; the rest
    // is still the fixture's valid library.
    not_library[8] = 5;
    EXPECT_EQ(sm_l_open_memlib(reinterpret_cast<const char*>(not_library.data()), not_library.size(), 1), -1);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].title, "Library open error");
    // A memory library has no name to show, so its report is one line: the message, a space and
    // the error, without the "%N" and path of a failed file open.
    EXPECT_EQ(g_shown[0].text, "Memory library unusable Fatal -> not a library.");
    sm_msg_set(SM_MLOPEN_INIT, nullptr);
}

// lib_error_report: nothing without an error; else the report, and a
// recoverable error is cleared by reading it.
TEST_F(LibScreenTest, ALibrarysErrorIsReportedOnce) {
    sm_msg_set(SM_LIB_REC_ERR, "Rec");
    sm_msg_set(SM_LIB_LERR_BUSY, "busy");
    const int a = sm_l_open(path.c_str());
    ASSERT_GT(a, 0);
    const Bytes image = ost_test::read_file(path);
    const int memory = sm_l_open_memlib(reinterpret_cast<const char*>(image.data()), image.size(), 0);
    ASSERT_GT(memory, 0);
    struct Case {
        const char* what;
        int library;
        bool error;
        bool active;
        int want;
        std::string box;
        std::string error_output;
    };
    // The line on the error output has no full stop after "opened", unlike the one printed when
    // opening a file fails.
    const Case cases[] = {
        {"no error", a, false, true, 0, "", ""},
        {"error", a, true, true, -1, "Error in library " + path + "%NRec -> busy.", ""},
        {"error, no logical name", memory, true, true, -1, "Error in library ???%NRec -> busy.", ""},
        {"error, not active", a, true, false, -1, "", "Error: library " + path + " could not be opened\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        KvLibrary* lib = kv_lib_find(c.library);
        ASSERT_NE(lib, nullptr);
        // The error is set anew for each case that wants one, because reporting it clears it
        // again.
        if (c.error) lib_error(lib, LIB_ERR_BUSY);
        lib_report_hooks().active = c.active ? active : nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(lib_error_report(lib), c.want);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error_output);
        // Checked in every case: the error is gone after the report, whether it went to the
        // message box or to the error output.
        EXPECT_EQ(kv_lib_error_get(lib, nullptr), LIB_ERR_NONE);
        if (c.box.empty()) {
            EXPECT_TRUE(g_shown.empty());
        } else {
            ASSERT_EQ(g_shown.size(), 1u);
            EXPECT_EQ(g_shown[0].text, c.box);
            EXPECT_EQ(g_shown[0].title, "Library open error");
        }
    }
    sm_msg_set(SM_LIB_REC_ERR, nullptr);
    sm_msg_set(SM_LIB_LERR_BUSY, nullptr);
}

// A member that cannot be opened (it is open for writing) is no window.
TEST_F(LibScreenTest, AMemberThatCannotBeOpenedIsNoWindow) {
    const int a = sm_l_open_write(path.c_str());
    ASSERT_GT(a, 0);
    // The writer stays open across both calls below. While it does, the member exists but cannot
    // be opened, which gives -6 and not the -2 of an absent member.
    KvFile* writing = kv_lib_member_open(kv_lib_find(a), "screen1", MEMBER_OPEN_WRITE, -1);
    ASSERT_NE(writing, nullptr);
    EXPECT_EQ(sm_l_window(a, "screen1", 1, 1), -6);
    EXPECT_EQ(sm_l_form(a, "screen1"), -6);
    // The member is closed before TearDown() closes the library it belongs to.
    kv_file_close(writing, 0);
}

}  // namespace

namespace {

// The library functions in the runtime's prototyped C interface, called by
// name as a control string calls them.
TEST_F(LibScreenTest, TheLibraryFunctionsAreInThePrototypedList) {
    capi_install();
    struct Case {
        const char* name;
        unsigned char mask;   // the argument count's bit and the text arguments' bits
    };
    // The highest bit is 1 shifted by the argument count, and the lower bits mark text arguments
    // from bit 0 up. For sm_l_window 16 | 2 means four arguments with the second a text; for
    // sm_l_open 2 | 1 means one argument, a text; for sm_l_close 2 alone means one argument that
    // is not a text.
    const Case cases[] = {
        {"sm_l_open", 2 | 1},   {"sm_l_open_write", 2 | 1}, {"sm_l_open_syslib", 2 | 1}, {"sm_l_close", 2},
        {"sm_l_window", 16 | 2}, {"sm_l_at_cur", 4 | 2},    {"sm_l_form", 4 | 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstalledFunction* entry = inst_list_search(IK_PROTO_FUNCS, c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->function, nullptr);
        EXPECT_EQ(entry->flags, 0x08);
        EXPECT_EQ(entry->arg_mask, c.mask);
    }
    // The path is quoted inside the control string to arrive as one text argument. The call hands
    // back the function's own result, here the library number, which is then written as digits
    // into the close calls.
    const int number = ufn_control_call(("sm_l_open(\"" + path + "\")").c_str());
    ASSERT_GT(number, 0);
    EXPECT_EQ(lib_number_by_path(path.c_str()), number);
    EXPECT_EQ(ufn_control_call(("sm_l_close(" + std::to_string(number) + ")").c_str()), 0);
    EXPECT_EQ(ufn_control_call(("sm_l_close(" + std::to_string(number) + ")").c_str()), -2);
}

}  // namespace

namespace {

// A member that cannot be copied out leaves no temporary file and says why.
TEST_F(LibScreenTest, AMemberThatCannotBeCopiedOutIsReported) {
    sm_msg_set(SM_LIB_ERR, "Library error");
    sm_msg_set(SM_LIB_ISOLATE, "Cannot copy into %s");
    sm_msg_set(SM_LIB_LERR_FORMAT, "damaged");
    const std::string bad = dir.file("bad.lib");
    KvLibrary* lib = create_lib(bad);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "alpha", bytes_of("a")), 0);
    ASSERT_EQ(put_member(lib, "gamma", bytes_of("g")), 0);
    kv_lib_close(lib);
    // The two entries exchange their units: each data record names the other.
    Bytes b = ost_test::read_file(bad);
    const StoredLibrary s{b};
    // The first entry's value is saved because the next line overwrites it; without it both
    // entries would end up naming the same unit.
    const unsigned first = u16_at(b, s.info(0) + 36);
    put16_at(b, s.info(0) + 36, u16_at(b, s.info(1) + 36));
    put16_at(b, s.info(1) + 36, first);
    dir.write("bad.lib", b);
    // The damage does not prevent the open. It shows only when a member's data is read and the
    // record found there names the other member.
    ASSERT_GT(sm_l_open(bad.c_str()), 0);

    EXPECT_EQ(lib_member_extract_binary("alpha"), nullptr);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].title, "Library error");
    const std::string head = "Cannot copy into ";
    const std::string tail = " Fatal -> damaged.";
    const std::string& text = g_shown[0].text;
    // This guards the cutting below: the sizes are unsigned, and a shorter text would make the
    // subtraction wrap round to a huge length.
    ASSERT_GT(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The temporary file's name is not known beforehand, so it is cut out of the report: what
    // remains after the 17 characters of the head and before the 18 of the tail.
    const std::string temp = text.substr(head.size(), text.size() - head.size() - tail.size());
    EXPECT_FALSE(std::filesystem::exists(temp)) << temp;
    for (const int number : {SM_LIB_ERR, SM_LIB_ISOLATE, SM_LIB_LERR_FORMAT}) sm_msg_set(number, nullptr);
}

}  // namespace

namespace {

// A library its file marks read-only opens for writing with the library
// layer's warning, read-only, and says so in its user flags.
TEST_F(LibScreenTest, ALibraryMarkedReadOnlyOpensWithAWarning) {
    sm_msg_set(SM_LIB_REC_ERR, "Rec");
    sm_msg_set(SM_LIB_LERR_READONLY, "read-only");
    Bytes image = ost_test::read_file(path);
    // This byte of the stored image carries the read-only mark. The image then replaces app.lib
    // under the same name, so path now leads to the marked library.
    image[9] = 3;
    dir.write("app.lib", image);
    struct Case {
        const char* what;
        int (*open)(const char*);
        std::string warning;  // "" for none
    };
    const Case cases[] = {
        {"for writing", sm_l_open_write, "Warning for library " + path + "%NRec -> read-only."},
        {"for reading", sm_l_open, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        const int number = c.open(path.c_str());
        ASSERT_GT(number, 0);
        if (c.warning.empty()) {
            EXPECT_TRUE(g_shown.empty());
        } else {
            ASSERT_EQ(g_shown.size(), 1u);
            EXPECT_EQ(g_shown[0].title, "Library open warning");
            EXPECT_EQ(g_shown[0].text, c.warning);
        }
        const int flags = kv_lib_flags(kv_lib_find(number), LIB_FLAGS_GET, 0);
        // The flags are the same for both requests: the mark is recorded even when no warning was
        // given, and the library is never writable.
        EXPECT_EQ(flags & (LIB_USER_MARKED_RO | LIB_USER_WRITABLE), LIB_USER_MARKED_RO);
        EXPECT_NE(kv_lib_member_lookup(kv_lib_find(number), "screen1"), nullptr);
        sm_l_close(number);
    }
    sm_msg_set(SM_LIB_REC_ERR, nullptr);
    sm_msg_set(SM_LIB_LERR_READONLY, nullptr);
}

}  // namespace

namespace {

// Once the configuration-management check is on, an open that leaves the
// library with an error (here a directory whose first record lies past the
// file's end) reports that error at once, whether or not the library is
// writable or under configuration management; the library number is still
// given back, and its error stays.
TEST_F(LibScreenTest, TheCheckReportsTheErrorAnOpenLeftOnTheLibrary) {
    std::string bytes;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char chunk[4096];
        // Only the n bytes actually read are appended, so a short last chunk is taken correctly,
        // and the loop ends when a read returns nothing.
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
        std::fclose(f);
    }
    // The loop below writes the bytes at 56 to 59, so the file must be long enough for those
    // places to exist.
    ASSERT_GT(bytes.size(), 0x3cu);
    // Four bytes of 0x7f give 0x7f7f7f7f, or 2139062143, far past the end of this small file. As
    // the bytes are equal, the value is the same in either byte order.
    for (size_t i = 0x38; i < 0x3c; ++i) bytes[i] = '\x7f';
    const std::string damaged = dir.write("damaged.lib", bytes);
    // Nothing is open yet, so this call has no library to report on; it is made to switch the
    // check on for the opens that follow.
    lib_cm_check_all();

    struct Case {
        const char* what;
        int (*open)(const char*);
        bool active;
    };
    const Case cases[] = {
        {"read-only, in a box", sm_l_open, true},
        {"for writing, in a box", sm_l_open_write, true},
        {"read-only, on the error output", sm_l_open, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        if (!c.active) lib_report_hooks() = LibReportHooks{};
        testing::internal::CaptureStderr();
        const int number = c.open(damaged.c_str());
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_GT(number, 0);
        if (c.active) {
            ASSERT_EQ(g_shown.size(), 1u);
            EXPECT_EQ(g_shown[0].title, "Library open error");
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix. The error's own words after it are left open, and the next line requires
            // only that there are some.
            EXPECT_EQ(g_shown[0].text.rfind("Error in library " + damaged + "%N", 0), 0u) << g_shown[0].text;
            EXPECT_GT(g_shown[0].text.size(), ("Error in library " + damaged + "%N").size());
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_TRUE(g_shown.empty());
            EXPECT_EQ(printed, "Error: library " + damaged + " could not be opened\n");
        }
        // Unlike the recoverable error in the lib_error_report() test, this one is still set after
        // it has been reported.
        EXPECT_NE(kv_lib_flags(kv_lib_find(number), LIB_FLAGS_STATUS, 0) & LIB_STATUS_ERROR, 0);
        sm_l_close(number);
        // Put back at the end of each turn because the last case resets all the hooks, and a case
        // that expects a message box needs both of them.
        lib_report_hooks().active = active;
        lib_report_hooks().message_box = message_box;
    }
}

}  // namespace
