// What the interface's first start-up step sets up for the rest of the
// runtime: the functions Zel and control strings call, the trace-import
// switch from the environment, the request for the DM messages, and the
// database hook's answers.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbi/cursor.h"
#include "dbi/fetch.h"
#include "dbi/interp.h"
#include "dbi_test_support.h"
#include "dm_sql.h"
#include "foundation/install.h"
#include "foundation/startup.h"
#include "sm_zel.h"
#include "support/tempdir.h"
#include "zel/zelmodule.h"
#include "zel/zelvars.h"

using namespace dbi_test;

namespace {

// Checks what start-up leaves in place for the rest of the runtime, through the routes an
// application uses. SetUp loads a small Zel module whose procedures each call an installed
// function, then registers one recording engine and declares connection c1, so a test can call Zel
// or the database hook and look at the result and the engine's log. Trace import, the fetch limits
// and the debugger hooks outlive a single call, so the tests and TearDown put them back. Two
// further fixtures below start without an engine, to look at registration itself.
class EngineStartup : public DbiTest {
protected:
    // The base set-up comes first because it runs dm_dbi_init, which the rest builds on. The Zel
    // globals must exist before the module is loaded, and the engine must be registered before a
    // connection can be declared on it.
    void SetUp() override {
        DbiTest::SetUp();
        zel_globals_init();
        ASSERT_EQ(sm_zelpublic(zel_dir_.write("calls", kCalls).c_str()), 0);
        engine_ = std::make_unique<RecEngine>("rec");
        engine_->on_init = [](EngineRecord& e) {
            e.caps = 0x7000;
            e.max_cursors = 10;
        };
        ASSERT_EQ(engine_->register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        // Drops what registration and the declaration logged, so that a test sees the operations
        // it caused itself.
        engine_->clear_log();
    }
    // The base tear-down runs while engine_ still exists, so an operation sent to the engine
    // during it still finds its object. The loaded modules are discarded before the Zel globals
    // are cleared.
    void TearDown() override {
        DbiTest::TearDown();
        engine_.reset();
        while (zel_mm().publics != nullptr) zel_module_discard(zel_mm().publics);
        zel_globals_clear();
        dm_set_trace_import(0);
    }

    // Held by pointer so that SetUp can create the engine after the runtime has started and
    // TearDown can destroy it at a chosen point.
    std::unique_ptr<RecEngine> engine_;
    ost_test::TempDir zel_dir_;

    // Each procedure calls one installed function the way an application
    // does, and returns its result.
    static constexpr const char* kCalls =
        "proc is_engine\n"
        "  parms name\n"
        "  return dm_is_engine(name)\n"
        "proc is_connection\n"
        "  parms name\n"
        "  return dm_is_connection(name)\n"
        "proc set_trace\n"
        "  parms on\n"
        "  return dm_set_trace_import(on)\n"
        "proc get_trace\n"
        "  return dm_get_trace_import()\n"
        "proc set_driver\n"
        "  parms engine, option, value\n"
        "  return dm_set_driver_option(engine, option, value)\n"
        "proc get_driver\n"
        "  parms engine, option\n"
        "  return dm_get_driver_option(engine, option)\n"
        "proc set_conn\n"
        "  parms conn, option, value\n"
        "  return dm_set_connection_option(conn, option, value)\n"
        "proc get_conn\n"
        "  parms conn, option\n"
        "  return dm_get_connection_option(conn, option)\n"
        "proc max_fetches\n"
        "  parms n\n"
        "  return dm_set_max_fetches(n)\n"
        "proc max_rows\n"
        "  parms n\n"
        "  return dm_set_max_rows_per_fetch(n)\n"
        "proc convert_empty\n"
        "  parms on\n"
        "  return dm_convert_empty(on)\n"
        "proc blob_mlt\n"
        "  parms mlt, field\n"
        "  return dm_blob_set_mlt(mlt, field)\n"
        "proc onevent\n"
        "  parms name\n"
        "  return dm_set_onevent(name)\n"
        "string proc dbitext\n"
        "  dbms COMMIT\n"
        "  return dm_getdbitext()\n";
};

TEST_F(EngineStartup, ZelCallsTheFourteenInstalledFunctions) {
    // Both option getters return what the engine leaves in the record's len field: 42 for the
    // driver option and 17 for the connection option.
    engine_->answer(DMOP_GET_DRIVER_OPTION, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) { e.len = 42; }});
    engine_->answer(DMOP_GET_CONN_OPTION, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) { e.len = 17; }});
    struct Case {
        const char* call;
        int want;
    };
    // The engine has no BLOB transfers, so routing one is refused with -1; the
    // statement-event function must be an installed function (none clears it).
    const Case cases[] = {
        {"is_engine rec", 1},
        {"is_engine nosuch", 0},
        {"is_connection c1", 1},
        {"is_connection c9", 0},
        {"set_trace 1", 1},
        {"get_trace", 1},
        {"set_trace 0", 0},
        {"set_driver rec, long_escape_seq, 5", 0},
        {"set_driver nosuch, x, 1", DM_NODATABASE},
        {"get_driver rec, long_escape_seq", 42},
        {"set_conn c1, timeout, 9", 0},
        {"get_conn c1, timeout", 17},
        {"max_fetches 250", 250},
        {"max_fetches -1", 250},
        {"max_rows 20", 20},
        {"convert_empty 1", 0},
        {"convert_empty 0", 1},
        {"blob_mlt notes, body", -1},
        {"onevent nosuch_fn", -1},
        {"onevent dm_getdbitext", 0},
        {"onevent", 0},
    };
    // The rows depend on their order. get_trace reads what the row before it set, and max_fetches
    // -1 changes nothing but returns the 250 set just before. convert_empty returns the previous
    // setting, so switching it on gives 0 and switching it off gives 1, while set_trace returns
    // the new one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(sm_zelcall(c.call), c.want);
    }
    // A single entry: the call that named nosuch was refused before any engine was asked.
    EXPECT_EQ(engine_->log_of(DMOP_SET_DRIVER_OPTION), Lines{"SET_DRIVER_OPTION long_escape_seq 5"});
    EXPECT_EQ(engine_->log_of(DMOP_GET_DRIVER_OPTION), Lines{"GET_DRIVER_OPTION long_escape_seq"});
    EXPECT_FALSE(engine_->log_of(DMOP_SET_CONN_OPTION).empty());
    // The procedure runs a COMMIT first, and dm_getdbitext then returns the text of that
    // statement.
    const char* text = sm_szelcall("dbitext");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "COMMIT");
    // The low limits set by the rows above would otherwise still apply to later fetches.
    dm_set_max_fetches(1000);
    dm_set_max_rows_per_fetch(1000);
}

