// The golden SQL suite: each tests/fixtures/vdb/sql/NAME.sql runs through the
// built vdbsql tool against a fresh database (made by CREATE DATABASE through
// "@SYSTEM"), and its output must equal NAME.out byte for byte; and the
// tool's command line.
//
// Setting VDB_GOLDEN_UPDATE=1 writes the outputs as the new expected files,
// for reviewing with git diff after a deliberate change.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "support/tempdir.h"
#include "test_api_support.h"

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::string fixture_dir() { return env("OST_SOURCE_DIR") + "/tests/fixtures/vdb/sql"; }

std::string tool_path() { return env("OST_BINARY_DIR") + "/tools/vdbsql"; }

std::vector<std::string> golden_cases() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fixture_dir(), ec)) {
        if (entry.path().extension() == ".sql") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes = ost_test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs a shell command and returns its standard output; *status gets the
// exit status.
std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
    return out;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatchesExpected) {
    const std::string name = GetParam();
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    const std::string db = dir.file(name + ".db");
    const std::string create = dir.write("create.sql", "CREATE DATABASE '" + db + "'\n");
    // The engine's temporary files go into the test's directory; the error
    // texts come from the runtime's message file.
    const std::string prefix =
        "TMP=" + quote(dir.path()) + " SMBASE=" + quote(env("OST_BASE_DIR")) + " " + quote(tool_path()) + " ";

    int status = 0;
    std::string out = run(prefix + "@SYSTEM " + quote(create) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(out, "");

    const std::string sql = fixture_dir() + "/" + name + ".sql";
    out = run(prefix + "-e " + quote(db) + " " + quote(sql) + " 2>&1", &status);
    // A run in which a statement failed ends with status 1.
    const bool failed = out.rfind("error ", 0) == 0 || out.find("\nerror ") != std::string::npos;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), failed ? 1 : 0) << out;

    const std::string expected_path = fixture_dir() + "/" + name + ".out";
    if (!env("VDB_GOLDEN_UPDATE").empty()) {
        FILE* f = std::fopen(expected_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(out, read_text(expected_path));
}

TEST(Vdbsql, CommandLine) {
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    const std::string base = "SMBASE=" + quote(env("OST_BASE_DIR")) + " ";
    const std::string missing = dir.file("missing.db");
    struct Case {
        const char* what;
        std::string command;       // after the tool's path; standard error joins the output
        int status;
        std::vector<std::string> shown;  // in the output, in this order
    } const cases[] = {
        {"--help", "--help", 0,
         {"usage: vdbsql [-e] DATABASE [FILE]", "errors, warnings and notes on standard error", "-e", "--help",
          "rolled back whole when one of its statements failed"}},
        {"-h", "-h", 0, {"usage: vdbsql"}},
        {"no database", "", 2, {"vdbsql: no database named", "usage: vdbsql"}},
        {"an unknown option", "-x db", 2, {"vdbsql: unknown option -x", "usage: vdbsql"}},
        {"three arguments", "a b c", 2, {"vdbsql: too many arguments", "usage: vdbsql"}},
        {"a database that does not exist", quote(missing), 2,
         {"vdbsql: cannot open " + missing + ": error 20: Cannot open the file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 0;
        const std::string out = run(base + quote(tool_path()) + " " + c.command + " 2>&1 </dev/null", &status);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << out;
        size_t at = 0;
        for (const std::string& text : c.shown) {
            at = out.find(text, at);
            EXPECT_NE(at, std::string::npos) << text << " in " << out;
            if (at == std::string::npos) break;
        }
    }
}

// The statements of a file: a ";" at a line's end ends its statement; one
// row is "(1 row)"; a failed statement makes the exit status 1 while the
// others still run, and its error goes to standard error, never among the
// result rows; an unfinished transaction with a failed statement is rolled
// back at the end, and a note on standard error says so, while one without a
// failure is committed; a failed statement of the system database opens no
// transaction, so nothing is rolled back.
TEST(Vdbsql, StatementsEndingsCountsAndFailures) {
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    const std::string db = dir.file("t.db");
    const std::string prefix =
        "TMP=" + quote(dir.path()) + " SMBASE=" + quote(env("OST_BASE_DIR")) + " " + quote(tool_path()) + " ";
    const std::string errors = dir.file("errors.txt");
    int status = 0;
    std::string out =
        run(prefix + "@SYSTEM " + quote(dir.write("create.sql", "CREATE DATABASE '" + db + "'\n")) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string rolled_back = "vdbsql: rolled back: a statement of the unfinished transaction failed\n";
    struct Case {
        const char* what;
        std::string database;
        std::string input;
        int status;
        std::string output;        // standard output
        std::string error_output;  // standard error
    } const cases[] = {
        {"a table and a row, with semicolons", db, "CREATE TABLE a (x int not null);\nINSERT INTO a VALUES (1);\n", 0,
         "(1 row)\n", ""},
        {"two rows", db, "INSERT INTO a VALUES (2)\nUPDATE a SET x = x + 10;\n", 0, "(1 row)\n(2 rows)\n", ""},
        {"a select ended by a semicolon", db, "SELECT x FROM a ORDER BY x;\n", 0, "11\n12\n", ""},
        {"a failure in an unfinished transaction", db,
         "INSERT INTO a VALUES (3)\nINSERT INTO a VALUES (NULL)\nSELECT x FROM a ORDER BY x\n", 1,
         "(1 row)\n3\n11\n12\n", "error 45: Null for a NOT NULL column\n" + rolled_back},
        {"the row of the rolled back transaction is not there", db, "SELECT x FROM a ORDER BY x\n", 0, "11\n12\n", ""},
        {"a failure before a commit", db, "INSERT INTO a VALUES (NULL)\nINSERT INTO a VALUES (4)\nCOMMIT\n", 1,
         "(1 row)\n", "error 45: Null for a NOT NULL column\n"},
        {"the committed row is there", db, "SELECT x FROM a WHERE x < 10\n", 0, "4\n", ""},
        {"a warning is shown with its statement, not again at the commit", db,
         "UPDATE a SET x = x + 'abc'\nCOMMIT\n", 0, "(3 rows)\n", "warning 16: Incompatible types\n"},
        {"a failed query opens no transaction", db, "SELECT y FROM a\n", 1, "", "error 8: No such column\n"},
        {"a database that cannot be dropped", "@SYSTEM", "DROP DATABASE '" + dir.file("nosuch.db") + "'\n", 1, "",
         "error 20: Cannot open the file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = dir.write("in.sql", c.input);
        out = run(prefix + quote(c.database) + " " + quote(sql) + " 2>" + quote(errors), &status);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << out;
        EXPECT_EQ(out, c.output);
        EXPECT_EQ(read_text(errors), c.error_output);
    }
}

// vdbsql on a device that fails once, at a write, flush, sync, truncation
// or rename of a workload of four transactions of three INSERTs and a
// COMMIT each (the open included; every sync and a spread of the other
// calls), with a device error and a full disk: every transaction whose COMMIT reported no error is there after
// reopening, and no row of one whose COMMIT reported an error is; no COMMIT
// is reported made with a warning that the disk did not confirm it.
TEST(VdbsqlFaults, EveryTransactionReportedCommittedIsThereAfterADeviceFault) {
    const std::string faulty = env("OST_BINARY_DIR") + "/vdbsql_faults";
    ASSERT_TRUE(std::filesystem::exists(faulty)) << "build vdbsql_faults first: " << faulty;
    ost_test::TempDir dir;
    const std::string db = dir.file("f.db");
    const std::string saved = dir.file("saved.db");
    const std::string count = dir.file("count.txt");
    const std::string base = "TMP=" + quote(dir.path()) + " SMBASE=" + quote(env("OST_BASE_DIR")) + " ";
    int status = 0;
    std::string out = run(base + quote(tool_path()) + " @SYSTEM " +
                              quote(dir.write("create.sql", "CREATE DATABASE '" + db + "'\n")) + " 2>&1",
                          &status);
    ASSERT_EQ(status, 0) << out;
    out = run(base + quote(tool_path()) + " " + quote(db) + " " +
                  quote(dir.write("table.sql", "CREATE TABLE t (id INTEGER, name CHAR(300))\n")) + " 2>&1",
              &status);
    ASSERT_EQ(status, 0) << out;
    std::filesystem::copy_file(db, saved);
    std::string workload;
    for (int tx = 1; tx <= 4; ++tx) {
        for (int j = 1; j <= 3; ++j) workload += "INSERT INTO t VALUES (" + std::to_string(tx * 10 + j) + ", 'row')\n";
        workload += "COMMIT\n";
    }
    // A last statement takes the lines of the closing, which come after it.
    workload += "SELECT COUNT(*) FROM t\n";
    const std::string sql = dir.write("workload.sql", workload);
    auto restore = [&] {
        std::filesystem::copy_file(saved, db, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(dir.file("j1f.db"));
        std::filesystem::remove(dir.file("j0f.db"));
    };
    // Runs the workload failing call k (0: none): the ids of the transactions
    // reported committed, and whether a COMMIT warned that the disk did not
    // confirm it.
    auto run_workload = [&](long k, int error, bool* warned) {
        restore();
        const std::string output =
            run(base + "OST_IO_FAULT_AT=" + std::to_string(k) + " OST_IO_FAULT_ERRNO=" + std::to_string(error) +
                    " OST_IO_FAULT_COUNT=" + quote(count) + " " + quote(faulty) + " -e " + quote(db) + " " +
                    quote(sql) + " 2>&1",
                &status);
        // The output in blocks, one a statement: its echo, then its lines.
        std::vector<std::vector<std::string>> blocks;
        size_t at = 0;
        while (at < output.size()) {
            size_t end = output.find('\n', at);
            if (end == std::string::npos) end = output.size();
            const std::string line = output.substr(at, end - at);
            at = end + 1;
            if (line.rfind("> ", 0) == 0) blocks.emplace_back();
            if (!blocks.empty()) blocks.back().push_back(line);
        }
        std::string committed;
        std::string pending;
        bool statement_failed = false;
        for (const std::vector<std::string>& block : blocks) {
            bool error = false;
            for (const std::string& line : block) error = error || line.rfind("error ", 0) == 0;
            if (block[0] != "> COMMIT" && block[0].rfind("> INSERT", 0) != 0) continue;
            if (block[0].rfind("> INSERT INTO t VALUES (", 0) == 0) {
                if (!error) pending += block[0].substr(24, 2) + "\n";
                for (const std::string& line : block) {
                    statement_failed = statement_failed || line.rfind("error 51", 0) == 0 || line.rfind("error 52", 0) == 0;
                }
                continue;
            }
            // A COMMIT after a statement of its transaction failed to write
            // reports the failure as well.
            EXPECT_TRUE(error || !statement_failed) << "a COMMIT succeeded after a failed write:\n" << output;
            if (!error) committed += pending;
            for (const std::string& line : block) *warned = *warned || line.rfind("warning 54", 0) == 0;
            pending.clear();
            statement_failed = false;
        }
        return committed;
    };
    // The ids stored, read through the engine's interface.
    auto stored_ids = [&] {
        std::string ids;
        for (int id : vdbapitest::query_ints(db, "SELECT id FROM t ORDER BY id")) ids += std::to_string(id) + "\n";
        return ids;
    };
    bool warned = false;
    ASSERT_EQ(run_workload(0, EIO, &warned), "11\n12\n13\n21\n22\n23\n31\n32\n33\n41\n42\n43\n");
    // The calls of the fault-free run: how many, and which are syncs.
    std::vector<long> syncs;
    long points = 0;
    {
        std::istringstream calls(read_text(count));
        calls >> points;
        for (long call = 0; calls >> call;) syncs.push_back(call);
    }
    ASSERT_GT(points, 20);
    ASSERT_FALSE(syncs.empty());
    // A device error at every sync and at an even spread of some 16 of the
    // other calls (the last one among them); a full disk at the spread.
    const long stride = (points + 15) / 16;
    std::vector<long> spread;
    for (long k = 1; k <= points; k += stride) spread.push_back(k);
    spread.push_back(points);
    std::vector<long> with_syncs = spread;
    with_syncs.insert(with_syncs.end(), syncs.begin(), syncs.end());
    std::sort(with_syncs.begin(), with_syncs.end());
    with_syncs.erase(std::unique(with_syncs.begin(), with_syncs.end()), with_syncs.end());
    for (int error : {EIO, ENOSPC}) {
        for (long k : error == EIO ? with_syncs : spread) {
            SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(points) + " fails with errno " +
                         std::to_string(error));
            const std::string committed = run_workload(k, error, &warned);
            EXPECT_EQ(stored_ids(), committed);
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_FALSE(warned) << "a COMMIT was reported made that the disk did not confirm";
}

// The database keeps code page 1252, as the runtime does. In a UTF-8 locale
// the statements read are converted from UTF-8 and the rows printed to it; a
// character the code page lacks becomes "?". In the C locale the bytes go
// through as they are.
TEST(Vdbsql, ConvertsBetweenTheCodePageAndUtf8InAUtf8Locale) {
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    const std::string db = dir.file("t.db");
    const std::string tool = "TMP=" + quote(dir.path()) + " SMBASE=" + quote(env("OST_BASE_DIR")) + " " + quote(tool_path()) + " ";
    int status = 0;
    std::string out = run("LC_ALL=C " + tool + "@SYSTEM " + quote(dir.write("create.sql", "CREATE DATABASE '" + db + "'\n")) +
                              " 2>&1",
                          &status);
    ASSERT_EQ(status, 0) << out;
    const std::string utf8 = "\xc3\x84pfel Cr\xc3\xa8me \xe2\x82\xac" "5";   // Äpfel Crème €5
    const std::string code_page = "\xc4pfel Cr\xe8me \x80" "5";
    struct Case {
        const char* what;
        const char* locale;
        std::string input;
        std::string output;
    } const cases[] = {
        {"UTF-8 in", "C.UTF-8",
         "CREATE TABLE a (n int not null, s char(20))\nINSERT INTO a VALUES (1, '" + utf8 + "')\n"
         "INSERT INTO a VALUES (2, 'Pfeffer \xd0\xb6')\n",
         "(1 row)\n(1 row)\n"},
        {"the code page's bytes are stored", "C", "SELECT s FROM a WHERE n = 1\n", code_page + "\n"},
        {"UTF-8 out", "C.UTF-8", "SELECT n, s FROM a ORDER BY n\n", "1\t" + utf8 + "\n2\tPfeffer ?\n"},
        {"a code-page condition from UTF-8", "C.UTF-8", "SELECT n FROM a WHERE s = '" + utf8 + "'\n", "1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = dir.write("in.sql", c.input);
        out = run(std::string("LC_ALL=") + c.locale + " " + tool + quote(db) + " " + quote(sql) + " 2>&1", &status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        EXPECT_EQ(out, c.output);
    }
}

// Chains of operators far longer than any stack could walk (40,000 ORs,
// 15,000 additions) fail with code 58, whose text says the statement is
// nested too deeply, and the session goes on with its next statement; chains
// and nested subqueries just within the bound run to their answers.
TEST(Vdbsql, LongChainsOfOperatorsFailAndTheSessionGoesOn) {
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    const std::string db = dir.file("t.db");
    const std::string prefix =
        "TMP=" + quote(dir.path()) + " SMBASE=" + quote(env("OST_BASE_DIR")) + " " + quote(tool_path()) + " ";
    int status = 0;
    std::string out =
        run(prefix + "@SYSTEM " + quote(dir.write("create.sql", "CREATE DATABASE '" + db + "'\n")) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    auto ors = [](int n) {
        std::string text = "SELECT COUNT(*) FROM t WHERE a = -1";
        for (int i = 0; i < n; ++i) text += " OR a = " + std::to_string(i % 5);
        return text + "\n";
    };
    auto sum = [](int n) {
        std::string text = "SELECT a";
        for (int i = 0; i < n; ++i) text += " + a";
        return text + " FROM t WHERE a = 1\n";
    };
    // Subqueries nested within the bound (each level ten higher).
    std::string nested = "SELECT COUNT(*) FROM t WHERE a = 2";
    std::string close;
    for (int i = 0; i < 90; ++i) {
        nested += " AND EXISTS (SELECT a FROM t WHERE a = 2";
        close += ")";
    }
    const std::string sql = dir.write("in.sql", "CREATE TABLE t (a INTEGER)\nINSERT INTO t VALUES (1)\n"
                                                "INSERT INTO t VALUES (2)\nINSERT INTO t VALUES (7)\n" +
                                                    ors(40000) + sum(15000) + "SELECT COUNT(*) FROM t\n" + ors(997) +
                                                    sum(998) + nested + close + "\n");
    const std::string errors = dir.file("errors.txt");
    out = run(prefix + quote(db) + " " + quote(sql) + " 2>" + quote(errors), &status);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_EQ(out, "(1 row)\n(1 row)\n(1 row)\n3\n2\n999\n1\n");
    const std::string deep =
        "error 58: The statement is nested too deeply: at most 1,000 levels of parentheses, operators and "
        "subqueries\n";
    EXPECT_EQ(read_text(errors), deep + deep + "vdbsql: rolled back: a statement of the unfinished transaction failed\n");
}

// A journal that an ended process left damaged: the open is refused (the
// engine does not guess what of the transaction reached the file), with an
// error that names the journal and says what the user can do; both files
// stay as they are. Moved away, the database opens as it stands.
TEST(Vdbsql, ADamagedJournalIsNamedWithWhatToDo) {
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    const std::string db = dir.file("t.db");
    const std::string journal = dir.file("j1t.db");
    const std::string prefix =
        "TMP=" + quote(dir.path()) + " SMBASE=" + quote(env("OST_BASE_DIR")) + " " + quote(tool_path()) + " ";
    int status = 0;
    std::string out =
        run(prefix + "@SYSTEM " + quote(dir.write("create.sql", "CREATE DATABASE '" + db + "'\n")) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    out = run(prefix + quote(db) + " " +
                  quote(dir.write("fill.sql", "CREATE TABLE t (a INTEGER)\nINSERT INTO t VALUES (5)\n")) + " 2>&1",
              &status);
    ASSERT_EQ(status, 0) << out;
    // An unfinished transaction: 'B', 'b', 'c', the back-pointer of 'b'
    // damaged (it should read 13).
    const std::vector<uint8_t> damaged = {'V', 'D', 'B', 'J', 0, 1, 0, 1,  'B', 0, 0, 0, 8,
                                          'b', 0, 0, 0, 99, 'c', 0, 0, 0, 18};
    FILE* f = std::fopen(journal.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(damaged.data(), 1, damaged.size(), f);
    std::fclose(f);
    const std::vector<uint8_t> file_before = ost_test::read_file(db);

    const std::string query = dir.write("query.sql", "SELECT a FROM t\n");
    out = run(prefix + quote(db) + " " + quote(query) + " 2>&1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    for (const std::string& text :
         {"vdbsql: cannot open " + db + ": error 55: The journal " + journal + " of an unfinished transaction is damaged",
          std::string("Keep a copy of the journal, then, with every program using the database ended, remove it to "
                      "open the database as it stands"),
          std::string("or restore the database from a backup")}) {
        EXPECT_NE(out.find(text), std::string::npos) << text << " in " << out;
    }
    EXPECT_EQ(ost_test::read_file(journal), damaged);
    EXPECT_EQ(ost_test::read_file(db), file_before);

    std::filesystem::rename(journal, dir.file("kept-journal"));
    out = run(prefix + quote(db) + " " + quote(query) + " 2>&1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out, "5\n");
}

// A journal of an unfinished transaction that others may write (as a file
// planted in a shared folder may be) is not undone: the open is refused with
// an error that names the journal and says what the user can do, and both
// files stay as they are. Writable by its owner alone, the same journal is
// the database's own.
TEST(Vdbsql, AJournalOthersMayWriteIsNamedWithWhatToDo) {
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    const std::string db = dir.file("t.db");
    const std::string journal = dir.file("j1t.db");
    const std::string prefix =
        "TMP=" + quote(dir.path()) + " SMBASE=" + quote(env("OST_BASE_DIR")) + " " + quote(tool_path()) + " ";
    int status = 0;
    std::string out =
        run(prefix + "@SYSTEM " + quote(dir.write("create.sql", "CREATE DATABASE '" + db + "'\n")) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    out = run(prefix + quote(db) + " " +
                  quote(dir.write("fill.sql", "CREATE TABLE t (a INTEGER)\nINSERT INTO t VALUES (5)\n")) + " 2>&1",
              &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(chmod(db.c_str(), 0644), 0);
    // An unfinished transaction: 'B', 'b', 'c'.
    const std::vector<uint8_t> unfinished = {'V', 'D', 'B', 'J', 0, 1, 0, 1,  'B', 0, 0, 0, 8,
                                             'b', 0, 0, 0, 13, 'c', 0, 0, 0, 18};
    dir.write("j1t.db", unfinished);
    ASSERT_EQ(chmod(journal.c_str(), 0666), 0);
    const std::vector<uint8_t> file_before = ost_test::read_file(db);

    const std::string query = dir.write("query.sql", "SELECT a FROM t\n");
    out = run(prefix + quote(db) + " " + quote(query) + " 2>&1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    for (const std::string& text :
         {"vdbsql: cannot open " + db + ": error 57: The journal " + journal +
              " was made by a user who may not write the database, or users who may not write the database may "
              "write it",
          std::string("Check where the journal came from"),
          std::string("remove it to open the database as it stands")}) {
        EXPECT_NE(out.find(text), std::string::npos) << text << " in " << out;
    }
    EXPECT_EQ(ost_test::read_file(journal), unfinished);
    EXPECT_EQ(ost_test::read_file(db), file_before);

    ASSERT_EQ(chmod(journal.c_str(), 0600), 0);
    out = run(prefix + quote(db) + " " + quote(query) + " 2>&1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out, "5\n");
}

TEST(Vdbsql, WithoutTheMessageFileErrorsKeepTheirCodes) {
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    int status = 0;
    const std::string out =
        run("env -u SMBASE -u SMMSGS " + quote(tool_path()) + " " + quote(dir.file("missing.db")) + " 2>&1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    EXPECT_NE(out.find("neither SMMSGS nor SMBASE is set"), std::string::npos) << out;
    EXPECT_NE(out.find(": error "), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Sql, Golden, ::testing::ValuesIn(golden_cases()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(GoldenSuite, HasItsCases) {
    // An empty suite would pass silently; every case has its expected output.
    std::vector<std::string> names = golden_cases();
    EXPECT_GE(names.size(), 1u) << fixture_dir();
    for (const std::string& n : names) {
        EXPECT_TRUE(std::filesystem::exists(fixture_dir() + "/" + n + ".out")) << n;
    }
}

}  // namespace
