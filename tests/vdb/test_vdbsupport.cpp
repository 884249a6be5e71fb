// The built-in engine's support routine, driven as the database interface
// drives it; and dropping databases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "dbi/bind.h"
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/dbi_test_support.h"
#include "dbi/fetch.h"
#include "dbi/sqlstmt.h"
#include "foundation/objsearch.h"
#include "sm_field.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "vdb/vdbsupport.h"
#include "vdb_api.h"

namespace {

using ost_test::TempDir;

class VdbSupport : public dbi_test::DbiTest {
protected:
    void SetUp() override {
        dbi_test::DbiTest::SetUp();
        ASSERT_EQ(dm_init(VDB_ENGINE_NAME, vdb_support, 0, nullptr), 0);
        engine = dbi_engine_find(VDB_ENGINE_NAME);
        std::memset(&cursor, 0, sizeof cursor);
    }
    void TearDown() override {
        if (engine->cursor == &cursor && cursor.engine_block != nullptr) dbi_support_call(DMOP_CURSOR_CLOSE);
        engine->cursor = nullptr;
        dbi_test::DbiTest::TearDown();
    }
    int immediate(const std::string& text) {
        engine->arg = const_cast<char*>(text.c_str());
        return dbi_support_call(DMOP_EXEC_IMMEDIATE);
    }
    // A database with one table, and the statement connection on it.
    void open_database() {
        std::string path = dir.file("test.db");
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
        ASSERT_EQ(immediate("CREATE DATABASE '" + path + "'"), 0);
        ASSERT_EQ(dm_dbms(("DECLARE CONNECTION db WITH DATABASE='" + path + "'").c_str()), 0);
        ASSERT_EQ(immediate("CREATE TABLE t (i INTEGER, r FLOAT, d DOUBLE, w DATETIME, c CHAR(30))"), 0);
        cursor.conn = engine->conn;
        std::snprintf(cursor.name, sizeof cursor.name, "c1");
        engine->cursor = &cursor;
    }
    int prepare(const char* text) {
        engine->arg = const_cast<char*>(text);
        return dbi_support_call(DMOP_PREPARE);
    }

