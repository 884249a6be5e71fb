// The ODBC engine against real drivers through the driver manager: the SQLite
// driver on a database file, and PostgreSQL when the test server runs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "dbi/bind.h"
#include "dbi/odbc_outerjoin.h"
#include "odbc_test_support.h"
#include "sm_alloc.h"

namespace {

using odbc_test::config;
using odbc_test::OdbcTest;
using odbc_test::Source;

const Source kSources[] = {
    {"SQLite", "ostsqlite", false},
    {"PostgreSQL", "ostpg", true},
};

class OdbcSource : public OdbcTest, public ::testing::WithParamInterface<Source> {
protected:
    void SetUp() override {
        if (config().sqlite_driver.empty()) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        if (GetParam().postgres && (!config().pg_running || config().pg_driver.empty()))
            GTEST_SKIP() << "no PostgreSQL test server: run scripts/pg_test_server.sh start (it sets OST_PG_PORT) "
                            "with the odbc-postgresql driver installed";
        OdbcTest::SetUp();
        suffix = std::to_string(getpid());
    }
    // The user option a data source needs.
    std::string user() const {
        return GetParam().postgres ? ", USER=" + odbc_test::env_or("OST_PG_USER", "ost") : "";
    }
    int declare(const std::string& name, const std::string& options = "") {
        return dm_dbms(("DECLARE CONNECTION " + name + " WITH DATASOURCE=" + GetParam().datasource + user() +
                        (options.empty() ? "" : ", " + options))
                           .c_str());
    }
    std::string table(const char* stem) const { return stem + suffix; }
    OdbcConnBlock* block() const { return static_cast<OdbcConnBlock*>(engine->conn->engine_block); }
    // A fresh table, committed.
    void create(const std::string& name, const std::string& columns) {
        immediate("DROP TABLE " + name);
        dm_dbms("ROLLBACK");
        ASSERT_EQ(immediate("CREATE TABLE " + name + " (" + columns + ")"), 0) << name;
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
    }
    void drop(const std::string& name) {
        immediate("DROP TABLE " + name);
        dm_dbms("COMMIT");
    }

    std::string suffix;
};

TEST_P(OdbcSource, ConnectsDirectlyWithTheDataSourceAndLearnsTheDriver) {
    ASSERT_EQ(declare("c"), 0);
    ConnectionRecord* conn = dbi_conn_find("c");
    ASSERT_NE(conn, nullptr);
    OdbcConnBlock* b = block();
    ASSERT_NE(b, nullptr);
    std::string user_part = GetParam().postgres ? odbc_test::env_or("OST_PG_USER", "ost") : "";
    EXPECT_EQ(std::string(b->conn_string), std::string("DSN=") + GetParam().datasource + ";UID=" + user_part + ";PWD=");
    EXPECT_NE(b->catalog_supported, nullptr);
    EXPECT_NE(b->catalog_supported[ODB_CATALOG_FUNCTIONS - 1], 0);  // SQLTables
    EXPECT_EQ(b->autocommit, 0);
    EXPECT_NE(conn->case_mode, 0);
    // Every type the driver listed stands for itself.
    ASSERT_GT(b->types[0].sql_type, -100);
    for (const OdbcTypeEntry& t : b->types) {
        if (t.value == 0) continue;
        EXPECT_EQ(odb_type_substitute(b->type_map, t.sql_type), t.sql_type) << t.sql_type;
    }
    // The native handle and its real size.
    engine->arg = nullptr;
    engine->index = 0;
    ASSERT_EQ(dbi_support_call(DMOP_CONN_HANDLE), 0);
    EXPECT_EQ(engine->index, static_cast<int>(sizeof(SQLHDBC)));
    ASSERT_NE(engine->arg, nullptr);
    EXPECT_EQ(*static_cast<SQLHDBC*>(engine->arg), b->hdbc);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION c"), 0);
}

TEST_P(OdbcSource, ADriverConnectionTakesInTheCompletedString) {
    std::string given = std::string("DSN=") + GetParam().datasource;
    if (GetParam().postgres) given += ";UID=" + odbc_test::env_or("OST_PG_USER", "ost");
    ASSERT_EQ(dm_dbms(("DECLARE CONNECTION c WITH CONN_STRING='" + given + "', COMPLETION=NOPROMPT").c_str()), 0);
    ConnectionRecord* conn = dbi_conn_find("c");
    ASSERT_NE(conn, nullptr);
    const char* datasource = dbi_conn_keyword_text(conn, "DATASOURCE");
    ASSERT_NE(datasource, nullptr);
    EXPECT_STREQ(datasource, GetParam().datasource);
    const char* conn_string = dbi_conn_keyword_text(conn, "CONN_STRING");
    ASSERT_NE(conn_string, nullptr);
    EXPECT_GT(std::strlen(conn_string), given.size());
    EXPECT_EQ(std::string(conn_string).find("PWD="), std::string::npos);
}

TEST_P(OdbcSource, CatalogFunctionTablesFindsACreatedTable) {
    ASSERT_EQ(declare("c"), 0);
    const std::string name = table("catt");
    create(name, "k INTEGER");
    cursor_open();
    ASSERT_EQ(prepare("catalog_function sqltables"), 0);
    auto* b = static_cast<OdbcCursorBlock*>(cursor.engine_block);
    ASSERT_NE(b, nullptr);
    const char* args[] = {"", "", name.c_str(), "TABLE"};
    for (int k = 0; k < 4; ++k) ASSERT_EQ(odb_catalog_bind(b, k + 1, args[k], DBI_TYPE_TEXT), 0);
    cursor.bind_count = 3;
    EXPECT_EQ(dbi_support_call(DMOP_EXECUTE), DM_BIND_COUNT);
    cursor.bind_count = 4;
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    EXPECT_NE(cursor.flags & CUR_SELECT_ACTIVE, 0);
    ASSERT_EQ(describe_and_bind(), 0);
    ASSERT_GE(columns.size(), 4u);
    EXPECT_STREQ(columns[2].node.name, "table_name");
    std::vector<std::string> found = rows();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("|" + name + "|"), std::string::npos) << found[0];
    cursor_close();

