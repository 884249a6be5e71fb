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
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/filelock.h"
#include "foundation/osfile.h"
#include "test_api_support.h"
#include "test_store_support.h"
#include "vdb/dbfile.h"
#include "vdb/journal.h"
#include "vdb/values.h"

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

// True when the signal has been posted within ms milliseconds.
bool posted_within(const Signal& s, int ms) {
    pollfd p{s.fds[0], POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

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
    // Keeps a copy of the closed database; restore_kept() puts it back, with
    // no journal, and connects.
    void keep_closed() { std::filesystem::copy_file(path_, file("saved.db")); }
    void restore_kept() {
        std::filesystem::copy_file(file("saved.db"), path_, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(file("j1api.db"));
        std::filesystem::remove(file("j0api.db"));
        db_ = connect();
    }
    // What the process beside a killed writer does once the writer is dead.
    enum class Holder { waits, reads, writes };
    // Where the writer is killed: before its commit, in its commit with its
    // first run of pages in the file and the others not, or in its commit
    // with all its pages on the disk and its journal not yet cut back.
    enum class Kill { before_commit, among_its_pages, its_pages_synced };
    void killed_writer_beside_a_holder(Holder holder_does, Kill kill);
    VdbDatabase* connect() {
        VdbDatabase* db = nullptr;
        EXPECT_EQ(vdb_connect(&db, path_.c_str()), 0);
        return db;
    }
};

// ---- Two writers -----------------------------------------------------------

constexpr int kTransactions = 300;

// A busy wait no live lock holder outlasts, even on a loaded machine: where a
// case needs a wait to end in the lock, never in the busy answer. A case that
// checks a busy answer comes "at once" checks it came in under half of it, so
// that only a wait for the lock could be that slow.
constexpr int kPatienceMs = 60000;
constexpr const char* kPatienceText = "60000";

// One writer: each transaction inserts (p, i) and adds 1 to c.n. Reports, per
// transaction, 1 when it committed and 0 when a statement was busy (and the
// transaction was then rolled back); any other failure ends the child with 3.
// With retry_busy a transaction that got busy is rolled back and run again,
// as an application does, until it commits (exit 7 after many tries).
int writer(const std::string& path, int p, int out_fd, int transactions = kTransactions, bool retry_busy = false) {
    VdbDatabase* db = nullptr;
    if (vdb_connect(&db, path.c_str()) != 0) return 2;
    std::vector<char> committed(static_cast<size_t>(transactions), 0);
    for (int i = 0; i < transactions; ++i) {
        for (int tries = 0;; ++tries) {
            int rc = run_text(db, "INSERT INTO r VALUES (" + std::to_string(p) + ", " + std::to_string(i) + ")");
            if (rc == 0) rc = run_text(db, "UPDATE c SET n = n + 1");
            if (rc == 0) rc = vdb_commit(db);
            if (rc == 0) {
                committed[static_cast<size_t>(i)] = 1;
                break;
            }
            if (rc != VDB_E_BUSY) return 3;
            if (vdb_rollback(db) != 0) return 4;
            if (!retry_busy) break;
            if (tries == 1000) return 7;
        }
    }
    if (write(out_fd, committed.data(), committed.size()) != static_cast<ssize_t>(committed.size())) return 5;
    return vdb_disconnect(db) == 0 ? 0 : 6;
}

// A reader beside the writers: one statement after another with a pause
// between them, until told to stop. Each statement sees one commit whole (the
// counter equals the rows), and no commit goes missing later (the count never
// falls). Exit 0; 10 when a statement saw half a commit, 11 when the count
// fell, 12 when a statement failed.
int think_reader(const std::string& path, const Signal& stop) {
    VdbDatabase* db = nullptr;
    if (vdb_connect(&db, path.c_str()) != 0) return 2;
    long last = 0;
    int result = 0;
    while (result == 0 && !posted_within(stop, 2)) {
        long whole = query_int(db, "SELECT COUNT(*) FROM c WHERE n = (SELECT COUNT(*) FROM r)");
        long count = query_int(db, "SELECT COUNT(*) FROM r");
        if (whole < 0 || count < 0) result = 12;
        else if (whole != 1) result = 10;
        else if (count < last) result = 11;
        last = count;
    }
    vdb_disconnect(db);
    return result;
}

TEST_F(ConcurrencyTest, TwoWritersKeepEveryCommittedRowAndIncrement) {
    ASSERT_EQ(run("CREATE TABLE r (p INTEGER, i INTEGER)"), 0);
    ASSERT_EQ(run("CREATE TABLE c (n INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO c VALUES (0)"), 0);
    close_all();
    // A writer waits as long as the other holds the database (a minute is
    // only a guard against a hang): however slow a loaded machine makes the
    // other's transaction, the waiter's turn comes.
    setenv("VDB_BUSY_TIMEOUT", kPatienceText, 1);
    Signal stop_reading;
    pid_t reader = spawn([&] { return think_reader(path_, stop_reading); });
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
    stop_reading.post();
    EXPECT_EQ(wait_exit(reader), 0);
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
    // Everything commits: the writers take turns, and the reader's pauses
    // between its statements hold up neither.
    EXPECT_EQ(total, 2 * kTransactions);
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

// A writer in a process of its own: it makes its changes in one transaction,
// says so (changed), keeps the transaction open until told to go, commits and
// says so (committed). Its exit code tells where it stopped (0: it ended).
pid_t spawn_open_writer(const std::string& path, const std::function<int(VdbDatabase*)>& changes, Signal& changed,
                        Signal& go, Signal& committed) {
    return spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path.c_str()) != 0) return 2;
        if (const int rc = changes(db); rc != 0) return rc;
        changed.post();
        // The user thinks: the transaction stays open until the reader says go.
        if (!go.wait()) return 5;
        if (vdb_commit(db) != 0) return 6;
        committed.post();
        return vdb_disconnect(db) == 0 ? 0 : 7;
    });
}

TEST_F(ConcurrencyTest, AReaderNeverWaitsForAWritersOpenTransaction) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (2)"), 0);
    close_all();
    Signal changed, go, committed;
    auto changes = [](VdbDatabase* db) {
        for (int a = 10; a < 20; ++a) {
            if (run_text(db, "INSERT INTO t VALUES (" + std::to_string(a) + ")") != 0) return 3;
        }
        return run_text(db, "UPDATE t SET a = a + 100") != 0 ? 4 : 0;
    };
    pid_t pid = spawn_open_writer(path_, changes, changed, go, committed);
    ASSERT_TRUE(changed.wait());

    // The reader may not wait at all (a busy wait of 0 ms): a lock it had to
    // wait for would answer busy.
    setenv("VDB_BUSY_TIMEOUT", "0", 1);

    // The open finds the writer's journal live: it undoes nothing, rotates
    // nothing and writes nothing; the file holds the last commit only.
    auto journal = file("j1api.db");
    auto journal_before = ost_test::read_file(journal);
    auto file_before = ost_test::read_file(path_);
    db_ = connect();
    ASSERT_NE(db_, nullptr);
    EXPECT_EQ(ost_test::read_file(journal), journal_before);
    EXPECT_EQ(ost_test::read_file(path_), file_before);
    // Queries during the writer's think time answer at once with the last
    // commit, whole and never a part of the open transaction.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 2);
        EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), (Rows{"1", "2"}));
    }
    EXPECT_EQ(ost_test::read_file(journal), journal_before);
    EXPECT_EQ(ost_test::read_file(path_), file_before);

    // After the commit the next query sees all of it.
    unsetenv("VDB_BUSY_TIMEOUT");
    go.post();
    ASSERT_TRUE(committed.wait());
    EXPECT_EQ(wait_exit(pid), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 12);
    EXPECT_EQ(query_int(db_, "SELECT SUM(a) FROM t"), 203 + 1145);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = connect();
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 12);
}

// The same once the writer has changed far more than its work memory holds
// (64 KiB here; 65,536 rows over some 3,300 pages): its pages go to its spill
// file, never into the database file, so a reader that may not wait at all
// (a busy wait of 0 ms) answers with the last commit, again and again, until
// the commit; then it sees the writer's rows, and the spill file is gone.
TEST_F(ConcurrencyTest, AReaderNeverWaitsForAWriterPastItsWorkMemory) {
    constexpr long kRows = 65536;
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, pad CHAR(40))"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (0, 'committed')"), 0);
    close_all();
    Signal changed, go, committed;
    auto changes = [](VdbDatabase* db) {
        if (run_text(db, "INSERT INTO t VALUES (1, 'new')") != 0) return 3;
        for (long n = 1; n < kRows; n *= 2) {
            if (run_text(db, "INSERT INTO t SELECT a + " + std::to_string(n) + ", pad FROM t WHERE a > 0") != 0) return 4;
        }
        return 0;
    };
    // The writer works with 64 KiB of work memory (its process keeps the
    // setting it started with).
    setenv("VDB_WORK_MEMORY", "65536", 1);
    pid_t pid = spawn_open_writer(path_, changes, changed, go, committed);
    ASSERT_TRUE(changed.wait());
    EXPECT_GT(std::filesystem::file_size(file("jsapi.db")), 50u * 65536);
    const auto file_before = ost_test::read_file(path_);
    setenv("VDB_BUSY_TIMEOUT", "0", 1);
    db_ = connect();
    ASSERT_NE(db_, nullptr);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(query("SELECT a, pad FROM t", 2), (Rows{"0|committed"}));
        EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 1);
    }
    EXPECT_EQ(ost_test::read_file(path_), file_before);
    unsetenv("VDB_BUSY_TIMEOUT");
    go.post();
    ASSERT_TRUE(committed.wait());
    EXPECT_EQ(wait_exit(pid), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), kRows + 1);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(DISTINCT a) FROM t"), kRows + 1);
    EXPECT_EQ(query_int(db_, "SELECT MAX(a) FROM t"), kRows);
    EXPECT_FALSE(std::filesystem::exists(file("jsapi.db")));
}

