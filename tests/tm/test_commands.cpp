// Transaction commands on the customer and order screen, as event traces of
// the scripted model: the commands' walks, modes and results.
#include <string>
#include <vector>

#include "dm_sql.h"
#include "sm_field.h"
#include "support/tempdir.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

// Sends whole command strings through sm_tm_command and compares the events logged by the scripted
// model with expected lists, along with the resulting mode, counts and field texts. SetUp pushes
// the customer and order screen; start() then opens t1 with an empty trace, and start_selected()
// goes on to update mode with one cust row. Replies registered on the model steer a walk by
// reporting rows, giving answers or running code in the middle of an event. Tests that need
// another screen reset the transactions, pop this one and push their own.
class TmCommands : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        screen = push(order_screen());
    }
    // START t1 and forget what it delivered.
    void start() {
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        model.clear();
        clear_shown();
    }
    // START, then SELECT with cust reporting one row (mode 4).
    void start_selected() {
        start();
        model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        ASSERT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
        model.clear();
    }
    // Constructed with the fixture, so it is in place before SetUp pushes the screen that names
    // it.
    TmScriptModel model{"tmtest", true};
    ScreenRecord* screen = nullptr;
};

// START names no view here, so the root comes from the links: cust is the parent, and the walk
// goes from it to ord.
TEST_F(TmCommands, StartCreatesTheTransactionAndReachesEveryView) {
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "t1");
    EXPECT_STREQ(sm_tm_pinquire(TM_ROOT_NAME), "cust");
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
    EXPECT_STREQ(sm_tm_pinquire(TM_TRANS_MODEL_NAME), "tmtest");
    EXPECT_EQ(model.trace(), (Lines{"TM_START cust", "TM_START ord"}));
}

// With the screen's model blank, START settles on dm_rec1 until sm_tm_default_model names another.
// The remaining source, a model named by the screen, is what the fixture's other tests run on.
TEST_F(TmCommands, TheModelNameComesFromTheScreenTheDefaultOrTheEngine) {
    tm_reset_all();
    screens.pop();
    OrderScreen no_model;
    no_model.model = "";
    push(order_screen(no_model));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_TRANS_MODEL_NAME), "dm_rec1");
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    sm_tm_default_model("mymodel");
    ASSERT_EQ(sm_tm_command("START t2"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_TRANS_MODEL_NAME), "mymodel");
    // An empty name reads back the default set above.
    EXPECT_STREQ(sm_tm_default_model(""), "mymodel");
}

// The links are created in the reverse of tree order, b to c before a to b, so the expected a, b,
// c must come from the table names they hold and not from their place on the screen.
TEST_F(TmCommands, StartReachesAChainEvenWhenTheHookFunctionClaimsEvents) {
    tm_reset_all();
    screens.pop();
    ScreenBuilder b("chain");
    b.screen_tm(DM_TRAN_MODEL, "tmtest");
    b.link("l1", 1, 1).tm(DM_PTABLE, "b").tm(DM_CHTABLE, "c").tm(DM_LTYPE, "seq");
    b.link("l2", 2, 1).tm(DM_PTABLE, "a").tm(DM_CHTABLE, "b").tm(DM_LTYPE, "seq");
    b.field("fa", 3, 1, 5).field("fb", 4, 1, 5).field("fc", 5, 1, 5);
    // Elements are numbered as they are created: the two links take 1 and 2, so fa, fb and fc are
    // 3, 4 and 5.
    b.table_view("a", {3}).tm(DM_HOOK_FN, "hook");
    b.table_view("b", {4}).tm(DM_HOOK_FN, "hook");
    b.table_view("c", {5}).tm(DM_HOOK_FN, "hook");
    push(b);
    TmScriptModel hook("hook");
    hook.default_result(TM_OK);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    EXPECT_EQ(hook.trace(), (Lines{"TM_START a", "TM_START b", "TM_START c"}));
    EXPECT_EQ(model.trace(), (Lines{"TM_START a", "TM_START b", "TM_START c"}));
    hook.clear();
    model.clear();
    // The hook answers TM_OK to everything. That ends the delivery of a walk event, so the model
    // hears nothing, whereas TM_START above went on from the hook to the model.
    ASSERT_EQ(sm_tm_command("WALK_SELECT"), 0);
    EXPECT_EQ(hook.trace(), (Lines{"TM_WALK_SELECT a", "TM_WALK_SELECT b", "TM_WALK_SELECT c"}));
    EXPECT_TRUE(model.calls().empty());
}

