// File locks: two processes contending for a byte-range lock and for the lock
// file, the reader-count file, and the properties the open-file-description
// locks give (another descriptor's close keeps the lock; two handles of one
// process conflict).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/filelock.h"
#include "foundation/kvfile.h"
#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "support/tempdir.h"
#include "test_os_env.h"

using ost_test::TempDir;

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Shortened waits for the tests; restored afterwards.
class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fl_set_timing(quick());
        path = dir.write("lib.lib", "library");
        xlk = dir.file("lib.xlk");
        rlk = dir.file("lib.rlk");
    }
    void TearDown() override { fl_set_timing(saved_); }

    FileLock* open_handle(int use_lock_file) {
        FILE* stream = nullptr;
        FileLock* h = fl_open(&stream, path.c_str(), SYS_FOPEN_RPB, use_lock_file);
        EXPECT_NE(h, nullptr);
        if (h != nullptr) {
            EXPECT_EQ(stream, h->stream);
        }
        return h;
    }

    static FlTiming quick() {
        FlTiming t;
        t.timeout_ms = 300;
        t.range_retry_ms = 10;
        t.lockfile_retry_ms = 10;
        return t;
    }

    // Timing with a long time-out, for a wait that is meant to succeed.
    static void patient() {
        FlTiming t = fl_timing();
        t.timeout_ms = 10000;
        fl_set_timing(t);
    }

    TempDir dir;
    std::string path, xlk, rlk;
    FlTiming saved_;
};

// A second process. It runs body once the parent says "go", reports "started"
// just before it asks for its lock, and exits with body's result + 10. The
// parent can let something go between started() and result().
class Child {
public:
    explicit Child(std::function<int()> body) {
        if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(to_child_[1]);
            close(to_parent_[0]);
            char c;
            if (read(to_child_[0], &c, 1) != 1) _exit(100);
            // The clock starts before the parent hears "started": whatever the
            // parent holds until then is waited for within the time measured,
            // however late a loaded machine lets the child reach its lock.
            const auto start = std::chrono::steady_clock::now();
            ::write(to_parent_[1], "s", 1);
            int r = body();
            const long waited = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
            ::write(to_parent_[1], &waited, sizeof waited);
            _exit(r + 10);
        }
        close(to_child_[0]);
        close(to_parent_[1]);
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) result();
        close(to_child_[1]);
        close(to_parent_[0]);
    }
    // Lets the child start and waits until it is about to ask for its lock.
    void start() {
        ASSERT_GT(pid_, 0);
        ASSERT_EQ(::write(to_child_[1], "g", 1), 1);
        char c = 0;
        ASSERT_EQ(read(to_parent_[0], &c, 1), 1);
    }
    // The body's result (-100 when the child failed otherwise).
    int result() {
        if (read(to_parent_[0], &waited_ms, sizeof waited_ms) != sizeof waited_ms) waited_ms = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -100;
    }
    long waited_ms = -1;

private:
    int to_child_[2] = {-1, -1};
    int to_parent_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// ---- Byte-range locks ----

struct RangeCase {
    const char* what;
    int held;       // level the parent holds
    int wanted;     // level the child asks for
    bool let_go;    // the parent releases while the child waits
    int want;       // the child's result
};

const RangeCase kRangeCases[] = {
    {"readers share", FLO_READ, FLO_READ, false, 0},
    {"writer waits for a reader, gets it", FLO_READ, FLO_WRITE, true, 0},
    {"writer times out behind a reader", FLO_READ, FLO_WRITE, false, -1},
    {"reader waits for a writer, gets it", FLO_WRITE, FLO_READ, true, 0},
    {"reader times out behind a writer", FLO_WRITE, FLO_READ, false, -1},
    {"writer times out behind a writer", FLO_WRITE, FLO_WRITE, false, -1},
};

