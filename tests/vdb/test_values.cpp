// Stored values: integer, real, datetime and character forms, row images, and
// the comparison of stored values.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/osfile.h"
#include "test_store_support.h"

namespace {

using vdbtest::bind;
using vdbtest::column;

using Bytes = std::vector<uint8_t>;

class ValuesTest : public vdbtest::StoreTest {
protected:
    // The base set-up runs first and the engine starts on top of it. A failed ASSERT in SetUp
    // makes the test framework skip the test body, so no test in this fixture runs without a
    // started engine.
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(vdb_engine_start(), 0);
    }
};

// A descriptor over a column list, as the catalog would give it.
struct Table {
    // desc.columns points into the vector's own buffer, so the columns must not be added to or
    // removed once a Table exists, and a copied Table would still describe the columns of the
    // original.
    explicit Table(std::vector<VdbColumn> cols) : columns(std::move(cols)) {
        std::memset(&desc, 0, sizeof desc);
        std::strcpy(desc.name, "t");
        desc.ncols = static_cast<int>(columns.size());
        desc.columns = columns.data();
        // The declared length is replaced by the width the value takes in a row, and desc sees the
        // change because it shares the array. An integer declared with length 0 becomes 4 and a
        // small integer 2, while a character column keeps its declared length.
        for (VdbColumn& c : columns) c.length = vdb_stored_width(c.type, c.length);
    }
    std::vector<VdbColumn> columns;
    VdbTableDesc desc;
};

