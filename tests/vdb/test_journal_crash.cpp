// A process killed while it changes a database: committed rows survive,
// uncommitted ones never show, and the catalog stays sound. The child process
// is killed (SIGKILL) at named points of the storage layer.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_store_support.h"

namespace {

using vdbtest::bind;
using vdbtest::column;
using vdbtest::column_values;
using vdbtest::insert_values;
using vdbtest::range;
using Bytes = std::vector<uint8_t>;
using Values = std::vector<int32_t>;

constexpr int kBatches = 3;
constexpr int kBatchRows = 20;
constexpr int kNewRows = 60;
constexpr int kUpdateOffset = 100000;

// The kill point of the child: its name and how many times it is passed first.
const char* g_point = nullptr;
int g_remaining = 0;

void kill_hook(const char* point) {
    if (g_point != nullptr && std::strcmp(point, g_point) == 0 && --g_remaining == 0) raise(SIGKILL);
}

// The child's work. Committed: kBatches statements of kBatchRows rows, each its
// own transaction. Then one transaction that updates every row, deletes every
// fifth, inserts kNewRows rows and commits. The kill point is armed for that
// last transaction only. Returns an exit code when the child is not killed.
int child(const std::string& dir) {
    VdbDatabase* db = vdb_db_open("db", dir.c_str());
    if (db == nullptr || vdb_tx_begin(db) != 0) return 10;
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    for (int batch = 0; batch < kBatches; batch++) {
        if (vdb_stmt_begin(db) != 0) return 11;
        VdbScan* s = vdb_scan_open(db, "t", list, 1);
        if (s == nullptr) return 12;
        for (int i = 0; i < kBatchRows; i++) {
            a = batch * kBatchRows + i;
            if (vdb_scan_insert(s, list, 1) != 0) return 13;
        }
        vdb_scan_close(s);
        if (vdb_stmt_commit(db) != 0 || vdb_tx_commit(db) != 0 || vdb_tx_begin(db) != 0) return 14;
    }
    vdb_fault_hook = kill_hook;
    if (vdb_stmt_begin(db) != 0) return 20;
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    if (s == nullptr) return 21;
    while (vdb_scan_fetch(s, list, 1) == 0) {
        if (a % 5 == 0) {
            if (vdb_scan_delete(s) != 0) return 22;
        } else {
            a += kUpdateOffset;
            if (vdb_scan_update(s, list, 1) != 0) return 23;
        }
    }
    for (int i = 0; i < kNewRows; i++) {
        a = 2 * kUpdateOffset + i;
        if (vdb_scan_insert(s, list, 1) != 0) return 24;
    }
    vdb_scan_close(s);
    if (vdb_stmt_commit(db) != 0 || vdb_tx_commit(db) != 0) return 25;
    return 0;
}

Values committed_state() { return range(0, kBatches * kBatchRows); }

Values final_state() {
    Values out;
    for (int32_t v : committed_state()) {
        if (v % 5 != 0) out.push_back(v + kUpdateOffset);
    }
    for (int i = 0; i < kNewRows; i++) out.push_back(2 * kUpdateOffset + i);
    return out;
}

struct KillCase;

class CrashTest : public vdbtest::StoreTest {
protected:
    // Runs the work in a child process that is killed at the case's point;
    // fails the test unless it was.
    void run_killed(const KillCase& c, int (*work)(const std::string& dir));
    // A transaction past the work memory killed at points of its work, with
    // its spill file or without one.
    void killed_past_the_work_memory(bool spill_file);

