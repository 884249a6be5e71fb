// The journal: its name and bytes, rotation, statement and transaction undo,
// and the undo at open of a transaction left unfinished.
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "foundation/osfile.h"
#include "sm_alloc.h"
#include "test_store_support.h"

namespace {

using vdbtest::bind;
using vdbtest::column;
using vdbtest::column_values;
using vdbtest::insert_values;
using vdbtest::range;
using Bytes = std::vector<uint8_t>;
using Values = std::vector<int32_t>;

class JournalTest : public vdbtest::StoreTest {
protected:
    // A database with a committed table t(a integer, pad char(pad)).
    VdbDatabase* with_table(int pad = 0) {
        VdbDatabase* db = fresh();
        if (db == nullptr) return nullptr;
        VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, pad)};
        EXPECT_EQ(vdb_create_table(db, "t", cols, pad > 0 ? 2 : 1, nullptr), 0) << vdb_error;
        EXPECT_EQ(vdb_tx_commit(db), 0);
        EXPECT_EQ(vdb_tx_begin(db), 0);
        return db;
    }
    Bytes journal(const char* name = "j1db") { return ost_test::read_file(path(name)); }
    // A table t of 100-byte rows with rows 0..committed-1 committed, and a
    // statement open that has inserted rows committed..total-1.
    VdbDatabase* inserting(int committed, int total) {
        VdbDatabase* db = with_table(100);
        EXPECT_EQ(insert_values(db, "t", "a", range(0, committed)), 0);
        EXPECT_EQ(vdb_tx_commit(db), 0);
        EXPECT_EQ(vdb_tx_begin(db), 0);
        EXPECT_EQ(vdb_stmt_begin(db), 0);
        EXPECT_EQ(insert_values(db, "t", "a", range(committed, total)), 0);
        return db;
    }
    // Closes the database and opens it again: the column a of t reads want.
    void expect_after_reopen(VdbDatabase* db, const Values& want) {
        ASSERT_EQ(vdb_db_close(db), 0);
        db = vdb_db_open("db", dir().c_str());
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(column_values(db, "t", "a"), want);
        ASSERT_EQ(vdb_db_close(db), 0);
    }
};

TEST(JournalName, GoesInFrontOfTheBaseName) {
    struct Case { const char* path; char digit; const char* name; };
    const Case cases[] = {
        {"/data/stock", '1', "/data/j1stock"},   {"/data/stock", '0', "/data/j0stock"},
        {"stock", '1', "j1stock"},               {"C:\\data\\stock", '1', "C:\\data\\j1stock"},
        {"/stock", '1', "/j1stock"},             {"a\\b/c", '1', "a\\b/j1c"},
        {"a/b\\c", '1', "a/b\\j1c"},             {"dir/", '1', "dir/j1"},
    };
    for (const Case& c : cases) {
        char* name = vdb_journal_name(c.path, c.digit);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name) << c.path;
        sm_ffree(name);
    }
}

// One session inserting one row into a table that has no page yet, every byte
// of the journal it writes; its commit cuts the journal back to the header and
// the 'B' at offset 8 that the next transaction takes up.
TEST_F(JournalTest, RecordsAndBackPointersOfASmallSession) {
    VdbDatabase* db = with_table();
    finish(db);
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(vdb_tx_begin(db), 0);
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {5}), 0) << vdb_error;
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(vdb_journal_flush(db), 0);
    const Bytes written = journal();
    ASSERT_EQ(vdb_tx_commit(db), 0);
    EXPECT_EQ(journal(), (Bytes{'V', 'D', 'B', 'J', 0x00, 0x01, 0x00, 0x01, 'B', 0, 0, 0, 8}));
    ASSERT_EQ(vdb_db_close(db), 0);
    const Bytes expected = {
        'V', 'D', 'B', 'J', 0x00, 0x01, 0x00, 0x01,
        'B', 0x00, 0x00, 0x00, 0x08,                                // 8: transaction begin
        'b', 0x00, 0x00, 0x00, 0x0d,                                // 13: statement begin
        'A', 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x12,        // 18: page 3072 allocated
        'I', 0x00, 0x00, 0x0c, 0x06, 0x00, 0x07,                    // 27: the row at 3078
        0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1b,
        'M', 0x00, 0x00, 0x0c, 0x04, 0x00, 0x02, 0x00, 0x01,        // 45: row count 1
        0x00, 0x00, 0x00, 0x2d,
        'M', 0x00, 0x00, 0x01, 0x66, 0x00, 0x04, 0x00, 0x00, 0x0c, 0x00,  // 58: seek word of t
        0x00, 0x00, 0x00, 0x3a,
        'c', 0x00, 0x00, 0x00, 0x49,                                // 73: statement commit
    };
    EXPECT_EQ(written, expected);
    Bytes file = ost_test::read_file(path("db"));
    ASSERT_EQ(file.size(), 4096u);
    EXPECT_EQ(vdb_get_i32(&file[358]), 3072);
    EXPECT_EQ(Bytes(file.begin() + 3072, file.begin() + 3085),
              (Bytes{0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00}));
}

