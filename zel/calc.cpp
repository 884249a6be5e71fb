// The calculator's evaluation engine: the token table and its start-up check,
// the scanner and evaluation loop, operand literals, and the arithmetic,
// logical, comparison and text operators. Everything that names data
// (references, calls, @-functions) and the entry points are in calcref.cpp.
//
// The loop keeps one flag, operand_expected: where an operand is expected only
// rows with CT_OPERAND are tried, elsewhere only rows without it. A character
// with no row where an operator is expected takes the context's default row
// (an implicit list separator, or implicit concatenation when asked for),
// which consumes no text. Scan actions read operands and look at the context
// (a "(" after a name is a call, a substring or an @-function call); reduce
// actions run when a pushed row is popped. The stacks are linked lists whose
// depth is bounded by the length of the text, so nesting depth costs no C
// stack.
#include "zel/calc_engine.h"

#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/msgtable.h"
#include "foundation/textutil.h"
#include "screens/amount.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "sm_exec.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "zel/calc_lex.h"
#include "zel/zelcall.h"

namespace {

// ---- Small helpers -------------------------------------------------------------------


// Freed blocks of one kind kept for reuse, up to Size of them; the blocks come
// from sm_fmalloc and are left uninitialised.
template <typename T, int Size>
struct BlockPool {
    T* blocks[Size];
    int count = 0;

    T* take() {
        if (count > 0) return blocks[--count];
        return static_cast<T*>(sm_fmalloc(sizeof(T)));
    }
    void give(T* block) {
        if (block == nullptr) return;
        if (count < Size) {
            blocks[count++] = block;
            return;
        }
        sm_ffree(block);
    }
};

// Operator entries, and operand nodes: an evaluation pushes a node for every
// operand, so most expressions run without touching the allocator.
BlockPool<CalcOperator, 5> g_operator_pool;
BlockPool<CalcOperand, 32> g_operand_pool;

CalcOperator* operator_new() { return g_operator_pool.take(); }
void operator_free(CalcOperator* entry) { g_operator_pool.give(entry); }

// Pops one operand that must be a single value (not a list, a range or an
// empty placeholder) and resolves a reference in it to a value.
CalcOperand* pop_value(CalcContext* c, uint32_t wanted) {
    CalcOperand* node = calc_pop_operand(c);
    if (node == nullptr) {
        calc_fail(c, CALC_E_SYNTAX, nullptr);
        return nullptr;
    }
    int error = 0;
    if ((node->flags & OPND_EMPTY) != 0) {
        error = CALC_E_SYNTAX;
    } else if (node->arg_count > 1 || (node->flags & OPND_RANGE) != 0) {
        error = CALC_E_BRACKETS;
    }
    if (error != 0) {
        calc_fail(c, error, node->position);
    } else if (calc_resolve(c, node, wanted) != 0) {
        error = c->error;
    }
    if (error != 0) {
        calc_free_operand(node);
        return nullptr;
    }
    return node;
}

// Pops the right, then the left operand of a binary operator.
bool pop_two(CalcContext* c, uint32_t wanted, CalcOperand** left, CalcOperand** right) {
    *right = pop_value(c, wanted);
    if (*right == nullptr) return false;
    *left = pop_value(c, wanted);
    if (*left == nullptr) {
        calc_free_operand(*right);
        return false;
    }
    return true;
}

// Converts an operand; a failure is recorded at the operand's text.
bool convert(CalcContext* c, CalcOperand* node, int (*to)(CalcValue*)) {
    int error = to(&node->value);
    if (error == 0) return true;
    calc_fail(c, error, node->position);
    return false;
}

// Ends a binary reduce: the left node carries the result, the right one goes.
int finish_binary(CalcContext* c, CalcOperand* left, CalcOperand* right) {
    calc_free_operand(right);
    calc_repush_operand(c, left);
    return 0;
}

int fail_binary(CalcContext* c, CalcOperand* left, CalcOperand* right) {
    calc_free_operand(left);
    calc_free_operand(right);
    return c->error;
}

// ---- Arithmetic -------------------------------------------------------------------------

// Whole exponents use repeated squaring, so that small integer powers are exact.
double power_by_squaring(double base, double exponent) {
    bool negative = exponent < 0;
    double remaining = std::fabs(exponent);
    double factor = negative ? 1.0 / base : base;
    double result = 1.0;
    auto n = static_cast<unsigned long long>(remaining + 0.5);
    while (n > 0) {
        if ((n & 1) != 0) result *= factor;
        factor *= factor;
        n >>= 1;
    }
    return result;
}

int calc_power(double base, double exponent, double* result) {
    bool whole = exponent == std::trunc(exponent);
    if ((base < 0 && !whole) || (base == 0 && exponent <= 0)) return CALC_E_POWER;
    if (exponent == 0) {
        *result = 1;
    } else if (base == 0) {
        *result = 0;
    } else if (whole && std::fabs(exponent) <= 2147483647.001) {
        *result = power_by_squaring(base, exponent);
    } else {
        *result = std::pow(base, exponent);
    }
    return 0;
}

int reduce_arithmetic(CalcContext* c, CalcOperator* entry) {
    CalcOperand* left;
    CalcOperand* right;
    if (!pop_two(c, CALC_DOUBLE, &left, &right)) return c->error;
    if (!convert(c, left, calc_to_double) || !convert(c, right, calc_to_double)) return fail_binary(c, left, right);
    double a = left->value.v.real;
    double b = right->value.v.real;
    double result = 0;
    switch (entry->row) {
        case ROW_ADD: result = a + b; break;
        case ROW_SUB: result = a - b; break;
        case ROW_MUL: result = a * b; break;
        case ROW_DIV:
            if (calc_check_only(c)) break;
            if (b == 0) {
                calc_fail(c, CALC_E_DIVIDE, entry->position);
                return fail_binary(c, left, right);
            }
            result = a / b;
            break;
        default:  // ROW_POWER
            if (calc_check_only(c)) break;
            if (int error = calc_power(a, b, &result); error != 0) {
                calc_fail(c, error, entry->position);
                return fail_binary(c, left, right);
            }
            break;
    }
    calc_value_set_double(&left->value, result);
    left->flags &= static_cast<uint16_t>(~OPND_SIGNED);
    return finish_binary(c, left, right);
}

int reduce_sign(CalcContext* c, CalcOperator* entry) {
    CalcOperand* node = pop_value(c, CALC_DOUBLE);
    if (node == nullptr) return c->error;
    if (!convert(c, node, calc_to_double)) {
        calc_free_operand(node);
        return c->error;
    }
    if (entry->row == ROW_MINUS) node->value.v.real = -node->value.v.real;
    node->flags |= OPND_SIGNED;
    node->position = entry->position;
    calc_repush_operand(c, node);
    return 0;
}

int reduce_complement(CalcContext* c, CalcOperator* entry) {
    CalcOperand* node = pop_value(c, CALC_INTEGER);
    if (node == nullptr) return c->error;
    if (!convert(c, node, calc_to_integer)) {
        calc_free_operand(node);
        return c->error;
    }
    node->value.v.integer = ~node->value.v.integer;
    node->position = entry->position;
    calc_repush_operand(c, node);
    return 0;
}

int reduce_not(CalcContext* c, CalcOperator* entry) {
    CalcOperand* node = pop_value(c, CALC_LOGICAL);
    if (node == nullptr) return c->error;
    if (!convert(c, node, calc_to_logical)) {
        calc_free_operand(node);
        return c->error;
    }
    node->value.v.integer = node->value.v.integer != 0 ? 0 : 1;
    node->position = entry->position;
    calc_repush_operand(c, node);
    return 0;
}

// ---- Logical and bitwise ---------------------------------------------------------------

int reduce_logical(CalcContext* c, CalcOperator* entry) {
    CalcOperand* left;
    CalcOperand* right;
    if (!pop_two(c, CALC_LOGICAL, &left, &right)) return c->error;
    if (!convert(c, left, calc_to_logical) || !convert(c, right, calc_to_logical)) return fail_binary(c, left, right);
    bool a = left->value.v.integer != 0;
    bool b = right->value.v.integer != 0;
    calc_value_set_logical(&left->value, entry->row == ROW_AND ? (a && b) : (a || b));
    return finish_binary(c, left, right);
}

int reduce_bitwise(CalcContext* c, CalcOperator* entry) {
    CalcOperand* left;
    CalcOperand* right;
    if (!pop_two(c, CALC_INTEGER, &left, &right)) return c->error;
    if (!convert(c, left, calc_to_integer) || !convert(c, right, calc_to_integer)) return fail_binary(c, left, right);
    int32_t a = left->value.v.integer;
    int32_t b = right->value.v.integer;
    calc_value_set_integer(&left->value, entry->row == ROW_BIT_AND ? (a & b) : (a | b));
    return finish_binary(c, left, right);
}

// ---- Comparisons ------------------------------------------------------------------------

}  // namespace

