// Small text services shared by the runtime's command interpreters; see
// textutil.h and sm_text.h.
#include "foundation/textutil.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cstring>

#include "foundation/oshooks.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "sm_exec.h"
#include "zel/calc.h"
#include "zel/calc_engine.h"

namespace {

constexpr int kNameCompareLimit = 4000;

bool is_space(char c) { return txt_is_space(static_cast<unsigned char>(c)); }
// The C library's character tests accept only unsigned char values and EOF, so a char that may be
// negative is converted first.
bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A character that ends a name: the end, white space, or punctuation other than
// "$", "." and "_".
bool ends_name(char c) {
    if (c == '\0' || is_space(c)) return true;
    return c != '$' && c != '.' && c != '_' && sm_ispunct(static_cast<unsigned char>(c));
}

// The decimal point of the C library's current locale.
int locale_decimal_point() {
    const std::lconv* conv = std::localeconv();
    if (conv != nullptr && conv->decimal_point != nullptr && conv->decimal_point[0] != '\0')
        return static_cast<unsigned char>(conv->decimal_point[0]);
    return '.';
}

// Reads decimal digits at p into *value, stopping the growth above INT_MAX so that
// long runs cannot overflow; returns the position after the digits.
const char* textutil_read_decimal(const char* p, long long* value) {
    long long n = 0;
    while (txt_is_digit(*p)) {
        // The last step taken starts from at most INT_MAX, so n stays below 21474836480, which
        // fits a long long, and callers still see that the number is too large. The remaining
        // digits are consumed without being counted, which lets the caller test the character that
        // really ends the run.
        if (n <= INT_MAX) n = n * 10 + (*p - '0');
        ++p;
    }
    *value = n;
    return p;
}

// The value text of the item reference at the cursor, within its substring, in
// buffer (256 bytes); null when the reference does not resolve. The cursor moves
// past the reference.
const char* ref_value(const char** cursor, int field, int occurrence, char* buffer) {
    ItemRefParse parse{};
    if (fld_ref_parse(&parse, cursor, field, occurrence, REF_READ) != 0 || parse.result == nullptr) return nullptr;
    const char* text = txt_ref_value_text(parse.result, buffer);
    // The text lies in the caller's buffer and not in the reference, so it outlives this release.
    fld_ref_free(parse.result, 1);
    return text;
}

// The value of an item reference at the cursor read as a number; -1 when it does
// not resolve.
int ref_int_value(const char** cursor, int field, int occurrence) {
    char buffer[REF_VALUE_MAX + 1];
    const char* text = ref_value(cursor, field, occurrence, buffer);
    if (text == nullptr) return -1;
    // Moves only the local pointer through the value; the caller's cursor stays just behind the
    // reference.
    return txt_parse_int(&text);
}

// The text of an item reference at the cursor, at most `length` characters into
// buffer (not terminated); its count, or -1 when it does not resolve.
int ref_text_value(const char** cursor, char* out, int length, int field, int occurrence) {
    char buffer[REF_VALUE_MAX + 1];
    const char* text = ref_value(cursor, field, occurrence, buffer);
    if (text == nullptr) return -1;
    int n = static_cast<int>(std::strlen(text));
    // A negative length counts as 0, which keeps it from reaching memcpy as a huge size.
    if (n > length) n = length > 0 ? length : 0;
    if (n > 0) std::memcpy(out, text, static_cast<size_t>(n));
    return n;
}

// Letters beyond "F" get values up to 35 whatever the base is; the caller must refuse a digit that
// is not below its base.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---- Comparison and tables -------------------------------------------------------

int txt_strnicmp(const char* a, const char* b, int n) {
    for (int i = 0; n < 0 || i < n; ++i) {
        int ca = sm_toupper(static_cast<unsigned char>(a[i]));
        int cb = sm_toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        // Reached only with equal characters, so both texts end here. This is what stops the loop
        // when n is negative.
        if (cb == 0) return 0;
    }
    return 0;
}

int txt_name_cmp(const char* a, const char* b) {
    if (opt_get(FCASE) != 0) return std::strcmp(a, b);
    return txt_strnicmp(a, b, kNameCompareLimit);
}

const SymbolEntry* sym_find_name(const char* name, const SymbolEntry* table) {
    const SymbolEntry* row = table;
    for (; row->name != nullptr; ++row)
        if (name != nullptr && std::strcmp(row->name, name) == 0) return row;
    // A miss gives the end row and not a null pointer, so callers recognise it by the null name
    // and may still read the row's value.
    return row;
}

const SymbolEntry* sym_find_name_nocase(const char* name, const SymbolEntry* table) {
    const SymbolEntry* row = table;
    for (; row->name != nullptr; ++row)
        if (name != nullptr && txt_strnicmp(name, row->name, -1) == 0) return row;
    return row;
}

const SymbolEntry* sym_find_value(int32_t value, const SymbolEntry* table) {
    const SymbolEntry* row = table;
    for (; row->name != nullptr; ++row)
        if (row->value == value) return row;
    return row;
}

int sym_int_compare(const void* a, const void* b) {
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    // Compares instead of subtracting, since a difference such as INT_MIN - 1 would overflow.
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- Parsing ---------------------------------------------------------------------

const char* txt_skip_blanks(const char* text) {
    if (text == nullptr) return nullptr;
    while (is_space(*text)) ++text;
    return text;
}

int txt_parse_int(const char** cursor) {
    const char* p = txt_skip_blanks(*cursor);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    unsigned value = 0;  // wraps like a 32-bit register on absurdly long numbers
    while (txt_is_digit(*p)) value = value * 10 + static_cast<unsigned>(*p++ - '0');
    // The test for the end comes first, so that a decimal character of 0 could not match the
    // terminator and carry p past it. "-12.75" gives -12: the fraction is dropped without
    // rounding.
    if (*p != '\0' && static_cast<unsigned char>(*p) == amt_decimal_char(nullptr)) {
        ++p;
        while (txt_is_digit(*p)) ++p;
    }
    *cursor = p;
    // Negating as unsigned avoids signed overflow: "-2147483648" comes out as INT_MIN.
    return static_cast<int>(negative ? 0u - value : value);
}

int txt_parse_int_or_ref(const char** cursor, int field, int occurrence) {
    const char* p = txt_skip_blanks(*cursor);
    // Only the first character decides, so a sign with no digits behind it is still taken as a
    // number and gives 0.
    if (*p == '+' || *p == '-' || txt_is_digit(*p)) {
        *cursor = p;
        return txt_parse_int(cursor);
    }
    *cursor = p;
    return ref_int_value(cursor, field, occurrence);
}

int txt_parse_int_list(const char** cursor, int* values, int* signs, int field,
                       int occurrence, int count) {
    const char* p = txt_skip_blanks(*cursor);
    bool parenthesised = *p == '(';
    if (parenthesised) ++p;
    int n = 0;
    while (n < count) {
        p = txt_skip_blanks(p);
        if (*p == ')') break;
        // The sign is taken off here and reported apart from the value, so "(+2, -3, 4)" gives the
        // values 2, 3, 4 and the signs 1, -1, 0. A second sign goes to the number parser, so "--3"
        // reads as -3 and ends the list.
        int sign = 0;
        if (*p == '+') sign = 1, ++p;
        else if (*p == '-') sign = -1, ++p;
        int value = txt_parse_int_or_ref(&p, field, occurrence);
        // An unresolved reference also arrives as -1 and so ends the list in the same way as a
        // negative number; the values read before it are kept.
        if (value < 0) break;
        values[n] = value;
        signs[n] = sign;
        ++n;
        p = txt_skip_blanks(p);
        // When the list is full, the comma is left unread. With count 2, "1,2,3" returns 2 with
        // the cursor at ",3", while "(1,2,3)" is refused below because no ")" follows.
        if (*p != ',' || n == count) break;
        ++p;
    }
    if (parenthesised) {
        p = txt_skip_blanks(p);
        if (*p != ')') return -1;
        ++p;
    }
    *cursor = p;
    return n;
}

int txt_number_length(const char* text) {
    const char* start = txt_skip_blanks(text);
    if (start == nullptr) return 0;
    const char* p = start;
    if (*p == '+' || *p == '-') ++p;
    // At least one hex digit is required after the prefix. A bare "0x" falls to the decimal
    // branch, which reads the "0" and then fails on the "x" at the terminator test.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && is_hex_digit(p[2])) {
        p += 2;
        while (is_hex_digit(*p)) ++p;
    } else {
        int digits = 0;
        while (txt_is_digit(*p)) ++p, ++digits;
        int c = static_cast<unsigned char>(*p);
        if (c != 0 && (c == amt_decimal_char(nullptr) || c == locale_decimal_point())) {
            ++p;
            while (txt_is_digit(*p)) ++p, ++digits;
        }
        // Digits on either side of the point are counted together, so ".5" and "5." are literals
        // while a lone "." is not.
        if (digits == 0) return 0;
    }
    if (*p != '\0' && !is_space(*p) && *p != ')' && *p != ',' && *p != '}') return 0;
    // Counted from the first character that is not white space: " -12.5," gives 5. A caller that
    // copies the literal must therefore skip the white space itself, as txt_parse_value_arg does.
    return static_cast<int>(p - start);
}

int txt_name_length(const char* text) {
    if (text == nullptr || txt_is_digit(*text)) return 0;
    int n = 0;
    while (!ends_name(text[n])) ++n;
    return n;
}

int txt_parse_name_or_number(const char** cursor, char* buffer, int base) {
    const char* start = txt_skip_blanks(*cursor);
    if (start == nullptr) return -1;
    const char* p = start;
    int result = -1;
    if (*p == '#') {
        ++p;
        int sign = 0;
        if (*p == '+') sign = 1, ++p;
        else if (*p == '-') sign = -1, ++p;
        if (!txt_is_digit(*p)) return -1;
        long long n = 0;
        p = textutil_read_decimal(p, &n);
        if (!ends_name(*p)) return -1;
        // Only the unsigned "#0" is refused; "#+0" and "#-0" both give base.
        if (sign == 0 && n == 0) return -1;
        // Computed as a long long, so that adding base cannot overflow before the range test. With
        // base 5, "#+2" gives 7, "#-2" gives 3, and "#-7" gives -2, which is refused.
        long long number = sign == 0 ? n : base + sign * n;
        if (number < 0 || number > INT_MAX) return -1;
        result = static_cast<int>(number);
    } else if (*p == '*') {
        ++p;
        result = 0;
    } else {
        bool at = *p == '@';
        if (at) ++p;
        int length = txt_name_length(p);
        if (length == 0) return -1;
        p += length;
        result = at ? 254 : 0;
    }
    if (buffer != nullptr) {
        // The copy starts at the designation's first character, so a leading "#" or "@" is kept in
        // it. Cutting the copy does not shorten what the cursor passes.
        size_t length = static_cast<size_t>(p - start);
        if (length > TXT_DESIGNATION_MAX) length = TXT_DESIGNATION_MAX;
        std::memcpy(buffer, start, length);
        buffer[length] = '\0';
    }
    *cursor = p;
    return result;
}

int txt_parse_window_ref(const char** cursor, char* buffer) {
    const char* p = txt_skip_blanks(*cursor);
    if (p == nullptr) return -1;
    if (*p == '#') {
        // An empty buffer tells the caller that the result is a window number: "#0" and a name
        // both return 0, but a name leaves text in the buffer.
        buffer[0] = '\0';
        ++p;
        if (*p == '+') return -1;
        bool below_top = *p == '-';
        if (below_top) ++p;
        if (!txt_is_digit(*p)) return -1;
        long long n = 0;
        p = textutil_read_decimal(p, &n);
        if (!ends_name(*p)) return -1;
        int top = sm_wcount();
        if (top < 0) return -1;
        // With sm_wcount at 3, "#-1" gives 2, "#-0" gives 3 and "#-4" is refused. A plain "#n" is
        // not compared with the topmost window, so "#9" gives 9 here.
        long long number = below_top ? top - n : n;
        if (number < 0 || number > INT_MAX) return -1;
        *cursor = p;
        return static_cast<int>(number);
    }
    if (*p == '*') {
        std::strcpy(buffer, "*");
        *cursor = p + 1;
        return 0;
    }
    size_t length = 0;
    while (!ends_name(p[length])) ++length;
    if (length == 0) return -1;
    size_t kept = length > TXT_WINDOW_NAME_MAX ? TXT_WINDOW_NAME_MAX : length;
    std::memcpy(buffer, p, kept);
    buffer[kept] = '\0';
    *cursor = p + length;
    return 0;
}

bool txt_is_escapable(int c) {
    return c == '"' || c == '\'' || c == ':' || c == '\\' || c == '`';
}

int txt_parse_value_arg(const char** cursor, char* buffer, int length, int field,
                        int occurrence) {
    const char* p = txt_skip_blanks(*cursor);
    if (p == nullptr) return -1;
    if (*p == '\'' || *p == '"' || *p == '`') {
        char quote = *p++;
        int copied = 0;
        while (*p != '\0' && *p != quote) {
            char c = *p;
            if (c == '\\' && p[1] != '\0' && txt_is_escapable(static_cast<unsigned char>(p[1]))) {
                c = p[1];
                p += 2;
            } else {
                ++p;
            }
            // The scan goes on after the buffer is full, because the closing quote must still be
            // found and the cursor must end behind it.
            if (copied < length) buffer[copied++] = c;
        }
        if (*p != quote) return -1;
        *cursor = p + 1;
        return copied;
    }
    int literal = txt_number_length(p);
    if (literal > 0) {
        int kept = literal < length ? literal : (length > 0 ? length : 0);
        if (kept > 0) std::memcpy(buffer, p, static_cast<size_t>(kept));
        *cursor = p + literal;
        // This may exceed length: "12345" with length 3 copies "123" and returns 5. The quoted and
        // reference forms return the number of characters copied instead.
        return literal;
    }
    *cursor = p;
    return ref_text_value(cursor, buffer, length, field, occurrence);
}

int txt_next_word(const char** cursor, char* buffer, int size) {
    const char* p = *cursor;
    int copied = 0;
    while (*p != '\0' && !is_space(*p)) {
        // One place is kept for the terminator. Characters that do not fit are still passed, so
        // the cursor reaches the end of the word in any case.
        if (buffer != nullptr && copied < size - 1) buffer[copied++] = *p;
        ++p;
    }
    if (buffer != nullptr && size > 0) buffer[copied] = '\0';
    *cursor = p;
    return copied;
}

namespace {

long strtol_with(const char** cursor, int base, int* base_used) {
    const char* p = txt_skip_blanks(*cursor);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Prefixes count only when the base is left open. With an explicit base 16, "0x1F" stops at
    // the "x" and gives 0.
    if (base == 0) {
        if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
            base = 2;
            p += 2;
        } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        } else if (p[0] == '0') {
            // "010" gives 8 when the option is 1 and 10 otherwise. For a lone "0" the digit is
            // consumed here, the loop finds none, and the value is still 0.
            base = opt_get(OCTAL_SUPPORT) == 1 ? 8 : 10;
            p += 1;
        } else {
            base = 10;
        }
    }
    unsigned long value = 0;
    for (;;) {
        int d = digit_value(*p);
        if (d < 0 || d >= base) break;
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
        ++p;
    }
    *cursor = p;
    if (base_used != nullptr) *base_used = base;
    return static_cast<long>(negative ? 0ul - value : value);
}

}  // namespace