// The rows' records of a session on a committed row 5 at 3078, every byte: an
// update to 6 ('U': old and new bytes), an insert of 7 that the statement
// rolls back ('I' and the page's row count 'M', then 'r'), and a delete of the
// row ('D': its old bytes).
TEST_F(JournalTest, RecordsOfAnUpdateARolledBackInsertAndADelete) {
    VdbDatabase* db = with_table();
    ASSERT_EQ(insert_values(db, "t", "a", {5}), 0);
    finish(db);
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(vdb_tx_begin(db), 0);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    auto change_the_row = [&](bool remove) {
        ASSERT_EQ(vdb_stmt_begin(db), 0);
        VdbScan* s = vdb_scan_open(db, "t", list, 1);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(vdb_scan_fetch(s, list, 1), 0);
        a = 6;
        ASSERT_EQ(remove ? vdb_scan_delete(s) : vdb_scan_update(s, list, 1), 0);
        ASSERT_EQ(vdb_scan_close(s), 0);
        ASSERT_EQ(vdb_stmt_commit(db), 0);
    };
    ASSERT_NO_FATAL_FAILURE(change_the_row(false));
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {7}), 0);
    ASSERT_EQ(vdb_stmt_rollback(db), 0);
    ASSERT_NO_FATAL_FAILURE(change_the_row(true));
    ASSERT_EQ(vdb_journal_flush(db), 0);
    const Bytes expected = {
        'V', 'D', 'B', 'J', 0x00, 0x01, 0x00, 0x01,
        'B', 0x00, 0x00, 0x00, 0x08,                                // 8: transaction begin
        'b', 0x00, 0x00, 0x00, 0x0d,                                // 13: statement begin
        'U', 0x00, 0x00, 0x0c, 0x06, 0x00, 0x07,                    // 18: the row at 3078,
        0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,                   //     old
        0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,                   //     and new
        0x00, 0x00, 0x00, 0x12,
        'c', 0x00, 0x00, 0x00, 0x2b,                                // 43: statement commit
        'b', 0x00, 0x00, 0x00, 0x30,                                // 48: statement begin
        'I', 0x00, 0x00, 0x0c, 0x0d, 0x00, 0x07,                    // 53: the row at 3085
        0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x35,
        'M', 0x00, 0x00, 0x0c, 0x04, 0x00, 0x02, 0x00, 0x02,        // 71: row count 2
        0x00, 0x00, 0x00, 0x47,
        'r', 0x00, 0x00, 0x00, 0x54,                                // 84: statement rolled back
        'b', 0x00, 0x00, 0x00, 0x59,                                // 89: statement begin
        'D', 0x00, 0x00, 0x0c, 0x06, 0x00, 0x07,                    // 94: the row at 3078, old
        0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5e,
        'c', 0x00, 0x00, 0x00, 0x70,                                // 112: statement commit
    };
    EXPECT_EQ(journal(), expected);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    EXPECT_TRUE(column_values(db, "t", "a").empty());
    ASSERT_EQ(vdb_db_close(db), 0);
}