namespace {

int reduce_compare(CalcContext* c, CalcOperator* entry) {
    CalcOperand* left;
    CalcOperand* right;
    if (!pop_two(c, CALC_ANY_VALUE, &left, &right)) return c->error;
    CalcValue* failed = nullptr;
    int error = calc_match(&left->value, &right->value, &failed);
    if (error != 0) {
        calc_fail(c, error, failed == &right->value ? right->position : left->position);
        return fail_binary(c, left, right);
    }
    bool ordering = entry->row >= ROW_LE && entry->row <= ROW_GT;
    if (ordering && calc_type(&left->value) == CALC_LOGICAL) {
        calc_fail(c, CALC_E_MISMATCH, left->position);
        return fail_binary(c, left, right);
    }
    const bool truth = !calc_check_only(c) && calc_order_holds(entry->row, calc_compare(&left->value, &right->value));
    calc_value_set_logical(&left->value, truth);
    return finish_binary(c, left, right);
}

// ---- Texts -------------------------------------------------------------------------------

// Writes b bytes of text after the a bytes of left's string. False when
// memory fails (the error is recorded at left).
bool append_text(CalcContext* c, CalcOperand* left, size_t a, const char* text, size_t b) {
    if (b == 0) return true;
    char* buffer = calc_value_buffer(&left->value, a + b + 1);
    if (buffer == nullptr) {
        calc_fail(c, CALC_E_MEMORY, left->position);
        return false;
    }
    std::memcpy(buffer + a, text, b);
    buffer[a + b] = '\0';
    return true;
}

int reduce_concat(CalcContext* c, CalcOperator*) {
    CalcOperand* left;
    CalcOperand* right;
    if (!pop_two(c, CALC_STRING, &left, &right)) return c->error;
    if (!convert(c, left, calc_to_string) || !convert(c, right, calc_to_string)) return fail_binary(c, left, right);
    size_t a = std::strlen(left->value.v.text);
    if (a == 0) {
        calc_value_move(&left->value, &right->value);
    } else if (!append_text(c, left, a, right->value.v.text, std::strlen(right->value.v.text))) {
        return fail_binary(c, left, right);
    }
    return finish_binary(c, left, right);
}

}  // namespace

