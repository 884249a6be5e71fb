// Shared fixture of the ODBC engine's tests.
//
// The driver manager is pointed at a configuration of the test's own: a
// temporary directory holding odbcinst.ini (the SQLite driver and, when
// installed, the PostgreSQL driver) and odbc.ini with the data sources
// "ostsqlite" (a database file in that directory), "ostmute" (a driver of the
// tests' own that answers no information request) and, when a test server
// runs, "ostpg". ODBCSYSINI and ODBCINI name that directory before the
// engine allocates its environment, so no system file is read.
//
// The PostgreSQL server is started by scripts/pg_test_server.sh, which
// exports OST_PG_PORT (and OST_PG_HOST, OST_PG_USER, OST_PG_DB); without it
// the PostgreSQL cases are skipped.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "dbi/cursor.h"
#include "dbi/dbi_test_support.h"
#include "dbi/fetch.h"
#include "dbi/odbc.h"
#include "dbi/odbc_private.h"
#include "support/tempdir.h"

namespace odbc_test {

// The first existing driver library of the names in the usual folders.
inline std::string driver_path(const std::vector<std::string>& names) {
    const char* const folders[] = {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                                   "/usr/lib/odbc", "/usr/lib64", "/usr/local/lib"};
    for (const char* folder : folders)
        for (const std::string& name : names) {
            std::string path = std::string(folder) + "/" + name;
            if (std::filesystem::exists(path)) return path;
        }
    return "";
}

inline std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// The configuration directory, made once per process.
struct OdbcConfig {
    ost_test::TempDir dir;
    std::string sqlite_driver = driver_path({"libsqlite3odbc.so"});
    std::string pg_driver = driver_path({"psqlodbca.so", "psqlodbcw.so"});
    bool pg_running = std::getenv("OST_PG_PORT") != nullptr;

    OdbcConfig() {
        std::string drivers = "[OstSQLite]\nDriver=" + sqlite_driver + "\n\n";
        if (!pg_driver.empty()) drivers += "[OstPostgreSQL]\nDriver=" + pg_driver + "\n\n";
        drivers += "[OstMute]\nDriver=" + std::string(OST_MUTE_ODBC_DRIVER) + "\n\n";
        dir.write("odbcinst.ini", drivers);
        std::string sources = "[ostsqlite]\nDriver=OstSQLite\nDatabase=" + dir.file("dsn.db") + "\n\n";
        sources += "[ostmute]\nDriver=OstMute\n\n";
        if (pg_running && !pg_driver.empty()) {
            sources += "[ostpg]\nDriver=OstPostgreSQL\nServername=" + env_or("OST_PG_HOST", "127.0.0.1") +
                       "\nPort=" + env_or("OST_PG_PORT", "5432") + "\nDatabase=" + env_or("OST_PG_DB", "ost") +
                       "\nUsername=" + env_or("OST_PG_USER", "ost") + "\n\n";
        }
        dir.write("odbc.ini", sources);
        setenv("ODBCSYSINI", dir.path().c_str(), 1);
        setenv("ODBCINI", dir.file("odbc.ini").c_str(), 1);
        // The drivers and the configuration library stay loaded, so that
        // what they keep for themselves is still theirs when the leak check
        // runs at exit (driver_leaks.cpp names them). They are loaded after
        // the configuration is named: the PostgreSQL driver reads its settings
        // when it is loaded, and the system's would turn its log file on.
        for (const std::string& library : {sqlite_driver, pg_driver, std::string("libodbcinst.so.2")})
            if (!library.empty()) dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE);
    }
};

inline OdbcConfig& config() {
    static OdbcConfig instance;
    return instance;
}

// A data source the tests run against.
struct Source {
    const char* name;        // test name part
    const char* datasource;  // DATASOURCE keyword
    bool postgres;
};
// Test output names the data source rather than printing the record's bytes.
inline void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

// A result column with its row buffer, as the interface binds it.
struct Column {
    DbiColumnNode node{};
    std::vector<char> buffer;
    std::vector<int16_t> indicators;
};

