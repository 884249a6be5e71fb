// The external sort, the sort file of sorted scans, and null ordering.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "test_store_support.h"
#include "vdb/sort.h"

namespace {

using vdbtest::bind;
using vdbtest::column;

class SortTest : public vdbtest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(vdb_engine_start(), 0);
    }
    size_t files_in_dir() {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            (void)entry;
            n++;
        }
        return n;
    }
};

// Records of 100 bytes: a 4-byte key, a 4-byte sequence number, filler.
constexpr int kRecord = 100;

int by_key(const void* a, const void* b) {
    int32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return x < y ? -1 : (x > y ? 1 : 0);
}

FILE* file_of_records(const std::vector<int32_t>& keys) {
    FILE* f = std::tmpfile();
    uint8_t record[kRecord] = {};
    for (size_t i = 0; i < keys.size(); i++) {
        int32_t sequence = static_cast<int32_t>(i);
        std::memcpy(record, &keys[i], 4);
        std::memcpy(record + 4, &sequence, 4);
        std::fwrite(record, 1, sizeof record, f);
    }
    std::fflush(f);
    return f;
}

std::vector<std::pair<int32_t, int32_t>> records_of(FILE* f) {
    std::vector<std::pair<int32_t, int32_t>> out;
    std::rewind(f);
    uint8_t record[kRecord];
    while (std::fread(record, 1, sizeof record, f) == sizeof record) {
        int32_t key, sequence;
        std::memcpy(&key, record, 4);
        std::memcpy(&sequence, record + 4, 4);
        out.emplace_back(key, sequence);
    }
    return out;
}

// 1000 records are sorted as two runs (records 0-653 and 654-999), merged
// once. Each key is there twice: the record read first comes out first.
TEST_F(SortTest, RunsOf654HundredByteRecordsAreMergedInOrder) {
    std::vector<int32_t> keys;
    for (int i = 0; i < 1000; i++) keys.push_back(static_cast<int32_t>((i % 500) * 7919 % 500));
    FILE* f = file_of_records(keys);
    size_t files = files_in_dir();  // the temporary database
    ASSERT_EQ(vdb_sort_stream(f, kRecord, 1000, by_key), 0);
    EXPECT_EQ(vdb_engine.sort.last_run_records, 654);
    EXPECT_EQ(vdb_engine.sort.last_run_bytes, 65400u);
    auto sorted = records_of(f);
    ASSERT_EQ(sorted.size(), 1000u);
    for (size_t i = 0; i < sorted.size(); i += 2) {
        EXPECT_EQ(sorted[i].first, static_cast<int32_t>(i / 2));
        EXPECT_EQ(sorted[i + 1].first, static_cast<int32_t>(i / 2));
        EXPECT_LT(sorted[i].second, 500);
        EXPECT_GE(sorted[i + 1].second, 500);
    }
    std::fclose(f);
    EXPECT_EQ(files_in_dir(), files);  // the temporary copy is gone
}

// Many runs, merged in one pass (31 runs) and in two (62 runs); records of
// equal keys keep their order.
TEST_F(SortTest, ManyRunsMergeIntoOneOrder) {
    for (int count : {20000, 40000}) {
        SCOPED_TRACE(count);
        std::vector<int32_t> keys;
        std::mt19937 random(7);
        for (int i = 0; i < count; i++) keys.push_back(static_cast<int32_t>(random() % 3000));
        FILE* f = file_of_records(keys);
        ASSERT_EQ(vdb_sort_stream(f, kRecord, count, by_key), 0);
        auto sorted = records_of(f);
        ASSERT_EQ(sorted.size(), static_cast<size_t>(count));
        std::vector<bool> seen(static_cast<size_t>(count));
        for (size_t i = 0; i < sorted.size(); i++) {
            if (i > 0) {
                ASSERT_LE(sorted[i - 1].first, sorted[i].first);
                if (sorted[i - 1].first == sorted[i].first) {
                    ASSERT_LT(sorted[i - 1].second, sorted[i].second);
                }
            }
            ASSERT_EQ(sorted[i].first, keys[static_cast<size_t>(sorted[i].second)]);
            seen[static_cast<size_t>(sorted[i].second)] = true;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), count);
        std::fclose(f);
    }
}

