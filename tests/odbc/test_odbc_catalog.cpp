// The ODBC engine's recognition of a data source's DBMS, and, on the SQLite
// driver, its catalog functions, its autocommit, the switches of an open
// connection, its native handles and what it tells the interface at start.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dm_sql.h"
#include "odbc_test_support.h"
#include "sm_alloc.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"

namespace {

using odbc_test::config;
using odbc_test::OdbcTest;

struct DbmsCase {
    const char* name;
    bool empty_as_blank;
    int force_date_convert;
    int force_char_binding;
    int informix;
    int long_date_bind;
    int count_decimal_digits;
    int active_statements;  // starts at 3
    int no_null_bind_parameter;
    int bind_set_scale;
    uint32_t convert_char;  // starts with every bit set
};
constexpr uint32_t kAll = 0xFFFFFFFFu;
const DbmsCase kDbmsCases[] = {
    {"Oracle8", true, 1, 1, 0, 0, 0, 3, 0, 0, kAll},
    {"Oracle", true, 1, 1, 0, 0, 0, 3, 0, 0, kAll},
    // The names are compared with regard to case.
    {"ORACLE", false, 0, 0, 0, 0, 0, 3, 0, 0, kAll},
    {"Informix Dynamic Server", false, 0, 1, 1, 0, 0, 3, 0, 0, kAll},
    {"Microsoft SQL Server", false, 0, 0, 0, 1, 1, 0, 0, 0, kAll},
    {"Microsoft SQL", false, 0, 0, 0, 0, 0, 3, 0, 0, kAll},
    {"ACCESS", false, 0, 0, 0, 0, 0, 3, 1, 0, kAll},
    {"Access", false, 0, 0, 0, 0, 0, 3, 0, 0, kAll},
    {"DB2/LINUXX8664", false, 0, 0, 0, 0, 0, 3, 0, 1, kAll & ~static_cast<uint32_t>(SQL_CVT_DOUBLE)},
    {"SQLite", false, 0, 0, 0, 0, 0, 3, 0, 0, kAll},
};

TEST(OdbcDbms, TheDbmsNameSwitchesOnItsWorkarounds) {
    for (const DbmsCase& c : kDbmsCases) {
        SCOPED_TRACE(c.name);
        ConnectionRecord conn{};
        OdbcConnBlock block{};
        block.active_statements = 3;
        block.convert_char = kAll;
        odb_dbms_recognise(&conn, &block, c.name);
        EXPECT_EQ((conn.flags & CONN_EMPTY_AS_BLANK) != 0, c.empty_as_blank);
        EXPECT_EQ(block.force_date_convert, c.force_date_convert);
        EXPECT_EQ(block.force_char_binding, c.force_char_binding);
        EXPECT_EQ(block.informix, c.informix);
        EXPECT_EQ(block.long_date_bind, c.long_date_bind);
        EXPECT_EQ(block.count_decimal_digits, c.count_decimal_digits);
        EXPECT_EQ(block.active_statements, c.active_statements);
        EXPECT_EQ(block.no_null_bind_parameter, c.no_null_bind_parameter);
        EXPECT_EQ(block.bind_set_scale, c.bind_set_scale);
        EXPECT_EQ(block.convert_char, c.convert_char);
    }
}

class OdbcCatalog : public OdbcTest {
protected:
    void SetUp() override {
        if (config().sqlite_driver.empty()) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        OdbcTest::SetUp();
        suffix = std::to_string(getpid());
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c WITH DATASOURCE=ostsqlite"), 0);
        ASSERT_EQ(fld_named_value_register("@found", 64, 4, 0, nullptr, nullptr), 0);
    }
    void TearDown() override {
        for (const std::string& name : tables) {
            immediate("DROP TABLE " + name);
            dm_dbms("COMMIT");
        }
        OdbcTest::TearDown();
    }
    OdbcConnBlock* block() const { return static_cast<OdbcConnBlock*>(dbi_conn_find("c")->engine_block); }
    // A fresh table of the statements given, committed; its name.
    std::string create(const char* stem, const std::vector<std::string>& statements) {
        std::string name = stem + suffix;
        tables.push_back(name);
        immediate("DROP TABLE " + name);
        dm_dbms("ROLLBACK");
        for (std::string text : statements) {
            for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%')) text.replace(at, 1, name);
            EXPECT_EQ(immediate(text), 0) << text;
        }
        EXPECT_EQ(dm_dbms("COMMIT"), 0);
        return name;
    }
    // The values fetched into @found, joined by "|".
    static std::string found() {
        std::string out;
        for (int n = 1; n <= 4 && !value("@found", n).empty(); ++n) out += (n > 1 ? "|" : "") + value("@found", n);
        return out;
    }

