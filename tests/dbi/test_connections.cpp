// Connections, their options, the pool, connection options and native
// handles.
#include <cstring>
#include <string>

#include "dbi/cursor.h"
#include "dbi_test_support.h"

using namespace dbi_test;

namespace {

// Fixture whose two static functions act as engine profiles. A test assigns one to on_init before
// register_engine, and leaves on_init empty when it wants an engine limited to a single
// connection.
class Connections : public DbiTest {
protected:
    // An engine like the built-in one (several connections, DATABASE only) or
    // like ODBC (USER, PASSWORD and DATABASE, and keywords of its own).
    static void builtin_like(EngineRecord& e) {
        e.caps = 0x7000;
        // Options an engine accepts are bits of this mask, one bit per option, so a keyword whose
        // bit is clear is refused in DECLARE CONNECTION.
        e.conn_option_mask = 0x02;
        e.max_cursors = 32767;
    }
    static void odbc_like(EngineRecord& e) {
        // The table is static because the engine record keeps only a pointer to it; a local array
        // would be gone by the time a declaration looks up a keyword.
        static const DbiKeyword kKeywords[] = {{"CONN_STRING", 0}, {"DATASOURCE", 1}};
        e.caps = 0xF103;
        e.conn_option_mask = 0x92 | (1 << DBI_CONN_OPT_SECURE) | (1 << DBI_CONN_OPT_CURSORS) |
                             (1 << DBI_CONN_OPT_TIMEOUT) | (1 << DBI_CONN_OPT_SERVER);
        e.conn_keywords = kKeywords;
        // Must equal the number of entries in kKeywords, since the table has no end marker.
        e.conn_keyword_count = 2;
        e.max_cursors = 32767;
    }
};

// With no name in the statement the connection is stored as default_conn, and it is default and
// open at once.
TEST_F(Connections, ADeclarationWithoutANameMakesTheDefaultConnection) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION WITH DATABASE=sales"), 0);
    EngineRecord* e = engine.record();
    ASSERT_NE(e->default_conn, nullptr);
    EXPECT_STREQ(e->default_conn->name, "default_conn");
    EXPECT_STREQ(e->default_conn->database, "sales");
    // -1 marks a timeout that was not given. A given text that is no number yields 0 instead, as
    // OptionValuesTakeEffect shows.
    EXPECT_EQ(e->default_conn->timeout, -1);
    // Masking first ignores other flags; the result 0x7 means all three are set. CONN_SERVER_SET
    // is among them although the statement names no server, because the server step runs with an
    // empty value too.
    EXPECT_EQ(e->default_conn->flags & (CONN_OPEN | CONN_SERVER_SET | CONN_DATABASE_SET), 0x7);
    EXPECT_NE(e->default_conn->default_cursor, nullptr);
    EXPECT_EQ(e->open_count, 1);
    EXPECT_EQ(dm_is_connection("default_conn"), 1);
    // The empty name finds a connection here because a default connection exists.
    EXPECT_EQ(dm_is_connection(""), 1);
}

// Two different refusals share DM_ALREADY_ON: an engine that has no room for a second connection,
// and a name that is already taken.
TEST_F(Connections, OnlyOneConnectionWithoutTheEnginesCapability) {
    RecEngine engine("single");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    shown_by([] { EXPECT_EQ(dm_dbms("DECLARE CONNECTION c2"), -1); });
    EXPECT_EQ(retcode(), DM_ALREADY_ON);
    // The refused declaration must not move the statement connection, so c1 is still current.
    EXPECT_STREQ(engine.record()->conn->name, "c1");
    EXPECT_EQ(dm_is_connection("c2"), 0);

    RecEngine multi("multi");
    multi.on_init = builtin_like;
    ASSERT_EQ(multi.register_engine(), 0);
    // WITH ENGINE is needed because the engine registered first stays the current one; without it
    // the statement would go to "single".
    ASSERT_EQ(dm_dbms("WITH ENGINE multi DECLARE CONNECTION m1"), 0);
    shown_by([] { EXPECT_EQ(dm_dbms("WITH ENGINE multi DECLARE CONNECTION m1"), -1); });
    EXPECT_EQ(retcode(), DM_ALREADY_ON);
    // The engine "multi" has room for another connection, and c1 belongs to "single", so only the
    // name can cause this refusal.
    shown_by([] { EXPECT_EQ(dm_dbms("WITH ENGINE multi DECLARE CONNECTION c1"), -1); });
    EXPECT_EQ(retcode(), DM_ALREADY_ON);  // names are unique over all engines
}

