// vdb_vs_sqlite: runs the same workloads on the built-in engine (through its
// C interface) and on the system's SQLite in one run, and prints per workload
// both times and their ratio (built-in / SQLite). It reports; it gates
// nothing.
//
//   vdb_vs_sqlite [N] [DIR]
//
// N is the number of rows of the main table (default 20000); DIR the
// directory for the two database files (default: a fresh one under /tmp,
// removed at the end). SQLite runs with synchronous=OFF and
// automatic_index=OFF and no indexes, so both engines scan. Each query runs
// five times per engine, the engines taking turns, and the table gives the
// median time and the ratio of the medians and of the minimums; a workload
// that changes the data runs once. Each query's rows are fetched to the end,
// and both engines' results are checked against each other.
#include <sqlite3.h>
#include <sys/stat.h>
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

long file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// ---- The built-in engine ----------------------------------------------------------

class Vdb {
public:
    explicit Vdb(const std::string& path) : path_(path) {
        VdbDatabase* system = nullptr;
        check(vdb_connect(&system, "@SYSTEM"), "connect @SYSTEM");
        run_on(system, "CREATE DATABASE '" + path + "'");
        vdb_disconnect(system);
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
    explicit Lite(const std::string& path) : path_(path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) die("sqlite: cannot open " + path);
        run("PRAGMA synchronous=OFF");
        run("PRAGMA automatic_index=OFF");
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

// One line of the table: the median and the minimum of the runs of each
// engine (a workload that changes the data runs once: both are that run).
struct Line {
    std::string name;
    double vdb = 0;
    double lite = 0;
    const char* unit = "ms";
    double vdb_min = -1;
    double lite_min = -1;
    int runs = 1;
};

// Runs of one workload per engine, taken in alternation.
constexpr int kRuns = 5;

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}
double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

std::vector<Line> g_lines;
bool g_agree = true;
std::vector<std::string> g_disagreements;

void agree(const std::string& what, const Digest& a, const Digest& b) {
    if (a.same_as(b)) return;
    g_agree = false;
    char text[256];
    std::snprintf(text, sizeof text, "%s: built-in %ld rows, sum %.6g; SQLite %ld rows, sum %.6g", what.c_str(),
                  a.rows, a.sum, b.rows, b.sum);
    g_disagreements.push_back(text);
}

// Times a query on both engines, repeated with a parameter list per run; the
// two engines take turns, kRuns times each.
void compare_query(const std::string& name, const std::string& vdb_sql, const std::string& lite_sql,
                   const std::vector<std::vector<Param>>& runs, Vdb& vdb, Lite& lite) {
    Line line{name};
    std::vector<double> tv, tl;
    for (int r = 0; r < kRuns; ++r) {
        Digest dv, dl;
        tv.push_back(elapsed_ms([&] {
            Vdb::Statement st(vdb, vdb_sql);
            for (const auto& params : runs) {
                st.execute(params);
                Digest d = st.fetch_all();
                dv.rows += d.rows;
                dv.sum += d.sum;
            }
        }));
        tl.push_back(elapsed_ms([&] {
            Lite::Statement st(lite, lite_sql);
            for (const auto& params : runs) {
                st.bind(params);
                Digest d = st.step_all();
                dl.rows += d.rows;
                dl.sum += d.sum;
            }
        }));
        if (r == 0) agree(name, dv, dl);
    }
    line.vdb = median_of(tv);
    line.lite = median_of(tl);
    line.vdb_min = min_of(tv);
    line.lite_min = min_of(tl);
    line.runs = kRuns;
    g_lines.push_back(line);
}

// Two tables of m rows each joined on an unindexed key, every key matching
// one row of the other table.
void join_both_growing(long m, Vdb& vdb, Lite& lite) {
    const std::string a = "ga" + std::to_string(m), b = "gb" + std::to_string(m);
    for (const std::string& sql : {"CREATE TABLE " + a + " (k INT, x INT)", "CREATE TABLE " + b + " (k INT, y INT)"}) {
        vdb.run(sql);
        lite.run(sql);
    }
    Vdb::Statement va(vdb, "INSERT INTO " + a + " VALUES (:k, :x)");
    Vdb::Statement vb(vdb, "INSERT INTO " + b + " VALUES (:k, :y)");
    lite.run("BEGIN");
    Lite::Statement la(lite, "INSERT INTO " + a + " VALUES (?, ?)");
    Lite::Statement lb(lite, "INSERT INTO " + b + " VALUES (?, ?)");
    for (long i = 0; i < m; ++i) {
        std::vector<Param> pa{int_param(static_cast<int32_t>(i)), int_param(static_cast<int32_t>(i % 13))};
        std::vector<Param> pb{int_param(static_cast<int32_t>((i * 7) % m)), int_param(static_cast<int32_t>(i % 17))};
        va.execute(pa);
        vb.execute(pb);
        la.bind(pa);
        la.step_all();
        lb.bind(pb);
        lb.step_all();
    }
    vdb.commit();
    lite.run("COMMIT");
    const std::string sql = "SELECT COUNT(*), SUM(" + a + ".x + " + b + ".y) FROM " + a + ", " + b + " WHERE " + a +
                            ".k = " + b + ".k";
    compare_query("join " + std::to_string(m) + " x " + std::to_string(m) + " on an unindexed key", sql, sql, {{}},
                  vdb, lite);
}

// IN (SELECT ...) nested nine deep over a table of six rows.
void nested_in(Vdb& vdb, Lite& lite) {
    for (const char* sql : {"CREATE TABLE six (v INT)"}) {
        vdb.run(sql);
        lite.run(sql);
    }
    for (int v = 1; v <= 6; ++v) {
        const std::string sql = "INSERT INTO six VALUES (" + std::to_string(v) + ")";
        vdb.run(sql);
        lite.run(sql);
    }
    vdb.commit();
    std::string sql = "SELECT COUNT(*) FROM six WHERE v IN (SELECT v FROM six";
    for (int level = 0; level < 8; ++level) sql += " WHERE v IN (SELECT v FROM six";
    sql += std::string(9, ')');
    compare_query("IN (SELECT ...) nested nine deep, 6 rows", sql, sql, {{}}, vdb, lite);
}

std::string name_of(long i, long n) {
    char text[32];
    std::snprintf(text, sizeof text, "name%06ld", (i * 31) % n);
    return text;
}

void run_all(long n, const std::string& dir) {
    Vdb vdb(dir + "/bench.vdb");
    Lite lite(dir + "/bench.sqlite");
    const char* kCreate = "CREATE TABLE t (id INT, grp INT, val DOUBLE, name CHAR(20))";
    vdb.run(kCreate);
    lite.run(kCreate);

    auto row = [n](long i) {
        Param name;
        name.kind = Param::text;
        name.s = name_of(i, n);
        Param val;
        val.kind = Param::real;
        val.d = static_cast<double>((i * 7919) % 10007) / 10.0;
        return std::vector<Param>{int_param(static_cast<int32_t>(i)), int_param(static_cast<int32_t>(i % 100)), val,
                                  name};
    };

    Line insert{"insert " + std::to_string(n) + " rows, one transaction, prepared"};
    insert.vdb = elapsed_ms([&] {
        Vdb::Statement st(vdb, "INSERT INTO t VALUES (:id, :grp, :val, :name)");
        for (long i = 0; i < n; ++i) st.execute(row(i));
        vdb.commit();
    });
    insert.lite = elapsed_ms([&] {
        lite.run("BEGIN");
        Lite::Statement st(lite, "INSERT INTO t VALUES (?, ?, ?, ?)");
        for (long i = 0; i < n; ++i) {
            st.bind(row(i));
            st.step_all();
        }
        lite.run("COMMIT");
    });
    g_lines.push_back(insert);

    Line size_full{"file size after " + std::to_string(n) + " inserts"};
    size_full.unit = "KiB";
    size_full.vdb = static_cast<double>(file_size(vdb.path())) / 1024.0;
    size_full.lite = static_cast<double>(file_size(lite.path())) / 1024.0;


    compare_query("full scan: COUNT(*), SUM(val)", "SELECT COUNT(*), SUM(val) FROM t",
                  "SELECT COUNT(*), SUM(val) FROM t", {{}}, vdb, lite);

    std::vector<std::vector<Param>> lookups;
    for (int k = 0; k < 20; ++k) lookups.push_back({int_param(static_cast<int32_t>((k * 7919L) % n))});
    compare_query("point lookup on unindexed id (20 runs)", "SELECT id, val FROM t WHERE id = :k",
                  "SELECT id, val FROM t WHERE id = ?", lookups, vdb, lite);

    std::vector<std::vector<Param>> ranges;
    long width = n / 100 > 0 ? n / 100 : 1;
    for (int k = 0; k < 10; ++k) {
        long lo = (k * 7919L) % n;
        ranges.push_back({int_param(static_cast<int32_t>(lo)), int_param(static_cast<int32_t>(lo + width - 1))});
    }
    compare_query("range scan, 1% of rows (10 runs)", "SELECT id, val FROM t WHERE id BETWEEN :lo AND :hi",
                  "SELECT id, val FROM t WHERE id BETWEEN ? AND ?", ranges, vdb, lite);

    compare_query("GROUP BY grp (100 groups): COUNT, SUM", "SELECT grp, COUNT(*), SUM(val) FROM t GROUP BY grp",
                  "SELECT grp, COUNT(*), SUM(val) FROM t GROUP BY grp", {{}}, vdb, lite);
    compare_query("ORDER BY val DESC, all rows", "SELECT id, val FROM t ORDER BY val DESC",
                  "SELECT id, val FROM t ORDER BY val DESC", {{}}, vdb, lite);

    Line del{"delete half the rows, one transaction"};
    const std::string half = std::to_string(n / 2);
    del.vdb = elapsed_ms([&] {
        vdb.run("DELETE FROM t WHERE id >= " + half);
        vdb.commit();
    });
    del.lite = elapsed_ms([&] {
        lite.run("BEGIN");
        lite.run("DELETE FROM t WHERE id >= " + half);
        lite.run("COMMIT");
    });
    g_lines.push_back(del);
    agree("rows left after the delete", vdb.query("SELECT COUNT(*) FROM t"), lite.query("SELECT COUNT(*) FROM t"));

    Line size_half{"file size after deleting half"};
    size_half.unit = "KiB";
    size_half.vdb = static_cast<double>(file_size(vdb.path())) / 1024.0;
    size_half.lite = static_cast<double>(file_size(lite.path())) / 1024.0;
    // Joins of two tables that grow together: tenfold rows on both sides.
    join_both_growing(300, vdb, lite);
    join_both_growing(1000, vdb, lite);
    join_both_growing(3000, vdb, lite);
    nested_in(vdb, lite);

    g_lines.push_back(size_full);
    g_lines.push_back(size_half);
}

}  // namespace