    // Every live table opens with its columns and reads to its end; the table
    // chains and the free list are disjoint, inside the file and without loops.
    // (In the directory given, else the test's own.)
    void expect_sound_catalog(const std::string& in = {}) {
        const std::string where = in.empty() ? dir() : in;
        VdbDatabase* db = vdb_db_open("db", where.c_str());
        ASSERT_NE(db, nullptr) << vdb_error;
        std::vector<std::string> tables;
        char tname[33] = {};
        VdbColumn list[] = {bind("tname", VDB_TYPE_CHAR, tname, 32)};
        VdbScan* s = vdb_scan_open(db, "systabs", list, 1);
        ASSERT_NE(s, nullptr);
        while (vdb_scan_fetch(s, list, 1) == 0) tables.emplace_back(tname);
        EXPECT_EQ(vdb_error, VDB_E_END_OF_DATA);
        vdb_scan_close(s);
        std::vector<int32_t> firsts;
        for (const std::string& name : tables) {
            SCOPED_TRACE(name);
            VdbTableDesc* t = vdb_table_open(db, name.c_str());
            ASSERT_NE(t, nullptr) << vdb_error;
            firsts.push_back(t->first_page);
            VdbScan* scan = vdb_scan_open(db, name.c_str(), nullptr, 0);
            ASSERT_NE(scan, nullptr) << vdb_error;
            while (vdb_scan_fetch(scan, nullptr, 0) == 0) {
            }
            EXPECT_EQ(vdb_error, VDB_E_END_OF_DATA);
            vdb_scan_close(scan);
        }
        ASSERT_EQ(vdb_db_close(db), 0);
        Bytes file = ost_test::read_file(where + "db");
        ASSERT_EQ(file.size() % 1024, 0u);
        std::set<int32_t> used;
        auto walk = [&](int32_t page, int32_t stop_at_64) {
            for (; page != 0; page = vdb_get_i32(&file[static_cast<size_t>(page)])) {
                if (page == stop_at_64) continue;
                ASSERT_EQ(page % 1024, 0);
                ASSERT_LT(static_cast<size_t>(page), file.size());
                ASSERT_TRUE(used.insert(page).second) << "page " << page << " twice";
            }
        };
        for (int32_t first : firsts) {
            if (first == 64) {
                walk(vdb_get_i32(&file[64]), 0);
            } else {
                walk(first, 0);
            }
        }
        walk(vdb_get_i32(&file[12]), 0);
    }
};

struct KillCase {
    const char* what;
    const char* point;
    int occurrence;
    bool committed;  // the last transaction committed before the kill
};

void CrashTest::run_killed(const KillCase& c, int (*work)(const std::string& dir)) {
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        g_point = c.point;
        g_remaining = c.occurrence;
        _exit(work(dir()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

const KillCase kKillCases[] = {
    {"after the first change of the transaction", "journal.record", 1, false},
    {"in the middle of a statement", "journal.record", 45, false},
    {"the statement's records held so far just written", "journal.flush", 2, false},
    {"a page of the statement just written back", "page.written", 3, false},
    {"a new row stored, its page count not yet", "insert.row", 25, false},
    {"a new row and its count stored", "insert.count", kNewRows, false},
    {"in the commit, its first page in the file", "page.published", 1, false},
    {"in the commit, some of its pages in the file", "page.published", 4, false},
    // Its pages all written at once from memory, the commit's check record
    // finds them on the disk: the commit stands.
    {"in the commit, its pages on the disk, the journal not cut back", "commit.synced", 1, true},
    {"just after the commit marker", "commit.marked", 1, true},
};

TEST_F(CrashTest, KilledProcessesLoseExactlyTheirUncommittedWork) {
    for (const KillCase& c : kKillCases) {
        SCOPED_TRACE(c.what);
        std::remove(path("db").c_str());
        std::remove(path("j0db").c_str());
        std::remove(path("j1db").c_str());
        VdbDatabase* db = fresh();
        ASSERT_NE(db, nullptr);
        // 102-byte rows: nine to a page, so the work spans several pages and
        // pages are written back while the transaction is still open.
        VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 93)};
        ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
        finish(db);
        ASSERT_EQ(vdb_engine.databases, nullptr);

        ASSERT_NO_FATAL_FAILURE(run_killed(c, child));

        db = reopen();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(column_values(db, "t", "a"), c.committed ? final_state() : committed_state());
        EXPECT_EQ(vdb_error, 0);
        finish(db);
        expect_sound_catalog();
        // Work goes on normally after the undo.
        db = reopen();
        ASSERT_EQ(vdbtest::insert_values(db, "t", "a", {-7}), 0);
        finish(db);
        db = reopen();
        Values after = column_values(db, "t", "a");
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.back(), -7);
        finish(db);
    }
}

// ---- A transaction past the work memory, over a dropped table's pages --------

// Rows of the dropped table, of the committed rows and of the killed
// transaction: three ranges that never meet, so a stale row shows.
constexpr int32_t kOldBase = 500000;
constexpr int kOldRows = 9 * 300;   // 300 pages of nine rows
constexpr int kKeptRows = 20;
constexpr int kBulkRows = 9 * 400;  // 400 pages: the free list's 300, then new ones

// Counts the kill points passed (a dry run in this process).
std::vector<std::string> g_passed;
void count_hook(const char* point) { g_passed.emplace_back(point); }

// The killed work: one transaction inserts kBulkRows rows into t, past a work
// memory of 64 pages, so that its pages move to its spill file again and
// again (or, when g_refuse_spill is set and the spill file cannot be made, it
// spills into the database file and then collects its pages and writes them
// out again and again); then it commits. 0 when it ran to the end.
bool g_refuse_spill = false;
int bulk_child(const std::string& dir) {
    setenv("VDB_WORK_MEMORY", "65536", 1);
    VdbDatabase* db = vdb_db_open("db", dir.c_str());
    if (db == nullptr || vdb_tx_begin(db) != 0 || vdb_stmt_begin(db) != 0) return 30;
    if (g_refuse_spill) vdbtest::refuse_spill_file(db->path);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    if (s == nullptr) return 31;
    for (int i = 0; i < kBulkRows; i++) {
        a = i;
        if (vdb_scan_insert(s, list, 1) != 0) return 32;
    }
    vdb_scan_close(s);
    if (vdb_stmt_commit(db) != 0 || vdb_tx_commit(db) != 0) return 33;
    return vdb_db_close(db) == 0 ? 0 : 34;
}

// A transaction whose pages outgrow the work memory, killed at points of its
// work. Without a spill file: at its write-outs into the database file, the
// first one (the spill), the later ones (the pages collected in memory since,
// the dropped table's pages among them) and its commit. With one: as its
// pages move to the spill file, and in its commit. The next open finds the
// committed rows alone (or, killed after the commit marker, all of them),
// none of the dropped table's rows, the table chains and the free list apart
// from each other, and no spill file left.
void CrashTest::killed_past_the_work_memory(bool spill_file) {
    g_refuse_spill = !spill_file;
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 93)};
    auto make = [&] {
        std::remove(path("db").c_str());
        std::remove(path("j0db").c_str());
        std::remove(path("j1db").c_str());
        std::remove(path("jsdb").c_str());
        VdbDatabase* db = fresh();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
        ASSERT_EQ(insert_values(db, "t", "a", range(-kKeptRows, 0)), 0);
        // A page between t's last page and the free pages: the link to the
        // first free page t takes does not fall inside one run of writes.
        ASSERT_EQ(vdb_create_table(db, "mid", cols, 2, nullptr), 0);
        ASSERT_EQ(insert_values(db, "mid", "a", {0}), 0);
        ASSERT_EQ(vdb_create_table(db, "old", cols, 2, nullptr), 0);
        ASSERT_EQ(insert_values(db, "old", "a", range(kOldBase, kOldBase + kOldRows)), 0);
        ASSERT_EQ(vdb_tx_commit(db), 0);
        ASSERT_EQ(vdb_tx_begin(db), 0);
        ASSERT_EQ(vdb_table_drop(db, "old"), 0);
        finish(db);
        ASSERT_EQ(vdb_engine.databases, nullptr);
    };
    Values kept = range(-kKeptRows, 0);
    Values all = kept;
    for (int32_t v : range(0, kBulkRows)) all.push_back(v);

    // The dry run: the points the transaction passes, and its result.
    make();
    g_passed.clear();
    vdb_fault_hook = count_hook;
    ASSERT_EQ(bulk_child(dir()), 0);
    vdb_fault_hook = nullptr;
    unsetenv("VDB_WORK_MEMORY");
    auto passed = [](const char* point) {
        return static_cast<int>(std::count(g_passed.begin(), g_passed.end(), std::string(point)));
    };
    const int published = passed("page.published");
    const int flushes = passed("journal.flush");
    const int moved = passed("spill.moved");
    // Pages reach the file many times over, not only at the commit; or they
    // move to the spill file many times over.
    ASSERT_GT(published, 300);
    if (spill_file) {
        ASSERT_GT(moved, 5);
        EXPECT_FALSE(std::filesystem::exists(path("jsdb")));
    } else {
        ASSERT_GT(flushes, 5);
    }
    VdbDatabase* check = reopen();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(column_values(check, "t", "a"), all);
    finish(check);

    const std::vector<KillCase> with_spill_file = {
        {"the first pages moved to the spill file", "spill.moved", 1, false},
        {"pages moved to the spill file a third time", "spill.moved", 3, false},
        {"a page written back into memory", "page.written", 200, false},
        {"the commit's first pages written", "page.published", 1, false},
        {"most of the commit's pages written", "page.published", published * 9 / 10, false},
        {"the commit's pages on disk, its marker not", "commit.synced", 1, false},
        {"just after the commit marker", "commit.marked", 1, true},
    };
    const std::vector<KillCase> without = {
        {"the spill's first pages written", "page.published", 1, false},
        {"the spill's first two runs of pages written", "page.published", 2, false},
        {"pages of a later write-out written", "page.published", published / 3, false},
        {"most pages written", "page.published", published * 9 / 10, false},
        {"the records before a write-out written", "journal.flush", flushes / 2, false},
        {"a page written back into memory", "page.written", 200, false},
        {"the commit's pages on disk, its marker not", "commit.synced", 1, false},
        {"just after the commit marker", "commit.marked", 1, true},
    };
    for (const KillCase& c : spill_file ? with_spill_file : without) {
        SCOPED_TRACE(c.what);
        make();
        ASSERT_NO_FATAL_FAILURE(run_killed(c, [](const std::string& dir) {
            vdb_fault_hook = kill_hook;
            return bulk_child(dir);
        }));
        if (spill_file && std::string(c.point) == "spill.moved") {
            EXPECT_TRUE(std::filesystem::exists(path("jsdb")));
        }
        VdbDatabase* db = reopen();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(column_values(db, "t", "a"), c.committed ? all : kept);
        EXPECT_EQ(vdb_error, 0);
        EXPECT_FALSE(std::filesystem::exists(path("jsdb")));
        finish(db);
        expect_sound_catalog();
        // Work goes on, on the free list as the undo left it.
        db = reopen();
        ASSERT_EQ(insert_values(db, "t", "a", range(kBulkRows, kBulkRows + 500)), 0);
        finish(db);
        db = reopen();
        Values after = column_values(db, "t", "a");
        ASSERT_EQ(after.size(), (c.committed ? all : kept).size() + 500);
        EXPECT_EQ(after.back(), kBulkRows + 499);
        finish(db);
        expect_sound_catalog();
        if (HasFailure()) return;
    }
}