// Runs every faulty declaration against a new engine and checks that list, current connection,
// open count and cursor count are back at their empty state, whether the fault lies in the text or
// in the logon.
TEST_F(Connections, BadOptionsLeaveNoConnectionBehind) {
    struct Case {
        const char* what;
        const char* statement;
        int want;
    };
    // COLOUR is a keyword nobody knows, while DICTIONARY stands for one this engine refuses; both
    // give DM_BAD_ARGS. A wrong word in place of FOR or WITH gives DM_KEYWORD. Only the last
    // statement is well formed, so its result comes from the engine's answer.
    const Case cases[] = {
        {"cursors 3", "DECLARE CONNECTION c1 WITH CURSORS=3", DM_BAD_ARGS},
        {"unknown option", "DECLARE CONNECTION c1 WITH COLOUR=red", DM_BAD_ARGS},
        {"refused option", "DECLARE CONNECTION c1 WITH DICTIONARY=d", DM_BAD_ARGS},
        {"missing equals", "DECLARE CONNECTION c1 WITH DATABASE sales", DM_BAD_ARGS},
        {"unclosed quote", "DECLARE CONNECTION c1 WITH DATABASE='sales", DM_BAD_ARGS},
        {"junk after a value", "DECLARE CONNECTION c1 WITH DATABASE=a b", DM_BAD_ARGS},
        {"second secure", "DECLARE CONNECTION c1 WITH SECURE=y, SECURE=yes", DM_BAD_ARGS},
        {"bad secure", "DECLARE CONNECTION c1 WITH SECURE=maybe", DM_BAD_ARGS},
        {"neither FOR nor WITH", "DECLARE CONNECTION c1 USING DATABASE=a", DM_KEYWORD},
        {"logon denied", "DECLARE CONNECTION c1 WITH USER=u, PASSWORD=p", DM_LOGON_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecEngine engine("odbc");
        engine.on_init = odbc_like;
        // CONNECT is set to fail in every round. A case that reports DM_BAD_ARGS or DM_KEYWORD
        // therefore shows that the fault in the text decided the result, not the logon.
        engine.answer(DMOP_CONNECT, RecAnswer::error(-1, 1017, "invalid username/password"));
        ASSERT_EQ(engine.register_engine(), 0);
        shown_by([&] { EXPECT_EQ(dm_dbms(c.statement), -1); });
        EXPECT_EQ(retcode(), c.want);
        EXPECT_EQ(dm_is_connection("c1"), 0);
        EXPECT_EQ(engine.record()->conn_list, nullptr);
        EXPECT_EQ(engine.record()->conn, nullptr);
        EXPECT_EQ(engine.record()->open_count, 0);
        EXPECT_EQ(engine.record()->cursor_count, 0);
        // Clears the library's state while this round's engine object still exists, so the next
        // round can register "odbc" from an empty start.
        dbi_reset_all();
    }
}

// Covers the undo path: c2 connects, its database cannot be selected, and the new connection has
// to be taken down again without disturbing c1.
TEST_F(Connections, AFailureAfterConnectingDisconnectsAndRestoresTheStatementConnection) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // Leaves plenty of room in the pool, so that the later count of 0 proves a half-built
    // connection is disconnected rather than kept for reuse.
    dm_set_conn_pool_size(5);
    engine.clear_log();
    // Starts at -1, a value that would remain if DISCONNECT were not called at all; the callback
    // overwrites it with the undoing state seen during that call.
    int undoing_at_disconnect = -1;
    engine.answer(DMOP_DISCONNECT,
                  RecAnswer{0, {}, {}, -1, -1, 0, [&](EngineRecord&) { undoing_at_disconnect = dbi_conn_undoing(); }});
    // Only the next USE_DATABASE fails. CONNECT and SET_SERVER come before it and succeed, which
    // puts the failure after the connection is open.
    engine.answer_once(DMOP_USE_DATABASE, RecAnswer::code(-1));
    shown_by([] { EXPECT_EQ(dm_dbms("DECLARE CONNECTION c2 WITH DATABASE=nowhere"), -1); });
    EXPECT_EQ(retcode(), DM_ABORTED);
    // The order matters: server and database are set only once connected, and the undo sends
    // DISCONNECT for c2 under its own name, without the prefix that pooled connections carry.
    EXPECT_EQ(engine.log(), (Lines{"CONNECT c2 /", "SET_SERVER", "USE_DATABASE nowhere", "DISCONNECT c2"}));
    EXPECT_EQ(undoing_at_disconnect, 1);
    // The undoing state lasts only for the undo itself and is back to 0 when the statement
    // returns.
    EXPECT_EQ(dbi_conn_undoing(), 0);
    EXPECT_EQ(dbi_conn_pooled_count(), 0);
    EXPECT_STREQ(engine.record()->conn->name, "c1");
    EXPECT_EQ(engine.record()->open_count, 1);
}

