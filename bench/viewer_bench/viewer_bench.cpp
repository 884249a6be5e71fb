// viewer_bench: the sample's stock report of 25 items on 7 pages run into the
// report viewer, against the same report written into a text file, in the
// terminal and in windows, in one run.
//
//   viewer_bench [BUILD_DIR] [ROUNDS]
//
// BUILD_DIR is the build tree (the folder two above this program by
// default); it holds app/ostrun32, the sample (examples/), the runtime's files
// (base/) and the tools scrc, ostlib and vdbsql. The stock database is made
// with vdbsql; the sample's library is copied with its report screen
// "stockrep" compiled again from the source with a page of 9 lines (a header
// of 3 lines, 4 items, a blank line and a footer), so 25 items take 7 pages.
//
// The terminal: ostrun32 on the sample in a pseudo-terminal; the time runs
// from typing the menu keys of "View the report" until the screen shows
// "Page 1 of 7" with the run over, and from F6 until the status says the file
// is written. Windows: ostrun32 -gui headless, its input the lines typed on
// its terminal (real time); the time runs from the line that chooses the
// menu item until the snapshot the next line asks for is written, which
// happens when the program waits for input again. Each figure is the median
// of the rounds.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shared/samplerun.h"
#include "support/ptyprogram.h"
#include "support/vtscreen.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::ms_since;

constexpr int kItems = 25;
constexpr int kLines = 25, kColumns = 80;
const std::string kF10 = "\x1b[21~";
const std::string kF5 = "\x1b[15~";
const std::string kF6 = "\x1b[17~";
const std::string kRight = "\x1b[C", kDown = "\x1b[B", kEsc = "\x1b";

std::string g_build;
std::string g_work;

std::vector<std::string> environment(const std::vector<std::string>& more) {
    return bench::sample_environment(g_build, g_work, g_work + "/sample.lib", more);
}

bool run(const std::string& command) { return std::system(("cd '" + g_work + "' && " + command).c_str()) == 0; }

// The sample's library with a report page of 9 lines.
bool make_library() {
    std::FILE* in = std::fopen(OST_SOURCE_DIR "/examples/stockrep.txt", "r");
    if (in == nullptr) return false;
    std::string text;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) text.push_back(static_cast<char>(c));
    std::fclose(in);
    const size_t at = text.find("\"64 x 16\"");
    if (at == std::string::npos) return false;
    text.replace(at, 9, "\"64 x 9\"");
    std::FILE* out = std::fopen((g_work + "/stockrep.txt").c_str(), "w");
    if (out == nullptr) return false;
    std::fputs(text.c_str(), out);
    std::fclose(out);
    const std::string tools = g_build + "/tools/";
    return run("cp '" + g_build + "/examples/sample.lib' sample.lib") &&
           run("'" + tools + "scrc' -o stockrep stockrep.txt") &&
           run("SMUSER=bench '" + tools + "ostlib' add sample.lib stockrep stockrep > /dev/null");
}

// The stock database of the sample with its 25 items, made by vdbsql.
bool make_database() {
    const std::string vdbsql = g_build + "/tools/vdbsql";
    const std::string create = "cd '" + g_work + "' && echo 'create database stockdb' | SMBASE='" + g_build +
                               "/base' '" + vdbsql + "' @SYSTEM > /dev/null";
    if (std::system(create.c_str()) != 0) return false;
    std::string sql =
        "create table stock (item int not null, descr char(30), qty int)\n"
        "create table customers (cust_id int not null, name char(20))\n"
        "create table orders (order_id int not null, cust_id int, item int, qty int)\n";
    for (int n = 1; n <= kItems; ++n)
        sql += "insert into stock values (" + std::to_string(n) + ", 'Gear " + std::to_string(100 + n) + "', " +
               std::to_string(n) + ")\n";
    const std::string file = g_work + "/stock.sql";
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) return false;
    std::fputs(sql.c_str(), f);
    std::fclose(f);
    const std::string fill = "cd '" + g_work + "' && SMBASE='" + g_build + "/base' '" + vdbsql + "' stockdb '" +
                             file + "' > /dev/null";
    return std::system(fill.c_str()) == 0;
}

// ---- The terminal ------------------------------------------------------------------------

class TerminalRun {
public:
    TerminalRun()
        : program_({g_build + "/app/ostrun32", "-ini", g_build + "/examples/sample.ini", "stock"}, environment({}),
                   g_work, ost_test::PtyProgram::Input::kTerminal, kLines, kColumns),
          screen_(kLines, kColumns) {}
    bool until(const std::function<bool()>& done, double limit_ms = 30000) {
        const auto start = Clock::now();
        while (!done()) {
            if (ms_since(start) > limit_ms) return false;
            if (!program_.read_some(1)) return done();
            feed();
        }
        return true;
    }
    bool shows(const std::string& text) { return screen_.shows(text); }
    // Types the keys; the time until done holds, or -1.
    double timed(const std::string& keys, const std::function<bool()>& done) {
        const auto start = Clock::now();
        program_.type(keys);
        if (!until(done)) return -1;
        return ms_since(start);
    }
    void type(const std::string& keys) { program_.type(keys); }
    ost_test::PtyProgram& program() { return program_; }

private:
    void feed() {
        const std::string& out = program_.output();
        screen_.feed(std::string_view(out).substr(fed_));
        fed_ = out.size();
    }
    ost_test::PtyProgram program_;
    ost_test::VtScreen screen_;
    size_t fed_ = 0;
};

