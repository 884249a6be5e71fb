// Query execution and expression evaluation beyond what the golden suite
// shows line by line: joins whose inner tables restart many times, grouping
// over joins (groups of the outer, the inner and both tables) and DISTINCT
// aggregates checked against a brute-force count, correlated UPDATE, select
// lists retyped by their bind values, and the type and LIKE rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/scopedenv.h"
#include "test_api_support.h"
#include "test_store_support.h"
#include "vdb/expr.h"
#include "vdb/values.h"

namespace {

using namespace vdbapitest;

int run_and_fetch(VdbStatement* st, const std::string& sql, Rows* out);

// A statement's code (of the execution or of a fetch) and rows.
struct ResultCase {
    const char* what;
    std::string sql;
    int want_code;
    Rows want_rows;
};

struct QueryCase {
    const char* what;
    const char* sql;
};

// A query's text with each {NAME} replaced by its value.
std::string filled(std::string sql, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [what, with] : values) {
        for (size_t at = sql.find(what); at != std::string::npos; at = sql.find(what, at + with.size())) {
            sql.replace(at, what.size(), with);
        }
    }
    return sql;
}

class ExecTest : public ApiTest {
protected:
    // A table n of numbers of each type (INT, FLOAT, DOUBLE, two columns each)
    // with nulls, the ends of the integer range and signed zeros.
    void make_numbers_table() {
        const char* kSetup[] = {
            "CREATE TABLE n (ia INT, ib INT, ra FLOAT, rb FLOAT, da DOUBLE, db DOUBLE)",
            "INSERT INTO n VALUES (1, 1, 1.5, 1.5, 1.5, 2.5)",
            "INSERT INTO n VALUES (-5, 7, -0.25, 0.5, -1e300, -1e300)",
            "INSERT INTO n VALUES (NULL, 3, NULL, 2.0, NULL, 0.0)",
            "INSERT INTO n VALUES (2147483647, NULL, 3.0e38, NULL, 1e300, NULL)",
            "INSERT INTO n VALUES (-2147483647, -2147483647, -3.0e38, -3.0e38, 0.1, 0.1)",
            "INSERT INTO n VALUES (0, 0, 0.0, -0.0, 0.0, -0.0)",
            "INSERT INTO n VALUES (5, 4, 2.5, 2.25, 5.5, 5.25)",
        };
        for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    }

    // The places of table n's columns in a statement ({i} ia, {j} ib, {r} ra,
    // {q} rb, {d} da, {e} db) filled with the columns as they are, or as
    // arithmetic operands.
    static std::vector<std::pair<std::string, std::string>> number_places(bool as_operands) {
        std::vector<std::pair<std::string, std::string>> places = {
            {"{i}", "ia"}, {"{j}", "ib"}, {"{r}", "ra"}, {"{q}", "rb"}, {"{d}", "da"}, {"{e}", "db"}};
        if (as_operands) {
            for (auto& place : places) place.second = "(" + place.second + " + 0)";
        }
        return places;
    }

    // A statement over table n whose places ({i} ia, {j} ib, {r} ra, {q} rb,
    // {d} da, {e} db) hold the columns as they are, and the same with each
    // column an arithmetic operand (made through the evaluator and
    // converted): the same code and the same rows.
    void expect_same_as_operands(const std::string& sql) {
        const auto kColumns = number_places(false);
        const auto operands = number_places(true);
        Rows plain_rows, made_rows;
        VdbStatement* st = statement();
        const int plain_rc = run_and_fetch(st, filled(sql, kColumns), &plain_rows);
        free_statement(st);
        st = statement();
        const int made_rc = run_and_fetch(st, filled(sql, operands), &made_rows);
        free_statement(st);
        EXPECT_EQ(plain_rc, made_rc);
        EXPECT_EQ(plain_rows, made_rows);
    }

    // A change of table n in both forms of expect_same_as_operands, each in a
    // transaction rolled back after it: the same code, the same count of rows
    // changed and the same table after it.
    void expect_same_changes_as_operands(const std::string& sql) {
        const auto kColumns = number_places(false);
        const auto operands = number_places(true);
        int codes[2] = {0, 0}, counts[2] = {0, 0};
        Rows tables[2];
        for (int form = 0; form < 2; ++form) {
            vdb_rows_affected = 0;
            codes[form] = run(filled(sql, form == 0 ? kColumns : operands));
            counts[form] = vdb_rows_affected;
            tables[form] = query("SELECT ia, ib FROM n", 2);
            EXPECT_EQ(vdb_rollback(db_), 0);
        }
        EXPECT_EQ(codes[0], codes[1]);
        EXPECT_EQ(counts[0], counts[1]);
        EXPECT_EQ(tables[0], tables[1]);
    }

    // A prepared query of one column in two forms, executed with each pair of
    // bind values in turn: the same code and the same rows.
    template <size_t N>
    void expect_same_with_binds(const char* plain_sql, const char* evaluated_sql, const Host (&pairs)[N][2]) {
        VdbStatement* plain = statement();
        VdbStatement* evaluated = statement();
        ASSERT_EQ(vdb_prepare(plain, plain_sql), 0);
        ASSERT_EQ(vdb_prepare(evaluated, evaluated_sql), 0);
        for (const auto& b : pairs) {
            std::vector<Host> hosts{b[0], b[1]};
            Array binds(hosts);
            const int plain_rc = vdb_execute(plain, &binds.array);
            const Rows plain_rows = plain_rc == 0 ? rows(plain, 1) : Rows{};
            const int evaluated_rc = vdb_execute(evaluated, &binds.array);
            EXPECT_EQ(plain_rc, evaluated_rc);
            EXPECT_EQ(plain_rows, evaluated_rc == 0 ? rows(evaluated, 1) : Rows{});
        }
    }

    // Each statement in turn gives its code and rows.
    void expect_results(std::span<const ResultCase> cases) {
        for (const ResultCase& c : cases) {
            SCOPED_TRACE(c.what);
            VdbStatement* st = statement();
            Rows got;
            EXPECT_EQ(run_and_fetch(st, c.sql, &got), c.want_code);
            EXPECT_EQ(got, c.want_rows);
            free_statement(st);
        }
    }

    // A query made by sorting (sorted_sql) and by hashing (hashed_sql, once
    // more with the sort memory too small, so that hashing hands over to the
    // sort): the same code and the same rows in the same order. adjust, when
    // given, turns the sorted form's rows into what the hashed form gives.
    void expect_same_as_sorted(const std::string& sorted_sql, const std::string& hashed_sql,
                               Rows (*adjust)(Rows) = nullptr) {
        Rows sorted_rows, hashed_rows;
        VdbStatement* st = statement();
        int sorted_rc = run_and_fetch(st, sorted_sql, &sorted_rows);
        free_statement(st);
        if (adjust != nullptr) sorted_rows = adjust(sorted_rows);
        st = statement();
        int hashed_rc = run_and_fetch(st, hashed_sql, &hashed_rows);
        free_statement(st);
        EXPECT_EQ(hashed_rc, sorted_rc);
        EXPECT_EQ(hashed_rows, sorted_rows);
        // A sort memory that holds a few groups (hashing gives up), and one
        // that holds some thousands (past those, the groups are made in
        // passes over key ranges).
        for (const char* memory : {"4096", "131072"}) {
            SCOPED_TRACE(std::string("sort memory ") + memory);
            setenv("VDB_SORT_MEMORY", memory, 1);
            Rows small_rows;
            st = statement();
            int small_rc = run_and_fetch(st, hashed_sql, &small_rows);
            free_statement(st);
            unsetenv("VDB_SORT_MEMORY");
            EXPECT_EQ(small_rc, sorted_rc);
            EXPECT_EQ(small_rows, sorted_rows);
        }
    }

    // Inserts rows of integers (INT_MIN for null) with one prepared statement.
    void insert(const std::string& table, const std::vector<std::vector<int32_t>>& rows) {
        ASSERT_FALSE(rows.empty());
        std::string text = "INSERT INTO " + table + " VALUES (";
        for (size_t i = 0; i < rows[0].size(); ++i) text += i == 0 ? ":p" : ", :p";
        text += ")";
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, text.c_str()), 0);
        for (const auto& row : rows) {
            std::vector<Host> hosts;
            for (int32_t v : row) hosts.push_back(v == INT_MIN ? null_value() : int_value(v));
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0);
        }
        free_statement(st);
    }

    // Tables of numbers and texts with nulls, duplicates, -0.0 and 0.0, an
    // empty table, a row whose WHERE fails (w), and 12,000 rows (many).
    void make_sample_tables() {
        const char* kSetup[] = {
            "CREATE TABLE one (x INT)", "INSERT INTO one VALUES (1)", "INSERT INTO one VALUES (2)",
            "CREATE TABLE z (dt DATETIME)", "INSERT INTO z VALUES (NULL)",
            "CREATE TABLE g (a INT, b INT, d DOUBLE, c CHAR(4))", "CREATE TABLE e (a INT, b INT)",
            "INSERT INTO g VALUES (3, 1, 0.0, 'x')", "INSERT INTO g VALUES (NULL, 2, -0.0, 'y')",
            "INSERT INTO g VALUES (1, NULL, 2.5, NULL)", "INSERT INTO g VALUES (3, 4, -0.0, 'x')",
            "INSERT INTO g VALUES (1, 5, NULL, 'y')", "INSERT INTO g VALUES (NULL, NULL, 0.0, 'z')",
            "INSERT INTO g VALUES (-7, 7, 2.5, 'x')", "INSERT INTO g VALUES (3, 8, -1.5, NULL)",
            "INSERT INTO g VALUES (3, 1, 0.0, 'x')", "INSERT INTO g VALUES (NULL, NULL, 0.0, 'z')",
            "CREATE TABLE sr (s INT, r FLOAT)", "INSERT INTO sr VALUES (2, 1.5)", "INSERT INTO sr VALUES (-2, -0.0)",
            "INSERT INTO sr VALUES (2, 1.5)", "INSERT INTO sr VALUES (NULL, 0.0)", "INSERT INTO sr VALUES (-2, NULL)",
            "CREATE TABLE w (a INT, d DATETIME, c CHAR(20))",
            "INSERT INTO w VALUES (1, '2020/01/01 00:00:00', '2019/01/01 00:00:00')",
            "INSERT INTO w VALUES (2, '2020/01/01 00:00:00', 'not a time')",
            "CREATE TABLE many (k INT, v INT)",
            "CREATE TABLE texts (t CHAR(6), n INT)", "INSERT INTO texts VALUES ('xy', 1)",
            "INSERT INTO texts VALUES ('x', 2)", "INSERT INTO texts VALUES ('', 3)", "INSERT INTO texts VALUES (NULL, 4)",
            "INSERT INTO texts VALUES ('xyzzy', 5)", "INSERT INTO texts VALUES ('x', 6)", "INSERT INTO texts VALUES ('~a', 7)",
            "INSERT INTO texts VALUES ('X', 8)", "INSERT INTO texts VALUES ('xy', 9)", "INSERT INTO texts VALUES ('\xc3\xa9', 10)",
            "INSERT INTO texts VALUES ('x ', 11)", "INSERT INTO texts VALUES ('', 12)",
        };
        for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
        // many: 12,000 rows, 2,000 values of k in runs of four, 13 of v.
        std::vector<std::vector<int32_t>> many;
        for (int i = 0; i < 12000; ++i) many.push_back({((i / 4) * 7919) % 2000 - 1000, i % 13});
        insert("many", many);
        ASSERT_EQ(vdb_commit(db_), 0);
    }

    // near: 1,200 rows of doubles whose leading bits are equal (and nulls),
    // integers at both ends of their range, 101 texts and 28 date-times.
    void make_near_table() {
        ASSERT_EQ(run("CREATE TABLE near (d DOUBLE, i INT, t CHAR(8), w DATETIME)"), 0);
        const char* kDoubles[] = {"1.0000000000001", "1.0", "-1.0", "-1.0000000000001", "1e300", "-1e-300", "NULL", "0.5"};
        const char* kIntegers[] = {"2147483647", "-2147483647", "0", "NULL", "-1", "1"};
        for (int i = 0; i < 1200; ++i) {
            char date[40];
            std::snprintf(date, sizeof date, "'2020/01/%02d 00:00:00'", (i * 7) % 28 + 1);
            const std::string text = i % 9 == 0 ? "NULL" : "'t" + std::to_string((i * 37) % 101) + "'";
            const std::string sql = std::string("INSERT INTO near VALUES (") + kDoubles[i % 8] + ", " + kIntegers[i % 6] +
                                    ", " + text + ", " + (i % 10 == 0 ? "NULL" : date) + ")";
            ASSERT_EQ(run(sql), 0) << sql;
        }
        ASSERT_EQ(vdb_commit(db_), 0);
    }
};

// A small deterministic sequence of numbers.
struct Numbers {
    uint32_t state = 12345;
    int32_t next(int32_t bound) {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 16) % static_cast<uint32_t>(bound));
    }
};

std::string text_of(int32_t v) { return v == INT_MIN ? "NULL" : std::to_string(v); }

TEST_F(ExecTest, InnerTablesRestartedManyTimesReadCleanly) {
    ASSERT_EQ(run("CREATE TABLE a (k INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE b (k INT)"), 0);
    std::vector<std::vector<int32_t>> a, b;
    for (int i = 0; i < 100; ++i) a.push_back({i});
    for (int i = 0; i < 300; ++i) b.push_back({(i * 7) % 150});
    insert("a", a);
    insert("b", b);
    // Every outer row sends the inner copy back to its start; the copy spans
    // several pages, so the passes add up to far more pages than the
    // temporary file holds.
    EXPECT_EQ(query("SELECT COUNT(*) FROM a, b", 1), Rows{"30000"});
    int matches = 0;
    for (const auto& x : a) {
        for (const auto& y : b) matches += x[0] == y[0];
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM a, b WHERE a.k = b.k", 1), Rows{std::to_string(matches)});
    EXPECT_EQ(query("SELECT COUNT(*) FROM a x, b y, a z WHERE x.k = y.k AND z.k = x.k", 1),
              Rows{std::to_string(matches)});
}

TEST_F(ExecTest, GroupingOverJoinsMatchesABruteForceCount) {
    ASSERT_EQ(run("CREATE TABLE t (g INT, v INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE u (h INT, w INT)"), 0);
    Numbers n;
    std::vector<std::vector<int32_t>> t, u;
    for (int i = 0; i < 40; ++i) t.push_back({i % 7 == 0 ? INT_MIN : n.next(5), n.next(20)});
    for (int i = 0; i < 30; ++i) u.push_back({n.next(4), n.next(20)});
    insert("t", t);
    insert("u", u);

    // Groups by (outer key, inner key), ascending with NULL first, as the
    // sorted copies deliver them; only groups with rows.
    auto expect = [&](bool by_g, bool by_h) {
        std::map<std::pair<int32_t, int32_t>, std::pair<int, int>> groups;
        for (const auto& x : t) {
            for (const auto& y : u) {
                if (!(x[1] < y[1])) continue;
                auto& g = groups[{by_g ? x[0] : 0, by_h ? y[0] : 0}];
                g.first += 1;
                g.second += y[1];
            }
        }
        Rows rows;
        for (const auto& [key, value] : groups) {
            std::string row;
            if (by_g) row += text_of(key.first) + "|";
            if (by_h) row += text_of(key.second) + "|";
            rows.push_back(row + std::to_string(value.first) + "|" + std::to_string(value.second));
        }
        return rows;
    };
    EXPECT_EQ(query("SELECT t.g, COUNT(*), SUM(u.w) FROM t, u WHERE t.v < u.w GROUP BY t.g", 3), expect(true, false));
    EXPECT_EQ(query("SELECT u.h, COUNT(*), SUM(u.w) FROM t, u WHERE t.v < u.w GROUP BY u.h", 3), expect(false, true));
    EXPECT_EQ(query("SELECT g, h, COUNT(*), SUM(w) FROM t, u WHERE v < w GROUP BY g, h", 4), expect(true, true));
}

TEST_F(ExecTest, DistinctAggregatesCountEachValueOncePerGroup) {
    ASSERT_EQ(run("CREATE TABLE t (g INT, v INT)"), 0);
    Numbers n;
    std::vector<std::vector<int32_t>> t;
    for (int i = 0; i < 60; ++i) t.push_back({n.next(3), i % 11 == 0 ? INT_MIN : n.next(6)});
    insert("t", t);
    std::map<int32_t, std::set<int32_t>> distinct;
    std::map<int32_t, int> counted;
    std::map<int32_t, int> sums;
    for (const auto& r : t) {
        distinct[r[0]];
        if (r[1] == INT_MIN) continue;
        distinct[r[0]].insert(r[1]);
        counted[r[0]] += 1;
    }
    for (const auto& [g, values] : distinct) {
        for (int32_t v : values) sums[g] += v;
    }
    Rows want, want_sums;
    for (const auto& [g, values] : distinct) {
        want.push_back(std::to_string(g) + "|" + std::to_string(values.size()) + "|" + std::to_string(counted[g]));
        want_sums.push_back(std::to_string(g) + "|" + (values.empty() ? "NULL" : std::to_string(sums[g])));
    }
    EXPECT_EQ(query("SELECT g, COUNT(DISTINCT v), COUNT(v) FROM t GROUP BY g", 3), want);
    EXPECT_EQ(query("SELECT g, SUM(DISTINCT v) FROM t GROUP BY g", 2), want_sums);
    std::set<int32_t> all;
    for (const auto& r : t) {
        if (r[1] != INT_MIN) all.insert(r[1]);
    }
    EXPECT_EQ(query("SELECT COUNT(DISTINCT v) FROM t", 1), Rows{std::to_string(all.size())});
}

TEST_F(ExecTest, DistinctAggregatesOverManyValuesInAnyOrder) {
    // Fifty distinct values, each four times and never next to itself, and
    // each row once more per row of the outer table: far more values than a
    // group's set of values starts with room for.
    ASSERT_EQ(run("CREATE TABLE t (v INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE two (k INT)"), 0);
    std::vector<std::vector<int32_t>> t;
    for (int i = 0; i < 200; ++i) t.push_back({(i * 7) % 50});
    insert("t", t);
    insert("two", {{1}, {2}});
    EXPECT_EQ(query("SELECT COUNT(DISTINCT t.v) FROM two, t", 1), Rows{"50"});
    EXPECT_EQ(query("SELECT SUM(DISTINCT t.v) FROM two, t", 1), Rows{"1225"});
    EXPECT_EQ(query("SELECT two.k, COUNT(DISTINCT t.v) FROM t, two GROUP BY two.k", 2), (Rows{"1|50", "2|50"}));
}

// Distinct aggregates over more values than the sort memory holds: the set
// of a group moves to partitions on file (and a partition that is still too
// large is split again), and every answer is the one worked out here, as it
// is with the values all in memory.
TEST_F(ExecTest, DistinctAggregatesPastTheSortMemoryGiveTheSameAnswers) {
    ASSERT_EQ(run("CREATE TABLE big (g INT, v INT, d DOUBLE, name CHAR(16), w DATETIME)"), 0);
    constexpr int kRows = 24000;
    std::set<int32_t> vs;
    std::set<std::string> names;
    std::set<int> seconds;
    std::map<int, std::set<int32_t>> group_vs;
    std::map<int, std::set<std::string>> group_names;
    {
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, "INSERT INTO big VALUES (:g, :v, :d, :n, :w)"), 0);
        for (int i = 0; i < kRows; ++i) {
            const int g = i % 3;
            // 22,000 distinct numbers: more than 64 partitions of 256.
            const int32_t v = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % 22000);
            const std::string d = std::to_string(v) + ".25";
            // Every 97th name is null.
            const std::string name = i % 97 == 0 ? "" : "n" + std::to_string((i * 31) % 20000);
            const int second = (i * 13) % 86400;
            char when[40];
            std::snprintf(when, sizeof when, "2020/01/01 %02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
            vs.insert(v);
            if (!name.empty()) names.insert(name);
            seconds.insert(second);
            group_vs[g].insert(v);
            if (!name.empty()) group_names[g].insert(name);
            std::vector<Host> hosts{int_value(g), int_value(v), text_value(d),
                                    name.empty() ? null_value() : text_value(name), text_value(when)};
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0) << i;
        }
        free_statement(st);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    int64_t sum = 0, sum_below = 0;
    for (int32_t v : vs) {
        sum += v;
        sum_below += v < 20000 ? v : 0;
    }
    char sum_d[64];
    std::snprintf(sum_d, sizeof sum_d, "%.2f", static_cast<double>(sum) + 0.25 * static_cast<double>(vs.size()));
    Rows want_counts, want_sums, want_names;
    for (int g = 0; g < 3; ++g) {
        int64_t group_sum = 0;
        for (int32_t v : group_vs[g]) group_sum += v;
        want_counts.push_back(std::to_string(g) + "|" + std::to_string(group_vs[g].size()));
        if (g > 0) want_sums.push_back(std::to_string(g) + "|" + std::to_string(group_sum));
        want_names.push_back(std::to_string(g) + "|" + std::to_string(group_names[g].size()));
    }
    const struct {
        const char* sql;
        int columns;
        Rows want;
    } kCases[] = {
        {"SELECT COUNT(DISTINCT v), COUNT(*) FROM big", 2, {std::to_string(vs.size()) + "|" + std::to_string(kRows)}},
        {"SELECT SUM(DISTINCT v) FROM big WHERE v < 20000", 1, {std::to_string(sum_below)}},
        {"SELECT AVG(DISTINCT v) FROM big", 1, {std::to_string(sum / static_cast<int64_t>(vs.size()))}},
        {"SELECT COUNT(DISTINCT name) FROM big", 1, {std::to_string(names.size())}},
        {"SELECT COUNT(DISTINCT w) FROM big", 1, {std::to_string(seconds.size())}},
        {"SELECT SUM(DISTINCT d) FROM big", 1, {sum_d}},
        {"SELECT g, COUNT(DISTINCT v) FROM big GROUP BY g", 2, want_counts},
        {"SELECT g, SUM(DISTINCT v) FROM big WHERE g > 0 GROUP BY g", 2, want_sums},
        {"SELECT g, COUNT(DISTINCT name) FROM big GROUP BY g", 2, want_names},
        {"SELECT COUNT(DISTINCT name), COUNT(*) FROM big WHERE g > 5", 2, {"0|0"}},
    };
    // The sort memory as it is; so small that a partition is split again;
    // one where a partition's records fit only in a set made for them at
    // once (grown by doubling, it would have been split again); and one
    // where the set grows to many times the slots a partition needs before
    // it moves to file (its slots are emptied one by one).
    for (const char* memory : {"", "4096", "131072", "262144"}) {
        SCOPED_TRACE(std::string("sort memory ") + memory);
        std::optional<ost_test::ScopedEnv> env;
        if (*memory != 0) env.emplace("VDB_SORT_MEMORY", memory);
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.sql);
            Rows got = query(c.sql, c.columns);
            // A double sum is shown with two decimals, whatever its form.
            if (std::string(c.sql).find("(DISTINCT d)") != std::string::npos && got.size() == 1) {
                char shown[64];
                std::snprintf(shown, sizeof shown, "%.2f", std::strtod(got[0].c_str(), nullptr));
                got[0] = shown;
            }
            EXPECT_EQ(got, c.want);
        }
    }
    // A query closed in the middle of its groups, or ended there by an error
    // (a text that is no date-time compared with a date-time, once v is
    // 21999), leaves no file of theirs.
    auto files = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.insert(e.path().filename());
        return names;
    };
    const std::set<std::string> before = files();
    {
        ost_test::ScopedEnv small("VDB_SORT_MEMORY", "4096");
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, "SELECT g, COUNT(DISTINCT name) FROM big GROUP BY g"), 0);
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        std::vector<Host> hosts{Host(VDB_TYPE_CHAR, 40), Host(VDB_TYPE_CHAR, 40)};
        Array a(hosts);
        ASSERT_EQ(vdb_fetch(st, &a.array), 0);
        free_statement(st);
        st = statement();
        ASSERT_EQ(vdb_prepare(st, "SELECT COUNT(DISTINCT v) FROM big WHERE v < 21999 OR w > name"), 0);
        const int rc = vdb_execute(st, nullptr);
        std::vector<Host> one{Host(VDB_TYPE_CHAR, 40)};
        Array b(one);
        EXPECT_NE(rc == 0 ? vdb_fetch(st, &b.array) : rc, 0);
        free_statement(st);
    }
    EXPECT_EQ(files(), before);
}