int calc_concat_text(CalcContext* c, const char* text, size_t length) {
    CalcOperand* left = pop_value(c, CALC_STRING);
    if (left == nullptr) return c->error;
    if (!convert(c, left, calc_to_string)) {
        calc_free_operand(left);
        return c->error;
    }
    // The string ends at its first zero byte, as the operand's would.
    length = strnlen(text, length);
    const size_t a = std::strlen(left->value.v.text);
    bool ok = true;
    if (a == 0) {
        if (calc_value_set_text(&left->value, text, length, CALC_STRING) != 0) {
            calc_fail(c, CALC_E_MEMORY, left->position);
            ok = false;
        }
    } else {
        ok = append_text(c, left, a, text, length);
    }
    if (!ok) {
        calc_free_operand(left);
        return c->error;
    }
    calc_repush_operand(c, left);
    return 0;
}

namespace {

// ---- Brackets and lists -------------------------------------------------------------------

bool is_round_bracket(int row) { return row == ROW_GROUP || row == ROW_CALL || row == ROW_SUBSTRING || row == ROW_AT_CALL; }

int reduce_group(CalcContext* c, CalcOperator* entry) {
    CalcOperand* node = calc_pop_operand(c);
    if (node == nullptr) return calc_fail(c, CALC_E_SYNTAX, entry->position);
    if (node->arg_count > 1) {
        calc_free_operand(node);
        return calc_fail(c, CALC_E_NO_OPERATOR, entry->position);
    }
    calc_repush_operand(c, node);
    return 0;
}

// "," and the implicit list separator: joins two operands into an argument list,
// which only a round bracket may hold.
int reduce_list(CalcContext* c, CalcOperator* entry) {
    CalcOperator* enclosing = calc_top_operator(c);
    if (enclosing == nullptr || !is_round_bracket(enclosing->row)) {
        return calc_fail(c, CALC_E_BRACKETS, entry->position);
    }
    CalcOperand* right = calc_pop_operand(c);
    CalcOperand* left = calc_pop_operand(c);
    if (right == nullptr || left == nullptr) {
        calc_free_operand(right);
        calc_free_operand(left);
        return calc_fail(c, CALC_E_SYNTAX, entry->position);
    }
    if ((right->flags & OPND_EMPTY) != 0 || (left->flags & OPND_EMPTY) != 0 || right->arg_count > 1) {
        calc_repush_operand(c, left);
        calc_free_operand(right);
        return calc_fail(c, CALC_E_BRACKETS, entry->position);
    }
    CalcOperand* last = left;
    while (last->next_arg != nullptr) last = last->next_arg;
    last->next_arg = right;
    left->arg_count = (left->flags & OPND_LIST) != 0 ? left->arg_count + 1 : 2;
    left->flags |= OPND_LIST;
    calc_repush_operand(c, left);
    return 0;
}

// "..": a subscript range; an empty end stands for the largest occurrence.
int reduce_range(CalcContext* c, CalcOperator* entry) {
    if ((c->flags & CF_RANGES) == 0) return calc_fail(c, CALC_E_BRACKETS, entry->position);
    CalcOperand* right = calc_pop_operand(c);
    CalcOperand* left = calc_pop_operand(c);
    if (right == nullptr || left == nullptr || (left->flags & (OPND_EMPTY | OPND_RANGE | OPND_LIST)) != 0 ||
        (right->flags & (OPND_RANGE | OPND_LIST)) != 0) {
        calc_free_operand(right);
        calc_free_operand(left);
        return calc_fail(c, CALC_E_BRACKETS, entry->position);
    }
    left->flags |= OPND_RANGE;
    left->next_arg = right;
    calc_repush_operand(c, left);
    return 0;
}

// ---- Scan actions of literals and placeholders ------------------------------------------

// Pushes the value of a number literal at the cursor.
int scan_number(CalcContext* c, int) {
    const char* start = c->cursor;
    CalcOperand* node = calc_push_operand(c, start);
    if (node == nullptr) return -1;
    const char* end = start;
    int base = 10;
    long integer = 0;
    if (calc_lex::is_digit(*start)) integer = txt_strtol_base(&end, &base);
    bool point_follows = calc_is_decimal_point(*end) && end[1] != '.';
    if (base == 8 && (point_follows || *end == '8' || *end == '9')) {
        // A leading zero of a decimal number, not an octal prefix.
        end = start;
        integer = txt_strtol(&end, 10);
        base = 10;
        point_follows = calc_is_decimal_point(*end) && end[1] != '.';
    }
    if (base != 10) {
        calc_value_set_integer(&node->value, static_cast<int32_t>(static_cast<uint32_t>(integer)));
    } else if (point_follows || end - start > 9) {
        const char* reread = start;
        double real = txt_scan_double(&reread);
        // The decimal reader also passes the blanks after the number.
        while (reread > start && txt_is_space(static_cast<unsigned char>(reread[-1]))) --reread;
        end = reread > end ? reread : end;
        calc_value_set_double(&node->value, real);
    } else {
        calc_value_set_double(&node->value, static_cast<double>(integer));
    }
    c->cursor = end;
    return -1;
}

// Pushes a quoted string. A backslash before an escapable character stands for
// that character; other backslashes stay.
int scan_string(CalcContext* c, int) {
    const char* start = c->cursor;
    char quote = *start;
    std::string text;
    const char* p = start + 1;
    while (*p != '\0' && *p != quote) {
        if (*p == '\\' && p[1] != '\0' && txt_is_escapable(static_cast<unsigned char>(p[1]))) {
            text += p[1];
            p += 2;
        } else {
            text += *p++;
        }
    }
    if (*p != quote) {
        calc_fail(c, CALC_E_QUOTE, start);
        return -1;
    }
    CalcOperand* node = calc_push_operand(c, start);
    if (node == nullptr) return -1;
    if (calc_value_set_text(&node->value, text.data(), text.size(), CALC_STRING) != 0) {
        calc_fail(c, CALC_E_MEMORY, start);
        return -1;
    }
    c->cursor = p + 1;
    return -1;
}

// ")" where an operand is expected: an empty argument list, allowed only
// directly inside a call or substring bracket.
int scan_empty_args(CalcContext* c, int) {
    CalcOperator* top = calc_top_operator(c);
    if (top == nullptr || !(top->row == ROW_CALL || top->row == ROW_SUBSTRING || top->row == ROW_AT_CALL)) {
        calc_fail(c, CALC_E_CLOSE, c->cursor);
        return -1;
    }
    CalcOperand* node = calc_push_operand(c, c->cursor);
    if (node == nullptr) return -1;
    node->flags |= OPND_EMPTY;
    node->arg_count = 0;
    return ROW_CLOSE;
}

// ")@" followed by a character that is no white space: a pending call bracket
// becomes a substring bracket ('name(1,2)@screen').
int scan_close_at(CalcContext* c, int) {
    char after = c->cursor[2];
    if (after == '\0' || txt_is_space(static_cast<unsigned char>(after))) return ROW_CLOSE;
    // The bracket this ")" closes: the innermost one, below the operators of
    // its arguments ('name(1, 2)@screen') that are reduced after this scan.
    CalcOperator* bracket = calc_top_operator(c);
    while (bracket != nullptr && !is_round_bracket(bracket->row) && bracket->row != ROW_SUBSCRIPT &&
           bracket->row != ROW_ELEMENT_SUB) {
        bracket = bracket->next;
    }
    if (bracket != nullptr && bracket->row == ROW_CALL) bracket->row = ROW_SUBSTRING;
    return ROW_CLOSE;
}

// "]" where an operand is expected: an empty subscript ('name[]', or the open
// end of 'name[n..]').
int scan_empty_subscript(CalcContext* c, int) {
    CalcOperator* top = calc_top_operator(c);
    CalcOperator* bracket = top;
    if (bracket != nullptr && (bracket->row == ROW_RANGE2 || bracket->row == ROW_RANGE1)) bracket = bracket->next;
    if (bracket == nullptr || (bracket->row != ROW_SUBSCRIPT && bracket->row != ROW_ELEMENT_SUB)) {
        calc_fail(c, CALC_E_SYNTAX, c->cursor);
        return -1;
    }
    CalcOperand* node = calc_push_operand(c, c->cursor);
    if (node == nullptr) return -1;
    node->flags |= OPND_EMPTY;
    node->arg_count = 0;
    return bracket->row == ROW_ELEMENT_SUB && c->cursor[1] == ']' ? ROW_CLOSE_DOUBLE : ROW_CLOSE_SQUARE;
}

// Where an operand is expected and no row takes the character: ".5" is a
// number, "," an empty argument (the comma is then read as an operator), other
// punctuation an error, anything else a name.
void scan_operand_fallback(CalcContext* c) {
    const char* p = c->cursor;
    unsigned char ch = static_cast<unsigned char>(*p);
    c->operand_expected = false;
    if (calc_is_decimal_point(ch) && calc_lex::is_digit(p[1])) {
        scan_number(c, ROW_NUMBER);
    } else if (ch == ',') {
        CalcOperand* node = calc_push_operand(c, p);
        if (node != nullptr) calc_make_reference(c, node, REF_PARSE_NAME, "", 0);
    } else if (std::ispunct(ch) && ch != '.') {
        calc_fail(c, CALC_E_SYNTAX, p);
    } else {
        calc_scan_name(c, ROW_NAME);
    }
}

// ---- The character map -------------------------------------------------------------------

uint8_t g_char_map[256];
bool g_char_map_ready = false;

bool is_name_character(int c) { return !txt_is_space(static_cast<unsigned char>(c)) && !std::ispunct(c); }

// Fills the character map from a table; -1 and the bad row's index when a
// row's own index differs from its position.
int char_map_build(const CalcToken* rows, int count, uint8_t map[256], int* bad_row) {
    std::memset(map, 0, 256);
    for (int row = count - 1; row >= 0; --row) {
        if (rows[row].index != row) {
            *bad_row = row;
            return -1;
        }
        if (rows[row].length == 0) continue;
        auto first = static_cast<unsigned char>(rows[row].text[0]);
        auto entry = static_cast<uint8_t>(row + 1);
        map[first] = entry;
        if (first == 'A') {
            for (int ch = 1; ch < 256; ++ch) {
                if (is_name_character(ch) || ch == '_' || ch == '$' || ch == '.') map[ch] = entry;
            }
        } else if (first == '0') {
            for (int ch = '1'; ch <= '9'; ++ch) map[ch] = entry;
        }
    }
    return 0;
}

// The row for the text at p, or -1: the rows that share the first row's first
// character are tried in order; a row must suit the position and, when it has
// two characters, match the second.
int find_row(const CalcContext* c, const char* p) {
    int entry = g_char_map[static_cast<unsigned char>(*p)];
    if (entry == 0) return -1;
    int first = entry - 1;
    char lead = calc_token_table[first].text[0];
    for (int row = first; row < CALC_TOKEN_ROWS; ++row) {
        const CalcToken& t = calc_token_table[row];
        if (t.length == 0 || t.text[0] != lead) break;
        bool operand_row = (t.classes & CT_OPERAND) != 0;
        if (operand_row != c->operand_expected) continue;
        if (t.length == 2 && p[1] != t.text[1]) continue;
        return row;
    }
    return -1;
}

}  // namespace

