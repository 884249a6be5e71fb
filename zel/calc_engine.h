// The calculator's evaluation engine, shared by the modules of the calculator:
// the token table, the evaluation context with its operand and operator
// stacks, and the functions through which the reference code (calcref.cpp)
// and the @-functions work on the stacks.
//
// An expression is read by one operator-precedence scanner. Every token is a
// row of calc_token_table; the character map gives the first row for a
// character, and rows with the same first character are tried in table order.
// Operands are pushed as CalcOperand nodes; operators as CalcOperator entries
// that remember the row's stack precedence. A new row first pops (and reduces)
// every operator whose stack precedence is at least its input precedence.
//
// Not for use outside the calculator: the entry points are in calc.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zel/calc.h"
#include "zel/calcvalue.h"
#include "zel/callsite.h"

struct CalcContext;
struct CalcCallSite;
struct CalcOperator;
struct ItemRef;

// ---- Token table ------------------------------------------------------------------

// Class bits of a row.
constexpr uint32_t CT_CLOSE = 0x01;          // closing bracket
constexpr uint32_t CT_THEN_OPERAND = 0x02;   // an operand is expected after it
constexpr uint32_t CT_OPERAND = 0x04;        // allowed where an operand is expected (else where an operator is)
constexpr uint32_t CT_OPERATOR = 0x08;       // an operator: ends a reference expression
constexpr uint32_t CT_TERMINATOR = 0x10;     // ends a value expression at the top level
constexpr uint32_t CT_ROUND = 0x20;
constexpr uint32_t CT_SQUARE = 0x40;
constexpr uint32_t CT_DOUBLE_SQUARE = 0x80;
constexpr uint32_t CT_BRACKETS = CT_ROUND | CT_SQUARE | CT_DOUBLE_SQUARE;

// Runs when a pushed row is popped: 0, or a message number.
using CalcReduceFn = int (*)(CalcContext* context, CalcOperator* entry);
// Runs when a row is read: the row to go on with (the same or another), or -1
// when it did all there is to do; errors are recorded in the context.
using CalcScanFn = int (*)(CalcContext* context, int row);

struct CalcToken {
    char text[2];             // one or two characters; none for the rows without text
    int16_t length;           // 0, 1 or 2
    int16_t stack_precedence;
    int16_t input_precedence;
    uint32_t classes;         // CT_...
    CalcReduceFn reduce;
    CalcScanFn scan;
    int32_t index;            // the row's own position, checked at start-up
};

constexpr int CALC_TOKEN_ROWS = 55;
extern const CalcToken calc_token_table[CALC_TOKEN_ROWS];

// Rows named by the code.
enum CalcRow : int {
    ROW_CLOSE_AT = 0,          // ")@"
    ROW_CLOSE = 1,             // ")"
    ROW_EMPTY_ARGS = 2,        // ")" where an operand is expected
    ROW_GROUP = 3,             // "(" where an operand is expected
    ROW_CALL = 4,              // "(" after a name: a call
    ROW_SUBSTRING = 5,         // "(" after a name: a substring
    ROW_AT_CALL = 6,           // "(" after a registered @-function name
    ROW_COMMA = 7,
    ROW_RANGE2 = 8,            // ".."
    ROW_RANGE1 = 9,            // "."
    ROW_OR = 10,
    ROW_BIT_OR = 11,
    ROW_AND = 12,
    ROW_BIT_AND = 13,
    ROW_EQ2 = 14,
    ROW_EQ = 15,
    ROW_NE = 16,
    ROW_NOT = 17,
    ROW_QUALIFIER = 18,        // "!" after an operand: screen!widget
    ROW_LE = 19,
    ROW_LT = 20,
    ROW_GE = 21,
    ROW_GT = 22,
    ROW_ADD = 23,
    ROW_PLUS = 24,
    ROW_ARROW = 25,            // "->"
    ROW_SUB = 26,
    ROW_MINUS = 27,
    ROW_MUL = 28,
    ROW_STAR = 29,             // the name "*"
    ROW_DIV = 30,
    ROW_COMPLEMENT = 31,
    ROW_POWER = 32,
    ROW_CONCAT = 33,           // "##"
    ROW_FIELD_NUMBER = 34,     // "#"
    ROW_CLOSE_DOUBLE = 35,     // "]]"
    ROW_CLOSE_SQUARE = 36,     // "]"
    ROW_EMPTY_SUBSCRIPT = 37,  // "]" where an operand is expected
    ROW_ELEMENT_SUB = 38,      // "[["
    ROW_SUBSCRIPT = 39,        // "["
    ROW_SEMICOLON = 40,
    ROW_INDIRECT = 41,         // ":"
    ROW_LDB_SCOPE = 42,        // "@@"
    ROW_SCOPE = 43,            // "@" after an operand
    ROW_AT_NAME = 44,          // "@" where an operand is expected
    ROW_QUOTE_DOUBLE = 45,
    ROW_QUOTE_SINGLE = 46,
    ROW_QUOTE_GRAVE = 47,
    ROW_BRACE = 48,            // "}"
    ROW_NUMBER = 49,           // "0"
    ROW_NAME = 50,             // "A"
    ROW_END = 51,
    ROW_UNEXPECTED = 52,
    ROW_IMPLICIT_CONCAT = 53,
    ROW_IMPLICIT_LIST = 54,
};

