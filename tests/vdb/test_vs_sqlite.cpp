// The built-in engine side by side with SQLite: a seeded generator makes
// sessions of small random tables (nulls, duplicates, empty tables) and
// statements that both engines read the same way, runs each statement on
// both, and compares the results as multisets of rows (and, after UPDATE,
// DELETE and INSERT, the rows changed and the table's whole contents).
//
// The generator keeps to: joins of one to four tables (a table may appear
// twice under two names), WHERE with comparisons, AND, OR, NOT, LIKE,
// IN lists, IS NULL and BETWEEN with constant bounds; GROUP BY with HAVING;
// COUNT(*), COUNT, SUM, AVG, MIN and MAX with and without DISTINCT; SELECT
// DISTINCT; ORDER BY; UPDATE, DELETE and INSERT; INSERT ... SELECT into
// another table or the same one; transactions that commit or roll back.
//
// Differences the engine's dialect intends, kept out of the generator:
// - Integer division gives a real (7 / 2 is 3.5; SQLite gives 3): / only
//   appears with a real operand.
// - AVG of integers is an integer, the sum divided by the count with the
//   fraction cut off (SQLite gives a real): AVG only takes real arguments.
// - LIKE compares case-sensitively (SQLite folds ASCII case by default): the
//   texts and patterns are lower case only.
// - CHAR(n) cuts a longer text to n characters (SQLite keeps any length): the
//   texts are shorter than their columns.
// - Integers are 32 bits and their arithmetic wraps (SQLite has 64 bits): the
//   values are small enough that no sum or product leaves 32 bits.
// - FLOAT is single precision (SQLite has only doubles): the tables use INT,
//   DOUBLE and CHAR columns only.
// - BETWEEN with a null operand is unknown, where SQLite decides it by the
//   other bound (5 BETWEEN NULL AND 1 is false there): bounds are constants,
//   never null.
// - ANY and ALL: SQLite has neither. Subqueries (IN, NOT IN, EXISTS and NOT
//   EXISTS on the target) appear only in INSERT ... SELECT; more IN and
//   NOT IN with a subquery are among the chosen statements below.
// - One DISTINCT per query (SELECT DISTINCT or one DISTINCT aggregate), and a
//   DISTINCT aggregate of a column only; more is refused with code 10.
// - LIKE takes a column on its left and IN lists hold literals only (no NULL);
//   anything else is refused with code 10.
// - ORDER BY names only plain result columns; everything else is ordered by
//   position: the generator orders by position.
// - A column stores a value of its own type: a DOUBLE into an INT column
//   loses its fraction, a text into a number column is 0 with warning 16,
//   and a DOUBLE into a CHAR column is written with four decimals (SQLite
//   stores each as it came). INSERT ... SELECT converts only integers into
//   DOUBLE and CHAR columns, which both engines store alike.
// - NULL is not a result column (code 10): INSERT ... SELECT leaves columns
//   null through a column list instead.
//
// CI runs a fixed seed for a bounded number of sessions. A longer run, with a
// seed of one's own:
//   OST_VDB_DIFF_SEED=42 OST_VDB_DIFF_SESSIONS=5000 tests/test_vdb --gtest_filter='VdbVsSqlite.*'
// A mismatch prints the seed, the session and its statements, ready to be
// replayed with vdbsql and sqlite3 (a BEGIN line is SQLite's: the engine's
// transaction is the one the last COMMIT or ROLLBACK began).
#include <gtest/gtest.h>

#if OST_HAVE_SQLITE

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb_api.h"

namespace {

constexpr uint64_t kDefaultSeed = 20261212;
constexpr int kDefaultSessions = 40;
constexpr int kStatementsPerSession = 14;
// At most this many rows in a table after an INSERT ... SELECT.
constexpr long kMostCopiedRows = 20;

// ---- Random choices ----------------------------------------------------------

// splitmix64: the same numbers from a seed on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int p) { return below(100) < p; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(below(static_cast<int>(items.size())))];
    }

private:
    uint64_t state_;
};

// ---- The schema of a session -----------------------------------------------------

enum class Kind { integer, real, text };

struct Column {
    std::string name;
    Kind kind;
};

struct VsTable {
    std::string name;
    std::vector<Column> columns;
};

// A column as a query sees it: qualified by its FROM entry's name.
struct Ref {
    std::string text;
    Kind kind;
};

// Lower-case texts, all shorter than the CHAR(6) columns, with shared
// prefixes for LIKE and the empty text.
const std::vector<std::string> kWords = {"", "a", "ab", "abc", "b", "ba", "bab", "c", "ca", "cab"};
const std::vector<std::string> kPatterns = {"a%", "%b", "_a%", "ab", "%", "%a%", "b_", "", "c%b"};

std::string int_literal(Rng& r) { return std::to_string(r.between(-4, 12)); }

std::string real_literal(Rng& r) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", r.between(-6, 16) * 0.5);
    return text;
}

std::string text_literal(Rng& r) { return "'" + r.pick(kWords) + "'"; }