    cursor_open();
    EXPECT_EQ(prepare("CATALOG_FUNCTION SQLNOSUCH"), DM_NOTSUPPORTED);
    EXPECT_EQ(cursor.engine_block, nullptr);
    cursor_close();
    // A catalog function given as a direct statement goes through a cursor.
    EXPECT_EQ(immediate("CATALOG_FUNCTION SQLTABLES"), 11);
    drop(name);
}

// Through the interface: a statement that returns rows runs once, on the
// default cursor, and fills the targets named like its columns.
TEST_P(OdbcSource, SqlRunsAStatementThatReturnsRowsOnce) {
    ASSERT_EQ(declare("c"), 0);
    const std::string name = table("once");
    create(name, "k INTEGER, label VARCHAR(10)");
    for (const char* target : {"@k", "@label", "@n"})
        ASSERT_EQ(fld_named_value_register(target, 20, 3, 0, nullptr, nullptr), 0) << target;
    ASSERT_EQ(dm_dbms(("SQL INSERT INTO " + name + " VALUES (1, 'one')").c_str()), 0);
    // An insert that also returns a row: run twice, it would leave three rows.
    // (The SQLite driver runs it as a statement without a result.)
    ASSERT_EQ(dm_dbms_noexp(("SQL INSERT INTO " + name + " VALUES (2, 'two') RETURNING k AS \"@k\"").c_str()), 0)
        << value("@dmengerrmsg");
    if (GetParam().postgres) {
        EXPECT_EQ(value("@k"), "2");
    }
    ASSERT_EQ(dm_dbms_noexp(("SQL SELECT COUNT(*) AS \"@n\" FROM " + name).c_str()), 0);
    EXPECT_EQ(value("@n"), "2");
    ASSERT_EQ(dm_dbms_noexp(("SQL SELECT k AS \"@k\", label AS \"@label\" FROM " + name + " ORDER BY k").c_str()), 0);
    EXPECT_EQ(value("@k", 1) + "|" + value("@k", 2) + "|" + value("@k", 3), "1|2|");
    EXPECT_EQ(value("@label", 1) + "|" + value("@label", 2), "one|two");
    dm_dbms("ROLLBACK");
    drop(name);
}

