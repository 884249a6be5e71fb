// Database files and the catalog: the initial image, opening, closing and
// dropping databases, page capacities, the free-page list, and damaged files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "test_store_support.h"

namespace {

using vdbtest::bind;
using vdbtest::bytes_at;
using vdbtest::column;
using vdbtest::patch;
using Bytes = std::vector<uint8_t>;

class StoreFileTest : public vdbtest::StoreTest {};

TEST_F(StoreFileTest, ANewDatabaseIsThreePagesWithTheHeader) {
    ASSERT_EQ(vdb_db_create("db", dir().c_str()), 0);
    Bytes file = ost_test::read_file(path("db"));
    ASSERT_EQ(file.size(), 3072u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20),
              (Bytes{'V', 'D', 'B', ' ', 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x40}));
    EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 64), Bytes(44, 0));
}

// The catalog rows of a new database, read field by field from the file.
TEST_F(StoreFileTest, TheInitialCatalogDescribesTheFiveCatalogTables) {
    ASSERT_EQ(vdb_db_create("db", dir().c_str()), 0);
    Bytes file = ost_test::read_file(path("db"));
    ASSERT_EQ(file.size(), 3072u);
    EXPECT_EQ(vdb_get_i32(&file[64]), 0);
    EXPECT_EQ(vdb_get_i16(&file[68]), 5);
    struct Tab { const char* name; int ncols; int32_t seek; };
    const Tab tabs[] = {{"systabs", 4, 64}, {"syscols", 4, 1024}, {"syskeys", 6, 0},
                        {"syskeycols", 4, 0}, {"sysrkeycols", 4, 0}};
    for (int i = 0; i < 5; i++) {
        const uint8_t* row = &file[70 + 49 * i];
        SCOPED_TRACE(tabs[i].name);
        EXPECT_EQ(row[0], 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(row + 1), tabs[i].name);
        EXPECT_EQ(vdb_get_i16(row + 35), 0);
        EXPECT_EQ(vdb_get_i16(row + 39), tabs[i].ncols);
        EXPECT_EQ(vdb_get_i32(row + 43), tabs[i].seek);
        EXPECT_EQ(Bytes(row + 33, row + 35), Bytes(2, 0));
    }
    EXPECT_EQ(vdb_get_i32(&file[1024]), 2048);
    EXPECT_EQ(vdb_get_i16(&file[1028]), 13);
    EXPECT_EQ(vdb_get_i32(&file[2048]), 0);
    EXPECT_EQ(vdb_get_i16(&file[2052]), 9);
    const uint8_t* keytype = &file[2048 + 6];
    EXPECT_STREQ(reinterpret_cast<const char*>(keytype + 1), "syskeys");
    EXPECT_STREQ(reinterpret_cast<const char*>(keytype + 35), "keytype");
    EXPECT_EQ(vdb_get_i16(keytype + 69), 106);
    EXPECT_EQ(vdb_get_i16(keytype + 73), 1);

    // The same catalog as the table layer reads it.
    VdbDatabase* db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    struct Layout { const char* name; int row_length; std::vector<std::pair<const char*, int>> cols; };
    const Layout layouts[] = {
        {"systabs", 49, {{"tname", 106}, {"ttype", 101}, {"ncols", 101}, {"seek", 102}}},
        {"syscols", 77, {{"tname", 106}, {"cname", 106}, {"ctype", 101}, {"length", 101}}},
        {"syskeys", 84, {{"tname", 106}, {"keyno", 102}, {"resolved", 106}, {"hasreflist", 106},
                         {"rtname", 106}, {"keytype", 106}}},
        {"syskeycols", 81, {{"tname", 106}, {"keyno", 102}, {"position", 102}, {"cname", 106}}},
        {"sysrkeycols", 81, {{"tname", 106}, {"keyno", 102}, {"position", 102}, {"cname", 106}}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        VdbTableDesc* t = vdb_table_open(db, l.name);
        ASSERT_NE(t, nullptr) << vdb_error;
        EXPECT_EQ(vdb_row_length(t), l.row_length);
        ASSERT_EQ(t->ncols, static_cast<int>(l.cols.size()));
        for (int i = 0; i < t->ncols; i++) {
            EXPECT_STREQ(t->columns[i].name, l.cols[i].first);
            EXPECT_EQ(t->columns[i].type, l.cols[i].second);
        }
    }
}

TEST_F(StoreFileTest, CreatingOverAnExistingFileFailsAndLeavesItAlone) {
    std::string file = dir_.write("db", "not a database");
    EXPECT_EQ(vdb_db_create("db", dir().c_str()), -1);
    EXPECT_EQ(vdb_error, VDB_E_DATABASE_EXISTS);
    EXPECT_EQ(ost_test::read_file(file), (Bytes{'n', 'o', 't', ' ', 'a', ' ', 'd', 'a', 't', 'a', 'b', 'a', 's', 'e'}));
}

// Files that are not databases, or are cut short, are refused at open.
TEST_F(StoreFileTest, OpeningADamagedFileGivesCode18) {
    struct Case { const char* what; long offset; Bytes bytes; long truncate; };
    const Case cases[] = {
        {"bad magic", 0, {'V', 'D', 'X', ' '}, -1},
        {"page size 512", 10, {0x02, 0x00}, -1},
        {"page size -1024", 10, {0x84, 0x00}, -1},
        {"shorter than its header", 0, {}, 7},
        {"empty file", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path("db").c_str());
        ASSERT_EQ(vdb_db_create("db", dir().c_str()), 0);
        if (!c.bytes.empty()) patch(path("db"), c.offset, c.bytes);
        if (c.truncate >= 0) std::filesystem::resize_file(path("db"), static_cast<uintmax_t>(c.truncate));
        vdb_error = 0;
        EXPECT_EQ(vdb_db_open("db", dir().c_str()), nullptr);
        EXPECT_EQ(vdb_error, VDB_E_DAMAGED);
    }
    vdb_error = 0;
    EXPECT_EQ(vdb_db_open("missing", dir().c_str()), nullptr);
    EXPECT_EQ(vdb_error, VDB_E_OPEN_FILE);
}

// A database whose journal cannot be written opens read-only with warning 39.
TEST_F(StoreFileTest, WithoutAJournalTheDatabaseOpensReadOnly) {
    ASSERT_EQ(vdb_db_create("db", dir().c_str()), 0);
    ASSERT_EQ(symlink((dir_.path() + "/no/such/dir/j").c_str(), path("j1db").c_str()), 0);
    VdbDatabase* db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->readonly, 1);
    EXPECT_EQ(vdb_warning, VDB_W_READ_ONLY);
    EXPECT_EQ(vdb_error, 0);
    EXPECT_EQ(db->journal, nullptr);
    // Every marker is a no-op and no table can be made.
    EXPECT_EQ(vdb_tx_begin(db), 0);
    EXPECT_EQ(vdb_stmt_begin(db), 0);
    EXPECT_EQ(vdb_stmt_rollback(db), 0);
    EXPECT_EQ(vdb_tx_commit(db), 0);
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER)};
    EXPECT_EQ(vdb_create_table(db, "t", cols, 1, nullptr), -1);
    EXPECT_EQ(vdb_error, VDB_E_READ_ONLY);
    // Rows of a read-only database cannot be changed.
    VdbScan* s = vdb_scan_open(db, "syskeys", nullptr, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(vdb_scan_insert(s, nullptr, 0), -1);
    EXPECT_EQ(vdb_error, VDB_E_READ_ONLY);
    vdb_scan_close(s);
    EXPECT_EQ(vdb_db_close(db), 0);
    EXPECT_EQ(ost_test::read_file(path("db")).size(), 3072u);
}