TEST_F(CrashTest, AKilledTransactionPastTheWorkMemoryLeavesNoStaleRowsAndASoundFile) {
    killed_past_the_work_memory(true);
}

TEST_F(CrashTest, AKilledTransactionSpilledIntoTheFileLeavesNoStaleRowsAndASoundFile) {
    killed_past_the_work_memory(false);
}

// ---- Changes scattered over a table's pages, past the work memory -----------

constexpr int kScatterPages = 400;  // nine rows a page

// 1 for the pages of t (by their place in its chain) whose rows the scattered
// update changes: runs of one to three pages apart by one to three unchanged
// ones, and a longer stretch of unchanged pages in the middle.
bool scattered(int page) {
    if (page >= 200 && page < 215) return false;
    const int k = page % 11;
    return k == 0 || k == 1 || k == 2 || k == 4 || k == 8;
}

Values scattered_state() {
    Values out;
    for (int32_t v : range(0, 9 * kScatterPages)) out.push_back(scattered(v / 9) ? v + kUpdateOffset : v);
    return out;
}

// The killed work: one transaction updates the rows of the scattered pages,
// past a work memory of 64 pages (its pages go to the spill file, or into
// the database file when g_refuse_spill is set), and commits. 0 when it ran
// to the end.
int scatter_child(const std::string& dir) {
    setenv("VDB_WORK_MEMORY", "65536", 1);
    VdbDatabase* db = vdb_db_open("db", dir.c_str());
    if (db == nullptr || vdb_tx_begin(db) != 0 || vdb_stmt_begin(db) != 0) return 40;
    if (g_refuse_spill) vdbtest::refuse_spill_file(db->path);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    if (s == nullptr) return 41;
    while (vdb_scan_fetch(s, list, 1) == 0) {
        if (!scattered(a / 9)) continue;
        a += kUpdateOffset;
        if (vdb_scan_update(s, list, 1) != 0) return 42;
    }
    vdb_scan_close(s);
    if (vdb_stmt_commit(db) != 0 || vdb_tx_commit(db) != 0) return 43;
    return vdb_db_close(db) == 0 ? 0 : 44;
}

