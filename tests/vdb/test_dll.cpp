// The driver library libvdbdm32.so: its service-table check and its support
// routine, loaded as the runtime loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dbi/dbi_test_support.h"
#include "dbi/drivers.h"
#include "support/tempdir.h"
#include "vdb/vdbsupport.h"
#include "vdb_api.h"

namespace {

using SetGlobals = int (*)(const DriverServiceTable*);
using Support = int (*)(int);

struct DriverLibrary {
    void* handle = nullptr;
    SetGlobals set_globals = nullptr;
    Support support = nullptr;
};

// The library, loaded once for the process (it is never unloaded, as in the
// runtime).
const DriverLibrary& driver_library() {
    static DriverLibrary library = [] {
        DriverLibrary loaded;
        const char* dir = std::getenv("OST_BINARY_DIR");
        std::string path = std::string(dir != nullptr ? dir : ".") + "/libvdbdm32.so";
        loaded.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded.handle != nullptr) {
            loaded.set_globals = reinterpret_cast<SetGlobals>(dlsym(loaded.handle, "dm_dll_set_globals"));
            loaded.support = reinterpret_cast<Support>(dlsym(loaded.handle, "dm_dllsup"));
        }
        return loaded;
    }();
    return library;
}

// Tables whose only live service is slot 8, each answering its own record.
EngineRecord g_record_a;
EngineRecord g_record_b;
EngineRecord g_record_refused;
EngineRecord* find_a(const char*) { return &g_record_a; }
EngineRecord* find_b(const char*) { return &g_record_b; }
EngineRecord* find_refused(const char*) { return &g_record_refused; }

DriverServiceTable table_of(int32_t size, int32_t version, int32_t magic, EngineRecord* (*find)(const char*)) {
    DriverServiceTable table;
    std::memset(&table, 0, sizeof table);
    table.size = size;
    table.version = version;
    table.magic = magic;
    table.engine_find = find;
    return table;
}

TEST(DriverLibrary, ExportsOnlyItsEntryPoints) {
    const DriverLibrary& library = driver_library();
    ASSERT_NE(library.handle, nullptr) << dlerror();
    ASSERT_NE(library.set_globals, nullptr);
    ASSERT_NE(library.support, nullptr);
    // The engine inside is not visible from outside.
    EXPECT_EQ(dlsym(library.handle, "vdb_support"), nullptr);
    EXPECT_EQ(dlsym(library.handle, "vdb_connect"), nullptr);
    EXPECT_EQ(dlsym(library.handle, "sm_fmalloc"), nullptr);
}

TEST(DriverLibrary, AcceptsOnlyTheRightHeaderAndUsesTheLastTableAccepted) {
    const DriverLibrary& library = driver_library();
    ASSERT_NE(library.set_globals, nullptr);
    static DriverServiceTable refused[] = {
        table_of(276, 7, 81, find_refused),
        table_of(277, 7, 82, find_refused),
        table_of(276, 6, 82, find_refused),
        table_of(0, 0, 0, find_refused),
    };
    static DriverServiceTable first = table_of(276, 7, 82, find_a);
    static DriverServiceTable second = table_of(276, 7, 82, find_b);

    std::memset(&g_record_a, 0, sizeof g_record_a);
    std::memset(&g_record_b, 0, sizeof g_record_b);
    std::memset(&g_record_refused, 0, sizeof g_record_refused);

    EXPECT_EQ(library.set_globals(&refused[0]), 1);
    EXPECT_EQ(library.set_globals(&first), 0);
    EXPECT_EQ(library.support(DMOP_INIT), 0);
    EXPECT_STREQ(g_record_a.short_name, "vdb");
    EXPECT_EQ(g_record_a.case_mode, 2);

    // A refused table leaves the accepted one in force.
    for (DriverServiceTable& table : refused) EXPECT_EQ(library.set_globals(&table), 1);
    std::memset(&g_record_a, 0, sizeof g_record_a);
    EXPECT_EQ(library.support(DMOP_INIT), 0);
    EXPECT_STREQ(g_record_a.short_name, "vdb");

    // A second good table replaces the first.
    EXPECT_EQ(library.set_globals(&second), 0);
    std::memset(&g_record_a, 0, sizeof g_record_a);
    EXPECT_EQ(library.support(DMOP_INIT), 0);
    EXPECT_STREQ(g_record_b.short_name, "vdb");
    EXPECT_EQ(g_record_b.caps, 0x7000);
    EXPECT_EQ(g_record_a.short_name, nullptr);
    EXPECT_EQ(g_record_refused.short_name, nullptr);
    EXPECT_EQ(library.set_globals(nullptr), 1);
}

