// Stand-in for the calculator's reference parser, which is not part of the tree
// yet. It has the name and arguments the calculator will give it and reads the
// reference texts the field layer relies on; the calculator replaces it (and
// this file) when it is built.
#pragma once

struct ItemRefParse;

// Messages of the reference parser.
constexpr int CALC_E_EMPTY = 32870;       // empty text
constexpr int CALC_E_REFERENCE = 32776;   // bad reference, relative number without base
constexpr int CALC_E_PAREN = 32890;       // missing ")"
constexpr int CALC_E_SCOPE = 32894;       // scope or suffix in the wrong place
constexpr int CALC_E_SUBSCRIPT = 32897;   // bad subscript or substring
constexpr int CALC_E_PROPERTY = 33078;    // unknown property name

// Flag: an item reference is allowed here.
constexpr int CALC_REF_ALLOWED = 64;

// Parses one reference text at *cursor into parse (cleared by the caller) and
// moves the cursor past it. Accepted: a name (at most 34 characters; an "@" name
// keeps its "@") or "#n", "#+n", "#-n" (relative to `field`, which must be
// non-zero); then in any order at most one each of "[k]" (occurrence; "[+k]" and
// "[-k]" relative to `occurrence`; "[]" every occurrence), "[[k]]" (element),
// "(start[,length])" (substring), "@screen", "@#n", "@#-n", "@*", "@@block",
// "@@*". 0, or a message number with *error_position (when not null) set to the
// characters read before the fault. Properties ("->") are refused with
// CALC_E_PROPERTY until the property interface exists.
int calc_eval_item_ref(ItemRefParse* parse, const char** cursor, int field, int occurrence, int flags,
                       int* error_position);
