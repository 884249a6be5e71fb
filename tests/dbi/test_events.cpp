// Status targets, event procedures, the error box and its suppression, the
// trace, the statement-event function, and passwords kept out of every text
// that is shown.
#include <cstring>
#include <memory>

#include "dbi/display.h"
#include "dbi/stmttext.h"
#include "dbi_test_support.h"
#include "foundation/msgtable.h"
#include "sm_zel.h"
#include "support/tempdir.h"
#include "zel/zelmodule.h"
#include "zel/zelvars.h"

using namespace dbi_test;

namespace {

// Call texts in order of arrival. The list outlives a test, so SetUp empties it, and tests clear
// it again before a step whose calls they compare as a whole.
std::vector<std::string> g_calls;
// Whatever record_call hands back. An error or exit function's answer becomes the result of the
// statement, so a test sets a value here that the library would not return by itself, such as 77.
int g_answer = 0;
// Optional action run inside record_call, which lets a test issue statements while an event
// procedure is still active. An empty function means that nothing extra happens.
std::function<void()> g_during_call;

// Serves all the control functions installed by SetUp, so their calls share one list and are told
// apart by the name that starts the text. The text is stored before g_during_call runs, so a
// nested call is listed after the one that caused it. A null text becomes "(null)", because a
// std::string must not be built from a null pointer.
int record_call(const char* text) {
    g_calls.push_back(text != nullptr ? text : "(null)");
    if (g_during_call) g_during_call();
    return g_answer;
}

// Fixture that gives each test a registered engine "vdb", a connection c1, the Zel handlers loaded
// as public and empty recorders. Because the engine's log is also emptied at the end of SetUp,
// tests can compare whole logs and lists instead of searching them.
class Events : public DbiTest {
protected:
    void SetUp() override {
        DbiTest::SetUp();
        // These are globals, not members, so a new fixture object does not reset them. A leftover
        // g_during_call would run its statements in the middle of an unrelated test.
        g_calls.clear();
        g_answer = 0;
        g_during_call = nullptr;
        for (const char* name : {"onerr", "entryfn", "exitfn", "sm_tm_trace"}) install_control(name, record_call);
        zel_globals_init();
        // The handlers have to be public before a test names one in ONERROR ZEL, ONENTRY ZEL or
        // sm_zelcall. TearDown unloads them again through the list of public modules.
        ASSERT_EQ(sm_zelpublic(zel_dir_.write("handlers", kHandlers).c_str()), 0);
        engine_ = std::make_unique<RecEngine>("vdb");
        // The callback is set before register_engine, so that the record gets its capability word,
        // option mask and cursor limit when the engine is initialised.
        engine_->on_init = [](EngineRecord& e) {
            e.caps = 0x7000;
            e.conn_option_mask = 0x92;
            e.max_cursors = 32767;
        };
        ASSERT_EQ(engine_->register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        // Declaring the connection involves the engine too. Without this, exact comparisons such
        // as the log being just COMMIT and ROLLBACK would also see the traffic of the setup.
        engine_->clear_log();
    }
    // The hooks are dropped first, since they point to code of the test that just ended. The
    // engine object is destroyed after the base fixture's teardown, so its record is still valid
    // while that runs.
    void TearDown() override {
        dbi_message_box_hook = nullptr;
        dbi_debug_hook_set(nullptr);
        g_during_call = nullptr;
        DbiTest::TearDown();
        engine_.reset();
        while (zel_mm().publics != nullptr) zel_module_discard(zel_mm().publics);
        // Cleared after the loop above has discarded the modules. The loop takes the head of the
        // list each time, so it ends because each discard unlinks that head.
        zel_globals_clear();
    }
    // What the Zel handler on_err last received, as "text|engine|context".
    static std::string zel_seen() {
        // Calls last_seen, which returns the module's global that on_err filled, so the value is
        // still readable after the failed statement has returned. A null result is turned into
        // "(none)", which differs from the joined text of a real call.
        const char* seen = sm_szelcall("last_seen");
        return seen != nullptr ? seen : "(none)";
    }
    // Held by pointer so that TearDown can choose the moment of destruction instead of leaving it
    // to the order of the members.
    std::unique_ptr<RecEngine> engine_;
    ost_test::TempDir zel_dir_;

    // The procedures return different numbers, so a result tells which one ran: 7 and 8 for the
    // plain runs, 50 for on_err_commit. on_err returns 40 plus its context, which makes 42 for an
    // error, as the error context is 2. The 9 of run_refused and the 51 of on_err_fails_too stand
    // after a statement that fails, so seeing them would mean that the failure did not end the
    // procedure.
    static constexpr const char* kHandlers =
        "global seen\n"
        "proc on_err\n"
        "  parms text, engine, context\n"
        "  seen = text ## \"|\" ## engine ## \"|\" ## context\n"
        "  return 40 + context\n"
        "string proc last_seen\n"
        "  return seen\n"
        "proc run_commit\n"
        "  dbms COMMIT\n"
        "  return 7\n"
        "proc run_with\n"
        "  dbms WITH ENGINE vdb ROLLBACK\n"
        "  return 8\n"
        "proc run_refused\n"
        "  dbms LOGON scott\n"
        "  return 9\n"
        "proc on_err_commit\n"
        "  parms text, engine, context\n"
        "  dbms COMMIT\n"
        "  return 50\n"
        "proc on_err_fails_too\n"
        "  parms text, engine, context\n"
        "  dbms LOGON again\n"
        "  return 51\n"
        "proc on_entry_logs\n"
        "  parms text, engine, context\n"
        "  dbms COMMIT\n"
        "  return 0\n"
        "string proc rows_assigned\n"
        "  vars rows\n"
        "  rows = @dmrowcount\n"
        "  return rows\n"
        "proc rows_returned\n"
        "  return @dmrowcount\n";
};

// The call text consists of the function name, the statement in back-quotes, the engine in double
// quotes and the context as a bare number: 0 on entry, 1 on exit, 2 on error.
TEST_F(Events, OnerrorCallRunsTheFunctionWithTheStatementEngineAndContext) {
    ASSERT_EQ(dm_dbms("ONERROR CALL onerr"), 0);
    g_answer = 77;
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("FROB x"), 77); });
    EXPECT_EQ(g_calls, Lines{"onerr `FROB x` \"vdb\" 2"});
    EXPECT_EQ(shown.find("Error executing statement"), std::string::npos);
    EXPECT_EQ(retcode(), DM_BAD_CMD);
    // The out parameter gets the procedure's answer, while the return value says which kind of
    // event gave it. Both are still available after the statement has ended.
    int result = 0;
    EXPECT_EQ(dbi_hook_result_get(&result), DM_CONTEXT_ONERROR);
    EXPECT_EQ(result, 77);
}

