// File objects: one table of behaviour that disk and memory files share, the lock
// stack over a recording back end and over a locking disk file, and what is
// particular to each back end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/filelock.h"
#include "foundation/kvfile.h"
#include "foundation/osfile.h"
#include "foundation/segbuf.h"
#include "support/tempdir.h"

using ost_test::TempDir;

namespace {

std::vector<uint8_t> bytes_of(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// Relies on no error being pending: kv_file_size would then give -1, which the cast turns into an
// enormous length. The position is left at the end of the file.
std::vector<uint8_t> read_all(KvFile* f) {
    std::vector<uint8_t> out(static_cast<size_t>(kv_file_size(f)));
    kv_file_seek(f, 0, 0);
    // A read of zero bytes counts as an invalid request and would leave error 22 on the object, so
    // an empty file is not read at all.
    if (!out.empty()) {
        EXPECT_EQ(kv_file_read(f, out.data(), static_cast<long>(out.size())), static_cast<long>(out.size()));
    }
    return out;
}

// ---- Behaviour both back ends share ----

struct Backend {
    // Becomes part of the generated test name, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    std::function<KvFile*(const TempDir&)> make;  // an empty writable object
};

// gtest finds this by argument-dependent lookup; without it a failing parameter would be printed
// as raw bytes.
void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

class KvFileShared : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        f = GetParam().make(dir);
        ASSERT_NE(f, nullptr);
    }
    // gtest runs TearDown even when the assertion in SetUp has failed, hence the null check. The 1
    // asks for the content to be discarded, which deletes a disk file that was opened for writing.
    void TearDown() override {
        if (f != nullptr) kv_file_close(f, 1);
    }
    TempDir dir;
    KvFile* f = nullptr;
};

TEST_P(KvFileShared, WritesSeeksAndReadsBack) {
    EXPECT_EQ(kv_file_write(f, "hello world", 11), 11);
    EXPECT_EQ(kv_file_size(f), 11);
    EXPECT_EQ(kv_file_seek(f, 0, 1), 11);
    EXPECT_EQ(kv_file_seek(f, 6, 0), 6);
    // Zero-filled so that the five bytes read below are followed by a terminator and can be
    // compared as a string.
    char buf[16] = {};
    EXPECT_EQ(kv_file_read(f, buf, 5), 5);
    EXPECT_STREQ(buf, "world");
    // Five back from the end at 11 is 6, the 'w'. Writing 'W' moves to 7, two back is 5, and the
    // two getc calls read offsets 5 and 6. The putc then replaces the 'o' at 7, which gives "hello
    // WOrld".
    EXPECT_EQ(kv_file_seek(f, -5, 2), 6);
    EXPECT_EQ(kv_file_write(f, "W", 1), 1);
    EXPECT_EQ(kv_file_seek(f, -2, 1), 5);
    EXPECT_EQ(kv_file_getc(f), ' ');
    EXPECT_EQ(kv_file_getc(f), 'W');
    // Success is 0 here, not the character as with fputc. It also writes straight after a read
    // with no seek between, which a plain C stream does not allow, so the back end has to cope
    // with the switch.
    EXPECT_EQ(kv_file_putc(f, 'O'), 0);
    EXPECT_EQ(read_all(f), bytes_of("hello WOrld"));
    EXPECT_EQ(kv_file_error(f), 0);
}

TEST_P(KvFileShared, ReadAtTheEndSetsEndOfFileUntilASeek) {
    ASSERT_EQ(kv_file_write(f, "abc", 3), 3);
    char buf[8];
    EXPECT_EQ(kv_file_seek(f, 1, 0), 1);
    EXPECT_EQ(kv_file_read(f, buf, 8), 2);
    // The short read of 2 bytes out of 8 does not raise the flag; only the next read, which finds
    // nothing, does. This differs from feof, which is already set after a short read.
    EXPECT_EQ(kv_file_eof(f), 0);
    EXPECT_EQ(kv_file_read(f, buf, 8), 0);
    EXPECT_EQ(kv_file_eof(f), 1);
    EXPECT_EQ(kv_file_getc(f), -1);
    EXPECT_EQ(kv_file_error(f), 0);
    // Even a seek that moves nowhere clears the flag.
    EXPECT_EQ(kv_file_seek(f, 0, 1), 3);
    EXPECT_EQ(kv_file_eof(f), 0);
}

TEST_P(KvFileShared, ErrorIsStickyUntilCleared) {
    ASSERT_EQ(kv_file_write(f, "abc", 3), 3);
    char buf[4];
    // The zero length is what raises the error; each call up to kv_file_clear_error must then fail
    // without doing its work, even a mere lock query.
    EXPECT_EQ(kv_file_read(f, buf, 0), -1);
    EXPECT_EQ(kv_file_error(f), 22);
    EXPECT_EQ(kv_file_size(f), -1);
    EXPECT_EQ(kv_file_seek(f, 0, 0), -1);
    EXPECT_EQ(kv_file_read(f, buf, 1), -1);
    EXPECT_EQ(kv_file_write(f, "x", 1), -1);
    EXPECT_EQ(kv_file_flush(f), -1);
    EXPECT_EQ(kv_file_truncate(f, 0), -1);
    EXPECT_EQ(kv_file_lock(f, LOCK_QUERY), -1);
    EXPECT_EQ(kv_file_putc(f, 'x'), -1);
    kv_file_clear_error(f);
    // Still 3 bytes, so the refused write and the refused truncate to 0 did not touch the content.
    EXPECT_EQ(kv_file_size(f), 3);
    EXPECT_EQ(kv_file_seek(f, 0, 0), 0);
    EXPECT_EQ(kv_file_read(f, buf, 3), 3);
}

