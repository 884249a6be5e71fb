// Conditions judged on a table's stored rows as the scan reads them: a
// column compared with constants, IN a list of constants or IS NULL, a
// comparison with a subquery that refers to no outer column (its value kept
// from its one run), and OR, AND and NOT of such tests. Each case gives the
// rows worked out by hand and the rows of the same condition in an OR with a
// column IS NULL that is never true (judged on the stored rows too), and in
// an OR with a comparison of an expression that is never true, which the
// evaluator judges row by row:
// NULLs in the table, an empty subquery and one giving a null, numbers of
// every type against one another, texts, and a subquery of several rows,
// which fails only when a row reaches it.
#include <gtest/gtest.h>

#include <string>

#include "test_api_support.h"

namespace {

using namespace vdbapitest;

class StoredConditions : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        const char* kStatements[] = {
            "CREATE TABLE t (id INT, n INT, d DOUBLE, re FLOAT, name CHAR(6))",
            "INSERT INTO t VALUES (1, 1, 1.5, 1.5, 'ab')",
            "INSERT INTO t VALUES (2, 2, 2.0, 2.0, 'b')",
            "INSERT INTO t VALUES (3, NULL, NULL, NULL, NULL)",
            "INSERT INTO t VALUES (4, 5, 5.0, 0.5, 'ab')",
            "INSERT INTO t VALUES (5, -3, -3.25, -3.25, 'abc')",
            "INSERT INTO t VALUES (6, 2, 0.0, 0.0, 'a')",
            "INSERT INTO t VALUES (7, 7, 7.5, 7.5, 'zz')",
            "CREATE TABLE s (k INT, label CHAR(4))",
            "INSERT INTO s VALUES (2, 'b')",
            "INSERT INTO s VALUES (5, 'ab')",
            "INSERT INTO s VALUES (NULL, 'n')",
            "CREATE TABLE e (k INT)",
            "CREATE TABLE one (k INT, d DOUBLE, name CHAR(6))",
            "INSERT INTO one VALUES (2, 2.0, 'ab')",
            "CREATE TABLE nul (k INT)",
            "INSERT INTO nul VALUES (NULL)",
        };
        for (const char* sql : kStatements) ASSERT_EQ(run(sql), 0) << sql;
        ASSERT_EQ(vdb_commit(db_), 0);
    }

    // The ids the condition takes, in the table's order, joined with ",";
    // order: a clause after the condition.
    std::string ids(const std::string& condition, const char* order = "") {
        std::string out;
        for (const std::string& id : query("SELECT id FROM t WHERE " + condition + order, 1)) {
            out += (out.empty() ? "" : ",") + id;
        }
        return out;
    }

    // The first code a statement gives (executing or fetching) and its rows.
    struct Outcome {
        int code = 0;
        Rows rows;
    };
    Outcome outcome(const std::string& text) {
        Outcome o;
        VdbStatement* st = statement();
        o.code = vdb_prepare(st, text.c_str());
        if (o.code == 0) o.code = vdb_execute(st, nullptr);
        if (o.code == 0) {
            std::vector<Host> hosts{Host(VDB_TYPE_CHAR, 40)};
            Array a(hosts);
            while ((o.code = vdb_fetch(st, &a.array)) == 0) o.rows.push_back(hosts[0].buffer.data());
            if (o.code == VDB_E_END_OF_DATA) o.code = 0;
        }
        free_statement(st);
        return o;
    }
};

