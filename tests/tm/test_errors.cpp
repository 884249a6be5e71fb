// Error reports, recording into the command's status and message, the
// mapping of style and SQL-generation results, and the error log.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

// Sends reports through the error functions and checks where each one ends up: among the shown
// messages, in the command's status and message text, or in a log file in a directory of the
// test's own. The log is checked both as raw bytes and through the functions that read an entry
// back by number, and some tests overwrite the file between the two to see how reading refuses bad
// content. Tables of cases cover the mapping of style and SQL-generation results. Tests that run
// commands push the screen and create a model themselves, as the fixture provides neither.
class TmErrors : public TmTest {
protected:
    std::string log_path() const { return dir.path() + "/tm.log"; }
    // Binary mode keeps line ends as they are on disk, because the tests compare exact bytes. A
    // missing file and an empty one both give "".
    std::string log_text() const {
        std::ifstream in(log_path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ost_test::TempDir dir;
};

TEST_F(TmErrors, TheLogHoldsOneEntryPerReport) {
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    EXPECT_EQ(sm_tm_error_next(), 1);
    sm_tm_error("first caller", "one", nullptr, TM_WARNING);
    sm_tm_error("second caller", "two", "user", TM_ERROR);
    // An empty user text is logged like a null one, with length 0 and an empty line.
    sm_tm_error("third", "three", "", TM_ERROR);
    EXPECT_EQ(sm_tm_error_next(), 4);
    EXPECT_STREQ(sm_tm_error_text(2), "two");
    EXPECT_STREQ(sm_tm_error_caller(2), "second caller");
    EXPECT_STREQ(sm_tm_error_user_use(2), "user");
    EXPECT_EQ(sm_tm_error_severity(1), TM_WARNING);
    EXPECT_STREQ(sm_tm_error_text(3), "three");
    EXPECT_STREQ(sm_tm_error_text(1), "one");  // going back
    clear_shown();
    // Three entries exist, so number 4 is out of range: the result is null and a position code is
    // shown in place of a text.
    EXPECT_EQ(sm_tm_error_text(4), nullptr);
    EXPECT_EQ(shown(), (Lines{"sm_tm_error_position 2"}));
    // An entry is a header line, three text lines and an empty line. The header holds the entry
    // number, the class and the lengths of caller, message and user text: "second caller", "two"
    // and "user" give 13 3 4 in class 300. Without a user text the entry ends in two empty lines.
    EXPECT_EQ(log_text(), "1 200 12 3 0\nfirst caller\none\n\n\n"
                          "2 300 13 3 4\nsecond caller\ntwo\nuser\n\n"
                          "3 300 5 5 0\nthird\nthree\n\n\n");
}

TEST_F(TmErrors, ADamagedLogIsRefusedByPosition) {
    // The 1 closes the file after each entry, which lets the loop below replace its content.
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 1, log_path().c_str()), 0);
    sm_tm_error("c", "text", nullptr, TM_ERROR);
    // Two entries are logged so that number 2 is within range and the read gets as far as the
    // file's content. Reaching entry 2 means passing entry 1, which is where each case is damaged.
    sm_tm_error("c", "more", nullptr, TM_ERROR);
    struct Case {
        const char* what;
        std::string content;
        std::string shown;
    };
    // The position tells how far the read came. In the third case the header promises 4 characters
    // of text and the file ends after "te". In the last it promises 2, so "te" is taken and the
    // "x" after it stands where a line end should be.
    const Case cases[] = {
        {"a header that is no numbers", "x y\n", "sm_tm_error_position 5"},
        {"entries out of order", "2 300 1 4 0\nc\ntext\n\n\n", "sm_tm_error_position 6"},
        {"a text longer than the file", "1 300 1 4 0\nc\nte", "sm_tm_error_position 12"},
        {"no line end after a text", "1 300 1 2 0\nc\ntext\n\n\n", "sm_tm_error_position 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("tm.log", c.content);
        clear_shown();
        EXPECT_EQ(sm_tm_error_text(2), nullptr);
        EXPECT_EQ(shown(), (Lines{c.shown}));
    }
}

// Suppressing 300 keeps that class and those below it out of the log, so classes 200 and 300 leave
// nothing and the class 400 message becomes entry 1. What is shown depends on the class alone: 400
// is shown, the other two are not.
TEST_F(TmErrors, SuppressedReportsAreNotLoggedButMessagesAreShown) {
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_SUPPRESS, 300, ""), 0);
    sm_tm_error("c", "warning", nullptr, TM_WARNING);
    sm_tm_error("c", "error", nullptr, TM_ERROR);
    sm_tm_error("c", "shown", nullptr, TM_EMSG);
    EXPECT_EQ(shown(), (Lines{"shown"}));
    EXPECT_EQ(sm_tm_error_next(), 2);
    EXPECT_STREQ(sm_tm_error_text(1), "shown");
}

