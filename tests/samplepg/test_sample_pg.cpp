// The sample application on PostgreSQL through the ODBC engine and on the
// built-in engine: one script of a user's keys runs through ostrun32 in a
// pseudo-terminal on each (sample-pg.ini and sample.ini), and afterwards the
// rows of the three tables and the report file are the same on both. The
// PostgreSQL run gets a database of its own on the test server that
// scripts/pg_test_server.sh started (OST_PG_PORT and the other OST_PG_
// variables) and an ODBC configuration of its own (scripts/pg_odbc_source.sh);
// without a server the test is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/samplesession.h"
#include "support/tempdir.h"

namespace {

using ost_test::SampleSession;

std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// Keys as an xterm sends them.
const std::string kTab = "\t";
const std::string kF2 = "\x1bOQ";
const std::string kF3 = "\x1bOR";
const std::string kF4 = "\x1bOS";
const std::string kF5 = "\x1b[15~";
const std::string kF6 = "\x1b[17~";
const std::string kF7 = "\x1b[18~";
const std::string kHome = "\x1bOH";
const std::string kEsc = "\x1b";
const std::string kCtrlDel = "\x1b[3;5~";
const std::string kCtrlX = "\x18";
// Typed in a UTF-8 terminal; the runtime keeps it in code page 1252.
const std::string kCreme = "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e";
const std::string kCremeInCodePage = "Cr\xe8me br\xfbl\xe9" "e";

// One step of the script: the keys, then what the screen shows when they
// have been handled (nothing: the program is left to settle).
struct Step {
    std::string keys;
    std::string shows;
};

// The session: items saved (one with accented text), found and listed, the
// report written; on the
// orders screen a quantity changed and an order added and saved, an order
// number that is taken refused by the engine with its message (the text
// given), the question before changes are discarded, an order deleted, and a
// new customer with an order.
std::vector<Step> script(const std::string& duplicate_message) {
    return {
        {"", "An item number from 1 to 9999"},
        {kHome + "7" + kTab + "Bolts" + kTab + "120" + kF2, "Saved item 7."},
        {kF5, "Cleared."},
        {"12" + kTab + "Nails" + kTab + "900" + kF2, "Saved item 12."},
        {kF5 + "30" + kTab + "Bar" + kTab + "5" + kF2, "Saved item 30."},
        {kF5 + "1" + kTab + kCreme + kTab + "3" + kF2, "Saved item 1."},
        {kF5 + "1" + kF3, "Found item 1."},
        {"", "Description:  " + kCreme},
        {kF5 + "12" + kF3, "Found item 12."},
        {kF4, "1  " + kCreme + "  3"},
        {"", "12  Nails"},
        {kEsc, "Esc leave"},
        {kF6, "The report is in stockrep.txt."},
        // Customer 1: order 101's quantity becomes 95, order 103 is added.
        {kF7, "Customer orders"},
        {"1" + kF3, "Ann Lee"},
        {kTab + kTab + kTab + kTab + "95", "95"},
        {kTab + kTab + kTab + kTab + "103" + kTab + "12" + kTab + "4", ""},
        {kF2, ""},
        // Order 101 again: the engine refuses it; the message is acknowledged.
        {kTab + "101" + kTab + "30" + kF2, duplicate_message},
        {"\r", ""},
        {" ", ""},
        // F7 asks before it discards the refused line; Enter (Cancel) stays,
        // Esc asks again and OK discards it and closes the window.
        {kF7, "Discard all changes?"},
        {"\r", "F2 save"},
        {kEsc, "Discard all changes?"},
        {kTab + "\r", "Stock items"},
        // Customer 2: order 201 deleted.
        {kF7, "Customer orders"},
        {"2" + kF3, "Bob Hill"},
        {kTab + kTab + kCtrlDel, ""},
        {kF2, ""},
        // A new customer with an order.
        {kF6 + kHome, ""},
        {"3" + kTab + "Cy Dorn" + kTab + "301" + kTab + "7" + kTab + "2", ""},
        {kF2, ""},
        {kEsc, "Stock items"},
        {kCtrlX, "Exit the application?"},
        {"\r", ""},
    };
}

// Runs the script on the sample started with the initialisation file in the
// work folder; false with the screen when a step does not show its text.
::testing::AssertionResult run_script(const std::string& work, const std::string& ini,
                                      const std::vector<std::string>& env, const std::string& duplicate_message) {
    SampleSession s(work, "", 25, 80, env, ini);
    const std::vector<Step> steps = script(duplicate_message);
    for (size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        if (step.shows.empty()) {
            s.type_and_settle(step.keys);
        } else if (!s.type_until(step.keys, step.shows)) {
            return ::testing::AssertionFailure() << ini << ", step " << k << ": \"" << step.shows
                                                 << "\" not shown:\n"
                                                 << s.screen().text() << s.program().errors();
        }
    }
    if (const int status = s.program().wait_exit(); status != 0)
        return ::testing::AssertionFailure() << ini << ": exit status " << status << ": " << s.program().errors();
    return ::testing::AssertionSuccess();
}

std::string read_text(const std::string& path) {
    const std::vector<uint8_t> bytes = ost_test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The output of a shell command, or a text that says it failed.
std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"); pipe != nullptr) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        if (pclose(pipe) != 0) return "failed: " + command + "\n" + out;
    }
    return out;
}

