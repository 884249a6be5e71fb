// Calculator values: ownership, the text-buffer pool, classification of texts
// as numbers, and the conversions between the value types.
#include "zel/calcvalue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/msgtable.h"
#include "foundation/textutil.h"
#include "screens/amount.h"
#include "screens/options.h"
#include "zel/calc_lex.h"

namespace {

constexpr int kErrBadComparison = 32897;
// Significant digits an integer may have before it is read as a double.
constexpr int kIntegerDigitsMax = 9;
// The largest magnitude a double may have to become an integer.
constexpr double kIntegerLimit = 2147483647.01;

// Freed buffers of CALC_SHORT_BUFFER_SIZE bytes are kept too, so that a short
// text made and dropped in every round of a loop ("v" ## i) does not go to the
// allocator.
static_assert(CALC_POOL_BUFFER_SIZE % CALC_SHORT_BUFFER_SIZE == 0);
static_assert((CALC_SHORT_BUFFER_SIZE & (CALC_SHORT_BUFFER_SIZE - 1)) == 0);

char* g_buffer_pool[CALC_POOL_BUFFERS];
int g_buffer_pool_count = 0;
char* g_short_text_pool[CALC_SHORT_POOL_BUFFERS];
int g_short_text_pool_count = 0;

bool is_text_type(uint32_t type) { return (type & CALC_TEXT_TYPES) != 0 && (type & ~CALC_TEXT_TYPES) == 0; }

// A kept buffer for size bytes (at most CALC_POOL_BUFFER_SIZE) and its room
// in *room; null when none is kept.
char* take_pooled_buffer(size_t size, uint32_t* room) {
    if (size <= CALC_SHORT_BUFFER_SIZE && g_short_text_pool_count > 0) {
        *room = CALC_SHORT_BUFFER_SIZE;
        return g_short_text_pool[--g_short_text_pool_count];
    }
    if (g_buffer_pool_count == 0) return nullptr;
    *room = CALC_POOL_BUFFER_SIZE;
    return g_buffer_pool[--g_buffer_pool_count];
}

void release_text_buffer(char* text, uint32_t size) {
    if (text == nullptr) return;
    if (size == CALC_SHORT_BUFFER_SIZE && g_short_text_pool_count < CALC_SHORT_POOL_BUFFERS) {
        g_short_text_pool[g_short_text_pool_count++] = text;
        return;
    }
    if (size == CALC_POOL_BUFFER_SIZE && g_buffer_pool_count < CALC_POOL_BUFFERS) {
        g_buffer_pool[g_buffer_pool_count++] = text;
        return;
    }
    sm_ffree(text);
}

enum class NumScan { none, empty, integer, real };

// Reads the decimal digits [number, after) and the fraction digits [fraction,
// end) (fraction may be null) as a double when that can be done exactly: all
// digits together fit in 2^53 and the fraction has at most 22 digits. Then
// the digits as a whole number divided by a power of ten, both exact doubles,
// give the correctly rounded value, the same as strtod's. False otherwise.
bool exact_decimal(const char* number, const char* after, const char* fraction, const char* end, double* out) {
    constexpr uint64_t kExactLimit = uint64_t{1} << 53;
    constexpr int kFractionDigitsMax = 22;
    static constexpr double kPowersOfTen[kFractionDigitsMax + 1] = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t digits = 0;
    auto add = [&digits](const char* from, const char* to) {
        for (const char* q = from; q < to; ++q) {
            digits = digits * 10 + static_cast<uint64_t>(*q - '0');
            if (digits >= kExactLimit) return false;
        }
        return true;
    };
    if (!add(number, after)) return false;
    int fraction_digits = 0;
    if (fraction != nullptr) {
        fraction_digits = static_cast<int>(end - fraction);
        if (fraction_digits > kFractionDigitsMax || !add(fraction, end)) return false;
    }
    *out = static_cast<double>(digits) / kPowersOfTen[fraction_digits];
    return true;
}

// Scans a text for a number as the calculator reads field text. For an integer
// *integer is set, for a real number *real.
NumScan value_scan_number(const char* text, int32_t* integer, double* real) {
    // A text whose first byte can begin no number (no digit, blank, sign or
    // decimal character, and not the end) is none at once: the steps below
    // find that at its first byte too.
    if (const char first = *text; first != '\0' && !calc_lex::is_digit(first) && !txt_is_space(first) && first != '+' &&
                                  first != '-' && !calc_is_decimal_point(first)) {
        return NumScan::none;
    }
    switch (calc_plain_number(text, std::strlen(text), integer, real)) {
        case CALC_INTEGER: return NumScan::integer;
        case CALC_DOUBLE: return NumScan::real;
        default: break;
    }
    const char* p = txt_skip_blanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p = txt_skip_blanks(p + 1);
    }
    if (*p == '\0') return NumScan::empty;