TEST_F(TmErrors, ClosingAfterEachEntryPutsItOnDiskAtOnce) {
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 1, log_path().c_str()), 0);
    sm_tm_error("c", "one", nullptr, TM_ERROR);
    // Nothing has been read back or switched since the report, so the entry is on disk because of
    // the close value 1 alone.
    EXPECT_EQ(log_text(), "1 300 1 3 0\nc\none\n\n\n");
    sm_tm_error("c", "two", nullptr, TM_ERROR);
    EXPECT_EQ(log_text(), "1 300 1 3 0\nc\none\n\n\n2 300 1 3 0\nc\ntwo\n\n\n");
}

TEST_F(TmErrors, EachCommandStartsAnEmptyLogUnlessKept) {
    push(order_screen());
    TmScriptModel model("tmtest", true);
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    sm_tm_error("c", "during START", nullptr, TM_ERROR);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // A next number of 1 means an empty log: SELECT has dropped the entry made after START.
    EXPECT_EQ(sm_tm_error_next(), 1);
    EXPECT_EQ(log_text(), "");
    sm_tm_error("c", "during SELECT", nullptr, TM_ERROR);
    // Set between the report and CLEAR, so the log survives that command. The setting lasts until
    // FINISH, after which START empties the log again.
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_KEEP, 1, ""), 0);
    ASSERT_EQ(sm_tm_command("CLEAR"), 0);
    EXPECT_STREQ(sm_tm_error_text(1), "during SELECT");
    // FINISH lets the next command start afresh.
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    EXPECT_EQ(sm_tm_error_next(), 1);
}

// Entries 1 and 2 come from the two recordings. errset uses class 300 and shows nothing, while
// emsgset uses class 400 and shows its message. The third code has no message, so it becomes an
// internal error whose caller is the recording function, with the given caller moved into the
// text.
TEST_F(TmErrors, RecordingSetsTheCommandsStatusAndMessage) {
    push(order_screen());
    TmScriptModel model("tmtest", true);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    clear_shown();
    EXPECT_EQ(sm_tm_command_errset("caller a", DM_TM_ERR_TBLNAME), -1);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), msg(DM_TM_TBLNAME).c_str());
    EXPECT_EQ(sm_tm_inquire(TM_EMSG_USED), 0);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(sm_tm_command_emsgset("caller b", DM_TM_ERR_ONE_ROW), -1);
    EXPECT_EQ(sm_tm_inquire(TM_EMSG_USED), 2);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), msg(DM_TM_TBLNAME).c_str());  // the first proposal stays
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_ONE_ROW)}));
    clear_shown();
    sm_tm_command_errset("caller c", DM_TM_ERR_OUTER_JOIN_TYPE);
    EXPECT_EQ(shown(), (Lines{msg(DM_BAD_ARGS) + " -27 caller c"}));
    EXPECT_EQ(sm_tm_error_severity(3), TM_EMSG);
    EXPECT_STREQ(sm_tm_error_caller(3), "tmsubs: sm_tm_command_msgset");
    // Stands for an error that has been reported before, so nothing is logged and the next number
    // stays 4.
    EXPECT_EQ(sm_tm_msg_error("c", DM_TM_ALREADY), 0);
    EXPECT_EQ(sm_tm_error_next(), 4);
}