// Rows as lines of cells joined by "|", the blanks that pad a cell cut off.
std::string rows_of(const std::string& tab_separated) {
    std::string out;
    std::string cell;
    auto end_cell = [&] {
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        out += cell;
        cell.clear();
    };
    for (const char c : tab_separated) {
        if (c == '\t') {
            end_cell();
            out += '|';
        } else if (c == '\n') {
            end_cell();
            out += '\n';
        } else {
            cell += c;
        }
    }
    end_cell();
    return out;
}

const char* const kTables[] = {"SELECT item, descr, qty FROM stock ORDER BY item",
                               "SELECT cust_id, name, version FROM customers ORDER BY cust_id",
                               "SELECT order_id, cust_id, item, qty, version FROM orders ORDER BY order_id"};

// The PostgreSQL test server, a database of the test's own on it, and the
// ODBC data source "stockdb" of the sample for that database.
class SampleOnPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
        if (std::getenv("OST_PG_PORT") == nullptr)
            GTEST_SKIP() << "no PostgreSQL test server: run scripts/pg_test_server.sh start (it sets OST_PG_PORT)";
        if (std::system("command -v psql >/dev/null 2>&1") != 0) GTEST_SKIP() << "psql is not installed";
        database_ = "sample_" + std::to_string(getpid());
        server_ = "psql -X -q -h '" + env_or("OST_PG_HOST", "127.0.0.1") + "' -p '" + env_or("OST_PG_PORT", "5432") +
                  "' -U '" + env_or("OST_PG_USER", "ost") + "'";
        ASSERT_EQ(command_output(server_ + " -d '" + env_or("OST_PG_DB", "ost") + "' -c 'CREATE DATABASE " +
                                 database_ + "' 2>&1"),
                  "");
        made_ = true;
        const std::string writer = "OST_PG_DB=" + database_ + " bash '" + SampleSession::env_dir("OST_SOURCE_DIR") +
                                   "/scripts/pg_odbc_source.sh' '" + odbc_.path() + "' stockdb 2>&1";
        const std::string written = command_output(writer);
        if (written.find("not installed") != std::string::npos) GTEST_SKIP() << written;
        ASSERT_EQ(written, "");
    }
    void TearDown() override {
        if (made_)
            command_output(server_ + " -d '" + env_or("OST_PG_DB", "ost") + "' -c 'DROP DATABASE IF EXISTS " +
                           database_ + "' 2>&1");
    }

    std::vector<std::string> odbc_env() const {
        return {"ODBCSYSINI=" + odbc_.path(), "ODBCINI=" + odbc_.path() + "/odbc.ini", "LC_ALL=C.UTF-8"};
    }
    // What a query gives on the test's database, one row a line.
    std::string pg_rows(const std::string& sql) const {
        return rows_of(command_output(server_ + " -d " + database_ + " -A -t -F '\t' -c \"" + sql + "\" 2>&1"));
    }
    // The same on the built-in engine's database in the folder.
    static std::string vdb_rows(const ost_test::TempDir& work, const std::string& sql) {
        const std::string query = work.write("query.sql", sql + "\n");
        return rows_of(command_output("cd '" + work.path() + "' && LC_ALL=C.UTF-8 SMBASE='" +
                                      SampleSession::env_dir("OST_BASE_DIR") + "' '" +
                                      SampleSession::env_dir("OST_BINARY_DIR") + "/tools/vdbsql' stockdb '" + query +
                                      "' 2>&1"));
    }

    ost_test::TempDir odbc_;
    std::string database_;
    std::string server_;
    bool made_ = false;
};

