// SQL-listing mode: statements go to the listing callback, formatted for
// reading, and nothing reaches the database.
#include <string>
#include <vector>

#include "dbms_recorder.h"
#include "sqlgen_test_support.h"

namespace tm_test {
namespace {

// Collects the statements that reach the listing callback and compares them, line breaks included,
// with expected text. The callback is a plain function and appends to this global list, which the
// fixture empties before a test; the callback pointer is cleared afterwards. Each test opens its
// screen, installs the callback, then makes a row current and issues generator requests. A
// DbmsRecorder runs alongside and has to stay empty.
Lines g_listing_listed;
// Only operation 2 carries statement text. A null text is kept as an empty string, so it still
// shows up as an entry in the comparison.
int listing_hook(int operation, const char* text) {
    if (operation == 2) g_listing_listed.push_back(text != nullptr ? text : "");
    return 0;
}

class SqlListing : public SqlGenTest {
protected:
    void SetUp() override {
        SqlGenTest::SetUp();
        g_listing_listed.clear();
    }
    void TearDown() override {
        // The pointer is global: left set, it would divert the statements of the next test from
        // the database to the list.
        tm_listing_callback = nullptr;
        SqlGenTest::TearDown();
    }
};

// A line is broken before a piece that would reach column 74 (or 80 for
// pieces shorter than four characters); a SELECT's DECLARE starts at column
// 8, its other statements at 0, and a quoted literal is one piece.
TEST_F(SqlListing, StatementsAreWrappedForReading) {
    OrderScreen options;
    options.link_type = "srv";
    open(options);
    // Properties may still be changed on the open screen, since the SELECT is not put together
    // until dm_gen_sql_info runs. The long names and the literal are there to force line breaks.
    set_tm("l1", DM_RELATIONS, "cust_id customer_identification_number join", 0);
    set_tm("l1", DM_RELATIONS, "'a very long quoted literal that is never broken' order_status_description join", 1);
    set_tm("l1", 97, "left");
    set_tm("name", 140, "upper(cust.name) || ' ' || lower(cust.name)");
    set_tm("qty", DM_INWHERE, "Y");
    // The pattern ends up in the bind value, not in the statement: the text has like ::w1, and w1
    // is '%' ## qty ## '%'.
    set_tm("qty", 180, "%like%");
    tm_listing_callback = listing_hook;
    DbmsRecorder dbms;
    make_current("cust", 0, 1);
    // Gathering, building and performing have to run in this order; each step works on what the
    // one before it left.
    ASSERT_EQ(dm_gen_sql_info(DM_GEN_SELECT, ":@tm_sel_cursor"), 0);
    ASSERT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, ":@tm_sel_cursor"), 0);
    ASSERT_EQ(dm_exec_sql(DM_GEN_PERFORM_SELECT, ":@tm_sel_cursor"), 0);
    // A broken line ends in a backslash, and the next starts with five spaces. Where the break
    // falls before a piece with its own leading space, as before "from", six are seen.
    const Lines golden = {
        "declare :@tm_sel_cursor cursor for select cust.cust_id, \\\n"
        "     upper(cust.name) || ' ' || lower(cust.name), ord.order_id, ord.qty\\\n"
        "      from \\\n"
        "     ::{outerjoin customers cust left outer join orders ord on \\\n"
        "     cust.cust_id = ord.customer_identification_number and \\\n"
        "     ord.order_status_description = ::l0} where ((cust.cust_id = ::w0)\\\n"
        "      and (ord.qty like ::w1))",
        "with cursor :@tm_sel_cursor alias cust_id, name, order_id, qty",
        "with cursor :@tm_sel_cursor execute using l0 = \\\n"
        "     'a very long quoted literal that is never broken', w0 = \\\n"
        "     cust_id[:@tm_occ], w1 = '%' ## qty[:@tm_occ] ## '%'",
    };
    EXPECT_EQ(g_listing_listed, golden);
    for (const std::string& statement : g_listing_listed) {
        size_t start = 0;
        // Splits at line feeds and also measures the last line, which has none. The backslash
        // counts towards the 80.
        while (start <= statement.size()) {
            const size_t end = statement.find('\n', start);
            const std::string line = statement.substr(start, end == std::string::npos ? end : end - start);
            EXPECT_LE(line.size(), 80U) << line;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    EXPECT_TRUE(dbms.lines().empty());
}

// INSERT, UPDATE and DELETE texts start at column 8.
TEST_F(SqlListing, SaveStatementsUseTheOccurrenceVariable) {
    open();
    // No connection is declared on this screen; listing needs the column lists but sends nothing.
    build_column_lists();
    tm_listing_callback = listing_hook;
    DbmsRecorder dbms;
    make_current("ord", 1, 1);
    // The cursor name is passed through as given, and the row appears as the variable :@tm_occ
    // instead of occurrence 1, so the listed text is not tied to one row.
    ASSERT_EQ(dm_exec_sql(DM_GEN_DECLARE_UPDATE, ":@tm_save_cursor"), 0);
    ASSERT_EQ(dm_exec_sql(DM_GEN_EXEC_UPDATE, ":@tm_save_cursor"), 0);
    ASSERT_EQ(dm_exec_sql(DM_GEN_DECLARE_INSERT, ":@tm_save_cursor"), 0);
    ASSERT_EQ(dm_exec_sql(DM_GEN_EXEC_INSERT, ":@tm_save_cursor"), 0);
    EXPECT_EQ(g_listing_listed,
              (Lines{"declare :@tm_save_cursor cursor for update orders set qty = ::s_qty\\\n"
                     "      where order_id = ::w_order_id",
                     "with cursor :@tm_save_cursor execute using s_qty = qty[:@tm_occ], \\\n"
                     "     w_order_id = @bi(order_id)[:@tm_occ]",
                     "declare :@tm_save_cursor cursor for insert into orders (cust_id, \\\n"
                     "     order_id, qty) values (::v_cust_id, ::v_order_id, ::v_qty)",
                     "with cursor :@tm_save_cursor execute using v_cust_id = \\\n"
                     "     @bi(cust_id)[:@tm_occ], v_order_id = order_id[:@tm_occ], v_qty = \\\n"
                     "     qty[:@tm_occ]"}));
    EXPECT_TRUE(dbms.lines().empty());
}

}  // namespace
}  // namespace tm_test
