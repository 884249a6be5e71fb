// The operators of the calculator's numeric runs on plain doubles and truth
// values, as the operator rows' reduce actions compute them: every run that
// computes without value records (the compiled expressions, the numeric
// procedures) computes with these, so that it gives what the general path
// gives.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zel/calc_engine.h"

// The number of characters of a whole number's digits below 1e15, a '-'
// counted, as calc_whole_digits writes them: inline, for the stores that
// measure every number they keep (inline wherever it is called: a few
// instructions, in the loops of the register rounds).
[[gnu::always_inline]] inline size_t calc_whole_length_quick(double whole) {
    // The powers of ten up to 10^19, each the first number of its many digits.
    static constexpr unsigned long long kPowers[] = {
        1ULL,           10ULL,           100ULL,           1000ULL,           10000ULL,
        100000ULL,      1000000ULL,      10000000ULL,      100000000ULL,      1000000000ULL,
        10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
        1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL,
        10000000000000000000ULL};
    const long long value = static_cast<long long>(whole);
    const unsigned long long rest = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                              : static_cast<unsigned long long>(value);
    // The digits below the first, from the bits (at most one too few, which
    // the power of ten mends); zero has its one digit.
    const int below = (static_cast<int>(std::bit_width(rest)) * 1233) >> 12;
    return (value < 0 ? 1 : 0) + static_cast<size_t>(below) + (rest >= kPowers[below] ? 1 : 0) +
           (rest == 0 ? 1 : 0);
}

// A value of a numeric run: a number, or a truth value.
struct CalcQuick {
    double number;
    bool is_truth;
};

// Applies a binary operator row to two numeric run values into left, as the
// row's reduce action computes it: arithmetic on doubles, comparisons of two
// numbers by their difference, the logical operators on truth values. False
// when the values do not fit (a truth value where a number is wanted or the
// other way round, a division by zero).
// The integer & and | take a number as (whole, within +-2147483647) into
// *out; false for a number that is no such integer (the reduce fails on it).
inline bool calc_bitwise_integer(double number, int32_t* out) {
    if (!(std::fabs(number) <= 2147483647.0)) return false;
    // Within that range the conversion drops the fraction: a number is
    // whole when its integer reads back as itself.
    *out = static_cast<int32_t>(number);
    return static_cast<double>(*out) == number;
}

// & or | of a number and an integer already taken by calc_bitwise_integer,
// as calc_bitwise_quick gives them.
inline bool calc_bitwise_one_quick(int row, double a, int32_t y, double* out) {
    int32_t x = 0;
    if (!calc_bitwise_integer(a, &x)) return false;
    *out = row == ROW_BIT_AND ? (x & y) : (x | y);
    return true;
}

// & or | of two numbers as the calculator's reduce gives them (each made an
// integer first by calc_bitwise_integer): the integer's number into *out.
// False for a number that is no such integer.
inline bool calc_bitwise_quick(int row, double a, double b, double* out) {
    int32_t y = 0;
    return calc_bitwise_integer(b, &y) && calc_bitwise_one_quick(row, a, y, out);
}

inline bool calc_reduce_quick(int row, CalcQuick& left, const CalcQuick& right) {
    if (row == ROW_AND || row == ROW_OR) {
        if (!left.is_truth || !right.is_truth) return false;
        const bool a = left.number != 0;
        const bool b = right.number != 0;
        left.number = (row == ROW_AND ? (a && b) : (a || b)) ? 1 : 0;
        return true;
    }
    if (left.is_truth || right.is_truth) return false;
    const double a = left.number;
    const double b = right.number;
    switch (row) {
        case ROW_BIT_AND:
        case ROW_BIT_OR: return calc_bitwise_quick(row, a, b, &left.number);
        case ROW_ADD: left.number = a + b; return true;
        case ROW_SUB: left.number = a - b; return true;
        case ROW_MUL: left.number = a * b; return true;
        case ROW_DIV:
            if (b == 0) return false;
            left.number = a / b;
            return true;
        default: break;
    }
    const double difference = a - b;
    const int order = difference < 0 ? -1 : difference > 0 ? 1 : 0;
    left = CalcQuick{calc_order_holds(row, order) ? 1.0 : 0.0, true};
    return true;
}

