// Several processes on one database, and a disk that fills up: every commit
// that is reported done is kept, a statement that cannot get its lock in time
// says the database is busy and changes nothing, a process never undoes the
// live transaction of another, and a failed write fails its statement and
// leaves the database as it was at the last commit. The other processes are
// children made with fork; each starts the engine afresh.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "test_api_support.h"

namespace {

using vdbapitest::ApiTest;
using vdbapitest::Rows;
using vdbapitest::run_text;

// ---- What a child process does, through the engine's interface -------------

// One integer column fetched into a host value.
struct IntColumn {
    IntColumn() {
        host.type = VDB_TYPE_INTEGER;
        host.length = 4;
        host.data = reinterpret_cast<char*>(&value);
        host.indicator = &indicator;
    }
    IntColumn(const IntColumn&) = delete;
    IntColumn& operator=(const IntColumn&) = delete;
    int32_t value = 0;
    int16_t indicator = 0;
    VdbHostValue host{};
    VdbHostArray columns{1, 1, &host};
};

// The integer a one-column query returns in its first row, or -(code) when it fails.
long query_int(VdbDatabase* db, const std::string& text) {
    VdbStatement* st = nullptr;
    int rc = vdb_statement_new(db, &st, "");
    if (rc == 0) rc = vdb_prepare(st, text.c_str());
    if (rc == 0) rc = vdb_execute(st, nullptr);
    IntColumn column;
    if (rc == 0) rc = vdb_fetch(st, &column.columns);
    if (st != nullptr) vdb_statement_free(st);
    return rc == 0 ? column.value : -rc;
}

// A child's engine state starts empty: what the parent had open is the
// parent's (its temporary database above all).
void forget_parent_engine() { vdb_engine = VdbEngineState{}; }

// Runs body in a child process and returns its pid; the child's exit code is
// what body returns.
pid_t spawn(const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        forget_parent_engine();
        _exit(body());
    }
    return pid;
}

int wait_exit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One byte through a pipe, both ways: the steps of two processes in turn.
struct Signal {
    Signal() { EXPECT_EQ(pipe(fds), 0); }
    ~Signal() {
        close(fds[0]);
        close(fds[1]);
    }
    void post() const { EXPECT_EQ(write(fds[1], "x", 1), 1); }
    bool wait() const {
        char c = 0;
        return read(fds[0], &c, 1) == 1;
    }
    int fds[2] = {-1, -1};
};

class ConcurrencyTest : public ApiTest {
protected:
    // The database and the engine's temporary files go to a memory file
    // system where there is one: the cases sync, create and remove files
    // hundreds of times, which a disk makes slow.
    void SetUp() override {
        ApiTest::SetUp();
        unsetenv("VDB_BUSY_TIMEOUT");
        char shm[] = "/dev/shm/vdbdisk.XXXXXX";
        if (mkdtemp(shm) == nullptr) return;
        memory_dir_ = shm;
        ASSERT_EQ(vdb_disconnect(db_), 0);
        setenv("TMP", shm, 1);  // the engine's temporary files too
        path_ = memory_dir_ + "/api.db";
        VdbDatabase* system = nullptr;
        ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
        ASSERT_EQ(run(system, "CREATE DATABASE '" + path_ + "'"), 0);
        ASSERT_EQ(vdb_disconnect(system), 0);
        db_ = connect();
    }
    void TearDown() override {
        os_io_fault_hook = nullptr;
        unsetenv("VDB_BUSY_TIMEOUT");
        ApiTest::TearDown();
        if (!memory_dir_.empty()) std::filesystem::remove_all(memory_dir_);
    }
    std::string file(const char* name) const {
        return memory_dir_.empty() ? dir_.file(name) : memory_dir_ + "/" + name;
    }
    std::string memory_dir_;
    // Commits the set-up and closes every database and the engine, so that a
    // child starts from the file alone.
    void close_all() {
        EXPECT_EQ(vdb_commit(db_), 0);
        EXPECT_EQ(vdb_disconnect(db_), 0);
        db_ = nullptr;
        ASSERT_EQ(vdb_engine.databases, nullptr);
    }
    void killed_writer_beside_a_holder(bool holder_reads);
    VdbDatabase* connect() {
        VdbDatabase* db = nullptr;
        EXPECT_EQ(vdb_connect(&db, path_.c_str()), 0);
        return db;
    }
};

