// Equality joins read through an index of one table's rows: each case runs a
// join whose condition holds an equality of an inner and an outer column, and
// the same join with that equality hidden inside an OR, which is read by the
// plain nested loop. Both must give the same rows (a join of two tables may
// come in another order: it indexes the smaller side): duplicates, nulls
// (never equal), numbers of different types compared in their common type,
// texts of different widths, further conditions, three tables, and joins
// inside subqueries. A join of two tables gives the rows a brute-force
// reference gives whichever side is the smaller. A join whose index would not
// fit the join memory is built in a file and gives the same rows in the same
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/osfile.h"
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

    static Rows sorted(Rows rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static std::string with(const char* sql, const std::string& join) {
        std::string out = sql;
        for (size_t at; (at = out.find("{J}")) != std::string::npos;) out.replace(at, 3, join);
        return out;
    }
};

TEST_F(JoinIndex, IndexedJoinsGiveTheNestedLoopsRows) {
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
        {"no row of the outer table is left", "SELECT a.k FROM a, b WHERE {J} AND a.s > 100", "a.k = b.k", 1, 0},
        {"the smaller table inner", "SELECT b.d, c.w FROM b, c WHERE {J}", "b.k = c.k", 2, 7},
        {"the smaller table outer", "SELECT b.d, c.w FROM c, b WHERE {J}", "b.k = c.k", 2, 7},
        {"inside a correlated subquery, the smaller table outer",
         "SELECT s FROM a WHERE EXISTS (SELECT b.k FROM c, b WHERE {J} AND c.k = a.k)", "b.k = c.k", 1, 3},
    };
    for (const JoinCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Rows indexed = query(with(c.sql, c.join), c.ncols);
        Rows looped = query(with(c.sql, std::string("(") + c.join + " OR 1 = 0)"), c.ncols);
        EXPECT_EQ(sorted(indexed), sorted(looped));
        EXPECT_EQ(indexed.size(), c.want_rows);
    }
}

// An equality of two numbers, one worked out from the inner table's columns
// and the other from the outer tables', is read through an index of the
// inner table hashed by its side's values: the rows are the nested loop's
// rows in the nested loop's order, with nulls (a null column, a division by
// zero) never equal, integers met by doubles and floats in their common
// type, and keys made of two outer tables.
TEST_F(JoinIndex, JoinsOnNumberExpressionsGiveTheNestedLoopsRowsInOrder) {
    const JoinCase kCases[] = {
        {"an outer expression", "SELECT a.k, a.s, b.d FROM a, b WHERE {J}", "b.k = a.k + 1", 3, 5},
        {"an inner expression", "SELECT a.k, a.s, b.d FROM a, b WHERE {J}", "a.k = b.k - 1", 3, 5},
        {"doubles on both sides", "SELECT a.s, b.d FROM a, b WHERE {J}", "a.s * 0.5 = b.d - 1.0", 2, 4},
        {"a division: a double met by integers", "SELECT a.s, b.k, b.d FROM a, b WHERE {J}", "b.k = a.s / 2", 3, 4},
        {"divisions by zero are null", "SELECT a.s, b.k FROM a, b WHERE {J}", "b.k = a.s / (a.k - 2)", 2, 0},
        {"a float inner expression", "SELECT a.k, b.r FROM a, b WHERE {J}", "b.r * 2 = a.k", 2, 3},
        {"negated keys, three tables", "SELECT a.s, b.d, c.w FROM a, b, c WHERE {J} AND c.k = b.k", "-b.k = -a.k",
         3, 13},
        {"a key made of two outer tables", "SELECT a.s, c.w, b.d FROM a, c, b WHERE a.k = c.k AND {J}",
         "b.k = a.k + c.k - 2", 3, 12},
        {"ORDER BY", "SELECT a.s, b.d FROM a, b WHERE {J} ORDER BY 2 DESC", "a.k + 0 = b.k", 2, 8},
        {"aggregates", "SELECT COUNT(*), SUM(b.d), MAX(a.s) FROM a, b WHERE {J}", "a.k * 1 = b.k", 3, 1},
        {"inside a correlated subquery",
         "SELECT s FROM a WHERE EXISTS (SELECT b.k FROM b, c WHERE {J} AND c.k = a.k)", "b.k = c.k * 1", 1, 3},
    };
    for (const JoinCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Rows indexed = query(with(c.sql, c.join), c.ncols);
        Rows looped = query(with(c.sql, std::string("(") + c.join + " OR 1 = 0)"), c.ncols);
        EXPECT_EQ(indexed, looped);
        EXPECT_EQ(indexed.size(), c.want_rows);
    }
}

