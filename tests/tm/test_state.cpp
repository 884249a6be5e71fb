// The state interface: inquire codes read and written by the public readers
// and writers, and the process-wide switches.
#include <cstring>
#include <string>
#include <vector>

#include "dbi/drivers.h"
#include "support/tempdir.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

// Fixture for the reader and writer tests. start() puts up the order screen, opens transaction t1
// and drops the messages recorded so far, so shown() then holds only what the test caused; tests
// of the state without a transaction make their calls before it or leave it out. Most checks use
// TM_STATUS as a probe: set it to 0, make the call, then read it, because a refused code leaves -1
// there and that value stays until it is reset.
class TmState : public TmTest {
protected:
    // The ASSERT here ends only this helper, not the calling test, so after a failed START the
    // test body still runs and its later failures are consequences.
    void start() {
        push(order_screen());
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        clear_shown();
    }
    // The scripted model goes by the name "tmtest", which AModelSeesItselfInUse reads back as both
    // the hook and the model name.
    TmScriptModel model{"tmtest", true};
};

TEST_F(TmState, ReadsAndWritesByCode) {
    start();
    EXPECT_EQ(sm_tm_inquire(TM_TRAN_NAME), -1);  // a text code
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);      // which that recorded
    ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
    // The text reader answers a refused code with an empty text, not null, so callers can compare
    // or copy the result without a null check.
    EXPECT_STREQ(sm_tm_pinquire(TM_STATUS), "");  // an integer code
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
    // One line for two refusals: the integer reader turned down TM_TRAN_NAME without showing
    // anything, and only the text reader displays DM_TM_BAD_MEMBER.
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_BAD_MEMBER)}));

    struct Case {
        const char* what;
        int code;
        int value;
        int want;       // of the set
        int read_back;  // by sm_tm_inquire afterwards
    };
    // The rows run in order and share one transaction. The first sets the status to 3, which is
    // why the proposed -1 in the second is accepted yet still reads 3. The flags do not return the
    // number stored: TM_EMSG_USED set to 1 reads 2, and TM_SUPPRESS_MODE_CHANGE set to 7 reads 4,
    // so callers should test them for nonzero.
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
        // TM_PROPOSE_STATUS has no reader, so its effect is looked up in TM_STATUS.
        EXPECT_EQ(sm_tm_inquire(c.code == TM_PROPOSE_STATUS ? TM_STATUS : c.code), c.read_back);
    }
    // The same proposal of -1 that could not displace 3 is taken once the status is 0: a proposal
    // fills an unset status and never overrides one already recorded.
    ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
    ASSERT_EQ(sm_tm_iset(TM_PROPOSE_STATUS, -1), 0);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
}

TEST_F(TmState, TextsAreCopiedAndCheckedOnTheWayBack) {
    start();
    EXPECT_EQ(sm_tm_pset(TM_BUFFER, "abc"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_BUFFER), "abc");
    // Both proposals return 0 although only the first is kept, so the return value does not tell a
    // caller whether its text was used.
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "first"), 0);
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "second"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "first");
    // A null text and a code the public writer does not store are both refused with -1, whereas
    // the overlong text below gives -2 because it was stored but failed the read-back.
    EXPECT_EQ(sm_tm_pset(TM_BUFFER, nullptr), -1);
    EXPECT_EQ(sm_tm_pset(TM_TRAN_NAME, "x"), -1);
    // A text of 256 characters is kept but does not read back.
    EXPECT_EQ(sm_tm_pset(TM_USER_BUFFER, std::string(256, 'u').c_str()), -2);
    EXPECT_STREQ(sm_tm_pinquire(TM_USER_BUFFER), "");

    // Copying: the 31-character name of a transaction.
    const std::string name(31, 'n');
    ASSERT_EQ(sm_tm_command(("START " + name).c_str()), 0);
    // The buffer is larger than the name and filled with a marker, so a write past the expected
    // end would show.
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    // The length counts characters without the terminator: 31 admits the 31-character name, the
    // terminator lands in buffer[31], and buffer[32] keeps its marker. The destination therefore
    // needs room for one byte more than the length passed.
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buffer, 31), 0);
    EXPECT_EQ(std::string(buffer), name);
    EXPECT_EQ(buffer[32], '#');  // 32 bytes copied
    // A limit one short of the name refuses the copy instead of truncating it.
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buffer, 30), -1);
    // The failures have distinct codes: -1 for a text that is too long, -10 for a null
    // destination, -19 for a code that is not a text.
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, nullptr, 31), -10);
    EXPECT_EQ(sm_tm_pcopy(TM_STATUS, buffer, 31), -19);
}