TEST_F(StoreFileTest, DroppingADatabase) {
    VdbDatabase* db = fresh();
    EXPECT_EQ(vdb_db_drop("db", dir().c_str()), -1);
    EXPECT_EQ(vdb_error, VDB_E_DATABASE_OPEN);
    EXPECT_EQ(vdb_db_close(db), 0);
    EXPECT_EQ(vdb_db_drop("db", dir().c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path("db")));
    vdb_error = 0;
    EXPECT_EQ(vdb_db_drop("db", dir().c_str()), -1);
    EXPECT_EQ(vdb_error, 0);
}

TEST_F(StoreFileTest, CloseOfANullHandleGivesCode21) {
    EXPECT_EQ(vdb_db_close(nullptr), -1);
    EXPECT_EQ(vdb_error, VDB_E_BAD_HANDLE);
}

// The temporary database lives, open, while a database is open. Its file
// loses its name as soon as it is made, so that a process killed outright
// leaves nothing in the temporary folder; with VDB_DEBUG set it keeps its
// name and stays after the run for a look.
TEST_F(StoreFileTest, TheTemporaryDatabaseLivesWhileADatabaseIsOpen) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "VDB_DEBUG set" : "VDB_DEBUG unset");
        if (debug) setenv("VDB_DEBUG", "", 1);
        VdbDatabase* db = fresh(debug ? "db2" : "db1");
        ASSERT_NE(vdb_engine.temp_db, nullptr);
        std::string temp = vdb_engine.temp_db->path;
        EXPECT_EQ(std::filesystem::exists(temp), debug);
        struct stat info {};
        ASSERT_EQ(fstat(fileno(vdb_engine.temp_db->stream), &info), 0);
        EXPECT_EQ(info.st_size, 3072);
        EXPECT_EQ(info.st_nlink, debug ? 1u : 0u);
        EXPECT_EQ(vdb_db_close(db), 0);
        EXPECT_EQ(vdb_engine.temp_db, nullptr);
        EXPECT_EQ(std::filesystem::exists(temp), debug);
        unsetenv("VDB_DEBUG");
    }
}

