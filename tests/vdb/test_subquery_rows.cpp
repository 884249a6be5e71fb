// Subqueries run once and replayed: a subquery that refers to no column
// outside it gives the same rows for every outer row, and is read once per
// execution. These cases check that replayed rows give exactly what a fresh
// run gives (order, nulls, the error of a second row, nesting), that a
// subquery referring to an outer column from any depth is still run per
// outer row, and that the next execution reads the tables again.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "test_api_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define SUBQUERY_ROWS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUBQUERY_ROWS_ASAN 1
#endif
#endif
#ifdef SUBQUERY_ROWS_ASAN
// The address sanitizer's count of the bytes its allocator hands out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using namespace vdbapitest;

using Rows = std::vector<std::string>;

// The bytes the process's heap hands out at the moment.
size_t subquery_rows_heap_in_use() {
#ifdef SUBQUERY_ROWS_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

struct SubqueryCase {
    const char* what;
    const char* sql;
    int want_code;  // of the execution or of a fetch
    Rows want_rows;
};

class SubqueryRows : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        const char* kSetup[] = {
            "CREATE TABLE s (v INT)", "CREATE TABLE t (k INT)",
            "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)", "INSERT INTO t VALUES (3)",
            "INSERT INTO t VALUES (NULL)",
        };
        for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
        for (int v = 1; v <= 6; ++v) ASSERT_EQ(run("INSERT INTO s VALUES (" + std::to_string(v) + ")"), 0);
    }

    // Executes a prepared statement and fetches its single column as text.
    int execute_and_fetch(VdbStatement* st, Rows* out) {
        int rc = vdb_execute(st, nullptr);
        if (rc != 0) return rc;
        std::vector<Host> hosts;
        hosts.emplace_back(VDB_TYPE_CHAR, 40);
        Array a(hosts);
        while ((rc = vdb_fetch(st, &a.array)) == 0) {
            out->push_back(hosts[0].indicator == -1 ? "NULL" : std::string(hosts[0].buffer.data()));
        }
        return rc == VDB_E_END_OF_DATA ? 0 : rc;
    }
};

TEST_F(SubqueryRows, ReplayedAndCorrelatedSubqueriesGiveTheRowsOfAFreshRun) {
    const SubqueryCase kCases[] = {
        {"uncorrelated scalar subquery", "SELECT v FROM s WHERE v > (SELECT MAX(k) FROM t)", 0, {"4", "5", "6"}},
        {"uncorrelated scalar subquery of two rows is an error at every outer row",
         "SELECT v FROM s WHERE v = (SELECT k FROM t)", VDB_E_SUBQUERY_ROWS, {}},
        {"uncorrelated scalar subquery of no row is null", "SELECT v FROM s WHERE v = (SELECT k FROM t WHERE k > 9)",
         0, {}},
        {"uncorrelated IN", "SELECT v FROM s WHERE v IN (SELECT k FROM t)", 0, {"1", "2", "3"}},
        {"uncorrelated NOT IN meets the null last", "SELECT v FROM s WHERE NOT v IN (SELECT k FROM t)", 0, {}},
        {"uncorrelated ALL with a null", "SELECT v FROM s WHERE v > ALL (SELECT k FROM t)", 0, {}},
        {"uncorrelated ANY replayed past its first true row", "SELECT v FROM s WHERE v < ANY (SELECT k FROM t)", 0,
         {"1", "2"}},
        {"uncorrelated EXISTS", "SELECT v FROM s WHERE EXISTS (SELECT k FROM t WHERE k = 2)", 0,
         {"1", "2", "3", "4", "5", "6"}},
        {"uncorrelated NOT EXISTS", "SELECT v FROM s WHERE NOT EXISTS (SELECT k FROM t WHERE k = 9)", 0,
         {"1", "2", "3", "4", "5", "6"}},
        {"correlated EXISTS", "SELECT v FROM s WHERE EXISTS (SELECT k FROM t WHERE t.k = s.v)", 0,
         {"1", "2", "3"}},
        {"correlated scalar subquery", "SELECT v FROM s WHERE v = (SELECT k + 3 FROM t WHERE t.k + 3 = s.v)", 0,
         {"4", "5", "6"}},
        {"uncorrelated subquery with a subquery correlated to it",
         "SELECT v FROM s WHERE v IN (SELECT k FROM t WHERE EXISTS (SELECT v FROM s s2 WHERE s2.v = t.k + 2))", 0,
         {"1", "2", "3"}},
        {"a subquery correlated to the outer query from two levels down",
         "SELECT v FROM s WHERE EXISTS (SELECT k FROM t WHERE EXISTS "
         "(SELECT v FROM s s2 WHERE s2.v = s.v AND s2.v = t.k))",
         0, {"1", "2", "3"}},
        {"DISTINCT subquery", "SELECT v FROM s WHERE v IN (SELECT DISTINCT k + 1 FROM t, s WHERE s.v = t.k)", 0,
         {"2", "3", "4"}},
    };
    for (const SubqueryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        VdbStatement* st = statement();
        Rows got;
        int rc = vdb_prepare(st, c.sql);
        if (rc == 0) rc = execute_and_fetch(st, &got);
        EXPECT_EQ(rc, c.want_code);
        EXPECT_EQ(got, c.want_rows);
        free_statement(st);
    }
}

