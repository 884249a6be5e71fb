// Commands refused before they run: the mode checks, bad table views, scopes
// and command words, missing transactions, other screens, and commands given
// while one runs.
#include <string>
#include <vector>

#include "sm_field.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

// Sends command strings through sm_tm_command and checks the return code, the shown messages and
// the events that reach the scripted model. SetUp leaves the order screen on top with transaction
// t1 started, then empties both recordings so that nothing from START enters an expectation. Tests
// that issue several commands clear the recordings in between, because shown lines and traced
// events add up.
class TmFailures : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        screen = push(order_screen());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its transaction.
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        model.clear();
        clear_shown();
    }
    TmScriptModel model{"tmtest", true};
    ScreenRecord* screen = nullptr;
};

// Runs 15 commands in five modes, 75 runs in all, so a changed mode rule shows up as one named
// command and mode.
TEST_F(TmFailures, ChecksEachCommandGroupAgainstEachMode) {
    struct Case {
        const char* command;
        std::vector<int> allowed;  // modes 0..4
        bool bad_command = false;  // refused in every mode as a command that takes no view
    };
    const Case cases[] = {
        {"SELECT", {0, 1, 2, 4}},
        {"VIEW", {0, 1, 2, 4}},
        {"SAVE", {1, 4}},
        {"CLOSE", {0, 1, 2, 4}},
        {"CLEAR", {0, 1, 2, 4}},
        {"FORCE_CLOSE", {0, 1, 2, 4}},
        {"NEW", {0, 1, 2, 3, 4}},
        {"NEW ord", {1}},
        {"FETCH cust", {2, 4}},
        {"CONTINUE", {2, 4}},
        {"CONTINUE_DOWN", {2, 4}},
        {"CONTINUE ord", {1, 2, 4}},
        {"COPY_FOR_UPDATE", {0, 1, 2, 3, 4}},
        {"COPY_FOR_VIEW cust", {}, true},
        {"WALK_UPDATE", {0, 1, 2, 3, 4}},
    };
    // Indexed by the mode number, so the order must match modes 0 to 4.
    static const char* const kModeNames[] = {"INITIAL_MODE", "NEW_MODE", "VIEW_MODE", "UPDATE_OLD_OCC_MODE",
                                             "UPDATE_MODE"};
    for (const Case& c : cases) {
        for (int mode = 0; mode <= 4; ++mode) {
            SCOPED_TRACE(std::string(c.command) + " in mode " + std::to_string(mode));
            // Set again on each pass, because an accepted command can leave the transaction in
            // another mode.
            ASSERT_EQ(sm_tm_set_mode(mode), 0);
            clear_shown();
            const int result = sm_tm_command(c.command);
            const bool allowed = std::find(c.allowed.begin(), c.allowed.end(), mode) != c.allowed.end();
            if (allowed) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(shown().empty());
            } else {
                EXPECT_EQ(result, -1);
                EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
                // SAVE in mode 2, for example, expects "VIEW_MODE", the DM_TM_CMD_MODE text and
                // "SAVE"; a bad command has no mode name, only the leading space.
                const std::string want = c.bad_command
                                             ? " " + msg(DM_TM_NO_SUCH_CMD) + " " + c.command
                                             : std::string(kModeNames[mode]) + " " + msg(DM_TM_CMD_MODE) + " " + c.command;
                EXPECT_EQ(shown(), (Lines{want}));
            }
        }
    }
}

TEST_F(TmFailures, SelectNamingAViewInViewModeRunsAsView) {
    ASSERT_EQ(sm_tm_set_mode(TM_VIEW_MODE), 0);
    ASSERT_EQ(sm_n_putfield("cust_id", "7"), 0);
    ASSERT_EQ(sm_tm_command("SELECT ord"), 0);
    EXPECT_EQ(model.trace(), (Lines{"TM_PRE_VIEW ord", "TM_VIEW ord", "TM_POST_VIEW ord"}));
    // Below an empty parent occurrence, which holds no row, the view is cleared instead.
    model.clear();
    ASSERT_EQ(sm_n_putfield("cust_id", ""), 0);
    ASSERT_EQ(sm_tm_command("SELECT ord"), 0);
    // Only the middle event differs; the PRE and POST events of the view still come.
    EXPECT_EQ(model.trace(), (Lines{"TM_PRE_VIEW ord", "TM_CLEAR ord", "TM_POST_VIEW ord"}));
}

TEST_F(TmFailures, ComposesTheMessageOfAFailureBeforeTheCommandRuns) {
    const std::string long_scope(300, 'X');
    // 12 characters plus 300 make 312, more than the 252 at which the expected message is cut.
    const std::string long_command = "SELECT cust " + long_scope;
    struct Case {
        std::string command;
        std::string message;
    };
    const Case cases[] = {
        {"FETCH", msg(DM_BAD_ARGS)},
        {"SELECT cust NOPE", " " + msg(DM_TM_NO_SUCH_SCOPE) + " SELECT cust NOPE"},
        {"SELECT nope", " " + msg(DM_TM_NO_SUCH_TV) + " SELECT nope"},
        {"FROB cust", " " + msg(DM_TM_NO_SUCH_CMD) + " FROB cust"},
        {long_command, (" " + msg(DM_TM_NO_SUCH_SCOPE) + " " + long_command).substr(0, 252)},
    };
    // Update mode accepts both SELECT and FETCH, so these refusals come from the words after the
    // mode check.
    ASSERT_EQ(sm_tm_set_mode(TM_UPDATE_MODE), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 20));
        clear_shown();
        EXPECT_EQ(sm_tm_command(c.command.c_str()), -1);
        EXPECT_EQ(shown(), (Lines{c.message}));
    }
}

TEST_F(TmFailures, WithoutATransactionOrFromAnotherScreen) {
    ScreenBuilder other("other");
    other.field("x", 1, 1, 5);
    push(other);
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
    EXPECT_EQ(shown(), (Lines{" " + msg(DM_TM_WRONG_FORM) + " SELECT"}));
    // The transaction belongs to the order screen, so that screen must be current again before
    // FINISH.
    screens.pop();
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    clear_shown();
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
    // Without a transaction the message stands alone, with neither leading space nor command.
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_NO_TRANSACTION)}));
}

TEST_F(TmFailures, ACommandFromAModelDuringACommandIsRefused) {
    // The model answers cust's TM_SELECT by issuing CLEAR itself, while SELECT is still running.
    model.on(TM_SELECT, TmModelReply().with_rows(1).with_command("CLEAR"), "cust");
    EXPECT_EQ(sm_tm_command("SELECT"), -1);
    EXPECT_EQ(model.command_results(), (std::vector<int>{-1}));
    // The outer command ran to its end: its status stopped the select at cust,
    // and the POST_ event still came. The refused call and the outer command
    // each showed the message.
    EXPECT_EQ(model.trace(), (Lines{"TM_PRE_SELECT cust", "TM_PRE_SELECT ord", "TM_SELECT cust", "TM_POST_SELECT cust",
                                    "TM_POST_SELECT ord"}));
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_IN_PROGRESS), msg(DM_TM_IN_PROGRESS)}));
    model.clear();
    clear_shown();
    // The same CLEAR succeeds once SELECT has returned, so the in-progress state does not outlast
    // the failed command.
    EXPECT_EQ(sm_tm_command("CLEAR"), 0);
    EXPECT_EQ(model.trace().front(), "TM_PRE_CLEAR cust");
    EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace tm_test
