// Compiled statement expressions: the common expressions of Zel statements
// parsed once into a small postfix program whose names are bound to the Zel
// variables they stand for.
//
// Only expressions whose every step is free of side effects and whose
// meaning does not depend on the moment are compiled: decimal literals,
// whole or with a fraction after a "." (with a sign "-" before them where the sign is reduced
// before the operator after them), quoted strings without backslashes,
// plain names, round brackets, calls "name(a, b)" and "@name(a)",
// subscripts "name[a]", and the binary operators || && == = != <= < >= >
// + - * / ##. A
// name is bound to a variable of the current frame (its locals or its module
// table), which a reference by name finds before fields, local data blocks,
// globals and constants; the binding is checked against the frame and
// zel_binding_generation on every run and made again when either changed.
// In a text without calls, a name no such variable has is bound to the
// global variable of the name when no field, group or block entry of the
// name hides it; that binding is checked against the screens' names, the
// current screen and the blocks too (calc_names_world_holds).
//
// Names followed by "(" or "[" and @-names stay references as the scanner
// makes them: whether "name(" is a call, a substring or an @-function call is
// decided by the calculator's own code at the moment the run reaches it, the
// reduce actions of those brackets run as in the general path, and a
// subscripted item is resolved where an operator takes it, as there. One
// exception, in expressions without calls: "@length(name)" of the built-in
// reads the bound name's text and gives its length, while the registered
// @-functions have not changed (calc_function_generation) or "@length" is
// still the built-in; "@length(name[subscript])" gives the length of the
// item's text in a program that runs on numbers alone (elsewhere its text
// takes the general path). A number before a comma runs compiled only while
// the comma is no decimal character.
//
// A run without calls that meets anything it does not handle (a name that is
// no variable of the frame, a conversion or operator error, a nesting limit)
// answers "not done" before it has changed anything, and the caller runs the
// calculator's general path on the same text, which gives the same value or
// the same error with its message and position. A run with calls cannot go
// back; its steps are the general path's, in its order, with its positions,
// so its errors are the same. So what a program sees is the same either way:
// the same conversions, operator code, calls and stores are used; only the
// scanning and the lookups of bound names are left out.
//
// Two kinds of expression run without the calculator's context at all: one
// of numbers, names read as numbers, arithmetic, comparisons and && || runs
// on plain doubles and truth values when every name holds plain digits (the
// same parts inside an expression with calls too, where "name(start,
// length)" of a Zel local or module variable last in the expression is cut
// from its text), and an assignment of strings and names joined by ## builds
// its text directly. So do an assignment of one substring of a Zel local or
// module variable, stored as a store stores its field text (a text of plain
// digits as those digits with their number kept, any other text that reads
// as no number as it is), and a comparison of a name's text or such a
// substring with a string, whose bytes are compared where they stand.
// Where a value does not fit, nothing has been changed and the steps run as
// above.
//
// Texts that are colon-expanded are never compiled here: they change between
// runs, and the calculator's operand notes (calc.cpp) cover them.
//
// One thread.
#pragma once

#include <cstdint>

#include "zel/calcref.h"

struct CalcCompiled;
struct CalcValue;
struct ZelNumeric;
struct ZelVariable;

// Frees a compiled expression; null is accepted.
void calc_compiled_free(CalcCompiled* compiled);

// The value of the expression text (a statement's text at its cursor) into
// target, as calc_eval_value with no flags would deliver it in the context of
// field and occurrence (0 for none), using and
// filling the cache *slot. 1 when done, with *result what calc_eval_value
// answers (1 for a non-zero integer or truth value, 0, or the message number of
// an error, with *error_position its offset in text); 0 when the caller must
// evaluate it the general way.
int calc_compiled_value(CalcCompiled** slot, const char* text, int field, int occurrence, CalcValue* target,
                        int* result, int* error_position);