// A declared cursor's outer-join clause becomes the driver's escape before
// its bind variables are read.
TEST_P(OdbcSource, ADeclaredCursorRunsAnOuterJoinWithABindVariable) {
    ASSERT_EQ(declare("c"), 0);
    const std::string a = table("cja");
    const std::string b = table("cjb");
    create(a, "k INTEGER");
    create(b, "k INTEGER, v VARCHAR(5)");
    for (const char* insert : {"INSERT INTO %s VALUES (1)", "INSERT INTO %s VALUES (2)", "INSERT INTO %s VALUES (3)"}) {
        char text[128];
        std::snprintf(text, sizeof text, insert, a.c_str());
        ASSERT_EQ(immediate(text), 0) << text;
    }
    ASSERT_EQ(immediate("INSERT INTO " + b + " VALUES (1, 'one')"), 0);
    for (const char* target : {"@k", "@v"}) ASSERT_EQ(fld_named_value_register(target, 20, 3, 0, nullptr, nullptr), 0);
    const std::string select = "SELECT x.k AS \"@k\", y.v AS \"@v\" FROM :{outerjoin " + a + " x LEFT OUTER JOIN " + b +
                               " y ON x.k = y.k} WHERE x.k < :lim ORDER BY x.k";
    ASSERT_EQ(dm_dbms_noexp(("DECLARE CURSOR j FOR " + select).c_str()), 0) << value("@dmengerrmsg");
    ASSERT_EQ(dm_dbms("EXECUTE j USING 3"), 0) << value("@dmengerrmsg");
    EXPECT_EQ(value("@k", 1) + "|" + value("@k", 2) + "|" + value("@k", 3), "1|2|");
    EXPECT_EQ(value("@v", 1) + "|" + value("@v", 2), "one|");
    EXPECT_EQ(dm_dbms("CLOSE CURSOR j"), 0);
    dm_dbms("ROLLBACK");
    drop(a);
    drop(b);
}

// A catalog cursor names its arguments as bind variables and gets their
// values from USING.
TEST_P(OdbcSource, ACatalogCursorFindsACreatedTable) {
    ASSERT_EQ(declare("c"), 0);
    const std::string name = table("catd");
    create(name, "k INTEGER");
    ASSERT_EQ(fld_named_value_register("@found", 64, 2, 0, nullptr, nullptr), 0);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR cat FOR CATALOG_FUNCTION SQLTABLES :cat, :schema, :tab, :kind"), 0)
        << value("@dmengerrmsg");
    CursorRecord* cursor = dbi_cursor_find("cat");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->bind_count, 4);
    ASSERT_EQ(dm_dbms("WITH CURSOR cat ALIAS table_name @found"), 0);
    ASSERT_EQ(dm_dbms(("EXECUTE cat USING '', '', '" + name + "', 'TABLE'").c_str()), 0) << value("@dmengerrmsg");
    EXPECT_EQ(value("@found", 1), name);
    EXPECT_EQ(value("@found", 2), "");
    EXPECT_EQ(dm_dbms("CLOSE CURSOR cat"), 0);
    drop(name);
}

struct DisconnectCase {
    const char* behavior;
    const char* rows_left;
};
const DisconnectCase kDisconnectCases[] = {
    {"ALWAYS_ROLLBACK", "0"},
    {"always_rollback", "0"},
    {"ALWAYS_COMMIT", "1"},
    // Left to the driver; one that refuses to close with an open transaction
    // has it rolled back, so the connection is not kept.
    {"DO_NOTHING", "0"},
};

TEST_P(OdbcSource, DisconnectBehaviorDecidesTheFateOfAnUncommittedInsert) {
    const std::string name = table("disc");
    ASSERT_EQ(declare("setup"), 0);
    create(name, "k INTEGER");
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION setup"), 0);
    for (const DisconnectCase& c : kDisconnectCases) {
        SCOPED_TRACE(c.behavior);
        ASSERT_EQ(declare("c", std::string("DISCONNECT_BEHAVIOR=") + c.behavior), 0);
        ASSERT_EQ(immediate("DELETE FROM " + name), 0);
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
        ASSERT_EQ(immediate("INSERT INTO " + name + " VALUES (1)"), 0);
        EXPECT_EQ(engine->row_count, 1);
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION c"), 0);
        ASSERT_EQ(declare("check"), 0);
        EXPECT_EQ(query("SELECT COUNT(*) FROM " + name), std::vector<std::string>{c.rows_left});
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION check"), 0);
    }
    ASSERT_EQ(declare("cleanup"), 0);
    drop(name);
}