TEST_F(ExecTest, DistinctCountsAndInSubqueriesOverThousandsOfTextsAndNumbers) {
    // Every text value compared is copied and given back: thousands of them
    // at once, with repeats and nulls, on both sides of IN and in the set of
    // a distinct count.
    ASSERT_EQ(run("CREATE TABLE t (id INT, v INT, name CHAR(20))"), 0);
    ASSERT_EQ(run("CREATE TABLE e (id INT, v INT, name CHAR(20))"), 0);
    constexpr int kRows = 2400;
    std::vector<std::pair<int, std::string>> rows;  // v (INT_MIN for null), name ("" for null)
    {
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, "INSERT INTO t VALUES (:a, :b, :c)"), 0);
        for (int id = 0; id < kRows; ++id) {
            const int v = id % 11 == 0 ? INT_MIN : (id * 5) % 700;
            const std::string name = id % 13 == 0 ? "" : "name" + std::to_string((id * 7) % 1500);
            rows.emplace_back(v, name);
            std::vector<Host> hosts{int_value(id), v == INT_MIN ? null_value() : int_value(v),
                                    name.empty() ? null_value() : text_value(name)};
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0) << id;
        }
        free_statement(st);
    }
    // The expected answers, worked out here: the distinct non-null values of
    // the rows below a bound, and the rows whose value is among them.
    auto distinct_below = [&](int bound, bool text) {
        std::set<std::string> out;
        for (int id = 0; id < std::min(bound, kRows); ++id) {
            const auto& [v, name] = rows[static_cast<size_t>(id)];
            if (text && !name.empty()) out.insert(name);
            if (!text && v != INT_MIN) out.insert(std::to_string(v));
        }
        return out;
    };
    auto count_in = [&](int bound, bool text) {
        const std::set<std::string> set = distinct_below(bound, text);
        int n = 0;
        for (const auto& [v, name] : rows) {
            const std::string key = text ? name : (v == INT_MIN ? "" : std::to_string(v));
            n += !key.empty() && set.count(key) ? 1 : 0;
        }
        return std::to_string(n);
    };
    const struct {
        const char* what;
        std::string sql;
        std::string want;
    } kCases[] = {
        {"distinct texts, nulls left out", "SELECT COUNT(DISTINCT name) FROM t",
         std::to_string(distinct_below(kRows, true).size())},
        {"distinct numbers, nulls left out", "SELECT COUNT(DISTINCT v) FROM t",
         std::to_string(distinct_below(kRows, false).size())},
        {"distinct texts of no rows", "SELECT COUNT(DISTINCT name) FROM e", "0"},
        {"distinct texts of no matching rows", "SELECT COUNT(DISTINCT name) FROM t WHERE id < 0", "0"},
        {"texts IN a subquery with repeats and nulls",
         "SELECT COUNT(*) FROM t WHERE name IN (SELECT name FROM t WHERE id < 900)", count_in(900, true)},
        {"numbers IN a subquery with repeats and nulls",
         "SELECT COUNT(*) FROM t WHERE v IN (SELECT v FROM t WHERE id < 300)", count_in(300, false)},
        {"texts IN every row", "SELECT COUNT(*) FROM t WHERE name IN (SELECT name FROM t)", count_in(kRows, true)},
        {"texts IN an empty subquery", "SELECT COUNT(*) FROM t WHERE name IN (SELECT name FROM t WHERE id < 0)",
         "0"},
        {"texts IN an empty table", "SELECT COUNT(*) FROM t WHERE name IN (SELECT name FROM e)", "0"},
        {"an empty table's texts IN a subquery", "SELECT COUNT(*) FROM e WHERE name IN (SELECT name FROM t)", "0"},
        {"texts NOT IN an empty subquery, nulls too",
         "SELECT COUNT(*) FROM t WHERE name NOT IN (SELECT name FROM e)", std::to_string(kRows)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(query(c.sql, 1), Rows{c.want});
    }
}

// A subquery's numbers are kept as 4-byte numbers and hashed into buckets in
// place while they are all of one type and none is null; a null after them
// moves them back among whole values. Every answer is the one worked out
// here: IN and NOT IN through the buckets, a comparison that reads the
// numbers one by one, a left side of another type (compared with the
// numbers one by one after they were reordered into buckets), nulls on
// either side, the ends of the integer range, an empty subquery, a second
// execution with other binds, and a DELETE of half a table.
TEST_F(ExecTest, InOverSubqueryNumbersGivesTheSameAnswers) {
    ASSERT_EQ(run("CREATE TABLE t (id INT, v INT, d DOUBLE)"), 0);
    ASSERT_EQ(run("CREATE TABLE h (id INT, w INT, s INT)"), 0);
    constexpr int kRows = 6000;
    std::vector<std::vector<int32_t>> t, h;
    for (int id = 0; id < kRows; ++id) {
        const int32_t v = id % 17 == 0 ? INT_MIN : (id % 5 == 0 ? -id : (id * 7) % 3001);
        t.push_back({id, v, id});
    }
    for (int i = 0; i < kRows / 2; ++i) {
        // Ids of every other row, each twice, the two ends of the range among
        // them; w null for one row in eight, after the first hundred.
        const int32_t id = i == 7 ? 2147483647 : (i == 8 ? -2147483647 : (i * 2) % kRows);
        const int32_t w = i >= 100 && i % 8 == 0 ? INT_MIN : (i * 13) % 4000 - 1000;
        h.push_back({id, w, i % 300});
        h.push_back({id, w, i % 300});
    }
    insert("t", t);
    insert("h", h);
    std::set<int32_t> ids, ws, ws_first;
    for (const auto& r : h) {
        ids.insert(r[0]);
        if (r[1] != INT_MIN) ws.insert(r[1]);
    }
    for (size_t i = 0; i < 200; ++i) ws_first.insert(h[i][1]);
    auto count = [&](auto keep) {
        int n = 0;
        for (const auto& r : t) n += keep(r) ? 1 : 0;
        return std::to_string(n);
    };
    const int32_t max_w = *ws.rbegin();
    const struct {
        const char* sql;
        std::string want;
    } kCases[] = {
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h)", count([&](auto& r) { return ids.count(r[0]) > 0; })},
        {"SELECT COUNT(*) FROM t WHERE id NOT IN (SELECT id FROM h)",
         count([&](auto& r) { return ids.count(r[0]) == 0; })},
        {"SELECT COUNT(*) FROM t WHERE v IN (SELECT id FROM h)",
         count([&](auto& r) { return r[1] != INT_MIN && ids.count(r[1]) > 0; })},
        // Numbers with a null after a hundred rows of them: NOT IN is never
        // true, IN only for values among them.
        {"SELECT COUNT(*) FROM t WHERE v IN (SELECT w FROM h)",
         count([&](auto& r) { return r[1] != INT_MIN && ws.count(r[1]) > 0; })},
        {"SELECT COUNT(*) FROM t WHERE v NOT IN (SELECT w FROM h)", "0"},
        {"SELECT COUNT(*) FROM t WHERE v NOT IN (SELECT w FROM h WHERE id < 200)",
         count([&](auto& r) { return r[1] != INT_MIN && ws_first.count(r[1]) == 0; })},
        {"SELECT COUNT(*) FROM t WHERE v < ANY (SELECT w FROM h WHERE w IS NOT NULL)",
         count([&](auto& r) { return r[1] != INT_MIN && r[1] < max_w; })},
        {"SELECT COUNT(*) FROM t WHERE v <> ALL (SELECT w FROM h WHERE w IS NOT NULL)",
         count([&](auto& r) { return r[1] != INT_MIN && ws.count(r[1]) == 0; })},
        {"SELECT COUNT(*) FROM t WHERE d IN (SELECT id FROM h)", count([&](auto& r) { return ids.count(r[2]) > 0; })},
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT s FROM h)", count([&](auto& r) { return r[0] < 300; })},
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h WHERE id < -2147483646)", "0"},
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h WHERE w > 1000000)", "0"},
        {"SELECT COUNT(*) FROM t WHERE id NOT IN (SELECT id FROM h WHERE w > 1000000)", std::to_string(kRows)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(query(c.sql, 1), Rows{c.want});
    }
    // One statement executed again with another bound: its numbers are
    // kept and hashed again.
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h WHERE id < :b)"), 0);
    for (int32_t bound : {10, 4000, -5}) {
        SCOPED_TRACE(bound);
        std::vector<Host> hosts{int_value(bound)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(st, &binds.array), 0);
        EXPECT_EQ(rows(st, 1), Rows{count([&](auto& r) { return r[0] < bound && ids.count(r[0]) > 0; })});
    }
    free_statement(st);
    // Every even id but 14 and 16 (whose places hold the ends of the range).
    ASSERT_EQ(run("DELETE FROM t WHERE id IN (SELECT id FROM h)"), 0);
    EXPECT_EQ(vdb_rows_affected, kRows / 2 - 2);
    EXPECT_EQ(query("SELECT COUNT(*), MIN(id), MAX(id) FROM t", 3),
              Rows{std::to_string(kRows / 2 + 2) + "|1|" + std::to_string(kRows - 1)});
    EXPECT_EQ(query("SELECT id FROM t WHERE id < 20", 1),
              (Rows{"1", "3", "5", "7", "9", "11", "13", "14", "15", "16", "17", "19"}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h)", 1), Rows{"0"});
}

// Numbers read for IN, NOT IN, = ANY and <> ALL from a subquery's first row
// are kept as a set: a bitmap while they lie close together, grown down and
// up as they come in scattered order, each kept once. Every answer is the
// one worked out here: numbers with duplicates and negatives; a left side
// with nulls; a left side of another type (compared with the set's values
// one by one, read back from the bitmap); a null after thousands of numbers
// (the set moves among whole values); a number far from the others after
// thousands (the set moves to 4-byte numbers); one value; no value; a
// second execution with other binds; and a DELETE of the numbers' rows.
TEST_F(ExecTest, InOverCloseSubqueryNumbersGivesTheSameAnswers) {
    ASSERT_EQ(run("CREATE TABLE t (id INT, v INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE h (id INT, w INT, far INT)"), 0);
    // f's d, a number of another type, meets the set's values one by one.
    ASSERT_EQ(run("CREATE TABLE f (d DOUBLE)"), 0);
    constexpr int kRows = 6000;
    std::vector<std::vector<int32_t>> t, h, f;
    for (int32_t id = -4000; id < kRows; ++id) t.push_back({id, id % 7 == 0 ? INT_MIN : id * 3 - 9000});
    for (int32_t d = -3100; d < 7000; d += 47) f.push_back({d});
    for (int i = 0; i < kRows; ++i) {
        // Scattered over -3000 to 5999 from 1500 on (the set grows both
        // ways), each twice; w null at the 3,000th row, far 2,000,000,000 at
        // the 5,000th.
        const int32_t id = static_cast<int32_t>((static_cast<int64_t>(i) * 7919 + 4500) % 9000) - 3000;
        const std::vector<int32_t> row{id, i == 3000 ? INT_MIN : id, i == 5000 ? 2000000000 : id};
        h.push_back(row);
        h.push_back(row);
    }
    insert("t", t);
    insert("h", h);
    insert("f", f);
    // The answer of IN (not_in false) or NOT IN over a set of numbers with or
    // without a null, for each left value (INT_MIN: null).
    auto count_in = [&](const std::vector<std::vector<int32_t>>& table, int column, const std::vector<int32_t>& set,
                        bool has_null, bool not_in) {
        const std::set<int32_t> values(set.begin(), set.end());
        int n = 0;
        for (const auto& r : table) {
            const int32_t left = r[static_cast<size_t>(column)];
            if (values.empty()) {
                n += not_in ? 1 : 0;
                continue;
            }
            if (left == INT_MIN) continue;
            const bool held = values.count(left) > 0;
            if (not_in ? !held && !has_null : held) ++n;
        }
        return std::to_string(n);
    };
    auto count = [&](int column, const std::vector<int32_t>& set, bool has_null, bool not_in) {
        return count_in(t, column, set, has_null, not_in);
    };
    std::vector<int32_t> ids, ws, fars, small;
    for (const auto& r : h) {
        ids.push_back(r[0]);
        if (r[1] != INT_MIN) ws.push_back(r[1]);
        fars.push_back(r[2]);
        if (r[0] >= 100 && r[0] < 140) small.push_back(r[0]);
    }
    const struct {
        const char* sql;
        std::string want;
    } kCases[] = {
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h)", count(0, ids, false, false)},
        {"SELECT COUNT(*) FROM t WHERE id NOT IN (SELECT id FROM h)", count(0, ids, false, true)},
        {"SELECT COUNT(*) FROM t WHERE id = ANY (SELECT id FROM h)", count(0, ids, false, false)},
        {"SELECT COUNT(*) FROM t WHERE id <> ALL (SELECT id FROM h)", count(0, ids, false, true)},
        {"SELECT COUNT(*) FROM t WHERE v IN (SELECT id FROM h)", count(1, ids, false, false)},
        {"SELECT COUNT(*) FROM t WHERE v NOT IN (SELECT id FROM h)", count(1, ids, false, true)},
        {"SELECT COUNT(*) FROM f WHERE d IN (SELECT id FROM h)", count_in(f, 0, ids, false, false)},
        {"SELECT COUNT(*) FROM f WHERE d NOT IN (SELECT id FROM h)", count_in(f, 0, ids, false, true)},
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT w FROM h)", count(0, ws, true, false)},
        {"SELECT COUNT(*) FROM t WHERE id NOT IN (SELECT w FROM h)", "0"},
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT far FROM h)", count(0, fars, false, false)},
        {"SELECT COUNT(*) FROM t WHERE id NOT IN (SELECT far FROM h)", count(0, fars, false, true)},
        {"SELECT COUNT(*) FROM f WHERE d IN (SELECT far FROM h)", count_in(f, 0, fars, false, false)},
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h WHERE id = 17)", "1"},
        {"SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h WHERE id >= 100 AND id < 140)",
         count(0, small, false, false)},
        {"SELECT COUNT(*) FROM t WHERE v IN (SELECT id FROM h WHERE id > 100000)", "0"},
        {"SELECT COUNT(*) FROM t WHERE v NOT IN (SELECT id FROM h WHERE id > 100000)", std::to_string(t.size())},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(query(c.sql, 1), Rows{c.want});
    }
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h WHERE id < :b)"), 0);
    for (int32_t bound : {-2990, 5000, -5000}) {
        SCOPED_TRACE(bound);
        std::vector<int32_t> below;
        for (int32_t id : ids) {
            if (id < bound) below.push_back(id);
        }
        std::vector<Host> hosts{int_value(bound)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(st, &binds.array), 0);
        EXPECT_EQ(rows(st, 1), Rows{count(0, below, false, false)});
    }
    free_statement(st);
    const std::string kept = count(0, ids, false, true);
    ASSERT_EQ(run("DELETE FROM t WHERE id IN (SELECT id FROM h)"), 0);
    EXPECT_EQ(std::to_string(static_cast<int>(t.size()) - vdb_rows_affected), kept);
    EXPECT_EQ(query("SELECT COUNT(*) FROM t", 1), Rows{kept});
    EXPECT_EQ(query("SELECT COUNT(*) FROM t WHERE id IN (SELECT id FROM h)", 1), Rows{"0"});
}

