// Tables, rows and scans: creating and dropping tables, inserting, updating and
// deleting rows, scans in file and sorted order, keys, temporary tables and
// saved positions.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "test_store_support.h"
#include "vdb/sort.h"

namespace {

using vdbtest::bind;
using vdbtest::column;
using vdbtest::column_values;
using vdbtest::insert_values;
using vdbtest::range;
using Bytes = std::vector<uint8_t>;
using Values = std::vector<int32_t>;

// The fixture gives each test a new database in db. The byte checks rely on one page layout: the
// next page's position in the first 4 bytes (0 ends the chain), a slot count in 2 bytes, then the
// slots from byte 6. A slot starts with a flag byte, 1 once the row is deleted, and each column
// takes its stored width plus 2 bytes. A row of make("t") is therefore 1 + 4 + 2 = 7 bytes, and
// slot k starts at page + 6 + 7 * k.
class TableTest : public vdbtest::StoreTest {
protected:
    // The base set-up has to come first because fresh() builds on it. The fatal assert stops a
    // test from running with a null db.
    void SetUp() override {
        StoreTest::SetUp();
        db = fresh();
        ASSERT_NE(db, nullptr);
    }
    // t(a integer, pad char(pad)).
    void make(const char* name, int pad = 0) {
        // With pad 0 the second entry is still built but left out of the column count, because a
        // text column of no length is refused with VDB_E_BAD_COLUMN_TYPE.
        VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, pad)};
        ASSERT_EQ(vdb_create_table(db, name, cols, pad > 0 ? 2 : 1, nullptr), 0) << vdb_error;
    }
    // The tests call finish(db) before this, so that they look at the bytes the closed database
    // left behind. A test that goes on with the database afterwards must first put a new handle in
    // db, from reopen() or vdb_db_open().
    Bytes file() { return ost_test::read_file(path("db")); }
    VdbDatabase* db = nullptr;
};

// Stores one row holding all six column types through one scan and reads it back through another
// into separate variables, so a value can match only if it went through the table.
TEST_F(TableTest, EveryTypeGoesInAndComesBack) {
    VdbColumn cols[] = {column("s", VDB_TYPE_SMALLINT), column("i", VDB_TYPE_INTEGER),
                        column("r", VDB_TYPE_REAL),     column("d", VDB_TYPE_DOUBLE),
                        column("w", VDB_TYPE_DATETIME), column("c", VDB_TYPE_CHAR, 5)};
    ASSERT_EQ(vdb_create_table(db, "all", cols, 6, nullptr), 0);
    // The small integer is bound to a 4-byte variable although its column stores 2 bytes. A
    // negative value shows that the sign survives narrowing and widening.
    int32_t s = -300, i = 123456;
    float r = 2.5f;
    // This value lies far outside the range of a float, so a double stored with only a float's
    // range would fail the comparison.
    double d = -1e300;
    struct tm w{};
    w.tm_year = 124;
    w.tm_mon = 1;
    w.tm_mday = 29;
    w.tm_hour = 13;
    char c[8] = "hello";
    // Types 101 to 106 are the numbers of the six types in the order the table declares them. The
    // length 36 covers the nine int members of struct tm, 9 * 4 bytes, and leaves out any members
    // the platform adds after them.
    VdbColumn in[] = {bind("s", 101, &s), bind("i", 102, &i), bind("r", 103, &r),
                      bind("d", 104, &d, 8), bind("w", 105, &w, 36), bind("c", 106, c, 5)};
    VdbScan* scan = vdb_scan_open(db, "all", in, 6);
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(vdb_scan_insert(scan, in, 6), 0);
    ASSERT_EQ(vdb_scan_close(scan), 0);

    int32_t s2 = 0, i2 = 0;
    float r2 = 0;
    double d2 = 0;
    struct tm w2{};
    // Seven of the eight bytes are bound for the fetch, so the last one stays zero and the text is
    // terminated for EXPECT_STREQ.
    char c2[8] = {};
    // The list is in another order than the table: bindings are found by name.
    VdbColumn out[] = {bind("c", 106, c2, 7), bind("w", 105, &w2, 36), bind("d", 104, &d2, 8),
                       bind("r", 103, &r2), bind("i", 102, &i2), bind("s", 101, &s2)};
    scan = vdb_scan_open(db, "all", nullptr, 0);
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(vdb_scan_fetch(scan, out, 6), 0);
    EXPECT_EQ(s2, s);
    EXPECT_EQ(i2, i);
    // Exact comparison is fine here because 2.5 has an exact binary form.
    EXPECT_EQ(r2, r);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(w2.tm_year, 124);
    EXPECT_EQ(w2.tm_mon, 1);
    EXPECT_EQ(w2.tm_mday, 29);
    EXPECT_EQ(w2.tm_hour, 13);
    EXPECT_STREQ(c2, "hello");
    // The table has one row, so the second fetch fails with the end-of-data code. Every fetch loop
    // in these tests ends on that result.
    EXPECT_EQ(vdb_scan_fetch(scan, out, 6), -1);
    EXPECT_EQ(vdb_error, VDB_E_END_OF_DATA);
    vdb_scan_close(scan);
}

TEST_F(TableTest, TheFirstInsertGivesTheTableItsFirstPage) {
    make("t");
    VdbTableDesc* t = vdb_table_open(db, "t");
    ASSERT_NE(t, nullptr);
    // A new table owns no page, and 0 stands for "none". Scanning it must give no rows and not
    // read a page at position 0.
    EXPECT_EQ(t->first_page, 0);
    EXPECT_EQ(column_values(db, "t", "a"), Values{});
    ASSERT_EQ(insert_values(db, "t", "a", {42}), 0);
    // The descriptor was taken before the insert and still shows the new page. The catalog's own
    // pages come before it, the last of them at 2048, so the first page of user rows lies at 3072.
    ASSERT_EQ(t->first_page, 3072);
    finish(db);
    Bytes f = file();
    // Catalog rows of systabs start at 64 + 6 and are 49 bytes long. Five catalog tables come
    // first, so this is the sixth slot, and byte 43 of the row holds the first page's position.
    EXPECT_EQ(vdb_get_i32(&f[64 + 6 + 49 * 5 + 43]), 3072);
    EXPECT_EQ(vdb_get_i16(&f[3072 + 4]), 1);
    // Byte 7 of the page is 6 bytes of header plus the row's flag byte, which is where the value
    // of column a begins.
    EXPECT_EQ(vdb_get_i32(&f[3072 + 7]), 42);
}