// Whether any connection holds a lock that keeps a writer or a commit
// waiting (SHARED, WRITER, PENDING or WAITING): 1 when one does, 0 when they
// are free; -1 when the file cannot be asked. The OPEN lock every connection
// holds keeps nobody waiting.
int any_waiting_lock_held(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    static_assert(VDB_LOCK_WAITING == VDB_LOCK_SHARED + 3);
    const int held = fl_range_test(file, VDB_LOCK_SHARED, 4, FLO_WRITE);
    std::fclose(file);
    return held;
}

// Query shapes whose cursors are opened and half fetched while another
// process commits: plain, filtered, joined, with a subquery, ordered,
// DISTINCT, grouped. Each one's rows are those of the commit before.
struct CursorCase {
    const char* what;
    const char* query;  // one integer column
    int first, end;     // it delivers the values first to end - 1
};
constexpr int kCursorRows = 3000;  // many pages
const CursorCase kCursorCases[] = {
    {"one table", "SELECT a FROM t", 0, kCursorRows},
    {"a condition", "SELECT a FROM t WHERE a >= 1000", 1000, kCursorRows},
    {"a join", "SELECT t.a FROM t, u WHERE t.a = u.b", 0, 100},
    {"a subquery", "SELECT a FROM t WHERE a IN (SELECT b FROM u)", 0, 100},
    {"an order", "SELECT a FROM t ORDER BY a DESC", 0, kCursorRows},
    {"DISTINCT", "SELECT DISTINCT a FROM t", 0, kCursorRows},
    {"grouped", "SELECT a FROM t GROUP BY a", 0, kCursorRows},
};

// A cursor executed and half fetched holds nothing: another process's commit
// goes through at once (it does not wait for the cursor), and the cursor's
// rows are still all of the commit before it (none of the writer's, none
// missing), for its rows were copied out when it executed. The next query
// sees the writer's commit. A busy wait shorter than the test's own wait
// for the commit would make a waiting commit fail, not pass.
TEST_F(ConcurrencyTest, ACommitDoesNotWaitForACursorHalfFetched) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, pad CHAR(40))"), 0);
    ASSERT_EQ(run("CREATE TABLE u (b INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (0, 'x')"), 0);
    // Doubling up to kCursorRows and beyond, then the surplus removed.
    for (int n = 1; n < kCursorRows; n *= 2) {
        ASSERT_EQ(run("INSERT INTO t SELECT a + " + std::to_string(n) + ", pad FROM t"), 0);
    }
    ASSERT_EQ(run("DELETE FROM t WHERE a >= " + std::to_string(kCursorRows)), 0);
    ASSERT_EQ(run("INSERT INTO u SELECT a FROM t WHERE a < 100"), 0);
    close_all();
    keep_closed();
    setenv("VDB_BUSY_TIMEOUT", "2000", 1);
    for (const CursorCase& c : kCursorCases) {
        SCOPED_TRACE(c.what);
        restore_kept();
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, c.query), 0);
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        IntColumn a;
        std::vector<int32_t> got;
        for (int i = 0; i < (c.end - c.first) / 2; ++i) {
            ASSERT_EQ(vdb_fetch(st, &a.columns), 0);
            got.push_back(a.value);
        }
        EXPECT_EQ(any_waiting_lock_held(path_), 0);
        // The writer changes every row and commits while the cursor is open.
        pid_t pid = spawn([&] {
            VdbDatabase* db = nullptr;
            if (vdb_connect(&db, path_.c_str()) != 0) return 2;
            if (run_text(db, "UPDATE t SET a = a + 100000") != 0) return 3;
            if (run_text(db, "INSERT INTO t VALUES (-1, 'new')") != 0) return 4;
            if (vdb_commit(db) != 0) return 6;
            return vdb_disconnect(db) == 0 ? 0 : 7;
        });
        EXPECT_EQ(wait_exit(pid), 0);
        int rc = 0;
        while ((rc = vdb_fetch(st, &a.columns)) == 0) got.push_back(a.value);
        EXPECT_EQ(rc, VDB_E_END_OF_DATA);
        free_statement(st);
        std::sort(got.begin(), got.end());
        std::vector<int32_t> want;
        for (int v = c.first; v < c.end; ++v) want.push_back(v);
        EXPECT_EQ(got, want);
        EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t WHERE a >= 100000"), kCursorRows);
        EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), kCursorRows + 1);
        ASSERT_EQ(vdb_disconnect(db_), 0);
        db_ = nullptr;
    }
}

// No lock outlives the statement or transaction that took it: after each
// step below the connection holds nothing that keeps a writer or a commit
// of another process waiting (another process's locks, where a step needs
// them, have gone by then).
TEST_F(ConcurrencyTest, NoLockOutlivesItsStatementOrTransaction) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER NOT NULL, PRIMARY KEY (a))"), 0);
    for (int a = 0; a < 300; ++a) ASSERT_EQ(run("INSERT INTO t VALUES (" + std::to_string(a) + ")"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    setenv("VDB_BUSY_TIMEOUT", "200", 1);
    IntColumn a;

    // A query executed, half fetched and left open.
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT a FROM t"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    ASSERT_EQ(vdb_fetch(st, &a.columns), 0);
    EXPECT_EQ(any_waiting_lock_held(path_), 0) << "an open cursor";

    // A failed row change as the first statement of a transaction (a row of
    // two values for a table of one column): it ends with its statement.
    EXPECT_EQ(run("INSERT INTO t VALUES (5, 5)"), VDB_E_INSERT_COUNT);
    EXPECT_EQ(any_waiting_lock_held(path_), 0) << "a failed statement";

    // A failed row change after one that stands: the transaction goes on
    // (its writer lock with it) until its rollback.
    ASSERT_EQ(run("INSERT INTO t VALUES (1000)"), 0);
    EXPECT_EQ(run("INSERT INTO t VALUES (6, 6)"), VDB_E_INSERT_COUNT);
    EXPECT_EQ(any_waiting_lock_held(path_), 1) << "an open transaction";
    ASSERT_EQ(vdb_rollback(db_), 0);
    EXPECT_EQ(any_waiting_lock_held(path_), 0) << "a rollback";
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 300);

    // A row change that is busy (another process's transaction is open):
    // once that process has ended, nothing is held.
    Signal changed, go, committed;
    pid_t pid = spawn_open_writer(
        path_, [](VdbDatabase* db) { return run_text(db, "INSERT INTO t VALUES (2000)") == 0 ? 0 : 3; }, changed, go,
        committed);
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(run("INSERT INTO t VALUES (3000)"), VDB_E_BUSY);
    go.post();
    EXPECT_EQ(wait_exit(pid), 0);
    EXPECT_EQ(any_waiting_lock_held(path_), 0) << "a busy statement";

    // A commit that is busy (a reader of another process is in the middle
    // of a query the whole wait) keeps its transaction for the application
    // to commit again or roll back; after the rollback nothing is held.
    ASSERT_EQ(run("INSERT INTO t VALUES (4000)"), 0);
    FILE* reading = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(reading, nullptr);
    ASSERT_EQ(fl_range_try(reading, VDB_LOCK_SHARED, 1, FLO_READ), 0);
    EXPECT_EQ(vdb_commit(db_), VDB_E_BUSY);
    ASSERT_EQ(fl_range_try(reading, VDB_LOCK_SHARED, 1, FLO_NONE), 0);
    std::fclose(reading);
    EXPECT_EQ(any_waiting_lock_held(path_), 1) << "a busy commit";
    ASSERT_EQ(vdb_rollback(db_), 0);
    EXPECT_EQ(any_waiting_lock_held(path_), 0) << "a rollback after a busy commit";
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t WHERE a >= 1000"), 1);

    // The cursor of the start still delivers the rows it was executed on.
    long rows = 1;
    while (vdb_fetch(st, &a.columns) == 0) ++rows;
    EXPECT_EQ(rows, 300);
}

// A commit waiting for the statements reading at that moment goes before
// the readers that come after it: a query of another process begun while
// the commit waits answers only after the commit, with its row. The reader
// of the moment, a query in the middle of its execution, is stood for by the
// shared lock held on a descriptor of its own.
TEST_F(ConcurrencyTest, AQueryBegunWhileACommitWaitsReadsThatCommit) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, pad CHAR(40))"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (0, 'x')"), 0);
    for (int n = 1; n < 256; n *= 2) {
        ASSERT_EQ(run("INSERT INTO t SELECT a + " + std::to_string(n) + ", pad FROM t"), 0);
    }
    close_all();
    setenv("VDB_BUSY_TIMEOUT", kPatienceText, 1);

    Signal changed, go, committed, answered;
    pid_t writer = spawn_open_writer(
        path_, [](VdbDatabase* db) { return run_text(db, "INSERT INTO t VALUES (-1, 'new')") == 0 ? 0 : 3; },
        changed, go, committed);
    ASSERT_TRUE(changed.wait());
    FILE* reading = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(reading, nullptr);
    ASSERT_EQ(fl_range_try(reading, VDB_LOCK_SHARED, 1, FLO_READ), 0);
    // The commit takes PENDING and waits for the reader.
    go.post();
    FILE* file = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const auto start = std::chrono::steady_clock::now();
    while (fl_range_test(file, VDB_LOCK_PENDING, 1, FLO_READ) != 1 &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kPatienceMs)) {
        fl_pause(1);
    }
    std::fclose(file);
    ASSERT_FALSE(posted_within(committed, 0));
    pid_t reader = spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        const long count = query_int(db, "SELECT COUNT(*) FROM t");
        answered.post();
        vdb_disconnect(db);
        return count == 257 ? 0 : 10;
    });
    EXPECT_FALSE(posted_within(answered, 500));
    // The reader's statement ends (the lock goes from the description that
    // the reader child shares too).
    ASSERT_EQ(fl_range_try(reading, VDB_LOCK_SHARED, 1, FLO_NONE), 0);
    std::fclose(reading);
    EXPECT_TRUE(posted_within(committed, kPatienceMs));
    EXPECT_TRUE(posted_within(answered, kPatienceMs));
    EXPECT_EQ(wait_exit(writer), 0);
    EXPECT_EQ(wait_exit(reader), 0);
}