TEST_P(KvFileShared, InvalidSeeksSetError22) {
    // With three bytes in the file and the position at 1, the first three cases all aim at offset
    // -1: 0 - 1, 1 - 2 and 3 - 4. The last one has an unknown whence.
    const struct {
        long offset;
        int whence;
    } cases[] = {{-1, 0}, {-2, 1}, {-4, 2}, {0, 3}};
    ASSERT_EQ(kv_file_write(f, "abc", 3), 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.whence);
        // Gives the case relative to the current position a known start. It also proves that the
        // previous round's error is gone, since a pending one would make this seek return -1.
        EXPECT_EQ(kv_file_seek(f, 1, 0), 1);
        EXPECT_EQ(kv_file_seek(f, c.offset, c.whence), -1);
        EXPECT_EQ(kv_file_error(f), 22);
        kv_file_clear_error(f);
    }
}

TEST_P(KvFileShared, BigEndianIntegers) {
    ASSERT_EQ(kv_file_write_u16(f, 0xBEEF), 0);
    ASSERT_EQ(kv_file_write_s16(f, -2), 0);
    // The most negative value of a signed width is stored as zero: -32768 goes out as 00 00 and
    // reads back as 0, and the 32-bit minimum below likewise becomes four zero bytes. The expected
    // bytes pin this down, so it is part of the format.
    ASSERT_EQ(kv_file_write_s16(f, -32768), 0);
    ASSERT_EQ(kv_file_write_u32(f, 0x80000001u), 0);
    // Written as a subtraction because 2147483648 does not fit an int, so a plain negative literal
    // would have a wider type.
    ASSERT_EQ(kv_file_write_s32(f, -2147483647 - 1), 0);
    ASSERT_EQ(kv_file_write_s32(f, -3), 0);
    ASSERT_EQ(kv_file_write_u16(f, 0x1234), 0);
    EXPECT_EQ(read_all(f), (std::vector<uint8_t>{0xBE, 0xEF, 0xFF, 0xFE, 0, 0, 0x80, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF,
                                                 0xFF, 0xFD, 0x12, 0x34}));
    kv_file_seek(f, 0, 0);
    EXPECT_EQ(kv_file_read_u16(f), 0xBEEFu);
    EXPECT_EQ(kv_file_read_s16(f), -2);
    EXPECT_EQ(kv_file_read_s16(f), 0);
    EXPECT_EQ(kv_file_read_u32(f), 0x80000001u);
    EXPECT_EQ(kv_file_read_s32(f), 0);
    EXPECT_EQ(kv_file_read_s32(f), -3);
    EXPECT_EQ(kv_file_seek(f, -1, 2), 19);
    // An integer cut off by the end of the file reads as 0, which the return value alone cannot
    // tell from a stored zero. No error is left behind, as the seek that follows succeeds.
    EXPECT_EQ(kv_file_read_u16(f), 0u);  // one byte left
    EXPECT_EQ(kv_file_seek(f, -3, 2), 17);
    EXPECT_EQ(kv_file_read_s32(f), 0);   // three bytes left
}

TEST_P(KvFileShared, TruncateShrinksAndPullsTheEnd) {
    ASSERT_EQ(kv_file_write(f, "abcdefgh", 8), 8);
    EXPECT_EQ(kv_file_truncate(f, 20), 0);  // a disk file grows, a memory file stays
    // Only a lower bound, because the two back ends differ here: the disk file now has 20 bytes
    // and the memory file still 8.
    EXPECT_GE(kv_file_size(f), 8);
    // The position matters for the next call: a length of -1 means "cut here", so bytes 0 to 4
    // stay.
    EXPECT_EQ(kv_file_seek(f, 5, 0), 5);
    EXPECT_EQ(kv_file_truncate(f, -1), 0);  // the current position
    EXPECT_EQ(kv_file_size(f), 5);
    EXPECT_EQ(read_all(f), bytes_of("abcde"));
    EXPECT_EQ(kv_file_truncate(f, 2), 0);
    EXPECT_EQ(kv_file_size(f), 2);
}

TEST_P(KvFileShared, WritePastTheEndLeavesZeros) {
    ASSERT_EQ(kv_file_write(f, "ab", 2), 2);
    // Three on from position 2 is 5, beyond the two bytes present. The seek itself is allowed; the
    // later write fills offsets 2 to 4 with zeros.
    EXPECT_EQ(kv_file_seek(f, 3, 1), 5);
    ASSERT_EQ(kv_file_write(f, "z", 1), 1);
    EXPECT_EQ(read_all(f), (std::vector<uint8_t>{'a', 'b', 0, 0, 0, 'z'}));
}

