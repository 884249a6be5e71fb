// The common transaction model and the built-in engine's model on a real
// database: the customer and order screen over the tables customers (cust_id,
// name) and orders (order_id, cust_id, qty) of the built-in engine. Every
// statement that reaches dm_dbms is recorded in order, and the rows are
// checked in the database after each command.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "dbi/engine.h"
#include "dbi/models.h"
#include "dbi/status.h"
#include "dbi/support.h"
#include "dbms_recorder.h"
#include "dm_gen.h"
#include "dm_sql.h"
#include "foundation/filelock.h"
#include "odbc/odbc_test_support.h"
#include "pi/pihooks.h"
#include "props/objid.h"
#include "sm_field.h"
#include "sm_msgbox.h"
#include "sm_prop.h"
#include "sm_tmmodel.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "tm/tmsql.h"
#include "tm_test_support.h"
#include "vdb/dbfile.h"
#include "vdb/vdbsupport.h"
#include "vdb_api.h"

namespace tm_test {
namespace {

// Property numbers passed to sm_prop_set_int, together with the id of a table view or with
// PR_CURSCREEN.
constexpr int PR_COUNT_SELECT = 1246;
constexpr int PR_COUNT_THRESHOLD = 1247;
constexpr int PR_COUNT_WARNING = 1248;
constexpr int PR_FETCH_DIRECTIONS = 1244;
constexpr int PR_UPDATE_HANDLING = 1212;

// The value the installed control function returns. It is a global because that function takes no
// arguments; SetUp resets it so that one test's answer does not reach the next.
int g_handler_answer = 0;
int handler_function() { return g_handler_answer; }

// Builds a fresh database in its own temporary directory for each test and records the statements
// sent after that. Most tests then open the screen, select a customer, clear the record and look
// at what one command adds.
class TmModel : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        tm_request_install(1);
        tm_vocabulary_register();
        ost_engine_table();  // installs dm_vdb1 and dm_odb1
        // SetUp runs once per test, but the control function needs installing just once in the
        // process, hence the static flag.
        static bool installed = false;
        if (!installed) {
            installed = true;
            InstalledFunction handler{"tm_model_handler", ufn_from(handler_function), 0, 0, 0, 0};
            int count = 1;
            sm_install(IK_CONTROL_FUNCS, &handler, &count);
        }
        ASSERT_EQ(dm_init("vdb", vdb_support, 0, nullptr), 0);
        dbi_engine_set_current(dbi_engine_find("vdb"));
        const std::string database = dir_.file("shop.db");
        // The system connection serves to create the database file and is closed again before the
        // shop connection is declared.
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
        // Kept in a local, non-const string because the engine's arg takes a mutable pointer, and
        // the text must live until the support call below has run.
        std::string create = "CREATE DATABASE '" + database + "'";
        dbi_engine_current()->arg = create.data();
        ASSERT_EQ(dbi_support_call(DMOP_EXEC_IMMEDIATE), 0);
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
        ASSERT_EQ(dm_dbms(("DECLARE CONNECTION shop WITH DATABASE='" + database + "'").c_str()), 0);
        const char* setup[] = {
            "SQL CREATE TABLE customers (cust_id INTEGER, name CHAR(20))",
            "SQL CREATE TABLE orders (order_id INTEGER, cust_id INTEGER, qty INTEGER)",
            "SQL INSERT INTO customers VALUES (1, 'Ann')",
            "SQL INSERT INTO customers VALUES (2, 'Bob')",
            "SQL INSERT INTO orders VALUES (11, 1, 1)",
            "SQL INSERT INTO orders VALUES (12, 1, 2)",
            "SQL INSERT INTO orders VALUES (13, 1, 3)",
            "SQL INSERT INTO orders VALUES (21, 2, 4)",
        };
        for (const char* statement : setup) ASSERT_EQ(dm_dbms(statement), 0) << statement;
        // Committing the setup rows puts them beyond the reach of a rollback that a test provokes.
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
        // Created last, so that the setup statements are not part of the record.
        dbms_ = std::make_unique<DbmsRecorder>();
        g_handler_answer = 0;
    }
    void TearDown() override {
        dbms_.reset();
        // A test may stop at a fatal check with its transaction still open. It is finished here,
        // before tm_request_install(0) takes effect.
        if (tm_current() != nullptr) sm_tm_command("FINISH");
        tm_request_install(0);
        TmTest::TearDown();
    }

    // The customer and order screen on the engine's own model.
    void open_screen(OrderScreen options = {}) {
        options.model = "";
        push(order_screen(options));
    }
    // START and SELECT customer 1 (three orders).
    void select_customer(int id = 1) {
        // A fatal check in this helper returns from the helper, not from the test. On success the
        // cursors dm_common_0 (customers) and dm_common_1 (orders) are open, so the next one in a
        // following save is dm_common_2.
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        sm_n_putfield("cust_id", std::to_string(id).c_str());
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        dbms_->clear();
        clear_shown();
    }
    // The number of rows of a query in the database, read on a cursor of
    // its own without touching the screen or the record of statements.
    int db_rows(const std::string& query) { return query_row_count(query, true); }
    static ObjectId view_id(const char* name) {
        // Turns a table view's name into the object id that sm_prop_set_int expects.
        return pr_id_of(0, OBJ_KIND_TABLE_VIEW, tm_tv_object(name, nullptr));
    }

    ost_test::TempDir dir_;
    std::unique_ptr<DbmsRecorder> dbms_;
    // A reference to the live record, not a snapshot: later statements appear in it, and
    // dbms_->clear() empties it.
    const Lines& statements() const { return dbms_->lines(); }
};

// ---- SELECT -------------------------------------------------------------------------------------

TEST_F(TmModel, SelectSendsTheStatementListAndFillsTheScreen) {
    open_screen();
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    sm_n_putfield("cust_id", "1");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // Each view goes through the same five steps: declare the cursor, set its store, declare the
    // select, name the target fields, execute. For cust the value w0 comes from the typed cust_id;
    // for ord the link supplies l0 from the same field, so the customer's select has to come
    // first.
    EXPECT_EQ(statements(),
              (Lines{"declare cursor dm_common_0",
                     "with cursor dm_common_0 store ",
                     "declare dm_common_0 cursor for select cust.cust_id, cust.name from customers cust where "
                     "((cust.cust_id = ::w0))",
                     "with cursor dm_common_0 alias cust_id, name",
                     "with cursor dm_common_0 execute using w0 = cust_id[1]",
                     "declare cursor dm_common_1",
                     "with cursor dm_common_1 store ",
                     "declare dm_common_1 cursor for select ord.order_id, ord.qty from orders ord where "
                     "((ord.cust_id = ::l0))",
                     "with cursor dm_common_1 alias order_id, qty",
                     "with cursor dm_common_1 execute using l0 = cust_id[1]"}));
    EXPECT_STREQ(sm_n_fptr("name"), "Ann");
    // The rows land in ascending occurrences: orders 11, 12 and 13 fill occurrences 1 to 3, so
    // qty[2] is the 2 of order 12.
    EXPECT_STREQ(sm_i_fptr("order_id", 1), "11");
    EXPECT_STREQ(sm_i_fptr("order_id", 3), "13");
    EXPECT_STREQ(sm_i_fptr("qty", 2), "2");
    EXPECT_EQ(sm_tm_inquire(TM_OCC_COUNT), 1);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
}

