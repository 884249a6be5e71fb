// Sorts in memory and through files: an ORDER BY whose records fit the sort
// memory is sorted there, one that does not goes through a sort file; both
// give the same rows in the same order, rows of equal keys included. A write
// to the sort file that fails is a full disk, not a wrong order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "test_api_support.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"

namespace {

using namespace vdbapitest;

class SortMemory : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(run("CREATE TABLE s (k INT, v INT)"), 0);
        VdbStatement* insert = statement();
        ASSERT_EQ(vdb_prepare(insert, "INSERT INTO s VALUES (:k, :v)"), 0);
        for (int i = 0; i < 3000; ++i) {
            std::vector<Host> hosts{int_value((i * 7919) % 50), int_value(i)};
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
        }
        ASSERT_EQ(vdb_commit(db_), 0);
    }
    void TearDown() override {
        os_io_fault_hook = nullptr;
        unsetenv("VDB_SORT_MEMORY");
        ApiTest::TearDown();
    }
    // Tables y and yn of one text column: the texts of 3j for j below
    // count, every twice_every-th of them twice; yn the same and a null
    // after the texts of null_after.
    template <typename TextOf>
    void make_text_sets(TextOf text_of, int count, int twice_every, int null_after) {
        ASSERT_EQ(run("CREATE TABLE y (name CHAR(20))"), 0);
        ASSERT_EQ(run("CREATE TABLE yn (name CHAR(20))"), 0);
        VdbStatement* into_y = statement();
        ASSERT_EQ(vdb_prepare(into_y, "INSERT INTO y VALUES (:name)"), 0);
        VdbStatement* into_yn = statement();
        ASSERT_EQ(vdb_prepare(into_yn, "INSERT INTO yn VALUES (:name)"), 0);
        for (int j = 0; j < count; ++j) {
            for (int twice = 0; twice < (j % twice_every == 0 ? 2 : 1); ++twice) {
                std::vector<Host> hosts{text_value(text_of(3 * j))};
                Array binds(hosts);
                ASSERT_EQ(vdb_execute(into_y, &binds.array), 0);
                ASSERT_EQ(vdb_execute(into_yn, &binds.array), 0);
            }
            if (j == null_after) {
                std::vector<Host> hosts{null_value()};
                Array binds(hosts);
                ASSERT_EQ(vdb_execute(into_yn, &binds.array), 0);
            }
        }
    }
};

const char* const kOrdered = "SELECT k, v FROM s ORDER BY k DESC";

// The rows' v in the order a comparison of rows gives (stable).
template <typename Row, typename Before>
Rows values_in_order(std::vector<Row> rows, Before before) {
    std::stable_sort(rows.begin(), rows.end(), before);
    Rows out;
    for (const Row& r : rows) out.push_back(std::to_string(r.v));
    return out;
}

TEST_F(SortMemory, InMemoryAndFileSortsGiveOneOrder) {
    setenv("VDB_SORT_MEMORY", "16777216", 1);
    Rows in_memory = query(kOrdered, 2);
    // 3,000 records of 10 bytes do not fit 4 KB.
    setenv("VDB_SORT_MEMORY", "4096", 1);
    Rows through_files = query(kOrdered, 2);
    ASSERT_EQ(in_memory.size(), 3000u);
    EXPECT_EQ(in_memory, through_files);
    // Rows of one key keep the order they were inserted in: the first row of
    // the highest key is the first one inserted with it.
    int first = 0;
    while ((first * 7919) % 50 != 49) ++first;
    EXPECT_EQ(in_memory.front(), "49|" + std::to_string(first));
}