TEST_F(TmState, WithoutATransaction) {
    char buffer[8];
    // With no transaction the integer reader gives 0, even for a text code that would otherwise
    // give -1. A 0 from it can therefore mean a real zero or no transaction at all.
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
    EXPECT_EQ(sm_tm_inquire(TM_TRAN_NAME), 0);
    EXPECT_EQ(sm_tm_iset(TM_STATUS, 1), -2);
    EXPECT_EQ(sm_tm_pset(TM_BUFFER, "x"), -2);
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buffer, 7), -6);
    EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "");
    // Six calls were made but only two of them show the message, so a caller cannot count on the
    // user having been told.
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_NO_TRANSACTION), msg(DM_TM_NO_TRANSACTION)}));
}

TEST_F(TmState, SwitchSettersReturnThePreviousOrTheNewValue) {
    struct Case {
        const char* what;
        // The setters share one signature but not one meaning of the result:
        // sm_tm_clear_no_select(0) gives the previous 1, while sm_tm_synchronization(0) gives the
        // new 0.
        int (*set)(int);
        int value;
        int want;
    };
    // Row order matters, since the switches keep their value from row to row. Fast clear is set to
    // 1, then 7 is ignored and 1 comes back, then 9999 is accepted and returned. The first row
    // also relies on clear without select being 1 when the test begins.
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
    // Both style calls return the previous state: disabling gives 1 then 0, enabling gives 0 then
    // 1. The pair of enables leaves styles on again.
    EXPECT_EQ(dm_disable_styles(), 1);
    EXPECT_EQ(dm_disable_styles(), 0);
    EXPECT_EQ(dm_enable_styles(), 0);
    EXPECT_EQ(dm_enable_styles(), 1);
}