// Builds the character map from a token table. A row whose own index differs
// from its position is a damaged table: the runtime is reset, "This port has
// gone bad (%.2s)" with the row's token is written to the error output and the
// process ends with exit code 2. Returns 0.
int calc_table_check_rows(const CalcToken* rows, int count);

// ---- Messages ----------------------------------------------------------------------

constexpr int CALC_E_MEMORY = 32769;
constexpr int CALC_E_REFERENCE = 32776;   // bad or unknown reference, missing field number
constexpr int CALC_E_DIVIDE = 32777;      // division by zero
constexpr int CALC_E_POWER = 32778;       // power out of domain
constexpr int CALC_E_DATE = 32779;        // no date, or a day number out of range
constexpr int CALC_E_INDIRECT = 32799;    // text left after an indirect expression
constexpr int CALC_E_CLOSE = 32865;       // ")" where an operand is expected outside a call
constexpr int CALC_E_EMPTY = 32870;       // empty expression
constexpr int CALC_E_EXCESS = 32872;      // text left after an assignment
constexpr int CALC_E_FORMAT = 32884;      // "%t" without width
constexpr int CALC_E_TARGET = 32885;      // a target that is no reference or cannot be stored
constexpr int CALC_E_SYNTAX = 32887;      // unexpected token, or the end where an operand is expected
constexpr int CALC_E_NO_OPERATOR = 32888; // two values without an operator between
constexpr int CALC_E_PAREN = 32890;       // missing ")"
constexpr int CALC_E_EQUALS = 32893;      // assignment without "="
constexpr int CALC_E_MISMATCH = 32894;    // operand of the wrong type, bad scope
constexpr int CALC_E_QUOTE = 32896;       // string without its closing quote
constexpr int CALC_E_BRACKETS = 32897;    // brackets, subscript, substring, argument or signature
constexpr int CALC_E_PROPERTY = 33078;    // bad property name
constexpr int CALC_E_OBJECT = 33084;      // an object id that names no object

// The default date format's message.
constexpr int CALC_MSG_DATE_FORMAT = 32975;

// ---- Context -----------------------------------------------------------------------

// Context flags.
constexpr uint16_t CF_TARGET = 0x01;       // the expression is the target of an assignment
constexpr uint16_t CF_REFERENCE = 0x02;    // a reference is wanted rather than a value
constexpr uint16_t CF_VALUE = 0x04;        // the value of an assignment or a plain value expression
constexpr uint16_t CF_CHECK_ONLY = 0x08;   // scan and type-check only: nothing is read, called or stored
constexpr uint16_t CF_BLANK_ENDS = 0x10;   // a blank with no operator pending ends the expression
constexpr uint16_t CF_RANGES = 0x20;       // ".." ranges are allowed in subscripts

