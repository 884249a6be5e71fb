// Shared pieces of the tests that drive the engine through its C interface:
// caller-side bind values and result columns, and a fixture with a fresh
// database connected for each test (the engine's temporary files in the
// test's directory) that frees what the test left and checks that every
// statement record went.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "vdb/api.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/front_pool.h"
#include "vdb_api.h"

namespace vdbapitest {

// A bind value or result column of the caller, with its own buffer.
struct Host {
    explicit Host(int16_t type, int16_t length = 0) : buffer(static_cast<size_t>(length) + 1, 0) {
        value.type = type;
        value.length = length;
        value.data = buffer.data();
        value.indicator = &indicator;
    }
    std::vector<char> buffer;
    int16_t indicator = 0;
    VdbHostValue value{};
};

inline Host text_value(const std::string& s) {
    Host h(VDB_TYPE_CHAR, static_cast<int16_t>(s.size()));
    std::memcpy(h.buffer.data(), s.c_str(), s.size() + 1);
    return h;
}

inline Host int_value(int32_t v) {
    Host h(VDB_TYPE_INTEGER, 4);
    std::memcpy(h.buffer.data(), &v, 4);
    return h;
}

inline Host null_value() {
    Host h(VDB_TYPE_INTEGER, 4);
    h.indicator = -1;
    return h;
}

// A descriptor array pointing at hosts (which must stay where they are).
struct Array {
    explicit Array(std::vector<Host>& hosts) {
        for (Host& h : hosts) {
            h.value.data = h.buffer.data();
            h.value.indicator = &h.indicator;
            entries.push_back(h.value);
        }
        array.capacity = static_cast<int16_t>(entries.size());
        array.count = array.capacity;
        array.entries = entries.data();
    }
    std::vector<VdbHostValue> entries;
    VdbHostArray array{};
};

// Prepares and executes a text without bind values in a statement record of
// its own; the first failing code.
inline int run_text(VdbDatabase* db, const std::string& text) {
    VdbStatement* st = nullptr;
    int rc = vdb_statement_new(db, &st, "");
    if (rc == 0) rc = vdb_prepare(st, text.c_str());
    if (rc == 0) rc = vdb_execute(st, nullptr);
    if (st != nullptr) vdb_statement_free(st);
    return rc;
}

// The integers of a query's first column, read on the connection.
inline std::vector<int> query_ints_on(VdbDatabase* db, const char* query) {
    std::vector<int> values;
    VdbStatement* st = nullptr;
    EXPECT_EQ(vdb_statement_new(db, &st, ""), 0);
    EXPECT_EQ(vdb_prepare(st, query), 0) << query;
    EXPECT_EQ(vdb_execute(st, nullptr), 0) << query;
    int32_t value = 0;
    int16_t indicator = 0;
    VdbHostValue column{};
    column.type = VDB_TYPE_INTEGER;
    column.length = 4;
    column.data = &value;
    column.indicator = &indicator;
    VdbHostArray array{1, 1, &column};
    while (vdb_fetch(st, &array) == 0) values.push_back(value);
    vdb_statement_free(st);
    return values;
}

// The integers of a query's first column, read through a connection of
// its own on the database at path (closed again).
inline std::vector<int> query_ints(const std::string& path, const char* query) {
    VdbDatabase* db = nullptr;
    EXPECT_EQ(vdb_connect(&db, path.c_str()), 0);
    if (db == nullptr) return {};
    std::vector<int> values = query_ints_on(db, query);
    EXPECT_EQ(vdb_disconnect(db), 0);
    return values;
}

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("api.db");
        VdbDatabase* system = nullptr;
        ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
        ASSERT_EQ(run(system, "CREATE DATABASE '" + path_ + "'"), 0);
        ASSERT_EQ(vdb_disconnect(system), 0);
        ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
    }

    void TearDown() override {
        for (VdbStatement* st : statements_) vdb_statement_free(st);
        statements_.clear();
        while (vdb_engine.databases != nullptr) vdb_disconnect(vdb_engine.databases);
        vdb_engine_end();
        vdb_alloc_fault_hook = nullptr;
        EXPECT_EQ(vdb_statement_count(), 0);
    }

    // A new statement record, freed at the end of the test.
    VdbStatement* statement(VdbDatabase* db = nullptr, const char* name = "") {
        VdbStatement* st = nullptr;
        EXPECT_EQ(vdb_statement_new(db != nullptr ? db : db_, &st, name), 0);
        if (st != nullptr) statements_.push_back(st);
        return st;
    }

    void free_statement(VdbStatement* st) {
        EXPECT_EQ(vdb_statement_free(st), 0);
        for (auto it = statements_.begin(); it != statements_.end(); ++it) {
            if (*it == st) {
                statements_.erase(it);
                break;
            }
        }
    }

    int run(VdbDatabase* db, const std::string& text) { return run_text(db, text); }
    int run(const std::string& text) { return run(db_, text); }

    // Every row of an executed SELECT, each column fetched as text and
    // joined with "|"; null as "NULL".
    std::vector<std::string> rows(VdbStatement* st, int ncols) {
        std::vector<Host> hosts;
        for (int i = 0; i < ncols; ++i) hosts.emplace_back(VDB_TYPE_CHAR, 40);
        Array a(hosts);
        std::vector<std::string> out;
        int rc = 0;
        while ((rc = vdb_fetch(st, &a.array)) == 0) {
            std::string row;
            for (int i = 0; i < ncols; ++i) {
                if (i > 0) row += "|";
                row += hosts[static_cast<size_t>(i)].indicator == -1 ? "NULL" : hosts[static_cast<size_t>(i)].buffer.data();
            }
            out.push_back(row);
        }
        EXPECT_EQ(rc, VDB_E_END_OF_DATA);
        return out;
    }

    std::vector<std::string> query(const std::string& text, int ncols) {
        VdbStatement* st = statement();
        EXPECT_EQ(vdb_prepare(st, text.c_str()), 0) << text;
        EXPECT_EQ(vdb_execute(st, nullptr), 0) << text;
        std::vector<std::string> out = rows(st, ncols);
        free_statement(st);
        return out;
    }

    ost_test::TempDir dir_;
    // The engine's temporary files go into the test's folder.
    ost_test::ScopedEnv tmp_{"TMP", dir_.path()};
    std::string path_;
    VdbDatabase* db_ = nullptr;
    std::vector<VdbStatement*> statements_;
};

using Rows = std::vector<std::string>;

}  // namespace vdbapitest
