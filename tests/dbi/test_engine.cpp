// Engine registry, start-up, the support protocol and driver options.
#include <cstring>

#include "dbi/interp.h"
#include "dbi_test_support.h"

using namespace dbi_test;

namespace {

// Checks how database engines are registered, made current, called and removed. RecEngine plays
// the engine library: it logs the operations sent to it and replies with what a test scripted
// through answer, answer_once or on_init. A typical test registers engines, calls a dm_ or dbi_
// entry point, then compares the return code, the engine's log and the fields of its EngineRecord.
// The engine list and the current engine are shared by these calls, and several entry points take
// no engine argument but work on the current one, so the order of registration decides which
// engine answers.
class Engines : public DbiTest {};

TEST_F(Engines, StartUpRegistersTheEngineTableAndTheFirstRowBecomesCurrent) {
    RecEngine odbc("odbc");
    RecEngine vdb("vdb");
    odbc.on_init = [](EngineRecord& e) { e.short_name = "odb"; };
    // The runtime's start-up: dm_dbi_init (SetUp), one dm_init per row of the
    // engine table, then dm_dbi_init_2.
    struct Row {
        RecEngine* engine;
        int flags;
        const char* args;
    };
    const Row table[] = {{&odbc, 0, nullptr}, {&vdb, 0, "db1 , trace"}};
    // Registration sends DMOP_INIT at once, so both logs hold their INIT line before dm_dbi_init_2
    // runs.
    for (const Row& row : table) ASSERT_EQ(row.engine->register_engine(row.flags, row.args), 0);
    ASSERT_EQ(dm_dbi_init_2(), 0);

    EXPECT_EQ(odbc.log(), Lines{"INIT"});
    // The log joins the arguments with bars. In "db1 , trace" the blank, the comma and the second
    // blank each end an argument, which gives db1, two empty arguments and trace.
    EXPECT_EQ(vdb.log(), (Lines{"INIT db1|||trace"}));
    // The current engine and the head of the list are separate things: the first engine registered
    // stays current while later ones go in front of it in the list.
    EXPECT_EQ(dbi_engine_current(), odbc.record());
    EXPECT_EQ(dbi_engine_list(), vdb.record());  // newest first
    EXPECT_EQ(dm_is_engine("odbc"), 1);
    EXPECT_EQ(dm_is_engine("VDB"), 1);
    EXPECT_EQ(dm_is_engine("other"), 0);
    // The model name is built from short_name: "odb" gives "dm_odb1". An engine without a
    // short_name and an unknown engine both give an empty string, not a null pointer.
    EXPECT_STREQ(dbi_engine_model_name("odbc"), "dm_odb1");
    EXPECT_STREQ(dbi_engine_model_name("vdb"), "");
    EXPECT_STREQ(dbi_engine_model_name("nosuch"), "");
    EXPECT_EQ(value("@dmretcode"), "0");
    EXPECT_EQ(value("@dmengerrdesc"), "-1");
    EXPECT_EQ(value("@dmerrsqlstate"), "00000");
}

TEST_F(Engines, ASecondEngineBecomesCurrentOnlyThroughAPrefixOrWhenTheCurrentOneGoes) {
    RecEngine first("first");
    RecEngine second("second");
    ASSERT_EQ(first.register_engine(), 0);
    ASSERT_EQ(second.register_engine(), 0);
    EXPECT_EQ(dbi_engine_current(), first.record());

    // With no statement behind it, the prefix is a lasting switch, so second is still current in
    // the checks that follow.
    EXPECT_EQ(dm_dbms("WITH ENGINE second"), 0);
    EXPECT_EQ(dbi_engine_current(), second.record());
    EXPECT_STREQ(dm_getdbitext(), "WITH ENGINE second");

    // A prefix in front of a statement lasts that statement only.
    EXPECT_EQ(dm_dbms("WITH ENGINE first LOGON"), -1);
    // The prefixed statement fails here, which shows that the previous engine comes back on the
    // error path too. Without that, first would stay current after a bad command.
    EXPECT_EQ(retcode(), DM_BAD_CMD);
    EXPECT_EQ(dbi_engine_current(), second.record());

    // Removing an engine sends it DMOP_EXIT before the registry picks a successor. First is the
    // one engine left, so it takes over.
    EXPECT_EQ(dm_reset("second"), 0);
    EXPECT_EQ(second.log().back(), "EXIT");
    EXPECT_EQ(dbi_engine_current(), first.record());
}

TEST_F(Engines, RemovingTheCurrentEngineMakesTheNewestRemainingOneCurrent) {
    RecEngine a("a");
    RecEngine b("b");
    RecEngine c("c");
    ASSERT_EQ(a.register_engine(), 0);
    ASSERT_EQ(b.register_engine(), 0);
    ASSERT_EQ(c.register_engine(), 0);
    // An unknown name is an error and must leave the registered engines alone, hence the check
    // that a has logged no EXIT.
    EXPECT_EQ(dm_reset("nosuch"), -1);
    EXPECT_TRUE(a.log_of(DMOP_EXIT).empty());
    EXPECT_EQ(dm_reset("a"), 0);
    // With a gone, b and c remain. The newest registration wins, so c becomes current and not b,
    // although b was registered right after a.
    EXPECT_EQ(dbi_engine_current(), c.record());
    // A null name removes every remaining engine and leaves both the list and the current engine
    // null.
    EXPECT_EQ(dm_reset(nullptr), 0);
    EXPECT_EQ(dbi_engine_current(), nullptr);
    EXPECT_EQ(dbi_engine_list(), nullptr);
    // One EXIT exactly: b was told once, by the removal of all engines, and not when a was
    // removed.
    EXPECT_EQ(b.log_of(DMOP_EXIT).size(), 1u);
}

TEST_F(Engines, RegistrationRefusesBadArgumentsAndDuplicates) {
    RecEngine odbc("odbc");
    RecEngine other("other");
    ASSERT_EQ(odbc.register_engine(), 0);
    struct Case {
        const char* what;
        const char* name;
        EngineSupportRoutine routine;
        int flags;
        int want;
    };
    // Each row breaks one rule and keeps the other arguments acceptable, so the code can come from
    // that rule alone. The duplicate rows differ in the same way: two reuse the name, in either
    // case, with an unused routine, and the last reuses the routine under a fresh name.
    const Case cases[] = {
        {"null name", nullptr, other.routine(), 0, DM_BAD_ARGS},
        {"null routine", "x", nullptr, 0, DM_BAD_ARGS},
        {"blank in the name", "my engine", other.routine(), 0, DM_BAD_ARGS},
        {"tab in the name", "my\tengine", other.routine(), 0, DM_BAD_ARGS},
        {"case mode 4", "x", other.routine(), 4, DM_BAD_ARGS},
        {"same name", "odbc", other.routine(), 0, DM_ALREADY_INIT},
        {"same name in other case", "ODBC", other.routine(), 0, DM_ALREADY_INIT},
        {"same routine", "x", odbc.routine(), 0, DM_ALREADY_INIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dm_init(c.name, c.routine, c.flags, nullptr), c.want);
    }
    EXPECT_EQ(dm_is_engine("x"), 0);
    // The arguments are checked before the engine is called. Other's routine was passed in most
    // rows, yet it received no operation, not even DMOP_INIT.
    EXPECT_TRUE(other.log().empty());
}

TEST_F(Engines, AnEngineThatRefusesInitialisationIsNotRegistered) {
    RecEngine refusing("refusing");
    // A plain -1 from the engine is turned into DM_ABORTED, while a specific code, as custom
    // returns below, reaches the caller unchanged.
    refusing.answer(DMOP_INIT, RecAnswer::code(-1));
    EXPECT_EQ(refusing.register_engine(), DM_ABORTED);
    EXPECT_EQ(dm_is_engine("refusing"), 0);
    // An engine is already current while it handles DMOP_INIT, so a refusal has to undo that as
    // well as keep the engine out of the list.
    EXPECT_EQ(dbi_engine_current(), nullptr);

    RecEngine custom("custom");
    custom.answer(DMOP_INIT, RecAnswer::code(DM_BAD_ARGS));
    EXPECT_EQ(custom.register_engine(), DM_BAD_ARGS);
    EXPECT_EQ(dm_is_engine("custom"), 0);

    // A refusal after an engine was registered leaves that one current.
    RecEngine first("first");
    ASSERT_EQ(first.register_engine(), 0);
    RecEngine late("late");
    late.answer(DMOP_INIT, RecAnswer::code(-1));
    EXPECT_EQ(late.register_engine(), DM_ABORTED);
    EXPECT_EQ(dbi_engine_current(), first.record());
    EXPECT_EQ(dbi_engine_list(), first.record());
    // The refused registration must not disturb the status variables either: the engine error
    // message still has ten occurrences, as many as the default message_slots.
    EXPECT_EQ(dbi_status_registered_occurrences(DBI_ST_ENGERRMSG), 10);
}

TEST_F(Engines, CaseFlagsOverrideTheEnginesChoiceAndHighFlagsReachTheEngine) {
    struct Case {
        int flags;
        int want_case;
        int want_init_flags;
    };
    // The low part of the flags is the case mode and 0 there keeps the engine's own choice of 3.
    // Flags 2 give mode 2 and the engine sees 0; flags 0x12 also give mode 2, but the engine sees
    // the whole 0x12; flags 0x40 leave the mode at 3 and arrive as 0x40.
    const Case cases[] = {{0, 3, 0}, {2, 2, 0}, {0x12, 2, 0x12}, {0x40, 3, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        RecEngine engine("cased");
        // Starts at -1, a value no row expects, so that a callback that did not run shows up as a
        // failure.
        int seen_flags = -1;
        engine.on_init = [&seen_flags](EngineRecord& e) {
            e.case_mode = 3;
            seen_flags = e.init_flags;
        };
        ASSERT_EQ(engine.register_engine(c.flags), 0);
        // The engine wrote 3 during DMOP_INIT, so the caller's mode has to be applied after that
        // call or the engine would overwrite it.
        EXPECT_EQ(engine.record()->case_mode, c.want_case);
        EXPECT_EQ(seen_flags, c.want_init_flags);
        // The next round registers the same name, which would be refused with DM_ALREADY_INIT if
        // this engine were still there.
        dm_reset("cased");
    }
}

TEST_F(Engines, TheGlobalBlockIsAllocatedZeroFilledAfterInitialisation) {
    RecEngine engine("blocky");
    // The engine states the size during DMOP_INIT, so the block can be allocated only once that
    // call has returned.
    engine.on_init = [](EngineRecord& e) { e.global_block_size = 64; };
    ASSERT_EQ(engine.register_engine(), 0);
    const auto* block = static_cast<const unsigned char*>(engine.record()->global_block);
    ASSERT_NE(block, nullptr);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(block[k], 0);
}

TEST_F(Engines, DriverOptionsGoToTheNamedEngineAndComeBack) {
    RecEngine first("first");
    RecEngine second("second");
    ASSERT_EQ(first.register_engine(), 0);
    ASSERT_EQ(second.register_engine(), 0);
    // The option's value travels back in the record's len field: the scripted reply returns 0 for
    // success and its effect stores 42, which dm_get_driver_option hands to the caller.
    second.answer(DMOP_GET_DRIVER_OPTION, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) { e.len = 42; }});