    TempDir dir;
    EngineRecord* engine = nullptr;
    CursorRecord cursor;
};

TEST_F(VdbSupport, InitialisationFillsTheEngineRecord) {
    EXPECT_STREQ(engine->short_name, "vdb");
    EXPECT_EQ(engine->conn_option_mask, 2);
    EXPECT_EQ(engine->case_mode, 2);
    EXPECT_EQ(engine->caps, 0x7000);
    EXPECT_EQ(engine->max_cursors, 32767);
    EXPECT_STREQ(engine->quote_chars, "'");
    EXPECT_EQ(engine->bind_name_max, 31);
    EXPECT_EQ(engine->bind_marker, ':');
    ASSERT_NE(engine->option_help, nullptr);
    EXPECT_EQ(engine->option_help[0], nullptr);
    EXPECT_STREQ(engine->option_help[1], "");
    EXPECT_STREQ(dbi_engine_model_name(VDB_ENGINE_NAME), "dm_vdb1");
}

TEST_F(VdbSupport, ConnectsBySystemNameOrFileAndRefusesAnEmptyName) {
    shown_by([] { EXPECT_NE(dm_dbms("DECLARE CONNECTION e WITH DATABASE=''"), 0); });
    EXPECT_EQ(retcode(), DM_LOGON_DENIED);
    EXPECT_EQ(dm_dbms("DECLARE CONNECTION s WITH DATABASE='@system'"), 0);
    EXPECT_NE(dbi_conn_find("s")->engine_block, nullptr);
    // Any other '@' name is opened as given: there is no such file.
    shown_by([] { EXPECT_NE(dm_dbms("DECLARE CONNECTION x WITH DATABASE='@nofile'"), 0); });
    EXPECT_EQ(engine->err_code, VDB_E_OPEN_FILE);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION s"), 0);
}

TEST_F(VdbSupport, ImmediateStatementsCountRowsAndPostFailures) {
    open_database();
    EXPECT_EQ(immediate("INSERT INTO t (i, c) VALUES (1, 'one')"), 0);
    EXPECT_EQ(engine->row_count, 1);
    shown_by([&] { EXPECT_NE(immediate("INSERT INTO t (i) VALUES (:v)"), 0); });
    EXPECT_EQ(engine->err_code, VDB_E_BIND_COUNT);
    EXPECT_EQ(engine->row_count, 0);
    char text[128];
    vdb_error_text(VDB_E_BIND_COUNT, text, sizeof text);
    EXPECT_STREQ(engine->err_msg, text);
    // The statement name is free again after each run.
    EXPECT_EQ(immediate("INSERT INTO t (i) VALUES (2)"), 0);
}

// A statement that returns rows is left to the default cursor, so the
// interface runs it once and fetches what it returns.
TEST_F(VdbSupport, ImmediateSelectsAreLeftToACursor) {
    const std::string path = dir.file("run.db");
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
    ASSERT_EQ(dm_dbms(("SQL CREATE DATABASE '" + path + "'").c_str()), 0);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
    ASSERT_EQ(dm_dbms(("DECLARE CONNECTION db WITH DATABASE='" + path + "'").c_str()), 0);
    ASSERT_EQ(dm_dbms("SQL CREATE TABLE t (i INTEGER)"), 0);
    ASSERT_EQ(dm_dbms("SQL INSERT INTO t (i) VALUES (7)"), 0);
    EXPECT_EQ(immediate("SELECT i FROM t"), DBI_EXEC_USE_CURSOR);
    ost_test::StackedScreens stack;
    stack.push(ost_test::ScreenBuilder("form", 5, 20).field("i", 1, 1, 6).build());
    ASSERT_EQ(dm_dbms("RUN SELECT i FROM t"), 0);
    char shown[16] = {};
    sm_n_getfield(shown, "i");
    EXPECT_STREQ(shown, "7");
}

TEST_F(VdbSupport, DescribesColumnsInTheInterfaceTypes) {
    open_database();
    ASSERT_EQ(prepare("SELECT i, r, d, w, c FROM t"), 0);
    ASSERT_EQ(dbi_support_call(DMOP_COLUMN_COUNT), 0);
    EXPECT_EQ(engine->index, 5);
    EXPECT_NE(cursor.flags & CUR_SELECT_ACTIVE, 0);
    struct Expected {
        const char* name;
        int type;
        int width;
        int length;
    } const expected[] = {
        {"i", 6 | 0x20, 11, 4}, {"r", 7 | 0x20, 16, -1},
        {"d", 8 | 0x20, 16, -1}, {"w", 18 | 0x20, 19, -1}, {"c", 2 | 0x20, 30, 31},
    };
    for (int n = 1; n <= 5; ++n) {
        const Expected& e = expected[n - 1];
        engine->index = n;
        ASSERT_EQ(dbi_support_call(DMOP_DESCRIBE_COLUMN), 0);
        EXPECT_EQ(std::string(engine->data, static_cast<size_t>(engine->len)), e.name);
        EXPECT_EQ(engine->type, e.type) << e.name;
        EXPECT_EQ(engine->width, e.width) << e.name;
        if (e.length >= 0) {
            EXPECT_EQ(engine->index, e.length) << e.name;
        }
    }
    // A statement that is not a SELECT has no columns.
    ASSERT_EQ(prepare("DELETE FROM t"), 0);
    ASSERT_EQ(dbi_support_call(DMOP_COLUMN_COUNT), 0);
    EXPECT_EQ(engine->index, 0);
    EXPECT_EQ(cursor.flags & CUR_SELECT_ACTIVE, 0);
}

TEST_F(VdbSupport, FetchPastTheLastRowReportsNoMoreRows) {
    open_database();
    ASSERT_EQ(prepare("SELECT i FROM t"), 0);
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    ASSERT_EQ(dbi_support_call(DMOP_COLUMN_COUNT), 0);
    engine->row_count = 5;
    EXPECT_EQ(dbi_support_call(DMOP_FETCH), DM_NO_MORE_ROWS);
    EXPECT_EQ(engine->err_code, VDB_E_END_OF_DATA);
    EXPECT_STREQ(engine->err_msg, "");
    EXPECT_EQ(engine->row_count, 0);
}

TEST_F(VdbSupport, FailedPreparationLeavesTheCursorWithoutABlock) {
    open_database();
    ASSERT_EQ(prepare("SELECT i FROM t"), 0);
    void* first = cursor.engine_block;
    ASSERT_NE(first, nullptr);
    // Preparing again on the same cursor frees the first statement: its name
    // is free for the second.
    ASSERT_EQ(prepare("SELECT c FROM t"), 0);
    EXPECT_EQ(cursor.engine_block, first);
    shown_by([&] { EXPECT_EQ(prepare("SELECT nothing FROM t"), DM_PARSE_ERROR); });
    EXPECT_EQ(cursor.engine_block, nullptr);
    EXPECT_EQ(engine->err_code, VDB_E_NO_COLUMN);
    ASSERT_EQ(prepare("SELECT i FROM t"), 0);
    EXPECT_NE(cursor.engine_block, nullptr);
    // Cursor operations without a compiled statement touch nothing.
    ASSERT_EQ(dbi_support_call(DMOP_CURSOR_CLOSE), 0);
    EXPECT_EQ(cursor.engine_block, nullptr);
    EXPECT_NE(dbi_support_call(DMOP_FETCH), 0);
    EXPECT_NE(dbi_support_call(DMOP_EXECUTE), 0);
}

// Binds each result column of the prepared and executed select to a row
// buffer the way the interface does: text targets of target_len bytes, other
// columns of their data length.
struct BoundColumns {
    std::vector<DbiColumnNode> nodes;
    std::vector<std::vector<char>> buffers;
    std::vector<int16_t> indicators;
};

TEST_F(VdbSupport, FetchedValuesLandInTheTargetBuffers) {
    open_database();
    ASSERT_EQ(immediate("INSERT INTO t (i, r, d, w, c) VALUES (7, 1.5, 2.25, '2001/02/03 04:05:06', 'seventeen')"), 0);
    ASSERT_EQ(immediate("INSERT INTO t (i) VALUES (8)"), 0);

    struct Target {
        int target_len;  // 0: the column has no target
        int want_elem;   // the buffer's element length agreed
    };
    auto bind = [&](const char* select, const std::vector<Target>& targets, BoundColumns* out) {
        ASSERT_EQ(prepare(select), 0);
        ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
        ASSERT_EQ(dbi_support_call(DMOP_COLUMN_COUNT), 0);
        ASSERT_EQ(engine->index, static_cast<int>(targets.size()));
        out->nodes.assign(targets.size(), DbiColumnNode{});
        out->buffers.assign(targets.size(), {});
        out->indicators.assign(targets.size(), 99);
        for (size_t k = 0; k < targets.size(); ++k) {
            SCOPED_TRACE(k);
            DbiColumnNode& node = out->nodes[k];
            int n = static_cast<int>(k) + 1;
            engine->index = n;
            ASSERT_EQ(dbi_support_call(DMOP_DESCRIBE_COLUMN), 0);
            node.data_len = engine->index;
            node.width = engine->width;
            node.type = engine->type;
            int len = targets[k].target_len;
            if (len == 0) node.buf_elem_len = 0;
            else if ((node.type & 0x1f) == DBI_TYPE_TEXT) node.buf_elem_len = std::min(node.width, len) + 1;
            else node.buf_elem_len = node.data_len;
            engine->index = n;
            engine->arg = &node;
            ASSERT_EQ(dbi_support_call(DMOP_COLUMN_TARGET), 0);
            EXPECT_EQ(node.buf_elem_len, targets[k].want_elem);
            if (node.buf_elem_len > 0) {
                out->buffers[k].assign(static_cast<size_t>(node.buf_elem_len), '\x7f');
                node.buffer = out->buffers[k].data();
            }
            node.indicators = &out->indicators[k];
            engine->index = n;
            engine->arg = &node;
            ASSERT_EQ(dbi_support_call(DMOP_BIND_COLUMN), 0);
            EXPECT_EQ(out->indicators[k], 0);
        }
        engine->arg = nullptr;
    };

    BoundColumns t;
    // The character column is cut to its target; the float without a target
    // is fetched but written nowhere; the date-time, stored in fewer bytes,
    // arrives as the whole record the interface reads.
    bind("SELECT i, r, d, w, c FROM t ORDER BY i", {{11, 4}, {0, 0}, {16, 8}, {19, 36}, {4, 5}}, &t);
    ASSERT_EQ(dbi_support_call(DMOP_FETCH), 0);
    int32_t i = 0;
    std::memcpy(&i, t.buffers[0].data(), 4);
    EXPECT_EQ(i, 7);
    double d = 0;
    std::memcpy(&d, t.buffers[2].data(), 8);
    EXPECT_EQ(d, 2.25);
    std::tm w{};
    std::memcpy(&w, t.buffers[3].data(), 36);
    EXPECT_EQ(w.tm_year, 101);
    EXPECT_EQ(w.tm_mday, 3);
    EXPECT_STREQ(t.buffers[4].data(), "seve");
    // The second row's empty columns are NULL.
    ASSERT_EQ(dbi_support_call(DMOP_FETCH), 0);
    std::memcpy(&i, t.buffers[0].data(), 4);
    EXPECT_EQ(i, 8);
    EXPECT_EQ(t.indicators[0], 0);
    EXPECT_EQ(t.indicators[2], -1);
    EXPECT_EQ(t.indicators[4], -1);
    EXPECT_EQ(dbi_support_call(DMOP_FETCH), DM_NO_MORE_ROWS);
}

TEST_F(VdbSupport, ColumnOperationsWithoutAColumnTouchNothing) {
    open_database();
    DbiColumnNode node{};
    node.buf_elem_len = 12;
    engine->arg = &node;
    for (int op : {DMOP_COLUMN_TARGET, DMOP_BIND_COLUMN}) {
        SCOPED_TRACE(op);
        engine->index = 1;  // no statement prepared yet
        shown_by([&] { EXPECT_EQ(dbi_support_call(op), DM_DESC_COL); });
    }
    ASSERT_EQ(prepare("SELECT i FROM t"), 0);
    ASSERT_EQ(dbi_support_call(DMOP_COLUMN_COUNT), 0);
    for (int index : {0, 2}) {
        engine->index = index;
        engine->arg = &node;
        shown_by([&] { EXPECT_EQ(dbi_support_call(DMOP_COLUMN_TARGET), DM_DESC_COL); });
    }
    EXPECT_EQ(node.buf_elem_len, 12);
    engine->arg = nullptr;
}

// A bind record of the interface: a text, a date-time record or NULL.
BindVariable bind_record(const char* name, char* value, int length, int kind) {
    BindVariable bind{};
    std::snprintf(bind.name, sizeof bind.name, "%s", name);
    bind.value = value;
    bind.value_len = length;
    bind.kind = kind;
    return bind;
}

TEST_F(VdbSupport, BindValuesReachTheEngineAsTextDatesOrNull) {
    open_database();
    cursor.bind_count = 3;
    ASSERT_EQ(prepare("INSERT INTO t (i, c, w) VALUES (:i, :c, :w)"), 0);
    char number[] = "42";
    char text[] = "ignored";
    std::tm when{};
    when.tm_year = 99;
    when.tm_mon = 11;
    when.tm_mday = 31;
    BindVariable binds[] = {
        bind_record("i", number, 3, 3),
        // NULL whatever the buffer holds.
        bind_record("c", text, 8, DBI_BIND_TEXT | DBI_BIND_NULL),
        bind_record("w", reinterpret_cast<char*>(&when), 36, 18),
    };
    for (int n = 1; n <= 3; ++n) {
        engine->index = n;
        engine->arg = &binds[n - 1];
        ASSERT_EQ(dbi_support_call(DMOP_BIND), 0);
    }
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    EXPECT_EQ(engine->row_count, 1);

    VdbStatement* check = nullptr;
    VdbDatabase* db = static_cast<VdbDatabase**>(engine->conn->engine_block)[0];
    ASSERT_EQ(vdb_statement_new(db, &check, "check"), 0);
    ASSERT_EQ(vdb_prepare(check, "SELECT i, c, w FROM t"), 0);
    ASSERT_EQ(vdb_execute(check, nullptr), 0);
    VdbHostArray* columns = vdb_host_array_new(3);
    int32_t i = 0;
    char c[31] = "";
    int16_t c_indicator = 0;
    std::tm w{};
    columns->entries[0] = VdbHostValue{VDB_TYPE_INTEGER, 4, &i, nullptr, ""};
    columns->entries[1] = VdbHostValue{VDB_TYPE_CHAR, 30, c, &c_indicator, ""};
    columns->entries[2] = VdbHostValue{VDB_TYPE_DATETIME, 36, &w, nullptr, ""};
    EXPECT_EQ(vdb_fetch(check, columns), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(c_indicator, -1);
    EXPECT_EQ(w.tm_year, 99);
    EXPECT_EQ(w.tm_mon, 11);
    EXPECT_EQ(w.tm_mday, 31);
    vdb_host_array_free(columns);
    vdb_statement_free(check);

    // A position outside the statement's bind values touches nothing.
    for (int index : {0, 4}) {
        engine->index = index;
        engine->arg = &binds[0];
        EXPECT_EQ(dbi_support_call(DMOP_BIND), DM_BIND_VAR) << index;
    }
    engine->arg = nullptr;
}

TEST_F(VdbSupport, BindDescribeOnlyMendsANegativeLength) {
    char value[] = "abc";
    for (int length : {-5, 0, 4}) {
        BindVariable bind = bind_record("v", value, length, DBI_BIND_TEXT);
        engine->arg = &bind;
        ASSERT_EQ(dbi_support_call(DMOP_BIND_DESCRIBE), 0);
        EXPECT_EQ(bind.value_len, length < 0 ? 0 : length);
    }
    engine->arg = nullptr;
}

TEST_F(VdbSupport, DatesTravelAsLiteralsAndRecords) {
    std::tm tm{};
    tm.tm_year = 101;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 4;
    tm.tm_min = 5;
    tm.tm_sec = 6;
    char literal[64];
    engine->arg = &tm;
    engine->data = literal;
    ASSERT_EQ(dbi_support_call(DMOP_DATE_LITERAL), 0);
    EXPECT_STREQ(literal, "'2001/02/03 04:05:06'");

    std::tm copy{};
    engine->data = reinterpret_cast<char*>(&copy);
    ASSERT_EQ(dbi_support_call(DMOP_DATE_TO_ENGINE), 0);
    EXPECT_EQ(engine->len, 36);
    EXPECT_EQ(copy.tm_mday, 3);

    std::tm back{};
    back.tm_wday = 9;
    engine->arg = &back;
    engine->data = reinterpret_cast<char*>(&tm);
    ASSERT_EQ(dbi_support_call(DMOP_DATE_FROM_ENGINE), 0);
    EXPECT_EQ(back.tm_year, 101);
    EXPECT_EQ(back.tm_sec, 6);
    EXPECT_EQ(back.tm_wday, 9);  // only seconds to year are copied
}

// Dropping a database removes only a file of this engine, and its journals.
class DropDatabase : public ::testing::Test {
protected:
    int run(VdbDatabase* db, const std::string& text) {
        VdbStatement* st = nullptr;
        int rc = vdb_statement_new(db, &st, "drop_test");
        if (rc == 0) rc = vdb_prepare(st, text.c_str());
        if (rc == 0) rc = vdb_execute(st, nullptr);
        if (st != nullptr) vdb_statement_free(st);
        return rc;
    }
    TempDir dir;
};

TEST_F(DropDatabase, RemovesTheDatabaseAndItsJournalsOnly) {
    VdbDatabase* system = nullptr;
    ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
    std::string path = dir.file("sales.db");
    ASSERT_EQ(run(system, "CREATE DATABASE '" + path + "'"), 0);
    VdbDatabase* db = nullptr;
    ASSERT_EQ(vdb_connect(&db, path.c_str()), 0);  // writes a journal
    ASSERT_EQ(vdb_disconnect(db), 0);
    ASSERT_EQ(vdb_connect(&db, path.c_str()), 0);  // keeps the previous one
    ASSERT_EQ(vdb_disconnect(db), 0);
    std::string j0 = dir.file("j0sales.db");
    std::string j1 = dir.file("j1sales.db");
    ASSERT_TRUE(std::filesystem::exists(j1));

    // A file that is not a database stays, whatever its name.
    std::string other = dir.write("notes.txt", "not a database, only some text that is long enough");
    EXPECT_EQ(run(system, "DROP DATABASE '" + other + "'"), VDB_E_DAMAGED);
    EXPECT_TRUE(std::filesystem::exists(other));
    std::string empty = dir.write("empty.db", "");
    EXPECT_EQ(run(system, "DROP DATABASE '" + empty + "'"), VDB_E_DAMAGED);
    EXPECT_TRUE(std::filesystem::exists(empty));

    EXPECT_EQ(run(system, "DROP DATABASE '" + path + "'"), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(j0));
    EXPECT_FALSE(std::filesystem::exists(j1));
    EXPECT_EQ(run(system, "DROP DATABASE '" + path + "'"), VDB_E_OPEN_FILE);
}

}  // namespace

namespace {

// A statement name already taken (names are unique across the engine,
// without regard to case) fails the operation with code 3 and leaves no
// statement behind; the name is free again once its holder goes.
TEST_F(VdbSupport, AStatementNameAlreadyTakenFailsWithoutAStatement) {
    open_database();
    // A cursor that holds the name immediate statements take.
    CursorRecord holder{};
    holder.conn = engine->conn;
    std::snprintf(holder.name, sizeof holder.name, "_DM_IMMEDIATE");
    engine->cursor = &holder;
    ASSERT_EQ(prepare("SELECT i FROM t"), 0);
    engine->cursor = nullptr;
    shown_by([&] { EXPECT_NE(immediate("INSERT INTO t (i) VALUES (1)"), 0); });
    EXPECT_EQ(engine->err_code, VDB_E_DUP_STATEMENT);
    EXPECT_EQ(engine->row_count, 0);

    // A second cursor whose name differs from the holder's only in case.
    CursorRecord twin{};
    twin.conn = engine->conn;
    std::snprintf(twin.name, sizeof twin.name, "_dm_immediate");
    engine->cursor = &twin;
    shown_by([&] { EXPECT_EQ(prepare("SELECT c FROM t"), DM_PARSE_ERROR); });
    EXPECT_EQ(engine->err_code, VDB_E_DUP_STATEMENT);
    EXPECT_EQ(twin.engine_block, nullptr);

    engine->cursor = &holder;
    ASSERT_EQ(dbi_support_call(DMOP_CURSOR_CLOSE), 0);
    engine->cursor = nullptr;
    EXPECT_EQ(immediate("INSERT INTO t (i) VALUES (1)"), 0);
    EXPECT_EQ(engine->row_count, 1);
    engine->cursor = &twin;
    EXPECT_EQ(prepare("SELECT c FROM t"), 0);
    EXPECT_EQ(dbi_support_call(DMOP_CURSOR_CLOSE), 0);
    engine->cursor = nullptr;
}


// A database named without a directory is looked for on the runtime's
// search path, and opened by the full name found there; a name found
// nowhere is opened as the empty name, which fails.
TEST_F(VdbSupport, ADatabaseNameIsLookedForOnTheSearchPath) {
    const std::filesystem::path folder = std::filesystem::path(dir.path()) / "data";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "found.db").string();
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
    ASSERT_EQ(immediate("CREATE DATABASE '" + path + "'"), 0);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);