// The commit of such a transaction writes the changed pages together with
// the unchanged ones between them, as the file holds them. Run to its end,
// every row reads as the update left it; killed in the middle of writing
// the pages, the next open finds the committed rows (or, killed after the
// commit marker, the updated ones), with or without a spill file.
TEST_F(CrashTest, AKilledCommitOfScatteredChangesLeavesTheRowsBetweenThemIntact) {
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 93)};
    const Values committed = range(0, 9 * kScatterPages);
    auto make = [&] {
        for (const char* name : {"db", "j0db", "j1db"}) std::remove(path(name).c_str());
        std::filesystem::remove_all(path("jsdb"));
        VdbDatabase* db = fresh();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
        ASSERT_EQ(insert_values(db, "t", "a", committed), 0);
        finish(db);
    };
    for (bool spill_file : {true, false}) {
        SCOPED_TRACE(spill_file ? "with a spill file" : "spilled into the file");
        g_refuse_spill = !spill_file;
        make();
        g_passed.clear();
        vdb_fault_hook = count_hook;
        ASSERT_EQ(scatter_child(dir()), 0);
        vdb_fault_hook = nullptr;
        unsetenv("VDB_WORK_MEMORY");
        const auto passed = [](const char* point) {
            return static_cast<int>(std::count(g_passed.begin(), g_passed.end(), std::string(point)));
        };
        const int published = passed("page.published");
        ASSERT_GT(published, 100);
        if (spill_file) {
            EXPECT_GE(passed("spill.moved"), 2);
        }
        VdbDatabase* check = reopen();
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(column_values(check, "t", "a"), scattered_state());
        finish(check);

        const KillCase cases[] = {
            {"the first pages written", "page.published", 1, false},
            {"half the pages written", "page.published", published / 2, false},
            {"most pages written", "page.published", published * 9 / 10, false},
            {"the pages on disk, the commit marker not", "commit.synced", 1, false},
            {"just after the commit marker", "commit.marked", 1, true},
        };
        for (const KillCase& c : cases) {
            SCOPED_TRACE(c.what);
            make();
            ASSERT_NO_FATAL_FAILURE(run_killed(c, [](const std::string& dir) {
                vdb_fault_hook = kill_hook;
                return scatter_child(dir);
            }));
            VdbDatabase* db = reopen();
            ASSERT_NE(db, nullptr);
            EXPECT_EQ(column_values(db, "t", "a"), c.committed ? scattered_state() : committed);
            EXPECT_EQ(vdb_error, 0);
            finish(db);
            expect_sound_catalog();
            if (HasFailure()) return;
        }
    }
    g_refuse_spill = false;
}