    EXPECT_EQ(dm_set_driver_option("second", "long_escape_seq", 0), 0);
    EXPECT_EQ(dm_get_driver_option("second", "long_escape_seq"), 42);
    EXPECT_EQ(second.log(), (Lines{"INIT", "SET_DRIVER_OPTION long_escape_seq 0", "GET_DRIVER_OPTION long_escape_seq"}));
    // Second did the work although first was current, and naming an engine in an option call does
    // not change the current one.
    EXPECT_EQ(dbi_engine_current(), first.record());

    // One return value carries either the option's value or an error code. An unknown engine gives
    // DM_NODATABASE, and a -1 from the engine becomes DM_ABORTED.
    EXPECT_EQ(dm_set_driver_option("nosuch", "x", 1), DM_NODATABASE);
    EXPECT_EQ(dm_get_driver_option("nosuch", "x"), DM_NODATABASE);
    first.answer(DMOP_GET_DRIVER_OPTION, RecAnswer::code(-1));
    EXPECT_EQ(dm_get_driver_option("first", "unknown"), DM_ABORTED);
}

TEST_F(Engines, TheTraceImportSwitchIsReadAndSet) {
    int before = dm_get_trace_import();
    // The setter returns the value now in force, not the one it replaced.
    EXPECT_EQ(dm_set_trace_import(1), 1);
    EXPECT_EQ(dm_get_trace_import(), 1);
    // The old setting is put back so that later tests find the switch as it was.
    EXPECT_EQ(dm_set_trace_import(before), before);
}