    const char* number = p;
    int base = 10;
    long value = 0;
    const char* after = p;
    if (calc_lex::is_digit(*p)) {
        value = txt_strtol_base(&after, &base);
        if (base == 8 && (calc_is_decimal_point(*after) || *after == '8' || *after == '9')) {
            // A leading zero of a decimal number, not an octal prefix.
            after = p;
            value = txt_strtol(&after, 10);
            base = 10;
        }
    } else if (!(calc_is_decimal_point(*p) && calc_lex::is_digit(p[1]))) {
        return NumScan::none;
    }
    // The digits that count: past a base prefix and leading zeros.
    const char* digits = number;
    if (base == 16 || base == 2) digits += 2;
    while (digits < after && *digits == '0') ++digits;
    const long significant = after - digits;
    if ((base == 16 || base == 2) && after == number + 2) return NumScan::none;  // prefix alone

    bool is_real = significant > kIntegerDigitsMax;
    const char* end = after;
    const char* fraction = nullptr;
    if (base == 10 && calc_is_decimal_point(*after)) {
        fraction = after + 1;
        const char* q = fraction;
        while (*q == '0') ++q;
        if (calc_lex::is_digit(*q)) is_real = true;
        while (calc_lex::is_digit(*q)) ++q;
        end = q;
    }
    if (*txt_skip_blanks(end) != '\0') return NumScan::none;

    if (!is_real) {
        *integer = static_cast<int32_t>(static_cast<uint32_t>(negative ? 0ul - static_cast<unsigned long>(value)
                                                                       : static_cast<unsigned long>(value)));
        return NumScan::integer;
    }
    double result = 0;
    if (base == 10 && exact_decimal(number, after, fraction, end, &result)) {
        // Read exactly without the C library.
    } else if (base == 10) {
        // Digits, then the fraction with the C library's point, for strtod.
        std::string copy(number, static_cast<size_t>(after - number));
        if (fraction != nullptr) {
            copy += msg_derived()->locale_decimal;
            copy.append(fraction, static_cast<size_t>(end - fraction));
        }
        result = std::strtod(copy.c_str(), nullptr);
    } else {
        for (const char* q = number + (base == 8 ? 1 : 2); q < after; ++q) {
            int d = std::isdigit(static_cast<unsigned char>(*q)) ? *q - '0'
                                                                  : std::tolower(static_cast<unsigned char>(*q)) - 'a' + 10;
            result = result * base + d;
        }
    }
    *real = negative ? -result : result;
    return NumScan::real;
}

// Field text to a number in place: 0, or CALC_ERR_MISMATCH when it is none.
int field_text_to_number(CalcValue* value) {
    int32_t integer = 0;
    double real = 0;
    int kind = calc_read_number(value->v.text, value->amount_edit, false, &integer, &real);
    if (kind == 0) return CALC_ERR_MISMATCH;
    if (kind == CALC_INTEGER) {
        calc_value_set_integer(value, integer);
    } else {
        calc_value_set_double(value, real);
    }
    return 0;
}

bool text_is_yes(const char* text) {
    const MsgDerived* derived = msg_derived();
    return text != nullptr && text[0] != '\0' && (text[0] == derived->yes || text[0] == derived->yes_upper);
}

void set_type(CalcValue* value, uint32_t type) { value->type = (value->type & CALC_NO_EXPAND) | type; }

// The placeholder result of a call in check-only mode takes any type, empty.
bool placeholder_to(CalcValue* value, uint32_t type) {
    if (calc_type(value) != CALC_PLACEHOLDER) return false;
    value->type &= CALC_NO_EXPAND;
    value->v.raw = 0;
    switch (type) {
        case CALC_LOGICAL: calc_value_set_logical(value, false); break;
        case CALC_DOUBLE: calc_value_set_double(value, 0); break;
        case CALC_STRING: calc_value_set_string(value, ""); break;
        default: calc_value_set_integer(value, 0); break;
    }
    return true;
}

}  // namespace