    std::string suffix;
    std::vector<std::string> tables;
};

// The unique and accuracy arguments are numbers: "0" asks for the unique
// indexes only, "1" for all of them.
TEST_F(OdbcCatalog, StatisticsTakesItsNumberArgumentsFromTheirTexts) {
    const std::string name =
        create("stat", {"CREATE TABLE % (a INTEGER, b INTEGER)", "CREATE UNIQUE INDEX %_u ON % (a)",
                        "CREATE INDEX %_n ON % (b)"});
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR st FOR CATALOG_FUNCTION SQLSTATISTICS :c, :s, :t, :u, :a"), 0)
        << value("@dmengerrmsg");
    ASSERT_EQ(dm_dbms("WITH CURSOR st ALIAS index_name @found"), 0);
    ASSERT_EQ(dm_dbms(("EXECUTE st USING '', '', '" + name + "', '0', '1'").c_str()), 0) << value("@dmengerrmsg");
    EXPECT_EQ(found(), name + "_u");
    ASSERT_EQ(dm_dbms(("EXECUTE st USING '', '', '" + name + "', '1', '1'").c_str()), 0) << value("@dmengerrmsg");
    std::string all = found();
    EXPECT_NE(all.find(name + "_u"), std::string::npos) << all;
    EXPECT_NE(all.find(name + "_n"), std::string::npos) << all;
    EXPECT_EQ(dm_dbms("CLOSE CURSOR st"), 0);
}

// "user" stands for the connection's user name; an empty argument is no
// pattern at all.
TEST_F(OdbcCatalog, TheArgumentUserIsTheConnectionsUserName) {
    const std::string name = create("usr", {"CREATE TABLE % (k INTEGER)"});
    OdbcConnBlock* b = block();
    ASSERT_NE(b, nullptr);
    sm_ffree(b->user_name);
    b->user_name = sm_strdup(name.c_str());
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR t FOR CATALOG_FUNCTION SQLTABLES :c, :s, :t, :k"), 0);
    ASSERT_EQ(dm_dbms("WITH CURSOR t ALIAS table_name @found"), 0);
    ASSERT_EQ(dm_dbms("EXECUTE t USING '', '', 'user', ''"), 0) << value("@dmengerrmsg");
    EXPECT_EQ(found(), name);
    ASSERT_EQ(dm_dbms("EXECUTE t USING '', '', 'User', 'TABLE'"), 0) << value("@dmengerrmsg");
    EXPECT_EQ(found(), name);
    EXPECT_EQ(dm_dbms("CLOSE CURSOR t"), 0);
}

// A function the data source does not offer runs without a result set.
TEST_F(OdbcCatalog, AFunctionTheDriverLacksLeavesNoResultSet) {
    const std::string name = create("fk", {"CREATE TABLE % (k INTEGER PRIMARY KEY)"});
    OdbcConnBlock* b = block();
    ASSERT_NE(b, nullptr);
    const int foreign_keys = odb_catalog_lookup("SQLFOREIGNKEYS");
    ASSERT_GE(foreign_keys, 0);
    b->catalog_supported[foreign_keys] = 0;
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR f FOR CATALOG_FUNCTION SQLFOREIGNKEYS :a, :b, :c, :d, :e, :f"), 0);
    ASSERT_EQ(dm_dbms("WITH CURSOR f ALIAS pktable_name @found"), 0);
    ASSERT_EQ(dm_dbms(("EXECUTE f USING '', '', '" + name + "', '', '', ''").c_str()), 0) << value("@dmengerrmsg");
    EXPECT_EQ(found(), "");
    CursorRecord* cursor = dbi_cursor_find("f");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->flags & CUR_SELECT_ACTIVE, 0);
    EXPECT_EQ(dm_dbms("CLOSE CURSOR f"), 0);
}