TEST_F(EngineStartup, TheEnvironmentSwitchesTraceImportOnAtStartUp) {
    dm_set_trace_import(0);
    // Running start-up again without the variable leaves the switch off, so the 1 seen further
    // down can come from the environment alone.
    dm_dbi_init();
    EXPECT_EQ(dm_get_trace_import(), 0);
    // The value is empty on purpose: it is the presence of the variable that counts, not what it
    // holds.
    setenv("DMTRACEIMPORT", "", 1);
    dm_dbi_init();
    // Removed before the check, so that no later start-up in this process sees it.
    unsetenv("DMTRACEIMPORT");
    EXPECT_EQ(dm_get_trace_import(), 1);
}

TEST_F(EngineStartup, StartUpAsksForTheDmMessagesAndInstallsTheDatabaseHook) {
    EXPECT_NE(rt_startup_flags() & RT_FLAG_DM_MESSAGES, 0);
    EXPECT_EQ(dbi_stub_hook(), &dbi_request_callback);
    // Asking to install no hook keeps the one installed.
    EXPECT_EQ(dbi_set_stub_hook(nullptr), 0);
    EXPECT_EQ(dbi_stub_hook(), &dbi_request_callback);
}

TEST_F(EngineStartup, HookRequestsWithoutACurrentEnginePostNoDatabase) {
    // SetUp left an engine registered; removing it is what makes the hook run without a current
    // one.
    ASSERT_EQ(dm_reset(nullptr), 0);
    DbiRequestHook hook = dbi_stub_hook();
    // A writable array, since the hook takes its text as a non-const pointer.
    char text[] = "COMMIT";
    for (int request : {DBI_REQ_DBMS, DBI_REQ_SQL, DBI_REQ_EXPAND, DBI_REQ_WITH}) {
        SCOPED_TRACE(request);
        // The same code is expected twice: as the hook's direct answer and, below, as the return
        // code posted for the application.
        shown_by([&] { EXPECT_EQ(hook(request, 0, text), DM_NODATABASE); });
        EXPECT_EQ(retcode(), DM_NODATABASE);
    }
    // The secondary requests are answered 0: nothing installs their function.
    for (int request : {7, 8, 9, 11, 12, 18, 19, 24}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(hook(request, 0, nullptr), 0);
    }
}

}  // namespace

