// The catalog rows CREATE TABLE stores, read byte for byte from the file: the
// table's systabs row, a syscols row per column (NOT NULL adding 1024 to the
// type), and a syskeys row per key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "test_api_support.h"
#include "vdb/values.h"

namespace {

using vdbapitest::ApiTest;
using Bytes = std::vector<uint8_t>;

// The live rows of a table's chain whose tname is the name.
std::vector<Bytes> rows_of(const Bytes& file, int32_t first, int row_length, const char* tname) {
    std::vector<Bytes> rows;
    for (int32_t page = first; page != 0; page = vdb_get_i32(&file[static_cast<size_t>(page)])) {
        const int count = vdb_get_i16(&file[static_cast<size_t>(page) + 4]);
        for (int i = 0; i < count; ++i) {
            const uint8_t* row = &file[static_cast<size_t>(page) + 6 + static_cast<size_t>(row_length * i)];
            if (row[0] == 0 && std::strncmp(reinterpret_cast<const char*>(row + 1), tname, 32) == 0) {
                rows.emplace_back(row, row + row_length);
            }
        }
    }
    return rows;
}

Bytes name_field(const char* name, size_t width = 32) {
    Bytes field(width, 0);
    std::memcpy(field.data(), name, std::strlen(name));
    return field;
}

class CatalogRowsTest : public ApiTest {};

TEST_F(CatalogRowsTest, CreateTableStoresItsTableColumnAndKeyRows) {
    ASSERT_EQ(run("CREATE TABLE Parts (Id INT NOT NULL, Name CHAR(10) NOT NULL, f FLOAT, d DOUBLE, t DATETIME, "
                  "PRIMARY KEY (id), UNIQUE (name))"),
              0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    Bytes file = ost_test::read_file(path_);

    // systabs: the sixth row of the page at 64.
    std::vector<Bytes> tab = rows_of(file, 64, 49, "parts");
    ASSERT_EQ(tab.size(), 1u);
    Bytes expected_tab = {0};
    for (uint8_t b : name_field("parts")) expected_tab.push_back(b);
    for (uint8_t b : Bytes{0, 0, 0x00, 0x01, 0, 0, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0}) expected_tab.push_back(b);
    EXPECT_EQ(tab[0], expected_tab);

    // syscols: name, type (+1024 for NOT NULL) and stored width of each column.
    struct Col { const char* name; int ctype; int length; };
    const Col cols[] = {{"id", 102 + 1024, 4}, {"name", 106 + 1024, 10}, {"f", 103, 10}, {"d", 104, 10}, {"t", 105, 7}};
    std::vector<Bytes> colrows = rows_of(file, 1024, 77, "parts");
    ASSERT_EQ(colrows.size(), std::size(cols));
    for (size_t i = 0; i < std::size(cols); ++i) {
        SCOPED_TRACE(cols[i].name);
        const Bytes& r = colrows[i];
        EXPECT_EQ(Bytes(r.begin() + 35, r.begin() + 67), name_field(cols[i].name));
        EXPECT_EQ(vdb_get_i16(&r[69]), cols[i].ctype);
        EXPECT_EQ(vdb_get_i16(&r[73]), cols[i].length);
        for (size_t indicator : {33u, 67u, 71u, 75u}) EXPECT_EQ(vdb_get_i16(&r[indicator]), 0);
    }

    // syskeys: keyno, resolved "n", hasreflist "n", rtname null, keytype.
    const int32_t syskeys = vdb_get_i32(&file[64 + 6 + 49 * 2 + 43]);
    ASSERT_GT(syskeys, 0);
    std::vector<Bytes> keys = rows_of(file, syskeys, 84, "parts");
    ASSERT_EQ(keys.size(), 2u);
    const char types[] = {'P', 'U'};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(types[i]);
        const Bytes& k = keys[i];
        EXPECT_EQ(vdb_get_i32(&k[35]), static_cast<int32_t>(i + 1));
        EXPECT_EQ(k[41], 'n');
        EXPECT_EQ(k[44], 'n');
        EXPECT_EQ(Bytes(k.begin() + 79, k.begin() + 81), (Bytes{0x80, 0x01}));
        EXPECT_EQ(k[81], types[i]);
    }

    // The first row gives the table its first page, which seek names.
    ASSERT_EQ(vdb_connect(&db_, path_.c_str()), 0);
    ASSERT_EQ(run("INSERT INTO parts (id, name) VALUES (1, 'a')"), 0);
    ASSERT_EQ(vdb_disconnect(db_), 0);
    file = ost_test::read_file(path_);
    tab = rows_of(file, 64, 49, "parts");
    ASSERT_EQ(tab.size(), 1u);
    const int32_t seek = vdb_get_i32(&tab[0][43]);
    ASSERT_GE(seek, 3072);
    EXPECT_EQ(seek % 1024, 0);
    EXPECT_EQ(vdb_get_i16(&file[static_cast<size_t>(seek) + 4]), 1);
}

}  // namespace
