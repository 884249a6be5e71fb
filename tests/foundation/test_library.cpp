// The library layer: numbers, the open-library list and its iterators, closes
// deferred by member files and iterators, the lock discipline, error blocks,
// names and flags, and the choice of format by the file header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/filelock.h"
#include "foundation/lib6.h"
#include "foundation/objsearch.h"
#include "foundation/oshooks.h"
#include "foundation/textscan.h"
#include "sm_alloc.h"
#include "sm_msgs.h"
#include "support/objwriter.h"
#include "test_lib_support.h"

using namespace lib_test;
using ost_test::ObjWriter;
using ost_test::TempDir;

namespace {

// Registers both library formats and shortens the lock waits, so that a test expecting a refused
// lock gets its answer after a 300 ms timeout. The tests open one or more handles on files in a
// temporary directory and check return values, recorded errors, lock state and library numbers.
// The list of open libraries, the lock timing, the message texts and the hooks are shared by the
// whole process. Tests therefore close what they open and put back what they change, and TearDown
// restores the timing.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv_lib8_register();
        kv_lib6_register();
        saved_timing = fl_timing();
        // Starts as a copy, so the timing fields not set below keep their values.
        FlTiming quick = saved_timing;
        quick.timeout_ms = 300;
        quick.range_retry_ms = 20;
        fl_set_timing(quick);
    }
    void TearDown() override { fl_set_timing(saved_timing); }

    // The number of libraries an iterator visits.
    static int open_count() {
        // With no library open kv_lib_iter_new answers null, and the loop's first test then leaves
        // the count at 0.
        int n = 0;
        KvLibIterator* it = kv_lib_iter_new();
        while (it != nullptr && kv_lib_iter_next(it) != nullptr) ++n;
        kv_lib_iter_free(it);
        return n;
    }

    TempDir dir;
    std::string path = dir.file("test.lib");
    FlTiming saved_timing{};
};

// The next number is read first, so the test holds whatever earlier tests used up. Closing retires
// a number: the same file opened again gets next + 1, and next itself finds nothing.
TEST_F(LibraryTest, NumbersCountUpAndAreNeverReused) {
    const int next = kv_lib_next_number();
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(kv_lib_number(lib), next);
    EXPECT_EQ(kv_lib_find(next), lib);
    kv_lib_close(lib);
    EXPECT_EQ(kv_lib_find(next), nullptr);
    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(kv_lib_number(lib), next + 1);
    // Numbers that cannot belong to a library answer null: one below zero and one not handed out
    // yet.
    EXPECT_EQ(kv_lib_find(-1), nullptr);
    EXPECT_EQ(kv_lib_find(next + 100), nullptr);
    kv_lib_close(lib);
}

// With a member file open, the close is put off: the handle stays on the list marked CLOSE_PENDING
// and the file still reads its 7 bytes. Closing the file completes the library's close.
TEST_F(LibraryTest, CloseWaitsForTheLastMemberFile) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "m", bytes_of("content")), 0);
    KvFile* file = kv_lib_member_open(lib, "m", 0, -1);
    ASSERT_NE(file, nullptr);
    // Saved now because lib must not be used once the close has completed; the last check asks by
    // number instead.
    const int number = kv_lib_number(lib);
    kv_lib_close(lib);
    ASSERT_EQ(kv_lib_find(number), lib);
    EXPECT_TRUE(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0) & LIB_STATUS_CLOSE_PENDING);
    char buffer[16] = {};
    EXPECT_EQ(kv_file_read(file, buffer, sizeof buffer), 7);
    kv_file_close(file, 0);
    EXPECT_EQ(kv_lib_find(number), nullptr);
}