TEST_F(TmModel, FinishClosesTheSelectCursors) {
    open_screen();
    select_customer();
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    // The record was cleared after the select, so these two closes are all that FINISH sent.
    EXPECT_EQ(statements(), (Lines{"with cursor dm_common_0 close cursor", "with cursor dm_common_1 close cursor"}));
    EXPECT_EQ(dm_is_cursor("dm_common_0"), 0);
    EXPECT_EQ(dm_is_cursor("dm_common_1"), 0);
}

// ---- SAVE ---------------------------------------------------------------------------------------

TEST_F(TmModel, SavingAChangedRowUpdatesItAndCommits) {
    open_screen();
    select_customer();
    // Occurrence 2 holds order 12. The tests that write a 7 here check that row in the database.
    sm_i_putfield("qty", 2, "7");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    // The SET list names the changed column alone. The row is found by @bi(order_id)[2], the key
    // as it was before any edit, so an altered key field could not redirect the update. The commit
    // goes out before the cursor is closed.
    EXPECT_EQ(statements(),
              (Lines{"declare dm_common_2 cursor for update orders set qty = ::s_qty where order_id = ::w_order_id",
                     "with cursor dm_common_2 execute using s_qty = qty[2], w_order_id = @bi(order_id)[2]",
                     "commit", "with cursor dm_common_2 close cursor"}));
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 12 AND qty = 7"), 1);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
}

TEST_F(TmModel, SavingADeletedRowDeletesIt) {
    open_screen();
    select_customer();
    // Deletes order 11 from the screen, and the remaining rows move up. Its key can then no longer
    // be read at a positive occurrence, so the delete below takes it from @bi(order_id)[-1].
    ASSERT_EQ(sm_i_doccur("qty", 1, 1), 1);
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    // Guards the two index accesses that follow; an empty record would otherwise be read out of
    // bounds.
    ASSERT_GE(statements().size(), 2u);
    EXPECT_EQ(statements()[0],
              "declare dm_common_2 cursor for delete from orders where order_id = ::w_order_id");
    EXPECT_EQ(statements()[1], "with cursor dm_common_2 execute using w_order_id = @bi(order_id)[-1]");
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 11"), 0);
    // The neighbour must survive, which shows that the shifted occurrences did not lead to the
    // wrong row.
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 12"), 1);
}

TEST_F(TmModel, SavingANewRowInsertsItAndChecksForDuplicateKeys) {
    open_screen();
    select_customer();
    // Three orders were loaded, so occurrence 4 is the first free one, and filling it makes a new
    // row.
    sm_i_putfield("order_id", 4, "14");
    sm_i_putfield("qty", 4, "5");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    // The duplicate check runs after the insert and before the commit. It groups the table by key
    // and returns a row where count(*) is above 1, so it sees the new row too and a duplicate can
    // still be rolled back. The linked column cust_id is not typed in; its value comes from
    // @bi(cust_id)[4].
    EXPECT_EQ(statements(),
              (Lines{"declare dm_common_2 cursor for insert into orders (cust_id, order_id, qty) values (::v_cust_id, "
                     "::v_order_id, ::v_qty)",
                     "with cursor dm_common_2 execute using v_cust_id = @bi(cust_id)[4], v_order_id = order_id[4], "
                     "v_qty = qty[4]",
                     "declare dm_vdb1_0 cursor for select count(*) from orders ord group by order_id having ((count(*) "
                     "> 1))",
                     "with cursor dm_vdb1_0 alias @dmtmp", "with cursor dm_vdb1_0 execute",
                     "WITH CURSOR dm_vdb1_0 CLOSE CURSOR", "commit", "with cursor dm_common_2 close cursor"}));
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 14 AND cust_id = 1 AND qty = 5"), 1);
}

// A save naming a table view sends no commit, yet the rows it wrote count as
// saved: a later change of the new row is an UPDATE, not a second INSERT.
TEST_F(TmModel, ARowSavedThroughANamedViewIsUpdatedAfterwards) {
    open_screen();
    select_customer();
    sm_i_putfield("order_id", 4, "14");
    sm_i_putfield("qty", 4, "5");
    ASSERT_EQ(sm_tm_command("SAVE ord"), 0);
    EXPECT_EQ(std::find(statements().begin(), statements().end(), "commit"), statements().end());
    // Clears the insert from the record, so that statement 0 below belongs to the second save.
    dbms_->clear();
    sm_i_putfield("qty", 4, "8");
    ASSERT_EQ(sm_tm_command("SAVE ord"), 0) << ::testing::PrintToString(statements());
    ASSERT_FALSE(statements().empty());
    // rfind with position 0 matches at the start of the text and nowhere else, so this is a prefix
    // test. The same idiom is used throughout the file.
    EXPECT_EQ(statements()[0].rfind("declare dm_common_2 cursor for update orders set qty", 0), 0u) << statements()[0];
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 14 AND qty = 8"), 1);
}

TEST_F(TmModel, ADuplicateKeyFailsTheSaveAndRollsItBack) {
    open_screen();
    select_customer();
    // Order 13 is already in occurrence 3. The table was created without a unique constraint, so
    // the engine accepts the insert and it is the model's count query that finds two rows with key
    // 13.
    sm_i_putfield("order_id", 4, "13");
    sm_i_putfield("qty", 4, "5");
    EXPECT_NE(sm_tm_command("SAVE"), 0) << ::testing::PrintToString(statements());
    EXPECT_EQ(shown(), (Lines{"Duplicate Key Found in Table View ord When Inserting or Updating Occurrence 4"}));
    EXPECT_EQ(statements().back(), "with cursor dm_common_2 close cursor");
    EXPECT_NE(std::find(statements().begin(), statements().end(), "rollback"), statements().end());
    // Exactly one row shows that the original is kept and the inserted duplicate has been rolled
    // back.
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 13"), 1);
}

