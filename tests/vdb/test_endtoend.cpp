// End to end from Zel: the built-in engine driven by Zel statements on a
// screen, once linked in and once loaded as the driver library from the
// initialisation file; and a driver library that refuses the runtime's
// service table. The script and its expectations are in endtoend_script.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "columns_script.h"
#include "dbi/dbi_test_support.h"
#include "dbi/drivers.h"
#include "endtoend_script.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "vdb/vdbsupport.h"
#include "vdb_api.h"
#include "zel/test_zel_support.h"

namespace {

std::string driver_path() {
    const char* dir = std::getenv("OST_BINARY_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/libvdbdm32.so";
}

void load_sm_messages() {
    static bool loaded = false;
    if (loaded) return;
    const char* base = std::getenv("OST_BASE_DIR");
    std::string path = std::string(base != nullptr ? base : ".") + "/msgfile.bin";
    loaded = sm_msgread("SM", SM_MSGS, MSG_FILENAME, const_cast<char*>(path.c_str())) == 0;
}

// One way of making the engine "vdb" available; false when it failed.
struct Loading {
    const char* name;
    std::function<bool(ost_test::TempDir&)> load;
};

bool register_linked(ost_test::TempDir&) { return dm_init(VDB_ENGINE_NAME, vdb_support, 0, nullptr) == 0; }

std::string g_ini_path;  // the runtime keeps the name it is given

bool load_library(ost_test::TempDir& dir) {
    g_ini_path = dir.write("e2e.ini", "[databases]\ninstalled=vdb\n[dbms vdb]\ndriver=" + driver_path() + "\n");
    dbi_set_ini_name(g_ini_path.c_str());
    dbi_engine_libs_load();
    return dbi_engine_find(VDB_ENGINE_NAME) != nullptr;
}

class EndToEnd : public dbi_test::DbiTest, public ::testing::WithParamInterface<Loading> {
protected:
    void SetUp() override {
        load_sm_messages();
        dbi_test::DbiTest::SetUp();
        zel_test::manager_reset();
        screens.push(e2e::e2e_screen());
    }
    void TearDown() override {
        zel_test::manager_reset();
        dbi_set_ini_name(nullptr);
        dbi_test::DbiTest::TearDown();
    }
    e2e::EndToEndEngine built_in() const {
        std::string database = dir.file("e2e.db");
        return {VDB_ENGINE_NAME, "DATABASE='@SYSTEM'", "DATABASE='" + database + "'",
                "CREATE DATABASE '" + database + "'", VDB_E_NULL_NOT_NULL};
    }

    ost_test::TempDir dir;
    ost_test::StackedScreens screens;
};

TEST_P(EndToEnd, ZelScriptRunsOnTheEngine) {
    ASSERT_TRUE(GetParam().load(dir));
    e2e::e2e_publish(dir, built_in());
    e2e::e2e_run_steps(built_in());
}

TEST_P(EndToEnd, EachSelectFetchesItsOwnColumns) {
    ASSERT_TRUE(GetParam().load(dir));
    screens.push(e2e::columns_screen());
    e2e::e2e_publish(dir, built_in(), e2e::columns_module_text());
    e2e::columns_run_cases();
}

INSTANTIATE_TEST_SUITE_P(BuiltInEngine, EndToEnd,
                         ::testing::Values(Loading{"linked", register_linked}, Loading{"library", load_library}),
                         [](const ::testing::TestParamInfo<Loading>& info) { return std::string(info.param.name); });

// A service table whose header differs is refused by the library; the
// runtime shows why and registers no engine, so the script finds none.
class EndToEndRefused : public EndToEnd {};

TEST_F(EndToEndRefused, LibraryRefusesAServiceTableWithAnotherHeader) {
    DriverServiceTable* table = dbi_driver_services();
    int32_t version = table->version;
    table->version = version + 1;
    std::string shown = shown_by([&] { EXPECT_FALSE(load_library(dir)); });
    table->version = version;
    std::string text = sm_msg_get(SM_DLL_VERSION_ERR);
    EXPECT_NE(shown.find(text.substr(0, text.find("%s")) + driver_path()), std::string::npos) << shown;

    e2e::e2e_publish(dir, built_in());
    shown_by([] { EXPECT_EQ(sm_zelcall("create_database"), DM_NODATABASE); });
}

}  // namespace