// Operand flags.
constexpr uint16_t OPND_SIGNED = 0x8000;   // the value carried an explicit sign
constexpr uint16_t OPND_EMPTY = 0x4000;    // an empty subscript or argument-list placeholder
constexpr uint16_t OPND_RANGE = 0x2000;    // a range: this value and the next argument its end
constexpr uint16_t OPND_LIST = 0x1000;     // the first value of an argument list of arg_count values
constexpr uint16_t OPND_QUALIFIED = 0x0800; // a reference that came out of a screen qualifier

struct CalcOperand {
    CalcValue value;
    CalcOperand* next;       // the operand below on the stack
    CalcOperand* next_arg;   // the next value of an argument list or range
    const char* position;    // where the operand began in the text
    int arg_count;           // values of a list (the first node); 1 for a single value
    uint16_t flags;          // OPND_...
};

struct CalcOperator {
    CalcOperator* next;
    int row;
    int16_t stack_precedence;
    const char* position;
};

struct CalcContext {
    int* error_position;      // out (may be null): offset of the first error from start
    char* format;             // owned number format of a math edit ("%8.2f"), or null
    int field;                // context field number and occurrence, 0 when none
    int occurrence;
    uint32_t terminator_mask; // CT_TERMINATOR for value expressions, CT_OPERATOR for references
    CalcOperator* operators;
    CalcOperand* operands;
    const char* start;        // the start of the expression text
    uint16_t error;           // the first error only
    uint16_t flags;           // CF_...
    int default_row;          // ROW_IMPLICIT_LIST unless concatenation is asked for
    // Set by a compiled run while it reduces a call whose value goes straight
    // into + - * /, which reads it as a double: a procedure's whole-number
    // result may then be left as that double instead of its field text.
    bool call_result_as_double;
    // Set by a compiled run while it reduces a call: its site, which keeps
    // the procedure the name reached (see zel/callsite.h); null otherwise.
    CalcCallSite* call_site;

    // Scanner state.
    const char* cursor;
    bool operand_expected;
    bool stopped;             // a scan action ended the expression before the current token
};

// Whether the evaluation only scans and type-checks.
inline bool calc_check_only(const CalcContext* c) { return (c->flags & CF_CHECK_ONLY) != 0; }

// Whether an operand holds a reference record.
inline bool calc_is_reference(const CalcOperand* node) {
    return node != nullptr && (calc_type(&node->value) & CALC_REFERENCE_TYPES) != 0 && node->value.v.ref != nullptr;
}

// Whether a comparison operator's row (== = != <= < >= >) holds for order,
// the sign of calc_compare of its operands.
inline bool calc_order_holds(int row, int order) {
    switch (row) {
        case ROW_EQ2:
        case ROW_EQ: return order == 0;
        case ROW_NE: return order != 0;
        case ROW_LE: return order <= 0;
        case ROW_LT: return order < 0;
        case ROW_GE: return order >= 0;
        default: return order > 0;
    }
}

// ---- Engine services -----------------------------------------------------------------

// Records an error at a text position (the cursor when null); only the first
// error is kept. Returns the error.
int calc_fail(CalcContext* context, int error, const char* position);

// A new operand node (value empty, flags 0, one value) at a position, pushed on
// the operand stack; null when memory fails (the error is recorded).
CalcOperand* calc_push_operand(CalcContext* context, const char* position);
// Takes the top operand off the stack; null when the stack is empty.
CalcOperand* calc_pop_operand(CalcContext* context);
// Frees an operand node with its value and every node of its argument chain.
void calc_free_operand(CalcOperand* node);
// Gives back a node to the stack (after a reduce that inspected it).
void calc_repush_operand(CalcContext* context, CalcOperand* node);
// Ends the reduce of a call: frees the argument chain; on an error frees the
// name operand too and records the error at the operator's position; else the
// name operand, which now holds the call's result, goes back on the stack as
// one value. Returns the error (0 on success).
int calc_call_finish(CalcContext* context, CalcOperator* entry, CalcOperand* args, CalcOperand* name, int error);

// The operator on top of the stack, or null.
inline CalcOperator* calc_top_operator(CalcContext* context) { return context->operators; }