// CURSORS=2 selects generated statements, which lets BROWSE and UPDATE be passed to the engine as
// requests of their own.
TEST_F(Connections, BrowseAndUpdateOnAConnectionWithGeneratedStatements) {
    RecEngine engine("odbc");
    engine.on_init = odbc_like;
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 WITH CURSORS=2"), 0);
    engine.clear_log();
    // UPDATE needs an earlier BROWSE of the table. Without one it is refused before the engine is
    // called, hence the empty log.
    shown_by([] { EXPECT_EQ(dm_dbms("UPDATE emp"), -1); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    EXPECT_TRUE(engine.log().empty());
    // The engine gives no statement to run: the request is done.
    ASSERT_EQ(dm_dbms("BROWSE emp"), 0);
    ASSERT_EQ(dm_dbms("UPDATE emp"), 0);
    EXPECT_EQ(engine.log(), (Lines{"BROWSE emp", "UPDATE emp"}));
}

TEST_F(Connections, OptionValuesTakeEffect) {
    RecEngine engine("odbc");
    engine.on_init = odbc_like;
    ASSERT_EQ(engine.register_engine(), 0);
    // Mixes both quote styles and puts = and ; inside a quoted value, where they are plain text
    // and not separators. TIMEOUT=abc is accepted, and the text without digits becomes 0.
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 WITH SERVER=\"main host\", TIMEOUT=abc, CURSORS=2, "
                      "CONN_STRING='DSN=x;UID=y', SECURE=y"),
              0);
    ConnectionRecord* conn = engine.record()->conn;
    EXPECT_STREQ(conn->server, "main host");
    EXPECT_EQ(conn->timeout, 0);
    EXPECT_NE(conn->flags & CONN_GENERATED_STATEMENTS, 0);
    EXPECT_NE(conn->flags & CONN_SECURE, 0);
    // The keyword is declared in capitals and asked for in small letters, so the lookup ignores
    // case.
    EXPECT_STREQ(dbi_conn_keyword_text(conn, "conn_string"), "DSN=x;UID=y");
    EXPECT_STREQ(dbi_conn_option_text(conn, "SERVER"), "main host");
    // An option the declaration did not give has no text, and the answer is a null pointer rather
    // than an empty string.
    EXPECT_EQ(dbi_conn_option_text(conn, "DATABASE"), nullptr);
    EXPECT_EQ(engine.log_of(DMOP_SET_SERVER), Lines{"SET_SERVER main host"});
}

// A value that is too long is cut without an error. From 300 letters the first 262 remain, and the
// declaration still succeeds.
TEST_F(Connections, OptionValuesKeepTheirFirst262Characters) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    const std::string long_name(300, 'd');
    struct Case {
        const char* what;
        std::string statement;
    };
    // Words, quoted texts and the FOR form are three ways to write a value, and the same limit has
    // to hold for all of them. The names differ because the connections stay open side by side.
    const Case cases[] = {
        {"a word", "DECLARE CONNECTION c1 WITH DATABASE=" + long_name},
        {"a quoted text", "DECLARE CONNECTION c2 WITH DATABASE='" + long_name + "'"},
        {"the FOR form", "DECLARE CONNECTION c3 FOR DATABASE " + long_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(dm_dbms(c.statement.c_str()), 0);
        EXPECT_EQ(std::string(engine.record()->conn->database), long_name.substr(0, 262));
    }
}