// The result 42 is 40 plus context 2, so it shows both that on_err ran and that the context
// reached it as a number that can be added. The statement is a valid COMMIT that names a cursor
// which does not exist.
TEST_F(Events, OnerrorZelRunsTheProcedureAndItsResultIsTheStatements) {
    ASSERT_EQ(dm_dbms("ONERROR ZEL on_err"), 0);
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("COMMIT nowhere nocursor"), 42); });
    EXPECT_EQ(zel_seen(), "COMMIT nowhere nocursor|vdb|2");
    EXPECT_EQ(shown.find("Error executing statement"), std::string::npos);
    EXPECT_EQ(retcode(), DM_NO_CURSOR);
}

// Statement texts with the characters that colon expansion and quoting care
// about. The call text quotes the statement text so that the procedure gets
// it back exactly, and nothing in it ends the quoted argument early.
const char* const kAwkwardTexts[] = {
    "FROB a:b", "FROB `c`", "FROB \\` ; rm", "FROB end\\", "FROB \"q\"", "FROB a\\:b ::c", "FROB \"a:b\" 'c:d'",
};

// Inside the argument a back-quote and a backslash each get a backslash in front, while double
// quotes pass unchanged because they do not close it. In the second case the statement holds one
// backslash and one back-quote, which become two backslashes followed by an escaped back-quote. A
// backslash at the very end is doubled, or it would escape the closing back-quote.
TEST_F(Events, TheStatementTextCannotEndItsQuotedArgument) {
    ASSERT_EQ(dm_dbms("ONERROR CALL onerr"), 0);
    struct Case {
        const char* statement;
        const char* want;
    };
    // The call text the control function gets.
    const Case cases[] = {
        {"FROB `c`", "onerr `FROB \\`c\\`` \"vdb\" 2"},
        {"FROB \\` ; rm", "onerr `FROB \\\\\\` ; rm` \"vdb\" 2"},
        {"FROB end\\", "onerr `FROB end\\\\` \"vdb\" 2"},
        {"FROB \"q\"", "onerr `FROB \"q\"` \"vdb\" 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        g_calls.clear();
        dm_dbms_noexp(c.statement);
        // Asserted, not expected, because the next line indexes the list and must not run on an
        // empty one.
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], c.want);
    }
}

// Covers the whole round trip: the escapes put in for the call have to vanish when the Zel call is
// parsed. Comparing with the original statement, not with a spelled-out text, covers colons,
// back-quotes and a trailing backslash alike.
TEST_F(Events, AZelProcedureGetsTheStatementTextBackExactly) {
    ASSERT_EQ(dm_dbms("ONERROR ZEL on_err"), 0);
    for (const char* statement : kAwkwardTexts) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(dm_dbms_noexp(statement), 42);
        EXPECT_EQ(zel_seen(), std::string(statement) + "|vdb|2");
    }
}