// ---- Ownership ------------------------------------------------------------------

void calc_value_release(CalcValue* value) {
    uint32_t type = calc_type(value);
    if (is_text_type(type)) {
        release_text_buffer(value->v.text, value->buffer_size);
    } else if ((type & CALC_REFERENCE_TYPES) != 0 && value->v.ref != nullptr) {
        calc_ref_record_free(value->v.ref);
    }
    value->v.raw = 0;
    value->amount_edit = nullptr;
    value->type = 0;
    value->buffer_size = 0;
}

char* calc_value_buffer(CalcValue* value, size_t size) {
    if (size == 0) size = 1;
    uint32_t type = calc_type(value);
    bool has_text = is_text_type(type) && value->v.text != nullptr;
    if (has_text && value->buffer_size >= size) return value->v.text;

    char* buffer = nullptr;
    uint32_t buffer_size = 0;
    if (size <= CALC_POOL_BUFFER_SIZE) {
        // A short text takes a kept buffer when one is free; otherwise it
        // gets a new one below.
        buffer = take_pooled_buffer(size, &buffer_size);
    }
    if (buffer == nullptr) {
        if (size > UINT32_MAX) return nullptr;
        // A short text gets room to the next multiple of 32 bytes, so that a
        // join that lengthens it a little ("v" ## i) keeps its buffer.
        const size_t room =
            size <= CALC_POOL_BUFFER_SIZE ? (size + CALC_SHORT_BUFFER_SIZE - 1) & ~(CALC_SHORT_BUFFER_SIZE - 1) : size;
        buffer = static_cast<char*>(sm_fmalloc(room));
        if (buffer == nullptr) return nullptr;
        buffer_size = static_cast<uint32_t>(room);
    }
    if (has_text) {
        // The old buffer is smaller than the new one, so its text fits.
        size_t length = std::strlen(value->v.text);
        std::memcpy(buffer, value->v.text, length + 1);
        release_text_buffer(value->v.text, value->buffer_size);
    } else {
        buffer[0] = '\0';
        if ((type & CALC_REFERENCE_TYPES) != 0) calc_value_free(value);
        value->amount_edit = nullptr;
        set_type(value, CALC_FIELD_TEXT);
    }
    value->v.text = buffer;
    value->buffer_size = buffer_size;
    return buffer;
}

int calc_value_set_text(CalcValue* value, const char* text, size_t length, uint32_t type) {
    if (text == nullptr) {
        text = "";
        length = 0;
    }
    uint32_t old_type = calc_type(value);
    // The text may lie in the value's own buffer: then it is copied aside first.
    const bool own_text = is_text_type(old_type) && value->v.text != nullptr && value->buffer_size > 0 &&
                          text >= value->v.text && text < value->v.text + value->buffer_size;
    if (!own_text) {
        if (!is_text_type(old_type)) {
            uint32_t flags = value->type & CALC_NO_EXPAND;
            calc_value_free(value);
            value->type = flags;
        }
        char* buffer = calc_value_buffer(value, length + 1);
        if (buffer == nullptr) return SM_MALLOC;
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        value->amount_edit = nullptr;
        set_type(value, type);
        return 0;
    }
    std::string copy(text, length);
    if (!is_text_type(old_type)) {
        // Give up a number or reference, so that the buffer is fresh.
        uint32_t flags = value->type & CALC_NO_EXPAND;
        calc_value_free(value);
        value->type = flags;
    }
    char* buffer = calc_value_buffer(value, copy.size() + 1);
    if (buffer == nullptr) return SM_MALLOC;
    std::memcpy(buffer, copy.data(), copy.size());
    buffer[copy.size()] = '\0';
    value->amount_edit = nullptr;
    set_type(value, type);
    return 0;
}

int calc_value_set_string(CalcValue* value, const char* text, uint32_t type) {
    return calc_value_set_text(value, text, text != nullptr ? std::strlen(text) : 0, type);
}