// A select list's plain columns are copied into the query's row as they are
// when the row's column has their type and length, and converted otherwise.
// Every row is the one worked out here: numbers of each type and texts of
// every length up to the column's width, a shorter text after a longer one
// (its end where it ends), nulls among them; in file order, sorted within
// and past the sort memory, beside an expression of the same column, and
// stored by INSERT ... SELECT into columns of the same type and of others
// (a shorter text column cuts the texts).
TEST_F(ExecTest, PlainSelectColumnsGiveTheRowsWorkedOutHere) {
    ASSERT_EQ(run("CREATE TABLE x (i INT, r FLOAT, d DOUBLE, c CHAR(8))"), 0);
    ASSERT_EQ(run("CREATE TABLE same (i INT, r FLOAT, d DOUBLE, c CHAR(8))"), 0);
    ASSERT_EQ(run("CREATE TABLE other (i DOUBLE, r DOUBLE, d INT, c CHAR(3))"), 0);
    constexpr int kRows = 3000;
    const char* kTexts[] = {"abcdefgh", "a", "", "xyz", "abcdefg", "b", "abcd"};
    struct Row {
        int i;
        bool r_null, d_null, c_null;
        int r4;  // r is r4 / 4
        std::string c;
    };
    std::vector<Row> rows;
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "INSERT INTO x VALUES (:i, :r, :d, :c)"), 0);
    for (int k = 0; k < kRows; ++k) {
        Row row{(k * 7919) % kRows - 1000, k % 5 == 1, k % 7 == 2, k % 11 == 3, k % 97 - 40, kTexts[k % 7]};
        std::vector<Host> hosts{int_value(row.i), row.r_null ? null_value() : text_value(std::to_string(row.r4 / 4.0)),
                                row.d_null ? null_value() : text_value(std::to_string(row.i) + ".5"),
                                row.c_null ? null_value() : text_value(row.c)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(st, &binds.array), 0) << k;
        rows.push_back(row);
    }
    free_statement(st);
    // d is i and a half away from zero.
    auto d_of = [](const Row& row) { return row.i < 0 ? row.i - 0.5 : row.i + 0.5; };
    auto shown = [&](const Row& row, int text_width) {
        char r[40], d[40];
        std::snprintf(r, sizeof r, "%f", row.r4 / 4.0);
        std::snprintf(d, sizeof d, "%f", d_of(row));
        return std::to_string(row.i) + "|" + (row.r_null ? "NULL" : r) + "|" + (row.d_null ? "NULL" : d) + "|" +
               (row.c_null ? "NULL" : row.c.substr(0, static_cast<size_t>(text_width)));
    };
    Rows in_order, by_i_down, by_i_and_sums;
    for (const Row& row : rows) in_order.push_back(shown(row, 8));
    std::vector<Row> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) { return a.i > b.i; });
    for (const Row& row : sorted) {
        by_i_down.push_back(shown(row, 8));
        by_i_and_sums.push_back((row.c_null ? "NULL|" : row.c + "|") + std::to_string(row.i + 1) + "|" +
                                std::to_string(row.i));
    }
    for (const char* memory : {"", "4096"}) {
        SCOPED_TRACE(std::string("sort memory ") + memory);
        std::optional<ost_test::ScopedEnv> env;
        if (*memory != 0) env.emplace("VDB_SORT_MEMORY", memory);
        EXPECT_EQ(query("SELECT i, r, d, c FROM x", 4), in_order);
        EXPECT_EQ(query("SELECT i, r, d, c FROM x ORDER BY i DESC", 4), by_i_down);
        EXPECT_EQ(query("SELECT c, i + 1, i FROM x ORDER BY i DESC", 3), by_i_and_sums);
    }
    ASSERT_EQ(run("INSERT INTO same SELECT i, r, d, c FROM x"), 0);
    EXPECT_EQ(query("SELECT i, r, d, c FROM same", 4), in_order);
    ASSERT_EQ(run("INSERT INTO other SELECT i, r, d, c FROM x"), 0);
    Rows converted;
    for (const Row& row : rows) {
        char i[40], r[40];
        std::snprintf(i, sizeof i, "%f", static_cast<double>(row.i));
        std::snprintf(r, sizeof r, "%f", row.r4 / 4.0);
        converted.push_back(std::string(i) + "|" + (row.r_null ? "NULL" : r) + "|" +
                            (row.d_null ? "NULL" : std::to_string(static_cast<int>(d_of(row)))) + "|" +
                            (row.c_null ? "NULL" : row.c.substr(0, 3)));
    }
    EXPECT_EQ(query("SELECT i, r, d, c FROM other", 4), converted);
    // Texts fetched into buffers of 3 and of 8 characters: cut, or whole;
    // each ended where it ends, whatever the buffer held before.
    for (int16_t width : {3, 8}) {
        SCOPED_TRACE(width);
        VdbStatement* texts = statement();
        ASSERT_EQ(vdb_prepare(texts, "SELECT c FROM x"), 0);
        ASSERT_EQ(vdb_execute(texts, nullptr), 0);
        std::vector<Host> hosts;
        hosts.emplace_back(VDB_TYPE_CHAR, width);
        Array a(hosts);
        Rows got, want;
        while (vdb_fetch(texts, &a.array) == 0) {
            got.push_back(hosts[0].indicator == -1 ? "NULL" : hosts[0].buffer.data());
        }
        free_statement(texts);
        for (const Row& row : rows) want.push_back(row.c_null ? "NULL" : row.c.substr(0, static_cast<size_t>(width)));
        EXPECT_EQ(got, want);
    }
}

// UPDATE and DELETE read their subqueries' tables themselves, and their
// target's rows for the columns the statement names: each change, rolled
// back after it, leaves the table worked out here, whether its subquery is
// plain, grouped, nested, correlated or gives one value, and whether the
// target's columns are read by the condition, the SET values or neither.
TEST_F(ExecTest, ChangesWithSubqueriesLeaveTheRowsWorkedOutHere) {
    ASSERT_EQ(run("CREATE TABLE t (id INT, g INT, v INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE u (k INT, w INT)"), 0);
    struct Row {
        int32_t id, g, v;  // v INT_MIN: null
    };
    std::vector<Row> t;
    std::vector<std::vector<int32_t>> t_rows, u_rows;
    for (int32_t id = 0; id < 400; ++id) {
        t.push_back({id, id % 7, id % 13 == 0 ? INT_MIN : (id * 3) % 101});
        t_rows.push_back({t.back().id, t.back().g, t.back().v});
    }
    for (int32_t i = 0; i < 50; ++i) u_rows.push_back({(i * 3) % 60, i % 5});
    insert("t", t_rows);
    insert("u", u_rows);
    ASSERT_EQ(vdb_commit(db_), 0);
    auto u_has = [&](auto test) {
        return std::any_of(u_rows.begin(), u_rows.end(), [&](const auto& r) { return test(r[0], r[1]); });
    };
    int32_t max_k = 0;
    for (const auto& r : u_rows) max_k = std::max(max_k, r[0]);
    auto rows_of = [](const std::vector<Row>& rows) {
        Rows out;
        for (const Row& r : rows) out.push_back(std::to_string(r.id) + "|" + std::to_string(r.g) + "|" + text_of(r.v));
        std::sort(out.begin(), out.end());
        return out;
    };
    auto deleted = [&](auto gone) {
        std::vector<Row> left;
        for (const Row& r : t) {
            if (!gone(r)) left.push_back(r);
        }
        return rows_of(left);
    };
    auto updated = [&](auto change) {
        std::vector<Row> out = t;
        for (Row& r : out) change(r);
        return rows_of(out);
    };
    const struct {
        const char* sql;
        Rows want;
    } kCases[] = {
        {"DELETE FROM t WHERE g IN (SELECT w FROM u WHERE k > 30)",
         deleted([&](const Row& r) { return u_has([&](int32_t k, int32_t w) { return k > 30 && w == r.g; }); })},
        {"DELETE FROM t WHERE EXISTS (SELECT * FROM u WHERE u.k = t.id)",
         deleted([&](const Row& r) { return u_has([&](int32_t k, int32_t) { return k == r.id; }); })},
        {"DELETE FROM t WHERE id > (SELECT MAX(k) FROM u)", deleted([&](const Row& r) { return r.id > max_k; })},
        {"DELETE FROM t WHERE v IN (SELECT k FROM u)",
         deleted([&](const Row& r) {
             return r.v != INT_MIN && u_has([&](int32_t k, int32_t) { return k == r.v; });
         })},
        {"UPDATE t SET v = v + 1 WHERE id IN (SELECT k FROM u GROUP BY k)",
         updated([&](Row& r) {
             if (r.v != INT_MIN && u_has([&](int32_t k, int32_t) { return k == r.id; })) ++r.v;
         })},
        {"UPDATE t SET v = g WHERE g NOT IN (SELECT w FROM u WHERE k < 12)",
         updated([&](Row& r) {
             if (!u_has([&](int32_t k, int32_t w) { return k < 12 && w == r.g; })) r.v = r.g;
         })},
        {"UPDATE t SET g = 9 WHERE g IN (SELECT w FROM u WHERE k IN (SELECT k FROM u WHERE w > 2))",
         updated([&](Row& r) {
             const bool in = u_has([&](int32_t k, int32_t w) {
                 return w == r.g && u_has([&](int32_t k2, int32_t w2) { return k2 == k && w2 > 2; });
             });
             if (in) r.g = 9;
         })},
        {"UPDATE t SET v = g + 1 WHERE EXISTS (SELECT * FROM u WHERE u.w = t.g AND u.k > t.id)",
         updated([&](Row& r) {
             if (u_has([&](int32_t k, int32_t w) { return w == r.g && k > r.id; })) r.v = r.g + 1;
         })},
        {"UPDATE t SET v = 5 WHERE id IN (SELECT k FROM u)",
         updated([&](Row& r) {
             if (u_has([&](int32_t k, int32_t) { return k == r.id; })) r.v = 5;
         })},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sql);
        ASSERT_EQ(run(c.sql), 0);
        Rows got = query("SELECT id, g, v FROM t", 3);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want);
        ASSERT_EQ(vdb_rollback(db_), 0);
    }
}

TEST_F(ExecTest, CorrelatedUpdateTestsEachTargetRowAgain) {
    ASSERT_EQ(run("CREATE TABLE t (a INT, x INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE u (a INT)"), 0);
    insert("t", {{1, 0}, {2, 0}, {3, 0}, {4, 0}});
    insert("u", {{2}, {4}, {4}});
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "UPDATE t SET x = x + 1 WHERE EXISTS (SELECT * FROM u WHERE u.a = t.a)"), 0);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        EXPECT_EQ(vdb_rows_affected, 2);
    }
    EXPECT_EQ(query("SELECT a, x FROM t", 2), (Rows{"1|0", "2|2", "3|0", "4|2"}));
    ASSERT_EQ(run("DELETE FROM t WHERE a IN (SELECT a FROM u)"), 0);
    EXPECT_EQ(vdb_rows_affected, 2);
    EXPECT_EQ(query("SELECT a FROM t", 1), (Rows{"1", "3"}));
}

TEST_F(ExecTest, InsertFromItsOwnTableReadsTheRowsBeforeTheStatement) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    insert("t", {{1}, {2}, {3}});
    ASSERT_EQ(run("INSERT INTO t SELECT a + 10 FROM t"), 0);
    EXPECT_EQ(vdb_rows_affected, 3);
    EXPECT_EQ(query("SELECT a FROM t", 1), (Rows{"1", "2", "3", "11", "12", "13"}));
}

// INSERT ... SELECT whose query reads the target (itself, in a join or in a
// subquery) and whose query reads other tables only: the rows of the tables
// as they were before the statement, the same failure (nothing inserted)
// when a value is refused part of the way, and a rollback afterwards leaves
// the target as it was. big and wide span many pages, so that the insert
// writes pages while the query still reads its table.
TEST_F(ExecTest, InsertSelectReadsTheTablesAsTheyWereBeforeTheStatement) {
    const char* kSetup[] = {
        "CREATE TABLE t (a INT)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)",
        "INSERT INTO t VALUES (3)", "CREATE TABLE u (a INT)", "INSERT INTO u VALUES (3)",
        "INSERT INTO u VALUES (3)", "CREATE TABLE e (a INT)", "CREATE TABLE f (x FLOAT)",
        "INSERT INTO f VALUES (0.5)", "CREATE TABLE d (v DOUBLE)", "INSERT INTO d VALUES (1.0)",
        "INSERT INTO d VALUES (1e10)", "INSERT INTO d VALUES (2.0)",
        "CREATE TABLE big (k INT, m INT, pad CHAR(200))", "INSERT INTO big VALUES (0, 0, 'p')", "CREATE TABLE wide (k INT, pad CHAR(200))",
        "CREATE TABLE g (k INT, n INT)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    for (int n = 1; n < 4096; n *= 2) {
        const std::string k = "k + " + std::to_string(n);
        ASSERT_EQ(run("INSERT INTO big SELECT " + k + ", (" + k + ") / 1000, pad FROM big"), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    const struct {
        const char* what;
        const char* sql;
        int want_code;
        int want_affected;
        const char* check;
        int columns;
        Rows want;
    } kCases[] = {
        {"the target is the source", "INSERT INTO t SELECT a + 10 FROM t", 0, 3, "SELECT a FROM t", 1,
         {"1", "2", "3", "11", "12", "13"}},
        {"the target is joined with itself", "INSERT INTO t SELECT x.a * 10 + y.a FROM t x, t y WHERE x.a < y.a", 0, 3,
         "SELECT a FROM t", 1, {"1", "2", "3", "12", "13", "23"}},
        {"the target is read by a correlated subquery: both rows of u find t without 4",
         "INSERT INTO t SELECT a + 1 FROM u WHERE NOT EXISTS (SELECT * FROM t WHERE t.a = u.a + 1)", 0, 2,
         "SELECT a FROM t", 1, {"1", "2", "3", "4", "4"}},
        {"the target is read by an IN subquery", "INSERT INTO t SELECT a + 1 FROM u WHERE a IN (SELECT a FROM t)", 0, 2,
         "SELECT a FROM t", 1, {"1", "2", "3", "4", "4"}},
        {"a table the query does not read", "INSERT INTO u SELECT a FROM t WHERE a > 1", 0, 2, "SELECT a FROM u", 1,
         {"3", "3", "2", "3"}},
        {"a table read by neither the query nor its subquery",
         "INSERT INTO e SELECT a FROM t WHERE a NOT IN (SELECT a FROM u)", 0, 2, "SELECT a FROM e", 1, {"1", "2"}},
        {"an empty source", "INSERT INTO t SELECT a FROM e", 0, 0, "SELECT a FROM t", 1, {"1", "2", "3"}},
        {"an empty source through a join", "INSERT INTO u SELECT t.a FROM t, e", 0, 0, "SELECT a FROM u", 1,
         {"3", "3"}},
        {"a value refused at the second row inserts nothing", "INSERT INTO f SELECT v * 1e30 FROM d", VDB_E_RANGE, 0,
         "SELECT x FROM f", 1, {"0.500000"}},
        {"the same into the source", "INSERT INTO d SELECT v * 1e300 FROM d", VDB_E_RANGE, 0, "SELECT v FROM d", 1,
         {"1.000000", "10000000000.000000", "2.000000"}},
        {"a table of many pages into another", "INSERT INTO wide SELECT k, pad FROM big WHERE k >= 0", 0, 4096,
         "SELECT COUNT(*), SUM(k), MIN(pad) FROM wide", 3, {"4096|8386560|p"}},
        {"a table of many pages into itself", "INSERT INTO big SELECT k + 4096, m, pad FROM big", 0, 4096,
         "SELECT COUNT(*), SUM(k), MAX(k) FROM big", 3, {"8192|33550336|8191"}},
        {"grouped rows into another table", "INSERT INTO g SELECT m, COUNT(*) FROM big GROUP BY m", 0,
         5, "SELECT k, n FROM g", 2, {"0|1000", "1|1000", "2|1000", "3|1000", "4|96"}},
        {"distinct rows into another table, an aggregate subquery reading a third",
         "INSERT INTO g SELECT DISTINCT m, m + 1 FROM big WHERE m < (SELECT COUNT(*) FROM t)", 0, 3,
         "SELECT k, n FROM g", 2, {"0|1", "1|2", "2|3"}},
        {"the target's aggregates without GROUP BY into itself", "INSERT INTO t SELECT COUNT(*) + MAX(a) FROM t", 0, 1,
         "SELECT a FROM t", 1, {"1", "2", "3", "6"}},
        {"aggregates of a join with the target into itself, an empty table joined",
         "INSERT INTO t SELECT COUNT(*) FROM e, t", 0, 1, "SELECT a FROM t", 1, {"1", "2", "3", "0"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const Rows before = query(c.check, c.columns);
        vdb_rows_affected = -1;
        EXPECT_EQ(run(c.sql), c.want_code);
        EXPECT_EQ(vdb_rows_affected, c.want_affected);
        EXPECT_EQ(query(c.check, c.columns), c.want);
        EXPECT_EQ(vdb_rollback(db_), 0);
        EXPECT_EQ(query(c.check, c.columns), before);
    }
}

TEST_F(ExecTest, SelectListsTakeTheTypesOfEachExecutionsBindValues) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    insert("t", {{2}, {1}, {2}});
    const char* kTexts[] = {"SELECT a, :x FROM t ORDER BY a", "SELECT DISTINCT a, :x FROM t"};
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, text), 0);
        const struct {
            Host value;
            Rows want;
        } kRuns[] = {{int_value(7), {"1|7", "2|7", "2|7"}},
                     {text_value("a longer text"), {"1|a longer text", "2|a longer text", "2|a longer text"}},
                     {null_value(), {"1|NULL", "2|NULL", "2|NULL"}}};
        for (const auto& r : kRuns) {
            std::vector<Host> hosts{r.value};
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0);
            Rows want = r.want;
            if (std::string(text).find("DISTINCT") != std::string::npos) want.erase(want.begin() + 2);
            EXPECT_EQ(rows(st, 2), want);
        }
        free_statement(st);
    }
}