// Tables are named t0, t1, ... with one integer column each.
void create_tables(VdbDatabase* db, int from, int to) {
    for (int i = from; i < to; i++) {
        std::string name = std::string("t").append(std::to_string(i));
        VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER)};
        ASSERT_EQ(vdb_create_table(db, name.c_str(), cols, 1, nullptr), 0) << vdb_error;
    }
}

TEST_F(StoreFileTest, CatalogPagesHoldTheirRowCounts) {
    VdbDatabase* db = fresh();
    // 5 catalog rows + 14 tables fill the systabs page at 64 (19 rows); 20 more
    // fill the next page; the 35th table starts a third.
    create_tables(db, 0, 35);
    ASSERT_EQ(vdb_db_close(db), 0);
    Bytes file = ost_test::read_file(path("db"));
    EXPECT_EQ(vdb_get_i16(&file[68]), 19);
    int32_t second = vdb_get_i32(&file[64]);
    ASSERT_GE(second, 3072);
    EXPECT_EQ(vdb_get_i16(&file[second + 4]), 20);
    int32_t third = vdb_get_i32(&file[second]);
    ASSERT_GT(third, 0);
    EXPECT_EQ(vdb_get_i16(&file[third + 4]), 1);
    EXPECT_EQ(vdb_get_i32(&file[third]), 0);
    // syscols: 13 rows on each page (22 catalog columns + 35 table columns).
    int rows = 0;
    for (int32_t page = 1024; page != 0; page = vdb_get_i32(&file[page])) {
        int count = vdb_get_i16(&file[page + 4]);
        EXPECT_LE(count, 13);
        if (vdb_get_i32(&file[page]) != 0) {
            EXPECT_EQ(count, 13);
        }
        rows += count;
    }
    EXPECT_EQ(rows, 22 + 35);
}