struct RefusedCase {
    const char* what;
    const char* declare;
    const char* execute;  // null: the declaration is refused
    int code;
};
const RefusedCase kRefusedCases[] = {
    {"three values for SQLTables' four", "DECLARE CURSOR r FOR CATALOG_FUNCTION SQLTABLES :a, :b, :c",
     "EXECUTE r USING '', '', 'x'", DM_BIND_COUNT},
    {"an unknown function", "DECLARE CURSOR r FOR CATALOG_FUNCTION SQLNOSUCH", nullptr, DM_NOTSUPPORTED},
    {"an unknown function with arguments", "DECLARE CURSOR r FOR catalog_function sqlnosuch :a", nullptr,
     DM_NOTSUPPORTED},
};

TEST_F(OdbcCatalog, WrongFunctionsAndArgumentCountsAreRefused) {
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.what);
        shown_by([&c] {
            int declared = dm_dbms_noexp(c.declare);
            if (c.execute == nullptr) {
                EXPECT_NE(declared, 0);
                EXPECT_EQ(retcode(), c.code);
                EXPECT_EQ(dm_is_cursor("r"), 0);
            } else {
                ASSERT_EQ(declared, 0);
                EXPECT_NE(dm_dbms(c.execute), 0);
                EXPECT_EQ(retcode(), c.code);
                EXPECT_EQ(dm_dbms("CLOSE CURSOR r"), 0);
            }
        });
    }
}

// Date-time and binary values are no catalog arguments; an argument past the
// function's count is refused.
TEST_F(OdbcCatalog, ArgumentsOfTheWrongKindOrPlaceAreRefused) {
    cursor_open();
    ASSERT_EQ(prepare("CATALOG_FUNCTION SQLPRIMARYKEYS"), 0);
    auto* b = static_cast<OdbcCursorBlock*>(cursor.engine_block);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(odb_catalog_bind(b, 1, "2024-01-01", 18), DM_BIND_VAR);
    EXPECT_EQ(odb_catalog_bind(b, 1, "ab", 20), DM_BIND_VAR);
    EXPECT_EQ(odb_catalog_bind(b, 4, "x", DBI_TYPE_TEXT), DM_BIND_COUNT);
    EXPECT_EQ(odb_catalog_bind(b, 3, "x", DBI_TYPE_TEXT), 0);
    EXPECT_STREQ(b->catalog_args[2], "x");
    EXPECT_EQ(odb_catalog_bind(b, 3, "", DBI_TYPE_TEXT), 0);
    EXPECT_EQ(b->catalog_args[2], nullptr);
}

// The engine's transaction statements that a data source does not need
// succeed and do nothing.
TEST_F(OdbcCatalog, BeginSaveAndPrepareCommitSucceed) {
    for (const char* statement : {"BEGIN", "SAVE s1", "PREPARE_COMMIT", "COMMIT", "ROLLBACK"})
        EXPECT_EQ(dm_dbms(statement), 0) << statement << ": " << value("@dmengerrmsg");
}