// Two iterators live when a is closed. Freeing the inner one leaves a on the list, because the
// outer one may still reach it; freeing the outer one, the last, lets a go.
TEST_F(LibraryTest, CloseWaitsForTheLastIterator) {
    KvLibrary* a = create_lib(path);
    KvLibrary* b = create_lib(dir.file("b.lib"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Taken with a and b open, and including whatever else the process holds open, so the checks
    // below compare with this count and not with 2.
    const int before = open_count();
    KvLibIterator* outer = kv_lib_iter_new();
    KvLibIterator* inner = kv_lib_iter_new();
    const int number = kv_lib_number(a);
    kv_lib_close(a);
    EXPECT_EQ(kv_lib_find(number), a);
    kv_lib_iter_free(inner);
    EXPECT_EQ(kv_lib_find(number), a);  // an iterator still lives
    // Libraries opened meanwhile are not visited by older iterators.
    KvLibrary* c = create_lib(dir.file("c.lib"));
    ASSERT_NE(c, nullptr);
    // Library c would add 100 where another adds 1, so a visit to it cannot pass for a correct
    // count.
    int visited = 0;
    while (KvLibrary* lib = kv_lib_iter_next(outer)) visited += lib == c ? 100 : 1;
    // The sum is unchanged because a is still visited although it was closed, while c is left out.
    EXPECT_EQ(visited, before);
    kv_lib_iter_free(outer);
    EXPECT_EQ(kv_lib_find(number), nullptr);
    EXPECT_EQ(open_count(), before);  // b and c; no null place is visited
    kv_lib_close(b);
    kv_lib_close(c);
}

// Both libraries are named by number, and the first is moved to the place of the second. The order
// starts as a, b and becomes b, a. An unknown target such as 9999 answers -1.
TEST_F(LibraryTest, ReorderMovesALibraryToAnotherPlace) {
    KvLibrary* a = create_lib(path);
    KvLibrary* b = create_lib(dir.file("b.lib"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Takes a new iterator for each call and frees it before returning. One left alive would keep
    // showing the order from before a reorder.
    auto order = []() {
        std::vector<KvLibrary*> libs;
        KvLibIterator* it = kv_lib_iter_new();
        while (KvLibrary* lib = kv_lib_iter_next(it)) libs.push_back(lib);
        kv_lib_iter_free(it);
        return libs;
    };
    // Positions are compared with each other and not with fixed values, since other libraries may
    // stand on the list.
    auto position = [&](KvLibrary* lib) {
        auto libs = order();
        return std::find(libs.begin(), libs.end(), lib) - libs.begin();
    };
    ASSERT_LT(position(a), position(b));
    EXPECT_EQ(kv_lib_reorder(kv_lib_number(b), kv_lib_number(a)), 0);
    EXPECT_LT(position(b), position(a));
    EXPECT_EQ(kv_lib_reorder(kv_lib_number(b), 9999), -1);
    kv_lib_close(a);
    kv_lib_close(b);
}

// The holder's batch keeps a write lock, so the lookup through other times out with LOCK. From
// then on the recorded error blocks other by itself, even after the batch has ended, until it is
// read into a record.
TEST_F(LibraryTest, ARecoverableErrorClearsWhenReadIntoARecord) {
    KvLibrary* holder = create_lib(path);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(put_member(holder, "m", bytes_of("x")), 0);
    KvLibrary* other = open_lib(path, 0);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(kv_lib_batch_begin(holder, "holding the write lock"), 0);
    EXPECT_EQ(kv_lib_member_lookup(other, "m"), nullptr);
    EXPECT_EQ(kv_lib_error_get(other, nullptr), LIB_ERR_LOCK);
    EXPECT_EQ(kv_lib_error_get(other, nullptr), LIB_ERR_LOCK);  // asking for the code keeps it
    ASSERT_EQ(kv_lib_batch_end(holder, 1), 0);
    EXPECT_EQ(kv_lib_member_lookup(other, "m"), nullptr);     // still blocked by the error
    KvLibError record{};
    EXPECT_EQ(kv_lib_error_get(other, &record), LIB_ERR_LOCK);
    EXPECT_EQ(record.code, LIB_ERR_LOCK);
    // source and line tell where the error was raised. They are checked just for being filled in,
    // so the place may move.
    EXPECT_NE(record.source, nullptr);
    EXPECT_GT(record.line, 0);
    EXPECT_EQ(kv_lib_error_get(other, nullptr), LIB_ERR_NONE);
    EXPECT_NE(kv_lib_member_lookup(other, "m"), nullptr);
    kv_lib_close(other);
    kv_lib_close(holder);
}

// The damaged file still opens; the format error comes with the first lookup. Reading a
// recoverable error into a record would clear it, but this one is read twice and goes on blocking
// lookups.
TEST_F(LibraryTest, AFatalErrorIsNeverCleared) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "m", bytes_of("x")), 0);
    kv_lib_close(lib);
    // The bytes are changed while the library is closed, so the next open starts from the damaged
    // file.
    Bytes b = ost_test::read_file(path);
    put16_at(b, 32, 0);  // map entry size 0
    dir.write("test.lib", b);
    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(kv_lib_member_lookup(lib, "m"), nullptr);
    KvLibError record{};
    EXPECT_EQ(kv_lib_error_get(lib, &record), LIB_ERR_FORMAT);
    EXPECT_EQ(kv_lib_error_get(lib, &record), LIB_ERR_FORMAT);
    EXPECT_EQ(kv_lib_member_lookup(lib, "m"), nullptr);
    // The comparison is exact: with the fatal error recorded, the status is ERROR and neither
    // writable bit is reported.
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), LIB_STATUS_ERROR);
    kv_lib_close(lib);
}

// WRITABLE speaks of the handle and FORMAT_WRITABLE of the format, so a handle opened for reading
// still reports the second. A refused create must leave the file unlocked, and
// kv_lib_make_readonly takes away WRITABLE alone.
TEST_F(LibraryTest, AWriteOnAReadOnlyLibraryLeavesNoLock) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    kv_lib_close(lib);
    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(kv_lib_member_create(lib, "m"), nullptr);
    // Queried before the error is taken, so this shows the state the failed create itself left
    // behind.
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);
    EXPECT_EQ(take_error(lib), LIB_ERR_READONLY);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), LIB_STATUS_FORMAT_WRITABLE);
    kv_lib_close(lib);
    lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), LIB_STATUS_WRITABLE | LIB_STATUS_FORMAT_WRITABLE);
    ASSERT_EQ(kv_lib_make_readonly(lib), 0);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), LIB_STATUS_FORMAT_WRITABLE);
    kv_lib_close(lib);
}

// The header fields to write, and the error code and detail that opening the file must give.
struct HeaderCase {
    const char* what;
    unsigned version;
    unsigned kind;
    unsigned extra;
    int want_code;
    int want_detail;
};