TEST_F(Connections, TheForFormTakesKeywordsWithAndWithoutValues) {
    RecEngine engine("odbc");
    engine.on_init = odbc_like;
    ASSERT_EQ(engine.register_engine(), 0);
    // PASSWORD is followed by SECURE, which is itself a keyword, so the password is left without a
    // value; the log entry "scott/" ends after the slash for that reason. SECURE in turn is
    // followed by DATABASE and counts as switched on.
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 FOR USER scott PASSWORD SECURE DATABASE 'my db'"), 0);
    ConnectionRecord* conn = engine.record()->conn;
    EXPECT_EQ(engine.log_of(DMOP_CONNECT), Lines{"CONNECT c1 scott/"});
    EXPECT_NE(conn->flags & CONN_SECURE, 0);
    EXPECT_STREQ(conn->database, "my db");
}

TEST_F(Connections, UserAndPasswordReachTheEngineWhole) {
    RecEngine engine("odbc");
    engine.on_init = odbc_like;
    ASSERT_EQ(engine.register_engine(), 0);
    std::string seen_user;
    std::string seen_password;
    int seen_count = 0;
    // The callback runs while the engine handles CONNECT and copies the texts into strings,
    // because the argument area is emptied again afterwards, as the checks below show.
    engine.answer(DMOP_CONNECT, RecAnswer{0, {}, {}, -1, -1, 0, [&](EngineRecord& e) {
                                              seen_count = e.argc;
                                              seen_user = e.argv[0];
                                              seen_password = e.argv[1];
                                          }});
    // The statement itself contains \'z, since the C++ literal doubles the backslash. Inside
    // quotes the comma and the space belong to the value, and \' becomes a single quote: x, y 'z.
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 WITH USER='a b', PASSWORD='x, y \\'z'"), 0);
    EXPECT_EQ(seen_count, 2);
    EXPECT_EQ(seen_user, "a b");
    EXPECT_EQ(seen_password, "x, y 'z");
    // The password does not stay in the engine's argument area, nor is it
    // handed out as an option text.
    EXPECT_EQ(engine.record()->argc, 0);
    EXPECT_EQ(std::strstr(dbi_scratch_args(), "x, y"), nullptr);
    EXPECT_EQ(dbi_conn_option_text(engine.record()->conn, "PASSWORD"), nullptr);
}