// The truth value of a condition text made of numbers, names holding plain
// digits, arithmetic, comparisons and && ||, computed without the
// calculator's context: 1 with *truth set, the value calc_compiled_value
// would deliver; 0 when the caller must take calc_compiled_value or the
// general way (nothing has been changed then).
int calc_compiled_truth(CalcCompiled** slot, const char* text, bool* truth);
// A condition of two sides joined by && or || that runs compiled as its
// sides do (each run as a condition of its own, both of them, the left
// first): the operator's row, each side's compiled form and text (for
// calc_quick_prepare and calc_logical_sides on a slot of the caller's
// holding that form); -1 for any other condition.
int calc_logical_sides(CalcCompiled** slot, const char* text, CalcCompiled** sides, const char** side_texts);

// A statement's compiled text (an assignment's when assignment is true)
// that a run takes as it is, whatever the number settings and registered
// functions are (compiled now when the slot is empty): null when the text is outside the subset or its reading depends
// on a setting. Its names (count and each) may then be bound by the caller
// once to variables that every run of the statement finds under them, for
// the bound runs below.
CalcCompiled* calc_compiled_fixed(CalcCompiled** slot, const char* text, bool assignment);
int calc_compiled_name_count(const CalcCompiled* compiled);
const char* calc_compiled_name(const CalcCompiled* compiled, int k);
// calc_compiled_value and calc_compiled_truth for such a text with its names
// bound to variables (per name, as a reference by the name would find them
// now; with calls in the text, the current frame's own locals alone).
int calc_bound_value(CalcCompiled* compiled, ZelVariable* const* variables, const char* text, int field, int occurrence,
                     CalcValue* target, int* result, int* error_position);
int calc_bound_truth(const CalcCompiled* compiled, ZelVariable* const* variables, bool* truth);
// calc_compiled_assign_quick for such an assignment text.
int calc_bound_assign_quick(CalcCompiled* compiled, ZelVariable* const* variables);

// Runs the assignment text ("name = expression", or "name[subscript] =
// expression", whose target is stored through the calculator's reference as
// calc_math_edit stores it; either with a number format before it, "%10.2
// name = expression", whose value is stored with that format) as
// calc_math_edit would in the context of field and occurrence,
// using and filling the cache *slot. 1 when done, with *error set to 0 or the
// message number (*error_position its offset in text); 0 when the caller must
// run it the general way.
int calc_compiled_assign(CalcCompiled** slot, const char* text, int field, int occurrence, int* error,
                         int* error_position);
// calc_compiled_assign of an assignment whose value calls procedures with
// numbers (`total = total + add3(i, 2, 3)`): 1 when done as there, 0 when
// the text is no such assignment (nothing has been done then).
int calc_compiled_assign_calls(CalcCompiled** slot, const char* text, int field, int occurrence, int* error,
                               int* error_position);
// Whether a compiled assignment is one calc_compiled_assign_calls takes
// (when its text is compiled so); false for null.
bool calc_compiled_has_calls_on_numbers(const CalcCompiled* compiled);
// The binding generation at which a compiled form's names were last bound to
// variables (a binding anew always takes a later one); 0 for null.
uint64_t calc_compiled_bound_at(const CalcCompiled* compiled);
// Whether what a compiled form was compiled for (the settings its reading
// of the text depends on) holds now; false for null.
bool calc_compiled_holds(CalcCompiled* compiled);
// The part of calc_compiled_assign that cannot fail: an assignment of numbers
// alone whose result is stored as its digits, or of strings joined by ##. 1
// when done (stored); 0 when nothing has been changed and the caller must run
// calc_compiled_assign or the general way.
int calc_compiled_assign_quick(CalcCompiled** slot, const char* text);

