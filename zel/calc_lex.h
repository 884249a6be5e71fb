// The pieces of expression text that the compiled forms of Zel expressions
// read themselves (the compiled statement expressions, the numeric
// procedures): blanks, digits, name characters, the binary operators, and
// what may follow a number or a name, as the calculator's scanner takes
// them where the compiled forms take them at all.
#pragma once

#include <cstddef>
#include <cstring>

#include "zel/calc_engine.h"

namespace calc_lex {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

inline const char* skip(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// The binary operator at p: its row and length, or row -1.
inline int operator_at(const char* p, int* length) {
    struct Op {
        const char* text;
        int row;
    };
    static constexpr Op kOps[] = {
        {"||", ROW_OR}, {"&&", ROW_AND}, {"|", ROW_BIT_OR}, {"&", ROW_BIT_AND},
        {"==", ROW_EQ2}, {"!=", ROW_NE}, {"<=", ROW_LE}, {">=", ROW_GE},
        {"##", ROW_CONCAT}, {"->", -1}, {"+", ROW_ADD}, {"-", ROW_SUB}, {"*", ROW_MUL}, {"/", ROW_DIV}, {"^", ROW_POWER},
        {"<", ROW_LT}, {">", ROW_GT}, {"=", ROW_EQ},
    };
    for (const Op& op : kOps) {
        const size_t n = std::strlen(op.text);
        if (std::strncmp(p, op.text, n) == 0) {
            *length = static_cast<int>(n);
            return op.row;
        }
    }
    return -1;
}

// What may follow a number directly: a blank, the end, a closing bracket or
// a comma (a decimal character, a name character or a base letter would make
// it another token; a comma is checked for being the decimal character when
// the program runs).
inline bool number_end(char c) { return c == '\0' || c == ')' || c == ']' || c == ',' || is_blank(c); }

// What may follow a name directly: the calculator's name characters include
// '$', '.' and bytes above 127, which the compiled forms do not take.
inline bool name_end(char c) { return c == '\0' || is_blank(c) || (std::strchr("()[],+-*/<>=!#&|", c) != nullptr); }

// A decimal number literal at p, as the calculator's scanner reads it: up
// to nine digits as that integer; more digits, or digits with a fraction
// after a "." (which every setting takes as a decimal point), by the
// decimal reader, so the same double. A first digit 0 only before the
// point. The number into *value and where it ends into *end, which
// number_end must take; false for any other literal (a lone "0", a base
// prefix, a range "1..", an exponent, a point that is not ".").
bool number_literal(const char* p, const char** end, double* value);

}  // namespace calc_lex