// The first insert of an open finds its table's last page by walking the
// chain in reads that grow while the pages follow each other: a long run of
// pages in file order, then pages shared in turn with another table, and
// freed pages taken again out of order, each table reopened after a commit
// gets its new row at its end.
TEST_F(StoreFileTest, AnInsertAfterAReopenAppendsToTheEndOfAnyChain) {
    VdbDatabase* db = fresh();
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 400)};
    for (const char* name : {"p", "q", "gone"}) ASSERT_EQ(vdb_create_table(db, name, cols, 2, nullptr), 0);
    // Two rows a page: 2,400 rows of p in 1,200 pages one after another.
    ASSERT_EQ(vdbtest::insert_values(db, "p", "a", vdbtest::range(0, 2400)), 0);
    ASSERT_EQ(vdbtest::insert_values(db, "gone", "a", vdbtest::range(0, 40)), 0);
    std::vector<int32_t> want_p = vdbtest::range(0, 2400), want_q;
    for (int32_t i = 0; i < 300; ++i) {
        ASSERT_EQ(vdbtest::insert_values(db, "p", "a", {10000 + i, 20000 + i}), 0);
        ASSERT_EQ(vdbtest::insert_values(db, "q", "a", {i}), 0);
        want_p.insert(want_p.end(), {10000 + i, 20000 + i});
        want_q.push_back(i);
    }
    ASSERT_EQ(vdb_commit(db), 0);
    // gone's pages go to the free list and come back to p, behind its end.
    ASSERT_EQ(vdb_table_drop(db, "gone"), 0);
    ASSERT_EQ(vdb_commit(db), 0);
    ASSERT_EQ(vdbtest::insert_values(db, "p", "a", vdbtest::range(30000, 30050)), 0);
    for (int32_t v = 30000; v < 30050; ++v) want_p.push_back(v);
    ASSERT_EQ(vdb_commit(db), 0);
    ASSERT_EQ(vdb_db_close(db), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        db = vdb_db_open("db", dir().c_str());
        ASSERT_NE(db, nullptr) << vdb_error;
        ASSERT_EQ(vdbtest::insert_values(db, "p", "a", {-1 - round}), 0);
        ASSERT_EQ(vdbtest::insert_values(db, "q", "a", {-1 - round}), 0);
        want_p.push_back(-1 - round);
        want_q.push_back(-1 - round);
        ASSERT_EQ(vdb_commit(db), 0);
        ASSERT_EQ(vdb_db_close(db), 0);
    }
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr) << vdb_error;
    const std::vector<int32_t> got_p = vdbtest::column_values(db, "p", "a");
    const std::vector<int32_t> got_q = vdbtest::column_values(db, "q", "a");
    ASSERT_EQ(got_p.size(), want_p.size());
    ASSERT_EQ(got_q.size(), want_q.size());
    for (size_t i = 0; i < got_p.size(); ++i) ASSERT_EQ(got_p[i], want_p[i]) << i;
    EXPECT_EQ(got_q, want_q);
    EXPECT_EQ(vdb_db_close(db), 0);
}

TEST_F(StoreFileTest, FreedPagesAreTakenInChainOrderBeforeNewOnes) {
    VdbDatabase* db = fresh();
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 400)};
    ASSERT_EQ(vdb_create_table(db, "big", cols, 2, nullptr), 0);
    // 411-byte rows: two per page, so six rows make a three-page chain.
    ASSERT_EQ(vdbtest::insert_values(db, "big", "a", vdbtest::range(0, 6)), 0);
    VdbTableDesc* big = vdb_table_open(db, "big");
    ASSERT_NE(big, nullptr);
    std::vector<int32_t> chain;
    Bytes file;
    ASSERT_EQ(vdb_tx_commit(db), 0);
    file = ost_test::read_file(path("db"));
    for (int32_t page = big->first_page; page != 0; page = vdb_get_i32(&file[page])) chain.push_back(page);
    ASSERT_EQ(chain.size(), 3u);
    long length_before = static_cast<long>(file.size());
    EXPECT_EQ(vdb_get_i32(&file[12]), 0);

    ASSERT_EQ(vdb_table_drop(db, "big"), 0);
    file = ost_test::read_file(path("db"));
    EXPECT_EQ(vdb_get_i32(&file[12]), chain[0]);
    std::vector<int32_t> taken;
    for (int i = 0; i < 4; i++) taken.push_back(vdb_page_alloc(db));
    EXPECT_EQ(taken, (std::vector<int32_t>{chain[0], chain[1], chain[2], static_cast<int32_t>(length_before)}));
    ASSERT_EQ(vdb_tx_commit(db), 0);
    file = ost_test::read_file(path("db"));
    EXPECT_EQ(vdb_get_i32(&file[12]), 0);
}