// A transaction that changes nothing writes nothing: its first change takes
// the writer lock and the 'B' the journal rests with.
TEST_F(JournalTest, EachOpenKeepsThePreviousJournal) {
    VdbDatabase* db = fresh();
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(vdb_journal_flush(db), 0);
    EXPECT_EQ(journal(), (Bytes{'V', 'D', 'B', 'J', 0, 1, 0, 1, 'B', 0, 0, 0, 8, 'b', 0, 0, 0, 13, 'c', 0, 0, 0, 18}));
    // Closed with the transaction open: the journal keeps it, unfinished.
    ASSERT_EQ(vdb_db_close(db), 0);
    Bytes first = journal();
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(vdb_db_close(db), 0);
    // The next open alone marks it rolled back and keeps it as "j0".
    Bytes rolled_back = first;
    rolled_back.insert(rolled_back.end(), {'R', 0, 0, 0, 23});
    EXPECT_EQ(journal("j0db"), rolled_back);
    EXPECT_EQ(journal(), (Bytes{'V', 'D', 'B', 'J', 0, 1, 0, 1, 'B', 0, 0, 0, 8}));
}

// The writes of a transaction to its two files: the journal's records are
// written together (the first statement begin, the page write-backs and the commit
// take them), and a database write never comes while records are held. (A
// commit writes adjacent pages with one call: the pages are counted.)
struct WriteLog {
    VdbDatabase* db = nullptr;
    int journal_writes = 0;
    int database_pages = 0;
    int database_writes_while_held = 0;
};
WriteLog g_writes;

int log_write(OsIoOperation op, FILE* stream, size_t n) {
    if (op != OsIoOperation::write || g_writes.db == nullptr) return 0;
    if (stream == g_writes.db->journal) ++g_writes.journal_writes;
    if (stream == g_writes.db->stream) {
        g_writes.database_pages += static_cast<int>((n + VDB_PAGE_SIZE - 1) / VDB_PAGE_SIZE);
        if (g_writes.db->held_length > 0) ++g_writes.database_writes_while_held;
    }
    return 0;
}

TEST_F(JournalTest, RecordsAreWrittenTogetherAndBeforeTheDatabaseFile) {
    // Rows of 107 bytes, nine to a page: 60 rows fill seven pages.
    VdbDatabase* db = with_table(100);
    g_writes = WriteLog{db};
    os_io_fault_hook = log_write;
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    EXPECT_EQ(g_writes.journal_writes, 1);  // 'B' and 'b' together
    ASSERT_EQ(insert_values(db, "t", "a", range(0, 60)), 0) << vdb_error;
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {60}), 0) << vdb_error;
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    os_io_fault_hook = nullptr;
    // 60 rows make about 130 records; they went in a few writes, each before
    // the page writes that needed them.
    EXPECT_GT(g_writes.database_pages, 6);
    EXPECT_EQ(g_writes.database_writes_while_held, 0);
    EXPECT_LE(g_writes.journal_writes, g_writes.database_pages + 3);
    EXPECT_EQ(db->held_length, 0);
    EXPECT_EQ(column_values(db, "t", "a"), range(0, 61));
    // The journal is whole: a new open finds the transaction committed.
    expect_after_reopen(db, range(0, 61));
}

// A commit ends its transaction in the journal (a small one with its check
// record, a larger one with a commit record on the disk), then cuts the
// journal back to its rest. A journal that cannot be cut ends with the
// commit record, the commit succeeds, and the next commit cuts it back
// again; an open finds both transactions committed.
VdbDatabase* g_uncut = nullptr;
int refuse_journal_cut(OsIoOperation op, FILE* stream, size_t) {
    return op == OsIoOperation::truncate && g_uncut != nullptr && stream == g_uncut->journal ? EIO : 0;
}

TEST_F(JournalTest, ACommitCutsTheJournalBackOrEndsItWithACommitRecord) {
    VdbDatabase* db = with_table();
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {1}), 0) << vdb_error;
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    g_uncut = db;
    os_io_fault_hook = refuse_journal_cut;
    EXPECT_EQ(vdb_tx_commit(db), 0) << vdb_error;
    os_io_fault_hook = nullptr;
    g_uncut = nullptr;
    EXPECT_EQ(vdb_warning, 0);
    Bytes kept = journal();
    ASSERT_GT(kept.size(), 13u);
    const size_t last = kept.size() - 5;
    EXPECT_EQ(kept[last], 'C');
    EXPECT_EQ(vdb_get_i32(&kept[last + 1]), static_cast<int32_t>(last));
    EXPECT_EQ(kept[8], 'B');

    ASSERT_EQ(vdb_tx_begin(db), 0);
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {2}), 0) << vdb_error;
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    EXPECT_EQ(journal(), (Bytes{'V', 'D', 'B', 'J', 0x00, 0x01, 0x00, 0x01, 'B', 0, 0, 0, 8}));
    expect_after_reopen(db, {1, 2});
}

