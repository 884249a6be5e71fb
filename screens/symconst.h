// The symbolic-constant table.
//
// Zel procedures and control strings name the runtime's interface constants (key
// codes, colours and display attributes, attribute codes and field bits, option
// numbers, property ids and values, message numbers, and the codes of the
// transaction manager, the database interface, the report writer and the other
// subsystems) by name. The names are no variables: they are rows {name, value
// text} of one read-only table compiled into the runtime from data/constants.txt.
// The rows are sorted by name in byte order, no name occurs twice, and a name is
// found only when it matches a row exactly, case included. Nothing adds to the
// table at run time.
//
// The value text is a decimal integer for nearly every row; a few rows hold a
// text (the PV_QUERYENDSESSION_ rows their own name, DEF_SEL_CRSR
// "default_cursor"). The name resolver turns a found constant into an item
// reference whose data is this text.
#pragma once

#include <cstddef>
#include <span>

// One row of the table.
struct SymbolicConstant {
    const char* name;   // capital letters, digits and "_"
    const char* value;  // the value as text
};

// Longest name that a lookup can find; longer names are not looked up.
constexpr std::size_t SYM_CONST_NAME_MAX = 99;

// The value text of the row whose name is exactly `name` (byte for byte, so case
// counts), or null when there is none, when name is null or longer than
// SYM_CONST_NAME_MAX characters. The text is static and never changes.
const char* sym_const_lookup(const char* name);

// Every row of the table, sorted by name in byte order. Static, read-only data.
std::span<const SymbolicConstant> sym_const_rows();