std::string literal(Rng& r, Kind kind) {
    switch (kind) {
    case Kind::integer: return int_literal(r);
    case Kind::real: return real_literal(r);
    default: return text_literal(r);
    }
}

// A stored value of a column: null one time in five, else from a small range
// so values repeat.
std::string stored_value(Rng& r, Kind kind) { return r.percent(20) ? "NULL" : literal(r, kind); }

// ---- Expressions and conditions ------------------------------------------------

class Generator {
public:
    Generator(Rng& r, const std::vector<Ref>& refs) : r_(r), refs_(refs) {}

    bool has(Kind kind) const {
        return std::any_of(refs_.begin(), refs_.end(), [&](const Ref& f) { return f.kind == kind; });
    }

    Ref column(Kind kind) {
        std::vector<Ref> fit;
        for (const Ref& f : refs_) {
            if (f.kind == kind) fit.push_back(f);
        }
        return fit[static_cast<size_t>(r_.below(static_cast<int>(fit.size())))];
    }

    const Ref& any_column() { return r_.pick(refs_); }

    // A numeric expression; *kind says whether it is an integer or a real.
    // Division appears only with a real divisor, so it never divides integers.
    std::string number(int depth, Kind* kind, bool allow_division = true) {
        int choice = r_.below(depth > 0 ? 6 : 3);
        if (choice == 0 || (choice == 1 && !has(Kind::integer) && !has(Kind::real))) {
            *kind = r_.percent(60) ? Kind::integer : Kind::real;
            return literal(r_, *kind);
        }
        if (choice <= 2) {
            Kind want = r_.percent(55) ? Kind::integer : Kind::real;
            if (!has(want)) want = want == Kind::integer ? Kind::real : Kind::integer;
            if (!has(want)) {
                *kind = Kind::integer;
                return int_literal(r_);
            }
            *kind = want;
            return column(want).text;
        }
        if (choice == 3) {
            std::string inner = number(depth - 1, kind, allow_division);
            return "-(" + inner + ")";
        }
        Kind left_kind, right_kind;
        std::string left = number(depth - 1, &left_kind, allow_division);
        std::string right = number(depth - 1, &right_kind, allow_division);
        static const char* const kOps[] = {" + ", " - ", " * ", " / "};
        int op = r_.below(allow_division ? 4 : 3);
        if (op == 3 && right_kind != Kind::real) op = 2;
        *kind = left_kind == Kind::real || right_kind == Kind::real ? Kind::real : Kind::integer;
        return "(" + left + kOps[op] + right + ")";
    }

    std::string text() { return has(Kind::text) && r_.percent(80) ? column(Kind::text).text : text_literal(r_); }

    std::string condition(int depth) {
        int choice = r_.below(depth > 0 ? 10 : 7);
        switch (choice) {
        case 0:
        case 1: {
            static const char* const kCompare[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
            const char* op = kCompare[r_.below(6)];
            if (has(Kind::text) && r_.percent(30)) return text() + op + text();
            Kind k;
            std::string left = number(1, &k);
            return left + op + number(1, &k);
        }
        case 2: {
            if (!has(Kind::text)) return condition(0);
            std::string pattern = "'" + r_.pick(kPatterns) + "'";
            return column(Kind::text).text + (r_.percent(25) ? " NOT LIKE " : " LIKE ") + pattern;
        }
        case 3: {
            const Ref& c = any_column();
            std::string list;
            int n = r_.between(1, 4);
            for (int i = 0; i < n; ++i) {
                if (i > 0) list += ", ";
                list += literal(r_, c.kind);  // the engine's lists hold literals only
            }
            return c.text + (r_.percent(25) ? " NOT IN (" : " IN (") + list + ")";
        }
        case 4: return any_column().text + (r_.percent(50) ? " IS NULL" : " IS NOT NULL");
        case 5: {
            Kind k;
            std::string value = number(1, &k);
            std::string low = real_literal(r_), high = real_literal(r_);
            return value + (r_.percent(25) ? " NOT BETWEEN " : " BETWEEN ") + low + " AND " + high;
        }
        case 6: {
            // An equality between two columns: the joins' usual condition.
            const Ref& a = any_column();
            if (a.kind == Kind::text) return a.text + " = " + column(Kind::text).text;
            Kind k;
            return a.text + " = " + number(0, &k);
        }
        case 7: return "(" + condition(depth - 1) + " AND " + condition(depth - 1) + ")";
        case 8: return "(" + condition(depth - 1) + " OR " + condition(depth - 1) + ")";
        default: return "NOT (" + condition(depth - 1) + ")";
        }
    }

    // An aggregate call and, in *kind, the kind of its value. *distinct_left
    // says whether DISTINCT may still be used in this query (one per query);
    // it is cleared when used.
    std::string aggregate(bool* distinct_left, Kind* kind) {
        int choice = r_.below(6);
        *kind = Kind::integer;
        if (choice == 0) return "COUNT(*)";
        bool distinct = *distinct_left && r_.percent(30);
        std::string quantifier = distinct ? "DISTINCT " : "";
        if (choice == 1) {
            if (distinct) *distinct_left = false;
            return "COUNT(" + quantifier + any_column().text + ")";
        }
        if (choice == 2 || choice == 3) {
            // SUM and AVG of numbers; AVG of reals only. No division inside, so
            // every sum is exact whatever order the rows come in.
            // DISTINCT takes a column reference only.
            std::string arg;
            bool plain = has(Kind::integer) || has(Kind::real);
            if (distinct && choice == 3 && !has(Kind::real)) distinct = false;
            if ((distinct || r_.percent(70)) && plain) {
                *kind = has(Kind::real) && (choice == 3 || r_.percent(50)) ? Kind::real : Kind::integer;
                if (!has(*kind)) *kind = Kind::real;
                arg = column(*kind).text;
            } else {
                distinct = false;
                arg = number(1, kind, false);
            }
            quantifier = distinct ? "DISTINCT " : "";
            if (choice == 3 && *kind != Kind::real) {
                arg = "(" + arg + " + 0.5)";
                *kind = Kind::real;
            }
            if (distinct) *distinct_left = false;
            return std::string(choice == 2 ? "SUM(" : "AVG(") + quantifier + arg + ")";
        }
        const Ref& c = any_column();
        *kind = c.kind;
        return std::string(choice == 4 ? "MIN(" : "MAX(") + c.text + ")";
    }

private:
    Rng& r_;
    const std::vector<Ref>& refs_;
};

// ---- One statement on both engines ---------------------------------------------------

// A value as text, the same for both engines: numbers in one canonical form
// (an integral number as an integer), texts quoted, NULL.
std::string canonical_number(double d) {
    char text[64];
    if (d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(text, sizeof text, "%.0f", d);
    else std::snprintf(text, sizeof text, "%.10g", d);
    return std::string(text) == "-0" ? "0" : text;
}

struct Outcome {
    int code = 0;         // the engine's code, or SQLite's result code
    std::string message;  // SQLite's message
    std::vector<std::string> rows;
    long changed = 0;
};

std::string describe_rows(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) out += "    " + row + "\n";
    return out.empty() ? "    (no rows)\n" : out;
}

class VdbSide {
public:
    explicit VdbSide(const std::string& path) {
        VdbDatabase* system = nullptr;
        vdb_connect(&system, "@SYSTEM");
        run("CREATE DATABASE '" + path + "'", system);
        vdb_disconnect(system);
        ok_ = vdb_connect(&db_, path.c_str()) == 0;
    }
    ~VdbSide() {
        if (db_ != nullptr) vdb_disconnect(db_);
    }
    bool ok() const { return ok_; }

