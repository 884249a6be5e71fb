// The statement interpreter: statements and the operations they give, the
// WITH prefix, refused statements, DBMS transactions, and the interpreter's
// database hook.
#include "dbi/cursor.h"
#include "dbi/dbtrans.h"
#include "dbi/interp.h"
#include "dbi/stmttext.h"
#include "dbi_test_support.h"
#include "screens/colonref.h"
#include "sm_alloc.h"

using namespace dbi_test;

namespace {

// Most tests go in through dm_dbms; the later ones call the installed request hook directly, to
// split a statement into its prefix and its body. State is checked through the engine's log, the
// @dm variables and the engine records.
class Statements : public DbiTest {};

// Each case runs on a fresh engine "rec" (several connections and cursors;
// CURSORS, DATABASE, USER and PASSWORD accepted) after its setup statements; the log
// of the statement itself is compared.
struct StatementCase {
    const char* what;
    // Run in order through dm_dbms, and each must return 0. What they log is cleared before the
    // statement under test.
    Lines setup;
    const char* statement;
    // Empty both for statements refused before the engine is asked and for those that need nothing
    // from it, such as PRINT or TRANSACTION t1.
    Lines want_ops;
    // The status variable, not the return value: for a nonzero code dm_dbms itself gives -1.
    int want_retcode;
};

// Rows that look alike differ in how the cursor is chosen. A name after the statement is looked up
// when there is no prefix, so COMMIT w nocursor gives DM_NO_CURSOR. After WITH ENGINE a name is
// refused: COMMIT w c gives DM_KEYWORD and SET_BUFFER 5 default_cursor gives DM_BAD_ARGS. After
// WITH CURSOR k, SET_BUFFER 5 nocursor runs and the name is ignored. The long transaction name has
// 26 letters and 6 digits, 32 characters, and is refused.
const StatementCase kStatementCases[] = {
    {"declare and connect", {}, "DECLARE CONNECTION c1 WITH USER=scott, PASSWORD=tiger, DATABASE=sales",
     {"CONNECT c1 scott/tiger", "SET_SERVER", "USE_DATABASE sales"}, 0},
    {"name after the kind", {}, "DECLARE c1 CONNECTION FOR DATABASE sales",
     {"CONNECT c1 /", "SET_SERVER", "USE_DATABASE sales"}, 0},
    {"commit", {"DECLARE CONNECTION c1"}, "COMMIT", {"COMMIT"}, 0},
    {"commit with a name", {"DECLARE CONNECTION c1"}, "commit work", {"COMMIT work"}, 0},
    {"rollback", {"DECLARE CONNECTION c1"}, "ROLLBACK", {"ROLLBACK"}, 0},
    {"begin", {"DECLARE CONNECTION c1"}, "BEGIN", {"BEGIN"}, 0},
    {"save", {"DECLARE CONNECTION c1"}, "SAVE sp1", {"SAVEPOINT sp1"}, 0},
    {"prepare commit", {"DECLARE CONNECTION c1"}, "PREPARE_COMMIT", {"PREPARE_COMMIT"}, 0},
    {"verb on a cursor's connection", {"DECLARE CONNECTION c1"}, "COMMIT w default_cursor", {"COMMIT w"}, 0},
    {"verb on an unknown cursor", {"DECLARE CONNECTION c1"}, "COMMIT w nocursor", {}, DM_NO_CURSOR},
    {"verb naming a cursor after a prefix", {"DECLARE CONNECTION c1"}, "WITH ENGINE rec COMMIT w c", {},
     DM_KEYWORD},
    {"declare transaction", {"DECLARE CONNECTION c1"}, "DECLARE TRANSACTION t1 FOR isolation serial",
     {"DECLARE_TRAN t1 isolation serial"}, 0},
    {"begin a declared transaction", {"DECLARE CONNECTION c1", "DECLARE TRANSACTION t1"}, "BEGIN t1",
     {"BEGIN_TRAN t1"}, 0},
    {"commit a declared transaction", {"DECLARE CONNECTION c1", "DECLARE TRANSACTION t1"}, "COMMIT t1",
     {"COMMIT_TRAN t1"}, 0},
    {"save a declared transaction", {"DECLARE CONNECTION c1", "DECLARE TRANSACTION t1"}, "SAVE t1",
     {"SAVEPOINT_TRAN t1"}, 0},
    {"close a transaction", {"DECLARE CONNECTION c1", "DECLARE TRANSACTION t1"}, "CLOSE TRANSACTION t1",
     {"CLOSE_TRAN t1"}, 0},
    {"transaction statement", {"DECLARE CONNECTION c1", "DECLARE TRANSACTION t1"}, "TRANSACTION t1", {}, 0},
    {"unknown transaction", {"DECLARE CONNECTION c1"}, "TRANSACTION t9", {}, DM_NO_TRANSACTION},
    {"transaction word other than FOR", {"DECLARE CONNECTION c1"}, "DECLARE TRANSACTION t1 WITH x", {},
     DM_KEYWORD},
    {"transaction name of 32 characters", {"DECLARE CONNECTION c1"},
     "DECLARE TRANSACTION abcdefghijklmnopqrstuvwxyz012345", {}, DM_BAD_ARGS},
    {"transaction declared twice", {"DECLARE CONNECTION c1", "DECLARE TRANSACTION t1"},
     "DECLARE TRANSACTION t1", {}, DM_BAD_ARGS},
    {"autocommit off", {"DECLARE CONNECTION c1"}, "AUTOCOMMIT OFF", {}, 0},
    {"autocommit on a bad word", {"DECLARE CONNECTION c1"}, "AUTOCOMMIT maybe", {}, DM_BAD_ARGS},
    {"use", {"DECLARE CONNECTION c1"}, "USE archive", {"SET_SERVER", "USE_DATABASE archive"}, 0},
    {"use without a database", {"DECLARE CONNECTION c1"}, "USE", {}, DM_BAD_ARGS},
    {"use after the default cursor was closed", {"DECLARE CONNECTION c1", "CLOSE CURSOR"}, "USE archive",
     {"SET_SERVER", "USE_DATABASE archive"}, 0},
    {"use naming a cursor", {"DECLARE CONNECTION c1", "DECLARE CURSOR k FOR SELECT 1"}, "USE archive k",
     {"SET_SERVER", "USE_DATABASE archive"}, 0},
    {"cancel", {"DECLARE CONNECTION c1"}, "CANCEL", {"CANCEL default_cursor"}, 0},
    {"cancel after a prefix", {"DECLARE CONNECTION c1"}, "WITH ENGINE rec CANCEL now please",
     {"CANCEL default_cursor now please"}, 0},
    {"flush an unknown cursor", {"DECLARE CONNECTION c1"}, "FLUSH nocursor", {}, DM_NO_CURSOR},
    {"set buffer", {"DECLARE CONNECTION c1"}, "SET_BUFFER 20", {"SET_BUFFER 20"}, 0},
    {"set buffer negative", {"DECLARE CONNECTION c1"}, "SET_BUFFER -1", {}, DM_BAD_ARGS},
    {"set buffer naming a cursor after an engine prefix", {"DECLARE CONNECTION c1"},
     "WITH ENGINE rec SET_BUFFER 5 default_cursor", {}, DM_BAD_ARGS},
    {"set buffer naming an unknown cursor", {"DECLARE CONNECTION c1"}, "SET_BUFFER 5 nocursor", {}, DM_BAD_ARGS},
    {"set buffer after a cursor prefix ignores the name", {"DECLARE CONNECTION c1", "DECLARE CURSOR k"},
     "WITH CURSOR k SET_BUFFER 5 nocursor", {"SET_BUFFER 5"}, 0},
    {"next naming a cursor after an engine prefix", {"DECLARE CONNECTION c1", "DECLARE CURSOR k FOR SELECT 1"},
     "WITH ENGINE rec NEXT k", {}, DM_KEYWORD},
    {"next on an unknown cursor", {"DECLARE CONNECTION c1"}, "NEXT nocursor", {}, DM_NO_CURSOR},
    {"buffer default", {"DECLARE CONNECTION c1"}, "BUFFER_DEFAULT 5", {}, 0},
    {"browse", {"DECLARE CONNECTION c1"}, "BROWSE emp", {"BROWSE emp"}, 0},
    {"blob info", {"DECLARE CONNECTION c1"}, "BLOB_INFO b1", {"BLOB_INFO b1"}, 0},
    {"close the connection", {"DECLARE CONNECTION c1"}, "CLOSE CONNECTION c1", {"DISCONNECT c1"}, 0},
    {"close the statement connection", {"DECLARE CONNECTION c1"}, "CLOSE CONNECTION", {"DISCONNECT c1"}, 0},
    {"close an unknown connection", {"DECLARE CONNECTION c1"}, "CLOSE CONNECTION c9", {}, DM_BAD_ARGS},
    {"close all connections", {"DECLARE CONNECTION c1", "DECLARE CONNECTION c2"}, "CLOSE_ALL_CONNECTIONS",
     {"DISCONNECT c2", "DISCONNECT c1"}, 0},
    {"close with a pending transaction", {"DECLARE CONNECTION c1", "DECLARE TRANSACTION t1"},
     "CLOSE CONNECTION c1", {}, DM_TRAN_PEND},
    {"print", {}, "PRINT hello", {}, 0},
    {"commit without a connection", {}, "COMMIT", {}, DM_NOCONNECTION},
    {"logon", {"DECLARE CONNECTION c1"}, "LOGON scott", {}, DM_BAD_CMD},
    {"logoff", {}, "LOGOFF", {}, DM_BAD_CMD},
    {"connect", {"DECLARE CONNECTION c1"}, "CONNECT db", {}, DM_BAD_CMD},
    {"proc", {"DECLARE CONNECTION c1"}, "PROC p", {}, DM_BAD_CMD},
    {"savepoint", {"DECLARE CONNECTION c1"}, "SAVEPOINT s", {}, DM_BAD_CMD},
    {"disconnect", {"DECLARE CONNECTION c1"}, "DISCONNECT", {}, DM_BAD_CMD},
    {"set null", {"DECLARE CONNECTION c1"}, "SET_NULL x", {}, DM_BAD_CMD},
    {"unknown keyword", {}, "FROB x", {}, DM_BAD_CMD},
    {"empty statement", {}, "", {}, DM_BAD_CMD},
    {"close alone", {}, "CLOSE", {}, DM_BAD_CMD},
    {"declare a cursor without a name", {"DECLARE CONNECTION c1"}, "DECLARE CURSOR", {}, DM_NO_NAME},
    {"declare without a kind", {}, "DECLARE thing", {}, DM_BAD_CMD},
    {"execute after an engine prefix", {"DECLARE CONNECTION c1", "DECLARE CURSOR k FOR SELECT 1"},
     "WITH ENGINE rec EXECUTE k", {}, DM_KEYWORD},
    {"execute after a connection prefix", {"DECLARE CONNECTION c1", "DECLARE CURSOR k FOR SELECT 1"},
     "WITH CONNECTION c1 EXECUTE", {}, DM_KEYWORD},
    {"execute without a cursor name", {"DECLARE CONNECTION c1"}, "EXECUTE", {}, DM_NO_CURSOR},
    {"execute with a word other than USING", {"DECLARE CONNECTION c1", "DECLARE CURSOR k FOR SELECT 1"},
     "EXECUTE k WITH 1", {}, DM_KEYWORD},
    {"declare a cursor", {"DECLARE CONNECTION c1"}, "DECLARE CURSOR c FOR SELECT 1", {"PREPARE SELECT 1"}, 0},
    {"a select through SQL runs on the default cursor", {"DECLARE CONNECTION c1"}, "SQL SELECT 1",
     {"PREPARE SELECT 1", "EXECUTE", "COLUMN_COUNT", "DESCRIBE_COLUMN"}, 0},
    {"other SQL in one step", {"DECLARE CONNECTION c1"}, "SQL DELETE FROM t", {"EXEC_IMMEDIATE DELETE FROM t"}, 0},
    {"run in one step", {"DECLARE CONNECTION c1"}, "RUN UPDATE t SET a = 1", {"EXEC_IMMEDIATE UPDATE t SET a = 1"},
     0},
    {"query always on the default cursor", {"DECLARE CONNECTION c1"}, "QUERY DELETE FROM t",
     {"PREPARE DELETE FROM t", "EXECUTE"}, 0},
    {"SQL after a cursor prefix", {"DECLARE CONNECTION c1", "DECLARE CURSOR k"}, "WITH CURSOR k SQL SELECT 1", {},
     DM_KEYWORD},
    {"with an unknown kind", {}, "WITH TABLE t COMMIT", {}, DM_KEYWORD},
    {"with an unknown engine", {}, "WITH ENGINE nosuch COMMIT", {}, DM_NODATABASE},
    {"with an unknown connection", {}, "WITH CONNECTION c9 COMMIT", {}, DM_BAD_ARGS},
    {"with an unknown cursor", {}, "WITH CURSOR k9 COMMIT", {}, DM_NO_CURSOR},
    {"with a cursor without a name", {}, "WITH CURSOR", {}, DM_NO_CURSOR},
    {"with a connection", {"DECLARE CONNECTION c1"}, "WITH CONNECTION c1 ROLLBACK", {"ROLLBACK"}, 0},
    {"checkpoint interval", {"DECLARE CONNECTION c1"}, "CHECKPT_INTERVAL 5", {}, DM_BAD_CMD},
    {"create proc", {"DECLARE CONNECTION c1"}, "CREATE_PROC p", {}, DM_BAD_CMD},
    {"create trigger", {"DECLARE CONNECTION c1"}, "CREATE_TRIGGER t", {}, DM_BAD_CMD},
    {"drop proc", {"DECLARE CONNECTION c1"}, "DROP_PROC p", {}, DM_BAD_CMD},
    {"drop trigger", {"DECLARE CONNECTION c1"}, "DROP_TRIGGER t", {}, DM_BAD_CMD},
    {"lock level", {"DECLARE CONNECTION c1"}, "LOCKLEVEL row", {}, DM_BAD_CMD},
    {"lock timeout", {"DECLARE CONNECTION c1"}, "LOCKTIMEOUT 5", {}, DM_BAD_CMD},
    {"flush the default cursor", {"DECLARE CONNECTION c1"}, "FLUSH", {"FLUSH default_cursor"}, 0},
    {"flush a named cursor", {"DECLARE CONNECTION c1", "DECLARE CURSOR k FOR SELECT 1"}, "FLUSH k",
     {"FLUSH k"}, 0},
    {"buffer default negative", {"DECLARE CONNECTION c1"}, "BUFFER_DEFAULT -2", {}, DM_BAD_ARGS},
    {"use naming an unknown cursor", {"DECLARE CONNECTION c1"}, "USE archive nocursor", {}, DM_BAD_ARGS},
    {"use naming a cursor after a prefix", {"DECLARE CONNECTION c1"}, "WITH ENGINE rec USE archive default_cursor",
     {}, DM_BAD_ARGS},
    {"autocommit without a word", {"DECLARE CONNECTION c1"}, "AUTOCOMMIT", {}, 0},
    {"continue_bot on an unknown cursor", {"DECLARE CONNECTION c1"}, "CONTINUE_BOT nocursor", {}, DM_NO_CURSOR},
    {"declare a cursor with a word other than FOR", {"DECLARE CONNECTION c1"}, "DECLARE CURSOR k USING 1", {},
     DM_KEYWORD},
    {"blob read without a select", {"DECLARE CONNECTION c1"}, "BLOB_READ", {}, DM_BAD_CMD},
    {"update without a browse on generated statements", {"DECLARE CONNECTION c1 WITH CURSORS=2"}, "UPDATE emp",
     {}, DM_BAD_ARGS},
    {"cursor statement on a cursor of a closed connection", {}, "CONTINUE", {}, DM_NOCONNECTION},
    {"close all connections needs only an engine", {}, "CLOSE_ALL_CONNECTIONS", {}, 0},
    {"exec on the cursor fixed by a prefix", {"DECLARE CONNECTION c1", "DECLARE CURSOR k FOR SELECT 1"},
     "WITH CURSOR k EXEC UPDATE t SET a = 1", {"CURSOR_RESET", "PREPARE UPDATE t SET a = 1", "EXECUTE"}, 0},
    {"a transaction verb on a cursor of another connection",
     {"DECLARE CONNECTION c1", "DECLARE CONNECTION c2", "WITH CONNECTION c2 DECLARE CURSOR k FOR SELECT 1"},
     "ROLLBACK sp k", {"ROLLBACK sp"}, 0},
};

// Every case is checked five ways that must agree: the engine's log, the status code, the return
// value, the message text and whether the error box appeared.
TEST_F(Statements, EachStatementGivesItsOperationsAndStatus) {
    for (const StatementCase& c : kStatementCases) {
        SCOPED_TRACE(c.what);
        RecEngine engine("rec");
        engine.on_init = [](EngineRecord& e) {
            e.caps = 0x7000;
            e.conn_option_mask = 0x93;
            e.max_cursors = 32767;
        };
        ASSERT_EQ(engine.register_engine(), 0);
        // ASSERT returns from the test body, so a setup statement that fails ends the whole table
        // and not just its case. The setup text is added to the failure message.
        for (const std::string& setup : c.setup) ASSERT_EQ(dm_dbms(setup.c_str()), 0) << setup;
        engine.clear_log();
        std::string shown;
        int result = 0;
        // The captured text is kept for the check on the error box, while the return value leaves
        // the lambda through result.
        shown = shown_by([&] { result = dm_dbms(c.statement); });
        EXPECT_EQ(engine.log(), c.want_ops);
        EXPECT_EQ(retcode(), c.want_retcode);
        // The caller learns only success or failure from the return value; the reason is in the
        // status variable.
        EXPECT_EQ(result, c.want_retcode == 0 ? 0 : -1);
        // The message variable is emptied on success and otherwise holds the catalogue text of the
        // same code, so the two cannot drift apart.
        EXPECT_EQ(value("@dmretmsg"), c.want_retcode == 0 ? "" : sm_msg_get(c.want_retcode));
        // Nothing took the error, so the box was shown.
        EXPECT_EQ(shown.find("Error executing statement") != std::string::npos, c.want_retcode != 0) << shown;
        // Must come before the engine goes out of scope, and lets the next case register the name
        // "rec" again without the old connections, cursors and transactions.
        dbi_reset_all();
    }
}

// DM_END_OF_PROC is a status but not a failure here: the statement returns 0, shows nothing and
// sends the engine no EXECUTE.
TEST_F(Statements, NextWithoutAFurtherResultEndsTheProcedureQuietly) {
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    engine.clear_log();
    // EXPECT is used inside the lambda because an ASSERT there would leave just the lambda and let
    // the test run on.
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("NEXT"), 0); });
    EXPECT_EQ(retcode(), DM_END_OF_PROC);
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(engine.log_of(DMOP_EXECUTE).empty());
}