// ---- A commit cut off by a power loss at any step --------------------------

// The files as a power loss at one step of a transaction could leave them:
// each file either with every write made so far or as its last sync left it.
struct DiskState {
    Bytes journal;
    Bytes file;
};
struct StepRecorder {
    VdbDatabase* db = nullptr;
    std::string db_path, journal_path;
    Bytes synced_journal, synced_file;
    std::vector<DiskState> states;
    std::set<std::pair<size_t, size_t>> seen;  // hashes of the states taken

    void take() {
        const Bytes journal = ost_test::read_file(journal_path);
        const Bytes file = ost_test::read_file(db_path);
        auto hash = [](const Bytes& b) {
            return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        };
        for (const Bytes* j : {&journal, static_cast<const Bytes*>(&synced_journal)}) {
            for (const Bytes* f : {&file, static_cast<const Bytes*>(&synced_file)}) {
                if (seen.insert({hash(*j), hash(*f)}).second) states.push_back(DiskState{*j, *f});
            }
        }
    }
};
StepRecorder g_steps;

int record_step(OsIoOperation op, FILE* stream, size_t) {
    StepRecorder& r = g_steps;
    if (r.db == nullptr || (stream != r.db->stream && stream != r.db->journal)) return 0;
    r.take();
    // The hook runs before the operation: a sync puts the bytes there now on
    // the disk.
    if (op == OsIoOperation::sync) {
        (stream == r.db->journal ? r.synced_journal : r.synced_file) =
            ost_test::read_file(stream == r.db->journal ? r.journal_path : r.db_path);
    }
    return 0;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// One transaction changes the rows of two pages of a table far apart (their
// writes go into the file in two runs), updating most and deleting every
// fifth, and inserts new rows; then it commits: a small one whose pages all
// go into the file at once from memory (its check record ends the journal),
// and one with more pages than a check record names (a commit record ends
// it). At every write, flush, sync and cut of either file, the files are
// taken as a power loss could leave them there (each with all its writes so
// far, or as its last sync left it): the next open finds the committed rows
// or the transaction's, never a mixture, and after the commit returned
// always the transaction's.
bool changed_row(int32_t v) { return (v / 9) % 8 == 0; }

TEST_F(CrashTest, APowerLossAtAnyStepOfACommitLeavesTheOldOrTheNewRows) {
    struct SizeCase {
        const char* what;
        int new_rows;
    };
    const SizeCase cases[] = {
        {"a small commit, checked", 30},
        {"a commit of more pages than a check names", 9 * 100},
    };
    constexpr int kTablePages = 16;
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 93)};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"db", "j0db", "j1db"}) std::remove(path(name).c_str());
        VdbDatabase* db = fresh();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
        const Values before = range(0, 9 * kTablePages);
        ASSERT_EQ(insert_values(db, "t", "a", before), 0);
        finish(db);
        Values after;
        for (int32_t v : before) {
            if (!changed_row(v)) after.push_back(v);
            else if (v % 5 != 0) after.push_back(v + kUpdateOffset);
        }
        for (int32_t v : range(0, c.new_rows)) after.push_back(2 * kUpdateOffset + v);

        db = reopen();
        ASSERT_NE(db, nullptr);
        g_steps = StepRecorder{db, path("db"), path("j1db"), ost_test::read_file(path("j1db")),
                               ost_test::read_file(path("db")), {}, {}};
        os_io_fault_hook = record_step;
        ASSERT_EQ(vdb_stmt_begin(db), 0);
        int32_t a = 0;
        VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
        VdbScan* s = vdb_scan_open(db, "t", list, 1);
        ASSERT_NE(s, nullptr);
        while (vdb_scan_fetch(s, list, 1) == 0) {
            if (!changed_row(a)) continue;
            if (a % 5 == 0) {
                ASSERT_EQ(vdb_scan_delete(s), 0);
            } else {
                a += kUpdateOffset;
                ASSERT_EQ(vdb_scan_update(s, list, 1), 0);
            }
        }
        for (int32_t v : range(0, c.new_rows)) {
            a = 2 * kUpdateOffset + v;
            ASSERT_EQ(vdb_scan_insert(s, list, 1), 0);
        }
        vdb_scan_close(s);
        ASSERT_EQ(vdb_stmt_commit(db), 0);
        const size_t before_commit = g_steps.states.size();
        ASSERT_EQ(vdb_tx_commit(db), 0);
        os_io_fault_hook = nullptr;
        // The states from here on are those after the commit returned.
        const size_t made = g_steps.states.size();
        g_steps.seen.clear();
        g_steps.take();
        g_steps.db = nullptr;
        ASSERT_EQ(vdb_db_close(db), 0);
        ASSERT_GT(made, before_commit);

        const std::string crash = path("crash");
        std::filesystem::create_directories(crash);
        int olds = 0, news = 0;
        for (size_t i = 0; i < g_steps.states.size(); ++i) {
            SCOPED_TRACE("state " + std::to_string(i) + " of " + std::to_string(g_steps.states.size()));
            const DiskState& state = g_steps.states[i];
            ASSERT_NO_FATAL_FAILURE(write_bytes(crash + "/db", state.file));
            ASSERT_NO_FATAL_FAILURE(write_bytes(crash + "/j1db", state.journal));
            std::remove((crash + "/j0db").c_str());
            VdbDatabase* opened = vdb_db_open("db", (crash + "/").c_str());
            ASSERT_NE(opened, nullptr) << vdb_error;
            ASSERT_EQ(vdb_tx_begin(opened), 0);
            const Values rows = column_values(opened, "t", "a");
            EXPECT_EQ(vdb_error, 0);
            EXPECT_TRUE(rows == before || rows == after) << rows.size() << " rows";
            if (i >= made) {
                EXPECT_EQ(rows, after);
            }
            ++(rows == after ? news : olds);
            ASSERT_EQ(vdb_db_close(opened), 0);
            if (HasFailure()) return;
        }
        // Both ends were met: the steps ran from before the transaction to after its commit.
        EXPECT_GT(olds, 0);
        EXPECT_GT(news, 0);
    }
}


