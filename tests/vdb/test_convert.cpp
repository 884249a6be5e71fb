// Conversion of engine values: every pair of types in one table, date-time
// texts, the conversion buffers, and the moves between values, the caller's
// host values and column bindings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vdb/convert.h"
#include "vdb/front_pool.h"
#include "vdb/vdb_types.h"

namespace {

// A source value from its type and a text: numbers are read from it, texts
// and date-time texts kept.
struct Source {
    // The value points into this object: v.u.text at text_ and v.u.tm at record_. A copied or
    // moved Source would still point into the old one, so the tests keep each Source as a named
    // local that outlives the conversions reading it.
    Source(int type, const char* text) : text_(text) {
        v.type = type;
        switch (type) {
        case VDB_TYPE_SMALLINT:
        // Both integer types use the 32-bit member and length 4, so a small integer is told from
        // an integer by its type alone.
        case VDB_TYPE_INTEGER: v.u.i = std::atoi(text); v.length = 4; break;
        case VDB_TYPE_REAL: v.u.f = std::strtof(text, nullptr); v.length = 4; break;
        case VDB_TYPE_DOUBLE: v.u.d = std::strtod(text, nullptr); v.length = 8; break;
        case VDB_TYPE_DATETIME:
            // A constructor cannot return a value, which rules out the ASSERT macros; a bad text
            // is recorded as a failure and the test runs on.
            EXPECT_EQ(vdb_datetime_from_text(&record_, text), 0);
            v.u.tm = &record_;
            v.length = VDB_DATETIME_SIZE;
            break;
        case VDB_TYPE_CHAR:
            v.u.text = text_.data();
            // The length leaves out the terminating zero, which data() still provides: "12abc" has
            // length 5.
            v.length = static_cast<int>(text_.size());
            break;
        default: break;
        }
    }
    VdbValue v{};

private:
    std::string text_;
    VdbDateTime record_{};
};

// A value as text: numbers with %d or %g, date-times in the engine's form.
std::string show(const VdbValue& v) {
    char buf[64];
    switch (v.type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: return std::to_string(v.u.i);
    // %g prints six significant digits, which hides the rounding of a float: 0.1 stored as a float
    // is about 0.100000001 but shows as "0.1", as the table expects.
    case VDB_TYPE_REAL: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v.u.f)); return buf;
    case VDB_TYPE_DOUBLE: std::snprintf(buf, sizeof buf, "%g", v.u.d); return buf;
    case VDB_TYPE_DATETIME: vdb_text_from_datetime(buf, v.u.tm); return buf;
    case VDB_TYPE_CHAR: return v.u.text ? v.u.text : "(null)";
    default: return "?";
    }
}

// The length is the one expected in the target: 4 for integers and floats, 8 for doubles, 36 for
// date-times, and for texts the characters without the terminator. Warning and error are the
// values expected in the engine's globals afterwards.
struct ConvertCase {
    const char* what;
    int source_type;
    const char* source;
    int target_type;
    const char* result;
    int length;
    int warning;
    int error;
};

constexpr int I = VDB_TYPE_INTEGER, S = VDB_TYPE_SMALLINT, F = VDB_TYPE_REAL,
              D = VDB_TYPE_DOUBLE, T = VDB_TYPE_DATETIME, C = VDB_TYPE_CHAR;