TEST_F(Engines, EngineArgumentsAreSplitAtCommasAndBlanks) {
    RecEngine engine("split");
    ASSERT_EQ(engine.register_engine(), 0);
    struct Case {
        const char* text;
        Lines want;
    };
    // Separators do not collapse: two in a row enclose an empty argument and one at the start
    // leaves an empty first argument. Trailing blanks add nothing. An opening quote of any of the
    // three kinds acts like a leading separator, but the closing quote stays in the word, so
    // 'word' becomes an empty argument and word'.
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {"a b", {"a", "b"}},
        {"a  b", {"a", "", "b"}},
        {" scott", {"", "scott"}},
        {"a,,b", {"a", "", "b"}},
        {"'word'", {"", "word'"}},
        {"a b   ", {"a", "b"}},
        {"x,y z", {"x", "y", "z"}},
        {"\"word\"", {"", "word\""}},
        {"`word`", {"", "word`"}},
        {"a\tb", {"a", "b"}},
        {",a", {"", "a"}},
    };
    EngineRecord* e = engine.record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        // No engine is named in the call: the arguments go into the record of the current engine,
        // which is the one registered above.
        int count = dbi_engine_args_split(c.text);
        Lines got;
        for (int k = 0; k < e->argc; ++k) got.push_back(e->argv[k]);
        EXPECT_EQ(count, static_cast<int>(c.want.size()));
        EXPECT_EQ(got, c.want);
        // argv ends with a null pointer after the last argument, also when there are none, so it
        // can be walked without argc.
        EXPECT_EQ(e->argv[e->argc], nullptr);
    }
}