// A commit the engine refuses (busy: another process reads the database the
// whole busy wait, a query in the middle of its execution, stood for by the
// shared lock held on a descriptor of its own) fails the save: the
// transaction manager rolls the change back, and the row keeps its value.
TEST_F(TmModel, ACommitTheEngineRefusesFailsTheSaveAndRollsItBack) {
    open_screen();
    select_customer();
    sm_i_putfield("qty", 2, "7");
    // The refused commit lasts the whole busy wait, so this setting decides how long the test
    // takes.
    ost_test::ScopedEnv patience("VDB_BUSY_TIMEOUT", "200");
    std::FILE* reading = std::fopen(dir_.file("shop.db").c_str(), "rb");
    ASSERT_NE(reading, nullptr);
    ASSERT_EQ(fl_range_try(reading, VDB_LOCK_SHARED, 1, FLO_READ), 0);
    EXPECT_NE(sm_tm_command("SAVE"), 0);
    // Closing the file gives up the shared lock before the database is read again below.
    std::fclose(reading);
    const auto commit = std::find(statements().begin(), statements().end(), "commit");
    ASSERT_NE(commit, statements().end()) << ::testing::PrintToString(statements());
    // The search starts at the commit, so it proves that the rollback came after it and not merely
    // that one was sent.
    EXPECT_NE(std::find(commit, statements().end(), "rollback"), statements().end())
        << ::testing::PrintToString(statements());
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 12 AND qty = 7"), 0);
    // Without this check the 0 above could also mean that the row had vanished.
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 12"), 1);
}

TEST_F(TmModel, InNewModeTheLinkedColumnIsTheParentsField) {
    open_screen();
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    // No SELECT runs in this test, so no select cursors are open and the save can use dm_common_0.
    ASSERT_EQ(sm_tm_command("NEW"), 0);
    sm_n_putfield("cust_id", "3");
    sm_n_putfield("name", "Cid");
    sm_i_putfield("order_id", 1, "31");
    sm_i_putfield("qty", 1, "6");
    dbms_->clear();
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    // Here cust_id[1] is bound, the value typed into the parent's field. A row added after a
    // SELECT binds @bi(cust_id) instead, as the insert test above shows.
    EXPECT_NE(std::find(statements().begin(), statements().end(),
                        "with cursor dm_common_0 execute using v_cust_id = cust_id[1], v_order_id = order_id[1], "
                        "v_qty = qty[1]"),
              statements().end())
        << ::testing::PrintToString(statements());
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 31 AND cust_id = 3"), 1);
    EXPECT_EQ(db_rows("SELECT name FROM customers WHERE cust_id = 3"), 1);
}

TEST_F(TmModel, AnUpdateRunsNoDuplicateQueryUnlessItChangesAKeyThatMayChange) {
    open_screen();
    select_customer();
    sm_i_putfield("qty", 1, "8");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    // The name prefix dm_vdb1 belongs to the duplicate check's cursor. Changing qty leaves the key
    // alone, so no statement may mention it.
    for (const std::string& s : statements()) EXPECT_EQ(s.find("dm_vdb1"), std::string::npos) << s;
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 11 AND qty = 8"), 1);
}

TEST_F(TmModel, TheDuplicateCheckTakesTheNextFreeCursorName) {
    open_screen();
    select_customer();
    // Occupies the first name the check would use. It then has to move on to dm_vdb1_1 and must
    // leave this cursor alone.
    ASSERT_EQ(dm_dbms("DECLARE dm_vdb1_0 CURSOR FOR SELECT name FROM customers"), 0);
    dbms_->clear();
    sm_i_putfield("order_id", 4, "15");
    sm_i_putfield("qty", 4, "1");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_NE(std::find(statements().begin(), statements().end(), "with cursor dm_vdb1_1 execute"), statements().end());
    dm_dbms("WITH CURSOR dm_vdb1_0 CLOSE CURSOR");
}

// A link that asks for an outer join on the built-in engine, whose
// connections make none: the engine's model passes START, SELECT and VIEW on
// like any other request, and the statement is refused as its cursor is
// declared, with the database interface's message. The failure goes on
// through the chain to the common model, which notes it as it notes any
// refused statement.
TEST_F(TmModel, AnOuterJoinLinkIsRefusedByTheStatementNotByTheModel) {
    OrderScreen options;
    options.link_type = "srv";
    options.join_type = "left";
    options.ord_rows = 1;
    open_screen(options);
    clear_shown();
    // START itself has to succeed and show nothing; the refusal belongs to the commands that build
    // a statement.
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    EXPECT_EQ(shown(), Lines{});
    for (const char* command : {"SELECT", "VIEW"}) {
        SCOPED_TRACE(command);
        sm_n_putfield("cust_id", "1");
        clear_shown();
        dbms_->clear();
        EXPECT_NE(sm_tm_command(command), 0);
        EXPECT_EQ(dbi_status_get_int(DBI_ST_RETCODE, 1), DM_TM_OJ_UNSUPPORTED);
        // Two messages in a fixed order: the database interface's own, then the common model's
        // note naming the event.
        ASSERT_EQ(shown().size(), 2u) << ::testing::PrintToString(shown());
        EXPECT_NE(shown()[0].find("The connection does not support outer joins"), std::string::npos) << shown()[0];
        EXPECT_EQ(shown()[1].rfind("common model dm_common_model event TM_SEL_BUILD_PERFORM: ", 0), 0u) << shown()[1];
        // The statement reached the database interface with its clause; the
        // engine got none.
        ASSERT_FALSE(statements().empty());
        EXPECT_NE(statements().back().find("::{outerjoin customers cust left outer join orders ord"),
                  std::string::npos);
        // Starts as "?" so that an empty result proves the field was read and is blank, rather
        // than that the buffer was left untouched.
        char name[32] = "?";
        sm_n_getfield(name, "name");
        EXPECT_STREQ(name, "");
    }
}