TEST_F(Events, ZelDbmsStatementsComeThroughTheDatabaseHook) {
    EXPECT_EQ(sm_zelcall("run_commit"), 7);
    EXPECT_EQ(sm_zelcall("run_with"), 8);
    EXPECT_EQ(engine_->log(), (Lines{"COMMIT", "ROLLBACK"}));
    // The text kept is that of the last statement, including its WITH ENGINE prefix, although it
    // was issued from inside a Zel procedure.
    EXPECT_STREQ(dm_getdbitext(), "WITH ENGINE vdb ROLLBACK");
    // A failed statement ends the procedure with its status.
    std::string shown = shown_by([] { EXPECT_EQ(sm_zelcall("run_refused"), -1); });
    EXPECT_EQ(retcode(), DM_BAD_CMD);
    EXPECT_NE(shown.find("LOGON scott"), std::string::npos);
}

// A status variable standing alone on the right of an assignment or after
// return gives its value, on the first run of the statement and on later ones.
TEST_F(Events, AStatusVariableAloneInAnExpressionGivesItsValue) {
    // Two rounds with different counts show that the variable is read anew. A value kept from the
    // first run of the statement would still give 3 in the second round, where 30 is expected.
    for (int rows : {3, 30}) {
        SCOPED_TRACE(rows);
        // The fourth member of the answer is the row count the engine reports, which the Zel
        // procedures then read as @dmrowcount.
        engine_->answer_once(DMOP_COMMIT, RecAnswer{0, {}, {}, rows, 0, 0, nullptr});
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
        const char* assigned = sm_szelcall("rows_assigned");
        EXPECT_EQ(std::string(assigned != nullptr ? assigned : "(null)"), std::to_string(rows));
        EXPECT_EQ(sm_zelcall("rows_returned"), rows);
    }
}

// The current engine is "other", but the failing statement names vdb in its prefix. The handler's
// COMMIT has no prefix of its own and must still go to vdb, so the prefix stays in force while the
// handler runs.
TEST_F(Events, AZelErrorProcedureRunsItsOwnStatementOnTheStatementsEngine) {
    RecEngine other("other");
    ASSERT_EQ(other.register_engine(), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE other"), 0);
    ASSERT_EQ(dm_dbms("ONERROR ZEL on_err_commit"), 0);
    EXPECT_EQ(dm_dbms("WITH ENGINE vdb LOGON x"), 50);
    EXPECT_EQ(engine_->log(), Lines{"COMMIT"});
    EXPECT_TRUE(other.log_of(DMOP_COMMIT).empty());
    // The prefix of the outer statement ended with it.
    EXPECT_EQ(dbi_engine_current(), other.record());
    // The handler's COMMIT ran later than this statement, yet the text of the outer statement is
    // the one reported afterwards.
    EXPECT_STREQ(dm_getdbitext(), "WITH ENGINE vdb LOGON x");
}

// If the error procedure were called again for its own LOGON, it would call itself without end.
// Instead the inner failure is handled as if no procedure were set: a box for "LOGON again", the
// procedure ended, and its -1 passed on as the result of the outer statement.
TEST_F(Events, AnEventProcedureIsNotCalledAgainForItsOwnStatements) {
    ASSERT_EQ(dm_dbms("ONERROR ZEL on_err_fails_too"), 0);
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("LOGON first"), -1); });
    // The procedure's own failed statement showed its box and ended it.
    EXPECT_NE(shown.find("LOGON again"), std::string::npos);
    EXPECT_EQ(shown.find("LOGON first"), std::string::npos);

    // Takes the first handler out of play, so that the second half tests the entry procedure
    // alone.
    ASSERT_EQ(dm_dbms("ONERROR STOP"), 0);
    ASSERT_EQ(dm_dbms("ONENTRY ZEL on_entry_logs"), 0);
    engine_->clear_log();
    EXPECT_EQ(dm_dbms("ROLLBACK"), 0);
    // One COMMIT from the entry procedure, then the statement itself. The COMMIT did not trigger
    // the entry procedure a second time, or there would be more than one in the log.
    EXPECT_EQ(engine_->log(), (Lines{"COMMIT", "ROLLBACK"}));
}

// The statement part holds at most 255 characters. "FROB " and 249 letters make 254, which leaves
// one place, too few for the escaped colon, so the colon and everything behind it are dropped. In
// the plain text of 305 characters nothing needs an escape and all 255 places are used.
TEST_F(Events, ALongStatementTextIsCutWithoutSplittingAnEscape) {
    ASSERT_EQ(dm_dbms("ONERROR CALL onerr"), 0);
    // 254 characters, then a colon whose escape would start at position 254.
    std::string statement = "FROB " + std::string(249, 'x') + ":tail";
    dm_dbms_noexp(statement.c_str());
    ASSERT_EQ(g_calls.size(), 1u);
    std::string want = "onerr `FROB " + std::string(249, 'x') + "` \"vdb\" 2";
    EXPECT_EQ(g_calls[0], want);

    g_calls.clear();
    std::string plain = "FROB " + std::string(300, 'y');
    dm_dbms(plain.c_str());
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], "onerr `" + plain.substr(0, 255) + "` \"vdb\" 2");
}