TEST_F(Engines, ArgumentSplittingStopsAtTwentyArgumentsAndAtTheAreaSize) {
    RecEngine engine("split");
    ASSERT_EQ(engine.register_engine(), 0);
    std::string many;
    for (int k = 0; k < 25; ++k) many.append("w").append(std::to_string(k)).append(" ");
    // The words run from w0 to w24. The first twenty are kept, so the last is w19, and argv needs
    // a twenty-first slot for the closing null.
    EXPECT_EQ(dbi_engine_args_split(many.c_str()), 20);
    EXPECT_STREQ(engine.record()->argv[19], "w19");
    EXPECT_EQ(engine.record()->argv[20], nullptr);

    // Three arguments of 400 characters: the third would pass 1024 bytes.
    std::string word(400, 'x');
    std::string big = word + " " + word + " " + word;
    // Each word takes 401 bytes with its terminator: two need 802, and a third would make 1203.
    EXPECT_EQ(dbi_engine_args_split(big.c_str()), 2);

    // Lengths plus one terminator each may reach 1024 exactly, not pass it.
    std::string fits = std::string(511, 'a') + " " + std::string(511, 'b');
    // 512 bytes for each word, terminator included, add up to exactly 1024.
    EXPECT_EQ(dbi_engine_args_split(fits.c_str()), 2);
    EXPECT_EQ(std::strlen(engine.record()->argv[1]), 511u);
    std::string over = std::string(512, 'a') + " " + std::string(511, 'b') + " c";
    // Here 513 plus 512 make 1025, so the second word is dropped. Splitting ends there: the short
    // c behind it would still fit, but it is not taken.
    EXPECT_EQ(dbi_engine_args_split(over.c_str()), 1);
    EXPECT_EQ(engine.record()->argv[1], nullptr);
}