// A grouped join reads its inner entries through their index (or joins them
// by pairs), and gives the nested loops' groups in their order, with each
// group's rows taken in the same order (sums of doubles come out digit for
// digit): null keys and null groups, HAVING, aggregates of both tables,
// DISTINCT aggregates, ORDER BY, three tables and empty sides. Grouped by
// hashing, an inner table with grouping columns is indexed too; a DISTINCT
// aggregate keeps the grouping by sorted scans, where only the entries after
// the last grouped one are indexed.
TEST_F(JoinIndex, GroupedJoinsReadTheIndexAndGiveTheNestedLoopsGroups) {
    struct GroupedCase {
        const char* what;
        const char* sql;   // {J} stands for the equality
        const char* join;  // the equality
        int ncols;
        size_t want_rows;
        bool indexed;  // the inner rows are looked up in an index or joined by pairs
    };
    const GroupedCase kCases[] = {
        {"grouped by a text of the outer table",
         "SELECT a.name, COUNT(*), SUM(b.d) FROM a, b WHERE {J} GROUP BY a.name", "a.k = b.k", 3, 3, true},
        {"grouped by a number, a null group",
         "SELECT a.s, COUNT(*), SUM(b.d), MAX(b.r) FROM a, b WHERE {J} GROUP BY a.s", "a.k = b.k", 4, 4, true},
        {"grouped by the join's key", "SELECT a.k, COUNT(*), SUM(b.r), AVG(b.d) FROM a, b WHERE {J} GROUP BY a.k",
         "a.k = b.k", 4, 3, true},
        {"HAVING", "SELECT a.s, SUM(b.d) FROM a, b WHERE {J} GROUP BY a.s HAVING COUNT(*) > 1", "a.k = b.k", 2, 2,
         true},
        {"aggregates of both tables",
         "SELECT a.name, MIN(a.s), MAX(b.name), MIN(b.d) FROM a, b WHERE {J} GROUP BY a.name", "a.k = b.k", 4, 3, true},
        {"a DISTINCT aggregate", "SELECT a.name, COUNT(DISTINCT b.k), SUM(b.r) FROM a, b WHERE {J} GROUP BY a.name",
         "a.k = b.k", 3, 3, true},
        {"ORDER BY an aggregate", "SELECT a.name, SUM(b.d) FROM a, b WHERE {J} GROUP BY a.name ORDER BY 2 DESC",
         "a.k = b.k", 2, 3, true},
        {"two grouping columns, a further condition",
         "SELECT a.name, a.s, COUNT(*) FROM a, b WHERE {J} AND b.d > 1.8 GROUP BY a.name, a.s", "a.k = b.k", 3, 3,
         true},
        {"three tables",
         "SELECT a.name, COUNT(*), SUM(c.w), SUM(b.d) FROM a, b, c WHERE {J} AND (c.k = b.k OR 1 = 0) GROUP BY a.name",
         "a.k = b.k", 4, 2, true},
        {"a number expression", "SELECT a.name, COUNT(*), SUM(b.d) FROM a, b WHERE {J} GROUP BY a.name",
         "b.k = a.k + 1", 3, 2, true},
        {"the smaller table outer", "SELECT c.w, COUNT(*), SUM(b.d) FROM c, b WHERE {J} GROUP BY c.w", "b.k = c.k", 3,
         3, true},
        {"no row of the inner table passes its condition: nothing to look up",
         "SELECT a.name, COUNT(*) FROM a, b WHERE {J} AND b.k > 100 GROUP BY a.name", "a.k = b.k", 2, 0, false},
        {"no row of the outer table is left",
         "SELECT a.name, COUNT(*) FROM a, b WHERE {J} AND a.s > 100 GROUP BY a.name", "a.k = b.k", 2, 0, true},
        {"grouping columns of both tables",
         "SELECT a.name, b.name, COUNT(*) FROM a, b WHERE {J} GROUP BY a.name, b.name", "a.k = b.k", 3, 4, true},
        {"grouped by a table after the joined one",
         "SELECT c.w, COUNT(*), SUM(b.d) FROM a, b, c WHERE {J} AND (c.k = b.k OR 1 = 0) GROUP BY c.w", "a.k = b.k", 3,
         3, true},
        {"grouping columns of both tables, a DISTINCT aggregate",
         "SELECT a.name, b.name, COUNT(DISTINCT b.d) FROM a, b WHERE {J} GROUP BY a.name, b.name", "a.k = b.k", 3, 4,
         false},
    };
    for (const GroupedCase& c : kCases) {
        SCOPED_TRACE(c.what);
        vdb_engine.join_index_probes = 0;
        vdb_engine.last_pair_join = 0;
        const Rows looped = query(with(c.sql, std::string("(") + c.join + " OR 1 = 0)"), c.ncols);
        EXPECT_EQ(vdb_engine.join_index_probes, 0);
        EXPECT_EQ(vdb_engine.last_pair_join, 0);
        EXPECT_EQ(looped.size(), c.want_rows);
        EXPECT_EQ(query(with(c.sql, c.join), c.ncols), looped);
        EXPECT_EQ(vdb_engine.join_index_probes > 0 || vdb_engine.last_pair_join != 0, c.indexed);
    }
}

// A grouped join grouped by hashing the rows its loops make gives what the
// grouping by sorted scans gives (a DISTINCT aggregate keeps a query there):
// the same groups in the same order, each group's values taken in the same
// order, so sums and averages of doubles agree to the digit. Number, text
// and double keys, null keys and null join keys, grouping columns on the
// inner table or on both, three tables, HAVING, ORDER BY, a join with no
// equality, empty sides; and more groups than the sort memory holds (passes
// over the join, or its rows sorted), a join index past the work memory.
TEST_F(JoinIndex, GroupedJoinsByHashingGiveTheSortedScansGroups) {
    const char* kSetup[] = {
        "CREATE TABLE t (id INT, grp INT, val DOUBLE, name CHAR(8))",
        "CREATE TABLE u (k INT, w DOUBLE, name CHAR(8))",
        "CREATE TABLE s (k INT, label CHAR(6))",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    auto insert_rows = [this](const char* sql, int count, const std::function<std::vector<Host>(int)>& row) {
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, sql), 0);
        for (int i = 0; i < count; ++i) {
            std::vector<Host> hosts = row(i);
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0) << i;
        }
        free_statement(st);
    };
    auto real = [](double v) {
        Host h(VDB_TYPE_DOUBLE, 8);
        std::memcpy(h.buffer.data(), &v, sizeof v);
        return h;
    };
    // t: ids with duplicates and nulls, 400 groups and a null one, doubles
    // whose sums depend on their order, names with nulls.
    insert_rows("INSERT INTO t VALUES (:i, :g, :v, :n)", 1200, [&](int i) {
        return std::vector<Host>{i % 97 == 0 ? null_value() : int_value(i % 1150),
                                 i % 11 == 0 ? null_value() : int_value(i % 400), real((i * 37 % 1000) / 7.0 + 1e-9 * i),
                                 i % 13 == 0 ? null_value() : text_value("n" + std::to_string(i % 150))};
    });
    // u: join keys with duplicates, nulls and keys no row of t has.
    insert_rows("INSERT INTO u VALUES (:k, :w, :n)", 500, [&](int i) {
        return std::vector<Host>{i % 17 == 0 ? null_value() : int_value(i * 7 % 1400), real(i / 3.0 + 0.1),
                                 i % 19 == 0 ? null_value() : text_value("n" + std::to_string(i % 40))};
    });
    insert_rows("INSERT INTO s VALUES (:k, :l)", 50, [&](int i) {
        return std::vector<Host>{i == 7 ? null_value() : int_value(i * 12), text_value("l" + std::to_string(i % 7))};
    });
    ASSERT_EQ(vdb_commit(db_), 0);

    struct Case {
        const char* what;
        const char* sql;
        int ncols;
    };
    const Case kCases[] = {
        {"a number key, every aggregate",
         "SELECT t.grp, COUNT(*), COUNT(t.name), SUM(u.w), MIN(u.w), MAX(t.name), AVG(t.val) FROM t, u WHERE t.id = u.k "
         "GROUP BY t.grp",
         7},
        {"a text key", "SELECT t.name, COUNT(*), SUM(u.w), AVG(u.w) FROM t, u WHERE t.id = u.k GROUP BY t.name", 4},
        {"a double key", "SELECT t.val, COUNT(*), SUM(u.w) FROM t, u WHERE t.id = u.k GROUP BY t.val", 3},
        {"grouped by the inner table",
         "SELECT u.name, COUNT(t.name), SUM(t.val), MIN(t.name) FROM t, u WHERE t.id = u.k GROUP BY u.name", 4},
        {"grouped by both tables",
         "SELECT t.grp, u.name, COUNT(*), SUM(u.w) FROM t, u WHERE t.id = u.k GROUP BY t.grp, u.name", 4},
        {"a group for nearly every row, columns of one name in both tables",
         "SELECT u.w, t.name, u.name, COUNT(*), SUM(t.val) FROM t, u WHERE t.id = u.k GROUP BY u.w, t.name, u.name", 5},
        {"a text join, null join keys, grouped by the inner key",
         "SELECT u.k, COUNT(*), SUM(t.val) FROM t, u WHERE t.name = u.name GROUP BY u.k", 3},
        {"three tables",
         "SELECT s.label, t.grp, COUNT(*), SUM(u.w) FROM s, t, u WHERE s.k = t.grp AND t.id = u.k "
         "GROUP BY s.label, t.grp",
         4},
        {"HAVING", "SELECT t.grp, SUM(u.w) FROM t, u WHERE t.id = u.k GROUP BY t.grp HAVING COUNT(*) > 2", 2},
        {"ORDER BY an aggregate",
         "SELECT t.grp, SUM(u.w) FROM t, u WHERE t.id = u.k GROUP BY t.grp ORDER BY 2 DESC", 2},
        {"no aggregate", "SELECT t.grp FROM t, u WHERE t.id = u.k GROUP BY t.grp", 1},
        {"no equality to index", "SELECT s.label, COUNT(*), SUM(u.w) FROM s, u WHERE s.k * 60 > u.k GROUP BY s.label",
         3},
        {"an empty inner side", "SELECT t.grp, COUNT(*) FROM t, u WHERE t.id = u.k AND u.w < 0 GROUP BY t.grp", 2},
        {"an empty outer side", "SELECT t.grp, COUNT(*) FROM t, u WHERE t.id = u.k AND t.val < 0 GROUP BY t.grp", 2},
    };
    // The same query with a DISTINCT aggregate as its last column, grouped by
    // sorted scans; that column left out of its rows.
    auto by_sorted_scans = [this](const std::string& sql, int ncols) {
        std::string sorted_sql = sql;
        sorted_sql.insert(sorted_sql.find(" FROM "), ", COUNT(DISTINCT u.w)");
        Rows rows;
        for (const std::string& row : query(sorted_sql, ncols + 1)) rows.push_back(row.substr(0, row.rfind('|')));
        return rows;
    };
    struct Memory {
        const char* what;
        const char* sort;
        const char* work;
    };
    const Memory kMemories[] = {
        {"the default memory", nullptr, nullptr},
        {"groups past the sort memory", "4096", nullptr},
        {"a join index past the work memory", nullptr, "65536"},
        {"both", "4096", "65536"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Rows want = by_sorted_scans(c.sql, c.ncols);
        if (std::string(c.what).find("empty") == std::string::npos) {
            EXPECT_GT(want.size(), 1u);
        }
        for (const Memory& m : kMemories) {
            SCOPED_TRACE(m.what);
            std::optional<ost_test::ScopedEnv> sort, work;
            if (m.sort != nullptr) sort.emplace("VDB_SORT_MEMORY", m.sort);
            if (m.work != nullptr) work.emplace("VDB_WORK_MEMORY", m.work);
            EXPECT_EQ(query(c.sql, c.ncols), want);
        }
    }
}

