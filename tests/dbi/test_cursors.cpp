// Declaring cursors again, on other connections and with the connection's
// rows to buffer, and the cursor functions of applications.
#include <string>

#include "dbi/cursor.h"
#include "dbi_test_support.h"
#include "dm_sql.h"

namespace dbi_test {
namespace {

// Runs cursor statements through dm_dbms against a recording engine, then checks the return code,
// the requests that reached the engine and the runtime's cursor records. Set-up registers the
// engine, declares connection c1 and empties the log, in that order, so a test's log holds only
// what its own statements caused. Tests that expect a refusal run the statement inside shown_by
// and read its code afterwards with retcode().
class Cursors : public DbiTest {
protected:
    void SetUp() override {
        DbiTest::SetUp();
        rec.on_init = [](EngineRecord& e) {
            // Tests keep k and m declared together on c1, so the engine has to announce more than
            // one cursor; the hook is set before registration so that it is in place when the
            // engine is initialised.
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
    // The exact log shows that the second declaration sends one reset between the two prepares and
    // no close, which fits the unchanged record pointer.
    EXPECT_EQ(rec.log(), (Lines{"PREPARE SELECT a FROM t", "CURSOR_RESET", "PREPARE SELECT b FROM t"}));
}

TEST_F(Cursors, ACursorOfAnotherConnectionIsRefusedAndKept) {
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c2"), 0);
    // Emptied here so that the empty log below proves the refusal came before any request to the
    // engine.
    rec.clear_log();
    shown_by([] { dm_dbms("WITH CONNECTION c2 DECLARE CURSOR k FOR SELECT b FROM t"); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    EXPECT_EQ(dm_is_cursor("k"), 1);
    EXPECT_STREQ(dm_cursor_connection("k"), "c1");
    EXPECT_TRUE(rec.log().empty());
}

TEST_F(Cursors, AFailedPreparationClosesTheNewCursor) {
    // The scripted -1 makes this one preparation fail; the runtime turns it into DM_PARSE_ERROR
    // and must not leave a half-made k behind.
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
    // Three declarations but two cursors: k gets its 10 at its first declaration and not at the
    // second, and m gets its own.
    EXPECT_EQ(rec.log_of(DMOP_SET_BUFFER), (Lines{"SET_BUFFER 10", "SET_BUFFER 10"}));
    EXPECT_EQ(dbi_cursor_find("k")->buffer_rows, 10);
}

TEST_F(Cursors, ExecOnTheDefaultCursorDeclaresItAnew) {
    ASSERT_EQ(dm_dbms("EXEC UPDATE t SET a = 1"), 0);
    EXPECT_EQ(rec.log(), (Lines{"PREPARE UPDATE t SET a = 1", "EXECUTE"}));
    // The connection's list holds named cursors only, so it stays empty although the default
    // cursor has just run a statement.
    EXPECT_EQ(rec.record()->conn->cursors, nullptr) << "no named cursor was made";
}

TEST_F(Cursors, ApplicationsAskAfterCursors) {
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    EXPECT_EQ(dm_is_cursor("k"), 1);
    EXPECT_EQ(dm_is_cursor("nosuch"), 0);
    EXPECT_STREQ(dm_cursor_engine("k"), "rec");
    EXPECT_STREQ(dm_cursor_engine("nosuch"), "");
    EXPECT_EQ(dm_cursor_consistent("k"), 1);
    // Static, so the lambda can take its address without a capture and the address stays valid
    // whenever the engine answers.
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
    // The caller's size must equal the size the engine reports in index: 2 against sizeof(long)
    // gives -4, while an unknown cursor gives -2 and a null destination -1.
    EXPECT_EQ(dm_get_db_cursor_handle("k", &copy, 2), -4);
    EXPECT_EQ(dm_get_db_cursor_handle("nosuch", &copy, sizeof copy), -2);
    EXPECT_EQ(dm_get_db_cursor_handle("k", nullptr, sizeof copy), -1);
}

TEST_F(Cursors, CursorQuestionsNameTheDefaultConnectionAndEngineForAnEmptyName) {
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c2"), 0);
    ASSERT_EQ(dm_dbms("WITH CONNECTION c2 DECLARE CURSOR m FOR SELECT b FROM t"), 0);
    // A statement without a prefix makes the default connection the statement
    // connection again.
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    struct Case {
        const char* name;
        int is_cursor;
        const char* connection;
        const char* engine;
        int consistent;
    };
    // Consistent is 0 for m because it belongs to c2 while c1 is in force; an unknown cursor also
    // gives 0, so 0 alone does not tell the two apart.
    const Case cases[] = {
        {"", 1, "c1", "rec", 1},
        {"default_cursor", 1, "c1", "rec", 1},
        {"k", 1, "c1", "rec", 1},
        {"m", 1, "c2", "rec", 0},
        {"nosuch", 0, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dm_is_cursor(c.name), c.is_cursor);
        EXPECT_STREQ(dm_cursor_connection(c.name), c.connection);
        EXPECT_STREQ(dm_cursor_engine(c.name), c.engine);
        EXPECT_EQ(dm_cursor_consistent(c.name), c.consistent);
    }
    // An engine that gives no handle of the right size.
    RecAnswer none;
    // The size matches, but arg is not pointed at a handle, so the answer is -3 and not the -4 of
    // a wrong size.
    none.effect = [](EngineRecord& e) { e.index = sizeof(long); };
    rec.answer(DMOP_CURSOR_HANDLE, none);
    long copy = 0;
    EXPECT_EQ(dm_get_db_cursor_handle("k", &copy, sizeof copy), -3);
}

TEST_F(Cursors, CloseCursorClosesTheNamedPrefixedOrDefaultCursorOrRefuses) {
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR m FOR SELECT b FROM t"), 0);
    // Taken once k and m exist; the default cursor is counted too, since three closes are
    // subtracted from it below.
    const int declared = rec.record()->cursor_count;
    struct Case {
        const char* what;
        const char* statement;
        int want;
        const char* gone;  // the cursor that no longer exists afterwards
        int closed;        // cursors closed so far
    };
    // The rows run in order on the same cursors and closed is a running total. The refusals naming
    // k and m must come before the rows that close them, and a refused row repeats the total of
    // the row before it.
    const Case cases[] = {
        {"an unknown name", "CLOSE CURSOR nosuch", DM_NO_CURSOR, nullptr, 0},
        {"a name after WITH CURSOR", "WITH CURSOR k CLOSE CURSOR k", DM_BAD_ARGS, nullptr, 0},
        {"a name after an engine prefix", "WITH ENGINE rec CLOSE CURSOR m", DM_BAD_ARGS, nullptr, 0},
        {"the cursor fixed by WITH CURSOR", "WITH CURSOR k CLOSE CURSOR", 0, "k", 1},
        {"a named cursor", "CLOSE CURSOR m", 0, "m", 2},
        {"the default cursor", "CLOSE CURSOR", 0, "default_cursor", 3},
        {"the default cursor once more", "CLOSE CURSOR", DM_NO_CURSOR, nullptr, 3},
        {"the default cursor by its name", "CLOSE CURSOR default_cursor", DM_NO_CURSOR, nullptr, 3},
        {"a spool file without a current cursor", "STORE FILE", DM_NO_CURSOR, nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown_by([&c] { dm_dbms(c.statement); });
        EXPECT_EQ(retcode(), c.want);
        if (c.gone != nullptr) {
            EXPECT_EQ(dm_is_cursor(c.gone), 0);
        }
        EXPECT_EQ(rec.record()->cursor_count, declared - c.closed);
    }
    // Three cursors were closed, but the default one never had a statement prepared, so the engine
    // is asked to close only k and m.
    EXPECT_EQ(rec.log_of(DMOP_CURSOR_CLOSE).size(), 2u) << "the two prepared cursors";
    EXPECT_EQ(rec.record()->cursor, nullptr);
    // The numbers of the closed cursors are free again.
    ASSERT_EQ(dm_dbms("DECLARE CURSOR n FOR SELECT c FROM t"), 0);
    EXPECT_EQ(dbi_cursor_find("n")->number, 1);
}

}  // namespace
}  // namespace dbi_test
