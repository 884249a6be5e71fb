// The engine's C interface: connections and the system database, statement
// records, prepare once and execute many times with bind values, describe and
// fetch (also past the end), transactions, and every engine code a caller can
// meet arriving as the result of the call that raised it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_api_support.h"

namespace {

using namespace vdbapitest;

TEST_F(ApiTest, PreparedOnceExecutedManyTimesWithBindValues) {
    ASSERT_EQ(run("CREATE TABLE t (a INT, b CHAR(8), d DATETIME)"), 0);
    VdbStatement* ins = statement();
    ASSERT_EQ(vdb_prepare(ins, "INSERT INTO t VALUES (:a, :b, :d)"), 0);
    struct Row {
        int32_t a;
        const char* b;
        const char* d;
    };
    const Row kRows[] = {{1, "one", "2001/02/03 04:05:06"}, {2, "two", nullptr}, {3, "three", "20000229000000"}};
    for (const Row& r : kRows) {
        std::vector<Host> hosts{int_value(r.a), text_value(r.b), r.d ? text_value(r.d) : null_value()};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(ins, &binds.array), 0) << r.a;
        EXPECT_EQ(vdb_rows_affected, 1);
    }

    VdbStatement* sel = statement();
    ASSERT_EQ(vdb_prepare(sel, "SELECT a, b, d FROM t WHERE a >= :low ORDER BY a DESC"), 0);
    for (int32_t low : {2, 1, 9}) {
        std::vector<Host> hosts{int_value(low)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(sel, &binds.array), 0);
        Rows got = rows(sel, 3);
        Rows want;
        if (low <= 3) want.push_back("3|three|2000/02/29 00:00:00");
        if (low <= 2) want.push_back("2|two|NULL");
        if (low <= 1) want.push_back("1|one|2001/02/03 04:05:06");
        EXPECT_EQ(got, want) << low;
    }

    // A date-time record goes in as itself.
    VdbDateTime when{};
    when.year = 99;
    when.mon = 11;
    when.mday = 31;
    when.hour = 23;
    when.min = 59;
    when.sec = 58;
    Host d(VDB_TYPE_DATETIME, VDB_DATETIME_SIZE);
    std::memcpy(d.buffer.data(), &when, sizeof when);
    std::vector<Host> hosts{int_value(4), text_value("four"), d};
    Array binds(hosts);
    ASSERT_EQ(vdb_execute(ins, &binds.array), 0);
    EXPECT_EQ(query("SELECT d FROM t WHERE a = 4", 1), Rows{"1999/12/31 23:59:58"});
}

TEST_F(ApiTest, ResultValuesConvertToTheCallersTypes) {
    ASSERT_EQ(run("CREATE TABLE t (a INT, r DOUBLE, s CHAR(4))"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (7, 2.5, '12')"), 0);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT a / 2, r, s, a FROM t"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    std::vector<Host> hosts{Host(VDB_TYPE_DOUBLE, 8), Host(VDB_TYPE_INTEGER, 4), Host(VDB_TYPE_INTEGER, 4),
                            Host(VDB_TYPE_CHAR, 1)};
    Array a(hosts);
    ASSERT_EQ(vdb_fetch(st, &a.array), 0);
    double half = 0;
    int32_t r = 0, s = 0;
    std::memcpy(&half, hosts[0].buffer.data(), 8);
    std::memcpy(&r, hosts[1].buffer.data(), 4);
    std::memcpy(&s, hosts[2].buffer.data(), 4);
    EXPECT_EQ(half, 3.5);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(s, 12);
    EXPECT_STREQ(hosts[3].buffer.data(), "7");  // cut to the caller's one character
}

TEST_F(ApiTest, FetchPastTheEndKeepsGivingEndOfData) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (2)"), 0);
    const char* kQueries[] = {"SELECT a FROM t", "SELECT COUNT(*) FROM t", "SELECT DISTINCT a FROM t",
                              "SELECT a FROM t ORDER BY a DESC", "SELECT a, COUNT(*) FROM t GROUP BY a"};
    for (const char* text : kQueries) {
        SCOPED_TRACE(text);
        VdbStatement* st = statement();
        std::vector<Host> hosts{Host(VDB_TYPE_INTEGER, 4), Host(VDB_TYPE_INTEGER, 4)};
        Array a(hosts);
        ASSERT_EQ(vdb_prepare(st, text), 0);
        EXPECT_EQ(vdb_fetch(st, &a.array), VDB_E_END_OF_DATA);  // not executed yet
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        int rows = 0;
        while (vdb_fetch(st, &a.array) == 0) ++rows;
        EXPECT_GT(rows, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(vdb_fetch(st, &a.array), VDB_E_END_OF_DATA);
        // Executing again starts over.
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        EXPECT_EQ(vdb_fetch(st, &a.array), 0);
        free_statement(st);
    }
}

// A query that sorts makes its sort file when it starts sorting: where no
// temporary file can be made, even a sort of three rows fails with code 20,
// and sorts again once a folder is there.
TEST_F(ApiTest, ASortWithoutATemporaryFolderFailsWithCode20) {
    for (const char* setup : {"CREATE TABLE t (a INT)", "INSERT INTO t VALUES (2)", "INSERT INTO t VALUES (3)",
                              "INSERT INTO t VALUES (1)"}) {
        ASSERT_EQ(run(setup), 0) << setup;
    }
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT a FROM t ORDER BY a DESC"), 0);
    {
        ost_test::ScopedEnv tmp("TMP", dir_.file("no such folder"));
        EXPECT_EQ(vdb_execute(st, nullptr), VDB_E_OPEN_FILE);
    }
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    EXPECT_EQ(rows(st, 1), (Rows{"3", "2", "1"}));
    free_statement(st);
}

// A sort that gets no rows makes no sort file, as a sorted table without
// rows needs none: where no temporary file can be made, queries that sort
// an empty table, or one whose rows are all deleted, or rows that a
// condition refuses, answer with no rows (and an aggregate with its one).
TEST_F(ApiTest, ASortThatGetsNoRowsNeedsNoTemporaryFolder) {
    for (const char* setup : {"CREATE TABLE e (a INT, b INT)", "CREATE TABLE d (a INT, b INT)",
                              "INSERT INTO d VALUES (1, 2)", "INSERT INTO d VALUES (3, 4)", "DELETE FROM d"}) {
        ASSERT_EQ(run(setup), 0) << setup;
    }
    struct Case {
        const char* text;
        Rows rows;
    };
    const Case cases[] = {
        {"SELECT a FROM e ORDER BY a DESC", {}},
        {"SELECT a, b FROM d ORDER BY b DESC, a", {}},
        {"SELECT DISTINCT a FROM e", {}},
        {"SELECT DISTINCT a FROM d ORDER BY a", {}},
        {"SELECT a FROM d WHERE a > 0 ORDER BY a", {}},
        {"SELECT a, COUNT(*) FROM e GROUP BY a ORDER BY 2", {}},
        {"SELECT COUNT(DISTINCT a) FROM d", {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, c.text), 0);
        {
            ost_test::ScopedEnv tmp("TMP", dir_.file("no such folder"));
            EXPECT_EQ(vdb_execute(st, nullptr), 0);
        }
        EXPECT_EQ(rows(st, 1), c.rows);
        free_statement(st);
    }
}

// A query's rows are those of the tables as they were when it executed, and
// an executed query keeps no table from being changed or dropped, whichever
// way its rows are made.
TEST_F(ApiTest, ExecutedQueriesSeeTheirTablesAsTheyWereAndHoldNoTable) {
    struct Case {
        const char* query;
        int ncols;
        Rows want;
    };
    const Case cases[] = {
        {"SELECT a FROM t WHERE a > 1", 1, {"2", "3"}},
        {"SELECT COUNT(*), SUM(a) FROM t", 2, {"3|6"}},
        {"SELECT b, COUNT(*) FROM t GROUP BY b", 2, {"x|2", "y|1"}},
        {"SELECT a FROM t ORDER BY a DESC", 1, {"3", "2", "1"}},
        {"SELECT DISTINCT b FROM t", 1, {"x", "y"}},
        {"SELECT t.a, u.c FROM t, u WHERE t.a = u.c ORDER BY 1", 2, {"1|1", "3|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        for (const char* setup : {"CREATE TABLE t (a INT, b CHAR(4))", "CREATE TABLE u (c INT)",
                                  "INSERT INTO t VALUES (1, 'x')", "INSERT INTO t VALUES (2, 'y')",
                                  "INSERT INTO t VALUES (3, 'x')", "INSERT INTO u VALUES (1)",
                                  "INSERT INTO u VALUES (3)"}) {
            ASSERT_EQ(run(setup), 0) << setup;
        }
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, c.query), 0);
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        for (const char* change : {"INSERT INTO t VALUES (4, 'z')", "DELETE FROM t WHERE a = 2",
                                   "UPDATE u SET c = c + 10"}) {
            ASSERT_EQ(run(change), 0) << change;
        }
        EXPECT_EQ(rows(st, c.ncols), c.want);
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        EXPECT_EQ(run("DROP TABLE t"), 0);
        EXPECT_EQ(run("DROP TABLE u"), 0);
        free_statement(st);
    }
}