// Two tables of different sizes, keys with duplicates and nulls, joined with
// either one first in FROM: the rows are those a brute-force loop over the
// inserted values gives, and a statement executed again gives them again.
TEST_F(JoinIndex, EitherSideSmallerGivesTheReferenceRows) {
    ASSERT_EQ(run("CREATE TABLE few (k INT, name CHAR(8), x INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE many (k INT, name CHAR(8), y INT)"), 0);
    struct Row {
        std::optional<int> k;
        std::string name;  // empty: null
        int value;
    };
    std::vector<Row> few, many;
    for (int i = 0; i < 40; ++i) {
        few.push_back({i % 9 == 0 ? std::nullopt : std::optional<int>(i % 13), i % 7 == 0 ? "" : "n" + std::to_string(i % 5), i});
    }
    for (int i = 0; i < 900; ++i) {
        many.push_back({i % 11 == 0 ? std::nullopt : std::optional<int>(i % 50), i % 6 == 0 ? "" : "n" + std::to_string(i % 8),
                        1000 + i});
    }
    auto insert = [this](const char* table, const std::vector<Row>& rows) {
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, (std::string("INSERT INTO ") + table + " VALUES (:k, :n, :v)").c_str()), 0);
        for (const Row& r : rows) {
            std::vector<Host> hosts{r.k ? int_value(*r.k) : null_value(), r.name.empty() ? null_value() : text_value(r.name),
                                    int_value(r.value)};
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0);
        }
        free_statement(st);
    };
    insert("few", few);
    insert("many", many);
    ASSERT_EQ(vdb_commit(db_), 0);

    Rows by_key, by_name;
    for (const Row& f : few) {
        for (const Row& m : many) {
            if (f.k && m.k && *f.k == *m.k) by_key.push_back(std::to_string(f.value) + "|" + std::to_string(m.value));
            if (!f.name.empty() && f.name == m.name) {
                by_name.push_back(std::to_string(f.value) + "|" + std::to_string(m.value));
            }
        }
    }
    std::sort(by_key.begin(), by_key.end());
    std::sort(by_name.begin(), by_name.end());
    ASSERT_FALSE(by_key.empty());

    struct Case {
        const char* what;
        const char* sql;
        const Rows* want;
    };
    const Case kCases[] = {
        {"the smaller table first", "SELECT few.x, many.y FROM few, many WHERE few.k = many.k", &by_key},
        {"the larger table first", "SELECT few.x, many.y FROM many, few WHERE many.k = few.k", &by_key},
        {"texts, the smaller table first", "SELECT few.x, many.y FROM few, many WHERE few.name = many.name", &by_name},
        {"texts, the larger table first", "SELECT few.x, many.y FROM many, few WHERE few.name = many.name", &by_name},
        {"ordered, the smaller table first", "SELECT few.x, many.y FROM few, many WHERE few.k = many.k ORDER BY 1, 2",
         &by_key},
        {"rows made at once, the smaller table first",
         "SELECT DISTINCT few.x, many.y FROM few, many WHERE few.k = many.k", &by_key},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, c.sql), 0);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            ASSERT_EQ(vdb_execute(st, nullptr), 0);
            EXPECT_EQ(sorted(rows(st, 2)), *c.want);
        }
        free_statement(st);
    }
    // An aggregate over the join counts every pair once.
    EXPECT_EQ(query("SELECT COUNT(*) FROM few, many WHERE few.k = many.k", 1),
              Rows{std::to_string(by_key.size())});
    EXPECT_EQ(query("SELECT COUNT(*) FROM many, few WHERE few.k = many.k", 1),
              Rows{std::to_string(by_key.size())});
}