TEST_F(TmCommands, StartWithAnExistingNameReusesTheTransaction) {
    start_selected();
    // The second START moves the root from cust to ord, so its walk begins at ord and cust hears
    // no new event.
    ASSERT_EQ(sm_tm_command("START t1 ord"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_ROOT_NAME), "ord");
    // The views made before are kept: ord is known without a walk reaching it again.
    EXPECT_NE(tm_tv_lookup("cust"), nullptr);
    EXPECT_EQ(model.trace(), (Lines{"TM_START ord"}));
}

TEST_F(TmCommands, FinishFreesTheTransactionAndClosesItsSelectCursor) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    start();
    // The reply declares a cursor while TM_SELECT is being delivered and stores its name in
    // TM_SV_SELECT_CURSOR, which gives FINISH a live select cursor to close.
    model.on(TM_SELECT, TmModelReply().with_rows(1).with_effect([](const ost_test::TmModelCall&) {
                 ASSERT_EQ(dm_dbms("DECLARE CURSOR tm_sel FOR SELECT cust_id FROM customers"), 0);
                 ASSERT_EQ(sm_tm_pset(TM_SV_SELECT_CURSOR, "tm_sel"), 0);
             }),
             "cust");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(dm_is_cursor("tm_sel"), 1);
    rec.clear_log();
    model.clear();
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    // The common model always hears FINISH and queues the cursors' release,
    // which the model claims.
    EXPECT_EQ(model.trace(), (Lines{"TM_FINISH cust", "TM_GIVE_UP_SEL_CURSOR cust", "TM_GIVE_UP_SAVE_CURSOR cust",
                                    "TM_FINISH ord", "TM_GIVE_UP_SEL_CURSOR ord", "TM_GIVE_UP_SAVE_CURSOR ord"}));
    EXPECT_EQ(dm_is_cursor("tm_sel"), 0);
    // With the transaction gone there is no current one, so the mode reads 0 and a further command
    // is refused with -1.
    EXPECT_EQ(tm_current(), nullptr);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), 0);
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
}

// The second screen is built exactly like the first, but t1 belongs to the one that was popped. A
// like-named screen is therefore not enough, and the SELECT is refused with a message that ends in
// the command's name.
TEST_F(TmCommands, ATransactionWhoseScreenWasFreedRefusesCommands) {
    start_selected();
    screens.pop();
    push(order_screen());
    clear_shown();
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
    EXPECT_EQ(shown(), (Lines{" " + msg(DM_TM_WRONG_FORM) + " SELECT"}));
    // A new transaction on the new screen works as ever.
    ASSERT_EQ(sm_tm_command("START t2"), 0);
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
}

// A state that is already pushed is refused with -1, yet -2 still goes through after the second -1
// has failed, so the two are kept apart. A current view is needed before either call.
TEST_F(TmCommands, PushingAFillStateTwiceFails) {
    start();
    ASSERT_NE(tm_current_tv(), nullptr);
    EXPECT_EQ(tm_fill_state(-1), 0);
    EXPECT_EQ(tm_fill_state(-1), -1);
    EXPECT_EQ(tm_fill_state(-2), 0);
    EXPECT_EQ(tm_fill_state(-2), -1);
}

