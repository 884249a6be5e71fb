// End to end from Zel on the ODBC engine: the scripts the built-in engine runs
// (tests/vdb/endtoend_script.h and columns_script.h), run on engine "odbc"
// against the SQLite driver and against PostgreSQL.
#include <ostream>
#include <string>

#include "odbc_test_support.h"
#include "support/screenbuilder.h"
#include "vdb/columns_script.h"
#include "vdb/endtoend_script.h"
#include "zel/test_zel_support.h"

namespace {

using odbc_test::config;

void load_sm_messages() {
    static bool loaded = false;
    if (loaded) return;
    const char* base = std::getenv("OST_BASE_DIR");
    std::string path = std::string(base != nullptr ? base : ".") + "/msgfile.bin";
    loaded = sm_msgread("SM", SM_MSGS, MSG_FILENAME, const_cast<char*>(path.c_str())) == 0;
}

// A data source of the script and the native code its driver gives for NULL
// in a NOT NULL column.
struct E2eSource {
    const char* name;
    bool postgres;
    int not_null_code;
};
void PrintTo(const E2eSource& source, std::ostream* out) { *out << source.name; }

class OdbcEndToEnd : public odbc_test::OdbcTest, public ::testing::WithParamInterface<E2eSource> {
protected:
    void SetUp() override {
        if (config().sqlite_driver.empty()) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        if (GetParam().postgres && (!config().pg_running || config().pg_driver.empty()))
            GTEST_SKIP() << "no PostgreSQL test server: run scripts/pg_test_server.sh start (it sets OST_PG_PORT)";
        load_sm_messages();
        odbc_test::OdbcTest::SetUp();
        zel_test::manager_reset();
        screens.push(e2e::e2e_screen());
    }
    void TearDown() override {
        zel_test::manager_reset();
        odbc_test::OdbcTest::TearDown();
    }
    e2e::EndToEndEngine engine_for_script() const {
        std::string options;
        if (GetParam().postgres) {
            options = "DATASOURCE=ostpg, USER=" + odbc_test::env_or("OST_PG_USER", "ost");
        } else {
            options = "CONN_STRING='Driver=OstSQLite;Database=" + dir.file("e2e.db") + "'";
        }
        // The data source exists; the script's first step clears what an
        // earlier run on the same server may have left.
        return {ODB_ENGINE_NAME, options, options, "DROP TABLE IF EXISTS items", GetParam().not_null_code};
    }

    ost_test::TempDir dir;
    ost_test::StackedScreens screens;
};

TEST_P(OdbcEndToEnd, ZelScriptRunsOnTheEngine) {
    const e2e::EndToEndEngine e = engine_for_script();
    e2e::e2e_publish(dir, e);
    e2e::e2e_run_steps(e);
}

TEST_P(OdbcEndToEnd, EachSelectFetchesItsOwnColumns) {
    screens.push(e2e::columns_screen());
    e2e::e2e_publish(dir, engine_for_script(), e2e::columns_module_text());
    e2e::columns_run_cases();
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcEndToEnd,
                         ::testing::Values(E2eSource{"SQLite", false, 19}, E2eSource{"PostgreSQL", true, 1}),
                         [](const ::testing::TestParamInfo<E2eSource>& info) { return std::string(info.param.name); });

}  // namespace