// AUTOCOMMIT reaches the data source: an insert made with it on survives a
// disconnect that rolls back, one made with it off does not.
TEST_F(OdbcCatalog, AutocommitIsSetOnTheDataSource) {
    const std::string name = create("auto", {"CREATE TABLE % (k INTEGER)"});
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION c"), 0);
    for (const char* mode : {"ON", "OFF"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION r WITH DATASOURCE=ostsqlite, DISCONNECT_BEHAVIOR=ALWAYS_ROLLBACK"), 0);
        ASSERT_EQ(dm_dbms((std::string("AUTOCOMMIT ") + mode).c_str()), 0) << value("@dmengerrmsg");
        auto* b = static_cast<OdbcConnBlock*>(dbi_conn_find("r")->engine_block);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->autocommit, std::strcmp(mode, "ON") == 0 ? 1 : 0);
        ASSERT_EQ(immediate("INSERT INTO " + name + " VALUES (1)"), 0);
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION r"), 0);
    }
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c WITH DATASOURCE=ostsqlite"), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM " + name), std::vector<std::string>{"1"});
}

// Each switch of an open connection is set and read back by its name, in
// any case.
TEST_F(OdbcCatalog, AnOpenConnectionsSwitchesAreSetAndRead) {
    OdbcConnBlock* b = block();
    ASSERT_NE(b, nullptr);
    struct Switch {
        const char* name;
        int* field;
    };
    const Switch switches[] = {
        {"force_date_convert", &b->force_date_convert},   {"LONG_DATE_BIND", &b->long_date_bind},
        {"force_char_binding", &b->force_char_binding},   {"Count_Decimal_Digits", &b->count_decimal_digits},
        {"no_null_bind_parameter", &b->no_null_bind_parameter}, {"bind_set_scale", &b->bind_set_scale},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(dm_set_connection_option("c", s.name, 7), 0);
        EXPECT_EQ(*s.field, 7);
        EXPECT_EQ(dm_get_connection_option("c", s.name), 7);
        ASSERT_EQ(dm_set_connection_option("c", s.name, 0), 0);
        EXPECT_EQ(dm_get_connection_option("c", s.name), 0);
    }
    ConnectionRecord* conn = dbi_conn_find("c");
    ASSERT_EQ(dm_set_connection_option("c", "oracle_empty_string", 1), 0);
    EXPECT_NE(conn->flags & CONN_EMPTY_AS_BLANK, 0);
    ASSERT_EQ(dm_set_connection_option("c", "oracle_empty_string", 0), 0);
    EXPECT_EQ(conn->flags & CONN_EMPTY_AS_BLANK, 0);
    EXPECT_EQ(dm_get_connection_option("c", "no_such_switch"), DM_ABORTED);

    // The block fetch of the current connection is a driver option.
    ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "extended_fetch", 5), 0);
    EXPECT_EQ(b->extended_fetch, 1);
    EXPECT_EQ(dm_get_driver_option(ODB_ENGINE_NAME, "extended_fetch"), 1);
    ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "extended_fetch", 0), 0);
    EXPECT_EQ(dm_get_driver_option(ODB_ENGINE_NAME, "extended_fetch"), 0);
    ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "force_date_convert", 1), 0);
    EXPECT_EQ(dm_get_driver_option(ODB_ENGINE_NAME, "force_date_convert"), 1);
    ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "new_date_binding", 1), 0);
    EXPECT_EQ(dm_get_driver_option(ODB_ENGINE_NAME, "new_date_binding"), 1);
}

// The native handles an application asks for are the ones the engine works
// with: the driver answers on them.
TEST_F(OdbcCatalog, NativeHandlesReachTheDriver) {
    SQLHDBC hdbc = SQL_NULL_HDBC;
    ASSERT_EQ(dm_get_db_conn_handle("c", &hdbc, static_cast<int>(sizeof hdbc)), 0);
    ASSERT_EQ(hdbc, block()->hdbc);
    char dbms[64] = "";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, dbms, sizeof dbms, nullptr)));
    EXPECT_STREQ(dbms, "SQLite");

    ASSERT_EQ(dm_dbms("DECLARE CURSOR q FOR SELECT 41 + 1"), 0) << value("@dmengerrmsg");
    ASSERT_EQ(dm_dbms("EXECUTE q"), 0) << value("@dmengerrmsg");
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    ASSERT_EQ(dm_get_db_cursor_handle("q", &hstmt, static_cast<int>(sizeof hstmt)), 0);
    ASSERT_NE(hstmt, nullptr);
    SQLSMALLINT columns = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(hstmt, &columns)));
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(dm_dbms("CLOSE CURSOR q"), 0);
}