// Two rows end at byte 6 + 2 * 500 = 1006 of a 1024-byte page and a third would need 1506, so the
// third insert must link a second page to the first.
TEST_F(TableTest, RowsOf500BytesGoTwoToAPage) {
    make("t", 500 - 1 - 6 - 2);  // 1 + (4 + 2) + (491 + 2) = 500
    ASSERT_EQ(vdb_row_length(vdb_table_open(db, "t")), 500);
    ASSERT_EQ(insert_values(db, "t", "a", {1, 2, 3}), 0);
    int32_t first = vdb_table_open(db, "t")->first_page;
    finish(db);
    Bytes f = file();
    EXPECT_EQ(vdb_get_i16(&f[first + 4]), 2);
    // The first 4 bytes of a page hold the position of the next one, which is how the test finds
    // the second page without assuming where it lies.
    int32_t second = vdb_get_i32(&f[first]);
    ASSERT_GT(second, first);
    EXPECT_EQ(vdb_get_i16(&f[second + 4]), 1);
    EXPECT_EQ(vdb_get_i32(&f[second + 7]), 3);
}

TEST_F(TableTest, DeletedRowsKeepTheirSlotsAndAreSkipped) {
    make("t");
    ASSERT_EQ(insert_values(db, "t", "a", {1, 2, 3}), 0);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(vdb_scan_fetch(s, list, 1), 0);
    ASSERT_EQ(vdb_scan_fetch(s, list, 1), 0);
    ASSERT_EQ(a, 2);
    // Delete works on the scan's current row, the one fetched last, which is the row with value 2
    // in the second slot.
    ASSERT_EQ(vdb_scan_delete(s), 0);
    vdb_scan_close(s);
    // The new row goes after the last slot and does not fill the gap, so the file order stays 1,
    // 3, 4. RandomChangesKeepEveryLiveRow relies on this when it appends inserted values to its
    // list.
    ASSERT_EQ(insert_values(db, "t", "a", {4}), 0);
    EXPECT_EQ(column_values(db, "t", "a"), (Values{1, 3, 4}));
    finish(db);
    Bytes f = file();
    // The slot count includes the deleted row: three inserts and one more make 4, although a scan
    // gives three rows.
    EXPECT_EQ(vdb_get_i16(&f[3072 + 4]), 4);
    // The second slot starts 7 bytes after the first, and its flag byte is now 1. The fourth
    // starts at 3 * 7 = 21, with its value one byte further on.
    EXPECT_EQ(f[3072 + 6 + 7], 1);
    EXPECT_EQ(vdb_get_i32(&f[3072 + 6 + 21 + 1]), 4);
}

TEST_F(TableTest, UpdatesAreSeenByLaterScans) {
    make("t");
    ASSERT_EQ(insert_values(db, "t", "a", range(0, 5)), 0);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    ASSERT_NE(s, nullptr);
    while (vdb_scan_fetch(s, list, 1) == 0) {
        // The same bound variable takes the fetched value and supplies the new one, so changing it
        // between the two calls is all an update needs. The scan goes on to the next row
        // afterwards.
        a *= 10;
        ASSERT_EQ(vdb_scan_update(s, list, 1), 0);
    }
    vdb_scan_close(s);
    EXPECT_EQ(column_values(db, "t", "a"), (Values{0, 10, 20, 30, 40}));
}

TEST_F(TableTest, NotNullColumnsAreKeptFilled) {
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER, 0, true), column("b", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
    int32_t b = 1;
    VdbColumn only_b[] = {bind("b", VDB_TYPE_INTEGER, &b)};
    VdbScan* s = vdb_scan_open(db, "t", nullptr, 0);
    ASSERT_NE(s, nullptr);
    // Column a is missing from the list, so it would be null in a column declared NOT NULL.
    EXPECT_EQ(vdb_scan_insert(s, only_b, 1), -1);
    EXPECT_EQ(vdb_error, VDB_E_NULL_NOT_NULL);
    // The refusal comes before a page is given to the table, so a failed first insert leaves the
    // table as empty as it was.
    EXPECT_EQ(vdb_table_open(db, "t")->first_page, 0);
    vdb_scan_close(s);
}