// Every code outside a reader's set is refused and recorded, which proposes
// the command's status -1; the codes in the set answer.
TEST_F(TmState, EachReaderTakesOnlyItsOwnCodes) {
    start();
    struct Case {
        int code;
        bool integer;  // sm_tm_inquire takes it
        bool text;     // sm_tm_pinquire takes it
    };
    // No code is accepted by both readers. Rows with two false values include codes that can only
    // be written, such as TM_PROPOSE_STATUS, and TM_HOOK, which the core reader answers but the
    // public ones do not. TM_STATUS has no row because it is the probe.
    const Case cases[] = {
        {0, false, false},
        {TM_TRAN_NAME, false, true},
        {TM_ROOT_NAME, false, true},
        {TM_BUFFER, false, true},
        {TM_USER_BUFFER, false, true},
        {5, true, false},
        {TM_HOOK_IN_USE, true, false},
        {TM_VALUE, true, false},
        {TM_VALUE2, true, false},
        {TM_USER_VALUE, true, false},
        {TM_TV_NAME_CREATE, false, false},
        {TM_TV_NAME, false, true},
        {TM_SV_NAME_CREATE, false, false},
        {TM_SV_NAME, false, true},
        {TM_PARENT_NAME, false, true},
        {TM_OCC, true, false},
        {TM_OCC_COUNT, true, false},
        {TM_LINK, true, false},
        {TM_PARENT_OCC, true, false},
        {TM_PARENTING_OCC, true, false},
        {TM_TV_FIELD_NO, false, false},
        {TM_HOOK, false, false},
        {TM_CURRENT_OCC, true, false},
        {TM_TRANS_MODEL, false, false},
        {TM_CURRENT_MODE, true, false},
        {TM_CURRENT_REQUEST, true, false},
        {TM_PROPOSE_STATUS, false, false},
        {TM_SV_SELECT_CURSOR, false, true},
        {TM_SAVE_CURSOR, false, true},
        {TM_TRANS_MODEL_NAME, false, true},
        {TM_OCC_TYPE, true, false},
        {32, false, false},
        {TM_FULL, true, false},
        {TM_MSG, true, false},
        {TM_PROPOSE_MSG, false, false},
        {TM_MSG_TEXT, false, true},
        {TM_PROPOSE_MSG_TEXT, false, false},
        {TM_EMSG_USED, true, false},
        {TM_COMMAND_PARM, false, true},
        {TM_PREVIOUS_EVENT, true, false},
        {TM_PREVIOUS_HOOK, false, true},
        {TM_PREVIOUS_HOOK_IN_USE, true, false},
        {TM_SV_SEL_REQUEST, true, false},
        {TM_CONTINUATION, true, false},
        {TM_QUERY_ACTION, true, false},
        {TM_SAVE_COUNT, true, false},
        {TM_SUPPRESS_MODE_CHANGE, true, false},
        {TM_SV_PARENT_NAME, false, false},
        {TM_SV_PARENT_OCC, false, false},
        {TM_CURRENT_COMMAND, true, false},
        {TM_COMMAND_ROOT, false, true},
        {TM_CANCEL_ON_DISCARD, true, false},
        {TM_XA_TRANSACTION_BEGUN, true, false},
        {TM_SV_SEL_COUNT, true, false},
        {55, false, false},
    };
    // Gives the TM_BUFFER row a known text to compare; the other accepted texts are judged only by
    // the status staying 0 and nothing being shown.
    ASSERT_EQ(sm_tm_pset(TM_BUFFER, "buffered"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Without this reset the -1 left by a refused row would make the next accepted row fail.
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        // The value is compared only for refused codes. What an accepted code returns depends on
        // the transaction's state, so there an untouched status is the evidence.
        const int value = sm_tm_inquire(c.code);
        if (c.integer) {
            EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
        } else {
            EXPECT_EQ(value, -1);
            EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
        }
        // The status and the shown messages are cleared again so that a refusal by the integer
        // reader is not blamed on the text reader.
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        clear_shown();
        const std::string text = sm_tm_pinquire(c.code);
        if (c.text) {
            EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
            EXPECT_TRUE(shown().empty());
            if (c.code == TM_BUFFER) {
                EXPECT_EQ(text, "buffered");
            }
        } else {
            EXPECT_EQ(text, "");
            EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
            EXPECT_EQ(shown(), (Lines{msg(DM_TM_BAD_MEMBER)}));  // class 400
        }
    }
}

// The writers: what each code stores and reads back, and the codes they refuse.
TEST_F(TmState, EachWriterTakesOnlyItsOwnCodes) {
    start();
    struct Case {
        const char* what;
        int code;
        int value;
        int want;
        int read_code;
        int read_back;
    };
    // The message rows depend on their order: TM_MSG is cleared to 0, the proposed 11 fills it,
    // and the proposed 12 is then accepted but leaves 11. The XA flag stored as 5 and the select
    // count stored as 9 both read 1. Refused rows are mostly checked through TM_STATUS, which must
    // have become -1.
    const Case cases[] = {
        {"value2", TM_VALUE2, 8, 0, TM_VALUE2, 8},
        {"user value", TM_USER_VALUE, -4, 0, TM_USER_VALUE, -4},
        {"message", TM_MSG, 0, 0, TM_MSG, 0},
        {"a proposed message while none is set", TM_PROPOSE_MSG, 11, 0, TM_MSG, 11},
        {"a proposed message leaves a set one", TM_PROPOSE_MSG, 12, 0, TM_MSG, 11},
        {"occurrence count", TM_OCC_COUNT, 3, 0, TM_OCC_COUNT, 3},
        {"select request", TM_SV_SEL_REQUEST, 4, 0, TM_SV_SEL_REQUEST, 4},
        {"query action", TM_QUERY_ACTION, TM_SAVE_ACTION, 0, TM_QUERY_ACTION, TM_SAVE_ACTION},
        {"XA begun reads 1", TM_XA_TRANSACTION_BEGUN, 5, 0, TM_XA_TRANSACTION_BEGUN, 1},
        {"XA not begun", TM_XA_TRANSACTION_BEGUN, 0, 0, TM_XA_TRANSACTION_BEGUN, 0},
        {"select count reads 1", TM_SV_SEL_COUNT, 9, 0, TM_SV_SEL_COUNT, 1},
        {"message used cleared", TM_EMSG_USED, 0, 0, TM_EMSG_USED, 0},
        {"occurrence type is the manager's", TM_OCC_TYPE, 2, -1, TM_STATUS, -1},
        {"full is the manager's", TM_FULL, 0, -1, TM_STATUS, -1},
        {"the link is read only", TM_LINK, 1, -1, TM_STATUS, -1},
        {"the request is the manager's", TM_CURRENT_REQUEST, 3, -1, TM_STATUS, -1},
        {"the save count is the manager's", TM_SAVE_COUNT, 3, -1, TM_SAVE_COUNT, 0},
        {"the current occurrence is the manager's", TM_CURRENT_OCC, 3, -1, TM_STATUS, -1},
        {"a text code", TM_BUFFER, 1, -1, TM_STATUS, -1},
        {"code 0", 0, 1, -1, TM_STATUS, -1},
        {"code 32", 32, 1, -1, TM_STATUS, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        EXPECT_EQ(sm_tm_iset(c.code, c.value), c.want);
        EXPECT_EQ(sm_tm_inquire(c.read_code), c.read_back);
    }

    struct TextCase {
        const char* what;
        int code;
        const char* text;
        int want;
        const char* read_back;  // of the code, null: TM_STATUS is -1
    };
    // "told" has to be stored before the proposed "other" for that proposal to find a text already
    // in place.
    const TextCase texts[] = {
        {"user buffer", TM_USER_BUFFER, "u", 0, "u"},
        {"select cursor", TM_SV_SELECT_CURSOR, "sel_c", 0, "sel_c"},
        {"save cursor", TM_SAVE_CURSOR, "save_c", 0, "save_c"},
        {"message text", TM_MSG_TEXT, "told", 0, "told"},
        {"an empty text keeps nothing", TM_SAVE_CURSOR, "", 0, ""},
        {"a proposed text leaves a set one", TM_PROPOSE_MSG_TEXT, "other", 0, nullptr},
        {"the command's word is the manager's", TM_COMMAND_PARM, "p", -1, nullptr},
        {"the root is read only", TM_ROOT_NAME, "r", -1, nullptr},
        {"the model name is read only", TM_TRANS_MODEL_NAME, "m", -1, nullptr},
        {"an integer code", TM_STATUS, "1", -1, nullptr},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        EXPECT_EQ(sm_tm_pset(c.code, c.text), c.want);
        // The proposed-text row has no read-back text and a result of 0, so neither branch checks
        // it; the comparison with "told" after the loop does.
        if (c.read_back != nullptr) {
            EXPECT_STREQ(sm_tm_pinquire(c.code), c.read_back);
        } else if (c.want != 0) {
            EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
        }
    }
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "told");
    // Emptying the message text makes room for a proposal again, so "now" is taken where "other"
    // was not.
    ASSERT_EQ(sm_tm_pset(TM_MSG_TEXT, ""), 0);
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "now"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "now");

    // A negative length does not limit the copy.
    const std::string long_text(200, 'x');
    ASSERT_EQ(sm_tm_pset(TM_BUFFER, long_text.c_str()), 0);
    // One byte more than the 200 characters, for the terminator, since a negative length leaves
    // the caller's buffer size as the only bound.
    std::vector<char> buffer(long_text.size() + 1, '#');
    EXPECT_EQ(sm_tm_pcopy(TM_BUFFER, buffer.data(), -1), 0);
    EXPECT_EQ(std::string(buffer.data()), long_text);
    EXPECT_EQ(sm_tm_pcopy(TM_BUFFER, buffer.data(), 199), -1);
    // 256 characters or more are never copied.
    const std::string too_long(256, 'y');
    sm_tm_pset(TM_BUFFER, too_long.c_str());
    // The buffer could hold the text, so the refusal comes from the 256-character limit and not
    // from lack of space.
    std::vector<char> big(300, '#');
    EXPECT_EQ(sm_tm_pcopy(TM_BUFFER, big.data(), -1), -1);
    // A refused copy writes nothing, not even a terminator, so the caller must check the result
    // before using the buffer.
    EXPECT_EQ(big[0], '#');
}