class OdbcTest : public dbi_test::DbiTest {
protected:
    void SetUp() override {
        config();
        dbi_test::DbiTest::SetUp();
        ASSERT_EQ(dm_init(ODB_ENGINE_NAME, odb_support, 0, nullptr), 0);
        engine = dbi_engine_find(ODB_ENGINE_NAME);
        ASSERT_NE(engine, nullptr);
        // The escape form is process-wide: the form the process started with
        // is kept for the test of the default, then each test starts with the
        // short form, the one the test drivers read.
        if (initial_long_escape < 0) initial_long_escape = dm_get_driver_option(ODB_ENGINE_NAME, "long_escape_seq");
        ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "long_escape_seq", 0), 0);
    }
    // The escape form before any test changed it; -1 until the first set-up.
    static inline int initial_long_escape = -1;
    void TearDown() override {
        cursor_close();
        dbi_test::DbiTest::TearDown();
    }

    // Runs a statement without a result through DMOP_EXEC_IMMEDIATE on the
    // statement connection.
    int immediate(const std::string& text) {
        engine->arg = const_cast<char*>(text.c_str());
        return dbi_support_call(DMOP_EXEC_IMMEDIATE);
    }
    // A cursor of the statement connection, driven operation by operation.
    void cursor_open() {
        cursor_close();
        std::memset(&cursor, 0, sizeof cursor);
        cursor.conn = engine->conn;
        std::snprintf(cursor.name, sizeof cursor.name, "c1");
        engine->cursor = &cursor;
        cursor_in_use = true;
    }
    void cursor_close() {
        if (!cursor_in_use) return;
        cursor.columns = nullptr;
        engine->cursor = &cursor;
        if (cursor.engine_block != nullptr) dbi_support_call(DMOP_CURSOR_CLOSE);
        engine->cursor = nullptr;
        columns.clear();
        cursor_in_use = false;
    }
    int prepare(const std::string& text) {
        engine->cursor = &cursor;
        engine->arg = const_cast<char*>(text.c_str());
        return dbi_support_call(DMOP_PREPARE);
    }
    // Describes and binds the result columns for rows_per_fetch rows; a
    // column given as without_buffer (from 1) gets none, so that the columns
    // after it are read with SQLGetData.
    int describe_and_bind(int rows_per_fetch = 1, int without_buffer = 0) {
        cursor.rows_per_fetch = rows_per_fetch;
        int result = dbi_support_call(DMOP_COLUMN_COUNT);
        if (result != 0) return result;
        const int count = engine->index;
        columns.clear();
        columns.resize(static_cast<size_t>(count));
        for (int i = 1; i <= count; ++i) {
            Column& c = columns[static_cast<size_t>(i - 1)];
            engine->index = i;
            engine->len = 31;
            result = dbi_support_call(DMOP_DESCRIBE_COLUMN);
            if (result != 0) return result;
            std::snprintf(c.node.name, sizeof c.node.name, "%.*s", engine->len, engine->data);
            c.node.type = engine->type;
            c.node.bind_type = engine->type & ~DBI_TYPE_NULLABLE;
            c.node.width = engine->width;
            c.node.data_len = engine->index;
            c.node.target_len = 255;
            engine->index = i;
            engine->arg = &c.node;
            result = dbi_support_call(DMOP_COLUMN_TARGET);
            if (result != 0) return result;
            if ((c.node.type & DBI_TYPE_LONG) != 0) c.node.buf_elem_len = 256;
            if (i == without_buffer) c.node.buf_elem_len = 0;
            c.buffer.assign(static_cast<size_t>(c.node.buf_elem_len) * static_cast<size_t>(rows_per_fetch), '\0');
            c.indicators.assign(static_cast<size_t>(rows_per_fetch), 0);
            c.node.buffer = c.buffer.data();
            c.node.indicators = c.indicators.data();
        }
        for (size_t k = 0; k + 1 < columns.size(); ++k) columns[k].node.next = &columns[k + 1].node;
        cursor.columns = columns.empty() ? nullptr : &columns[0].node;
        for (int i = 1; i <= count; ++i) {
            engine->index = i;
            engine->arg = &columns[static_cast<size_t>(i - 1)].node;
            result = dbi_support_call(DMOP_BIND_COLUMN);
            if (result != 0) return result;
        }
        return 0;
    }
    // The value of column c in row r of the last fetch as text ("NULL").
    std::string cell(size_t c, int r = 0) const {
        const Column& column = columns[c];
        if (column.indicators[static_cast<size_t>(r)] < 0) return "NULL";
        if (column.buffer.empty()) return "";  // a column without a buffer
        const char* cell = column.buffer.data() + static_cast<size_t>(r) * static_cast<size_t>(column.node.buf_elem_len);
        if ((column.node.bind_type & 0x1f) == 8) {
            double d = 0;
            std::memcpy(&d, cell, sizeof d);
            char text[64];
            std::snprintf(text, sizeof text, "%g", d);
            return text;
        }
        return std::string(cell, strnlen(cell, static_cast<size_t>(column.node.buf_elem_len)));
    }
    // Fetches every row: each row's values joined by "|".
    std::vector<std::string> rows(int per_fetch = 1) {
        std::vector<std::string> out;
        for (;;) {
            engine->cursor = &cursor;
            engine->index = per_fetch;
            int result = dbi_support_call(DMOP_FETCH);
            if (result != 0) {
                EXPECT_EQ(result, DM_NO_MORE_ROWS);
                break;
            }
            for (size_t c = 0; c < columns.size(); ++c) {
                engine->index = static_cast<int>(c + 1);
                engine->arg = &columns[c].node;
                EXPECT_EQ(dbi_support_call(DMOP_COLUMN_ROW), 0);
            }
            for (int r = 0; r < engine->row_count; ++r) {
                std::string line;
                for (size_t c = 0; c < columns.size(); ++c) {
                    if (c > 0) line += '|';
                    line += cell(c, r);
                }
                out.push_back(line);
            }
        }
        return out;
    }
    // Runs a query through the cursor and returns its rows.
    std::vector<std::string> query(const std::string& text) {
        cursor_open();
        EXPECT_EQ(prepare(text), 0) << text << ": " << value("@dmengerrmsg");
        EXPECT_EQ(dbi_support_call(DMOP_EXECUTE), 0) << text;
        EXPECT_EQ(describe_and_bind(), 0) << text;
        std::vector<std::string> result = rows();
        cursor_close();
        return result;
    }

    EngineRecord* engine = nullptr;
    CursorRecord cursor{};
    bool cursor_in_use = false;
    std::vector<Column> columns;
};

}  // namespace odbc_test