// Damage to the pages of a database with one table of rows: every operation that
// meets it fails with code 18, and none loops or reads past the file.
TEST_F(StoreFileTest, DamagedStructuresGiveCode18) {
    VdbDatabase* db = fresh();
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 400)};
    ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
    ASSERT_EQ(vdbtest::insert_values(db, "t", "a", vdbtest::range(0, 5)), 0);
    int32_t first = vdb_table_open(db, "t")->first_page;
    ASSERT_EQ(vdb_db_close(db), 0);
    const Bytes pristine = ost_test::read_file(path("db"));
    int32_t second = vdb_get_i32(&pristine[first]);
    ASSERT_GT(second, 0);
    const long table_row = 64 + 6 + 49 * 5;  // the systabs row of t

    struct Case { const char* what; long offset; Bytes bytes; long truncate; };
    const Case cases[] = {
        {"systabs row count beyond its page", 68, {0x00, 0x14}, -1},
        {"negative systabs row count", 68, {0x80, 0x01}, -1},
        {"syscols chain loops", 2048, {0x00, 0x00, 0x04, 0x00}, -1},
        {"syscols link past the end", 2048, {0x00, 0x10, 0x00, 0x00}, -1},
        {"syscols link not a page", 1024, {0x00, 0x00, 0x08, 0x01}, -1},
        {"column length not its type's", 2048 + 6 + 77 * 9 + 73, {0x00, 0x05}, -1},
        {"column type unknown", 2048 + 6 + 77 * 9 + 69, {0x00, 0x70}, -1},
        {"table's first page past the end", table_row + 43, {0x00, 0x10, 0x00, 0x00}, -1},
        {"table's first page inside page 0", table_row + 43, {0x00, 0x00, 0x00, 0x40}, -1},
        {"table's chain loops", second, {static_cast<uint8_t>(first >> 24), static_cast<uint8_t>(first >> 16),
                                         static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first)}, -1},
        {"data row count beyond its page", first + 4, {0x00, 0x03}, -1},
        {"file cut inside the table", 0, {}, second + 100},
        {"column count disagrees", table_row + 39, {0x00, 0x03}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.write("db", pristine);
        std::remove(path("j1db").c_str());
        if (!c.bytes.empty()) patch(path("db"), c.offset, c.bytes);
        if (c.truncate >= 0) std::filesystem::resize_file(path("db"), static_cast<uintmax_t>(c.truncate));
        db = vdb_db_open("db", dir().c_str());
        ASSERT_NE(db, nullptr);
        vdb_error = 0;
        // Read every row, then append one: both walk the chain.
        std::vector<int32_t> seen = vdbtest::column_values(db, "t", "a");
        int scan_error = vdb_error;
        if (scan_error == 0) {
            int32_t v = 99;
            VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &v)};
            VdbScan* s = vdb_scan_open(db, "t", list, 1);
            if (s != nullptr) {
                if (vdb_scan_insert(s, list, 1) != 0) scan_error = vdb_error;
                vdb_scan_close(s);
            } else {
                scan_error = vdb_error;
            }
        }
        EXPECT_EQ(scan_error, VDB_E_DAMAGED) << "rows seen: " << seen.size();
        vdb_db_close(db);
    }
}

// A walk along a chain starts from the page count an earlier walk of the
// same file found: a loop is still refused once the walk passes what the file
// holds, and a chain that grew past that count is still walked to its end.
TEST_F(StoreFileTest, ChainWalksStartedFromAnEarlierCountStillEndAtTheFile) {
    VdbDatabase* db = fresh();
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 400)};
    ASSERT_EQ(vdb_create_table(db, "big", cols, 2, nullptr), 0);
    ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
    ASSERT_EQ(vdbtest::insert_values(db, "big", "a", vdbtest::range(0, 200)), 0);  // 100 pages
    ASSERT_EQ(vdbtest::insert_values(db, "t", "a", vdbtest::range(0, 5)), 0);      // 3 pages
    ASSERT_EQ(vdb_tx_commit(db), 0);
    const int32_t first = vdb_table_open(db, "t")->first_page;
    ASSERT_EQ(vdb_db_close(db), 0);
    const Bytes pristine = ost_test::read_file(path("db"));
    const int32_t second = vdb_get_i32(&pristine[first]);
    ASSERT_GT(second, 0);

    // t's second page links back to its first, after a walk of big.
    patch(path("db"), second, {static_cast<uint8_t>(first >> 24), static_cast<uint8_t>(first >> 16),
                               static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first)});
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(vdbtest::column_values(db, "big", "a"), vdbtest::range(0, 200));
    vdb_error = 0;
    vdbtest::column_values(db, "t", "a");
    EXPECT_EQ(vdb_error, VDB_E_DAMAGED);
    vdb_error = 0;
    EXPECT_EQ(vdb_chain_last(db->stream, first), 0);
    EXPECT_EQ(vdb_error, VDB_E_DAMAGED);
    vdb_db_close(db);

    // t walked while short, then grown past what the file held then.
    dir_.write("db", pristine);
    std::remove(path("j1db").c_str());
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(vdbtest::column_values(db, "t", "a"), vdbtest::range(0, 5));
    ASSERT_EQ(vdbtest::insert_values(db, "t", "a", vdbtest::range(5, 405)), 0);  // 200 more pages
    EXPECT_EQ(vdbtest::column_values(db, "t", "a"), vdbtest::range(0, 405));
    ASSERT_EQ(vdb_tx_commit(db), 0);
    EXPECT_EQ(vdbtest::column_values(db, "t", "a"), vdbtest::range(0, 405));
    EXPECT_EQ(vdb_db_close(db), 0);
}