TEST_F(TmErrors, SqlGenerationResultsBecomeTmErrorCodes) {
    struct Case {
        int result;
        int want;
    };
    // Most results with a meaning of their own map to one code, but both outer join results share
    // one. Among the small negatives, -3, -20 and -23 pass through unchanged and -1 becomes the
    // database interface error; a value in no group, such as -21 or 12345, gives a plain -1.
    const Case cases[] = {
        {0, 0},
        {32769, DM_TM_ERR_MALLOC},
        {DM_BAD_ARGS, DM_TM_ERR_ARGS},
        {DM_MAX_DEPTH, DM_TM_ERR_MAX_DEPTH},
        {DM_NO_PARENT, DM_TM_ERR_NO_PARENT},
        {DM_NO_CHILD, DM_TM_ERR_NO_CHILD},
        {DM_TM_BAD_MODE, DM_TM_ERR_MODE},
        {DM_TM_INTERNAL, DM_TM_ERR_GENERAL},
        {DM_TM_BAD_MEMBER, DM_TM_ERR_BAD_MEMBER},
        {DM_TM_TV_INVALID, DM_TM_ERR_TV_INVALID},
        {DM_TM_COL_NOT_FOUND, DM_TM_ERR_COL_NOT_FOUND},
        {DM_TM_TBLNAME, DM_TM_ERR_TBLNAME},
        {DM_TM_PRIMARY_KEY, DM_TM_ERR_PRIMARY_KEY},
        {DM_TM_INCOMPLETE_KEY, DM_TM_ERR_INCOMPLETE_KEY},
        {DM_TM_OJ_UNSUPPORTED, DM_TM_ERR_OUTER_JOIN_TYPE},
        {DM_TM_OJ_ILLEGAL, DM_TM_ERR_OUTER_JOIN_TYPE},
        {-3, -3},
        {-20, -20},
        {-23, -23},
        {-1, DM_TM_ERR_DBI},
        {-21, -1},
        {12345, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(sm_tm_sqlgen_check(c.result), c.want) << c.result;
}

TEST_F(TmErrors, StyleResultsBecomeTmErrorCodes) {
    struct Case {
        int result;
        int want;
    };
    // This table is narrower than the SQL generation one: DM_TM_TBLNAME, which has its own code
    // there, is a plain -1 here.
    const Case cases[] = {
        {0, 0},
        {32769, DM_TM_ERR_MALLOC},
        {DM_MODALITY_NOT_FOUND, DM_TM_ERR_MODALITY},
        {DM_TM_BAD_MODE, DM_TM_ERR_MODE},
        {DM_TM_TBLNAME, -1},
        {99999, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(sm_tm_modalities_check(c.result), c.want) << c.result;
}


// Global because report_hook is a plain function and cannot capture a test's state; each test or
// case that uses it clears it first.
std::vector<std::string> g_report_hook_calls;
int report_hook(int subsystem, int operation, const char* text, void*) {
    g_report_hook_calls.push_back(std::to_string(subsystem) + " " + std::to_string(operation) + " " + text);
    return 0;
}

// Each report goes to the debugger hook, is shown from class 400 up and is
// logged; the message reporters take a message number.
TEST_F(TmErrors, ReportsByClassAndByMessage) {
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    g_report_hook_calls.clear();
    rt_debugger_hook = report_hook;
    struct Case {
        const char* what;
        std::function<int()> report;
        int want;
        bool logged;
        int severity;
        const char* caller;
        std::string text;
        bool shown;
        std::string debugger;  // "" none
    };
    // The hook's text is caller, message, user text and class joined by spaces, so a missing user
    // text leaves two spaces before the class. The operation in front of it is 4 for a warning and
    // 2 for an error or a shown message.
    const Case cases[] = {
        {"a warning", [] { return sm_tm_error("w caller", "careful", "u", TM_WARNING); }, 0, true, TM_WARNING,
         "w caller", "careful", false, "11 4 w caller careful u 200"},
        {"an error", [] { return sm_tm_error("e caller", "wrong", nullptr, TM_ERROR); }, 0, true, TM_ERROR,
         "e caller", "wrong", false, "11 2 e caller wrong  300"},
        {"a message", [] { return sm_tm_error("m caller", "look", nullptr, TM_EMSG); }, 0, true, TM_EMSG,
         "m caller", "look", true, "11 2 m caller look  400"},
        {"a message number as an error", [] { return sm_tm_msg_error("n1", DM_TM_NO_ROOT); }, 0, true, TM_ERROR,
         "n1", msg(DM_TM_NO_ROOT), false, ""},
        {"a message number shown", [] { return sm_tm_msg_emsg("n2", DM_TM_NO_ROOT); }, 0, true, TM_EMSG, "n2",
         msg(DM_TM_NO_ROOT), true, ""},
        {"a message number with a count", [] { return sm_tm_msg_count_error("n3", DM_TM_DBI_ERROR, 42); }, 0, true,
         TM_ERROR, "n3", msg(DM_TM_DBI_ERROR) + " 42", false, ""},
        {"message 0 is nothing", [] { return sm_tm_msg_error("z", 0); }, 0, false, 0, "", "", false, ""},
        {"already reported is nothing", [] { return sm_tm_msg_emsg("z", DM_TM_ALREADY); }, 0, false, 0, "", "",
         false, ""},
        {"a count of message 0 is nothing", [] { return sm_tm_msg_count_error("z", 0, 3); }, 0, false, 0, "", "",
         false, ""},
        {"a count of already reported is nothing", [] { return sm_tm_msg_count_error("z", DM_TM_ALREADY, 3); }, 0,
         false, 0, "", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_shown();
        g_report_hook_calls.clear();
        // The number the coming report will get if it is logged, used below to read that same
        // entry back. For message 0 and for an already reported error it must not move.
        const int next = sm_tm_error_next();
        EXPECT_EQ(c.report(), c.want);
        if (!c.logged) {
            EXPECT_EQ(sm_tm_error_next(), next);
            EXPECT_TRUE(shown().empty());
            continue;
        }
        ASSERT_EQ(sm_tm_error_next(), next + 1);
        EXPECT_EQ(sm_tm_error_severity(next), c.severity);
        EXPECT_STREQ(sm_tm_error_caller(next), c.caller);
        EXPECT_EQ(std::string(sm_tm_error_text(next)), c.text);
        EXPECT_EQ(shown(), c.shown ? Lines{c.text} : Lines{});
        if (!c.debugger.empty()) {
            EXPECT_EQ(g_report_hook_calls, Lines{c.debugger});
        } else {
            // An empty expectation means the hook's text is not compared; one call is still
            // required.
            EXPECT_EQ(g_report_hook_calls.size(), 1u);
        }
    }
}

// The controls of the error log.
TEST_F(TmErrors, LogControls) {
    struct Case {
        const char* what;
        int control;
        int value;
        int want;
    };
    const Case cases[] = {
        {"control 0", 0, 0, -1},
        {"control 5", 5, 0, -1},
        {"a new command without a log", TM_ERR_NEW_COMMAND, 0, 0},
        {"keep", TM_ERR_KEEP, 1, 0},
        {"suppress", TM_ERR_SUPPRESS, 0, 0},
    };
    // Besides checking results, the loop leaves its settings behind: the keep case turns keeping
    // on, and the suppress case, with 0, lets all classes be logged. The steps below rely on both.
    for (const Case& c : cases) EXPECT_EQ(sm_tm_errorlog(c.control, c.value, ""), c.want) << c.what;

    // A new command deletes the log unless it is kept.
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    sm_tm_error("c", "kept", nullptr, TM_ERROR);
    // Keeping is still on from the loop above, so the new command leaves the entry in place.
    EXPECT_EQ(sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, ""), 0);
    EXPECT_EQ(log_text(), "1 300 1 4 0\nc\nkept\n\n\n");
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_KEEP, 0, ""), 0);
    EXPECT_EQ(sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, ""), 0);
    // Tests for the file itself, since log_text() would give "" for an empty file as well.
    EXPECT_FALSE(std::ifstream(log_path()).good());
    // The next report creates the file again and numbering restarts at 1.
    sm_tm_error("c", "fresh", nullptr, TM_ERROR);
    EXPECT_STREQ(sm_tm_error_text(1), "fresh");

    // An empty name: no log; nothing reads back.
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, ""), 0);
    // With no log the report goes nowhere, and reading back gives -1 or null. The earlier file
    // stays on disk with its last content, as the final check shows.
    sm_tm_error("c", "nowhere", nullptr, TM_ERROR);
    EXPECT_EQ(sm_tm_error_severity(1), -1);
    EXPECT_EQ(sm_tm_error_caller(1), nullptr);
    EXPECT_EQ(log_text(), "1 300 1 5 0\nc\nfresh\n\n\n");
}