// ---- Two writers -----------------------------------------------------------

constexpr int kTransactions = 300;

// One writer: each transaction inserts (p, i) and adds 1 to c.n. Reports, per
// transaction, 1 when it committed and 0 when a statement was busy (and the
// transaction was then rolled back); any other failure ends the child with 3.
int writer(const std::string& path, int p, int out_fd) {
    VdbDatabase* db = nullptr;
    if (vdb_connect(&db, path.c_str()) != 0) return 2;
    std::vector<char> committed(kTransactions, 0);
    for (int i = 0; i < kTransactions; ++i) {
        int rc = run_text(db, "INSERT INTO r VALUES (" + std::to_string(p) + ", " + std::to_string(i) + ")");
        if (rc == 0) rc = run_text(db, "UPDATE c SET n = n + 1");
        if (rc == 0) rc = vdb_commit(db);
        if (rc == 0) {
            committed[static_cast<size_t>(i)] = 1;
        } else if (rc == VDB_E_BUSY) {
            if (vdb_rollback(db) != 0) return 4;
        } else {
            return 3;
        }
    }
    if (write(out_fd, committed.data(), committed.size()) != static_cast<ssize_t>(committed.size())) return 5;
    return vdb_disconnect(db) == 0 ? 0 : 6;
}

TEST_F(ConcurrencyTest, TwoWritersKeepEveryCommittedRowAndIncrement) {
    ASSERT_EQ(run("CREATE TABLE r (p INTEGER, i INTEGER)"), 0);
    ASSERT_EQ(run("CREATE TABLE c (n INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO c VALUES (0)"), 0);
    close_all();
    setenv("VDB_BUSY_TIMEOUT", "3000", 1);
    int pipes[2][2];
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(pipe(pipes[p]), 0);
        pids[p] = spawn([&, p] { return writer(path_, p, pipes[p][1]); });
        ASSERT_GT(pids[p], 0);
    }
    std::vector<char> committed[2];
    for (int p = 0; p < 2; ++p) {
        close(pipes[p][1]);
        committed[p].resize(kTransactions);
        ssize_t n = read(pipes[p][0], committed[p].data(), committed[p].size());
        close(pipes[p][0]);
        EXPECT_EQ(wait_exit(pids[p]), 0) << "writer " << p;
        ASSERT_EQ(n, kTransactions);
    }
    db_ = connect();
    long total = 0;
    for (int p = 0; p < 2; ++p) {
        Rows want;
        for (int i = 0; i < kTransactions; ++i) {
            if (committed[p][static_cast<size_t>(i)]) want.push_back(std::to_string(i));
        }
        total += static_cast<long>(want.size());
        EXPECT_EQ(query("SELECT i FROM r WHERE p = " + std::to_string(p) + " ORDER BY i", 1), want) << "writer " << p;
    }
    // Nearly everything commits: a busy statement is the exception.
    EXPECT_GT(total, kTransactions);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM r"), total);
    EXPECT_EQ(query_int(db_, "SELECT n FROM c"), total);
}

// ---- A reader beside a writer's open transaction ----------------------------

