// Subqueries that refer to outer columns, kept per value of those columns:
// a run is replayed for an outer row whose columns hold the same values, a
// run that stopped early is read on past its kept rows when a later outer
// row asks for more, a run's error comes back at the same place, and rows
// beyond the work memory are not kept. Each case must give what running the
// subquery afresh for every outer row gives. IN, NOT IN, = ANY and <> ALL
// over a subquery that refers to no outer column (whose values are hashed)
// answer as the same subquery made to refer to one (read row by row).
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

    // The quantified form (with {L} the left side and {Q} the subquery sub)
    // over a subquery that refers to no outer column, whose values are
    // hashed, answers under WHERE and WHERE NOT of "SELECT k FROM table" as
    // the same subquery made to refer to the outer row's k (read row by row).
    void expect_hashed_as_row_by_row(const std::string& table, const std::string& form, const std::string& left,
                                     const std::string& sub) {
        auto replace = [](std::string text, const std::string& what, const std::string& with) {
            for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
                text.replace(at, what.size(), with);
            }
            return text;
        };
        const std::string hashed = replace(replace(form, "{L}", left), "{Q}", sub);
        const std::string by_row = replace(replace(form, "{L}", left), "{Q}",
                                           sub + " AND (" + table + ".k IS NULL OR " + table + ".k IS NOT NULL)");
        for (const char* outer : {" WHERE ", " WHERE NOT "}) {
            const std::string a = "SELECT k FROM " + table + outer + "(" + hashed + ")";
            const std::string b = "SELECT k FROM " + table + outer + "(" + by_row + ")";
            SCOPED_TRACE(a);
            Rows got_a, got_b;
            const int rc_a = execute_and_fetch(a.c_str(), &got_a);
            const int rc_b = execute_and_fetch(b.c_str(), &got_b);
            EXPECT_EQ(rc_a, rc_b);
            EXPECT_EQ(got_a, got_b);
        }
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