// Each file holds just a header and an end. Kind 5 is refused as no library, whatever its version.
// For kind 6 the detail carries the header's version: 2130 is 0x0852 in decimal, and the last row
// reports 0x0752 although it is the extra field that is wrong.
TEST_F(LibraryTest, TheFileHeaderSelectsTheFormat) {
    const HeaderCase cases[] = {
        {"not a library", 0x0752, 5, 0x0201, LIB_ERR_NOTLIB, 0},
        {"unknown version", 0x0852, 6, 0x0201, LIB_ERR_BADVERS, 2130},
        {"format 6, refused version", 0x0602, 6, 0x0000, LIB_ERR_BADVERS, 0x0602},
        {"format 8, wrong library version", 0x0752, 6, 0x0301, LIB_ERR_BADVERS, 0x0752},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjWriter w;
        w.header(c.version, c.kind, 0, c.extra).end();
        w.write_to(path);
        KvLibError error{};
        EXPECT_EQ(open_lib(path, 0, &error), nullptr);
        EXPECT_EQ(error.code, c.want_code);
        EXPECT_EQ(error.detail, c.want_detail);
    }
    KvLibError error{};
    EXPECT_EQ(open_lib(dir.file("missing.lib"), 0, &error), nullptr);
    EXPECT_EQ(error.code, LIB_ERR_FILE);
    // The detail is the system's error number, here 2 (ENOENT) for a file that does not exist.
    EXPECT_EQ(error.detail, 2);
}

// Requests nest and each needs its own POP. The query stays at 2 after the second request and
// after the first POP, and falls to 0 with the second POP.
TEST_F(LibraryTest, AWriteLockInsideAHeldWriteLockIsCoveredByIt) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib_lock(lib, LIB_LOCK_WRITE), 0);
    EXPECT_EQ(lib_lock(lib, LIB_LOCK_WRITE), 0);
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 2);
    EXPECT_EQ(lib_lock(lib, LIB_LOCK_POP), 0);
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 2);
    EXPECT_EQ(lib_lock(lib, LIB_LOCK_POP), 0);
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);
    EXPECT_EQ(kv_lib_error_get(lib, nullptr), LIB_ERR_NONE);
    kv_lib_close(lib);
}

// A text is a heading chosen by how grave the code is, an arrow, the message and a full stop. The
// detail is added as errno when it is not 0: the LOCK error shows 11, while NOTLIB with 0 shows
// none. No error gives its message without a heading.
TEST_F(LibraryTest, ErrorTextsNameTheHeadingTheCodeAndTheDetail) {
    sm_msg_set(SM_LIB_FATAL_ERR, "Fatal library error");
    sm_msg_set(SM_LIB_REC_ERR, "Library warning");
    sm_msg_set(SM_LIB_LERR_NOTLIB, "Not a library");
    sm_msg_set(SM_LIB_LERR_LOCK, "Library locked");
    sm_msg_set(SM_LIB_NO_ERR, "No library error");
    const KvLibError notlib{LIB_ERR_NOTLIB, nullptr, 0, 0};
    const KvLibError lock{LIB_ERR_LOCK, nullptr, 0, 11};
    const KvLibError none{};
    char buffer[128];
    EXPECT_STREQ(kv_lib_error_text(&notlib, buffer, sizeof buffer), "Fatal library error -> Not a library.");
    EXPECT_STREQ(kv_lib_error_text(&lock, buffer, sizeof buffer), "Library warning -> Library locked (errno=11).");
    // Without a buffer the text is allocated, and the caller has to free it with sm_ffree.
    char* copy = kv_lib_error_text(&none, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "No library error.");
    sm_ffree(copy);
    // Setting a null text takes the test's messages out again, so that later tests do not see
    // them.
    for (int number : {SM_LIB_FATAL_ERR, SM_LIB_REC_ERR, SM_LIB_LERR_NOTLIB, SM_LIB_LERR_LOCK, SM_LIB_NO_ERR}) {
        sm_msg_set(number, nullptr);
    }
}

// Asks for the kinds of name on a writable handle, then on one opened for reading, and last on one
// whose file was detached.
TEST_F(LibraryTest, NamesAndTheDescriptionLine) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    char buffer[400];
    EXPECT_EQ(std::string(kv_lib_name(lib, LIB_NAME_FILE, buffer, sizeof buffer)), path);
    char number[8];
    // The description pads the number to two places, so library 3 would begin with a space and
    // then 3.
    std::snprintf(number, sizeof number, "%2d", kv_lib_number(lib));
    EXPECT_EQ(std::string(kv_lib_name(lib, LIB_NAME_DESCRIPTION, buffer, sizeof buffer)),
              std::string(number) + ": Velmora Ver 7.82 Lib Ver 2.01 - " + path);
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_GET_LOGICAL, buffer, sizeof buffer), "");
    char logical[] = "my.lib";
    // Setting answers the very pointer passed in; the stored name has to be asked for separately.
    EXPECT_EQ(kv_lib_name(lib, LIB_NAME_SET_LOGICAL, logical), logical);
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_GET_LOGICAL, buffer, sizeof buffer), "my.lib");
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_CM, buffer, sizeof buffer), "");
    // An unknown kind answers null, while a known kind with nothing to tell, as in the line above,
    // answers an empty string.
    EXPECT_EQ(kv_lib_name(lib, 7, buffer, sizeof buffer), nullptr);
    kv_lib_close(lib);

    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    std::snprintf(number, sizeof number, "%2d", kv_lib_number(lib));
    char* line = kv_lib_name(lib, LIB_NAME_DESCRIPTION, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line), std::string(number) + ": Velmora Ver 7.82 Lib Ver 2.01 - " + path + ", Opened Read Only");
    sm_ffree(line);
    // The file object now belongs to the caller and is closed separately below. The library handle
    // stays valid for names and status until its own close.
    KvFile* file = kv_lib_detach(lib);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_FILE, buffer, sizeof buffer), "(No File)");
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), LIB_STATUS_DETACHED);
    kv_lib_close(lib);
    kv_file_close(file, 0);
}