// The statements of a connection inside its own write transaction read
// without the shared lock (nothing else can change the file while it holds
// the writer lock). Another process still reads the last commit at once and
// cannot write; after the commit it sees every row. A cursor opened inside
// the transaction and still fetching when the transaction rolls back holds
// nothing: another process commits at once, and the cursor's rows are those
// it saw when it executed.
TEST_F(ConcurrencyTest, StatementsInsideTheWritersTransactionLeaveOthersTheLastCommit) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER)"), 0);
    for (int a = 0; a < 300; ++a) ASSERT_EQ(run("INSERT INTO t VALUES (" + std::to_string(a) + ")"), 0);
    close_all();
    Signal written, looked, committed, counted, rolled_back, waited;
    pid_t pid = spawn([&] {
        setenv("VDB_BUSY_TIMEOUT", "200", 1);
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        if (!written.wait()) return 3;
        if (query_int(db, "SELECT COUNT(*) FROM t") != 300) return 4;
        if (query_int(db, "SELECT SUM(a) FROM t WHERE a >= 1000") != 0) return 5;
        if (run_text(db, "INSERT INTO t VALUES (-1)") != VDB_E_BUSY) return 6;
        looked.post();
        if (!committed.wait()) return 7;
        if (query_int(db, "SELECT COUNT(*) FROM t") != 350) return 8;
        if (query_int(db, "SELECT SUM(a) FROM t WHERE a >= 1000") != 50 * 1000 + 49 * 50 / 2) return 9;
        counted.post();
        if (!rolled_back.wait()) return 10;
        // The parent's cursor is still open: it keeps nobody waiting.
        if (run_text(db, "INSERT INTO t VALUES (5000)") != 0) return 11;
        if (vdb_commit(db) != 0) return 12;
        waited.post();
        return vdb_disconnect(db) == 0 ? 0 : 15;
    });
    // The child's exit code when it has ended (else it is stopped).
    auto stop_child = [pid] {
        kill(pid, SIGKILL);
        return wait_exit(pid);
    };
    db_ = connect();
    ASSERT_NE(db_, nullptr);
    // One transaction of many statements, each compiled and run on its own.
    for (int a = 1000; a < 1050; ++a) ASSERT_EQ(run("INSERT INTO t VALUES (" + std::to_string(a) + ")"), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 350);
    written.post();
    ASSERT_TRUE(posted_within(looked, kPatienceMs)) << "child: " << stop_child();
    ASSERT_EQ(vdb_commit(db_), 0);
    committed.post();
    ASSERT_TRUE(posted_within(counted, kPatienceMs)) << "child: " << stop_child();

    // A cursor opened inside the next transaction, then a rollback.
    ASSERT_EQ(run("DELETE FROM t WHERE a < 100"), 0);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT a FROM t"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    IntColumn a;
    ASSERT_EQ(vdb_fetch(st, &a.columns), 0);
    ASSERT_EQ(vdb_rollback(db_), 0);
    rolled_back.post();
    ASSERT_TRUE(posted_within(waited, kPatienceMs)) << "child: " << stop_child();
    long rows = 1;
    while (vdb_fetch(st, &a.columns) == 0) {
        EXPECT_GE(a.value, 100);
        EXPECT_NE(a.value, 5000);
        ++rows;
    }
    EXPECT_EQ(rows, 250);
    free_statement(st);
    EXPECT_EQ(wait_exit(pid), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 351);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t WHERE a < 100"), 100);
}

// ---- A writer killed while another process has the database open -------------

// Kills the process once its commit has written its first run of pages into
// the file: the new pages, not yet those it changes in place.
void kill_at_first_published_page(const char* point) {
    if (std::strcmp(point, "page.published") == 0) raise(SIGKILL);
}
// Kills the process once its commit's pages are on the disk.
void kill_with_pages_synced(const char* point) {
    if (std::strcmp(point, "commit.synced") == 0) raise(SIGKILL);
}

// A writer is killed in the middle of a transaction while another process (the
// holder) has the database open, or in its commit (Kill). When the holder
// reads or writes after the kill, its lock finds what the dead writer left
// and undoes it first, in the file (the holder's write is rolled back: the
// undo stays). Else the next process to open the database alone undoes it.
// A commit killed with all its pages on the disk is made: its check record
// finds them in the file, and nothing is undone.
void ConcurrencyTest::killed_writer_beside_a_holder(Holder holder_does, Kill kill) {
    const bool made = kill == Kill::its_pages_synced;
    const long rows = made ? 50 : 20;
    // 400-byte rows, two to a page: the killed commit has written some of its
    // pages into the file.
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, pad CHAR(400))"), 0);
    close_all();
    Signal holder_open, writer_dead, holder_checked, holder_quit;
    pid_t holder = spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        // The write is compiled before the kill and runs after it: its first
        // lock is the writer's.
        VdbStatement* write = nullptr;
        if (holder_does == Holder::writes &&
            (vdb_statement_new(db, &write, "") != 0 || vdb_prepare(write, "DELETE FROM t WHERE a = 19") != 0)) {
            return 12;
        }
        holder_open.post();
        if (!writer_dead.wait()) return 3;
        long count = rows;
        if (holder_does == Holder::reads) count = query_int(db, "SELECT COUNT(*) FROM t");
        if (holder_does == Holder::writes) {
            if (vdb_execute(write, nullptr) != 0 || vdb_rollback(db) != 0) return 11;
            vdb_statement_free(write);
            count = query_int(db, "SELECT COUNT(*) FROM t");
        }
        holder_checked.post();
        if (!holder_quit.wait()) return 4;
        vdb_disconnect(db);
        return count == rows ? 0 : 10;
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
        if (kill != Kill::before_commit) {
            vdb_fault_hook = made ? kill_with_pages_synced : kill_at_first_published_page;
            vdb_commit(db);
            return 8;
        }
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
    for (int a = 0; a < 20; ++a) want.push_back(std::to_string(made ? a + 1000 : a));
    for (int a = 100; a < 130 && made; ++a) want.push_back(std::to_string(a + 1000));
    EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), want);
    ASSERT_EQ(run("INSERT INTO t VALUES (500, 'z')"), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), rows + 1);
}

TEST_F(ConcurrencyTest, AKilledWriterIsUndoneByTheNextOpenAlone) {
    killed_writer_beside_a_holder(Holder::waits, Kill::before_commit);
}

TEST_F(ConcurrencyTest, AKilledWriterIsUndoneByTheNextLockOfAnotherProcess) {
    killed_writer_beside_a_holder(Holder::reads, Kill::before_commit);
}

TEST_F(ConcurrencyTest, AKilledWritersLeftoverIsCutBackByTheNextWriter) {
    killed_writer_beside_a_holder(Holder::writes, Kill::before_commit);
}

TEST_F(ConcurrencyTest, AWriterKilledInItsCommitIsUndoneByTheNextOpenAlone) {
    killed_writer_beside_a_holder(Holder::waits, Kill::among_its_pages);
}

TEST_F(ConcurrencyTest, AWriterKilledInItsCommitIsUndoneByTheNextReaderOfAnotherProcess) {
    killed_writer_beside_a_holder(Holder::reads, Kill::among_its_pages);
}

TEST_F(ConcurrencyTest, AWriterKilledInItsCommitIsUndoneByTheNextWriterOfAnotherProcess) {
    killed_writer_beside_a_holder(Holder::writes, Kill::among_its_pages);
}

TEST_F(ConcurrencyTest, AWriterKilledWithItsCommitsPagesOnTheDiskStandsForEveryNextProcess) {
    for (Holder holder : {Holder::waits, Holder::reads, Holder::writes}) {
        SCOPED_TRACE(static_cast<int>(holder));
        killed_writer_beside_a_holder(holder, Kill::its_pages_synced);
        if (HasFailure()) return;
        ASSERT_EQ(run("DROP TABLE t"), 0);
    }
}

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
    // Closes the connection and keeps a copy of the database and its journal
    // as they are; restore() puts the copy back and connects.
    void keep_state() {
        ASSERT_EQ(vdb_disconnect(db_), 0);
        db_ = nullptr;
        std::filesystem::copy_file(path_, file("saved.db"));
        std::filesystem::copy_file(file("j1api.db"), file("saved.j1"));
    }
    void restore() {
        namespace fs = std::filesystem;
        fs::copy_file(file("saved.db"), path_, fs::copy_options::overwrite_existing);
        fs::copy_file(file("saved.j1"), file("j1api.db"), fs::copy_options::overwrite_existing);
        fs::remove(file("j0api.db"));
        db_ = connect();
    }
    // The kept state, on a disk that fails at point k (a device error) or
    // from it on (a full disk).
    void restore_failing_at(long k, bool full) {
        restore();
        g_disk = Disk{};
        g_disk.fail_at = k;
        g_disk.full = full;
        os_io_fault_hook = disk_hook;
    }
    // A dry run from the kept state: the points (writes, flushes, syncs) the
    // work passes; the work must succeed.
    long count_points(const std::function<int()>& work) {
        restore();
        g_disk = Disk{};
        os_io_fault_hook = disk_hook;
        const int rc = work();
        os_io_fault_hook = nullptr;
        EXPECT_EQ(rc, 0);
        return g_disk.calls;
    }
};