// Each value list of s (by g, in the order of its rows) against the left
// values 1, 2, 3 and null of u, through every quantified form, as the v (INT),
// c (CHAR) and e (DOUBLE) columns, and with a left column of another type than
// the list's: the rows for which the condition holds and those for which its
// negation holds (an unknown answer gives neither) are the same whether the
// subquery refers to the outer row or not.
TEST_F(SubqueryMemo, HashedInAndNotInAnswerAsRowByRow) {
    const char* kSetup[] = {
        "CREATE TABLE s (g INT, v INT, c CHAR(4), e DOUBLE)", "CREATE TABLE u (k INT, x INT, c CHAR(4), e DOUBLE)",
        "INSERT INTO u VALUES (1, 1, 'a', 1.5)", "INSERT INTO u VALUES (2, 2, 'b', 2.5)",
        "INSERT INTO u VALUES (3, 3, 'c', 3.5)", "INSERT INTO u VALUES (4, NULL, NULL, NULL)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    // g 1 has no rows.
    const std::vector<std::vector<int>> kLists = {
        {}, {1}, {1, 1, 2}, {0}, {1, 0}, {0, 1}, {0, 1, 0}, {1, 0, 2}, {2, 2, 0, 1}, {3, 2, 1},
    };
    const char* kText[] = {"", "a", "b", "c"};
    const char* kDouble[] = {"", "1.5", "2.5", "3.5"};
    for (size_t g = 0; g < kLists.size(); ++g) {
        for (int v : kLists[g]) {
            std::string values = v == 0 ? "NULL, NULL, NULL" : std::to_string(v) + ", '" + kText[v] + "', " + kDouble[v];
            ASSERT_EQ(run("INSERT INTO s VALUES (" + std::to_string(g + 1) + ", " + values + ")"), 0);
        }
    }
    const char* kForms[] = {"{L} IN ({Q})", "{L} NOT IN ({Q})", "NOT {L} IN ({Q})", "{L} = ANY ({Q})",
                            "{L} <> ALL ({Q})", "{L} = ALL ({Q})", "{L} <> ANY ({Q})", "{L} < ANY ({Q})"};
    const std::pair<const char*, const char*> kColumns[] = {{"u.x", "v"}, {"u.c", "c"}, {"u.e", "e"}, {"u.x", "e"}};
    for (size_t g = 1; g <= kLists.size(); ++g) {
        for (const char* form : kForms) {
            for (const auto& [left, right] : kColumns) {
                expect_hashed_as_row_by_row("u", form, left,
                                            std::string("SELECT ") + right + " FROM s WHERE g = " + std::to_string(g));
            }
        }
    }
    // The answers pinned: = ANY is true when a comparison is true, else
    // unknown when one is unknown; <> ALL is false when a comparison is
    // false, else unknown when one is unknown; whatever the order of the rows.
    const MemoCase kPinned[] = {
        {"2 IN (1, NULL) is unknown", "SELECT k FROM u WHERE x = 2 AND NOT (x IN (SELECT v FROM s WHERE g = 5))", 0, {}},
        {"2 IN (NULL, 1) is unknown", "SELECT k FROM u WHERE x = 2 AND NOT (x IN (SELECT v FROM s WHERE g = 6))", 0,
         {}},
        {"2 NOT IN (1, NULL, 2) is false", "SELECT k FROM u WHERE x = 2 AND NOT (x <> ALL (SELECT v FROM s WHERE g = 8))",
         0, {"2"}},
        {"1 NOT IN (1, NULL, 2) is false", "SELECT k FROM u WHERE x = 1 AND NOT (x <> ALL (SELECT v FROM s WHERE g = 8))",
         0, {"1"}},
        {"null NOT IN (no rows) is true", "SELECT k FROM u WHERE x NOT IN (SELECT v FROM s WHERE g = 1)", 0,
         {"1", "2", "3", "4"}},
        {"null IN (1) is unknown", "SELECT k FROM u WHERE NOT (x IN (SELECT v FROM s WHERE g = 2))", 0, {"2", "3"}},
        {"texts", "SELECT k FROM u WHERE c IN (SELECT c FROM s WHERE g = 9)", 0, {"1", "2"}},
    };
    for (const MemoCase& c : kPinned) {
        SCOPED_TRACE(c.what);
        Rows got;
        EXPECT_EQ(execute_and_fetch(c.sql, &got), c.want_code);
        EXPECT_EQ(got, c.want_rows);
    }
}

// A subquery whose second row fails (a text that is not a date-time): the
// hashed form meets the failure where the row-by-row form does, with the
// same rows before it.
// A number among the hashed numbers of a subquery of another type (INT
// among FLOATs or DOUBLEs, DOUBLE among INTs, ...), or a text among them,
// answers as the row-by-row comparison in their common type: 2.0 is among
// the integers, 2.5 is not, 16777217 is not among floats that hold 16777216,
// the text '2.0' is 2 and 'x' is no number.
TEST_F(SubqueryMemo, NumbersAmongNumbersOfAnotherTypeAnswerAsRowByRow) {
    const char* kSetup[] = {
        "CREATE TABLE q (g INT, x INT, r FLOAT, e DOUBLE)",
        "CREATE TABLE p (k INT, x INT, r FLOAT, e DOUBLE, c CHAR(8))",
        "INSERT INTO p VALUES (1, 1, 1.0, 1.0, '1')",
        "INSERT INTO p VALUES (2, 2, 2.5, 2.0, '2.0')",
        "INSERT INTO p VALUES (3, 16777217, 16777216.0, 16777217.0, '2.5')",
        "INSERT INTO p VALUES (4, NULL, NULL, NULL, 'x')",
        "INSERT INTO p VALUES (5, 0, 2.5, 2.5, NULL)",
        "INSERT INTO p VALUES (6, -3, -3.0, -0.0, '-3')",
        // g 1 has no rows.
        "INSERT INTO q VALUES (2, 2, 2.0, 2.0)",
        "INSERT INTO q VALUES (3, 1, 1.0, 1.0)", "INSERT INTO q VALUES (3, NULL, NULL, NULL)",
        "INSERT INTO q VALUES (4, 16777217, 16777217.0, 16777217.0)",
        "INSERT INTO q VALUES (5, 0, 2.5, 2.5)", "INSERT INTO q VALUES (5, 2, 2.0, 2.5)",
        "INSERT INTO q VALUES (6, -3, 0.0, -3.0)", "INSERT INTO q VALUES (6, 0, -3.0, 0.0)",
        "INSERT INTO q VALUES (7, 2147483647, 1.0e30, 1.0e300)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    const char* kForms[] = {"{L} IN ({Q})", "{L} NOT IN ({Q})", "{L} = ANY ({Q})", "{L} <> ALL ({Q})"};
    const char* kLeft[] = {"p.x", "p.r", "p.e", "p.x + 0.0", "p.c"};
    const char* kRight[] = {"x", "r", "e", "x * 1.0"};
    for (int g = 1; g <= 7; ++g) {
        for (const char* form : kForms) {
            for (const char* left : kLeft) {
                for (const char* right : kRight) {
                    expect_hashed_as_row_by_row(
                        "p", form, left, std::string("SELECT ") + right + " FROM q WHERE g = " + std::to_string(g));
                }
            }
        }
    }
    // Pinned: among the integers 0 and 2 are 2.0 and -0.0, not 2.5.
    Rows got;
    ASSERT_EQ(execute_and_fetch("SELECT k FROM p WHERE e IN (SELECT x FROM q WHERE g = 5)", &got), 0);
    EXPECT_EQ(got, (Rows{"2", "6"}));
}

// A number among the hashed texts of a subquery answers as the row-by-row
// comparison in their common type, DOUBLE: each text reads as the number it
// starts with, 0 when it starts with no digit, minus sign or point (' 7',
// 'abc'), '1e3' is 1000, '-0' is 0, and a text that reads as NaN ('-nan')
// compares equal to every number; a null among the texts leaves a number
// not found unknown, wherever it stands.
TEST_F(SubqueryMemo, NumbersAmongTextsAnswerAsRowByRow) {
    const char* kSetup[] = {
        "CREATE TABLE nt (g INT, c CHAR(12))",
        "CREATE TABLE p (k INT, x INT, r FLOAT, e DOUBLE, c CHAR(8))",
        "INSERT INTO p VALUES (1, 7, 7.0, 7.0, '7')",
        "INSERT INTO p VALUES (2, 0, 0.0, -0.0, 'abc')",
        "INSERT INTO p VALUES (3, 1000, 0.5, 1000.0, '-nan')",
        "INSERT INTO p VALUES (4, 12, -2.5, 12.0, '1e3')",
        "INSERT INTO p VALUES (5, NULL, NULL, NULL, NULL)",
        "INSERT INTO p VALUES (6, 2147483647, 0.1, 0.1, '-inf')",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    // The texts of each g in the order of their rows; g 1 has none.
    const std::vector<std::vector<const char*>> kLists = {
        {},
        {nullptr},
        {"7"},
        {"abc"},
        {" 7"},
        {"1e3", "12abc"},
        {"-0"},
        {"abc", nullptr},
        {nullptr, "7", "x"},
        {".5", "-2.5"},
        {"-nan"},
        {"-inf", "7.0"},
        {"2147483647", "0.1"},
        {"7", nullptr, "-nan"},
    };
    for (size_t g = 0; g < kLists.size(); ++g) {
        for (const char* text : kLists[g]) {
            const std::string value = text == nullptr ? "NULL" : std::string("'") + text + "'";
            ASSERT_EQ(run("INSERT INTO nt VALUES (" + std::to_string(g + 1) + ", " + value + ")"), 0);
        }
    }
    const char* kForms[] = {"{L} IN ({Q})", "{L} NOT IN ({Q})", "{L} = ANY ({Q})", "{L} <> ALL ({Q})"};
    const char* kLeft[] = {"p.x", "p.r", "p.e", "p.c * 1.0"};
    for (size_t g = 1; g <= kLists.size(); ++g) {
        for (const char* form : kForms) {
            for (const char* left : kLeft) {
                expect_hashed_as_row_by_row("p", form, left, "SELECT c FROM nt WHERE g = " + std::to_string(g));
            }
        }
    }
    const MemoCase kPinned[] = {
        {"a text that reads as no number is 0", "SELECT k FROM p WHERE x IN (SELECT c FROM nt WHERE g = 4)", 0, {"2"}},
        {"a leading blank reads as no number", "SELECT k FROM p WHERE x IN (SELECT c FROM nt WHERE g = 5)", 0, {"2"}},
        {"an exponent, and a number before other characters",
         "SELECT k FROM p WHERE x IN (SELECT c FROM nt WHERE g = 6)", 0, {"3", "4"}},
        {"-0 is 0", "SELECT k FROM p WHERE e IN (SELECT c FROM nt WHERE g = 7)", 0, {"2"}},
        {"a point first", "SELECT k FROM p WHERE r IN (SELECT c FROM nt WHERE g = 10)", 0, {"3", "4"}},
        {"found, or unknown by the null", "SELECT k FROM p WHERE NOT (x NOT IN (SELECT c FROM nt WHERE g = 9))", 0,
         {"1", "2"}},
        {"not found with a null is unknown", "SELECT k FROM p WHERE x NOT IN (SELECT c FROM nt WHERE g = 9)", 0, {}},
        {"NaN equals every number", "SELECT k FROM p WHERE x IN (SELECT c FROM nt WHERE g = 11)", 0,
         {"1", "2", "3", "4", "6"}},
        {"a NaN on the left equals every text", "SELECT k FROM p WHERE c * 1.0 IN (SELECT c FROM nt WHERE g = 4)", 0,
         {"2", "3"}},
        {"the float 0.1 is not the double 0.1", "SELECT k FROM p WHERE r IN (SELECT c FROM nt WHERE g = 13)", 0, {}},
        {"the double 0.1", "SELECT k FROM p WHERE e IN (SELECT c FROM nt WHERE g = 13)", 0, {"6"}},
        {"NOT IN no texts holds for a null", "SELECT k FROM p WHERE e NOT IN (SELECT c FROM nt WHERE g = 1)", 0,
         {"1", "2", "3", "4", "5", "6"}},
    };
    for (const MemoCase& c : kPinned) {
        SCOPED_TRACE(c.what);
        Rows got;
        EXPECT_EQ(execute_and_fetch(c.sql, &got), c.want_code);
        EXPECT_EQ(got, c.want_rows);
    }
}

TEST_F(SubqueryMemo, AnInSubqueryThatFailsPartWayFailsAsRowByRow) {
    const char* kSetup[] = {
        "CREATE TABLE s (v INT, d DATETIME, c CHAR(20))", "CREATE TABLE u (k INT)",
        "INSERT INTO s VALUES (7, '2020/01/01 00:00:00', '2019/01/01 00:00:00')",
        "INSERT INTO s VALUES (8, '2020/01/01 00:00:00', 'not a time')",
        "INSERT INTO u VALUES (7)", "INSERT INTO u VALUES (8)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    for (const char* form : {"k IN", "k NOT IN", "k = ANY", "k <> ALL"}) {
        std::string hashed = std::string("SELECT k FROM u WHERE ") + form + " (SELECT v FROM s WHERE d > c)";
        std::string by_row = std::string("SELECT k FROM u WHERE ") + form + " (SELECT v FROM s WHERE d > c AND u.k = u.k)";
        SCOPED_TRACE(hashed);
        Rows got_a, got_b;
        int rc_a = execute_and_fetch(hashed.c_str(), &got_a);
        EXPECT_EQ(rc_a, VDB_E_BAD_DATETIME);
        EXPECT_EQ(rc_a, execute_and_fetch(by_row.c_str(), &got_b));
        EXPECT_EQ(got_a, got_b);
    }
}

// A quantified comparison with a subquery answers by the three-valued rule,
// whatever the order of the subquery's rows: ANY is true when a comparison is
// true, ALL false when one is false, and otherwise an unknown comparison (a
// null value) leaves the answer unknown. Each form over the values 1 and 2 on
// the left, against a subquery giving NULL then 2 and one giving 2 then NULL,
// each hashed (no outer column) and read row by row (an outer column named).
TEST_F(SubqueryMemo, QuantifiedAnswersDoNotDependOnTheOrderOfTheRows) {
    const char* kSetup[] = {
        "CREATE TABLE o (x INT)", "INSERT INTO o VALUES (1)", "INSERT INTO o VALUES (2)",
        "CREATE TABLE nf (v INT)", "INSERT INTO nf VALUES (NULL)", "INSERT INTO nf VALUES (2)",
        "CREATE TABLE nl (v INT)", "INSERT INTO nl VALUES (2)", "INSERT INTO nl VALUES (NULL)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    struct Case {
        const char* condition;  // {Q} stands for the subquery
        Rows want;              // the values of x for which it holds
    };
    const Case kCases[] = {
        {"x IN ({Q})", {"2"}},
        {"NOT (x IN ({Q}))", {}},
        {"x NOT IN ({Q})", {}},
        {"x = ANY ({Q})", {"2"}},
        {"x < ANY ({Q})", {"1"}},
        {"NOT (x > ANY ({Q}))", {}},
        {"NOT (x > ALL ({Q}))", {"1", "2"}},
        {"NOT (x < ALL ({Q}))", {"2"}},
        {"x <> ALL ({Q})", {}},
        {"NOT (x <> ALL ({Q}))", {"2"}},
    };
    const char* kSubqueries[] = {
        "SELECT v FROM nf", "SELECT v FROM nl",
        "SELECT v FROM nf WHERE o.x IS NOT NULL", "SELECT v FROM nl WHERE o.x IS NOT NULL",
    };
    for (const Case& c : kCases) {
        for (const char* sub : kSubqueries) {
            std::string condition = c.condition;
            condition.replace(condition.find("{Q}"), 3, sub);
            const std::string sql = "SELECT x FROM o WHERE " + condition;
            SCOPED_TRACE(sql);
            Rows got;
            EXPECT_EQ(execute_and_fetch(sql.c_str(), &got), 0);
            EXPECT_EQ(got, c.want);
        }
    }
}

}  // namespace
