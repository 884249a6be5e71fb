// SQL, QUERY and RUN: which statements go to the engine in one step, which
// run on the connection's default cursor, and what each gives.
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi_test_support.h"
#include "dm_sql.h"

using namespace dbi_test;

namespace {

// Each test registers a recording engine, declares connection c1 where one is needed, and reads
// back the operations the engine was sent. The log is cleared before it is compared, because
// declaring the connection also writes to it. The fixture adds nothing to DbiTest but a suite
// name.
class SqlRun : public DbiTest {};

struct SqlRunCase {
    const char* what;
    int caps;          // engine capabilities
    int autocommit;    // the engine's autocommit switch
    const char* statement;
    // Queued after the connection is declared. An operation without an entry gets the recorder's
    // own answer, which counts as success in these cases.
    std::vector<std::pair<int, RecAnswer>> answers;  // used once each
    // The whole log in order, so an operation that must not happen is tested by its absence, such
    // as AUTOCOMMIT_STEP after a failed one-step statement.
    Lines want_ops;
    int want_retcode;
};

RecAnswer code(int result) { return RecAnswer::code(result); }

// The two failures of EXEC_IMMEDIATE differ: DM_BAD_ARGS ends the statement and becomes its
// status, while the answer 11 sends the same text on through PREPARE and EXECUTE, and the final
// status is 0.
const SqlRunCase kSqlRunCases[] = {
    {"run with one-step execution and autocommit", DBI_CAP_ONE_STEP_SQL, 1, "RUN UPDATE t SET a = 1", {},
     {"EXEC_IMMEDIATE UPDATE t SET a = 1", "AUTOCOMMIT_STEP"}, 0},
    {"a failed one-step statement is not committed", DBI_CAP_ONE_STEP_SQL, 1, "RUN UPDATE t SET a = 1",
     {{DMOP_EXEC_IMMEDIATE, code(DM_BAD_ARGS)}}, {"EXEC_IMMEDIATE UPDATE t SET a = 1"}, DM_BAD_ARGS},
    {"run without one-step execution", 0, 0, "RUN UPDATE t SET a = 1", {},
     {"PREPARE UPDATE t SET a = 1", "EXECUTE"}, 0},
    {"SQL select in any letter case takes the cursor", DBI_CAP_ONE_STEP_SQL, 0, "SQL sElEcT a FROM t", {},
     {"PREPARE sElEcT a FROM t", "EXECUTE", "COLUMN_COUNT", "DESCRIBE_COLUMN"}, 0},
    {"a word that starts with select is not a select", DBI_CAP_ONE_STEP_SQL, 0, "SQL selection_proc", {},
     {"EXEC_IMMEDIATE selection_proc"}, 0},
    {"query never in one step", DBI_CAP_ONE_STEP_SQL, 1, "QUERY UPDATE t SET a = 1", {},
     {"PREPARE UPDATE t SET a = 1", "EXECUTE", "AUTOCOMMIT_STEP"}, 0},
    {"a procedure that ends with end of procedure succeeds", 0, 0, "SQL EXEC p",
     {{DMOP_EXECUTE, code(DM_END_OF_PROC)}}, {"PREPARE EXEC p", "EXECUTE"}, 0},
    {"an engine that cannot run it in one step hands it to the cursor", DBI_CAP_ONE_STEP_SQL, 1,
     "RUN UPDATE t SET a = 1", {{DMOP_EXEC_IMMEDIATE, code(11)}},
     {"EXEC_IMMEDIATE UPDATE t SET a = 1", "PREPARE UPDATE t SET a = 1", "EXECUTE", "AUTOCOMMIT_STEP"}, 0},
    {"an engine error of the cursor path is the result", 0, 0, "SQL DELETE FROM t",
     {{DMOP_PREPARE, code(DM_PARSE_ERROR)}}, {"PREPARE DELETE FROM t"}, DM_PARSE_ERROR},
};

TEST_F(SqlRun, EachStatementTakesItsPathAndGivesItsStatus) {
    for (const SqlRunCase& c : kSqlRunCases) {
        SCOPED_TRACE(c.what);
        RecEngine engine("rec");
        int caps = c.caps;
        // A lambda cannot capture c.caps by name, hence the local copy. The callback has to be in
        // place before register_engine.
        engine.on_init = [caps](EngineRecord& e) {
            e.caps = caps;
            e.max_cursors = 32767;
        };
        ASSERT_EQ(engine.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        // Set straight on the record, so no AUTOCOMMIT statement takes part in the case.
        engine.record()->autocommit = c.autocommit;
        for (const auto& [op, answer] : c.answers) engine.answer_once(op, answer);
        engine.clear_log();
        shown_by([&] { dm_dbms(c.statement); });
        EXPECT_EQ(engine.log(), c.want_ops);
        EXPECT_EQ(retcode(), c.want_retcode);
        // Drops this case's registration while its RecEngine still exists, so the next pass can
        // register "rec" again.
        dbi_reset_all();
    }
}

TEST_F(SqlRun, NoEngineConnectionOrLogonGivesItsMessage) {
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two have different types and the braced list has no common element type.
    for (const auto& run : {+[] { dm_dbms("SQL DELETE FROM t"); }, +[] { dm_sql("DELETE FROM t"); }}) {
        shown_by(run);
        EXPECT_EQ(retcode(), DM_NODATABASE);
    }
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    shown_by([] { dm_dbms("RUN UPDATE t SET a = 1"); });
    EXPECT_EQ(retcode(), DM_NOCONNECTION);

    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // The connection record stays where it is and just loses its open flag, which gives
    // DM_NOTLOGGEDON instead of the DM_NOCONNECTION above.
    engine.record()->conn->flags &= ~CONN_OPEN;
    engine.clear_log();
    shown_by([] { dm_dbms("QUERY SELECT 1"); });
    EXPECT_EQ(retcode(), DM_NOTLOGGEDON);
    EXPECT_TRUE(engine.log().empty());
}

TEST_F(SqlRun, TheStatementIsNotKeptInTheDefaultCursorAfterwards) {
    RecEngine engine("rec");
    engine.on_init = [](EngineRecord& e) { e.caps = DBI_CAP_ONE_STEP_SQL; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // The one-step path hands the engine the text kept in the default cursor.
    std::string kept;
    RecAnswer look;
    // Runs while the engine is answering, the one moment the text can be seen. It is copied into a
    // string because the cursor's pointer is null once the statement ends.
    look.effect = [&kept](EngineRecord& e) {
        CursorRecord* cursor = e.conn->default_cursor;
        kept = cursor != nullptr && cursor->statement != nullptr ? cursor->statement : "<none>";
    };
    ASSERT_EQ(dm_dbms("QUERY SELECT 1"), 0);  // makes the default cursor
    engine.answer_once(DMOP_EXEC_IMMEDIATE, look);
    ASSERT_EQ(dm_dbms("RUN DELETE FROM t"), 0);
    EXPECT_EQ(kept, "DELETE FROM t");
    // One statement for each route: RUN in one step, QUERY on the cursor, and SQL with a select,
    // which also goes to the cursor.
    for (const char* statement : {"RUN DELETE FROM t", "QUERY SELECT 1", "SQL SELECT 2"}) {
        SCOPED_TRACE(statement);
        ASSERT_EQ(dm_dbms(statement), 0);
        ASSERT_NE(engine.record()->conn->default_cursor, nullptr);
        EXPECT_EQ(engine.record()->conn->default_cursor->statement, nullptr);
    }
}

TEST_F(SqlRun, DmSqlExpandsColonsAndDmSqlNoexpDoesNot) {
    RecEngine engine("rec");
    engine.on_init = [](EngineRecord& e) { e.caps = DBI_CAP_ONE_STEP_SQL; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    engine.clear_log();
    // The last statement succeeded, so @dmretcode expands to 0 and the engine receives "n = 0".
    EXPECT_EQ(dm_sql("DELETE FROM t WHERE n = :@dmretcode"), 0);
    EXPECT_EQ(dm_sql_noexp("DELETE FROM t WHERE n = :@dmretcode"), 0);
    EXPECT_EQ(engine.log(),
              (Lines{"EXEC_IMMEDIATE DELETE FROM t WHERE n = 0", "EXEC_IMMEDIATE DELETE FROM t WHERE n = :@dmretcode"}));
}

}  // namespace
