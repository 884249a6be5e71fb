// Library members: finding by name under either name comparison, the locks a
// member file holds, members in use, direct files turned buffered, serials.
#include <gtest/gtest.h>

#include <string>

#include "foundation/filelock.h"
#include "sm_option.h"
#include "test_lib_support.h"

using namespace lib_test;
using ost_test::TempDir;

namespace {

// A test gets a writable library in its own temporary directory, with the user name set to ann,
// and drives it through member calls such as put_member, lookup and open. It then compares return
// codes, the recorded library error and the lock query of lib->file. The member dir has to stay
// declared ahead of path, which is initialised from it. One test closes and reopens lib itself, so
// TearDown closes whichever handle lib holds at the end.
class LibMemberFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv_lib8_register();
        lib = create_lib(path);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use lib without
        // checking it again.
        ASSERT_NE(lib, nullptr);
        kv_lib_user_set(lib, "ann");
    }
    void TearDown() override { kv_lib_close(lib); }
    TempDir dir;
    std::string path = dir.file("test.lib");
    KvLibrary* lib = nullptr;
};

// One lookup: the value given to the FCASE option, the name asked for, and whether a member must
// be found.
struct FindCase {
    int fcase;
    const char* name;
    bool found;
};

// Stores three names, two of which differ only in case, and looks names up through a fresh reader
// for each row. Under FCASE 1 case counts and ALPHA misses; under 0 it does not, and ALPHA finds
// alpha.
TEST_F(LibMemberFileTest, NamesAreFoundByTheSystemsNameComparison) {
    ASSERT_EQ(put_member(lib, "Beta", bytes_of("B")), 0);
    ASSERT_EQ(put_member(lib, "alpha", bytes_of("a")), 0);
    ASSERT_EQ(put_member(lib, "beta", bytes_of("b")), 0);
    const FindCase cases[] = {
        {1, "beta", true}, {1, "ALPHA", false}, {0, "ALPHA", true}, {0, "beta", true}, {0, "gamma", false},
    };
    // sm_option hands back the value it replaces. It is kept because the option outlives this test
    // and has to be put back at the end.
    const int saved = sm_option(FCASE, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " under FCASE " + std::to_string(c.fcase));
        // The members are ordered by the comparison in force when they are read.
        sm_option(FCASE, c.fcase);
        KvLibrary* reader = open_lib(path, 0);
        ASSERT_NE(reader, nullptr);
        KvLibMember* m = kv_lib_member_lookup(reader, c.name);
        EXPECT_EQ(m != nullptr, c.found);
        // An exact match is preferred to one that differs only in case.
        if (m != nullptr && std::string(c.name) == "beta") {
            // The content tells the two names apart: B was stored under Beta and b under beta, so
            // a match on the wrong one under FCASE 0 would show here.
            EXPECT_EQ(get_member(reader, m->name), bytes_of("b"));
        }
        kv_lib_close(reader);
    }
    sm_option(FCASE, 1);
    // A miss tells where the name would go.
    ASSERT_EQ(lib_lock(lib, LIB_LOCK_READ), 0);
    ASSERT_EQ(lib_refresh(lib), 0);
    int position = -1;
    // With case counting, capitals sort before small letters: Beta is 0, alpha 1, beta 2. The
    // missing alphabet sorts after alpha and before beta, so its place is 2, the index beta itself
    // has.
    EXPECT_EQ(kv_lib_member_find(lib, "alphabet", &position), nullptr);
    EXPECT_EQ(position, 2);  // "Beta", "alpha", then here
    EXPECT_NE(kv_lib_member_find(lib, "beta", &position), nullptr);
    EXPECT_EQ(position, 2);
    lib_lock(lib, LIB_LOCK_POP);
    sm_option(FCASE, saved);
}