TEST_F(TableTest, FetchSetsTheIndicatorOfABindingWithoutABuffer) {
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("b", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
    int32_t a = 5;
    VdbColumn in[] = {bind("a", VDB_TYPE_INTEGER, &a)};  // b stays null
    VdbScan* s = vdb_scan_open(db, "t", nullptr, 0);
    ASSERT_EQ(vdb_scan_insert(s, in, 1), 0);
    ASSERT_EQ(vdb_scan_rewind(s), 0);
    VdbColumn out[] = {bind("a", VDB_TYPE_INTEGER, nullptr), bind("b", VDB_TYPE_INTEGER, nullptr)};
    // Starting from 7, a value fetch does not use here, shows that both indicators were really
    // written: 0 for a value, -1 for null.
    out[0].indicator = 7;
    out[1].indicator = 7;
    ASSERT_EQ(vdb_scan_fetch(s, out, 2), 0);
    EXPECT_EQ(out[0].indicator, 0);
    EXPECT_EQ(out[1].indicator, -1);
    vdb_scan_close(s);
}

// Goes through requests the engine must refuse and checks the error code of each. One table and
// its scans are shared by the cases, so the order matters: the refused drop needs the scan on "t"
// still open, and the open after it shows the table survived.
TEST_F(TableTest, RefusedRequests) {
    make("t");
    VdbColumn one[] = {column("a", VDB_TYPE_INTEGER)};
    VdbColumn twice[] = {column("a", VDB_TYPE_INTEGER), column("a", VDB_TYPE_CHAR, 3)};
    VdbColumn unknown[] = {column("a", 107)};
    VdbColumn empty_text[] = {column("a", VDB_TYPE_CHAR, 0)};
    struct Case { const char* what; int code; int rc; };
    // The refused call runs while the arguments are evaluated, before vdb_error is read. Setting
    // the code back to 0 keeps one case from passing on the error of the case before it. Where a
    // call returns a pointer, the null is checked separately and -1 is passed just to reach the
    // code check.
    auto expect = [](const char* what, int rc, int code) {
        SCOPED_TRACE(what);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(vdb_error, code);
        vdb_error = 0;
    };
    expect("table exists", vdb_create_table(db, "t", one, 1, nullptr), VDB_E_TABLE_EXISTS);
    expect("column twice", vdb_create_table(db, "u", twice, 2, nullptr), VDB_E_DUP_COLUMN);
    expect("unknown type", vdb_create_table(db, "u", unknown, 1, nullptr), VDB_E_BAD_COLUMN_TYPE);
    expect("no columns", vdb_create_table(db, "u", one, 0, nullptr), VDB_E_BAD_COLUMN_TYPE);
    expect("text of no length", vdb_create_table(db, "u", empty_text, 1, nullptr), VDB_E_BAD_COLUMN_TYPE);
    expect("drop a catalog table", vdb_table_drop(db, "syscols"), VDB_E_SYSTEM_TABLE);
    expect("drop a reserved name", vdb_table_drop(db, "sysviews"), VDB_E_SYSTEM_TABLE);
    expect("drop an unknown table", vdb_table_drop(db, "nosuch"), VDB_E_NO_TABLE);
    expect("column count of an unknown table", vdb_table_column_count(db, "nosuch"), VDB_E_NO_TABLE);
    EXPECT_EQ(vdb_scan_open(db, "nosuch", nullptr, 0), nullptr);
    expect("scan of an unknown table", -1, VDB_E_NO_TABLE);
    EXPECT_EQ(vdb_table_open(nullptr, "t"), nullptr);
    expect("no database", -1, VDB_E_BAD_HANDLE);

    VdbScan* sys = vdb_scan_open(db, "systabs", nullptr, 0);
    ASSERT_NE(sys, nullptr);
    // A row has to be current first, so that the update and delete below are refused because of
    // the table and not for lack of a row. Reading the catalog through a scan is allowed.
    ASSERT_EQ(vdb_scan_fetch(sys, nullptr, 0), 0);
    expect("insert into a catalog table", vdb_scan_insert(sys, one, 1), VDB_E_SYSTEM_TABLE);
    expect("update a catalog row", vdb_scan_update(sys, one, 1), VDB_E_SYSTEM_TABLE);
    expect("delete a catalog row", vdb_scan_delete(sys), VDB_E_SYSTEM_TABLE);
    vdb_scan_close(sys);

    VdbScan* s = vdb_scan_open(db, "t", nullptr, 0);
    expect("update before any fetch", vdb_scan_update(s, one, 1), VDB_E_NO_CURRENT_ROW);
    expect("delete before any fetch", vdb_scan_delete(s), VDB_E_NO_CURRENT_ROW);
    expect("drop a table being read", vdb_table_drop(db, "t"), VDB_E_TABLE_IN_USE);
    vdb_scan_close(s);
    EXPECT_NE(vdb_table_open(db, "t"), nullptr);
    expect("fetch on no scan", vdb_scan_fetch(nullptr, nullptr, 0), VDB_E_BAD_HANDLE);

    VdbColumn far[] = {column("a", VDB_TYPE_INTEGER)};
    far[0].direction = 1;
    // Sort positions count from 0, so a list of one column has no position 3. The scan must not
    // open at all.
    far[0].sortpos = 3;
    EXPECT_EQ(vdb_scan_open(db, "t", far, 1), nullptr);
    expect("sort position beyond the list", -1, VDB_E_BAD_SORT_POSITION);
}

// Catalog tables reuse freed slots, unlike the user table in the deletion test. Both the systabs
// row and the syscols row of "new" must land where those of "gone" were.
TEST_F(TableTest, ANewTableTakesTheSlotsADroppedOneFreed) {
    make("gone");
    make("kept");
    ASSERT_EQ(vdb_table_drop(db, "gone"), 0);
    VdbColumn cols[] = {column("x", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(db, "new", cols, 1, nullptr), 0);
    finish(db);
    Bytes f = file();
    const uint8_t* slot = &f[64 + 6 + 49 * 5];  // the slot "gone" had
    EXPECT_STREQ(reinterpret_cast<const char*>(slot + 1), "new");
    EXPECT_EQ(slot[0], 0);
    // This is the slot count of the systabs page at 64: five catalog tables, "new" in the freed
    // slot and "kept". An appended row would have made it 8.
    EXPECT_EQ(vdb_get_i16(&f[68]), 7);
    const uint8_t* column_slot = &f[2048 + 6 + 77 * 9];  // the syscols slot "gone" had
    EXPECT_STREQ(reinterpret_cast<const char*>(column_slot + 1), "new");
    EXPECT_STREQ(reinterpret_cast<const char*>(column_slot + 35), "x");
    // Nine catalog columns on this page, the reused slot and the column of "kept" make 11.
    EXPECT_EQ(vdb_get_i16(&f[2048 + 4]), 11);
}

TEST_F(TableTest, DescribeGivesBufferLengths) {
    VdbColumn cols[] = {column("s", VDB_TYPE_SMALLINT), column("i", VDB_TYPE_INTEGER),
                        column("r", VDB_TYPE_REAL),     column("d", VDB_TYPE_DOUBLE),
                        column("w", VDB_TYPE_DATETIME), column("c", VDB_TYPE_CHAR, 17, true)};
    ASSERT_EQ(vdb_create_table(db, "all", cols, 6, nullptr), 0);
    VdbColumn out[6] = {};
    int count = 0;
    ASSERT_EQ(vdb_table_describe(db, "all", out, 6, &count), 0);
    ASSERT_EQ(count, 6);
    // These are sizes of a caller's buffer, not stored widths: a small integer needs 4 bytes here
    // but is stored in 2, and a datetime needs 36 but is stored in 7.
    const int lengths[] = {4, 4, 4, 8, 36, 17};
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(out[i].name, cols[i].name);
        EXPECT_EQ(out[i].type, cols[i].type);
        EXPECT_EQ(out[i].length, lengths[i]);
    }
    EXPECT_EQ(out[5].notnull, 1);
    EXPECT_EQ(vdb_table_column_count(db, "all"), 6);
    EXPECT_EQ(vdb_table_describe(db, "nosuch", out, 6, &count), -1);
}

// Key definitions go into syskeys, syskeycols and sysrkeycols; dropping the
// table deletes them.
TEST_F(TableTest, KeysAreWrittenToTheCatalogAndDroppedWithTheTable) {
    // The structures are linked by hand from the inside out: names, then name lists with count,
    // first and last, then the constraints. c2 is built before c1 because c1 points to it, yet the
    // primary key comes first in the list and gets number 1.
    VdbNameItem id{nullptr, "id"}, ref{nullptr, "ref"}, other{nullptr, "oid"};
    VdbNameList pk{1, &id, &id}, own{1, &ref, &ref}, referenced{1, &other, &other};
    VdbForeignKey fk{"other", &own, &referenced};
    VdbConstraint c2{VDB_CONSTRAINT_FOREIGN, nullptr, &fk};
    VdbConstraint c1{VDB_CONSTRAINT_PRIMARY, &c2, &pk};
    VdbConstraintList constraints{2, &c1, &c2};
    VdbColumn cols[] = {column("id", VDB_TYPE_INTEGER, 0, true), column("ref", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(db, "t", cols, 2, &constraints), 0) << vdb_error;

    struct KeyRow { int32_t keyno; char keytype[2]; char hasreflist[2]; char rtname[33]; int16_t rt_null; };
    std::vector<KeyRow> keys;
    KeyRow row{};
    VdbColumn out[] = {bind("keyno", 102, &row.keyno), bind("keytype", 106, row.keytype, 1),
                       bind("hasreflist", 106, row.hasreflist, 1), bind("rtname", 106, row.rtname, 32)};
    VdbScan* s = vdb_scan_open(db, "syskeys", nullptr, 0);
    while (vdb_scan_fetch(s, out, 4) == 0) {
        // The indicator belongs to the binding and is overwritten by the next fetch, so it is
        // copied into the row before the row is kept.
        row.rt_null = out[3].indicator;
        keys.push_back(row);
        // The bindings point into this one variable, so it is cleared in place. Without that, a
        // text from the row before could show through in a row where the column is null.
        row = KeyRow{};
    }
    vdb_scan_close(s);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].keyno, 1);
    EXPECT_STREQ(keys[0].keytype, "P");
    EXPECT_STREQ(keys[0].hasreflist, "n");
    EXPECT_EQ(keys[0].rt_null, -1);
    EXPECT_EQ(keys[1].keyno, 2);
    EXPECT_STREQ(keys[1].keytype, "F");
    EXPECT_STREQ(keys[1].hasreflist, "y");
    EXPECT_STREQ(keys[1].rtname, "other");
    // Both keys list their own column, while sysrkeycols below has a row just for the foreign key,
    // the one that names columns of another table.
    EXPECT_EQ(column_values(db, "syskeycols", "keyno"), (Values{1, 2}));
    EXPECT_EQ(column_values(db, "sysrkeycols", "keyno"), (Values{2}));
    char cname[33] = {};
    VdbColumn name_out[] = {bind("cname", 106, cname, 32)};
    s = vdb_scan_open(db, "sysrkeycols", nullptr, 0);
    ASSERT_EQ(vdb_scan_fetch(s, name_out, 1), 0);
    EXPECT_STREQ(cname, "oid");
    vdb_scan_close(s);

    ASSERT_EQ(vdb_table_drop(db, "t"), 0) << vdb_error;
    EXPECT_EQ(vdb_error, 0);
    EXPECT_EQ(column_values(db, "syskeys", "keyno"), Values{});
    EXPECT_EQ(column_values(db, "syskeycols", "keyno"), Values{});
    EXPECT_EQ(column_values(db, "sysrkeycols", "keyno"), Values{});
}