TEST_F(FullDiskTest, AFailedWriteAtEachPointLeavesTheLastCommit) {
    // The committed state is made once and copied for each case.
    committed_state();
    keep_state();

    // A dry run counts the points the transaction passes.
    const long points = count_points([&] { return failing_transaction(); });
    ASSERT_GT(points, 20);
    ASSERT_EQ(vdb_disconnect(db_), 0);

    for (bool full : {false, true}) {
        for (long k = 1; k <= points; ++k) {
            SCOPED_TRACE((full ? "full disk from point " : "device error at point ") + std::to_string(k));
            restore_failing_at(k, full);
            vdb_warning = 0;
            int rc = failing_transaction();
            // A failure before the commit mark is on the disk is reported
            // as a full disk, the change not made; after it the commit stands
            // (the tidying after it, clearing the write mark and cutting the
            // journal back, may fail without harm).
            if (g_disk.failures > 0 && rc != 0) {
                EXPECT_EQ(rc, VDB_E_DISK_FULL);
            }
            if (rc == 0) {
                EXPECT_EQ(vdb_warning, 0);
            }
            // The application ends the failed transaction.
            if (rc != 0) {
                EXPECT_EQ(vdb_rollback(db_), 0);
            }
            // On the full disk the committed state reads back; the failed
            // transaction is gone whole, or kept whole when it committed.
            Rows rows = query("SELECT a FROM t ORDER BY a", 1);
            long n = query_int(db_, "SELECT n FROM c");
            bool kept = rc == 0;
            if (kept) {
                EXPECT_EQ(rows, all_rows());
                EXPECT_EQ(n, 110);
            }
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

// The database file (not its journal) on a full disk: a write that would make
// it longer fails.
VdbDatabase* g_full_file = nullptr;
int full_file_hook(OsIoOperation op, FILE* stream, size_t n) {
    if (op != OsIoOperation::write || g_full_file == nullptr || stream != g_full_file->stream) return 0;
    long position = std::ftell(stream);
    long length = os_stream_length(stream);
    return position >= 0 && length >= 0 && position + static_cast<long>(n) <= length ? 0 : ENOSPC;
}

// A transaction past the changed pages it keeps in memory, without a spill
// file, writes the file directly. A new page's room is taken when the page is (for many pages at
// once), so the disk being full fails a statement that needs a page beyond
// the room taken (not a later one, nor the commit), and the last commit
// stands.
TEST_F(FullDiskTest, ATransactionWritingTheFileDirectlyFailsTheStatementThatNeedsAPage) {
    committed_state();
    ASSERT_EQ(vdb_commit(db_), 0);
    setenv("VDB_WORK_MEMORY", "65536", 1);
    vdbtest::refuse_spill_file(path_.c_str());
    // 300 rows more, three to a page: 100 pages, past the 64 kept in memory.
    int a = 200;
    for (; a < 500; ++a) ASSERT_EQ(run("INSERT INTO t VALUES (" + std::to_string(a) + ", 'y')"), 0);
    g_full_file = db_;
    os_io_fault_hook = full_file_hook;
    // Rows go in while the pages have room, or room was set aside for them.
    int rows = 310;
    int rc = 0;
    for (int i = 0; i < 300 && rc == 0; ++i, ++a) {
        rc = run("INSERT INTO t VALUES (" + std::to_string(a) + ", 'y')");
        if (rc == 0) ++rows;
    }
    os_io_fault_hook = nullptr;
    g_full_file = nullptr;
    unsetenv("VDB_WORK_MEMORY");
    EXPECT_EQ(rc, VDB_E_DISK_FULL);
    EXPECT_EQ(rows % 3, 0) << rows << " rows went in: the failed one had room in the last page";
    vdb_rollback(db_);
    EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), committed_rows());
    ASSERT_EQ(run("INSERT INTO t VALUES (-1, 'z')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = connect();
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 11);
}

// A transaction past the work memory of 64 pages (it spills, then collects
// the pages it changes and writes them out every 64 pages and at its commit)
// that takes a dropped table's pages from the free list, on a disk that
// fails at points spread over its writes, flushes and syncs: the statement
// or the commit that meets the failure gets code 51, the last commit stands
// whole (none of the transaction's rows, none of the dropped table's), and
// the database works on after a reconnect.
TEST_F(FullDiskTest, ATransactionPastTheWorkMemoryFailingAtPointsLeavesTheLastCommit) {
    committed_state();
    ASSERT_EQ(run("CREATE TABLE old (a INTEGER, pad CHAR(300))"), 0);
    ASSERT_EQ(run("INSERT INTO old VALUES (500000, 'old')"), 0);
    for (int n = 1; n < 1024; n *= 2) ASSERT_EQ(run("INSERT INTO old SELECT a + " + std::to_string(n) + ", pad FROM old"), 0);
    ASSERT_EQ(run("DROP TABLE old"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    keep_state();
    // 10 rows doubled six times: 640 rows, 214 pages, the free list's first.
    auto transaction = [&] {
        for (int n = 1; n <= 32; n *= 2) {
            if (int rc = run("INSERT INTO t SELECT a + " + std::to_string(n * 1000) + ", pad FROM t"); rc != 0) return rc;
        }
        return vdb_commit(db_);
    };
    setenv("VDB_WORK_MEMORY", "65536", 1);
    const long points = count_points(transaction);
    ASSERT_GT(points, 40);
    const Rows all = query("SELECT a FROM t ORDER BY a", 1);
    ASSERT_EQ(all.size(), 640u);
    ASSERT_EQ(vdb_disconnect(db_), 0);

    int failed = 0;
    for (bool full : {false, true}) {
        for (long k = 1; k <= points; k += std::max(1L, points / 24)) {
            SCOPED_TRACE((full ? "full disk from point " : "device error at point ") + std::to_string(k));
            restore_failing_at(k, full);
            const int rc = transaction();
            os_io_fault_hook = nullptr;
            if (rc != 0) {
                EXPECT_EQ(rc, VDB_E_DISK_FULL);
                vdb_rollback(db_);
                ++failed;
            }
            const Rows want = rc == 0 ? all : committed_rows();
            EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), want);
            ASSERT_EQ(vdb_disconnect(db_), 0);
            db_ = connect();
            ASSERT_NE(db_, nullptr);
            EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), want);
            ASSERT_EQ(run("INSERT INTO t VALUES (-1, 'z')"), 0);
            ASSERT_EQ(vdb_commit(db_), 0);
            EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), static_cast<long>(want.size()) + 1);
            ASSERT_EQ(vdb_disconnect(db_), 0);
            db_ = nullptr;
            if (HasFailure()) break;
        }
    }
    // Most points fail the transaction (the others come after its commit
    // marker, or are writes in place on the full disk).
    EXPECT_GT(failed, 20);
    unsetenv("VDB_WORK_MEMORY");
}

// The room a transaction spilled into the file (no spill file) set aside and
// did not use is cut off at its end, at a commit and at a rollback alike.
TEST_F(FullDiskTest, RoomSetAsideAndNotUsedIsCutOffWhenTheTransactionEnds) {
    committed_state();
    ASSERT_EQ(vdb_commit(db_), 0);
    setenv("VDB_WORK_MEMORY", "65536", 1);
    vdbtest::refuse_spill_file(path_.c_str());
    auto length = [&] { return static_cast<long>(std::filesystem::file_size(path_)); };
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        for (int a = 200; a < 500; ++a) ASSERT_EQ(run("INSERT INTO t VALUES (" + std::to_string(a) + ", 'y')"), 0);
        const long during = length();
        ASSERT_EQ(commit ? vdb_commit(db_) : vdb_rollback(db_), 0);
        EXPECT_LT(length(), during);
        EXPECT_EQ(length() % VDB_PAGE_SIZE, 0);
    }
    unsetenv("VDB_WORK_MEMORY");
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = connect();
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 310);
    ASSERT_EQ(run("INSERT INTO t VALUES (-1, 'z')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 311);
}

// A transaction whose changed pages outnumber the page cache's 2,048 (3,600
// pages, kept in memory up to 4 MiB): while they last, its private copies
// take the cache's room. Its statements read what it wrote, a rollback
// leaves none of it, a commit all of it.
TEST_F(ConcurrencyTest, ChangedPagesBeyondThePageCacheReadBackAsWritten) {
    ASSERT_EQ(run("CREATE TABLE w (a INTEGER, pad CHAR(300))"), 0);
    constexpr long kRows = 10800;  // three to a page
    for (long a = 0; a < kRows; ++a) ASSERT_EQ(run("INSERT INTO w VALUES (" + std::to_string(a) + ", 'p')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    const long sum = kRows * (kRows - 1) / 2;
    EXPECT_EQ(query_int(db_, "SELECT SUM(a) FROM w"), sum);
    setenv("VDB_WORK_MEMORY", "4194304", 1);
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        ASSERT_EQ(run("UPDATE w SET a = a + 1"), 0);
        EXPECT_EQ(query_int(db_, "SELECT SUM(a) FROM w"), sum + kRows);
        ASSERT_EQ(run("UPDATE w SET a = a * 2 WHERE a > 5400"), 0);
        EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM w WHERE a > 10800"), kRows - 5400);
        ASSERT_EQ(commit ? vdb_commit(db_) : vdb_rollback(db_), 0);
        EXPECT_EQ(query_int(db_, "SELECT MAX(a) FROM w"), commit ? 2 * kRows : kRows - 1);
    }
    unsetenv("VDB_WORK_MEMORY");
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = connect();
    EXPECT_EQ(query_int(db_, "SELECT SUM(a) FROM w WHERE a <= 5400"), 5400L * 5401 / 2);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM w WHERE a > 10800"), kRows - 5400);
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

// The writes, syncs and truncations of one database's file ('D') and its
// journal ('J'), in order.
struct FileCall {
    char file;
    OsIoOperation op;
};
std::vector<FileCall> g_file_calls;
VdbDatabase* g_recorded = nullptr;
int record_file_call(OsIoOperation op, FILE* stream, size_t) {
    if (g_recorded == nullptr || op == OsIoOperation::flush) return 0;
    if (stream == g_recorded->stream) g_file_calls.push_back({'D', op});
    else if (stream == g_recorded->journal) g_file_calls.push_back({'J', op});
    return 0;
}

// A commit reaches the disk in order: the journal's records, its check
// record last, are written and synced before the first write into the
// database file and never after it; every write into the file is synced
// before the journal is cut back to its header, which ends the commit. One
// row's commit syncs the journal once and the database once, no more.
TEST_F(ConcurrencyTest, ACommitSyncsEachFileOnceForEachStepOfItsOrder) {
    ASSERT_EQ(run("CREATE TABLE r (p INTEGER, q CHAR(20))"), 0);
    ASSERT_EQ(run("INSERT INTO r VALUES (1, 'one')"), 0);
    close_all();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        db_ = connect();
        g_file_calls.clear();
        g_recorded = db_;
        os_io_fault_hook = record_file_call;
        ASSERT_EQ(run("INSERT INTO r VALUES (2, 'two')"), 0);
        ASSERT_EQ(vdb_commit(db_), 0);
        os_io_fault_hook = nullptr;
        g_recorded = nullptr;
        const std::vector<FileCall> calls = g_file_calls;
        // Whether a sync of file comes after position from and before to.
        auto synced_between = [&](char file, size_t from, size_t to) {
            for (size_t i = from + 1; i < to; ++i) {
                if (calls[i].file == file && calls[i].op == OsIoOperation::sync) return true;
            }
            return false;
        };
        const size_t none = calls.size();
        size_t first_d = none, last_j = none, cut = none;
        int journal_syncs = 0, file_syncs = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            const FileCall& c = calls[i];
            if (c.file == 'D' && c.op == OsIoOperation::write && first_d == none) first_d = i;
            if (c.file == 'J' && c.op == OsIoOperation::write) last_j = i;
            if (c.file == 'J' && c.op == OsIoOperation::truncate) cut = i;
            if (c.op == OsIoOperation::sync) ++(c.file == 'J' ? journal_syncs : file_syncs);
        }
        ASSERT_LT(first_d, none);
        ASSERT_LT(last_j, first_d);
        ASSERT_LT(cut, none);
        EXPECT_LT(first_d, cut);
        EXPECT_TRUE(synced_between('J', last_j, first_d));
        for (size_t i = first_d; i < cut; ++i) {
            if (calls[i].file == 'D' && calls[i].op == OsIoOperation::write) {
                EXPECT_TRUE(synced_between('D', i, cut)) << i;
            }
        }
        EXPECT_EQ(journal_syncs, 1);
        EXPECT_EQ(file_syncs, 1);
        ASSERT_EQ(vdb_disconnect(db_), 0);
        db_ = nullptr;
    }
    db_ = connect();
    EXPECT_EQ(query("SELECT p, q FROM r ORDER BY p", 2), (Rows{"1|one", "2|two", "2|two"}));
}

}  // namespace

