// Shared pieces of the storage-layer tests: a fixture that gives each test its
// own directory (also the directory of the engine's temporary files) and ends
// the engine afterwards, column and binding builders, and readers of stored
// bytes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sm_alloc.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/journal.h"
#include "vdb/table.h"
#include "vdb/values.h"
#include "vdb/vdb_types.h"

namespace vdbtest {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        vdb_error = 0;
        vdb_warning = 0;
    }
    void TearDown() override {
        while (vdb_engine.databases != nullptr) vdb_db_close(vdb_engine.databases);
        vdb_engine_end();
        vdb_fault_hook = nullptr;
    }

    // The directory argument of the database functions: the test's directory
    // with its separator.
    std::string dir() const { return dir_.path() + "/"; }
    std::string path(const std::string& name) const { return dir_.file(name); }

    // Creates a database and opens it with a transaction begun, as a
    // connection does; fails the test when a step fails.
    VdbDatabase* fresh(const char* name = "db") {
        EXPECT_EQ(vdb_db_create(name, dir().c_str()), 0) << vdb_error;
        return reopen(name);
    }
    VdbDatabase* reopen(const char* name = "db") {
        VdbDatabase* db = vdb_db_open(name, dir().c_str());
        EXPECT_NE(db, nullptr) << vdb_error;
        if (db != nullptr) {
            EXPECT_EQ(vdb_tx_begin(db), 0);
        }
        return db;
    }
    // Commits and closes, as a disconnect does.
    void finish(VdbDatabase* db) {
        EXPECT_EQ(vdb_tx_commit(db), 0);
        EXPECT_EQ(vdb_db_close(db), 0);
    }

    ost_test::TempDir dir_;
    // The engine's temporary files go into the test's folder.
    ost_test::ScopedEnv tmp_{"TMP", dir_.path()};
};

inline VdbColumn column(const char* name, int type, int length = 0, bool notnull = false) {
    VdbColumn c{};
    std::strncpy(c.name, name, VDB_NAME_MAX);
    c.type = type;
    c.length = length;
    c.notnull = notnull ? 1 : 0;
    return c;
}

inline VdbColumn bind(const char* name, int type, void* value, int length = 4) {
    VdbColumn c = column(name, type, length);
    c.value = value;
    return c;
}

// Bytes of a file from offset, count bytes.
inline std::vector<uint8_t> bytes_at(const std::string& file, size_t offset, size_t count) {
    std::vector<uint8_t> all = ost_test::read_file(file);
    if (offset + count > all.size()) return {};
    return std::vector<uint8_t>(all.begin() + static_cast<long>(offset),
                                all.begin() + static_cast<long>(offset + count));
}

// Overwrites bytes of a file in place.
inline void patch(const std::string& file, long offset, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The values of an integer column over every live row of a table, in scan order.
// vdb_error is 0 after a scan that reached the end, else the scan's code.
inline std::vector<int32_t> column_values(VdbDatabase* db, const char* table, const char* name) {
    std::vector<int32_t> values;
    int32_t v = 0;
    VdbColumn list[] = {bind(name, VDB_TYPE_INTEGER, &v)};
    VdbScan* s = vdb_scan_open(db, table, list, 1);
    if (s == nullptr) return values;
    while (vdb_scan_fetch(s, list, 1) == 0) values.push_back(v);
    int code = vdb_error;
    vdb_scan_close(s);
    vdb_error = code == VDB_E_END_OF_DATA ? 0 : code;
    return values;
}

// Inserts rows with the integer values into a table, one statement.
inline int insert_values(VdbDatabase* db, const char* table, const char* name, const std::vector<int32_t>& values) {
    int32_t v = 0;
    VdbColumn list[] = {bind(name, VDB_TYPE_INTEGER, &v)};
    VdbScan* s = vdb_scan_open(db, table, list, 1);
    if (s == nullptr) return -1;
    for (int32_t x : values) {
        v = x;
        if (vdb_scan_insert(s, list, 1) != 0) {
            vdb_scan_close(s);
            return -1;
        }
    }
    return vdb_scan_close(s);
}

inline std::vector<int32_t> range(int32_t from, int32_t to) {
    std::vector<int32_t> out;
    for (int32_t i = from; i < to; i++) out.push_back(i);
    return out;
}

// Keeps the database's spill file from being made (a directory holds its
// name), so that a transaction past the work memory writes its pages into
// the database file early instead.
inline void refuse_spill_file(const char* database_path) {
    char* name = vdb_journal_name(database_path, 's');
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(mkdir(name, 0700), 0) << name;
    sm_ffree(name);
}

}  // namespace vdbtest
