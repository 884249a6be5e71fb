// vdb_vs_sqlite: runs the same workloads on the built-in engine (through its
// C interface) and on the system's SQLite in one run, and prints per workload
// the times and their ratios (built-in / SQLite). It reports; it gates
// nothing.
//
//   vdb_vs_sqlite [--only TEXT]... [--cpu] [--cli [--vdbsql PATH] [--sqlite3 PATH]] [SIZE...] [DIR]
//
// --cpu times the library runs by the process's CPU time (user and system)
// instead of the wall clock.
// --cli runs the workloads as fresh processes of the command-line tools
// instead (see "The command-line tools" below).
// --only runs just the workloads whose names contain one of the TEXTs (the
// table is still filled, once, when the bulk insert is not among them).
// SIZE is a row count of the main table (100 to 5000000; default: 10000 and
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
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "vdb_api.h"

namespace {

bool close_to(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance * (1 + std::fabs(a)); }

// What a query delivered: its row count and the sum of its numeric columns;
// for a query whose order is asked for, also every numeric value in the
// order delivered, so that the rows are compared one by one in order. The
// command-line tools' outputs also add up a hash of every other field (texts
// and NULLs), so that texts are compared too, in any order.
struct Digest {
    long rows = 0;
    double sum = 0;
    uint64_t texts = 0;
    std::vector<double> in_order;
    bool same_as(const Digest& o) const {
        if (rows != o.rows || !close_to(sum, o.sum, 1e-6) || texts != o.texts || in_order.size() != o.in_order.size()) {
            return false;
        }
        for (size_t i = 0; i < in_order.size(); ++i) {
            if (!close_to(in_order[i], o.in_order[i], 1e-9)) return false;
        }
        return true;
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

// --cpu: the library runs are timed by the process's CPU time (user and
// system) instead of the wall clock.
bool g_cpu_time = false;

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double elapsed_ms(const std::function<void()>& fn) {
    if (g_cpu_time) {
        const double start = cpu_ms();
        fn();
        return cpu_ms() - start;
    }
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

        // The host values point at the parameters' own storage, as SQLite's
        // binds are given it; the array is the statement's, reused by every
        // execution, and the text of a failure is made only on a failure.
        void execute(const std::vector<Param>& params) {
            hosts_.assign(params.size(), VdbHostValue{});
            for (size_t i = 0; i < params.size(); ++i) {
                VdbHostValue& h = hosts_[i];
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
                    h.type = 106;
                    h.length = static_cast<int16_t>(p.s.size());
                    h.data = const_cast<char*>(p.s.c_str());
                }
            }
            VdbHostArray array{static_cast<int16_t>(hosts_.size()), static_cast<int16_t>(hosts_.size()),
                               hosts_.data()};
            if (int rc = vdb_execute(st_, hosts_.empty() ? nullptr : &array); rc != 0) check(rc, "execute " + sql_);
        }

        // Executes with the bind values and fetches every row.
        Digest run(const std::vector<Param>& params) {
            execute(params);
            return fetch_all();
        }
        // Keeps every value in the order fetched (see Digest).
        void keep_order() { keep_order_ = true; }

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
                    if (indicators[static_cast<size_t>(i)] == -1) continue;
                    d.sum += values[static_cast<size_t>(i)];
                    if (keep_order_) d.in_order.push_back(values[static_cast<size_t>(i)]);
                }
            }
            if (rc != 6) check(rc, "fetch " + sql_);
            return d;
        }

    private:
        std::string sql_;
        VdbStatement* st_ = nullptr;
        bool keep_order_ = false;
        std::vector<VdbHostValue> hosts_;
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
        // Keeps every value in the order stepped through (see Digest).
        void keep_order() { keep_order_ = true; }
        Digest step_all() {
            Digest d;
            int rc = 0;
            while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
                ++d.rows;
                int n = sqlite3_column_count(st_);
                for (int i = 0; i < n; ++i) {
                    int type = sqlite3_column_type(st_, i);
                    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) continue;
                    d.sum += sqlite3_column_double(st_, i);
                    if (keep_order_) d.in_order.push_back(sqlite3_column_double(st_, i));
                }
            }
            if (rc != SQLITE_DONE) die("sqlite: step failed");
            return d;
        }

    private:
        sqlite3_stmt* st_ = nullptr;
        bool keep_order_ = false;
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
    size_t at = 0;
    while (at < a.in_order.size() && at < b.in_order.size() && close_to(a.in_order[at], b.in_order[at], 1e-9)) ++at;
    const std::string order = a.in_order.empty() && b.in_order.empty()
                                  ? std::string()
                                  : "; the values in order first differ at value " + std::to_string(at);
    std::snprintf(text, sizeof text, "%s: built-in %ld rows, sum %.6g; SQLite (%s) %ld rows, sum %.6g%s",
                  what.c_str(), a.rows, a.sum, which, b.rows, b.sum, order.c_str());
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
Digest run_query(Engine& engine, const std::string& sql, const std::vector<std::vector<Param>>& runs,
                 bool in_order) {
    Digest d;
    typename Engine::Statement st(engine, sql);
    if (in_order) st.keep_order();
    for (const auto& params : runs) {
        Digest x = st.run(params);
        d.rows += x.rows;
        d.sum += x.sum;
        d.in_order.insert(d.in_order.end(), x.in_order.begin(), x.in_order.end());
    }
    return d;
}

// A query run once per parameter list on every engine.
Work query_work(Engines& e, const std::string& sql, const std::vector<std::vector<Param>>& runs = {{}}) {
    return Work{[&e, sql, runs] { return run_query(e.vdb, sql, runs, false); },
                [sql, runs](Lite& lite) { return run_query(lite, sql, runs, false); }};
}