// An operator row on two numbers, as calc_reduce_quick computes it: a number
// of arithmetic, or the truth value of a comparison, decided as
// calc_reduce_quick decides it from the sign of their difference (a
// difference that is no number counts as equal). False for a division by
// zero and for && || (which want truth values).
[[gnu::always_inline]] inline bool calc_numbers_reduce(int row, double a, double b, CalcQuick* out) {
    const double difference = a - b;
    bool truth = false;
    switch (row) {
        case ROW_ADD: *out = CalcQuick{a + b, false}; return true;
        case ROW_SUB: *out = CalcQuick{difference, false}; return true;
        case ROW_MUL: *out = CalcQuick{a * b, false}; return true;
        case ROW_DIV:
            if (b == 0) return false;
            *out = CalcQuick{a / b, false};
            return true;
        case ROW_AND:
        case ROW_OR: return false;
        case ROW_BIT_AND:
        case ROW_BIT_OR: *out = CalcQuick{0, false}; return calc_bitwise_quick(row, a, b, &out->number);
        case ROW_EQ2:
        case ROW_EQ: truth = !(difference < 0) && !(difference > 0); break;
        case ROW_NE: truth = difference < 0 || difference > 0; break;
        case ROW_LE: truth = !(difference > 0); break;
        case ROW_LT: truth = difference < 0; break;
        case ROW_GE: truth = !(difference < 0); break;
        default: truth = difference > 0; break;
    }
    *out = CalcQuick{truth ? 1.0 : 0.0, true};
    return true;
}

// Whether two texts of the same length hold the same bytes: texts of up to
// sixteen bytes compared by a word or two from each end (the words overlap
// where the length is no power of two), longer ones by memcmp.
[[gnu::always_inline]] inline bool calc_bytes_equal(const char* a, const char* b, size_t length) {
    auto load8 = [](const char* p) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    auto load4 = [](const char* p) {
        uint32_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    auto load2 = [](const char* p) {
        uint16_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    if (length >= 8) {
        if (length > 16) return std::memcmp(a, b, length) == 0;
        return ((load8(a) ^ load8(b)) | (load8(a + length - 8) ^ load8(b + length - 8))) == 0;
    }
    if (length >= 4) return ((load4(a) ^ load4(b)) | (load4(a + length - 4) ^ load4(b + length - 4))) == 0;
    if (length >= 2) return ((load2(a) ^ load2(b)) | (load2(a + length - 2) ^ load2(b + length - 2))) == 0;
    return length == 0 || a[0] == b[0];
}

// Whether the comparison of row (== = != <= < >= >) holds between two
// texts (lengths bytes each), as its reduce compares two strings: the bytes
// compared as unsigned characters up to the end of the shorter, which then
// comes first. Neither text holds a zero byte (a variable's text ends
// before its first, a string has no escapes): the end of the shorter is the
// zero byte that ends it, below every byte of the other. Texts of other
// lengths are not equal, which settles == and != at once.
[[gnu::always_inline]] inline bool calc_texts_order_holds(int row, const char* const* texts, const size_t* lengths) {
    if (row == ROW_EQ || row == ROW_EQ2 || row == ROW_NE) {
        const bool equal = lengths[0] == lengths[1] && calc_bytes_equal(texts[0], texts[1], lengths[0]);
        return equal != (row == ROW_NE);
    }
    const size_t common = lengths[0] < lengths[1] ? lengths[0] : lengths[1];
    int order = 0;
    if (common <= 8) {
        // A few bytes (a character, a short word) compared without a call.
        for (size_t k = 0; k < common && order == 0; ++k) {
            order = static_cast<int>(static_cast<unsigned char>(texts[0][k])) -
                    static_cast<int>(static_cast<unsigned char>(texts[1][k]));
        }
    } else {
        order = std::memcmp(texts[0], texts[1], common);
    }
    if (order == 0) order = lengths[0] < lengths[1] ? -1 : lengths[0] > lengths[1] ? 1 : 0;
    return calc_order_holds(row, order < 0 ? -1 : order > 0 ? 1 : 0);
}
