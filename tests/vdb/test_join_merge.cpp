// Equality joins on integer keys whose inner table holds its rows in key
// order are read as a merge of the two tables while the outer keys do not go
// down either, and by the hash index from the first outer key that does.
// Either way the rows are those of the nested loop, in its order: for each
// outer row in scan order, its inner rows in scan order. The tables here
// have runs of one key longer than a page, duplicates on both sides, null
// keys on both sides (never equal), keys on one side only, and outer keys
// before the inner table's first and past its last; each case's rows are
// checked one by one against a brute-force loop over the inserted values.
// Outer keys that go down within the rows the merge looks ahead at are read
// through the index from the first row on.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "test_api_support.h"

namespace {

using namespace vdbapitest;

struct KeyRow {
    std::optional<int> k;
    int v;
};

class JoinMerge : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // The inner table: ascending keys with runs of equal keys (one of 60
        // rows, past a page), every ninth key null.
        int key = 0;
        for (int j = 0; j < 700; ++j) {
            if (j % 9 == 4) {
                inner_.push_back({std::nullopt, j});
                continue;
            }
            inner_.push_back({key, j});
            if (j % 5 != 0 && (j < 300 || j >= 360)) key += 1 + (j % 3 == 0 ? 1 : 0);
        }
        // The outer table: ascending keys from below the inner's first to
        // past its last, with duplicates and nulls.
        key = -3;
        for (int j = 0; j < 450; ++j) {
            if (j % 11 == 3) {
                outer_.push_back({std::nullopt, 10000 + j});
                continue;
            }
            outer_.push_back({key, 10000 + j});
            if (j % 4 != 1) key += 1 + j % 3;
        }
        // The same rows with a stretch of lower keys in the middle.
        falling_ = outer_;
        for (size_t j = 200; j < 230; ++j) {
            if (falling_[j].k) falling_[j].k = *falling_[j].k - 150;
        }
        // Outer keys that go down only after more rows than the merge looks
        // ahead at (4,096), and keys scattered from the first row on (whose
        // key meets inner rows).
        for (int j = 0; j < 4500; ++j) {
            const int k = j / 6 - 3;
            late_.push_back({j % 13 == 5 ? std::nullopt : std::optional<int>(j < 4300 ? k : k - 400), 20000 + j});
        }
        for (int j = 0; j < 300; ++j) {
            scattered_.push_back({j % 17 == 5 ? std::nullopt : std::optional<int>((j * 37 + 40) % 800 - 3), 30000 + j});
        }
        // p's keys: values of i.v among the joined rows (one twice), in
        // order, and one past them.
        std::vector<int> joined;
        for (const std::string& row : reference(outer_, inner_)) joined.push_back(std::stoi(row.substr(row.find('|') + 1)));
        std::sort(joined.begin(), joined.end());
        joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
        ASSERT_GT(joined.size(), 100u);
        for (size_t at : {size_t{3}, size_t{40}, size_t{40}, size_t{90}}) p_.push_back({joined[at], static_cast<int>(p_.size())});
        p_.push_back({joined.back() + 1000, static_cast<int>(p_.size())});
        ASSERT_EQ(run("CREATE TABLE i (k INT, v INT)"), 0);
        ASSERT_EQ(run("CREATE TABLE o (k INT, v INT)"), 0);
        ASSERT_EQ(run("CREATE TABLE f (k INT, v INT)"), 0);
        ASSERT_EQ(run("CREATE TABLE e (k INT, v INT)"), 0);
        ASSERT_EQ(run("CREATE TABLE n (k INT, v INT)"), 0);
        ASSERT_EQ(run("CREATE TABLE p (x INT, w INT)"), 0);
        ASSERT_EQ(run("CREATE TABLE l (k INT, v INT)"), 0);
        ASSERT_EQ(run("CREATE TABLE sc (k INT, v INT)"), 0);
        fill("i", inner_);
        fill("o", outer_);
        fill("f", falling_);
        fill("n", {{std::nullopt, 1}, {std::nullopt, 2}});
        fill("p", p_);
        fill("l", late_);
        fill("sc", scattered_);
        ASSERT_EQ(vdb_commit(db_), 0);
    }

    void fill(const char* table, const std::vector<KeyRow>& rows) {
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, (std::string("INSERT INTO ") + table + " VALUES (:k, :v)").c_str()), 0);
        for (const KeyRow& r : rows) {
            std::vector<Host> hosts{r.k ? int_value(*r.k) : null_value(), int_value(r.v)};
            Array binds(hosts);
            ASSERT_EQ(vdb_execute(st, &binds.array), 0);
        }
        free_statement(st);
    }

    // The nested loop's rows "outer v|inner v" over the inserted values.
    static Rows reference(const std::vector<KeyRow>& outer, const std::vector<KeyRow>& inner, int min_inner_v = -1) {
        Rows out;
        for (const KeyRow& a : outer) {
            for (const KeyRow& b : inner) {
                if (a.k && b.k && *a.k == *b.k && b.v > min_inner_v) {
                    out.push_back(std::to_string(a.v) + "|" + std::to_string(b.v));
                }
            }
        }
        return out;
    }

    std::vector<KeyRow> inner_, outer_, falling_, late_, scattered_;
    std::vector<KeyRow> p_;
};