// Two runs of reads of one file by turns, then a run that goes back inside
// the first (a join that read one side ahead and returns to the first row it
// kept) and on past where the first had come: the run going back leaves the
// first its window, so past it the blocks go through that window again
// instead of into the cache's frames.
TEST_F(StoreFileTest, ARunGoingBackInsideAnotherLeavesItItsWindow) {
    VdbDatabase* db = fresh();
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 400)};
    ASSERT_EQ(vdb_create_table(db, "small", cols, 2, nullptr), 0);
    ASSERT_EQ(vdb_create_table(db, "big", cols, 2, nullptr), 0);
    ASSERT_EQ(vdbtest::insert_values(db, "small", "a", vdbtest::range(0, 40)), 0);
    const long blocks = 2L * vdb_cache_pages() + 600;
    ASSERT_EQ(vdbtest::insert_values(db, "big", "a", vdbtest::range(0, static_cast<int32_t>(2 * blocks))), 0);
    ASSERT_EQ(vdb_tx_commit(db), 0);
    const int32_t a = vdb_table_open(db, "big")->first_page;
    const int32_t b = vdb_table_open(db, "small")->first_page;
    ASSERT_EQ(vdb_db_close(db), 0);
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    uint8_t page[VDB_PAGE_SIZE];
    auto read = [&](int32_t position) { ASSERT_EQ(vdb_pread(db->stream, position, page, sizeof page), 0); };
    const size_t held = vdb_cache_blocks_held();
    for (long i = 0; i < 520; ++i) {
        read(a + static_cast<int32_t>(i) * VDB_PAGE_SIZE);
        if (i == 100) read(b);
    }
    read(b + VDB_PAGE_SIZE);  // the first run is now the one read least lately
    for (long i = 128; i < blocks; ++i) read(a + static_cast<int32_t>(i) * VDB_PAGE_SIZE);
    EXPECT_LT(vdb_cache_blocks_held(), held + static_cast<size_t>(vdb_cache_pages()) / 2);
    EXPECT_EQ(vdb_db_close(db), 0);
}

TEST_F(StoreFileTest, ALongRowGetsAPageOfItsOwn) {
    VdbDatabase* db = fresh();
    // Columns summing to 1017 bytes (stored width + 2): rows of 1018 bytes.
    VdbColumn widest[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 1017 - 6 - 2)};
    ASSERT_EQ(vdb_create_table(db, "wide", widest, 2, nullptr), 0) << vdb_error;
    VdbColumn too_wide[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 1017 - 6 - 1)};
    EXPECT_EQ(vdb_create_table(db, "wider", too_wide, 2, nullptr), -1);
    EXPECT_EQ(vdb_error, VDB_E_ROW_TOO_LONG);
    ASSERT_EQ(vdbtest::insert_values(db, "wide", "a", {1, 2, 3}), 0);
    EXPECT_EQ(vdbtest::column_values(db, "wide", "a"), (std::vector<int32_t>{1, 2, 3}));
    VdbTableDesc* t = vdb_table_open(db, "wide");
    int32_t first = t->first_page;
    ASSERT_EQ(vdb_db_close(db), 0);
    Bytes file = ost_test::read_file(path("db"));
    int pages = 0;
    for (int32_t page = first; page != 0; page = vdb_get_i32(&file[page])) {
        EXPECT_EQ(vdb_get_i16(&file[page + 4]), 1);
        pages++;
    }
    EXPECT_EQ(pages, 3);
}