// Conditions on numbers of one type, compared as they are, take the rows the
// same conditions take when each column is an arithmetic operand (made
// through the evaluator and converted): with nulls, the ends of the integer
// range, bounds in either order, and bind values of each kind.
TEST_F(ExecTest, ComparisonsOfPlainNumbersTakeTheRowsTheEvaluatorTakes) {
    ASSERT_NO_FATAL_FAILURE(make_numbers_table());
    // {i} is a column as it is, or as an arithmetic operand.
    const char* kConditions[] = {
        "{i} = 1", "{i} <> 1", "{i} < 2", "{i} > -5", "{i} <= 0", "{i} >= 2147483647", "3 > {i}",
        "{i} BETWEEN -5 AND 5", "{i} BETWEEN 5 AND -5", "{i} BETWEEN {j} AND 5", "NOT {i} BETWEEN 0 AND 2",
        "{i} = {j}", "{i} < {j}", "{i} >= {j} OR {j} < 0",
        "{r} = {q}", "{r} > {q}", "{r} BETWEEN {q} AND {r}", "{d} < {e}", "{d} = {e}", "{d} BETWEEN -1e301 AND 1.5",
        "{d} <> 0.0", "{d} BETWEEN {e} AND 1e300", "{i} = NULL", "{d} > 1", "{i} < 1.5",
    };
    for (const char* condition : kConditions) {
        SCOPED_TRACE(condition);
        expect_same_as_operands(std::string("SELECT ia, da FROM n WHERE ") + condition);
    }
    // Bind values: integers, a null, and a text (which only the evaluator
    // converts).
    const Host kBinds[][2] = {{int_value(-5), int_value(5)},
                              {int_value(5), int_value(-5)},
                              {int_value(0), null_value()},
                              {text_value("1"), int_value(2)}};
    expect_same_with_binds("SELECT ia FROM n WHERE ia BETWEEN :lo AND :hi OR ib = :lo",
                           "SELECT ia FROM n WHERE (ia + 0) BETWEEN :lo AND :hi OR (ib + 0) = :lo", kBinds);
}

// A query's values, each fetched as a DOUBLE (null as NaN), with its code and
// its first column's described type.
struct ExactRows {
    int code = 0;
    int type = 0;
    std::vector<std::vector<double>> rows;
};
ExactRows exact_rows(VdbStatement* st, const std::string& sql) {
    ExactRows out;
    int rc = vdb_prepare(st, sql.c_str());
    if (rc == 0) rc = vdb_execute(st, nullptr);
    out.code = rc;
    VdbHostArray probe{0, 0, nullptr};
    if (rc != 0 || vdb_describe(st, &probe) != 0 || probe.count == 0) return out;
    std::vector<VdbHostValue> described(static_cast<size_t>(probe.count));
    VdbHostArray d{probe.count, probe.count, described.data()};
    vdb_describe(st, &d);
    out.type = described[0].type;
    std::vector<Host> hosts(described.size(), Host(VDB_TYPE_DOUBLE, 8));
    Array a(hosts);
    while ((rc = vdb_fetch(st, &a.array)) == 0) {
        std::vector<double> row;
        for (const VdbHostValue& h : a.entries) {
            double v = std::nan("");
            if (*h.indicator != -1) std::memcpy(&v, h.data, sizeof v);
            row.push_back(v);
        }
        out.rows.push_back(row);
    }
    if (rc != VDB_E_END_OF_DATA) out.code = rc;
    return out;
}

// A value written exactly ("%a"), a zero without its sign, null as NULL.
std::string exact_text(double v) {
    if (std::isnan(v)) return "NULL";
    char text[64];
    std::snprintf(text, sizeof text, "%a", v == 0 ? 0.0 : v);
    return text;
}