// Entries are read back only within what was logged: every length in a
// damaged header is checked against the buffers before anything is read.
TEST_F(TmErrors, DamagedLengthsAreRefusedBeforeReading) {
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 1, log_path().c_str()), 0);
    // The longest texts logged here are 6, 4 and 4 characters, and a header that claims more is
    // refused before the text is read. The second entry puts number 2 within range.
    sm_tm_error("caller", "text", "user", TM_ERROR);
    sm_tm_error("caller", "more", "user", TM_ERROR);
    struct Case {
        const char* what;
        std::string content;
        std::string shown;
    };
    // Each part has its own positions. For the caller, 999999 exceeds the longest logged (8),
    // "cal" falls short of the promised 6 (9), and a length of 5 takes "calle" and meets "r" where
    // the line should end (10). A negative length is refused along with the header itself, under
    // the same 5 as an empty file.
    const Case cases[] = {
        {"no entries", "", "sm_tm_error_position 5"},
        {"a caller longer than any logged", "1 300 999999 4 4\ncaller\ntext\nuser\n\n", "sm_tm_error_position 8"},
        {"a negative caller length", "1 300 -6 4 4\ncaller\ntext\nuser\n\n", "sm_tm_error_position 5"},
        {"a caller cut short", "1 300 6 4 4\ncal", "sm_tm_error_position 9"},
        {"no line end after the header", "1 300 6 4 4 caller\ntext\nuser\n\n", "sm_tm_error_position 7"},
        {"no line end after the caller", "1 300 5 4 4\ncaller\ntext\nuser\n\n", "sm_tm_error_position 10"},
        {"a message longer than any logged", "1 300 6 999999 4\ncaller\ntext\nuser\n\n",
         "sm_tm_error_position 11"},
        {"a negative message length", "1 300 6 -1 4\ncaller\ntext\nuser\n\n", "sm_tm_error_position 5"},
        {"a user text longer than any logged", "1 300 6 4 999999\ncaller\ntext\nuser\n\n",
         "sm_tm_error_position 14"},
        {"a user text cut short", "1 300 6 4 4\ncaller\ntext\nus", "sm_tm_error_position 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("tm.log", c.content);
        clear_shown();
        EXPECT_EQ(sm_tm_error_text(2), nullptr);
        EXPECT_EQ(shown(), (Lines{c.shown}));
    }
}