// Initialises a context for one evaluation of text.
void calc_context_init(CalcContext* context, const char* text, int field, int occurrence, uint16_t flags,
                       uint32_t terminator_mask, int* error_position);
// Runs the evaluation loop from context->cursor. Returns 0 with the result as
// the one operand on the stack, or the first error.
int calc_run(CalcContext* context);
// Releases every operand and operator still held and the format text.
void calc_context_release(CalcContext* context);

// Joins length bytes of text (up to a zero byte) to the operand on top of the
// stack as "##" joins a string operand of that text to it: the operand is
// resolved and made a string, and carries the result. 0, or the error
// (recorded; the operand is gone then).
int calc_concat_text(CalcContext* context, const char* text, size_t length);

// Nested evaluations in progress (indirection and calls may nest); a limit
// keeps a self-referring expression from exhausting the stack, high enough for
// procedures that call themselves through expressions.
constexpr int CALC_NESTING_MAX = 200;
inline int& calc_nesting() {
    static int depth = 0;
    return depth;
}

// ---- Reference code (calcref.cpp) --------------------------------------------------

// Resolves a reference operand to a value (field text, with the field's amount
// edit noted when wanted includes a number type); other operands are left as
// they are. In check-only mode a reference becomes an empty value of the first
// wanted type. 0, or the error (recorded).
int calc_resolve(CalcContext* context, CalcOperand* node, uint32_t wanted);

// A new reference record (zero-filled), from the pool when one is free; null
// when memory fails.
ItemRefParse* calc_ref_record_new();
// Makes node a reference operand holding a new record with name kind and name
// (copied, cut to the record's name size). 0 or the error (recorded).
int calc_make_reference(CalcContext* context, CalcOperand* node, uint8_t name_kind, const char* name,
                        size_t length);

// The scan actions and reduce actions of the rows that name data; defined with
// the reference code.
int calc_scan_name(CalcContext* context, int row);
int calc_scan_star(CalcContext* context, int row);
int calc_scan_field_number(CalcContext* context, int row);
int calc_scan_at_name(CalcContext* context, int row);
int calc_scan_open_paren(CalcContext* context, int row);

// What a call site learnt when a plain name before "(" named no item: what
// that answer depended on besides Zel variables, which are asked again on
// every use (a nested call may declare one of the name).
struct CalcCallSite {
    bool noted = false;
    uint64_t names = 0;            // scr_names_generation
    int32_t ldb = 0;               // ldb_generation()
    const void* screen = nullptr;  // the current screen
    int name_hash = 0;             // zel_name_hash of the name before "("
    ZelCallSite call;              // the procedure the call reached
    int32_t occurrence = 0;        // the context occurrence the name found no item at
};
// calc_scan_open_paren for a compiled call site: a name that named no item
// the last time is taken as a call again, without the item lookup, while
// the site's notes still hold and no Zel variable of the name can be seen.
int calc_open_paren_at(CalcContext* context, CalcCallSite* site);
// Whether a reference by the record finds an item (a field, a local data
// block entry, a variable, ...) at occurrence (the context's, as
// calc_context_occurrence gives it): then "name(" is a substring of it, not
// a call.
bool calc_item_exists(const ItemRefParse* record, int occurrence);
// Whether "(" after `name` at a compiled call site is a call by the site's
// notes alone, as calc_open_paren_at decides it for a plain name (no
// @-name) in a value expression: the notes hold and no Zel variable of the
// name can be seen. The compiled run then pushes no reference for the name.
bool calc_call_site_takes(const CalcCallSite* site, const char* name, int occurrence);
// calc_call_site_takes without asking for Zel variables of the name.
bool calc_call_site_holds(const CalcCallSite* site, int occurrence);
// calc_reduce_call for such a site: the operand below the arguments stands
// for `name` without being its reference. The procedure is called straight
// from the site's notes while the installed-function lists hold no function
// of the name (as calc_reduce_call finds); otherwise the operand is made the
// name's reference and calc_reduce_call runs.
int calc_reduce_site_call(CalcContext* context, CalcOperator* entry, const char* name, size_t length);
// Calls the Zel procedure `name` with the argument values (whole numbers as
// the numbers, everything else as strings; the values are released) and
// makes its result what a call in an expression gives: field text, or with
// as_double (an operand of arithmetic) the number of an integer or of a
// whole double written as its digits. 0, or the message number of the
// failed call (the result is then empty).
int calc_call_procedure_values(const char* name, CalcValue* values, int count, CalcValue* result, ZelCallSite* site,
                               bool as_double);
