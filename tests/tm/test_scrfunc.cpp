// Screen transactions: started on screen entry, made current again when the
// screen is back on top, finished when it closes; and the SQL-listing run of
// a screen.
#include <string>
#include <vector>

#include "foundation/executive.h"
#include "sm_input.h"
#include "sm_window.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

class TmScreenFunctions : public TmHookTest {
protected:
    // The order screen in window `window` (plain screens below it).
    ScreenRecord* open_in_window(int window, const OrderScreen& options = {}) {
        for (int k = 0; k < window; ++k) push(ScreenBuilder("below" + std::to_string(k)));
        return push(order_screen(options));
    }
    static std::vector<std::string> transactions() {
        std::vector<std::string> names;
        for (TmTransaction* t = tm_transactions(); t != nullptr; t = t->next) names.push_back(t->name);
        return names;
    }
    static std::string current() { return tm_current() != nullptr ? tm_current()->name : ""; }
    TmScriptModel model{"tmtest"};
};

TEST_F(TmScreenFunctions, TheScreenTransactionNameIsWindowAndBareName) {
    struct Case {
        const char* what;
        int window;
        const char* name;
        const char* want;
    };
    const Case cases[] = {
        {"window 3", 3, "orders", "3_orders"},
        {"directory dropped", 0, "forms/orders", "0_orders"},
        {"white space", 1, "my orders\tnow", "1_my_orders_now"},
        {"cut at 31", 0, "a_name_of_more_than_thirty_one_characters", "0_a_name_of_more_than_thirty_on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < c.window; ++k) push(ScreenBuilder("below"));
        ScreenRecord* screen = push(ScreenBuilder(c.name));
        char buffer[TM_SCREEN_NAME_SIZE];
        EXPECT_STREQ(tm_screen_transaction_name(screen, buffer, sizeof buffer), c.want);
        for (int k = 0; k <= c.window; ++k) screens.pop();
    }
}

TEST_F(TmScreenFunctions, EntryStartsAndCloseFinishesEveryTransactionOfTheScreen) {
    open_in_window(3);
    EXPECT_EQ(tm_request_hook(5, K_ENTRY, 0, 0, nullptr), 0);
    EXPECT_EQ(transactions(), (std::vector<std::string>{"3_orders"}));
    EXPECT_EQ(current(), "3_orders");
    ASSERT_EQ(sm_tm_command("START second"), 0);
    EXPECT_EQ(transactions().size(), 2u);
    // A window opening above (exit with K_EXPOSE) finishes nothing.
    EXPECT_EQ(sm_tm_scr_func(K_EXIT | K_EXPOSE), 0);
    EXPECT_EQ(transactions().size(), 2u);
    EXPECT_EQ(sm_tm_scr_func(K_EXIT), 0);
    EXPECT_TRUE(transactions().empty());
    EXPECT_TRUE(shown().empty()) << shown().front();
}

// A failure that the screen's transaction kept from its last command does
// not stop the close from making it current again and finishing it (with the
// other transaction started on the screen).
TEST_F(TmScreenFunctions, CloseFinishesATransactionWhoseLastCommandFailed) {
    open_in_window(0);
    ASSERT_EQ(sm_tm_scr_func(K_ENTRY), 0);
    EXPECT_NE(sm_tm_command("NEW ord"), 0);  // refused in the initial mode
    ASSERT_EQ(sm_tm_command("START other"), 0);
    EXPECT_EQ(transactions().size(), 2u);
    EXPECT_EQ(sm_tm_scr_func(K_EXIT), 0);
    EXPECT_TRUE(transactions().empty());
}

TEST_F(TmScreenFunctions, AScreenWithRootNoneStartsNothing) {
    OrderScreen options;
    options.root = "-none-";
    open_in_window(0, options);
    EXPECT_EQ(sm_tm_scr_func(K_ENTRY), 0);
    EXPECT_TRUE(transactions().empty());
}

TEST_F(TmScreenFunctions, BackOnTopTheScreensTransactionBecomesCurrentAgain) {
    open_in_window(1);
    ASSERT_EQ(sm_tm_scr_func(K_ENTRY), 0);
    // Its transaction is current: no command runs.
    model.clear();
    EXPECT_EQ(sm_tm_scr_func(K_ENTRY | K_EXPOSE), 0);
    EXPECT_TRUE(model.calls().empty());
    // Another one is: CHANGE back.
    ASSERT_EQ(sm_tm_command("START other"), 0);
    EXPECT_EQ(current(), "other");
    EXPECT_EQ(sm_tm_scr_func(K_ENTRY | K_EXPOSE), 0);
    EXPECT_EQ(current(), "1_orders");
}

TEST_F(TmScreenFunctions, AScreenFunctionWhileACommandRunsReportsInProgress) {
    open_in_window(0);
    tm_command_state().in_progress = true;
    EXPECT_EQ(sm_tm_scr_func(K_ENTRY), 0);
    tm_command_state().in_progress = false;
    EXPECT_TRUE(transactions().empty());
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find(tm_error_text(DM_TM_ERR_IN_PROGRESS)), std::string::npos) << shown().back();
}

Lines g_listed;
int g_listing_ops[4] = {};
int listing(int operation, const char* text) {
    if (operation >= 1 && operation <= 3) ++g_listing_ops[operation];
    if (operation == 2) g_listed.push_back(text != nullptr ? text : "");
    return 0;
}

// In SQL-listing mode entering the screen runs START, SELECT, SAVE and
// FINISH, lists their statements, closes the screen and the application and
// leaves the screen manager on the screen below.
TEST_F(TmScreenFunctions, TheListingRunListsTheWholeTransactionAndCloses) {
    OrderScreen options;
    options.model = "";
    ScreenRecord* below = push(ScreenBuilder("below"));
    push(order_screen(options));
    g_listed.clear();
    tm_listing_callback = listing;
    exec_pending_key_set(0);
    EXPECT_EQ(tm_request_hook(5, K_ENTRY, 0, 0, nullptr), 0);
    if (scr_current() == below) screens.forget_last();
    EXPECT_EQ(scr_current(), below);
    EXPECT_EQ(dm_tm_listing_sql(), 0);
    EXPECT_TRUE(transactions().empty());
    ASSERT_FALSE(g_listed.empty());
    bool select_seen = false;
    for (const std::string& s : g_listed) select_seen = select_seen || s.find("select") != std::string::npos;
    EXPECT_TRUE(select_seen) << g_listed.front();
    EXPECT_GT(g_listing_ops[1], 0);
    EXPECT_EQ(exec_pending_key(), EXEC_KEY_END);
    exec_pending_key_set(0);
}

}  // namespace
}  // namespace tm_test