// Number expressions whose leaves are columns and constants, made for each
// row without the general evaluation, against the same expressions over
// the same rows grouped by every column (the general evaluation makes
// expressions of grouping columns): the same type and bits for every
// number type, null, zero divisor, wrapped integer and extreme of table n.
// Their aggregates (in one group, in groups, over no row) and SET values
// agree with the rows the expression makes.
TEST_F(ExecTest, NumberExpressionsGiveWhatTheGeneralEvaluationGives) {
    ASSERT_NO_FATAL_FAILURE(make_numbers_table());
    ASSERT_EQ(vdb_commit(db_), 0);  // each SET is rolled back
    const char* kExpressions[] = {
        "ia * 2 + 0.5", "ia + ib", "ia - ib", "ia * ib", "ia / ib", "ia / 0", "da / 0.0", "-ia", "-(ia - 2)",
        "+ib - 2", "-ra", "+rb * 2", "ra * rb", "ra + 2", "rb / 0.5", "da - db", "da * 0.5 - ib",
        "-(ia - 2) * ra", "ra / rb", "ia * 0 - 0.0", "db * 0.0", "(ia + ib) * (ra - rb) / 2", "ia - 2 * ib",
    };
    const auto sorted_texts = [](const ExactRows& r) {
        std::vector<std::string> texts;
        for (const auto& row : r.rows) texts.push_back(exact_text(row[0]));
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    for (const char* x : kExpressions) {
        SCOPED_TRACE(x);
        VdbStatement* st = statement();
        const ExactRows quick = exact_rows(st, std::string("SELECT ") + x + " FROM n");
        free_statement(st);
        st = statement();
        const ExactRows general = exact_rows(st, std::string("SELECT ") + x + " FROM n GROUP BY ia, ib, ra, rb, da, db");
        free_statement(st);
        ASSERT_EQ(quick.code, 0);
        EXPECT_EQ(general.code, 0);
        EXPECT_EQ(quick.type, general.type);
        EXPECT_EQ(sorted_texts(quick), sorted_texts(general));

        // The aggregates of the rows, in the order read.
        double sum = 0, low = std::nan(""), high = std::nan("");
        int count = 0;
        for (const auto& row : quick.rows) {
            const double v = row[0];
            if (std::isnan(v)) continue;
            sum += v;
            if (count == 0 || v < low) low = v;
            if (count == 0 || v > high) high = v;
            ++count;
        }
        st = statement();
        const ExactRows aggregates =
            exact_rows(st, filled("SELECT MIN({x}), MAX({x}), COUNT({x}), SUM({x}) FROM n", {{"{x}", x}}));
        free_statement(st);
        // An integer sum past 32 bits is refused.
        const bool refused = quick.type != VDB_TYPE_DOUBLE && (sum > INT32_MAX || sum <= INT32_MIN);
        EXPECT_EQ(aggregates.code, refused ? VDB_E_RANGE : 0);
        if (!refused && aggregates.rows.size() == 1) {
            EXPECT_EQ(exact_text(aggregates.rows[0][0]), exact_text(low));
            EXPECT_EQ(exact_text(aggregates.rows[0][1]), exact_text(high));
            EXPECT_EQ(aggregates.rows[0][2], count);
            EXPECT_EQ(exact_text(aggregates.rows[0][3]), exact_text(count == 0 ? std::nan("") : sum));
        }
        // Groups of one row each give the row's value; no row gives nulls.
        st = statement();
        const ExactRows groups = exact_rows(st, filled("SELECT MAX({x}) FROM n GROUP BY ia, ib", {{"{x}", x}}));
        free_statement(st);
        EXPECT_EQ(sorted_texts(groups), sorted_texts(quick));
        st = statement();
        const ExactRows none = exact_rows(st, filled("SELECT SUM({x}), MAX({x}) FROM n WHERE ia = 99", {{"{x}", x}}));
        free_statement(st);
        ASSERT_EQ(none.rows.size(), 1u);
        EXPECT_EQ(exact_text(none.rows[0][0]) + " " + exact_text(none.rows[0][1]), "NULL NULL");

        // A SET value stores what the row's expression made (as a DOUBLE).
        ASSERT_EQ(run(std::string("UPDATE n SET db = ") + x), 0);
        st = statement();
        const ExactRows stored = exact_rows(st, "SELECT db FROM n");
        free_statement(st);
        EXPECT_EQ(vdb_rollback(db_), 0);
        ASSERT_EQ(stored.rows.size(), quick.rows.size());
        for (size_t i = 0; i < stored.rows.size(); ++i) {
            EXPECT_EQ(exact_text(stored.rows[i][0]), exact_text(quick.rows[i][0])) << "row " << i;
        }
    }
}

// MIN and MAX of each number type leave nulls out, keep their column's
// type, and are null over no row.
TEST_F(ExecTest, MinAndMaxOfEachNumberTypeLeaveNullsOut) {
    const char* kSetup[] = {
        "CREATE TABLE pz (d DOUBLE, r FLOAT, i INT)", "INSERT INTO pz VALUES (0.0, 0.5, NULL)",
        "INSERT INTO pz VALUES (-2.5, -0.0, 3)", "INSERT INTO pz VALUES (NULL, NULL, -3)",
        "INSERT INTO pz VALUES (1e300, 3.0e38, 2147483647)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    struct Case {
        const char* sql;
        int type;
        const char* want;
    };
    const Case kCases[] = {
        {"SELECT MIN(d), MAX(d) FROM pz", VDB_TYPE_DOUBLE, "-0x1.4p+1 0x1.7e43c8800759cp+996"},
        {"SELECT MIN(r), MAX(r) FROM pz", VDB_TYPE_REAL, "0x0p+0 0x1.c363ccp+127"},
        {"SELECT MIN(i), MAX(i) FROM pz", VDB_TYPE_INTEGER, "-0x1.8p+1 0x1.fffffffcp+30"},
        {"SELECT MIN(i), MAX(d) FROM pz WHERE i > 5 AND i < 0", VDB_TYPE_INTEGER, "NULL NULL"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        VdbStatement* st = statement();
        const ExactRows got = exact_rows(st, c.sql);
        free_statement(st);
        EXPECT_EQ(got.code, 0);
        EXPECT_EQ(got.type, c.type);
        ASSERT_EQ(got.rows.size(), 1u);
        EXPECT_EQ(exact_text(got.rows[0][0]) + " " + exact_text(got.rows[0][1]), c.want);
    }
}

// A scan passes over the stored rows a condition's leading comparisons of
// numbers refuse: the rows, and the failures of conjuncts after them, are
// those of the same conditions on arithmetic operands, which every row
// reaches.
TEST_F(ExecTest, RowsPassedOverByTheirStoredBytesAreThoseTheConditionRefuses) {
    ASSERT_NO_FATAL_FAILURE(make_numbers_table());
    ASSERT_EQ(run("CREATE TABLE m (k INT)"), 0);
    ASSERT_EQ(run("INSERT INTO m VALUES (10)"), 0);
    ASSERT_EQ(run("INSERT INTO m VALUES (20)"), 0);
    ASSERT_EQ(vdb_commit(db_), 0);
    // Conjunctions of comparisons of the stored numbers, alone and followed
    // by a conjunct that fails when it is reached (a subquery of several
    // rows): a row the comparisons leave unknown still reaches it.
    const char* kConditions[] = {
        "{i} > -5 AND {d} < 2",
        "{i} BETWEEN {j} AND 5 AND {r} > {q}",
        "{d} >= {e} AND {i} <> 0 AND {q} < 3",
        "{j} > 0 AND {i} < 6",
        "{i} >= 0 AND ({j} > 3 OR {d} > 1)",
        "{i} < 1.5 AND {d} > 0",
        "{i} > 2147483647 AND 1 = (SELECT ib FROM m, n)",
        "{i} > 100 AND 1 = (SELECT ib FROM m, n)",
        "{i} = 1 AND {j} = 2 AND 1 = (SELECT ib FROM m, n)",
        "1 = (SELECT ib FROM m, n) AND {i} > 100",
        "{i} <= 1 AND {j} <> 7",
        "{j} >= -2147483647 AND {i} <= 2147483647 AND {d} <> 0.0",
    };
    // The condition read by a query's copy of its table, by a table read
    // directly (aggregates), by the outer table of a join, and in a subquery.
    const char* kQueries[] = {
        "SELECT ia, da FROM n WHERE {c}",
        "SELECT COUNT(*), SUM(ib) FROM n WHERE {c}",
        "SELECT COUNT(*), SUM(da), SUM(db) FROM n WHERE {c}",
        "SELECT ia, k FROM n, m WHERE {c} ORDER BY 1, 2",
        "SELECT k FROM m WHERE k > ALL (SELECT ia FROM n WHERE {c})",
    };
    for (const char* query : kQueries) {
        for (const char* condition : kConditions) {
            const std::string sql = filled(query, {{"{c}", condition}});
            SCOPED_TRACE(sql);
            expect_same_as_operands(sql);
        }
    }
    // UPDATE and DELETE change the rows the condition takes, and fail where
    // it fails.
    for (const char* condition : kConditions) {
        SCOPED_TRACE(condition);
        expect_same_changes_as_operands(std::string("UPDATE n SET ib = ib + 1 WHERE ") + condition);
        expect_same_changes_as_operands(std::string("DELETE FROM n WHERE ") + condition);
    }
    // One prepared statement executed with bind values that change, the
    // comparisons reading each execution's values.
    const Host kBinds[][2] = {{int_value(-5), int_value(5)}, {int_value(0), int_value(2147483647)},
                              {int_value(0), null_value()},  {text_value("1"), int_value(2)},
                              {int_value(1), int_value(1)}};
    expect_same_with_binds("SELECT ia FROM n WHERE ia BETWEEN :lo AND :hi AND ib >= :lo",
                           "SELECT ia FROM n WHERE (ia + 0) BETWEEN :lo AND :hi AND (ib + 0) >= :lo", kBinds);
    // Two answers pinned.
    EXPECT_EQ(query("SELECT ia FROM n WHERE ia > -5 AND da < 2", 1), (Rows{{"1"}, {"0"}}));
    Rows none;
    VdbStatement* st = statement();
    EXPECT_EQ(run_and_fetch(st, "SELECT ia FROM n WHERE ia > 2147483647 AND 1 = (SELECT ib FROM m, n)", &none),
              VDB_E_SUBQUERY_ROWS);
    free_statement(st);
}

// Comparisons of character columns with texts (constants, bind values, the
// other column), judged on the stored rows, take the rows the evaluator
// takes when the same condition cannot be judged so (under an OR): values
// that fill their column without a terminating zero, empty and null ones,
// bytes above 127, the column on either side, BETWEEN, a text compared with
// a number, and conjuncts of numbers before and after.
TEST_F(ExecTest, ComparisonsOfStoredTextsTakeTheRowsTheEvaluatorTakes) {
    const char* kSetup[] = {
        "CREATE TABLE w (a CHAR(4), b CHAR(4), k INT)",
        "INSERT INTO w VALUES ('abcde', 'abc', 1)",
        "INSERT INTO w VALUES ('abc', 'abcd', 2)",
        "INSERT INTO w VALUES ('', 'a', 3)",
        "INSERT INTO w VALUES (NULL, 'b', 4)",
        "INSERT INTO w VALUES ('\xe9t\xe9', 'z', 5)",
        "INSERT INTO w VALUES ('ab', NULL, 6)",
        "INSERT INTO w VALUES ('zzzz', 'zzzz', 7)",
        "INSERT INTO w VALUES ('m', 'm', 8)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    const char* kConditions[] = {
        "a > 'abc'", "a = 'abcd'", "a = 'abcde'", "a < 'abcde'", "a >= ''", "a <= ''", "a <> 'ab'",
        "'m' < a", "'abcd' = a", "a BETWEEN 'ab' AND 'abcd'", "a BETWEEN 'z' AND 'a'", "a > 'z'",
        "a < '\xe9'", "a > '\x7f'", "a < b", "a = b", "b BETWEEN a AND 'zzzz'", "a > 1", "k > 'a'",
        "a > 'a' AND k > 2", "k > 2 AND a < 'zzzzz' AND b > 'a'", "a >= 'm' AND k < 8 AND b <> 'zzzz'",
    };
    for (const char* condition : kConditions) {
        SCOPED_TRACE(condition);
        for (const char* query : {"SELECT k FROM w WHERE {c}", "SELECT COUNT(*), SUM(k) FROM w WHERE {c}"}) {
            Rows plain_rows, evaluated_rows;
            VdbStatement* st = statement();
            const int plain_rc = run_and_fetch(st, filled(query, {{"{c}", condition}}), &plain_rows);
            free_statement(st);
            st = statement();
            const int evaluated_rc =
                run_and_fetch(st, filled(query, {{"{c}", std::string("(") + condition + ") OR 1 = 0"}}), &evaluated_rows);
            free_statement(st);
            EXPECT_EQ(plain_rc, evaluated_rc);
            EXPECT_EQ(plain_rows, evaluated_rows);
        }
    }
    // Bind values: texts, a null, and an integer.
    const Host kBinds[][2] = {{text_value("ab"), text_value("zzzz")},
                              {text_value(""), text_value("abcd")},
                              {text_value("abc"), null_value()},
                              {int_value(1), text_value("m")}};
    expect_same_with_binds("SELECT k FROM w WHERE a > :lo AND b <= :hi",
                           "SELECT k FROM w WHERE (a > :lo AND b <= :hi) OR 1 = 0", kBinds);
    // Answers pinned: a stored 'abcd' fills its column, and equals 'abcd' only.
    EXPECT_EQ(query("SELECT k FROM w WHERE a = 'abcd'", 1), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT k FROM w WHERE a > 'abc' AND a < 'abcda'", 1), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT k FROM w WHERE a > 'zzzz'", 1), (Rows{{"5"}}));
}

// A number column compared with a constant of another number type (a DOUBLE
// or FLOAT column with an integer, an integer column with a real), which is
// judged on the stored rows, takes the rows the same comparison takes
// through the evaluator: every operator, the column on either side,
// constants at and beside the stored values (-0.0, the ends of the integer
// range, doubles beyond 2^53 where not every integer is exact), null rows.
TEST_F(ExecTest, ComparisonsOfAColumnWithAConstantOfAnotherNumberTypeTakeTheEvaluatorsRows) {
    ASSERT_NO_FATAL_FAILURE(make_numbers_table());
    const char* kMore[] = {
        "INSERT INTO n VALUES (250, 251, 250.0, 249.5, 250.0, 250.5)",
        "INSERT INTO n VALUES (NULL, NULL, 1e10, NULL, 9007199254740992.0, 9007199254740994.0)",
        "INSERT INTO n VALUES (-2147483647, 2147483647, 16777217.0, -16777216.0, 2147483647.0, -2147483647.0)",
        "INSERT INTO n VALUES (-1, 1, -1.0, 1.0, -1.0, 1.0)",
    };
    for (const char* sql : kMore) ASSERT_EQ(run(sql), 0) << sql;
    ASSERT_EQ(vdb_commit(db_), 0);
    const char* kOperators[] = {"=", "<>", "<", ">", "<=", ">="};
    const char* kColumns[] = {"{i}", "{j}", "{r}", "{q}", "{d}", "{e}"};
    const char* kConstants[] = {
        "250", "249", "251", "0", "-0.0", "0.0", "1", "-1", "-5", "2", "1.5", "250.0", "249.75", "250.25",
        "2147483647", "-2147483647", "2147483646.5", "2147483647.5", "-2147483647.5", "1e300", "-1e300",
        "9007199254740993.0", "9007199254740992", "16777217", "0.1", "-0.25", "3.0e38",
    };
    for (const char* column : kColumns) {
        for (const char* op : kOperators) {
            for (const char* constant : kConstants) {
                // The column on either side.
                for (const std::string& condition : {std::string(column) + " " + op + " " + constant,
                                                     std::string(constant) + " " + op + " " + column}) {
                    SCOPED_TRACE(condition);
                    expect_same_as_operands("SELECT ia, ib, da, db FROM n WHERE " + condition);
                }
            }
        }
        // BETWEEN with bounds of either type, and a comparison among others.
        for (const char* bounds : {"249 AND 251", "-0.0 AND 1", "1.5 AND 250", "250 AND 249.5", "-1 AND 2147483647.5",
                                   "1.5 AND 2147483647", "0 AND 2147483646.5", "0.5 AND 16777217", "0.0 AND 0"}) {
            const std::string condition = std::string(column) + " BETWEEN " + bounds;
            SCOPED_TRACE(condition);
            expect_same_as_operands("SELECT COUNT(*), SUM(ib) FROM n WHERE " + condition);
        }
        const std::string three = std::string("{j} < 300 AND ") + column + " > 1 AND {i} >= -5";
        SCOPED_TRACE(three);
        expect_same_as_operands("SELECT ia, da FROM n WHERE " + three);
        expect_same_changes_as_operands("UPDATE n SET ib = ib + 1 WHERE " + three);
    }
    // The rows pinned for two.
    EXPECT_EQ(query("SELECT ia FROM n WHERE da > 250", 1), (Rows{{"2147483647"}, {"NULL"}, {"-2147483647"}}));
    EXPECT_EQ(query("SELECT ia FROM n WHERE db = 0 AND ra <= 0", 1), (Rows{{"0"}}));
}

// A column compared with a number read once for the scan (a subquery's
// value of each number type, null among them, and a DOUBLE bind value):
// the rows of the same conditions on arithmetic operands, which the
// evaluator judges row by row.
TEST_F(ExecTest, ComparisonsOfAColumnWithAValueReadOnceTakeTheEvaluatorsRows) {
    ASSERT_NO_FATAL_FAILURE(make_numbers_table());
    const char* kSetup[] = {
        "INSERT INTO n VALUES (250, 251, 250.0, 249.5, 250.0, 250.5)",
        "CREATE TABLE kv (id INT, ki INT, kr FLOAT, kd DOUBLE)",
        "INSERT INTO kv VALUES (1, 250, 249.5, 250.25)", "INSERT INTO kv VALUES (2, -5, -0.25, -1e300)",
        "INSERT INTO kv VALUES (3, 0, -0.0, 0.1)", "INSERT INTO kv VALUES (4, NULL, NULL, NULL)",
        "INSERT INTO kv VALUES (5, 2147483647, 3.0e38, 2147483646.5)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    ASSERT_EQ(vdb_commit(db_), 0);
    for (const char* column : {"{i}", "{j}", "{r}", "{q}", "{d}", "{e}"}) {
        for (const char* op : {"=", "<>", "<", ">", "<=", ">="}) {
            for (const char* value : {"ki", "kr", "kd"}) {
                for (int id = 1; id <= 5; ++id) {
                    const std::string condition = std::string(column) + " " + op + " (SELECT " + value +
                                                  " FROM kv WHERE id = " + std::to_string(id) + ")";
                    SCOPED_TRACE(condition);
                    expect_same_as_operands("SELECT ia, ib, da, db FROM n WHERE " + condition);
                }
            }
        }
    }
    const auto double_value = [](double v) {
        Host h(VDB_TYPE_DOUBLE, 8);
        std::memcpy(h.buffer.data(), &v, sizeof v);
        return h;
    };
    const Host kBinds[][2] = {{double_value(250.0), double_value(1.5)},
                              {double_value(-0.0), double_value(2147483647.5)},
                              {double_value(0.1), null_value()},
                              {int_value(250), double_value(249.75)}};
    expect_same_with_binds("SELECT ia FROM n WHERE da >= :a AND ra < :b",
                           "SELECT ia FROM n WHERE (da + 0) >= :a AND (ra + 0) < :b", kBinds);
    expect_same_with_binds("SELECT ia FROM n WHERE ra <> :a OR db > :b",
                           "SELECT ia FROM n WHERE (ra + 0) <> :a OR (db + 0) > :b", kBinds);
}

TEST_F(ExecTest, StatementsCompiledBeforeTheirTableWasMadeAgainStayInBounds) {
    ASSERT_EQ(run("CREATE TABLE t (a INT, b CHAR(2))"), 0);
    VdbStatement* sel = statement();
    VdbStatement* ins = statement();
    ASSERT_EQ(vdb_prepare(sel, "SELECT a, b FROM t"), 0);
    ASSERT_EQ(vdb_prepare(ins, "INSERT INTO t VALUES (1, 'x')"), 0);
    ASSERT_EQ(run("DROP TABLE t"), 0);
    ASSERT_EQ(run("CREATE TABLE t (a DATETIME, b CHAR(30))"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES ('2001/02/03 04:05:06', 'thirty characters of text here')"), 0);
    // The old statements see values of the wrong type, but every byte they
    // move stays inside their buffers.
    ASSERT_EQ(vdb_execute(sel, nullptr), 0);
    EXPECT_EQ(rows(sel, 2).size(), 1u);
    vdb_execute(ins, nullptr);
    EXPECT_EQ(query("SELECT COUNT(*) FROM t", 1).size(), 1u);
}

// Runs a statement as a caller would: result buffers as long as describe
// says, every row fetched. The first failing code, and the rows fetched.
int run_and_fetch(VdbStatement* st, const std::string& sql, Rows* out) {
    int rc = vdb_prepare(st, sql.c_str());
    if (rc == 0) rc = vdb_execute(st, nullptr);
    if (rc != 0) return rc;
    VdbHostArray probe{0, 0, nullptr};
    if ((rc = vdb_describe(st, &probe)) != 0 || probe.count == 0) return rc;
    std::vector<VdbHostValue> described(static_cast<size_t>(probe.count));
    VdbHostArray d{probe.count, probe.count, described.data()};
    vdb_describe(st, &d);
    std::vector<Host> hosts;
    for (const VdbHostValue& h : described) hosts.emplace_back(VDB_TYPE_CHAR, h.length > 40 ? h.length : 40);
    Array a(hosts);
    while ((rc = vdb_fetch(st, &a.array)) == 0) {
        std::string row;
        for (size_t i = 0; i < hosts.size(); ++i) {
            if (i > 0) row += "|";
            row += hosts[i].indicator == -1 ? "NULL" : hosts[i].buffer.data();
        }
        out->push_back(row);
    }
    return rc == VDB_E_END_OF_DATA ? 0 : rc;
}

TEST_F(ExecTest, ResultsAndRefusedValuesCaseByCase) {
    const char* kSetup[] = {
        "CREATE TABLE m (v INT)", "CREATE TABLE n (d INT)", "CREATE TABLE e (x INT)",
        "CREATE TABLE t3 (x INT)", "CREATE TABLE t2 (x INT)", "CREATE TABLE f (a FLOAT, b DOUBLE)",
        "INSERT INTO m VALUES (1)", "INSERT INTO n VALUES (10)", "INSERT INTO n VALUES (20)",
        "INSERT INTO t3 VALUES (NULL)", "INSERT INTO t3 VALUES (7)", "INSERT INTO t3 VALUES (5)",
        "INSERT INTO t2 VALUES (NULL)", "INSERT INTO t2 VALUES (5)", "INSERT INTO f VALUES (1.5, 2.5)",
        "CREATE TABLE big (g INT, v INT)", "INSERT INTO big VALUES (1, 2147483647)", "INSERT INTO big VALUES (1, 1)",
        "INSERT INTO big VALUES (2, 2147483647)", "INSERT INTO big VALUES (2, -10)",
        "INSERT INTO big VALUES (3, 2147483647)", "INSERT INTO big VALUES (3, 2147483647)",
        "INSERT INTO big VALUES (3, -2147483647)", "INSERT INTO big VALUES (3, NULL)",
        "INSERT INTO big VALUES (4, -2147483647)", "INSERT INTO big VALUES (4, -1)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;

    const ResultCase kCases[] = {
        {"grouped join of three tables: the middle table keeps its values in every group",
         "SELECT n.d, COUNT(m.v), COUNT(*) FROM m o, m, n GROUP BY n.d", 0, {"10|1|1", "20|1|1"}},
        {"grouped join of three tables: a condition on the middle table keeps its groups",
         "SELECT n.d, COUNT(*) FROM m o, m, n WHERE m.v = 1 GROUP BY n.d", 0, {"10|1", "20|1"}},
        {"grouped join whose first table is empty has no group",
         "SELECT n.d, COUNT(*) FROM e, n GROUP BY n.d", 0, {}},
        {"grouped join whose middle table is empty has no group",
         "SELECT n.d, COUNT(*) FROM n o, e, n GROUP BY n.d", 0, {}},
        {"COUNT(DISTINCT x) over NULL, 7, 5", "SELECT COUNT(DISTINCT x) FROM t3", 0, {"2"}},
        {"COUNT(DISTINCT x) over NULL, 5", "SELECT COUNT(DISTINCT x) FROM t2", 0, {"1"}},
        {"COUNT(DISTINCT) of an inner table's column, whose values repeat per outer row",
         "SELECT COUNT(DISTINCT n.d) FROM t3, n", 0, {"2"}},
        {"SUM(DISTINCT) over a join", "SELECT SUM(DISTINCT n.d) FROM t3, n", 0, {"30"}},
        {"AVG(DISTINCT) over a join", "SELECT AVG(DISTINCT n.d) FROM t3, n", 0, {"15"}},
        {"DISTINCT aggregate of an outer table's column over a join",
         "SELECT n.d, COUNT(DISTINCT t3.x) FROM t3, n GROUP BY n.d", 0, {"10|2", "20|2"}},
        {"an integer SUM past 2^31 - 1 is refused, not wrapped", "SELECT SUM(v) FROM big WHERE g = 1", VDB_E_RANGE, {}},
        {"an integer SUM down to -2^31 is refused", "SELECT SUM(v) FROM big WHERE g = 4", VDB_E_RANGE, {}},
        {"an integer SUM that passes 2^31 on the way but ends within 32 bits is exact",
         "SELECT SUM(v) FROM big WHERE g = 3", 0, {"2147483647"}},
        {"a group whose SUM is out of range stops the query", "SELECT g, SUM(v) FROM big GROUP BY g", VDB_E_RANGE, {}},
        {"the groups whose SUM fits", "SELECT g, SUM(v) FROM big WHERE g IN (2, 3) GROUP BY g", 0,
         {"2|2147483637", "3|2147483647"}},
        {"an integer AVG is the exact sum divided, even past 2^31", "SELECT g, AVG(v) FROM big GROUP BY g", 0,
         {"1|1073741824", "2|1073741818", "3|715827882", "4|-1073741824"}},
        {"SUM of integers and a double goes on from the exact sum",
         "SELECT SUM(v + 0.5) FROM big WHERE g = 1", 0, {"2147483649.000000"}},
        {"1e300 into a FLOAT column is refused", "INSERT INTO f VALUES (1e300, 1)", VDB_E_RANGE, {}},
        {"-1e300 into a FLOAT column is refused", "UPDATE f SET a = b - 1e300", VDB_E_RANGE, {}},
        {"an overflow to infinity is refused", "UPDATE f SET b = b * 1e308 * 10", VDB_E_RANGE, {}},
        {"an overflow to minus infinity is refused", "UPDATE f SET b = b * -1e308 * 10", VDB_E_RANGE, {}},
        {"NaN is refused", "UPDATE f SET b = b * 1e308 * 10 - b * 1e308 * 10", VDB_E_RANGE, {}},
        {"an infinity sorted through a temporary table is refused",
         "SELECT b * 1e308 * 10 FROM f ORDER BY 1", VDB_E_RANGE, {}},
        {"the refused changes stored nothing", "SELECT a, b FROM f", 0, {"1.500000|2.500000"}},
        {"the largest float is stored", "UPDATE f SET a = 3.4e38", 0, {}},
        {"a value that rounds to the largest float is stored rounded", "UPDATE f SET a = 3.4028235e38", 0, {}},
        {"... and reads back as the largest float", "SELECT a / 1e38 FROM f", 0, {"3.402823"}},
        {"the same below zero", "UPDATE f SET a = -3.4028235e38", 0, {}},
        {"... reads back as minus the largest float", "SELECT a / 1e38 FROM f", 0, {"-3.402823"}},
        {"1e39 rounds to infinity and is refused", "UPDATE f SET a = 1e39", VDB_E_RANGE, {}},
        {"3.40282357e38 is past the half-way point and is refused", "UPDATE f SET a = 3.40282357e38", VDB_E_RANGE, {}},
        {"a result text of 32,766 characters comes whole",
         "SELECT '" + std::string(32766, 'y') + "' FROM m", 0, {std::string(32766, 'y')}},
        {"a result text of 32,767 characters is refused",
         "SELECT '" + std::string(32767, 'z') + "' FROM m", VDB_E_RANGE, {}},
        {"a result text of 70,000 characters is refused",
         "SELECT '" + std::string(70000, 'x') + "' FROM m", VDB_E_RANGE, {}},
        {"CHAR(2147483646) is a row too wide", "CREATE TABLE x (a CHAR(2147483646))", VDB_E_ROW_TOO_LONG, {}},
        {"CHAR(2147483646) after another column", "CREATE TABLE x (a INT, b CHAR(2147483646))",
         VDB_E_ROW_TOO_LONG, {}},
        {"the widest row that fits a page", "CREATE TABLE x (a CHAR(1015))", 0, {}},
        {"one byte more is too wide", "CREATE TABLE y (a CHAR(1016))", VDB_E_ROW_TOO_LONG, {}},
    };
    // Results the engine once got wrong, and values it cannot hold, in turn
    // on one database.
    expect_results(kCases);
}

// Rows written by INSERT ... SELECT (values of their column's type and
// length copied as they are, the others converted; a column list in another
// order than the table's) and by UPDATE with constant SET values (settled at
// the first row changed): the same rows and codes as a value converted for
// each row gives, a refusal only when a row is changed.
TEST_F(ExecTest, WrittenRowsCaseByCase) {
    const char* kSetup[] = {
        "CREATE TABLE src (i INT, d DOUBLE, c CHAR(4))",
        "CREATE TABLE same (i INT, d DOUBLE, c CHAR(4))",
        "CREATE TABLE other (i DOUBLE, d INT, c CHAR(2))",
        "CREATE TABLE kept (a INT NOT NULL, t DATETIME, n CHAR(3))",
        "INSERT INTO src VALUES (1, 2.5, 'abcd')", "INSERT INTO src VALUES (NULL, NULL, NULL)",
        "INSERT INTO src VALUES (-3, -0.25, 'x')",
        "INSERT INTO kept VALUES (1, '2020/01/02 03:04:05', 'p')", "INSERT INTO kept VALUES (2, NULL, 'q')",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    const ResultCase kCases[] = {
        {"values of their columns' types copied", "INSERT INTO same SELECT i, d, c FROM src", 0, {}},
        {"... read back as they were", "SELECT i, d, c FROM same", 0,
         {"1|2.500000|abcd", "NULL|NULL|NULL", "-3|-0.250000|x"}},
        {"values converted to other types", "INSERT INTO other SELECT i, d, c FROM src", 0, {}},
        {"... read back converted", "SELECT i, d, c FROM other", 0,
         {"1.000000|2|ab", "NULL|NULL|NULL", "-3.000000|0|x"}},
        {"a column list in another order", "INSERT INTO same (c, i) SELECT c, i + 10 FROM src WHERE i > 0", 0, {}},
        {"... fills the named columns, the others null", "SELECT i, d, c FROM same WHERE i > 10", 0,
         {"11|NULL|abcd"}},
        {"a constant NULL into a NOT NULL column, no row taken", "UPDATE kept SET a = NULL WHERE a > 5", 0, {}},
        {"... a row taken, refused", "UPDATE kept SET n = 'z', a = NULL", VDB_E_NULL_NOT_NULL, {}},
        {"a text that is no date-time, no row taken", "UPDATE kept SET t = 'never' WHERE a > 5", 0, {}},
        {"... a row taken, refused", "UPDATE kept SET t = 'never'", VDB_E_BAD_DATETIME, {}},
        {"the refused changes stored nothing", "SELECT a, t, n FROM kept", 0,
         {"1|2020/01/02 03:04:05|p", "2|NULL|q"}},
        {"constants cut and converted beside an expression", "UPDATE kept SET n = 'longer', a = a * 10, t = '2021/03/04 05:06:07'",
         0, {}},
        {"... on every row", "SELECT a, t, n FROM kept", 0,
         {"10|2021/03/04 05:06:07|lon", "20|2021/03/04 05:06:07|lon"}},
    };
    expect_results(kCases);
}

// GROUP BY over one table, grouped by hashing where it can be (with ORDER
// BY, the rows all made and then sorted), against the same query joined
// with a one-row table (grouped by sorting): the same rows in the same
// order, or the same failure after the same rows; and with
// sort memories too small for the groups (hashing in passes over key ranges,
// or giving up) the same again.
TEST_F(ExecTest, GroupsByHashingAnswerAsGroupsBySorting) {
    const char* kSetup[] = {
        "CREATE TABLE one (x INT)", "INSERT INTO one VALUES (1)",
        "CREATE TABLE g (a INT, b INT, d DOUBLE, c CHAR(4))", "CREATE TABLE e (a INT, b INT)",
        "INSERT INTO g VALUES (3, 1, 0.0, 'x')", "INSERT INTO g VALUES (NULL, 2, -0.0, 'y')",
        "INSERT INTO g VALUES (1, NULL, 2.5, NULL)", "INSERT INTO g VALUES (3, 4, -0.0, 'x')",
        "INSERT INTO g VALUES (1, 5, NULL, 'y')", "INSERT INTO g VALUES (NULL, NULL, 0.0, 'z')",
        "INSERT INTO g VALUES (-7, 7, 2.5, 'x')", "INSERT INTO g VALUES (3, 8, -1.5, NULL)",
        "CREATE TABLE big (g INT, v INT)", "INSERT INTO big VALUES (1, 5)", "INSERT INTO big VALUES (2, 2147483647)",
        "INSERT INTO big VALUES (2, 1)", "INSERT INTO big VALUES (3, 6)",
        "CREATE TABLE w (a INT, d DATETIME, c CHAR(20))",
        "INSERT INTO w VALUES (1, '2020/01/01 00:00:00', '2019/01/01 00:00:00')",
        "INSERT INTO w VALUES (2, '2020/01/01 00:00:00', 'not a time')",
        "CREATE TABLE many (k INT, v INT)", "CREATE TABLE spread (k INT, v INT)", "CREATE TABLE scattered (k INT, v INT)",
        "CREATE TABLE texts (t CHAR(6), n INT)", "INSERT INTO texts VALUES ('xy', 1)",
        "INSERT INTO texts VALUES ('x', 2)", "INSERT INTO texts VALUES ('', 3)", "INSERT INTO texts VALUES (NULL, 4)",
        "INSERT INTO texts VALUES ('xyzzy', 5)", "INSERT INTO texts VALUES ('x', 6)", "INSERT INTO texts VALUES ('~a', 7)",
        "INSERT INTO texts VALUES ('X', 8)", "INSERT INTO texts VALUES ('xy', 9)", "INSERT INTO texts VALUES ('\xc3\xa9', 10)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    ASSERT_NO_FATAL_FAILURE(make_near_table());
    // kinds: a column of every type, 7 groups of many rows, nulls scattered
    // in each column; group 5's FLOAT column and group 6's INT column always
    // null; group 4's INT sum past the INT range.
    ASSERT_EQ(run("CREATE TABLE kinds (k INT, i INT, r FLOAT, d DOUBLE, w DATETIME, c CHAR(6))"), 0);
    for (int n = 0; n < 420; ++n) {
        const int k = (n * 3) % 7;
        auto or_null = [&](bool null, const std::string& v) { return null ? std::string("NULL") : v; };
        const std::string sql =
            "INSERT INTO kinds VALUES (" + std::to_string(k) + ", " +
            or_null(n % 4 == 0 || k == 6, std::to_string(k == 4 ? 2000000000 - n : (n * 7919) % 20001 - 10000)) + ", " +
            or_null(n % 6 == 0 || k == 5, std::to_string((n % 17) - 8) + ".25") + ", " +
            or_null(n % 7 == 1, std::to_string((n * 31) % 1000 - 500) + ".5") + ", " +
            or_null(n % 3 == 0, "'2021/02/" + std::to_string(n % 28 + 1) + " 10:00:00'") + ", " +
            or_null(n % 8 == 0, "'c" + std::to_string((n * 11) % 97) + "'") + ")";
        ASSERT_EQ(run(sql), 0) << sql;
    }
    std::vector<std::vector<int32_t>> many;
    // many: 2,000 groups of four or eight rows, in runs of four; spread:
    // 5,000 rows, each a group of its own; scattered: 5,000 rows in no order
    // of their keys, negative and positive, a null key in every 97th, every
    // tenth row's key the one before.
    for (int i = 0; i < 12000; ++i) many.push_back({((i / 4) * 7919) % 2000 - 1000, i % 13});
    insert("many", many);
    many.clear();
    for (int i = 0; i < 5000; ++i) many.push_back({i, i % 7});
    insert("spread", many);
    many.clear();
    for (int i = 0; i < 5000; ++i) {
        const int32_t k = i % 97 == 0 ? INT_MIN : i % 10 == 0 ? many.back()[0] : (i * 7919) % 5000 - 2500;
        many.push_back({k, i % 11});
    }
    insert("scattered", many);
    ASSERT_EQ(vdb_commit(db_), 0);

    // {T} is the table; the sorted form reads {T}, one.
    const QueryCase kCases[] = {
        {"nulls and duplicates, every aggregate",
         "SELECT a, COUNT(*), COUNT(b), SUM(b), AVG(b), MIN(b), MAX(b), MIN(c) FROM {T} GROUP BY a"},
        {"two grouping columns, -0.0 and 0.0 one group", "SELECT a, d, COUNT(*), SUM(d) FROM {T} GROUP BY a, d"},
        {"a double grouping column", "SELECT d, COUNT(*), MAX(b) FROM {T} GROUP BY d"},
        {"the grouping columns named in the other order", "SELECT d, a, COUNT(*) FROM {T} GROUP BY d, a"},
        {"HAVING", "SELECT a, SUM(b) FROM {T} GROUP BY a HAVING COUNT(*) > 1"},
        {"HAVING on an aggregate not selected", "SELECT a FROM {T} GROUP BY a HAVING MAX(d) > 0"},
        {"WHERE", "SELECT a, COUNT(*) FROM {T} WHERE b > 3 GROUP BY a"},
        {"no row meets WHERE", "SELECT a, COUNT(*) FROM {T} WHERE b > 1000 GROUP BY a"},
        {"arithmetic on the grouping column and an aggregate", "SELECT a * 2, SUM(b) + a FROM {T} GROUP BY a"},
        {"a text grouping column", "SELECT c, COUNT(*) FROM {T} GROUP BY c"},
        {"texts that are prefixes of each other, empty, and past the ASCII letters",
         "SELECT t, COUNT(*), SUM(n) FROM texts{T_SUFFIX} GROUP BY t"},
        {"a text and a number grouping column", "SELECT c, a, MAX(b) FROM {T} GROUP BY c, a"},
        {"WHERE with an IN subquery of the same table",
         "SELECT a, COUNT(*) FROM {T} WHERE b IN (SELECT b FROM g WHERE b > 3) GROUP BY a"},
        {"WHERE with a correlated EXISTS of the same table",
         "SELECT a, COUNT(*) FROM {T} WHERE EXISTS (SELECT b FROM g i WHERE i.a = g.a AND i.b > g.b) GROUP BY a"},
        {"HAVING with a subquery", "SELECT a, SUM(b) FROM {T} GROUP BY a HAVING SUM(b) > (SELECT MIN(b) + 3 FROM g)"},
        {"an empty table", "SELECT a, COUNT(*), SUM(b) FROM e{T_SUFFIX} GROUP BY a"},
        {"a SUM out of range in the second group", "SELECT g, SUM(v) FROM big{T_SUFFIX} GROUP BY g"},
        {"a WHERE that fails at the second row", "SELECT a, COUNT(*) FROM w{T_SUFFIX} WHERE d > c GROUP BY a"},
        {"2,000 groups", "SELECT k, COUNT(*), SUM(v), MIN(v) FROM many{T_SUFFIX} GROUP BY k"},
        {"5,000 groups among 5,000 rows", "SELECT k, COUNT(*), SUM(v) FROM spread{T_SUFFIX} GROUP BY k"},
        {"2,000 groups, HAVING", "SELECT k, SUM(v) FROM many{T_SUFFIX} GROUP BY k HAVING SUM(v) > 12"},
        {"groups in no order of their keys, nulls among them",
         "SELECT k, COUNT(*), SUM(v), MAX(v), AVG(v) FROM scattered{T_SUFFIX} GROUP BY k"},
        {"groups in no order of their keys, WHERE and HAVING",
         "SELECT k, SUM(v) FROM scattered{T_SUFFIX} WHERE v <> 3 GROUP BY k HAVING COUNT(*) = 1"},
        {"groups in no order of their keys, two grouping columns",
         "SELECT k, v, COUNT(*) FROM scattered{T_SUFFIX} GROUP BY k, v"},
        {"doubles whose leading bits are equal, with texts and date-times kept per group",
         "SELECT d, COUNT(*), MIN(t), MAX(w), AVG(i), COUNT(w) FROM near{T_SUFFIX} GROUP BY d"},
        {"the ends of the integer range", "SELECT i, COUNT(*), MAX(t), MIN(w), SUM(d) FROM near{T_SUFFIX} GROUP BY i"},
        {"a SUM out of range at the end of the integer range",
         "SELECT i, SUM(i) FROM near{T_SUFFIX} GROUP BY i"},
        {"a double and an integer grouping column",
         "SELECT d, i, COUNT(*), MAX(d) FROM near{T_SUFFIX} GROUP BY d, i"},
        {"102 text groups, their texts and date-times kept per group",
         "SELECT t, MIN(w), MAX(w), MAX(t), MIN(d), AVG(d) FROM near{T_SUFFIX} GROUP BY t"},
        {"every aggregate of every column type, nulls among the values",
         "SELECT k, COUNT(*), COUNT(i), SUM(i), AVG(i), MIN(i), MAX(i), "
         "COUNT(r), SUM(r), AVG(r), MIN(r), MAX(r), COUNT(d), SUM(d), AVG(d), MIN(d), MAX(d), "
         "COUNT(w), MIN(w), MAX(w), COUNT(c), MIN(c), MAX(c) FROM kinds{T_SUFFIX} WHERE k <> 4 GROUP BY k"},
        {"an INT sum past the INT range in a middle group",
         "SELECT k, MAX(i), SUM(i), MIN(i) FROM kinds{T_SUFFIX} GROUP BY k"},
        {"an INT average of a sum past the INT range", "SELECT k, AVG(i), COUNT(i) FROM kinds{T_SUFFIX} GROUP BY k"},
        {"aggregates of expressions of every number type",
         "SELECT k, SUM(i * 2), MAX(r + 1), MIN(i - 0.5), AVG(d * 2), MAX(i + d), MIN(r * i) FROM kinds{T_SUFFIX} "
         "WHERE k <> 4 GROUP BY k"},
        {"groups whose values WHERE leaves all null",
         "SELECT k, COUNT(*), COUNT(i), SUM(i), AVG(i), MIN(i), MAX(r), SUM(r), MIN(d), SUM(d), MAX(w), MIN(c) "
         "FROM kinds{T_SUFFIX} WHERE i IS NULL GROUP BY k"},
        {"a grouping column of every type",
         "SELECT r, w, COUNT(*), SUM(i), MAX(d) FROM kinds{T_SUFFIX} WHERE k <> 4 GROUP BY r, w"},
        {"ORDER BY an aggregate, descending", "SELECT a, COUNT(*), SUM(b) FROM {T} GROUP BY a ORDER BY 3 DESC"},
        {"ORDER BY the grouping column, descending, HAVING",
         "SELECT a, SUM(b) FROM {T} GROUP BY a HAVING COUNT(*) > 1 ORDER BY 1 DESC"},
        {"ORDER BY a text aggregate, HAVING with a subquery",
         "SELECT a, MIN(c), SUM(b) FROM {T} GROUP BY a HAVING SUM(b) > (SELECT MIN(b) FROM g) ORDER BY 2"},
        {"ORDER BY an aggregate of ties over 2,000 groups, kept in the order made",
         "SELECT k, COUNT(*) FROM many{T_SUFFIX} GROUP BY k ORDER BY 2"},
        {"ORDER BY two keys over groups in no order of their keys",
         "SELECT k, SUM(v), COUNT(*) FROM scattered{T_SUFFIX} GROUP BY k ORDER BY 3 DESC, 2"},
        {"ORDER BY, a SUM out of range in the second group",
         "SELECT g, SUM(v) FROM big{T_SUFFIX} GROUP BY g ORDER BY 2"},
        {"ORDER BY, a WHERE that fails at the second row",
         "SELECT a, COUNT(*) FROM w{T_SUFFIX} WHERE d > c GROUP BY a ORDER BY 1 DESC"},
    };
    for (const QueryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        expect_same_as_sorted(filled(c.sql, {{"{T_SUFFIX}", ", one"}, {"{T}", "g, one"}}),
                              filled(c.sql, {{"{T_SUFFIX}", ""}, {"{T}", "g"}}));
    }
    // A few answers pinned, so that both paths being wrong alike shows.
    VdbStatement* st = statement();
    Rows got;
    EXPECT_EQ(run_and_fetch(st, "SELECT a, COUNT(*), SUM(b) FROM g GROUP BY a", &got), 0);
    EXPECT_EQ(got, (Rows{"NULL|2|2", "-7|1|7", "1|2|5", "3|3|13"}));
    free_statement(st);
    // -0.0 and 0.0 one group showing 0.0, on both paths, whichever of them
    // the group's first row holds.
    for (const char* from : {"g", "g, one"}) {
        SCOPED_TRACE(from);
        st = statement();
        got.clear();
        EXPECT_EQ(run_and_fetch(st, filled("SELECT a, d, COUNT(*) FROM {T} GROUP BY a, d", {{"{T}", from}}), &got), 0);
        EXPECT_EQ(got, (Rows{"NULL|0.000000|2", "-7|2.500000|1", "1|NULL|1", "1|2.500000|1",
                             "3|-1.500000|1", "3|0.000000|2"}));
        free_statement(st);
    }
    st = statement();
    got.clear();
    EXPECT_EQ(run_and_fetch(st, "SELECT g, SUM(v) FROM big GROUP BY g", &got), VDB_E_RANGE);
    EXPECT_EQ(got, Rows{"1|5"});
    free_statement(st);
}

// The texts and date-times that groups made by hashing keep (MIN, MAX of
// texts that grow, shrink and share long beginnings from row to row, nulls
// among them) answer as groups made by sorting: with the default memories,
// with sort memories too small for the groups, and with a work memory that
// the groups' texts pass, so that the table gives up half its groups (and
// their texts) again and again or gives up hashing.
TEST_F(ExecTest, TextsKeptByHashedGroupsAnswerAsGroupsBySorting) {
    ASSERT_EQ(run("CREATE TABLE one (x INT)"), 0);
    ASSERT_EQ(run("INSERT INTO one VALUES (1)"), 0);
    ASSERT_EQ(run("CREATE TABLE kept (k INT, j DOUBLE, t CHAR(120), s CHAR(5), w DATETIME)"), 0);
    const std::string shared(90, 'q');
    for (int i = 0; i < 3000; ++i) {
        const int k = (i * 7) % 1000;
        // A text of 0 to 40 bytes after the shared beginning, its length
        // rising and falling within a group.
        std::string t = i % 11 == 0 ? "NULL" : "'" + shared.substr(0, static_cast<size_t>(i % 3) * 45) +
                                                    std::string(static_cast<size_t>((i * 13) % 41), 'a' + i % 26) +
                                                    std::to_string(i % 17) + "'";
        const std::string s = i % 5 == 0 ? "NULL" : "'" + std::string(static_cast<size_t>(i % 6), 'z' - i % 3) + "'";
        char date[40];
        std::snprintf(date, sizeof date, "'20%02d/%02d/01 00:00:00'", i % 30, i % 12 + 1);
        const std::string sql = "INSERT INTO kept VALUES (" + (i % 97 == 0 ? std::string("NULL") : std::to_string(k)) +
                                ", " + std::to_string(i % 3) + ".5, " + t + ", " + s + ", " +
                                (i % 13 == 0 ? std::string("NULL") : std::string(date)) + ")";
        ASSERT_EQ(run(sql), 0) << sql;
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    const char* kQueries[] = {
        "SELECT k, COUNT(*), MIN(t), MAX(t), MIN(s), MAX(w) FROM {T} GROUP BY k",
        "SELECT k, j, MAX(t), MIN(w), MIN(s), COUNT(t) FROM {T} GROUP BY k, j",
        "SELECT j, MIN(t), MAX(t), MAX(s) FROM {T} GROUP BY j",
        "SELECT s, COUNT(*), MAX(t), MIN(t) FROM {T} GROUP BY s",
        "SELECT k, MAX(t) FROM {T} WHERE k > 500 GROUP BY k HAVING MIN(s) < 'zz'",
        "SELECT k, MIN(t), MAX(w) FROM {T} WHERE k < 0 GROUP BY k",
    };
    for (const char* work : {"", "65536"}) {
        SCOPED_TRACE(std::string("work memory ") + work);
        if (*work != '\0') setenv("VDB_WORK_MEMORY", work, 1);
        for (const char* sql : kQueries) {
            SCOPED_TRACE(sql);
            expect_same_as_sorted(filled(sql, {{"{T}", "kept, one"}}), filled(sql, {{"{T}", "kept"}}));
        }
        unsetenv("VDB_WORK_MEMORY");
    }
    // One answer pinned, so that both paths being wrong alike shows.
    VdbStatement* st = statement();
    Rows got;
    EXPECT_EQ(run_and_fetch(st, "SELECT k, COUNT(*), MIN(s), MAX(s) FROM kept WHERE k = 7 OR k IS NULL GROUP BY k", &got),
              0);
    EXPECT_EQ(got, (Rows{"NULL|31||zzz", "7|3|xxxxx|zzz"}));
    free_statement(st);
}

// The rows of groups made by hashing are those of the table at the
// execution, however the table changes while they are fetched: in one pass
// (the groups finished as they are fetched) and in passes over key ranges
// (the rows of the first passes kept, the last pass's groups finished as
// fetched). A statement executed again or freed with groups left unfetched
// starts over or gives them up.
TEST_F(ExecTest, GroupsMadeByHashingAreTheTableAtTheExecution) {
    ASSERT_EQ(run("CREATE TABLE one (x INT)"), 0);
    ASSERT_EQ(run("INSERT INTO one VALUES (1)"), 0);
    ASSERT_EQ(run("CREATE TABLE s (k INT, v INT)"), 0);
    std::vector<std::vector<int32_t>> rows;
    for (int i = 0; i < 6000; ++i) rows.push_back({(i * 7919) % 5000 - 2500, i % 5});
    insert("s", rows);
    ASSERT_EQ(vdb_commit(db_), 0);
    const std::string query = "SELECT k, COUNT(*), SUM(v) FROM {T} GROUP BY k HAVING SUM(v) > 0";
    Rows expected;
    VdbStatement* st = statement();
    ASSERT_EQ(run_and_fetch(st, filled(query, {{"{T}", "s, one"}}), &expected), 0);
    free_statement(st);
    ASSERT_GT(expected.size(), 3000u);

    // The first n rows of an executed statement, or all when n is 0.
    std::vector<Host> hosts;
    for (int i = 0; i < 3; ++i) hosts.emplace_back(VDB_TYPE_CHAR, 40);
    Array a(hosts);
    auto fetch = [&](VdbStatement* from, size_t n, Rows* out) {
        int rc = 0;
        while ((n == 0 || out->size() < n) && (rc = vdb_fetch(from, &a.array)) == 0) {
            out->push_back(std::string(hosts[0].buffer.data()) + "|" + hosts[1].buffer.data() + "|" +
                           hosts[2].buffer.data());
        }
        return rc;
    };
    // 4 MiB holds every group; 64 KiB some hundreds of them.
    for (const char* memory : {"4194304", "65536"}) {
        SCOPED_TRACE(std::string("sort memory ") + memory);
        ost_test::ScopedEnv sort_memory("VDB_SORT_MEMORY", memory);
        st = statement();
        ASSERT_EQ(vdb_prepare(st, filled(query, {{"{T}", "s"}}).c_str()), 0);
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        Rows got;
        EXPECT_EQ(fetch(st, 10, &got), 0);
        // Every row changed, then every row gone, before the rest is fetched.
        EXPECT_EQ(run("UPDATE s SET v = v + 100, k = 0"), 0);
        EXPECT_EQ(run("DELETE FROM s"), 0);
        EXPECT_EQ(fetch(st, 0, &got), VDB_E_END_OF_DATA);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(vdb_fetch(st, &a.array), VDB_E_END_OF_DATA);
        ASSERT_EQ(vdb_rollback(db_), 0);

        // Executed again after a few rows: all the rows from the first.
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        got.clear();
        EXPECT_EQ(fetch(st, 3, &got), 0);
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        got.clear();
        EXPECT_EQ(fetch(st, 0, &got), VDB_E_END_OF_DATA);
        EXPECT_EQ(got, expected);
        // Freed with its groups unfetched (the leak check sees them go).
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        got.clear();
        EXPECT_EQ(fetch(st, 1, &got), 0);
        free_statement(st);
    }
}

// Keys that do not repeat in the first rows of a table larger than the
// groups the sort memory holds are grouped by sorting the rows (they go
// into the sort from the start), and the groups are made as the sorted rows
// are read: in a few runs merged as they are read, and in more runs than one
// merge takes. Later rows repeat keys and hold nulls, in and out of the
// grouping column; the answer is pinned, whether the groups are finished as
// they are fetched (the statement's only query), made at the execution (a
// subquery beside them), or made by a sorted scan (a subquery that groups,
// so nothing else may sort while the rows are read), and when the memory
// holds every group (hashed).
TEST_F(ExecTest, KeysThatDoNotRepeatAreGroupedBySortingTheRows) {
    const char* kSetup[] = {"CREATE TABLE one (x INT)", "INSERT INTO one VALUES (1)", "CREATE TABLE u (k INT, v INT, w INT)",
                            "CREATE TABLE vs (a INT)"};
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    // 4,000 rows of keys of their own (in no order), then 2,000 rows each
    // a null key (every third) or the key of an earlier row.
    std::vector<std::vector<int32_t>> rows;
    for (int i = 0; i < 6000; ++i) {
        const int32_t k = i < 4000 ? (i * 7919) % 4000 * 2 - 3000 : i % 3 == 0 ? INT_MIN : (i * 31) % 4000 * 2 - 3000;
        rows.push_back({k, i % 17 - 8, i % 5 == 0 ? INT_MIN : (i * 13) % 101});
    }
    insert("u", rows);
    std::vector<std::vector<int32_t>> values;
    for (int v = -8; v <= 8; ++v) values.push_back({v});
    insert("vs", values);
    ASSERT_EQ(vdb_commit(db_), 0);

    // The groups in key order, nulls first, each added up in the rows' order.
    struct Group {
        long count = 0, count_w = 0, sum_v = 0;
        int32_t max_w = INT_MIN, min_v = INT_MAX;
    };
    std::map<int64_t, Group> groups;  // a null key as INT64_MIN
    for (const auto& row : rows) {
        Group& g = groups[row[0] == INT_MIN ? INT64_MIN : row[0]];
        ++g.count;
        g.sum_v += row[1];
        g.min_v = std::min(g.min_v, row[1]);
        if (row[2] != INT_MIN) {
            ++g.count_w;
            g.max_w = std::max(g.max_w, row[2]);
        }
    }
    Rows expected;
    for (const auto& [k, g] : groups) {
        expected.push_back((k == INT64_MIN ? std::string("NULL") : std::to_string(k)) + "|" + std::to_string(g.count) +
                           "|" + std::to_string(g.count_w) + "|" + std::to_string(g.sum_v) + "|" +
                           std::to_string(g.min_v) + "|" + (g.count_w > 0 ? std::to_string(g.max_w) : "NULL"));
    }
    ASSERT_EQ(expected.size(), 4001u);

    const std::string select = "SELECT k, COUNT(*), COUNT(w), SUM(v), MIN(v), MAX(w) FROM u";
    struct Form {
        const char* what;
        std::string sql;
    };
    const Form kForms[] = {
        {"finished as fetched", select + " GROUP BY k"},
        {"made at the execution", select + " GROUP BY k HAVING COUNT(*) >= (SELECT MIN(x) FROM one)"},
        {"made by a sorted scan", select + " WHERE v IN (SELECT a FROM vs GROUP BY a) GROUP BY k"},
    };
    // 512 KiB holds every group; 64 KiB some 1,500 sorted rows a run; 4 KiB
    // fewer than 100 a run.
    for (const char* memory : {"524288", "65536", "4096"}) {
        ost_test::ScopedEnv sort_memory("VDB_SORT_MEMORY", memory);
        for (const Form& c : kForms) {
            SCOPED_TRACE(std::string(c.what) + ", sort memory " + memory);
            VdbStatement* st = statement();
            Rows got;
            EXPECT_EQ(run_and_fetch(st, c.sql, &got), 0);
            EXPECT_EQ(got, expected);
            free_statement(st);
        }
    }
}

// Text groups whose keys share long beginnings (their first 8, 12 and 16
// bytes), hold bytes past 127, repeat, are null or are all distinct, and
// number groups beside them, alone and ordered by their counts then their
// keys: the rows come as worked out here (texts by their bytes as unsigned,
// a null first ascending and last descending, a number's groups by value),
// with the groups in memory, in passes and sorted through files.
TEST_F(ExecTest, GroupsOrderedByTheirCountsThenKeysAnswerAsWorkedOut) {
    ASSERT_EQ(run("CREATE TABLE tg (t CHAR(20), n INT, v INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE tu (t CHAR(20), v INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE te (t CHAR(20), v INT)"), 0);
    const char* const kBeginnings[] = {"abcdefgh", "abcdefghijklmnop", "abcdefghijkl", "\xc3\xa9t\xc3\xa9", "z"};
    struct Row {
        std::optional<std::string> t;
        std::optional<int> n;
        int v;
    };
    std::vector<Row> rows, distinct;
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO tg VALUES (:t, :n, :v)"), 0);
    for (int i = 0; i < 3000; ++i) {
        Row r{std::string(kBeginnings[i % 5]) + std::to_string((i * 7919) % 1100), std::nullopt, i % 9};
        if (i % 20 == 4) r.t.reset();
        if (i % 13 != 0) r.n = (i * 31) % 50 - 25;
        std::vector<Host> hosts{r.t ? text_value(*r.t) : null_value(), r.n ? int_value(*r.n) : null_value(),
                                int_value(r.v)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
        rows.push_back(r);
    }
    VdbStatement* insert_distinct = statement();
    ASSERT_EQ(vdb_prepare(insert_distinct, "INSERT INTO tu VALUES (:t, :v)"), 0);
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "kname%06d", (i * 7919) % 3000);
        std::vector<Host> hosts{text_value(name), int_value(i)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert_distinct, &binds.array), 0);
        distinct.push_back(Row{std::string(name), std::nullopt, i});
    }
    ASSERT_EQ(vdb_commit(db_), 0);

    // The groups of a key, each with its count and sum of v, as rows of
    // "key|count|sum" ordered by before(a, b) on (key, count).
    struct Group {
        std::string key;  // its text, or "NULL"
        bool null;
        std::string text;
        int number;
        long count = 0, sum = 0;
    };
    auto grouped = [](const std::vector<Row>& from, bool by_number) {
        std::map<std::pair<int, std::string>, Group> groups;  // (0 null, 1 value), key
        for (const Row& r : from) {
            const bool null = by_number ? !r.n : !r.t;
            char number[16];
            std::snprintf(number, sizeof number, "%+012d", null ? 0 : by_number ? *r.n : 0);
            const std::string sort_key = null ? "" : by_number ? number : *r.t;
            Group& g = groups[{null ? 0 : 1, sort_key}];
            g.null = null;
            g.text = by_number || null ? "" : *r.t;
            g.number = by_number && !null ? *r.n : 0;
            g.key = null ? "NULL" : by_number ? std::to_string(*r.n) : *r.t;
            ++g.count;
            g.sum += r.v;
        }
        std::vector<Group> out;
        for (auto& [k, g] : groups) out.push_back(g);
        return out;
    };
    // A key's order: nulls first, then texts by their bytes or numbers.
    auto key_less = [](const Group& a, const Group& b) {
        if (a.null != b.null) return a.null;
        return a.text != b.text ? a.text < b.text : a.number < b.number;
    };
    auto listed = [](std::vector<Group> groups, auto before, bool with_sum) {
        std::stable_sort(groups.begin(), groups.end(), before);
        Rows out;
        for (const Group& g : groups) {
            out.push_back(g.key + "|" + std::to_string(g.count) + (with_sum ? "|" + std::to_string(g.sum) : ""));
        }
        return out;
    };
    const std::vector<Group> by_text = grouped(rows, false), by_number = grouped(rows, true),
                             by_distinct = grouped(distinct, false);
    auto count_down_key_up = [&](const Group& a, const Group& b) {
        return a.count != b.count ? a.count > b.count : key_less(a, b);
    };
    auto count_up_key_down = [&](const Group& a, const Group& b) {
        return a.count != b.count ? a.count < b.count : key_less(b, a);
    };
    struct Case {
        const char* what;
        const char* sql;
        Rows want;
    };
    const Case kCases[] = {
        {"text keys in their order", "SELECT t, COUNT(*), SUM(v) FROM tg GROUP BY t", listed(by_text, key_less, true)},
        {"the count descending, then the text", "SELECT t, COUNT(*) FROM tg GROUP BY t ORDER BY 2 DESC, 1",
         listed(by_text, count_down_key_up, false)},
        {"the count, then the text descending", "SELECT t, COUNT(*) FROM tg GROUP BY t ORDER BY 2, 1 DESC",
         listed(by_text, count_up_key_down, false)},
        {"every key distinct", "SELECT t, COUNT(*) FROM tu GROUP BY t ORDER BY 2 DESC, 1",
         listed(by_distinct, count_down_key_up, false)},
        {"number keys, the count descending, then the key",
         "SELECT n, COUNT(*), SUM(v) FROM tg GROUP BY n ORDER BY 2 DESC, 1", listed(by_number, count_down_key_up, true)},
        {"an empty table", "SELECT t, COUNT(*) FROM te GROUP BY t ORDER BY 2 DESC, 1", Rows{}},
    };
    ASSERT_EQ(by_distinct.size(), 3000u);
    // 16 MiB holds every group; 64 KiB some of them (passes, or the rows
    // sorted); 4 KiB a few rows a run of the sorts.
    for (const char* memory : {"16777216", "65536", "4096"}) {
        ost_test::ScopedEnv sort_memory("VDB_SORT_MEMORY", memory);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.what) + ", sort memory " + memory);
            VdbStatement* st = statement();
            Rows got;
            EXPECT_EQ(run_and_fetch(st, c.sql, &got), 0);
            EXPECT_EQ(got, c.want);
            free_statement(st);
        }
    }
}

// An ORDER BY whose statement has subqueries: its rows, made while the
// subqueries run, come in the order of the same query's rows unordered,
// sorted stably by the keys (nulls first ascending, last descending, ties in
// the order made), in memory and through sort files, whether the rows go
// straight into the sort (no subquery sorts) or through the result table
// (a subquery that groups or is DISTINCT sorts while they are made).
TEST_F(ExecTest, OrderedRowsMadeWithSubqueriesSortAsTheRowsMade) {
    const char* kSetup[] = {"CREATE TABLE o (k INT, v INT, d DOUBLE)", "CREATE TABLE w (x INT)",
                            "CREATE TABLE g (a INT, b INT)"};
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO o VALUES (:k, :v, :d)"), 0);
    for (int i = 0; i < 3000; ++i) {
        double d = (i * 31) % 101 * 0.5;
        Host dh(VDB_TYPE_DOUBLE, 8);
        std::memcpy(dh.buffer.data(), &d, sizeof d);
        std::vector<Host> hosts{i % 13 == 0 ? null_value() : int_value((i * 7919) % 50), int_value(i), dh};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
    }
    for (int x : {0, 3, 3, 7, 12, 25, 49}) ASSERT_EQ(run("INSERT INTO w VALUES (" + std::to_string(x) + ")"), 0);
    ASSERT_EQ(run("INSERT INTO w VALUES (NULL)"), 0);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(run("INSERT INTO g VALUES (" + std::to_string(i % 20) + ", " + std::to_string(i) + ")"), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    struct Case {
        const char* query;  // without its ORDER BY
        const char* order;
        int columns;
        std::vector<std::pair<int, bool>> keys;  // result column (from 0), descending
    };
    const Case kCases[] = {
        {"SELECT k, v FROM o WHERE k IN (SELECT x FROM w)", "1 DESC", 2, {{0, true}}},
        {"SELECT k, v FROM o WHERE k NOT IN (SELECT x FROM w WHERE x > 5)", "1", 2, {{0, false}}},
        {"SELECT k, v FROM o WHERE EXISTS (SELECT x FROM w WHERE w.x = o.k)", "1, 2 DESC", 2, {{0, false}, {1, true}}},
        {"SELECT k, v FROM o WHERE k > ALL (SELECT x FROM w WHERE x < 10)", "1 DESC", 2, {{0, true}}},
        {"SELECT k, v FROM o WHERE v > (SELECT MAX(b) FROM g)", "1", 2, {{0, false}}},
        {"SELECT k, v FROM o WHERE k = ANY (SELECT a FROM g WHERE b > 5) OR k IS NULL", "1 DESC", 2, {{0, true}}},
        // Subqueries that sort while the rows are made.
        {"SELECT k, v FROM o WHERE k IN (SELECT a FROM g GROUP BY a)", "1 DESC", 2, {{0, true}}},
        {"SELECT k, v FROM o WHERE k IN (SELECT DISTINCT a FROM g)", "1", 2, {{0, false}}},
        {"SELECT k, v FROM o WHERE EXISTS (SELECT a FROM g WHERE g.a = o.k GROUP BY a HAVING COUNT(*) > 1)",
         "1 DESC, 2", 2, {{0, true}, {1, false}}},
    };
    // A result value as a number for the keys; null below every number.
    auto number = [](const std::string& field, bool* null) {
        *null = field == "NULL";
        return *null ? 0 : std::stol(field);
    };
    for (const char* memory : {"16777216", "4096"}) {
        setenv("VDB_SORT_MEMORY", memory, 1);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.query) + " ORDER BY " + c.order + ", sort memory " + memory);
            Rows expected = query(c.query, c.columns);
            ASSERT_FALSE(expected.empty());
            auto fields = [](const std::string& row) {
                std::vector<std::string> out;
                size_t at = 0;
                for (size_t bar; (bar = row.find('|', at)) != std::string::npos; at = bar + 1) {
                    out.push_back(row.substr(at, bar - at));
                }
                out.push_back(row.substr(at));
                return out;
            };
            std::stable_sort(expected.begin(), expected.end(), [&](const std::string& x, const std::string& y) {
                const std::vector<std::string> fx = fields(x), fy = fields(y);
                for (const auto& [column, descending] : c.keys) {
                    bool nx = false, ny = false;
                    const long a = number(fx[static_cast<size_t>(column)], &nx);
                    const long b = number(fy[static_cast<size_t>(column)], &ny);
                    if (nx != ny) return descending ? ny : nx;
                    if (a != b) return descending ? a > b : a < b;
                }
                return false;
            });
            EXPECT_EQ(query(std::string(c.query) + " ORDER BY " + c.order, c.columns), expected);
        }
    }
    unsetenv("VDB_SORT_MEMORY");
}

// SUM and AVG of doubles add the values in the order the rows are read,
// nulls left out, to the same bits as adding them one by one: over the whole
// table, with a condition judged on the stored rows, per group (by hashing
// and by sorting), and over an expression that makes doubles of integers.
TEST_F(ExecTest, DoubleSumsAddTheValuesInTheOrderRead) {
    ASSERT_EQ(run("CREATE TABLE s (g INT, k INT, d DOUBLE)"), 0);
    ASSERT_EQ(run("CREATE TABLE one (x INT)"), 0);
    ASSERT_EQ(run("INSERT INTO one VALUES (1)"), 0);
    // Values whose sum depends on the order they are added in.
    const double kValues[] = {1e16, 1.0, -1e16, 0.1, 0.2, 1e300, -1e300, 3.5, -0.0, 2.5e-7, 1.0, 1e16};
    struct Row {
        int g, k;
        bool null;
        double d;
    };
    std::vector<Row> made;
    for (int i = 0; i < 60; ++i) {
        Row r{i % 3, i, i % 7 == 5, kValues[static_cast<size_t>(i) % std::size(kValues)] * (i % 2 == 0 ? 1 : -1)};
        made.push_back(r);
        char d[64];
        std::snprintf(d, sizeof d, "%.17g", r.d);
        ASSERT_EQ(run("INSERT INTO s VALUES (" + std::to_string(r.g) + ", " + std::to_string(r.k) + ", " +
                      (r.null ? std::string("NULL") : std::string(d)) + ")"),
                  0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    // The sum and count of the rows taken, added in order.
    struct Sum {
        double sum = 0, mixed = 0;
        int count = 0;
    };
    auto sums = [&](auto taken) {
        std::vector<Sum> out(3);
        for (const Row& r : made) {
            if (!taken(r) || r.null) continue;
            Sum& s = out[static_cast<size_t>(r.g)];
            s.sum = s.count == 0 ? r.d : s.sum + r.d;
            s.mixed = s.count == 0 ? r.k + r.d : s.mixed + (r.k + r.d);
            ++s.count;
        }
        return out;
    };
    // The fetched rows: the group (or -1), SUM(d), AVG(d), SUM(k + d), as doubles.
    auto fetched = [&](const std::string& sql, bool grouped) {
        VdbStatement* st = statement();
        EXPECT_EQ(vdb_prepare(st, sql.c_str()), 0) << sql;
        EXPECT_EQ(vdb_execute(st, nullptr), 0) << sql;
        std::vector<Host> hosts;
        if (grouped) hosts.emplace_back(VDB_TYPE_INTEGER, 4);
        for (int i = 0; i < 3; ++i) hosts.emplace_back(VDB_TYPE_DOUBLE, 8);
        Array a(hosts);
        std::vector<std::vector<double>> out;
        while (vdb_fetch(st, &a.array) == 0) {
            std::vector<double> row;
            for (size_t i = 0; i < hosts.size(); ++i) {
                double v = 0;
                if (grouped && i == 0) {
                    int32_t g = 0;
                    std::memcpy(&g, hosts[i].buffer.data(), sizeof g);
                    v = g;
                } else {
                    std::memcpy(&v, hosts[i].buffer.data(), sizeof v);
                }
                row.push_back(v);
            }
            out.push_back(row);
        }
        free_statement(st);
        return out;
    };
    auto expected = [](const std::vector<Sum>& per_group, bool grouped) {
        std::vector<std::vector<double>> out;
        for (size_t g = 0; g < per_group.size(); ++g) {
            const Sum& s = per_group[g];
            if (grouped && s.count > 0) out.push_back({static_cast<double>(g), s.sum, s.sum / s.count, s.mixed});
        }
        return out;
    };
    // Whole-table sums add every row in order, which per-group sums do not
    // show: computed apart.
    auto whole = [&](auto taken) {
        Sum s;
        for (const Row& r : made) {
            if (!taken(r) || r.null) continue;
            s.sum = s.count == 0 ? r.d : s.sum + r.d;
            s.mixed = s.count == 0 ? r.k + r.d : s.mixed + (r.k + r.d);
            ++s.count;
        }
        return std::vector<std::vector<double>>{{s.sum, s.sum / s.count, s.mixed}};
    };
    auto all = [](const Row&) { return true; };
    auto below = [](const Row& r) { return r.k < 40; };
    EXPECT_EQ(fetched("SELECT SUM(d), AVG(d), SUM(k + d) FROM s", false), whole(all));
    EXPECT_EQ(fetched("SELECT SUM(d), AVG(d), SUM(k + d) FROM s WHERE k < 40", false), whole(below));
    EXPECT_EQ(fetched("SELECT g, SUM(d), AVG(d), SUM(k + d) FROM s GROUP BY g", true), expected(sums(all), true));
    EXPECT_EQ(fetched("SELECT g, SUM(d), AVG(d), SUM(k + d) FROM s, one WHERE k < 40 GROUP BY g", true),
              expected(sums(below), true));
}

// A file can hold a zero with its sign set (written elsewhere, or a value
// too small for a double): read back it is -0.0, and it groups with 0.0 on
// both paths, the group showing 0.0.
TEST_F(ExecTest, AStoredNegativeZeroGroupsWithZero) {
    const char* kSetup[] = {
        "CREATE TABLE one (x INT)", "INSERT INTO one VALUES (1)", "CREATE TABLE n (a INT, d DOUBLE)",
        "INSERT INTO n VALUES (1, 0.0)", "INSERT INTO n VALUES (1, 1234.5)", "INSERT INTO n VALUES (2, 1234.5)",
        "INSERT INTO n VALUES (2, 0.0)", "INSERT INTO n VALUES (1, 7.0)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    ASSERT_EQ(vdb_commit(db_), 0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    db_ = nullptr;
    std::vector<uint8_t> marker(VDB_REAL_WIDTH), negative_zero(VDB_REAL_WIDTH, 0);
    ASSERT_EQ(vdb_put_real(marker.data(), 1234.5), 0);
    negative_zero[0] = 0x80;
    const std::vector<uint8_t> file = ost_test::read_file(path_);
    int patched = 0;
    for (auto at = std::search(file.begin(), file.end(), marker.begin(), marker.end()); at != file.end();
         at = std::search(at + 1, file.end(), marker.begin(), marker.end())) {
        vdbtest::patch(path_, at - file.begin(), negative_zero);
        ++patched;
    }
    ASSERT_EQ(patched, 2);
    ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);

    const ResultCase kCases[] = {
        {"one group, hashed", "SELECT d, COUNT(*) FROM n GROUP BY d", 0, {"0.000000|4", "7.000000|1"}},
        {"one group, sorted", "SELECT d, COUNT(*) FROM n, one GROUP BY d", 0, {"0.000000|4", "7.000000|1"}},
        {"one group after another column, hashed", "SELECT a, d, COUNT(*) FROM n GROUP BY a, d", 0,
         {"1|0.000000|2", "1|7.000000|1", "2|0.000000|2"}},
        {"one group after another column, sorted", "SELECT a, d, COUNT(*) FROM n, one GROUP BY a, d", 0,
         {"1|0.000000|2", "1|7.000000|1", "2|0.000000|2"}},
        {"one group before another column, sorted", "SELECT d, a, COUNT(*) FROM n, one GROUP BY d, a", 0,
         {"0.000000|1|2", "0.000000|2|2", "7.000000|1|1"}},
    };
    expect_results(kCases);
}

// DISTINCT, made by hashing where the select columns are numbers or texts,
// against the same query with a NULL constant added to its select list (a
// column that makes it sort): the same rows in the same order, or the same
// failure; and with the sort memory too small for the rows (the rows kept so
// far handed to the sort) the same again.
TEST_F(ExecTest, DistinctByHashingAnswersAsDistinctBySorting) {
    ASSERT_NO_FATAL_FAILURE(make_sample_tables());
    ASSERT_NO_FATAL_FAILURE(make_near_table());

    // In the sorted form {X} is ", z.dt" and {J} is ", z".
    const QueryCase kCases[] = {
        {"nulls and duplicates", "SELECT DISTINCT a{X} FROM g{J}"},
        {"two columns", "SELECT DISTINCT a, b{X} FROM g{J}"},
        {"two columns named in the other order", "SELECT DISTINCT b, a{X} FROM g{J}"},
        {"-0.0 and 0.0 one value", "SELECT DISTINCT d{X} FROM g{J}"},
        {"-0.0 and 0.0 one value, apart in the sort by the column before", "SELECT DISTINCT a, d{X} FROM g{J}"},
        {"-0.0 made by arithmetic", "SELECT DISTINCT a * 0.0{X} FROM g{J}"},
        {"single-precision reals, -0.0 and 0.0", "SELECT DISTINCT s, r{X} FROM sr{J}"},
        {"a text and a number", "SELECT DISTINCT c, a{X} FROM g{J}"},
        {"texts that are prefixes of each other, empty, with a blank after, past the ASCII letters",
         "SELECT DISTINCT t{X} FROM texts{J}"},
        {"expressions", "SELECT DISTINCT a * 2, b - b{X} FROM g{J}"},
        {"WHERE", "SELECT DISTINCT a, c{X} FROM g{J} WHERE b > 1"},
        {"no row meets WHERE", "SELECT DISTINCT a{X} FROM g{J} WHERE b > 1000"},
        {"an empty table", "SELECT DISTINCT a, b{X} FROM e{J}"},
        {"a WHERE that fails at the second row", "SELECT DISTINCT a{X} FROM w{J} WHERE d > c"},
        {"a join", "SELECT DISTINCT g.a, one.x{X} FROM g, one{J}"},
        {"with ORDER BY", "SELECT DISTINCT a, b{X} FROM g{J} ORDER BY 2 DESC"},
        {"of groups", "SELECT DISTINCT COUNT(*){X} FROM g{J} GROUP BY a{X}"},
        {"with a DISTINCT IN subquery", "SELECT DISTINCT a{X} FROM g{J} WHERE b IN (SELECT DISTINCT b FROM g WHERE b > 3)"},
        {"2,000 values among 12,000 rows", "SELECT DISTINCT k{X} FROM many{J}"},
        {"pairs, most met once", "SELECT DISTINCT k, v{X} FROM many{J}"},
        {"13 values among 12,000 rows", "SELECT DISTINCT v{X} FROM many{J}"},
        {"doubles whose leading bits are equal", "SELECT DISTINCT d{X} FROM near{J}"},
        {"the ends of the integer range, then doubles", "SELECT DISTINCT i, d{X} FROM near{J}"},
        {"102 texts with the integers", "SELECT DISTINCT t, i{X} FROM near{J}"},
    };
    // The sorted form's rows end in z's null date-time.
    auto without_stamp = [](Rows rows) {
        for (std::string& row : rows) {
            EXPECT_EQ(row.substr(row.size() - 5), "|NULL");
            row.resize(row.size() - 5);
        }
        return rows;
    };
    for (const QueryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        expect_same_as_sorted(filled(c.sql, {{"{X}", ", z.dt"}, {"{J}", ", z"}}),
                              filled(c.sql, {{"{X}", ""}, {"{J}", ""}}), without_stamp);
    }
    // A few answers pinned, so that both paths being wrong alike shows.
    const ResultCase kPinned[] = {
        {"nulls first, each value once", "SELECT DISTINCT a FROM g", 0, {"NULL", "-7", "1", "3"}},
        {"texts in byte order, a blank after a text apart", "SELECT DISTINCT t FROM texts WHERE n > 1", 0,
         {"NULL", "", "X", "x", "x ", "xy", "xyzzy", "~a", "\xc3\xa9"}},
        {"a failure at the second row", "SELECT DISTINCT a FROM w WHERE d > c", VDB_E_BAD_DATETIME, {}},
        {"-0.0 and 0.0 one row", "SELECT DISTINCT d FROM g", 0, {"NULL", "-1.500000", "0.000000", "2.500000"}},
        {"-0.0 and 0.0 one row after the same value", "SELECT DISTINCT a, d FROM g WHERE a = 3", 0, {"3|-1.500000", "3|0.000000"}},
        {"-0.0 and 0.0 one row, single precision", "SELECT DISTINCT r FROM sr", 0, {"NULL", "0.000000", "1.500000"}},
        {"-0.0 made by arithmetic", "SELECT DISTINCT a * 0.0 FROM g", 0, {"NULL", "0.000000"}},
    };
    expect_results(kPinned);
}

// ORDER BY of one query block without subqueries sorts its rows as they are
// made; with a subquery (an EXISTS that always holds) they go through the
// temporary result table first. Both give the same rows in the same order
// (rows whose keys are equal in the order they were made), or the same
// failure; and again with the sort memory too small for the rows.
TEST_F(ExecTest, OrderByAsRowsAreMadeAnswersAsThroughTheResultTable) {
    ASSERT_NO_FATAL_FAILURE(make_sample_tables());

    // Through the result table, {W} is " WHERE EXISTS (...)" and {A} " AND EXISTS (...)".
    const QueryCase kCases[] = {
        {"nulls and duplicates, ascending", "SELECT a, b FROM g{W} ORDER BY a"},
        {"descending, equal keys in the order made", "SELECT a, b, c FROM g{W} ORDER BY a DESC"},
        {"two keys, one descending", "SELECT c, b, a FROM g{W} ORDER BY c, b DESC"},
        {"-0.0 and 0.0, nulls", "SELECT d, b FROM g{W} ORDER BY d"},
        {"a key not selected first, an expression selected", "SELECT b * 2, a FROM g{W} ORDER BY a DESC, 1"},
        {"texts: prefixes, empty, a blank after, past the ASCII letters", "SELECT t, n FROM texts{W} ORDER BY t DESC, n"},
        {"WHERE", "SELECT a, c FROM g WHERE b > 1{A} ORDER BY c"},
        {"no row meets WHERE", "SELECT a FROM g WHERE b > 1000{A} ORDER BY a"},
        {"an empty table", "SELECT a, b FROM e{W} ORDER BY b"},
        {"a WHERE that fails at the second row", "SELECT a FROM w WHERE d > c{A} ORDER BY a"},
        {"a join", "SELECT g.a, h.b FROM g, g h WHERE g.a = h.a{A} ORDER BY h.b, g.a DESC"},
        {"aggregates of the whole table", "SELECT COUNT(*), MAX(b) FROM g{W} ORDER BY 1"},
        {"12,000 rows", "SELECT k, v FROM many{W} ORDER BY v, k DESC"},
        {"12,000 rows, equal keys in the order made", "SELECT v, k FROM many{W} ORDER BY v"},
    };
    const std::string exists = "EXISTS (SELECT x FROM one)";
    for (const QueryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        expect_same_as_sorted(filled(c.sql, {{"{W}", " WHERE " + exists}, {"{A}", " AND " + exists}}),
                              filled(c.sql, {{"{W}", ""}, {"{A}", ""}}));
    }
    // A few answers pinned, so that both paths being wrong alike shows.
    const ResultCase kPinned[] = {
        {"equal keys in the order made", "SELECT a, b FROM g ORDER BY a DESC", 0,
         {"3|1", "3|4", "3|8", "3|1", "1|NULL", "1|5", "-7|7", "NULL|2", "NULL|NULL", "NULL|NULL"}},
        {"a failure at the second row", "SELECT a FROM w WHERE d > c ORDER BY a", VDB_E_BAD_DATETIME, {}},
    };
    expect_results(kPinned);
}

// A table's scans deliver only the columns the statement names. Columns
// named in every other place a statement can name them still arrive: in a
// correlated subquery, in GROUP BY only, in a join condition, by
// *, in SET and in the rows INSERT ... SELECT copies, in a cursor's rows; and
// a NOT NULL column never named is still stored whole by a copy.
TEST_F(ExecTest, ColumnsNamedAnywhereArriveWhenScansDeliverOnlyThose) {
    const char* kSetup[] = {
        "CREATE TABLE p (a INT NOT NULL, b INT, c CHAR(8) NOT NULL, d DOUBLE, e INT)",
        "INSERT INTO p VALUES (1, 10, 'one', 1.5, 100)", "INSERT INTO p VALUES (2, NULL, 'two', NULL, 200)",
        "INSERT INTO p VALUES (3, 30, 'three', 3.5, NULL)", "INSERT INTO p VALUES (2, 20, 'deux', 2.5, 201)",
        "CREATE TABLE q (a INT, f INT)", "INSERT INTO q VALUES (2, 7)", "INSERT INTO q VALUES (3, 8)",
        "CREATE TABLE r (a INT NOT NULL, b INT, c CHAR(8) NOT NULL, d DOUBLE, e INT)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    const ResultCase kCases[] = {
        {"a column only in a correlated subquery",
         "SELECT f FROM q WHERE EXISTS (SELECT * FROM p WHERE p.e = q.a * 100)", 0, {"7"}},
        {"a column only in a scalar subquery's aggregate",
         "SELECT f FROM q WHERE 150 < (SELECT MAX(e) FROM p WHERE p.a = q.a)", 0, {"7"}},
        {"a column only in GROUP BY", "SELECT COUNT(*) FROM p GROUP BY a", 0, {"1", "2", "1"}},
        {"a column only in a sort key of DISTINCT", "SELECT DISTINCT c FROM p WHERE a < 3", 0, {"deux", "one", "two"}},
        {"columns only in a join condition", "SELECT f FROM p, q WHERE p.a = q.a AND p.d > 2 ORDER BY f", 0,
         {"7", "8"}},
        {"*, with a condition on one column", "SELECT * FROM p WHERE e > 150", 0,
         {"2|NULL|two|NULL|200", "2|20|deux|2.500000|201"}},
        {"a cursor's rows, one column named", "SELECT d FROM p WHERE a = 2", 0, {"NULL", "2.500000"}},
        {"a cursor's rows, the condition an IN list and a bind-free expression",
         "SELECT c, e FROM p WHERE b IN (10, 30) OR d * 2 = 5", 0, {"one|100", "three|NULL", "deux|201"}},
        {"aggregates of columns the condition does not name", "SELECT COUNT(*), SUM(e), MAX(c) FROM p WHERE a = 2", 0,
         {"2|401|two"}},
        {"ORDER BY of columns the condition does not name", "SELECT c, d FROM p WHERE b > 5 ORDER BY c", 0,
         {"deux|2.500000", "one|1.500000", "three|3.500000"}},
        {"aggregates, the condition an IN subquery", "SELECT COUNT(*), MAX(c) FROM p WHERE a IN (SELECT a FROM q)", 0,
         {"3|two"}},
        {"a cursor's rows, the condition a correlated comparison with a subquery",
         "SELECT c FROM p WHERE e > (SELECT MIN(f) FROM q WHERE q.a = p.a)", 0, {"two", "deux"}},
    };
    expect_results(kCases);
    // INSERT ... SELECT copies every column of the rows it reads; the NOT
    // NULL column c, never named, arrives whole.
    ASSERT_EQ(run("INSERT INTO r SELECT * FROM p WHERE b > 15"), 0);
    EXPECT_EQ(query("SELECT a, b, c, d, e FROM r ORDER BY a", 5), (Rows{"2|20|deux|2.500000|201", "3|30|three|3.500000|NULL"}));
    // SET reads a column that the condition does not name, and the update
    // keeps the columns it does not set.
    ASSERT_EQ(run("UPDATE p SET b = e + 1 WHERE c = 'two'"), 0);
    EXPECT_EQ(query("SELECT a, b, c, d, e FROM p WHERE a = 2", 5), (Rows{"2|201|two|NULL|200", "2|20|deux|2.500000|201"}));
}

struct TypeCase {
    int a, b;
    int common, arith;
};

TEST(ExprTypes, PromoteAsTheTableSays) {
    const TypeCase kCases[] = {
        {-1, 106, 106, 106},  {-1, 107, -1, -1},     {-1, 108, -1, -1},    {101, 101, 101, 102},
        {101, 102, 102, 102}, {102, 103, 104, 104},  {102, 106, 104, 104}, {103, 103, 103, 104},
        {104, 101, 104, 104}, {104, 106, 104, 104},  {105, 106, 105, 105}, {106, 105, 105, 105},
        {106, 106, 106, 104}, {105, 105, 105, 105},  {105, 102, -1, -1},   {102, 105, -1, -1},
        {106, 107, -1, -1},
    };
    for (const TypeCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(vdb_common_type(c.a, c.b), c.common);
        EXPECT_EQ(vdb_arith_type(c.a, c.b), c.arith);
    }
}

// A LIKE of a character column with a constant or bind pattern is judged on
// the stored field where it lies: the rows are those of the same LIKE hidden
// in an OR, which the evaluator judges on each row's value, and the count
// worked out by hand. Fields that fill their column (no zero byte after
// them), nulls, escapes, a pattern after other conjuncts, NOT LIKE and bind
// patterns of another type (converted by the evaluator) among them.
TEST_F(ExecTest, LikeOnStoredFieldsTakesTheRowsTheEvaluatorTakes) {
    const char* kSetup[] = {
        "CREATE TABLE w (id INT, name CHAR(6), k INT)",
        "INSERT INTO w VALUES (1, 'abcdef', 1)",  "INSERT INTO w VALUES (2, 'abc', 2)",
        "INSERT INTO w VALUES (3, NULL, 3)",      "INSERT INTO w VALUES (4, 'a%c', 4)",
        "INSERT INTO w VALUES (5, 'xabcx', 5)",   "INSERT INTO w VALUES (6, '12', 6)",
        "INSERT INTO w VALUES (7, 'ab', NULL)",   "INSERT INTO w VALUES (8, 'zzzzzf', 8)",
    };
    for (const char* sql : kSetup) ASSERT_EQ(run(sql), 0) << sql;
    ASSERT_EQ(vdb_commit(db_), 0);
    struct Case {
        const char* condition;  // {L} stands for the LIKE
        const char* like;
        size_t want_rows;
    };
    const Case kCases[] = {
        {"{L}", "name LIKE 'abc%'", 2},
        {"{L}", "name LIKE '%f'", 2},
        {"{L}", "name LIKE '%bc%'", 3},
        {"{L}", "name LIKE 'abcdef'", 1},
        {"{L}", "name LIKE '______'", 2},
        {"{L}", "name LIKE '%'", 7},
        {"{L}", "name LIKE 'a!%c' ESCAPE '!'", 1},
        {"{L}", "name LIKE 'a!%%' ESCAPE '!'", 1},
        {"k > 1 AND {L}", "name LIKE 'a%'", 2},
        {"{L} AND k < 5", "name LIKE 'a%'", 3},
        {"NOT {L}", "name LIKE 'a%'", 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.condition) + " with " + c.like);
        std::string condition = c.condition;
        condition.replace(condition.find("{L}"), 3, c.like);
        std::string hidden = c.condition;
        hidden.replace(hidden.find("{L}"), 3, std::string("(") + c.like + " OR id < 0)");
        const Rows stored = query("SELECT id FROM w WHERE " + condition, 1);
        EXPECT_EQ(stored, query("SELECT id FROM w WHERE " + hidden, 1));
        EXPECT_EQ(stored.size(), c.want_rows);
    }
    // Bind patterns: texts, and a number, which the evaluator converts to
    // its text.
    const Host kBinds[][2] = {{text_value("ab%"), int_value(0)},
                              {text_value("%c%"), int_value(0)},
                              {int_value(12), int_value(0)},
                              {null_value(), int_value(0)}};
    expect_same_with_binds("SELECT id FROM w WHERE name LIKE :p AND id > :n",
                           "SELECT id FROM w WHERE (name LIKE :p OR id < 0) AND id > :n", kBinds);
}

struct LikeCase {
    const char* text;
    const char* pattern;
    int escape;
    bool match;
};

TEST(ExprLike, MatchesAsTheRulesSay) {
    const LikeCase kCases[] = {
        {"a", "a%", 0, true},       {"abc", "a%", 0, true},     {"ba", "a%", 0, false},
        {"abc", "a_c", 0, true},    {"ac", "a_c", 0, false},    {"a%", "a\\%", '\\', true},
        {"ab", "a\\%", '\\', false}, {"a_", "a\\_", '\\', true}, {"ab", "a\\_", '\\', false},
        {"a", "a%%", 0, true},      {"", "%", 0, true},         {"", "_", 0, false},
        {"abc", "%c", 0, true},     {"abcbc", "%bc", 0, true},  {"abcbd", "%bc", 0, false},
        {"ABC", "abc", 0, false},   {"a\\", "a\\", '\\', false}, {"xyz", "x%y%z", 0, true},
        {"x%z", "x!%z", '!', true}, {"xyz", "x!%z", '!', false},
    };
    for (const LikeCase& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(vdb_like_match(c.text, c.pattern, c.escape), c.match);
    }
}

TEST(ExprLike, ManyPercentSignsDoNotTakeLong) {
    // A pattern that a naive matcher would try in exponentially many ways.
    std::string text(2000, 'a');
    std::string pattern;
    for (int i = 0; i < 30; ++i) pattern += "%a";
    pattern += "%b";
    EXPECT_FALSE(vdb_like_match(text.c_str(), pattern.c_str(), 0));
    EXPECT_TRUE(vdb_like_match((text + "b").c_str(), pattern.c_str(), 0));
}

}  // namespace
