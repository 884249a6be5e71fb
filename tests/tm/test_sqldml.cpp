// INSERT, UPDATE and DELETE statements: their texts, bind names, version
// columns and regenerate mode, as the statements dm_dbms is given.
#include <string>
#include <vector>

#include "dbms_recorder.h"
#include "foundation/msgtable.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sqlgen_test_support.h"

namespace tm_test {
namespace {

// Runs the generator's save requests against a screen and compares the recorded dm_dbms lines with
// literal text. A test first calls open_for_save, which opens the screen, declares connection c1
// and builds the column lists; it may then set the mode, and save_row makes one row current and
// issues a declare and an execute request for it. The statements depend on the state left by those
// steps: column lists, transaction mode, before images and regenerate switches. Statements have to
// be generated after the lists exist, which is why a test that changes a column property later
// rebuilds the lists itself.
class SqlDml : public SqlGenTest {
protected:
    // The request hook tracks field changes, which before images rely on.
    void SetUp() override {
        SqlGenTest::SetUp();
        // The hook goes in after the base fixture is set up, and TearDown takes the two down in
        // reverse order.
        tm_request_install(1);
    }
    void TearDown() override {
        tm_request_install(0);
        SqlGenTest::TearDown();
    }
    // Opens the screen, declares a connection on the recording engine and
    // builds the column lists of every view.
    void open_for_save(const ScreenBuilder& builder, const std::function<void()>& before = {}) {
        // The callback is handed on to open, so properties it sets are in place when the column
        // lists are built below.
        open(builder, before);
        // The connection outlives a transaction: a second screen of one test finds it declared.
        if (dm_is_connection("c1") == 0) {
            // An ASSERT in a void helper returns from the helper only: if the declaration fails,
            // the lists are not built, but the calling test goes on.
            ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        }
        // The INSERT, UPDATE and DELETE texts draw on these lists, so this step has to come before
        // save_row.
        build_column_lists();
    }
    void open_for_save(const OrderScreen& options = {}, const std::function<void()>& before = {}) {
        // A call without arguments can only mean this overload, because the other one has no
        // default for its builder.
        open_for_save(order_screen(options), before);
    }
    // The statements of one DECLARE and one execute for a view's row.
    Lines save_row(const char* view, int declare, int execute, int occurrence) {
        // The recorder starts here, so lines sent earlier, such as DECLARE CONNECTION, are not
        // among those returned.
        DbmsRecorder dbms;
        // The occurrence becomes the subscript of the row's own fields: 4 gives order_id[4] and
        // qty[4].
        make_current(view, 1, occurrence);
        // The results of both calls are dropped; the tests judge by the recorded lines alone. Both
        // requests name cursor C, so the execute runs what the declare prepared.
        dm_exec_sql(declare, "C");
        dm_exec_sql(execute, "C");
        return dbms.lines();
    }
};

// One row of the statement table: a declare request with its matching execute request, the row and
// mode they run in, and the lines expected from the pair.
struct DmlCase {
    const char* what;
    int declare;
    int execute;
    // A negative occurrence addresses a deleted row, whose key is then only read as a before
    // image: -1 gives @bi(order_id)[-1].
    int occurrence;
    // Matters for the linked column of an insert, as the last two cases show with the same
    // requests and the same row.
    int mode;
    Lines statements;
};

// The bind prefix tells the part of the statement: s_ for SET, w_ for WHERE, v_ for VALUES. Keys
// in a WHERE are read through @bi, since the stored row still has the old key if the user has
// typed over it. Deleting by occurrence and by number are different requests with the same text.
TEST_F(SqlDml, StatementsOfEachKind) {
    const DmlCase cases[] = {
        {"update", DM_GEN_DECLARE_UPDATE, DM_GEN_EXEC_UPDATE, 2, TM_UPDATE_MODE,
         {"declare C cursor for update orders set qty = ::s_qty where order_id = ::w_order_id",
          "with cursor C execute using s_qty = qty[2], w_order_id = @bi(order_id)[2]"}},
        {"delete of a deleted row", DM_GEN_DECLARE_DELETE_OCC, DM_GEN_EXEC_DELETE_OCC, -1, TM_UPDATE_MODE,
         {"declare C cursor for delete from orders where order_id = ::w_order_id",
          "with cursor C execute using w_order_id = @bi(order_id)[-1]"}},
        {"delete by number", DM_GEN_DECLARE_DELETE_NBR, DM_GEN_EXEC_DELETE_NBR, 3, TM_UPDATE_MODE,
         {"declare C cursor for delete from orders where order_id = ::w_order_id",
          "with cursor C execute using w_order_id = @bi(order_id)[3]"}},
        {"insert in update mode", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 4, TM_UPDATE_MODE,
         {"declare C cursor for insert into orders (cust_id, order_id, qty) values (::v_cust_id, ::v_order_id, "
          "::v_qty)",
          "with cursor C execute using v_cust_id = @bi(cust_id)[4], v_order_id = order_id[4], v_qty = qty[4]"}},
        {"insert in new mode", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 4, TM_NEW_MODE,
         {"declare C cursor for insert into orders (cust_id, order_id, qty) values (::v_cust_id, ::v_order_id, "
          "::v_qty)",
          "with cursor C execute using v_cust_id = cust_id[1], v_order_id = order_id[4], v_qty = qty[4]"}},
    };
    // One screen serves the whole table; only the mode and the current row change between cases.
    open_for_save();
    for (const DmlCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode has to be set before the row is saved. For an insert at occurrence 4, update
        // mode binds v_cust_id to @bi(cust_id)[4], while new mode binds it to cust_id[1]; order_id
        // and qty stay at [4] in both.
        ASSERT_EQ(sm_tm_set_mode(c.mode), 0);
        EXPECT_EQ(save_row("ord", c.declare, c.execute, c.occurrence), c.statements);
    }
}

// Joined in one server view, parent and child rows share their occurrence:
// a new row's linked column reads the parent at the row itself, not at 1.
TEST_F(SqlDml, ANewRowOfAServerViewReadsItsLinkedColumnAtTheRow) {
    OrderScreen options;
    options.link_type = "srv";
    open_for_save(options);
    const TmTableView* ord = tm_tv_lookup("ord");
    // Stops the test before front() is called on an empty list, which would be undefined.
    ASSERT_FALSE(ord->insert_columns.empty());
    // The linked column is checked in the list before the statement is generated, so a wrong list
    // can be told from wrong bind text.
    EXPECT_EQ(ord->insert_columns.front().column, "cust_id");
    EXPECT_EQ(ord->insert_columns.front().value_kind, 0);
    ASSERT_EQ(sm_tm_set_mode(TM_NEW_MODE), 0);
    EXPECT_EQ(save_row("ord", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 3),
              (Lines{"declare C cursor for insert into orders (cust_id, order_id, qty) values (::v_cust_id, "
                     "::v_order_id, ::v_qty)",
                     "with cursor C execute using v_cust_id = cust_id[3], v_order_id = order_id[3], v_qty = qty[3]"}));
}

TEST_F(SqlDml, AnExecuteWithoutColumnsSendsNothingAndOtherRequestsAreRefused) {
    open_for_save();
    TmTableView* ord = tm_tv_lookup("ord");
    // The delete's execute takes its binds from the key columns, so emptying them leaves it
    // nothing to bind.
    ord->key_columns.clear();
    DbmsRecorder dbms;
    make_current("ord", 1, 2);
    // Having nothing to bind is not an error: the result is 0 and no line is sent.
    EXPECT_EQ(dm_gen_execute(ord, 2, DM_GEN_EXEC_DELETE_OCC, "C"), 0);
    EXPECT_TRUE(dbms.lines().empty());
    // dm_gen_execute takes execute requests only; a select request gives -1 and the internal-error
    // message.
    EXPECT_EQ(dm_gen_execute(ord, 2, DM_GEN_SELECT, "C"), -1);
    EXPECT_TRUE(shown_starts_with(msg(DM_TM_INTERNAL)));
}

// A screen of one view "t" over table "t" whose columns test bind names.
ScreenBuilder bind_name_screen(const char* long_column) {
    ScreenBuilder b("bindnames");
    b.screen_tm(DM_TRAN_MODEL, "tmtest");
    // At 15 characters this name is over the limit of 10 used in the last case, so it is numbered
    // there along with the varying column.
    b.field("customer_number", 1, 1, 6).tm(DM_COLUMN, "customer_number").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y");
    // The field name stays "odd" whatever the column is called. That shows which name goes where:
    // the bind name comes from the column and the value from the field, as in v_order_no_2 =
    // odd[1].
    b.field("odd", 2, 1, 6).tm(DM_COLUMN, long_column).tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y");
    b.field("qty", 3, 1, 6).tm(DM_COLUMN, "qty").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y");
    b.table_view("t", {1, 2, 3}).tm(DM_TBLNAME, "t").tm(DM_PKEY, "qty").tm(DM_UPDATABLE, "Y");
    return b;
}

TEST_F(SqlDml, BindNames) {
    struct Case {
        const char* what;
        const char* column;
        // With 0, the column part is cut at 31 characters and the prefix comes on top: 26 letters,
        // the underscore and 0123 make 31, after v_. With 10, customer_number (15) and
        // order_number (12) are replaced by the counters v_0 and v_1, while v_qty is short enough
        // to stay.
        int max_length;
        Lines statements;
    } const cases[] = {
        {"other characters become _", "order no-2", 0,
         {"declare C cursor for insert into t (customer_number, order no-2, qty) values (::v_customer_number, "
          "::v_order_no_2, ::v_qty)",
          "with cursor C execute using v_customer_number = customer_number[1], v_order_no_2 = odd[1], v_qty = "
          "qty[1]"}},
        {"cut to 31 characters", "abcdefghijklmnopqrstuvwxyz_0123456789", 0,
         {"declare C cursor for insert into t (customer_number, abcdefghijklmnopqrstuvwxyz_0123456789, qty) "
          "values (::v_customer_number, ::v_abcdefghijklmnopqrstuvwxyz_0123, ::v_qty)",
          "with cursor C execute using v_customer_number = customer_number[1], "
          "v_abcdefghijklmnopqrstuvwxyz_0123 = odd[1], v_qty = qty[1]"}},
        {"long names numbered", "order_number", 10,
         {"declare C cursor for insert into t (customer_number, order_number, qty) values (::v_0, ::v_1, ::v_qty)",
          "with cursor C execute using v_0 = customer_number[1], v_1 = odd[1], v_qty = qty[1]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tm_reset_all();
        // The first pass has no screen to remove; later passes drop the one the preceding case
        // opened.
        if (scr_current() != nullptr) screens.pop();
        // Set before the column lists and the statement are made, so both see the case's limit.
        sm_tm_set_max_bind_name_len(c.max_length);
        open_for_save(bind_name_screen(c.column));
        EXPECT_EQ(save_row("t", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 1), c.statements);
    }
    // The setter returns the limit that was in force. The last case left 10; -1 only reads it, as
    // the next call still gets 10 back; that call stores 0, which the third one returns.
    EXPECT_EQ(sm_tm_set_max_bind_name_len(-1), 10);
    EXPECT_EQ(sm_tm_set_max_bind_name_len(0), 10);
    EXPECT_EQ(sm_tm_set_max_bind_name_len(5), 0);
}

TEST_F(SqlDml, VersionColumnsAreSetAndCompared) {
    OrderScreen options;
    // With this setting, an update adds 1 to ver and compares it, a delete only compares it, and
    // an insert starts it at 1.
    options.ver_type = 3;
    open_for_save(options);
    ASSERT_EQ(sm_tm_set_mode(TM_UPDATE_MODE), 0);
    // The new version is computed in the statement, and the old one is compared through its before
    // image. If another user has saved the row since it was fetched, ver no longer matches and no
    // row is updated.
    EXPECT_EQ(save_row("ord", DM_GEN_DECLARE_UPDATE, DM_GEN_EXEC_UPDATE, 2),
              (Lines{"declare C cursor for update orders set qty = ::s_qty, ver = ver + 1 where order_id = "
                     "::w_order_id and ver = ::w_ver",
                     "with cursor C execute using s_qty = qty[2], w_order_id = @bi(order_id)[2], w_ver = @bi(ver)[2]"}));
    EXPECT_EQ(save_row("ord", DM_GEN_DECLARE_DELETE_OCC, DM_GEN_EXEC_DELETE_OCC, 2),
              (Lines{"declare C cursor for delete from orders where order_id = ::w_order_id and ver = ::w_ver",
                     "with cursor C execute using w_order_id = @bi(order_id)[2], w_ver = @bi(ver)[2]"}));
    // The version of a new row is the literal 1, so it has no entry in the USING list. The mode is
    // still update, hence the before image for cust_id.
    EXPECT_EQ(save_row("ord", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 3),
              (Lines{"declare C cursor for insert into orders (cust_id, order_id, qty, ver) values (::v_cust_id, "
                     "::v_order_id, ::v_qty, 1)",
                     "with cursor C execute using v_cust_id = @bi(cust_id)[3], v_order_id = order_id[3], v_qty = "
                     "qty[3]"}));
}

TEST_F(SqlDml, TheRegenerateDecision) {
    open_for_save();
    ASSERT_EQ(tm_vocabulary_register(), 0);
    TmTableView* ord = tm_tv_lookup("ord");
    struct Case {
        const char* what;
        const char* insert_property;  // null: absent
        int global;
        // Written to both application properties, 1221 and 1222.
        int app;
        // The expected answers: 0 is off, 1 comes from a view or application property, and 2 comes
        // from the global switch.
        int insert, update, remove;
    } const cases[] = {
        {"nothing set", nullptr, 0, 0, 0, 0, 0},
        {"the global switch", nullptr, 1, 0, 2, 2, 2},
        {"the application property", nullptr, 0, 1, 1, 1, 0},
        {"the view's Y wins", "Y", 1, 0, 1, 2, 2},
        {"the view's N wins", "N", 1, 1, 0, 2, 2},
        {"lower-case y is not Y", "y", 0, 0, 0, 0, 0},
        {"-default- falls through", "-default-", 0, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null is written as "-default-", which also clears the text of the preceding case. Only
        // the insert property is set on the view, so the update and delete answers show what
        // happens when the view says nothing.
        set_view_tm("ord", 197, c.insert_property != nullptr ? c.insert_property : "-default-");
        dm_set_regenerate_sql(c.global);
        sm_prop_set_int(PR_APPLICATION, 1221, c.app);
        sm_prop_set_int(PR_APPLICATION, 1222, c.app);
        // The view is asked first, then the global switch, then the application. In "the view's N
        // wins" with both others at 1, insert gives 0 from the view, while update gives 2 because
        // the global switch comes before the application property.
        EXPECT_EQ(dm_gen_regenerate(ord, DM_GEN_EXEC_INSERT), c.insert);
        EXPECT_EQ(dm_gen_regenerate(ord, DM_GEN_EXEC_UPDATE), c.update);
        // The application properties do not reach deletes: with app at 1 and the global switch
        // off, the answer is still 0.
        EXPECT_EQ(dm_gen_regenerate(ord, DM_GEN_EXEC_DELETE_OCC), c.remove);
    }
    // These properties belong to the application rather than to the screen, so they are put back
    // for the tests that follow.
    sm_prop_set_int(PR_APPLICATION, 1221, 0);
    sm_prop_set_int(PR_APPLICATION, 1222, 0);
    // These setters return the previous value too. Storing 5 and getting 1 back shows that a
    // non-zero value is kept as 1.
    EXPECT_EQ(dm_set_selective_update(5), 0);
    EXPECT_EQ(dm_set_selective_update(0), 1);
    EXPECT_EQ(dm_set_selective_insert(-3), 0);
    EXPECT_EQ(dm_set_regenerate_sql(0), 0);
}

TEST_F(SqlDml, RegenerateModeDeclaresPerRow) {
    // Properties 197 and 198 switch regeneration on for inserts and updates. The cust view needs
    // only the first, since it is only inserted here.
    open_for_save(OrderScreen{}, [] {
        set_view_tm("ord", 197, "Y");
        set_view_tm("ord", 198, "Y");
        set_view_tm("cust", 197, "Y");
    });
    // Row 1 is fetched without a key, row 2 with one.
    model.on(TM_SELECT, TmModelReply().with_rows(1).with_effect([](const TmModelCall&) {
        sm_n_putfield("cust_id", "7");
    }), "cust");
    // Row 1 gets a qty but no order_id, so its key stays null.
    model.on(TM_SELECT, TmModelReply().with_rows(2).with_effect([](const TmModelCall&) {
        sm_i_putfield("qty", 1, "5");
        sm_i_putfield("order_id", 2, "12");
        sm_i_putfield("qty", 2, "7");
    }), "ord");
    // A real SELECT is needed: the values it fetches are what later changes are measured against.
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
    // Row 1 goes from 5 to 6 and so has one changed column; row 2 is left as fetched.
    ASSERT_EQ(sm_i_putfield("qty", 1, "6"), 0);

    // Changed qty, null key: the key compares with "is NULL".
    EXPECT_EQ(save_row("ord", DM_GEN_DECLARE_UPDATE, DM_GEN_EXEC_UPDATE, 1),
              (Lines{"declare C cursor ", "declare C cursor for update orders set qty = ::s_qty where order_id is NULL",
                     "with cursor C execute using s_qty = qty[1]"}));
    // Nothing changed: the first column is set to itself, and no execute follows.
    EXPECT_EQ(save_row("ord", DM_GEN_DECLARE_UPDATE, DM_GEN_EXEC_UPDATE, 2),
              (Lines{"declare C cursor ",
                     "declare C cursor for update orders set qty = qty where order_id = ::w_order_id"}));
    // A null column is left out of an insert.
    ASSERT_EQ(sm_i_putfield("order_id", 3, "13"), 0);
    // The text is built from the values in the row: order_id was just typed, qty in row 3 is null,
    // so neither the column list nor the USING list mentions qty. The bare declare line comes
    // before the row's statement, as it does for the regenerated updates.
    EXPECT_EQ(save_row("ord", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 3),
              (Lines{"declare C cursor ",
                     "declare C cursor for insert into orders (cust_id, order_id) values (::v_cust_id, ::v_order_id)",
                     "with cursor C execute using v_cust_id = @bi(cust_id)[3], v_order_id = order_id[3]"}));
    // A row of nothing but nulls inserts its first column as NULL, and runs.
    ASSERT_EQ(sm_n_putfield("cust_id", ""), 0);
    // The NULL is written into the text, so the execute has no USING list but is still sent,
    // unlike the execute of an unchanged update.
    EXPECT_EQ(save_row("cust", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 1),
              (Lines{"declare C cursor ", "declare C cursor for insert into customers (cust_id) values (NULL)",
                     "with cursor C execute"}));
}

TEST_F(SqlDml, ANumericExpressionIsFollowedBySpaceCommaWithADecimalComma) {
    open_for_save(OrderScreen{}, [] { set_tm("qty", DM_INSEXPRESSION, "1,5"); });
    ASSERT_EQ(sm_msg_set(SM_DECIMAL, ","), 0);
    // This expression is set after the screen was opened, so the lists built there do not have it
    // and are freed and built again below.
    set_tm("order_id", DM_INSEXPRESSION, "2,5");
    TmTableView* ord = tm_tv_lookup("ord");
    tm_columns_free(ord);
    ASSERT_EQ(rd_nonselect_info(ord), 0);
    const Lines comma = save_row("ord", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 1);
    // Only the decimal character changes between the two saves, not the column lists, so the
    // spacing must be decided when the statement is generated.
    ASSERT_EQ(sm_msg_set(SM_DECIMAL, nullptr), 0);
    const Lines point = save_row("ord", DM_GEN_DECLARE_INSERT, DM_GEN_EXEC_INSERT, 1);
    ASSERT_FALSE(comma.empty());
    // With a decimal comma, "2,5, 1,5" could not be split clearly into values, so a space goes
    // before the separating comma: "2,5 , 1,5". The last value is followed by the parenthesis and
    // gets no space.
    EXPECT_EQ(comma[0], "declare C cursor for insert into orders (cust_id, order_id, qty) values (::v_cust_id, 2,5 , "
                        "1,5)");
    EXPECT_EQ(point[0], "declare C cursor for insert into orders (cust_id, order_id, qty) values (::v_cust_id, 2,5, "
                        "1,5)");
}

}  // namespace
}  // namespace tm_test
