// vdb_vs_sqlite: runs the same workloads on the built-in engine (through its
// C interface) and on the system's SQLite in one run, and prints per workload
// the times and their ratios (built-in / SQLite). It reports; it gates
// nothing.
//
//   vdb_vs_sqlite [--only TEXT]... [SIZE...] [DIR]
//
// --only runs just the workloads whose names contain one of the TEXTs (the
// table is still filled, once, when the bulk insert is not among them).
// SIZE is a row count of the main table (100 to 2000000; default: 10000 and
// 100000, the sizes run one after another); DIR the directory for the
// database files (default: a fresh one under /tmp, removed at the end).
// SQLite runs twice over: at its defaults (synchronous=FULL, automatic
// indexes for joins) and with synchronous=OFF; no table has an index. The
// built-in engine has no setting that turns its sync at commit off, so it runs
// at its defaults against both (VDB_SORT_MEMORY is raised for the two lines
// that say so). Every workload runs five times per engine, the engines taking
// turns, and the table gives the median time and the ratio of the medians and
// of the minimums. Each query's rows are fetched to the end, and the engines'
// results are checked against each other after every workload (for changes,
// the table's row count and sums).
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vdb_api.h"

namespace {

// What a query delivered: its row count and the sum of its numeric columns.
struct Digest {
    long rows = 0;
    double sum = 0;
    bool same_as(const Digest& o) const {
        return rows == o.rows && std::fabs(sum - o.sum) <= 1e-6 * (1 + std::fabs(sum));
    }
};

// A bind value: integer, double or text.
struct Param {
    enum Kind { integer, real, text } kind = integer;
    int32_t i = 0;
    double d = 0;
    std::string s;
};
Param int_param(int32_t v) { return Param{Param::integer, v, 0, {}}; }

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "vdb_vs_sqlite: %s\n", what.c_str());
    std::exit(1);
}