// A compiled assignment or condition made ready for the quick runs above
// once, so that a caller that runs it again and again does not look it up and
// bind it each time. It holds while the current frame and
// zel_binding_generation are what they were when it was made; a caller that
// runs nothing but quick runs in between (they declare, remove, load and
// call nothing) may keep it. compiled is null when the text is not ready.
struct CalcQuickRun {
    CalcCompiled* compiled = nullptr;
    ZelVariable* const* variables = nullptr;
    // A program of one operator between two operands, each a name read as
    // a number, the built-in's length of a name's text or a number literal
    // (`i <= count`, `total = total + i`, `total = total + @length(s)`),
    // taken apart when pair is set: the operator's row, each operand's
    // variable (null for a literal, whose number is beside it), whether it
    // is read as its text's length, and an assignment's target.
    bool pair = false;
    // A program on numbers alone (see calc_quick_flat), not an assignment
    // of joined texts.
    bool numeric = false;
    int row = 0;
    ZelVariable* left = nullptr;
    ZelVariable* right = nullptr;
    bool left_length = false;
    bool right_length = false;
    double left_number = 0;
    double right_number = 0;
    ZelVariable* target = nullptr;
    // A name is bound to a global variable: the run holds while world does
    // too (calc_names_world_holds), as well as the frame and the generation.
    bool globals = false;
    CalcNamesWorld world;
    // A comparison of texts whose sides are each a string, a name's text, an
    // item "name[k]" subscripted by a name or a number literal, or a
    // substring "name(start[, length])", taken apart when made ready: the
    // run of its sides' kinds (TextSide), null where it is not taken apart.
    // It gives 1 or 0, or -1 where a side does not fit or two field texts
    // both read as numbers (nothing done then).
    struct TextSide {
        enum Kind : uint8_t { kString, kName, kItem, kCut };
    };
    int (*texts)(const CalcQuickRun* run) = nullptr;
};
// A ready run on numbers alone (not one taken apart as a pair) as a flat
// postfix list for a caller that runs it on registers of its own: number
// literals, bound names read as numbers, the built-in's lengths of bound
// names' texts, items of Zel variables (the subscript's value before it,
// read as the occurrence's number where a quick run reads it) and binary
// operators, each computing what the quick run computes.
struct CalcFlatStep {
    enum Kind : uint8_t { kNumber, kName, kLength, kItem, kReduce } kind;
    int row;                  // kReduce: the operator's row
    ZelVariable* variable;    // kName, kLength; kItem: the array
    double number;            // kNumber
};
// Fills out (room for max steps) from run: the count, with *target the
// variable an assignment stores into (null for a condition); 0 when the run
// is no such program or does not fit (more steps than max); -1 when an
// item's reference has led to no Zel variable yet (or no longer does).
int calc_quick_flat(const CalcQuickRun* run, bool assignment, CalcFlatStep* out, int max, ZelVariable** target);
// An assignment that no quick run stores but a caller running it on
// registers can (see calc_store_prepare): the flat steps of the target's
// subscript come first (subscript of them, 0 for a name), then the value's.
struct CalcFlatStore {
    ZelVariable* target = nullptr;   // the name's variable, or the array of "name[subscript]"
    int subscript = 0;
    // The value is a lone name or item, whose text is stored: the same
    // bytes as the store of its number only where that text is what such a
    // store writes.
    bool copy = false;
};
// Makes *run ready, as calc_quick_prepare makes an assignment's, for an
// assignment of a value on numbers into "name[subscript]" (its subscript on
// numbers, name leading to a Zel variable) or of a lone name's or item's
// text into a name or "name[subscript]": 1, or 0 when it is none of these
// (run->compiled is null then). Such a run is for calc_store_flat and
// calc_store_quick alone.
int calc_store_prepare(CalcCompiled** slot, const char* text, CalcQuickRun* run);
// The variable a text that is one name alone (a value, not an assignment)
// stands for, bound to a frame's or module's variable while the binding
// generation stands; null for any other text or a global.
ZelVariable* calc_lone_name(CalcCompiled** slot, const char* text);
// Fills out (room for max steps) from a run calc_store_prepare made ready,
// as calc_quick_flat fills a program's steps: the count, *store set; 0 when
// it does not fit; -1 when an item's reference has led to no Zel variable
// yet (or no longer does).
int calc_store_flat(const CalcQuickRun* run, CalcFlatStep* out, int max, CalcFlatStore* store);
// A comparison of texts taken apart (CalcQuickRun::texts) as parts for a
// caller that runs its numbers on registers of its own: each side a string,
// a name's variable, an item of a Zel variable whose subscript's flat
// steps (as calc_quick_flat fills them) come in out one side after the
// other (steps of them, 0 for a side that is no item), or a substring
// "name(start[, length])" of a frame's or module's variable whose
// arguments' flat steps come so (the start's steps, then the length's),
// the comparison's row and whether it compares two field texts.
struct CalcTextFlat {
    struct Side {
        CalcQuickRun::TextSide::Kind kind = CalcQuickRun::TextSide::kString;
        const char* text = nullptr;      // kString: length bytes
        uint32_t length = 0;
        ZelVariable* variable = nullptr; // kName: the name's; kItem: the array; kCut: the name's
        int steps = 0;                   // kItem: the subscript's; kCut: the start's
        int cut_steps = 0;               // kCut: the length's, 0 where there is none
        bool* cut_note = nullptr;        // kCut: the bracket's call-site note (see calc_substring_cut)
    };
    Side sides[2];
    int row = 0;
    bool pair = false;
};
// Fills *flat and out (room for max steps) from a run whose comparison of
// texts is taken apart: the count of steps (0 up), or -1 when it is no such
// run or has a side of another kind (a substring of a global, or whose
// arguments are not on numbers alone) or more steps than max, -2 when an
// item's or a substring's reference has led to no Zel variable yet (or no
// longer does).
int calc_text_flat(const CalcQuickRun* run, CalcTextFlat* flat, CalcFlatStep* out, int max);
// Whether a ready run is an assignment of one substring "name(start[,
// length])" into a name (see calc_cut_store_flat).
bool calc_quick_cut_store(const CalcQuickRun* run);
// Such an assignment taken apart as calc_text_flat takes a substring side:
// the substring into *cut, its arguments' flat steps into out (room for
// max), the name stored into in *target. The count of steps; -1 where it
// is no such assignment or does not fit, -2 where the substring's reference
// leads to no Zel variable now.
int calc_cut_store_flat(const CalcQuickRun* run, CalcTextFlat::Side* cut, CalcFlatStep* out, int max,
                        ZelVariable** target);