// ---- The token table -----------------------------------------------------------------------

constexpr uint32_t kBinary = CT_THEN_OPERAND | CT_OPERATOR;

const CalcToken calc_token_table[CALC_TOKEN_ROWS] = {
    {{')', '@'}, 2, 0, 1, CT_CLOSE | CT_ROUND, nullptr, scan_close_at, 0},
    {{')', 0}, 1, 0, 1, CT_CLOSE | CT_ROUND, nullptr, nullptr, 1},
    {{')', 0}, 1, 0, 1, CT_OPERAND | CT_CLOSE | CT_ROUND, nullptr, scan_empty_args, 2},
    {{'(', 0}, 1, 0, 127, CT_OPERAND | CT_ROUND, reduce_group, nullptr, 3},
    {{'(', 0}, 1, 0, 43, CT_THEN_OPERAND | CT_ROUND, calc_reduce_call, calc_scan_open_paren, 4},
    {{'(', 0}, 1, 0, 43, CT_THEN_OPERAND | CT_ROUND, calc_reduce_substring, nullptr, 5},
    {{'(', 0}, 1, 0, 49, CT_THEN_OPERAND | CT_ROUND, calc_reduce_at_call, nullptr, 6},
    {{',', 0}, 1, 2, 2, kBinary | CT_TERMINATOR, reduce_list, nullptr, 7},
    {{'.', '.'}, 2, 2, 2, kBinary, reduce_range, nullptr, 8},
    {{'.', 0}, 1, 2, 2, kBinary, reduce_range, nullptr, 9},
    {{'|', '|'}, 2, 7, 7, kBinary, reduce_logical, nullptr, 10},
    {{'|', 0}, 1, 8, 8, kBinary, reduce_bitwise, nullptr, 11},
    {{'&', '&'}, 2, 9, 9, kBinary, reduce_logical, nullptr, 12},
    {{'&', 0}, 1, 10, 10, kBinary, reduce_bitwise, nullptr, 13},
    {{'=', '='}, 2, 12, 12, kBinary, reduce_compare, nullptr, 14},
    {{'=', 0}, 1, 12, 12, kBinary, reduce_compare, nullptr, 15},
    {{'!', '='}, 2, 12, 12, kBinary, reduce_compare, nullptr, 16},
    {{'!', 0}, 1, 22, 127, CT_OPERAND, reduce_not, nullptr, 17},
    {{'!', 0}, 1, 48, 48, CT_THEN_OPERAND, calc_reduce_qualifier, nullptr, 18},
    {{'<', '='}, 2, 13, 13, kBinary, reduce_compare, nullptr, 19},
    {{'<', 0}, 1, 13, 13, kBinary, reduce_compare, nullptr, 20},
    {{'>', '='}, 2, 13, 13, kBinary, reduce_compare, nullptr, 21},
    {{'>', 0}, 1, 13, 13, kBinary, reduce_compare, nullptr, 22},
    {{'+', 0}, 1, 17, 17, kBinary, reduce_arithmetic, nullptr, 23},
    {{'+', 0}, 1, 22, 127, CT_OPERAND, reduce_sign, nullptr, 24},
    {{'-', '>'}, 2, 48, 48, CT_THEN_OPERAND, calc_reduce_property, nullptr, 25},
    {{'-', 0}, 1, 17, 17, kBinary, reduce_arithmetic, nullptr, 26},
    {{'-', 0}, 1, 22, 127, CT_OPERAND, reduce_sign, nullptr, 27},
    {{'*', 0}, 1, 18, 18, kBinary, reduce_arithmetic, nullptr, 28},
    {{'*', 0}, 1, 0, 0, CT_OPERAND, nullptr, calc_scan_star, 29},
    {{'/', 0}, 1, 18, 18, kBinary, reduce_arithmetic, nullptr, 30},
    {{'~', 0}, 1, 22, 127, CT_OPERAND, reduce_complement, nullptr, 31},
    {{'^', 0}, 1, 27, 28, kBinary, reduce_arithmetic, nullptr, 32},
    {{'#', '#'}, 2, 33, 33, kBinary, reduce_concat, nullptr, 33},
    {{'#', 0}, 1, 0, 0, CT_OPERAND, nullptr, calc_scan_field_number, 34},
    {{']', ']'}, 2, 0, 1, CT_CLOSE | CT_DOUBLE_SQUARE, nullptr, nullptr, 35},
    {{']', 0}, 1, 0, 1, CT_CLOSE | CT_SQUARE, nullptr, nullptr, 36},
    {{']', 0}, 1, 0, 1, CT_OPERAND | CT_CLOSE | CT_SQUARE, nullptr, scan_empty_subscript, 37},
    {{'[', '['}, 2, 0, 43, CT_THEN_OPERAND | CT_DOUBLE_SQUARE, calc_reduce_subscript, calc_scan_subscript, 38},
    {{'[', 0}, 1, 0, 43, CT_THEN_OPERAND | CT_SQUARE, calc_reduce_subscript, calc_scan_subscript, 39},
    {{';', 0}, 1, 0, 1, CT_OPERATOR | CT_TERMINATOR, nullptr, nullptr, 40},
    {{':', 0}, 1, 22, 127, CT_OPERAND, calc_reduce_indirect, nullptr, 41},
    {{'@', '@'}, 2, 38, 38, CT_THEN_OPERAND, nullptr, calc_scan_scope, 42},
    {{'@', 0}, 1, 38, 38, CT_THEN_OPERAND, nullptr, calc_scan_scope, 43},
    {{'@', 0}, 1, 0, 0, CT_OPERAND, nullptr, calc_scan_at_name, 44},
    {{'"', 0}, 1, 0, 0, CT_OPERAND, nullptr, scan_string, 45},
    {{'\'', 0}, 1, 0, 0, CT_OPERAND, nullptr, scan_string, 46},
    {{'`', 0}, 1, 0, 0, CT_OPERAND, nullptr, scan_string, 47},
    {{'}', 0}, 1, 0, 1, CT_OPERATOR | CT_TERMINATOR, nullptr, nullptr, 48},
    {{'0', 0}, 1, 0, 0, CT_OPERAND, nullptr, scan_number, 49},
    {{'A', 0}, 1, 0, 0, CT_OPERAND, nullptr, calc_scan_name, 50},
    {{0, 0}, 0, 0, 1, CT_OPERATOR | CT_TERMINATOR, nullptr, nullptr, 51},
    {{0, 0}, 0, 0, 1, CT_OPERATOR | CT_TERMINATOR, nullptr, nullptr, 52},
    {{0, 0}, 0, 33, 33, kBinary, reduce_concat, nullptr, 53},
    {{0, 0}, 0, 2, 2, kBinary | CT_TERMINATOR, reduce_list, nullptr, 54},
};