namespace {

// The debugger callbacks are plain functions without a context argument, so what they hear is
// collected here. The test clears it at the start of each round.
std::vector<std::string> g_debugged;

// Makes one string from the numbers and the text, such as "10:1:FROB x", with a null text shown as
// empty.
int debug_record(int operation, int what, const char* text) {
    g_debugged.push_back(std::to_string(operation) + ":" + std::to_string(what) + ":" + (text != nullptr ? text : ""));
    return 0;
}

// The application's debugger, installed through sm_install: the database
// interface's events (10) only.
void installed_debugger(int event, int detail, const void* data, int) {
    // The data pointer is untyped, so the event is checked before the pointer is read as text.
    if (event == 10) debug_record(event, detail, static_cast<const char*>(data));
}

TEST_F(EngineStartup, TheDebuggerHearsEachHookStatementAndItsError) {
    // The same statements run once for each way of installing a debugger, and one expected list
    // serves both, so the two ways must report the same events in the same order.
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed through sm_install" : "the interface's hook");
        g_debugged.clear();
        InstalledFunction record{"debugger",
                                 reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(installed_debugger)), 0, 0, 0, 0};
        if (installed) {
            sm_install(IK_DEBUGGER, &record, nullptr);
        } else {
            dbi_debug_hook_set(debug_record);
        }
        // Used up by the first COMMIT that reaches the engine. The WITH request issues none, so
        // the reply is still waiting for the DBMS request after it.
        engine_->answer_once(DMOP_COMMIT, RecAnswer::code(DM_NO_MORE_ROWS));
        DbiRequestHook hook = dbi_stub_hook();
        char with[] = "WITH CONNECTION c1 COMMIT";
        char bad[] = "FROB x";
        std::string shown = shown_by([&] {
            // This request handles the prefix without running the statement. Connection c1 is
            // already current, so the answer is that nothing changed.
            EXPECT_EQ(hook(DBI_REQ_WITH, 0, with), DBI_WITH_UNCHANGED);
            hook(DBI_REQ_DBMS, 0, with);
            hook(DBI_REQ_DBMS, 0, bad);
        });
        // Both ways are cleared whichever was used, and before the ASSERT below, which could leave
        // the test early with a hook still installed.
        dbi_debug_hook_set(nullptr);
        int none = 0;
        // A null record with a count of zero takes the installed debugger out, while the record it
        // was given is still in scope.
        sm_install(IK_DEBUGGER, nullptr, &none);
        // The texts come from the message table, so the test does not depend on their wording.
        const std::string no_more_rows = sm_msg_get(DM_NO_MORE_ROWS);
        const std::string bad_command = sm_msg_get(DM_BAD_CMD);
        // With an empty text the comparison could pass although no message had been delivered.
        ASSERT_FALSE(no_more_rows.empty());
        // Each statement is reported with 1 before it and 3 after it, and an error comes in
        // between. The WITH request gives just the pair; the COMMIT adds a 4 with the no-more-rows
        // text; FROB adds a 2 with the bad-command text.
        EXPECT_EQ(g_debugged, (Lines{
                                  "10:1:WITH CONNECTION c1 COMMIT",
                                  "10:3:WITH CONNECTION c1 COMMIT",
                                  "10:1:WITH CONNECTION c1 COMMIT",
                                  "10:4:" + no_more_rows,
                                  "10:3:WITH CONNECTION c1 COMMIT",
                                  "10:1:FROB x",
                                  "10:2:" + bad_command,
                                  "10:3:FROB x",
                              }));
    }
}

}  // namespace