TEST_F(FileLockTest, TwoProcessesContendForAByteRangeLock) {
    for (const auto& c : kRangeCases) {
        SCOPED_TRACE(c.what);
        FileLock* mine = open_handle(0);
        ASSERT_EQ(fl_lock(mine, c.held), 0);
        if (c.let_go) patient();
        Child child([&] {
            FILE* s = nullptr;
            FileLock* theirs = fl_open(&s, path.c_str(), SYS_FOPEN_RPB, 0);
            if (theirs == nullptr) return 50;
            int r = fl_lock(theirs, c.wanted);
            if (r == 0 && fl_level(theirs) != c.wanted) r = 51;
            if (r != 0 && fl_level(theirs) != FLO_NONE) r = 52;
            fl_close(theirs);
            return r;
        });
        child.start();
        if (c.let_go) {
            usleep(100 * 1000);
            ASSERT_EQ(fl_lock(mine, FLO_NONE), 0);
        }
        EXPECT_EQ(child.result(), c.want);
        if (c.let_go) {
            EXPECT_GE(child.waited_ms, 80);
        }
        if (c.want == -1) {
            EXPECT_GE(child.waited_ms, 250);
        }
        fl_close(mine);
        fl_set_timing(quick());
    }
}

TEST_F(FileLockTest, ClosingAnotherDescriptorKeepsTheLock) {
    FileLock* mine = open_handle(0);
    ASSERT_EQ(fl_lock(mine, FLO_WRITE), 0);
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    close(fd);
    FILE* other = std::fopen(path.c_str(), "rb");
    ASSERT_NE(other, nullptr);
    std::fclose(other);
    Child child([&] {
        FILE* s = nullptr;
        FileLock* theirs = fl_open(&s, path.c_str(), SYS_FOPEN_RPB, 0);
        int r = theirs != nullptr ? fl_lock(theirs, FLO_READ) : 50;
        if (theirs != nullptr) fl_close(theirs);
        return r;
    });
    child.start();
    EXPECT_EQ(child.result(), -1);
    fl_close(mine);
}

TEST_F(FileLockTest, TwoHandlesOfOneProcessConflict) {
    FileLock* a = open_handle(0);
    FileLock* b = open_handle(0);
    ASSERT_EQ(fl_lock(a, FLO_WRITE), 0);
    EXPECT_EQ(fl_lock(b, FLO_READ), -1);
    EXPECT_EQ(fl_level(b), FLO_NONE);
    ASSERT_EQ(fl_lock(a, FLO_READ), 0);  // downgrade in place
    EXPECT_EQ(fl_lock(b, FLO_READ), 0);
    EXPECT_EQ(fl_lock(a, FLO_WRITE), -1);  // upgrade behind another reader
    EXPECT_EQ(fl_level(a), FLO_READ);      // and the read lock is still held
    EXPECT_EQ(fl_lock(b, FLO_WRITE), -1);
    ASSERT_EQ(fl_lock(b, FLO_NONE), 0);
    EXPECT_EQ(fl_lock(a, FLO_WRITE), 0);
    fl_close(b);
    fl_close(a);
}

// A test of a byte range answers as a request would and takes nothing: the
// range stays free for the other description, and the asker's own locks
// never stand in its way.
TEST_F(FileLockTest, ATestOfARangeAnswersAsARequestWithoutTakingIt) {
    const std::string path = dir.write("r.db", "x");
    FILE* a = std::fopen(path.c_str(), "r+b");
    FILE* b = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fl_range_test(a, 100, 1, FLO_WRITE), 0);
    EXPECT_EQ(fl_range_try(b, 100, 1, FLO_WRITE), 0);  // the test took nothing
    EXPECT_EQ(fl_range_test(a, 100, 1, FLO_READ), 1);
    EXPECT_EQ(fl_range_test(a, 101, 1, FLO_WRITE), 0);
    EXPECT_EQ(fl_range_test(b, 100, 1, FLO_WRITE), 0);  // its own lock
    ASSERT_EQ(fl_range_try(b, 100, 1, FLO_READ), 0);
    EXPECT_EQ(fl_range_test(a, 100, 1, FLO_READ), 0);
    EXPECT_EQ(fl_range_test(a, 100, 1, FLO_WRITE), 1);
    EXPECT_EQ(fl_range_test(a, 99, 3, FLO_WRITE), 1);
    std::fclose(b);
    EXPECT_EQ(fl_range_test(a, 100, 1, FLO_WRITE), 0);
    std::fclose(a);
}