// One script of keys on both engines: the same rows in the three tables and
// the same report file, accented text in both as typed. On PostgreSQL the quantity changed and saved with F2
// is read back with psql; the order number that was taken is refused by the
// server's key, and nothing of that line is stored.
TEST_F(SampleOnPostgres, TheSameKeysGiveTheSameRowsAndReport) {
    ost_test::TempDir on_pg;
    ost_test::TempDir on_vdb;
    ASSERT_TRUE(run_script(on_pg.path(), "sample-pg.ini", odbc_env(), "duplicate key value violates"));
    ASSERT_TRUE(run_script(on_vdb.path(), "sample.ini", {"LC_ALL=C.UTF-8"}, "Duplicate Key Found in Table View ord"));

    EXPECT_EQ(pg_rows("SELECT qty FROM orders WHERE order_id = 101"), "95\n");
    EXPECT_EQ(pg_rows(kTables[0]), "1|" + kCreme + "|3\n7|Bolts|120\n12|Nails|900\n30|Bar|5\n");
    EXPECT_EQ(pg_rows(kTables[1]), "1|Ann Lee|1\n2|Bob Hill|1\n3|Cy Dorn|1\n");
    EXPECT_EQ(pg_rows(kTables[2]), "101|1|7|95|2\n102|1|8|2|1\n103|1|12|4|1\n301|3|7|2|1\n");
    for (const char* sql : kTables) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(pg_rows(sql), vdb_rows(on_vdb, sql));
    }
    const std::string report = read_text(on_pg.path() + "/stockrep.txt");
    EXPECT_NE(report.find("Nails"), std::string::npos) << report;
    EXPECT_NE(report.find(kCremeInCodePage), std::string::npos) << report;
    EXPECT_EQ(report, read_text(on_vdb.path() + "/stockrep.txt"));
}

// Two users change customer 2's name on PostgreSQL: the first save goes
// through, the second is refused with the sample's message, and the server
// holds the first user's change.
TEST_F(SampleOnPostgres, TheSecondOfTwoChangesOfOneCustomerIsRefused) {
    ost_test::TempDir work;
    SampleSession a(work.path(), "", 25, 80, odbc_env(), "sample-pg.ini");
    ASSERT_TRUE(a.wait_shows("An item number from 1 to 9999")) << a.program().errors();
    SampleSession b(work.path(), "", 25, 80, odbc_env(), "sample-pg.ini");
    ASSERT_TRUE(b.wait_shows("An item number from 1 to 9999")) << b.program().errors();
    for (SampleSession* s : {&a, &b}) {
        ASSERT_TRUE(s->type_until(kF7, "Customer orders")) << s->screen().text();
        ASSERT_TRUE(s->type_until("2" + kF3, "Bob Hill")) << s->screen().text();
    }
    // Tab enters the name; what is typed replaces it.
    a.type_and_settle(kTab + "Al");
    b.type_and_settle(kTab + "Bo");
    ASSERT_TRUE(a.type_until(kF2, "Saved customer 2.")) << a.screen().text();
    ASSERT_TRUE(b.type_until(kF2, "Customer 2 was changed by another user since you fetched it; fetch it again."))
        << b.screen().text();
    EXPECT_EQ(pg_rows("SELECT name, version FROM customers WHERE cust_id = 2"), "Al|2\n");
}

}  // namespace
