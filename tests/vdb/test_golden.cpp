// The golden SQL suite: each tests/fixtures/vdb/sql/NAME.sql runs through the
// built vdbsql tool against a fresh database (made by CREATE DATABASE through
// "@SYSTEM"), and its output must equal NAME.out byte for byte; and the
// tool's command line.
//
// Setting VDB_GOLDEN_UPDATE=1 writes the outputs as the new expected files,
// for reviewing with git diff after a deliberate change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/tempdir.h"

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
        {"--help", "--help", 0, {"usage: vdbsql [-e] DATABASE [FILE]", "-e", "--help"}},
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
// others still run; an unfinished transaction with a failed statement is
// rolled back at the end, and the output says so, while one without a
// failure is committed.
TEST(Vdbsql, StatementsEndingsCountsAndFailures) {
    ASSERT_TRUE(std::filesystem::exists(tool_path())) << "build the vdbsql tool first: " << tool_path();
    ost_test::TempDir dir;
    const std::string db = dir.file("t.db");
    const std::string prefix =
        "TMP=" + quote(dir.path()) + " SMBASE=" + quote(env("OST_BASE_DIR")) + " " + quote(tool_path()) + " ";
    int status = 0;
    std::string out =
        run(prefix + "@SYSTEM " + quote(dir.write("create.sql", "CREATE DATABASE '" + db + "'\n")) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    struct Case {
        const char* what;
        std::string input;
        int status;
        std::string output;
    } const cases[] = {
        {"a table and a row, with semicolons", "CREATE TABLE a (x int not null);\nINSERT INTO a VALUES (1);\n", 0,
         "(1 row)\n"},
        {"two rows", "INSERT INTO a VALUES (2)\nUPDATE a SET x = x + 10;\n", 0, "(1 row)\n(2 rows)\n"},
        {"a select ended by a semicolon", "SELECT x FROM a ORDER BY x;\n", 0, "11\n12\n"},
        {"a failure in an unfinished transaction",
         "INSERT INTO a VALUES (3)\nINSERT INTO a VALUES (NULL)\nSELECT x FROM a ORDER BY x\n", 1,
         "(1 row)\nerror 45: Null for a NOT NULL column\n3\n11\n12\n"
         "rolled back: a statement of the unfinished transaction failed\n"},
        {"the row of the rolled back transaction is not there", "SELECT x FROM a ORDER BY x\n", 0, "11\n12\n"},
        {"a failure before a commit", "INSERT INTO a VALUES (NULL)\nINSERT INTO a VALUES (4)\nCOMMIT\n", 1,
         "error 45: Null for a NOT NULL column\n(1 row)\n"},
        {"the committed row is there", "SELECT x FROM a WHERE x < 10\n", 0, "4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sql = dir.write("in.sql", c.input);
        out = run(prefix + quote(db) + " " + quote(sql) + " 2>&1", &status);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << out;
        EXPECT_EQ(out, c.output);
    }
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