TEST(StoredIntegers, SmallIntegersAreSignMagnitude) {
    struct Case { int value; Bytes stored; };
    // The high byte comes first, and the top bit is the sign of a plain magnitude. So -1 is
    // 0x8001, not the two's complement 0xffff, which here means -32767.
    const Case cases[] = {{1024, {0x04, 0x00}}, {-1, {0x80, 0x01}}, {5, {0x00, 0x05}},
                          {0, {0x00, 0x00}},    {32767, {0x7f, 0xff}}, {-32767, {0xff, 0xff}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t out[2];
        ASSERT_EQ(vdb_put_i16_checked(out, c.value), 0);
        EXPECT_EQ(Bytes(out, out + 2), c.stored);
        EXPECT_EQ(vdb_get_i16(out), c.value);
    }
    // A sign bit over a zero magnitude is a second spelling of zero. Writing 0 gives 00 00, but
    // the reader must accept this form too.
    const uint8_t negative_zero[2] = {0x80, 0x00};
    EXPECT_EQ(vdb_get_i16(negative_zero), 0);
}

TEST(StoredIntegers, IntegersAreSignMagnitude) {
    struct Case { int32_t value; Bytes stored; };
    // 70000 is 0x00011170 (65536 + 4464). For -65536 the magnitude 0x00010000 is kept and the sign
    // bit is added to the first byte, giving 80 01 00 00.
    const Case cases[] = {{-5, {0x80, 0x00, 0x00, 0x05}},        {70000, {0x00, 0x01, 0x11, 0x70}},
                          {0, {0x00, 0x00, 0x00, 0x00}},         {2147483647, {0x7f, 0xff, 0xff, 0xff}},
                          {-2147483647, {0xff, 0xff, 0xff, 0xff}}, {-65536, {0x80, 0x01, 0x00, 0x00}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t out[4];
        ASSERT_EQ(vdb_put_i32(out, c.value), 0);
        EXPECT_EQ(Bytes(out, out + 4), c.stored);
        EXPECT_EQ(vdb_get_i32(out), c.value);
    }
    const uint8_t negative_zero[4] = {0x80, 0x00, 0x00, 0x00};
    EXPECT_EQ(vdb_get_i32(negative_zero), 0);
}

TEST(StoredIntegers, OutOfRangeValuesAreRefusedWithCode29) {
    // The range is symmetric: -32768 needs the magnitude 0x8000, whose top bit is already taken by
    // the sign, so it is refused just like 32768.
    for (int value : {-32768, 32768, 100000}) {
        // The 0xaa filler shows whether a refused write touched the buffer, since a caller may
        // still hold a good value there.
        uint8_t out[2] = {0xaa, 0xaa};
        vdb_error = 0;
        EXPECT_EQ(vdb_put_i16_checked(out, value), -1);
        EXPECT_EQ(vdb_error, VDB_E_RANGE);
        EXPECT_EQ(out[0], 0xaa);
    }
    uint8_t out[4] = {0xaa, 0xaa, 0xaa, 0xaa};
    vdb_error = 0;
    EXPECT_EQ(vdb_put_i32(out, INT32_MIN), -1);
    EXPECT_EQ(vdb_error, VDB_E_RANGE);
    EXPECT_EQ(out[0], 0xaa);
}

// One row of the round-trip table. The type decides which of number, text and when is used, and
// the others stay zero or null. Holding integers in a double loses nothing, because a double
// represents every 32-bit integer exactly.
struct ValueCase {
    const char* what;
    int type;
    int length;         // declared length of a character column
    double number;      // value of types 101-104
    const char* text;   // value of type 106
    struct tm when;     // value of type 105
    Bytes stored;       // expected stored field, when the case pins it
    const char* back;   // text read back (type 106)
};

// Takes calendar numbers and converts them to what struct tm expects: years since 1900 and months
// from 0, so December 1999 becomes 99 and 11. The weekday, day of the year and daylight saving
// fields stay zero.
struct tm moment(int year, int month, int day, int hour, int minute, int second) {
    struct tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// In the datetime rows the year is stored as an offset from 1900 in two bytes and the month counts
// from 1. 1999-12-31 therefore begins 00 63 0c 1f (99, 12, 31), although tm_mon holds 11. The last
// year, 1900 + 32767, fills the two-byte year with 7f ff.
const ValueCase kValueCases[] = {
    {"integer 64", VDB_TYPE_INTEGER, 0, 64, nullptr, {}, {0x00, 0x00, 0x00, 0x40}, nullptr},
    {"integer -5", VDB_TYPE_INTEGER, 0, -5, nullptr, {}, {0x80, 0x00, 0x00, 0x05}, nullptr},
    {"integer max", VDB_TYPE_INTEGER, 0, 2147483647, nullptr, {}, {0x7f, 0xff, 0xff, 0xff}, nullptr},
    {"integer -max", VDB_TYPE_INTEGER, 0, -2147483647, nullptr, {}, {0xff, 0xff, 0xff, 0xff}, nullptr},
    {"small integer -32767", VDB_TYPE_SMALLINT, 0, -32767, nullptr, {}, {0xff, 0xff}, nullptr},
    {"double 1.0", VDB_TYPE_DOUBLE, 0, 1.0, nullptr, {}, {0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, nullptr},
    {"double -1.0", VDB_TYPE_DOUBLE, 0, -1.0, nullptr, {}, {0xc0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, nullptr},
    {"double 0.0", VDB_TYPE_DOUBLE, 0, 0.0, nullptr, {}, Bytes(10, 0), nullptr},
    {"double largest", VDB_TYPE_DOUBLE, 0, DBL_MAX, nullptr, {}, {}, nullptr},
    {"double -largest", VDB_TYPE_DOUBLE, 0, -DBL_MAX, nullptr, {}, {}, nullptr},
    {"double smallest normal", VDB_TYPE_DOUBLE, 0, DBL_MIN, nullptr, {}, {}, nullptr},
    {"double smallest subnormal", VDB_TYPE_DOUBLE, 0, DBL_TRUE_MIN, nullptr, {}, {}, nullptr},
    {"double one third", VDB_TYPE_DOUBLE, 0, 1.0 / 3.0, nullptr, {}, {}, nullptr},
    {"double 1 + epsilon", VDB_TYPE_DOUBLE, 0, 1.0 + DBL_EPSILON, nullptr, {}, {}, nullptr},
    {"single largest", VDB_TYPE_REAL, 0, FLT_MAX, nullptr, {}, {}, nullptr},
    {"single smallest normal", VDB_TYPE_REAL, 0, FLT_MIN, nullptr, {}, {}, nullptr},
    {"single smallest subnormal", VDB_TYPE_REAL, 0, FLT_TRUE_MIN, nullptr, {}, {}, nullptr},
    {"single 0.1", VDB_TYPE_REAL, 0, 0.1, nullptr, {}, {}, nullptr},
    {"single -2.5", VDB_TYPE_REAL, 0, -2.5, nullptr, {}, {0xc0, 0x01, 0x20, 0, 0, 0, 0, 0, 0, 0}, nullptr},
    {"character cut at its width", VDB_TYPE_CHAR, 3, 0, "abcdef", {}, {'a', 'b', 'c'}, "abc"},
    {"character padded with zeros", VDB_TYPE_CHAR, 4, 0, "ab", {}, {'a', 'b', 0, 0}, "ab"},
    {"character exactly its width", VDB_TYPE_CHAR, 2, 0, "xy", {}, {'x', 'y'}, "xy"},
    {"datetime 1999-12-31 23:59:58", VDB_TYPE_DATETIME, 0, 0, nullptr, moment(1999, 12, 31, 23, 59, 58),
     {0x00, 0x63, 0x0c, 0x1f, 0x17, 0x3b, 0x3a}, nullptr},
    {"datetime 1900-01-01 00:00:00", VDB_TYPE_DATETIME, 0, 0, nullptr, moment(1900, 1, 1, 0, 0, 0),
     {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}, nullptr},
    {"datetime last year", VDB_TYPE_DATETIME, 0, 0, nullptr, moment(1900 + 32767, 6, 15, 12, 30, 1),
     {0x7f, 0xff, 0x06, 0x0f, 0x0c, 0x1e, 0x01}, nullptr},
};

// Each value goes through a row image into the stored bytes and back out
// through a fetch-style delivery.
TEST_F(ValuesTest, StoredValuesRoundTripAtTheirBoundaries) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.what);
        Table table({column("v", c.type, c.length)});
        int32_t as_int = static_cast<int32_t>(c.number);
        float as_float = static_cast<float>(c.number);
        double as_double = c.number;
        struct tm as_time = c.when;
        char text[64] = {};
        void* value = nullptr;
        // The bound variable must have the C type that goes with the column type: a float for
        // REAL, a double for DOUBLE, and a 32-bit integer for both integer types, even though a
        // small integer is stored in two bytes.
        switch (c.type) {
            case VDB_TYPE_SMALLINT:
            case VDB_TYPE_INTEGER: value = &as_int; break;
            case VDB_TYPE_REAL: value = &as_float; break;
            case VDB_TYPE_DOUBLE: value = &as_double; break;
            case VDB_TYPE_DATETIME: value = &as_time; break;
            default: std::strcpy(text, c.text); value = text; break;
        }
        VdbColumn in[] = {bind("v", c.type, value, 64)};
        int length = 0;
        const uint8_t* row = vdb_build_row(in, 1, &table.desc, nullptr, &length);
        ASSERT_NE(row, nullptr) << vdb_error;
        int width = table.columns[0].length;
        // A row is one leading byte, then for each column its value followed by a two-byte
        // indicator. A single integer column gives 1 + 4 + 2 = 7 bytes, a double 1 + 10 + 2 = 13.
        ASSERT_EQ(length, 1 + width + 2);
        Bytes stored(row + 1, row + 1 + width);
        // Rows of the table without expected bytes are checked by the round trip alone.
        if (!c.stored.empty()) {
            EXPECT_EQ(stored, c.stored);
        }
        // Indicator 0 marks a value that is present. It stays 0 for "abcdef" cut to "abc", so the
        // stored row does not record the truncation.
        EXPECT_EQ(vdb_get_i16(row + 1 + width), 0);
        Bytes image(row, row + length);

        // Delivery writes into fresh variables, not the ones that were bound for input, so a fetch
        // that writes nothing cannot pass by finding the old value in place.
        int32_t out_int = 0;
        float out_float = 0;
        double out_double = 0;
        struct tm out_time{};
        char out_text[64] = {};
        void* out = c.type == VDB_TYPE_REAL ? static_cast<void*>(&out_float)
                  : c.type == VDB_TYPE_DOUBLE ? static_cast<void*>(&out_double)
                  : c.type == VDB_TYPE_DATETIME ? static_cast<void*>(&out_time)
                  : c.type == VDB_TYPE_CHAR ? static_cast<void*>(out_text)
                  : static_cast<void*>(&out_int);
        // The length given is one less than the size of out_text, which starts zeroed, so a
        // terminator remains after 63 delivered characters.
        VdbColumn back[] = {bind("v", c.type, out, 63)};
        // Starts at a value that is neither 0 nor a null mark, so the check below proves that
        // delivery set the indicator itself.
        back[0].indicator = 99;
        vdb_deliver_row(image.data(), &table.desc, back, 1);
        EXPECT_EQ(back[0].indicator, 0);
        switch (c.type) {
            case VDB_TYPE_SMALLINT:
            case VDB_TYPE_INTEGER: EXPECT_EQ(out_int, as_int); break;
            // The comparison is with the float, not with the table's double: 0.1 is rounded when
            // it becomes a float, and that rounded value is what must survive.
            case VDB_TYPE_REAL: EXPECT_EQ(out_float, as_float); break;
            case VDB_TYPE_DOUBLE: EXPECT_EQ(out_double, as_double); break;
            // Fields are compared one by one because the stored form has no place for the weekday,
            // day of the year or daylight saving fields of struct tm.
            case VDB_TYPE_DATETIME:
                EXPECT_EQ(out_time.tm_year, c.when.tm_year);
                EXPECT_EQ(out_time.tm_mon, c.when.tm_mon);
                EXPECT_EQ(out_time.tm_mday, c.when.tm_mday);
                EXPECT_EQ(out_time.tm_hour, c.when.tm_hour);
                EXPECT_EQ(out_time.tm_min, c.when.tm_min);
                EXPECT_EQ(out_time.tm_sec, c.when.tm_sec);
                break;
            default: EXPECT_STREQ(out_text, c.back); break;
        }
    }
}

TEST_F(ValuesTest, TheMostNegativeIntegerIsRefusedWithCode29) {
    Table table({column("v", VDB_TYPE_INTEGER)});
    // The magnitude 2147483648 does not fit in 31 bits. The row builder must pass the refusal on
    // as a null row with the error code set.
    int32_t value = INT32_MIN;
    VdbColumn in[] = {bind("v", VDB_TYPE_INTEGER, &value)};
    int length = 0;
    EXPECT_EQ(vdb_build_row(in, 1, &table.desc, nullptr, &length), nullptr);
    EXPECT_EQ(vdb_error, VDB_E_RANGE);
}

TEST_F(ValuesTest, AMissingColumnIsStoredNull) {
    Table table({column("n", VDB_TYPE_SMALLINT), column("c", VDB_TYPE_CHAR, 3)});
    char text[] = "abcdef";
    // Binding goes by name: the one bound column is the second in the table, and it must land in
    // the second place.
    VdbColumn in[] = {bind("c", VDB_TYPE_CHAR, text, 6)};
    int length = 0;
    const uint8_t* row = vdb_build_row(in, 1, &table.desc, nullptr, &length);
    ASSERT_NE(row, nullptr);
    // After the leading byte, n has two zero value bytes and the indicator 80 01, which is -1 in
    // sign-magnitude form and means null. Then c has its three characters and the indicator 00 00.
    EXPECT_EQ(Bytes(row, row + length), (Bytes{0x00, 0x00, 0x00, 0x80, 0x01, 'a', 'b', 'c', 0x00, 0x00}));
}

TEST_F(ValuesTest, AnUpdateKeepsTheColumnsItDoesNotName) {
    Table table({column("a", VDB_TYPE_INTEGER), column("b", VDB_TYPE_CHAR, 4), column("c", VDB_TYPE_DOUBLE)});
    // Column a takes offsets 1 to 4 with its indicator at 5 and 6, b takes 7 to 10 with 11 and 12,
    // and c takes 13 to 22 with 23 and 24. Column b is null yet still has value bytes, which the
    // update must carry over unchanged.
    const Bytes before = {0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 'w', 'x', 'y', 'z', 0x80, 0x01,
                          0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00};
    int32_t a = 9;
    VdbColumn in[] = {bind("a", VDB_TYPE_INTEGER, &a)};
    int length = 0;
    // Passing the earlier row makes this an update: unnamed columns are taken from it. With a null
    // pointer they would be stored as null, as in the insert above.
    const uint8_t* row = vdb_build_row(in, 1, &table.desc, before.data(), &length);
    ASSERT_NE(row, nullptr);
    Bytes after(row, row + length);
    Bytes expected = before;
    // Offset 4 is the low byte of a, so going from 7 to 9 changes this one byte and nothing else
    // in the row.
    expected[4] = 0x09;
    EXPECT_EQ(after, expected);
}

TEST_F(ValuesTest, NotNullColumnsRefuseNull) {
    Table table({column("a", VDB_TYPE_INTEGER, 0, true), column("b", VDB_TYPE_INTEGER)});
    int32_t b = 1;
    int length = 0;
    struct Case { const char* what; bool bind_a; bool with_value; bool previous; bool fails; };
    const Case cases[] = {
        {"insert without the column", false, false, false, true},
        {"insert with a null value", true, true, false, true},
        {"update setting it null", true, true, true, true},
        {"update not naming it", false, false, true, false},
    };
    // Two integer columns of 4 + 2 bytes after the leading byte. All zeros means both indicators
    // are 0, so the earlier row holds a value for a, and an update that does not name a has
    // something valid to keep.
    const Bytes previous(1 + 6 + 6, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t a = 5;
        std::vector<VdbColumn> in = {bind("b", VDB_TYPE_INTEGER, &b)};
        if (c.bind_a) {
            VdbColumn col = bind("a", VDB_TYPE_INTEGER, c.with_value ? &a : nullptr);
            // The null indicator outranks the value pointer: a is bound to a variable holding 5
            // and still counts as null.
            col.indicator = VDB_IND_NULL;
            in.push_back(col);
        }
        vdb_error = 0;
        const uint8_t* row = vdb_build_row(in.data(), static_cast<int>(in.size()), &table.desc,
                                           c.previous ? previous.data() : nullptr, &length);
        EXPECT_EQ(row == nullptr, c.fails);
        if (c.fails) {
            EXPECT_EQ(vdb_error, VDB_E_NULL_NOT_NULL);
        }
    }
}

TEST_F(ValuesTest, ComparisonFollowsTheStoredType) {
    uint8_t a[10], b[10];
    // Two doubles that one float cannot tell apart.
    vdb_put_real(a, 1.0);
    // The difference of 1e-12 is far below the spacing of floats near 1.0 (about 1.2e-7) but well
    // above that of doubles (about 2.2e-16).
    vdb_put_real(b, 1.0 + 1e-12);
    EXPECT_EQ(vdb_compare_for_type(VDB_TYPE_REAL)(a, b, 10), 0);
    EXPECT_LT(vdb_compare_for_type(VDB_TYPE_DOUBLE)(a, b, 10), 0);

    // One second apart, but every field after the year is smaller in the later moment or equal to
    // its lowest value, so the order comes out right only if the year is weighed first.
    struct tm early = moment(1999, 12, 31, 23, 59, 59), late = moment(2000, 1, 1, 0, 0, 0);
    vdb_put_datetime(a, &early);
    vdb_put_datetime(b, &late);
    EXPECT_LT(vdb_compare_for_type(VDB_TYPE_DATETIME)(a, b, 7), 0);

    // -3 is stored as 80 03 and 2 as 00 02, so a plain byte comparison would put the negative
    // number last. The sign has to be taken into account.
    vdb_put_i16(a, -3);
    vdb_put_i16(b, 2);
    EXPECT_LT(vdb_compare_for_type(VDB_TYPE_SMALLINT)(a, b, 2), 0);
    // Between two negative numbers the larger magnitude is the smaller value, so the order of the
    // stored magnitudes must be reversed.
    vdb_put_i32(a, -70000);
    vdb_put_i32(b, -69999);
    EXPECT_LT(vdb_compare_for_type(VDB_TYPE_INTEGER)(a, b, 4), 0);

    // Character values end at the first zero byte. The differing 'z' and 'q' behind it must not
    // affect the result, even though the full width of 4 is passed.
    const uint8_t x[4] = {'a', 'b', 0, 'z'}, y[4] = {'a', 'b', 0, 'q'};
    EXPECT_EQ(vdb_compare_for_type(VDB_TYPE_CHAR)(x, y, 4), 0);
    // A type without a comparison gives a null function pointer, so a caller that cannot be sure
    // of the type has to test the result before calling it.
    EXPECT_EQ(vdb_compare_for_type(107), nullptr);
}

// Stored doubles compare as their values do, whether both are held exactly
// (compared by their bytes) or one is not (a negative zero, a mantissa with
// more bits than a double has): every pair of a table of values.
TEST_F(ValuesTest, StoredDoublesCompareAsTheirValues) {
    const double values[] = {-1e300, -2.5, -1.0, -1e-300, 0.0, 1e-310, 1e-300, 0.5, 1.0, 1.0 + 1e-15, 2.0, 3e200};
    std::vector<std::vector<uint8_t>> stored;
    for (double v : values) {
        stored.emplace_back(10);
        ASSERT_EQ(vdb_put_real(stored.back().data(), v), 0);
    }
    // A negative zero and a 1.0 whose last mantissa bit a double cannot hold.
    stored.push_back({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Index 8 is the 1.0 in the values array above, so inserting or reordering values there means
    // changing this index.
    std::vector<uint8_t> one_and_a_bit = stored[8];
    one_and_a_bit[9] = 1;
    stored.push_back(one_and_a_bit);
    VdbCompareFn compare = vdb_compare_for_type(VDB_TYPE_DOUBLE);
    for (const auto& a : stored) {
        for (const auto& b : stored) {
            double x = vdb_get_real(a.data()), y = vdb_get_real(b.data());
            // The expected order comes from the values as read back, so different bytes that read
            // as equal numbers, such as the two zeros, must compare as 0. The result must be
            // exactly -1, 0 or 1, not merely have the right sign.
            int expected = x < y ? -1 : (x > y ? 1 : 0);
            EXPECT_EQ(compare(a.data(), b.data(), 10), expected) << x << " " << y;
        }
    }
}

// Stored doubles keep their bytes (files written before rely on them), and
// every double reads back as it was: normal, subnormal, the extremes.
TEST_F(ValuesTest, StoredDoublesKeepTheirBytesAndReadBackExactly) {
    struct Case {
        double value;
        uint8_t bytes[10];
    };
    // These bytes are the file format itself. If a change to the encoder makes a row fail, stored
    // files would no longer match, so the expected bytes must not be adjusted to fit.
    const Case kCases[] = {
        {1.0, {0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {-2.5, {0xc0, 0x01, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0.1, {0x3f, 0xfe, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xd0, 0x00}},
        {1e-310, {0x3d, 0xfd, 0x93, 0x44, 0x5b, 0x87, 0x31, 0x58, 0x00, 0x00}},
        {DBL_MAX, {0x42, 0x00, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf8, 0x00}},
        {DBL_MIN, {0x3e, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {-3e200, {0xc1, 0x4d, 0x7a, 0xd5, 0x2a, 0x1e, 0x18, 0x9c, 0x38, 0x00}},
    };
    for (const Case& c : kCases) {
        uint8_t out[10];
        ASSERT_EQ(vdb_put_real(out, c.value), 0);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(c.bytes, c.bytes + 10)) << c.value;
        EXPECT_EQ(vdb_get_real(out), c.value);
    }
    // For these values the exact bytes are not pinned, but the read-back is still compared for
    // exact equality. DBL_MIN / 2 and 4e-320 lie in the subnormal range, where a double has fewer
    // significant bits.
    const double kValues[] = {DBL_TRUE_MIN, -DBL_TRUE_MIN, 4e-320, DBL_MIN / 2, -DBL_MAX, 1.0 / 3, 12345.678, -0.5};
    for (double v : kValues) {
        uint8_t out[10];
        ASSERT_EQ(vdb_put_real(out, v), 0);
        EXPECT_EQ(vdb_get_real(out), v);
    }
}

TEST_F(ValuesTest, StreamIntegersReadBackAndCountItems) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vdb_write_i16(f, -1), 0);
    EXPECT_EQ(vdb_write_i32(f, 64), 0);
    // Both refused values lie outside the sign-magnitude range, and the writes must fail without
    // adding to the file. It then holds 2 + 4 = 6 bytes from the two good writes.
    EXPECT_EQ(vdb_write_i16_checked(f, 40000), -1);
    EXPECT_EQ(vdb_write_i32(f, INT32_MIN), -1);
    // C requires a repositioning between writing and reading on the same stream, and the reads
    // have to start from the first value anyway.
    std::rewind(f);
    int16_t small = 0;
    int32_t word = 0;
    EXPECT_EQ(vdb_read_i16(f, &small), 1);
    EXPECT_EQ(small, -1);
    EXPECT_EQ(vdb_read_i32(f, &word), 1);
    EXPECT_EQ(word, 64);
    // Reads return the number of items read, unlike writes, which return 0 for success. Here 0
    // means that no complete integer follows the two good ones.
    EXPECT_EQ(vdb_read_i32(f, &word), 0);
    // A write the disk refuses fails with the full disk's code.
    os_io_fault_hook = [](OsIoOperation, FILE*, size_t) { return ENOSPC; };
    vdb_error = 0;
    EXPECT_EQ(vdb_write_i16(f, 5), -1);
    EXPECT_EQ(vdb_error, VDB_E_DISK_FULL);
    vdb_error = 0;
    EXPECT_EQ(vdb_write_i32(f, 5), -1);
    EXPECT_EQ(vdb_error, VDB_E_DISK_FULL);
    // The hook is global, so it must be cleared before the file is closed and before other tests
    // run. The checks above use EXPECT, which carries on after a failure, so this line is still
    // reached.
    os_io_fault_hook = nullptr;
    std::fclose(f);
}

}  // namespace