    shown_by([] { EXPECT_NE(dm_dbms("DECLARE CONNECTION lost WITH DATABASE='found.db'"), 0); });
    EXPECT_EQ(retcode(), DM_LOGON_DENIED);

    static std::string search;
    search = "/nonexistent|" + folder.string();
    const auto saved = kv_search_hooks().init_search_path;
    kv_search_hooks().init_search_path = [] { return search.c_str(); };
    const int found = dm_dbms("DECLARE CONNECTION found WITH DATABASE='found.db'");
    kv_search_hooks().init_search_path = saved;
    ASSERT_EQ(found, 0);
    EXPECT_EQ(immediate("CREATE TABLE t (i INTEGER)"), 0);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION found"), 0);
    // The table went into the file found on the path.
    ASSERT_EQ(dm_dbms(("DECLARE CONNECTION again WITH DATABASE='" + path + "'").c_str()), 0);
    EXPECT_EQ(immediate("INSERT INTO t (i) VALUES (1)"), 0);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION again"), 0);
}

// The engine's warnings reach the engine record with their texts: the
// warning of a database opened read-only, of a text read as a number, and
// each beside the failure or the end of data of the same operation, whose
// own text stays the error's.
TEST_F(VdbSupport, WarningsArePostedBesideTheirOperationsStatus) {
    auto text_of = [](int code) {
        char text[256];
        vdb_error_text(code, text, sizeof text);
        return std::string(text);
    };
    auto msg = [](const char* m) { return std::string(m != nullptr ? m : "(none)"); };
    open_database();
    ASSERT_EQ(immediate("INSERT INTO t (i, c) VALUES (1, 'abc')"), 0);
    struct Case {
        const char* what;
        int op;              // DMOP_EXEC_IMMEDIATE, or DMOP_FETCH of the text prepared
        const char* text;
        int result;
        int err_code;        // with its own text (empty for end of data)
        int warn_code;
    };
    const Case cases[] = {
        {"a text read as a number", DMOP_EXEC_IMMEDIATE, "UPDATE t SET i = i + c", 0, 0, VDB_W_NOT_A_NUMBER},
        {"a failure after the warning", DMOP_EXEC_IMMEDIATE, "UPDATE t SET i = i + c, w = 'bad'", DM_ABORTED,
         VDB_E_BAD_DATETIME, VDB_W_NOT_A_NUMBER},
        {"an end of data after the warning", DMOP_FETCH, "SELECT t.i FROM t, t x WHERE t.c = x.i", DM_NO_MORE_ROWS,
         VDB_E_END_OF_DATA, VDB_W_NOT_A_NUMBER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->err_code = 0;
        engine->warn_code = 0;
        int result = 0;
        if (c.op == DMOP_FETCH) {
            ASSERT_EQ(prepare(c.text), 0);
            ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
            ASSERT_EQ(dbi_support_call(DMOP_COLUMN_COUNT), 0);
            shown_by([&] { result = dbi_support_call(DMOP_FETCH); });
        } else {
            shown_by([&] { result = immediate(c.text); });
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(engine->err_code, c.err_code);
        if (c.err_code != 0) {
            EXPECT_EQ(msg(engine->err_msg), c.err_code == VDB_E_END_OF_DATA ? "" : text_of(c.err_code));
        }
        EXPECT_EQ(engine->warn_code, c.warn_code);
        EXPECT_EQ(msg(engine->warn_msg), text_of(c.warn_code));
    }

    // A database whose journal cannot be made opens read-only, with
    // warning 39 and no error.
    const std::string path = dir.file("test.db");
    ASSERT_EQ(dbi_support_call(DMOP_CURSOR_CLOSE), 0);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION db"), 0);
    std::remove(dir.file("j1test.db").c_str());
    ASSERT_EQ(symlink(dir.file("no/such/j").c_str(), dir.file("j1test.db").c_str()), 0);
    engine->warn_code = 0;
    ASSERT_EQ(dm_dbms(("DECLARE CONNECTION ro WITH DATABASE='" + path + "'").c_str()), 0);
    EXPECT_EQ(engine->warn_code, VDB_W_READ_ONLY);
    EXPECT_EQ(msg(engine->warn_msg), text_of(VDB_W_READ_ONLY));
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION ro"), 0);
}

}  // namespace
