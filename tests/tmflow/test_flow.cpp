// Transactions end to end, as a user meets them: the customer and order
// screen (table views "cust" and "ord" joined by the link "l1") opened as a
// form by the application executive, its transaction started by itself, and
// keys typed on the scripted terminal bound to the transaction commands. The
// same flow runs on the built-in engine and on engine odbc against SQLite
// through unixODBC; after every SAVE the rows are read back with SQL.
//
// A step of a flow runs inside the executive's main loop: the key PF9 calls
// the control function "tmflow_step", which runs the test's next step (its
// checks, or an answer it gives). Every screen the terminal shows while the
// program waits for a key is kept, so a test can tell what the user saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <cstdlib>
#include <unistd.h>
#include "dbi/engine.h"
#include "dbi/odbc.h"
#include "dbi/status.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "dm_sql.h"
#include "flow_support.h"
#include "foundation/executive.h"
#include "foundation/install.h"
#include "foundation/oshooks.h"
#include "odbc/odbc_test_support.h"
#include "platform/tty_protocol.h"
#include "props/appprops.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_tm.h"
#include "sm_window.h"
#include "support/tempdir.h"
#include "tm/dbms_recorder.h"
#include "tm/tm.h"
#include "tm/tm_test_support.h"

namespace tm_flow {
namespace {

using Lines = std::vector<std::string>;

// ---- Steps inside the main loop, and what the terminal showed --------------------------------

std::deque<std::function<void()>> g_steps;
std::vector<std::string> g_screens;
int (*g_device)(int, int, void*) = nullptr;

int step_function(const char*) {
    if (g_steps.empty()) {
        ADD_FAILURE() << "PF9 pressed with no step left";
        return 0;
    }
    std::function<void()> step = std::move(g_steps.front());
    g_steps.pop_front();
    step();
    return 0;
}

// When the last key queued arrives, on the terminal's clock.
uint32_t g_arrival = 0;
constexpr uint32_t kKeyGap = 100;

// Reads past the end of the keys a test typed: the flow went another way
// than the test expected. Each such read is answered with EXIT, so that the
// loop ends; a flow that does not end after many is stopped.
int g_reads_past_end = 0;
constexpr int kReadsPastEndMax = 40;

int snapshot_device(int operation, int value, void* data) {
    if (operation == TIO_READ_KEY || operation == TIO_READ_INPUT_KEY) {
        std::string text = g_term->screen();
        if (g_screens.empty() || g_screens.back() != text) g_screens.push_back(text);
        if (g_term->pending_input() == 0) {
            if (g_reads_past_end++ == 0) {
                std::string all;
                for (const std::string& s : g_screens) all += s + "----\n";
                ADD_FAILURE() << "the program read more keys than were typed:\n" << all;
            }
            if (g_reads_past_end > kReadsPastEndMax) {
                std::fprintf(stderr, "the flow does not end:\n%s", text.c_str());
                std::abort();
            }
            g_term->key_at(g_term->now(), EXIT);
        }
    }
    return g_device(operation, value, data);
}

bool seen(const std::string& text) {
    return std::any_of(g_screens.begin(), g_screens.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

// ---- Engines ---------------------------------------------------------------------------------

struct Engine {
    const char* name;
    bool odbc;
};
void PrintTo(const Engine& engine, std::ostream* out) { *out << engine.name; }

const char* const kRows[] = {
    "SQL INSERT INTO customers VALUES (1, 'Ann')", "SQL INSERT INTO customers VALUES (2, 'Bob')",
    "SQL INSERT INTO customers VALUES (3, 'Cy')",  "SQL INSERT INTO orders VALUES (11, 1, 1)",
    "SQL INSERT INTO orders VALUES (12, 1, 2)",    "SQL INSERT INTO orders VALUES (13, 1, 3)",
    "SQL INSERT INTO orders VALUES (21, 2, 4)",
};

// The rows of orders as "order_id cust_id qty".
const Lines kOrdersAtStart{"11 1 1", "12 1 2", "13 1 3", "21 2 4"};

class TmFlow : public ::testing::TestWithParam<Engine> {
public:
    void SetUp() override {
        if (GetParam().odbc && odbc_test::config().sqlite_driver.empty())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        while (scr_current() != nullptr) sm_close_screen();
        g_steps.clear();
        g_screens.clear();
        g_reads_past_end = 0;
        g_device = os_hooks.device;
        os_hooks.device = snapshot_device;
        InstalledFunction step{"tmflow_step", ufn_from(step_function), 0, 0, 0, 0};
        int one = 1;
        sm_install(IK_CONTROL_FUNCS, &step, &one);
        bind(PF9, "^tmflow_step");
        bind(PF2, "^sm_tm_command(\"SAVE\")");
        bind(PF3, "^sm_tm_command(\"SELECT\")");
        bind(PF6, "^sm_tm_command(\"NEW\")");
        bind(PF7, "^sm_tm_command(\"CLOSE\")");
        create_database();
    }
    void TearDown() override {
        if (g_device == nullptr) return;
        // A flow that failed before its screen closed: its transaction is
        // finished, closing its cursors, so that the next test starts clean.
        if (tm_current() != nullptr && scr_current() != nullptr) sm_tm_command("FINISH");
        while (scr_current() != nullptr) sm_close_screen();
        // What a failed flow left of its transactions goes with it.
        tm_reset_all();
        tm_command_reset();
        memform_clear();
        exec_ctrl_defaults(nullptr);
        int none = 0;
        sm_install(IK_CONTROL_FUNCS, nullptr, &none);
        dm_dbms("CLOSE_ALL_CONNECTIONS");
        os_hooks.device = g_device;
        g_device = nullptr;
        EXPECT_TRUE(g_steps.empty()) << g_steps.size() << " steps were not run";
    }

    static void bind(int key, const char* control) { ASSERT_EQ(sm_putxctrl(key, control, 1), 0); }

    // The database of the test with customers 1 to 3 (3 without orders) and
    // four orders.
    void create_database() {
        if (GetParam().odbc) {
            ASSERT_EQ(dm_dbms("WITH ENGINE odbc"), 0);
            // The SQLite driver reads the long escape form (the engine's
            // default) as a comment: outer joins and date literals go to it
            // in the short form.
            ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "long_escape_seq", 0), 0);
            const std::string connect =
                "DECLARE CONNECTION shop WITH CONN_STRING='Driver=OstSQLite;Database=" + dir_.file("shop.db") + "'";
            ASSERT_EQ(dm_dbms(connect.c_str()), 0);
            ASSERT_EQ(dm_dbms("SQL CREATE TABLE customers (cust_id INTEGER PRIMARY KEY, name CHAR(20))"), 0);
            ASSERT_EQ(dm_dbms("SQL CREATE TABLE orders (order_id INTEGER PRIMARY KEY, cust_id INTEGER, qty INTEGER)"),
                      0);
        } else {
            ASSERT_EQ(dm_dbms("WITH ENGINE vdb"), 0);
            const std::string database = dir_.file("shop.db");
            ASSERT_EQ(dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
            ASSERT_EQ(dm_dbms(("SQL CREATE DATABASE '" + database + "'").c_str()), 0);
            ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
            ASSERT_EQ(dm_dbms(("DECLARE CONNECTION shop WITH DATABASE='" + database + "'").c_str()), 0);
            ASSERT_EQ(dm_dbms("SQL CREATE TABLE customers (cust_id INTEGER, name CHAR(20))"), 0);
            ASSERT_EQ(dm_dbms("SQL CREATE TABLE orders (order_id INTEGER, cust_id INTEGER, qty INTEGER)"), 0);
        }
        for (const char* statement : kRows) ASSERT_EQ(dm_dbms(statement), 0) << statement;
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
    }

    // Whether a query finds a row.
    bool any(const std::string& query) { return tm_test::query_row_count(query, recorder_ != nullptr) > 0; }
    // The table orders holds exactly these rows ("order_id cust_id qty"):
    // each is there, no other row has its order_id, and no row has an
    // order_id outside them. The failure's text names what differs.
    ::testing::AssertionResult orders_are(const Lines& want) {
        std::string differs;
        std::string ids;
        for (const std::string& row : want) {
            int order_id = 0, cust_id = 0, qty = 0;
            std::sscanf(row.c_str(), "%d %d %d", &order_id, &cust_id, &qty);
            const std::string id = std::to_string(order_id);
            const std::string same = "cust_id = " + std::to_string(cust_id) + " AND qty = " + std::to_string(qty);
            if (!any("SELECT order_id FROM orders WHERE order_id = " + id + " AND " + same))
                differs += " [" + row + "] missing;";
            if (any("SELECT order_id FROM orders WHERE order_id = " + id + " AND NOT (" + same + ")"))
                differs += " another row " + id + ";";
            ids += (ids.empty() ? "" : ", ") + id;
        }
        if (any("SELECT order_id FROM orders WHERE order_id NOT IN (" + ids + ")")) differs += " rows of other order_ids;";
        if (differs.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "orders differs:" << differs;
    }
    bool customer_is(int cust_id, const std::string& name) {
        return any("SELECT cust_id FROM customers WHERE cust_id = " + std::to_string(cust_id) + " AND name = '" +
                     name + "'");
    }

    // Opens the screen as the application's form and runs the main loop over
    // the keys typed so far; the last key must close the form. The loop goes
    // on reading keys without a screen: the close-application key, answered
    // yes, ends it.
    void run(const tm_test::OrderScreen& options = {}) {
        add_orders_screen(options);
        exec_control_string("orders");
        ASSERT_NE(scr_current(), nullptr);
        keys({CLAPP, NL});
        exec_main_loop();
    }

    // The customer and order screen, on the engine's own model, as the
    // memory-resident screen "orders".
    void add_orders_screen(const tm_test::OrderScreen& options = {}) {
        tm_test::OrderScreen o = options;
        o.model = "";
        image_ = tm_test::order_screen(o).bytes();
        ASSERT_EQ(memform_add("orders", image_.data(), static_cast<long>(image_.size())), 0);
    }

    // Keys: each call queues input behind what is queued, arriving a tenth
    // of a second after the input before it, as typed keys do: the program
    // brings the terminal up to date while it waits for the next key.
    static uint32_t next_arrival() {
        g_arrival = std::max(g_arrival, g_term->now()) + kKeyGap;
        return g_arrival;
    }
    static void keys(std::initializer_list<int> codes) {
        for (int code : codes) g_term->key_at(next_arrival(), code);
    }
    static void text(const std::string& typed) {
        for (char c : typed) g_term->type_at(next_arrival(), std::string(1, c));
    }
    // A step inside the loop (PF9).
    static void step(std::function<void()> fn) {
        g_steps.push_back(std::move(fn));
        keys({PF9});
    }
    static void acknowledge() { keys({sm_option(ER_ACK_KEY, OPTION_READ_ONLY)}); }
    // Puts the cursor on an occurrence, as a jump key of the application
    // would.
    static void go(const char* field, int occurrence) {
        step([field, occurrence] { ASSERT_EQ(sm_i_gofield(field, occurrence), 0) << field << occurrence; });
    }
    // Types a text over what the field holds.
    static void retype(const std::string& typed) {
        keys({FERA});
        text(typed);
    }
    // SELECT of the customer: the number typed into cust_id, then F3.
    static void select_customer(const char* cust_id) {
        step([] { ASSERT_EQ(sm_n_gofield("cust_id"), 0); });
        retype(cust_id);
        keys({PF3});
    }
    // The mode a full SAVE leaves: the engine's model keeps the update mode
    // unless the data source loses its cursors at a commit.
    int mode_after_save() const {
        return GetParam().odbc && dm_odb_preserves_cursor() == 0 ? TM_INITIAL_MODE : TM_UPDATE_MODE;
    }
    // After a SAVE: in initial mode the customer is selected again, so that
    // the next change has rows to change.
    void reselect_after_save(const char* cust_id) {
        if (mode_after_save() == TM_INITIAL_MODE) select_customer(cust_id);
    }
    static std::string field(const char* name, int occurrence = 1) {
        const char* value = sm_i_fptr(name, occurrence);
        return value != nullptr ? value : "?";
    }

    ost_test::TempDir dir_;
    std::vector<uint8_t> image_;
    std::unique_ptr<tm_test::DbmsRecorder> recorder_;
};

TEST_P(TmFlow, TheFormStartsItsTransaction) {
    step([] {
        EXPECT_NE(tm_current(), nullptr);
        EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "0_orders");
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
    });
    keys({EXIT});
    run();
}


// SELECT with cust_id 1 fills the fields; a changed quantity, a line deleted
// with the delete-line key and a new line are each written by SAVE, and the
// table holds the rows the screen showed.
TEST_P(TmFlow, SelectThenSaveWritesChangesDeletionsAndNewLines) {
    select_customer("1");
    step([] {
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
        EXPECT_EQ(field("name"), "Ann");
        EXPECT_EQ(field("order_id", 1), "11");
        EXPECT_EQ(field("order_id", 3), "13");
        EXPECT_EQ(field("qty", 2), "2");
        EXPECT_EQ(field("order_id", 4), "");
    });
    // A new quantity for order 12.
    go("qty", 2);
    retype("7");
    keys({PF2});
    step([this] {
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), mode_after_save());
        EXPECT_TRUE(orders_are({"11 1 1", "12 1 7", "13 1 3", "21 2 4"})) << ::testing::PrintToString(g_screens);
    });
    reselect_after_save("1");
    // Order 11 deleted with the delete-line key.
    go("order_id", 1);
    keys({DELL});
    step([] { EXPECT_EQ(field("order_id", 1), "12"); });
    keys({PF2});
    step([this] { EXPECT_TRUE(orders_are({"12 1 7", "13 1 3", "21 2 4"})); });
    reselect_after_save("1");
    // A new line: order 14, inserted with the customer's number.
    go("order_id", 3);
    text("14");
    go("qty", 3);
    text("5");
    keys({PF2});
    step([this] { EXPECT_TRUE(orders_are({"12 1 7", "13 1 3", "14 1 5", "21 2 4"})); });
    keys({EXIT});
    run();
}

// A new line whose order_id is taken already: SAVE shows why it failed and
// the table stays as it was. The built-in engine has no key constraint: the
// transaction manager's duplicate-key check finds the second row and the
// save is rolled back. SQLite refuses the row itself: the database
// interface's message shows and the save is rolled back.
TEST_P(TmFlow, ATakenOrderIdShowsTheDuplicateKeyMessageAndChangesNothing) {
    select_customer("1");
    go("order_id", 4);
    text("21");
    go("qty", 4);
    text("9");
    keys({PF2});
    acknowledge();
    // On SQLite the transaction manager reports the failed save after the
    // database interface's message.
    if (GetParam().odbc) acknowledge();
    step([this] {
        if (GetParam().odbc) {
            EXPECT_TRUE(seen("Database error")) << g_screens.back();
            EXPECT_TRUE(seen("Reported by engine odbc")) << g_screens.back();
        } else {
            EXPECT_TRUE(seen("Duplicate Key Found in Table View ord")) << g_screens.back();
        }
        EXPECT_TRUE(orders_are(kOrdersAtStart));
    });
    keys({EXIT});
    run();
}

// NEW with a new customer and two orders: SAVE inserts the customer before
// the orders, which get the customer's number.
TEST_P(TmFlow, NewCustomerWithTwoOrdersIsInsertedBeforeItsOrders) {
    keys({PF6});
    step([this] {
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_NEW_MODE);
        recorder_ = std::make_unique<tm_test::DbmsRecorder>();
    });
    go("cust_id", 1);
    text("4");
    go("name", 1);
    text("Dee");
    go("order_id", 1);
    text("41");
    go("qty", 1);
    text("6");
    go("order_id", 2);
    text("42");
    go("qty", 2);
    text("8");
    keys({PF2});
    step([this] {
        EXPECT_TRUE(customer_is(4, "Dee"));
        EXPECT_TRUE(orders_are({"11 1 1", "12 1 2", "13 1 3", "21 2 4", "41 4 6", "42 4 8"}));
        const Lines& sent = recorder_->lines();
        auto first = [&](const char* text) {
            return std::find_if(sent.begin(), sent.end(),
                                [&](const std::string& s) { return s.find(text) != std::string::npos; });
        };
        EXPECT_LT(first("insert into customers"), first("insert into orders")) << ::testing::PrintToString(sent);
        recorder_.reset();
    });
    keys({EXIT});
    run();
}

