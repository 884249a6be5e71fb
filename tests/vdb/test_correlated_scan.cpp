// A subquery reads its table again for each row of its enclosing query; the
// comparisons of its number columns with the enclosing row's columns are
// judged on the stored rows as they are read, with the values that row has
// then. Each case gives the rows of the same query whose comparison is hidden
// in an OR with an IS NULL (evaluated row by row) and the count of rows
// worked out by hand:
// outer values that change from row to row and repeat, nulls on either side,
// numbers of different types, further conditions before and after, the
// subquery's table read itself or through a copy, and an enclosing query's
// grouping column.
#include <gtest/gtest.h>

#include <string>

#include "test_api_support.h"

namespace {

using namespace vdbapitest;

class CorrelatedScan : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(run("CREATE TABLE t (id INT, grp INT, val DOUBLE)"), 0);
        ASSERT_EQ(run("CREATE TABLE s (k INT, d DOUBLE, label CHAR(4))"), 0);
        // grp cycles through 0 to 4 (id 0 to 99), every seventh one null;
        // val is id / 10.
        for (int id = 0; id < 100; ++id) {
            const std::string grp = id % 7 == 3 ? "NULL" : std::to_string(id % 5);
            ASSERT_EQ(run("INSERT INTO t VALUES (" + std::to_string(id) + ", " + grp + ", " +
                          std::to_string(id / 10) + "." + std::to_string(id % 10) + ")"),
                      0);
        }
        const char* kRows[] = {
            "INSERT INTO s VALUES (1, 1.0, 'a')",     "INSERT INTO s VALUES (2, 2.5, 'b')",
            "INSERT INTO s VALUES (NULL, 3.0, 'c')",  "INSERT INTO s VALUES (1, NULL, 'd')",
            "INSERT INTO s VALUES (4, 4.0, 'e')",     "INSERT INTO s VALUES (9, 0.0, 'f')",
            "INSERT INTO s VALUES (0, -0.0, 'g')",
        };
        for (const char* sql : kRows) ASSERT_EQ(run(sql), 0) << sql;
        ASSERT_EQ(vdb_commit(db_), 0);
    }
};

TEST_F(CorrelatedScan, StoredRowsAreJudgedWithTheEnclosingRowsValues) {
    // Rows of t with grp g: 20 each, less the nulls (ids 3, 10, 17, ... have
    // null grp): grp 1 has 18, the others 17; 14 rows have a null grp.
    struct Case {
        const char* what;
        const char* sql;  // {C} stands for the comparison with the enclosing row
        const char* comparison;
        int ncols;
        size_t want_rows;
    };
    const Case kCases[] = {
        {"a count a row, the copy read again", "SELECT label FROM s WHERE 17 = (SELECT COUNT(*) FROM t WHERE {C})",
         "t.grp = s.k", 1, 3},
        {"a count in the condition", "SELECT label FROM s WHERE 17 < (SELECT COUNT(*) FROM t WHERE {C})",
         "t.grp = s.k", 1, 2},
        {"an aggregating enclosing query (the table read itself)",
         "SELECT COUNT(*), SUM(k) FROM s WHERE 17 < (SELECT COUNT(*) FROM t WHERE {C})", "t.grp = s.k", 2, 1},
        {"a double of the enclosing row", "SELECT label FROM s WHERE 17 = (SELECT COUNT(*) FROM t WHERE {C})",
         "t.grp = s.d", 1, 4},
        {"the enclosing column on the left", "SELECT label FROM s WHERE 200 < (SELECT SUM(val) FROM t WHERE {C})",
         "s.k >= t.grp", 1, 3},
        {"further conditions around it",
         "SELECT label FROM s WHERE 10 < (SELECT COUNT(*) FROM t WHERE t.val > 2.5 AND {C} AND t.id < 90)",
         "t.grp = s.k", 1, 4},
        {"EXISTS", "SELECT label FROM s WHERE EXISTS (SELECT id FROM t WHERE {C} AND t.id > 95)", "t.grp = s.k", 1,
         4},
        {"NOT EXISTS", "SELECT label FROM s WHERE NOT EXISTS (SELECT id FROM t WHERE {C} AND t.id > 95)",
         "t.grp = s.k", 1, 3},
        {"BETWEEN two columns of the enclosing row",
         "SELECT label FROM s WHERE 0 < (SELECT COUNT(*) FROM t WHERE {C})", "t.id BETWEEN s.k AND s.d", 1, 4},
        {"a grouping column of the enclosing query",
         "SELECT grp, COUNT(*) FROM t GROUP BY grp HAVING COUNT(*) - 13 > (SELECT COUNT(*) FROM s WHERE {C})",
         "s.k > t.grp", 2, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string stored = c.sql, evaluated = c.sql;
        stored.replace(stored.find("{C}"), 3, c.comparison);
        // A column that holds no null, of the subquery's table.
        const char* never = std::string(c.sql).find("FROM s WHERE") != std::string::npos ? "s.label" : "t.id";
        evaluated.replace(evaluated.find("{C}"), 3, std::string("(") + c.comparison + " OR " + never + " IS NULL)");
        const Rows want = query(evaluated, c.ncols);
        EXPECT_EQ(query(stored, c.ncols), want);
        EXPECT_EQ(want.size(), c.want_rows);
    }
    // Counts by hand: no grp is 2.5 or 9, a null matches nothing, -0.0 is 0.
    EXPECT_EQ(query("SELECT label FROM s WHERE 18 = (SELECT COUNT(*) FROM t WHERE t.grp = s.d)", 1), Rows{"a"});
    EXPECT_EQ(query("SELECT label FROM s WHERE 17 = (SELECT COUNT(*) FROM t WHERE t.grp = s.d)", 1),
              (Rows{"c", "e", "f", "g"}));
    EXPECT_EQ(query("SELECT label FROM s WHERE 0 = (SELECT COUNT(*) FROM t WHERE t.grp = s.k)", 1), (Rows{"c", "f"}));
}

}  // namespace