TEST_P(OdbcSource, AnErrorPostsItsSqlstateAndMessage) {
    ASSERT_EQ(declare("c"), 0);
    EXPECT_EQ(immediate("SELEC nothing FROM nowhere"), DM_ABORTED);
    const std::string state = value("@dmerrsqlstate");
    EXPECT_EQ(state.size(), 5u);
    EXPECT_NE(state, "00000");
    EXPECT_FALSE(value("@dmengerrmsg").empty());
    EXPECT_NE(value("@dmengerrmsg"), "<none>");
}

TEST_P(OdbcSource, APasswordNeverReachesAnErrorInTheClear) {
    const std::string shown = shown_by([] {
        EXPECT_NE(dm_dbms("DECLARE CONNECTION c WITH DATASOURCE=nosuchsource, CONN_STRING='UID=u;PWD=Secret123;'"),
                  0);
    });
    EXPECT_EQ(dm_is_connection("c"), 0);
    EXPECT_EQ(shown.find("Secret123"), std::string::npos) << shown;
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(value("@dmengerrmsg", n).find("Secret123"), std::string::npos);
    EXPECT_EQ(std::string(dm_getdbitext()).find("Secret123"), std::string::npos);
}

TEST_P(OdbcSource, RowsAreFetchedIntoTheBoundBuffers) {
    ASSERT_EQ(declare("c"), 0);
    const std::string name = table("rows");
    create(name, "i INTEGER, r DOUBLE PRECISION, s VARCHAR(20), n VARCHAR(5)");
    for (const char* row : {"1, 2.5, 'abc', NULL", "2, -1, 'de', 'x'", "3, 0.25, '', NULL"})
        ASSERT_EQ(immediate("INSERT INTO " + name + " VALUES (" + row + ")"), 0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    const std::string select = "SELECT i, r, s, n FROM " + name + " ORDER BY i";
    EXPECT_EQ(immediate(select), 11);
    const std::vector<std::string> want = {"1|2.5|abc|NULL", "2|-1|de|x", "3|0.25||NULL"};
    EXPECT_EQ(query(select), want);
    // Integers come as text, floating values as doubles, and every column
    // may be null.
    cursor_open();
    ASSERT_EQ(prepare(select), 0);
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    ASSERT_EQ(describe_and_bind(2), 0);
    EXPECT_EQ(columns[0].node.type & 0x1f, DBI_TYPE_TEXT);
    EXPECT_EQ(columns[1].node.type & 0x1f, 8);
    EXPECT_EQ(columns[2].node.type & 0x1f, DBI_TYPE_TEXT);
    EXPECT_EQ(columns[2].node.width, 20);
    // Blocks of two rows when the driver fetches blocks, else one by one.
    EXPECT_EQ(rows(2), want);
    cursor_close();
    drop(name);
}

TEST_P(OdbcSource, ParametersAreBoundAndAStatementRunsAgain) {
    ASSERT_EQ(declare("c"), 0);
    const std::string name = table("par");
    create(name, "k INTEGER, s VARCHAR(10)");
    cursor_open();
    ASSERT_EQ(prepare("INSERT INTO " + name + " VALUES (?, ?)"), 0);
    auto* b = static_cast<OdbcCursorBlock*>(cursor.engine_block);
    ASSERT_NE(b, nullptr);
    for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(SQLBindParameter(b->hstmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &k, 0, nullptr),
                  SQL_SUCCESS);
        char text[] = "v";
        ASSERT_TRUE(odb_succeeded(
            SQLBindParameter(b->hstmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, text, 0, nullptr)));
        ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
        EXPECT_EQ(engine->row_count, 1);
        EXPECT_EQ(cursor.flags & CUR_SELECT_ACTIVE, 0);
        cursor.flags &= ~CUR_MORE_RESULTS;
    }
    cursor_close();
    EXPECT_EQ(query("SELECT k, s FROM " + name + " ORDER BY k"), (std::vector<std::string>{"1|v", "2|v"}));
    drop(name);
}

