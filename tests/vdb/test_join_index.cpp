// Equality joins read through an index of the inner table's rows: each case
// runs a join whose condition holds an equality of an inner and an outer
// column, and the same join with that equality hidden inside an OR, which is
// read by the plain nested loop. Both must give the same rows in the same
// order: duplicates, nulls (never equal), numbers of different types compared
// in their common type, texts of different widths, further conditions, three
// tables, and joins inside subqueries. A join whose index would not fit the
// work memory is read by the nested loop and gives the same rows too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_api_support.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"

namespace {

using namespace vdbapitest;

struct JoinCase {
    const char* what;
    const char* sql;   // {J} stands for the equality
    const char* join;  // the equality
    int ncols;
    size_t want_rows;
};

class JoinIndex : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        const char* kSetup[] = {
            "CREATE TABLE a (k INT, s INT, name CHAR(6))",
            "CREATE TABLE b (k INT, d DOUBLE, r FLOAT, name CHAR(10))",
            "CREATE TABLE c (k INT, w INT)",
            "INSERT INTO a VALUES (1, 1, 'one')",   "INSERT INTO a VALUES (2, 2, 'two')",
            "INSERT INTO a VALUES (NULL, 3, NULL)", "INSERT INTO a VALUES (2, 4, 'two')",
            "INSERT INTO a VALUES (3, NULL, 'x')",  "INSERT INTO a VALUES (5, 5, 'five')",
            "INSERT INTO b VALUES (2, 2.0, 0.5, 'two')",   "INSERT INTO b VALUES (1, 1.5, 1.0, 'one')",
            "INSERT INTO b VALUES (2, 2.5, 2.0, 'two')",   "INSERT INTO b VALUES (NULL, 5.0, NULL, NULL)",
            "INSERT INTO b VALUES (3, 3.0, 3.0, 'three')", "INSERT INTO b VALUES (2, NULL, 0.1, 'x')",
            "INSERT INTO b VALUES (7, 1.0, 5.0, 'five')",
            "INSERT INTO c VALUES (2, 20)", "INSERT INTO c VALUES (3, 30)", "INSERT INTO c VALUES (2, 21)",
            "INSERT INTO c VALUES (NULL, 0)",
        };
        for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    }

    static std::string with(const char* sql, const std::string& join) {
        std::string out = sql;
        for (size_t at; (at = out.find("{J}")) != std::string::npos;) out.replace(at, 3, join);
        return out;
    }
};

TEST_F(JoinIndex, IndexedJoinsGiveTheNestedLoopsRowsInItsOrder) {
    const JoinCase kCases[] = {
        {"integers with duplicates and nulls", "SELECT a.k, a.s, b.d FROM a, b WHERE {J}", "a.k = b.k", 3, 8},
        {"the equality written inner first", "SELECT a.s, b.d FROM a, b WHERE {J}", "b.k = a.k", 2, 8},
        {"an integer and a double", "SELECT a.k, b.d FROM a, b WHERE {J}", "a.k = b.d", 2, 5},
        {"an integer and a float", "SELECT a.s, b.r FROM a, b WHERE {J}", "a.s = b.r", 2, 4},
        {"a double outer, an integer inner", "SELECT b.d, a.k FROM b, a WHERE {J}", "b.d = a.k", 2, 5},
        {"texts of different widths", "SELECT a.name, b.k FROM a, b WHERE {J}", "a.name = b.name", 2, 7},
        {"further conditions", "SELECT a.k, b.d FROM a, b WHERE {J} AND b.d > 1.8 AND a.s < 4", "a.k = b.k", 2, 2},
        {"three tables", "SELECT a.s, b.d, c.w FROM a, b, c WHERE {J} AND c.k = b.k", "a.k = b.k", 3, 13},
        {"aggregates", "SELECT COUNT(*), SUM(b.d), MAX(a.s) FROM a, b WHERE {J}", "a.k = b.k", 3, 1},
        {"DISTINCT", "SELECT DISTINCT a.k FROM a, b WHERE {J}", "a.k = b.k", 1, 3},
        {"ORDER BY", "SELECT a.s, b.d FROM a, b WHERE {J} ORDER BY 2 DESC", "a.k = b.k", 2, 8},
        {"inside a correlated subquery",
         "SELECT s FROM a WHERE EXISTS (SELECT b.k FROM b, c WHERE {J} AND c.k = a.k)", "b.k = c.k", 1, 3},
        {"inside an IN subquery", "SELECT k FROM c WHERE w IN (SELECT c2.w FROM b, c c2 WHERE {J})", "b.k = c2.k",
         1, 3},
        {"no row of the inner table matches", "SELECT a.k FROM a, b WHERE {J} AND b.k > 100", "a.k = b.k", 1, 0},
    };
    for (const JoinCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Rows indexed = query(with(c.sql, c.join), c.ncols);
        Rows looped = query(with(c.sql, std::string("(") + c.join + " OR 1 = 0)"), c.ncols);
        EXPECT_EQ(indexed, looped);
        EXPECT_EQ(indexed.size(), c.want_rows);
    }
}

TEST_F(JoinIndex, AnIndexBeyondTheWorkMemoryIsNotMade) {
    ASSERT_EQ(run("CREATE TABLE big (k INT, v INT)"), 0);
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO big VALUES (:k, :v)"), 0);
    for (int i = 0; i < 6000; ++i) {
        std::vector<Host> hosts{int_value(i % 4), int_value(i)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    const std::string sql = "SELECT c.w, COUNT(*), SUM(big.v) FROM c, big WHERE c.k = big.k GROUP BY c.w";
    const std::string plain = "SELECT c.w, big.v FROM c, big WHERE c.k = big.k";
    Rows indexed = query(sql, 3);
    Rows indexed_rows = query(plain, 2);
    // 6,000 rows need 96,000 bytes of index.
    setenv("VDB_WORK_MEMORY", "65536", 1);
    Rows looped = query(sql, 3);
    Rows looped_rows = query(plain, 2);
    unsetenv("VDB_WORK_MEMORY");
    EXPECT_EQ(indexed, looped);
    EXPECT_EQ(indexed_rows, looped_rows);
    EXPECT_EQ(indexed_rows.size(), 4500u);  // c has keys 2, 3, 2 and a null
}

// Every query gives its temporary tables' pages back to the temporary
// database's free list, whose end it remembers; the pages are taken again by
// the next query, so the file stops growing and the results stay the same.
TEST_F(JoinIndex, TemporaryPagesAreTakenAgainRunAfterRun) {
    const std::string sql = "SELECT a.s, b.d FROM a, b WHERE a.k = b.k AND a.s IN (SELECT w FROM c) ORDER BY 2";
    Rows first = query(sql, 2);
    ASSERT_NE(vdb_engine.temp_db, nullptr);
    long size = 0;
    for (int run = 0; run < 60; ++run) {
        EXPECT_EQ(query(sql, 2), first);
        if (run == 9) size = vdb_file_length(vdb_engine.temp_db->stream);
    }
    EXPECT_EQ(vdb_file_length(vdb_engine.temp_db->stream), size);
}

}  // namespace
