// Subqueries that refer to outer columns, kept per value of those columns:
// a run is replayed for an outer row whose columns hold the same values, a
// run that stopped early is read on past its kept rows when a later outer
// row asks for more, a run's error comes back at the same place, and rows
// beyond the work memory are not kept. Each case must give what running the
// subquery afresh for every outer row gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_api_support.h"

namespace {

using namespace vdbapitest;

struct MemoCase {
    const char* what;
    const char* sql;
    int want_code;
    Rows want_rows;
};

class SubqueryMemo : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        const char* kSetup[] = {
            "CREATE TABLE d (v INT, w INT)", "CREATE TABLE t (k INT)",
            "INSERT INTO d VALUES (5, 1)", "INSERT INTO d VALUES (5, 3)", "INSERT INTO d VALUES (5, 9)",
            "INSERT INTO d VALUES (2, 1)", "INSERT INTO d VALUES (2, 3)", "INSERT INTO d VALUES (NULL, 1)",
            "INSERT INTO d VALUES (5, 2)",
            "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)", "INSERT INTO t VALUES (3)",
            "INSERT INTO t VALUES (NULL)",
        };
        for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    }

    // Executes a statement and fetches its single column as text.
    int execute_and_fetch(const char* sql, Rows* out) {
        VdbStatement* st = statement();
        int rc = vdb_prepare(st, sql);
        if (rc == 0) rc = vdb_execute(st, nullptr);
        if (rc == 0) {
            std::vector<Host> hosts;
            hosts.emplace_back(VDB_TYPE_CHAR, 40);
            Array a(hosts);
            while ((rc = vdb_fetch(st, &a.array)) == 0) {
                out->push_back(hosts[0].indicator == -1 ? "NULL" : std::string(hosts[0].buffer.data()));
            }
            if (rc == VDB_E_END_OF_DATA) rc = 0;
        }
        free_statement(st);
        return rc;
    }
};

TEST_F(SubqueryMemo, KeptRunsGiveWhatAFreshRunGives) {
    const MemoCase kCases[] = {
        {"EXISTS with repeated outer values", "SELECT w FROM d WHERE EXISTS (SELECT k FROM t WHERE t.k = d.w AND t.k < d.v)",
         0, {"1", "3", "1", "2"}},
        {"NOT EXISTS", "SELECT w FROM d WHERE NOT EXISTS (SELECT k FROM t WHERE t.k = d.w AND t.k < d.v)", 0,
         {"9", "3", "1"}},
        {"ANY read on past a run that stopped early", "SELECT w FROM d WHERE w = ANY (SELECT k FROM t WHERE t.k < d.v)",
         0, {"1", "3", "1", "2"}},
        {"NOT IN over the whole run", "SELECT w FROM d WHERE NOT w IN (SELECT k + 1 FROM t WHERE t.k < d.v)", 0,
         {"1", "9", "1", "3", "1"}},
        {"scalar subquery of two rows fails at the same outer row",
         "SELECT w FROM d WHERE w = (SELECT k FROM t WHERE t.k < d.v)", VDB_E_SUBQUERY_ROWS, {}},
        {"scalar subquery of one row per outer value", "SELECT w FROM d WHERE w = (SELECT MAX(k) FROM t WHERE t.k < d.v)",
         0, {"3", "1"}},
    };
    for (const MemoCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Rows got;
        EXPECT_EQ(execute_and_fetch(c.sql, &got), c.want_code);
        EXPECT_EQ(got, c.want_rows);
    }
}

TEST_F(SubqueryMemo, RunsBeyondTheWorkMemoryAreNotKept) {
    ASSERT_EQ(run("CREATE TABLE big (k INT)"), 0);
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO big VALUES (:k)"), 0);
    for (int i = 0; i < 5000; ++i) {
        std::vector<Host> hosts{int_value(i)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    const char* sql = "SELECT w FROM d WHERE NOT w IN (SELECT k + 100 FROM big WHERE big.k < d.v * 1000)";
    const Rows want{"1", "3", "9", "1", "3", "1", "2"};
    Rows kept;
    ASSERT_EQ(execute_and_fetch(sql, &kept), 0);
    EXPECT_EQ(kept, want);
    // 5,000 values take more than 64 KB.
    setenv("VDB_WORK_MEMORY", "65536", 1);
    Rows dropped;
    int rc = execute_and_fetch(sql, &dropped);
    unsetenv("VDB_WORK_MEMORY");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(dropped, want);
}

}  // namespace
