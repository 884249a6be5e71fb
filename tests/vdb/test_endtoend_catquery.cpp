// Rows of the built-in engine written as text by CATQUERY: the file a select
// writes is compared byte for byte with a golden file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dbi/dbi_test_support.h"
#include "support/tempdir.h"
#include "vdb/vdbsupport.h"

namespace {

// With OST_SOURCE_DIR unset, the path starts at the current directory, so the test must then run
// from the source root.
std::string golden_dir() {
    const char* dir = std::getenv("OST_SOURCE_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/tests/fixtures/vdb";
}

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// text, not an error.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CatqueryRows : public dbi_test::DbiTest {
protected:
    void SetUp() override {
        dbi_test::DbiTest::SetUp();
        ASSERT_EQ(dm_init(VDB_ENGINE_NAME, vdb_support, 0, nullptr), 0);
        // The file does not exist yet, so it is created over a connection to '@SYSTEM', which is
        // closed before the new database is opened as db.
        std::string database = dir.file("rows.db");
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
        ASSERT_EQ(dm_dbms(("SQL CREATE DATABASE '" + database + "'").c_str()), 0);
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
        ASSERT_EQ(dm_dbms(("DECLARE CONNECTION db WITH DATABASE='" + database + "'").c_str()), 0);
        // The rows cover a NULL name and one of exactly 12 characters, which fills CHAR(12).
        for (const char* sql : {"SQL CREATE TABLE parts (id INTEGER, name CHAR(12), price DOUBLE)",
                                "SQL INSERT INTO parts VALUES (1, 'bolt', 0.25)",
                                "SQL INSERT INTO parts VALUES (2, 'nut', 0.1)",
                                "SQL INSERT INTO parts VALUES (3, NULL, 0.5)",
                                "SQL INSERT INTO parts VALUES (10, 'long name 12', 1250)"})
            ASSERT_EQ(dm_dbms(sql), 0) << sql;
    }
    // Destroyed only after TearDown has run, so the database file is still there during it.
    ost_test::TempDir dir;
};

TEST_F(CatqueryRows, SelectWritesTheGoldenFile) {
    struct Case {
        const char* what;
        std::string catquery;
        const char* golden;
    } const cases[] = {
        {"headings and the default separator", "CATQUERY TO FILE " + dir.file("plain.txt"), "catquery_plain.txt"},
        {"no headings, a comma between columns",
         "CATQUERY TO FILE " + dir.file("comma.txt") + " HEADING OFF SEPARATOR ','", "catquery_comma.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the select, whose rows then go to the file.
        ASSERT_EQ(dm_dbms(c.catquery.c_str()), 0);
        ASSERT_EQ(dm_dbms("SQL SELECT id, name, price FROM parts ORDER BY id"), 0);
        // Switching the output off closes the file.
        ASSERT_EQ(dm_dbms("CATQUERY"), 0);
        // Takes the path back out of the statement: what follows the prefix, up to the next space.
        // Without options find gives npos and the whole rest is kept, so the path itself must hold
        // no space.
        std::string written = c.catquery.substr(std::string("CATQUERY TO FILE ").size());
        written = written.substr(0, written.find(' '));
        std::string golden = file_text(golden_dir() + "/" + c.golden);
        // Without this, a missing golden file and an unwritten output would both read as empty and
        // compare equal.
        ASSERT_FALSE(golden.empty()) << c.golden;
        EXPECT_EQ(file_text(written), golden);
    }
}

}  // namespace