// A set that does not read back warns with DM_TM_NOSET and the code, keeps
// what was stored and gives -2: an occurrence set without a current view.
TEST_F(TmState, ASetThatDoesNotReadBackWarns) {
    start();
    ost_test::TempDir dir;
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, (dir.path() + "/log").c_str()), 0);
    const ModelServiceTable* services = tm_model_services_template();
    // Leaves the transaction without a current view, so the occurrence set below has nowhere to
    // go.
    ASSERT_EQ(services->tm_set_core(TM_TV_NAME, "", 0), 0);
    ASSERT_STREQ(sm_tm_pinquire(TM_TV_NAME), "");
    // The writer checks itself by reading the code back: 5 was asked for, 0 comes back, and the
    // mismatch gives -2.
    EXPECT_EQ(sm_tm_iset(TM_OCC, 5), -2);
    EXPECT_EQ(sm_tm_inquire(TM_OCC), 0);
    // Log entries are numbered from 1 and this is the number the next one will get, so 2 means
    // exactly one entry was written.
    ASSERT_EQ(sm_tm_error_next(), 2);
    EXPECT_EQ(sm_tm_error_severity(1), TM_WARNING);
    EXPECT_STREQ(sm_tm_error_caller(1), "tmsubs: set_reporter");
    EXPECT_EQ(std::string(sm_tm_error_text(1)), msg(DM_TM_NOSET) + " " + std::to_string(TM_OCC));
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);  // a warning proposes nothing
}