// Follows pooled connections through their whole life: closing into the pool, pushing out the
// oldest, reuse by an equal declaration, a declaration that does not match, and emptying the pool.
TEST_F(Connections, ThePoolKeepsClosedConnectionsForEqualDeclarations) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    EXPECT_EQ(dm_set_conn_pool_size(2), 2);
    // A negative size changes nothing and only returns the current one.
    EXPECT_EQ(dm_set_conn_pool_size(-1), 2);
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(dm_dbms(("DECLARE CONNECTION " + std::string(name) + " WITH DATABASE=sales").c_str()), 0);
    engine.clear_log();
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(dm_dbms(("CLOSE CONNECTION " + std::string(name)).c_str()), 0);
    // The pool holds two. When c is closed, a is the oldest and is disconnected first to make
    // room, then c goes in. Pooled connections are renamed with a running number, so a has become
    // 0x00000000_a.
    EXPECT_EQ(engine.log(), (Lines{"CONN_TO_POOL a", "CONN_TO_POOL b", "DISCONNECT 0x00000000_a", "CONN_TO_POOL c"}));
    EXPECT_EQ(dbi_conn_pooled_count(), 2);
    EXPECT_EQ(dm_is_connection("a"), 0);
    EXPECT_EQ(dm_is_connection("0x00000001_b"), 0);  // kept connections are invisible
    EXPECT_EQ(engine.record()->conn, nullptr);
    // With all connections closed or pooled there is no statement connection, and a pooled one
    // must not be picked up to run COMMIT.
    shown_by([] { EXPECT_EQ(dm_dbms("COMMIT"), -1); });
    EXPECT_EQ(retcode(), DM_NOCONNECTION);

    engine.clear_log();
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION d WITH DATABASE=sales"), 0);
    // An equal declaration takes a connection from the pool, so no CONNECT is sent. The pool held
    // b and c; b is disconnected further down, so d received c, the one pooled last.
    EXPECT_TRUE(engine.log_of(DMOP_CONNECT).empty());
    EXPECT_EQ(dbi_conn_pooled_count(), 1);
    EXPECT_STREQ(engine.record()->conn->name, "d");
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(engine.log(), Lines{"COMMIT"});

    engine.clear_log();
    // The database differs from that of the pooled b, so e gets a new connection and b stays in
    // the pool.
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION e WITH DATABASE=archive"), 0);
    EXPECT_EQ(engine.log_of(DMOP_CONNECT), Lines{"CONNECT e /"});
    EXPECT_EQ(dbi_conn_pooled_count(), 1);

    engine.clear_log();
    // Size 0 empties the pool at once, but it touches only pooled connections; d and e stay open.
    EXPECT_EQ(dm_set_conn_pool_size(0), 0);
    EXPECT_EQ(engine.log(), Lines{"DISCONNECT 0x00000001_b"});
    EXPECT_EQ(dm_is_connection("d"), 1);
    EXPECT_EQ(dm_is_connection("e"), 1);
}

TEST_F(Connections, RemovingAnEngineDisconnectsItsPooledConnectionsToo) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    dm_set_conn_pool_size(3);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION a"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION b"), 0);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION a"), 0);
    engine.clear_log();
    ASSERT_EQ(dm_reset("vdb"), 0);
    // Both the pooled a and the open b are disconnected before EXIT, since the engine can no
    // longer serve a DISCONNECT after it has shut down.
    EXPECT_EQ(engine.log(), (Lines{"DISCONNECT 0x00000000_a", "DISCONNECT b", "EXIT"}));
    EXPECT_EQ(dbi_conn_pooled_count(), 0);
}

TEST_F(Connections, APendingTransactionKeepsConnectionsOpenUntilTheEngineGoes) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t1"), 0);
    // A declared transaction counts as pending, and closing all connections is refused as a whole.
    shown_by([] { EXPECT_EQ(dm_dbms("CLOSE_ALL_CONNECTIONS"), -1); });
    EXPECT_EQ(retcode(), DM_TRAN_PEND);
    EXPECT_EQ(dm_is_connection("c1"), 1);
    engine.clear_log();
    // The reset succeeds in spite of the pending transaction. The log holds EXIT alone: no
    // DISCONNECT is sent for c1.
    ASSERT_EQ(dm_reset(nullptr), 0);
    EXPECT_EQ(engine.log(), Lines{"EXIT"});
}

// The connection's name alone decides which engine is asked, even when another engine is current.
TEST_F(Connections, ConnectionOptionsGoThroughTheConnectionsEngine) {
    RecEngine first("first");
    RecEngine second("second");
    ASSERT_EQ(first.register_engine(), 0);
    ASSERT_EQ(second.register_engine(), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE second DECLARE CONNECTION c2"), 0);
    second.clear_log();
    // The engine returns an option's value through len, and 9 is what dm_get_connection_option
    // then hands back.
    second.answer(DMOP_GET_CONN_OPTION, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) { e.len = 9; }});
    EXPECT_EQ(dm_set_connection_option("c2", "read_only", 1), 0);
    EXPECT_EQ(dm_get_connection_option("c2", "read_only"), 9);
    EXPECT_EQ(second.log(), (Lines{"SET_CONN_OPTION read_only 1", "GET_CONN_OPTION read_only"}));
    // The call went to "second", yet the current engine is "first" as before.
    EXPECT_EQ(dbi_engine_current(), first.record());
    EXPECT_EQ(dm_set_connection_option("c9", "x", 1), -1);
    EXPECT_EQ(dm_get_connection_option("c9", "x"), -1);
    // A failing engine gives DM_ABORTED, which callers can tell apart from the -1 for an unknown
    // connection.
    second.answer(DMOP_GET_CONN_OPTION, RecAnswer::code(-1));
    EXPECT_EQ(dm_get_connection_option("c2", "unknown"), DM_ABORTED);
}