// A driver that allows one active statement per connection: each cursor runs
// on a connection of its own, made from the connection string and closed
// with the cursor, and direct statements go through a cursor.
TEST_P(OdbcSource, OneActiveStatementGivesEachCursorItsOwnConnection) {
    ASSERT_EQ(declare("c"), 0);
    const std::string name = table("one");
    create(name, "k INTEGER");
    block()->active_statements = 1;
    EXPECT_EQ(immediate("INSERT INTO " + name + " VALUES (1)"), 11);
    cursor_open();
    ASSERT_EQ(prepare("INSERT INTO " + name + " VALUES (2)"), 0);
    auto* b = static_cast<OdbcCursorBlock*>(cursor.engine_block);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->hdbc, block()->hdbc);
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    cursor.flags &= ~CUR_MORE_RESULTS;
    // COMMIT with the cursor current commits the cursor's own connection.
    engine->cursor = &cursor;
    ASSERT_EQ(dbi_support_call(DMOP_COMMIT), 0);
    cursor_close();
    block()->active_statements = 0;
    EXPECT_EQ(query("SELECT k FROM " + name), std::vector<std::string>{"2"});
    drop(name);
}

// A cursor's own connection ends what the cursor left uncommitted as its
// connection's DISCONNECT_BEHAVIOR says when the cursor is closed.
TEST_P(OdbcSource, ACursorsOwnConnectionEndsItsTransactionByTheDisconnectBehavior) {
    const std::string name = table("own");
    ASSERT_EQ(declare("setup"), 0);
    create(name, "k INTEGER");
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION setup"), 0);
    const DisconnectCase cases[] = {{"ALWAYS_ROLLBACK", "0"}, {"ALWAYS_COMMIT", "1"}};
    for (const DisconnectCase& c : cases) {
        SCOPED_TRACE(c.behavior);
        ASSERT_EQ(declare("c", std::string("DISCONNECT_BEHAVIOR=") + c.behavior), 0);
        block()->active_statements = 1;
        ASSERT_EQ(dm_dbms(("DECLARE CURSOR k FOR INSERT INTO " + name + " VALUES (1)").c_str()), 0)
            << value("@dmengerrmsg");
        ASSERT_EQ(dm_dbms("WITH CURSOR k EXECUTE"), 0) << value("@dmengerrmsg");
        ASSERT_EQ(dm_dbms("CLOSE CURSOR k"), 0) << value("@dmengerrmsg");
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION c"), 0);
        ASSERT_EQ(declare("check"), 0);
        EXPECT_EQ(query("SELECT COUNT(*) FROM " + name), std::vector<std::string>{c.rows_left});
        ASSERT_EQ(immediate("DELETE FROM " + name), 0);
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION check"), 0);
    }
    ASSERT_EQ(declare("cleanup"), 0);
    drop(name);
}