// Results of the style code that have no TM error code of their own are
// recorded with their message, or as bad arguments with the value.
TEST_F(TmErrors, OtherStyleAndGenerationResultsAreRecorded) {
    push(order_screen());
    TmScriptModel model("tmtest", true);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, log_path().c_str()), 0);
    struct Case {
        const char* what;
        int (*check)(int);
        int result;
        int want;
        std::string text;  // of the first entry logged
        int status;        // TM_STATUS afterwards: only what is recorded fails the command
    };
    // Being logged and being recorded differ: all five results leave an entry, but only two set
    // TM_STATUS to -1. An unknown style result leaves the status at 0, whereas an unknown
    // generation result fails the command.
    const Case cases[] = {
        {"a style result with a message", sm_tm_modalities_check, DM_TM_TBLNAME, -1, msg(DM_TM_TBLNAME), -1},
        {"a style result without one", sm_tm_modalities_check, 99999, -1, msg(DM_BAD_ARGS) + " 99999", 0},
        {"a missing modality", sm_tm_modalities_check, DM_MODALITY_NOT_FOUND, -11, msg(DM_MODALITY_NOT_FOUND), 0},
        {"a bad mode", sm_tm_modalities_check, DM_TM_BAD_MODE, -7, msg(DM_TM_BAD_MODE), 0},
        {"a generation result of no kind", sm_tm_sqlgen_check, 12345, -1, msg(DM_BAD_ARGS) + " 12345", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Recording leaves a status and a message text behind, so both are reset before each case;
        // otherwise a case that expects 0 would see the failure of the one before.
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        ASSERT_EQ(sm_tm_pset(TM_MSG_TEXT, ""), 0);
        const int next = sm_tm_error_next();
        EXPECT_EQ(c.check(c.result), c.want);
        // Asks for at least one new entry, as a check may log more; the text and caller compared
        // are those of the first.
        ASSERT_GT(sm_tm_error_next(), next);
        EXPECT_EQ(std::string(sm_tm_error_text(next)), c.text);
        EXPECT_STREQ(sm_tm_error_caller(next), c.check == sm_tm_sqlgen_check ? "tmsubs: sm_tm_sqlgen_check"
                                                                              : "tmsubs: sm_tm_modalities_check");
        EXPECT_EQ(sm_tm_inquire(TM_STATUS), c.status);
    }
}


