// Conversion of engine values between types, and the moves between engine
// values, column bindings and the caller's host values (see convert.h).
//
// Conversions follow the C library of the engine's home platform: numbers are
// read from text with "%lf" and written with "%-d", "%-ld", "%-f" and "%-lf";
// reals become integers by truncation toward zero, and a real outside the
// 32-bit range (or not a number) becomes -2147483648, as the processor's
// conversion gives it; times in seconds are 32-bit.
#include "vdb/convert.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vdb/front_pool.h"

namespace {

// Long enough for "%f" of the largest double (309 digits, sign, point, six
// decimals), so no number text is ever cut.
constexpr int kNumberTextSize = 400;
constexpr int kDateTextSize = 20;
constexpr int kRingSize = 5;

char g_number_text[kNumberTextSize];
char g_date_texts[kRingSize][kDateTextSize];
int g_next_date_text = 0;
VdbDateTime g_date_records[kRingSize];
int g_next_date_record = 0;

char* next_date_text() {
    char* p = g_date_texts[g_next_date_text];
    g_next_date_text = (g_next_date_text + 1) % kRingSize;
    return p;
}

VdbDateTime* next_date_record() {
    VdbDateTime* p = &g_date_records[g_next_date_record];
    g_next_date_record = (g_next_date_record + 1) % kRingSize;
    return p;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int32_t truncate_to_int(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Reads a text as a number: it must start with a digit or a minus sign (or a
// point when allowed) and "%lf" must read it. Otherwise 0 with warning 16.
double read_number(const char* text, bool allow_point) {
    double v = 0;
    if (text && (is_digit(text[0]) || text[0] == '-' || (allow_point && text[0] == '.')) &&
        std::sscanf(text, "%lf", &v) == 1) {
        return v;
    }
    vdb_warning = VDB_W_NOT_A_NUMBER;
    return 0;
}

// The kind of payload a source value carries, or 0 when it carries none that
// converts (a type outside 101..106, or a missing date-time or text).
int source_kind(const VdbValue* v) {
    if (!v) return 0;
    switch (v->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER:
    case VDB_TYPE_REAL:
    case VDB_TYPE_DOUBLE:
        return v->type;
    case VDB_TYPE_DATETIME: return v->u.tm ? v->type : 0;
    case VDB_TYPE_CHAR: return v->u.text ? v->type : 0;
    default: return 0;
    }
}

double as_double(const VdbValue* s, int kind, bool allow_point) {
    switch (kind) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: return s->u.i;
    case VDB_TYPE_REAL: return s->u.f;
    case VDB_TYPE_DOUBLE: return s->u.d;
    case VDB_TYPE_DATETIME: return vdb_seconds_from_datetime(s->u.tm);
    default: return read_number(s->u.text, allow_point);
    }
}

void to_integer(VdbValue* t, const VdbValue* s, int kind) {
    switch (kind) {
    case 0: break;
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: t->u.i = s->u.i; break;
    case VDB_TYPE_DATETIME: t->u.i = vdb_seconds_from_datetime(s->u.tm); break;
    default: t->u.i = truncate_to_int(as_double(s, kind, false)); break;
    }
    t->length = 4;
}

// A double as a float, rounded to the nearest float as C's conversion rounds:
// a value a little beyond the largest float (less than half its last place
// beyond) becomes the largest float. One that rounds further becomes an
// infinity of its sign, which no column can store, so it is refused where it
// would be.
float narrow_to_float(double d) {
    // FLT_MAX plus half the distance to the next power of two: from here on
    // (a tie goes to the even 2^128) the nearest float is infinite.
    const double overflow = static_cast<double>(FLT_MAX) + std::ldexp(1.0, FLT_MAX_EXP - FLT_MANT_DIG - 1);
    if (d >= overflow) return HUGE_VALF;
    if (d <= -overflow) return -HUGE_VALF;
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}

void to_float(VdbValue* t, const VdbValue* s, int kind) {
    if (kind == VDB_TYPE_REAL) t->u.f = s->u.f;
    else if (kind != 0) t->u.f = narrow_to_float(as_double(s, kind, true));
    t->length = 4;
}

void to_double(VdbValue* t, const VdbValue* s, int kind) {
    if (kind != 0) t->u.d = as_double(s, kind, true);
    t->length = 8;
}

void to_datetime(VdbValue* t, const VdbValue* s, int kind) {
    bool has_buffer = t->length > 0 && t->u.data != nullptr;
    if (kind == VDB_TYPE_DATETIME && !has_buffer) {
        t->u.tm = s->u.tm;
        t->length = s->length;
        return;
    }
    if (kind == 0) {
        t->length = VDB_DATETIME_SIZE;
        return;
    }
    VdbDateTime record{};
    switch (kind) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: vdb_datetime_from_seconds(&record, s->u.i); break;
    case VDB_TYPE_REAL: vdb_datetime_from_seconds(&record, truncate_to_int(s->u.f)); break;
    case VDB_TYPE_DOUBLE: vdb_datetime_from_seconds(&record, truncate_to_int(s->u.d)); break;
    case VDB_TYPE_DATETIME: record = *s->u.tm; break;
    default: {
        int code = vdb_datetime_from_text(&record, s->u.text);
        if (code != 0) vdb_error = code;
        break;
    }
    }
    VdbDateTime* out = has_buffer ? static_cast<VdbDateTime*>(t->u.data) : next_date_record();
    std::memcpy(out, &record, sizeof record);
    t->u.tm = out;
    t->length = VDB_DATETIME_SIZE;
}

void to_text(VdbValue* t, const VdbValue* s, int kind) {
    bool has_buffer = t->length > 0 && t->u.data != nullptr;
    if (kind == VDB_TYPE_CHAR && !has_buffer) {
        t->u.text = s->u.text;
        t->length = s->length;
        return;
    }
    // The text in a buffer of its own first; then into the target's buffer (at
    // most its length characters and a terminator) or left where it is.
    char* text = g_number_text;
    switch (kind) {
    case 0: text[0] = '\0'; break;
    case VDB_TYPE_SMALLINT: std::snprintf(text, kNumberTextSize, "%-d", s->u.i); break;
    case VDB_TYPE_INTEGER: std::snprintf(text, kNumberTextSize, "%-ld", static_cast<long>(s->u.i)); break;
    case VDB_TYPE_REAL: std::snprintf(text, kNumberTextSize, "%-f", static_cast<double>(s->u.f)); break;
    case VDB_TYPE_DOUBLE: std::snprintf(text, kNumberTextSize, "%-lf", s->u.d); break;
    case VDB_TYPE_DATETIME:
        text = next_date_text();
        vdb_text_from_datetime(text, s->u.tm);
        break;
    default: text = s->u.text; break;
    }
    if (has_buffer) {
        auto* buffer = static_cast<char*>(t->u.data);
        size_t n = std::strlen(text);
        if (n > static_cast<size_t>(t->length)) n = static_cast<size_t>(t->length);
        std::memmove(buffer, text, n);
        buffer[n] = '\0';
        t->u.text = buffer;
        return;
    }
    t->u.text = text;
    t->length = static_cast<int>(std::strlen(text));
}

constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Copies min(n, size) bytes; n <= 0 copies nothing.
void copy_bounded(void* dst, const void* src, int n, int size) {
    if (n <= 0) return;
    std::memcpy(dst, src, static_cast<size_t>(n < size ? n : size));
}

// Converts a value to a type and stores it in a buffer of length bytes (for
// texts, length characters and a terminator): 32-bit words for 101 to 103,
// 8 bytes for 104, the date-time record, or the text. Never writes past the
// buffer; types outside 101 to 106 store nothing.
void store_converted(void* buffer, int type, int length, const VdbValue* value) {
    // A number of the buffer's own type converts to itself.
    if (value != nullptr && value->type == type && (type == VDB_TYPE_SMALLINT || type == VDB_TYPE_INTEGER ||
                                                    type == VDB_TYPE_REAL || type == VDB_TYPE_DOUBLE)) {
        copy_bounded(buffer, &value->u, length, type == VDB_TYPE_DOUBLE ? 8 : 4);
        return;
    }
    VdbValue target{};
    target.type = type;
    VdbDateTime record{};
    switch (type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER:
    case VDB_TYPE_REAL:
        vdb_convert(&target, value);
        copy_bounded(buffer, &target.u, length, 4);
        break;
    case VDB_TYPE_DOUBLE:
        vdb_convert(&target, value);
        copy_bounded(buffer, &target.u, length, 8);
        break;
    case VDB_TYPE_DATETIME:
        target.length = VDB_DATETIME_SIZE;
        target.u.tm = &record;
        vdb_convert(&target, value);
        copy_bounded(buffer, &record, length, VDB_DATETIME_SIZE);
        break;
    case VDB_TYPE_CHAR:
        if (length > 0) {
            target.length = length;
            target.u.data = buffer;
            vdb_convert(&target, value);
        } else {
            static_cast<char*>(buffer)[0] = '\0';
        }
        break;
    default: break;
    }
}

}  // namespace

int vdb_convert(VdbValue* target, const VdbValue* source) {
    if (!target) return 1;
    int kind = source_kind(source);
    switch (target->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: to_integer(target, source, kind); break;
    case VDB_TYPE_REAL: to_float(target, source, kind); break;
    case VDB_TYPE_DOUBLE: to_double(target, source, kind); break;
    case VDB_TYPE_DATETIME: to_datetime(target, source, kind); break;
    case VDB_TYPE_CHAR: to_text(target, source, kind); break;
    default: break;
    }
    return 1;
}

int vdb_datetime_from_text(VdbDateTime* record, const char* text) {
    if (!record) return VDB_E_BAD_DATETIME;
    *record = VdbDateTime{};
    if (!text) return VDB_E_BAD_DATETIME;
    static const char* const kForms[] = {"%04d/%02d/%02d %02d.%02d.%02d",
                                         "%04d/%02d/%02d %02d:%02d:%02d",
                                         "%04d%02d%02d%02d%02d%02d"};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool read = false;
    for (const char* form : kForms) {
        if (std::sscanf(text, form, &year, &month, &day, &hour, &minute, &second) == 6) {
            read = true;
            break;
        }
    }
    if (!read) return VDB_E_BAD_DATETIME;
    month -= 1;
    if (month < 0 || month > 11 || day < 1 || day > kMonthDays[month]) return VDB_E_BAD_DATETIME;
    record->sec = second;
    record->min = minute;
    record->hour = hour;
    record->mday = day;
    record->mon = month;
    record->year = year - 1900;
    record->wday = 0;
    record->yday = 0;
    record->isdst = -1;
    return 0;
}

void vdb_text_from_datetime(char* buffer, const VdbDateTime* record) {
    if (!buffer) return;
    if (!record) {
        buffer[0] = '\0';
        return;
    }
    // Fields too wide for their places are cut at the buffer's end.
    char text[80];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", record->year + 1900,
                  record->mon + 1, record->mday, record->hour, record->min, record->sec);
    vdb_str_copy(buffer, text, kDateTextSize);
}