// Cancel-on-discard is a process-wide switch: 1 at start-up, any value kept
// across transactions.
TEST_F(TmState, CancelOnDiscardOutlivesTheTransaction) {
    start();
    EXPECT_EQ(sm_tm_inquire(TM_CANCEL_ON_DISCARD), 1);
    EXPECT_EQ(sm_tm_iset(TM_CANCEL_ON_DISCARD, 7), 0);
    EXPECT_EQ(sm_tm_inquire(TM_CANCEL_ON_DISCARD), 7);
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    // This 0 is the answer given without a transaction, not the switch's value, which is still 7
    // as the next START shows.
    EXPECT_EQ(sm_tm_inquire(TM_CANCEL_ON_DISCARD), 0);  // no transaction
    ASSERT_EQ(sm_tm_command("START t2"), 0);
    EXPECT_EQ(sm_tm_inquire(TM_CANCEL_ON_DISCARD), 7);
    // The switch outlives the test, so it is put back to 1; otherwise a later test expecting the
    // start-up value would read 7.
    ASSERT_EQ(sm_tm_iset(TM_CANCEL_ON_DISCARD, 1), 0);
}

// The fetch directions of the current view, else of its screen, decide
// whether a select may be continued.
TEST_F(TmState, ContinuationFollowsTheFetchDirections) {
    ASSERT_EQ(tm_vocabulary_register(), 0);  // as start-up leaves it
    start();
    const ModelServiceTable* services = tm_model_services_template();
    ASSERT_EQ(services->tm_set_core(TM_TV_NAME, "ord", 0), 0);
    ASSERT_EQ(services->tm_set_core(TM_COMMAND_PARM, "ord", 0), 0);
    struct Case {
        const char* what;
        const char* screen;  // the screen's fetch_directions ("" none)
        const char* view;    // ord's
        int select_request;  // TM_SV_SEL_REQUEST
        int continuation;
        int valid;
    };
    // Continuation is valid for directions that read 1, and for those that read 3 only when the
    // select request is 4: request 4 gives 0, request 1 gives -1. The last two rows set screen and
    // view against each other, once in each direction, and the view's value decides both times.
    const Case cases[] = {
        {"none set", "", "", 0, 0, -1},
        {"up and down in all modes, from the screen", "Up/Down-all modes", "", 0, 1, 0},
        {"down only", "Down only-all modes", "", 0, 2, -1},
        {"up and down in view mode, selected for view", "Up/Down-view mode", "", 4, 3, 0},
        {"up and down in view mode, selected otherwise", "Up/Down-view mode", "", 1, 3, -1},
        {"none", "-none-", "", 0, 4, -1},
        {"the view's own before the screen's", "Down only-all modes", "Up/Down-all modes", 0, 1, 0},
        {"the view's own, refusing", "Up/Down-all modes", "-none-", 0, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both properties are written for every row, so a direction left by the row before cannot
        // decide this one.
        ASSERT_EQ(sm_n_tm_prop_set("", DM_FETCH_DIRECTIONS, c.screen), 0);
        ASSERT_EQ(sm_n_tm_prop_set("ord", DM_FETCH_DIRECTIONS, c.view), 0);
        ASSERT_EQ(sm_tm_iset(TM_SV_SEL_REQUEST, c.select_request), 0);
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        // A refusal in the row before leaves its text here, which would satisfy this row's message
        // check without a new report.
        ASSERT_EQ(sm_tm_pset(TM_MSG_TEXT, ""), 0);
        EXPECT_EQ(sm_tm_inquire(TM_CONTINUATION), c.continuation);
        // With 0 the function only answers; with 1 it also records a refusal as status -1 and a
        // message text. The silent form is called first because the other one alters the status
        // being checked.
        EXPECT_EQ(sm_tm_continuation_validity(0), c.valid);
        EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
        EXPECT_EQ(sm_tm_continuation_validity(1), c.valid);
        if (c.valid == 0) {
            EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
        } else {
            EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
            EXPECT_EQ(std::string(sm_tm_pinquire(TM_MSG_TEXT)), msg(DM_TM_BAD_CONTINUE) + " ord");
        }
    }
    // Without a current view there is no continuation.
    ASSERT_EQ(services->tm_set_core(TM_TV_NAME, "", 0), 0);
    EXPECT_EQ(sm_tm_inquire(TM_CONTINUATION), 0);
}

// The core reader and writer that engine models reach through the model
// service table.
TEST_F(TmState, TheCoresThroughTheModelServiceTable) {
    const ModelServiceTable* services = tm_model_services_template();
    // Both results start with junk to prove that the core clears them even when there is no
    // transaction.
    std::string text = "junk";
    int value = 9;
    EXPECT_EQ(services->tm_inquire_core(TM_STATUS, &text, &value), 0);  // no transaction
    EXPECT_EQ(text, "");
    EXPECT_EQ(value, 0);

    start();
    ost_test::TempDir dir;
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, (dir.path() + "/log").c_str()), 0);
    ASSERT_EQ(services->tm_inquire_core(TM_TRAN_NAME, &text, &value), 0);
    EXPECT_EQ(text, "t1");
    EXPECT_EQ(value, 2);  // its length
    // For an integer code the text pointer may be null, as the next call shows; for a text code
    // the integer result carries the length.
    ASSERT_EQ(sm_tm_iset(TM_VALUE, 6), 0);
    ASSERT_EQ(services->tm_inquire_core(TM_VALUE, nullptr, &value), 0);
    EXPECT_EQ(value, 6);

    // Codes no reader has.
    for (int code : {0, 21, 24, 25, 27, 32, 35, 37, 44, 55}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        EXPECT_NE(services->tm_inquire_core(code, &text, &value), 0);
        EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
    }

    struct Store {
        const char* what;
        int code;
        const char* text;
        int value;
        int read_code;       // then read back through the public readers
        const char* read_text;
        int read_value;
    };
    // Several of these codes are refused by the public writers, such as TM_FULL, TM_SAVE_COUNT and
    // TM_COMMAND_PARM, but the core stores them. The two creating codes cannot be read, so they
    // are checked through TM_TV_NAME and TM_SV_NAME. Creating "fresh" also makes it the current
    // view.
    const Store stores[] = {
        {"the scope", 5, nullptr, TM_TV_AND_BELOW, 5, nullptr, TM_TV_AND_BELOW},
        {"the current occurrence", TM_CURRENT_OCC, nullptr, 4, TM_CURRENT_OCC, nullptr, 4},
        {"the occurrence type", TM_OCC_TYPE, nullptr, 3, TM_OCC_TYPE, nullptr, 3},
        {"full", TM_FULL, nullptr, 1, TM_FULL, nullptr, 1},
        {"the save count", TM_SAVE_COUNT, nullptr, 2, TM_SAVE_COUNT, nullptr, 2},
        {"the current command", TM_CURRENT_COMMAND, nullptr, TM_SAVE, TM_CURRENT_COMMAND, nullptr, TM_SAVE},
        {"the command's root", TM_COMMAND_ROOT, "ord", 0, TM_COMMAND_ROOT, "ord", 0},
        {"the command's word", TM_COMMAND_PARM, "w", 0, TM_COMMAND_PARM, "w", 0},
        {"a null text stores the empty text", TM_COMMAND_PARM, nullptr, 0, TM_COMMAND_PARM, "", 0},
        {"a view made current", TM_TV_NAME, "ord", 0, TM_TV_NAME, "ord", 0},
        {"a view created", TM_TV_NAME_CREATE, "fresh", 0, TM_TV_NAME, "fresh", 0},
        {"a server view created", TM_SV_NAME_CREATE, "ord", 0, TM_SV_NAME, "ord", 0},
        {"the previous event", TM_PREVIOUS_EVENT, nullptr, TM_SELECT, TM_PREVIOUS_EVENT, nullptr, TM_SELECT},
    };
    for (const Store& s : stores) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        EXPECT_EQ(services->tm_set_core(s.code, s.text, s.value), 0);
        if (s.read_text != nullptr) {
            EXPECT_STREQ(sm_tm_pinquire(s.read_code), s.read_text);
        } else {
            EXPECT_EQ(sm_tm_inquire(s.read_code), s.read_value);
        }
        // Covers both the store and the read-back: neither may have recorded an error.
        EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
    }
    // A view is found, not created, through TM_TV_NAME.
    ASSERT_EQ(services->tm_set_core(TM_TV_NAME, "ord", 0), 0);
    services->tm_set_core(TM_TV_NAME, "nosuch", 0);
    EXPECT_STRNE(sm_tm_pinquire(TM_TV_NAME), "nosuch");

    // Read-only codes report their message (class 300) and record -1; codes
    // without a writer record -19.
    struct Refused {
        int code;
        int message;  // 0: DM_TM_BAD_MEMBER
    };
    const Refused refused[] = {
        {TM_ROOT_NAME, DM_TM_ROOT_NAME}, {TM_PARENT_NAME, DM_TM_PARENT_NAME}, {TM_HOOK, DM_TM_HOOK_MODEL},
        {TM_TRANS_MODEL_NAME, DM_TM_HOOK_MODEL}, {TM_PREVIOUS_HOOK, DM_TM_HOOK_MODEL},
        {TM_TRAN_NAME, 0}, {TM_LINK, 0}, {TM_TV_FIELD_NO, 0}, {TM_TRANS_MODEL, 0}, {TM_CURRENT_MODE, 0},
        {TM_PROPOSE_STATUS, 0}, {32, 0}, {TM_PROPOSE_MSG, 0}, {TM_PROPOSE_MSG_TEXT, 0}, {TM_CONTINUATION, 0},
        {TM_SV_PARENT_NAME, 0}, {TM_SV_PARENT_OCC, 0}, {55, 0}, {0, 0},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.code);
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        // The number the next log entry will get, so after the refused set it names the first
        // entry that set wrote, whatever earlier rows logged.
        const int next = sm_tm_error_next();
        // Both a text and an integer are passed, so a code is refused for what it is and not for
        // lacking a value of its kind.
        EXPECT_NE(services->tm_set_core(r.code, "x", 1), 0);
        EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
        ASSERT_GE(sm_tm_error_next(), next + 1);
        if (r.message != 0) {
            EXPECT_EQ(sm_tm_error_severity(next), TM_ERROR);
            EXPECT_EQ(std::string(sm_tm_error_text(next)), msg(r.message));
        } else {
            EXPECT_EQ(std::string(sm_tm_error_text(next)), msg(DM_TM_BAD_MEMBER));
        }
    }
    // The loop tried to store "x" as the transaction's name; the refusal must have left t1 in
    // place.
    EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "t1");
}