// Stores a text (length bytes) into a name as an assignment of a substring
// stores it: 1, or 0 with nothing stored where the text is not stored so
// (the general steps store it then).
int calc_text_store(ZelVariable* target, const char* text, size_t length);
// The substring of side (a kCut side of calc_text_flat) from start for at
// most *length bytes (length null: to the end), as a compiled run
// reads "name(start, length)": the bytes where they stand in the variable
// through *text and *cut (past the end: none), the bracket's call-site
// note dropped as the bracket's decision drops it. False, with nothing
// done, where start is no whole number from 1 or length none from 0 (up to
// INT32_MAX each): the general steps read it then.
bool calc_substring_cut(const CalcTextFlat::Side& side, double start, const double* length, const char** text,
                        size_t* cut);
// Whether a ready run's comparison of texts is taken apart and compares its
// texts before its numbers (see calc_quick_truth): one that cannot run on
// numbers, or whose last run compared texts.
bool calc_quick_texts_first(const CalcQuickRun* run);
// The truth of a comparison of texts of row (== = != <= < >= >) between
// texts[0] and texts[1] (lengths bytes each) as calc_quick_truth gives it:
// 1 or 0; -1 where pair is set (two field texts) and both read as numbers.
// named[k] is the variable whose whole text side k is, or null.
int calc_texts_compare(int row, bool pair, const char* const* texts, const size_t* lengths, ZelVariable* const* named);
// Stores the text of an occurrence (1 to its count) of a Zel variable into
// target as calc_compiled_assign stores a lone item's field text into a
// name: 1, or 0 when that text is not stored so (nothing is stored then).
int calc_item_text_store(ZelVariable* target, const ZelVariable* array, int occurrence);
// Stores a name's or an item's text (length bytes; named the variable whose
// whole text it is, or null) into an occurrence (1 to its count) of a Zel
// variable as calc_item_store stores a lone name's or item's text into an
// item where that text reads as no number: 1, or 0 for any other text
// (nothing is stored then).
int calc_item_text_move(ZelVariable* array, int occurrence, const char* text, size_t length, ZelVariable* named);
// An assignment of calls on numbers (see calc_compiled_assign_calls) taken
// apart for a caller that runs it again and again with nothing but numeric
// runs in between, as CalcQuickRun is: "name = a op b" whose operands are
// each a number literal, a bound name read as a number, or a call whose
// value an operator reads as a number and whose site's notes give the
// callee's numeric program (the value then is that program's), with one to
// eight arguments that are number literals, bound names passed straight, or
// one operator between two such operands (`i + 1`, each name read as a
// number), whose number is passed.
constexpr int CALC_PAIR_ARGUMENTS_MAX = 8;
struct CalcPairOperand {
    ZelVariable* variable = nullptr;   // a bound name; null for a literal or a call
    double number = 0;                 // a literal's number
    const ZelNumeric* program = nullptr;   // a call's program; null for no call
    int room = 0;                      // the nesting of calls allowed below the caller
    int count = 0;                     // a call's arguments, each a variable or (null) the literal beside it
    ZelVariable* arguments[CALC_PAIR_ARGUMENTS_MAX] = {};
    double numbers[CALC_PAIR_ARGUMENTS_MAX] = {};
    // Per argument that is an operator between two operands: the operator's
    // row, and its second operand, a variable or (null) the literal beside
    // it (the first is the argument's own above).
    bool operators[CALC_PAIR_ARGUMENTS_MAX] = {};
    int rows[CALC_PAIR_ARGUMENTS_MAX] = {};
    ZelVariable* seconds[CALC_PAIR_ARGUMENTS_MAX] = {};
    double second_numbers[CALC_PAIR_ARGUMENTS_MAX] = {};
};
struct CalcCallPair {
    int row = 0;   // the operator's row
    CalcPairOperand left;
    CalcPairOperand right;
    ZelVariable* target = nullptr;
};
// Takes apart the assignment text in *slot into *pair, in the context of
// field and occurrence: 1 when it is such an assignment and every call's
// notes hold now; 0 otherwise (nothing has been done then).
int calc_call_pair_prepare(CalcCompiled** slot, const char* text, int field, int occurrence, CalcCallPair* pair);