// Bind records as the interface hands them over: texts, numbers, NULL; and
// numbers converted by the engine for a data source that cannot convert text.
TEST_P(OdbcSource, BindValuesAreSentInTheFormTheDataSourceTakes) {
    ASSERT_EQ(declare("c"), 0);
    const std::string name = table("bind");
    create(name, "k INTEGER, s VARCHAR(10), d DOUBLE PRECISION");
    struct Row {
        const char* k;
        const char* s;  // null: a NULL value
        const char* d;
        bool convert;   // the data source converts no text
    };
    const Row input[] = {{"1", "abc", "2.5", false}, {"2", nullptr, "-0.5", false}, {"3", "xy", "4", true}};
    cursor_open();
    ASSERT_EQ(prepare("INSERT INTO " + name + " VALUES (?, ?, ?)"), 0);
    const uint32_t convert_char = block()->convert_char;
    for (const Row& row : input) {
        SCOPED_TRACE(row.k);
        block()->convert_char = row.convert ? 0 : convert_char;
        BindVariable vars[3]{};
        const char* texts[] = {row.k, row.s != nullptr ? row.s : "", row.d};
        const int kinds[] = {DBI_BIND_NUMBER, DBI_BIND_TEXT | (row.s == nullptr ? DBI_BIND_NULL : 0), DBI_BIND_DECIMAL};
        for (int i = 0; i < 3; ++i) {
            vars[i].value = sm_strdup(texts[i]);
            vars[i].owns_value = 1;
            vars[i].value_len = static_cast<int>(std::strlen(texts[i])) + 1;
            vars[i].kind = kinds[i];
            engine->index = i + 1;
            engine->arg = &vars[i];
            ASSERT_EQ(dbi_support_call(DMOP_BIND_DESCRIBE), 0);
            ASSERT_EQ(dbi_support_call(DMOP_BIND), 0) << value("@dmengerrmsg");
        }
        // PostgreSQL describes the parameters by their columns; the SQLite
        // driver describes each as text, which needs no conversion.
        if (row.convert && GetParam().postgres) {
            EXPECT_EQ(vars[0].value_len, 4);  // a 4-byte integer
            EXPECT_EQ(vars[2].value_len, 8);  // a double
        }
        EXPECT_EQ(dbi_support_call(DMOP_EXECUTE), 0) << value("@dmengerrmsg");
        cursor.flags &= ~CUR_MORE_RESULTS;
        for (BindVariable& v : vars)
            if (v.owns_value != 0) sm_ffree(v.value);
    }
    block()->convert_char = convert_char;
    cursor_close();
    EXPECT_EQ(query("SELECT k, s, d FROM " + name + " ORDER BY k"),
              (std::vector<std::string>{"1|abc|2.5", "2|NULL|-0.5", "3|xy|4"}));
    drop(name);
}

// Text in the runtime's code page 1252 reaches the data source in UTF-8, from
// a statement's literal, a bound parameter and a name, and comes back in the
// code page, fetched into bound buffers or with SQLGetData; a character the
// code page lacks comes back as '?' and the fetch succeeds.
TEST_P(OdbcSource, TextTravelsInUtf8AndComesBackInTheCodePage) {
    ASSERT_EQ(declare("c"), 0);
    const std::string name = table("accents");
    create(name, "k INTEGER, s VARCHAR(30)");
    const std::string creme = "Cr\xe8me br\xfbl\xe9" "e";  // code page 1252
    ASSERT_EQ(immediate("INSERT INTO " + name + " VALUES (1, '" + creme + "')"), 0) << value("@dmengerrmsg");
    cursor_open();
    ASSERT_EQ(prepare("INSERT INTO " + name + " VALUES (2, ?)"), 0);
    BindVariable var{};
    var.value = sm_strdup("\x80uro caf\xe9");
    var.owns_value = 1;
    var.value_len = static_cast<int>(std::strlen(var.value)) + 1;
    var.kind = DBI_BIND_TEXT;
    engine->index = 1;
    engine->arg = &var;
    ASSERT_EQ(dbi_support_call(DMOP_BIND_DESCRIBE), 0);
    ASSERT_EQ(dbi_support_call(DMOP_BIND), 0) << value("@dmengerrmsg");
    EXPECT_EQ(dbi_support_call(DMOP_EXECUTE), 0) << value("@dmengerrmsg");
    cursor_close();
    if (var.owns_value != 0) sm_ffree(var.value);
    // Characters the code page lacks, put there by another program.
    SQLHSTMT raw = SQL_NULL_HSTMT;
    ASSERT_TRUE(odb_succeeded(SQLAllocStmt(block()->hdbc, &raw)));
    std::string utf8 = "INSERT INTO " + name + " VALUES (3, '\xe2\x82\xac \xe2\x9c\x93 \xe6\xbc\xa2')";
    EXPECT_TRUE(odb_succeeded(SQLExecDirect(raw, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS)));
    SQLFreeStmt(raw, SQL_DROP);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);

    // The data source holds UTF-8.
    const std::string hex = GetParam().postgres ? "upper(encode(convert_to(s, 'UTF8'), 'hex'))" : "hex(s)";
    EXPECT_EQ(query("SELECT " + hex + " FROM " + name + " WHERE k = 1"),
              std::vector<std::string>{"4372C3A86D65206272C3BB6CC3A965"});
    const std::vector<std::string> want = {"1|" + creme, "2|\x80uro caf\xe9", "3|\x80 ? ?"};
    const std::string select = "SELECT k, s FROM " + name + " ORDER BY k";
    EXPECT_EQ(query(select), want);
    for (const int rows_per_fetch : {1, 2}) {
        SCOPED_TRACE(rows_per_fetch);
        cursor_open();
        ASSERT_EQ(prepare(select), 0);
        ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
        ASSERT_EQ(describe_and_bind(rows_per_fetch), 0);
        EXPECT_EQ(rows(rows_per_fetch), want);
        cursor_close();
    }
    // The text column after a column without a buffer, read with SQLGetData.
    cursor_open();
    ASSERT_EQ(prepare(select), 0);
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    ASSERT_EQ(describe_and_bind(1, 1), 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"|" + creme, "|\x80uro caf\xe9", "|\x80 ? ?"}));
    cursor_close();

    // A name in the code page, in a result column and in the server's message.
    cursor_open();
    ASSERT_EQ(prepare("SELECT k AS \"num\xe9ro\" FROM " + name), 0);
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    ASSERT_EQ(describe_and_bind(), 0);
    EXPECT_STREQ(columns[0].node.name, "num\xe9ro");
    cursor_close();
    EXPECT_NE(immediate("SELECT nul\xe9 FROM " + name), 0);
    EXPECT_NE(value("@dmengerrmsg").find("nul\xe9"), std::string::npos) << value("@dmengerrmsg");
    dm_dbms("ROLLBACK");
    drop(name);
}