// A dropped table's pages, rows and all, wait on the free list; then one
// transaction adds rows to two tables in turn, so that the pages it takes
// from the list alternate between them and the new chains link the list's
// pages in another order than the list did. At every write, flush, sync and
// cut of either file a power loss is taken: the reopened file has each
// table's old rows or its new ones, its chains and free list are disjoint,
// and rows added after it (which take pages from whatever free list the file
// was left with) leave the two tables' rows as they were.
TEST_F(CrashTest, APowerLossWhileACommitReusesFreePagesLeavesTheFreeListApartFromTheTables) {
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 93)};
    for (const char* name : {"db", "j0db", "j1db"}) std::remove(path(name).c_str());
    VdbDatabase* db = fresh();
    ASSERT_NE(db, nullptr);
    for (const char* name : {"t", "u", "gone"}) ASSERT_EQ(vdb_create_table(db, name, cols, 2, nullptr), 0);
    const Values old_t = range(0, 12);
    const Values old_u = range(100, 112);
    ASSERT_EQ(insert_values(db, "t", "a", old_t), 0);
    ASSERT_EQ(insert_values(db, "u", "a", old_u), 0);
    ASSERT_EQ(insert_values(db, "gone", "a", range(500, 500 + 9 * 12)), 0);
    finish(db);
    db = reopen();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(vdb_table_drop(db, "gone"), 0);
    finish(db);

    db = reopen();
    ASSERT_NE(db, nullptr);
    g_steps = StepRecorder{db, path("db"), path("j1db"), ost_test::read_file(path("j1db")),
                           ost_test::read_file(path("db")), {}, {}};
    os_io_fault_hook = record_step;
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* st = vdb_scan_open(db, "t", list, 1);
    VdbScan* su = vdb_scan_open(db, "u", list, 1);
    ASSERT_NE(st, nullptr);
    ASSERT_NE(su, nullptr);
    Values new_t = old_t, new_u = old_u;
    // A page of rows at a time to each table (nine rows fill a page).
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < 9; ++k) {
            a = 1000 + round * 9 + k;
            new_t.push_back(a);
            ASSERT_EQ(vdb_scan_insert(st, list, 1), 0);
            a = 2000 + round * 9 + k;
            new_u.push_back(a);
            ASSERT_EQ(vdb_scan_insert(su, list, 1), 0);
        }
    }
    vdb_scan_close(st);
    vdb_scan_close(su);
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    os_io_fault_hook = nullptr;
    const size_t made = g_steps.states.size();
    g_steps.seen.clear();
    g_steps.take();
    g_steps.db = nullptr;
    ASSERT_EQ(vdb_db_close(db), 0);
    ASSERT_GT(made, 1u);

    const std::string crash = path("crash");
    std::filesystem::create_directories(crash);
    for (size_t i = 0; i < g_steps.states.size(); ++i) {
        SCOPED_TRACE("state " + std::to_string(i) + " of " + std::to_string(g_steps.states.size()));
        const DiskState& state = g_steps.states[i];
        ASSERT_NO_FATAL_FAILURE(write_bytes(crash + "/db", state.file));
        ASSERT_NO_FATAL_FAILURE(write_bytes(crash + "/j1db", state.journal));
        std::remove((crash + "/j0db").c_str());
        VdbDatabase* opened = vdb_db_open("db", (crash + "/").c_str());
        ASSERT_NE(opened, nullptr) << vdb_error;
        ASSERT_EQ(vdb_tx_begin(opened), 0);
        const Values t = column_values(opened, "t", "a");
        const Values u = column_values(opened, "u", "a");
        EXPECT_EQ(vdb_error, 0);
        EXPECT_TRUE(t == old_t || t == new_t) << t.size() << " rows in t";
        EXPECT_TRUE(u == old_u || u == new_u) << u.size() << " rows in u";
        EXPECT_EQ(t == new_t, u == new_u);
        ASSERT_EQ(vdb_db_close(opened), 0);
        ASSERT_NO_FATAL_FAILURE(expect_sound_catalog(crash + "/"));
        // Rows added now take the free list's pages: none of them may be a
        // page of t or u.
        opened = vdb_db_open("db", (crash + "/").c_str());
        ASSERT_NE(opened, nullptr) << vdb_error;
        ASSERT_EQ(vdb_tx_begin(opened), 0);
        ASSERT_EQ(vdb_create_table(opened, "later", cols, 2, nullptr), 0);
        ASSERT_EQ(insert_values(opened, "later", "a", range(3000, 3000 + 9 * 12)), 0);
        finish(opened);
        opened = vdb_db_open("db", (crash + "/").c_str());
        ASSERT_NE(opened, nullptr) << vdb_error;
        ASSERT_EQ(vdb_tx_begin(opened), 0);
        EXPECT_EQ(column_values(opened, "t", "a"), t);
        EXPECT_EQ(column_values(opened, "u", "a"), u);
        EXPECT_EQ(column_values(opened, "later", "a"), range(3000, 3000 + 9 * 12));
        finish(opened);
        ASSERT_NO_FATAL_FAILURE(expect_sound_catalog(crash + "/"));
        if (HasFailure()) return;
    }
}