TEST_F(Statements, TheCursorNameMayComeBeforeOrAfterTheWordCursor) {
    for (const char* declare : {"DECLARE k CURSOR FOR SELECT 1", "DECLARE CURSOR k FOR SELECT 1"}) {
        SCOPED_TRACE(declare);
        RecEngine engine("rec");
        engine.on_init = [](EngineRecord& e) { e.max_cursors = 32767; };
        ASSERT_EQ(engine.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        engine.clear_log();
        ASSERT_EQ(dm_dbms(declare), 0);
        // The pointer is kept so that later lookups can prove they find this same record and not a
        // new cursor with the same name.
        CursorRecord* cursor = dbi_cursor_find("k");
        ASSERT_NE(cursor, nullptr);
        EXPECT_STREQ(cursor->name, "k");
        EXPECT_EQ(engine.log(), Lines{"PREPARE SELECT 1"});
        // The same cursor answers to its name afterwards.
        EXPECT_EQ(dm_dbms("WITH CURSOR k EXECUTE"), 0);
        EXPECT_EQ(dbi_cursor_find("k"), cursor);
        EXPECT_EQ(dm_dbms("CLOSE CURSOR k"), 0);
        // Closing must take the name out of the lookup as well, or a later statement could reach a
        // cursor that is gone.
        EXPECT_EQ(dbi_cursor_find("k"), nullptr);
        dbi_reset_all();
    }
}

TEST_F(Statements, BlobReadExecutesTheCurrentSelectMarkedForBlobReading) {
    RecEngine engine("rec");
    engine.on_init = [](EngineRecord& e) { e.max_cursors = 32767; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT 1"), 0);
    // A cursor with a statement that is not a select, to show that having a statement is not
    // enough for BLOB_READ.
    ASSERT_EQ(dm_dbms("DECLARE CURSOR u FOR DELETE FROM t"), 0);
    // A cursor without a select in progress is refused.
    shown_by([] { dm_dbms("WITH CURSOR u BLOB_READ"); });
    EXPECT_EQ(retcode(), DM_BAD_CMD);
    CursorRecord* cursor = dbi_cursor_find("k");
    ASSERT_NE(cursor, nullptr);
    // Set by hand, so the check below that the flag is clear proves BLOB_READ removed it and not
    // that it was never there.
    cursor->flags |= CUR_MORE_RESULTS;
    engine.clear_log();
    EXPECT_EQ(dm_dbms("WITH CURSOR k BLOB_READ"), 0);
    EXPECT_EQ(retcode(), 0);
    // The mode bit stays on the cursor after the statement, which is how later work on it can tell
    // a blob read from a plain execute.
    EXPECT_NE(cursor->mode_flags & CUR_MODE_BLOB_READ, 0);
    EXPECT_EQ(cursor->flags & CUR_MORE_RESULTS, 0);
    // Calling front() on an empty log is undefined, so this has to be an ASSERT. Operations after
    // the EXECUTE are left open.
    ASSERT_FALSE(engine.log().empty());
    EXPECT_EQ(engine.log().front(), "EXECUTE");
}

TEST_F(Statements, AStatementTheEngineRefusesGivesNotSupportedBeforeItsArgumentsAreRead) {
    RecEngine engine("picky");
    // The support calls name no engine. Made while "picky" is being registered, they take effect
    // for its statements.
    engine.on_init = [](EngineRecord&) {
        dbi_stmt_support_set(DBI_STMT_COMMIT, 0);
        dbi_stmt_support_set(DBI_STMT_DECLARE_TRANSACTION, 0);
    };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    engine.clear_log();
    // Had the words been read, "is" would stand where a cursor name goes and give DM_NO_CURSOR, as
    // "COMMIT w nocursor" does in the table.
    shown_by([] { dm_dbms("COMMIT this is not looked at"); });
    EXPECT_EQ(retcode(), DM_NOTSUPPORTED);
    shown_by([] { dm_dbms("DECLARE TRANSACTION t1 FOR x"); });
    EXPECT_EQ(retcode(), DM_NOTSUPPORTED);
    EXPECT_TRUE(engine.log().empty());
    // The refusal comes before a transaction record is made, so the name stays free.
    EXPECT_FALSE(dbi_tran_exists("t1"));
}

TEST_F(Statements, AnEngineThatAnswersZeroToEverythingMakesOptionalStatementsSucceed) {
    RecEngine engine("lazy");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // No answers are queued, so each operation gets the recorder's plain zero. That must be enough
    // for success: an engine need not do anything for these statements.
    for (const char* statement : {"BEGIN", "SAVE s1", "CANCEL", "BLOB_INFO x", "FLUSH", "PREPARE_COMMIT"}) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(dm_dbms(statement), 0);
        EXPECT_EQ(retcode(), 0);
    }
}

TEST_F(Statements, APrefixAloneMakesAnEngineOrConnectionCurrentForGood) {
    RecEngine odbc("odbc");
    RecEngine vdb("vdb");
    vdb.on_init = [](EngineRecord& e) {
        e.caps = 0x7000;
        e.max_cursors = 32767;
    };
    ASSERT_EQ(odbc.register_engine(), 0);
    ASSERT_EQ(vdb.register_engine(), 0);

    // A prefix with a statement behind it holds for that statement alone, so odbc is current again
    // afterwards. The first connection declared on vdb becomes its default, and declaring c2 does
    // not replace it.
    ASSERT_EQ(dm_dbms("WITH ENGINE vdb DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE vdb DECLARE CONNECTION c2"), 0);
    EXPECT_EQ(dbi_engine_current(), odbc.record());
    EXPECT_STREQ(vdb.record()->default_conn->name, "c1");

    // With nothing after the prefix, the choice stays: c2 becomes the default connection of vdb,
    // and vdb the current engine.
    EXPECT_EQ(dm_dbms("WITH CONNECTION c2"), 0);
    EXPECT_EQ(dbi_engine_current(), vdb.record());
    EXPECT_STREQ(vdb.record()->default_conn->name, "c2");
    vdb.clear_log();
    // No prefix here, so the statement shows where the earlier choice leads: to vdb and its
    // connection c2.
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    // One side is a std::string so that the names are compared as text and not as pointers.
    EXPECT_EQ(vdb.record()->conn->name, std::string("c2"));
    EXPECT_EQ(vdb.log(), Lines{"COMMIT"});

    EXPECT_EQ(dm_dbms("WITH ENGINE odbc"), 0);
    EXPECT_EQ(dbi_engine_current(), odbc.record());
    // The engine that was current is put back after the statement, even though vdb had itself been
    // made current earlier.
    EXPECT_EQ(dm_dbms("WITH ENGINE vdb COMMIT"), 0);
    EXPECT_EQ(dbi_engine_current(), odbc.record());
}

TEST_F(Statements, APrefixAloneGivesTheEngineSizedVariablesTheirInitialValues) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    RecAnswer failed = RecAnswer::code(-1);
    // Of the two numbers, the second is the one that shows up in @dmengerrdesc, so the failed
    // COMMIT leaves "7" there.
    failed.errors.push_back({5, 7, "five", "HY000"});
    engine.answer_once(DMOP_COMMIT, failed);
    shown_by([] { dm_dbms("COMMIT"); });
    // Makes sure there is an old value to lose; otherwise the checks after the prefix would prove
    // nothing.
    ASSERT_EQ(value("@dmengerrdesc"), "7");
    // A prefix alone runs no operation, yet it sets the error variables afresh: @dmengerrdesc goes
    // from 7 to -1 and @dmengerrcode to 0.
    ASSERT_EQ(dm_dbms("WITH ENGINE vdb"), 0);
    EXPECT_EQ(value("@dmengerrdesc"), "-1");
    EXPECT_EQ(value("@dmengerrcode"), "0");
}

