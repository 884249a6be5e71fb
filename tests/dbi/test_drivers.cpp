// Engine driver libraries named by the initialisation file: loading,
// registration, refusal and messages, and statements run through a loaded
// library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbi/dbi_test_support.h"
#include "dbi/drivers.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "screens/colonref.h"
#include "screens/options.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "support/tempdir.h"
#include "vdb_api.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"

namespace {

using ost_test::TempDir;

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

// A loaded library stays loaded for the process, as in the runtime; each test
// registers its engine anew under its own initialisation file.
class DriverLibraries : public dbi_test::DbiTest {
protected:
    void SetUp() override {
        load_sm_messages();
        dbi_test::DbiTest::SetUp();
    }
    void TearDown() override {
        dbi_set_ini_name(nullptr);
        dbi_test::DbiTest::TearDown();
    }
    // Writes the initialisation file and makes it the runtime's.
    void use_ini(const std::string& text) {
        ini_path = dir.write("test.ini", text);
        dbi_set_ini_name(ini_path.c_str());
    }
    std::string ini_for(const std::string& engine, const std::string& extra = "") {
        return "[databases]\ninstalled=" + engine + "\n" + extra + "\n[dbms " + engine + "]\ndriver=" + driver_path() +
               "\n";
    }
    TempDir dir;
    std::string ini_path;  // the runtime keeps the name it is given
};

int first_engine_support(int) { return 0; }

TEST_F(DriverLibraries, RegistersTheEngineAndKeepsTheCurrentOne) {
    ASSERT_EQ(dm_init("first", first_engine_support, 0, nullptr), 0);
    use_ini(ini_for("vdbx") + "case=Upper\nargs=a b\n");
    std::string shown = shown_by([] { dbi_engine_libs_load(); });
    EXPECT_EQ(shown, "");
    EngineRecord* engine = dbi_engine_find("vdbx");
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(engine->short_name, "vdb");  // the library's own initialisation ran
    EXPECT_EQ(engine->case_mode, 3);
    EXPECT_EQ(engine->argc, 2);
    EXPECT_STREQ(dbi_engine_current()->name, "first");
    // Loading again skips an engine that is registered.
    EXPECT_EQ(dbi_driver_lib_load("vdbx"), -1);
}

TEST_F(DriverLibraries, DefaultEngineBecomesCurrentOrIsReported) {
    ASSERT_EQ(dm_init("first", first_engine_support, 0, nullptr), 0);
    use_ini(ini_for("vdbx", "default=VDBX"));
    dbi_engine_libs_load();
    EXPECT_STREQ(dbi_engine_current()->name, "vdbx");

    dm_reset("vdbx");
    dbi_engine_set_current(dbi_engine_find("first"));
    use_ini("[databases]\ndefault=nowhere\n");
    std::string shown = shown_by([] { dbi_engine_libs_load(); });
    EXPECT_NE(shown.find(std::string(sm_msg_get(DM_NODATABASE)) + ": nowhere"), std::string::npos) << shown;
    EXPECT_STREQ(dbi_engine_current()->name, "first");
}

TEST_F(DriverLibraries, FailuresAreReportedAndLoadNothing) {
    struct Case {
        const char* what;
        std::string section;
        int message;  // 0: nothing shown
    } const cases[] = {
        {"bad case word", "case=sideways\ndriver=" + driver_path() + "\n", SM_DLL_OPTION_ERR},
        {"no driver key", "case=lower\n", 0},
        {"library not found", "driver=" + dir.file("missing.dll") + "\n", SM_DLL_LOAD_ERR},
        {"not a driver library", "driver=libc.so.6\n", SM_DLL_UNRESOLVED},
    };
    for (const Case& c : cases) {
        use_ini("[dbms bad]\n" + c.section);
        std::string shown = shown_by([] { EXPECT_EQ(dbi_driver_lib_load("bad"), -1); });
        EXPECT_EQ(dbi_engine_find("bad"), nullptr) << c.what;
        if (c.message == 0) {
            EXPECT_EQ(shown, "") << c.what;
        } else {
            std::string text = sm_msg_get(c.message);
            std::string head = text.substr(0, text.find('%'));
            EXPECT_NE(shown.find(head), std::string::npos) << c.what << ": " << shown;
        }
    }
}

int g_tp_requests = 0;
int tp_middleware(int request, void*) {
    if (request == 123) ++g_tp_requests;
    return 5;
}

TEST(DriverServiceSlots, MonitorServicesReachTheMonitorFunctions) {
    DriverServiceTable* table = dbi_driver_services();
    const OsMiddlewareHook saved = os_hooks.middleware;
    os_hooks.middleware = nullptr;
    EXPECT_EQ(table->tp_request(nullptr), 0);
    os_hooks.middleware = tp_middleware;
    EXPECT_EQ(table->tp_request(nullptr), 5);
    EXPECT_EQ(g_tp_requests, 1);
    os_hooks.middleware = saved;
    // No monitor: the application's transaction level, 0 until set.
    EXPECT_EQ(table->xa_in_tran(), 0);
}

TEST_F(DriverLibraries, RefusedServiceTableIsReportedAndNotRegistered) {
    use_ini(ini_for("vdbx"));
    DriverServiceTable* table = dbi_driver_services();
    table->magic = 81;
    std::string shown = shown_by([] { dbi_engine_libs_load(); });
    table->magic = DBI_TABLE_MAGIC;
    EXPECT_EQ(dbi_engine_find("vdbx"), nullptr);
    std::string text = sm_msg_get(SM_DLL_VERSION_ERR);
    std::string expected = text.substr(0, text.find("%s")) + driver_path();
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
}

TEST_F(DriverLibraries, EngineOfTheStartUpTableIsNotLoadedAgain) {
    ASSERT_EQ(dm_init("vdb", first_engine_support, 0, nullptr), 0);
    // Its section names a library that does not exist: nothing is read or shown.
    use_ini("[databases]\ninstalled=vdb\n[dbms vdb]\ncase=bogus\ndriver=/nowhere/x.dll\n");
    EXPECT_EQ(shown_by([] { dbi_engine_libs_load(); }), "");
    EXPECT_EQ(dbi_engine_find("vdb")->support, first_engine_support);
}

TEST_F(DriverLibraries, ModelLibraryIsBoundOnlyWhenNoModelIsInstalled) {
    // The driver library is no model library: it refuses the model table.
    use_ini(ini_for("vdbx") + "model=" + driver_path() + "\n");
    std::string shown = shown_by([] { dbi_engine_libs_load(); });
    ASSERT_NE(dbi_engine_find("vdbx"), nullptr);
    ASSERT_NE(dbi_model_services(), nullptr);
    EXPECT_EQ(dbi_model_services()->size, DBI_MODEL_TABLE_SIZE);
    std::string text = sm_msg_get(SM_DLL_VERSION_ERR);
    EXPECT_NE(shown.find(text.substr(0, text.find("%s")) + driver_path()), std::string::npos) << shown;

    // With the model function installed the library is not even loaded.
    InstalledFunction model{"dm_vdb1(i)", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(first_engine_support)), 0, 8, 0, 0};
    int count = 1;
    sm_install(IK_PROTO_FUNCS, &model, &count);
    use_ini("[dbms vdbx]\nmodel=/nowhere/model.dll\n");
    EXPECT_EQ(shown_by([] { EXPECT_EQ(dbi_model_lib_load("vdbx"), 0); }), "");
    int none = 0;
    sm_install(IK_PROTO_FUNCS, nullptr, &none);
}