// The duplicate check's query cannot run (the engine takes no further
// cursor when the check declares its own): the check fails the request,
// which the transaction manager notes against the engine's model, and the
// insert is rolled back.
TEST_F(TmModel, ADuplicateCheckThatCannotRunFailsTheSave) {
    TmScriptModel hook("duphook");
    open_screen();
    // Hooks the scripted model onto the view ord, so that it sees the numbered events of that
    // view.
    ASSERT_EQ(sm_n_tm_prop_set("ord", DM_HOOK_FN, "duphook"), 0);
    select_customer();
    EngineRecord* engine = dbi_engine_current();
    // The limit belongs to the engine record, which the whole process uses, so the old value is
    // kept for putting back.
    const int max_cursors = engine->max_cursors;
    // At event 9902 the limit drops below the number of cursors already open, so the check's
    // declare is refused while the insert before it has gone through.
    hook.on(9902, TmModelReply().with_effect([engine](const ost_test::TmModelCall&) {
        engine->max_cursors = engine->cursor_count - 1;
    }));
    // The limit is put back at event 9903, so the statements after that are not hampered by it.
    hook.on(9903, TmModelReply().with_effect([engine, max_cursors](const ost_test::TmModelCall&) {
        engine->max_cursors = max_cursors;
    }));
    sm_i_putfield("order_id", 4, "15");
    sm_i_putfield("qty", 4, "1");
    EXPECT_NE(sm_tm_command("SAVE"), 0) << ::testing::PrintToString(statements());
    // Restored once more in case event 9903 did not arrive; a lowered limit would upset later
    // tests.
    engine->max_cursors = max_cursors;
    ASSERT_EQ(shown().size(), 2u) << ::testing::PrintToString(shown());
    EXPECT_NE(shown()[0].find("declare dm_vdb1_0 cursor"), std::string::npos) << shown()[0];
    EXPECT_EQ(shown()[1].rfind("transaction model dm_vdb1 event 9902: ", 0), 0u) << shown()[1];
    // The declare was attempted, as the first message shows, but the check must not go on to
    // execute a cursor it did not get.
    for (const std::string& s : statements()) EXPECT_EQ(s.find("with cursor dm_vdb1_0 execute"), std::string::npos) << s;
    EXPECT_NE(std::find(statements().begin(), statements().end(), "rollback"), statements().end());
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 15"), 0);
}