TEST_F(TableTest, TemporaryTablesAreNumberedAndDroppedAtClose) {
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER)};
    int first = vdb_engine.temp_table_counter;
    VdbScan* s1 = vdb_table_create_temp(cols, 1);
    VdbScan* s2 = vdb_table_create_temp(cols, 1);
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    // The name is "@" and the counter's value at creation, so two tables made in a row get
    // consecutive numbers even while both are open.
    EXPECT_EQ(std::string(s1->table->name), "@" + std::to_string(first));
    EXPECT_EQ(std::string(s2->table->name), "@" + std::to_string(first + 1));
    EXPECT_EQ(s1->table->ttype, VDB_TTYPE_TEMP);
    std::string name = s1->table->name;
    vdb_scan_close(s1);
    // The temporary table goes away with its scan. The name is copied before the close because the
    // descriptor cannot be relied on afterwards.
    EXPECT_EQ(vdb_table_open(vdb_engine.temp_db, name.c_str()), nullptr);
    vdb_scan_close(s2);
}

// Sorting by a, then descending by b; a sorted scan over 300 rows writes two
// order pages of 254 and 46 row positions.
TEST_F(TableTest, SortedScansReadInKeyOrder) {
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("b", VDB_TYPE_CHAR, 4)};
    ASSERT_EQ(vdb_create_table(db, "t", cols, 2, nullptr), 0);
    int32_t a = 0;
    char b[8] = {};
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a), bind("b", VDB_TYPE_CHAR, b, 4)};
    VdbScan* s = vdb_scan_open(db, "t", nullptr, 0);
    for (int i = 0; i < 300; i++) {
        // Since 37 leaves 7 modulo 10, the values run 0, 7, 4, 1 and so on through all ten digits,
        // which gives 30 rows for each a in mixed order.
        a = (i * 37) % 10;
        // Zero padding makes text order equal to number order, and i makes each b unique, so rows
        // with the same a have exactly one right order.
        std::snprintf(b, sizeof b, "%03d", i);
        ASSERT_EQ(vdb_scan_insert(s, list, 2), 0);
    }
    vdb_scan_close(s);
    // The direction is 1 for ascending and -1 for descending, and sortpos ranks the keys from 0.
    // These are set after the inserts, so the list served as plain bindings until now.
    list[0].direction = 1;
    list[0].sortpos = 0;
    list[1].direction = -1;
    list[1].sortpos = 1;
    s = vdb_scan_open(db, "t", list, 2);
    ASSERT_NE(s, nullptr) << vdb_error;
    ASSERT_NE(s->order_list, 0);
    VdbPageBuffer* order = s->table->buffer;
    vdb_page_write_back(order);
    // The order pages as the engine reads them back: the temporary database
    // keeps its pages in memory until they outgrow the work memory.
    FILE* temp = vdb_engine.temp_db->stream;
    uint8_t page[VDB_PAGE_SIZE];
    ASSERT_EQ(vdb_pread(temp, s->order_list, page, sizeof page), 0);
    EXPECT_EQ(vdb_get_i16(page + 4), 254);
    int32_t next = vdb_get_i32(page);
    ASSERT_GT(next, 0);
    ASSERT_EQ(vdb_pread(temp, next, page, sizeof page), 0);
    EXPECT_EQ(vdb_get_i16(page + 4), 46);
    EXPECT_EQ(vdb_get_i32(page), 0);

    int count = 0;
    // Starting below the smallest a sends the first row to the branch that expects a larger a, so
    // it is not compared with an empty last_b.
    int32_t last_a = -1;
    std::string last_b;
    while (vdb_scan_fetch(s, list, 2) == 0) {
        std::string text(b, 4);
        // The string is built from all 4 bytes of the column, and this cuts it at the terminator:
        // the bytes of "007" plus a zero become a text of length 3.
        text.resize(std::strlen(text.c_str()));
        if (a == last_a) {
            EXPECT_GT(last_b, text);
        } else {
            EXPECT_GT(a, last_a);
        }
        last_a = a;
        last_b = text;
        count++;
    }
    EXPECT_EQ(count, 300);
    EXPECT_EQ(vdb_error, VDB_E_END_OF_DATA);
    // Rows changed through a sorted scan are written to the table itself.
    ASSERT_EQ(vdb_scan_rewind(s), 0);
    ASSERT_EQ(vdb_scan_fetch(s, list, 2), 0);
    int32_t smallest = a;
    a = -1;
    // The sort key itself changes here, but the order was fixed when the scan opened, so the next
    // fetch goes on to the second row of the old order.
    ASSERT_EQ(vdb_scan_update(s, list, 2), 0);
    ASSERT_EQ(vdb_scan_fetch(s, list, 2), 0);
    ASSERT_EQ(vdb_scan_delete(s), 0);
    vdb_scan_close(s);
    Values all = column_values(db, "t", "a");
    // One of 300 rows was deleted and one now holds -1. Finding both effects shows that the update
    // and the delete reached different rows.
    EXPECT_EQ(all.size(), 299u);
    EXPECT_EQ(std::count(all.begin(), all.end(), -1), 1);
    EXPECT_EQ(smallest, 0);
}