double elapsed_ms(const std::function<void()>& fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// ---- The built-in engine ----------------------------------------------------------

class Vdb {
public:
    // Creates the database, or (create false) opens the one that exists.
    explicit Vdb(const std::string& path, bool create = true) : path_(path) {
        if (create) {
            VdbDatabase* system = nullptr;
            check(vdb_connect(&system, "@SYSTEM"), "connect @SYSTEM");
            run_on(system, "CREATE DATABASE '" + path + "'");
            vdb_disconnect(system);
        }
        check(vdb_connect(&db_, path.c_str()), "connect");
    }
    ~Vdb() { vdb_disconnect(db_); }

    void run(const std::string& sql) { run_on(db_, sql); }
    void commit() { check(vdb_commit(db_), "commit"); }

    // A compiled statement, executed with bind values and fetched to its end.
    class Statement {
    public:
        Statement(Vdb& owner, const std::string& sql) : sql_(sql) {
            check(vdb_statement_new(owner.db_, &st_, ""), "statement");
            check(vdb_prepare(st_, sql.c_str()), "prepare " + sql);
        }
        ~Statement() { vdb_statement_free(st_); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        void execute(const std::vector<Param>& params) {
            std::vector<VdbHostValue> hosts(params.size());
            std::vector<std::string> texts(params.size());
            for (size_t i = 0; i < params.size(); ++i) {
                VdbHostValue& h = hosts[i];
                const Param& p = params[i];
                if (p.kind == Param::integer) {
                    h.type = 102;
                    h.length = 4;
                    h.data = const_cast<int32_t*>(&p.i);
                } else if (p.kind == Param::real) {
                    h.type = 104;
                    h.length = 8;
                    h.data = const_cast<double*>(&p.d);
                } else {
                    texts[i] = p.s;
                    h.type = 106;
                    h.length = static_cast<int16_t>(texts[i].size());
                    h.data = texts[i].data();
                }
            }
            VdbHostArray array{static_cast<int16_t>(hosts.size()), static_cast<int16_t>(hosts.size()),
                               hosts.data()};
            check(vdb_execute(st_, hosts.empty() ? nullptr : &array), "execute " + sql_);
        }

        // Executes with the bind values and fetches every row.
        Digest run(const std::vector<Param>& params) {
            execute(params);
            return fetch_all();
        }

        // Fetches every row, each column as a double (texts as 0).
        Digest fetch_all() {
            VdbHostArray probe{0, 0, nullptr};
            check(vdb_describe(st_, &probe), "describe");
            int n = probe.count;
            std::vector<double> values(static_cast<size_t>(n));
            std::vector<int16_t> indicators(static_cast<size_t>(n));
            std::vector<VdbHostValue> hosts(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                hosts[static_cast<size_t>(i)].type = 104;
                hosts[static_cast<size_t>(i)].length = 8;
                hosts[static_cast<size_t>(i)].data = &values[static_cast<size_t>(i)];
                hosts[static_cast<size_t>(i)].indicator = &indicators[static_cast<size_t>(i)];
            }
            VdbHostArray array{static_cast<int16_t>(n), static_cast<int16_t>(n), hosts.data()};
            Digest d;
            int rc = 0;
            while ((rc = vdb_fetch(st_, &array)) == 0) {
                ++d.rows;
                for (int i = 0; i < n; ++i) {
                    if (indicators[static_cast<size_t>(i)] != -1) d.sum += values[static_cast<size_t>(i)];
                }
            }
            if (rc != 6) check(rc, "fetch " + sql_);
            return d;
        }

    private:
        std::string sql_;
        VdbStatement* st_ = nullptr;
    };

    Digest query(const std::string& sql, const std::vector<Param>& params = {}) {
        Statement st(*this, sql);
        st.execute(params);
        return st.fetch_all();
    }

    const std::string& path() const { return path_; }

private:
    static void check(int rc, const std::string& what) {
        if (rc != 0) die("built-in engine: " + what + ": error " + std::to_string(rc));
    }
    void run_on(VdbDatabase* db, const std::string& sql) {
        VdbStatement* st = nullptr;
        check(vdb_statement_new(db, &st, ""), "statement");
        int rc = vdb_prepare(st, sql.c_str());
        if (rc == 0) rc = vdb_execute(st, nullptr);
        vdb_statement_free(st);
        check(rc, sql);
    }

    std::string path_;
    VdbDatabase* db_ = nullptr;
};

// ---- SQLite ----------------------------------------------------------------------------

class Lite {
public:
    Lite(const std::string& path, bool sync) : path_(path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) die("sqlite: cannot open " + path);
        if (!sync) run("PRAGMA synchronous=OFF");
    }
    ~Lite() { sqlite3_close(db_); }

    void run(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string m = message ? message : "";
            sqlite3_free(message);
            die("sqlite: " + sql + ": " + m);
        }
    }

    class Statement {
    public:
        Statement(Lite& owner, const std::string& sql) {
            if (sqlite3_prepare_v2(owner.db_, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) {
                die("sqlite: prepare " + sql + ": " + sqlite3_errmsg(owner.db_));
            }
        }
        ~Statement() { sqlite3_finalize(st_); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        void bind(const std::vector<Param>& params) {
            sqlite3_reset(st_);
            for (size_t i = 0; i < params.size(); ++i) {
                int k = static_cast<int>(i) + 1;
                const Param& p = params[i];
                if (p.kind == Param::integer) sqlite3_bind_int(st_, k, p.i);
                else if (p.kind == Param::real) sqlite3_bind_double(st_, k, p.d);
                else sqlite3_bind_text(st_, k, p.s.c_str(), -1, SQLITE_TRANSIENT);
            }
        }
        // Binds the values and steps through every row.
        Digest run(const std::vector<Param>& params) {
            bind(params);
            return step_all();
        }
        Digest step_all() {
            Digest d;
            int rc = 0;
            while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
                ++d.rows;
                int n = sqlite3_column_count(st_);
                for (int i = 0; i < n; ++i) {
                    int type = sqlite3_column_type(st_, i);
                    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) d.sum += sqlite3_column_double(st_, i);
                }
            }
            if (rc != SQLITE_DONE) die("sqlite: step failed");
            return d;
        }

    private:
        sqlite3_stmt* st_ = nullptr;
    };

    Digest query(const std::string& sql, const std::vector<Param>& params = {}) {
        Statement st(*this, sql);
        st.bind(params);
        return st.step_all();
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// ---- Workloads --------------------------------------------------------------------------

// Runs of one workload per engine, taken in alternation.
constexpr int kRuns = 5;

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}
double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// One line of the table: the times of each engine's runs.
struct Line {
    std::string name;
    std::vector<double> vdb, full, off;  // ms
};

std::vector<Line> g_lines;
std::vector<std::string> g_only;  // --only texts; empty: every workload
bool g_agree = true;
std::vector<std::string> g_disagreements;

void agree(const std::string& what, const Digest& a, const Digest& b, const char* which) {
    if (a.same_as(b)) return;
    g_agree = false;
    char text[320];
    std::snprintf(text, sizeof text, "%s: built-in %ld rows, sum %.6g; SQLite (%s) %ld rows, sum %.6g",
                  what.c_str(), a.rows, a.sum, which, b.rows, b.sum);
    g_disagreements.push_back(text);
}

// The three engines side by side.
struct Engines {
    Vdb& vdb;
    Lite& full;  // SQLite at its defaults
    Lite& off;   // SQLite with synchronous=OFF

    void run_all(const std::string& sql) {
        vdb.run(sql);
        full.run(sql);
        off.run(sql);
    }
};

// A workload on each engine: fn(engine) for the built-in engine and for each
// SQLite; each returns what it read or what the change left.
struct Work {
    std::function<Digest()> vdb;
    std::function<Digest(Lite&)> lite;
};

// Whether a workload is among those asked for.
bool selected(const std::string& name) {
    if (g_only.empty()) return true;
    for (const std::string& text : g_only) {
        if (name.find(text) != std::string::npos) return true;
    }
    return false;
}

// Times kRuns runs of a workload per engine in turns, checking the results.
void measure(const std::string& name, Engines& e, const Work& w) {
    if (!selected(name)) return;
    Line line{name, {}, {}, {}};
    for (int r = 0; r < kRuns; ++r) {
        Digest dv, df, doff;
        line.vdb.push_back(elapsed_ms([&] { dv = w.vdb(); }));
        line.full.push_back(elapsed_ms([&] { df = w.lite(e.full); }));
        line.off.push_back(elapsed_ms([&] { doff = w.lite(e.off); }));
        agree(name, dv, df, "FULL");
        agree(name, dv, doff, "OFF");
    }
    g_lines.push_back(line);
}

// A query of an engine run once per parameter list, its rows fetched to the
// end; what all the runs read.
template <class Engine>
Digest run_query(Engine& engine, const std::string& sql, const std::vector<std::vector<Param>>& runs) {
    Digest d;
    typename Engine::Statement st(engine, sql);
    for (const auto& params : runs) {
        Digest x = st.run(params);
        d.rows += x.rows;
        d.sum += x.sum;
    }
    return d;
}

// A query run once per parameter list on every engine.
Work query_work(Engines& e, const std::string& sql, const std::vector<std::vector<Param>>& runs = {{}}) {
    return Work{[&e, sql, runs] { return run_query(e.vdb, sql, runs); },
                [sql, runs](Lite& lite) { return run_query(lite, sql, runs); }};
}

// The text a name column holds.
std::string name_of(long i, long n) {
    char text[32];
    std::snprintf(text, sizeof text, "name%06ld", (i * 31) % n);
    return text;
}

// The bind values of row i of the main table.
std::vector<Param> main_row(long i, long n) {
    Param name;
    name.kind = Param::text;
    name.s = name_of(i, n);
    Param val;
    val.kind = Param::real;
    val.d = static_cast<double>((i * 7919) % 10007) / 10.0;
    return {int_param(static_cast<int32_t>(i)), int_param(static_cast<int32_t>(i % 100)), val, name};
}

// Fills a table through one prepared INSERT in one transaction (untimed
// preparation of the data of a workload).
void fill(Engines& e, const std::string& table, long count, const std::function<std::vector<Param>(long)>& row) {
    int ncols = static_cast<int>(row(0).size());
    std::string marks_vdb, marks_lite;
    for (int c = 0; c < ncols; ++c) {
        marks_vdb += (c ? ", :p" : ":p") + std::to_string(c);
        marks_lite += c ? ", ?" : "?";
    }
    {
        Vdb::Statement st(e.vdb, "INSERT INTO " + table + " VALUES (" + marks_vdb + ")");
        for (long i = 0; i < count; ++i) st.execute(row(i));
        e.vdb.commit();
    }
    for (Lite* lite : {&e.full, &e.off}) {
        lite->run("BEGIN");
        Lite::Statement st(*lite, "INSERT INTO " + table + " VALUES (" + marks_lite + ")");
        for (long i = 0; i < count; ++i) {
            st.bind(row(i));
            st.step_all();
        }
        lite->run("COMMIT");
    }
}

// What a change left in the main table.
Work table_digest(Engines& e) { return query_work(e, "SELECT COUNT(*), SUM(val), SUM(grp) FROM t"); }

void run_size(long n, const std::string& dir) {
    const std::string tag = std::to_string(n);
    Vdb vdb(dir + "/bench" + tag + ".vdb");
    Lite full(dir + "/bench" + tag + "-full.sqlite", true);
    Lite off(dir + "/bench" + tag + "-off.sqlite", false);
    Engines e{vdb, full, off};
    const std::string create = "CREATE TABLE t (id INT, grp INT, val DOUBLE, name CHAR(20))";

    // Bulk insert: each run fills a new table t of n rows in one transaction;
    // the last run's table stays for the workloads below.
    if (!selected("bulk insert, one transaction, prepared")) {
        e.run_all(create);
        vdb.commit();
        fill(e, "t", n, [n](long i) { return main_row(i, n); });
    } else {
        Line line{"bulk insert, one transaction, prepared", {}, {}, {}};
        Work digest = table_digest(e);
        for (int r = 0; r < kRuns; ++r) {
            if (r > 0) e.run_all("DROP TABLE t");
            e.run_all(create);
            vdb.commit();
            line.vdb.push_back(elapsed_ms([&] {
                Vdb::Statement st(vdb, "INSERT INTO t VALUES (:id, :grp, :val, :name)");
                for (long i = 0; i < n; ++i) st.execute(main_row(i, n));
                vdb.commit();
            }));
            for (Lite* lite : {&full, &off}) {
                double ms = elapsed_ms([&] {
                    lite->run("BEGIN");
                    Lite::Statement st(*lite, "INSERT INTO t VALUES (?, ?, ?, ?)");
                    for (long i = 0; i < n; ++i) {
                        st.bind(main_row(i, n));
                        st.step_all();
                    }
                    lite->run("COMMIT");
                });
                (lite == &full ? line.full : line.off).push_back(ms);
            }
            Digest dv = digest.vdb();
            agree(line.name, dv, digest.lite(full), "FULL");
            agree(line.name, dv, digest.lite(off), "OFF");
        }
        g_lines.push_back(line);
    }

    measure("scan with a filter: COUNT, SUM where grp < 50", e,
            query_work(e, "SELECT COUNT(*), SUM(val) FROM t WHERE grp < 50"));
    std::vector<std::vector<Param>> ranges;
    long width = n / 100 > 0 ? n / 100 : 1;
    for (int k = 0; k < 10; ++k) {
        long lo = (k * 7919L) % n;
        ranges.push_back({int_param(static_cast<int32_t>(lo)), int_param(static_cast<int32_t>(lo + width - 1))});
    }
    measure("range scan, 1% of rows (10 runs)", e,
            query_work(e, "SELECT id, val FROM t WHERE id BETWEEN :lo AND :hi", ranges));
    measure("GROUP BY grp (100 groups): COUNT, SUM", e,
            query_work(e, "SELECT grp, COUNT(*), SUM(val) FROM t GROUP BY grp"));
    measure("ORDER BY val DESC, all rows", e, query_work(e, "SELECT id, val FROM t ORDER BY val DESC"));
    // The same two with the sort memory named (16 MiB, the default of the
    // third and fourth rounds), as those rounds measured them.
    setenv("VDB_SORT_MEMORY", "16777216", 1);
    measure("GROUP BY, VDB_SORT_MEMORY=16 MiB", e,
            query_work(e, "SELECT grp, COUNT(*), SUM(val) FROM t GROUP BY grp"));
    measure("ORDER BY, VDB_SORT_MEMORY=16 MiB", e, query_work(e, "SELECT id, val FROM t ORDER BY val DESC"));
    unsetenv("VDB_SORT_MEMORY");

    // GROUP BY over 1,000 and over 100,000 groups (fewer when the table is
    // smaller), each a table of n rows of its own, and DISTINCT over the same.
    for (long groups : {1000L, 100000L}) {
        const std::string name = "GROUP BY over " + std::to_string(groups) + " groups: COUNT, SUM, MAX";
        const std::string distinct = "DISTINCT over " + std::to_string(groups) + " values";
        if (!selected(name) && !selected(distinct)) continue;
        const std::string table = "grp" + std::to_string(groups);
        e.run_all("CREATE TABLE " + table + " (k INT, v INT)");
        fill(e, table, n, [groups](long i) {
            return std::vector<Param>{int_param(static_cast<int32_t>((i * 7919) % groups)),
                                      int_param(static_cast<int32_t>(i % 1000))};
        });
        measure(name, e, query_work(e, "SELECT k, COUNT(*), SUM(v), MAX(v) FROM " + table + " GROUP BY k"));
        measure(distinct, e, query_work(e, "SELECT DISTINCT k FROM " + table));
    }

    // A join of a 1,000-row table with the main table.
    e.run_all("CREATE TABLE small (k INT, w INT)");
    fill(e, "small", 1000, [n](long i) {
        return std::vector<Param>{int_param(static_cast<int32_t>((i * 97) % n)), int_param(static_cast<int32_t>(i % 7))};
    });
    measure("join 1,000 x " + tag + " on an unindexed key", e,
            query_work(e, "SELECT COUNT(*), SUM(t.val + small.w) FROM small, t WHERE small.k = t.id"));

    // Joins of two tables that grow together: n/100 and n/10 rows on each side,
    // up to 10,000.
    for (long m : {n / 100, n / 10}) {
        if (m > 10000) continue;
        const std::string a = "ga" + std::to_string(m), b = "gb" + std::to_string(m);
        e.run_all("CREATE TABLE " + a + " (k INT, x INT)");
        e.run_all("CREATE TABLE " + b + " (k INT, y INT)");
        fill(e, a, m, [](long i) {
            return std::vector<Param>{int_param(static_cast<int32_t>(i)), int_param(static_cast<int32_t>(i % 13))};
        });
        fill(e, b, m, [m](long i) {
            return std::vector<Param>{int_param(static_cast<int32_t>((i * 7) % m)),
                                      int_param(static_cast<int32_t>(i % 17))};
        });
        measure("join " + std::to_string(m) + " x " + std::to_string(m) + " (both grow)", e,
                query_work(e, "SELECT COUNT(*), SUM(" + a + ".x + " + b + ".y) FROM " + a + ", " + b + " WHERE " + a +
                                  ".k = " + b + ".k"));
    }

    // 1,000 single-row commits, into a table that grows by 1,000 rows a run.
    e.run_all("CREATE TABLE commits (id INT, v INT)");
    vdb.commit();
    measure("1,000 single-row commits", e,
            Work{[&] {
                     Vdb::Statement st(vdb, "INSERT INTO commits VALUES (:id, :v)");
                     for (int i = 0; i < 1000; ++i) {
                         st.execute({int_param(i), int_param(i % 10)});
                         vdb.commit();
                     }
                     return vdb.query("SELECT COUNT(*), SUM(v) FROM commits");
                 },
                 [](Lite& lite) {
                     Lite::Statement st(lite, "INSERT INTO commits VALUES (?, ?)");
                     for (int i = 0; i < 1000; ++i) {
                         st.bind({int_param(i), int_param(i % 10)});
                         st.step_all();
                     }
                     return lite.query("SELECT COUNT(*), SUM(v) FROM commits");
                 }});

    // UPDATE of 10% of the rows (the same rows every run), committed.
    Work digest = table_digest(e);
    measure("UPDATE 10% of rows, committed", e,
            Work{[&] {
                     vdb.run("UPDATE t SET val = val + 1 WHERE grp < 10");
                     vdb.commit();
                     return digest.vdb();
                 },
                 [&](Lite& lite) {
                     lite.run("UPDATE t SET val = val + 1 WHERE grp < 10");
                     return digest.lite(lite);
                 }});
    // DELETE of 10% of the first table's rows, another tenth every run.
    {
        int run_vdb = 0;
        std::vector<int> run_lite(2, 0);
        auto where = [](int r) {
            return " WHERE grp >= " + std::to_string(10 + 10 * r) + " AND grp < " + std::to_string(20 + 10 * r);
        };
        measure("DELETE 10% of rows, committed", e,
                Work{[&] {
                         vdb.run("DELETE FROM t" + where(run_vdb++));
                         vdb.commit();
                         return digest.vdb();
                     },
                     [&](Lite& lite) {
                         lite.run("DELETE FROM t" + where(run_lite[&lite == &full ? 0 : 1]++));
                         return digest.lite(lite);
                     }});
    }

    // IN and NOT IN over a subquery of a hundredth of the main table's rows,
    // tested for each of its rows: both grow with the size.
    measure("IN (SELECT ...) of 1% of rows, for every row", e,
            query_work(e, "SELECT COUNT(*), SUM(val) FROM t WHERE id IN (SELECT id FROM t WHERE grp = 7)"));
    measure("NOT IN (SELECT ...) of 1% of rows, for every row", e,
            query_work(e, "SELECT COUNT(*), SUM(val) FROM t WHERE id NOT IN (SELECT id FROM t WHERE grp = 7)"));

    // IN (SELECT ...) nested nine deep over a table of six rows.
    e.run_all("CREATE TABLE six (v INT)");
    for (int v = 1; v <= 6; ++v) e.run_all("INSERT INTO six VALUES (" + std::to_string(v) + ")");
    vdb.commit();
    std::string nested = "SELECT COUNT(*) FROM six WHERE v IN (SELECT v FROM six";
    for (int level = 0; level < 8; ++level) nested += " WHERE v IN (SELECT v FROM six";
    nested += std::string(9, ')');
    measure("IN (SELECT ...) nested nine deep, 6 rows", e, query_work(e, nested));
}

// ---- Readers beside one writer ---------------------------------------------------
//
// Process A commits one-row transactions back to back for a while; process B
// meanwhile runs one query after another (the count of the table A writes)
// and counts them. Each engine at its defaults: the built-in engine, SQLite
// in its default rollback-journal mode (with a busy time-out, as a program
// that shares a file sets).

constexpr double kReaderSeconds = 3.0;

struct Sharing {
    double reads_per_second = 0;
    double commits_per_second = 0;
};

double seconds_since(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs writer (in a child, after the parent's go) and reader (here) side by
// side for kReaderSeconds; each returns how many times it did its work.
Sharing side_by_side(const std::function<long()>& writer, const std::function<long()>& reader) {
    int go[2], result[2];
    if (pipe(go) != 0 || pipe(result) != 0) die("pipe");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        char c = 0;
        if (read(go[0], &c, 1) != 1) _exit(2);
        long commits = writer();
        _exit(write(result[1], &commits, sizeof commits) == static_cast<ssize_t>(sizeof commits) ? 0 : 3);
    }
    if (write(go[1], "x", 1) != 1) die("pipe");
    long reads = reader();
    long commits = 0;
    if (read(result[0], &commits, sizeof commits) != static_cast<ssize_t>(sizeof commits)) die("writer failed");
    int status = 0;
    waitpid(pid, &status, 0);
    for (int fd : {go[0], go[1], result[0], result[1]}) close(fd);
    return Sharing{reads / kReaderSeconds, commits / kReaderSeconds};
}

void readers_beside_a_writer(const std::string& dir) {
    if (!selected("readers beside one writer")) return;
    const std::string vdb_path = dir + "/sharing.vdb";
    const std::string lite_path = dir + "/sharing.sqlite";
    const std::string table = "CREATE TABLE w (id INT, grp INT, val DOUBLE, name CHAR(20))";
    auto row = [](long i) {
        return "INSERT INTO w VALUES (" + std::to_string(i) + ", " + std::to_string(i % 10) + ", 1.5, 'n" +
               std::to_string(i) + "')";
    };
    {
        Vdb vdb(vdb_path);
        Lite lite(lite_path, true);
        vdb.run(table);
        lite.run(table);
        lite.run("BEGIN");
        for (long i = 0; i < 1000; ++i) {
            vdb.run(row(i));
            lite.run(row(i));
        }
        vdb.commit();
        lite.run("COMMIT");
    }
    const char* count = "SELECT COUNT(*) FROM w";
    Sharing built_in = side_by_side(
        [&] {
            Vdb vdb(vdb_path, false);
            long n = 0;
            for (auto start = std::chrono::steady_clock::now(); seconds_since(start) < kReaderSeconds; ++n) {
                vdb.run(row(100000 + n));
                vdb.commit();
            }
            return n;
        },
        [&] {
            Vdb vdb(vdb_path, false);
            long n = 0;
            for (auto start = std::chrono::steady_clock::now(); seconds_since(start) < kReaderSeconds; ++n) {
                vdb.query(count);
            }
            return n;
        });
    Sharing lite = side_by_side(
        [&] {
            Lite db(lite_path, true);
            db.run("PRAGMA busy_timeout=5000");
            long n = 0;
            for (auto start = std::chrono::steady_clock::now(); seconds_since(start) < kReaderSeconds; ++n) {
                db.run(row(100000 + n));
            }
            return n;
        },
        [&] {
            Lite db(lite_path, true);
            db.run("PRAGMA busy_timeout=5000");
            long n = 0;
            for (auto start = std::chrono::steady_clock::now(); seconds_since(start) < kReaderSeconds; ++n) {
                db.query(count);
            }
            return n;
        });
    std::printf("\nreaders beside one writer (%.0f s; B counts the rows of the table A commits one row at a "
                "time into)\n",
                kReaderSeconds);
    std::printf("%-32s %14s %14s\n", "engine", "B reads/s", "A commits/s");
    std::printf("%-32s %14.0f %14.0f\n", "built-in", built_in.reads_per_second, built_in.commits_per_second);
    std::printf("%-32s %14.0f %14.0f\n", "SQLite (rollback journal, FULL)", lite.reads_per_second,
                lite.commits_per_second);
    std::printf("%-32s %14.2f %14.2f\n", "ratio built-in / SQLite", built_in.reads_per_second / lite.reads_per_second,
                built_in.commits_per_second / lite.commits_per_second);
}

void print_table(long n) {
    std::printf("\nN = %ld rows; SQLite %s, no indexes; medians of %d runs in turns\n", n,
                sqlite3_libversion(), kRuns);
    std::printf("%-46s %11s %11s %7s %7s %11s %7s %7s\n", "workload", "built-in", "SQLite", "ratio", "min r.",
                "SQLite OFF", "ratio", "min r.");
    for (const Line& l : g_lines) {
        double v = median_of(l.vdb), f = median_of(l.full), o = median_of(l.off);
        std::printf("%-46s %8.1f ms %8.1f ms %7.2f %7.2f %8.1f ms %7.2f %7.2f\n", l.name.c_str(), v, f, v / f,
                    min_of(l.vdb) / min_of(l.full), o, v / o, min_of(l.vdb) / min_of(l.off));
    }
    g_lines.clear();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: vdb_vs_sqlite [--only TEXT]... [SIZE (100 to 2000000)...] [DIR]\n"
                        "Runs each workload on the built-in engine and on SQLite over tables of SIZE rows\n"
                        "(10000 and 100000 when none is given), in DIR or a new directory under /tmp,\n"
                        "and prints the times and their ratios. --only runs the workloads whose names\n"
                        "contain TEXT (the bulk insert is then left out unless named).\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            g_only.push_back(argv[++i]);
            continue;
        }
        char* end = nullptr;
        long n = std::strtol(argv[i], &end, 10);
        if (end != argv[i] && *end == '\0') {
            if (n < 100 || n > 2000000) {
                std::fprintf(stderr, "usage: vdb_vs_sqlite [--only TEXT]... [SIZE (100 to 2000000)...] [DIR]\n");
                return 2;
            }
            sizes.push_back(n);
        } else {
            dir = argv[i];
        }
    }
    if (sizes.empty()) sizes = {10000, 100000};
    bool own_dir = dir.empty();
    if (own_dir) {
        char pattern[] = "/tmp/vdb-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) die("cannot make a directory");
        dir = pattern;
    }
    // The built-in engine's temporary files go there too.
    setenv("TMP", dir.c_str(), 1);

    std::printf("vdb_vs_sqlite: built-in engine at its defaults (sync at commit); SQLite at its defaults "
                "(synchronous=FULL) and with synchronous=OFF\n");
    // Before any database of this process is open: the writer is a child.
    readers_beside_a_writer(dir);
    for (long n : sizes) {
        run_size(n, dir);
        print_table(n);
        std::fflush(stdout);
    }
    std::printf("\nresults agree: %s\n", g_agree ? "yes" : "no");
    for (const std::string& d : g_disagreements) std::printf("  %s\n", d.c_str());

    if (own_dir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return g_agree ? 0 : 1;
}