// A grouped query whose second group cannot be made gives the first group's
// row, then the code, at the fetch that meets it.
TEST_F(ApiTest, AGroupThatFailsIsReportedByItsFetch) {
    ASSERT_EQ(run("CREATE TABLE g (k INT, v INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE u (c INT)"), 0);
    for (const char* row : {"(1, 10)", "(2, 20)", "(1, 30)"}) {
        ASSERT_EQ(run(std::string("INSERT INTO g VALUES ") + row), 0);
    }
    ASSERT_EQ(run("INSERT INTO u VALUES (1)"), 0);
    ASSERT_EQ(run("INSERT INTO u VALUES (2)"), 0);
    VdbStatement* st = statement();
    // The subquery has one row for k = 1 and two for k = 2.
    ASSERT_EQ(vdb_prepare(st, "SELECT k, SUM(v), MIN(v) FROM g GROUP BY k HAVING k >= (SELECT c FROM u WHERE c <= k)"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    std::vector<Host> hosts{Host(VDB_TYPE_INTEGER, 4), Host(VDB_TYPE_INTEGER, 4), Host(VDB_TYPE_INTEGER, 4)};
    Array a(hosts);
    ASSERT_EQ(vdb_fetch(st, &a.array), 0);
    int32_t k = 0, sum = 0, c = 0;
    std::memcpy(&k, hosts[0].buffer.data(), 4);
    std::memcpy(&sum, hosts[1].buffer.data(), 4);
    std::memcpy(&c, hosts[2].buffer.data(), 4);  // MIN(v)
    EXPECT_EQ(k, 1);
    EXPECT_EQ(sum, 40);
    EXPECT_EQ(c, 10);
    EXPECT_EQ(vdb_fetch(st, &a.array), VDB_E_SUBQUERY_ROWS);
}

// Groups that take more than the work memory, or rows past the memory the
// made rows may take (a share of the sort memory, the rest kept in a
// temporary table), come out the same, in order, and from the tables as they
// were at the execution.
TEST_F(ApiTest, ManyGroupsGiveTheSameRowsWhateverTheWorkMemory) {
    ASSERT_EQ(run("CREATE TABLE w (name CHAR(200), n INT)"), 0);
    Rows want;
    for (int i = 0; i < 400; ++i) {
        std::string name = "n" + std::to_string(1000 + i);
        ASSERT_EQ(run("INSERT INTO w VALUES ('" + name + "', " + std::to_string(i) + ")"), 0);
        ASSERT_EQ(run("INSERT INTO w VALUES ('" + name + "', 1)"), 0);
        want.push_back(name + "|" + std::to_string(i + 1));
    }
    const struct {
        const char* work;
        const char* sort;
    } memories[] = {{"", ""}, {"65536", ""}, {"", "4096"}, {"65536", "4096"}};
    for (const auto& memory : memories) {
        SCOPED_TRACE(std::string("work ") + memory.work + ", sort " + memory.sort);
        setenv("VDB_WORK_MEMORY", memory.work, 1);
        setenv("VDB_SORT_MEMORY", memory.sort, 1);
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, "SELECT name, SUM(n) FROM w GROUP BY name"), 0);
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        ASSERT_EQ(run("INSERT INTO w VALUES ('a', 1)"), 0);
        EXPECT_EQ(rows(st, 2), want);
        ASSERT_EQ(run("DELETE FROM w WHERE name = 'a'"), 0);
        free_statement(st);
    }
    unsetenv("VDB_WORK_MEMORY");
    unsetenv("VDB_SORT_MEMORY");
}

