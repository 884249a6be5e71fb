// The state interface: inquire codes read and written by the public readers
// and writers, and the process-wide switches.
#include <cstring>
#include <string>
#include <vector>

#include "tm_test_support.h"

namespace tm_test {
namespace {

class TmState : public TmTest {
protected:
    void start() {
        push(order_screen());
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        clear_shown();
    }
    TmScriptModel model{"tmtest", true};
};

TEST_F(TmState, ReadsAndWritesByCode) {
    start();
    EXPECT_EQ(sm_tm_inquire(TM_TRAN_NAME), -1);  // a text code
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);      // which that recorded
    ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_STATUS), "");  // an integer code
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_BAD_MEMBER)}));

    struct Case {
        const char* what;
        int code;
        int value;
        int want;       // of the set
        int read_back;  // by sm_tm_inquire afterwards
    };
    const Case cases[] = {
        {"a status", TM_STATUS, 3, 0, 3},
        {"a proposed status leaves a set one", TM_PROPOSE_STATUS, -1, 0, 3},
        {"a flag reads its bit", TM_EMSG_USED, 1, 0, 2},
        {"another flag", TM_SUPPRESS_MODE_CHANGE, 7, 0, 4},
        {"a value", TM_VALUE, 12, 0, 12},
        {"an occurrence of the current view", TM_OCC, 5, 0, 5},
        {"a code that cannot be set", TM_CURRENT_MODE, 1, -1, TM_INITIAL_MODE},
        {"no such code", 99, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_tm_iset(c.code, c.value), c.want);
        EXPECT_EQ(sm_tm_inquire(c.code == TM_PROPOSE_STATUS ? TM_STATUS : c.code), c.read_back);
    }
    ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
    ASSERT_EQ(sm_tm_iset(TM_PROPOSE_STATUS, -1), 0);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
}

TEST_F(TmState, TextsAreCopiedAndCheckedOnTheWayBack) {
    start();
    EXPECT_EQ(sm_tm_pset(TM_BUFFER, "abc"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_BUFFER), "abc");
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "first"), 0);
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "second"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "first");
    EXPECT_EQ(sm_tm_pset(TM_BUFFER, nullptr), -1);
    EXPECT_EQ(sm_tm_pset(TM_TRAN_NAME, "x"), -1);
    // A text of 256 characters is kept but does not read back.
    EXPECT_EQ(sm_tm_pset(TM_USER_BUFFER, std::string(256, 'u').c_str()), -2);
    EXPECT_STREQ(sm_tm_pinquire(TM_USER_BUFFER), "");

    // Copying: the 31-character name of a transaction.
    const std::string name(31, 'n');
    ASSERT_EQ(sm_tm_command(("START " + name).c_str()), 0);
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buffer, 31), 0);
    EXPECT_EQ(std::string(buffer), name);
    EXPECT_EQ(buffer[32], '#');  // 32 bytes copied
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buffer, 30), -1);
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, nullptr, 31), -10);
    EXPECT_EQ(sm_tm_pcopy(TM_STATUS, buffer, 31), -19);
}

TEST_F(TmState, WithoutATransaction) {
    char buffer[8];
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
    EXPECT_EQ(sm_tm_inquire(TM_TRAN_NAME), 0);
    EXPECT_EQ(sm_tm_iset(TM_STATUS, 1), -2);
    EXPECT_EQ(sm_tm_pset(TM_BUFFER, "x"), -2);
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buffer, 7), -6);
    EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "");
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_NO_TRANSACTION), msg(DM_TM_NO_TRANSACTION)}));
}

TEST_F(TmState, SwitchSettersReturnThePreviousOrTheNewValue) {
    struct Case {
        const char* what;
        int (*set)(int);
        int value;
        int want;
    };
    const Case cases[] = {
        {"clear without select: previous", sm_tm_clear_no_select, 0, 1},
        {"clear without select, again", sm_tm_clear_no_select, 1, 0},
        {"clear without select, a value it does not take", sm_tm_clear_no_select, 5, 1},
        {"fast clear: new", dm_set_tm_clear_fast, 1, 1},
        {"fast clear, a value it does not take", dm_set_tm_clear_fast, 7, 1},
        {"fast clear 9999", dm_set_tm_clear_fast, 9999, 9999},
        {"synchronisation: new", sm_tm_synchronization, 0, 0},
        {"synchronisation, a value it does not take", sm_tm_synchronization, 3, 0},
        {"old before-image context: previous", sm_tm_old_bi_context, 1, 0},
        {"old before-image context, again", sm_tm_old_bi_context, 0, 1},
        {"protect elements: new", dm_set_tm_protect_elements, 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.set(c.value), c.want) << c.what;
    EXPECT_EQ(sm_tm_update_pkey(), 0);
    EXPECT_EQ(dm_disable_styles(), 1);
    EXPECT_EQ(dm_disable_styles(), 0);
    EXPECT_EQ(dm_enable_styles(), 0);
    EXPECT_EQ(dm_enable_styles(), 1);
}

}  // namespace
}  // namespace tm_test