void calc_value_set_double(CalcValue* value, double real) {
    uint32_t flags = value->type & CALC_NO_EXPAND;
    calc_value_free(value);
    value->v.real = real;
    value->type = flags | CALC_DOUBLE;
}

void calc_value_set_logical(CalcValue* value, bool truth) {
    uint32_t flags = value->type & CALC_NO_EXPAND;
    calc_value_free(value);
    value->v.integer = truth ? 1 : 0;
    value->type = flags | CALC_LOGICAL;
}

void calc_value_move(CalcValue* to, CalcValue* from) {
    if (to == from) return;
    calc_value_free(to);
    *to = *from;
    *from = CalcValue{};
}

// ---- Classification ----------------------------------------------------------------

void calc_amount_edit_data(const unsigned char* item, unsigned char* out) {
    std::memset(out, 0, AMT_EDIT_SIZE);
    size_t length = item[0] > 2 ? static_cast<size_t>(item[0]) - 2 : 0;
    if (length > AMT_EDIT_SIZE) length = AMT_EDIT_SIZE;
    std::memcpy(out, item + 2, length);
}

bool calc_is_decimal_point(int c) {
    if (c == '.') return true;
    if (c == '\0') return false;
    const MsgDerived* derived = msg_derived();
    return c == derived->decimal || c == derived->locale_decimal;
}

int calc_plain_number(const char* text, size_t length, int32_t* integer, double* real) {
    size_t i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative) ++i;
    const size_t digits = length - i;
    if (digits == 0 || digits > 15 || (text[i] == '0' && digits > 1)) return 0;
    int64_t value = 0;
    for (; i < length; ++i) {
        if (!calc_lex::is_digit(text[i])) return 0;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (digits <= static_cast<size_t>(kIntegerDigitsMax)) {
        *integer = static_cast<int32_t>(value);
        return CALC_INTEGER;
    }
    *real = static_cast<double>(value);
    return CALC_DOUBLE;
}

int calc_number_kind(const char* text, const unsigned char* amount_edit) {
    if (amount_edit != nullptr) return CALC_DOUBLE;
    if (text == nullptr) return CALC_FIELD_TEXT;
    int32_t integer = 0;
    double real = 0;
    // (The scanner reads plain digits first.)
    switch (value_scan_number(text, &integer, &real)) {
        case NumScan::integer: return CALC_INTEGER;
        case NumScan::real: return CALC_DOUBLE;
        default: return CALC_FIELD_TEXT;
    }
}

bool calc_field_text_read_number(CalcValue* value) {
    if (calc_type(value) != CALC_FIELD_TEXT || value->amount_edit != nullptr || value->v.text == nullptr) return false;
    int32_t integer = 0;
    double real = 0;
    switch (value_scan_number(value->v.text, &integer, &real)) {
        case NumScan::integer: calc_value_set_integer(value, integer); return true;
        case NumScan::real: calc_value_set_double(value, real); return true;
        default: return false;
    }
}

int calc_read_number(const char* text, const unsigned char* amount_edit, bool strip_locale, int32_t* integer,
                     double* real) {
    if (text == nullptr) text = "";
    // Plain digits read the same under every setting (see calc_plain_number).
    if (amount_edit == nullptr && !strip_locale) {
        if (const int kind = calc_plain_number(text, std::strlen(text), integer, real); kind != 0) return kind;
    }
    // Only a text whose amount punctuation is stripped needs a copy.
    std::string copy;
    if (amount_edit != nullptr || strip_locale) {
        copy = text;
        if (amount_edit != nullptr) {
            unsigned char edit[AMT_EDIT_SIZE];
            calc_amount_edit_data(amount_edit, edit);
            fld_amount_strip(copy.data(), edit);
        } else {
            fld_amount_strip(copy.data(), nullptr);
        }
        text = copy.c_str();
    }
    switch (value_scan_number(text, integer, real)) {
        case NumScan::empty: *integer = 0; return CALC_INTEGER;
        case NumScan::integer: return CALC_INTEGER;
        case NumScan::real: return CALC_DOUBLE;
        default: return 0;
    }
}

// ---- Conversions ------------------------------------------------------------------