// Rows fetched one at a time come from copies of the columns the statement
// reads, as the tables were at the execution: later changes, of the columns
// read and of the others, are not seen.
TEST_F(ApiTest, RowsFetchedLaterAreTheColumnsReadAsTheTablesWere) {
    ASSERT_EQ(run("CREATE TABLE w3 (a INT, b CHAR(30), c INT, d INT, e CHAR(100))"), 0);
    Rows want;
    for (int i = 0; i < 300; ++i) {
        const std::string b = "text" + std::to_string(i);
        ASSERT_EQ(run("INSERT INTO w3 VALUES (" + std::to_string(i) + ", '" + b + "', " + std::to_string(i * 3) + ", " +
                      std::to_string(i % 3) + ", 'unread')"),
                  0);
        if (i % 3 == 1 && i * 3 > 10) want.push_back(b + "|" + std::to_string(i));
    }
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT b, a FROM w3 WHERE d = 1 AND a IN (SELECT a FROM w3 WHERE c > 10)"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    ASSERT_EQ(run("UPDATE w3 SET a = a + 1000, b = 'changed', c = 0, e = 'changed'"), 0);
    ASSERT_EQ(run("INSERT INTO w3 VALUES (7000, 'new', 50, 1, 'new')"), 0);
    EXPECT_EQ(rows(st, 2), want);
    free_statement(st);
}