// A sort whose first key is a number, in memory and through files, ascending
// and descending: nulls first (last when descending), the values in their
// order from one end of the range to the other, rows of equal keys in the
// order they were inserted or by the next key (after a key of equal values,
// the merge of sorted runs and the sort in memory compare the keys after it);
// GROUP BY by sorting the same.
TEST_F(SortMemory, ALeadingNumberKeyOrdersAsItsValuesCompare) {
    ASSERT_EQ(run("CREATE TABLE u (k INT, v INT, d DOUBLE)"), 0);
    ASSERT_EQ(run("CREATE TABLE one (x INT)"), 0);
    ASSERT_EQ(run("INSERT INTO one VALUES (1)"), 0);
    struct Row {
        bool null;  // k and d
        int k;
        int v;
        double d;
    };
    std::vector<Row> made;
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO u VALUES (:k, :v, :d)"), 0);
    const double kReals[] = {1e300, -1e300, 1e-300, -0.0, 0.0, 2.5, -2.5};
    for (int i = 0; i < 3000; ++i) {
        Row r{i % 17 == 0, ((i * 7919) % 201 - 100) * 21474836, i, ((i * 31) % 101 - 50) * 1.5e-3};
        if (i % 97 == 1) r.k = 2147483647;
        if (i % 89 == 2) r.k = -2147483647;
        if (i % 11 == 3) r.d = kReals[(i / 11) % 7];
        Host d(VDB_TYPE_DOUBLE, 8);
        std::memcpy(d.buffer.data(), &r.d, sizeof r.d);
        if (r.null) d.indicator = -1;
        std::vector<Host> hosts{r.null ? null_value() : int_value(r.k), int_value(i), d};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
        made.push_back(r);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    auto order = [&](auto before) { return values_in_order(made, before); };
    const Rows by_k = order([](const Row& a, const Row& b) { return a.null != b.null ? a.null : !a.null && a.k < b.k; });
    const Rows by_k_down =
        order([](const Row& a, const Row& b) { return a.null != b.null ? b.null : !a.null && a.k > b.k; });
    const Rows by_d_down =
        order([](const Row& a, const Row& b) { return a.null != b.null ? b.null : !a.null && a.d > b.d; });
    const Rows by_d_then_v_down = order([](const Row& a, const Row& b) {
        if (a.null != b.null) return a.null;
        if (!a.null && a.d != b.d) return a.d < b.d;
        return a.v > b.v;
    });
    const Rows by_k_down_then_d = order([](const Row& a, const Row& b) {
        if (a.null != b.null) return b.null;
        if (a.null) return false;
        if (a.k != b.k) return a.k > b.k;
        return a.d < b.d;
    });
    Rows groups;
    std::vector<Row> rows = made;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.null != b.null ? a.null : !a.null && a.k < b.k; });
    for (size_t i = 0, n = rows.size(); i < n;) {
        size_t j = i;
        auto same = [&](const Row& r) { return r.null == rows[i].null && (r.null || r.k == rows[i].k); };
        while (j < n && same(rows[j])) ++j;
        groups.push_back((rows[i].null ? std::string("NULL") : std::to_string(rows[i].k)) + "|" + std::to_string(j - i));
        i = j;
    }
    // The first column of a query's rows.
    auto firsts = [&](const std::string& sql, int columns = 2) {
        Rows out;
        for (const std::string& row : query(sql, columns)) out.push_back(row.substr(0, row.find('|')));
        return out;
    };
    for (const char* memory : {"16777216", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        EXPECT_EQ(firsts("SELECT v, k FROM u ORDER BY k"), by_k);
        EXPECT_EQ(firsts("SELECT v, k FROM u ORDER BY k DESC"), by_k_down);
        EXPECT_EQ(firsts("SELECT v, d FROM u ORDER BY d DESC"), by_d_down);
        EXPECT_EQ(firsts("SELECT v, d FROM u ORDER BY d, v DESC"), by_d_then_v_down);
        EXPECT_EQ(firsts("SELECT v, k, d FROM u ORDER BY k DESC, d", 3), by_k_down_then_d);
        // Joined with a table of one row, the query groups by sorting.
        EXPECT_EQ(query("SELECT k, COUNT(*) FROM u, one GROUP BY k", 2), groups);
    }
}