// ---- Start-up check ------------------------------------------------------------------------

int calc_table_check_rows(const CalcToken* rows, int count) {
    int bad_row = -1;
    g_char_map_ready = true;
    if (char_map_build(rows, count, g_char_map, &bad_row) != 0) {
        sm_xresetcrt();
        char text[2] = {rows[bad_row].text[0], rows[bad_row].text[1]};
        std::fprintf(stderr, "This port has gone bad (%.2s)\n", text);
        std::fflush(stderr);
        std::exit(2);
    }
    return 0;
}

int calc_table_check(int mode) {
    if (mode != 1) return -1;
    calc_table_check_rows(calc_token_table, CALC_TOKEN_ROWS);
    calc_functions_init();
    return 0;
}

// ---- Context and stacks -------------------------------------------------------------------

int calc_fail(CalcContext* context, int error, const char* position) {
    if (context->error == 0) {
        context->error = static_cast<uint16_t>(error);
        if (context->error_position != nullptr) {
            const char* at = position != nullptr ? position : context->cursor;
            *context->error_position = static_cast<int>(at - context->start);
        }
    }
    return context->error;
}

CalcOperand* calc_push_operand(CalcContext* context, const char* position) {
    auto* node = g_operand_pool.take();
    if (node == nullptr) {
        calc_fail(context, CALC_E_MEMORY, position);
        return nullptr;
    }
    *node = CalcOperand{};
    node->position = position;
    node->arg_count = 1;
    node->next = context->operands;
    context->operands = node;
    return node;
}