// An index that would not fit the work memory is built in a file: the rows
// are those a brute-force loop over the inserted values gives, in the order
// the index in memory gives them, the entries went through the external
// sort, and no file is left behind.
TEST_F(JoinIndex, AnIndexBeyondTheWorkMemoryIsBuiltInAFile) {
    ASSERT_EQ(run("CREATE TABLE big (k INT, v INT, name CHAR(8))"), 0);
    ASSERT_EQ(run("CREATE TABLE mid (k INT, w INT, name CHAR(10))"), 0);
    ASSERT_EQ(run("CREATE TABLE none (k INT, name CHAR(8))"), 0);
    struct Row {
        std::optional<int> k;
        int value;
        std::string name;  // empty: null
    };
    std::vector<Row> big, mid;
    for (int i = 0; i < 6000; ++i) {
        big.push_back({i % 7 == 0 ? std::nullopt : std::optional<int>(i % 1000), i,
                       i % 5 == 0 ? "" : "n" + std::to_string(i % 1500)});
    }
    for (int i = 0; i < 5000; ++i) {
        mid.push_back({i % 9 == 0 ? std::nullopt : std::optional<int>(i % 1200), i,
                       i % 10 == 0 ? "" : "n" + std::to_string(i % 2000)});
    }
    auto insert = [this](const char* table, const std::vector<Row>& rows) {
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, (std::string("INSERT INTO ") + table + " VALUES (:k, :v, :n)").c_str()), 0);
        for (const Row& r : rows) {
            std::vector<Host> hosts{r.k ? int_value(*r.k) : null_value(), int_value(r.value),
                                    r.name.empty() ? null_value() : text_value(r.name)};
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0);
        }
        free_statement(st);
    };
    insert("big", big);
    insert("mid", mid);
    ASSERT_EQ(vdb_commit(db_), 0);

    // c holds keys 2, 3, 2 and a null, w 20, 30, 21 and 0.
    const std::vector<std::pair<std::optional<int>, int>> c{{2, 20}, {3, 30}, {2, 21}, {std::nullopt, 0}};
    Rows by_key, by_name, small_outer, three;
    long long key_sum = 0;
    for (const Row& b : big) {
        for (const Row& m : mid) {
            if (b.k && m.k && *b.k == *m.k) {
                by_key.push_back(std::to_string(b.value) + "|" + std::to_string(m.value));
                key_sum += b.value + m.value;
            }
            if (!b.name.empty() && b.name == m.name) by_name.push_back(std::to_string(b.value) + "|" + std::to_string(m.value));
        }
    }
    for (const auto& [k, w] : c) {
        for (const Row& b : big) {
            if (!k || !b.k || *k != *b.k) continue;
            small_outer.push_back(std::to_string(w) + "|" + std::to_string(b.value));
            for (const Row& m : mid) {
                if (m.k && *m.k == *b.k) three.push_back(std::to_string(w) + "|" + std::to_string(m.value));
            }
        }
    }
    const Rows aggregate{std::to_string(by_key.size()) + "|" + std::to_string(key_sum)};
    ASSERT_FALSE(three.empty());

    struct Case {
        const char* what;
        const char* sql;
        int ncols;
        Rows want;  // in any order
    };
    const Case kCases[] = {
        {"numbers with duplicates and nulls", "SELECT big.v, mid.w FROM big, mid WHERE big.k = mid.k", 2, by_key},
        {"texts with duplicates and nulls", "SELECT big.v, mid.w FROM big, mid WHERE big.name = mid.name", 2, by_name},
        {"a small outer table", "SELECT c.w, big.v FROM c, big WHERE c.k = big.k", 2, small_outer},
        {"three tables", "SELECT c.w, mid.w FROM c, big, mid WHERE c.k = big.k AND mid.k = big.k", 2, three},
        {"both sides past it, the order unseen", "SELECT COUNT(*), SUM(big.v + mid.w) FROM big, mid WHERE big.k = mid.k",
         2, aggregate},
        {"the larger side first, the order unseen",
         "SELECT COUNT(*), SUM(big.v + mid.w) FROM mid, big WHERE big.k = mid.k", 2, aggregate},
        {"an empty outer table", "SELECT big.v FROM none, big WHERE none.k = big.k", 1, {}},
        {"an empty inner table", "SELECT big.v FROM big, none WHERE none.name = big.name", 1, {}},
    };
    const size_t files_before = std::distance(std::filesystem::directory_iterator(dir_.path()),
                                              std::filesystem::directory_iterator());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Rows in_memory = query(c.sql, c.ncols);
        Rows in_file;
        {
            // The file's entries are sorted in runs that fit the 65,536 bytes.
            ost_test::ScopedEnv small("VDB_WORK_MEMORY", "65536");
            vdb_engine.sort.last_run_records = 0;
            vdb_engine.sort.last_run_bytes = 0;
            in_file = query(c.sql, c.ncols);
            if (!c.want.empty()) {
                EXPECT_GT(vdb_engine.sort.last_run_records, 0);
                EXPECT_LE(vdb_engine.sort.last_run_bytes, 65536u);
            }
        }
        EXPECT_EQ(in_file, in_memory);
        EXPECT_EQ(sorted(in_file), sorted(c.want));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()),
              static_cast<long>(files_before));
}