    // The engine is always inside a transaction: a commit ends it and begins
    // the next, which is where SQLite's BEGIN starts one.
    int commit() { return vdb_commit(db_); }
    int rollback() { return vdb_rollback(db_); }

    Outcome run(const std::string& sql, VdbDatabase* db = nullptr) {
        Outcome out;
        VdbStatement* st = nullptr;
        out.code = vdb_statement_new(db != nullptr ? db : db_, &st, "");
        if (out.code == 0) out.code = vdb_prepare(st, sql.c_str());
        if (out.code == 0) out.code = vdb_execute(st, nullptr);
        if (out.code == 0) {
            out.changed = vdb_rows_affected;
            out.code = fetch_all(st, &out.rows);
        }
        if (st != nullptr) vdb_statement_free(st);
        return out;
    }

private:
    // Fetches every row: integers as 32-bit integers, reals as doubles, texts
    // in buffers of the described length.
    static int fetch_all(VdbStatement* st, std::vector<std::string>* rows) {
        VdbHostArray probe{0, 0, nullptr};
        if (vdb_describe(st, &probe) != 0) return vdb_error;
        int n = probe.count;
        if (n == 0) return 0;
        std::vector<VdbHostValue> hosts(static_cast<size_t>(n));
        VdbHostArray array{static_cast<int16_t>(n), static_cast<int16_t>(n), hosts.data()};
        vdb_describe(st, &array);
        std::vector<std::vector<char>> buffers(static_cast<size_t>(n));
        std::vector<int16_t> indicators(static_cast<size_t>(n));
        for (size_t i = 0; i < hosts.size(); ++i) {
            VdbHostValue& h = hosts[i];
            if (h.type == VDB_TYPE_SMALLINT || h.type == VDB_TYPE_INTEGER) {
                h.type = VDB_TYPE_INTEGER;
                h.length = 4;
            } else if (h.type == VDB_TYPE_REAL || h.type == VDB_TYPE_DOUBLE) {
                h.type = VDB_TYPE_DOUBLE;
                h.length = 8;
            } else {
                h.type = VDB_TYPE_CHAR;
                h.length = h.length > 64 ? h.length : 64;
            }
            buffers[i].assign(static_cast<size_t>(h.length) + 1, 0);
            h.data = buffers[i].data();
            h.indicator = &indicators[i];
        }
        int rc = 0;
        while ((rc = vdb_fetch(st, &array)) == 0) {
            std::string row;
            for (size_t i = 0; i < hosts.size(); ++i) {
                if (i > 0) row += " | ";
                const VdbHostValue& h = hosts[i];
                if (indicators[i] == -1) {
                    row += "NULL";
                } else if (h.type == VDB_TYPE_INTEGER) {
                    int32_t v = 0;
                    std::memcpy(&v, buffers[i].data(), 4);
                    row += std::to_string(v);
                } else if (h.type == VDB_TYPE_DOUBLE) {
                    double v = 0;
                    std::memcpy(&v, buffers[i].data(), 8);
                    row += canonical_number(v);
                } else {
                    row += '\'';
                    row += buffers[i].data();
                    row += '\'';
                }
            }
            rows->push_back(row);
        }
        return rc == VDB_E_END_OF_DATA ? 0 : rc;
    }