// A query with ORDER BY: its rows are compared one by one in order.
Work ordered_work(Engines& e, const std::string& sql) {
    return Work{[&e, sql] { return run_query(e.vdb, sql, {{}}, true); },
                [sql](Lite& lite) { return run_query(lite, sql, {{}}, true); }};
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
Work table_digest(Engines& e) { return query_work(e, "SELECT COUNT(*), SUM(val), SUM(grp * 1.0) FROM t"); }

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
    // A DOUBLE column against an INT constant among the conditions.
    measure("scan with three conditions, val > 250", e,
            query_work(e, "SELECT COUNT(*), SUM(val) FROM t WHERE grp < 50 AND val > 250 AND id >= 0"));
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
    // id after val: a total order, so that the rows compare one by one.
    measure("ORDER BY val DESC, id, all rows", e, ordered_work(e, "SELECT id, val FROM t ORDER BY val DESC, id"));
    // The same two with the sort memory named (16 MiB, the default of the
    // third and fourth rounds), as those rounds measured them.
    setenv("VDB_SORT_MEMORY", "16777216", 1);
    measure("GROUP BY, VDB_SORT_MEMORY=16 MiB", e,
            query_work(e, "SELECT grp, COUNT(*), SUM(val) FROM t GROUP BY grp"));
    measure("ORDER BY, VDB_SORT_MEMORY=16 MiB", e, ordered_work(e, "SELECT id, val FROM t ORDER BY val DESC, id"));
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

// ---- The command-line tools, each workload a fresh process --------------------------
//
// --cli: every workload is a file of statements run by a new process of
// vdbsql (the built-in engine's tool) and of sqlite3, as a user runs them,
// under the caller's locale, the two taking turns; the table gives each
// one's best CPU time (user and system) and median peak memory (max RSS),
// and their ratios. The
// tools' outputs are read back and compared: row counts and sums, and for
// ORDER BY every value in order.

constexpr int kCliRuns = 3;

struct Tools {
    std::string vdbsql;
    std::string sqlite3;
};

struct Usage {
    double cpu_ms = 0;
    double max_rss_mb = 0;
};

// A process's peak memory counts the memory of the process it was forked
// from (until its exec), so the tools are started by a launcher forked at
// the start, while this program is still small: it reads a request (the
// input path, the output path and the arguments, each ended by a zero byte,
// then an empty string), runs it and answers with the exit status, the CPU
// time and the peak memory.
struct Launcher {
    int to = -1, from = -1;
};
Launcher g_launcher;

bool read_string(int fd, std::string* out) {
    out->clear();
    char c = 0;
    for (;;) {
        if (read(fd, &c, 1) != 1) return false;
        if (c == '\0') return true;
        out->push_back(c);
    }
}

[[noreturn]] void launcher_loop(int in, int out) {
    for (;;) {
        std::vector<std::string> request;
        std::string part;
        while (read_string(in, &part) && !part.empty()) request.push_back(part);
        if (request.size() < 3) _exit(0);
        pid_t pid = fork();
        if (pid == 0) {
            int input = open(request[0].c_str(), O_RDONLY);
            int output = open(request[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((request[1] + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (input < 0 || output < 0 || err < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(err, 2) < 0) {
                _exit(126);
            }
            std::vector<char*> args;
            for (size_t i = 2; i < request.size(); ++i) args.push_back(const_cast<char*>(request[i].c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        int status = -1;
        rusage use{};
        if (pid < 0 || wait4(pid, &status, 0, &use) != pid) status = -1;
        auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        const double answer[3] = {static_cast<double>(status), ms(use.ru_utime) + ms(use.ru_stime),
                                  static_cast<double>(use.ru_maxrss)};
        if (write(out, answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) _exit(1);
    }
}

void start_launcher() {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) die("pipe");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        close(to[1]);
        close(from[0]);
        launcher_loop(to[0], from[1]);
    }
    close(to[0]);
    close(from[1]);
    g_launcher = Launcher{to[1], from[0]};
}

// Runs argv with standard input from input (or /dev/null when empty) and
// standard output into output; its CPU time and peak memory. Dies when it
// cannot run or fails.
Usage run_tool(const std::vector<std::string>& argv, const std::string& input, const std::string& output) {
    std::string request = (input.empty() ? std::string("/dev/null") : input) + '\0' + output + '\0';
    for (const std::string& a : argv) request += a + '\0';
    request += '\0';
    double answer[3] = {0, 0, 0};
    if (write(g_launcher.to, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
        read(g_launcher.from, answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) {
        die("the launcher of the tools ended");
    }
    const int status = static_cast<int>(answer[0]);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        die(argv[0] + " failed (status " + std::to_string(status) + "), output in " + output + " and " + output +
            ".err");
    }
    return Usage{answer[1], answer[2] / 1024.0};
}

// What a tool printed: the rows (vdbsql's "(N rows)" lines of changes left
// out), each field a number where it reads as one.
Digest read_output(const std::string& path, bool in_order) {
    std::ifstream in(path);
    Digest d;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || (line.front() == '(' && line.back() == ')')) continue;
        ++d.rows;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) {
            char* end = nullptr;
            double v = std::strtod(field.c_str(), &end);
            if (field.empty() || *end != '\0') {
                uint64_t h = 14695981039346656037ull;  // FNV-1a of the field
                for (unsigned char c : field) h = (h ^ c) * 1099511628211ull;
                d.texts += h;
                continue;
            }
            d.sum += v;
            if (in_order) d.in_order.push_back(v);
        }
    }
    // vdbsql reports a failed statement on standard error, kept beside the
    // output.
    std::ifstream errors(path + ".err");
    while (std::getline(errors, line)) {
        if (line.compare(0, 6, "error ") == 0) die("a tool failed: " + line + " (" + path + ".err)");
    }
    return d;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) die("cannot write " + path);
}

// The statements of a workload for each tool: vdbsql takes a statement a
// line (its run is one transaction, committed at the end); sqlite3 takes
// them ended by ";", a transaction where BEGIN and COMMIT say.
struct CliWork {
    std::string name;
    std::string vdb;
    std::string lite;
    bool in_order = false;
};

struct CliLine {
    std::string name;
    std::vector<double> vdb_cpu, lite_cpu, vdb_rss, lite_rss;
};

class CliBench {
public:
    CliBench(const Tools& tools, const std::string& dir, long n)
        : tools_(tools), dir_(dir), n_(n), vdb_db_(dir + "/cli" + std::to_string(n) + ".vdb"),
          lite_db_(dir + "/cli" + std::to_string(n) + ".sqlite") {}

    // Bulk insert, then the queries and changes on what it made.
    void run() {
        bulk_insert();
        std::string s_vdb = "CREATE TABLE s (k INT, label CHAR(10))\n", s_lite = "CREATE TABLE s (k INT, label CHAR(10));\nBEGIN;\n";
        for (long k = 0; k < 1000; ++k) {
            std::string row = "INSERT INTO s VALUES (" + std::to_string(k) + ", 'label" + std::to_string(k) + "')";
            s_vdb += row + "\n";
            s_lite += row + ";\n";
        }
        untimed(s_vdb + "COMMIT\n", s_lite + "COMMIT;\n");
        // u has a tenth of t's rows; its k names rows of t by their ids,
        // scattered over the whole table and each once.
        std::string u_vdb = "CREATE TABLE u (id INT, k INT, w DOUBLE)\n",
                    u_lite = "CREATE TABLE u (id INT, k INT, w DOUBLE);\nBEGIN;\n";
        for (long i = 0; i < std::max(1L, n_ / 10); ++i) {
            const long k = (i * 7919) % n_;
            std::string row = "INSERT INTO u VALUES (" + std::to_string(i) + ", " + std::to_string(k) + ", " +
                              std::to_string(i % 1000) + ".5)";
            u_vdb += row + "\n";
            u_lite += row + ";\n";
        }
        untimed(u_vdb + "COMMIT\n", u_lite + "COMMIT;\n");
        // h holds the ids of half of t's rows (a table cannot be read by a
        // subquery of a DELETE from it in the built-in engine).
        untimed("CREATE TABLE h (id INT)\nINSERT INTO h SELECT id FROM t WHERE grp < 500\nCOMMIT\n",
                "CREATE TABLE h (id INT);\nINSERT INTO h SELECT id FROM t WHERE grp < 500;\n");
        wide_table();
        thirty_columns();
        untimed("CREATE TABLE e (a INT, b CHAR(10), c DOUBLE)\nCOMMIT\n", "CREATE TABLE e (a INT, b CHAR(10), c DOUBLE);\n");
        query("three conditions: COUNT, SUM where grp, val, name",
              "SELECT COUNT(*), SUM(val) FROM t WHERE grp < 500 AND val > 250 AND name > 'm'");
        query("GROUP BY id: COUNT, SUM, MAX, a row a group", "SELECT id, COUNT(*), SUM(val), MAX(grp) FROM t GROUP BY id");
        query("IN (SELECT ... IN (SELECT ...)) nested",
              "SELECT COUNT(*), SUM(val) FROM t WHERE grp IN (SELECT grp FROM t WHERE id IN (SELECT id FROM t WHERE val < 1.5))");
        query("join of t with itself on id", "SELECT COUNT(*), SUM(b.val) FROM t a, t b WHERE a.id = b.id");
        query("correlated COUNT(*) for 100 rows of s",
              "SELECT k FROM s WHERE k < 100 AND 99 < (SELECT COUNT(*) FROM t WHERE t.grp = s.k)");
        query("join of s to t on a number", "SELECT COUNT(*), SUM(t.val) FROM s, t WHERE s.k = t.grp");
        query("join of s, t and u (three tables)",
              "SELECT COUNT(*), SUM(t.val), SUM(u.w) FROM s, t, u WHERE s.k = t.grp AND t.id = u.k");
        query("join of u to t (N/10 x N) on a number", "SELECT COUNT(*), SUM(t.val) FROM u, t WHERE u.k = t.id");
        query("join of t to u (N x N/10) on a number", "SELECT COUNT(*), SUM(u.w) FROM t, u WHERE t.id = u.k");
        query("ORDER BY name (text), every row", "SELECT name, id FROM t ORDER BY name", true);
        query("name LIKE '%123%'", "SELECT COUNT(*), SUM(val) FROM t WHERE name LIKE '%123%'");
        query("name LIKE 'kname1%'", "SELECT COUNT(*), SUM(val) FROM t WHERE name LIKE 'kname1%'");
        query("COUNT(DISTINCT name)", "SELECT COUNT(DISTINCT name) FROM t");
        query("name IN (SELECT name ...), texts",
              "SELECT COUNT(*), SUM(val) FROM t WHERE name IN (SELECT name FROM t WHERE grp < 100)");
        query("name IN (SELECT name ...), every row a member",
              "SELECT COUNT(*), SUM(val) FROM t WHERE name IN (SELECT name FROM t)");
        // Shapes users write that the workloads above do not have.
        query("GROUP BY name (text) with HAVING",
              "SELECT name, COUNT(*), SUM(val) FROM t WHERE grp < 50 GROUP BY name HAVING SUM(val) > 500");
        query("ORDER BY grp DESC, val: two keys, numbers", "SELECT grp, val FROM t ORDER BY grp DESC, val", true);
        query("DISTINCT val (numbers)", "SELECT DISTINCT val FROM t");
        query("id NOT IN (SELECT k FROM u)", "SELECT COUNT(*), SUM(val) FROM t WHERE id NOT IN (SELECT k FROM u)");
        query("join of s to t with extra conditions",
              "SELECT COUNT(*), SUM(t.val) FROM s, t WHERE s.k = t.grp AND t.val > s.k AND s.label > 'label5'");
        query("scalar correlated MAX for 20 rows of s",
              "SELECT k, label FROM s WHERE k < 20 AND 990 < (SELECT MAX(val) FROM t WHERE t.grp = s.k)");
        query("MIN, MAX of text and number, AVG", "SELECT MIN(name), MAX(name), MIN(val), MAX(val), AVG(val) FROM t");
        query("BETWEEN on a number and a text",
              "SELECT COUNT(*), SUM(val) FROM t WHERE val BETWEEN 100 AND 200 AND name BETWEEN 'c' AND 'f'");
        query("GROUP BY grp, ORDER BY an aggregate DESC",
              "SELECT grp, COUNT(*), AVG(val) FROM t GROUP BY grp ORDER BY 3 DESC");
        query("number IN (SELECT name ...), texts",
              "SELECT COUNT(*), SUM(val) FROM t WHERE grp + 1000 IN (SELECT name FROM t WHERE grp < 100)");
        query("join of t to u on an expression (t.id = u.k + 1)",
              "SELECT COUNT(*), SUM(u.w) FROM t, u WHERE t.id = u.k + 1");
        query("join of s to t on expressions of both",
              "SELECT COUNT(*), SUM(t.val) FROM s, t WHERE s.k + 1 = t.grp - 1 AND t.val > 10");
        query("GROUP BY s.label over a join of s to t",
              "SELECT s.label, COUNT(*), SUM(t.val) FROM s, t WHERE s.k = t.grp GROUP BY s.label");
        query("GROUP BY t.grp over a join of t to u",
              "SELECT t.grp, COUNT(*) FROM t, u WHERE t.id = u.k GROUP BY t.grp");
        query("NOT EXISTS correlated, for 20 rows of s",
              "SELECT COUNT(*) FROM s WHERE k < 20 AND NOT EXISTS (SELECT id FROM t WHERE t.grp = s.k AND t.val < 5)");
        query("= (SELECT MAX(val) ...), a scalar subquery read once",
              "SELECT id FROM t WHERE val = (SELECT MAX(val) FROM t)");
        query("grp IN a list of six numbers", "SELECT COUNT(*) FROM t WHERE grp IN (1, 5, 7, 99, 500, 777)");
        query("= (SELECT MIN(k) FROM s), a scalar subquery of another table",
              "SELECT COUNT(*) FROM t WHERE grp = (SELECT MIN(k) FROM s)");
        query("join of t to s with a condition on t", "SELECT t.name, s.label FROM t, s WHERE t.grp = s.k AND t.val < 1");
        query("a condition and an OR of a number and a LIKE",
              "SELECT COUNT(*) FROM t WHERE val > 500 AND (grp < 100 OR name LIKE 'a%')");
        query("MAX - MIN, SUM of an expression", "SELECT MAX(val) - MIN(val), SUM(grp * 2 + 0.5) FROM t");
        query("> (SELECT AVG(val) ...) of the same table", "SELECT COUNT(*) FROM t WHERE val > (SELECT AVG(val) FROM t)");
        query("join of u to t with name LIKE '%9%'", "SELECT COUNT(*) FROM u, t WHERE u.k = t.id AND t.name LIKE '%9%'");
        query("GROUP BY name, ORDER BY the count DESC, name",
              "SELECT name, COUNT(*) FROM t GROUP BY name ORDER BY 2 DESC, 1", true);
        // Everyday shapes of other kinds: expressions in the select list
        // and the sort keys, two grouping columns, HAVING on an expression,
        // a correlated test for every row, a join's empty result, wide rows with
        // long texts and columns mostly null.
        query("expressions of several columns, half the rows",
              "SELECT id + grp, val * grp - id FROM t WHERE grp < 500");
        query("ORDER BY an expression (by its place), then id", "SELECT id, val - grp FROM t ORDER BY 2, 1", true);
        query("join of s to t, ORDER BY two texts, DESC and ASC",
              "SELECT s.label, t.name, t.id FROM s, t WHERE s.k = t.grp AND t.val < 50 ORDER BY s.label DESC, t.name",
              true);
        query("GROUP BY two columns, a number and a real",
              "SELECT grp, val, COUNT(*), MIN(name) FROM t GROUP BY grp, val");
        query("HAVING on AVG of an expression",
              "SELECT grp, COUNT(*), AVG(val * 2 - grp) FROM t GROUP BY grp HAVING AVG(val * 2 - grp) > 500");
        query("join of u to t, GROUP BY, ORDER BY an aggregate DESC",
              "SELECT t.grp, COUNT(*), SUM(u.w) FROM u, t WHERE u.k = t.id GROUP BY t.grp ORDER BY 3 DESC, 1", true);
        query("NOT EXISTS correlated, for every row of u",
              "SELECT COUNT(*) FROM u WHERE NOT EXISTS (SELECT k FROM s WHERE s.k = u.id)");
        query("join of s to t, COUNT(*) of an empty result",
              "SELECT COUNT(*), SUM(t.val) FROM s, t WHERE s.k = t.grp AND t.val < 0");
        query("wide rows: conditions on long texts, 11 columns",
              "SELECT COUNT(*), SUM(v1), MAX(t1), MIN(t2) FROM w WHERE t1 > 'm' AND v3 < 500 AND t3 LIKE '%5%'");
        query("columns mostly null: IS NULL, COUNT, SUM",
              "SELECT COUNT(*), COUNT(n1), SUM(n2), COUNT(n3), SUM(v2) FROM w WHERE n1 IS NULL OR n2 > 10");
        query("ORDER BY a long text equal in its first 91 bytes", "SELECT id, t1 FROM w ORDER BY t1", true);
        // Everyday kinds of a later audit: a text sort descending, two-column
        // DISTINCT, a distinct count a group, negated tests, empty inputs,
        // NULLs grouped and joined, a 30-column table, one query run again
        // and again in a session, and changes of every row, most rows and
        // many small transactions.
        query("ORDER BY name DESC (text), every row", "SELECT name, id FROM t ORDER BY name DESC", true);
        query("SELECT DISTINCT of two columns", "SELECT DISTINCT grp, val FROM t");
        query("GROUP BY grp, COUNT(DISTINCT name)", "SELECT grp, COUNT(DISTINCT name) FROM t GROUP BY grp");
        query("NOT LIKE and NOT BETWEEN",
              "SELECT COUNT(*), SUM(val) FROM t WHERE name NOT LIKE '%5%' AND val NOT BETWEEN 100 AND 900");
        queries("aggregates of an empty table and of an empty result",
                {"SELECT COUNT(*), SUM(a), MIN(b), MAX(c), AVG(c) FROM e",
                 "SELECT COUNT(*), SUM(val), MIN(name), AVG(val) FROM t WHERE grp > 5000",
                 "SELECT grp, COUNT(*) FROM t WHERE val < 0 GROUP BY grp"});
        query("GROUP BY a column mostly null", "SELECT n1, COUNT(*), SUM(v1), MAX(n3) FROM w GROUP BY n1");
        query("join on a column mostly null", "SELECT COUNT(*), SUM(w.v1), MIN(s.label) FROM w, s WHERE w.n1 = s.k");
        query("30 columns: conditions and sums of many",
              "SELECT COUNT(*), SUM(c3), SUM(c15), MAX(c25), MIN(c29), AVG(c9 + c19) FROM x WHERE c1 < 500 AND "
              "c28 > 'm' AND c12 > 10");
        query("30 columns: SELECT * of a tenth of the rows", "SELECT * FROM x WHERE c2 < 100");
        {
            std::vector<std::string> lookups;
            for (long i = 0; i < 1000; ++i) lookups.push_back("SELECT label FROM s WHERE k = " + std::to_string((i * 7) % 1000));
            queries("1,000 lookups in s in one session", lookups);
        }
        queries("the same scan of t 10 times in one session",
                std::vector<std::string>(10, "SELECT COUNT(*), SUM(val) FROM t WHERE grp = 7 OR name > 'y'"));
        change("UPDATE a text column WHERE grp IN (SELECT k ...), committed",
               "UPDATE t SET name = 'chosen' WHERE grp IN (SELECT k FROM s WHERE label < 'label2')", true,
               "SELECT COUNT(*), SUM(val), MIN(name), MAX(name) FROM t WHERE name = 'chosen' OR grp < 20");
        change("UPDATE every row, committed", "UPDATE t SET grp = grp + 1, name = 'x'", true);
        change("DELETE every row, committed", "DELETE FROM t", true);
        scan_after_change("a scan after a DELETE of 90% of the rows", "DELETE FROM t WHERE grp >= 100",
                          "SELECT COUNT(*), SUM(val), MAX(name) FROM t");
        insert_select();
        small_update_commits();
        change("UPDATE two columns by expressions of several, committed",
               "UPDATE t SET val = val / 2 + grp, grp = 999 - grp WHERE val < 100", true);
        change("DELETE by a text condition, committed", "DELETE FROM t WHERE name < 'c' OR name LIKE '%77%'", true);
        change("UPDATE a text column WHERE name LIKE, committed", "UPDATE t SET name = 'renamed' WHERE name LIKE 'b%'",
               true);
        change("DELETE WHERE grp IN (SELECT k FROM s ...), committed",
               "DELETE FROM t WHERE grp IN (SELECT k FROM s WHERE k < 300)", true);
        change("UPDATE 10% of rows, committed", "UPDATE t SET val = val + 1 WHERE grp < 100", false);
        change("DELETE 10% of rows, committed", "DELETE FROM t WHERE grp >= 900", true);
        change("DELETE half WHERE id IN (SELECT id FROM h), committed",
               "DELETE FROM t WHERE id IN (SELECT id FROM h)", true);
        mixed_transaction();
        single_commits();
        print();
    }

private:
    std::string file(const std::string& name) const { return dir_ + "/cli-" + name; }

    Usage run_vdb(const std::string& statements, const std::string& output) {
        write_file(file("vdb.sql"), statements);
        return run_tool({tools_.vdbsql, vdb_db_, file("vdb.sql")}, "", output);
    }
    Usage run_lite(const std::string& statements, const std::string& output) {
        write_file(file("lite.sql"), statements);
        return run_tool({tools_.sqlite3, "-batch", "-tabs", "-nullvalue", "NULL", lite_db_}, file("lite.sql"), output);
    }
    void untimed(const std::string& vdb, const std::string& lite) {
        run_vdb(vdb, file("vdb.out"));
        run_lite(lite, file("lite.out"));
    }
    void check(const std::string& name, bool in_order) {
        Digest v = read_output(file("vdb.out"), in_order);
        Digest l = read_output(file("lite.out"), in_order);
        agree(name + " (command-line tools)", v, l, "sqlite3");
    }
    // One timed run of each tool in turn; rows compared after each pair.
    void timed(CliLine& line, const std::string& vdb, const std::string& lite, bool in_order) {
        Usage v = run_vdb(vdb, file("vdb.out"));
        Usage l = run_lite(lite, file("lite.out"));
        line.vdb_cpu.push_back(v.cpu_ms);
        line.lite_cpu.push_back(l.cpu_ms);
        line.vdb_rss.push_back(v.max_rss_mb);
        line.lite_rss.push_back(l.max_rss_mb);
        check(line.name, in_order);
    }

    // Each run makes both databases afresh and fills t with n rows in one
    // transaction; the last run's table stays.
    void bulk_insert() {
        std::string vdb = "CREATE TABLE t (id INT, grp INT, val DOUBLE, name CHAR(20))\n";
        std::string lite = "CREATE TABLE t (id INT, grp INT, val DOUBLE, name CHAR(20));\nBEGIN;\n";
        for (long i = 0; i < n_; ++i) {
            std::string row = "INSERT INTO t " + row_values(i);
            vdb += row + "\n";
            lite += row + ";\n";
        }
        vdb += "COMMIT\n";
        lite += "COMMIT;\n";
        CliLine line{"bulk insert, one transaction, " + std::to_string(n_) + " lines", {}, {}, {}, {}};
        for (int r = 0; r < kCliRuns; ++r) {
            fresh_databases();
            timed(line, vdb, lite, false);
            // grp is summed as a DOUBLE: past about 4M rows its sum leaves
            // the INTEGER range the engine's sums of integers keep to.
            untimed("SELECT COUNT(*), SUM(val), SUM(grp * 1.0), MAX(id) FROM t\n",
                    "SELECT COUNT(*), SUM(val), SUM(grp * 1.0), MAX(id) FROM t;\n");
            check(line.name, false);
        }
        lines_.push_back(line);
    }
    // "VALUES (...)" of row i of t: id i, grp of 1,000 values, val in 0 to
    // 999.99, a name whose first letter is spread over the alphabet.
    std::string row_values(long i) const {
        const long hundredths = (i * 7919) % 100000;
        char name[32];
        std::snprintf(name, sizeof name, "%cname%06ld", static_cast<char>('a' + (i * 11) % 26), (i * 31) % n_);
        char hundredths_text[8];
        std::snprintf(hundredths_text, sizeof hundredths_text, "%02ld", hundredths % 100);
        return "VALUES (" + std::to_string(i) + ", " + std::to_string((i * 37) % 1000) + ", " +
               std::to_string(hundredths / 100) + "." + hundredths_text + ", '" + name + "')";
    }
    // 1,000 one-row INSERTs into t, each committed on its own.
    void single_commits() {
        const std::string name = "1,000 single-row INSERT + COMMIT";
        if (!selected(name)) return;
        CliLine line{name, {}, {}, {}, {}};
        for (int r = 0; r < kCliRuns; ++r) {
            std::string vdb, lite;
            for (long i = 0; i < 1000; ++i) {
                std::string row = "INSERT INTO t " + row_values(n_ + r * 1000 + i);
                vdb += row + "\nCOMMIT\n";
                lite += row + ";\n";
            }
            timed(line, vdb, lite, false);
            untimed("SELECT COUNT(*), SUM(val), SUM(grp * 1.0) FROM t\n", "SELECT COUNT(*), SUM(val), SUM(grp * 1.0) FROM t;\n");
            check(name, false);
        }
        lines_.push_back(line);
    }
    // One transaction of 1,000 INSERTs into t, each followed by an UPDATE
    // of a row of s by its key.
    void mixed_transaction() {
        const std::string name = "1,000 INSERTs and 1,000 UPDATEs in one transaction";
        if (!selected(name)) return;
        CliLine line{name, {}, {}, {}, {}};
        for (int r = 0; r < kCliRuns; ++r) {
            std::string vdb, lite = "BEGIN;\n";
            for (long i = 0; i < 1000; ++i) {
                const std::string insert = "INSERT INTO t " + row_values(n_ + 100000 + r * 1000 + i);
                const std::string update = "UPDATE s SET label = 'changed" + std::to_string(r) +
                                           "' WHERE k = " + std::to_string((i * 7) % 1000);
                vdb += insert + "\n" + update + "\n";
                lite += insert + ";\n" + update + ";\n";
            }
            timed(line, vdb + "COMMIT\n", lite + "COMMIT;\n", false);
            const std::string sums = "SELECT COUNT(*), SUM(val), SUM(grp * 1.0) FROM t\n"
                                     "SELECT COUNT(*), SUM(k) FROM s WHERE label = 'changed" +
                                     std::to_string(r) + "'\n";
            std::string sums_lite = sums;
            for (size_t at = sums_lite.find('\n'); at != std::string::npos; at = sums_lite.find('\n', at + 2)) {
                sums_lite.insert(at, ";");
            }
            untimed(sums, sums_lite);
            check(name, false);
        }
        lines_.push_back(line);
    }
    // w has a tenth of t's rows (at least one) of 11 columns: two long
    // texts, the first equal to the others of its first letter in its first
    // 91 bytes, and three columns mostly null.
    void wide_table() {
        const long m = std::max(1L, n_ / 10);
        std::string vdb = "CREATE TABLE w (id INT, grp INT, v1 DOUBLE, v2 DOUBLE, v3 INT, t1 CHAR(120), "
                          "t2 CHAR(120), t3 CHAR(40), n1 INT, n2 DOUBLE, n3 CHAR(20))\n";
        std::string lite = "CREATE TABLE w (id INT, grp INT, v1 DOUBLE, v2 DOUBLE, v3 INT, t1 CHAR(120), "
                           "t2 CHAR(120), t3 CHAR(40), n1 INT, n2 DOUBLE, n3 CHAR(20));\nBEGIN;\n";
        const std::string filler(90, 'x');
        for (long i = 0; i < m; ++i) {
            char t1[128], t2[128], t3[48];
            std::snprintf(t1, sizeof t1, "%c%s%08ld", static_cast<char>('a' + (i * 11) % 26), filler.c_str(),
                          (i * 31) % m);
            std::snprintf(t2, sizeof t2, "a long text of the second column, %ld, that goes on for a while", i);
            std::snprintf(t3, sizeof t3, "third %ld", (i * 13) % 100000);
            std::string row = "INSERT INTO w VALUES (" + std::to_string(i) + ", " + std::to_string((i * 37) % 1000) +
                              ", " + std::to_string(i % 1000) + ".25, " + std::to_string((i * 13) % 500) + ".5, " +
                              std::to_string((i * 7) % 1000) + ", '" + t1 + "', '" + t2 + "', '" + t3 + "', " +
                              (i % 10 == 0 ? std::to_string(i % 100) : "NULL") + ", " +
                              (i % 7 == 0 ? std::to_string(i % 50) + ".5" : "NULL") + ", " +
                              (i % 13 == 0 ? "'n" + std::to_string(i) + "'" : "NULL") + ")";
            vdb += row + "\n";
            lite += row + ";\n";
        }
        untimed(vdb + "COMMIT\n", lite + "COMMIT;\n");
    }
    // x has a tenth of t's rows (at least one) of 30 columns: an id, nine
    // numbers, ten reals and ten short texts.
    void thirty_columns() {
        const long m = std::max(1L, n_ / 10);
        std::string columns = "c0 INT";
        for (int c = 1; c < 30; ++c) {
            columns += ", c" + std::to_string(c) + (c < 10 ? " INT" : c < 20 ? " DOUBLE" : " CHAR(12)");
        }
        std::string vdb = "CREATE TABLE x (" + columns + ")\n";
        std::string lite = "CREATE TABLE x (" + columns + ");\nBEGIN;\n";
        for (long i = 0; i < m; ++i) {
            std::string row = "INSERT INTO x VALUES (" + std::to_string(i);
            for (int c = 1; c < 30; ++c) {
                const long v = (i * (7 + 2 * c) + c * 101) % 1000;
                if (c < 10) {
                    row += ", " + std::to_string(v);
                } else if (c < 20) {
                    row += ", " + std::to_string(v) + "." + std::to_string(c % 10) + "5";
                } else {
                    row += std::string(", '") + static_cast<char>('a' + v % 26) + "col" + std::to_string(v) + "'";
                }
            }
            row += ")";
            vdb += row + "\n";
            lite += row + ";\n";
        }
        untimed(vdb + "COMMIT\n", lite + "COMMIT;\n");
    }
    void fresh_databases() {
        std::error_code ec;
        if (std::filesystem::exists(vdb_db_)) {
            write_file(file("system.sql"), "DROP DATABASE '" + vdb_db_ + "'\n");
            run_tool({tools_.vdbsql, "@SYSTEM", file("system.sql")}, "", file("system.out"));
        }
        std::filesystem::remove(lite_db_, ec);
        write_file(file("system.sql"), "CREATE DATABASE '" + vdb_db_ + "'\n");
        run_tool({tools_.vdbsql, "@SYSTEM", file("system.sql")}, "", file("system.out"));
    }
    // Several statements in one run of each tool.
    void queries(const std::string& name, const std::vector<std::string>& statements) {
        if (!selected(name)) return;
        std::string vdb, lite;
        for (const std::string& q : statements) {
            vdb += q + "\n";
            lite += q + ";\n";
        }
        CliLine line{name, {}, {}, {}, {}};
        for (int r = 0; r < kCliRuns; ++r) timed(line, vdb, lite, false);
        lines_.push_back(line);
    }
    // A query timed on the tables as a change left them (committed,
    // untimed); the tables as they were before are put back after.
    void scan_after_change(const std::string& name, const std::string& change, const std::string& sql) {
        if (!selected(name)) return;
        const auto copy = std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy_file(vdb_db_, vdb_db_ + ".saved", copy);
        std::filesystem::copy_file(lite_db_, lite_db_ + ".saved", copy);
        untimed(change + "\nCOMMIT\n", change + ";\n");
        query(name, sql);
        std::filesystem::rename(vdb_db_ + ".saved", vdb_db_);
        std::filesystem::rename(lite_db_ + ".saved", lite_db_);
    }
    // A copy of every row of t into a new table, committed; the table is
    // dropped after each run (untimed).
    void insert_select() {
        const std::string name = "INSERT INTO a new table SELECT every row of t, committed";
        if (!selected(name)) return;
        CliLine line{name, {}, {}, {}, {}};
        const std::string create = "CREATE TABLE t2 (id INT, grp INT, val DOUBLE, name CHAR(20))";
        const std::string copy = "INSERT INTO t2 SELECT id, grp, val, name FROM t WHERE val >= 0";
        const std::string sums = "SELECT COUNT(*), SUM(val), SUM(grp * 1.0), MIN(name), MAX(name) FROM t2";
        for (int r = 0; r < kCliRuns; ++r) {
            timed(line, create + "\n" + copy + "\nCOMMIT\n", create + ";\nBEGIN;\n" + copy + ";\nCOMMIT;\n", false);
            untimed(sums + "\nDROP TABLE t2\nCOMMIT\n", sums + ";\nDROP TABLE t2;\n");
            check(name, false);
        }
        lines_.push_back(line);
    }
    // 1,000 UPDATEs of one row of s by its key, each committed on its own.
    void small_update_commits() {
        const std::string name = "1,000 single-row UPDATE + COMMIT";
        if (!selected(name)) return;
        CliLine line{name, {}, {}, {}, {}};
        for (int r = 0; r < kCliRuns; ++r) {
            std::string vdb, lite;
            for (long i = 0; i < 1000; ++i) {
                const std::string update = "UPDATE s SET label = 'c" + std::to_string(r) + "_" + std::to_string(i) +
                                           "' WHERE k = " + std::to_string((i * 7) % 1000);
                vdb += update + "\nCOMMIT\n";
                lite += update + ";\n";
            }
            timed(line, vdb, lite, false);
            untimed("SELECT COUNT(*), SUM(k), MIN(label), MAX(label) FROM s\n",
                    "SELECT COUNT(*), SUM(k), MIN(label), MAX(label) FROM s;\n");
            check(name, false);
        }
        lines_.push_back(line);
    }
    void query(const std::string& name, const std::string& sql, bool in_order = false) {
        if (!selected(name)) return;
        CliLine line{name, {}, {}, {}, {}};
        for (int r = 0; r < kCliRuns; ++r) timed(line, sql + "\n", sql + ";\n", in_order);
        lines_.push_back(line);
    }
    // A change, committed, run kCliRuns times; the table's count and sums
    // (or what sums selects) compared after each. With restore, each run
    // starts from the databases as they were before the first, and they are
    // put back after the last (copied aside and back, untimed).
    void change(const std::string& name, const std::string& statement, bool restore,
                const std::string& sums = "SELECT COUNT(*), SUM(val), SUM(grp * 1.0) FROM t") {
        if (!selected(name)) return;
        CliLine line{name, {}, {}, {}, {}};
        const auto copy = std::filesystem::copy_options::overwrite_existing;
        if (restore) {
            std::filesystem::copy_file(vdb_db_, vdb_db_ + ".saved", copy);
            std::filesystem::copy_file(lite_db_, lite_db_ + ".saved", copy);
        }
        for (int r = 0; r < kCliRuns; ++r) {
            if (restore && r > 0) {
                std::filesystem::copy_file(vdb_db_ + ".saved", vdb_db_, copy);
                std::filesystem::copy_file(lite_db_ + ".saved", lite_db_, copy);
            }
            timed(line, statement + "\nCOMMIT\n", statement + ";\n", false);
            untimed(sums + "\n", sums + ";\n");
            check(name, false);
        }
        if (restore) {
            std::filesystem::rename(vdb_db_ + ".saved", vdb_db_);
            std::filesystem::rename(lite_db_ + ".saved", lite_db_);
        }
        lines_.push_back(line);
    }
    void print() const {
        const char* ctype = std::getenv("LC_ALL");
        if (ctype == nullptr || *ctype == '\0') ctype = std::getenv("LC_CTYPE");
        if (ctype == nullptr || *ctype == '\0') ctype = std::getenv("LANG");
        std::printf("\nN = %ld rows, command-line tools (vdbsql against sqlite3 %s), a fresh process per run, "
                    "locale %s; CPU the best and memory the median of %d runs in turns\n",
                    n_, sqlite3_libversion(), ctype != nullptr && *ctype != '\0' ? ctype : "C", kCliRuns);
        std::printf("%-50s %12s %12s %7s %10s %11s %7s\n", "workload", "vdbsql CPU", "sqlite3 CPU", "ratio",
                    "vdbsql RSS", "sqlite3 RSS", "ratio");
        for (const CliLine& l : lines_) {
            double vc = min_of(l.vdb_cpu), lc = min_of(l.lite_cpu);
            double vr = median_of(l.vdb_rss), lr = median_of(l.lite_rss);
            std::printf("%-50s %9.1f ms %9.1f ms %7.2f %7.1f MB %8.1f MB %7.2f\n", l.name.c_str(), vc, lc,
                        lc > 0 ? vc / lc : 0.0, vr, lr, lr > 0 ? vr / lr : 0.0);
        }
    }

    Tools tools_;
    std::string dir_;
    long n_;
    std::string vdb_db_, lite_db_;
    std::vector<CliLine> lines_;
};

void print_table(long n) {
    std::printf("\nN = %ld rows; SQLite %s, no indexes; medians of %d runs in turns (%s)\n", n,
                sqlite3_libversion(), kRuns, g_cpu_time ? "CPU time" : "wall time");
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

constexpr const char* kUsage =
    "usage: vdb_vs_sqlite [--only TEXT]... [--cpu] [--cli [--vdbsql PATH] [--sqlite3 PATH]] "
    "[SIZE (100 to 5000000)...] [DIR]\n";

int main(int argc, char** argv) {
    std::vector<long> sizes;
    std::string dir;
    bool cli = false;
    // vdbsql of the same build tree, sqlite3 from the PATH.
    Tools tools{(std::filesystem::path(argv[0]).parent_path() / ".." / "tools" / "vdbsql").string(), "sqlite3"};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s"
                        "Runs each workload on the built-in engine and on SQLite over tables of SIZE rows\n"
                        "(10000 and 100000 when none is given), in DIR or a new directory under /tmp,\n"
                        "and prints the times and their ratios. --only runs the workloads whose names\n"
                        "contain TEXT (the bulk insert is then left out unless named). --cpu times\n"
                        "them by the process's CPU time instead of the wall clock.\n"
                        "--cli runs each workload instead as a fresh process of the command-line tools,\n"
                        "vdbsql (PATH: default ../tools/vdbsql beside this program) and sqlite3 (default\n"
                        "from the PATH), and prints their CPU times and peak memory (max RSS).\n",
                        kUsage);
            return 0;
        }
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            g_only.push_back(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--cli") == 0) {
            cli = true;
            continue;
        }
        if (std::strcmp(argv[i], "--cpu") == 0) {
            g_cpu_time = true;
            continue;
        }
        if (std::strcmp(argv[i], "--vdbsql") == 0 && i + 1 < argc) {
            tools.vdbsql = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--sqlite3") == 0 && i + 1 < argc) {
            tools.sqlite3 = argv[++i];
            continue;
        }
        char* end = nullptr;
        long n = std::strtol(argv[i], &end, 10);
        if (end != argv[i] && *end == '\0') {
            if (n < 100 || n > 5000000) {
                std::fprintf(stderr, "%s", kUsage);
                return 2;
            }
            sizes.push_back(n);
        } else {
            dir = argv[i];
        }
    }
    // Before anything large is made here (see Launcher).
    if (cli) start_launcher();
    if (sizes.empty()) sizes = {10000, 100000};
    bool own_dir = dir.empty();
    if (own_dir) {
        char pattern[] = "/tmp/vdb-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) die("cannot make a directory");
        dir = pattern;
    }
    // The built-in engine's temporary files go there too.
    setenv("TMP", dir.c_str(), 1);

    if (cli) {
        for (long n : sizes) {
            CliBench(tools, dir, n).run();
            std::fflush(stdout);
        }
    } else {
        std::printf("vdb_vs_sqlite: built-in engine at its defaults (sync at commit); SQLite at its defaults "
                    "(synchronous=FULL) and with synchronous=OFF\n");
        // Before any database of this process is open: the writer is a child.
        readers_beside_a_writer(dir);
        for (long n : sizes) {
            run_size(n, dir);
            print_table(n);
            std::fflush(stdout);
        }
    }
    std::printf("\nresults agree: %s\n", g_agree ? "yes" : "no");
    for (const std::string& d : g_disagreements) std::printf("  %s\n", d.c_str());

    if (own_dir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return g_agree ? 0 : 1;
}