TEST_F(FileLockTest, ReadersUpgradingAtOnceBothGetThrough) {
    patient();
    FileLock* mine = open_handle(0);
    ASSERT_EQ(fl_lock(mine, FLO_READ), 0);
    Child child([&] {
        FILE* s = nullptr;
        FileLock* theirs = fl_open(&s, path.c_str(), SYS_FOPEN_RPB, 0);
        if (theirs == nullptr || fl_lock(theirs, FLO_READ) != 0) return 50;
        int r = fl_lock(theirs, FLO_WRITE);
        fl_close(theirs);
        return r;
    });
    child.start();
    usleep(50 * 1000);
    EXPECT_EQ(fl_lock(mine, FLO_WRITE), 0);
    ASSERT_EQ(fl_lock(mine, FLO_NONE), 0);
    EXPECT_EQ(child.result(), 0);
    fl_close(mine);
}

// ---- Lock files ----

const std::vector<uint8_t> count_bytes(uint32_t n) {
    return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}

TEST_F(FileLockTest, LockFilesBesideTheFile) {
    FileLock* a = open_handle(1);
    FileLock* b = open_handle(1);
    ASSERT_EQ(fl_lock(a, FLO_READ), 0);
    EXPECT_FALSE(exists(xlk));
    EXPECT_EQ(ost_test::read_file(rlk), count_bytes(1));
    ASSERT_EQ(fl_lock(b, FLO_READ), 0);
    EXPECT_EQ(ost_test::read_file(rlk), count_bytes(2));
    EXPECT_EQ(fl_lock(b, FLO_WRITE), 1);  // a still reads: time-out
    EXPECT_EQ(fl_level(b), FLO_READ);
    EXPECT_EQ(ost_test::read_file(rlk), count_bytes(2));
    ASSERT_EQ(fl_lock(a, FLO_NONE), 0);
    EXPECT_EQ(ost_test::read_file(rlk), count_bytes(1));
    ASSERT_EQ(fl_lock(b, FLO_WRITE), 0);  // read to write
    EXPECT_TRUE(exists(xlk));
    EXPECT_FALSE(exists(rlk));
    EXPECT_EQ(fl_lock(a, FLO_READ), 1);   // the writer holds the lock file
    ASSERT_EQ(fl_lock(b, FLO_READ), 0);   // write to read
    EXPECT_FALSE(exists(xlk));
    EXPECT_EQ(ost_test::read_file(rlk), count_bytes(1));
    ASSERT_EQ(fl_lock(b, FLO_NONE), 0);
    EXPECT_FALSE(exists(rlk));  // the last reader removes the count
    ASSERT_EQ(fl_lock(a, FLO_WRITE), 0);
    EXPECT_TRUE(exists(xlk));
    fl_close(a);  // drops the write lock
    EXPECT_FALSE(exists(xlk));
    fl_close(b);
}