// Milliseconds of wall-clock time since start.
long elapsed_ms(const std::chrono::steady_clock::time_point& start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A query's integer and how long it took.
struct Timed {
    long value;
    long ms;
};
Timed timed_query_int(VdbDatabase* db, const std::string& text) {
    auto start = std::chrono::steady_clock::now();
    long value = query_int(db, text);
    return {value, elapsed_ms(start)};
}

// True when the signal has been posted within ms milliseconds.
bool posted_within(const Signal& s, int ms) {
    pollfd p{s.fds[0], POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

TEST_F(ConcurrencyTest, AReaderNeverWaitsForAWritersOpenTransaction) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (2)"), 0);
    close_all();
    Signal changed, go, committed;
    pid_t pid = spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        for (int a = 10; a < 20; ++a) {
            if (run_text(db, "INSERT INTO t VALUES (" + std::to_string(a) + ")") != 0) return 3;
        }
        if (run_text(db, "UPDATE t SET a = a + 100") != 0) return 4;
        changed.post();
        // The user thinks: the transaction stays open until the reader says go.
        if (!go.wait()) return 5;
        if (vdb_commit(db) != 0) return 6;
        committed.post();
        return vdb_disconnect(db) == 0 ? 0 : 7;
    });
    ASSERT_TRUE(changed.wait());

    // The open finds the writer's journal live: it undoes nothing, rotates
    // nothing and writes nothing; the file holds the last commit only.
    auto journal = file("j1api.db");
    auto journal_before = ost_test::read_file(journal);
    auto file_before = ost_test::read_file(path_);
    db_ = connect();
    ASSERT_NE(db_, nullptr);
    EXPECT_EQ(ost_test::read_file(journal), journal_before);
    EXPECT_EQ(ost_test::read_file(path_), file_before);
    // Queries during the writer's think time answer at once (the busy wait is
    // 5 s) with the last commit, whole and never a part of the open
    // transaction.
    for (int round = 0; round < 3; ++round) {
        Timed count = timed_query_int(db_, "SELECT COUNT(*) FROM t");
        EXPECT_EQ(count.value, 2);
        EXPECT_LT(count.ms, 2000);
        EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), (Rows{"1", "2"}));
    }
    EXPECT_EQ(ost_test::read_file(journal), journal_before);
    EXPECT_EQ(ost_test::read_file(path_), file_before);

    // After the commit the next query sees all of it.
    go.post();
    ASSERT_TRUE(committed.wait());
    EXPECT_EQ(wait_exit(pid), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 12);
    EXPECT_EQ(query_int(db_, "SELECT SUM(a) FROM t"), 203 + 1145);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = connect();
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 12);
}

// A cursor that is still fetching when another writer commits: the commit
// waits for the cursor's statement to end, and the cursor's rows are all of
// the commit before (none of the writer's, none missing). The next query sees
// the writer's commit.
TEST_F(ConcurrencyTest, ACommitWaitsForTheStatementsReadingAtThatMoment) {
    constexpr int kRows = 3000;  // many pages
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, pad CHAR(40))"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (0, 'x')"), 0);
    // Doubling up to kRows and beyond, then the surplus removed.
    for (int n = 1; n < kRows; n *= 2) {
        ASSERT_EQ(run("INSERT INTO t SELECT a + " + std::to_string(n) + ", pad FROM t"), 0);
    }
    ASSERT_EQ(run("DELETE FROM t WHERE a >= " + std::to_string(kRows)), 0);
    close_all();

    Signal ready, commit_now, committing, committed;
    pid_t pid = spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        if (run_text(db, "UPDATE t SET a = a + 100000") != 0) return 3;
        if (run_text(db, "INSERT INTO t VALUES (-1, 'new')") != 0) return 4;
        ready.post();
        if (!commit_now.wait()) return 5;
        committing.post();
        if (vdb_commit(db) != 0) return 6;
        committed.post();
        return vdb_disconnect(db) == 0 ? 0 : 7;
    });
    ASSERT_TRUE(ready.wait());
    db_ = connect();
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT a FROM t"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    IntColumn a;
    std::vector<int32_t> got;
    for (int i = 0; i < kRows / 2; ++i) {
        ASSERT_EQ(vdb_fetch(st, &a.columns), 0);
        got.push_back(a.value);
    }
    // The writer commits now; its commit waits while the cursor reads.
    commit_now.post();
    ASSERT_TRUE(committing.wait());
    EXPECT_FALSE(posted_within(committed, 500));
    int rc = 0;
    while ((rc = vdb_fetch(st, &a.columns)) == 0) got.push_back(a.value);
    EXPECT_EQ(rc, VDB_E_END_OF_DATA);
    // The statement ended with its last row: the commit goes through.
    EXPECT_TRUE(posted_within(committed, 4000));
    EXPECT_EQ(wait_exit(pid), 0);
    std::sort(got.begin(), got.end());
    std::vector<int32_t> want(kRows);
    for (int i = 0; i < kRows; ++i) want[static_cast<size_t>(i)] = i;
    EXPECT_EQ(got, want);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t WHERE a >= 100000"), kRows);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), kRows + 1);
}

