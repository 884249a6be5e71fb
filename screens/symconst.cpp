// The symbolic-constant table: its rows and the lookup by name.
//
// The rows come from data/constants.txt, which the build turns into
// symconst_table.inc (cmake/symconst_gen.cmake) one initializer a row, in the
// file's order. The generator refuses rows out of byte order; the check below
// repeats that at compile time, since the lookup's bisection depends on it.
#include "screens/symconst.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr SymbolicConstant kRows[] = {
#include "symconst_table.inc"
};

// Byte-order comparison of two names, usable at compile time: negative, 0 or
// positive as strcmp, with the characters taken as unsigned.
constexpr int sym_name_compare(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

constexpr bool sym_rows_ascending() {
    for (std::size_t i = 1; i < std::size(kRows); ++i) {
        if (sym_name_compare(kRows[i - 1].name, kRows[i].name) >= 0) {
            return false;
        }
    }
    return true;
}

static_assert(sym_rows_ascending(), "symbolic constants must rise strictly in byte order");

}  // namespace

const char* sym_const_lookup(const char* name) {
    if (name == nullptr || ::strnlen(name, SYM_CONST_NAME_MAX + 1) > SYM_CONST_NAME_MAX) {
        return nullptr;
    }
    // Most names that reach here (variables and procedures not found elsewhere)
    // begin with a character no constant begins with.
    static const std::array<bool, 256> kFirstCharacters = [] {
        std::array<bool, 256> first{};
        for (const SymbolicConstant& r : kRows) first[static_cast<unsigned char>(r.name[0])] = true;
        return first;
    }();
    if (!kFirstCharacters[static_cast<unsigned char>(name[0])]) return nullptr;
    const auto* end = std::end(kRows);
    const auto* row = std::lower_bound(std::begin(kRows), end, name,
                                       [](const SymbolicConstant& r, const char* n) {
                                           return std::strcmp(r.name, n) < 0;
                                       });
    if (row == end || std::strcmp(row->name, name) != 0) {
        return nullptr;
    }
    return row->value;
}

std::span<const SymbolicConstant> sym_const_rows() {
    return kRows;
}