// A statement rolled back while some of its records are still held: the held
// ones undo the rows in the page buffer, the written ones those in the file.
TEST_F(JournalTest, RollbackUndoesHeldAndWrittenRecords) {
    VdbDatabase* db = inserting(5, 40);
    EXPECT_GT(db->held_length, 0);
    EXPECT_LT(ost_test::read_file(path("j1db")).size(), static_cast<size_t>(db->journal_end));
    vdb_error = VDB_E_NULL_NOT_NULL;
    ASSERT_EQ(vdb_stmt_rollback(db), 0);
    EXPECT_EQ(column_values(db, "t", "a"), range(0, 5));
    ASSERT_EQ(vdb_tx_commit(db), 0);
    expect_after_reopen(db, range(0, 5));
}

// The same past the work memory of 64 pages, without a spill file: the
// transaction has spilled into the database file and collects its pages in
// memory, written out every 64 pages. A statement that fails undoes its rows
// whether their records are still held or written and whether their pages
// are in memory or in the file, and the transaction goes on to commit the
// rows before it.
TEST_F(JournalTest, AStatementRolledBackInATransactionPastTheWorkMemoryLeavesNoneOfItsRows) {
    setenv("VDB_WORK_MEMORY", "65536", 1);
    VdbDatabase* db = with_table(100);
    ASSERT_NE(db, nullptr);
    vdbtest::refuse_spill_file(db->path);
    // 200 pages of nine rows: spilled, and written out since.
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", range(0, 1800)), 0);
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(db->spilled, 1);
    // 100 pages more, then the statement fails.
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", range(1800, 2700)), 0);
    EXPECT_GT(db->held_length, 0);
    vdb_error = VDB_E_NULL_NOT_NULL;
    ASSERT_EQ(vdb_stmt_rollback(db), 0);
    EXPECT_EQ(column_values(db, "t", "a"), range(0, 1800));
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {-1}), 0);
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    unsetenv("VDB_WORK_MEMORY");
    Values want = range(0, 1800);
    want.push_back(-1);
    EXPECT_EQ(column_values(db, "t", "a"), want);
    expect_after_reopen(db, want);
}

// Past the work memory of 64 pages with its spill file: the pages move there
// and the database file keeps the last commit (its length too) until the
// commit. A statement that fails undoes its rows whether their pages are in
// memory or in the spill file; the spill file goes at the commit.
TEST_F(JournalTest, AStatementRolledBackInATransactionPastTheWorkMemoryLeavesNoneOfItsRowsWithASpillFile) {
    setenv("VDB_WORK_MEMORY", "65536", 1);
    VdbDatabase* db = with_table(100);
    ASSERT_NE(db, nullptr);
    const auto committed_length = std::filesystem::file_size(path("db"));
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", range(0, 1800)), 0);
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    EXPECT_EQ(db->spilled, 0);
    EXPECT_GE(std::filesystem::file_size(path("jsdb")), 64u * VDB_PAGE_SIZE);
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", range(1800, 2700)), 0);
    vdb_error = VDB_E_NULL_NOT_NULL;
    ASSERT_EQ(vdb_stmt_rollback(db), 0);
    EXPECT_EQ(column_values(db, "t", "a"), range(0, 1800));
    EXPECT_EQ(std::filesystem::file_size(path("db")), committed_length);
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {-1}), 0);
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    unsetenv("VDB_WORK_MEMORY");
    EXPECT_FALSE(std::filesystem::exists(path("jsdb")));
    Values want = range(0, 1800);
    want.push_back(-1);
    EXPECT_EQ(column_values(db, "t", "a"), want);
    expect_after_reopen(db, want);
}