TEST_F(Statements, TheStatusOfAPrefixedStatementIsItsOwnEnginesStatus) {
    RecEngine first("first");
    RecEngine second("second");
    ASSERT_EQ(first.register_engine(), 0);
    ASSERT_EQ(second.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE second DECLARE CONNECTION c2"), 0);
    // The 9 is the row count and the 90 the serial. The second engine gets 3 and 30, so the
    // variables tell which engine they were filled from.
    first.answer_once(DMOP_COMMIT, RecAnswer{0, {}, {}, 9, 90, 0, nullptr});
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    second.answer_once(DMOP_COMMIT, RecAnswer{0, {}, {}, 3, 30, 0, nullptr});
    ASSERT_EQ(dm_dbms("WITH ENGINE second COMMIT"), 0);
    // Read after the current engine has gone back to first: the variables must still hold the
    // answer of second, 3 and not 9.
    EXPECT_EQ(value("@dmrowcount"), "3");
    EXPECT_EQ(value("@dmserial"), "30");
    EXPECT_EQ(dbi_engine_current(), first.record());

    // The error box has to name the engine that refused, although first is the current one by the
    // time the statement is over.
    second.answer_once(DMOP_ROLLBACK, RecAnswer::error(-1, 77, "refused"));
    std::string shown = shown_by([] { dm_dbms("WITH ENGINE second ROLLBACK"); });
    EXPECT_NE(shown.find("Reported by engine second"), std::string::npos) << shown;
}

TEST_F(Statements, ACommitNamingAnotherEnginesTransactionRunsThere) {
    RecEngine first("first");
    RecEngine second("second");
    ASSERT_EQ(first.register_engine(), 0);
    ASSERT_EQ(second.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE second DECLARE CONNECTION c2"), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE second DECLARE TRANSACTION t2"), 0);
    first.clear_log();
    second.clear_log();
    // No prefix names the engine. The transaction name is found on second, the operation runs
    // there, and first is current again afterwards.
    EXPECT_EQ(dm_dbms("COMMIT t2"), 0);
    EXPECT_TRUE(first.log().empty());
    EXPECT_EQ(second.log(), Lines{"COMMIT_TRAN t2"});
    EXPECT_EQ(dbi_engine_current(), first.record());
}