namespace {

// ---- Two connections of one process ---------------------------------------------

// Two connections of one process meet as two processes do: a reader does not
// wait for the other connection's open transaction, a cursor of one that is
// still open keeps the other's commit waiting no more than another
// process's would, and what would make a connection wait for its own process
// (a second writer) is busy at once instead of after the wait.
TEST_F(ConcurrencyTest, TwoConnectionsOfOneProcessMeetAsTwoProcessesDo) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER)"), 0);
    for (int a = 0; a < 300; ++a) ASSERT_EQ(run("INSERT INTO t VALUES (" + std::to_string(a) + ")"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    VdbDatabase* other = connect();
    ASSERT_NE(other, nullptr);
    // A wait for the lock would last the whole busy wait; "at once" is well
    // under it.
    setenv("VDB_BUSY_TIMEOUT", kPatienceText, 1);
    constexpr long kAtOnce = kPatienceMs / 2;

    // db_ writes and leaves its transaction open; the other connection reads
    // the last commit at once.
    ASSERT_EQ(run("INSERT INTO t VALUES (1000)"), 0);
    Timed count = timed_query_int(other, "SELECT COUNT(*) FROM t");
    EXPECT_EQ(count.value, 300);
    EXPECT_LT(count.ms, kAtOnce);

    // A second writer is busy at once; the first one's work is untouched.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(other, "INSERT INTO t VALUES (2000)"), VDB_E_BUSY);
    EXPECT_LT(elapsed_ms(start), kAtOnce);

    // A cursor of the other connection is open while db_ commits: the
    // commit goes through at once; the cursor's rows are still the last
    // commit's, and the other connection's next query sees the new one.
    VdbStatement* st = statement(other);
    ASSERT_EQ(vdb_prepare(st, "SELECT a FROM t"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    IntColumn a;
    ASSERT_EQ(vdb_fetch(st, &a.columns), 0);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(vdb_commit(db_), 0);
    EXPECT_LT(elapsed_ms(start), kAtOnce);
    long rows = 1;
    while (vdb_fetch(st, &a.columns) == 0) {
        EXPECT_LT(a.value, 1000);
        ++rows;
    }
    EXPECT_EQ(rows, 300);
    EXPECT_EQ(query_int(other, "SELECT COUNT(*) FROM t"), 301);

    // Writers of the two connections in turn, each transaction committed
    // before the other's begins: every row is there.
    for (int i = 0; i < 300; ++i) {
        VdbDatabase* writer = i % 2 == 0 ? db_ : other;
        ASSERT_EQ(run(writer, "INSERT INTO t VALUES (" + std::to_string(3000 + i) + ")"), 0) << i;
        ASSERT_EQ(vdb_commit(writer), 0) << i;
    }
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t WHERE a >= 3000"), 300);
    EXPECT_EQ(query_int(other, "SELECT COUNT(*) FROM t"), 601);
    ASSERT_EQ(vdb_disconnect(other), 0);
}

// ---- DROP and CREATE DATABASE between processes ------------------------------

TEST_F(ConcurrencyTest, DropDatabaseIsRefusedWhileAnotherProcessHasItOpen) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    close_all();
    Signal opened, dropped, done;
    pid_t pid = spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        opened.post();
        if (!dropped.wait()) return 3;
        if (run_text(db, "INSERT INTO t VALUES (2)") != 0) return 4;
        if (vdb_commit(db) != 0) return 5;
        done.post();
        return vdb_disconnect(db) == 0 ? 0 : 6;
    });
    ASSERT_TRUE(opened.wait());
    const auto file_before = ost_test::read_file(path_);
    const auto journal_before = ost_test::read_file(file("j1api.db"));
    VdbDatabase* system = nullptr;
    ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
    EXPECT_EQ(run(system, "DROP DATABASE '" + path_ + "'"), VDB_E_DATABASE_OPEN);
    EXPECT_EQ(ost_test::read_file(path_), file_before);
    EXPECT_EQ(ost_test::read_file(file("j1api.db")), journal_before);
    dropped.post();
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(wait_exit(pid), 0);
    // The other process's change landed; with nobody left, the drop goes.
    db_ = connect();
    EXPECT_EQ(query("SELECT a FROM t ORDER BY a", 1), (Rows{"1", "2"}));
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = nullptr;
    EXPECT_EQ(run(system, "DROP DATABASE '" + path_ + "'"), 0);
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_FALSE(std::filesystem::exists(file("j1api.db")));
    ASSERT_EQ(vdb_disconnect(system), 0);
}

// Creates the database each time the parent says go and reports the result
// code as one byte; ends when the parent closes its end.
int creator(const std::string& base, const Signal& go, int out_fd) {
    VdbDatabase* system = nullptr;
    if (vdb_connect(&system, "@SYSTEM") != 0) return 2;
    for (int round = 0; go.wait(); ++round) {
        const char code = static_cast<char>(run_text(system, "CREATE DATABASE '" + base + std::to_string(round) + "'"));
        if (write(out_fd, &code, 1) != 1) return 3;
    }
    return vdb_disconnect(system) == 0 ? 0 : 4;
}

TEST_F(ConcurrencyTest, OfTwoSimultaneousCreatorsOneSucceedsAndTheOtherGetsCode30) {
    close_all();
    const std::string base = file("made");
    constexpr int kRounds = 500;
    Signal go[2];
    int results[2][2];
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(pipe(results[p]), 0);
        pids[p] = spawn([&, p] {
            // The parent's ends: their close ends the rounds.
            close(go[0].fds[1]);
            close(go[1].fds[1]);
            return creator(base, go[p], results[p][1]);
        });
        close(results[p][1]);
    }
    const mode_t mask = umask(0);
    umask(mask);
    for (int round = 0; round < kRounds; ++round) {
        go[0].post();
        go[1].post();
        char code[2] = {-1, -1};
        for (int p = 0; p < 2; ++p) ASSERT_EQ(read(results[p][0], &code[p], 1), 1);
        const std::string made = base + std::to_string(round);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE((code[0] == 0 && code[1] == VDB_E_DATABASE_EXISTS) ||
                    (code[1] == 0 && code[0] == VDB_E_DATABASE_EXISTS))
            << int{code[0]} << " " << int{code[1]};
        // The file is a whole new database, with a new file's permissions.
        EXPECT_EQ(std::filesystem::file_size(made), static_cast<uintmax_t>(VDB_INITIAL_SIZE));
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
        std::filesystem::remove(made);
    }
    for (int p = 0; p < 2; ++p) {
        close(go[p].fds[1]);
        go[p].fds[1] = -1;
        close(results[p][0]);
        EXPECT_EQ(wait_exit(pids[p]), 0);
    }
    // The last round's database opens and holds the catalog only.
    VdbDatabase* system = nullptr;
    ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
    ASSERT_EQ(run(system, "CREATE DATABASE '" + base + "'"), 0);
    EXPECT_EQ(run(system, "CREATE DATABASE '" + base + "'"), VDB_E_DATABASE_EXISTS);
    ASSERT_EQ(vdb_disconnect(system), 0);
    VdbDatabase* made = nullptr;
    ASSERT_EQ(vdb_connect(&made, base.c_str()), 0);
    EXPECT_EQ(query_int(made, "SELECT COUNT(*) FROM systabs"), 5);
    ASSERT_EQ(vdb_disconnect(made), 0);
    // No temporary file of a creation stays behind.
    for (const auto& e : std::filesystem::directory_iterator(memory_dir_.empty() ? dir_.path() : memory_dir_)) {
        EXPECT_EQ(e.path().filename().string().find("made."), std::string::npos) << e.path();
    }
}