// SET, OR and AND answer the value from before the change. The flags go from 0 to 3, then 3 | 8 =
// 11, then 11 & 9 = 9, which GET reads without changing it.
TEST_F(LibraryTest, UserFlagsAreSetAndCombined) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_SET, 3), 0);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_OR, 8), 3);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_AND, 9), 11);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_GET, 0), 9);
    // An operation that does not exist answers 0 and not the flags, which are 9 at this point.
    EXPECT_EQ(kv_lib_flags(lib, 9, 0), 0);
    kv_lib_user_set(lib, "a_rather_long_name");
    // The user name is cut to its first 8 characters.
    EXPECT_STREQ(kv_lib_user_get(lib), "a_rather");
    kv_lib_close(lib);
}

// The member is a bare header of kind 12 stored as menu.mnu. Asking for menu with kind 12 finds
// it, so the search supplies the extension itself.
TEST_F(LibraryTest, TheObjectSearchFindsMembersOfOpenLibraries) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ObjWriter w;
    w.header(0x0752, 12).end();
    ASSERT_EQ(put_member(lib, "menu.mnu", w.bytes()), 0);
    KvFile* file = kv_object_open("menu", 12, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kv_lib_of_file(file), lib);
    char buffer[KV_NAME_MAX];
    // Form 2 of the file name is the member name alone, without the library's path in front.
    EXPECT_STREQ(kv_file_name(file, 2, buffer, sizeof buffer), "menu.mnu");
    kv_file_close(file, 0);
    EXPECT_EQ(kv_object_open("menu", 0, 0), nullptr);  // a menu script is no screen
    // Passed over while the library says so.
    kv_lib_flags(lib, LIB_FLAGS_OR, LIB_USER_NO_SEARCH);
    // Even the full member name finds nothing now, so the miss comes from the flag and not from
    // the extension.
    EXPECT_EQ(kv_object_open("menu.mnu", 12, 0), nullptr);
    kv_lib_close(lib);
}

// An image opened from memory can be read but lacks WRITABLE in its status. The empty library from
// kv_library_load_copy does accept a new member.
TEST_F(LibraryTest, ALibraryLoadsIntoMemory) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "in memory", bytes_of("memory member")), 0);
    kv_lib_close(lib);
    const Bytes image = ost_test::read_file(path);
    lib = kv_library_open_memory(image.data(), static_cast<long>(image.size()));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(get_member(lib, "in memory"), bytes_of("memory member"));
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), LIB_STATUS_FORMAT_WRITABLE);
    kv_lib_close(lib);
    lib = kv_library_load_copy(nullptr);  // an empty library in memory
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "fresh", bytes_of("fresh")), 0);
    EXPECT_EQ(get_member(lib, "fresh"), bytes_of("fresh"));
    kv_lib_close(lib);
}

// The description line's tail follows the header's sub byte, the file's mode
// and the error block.
TEST_F(LibraryTest, TheDescriptionLineTellsHowTheLibraryIsOpen) {
    struct Case {
        const char* what;
        int create_mode;  // how the library file is made
        int sub;          // sub byte written over the header's, or -1
        int open_mode;
        bool blocked;
        const char* tail;
    };
    const int create = LIB_OPEN_WRITE | LIB_OPEN_CREATE;
    // A sub byte of 3 replaces the note on how the file was opened: rows two and three share one
    // tail although one asks for writing and the other does not. The notes on locks and on the
    // error follow the open mode when there is one.
    const Case cases[] = {
        {"writable", create, -1, LIB_OPEN_WRITE, false, ""},
        {"marked read only", create, 3, LIB_OPEN_WRITE, false, ", Marked Read Only"},
        {"marked read only, opened for reading", create, 3, 0, false, ", Marked Read Only"},
        {"external locks", create | LIB_OPEN_LOCK | LIB_OPEN_EXT_LOCKS, -1, LIB_OPEN_WRITE, false, ", Using Ext. Locks"},
        {"external locks, read only", create | LIB_OPEN_LOCK | LIB_OPEN_EXT_LOCKS, -1, 0, false,
         ", Opened Read Only, Using Ext. Locks"},
        {"error blocked", create, -1, 0, true, ", Opened Read Only, Error Blocked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the last row may carry a changed sub byte or other lock settings, so each
        // row starts without a file.
        std::remove(path.c_str());
        KvLibrary* lib = open_lib(path, c.create_mode);
        ASSERT_NE(lib, nullptr);
        kv_lib_close(lib);
        if (c.sub >= 0) {
            Bytes image = ost_test::read_file(path);
            // Changed in the closed file's image, so the open below finds the new value in the
            // header.
            image[9] = static_cast<uint8_t>(c.sub);
            dir.write("test.lib", image);
        }
        lib = open_lib(path, c.open_mode);
        ASSERT_NE(lib, nullptr);
        // The error is recorded by hand. The description line must still be given, since it is the
        // one that reports the block.
        if (c.blocked) lib_error(lib, LIB_ERR_FORMAT);
        char line[400];
        char head[8];
        std::snprintf(head, sizeof head, "%2d", kv_lib_number(lib));
        EXPECT_EQ(std::string(kv_lib_name(lib, LIB_NAME_DESCRIPTION, line, sizeof line)),
                  std::string(head) + ": Velmora Ver 7.82 Lib Ver 2.01 - " + path + c.tail);
        kv_lib_close(lib);
    }
}

}  // namespace