// The escape forms of date literals and outer joins against the driver:
// both drivers translate the short form; both read the long form as a
// comment, which is why an application on them sets the short form.
TEST_P(OdbcSource, EscapeFormsOfDatesAndOuterJoins) {
    ASSERT_EQ(declare("c"), 0);
    const std::string a = table("oja");
    const std::string b = table("ojb");
    create(a, "k INTEGER, d DATE");
    create(b, "k INTEGER, v VARCHAR(5)");
    ASSERT_EQ(immediate("INSERT INTO " + b + " VALUES (1, 'one')"), 0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    struct Form {
        const char* what;
        int long_form;
        bool accepted;
    };
    for (const Form& form : {Form{"short form", 0, true}, Form{"long form", 1, false}}) {
        SCOPED_TRACE(form.what);
        ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "long_escape_seq", form.long_form), 0);
        int record[6] = {-2, -2, -2, 3, 1, 101};
        engine->arg = record;
        engine->data = dbi_scratch_buffer();
        ASSERT_EQ(dbi_support_call(DMOP_DATE_LITERAL), 0);
        const std::string literal = engine->data;
        const std::string insert = "INSERT INTO " + a + " VALUES (1, " + literal + "\n)";
        char* join = sm_strdup(("SELECT " + a + ".k, " + b + ".v FROM :{outerjoin " + a + " LEFT OUTER JOIN " + b +
                                " ON " + a + ".k = " + b + ".k}\nWHERE " + a + ".d IS NOT NULL")
                                   .c_str());
        ASSERT_EQ(dbi_outer_join_rewrite(&join), 0);
        const std::string select = join;
        sm_ffree(join);
        if (form.accepted) {
            EXPECT_EQ(immediate(insert), 0) << insert;
            EXPECT_EQ(query(select), std::vector<std::string>{"1|one"}) << select;
            EXPECT_EQ(query("SELECT d FROM " + a), std::vector<std::string>{"2001-02-03"});
        } else {
            EXPECT_NE(immediate(insert), 0) << insert;
            cursor_open();
            const int prepared = prepare(select);
            const int executed = prepared == 0 ? dbi_support_call(DMOP_EXECUTE) : prepared;
            EXPECT_NE(executed, 0) << select;
            cursor_close();
        }
        dm_dbms("ROLLBACK");
    }
    drop(a);
    drop(b);
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcSource, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

}  // namespace