// A transaction updates every row of four pages, deletes every row of four
// others and inserts pages of new rows, one statement each, so that the
// journal holds whole pages of each kind of row record. The changed pages lie
// apart (their writes go into the file in runs of their own), and the commit
// is a small checked one or one of more pages than a check names. At every write, flush, sync and
// cut of either file a power loss is taken: the next open finds the
// committed rows or the transaction's, and after the commit returned the
// transaction's.
TEST_F(CrashTest, APowerLossAcrossRecordsOfWholePagesOfRowsLeavesTheOldOrTheNewRows) {
    struct SizeCase {
        const char* what;
        int new_rows;
    };
    const SizeCase cases[] = {
        {"a small commit, checked", 9 * 5},
        {"a commit of more pages than a check names", 9 * 100},
    };
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 93)};
    auto page_of_row = [](int32_t v) { return v / 9; };
    auto updated = [&](int32_t v) { return page_of_row(v) % 24 < 2; };
    auto deleted = [&](int32_t v) { return page_of_row(v) % 24 == 12 || page_of_row(v) % 24 == 13; };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"db", "j0db", "j1db"}) std::remove(path(name).c_str());
        VdbDatabase* db = fresh();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
        const Values before = range(0, 9 * 48);
        ASSERT_EQ(insert_values(db, "t", "a", before), 0);
        finish(db);
        Values after;
        for (int32_t v : before) {
            if (updated(v)) after.push_back(v + kUpdateOffset);
            else if (!deleted(v)) after.push_back(v);
        }
        for (int32_t v : range(0, c.new_rows)) after.push_back(2 * kUpdateOffset + v);

        db = reopen();
        ASSERT_NE(db, nullptr);
        g_steps = StepRecorder{db, path("db"), path("j1db"), ost_test::read_file(path("j1db")),
                               ost_test::read_file(path("db")), {}, {}};
        os_io_fault_hook = record_step;
        int32_t a = 0;
        VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
        for (int statement = 0; statement < 3; ++statement) {
            ASSERT_EQ(vdb_stmt_begin(db), 0);
            VdbScan* s = vdb_scan_open(db, "t", list, 1);
            ASSERT_NE(s, nullptr);
            if (statement < 2) {
                while (vdb_scan_fetch(s, list, 1) == 0) {
                    if (statement == 0 && updated(a)) {
                        a += kUpdateOffset;
                        ASSERT_EQ(vdb_scan_update(s, list, 1), 0);
                    } else if (statement == 1 && deleted(a)) {
                        ASSERT_EQ(vdb_scan_delete(s), 0);
                    }
                }
            } else {
                for (int32_t v : range(0, c.new_rows)) {
                    a = 2 * kUpdateOffset + v;
                    ASSERT_EQ(vdb_scan_insert(s, list, 1), 0);
                }
            }
            vdb_scan_close(s);
            ASSERT_EQ(vdb_stmt_commit(db), 0);
        }
        ASSERT_EQ(vdb_tx_commit(db), 0);
        os_io_fault_hook = nullptr;
        const size_t made = g_steps.states.size();
        g_steps.seen.clear();
        g_steps.take();
        g_steps.db = nullptr;
        ASSERT_EQ(vdb_db_close(db), 0);
        ASSERT_GT(made, 1u);

        const std::string crash = path("crash");
        std::filesystem::create_directories(crash);
        int olds = 0, news = 0;
        for (size_t i = 0; i < g_steps.states.size(); ++i) {
            SCOPED_TRACE("state " + std::to_string(i) + " of " + std::to_string(g_steps.states.size()));
            const DiskState& state = g_steps.states[i];
            ASSERT_NO_FATAL_FAILURE(write_bytes(crash + "/db", state.file));
            ASSERT_NO_FATAL_FAILURE(write_bytes(crash + "/j1db", state.journal));
            std::remove((crash + "/j0db").c_str());
            VdbDatabase* opened = vdb_db_open("db", (crash + "/").c_str());
            ASSERT_NE(opened, nullptr) << vdb_error;
            ASSERT_EQ(vdb_tx_begin(opened), 0);
            const Values rows = column_values(opened, "t", "a");
            EXPECT_EQ(vdb_error, 0);
            EXPECT_TRUE(rows == before || rows == after) << rows.size() << " rows";
            if (i >= made) {
                EXPECT_EQ(rows, after);
            }
            ++(rows == after ? news : olds);
            ASSERT_EQ(vdb_db_close(opened), 0);
            ASSERT_NO_FATAL_FAILURE(expect_sound_catalog(crash + "/"));
            if (HasFailure()) return;
        }
        EXPECT_GT(olds, 0);
        EXPECT_GT(news, 0);
    }
}

}  // namespace