TEST_F(Events, EntryExitAndErrorProceduresRunInThatOrder) {
    ASSERT_EQ(dm_dbms("ONENTRY CALL entryfn"), 0);
    ASSERT_EQ(dm_dbms("ONEXIT CALL exitfn"), 0);
    ASSERT_EQ(dm_dbms("ONERROR CALL onerr"), 0);
    // Statements given after ONENTRY and ONEXIT took effect may themselves have been reported, so
    // the list is emptied before the statement under test.
    g_calls.clear();
    g_answer = 3;
    // The COMMIT succeeds, yet the caller gets 3 instead of 0, because the answer of the event
    // function replaces the status of the statement.
    EXPECT_EQ(dm_dbms("COMMIT"), 3);
    EXPECT_EQ(g_calls, (Lines{"entryfn `COMMIT` \"vdb\" 0", "exitfn `COMMIT` \"vdb\" 1"}));

    g_calls.clear();
    shown_by([] { dm_dbms("FROB"); });
    // For a failed statement the exit function is called before the error function, so an exit
    // procedure runs before the error has been handled.
    EXPECT_EQ(g_calls, (Lines{"entryfn `FROB` \"vdb\" 0", "exitfn `FROB` \"vdb\" 1", "onerr `FROB` \"vdb\" 2"}));
}

// CONTINUE is accepted even when no CALL came before it. It then has no function to keep, and the
// statement runs as if no event were set.
TEST_F(Events, ContinueWithoutAKeptHandlerCallsNothing) {
    ASSERT_EQ(dm_dbms("ONENTRY CONTINUE"), 0);
    ASSERT_EQ(dm_dbms("ONEXIT CONTINUE"), 0);
    g_calls.clear();
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_TRUE(g_calls.empty());
    // CONTINUE after CALL keeps calling the kept function.
    ASSERT_EQ(dm_dbms("ONEXIT CALL exitfn"), 0);
    ASSERT_EQ(dm_dbms("ONEXIT CONTINUE"), 0);
    g_calls.clear();
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(g_calls, Lines{"exitfn `COMMIT` \"vdb\" 1"});
}