    VdbDatabase* db_ = nullptr;
    bool ok_ = false;
};

class SqliteSide {
public:
    SqliteSide() { ok_ = sqlite3_open(":memory:", &db_) == SQLITE_OK; }
    ~SqliteSide() { sqlite3_close(db_); }
    bool ok() const { return ok_; }

    Outcome run(const std::string& sql) {
        Outcome out;
        sqlite3_stmt* st = nullptr;
        out.code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        if (out.code != SQLITE_OK) {
            out.message = sqlite3_errmsg(db_);
            return out;
        }
        int n = sqlite3_column_count(st);
        while ((out.code = sqlite3_step(st)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < n; ++i) {
                if (i > 0) row += " | ";
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: row += "NULL"; break;
                case SQLITE_INTEGER: row += std::to_string(sqlite3_column_int64(st, i)); break;
                case SQLITE_FLOAT: row += canonical_number(sqlite3_column_double(st, i)); break;
                default:
                    row += '\'';
                    row += reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    row += '\'';
                }
            }
            out.rows.push_back(row);
        }
        if (out.code == SQLITE_DONE) {
            out.code = 0;
            out.changed = sqlite3_changes(db_);
        } else {
            out.message = sqlite3_errmsg(db_);
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

// ---- Sessions -----------------------------------------------------------------------

class Session {
public:
    Session(uint64_t seed, int number, const std::string& path)
        : rng_(seed * 1000003u + static_cast<uint64_t>(number)),
          extra_(~(seed * 1000003u + static_cast<uint64_t>(number))),
          vdb_(path),
          seed_(seed),
          number_(number) {}

    // Runs the session; false (with the test failed) at the first mismatch.
    bool run() {
        if (!vdb_.ok() || !sqlite_.ok()) {
            ADD_FAILURE() << "cannot open the two databases";
            return false;
        }
        make_tables();
        for (const VsTable& t : tables_) {
            if (!same("CREATE TABLE " + t.name + " (" + column_list(t) + ")", Compare::code)) return false;
            int rows = rng_.percent(15) ? 0 : rng_.between(1, 6);
            for (int i = 0; i < rows; ++i) {
                if (!same(insert(t), Compare::changed)) return false;
            }
        }
        for (int i = 0; i < kStatementsPerSession; ++i) {
            if (!copy_or_transaction()) return false;
            int kind = rng_.below(100);
            if (kind < 72) {
                if (!same(select(), Compare::rows)) return false;
                continue;
            }
            const VsTable& t = rng_.pick(tables_);
            std::string sql = kind < 82 ? update(t) : kind < 92 ? remove(t) : insert(t);
            if (!same(sql, Compare::changed) || !same("SELECT * FROM " + t.name, Compare::rows)) return false;
        }
        if (in_transaction_) return end_transaction(extra_.percent(50));
        return true;
    }

private:
    void make_tables() {
        int ntables = rng_.between(2, 4);
        for (int i = 0; i < ntables; ++i) {
            VsTable t{std::string("t").append(std::to_string(i)), {}};
            int ncols = rng_.between(1, 3);
            static const char* const kNames[] = {"a", "b", "c"};
            for (int j = 0; j < ncols; ++j) {
                Kind kind = static_cast<Kind>(rng_.below(3));
                t.columns.push_back({kNames[j], kind});
            }
            tables_.push_back(t);
        }
    }

    static std::string column_list(const VsTable& t) {
        std::string out;
        for (const Column& c : t.columns) {
            if (!out.empty()) out += ", ";
            out += c.name + (c.kind == Kind::integer ? " INT" : c.kind == Kind::real ? " DOUBLE" : " CHAR(6)");
        }
        return out;
    }

    std::string insert(const VsTable& t) {
        std::string values;
        for (const Column& c : t.columns) {
            if (!values.empty()) values += ", ";
            values += stored_value(rng_, c.kind);
        }
        return "INSERT INTO " + t.name + " VALUES (" + values + ")";
    }

    // The columns of a single table, unqualified (UPDATE and DELETE).
    static std::vector<Ref> own_columns(const VsTable& t) {
        std::vector<Ref> refs;
        for (const Column& c : t.columns) refs.push_back({c.name, c.kind});
        return refs;
    }

    // UPDATE of one or two columns. The new values move by small steps and
    // never multiply, so integers stay far from the 32-bit limits and reals
    // stay exact.
    std::string update(const VsTable& t) {
        std::vector<Ref> refs = own_columns(t);
        Generator g(rng_, refs);
        std::vector<Column> targets = t.columns;
        for (size_t i = targets.size(); i > 1; --i) {
            std::swap(targets[i - 1], targets[static_cast<size_t>(rng_.below(static_cast<int>(i)))]);
        }
        targets.resize(static_cast<size_t>(rng_.between(1, std::min(2, static_cast<int>(targets.size())))));
        std::string sets;
        for (const Column& c : targets) {
            std::string value;
            int choice = rng_.below(4);
            if (choice == 0) {
                value = "NULL";
            } else if (choice == 1) {
                value = literal(rng_, c.kind);
            } else if (c.kind == Kind::text) {
                value = g.text();
            } else if (c.kind == Kind::integer) {
                value = choice == 2 ? c.name + " + " + int_literal(rng_) : "-" + c.name;
            } else {
                Kind k;
                value = g.number(0, &k) + " + " + real_literal(rng_);
            }
            sets += (sets.empty() ? "" : ", ") + c.name + " = " + value;
        }
        std::string sql = "UPDATE " + t.name + " SET " + sets;
        if (rng_.percent(75)) sql += " WHERE " + g.condition(2);
        return sql;
    }

    std::string remove(const VsTable& t) {
        std::vector<Ref> refs = own_columns(t);
        Generator g(rng_, refs);
        std::string sql = "DELETE FROM " + t.name;
        if (rng_.percent(85)) sql += " WHERE " + g.condition(2);
        return sql;
    }

    std::string select() {
        int nfrom = rng_.between(1, rng_.percent(30) ? 4 : 3);
        std::vector<Ref> refs;
        std::string from;
        for (int i = 0; i < nfrom; ++i) {
            const VsTable& t = rng_.pick(tables_);
            std::string corr = std::string("q").append(std::to_string(i));
            if (!from.empty()) from += ", ";
            from += t.name + " " + corr;
            for (const Column& c : t.columns) refs.push_back({corr + "." + c.name, c.kind});
        }
        Generator g(rng_, refs);
        std::string where = rng_.percent(75) ? " WHERE " + g.condition(2) : "";
        bool distinct_left = true;
        std::vector<std::string> items;
        std::string tail;
        int shape = rng_.below(3);
        if (shape == 0) {
            // Plain rows, perhaps DISTINCT.
            int n = rng_.between(1, 3);
            for (int i = 0; i < n; ++i) {
                Kind k;
                int choice = rng_.below(4);
                items.push_back(choice == 0 ? g.number(1, &k) : choice == 1 && g.has(Kind::text) ? g.text()
                                                                                              : g.any_column().text);
            }
            if (rng_.percent(30)) {
                distinct_left = false;
                items[0] = "DISTINCT " + items[0];
            }
        } else if (shape == 1) {
            // Aggregates over the whole join: one row even when it is empty.
            int n = rng_.between(1, 3);
            for (int i = 0; i < n; ++i) {
                Kind k;
                std::string item = g.aggregate(&distinct_left, &k);
                if (k != Kind::text && rng_.percent(20)) item += " + " + int_literal(rng_);
                items.push_back(item);
            }
        } else {
            int ngroup = rng_.between(1, 2);
            std::vector<Ref> keys;
            for (int i = 0; i < ngroup; ++i) {
                Ref key = g.any_column();
                bool seen = std::any_of(keys.begin(), keys.end(), [&](const Ref& k) { return k.text == key.text; });
                if (!seen) keys.push_back(key);
            }
            // The keys as they are, or a numeric key in an expression.
            for (const Ref& key : keys) {
                items.push_back(key.kind != Kind::text && rng_.percent(20) ? "-(" + key.text + ")" : key.text);
            }
            int n = rng_.between(1, 2);
            for (int i = 0; i < n; ++i) {
                Kind k;
                items.push_back(g.aggregate(&distinct_left, &k));
            }
            tail = " GROUP BY ";
            for (size_t i = 0; i < keys.size(); ++i) tail += (i > 0 ? ", " : "") + keys[i].text;
            if (rng_.percent(40)) {
                Kind k;
                std::string having = g.aggregate(&distinct_left, &k);
                static const char* const kCompare[] = {" > ", " < ", " >= ", " <> "};
                tail += " HAVING " + having + kCompare[rng_.below(4)] + literal(rng_, k);
                if (rng_.percent(30)) {
                    const Ref& key = keys[static_cast<size_t>(rng_.below(static_cast<int>(keys.size())))];
                    tail += (rng_.percent(50) ? " AND " : " OR ") + key.text + " IS NOT NULL";
                }
            }
        }
        if (rng_.percent(40)) {
            // Positions in a shuffled order, each at most once (the engine
            // refuses a result column ordered twice).
            std::vector<int> positions;
            for (size_t i = 1; i <= items.size(); ++i) positions.push_back(static_cast<int>(i));
            for (size_t i = positions.size(); i > 1; --i) {
                std::swap(positions[i - 1], positions[static_cast<size_t>(rng_.below(static_cast<int>(i)))]);
            }
            positions.resize(static_cast<size_t>(rng_.between(1, static_cast<int>(positions.size()))));
            tail += " ORDER BY ";
            for (size_t i = 0; i < positions.size(); ++i) {
                tail += (i > 0 ? ", " : "") + std::to_string(positions[i]);
                if (rng_.percent(40)) tail += " DESC";
            }
        }
        std::string list;
        for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
        return "SELECT " + list + " FROM " + from + where + tail;
    }

    // Before each statement, perhaps a transaction begins, an INSERT ...
    // SELECT runs, or the transaction ends.
    bool copy_or_transaction() {
        if (!in_transaction_ && extra_.percent(10) && !begin_transaction()) return false;
        if (extra_.percent(16)) {
            const VsTable& t = extra_.pick(tables_);
            std::vector<std::string> sources;
            std::string sql = insert_select(t, &sources);
            // The tables stay as small as the inserts of single rows keep
            // them, for the joins of up to four tables that follow: a copy
            // that could make the target larger is left out.
            long most = rows_of(t.name);
            long product = 1;
            for (const std::string& name : sources) product *= rows_of(name);
            if (most + product <= kMostCopiedRows &&
                (!same(sql, Compare::changed) || !same("SELECT * FROM " + t.name, Compare::rows))) {
                return false;
            }
        }
        if (in_transaction_ && extra_.percent(20)) return end_transaction(extra_.percent(50));
        return true;
    }

    bool begin_transaction() {
        script_ += "BEGIN\n";
        int v = vdb_.commit();
        Outcome s = sqlite_.run("BEGIN");
        in_transaction_ = true;
        if (v == 0 && s.code == 0) return true;
        ADD_FAILURE() << "a transaction did not begin (seed " << seed_ << ", session " << number_ << "): engine code "
                      << v << ", SQLite code " << s.code << " " << s.message << "\nsession so far:\n" << script_;
        return false;
    }

    // Commits or rolls back on both, then compares every table.
    bool end_transaction(bool commit) {
        script_ += commit ? "COMMIT\n" : "ROLLBACK\n";
        int v = commit ? vdb_.commit() : vdb_.rollback();
        Outcome s = sqlite_.run(commit ? "COMMIT" : "ROLLBACK");
        in_transaction_ = false;
        if (v != 0 || s.code != 0) {
            ADD_FAILURE() << "a transaction did not end (seed " << seed_ << ", session " << number_ << "): engine code "
                          << v << ", SQLite code " << s.code << " " << s.message << "\nsession so far:\n" << script_;
            return false;
        }
        for (const VsTable& t : tables_) {
            if (!same("SELECT * FROM " + t.name, Compare::rows)) return false;
        }
        return true;
    }

    // A value for a target column of the given kind from a row of the
    // source: a column of the same kind, an integer column into a DOUBLE
    // or CHAR column (both engines convert it), an expression or a literal.
    static std::string copied_value(Rng& r, Generator& g, Kind kind) {
        int choice = r.below(10);
        if (choice <= 1) return literal(r, kind);
        if (choice == 2 && kind != Kind::integer && g.has(Kind::integer)) return g.column(Kind::integer).text;
        if (choice == 3 && kind != Kind::text) {
            Kind k;
            std::string value = g.number(1, &k, false);
            if (k == Kind::integer || kind == Kind::real) return value;
        }
        if (kind == Kind::text) return g.text();
        return g.has(kind) ? g.column(kind).text : literal(r, kind);
    }

    // A value for a target column from a group (or from the whole source
    // when there is no GROUP BY): a key of a fitting kind, an aggregate or a
    // literal.
    static std::string grouped_value(Rng& r, Generator& g, Kind kind, const Ref* key) {
        int choice = r.below(8);
        if (key != nullptr && choice < 3 && (key->kind == kind || (key->kind == Kind::integer && kind != Kind::integer))) {
            return key->text;
        }
        if (choice == 3 || choice == 4) return literal(r, kind);
        if (kind == Kind::integer && (choice == 5 || !g.has(Kind::integer))) {
            return r.percent(50) ? "COUNT(*)" : "COUNT(" + g.any_column().text + ")";
        }
        if (kind == Kind::real && choice == 6 && g.has(Kind::real)) return "SUM(" + g.column(Kind::real).text + ")";
        if (!g.has(kind)) return literal(r, kind);
        return std::string(r.percent(50) ? "MIN(" : "MAX(") + g.column(kind).text + ")";
    }

    // INSERT ... SELECT into t from one or two tables, t itself among them
    // at times: the query must read the table as it was before the
    // statement. Rows of a WHERE, of a join, DISTINCT, grouped, through a
    // subquery on t (IN, NOT IN, EXISTS, NOT EXISTS), or none at all.
    // The rows of a table, as SQLite counts them.
    long rows_of(const std::string& name) {
        Outcome count = sqlite_.run("SELECT COUNT(*) FROM " + name);
        return count.rows.empty() ? 0 : std::atol(count.rows[0].c_str());
    }

    std::string insert_select(const VsTable& t, std::vector<std::string>* sources) {
        Rng& r = extra_;
        int nfrom = r.between(1, 2);
        std::vector<Ref> refs;
        std::string from;
        for (int i = 0; i < nfrom; ++i) {
            const VsTable& source = r.percent(40) ? t : r.pick(tables_);
            sources->push_back(source.name);
            std::string corr = std::string("p").append(std::to_string(i));
            if (!from.empty()) from += ", ";
            from += source.name + " " + corr;
            for (const Column& c : source.columns) refs.push_back({corr + "." + c.name, c.kind});
        }
        Generator g(r, refs);
        std::vector<std::string> where;
        if (r.percent(60)) where.push_back(g.condition(2));
        if (r.percent(30)) {
            // A subquery reading the target.
            const Ref& outer = g.any_column();
            std::vector<Column> fit;
            for (const Column& c : t.columns) {
                if (c.kind == outer.kind) fit.push_back(c);
            }
            if (!fit.empty() && r.percent(50)) {
                std::string inner = r.pick(fit).name;
                where.push_back(outer.text + (r.percent(50) ? " NOT IN" : " IN") + " (SELECT " + inner + " FROM " +
                                t.name + ")");
            } else {
                std::string test = "SELECT * FROM " + t.name + " x";
                if (!fit.empty()) test += " WHERE x." + r.pick(fit).name + " = " + outer.text;
                where.push_back(std::string(r.percent(60) ? "NOT EXISTS (" : "EXISTS (") + test + ")");
            }
        }
        if (r.percent(6)) where.push_back("1 > 2");  // an empty source

        std::vector<Column> targets = t.columns;
        std::string names;
        if (r.percent(30)) {
            // A column list: some columns in any order, the rest null.
            for (size_t i = targets.size(); i > 1; --i) {
                std::swap(targets[i - 1], targets[static_cast<size_t>(r.below(static_cast<int>(i)))]);
            }
            targets.resize(static_cast<size_t>(r.between(1, static_cast<int>(targets.size()))));
            for (const Column& c : targets) names += (names.empty() ? " (" : ", ") + c.name;
            names += ")";
        }
        std::vector<std::string> items;
        std::string tail;
        int shape = r.below(5);
        if (shape < 3) {
            for (const Column& c : targets) items.push_back(copied_value(r, g, c.kind));
            if (shape == 2) items[0] = "DISTINCT " + items[0];
        } else {
            Ref key = g.any_column();
            bool grouped = shape == 3 || r.percent(30);
            for (const Column& c : targets) items.push_back(grouped_value(r, g, c.kind, grouped ? &key : nullptr));
            if (grouped) tail = " GROUP BY " + key.text;
        }
        std::string list;
        for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
        std::string condition;
        for (const std::string& w : where) condition += (condition.empty() ? " WHERE " : " AND ") + w;
        return "INSERT INTO " + t.name + names + " SELECT " + list + " FROM " + from + condition + tail;
    }

    // What must agree besides success: nothing more, the rows changed, or
    // the rows delivered.
    enum class Compare { code, changed, rows };

    // Runs a statement on both engines; false at a mismatch (reported).
    bool same(const std::string& sql, Compare what) {
        script_ += sql + "\n";
        Outcome v = vdb_.run(sql);
        Outcome s = sqlite_.run(sql);
        std::vector<std::string> vr = v.rows, sr = s.rows;
        std::sort(vr.begin(), vr.end());
        std::sort(sr.begin(), sr.end());
        bool agree = v.code == 0 && s.code == 0 && (what != Compare::rows || vr == sr) &&
                     (what != Compare::changed || v.changed == s.changed);
        if (agree) return true;
        auto changed = [&](long n) { return what == Compare::changed ? std::string(", ").append(std::to_string(n)).append(" changed") : ""; };
        ADD_FAILURE() << "the engine and SQLite differ (seed " << seed_ << ", session " << number_ << ")\n"
                      << "statement: " << sql << "\n"
                      << "engine: code " << v.code << changed(v.changed) << "\n" << describe_rows(vr)
                      << "SQLite: code " << s.code << " " << s.message << changed(s.changed) << "\n"
                      << describe_rows(sr) << "session so far:\n" << script_;
        return false;
    }

    Rng rng_;
    // INSERT ... SELECT and transactions draw from their own numbers, so the
    // other statements of a session are drawn as they were before these came.
    Rng extra_;
    bool in_transaction_ = false;
    VdbSide vdb_;
    SqliteSide sqlite_;
    uint64_t seed_;
    int number_;
    std::vector<VsTable> tables_;
    std::string script_;
};

uint64_t env_number(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoull(text, nullptr, 10);
}

using ost_test::ScopedEnv;

// The sessions' directory is in memory-backed storage when the machine has
// it: the engine syncs its files at every commit, which on a disk takes most
// of the run's time, and durability is not what this test looks at.
constexpr auto kSessionStorage = ost_test::TempDir::Storage::memory;

TEST(VdbVsSqlite, RandomSessionsGiveTheSameResults) {
    const ost_test::TempDir dir(kSessionStorage);
    ScopedEnv engine_tmp("TMP", dir.path());
    uint64_t seed = env_number("OST_VDB_DIFF_SEED", kDefaultSeed);
    int sessions = static_cast<int>(env_number("OST_VDB_DIFF_SESSIONS", kDefaultSessions));
    for (int i = 0; i < sessions; ++i) {
        std::string path = dir.file(std::string("diff").append(std::to_string(i)).append(".db"));
        Session session(seed, i, path);
        if (!session.run()) break;
        std::remove(path.c_str());
    }
    vdb_engine_end();
}

// Statements whose answers once differed between the engines, run on both
// after a small table: each must give the same code and the same rows (in
// any order).
TEST(VdbVsSqlite, ChosenStatementsGiveTheSameResults) {
    const ost_test::TempDir directory(kSessionStorage);
    ScopedEnv engine_tmp("TMP", directory.path());
    const char* kSetup[] = {
        "CREATE TABLE z (a INT, d DOUBLE)",
        "INSERT INTO z VALUES (1, 0.0)",
        "INSERT INTO z VALUES (2, -0.0)",
        "INSERT INTO z VALUES (3, -0.5)",
        "INSERT INTO z VALUES (NULL, 0.0)",
        "INSERT INTO z VALUES (-4, NULL)",
        "CREATE TABLE one (x INT)",
        "INSERT INTO one VALUES (1)",
        "CREATE TABLE nf (v INT)",
        "INSERT INTO nf VALUES (NULL)",
        "INSERT INTO nf VALUES (2)",
        "CREATE TABLE nl (v INT)",
        "INSERT INTO nl VALUES (2)",
        "INSERT INTO nl VALUES (NULL)",
    };
    struct Case {
        const char* what;
        const char* sql;
    };
    const Case kCases[] = {
        {"-0.0 and 0.0 stored, one value", "SELECT DISTINCT d FROM z"},
        {"-0.0 made by arithmetic, one value", "SELECT DISTINCT a * 0.0 FROM z"},
        {"-0.0 and 0.0 beside other columns", "SELECT DISTINCT d * 2, a - a FROM z"},
        {"-0.0 and 0.0 as the sort reads them", "SELECT DISTINCT d, d FROM z ORDER BY 1"},
        {"-0.0 and 0.0 one group", "SELECT d, COUNT(*), SUM(a) FROM z GROUP BY d"},
        {"-0.0 and 0.0 one group, grouped from a join", "SELECT d, COUNT(*) FROM z, one GROUP BY d"},
        {"-0.0 and 0.0 one group after another column", "SELECT x, d, COUNT(*) FROM z, one GROUP BY x, d"},
        {"DOUBLE column below an INT constant", "SELECT a, d FROM z WHERE d < 0"},
        {"DOUBLE column equal to an INT constant, -0.0 among them", "SELECT a, d FROM z WHERE d = 0"},
        {"DOUBLE column at least an INT constant", "SELECT a, d FROM z WHERE d >= 0 AND a > 0"},
        {"DOUBLE column between INT constants", "SELECT a FROM z WHERE d BETWEEN -1 AND 0"},
        {"INT column above a DOUBLE constant", "SELECT a FROM z WHERE a > -0.5 AND d <> 1"},
        {"INT column at most a DOUBLE constant", "SELECT a FROM z WHERE a <= 1.0"},
        {"NOT IN a subquery giving a null first", "SELECT a FROM z WHERE a NOT IN (SELECT v FROM nf)"},
        {"NOT IN a subquery giving a null last", "SELECT a FROM z WHERE a NOT IN (SELECT v FROM nl)"},
        {"NOT IN a correlated subquery giving a null first",
         "SELECT a FROM z WHERE a NOT IN (SELECT v FROM nf WHERE z.d IS NOT NULL)"},
        {"NOT IN a correlated subquery giving a null last",
         "SELECT a FROM z WHERE a NOT IN (SELECT v FROM nl WHERE z.d IS NOT NULL)"},
        {"IN a subquery with a null, negated", "SELECT a FROM z WHERE NOT (a IN (SELECT v FROM nf))"},
        {"NOT IN a subquery without a null", "SELECT a FROM z WHERE a NOT IN (SELECT x FROM one)"},
    };
    {
        VdbSide vdb(directory.file("chosen.db"));
        SqliteSide sqlite;
        ASSERT_TRUE(vdb.ok() && sqlite.ok());
        for (const char* sql : kSetup) {
            ASSERT_EQ(vdb.run(sql).code, 0) << sql;
            ASSERT_EQ(sqlite.run(sql).code, 0) << sql;
        }
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.what);
            Outcome v = vdb.run(c.sql);
            Outcome s = sqlite.run(c.sql);
            std::sort(v.rows.begin(), v.rows.end());
            std::sort(s.rows.begin(), s.rows.end());
            EXPECT_EQ(v.code, 0);
            EXPECT_EQ(s.code, 0) << s.message;
            EXPECT_EQ(v.rows, s.rows) << c.sql;
        }
    }
    vdb_engine_end();
}

}  // namespace

#else

TEST(VdbVsSqlite, RandomSessionsGiveTheSameResults) { GTEST_SKIP() << "SQLite was not found when this was built"; }

#endif