// Each refusal has its own code: -1 for no place to copy to, -2 for an unknown connection, -3 for
// an engine that gives no handle and -4 for sizes that differ.
TEST_F(Connections, NativeHandlesAreCopiedOnlyWhenTheSizesAgree) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    static long handle = 0x1234;
    // The engine answers with a pointer in arg and the size in index. The handle is static, so the
    // pointer stays valid and the lambda needs no capture.
    engine.answer(DMOP_CONN_HANDLE, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) {
                                                  e.arg = &handle;
                                                  e.index = static_cast<int>(sizeof handle);
                                              }});
    long out = 0;
    EXPECT_EQ(dm_get_db_conn_handle("c1", nullptr, sizeof out), -1);
    EXPECT_EQ(dm_get_db_conn_handle("c9", &out, sizeof out), -2);
    // Where long has 8 bytes, the engine reports 8 and the caller offers 4. The sizes must be
    // equal, so nothing is copied.
    EXPECT_EQ(dm_get_db_conn_handle("c1", &out, 4), -4);
    EXPECT_EQ(dm_get_db_handle("c1", &out, sizeof out), 0);
    EXPECT_EQ(out, 0x1234);
    // This answer gives the right size but leaves arg alone. The result -3 shows that the pointer
    // from the earlier successful call is not used again.
    engine.answer(DMOP_CONN_HANDLE, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) {
                                                  e.index = static_cast<int>(sizeof handle);
                                              }});
    EXPECT_EQ(dm_get_db_conn_handle("c1", &out, sizeof out), -3);
}

TEST_F(Connections, AskingAfterAConnectionLeavesTheStatementConnectionAlone) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c2"), 0);
    EngineRecord* e = engine.record();
    ASSERT_STREQ(e->conn->name, "c2");
    // A question from an event procedure must not move the statement in
    // progress to another connection.
    EXPECT_EQ(dm_is_connection("c1"), 1);
    EXPECT_STREQ(e->conn->name, "c2");
    // Options and handles are asked of the named connection; the statement
    // connection is given back afterwards.
    static long handle = 5;
    std::string asked_of;
    // Records which connection is current at the moment the engine is called; looking afterwards
    // would show only the restored c2.
    engine.answer(DMOP_CONN_HANDLE, RecAnswer{0, {}, {}, -1, -1, 0, [&asked_of](EngineRecord& r) {
                                                  asked_of = r.conn != nullptr ? r.conn->name : "-";
                                                  r.arg = &handle;
                                                  r.index = static_cast<int>(sizeof handle);
                                              }});
    long out = 0;
    EXPECT_EQ(dm_get_db_conn_handle("c1", &out, sizeof out), 0);
    EXPECT_EQ(asked_of, "c1");
    EXPECT_STREQ(e->conn->name, "c2");
    // Emptied so that the "c1" left by the handle call cannot satisfy the next check.
    asked_of.clear();
    engine.answer(DMOP_SET_CONN_OPTION, RecAnswer{0, {}, {}, -1, -1, 0, [&asked_of](EngineRecord& r) {
                                                      asked_of = r.conn != nullptr ? r.conn->name : "-";
                                                  }});
    EXPECT_EQ(dm_set_connection_option("c1", "read_only", 1), 0);
    EXPECT_EQ(asked_of, "c1");
    EXPECT_STREQ(e->conn->name, "c2");
}