// ---- A writer killed while another process has the database open -------------

// A writer is killed in the middle of a transaction while another process (the
// holder) has the database open. With holder_reads the holder queries after
// the kill: its lock finds the dead transaction and undoes it first. Else the
// next process to open the database alone undoes it.
void ConcurrencyTest::killed_writer_beside_a_holder(bool holder_reads) {
    // 400-byte rows, two to a page: the killed transaction's pages reach the
    // file before it ends.
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, pad CHAR(400))"), 0);
    close_all();
    Signal holder_open, writer_dead, holder_checked, holder_quit;
    pid_t holder = spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        holder_open.post();
        if (!writer_dead.wait()) return 3;
        long count = holder_reads ? query_int(db, "SELECT COUNT(*) FROM t") : 20;
        holder_checked.post();
        if (!holder_quit.wait()) return 4;
        vdb_disconnect(db);
        return count == 20 ? 0 : 10;
    });
    ASSERT_TRUE(holder_open.wait());
    pid_t killed = spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        for (int a = 0; a < 20; ++a) {
            if (run_text(db, "INSERT INTO t VALUES (" + std::to_string(a) + ", 'x')") != 0) return 3;
            if (a % 5 == 4 && vdb_commit(db) != 0) return 4;
        }
        for (int a = 100; a < 130; ++a) {
            if (run_text(db, "INSERT INTO t VALUES (" + std::to_string(a) + ", 'y')") != 0) return 5;
        }
        if (run_text(db, "UPDATE t SET a = a + 1000") != 0) return 6;
        raise(SIGKILL);
        return 7;
    });
    EXPECT_EQ(wait_exit(killed), 128 + SIGKILL);
    writer_dead.post();
    ASSERT_TRUE(holder_checked.wait());
    holder_quit.post();
    EXPECT_EQ(wait_exit(holder), 0);

    db_ = connect();
    Rows want;
    for (int a = 0; a < 20; ++a) want.push_back(std::to_string(a));
    EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), want);
    ASSERT_EQ(run("INSERT INTO t VALUES (500, 'z')"), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 21);
}

TEST_F(ConcurrencyTest, AKilledWriterIsUndoneByTheNextOpenAlone) { killed_writer_beside_a_holder(false); }

TEST_F(ConcurrencyTest, AKilledWriterIsUndoneByTheNextLockOfAnotherProcess) { killed_writer_beside_a_holder(true); }

// ---- A full disk -------------------------------------------------------------

// The injected disk: counts the writes, flushes and syncs, and fails the one
// numbered `fail_at` (a device error), or from that one on every write that
// would make a file of the database longer (a full disk; writes in place
// still go through, and the temporary database lives on another file system).
struct Disk {
    long calls = 0;
    long fail_at = 0;
    bool full = false;
    int failures = 0;
};
Disk g_disk;