// What a transaction model sees of the chain while it handles an event.
TEST_F(TmState, AModelSeesItselfInUse) {
    start();
    struct Seen {
        // The -9 marks a field the handler has not filled in.
        int in_use = -9, request = -9, command = -9, previous_in_use = -9;
        std::string hook, model_name, view;
    };
    Seen seen;
    // The handler runs inside the SELECT command below, for the cust view only. It holds a
    // reference to the local seen, so it must not be triggered after the test body ends.
    model.on(TM_SELECT, TmModelReply().with_effect([&seen](const ost_test::TmModelCall&) {
                 seen.in_use = sm_tm_inquire(TM_HOOK_IN_USE);
                 seen.request = sm_tm_inquire(TM_CURRENT_REQUEST);
                 seen.command = sm_tm_inquire(TM_CURRENT_COMMAND);
                 seen.previous_in_use = sm_tm_inquire(TM_PREVIOUS_HOOK_IN_USE);
                 std::string text;
                 int length = 0;
                 // TM_HOOK is read through the core because sm_tm_pinquire refuses that code.
                 tm_model_services_template()->tm_inquire_core(TM_HOOK, &text, &length);
                 seen.hook = text;
                 seen.model_name = sm_tm_pinquire(TM_TRANS_MODEL_NAME);
                 seen.view = sm_tm_pinquire(TM_TV_NAME);
             }),
             "cust");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(seen.in_use, TM_MODEL_IN_USE);
    EXPECT_EQ(seen.request, TM_SELECT);
    EXPECT_EQ(seen.command, TM_SELECT);
    EXPECT_EQ(seen.hook, "tmtest");
    EXPECT_EQ(seen.model_name, "tmtest");
    EXPECT_EQ(seen.view, "cust");
    EXPECT_EQ(seen.previous_in_use, TM_NOTHING_IN_USE);
}