TEST_F(Connections, ClosingAConnectionClosesItsCursorsAndTellsTheTransactionManager) {
    static std::vector<int> requests;
    // The vector is static so that the lambda can reach it without a capture, and it would
    // therefore keep entries from an earlier run of this test.
    requests.clear();
    TmRequestHook saved = tm_request_hook;
    tm_request_hook = [](int request, long, long, long, void*) {
        requests.push_back(request);
        return 0;
    };
    RecEngine engine("vdb");
    // A block size above zero makes the library give a cursor memory for the engine, which is why
    // engine_block is not null further down.
    engine.on_init = [](EngineRecord& e) { e.cursor_block_size = 16; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    EngineRecord* e = engine.record();
    EXPECT_EQ(e->cursor_count, 1);
    EXPECT_NE(e->conn->default_cursor->engine_block, nullptr);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0);
    EXPECT_EQ(e->cursor_count, 0);
    EXPECT_EQ(e->cursor, nullptr);
    // Request 9 comes before 10. The hook was already in place during the declaration, so the list
    // also shows that declaring a connection sends no request.
    EXPECT_EQ(requests, (std::vector<int>{9, 10}));
    tm_request_hook = saved;
}

// The first connection becomes the default because it is alone, and a second named one does not
// replace it. An unnamed declaration does take over, while c1 and c2 remain declared.
TEST_F(Connections, AnUnnamedDeclarationBecomesTheDefaultConnectionAfterNamedOnes) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c2"), 0);
    EngineRecord* e = engine.record();
    EXPECT_STREQ(e->default_conn->name, "c1");  // the only connection when declared
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION WITH DATABASE=sales"), 0);
    EXPECT_STREQ(e->default_conn->name, "default_conn");
    EXPECT_STREQ(e->conn->name, "default_conn");
    EXPECT_EQ(e->conn_count, 3);
}

TEST_F(Connections, ASecondOpenConnectionNeedsTheEnginesCapability) {
    // Several connections may be declared, but only one may be open.
    RecEngine engine("one_open");
    // Grants declaring several connections but not opening them, so c2 passes the first check and
    // is refused by the later one.
    engine.on_init = [](EngineRecord& e) { e.caps = DBI_CAP_MULTI_DECLARE; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    engine.clear_log();
    shown_by([] { EXPECT_EQ(dm_dbms("DECLARE CONNECTION c2"), -1); });
    EXPECT_EQ(retcode(), DM_ALREADY_ON);
    EXPECT_TRUE(engine.log_of(DMOP_CONNECT).empty());
    EXPECT_EQ(dm_is_connection("c2"), 0);
    EXPECT_STREQ(engine.record()->conn->name, "c1");
    EXPECT_STREQ(engine.record()->default_conn->name, "c1");
    EXPECT_EQ(engine.record()->open_count, 1);
    // The record made for c2 is removed again. Both the current and the default connection still
    // point to c1, and the engine was not asked to connect.
    EXPECT_EQ(engine.record()->conn_count, 1);
}

TEST_F(Connections, SecureWithANoAnswerOrAnEmptyValueSetsNothing) {
    struct Case {
        const char* options;
        bool secure;
    };
    // In the FOR form SECURE may stand alone and then means yes, but a word after it is read as
    // its value, so "FOR SECURE n" leaves the flag clear.
    const Case cases[] = {
        {"WITH SECURE=n", false}, {"WITH SECURE=''", false}, {"WITH SECURE=y", true},
        {"FOR SECURE", true},      {"FOR SECURE n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        RecEngine engine("odbc");
        engine.on_init = odbc_like;
        ASSERT_EQ(engine.register_engine(), 0);
        ASSERT_EQ(dm_dbms((std::string("DECLARE CONNECTION c1 ") + c.options).c_str()), 0);
        EXPECT_EQ((engine.record()->conn->flags & CONN_SECURE) != 0, c.secure);
        dbi_reset_all();
    }
}

TEST_F(Connections, ThePoolComparesTheEnginesOwnKeywordsToo) {
    RecEngine engine("odbc");
    engine.on_init = odbc_like;
    ASSERT_EQ(engine.register_engine(), 0);
    dm_set_conn_pool_size(4);
    // This connection, once closed, is the single pool entry that the cases below are compared
    // with.
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION a WITH DATASOURCE=sales, USER=u"), 0);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION a"), 0);
    EXPECT_EQ(dbi_conn_pooled_count(), 1);

    struct Case {
        const char* options;
        bool reused;
    };
    // The declarations must agree in full: a different, missing or additional option prevents
    // reuse, while the order of the options does not matter. The matching case has to be last
    // because it empties the pool for any that would follow.
    const Case cases[] = {
        {"DATASOURCE=archive, USER=u", false},
        {"USER=u", false},
        {"DATASOURCE=sales", false},
        {"DATASOURCE=sales, USER=u, PASSWORD=p", false},
        {"USER=u, DATASOURCE=sales", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        engine.clear_log();
        std::string name = "b" + std::to_string(n++);
        ASSERT_EQ(dm_dbms(("DECLARE CONNECTION " + name + " WITH " + c.options).c_str()), 0);
        EXPECT_EQ(engine.log_of(DMOP_CONNECT).empty(), c.reused);
        // A declaration that does not match leaves the pooled connection where it is, so the count
        // stays 1 until the last case takes it out.
        EXPECT_EQ(dbi_conn_pooled_count(), c.reused ? 0 : 1);
        ConnectionRecord* b = engine.record()->conn;
        EXPECT_STREQ(b->name, name.c_str());
        // A reused connection has to look like a new one: new name, no pooled flag, and its
        // default cursor as the engine's current cursor.
        EXPECT_EQ(b->flags & CONN_POOLED, 0);
        EXPECT_EQ(engine.record()->cursor, b->default_cursor);
    }
}

TEST_F(Connections, ShrinkingThePoolDisconnectsTheOldestPooledFirst) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    dm_set_conn_pool_size(3);
    for (const char* name : {"a", "b", "c", "d"})
        ASSERT_EQ(dm_dbms(("DECLARE CONNECTION " + std::string(name)).c_str()), 0);
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(dm_dbms(("CLOSE CONNECTION " + std::string(name)).c_str()), 0);
    engine.clear_log();
    EXPECT_EQ(dm_set_conn_pool_size(1), 1);
    // Going from three pooled connections to one removes two, in the order they were closed; c
    // remains.
    EXPECT_EQ(engine.log(), (Lines{"DISCONNECT 0x00000000_a", "DISCONNECT 0x00000001_b"}));
    EXPECT_EQ(dbi_conn_pooled_count(), 1);
    EXPECT_EQ(dm_is_connection("d"), 1);
    // Pooled connections still count as open: the two are d and the pooled c.
    EXPECT_EQ(engine.record()->open_count, 2);
}