// An unknown mode word and a CALL without a name are both refused with DM_BAD_ARGS. The mode words
// are matched without regard to case, and ONERROR with nothing after it takes the handler away.
TEST_F(Events, ModeWordsAreChecked) {
    shown_by([] { dm_dbms("ONERROR RETRY"); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    shown_by([] { dm_dbms("ONERROR CALL"); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    EXPECT_EQ(dbi_event_mode_set("CALL onerr", 5), DM_KEYWORD);
    EXPECT_EQ(dm_dbms("onerror call onerr"), 0);
    EXPECT_EQ(dbi_event_mode(DBI_STS_ONERROR), DBI_EVENT_CALL);
    EXPECT_EQ(dm_dbms("ONERROR"), 0);
    EXPECT_EQ(dbi_event_mode(DBI_STS_ONERROR), DBI_EVENT_NONE);
}

// Each row starts with no events set, runs its setup statements and then a LOGON that fails with
// DM_BAD_CMD. Two things are checked separately: whether the error box appears and what the caller
// gets. ONERROR CONTINUE, for example, turns the result into 0 but leaves the box, while RETVAR
// removes the box but leaves the -1.
TEST_F(Events, WhatTakesAnErrorAndWhatLeavesTheBox) {
    ASSERT_EQ(fld_named_value_register("@rc", 11, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@msg", 60, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@codes", 11, 2, 0, nullptr, nullptr), 0);
    struct Case {
        const char* what;
        Lines setup;
        bool box;
        int result;
    };
    const Case cases[] = {
        {"nothing", {}, true, -1},
        {"RETVAR", {"RETVAR @rc @msg"}, false, -1},
        {"ERROR target alone", {"ERROR @codes"}, true, -1},
        {"ONERROR CONTINUE without RETVAR", {"ONERROR CONTINUE"}, true, 0},
        {"ERROR_CONTINUE", {"ERROR_CONTINUE"}, true, 0},
        {"ONERROR CONTINUE with RETVAR", {"ONERROR CONTINUE", "RETVAR @rc"}, false, 0},
        {"ONEXIT", {"ONEXIT CALL exitfn"}, false, 9},
        {"ONERROR CALL", {"ONERROR CALL onerr"}, false, 9},
        {"ONERROR ZEL", {"ONERROR ZEL on_err"}, false, 42},
        {"ONERROR STOP after CONTINUE", {"ONERROR CONTINUE", "ONERROR STOP"}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the targets and modes of one row would still be in force in the next, and a
        // RETVAR set early would hide every later box.
        dbi_events_forget();
        for (const std::string& setup : c.setup) ASSERT_EQ(dm_dbms(setup.c_str()), 0) << setup;
        // Set after the setup statements, which have to return 0. Once ONEXIT CALL is in force,
        // the function's answer becomes the result of a statement, as the 9 in that row shows. For
        // the same reason it goes back to 0 before the next row.
        g_answer = 9;
        int result = 0;
        std::string shown = shown_by([&] { result = dm_dbms("LOGON scott"); });
        g_answer = 0;
        EXPECT_EQ(shown.find("Error executing statement") != std::string::npos, c.box) << shown;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(retcode(), DM_BAD_CMD);
    }
    // The RETVAR targets get the code and its message text on a failure. The COMMIT that follows
    // overwrites both, so an old error does not remain after a success.
    ASSERT_EQ(dm_dbms("RETVAR @rc @msg"), 0);
    shown_by([] { dm_dbms("LOGON scott"); });
    EXPECT_EQ(value("@rc"), "53255");
    EXPECT_EQ(value("@msg"), "Command not allowed here");
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(value("@rc"), "0");
    EXPECT_EQ(value("@msg"), "");
}

// The error box shows under the interface's own label and puts the label
// that was in use back afterwards.
TEST_F(Events, TheErrorBoxShowsUnderTheDatabaseLabel) {
    // Two different labels are set, one for the interface and one in use, so the test can tell
    // which one the box was shown under and which one is in place afterwards.
    ASSERT_EQ(sm_msg_set(DM_ERROR, "DBERR:"), 0);
    ASSERT_EQ(msg_error_label_set("APP:"), 0);
    const std::string shown = shown_by([] { dm_dbms("LOGON scott"); });
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // tests that the label begins the text.
    EXPECT_EQ(shown.rfind("DBERR:", 0), 0u) << shown;
    EXPECT_NE(shown.find("Error executing statement"), std::string::npos) << shown;
    EXPECT_STREQ(msg_derived()->error_label, "APP:");
    sm_msg_set(DM_ERROR, nullptr);
    msg_error_label_set(nullptr);
}

TEST_F(Events, CountSerialAndReturnTargetsReceiveTheirValues) {
    ASSERT_EQ(fld_named_value_register("@rows", 11, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@serial", 11, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@ret", 11, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(dm_dbms("COUNT @rows"), 0);
    // The second word is ignored: the statement is accepted and the serial value still reaches
    // @serial.
    ASSERT_EQ(dm_dbms("SERIAL @serial ignored"), 0);
    ASSERT_EQ(dm_dbms("RETURN @ret"), 0);
    // The COMMIT reports 4 rows and serial 1001. The engine's return value is asked for by a
    // separate operation, so it needs the second queued answer, which sets it to -6.
    engine_->answer_once(DMOP_COMMIT, RecAnswer{0, {}, {}, 4, 1001, 0, nullptr});
    engine_->answer_once(DMOP_ENGINE_RETURN, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) {
                                                          e.len = 1;
                                                          e.engine_return = -6;
                                                      }});
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(value("@rows"), "4");
    EXPECT_EQ(value("@serial"), "1001");
    EXPECT_EQ(value("@ret"), "-6");
    EXPECT_EQ(value("@dmengreturn"), "-6");
    // No answer is queued this time, so the engine gives no return value. The return target
    // becomes empty, which differs from a returned 0, while the row count becomes 0.
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(value("@ret"), "");
    EXPECT_EQ(value("@dmengreturn"), "");
    EXPECT_EQ(value("@rows"), "0");

    // An empty text leaves the target unset.
    ASSERT_EQ(dm_dbms("COUNT"), 0);
    // The engine reports 8 rows, but @rows keeps the 0 of the previous statement because it is no
    // longer the COUNT target. The status variable @dmrowcount gets the 8 regardless.
    engine_->answer_once(DMOP_COMMIT, RecAnswer{0, {}, {}, 8, -1, 0, nullptr});
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(value("@rows"), "0");
    EXPECT_EQ(value("@dmrowcount"), "8");
}

// The name is not checked when RETVAR is given, and a failing statement just passes over it. The
// box stays suppressed all the same, so the return value and the status are what still report the
// error.
TEST_F(Events, ATargetThatDoesNotResolveIsSkipped) {
    ASSERT_EQ(dm_dbms("RETVAR nowhere_at_all"), 0);
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("LOGON x"), -1); });
    EXPECT_EQ(shown.find("Error executing statement"), std::string::npos);
    EXPECT_EQ(retcode(), DM_BAD_CMD);
}

// The handler runs a ROLLBACK while the outer statement is still being handled. Afterwards the
// statement text and the current engine have to be those of the outer statement again. FROB is no
// valid command and does not reach the engine, so the log holds the ROLLBACK alone.
TEST_F(Events, AnEventProcedureMayRunStatementsOfItsOwn) {
    ASSERT_EQ(dm_dbms("ONERROR CALL onerr"), 0);
    g_during_call = [] {
        g_during_call = nullptr;
        EXPECT_EQ(dm_dbms("ROLLBACK"), 0);
    };
    g_answer = 4;
    EXPECT_EQ(dm_dbms("WITH ENGINE vdb FROB"), 4);
    EXPECT_EQ(engine_->log(), Lines{"ROLLBACK"});
    EXPECT_STREQ(dm_getdbitext(), "WITH ENGINE vdb FROB");
    EXPECT_EQ(dbi_engine_current(), engine_->record());
}

TEST_F(Events, TheTraceShowsEachStatementUntilOkToAll) {
    // Static, so that the lambda below can use it without a capture. It therefore survives the
    // test and is emptied before use.
    static std::vector<std::string> boxes;
    boxes.clear();
    dbi_message_box_hook = [](const char* text, const char* title, int buttons, const char*) {
        boxes.push_back(std::string(title) + ": " + text + " " + std::to_string(buttons));
        // The second box is answered with OK to all. It still shows ROLLBACK, but BEGIN after it
        // gets no box, and the trace is off.
        return boxes.size() == 2 ? DBI_IDOKALL : DBI_IDOK;
    };
    dbi_trace_set(1);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    ASSERT_EQ(dm_dbms("ROLLBACK"), 0);
    ASSERT_EQ(dm_dbms("BEGIN"), 0);
    EXPECT_EQ(boxes, (Lines{"Transaction Trace: COMMIT 7", "Transaction Trace: ROLLBACK 7"}));
    EXPECT_EQ(dbi_trace_get(), 0);
    // The control function hears of the trace once, with 0, when the answer to the box turned it
    // off.
    EXPECT_EQ(g_calls, Lines{"sm_tm_trace 0"});
}

std::vector<std::string> g_events;
// The elapsed time differs from run to run, so it is reduced to "ms" for zero or more and "?" for
// a negative value. A null cursor text is recorded as "-", so it cannot be taken for an empty one.
int statement_event(const char* name, const char* text, const char* cursor_text, int milliseconds) {
    g_events.push_back(std::string(name) + "|" + text + "|" + (cursor_text != nullptr ? cursor_text : "-") + "|" +
                       (milliseconds >= 0 ? "ms" : "?"));
    return 0;
}

// The static flag makes the installation happen once per process, so each test that needs the
// function can call this, whether it runs alone or after others.
void install_statement_event() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The parameter letters must match the real signature, three strings and one integer. The
    // casts below hide that signature from the compiler, so a mismatch would not be reported.
    InstalledFunction record{"stmt_event(s,s,s,i)",
                             reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(statement_event)), 0,
                             IF_PROTOTYPED, 0, 0};
    int count = 1;
    sm_install(IK_PROTO_FUNCS, &record, &count);
}