TEST_F(SortTest, FewerThanTwoRecordsAreLeftAlone) {
    for (int n : {0, 1}) {
        FILE* f = file_of_records(std::vector<int32_t>(static_cast<size_t>(n), 9));
        size_t before = files_in_dir();
        ASSERT_EQ(vdb_sort_stream(f, kRecord, n, by_key), 0);
        EXPECT_EQ(files_in_dir(), before);
        EXPECT_EQ(records_of(f).size(), static_cast<size_t>(n));
        std::fclose(f);
    }
}

// 100,000 rows of a temporary table, read back through a sorted scan by three
// keys: a text ascending, an integer descending, a double ascending. Nulls come
// first ascending and last descending.
TEST_F(SortTest, ASortedScanOrders100000RowsByThreeKeys) {
    // The sort is held to 64 KiB of memory, so that it goes through files.
    setenv("VDB_SORT_MEMORY", "65536", 1);
    VdbColumn cols[] = {column("name", VDB_TYPE_CHAR, 8), column("n", VDB_TYPE_INTEGER),
                        column("x", VDB_TYPE_DOUBLE), column("id", VDB_TYPE_INTEGER)};
    cols[0].direction = 1;
    cols[0].sortpos = 0;
    cols[1].direction = -1;
    cols[1].sortpos = 1;
    cols[2].direction = 1;
    cols[2].sortpos = 2;
    cols[3].sortpos = 3;
    char name[9] = {};
    int32_t n = 0;
    double x = 0;
    int32_t id = 0;
    cols[0].value = name;
    cols[1].value = &n;
    cols[2].value = &x;
    cols[3].value = &id;
    VdbScan* s = vdb_table_create_temp(cols, 4);
    ASSERT_NE(s, nullptr) << vdb_error;
    EXPECT_EQ(s->key_count, 4);
    constexpr int kRows = 100000;
    std::mt19937 random(11);
    long long id_sum = 0;
    for (int i = 0; i < kRows; i++) {
        std::snprintf(name, sizeof name, "k%02u", static_cast<unsigned>(random() % 40));
        n = static_cast<int32_t>(random() % 100) - 50;
        x = static_cast<double>(random() % 1000) / 7.0;
        id = i;
        id_sum += i;
        cols[0].indicator = random() % 50 == 0 ? VDB_IND_NULL : 0;
        cols[1].indicator = random() % 50 == 0 ? VDB_IND_NULL : 0;
        ASSERT_EQ(vdb_scan_insert(s, cols, 4), 0) << vdb_error;
    }
    ASSERT_EQ(vdb_scan_rewind(s), 0) << vdb_error;
    unsetenv("VDB_SORT_MEMORY");
    // The sort's working memory stays within 64 KB: the records, and the two
    // 8-byte numbers a record that sorting them in memory takes.
    const size_t working = vdb_engine.sort.last_run_bytes + 16 * static_cast<size_t>(vdb_engine.sort.last_run_records);
    EXPECT_LE(working, 65536u);
    EXPECT_GT(working, 60000u);

    struct Key { bool name_null; std::string name; bool n_null; int32_t n; double x; };
    auto before = [](const Key& a, const Key& b) {  // a strictly before b
        if (a.name_null != b.name_null) return a.name_null;
        if (!a.name_null && a.name != b.name) return a.name < b.name;
        if (a.n_null != b.n_null) return b.n_null;
        if (!a.n_null && a.n != b.n) return a.n > b.n;
        return a.x < b.x;
    };
    int rows = 0;
    long long seen_sum = 0;
    Key last{};
    while (vdb_scan_fetch(s, cols, 4) == 0) {
        Key k{cols[0].indicator == VDB_IND_NULL, std::string(name, strnlen(name, 8)),
              cols[1].indicator == VDB_IND_NULL, n, x};
        if (rows > 0) {
            ASSERT_FALSE(before(k, last)) << "row " << rows;
        }
        last = k;
        seen_sum += id;
        rows++;
    }
    EXPECT_EQ(vdb_error, VDB_E_END_OF_DATA);
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(seen_sum, id_sum);
    EXPECT_EQ(vdb_scan_close(s), 0);
}