// A failed reading still yields a value. A number becomes 0 with warning 16; a date-time becomes
// 1900/01/00 with error 25, which is how a record with year, month and day all zero prints, since
// years count from 1900 and months from 0. The target type matters too: ".5" is refused for an
// integer but read for a double or a float.
const ConvertCase kConvertCases[] = {
    // Text read as a number.
    {"text with trailing letters", C, "12abc", I, "12", 4, 0, 0},
    {"text that is no number", C, "abc", I, "0", 4, 16, 0},
    {"leading blank", C, " 12", I, "0", 4, 16, 0},
    {"empty text", C, "", I, "0", 4, 16, 0},
    {"point first, to integer", C, ".5", I, "0", 4, 16, 0},
    {"point first, to double", C, ".5", D, "0.5", 8, 0, 0},
    {"point first, to float", C, ".5", F, "0.5", 4, 0, 0},
    {"negative text truncated", C, "-3.9", I, "-3", 4, 0, 0},
    {"minus alone", C, "-", D, "0", 8, 16, 0},
    {"exponent", C, "1e3", S, "1000", 4, 0, 0},
    {"real text to double", C, "-1.25e2x", D, "-125", 8, 0, 0},
    {"plus sign first", C, "+5", I, "0", 4, 16, 0},
    // Between numbers.
    {"double truncated toward zero", D, "-2.7", I, "-2", 4, 0, 0},
    {"positive double truncated", D, "2.7", I, "2", 4, 0, 0},
    {"double beyond 32 bits", D, "1e10", I, "-2147483648", 4, 0, 0},
    {"float truncated", F, "3.9", I, "3", 4, 0, 0},
    {"integer to double", I, "7", D, "7", 8, 0, 0},
    {"small integer to float", S, "-4", F, "-4", 4, 0, 0},
    {"double rounded to float", D, "0.1", F, "0.1", 4, 0, 0},
    {"float to double", F, "1.5", D, "1.5", 8, 0, 0},
    {"integer to integer", I, "-9", S, "-9", 4, 0, 0},
    // Numbers written as text.
    {"integer as text", I, "42", C, "42", 2, 0, 0},
    {"small integer as text", S, "-5", C, "-5", 2, 0, 0},
    {"double as text", D, "2.5", C, "2.500000", 8, 0, 0},
    {"float as text", F, "-1.5", C, "-1.500000", 9, 0, 0},
    // Date-time texts.
    {"date-time with colons", C, "2001/02/03 04:05:06", T, "2001/02/03 04:05:06", 36, 0, 0},
    {"date-time with points", C, "2001/02/03 04.05.06", T, "2001/02/03 04:05:06", 36, 0, 0},
    {"date-time as fourteen digits", C, "20010203040506", T, "2001/02/03 04:05:06", 36, 0, 0},
    {"February 29 in any year", C, "2001/02/29 00:00:00", T, "2001/02/29 00:00:00", 36, 0, 0},
    {"time of day not checked", C, "2001/02/03 25:61:61", T, "2001/02/03 25:61:61", 36, 0, 0},
    {"month 13", C, "2001/13/01 00:00:00", T, "1900/01/00 00:00:00", 36, 0, 25},
    {"month 0", C, "2001/00/10 00:00:00", T, "1900/01/00 00:00:00", 36, 0, 25},
    {"April 31", C, "2001/04/31 00:00:00", T, "1900/01/00 00:00:00", 36, 0, 25},
    {"day 0", C, "2001/04/00 00:00:00", T, "1900/01/00 00:00:00", 36, 0, 25},
    {"date without time", C, "2001/02/03", T, "1900/01/00 00:00:00", 36, 0, 25},
    {"no date at all", C, "yesterday", T, "1900/01/00 00:00:00", 36, 0, 25},
    {"date-time as text", T, "1999/12/31 23:59:58", C, "1999/12/31 23:59:58", 19, 0, 0},
    {"date-time copied", T, "1999/12/31 23:59:58", T, "1999/12/31 23:59:58", 36, 0, 0},
    {"text kept", C, "abc", C, "abc", 3, 0, 0},
};

TEST(VdbConvert, EachPairOfTypes) {
    for (const auto& c : kConvertCases) {
        SCOPED_TRACE(c.what);
        Source s(c.source_type, c.source);
        // The zeroed target has no buffer of its own, so texts and date-times come back through
        // pointers that the engine supplies or, for text to text, that belong to the source.
        VdbValue t{};
        t.type = c.target_type;
        // Both globals are cleared for each row so that a value left by an earlier row cannot pass
        // for this one's.
        vdb_warning = 0;
        vdb_error = 0;
        // The return value is 1 for failed readings as well: "abc" to integer returns 1 and only
        // the warning tells it from a real 0. Callers have to look at the globals.
        EXPECT_EQ(vdb_convert(&t, &s.v), 1);
        EXPECT_EQ(t.type, c.target_type);
        EXPECT_EQ(show(t), c.result);
        EXPECT_EQ(t.length, c.length);
        EXPECT_EQ(vdb_warning, c.warning);
        EXPECT_EQ(vdb_error, c.error);
    }
    vdb_warning = 0;
    vdb_error = 0;
}