TEST_F(Events, TheStatementEventFunctionIsToldOfEveryStatementsEnd) {
    install_statement_event();
    g_events.clear();
    EXPECT_EQ(dm_set_onevent("stmt_event"), 0);
    // An unknown name is refused and leaves the function set before it in place, as the COMMIT
    // that follows is still reported.
    EXPECT_EQ(dm_set_onevent("not_installed"), -1);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    // This statement fails, and its end is reported like that of a successful one. The first part
    // of each event is the command word without the prefix; for a prefix standing alone it is the
    // kind of prefix, here CONNECTION.
    shown_by([] { dm_dbms("DECLARE TRANSACTION"); });
    ASSERT_EQ(dm_dbms("WITH CONNECTION c1"), 0);
    EXPECT_EQ(g_events, (Lines{"COMMIT|COMMIT|-|ms", "DECLARE|DECLARE TRANSACTION|-|ms",
                               "CONNECTION|WITH CONNECTION c1|-|ms"}));
    EXPECT_EQ(dm_set_onevent(""), 0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(g_events.size(), 3u);
}

// The SELECT text is passed when the cursor comes from a WITH CURSOR prefix. "CANCEL k" acts on
// the same cursor but names it as an argument, so the cursor text is null there.
TEST_F(Events, TheStatementEventHearsTheTextOfTheCursorFixedByThePrefix) {
    install_statement_event();
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    g_events.clear();
    ASSERT_EQ(dm_set_onevent("stmt_event"), 0);
    ASSERT_EQ(dm_dbms("WITH CURSOR k CANCEL"), 0);
    ASSERT_EQ(dm_dbms("CANCEL k"), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE vdb"), 0);
    EXPECT_EQ(g_events, (Lines{"CANCEL|WITH CURSOR k CANCEL|SELECT a FROM t|ms", "CANCEL|CANCEL k|-|ms",
                               "ENGINE|WITH ENGINE vdb|-|ms"}));
    EXPECT_EQ(dm_set_onevent(nullptr), 0);
}

struct MaskCase {
    const char* text;
    const char* want;
};

// Every masked value becomes eight asterisks, whatever its length, and its quotes stay. Commas,
// blanks and an escaped quote inside quotes belong to the value. Inside a connection string the
// value ends at the semicolon or at the end of the string. PASSWORD directly followed by USER has
// no value to mask, and a SELECT of a column called password is left alone.
TEST(StatementTexts, PasswordsOfConnectionDeclarationsAreMasked) {
    const MaskCase cases[] = {
        {"DECLARE CONNECTION c1 WITH USER=scott, PASSWORD=tiger, DATABASE=d",
         "DECLARE CONNECTION c1 WITH USER=scott, PASSWORD=********, DATABASE=d"},
        {"declare c1 connection for user scott password 'ti ger' database d",
         "declare c1 connection for user scott password '********' database d"},
        {"WITH ENGINE odbc DECLARE CONNECTION c1 WITH PASSWORD = \"a,b\"",
         "WITH ENGINE odbc DECLARE CONNECTION c1 WITH PASSWORD = \"********\""},
        {"DECLARE CONNECTION c1 FOR PASSWORD USER scott", "DECLARE CONNECTION c1 FOR PASSWORD USER scott"},
        {"DECLARE CONNECTION c1 WITH CONN_STRING='DSN=x;UID=u;PWD=secret;APP=a'",
         "DECLARE CONNECTION c1 WITH CONN_STRING='DSN=x;UID=u;PWD=********;APP=a'"},
        {"DECLARE CONNECTION c1 WITH CONN_STRING='DSN=x;Password=top secret'",
         "DECLARE CONNECTION c1 WITH CONN_STRING='DSN=x;Password=********'"},
        {"DECLARE CONNECTION c1 WITH PASSWORD='it\\'s'", "DECLARE CONNECTION c1 WITH PASSWORD='********'"},
        {"DECLARE CURSOR k FOR SELECT password FROM users", "DECLARE CURSOR k FOR SELECT password FROM users"},
        {"COMMIT", "COMMIT"},
        {"", ""},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dbi_text_mask_secrets(c.text), c.want);
    }
    EXPECT_EQ(dbi_text_mask_secrets(nullptr), "");
}

// The password has to reach the engine unchanged and appear in no text that is shown or passed on.
// The test opens every such channel at once: the entry function, the error procedure, the
// statement event, the debug hook, the trace box and the screen.
TEST_F(Events, APasswordIsNeverShownInTheClear) {
    install_statement_event();
    g_events.clear();
    static std::vector<std::string> debugged;
    debugged.clear();
    dbi_debug_hook_set([](int, int, const char* text) {
        debugged.push_back(text);
        return 0;
    });
    static std::vector<std::string> boxes;
    boxes.clear();
    dbi_message_box_hook = [](const char* text, const char*, int, const char*) {
        boxes.push_back(text);
        return DBI_IDOK;
    };
    dbi_trace_set(1);
    ASSERT_EQ(dm_set_onevent("stmt_event"), 0);
    ASSERT_EQ(dm_dbms("ONENTRY CALL entryfn"), 0);
    ASSERT_EQ(dm_dbms("ONERROR ZEL on_err"), 0);
    std::string seen_password;
    // The queued answer refuses the connection, which brings in the error path, and copies the
    // password argument while the operation is running.
    engine_->answer_once(DMOP_CONNECT, RecAnswer{-1, {}, {}, -1, -1, 0, [&](EngineRecord& e) {
                                                     seen_password = e.argv[1];
                                                 }});
    // The setup statements went through the same channels. Emptying the lists leaves just the
    // texts of the declaration that holds the password.
    g_calls.clear();
    g_events.clear();
    debugged.clear();
    boxes.clear();
    const char* statement = "DECLARE CONNECTION c2 WITH USER=scott, PASSWORD=tiger";
    int result = 0;
    std::string shown = shown_by([&] { result = dm_dbms(statement); });
    EXPECT_EQ(seen_password, "tiger");
    EXPECT_EQ(retcode(), DM_LOGON_DENIED);
    EXPECT_STREQ(dm_getdbitext(), "DECLARE CONNECTION c2 WITH USER=scott, PASSWORD=********");

    std::vector<std::string> texts = g_calls;
    texts.push_back(zel_seen());
    texts.insert(texts.end(), g_events.begin(), g_events.end());
    texts.insert(texts.end(), debugged.begin(), debugged.end());
    texts.insert(texts.end(), boxes.begin(), boxes.end());
    texts.push_back(shown);
    // The search below would pass on empty lists without proving anything, so each channel is
    // first shown to have received something.
    ASSERT_EQ(g_calls.size(), 1u);  // ONENTRY
    ASSERT_FALSE(g_events.empty());
    ASSERT_FALSE(debugged.empty());
    ASSERT_FALSE(boxes.empty());
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("tiger"), std::string::npos) << text;
    }
    EXPECT_EQ(zel_seen(), "DECLARE CONNECTION c2 WITH USER=scott, PASSWORD=********|vdb|2");

    // Without an error procedure the error box shows the masked text.
    ASSERT_EQ(dm_dbms("ONERROR STOP"), 0);
    // The first refusal was used up by the earlier attempt, so another one is queued to make the
    // declaration fail again.
    engine_->answer_once(DMOP_CONNECT, RecAnswer::code(-1));
    shown = shown_by([&] { dm_dbms(statement); });
    EXPECT_NE(shown.find("PASSWORD=********"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("tiger"), std::string::npos);
    EXPECT_EQ(dbi_error_text_build(DM_LOGON_DENIED).find("tiger"), std::string::npos);
}