TEST_F(SortTest, NullsSortFirstAscendingAndLastDescending) {
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        VdbColumn cols[] = {column("v", VDB_TYPE_INTEGER)};
        cols[0].direction = direction;
        int32_t v = 0;
        cols[0].value = &v;
        VdbScan* s = vdb_table_create_temp(cols, 1);
        ASSERT_NE(s, nullptr);
        for (int i : {3, -1, 1, -1, 2}) {
            v = i;
            cols[0].indicator = i < 0 ? VDB_IND_NULL : 0;
            ASSERT_EQ(vdb_scan_insert(s, cols, 1), 0);
        }
        ASSERT_EQ(vdb_scan_rewind(s), 0);
        std::vector<int> seen;
        while (vdb_scan_fetch(s, cols, 1) == 0) seen.push_back(cols[0].indicator == VDB_IND_NULL ? -1 : v);
        if (direction == 1) {
            EXPECT_EQ(seen, (std::vector<int>{-1, -1, 1, 2, 3}));
        } else {
            EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, -1, -1}));
        }
        vdb_scan_close(s);
    }
}

// Texts of a CHAR(20) key, ascending and descending, sorted in memory and
// through files: the first 16 bytes order most of them, so they are made to
// share long prefixes, to differ past the 16th byte and in length only, and
// to hold bytes past 7 bits and the byte 1 (which must not be taken for the
// end of the text). Nulls come first ascending, last descending.
TEST_F(SortTest, TextsOfAWideKeyOrderByEveryByte) {
    const std::vector<std::string> stems = {"", "a", "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq",
                                            "\x01\x01", "\x80\xe9", "\xff\xff\xff\xff\xff\xff\xff\xff"};
    const std::string tails[] = {"", "\x01", "a", "b", "\x7f", "\x80", "\xff", "ab"};
    std::mt19937 random(5);
    std::vector<std::string> texts;  // "" with a null mark first for a null
    for (int i = 0; i < 3000; i++) {
        if (i % 97 == 0) {
            texts.push_back(std::string(1, '\0'));
            continue;
        }
        std::string t = stems[random() % stems.size()] + tails[random() % 8] + tails[random() % 8];
        texts.push_back(t.substr(0, 20));
    }
    for (const char* memory : {"", "4096"}) {
        for (int direction : {1, -1}) {
            SCOPED_TRACE(std::string(memory) + (direction == 1 ? " ascending" : " descending"));
            if (*memory != '\0') setenv("VDB_SORT_MEMORY", memory, 1);
            VdbColumn cols[] = {column("t", VDB_TYPE_CHAR, 20)};
            cols[0].direction = direction;
            char text[21] = {};
            cols[0].value = text;
            VdbScan* s = vdb_table_create_temp(cols, 1);
            ASSERT_NE(s, nullptr) << vdb_error;
            for (const std::string& t : texts) {
                std::memset(text, 0, sizeof text);
                const bool null = !t.empty() && t[0] == '\0';
                if (!null) std::memcpy(text, t.data(), t.size());
                cols[0].indicator = null ? VDB_IND_NULL : 0;
                ASSERT_EQ(vdb_scan_insert(s, cols, 1), 0) << vdb_error;
            }
            ASSERT_EQ(vdb_scan_rewind(s), 0) << vdb_error;
            unsetenv("VDB_SORT_MEMORY");
            std::vector<std::string> expected = texts;
            // By unsigned bytes, the shorter first; nulls ("\0") before all.
            std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
                const bool na = !a.empty() && a[0] == '\0', nb = !b.empty() && b[0] == '\0';
                if (na != nb) return direction == 1 ? na : nb;
                if (na) return false;
                const bool less = std::lexicographical_compare(
                    a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
                return direction == 1 ? less : (a != b && !less);
            });
            std::vector<std::string> seen;
            while (vdb_scan_fetch(s, cols, 1) == 0) {
                seen.push_back(cols[0].indicator == VDB_IND_NULL ? std::string(1, '\0')
                                                                 : std::string(text, strnlen(text, 20)));
            }
            EXPECT_EQ(vdb_error, VDB_E_END_OF_DATA);
            EXPECT_TRUE(seen == expected);
            vdb_scan_close(s);
        }
    }
}