CalcOperand* calc_pop_operand(CalcContext* context) {
    CalcOperand* node = context->operands;
    if (node != nullptr) {
        context->operands = node->next;
        node->next = nullptr;
    }
    return node;
}

void calc_repush_operand(CalcContext* context, CalcOperand* node) {
    node->next = context->operands;
    context->operands = node;
}

void calc_free_operand(CalcOperand* node) {
    while (node != nullptr) {
        CalcOperand* next = node->next_arg;
        calc_value_free(&node->value);
        g_operand_pool.give(node);
        node = next;
    }
}

int calc_call_finish(CalcContext* context, CalcOperator* entry, CalcOperand* args, CalcOperand* name, int error) {
    calc_free_operand(args);
    if (error != 0) {
        calc_free_operand(name);
        return calc_fail(context, error, entry->position);
    }
    name->flags = 0;
    name->arg_count = 1;
    calc_repush_operand(context, name);
    return 0;
}

void calc_context_init(CalcContext* context, const char* text, int field, int occurrence, uint16_t flags,
                       uint32_t terminator_mask, int* error_position) {
    // Evaluations before the start-up check (tools, tests) build the map first.
    if (!g_char_map_ready) calc_table_check(1);
    *context = CalcContext{};
    context->error_position = error_position;
    context->field = field;
    context->occurrence = occurrence;
    context->terminator_mask = terminator_mask;
    context->start = text;
    context->cursor = text;
    context->flags = flags;
    context->default_row = ROW_IMPLICIT_LIST;
    context->operand_expected = true;
}

void calc_context_release(CalcContext* context) {
    while (CalcOperand* node = calc_pop_operand(context)) calc_free_operand(node);
    while (CalcOperator* entry = context->operators) {
        context->operators = entry->next;
        operator_free(entry);
    }
    if (context->format != nullptr) {
        sm_ffree(context->format);
        context->format = nullptr;
    }
}