int calc_to_logical(CalcValue* value) {
    if (placeholder_to(value, CALC_LOGICAL)) return 0;
    switch (calc_type(value)) {
        case CALC_LOGICAL: return 0;
        case CALC_INTEGER: calc_value_set_logical(value, value->v.integer != 0); return 0;
        case CALC_DOUBLE: calc_value_set_logical(value, value->v.real != 0); return 0;
        case CALC_FIELD_TEXT: {
            int32_t integer = 0;
            double real = 0;
            int kind = calc_read_number(value->v.text, value->amount_edit, false, &integer, &real);
            bool truth = kind == CALC_INTEGER ? integer != 0 : kind == CALC_DOUBLE ? real != 0 : text_is_yes(value->v.text);
            calc_value_set_logical(value, truth);
            return 0;
        }
        default: return CALC_ERR_MISMATCH;
    }
}

int calc_to_integer(CalcValue* value) {
    if (placeholder_to(value, CALC_INTEGER)) return 0;
    if (calc_type(value) == CALC_FIELD_TEXT) {
        int32_t integer = 0;
        double real = 0;
        int kind = calc_read_number(value->v.text, value->amount_edit, false, &integer, &real);
        if (kind == 0) return CALC_ERR_MISMATCH;
        if (kind == CALC_INTEGER) {
            calc_value_set_integer(value, integer);
            return 0;
        }
        if (!(std::fabs(real) <= kIntegerLimit) || real != std::trunc(real)) return CALC_ERR_MISMATCH;
        calc_value_set_integer(value, static_cast<int32_t>(real));
        return 0;
    }
    switch (calc_type(value)) {
        case CALC_INTEGER: return 0;
        case CALC_LOGICAL: set_type(value, CALC_INTEGER); return 0;
        case CALC_DOUBLE: {
            double real = value->v.real;
            if (!(std::fabs(real) <= kIntegerLimit) || real != std::trunc(real)) return CALC_ERR_MISMATCH;
            calc_value_set_integer(value, static_cast<int32_t>(real));
            return 0;
        }
        default: return CALC_ERR_MISMATCH;
    }
}

int calc_to_double(CalcValue* value) {
    if (placeholder_to(value, CALC_DOUBLE)) return 0;
    switch (calc_type(value)) {
        case CALC_DOUBLE: return 0;
        case CALC_INTEGER:
        case CALC_LOGICAL: calc_value_set_double(value, value->v.integer); return 0;
        case CALC_FIELD_TEXT: {
            int error = field_text_to_number(value);
            if (error != 0) return error;
            if (calc_type(value) == CALC_INTEGER) calc_value_set_double(value, value->v.integer);
            return 0;
        }
        default: return CALC_ERR_MISMATCH;
    }
}

int calc_to_number(CalcValue* value) {
    if (placeholder_to(value, CALC_INTEGER)) return 0;
    switch (calc_type(value)) {
        case CALC_DOUBLE:
        case CALC_INTEGER: return 0;
        case CALC_LOGICAL: set_type(value, CALC_INTEGER); return 0;
        case CALC_FIELD_TEXT: return field_text_to_number(value);
        default: return CALC_ERR_MISMATCH;
    }
}

int calc_to_string(CalcValue* value) {
    if (placeholder_to(value, CALC_STRING)) return 0;
    char digits[32];
    switch (calc_type(value)) {
        case CALC_STRING: return 0;
        case CALC_FIELD_TEXT: set_type(value, CALC_STRING); value->amount_edit = nullptr; return 0;
        case CALC_INTEGER:
        case CALC_LOGICAL: {
            // Decimal digits with '-' for negatives, as "%d" writes them.
            auto written = std::to_chars(digits, digits + sizeof digits, value->v.integer);
            return calc_value_set_text(value, digits, static_cast<size_t>(written.ptr - digits), CALC_STRING);
        }
        case CALC_DOUBLE: {
            if (calc_double_digits(value, digits, sizeof digits)) return calc_value_set_string(value, digits);
            const char* text = fld_double_format(value->v.real, nullptr, opt_get(DECIMAL_PLACES), 0, nullptr);
            return calc_value_set_string(value, text);
        }
        default: return CALC_ERR_MISMATCH;
    }
}

bool calc_double_digits(const CalcValue* value, char* out, size_t size) {
    return calc_type(value) == CALC_DOUBLE && calc_real_digits(value->v.real, out, size);
}