// The lock lasts as long as the file: the query answers 1 for a read open, 2 for one with
// MEMBER_OPEN_WRITE, and 0 again after each close.
TEST_F(LibMemberFileTest, AMemberOpenedByNameHoldsTheLibraryLockUntilItCloses) {
    ASSERT_EQ(put_member(lib, "m", bytes_of("x")), 0);
    KvFile* file = kv_lib_member_open(lib, "m", 0, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 1);
    char name[300];
    // The file's name is the library's path and the member name joined by a backslash, whatever
    // separator the path itself uses.
    EXPECT_STREQ(kv_file_name(file, 0, name, sizeof name), (path + "\\m").c_str());
    kv_file_close(file, 0);
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);

    file = kv_lib_member_open(lib, "m", MEMBER_OPEN_WRITE, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 2);
    kv_file_close(file, 0);
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);

    // Opened as a member in hand, it holds none.
    KvLibMember* m = kv_lib_member_lookup(lib, "m");
    ASSERT_NE(m, nullptr);
    file = kv_lib_member_open_by(lib, m, 0, -1, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);
    // The file is still tied to its library, although it took no lock on it.
    EXPECT_EQ(kv_lib_of_file(file), lib);
    kv_file_close(file, 0);
}

// One file open for reading is enough to refuse check-out, check-in, cancel and delete. The error
// is taken after each refusal, because a recorded error would block the next request by itself.
TEST_F(LibMemberFileTest, AMemberInUseIsBusyForEveryChange) {
    ASSERT_EQ(put_member(lib, "m", bytes_of("x")), 0);
    KvFile* file = kv_lib_member_open(lib, "m", 0, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kv_lib_checkout(lib, "m", 0), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_BUSY);
    EXPECT_EQ(kv_lib_checkin(lib, "m"), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_BUSY);
    EXPECT_EQ(kv_lib_cancel(lib, "m"), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_BUSY);
    EXPECT_EQ(kv_lib_member_delete(lib, "m"), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_BUSY);
    kv_file_close(file, 0);
    // The same delete succeeds after the close, so it was the open file that made the member busy.
    EXPECT_EQ(kv_lib_member_delete(lib, "m"), 0);
}

// The last argument of the open declares 5 bytes: abcde fits and a sixth byte is refused with
// error 22. The reopen keeps those 5 bytes and lifts the limit, so the member ends as abcdeXYZ.
TEST_F(LibMemberFileTest, ADirectFileReopenedForWritingCommitsAndGoesOnBuffered) {
    KvFile* file = kv_lib_member_open(lib, "d", MEMBER_OPEN_WRITE | MEMBER_OPEN_CREATE, 5);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(kv_file_write(file, "abcde", 5), 5);
    EXPECT_EQ(kv_file_write(file, "f", 1), -1);  // past the declared size
    EXPECT_EQ(kv_file_error(file), 22);
    ASSERT_EQ(kv_file_reopen(file, MEMBER_MODE_WRITE), 0);
    EXPECT_EQ(kv_file_size(file), 5);
    // Zeroed so that the 5 bytes read are followed by a null for the string comparison.
    char text[10] = {};
    // Reading starts at the beginning after the reopen. It asks for 10 bytes, gets the 5 there are
    // and leaves the position at the end, which is why the write below appends.
    EXPECT_EQ(kv_file_read(file, text, sizeof text), 5);
    EXPECT_STREQ(text, "abcde");
    EXPECT_EQ(kv_file_write(file, "XYZ", 3), 3);  // no longer bound by the declared size
    kv_file_close(file, 0);
    EXPECT_EQ(get_member(lib, "d"), bytes_of("abcdeXYZ"));
}