TEST_F(TmModel, TwoChangedRowsOfOneViewDeclareTheUpdateOnce) {
    open_screen();
    select_customer();
    sm_i_putfield("qty", 1, "6");
    sm_i_putfield("qty", 3, "9");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    int declares = 0;
    // Counts statements that begin with "declare ". The executes begin with "with cursor" and do
    // not count, so two changed rows still give 1: the cursor is declared once and executed for
    // both.
    for (const std::string& s : statements()) declares += s.rfind("declare ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(declares, 1);
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 13 AND qty = 9"), 1);
}

TEST_F(TmModel, AChangedKeyIsDeletedAndInsertedOrUpdatedByTheSwitch) {
    for (int pkey : {0, 1}) {
        SCOPED_TRACE(pkey);
        open_screen();
        // Lets order_id take part in an update, which is what makes a change of the key possible
        // here.
        ASSERT_GE(tm_prop_set_name("order_id", DM_INUPDATE, 0, "Y", 2), 0);
        select_customer();
        tm_switch_update_pkey(pkey);
        // Copied into a string before the field is overwritten; the old key, 12, is needed later
        // for the checks and for restoring the row.
        const std::string old_key = sm_i_fptr("order_id", 2);
        sm_i_putfield("order_id", 2, "42");
        ASSERT_EQ(sm_tm_command("SAVE"), 0);
        Lines kinds;
        // Picks the verb of each declared statement. The marker " cursor for " is 12 characters
        // long and delete, insert, update and select have 6 letters each, so "declare dm_common_2
        // cursor for update orders" gives "update".
        for (const std::string& s : statements())
            if (s.rfind("declare ", 0) == 0 && s.find(" cursor for ") != std::string::npos)
                kinds.push_back(s.substr(s.find(" cursor for ") + 12, 6));
        // With the switch at 1 the row is updated in place; at 0 the old row is deleted and a new
        // one inserted. Both ways end with the duplicate check's select, because the key has
        // changed.
        EXPECT_EQ(kinds, pkey == 1 ? (Lines{"update", "select"}) : (Lines{"delete", "insert", "select"}));
        EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 42"), 1);
        EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = " + old_key), 0);
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
        // The switch is not tied to the screen, so it has to be set back before the next round and
        // the next test.
        tm_switch_update_pkey(0);
        screens.pop();
        // Gives the row its old key again, so that the second round starts from the same data as
        // the first.
        ASSERT_EQ(dm_dbms(("SQL UPDATE orders SET order_id = " + old_key + " WHERE order_id = 42").c_str()), 0);
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
        dbms_->clear();
    }
}

TEST_F(TmModel, AnUpdateThatMatchesNoRowFailsAndRollsBack) {
    open_screen();
    select_customer();
    // Removes the row behind the screen's back. Occurrence 2 still shows order 12, so the save
    // below sends an update that matches nothing.
    ASSERT_EQ(dm_dbms("SQL DELETE FROM orders WHERE order_id = 12"), 0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    dbms_->clear();
    sm_i_putfield("qty", 2, "7");
    EXPECT_NE(sm_tm_command("SAVE"), 0);
    EXPECT_NE(std::find(statements().begin(), statements().end(), "rollback"), statements().end());
    EXPECT_EQ(std::find(statements().begin(), statements().end(), "commit"), statements().end());
    EXPECT_TRUE(shown_starts_with(msg(DM_TM_SOME_ROWS))) << (shown().empty() ? "" : shown()[0]);
}

TEST_F(TmModel, AFailingStatementShowsTheDatabaseStatus) {
    open_screen();
    select_customer();
    // The select cursor closed behind the transaction manager's back: the
    // next fetch from it fails in the database interface.
    ASSERT_EQ(dm_dbms("WITH CURSOR dm_common_1 CLOSE CURSOR"), 0);
    // Drops the earlier messages, so that just those of the failed CONTINUE are counted.
    clear_shown();
    EXPECT_NE(sm_tm_command("CONTINUE ord"), 0);
    // The database interface's own error box comes first.
    ASSERT_EQ(shown().size(), 2u);
    // The prefix ends where the quoted message begins, so the test fixes the layout and the return
    // code but not the wording. The engine's code and message are then merely checked to follow.
    const std::string prefix = msg(DM_TM_DBI_ERROR) + " @dmretcode=" + std::to_string(DM_NO_CURSOR) + ", @dmretmsg=\"";
    EXPECT_EQ(shown()[1].substr(0, prefix.size()), prefix);
    EXPECT_NE(shown()[1].find("\", @dmengerrcode="), std::string::npos);
    EXPECT_NE(shown()[1].find(", @dmengerrmsg=\""), std::string::npos);
}

TEST_F(TmModel, AStatementThatFailsDuringSaveRollsBack) {
    open_screen();
    select_customer();
    // With the table gone, the update itself fails in the engine, unlike the test above where it
    // runs and matches no row.
    ASSERT_EQ(dm_dbms("SQL DROP TABLE orders"), 0);
    dbms_->clear();
    sm_i_putfield("qty", 2, "7");
    EXPECT_NE(sm_tm_command("SAVE"), 0);
    EXPECT_NE(statements().end(), std::find(statements().begin(), statements().end(), "rollback"));
    EXPECT_EQ(statements().end(), std::find(statements().begin(), statements().end(), "commit"));
}

TEST_F(TmModel, ASaveWithNothingToWriteTakesNoCursorAndSendsNoCommit) {
    open_screen();
    select_customer();
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    // The record must be empty: no declare, no commit and no close, since nothing on the screen
    // was changed.
    EXPECT_EQ(statements(), Lines{});
}

TEST_F(TmModel, VersionColumnsChangeWithEverySave) {
    // Replaces the table by one with a version column, whose single row starts at version 5.
    ASSERT_EQ(dm_dbms("SQL DROP TABLE orders"), 0);
    ASSERT_EQ(dm_dbms("SQL CREATE TABLE orders (order_id INTEGER, cust_id INTEGER, qty INTEGER, ver INTEGER)"), 0);
    ASSERT_EQ(dm_dbms("SQL INSERT INTO orders VALUES (11, 1, 1, 5)"), 0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    OrderScreen options;
    options.ver_type = 3;
    open_screen(options);
    select_customer();
    // Round 1 writes qty 21 and expects version 6, round 2 writes 22 and expects 7. The second
    // round matters because it starts from the version that the first save left on the screen.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        sm_i_putfield("qty", 1, std::to_string(20 + round).c_str());
        ASSERT_EQ(sm_tm_command("SAVE"), 0);
        const std::string row = "SELECT qty FROM orders WHERE order_id = 11 AND qty = " + std::to_string(20 + round) +
                                " AND ver = " + std::to_string(5 + round);
        EXPECT_EQ(db_rows(row), 1);
        // The field has to follow the database without a new SELECT.
        EXPECT_EQ(std::string(sm_i_fptr("ver", 1)), std::to_string(5 + round));
    }
}

// ---- The common model's cases -------------------------------------------------------------------

TEST_F(TmModel, ACountQueryRunsFirstAndItsThresholdAsks) {
    open_screen();
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_prop_set_int(view_id("cust"), PR_COUNT_SELECT, 1), 0);
    ASSERT_EQ(sm_prop_set_int(view_id("cust"), PR_COUNT_WARNING, 1), 0);
    // The query matches one customer, and 1 is above a threshold of 0, so the question is asked.
    ASSERT_EQ(sm_prop_set_int(view_id("cust"), PR_COUNT_THRESHOLD, 0), 0);
    sm_n_putfield("cust_id", "1");
    dbms_->clear();
    // Without a display the box prints its text to the error output.
    static std::string printed;
    // The string is static so that the captureless lambda below, which has to convert to a plain
    // function pointer, can reach it.
    printed.clear();
    sm_err_print_hook previous = err_print_set_hook([](const char* text, int) {
        printed += text != nullptr ? text : "";
        return 0;
    });
    sm_tm_command("SELECT");
    // The previous hook returns before the first check, so that a fatal failure cannot leave the
    // test's hook installed.
    err_print_set_hook(previous);
    EXPECT_NE(printed.find("The query would fetch 1 rows. Fetch them?"), std::string::npos) << printed;
    ASSERT_GE(statements().size(), 5u);
    // Entries 0 and 1 are the cursor's declaration and its store, as in a normal select, so the
    // count query is entry 2.
    EXPECT_EQ(statements()[2],
              "declare dm_common_0 cursor for select count(*) from customers cust where ((cust.cust_id = ::w0))");
    EXPECT_EQ(statements()[3], "with cursor dm_common_0 alias cust->count_result");
    // Without a display the box answers its default button, No: the select
    // is abandoned and its cursor given up.
    for (const std::string& s : statements()) EXPECT_EQ(s.find("cust.cust_id, cust.name"), std::string::npos) << s;
    // Being a count query does not spare the cursor: once the select is given up, its name must be
    // free again.
    EXPECT_EQ(dm_is_cursor("dm_common_0"), 0);
}

TEST_F(TmModel, ACountOfNoRowsAbandonsTheSelect) {
    open_screen();
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_prop_set_int(view_id("cust"), PR_COUNT_SELECT, 1), 0);
    // No customer 9 exists, so the count is 0 and the select of the columns must not follow.
    sm_n_putfield("cust_id", "9");
    dbms_->clear();
    sm_tm_command("SELECT");
    for (const std::string& s : statements()) EXPECT_EQ(s.find("cust.cust_id, cust.name"), std::string::npos) << s;
}