TEST_P(KvFileShared, ReopenForWritingWithCreateEmptiesReadOnlyRefusesWrites) {
    ASSERT_EQ(kv_file_write(f, "abc", 3), 3);
    // Write without create keeps the content but goes back to the start, which the getc below
    // shows by reading 'a' again.
    ASSERT_EQ(kv_file_reopen(f, KV_MODE_WRITE), 0);
    EXPECT_EQ(kv_file_size(f), 3);
    EXPECT_EQ(kv_file_getc(f), 'a');
    ASSERT_EQ(kv_file_reopen(f, 0), 0);
    EXPECT_EQ(kv_file_mode(f) & KV_MODE_WRITE, 0);
    EXPECT_EQ(kv_file_getc(f), 'a');
    EXPECT_EQ(kv_file_write(f, "x", 1), -1);
    EXPECT_EQ(kv_file_error(f), 22);
    ASSERT_EQ(kv_file_reopen(f, KV_MODE_WRITE | KV_MODE_CREATE), 0);  // clears the error too
    EXPECT_EQ(kv_file_size(f), 0);
    EXPECT_EQ(kv_file_write(f, "x", 1), 1);
}

TEST_P(KvFileShared, LogicalName) {
    // Operation 2 asks for the logical name and 1 sets it. With a null buffer the result is
    // allocated, even for an empty name, and the caller must release it with sm_ffree.
    char* none = kv_file_name(f, 2, nullptr);
    EXPECT_STREQ(none, "");
    sm_ffree(none);
    char name[] = "screens/main.scr";
    EXPECT_EQ(kv_file_name(f, 1, name), name);
    char out[KV_NAME_MAX];
    EXPECT_STREQ(kv_file_name(f, 2, out), "screens/main.scr");
    // Longer than a name may be: 300 characters go in and 260 come back.
    std::string long_name(300, 'n');
    kv_file_name(f, 1, long_name.data());
    EXPECT_EQ(std::strlen(kv_file_name(f, 2, out)), 260u);
    // The size given includes the terminator, so five bytes hold four characters.
    char small[5];
    EXPECT_STREQ(kv_file_name(f, 2, small, sizeof small), "nnnn");
    char empty[] = "";
    // Setting an empty name clears the stored one and is answered with null instead of the
    // argument.
    EXPECT_EQ(kv_file_name(f, 1, empty), nullptr);
    EXPECT_STREQ(kv_file_name(f, 2, out), "");
}

// Without KV_MODE_LOCK each request succeeds as a no-op, even a pop with nothing to pop, which is
// error 22 on a locking object. Callers can therefore lock and unlock without asking whether the
// file locks.
TEST_P(KvFileShared, LockRequestsWithoutTheLockingBitChangeNothing) {
    for (int op : {LOCK_READ, LOCK_WRITE, LOCK_POP, LOCK_NONE, LOCK_QUERY}) {
        SCOPED_TRACE(op);
        EXPECT_EQ(kv_file_lock(f, op), 0);
    }
    EXPECT_EQ(f->locks, nullptr);
    EXPECT_EQ(kv_file_error(f), 0);
}

TEST_P(KvFileShared, ReloadMark) {
    // Taking the mark also resets it, so one kv_file_mark_reload is seen by exactly one take.
    EXPECT_EQ(kv_file_take_reload_mark(f), 0);
    kv_file_mark_reload(f);
    EXPECT_EQ(kv_file_take_reload_mark(f), 1);
    EXPECT_EQ(kv_file_take_reload_mark(f), 0);
    EXPECT_EQ(kv_file_line_mode(f), 1);
}