// ---- The journal's size ------------------------------------------------------------

// Two processes keep the database open all the time and commit 500
// transactions each: the journal is cut back after every commit, never
// longer than one transaction's records.
TEST_F(ConcurrencyTest, TheJournalStaysWithinOneTransactionWhileProcessesShareTheDatabase) {
    ASSERT_EQ(run("CREATE TABLE r (p INTEGER, i INTEGER, pad CHAR(100))"), 0);
    close_all();
    const std::string journal = file("j1api.db");
    Signal finished[2], quit[2];
    int sizes[2][2];
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(pipe(sizes[p]), 0);
        pids[p] = spawn([&, p] {
            VdbDatabase* db = nullptr;
            if (vdb_connect(&db, path_.c_str()) != 0) return 2;
            long largest = 0;
            for (int i = 0; i < 500; ++i) {
                if (run_text(db, "INSERT INTO r VALUES (" + std::to_string(p) + ", " + std::to_string(i) + ", 'x')") != 0 ||
                    vdb_commit(db) != 0) {
                    return 3;
                }
                largest = std::max(largest, static_cast<long>(ost_test::read_file(journal).size()));
            }
            if (write(sizes[p][1], &largest, sizeof largest) != static_cast<ssize_t>(sizeof largest)) return 4;
            finished[p].post();
            if (!quit[p].wait()) return 5;
            return vdb_disconnect(db) == 0 ? 0 : 6;
        });
    }
    for (int p = 0; p < 2; ++p) ASSERT_TRUE(finished[p].wait());
    // Both still have it open: the journal holds no transaction.
    EXPECT_EQ(ost_test::read_file(journal).size(), static_cast<size_t>(VDB_JOURNAL_REST));
    // One transaction's records: 'B', 'b', the row, the page's count, 'c'
    // (and at most a new page's 'A', its link and 'M' of the table's end):
    // well under 300 bytes.
    for (int p = 0; p < 2; ++p) {
        long largest = 0;
        ASSERT_EQ(read(sizes[p][0], &largest, sizeof largest), static_cast<ssize_t>(sizeof largest));
        EXPECT_LT(largest, 300) << "process " << p;
        quit[p].post();
        EXPECT_EQ(wait_exit(pids[p]), 0);
    }
    db_ = connect();
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM r"), 1000);
}