TEST_F(TableTest, SavedPositionsReturnAScanToItsRow) {
    make("t");
    ASSERT_EQ(insert_values(db, "t", "a", range(0, 10)), 0);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    // Saving before the first fetch is allowed and records the place before the first row.
    // Restoring it later makes the next fetch give row 0 again.
    VdbSavedPosition* at_start = vdb_pos_save(s);  // no current row yet
    ASSERT_NE(at_start, nullptr);
    for (int i = 0; i < 4; i++) ASSERT_EQ(vdb_scan_fetch(s, list, 1), 0);
    VdbSavedPosition* at_three = vdb_pos_save(s);
    // After four fetches the scan stands on value 3, where the position was saved. One more fetch
    // moves it on, and the check below gives 0 until the position is restored.
    EXPECT_EQ(vdb_pos_at(at_three), 1);
    ASSERT_EQ(vdb_scan_fetch(s, list, 1), 0);
    EXPECT_EQ(vdb_pos_at(at_three), 0);
    EXPECT_EQ(vdb_pos_restore(at_three), 0);
    // Restoring also brings back the current row: the holder has the 7 bytes of one row, with the
    // value after the flag byte.
    EXPECT_EQ(s->holder->length, 7);
    EXPECT_EQ(vdb_get_i32(s->holder->bytes + 1), 3);
    ASSERT_EQ(vdb_scan_fetch(s, list, 1), 0);
    EXPECT_EQ(a, 4);
    // A position saved without a current row empties the holder.
    EXPECT_EQ(vdb_pos_restore(at_start), 0);
    EXPECT_EQ(s->holder->length, 0);
    EXPECT_EQ(vdb_scan_update(s, list, 1), -1);
    EXPECT_EQ(vdb_error, VDB_E_NO_CURRENT_ROW);
    ASSERT_EQ(vdb_scan_fetch(s, list, 1), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(vdb_pos_drop(at_three), 0);
    EXPECT_EQ(vdb_pos_at(nullptr), 0);
    vdb_scan_close(s);  // frees the rest
}

// Scans of one table share its page buffer: a change through one scan while
// another has moved the buffer to another page reaches the row all the same,
// and each scan goes on from where it stood.
TEST_F(TableTest, ScansOfOneTableChangeRowsWhileTheOtherMovesTheBuffer) {
    make("t", 500 - 1 - 6 - 2);  // two rows a page
    ASSERT_EQ(insert_values(db, "t", "a", range(0, 6)), 0);
    int32_t a = 0, b = 0;
    VdbColumn la[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbColumn lb[] = {bind("a", VDB_TYPE_INTEGER, &b)};
    VdbScan* first = vdb_scan_open(db, "t", la, 1);
    VdbScan* second = vdb_scan_open(db, "t", lb, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(vdb_scan_fetch(first, la, 1), 0);  // row 0, first page
    Values seen;
    while (vdb_scan_fetch(second, lb, 1) == 0) seen.push_back(b);
    EXPECT_EQ(seen, range(0, 6));  // the buffer now holds the last page
    a = 100;
    // The first scan still stands on row 0, but the shared buffer holds the third page. The update
    // must bring the first page back, or it would write into the wrong row.
    ASSERT_EQ(vdb_scan_update(first, la, 1), 0);
    ASSERT_EQ(vdb_scan_rewind(second), 0);
    ASSERT_EQ(vdb_scan_fetch(second, lb, 1), 0);
    ASSERT_EQ(vdb_scan_fetch(second, lb, 1), 0);
    ASSERT_EQ(vdb_scan_fetch(second, lb, 1), 0);  // row 2, second page
    ASSERT_EQ(vdb_scan_delete(second), 0);
    seen.clear();
    while (vdb_scan_fetch(first, la, 1) == 0) seen.push_back(a);
    // The first scan passed row 0 before the change, so it sees no 100, and it skips the row the
    // second scan deleted ahead of it.
    EXPECT_EQ(seen, (Values{1, 3, 4, 5}));
    vdb_scan_close(second);
    vdb_scan_close(first);
    EXPECT_EQ(column_values(db, "t", "a"), (Values{100, 1, 3, 4, 5}));
    finish(db);
    db = reopen();
    EXPECT_EQ(column_values(db, "t", "a"), (Values{100, 1, 3, 4, 5}));
}

// A table of a database opened read-only carries the read-only bit, and its
// rows can be read but not changed.
TEST_F(TableTest, RowsOfAReadOnlyDatabaseCannotBeChanged) {
    make("t");
    ASSERT_EQ(insert_values(db, "t", "a", {1, 2}), 0);
    finish(db);
    // A link cannot be made over an existing name, so the old file goes first. The new link leads
    // into a directory that does not exist, so nothing can be opened or created through it, and
    // the database then opens read-only.
    std::remove(path("j1db").c_str());
    ASSERT_EQ(symlink((dir_.path() + "/no/such/dir/j").c_str(), path("j1db").c_str()), 0);
    db = vdb_db_open("db", dir().c_str());
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->readonly, 1);
    VdbTableDesc* t = vdb_table_open(db, "t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ttype, VDB_TTYPE_USER | VDB_TTYPE_READONLY);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* s = vdb_scan_open(db, "t", list, 1);
    ASSERT_NE(s, nullptr);
    // With a current row in place, the refusals of update and delete below can come only from the
    // read-only state.
    ASSERT_EQ(vdb_scan_fetch(s, list, 1), 0);
    a = 9;
    EXPECT_EQ(vdb_scan_insert(s, list, 1), -1);
    EXPECT_EQ(vdb_error, VDB_E_READ_ONLY);
    EXPECT_EQ(vdb_scan_update(s, list, 1), -1);
    EXPECT_EQ(vdb_error, VDB_E_READ_ONLY);
    EXPECT_EQ(vdb_scan_delete(s), -1);
    EXPECT_EQ(vdb_error, VDB_E_READ_ONLY);
    vdb_scan_close(s);
    EXPECT_EQ(vdb_table_drop(db, "t"), -1);
    EXPECT_EQ(vdb_error, VDB_E_READ_ONLY);
    EXPECT_EQ(column_values(db, "t", "a"), (Values{1, 2}));
}

// A key of a kind the catalog has no row for ends the key list with code 41:
// the keys before it are written, those after it are not.
TEST_F(TableTest, AKeyOfAnotherKindEndsTheKeyList) {
    VdbNameItem id{nullptr, "id"};
    VdbNameList names{1, &id, &id};
    VdbConstraint unique{VDB_CONSTRAINT_UNIQUE, nullptr, &names};
    VdbConstraint check{VDB_CONSTRAINT_CHECK, &unique, nullptr};
    VdbConstraint primary{VDB_CONSTRAINT_PRIMARY, &check, &names};
    VdbConstraintList constraints{3, &primary, &unique};
    VdbColumn cols[] = {column("id", VDB_TYPE_INTEGER, 0, true)};
    // The call fails, but what it wrote before the unknown kind stays: the list runs primary,
    // check, unique, and the catalog ends up with key 1 alone.
    EXPECT_EQ(vdb_create_table(db, "t", cols, 1, &constraints), -1);
    EXPECT_EQ(vdb_error, VDB_E_INTERNAL);
    EXPECT_EQ(column_values(db, "syskeys", "keyno"), Values{1});
    EXPECT_EQ(column_values(db, "syskeycols", "keyno"), Values{1});
    EXPECT_EQ(vdb_table_in_use("syskeys"), 0);  // the key scans are closed
}

// A new table's columns take the syscols slots a dropped table freed, and
// those that find no free slot go after the last row.
TEST_F(TableTest, ColumnsTakeFreedSlotsThenAppend) {
    VdbColumn two[] = {column("x", VDB_TYPE_INTEGER), column("y", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(db, "gone", two, 2, nullptr), 0);
    make("kept");
    ASSERT_EQ(vdb_table_drop(db, "gone"), 0);
    VdbColumn three[] = {column("p", VDB_TYPE_INTEGER), column("q", VDB_TYPE_INTEGER),
                         column("r", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(db, "new", three, 3, nullptr), 0);
    finish(db);
    Bytes f = file();
    // The catalog's 22 columns fill the syscols page at 1024 (13) and the
    // first 9 slots of the next one; the user tables' columns follow.
    const char* expected[][2] = {{"new", "p"}, {"new", "q"}, {"kept", "a"}, {"new", "r"}};
    // The dropped table's x and y had slots 9 and 10 of this page, and "kept" has 11. So p and q
    // fill 9 and 10, and r is appended at 12, behind a column of another table.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const uint8_t* slot = &f[2048 + 6 + 77 * (9 + i)];
        EXPECT_EQ(slot[0], 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(slot + 1), expected[i][0]);
        EXPECT_STREQ(reinterpret_cast<const char*>(slot + 35), expected[i][1]);
    }
    // Nine catalog columns and four user columns make 13, which is a full page: 6 + 13 * 77 = 1007
    // bytes, with no room for another row. No further page is linked.
    EXPECT_EQ(vdb_get_i16(&f[2048 + 4]), 13);
    EXPECT_EQ(vdb_get_i32(&f[2048]), 0);
    db = reopen();
    VdbColumn out[3] = {};
    int count = 0;
    ASSERT_EQ(vdb_table_describe(db, "new", out, 3, &count), 0);
    ASSERT_EQ(count, 3);
    // Although another table's row lies between q and r, a later open still gathers the columns in
    // their declared order.
    EXPECT_STREQ(out[2].name, "r");
}

// A new table's catalog rows as the file holds them: its systabs row (ttype
// 1, column count, no first page yet) and one syscols row per column with its
// type (plus 1024 when NOT NULL) and stored width; a later open reads the
// columns back from there.
TEST_F(TableTest, CatalogRowsOfANewTable) {
    VdbColumn cols[] = {column("s", VDB_TYPE_SMALLINT), column("i", VDB_TYPE_INTEGER, 0, true),
                        column("r", VDB_TYPE_REAL),     column("d", VDB_TYPE_DOUBLE),
                        column("w", VDB_TYPE_DATETIME), column("c", VDB_TYPE_CHAR, 17)};
    ASSERT_EQ(vdb_create_table(db, "all", cols, 6, nullptr), 0);
    finish(db);
    Bytes f = file();
    const uint8_t* table = &f[64 + 6 + 49 * 5];
    EXPECT_EQ(table[0], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(table + 1), "all");
    EXPECT_EQ(vdb_get_i16(table + 35), 1);
    EXPECT_EQ(vdb_get_i16(table + 39), 6);
    EXPECT_EQ(vdb_get_i32(table + 43), 0);
    // The second column is NOT NULL, so its stored type is 102 + 1024 = 1126. Reading it back must
    // take the two apart again, as the checks after the reopen show.
    const int ctypes[] = {101, 102 + 1024, 103, 104, 105, 106};
    const int widths[] = {2, 4, 10, 10, 7, 17};
    // The columns' rows in chain order: the last 4 slots of the page at 2048
    // (after 9 of the catalog's columns), then a new page.
    std::vector<const uint8_t*> rows;
    // Follows the chain of syscols pages from 1024 until a next position of 0, and picks the rows
    // whose table name, at byte 1, is "all".
    for (int32_t page = 1024; page != 0; page = vdb_get_i32(&f[static_cast<size_t>(page)])) {
        for (int k = 0; k < vdb_get_i16(&f[static_cast<size_t>(page) + 4]); k++) {
            const uint8_t* row = &f[static_cast<size_t>(page) + 6 + 77 * static_cast<size_t>(k)];
            if (std::strcmp(reinterpret_cast<const char*>(row + 1), "all") == 0) rows.push_back(row);
        }
    }
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], &f[2048 + 6 + 77 * 9]);
    int32_t third = vdb_get_i32(&f[2048]);
    ASSERT_GT(third, 2048);
    EXPECT_EQ(rows[4], &f[static_cast<size_t>(third) + 6]);
    EXPECT_EQ(vdb_get_i16(&f[2048 + 4]), 13);
    EXPECT_EQ(vdb_get_i16(&f[static_cast<size_t>(third) + 4]), 2);
    for (int k = 0; k < 6; k++) {
        SCOPED_TRACE(k);
        const uint8_t* row = rows[static_cast<size_t>(k)];
        EXPECT_EQ(row[0], 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(row + 35), cols[k].name);
        EXPECT_EQ(vdb_get_i16(row + 69), ctypes[k]);
        EXPECT_EQ(vdb_get_i16(row + 73), widths[k]);
    }
    db = reopen();
    VdbTableDesc* t = vdb_table_open(db, "all");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->ncols, 6);
    EXPECT_EQ(t->ttype, VDB_TTYPE_USER);
    for (int k = 0; k < 6; k++) {
        SCOPED_TRACE(k);
        EXPECT_STREQ(t->columns[k].name, cols[k].name);
        EXPECT_EQ(t->columns[k].type, cols[k].type);
        EXPECT_EQ(t->columns[k].length, widths[k]);
        EXPECT_EQ(t->columns[k].notnull, k == 1 ? 1 : 0);
    }
    // One flag byte, widths of 2 + 4 + 10 + 10 + 7 + 17 = 50 and 2 more bytes for each of six
    // columns give 63.
    EXPECT_EQ(vdb_row_length(t), 1 + 2 + 4 + 10 + 10 + 7 + 17 + 6 * 2);
}

// Random changes through scans of every kind, checked against a list of the
// live values after each: inserts, updates and deletes through unsorted and
// sorted scans, statement and transaction rollbacks, commits, reopening, and
// dropping and making the table again. Values are unique, so the sorted
// order names one row for each place.
TEST_F(TableTest, RandomChangesKeepEveryLiveRow) {
    struct Model {
        Values live, committed, at_statement;
    } model;
    const char* kTable = "t";
    auto make_table = [&](int pad) {
        VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER), column("pad", VDB_TYPE_CHAR, pad)};
        ASSERT_EQ(vdb_create_table(db, kTable, cols, 2, nullptr), 0) << vdb_error;
    };
    // The widths vary how many rows share a page. The last one fills a page with a single row: 6 +
    // 1018 = 1024 bytes.
    const int pads[] = {1, 60, 491, 1009};  // rows of 10, 69, 500 and 1018 bytes
    int pad_choice = 0;
    make_table(pads[pad_choice]);
    // The table is committed before the loop, so a transaction rollback there takes back rows but
    // not the table itself.
    ASSERT_EQ(vdb_tx_commit(db), 0);
    ASSERT_EQ(vdb_tx_begin(db), 0);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // A fixed seed and unsigned arithmetic, which wraps, repeat the same steps on every run,
        // so a failing step number can be reproduced. The low 8 bits are dropped because they
        // repeat after short cycles in a generator of this kind.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int32_t counter = 0;
    bool in_statement = false;
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    for (int step = 0; step < 1500; step++) {
        SCOPED_TRACE(step);
        uint32_t op = next(20);
        size_t n = model.live.size();
        if (op < 6) {  // insert a few rows
            VdbScan* s = vdb_scan_open(db, kTable, nullptr, 0);
            ASSERT_NE(s, nullptr) << vdb_error;
            for (uint32_t k = next(5) + 1; k > 0; k--) {
                // The counter is not set back by rollbacks, so a value that was undone is not used
                // again and each live value names one row.
                a = ++counter;
                ASSERT_EQ(vdb_scan_insert(s, list, 1), 0) << vdb_error;
                model.live.push_back(a);
            }
            vdb_scan_close(s);
        } else if (op < 12 && n > 0) {  // change one row, found in file or in sorted order
            bool sorted = next(2) == 0;
            bool remove = next(3) == 0;
            size_t place = next(static_cast<uint32_t>(n));
            VdbColumn keyed[] = {bind("a", VDB_TYPE_INTEGER, &a)};
            // A direction of 0 leaves the scan in file order. Otherwise it sorts up or down, and
            // the expected order below is sorted the same way.
            keyed[0].direction = sorted ? (next(2) == 0 ? 1 : -1) : 0;
            VdbScan* s = vdb_scan_open(db, kTable, keyed, 1);
            ASSERT_NE(s, nullptr) << vdb_error;
            // Place counts from 0, so place + 1 fetches bring the scan to the wanted row.
            for (size_t k = 0; k <= place; k++) ASSERT_EQ(vdb_scan_fetch(s, keyed, 1), 0) << vdb_error;
            Values order = model.live;
            if (sorted) {
                std::sort(order.begin(), order.end());
                if (keyed[0].direction < 0) std::reverse(order.begin(), order.end());
            }
            ASSERT_EQ(a, order[place]);
            // The entry is looked up while a still holds the old value. An update then replaces it
            // in place, since the row keeps its slot and thus its position in file order.
            auto at = std::find(model.live.begin(), model.live.end(), a);
            if (remove) {
                ASSERT_EQ(vdb_scan_delete(s), 0) << vdb_error;
                model.live.erase(at);
            } else {
                a = ++counter;
                ASSERT_EQ(vdb_scan_update(s, keyed, 1), 0) << vdb_error;
                *at = a;
            }
            vdb_scan_close(s);
        } else if (op == 12) {
            if (!in_statement) {
                ASSERT_EQ(vdb_stmt_begin(db), 0);
                // The copy is taken as the statement begins, so a rollback of the statement
                // returns to it and keeps earlier changes of the same transaction.
                model.at_statement = model.live;
            } else if (next(2) == 0) {
                ASSERT_EQ(vdb_stmt_rollback(db), 0);
                model.live = model.at_statement;
            } else {
                ASSERT_EQ(vdb_stmt_commit(db), 0);
            }
            in_statement = !in_statement;
        } else if (op == 13 && !in_statement) {
            ASSERT_EQ(vdb_tx_commit(db), 0);
            ASSERT_EQ(vdb_tx_begin(db), 0);
            model.committed = model.live;
        } else if (op == 14 && !in_statement) {
            ASSERT_EQ(vdb_tx_rollback(db), 0);
            ASSERT_EQ(vdb_tx_begin(db), 0);
            model.live = model.committed;
        } else if (op == 15 && !in_statement) {
            finish(db);
            db = reopen();
            ASSERT_NE(db, nullptr);
            // Closing keeps changes that were not committed explicitly, so after the reopen all
            // live rows are the state a later rollback returns to.
            model.committed = model.live;
        } else if (op == 16 && !in_statement && next(4) == 0) {
            ASSERT_EQ(vdb_table_drop(db, kTable), 0) << vdb_error;
            pad_choice = (pad_choice + 1) % 4;
            make_table(pads[pad_choice]);
            // Dropping and making the table is committed at once, so a later rollback cannot bring
            // back the old table with another row length.
            ASSERT_EQ(vdb_tx_commit(db), 0);
            ASSERT_EQ(vdb_tx_begin(db), 0);
            model.live.clear();
            model.committed.clear();
        }
        // This runs after each step, also after draws that changed nothing, such as 17 to 19 or a
        // skipped case, and compares the order as well as the values.
        ASSERT_EQ(column_values(db, kTable, "a"), model.live) << "op " << op;
        ASSERT_EQ(vdb_error, 0);
    }
    finish(db);
    db = reopen();
    EXPECT_EQ(column_values(db, kTable, "a"), model.live);
}