// fld_double_format writes a whole number below 1e15 as its digits and adds a
// decimal character and zeros only for decimal places above 0. The option is
// read in the table itself: this test runs for every number a call passes.
const int* const calc_digits_detail::option_table = opt_table();

bool calc_double_is_digits(const CalcValue* value) {
    return calc_type(value) == CALC_DOUBLE && calc_real_is_digits(value->v.real);
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of pair (below 100) at out.
inline void put_pair(char* out, uint32_t pair) { std::memcpy(out, kDigitPairs + pair * 2, 2); }

// Writes the eight digits of eight (below 1e8), leading zeros included, at out.
inline void put_eight(char* out, uint32_t eight) {
    const uint32_t high = eight / 10000;
    const uint32_t low = eight % 10000;
    put_pair(out, high / 100);
    put_pair(out + 2, high % 100);
    put_pair(out + 4, low / 100);
    put_pair(out + 6, low % 100);
}

// Writes the digits of value (below 1e8) without leading zeros at out; their count.
inline size_t put_leading(char* out, uint32_t value) {
    size_t count = 1;
    for (uint32_t power = 10; count < 8 && value >= power; power *= 10) ++count;
    char* end = out + count;
    while (value >= 100) {
        end -= 2;
        put_pair(end, value % 100);
        value /= 100;
    }
    if (value >= 10) {
        put_pair(end - 2, value);
    } else {
        end[-1] = static_cast<char>('0' + value);
    }
    return count;
}

}  // namespace

namespace {

inline size_t integer_digits(long long whole, char* out) {
    // The digits of a whole number below 1e15, '-' before a negative one, as
    // "%lld" writes them: the part above the last eight digits first, then
    // those eight, in 32-bit steps.
    size_t length = 0;
    uint64_t rest = static_cast<uint64_t>(whole);
    if (whole < 0) {
        out[length++] = '-';
        rest = 0 - rest;
    }
    constexpr uint64_t kEight = 100000000;
    if (rest < kEight) {
        length += put_leading(out + length, static_cast<uint32_t>(rest));
    } else {
        length += put_leading(out + length, static_cast<uint32_t>(rest / kEight));
        put_eight(out + length, static_cast<uint32_t>(rest % kEight));
        length += 8;
    }
    out[length] = '\0';
    return length;
}

}  // namespace

size_t calc_whole_digits(double real, char* out) {
    if (!calc_real_is_digits(real)) return 0;
    return integer_digits(static_cast<long long>(real), out);
}

size_t calc_integer_digits(long long whole, char* out) { return integer_digits(whole, out); }

namespace calc_digits_detail {

const double exact_powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double real_parts_near_half(double magnitude, double power, double scaled) {
    return std::fma(magnitude, power, -scaled);
}

}  // namespace calc_digits_detail