TEST_F(JournalTest, AFailedStatementLeavesItsRowsAsDeletedSlots) {
    VdbDatabase* db = with_table();
    ASSERT_EQ(insert_values(db, "t", "a", {1}), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    ASSERT_EQ(vdb_tx_begin(db), 0);
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {2, 3}), 0);
    vdb_error = VDB_E_NULL_NOT_NULL;  // the statement's own failure
    ASSERT_EQ(vdb_stmt_rollback(db), 0);
    EXPECT_EQ(vdb_error, VDB_E_NULL_NOT_NULL);
    EXPECT_EQ(column_values(db, "t", "a"), Values{1});
    int32_t page = vdb_table_open(db, "t")->first_page;
    ASSERT_EQ(vdb_db_close(db), 0);
    Bytes file = ost_test::read_file(path("db"));
    EXPECT_EQ(vdb_get_i16(&file[page + 4]), 3);
    EXPECT_EQ(file[page + 6], 0);
    EXPECT_EQ(file[page + 6 + 7], 1);
    EXPECT_EQ(file[page + 6 + 14], 1);
}

// Rows of 411 bytes: two to a page, so the updated row's page leaves the buffer
// before the rollback.
TEST_F(JournalTest, RollbackRestoresUpdatedAndDeletedRowsOutsideAnyBuffer) {
    VdbDatabase* db = with_table(400);
    ASSERT_EQ(insert_values(db, "t", "a", range(0, 6)), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    ASSERT_EQ(vdb_tx_begin(db), 0);
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    ASSERT_NE(s, nullptr);
    while (vdb_scan_fetch(s, list, 1) == 0) {
        if (a == 0) {
            a = 100;
            ASSERT_EQ(vdb_scan_update(s, list, 1), 0);
        } else if (a == 3) {
            ASSERT_EQ(vdb_scan_delete(s), 0);
        }
    }
    ASSERT_EQ(vdb_scan_close(s), 0);
    ASSERT_EQ(vdb_stmt_commit(db), 0);
    EXPECT_EQ(column_values(db, "t", "a"), (Values{100, 1, 2, 4, 5}));
    ASSERT_EQ(vdb_tx_rollback(db), 0);
    EXPECT_EQ(column_values(db, "t", "a"), range(0, 6));
    ASSERT_EQ(vdb_db_close(db), 0);
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(column_values(db, "t", "a"), range(0, 6));
}

TEST_F(JournalTest, RollbackAfterCreateTableRemovesTheTable) {
    VdbDatabase* db = fresh();
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(db, "u", cols, 1, nullptr), 0);
    ASSERT_EQ(insert_values(db, "u", "a", {7}), 0);
    long size = static_cast<long>(ost_test::read_file(path("db")).size());
    ASSERT_EQ(vdb_tx_rollback(db), 0);
    EXPECT_EQ(vdb_table_open(db, "u"), nullptr);
    EXPECT_EQ(vdb_error, VDB_E_NO_TABLE);
    // The name can be used again.
    ASSERT_EQ(vdb_create_table(db, "u", cols, 1, nullptr), 0) << vdb_error;
    EXPECT_EQ(column_values(db, "u", "a"), Values{});
    ASSERT_EQ(vdb_tx_rollback(db), 0);
    ASSERT_EQ(vdb_db_close(db), 0);
    EXPECT_EQ(static_cast<long>(ost_test::read_file(path("db")).size()), size);
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(vdb_table_open(db, "u"), nullptr);
    EXPECT_EQ(vdb_error, VDB_E_NO_TABLE);
}