// A member keeps the library serial of the commit that last wrote its data. A check-in without
// data raises the library's serial and leaves the member's as it was.
TEST_F(LibMemberFileTest, SerialsAreTheCommitsThatWroteTheData) {
    ASSERT_EQ(put_member(lib, "s", bytes_of("one"), false), 0);
    const int32_t first = kv_lib_serial(lib, "s");
    EXPECT_GT(first, 1);
    // A null name asks for the library's own serial.
    EXPECT_EQ(first, kv_lib_serial(lib, nullptr));
    ASSERT_EQ(kv_lib_checkin(lib, "s"), 0);  // a commit that writes no data
    EXPECT_EQ(kv_lib_serial(lib, "s"), first);
    EXPECT_GT(kv_lib_serial(lib, nullptr), first);
    ASSERT_EQ(put_member(lib, "s", bytes_of("two")), 0);
    EXPECT_GT(kv_lib_serial(lib, "s"), first);
    EXPECT_EQ(kv_lib_serial(lib, "missing"), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_NOENTRY);
}

// A new member with content: check-in releases it, cancel refuses (NEW) and
// leaves it reserved.
void make_new_member(KvLibrary* lib, const char* name) {
    // Check-out answers 1, not 0, for a name the library does not have yet, and reserves it.
    ASSERT_EQ(kv_lib_checkout(lib, name, 0), 1);
    KvFile* file = kv_lib_member_open(lib, name, MEMBER_OPEN_WRITE, -1);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(kv_file_write(file, "content", 7), 7);
    kv_file_close(file, 0);
}

// Inside a batch a check-in is put off: first stays MINE until the second begin ends batch one,
// and then turns FREE. Closing with batch two open cancels instead, so second is still reserved
// and readable after the reopen.
TEST_F(LibMemberFileTest, AnOpenBatchIsCheckedInByTheNextAndCancelledByClosing) {
    make_new_member(lib, "first");
    ASSERT_EQ(kv_lib_batch_begin(lib, "one"), 0);
    ASSERT_EQ(kv_lib_checkin(lib, "first"), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "first"), MEMBER_STATUS_MINE);
    ASSERT_EQ(kv_lib_batch_begin(lib, "two"), 0);  // ends the first by checking in
    EXPECT_EQ(kv_lib_status_by_name(lib, "first"), MEMBER_STATUS_FREE);
    make_new_member(lib, "second");
    ASSERT_EQ(kv_lib_checkin(lib, "second"), 0);
    kv_lib_close(lib);  // ends the second by cancelling: refused for new content
    lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    // The user name is set on a handle, so the reopened library needs it again before MINE is
    // asked for.
    kv_lib_user_set(lib, "ann");
    EXPECT_EQ(kv_lib_status_by_name(lib, "second"), MEMBER_STATUS_MINE);
    EXPECT_EQ(get_member(lib, "second"), bytes_of("content"));
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);
}

// The cut applies to the whole name and not to the buffer, which has room for 400. The 300-letter
// member is still stored and opened under its full name.
TEST_F(LibMemberFileTest, AMemberFileIsNamedAfterItsLibraryAndCutAt259) {
    const std::string long_name(300, 'n');
    ASSERT_EQ(put_member(lib, "short", bytes_of("s")), 0);
    ASSERT_EQ(put_member(lib, long_name, bytes_of("l")), 0);
    char name[400];
    KvFile* file = kv_lib_member_open(lib, long_name.c_str(), 0, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(kv_file_name(file, 0, name, sizeof name)), (path + "\\" + long_name).substr(0, 259));
    kv_file_close(file, 0);
    // A library in memory is named by its memory file.
    const Bytes image = ost_test::read_file(path);
    KvFile* memory = kv_memfile_open_data(image.data(), static_cast<long>(image.size()));
    ASSERT_NE(memory, nullptr);
    KvLibrary* in_memory = kv_lib_open_file(memory, nullptr);
    ASSERT_NE(in_memory, nullptr);
    file = kv_lib_member_open(in_memory, "short", 0, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(kv_file_name(file, 0, name, sizeof name), "*MEMORY*\\short");
    kv_file_close(file, 0);
    // TearDown closes lib and nothing else, so this second library is closed here.
    kv_lib_close(in_memory);
}

}  // namespace