// Seconds go through the C library's local time both ways, so a date-time
// comes back as it went.
TEST(VdbConvert, DateTimeThroughSeconds) {
    Source s(T, "2001/02/03 04:05:06");
    VdbValue seconds{};
    seconds.type = I;
    vdb_convert(&seconds, &s.v);
    // Comparing with the direct call avoids a fixed number of seconds, which would depend on the
    // time zone of the machine.
    EXPECT_EQ(seconds.u.i, vdb_seconds_from_datetime(s.v.u.tm));
    VdbValue back{};
    back.type = T;
    vdb_convert(&back, &seconds);
    EXPECT_EQ(show(back), "2001/02/03 04:05:06");

    VdbValue real{};
    real.type = D;
    vdb_convert(&real, &s.v);
    EXPECT_EQ(real.u.d, static_cast<double>(seconds.u.i));
    // One minute more moves 04:05:06 to 04:06:06. The double was taken before this step, so it
    // still holds the earlier time.
    seconds.u.i += 60;
    vdb_convert(&back, &seconds);
    EXPECT_EQ(show(back), "2001/02/03 04:06:06");
    VdbValue from_double{};
    from_double.type = T;
    // Rounding would give 04:05:07; dropping the fraction keeps 04:05:06.
    real.u.d += 0.9;  // truncated first
    vdb_convert(&from_double, &real);
    EXPECT_EQ(show(from_double), "2001/02/03 04:05:06");

    vdb_datetime_from_seconds(nullptr, 0);  // nothing happens
}

TEST(VdbConvert, NullSourceLeavesTargets) {
    VdbValue null{};
    null.type = VDB_TYPE_NULL;
    VdbValue n{};
    n.type = I;
    // A number target keeps its old value, here 77, but its length is still set to 4.
    n.u.i = 77;
    vdb_convert(&n, &null);
    EXPECT_EQ(n.u.i, 77);
    EXPECT_EQ(n.length, 4);
    // A text target is treated differently from a number: without a buffer it gets a pointer to an
    // empty text, not a null pointer.
    VdbValue text{};
    text.type = C;
    vdb_convert(&text, &null);
    EXPECT_STREQ(text.u.text, "");
    EXPECT_EQ(text.length, 0);
    char buf[8] = "xyz";
    VdbValue into{};
    into.type = C;
    // The length is the room for characters without the terminator, hence 7 for a buffer of 8. The
    // old "xyz" is cleared.
    into.length = 7;
    into.u.data = buf;
    vdb_convert(&into, &null);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(vdb_value_is_null(&null), 1);
    VdbValue novalue{};
    novalue.type = VDB_TYPE_NOVALUE;
    EXPECT_EQ(vdb_value_is_null(&novalue), 1);
    EXPECT_EQ(vdb_value_is_null(nullptr), 1);
    // The converted target does not count as null although its source was. Nullness is not carried
    // over by a conversion, so it has to be tested on the source.
    EXPECT_EQ(vdb_value_is_null(&n), 0);
}