// Without a temporary database the engine cannot start: the open fails with
// code 33 and leaves nothing of the engine behind; once the temporary
// database can be made, the same open succeeds.
TEST_F(StoreFileTest, AnOpenWithoutATemporaryDatabaseFailsWithCode33) {
    ASSERT_EQ(vdb_db_create("db", dir().c_str()), 0);
    {
        ost_test::ScopedEnv no_tmp("TMP", dir_.file("no/such/dir"));
        EXPECT_EQ(vdb_db_open("db", dir().c_str()), nullptr);
        EXPECT_EQ(vdb_error, VDB_E_TEMP_DATABASE);
        EXPECT_EQ(vdb_engine.databases, nullptr);
        EXPECT_EQ(vdb_engine.temp_db, nullptr);
        EXPECT_EQ(vdb_engine.default_buffer, nullptr);
        EXPECT_EQ(vdb_engine.row_scratch, nullptr);
    }
    VdbDatabase* db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr) << vdb_error;
    EXPECT_NE(vdb_engine.temp_db, nullptr);
    EXPECT_EQ(vdb_db_close(db), 0);
}

// A database file the process may only read opens read-only: warning 39,
// no code, rows readable, none writable, the file unchanged. (The super-user
// may write any file, so the open runs in a child without its rights.)
TEST_F(StoreFileTest, AFileThatMayOnlyBeReadOpensReadOnly) {
    VdbDatabase* made = fresh();
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(made, "t", cols, 1, nullptr), 0);
    ASSERT_EQ(vdbtest::insert_values(made, "t", "a", {4, 5}), 0);
    finish(made);
    ASSERT_EQ(chmod(path("db").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
    const Bytes before = ost_test::read_file(path("db"));

    // 0 when every check holds, else the number of the first that failed.
    auto body = [&]() -> int {
        VdbDatabase* db = vdb_db_open("db", dir().c_str());
        if (db == nullptr) return 1;
        if (vdb_warning != VDB_W_READ_ONLY || vdb_error != 0) return 2;
        if (db->readonly != 1 || db->journal != nullptr) return 3;
        if (vdbtest::column_values(db, "t", "a") != std::vector<int32_t>{4, 5}) return 4;
        if (vdbtest::insert_values(db, "t", "a", {6}) == 0 || vdb_error != VDB_E_READ_ONLY) return 5;
        if (vdb_db_close(db) != 0) return 6;
        return 0;
    };
    int result = -1;
    if (geteuid() != 0) {
        result = body();
    } else {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            vdb_engine = VdbEngineState{};
            _exit(setuid(65534) == 0 ? body() : 100);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ost_test::read_file(path("db")), before);
}

// Chains freed one after another queue on the free-page list in that order:
// every page of the chain freed first is taken before any of the next.
TEST_F(StoreFileTest, ChainsFreedEarlierAreTakenFirst) {
    VdbDatabase* db = fresh();
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, 400)};
    std::vector<int32_t> chains[2];
    const char* names[] = {"first", "second"};
    for (int t = 0; t < 2; t++) {
        ASSERT_EQ(vdb_create_table(db, names[t], cols, 2, nullptr), 0);
        // Two rows a page: three rows make a two-page chain.
        ASSERT_EQ(vdbtest::insert_values(db, names[t], "a", vdbtest::range(0, 3)), 0);
    }
    ASSERT_EQ(vdb_tx_commit(db), 0);
    Bytes file = ost_test::read_file(path("db"));
    for (int t = 0; t < 2; t++) {
        for (int32_t page = vdb_table_open(db, names[t])->first_page; page != 0; page = vdb_get_i32(&file[page])) {
            chains[t].push_back(page);
        }
        ASSERT_EQ(chains[t].size(), 2u);
    }
    const auto end = static_cast<int32_t>(file.size());
    ASSERT_EQ(vdb_tx_begin(db), 0);
    ASSERT_EQ(vdb_table_drop(db, "first"), 0);
    ASSERT_EQ(vdb_table_drop(db, "second"), 0);
    std::vector<int32_t> taken;
    for (int i = 0; i < 5; i++) taken.push_back(vdb_page_alloc(db));
    EXPECT_EQ(taken, (std::vector<int32_t>{chains[0][0], chains[0][1], chains[1][0], chains[1][1], end}));
}

}  // namespace