TEST_F(TmModel, HandlingPropertiesSkipOrCallFunctions) {
    struct Case {
        const char* what;
        int handling;
        const char* function;
        int answer;
        // Whether the model's own update statement is expected in the record.
        bool sql;
        // 0 asks for success and 5 for exactly that result; any other value just asks for some
        // failure.
        int status;
    };
    // The case that runs the SQL stands last. It leaves qty 7 in the database, the very value each
    // case types, so a case after it would no longer be making a change.
    const Case cases[] = {
        {"3 skips the SQL", 3, "", 0, false, 0},
        {"2 without a function name fails", 2, "", 0, false, -1},
        {"2 calls the function, which does the work", 2, "tm_model_handler", 0, false, 0},
        {"a function's answer 5 becomes the status", 2, "tm_model_handler", 5, false, 5},
        {"0 lets the model do the work", 0, "", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_screen();
        select_customer();
        ASSERT_EQ(sm_prop_set_int(view_id("ord"), PR_UPDATE_HANDLING, c.handling), 0);
        // The function's name is set for each case, including the empty one, so nothing is carried
        // over from the case before.
        ASSERT_EQ(sm_n_tm_prop_set("ord", DM_UPD_FUNC_NAME, c.function), 0);
        g_handler_answer = c.answer;
        sm_i_putfield("qty", 2, "7");
        const int result = sm_tm_command("SAVE");
        bool updated = false;
        // Looks for the update text anywhere in a statement, so it does not depend on the cursor's
        // number.
        for (const std::string& s : statements()) updated = updated || s.find("update orders") != std::string::npos;
        EXPECT_EQ(updated, c.sql);
        if (c.status == 5) {
            EXPECT_EQ(result, 5);
            EXPECT_TRUE(shown_starts_with(msg(DM_TM_INVOKED_MSG))) << (shown().empty() ? "" : shown()[0]);
        } else if (c.status != 0) {
            EXPECT_NE(result, 0);
        } else {
            EXPECT_EQ(result, 0);
        }
        // Ends the transaction whatever the save returned, then the screen is dropped, so that
        // each case starts with a new screen and its default properties.
        sm_tm_command("FINISH");
        screens.pop();
        dbms_->clear();
        clear_shown();
    }
}

TEST_F(TmModel, SelectOnAViewThatIsNotItsServerViewsHeadDoesNothing) {
    OrderScreen options;
    // With a server link, cust and ord are fetched by one statement, in contrast to the two
    // selects of the default screen.
    options.link_type = "srv";
    open_screen(options);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    sm_n_putfield("cust_id", "1");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // One select for the server view: cust's head fetches ord's columns too.
    int declares = 0;
    // Counts declared selects alone; plain cursor declarations and executes do not contain this
    // text.
    for (const std::string& s : statements()) declares += s.find(" cursor for select ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(declares, 1);
}

TEST_F(TmModel, TheDiscardQueryAnsweredCancelCancelsTheCommand) {
    open_screen();
    select_customer();
    sm_i_putfield("qty", 2, "7");
    // Without a display the box answers its default button, Cancel.
    sm_tm_command("CLOSE");
    // Cancel keeps the transaction as it was: the mode is unchanged and, as the last check shows,
    // the database still has the original quantity 2.
    EXPECT_EQ(sm_tm_inquire(TM_QUERY_ACTION), TM_EXIT_ACTION);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
    EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 12 AND qty = 2"), 1);
}

// The discard query asks about all changes when the command names no table
// view and about the latest ones when it names one.
TEST_F(TmModel, TheDiscardQueryAsksAboutAllOrTheLatestChanges) {
    struct QueryCase {
        // The two commands differ just in naming a view, which is what selects the message.
        const char* command;
        int message;
    };
    const QueryCase cases[] = {
        {"CLOSE", DM_TM_DISCARD_ALL},
        {"CLOSE ord", DM_TM_DISCARD_LATEST},
    };
    open_screen();
    select_customer();
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.command);
        // Cancel leaves the change pending, so the second round asks again on the same transaction
        // without a new SELECT.
        sm_i_putfield("qty", 2, "7");
        // Without a display the box prints its text and answers Cancel.
        testing::internal::CaptureStderr();
        sm_tm_command(c.command);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(msg(c.message)), std::string::npos) << printed;
        EXPECT_EQ(sm_tm_inquire(TM_QUERY_ACTION), TM_EXIT_ACTION);
    }
}

// The user's answer to the discard query decides the close: OK or Yes
// discards, No saves, Cancel stays; any other answer is an internal error,
// which cancels the close too.
// The display's driver runs the box itself and answers the button pressed.
int g_box_answer = 0;
// Only the request to open a message box gets the chosen answer; other control operations get 0.
int box_driver(int operation, int, void*) { return operation == PI_CTL_MSGDLG_OPEN ? g_box_answer : 0; }

TEST_F(TmModel, TheAnswerToTheDiscardQueryDecidesTheClose) {
    struct AnswerCase {
        int answer;
        int query_action;
        int result;  // of CLOSE
        int mode;    // after CLOSE
        int saved;   // rows with the changed quantity in the database
    };
    // The rows show that No alone writes to the database. Cancel and an unexpected answer both
    // stay in update mode and differ in the result: 0 for a chosen cancel, -1 for a failed query.
    const AnswerCase cases[] = {
        {SM_IDOK, TM_DISCARD_ACTION, 0, TM_INITIAL_MODE, 0},
        {SM_IDYES, TM_DISCARD_ACTION, 0, TM_INITIAL_MODE, 0},
        {SM_IDNO, TM_SAVE_ACTION, 0, TM_INITIAL_MODE, 1},
        {SM_IDCANCEL, TM_EXIT_ACTION, 0, TM_UPDATE_MODE, 0},
        {SM_IDRETRY, 0, -1, TM_UPDATE_MODE, 0},  // a failed query cancels the close
    };
    open_screen();
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.answer);
        select_customer();
        sm_i_putfield("qty", 2, "7");
        g_box_answer = c.answer;
        // The driver is in place just for the CLOSE and is taken away before the checks, so other
        // boxes are not answered by it.
        const ControlHook previous = xi_set_control_hook(box_driver);
        const int result = sm_tm_command("CLOSE");
        xi_set_control_hook(previous);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(sm_tm_inquire(TM_QUERY_ACTION), c.query_action);
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), c.mode);
        EXPECT_EQ(db_rows("SELECT qty FROM orders WHERE order_id = 12 AND qty = 7"), c.saved);
        // After the case that saves, the quantity goes back to 2; otherwise the next round would
        // type a 7 that is already there and have no change to ask about.
        if (c.saved != 0) {
            ASSERT_EQ(dm_dbms("SQL UPDATE orders SET qty = 2 WHERE order_id = 12"), 0);
        }
        // Needed even after a cancelled close, because select_customer begins with a new START.
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

TEST_F(TmModel, ContinueFetchesFromTheSelectCursor) {
    open_screen();
    select_customer();
    ASSERT_EQ(sm_tm_command("CONTINUE ord"), 0);
    ASSERT_GE(statements().size(), 2u);
    // The number after "occur " is left out of the comparison. The fetch position is set first,
    // then the continue is sent.
    EXPECT_EQ(statements()[0].rfind("with cursor dm_common_1 occur ", 0), 0u) << statements()[0];
    EXPECT_EQ(statements()[1], "with cursor dm_common_1 continue");
}

TEST_F(TmModel, ContinuingUpNeedsTheFetchDirections) {
    open_screen();
    select_customer();
    EXPECT_NE(sm_tm_command("CONTINUE_UP ord"), 0);
    EXPECT_TRUE(shown_starts_with(msg(DM_TM_BAD_CONTINUE)));
    // The refusal comes before anything is sent; the record stays empty.
    EXPECT_EQ(statements(), Lines{});
}