// Results without a target buffer share the engine's buffers: texts of the
// same type keep the source's pointer, numbers share one buffer, date-time
// texts and records take five-entry rings in turn.
TEST(VdbConvert, ConversionBuffers) {
    Source text(C, "abc");
    // The result is only as long-lived as the source text, because nothing is copied.
    VdbValue same{};
    same.type = C;
    vdb_convert(&same, &text.v);
    EXPECT_EQ(same.u.text, text.v.u.text);

    Source a(I, "1"), b(I, "2");
    VdbValue ta{}, tb{};
    ta.type = tb.type = C;
    vdb_convert(&ta, &a.v);
    vdb_convert(&tb, &b.v);
    // The second conversion overwrites the first result, so ta reads "2" although its source was
    // 1. A number's text must be copied before the next number is converted.
    EXPECT_EQ(ta.u.text, tb.u.text);
    EXPECT_STREQ(ta.u.text, "2");

    Source when(T, "2001/02/03 04:05:06");
    // Six conversions are one more than the ring holds: the sixth reuses the first entry, while
    // entries two to five differ from it. A result therefore survives four further conversions of
    // its kind.
    const char* texts[6];
    for (auto& t : texts) {
        VdbValue v{};
        v.type = C;
        vdb_convert(&v, &when.v);
        t = v.u.text;
    }
    EXPECT_EQ(texts[5], texts[0]);
    for (int i = 1; i < 5; ++i) EXPECT_NE(texts[i], texts[0]);

    Source day(C, "2001/02/03 04:05:06");
    const VdbDateTime* records[6];
    for (auto& r : records) {
        VdbValue v{};
        v.type = T;
        vdb_convert(&v, &day.v);
        r = v.u.tm;
    }
    EXPECT_EQ(records[5], records[0]);
    EXPECT_NE(records[1], records[0]);

    // The largest double written in full.
    Source big(D, "1e308");
    VdbValue t{};
    t.type = C;
    vdb_convert(&t, &big.v);
    // 1e308 has 309 digits before the point; with the point and six decimals that makes 316
    // characters.
    EXPECT_EQ(t.length, 316);
    // Only the leading digits are compared, since 1e308 has no exact binary form and its later
    // digits are not all zero.
    EXPECT_EQ(std::string(t.u.text).substr(0, 4), "1000");
}

TEST(VdbConvert, TargetBuffers) {
    char buf[4];
    VdbValue t{};
    t.type = C;
    // On entry the length is the room in the buffer, on return the length of the text. Three
    // characters and the terminator fill the four bytes, so "12345" is cut to "123".
    t.length = 3;
    t.u.data = buf;
    Source n(I, "12345");
    vdb_convert(&t, &n.v);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(t.u.text, buf);
    EXPECT_EQ(t.length, 3);
    // The length is still 3 from the previous result, so the same room is offered again.
    t.u.data = buf;
    Source s(C, "abcdef");
    vdb_convert(&t, &s.v);
    EXPECT_STREQ(buf, "abc");

    VdbDateTime record{};
    VdbValue d{};
    d.type = T;
    d.length = VDB_DATETIME_SIZE;
    d.u.tm = &record;
    Source when(C, "2010/06/07 08:09:10");
    vdb_convert(&d, &when.v);
    EXPECT_EQ(d.u.tm, &record);
    // The fields follow the C library's struct tm: 2010 is stored as 110, June as 5, and the day
    // as itself. An isdst of -1 leaves daylight saving time for the library to work out.
    EXPECT_EQ(record.year, 110);
    EXPECT_EQ(record.mon, 5);
    EXPECT_EQ(record.mday, 7);
    EXPECT_EQ(record.isdst, -1);
}