// The current view's place in the tree: its parent, the link that reaches
// it and the parent's current occurrence.
TEST_F(TmState, TheCurrentViewsParentAndLink) {
    struct Case {
        const char* link_type;
        int link;  // TM_LINK: 0 a server link
    };
    for (const Case& c : {Case{"seq", 1}, Case{"srv", 0}}) {
        SCOPED_TRACE(c.link_type);
        OrderScreen options;
        options.link_type = c.link_type;
        push(order_screen(options));
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        script_order_select(model, 2);
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        const ModelServiceTable* services = tm_model_services_template();
        ASSERT_EQ(services->tm_set_core(TM_TV_NAME, "cust", 0), 0);
        // Sets the occurrence in cust that TM_PARENT_OCC must report once ord becomes the current
        // view.
        ASSERT_EQ(services->tm_set_core(TM_CURRENT_OCC, nullptr, 1), 0);
        EXPECT_STREQ(sm_tm_pinquire(TM_PARENT_NAME), "");
        EXPECT_STREQ(sm_tm_pinquire(TM_ROOT_NAME), "cust");
        ASSERT_EQ(services->tm_set_core(TM_TV_NAME, "ord", 0), 0);
        EXPECT_STREQ(sm_tm_pinquire(TM_PARENT_NAME), "cust");
        EXPECT_EQ(sm_tm_inquire(TM_LINK), c.link);
        EXPECT_EQ(sm_tm_inquire(TM_PARENT_OCC), 1);
        // The transaction is finished, the script cleared and the screen removed, in that order,
        // so the second link type starts afresh and can use the name t1 again.
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
        model.clear();
        screens.pop();
    }
}

// Named integer values for model libraries, found by the caller's pointer or
// by its text.
TEST_F(TmState, NamedIntegerValues) {
    const ModelServiceTable* services = tm_model_services_template();
    // Static, so the pointer handed over with the value stays valid after the test returns.
    static const char kName[] = "batch_size";
    // A name never set reads 0, so a caller cannot tell it from one stored as 0.
    EXPECT_EQ(services->named_int_get("batch_size"), 0);
    EXPECT_EQ(services->named_int_set(40, kName), 0);
    EXPECT_EQ(services->named_int_get(kName), 40);
    // This copy has the same text at another address, so only the comparison by text can find the
    // value.
    const std::string same_text = "batch_size";
    EXPECT_EQ(services->named_int_get(same_text.c_str()), 40);
    EXPECT_EQ(services->named_int_set(50, kName), 0);
    EXPECT_EQ(services->named_int_get(same_text.c_str()), 50);  // the newest
    EXPECT_EQ(services->named_int_get("other"), 0);
}

}  // namespace
}  // namespace tm_test