// A failure of the log is shown quietly by its code and never fails the
// report: the message is still shown.
TEST_F(TmErrors, ALogThatCannotBeOpenedIsShownByCode) {
    // Setting the name succeeds although the directory does not exist; the failure comes to light
    // at the first report.
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, (dir.path() + "/no/such/dir/tm.log").c_str()), 0);
    clear_shown();
    EXPECT_EQ(sm_tm_error("c", "still shown", nullptr, TM_EMSG), 0);
    // The report's own message comes first and the log's failure follows it as a code. The report
    // still returns 0, and the next number stays 1 because nothing was stored.
    EXPECT_EQ(shown(), (Lines{"still shown", "sm_tm_error 7"}));
    EXPECT_EQ(sm_tm_error_next(), 1);
}

// Recording with a class other than 300 and 400, or for a code without a
// message, is reported as an internal error in class 400 and changes nothing
// of the command.
TEST_F(TmErrors, RecordingOutsideItsClassesIsAnInternalError) {
    push(order_screen());
    TmScriptModel model("tmtest", true);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    struct Case {
        const char* what;
        int code;
        int severity;
        const char* text;
        std::string shown;
        int status;
    };
    // A code without a message is an error in class 300, but a text given in class 400 takes the
    // message's place, so the last case is recorded normally and returns -1. In the others the
    // shown text is the bad-arguments message, the code and the caller, and both the result and
    // TM_STATUS stay 0.
    const Case cases[] = {
        {"class 200", DM_TM_ERR_TBLNAME, TM_WARNING, nullptr, msg(DM_BAD_ARGS) + " -17 rec", 0},
        {"class 500", DM_TM_ERR_TBLNAME, 500, "given", msg(DM_BAD_ARGS) + " -17 rec", 0},
        {"a code without a message", -28, TM_ERROR, nullptr, msg(DM_BAD_ARGS) + " -28 rec", 0},
        {"a given text in class 400", -28, TM_EMSG, "told", "told", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_tm_iset(TM_STATUS, 0), 0);
        clear_shown();
        EXPECT_EQ(sm_tm_command_msgset("rec", c.code, c.severity, c.text), c.status);
        EXPECT_EQ(shown(), (Lines{c.shown}));
        EXPECT_EQ(sm_tm_inquire(TM_STATUS), c.status);
    }
    // The internal-error text is cut to 255 characters.
    const std::string long_caller(400, 'c');
    clear_shown();
    sm_tm_command_msgset(long_caller.c_str(), -28, TM_ERROR, nullptr);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].size(), 255u);
}

}  // namespace
}  // namespace tm_test