// Both routines registered side by side; each call is recorded with its
// answer, so the two records can be compared call by call.
struct Call {
    int op;
    int result;
    int err_code;
    int row_count;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_linked_calls;
std::vector<Call> g_library_calls;

int linked_routine(int op) {
    int result = vdb_support(op);
    EngineRecord* engine = dbi_engine_find(nullptr);
    g_linked_calls.push_back({op, result, engine->err_code, engine->row_count});
    return result;
}
int library_routine(int op) {
    int result = driver_library().support(op);
    EngineRecord* engine = dbi_engine_find(nullptr);
    g_library_calls.push_back({op, result, engine->err_code, engine->row_count});
    return result;
}

// The directory outlives the connections, which the fixture closes.
// Runs a statement text once on the current engine's statement connection.
int immediate(const std::string& text) {
    dbi_engine_current()->arg = const_cast<char*>(text.c_str());
    return dbi_support_call(DMOP_EXEC_IMMEDIATE);
}

class DriverLibraryRuntime : public dbi_test::DbiTest {
protected:
    ost_test::TempDir dir;
};

TEST_F(DriverLibraryRuntime, AnswersExactlyAsTheLinkedInEngine) {
    const DriverLibrary& library = driver_library();
    ASSERT_NE(library.set_globals, nullptr);
    ASSERT_EQ(library.set_globals(dbi_driver_services()), 0);
    g_linked_calls.clear();
    g_library_calls.clear();
    ASSERT_EQ(dm_init("linked", linked_routine, 0, nullptr), 0);
    ASSERT_EQ(dm_init("library", library_routine, 0, nullptr), 0);

    for (const char* engine : {"linked", "library"}) {
        std::string database = dir.file(std::string(engine) + ".db");
        std::string with = std::string("WITH ENGINE ") + engine + " ";
        dbi_engine_set_current(dbi_engine_find(engine));
        shown_by([&] {
            dm_dbms((with + "DECLARE CONNECTION s_" + engine + " WITH DATABASE='@SYSTEM'").c_str());
            immediate("CREATE DATABASE '" + database + "'");
            immediate("CREATE DATABASE '" + database + "'");  // exists: a failure
            immediate("CREATE TABLE t (a INTEGER)");            // no database: a failure
            dm_dbms((with + "DECLARE CONNECTION d_" + engine + " WITH DATABASE='" + database + "'").c_str());
            immediate("CREATE TABLE t (a INTEGER, b CHAR(10))");
            immediate("INSERT INTO t VALUES (1, 'one')");
            immediate("INSERT INTO t VALUES (:a, 'two')");     // a bind value: code 5
            dm_dbms("COMMIT");
            dm_dbms((with + "CLOSE CONNECTION d_" + engine).c_str());
            dm_dbms((with + "DECLARE CONNECTION e_" + engine + " WITH DATABASE=''").c_str());  // refused
        });
        EngineRecord* current = dbi_engine_find(engine);
        ASSERT_NE(current, nullptr);
        dbi_engine_set_current(current);
        // Operations the engine does not handle answer 0.
        for (int op : {1, 4, 11, 12, 13, 17, 40, 44, 85, 86, 95, 102, 500, -3})
            EXPECT_EQ(current->support(op), 0) << engine << " op " << op;
    }
    // The sequence really reached the engine: the row was inserted.
    EXPECT_NE(std::find(g_linked_calls.begin(), g_linked_calls.end(), Call{DMOP_EXEC_IMMEDIATE, 0, 0, 1}),
              g_linked_calls.end());
    EXPECT_EQ(g_library_calls, g_linked_calls);
}

// Inside the library a database name's backslashes separate folders as well:
// CREATE and DROP DATABASE reach the file the name leads to.
TEST_F(DriverLibraryRuntime, DatabaseNamesWithBackslashesLeadToTheirFile) {
    const DriverLibrary& library = driver_library();
    ASSERT_NE(library.set_globals, nullptr);
    ASSERT_EQ(library.set_globals(dbi_driver_services()), 0);
    ASSERT_EQ(dm_init("library", library_routine, 0, nullptr), 0);
    dbi_engine_set_current(dbi_engine_find("library"));
    const std::string name = dir.path() + "\\lib.db";
    const std::string file = dir.file("lib.db");
    int created = -1;
    int dropped = -1;
    bool made = false;
    shown_by([&] {
        dm_dbms("WITH ENGINE library DECLARE CONNECTION s WITH DATABASE='@SYSTEM'");
        created = immediate("CREATE DATABASE '" + name + "'");
        made = std::filesystem::exists(file);
        dropped = immediate("DROP DATABASE '" + name + "'");
    });
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(made);
    EXPECT_EQ(dropped, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Inside the library the texts of errors and warnings go into the scratch
// buffer by the size the table's slot 5 tells, each when slot 12, asked with
// 4 (error) or 5 (warning), wants it.
std::vector<int> g_text_kinds;
int small_scratch_size() { return 20; }
int wants_text(int kind) {
    g_text_kinds.push_back(kind);
    return 1;
}

TEST_F(DriverLibraryRuntime, TextsFollowTheScratchSizeAndAreAskedFor) {
    const DriverLibrary& library = driver_library();
    ASSERT_NE(library.set_globals, nullptr);
    static DriverServiceTable table;
    table = *dbi_driver_services();
    table.scratch_buffer_size = small_scratch_size;
    table.service_true = wants_text;
    ASSERT_EQ(library.set_globals(&table), 0);
    ASSERT_EQ(dm_init("library", library_routine, 0, nullptr), 0);
    EngineRecord* engine = dbi_engine_find("library");
    dbi_engine_set_current(engine);
    const std::string database = dir.file("texts.db");
    g_text_kinds.clear();
    std::string error, warning;
    int warn_code = 0;
    shown_by([&] {
        dm_dbms("WITH ENGINE library DECLARE CONNECTION s WITH DATABASE='@SYSTEM'");
        immediate("CREATE DATABASE '" + database + "'");
        immediate("CREATE DATABASE '" + database + "'");  // exists: code 30
        error = engine->err_msg != nullptr ? engine->err_msg : "";
        dm_dbms(("WITH ENGINE library DECLARE CONNECTION d WITH DATABASE='" + database + "'").c_str());
        immediate("CREATE TABLE t (a INTEGER, b CHAR(10))");
        immediate("INSERT INTO t VALUES (1, 'one')");
        immediate("UPDATE t SET a = a + b");               // 'one' read as a number: warning 16
        warning = engine->warn_msg != nullptr ? engine->warn_msg : "";
        warn_code = engine->warn_code;
        dm_dbms("WITH ENGINE library CLOSE CONNECTION d");
    });
    char full[256];
    vdb_error_text(VDB_E_DATABASE_EXISTS, full, sizeof full);
    ASSERT_GT(std::strlen(full), 9u);
    EXPECT_EQ(error, std::string(full, 9));
    vdb_error_text(VDB_W_NOT_A_NUMBER, full, sizeof full);
    EXPECT_EQ(warning, std::string(full).substr(0, 9));
    EXPECT_EQ(warn_code, VDB_W_NOT_A_NUMBER);
    EXPECT_EQ(g_text_kinds, (std::vector<int>{4, 5}));
    ASSERT_EQ(library.set_globals(dbi_driver_services()), 0);
}

}  // namespace