TEST(DriverLibraryPaths, SmbaseIsExpandedOnce) {
    std::string base = setup_smbase() != nullptr ? setup_smbase() : "";
    struct Case {
        std::string path;
        std::string expected;
    } const cases[] = {
        {"$SMBASE/lib/x.dll", base + "/lib/x.dll"},
        {"$SMBASE\\x.dll", base + "\\x.dll"},
        {"$SMBASEx/y.dll", "$SMBASEx/y.dll"},          // a letter follows: unchanged
        {"a/$SMBASE/$SMBASE/z", "a/" + base + "/$SMBASE/z"},  // first only
        {"plain.dll", "plain.dll"},
        {"$SMBASE/" + std::string(300, 'p'), ""},       // too long
    };
    for (const Case& c : cases) EXPECT_EQ(dbi_lib_path_expand(c.path.c_str()), c.expected) << c.path;
    EXPECT_STREQ(dbi_lib_path_expand(nullptr), "");
}

// Runs a statement text once on the current engine's statement connection.
int immediate(const std::string& text) {
    dbi_engine_current()->arg = const_cast<char*>(text.c_str());
    return dbi_support_call(DMOP_EXEC_IMMEDIATE);
}

TEST_F(DriverLibraries, StatementsRunThroughTheLoadedLibrary) {
    use_ini(ini_for("vdbx"));
    dbi_engine_libs_load();
    ASSERT_NE(dbi_engine_find("vdbx"), nullptr);
    ASSERT_EQ(dm_dbms("WITH ENGINE vdbx"), 0);
    std::string database = dir.file("sales.db");

    ASSERT_EQ(dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
    EXPECT_EQ(immediate("CREATE DATABASE '" + database + "'"), 0);
    ASSERT_EQ(dm_dbms(("DECLARE CONNECTION sales WITH DATABASE='" + database + "'").c_str()), 0);
    EXPECT_EQ(immediate("CREATE TABLE items (id INTEGER, name CHAR(20))"), 0);
    EXPECT_EQ(immediate("INSERT INTO items VALUES (7, 'seven')"), 0);
    EXPECT_EQ(dbi_engine_current()->row_count, 1);
    // A failure posts the engine's code and text.
    shown_by([] { EXPECT_NE(immediate("INSERT INTO nothing VALUES (1)"), 0); });
    EXPECT_EQ(dbi_engine_current()->err_code, VDB_E_NO_TABLE);
    EXPECT_STRNE(dbi_engine_current()->err_msg, "");
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION sales"), 0);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);

    // The row is in the file: read it back with the engine linked in here.
    VdbDatabase* db = nullptr;
    ASSERT_EQ(vdb_connect(&db, database.c_str()), 0);
    VdbStatement* st = nullptr;
    ASSERT_EQ(vdb_statement_new(db, &st, "check"), 0);
    ASSERT_EQ(vdb_prepare(st, "SELECT id, name FROM items"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    VdbHostArray* columns = vdb_host_array_new(2);
    ASSERT_NE(columns, nullptr);
    int id = 0;
    char name[21] = "";
    columns->entries[0] = VdbHostValue{VDB_TYPE_INTEGER, 4, &id, nullptr, ""};
    columns->entries[1] = VdbHostValue{VDB_TYPE_CHAR, 20, name, nullptr, ""};
    EXPECT_EQ(vdb_fetch(st, columns), 0);
    EXPECT_EQ(id, 7);
    EXPECT_STREQ(name, "seven");
    EXPECT_EQ(vdb_fetch(st, columns), VDB_E_END_OF_DATA);
    vdb_host_array_free(columns);
    vdb_statement_free(st);
    vdb_disconnect(db);
}

// The probe library, loaded by the runtime from the initialisation file,
// calls the service-table slots from inside a driver library.
class ProbeDriver : public DriverLibraries {
protected:
    void SetUp() override {
        DriverLibraries::SetUp();
        use_ini("[databases]\ninstalled=probe\n[dbms probe]\ndriver=" + std::string(OST_PROBE_DRIVER) + "\n");
        dbi_engine_libs_load();
        ASSERT_NE(dbi_engine_find("probe"), nullptr);
        ASSERT_EQ(dm_dbms("WITH ENGINE probe"), 0);
        // The runtime loaded it already: this only finds it.
        handle = dlopen(OST_PROBE_DRIVER, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle != nullptr) dlclose(handle);
        DriverLibraries::TearDown();
    }
    template <typename F>
    F entry(const char* name) {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    // Formats found through a slot; the text, or "error <n>".
    static std::string formatted(int result, ColonDbiRequest& request) {
        if (result != 0) return "error " + std::to_string(result);
        std::string text(request.text != nullptr ? request.text : "", static_cast<size_t>(request.length));
        if (request.must_free) sm_ffree(request.text);
        return text;
    }
    void* handle = nullptr;
};

TEST_F(ProbeDriver, SlotOneFormatsALiteralByType) {
    auto colon_value = entry<int (*)(void*, int, const char*)>("probe_colon_value");
    ASSERT_NE(colon_value, nullptr);
    const struct {
        const char* what;
        const char* text;
        int type;
        int form;
        const char* want;
    } cases[] = {
        {"a string is quoted", "it's", 2, 0, "'it''s'"},
        {"a number stands", "42", 3, 0, "42"},
        {"text where a number belongs is quoted", "4; DROP", 3, 0, "'4; DROP'"},
        {"no type and no item: like a number", "7", 0, 0, "7"},
        {"the NULL literal", "x", 2 | 0x20, 0, "NULL"},
        {"a comparison", "5", 3, 1, " = 5"},
        {"a comparison with NULL", "x", 3 | 0x20, 1, " is NULL "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ColonDbiRequest request{};
        request.found = c.text;
        request.found_length = static_cast<int32_t>(std::strlen(c.text));
        request.form = c.form;
        EXPECT_EQ(formatted(colon_value(&request, c.type, nullptr), request), c.want);
    }
}

TEST_F(ProbeDriver, SlotThirteenGivesThePlainTextOrNull) {
    auto text_value = entry<int (*)(void*)>("probe_colon_text_value");
    ASSERT_NE(text_value, nullptr);
    ColonDbiRequest request{};
    request.found = "it's";
    request.found_length = 4;
    EXPECT_EQ(formatted(text_value(&request), request), "it's");
    ColonDbiRequest empty{};
    empty.found = "";
    EXPECT_EQ(formatted(text_value(&empty), empty), "NULL");
}

// A driver library declares the value record of slots 1 and 13 itself, in
// the order of the interface: output text and length, source length and
// text, the owned flag, the reference context, the form.
struct LibraryColonValue {
    char* output;
    int32_t output_length;
    int32_t source_length;
    const char* source;
    int32_t owned;
    void* context;
    int32_t form;
};

TEST_F(ProbeDriver, SlotsOneAndThirteenReadTheRecordALibraryLaysOut) {
    auto colon_value = entry<int (*)(void*, int, const char*)>("probe_colon_value");
    auto text_value = entry<int (*)(void*)>("probe_colon_text_value");
    ASSERT_NE(colon_value, nullptr);
    ASSERT_NE(text_value, nullptr);
    const struct {
        const char* what;
        bool plain;
        const char* source;
        int type;
        int form;
        const char* want;
    } cases[] = {
        {"a string", false, "it's", 2, 0, "'it''s'"},
        {"a comparison", false, "5", 3, 1, " = 5"},
        {"the length decides, not the terminator", false, "12345", 3, 0, "12345"},
        {"the plain form", true, "it's", 0, 0, "it's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Bytes after the value that the length excludes.
        std::string source = std::string(c.source) + "99";
        LibraryColonValue record{};
        record.source = source.c_str();
        record.source_length = static_cast<int32_t>(std::strlen(c.source));
        record.form = c.form;
        int result = c.plain ? text_value(&record) : colon_value(&record, c.type, nullptr);
        ASSERT_EQ(result, 0);
        ASSERT_NE(record.output, nullptr);
        EXPECT_EQ(std::string(record.output, static_cast<size_t>(record.output_length)), c.want);
        EXPECT_EQ(record.owned, 1);
        EXPECT_EQ(record.source_length, static_cast<int32_t>(std::strlen(c.source)));
        if (record.owned == 1) sm_ffree(record.output);
    }
}

TEST_F(ProbeDriver, SlotThreeIsSetOnlyWhileAFailedDeclarationIsUndone) {
    auto undo_at_disconnect = entry<int (*)()>("probe_undo_at_disconnect");
    ASSERT_NE(undo_at_disconnect, nullptr);
    EXPECT_NE(dm_dbms("DECLARE CONNECTION bad WITH DATABASE='refused'"), 0);
    EXPECT_EQ(undo_at_disconnect(), 1);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION good WITH DATABASE='sales'"), 0);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION good"), 0);
    EXPECT_EQ(undo_at_disconnect(), 0);
}

TEST_F(ProbeDriver, SlotTenHandsOverTheRuntimeSettings) {
    auto settings_copy = entry<void (*)(int32_t*)>("probe_settings_copy");
    ASSERT_NE(settings_copy, nullptr);
    const int previous = sm_option(IN_VARROW, 3);
    int32_t copy[OPT_COUNT] = {};
    settings_copy(copy);
    sm_option(IN_VARROW, previous);
    for (int option = 0; option < OPT_COUNT; ++option) {
        SCOPED_TRACE(option);
        EXPECT_EQ(copy[option], option == IN_VARROW ? 3 : opt_get(option));
    }
}


// The text shown, its lines joined and its blanks run together.
std::string words(const std::string& shown) {
    std::string out;
    for (char c : shown) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

// The messages of the loader keep their forms: the message text with the
// expanded path, or the entry as stored (with its leading underscore) and the
// library, then a line break and the system's account of the failure.
TEST_F(DriverLibraries, LoaderMessagesNameWhatFailed) {
    const std::string missing = dir.file("missing.dll");
    struct Case {
        const char* what;
        std::string section;
        std::string expected;
    } const cases[] = {
        {"bad case word", "case=sideways\ndriver=" + driver_path(), "[dbms bad]: bad value of case"},
        {"library not found", "driver=" + missing, "Cannot load the library " + missing + "%NLoadLibrary = "},
        {"entry not found", "driver=libc.so.6",
         "Function _dm_dll_set_globals not found in libc.so.6%NGetProcAddress = "},
        {"no support routine", std::string("driver=") + OST_GLOBALS_ONLY,
         std::string("Function _dm_dllsup not found in ") + OST_GLOBALS_ONLY + "%NGetProcAddress = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_ini("[dbms bad]\n" + c.section + "\n");
        std::string shown = shown_by([] { EXPECT_EQ(dbi_driver_lib_load("bad"), -1); });
        // The error box breaks the line at "%N" and wraps long lines.
        std::string expected = c.expected;
        if (size_t at = expected.find("%N"); at != std::string::npos) expected.replace(at, 2, " ");
        EXPECT_NE(words(shown).find(expected), std::string::npos) << shown;
        EXPECT_EQ(dbi_engine_find("bad"), nullptr);
    }
}

// An engine that dm_init refuses (here: a second name for a library whose
// support routine is registered already) is reported with the engine's
// message; the library stays usable by the engine that has it. A failure ends
// only its own name: the names after it are still loaded. A default engine
// that failed to load is reported and the current engine stays.
TEST_F(DriverLibraries, RefusedRegistrationIsReportedWithTheEngineMessage) {
    ASSERT_EQ(dm_init("first", first_engine_support, 0, nullptr), 0);
    use_ini("[databases]\ninstalled=gone\tvdbx  vdby\ndefault=vdby\n[dbms gone]\ndriver=" + dir.file("gone.dll") +
            "\n[dbms vdbx]\ndriver=" + driver_path() + "\n[dbms vdby]\ndriver=" + driver_path() + "\n");
    std::string shown = shown_by([] { dbi_engine_libs_load(); });
    EXPECT_NE(words(shown).find(std::string(sm_msg_get(DM_NODATABASE)) + ": vdby"), std::string::npos) << shown;
    EXPECT_NE(dbi_engine_find("vdbx"), nullptr);
    EXPECT_EQ(dbi_engine_find("vdby"), nullptr);
    EXPECT_NE(words(shown).find(std::string(sm_msg_get(DM_INIT_ERROR)) + " " + sm_msg_get(DM_ALREADY_INIT)),
              std::string::npos)
        << shown;
    EXPECT_STREQ(dbi_engine_current()->name, "first");
    ASSERT_EQ(dm_dbms("WITH ENGINE vdbx"), 0);
    EXPECT_EQ(dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
}

// The fixed answers of the driver service table, which separately built
// libraries rely on: its header, the two halves of the scratch buffer and
// their sizes, the constant services, and the current engine for no name.
TEST_F(DriverLibraries, ServiceTableFixedAnswers) {
    ASSERT_EQ(dm_init("first", first_engine_support, 0, "one two"), 0);
    const DriverServiceTable* table = dbi_driver_services();
    EXPECT_EQ(table->size, 276);
    EXPECT_EQ(table->version, 7);
    EXPECT_EQ(table->magic, 82);
    char* area = table->scratch_area();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(table->scratch_area_alt(), area);
    EXPECT_EQ(table->scratch_buffer(), area + 1024);
    EXPECT_EQ(table->scratch_buffer_size(), 1024);
    EXPECT_EQ(table->scratch_area_alt_size(), 1024);
    // The engine's argument texts are in the first half.
    EngineRecord* engine = table->engine_find("first");
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->argc, 2);
    EXPECT_TRUE(engine->argv[0] >= area && engine->argv[0] < area + 1024);
    EXPECT_STREQ(engine->argv[1], "two");
    EXPECT_EQ(table->engine_find(nullptr), dbi_engine_current());
    EXPECT_EQ(table->engine_find(""), dbi_engine_current());
    EXPECT_EQ(table->engine_find("nowhere"), nullptr);
    EXPECT_EQ(table->service_true(0), 1);
    EXPECT_EQ(table->service_false(), 0);
    EXPECT_EQ(std::string(table->yes_chars()).substr(0, 3), std::string(sm_pinquire(P_YES)).substr(0, 3));
    EXPECT_EQ(std::string(table->no_chars()).substr(0, 3), std::string(sm_pinquire(P_NO)).substr(0, 3));
    char text[] = "MiXeD";
    EXPECT_STREQ(table->text_lower(text), "mixed");
    EXPECT_EQ(table->text_lower(nullptr), nullptr);
}


// A model library whose transaction model is missing is reported in the same
// form and installs nothing.
TEST_F(DriverLibraries, AModelLibraryWithoutItsModelIsReported) {
    ost_test::RecEngine engine("vy");
    ASSERT_EQ(engine.register_engine(), 0);
    use_ini(std::string("[dbms vy]\nmodel=") + OST_GLOBALS_ONLY + "\n");
    std::string shown = shown_by([] { EXPECT_EQ(dbi_model_lib_load("vy"), -1); });
    EXPECT_NE(words(shown).find(std::string("Function _dm_dll1 not found in ") + OST_GLOBALS_ONLY + " GetProcAddress = "),
              std::string::npos)
        << shown;
    EXPECT_EQ(ufn_lookup(IK_PROTO_FUNCS, "dm_vy1")->state, IS_NOT_INSTALLED);
}

// Every word of "case" and its synonym, in any letter case, gives its rule;
// the default rule leaves the engine's own choice.
TEST_F(DriverLibraries, CaseWordsAndTheirSynonymsGiveTheirRules) {
    struct Case {
        const char* word;
        int rule;  // -1: the engine's own choice
    } const cases[] = {
        {"default", -1}, {"Dm_Default_Case", -1},           {"preserve", 1},
        {"DM_PRESERVE_CASE", 1}, {"LOWER", 2},              {"dm_force_to_lower_case", 2},
        {"upper", 3},    {"DM_FORCE_TO_UPPER_CASE", 3},
    };
    use_ini("[dbms vdbx]\ndriver=" + driver_path() + "\n");
    ASSERT_EQ(dbi_driver_lib_load("vdbx"), 0);
    const int own = dbi_engine_find("vdbx")->case_mode;
    dm_reset("vdbx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        use_ini(std::string("[dbms vdbx]\ncase=") + c.word + "\ndriver=" + driver_path() + "\n");
        ASSERT_EQ(dbi_driver_lib_load("vdbx"), 0);
        EXPECT_EQ(dbi_engine_find("vdbx")->case_mode, c.rule < 0 ? own : c.rule);
        dm_reset("vdbx");
    }
}


// Sections and keys of the initialisation file are found in any letter case,
// as profile reads find them.
TEST_F(DriverLibraries, SectionsAndKeysAreFoundInAnyLetterCase) {
    use_ini("[Databases]\nINSTALLED=vdbx\n[DBMS VdbX]\nDriver=" + driver_path() + "\nCASE=upper\n");
    dbi_engine_libs_load();
    ASSERT_NE(dbi_engine_find("vdbx"), nullptr);
    EXPECT_EQ(dbi_engine_find("vdbx")->case_mode, 3);
}

}  // namespace