TEST_F(StoredConditions, GiveTheRowsTheConditionTakes) {
    struct Case {
        const char* condition;
        const char* want;  // ids
    };
    const Case kCases[] = {
        // IN lists of constants.
        {"n IN (1, 5, 7, 99)", "1,4,7"},
        {"n IN (5, 1, 5, 1)", "1,4"},
        {"NOT (n IN (2, 5))", "1,5,7"},
        {"n IN (2.0, 5.5)", "2,6"},
        {"n IN (-3)", "5"},
        {"d IN (2, 1.5, -3.25)", "1,2,5"},
        {"d IN (0)", "6"},
        {"re IN (1.5, 0.5)", "1,4"},
        {"re IN (7.5, 2)", "2,7"},
        {"name IN ('ab', 'zz')", "1,4,7"},
        {"name IN ('b', 'a')", "2,6"},
        {"name IN ('abcd', 'A')", ""},
        {"n IN ('2', 5)", "2,4,6"},
        {"id > 2 AND n IN (2, 7) AND d > 1", "7"},
        // OR, AND and NOT of such tests.
        {"n = 2 OR name IN ('zz')", "2,6,7"},
        {"d > 1 AND (n < 2 OR name LIKE 'a%')", "1,4"},
        {"d > 1 AND (n < 2 OR (name LIKE 'a%' AND re < 1))", "1,4"},
        {"NOT (n < 3)", "4,7"},
        {"NOT (n < 3 OR d > 5)", "4"},
        {"n > 1 AND NOT (name = 'a' OR re > 7)", "2,4"},
        {"(n = 2 AND d = 0) OR n IS NULL", "3,6"},
        {"n IS NULL OR n IN (7)", "3,7"},
        // Subqueries that refer to no outer column.
        {"n = (SELECT k FROM one)", "2,6"},
        {"d = (SELECT MAX(d) FROM t)", "7"},
        {"id = (SELECT MAX(id) FROM t WHERE n IN (1, 2))", "6"},
        {"d = (SELECT k FROM one)", "2"},
        {"n = (SELECT d FROM one)", "2,6"},
        {"re > (SELECT AVG(d) FROM t)", "7"},
        {"n = (SELECT MIN(k) FROM e)", ""},
        {"NOT (n = (SELECT MIN(k) FROM e))", ""},
        {"n = (SELECT k FROM e)", ""},
        {"n > (SELECT k FROM nul)", ""},
        {"NOT (n > (SELECT k FROM nul))", ""},
        {"name = (SELECT name FROM one)", "1,4"},
        {"name < (SELECT name FROM one)", "6"},
        {"name IN ('a', 'b') OR name > (SELECT name FROM one)", "2,5,6,7"},
        {"id > 1 AND d < (SELECT MIN(d) FROM one) AND n IN (-3, 2)", "5,6"},
        {"n = (SELECT COUNT(*) FROM s)", ""},
        {"n >= (SELECT MIN(k) FROM s) AND n <= (SELECT MAX(k) FROM s)", "2,4,6"},
        {"n < (SELECT MAX(k) FROM s) AND d > (SELECT MIN(re) FROM t)", "1,2,6"},
        {"d >= (SELECT MIN(k) FROM s) AND d <= (SELECT MAX(re) FROM t WHERE id < 5)", "2"},
        {"re < (SELECT AVG(d) FROM t) AND n > (SELECT MIN(k) FROM e)", ""},
        {"n < (SELECT COUNT(*) FROM s) AND d <> (SELECT MAX(d) FROM one)", "1,5,6"},
        {"name = (SELECT k FROM one)", ""},
        // An aggregating subquery, run as the statement opens, read by the
        // other tests of subqueries.
        {"n IN (SELECT MAX(k) FROM s)", "4"},
        {"n NOT IN (SELECT MIN(k) FROM e)", ""},
        {"n < ALL (SELECT MAX(k) FROM s)", "1,2,5,6"},
        {"EXISTS (SELECT MAX(k) FROM e) AND id < 3", "1,2"},
        {"name > ANY (SELECT MIN(name) FROM one)", "2,5,7"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(ids(c.condition), c.want);
        // Ordered, the table is read itself: a row the stored test takes is
        // not judged again.
        EXPECT_EQ(ids(c.condition, " ORDER BY id"), c.want);
        EXPECT_EQ(ids(std::string("(") + c.condition + ") OR id IS NULL"), c.want);
        EXPECT_EQ(ids(std::string("(") + c.condition + ") OR id + 0 < 0"), c.want);
    }
}

TEST_F(StoredConditions, ComparisonsWithConstantsTakeTheRowsTheEvaluatorTakes) {
    // Fields of every type compared with constants of every type, judged on
    // the stored rows and, hidden in an OR with a comparison of an expression
    // that is never true, by the evaluator: NULLs, a FLOAT against the DOUBLE near it, integers against
    // reals, texts with trailing blanks, a text filling its field, an empty
    // text.
    const char* kRows[] = {
        "CREATE TABLE c (id INT, n INT, re FLOAT, d DOUBLE, name CHAR(6))",
        "INSERT INTO c VALUES (1, 1, 0.1, 0.1, 'ab')",
        "INSERT INTO c VALUES (2, 2, 2.5, 2.5, 'ab ')",
        "INSERT INTO c VALUES (3, NULL, NULL, NULL, NULL)",
        "INSERT INTO c VALUES (4, 3, 3.0, 3.0, 'a b')",
        "INSERT INTO c VALUES (5, -7, -1.5, -1e300, 'abcdef')",
        "INSERT INTO c VALUES (6, 2147483647, 1e30, 1e300, '')",
        "INSERT INTO c VALUES (7, -2147483647, NULL, -0.5, 'x')",
    };
    for (const char* sql : kRows) ASSERT_EQ(run(sql), 0) << sql;
    struct Case {
        const char* condition;
        const char* want;  // ids
    };
    const Case kCases[] = {
        {"n < 2", "1,5,7"},
        {"2 > n", "1,5,7"},
        {"n <= 2.5", "1,2,5,7"},
        {"2.5 >= n", "1,2,5,7"},
        {"n <> 2", "1,4,5,6,7"},
        {"n = 2147483647", "6"},
        {"n > -7.5", "1,2,4,5,6"},
        {"n BETWEEN 2 AND 3", "2,4"},
        {"n BETWEEN 3 AND 2", ""},
        {"NOT (n BETWEEN 2 AND 3)", "1,5,6,7"},
        {"re = 0.1", ""},
        {"re < 0.1", "5"},
        {"re > 0.1", "1,2,4,6"},
        {"re = 2.5", "2"},
        {"re = 3", "4"},
        {"3 = re", "4"},
        {"re BETWEEN -1.5 AND 3", "1,2,4,5"},
        {"d = 0.1", "1"},
        {"d < 0", "5,7"},
        {"0 < d", "1,2,4,6"},
        {"d >= 1e300", "6"},
        {"d BETWEEN 0.1 AND 3", "1,2,4"},
        {"d > n", "2,6,7"},
        {"name = 'ab'", "1"},
        {"name = 'ab '", "2"},
        {"'ab ' = name", "2"},
        {"name > 'ab'", "2,5,7"},
        {"name < 'ab'", "4,6"},
        {"name <= 'ab '", "1,2,4,6"},
        {"name >= 'abcdef'", "5,7"},
        {"name = 'abcdef'", "5"},
        {"name > 'abcde'", "5,7"},
        {"name < 'abcdefg'", "1,2,4,5,6"},
        {"name = ''", "6"},
        {"name > ''", "1,2,4,5,7"},
        {"name BETWEEN 'a' AND 'ab '", "1,2,4"},
        {"name BETWEEN 'ab' AND 'ab'", "1"},
        {"name IN ('ab ', '', 'abcdef')", "2,5,6"},
        {"d IN (2.5, 1e300)", "2,6"},
        {"n IN (3.0, -7)", "4,5"},
        {"name IS NULL", "3"},
        {"NOT (d IS NULL)", "1,2,4,5,6,7"},
        {"n IS NULL OR d < 0", "3,5,7"},
        {"name IS NULL AND id > 2", "3"},
        {"n > 1 AND name LIKE 'a%' AND d < 3", "2"},
        // Conjunctions of number fields against constants, of every number
        // type: a null field makes its conjunct unknown and the row refused,
        // a false one after it refuses it too; a conjunct the stored rows
        // cannot judge leaves the row to the evaluator.
        {"n >= -7 AND n < 2147483647", "1,2,4,5"},
        {"re BETWEEN -1.5 AND 3 AND d > 0.1", "2,4"},
        {"n > 1 AND d < 3", "2"},
        {"n < 5 AND d < 5 AND re > 0", "1,2,4"},
        {"n > -2147483647 AND re <> 3 AND d >= -1e300", "1,2,5,6"},
        {"re < 5 AND n <= -2147483647", ""},
        {"re < 5 AND d < 0", "5"},
        {"d <= 3 AND re >= 0.1", "1,2,4"},
        {"n <= -2147483647 AND d = -0.5", "7"},
        {"d > 0 AND 2 <= n", "2,4,6"},
        {"n < 3 AND n + 0 > 1", "2"},
        {"re < 3 AND id + 0 > 1 AND d > -1", "2"},
        {"name >= 'ab' AND d < 3", "1,2,5,7"},
        {"name > 'a' AND name < 'b'", "1,2,4,5"},
        {"name = 'x' AND n < 0", "7"},
        {"d < 3 AND name = ''", ""},
    };
    // Ordered, the query reads the table itself, and a row the stored test
    // takes is not judged again.
    const auto ids_of = [this](const std::string& condition, const char* order = "") {
        std::string out;
        for (const std::string& id : query("SELECT id FROM c WHERE " + condition + order, 1)) {
            out += (out.empty() ? "" : ",") + id;
        }
        return out;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(ids_of(c.condition), c.want);
        EXPECT_EQ(ids_of(c.condition, " ORDER BY id"), c.want);
        EXPECT_EQ(ids_of(std::string("(") + c.condition + ") OR id + 0 < 0"), c.want);
    }
    // Conditions the stored rows leave to the evaluator: a text field
    // against a number, a bound or list item that is not a number (a
    // warning, the row refused), a LIKE of a number.
    struct Failing {
        const char* condition;
        int code;
        Rows rows;
    };
    const Failing kFailing[] = {
        {"name < 5", 0, {"1", "2", "4", "5", "6", "7"}},
        {"d > 0 AND name < 5", 0, {"1", "2", "4", "6"}},
        {"d BETWEEN 1 AND 'x'", 0, {}},
        {"n IN (1, 'x') AND d > 0", 0, {"1"}},
        {"name LIKE 5", 0, {}},
    };
    for (const Failing& c : kFailing) {
        SCOPED_TRACE(c.condition);
        const Outcome o = outcome(std::string("SELECT id FROM c WHERE ") + c.condition);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.rows, c.rows);
    }
}

