// Library members: member files (buffered and direct), reservations between
// users, cancelling, check-in batches, listings and the configuration-
// management string.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/filelock.h"
#include "sm_alloc.h"
#include "test_lib_support.h"

using namespace lib_test;
using ost_test::TempDir;

namespace {

// Exercises members through the library calls, on one library file that the fixture creates and
// opens as user "ann". Tests about sharing open a second handle on the same file for another user
// and check that what one handle reserves or writes is seen through the other. A refused call
// returns -1 or null and leaves its code in the library, where take_error fetches and clears it
// before the next call is judged. Several tests end by querying the lock of the library file,
// which must be back at 0.
class LibMemberTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv_lib8_register();
        lib = create_lib(path);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use lib
        // without checking it.
        ASSERT_NE(lib, nullptr);
        kv_lib_user_set(lib, "ann");
    }
    // Closes whichever handle lib holds at the end, so a test that closes the library itself must
    // store a new handle there.
    void TearDown() override { kv_lib_close(lib); }

    // A second handle on the same file, working as another user.
    KvLibrary* other_user(const char* user) {
        // The caller owns the returned handle and closes it before the test ends; null when the
        // open fails.
        KvLibrary* other = open_lib(path, LIB_OPEN_WRITE);
        if (other != nullptr) kv_lib_user_set(other, user);
        return other;
    }

    TempDir dir;
    // Initialised from dir, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::string path = dir.file("test.lib");
    KvLibrary* lib = nullptr;
};

TEST_F(LibMemberTest, AnOpenMemberCannotBeOpenedAgain) {
    ASSERT_EQ(put_member(lib, "m", bytes_of("x")), 0);
    KvFile* first = kv_lib_member_open(lib, "m", 0, -1);
    ASSERT_NE(first, nullptr);
    // Even a second reader is refused while the first file is open, and so is a deletion. Closing
    // the file ends both refusals.
    EXPECT_EQ(kv_lib_member_open(lib, "m", 0, -1), nullptr);
    EXPECT_EQ(take_error(lib), LIB_ERR_BUSY);
    EXPECT_EQ(kv_lib_member_delete(lib, "m"), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_BUSY);
    kv_file_close(first, 0);
    KvFile* again = kv_lib_member_open(lib, "m", 0, -1);
    EXPECT_NE(again, nullptr);
    kv_file_close(again, 0);
    EXPECT_EQ(kv_lib_member_open(lib, "absent", 0, -1), nullptr);
    EXPECT_EQ(take_error(lib), LIB_ERR_NOENTRY);
}

TEST_F(LibMemberTest, WritingReservesTheMemberForTheWriter) {
    // Passing false leaves out the check-in, so the reservation that writing made is still there
    // for the checks below.
    ASSERT_EQ(put_member(lib, "shared", bytes_of("v1"), false), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "shared"), MEMBER_STATUS_MINE);
    KvLibrary* bob = other_user("bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(kv_lib_status_by_name(bob, "shared"), MEMBER_STATUS_OTHER);
    // put_member returns -1 here because the open for writing already fails; nothing of bob's text
    // reaches the member.
    EXPECT_EQ(put_member(bob, "shared", bytes_of("bob's"), false), -1);
    EXPECT_EQ(take_error(bob), LIB_ERR_RESERVED);
    EXPECT_EQ(kv_lib_checkin(bob, "shared"), -1);
    EXPECT_EQ(take_error(bob), LIB_ERR_RESERVED);
    ASSERT_EQ(kv_lib_checkin(lib, "shared"), 0);
    EXPECT_EQ(kv_lib_status_by_name(bob, "shared"), MEMBER_STATUS_FREE);
    EXPECT_EQ(put_member(bob, "shared", bytes_of("bob's")), 0);
    // The first handle reads what the second one wrote, without being reopened.
    EXPECT_EQ(get_member(lib, "shared"), bytes_of("bob's"));
    KvLibMember* m = kv_lib_member_lookup(lib, "shared");
    ASSERT_NE(m, nullptr);
    // A rewrite by another user changes the modification stamp only; the creation stamp keeps the
    // first writer.
    EXPECT_STREQ(m->modified.user, "bob");
    EXPECT_STREQ(m->created.user, "ann");
    kv_lib_close(bob);
}