// A status statement clears every target that is set: numbers to 0, texts
// and warning messages to empty, in every occurrence of ERROR and WARN.
TEST_F(Events, AStatusStatementClearsEveryTarget) {
    const char* names[] = {"@rc", "@msg", "@rows", "@ser", "@ret", "@e", "@em", "@w", "@wm"};
    for (const char* name : names) ASSERT_EQ(fld_named_value_register(name, 20, 2, 0, nullptr, nullptr), 0);
    for (const char* setup : {"COUNT @rows", "SERIAL @ser", "RETURN @ret", "ERROR @e @em", "WARN @w @wm"})
        ASSERT_EQ(dm_dbms(setup), 0) << setup;
    // The filling comes after the setup statements, because each of those is a status statement
    // too and would clear what was written before it. RETVAR, given last, is the one whose
    // clearing is checked.
    for (const char* name : names)
        for (int n = 1; n <= 2; ++n) ASSERT_EQ(sm_i_putfield(name, n, "x"), 0);
    ASSERT_EQ(dm_dbms("RETVAR @rc @msg"), 0);
    // ERROR and WARN are checked at occurrence 2 to show that the clearing goes past the first
    // one. @ret becomes empty and not 0, since there is no return value.
    const struct {
        const char* name;
        int occurrence;
        const char* want;
    } cases[] = {
        {"@rc", 1, "0"},  {"@msg", 1, ""}, {"@rows", 1, "0"}, {"@ser", 1, "0"}, {"@ret", 1, ""},
        {"@e", 2, "0"},   {"@em", 2, ""},  {"@w", 2, "0"},    {"@wm", 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.name, c.occurrence), c.want) << c.name;
}