// Each TEST_P above runs once per entry. A further back end joins by adding a Backend whose make
// gives an empty, writable object without the locking bit, since the shared lock test expects
// requests to do nothing.
INSTANTIATE_TEST_SUITE_P(
    Backends, KvFileShared,
    ::testing::Values(Backend{"disk", [](const TempDir& d) { return kv_disk_open(d.file("f.bin").c_str(), KV_MODE_WRITE | KV_MODE_CREATE); }},
                      Backend{"memory", [](const TempDir&) { return kv_memfile_new(); }}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

// ---- The lock stack over a recording back end ----

struct Recorder {
    // Shared by all recorder objects and emptied by recorder_new, so the tests keep just one
    // recorder alive at a time.
    static inline std::vector<int> levels;
    static inline int mode = KV_MODE_WRITE | KV_MODE_LOCK;
    static inline int answer = 0;  // what the back end answers to the next lock request
};

// These stubs report success without doing anything; the lock tests depend on rec_mode, which
// decides what may be locked, and on rec_lock.
int rec_reopen(KvFile*, int) { return 0; }
int rec_mode(KvFile*) { return Recorder::mode; }
long rec_read(KvFile*, void*, long) { return 0; }
long rec_write(KvFile*, const void*, long n) { return n; }
long rec_seek(KvFile*, long, int) { return 0; }
long rec_size(KvFile*) { return 0; }
// Logs the level before answering, so a request that is turned down appears in levels as well. The
// answer stays in force until a test changes it.
int rec_lock(KvFile*, int level) {
    Recorder::levels.push_back(level);
    return Recorder::answer;
}
int rec_flush(KvFile*) { return 0; }
void rec_close(KvFile*, int) {}
char* rec_name(KvFile*, char* b, size_t) { return b; }
int rec_truncate(KvFile*, long) { return 0; }
int rec_same(KvFile*, KvFile*) { return 0; }
// Filled by position, so the order must follow the members of KvFileOps. The compiler would not
// catch every mix-up: reopen and lock share a signature, and so do mode and flush.
const KvFileOps kRecorderOps = {rec_reopen, rec_mode,  rec_read,  rec_write, rec_seek,     rec_size,
                                rec_lock,   rec_flush, rec_close, rec_name,  rec_truncate, rec_same};

// Resets the shared record before the object exists, so each test starts from an empty log and a
// back end that agrees. The object is handed over to kv_file_close; the tests release nothing
// themselves.
KvFile* recorder_new(int mode) {
    Recorder::levels.clear();
    Recorder::mode = mode;
    Recorder::answer = 0;
    auto* f = static_cast<KvFile*>(mem_zalloc(sizeof(KvFile)));
    kv_file_init(f, &kRecorderOps, KV_BACKEND_LIBRARY);
    return f;
}

// One sequence of lock requests with one result per request. backend_levels holds only what
// reached the back end before close: 0 none, 1 read, 2 write. final_error is taken before the
// error is cleared, final_state after it.
struct LockCase {
    const char* what;
    std::vector<int> ops;
    std::vector<int> results;
    std::vector<int> backend_levels;
    int final_state;
    int final_error;
};

// The back end hears only of changes in the effective level. Read then write pushes 1 and 2, and
// the pop returns to 1, so it sees 1, 2, 1. A read inside a write is pushed but the level stays 2,
// so the first pop sends nothing and the second sends 0. Refused requests send nothing either.
const LockCase kLockCases[] = {
    {"read twice then pop twice", {LOCK_READ, LOCK_READ, LOCK_POP, LOCK_POP}, {0, 0, 0, 0}, {1, 0}, 0, 0},
    {"read then write raises, pop lowers", {LOCK_READ, LOCK_WRITE, LOCK_POP}, {0, 0, 0}, {1, 2, 1}, 1, 0},
    {"read inside write keeps the level", {LOCK_WRITE, LOCK_READ, LOCK_POP, LOCK_POP}, {0, 0, 0, 0}, {2, 0}, 0, 0},
    {"none releases everything", {LOCK_READ, LOCK_READ, LOCK_WRITE, LOCK_NONE}, {0, 0, 0, 0}, {1, 2, 0}, 0, 0},
    {"second write lock refused", {LOCK_WRITE, LOCK_WRITE}, {0, -1}, {2}, 2, 22},
    {"pop without a stack", {LOCK_POP}, {-1}, {}, 0, 22},
    {"pop on an empty stack", {LOCK_READ, LOCK_POP, LOCK_POP}, {0, 0, -1}, {1, 0}, 0, 22},
    {"none and query without a stack", {LOCK_NONE, LOCK_QUERY}, {0, 0}, {}, 0, 0},
    {"query", {LOCK_READ, LOCK_QUERY, LOCK_WRITE, LOCK_QUERY}, {0, 1, 0, 2}, {1, 2}, 2, 0},
    {"unknown operation", {7}, {-1}, {}, 0, 22},
};

TEST(KvFileLockStack, FollowsEachSequence) {
    for (const auto& c : kLockCases) {
        SCOPED_TRACE(c.what);
        KvFile* f = recorder_new(KV_MODE_WRITE | KV_MODE_LOCK);
        std::vector<int> results;
        for (int op : c.ops) results.push_back(kv_file_lock(f, op));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(Recorder::levels, c.backend_levels);
        // The order counts: the error is read before it is cleared, and cleared before the query,
        // which would otherwise return -1. The levels are compared before close, which may add a
        // final 0.
        const int error = kv_file_error(f);
        EXPECT_EQ(error, c.final_error);
        kv_file_clear_error(f);
        EXPECT_EQ(kv_file_lock(f, LOCK_QUERY), c.final_state);
        kv_file_close(f, 0);
    }
}

TEST(KvFileLockStack, WriteLockOnAReadOnlyObjectIsRefused) {
    KvFile* f = recorder_new(KV_MODE_LOCK);
    EXPECT_EQ(kv_file_lock(f, LOCK_WRITE), -1);
    EXPECT_EQ(kv_file_error(f), 22);
    kv_file_clear_error(f);
    EXPECT_EQ(kv_file_lock(f, LOCK_READ), 0);
    // Only the read lock arrived, so the refused write lock was stopped before it reached the back
    // end.
    EXPECT_EQ(Recorder::levels, std::vector<int>{1});
    kv_file_close(f, 0);
    EXPECT_EQ(Recorder::levels, (std::vector<int>{1, 0}));  // close releases
}

TEST(KvFileLockStack, BackEndTimeOutIsPassedOnAndNothingIsPushed) {
    KvFile* f = recorder_new(KV_MODE_WRITE | KV_MODE_LOCK);
    Recorder::answer = 1;
    EXPECT_EQ(kv_file_lock(f, LOCK_READ), 1);
    // A query of 0 and not -1 shows two things: the time-out pushed no entry, and it set no error.
    EXPECT_EQ(kv_file_lock(f, LOCK_QUERY), 0);
    Recorder::answer = 0;
    EXPECT_EQ(kv_file_lock(f, LOCK_WRITE), 0);
    EXPECT_EQ(kv_file_lock(f, LOCK_QUERY), 2);
    kv_file_close(f, 0);
    // The leading 1 is the request that timed out; 2 is the write lock that was granted and 0 the
    // release on close.
    EXPECT_EQ(Recorder::levels, (std::vector<int>{1, 2, 0}));
}

TEST(KvFileLockStack, CloseReleasesLocksEvenWithAnErrorPending) {
    KvFile* f = recorder_new(KV_MODE_WRITE | KV_MODE_LOCK);
    ASSERT_EQ(kv_file_lock(f, LOCK_WRITE), 0);
    // A pending error blocks kv_file_lock, so close must not depend on the ordinary path to
    // release; if it did, the log would end at 2 and the lock would stay held.
    kv_file_set_error(f, 5);
    kv_file_close(f, 0);
    EXPECT_EQ(Recorder::levels, (std::vector<int>{2, 0}));
}

TEST(KvFileDeathTest, ForeignObjectStopsTheProgram) {
    KvFile fake;
    std::memset(&fake, 0, sizeof fake);
    // The statement runs in a child process, so the test carries on after the stop; "magic" must
    // appear in what the child prints to standard error.
    EXPECT_DEATH(kv_file_size(&fake), "magic");
    EXPECT_DEATH(kv_file_size(nullptr), "magic");
}

// ---- The lock stack over a locking disk file ----

class LockingDisk : public ::testing::Test {
protected:
    void SetUp() override {
        FlTiming quick;
        quick.timeout_ms = 100;
        quick.range_retry_ms = 10;
        quick.lockfile_retry_ms = 10;
        // The timing is not tied to one lock, so the old values are kept for TearDown. This comes
        // before the first assertion: TearDown also runs after a failed SetUp and would otherwise
        // restore values that were never saved. The short time-out keeps refused attempts from
        // slowing the tests.
        saved_ = fl_set_timing(quick);
        path = dir.file("lib.lib");
        f = kv_disk_open(path.c_str(), KV_MODE_WRITE | KV_MODE_CREATE | KV_MODE_LOCK);
        ASSERT_NE(f, nullptr);
        FILE* s = nullptr;
        // A second, independent holder of the same file; it has to be opened after f, which
        // creates the file.
        probe = fl_open(&s, path.c_str(), SYS_FOPEN_RPB, 0);
        ASSERT_NE(probe, nullptr);
    }
    void TearDown() override {
        if (probe != nullptr) fl_close(probe);
        if (f != nullptr) kv_file_close(f, 1);
        fl_set_timing(saved_);
    }
    // What another holder of the file may take now: 2 a write lock, 1 only a
    // read lock, 0 nothing.
    int others_may() {
        int may = 0;
        // The stronger lock is tried first, because getting it settles the answer. A refused
        // attempt waits out the time-out, so a result of 0 costs two waits.
        if (fl_lock(probe, FLO_WRITE) == 0) may = 2;
        else if (fl_lock(probe, FLO_READ) == 0) may = 1;
        // The probe must let go again, or it would block the next lock that f asks for. This also
        // runs when neither attempt succeeded, so a release with nothing held has to return 0.
        EXPECT_EQ(fl_lock(probe, FLO_NONE), 0);
        return may;
    }
    TempDir dir;
    std::string path;
    KvFile* f = nullptr;
    FileLock* probe = nullptr;
    FlTiming saved_;
};

TEST_F(LockingDisk, LevelsFollowTheStack) {
    EXPECT_EQ(others_may(), 2);
    ASSERT_EQ(kv_file_lock(f, LOCK_READ), 0);
    EXPECT_EQ(others_may(), 1);
    ASSERT_EQ(kv_file_lock(f, LOCK_READ), 0);
    ASSERT_EQ(kv_file_lock(f, LOCK_POP), 0);
    EXPECT_EQ(others_may(), 1);  // still shared
    ASSERT_EQ(kv_file_lock(f, LOCK_WRITE), 0);
    EXPECT_EQ(others_may(), 0);
    ASSERT_EQ(kv_file_lock(f, LOCK_POP), 0);
    EXPECT_EQ(others_may(), 1);  // back to shared
    ASSERT_EQ(kv_file_lock(f, LOCK_POP), 0);
    EXPECT_EQ(others_may(), 2);
    EXPECT_EQ(kv_file_lock(f, LOCK_POP), -1);
    EXPECT_EQ(kv_file_error(f), 22);
}

TEST_F(LockingDisk, ConflictTimesOutWithTheSystemError) {
    ASSERT_EQ(fl_lock(probe, FLO_WRITE), 0);
    // A real conflict on disk gives -1 with an error set, unlike the recorder's time-out of 1,
    // which leaves none. The code comes from the system, so only its being nonzero is checked.
    EXPECT_EQ(kv_file_lock(f, LOCK_READ), -1);
    EXPECT_NE(kv_file_error(f), 0);
    kv_file_clear_error(f);
    EXPECT_EQ(kv_file_lock(f, LOCK_QUERY), 0);
    ASSERT_EQ(fl_lock(probe, FLO_NONE), 0);
    EXPECT_EQ(kv_file_lock(f, LOCK_READ), 0);
}

TEST_F(LockingDisk, CloseReleasesTheLock) {
    ASSERT_EQ(kv_file_lock(f, LOCK_WRITE), 0);
    EXPECT_EQ(others_may(), 0);
    kv_file_close(f, 0);
    // Keeps TearDown from closing the object a second time.
    f = nullptr;
    EXPECT_EQ(others_may(), 2);
}

// ---- Disk files ----

TEST(KvDiskFile, DiscardDeletesOnlyAFileOpenedForWriting) {
    TempDir dir;
    const std::string path = dir.write("a.bin", "data");
    KvFile* reader = kv_disk_open(path.c_str(), 0);
    ASSERT_NE(reader, nullptr);
    // The discard request has no effect on a file opened for reading only.
    kv_file_close(reader, 1);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    KvFile* writer = kv_disk_open(path.c_str(), KV_MODE_WRITE);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(kv_file_size(writer), 4);  // updated in place, not emptied
    kv_file_close(writer, 1);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// Truncating a disk file sets its length either way, and the size reported
// follows the file; a memory file only ever shrinks.
TEST(KvDiskFile, TruncateSetsTheLengthBothWays) {
    struct Case {
        const char* what;
        bool disk;
        long length;
        long want_size;
    };
    const Case cases[] = {
        {"disk, longer", true, 20, 20},
        {"disk, shorter", true, 3, 3},
        {"memory, longer", false, 20, 8},
        {"memory, shorter", false, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("t.bin");
        KvFile* f = c.disk ? kv_disk_open(path.c_str(), KV_MODE_WRITE | KV_MODE_CREATE) : kv_memfile_new();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(kv_file_write(f, "abcdefgh", 8), 8);
        ASSERT_EQ(kv_file_truncate(f, c.length), 0);
        EXPECT_EQ(kv_file_size(f), c.want_size);
        EXPECT_EQ(kv_file_seek(f, 0, 2), c.want_size);
        kv_file_close(f, 0);
        // The length on disk is checked only after close, when nothing can be left in a stream
        // buffer.
        if (c.disk) {
            EXPECT_EQ(static_cast<long>(ost_test::read_file(path).size()), c.want_size);
        }
    }
}

TEST(KvDiskFile, OpenFailsForAMissingFileUnlessCreating) {
    TempDir dir;
    const std::string path = dir.file("missing.bin");
    EXPECT_EQ(kv_disk_open(path.c_str(), 0), nullptr);
    EXPECT_EQ(kv_disk_open(path.c_str(), KV_MODE_WRITE), nullptr);
    EXPECT_EQ(kv_disk_open(path.c_str(), KV_MODE_CREATE), nullptr);  // create without write is dropped
    KvFile* f = kv_disk_open(path.c_str(), KV_MODE_WRITE | KV_MODE_CREATE);
    ASSERT_NE(f, nullptr);
    char name[KV_NAME_MAX];
    EXPECT_EQ(std::string(kv_file_name(f, 0, name)), path);
    kv_file_close(f, 0);
}

TEST(KvDiskFile, WritesReachTheFileAfterFlushAndAreSharedWithAReader) {
    TempDir dir;
    const std::string path = dir.file("shared.bin");
    KvFile* w = kv_disk_open(path.c_str(), KV_MODE_WRITE | KV_MODE_CREATE);
    ASSERT_EQ(kv_file_write(w, "0123456789", 10), 10);
    // Without the flush the ten bytes could still sit in the writer's buffer and the reader would
    // see a shorter file.
    ASSERT_EQ(kv_file_flush(w), 0);
    KvFile* r = kv_disk_open(path.c_str(), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(kv_file_size(r), 10);
    // Two objects opened separately on one path are not the same to kv_file_same, whereas two
    // memory files over the same bytes are.
    EXPECT_EQ(kv_file_same(w, r), 0);
    EXPECT_EQ(kv_file_same(w, w), 1);
    EXPECT_EQ(kv_file_write(r, "x", 1), -1);  // read-only
    kv_file_close(r, 0);
    kv_file_close(w, 0);
    EXPECT_EQ(ost_test::read_file(path), bytes_of("0123456789"));
}

TEST(KvDiskFile, WrappedStreamIsLeftOpen) {
    TempDir dir;
    const std::string path = dir.file("w.txt");
    FILE* stream = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(stream, nullptr);
    KvFile* f = kv_disk_wrap_stream(stream, KV_MODE_WRITE | KV_MODE_LOCK);
    ASSERT_NE(f, nullptr);
    // The locking bit is dropped for a wrapped stream, which is why the write lock below succeeds
    // without locking anything.
    EXPECT_EQ(kv_file_mode(f), KV_MODE_WRITE);
    char* name = kv_file_name(f, 0, nullptr);
    EXPECT_STREQ(name, "*STDIO-FILE*");
    sm_ffree(name);
    EXPECT_EQ(kv_file_write(f, "abc", 3), 3);
    EXPECT_EQ(kv_file_lock(f, LOCK_WRITE), 0);
    EXPECT_EQ(kv_file_reopen(f, 0), -1);
    EXPECT_EQ(kv_file_error(f), 22);
    kv_file_clear_error(f);
    EXPECT_EQ(kv_file_flush(f), 0);
    // Even with discard requested, the stream stays open and the file stays in place; both remain
    // the caller's business.
    kv_file_close(f, 1);
    EXPECT_EQ(std::fputc('d', stream), 'd');  // still open
    std::fclose(stream);
    EXPECT_EQ(ost_test::read_file(path), bytes_of("abcd"));
}

// ---- Memory files ----

TEST(KvMemFile, ReadOnlyOverTheCallersBytes) {
    static const char kData[] = "fixed";
    // The length is 5 although the array has six bytes, so the terminator is not part of the
    // content.
    KvFile* f = kv_memfile_open_data(kData, 5);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kv_file_mode(f), 0);
    EXPECT_EQ(kv_file_size(f), 5);
    EXPECT_EQ(kv_file_write(f, "x", 1), -1);
    EXPECT_EQ(kv_file_error(f), 22);
    EXPECT_EQ(kv_file_reopen(f, KV_MODE_WRITE), -1);  // cannot grow
    // A successful reopen clears the error left by the refused calls, so the getc after it can
    // read from the start.
    EXPECT_EQ(kv_file_reopen(f, 0), 0);
    EXPECT_EQ(kv_file_getc(f), 'f');
    KvFile* g = kv_memfile_open_data(kData, 5);
    EXPECT_EQ(kv_file_same(f, g), 1);
    KvFile* h = kv_memfile_new();
    EXPECT_EQ(kv_file_same(f, h), 0);
    char* name = kv_file_name(f, 0, nullptr);
    EXPECT_STREQ(name, "*MEMORY*");
    sm_ffree(name);
    kv_file_close(h, 0);
    kv_file_close(g, 0);
    kv_file_close(f, 0);
    // No bytes or no data gives null rather than an empty file; kv_memfile_new is the way to get
    // an empty one.
    EXPECT_EQ(kv_memfile_open_data(kData, 0), nullptr);
    EXPECT_EQ(kv_memfile_open_data(nullptr, 5), nullptr);
}

TEST(KvMemFile, LargeContentSpansChunks) {
    KvFile* f = kv_memfile_new();
    std::vector<uint8_t> data(200000);
    // i * 7 alone repeats every 256 bytes, so data taken from an offset wrong by a multiple of 256
    // could pass unnoticed. Adding i / 65520 shifts the pattern by one at each multiple of 65520:
    // byte 65519 is 137 and byte 65520 is 145 instead of 144.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 65520);
    ASSERT_EQ(kv_file_write(f, data.data(), 100000), 100000);
    ASSERT_EQ(kv_file_write(f, data.data() + 100000, 100000), 100000);
    EXPECT_EQ(read_all(f), data);
    // Ten bytes from 65515 reach to 65524, five on each side of 65520.
    EXPECT_EQ(kv_file_seek(f, 65515, 0), 65515);
    uint8_t across[10];
    ASSERT_EQ(kv_file_read(f, across, 10), 10);
    EXPECT_EQ(0, std::memcmp(across, data.data() + 65515, 10));
    kv_file_close(f, 0);
}

TEST(KvMemFile, DetachHandsTheBufferOver) {
    KvFile* f = kv_memfile_new();
    ASSERT_EQ(kv_file_write(f, "kept", 4), 4);
    // From here the caller owns the buffer. The object still exists but has nothing behind it, so
    // using it fails with error 2, and closing it must leave the buffer alone even with discard.
    SegBuffer* buffer = kv_memfile_detach(f);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(kv_file_size(f), -1);
    EXPECT_EQ(kv_file_error(f), 2);
    kv_file_close(f, 1);
    KvFile* again = kv_memfile_wrap(buffer);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kv_file_mode(again) & KV_MODE_WRITE, KV_MODE_WRITE);
    EXPECT_EQ(read_all(again), bytes_of("kept"));
    kv_file_close(again, 0);  // not owned: the buffer survives
    EXPECT_EQ(buffer->length, 4);
    segbuf_free(buffer);
}

TEST(KvMemFile, ReopenWithoutABufferOnlyAcceptsCreate) {
    KvFile* f = kv_memfile_new();
    SegBuffer* buffer = kv_memfile_detach(f);
    EXPECT_EQ(kv_file_reopen(f, 0), -1);
    EXPECT_EQ(kv_file_error(f), 22);
    // Create gives the object a new buffer and clears the error. The detached one is unaffected
    // and still has to be freed on its own at the end.
    EXPECT_EQ(kv_file_reopen(f, KV_MODE_WRITE | KV_MODE_CREATE), 0);
    EXPECT_EQ(kv_file_write(f, "n", 1), 1);
    kv_file_close(f, 0);
    segbuf_free(buffer);
}

// A memory file read from past its end fails with error 22; at the end itself a
// read gives 0 and the end-of-file flag.
TEST(KvMemFile, ReadPastTheEndIsAnInvalidPosition) {
    struct Case {
        const char* what;
        long position;
        long want;
        int want_error, want_eof;
    };
    // Each case asks for four bytes of "abc": from 1 there are two left, from 3 none, and 10 lies
    // outside the content.
    const Case cases[] = {
        {"inside", 1, 2, 0, 0},
        {"at the end", 3, 0, 0, 1},
        {"past the end", 10, -1, 22, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KvFile* f = kv_memfile_new();
        ASSERT_EQ(kv_file_write(f, "abc", 3), 3);
        // Going to 10 is accepted; it is the read from there that fails, while a write would fill
        // the gap with zeros.
        ASSERT_EQ(kv_file_seek(f, c.position, 0), c.position);
        char buf[4];
        EXPECT_EQ(kv_file_read(f, buf, 4), c.want);
        EXPECT_EQ(kv_file_error(f), c.want_error);
        EXPECT_EQ(kv_file_eof(f), c.want_eof);
        // The size also reports -1 while the read's error is pending.
        EXPECT_EQ(kv_file_size(f), c.want_error != 0 ? -1 : 3);
        kv_file_close(f, 0);
    }
}

// The mode word is normalised on every open: create only with write, lock files
// only with locking, unknown bits dropped.
TEST(KvDiskFile, ModeWordIsNormalisedOnOpen) {
    struct Case {
        const char* what;
        int mode;
        int want_mode;
        bool emptied;
        bool locks;  // lock requests reach the lock layer
    };
    const Case cases[] = {
        {"write only updates in place", KV_MODE_WRITE, KV_MODE_WRITE, false, false},
        {"create without write reads", KV_MODE_CREATE, 0, false, false},
        {"lock files without locking: no locks", KV_MODE_WRITE | KV_MODE_LOCK_FILES, KV_MODE_WRITE, false, false},
        {"unknown bits dropped", KV_MODE_WRITE | 0x80 | 0x08 | 0x20, KV_MODE_WRITE, false, false},
        {"write and create empties", KV_MODE_WRITE | KV_MODE_CREATE, KV_MODE_WRITE | KV_MODE_CREATE, true, false},
        {"locking by lock files", KV_MODE_WRITE | KV_MODE_LOCK | KV_MODE_LOCK_FILES,
         KV_MODE_WRITE | KV_MODE_LOCK | KV_MODE_LOCK_FILES, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.write("f.lib", "data");
        KvFile* f = kv_disk_open(path.c_str(), c.mode);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(kv_file_mode(f), c.want_mode);
        EXPECT_EQ(kv_file_size(f), c.emptied ? 0 : 4);
        EXPECT_EQ(kv_file_lock(f, LOCK_READ), 0);
        // The read lock returns 0 with or without locking, so only the stack and the level from
        // the query show whether it was really taken.
        EXPECT_EQ(f->locks != nullptr, c.locks);
        EXPECT_EQ(kv_file_lock(f, LOCK_QUERY), c.locks ? 1 : 0);
        kv_file_close(f, 0);
        // No f.xlk may remain beside f.lib once the file is closed, in the lock-file case as well.
        EXPECT_EQ(access(dir.file("f.xlk").c_str(), F_OK) == 0, false);
    }
}

// Taking a lock first writes out what was written before it, so that another
// process that gets the lock next reads it.
TEST_F(LockingDisk, LockingFlushesFirst) {
    for (int op : {LOCK_READ, LOCK_WRITE}) {
        SCOPED_TRACE(op);
        // Both rounds overwrite the same four bytes, so the texts have to differ: with equal ones
        // the second round would pass even if nothing had been flushed.
        ASSERT_EQ(kv_file_seek(f, 0, 0), 0);
        const char* text = op == LOCK_READ ? "read" : "writ";
        ASSERT_EQ(kv_file_write(f, text, 4), 4);
        ASSERT_EQ(kv_file_lock(f, op), 0);
        // Reads the path separately while f is still open, so it sees only what has left f's
        // buffer.
        EXPECT_EQ(ost_test::read_file(path), bytes_of(text));
        ASSERT_EQ(kv_file_lock(f, LOCK_NONE), 0);
    }
}

TEST(KvMemFileDeathTest, DetachOfADiskFileStopsTheProgram) {
    TempDir dir;
    KvFile* f = kv_disk_open(dir.file("d.bin").c_str(), KV_MODE_WRITE | KV_MODE_CREATE);
    ASSERT_NE(f, nullptr);
    // The stop happens in the child process, so f is still valid here and has to be closed as
    // usual.
    EXPECT_DEATH(kv_memfile_detach(f), "backend");
    kv_file_close(f, 1);
}

// Text mode picks the plain stdio modes: "r" reads, "a" adds to the end
// whatever the position, "w" empties the file.
TEST(KvDiskFile, TextModeOpensForReadingAppendingOrEmptying) {
    struct Case {
        const char* what;
        int mode;
        const char* write;
        const char* want;
    };
    // KV_MODE_WRITE alone updates a binary file in place, but together with KV_MODE_TEXT it
    // appends; adding create empties the file first.
    const Case cases[] = {
        {"read", KV_MODE_TEXT, nullptr, "abc"},
        {"append", KV_MODE_TEXT | KV_MODE_WRITE, "Z", "abcZ"},
        {"empty", KV_MODE_TEXT | KV_MODE_WRITE | KV_MODE_CREATE, "Z", "Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.write("t.txt", "abc");
        KvFile* f = kv_disk_open(path.c_str(), c.mode);
        ASSERT_NE(f, nullptr);
        if (c.write == nullptr) {
            EXPECT_EQ(read_all(f), bytes_of("abc"));
            EXPECT_EQ(kv_file_write(f, "x", 1), -1);
        } else {
            // Puts the append case to the test: if the position counted, the 'Z' would replace the
            // 'a' and give "Zbc" instead of "abcZ".
            ASSERT_EQ(kv_file_seek(f, 0, 0), 0);
            EXPECT_EQ(kv_file_write(f, c.write, 1), 1);
        }
        kv_file_close(f, 0);
        EXPECT_EQ(ost_test::read_file(path), bytes_of(c.want));
    }
}

}  // namespace