namespace {

// An open spends a library number only once its handle is registered: a file
// refused by its header spends none, a format-6 library whose directory is
// damaged is registered first and spends one.
TEST_F(LibraryTest, OnlyAnOpenThatRegisteredSpendsANumber) {
    ObjWriter not_library;
    not_library.header(0x0752, 5, 0, 0x0201).end();
    ObjWriter unknown_version;
    unknown_version.header(0x0452, 6, 0, 0x0201).end();
    ObjWriter damaged_old;  // indexed layout whose name table has a long header
    damaged_old.header(0x0500, 6).long_record(10, 0, 0, {'m', 0}).end();
    struct Case {
        const char* what;
        Bytes image;
        int want_code;
        int spent;
    };
    // The number spent is how far kv_lib_next_number moves over the failed open: 0 for the three
    // files refused early and 1 for the damaged directory.
    const Case cases[] = {
        {"not a library", not_library.bytes(), LIB_ERR_NOTLIB, 0},
        {"unknown version", unknown_version.bytes(), LIB_ERR_BADVERS, 0},
        {"empty file", Bytes{}, LIB_ERR_FILE, 0},
        {"damaged format 6", damaged_old.bytes(), LIB_ERR_FORMAT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("test.lib", c.image);
        const int next = kv_lib_next_number();
        KvLibError error{};
        EXPECT_EQ(open_lib(path, 0, &error), nullptr);
        EXPECT_EQ(error.code, c.want_code);
        EXPECT_EQ(kv_lib_next_number(), next + c.spent);
        // The row that spends a number also leaves nothing on the list, so the failed open has
        // taken its handle off again.
        EXPECT_EQ(kv_lib_find(next), nullptr);
    }
}

// kv_lib_lock: a recorded error refuses reads and writes; an open check-in
// batch answers every request without touching the file; a lock held by
// another open of the file answers 1 and records LOCK.
TEST_F(LibraryTest, LockRequestsFollowTheDiscipline) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "m", bytes_of("x")), 0);
    // A second open of the same file, whose locks conflict with those of lib even within one
    // process.
    KvLibrary* other = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(other, nullptr);
    // One request: before prepares the state, operation goes to target, and after cleans up once
    // the answer, the recorded code and the lock query have been compared.
    struct Case {
        const char* what;
        std::function<void()> before;
        KvLibrary* target;
        int operation;
        int want;
        int want_code;    // recorded afterwards
        int want_query;   // the target file's lock query afterwards
        std::function<void()> after;
    };
    // The rows build on each other and must keep their order. The batch begun in the third stays
    // open until the seventh ends it, which is why lib's query shows 2 even after a POP. The fifth
    // leaves LOCK recorded on other; the sixth is refused with -1 because of that error, where the
    // fifth got 1 from the lock itself, and then clears it.
    const Case cases[] = {
        {"recoverable error, read", [&] { lib_error(lib, LIB_ERR_BUSY); }, lib, LIB_LOCK_READ, -1, LIB_ERR_BUSY, 0,
         [&] { take_error(lib); }},
        {"recoverable error, write", [&] { lib_error(lib, LIB_ERR_NOENTRY); }, lib, LIB_LOCK_WRITE, -1,
         LIB_ERR_NOENTRY, 0, [&] { take_error(lib); }},
        {"batch open, read", [&] { ASSERT_EQ(kv_lib_batch_begin(lib, "batch"), 0); }, lib, LIB_LOCK_READ, 0,
         LIB_ERR_NONE, 2, [] {}},
        {"batch open, pop", [] {}, lib, LIB_LOCK_POP, 0, LIB_ERR_NONE, 2, [] {}},
        {"held elsewhere, read", [] {}, other, LIB_LOCK_READ, 1, LIB_ERR_LOCK, 0, [] {}},
        {"held elsewhere, error already recorded", [] {}, other, LIB_LOCK_WRITE, -1, LIB_ERR_LOCK, 0,
         [&] { take_error(other); }},
        {"batch ended, read", [&] { ASSERT_EQ(kv_lib_batch_end(lib, 1), 0); }, other, LIB_LOCK_READ, 0,
         LIB_ERR_NONE, 1, [&] { EXPECT_EQ(lib_lock(other, LIB_LOCK_POP), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        EXPECT_EQ(lib_lock(c.target, c.operation), c.want);
        EXPECT_EQ(kv_lib_error_get(c.target, nullptr), c.want_code);
        EXPECT_EQ(kv_file_lock(c.target->file, LOCK_QUERY), c.want_query);
        c.after();
    }
    // The read lock from the last row was given back by its own POP.
    EXPECT_EQ(kv_file_lock(other->file, LOCK_QUERY), 0);
    // The status and the configuration-management string need a read lock:
    // held elsewhere, the status is 0 and the string none.
    ASSERT_EQ(kv_lib_batch_begin(lib, "again"), 0);
    // A status of 0 is not a status without flags here: the recorded LOCK error tells that the
    // question could not be answered.
    EXPECT_EQ(kv_lib_flags(other, LIB_FLAGS_STATUS, 0), 0);
    EXPECT_EQ(take_error(other), LIB_ERR_LOCK);
    char cm[64];
    EXPECT_EQ(kv_lib_name(other, LIB_NAME_CM, cm, sizeof cm), nullptr);  // so is the string
    EXPECT_EQ(take_error(other), LIB_ERR_LOCK);
    ASSERT_EQ(kv_lib_batch_end(lib, 1), 0);
    // Once the batch has ended, the same question gets its real answer.
    EXPECT_EQ(kv_lib_flags(other, LIB_FLAGS_STATUS, 0), LIB_STATUS_WRITABLE | LIB_STATUS_FORMAT_WRITABLE);
    kv_lib_close(other);
    kv_lib_close(lib);
}

// Sets a short text for each message so that the mapping from code to message shows in the result.
// The heading depends on the code alone, and the detail is shown as errno whenever it is not 0,
// even when it is a version such as 2130.
TEST_F(LibraryTest, EveryCodeHasItsHeadingAndMessage) {
    const std::pair<int, const char*> texts[] = {
        {SM_LIB_FATAL_ERR, "Fatal"}, {SM_LIB_REC_ERR, "Recoverable"},    {SM_MALLOC_MSG, "No memory"},
        {SM_LIB_LERR_FILE, "File"},  {SM_LIB_LERR_BADVERS, "Version"},   {SM_LIB_LERR_ROVERS, "Old version"},
        {SM_LIB_LERR_CANCEL, "Cancelled"}, {SM_LIB_LERR_NEW, "New"},    {SM_LIB_LERR_BADCM, "Bad CM"},
        {SM_LIB_LERR_DEFAULT, "Unknown"},
    };
    for (const auto& [number, text] : texts) sm_msg_set(number, text);
    struct Case {
        int code;
        int detail;
        const char* want;
    };
    // The last two codes have no message of their own and take the default one, yet still get
    // different headings: 150 is recoverable and 50 is fatal.
    const Case cases[] = {
        {LIB_ERR_FILE, 2, "Fatal -> File (errno=2)."},
        {LIB_ERR_BADVERS, 2130, "Fatal -> Version (errno=2130)."},
        {LIB_ERR_MALLOC, 12, "Fatal -> No memory (errno=12)."},
        {LIB_ERR_ROVERS, 1, "Recoverable -> Old version (errno=1)."},
        {LIB_ERR_BADCM, 0, "Recoverable -> Bad CM."},
        {LIB_ERR_NEW, 0, "Recoverable -> New."},
        {LIB_ERR_CANCEL, 0, "Recoverable -> Cancelled."},
        {150, 0, "Recoverable -> Unknown."},
        {50, 0, "Fatal -> Unknown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const KvLibError error{c.code, nullptr, 0, c.detail};
        char buffer[128];
        EXPECT_STREQ(kv_lib_error_text(&error, buffer, sizeof buffer), c.want);
    }
    // Removes the texts again, since the next test to ask for a message would otherwise get these.
    for (const auto& [number, text] : texts) sm_msg_set(number, nullptr);
}

// Detaching gives the file object back only while no member file or member
// listing uses it; a detached
// library keeps its number and says so in its names.
TEST_F(LibraryTest, DetachWaitsForMemberFilesAndIterators) {
    // A member file and then a member listing are tried one at a time, so each is shown to hold up
    // the detach by itself. BUSY is taken after each refusal, or the recorded error would stand in
    // the way of the next call.
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "m", bytes_of("x")), 0);
    KvFile* member = kv_lib_member_open(lib, "m", 0, -1);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(kv_lib_detach(lib), nullptr);
    EXPECT_EQ(take_error(lib), LIB_ERR_BUSY);
    kv_file_close(member, 0);
    KvEntryIterator* entries = kv_lib_entries_new(lib, -1);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(kv_lib_detach(lib), nullptr);
    EXPECT_EQ(take_error(lib), LIB_ERR_BUSY);
    kv_lib_entries_free(entries);

    KvFile* file = kv_lib_detach(lib);
    ASSERT_NE(file, nullptr);
    // Detaching takes away the file but not the place on the list, so the number still finds the
    // library.
    EXPECT_EQ(kv_lib_find(kv_lib_number(lib)), lib);
    char line[400];
    const std::string description = kv_lib_name(lib, LIB_NAME_DESCRIPTION, line, sizeof line);
    // Just the end of the line is compared, which leaves out the number and the versions in front.
    const std::string tail = " - (No File), Detached";
    ASSERT_GE(description.size(), tail.size());
    EXPECT_EQ(description.substr(description.size() - tail.size()), tail);
    lib_error(lib, LIB_ERR_FORMAT);
    // DETACHED is reported together with ERROR, although the writable bits are dropped when a
    // fatal error is recorded.
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), LIB_STATUS_ERROR | LIB_STATUS_DETACHED);
    kv_lib_close(lib);
    kv_file_close(file, 0);
}