TEST_F(Statements, BeginMakesTheTransactionActiveAndCommitOrCloseEndsIt) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t1"), 0);
    ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t2"), 0);
    EngineRecord* e = engine.record();
    // Declaring a transaction does not begin it; BEGIN with its name is what makes it the active
    // one.
    ASSERT_EQ(dm_dbms("BEGIN t1"), 0);
    EXPECT_STREQ(e->active_tran->name, "t1");
    ASSERT_EQ(dm_dbms("COMMIT t1"), 0);
    EXPECT_EQ(e->active_tran, nullptr);
    // TRANSACTION also makes its transaction active, but without an operation for the engine, as
    // its row in the table shows.
    ASSERT_EQ(dm_dbms("TRANSACTION t2"), 0);
    EXPECT_STREQ(e->active_tran->name, "t2");
    ASSERT_EQ(dm_dbms("CLOSE TRANSACTION t2"), 0);
    EXPECT_EQ(e->active_tran, nullptr);
    // COMMIT and CLOSE both end the active transaction, but CLOSE alone removes the declaration:
    // t2 is gone, while t1 can be begun again.
    EXPECT_FALSE(dbi_tran_exists("t2"));
    EXPECT_TRUE(dbi_tran_exists("t1"));
}

TEST_F(Statements, ClosingAnUnknownTransactionClearsTheStatementTransaction) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t1"), 0);
    // Declaring t1 made it the engine's statement transaction, so there is something for the
    // failed close to clear.
    ASSERT_NE(engine.record()->tran, nullptr);
    // Called without dm_dbms around it, so the code itself comes back and not the -1 that a
    // statement returns.
    EXPECT_EQ(dbi_close_tran_statement("nosuch"), DM_NO_TRANSACTION);
    // The pointer is cleared even though the name was not found. It does not keep t1 from before
    // the call.
    EXPECT_EQ(engine.record()->tran, nullptr);
}