// Makes *run ready for the text in *slot (an assignment when assignment is
// true), compiling it when the slot is empty: 1, or 0 when the text takes the
// other ways (run->compiled is null then).
int calc_quick_prepare(CalcCompiled** slot, const char* text, bool assignment, CalcQuickRun* run);
// calc_compiled_truth and calc_compiled_assign_quick on a ready run (0 for
// one that is not ready).
int calc_quick_truth(const CalcQuickRun* run, bool* truth);
// The store of a run calc_store_prepare made ready, where its target is a
// name (a lone name's or item's field text stored into it), as
// calc_compiled_assign stores it: 1, or 0 when it does not fit (nothing is
// stored then; calc_compiled_assign takes it).
int calc_store_quick(const CalcQuickRun* run);
// Makes *run ready for an assignment into "name[subscript]" (in *slot,
// compiled when empty) that may be stored into a Zel variable's item
// without the general steps (numbers, joins, the texts of names and items):
// 1, or 0 when it takes the other ways (run->compiled is null then). Such a
// run is for calc_item_store alone.
int calc_item_store_prepare(CalcCompiled** slot, const char* text, CalcQuickRun* run);
// The store of a run calc_item_store_prepare made ready, as
// calc_compiled_assign stores it into a Zel variable's item: 1, or 0 when
// it does not fit (nothing is stored then; calc_compiled_assign takes it).
int calc_item_store(const CalcQuickRun* run);
// The number of a ready run on numbers (made with assignment false): 1 with
// *number set to what calc_compiled_value gives as a double, or 0 when it
// cannot be had so (a truth value, a name that reads as no number, a run
// not ready), for the caller's other ways.
int calc_quick_number(const CalcQuickRun* run, double* number);
int calc_quick_assign(const CalcQuickRun* run);