TEST_F(Engines, AFailedOperationBecomesItsDefaultMessage) {
    RecEngine engine("failing");
    ASSERT_EQ(engine.register_engine(), 0);
    struct Case {
        int op;
        int want;
    };
    // A bare -1 says nothing about the cause, so the caller gets a code that depends on the
    // operation. Operations without a more specific one, such as DMOP_BEGIN or DMOP_SAVEPOINT,
    // fall back to DM_ABORTED.
    const Case cases[] = {
        {DMOP_CONNECT, DM_LOGON_DENIED}, {DMOP_DATE_LITERAL, DM_INVALID_DATE}, {DMOP_DATE_FROM_ENGINE, DM_INVALID_DATE},
        {DMOP_COMMIT, DM_COMMIT},        {DMOP_ROLLBACK, DM_ROLLBACK},          {DMOP_PREPARE, DM_PARSE_ERROR},
        {DMOP_BIND_COUNT, DM_BIND_COUNT}, {DMOP_BIND, DM_BIND_VAR},             {DMOP_COLUMN_TARGET, DM_DESC_COL},
        {DMOP_BIND_COLUMN, DM_DESC_COL}, {DMOP_FETCH, DM_FETCH},                {DMOP_EXEC_IMMEDIATE, DM_ABORTED},
        {DMOP_BEGIN, DM_ABORTED},        {DMOP_DATE_TO_ENGINE, DM_INVALID_DATE}, {DMOP_COLUMN_COUNT, DM_DESC_COL},
        {DMOP_DESCRIBE_COLUMN, DM_DESC_COL}, {DMOP_SAVEPOINT, DM_ABORTED},  {DMOP_CONN_TO_POOL, DM_ABORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        engine.answer(c.op, RecAnswer::code(-1));
        EXPECT_EQ(dbi_support_call(c.op), c.want);
    }
    // A code other than -1 is the engine's own message and passes through untranslated, so the end
    // of the rows is not reported as a failed fetch.
    engine.answer(DMOP_FETCH, RecAnswer::code(DM_NO_MORE_ROWS));
    EXPECT_EQ(dbi_support_call(DMOP_FETCH), DM_NO_MORE_ROWS);
    engine.answer(DMOP_BEGIN, RecAnswer::code(0));
    EXPECT_EQ(dbi_support_call(DMOP_BEGIN), 0);
}

TEST_F(Engines, AStatementSeesTheDefaultMessageOfTheFailedOperation) {
    struct Case {
        int op;
        int caps;
        const char* statement;
        int want;
    };
    const Case cases[] = {
        {DMOP_FETCH, 0, "SQL SELECT id FROM t", DM_FETCH},
        {DMOP_PREPARE, 0, "SQL SELECT id FROM t", DM_PARSE_ERROR},
        {DMOP_COLUMN_TARGET, 0, "SQL SELECT id FROM t", DM_DESC_COL},
        {DMOP_EXEC_IMMEDIATE, DBI_CAP_ONE_STEP_SQL, "SQL UPDATE t SET id = 1", DM_ABORTED},
    };
    // The served result set names its column @id as well, so the fetched value has a variable to
    // go to.
    ASSERT_EQ(fld_named_value_register("@id", 40, 2, 0, nullptr, nullptr), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        RecEngine engine("failing");
        // The UPDATE row needs DBI_CAP_ONE_STEP_SQL, set at registration, for its statement to go
        // through DMOP_EXEC_IMMEDIATE. The other rows run with no capabilities.
        int caps = c.caps;
        engine.on_init = [caps](EngineRecord& e) {
            e.caps = caps;
            e.max_cursors = 10;
        };
        ASSERT_EQ(engine.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        ost_test::RecResultSet set;
        set.columns = {{"@id", 3, 4, 10}};
        set.rows = {{"7"}};
        engine.serve(set);
        engine.answer(c.op, RecAnswer::code(-1));
        shown_by([&c] { dm_dbms(c.statement); });
        EXPECT_EQ(retcode(), c.want);
        // Guards against a false pass: the expected code counts only if the scripted operation was
        // really reached and did not come from an earlier step.
        EXPECT_FALSE(engine.log_of(c.op).empty()) << "the operation was issued";
        EXPECT_EQ(dm_reset("failing"), 0);
    }
}

TEST_F(Engines, OptionalOperationsAnsweredWithZeroSucceedWithoutEffect) {
    RecEngine engine("plain");
    engine.on_init = [](EngineRecord& e) { e.max_cursors = 10; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    // No replies are scripted for these, so the engine's plain 0 has to be enough for the
    // statement to succeed, set a zero return code and display nothing.
    const char* statements[] = {"BEGIN", "SAVE", "COMMIT", "ROLLBACK", "CANCEL", "BLOB_INFO x", "BLOB_WRITE x"};
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        std::string shown = shown_by([statement] { EXPECT_EQ(dm_dbms(statement), 0); });
        EXPECT_EQ(retcode(), 0);
        EXPECT_EQ(shown, "");
    }
}

TEST_F(Engines, DateOperationsClearTheEngineStatusFirstAndObjectCallsHandBackData) {
    RecEngine engine("dates");
    ASSERT_EQ(engine.register_engine(), 0);
    EngineRecord* e = engine.record();
    for (int op : {DMOP_DATE_LITERAL, DMOP_DATE_TO_ENGINE, DMOP_DATE_FROM_ENGINE}) {
        SCOPED_TRACE(op);
        // Non-default values are planted before each call so that clearing can be told from
        // leaving alone.
        e->err_code = 99;
        e->row_count = 5;
        EXPECT_EQ(dbi_support_call(op), 0);
        // The literal and to-engine conversions start with a status reset; the conversion from the
        // engine keeps the status that was there, so 99 and 5 survive it.
        bool cleared = op != DMOP_DATE_FROM_ENGINE;
        EXPECT_EQ(e->err_code, cleared ? 0 : 99);
        EXPECT_EQ(e->row_count, cleared ? 0 : 5);
        EXPECT_EQ(e->err_code2, cleared ? -1 : e->err_code2);
    }

    // Static storage lets the lambda below name the text without capturing it.
    static char fragment[] = "a LEFT JOIN b";
    int object = 0;
    engine.answer(DMOP_OJ_1, [] {
        RecAnswer a;
        a.effect = [](EngineRecord& r) { r.data = fragment; };
        return a;
    }());
    char* out = nullptr;
    // The object's address is passed to the engine in the record's arg field, and the pointer the
    // engine leaves in data is handed back through out.
    EXPECT_EQ(dbi_support_call_obj(DMOP_OJ_1, &object, &out), 0);
    EXPECT_EQ(e->arg, &object);
    EXPECT_EQ(out, fragment);
    engine.answer(DMOP_OJ_1, RecAnswer::code(-1));
    EXPECT_EQ(dbi_support_call_obj(DMOP_OJ_1, &object, &out), DM_ABORTED);
    // Out still held the fragment from the call before, so this shows that a failure overwrites it
    // with null instead of leaving an old pointer.
    EXPECT_EQ(out, nullptr);
}

TEST_F(Engines, TheStatusResetClearsEveryEngineStatusField) {
    RecEngine engine("resetting");
    ASSERT_EQ(engine.register_engine(), 0);
    EngineRecord* e = engine.record();
    static char error_text[] = "old error";
    static char warning_text[] = "old warning";
    e->err_code = 5;
    e->err_code2 = 6;
    e->err_msg = error_text;
    e->warn_code = 7;
    e->warn_msg = warning_text;
    e->row_count = 8;
    e->serial = 9;
    e->engine_return = 10;
    dbi_engine_status_reset();
    // Every field held a non-default value, so each check proves a write. Two resets are not plain
    // zeros: err_code2 goes to -1, and the messages become empty strings, not null pointers.
    EXPECT_EQ(e->err_code, 0);
    EXPECT_EQ(e->err_code2, -1);
    EXPECT_STREQ(e->err_msg, "");
    EXPECT_EQ(e->warn_code, 0);
    EXPECT_STREQ(e->warn_msg, "");
    EXPECT_EQ(e->row_count, 0);
    EXPECT_EQ(e->serial, 0);
    EXPECT_EQ(e->engine_return, 0);
}

TEST_F(Engines, EachSupportCallPostsItsErrorsFromTheFirstOccurrence) {
    RecEngine engine("posting");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // This reply reports error 5 but returns 0, so the statement carries on to DMOP_EXECUTE, which
    // fails with error 7.
    engine.answer_once(DMOP_PREPARE, RecAnswer::error(0, 5, "noted"));
    engine.answer_once(DMOP_EXECUTE, RecAnswer::error(-1, 7, "failed"));
    shown_by([] { dm_dbms("SQL UPDATE t SET a = 1"); });
    EXPECT_EQ(retcode(), DM_ABORTED);
    // Each call starts again at occurrence 1, so 7 replaces 5 and occurrence 2 is back at 0. If
    // errors were appended, the two would read 5 and 7.
    EXPECT_EQ(value("@dmengerrcode", 1), "7");
    EXPECT_EQ(value("@dmengerrcode", 2), "0");
}

TEST_F(Engines, StatementSupportBitsAreKeptPerEngine) {
    EXPECT_NE(dbi_stmt_supported(DBI_STMT_COMMIT), 0);  // no engine: everything
    RecEngine engine("picky");
    // The setter works on the current engine, so it can be called from within DMOP_INIT.
    engine.on_init = [](EngineRecord&) { dbi_stmt_support_set(DBI_STMT_COMMIT, 0); };
    ASSERT_EQ(engine.register_engine(), 0);
    // The engine is current only after dm_init; during DMOP_INIT it already was.
    EngineRecord* e = engine.record();
    // Statement numbers start at 1 and fill each byte from its high bit. Number 10, for instance,
    // lies in byte 1 under mask 64, because 9 / 8 is 1 and 128 >> 1 is 64.
    EXPECT_EQ(e->stmt_support[(DBI_STMT_COMMIT - 1) / 8] & (128 >> ((DBI_STMT_COMMIT - 1) % 8)), 0);
    EXPECT_EQ(dbi_stmt_supported(DBI_STMT_COMMIT), 0);
    EXPECT_NE(dbi_stmt_supported(DBI_STMT_ROLLBACK), 0);
    // The valid numbers are 1 to 128, one for each bit of the sixteen bytes, so 0 and 129 lie just
    // outside and count as unsupported.
    EXPECT_EQ(dbi_stmt_supported(0), 0);
    EXPECT_EQ(dbi_stmt_supported(129), 0);
    dbi_stmt_support_set(DBI_STMT_COMMIT, 1);
    EXPECT_NE(dbi_stmt_supported(DBI_STMT_COMMIT), 0);
}

TEST_F(Engines, TheStatementKeywordTableIsSortedAndComplete) {
    int rows = 0;
    const DbiKeyword* table = dbi_statement_keywords(&rows);
    // Adding or removing a keyword means changing this number too.
    ASSERT_EQ(rows, 74);
    // The strict comparison demands byte order and also rules out duplicate keywords.
    for (int k = 1; k < rows; ++k) EXPECT_LT(std::strcmp(table[k - 1].keyword, table[k].keyword), 0);
    const char* text = "  commit_work";
    // The whole word has to match, so commit_work is not taken for COMMIT. A failed lookup leaves
    // the pointer where it was, leading blanks included.
    EXPECT_EQ(dbi_token_lookup(&text, table, rows), -1);
    EXPECT_STREQ(text, "  commit_work");
    text = "continue_bottom c1";
    // Lower case is accepted, and a match moves the pointer past the keyword and the blank behind
    // it, ready for the argument.
    EXPECT_EQ(dbi_token_lookup(&text, table, rows), DBI_STMT_CONTINUE_BOTTOM);
    EXPECT_STREQ(text, "c1");
}

TEST_F(Engines, WordsAreUpperCasedAndCutAtThirtyOneCharacters) {
    const char* text = "  abcdefghijklmnopqrstuvwxyz0123456789_tail  next";
    int length = 0;
    // The word has 41 characters: the 26 letters and the first five digits fill the 31 that are
    // kept. The rest is skipped as part of the same word, so reading goes on at next, and length
    // gives the cut size.
    EXPECT_STREQ(dbi_word_read(&text, &length), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_EQ(length, 31);
    EXPECT_STREQ(text, "next");
}

}  // namespace