TEST_F(TmModel, UpDownFetchDirectionsStoreTheCursorInAFile) {
    open_screen();
    // Set after the screen is open and before START, so that the later SELECT finds it.
    ASSERT_EQ(sm_prop_set_int(PR_CURSCREEN, PR_FETCH_DIRECTIONS, 1), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    sm_n_putfield("cust_id", "1");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_GE(statements().size(), 2u);
    // This replaces the bare "store " of the default select. With the rows kept in a file, the
    // CONTINUE_UP below is accepted instead of refused.
    EXPECT_EQ(statements()[1], "with cursor dm_common_0 store file");
    dbms_->clear();
    EXPECT_EQ(sm_tm_command("CONTINUE_UP ord"), 0);
    ASSERT_GE(statements().size(), 2u);
    EXPECT_EQ(statements()[1], "with cursor dm_common_1 continue_up");
}

// ---- Validation links -----------------------------------------------------------------------------

constexpr int kValidationLink = 190;  // widget: validation_link

// Orders whose cust_id is checked against customers through link "vl" from
// ord to the lookup view "cl"; cname receives a looked-up name.
ScreenBuilder validation_screen(const char* type, const std::vector<std::string>& relations) {
    // Fields are numbered in the order they are added, so order_id is 1, cust_id 2, cname 3 and
    // lk_id 4. The lists {1, 2, 3} and {4} of the table views below rely on this order.
    ScreenBuilder b("val", 24, 80);
    b.field("order_id", 1, 10, 6).tm(DM_COLUMN, "order_id").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y");
    b.field("cust_id", 2, 10, 6).tm(DM_COLUMN, "cust_id").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y")
        .tm(kValidationLink, "vl");
    // Unlike the other fields, cname has no select or insert flag; a lookup relation is what fills
    // it.
    b.field("cname", 3, 10, 20).tm(DM_COLUMN, "cname");
    b.field("lk_id", 4, 10, 6).tm(DM_COLUMN, "cust_id").tm(DM_INSELECT, "Y");
    ScreenBuilder& link = b.link("vl", 20, 1).tm(DM_PTABLE, "ord").tm(DM_CHTABLE, "cl").tm(DM_LTYPE, type);
    // A relation reads parent column, child column, kind: "cname name lookup" puts the customer's
    // name into cname, while a "join" pair forms the condition of the query.
    for (const std::string& relation : relations) link.tm(DM_RELATIONS, relation);
    b.table_view("ord", {1, 2, 3}).tm(DM_TBLNAME, "orders").tm(DM_PKEY, "order_id").tm(DM_UPDATABLE, "Y");
    b.table_view("cl", {4}).tm(DM_TBLNAME, "customers");
    return b;
}

TEST_F(TmModel, AValidationLinkWithJoinRelationsLooksTheValueUp) {
    push(validation_screen("seq", {"cust_id cust_id join"}));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("NEW"), 0);
    const int cust_id = sm_n_fldno("cust_id");
    sm_n_putfield("cust_id", "1");
    dbms_->clear();
    EXPECT_EQ(sm_fkeyval(cust_id, nullptr, 1, 0), 0);
    ASSERT_GE(statements().size(), 3u);
    // Selects the constant 1 because just the existence of a row matters; the result goes to
    // @dmtmp and no screen field is touched.
    EXPECT_EQ(statements()[0], "declare dm_common_0 cursor for select 1 from customers cl where ((cl.cust_id = ::l0))");
    EXPECT_EQ(statements()[1], "with cursor dm_common_0 alias @dmtmp");
    EXPECT_EQ(statements()[2], "with cursor dm_common_0 execute using l0 = cust_id[1]");
    // The occurrence passed: it is not looked up again.
    EXPECT_GT(sm_o_bitop(cust_id, 1, 4, 9), 0);
    // Emptied so that a repeated lookup would show. The mark on the occurrence makes the second
    // validation return 0 without a statement.
    dbms_->clear();
    EXPECT_EQ(sm_fkeyval(cust_id, nullptr, 1, 0), 0);
    EXPECT_EQ(statements(), Lines{});
    // Without the mark: a field already validated (flag 32, the low byte of
    // the request's value) and the link widget itself are not checked.
    sm_o_bitop(cust_id, 1, 1, 9);
    // In 0x120 the low byte is 0x20, that is 32, so the field counts as validated. The 0x100 used
    // further down has a low byte of 0, and with the mark gone the lookup does run.
    EXPECT_EQ(tm_request(6, 0x120, cust_id, 1, nullptr), 0);
    EXPECT_EQ(tm_request(6, 0, sm_n_fldno("vl"), 1, nullptr), 0);
    EXPECT_EQ(statements(), Lines{});
    EXPECT_EQ(tm_request(6, 0x100, cust_id, 1, nullptr), 0);
    EXPECT_NE(statements(), Lines{});
}

TEST_F(TmModel, AValueWithoutARowFailsTheValidation) {
    push(validation_screen("seq", {"cust_id cust_id join"}));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("NEW"), 0);
    const int cust_id = sm_n_fldno("cust_id");
    sm_n_putfield("cust_id", "9");
    clear_shown();
    EXPECT_EQ(sm_fkeyval(cust_id, nullptr, 1, 0), -1);
    EXPECT_TRUE(shown_starts_with(msg(32858))) << ::testing::PrintToString(shown());
    // A failed value must not be marked as passed, or the next validation would skip the lookup
    // and accept it.
    EXPECT_EQ(sm_o_bitop(cust_id, 1, 4, 9), 0);
}

TEST_F(TmModel, AnEmptyKeyOrViewModeMakesNoLookup) {
    push(validation_screen("seq", {"cust_id cust_id join"}));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("NEW"), 0);
    const int cust_id = sm_n_fldno("cust_id");
    dbms_->clear();
    // An empty field gives 1, neither the 0 of a value that passed nor the -1 of one that was not
    // found.
    EXPECT_EQ(sm_fkeyval(cust_id, nullptr, 1, 0), 1);
    ASSERT_EQ(sm_tm_command("VIEW"), 0);
    sm_n_putfield("cust_id", "9");
    dbms_->clear();
    EXPECT_EQ(sm_fkeyval(cust_id, nullptr, 1, 0), 0);
    // In view mode customer 9, which fails in the test above, goes through because the lookup
    // query is not sent.
    for (const std::string& s : statements()) EXPECT_EQ(s.find("from customers cl where"), std::string::npos) << s;
}