// Tries the edges of the logical name: an empty string clears the one set before, and 300
// characters are cut to LIB_LOGICAL_NAME_MAX without an error.
TEST_F(LibraryTest, LogicalNamesAndNamesWithoutAFile) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    char buffer[400];
    char logical[] = "logical.lib";
    ASSERT_NE(kv_lib_name(lib, LIB_NAME_SET_LOGICAL, logical), nullptr);
    char empty[] = "";
    kv_lib_name(lib, LIB_NAME_SET_LOGICAL, empty);
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_GET_LOGICAL, buffer, sizeof buffer), "");
    const std::string long_name(300, 'n');
    // Copied to a char vector because kv_lib_name takes a pointer to writable characters; the null
    // has to be added by hand.
    std::vector<char> too_long(long_name.begin(), long_name.end());
    too_long.push_back('\0');
    kv_lib_name(lib, LIB_NAME_SET_LOGICAL, too_long.data());
    EXPECT_EQ(std::strlen(kv_lib_name(lib, LIB_NAME_GET_LOGICAL, buffer, sizeof buffer)), LIB_LOGICAL_NAME_MAX);
    kv_lib_close(lib);

    // A library in memory is named by its memory file.
    const Bytes image = ost_test::read_file(path);
    lib = kv_library_open_memory(image.data(), static_cast<long>(image.size()));
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_FILE, buffer, sizeof buffer), "*MEMORY*");
    kv_lib_close(lib);
}