TEST_F(LibMemberTest, CheckoutCheckinAndCancelBetweenTwoUsers) {
    ASSERT_EQ(put_member(lib, "doc", bytes_of("text")), 0);
    KvLibrary* bob = other_user("bob");
    ASSERT_NE(bob, nullptr);
    // One request by one user, and the status of the member that each user sees afterwards: 1 when
    // nobody holds it, 2 when the asking user does, 3 when someone else does.
    struct Step {
        const char* what;
        KvLibrary* who;
        int (*request)(KvLibrary*, const char*);
        int want_result;
        int want_error;
        int ann_sees;
        int bob_sees;
    };
    // The wrappers fix the last argument of kv_lib_checkout, 0 for an ordinary and 1 for a forced
    // check-out, so that it fits the two-argument pointer in Step. They capture nothing, which is
    // what lets them convert to a function pointer.
    auto checkout = [](KvLibrary* l, const char* n) { return kv_lib_checkout(l, n, 0); };
    auto force = [](KvLibrary* l, const char* n) { return kv_lib_checkout(l, n, 1); };
    // The rows run in order on one member, each starting from the reservation the row before left.
    // The forced check-out, for example, takes the member from bob, who got it one row earlier, so
    // rows cannot be moved or dropped alone.
    const Step steps[] = {
        {"check in what nobody holds", lib, kv_lib_checkin, -1, LIB_ERR_RESERVED, 1, 1},
        {"cancel what nobody holds", bob, kv_lib_cancel, -1, LIB_ERR_RESERVED, 1, 1},
        {"ann checks out", lib, checkout, 0, 0, 2, 3},
        {"ann checks out again", lib, checkout, 0, 0, 2, 3},
        {"bob cannot check out", bob, checkout, -1, LIB_ERR_RESERVED, 2, 3},
        {"bob cannot check in", bob, kv_lib_checkin, -1, LIB_ERR_RESERVED, 2, 3},
        {"bob cannot cancel", bob, kv_lib_cancel, -1, LIB_ERR_RESERVED, 2, 3},
        {"ann cancels", lib, kv_lib_cancel, 0, 0, 1, 1},
        {"bob checks out", bob, checkout, 0, 0, 3, 2},
        {"ann forces a check-out", lib, force, 0, 0, 2, 3},
        {"ann checks in", lib, kv_lib_checkin, 0, 0, 1, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.request(s.who, "doc"), s.want_result);
        // Read after successful steps too, where it must be 0, so that no error carries over into
        // the next row.
        EXPECT_EQ(take_error(s.who), s.want_error);
        EXPECT_EQ(kv_lib_status_by_name(lib, "doc"), s.ann_sees);
        EXPECT_EQ(kv_lib_status_by_name(bob, "doc"), s.bob_sees);
    }
    // A name that does not exist gives its own error, distinct from the one for a member that is
    // not reserved by the caller.
    EXPECT_EQ(kv_lib_checkin(bob, "nothing"), -1);
    EXPECT_EQ(take_error(bob), LIB_ERR_NOENTRY);
    EXPECT_EQ(kv_lib_reserved_count(lib, 1), 0);
    kv_lib_close(bob);
}

TEST_F(LibMemberTest, CheckoutOfAMissingMemberCreatesIt) {
    // The result 1 tells a newly created member from the 0 of a check-out of an existing one.
    EXPECT_EQ(kv_lib_checkout(lib, "fresh", 0), 1);
    EXPECT_EQ(kv_lib_status_by_name(lib, "fresh"), MEMBER_STATUS_MINE);
    EXPECT_EQ(kv_lib_reserved_count(lib, 0), 1);
    // Cancelling a new empty member deletes it.
    EXPECT_EQ(kv_lib_cancel(lib, "fresh"), 0);
    EXPECT_EQ(kv_lib_member_lookup(lib, "fresh"), nullptr);
    EXPECT_EQ(kv_lib_reserved_count(lib, 0), 0);
}

TEST_F(LibMemberTest, ANewMemberWithContentCannotBeCancelled) {
    ASSERT_EQ(put_member(lib, "new", bytes_of("content"), false), 0);
    EXPECT_EQ(kv_lib_cancel(lib, "new"), -1);
    // The refusal leaves the member and its reservation as they were, which is why the check-in
    // that follows succeeds.
    EXPECT_EQ(take_error(lib), LIB_ERR_NEW);
    EXPECT_EQ(kv_lib_checkin(lib, "new"), 0);
    // Checked in, it is no longer new: a later reservation cancels normally.
    ASSERT_EQ(kv_lib_checkout(lib, "new", 0), 0);
    EXPECT_EQ(kv_lib_cancel(lib, "new"), 0);
    EXPECT_EQ(get_member(lib, "new"), bytes_of("content"));
}