long txt_strtol(const char** cursor, int base) { return strtol_with(cursor, base, nullptr); }

long txt_strtol_base(const char** cursor, int* base_used) {
    return strtol_with(cursor, 0, base_used);
}

// ---- Reference-taking parsers -----------------------------------------------------

char* txt_ref_value_text(const ItemRef* ref, char* buffer) {
    if (ref == nullptr || buffer == nullptr) return nullptr;
    if (ref->substring_start > REF_VALUE_MAX) return nullptr;
    int length = fld_ref_get_text(buffer, ref);
    if (length < 0) return nullptr;
    // substring_start counts from 1, and 0 means the whole value. For "ABCDEF" with start 3 and
    // length 2, text begins at "C" and is cut two characters later, giving "CD".
    int start = ref->substring_start > 0 ? ref->substring_start - 1 : 0;
    // A start behind the value gives an empty text, not a failure.
    if (start > length) start = length;
    char* text = buffer + start;
    if (ref->substring_length > 0 && ref->substring_length < length - start) text[ref->substring_length] = '\0';
    return text;
}

int fld_ref_parse(ItemRefParse* parse, const char** cursor, int field, int occurrence, int mode) {
    if (parse == nullptr || cursor == nullptr || *cursor == nullptr) return CALC_E_EMPTY;
    int rc = calc_eval_item_ref(parse, cursor, field, occurrence, CALC_REF_ALLOWED, nullptr);
    if (rc != 0) return rc;
    // REF_WHOLE stops once the reference has been evaluated; the other modes go on to create an
    // item reference, which the callers here pick up in parse->result and have to release.
    if (mode == REF_WHOLE) return 0;
    if (fld_ref_new(parse, 0, mode) == nullptr) return CALC_E_REFERENCE;
    return 0;
}

ItemRef* fld_ref_parse_new(const char** cursor) {
    ItemRefParse parse{};
    if (fld_ref_parse(&parse, cursor, 0, 0, REF_READ) != 0) return nullptr;
    // Ownership passes to the caller, who releases the reference with fld_ref_free as ref_value
    // does.
    return parse.result;
}