// Text keys, alone and before or after a number key, are read in the rows the
// sort carries: in memory and through files the rows come in the order of a
// stable sort of the values inserted (nulls first ascending), and the same
// rows grouped by a text come in one group a value.
TEST_F(SortMemory, TextKeysOrderAsTheirValuesCompare) {
    ASSERT_EQ(run("CREATE TABLE w (v INT, name CHAR(12), k INT)"), 0);
    struct Row {
        int v;
        std::string name;  // empty: null
        int k;
    };
    std::vector<Row> made;
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO w VALUES (:v, :name, :k)"), 0);
    for (int i = 0; i < 3000; ++i) {
        Row r{i, i % 13 == 0 ? "" : "n" + std::to_string((i * 7919) % 173), (i * 31) % 7};
        std::vector<Host> hosts{int_value(r.v), r.name.empty() ? null_value() : text_value(r.name), int_value(r.k)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
        made.push_back(r);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    auto order = [&](auto before) { return values_in_order(made, before); };
    // Nulls sort first: the empty text stands for null and sorts first too.
    const Rows by_name_down = order([](const Row& a, const Row& b) { return a.name > b.name; });
    const Rows by_k_then_name = order([](const Row& a, const Row& b) {
        return a.k != b.k ? a.k < b.k : a.name < b.name;
    });
    const Rows by_name_then_k_down = order([](const Row& a, const Row& b) {
        return a.name != b.name ? a.name < b.name : a.k > b.k;
    });
    auto firsts = [&](const std::string& sql) {
        Rows out;
        for (const std::string& row : query(sql, 3)) out.push_back(row.substr(0, row.find('|')));
        return out;
    };
    for (const char* memory : {"16777216", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        EXPECT_EQ(firsts("SELECT v, name, k FROM w ORDER BY name DESC"), by_name_down);
        EXPECT_EQ(firsts("SELECT v, name, k FROM w ORDER BY k, name"), by_k_then_name);
        EXPECT_EQ(firsts("SELECT v, name, k FROM w ORDER BY name, k DESC"), by_name_then_k_down);
        const Rows groups = query("SELECT name, COUNT(*) FROM w GROUP BY name", 2);
        EXPECT_EQ(groups.size(), 174u);  // 173 names and the null
    }
}

// Texts that share long beginnings (the first 8, 12 and 16 bytes), fill
// their column, hold bytes past 127 or are short, in memory and through
// files, ascending and descending, alone, before a number key and after one
// (an integer, or a double whose values differ only in their last bits): the rows
// come in the order of a stable sort of the values by their bytes (as
// unsigned), nulls first ascending and last descending.
TEST_F(SortMemory, TextKeysSharingLongBeginningsOrderByTheirBytes) {
    ASSERT_EQ(run("CREATE TABLE x (v INT, name CHAR(20), code CHAR(3), k INT, d DOUBLE)"), 0);
    struct Row {
        int v;
        std::optional<std::string> name;
        std::string code;
        int k;
        double d;
    };
    const char* const kBeginnings[] = {"abcdefgh", "abcdefghijkl", "abcdefghijklmnop", "\xc3\xa9t\xc3\xa9", "b", ""};
    std::vector<Row> made;
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO x VALUES (:v, :name, :code, :k, :d)"), 0);
    for (int i = 0; i < 3000; ++i) {
        std::string name = std::string(kBeginnings[i % 6]) + std::to_string((i * 7919) % 97);
        if (i % 11 == 0) name = std::string("abcdefghijklmnopqr") + static_cast<char>('a' + i % 3) + "z";  // fills it
        if (name.size() > 20) name.resize(20);
        Row r{i, i % 17 == 0 ? std::nullopt : std::optional<std::string>(name),
              std::string{static_cast<char>('a' + i % 3), static_cast<char>('a' + i % 2), static_cast<char>('a' + i % 5)},
              (i * 31) % 7, (i % 2 == 0 ? 1 : -1) * (1.0 + (i % 3) * 1e-12)};
        Host d(VDB_TYPE_DOUBLE, 8);
        std::memcpy(d.buffer.data(), &r.d, sizeof r.d);
        std::vector<Host> hosts{int_value(r.v), r.name ? text_value(*r.name) : null_value(), text_value(r.code),
                                int_value(r.k), d};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
        made.push_back(r);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    auto order = [&](auto before) { return values_in_order(made, before); };
    // std::string compares its bytes as unsigned; a null comes first.
    auto name_less = [](const Row& a, const Row& b) { return !a.name ? b.name.has_value() : b.name && *a.name < *b.name; };
    struct Case {
        const char* sql;
        Rows want;
    };
    const Case kCases[] = {
        {"SELECT v, name FROM x ORDER BY name", order(name_less)},
        {"SELECT v, name FROM x ORDER BY name DESC", order([&](const Row& a, const Row& b) { return name_less(b, a); })},
        {"SELECT v, code, name FROM x ORDER BY code DESC, name",
         order([&](const Row& a, const Row& b) { return a.code != b.code ? a.code > b.code : name_less(a, b); })},
        {"SELECT v, name, k FROM x ORDER BY name, k DESC",
         order([&](const Row& a, const Row& b) {
             return name_less(a, b) || (!name_less(b, a) && a.k > b.k);
         })},
        {"SELECT v, k, name FROM x ORDER BY k, name",
         order([&](const Row& a, const Row& b) { return a.k != b.k ? a.k < b.k : name_less(a, b); })},
        {"SELECT v, k, name FROM x ORDER BY k DESC, name DESC",
         order([&](const Row& a, const Row& b) { return a.k != b.k ? a.k > b.k : name_less(b, a); })},
        {"SELECT v, d, name FROM x ORDER BY d, name",
         order([&](const Row& a, const Row& b) { return a.d != b.d ? a.d < b.d : name_less(a, b); })},
    };
    for (const char* memory : {"16777216", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.sql);
            Rows firsts;
            for (const std::string& row : query(c.sql, 2)) firsts.push_back(row.substr(0, row.find('|')));
            EXPECT_EQ(firsts, c.want);
        }
    }
}

// Long texts that share beginnings of every length (none, a few bytes, 12
// and 24 bytes exactly, 91 and 119 bytes), end at those lengths or a byte
// past them, fill their column, repeat, or are empty or null: in memory,
// through files and in runs of a few records, ascending and descending,
// alone and before and after another key, the rows come in the order of a
// stable sort of the values by their bytes (as unsigned), nulls first
// ascending and last descending.
TEST_F(SortMemory, LongTextsSharingLongBeginningsOrderByTheirBytes) {
    ASSERT_EQ(run("CREATE TABLE lx (v INT, t CHAR(120), k INT)"), 0);
    struct Row {
        int v;
        std::optional<std::string> t;
        int k;
    };
    const std::string base = std::string(60, 'm') + std::string(59, '\xc3') + "z";  // 120 bytes
    const size_t kShared[] = {0, 3, 12, 24, 91, 119, 120};
    std::vector<Row> made;
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO lx VALUES (:v, :t, :k)"), 0);
    for (int i = 0; i < 2500; ++i) {
        const size_t shared = kShared[(i * 5) % 7];
        std::string t = base.substr(0, shared);
        // What follows the shared beginning: nothing, one byte, or a few
        // bytes and a number (cut at the column's width).
        switch (i % 4) {
        case 0: break;
        case 1: t += static_cast<char>('a' + i % 3); break;
        default: t += std::string(static_cast<size_t>(i % 9), static_cast<char>('b' + i % 2)) + std::to_string(i % 37);
        }
        if (t.size() > 120) t.resize(120);
        Row r{i, i % 23 == 0 ? std::nullopt : std::optional<std::string>(t), (i * 31) % 5};
        std::vector<Host> hosts{int_value(r.v), r.t ? text_value(*r.t) : null_value(), int_value(r.k)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
        made.push_back(r);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    auto order = [&](auto before) { return values_in_order(made, before); };
    auto less = [](const Row& a, const Row& b) { return !a.t ? b.t.has_value() : b.t && *a.t < *b.t; };
    struct Case {
        const char* sql;
        Rows want;
    };
    const Case kCases[] = {
        {"SELECT v, t FROM lx ORDER BY t", order(less)},
        {"SELECT v, t FROM lx ORDER BY t DESC", order([&](const Row& a, const Row& b) { return less(b, a); })},
        {"SELECT v, t, k FROM lx ORDER BY t, k DESC",
         order([&](const Row& a, const Row& b) { return less(a, b) || (!less(b, a) && a.k > b.k); })},
        {"SELECT v, t, k FROM lx ORDER BY t DESC, k",
         order([&](const Row& a, const Row& b) { return less(b, a) || (!less(a, b) && a.k < b.k); })},
        {"SELECT v, k, t FROM lx ORDER BY k, t DESC",
         order([&](const Row& a, const Row& b) { return a.k != b.k ? a.k < b.k : less(b, a); })},
    };
    for (const char* memory : {"16777216", "65536", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.sql);
            Rows firsts;
            for (const std::string& row : query(c.sql, 2)) firsts.push_back(row.substr(0, row.find('|')));
            EXPECT_EQ(firsts, c.want);
        }
    }
}

// A subquery's texts for IN, NOT IN, = ANY and <> ALL are kept as a set
// that moves to partitions of a file past the sort memory and is then looked
// up there (at 4 KB most partitions are split again first). With the set in memory
// and on file every answer is the one worked out here: repeats, nulls on
// either side (a null among the values makes a missing value unknown), an
// empty subquery (NOT IN it holds even for a null), and a left side of
// another type, which reads the values back one by one.
TEST_F(SortMemory, TextSetsPastTheSortMemoryGiveTheSameAnswers) {
    ASSERT_EQ(run("CREATE TABLE x (id INT, name CHAR(20))"), 0);
    ASSERT_EQ(run("CREATE TABLE y (k INT, name CHAR(20))"), 0);
    const int kRows = 3000;
    std::vector<std::optional<std::string>> left(kRows), right(kRows);
    VdbStatement* into_x = statement();
    ASSERT_EQ(vdb_prepare(into_x, "INSERT INTO x VALUES (:id, :name)"), 0);
    VdbStatement* into_y = statement();
    ASSERT_EQ(vdb_prepare(into_y, "INSERT INTO y VALUES (:k, :name)"), 0);
    for (int i = 0; i < kRows; ++i) {
        if (i % 13 != 5) left[i] = "a longer name " + std::to_string((i * 7919) % 2200);
        if (i % 401 != 7) right[i] = "a longer name " + std::to_string(i % 1800 * 3 % 2500);
        std::vector<Host> xs{int_value(i), left[i] ? text_value(*left[i]) : null_value()};
        Array x_binds(xs);
        ASSERT_EQ(vdb_execute(into_x, &x_binds.array), 0);
        std::vector<Host> ys{int_value(i), right[i] ? text_value(*right[i]) : null_value()};
        Array y_binds(ys);
        ASSERT_EQ(vdb_execute(into_y, &y_binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    // The ids of x whose name is (in) or is not (!in) among y's names of k
    // below below, by the rules of nulls.
    auto ids = [&](int below, bool in) {
        bool has_null = false;
        std::vector<std::string> values;
        for (int k = 0; k < below; ++k) {
            if (right[k]) {
                values.push_back(*right[k]);
            } else {
                has_null = true;
            }
        }
        long count = 0;
        long sum = 0;
        for (int i = 0; i < kRows; ++i) {
            bool keep = false;
            if (below == 0) {
                keep = !in;
            } else if (left[i]) {
                const bool found = std::find(values.begin(), values.end(), *left[i]) != values.end();
                keep = in ? found : !found && !has_null;
            }
            if (keep) {
                ++count;
                sum += i;
            }
        }
        return Rows{std::to_string(count) + "|" + (count > 0 ? std::to_string(sum) : std::string("NULL"))};
    };
    struct Case {
        std::string sql;
        Rows want;
    };
    const std::string sums = "SELECT COUNT(*), SUM(id) FROM x WHERE ";
    const Case kCases[] = {
        {sums + "name IN (SELECT name FROM y)", ids(kRows, true)},
        {sums + "name NOT IN (SELECT name FROM y)", ids(kRows, false)},
        {sums + "name IN (SELECT name FROM y WHERE k < 7)", ids(7, true)},
        {sums + "name NOT IN (SELECT name FROM y WHERE k < 7)", ids(7, false)},
        {sums + "name NOT IN (SELECT name FROM y WHERE k < 2000)", ids(2000, false)},
        {sums + "name = ANY (SELECT name FROM y WHERE k < 2000)", ids(2000, true)},
        {sums + "name <> ALL (SELECT name FROM y WHERE name IS NOT NULL)", {}},
        {sums + "name NOT IN (SELECT name FROM y WHERE k < 0)", ids(0, false)},
        {sums + "name IN (SELECT name FROM y WHERE k < 0)", ids(0, true)},
    };
    // <> ALL without y's nulls: x's names missing from them.
    Rows missing;
    {
        std::vector<std::string> values;
        for (int k = 0; k < kRows; ++k) {
            if (right[k]) values.push_back(*right[k]);
        }
        long count = 0;
        long sum = 0;
        for (int i = 0; i < kRows; ++i) {
            if (left[i] && std::find(values.begin(), values.end(), *left[i]) == values.end()) {
                ++count;
                sum += i;
            }
        }
        missing = Rows{std::to_string(count) + "|" + std::to_string(sum)};
    }
    // A left side of another type: the same count in memory and on file.
    const std::string other_type =
        "SELECT COUNT(*) FROM x WHERE id < 20 AND id IN (SELECT name FROM y WHERE k < 1500)";
    std::optional<Rows> other_in_memory;
    for (const char* memory : {"16777216", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.sql);
            EXPECT_EQ(query(c.sql, 2), c.want.empty() ? missing : c.want);
        }
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, other_type.c_str()), 0);
        Rows other;
        int rc = vdb_execute(st, nullptr);
        std::vector<Host> hosts{Host(VDB_TYPE_CHAR, 40)};
        Array a(hosts);
        while (rc == 0 && (rc = vdb_fetch(st, &a.array)) == 0) other.push_back(hosts[0].buffer.data());
        other.push_back("code " + std::to_string(rc));
        if (!other_in_memory) other_in_memory = other;
        EXPECT_EQ(other, *other_in_memory);
    }
}

// A number asked for among a subquery's texts reads each text as a number
// once; the numbers are kept as a set that moves to file past the sort
// memory as the texts do. In memory and on file every answer is the one
// worked out here: texts of numbers, with exponents, texts that read as no
// number (0), nulls among them, and an empty subquery.
TEST_F(SortMemory, NumbersAmongTextsPastTheSortMemoryGiveTheSameAnswers) {
    ASSERT_EQ(run("CREATE TABLE x (id INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE y (k INT, name CHAR(20))"), 0);
    const int kRows = 3000;
    // The number each row of y's name reads as; none for a null.
    std::vector<std::optional<double>> right(kRows);
    VdbStatement* into_x = statement();
    ASSERT_EQ(vdb_prepare(into_x, "INSERT INTO x VALUES (:id)"), 0);
    VdbStatement* into_y = statement();
    ASSERT_EQ(vdb_prepare(into_y, "INSERT INTO y VALUES (:k, :name)"), 0);
    for (int i = 0; i < kRows; ++i) {
        std::vector<Host> xs{int_value(i)};
        Array x_binds(xs);
        ASSERT_EQ(vdb_execute(into_x, &x_binds.array), 0);
        std::optional<std::string> name;
        if (i % 401 == 7) {
        } else if (i % 7 == 3) {
            name = "no number " + std::to_string(i);
            right[i] = 0;
        } else if (i % 5 == 0) {
            name = std::to_string(i * 3) + "e-1";
            right[i] = std::strtod(name->c_str(), nullptr);
        } else {
            name = std::to_string(i * 3) + (i % 2 == 0 ? ".0" : "");
            right[i] = i * 3;
        }
        std::vector<Host> ys{int_value(i), name ? text_value(*name) : null_value()};
        Array y_binds(ys);
        ASSERT_EQ(vdb_execute(into_y, &y_binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    // COUNT and SUM of x's ids whose number (id or half of it) is (in) or is not (!in)
    // among the numbers of y's names of k below below, by the rules of nulls.
    auto ids = [&](bool halves, int below, bool in) {
        bool has_null = false;
        std::vector<double> values;
        for (int k = 0; k < below; ++k) {
            if (right[k]) {
                values.push_back(*right[k]);
            } else {
                has_null = true;
            }
        }
        long count = 0;
        long sum = 0;
        for (int i = 0; i < kRows; ++i) {
            const double number = halves ? i * 0.5 : i;
            const bool found = std::find(values.begin(), values.end(), number) != values.end();
            if (below == 0 ? !in : (in ? found : !found && !has_null)) {
                ++count;
                sum += i;
            }
        }
        return Rows{std::to_string(count) + "|" + (count > 0 ? std::to_string(sum) : std::string("NULL"))};
    };
    struct Case {
        std::string sql;
        Rows want;
    };
    const std::string sums = "SELECT COUNT(*), SUM(id) FROM x WHERE ";
    const Case kCases[] = {
        {sums + "id IN (SELECT name FROM y)", ids(false, kRows, true)},
        {sums + "id * 0.5 IN (SELECT name FROM y)", ids(true, kRows, true)},
        {sums + "id NOT IN (SELECT name FROM y WHERE k < 7)", ids(false, 7, false)},
        {sums + "id * 0.5 NOT IN (SELECT name FROM y WHERE k < 400)", ids(true, 400, false)},
        {sums + "id = ANY (SELECT name FROM y WHERE k < 2000)", ids(false, 2000, true)},
        {sums + "id <> ALL (SELECT name FROM y WHERE k < 2000)", ids(false, 2000, false)},
        {sums + "id NOT IN (SELECT name FROM y WHERE k < 0)", ids(false, 0, false)},
        {sums + "id * 0.5 IN (SELECT name FROM y WHERE k < 0)", ids(true, 0, true)},
    };
    for (const char* memory : {"16777216", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.sql);
            EXPECT_EQ(query(c.sql, 2), c.want);
        }
    }
}

// A number asked for among many texts on file: the texts are read back
// from the set's file front to back in stretches, records lying across the
// stretches' ends. Every text of y reads as a number, with zeros and blanks
// in front of some so that texts differ where their numbers agree.
TEST_F(SortMemory, NumbersAmongManyTextsOnFileAreEachReadBack) {
    ASSERT_EQ(run("CREATE TABLE x (id INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE y (name CHAR(24))"), 0);
    VdbStatement* into_x = statement();
    ASSERT_EQ(vdb_prepare(into_x, "INSERT INTO x VALUES (:id)"), 0);
    for (int i = 0; i < 30000; ++i) {
        std::vector<Host> hosts{int_value(i)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(into_x, &binds.array), 0);
    }
    VdbStatement* into_y = statement();
    ASSERT_EQ(vdb_prepare(into_y, "INSERT INTO y VALUES (:name)"), 0);
    std::vector<char> held(30000, 0);
    for (int j = 0; j < 12000; ++j) {
        const int n = (j * 7919) % 29000;
        const std::string text = std::string(static_cast<size_t>(j % 4), '0') + std::to_string(n) + (j % 3 == 0 ? ".0" : "");
        held[static_cast<size_t>(n)] = 1;
        std::vector<Host> hosts{text_value(text)};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(into_y, &binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    long count = 0;
    long sum = 0;
    for (int i = 0; i < 30000; ++i) {
        if (held[static_cast<size_t>(i)] != 0) ++count, sum += i;
    }
    const Rows want{std::to_string(count) + "|" + std::to_string(sum)};
    for (const char* memory : {"16777216", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        EXPECT_EQ(query("SELECT COUNT(*), SUM(id) FROM x WHERE id IN (SELECT name FROM y)", 2), want);
    }
}

// The rows of a query read the values of their IN's left column ahead and
// look them up in the set's file together, in batches (at 4 KB, a few
// dozen values each). Every row comes in the scan's order with the answer
// worked out here: members of the set, values missing from it, nulls on
// either side, repeats, an empty set, a condition that asks for the set
// for few rows (the batches then made only now and then), a text column
// tested inside NOT and OR, an aggregate over the same rows, and a DELETE.
TEST_F(SortMemory, RowsLookedUpAheadInATextSetOnFileKeepTheirOrderAndAnswers) {
    ASSERT_EQ(run("CREATE TABLE x (id INT, k INT, name CHAR(20))"), 0);
    // y holds "v<3j>" and dots, each of j below 2,000, some twice; yn the
    // same and a null. x's names: every number below 9,000 in a scattered
    // order, a third of them in the set, every eleventh row null.
    auto text_of = [](int n) { return "v" + std::to_string(n) + std::string(static_cast<size_t>(n / 3 % 9), '.'); };
    ASSERT_NO_FATAL_FAILURE(make_text_sets(text_of, 2000, 10, 1000));
    const int kRows = 3000;
    std::vector<std::optional<int>> numbers(kRows);
    VdbStatement* into_x = statement();
    ASSERT_EQ(vdb_prepare(into_x, "INSERT INTO x VALUES (:id, :k, :name)"), 0);
    for (int i = 0; i < kRows; ++i) {
        if (i % 11 != 4) numbers[i] = (i * 7919) % 9000;
        std::vector<Host> hosts{int_value(i), int_value(i % 50), numbers[i] ? text_value(text_of(*numbers[i])) : null_value()};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(into_x, &binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    auto member = [&](int i) { return numbers[i] && *numbers[i] % 3 == 0 && *numbers[i] / 3 < 2000; };
    // The ids of x's rows a test of row i takes, in order.
    auto ids = [&](auto takes) {
        Rows out;
        for (int i = 0; i < kRows; ++i) {
            if (takes(i)) out.push_back(std::to_string(i));
        }
        return out;
    };
    struct Case {
        std::string sql;
        Rows want;
    };
    const Case kCases[] = {
        {"SELECT id FROM x WHERE name IN (SELECT name FROM y)", ids(member)},
        {"SELECT id FROM x WHERE name NOT IN (SELECT name FROM y)",
         ids([&](int i) { return numbers[i] && !member(i); })},
        {"SELECT id FROM x WHERE name IN (SELECT name FROM yn)", ids(member)},
        // A null among the values: a value missing is unknown.
        {"SELECT id FROM x WHERE name NOT IN (SELECT name FROM yn)", {}},
        {"SELECT id FROM x WHERE k < 5 AND name IN (SELECT name FROM y)",
         ids([&](int i) { return i % 50 < 5 && member(i); })},
        {"SELECT id FROM x WHERE k < 5 OR name = ANY (SELECT name FROM y)",
         ids([&](int i) { return i % 50 < 5 || member(i); })},
        {"SELECT id FROM x WHERE NOT (name <> ALL (SELECT name FROM y))", ids(member)},
        {"SELECT id FROM x WHERE name IN (SELECT name FROM y WHERE name = 'none')", {}},
        {"SELECT id FROM x WHERE name NOT IN (SELECT name FROM y WHERE name = 'none')",
         ids([](int) { return true; })},
        {"SELECT COUNT(*), SUM(id) FROM x WHERE name IN (SELECT name FROM y)", [&] {
             long count = 0, sum = 0;
             for (int i = 0; i < kRows; ++i) {
                 if (member(i)) ++count, sum += i;
             }
             return Rows{std::to_string(count) + "|" + std::to_string(sum)};
         }()},
    };
    for (const char* memory : {"16777216", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.sql);
            const int ncols = c.sql.compare(0, 12, "SELECT COUNT") == 0 ? 2 : 1;
            EXPECT_EQ(query(c.sql, ncols), c.want);
        }
    }
    // A DELETE reads its rows ahead the same way: the rows left are those
    // whose name is null or missing from the set.
    ASSERT_EQ(run("DELETE FROM x WHERE name IN (SELECT name FROM y)"), 0);
    EXPECT_EQ(query("SELECT id FROM x", 1), ids([&](int i) { return !member(i); }));
}

// Past a few thousand rows (at 4 KB), the rows to come are looked up
// together window after window, each window's values matched against the
// set's file partition by partition. Every row keeps its place and the
// answer worked out here, at 4 KB (several windows, the set's partitions
// split again) and at 16 KB (one window): members, values missing from the
// set, repeats on either side, nulls on either side, a condition that asks
// for the set for few rows, a set made from the table the rows come from,
// and an UPDATE whose rows are chosen by the set.
TEST_F(SortMemory, RowsLookedUpWindowByWindowKeepTheirPlacesAndAnswers) {
    ASSERT_EQ(run("CREATE TABLE x (id INT, k INT, name CHAR(20))"), 0);
    auto text_of = [](int n) { return "w" + std::to_string(n) + std::string(static_cast<size_t>(n % 7), '-'); };
    // y: the texts of 3j for j below 4,000, every ninth twice; yn the same
    // and a null.
    ASSERT_NO_FATAL_FAILURE(make_text_sets(text_of, 4000, 9, 2500));
    // x: 20,000 rows over 13,000 numbers in a scattered order (repeats),
    // every thirteenth name null.
    const int kRows = 20000;
    std::vector<std::optional<int>> numbers(kRows);
    VdbStatement* into_x = statement();
    ASSERT_EQ(vdb_prepare(into_x, "INSERT INTO x VALUES (:id, :k, :name)"), 0);
    for (int i = 0; i < kRows; ++i) {
        if (i % 13 != 6) numbers[i] = (i * 7919) % 13000;
        std::vector<Host> hosts{int_value(i), int_value(i % 50),
                                numbers[i] ? text_value(text_of(*numbers[i])) : null_value()};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(into_x, &binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    auto member = [&](int i) { return numbers[i] && *numbers[i] % 3 == 0 && *numbers[i] / 3 < 4000; };
    // The numbers of the rows of x whose k is below 25, for a set of x's own names.
    std::vector<char> low_k(13000, 0);
    for (int i = 0; i < kRows; ++i) {
        if (i % 50 < 25 && numbers[i]) low_k[static_cast<size_t>(*numbers[i])] = 1;
    }
    auto ids = [&](auto takes) {
        Rows out;
        for (int i = 0; i < kRows; ++i) {
            if (takes(i)) out.push_back(std::to_string(i));
        }
        return out;
    };
    struct Case {
        std::string sql;
        Rows want;
    };
    const Case kCases[] = {
        {"SELECT id FROM x WHERE name IN (SELECT name FROM y)", ids(member)},
        {"SELECT id FROM x WHERE name NOT IN (SELECT name FROM y)",
         ids([&](int i) { return numbers[i] && !member(i); })},
        {"SELECT id FROM x WHERE name IN (SELECT name FROM yn)", ids(member)},
        {"SELECT id FROM x WHERE name NOT IN (SELECT name FROM yn)", {}},
        {"SELECT id FROM x WHERE k < 2 AND name IN (SELECT name FROM y)",
         ids([&](int i) { return i % 50 < 2 && member(i); })},
        {"SELECT id FROM x WHERE k = 7 OR name IN (SELECT name FROM y)",
         ids([&](int i) { return i % 50 == 7 || member(i); })},
        {"SELECT id FROM x WHERE name IN (SELECT name FROM x WHERE k < 25)",
         ids([&](int i) { return numbers[i] && low_k[static_cast<size_t>(*numbers[i])] != 0; })},
    };
    for (const char* memory : {"16384", "4096"}) {
        SCOPED_TRACE(memory);
        setenv("VDB_SORT_MEMORY", memory, 1);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.sql);
            EXPECT_EQ(query(c.sql, 1), c.want);
        }
    }
    ASSERT_EQ(run("UPDATE x SET k = 99 WHERE name IN (SELECT name FROM y)"), 0);
    EXPECT_EQ(query("SELECT id FROM x WHERE k = 99", 1), ids(member));
}

// The files of a text set on file damaged while the rows are fetched (its
// probe file, and the file of the rows looked up together): the rows after
// that read the damaged records, and the fetch fails with code 18 instead
// of giving a wrong answer. At 4 KB the rows are looked up together a few
// thousand at a time, so later rows read both files again.
TEST_F(SortMemory, ADamagedTextSetFileFailsTheFetch) {
    ASSERT_EQ(run("CREATE TABLE y (k INT, name CHAR(20))"), 0);
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO y VALUES (:k, :name)"), 0);
    const int kRows = 20000;
    for (int i = 0; i < kRows; ++i) {
        std::vector<Host> hosts{int_value(i), text_value("name" + std::to_string(i))};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    setenv("VDB_SORT_MEMORY", "4096", 1);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT k FROM y WHERE name IN (SELECT name FROM y WHERE k >= 10)"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    std::vector<Host> hosts{Host(VDB_TYPE_CHAR, 40)};
    Array a(hosts);
    ASSERT_EQ(vdb_fetch(st, &a.array), 0);
    // Every byte of the set's two temporary files in the folder becomes
    // 0xFF: no count ends.
    int damaged = 0;
    const std::vector<char> garbage(64 * 1024, static_cast<char>(0xFF));
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        if (entry.path().filename().string().compare(0, 3, "Osr") != 0) continue;
        std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.write(garbage.data(), static_cast<std::streamsize>(garbage.size())).flush());
        ++damaged;
    }
    EXPECT_EQ(damaged, 2);
    int rc = 0;
    long fetched = 1;
    while ((rc = vdb_fetch(st, &a.array)) == 0) ++fetched;
    EXPECT_EQ(rc, VDB_E_DAMAGED);
    EXPECT_LT(fetched, kRows - 10);
}

// Fails every write to a file that is neither the database, its journal nor
// the temporary database: the sort's files.
int sort_file_full(OsIoOperation op, FILE* stream, size_t) {
    if (op != OsIoOperation::write) return 0;
    for (VdbDatabase* db = vdb_engine.databases; db != nullptr; db = db->next) {
        if (stream == db->stream || stream == db->journal) return 0;
    }
    if (vdb_engine.temp_db != nullptr && stream == vdb_engine.temp_db->stream) return 0;
    return ENOSPC;
}

TEST_F(SortMemory, AFailedSortFileWriteIsAFullDisk) {
    setenv("VDB_SORT_MEMORY", "4096", 1);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, kOrdered), 0);
    os_io_fault_hook = sort_file_full;
    EXPECT_EQ(vdb_execute(st, nullptr), VDB_E_DISK_FULL);
    os_io_fault_hook = nullptr;
    // Space again: the statement runs.
    EXPECT_EQ(vdb_execute(st, nullptr), 0);
    EXPECT_EQ(rows(st, 2).size(), 3000u);
}

// The texts of an IN that move to file meet a full disk: the statement
// fails with that code, and runs once there is space again.
TEST_F(SortMemory, AFailedWriteOfATextSetIsAFullDisk) {
    ASSERT_EQ(run("CREATE TABLE y (k INT, name CHAR(20))"), 0);
    VdbStatement* insert = statement();
    ASSERT_EQ(vdb_prepare(insert, "INSERT INTO y VALUES (:k, :name)"), 0);
    for (int i = 0; i < 2000; ++i) {
        std::vector<Host> hosts{int_value(i), text_value("name" + std::to_string(i))};
        Array binds(hosts);
        ASSERT_EQ(vdb_execute(insert, &binds.array), 0);
    }
    ASSERT_EQ(vdb_commit(db_), 0);
    setenv("VDB_SORT_MEMORY", "4096", 1);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT COUNT(*) FROM y WHERE name IN (SELECT name FROM y WHERE k >= 10)"), 0);
    os_io_fault_hook = sort_file_full;
    int rc = vdb_execute(st, nullptr);
    std::vector<Host> hosts{Host(VDB_TYPE_CHAR, 40)};
    Array a(hosts);
    while (rc == 0) rc = vdb_fetch(st, &a.array);
    EXPECT_EQ(rc, VDB_E_DISK_FULL);
    os_io_fault_hook = nullptr;
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    EXPECT_EQ(rows(st, 1), Rows{"1990"});
}

}  // namespace