TEST_F(StoredConditions, JoinsAndChangesTakeTheSameRows) {
    // The tests of the outer table in a join, and of an UPDATE's or DELETE's
    // table.
    EXPECT_EQ(query("SELECT t.id, s.label FROM t, s WHERE t.n = s.k AND t.d IN (2, 5) AND s.label IN ('b', 'ab') ORDER BY t.id", 2),
              (Rows{"2|b", "4|ab"}));
    EXPECT_EQ(query("SELECT t.id, s.label FROM t, s WHERE t.n = s.k AND t.d < (SELECT MAX(d) FROM one)", 2),
              (Rows{"6|b"}));
    EXPECT_EQ(query("SELECT COUNT(*), SUM(n) FROM t WHERE n IN (2, 5) OR d = (SELECT MAX(d) FROM t)", 2),
              (Rows{"4|16"}));
    ASSERT_EQ(run("UPDATE t SET re = 9.5 WHERE n = (SELECT k FROM one) AND name IN ('a', 'zz')"), 0);
    EXPECT_EQ(ids("re = 9.5"), "6");
    ASSERT_EQ(run("DELETE FROM t WHERE n IN (1, 7) OR d > (SELECT MAX(d) FROM one)"), 0);
    EXPECT_EQ(query("SELECT id FROM t", 1), (Rows{"2", "3", "5", "6"}));
}