// CLOSE with an unsaved change asks whether to discard it: Cancel keeps the
// change and the mode, OK discards it and leaves the initial mode; the table
// never changes.
TEST_P(TmFlow, CloseWithAnUnsavedChangeAsksBeforeItDiscards) {
    select_customer("1");
    go("qty", 1);
    retype("99");
    keys({PF7});
    keys({XMIT});  // the default button: Cancel
    step([] {
        EXPECT_TRUE(seen("Discard all changes?")) << g_screens.back();
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
        EXPECT_EQ(field("qty", 1), "99");
    });
    keys({PF7});
    keys({BACK, XMIT});  // OK
    step([this] {
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
        EXPECT_TRUE(orders_are(kOrdersAtStart));
    });
    keys({EXIT});
    run();
}

// The application property in_web, which a web deployment sets: off, CLOSE
// with an unsaved change asks before it discards it and an export marks
// nothing; on, CLOSE discards without asking and the export marks the widgets
// it wrote (sm_tm_ap_exported answers 1 for them). The table never changes.
void web_close_flow(TmFlow* flow, int in_web) {
    pr_app_web_flag(in_web);
    ost_test::TempDir work;
    TmFlow::select_customer("1");
    TmFlow::go("qty", 1);
    TmFlow::retype("99");
    TmFlow::step([in_web, &work] {
        EXPECT_EQ(sm_prop_get_int(sm_prop_id_app(), sm_prop_name_to_id("in_web")), in_web);
        char* old = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(work.path().c_str()), 0);
        EXPECT_EQ(sm_tm_export_data_fp(), 0);
        EXPECT_EQ(chdir(old), 0);
        std::free(old);
        EXPECT_EQ(sm_tm_ap_exported(sm_prop_id("qty")), in_web);
        EXPECT_EQ(sm_tm_ap_exported(sm_prop_id("cust_id")), in_web);
    });
    TmFlow::keys({PF7});
    if (in_web == 0) TmFlow::keys({BACK, XMIT});  // OK
    TmFlow::step([flow, in_web] {
        EXPECT_EQ(seen("Discard all changes?"), in_web == 0) << g_screens.back();
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
        EXPECT_TRUE(flow->orders_are(kOrdersAtStart));
    });
    TmFlow::keys({EXIT});
    flow->run();
    pr_app_web_flag(0);
}