namespace {

// Pops the top operator and runs its reduce action.
int reduce_top(CalcContext* c) {
    CalcOperator* entry = c->operators;
    c->operators = entry->next;
    CalcReduceFn reduce = calc_token_table[entry->row].reduce;
    int error = reduce != nullptr ? reduce(c, entry) : 0;
    operator_free(entry);
    if (error != 0) calc_fail(c, error, nullptr);
    return error;
}

bool push_operator(CalcContext* c, int row) {
    CalcOperator* entry = operator_new();
    if (entry == nullptr) {
        calc_fail(c, CALC_E_MEMORY, c->cursor);
        return false;
    }
    entry->row = row;
    entry->stack_precedence = calc_token_table[row].stack_precedence;
    entry->position = c->cursor;
    entry->next = c->operators;
    c->operators = entry;
    return true;
}


// ---- Operands remembered per text ----------------------------------------------------------
//
// What the scanner reads at an offset where an operand is expected (a number,
// a quoted string or a name) depends only on the text, the ranges flag and the
// number settings (decimal characters, octal numbers). The first evaluation of
// a text notes, for each such operand, its value or name and where it ended;
// later evaluations of an equal text push the noted operand instead of reading
// it again. Every other step (which operator a character is, whether a "(" is
// a call or a substring, which depends on what the name stands for at that
// moment, the reduce actions, resolving names to values) runs as before, so
// the results, errors and their positions are the same.
//
// The notes of a text live in a small cache keyed by the whole text (and the
// ranges flag): a statement's expression, and a text built at run time (colon
// expansion, sm_calc of a computed string), finds the notes of an earlier equal
// text; a text that changed has a key of its own. The cache is emptied when
// it is full or when the number settings change.

enum : uint8_t { kNotedNone = 0, kNotedNumber, kNotedString, kNotedName };

struct NotedOperand {
    uint8_t kind = kNotedNone;
    uint32_t end = 0;        // offset just after the operand's text
    CalcValue number{};      // kNotedNumber: an integer or a double (owns nothing)
    std::string text;        // kNotedString: the string; kNotedName: the name as written
};

struct TextNotes {
    std::string text;
    uint16_t flags = 0;
    std::vector<int32_t> at;             // per offset: index into operands, or -1
    std::vector<NotedOperand> operands;
};

struct NumberSettings {
    char decimal = 0;
    char locale_decimal = 0;
    int octal = 0;
    bool operator==(const NumberSettings&) const = default;
};

constexpr size_t kNotesTextMax = 2048;   // longer texts are read every time
constexpr size_t kNotesCacheMax = 512;   // texts remembered
constexpr size_t kNotesPlaces = 1024;    // addresses remembered

struct NotesCache {
    std::unordered_map<uint64_t, std::shared_ptr<TextNotes>> texts;   // by the text's hash
    // By where the text lay when last seen: a statement's text is evaluated
    // from the same place every time, and a text compared where it lies costs
    // less than its hash. The text is still compared before its notes are used.
    struct Place {
        const char* start = nullptr;
        std::shared_ptr<TextNotes> notes;
    };
    std::array<Place, kNotesPlaces> places;   // direct-mapped by the text's address
    NumberSettings settings;

    Place& place_of(const char* start) {
        return places[(reinterpret_cast<uintptr_t>(start) >> 3) % kNotesPlaces];
    }
    void clear() {
        texts.clear();
        places.fill(Place{});
    }
};

NotesCache& notes_cache() {
    static NotesCache cache;
    return cache;
}

NumberSettings number_settings() {
    const MsgDerived* derived = msg_derived();
    return {derived->decimal, derived->locale_decimal, opt_get(OCTAL_SUPPORT)};
}

// The notes for the text that starts at start, made empty when the text is new.
std::shared_ptr<TextNotes> text_notes(const char* start, uint16_t flags) {
    NotesCache& cache = notes_cache();
    NumberSettings settings = number_settings();
    if (!(settings == cache.settings)) {
        cache.clear();
        cache.settings = settings;
    }
    const uint16_t key_flags = flags & CF_RANGES;
    NotesCache::Place& place = cache.place_of(start);
    if (place.start == start) {
        const TextNotes& notes = *place.notes;
        // strncmp stops at the end of either text, so a shorter text never
        // reads past its terminator.
        if (notes.flags == key_flags && std::strncmp(start, notes.text.c_str(), notes.text.size() + 1) == 0) {
            return place.notes;
        }
    }

    std::string_view text(start);
    if (text.size() > kNotesTextMax) return nullptr;
    if (cache.texts.size() >= kNotesCacheMax) cache.clear();
    const uint64_t key = std::hash<std::string_view>{}(text) * 2 + (key_flags != 0 ? 1 : 0);
    auto found = cache.texts.find(key);
    std::shared_ptr<TextNotes> notes;
    if (found != cache.texts.end() && found->second->text == text && found->second->flags == key_flags) {
        notes = found->second;
    } else {
        notes = std::make_shared<TextNotes>();
        notes->text.assign(text);
        notes->flags = key_flags;
        notes->at.assign(text.size() + 1, -1);
        cache.texts[key] = notes;
    }
    place.start = start;
    place.notes = notes;
    return notes;
}

bool is_noted_row(int row) {
    return row == ROW_NUMBER || row == ROW_NAME || row == ROW_QUOTE_DOUBLE || row == ROW_QUOTE_SINGLE ||
           row == ROW_QUOTE_GRAVE;
}

// Pushes the operand noted at p, as its scan action would. False when none is
// noted there (or memory ran out: the error is then recorded).
bool push_noted(CalcContext* c, const TextNotes* notes, const char* p) {
    const int32_t index = notes->at[static_cast<size_t>(p - c->start)];
    if (index < 0) return false;
    const NotedOperand& noted = notes->operands[static_cast<size_t>(index)];
    CalcOperand* node = calc_push_operand(c, p);
    if (node == nullptr) return true;
    switch (noted.kind) {
        case kNotedNumber:
            node->value = noted.number;
            break;
        case kNotedString:
            if (calc_value_set_text(&node->value, noted.text.data(), noted.text.size(), CALC_STRING) != 0) {
                calc_fail(c, CALC_E_MEMORY, p);
                return true;
            }
            break;
        default:
            if (calc_make_reference(c, node, REF_PARSE_NAME, noted.text.data(), noted.text.size()) != 0) return true;
            break;
    }
    c->cursor = c->start + noted.end;
    c->operand_expected = false;
    return true;
}

// Notes the operand that the scan action of row just read at p.
void note_operand(CalcContext* c, TextNotes* notes, const char* p, int row) {
    const CalcOperand* node = c->operands;
    if (node == nullptr || node->position != p || c->cursor <= p) return;
    NotedOperand noted;
    noted.end = static_cast<uint32_t>(c->cursor - c->start);
    const uint32_t type = calc_type(&node->value);
    if (row == ROW_NUMBER && (type == CALC_DOUBLE || type == CALC_INTEGER)) {
        noted.kind = kNotedNumber;
        noted.number = node->value;
    } else if (row == ROW_NAME && type == CALC_REFERENCE) {
        noted.kind = kNotedName;
        noted.text.assign(p, static_cast<size_t>(c->cursor - p));
    } else if (row != ROW_NUMBER && row != ROW_NAME && type == CALC_STRING) {
        noted.kind = kNotedString;
        noted.text.assign(node->value.v.text);
    } else {
        return;
    }
    notes->at[static_cast<size_t>(p - c->start)] = static_cast<int32_t>(notes->operands.size());
    notes->operands.push_back(std::move(noted));
}

}  // namespace