TEST_F(LibMemberTest, ClosingWithTheDeleteFlagDeletesTheMember) {
    ASSERT_EQ(put_member(lib, "doomed", bytes_of("old")), 0);
    KvFile* file = kv_lib_member_open(lib, "doomed", MEMBER_OPEN_WRITE, -1);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(kv_file_write(file, "new", 3), 3);
    // The second argument 1 drops the whole member, including the content checked in before, and
    // not just the bytes written through this file.
    kv_file_close(file, 1);
    EXPECT_EQ(kv_lib_member_lookup(lib, "doomed"), nullptr);
    EXPECT_EQ(take_error(lib), LIB_ERR_NONE);
}

TEST_F(LibMemberTest, MemberFilesRefuseWhatTheyCannotServe) {
    ASSERT_EQ(put_member(lib, "m", bytes_of("0123456789")), 0);
    KvFile* reader = kv_lib_member_open(lib, "m", 0, -1);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(kv_file_write(reader, "x", 1), -1);
    EXPECT_EQ(kv_file_error(reader), KV_EINVAL);
    // The error stays on the file until it is cleared, so it is taken off before the next refusal
    // is provoked.
    kv_file_clear_error(reader);
    EXPECT_EQ(kv_file_seek(reader, 4, 0), 4);
    char buffer[16] = {};
    // 16 bytes are asked for, but only 10 - 4 = 6 remain after the seek. The buffer starts zeroed,
    // so the text in it is terminated for the comparison.
    EXPECT_EQ(kv_file_read(reader, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "456789");
    EXPECT_EQ(kv_file_read(reader, buffer, sizeof buffer), 0);
    // 11 lies beyond the 10 bytes of the member, so the seek is refused and not cut to the end.
    EXPECT_EQ(kv_file_seek(reader, 11, 0), -1);
    EXPECT_EQ(kv_file_error(reader), KV_EINVAL);
    kv_file_close(reader, 0);

    // A size of 0 or more in the last argument, here 4, declares the new content's length and
    // gives a direct file; the other opens pass -1.
    KvFile* direct = kv_lib_member_open(lib, "m", MEMBER_OPEN_WRITE, 4);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(kv_file_write(direct, "abc", 3), 3);
    // 3 + 2 bytes would exceed the declared 4. The write is refused as a whole and the position
    // stays at 3, so the single "d" below still fits and the member ends as "abcd".
    EXPECT_EQ(kv_file_write(direct, "de", 2), -1);  // past the declared size
    EXPECT_EQ(kv_file_error(direct), KV_EINVAL);
    kv_file_clear_error(direct);
    EXPECT_EQ(kv_file_write(direct, "d", 1), 1);
    EXPECT_EQ(kv_file_truncate(direct, 2), -1);
    kv_file_close(direct, 0);
    EXPECT_EQ(get_member(lib, "m"), bytes_of("abcd"));
}

TEST_F(LibMemberTest, ADirectWriteShorterThanDeclaredIsPaddedWithZeros) {
    KvFile* direct = kv_lib_member_open(lib, "short", MEMBER_OPEN_WRITE | MEMBER_OPEN_CREATE, 6);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(kv_file_write(direct, "ab", 2), 2);
    // Closing fills the 4 bytes not written, so the member has its declared size of 6 all the
    // same.
    kv_file_close(direct, 0);
    EXPECT_EQ(get_member(lib, "short"), (Bytes{'a', 'b', 0, 0, 0, 0}));
}

TEST_F(LibMemberTest, LargeMembersGoThroughATemporaryFile) {
    Bytes big(100000);
    // The pattern steps by 7 and wraps at a byte (36 gives 252, 37 gives 3), so neighbouring bytes
    // differ and a lost or doubled byte shows.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    // Grows past the memory threshold while being written.
    ASSERT_EQ(put_member(lib, "big", big), 0);
    EXPECT_EQ(get_member(lib, "big"), big);
    // Changed in place: the buffer starts with the member's content.
    KvFile* file = kv_lib_member_open(lib, "big", MEMBER_OPEN_WRITE, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kv_file_size(file), 100000);
    // The patch lies inside the old content, so the size stays at 100000 and only 5 bytes differ
    // afterwards.
    ASSERT_EQ(kv_file_seek(file, 50000, 0), 50000);
    ASSERT_EQ(kv_file_write(file, "patch", 5), 5);
    kv_file_close(file, 0);
    std::copy_n("patch", 5, big.begin() + 50000);
    EXPECT_EQ(get_member(lib, "big"), big);
    // Imported from a file object.
    KvFile* source = kv_memfile_new();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(kv_file_write(source, big.data(), static_cast<long>(big.size())), static_cast<long>(big.size()));
    // The import starts at the source's current position, not at its beginning: 10 bytes are left
    // out, and the export below gives 100000 - 10 = 99990.
    ASSERT_EQ(kv_file_seek(source, 10, 0), 10);
    ASSERT_EQ(kv_lib_member_import(lib, "imported", source), 0);
    kv_file_close(source, 1);
    EXPECT_EQ(get_member(lib, "imported"), Bytes(big.begin() + 10, big.end()));
    KvFile* target = kv_memfile_new();
    ASSERT_EQ(kv_lib_member_export(lib, "imported", target), 0);
    EXPECT_EQ(kv_file_size(target), 99990);
    kv_file_close(target, 1);
}

TEST_F(LibMemberTest, ReopeningABufferedFileReadOnlyKeepsTheChanges) {
    ASSERT_EQ(put_member(lib, "m", bytes_of("before")), 0);
    KvFile* file = kv_lib_member_open(lib, "m", MEMBER_OPEN_WRITE | MEMBER_OPEN_CREATE, -1);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(kv_file_write(file, "after!", 6), 6);
    // Reopening also puts the position back to the start: the read below gets all 6 bytes without
    // a seek. From here on the file refuses writes, but closing it still stores what was written
    // before.
    ASSERT_EQ(kv_file_reopen(file, 0), 0);
    char buffer[16] = {};
    EXPECT_EQ(kv_file_read(file, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "after!");
    EXPECT_EQ(kv_file_write(file, "x", 1), -1);
    kv_file_close(file, 0);
    EXPECT_EQ(get_member(lib, "m"), bytes_of("after!"));
    // Reading through a fresh handle shows that the change reached the stored library and not just
    // the memory of the old handle. TearDown closes the new one.
    kv_lib_close(lib);
    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(get_member(lib, "m"), bytes_of("after!"));
}

TEST_F(LibMemberTest, AReadFileReopenedForWritingIsBuffered) {
    ASSERT_EQ(put_member(lib, "m", bytes_of("read me")), 0);
    KvFile* file = kv_lib_member_open(lib, "m", 0, -1);
    ASSERT_NE(file, nullptr);
    // The switch to writing reserves the member, just as an open for writing does.
    ASSERT_EQ(kv_file_reopen(file, MEMBER_MODE_WRITE), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "m"), MEMBER_STATUS_MINE);
    // The end is at 7, the length of "read me", so the buffer was filled with the old content and
    // the next write appends to it.
    ASSERT_EQ(kv_file_seek(file, 0, 2), 7);
    ASSERT_EQ(kv_file_write(file, ", then write me", 15), 15);
    kv_file_close(file, 0);
    EXPECT_EQ(get_member(lib, "m"), bytes_of("read me, then write me"));
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);  // both locks given back
}