TEST(VdbConvert, ValueFromHost) {
    VdbPool pool{};
    // The pool needs an open level before the conversions below, since they put their copies of
    // texts and date-times there.
    vdb_pool_push(&pool);
    // An indicator of -1 means null and 0 means present; a host value without an indicator is
    // judged by its data and length.
    int16_t null_indicator = -1, present = 0;
    int32_t word = 42;
    double real = 2.25;
    char text[] = "hello";
    VdbDateTime record{};
    ASSERT_EQ(vdb_datetime_from_text(&record, "2001/02/03 04:05:06"), 0);

    struct HostCase {
        const char* what;
        VdbHostValue host;
        int type;
        int length;
        const char* shown;
    };
    // Length 0 means null for an integer, but for a text it means the length is found from the
    // terminator. Both text rows yield 6, the five letters of "hello" and the terminator, unlike a
    // converted text, whose length leaves it out.
    HostCase cases[] = {
        {"indicator -1", {I, 4, &word, &null_indicator, ""}, VDB_TYPE_NULL, 0, nullptr},
        {"no data", {I, 4, nullptr, &present, ""}, VDB_TYPE_NULL, 0, nullptr},
        {"length 0", {I, 0, &word, nullptr, ""}, VDB_TYPE_NULL, 0, nullptr},
        {"integer", {I, 4, &word, &present, ""}, I, 4, "42"},
        {"double", {D, 8, &real, nullptr, ""}, D, 8, "2.25"},
        {"text", {C, 5, text, nullptr, ""}, C, 6, "hello"},
        {"text of length 0", {C, 0, text, nullptr, ""}, C, 6, "hello"},
        {"date-time", {T, 36, &record, nullptr, ""}, T, 36, "2001/02/03 04:05:06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VdbValue v{};
        vdb_value_from_host(&c.host, &v);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.length, c.length);
        // Null results have no text to compare, so they are checked by type and length alone.
        if (c.shown) {
            EXPECT_EQ(show(v), c.shown);
        }
    }
    // A buffer shorter than the type's value is read no further than its
    // length.
    int16_t small = 7;
    VdbHostValue short_host{S, 2, &small, nullptr, ""};
    VdbValue sv{};
    vdb_value_from_host(&short_host, &sv);
    EXPECT_EQ(sv.type, S);
    EXPECT_EQ(sv.u.i, 7);
    // Texts and date-times are copies in the pool.
    VdbValue v{};
    // The indexes 5 and 7 pick the text and date-time rows, so a row inserted before them shifts
    // what is tested here.
    vdb_value_from_host(&cases[5].host, &v);
    EXPECT_NE(v.u.text, text);
    vdb_value_from_host(&cases[7].host, &v);
    EXPECT_NE(v.u.tm, &record);
    // The copies live in the level being popped, so v must not be read after this.
    vdb_pool_pop();
    vdb_pool_free_all(&pool);
}

TEST(VdbConvert, HostFromValue) {
    // A null result sets the indicator to -1 and leaves the buffer zero-filled.
    char buf[11];
    // The fill makes the zeroing visible; without it the check could pass on bytes that happened
    // to be zero.
    std::memset(buf, 'x', sizeof buf);
    int16_t indicator = 5;
    VdbHostValue host{C, 10, buf, &indicator, ""};
    VdbValue null{};
    null.type = VDB_TYPE_NULL;
    vdb_host_from_value(&host, &null);
    EXPECT_EQ(indicator, -1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], 0);

    Source n(I, "42");
    vdb_host_from_value(&host, &n.v);
    EXPECT_EQ(indicator, 0);
    EXPECT_STREQ(buf, "42");

    Source longer(C, "abcdefghijklmnop");
    vdb_host_from_value(&host, &longer.v);
    // Ten characters are kept and the terminator follows at index 10, so a host text buffer needs
    // one byte more than its stated length.
    EXPECT_STREQ(buf, "abcdefghij");

    Source when(T, "2001/02/03 04:05:06");
    VdbHostValue text19{C, 19, buf, nullptr, ""};
    char wide[20];
    // The full date-time text has 19 characters, so it goes to a buffer of 20 rather than to buf.
    text19.data = wide;
    vdb_host_from_value(&text19, &when.v);
    EXPECT_STREQ(wide, "2001/02/03 04:05:06");

    int32_t word = -1;
    VdbHostValue integer{I, 4, &word, nullptr, ""};
    Source t(C, "12abc");
    vdb_warning = 0;
    vdb_host_from_value(&integer, &t.v);
    EXPECT_EQ(word, 12);
    EXPECT_EQ(vdb_warning, 0);
    Source bad(C, "abc");
    vdb_host_from_value(&integer, &bad.v);
    // The failed reading overwrites the 12 from before with 0; the earlier number is not kept.
    EXPECT_EQ(word, 0);
    EXPECT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
    vdb_warning = 0;

    double real = 0;
    VdbHostValue dbl{D, 8, &real, nullptr, ""};
    Source r(F, "0.5");
    vdb_host_from_value(&dbl, &r.v);
    EXPECT_EQ(real, 0.5);

    VdbDateTime record{};
    VdbHostValue dt{T, 36, &record, nullptr, ""};
    Source day(C, "2001/02/03 04:05:06");
    vdb_host_from_value(&dt, &day.v);
    EXPECT_EQ(record.year, 101);
    EXPECT_EQ(record.sec, 6);
    // A date-time buffer shorter than the record receives only what fits.
    uint8_t small[8];
    std::memset(small, 0xee, sizeof small);
    VdbHostValue short_dt{T, 4, small, nullptr, ""};
    vdb_host_from_value(&short_dt, &day.v);
    // The seconds come first in the record, so the first byte is 6 on a little-endian machine.
    // Byte 4 lies just beyond the stated length and keeps its fill.
    EXPECT_EQ(small[0], 6);
    EXPECT_EQ(small[4], 0xee);

    // No buffer: only the indicator; an unknown type: the zero-filled buffer.
    int16_t ind = 3;
    VdbHostValue nodata{I, 4, nullptr, &ind, ""};
    vdb_host_from_value(&nodata, &n.v);
    EXPECT_EQ(ind, 0);
    int32_t untouched = 9;
    // The 9 turns to 0 because the buffer is cleared even when no conversion follows for the type.
    VdbHostValue odd{99, 4, &untouched, nullptr, ""};
    vdb_host_from_value(&odd, &n.v);
    EXPECT_EQ(untouched, 0);
    EXPECT_EQ(vdb_host_from_value(nullptr, &n.v), 0);
}

