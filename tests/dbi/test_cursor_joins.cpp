// Where cursor declaration and execution meet the engine: outer-join clauses
// are rewritten for the engine before the bind variables are read, a statement
// declared anew starts without pending result sets, and bind variables written
// after a catalog-function name give the engine its arguments.
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/odbc_outerjoin.h"
#include "dbi/sqlstmt.h"
#include "dbi_test_support.h"
#include "sm_alloc.h"

namespace dbi_test {
namespace {

using ost_test::RecResultSet;

// A left-join syntax of the ODBC kind.
const OuterJoinTable kLeftTable = {"{oj", "left outer join", "on ", "}", " = ", "", ""};

class CursorJoinTest : public DbiTest {
protected:
    void start(bool with_tables, bool left_joins = true) {
        rec.on_init = [with_tables](EngineRecord& e) {
            e.max_cursors = 10;
            if (with_tables)
                for (const void*& table : e.outer_join_tables) table = &kLeftTable;
        };
        // The engine tells the interface, as it connects, which joins the
        // connection expresses.
        RecAnswer connect;
        connect.effect = [left_joins](EngineRecord& e) {
            if (e.conn != nullptr && left_joins) e.conn->flags |= CONN_LEFT_JOIN;
        };
        rec.answer(DMOP_CONNECT, connect);
        ASSERT_EQ(rec.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    }
    RecEngine rec{"vdb"};
};

struct JoinCase {
    const char* what;
    bool engine_has_tables;
    bool connection_left_joins;
    const char* statement;
    int want_result;
    const char* want_prepared;  // null: nothing is prepared
    int want_binds;
};
const JoinCase kJoinCases[] = {
    {"clause rewritten, then the bind variable read", true, true,
     "SELECT x FROM :{outerjoin a p LEFT OUTER JOIN b q ON p.k = q.k} WHERE p.m = :m", 0,
     "SELECT x FROM {oj a p left outer join b q on p.k = q.k} WHERE p.m = :m", 1},
    {"a connection without outer joins refuses the clause, nothing prepared", false, false,
     "SELECT x FROM :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k} WHERE a.m = :m", DBI_MSG_OUTER_JOIN_UNSUPPORTED,
     nullptr, 0},
    {"a connection without outer joins takes a statement without a clause", false, false,
     "SELECT x FROM a WHERE a.m = ':{outerjoin'", 0, "SELECT x FROM a WHERE a.m = ':{outerjoin'", 0},
    {"an unclosed clause is not prepared", true, true, "SELECT x FROM :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k",
     DBI_MSG_OUTER_JOIN_SYNTAX, nullptr, 0},
};

TEST_F(CursorJoinTest, DeclarationRewritesOuterJoinsBeforeReadingBindVariables) {
    for (const JoinCase& c : kJoinCases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start(c.engine_has_tables, c.connection_left_joins);
        rec.clear_log();
        const std::string declare = std::string("DECLARE CURSOR j FOR ") + c.statement;
        shown_by([&declare] { dm_dbms_noexp(declare.c_str()); });
        EXPECT_EQ(retcode(), c.want_result);
        Lines prepared = rec.log_of(DMOP_PREPARE);
        if (c.want_prepared == nullptr) {
            EXPECT_TRUE(prepared.empty());
            continue;
        }
        EXPECT_EQ(prepared, (Lines{std::string("PREPARE ") + c.want_prepared}));
        CursorRecord* cursor = dbi_cursor_find("j");
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->bind_count, c.want_binds);
    }
}

// An engine may answer a fragment request with a text of its own, which
// stands in the statement in place of the one built from its tables; a
// failure answer refuses the declaration with the request's message.
TEST_F(CursorJoinTest, TheEngineMayWriteFragmentsOfItsOwnOrRefuseThem) {
    struct FragmentCase {
        const char* what;
        int op;
        const char* text;  // null: the engine fails the request
        int want_result;
        const char* want_prepared;  // null: nothing is prepared
    };
    const FragmentCase cases[] = {
        {"its own join word", DMOP_OJ_1 + 1, "LEFT JOIN", 0,
         "SELECT x FROM {oj a p LEFT JOIN b q on p.k = q.k} WHERE p.m = 1"},
        {"its own ON condition", DMOP_OJ_1 + 3, "p.k *= q.k", 0,
         "SELECT x FROM {oj a p left outer join b q on p.k *= q.k} WHERE p.m = 1"},
        {"its own WHERE condition", DMOP_OJ_8 - 1, "p.k = q.k (+)", 0,
         "SELECT x FROM {oj a p left outer join b q on p.k = q.k} WHERE p.k = q.k (+) and (p.m = 1) "},
        {"an empty text: built from the tables", DMOP_OJ_1, "", 0,
         "SELECT x FROM {oj a p left outer join b q on p.k = q.k} WHERE p.m = 1"},
        {"a refused table part", DMOP_OJ_1, nullptr, DM_ABORTED, nullptr},
        {"a refused condition", DMOP_OJ_1 + 3, nullptr, DM_ABORTED, nullptr},
    };
    for (const FragmentCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start(true);
        RecAnswer answer = RecAnswer::code(-1);
        if (c.text != nullptr) {
            const std::string text = c.text;
            answer = RecAnswer{};
            answer.effect = [text](EngineRecord& e) { e.data = sm_strdup(text.c_str()); };
        }
        rec.answer_once(c.op, answer);
        rec.clear_log();
        shown_by([] {
            dm_dbms_noexp("DECLARE CURSOR j FOR SELECT x FROM :{outerjoin a p LEFT OUTER JOIN b q ON p.k = q.k} WHERE p.m = 1");
        });
        EXPECT_EQ(retcode(), c.want_result);
        Lines prepared = rec.log_of(DMOP_PREPARE);
        if (c.want_prepared == nullptr)
            EXPECT_TRUE(prepared.empty());
        else
            EXPECT_EQ(prepared, (Lines{std::string("PREPARE ") + c.want_prepared}));
    }
}

TEST_F(CursorJoinTest, AStatementDeclaredAgainStartsWithoutPendingResultSets) {
    start(false);
    ASSERT_EQ(fld_named_value_register("@a", 10, 1, 0, nullptr, nullptr), 0);
    // Two result sets; the first has more rows than its target holds, so the
    // execution stops after its first page with the second still pending.
    RecResultSet first;
    first.columns = {{"@a", 2, 10, 10}};
    first.rows = {{"a1"}, {"a2"}};
    RecResultSet second = first;
    rec.serve(first);
    rec.serve(second);
    rec.serve(first);
    std::vector<bool> pending_at_execute;
    RecAnswer execute;
    execute.effect = [&pending_at_execute](EngineRecord& e) {
        pending_at_execute.push_back(e.cursor != nullptr && (e.cursor->flags & CUR_MORE_RESULTS) != 0);
    };
    rec.answer(DMOP_EXECUTE, execute);

    ASSERT_EQ(dm_dbms("SQL SELECT a FROM t"), 0);
    EXPECT_EQ(value("@a"), "a1");
    // NEXT asks for the pending result set: the engine sees the flag.
    ASSERT_EQ(dm_dbms("NEXT"), 0);
    // The same statement run again on the default cursor is a new execution.
    ASSERT_EQ(dm_dbms("SQL SELECT a FROM t"), 0);
    EXPECT_EQ(pending_at_execute, (std::vector<bool>{false, true, false}));
}

TEST_F(CursorJoinTest, BindVariablesAfterACatalogFunctionNameCarryItsArguments) {
    start(false);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR cat FOR CATALOG_FUNCTION SQLTABLES :cat, :schema, :tab, :kind"), 0);
    int binds_at_execute = -1;
    RecAnswer execute;
    execute.effect = [&binds_at_execute](EngineRecord& e) {
        if (e.cursor != nullptr) binds_at_execute = e.cursor->bind_count;
    };
    rec.answer(DMOP_EXECUTE, execute);
    rec.clear_log();
    ASSERT_EQ(dm_dbms("EXECUTE cat USING '', '', 'orders', 'TABLE'"), 0);
    EXPECT_EQ(binds_at_execute, 4);
    EXPECT_EQ(rec.log_of(DMOP_BIND), (Lines{"BIND 1 cat ''", "BIND 2 schema ''", "BIND 3 tab 'orders'",
                                           "BIND 4 kind 'TABLE'"}));
    shown_by([] { dm_dbms("EXECUTE cat USING '', '', 'orders'"); });
    EXPECT_EQ(retcode(), DM_BIND_COUNT);
}

}  // namespace
}  // namespace dbi_test