TEST_F(LibMemberTest, ABatchChecksInAtItsEnd) {
    ASSERT_EQ(put_member(lib, "a", bytes_of("a"), false), 0);
    ASSERT_EQ(put_member(lib, "b", bytes_of("b"), false), 0);
    ASSERT_EQ(kv_lib_batch_begin(lib, "two at once"), 0);
    // Inside a batch a check-in returns 0 but is only noted; the reservation stays until the batch
    // ends, as the status below shows.
    EXPECT_EQ(kv_lib_checkin(lib, "a"), 0);
    EXPECT_EQ(kv_lib_checkin(lib, "b"), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "a"), MEMBER_STATUS_MINE);  // deferred
    ASSERT_EQ(kv_lib_batch_end(lib, 1), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "a"), MEMBER_STATUS_FREE);
    EXPECT_EQ(kv_lib_status_by_name(lib, "b"), MEMBER_STATUS_FREE);
    // Zero means that the batch left no lock on the library file.
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);
    // A batch ended by cancelling drops the reservations.
    ASSERT_EQ(kv_lib_checkout(lib, "a", 0), 0);
    ASSERT_EQ(kv_lib_batch_begin(lib, "dropped"), 0);
    EXPECT_EQ(kv_lib_checkin(lib, "a"), 0);
    // Ending with 0 cancels even though "a" was checked in within the batch. Its reservation goes,
    // its content stays.
    ASSERT_EQ(kv_lib_batch_end(lib, 0), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "a"), MEMBER_STATUS_FREE);
    EXPECT_EQ(get_member(lib, "a"), bytes_of("a"));
}