TEST_F(TmModel, ALookupRelationFetchesTheLookedUpColumn) {
    push(validation_screen("srv", {"cust_id cust_id join", "cname name lookup"}));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("NEW"), 0);
    const int cust_id = sm_n_fldno("cust_id");
    sm_n_putfield("cust_id", "1");
    dbms_->clear();
    EXPECT_EQ(sm_fkeyval(cust_id, nullptr, 1, 0), 0) << ::testing::PrintToString(statements());
    EXPECT_STREQ(sm_n_fptr("cname"), "Ann");
    // The fetch is confined to one row at occurrence 1, and the bare "occur " checked next lifts
    // that setting again.
    EXPECT_NE(std::find(statements().begin(), statements().end(), "with cursor dm_common_0 occur 1 max 1"),
              statements().end())
        << ::testing::PrintToString(statements());
    EXPECT_NE(std::find(statements().begin(), statements().end(), "with cursor dm_common_0 occur "),
              statements().end());
    // The occurrence reset leaves the row count of the lookup.
    EXPECT_EQ(dbi_status_get_int(DBI_ST_ROWCOUNT, 1), 1);
}

TEST_F(TmModel, TheDuplicateKeyRecordGroupsByThePrimaryKey) {
    // Without a key there is no GROUP BY, so the count covers the whole table instead of one key
    // value.
    const struct {
        const char* what;
        const char* key;
        const char* declare;
    } cases[] = {
        {"a key", "order_id", "dbms declare C cursor for select count(*) from orders ord group by order_id having ((count(*) > 1))"},
        {"no key", "", "dbms declare C cursor for select count(*) from orders ord having ((count(*) > 1))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_screen();
        ASSERT_GE(tm_prop_list_set(&tm_tv_object("ord", nullptr)->header.ext, DM_PKEY, 0, c.key, 2), 0);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        // The SQL generation works on the current table view, so ord has to be made current before
        // the calls below.
        tm_set_text(TM_TV_NAME, "ord");
        // Fills the view's sql_info record and sends nothing; dm_gen_build_select then turns that
        // record into text in out.
        ASSERT_EQ(dm_gen_sql_info(DM_GEN_CHECK_PKEY, "C"), 0);
        std::vector<std::string> out;
        ASSERT_EQ(dm_gen_build_select(tm_current_tv()->sql_info.get(), &out, 1, 1, "C", "ord"), 0);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], c.declare);
        sm_tm_command("FINISH");
        screens.pop();
    }
}

// ---- The ODBC engine's model on SQLite ----------------------------------------------------------

class TmOdbcModel : public TmTest {
protected:
    void SetUp() override {
        // The skip leaves SetUp before anything is built. The test body is then left out, but
        // googletest still runs TearDown, which meets a null dbms_.
        if (odbc_test::config().sqlite_driver.empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        TmTest::SetUp();
        tm_request_install(1);
        tm_vocabulary_register();
        ost_engine_table();  // installs dm_vdb1 and dm_odb1
        ASSERT_EQ(dm_init(ODB_ENGINE_NAME, odb_support, 0, nullptr), 0);
        dbi_engine_set_current(dbi_engine_find(ODB_ENGINE_NAME));
        const std::string connect =
            "DECLARE CONNECTION shop WITH CONN_STRING='Driver=OstSQLite;Database=" + dir_.file("shop.db") + "'";
        ASSERT_EQ(dm_dbms(connect.c_str()), 0);
        const char* setup[] = {
            "SQL CREATE TABLE customers (cust_id INTEGER, name CHAR(20))",
            "SQL CREATE TABLE orders (order_id INTEGER, cust_id INTEGER, qty INTEGER)",
            "SQL INSERT INTO customers VALUES (1, 'Ann')",
            "SQL INSERT INTO orders VALUES (11, 1, 1)",
            "SQL INSERT INTO orders VALUES (12, 1, 2)",
        };
        for (const char* statement : setup) ASSERT_EQ(dm_dbms(statement), 0) << statement;
        dm_dbms("COMMIT");
        OrderScreen options;
        options.model = "";
        push(order_screen(options));
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        // Proves that the ODBC engine brought its own model; otherwise these tests would be
        // exercising another one.
        ASSERT_STREQ(sm_tm_pinquire(TM_TRANS_MODEL_NAME), "dm_odb1");
        sm_n_putfield("cust_id", "1");
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        // Makes sure that occurrence 2 really holds order 12 before a test changes it.
        ASSERT_STREQ(sm_i_fptr("order_id", 2), "12");
        dbms_ = std::make_unique<DbmsRecorder>();
    }
    void TearDown() override {
        dbms_.reset();
        if (tm_current() != nullptr) sm_tm_command("FINISH");
        tm_request_install(0);
        TmTest::TearDown();
    }
    ost_test::TempDir dir_;
    std::unique_ptr<DbmsRecorder> dbms_;
};

TEST_F(TmOdbcModel, AFullSaveLeavesTheModeTheDataSourceAllows) {
    sm_i_putfield("qty", 2, "7");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_NE(std::find(dbms_->lines().begin(), dbms_->lines().end(), "commit"), dbms_->lines().end());
    // The expected mode is asked of the driver: where its cursors do not survive a commit the
    // selected rows cannot be continued, so the initial mode is right, otherwise update mode
    // stays.
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), dm_odb_preserves_cursor() == 0 ? TM_INITIAL_MODE : TM_UPDATE_MODE);
}

// A driver of the lowest conformance level is not asked how its cursors
// fare at commit: they count as closed, and a full save leaves the initial
// mode whatever the data source would have answered.
TEST_F(TmOdbcModel, AFullSaveOnASourceThatClosesItsCursorsLeavesTheInitialMode) {
    // The engine keeps its connection data behind an untyped pointer; the cast holds because the
    // current engine is the ODBC one chosen in SetUp.
    auto* block = static_cast<OdbcConnBlock*>(dbi_engine_current()->conn->engine_block);
    ASSERT_NE(block, nullptr);
    block->api_conformance = 0;
    // Checks that the altered level has the intended effect before the save depends on it.
    ASSERT_EQ(dm_odb_preserves_cursor(), 0);
    sm_i_putfield("qty", 2, "7");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_NE(std::find(dbms_->lines().begin(), dbms_->lines().end(), "commit"), dbms_->lines().end());
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
}

TEST_F(TmOdbcModel, ASaveNamingATableViewSendsNoCommitAndKeepsTheMode) {
    sm_i_putfield("qty", 2, "7");
    ASSERT_EQ(sm_tm_command("SAVE ord"), 0);
    EXPECT_EQ(std::find(dbms_->lines().begin(), dbms_->lines().end(), "commit"), dbms_->lines().end());
    // Searches by content because the cursor's number is not what this test is about.
    EXPECT_NE(dbms_->lines().end(), std::find_if(dbms_->lines().begin(), dbms_->lines().end(), [](const std::string& s) {
                  return s.find("update orders set qty") != std::string::npos;
              }));
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
}

}  // namespace
}  // namespace tm_test
