// The expression calculator.
//
// Zel statements, math edits, validation and the other subsystems hand the
// calculator expressions as text. An expression is made of literals (numbers,
// "0x1F" and "0b101" integers, quoted strings, '@date(12/31/1999)' day
// numbers), references to data (field and variable names, '#n' field numbers,
// '@' values, with occurrence and element subscripts, substrings, window and
// local-data-block scopes, 'screen!widget' qualifiers and 'object->property'
// properties), calls of @-functions, installed functions and Zel procedures,
// and the operators, from the lowest precedence up:
//
//   ||   &&   |   &   ==  =  !=   <=  <  >=  >   +  -   *  /   ##   ^
//   prefix  !  ~  +  -  :
//
// "^" is right-associative, the others left-associative; "/" always gives a
// double; "##" (and two operands side by side when asked for) joins texts.
//
// Error positions are offsets from the text at the cursor given (for
// calc_math_edit, from the start of its text). Results are 0 or a message
// number.
//
// One thread. Evaluations may nest (an expression may call a procedure that
// evaluates expressions); each keeps its state in its own context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sm_screen.h"

struct CalcValue;
struct CalcContext;
struct CalcOperand;
struct ItemRefParse;

// Option flags of the entry points.
constexpr int CALC_OPT_BLANK_ENDS = 0x01;  // a top-level blank ends the expression
constexpr int CALC_OPT_CONCAT = 0x10;      // two operands side by side are joined as texts
constexpr int CALC_OPT_RANGES = 0x40;      // '[n..m]' ranges are allowed in subscripts
// The flags that callers parsing an item reference pass to calc_eval_item_ref.
constexpr int CALC_REF_ALLOWED = CALC_OPT_RANGES;

// Builds the character map and registers the built-in @-functions. Start-up
// calls it once with mode 1; any other mode returns -1 and does nothing. A
// corrupted token table ends the process with exit code 2. Returns 0.
int calc_table_check(int mode);

// Evaluates one expression at *cursor and moves the cursor to its end. With a
// target, the result is converted to one of the types the target's type word
// asks for (any value type when it holds field text or asks for none; a
// reference is kept when CALC_REFERENCE is asked for), field text is classified
// as a double, an integer or a string, and the result replaces the target's
// value, reusing its text buffer when large enough. Returns the message number
// of the first error, else 1 when the result is a non-zero integer or truth
// value and 0 otherwise. 32870 for an empty text, 32776 for occurrence -1.
int calc_eval_value(CalcValue* target, int field, int occurrence, const char** cursor, int flags,
                    int* error_position);

// Parses the reference expression at *cursor (the first top-level operator
// ends it) into parse (a negative substring length becomes 0) and moves the
// cursor past it. 0, or 32870 (empty text), 32776 (no reference, occurrence
// -1) or the parser's error.
int calc_eval_item_ref(ItemRefParse* parse, const char** cursor, int field, int occurrence, int flags,
                       int* error_position);

// Checks a reference expression without reading anything and moves the cursor
// past it; the _whole variant answers 32872 when text is left after it.
int calc_check_item_ref(const char** cursor, int field, int flags);
int calc_check_item_ref_whole(const char** cursor, int field, int flags);

// Evaluates an assignment list 'target = expression; ...' (a leading "\" and a
// "%" number-format prefix per assignment allowed) and stores each result into
// its target. The first error stops the list; earlier assignments stay done.
// 0 or the message number.
int calc_math_edit(int field, int occurrence, const char* text, int* error_position);

// ---- @-functions --------------------------------------------------------------------

// What an @-function handler receives.
struct CalcCall {
    CalcContext* context;
    // Handlers with CALC_FN_STACK: the argument values, a chain through
    // CalcOperand::next_arg (null when none), owned by the caller.
    CalcOperand* arguments;
    int argument_count;
    // Other handlers: the one argument as an integer (CALC_FN_INTEGER_ARG) or a
    // text (null when it was left out).
    int32_t integer;
    const char* text;
    // The object id of a screen qualifier before the call ('scr!@widget(x)'),
    // else 0.
    ObjectId qualifier;
    // Handlers with CALC_FN_STACK store their result here.
    CalcValue* result;
};

// CALC_FN_STACK handlers answer 0 or a message number; the others an object id
// or a negative property error.
using CalcFunctionHandler = int (*)(CalcCall* call);
// Resolves a bare name to an object id on a screen (0: the current screen), in
// the registry and kind that id_flags give (the calculator's registry, with
// PR_ID_ELEMENT for element ids): the id, PR_E_OBJECT (-4) when the name is not
// this resolver's, or another negative property error, which stops the search.
using CalcObjectResolver = int (*)(const char* name, ObjectId screen, int id_flags);

constexpr int CALC_FN_STACK = 0x01;         // works on the argument values itself
constexpr int CALC_FN_INTEGER_ARG = 0x02;   // its one argument is an integer, else a string
constexpr int CALC_FN_OPTIONAL_ARG = 0x04;  // the argument may be left out

struct CalcFunction {
    const char* name;          // with or without its leading "@"
    CalcFunctionHandler handler;
    CalcObjectResolver resolver;  // null when the function resolves no names
    int flags;                 // CALC_FN_...
};

// Registers @-functions (the entries are copied, the names are not: they must
// stay valid). Every entry with a resolver adds it, once, to the resolver list
// in registration order. A name registered again replaces the earlier entry.
// 0, or -1 when memory runs out.
int calc_function_register(const CalcFunction* entries, int count);