int calc_run(CalcContext* c) {
    const std::shared_ptr<TextNotes> notes = text_notes(c->start, c->flags);
    while (c->error == 0 && !c->stopped) {
        const char* p = c->cursor;
        auto ch = static_cast<unsigned char>(*p);
        if (ch == '\0') break;
        if (txt_is_space(ch)) {
            if ((c->flags & CF_BLANK_ENDS) != 0 && c->operators == nullptr && !c->operand_expected) break;
            while (txt_is_space(static_cast<unsigned char>(*c->cursor))) ++c->cursor;
            continue;
        }

        int row = find_row(c, p);
        if (row < 0) {
            if (c->operand_expected) {
                scan_operand_fallback(c);
                continue;
            }
            row = c->default_row;
        }
        const bool noted_row = notes != nullptr && c->operand_expected && is_noted_row(row);
        if (noted_row && push_noted(c, notes.get(), p)) continue;
        if (calc_token_table[row].scan != nullptr) {
            int chosen = calc_token_table[row].scan(c, row);
            if (c->error != 0 || c->stopped) break;
            c->operand_expected = false;
            if (noted_row) note_operand(c, notes.get(), p, row);
            if (chosen < 0) continue;
            row = chosen;
        }
        const CalcToken& token = calc_token_table[row];

        while (c->operators != nullptr && c->operators->stack_precedence >= token.input_precedence) {
            if (reduce_top(c) != 0) break;
        }
        if (c->error != 0) break;

        if ((token.classes & CT_CLOSE) != 0) {
            if (c->operators == nullptr) break;  // the bracket belongs to the caller
            uint32_t open = calc_token_table[c->operators->row].classes & CT_BRACKETS;
            uint32_t close = token.classes & CT_BRACKETS;
            int consumed = token.length;
            if (open != close) {
                if (close == CT_DOUBLE_SQUARE && open == CT_SQUARE) {
                    consumed = 1;  // "]]" closing a "[" takes one "]"
                } else {
                    calc_fail(c, CALC_E_BRACKETS, p);
                    break;
                }
            }
            c->cursor += consumed;
            reduce_top(c);
            continue;
        }
        if (c->operators == nullptr && (token.classes & c->terminator_mask) != 0) break;
        if ((token.classes & CT_TERMINATOR) != 0 && (token.classes & CT_THEN_OPERAND) == 0) {
            calc_fail(c, CALC_E_BRACKETS, p);  // ";" or "}" inside brackets
            break;
        }
        if (!push_operator(c, row)) break;
        c->cursor += token.length;
        if ((token.classes & CT_THEN_OPERAND) != 0) c->operand_expected = true;
    }

    if (c->error != 0) return c->error;
    if (c->operand_expected) return calc_fail(c, c->operands == nullptr && c->operators == nullptr ? CALC_E_EMPTY : CALC_E_SYNTAX, nullptr);
    while (c->operators != nullptr && c->operators->stack_precedence >= calc_token_table[ROW_END].input_precedence) {
        if (reduce_top(c) != 0) return c->error;
    }
    if (c->operators != nullptr) return calc_fail(c, CALC_E_BRACKETS, c->operators->position);
    if (c->operands == nullptr) return calc_fail(c, CALC_E_EMPTY, nullptr);
    if (c->operands->next != nullptr) return calc_fail(c, CALC_E_NO_OPERATOR, c->operands->position);
    return 0;
}