TEST_F(SubqueryRows, NestedInNineDeepIsReadOncePerExecution) {
    // Run again for every outer row, each level multiplies the work by the
    // rows of the level around it: 6^9 passes. Read once, it takes nothing.
    std::string sql = "SELECT COUNT(*) FROM s WHERE v IN (SELECT v FROM s";
    for (int level = 0; level < 8; ++level) sql += " WHERE v IN (SELECT v FROM s";
    sql += std::string(9, ')');
    // Timed by the process's CPU time, which other work on the machine does
    // not stretch: read once it is milliseconds, run again for every outer
    // row it would be minutes.
    const std::clock_t start = std::clock();
    EXPECT_EQ(query(sql, 1), Rows{"6"});
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_LT(seconds, 5.0);
}

TEST_F(SubqueryRows, EachExecutionReadsTheTablesAgain) {
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT v FROM s WHERE v IN (SELECT k + 3 FROM t)"), 0);
    Rows first;
    ASSERT_EQ(execute_and_fetch(st, &first), 0);
    EXPECT_EQ(first, (Rows{"4", "5", "6"}));
    ASSERT_EQ(run("DELETE FROM t WHERE k = 2"), 0);
    Rows second;
    ASSERT_EQ(execute_and_fetch(st, &second), 0);
    EXPECT_EQ(second, (Rows{"4", "6"}));
    free_statement(st);

    // UPDATE and DELETE with a subquery kept over their target's rows.
    ASSERT_EQ(run("UPDATE s SET v = v + 10 WHERE v IN (SELECT MIN(k) FROM t)"), 0);
    EXPECT_EQ(query("SELECT v FROM s", 1), (Rows{"11", "2", "3", "4", "5", "6"}));
    ASSERT_EQ(run("DELETE FROM s WHERE v < (SELECT MAX(k) FROM t)"), 0);
    EXPECT_EQ(query("SELECT v FROM s", 1), (Rows{"11", "3", "4", "5", "6"}));
}

// A correlated subquery's kept runs stay within the work memory also when
// they keep no rows: here a NOT EXISTS that is true for nearly every one of
// 32,768 distinct outer values, each a run of no rows. Within a larger work
// memory the runs are given up once few of them are replayed: outer values
// that never repeat leave nothing kept.
TEST_F(SubqueryRows, RunsOfNoRowsKeptForManyOuterValuesStayWithinTheWorkMemory) {
    ASSERT_EQ(run("CREATE TABLE big (k INT)"), 0);
    ASSERT_EQ(run("INSERT INTO big VALUES (0)"), 0);
    for (int rows = 1; rows < 32768; rows *= 2) {
        ASSERT_EQ(run("INSERT INTO big SELECT k + " + std::to_string(rows) + " FROM big"), 0);
    }
    struct Case {
        const char* work_memory;
        const char* sql;
        long count;
    };
    const Case kCases[] = {
        {"65536", "SELECT k FROM big WHERE NOT EXISTS (SELECT v FROM s WHERE s.v = big.k)", 32768 - 6},  // s: 1 to 6
        {nullptr, "SELECT k FROM big WHERE NOT EXISTS (SELECT v FROM s WHERE s.v = big.k)", 32768 - 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        ost_test::ScopedEnv memory("VDB_WORK_MEMORY", c.work_memory);
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, c.sql), 0);
        const size_t before = subquery_rows_heap_in_use();
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        std::vector<Host> hosts;
        hosts.emplace_back(VDB_TYPE_INTEGER, 4);
        Array a(hosts);
        size_t most = before;
        long count = 0;
        int rc = 0;
        while ((rc = vdb_fetch(st, &a.array)) == 0) {
            ++count;
            most = std::max(most, subquery_rows_heap_in_use());
        }
        EXPECT_EQ(rc, VDB_E_END_OF_DATA);
        EXPECT_EQ(count, c.count);
        EXPECT_LT(most - before, size_t{1} << 20);
        free_statement(st);
    }
}

}  // namespace