namespace {

// The last of the fifteen digits of rounded that the text keeps (0 to 14):
// trailing zeros of the fraction (the last k digits) are dropped.
int real_last_kept(long long rounded, int k) {
    int last = 14;
    while (last > 14 - k && last > 0 && rounded % 10 == 0) {
        rounded /= 10;
        --last;
    }
    return last;
}

// Writes the text of the parts real_parts found; its length.
size_t real_parts_text(bool negative, long long rounded, int k, char* out) {
    // The fifteen digits, then the point k digits from the right (zeros
    // before them when k is above 14), trailing zeros of the fraction dropped.
    char digits[16];
    auto whole = static_cast<unsigned long long>(rounded);
    digits[0] = static_cast<char>('0' + whole / 100000000000000ULL);
    whole %= 100000000000000ULL;
    for (int d = 13; d >= 1; d -= 2) {
        const unsigned pair = static_cast<unsigned>(whole % 100);
        whole /= 100;
        digits[d] = kDigitPairs[pair * 2];
        digits[d + 1] = kDigitPairs[pair * 2 + 1];
    }
    int last = 14;   // the last digit kept
    while (last > 14 - k && last > 0 && digits[last] == '0') --last;
    char* p = out;
    if (negative) *p++ = '-';
    const int integer_digits = 15 - k;   // may be zero or less
    if (integer_digits <= 0) {
        *p++ = '0';
        *p++ = '.';
        for (int z = 0; z < -integer_digits; ++z) *p++ = '0';
        for (int d = 0; d <= last; ++d) *p++ = digits[d];
    } else {
        for (int d = 0; d < integer_digits; ++d) *p++ = digits[d];
        if (last >= integer_digits) {
            *p++ = '.';
            for (int d = integer_digits; d <= last; ++d) *p++ = digits[d];
        }
    }
    *p = '\0';
    return static_cast<size_t>(p - out);
}

// calc_real_text by arithmetic: the fifteen significant digits of |real| are
// n = round(|real| * 10^k) for the k that puts n in [10^14, 10^15), and the
// text is n with a point k digits from its right. The product's rounding
// error is known exactly (a fused multiply-add), so the side of the half on
// which the exact product lies is known too; and n / 10^k, a division of
// two exact numbers, is the nearest double to the text's value. 0 for an
// exact half, a product near a power of ten, or a number outside plain
// notation: the caller then writes the text the slow way.
size_t real_text_by_arithmetic(double real, char* out, double* reads_as) {
    long long rounded = 0;
    int k = 0;
    if (!calc_digits_detail::real_parts(real, &rounded, &k, reads_as)) return 0;
    return real_parts_text(real < 0, rounded, k, out);
}

// Whether the settings make calc_real_text write fifteen significant digits
// in plain notation (see there).
inline bool real_text_settings() {
    if (calc_digits_detail::option_table[DECIMAL_PLACES] != PLACES_VARIABLE) return false;
    const MsgDerived* derived = msg_derived();
    return derived->decimal == '.' && derived->locale_decimal == '.';
}

}  // namespace

namespace calc_digits_detail {

// The length of the text real_parts_text writes where the last digit is 0.
size_t real_parts_length_zeros(bool negative, long long rounded, int k) {
    const int last = real_last_kept(rounded, k);
    const int integer_digits = 15 - k;
    size_t length = negative ? 1 : 0;
    if (integer_digits <= 0) return length + 2 + static_cast<size_t>(-integer_digits) + static_cast<size_t>(last + 1);
    length += static_cast<size_t>(integer_digits);
    if (last >= integer_digits) length += 1 + static_cast<size_t>(last - integer_digits + 1);
    return length;
}

}  // namespace calc_digits_detail

size_t calc_real_text(double real, char* out, double* reads_as) {
    // fld_double_format writes "%.15g", moves an exponent into the digits,
    // puts the configured decimal character for the C library's point and,
    // with decimal places variable, drops trailing zeros, which "%.15g" has
    // none of. std::to_chars with a precision writes what printf writes in
    // the "C" locale.
    if (!std::isfinite(real) || !real_text_settings()) return 0;
    if (const size_t length = real_text_by_arithmetic(real, out, reads_as); length != 0) return length;
    const auto written = std::to_chars(out, out + kRealTextRoom - 1, real, std::chars_format::general, 15);
    if (written.ec != std::errc()) return 0;
    const size_t length = static_cast<size_t>(written.ptr - out);
    if (std::memchr(out, 'e', length) != nullptr) return 0;
    out[length] = '\0';
    // Every reader of a number text rounds its decimal value to the nearest
    // double, as std::from_chars does.
    if (std::from_chars(out, written.ptr, *reads_as).ec != std::errc()) return 0;
    return length;
}

size_t calc_real_text_later(double real, double* reads_as) {
    long long rounded = 0;
    int k = 0;
    if (!std::isfinite(real) || !real_text_settings()) return 0;
    if (!calc_digits_detail::real_parts(real, &rounded, &k, reads_as)) return 0;
    return calc_digits_detail::real_parts_length(real < 0, rounded, k);
}

bool calc_real_text_plain() { return real_text_settings(); }

size_t calc_real_text_now(double real, char* out) {
    double reads_as = 0;
    return real_text_by_arithmetic(real, out, &reads_as);
}

bool calc_real_digits(double real, char* out, size_t size) {
    return size >= kWholeDigitsRoom && calc_whole_digits(real, out) != 0;
}