TEST(VdbConvert, ColumnsAndValues) {
    char text[6] = {};
    VdbColumn col{};
    vdb_str_copy(col.name, "c", VDB_NAME_SIZE);
    col.type = C;
    col.length = 5;
    col.value = text;
    Source s(C, "abcdefg");
    EXPECT_EQ(vdb_column_from_value(&col, &s.v), 0);
    EXPECT_EQ(col.indicator, 0);
    EXPECT_STREQ(text, "abcde");

    VdbValue v{};
    vdb_value_from_column(&col, &v);
    EXPECT_EQ(v.type, C);
    EXPECT_EQ(v.length, 5);
    // Unlike a value taken from a host, this one points straight into the column's buffer: it
    // changes when the column is stored again and is valid only as long as that buffer.
    EXPECT_EQ(v.u.text, text);

    // A null or no-value value marks the column null and stores nothing.
    VdbValue novalue{};
    novalue.type = VDB_TYPE_NOVALUE;
    vdb_column_from_value(&col, &novalue);
    EXPECT_EQ(col.indicator, -1);
    // The old text stays in the buffer of a null column, so the indicator has to be read before
    // the data.
    EXPECT_STREQ(text, "abcde");
    vdb_value_from_column(&col, &v);
    EXPECT_EQ(v.type, VDB_TYPE_NULL);

    double real = 0;
    VdbColumn dcol{};
    dcol.type = D;
    dcol.length = 8;
    dcol.value = &real;
    Source n(C, "3.75");
    vdb_column_from_value(&dcol, &n.v);
    EXPECT_EQ(real, 3.75);
    vdb_value_from_column(&dcol, &v);
    EXPECT_EQ(v.type, D);
    EXPECT_EQ(v.u.d, 3.75);

    int32_t word = 0;
    VdbColumn icol{};
    icol.type = S;
    // A small integer column is bound to four bytes here, where the host value above used two.
    icol.length = 4;
    icol.value = &word;
    // The value still holds the double 3.75 read from the previous column, which is truncated to
    // 3.
    vdb_column_from_value(&icol, &v);
    EXPECT_EQ(word, 3);
    vdb_value_from_column(&icol, &v);
    EXPECT_EQ(v.type, S);
    EXPECT_EQ(v.u.i, 3);

    VdbDateTime record{};
    VdbColumn tcol{};
    tcol.type = T;
    tcol.length = 36;
    tcol.value = &record;
    Source day(C, "2001/02/03 04:05:06");
    vdb_column_from_value(&tcol, &day.v);
    vdb_value_from_column(&tcol, &v);
    EXPECT_EQ(v.u.tm, &record);
    EXPECT_EQ(show(v), "2001/02/03 04:05:06");

    VdbColumn nobuf{};
    nobuf.type = I;
    // The indicator is 0 here, so it is the missing buffer that makes the value null.
    vdb_value_from_column(&nobuf, &v);
    EXPECT_EQ(v.type, VDB_TYPE_NULL);
}

}  // namespace