// What a call of a Zel procedure gives an expression, from the call
// interface's answer (failed: -1, else 0) and its result, as above: 0, or
// the message number of the failed call (the result is then empty).
int calc_procedure_result(int failed, CalcValue* result, bool as_double);
int calc_scan_subscript(CalcContext* context, int row);
int calc_scan_scope(CalcContext* context, int row);
int calc_reduce_call(CalcContext* context, CalcOperator* entry);
int calc_reduce_substring(CalcContext* context, CalcOperator* entry);
int calc_reduce_at_call(CalcContext* context, CalcOperator* entry);
int calc_reduce_subscript(CalcContext* context, CalcOperator* entry);
int calc_reduce_qualifier(CalcContext* context, CalcOperator* entry);
int calc_reduce_property(CalcContext* context, CalcOperator* entry);
int calc_reduce_indirect(CalcContext* context, CalcOperator* entry);

// ---- Results and stores (calc_entry.cpp) ------------------------------------------------

// The occurrence an expression in the context of a field works in: the given
// one when the field has more than one occurrence, else none.
int calc_context_occurrence(int field, int occurrence);
// Brings a value (no reference) to one of the wanted types as a value
// expression's result is brought: field text by what it reads as, then the
// first wanted type it converts to. 0 or the message number.
int calc_value_finish(CalcValue* value, uint32_t wanted);
// The types a value expression delivered into target must have (any value
// without a target, or when it holds field text or asks for none).
inline uint32_t calc_value_wanted(const CalcValue* target) {
    if (target == nullptr) return CALC_ANY_VALUE;
    const uint32_t asked = calc_type(target) & ~CALC_FIELD_TEXT;
    return asked != 0 && calc_type(target) != CALC_FIELD_TEXT ? asked : CALC_ANY_VALUE;
}
// Whether value, as a result delivered into target, is read by no one and
// its finish can raise no error: target carries CALC_UNREAD and value is a
// number, truth value or string, or field text without an amount edit (which
// finishing for any type only converts).
inline bool calc_value_unread(const CalcValue* target, const CalcValue* value) {
    if (target == nullptr || (target->type & CALC_UNREAD) == 0) return false;
    const uint32_t type = calc_type(value);
    return type != 0 && (type & ~CALC_ANY_VALUE) == 0 && (type != CALC_FIELD_TEXT || value->amount_edit == nullptr);
}
// Hands a finished result to target (when not null), reusing its text buffer
// when large enough. 1 when the result is a non-zero integer or truth value,
// else 0.
int calc_value_deliver(CalcValue* target, CalcValue* result);
// Reads the number-format prefix of an assignment at p (whose first
// character is '%'): "%" and the characters up to white space or a letter
// give the format "%" + those characters + "f"; "%t" with a width (and
// decimals) is kept as it stands. The format goes to *format; the answer is
// the text after the prefix and the blanks after it, or null for "%t"
// without a width.
const char* calc_format_prefix(const char* p, std::string* format);
// Brings a value to the type it is stored as: a string into a substring, field
// text to a number when it reads as one and to a string otherwise.
int calc_store_prepare(CalcValue* value, bool substring);
// Writes a prepared value into an item (a date field takes a day number, a
// double goes through the field's number formatting, an integer as digits
// unless a format, an amount edit or the numeric-format property asks for a
// double). Returns a conversion error or 0; the item's put status through
// *status.
int calc_store_into(ItemRef* item, CalcValue* value, bool empty_text, int substring_start, int substring_length,
                    const char* format, int* status);
// Whether the application asks for integers to be stored through the number
// formatting (as doubles) where a store would write their digits.
bool calc_integers_formatted();

// Registers the built-in @-functions when none are registered yet.
void calc_functions_init();