// The iterator is made before the reorder and must still yield a before b. It is the order seen
// that counts, so the result of kv_lib_reorder is not checked.
TEST_F(LibraryTest, ReorderWaitsWhileAnIteratorLives) {
    KvLibrary* a = create_lib(path);
    KvLibrary* b = create_lib(dir.file("b.lib"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    KvLibIterator* it = kv_lib_iter_new();
    kv_lib_reorder(kv_lib_number(b), kv_lib_number(a));
    std::vector<KvLibrary*> order;
    while (KvLibrary* lib = kv_lib_iter_next(it)) order.push_back(lib);
    kv_lib_iter_free(it);
    EXPECT_LT(std::find(order.begin(), order.end(), a), std::find(order.begin(), order.end(), b));
    kv_lib_close(a);
    kv_lib_close(b);
}

TEST_F(LibraryTest, NoIteratorWhileNoLibraryIsOpen) {
    // The null answer holds just for an empty list, and the list is shared by the process, so the
    // test steps aside if a library is still open.
    if (open_count() != 0) GTEST_SKIP() << "another test left a library open";
    EXPECT_EQ(kv_lib_iter_new(), nullptr);
    EXPECT_EQ(kv_lib_iterators_live(), 0);
}

// kv_lib_open_path: create only with write; the middleware hook is asked first.
int g_open_answer = 0;
std::string g_open_hands;  // a file handed over read-only, or ""

// A middleware hook steered by the two globals above. Requests other than an open answer 0. For an
// open it puts a file into *open->file if g_open_hands names one, opened without KV_MODE_WRITE,
// and then answers g_open_answer.
int open_middleware(int request, void* data) {
    if (request != LIB_MIDDLEWARE_OPEN) return 0;
    auto* open = static_cast<LibMiddlewareOpen*>(data);
    if (!g_open_hands.empty()) *open->file = kv_disk_open(g_open_hands.c_str(), KV_MODE_LOCK);
    return g_open_answer;
}

// The first half runs without the test's hook. Create without write counts as a plain open, so the
// missing file is an error and none is made; create with write empties the library that was there.
// The second half puts the hook in and goes through its answers.
TEST_F(LibraryTest, OpeningByPathNormalisesTheModeAndAsksTheMiddleware) {
    KvLibError error{};
    EXPECT_EQ(open_lib(path, LIB_OPEN_CREATE, &error), nullptr);  // create without write
    EXPECT_EQ(error.code, LIB_ERR_FILE);
    EXPECT_FALSE(std::filesystem::exists(path));
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "gone", bytes_of("gone")), 0);
    kv_lib_close(lib);
    lib = open_lib(path, LIB_OPEN_WRITE | LIB_OPEN_CREATE, &error);  // create starts an empty library
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(member_names(lib).empty());
    ASSERT_EQ(put_member(lib, "kept", bytes_of("kept")), 0);
    kv_lib_close(lib);
    EXPECT_EQ(ost_test::read_file(path).size() % 16, 6u);

    // The hook is process-wide, so the old one is kept and put back after the loop.
    const OsMiddlewareHook saved = os_hooks.middleware;
    os_hooks.middleware = open_middleware;
    struct Case {
        const char* what;
        int answer;
        bool hands;
        bool want_handle;
        int want_code;
        int want_detail;
    };
    // The answer decides: -1 fails with FILE and detail 5, 1 gives neither a handle nor an error,
    // and 0 goes on. It then uses the file handed over or, if there is none, opens the path as
    // usual.
    const Case cases[] = {
        {"failed", -1, false, false, LIB_ERR_FILE, 5},
        {"declined silently", 1, false, false, LIB_ERR_NONE, 0},
        {"a read-only file for a write request", 0, true, true, LIB_ERR_READONLY, 0},
        {"nothing handed", 0, false, true, LIB_ERR_NONE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_open_answer = c.answer;
        g_open_hands = c.hands ? path : "";
        // Filled with an old error first, so that a wanted code of NONE shows that the open resets
        // the record.
        error = KvLibError{LIB_ERR_NOENTRY, nullptr, 0, 9};
        lib = open_lib(path, LIB_OPEN_WRITE, &error);
        EXPECT_EQ(lib != nullptr, c.want_handle);
        EXPECT_EQ(error.code, c.want_code);
        EXPECT_EQ(error.detail, c.want_detail);
        if (lib != nullptr) {
            bool read = false;
            EXPECT_EQ(get_member(lib, "kept", &read), bytes_of("kept"));
            EXPECT_TRUE(read) << lib->error.code << " " << lib->error.source << ":" << lib->error.line;
            // A read-only file handed over for a write request still gives a usable handle.
            // READONLY is reported through the error record, and the file's mode stays without the
            // write bit.
            EXPECT_EQ(kv_file_mode(lib->file) & KV_MODE_WRITE, c.hands ? 0 : KV_MODE_WRITE);
            kv_lib_close(lib);
        }
    }
    os_hooks.middleware = saved;
    g_open_hands.clear();
}

}  // namespace