TEST_F(JoinMerge, RowsAreTheNestedLoopsInItsOrder) {
    const Rows both = reference(outer_, inner_);
    const Rows falling = reference(falling_, inner_);
    const Rows filtered = reference(outer_, inner_, 320);
    // The test data has what it is meant to have.
    ASSERT_GT(both.size(), 300u);
    ASSERT_NE(falling, both);

    Rows three;
    for (const std::string& row : both) {
        const int inner_v = std::stoi(row.substr(row.find('|') + 1));
        for (const KeyRow& r : p_) {
            if (*r.k == inner_v) three.push_back(row + "|" + std::to_string(r.v));
        }
    }
    ASSERT_FALSE(three.empty());
    const Rows scattered = reference(scattered_, inner_);
    ASSERT_FALSE(scattered.empty());
    ASSERT_EQ(scattered.front().substr(0, 5), "30000");

    struct Case {
        const char* what;
        const char* sql;
        int ncols;
        Rows want;
    };
    const Case kCases[] = {
        {"both tables in key order", "SELECT o.v, i.v FROM o, i WHERE o.k = i.k", 2, both},
        {"the equality written inner first", "SELECT o.v, i.v FROM o, i WHERE i.k = o.k", 2, both},
        {"the outer keys go down in the middle", "SELECT f.v, i.v FROM f, i WHERE f.k = i.k", 2, falling},
        {"the outer keys go down past the rows looked at ahead", "SELECT l.v, i.v FROM l, i WHERE l.k = i.k", 2,
         reference(late_, inner_)},
        {"the outer keys scattered", "SELECT sc.v, i.v FROM sc, i WHERE sc.k = i.k", 2, reference(scattered_, inner_)},
        {"a further condition on the inner rows", "SELECT o.v, i.v FROM o, i WHERE o.k = i.k AND i.v > 320", 2,
         filtered},
        {"three tables, each inner one in key order",
         "SELECT o.v, i.v, p.w FROM o, i, p WHERE o.k = i.k AND p.x = i.v", 3, three},
        {"an empty inner table", "SELECT o.v, e.v FROM o, e WHERE o.k = e.k", 2, {}},
        {"an empty outer table", "SELECT e.v, i.v FROM e, i WHERE e.k = i.k", 2, {}},
        {"an inner table of null keys", "SELECT o.v, n.v FROM o, n WHERE o.k = n.k", 2, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(query(c.sql, c.ncols), c.want);
    }

    // Read from the tables themselves (an aggregate, an order), the inner
    // rows a condition refuses as they are read are passed over once: the
    // merge starts from the first row with a key the check of the keys' order
    // met, or from none.
    auto totals = [](const Rows& joined) {
        long sum = 0;
        for (const std::string& row : joined) sum += std::stol(row.substr(row.find('|') + 1));
        return Rows{std::to_string(joined.size()) + "|" + (joined.empty() ? std::string("NULL") : std::to_string(sum))};
    };
    Rows outer_cut;
    for (const std::string& row : both) {
        if (std::stoi(row.substr(0, row.find('|'))) > 10200) outer_cut.push_back(row);
    }
    std::sort(outer_cut.begin(), outer_cut.end(), [](const std::string& a, const std::string& b) {
        const int ib = std::stoi(b.substr(b.find('|') + 1)), ia = std::stoi(a.substr(a.find('|') + 1));
        return ia != ib ? ia < ib : a < b;
    });
    ASSERT_FALSE(outer_cut.empty());
    const Case kRead[] = {
        {"the inner rows' first part refused", "SELECT COUNT(*), SUM(i.v) FROM o, i WHERE o.k = i.k AND i.v > 320", 2,
         totals(filtered)},
        {"every inner row refused", "SELECT COUNT(*), SUM(i.v) FROM o, i WHERE o.k = i.k AND i.v < 0", 2, totals({})},
        {"the rows of the smaller side, inner after the two change places, cut by a condition",
         "SELECT o.v, i.v FROM o, i WHERE o.k = i.k AND o.v > 10200 ORDER BY 2, 1", 2, outer_cut},
    };
    for (const Case& c : kRead) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(query(c.sql, c.ncols), c.want);
    }

    // The aggregates over the join add in its order, and a statement
    // executed again reads the tables again.
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT COUNT(*), SUM(i.v), MIN(o.v) FROM o, i WHERE o.k = i.k"), 0);
    long sum = 0;
    for (const std::string& row : both) sum += std::stol(row.substr(row.find('|') + 1));
    const Rows want{std::to_string(both.size()) + "|" + std::to_string(sum) + "|" + both.front().substr(0, 5)};
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        EXPECT_EQ(rows(st, 3), want);
    }
    free_statement(st);
}

// A join inside a correlated subquery runs again for each outer row, its
// outer keys starting again from the lowest: every run gives the rows of the
// join with the same equality hidden from the planner.
TEST_F(JoinMerge, AJoinInACorrelatedSubqueryGivesTheNestedLoopsRows) {
    const char* kSql[] = {
        "SELECT p.w FROM p WHERE 100 < (SELECT COUNT(*) FROM o, i WHERE {J} AND i.v <= p.x)",
        "SELECT p.w FROM p WHERE EXISTS (SELECT o.v FROM o, i WHERE {J} AND i.v = p.x)",
    };
    for (const char* sql : kSql) {
        SCOPED_TRACE(sql);
        std::string merged = sql, looped = sql;
        merged.replace(merged.find("{J}"), 3, "o.k = i.k");
        looped.replace(looped.find("{J}"), 3, "(o.k = i.k OR 1 = 0)");
        const Rows want = query(looped, 1);
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(query(merged, 1), want);
    }
}

}  // namespace