TEST_F(JournalTest, RollbackAfterDropTableLeavesItDropped) {
    VdbDatabase* db = with_table();
    ASSERT_EQ(insert_values(db, "t", "a", {1, 2}), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    ASSERT_EQ(vdb_tx_begin(db), 0);
    ASSERT_EQ(vdb_table_drop(db, "t"), 0);
    ASSERT_EQ(vdb_tx_rollback(db), 0);
    EXPECT_EQ(vdb_table_open(db, "t"), nullptr);
    EXPECT_EQ(vdb_error, VDB_E_NO_TABLE);
}

// (The undo walk of a statement: a transaction whose pages never left the
// process is rolled back by dropping them, without a walk.)
TEST_F(JournalTest, ARecordOfUnknownTypeFailsTheRollbackWithCode41) {
    VdbDatabase* db = fresh();
    ASSERT_EQ(vdb_stmt_begin(db), 0);  // 'B' at 8, 'b' at 13
    FILE* j = std::fopen(path("j1db").c_str(), "ab");
    ASSERT_NE(j, nullptr);
    const uint8_t record[] = {'X', 0x00, 0x00, 0x00, 0x12};
    std::fwrite(record, 1, sizeof record, j);
    std::fclose(j);
    EXPECT_EQ(vdb_stmt_rollback(db), -1);
    EXPECT_EQ(vdb_error, VDB_E_INTERNAL);
    EXPECT_EQ(journal().size(), 23u);  // no 'r' written
}

TEST_F(JournalTest, RecordWritersRefuseBadRequests) {
    VdbDatabase* db = fresh();
    const uint8_t bytes[4] = {};
    struct Case { const char* what; int type; const uint8_t* old_bytes; const uint8_t* new_bytes; int rc; };
    const Case cases[] = {
        {"insert without new bytes", 'I', bytes, nullptr, -1},
        {"modify without new bytes", 'M', nullptr, nullptr, -1},
        {"unknown type", 'Q', bytes, bytes, -1},
        {"marker type", 'B', bytes, bytes, -1},
        {"delete with old bytes", 'D', bytes, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vdb_error = 0;
        EXPECT_EQ(vdb_journal_write(db, c.type, 3078, 4, c.old_bytes, c.new_bytes), c.rc);
        EXPECT_EQ(vdb_error, c.rc == 0 ? 0 : VDB_E_INTERNAL);
    }
    // Writers do nothing without a journal (the temporary database has none).
    EXPECT_EQ(vdb_journal_write(vdb_engine.temp_db, 'I', 3078, 4, nullptr, bytes), 0);
}

// A process that ends with its transaction open leaves the journal unfinished;
// the next open undoes that transaction and marks it rolled back.
TEST_F(JournalTest, OpeningUndoesAnUnfinishedTransaction) {
    VdbDatabase* db = inserting(30, 60);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    ASSERT_NE(s, nullptr);
    while (vdb_scan_fetch(s, list, 1) == 0) {
        if (a % 7 == 0) {
            ASSERT_EQ(vdb_scan_delete(s), 0);
        } else {
            a = -a;
            ASSERT_EQ(vdb_scan_update(s, list, 1), 0);
        }
    }
    vdb_scan_close(s);
    // Closing without a commit writes every page back: the file holds the
    // uncommitted rows now.
    ASSERT_EQ(vdb_db_close(db), 0);
    Bytes unfinished = journal();

    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr) << vdb_error;
    EXPECT_EQ(column_values(db, "t", "a"), range(0, 30));
    Bytes kept = journal("j0db");
    ASSERT_EQ(kept.size(), unfinished.size() + 5);
    EXPECT_TRUE(std::equal(unfinished.begin(), unfinished.end(), kept.begin()));
    size_t r = unfinished.size();
    EXPECT_EQ(kept[r], 'R');
    EXPECT_EQ(vdb_get_i32(&kept[r + 1]), static_cast<int32_t>(r));
    EXPECT_EQ(journal().size(), static_cast<size_t>(VDB_JOURNAL_REST));
    ASSERT_EQ(vdb_db_close(db), 0);

    // The next open finds the transaction marked and changes nothing.
    Bytes file = ost_test::read_file(path("db"));
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(vdb_db_close(db), 0);
    EXPECT_EQ(ost_test::read_file(path("db")), file);
}

// A record cut short by the end of the process ends the journal where it starts.
TEST_F(JournalTest, ACutRecordEndsTheJournal) {
    VdbDatabase* db = with_table();
    ASSERT_EQ(vdb_tx_commit(db), 0);
    ASSERT_EQ(vdb_tx_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {1, 2}), 0);
    ASSERT_EQ(vdb_db_close(db), 0);
    Bytes j = journal();
    FILE* f = std::fopen(path("j1db").c_str(), "ab");
    const uint8_t partial[] = {'I', 0x00, 0x00, 0x0c, 0x14, 0x00, 0x07, 0x00, 0x00};
    std::fwrite(partial, 1, sizeof partial, f);
    std::fclose(f);
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr) << vdb_error;
    EXPECT_EQ(column_values(db, "t", "a"), Values{});
    EXPECT_EQ(vdb_error, 0);
}