bool terminal_rounds(int rounds, std::vector<double>* viewer, std::vector<double>* file) {
    TerminalRun t;
    if (!t.until([&] { return t.shows("An item number from 1 to 9999"); })) {
        std::fprintf(stderr, "terminal: the sample did not start\n%s\n", t.program().errors().c_str());
        return false;
    }
    const std::string view_item = kF10 + kRight + "\r" + kDown + kDown + kDown + kDown + "\r";
    for (int r = 0; r < rounds; ++r) {
        const double v = t.timed(view_item, [&] { return t.shows("Page 1 of 7") && !t.shows("Running"); });
        if (v < 0) {
            std::fprintf(stderr, "terminal: the viewer did not show the 7 pages\n");
            return false;
        }
        viewer->push_back(v);
        t.type(kEsc);
        if (!t.until([&] { return !t.shows("Page 1 of 7"); })) return false;
        t.type(kF5);
        if (!t.until([&] { return t.shows("Cleared."); })) return false;
        const double f = t.timed(kF6, [&] { return t.shows("The report is in stockrep.txt."); });
        if (f < 0) {
            std::fprintf(stderr, "terminal: the report was not written\n");
            return false;
        }
        file->push_back(f);
        t.type(kF5);
        if (!t.until([&] { return t.shows("Cleared."); })) return false;
    }
    t.type("\x18");   // Ctrl-X, then yes
    t.until([&] { return t.shows("Exit the application?"); }, 5000);
    t.type("\r");
    t.program().wait_exit();
    return true;
}

// ---- Windows, headless --------------------------------------------------------------------

bool windows_rounds(int rounds, std::vector<double>* viewer, std::vector<double>* file) {
    const std::string shots = g_work + "/shots";
    fs::create_directories(shots);
    ost_test::PtyProgram p({g_build + "/app/ostrun32", "-gui", "stock", "-ini", g_build + "/examples/sample.ini"},
                           environment({"WINSYS_DISPLAY=none", "WINSYS_SHOTS=" + shots}), g_work,
                           ost_test::PtyProgram::Input::kTerminal);
    int shot = 0;
    // Types the lines and a snapshot after them; the time until it is written.
    auto timed = [&](const std::string& lines) -> double {
        char name[64];
        std::snprintf(name, sizeof name, "%s/shot-%04d.png", shots.c_str(), ++shot);
        const auto start = Clock::now();
        p.type(lines + "snap x\n");
        while (access(name, R_OK) != 0) {
            if (ms_since(start) > 30000) return -1;
            p.read_some(1);
        }
        return ms_since(start);
    };
    // The start screen, once it waits for input.
    if (timed("") < 0) {
        std::fprintf(stderr, "windows: the sample did not start\n%s\n", p.errors().c_str());
        return false;
    }
    for (int r = 0; r < rounds; ++r) {
        const double v = timed("menu \"Stock/View the report\"\n");
        if (v < 0 || timed("key Escape\n") < 0) return false;
        const double f = timed("key F6\n");
        if (f < 0) return false;
        viewer->push_back(v);
        file->push_back(f);
    }
    p.type("key F4 alt\nkey Return\n");
    p.wait_exit();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    g_build = bench::build_dir(argc, argv);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char pattern[] = "/tmp/viewer_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    g_work = pattern;
    int status = 0;
    if (!make_library() || !make_database()) {
        std::fprintf(stderr, "the sample's library or database could not be made with the tools of %s\n",
                     g_build.c_str());
        status = 1;
    } else {
        std::vector<double> tv, tf, wv, wf;
        const bool terminal = terminal_rounds(rounds, &tv, &tf);
        const bool windows = windows_rounds(rounds, &wv, &wf);
        std::printf("25 items on 7 pages, median of %d rounds, ms\n", rounds);
        std::printf("%-10s %12s %12s %8s\n", "mode", "into viewer", "into file", "ratio");
        if (terminal)
            std::printf("%-10s %12.1f %12.1f %8.2f\n", "terminal", median(tv), median(tf), median(tv) / median(tf));
        if (windows)
            std::printf("%-10s %12.1f %12.1f %8.2f\n", "windows", median(wv), median(wf), median(wv) / median(wf));
        status = terminal && windows ? 0 : 1;
    }
    fs::remove_all(g_work);
    return status;
}