int disk_hook(OsIoOperation op, FILE* stream, size_t n) {
    ++g_disk.calls;
    if (g_disk.fail_at == 0 || g_disk.calls < g_disk.fail_at) return 0;
    if (!g_disk.full) {
        if (g_disk.calls != g_disk.fail_at) return 0;

        ++g_disk.failures;
        return ENOSPC;
    }
    // The temporary database lives on another file system.
    if (op != OsIoOperation::write || (vdb_engine.temp_db != nullptr && stream == vdb_engine.temp_db->stream)) return 0;
    long position = std::ftell(stream);
    long length = os_stream_length(stream);
    if (position >= 0 && length >= 0 && position + static_cast<long>(n) <= length) return 0;
    ++g_disk.failures;
    return ENOSPC;
}

class FullDiskTest : public ConcurrencyTest {
protected:

    // Committed: rows 0..9 of t (three to a page) and c.n = 10.
    void committed_state() {
        ASSERT_EQ(run("CREATE TABLE t (a INTEGER, pad CHAR(300))"), 0);
        ASSERT_EQ(run("CREATE TABLE c (n INTEGER)"), 0);
        ASSERT_EQ(run("INSERT INTO c VALUES (0)"), 0);
        for (int a = 0; a < 10; ++a) {
            ASSERT_EQ(run("INSERT INTO t VALUES (" + std::to_string(a) + ", 'x')"), 0);
            ASSERT_EQ(run("UPDATE c SET n = n + 1"), 0);
            if (a % 3 == 2) {
                ASSERT_EQ(vdb_commit(db_), 0);
            }
        }
    }
    // One transaction that inserts rows needing new pages, updates every row
    // of c and t, and commits: the first failing code, or 0.
    int failing_transaction() {
        for (int a = 100; a < 104; ++a) {
            if (int rc = run("INSERT INTO t VALUES (" + std::to_string(a) + ", 'y')"); rc != 0) return rc;
        }
        if (int rc = run("UPDATE c SET n = n + 100"); rc != 0) return rc;
        if (int rc = run("UPDATE t SET a = a + 1000"); rc != 0) return rc;
        return vdb_commit(db_);
    }
    Rows committed_rows() {
        Rows rows;
        for (int a = 0; a < 10; ++a) rows.push_back(std::to_string(a));
        return rows;
    }
    Rows all_rows() {
        Rows rows;
        for (int a = 0; a < 10; ++a) rows.push_back(std::to_string(a + 1000));
        for (int a = 100; a < 104; ++a) rows.push_back(std::to_string(a + 1000));
        return rows;
    }
};

TEST_F(FullDiskTest, AFailedWriteAtEachPointLeavesTheLastCommit) {
    // The committed state is made once and copied for each case.
    committed_state();
    ASSERT_EQ(vdb_disconnect(db_), 0);
    const std::string journal = file("j1api.db");
    const std::string saved = file("saved.db");
    const std::string saved_journal = file("saved.j1");
    namespace fs = std::filesystem;
    fs::copy_file(path_, saved);
    fs::copy_file(journal, saved_journal);
    auto restore = [&] {
        fs::copy_file(saved, path_, fs::copy_options::overwrite_existing);
        fs::copy_file(saved_journal, journal, fs::copy_options::overwrite_existing);
        fs::remove(file("j0api.db"));
        db_ = connect();
    };

    // A dry run counts the points the transaction passes.
    restore();
    g_disk = Disk{};
    os_io_fault_hook = disk_hook;
    ASSERT_EQ(failing_transaction(), 0);
    os_io_fault_hook = nullptr;
    const long points = g_disk.calls;
    ASSERT_GT(points, 20);
    ASSERT_EQ(vdb_disconnect(db_), 0);

    for (bool full : {false, true}) {
        for (long k = 1; k <= points; ++k) {
            SCOPED_TRACE((full ? "full disk from point " : "device error at point ") + std::to_string(k));
            restore();
            g_disk = Disk{};
            g_disk.fail_at = k;
            g_disk.full = full;
            os_io_fault_hook = disk_hook;
            int rc = failing_transaction();
            // Every failure is reported, as a full disk.
            if (g_disk.failures > 0) {
                EXPECT_EQ(rc, VDB_E_DISK_FULL);
            }
            // On the full disk the committed state reads back; the failed
            // transaction is gone whole (or, when only the last sync after its
            // commit mark failed, kept whole).
            Rows rows = query("SELECT a FROM t ORDER BY a", 1);
            long n = query_int(db_, "SELECT n FROM c");
            bool kept = rc == 0 || (rows == all_rows() && n == 110);
            if (!kept) {
                EXPECT_EQ(rows, committed_rows());
                EXPECT_EQ(n, 10);
            }
            // Space freed: the database opens and works on.
            os_io_fault_hook = nullptr;
            ASSERT_EQ(vdb_disconnect(db_), 0);
            db_ = connect();
            ASSERT_NE(db_, nullptr);
            EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), kept ? all_rows() : committed_rows());
            ASSERT_EQ(run("INSERT INTO t VALUES (-1, 'z')"), 0);
            ASSERT_EQ(vdb_commit(db_), 0);
            EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), kept ? 15 : 11);
            ASSERT_EQ(vdb_disconnect(db_), 0);
            db_ = nullptr;
            if (HasFailure()) return;
        }
    }
}