// What the engine tells the interface about itself when it starts.
TEST_F(OdbcCatalog, TheEngineDescribesItself) {
    EXPECT_EQ(engine->max_cursors, 32767);
    EXPECT_EQ(engine->quote_char, '\'');
    EXPECT_STREQ(engine->quote_chars, "'");
    EXPECT_EQ(engine->literal_flags, 1);
    EXPECT_EQ(engine->case_mode, 0);
    EXPECT_EQ(engine->message_slots, 20);
    EXPECT_EQ(engine->warnstate_slots, 20);
    ASSERT_EQ(engine->conn_keyword_count, 4);
    const char* const keywords[] = {"COMPLETION", "CONN_STRING", "DATASOURCE", "DISCONNECT_BEHAVIOR"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_STREQ(engine->conn_keywords[k].keyword, keywords[k]);
        EXPECT_EQ(engine->conn_keywords[k].code, k);
    }
    // The connect dialog offers the data source, then the connection string.
    const int order[] = {2, 1, -1, -1};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(engine->conn_keyword_order[k], order[k]) << k;
    // A connection keeps the case of names when the data source does.
    EXPECT_NE(dbi_conn_find("c")->case_mode, 0);
    // Zel and the engine's transaction model reach the cursor question by name.
    InstalledFunction* entry = ufn_lookup(IK_PROTO_FUNCS, "dm_odb_preserves_cursor");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->state, 0);
    EXPECT_EQ(entry->function, reinterpret_cast<sm_ifunc>(dm_odb_preserves_cursor));
}

// A catalog result's column names are lower-cased, and the columns of a
// table come one row per fetch, whatever the rows per fetch; other catalog
// results come in blocks.
TEST_F(OdbcCatalog, ColumnsComeOneRowPerFetch) {
    const std::string name = create("cols", {"CREATE TABLE % (a INTEGER, b INTEGER, c INTEGER)"});
    // The SQLite driver refuses to be asked for binding by column, so the
    // engine would fetch row by row; it fetches blocks when told to.
    ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "extended_fetch", 1), 0);
    struct Case {
        const char* function;
        int arg_count;
        int arg;  // the one argument given, from 1
        std::string value;
        int rows;
        size_t column;
        const char* name;
    };
    const Case cases[] = {
        {"SQLCOLUMNS", 4, 3, name, 1, 3, "column_name"},
        {"SQLGETTYPEINFO", 1, 1, "0", 5, 0, "type_name"},  // every type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        cursor_open();
        ASSERT_EQ(prepare(std::string("CATALOG_FUNCTION ") + c.function), 0);
        auto* b = static_cast<OdbcCursorBlock*>(cursor.engine_block);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(odb_catalog_bind(b, c.arg, c.value.c_str(), DBI_TYPE_TEXT), 0);
        cursor.bind_count = c.arg_count;
        ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0) << value("@dmengerrmsg");
        ASSERT_EQ(describe_and_bind(5), 0);
        ASSERT_GT(columns.size(), c.column);
        EXPECT_STREQ(columns[c.column].node.name, c.name);
        engine->cursor = &cursor;
        engine->index = 5;
        ASSERT_EQ(dbi_support_call(DMOP_FETCH), 0);
        EXPECT_EQ(engine->row_count, c.rows);
        cursor_close();
    }
}