TEST_F(Statements, CloseTransactionClosesItOnItsOwnEngineUnlessTheEngineRefuses) {
    RecEngine first("first");
    RecEngine second("second");
    ASSERT_EQ(first.register_engine(), 0);
    ASSERT_EQ(second.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE second DECLARE CONNECTION c2"), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE second DECLARE TRANSACTION t2"), 0);
    // The declaration is held by the engine in the prefix, though first is current again.
    EXPECT_STREQ(second.record()->tran->name, "t2");
    // Names are unique over every engine.
    shown_by([] { dm_dbms("DECLARE TRANSACTION t2"); });
    // Without a prefix this would go to first, which has no t2 of its own; it is refused because
    // second has one.
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    // A refusal of the engine is the result and the transaction stays.
    second.answer_once(DMOP_CLOSE_TRAN, RecAnswer::error(-1, 60, "refused"));
    shown_by([] { dm_dbms("CLOSE TRANSACTION t2"); });
    // The engine's own -1 is not passed on. It is turned into DM_ABORTED, and the record is kept
    // so that the close can be tried again.
    EXPECT_EQ(retcode(), DM_ABORTED);
    EXPECT_TRUE(dbi_tran_exists("t2"));
    first.clear_log();
    second.clear_log();
    // The refusal was queued for one use, so the same statement now gets the recorder's plain
    // answer and succeeds.
    EXPECT_EQ(dm_dbms("CLOSE TRANSACTION t2"), 0);
    EXPECT_TRUE(first.log().empty());
    EXPECT_EQ(second.log(), Lines{"CLOSE_TRAN t2"});
    EXPECT_FALSE(dbi_tran_exists("t2"));
    EXPECT_EQ(second.record()->tran, nullptr);
    // The record has to leave the engine's list as well as its statement pointer, or one of them
    // would point at a closed transaction.
    EXPECT_EQ(second.record()->tran_list, nullptr);
}

