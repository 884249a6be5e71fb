// The order in which a join delivers its rows: the nested loop runs over the
// FROM entries as written, the first outermost, so the rows of a join come in
// the order of the first table's rows, and for each of them in the order of
// the second table's. The equality index over an inner table keeps that
// order whichever table is the smaller, wherever the order can be seen: in
// the rows a SELECT delivers, the rows an INSERT ... SELECT stores, and the
// order in which a sum of reals adds its values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_api_support.h"

namespace {

using namespace vdbapitest;

class JoinOrder : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // t is the smaller table; u has its matches spread over its rows.
        const char* kSetup[] = {
            "CREATE TABLE t (x INT, n CHAR(4), d DOUBLE)",
            "CREATE TABLE u (y INT, m CHAR(4))",
            "CREATE TABLE r (n CHAR(4), m CHAR(4))",
            "INSERT INTO t VALUES (1, 't1', 1.0)",
            "INSERT INTO t VALUES (2, 't2', 9007199254740992.0)",
            "INSERT INTO u VALUES (2, 'u1')",
            "INSERT INTO u VALUES (1, 'u2')",
            "INSERT INTO u VALUES (1, 'u3')",
            "INSERT INTO u VALUES (3, 'u4')",
            "INSERT INTO u VALUES (1, 'u5')",
            "INSERT INTO u VALUES (1, 'u6')",
        };
        for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    }
};

TEST_F(JoinOrder, RowsComeInTheFirstTablesOrderThenTheSeconds) {
    struct Case {
        const char* sql;
        Rows want;
    };
    const Case kCases[] = {
        {"SELECT n, m FROM t, u WHERE t.x = u.y", {"t1|u2", "t1|u3", "t1|u5", "t1|u6", "t2|u1"}},
        {"SELECT n, m FROM u, t WHERE u.y = t.x", {"t2|u1", "t1|u2", "t1|u3", "t1|u5", "t1|u6"}},
        {"SELECT n, m FROM t, u WHERE t.x = u.y AND m <> 'u3'", {"t1|u2", "t1|u5", "t1|u6", "t2|u1"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, c.sql), 0);
        // Executed again, the statement gives its rows in the same order.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(vdb_execute(st, nullptr), 0);
            EXPECT_EQ(rows(st, 2), c.want);
        }
        free_statement(st);
    }
}

TEST_F(JoinOrder, InsertFromAJoinStoresTheRowsInTheJoinsOrder) {
    ASSERT_EQ(run("INSERT INTO r SELECT n, m FROM t, u WHERE t.x = u.y"), 0);
    EXPECT_EQ(query("SELECT n, m FROM r", 2), (Rows{"t1|u2", "t1|u3", "t1|u5", "t1|u6", "t2|u1"}));
}

// A sum of doubles adds in the order the rows come: four ones first, which
// add up to 4 before 2^53 comes; after it, each one would be lost to
// rounding.
TEST_F(JoinOrder, ASumOfRealsOverAJoinAddsInTheJoinsOrder) {
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT SUM(d) FROM t, u WHERE t.x = u.y"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    std::vector<Host> hosts{Host(VDB_TYPE_DOUBLE, 8)};
    Array a(hosts);
    ASSERT_EQ(vdb_fetch(st, &a.array), 0);
    double sum = 0;
    std::memcpy(&sum, hosts[0].buffer.data(), sizeof sum);
    EXPECT_EQ(sum, 9007199254740996.0);
    free_statement(st);
}

// Each inner table restarts for every row of the tables before it, and its
// rows come in its own order.
TEST_F(JoinOrder, ThreeTablesNestInTheOrderWritten) {
    for (const char* sql : {"CREATE TABLE v (z INT, o CHAR(4))", "INSERT INTO v VALUES (1, 'v1')",
                            "INSERT INTO v VALUES (2, 'v2')", "INSERT INTO v VALUES (1, 'v3')"}) {
        ASSERT_EQ(run(sql), 0) << sql;
    }
    EXPECT_EQ(query("SELECT n, m, o FROM t, u, v WHERE t.x = u.y AND v.z = u.y", 3),
              (Rows{"t1|u2|v1", "t1|u2|v3", "t1|u3|v1", "t1|u3|v3", "t1|u5|v1", "t1|u5|v3", "t1|u6|v1", "t1|u6|v3",
                    "t2|u1|v2"}));
    EXPECT_EQ(query("SELECT n, m, o FROM v, t, u WHERE t.x = u.y AND v.z = u.y", 3),
              (Rows{"t1|u2|v1", "t1|u3|v1", "t1|u5|v1", "t1|u6|v1", "t2|u1|v2", "t1|u2|v3", "t1|u3|v3", "t1|u5|v3",
                    "t1|u6|v3"}));
}

}  // namespace