TEST_F(StoredConditions, ASubqueryOfSeveralRowsFailsOnlyWhenARowReachesIt) {
    struct Case {
        const char* sql;
        int code;
        Rows rows;
    };
    const Case kCases[] = {
        {"SELECT id FROM t WHERE n = (SELECT k FROM s)", VDB_E_SUBQUERY_ROWS, {}},
        {"SELECT id FROM t WHERE id > 1 AND n IN (2, 3) AND n = (SELECT k FROM s)", VDB_E_SUBQUERY_ROWS, {}},
        {"SELECT id FROM t WHERE name = (SELECT label FROM s)", VDB_E_SUBQUERY_ROWS, {}},
        // No row reaches the subquery: no error.
        {"SELECT k FROM e WHERE k = (SELECT k FROM s)", 0, {}},
        {"SELECT id FROM t WHERE id > 100 AND n = (SELECT k FROM s)", 0, {}},
        {"SELECT id FROM t WHERE n IN (99, 98) AND n = (SELECT k FROM s)", 0, {}},
        // An unknown conjunct does not stop the condition.
        {"SELECT id FROM t WHERE n > (SELECT k FROM nul) AND n = (SELECT k FROM s)", VDB_E_SUBQUERY_ROWS, {}},
        {"SELECT id FROM t WHERE n = 7 OR n = (SELECT k FROM s WHERE k > 4)", 0, {"4", "7"}},
        // Ordered, the table is read itself.
        {"SELECT id FROM t WHERE n = (SELECT k FROM s) ORDER BY id", VDB_E_SUBQUERY_ROWS, {}},
        {"SELECT id FROM t WHERE id < 0 AND n = (SELECT k FROM s) ORDER BY id", 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        const Outcome o = outcome(c.sql);
        EXPECT_EQ(o.code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(o.rows, c.rows);
        }
    }
    EXPECT_NE(run("DELETE FROM one WHERE k = (SELECT k FROM s)"), 0);
    EXPECT_EQ(run("DELETE FROM e WHERE k = (SELECT k FROM s)"), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM one", 1), Rows{"1"});
}

TEST_F(StoredConditions, ASubqueryRunOnceGivesItsValueAndWarningAsAtItsFirstUse) {
    // The value is the one of the tables as the statement was executed,
    // whatever changes before the rows are fetched.
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT id FROM t WHERE d = (SELECT MAX(d) FROM t)"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (8, 8, 9.5, 9.5, 'x')"), 0);
    EXPECT_EQ(rows(st, 1), Rows{"7"});
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    EXPECT_EQ(rows(st, 1), Rows{"8"});
    free_statement(st);

    // A text read as a number warns when the first row reaches the
    // subquery: as rows are fetched, or as the statement is executed for one
    // whose rows are all made then (the warning stays for the fetch).
    struct Case {
        const char* sql;
        int on_execute;
        int on_fetch;
    };
    const Case kWarning[] = {
        {"SELECT id FROM t WHERE d > (SELECT MAX(name + 0) FROM one)", 0, VDB_W_NOT_A_NUMBER},
        {"SELECT COUNT(*) FROM t WHERE d > (SELECT MAX(name + 0) FROM one)", VDB_W_NOT_A_NUMBER, VDB_W_NOT_A_NUMBER},
    };
    for (const Case& c : kWarning) {
        SCOPED_TRACE(c.sql);
        VdbStatement* w = statement();
        ASSERT_EQ(vdb_prepare(w, c.sql), 0);
        ASSERT_EQ(vdb_execute(w, nullptr), 0);
        EXPECT_EQ(vdb_warning, c.on_execute);
        std::vector<Host> hosts{Host(VDB_TYPE_CHAR, 40)};
        Array a(hosts);
        ASSERT_EQ(vdb_fetch(w, &a.array), 0);
        EXPECT_EQ(vdb_warning, c.on_fetch);
        free_statement(w);
    }
}

}  // namespace