// The index carries the fields of its rows that the query reads, so each
// match is delivered from the index itself: whichever fields are read (apart
// from one another in the row, the key alone, one only a subquery reads),
// texts, doubles and nulls among them, outer keys that mostly meet nothing,
// and whether the index is in memory or in a file (past the join memory, the
// smaller of the work and the sort memory), the rows are the nested loop's
// rows in the nested loop's order.
TEST_F(JoinIndex, TheIndexCarriesTheFieldsTheQueryReads) {
    ASSERT_EQ(run("CREATE TABLE wide (k INT, pad CHAR(40), d DOUBLE, t CHAR(12), n INT, tail CHAR(30))"), 0);
    ASSERT_EQ(run("CREATE TABLE few (k INT, name CHAR(12), x INT)"), 0);
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO wide VALUES (:k, 'padding', :d, :t, :n, 'tail')"), 0);
    for (int i = 0; i < 4500; ++i) {
        Host d(VDB_TYPE_DOUBLE, 8);
        const double value = i * 0.37 + 0.1;
        std::memcpy(d.buffer.data(), &value, sizeof value);
        if (i % 7 == 0) d.indicator = -1;
        std::vector<Host> hosts{i % 11 == 0 ? null_value() : int_value(i % 97), d,
                                i % 5 == 0 ? null_value() : text_value("t" + std::to_string(i % 50)),
                                i % 13 == 0 ? null_value() : int_value(i % 40)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
    }
    free_statement(insert);
    for (int i = 0; i < 30; ++i) {
        const std::string k = i % 9 == 4 ? "NULL" : std::to_string(i % 20);
        const std::string name = i % 8 == 3 ? "NULL" : "'t" + std::to_string(i * 3 % 60) + "'";
        ASSERT_EQ(run("INSERT INTO few VALUES (" + k + ", " + name + ", " + std::to_string(i) + ")"), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);

    const JoinCase kCases[] = {
        {"fields apart from one another", "SELECT few.x, wide.d, wide.t, wide.n FROM few, wide WHERE {J}",
         "few.k = wide.k", 4, 0},
        {"a text key", "SELECT few.x, wide.n, wide.d FROM few, wide WHERE {J}", "few.name = wide.t", 3, 0},
        {"the key alone", "SELECT wide.k FROM few, wide WHERE {J}", "few.k = wide.k", 1, 0},
        {"a field only a subquery reads",
         "SELECT few.x FROM few, wide WHERE {J} AND EXISTS (SELECT c.k FROM c WHERE c.w = wide.n)", "few.k = wide.k",
         1, 0},
        {"further conditions on the fields",
         "SELECT few.x, wide.t FROM few, wide WHERE {J} AND wide.d > 100 AND wide.t <> few.name", "few.k = wide.k", 2,
         0},
        {"a sum of reals and a text minimum", "SELECT COUNT(*), SUM(wide.d), MIN(wide.t) FROM few, wide WHERE {J}",
         "few.k = wide.k", 3, 0},
        {"grouped by the outer table",
         "SELECT few.name, COUNT(*), SUM(wide.d), MIN(wide.t) FROM few, wide WHERE {J} GROUP BY few.name",
         "few.k = wide.k", 4, 0},
        {"a table joined with itself", "SELECT COUNT(*), SUM(b.d), MAX(a.t) FROM wide a, wide b WHERE {J} AND a.k < 5",
         "a.n = b.n", 3, 0},
        {"outer keys mostly without a match (the filter of an index in a file)",
         "SELECT COUNT(*), SUM(b.d), MIN(a.k) FROM wide a, wide b WHERE {J} AND a.d < 200", "a.k = b.n", 3, 0},
    };
    for (const JoinCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const Rows looped = query(with(c.sql, std::string("(") + c.join + " OR 1 = 0)"), c.ncols);
        ASSERT_FALSE(looped.empty());
        if (std::string(c.sql).rfind("SELECT COUNT", 0) == 0) {
            EXPECT_NE(looped.front().substr(0, 2), "0|");
        }
        EXPECT_EQ(query(with(c.sql, c.join), c.ncols), looped);
        for (const char* memory : {"VDB_SORT_MEMORY", "VDB_WORK_MEMORY"}) {
            SCOPED_TRACE(memory);
            ost_test::ScopedEnv small(memory, "65536");
            vdb_engine.sort.last_run_records = 0;
            EXPECT_EQ(query(with(c.sql, c.join), c.ncols), looped);
            EXPECT_GT(vdb_engine.sort.last_run_records, 0);  // the index was sorted in its file
        }
    }
}

// Fails every write to a file that is neither a database, its journal nor
// the temporary database: the join index's file.
int index_file_full(OsIoOperation op, FILE* stream, size_t) {
    if (op != OsIoOperation::write) return 0;
    for (VdbDatabase* db = vdb_engine.databases; db != nullptr; db = db->next) {
        if (stream == db->stream || stream == db->journal) return 0;
    }
    if (vdb_engine.temp_db != nullptr && stream == vdb_engine.temp_db->stream) return 0;
    return ENOSPC;
}

// A join whose index file cannot be written fails with the full disk's
// code, never with fewer rows; with space again the statement gives them all.
TEST_F(JoinIndex, AFailedWriteOfTheIndexFileIsAFullDisk) {
    ASSERT_EQ(run("CREATE TABLE big (k INT, v INT)"), 0);
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO big VALUES (:k, :v)"), 0);
    for (int i = 0; i < 6000; ++i) {
        std::vector<Host> hosts{int_value(i % 4), int_value(i)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    ost_test::ScopedEnv small("VDB_WORK_MEMORY", "65536");
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT c.w, big.v FROM c, big WHERE c.k = big.k"), 0);
    os_io_fault_hook = index_file_full;
    int rc = vdb_execute(st, nullptr);
    if (rc == 0) {
        std::vector<Host> hosts{Host(VDB_TYPE_CHAR, 40), Host(VDB_TYPE_CHAR, 40)};
        Array a(hosts);
        rc = vdb_fetch(st, &a.array);
    }
    os_io_fault_hook = nullptr;
    EXPECT_EQ(rc, VDB_E_DISK_FULL);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    EXPECT_EQ(rows(st, 2).size(), 4500u);  // c has keys 2, 3, 2 and a null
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

namespace {

// A join of two tables whose index would not fit the join memory is made by
// pairs: whichever side ends first while the two are read along decides the
// way (the inner side indexed in memory, the outer side held in memory and
// the inner read through it, both sides in parts in files, or the inner side
// indexed when the outer rows meet many rows each). Every way gives the
// nested loop's rows in the nested loop's order, sums of reals to the last
// digit, with number and text keys, duplicates, nulls and empty sides, and
// leaves no file behind.
class JoinPairs : public JoinIndex {
protected:
    // The first code a statement gives (executing or fetching) and its rows.
    struct Outcome {
        int code = 0;
        Rows rows;
    };
    Outcome outcome(const std::string& text, int ncols) {
        Outcome o;
        VdbStatement* st = statement();
        o.code = vdb_prepare(st, text.c_str());
        if (o.code == 0) o.code = vdb_execute(st, nullptr);
        std::vector<Host> hosts;
        for (int i = 0; i < ncols; ++i) hosts.emplace_back(VDB_TYPE_CHAR, 40);
        Array a(hosts);
        while (o.code == 0 && (o.code = vdb_fetch(st, &a.array)) == 0) {
            std::string row;
            for (size_t i = 0; i < hosts.size(); ++i) {
                row += (i > 0 ? "|" : "") + (hosts[i].indicator == -1 ? std::string("NULL") : hosts[i].buffer.data());
            }
            o.rows.push_back(row);
        }
        if (o.code == VDB_E_END_OF_DATA) o.code = 0;
        free_statement(st);
        return o;
    }

    void fill(const char* table, int count, int key_mod, int key_mult, int null_every, int name_mod, int n_mod,
              double scale) {
        ASSERT_EQ(run(std::string("CREATE TABLE ") + table + " (k INT, name CHAR(10), d DOUBLE, n INT)"), 0);
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, (std::string("INSERT INTO ") + table + " VALUES (:k, :n, :d, :x)").c_str()), 0);
        for (int i = 0; i < count; ++i) {
            Host d(VDB_TYPE_DOUBLE, 8);
            const double value = i * scale + 0.01;
            std::memcpy(d.buffer.data(), &value, sizeof value);
            if (i % 7 == 3) d.indicator = -1;
            std::vector<Host> hosts{i % null_every == 1 ? null_value() : int_value(i * key_mult % key_mod),
                                    i % 10 == 5 ? null_value() : text_value("n" + std::to_string(i * 3 % name_mod)),
                                    d, int_value(i % n_mod)};
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0);
        }
        free_statement(st);
    }
};

TEST_F(JoinPairs, EveryWayGivesTheNestedLoopsRowsInItsOrder) {
    fill("tiny", 10, 4, 1, 1000, 7, 3, 0.5);
    fill("few", 10, 1000, 1, 1000, 7, 1000, 0.5);  // n distinct: each big row meets one
    fill("small", 60, 100, 7, 11, 50, 40, 0.37);
    fill("mid", 300, 150, 1, 13, 90, 5, 0.71);
    fill("big", 600, 200, 1, 9, 250, 5, 1.13);
    // More rows than the inner side's index holds in the memory, few bytes
    // each: the outer side is held in memory after all.
    fill("sparse", 150, 200, 3, 17, 40, 6, 0.29);
    ASSERT_EQ(run("CREATE TABLE none (k INT, name CHAR(10), d DOUBLE, n INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE reals (k DOUBLE, name CHAR(10), d DOUBLE, n INT)"), 0);
    ASSERT_EQ(run("INSERT INTO reals SELECT k, name, d, k FROM sparse"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);

    struct Case {
        const char* what;
        const char* sql;  // {J} stands for the equality
        const char* join;
        int ncols;
        const char* work;  // VDB_WORK_MEMORY
        const char* sort;  // VDB_SORT_MEMORY
        int way;           // vdb_engine.last_pair_join
    };
    const Case kCases[] = {
        {"a small outer side held in memory, a sum of reals",
         "SELECT COUNT(*), SUM(big.d), MIN(big.name) FROM small, big WHERE {J}", "small.k = big.k", 3, "65536", "4096",
         2},
        {"a small outer side held in memory, the rows", "SELECT small.d, big.d, big.name FROM small, big WHERE {J}",
         "small.k = big.k", 3, "65536", "4096", 2},
        {"a text key", "SELECT small.n, big.d, big.k FROM small, big WHERE {J}", "small.name = big.name", 3, "65536",
         "4096", 2},
        {"further conditions", "SELECT small.d, big.d FROM small, big WHERE {J} AND big.d > 100 AND small.d < 80",
         "small.k = big.k", 2, "65536", "4096", 2},
        {"DISTINCT (the order unseen: the smaller side inner)", "SELECT DISTINCT small.n FROM small, big WHERE {J}",
         "small.k = big.k", 1, "65536", "4096", 1},
        {"both sides in parts, the pairs sorted through a file",
         "SELECT mid.d, big.d, mid.name FROM mid, big WHERE {J}", "mid.k = big.k", 3, "65536", "4096", 3},
        {"both sides in parts, a sum of reals", "SELECT COUNT(*), SUM(mid.d + big.d) FROM mid, big WHERE {J}",
         "mid.k = big.k", 2, "65536", "4096", 3},
        {"both sides in parts, a text key", "SELECT mid.n, big.d FROM mid, big WHERE {J}", "mid.name = big.name", 2,
         "65536", "4096", 3},
        {"one key many times in parts (held in turns)", "SELECT COUNT(*), SUM(mid.d * big.d) FROM mid, big WHERE {J}",
         "mid.n = big.n", 2, "65536", "4096", 3},
        {"the larger side first, the smaller in parts", "SELECT big.d, mid.d, mid.k FROM big, mid WHERE {J}",
         "big.k = mid.k", 3, "65536", "4096", 3},
        {"the larger side first, the smaller fits", "SELECT COUNT(*), SUM(small.d), MAX(big.name) FROM big, small WHERE {J}",
         "big.k = small.k", 3, "65536", "4096", 1},
        {"many rows a row: the inner side indexed", "SELECT tiny.d, big.d FROM tiny, big WHERE {J}", "tiny.n = big.n", 2,
         "65536", "4096", 4},
        {"many pairs a row of a small outer side, one an inner row: the pairs, made again from the inner start",
         "SELECT few.d, big.d, big.name FROM few, big WHERE {J}", "few.n = big.n", 3, "65536", "4096", 2},
        {"the same with keys worked out and a sum of reals",
         "SELECT COUNT(*), SUM(big.d) FROM few, big WHERE {J} AND big.d > 10", "few.n + 1 = big.n + 1", 2, "65536",
         "4096", 2},
        {"the same with a condition on the outer side alone, tested before its rows are kept",
         "SELECT few.d, big.d, big.name FROM few, big WHERE {J} AND few.d < 2 AND few.name > 'n2'", "few.n = big.n", 3,
         "65536", "4096", 2},
        {"the same where the inner side's index fits the memory: indexed",
         "SELECT few.d, big.d, big.name FROM few, big WHERE {J}", "few.n = big.n", 3, nullptr, nullptr, 4},
        {"the default memory, a small outer side", "SELECT COUNT(*), SUM(big.d) FROM small, big WHERE {J}",
         "small.k = big.k", 2, nullptr, nullptr, 2},
        {"the default memory, a small inner side", "SELECT big.d, small.d FROM big, small WHERE {J}", "big.k = small.k",
         2, nullptr, nullptr, 1},
        {"an empty inner side", "SELECT big.d FROM big, none WHERE {J}", "big.k = none.k", 1, "65536", "4096", 1},
        {"an empty outer side", "SELECT big.d FROM none, big WHERE {J}", "none.k = big.k", 1, "65536", "4096", 0},
        {"inside a correlated subquery, run for each row",
         "SELECT tiny.d FROM tiny WHERE 2 < (SELECT SUM(big.d) FROM small, big WHERE {J} AND big.n = tiny.n)",
         "small.k = big.k", 1, "65536", "4096", 2},
        {"keys worked out by expressions, a small outer side", "SELECT small.d, big.d, big.name FROM small, big WHERE {J}",
         "small.k + 1 = big.k + 1", 3, "65536", "4096", 2},
        {"keys worked out by expressions, both sides in parts", "SELECT mid.d, big.d FROM mid, big WHERE {J}",
         "mid.k * 2 = big.k * 2", 2, "65536", "4096", 3},
        {"an inner key worked out, the larger side first", "SELECT big.d, mid.d, mid.k FROM big, mid WHERE {J}",
         "big.k = mid.k - 0", 3, "65536", "4096", 3},
        {"both sides past the memory while read along, the outer side's entries fit: held in memory",
         "SELECT big.d, big.name FROM sparse, big WHERE {J}", "sparse.k = big.k", 2, "65536", "4096", 2},
        {"the same with a text key", "SELECT big.d, big.k FROM sparse, big WHERE {J}", "sparse.name = big.name", 2,
         "65536", "4096", 2},
        {"the same with a sum of reals and a test of the outer side alone",
         "SELECT COUNT(*), SUM(big.d) FROM sparse, big WHERE {J} AND sparse.n > 1", "sparse.k = big.k", 2, "65536",
         "4096", 2},
        {"the same with a test of both sides in one conjunct",
         "SELECT big.d, big.name FROM sparse, big WHERE {J} AND (sparse.n > 2 OR big.d < 300)", "sparse.k = big.k", 2,
         "65536", "4096", 2},
        {"a real outer key against an integer inner key", "SELECT big.d, big.name FROM reals, big WHERE {J}",
         "reals.k = big.k", 2, "65536", "4096", 2},
        {"a condition on the inner side alone, tested before its rows make pairs",
         "SELECT small.d, big.d, big.k FROM small, big WHERE {J} AND big.name LIKE '%1%'", "small.k = big.k", 3,
         "65536", "4096", 2},
        {"the same with a text key", "SELECT small.n, big.d FROM small, big WHERE {J} AND big.d < 400 AND big.k > 20",
         "small.name = big.name", 2, "65536", "4096", 2},
        {"the same with both sides in parts",
         "SELECT mid.d, big.d FROM mid, big WHERE {J} AND big.name LIKE 'n1%' AND mid.d > 3", "mid.k = big.k", 2,
         "65536", "4096", 3},
        {"an integer outer key against a real inner key, both in parts",
         "SELECT mid.d, reals.d, reals.name FROM mid, reals WHERE {J}", "mid.k = reals.k", 3, "65536", "4096", 3},
    };
    const size_t files_before = std::distance(std::filesystem::directory_iterator(dir_.path()),
                                              std::filesystem::directory_iterator());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Rows looped = query(with(c.sql, std::string("(") + c.join + " OR 1 = 0)"), c.ncols);
        ost_test::ScopedEnv work("VDB_WORK_MEMORY", c.work);
        ost_test::ScopedEnv sort("VDB_SORT_MEMORY", c.sort);
        vdb_engine.last_pair_join = 0;
        EXPECT_EQ(query(with(c.sql, c.join), c.ncols), looped);
        EXPECT_EQ(vdb_engine.last_pair_join, c.way);
        if (c.way >= 2 && c.way <= 3) {
            EXPECT_FALSE(looped.empty());
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()),
              static_cast<long>(files_before));
}

// Each side of a join is read through the conditions on it alone (those the
// stored rows' test can judge, in the condition's order), whatever way the
// join takes: the rows, their order and the first error are those of the
// nested loop judging the whole condition on every pair, and a side the
// conditions make small is joined as a small side.
TEST_F(JoinPairs, EachSideIsReadThroughItsOwnConditions) {
    fill("few", 10, 1000, 1, 1000, 7, 1000, 0.5);
    fill("mid", 300, 150, 1, 13, 90, 5, 0.71);
    fill("big", 600, 200, 1, 9, 250, 5, 1.13);
    ASSERT_EQ(run("CREATE TABLE none (k INT, name CHAR(10), d DOUBLE, n INT)"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);

    struct Case {
        const char* what;
        const char* sql;  // {J} stands for the condition
        const char* where;
        int ncols;
        int code;  // of the statement, in both ways
        int way;   // vdb_engine.last_pair_join with the least memory
    };
    const Case kCases[] = {
        {"no inner row passes", "SELECT COUNT(*), SUM(big.d) FROM mid, big WHERE {J}", "mid.k = big.k AND big.d < 0", 2,
         0, 1},
        {"no outer row passes", "SELECT COUNT(*), SUM(big.d) FROM mid, big WHERE {J}", "mid.k = big.k AND mid.d < 0", 2,
         0, 2},
        {"both sides cut below the memory", "SELECT mid.d, big.d, big.name FROM mid, big WHERE {J}",
         "mid.k = big.k AND big.d < 20 AND mid.d > 200", 3, 0, 2},
        {"the conditions before the equality, an IN list and a text", "SELECT mid.n, big.d FROM mid, big WHERE {J}",
         "big.name IN ('n3', 'n30', 'n300') AND mid.name > 'n5' AND mid.k = big.k", 2, 0, 1},
        {"an outer side cut to a few rows, the inner past the memory",
         "SELECT COUNT(*), SUM(mid.d * big.d) FROM mid, big WHERE {J}", "mid.k = big.k AND mid.d < 8 AND big.d > 1", 2,
         0, 2},
        {"both sides still past the memory, sums of reals", "SELECT COUNT(*), SUM(mid.d + big.d) FROM mid, big WHERE {J}",
         "mid.k = big.k AND mid.d > 10 AND big.d > 10", 2, 0, 3},
        {"nulls in the conditions' columns", "SELECT mid.d, big.d FROM mid, big WHERE {J}",
         "mid.k = big.k AND NOT (big.d > 10) AND mid.name < 'n3'", 2, 0, 2},
        {"an empty side", "SELECT big.d FROM none, big WHERE {J}", "none.k = big.k AND big.d > 3", 1, 0, 0},
        {"a conjunct that fails on the rows reaching it", "SELECT COUNT(*) FROM mid, big WHERE {J}",
         "mid.k = big.k AND big.d < 30 AND big.n = (SELECT k FROM few)", 1, VDB_E_SUBQUERY_ROWS, -1},
        {"a failing conjunct first", "SELECT COUNT(*) FROM mid, big WHERE {J}",
         "mid.n = (SELECT k FROM few) AND mid.k = big.k AND big.d < 0", 1, VDB_E_SUBQUERY_ROWS, -1},
        {"the nested loop, no equality", "SELECT mid.d, big.d FROM mid, big WHERE {J}",
         "mid.d < big.d AND mid.d < 3 AND big.d < 6", 2, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // An OR at the top hides every conjunct from the joins and the
        // tests: the whole condition judged on every pair.
        const Outcome looped = outcome(with(c.sql, std::string("(") + c.where + ") OR big.n IS NULL AND 1 = 0"), c.ncols);
        const std::string sql = with(c.sql, c.where);
        ASSERT_EQ(looped.code, c.code);
        for (const char* memory : {static_cast<const char*>(nullptr), "4096"}) {
            ost_test::ScopedEnv work("VDB_WORK_MEMORY", memory != nullptr ? "65536" : nullptr);
            ost_test::ScopedEnv sort("VDB_SORT_MEMORY", memory);
            vdb_engine.last_pair_join = 0;
            const Outcome got = outcome(sql, c.ncols);
            EXPECT_EQ(got.code, c.code);
            EXPECT_EQ(got.rows, looped.rows);
            if (memory != nullptr && c.way >= 0) {
                EXPECT_EQ(vdb_engine.last_pair_join, c.way);
            }
        }
    }
}

// A join whose order is not seen reads its smaller side inside: when the
// outer side ends first while the two are read along, they change places, and
// the side now inside is indexed alone (the other is not read along with it
// again), or joined by pairs when its index is past the join memory. The rows
// and the first error are the nested loop's.
TEST_F(JoinPairs, ASmallerOuterSideMovedInsideGivesTheNestedLoopsRows) {
    fill("small", 60, 100, 7, 11, 50, 40, 0.37);
    fill("mid", 300, 150, 1, 13, 90, 5, 0.71);
    fill("big", 600, 200, 1, 9, 250, 5, 1.13);
    fill("few", 10, 1000, 1, 1000, 7, 1000, 0.5);
    ASSERT_EQ(run("CREATE TABLE none (k INT, name CHAR(10), d DOUBLE, n INT)"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);

    struct Case {
        const char* what;
        const char* sql;  // {J} stands for the condition
        const char* where;
        int ncols;
        int code;  // of the statement, in both ways
        int way;   // vdb_engine.last_pair_join with the least memory
    };
    const Case kCases[] = {
        {"a number key, the smaller side indexed alone",
         "SELECT small.d, big.d, big.name FROM small, big WHERE {J} ORDER BY 1, 2, 3", "small.k = big.k", 3, 0, 1},
        {"a text key", "SELECT small.n, big.d FROM small, big WHERE {J} ORDER BY 2, 1", "small.name = big.name", 2, 0,
         1},
        {"conditions on both sides", "SELECT small.d, big.d FROM small, big WHERE {J} ORDER BY 2 DESC, 1",
         "small.k = big.k AND big.d > 100 AND small.d < 15", 2, 0, 1},
        {"a sum of reals, whose order is seen: the sides keep their places",
         "SELECT COUNT(*), SUM(small.d * big.d) FROM small, big WHERE {J}", "small.k = big.k", 2, 0, 2},
        {"the smaller side's index past the memory: joined by pairs",
         "SELECT mid.d, big.d FROM mid, big WHERE {J} ORDER BY 1, 2", "mid.k = big.k", 2, 0, 3},
        {"an empty outer side", "SELECT big.d FROM none, big WHERE {J} ORDER BY 1", "none.k = big.k", 1, 0, 1},
        {"no null key among the larger side's rows: those read while it was inner are given first",
         "SELECT small.d, big.d, big.name FROM small, big WHERE {J} ORDER BY 1, 2, 3", "small.n = big.n", 3, 0, 1},
        {"the same with a condition on the larger side and a text",
         "SELECT small.name, big.d FROM small, big WHERE {J} ORDER BY 1, 2",
         "small.n = big.n AND big.name > 'n2' AND small.d > 3", 2, 0, 1},
        {"the same, the smaller side's index past the memory",
         "SELECT mid.d, big.d FROM mid, big WHERE {J} ORDER BY 1, 2", "mid.n = big.n AND mid.d < 100", 2, 0, 3},
        {"the same, a condition failing at a row past those read first",
         "SELECT small.d, big.d FROM small, big WHERE {J} ORDER BY 1, 2",
         "small.n = big.n AND big.n = (SELECT few.k FROM few WHERE few.k < big.d - 500)", 2, VDB_E_SUBQUERY_ROWS, -1},
        {"the same as DISTINCT", "SELECT DISTINCT big.name FROM small, big WHERE {J}", "small.n = big.n", 1, 0, 1},
        {"a conjunct that fails on the rows reaching it",
         "SELECT small.d, big.d FROM small, big WHERE {J} ORDER BY 1, 2",
         "small.k = big.k AND big.d < 300 AND big.n = (SELECT k FROM few)", 2, VDB_E_SUBQUERY_ROWS, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Outcome looped = outcome(with(c.sql, std::string("(") + c.where + ") OR big.n IS NULL AND 1 = 0"), c.ncols);
        ASSERT_EQ(looped.code, c.code);
        if (c.code == 0 && std::strstr(c.sql, "none") == nullptr) {
            EXPECT_FALSE(looped.rows.empty());
        }
        for (const char* memory : {static_cast<const char*>(nullptr), "4096"}) {
            ost_test::ScopedEnv work("VDB_WORK_MEMORY", memory != nullptr ? "65536" : nullptr);
            ost_test::ScopedEnv sort("VDB_SORT_MEMORY", memory);
            vdb_engine.last_pair_join = 0;
            const Outcome got = outcome(with(c.sql, c.where), c.ncols);
            EXPECT_EQ(got.code, c.code);
            EXPECT_EQ(got.rows, looped.rows);
            if (memory != nullptr && c.way >= 0) {
                EXPECT_EQ(vdb_engine.last_pair_join, c.way);
            }
        }
    }
}

// Pairs whose parts cannot be written fail with the full disk's code, never
// with fewer rows; with space again the statement gives them all.
TEST_F(JoinPairs, AFailedWriteOfThePartsIsAFullDisk) {
    fill("mid", 300, 150, 1, 13, 90, 5, 0.71);
    fill("big", 600, 200, 1, 9, 250, 5, 1.13);
    ASSERT_EQ(vdb_commit(db_), 0);
    const char* sql = "SELECT mid.d, big.d FROM mid, big WHERE mid.k = big.k";
    const Rows looped = query("SELECT mid.d, big.d FROM mid, big WHERE (mid.k = big.k OR 1 = 0)", 2);
    ost_test::ScopedEnv small("VDB_SORT_MEMORY", "4096");
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, sql), 0);
    os_io_fault_hook = index_file_full;
    int rc = vdb_execute(st, nullptr);
    if (rc == 0) {
        std::vector<Host> hosts{Host(VDB_TYPE_CHAR, 40), Host(VDB_TYPE_CHAR, 40)};
        Array a(hosts);
        rc = vdb_fetch(st, &a.array);
    }
    os_io_fault_hook = nullptr;
    EXPECT_EQ(rc, VDB_E_DISK_FULL);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    EXPECT_EQ(rows(st, 2), looped);
    EXPECT_EQ(vdb_engine.last_pair_join, 3);
}

}  // namespace