// Opening a database reads a finished journal's end only, never its records:
// the time it takes does not grow with the journal.
TEST_F(ConcurrencyTest, OpeningNeverWalksAFinishedJournal) {
    close_all();
    const std::string journal = file("j1api.db");
    // A journal of one long finished transaction: 'B', 300,000 'A' records, 'C'.
    std::vector<uint8_t> bytes = {'V', 'D', 'B', 'J', 0, 1, 0, 1};
    auto record = [&bytes](std::initializer_list<uint8_t> body) {
        const auto start = static_cast<int32_t>(bytes.size());
        bytes.insert(bytes.end(), body);
        uint8_t back[4];
        vdb_put_i32(back, start);
        bytes.insert(bytes.end(), back, back + 4);
    };
    record({'B'});
    for (int i = 0; i < 300000; ++i) record({'A', 0, 0, 0x0c, 0});
    record({'C'});
    {
        FILE* f = std::fopen(journal.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    // The open alone keeps the journal as "j0" and starts a new one; it
    // reads a few bytes of the old one where walking it would read
    // 900,000 times.
    timespec before{}, after{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    db_ = connect();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    ASSERT_NE(db_, nullptr);
    const long cpu_ms = (after.tv_sec - before.tv_sec) * 1000 + (after.tv_nsec - before.tv_nsec) / 1000000;
    EXPECT_LT(cpu_ms, 100);
    EXPECT_EQ(ost_test::read_file(file("j0api.db")), bytes);
    EXPECT_EQ(ost_test::read_file(journal).size(), static_cast<size_t>(VDB_JOURNAL_REST));
}

}  // namespace

namespace {

// ---- A disk that fills up during a sort ------------------------------------------

// The injected disk of the sort: from the write numbered `full_at` on, every
// write to a file that is not the database or its journal (the temporary
// database and the sort files) fails as a full disk would.
struct SortDisk {
    VdbDatabase* db = nullptr;
    long writes = 0;
    long full_at = 0;
    int failures = 0;
};
SortDisk g_sort_disk;

int sort_disk_hook(OsIoOperation op, FILE* stream, size_t) {
    if (op != OsIoOperation::write || g_sort_disk.full_at == 0) return 0;
    if (stream == g_sort_disk.db->stream || stream == g_sort_disk.db->journal) return 0;
    if (++g_sort_disk.writes < g_sort_disk.full_at) return 0;
    ++g_sort_disk.failures;
    return ENOSPC;
}

// The rows of a query as text, "|" between columns, and its code: 0, or the
// first failure of its execution or fetches.
int query_code(VdbDatabase* db, const std::string& text, int ncols, Rows* out) {
    out->clear();
    VdbStatement* st = nullptr;
    int rc = vdb_statement_new(db, &st, "");
    if (rc == 0) rc = vdb_prepare(st, text.c_str());
    if (rc == 0) rc = vdb_execute(st, nullptr);
    std::vector<vdbapitest::Host> hosts;
    for (int i = 0; i < ncols; ++i) hosts.emplace_back(VDB_TYPE_CHAR, 24);
    vdbapitest::Array a(hosts);
    while (rc == 0 && (rc = vdb_fetch(st, &a.array)) == 0) {
        std::string row;
        for (int i = 0; i < ncols; ++i) row += (i > 0 ? "|" : "") + std::string(hosts[static_cast<size_t>(i)].buffer.data());
        out->push_back(row);
    }
    if (st != nullptr) vdb_statement_free(st);
    return rc == VDB_E_END_OF_DATA ? 0 : rc;
}

// A GROUP BY and an ORDER BY over 200,000 rows whose sorts go through files,
// on a disk that fills up at points along the way: the query fails with
// code 51, never a short or wrong answer, and leaves the database as it was;
// with space again the same query answers right.
TEST_F(ConcurrencyTest, ASortOnAFullDiskFailsWithCode51AndNeverAnswersWrong) {
    constexpr int kRows = 200000;
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, b INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (0, 0)"), 0);
    // b spreads the rows over some thousands of groups: each doubling adds
    // its own step to the copies' b (a / between integers gives a real, so b
    // is not computed from a by a remainder).
    for (int n = 1; n < kRows; n *= 2) {
        ASSERT_EQ(run("INSERT INTO t SELECT a + " + std::to_string(n) + ", b + " + std::to_string(n * 7919 % 1000) +
                      " FROM t"), 0);
    }
    ASSERT_EQ(run("DELETE FROM t WHERE a >= " + std::to_string(kRows)), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    setenv("VDB_SORT_MEMORY", "65536", 1);
    setenv("VDB_WORK_MEMORY", "65536", 1);
    struct Case {
        const char* what;
        const char* sql;
        int ncols;
    };
    const Case cases[] = {
        {"GROUP BY", "SELECT b, COUNT(*), SUM(a) FROM t GROUP BY b", 3},
        {"ORDER BY", "SELECT a, b FROM t ORDER BY b, a", 2},
    };
    const auto file_before = ost_test::read_file(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows right;
        ASSERT_EQ(query_code(db_, c.sql, c.ncols, &right), 0);
        ASSERT_FALSE(right.empty());
        // How many writes the query makes to its files, when nothing fails.
        g_sort_disk = SortDisk{db_};
        g_sort_disk.full_at = LONG_MAX;
        os_io_fault_hook = sort_disk_hook;
        Rows rows;
        ASSERT_EQ(query_code(db_, c.sql, c.ncols, &rows), 0);
        const long writes = g_sort_disk.writes;
        ASSERT_GT(writes, 2) << "the sort stayed in memory";
        for (long full_at : {1L, writes / 100, writes / 3, writes * 9 / 10}) {
            SCOPED_TRACE("full from write " + std::to_string(full_at) + " of " + std::to_string(writes));
            g_sort_disk = SortDisk{db_};
            g_sort_disk.full_at = full_at;
            int rc = query_code(db_, c.sql, c.ncols, &rows);
            EXPECT_GT(g_sort_disk.failures, 0);
            EXPECT_EQ(rc, VDB_E_DISK_FULL);
        }
        os_io_fault_hook = nullptr;
        EXPECT_EQ(query_code(db_, c.sql, c.ncols, &rows), 0);
        EXPECT_EQ(rows, right);
    }
    unsetenv("VDB_SORT_MEMORY");
    unsetenv("VDB_WORK_MEMORY");
    EXPECT_EQ(ost_test::read_file(path_), file_before);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), kRows);
}

}  // namespace

namespace {

// ---- Transient I/O errors ----------------------------------------------------------

// The injected device: counts the writes, flushes and syncs of the database
// and its journal (only the syncs with syncs_only) and fails the one numbered
// fail_at, once: a device error (EIO) or a disk full for a moment (ENOSPC).
struct Transient {
    VdbDatabase* db = nullptr;
    bool syncs_only = false;
    long calls = 0;
    long fail_at = 0;
    int failures = 0;
    int error = EIO;
};
Transient g_transient;

int transient_hook(OsIoOperation op, FILE* stream, size_t) {
    Transient& t = g_transient;
    if (t.db == nullptr || (stream != t.db->stream && stream != t.db->journal)) return 0;
    if (t.syncs_only && op != OsIoOperation::sync) return 0;
    if (++t.calls != t.fail_at) return 0;
    ++t.failures;
    return t.error;
}

// 20 single-row transactions, one failure injected at one point of them, the
// rest without faults: exactly the transactions that reported an error are
// missing, every other row is there with its values, in the same run and
// after reopening; a COMMIT that succeeded made its row, one that reported
// the change not made did not. A failed sync is never a commit made with a
// warning.
TEST_F(ConcurrencyTest, ATransientErrorCostsOnlyTheTransactionItFailed) {
    ASSERT_EQ(run("CREATE TABLE t (id INTEGER, name CHAR(300))"), 0);
    close_all();
    keep_closed();
    // Runs the 20 transactions; the ids whose transaction reported success.
    auto twenty = [&]() {
        Rows kept;
        for (int id = 0; id < 20; ++id) {
            vdb_warning = 0;
            int rc = run("INSERT INTO t VALUES (" + std::to_string(id) + ", 'row " + std::to_string(id) + "')");
            if (rc == 0) rc = vdb_commit(db_);
            else vdb_rollback(db_);
            if (rc == 0) {
                kept.push_back(std::to_string(id) + "|row " + std::to_string(id));
            } else {
                EXPECT_TRUE(rc == VDB_E_IO || rc == VDB_E_DISK_FULL) << "id " << id << ": " << rc;
            }
            if (rc == 0) {
                EXPECT_EQ(vdb_warning, 0) << "id " << id;
            }
        }
        return kept;
    };
    // A device error and a disk full for a moment, at each point and at each sync.
    for (int run = 0; run < 4; ++run) {
        const int error = run < 2 ? EIO : ENOSPC;
        const bool syncs_only = run % 2 == 1;
        // A dry run counts the points.
        restore_kept();
        g_transient = Transient{db_, syncs_only};
        os_io_fault_hook = transient_hook;
        ASSERT_EQ(twenty().size(), 20u);
        os_io_fault_hook = nullptr;
        const long points = g_transient.calls;
        ASSERT_GE(points, 40);  // two syncs a commit at least
        ASSERT_EQ(vdb_disconnect(db_), 0);
        for (long k = 1; k <= points; ++k) {
            SCOPED_TRACE(std::string(syncs_only ? "sync " : "write, flush or sync ") + std::to_string(k) +
                         " of " + std::to_string(points) + (error == EIO ? " fails" : " finds the disk full"));
            restore_kept();
            g_transient = Transient{db_, syncs_only, 0, k, 0, error};
            os_io_fault_hook = transient_hook;
            Rows kept = twenty();
            os_io_fault_hook = nullptr;
            // Every sync is one that a commit needs: the failed one cost its
            // transaction, and only that one.
            if (syncs_only) {
                EXPECT_EQ(kept.size(), 19u);
            }
            EXPECT_EQ(query("SELECT id, name FROM t ORDER BY id", 2), kept);
            ASSERT_EQ(vdb_disconnect(db_), 0);
            db_ = connect();
            EXPECT_EQ(query("SELECT id, name FROM t ORDER BY id", 2), kept);
            ASSERT_EQ(vdb_disconnect(db_), 0);
            db_ = nullptr;
            if (HasFailure()) return;
        }
    }
}

// A transaction is all or nothing. 599 INSERTs in one transaction on a
// device that fails once, at the first write, flush or sync the 253rd INSERT
// (or, when that one writes nothing, the first later one that writes)
// makes: that INSERT fails with the device's code, every later statement
// of the transaction is refused with it, the COMMIT reports it, and no row
// of the transaction is stored, in the same run or after reopening. The
// COMMIT ends the transaction, and the next one works.
TEST_F(ConcurrencyTest, AFailedStatementDoomsItsWholeTransaction) {
    ASSERT_EQ(run("CREATE TABLE t (id INTEGER, name CHAR(300))"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (0, 'kept')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    close_all();
    keep_closed();
    auto insert = [&](int id) { return run("INSERT INTO t VALUES (" + std::to_string(id) + ", 'row')"); };
    // A transaction past the work memory writes the file as it goes.
    setenv("VDB_WORK_MEMORY", "65536", 1);
    // A dry run: the calls made before each INSERT.
    restore_kept();
    g_transient = Transient{db_, false};
    os_io_fault_hook = transient_hook;
    std::vector<long> before(601, 0);
    for (int id = 1; id <= 599; ++id) {
        before[static_cast<size_t>(id)] = g_transient.calls;
        ASSERT_EQ(insert(id), 0);
    }
    before[600] = g_transient.calls;
    os_io_fault_hook = nullptr;
    ASSERT_EQ(vdb_rollback(db_), 0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    int failing = 253;
    while (failing < 599 && before[static_cast<size_t>(failing) + 1] == before[static_cast<size_t>(failing)]) ++failing;
    ASSERT_LT(failing, 599) << "no INSERT from the 253rd on writes";

    restore_kept();
    g_transient = Transient{db_, false, 0, before[static_cast<size_t>(failing)] + 1, 0, EIO};
    os_io_fault_hook = transient_hook;
    for (int id = 1; id <= 599; ++id) {
        SCOPED_TRACE("INSERT " + std::to_string(id) + ", the failing one " + std::to_string(failing));
        EXPECT_EQ(insert(id), id < failing ? 0 : VDB_E_IO);
        if (HasFailure()) break;
    }
    os_io_fault_hook = nullptr;
    unsetenv("VDB_WORK_MEMORY");
    EXPECT_EQ(g_transient.failures, 1);
    // A query of the doomed transaction is refused as well; the COMMIT
    // reports the failure and ends it.
    EXPECT_EQ(run("SELECT id FROM t"), VDB_E_IO);
    EXPECT_EQ(vdb_commit(db_), VDB_E_IO);
    EXPECT_EQ(query("SELECT id, name FROM t ORDER BY id", 2), Rows({"0|kept"}));
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = connect();
    EXPECT_EQ(query("SELECT id, name FROM t ORDER BY id", 2), Rows({"0|kept"}));
    // A doomed transaction ended by a rollback: the rollback succeeds and the
    // next transaction commits.
    ASSERT_EQ(insert(1), 0);
    EXPECT_EQ(vdb_commit(db_), 0);
    EXPECT_EQ(query("SELECT id FROM t ORDER BY id", 1), Rows({"0", "1"}));
}

}  // namespace

namespace {

// A named pipe where a database or its journal belongs is refused at once by
// DROP DATABASE and by the open, never waited on.
TEST_F(ConcurrencyTest, NamedPipesAreRefusedAtOnce) {
    close_all();
    const std::string pipe_path = file("pipe");
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
    VdbDatabase* system = nullptr;
    ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
    EXPECT_EQ(run(system, "DROP DATABASE '" + pipe_path + "'"), VDB_E_OPEN_FILE);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe_path));
    ASSERT_EQ(vdb_disconnect(system), 0);

    // A database whose journal is a named pipe.
    std::filesystem::remove(file("j1api.db"));
    ASSERT_EQ(mkfifo(file("j1api.db").c_str(), 0600), 0);
    VdbDatabase* db = nullptr;
    EXPECT_EQ(vdb_connect(&db, path_.c_str()), VDB_E_OPEN_FILE);
    EXPECT_EQ(vdb_engine.databases, nullptr);
    EXPECT_TRUE(std::filesystem::is_fifo(file("j1api.db")));
}

// ---- Links planted beside a database ------------------------------------------
//
// Anyone who can write to the database's folder can plant a symbolic link at
// the name of a file the engine makes there. The engine never follows one:
// what it makes there it creates itself, afresh, with the database file's
// permissions; a journal that is a link is no journal of its, and the
// database opens read-only. The link's target is never written.

// A file outside the database's folder that a planted link points to.
struct Victim {
    explicit Victim(const std::string& path) : path(path) {
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fputs(kText, f);
        std::fclose(f);
    }
    bool untouched() const {
        const auto bytes = ost_test::read_file(path);
        return std::string(bytes.begin(), bytes.end()) == kText;
    }
    static constexpr const char* kText = "the user's own file\n";
    std::string path;
};

// A writer whose transaction outgrows its work memory while another process
// (this one) holds the database open, so that no open clears the folder: the
// link at its spill file's name is removed, the spill file made afresh with
// the database file's permissions, and the transaction commits whole.
TEST_F(ConcurrencyTest, AWritersSpillFileNeverFollowsALinkPlantedAtItsName) {
    constexpr long kRows = 16384;
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, pad CHAR(40))"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (0, 'committed')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    const std::string spill = file("jsapi.db");
    const Victim victim(dir_.file("victim.txt"));
    ASSERT_EQ(symlink(victim.path.c_str(), spill.c_str()), 0);

    Signal changed, go, committed;
    auto changes = [](VdbDatabase* db) {
        umask(0077);
        if (run_text(db, "INSERT INTO t VALUES (1, 'new')") != 0) return 3;
        for (long n = 1; n < kRows; n *= 2) {
            if (run_text(db, "INSERT INTO t SELECT a + " + std::to_string(n) + ", pad FROM t WHERE a > 0") != 0) return 4;
        }
        return 0;
    };
    setenv("VDB_WORK_MEMORY", "65536", 1);
    pid_t pid = spawn_open_writer(path_, changes, changed, go, committed);
    unsetenv("VDB_WORK_MEMORY");
    ASSERT_TRUE(changed.wait());
    struct stat info {};
    ASSERT_EQ(lstat(spill.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_GT(info.st_size, 8 * 65536);
    EXPECT_TRUE(victim.untouched());
    go.post();
    ASSERT_TRUE(committed.wait());
    EXPECT_EQ(wait_exit(pid), 0);
    EXPECT_TRUE(victim.untouched());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(spill)));
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), kRows + 1);
    EXPECT_EQ(query_int(db_, "SELECT MAX(a) FROM t"), kRows);
}