int32_t vdb_seconds_from_datetime(const VdbDateTime* record) {
    if (!record) return -1;
    std::tm tm{};
    tm.tm_sec = record->sec;
    tm.tm_min = record->min;
    tm.tm_hour = record->hour;
    tm.tm_mday = record->mday;
    tm.tm_mon = record->mon;
    tm.tm_year = record->year;
    tm.tm_wday = record->wday;
    tm.tm_yday = record->yday;
    tm.tm_isdst = record->isdst;
    std::time_t t = std::mktime(&tm);
    if (t < INT32_MIN || t > INT32_MAX) return -1;
    return static_cast<int32_t>(t);
}

void vdb_datetime_from_seconds(VdbDateTime* record, int32_t seconds) {
    if (!record) return;
    std::time_t t = seconds;
    std::tm tm{};
    if (!localtime_r(&t, &tm)) {
        *record = VdbDateTime{};
        return;
    }
    record->sec = tm.tm_sec;
    record->min = tm.tm_min;
    record->hour = tm.tm_hour;
    record->mday = tm.tm_mday;
    record->mon = tm.tm_mon;
    record->year = tm.tm_year;
    record->wday = tm.tm_wday;
    record->yday = tm.tm_yday;
    record->isdst = tm.tm_isdst;
}

void vdb_value_from_host(const VdbHostValue* host, VdbValue* value) {
    if (!host || !value) return;
    if ((host->indicator && *host->indicator == -1) || !host->data ||
        (host->length == 0 && host->type != VDB_TYPE_CHAR)) {
        value->type = VDB_TYPE_NULL;
        value->length = 0;
        return;
    }
    switch (host->type) {
    // Fixed-size values are read up to the caller's length and no further.
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER:
    case VDB_TYPE_REAL:
        value->type = host->type;
        value->length = 4;
        value->u = {};
        copy_bounded(&value->u, host->data, host->length, 4);
        break;
    case VDB_TYPE_DOUBLE:
        value->type = host->type;
        value->length = 8;
        value->u = {};
        copy_bounded(&value->u, host->data, host->length, 8);
        break;
    case VDB_TYPE_DATETIME: {
        auto* record = static_cast<VdbDateTime*>(vdb_mem_alloc(sizeof(VdbDateTime)));
        if (!record) return;
        copy_bounded(record, host->data, host->length, VDB_DATETIME_SIZE);
        value->type = host->type;
        value->length = VDB_DATETIME_SIZE;
        value->u.tm = record;
        break;
    }
    case VDB_TYPE_CHAR: {
        char* copy = vdb_str_dup(static_cast<const char*>(host->data));
        if (!copy) return;
        value->type = host->type;
        value->length = static_cast<int>(std::strlen(copy)) + 1;
        value->u.text = copy;
        break;
    }
    default: break;
    }
}