// The operations the engine has no work for succeed and leave every result
// as the interface set it; the outer-join fragment requests get an empty
// text of their own (the interface builds the fragments from the tables).
TEST_F(OdbcCatalog, OperationsWithoutWorkSucceedAndLeaveTheResults) {
    std::vector<int> idle = {4, 5, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 25, 28, 47, 97, 98, 101, 102, 103, 150};
    for (int op = 36; op <= 42; ++op) idle.push_back(op);
    idle.push_back(44);
    idle.push_back(45);
    for (int op = 48; op <= 84; ++op) idle.push_back(op);
    char sentinel[] = "untouched";
    for (int op : idle) {
        SCOPED_TRACE(op);
        engine->len = 77;
        engine->index = 78;
        engine->type = 79;
        engine->data = sentinel;
        EXPECT_EQ(odb_support(op), 0);
        EXPECT_EQ(engine->len, 77);
        EXPECT_EQ(engine->index, 78);
        EXPECT_EQ(engine->type, 79);
        EXPECT_EQ(engine->data, sentinel);
    }
    for (int op = DMOP_OJ_1; op <= DMOP_OJ_8; ++op) {
        SCOPED_TRACE(op);
        engine->data = sentinel;
        EXPECT_EQ(odb_support(op), 0);
        ASSERT_NE(engine->data, nullptr);
        EXPECT_NE(engine->data, sentinel);
        EXPECT_STREQ(engine->data, "");
        sm_ffree(engine->data);
        engine->data = nullptr;
    }
}

// What a connection learns of its driver when it opens is what the driver
// says when asked.
TEST_F(OdbcCatalog, AConnectionKeepsWhatItsDriverSays) {
    OdbcConnBlock* b = block();
    ASSERT_NE(b, nullptr);
    ConnectionRecord* conn = dbi_conn_find("c");
    auto small = [b](SQLUSMALLINT what) {
        SQLUSMALLINT answer = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetInfo(b->hdbc, what, &answer, sizeof answer, nullptr))) << what;
        return static_cast<int>(answer);
    };
    auto wide = [b](SQLUSMALLINT what) {
        SQLUINTEGER answer = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetInfo(b->hdbc, what, &answer, sizeof answer, nullptr))) << what;
        return answer;
    };
    EXPECT_EQ(b->api_conformance, small(SQL_ODBC_API_CONFORMANCE));
    ASSERT_NE(b->api_conformance, 0);
    EXPECT_EQ(conn->table_name_max, small(SQL_MAX_TABLE_NAME_LEN));
    EXPECT_EQ(b->convert_char, wide(SQL_CONVERT_CHAR));
    EXPECT_EQ(b->active_statements, small(SQL_ACTIVE_STATEMENTS));
    EXPECT_EQ(b->sql_conformance, small(SQL_ODBC_SQL_CONFORMANCE));
    EXPECT_EQ(conn->case_mode, small(SQL_IDENTIFIER_CASE) == SQL_IC_SENSITIVE ? 1 : 2);
    const SQLUINTEGER joins = wide(SQL_OJ_CAPABILITIES);
    EXPECT_EQ((conn->flags & CONN_LEFT_JOIN) != 0, (joins & SQL_OJ_LEFT) != 0);
    EXPECT_EQ((conn->flags & CONN_RIGHT_JOIN) != 0, (joins & SQL_OJ_RIGHT) != 0);
    EXPECT_EQ((conn->flags & CONN_FULL_JOIN) != 0, (joins & SQL_OJ_FULL) != 0);
    for (int k = 0; k < ODB_CATALOG_FUNCTIONS; ++k) {
        SQLUSMALLINT offered = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLGetFunctions(b->hdbc, static_cast<SQLUSMALLINT>(odb_catalog_function_id(k)), &offered)));
        EXPECT_EQ(b->catalog_supported[k], offered) << k;
    }
}

// A driver that cannot say which API level it conforms to is asked nothing
// further, not even its DBMS name: the connection opens with what it has.
class OdbcMute : public OdbcTest {};

void* const kNoWindow = nullptr;

