// Declaring cursors again, on other connections and with the connection's
// rows to buffer, and the cursor functions of applications.
#include <string>

#include "dbi/cursor.h"
#include "dbi_test_support.h"
#include "dm_sql.h"

namespace dbi_test {
namespace {

class Cursors : public DbiTest {
protected:
    void SetUp() override {
        DbiTest::SetUp();
        rec.on_init = [](EngineRecord& e) {
            e.caps = DBI_CAP_MULTI_DECLARE | DBI_CAP_MULTI_OPEN;
            e.max_cursors = 10;
        };
        ASSERT_EQ(rec.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        rec.clear_log();
    }
    RecEngine rec{"rec"};
};

TEST_F(Cursors, DeclaringACursorAgainResetsAndReusesIt) {
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    CursorRecord* first = dbi_cursor_find("k");
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT b FROM t"), 0);
    EXPECT_EQ(dbi_cursor_find("k"), first);
    EXPECT_EQ(rec.log(), (Lines{"PREPARE SELECT a FROM t", "CURSOR_RESET", "PREPARE SELECT b FROM t"}));
}

TEST_F(Cursors, ACursorOfAnotherConnectionIsRefusedAndKept) {
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c2"), 0);
    rec.clear_log();
    shown_by([] { dm_dbms("WITH CONNECTION c2 DECLARE CURSOR k FOR SELECT b FROM t"); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    EXPECT_EQ(dm_is_cursor("k"), 1);
    EXPECT_STREQ(dm_cursor_connection("k"), "c1");
    EXPECT_TRUE(rec.log().empty());
}

TEST_F(Cursors, AFailedPreparationClosesTheNewCursor) {
    rec.answer_once(DMOP_PREPARE, RecAnswer::code(-1));
    shown_by([] { dm_dbms("DECLARE CURSOR k FOR SELEC a FROM t"); });
    EXPECT_EQ(retcode(), DM_PARSE_ERROR);
    EXPECT_EQ(dm_is_cursor("k"), 0);
}

TEST_F(Cursors, TheConnectionsRowsToBufferAreGivenOncePerCursor) {
    ASSERT_EQ(dm_dbms("BUFFER_DEFAULT 10"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT b FROM t"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR m FOR SELECT c FROM t"), 0);
    EXPECT_EQ(rec.log_of(DMOP_SET_BUFFER), (Lines{"SET_BUFFER 10", "SET_BUFFER 10"}));
    EXPECT_EQ(dbi_cursor_find("k")->buffer_rows, 10);
}

TEST_F(Cursors, ExecOnTheDefaultCursorDeclaresItAnew) {
    ASSERT_EQ(dm_dbms("EXEC UPDATE t SET a = 1"), 0);
    EXPECT_EQ(rec.log(), (Lines{"PREPARE UPDATE t SET a = 1", "EXECUTE"}));
    EXPECT_EQ(rec.record()->conn->cursors, nullptr) << "no named cursor was made";
}

TEST_F(Cursors, ApplicationsAskAfterCursors) {
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    EXPECT_EQ(dm_is_cursor("k"), 1);
    EXPECT_EQ(dm_is_cursor("nosuch"), 0);
    EXPECT_STREQ(dm_cursor_engine("k"), "rec");
    EXPECT_STREQ(dm_cursor_engine("nosuch"), "");
    EXPECT_EQ(dm_cursor_consistent("k"), 1);
    static long handle = 77;
    RecAnswer give;
    give.effect = [](EngineRecord& e) {
        e.arg = &handle;
        e.index = sizeof handle;
    };
    rec.answer(DMOP_CURSOR_HANDLE, give);
    long copy = 0;
    EXPECT_EQ(dm_get_db_cursor_handle("k", &copy, sizeof copy), 0);
    EXPECT_EQ(copy, 77);
    EXPECT_EQ(dm_get_db_cursor_handle("k", &copy, 2), -4);
    EXPECT_EQ(dm_get_db_cursor_handle("nosuch", &copy, sizeof copy), -2);
    EXPECT_EQ(dm_get_db_cursor_handle("k", nullptr, sizeof copy), -1);
}

}  // namespace
}  // namespace dbi_test