// The counter that names temporary tables runs on past the largest int for
// as long as the engine runs, and wraps to "@0" only past 2^32 - 1.
TEST_F(TableTest, TemporaryTableNumbersRunPastTheLargestInt) {
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER)};
    // Setting the counter directly reaches the two limits without making billions of tables.
    vdb_engine.temp_table_counter = 2147483647;
    std::vector<std::string> names;
    for (int i = 0; i < 2; i++) {
        VdbScan* s = vdb_table_create_temp(cols, 1);
        ASSERT_NE(s, nullptr) << vdb_error;
        names.emplace_back(s->table->name);
        vdb_scan_close(s);
    }
    vdb_engine.temp_table_counter = 4294967295u;
    for (int i = 0; i < 2; i++) {
        VdbScan* s = vdb_table_create_temp(cols, 1);
        ASSERT_NE(s, nullptr) << vdb_error;
        names.emplace_back(s->table->name);
        vdb_scan_close(s);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"@2147483647", "@2147483648", "@4294967295", "@0"}));
}

// Closing a database closes the scans still open on its tables and forgets
// its descriptors; scans and descriptors of another database stay.
TEST_F(TableTest, ClosingADatabaseClosesItsScans) {
    make("t");
    VdbDatabase* other = fresh("other");
    ASSERT_NE(other, nullptr);
    VdbColumn cols[] = {column("a", VDB_TYPE_INTEGER)};
    ASSERT_EQ(vdb_create_table(other, "u", cols, 1, nullptr), 0);
    ASSERT_EQ(insert_values(other, "u", "a", {7}), 0);
    int32_t a = 0;
    VdbColumn list[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    VdbScan* kept = vdb_scan_open(other, "u", list, 1);
    ASSERT_NE(kept, nullptr);
    VdbScan* writer = vdb_scan_open(db, "t", list, 1);
    ASSERT_NE(writer, nullptr);
    // The loop variable is the bound variable itself, so each insert stores the loop's current
    // value.
    for (a = 1; a <= 3; a++) ASSERT_EQ(vdb_scan_insert(writer, list, 1), 0);
    list[0].direction = 1;
    ASSERT_NE(vdb_scan_open(db, "t", list, 1), nullptr);  // sorted, left open too
    // The list is used again for the fetch from the other database, so the sort request is taken
    // back first.
    list[0].direction = 0;
    ASSERT_EQ(vdb_tx_commit(db), 0);
    ASSERT_EQ(vdb_db_close(db), 0);
    int open_scans = 0;
    for (VdbScan* s = vdb_engine.scans; s != nullptr; s = s->next) {
        EXPECT_EQ(s, kept);
        open_scans++;
    }
    EXPECT_EQ(open_scans, 1);
    for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr; t = t->next) EXPECT_NE(t->db, db);
    // The scan on the other database must still work, not just be listed, so it reads its row
    // after the close.
    ASSERT_EQ(vdb_scan_fetch(kept, list, 1), 0);
    EXPECT_EQ(a, 7);
    vdb_scan_close(kept);
    db = reopen();
    EXPECT_EQ(column_values(db, "t", "a"), (Values{1, 2, 3}));
}

}  // namespace