TEST_F(OdbcMute, ADriverWithoutItsConformanceIsAskedNothingMore) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION m WITH DATASOURCE=ostmute"), 0) << value("@dmengerrmsg");
    ConnectionRecord* conn = dbi_conn_find("m");
    ASSERT_NE(conn, nullptr);
    auto* b = static_cast<OdbcConnBlock*>(conn->engine_block);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->api_conformance, 0);
    EXPECT_EQ(b->sql_conformance, 0);
    EXPECT_EQ(b->user_name, nullptr);
    EXPECT_EQ(conn->flags & (CONN_LEFT_JOIN | CONN_RIGHT_JOIN | CONN_FULL_JOIN), 0);
    // Nothing is asked of a driver of no known conformance.
    EXPECT_EQ(dm_odb_preserves_cursor(), 0);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION m"), 0);
}

// The window argument of a driver connection is the driver manager's own
// record (an empty plugin name: its configured dialog, no parent) when the
// runtime has a main window, and nothing without one, where the manager
// refuses to prompt.
TEST_F(OdbcMute, ADriverConnectionOffersTheManagersDialogOnlyWithAMainWindow) {
    void* window = reinterpret_cast<void*>(0x1234);
    const struct {
        const char* what;
        void* const* main_window;
        const char* completion;
        bool opens;
        int want_window;
    } cases[] = {
        {"no main window", nullptr, "NOPROMPT", true, 0},
        {"a main window not made yet", &kNoWindow, "NOPROMPT", true, 0},
        {"no main window to prompt over", nullptr, "PROMPT", false, 0},
        {"a main window", &window, "NOPROMPT", true, 1},
        {"a main window to prompt over", &window, "PROMPT", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbi_set_main_window_ref(const_cast<void**>(c.main_window));
        std::string declare = std::string("DECLARE CONNECTION m WITH CONN_STRING='DSN=ostmute', COMPLETION=") + c.completion;
        if (!c.opens) {
            EXPECT_NE(dm_dbms(declare.c_str()), 0);
            EXPECT_EQ(value("@dmerrsqlstate"), "S1092");
            continue;
        }
        ASSERT_EQ(dm_dbms(declare.c_str()), 0) << value("@dmengerrmsg");
        void* driver = dlopen(OST_MUTE_ODBC_DRIVER, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(driver, nullptr);
        auto connect_window = reinterpret_cast<int (*)()>(dlsym(driver, "mute_connect_window"));
        ASSERT_NE(connect_window, nullptr);
        EXPECT_EQ(connect_window(), c.want_window);
        dlclose(driver);
        EXPECT_EQ(dm_dbms("CLOSE CONNECTION m"), 0);
    }
    dbi_set_main_window_ref(nullptr);
}

// A cursor of a driver that allows one active statement opens a connection of
// its own; a driver that cannot complete the connection string is connected
// with the data source, user and password taken from it.
TEST_F(OdbcMute, ACursorsOwnConnectionFallsBackToTheDataSourceUserAndPassword) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION m WITH DATASOURCE=ostmute"), 0) << value("@dmengerrmsg");
    void* driver = dlopen(OST_MUTE_ODBC_DRIVER, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(driver, nullptr);
    auto connects = reinterpret_cast<int (*)()>(dlsym(driver, "ost_mute_connects"));
    ASSERT_NE(connects, nullptr);
    ConnectionRecord* conn = dbi_conn_find("m");
    ASSERT_NE(conn, nullptr);
    auto* b = static_cast<OdbcConnBlock*>(conn->engine_block);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(b->conn_string != nullptr ? b->conn_string : ""), "DSN=ostmute;UID=;PWD=");
    auto refuse = reinterpret_cast<void (*)(int)>(dlsym(driver, "mute_refuse_driver_connect"));
    ASSERT_NE(refuse, nullptr);
    const int before = connects();
    b->active_statements = 1;
    refuse(1);
    // The driver runs no statement: the cursor's preparation fails after its
    // connection was made, and the connection goes with the cursor's block.
    EXPECT_NE(dm_dbms("DECLARE CURSOR k FOR SELECT 1"), 0);
    EXPECT_EQ(connects(), before + 1);
    refuse(0);
    b->active_statements = 0;
    dlclose(driver);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION m"), 0);
}

}  // namespace