TEST_F(Statements, CloseAllTransactionsClosesWhatTheEngineAllowsAndReportsItsError) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // The order matters for the answers queued below: the newest declaration is closed first, so
    // t3 meets the first answer.
    for (const char* name : {"t1", "t2", "t3"})
        ASSERT_EQ(dm_dbms(("DECLARE TRANSACTION " + std::string(name)).c_str()), 0);
    engine.clear_log();
    engine.answer_once(DMOP_CLOSE_TRAN, RecAnswer::code(0));
    // The first answer, 0, goes to t3 and this refusal to t2. For t1 nothing is left in the queue,
    // so it gets the recorder's plain zero and closes.
    engine.answer_once(DMOP_CLOSE_TRAN, RecAnswer::error(-1, 60, "refused"));
    // One refusal makes the whole statement fail, but only after the remaining transactions have
    // been tried.
    shown_by([] { EXPECT_EQ(dm_dbms("CLOSE_ALL_TRANSACTIONS"), -1); });
    EXPECT_EQ(retcode(), DM_ABORTED);
    EXPECT_EQ(engine.log(), (Lines{"CLOSE_TRAN t3", "CLOSE_TRAN t2", "CLOSE_TRAN t1"}));
    EXPECT_FALSE(dbi_tran_exists("t3"));
    EXPECT_TRUE(dbi_tran_exists("t2"));
    EXPECT_FALSE(dbi_tran_exists("t1"));
}

TEST_F(Statements, TransactionKeywordsAreReadIntoTheirSlots) {
    // Static because the engine record is given the table's address and not a copy, so it must
    // outlast the lambda that sets it. The number beside each word is the index of its value in
    // keyword_values.
    static const DbiKeyword kKeywords[] = {{"ISOLATION", 0}, {"NAME", 1}, {"TIMEOUT", 2}};
    RecEngine engine("vdb");
    engine.on_init = [](EngineRecord& e) {
        e.tran_keywords = kKeywords;
        e.tran_keyword_count = 3;
    };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // Covers three forms of value: a bare word, a quoted one that keeps its space and loses its
    // quotes, and a last keyword with none, which gives an empty string and not null.
    ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t1 FOR ISOLATION serial NAME 'long name' TIMEOUT"), 0);
    // The newest declaration is at the head of the list, and t1 is the only one here.
    DbmsTransaction* tran = engine.record()->tran_list;
    ASSERT_NE(tran, nullptr);
    EXPECT_STREQ(tran->keyword_values[0], "serial");
    EXPECT_STREQ(tran->keyword_values[1], "long name");
    EXPECT_STREQ(tran->keyword_values[2], "");

    // With a keyword table set, a word outside it is refused and nothing is declared. In the
    // statement table above no keywords are set, and "isolation serial" goes to the engine as
    // plain text.
    shown_by([] { dm_dbms("DECLARE TRANSACTION t2 FOR COLOUR red"); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    EXPECT_FALSE(dbi_tran_exists("t2"));
}

TEST_F(Statements, AFailedTransactionDeclarationLeavesNothingBehind) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // The engine is asked during the declaration, so its refusal must undo whatever was prepared
    // for t1.
    engine.answer_once(DMOP_DECLARE_TRAN, RecAnswer::code(-1));
    shown_by([] { dm_dbms("DECLARE TRANSACTION t1"); });
    EXPECT_EQ(retcode(), DM_ABORTED);
    EXPECT_FALSE(dbi_tran_exists("t1"));
    // A second proof that nothing is left: a declared transaction would make this close fail with
    // DM_TRAN_PEND.
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0);
}