int calc_to_type(CalcValue* value, uint32_t type) {
    switch (type) {
        case CALC_LOGICAL: return calc_to_logical(value);
        case CALC_INTEGER: return calc_to_integer(value);
        case CALC_DOUBLE: return calc_to_double(value);
        case CALC_STRING: return calc_to_string(value);
        case CALC_NUMBER_TYPES: return calc_to_number(value);
        case CALC_FIELD_TEXT: return calc_type(value) == CALC_FIELD_TEXT ? 0 : calc_to_string(value);
        default: return CALC_ERR_MISMATCH;
    }
}

int calc_match(CalcValue* a, CalcValue* b, CalcValue** failed) {
    auto fail = [&](CalcValue* which, int error) {
        if (failed != nullptr) *failed = which;
        return error;
    };
    auto convert = [&](CalcValue* which, int (*to)(CalcValue*)) {
        int error = to(which);
        return error != 0 ? fail(which, error) : 0;
    };
    if (calc_type(a) == CALC_PLACEHOLDER) placeholder_to(a, calc_type(b) == CALC_PLACEHOLDER ? CALC_INTEGER : calc_type(b));
    if (calc_type(b) == CALC_PLACEHOLDER) placeholder_to(b, calc_type(a));
    uint32_t ta = calc_type(a);
    uint32_t tb = calc_type(b);
    auto is_value = [](uint32_t t) {
        return t == CALC_FIELD_TEXT || t == CALC_DOUBLE || t == CALC_LOGICAL || t == CALC_STRING || t == CALC_INTEGER;
    };
    if (!is_value(ta)) return fail(a, kErrBadComparison);
    if (!is_value(tb)) return fail(b, kErrBadComparison);
    if (ta == tb && ta != CALC_FIELD_TEXT) return 0;

    if (ta == CALC_FIELD_TEXT && tb == CALC_FIELD_TEXT) {
        int ka = calc_number_kind(a->v.text, a->amount_edit);
        int kb = calc_number_kind(b->v.text, b->amount_edit);
        if (ka == CALC_FIELD_TEXT || kb == CALC_FIELD_TEXT) {
            calc_to_string(a);
            calc_to_string(b);
            return 0;
        }
        int (*to)(CalcValue*) = (ka == CALC_INTEGER && kb == CALC_INTEGER) ? calc_to_integer : calc_to_double;
        int error = convert(a, to);
        return error != 0 ? error : convert(b, to);
    }
    if (ta == CALC_FIELD_TEXT || tb == CALC_FIELD_TEXT) {
        CalcValue* text = ta == CALC_FIELD_TEXT ? a : b;
        CalcValue* other = ta == CALC_FIELD_TEXT ? b : a;
        switch (calc_type(other)) {
            case CALC_STRING: return convert(text, calc_to_string);
            case CALC_DOUBLE: return convert(text, calc_to_double);
            case CALC_LOGICAL: return convert(text, calc_to_logical);
            default: {  // integer
                int error = convert(text, calc_to_number);
                if (error != 0) return error;
                if (calc_type(text) == CALC_DOUBLE) calc_to_double(other);
                return 0;
            }
        }
    }
    if (ta == CALC_STRING) return fail(b, CALC_ERR_MISMATCH);
    if (tb == CALC_STRING) return fail(a, CALC_ERR_MISMATCH);
    if (ta == CALC_LOGICAL || tb == CALC_LOGICAL) {
        int error = convert(a, calc_to_logical);
        return error != 0 ? error : convert(b, calc_to_logical);
    }
    int error = convert(a, calc_to_double);
    return error != 0 ? error : convert(b, calc_to_double);
}

int calc_compare(const CalcValue* a, const CalcValue* b) {
    switch (calc_type(a)) {
        case CALC_STRING:
        case CALC_FIELD_TEXT: {
            const unsigned char* x = reinterpret_cast<const unsigned char*>(a->v.text != nullptr ? a->v.text : "");
            const unsigned char* y = reinterpret_cast<const unsigned char*>(b->v.text != nullptr ? b->v.text : "");
            while (*x != 0 && *x == *y) {
                ++x;
                ++y;
            }
            return *x < *y ? -1 : *x > *y ? 1 : 0;
        }
        case CALC_DOUBLE: {
            double difference = a->v.real - b->v.real;
            return difference < 0 ? -1 : difference > 0 ? 1 : 0;
        }
        default:
            return a->v.integer < b->v.integer ? -1 : a->v.integer > b->v.integer ? 1 : 0;
    }
}