int vdb_host_from_value(VdbHostValue* host, const VdbValue* value) {
    if (!host) return vdb_error;
    if (host->data && host->length > 0) std::memset(host->data, 0, static_cast<size_t>(host->length));
    if (host->indicator) {
        if (value && value->type == VDB_TYPE_NULL) {
            *host->indicator = -1;
            return vdb_error;
        }
        *host->indicator = 0;
    }
    if (!host->data || host->length <= 0) return vdb_error;
    if (value != nullptr && value->type == VDB_TYPE_CHAR && host->type == VDB_TYPE_CHAR && value->u.text != nullptr) {
        // A text into a text buffer is copied as it is (at most the
        // buffer's length, ended after it), as the conversion would.
        const size_t n = std::strlen(value->u.text);
        const size_t room = static_cast<size_t>(host->length);
        std::memmove(host->data, value->u.text, n < room ? n : room);
        static_cast<char*>(host->data)[n < room ? n : room] = '\0';
        return vdb_error;
    }
    store_converted(host->data, host->type, host->length, value);
    return vdb_error;
}

void vdb_value_from_column(const VdbColumn* column, VdbValue* value) {
    if (!value) return;
    *value = VdbValue{};
    if (!column || column->indicator == -1 || !column->value) {
        value->type = VDB_TYPE_NULL;
        return;
    }
    value->type = column->type;
    value->length = column->length;
    switch (column->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER:
    case VDB_TYPE_REAL: std::memcpy(&value->u, column->value, 4); break;
    case VDB_TYPE_DOUBLE: std::memcpy(&value->u, column->value, 8); break;
    case VDB_TYPE_DATETIME: value->u.tm = static_cast<VdbDateTime*>(column->value); break;
    case VDB_TYPE_CHAR: value->u.text = static_cast<char*>(column->value); break;
    default: break;
    }
}

int vdb_column_from_value(VdbColumn* column, const VdbValue* value) {
    if (!column) return vdb_error;
    if (vdb_value_is_null(value)) {
        column->indicator = -1;
        return vdb_error;
    }
    column->indicator = 0;
    if (!column->value) return vdb_error;
    store_converted(column->value, column->type, column->length, value);
    return vdb_error;
}