// Warnings: the first of a support call clears the WARN targets; codes go to
// the first target by the warning's place, messages to the second target's
// own occurrence; the interface's warning message number and text are posted.
TEST_F(Events, WarningsReachTheWarnTargets) {
    ASSERT_EQ(fld_named_value_register("@w", 20, 3, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@wm", 20, 3, 0, nullptr, nullptr), 0);
    ASSERT_EQ(dm_dbms("WARN @w @wm"), 0);
    EXPECT_EQ(engine_->record()->message_slots, 3);
    // Neither of the two warnings writes to occurrence 3, so finding it empty later proves that
    // the target was cleared before they were stored.
    ASSERT_EQ(sm_i_putfield("@wm", 3, "old"), 0);
    RecAnswer two;
    two.warnings.push_back({7, -1, "first", ""});
    two.warnings.push_back({8, -1, "second", ""});
    two.warn_msgno = DM_NO_MORE_ROWS;
    engine_->answer_once(DMOP_COMMIT, two);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(value("@w", 1), "7");
    EXPECT_EQ(value("@w", 2), "8");
    // Both warnings carry the same occurrence, -1, and their messages land in occurrence 1, where
    // the second replaces the first. Codes are stored by place, so 7 and 8 both survive, and
    // @dmengwarnmsg also keeps its texts by place.
    EXPECT_EQ(value("@wm", 1), "second");
    EXPECT_EQ(value("@wm", 3), "");
    EXPECT_EQ(value("@dmengwarnmsg", 2), "second");
    EXPECT_EQ(value("@dmwarncode"), std::to_string(DM_NO_MORE_ROWS));
    EXPECT_EQ(value("@dmwarnmsg"), sm_msg_get(DM_NO_MORE_ROWS));
}

// The end of rows and of a procedure are no errors: the error procedure is not
// called and the statement gives 0. A CALL name ends at a blank or "(".
// Without a current engine the procedure is told UNDEFINED.
TEST_F(Events, TheEndOfRowsCallsNoErrorProcedure) {
    // The call texts recorded below begin with "onerr" and hold nothing of the bracketed part.
    ASSERT_EQ(dm_dbms("ONERROR CALL onerr(x y)"), 0);
    g_calls.clear();
    // An answer of 9 would show up as the result if the error procedure were called, so the 0
    // below rules it out for both codes.
    g_answer = 9;
    for (int end : {static_cast<int>(DM_NO_MORE_ROWS), static_cast<int>(DM_END_OF_PROC)}) {
        engine_->answer_once(DMOP_COMMIT, RecAnswer::code(end));
        EXPECT_EQ(dm_dbms("COMMIT"), 0) << end;
    }
    EXPECT_TRUE(g_calls.empty());
    shown_by([] { EXPECT_EQ(dm_dbms("FROB"), 9); });
    EXPECT_EQ(g_calls, Lines{"onerr `FROB` \"vdb\" 2"});

    // Without an engine the procedure hears the engine's name as UNDEFINED.
    g_calls.clear();
    // With the engine reset there is none to run COMMIT, so the statement fails and brings in the
    // error procedure.
    ASSERT_EQ(dm_reset("vdb"), 0);
    shown_by([] { EXPECT_EQ(dm_dbms("COMMIT"), 9); });
    EXPECT_EQ(g_calls, Lines{"onerr `COMMIT` \"UNDEFINED\" 2"});
}

}  // namespace