int main(int argc, char** argv) {
    long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    if (n < 100 || n > 2000000) {
        std::fprintf(stderr, "usage: vdb_vs_sqlite [N (100 to 2000000)] [DIR]\n");
        return 2;
    }
    std::string dir;
    bool own_dir = argc <= 2;
    if (own_dir) {
        char pattern[] = "/tmp/vdb-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) die("cannot make a directory");
        dir = pattern;
    } else {
        dir = argv[2];
    }
    // The built-in engine's temporary files go there too.
    setenv("TMP", dir.c_str(), 1);

    run_all(n, dir);

    std::printf("vdb_vs_sqlite: N = %ld rows; SQLite %s (synchronous=OFF, automatic_index=OFF, no indexes)\n", n,
                sqlite3_libversion());
    std::printf("%-52s %5s %12s %12s %8s %8s\n", "workload", "runs", "built-in", "SQLite", "ratio",
                "min rat.");
    for (const Line& l : g_lines) {
        char a[32], b[32], m[16] = "";
        std::snprintf(a, sizeof a, "%.1f %s", l.vdb, l.unit);
        std::snprintf(b, sizeof b, "%.1f %s", l.lite, l.unit);
        if (l.vdb_min >= 0 && l.lite_min > 0) std::snprintf(m, sizeof m, "%.2f", l.vdb_min / l.lite_min);
        std::printf("%-52s %5d %12s %12s %8.2f %8s\n", l.name.c_str(), l.runs, a, b, l.lite > 0 ? l.vdb / l.lite : 0.0,
                    m);
    }
    std::printf("results agree: %s\n", g_agree ? "yes" : "no");
    for (const std::string& d : g_disagreements) std::printf("  %s\n", d.c_str());

    if (own_dir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return 0;
}