// A statement rolled back ends with its 'r', pointing at itself, after the
// records it undid; the statement's own code stays. A writable handle that has
// lost its journal refuses every marker with code 40.
TEST_F(JournalTest, AStatementRollbackEndsWithItsMarkerAndMarkersNeedAJournal) {
    VdbDatabase* db = with_table();
    ASSERT_EQ(insert_values(db, "t", "a", {1}), 0);
    ASSERT_EQ(vdb_stmt_begin(db), 0);
    ASSERT_EQ(insert_values(db, "t", "a", {2}), 0);
    ASSERT_EQ(vdb_journal_flush(db), 0);
    const size_t undone = journal().size();
    vdb_error = VDB_E_NULL_NOT_NULL;
    ASSERT_EQ(vdb_stmt_rollback(db), 0);
    EXPECT_EQ(vdb_error, VDB_E_NULL_NOT_NULL);
    ASSERT_EQ(vdb_journal_flush(db), 0);
    const Bytes j = journal();
    ASSERT_EQ(j.size(), undone + 5);
    EXPECT_EQ(j[undone], 'r');
    EXPECT_EQ(vdb_get_i32(&j[undone + 1]), static_cast<int32_t>(undone));
    EXPECT_EQ(column_values(db, "t", "a"), Values{1});

    FILE* kept = db->journal;
    db->journal = nullptr;
    int (*const markers[])(VdbDatabase*) = {vdb_stmt_begin, vdb_stmt_commit, vdb_stmt_rollback,
                                            vdb_tx_begin, vdb_tx_commit, vdb_tx_rollback};
    for (auto marker : markers) {
        vdb_error = 0;
        EXPECT_EQ(marker(db), -1);
        EXPECT_EQ(vdb_error, VDB_E_NO_JOURNAL);
    }
    db->journal = kept;
    EXPECT_EQ(journal(), j);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    expect_after_reopen(db, Values{1});
}

// A transaction past the work memory (64 pages) that changes every third
// page, then the pages between them, then the first ones again: its blocks
// move out to the spill file in runs that pass over pages moved out before
// (which must keep their bytes), come back into memory when changed again,
// and all reach the file at the commit; a statement rolled back between the
// passes undoes its rows wherever their pages are.
TEST_F(JournalTest, PagesMovedOutBetweenOthersKeepTheirChangesToTheCommit) {
    setenv("VDB_WORK_MEMORY", "65536", 1);
    VdbDatabase* db = with_table(400);  // two rows a page
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_values(db, "t", "a", range(0, 1200)), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    ASSERT_EQ(vdb_tx_begin(db), 0);
    Values want = range(0, 1200);
    // Adds delta to the rows whose page (row / 2) has the remainder rest by 3.
    auto add_to_pages = [&](int rest, int32_t delta, bool keep) {
        ASSERT_EQ(vdb_stmt_begin(db), 0);
        int32_t a = 0;
        VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
        VdbScan* s = vdb_scan_open(db, "t", list, 1);
        ASSERT_NE(s, nullptr);
        for (int row = 0; vdb_scan_fetch(s, list, 1) == 0; ++row) {
            if ((row / 2) % 3 != rest) continue;
            a += delta;
            ASSERT_EQ(vdb_scan_update(s, list, 1), 0);
            if (keep) want[static_cast<size_t>(row)] += delta;
        }
        ASSERT_EQ(vdb_scan_close(s), 0);
        if (keep) {
            ASSERT_EQ(vdb_stmt_commit(db), 0);
        } else {
            vdb_error = VDB_E_NULL_NOT_NULL;
            ASSERT_EQ(vdb_stmt_rollback(db), 0);
        }
        EXPECT_EQ(column_values(db, "t", "a"), want);
    };
    add_to_pages(0, 10000, true);
    EXPECT_TRUE(std::filesystem::exists(path("jsdb")));
    add_to_pages(1, 20000, true);
    add_to_pages(2, 40000, false);
    add_to_pages(0, 100000, true);
    EXPECT_EQ(db->spilled, 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    unsetenv("VDB_WORK_MEMORY");
    EXPECT_FALSE(std::filesystem::exists(path("jsdb")));
    EXPECT_EQ(column_values(db, "t", "a"), want);
    expect_after_reopen(db, want);
}

}  // namespace