TEST_F(Statements, AutocommitGoesToTheEngineOnlyWhenItSwitchesItItself) {
    RecEngine kept("kept");
    ASSERT_EQ(kept.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    kept.clear_log();
    // Without a word the statement means ON, hence the 1 in the record.
    ASSERT_EQ(dm_dbms("AUTOCOMMIT"), 0);
    EXPECT_EQ(kept.record()->autocommit, 1);
    ASSERT_EQ(dm_dbms("AUTOCOMMIT OFF"), 0);
    EXPECT_EQ(kept.record()->autocommit, 0);
    // Without DBI_CAP_AUTOCOMMIT the switch is just a value in the engine record, and the engine
    // hears nothing of it.
    EXPECT_TRUE(kept.log().empty());

    RecEngine switching("switching");
    switching.on_init = [](EngineRecord& e) { e.caps = DBI_CAP_AUTOCOMMIT; };
    ASSERT_EQ(switching.register_engine(), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE switching DECLARE CONNECTION c2"), 0);
    switching.clear_log();
    // A standing answer, not one for a single use. The engine's -1 does not become the result:
    // AUTOCOMMIT ON still returns 0.
    switching.answer(DMOP_AUTOCOMMIT_ON, RecAnswer::code(-1));
    EXPECT_EQ(dm_dbms("WITH ENGINE switching AUTOCOMMIT ON"), 0);
    EXPECT_EQ(dm_dbms("WITH ENGINE switching AUTOCOMMIT OFF"), 0);
    EXPECT_EQ(switching.log(), (Lines{"AUTOCOMMIT_ON", "AUTOCOMMIT_OFF"}));
}

TEST_F(Statements, AutocommitIsRefusedWhileASelectIsInProgress) {
    RecEngine engine("kept");
    engine.on_init = [](EngineRecord& e) { e.max_cursors = 32767; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // Starts from off, so that a refused ON can be told from one that went through: the value has
    // to stay 0.
    ASSERT_EQ(dm_dbms("AUTOCOMMIT OFF"), 0);
    // The declaration is enough: the select counts as in progress though the cursor has not been
    // executed.
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT 1"), 0);
    shown_by([] { dm_dbms("AUTOCOMMIT ON"); });
    EXPECT_EQ(retcode(), DM_BAD_CMD);
    EXPECT_EQ(engine.record()->autocommit, 0);
    // Cancelling the select ends it; the switch is taken again.
    ASSERT_EQ(dm_dbms("CANCEL k"), 0);
    EXPECT_EQ(dm_dbms("AUTOCOMMIT ON"), 0);
    EXPECT_EQ(engine.record()->autocommit, 1);
}

// The hook receives a statement in two steps. DBI_REQ_WITH runs the prefix and leaves its engine
// current; DBI_REQ_DBMS then gets the whole text again, runs what follows the prefix and puts the
// earlier engine back.
TEST_F(Statements, TheDatabaseHookRunsThePrefixThenTheStatement) {
    RecEngine odbc("odbc");
    RecEngine vdb("vdb");
    ASSERT_EQ(odbc.register_engine(), 0);
    ASSERT_EQ(vdb.register_engine(), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE vdb DECLARE CONNECTION c1"), 0);
    DbiRequestHook hook = dbi_stub_hook();
    ASSERT_EQ(hook, &dbi_request_callback);
    vdb.clear_log();

    // An array and not a literal, because the hook's last parameter is a pointer to data that may
    // be changed.
    char text[] = "WITH ENGINE vdb COMMIT";
    EXPECT_EQ(hook(DBI_REQ_WITH, 0, text), DBI_WITH_CHANGED);
    EXPECT_EQ(dbi_engine_current(), vdb.record());
    EXPECT_EQ(hook(DBI_REQ_DBMS, 0, text), 0);
    // The prefix is in the text both times, yet one COMMIT is logged: the first request runs no
    // statement.
    EXPECT_EQ(vdb.log(), Lines{"COMMIT"});
    EXPECT_EQ(dbi_engine_current(), odbc.record());

    // The statement may come back expanded anew, shorter than at request 4.
    char long_prefix[] = "WITH ENGINE vdb      COMMIT";
    // In the long text the statement starts at offset 21, after six blanks; here it starts at 16.
    // An offset kept from the first request would point at "ACK" inside ROLLBACK, so the prefix
    // has to be skipped anew in the text that arrives.
    char short_text[] = "WITH ENGINE vdb ROLLBACK";
    EXPECT_EQ(hook(DBI_REQ_WITH, 0, long_prefix), DBI_WITH_CHANGED);
    EXPECT_EQ(hook(DBI_REQ_DBMS, 0, short_text), 0);
    EXPECT_EQ(vdb.log(), (Lines{"COMMIT", "ROLLBACK"}));

    char plain[] = "LOGOFF";
    // Without a prefix the first request changes nothing, and the second runs the text from its
    // start.
    EXPECT_EQ(hook(DBI_REQ_WITH, 0, plain), DBI_WITH_UNCHANGED);
    shown_by([&] { EXPECT_EQ(hook(DBI_REQ_DBMS, 0, plain), -1); });
    EXPECT_EQ(retcode(), DM_BAD_CMD);

    // A prefix error is posted at once and returned by the statement, which
    // does not run.
    char bad[] = "WITH ENGINE nosuch COMMIT";
    // The error is shown and -2 returned at the prefix step, before the statement is known to be
    // wanted.
    shown_by([&] { EXPECT_EQ(hook(DBI_REQ_WITH, 0, bad), -2); });
    EXPECT_EQ(retcode(), DM_NODATABASE);
    vdb.clear_log();
    // Answers with the remembered code itself, not with the -1 that a posted failure such as
    // LOGOFF gives above.
    EXPECT_EQ(hook(DBI_REQ_DBMS, 0, bad), DM_NODATABASE);
    EXPECT_TRUE(vdb.log().empty());
    EXPECT_EQ(dbi_engine_current(), odbc.record());

    // These three requests come with null data, so the hook has to answer them without reading it.
    EXPECT_EQ(hook(99, 0, nullptr), -2);
    EXPECT_EQ(hook(10, 0, nullptr), 0);
    EXPECT_EQ(hook(25, 0, nullptr), -1);

    // Shutdown closes the connections before the engine is told to leave: DISCONNECT c1 is logged
    // and EXIT is the last entry.
    EXPECT_EQ(hook(DBI_REQ_SHUTDOWN, 0, nullptr), 0);
    EXPECT_EQ(dbi_engine_list(), nullptr);
    // The log belongs to the RecEngine and can still be read here, though the engine list is
    // already empty.
    EXPECT_EQ(vdb.log_of(DMOP_DISCONNECT), Lines{"DISCONNECT c1"});
    EXPECT_EQ(vdb.log().back(), "EXIT");
    // The hook still answers after shutdown. With no engine left it returns DM_NODATABASE, where
    // the same text gave -1 before.
    shown_by([&] { EXPECT_EQ(hook(DBI_REQ_DBMS, 0, plain), DM_NODATABASE); });
    EXPECT_EQ(retcode(), DM_NODATABASE);
}

TEST_F(Statements, TheDatabaseHookRunsSqlAfterItsPrefix) {
    RecEngine odbc("odbc");
    RecEngine vdb("vdb");
    vdb.on_init = [](EngineRecord& e) { e.caps = DBI_CAP_ONE_STEP_SQL; };
    ASSERT_EQ(odbc.register_engine(), 0);
    ASSERT_EQ(vdb.register_engine(), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE vdb DECLARE CONNECTION c1"), 0);
    vdb.clear_log();
    DbiRequestHook hook = dbi_stub_hook();
    // There is no SQL or RUN word after the prefix. The request number says what the rest is, so
    // all of it goes to the engine as SQL.
    char text[] = "WITH ENGINE vdb DELETE FROM t";
    EXPECT_EQ(hook(DBI_REQ_WITH, 0, text), DBI_WITH_CHANGED);
    EXPECT_EQ(hook(DBI_REQ_SQL, 0, text), 0);
    EXPECT_EQ(vdb.log(), Lines{"EXEC_IMMEDIATE DELETE FROM t"});
    EXPECT_EQ(dbi_engine_current(), odbc.record());
    // The text kept for the caller is the one handed in, prefix included, although the engine saw
    // just the part after it.
    EXPECT_STREQ(dm_getdbitext(), "WITH ENGINE vdb DELETE FROM t");
}

TEST_F(Statements, APrefixErrorPostedWithoutFailureGivesOneAndIsReturnedByTheStatement) {
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // Decides what posting an error gives. With this setting the post returns 0 and the prefix
    // request answers 1; without it the same kind of error answers -2, as in the test of the hook
    // above.
    ASSERT_EQ(dm_dbms("ERROR_CONTINUE"), 0);
    DbiRequestHook hook = dbi_stub_hook();
    char bad[] = "WITH CONNECTION nosuch COMMIT";
    // Posting shows the error and lets the procedure go on (0): the request
    // answers 1.
    shown_by([&] { EXPECT_EQ(hook(DBI_REQ_WITH, 0, bad), 1); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    engine.clear_log();
    // The wrong prefix still stops the statement, even though the procedure may go on: nothing is
    // logged, and the code comes back as it was.
    EXPECT_EQ(hook(DBI_REQ_DBMS, 0, bad), DM_BAD_ARGS);
    EXPECT_TRUE(engine.log().empty());
    // The remembered error is given once: the next statement runs.
    char good[] = "COMMIT";
    // A remembered error that outlived its statement would make this COMMIT return DM_BAD_ARGS as
    // well.
    EXPECT_EQ(hook(DBI_REQ_WITH, 0, good), DBI_WITH_UNCHANGED);
    EXPECT_EQ(hook(DBI_REQ_DBMS, 0, good), 0);
    EXPECT_EQ(engine.log(), Lines{"COMMIT"});
}

// A colon value handed over between the prefix and the statement is a value
// record, not text: the statement text and name stay those of the statement.
TEST_F(Statements, AColonValueLeavesTheStatementTextAlone) {
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    engine.clear_log();
    DbiRequestHook hook = dbi_stub_hook();
    char text[] = "COMMIT";
    EXPECT_EQ(hook(DBI_REQ_WITH, 0, text), DBI_WITH_UNCHANGED);
    // The braces set every member to zero first, so members not filled in below do not hold stray
    // values.
    ColonDbiRequest request{};
    request.found = "42";
    request.found_length = 2;
    EXPECT_EQ(hook(DBI_REQ_EXPAND, 0, &request), 0);
    // The length decides where the value ends, so the check does not count on a terminating zero.
    EXPECT_EQ(std::string(request.text, static_cast<size_t>(request.length)), "42");
    // Whether the text is the caller's to free depends on the answer, so the flag must be read
    // first. Memory handed over this way goes back through sm_ffree.
    if (request.must_free) sm_ffree(request.text);
    // A request between the two steps must not replace the kept text, or "42" would be reported as
    // the statement.
    EXPECT_STREQ(dm_getdbitext(), "COMMIT");
    EXPECT_EQ(hook(DBI_REQ_DBMS, 0, text), 0);
    EXPECT_EQ(engine.log(), Lines{"COMMIT"});
}

TEST_F(Statements, WithoutTheDatabaseHookStatementsReportThatNoInterfaceIsInstalled) {
    dbi_stub_hook_clear();
    // Here the function returns the code itself. There is no interface to post an error, so
    // nothing is turned into -1.
    EXPECT_EQ(dm_dbms("COMMIT"), SM_DBI_NOT_INST);
    EXPECT_EQ(dm_dbms_noexp("COMMIT"), SM_DBI_NOT_INST);
    // Installs the hook again, which the check below confirms and which leaves the interface
    // usable after this test.
    dm_dbi_init();
    EXPECT_NE(dbi_stub_hook(), nullptr);
}

TEST_F(Statements, StatementsWithoutAnEngineGiveNoDatabase) {
    // The hook is installed but has no engine to work with. That error is posted, so the return is
    // -1 and the code is found in the status variable, unlike the SM_DBI_NOT_INST that comes back
    // directly when the hook is missing.
    shown_by([] { EXPECT_EQ(dm_dbms_noexp("COMMIT"), -1); });
    EXPECT_EQ(retcode(), DM_NODATABASE);
}

}  // namespace
