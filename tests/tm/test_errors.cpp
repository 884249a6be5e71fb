// Error reports, recording into the command's status and message, the
// mapping of style and SQL-generation results, and the error log.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

class TmErrors : public TmTest {
protected:
    std::string log_path() const { return dir.path() + "/tm.log"; }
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
    sm_tm_error("third", "three", "", TM_ERROR);
    EXPECT_EQ(sm_tm_error_next(), 4);
    EXPECT_STREQ(sm_tm_error_text(2), "two");
    EXPECT_STREQ(sm_tm_error_caller(2), "second caller");
    EXPECT_STREQ(sm_tm_error_user_use(2), "user");
    EXPECT_EQ(sm_tm_error_severity(1), TM_WARNING);
    EXPECT_STREQ(sm_tm_error_text(3), "three");
    EXPECT_STREQ(sm_tm_error_text(1), "one");  // going back
    clear_shown();
    EXPECT_EQ(sm_tm_error_text(4), nullptr);
    EXPECT_EQ(shown(), (Lines{"sm_tm_error_position 2"}));
    EXPECT_EQ(log_text(), "1 200 12 3 0\nfirst caller\none\n\n\n"
                          "2 300 13 3 4\nsecond caller\ntwo\nuser\n\n"
                          "3 300 5 5 0\nthird\nthree\n\n\n");
}

TEST_F(TmErrors, ADamagedLogIsRefusedByPosition) {
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 1, log_path().c_str()), 0);
    sm_tm_error("c", "text", nullptr, TM_ERROR);
    sm_tm_error("c", "more", nullptr, TM_ERROR);
    struct Case {
        const char* what;
        std::string content;
        std::string shown;
    };
    const Case cases[] = {
        {"a header that is no numbers", "x y\n", "sm_tm_error_position 5"},
        {"entries out of order", "2 300 1 4 0\nc\ntext\n\n\n", "sm_tm_error_position 6"},
        {"a text longer than the file", "1 300 1 400 0\nc\ntext\n", "sm_tm_error_position 12"},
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
    EXPECT_EQ(sm_tm_error_next(), 1);
    EXPECT_EQ(log_text(), "");
    sm_tm_error("c", "during SELECT", nullptr, TM_ERROR);
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_KEEP, 1, ""), 0);
    ASSERT_EQ(sm_tm_command("CLEAR"), 0);
    EXPECT_STREQ(sm_tm_error_text(1), "during SELECT");
    // FINISH lets the next command start afresh.
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    EXPECT_EQ(sm_tm_error_next(), 1);
}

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
    EXPECT_EQ(sm_tm_msg_error("c", DM_TM_ALREADY), 0);
    EXPECT_EQ(sm_tm_error_next(), 4);
}

TEST_F(TmErrors, SqlGenerationResultsBecomeTmErrorCodes) {
    struct Case {
        int result;
        int want;
    };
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

}  // namespace
}  // namespace tm_test