TEST_F(FileLockTest, TwoProcessesContendForTheLockFile) {
    struct Case {
        const char* what;
        int held, wanted;
        bool let_go;
        int want;
    };
    const Case cases[] = {
        {"writer waits for the reader, gets it", FLO_READ, FLO_WRITE, true, 0},
        {"writer times out behind a reader", FLO_READ, FLO_WRITE, false, 1},
        {"reader waits for the writer, gets it", FLO_WRITE, FLO_READ, true, 0},
        {"reader times out behind a writer", FLO_WRITE, FLO_READ, false, 1},
        {"readers share", FLO_READ, FLO_READ, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileLock* mine = open_handle(1);
        ASSERT_EQ(fl_lock(mine, c.held), 0);
        if (c.let_go) patient();
        Child child([&] {
            FILE* s = nullptr;
            FileLock* theirs = fl_open(&s, path.c_str(), SYS_FOPEN_RPB, 1);
            if (theirs == nullptr) return 50;
            int r = fl_lock(theirs, c.wanted);
            if (r == 0 && c.wanted == FLO_WRITE && !exists(xlk)) r = 51;
            fl_close(theirs);
            return r;
        });
        child.start();
        if (c.let_go) {
            usleep(100 * 1000);
            ASSERT_EQ(fl_lock(mine, FLO_NONE), 0);
        }
        EXPECT_EQ(child.result(), c.want);
        if (c.let_go) {
            EXPECT_GE(child.waited_ms, 80);
        }
        fl_close(mine);
        EXPECT_FALSE(exists(xlk));
        EXPECT_FALSE(exists(rlk));
        fl_set_timing(quick());
    }
}

TEST_F(FileLockTest, LeftOverLockFileTimesOut) {
    dir.write("lib.xlk", "");
    FileLock* h = open_handle(1);
    EXPECT_EQ(fl_lock(h, FLO_NONE), 0);  // the current level: nothing touched
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fl_lock(h, FLO_READ), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(fl_level(h), FLO_NONE);
    fl_close(h);
    EXPECT_TRUE(exists(xlk));  // not ours to remove
}

TEST_F(FileLockTest, DamagedReaderCountIsAnError) {
    dir.write("lib.rlk", std::vector<uint8_t>{0, 1});
    FileLock* h = open_handle(1);
    EXPECT_EQ(fl_lock(h, FLO_READ), -1);
    EXPECT_EQ(fl_level(h), FLO_NONE);
    EXPECT_FALSE(exists(xlk));  // released again
    fl_close(h);
}

TEST_F(FileLockTest, LockFileWaitsGoThroughTheInstalledWait) {
    static int waits = 0;
    waits = 0;
    FlTiming t = fl_timing();
    t.lockfile_wait = [](int ms) {
        EXPECT_EQ(ms, 10);
        ++waits;
    };
    fl_set_timing(t);
    dir.write("lib.xlk", "");
    FileLock* h = open_handle(1);
    EXPECT_EQ(fl_lock(h, FLO_WRITE), 1);
    EXPECT_EQ(waits, 30);  // 300 ms in steps of 10
    fl_close(h);
}

TEST_F(FileLockTest, LockFileWaitsGoThroughTheTerminalHookWhenInstalled) {
    static std::vector<int> waits;
    waits.clear();
    const OsHooks saved = os_hooks;
    os_hooks.device = [](int operation, int, void* data) {
        if (operation == 11) waits.push_back(*static_cast<int*>(data));
        return 0;
    };
    dir.write("lib.xlk", "");
    FileLock* h = open_handle(1);
    EXPECT_EQ(fl_lock(h, FLO_READ), 1);
    os_hooks = saved;
    EXPECT_EQ(waits, std::vector<int>(30, 10));
    fl_close(h);
}

TEST_F(FileLockTest, FileObjectsUseTheLockFileMethod) {
    KvFile* f = kv_disk_open(path.c_str(), KV_MODE_WRITE | KV_MODE_LOCK | KV_MODE_LOCK_FILES);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(kv_file_lock(f, LOCK_READ), 0);
    EXPECT_EQ(ost_test::read_file(rlk), count_bytes(1));
    ASSERT_EQ(kv_file_lock(f, LOCK_WRITE), 0);
    EXPECT_TRUE(exists(xlk));
    EXPECT_FALSE(exists(rlk));
    kv_file_close(f, 0);
    EXPECT_FALSE(exists(xlk));
    EXPECT_FALSE(exists(rlk));
}

// "$SMBASE" in a path names the base directory, for the file and for the lock
// files beside it, whichever way the file is opened.
TEST_F(FileLockTest, BaseDirectoryIsExpandedForTheFileAndItsLockFiles) {
    ost_test::ScopedBase base(dir.path().c_str());
    struct Case {
        const char* what;
        const char* path;
        int use_lock_file;
        bool file_object;
    };
    const Case cases[] = {
        {"byte ranges", "$SMBASE/lib.lib", 0, false},
        {"lock files", "$SMBASE\\lib.lib", 1, false},
        {"file object, lock files", "$SMBASE/lib.lib", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file_object) {
            KvFile* f = kv_disk_open(c.path, KV_MODE_WRITE | KV_MODE_LOCK | KV_MODE_LOCK_FILES);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(kv_file_getc(f), 'l');
            ASSERT_EQ(kv_file_lock(f, LOCK_WRITE), 0);
            EXPECT_TRUE(exists(xlk));
            kv_file_close(f, 0);
        } else {
            FILE* stream = nullptr;
            FileLock* h = fl_open(&stream, c.path, SYS_FOPEN_RPB, c.use_lock_file);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(std::fgetc(stream), 'l');
            ASSERT_EQ(fl_lock(h, FLO_WRITE), 0);
            EXPECT_EQ(exists(xlk), c.use_lock_file != 0);
            fl_close(h);
        }
        EXPECT_FALSE(exists(xlk));
    }
}

// The reader count is never read or written through a link planted at its
// name: the lock is refused, the file the link names stays as it was, and
// nothing is made where a dangling link points.
TEST_F(FileLockTest, ReaderCountIsNeverReachedThroughALink) {
    const std::string victim = dir.write("victim", "VICTIM!!");
    const std::string made = dir.file("made");
    struct Case {
        const char* what;
        std::string link_to;
        int level;
    };
    const Case cases[] = {
        {"reader, link to a file", victim, FLO_READ},
        {"writer, link to a file", victim, FLO_WRITE},
        {"reader, dangling link", made, FLO_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::symlink(c.link_to.c_str(), rlk.c_str()), 0);
        FileLock* h = open_handle(1);
        EXPECT_EQ(fl_lock(h, c.level), -1);
        EXPECT_EQ(fl_level(h), FLO_NONE);
        EXPECT_FALSE(exists(xlk));  // the lock file is let go again
        fl_close(h);
        EXPECT_EQ(ost_test::read_file(victim), std::vector<uint8_t>({'V', 'I', 'C', 'T', 'I', 'M', '!', '!'}));
        EXPECT_FALSE(exists(made));
        ASSERT_EQ(::unlink(rlk.c_str()), 0);
    }
    // Without the link the count file is made, with the locked file's permissions.
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    FileLock* h = open_handle(1);
    ASSERT_EQ(fl_lock(h, FLO_READ), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(rlk.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0664u);
    fl_close(h);
    EXPECT_FALSE(exists(rlk));
}

TEST_F(FileLockTest, OpenFailsCleanly) {
    FILE* s = reinterpret_cast<FILE*>(1);
    EXPECT_EQ(fl_open(&s, dir.file("missing.lib").c_str(), SYS_FOPEN_RPB, 1), nullptr);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(fl_open(&s, "", SYS_FOPEN_RB, 0), nullptr);
}

TEST(FileLockDeathTest, LevelOutOfRangeStopsTheProgram) {
    TempDir dir;
    const std::string path = dir.write("x.lib", "x");
    FILE* s = nullptr;
    FileLock* h = fl_open(&s, path.c_str(), SYS_FOPEN_RB, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_DEATH(fl_lock(h, 3), "FLO_NONE.*FLO_WRITE");
    fl_close(h);
}

}  // namespace