TEST_P(TmFlow, OffTheWebCloseAsksAndExportMarksNothing) { web_close_flow(this, 0); }
TEST_P(TmFlow, OnTheWebCloseDiscardsWithoutAskingAndExportMarksItsWidgets) { web_close_flow(this, 1); }

// Closing the screen finishes its transaction, which closes the cursors its
// SELECT declared (their names read from the statements sent).
TEST_P(TmFlow, ClosingTheScreenFinishesTheTransactionAndClosesItsCursors) {
    step([this] { recorder_ = std::make_unique<tm_test::DbmsRecorder>(); });
    select_customer("1");
    std::vector<std::string> cursors;
    step([this, &cursors] {
        EXPECT_EQ(field("name"), "Ann");
        const std::string declare = "declare ";
        const std::string select = " cursor for select ";
        for (const std::string& sent : recorder_->lines()) {
            const size_t end = sent.find(select);
            if (sent.rfind(declare, 0) == 0 && end != std::string::npos)
                cursors.push_back(sent.substr(declare.size(), end - declare.size()));
        }
        recorder_.reset();
        EXPECT_EQ(cursors.size(), 2u) << "a cursor for each table view";
        for (const std::string& cursor : cursors) EXPECT_EQ(dm_is_cursor(cursor.c_str()), 1) << cursor;
    });
    keys({EXIT});
    run();
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(tm_current(), nullptr);
    EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "");
    for (const std::string& cursor : cursors) EXPECT_EQ(dm_is_cursor(cursor.c_str()), 0) << cursor;
}

// A second screen whose link is a server link with join_type left: the
// customer and the order come from one SELECT with an outer join (one row
// of it on the screen), so a customer without orders shows with empty order
// fields. The join is sent in the ODBC escape for outer joins, which the
// built-in engine does not read.
TEST_P(TmFlow, AServerLinkWithALeftJoinShowsACustomerWithoutOrders) {
    if (!GetParam().odbc) GTEST_SKIP() << "the built-in engine reads no outer-join escape";
    select_customer("3");
    step([] {
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
        EXPECT_EQ(field("name"), "Cy");
        EXPECT_EQ(field("order_id", 1), "");
        EXPECT_EQ(field("qty", 1), "");
    });
    keys({EXIT});
    tm_test::OrderScreen options;
    options.link_type = "srv";
    options.join_type = "left";
    options.ord_rows = 1;
    run(options);
}

INSTANTIATE_TEST_SUITE_P(Engines, TmFlow, ::testing::Values(Engine{"vdb", false}, Engine{"SQLite", true}),
                         [](const ::testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tm_flow