// A journal that is a link cannot be opened: a process that joins another
// and one that opens the database alone open it read-only (warning 39),
// neither reading nor writing the target. Without the link the database
// opens for writing again, and the journal it makes has the database file's
// permissions.
TEST_F(ConcurrencyTest, AJournalThatIsALinkOpensTheDatabaseReadOnly) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    const std::string journal = file("j1api.db");
    const Victim victim(dir_.file("victim.txt"));
    ASSERT_EQ(std::rename(journal.c_str(), file("moved").c_str()), 0);
    ASSERT_EQ(symlink(victim.path.c_str(), journal.c_str()), 0);

    auto read_only = [&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0 || vdb_warning != VDB_W_READ_ONLY) return 3;
        if (query_int(db, "SELECT COUNT(*) FROM t") != 1) return 4;
        if (run_text(db, "INSERT INTO t VALUES (2)") != VDB_E_READ_ONLY) return 5;
        return vdb_disconnect(db) == 0 ? 0 : 6;
    };
    pid_t pid = spawn(read_only);
    EXPECT_EQ(wait_exit(pid), 0);
    close_all();
    EXPECT_EQ(read_only(), 0);
    EXPECT_EQ(vdb_engine.databases, nullptr);
    EXPECT_TRUE(victim.untouched());
    EXPECT_TRUE(std::filesystem::is_symlink(journal));

    std::filesystem::remove(journal);
    ASSERT_EQ(chmod(path_.c_str(), 0660), 0);
    const mode_t mask = umask(0077);
    db_ = connect();
    umask(mask);
    ASSERT_NE(db_, nullptr);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 1);
    struct stat info {};
    ASSERT_EQ(lstat(journal.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0660u);
}

}  // namespace

namespace {

// Two writers that commit back to back take turns: each commits all of its
// 3,000 transactions. A busy answer (the other writer held the database past
// the wait, as a loaded machine can make it) is retried as an application
// would; neither writer is starved.
TEST_F(ConcurrencyTest, WritersCommittingBackToBackTakeTurns) {
    constexpr int kMany = 3000;
    ASSERT_EQ(run("CREATE TABLE r (p INTEGER, i INTEGER)"), 0);
    ASSERT_EQ(run("CREATE TABLE c (n INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO c VALUES (0)"), 0);
    close_all();
    int pipes[2][2];
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(pipe(pipes[p]), 0);
        pids[p] = spawn([&, p] { return writer(path_, p, pipes[p][1], kMany, true); });
    }
    for (int p = 0; p < 2; ++p) {
        close(pipes[p][1]);
        std::vector<char> committed(kMany);
        size_t got = 0;
        while (got < committed.size()) {
            ssize_t n = read(pipes[p][0], committed.data() + got, committed.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        close(pipes[p][0]);
        EXPECT_EQ(wait_exit(pids[p]), 0) << "writer " << p;
        ASSERT_EQ(got, committed.size());
        EXPECT_EQ(std::count(committed.begin(), committed.end(), 1), kMany) << "writer " << p;
    }
    db_ = connect();
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM r"), 2 * kMany);
    EXPECT_EQ(query_int(db_, "SELECT n FROM c"), 2 * kMany);
}

}  // namespace

namespace {

// Subqueries whose query blocks copy their rows into temporary tables larger
// than the work memory, so that the temporary database's pages held in
// memory are written out along the way, on a disk that fills up at points:
// the query fails with code 51, never a wrong answer; with space again, and
// again after that, it answers right and the database file is as it was.
TEST_F(ConcurrencyTest, TemporaryTablesPastTheWorkMemoryOnAFullDiskFailWithCode51AndNeverAnswerWrong) {
    constexpr int kRows = 16384;
    // Set before the temporary database's first write, which takes its limit.
    setenv("VDB_WORK_MEMORY", "65536", 1);
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, b INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (0, 0)"), 0);
    for (int n = 1; n < kRows; n *= 2) {
        ASSERT_EQ(run("INSERT INTO t SELECT a + " + std::to_string(n) + ", b + " + std::to_string(n % 7) + " FROM t"), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    // Rows fetched one at a time: each table is read from a temporary copy.
    const std::string sql =
        "SELECT a, b FROM t WHERE a IN (SELECT a FROM t WHERE a < 12000 AND b IN "
        "(SELECT b FROM t WHERE a >= 100 AND a IN (SELECT a FROM t WHERE b < 40)))";
    const auto file_before = ost_test::read_file(path_);
    Rows right;
    ASSERT_EQ(query_code(db_, sql, 2, &right), 0);
    // The same answer taken apart: b of a row is the sum of (bit k of a) * (2^k mod 7).
    Rows expected;
    std::set<int> small_b;
    auto b_of = [](int a) {
        int b = 0;
        for (int k = 0; (1 << k) <= a; ++k) b += ((a >> k) & 1) * ((1 << k) % 7);
        return b;
    };
    for (int a = 100; a < kRows; ++a) {
        if (b_of(a) < 40) small_b.insert(b_of(a));
    }
    for (int a = 0; a < 12000; ++a) {
        if (small_b.count(b_of(a)) != 0) expected.push_back(std::to_string(a) + "|" + std::to_string(b_of(a)));
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(right, expected);
    g_sort_disk = SortDisk{db_};
    g_sort_disk.full_at = LONG_MAX;
    os_io_fault_hook = sort_disk_hook;
    Rows rows;
    // The pages written out go in runs of adjacent blocks, so the count of
    // writes follows where the temporary database's free pages lie: it is
    // counted again, by a run that succeeds, before each run that fails.
    for (const auto& [part, of] : {std::pair{0L, 1L}, std::pair{1L, 3L}, std::pair{9L, 10L}}) {
        g_sort_disk = SortDisk{db_};
        g_sort_disk.full_at = LONG_MAX;
        ASSERT_EQ(query_code(db_, sql, 2, &rows), 0);
        const long writes = g_sort_disk.writes;
        ASSERT_GT(writes, 2) << "the temporary tables stayed in memory";
        const long full_at = std::max(1L, writes * part / of);
        SCOPED_TRACE("full from write " + std::to_string(full_at) + " of " + std::to_string(writes));
        g_sort_disk = SortDisk{db_};
        g_sort_disk.full_at = full_at;
        int rc = query_code(db_, sql, 2, &rows);
        EXPECT_GT(g_sort_disk.failures, 0);
        EXPECT_EQ(rc, VDB_E_DISK_FULL);
    }
    os_io_fault_hook = nullptr;
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(query_code(db_, sql, 2, &rows), 0);
        EXPECT_EQ(rows, right);
    }
    unsetenv("VDB_WORK_MEMORY");
    EXPECT_EQ(ost_test::read_file(path_), file_before);
}

}  // namespace

namespace {

// A transaction that outgrows the work memory writes the file directly and
// takes the pages of a dropped table from the free list a run at a time. A
// rollback, or the end of the process in the middle of the transaction,
// shows none of the dropped table's rows and none of its own; a commit shows
// its rows alone, and the same rows again take no new room in the file.
TEST_F(ConcurrencyTest, PagesTakenFromTheFreeListByASpilledTransactionShowNoStaleRows) {
    constexpr int kRows = 32768;
    setenv("VDB_WORK_MEMORY", "65536", 1);
    ASSERT_EQ(run("CREATE TABLE old (a INTEGER, b CHAR(40))"), 0);
    ASSERT_EQ(run("INSERT INTO old VALUES (1, 'old')"), 0);
    for (int n = 1; n < kRows; n *= 2) ASSERT_EQ(run("INSERT INTO old SELECT a + " + std::to_string(n) + ", b FROM old"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_EQ(run("DROP TABLE old"), 0);
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER, b CHAR(40))"), 0);
    ASSERT_EQ(run("CREATE TABLE one (a INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO one VALUES (1)"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    auto fill = [&](VdbDatabase* db, int rows) {
        int rc = run(db, "INSERT INTO t SELECT a, 'new' FROM one");
        for (int n = 1; rc == 0 && n < rows; n *= 2) rc = run(db, "INSERT INTO t SELECT a + " + std::to_string(n) + ", b FROM t");
        return rc;
    };
    auto renew = [&] {
        ASSERT_EQ(run("DELETE FROM t"), 0);
        ASSERT_EQ(run("DROP TABLE t"), 0);
        ASSERT_EQ(run("CREATE TABLE t (a INTEGER, b CHAR(40))"), 0);
        ASSERT_EQ(vdb_commit(db_), 0);
    };
    // A process that ends in the middle of its transaction.
    const pid_t writer = spawn([&] {
        VdbDatabase* db = nullptr;
        if (vdb_connect(&db, path_.c_str()) != 0) return 2;
        return fill(db, kRows / 2) == 0 ? 0 : 3;
    });
    ASSERT_EQ(wait_exit(writer), 0);
    vdb_disconnect(db_);
    db_ = connect();
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 0);
    ASSERT_EQ(fill(db_, kRows / 2), 0);
    ASSERT_EQ(vdb_rollback(db_), 0);
    EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), 0);
    renew();
    std::uintmax_t size_before = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(fill(db_, kRows), 0);
        ASSERT_EQ(vdb_commit(db_), 0);
        EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t"), kRows);
        EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM t WHERE b <> 'new'"), 0);
        EXPECT_EQ(query_int(db_, "SELECT SUM(a) FROM t"), static_cast<long>(kRows) * (kRows + 1) / 2);
        renew();
        // The second round finds the first one's pages in the free list.
        if (round == 1) {
            EXPECT_EQ(std::filesystem::file_size(path_), size_before);
        }
        size_before = std::filesystem::file_size(path_);
    }
    unsetenv("VDB_WORK_MEMORY");
}

}  // namespace