TEST_F(LibMemberTest, ListingsFilterByTypeAndToleranceForChanges) {
    const Bytes menu = {'K', 'V', 0, 12, 0, 0, 0x07, 0x52, 12, 0, 0, 0, 255, 0, 0, 6, 0, 0};
    ASSERT_EQ(put_member(lib, "b.mnu", menu), 0);
    ASSERT_EQ(put_member(lib, "a.bin", bytes_of("binary")), 0);
    ASSERT_EQ(put_member(lib, "c.bin", bytes_of("binary")), 0);
    // Asks for type 12 only, which lets b.mnu through and leaves out both .bin members; -1 below
    // lists every type.
    KvEntryIterator* menus = kv_lib_entries_new(lib, 12);
    ASSERT_NE(menus, nullptr);
    KvLibMember* m = kv_lib_entries_next(menus);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "b.mnu");
    EXPECT_EQ(kv_lib_entries_next(menus), nullptr);
    kv_lib_entries_free(menus);
    // Members may change between the calls of a listing.
    KvEntryIterator* all = kv_lib_entries_new(lib, -1);
    ASSERT_NE(all, nullptr);
    ASSERT_STREQ(kv_lib_entries_next(all)->name, "a.bin");
    // Deletes the member the listing has just returned. The listing still goes on from that name:
    // "aa.bin" sorts after "a.bin", because '.' comes before 'a', so the member added now is met
    // next.
    ASSERT_EQ(kv_lib_member_delete(lib, "a.bin"), 0);
    ASSERT_EQ(put_member(lib, "aa.bin", bytes_of("x")), 0);
    ASSERT_STREQ(kv_lib_entries_next(all)->name, "aa.bin");
    ASSERT_STREQ(kv_lib_entries_next(all)->name, "b.mnu");
    ASSERT_STREQ(kv_lib_entries_next(all)->name, "c.bin");
    EXPECT_EQ(kv_lib_entries_next(all), nullptr);
    kv_lib_entries_free(all);
    // Checked after both iterators are freed, to show that listings leave no lock behind.
    EXPECT_EQ(kv_file_lock(lib->file, LOCK_QUERY), 0);
}