TEST_F(Connections, WithoutAPoolClosingDisconnects) {
    RecEngine engine("vdb");
    engine.on_init = builtin_like;
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION a WITH DATABASE=sales"), 0);
    engine.clear_log();
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION a"), 0);
    // No pool size was set here, so closing sends DISCONNECT at once, and the name carries no
    // number because the connection was not renamed for the pool.
    EXPECT_EQ(engine.log(), Lines{"DISCONNECT a"});
    EXPECT_EQ(dbi_conn_pooled_count(), 0);
    EXPECT_EQ(engine.record()->conn_list, nullptr);
    EXPECT_EQ(engine.record()->open_count, 0);
}

// A refused close must leave the connection untouched. An unknown name gives DM_BAD_ARGS; a
// pending transaction gives DM_TRAN_PEND, with or without a name in the statement.
TEST_F(Connections, CloseConnectionRefusals) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    shown_by([] { EXPECT_EQ(dm_dbms("CLOSE CONNECTION c9"), -1); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    ASSERT_EQ(dm_dbms("DECLARE TRANSACTION t1"), 0);
    engine.clear_log();
    shown_by([] { EXPECT_EQ(dm_dbms("CLOSE CONNECTION c1"), -1); });
    EXPECT_EQ(retcode(), DM_TRAN_PEND);
    shown_by([] { EXPECT_EQ(dm_dbms("CLOSE CONNECTION"), -1); });
    EXPECT_EQ(retcode(), DM_TRAN_PEND);
    // The refusals come before the engine is involved, so c1 is still listed, current and open.
    EXPECT_TRUE(engine.log_of(DMOP_DISCONNECT).empty());
    EXPECT_EQ(dm_is_connection("c1"), 1);
    EXPECT_NE(engine.record()->conn->flags & CONN_OPEN, 0);
}

}  // namespace