// Temporary names: copied into a caller's buffer when it is given and the name
// fits (never past the buffer), else kept in the engine's one copy, which the
// next request replaces.
TEST_F(SortTest, TemporaryNamesGoIntoTheBufferOrTheEngineCopy) {
    char buffer[80];
    ASSERT_EQ(vdb_temp_name(buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer).rfind(dir_.path() + "/", 0), 0u) << buffer;

    char* first = vdb_temp_name(nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, vdb_engine.temp_name);
    const std::string first_name = first;
    char* second = vdb_temp_name(nullptr, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, vdb_engine.temp_name);
    EXPECT_NE(first_name, second);
    EXPECT_NE(std::string(buffer), second);

    // A folder whose names do not fit an 80-character buffer.
    const std::string deep = path(std::string(90, 'd'));
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    ost_test::ScopedEnv tmp("TMP", deep);
    EXPECT_EQ(vdb_temp_name(buffer, sizeof buffer), nullptr);
    char* long_name = vdb_temp_name(nullptr, 0);
    ASSERT_NE(long_name, nullptr);
    EXPECT_GT(std::strlen(long_name), sizeof buffer);
}

// Where no temporary file can be made, a sort of a file fails with code 20
// and leaves the file as it was, and a sorted scan fails with code 20 when
// its sort file cannot be made, whether its rows outgrow the memory or not.
TEST_F(SortTest, WithoutATemporaryFileTheSortFailsWithCode20) {
    const std::vector<int32_t> keys = {5, 3, 9, 1, 7};
    FILE* f = file_of_records(keys);
    const auto before = records_of(f);
    {
        ost_test::ScopedEnv tmp("TMP", path("no such folder"));
        vdb_error = 0;
        EXPECT_EQ(vdb_sort_stream(f, kRecord, static_cast<long>(keys.size()), by_key), -1);
        EXPECT_EQ(vdb_error, VDB_E_OPEN_FILE);
    }
    EXPECT_EQ(records_of(f), before);
    std::fclose(f);

    VdbColumn cols[] = {column("v", VDB_TYPE_INTEGER)};
    cols[0].direction = 1;
    int32_t v = 0;
    cols[0].value = &v;
    {
        VdbScan* few = vdb_table_create_temp(cols, 1);
        ASSERT_NE(few, nullptr) << vdb_error;
        for (int32_t k : {3, 1, 2}) {
            v = k;
            ASSERT_EQ(vdb_scan_insert(few, cols, 1), 0) << vdb_error;
        }
        ost_test::ScopedEnv tmp("TMP", path("no such folder"));
        vdb_error = 0;
        EXPECT_EQ(vdb_scan_rewind(few), -1);
        EXPECT_EQ(vdb_error, VDB_E_OPEN_FILE);
        vdb_scan_close(few);
    }

    setenv("VDB_SORT_MEMORY", "4096", 1);
    VdbScan* s = vdb_table_create_temp(cols, 1);
    ASSERT_NE(s, nullptr) << vdb_error;
    for (int i = 0; i < 2000; i++) {
        v = (i * 7919) % 2000;
        ASSERT_EQ(vdb_scan_insert(s, cols, 1), 0) << vdb_error;
    }
    {
        ost_test::ScopedEnv tmp("TMP", path("no such folder"));
        vdb_error = 0;
        EXPECT_EQ(vdb_scan_rewind(s), -1);
        EXPECT_EQ(vdb_error, VDB_E_OPEN_FILE);
    }
    unsetenv("VDB_SORT_MEMORY");
    // With a folder again the same scan sorts.
    ASSERT_EQ(vdb_scan_rewind(s), 0) << vdb_error;
    int rows = 0;
    while (vdb_scan_fetch(s, cols, 1) == 0) {
        ASSERT_EQ(v, rows);
        rows++;
    }
    EXPECT_EQ(rows, 2000);
    vdb_scan_close(s);
}

}  // namespace
