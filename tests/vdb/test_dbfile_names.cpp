// Database names as connections and CREATE/DROP DATABASE give them: "$SMBASE"
// in a name stands for the base directory and backslashes separate folders,
// as in every other file name of the runtime. A database is created, opened,
// journalled and dropped at the one file its name leads to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "foundation/setup.h"
#include "test_api_support.h"

namespace {

using vdbapitest::ApiTest;

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// SMBASE for the length of a test (the base directory is computed once, so
// the set-up table is reset around it).
class ScopedSmbase {
public:
    explicit ScopedSmbase(const std::string& dir) : env_("SMBASE", dir) { setup_table_reset(); }
    ~ScopedSmbase() { setup_table_reset(); }
    ScopedSmbase(const ScopedSmbase&) = delete;
    ScopedSmbase& operator=(const ScopedSmbase&) = delete;

private:
    ost_test::ScopedEnv env_;
};

class DatabaseNameTest : public ApiTest {};

TEST_F(DatabaseNameTest, NamesLeadToOneFileFromCreateToDrop) {
    ScopedSmbase base(dir_.path());
    struct Case {
        const char* what;
        std::string name;  // as the statements and the connection give it
        const char* file;  // the file in the test's folder
    };
    const Case cases[] = {
        {"base directory", "$SMBASE/base.db", "base.db"},
        {"backslashes", dir_.path() + "\\bs.db", "bs.db"},
        {"base directory and backslashes", "$SMBASE\\both.db", "both.db"},
    };
    VdbDatabase* system = nullptr;
    ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir_.file(c.file);
        ASSERT_EQ(run(system, "CREATE DATABASE '" + c.name + "'"), 0);
        EXPECT_TRUE(exists(file));
        EXPECT_EQ(run(system, "CREATE DATABASE '" + c.name + "'"), VDB_E_DATABASE_EXISTS);

        // Opened for writing, with its journal beside the file.
        VdbDatabase* db = nullptr;
        ASSERT_EQ(vdb_connect(&db, c.name.c_str()), 0);
        EXPECT_EQ(vdb_warning, 0);
        EXPECT_EQ(db->readonly, 0);
        EXPECT_EQ(run(db, "CREATE TABLE t (a INTEGER)"), 0);
        EXPECT_EQ(run(db, "INSERT INTO t VALUES (7)"), 0);
        EXPECT_TRUE(exists(dir_.file(std::string("j1") + c.file)));

        // The open database is the one the name leads to, however it is named.
        EXPECT_EQ(run(system, "DROP DATABASE '" + c.name + "'"), VDB_E_DATABASE_OPEN);
        EXPECT_EQ(run(system, "DROP DATABASE '" + file + "'"), VDB_E_DATABASE_OPEN);
        ASSERT_EQ(vdb_disconnect(db), 0);
        EXPECT_EQ(vdbapitest::query_ints(file, "SELECT a FROM t"), std::vector<int>{7});

        EXPECT_EQ(run(system, "DROP DATABASE '" + c.name + "'"), 0);
        EXPECT_FALSE(exists(file));
    }
    EXPECT_EQ(vdb_disconnect(system), 0);
}

}  // namespace