TEST_F(TmCommands, SelectDeliversOverTheTreeAndCountsTheFirstViewsRows) {
    start();
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    std::vector<std::pair<int, int>> at_select;
    model.on(TM_SELECT, TmModelReply().with_effect([&](const ost_test::TmModelCall& c) { at_select.push_back({c.occ, c.occ_count}); }),
             "ord");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(model.trace(), (Lines{"TM_PRE_SELECT cust", "TM_PRE_SELECT ord", "TM_SELECT cust", "TM_SELECT ord",
                                    "TM_POST_SELECT cust", "TM_POST_SELECT ord"}));
    // Index 2 is TM_SELECT cust, after the two TM_PRE_SELECT events. The event is delivered at
    // occurrence 1 with a count of 0 because its rows are not known yet. ord sees 0 as well,
    // although cust has just reported one row, so the count seen in an event belongs to its own
    // view; after the command TM_OCC_COUNT gives cust's 1.
    EXPECT_EQ(model.calls()[2].occ, 1);
    EXPECT_EQ(model.calls()[2].occ_count, 0);
    EXPECT_EQ(at_select, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
    EXPECT_EQ(sm_tm_inquire(TM_OCC_COUNT), 1);
}

TEST_F(TmCommands, ViewNewAndClearSetTheirModes) {
    struct Case {
        const char* command;
        Lines trace;
        int mode;
    };
    // No reply gives cust any rows, so VIEW sends TM_CLEAR to ord where it would otherwise send
    // TM_VIEW. The other three commands do not depend on rows and deliver the same event to both
    // views.
    const Case cases[] = {
        {"VIEW", {"TM_PRE_VIEW cust", "TM_PRE_VIEW ord", "TM_VIEW cust", "TM_CLEAR ord", "TM_POST_VIEW cust",
                  "TM_POST_VIEW ord"}, TM_VIEW_MODE},
        {"NEW", {"TM_PRE_NEW cust", "TM_PRE_NEW ord", "TM_NEW cust", "TM_NEW ord", "TM_POST_NEW cust",
                 "TM_POST_NEW ord"}, TM_NEW_MODE},
        {"CLEAR", {"TM_PRE_CLEAR cust", "TM_PRE_CLEAR ord", "TM_CLEAR cust", "TM_CLEAR ord", "TM_POST_CLEAR cust",
                   "TM_POST_CLEAR ord"}, TM_INITIAL_MODE},
        {"RELEASE", {"TM_PRE_RELEASE cust", "TM_PRE_RELEASE ord", "TM_RELEASE cust", "TM_RELEASE ord",
                     "TM_POST_RELEASE cust", "TM_POST_RELEASE ord"}, TM_INITIAL_MODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        start();
        EXPECT_EQ(sm_tm_command(c.command), 0);
        EXPECT_EQ(model.trace(), c.trace);
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), c.mode);
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

// Each phase covers the whole tree before the next begins, and all four reach both views even when
// nothing changed; the sign of that is TM_SAVE_COUNT staying 0. The mode stays at update.
TEST_F(TmCommands, SaveWithNothingChanged) {
    start_selected();
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(model.trace(), (Lines{"TM_PRE_SAVE cust", "TM_PRE_SAVE ord", "TM_SAVE cust", "TM_SAVE ord",
                                    "TM_SAVE_ENDING cust", "TM_SAVE_ENDING ord", "TM_POST_SAVE cust",
                                    "TM_POST_SAVE ord"}));
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 0);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
}

TEST_F(TmCommands, TheSavingFlagLastsUntilPostSaveHasBeenDelivered) {
    start_selected();
    std::vector<bool> saving;
    for (int event : {TM_PRE_SAVE, TM_SAVE, TM_SAVE_ENDING, TM_POST_SAVE})
        model.on(event, TmModelReply().with_effect([&](const ost_test::TmModelCall&) {
            // Runs while the event is being delivered, so it reads the flag in the middle of the
            // command. The replies are bound to cust alone, which gives one reading for each of
            // the four events although ord receives them too.
            saving.push_back(tm_command_state().saving);
        }), "cust");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(saving, (std::vector<bool>{false, true, true, true}));
    EXPECT_FALSE(tm_command_state().saving);
}

// Once cust answers TM_CLOSE with an action, ord is not asked. Discard and save each walk both
// views and end in initial mode, while cancel goes straight to TM_POST_CLOSE and stays in update
// mode. The save branch runs TM_SAVE and TM_SAVE_ENDING without the TM_PRE_SAVE and TM_POST_SAVE
// of the SAVE command.
TEST_F(TmCommands, CloseFollowsTheModelsAnswer) {
    const Lines asked{"TM_PRE_CLOSE cust", "TM_PRE_CLOSE ord", "TM_CLOSE cust"};
    struct Case {
        const char* what;
        int value;
        Lines after;
        int mode;
    };
    const Case cases[] = {
        {"discard", TM_DISCARD_ACTION, {"TM_DISCARD cust", "TM_DISCARD ord", "TM_POST_CLOSE cust", "TM_POST_CLOSE ord"},
         TM_INITIAL_MODE},
        {"cancel", TM_EXIT_ACTION, {"TM_POST_CLOSE cust", "TM_POST_CLOSE ord"}, TM_UPDATE_MODE},
        {"save", TM_SAVE_ACTION, {"TM_SAVE cust", "TM_SAVE ord", "TM_SAVE_ENDING cust", "TM_SAVE_ENDING ord",
                                  "TM_POST_CLOSE cust", "TM_POST_CLOSE ord"}, TM_INITIAL_MODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_selected();
        model.once(TM_CLOSE, TmModelReply().with_value(c.value), "cust");
        EXPECT_EQ(sm_tm_command("CLOSE"), 0);
        Lines want = asked;
        want.insert(want.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(model.trace(), want);
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), c.mode);
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

// A model answering a close action outside 0..3 fails the close: the log
// names the bad action, then the close step's failure, then the command's.
TEST_F(TmCommands, ACloseActionOutsideTheFourFailsTheClose) {
    ost_test::TempDir dir;
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, (dir.path() + "/tm.log").c_str()), 0);
    // START and SELECT in here each begin an empty log, and so does CLOSE, so the entries read
    // below come from CLOSE alone.
    start_selected();
    model.once(TM_CLOSE, TmModelReply().with_value(7), "cust");
    EXPECT_EQ(sm_tm_command("CLOSE"), -1);
    Lines log;
    // Entries count from 1 and sm_tm_error_next() is the number the next one would get, so the
    // last entry is one below it.
    for (int n = 1; n < sm_tm_error_next(); ++n)
        log.push_back(std::string(sm_tm_error_caller(n)) + ": " + sm_tm_error_text(n));
    EXPECT_EQ(log, (Lines{"tm: do_close: " + msg(DM_TM_BAD_CLOSE_ACTION), "tm: do_close: " + msg(DM_TM_GENERAL),
                          "tm: sm_tm_command: " + msg(DM_TM_CLOSE_ERROR)}));
    // Takes the log off the file before dir, which holds it, goes out of scope.
    sm_tm_errorlog(TM_ERR_FILE, 0, "");
}

// The trace is that of CLOSE answered with discard, less the TM_CLOSE event itself.
TEST_F(TmCommands, ForceCloseDiscardsWithoutAsking) {
    start_selected();
    ASSERT_EQ(sm_tm_command("FORCE_CLOSE"), 0);
    EXPECT_EQ(model.trace(), (Lines{"TM_PRE_CLOSE cust", "TM_PRE_CLOSE ord", "TM_DISCARD cust", "TM_DISCARD ord",
                                    "TM_POST_CLOSE cust", "TM_POST_CLOSE ord"}));
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
}

// CONTINUE first runs a full close. No reply answers TM_CLOSE, so both views are asked and then
// discarded. Next it fetches for the root, and the select walk starts at ord because cust already
// has its rows; the count of 2 comes from TM_FETCH.
TEST_F(TmCommands, ContinueFetchesTheRootsServerViewThenSelectsBelow) {
    start_selected();
    model.on(TM_FETCH, TmModelReply().with_rows(2), "cust");
    ASSERT_EQ(sm_tm_command("CONTINUE"), 0);
    EXPECT_EQ(model.trace(), (Lines{"TM_PRE_CLOSE cust", "TM_PRE_CLOSE ord", "TM_CLOSE cust", "TM_CLOSE ord",
                                    "TM_DISCARD cust", "TM_DISCARD ord", "TM_POST_CLOSE cust", "TM_POST_CLOSE ord",
                                    "TM_FETCH cust", "TM_PRE_SELECT ord", "TM_SELECT ord", "TM_POST_SELECT ord"}));
    EXPECT_EQ(sm_tm_inquire(TM_OCC_COUNT), 2);

    // No rows: nothing below is touched.
    model.clear();
    // A later reply for the same event and view replaces the earlier one, so this fetch finds no
    // rows and the command ends there.
    model.on(TM_FETCH, TmModelReply().with_rows(0), "cust");
    ASSERT_EQ(sm_tm_command("CONTINUE"), 0);
    EXPECT_EQ(model.trace().back(), "TM_FETCH cust");
}

TEST_F(TmCommands, AnEmptyHeadClearsTheViewsBelowIt) {
    for (const int clear_no_select : {1, 0}) {
        SCOPED_TRACE(clear_no_select);
        sm_tm_clear_no_select(clear_no_select);
        start();
        ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
        ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
        model.on(TM_SELECT, TmModelReply().with_rows(0), "cust");
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        EXPECT_EQ(model.trace(), (Lines{"TM_PRE_SELECT cust", "TM_PRE_SELECT ord", "TM_SELECT cust", "TM_CLEAR ord",
                                        "TM_POST_SELECT cust", "TM_POST_SELECT ord"}));
        char text[64];
        sm_n_getfield(text, "cust_id");
        // The setting decides about the head's own fields alone: with 1 the empty select wipes
        // cust_id, with 0 the typed 17 stays.
        EXPECT_STREQ(text, clear_no_select != 0 ? "" : "17");
        sm_i_getfield(text, "qty", 2);
        EXPECT_STREQ(text, "");  // ord is cleared either way
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

TEST_F(TmCommands, ClearEmptiesEveryArrayWhateverTheFastClearSetting) {
    // The arrays of ord are not joined here, so a clear of one array's group
    // does not reach the other: each is cleared on its own turn.
    for (const int fast : {1, 0, 9999}) {
        SCOPED_TRACE(fast);
        dm_set_tm_clear_fast(fast);
        start();
        ASSERT_EQ(sm_i_putfield("order_id", 1, "501"), 0);
        ASSERT_EQ(sm_i_putfield("qty", 2, "7"), 0);
        ASSERT_EQ(sm_n_putfield("name", "Ada"), 0);
        ASSERT_EQ(sm_tm_command("CLEAR"), 0);
        char text[64];
        // The arrays were filled at different occurrences, order_id at 1 and qty at 2, so a clear
        // that reached just one array, or just the first occurrence, would show up here.
        for (auto [name, occurrence] : {std::pair{"order_id", 1}, std::pair{"qty", 2}, std::pair{"name", 1}}) {
            sm_i_getfield(text, name, occurrence);
            EXPECT_STREQ(text, "") << name;
        }
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

// Walk commands send one event to each view with no events before or after it, and naming a view
// limits the walk to that view and those below it. One transaction serves all the cases, so the
// trace is cleared for each.
TEST_F(TmCommands, TheWalkCommandsDeliverInTheirOrders) {
    start();
    struct Case {
        const char* command;
        Lines trace;
    };
    const Case cases[] = {
        {"WALK_DELETE", {"TM_WALK_DELETE cust", "TM_WALK_DELETE ord"}},
        {"WALK_INSERT", {"TM_WALK_INSERT cust", "TM_WALK_INSERT ord"}},
        {"WALK_SELECT", {"TM_WALK_SELECT cust", "TM_WALK_SELECT ord"}},
        {"WALK_UPDATE", {"TM_WALK_UPDATE cust", "TM_WALK_UPDATE ord"}},
        {"WALK_SELECT ord", {"TM_WALK_SELECT ord"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        model.clear();
        EXPECT_EQ(sm_tm_command(c.command), 0);
        EXPECT_EQ(model.trace(), c.trace);
    }
}


// SELECT naming a view with VALIDATE_TV in update mode: when the view hangs on
// a server link the close step runs only below it, so the view's own changes
// are neither asked about nor discarded; through a sequential link it is
// closed like any named view.
TEST_F(TmCommands, ValidatingAViewOnAServerLinkClosesOnlyBelowIt) {
    struct ValidateCase {
        const char* link;
        Lines trace;
    };
    // ord has no views below it, so closing only below it delivers no event at all and the srv
    // trace is just the select step. With seq the close step comes first and covers ord itself.
    const ValidateCase cases[] = {
        {"srv", {"TM_PRE_SELECT ord", "TM_SELECT ord", "TM_POST_SELECT ord"}},
        {"seq",
         {"TM_PRE_CLOSE ord", "TM_CLOSE ord", "TM_DISCARD ord", "TM_POST_CLOSE ord", "TM_PRE_SELECT ord",
          "TM_SELECT ord", "TM_POST_SELECT ord"}},
    };
    for (const ValidateCase& c : cases) {
        SCOPED_TRACE(c.link);
        // The fixture's screen has to give way to one with this case's link type. Transactions are
        // reset before it is popped, since one left open would refuse commands once its screen is
        // gone.
        tm_reset_all();
        screens.pop();
        OrderScreen options;
        options.link_type = c.link;
        screen = push(order_screen(options));
        start_selected();
        ASSERT_EQ(sm_tm_command("SELECT ord VALIDATE_TV"), 0);
        EXPECT_EQ(model.trace(), c.trace);
    }
}

// A server-view head that fetches nothing clears the server views nested
// below it, until the walk comes back up to the empty head's depth: a sibling
// of the empty head (or of its parent) selects again.
TEST_F(TmCommands, AnEmptyHeadClearsOnlyTheViewsNestedBelowIt) {
    tm_reset_all();
    screens.pop();
    // v0 -> v1 -> v2, and v0 -> v3, all through sequential links.
    ScreenBuilder b("tree");
    b.screen_tm(DM_TRAN_MODEL, "tmtest");
    const std::pair<const char*, const char*> links[] = {{"v0", "v1"}, {"v1", "v2"}, {"v0", "v3"}};
    for (int n = 0; n < 3; ++n)
        b.link("l" + std::to_string(n + 1), 1, n + 1)
            .tm(DM_PTABLE, links[n].first).tm(DM_CHTABLE, links[n].second).tm(DM_LTYPE, "seq");
    for (int i = 0; i < 4; ++i) {
        const std::string name = "v" + std::to_string(i);
        // Each view gets one field. Straight after the field is added, element_count() is that
        // field's own number, so with the three links in front v0 holds element 4 and v3 holds
        // element 7.
        b.field("f" + std::to_string(i), 2, 10 * i + 1, 4).tm(DM_COLUMN, "c").tm(DM_INSELECT, "Y");
        b.table_view(name, {b.element_count()}).tm(DM_TBLNAME, "t" + name);
    }
    push(b);
    struct EmptyCase {
        const char* empty;  // the view that fetches no rows
        Lines selects;      // the views' events in walk order
    };
    // With v1 empty, v2 at depth 2 is cleared, and v3 at depth 1 is level with v1 again and
    // selects. With v0 empty the other three all lie deeper and are cleared. v2 has nothing below
    // it, so its being empty clears nothing.
    const EmptyCase cases[] = {
        {"v0", {"TM_SELECT v0", "TM_CLEAR v1", "TM_CLEAR v2", "TM_CLEAR v3"}},
        {"v1", {"TM_SELECT v0", "TM_SELECT v1", "TM_CLEAR v2", "TM_SELECT v3"}},
        {"v2", {"TM_SELECT v0", "TM_SELECT v1", "TM_SELECT v2", "TM_SELECT v3"}},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.empty);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        for (int i = 0; i < 4; ++i) {
            const std::string name = "v" + std::to_string(i);
            const bool rows = name != c.empty;
            // i and rows are captured by value because the effect runs during the SELECT below,
            // when this loop's variables are gone.
            model.on(TM_SELECT, TmModelReply().with_rows(rows ? 1 : 0).with_effect([i, rows](const ost_test::TmModelCall&) {
                         if (rows) sm_n_putfield(("f" + std::to_string(i)).c_str(), "x");
                     }),
                     name);
        }
        // Drops the logged calls but not the replies just registered; the SELECT still needs
        // those.
        model.clear();
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        Lines selects;
        // Leaves out the events before and after the select phase, so the list shows just which
        // views were selected and which were cleared.
        for (const auto& call : model.calls())
            if (call.event == TM_SELECT || call.event == TM_CLEAR)
                selects.push_back(std::string(sm_tm_event_name(call.event)) + " " + call.view);
        EXPECT_EQ(selects, c.selects);
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

}  // namespace
}  // namespace tm_test