namespace {

// Built on the plain fixture, so no other engine is registered and the one made in each round
// becomes current.
class CaseFlags : public DbiTest {};

// The case flags given at registration decide the case of fetched column
// names over the engine's own choice; flags 0 keep that choice.
TEST_F(CaseFlags, RegistrationCaseFlagsDecideTheCaseOfFetchedNames) {
    // Flags 0 keep the engine's mode 3, which gives upper case; mode 2 gives lower case; mode 1
    // leaves the name as the engine delivered it.
    const struct {
        int flags;
        const char* name;
    } cases[] = {{0, "AMOUNT"}, {2, "amount"}, {1, "Amount"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        RecEngine engine("cased");
        engine.on_init = [](EngineRecord& e) {
            e.case_mode = 3;
            e.max_cursors = 10;
        };
        ASSERT_EQ(engine.register_engine(c.flags), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        ost_test::RecResultSet set;
        // The mixed-case name makes the three outcomes differ from each other.
        set.columns = {{"Amount", 3, 4, 11}};
        engine.serve(set);
        ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT amount FROM t"), 0);
        // Running the cursor is what fetches the column descriptions; the declaration alone does
        // not provide the names checked below.
        dm_dbms("EXECUTE k");
        CursorRecord* cursor = dbi_cursor_find("k");
        ASSERT_NE(cursor, nullptr);
        ASSERT_NE(cursor->columns, nullptr);
        EXPECT_STREQ(cursor->columns->name, c.name);
        // Frees the name for the next round, which registers it again.
        EXPECT_EQ(dm_reset("cased"), 0);
    }
}

}  // namespace

namespace {

// Uses the plain fixture too, so the engine registered by the test is the first one and finds
// nothing set by another.
class RecordDefaults : public DbiTest {};

// What an engine finds in its record when its initialisation runs: engine
// libraries keep every default they do not set.
TEST_F(RecordDefaults, AnEngineStartsFromTheRecordsDefaults) {
    RecEngine engine("fresh");
    EngineRecord seen{};
    std::vector<uint8_t> support;
    engine.on_init = [&](EngineRecord& e) {
        // The record is copied during DMOP_INIT because registration goes on changing it
        // afterwards. The copy is shallow: its pointers still lead to the live record's data, so
        // the engine must stay registered until the checks are done.
        seen = e;
        support.assign(e.stmt_support, e.stmt_support + sizeof e.stmt_support);
    };
    ASSERT_EQ(engine.register_engine(0, "a b"), 0);
    EXPECT_STREQ(seen.name, "fresh");
    EXPECT_EQ(seen.support, engine.routine());
    // The arguments are already split when the engine gets DMOP_INIT, so it can read its own
    // settings there.
    EXPECT_EQ(seen.argc, 2);
    EXPECT_EQ(seen.arg, nullptr);
    EXPECT_EQ(seen.errcode_slots, 10);
    EXPECT_EQ(seen.message_slots, 10);
    EXPECT_EQ(seen.errstate_slots, 1);
    EXPECT_EQ(seen.warnstate_slots, 1);
    EXPECT_EQ(seen.err_code, 0);
    // No error is -1 in this field but 0 in err_code, the same pair that a status reset leaves.
    EXPECT_EQ(seen.err_code2, -1);
    EXPECT_STREQ(seen.err_msg, "");
    EXPECT_STREQ(seen.warn_msg, "");
    EXPECT_STREQ(seen.err_sqlstate, "00000");
    EXPECT_STREQ(seen.warn_sqlstate, "00000");
    EXPECT_EQ(seen.caps, 0);
    EXPECT_EQ(seen.literal_flags, 0);
    EXPECT_EQ(seen.quote_char, '\'');
    EXPECT_STREQ(seen.quote_chars, "'\"");
    EXPECT_STREQ(seen.null_text, "NULL");
    // This text and the equals sign below bring their own blanks, so they can be put straight
    // behind a column name; the NULL literal has none.
    EXPECT_STREQ(seen.is_null_text, " is NULL ");
    EXPECT_STREQ(seen.eq_text, " = ");
    EXPECT_EQ(seen.bind_marker, ':');
    EXPECT_EQ(seen.named_binds, 1);
    EXPECT_EQ(seen.bind_prefix, 0);
    EXPECT_EQ(seen.max_cursors, 0);
    // Mode 1 leaves fetched names as they are delivered, so an engine that makes no choice gets no
    // case conversion.
    EXPECT_EQ(seen.case_mode, 1);
    EXPECT_EQ(seen.init_flags, 0);
    EXPECT_EQ(seen.blob_size, 0);
    EXPECT_EQ(seen.empty_literal, nullptr);
    EXPECT_EQ(seen.short_name, nullptr);
    EXPECT_EQ(seen.global_block_size, 0);
    // Still null at this point, because the engine has yet to state the size it wants.
    EXPECT_EQ(seen.global_block, nullptr);
    EXPECT_EQ(seen.bind_name_max, 0);
    // Sixteen bytes with all bits set: 128 statement numbers, all supported until the engine
    // switches some off.
    EXPECT_EQ(support, std::vector<uint8_t>(16, 0xFF));
    EXPECT_STREQ(dbi_engine_model_name("fresh"), "");
}

}  // namespace