TEST_F(LibMemberTest, TheConfigurationManagementStringIsNormalised) {
    char buffer[400];
    ASSERT_EQ(put_member(lib, "m", bytes_of("m")), 0);
    // Blanks and tabs at both ends go, and the gap after the first word shrinks to one blank. The
    // rest is kept as it is, including the two blanks after "-b".
    ASSERT_EQ(kv_lib_cm_set(lib, "  \tsystem   -b  the rest  stays as  it is \t "), 0);
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_CM, buffer, sizeof buffer), "system -b  the rest  stays as  it is");
    EXPECT_TRUE(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0) & LIB_STATUS_CM);
    // Without a configuration-management layer, changes are refused.
    EXPECT_EQ(kv_lib_checkout(lib, "m", 0), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_BADCM);
    // Bypassed, the library works as an ordinary one.
    kv_lib_cm_bypass(lib, 1);
    EXPECT_TRUE(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0) & LIB_STATUS_CM_BYPASSED);
    EXPECT_EQ(put_member(lib, "m", bytes_of("changed")), 0);
    kv_lib_cm_bypass(lib, 0);
    // A string of blanks only has nothing left once they are taken off, so it removes the stored
    // string.
    ASSERT_EQ(kv_lib_cm_set(lib, "   "), 0);
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_CM, buffer, sizeof buffer), "");
    EXPECT_FALSE(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0) & LIB_STATUS_CM);
    // A string of 299 characters or more is refused, also when only the blanks
    // taken off bring it below.
    struct Length {
        std::string text;
        int result;
    };
    // The limit applies to the string as it is stored. The fourth row passes 306 characters but
    // keeps 3 + 1 + 294 = 298 and is accepted, while "sys " with 295 more makes 299 and is
    // refused.
    const Length lengths[] = {
        {std::string(300, 'x'), -1},
        {std::string(299, 'x'), -1},
        {"sys " + std::string(295, 'y'), -1},
        {"  sys     " + std::string(294, 'y') + "  ", 0},
        {std::string(298, 'x'), 0},
    };
    for (const Length& l : lengths) {
        SCOPED_TRACE(l.text.size());
        EXPECT_EQ(kv_lib_cm_set(lib, l.text.c_str()), l.result);
        if (l.result == 0) {
            // Both accepted rows end up at 298 characters, the longest that is allowed.
            EXPECT_EQ(std::strlen(kv_lib_name(lib, LIB_NAME_CM, buffer, sizeof buffer)), 298u);
            ASSERT_EQ(kv_lib_cm_set(lib, nullptr), 0);
        }
    }
    // A reserved member keeps the string from changing.
    ASSERT_EQ(kv_lib_checkout(lib, "m", 0), 0);
    // The string was cleared in the loop above, so the check-out before this worked as in an
    // ordinary library, and the reservation is the only reason for the refusal.
    EXPECT_EQ(kv_lib_cm_set(lib, "other"), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_RESERVED);
}

// A configuration-management layer that answers from one variable.
struct Fake {
    // Answers only for the system called "fake", the first word of the string the test sets.
    static int available(const char* system, int) { return std::string(system) == "fake" ? 1 : 0; }
    // The context is just a non-null address: nothing is allocated, so context_free has nothing to
    // do, and the other functions ignore it.
    static void* context_new(const char*, const char*, const char*) { return &holder; }
    static void context_free(void*) {}
    // Gives the same answer for every member. The size 9 leaves room for 8 characters and the
    // terminator, so a longer name would be cut. The results 1 and 3 stand for a free member and
    // one held by someone else.
    static int status(void*, int, const char*, char* user, int32_t* time) {
        std::snprintf(user, 9, "%s", holder.c_str());
        *time = 1000;
        return holder.empty() ? 1 : 3;
    }
    static int check_out(void*, int, const char*) { return 1; }  // the tool cancels
    // The test changes this to switch the answer; empty means that nobody holds the member.
    static inline std::string holder;
};

TEST_F(LibMemberTest, ConfigurationManagementDecidesReservationsWhenInstalled) {
    // Written before the string is set, because a library with a string and no layer to serve it
    // refuses changes.
    ASSERT_EQ(put_member(lib, "m", bytes_of("m")), 0);
    ASSERT_EQ(kv_lib_cm_set(lib, "fake -b -- arguments"), 0);
    // The hooks are shared by the whole process, so they are copied here and put back at the end;
    // otherwise later tests would get the fake layer too.
    LibCmHooks saved = lib_cm_hooks();
    lib_cm_hooks().available = Fake::available;
    lib_cm_hooks().context_new = Fake::context_new;
    lib_cm_hooks().context_free = Fake::context_free;
    lib_cm_hooks().status = Fake::status;
    lib_cm_hooks().check_out = Fake::check_out;
    Fake::holder = "carl";
    // Nobody has reserved the member through the library, so this status can only come from the
    // layer.
    EXPECT_EQ(kv_lib_status_by_name(lib, "m"), MEMBER_STATUS_OTHER);
    KvLibMember* m = kv_lib_member_lookup(lib, "m");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->reserved.user, "carl");  // the stamp follows the tool
    Fake::holder.clear();
    // With the holder cleared the member counts as free, so the request gets as far as check_out,
    // whose result 1 comes back as a cancelled check-out.
    EXPECT_EQ(kv_lib_checkout(lib, "m", 0), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_CANCEL);
    EXPECT_TRUE(lib->state_flags & LIB_STATE_CM_NO_CONVERT);
    // The context is released while the fake hooks are still installed, so it goes to the
    // context_free of the layer that made it and not to that of the restored hooks.
    lib_cm_context_free(lib);
    lib_cm_hooks() = saved;
}

}  // namespace