TEST_F(ApiTest, DescribeGivesNamesTypesAndLengths) {
    ASSERT_EQ(run("CREATE TABLE t (a INT, b CHAR(30), c DOUBLE, d DATETIME)"), 0);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT a, b, c, d, a + 1, COUNT(*) FROM t"), 0);
    VdbHostArray* a = vdb_host_array_new(6);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(vdb_describe(st, a), 0);
    ASSERT_EQ(a->count, 6);
    struct Want {
        const char* name;
        int type;
        int length;
    };
    const Want kWant[] = {{"a", 102, 4}, {"b", 106, 30}, {"c", 104, 8}, {"d", 105, 36}, {"", 102, 4}, {"", 102, 4}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(a->entries[i].name, kWant[i].name);
        EXPECT_EQ(a->entries[i].type, kWant[i].type);
        EXPECT_EQ(a->entries[i].length, kWant[i].length);
    }
    // A smaller array learns the count and gets what fits.
    VdbHostArray small{2, 0, a->entries};
    ASSERT_EQ(vdb_describe(st, &small), 0);
    EXPECT_EQ(small.count, 6);
    vdb_host_array_free(a);

    VdbStatement* ins = statement();
    ASSERT_EQ(vdb_prepare(ins, "INSERT INTO t (a) VALUES (1)"), 0);
    VdbHostArray none{4, 4, nullptr};
    ASSERT_EQ(vdb_describe(ins, &none), 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(vdb_describe(ins, nullptr), 0);
}

TEST_F(ApiTest, InListWithANullBindIsUnknownUnlessItMatches) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (2)"), 0);
    const struct {
        const char* text;
        Rows want;
    } kCases[] = {{"SELECT a FROM t WHERE a IN (1, :n)", {"1"}},
                  {"SELECT a FROM t WHERE NOT (a IN (1, :n))", {}},
                  {"SELECT a FROM t WHERE a = :n OR a = 2", {"2"}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        VdbStatement* st = statement();
        std::vector<Host> hosts{null_value()};
        Array binds(hosts);
        ASSERT_EQ(vdb_prepare(st, c.text), 0);
        ASSERT_EQ(vdb_execute(st, &binds.array), 0);
        EXPECT_EQ(rows(st, 1), c.want);
        free_statement(st);
    }
}

TEST_F(ApiTest, CommitKeepsAndRollbackUndoes) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (2)"), 0);
    ASSERT_EQ(run("UPDATE t SET a = a + 10"), 0);
    EXPECT_EQ(vdb_rows_affected, 2);
    EXPECT_EQ(query("SELECT a FROM t", 1), (Rows{"11", "12"}));
    ASSERT_EQ(vdb_rollback(db_), 0);
    EXPECT_EQ(query("SELECT a FROM t", 1), Rows{"1"});

    // Disconnecting commits; the next connection sees it.
    ASSERT_EQ(run("INSERT INTO t VALUES (3)"), 0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
    EXPECT_EQ(query("SELECT a FROM t", 1), (Rows{"1", "3"}));
}

// The first insert of a connection finds the end of its table's chain by
// following the links: here a chain of 100 pages whose second half lies before
// its first in the file (it took the pages two dropped tables freed), read by
// a fresh connection, and then by one whose transaction changed every page
// of the table first (more pages than the work memory holds, so most of them
// went to the spill file). Each new row goes after all the others, and
// everything is there after reopening.
TEST_F(ApiTest, AnInsertAfterReopeningAppendsAtTheEndOfAChainOutOfFileOrder) {
    ASSERT_EQ(run("CREATE TABLE u (k INT, pad CHAR(200))"), 0);
    ASSERT_EQ(run("CREATE TABLE v (k INT, pad CHAR(200))"), 0);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(run("INSERT INTO " + std::string(i % 2 == 0 ? "u" : "v") + " VALUES (" + std::to_string(i) + ", 'x')"), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_EQ(run("DROP TABLE u"), 0);
    ASSERT_EQ(run("DROP TABLE v"), 0);
    ASSERT_EQ(run("CREATE TABLE y (k INT, pad CHAR(200))"), 0);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(run("INSERT INTO y VALUES (" + std::to_string(i) + ", 'row')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    auto reopen = [&] {
        ASSERT_EQ(vdb_disconnect(db_), 0);
        ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
    };
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_EQ(run("INSERT INTO y VALUES (400, 'last')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_NO_FATAL_FAILURE(reopen());
    Rows want;
    for (int i = 0; i <= 400; ++i) want.push_back(std::to_string(i));
    EXPECT_EQ(query("SELECT k FROM y", 1), want);

    ost_test::ScopedEnv small("VDB_WORK_MEMORY", "65536");
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_EQ(run("UPDATE y SET k = k + 1000"), 0);
    ASSERT_EQ(run("INSERT INTO y VALUES (2000, 'after')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_NO_FATAL_FAILURE(reopen());
    for (std::string& k : want) k = std::to_string(std::stoi(k) + 1000);
    want.push_back("2000");
    EXPECT_EQ(query("SELECT k FROM y", 1), want);
}

// A copy of a table of more pages than the page cache holds into a new
// table: the query's rows go through the temporary database (past its memory,
// written out in runs) while the source is read, the two files read by turns
// each with its read ahead, and the copy takes new pages or, after a DROP,
// the freed ones. Each way, the copy holds the source's rows in its order,
// before and after its commit.
TEST_F(ApiTest, ACopyOfATableLargerThanThePageCacheHoldsItsRowsInOrder) {
    struct CopyCase {
        const char* what;
        const char* work_memory;
        bool into_freed_pages;
    };
    const CopyCase cases[] = {
        {"new pages, default memory", nullptr, false},
        {"new pages, small memory", "65536", false},
        {"freed pages, small memory", "65536", true},
    };
    ASSERT_EQ(run("CREATE TABLE src (k INT, pad CHAR(700))"), 0);
    ASSERT_EQ(run("INSERT INTO src VALUES (0, 'page')"), 0);
    long rows = 1;
    while (rows < vdb_cache_pages() + 1000) {
        ASSERT_EQ(run("INSERT INTO src SELECT k + " + std::to_string(rows) + ", pad FROM src"), 0);
        rows *= 2;
    }
    ASSERT_EQ(run("UPDATE src SET k = 3 * k - " + std::to_string(rows)), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    const Rows want = query("SELECT k, pad FROM src", 2);
    ASSERT_EQ(static_cast<long>(want.size()), rows);
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ost_test::ScopedEnv> memory;
        if (c.work_memory != nullptr) memory = std::make_unique<ost_test::ScopedEnv>("VDB_WORK_MEMORY", c.work_memory);
        ASSERT_EQ(vdb_disconnect(db_), 0);
        ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
        if (c.into_freed_pages) {
            ASSERT_EQ(run("CREATE TABLE gone (k INT, pad CHAR(700))"), 0);
            ASSERT_EQ(run("INSERT INTO gone SELECT k, pad FROM src"), 0);
            ASSERT_EQ(vdb_commit(db_), 0);
            ASSERT_EQ(run("DROP TABLE gone"), 0);
            ASSERT_EQ(vdb_commit(db_), 0);
        }
        ASSERT_EQ(run("CREATE TABLE copy (k INT, pad CHAR(700))"), 0);
        ASSERT_EQ(run("INSERT INTO copy SELECT k, pad FROM src WHERE k > -" + std::to_string(4 * rows)), 0);
        EXPECT_EQ(query("SELECT k, pad FROM copy", 2), want);
        ASSERT_EQ(vdb_commit(db_), 0);
        ASSERT_EQ(vdb_disconnect(db_), 0);
        ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
        EXPECT_EQ(query("SELECT k, pad FROM copy", 2), want);
        ASSERT_EQ(run("DROP TABLE copy"), 0);
        ASSERT_EQ(vdb_commit(db_), 0);
    }
}

// Tables of fewer pages than the page cache holds, one shorter than the run
// a scan reads into frames before its read ahead goes through the window and
// one longer: every scan, the first (through the window), the next ones
// (into frames, as the table is read again) and those after changes, a
// ROLLBACK, a COMMIT and a reopening, sees the rows as they are then.
TEST_F(ApiTest, ScansOfTablesThatFitThePageCacheSeeEveryChange) {
    for (const long pages : {100L, 600L}) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        const std::string name = "mid" + std::to_string(pages);
        ASSERT_EQ(run("CREATE TABLE " + name + " (k INT, pad CHAR(1000))"), 0);
        for (long k = 0; k < pages; ++k) {
            ASSERT_EQ(run("INSERT INTO " + name + " VALUES (" + std::to_string(k) + ", 'page')"), 0);
        }
        ASSERT_EQ(vdb_commit(db_), 0);
        ASSERT_EQ(vdb_disconnect(db_), 0);
        ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
        auto sum = [&] { return query("SELECT COUNT(*), SUM(k) FROM " + name, 2); };
        auto want = [&](long total) { return Rows{std::to_string(pages) + "|" + std::to_string(total)}; };
        const long all = pages * (pages - 1) / 2;
        const long changed = pages - pages / 2;
        for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(sum(), want(all));
        const std::string update = "UPDATE " + name + " SET k = k + 1 WHERE k >= " + std::to_string(pages / 2);
        ASSERT_EQ(run(update), 0);
        EXPECT_EQ(sum(), want(all + changed));
        ASSERT_EQ(vdb_rollback(db_), 0);
        EXPECT_EQ(sum(), want(all));
        ASSERT_EQ(run(update), 0);
        ASSERT_EQ(vdb_commit(db_), 0);
        EXPECT_EQ(sum(), want(all + changed));
        ASSERT_EQ(vdb_disconnect(db_), 0);
        ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
        EXPECT_EQ(sum(), want(all + changed));
        EXPECT_EQ(sum(), want(all + changed));
    }
}

// A table of more pages than the page cache holds: its scans go on past the
// full cache (the later pages through the read-ahead window), and every scan
// sees the rows as the transaction and then the file have them, through an
// UPDATE of the table's later pages, a ROLLBACK, a COMMIT, an insert on the
// last page the commit wrote, and a reopening.
TEST_F(ApiTest, ScansOfATableLargerThanThePageCacheSeeEveryChange) {
    ASSERT_EQ(run("CREATE TABLE big (k INT, pad CHAR(1000))"), 0);
    ASSERT_EQ(run("INSERT INTO big VALUES (0, 'page')"), 0);
    long rows = 1;
    while (rows < vdb_cache_pages() + 1000) {
        ASSERT_EQ(run("INSERT INTO big SELECT k + " + std::to_string(rows) + ", pad FROM big"), 0);
        rows *= 2;
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
    const long all = rows * (rows - 1) / 2;
    const long changed = rows - rows / 2 - 100;  // rows with k >= rows / 2 + 100
    auto sum = [&] { return query("SELECT COUNT(*), SUM(k) FROM big", 2); };
    auto want = [&](long total) { return Rows{std::to_string(rows) + "|" + std::to_string(total)}; };
    EXPECT_EQ(sum(), want(all));
    const std::string update = "UPDATE big SET k = k + 1 WHERE k >= " + std::to_string(rows / 2 + 100);
    ASSERT_EQ(run(update), 0);
    EXPECT_EQ(sum(), want(all + changed));
    ASSERT_EQ(vdb_rollback(db_), 0);
    EXPECT_EQ(sum(), want(all));
    ASSERT_EQ(run(update), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    // The next insert reads the last page as the commit left it.
    ASSERT_EQ(run("INSERT INTO big VALUES (-1, 'after')"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    ++rows;
    EXPECT_EQ(sum(), want(all + changed - 1));
    EXPECT_EQ(sum(), want(all + changed - 1));
    ASSERT_EQ(vdb_disconnect(db_), 0);
    ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
    EXPECT_EQ(sum(), want(all + changed - 1));
}

// A join reads a small table by turns with one larger than the page cache,
// and reads the large one again to index it: each scan keeps its own run of
// reads, and the large table's second reading goes through the read-ahead
// window. The answers, before and after a change, are the nested loops'.
TEST_F(ApiTest, AJoinReadingATableLargerThanThePageCacheTwiceSeesEveryChange) {
    ASSERT_EQ(run("CREATE TABLE big (k INT, v DOUBLE, pad CHAR(900))"), 0);
    ASSERT_EQ(run("INSERT INTO big VALUES (0, 0.5, 'page')"), 0);
    long rows = 1;
    while (rows < vdb_cache_pages() + 1000) {
        ASSERT_EQ(run("INSERT INTO big SELECT k + " + std::to_string(rows) + ", v + " + std::to_string(rows) +
                      ", pad FROM big"),
                  0);
        rows *= 2;
    }
    ASSERT_EQ(run("CREATE TABLE small (k INT)"), 0);
    for (long k = 0; k < 300; ++k) ASSERT_EQ(run("INSERT INTO small VALUES (" + std::to_string(k * 7) + ")"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
    // small.k + 1 = big.k - 1 meets big's row k * 7 + 2 for each k, v that k + 0.5.
    auto join = [&] { return query("SELECT COUNT(*), SUM(big.v) FROM small, big WHERE small.k + 1 = big.k - 1", 2); };
    double total = 0;
    for (long k = 0; k < 300; ++k) total += static_cast<double>(k * 7 + 2) + 0.5;
    char want[64];
    std::snprintf(want, sizeof want, "300|%.6f", total);
    EXPECT_EQ(join(), Rows{want});
    EXPECT_EQ(join(), Rows{want});
    // Rows past the first ones change: each meets one row less of small.
    ASSERT_EQ(run("UPDATE big SET k = k + 3 WHERE k >= " + std::to_string(rows / 2)), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    long met = 0;
    total = 0;
    for (long k = 0; k < 300; ++k) {
        const long at = k * 7 + 2;
        const bool moved_in = at >= rows / 2 + 3 && at - 3 < rows;
        if (at < rows / 2 || moved_in) {
            ++met;
            total += static_cast<double>(moved_in ? at - 3 : at) + 0.5;
        }
    }
    std::snprintf(want, sizeof want, "%ld|%.6f", met, total);
    EXPECT_EQ(join(), Rows{want});
}

TEST_F(ApiTest, SystemDatabaseCreatesAndDropsDatabasesOnly) {
    VdbDatabase* system = nullptr;
    ASSERT_EQ(vdb_connect(&system, "@system"), 0);
    const std::string other = dir_.file("other.db");
    EXPECT_EQ(run(system, "CREATE DATABASE '" + other + "'"), 0);
    EXPECT_EQ(run(system, "CREATE DATABASE '" + other + "'"), VDB_E_DATABASE_EXISTS);
    EXPECT_EQ(run(system, "SELECT a FROM t"), VDB_E_NO_DATABASE);
    EXPECT_EQ(run(system, "DROP DATABASE '" + path_ + "'"), VDB_E_DATABASE_OPEN);
    EXPECT_EQ(run(system, "DROP DATABASE '" + other + "'"), 0);
    EXPECT_EQ(run(system, "DROP DATABASE '" + other + "'"), VDB_E_OPEN_FILE);
    EXPECT_EQ(vdb_commit(system), 0);
    EXPECT_EQ(vdb_rollback(system), 0);
    EXPECT_EQ(vdb_disconnect(system), 0);
    // A database statement on a real database works too.
    EXPECT_EQ(run("CREATE DATABASE '" + other + "'"), 0);
}

TEST_F(ApiTest, StatementNamesAreUniqueAcrossDatabasesWithoutRegardToCase) {
    VdbDatabase* system = nullptr;
    ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
    statement(db_, "Q1");
    VdbStatement dummy{};
    VdbStatement* st = &dummy;
    EXPECT_EQ(vdb_statement_new(system, &st, "q1"), VDB_E_DUP_STATEMENT);
    EXPECT_EQ(st, nullptr);
    statement(db_, "");
    statement(db_, nullptr);
    statement(system, "q2");
    EXPECT_EQ(vdb_disconnect(system), 0);
}

TEST_F(ApiTest, AFailedPrepareLeavesARecordThatCanBePreparedAgain) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    VdbStatement* st = statement();
    EXPECT_EQ(vdb_prepare(st, "SELECT a FROM"), VDB_E_SYNTAX);
    EXPECT_EQ(vdb_execute(st, nullptr), VDB_E_SYNTAX);
    EXPECT_EQ(vdb_prepare(st, "SELECT nosuch FROM t"), VDB_E_NO_COLUMN);
    ASSERT_EQ(vdb_prepare(st, "SELECT a FROM t"), 0);
    EXPECT_EQ(vdb_execute(st, nullptr), 0);
}

TEST_F(ApiTest, StatementsOutliveTheirDatabaseWithoutRunning) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    VdbStatement* open = statement();
    ASSERT_EQ(vdb_prepare(open, "SELECT DISTINCT a FROM t"), 0);
    ASSERT_EQ(vdb_execute(open, nullptr), 0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = nullptr;
    std::vector<Host> hosts{Host(VDB_TYPE_INTEGER, 4)};
    Array a(hosts);
    EXPECT_EQ(vdb_fetch(open, &a.array), VDB_E_END_OF_DATA);
    EXPECT_EQ(vdb_execute(open, nullptr), VDB_E_NO_DATABASE);
    EXPECT_EQ(vdb_prepare(open, "SELECT a FROM t"), VDB_E_NO_DATABASE);
}

// Every engine code a caller can meet, raised by a statement text, arrives
// as the result of the step that raised it. A SELECT without DISTINCT or
// ORDER BY makes its rows as they are fetched, so its evaluation errors come
// with the fetch.
struct CodeCase {
    const char* text;
    int prepare;  // the code of vdb_prepare
    int execute;  // the code of vdb_execute when prepare succeeded
    int fetch = 0;  // the code of the first vdb_fetch of a SELECT that executed
};

const CodeCase kCodeCases[] = {
    {"SELECT a FROM t x, u x", VDB_E_DUP_CORRNAME, 0},
    {"SELECT a FROM t, u", VDB_E_AMBIGUOUS, 0},
    {"SELECT a FROM t ORDER BY a, 1", VDB_E_AMBIGUOUS, 0},
    {"SELECT z FROM t", VDB_E_NO_COLUMN, 0},
    {"SELECT a FROM t ORDER BY 2", VDB_E_NO_COLUMN, 0},
    {"DELETE FROM t WHERE a IN (SELECT a FROM t)", VDB_E_TARGET_IN_SUBQUERY, 0},
    {"SELECT a FROM t WHERE", VDB_E_SYNTAX, 0},
    {"SELECT COUNT(DISTINCT a), COUNT(DISTINCT b) FROM t", VDB_E_SYNTAX, 0},
    {"UPDATE t SET a = 1, A = 2", VDB_E_DUP_SET_COLUMN, 0},
    {"SELECT a FROM t UNION SELECT a FROM u", 0, VDB_E_NOT_SUPPORTED},
    {"CREATE TABLE k (a INT, CHECK (a > 0))", VDB_E_NOT_SUPPORTED, 0},
    {"SELECT a FROM t WHERE MAX(a) > 1", VDB_E_AGGREGATE_PLACE, 0},
    {"UPDATE t SET a = MAX(b)", VDB_E_AGGREGATE_PLACE, 0},
    {"CREATE TABLE k (a INT NOT NULL, b CHAR(4), FOREIGN KEY (b) REFERENCES k (a))", VDB_E_TYPE_MISMATCH, 0},
    {"CREATE TABLE t (a INT)", 0, VDB_E_TABLE_EXISTS},
    {"DROP TABLE systabs", 0, VDB_E_SYSTEM_TABLE},
    {"INSERT INTO sysCols (tname) VALUES ('x')", 0, VDB_E_SYSTEM_TABLE},
    {"SELECT a FROM nosuch", VDB_E_NO_TABLE, 0},
    {"DROP TABLE nosuch", 0, VDB_E_NO_TABLE},
    {"INSERT INTO t (c) VALUES ('2001/13/01 00:00:00')", 0, VDB_E_BAD_DATETIME},
    {"CREATE TABLE k (a INT, a INT)", VDB_E_DUP_COLUMN, 0},
    {"INSERT INTO t (a, b) VALUES (1)", VDB_E_INSERT_COUNT, 0},
    {"INSERT INTO t VALUES (1)", 0, VDB_E_INSERT_COUNT},
    {"INSERT INTO t SELECT a FROM u", 0, VDB_E_COLUMN_COUNT},
    {"SELECT a FROM t WHERE a IN (SELECT a, b FROM u)", 0, 0, VDB_E_COLUMN_COUNT},
    {"SELECT DISTINCT a FROM t WHERE a IN (SELECT a, b FROM u)", 0, VDB_E_COLUMN_COUNT},
    {"CREATE TABLE k (a CHAR(1020))", VDB_E_ROW_TOO_LONG, 0},
    {"SELECT a FROM t WHERE a = (SELECT a FROM u)", 0, 0, VDB_E_SUBQUERY_ROWS},
    {"SELECT a FROM t WHERE a = (SELECT a FROM u) ORDER BY a", 0, VDB_E_SUBQUERY_ROWS},
    {"CREATE TABLE k (a INT, PRIMARY KEY (a))", VDB_E_KEY_NULLABLE, 0},
    {"CREATE TABLE k (a INT NOT NULL PRIMARY KEY, PRIMARY KEY (a))", VDB_E_TWO_PRIMARY, 0},
    {"CREATE TABLE k (a INT NOT NULL, UNIQUE (a), UNIQUE (a))", VDB_E_DUP_UNIQUE, 0},
    {"INSERT INTO n (b) VALUES (1)", 0, VDB_E_NULL_NOT_NULL},
    {"UPDATE n SET a = NULL", 0, VDB_E_NULL_NOT_NULL},
};

TEST_F(ApiTest, EveryCodeReachesTheCaller) {
    ASSERT_EQ(run("CREATE TABLE t (a INT, b INT, c DATETIME)"), 0);
    ASSERT_EQ(run("CREATE TABLE u (a INT, b INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE n (a INT NOT NULL, b INT)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1, 1, NULL)"), 0);
    ASSERT_EQ(run("INSERT INTO u VALUES (1, 1)"), 0);
    ASSERT_EQ(run("INSERT INTO u VALUES (2, 2)"), 0);
    ASSERT_EQ(run("INSERT INTO n VALUES (1, 1)"), 0);
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(c.text);
        VdbStatement* st = statement();
        EXPECT_EQ(vdb_prepare(st, c.text), c.prepare);
        EXPECT_EQ(vdb_error, c.prepare);
        if (c.prepare == 0) {
            EXPECT_EQ(vdb_execute(st, nullptr), c.execute);
            EXPECT_EQ(vdb_error, c.execute);
        }
        if (c.prepare == 0 && c.execute == 0 && std::strncmp(c.text, "SELECT", 6) == 0) {
            std::vector<Host> hosts{Host(VDB_TYPE_INTEGER, 4)};
            Array a(hosts);
            EXPECT_EQ(vdb_fetch(st, &a.array), c.fetch);
            EXPECT_EQ(vdb_error, c.fetch);
        }
        free_statement(st);
    }
    // A failed statement changed nothing.
    EXPECT_EQ(query("SELECT COUNT(*) FROM n", 1), Rows{"1"});
}

// One FROM list joins at most 64 tables; more fail at once with code 56,
// whose text says so, however long the list (10,000 tables took minutes),
// and the session goes on. A subquery has a list of its own.
TEST_F(ApiTest, AFromListJoinsAtMost64Tables) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (3)"), 0);
    auto joined = [](int n) {
        std::string from = " FROM t t0";
        for (int i = 1; i < n; ++i) from += ", t t" + std::to_string(i);
        return from;
    };
    EXPECT_EQ(query("SELECT t0.a + t63.a" + joined(64), 1), Rows{"6"});
    EXPECT_EQ(query("SELECT a FROM t WHERE EXISTS (SELECT t0.a" + joined(64) + ")", 1), Rows{"3"});
    for (int n : {65, 10000}) {
        SCOPED_TRACE(n);
        VdbStatement* st = statement();
        EXPECT_EQ(vdb_prepare(st, ("SELECT t0.a" + joined(n)).c_str()), VDB_E_TOO_MANY_TABLES);
        free_statement(st);
    }
    EXPECT_EQ(query("SELECT a FROM t", 1), Rows{"3"});
}

// CREATE TABLE checks the row's length before it compares the columns'
// names, so a list of any length is refused at once (the names of 100,000
// columns compared pair by pair did not finish in 20 s): a list too long for
// a row gives code 36 even when it names a column twice. Within the limit a
// name given twice (in any case) is code 32, and so is a key naming a column
// twice; a key's columns given twice as a key is code 44.
TEST_F(ApiTest, CreateTableChecksTheRowLengthBeforeTheNames) {
    auto columns = [](int n, const char* type, const char* first_name) {
        std::string text = "CREATE TABLE w (" + std::string(first_name) + " " + type;
        for (int i = 1; i < n; ++i) text += ", c" + std::to_string(i) + " " + type;
        return text;
    };
    // A key's column list: c0, c1, c2, then c1 again and again.
    auto key_of = [](int n) {
        std::string names = "(c0, c1, c2";
        for (int i = 3; i < n; ++i) names += ", c1";
        return names + ")";
    };
    struct Case {
        const char* what;
        std::string text;
        int code;
    } const cases[] = {
        {"100,000 columns, two named alike", columns(100000, "INTEGER", "c1") + ")", VDB_E_ROW_TOO_LONG},
        {"100,000 columns, each a key", columns(100000, "INTEGER NOT NULL UNIQUE", "c0") + ")", VDB_E_ROW_TOO_LONG},
        {"the longest row, two named alike", columns(339, "CHAR(1)", "C1") + ")", VDB_E_DUP_COLUMN},
        {"a foreign key of 50,000 names, one column twice",
         columns(3, "INTEGER NOT NULL", "c0") + ", FOREIGN KEY " + key_of(50000) + " REFERENCES w " + key_of(50000) +
             ")",
         VDB_E_DUP_COLUMN},
        {"the same key twice", columns(3, "INTEGER NOT NULL", "c0") + ", UNIQUE (c1, c2), UNIQUE (c2, c1))",
         VDB_E_DUP_UNIQUE},
        {"the longest row", columns(339, "CHAR(1)", "c0") + ")", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VdbStatement* st = statement();
        int rc = vdb_prepare(st, c.text.c_str());
        if (rc == 0) rc = vdb_execute(st, nullptr);
        EXPECT_EQ(rc, c.code);
        free_statement(st);
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM w", 1), Rows{"0"});
}

// A statement nested deeper than 1,000 levels (a chain of operators, nested
// parentheses or subqueries) is refused with code 58, not as memory running
// out (its text: Vdbsql.LongChainsOfOperatorsFailAndTheSessionGoesOn); the
// session goes on.
TEST_F(ApiTest, AStatementNestedTooDeeplyGetsItsOwnCode) {
    ASSERT_EQ(run("CREATE TABLE t (a INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    auto chain = [](int n) {
        std::string text = "SELECT COUNT(*) FROM t WHERE a = 0";
        for (int i = 0; i < n; ++i) text += " OR a = " + std::to_string(i % 3);
        return text;
    };
    std::string subqueries = "SELECT a FROM t";
    for (int i = 0; i < 2000; ++i) subqueries += " WHERE EXISTS (SELECT a FROM t";
    subqueries += std::string(2000, ')');
    const std::string parentheses =
        "SELECT a FROM t WHERE " + std::string(20000, '(') + "a = 1" + std::string(20000, ')');
    for (const std::string& text : {chain(1001), chain(40000), subqueries, parentheses}) {
        SCOPED_TRACE(text.substr(0, 60));
        VdbStatement* st = statement();
        EXPECT_EQ(vdb_prepare(st, text.c_str()), VDB_E_TOO_DEEP);
        free_statement(st);
    }
    EXPECT_EQ(query(chain(997), 1), Rows{"1"});
}

TEST_F(ApiTest, CodesOfHandlesBindsAndFiles) {
    ASSERT_EQ(run("CREATE TABLE t (a INT, b INT)"), 0);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT a FROM t WHERE a = :x AND b = :y"), 0);
    std::vector<Host> one{int_value(1)};
    Array binds(one);
    EXPECT_EQ(vdb_execute(st, &binds.array), VDB_E_BIND_COUNT);
    EXPECT_EQ(vdb_execute(st, nullptr), VDB_E_BIND_COUNT);
    VdbHostArray lying{1, 2, binds.array.entries};  // more in use than allocated
    EXPECT_EQ(vdb_execute(st, &lying), VDB_E_BIND_COUNT);

    VdbStatement* none = nullptr;
    VdbDatabase* missing = nullptr;
    EXPECT_EQ(vdb_statement_new(db_, &none, "Named"), 0);
    statements_.push_back(none);
    EXPECT_EQ(vdb_statement_new(db_, &none, "named"), VDB_E_DUP_STATEMENT);
    EXPECT_EQ(vdb_prepare(nullptr, "SELECT a FROM t"), VDB_E_BAD_HANDLE);
    EXPECT_EQ(vdb_execute(nullptr, nullptr), VDB_E_BAD_HANDLE);
    EXPECT_EQ(vdb_fetch(nullptr, nullptr), VDB_E_BAD_HANDLE);
    EXPECT_EQ(vdb_statement_free(nullptr), VDB_E_BAD_HANDLE);
    EXPECT_EQ(vdb_commit(nullptr), VDB_E_BAD_HANDLE);
    EXPECT_EQ(vdb_connect(&missing, dir_.file("absent.db").c_str()), VDB_E_OPEN_FILE);
    EXPECT_EQ(missing, nullptr);

    const std::string junk = dir_.write("junk.db", std::string(3072, 'x'));
    EXPECT_EQ(vdb_connect(&missing, junk.c_str()), VDB_E_DAMAGED);
    EXPECT_EQ(missing, nullptr);

    VdbStatement* nodb = statement(nullptr);
    nodb->database = nullptr;
    EXPECT_EQ(vdb_prepare(nodb, "SELECT a FROM t"), VDB_E_NO_DATABASE);
}

TEST_F(ApiTest, OutOfMemoryWhilePreparingIsCodeOne) {
    ASSERT_EQ(run("CREATE TABLE t (a INT, b CHAR(4))"), 0);
    static int budget = 0;
    // Every allocation that binding makes can fail; each failure is code 1
    // and leaves an empty record that prepares again.
    VdbStatement* st = statement();
    for (int allowed = 0; allowed < 200; ++allowed) {
        budget = allowed;
        vdb_alloc_fault_hook = [](size_t) { return budget-- <= 0; };
        int rc = vdb_prepare(st, "SELECT DISTINCT a, b FROM t WHERE a > 1 ORDER BY 2");
        vdb_alloc_fault_hook = nullptr;
        if (rc == 0) break;
        EXPECT_EQ(rc, VDB_E_NOMEM) << allowed;
        EXPECT_EQ(st->tree, nullptr);
    }
    ASSERT_EQ(vdb_prepare(st, "SELECT a FROM t"), 0);
    EXPECT_EQ(vdb_execute(st, nullptr), 0);
}

TEST(ApiText, ErrorTextsAreBoundedAndCarryTheSubcodeOfInternalErrors) {
    char buffer[1024];
    vdb_error_subcode = 10;
    EXPECT_EQ(vdb_error_text(VDB_E_INTERNAL, buffer, sizeof buffer), 0);
    std::string text = buffer;
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), " 10");
    EXPECT_EQ(vdb_error_text(VDB_E_SYNTAX, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer).find(" 10"), std::string::npos);

    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(vdb_error_text(VDB_E_INTERNAL, small, sizeof small), 0);
    EXPECT_EQ(std::strlen(small), 3u);
    small[0] = 'x';
    EXPECT_EQ(vdb_error_text(VDB_E_INTERNAL, small, 0), 0);
    EXPECT_EQ(small[0], 'x');
    vdb_error_subcode = 0;
}

TEST(ApiHostArray, IsZeroFilledWithCapacityAndCount) {
    VdbHostArray* a = vdb_host_array_new(3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->capacity, 3);
    EXPECT_EQ(a->count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a->entries[i].type, 0);
        EXPECT_EQ(a->entries[i].data, nullptr);
    }
    vdb_host_array_free(a);
    EXPECT_EQ(vdb_host_array_new(-1), nullptr);
    EXPECT_EQ(vdb_host_array_new(40000), nullptr);
    vdb_host_array_free(nullptr);
}

}  // namespace