// ---- Opens that fail ------------------------------------------------------------

TEST_F(ConcurrencyTest, AFailedOpenLeavesNothingBehind) {
    close_all();
    vdb_engine_end();
    // The files of the test's directories, the engine's temporary directory
    // among them.
    auto entries = [&] {
        std::vector<std::string> names;
        for (const std::string& d : {dir_.path(), memory_dir_}) {
            if (d.empty()) continue;
            for (const auto& e : std::filesystem::directory_iterator(d)) names.push_back(e.path());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir_.file("folder").c_str(), 0700), 0);
    dir_.write("text", "not a database at all, but long enough to hold a header");
    struct Case { const char* what; const char* name; int code; };
    const Case cases[] = {
        {"no such file", "missing", VDB_E_OPEN_FILE},
        {"not a database", "text", VDB_E_DAMAGED},
        {"a FIFO (would block the open for ever)", "fifo", VDB_E_OPEN_FILE},
        {"a directory", "folder", VDB_E_OPEN_FILE},
    };
    const std::vector<std::string> before = entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VdbDatabase* db = nullptr;
        int rc = vdb_connect(&db, dir_.file(c.name).c_str());
        EXPECT_EQ(rc, c.code);
        EXPECT_EQ(vdb_engine.databases, nullptr);
        EXPECT_EQ(vdb_engine.temp_db, nullptr);
        EXPECT_EQ(entries(), before);
    }
}

}  // namespace

namespace {

// Counts the syncs of the engine's files.
long g_syncs = 0;
int count_syncs(OsIoOperation op, FILE*, size_t) {
    if (op == OsIoOperation::sync) ++g_syncs;
    return 0;
}

// A session that only reads commits nothing to disk: neither its statements
// nor its commit nor its disconnect sync a file. One that writes does.
TEST_F(ConcurrencyTest, ASessionThatOnlyReadsSyncsNothing) {
    ASSERT_EQ(run("CREATE TABLE r (p INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO r VALUES (1)"), 0);
    close_all();

    db_ = connect();
    g_syncs = 0;
    os_io_fault_hook = count_syncs;
    EXPECT_EQ(query("SELECT p FROM r", 1), (Rows{"1"}));
    EXPECT_EQ(vdb_commit(db_), 0);
    EXPECT_EQ(query("SELECT p FROM r ORDER BY p", 1), (Rows{"1"}));
    EXPECT_EQ(vdb_disconnect(db_), 0);
    db_ = nullptr;
    os_io_fault_hook = nullptr;
    EXPECT_EQ(g_syncs, 0);

    db_ = connect();
    os_io_fault_hook = count_syncs;
    ASSERT_EQ(run("INSERT INTO r VALUES (2)"), 0);
    EXPECT_EQ(vdb_commit(db_), 0);
    os_io_fault_hook = nullptr;
    EXPECT_GT(g_syncs, 0);
}

}  // namespace