namespace {

// Opening as a user without an account: a process that cannot name its user
// cannot write a library (no stamp of who changed a member could be made) but
// still reads; a file the user may not write opens read-only with READONLY.
TEST_F(LibraryTest, OpensAsAnotherUserFollowTheFilesRights) {
    constexpr uid_t kNoAccount = 54321;
    // Changing the user needs root, and the number must have no account, or a user name could be
    // found through it.
    if (geteuid() != 0 || getpwuid(kNoAccount) != nullptr) GTEST_SKIP() << "needs a user without an account";
    struct Case {
        const char* what;
        const char* user;    // SMUSER in the child, or null for none at all
        mode_t file_mode;
        int open_mode;
        bool want_handle;
        int want_code;
        bool want_writable;
    };
    const Case cases[] = {
        {"no user name, for writing", nullptr, 0666, LIB_OPEN_WRITE, false, LIB_ERR_READONLY, false},
        {"no user name, for reading", nullptr, 0666, 0, true, LIB_ERR_NONE, false},
        {"a user, for writing", "ann", 0666, LIB_OPEN_WRITE, true, LIB_ERR_NONE, true},
        {"a file the user may not write", "ann", 0644, LIB_OPEN_WRITE, true, LIB_ERR_READONLY, false},
    };
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    kv_lib_close(lib);
    // The child is no longer root and must still reach the file, so the directory is opened to
    // everyone. What differs between the rows is then the file's own mode and the user name.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
        // Each row runs in a child process, since giving up root cannot be undone and the changed
        // environment must not reach later tests.
        const pid_t pid = fork();
        if (pid == 0) {
            // The names inherited from the parent are removed first, so that a row without a user
            // really has none in its environment.
            for (const char* name : {"SMUSER", "LOGNAME", "USER", "USERNAME"}) unsetenv(name);
            if (c.user != nullptr) setenv("SMUSER", c.user, 1);
            // Exit code 10 sets a failed change of user apart from the checks below.
            if (setuid(kNoAccount) != 0) _exit(10);
            // Done after the change of user and before the open, so that a name found earlier does
            // not carry over.
            user_name_reset();
            KvLibError error{};
            KvLibrary* opened = kv_lib_open_path(path.c_str(), c.open_mode, &error);
            // A gtest failure in the child would not reach the parent, so the result travels as
            // the exit code: 1 for the handle, 2 for the error code, 3 for the write mode.
            if ((opened != nullptr) != c.want_handle) _exit(1);
            if (error.code != c.want_code) _exit(2);
            if (opened != nullptr && ((kv_file_mode(opened->file) & KV_MODE_WRITE) != 0) != c.want_writable) _exit(3);
            // _exit skips exit handlers and destructors, so the child does not run the parent's
            // cleanup, such as that of the fixture's directory.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child ended by a signal has no exit code to compare, so that is ruled out first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace

namespace {

// A file that does not begin with a whole object-file header fails the header
// read: FILE, with the file object's own error as the detail (none here), and
// no library number is spent.
TEST_F(LibraryTest, AFileWithoutAnObjectHeaderFailsTheHeaderRead) {
    const std::string text = "just some text, not a library at all\n";
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {
        {"empty file", Bytes{}},
        {"plain text", Bytes(text.begin(), text.end())},
        {"header cut short", Bytes{0x4B, 0x56, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("test.lib", c.image);
        const int next = kv_lib_next_number();
        KvLibError error{};
        EXPECT_EQ(open_lib(path, 0, &error), nullptr);
        EXPECT_EQ(error.code, LIB_ERR_FILE);
        // Detail 0 sets these files apart from a missing one, which gives the same FILE code with
        // detail 2.
        EXPECT_EQ(error.detail, 0);
        EXPECT_EQ(kv_lib_next_number(), next);
    }
}

}  // namespace
