// Compiled statement expressions: the compiler of the expression subset, the
// name bindings and the runs. See calc_compiled.h.
//
// A program is a list of steps in postfix order: push a number, push a
// string, push the text of a bound variable, or reduce a binary operator. A
// run pushes its operands as the scanner would and calls the operator rows'
// own reduce actions, so every conversion and result is the calculator's (a
// string or a name's text that "##" joins at once goes to the calculator's
// join of a text, calc_concat_text, without an operand of its own). Programs
// of numbers run on plain doubles (run_quick; one operator between two
// operands taken apart when compiled, see take_pair), and their values go to
// a result without value records where its type is the one asked for
// (deliver_number).
#include "zel/calc_compiled.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/install.h"
#include "foundation/textutil.h"
#include "screens/amount.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "zel/calc_engine.h"
#include "zel/calc_lex.h"
#include "zel/calc_quick.h"
#include "zel/calcref.h"
#include "zel/calcvalue.h"
#include "zel/zelcall.h"
#include "zel/zelcompile.h"
#include "zel/zelnumeric.h"
#include "zel/zelrec.h"
#include "zel/zelvars.h"

namespace calc_lex {

bool number_literal(const char* p, const char** end, double* value) {
    const char* q = p;
    while (is_digit(*q)) ++q;
    const size_t digits = static_cast<size_t>(q - p);
    const bool point = *q == '.' && q[1] != '.';
    if (digits == 0 || (*p == '0' && !(point && digits == 1))) return false;
    if (!point && digits <= 9) {
        long integer = 0;
        for (const char* d = p; d < q; ++d) integer = integer * 10 + (*d - '0');
        *value = static_cast<double>(integer);
        *end = q;
        return number_end(*q);
    }
    if (point) {
        ++q;
        while (is_digit(*q)) ++q;
    }
    // (The decimal reader keeps 255 characters of a number.)
    if (!number_end(*q) || q - p > 200) return false;
    const char* read = p;
    *value = txt_scan_double(&read);
    *end = q;
    return true;
}

}  // namespace calc_lex

namespace {

enum StepKind : uint8_t {
    kPushNumber,   // a number literal
    kPushString,   // a quoted string
    kPushName,     // the text of a bound variable
    kLength,       // "@length(name)" of the built-in: the length of a bound variable's text, an integer
    kPushRef,      // a reference to a name, as the scanner makes it
    kReduce,       // a binary operator (or a comma between arguments)
    kOpen,         // "(" after a reference: a call, a substring or an @-function call, decided then
    kClose,        // ")" of such a bracket: its reduce action
    kOpenSubscript,   // "[" after a reference
    kCloseSubscript,  // its "]": the subscript's reduce action
    // The "])" of "@length(name[subscript])" of the built-in: the subscript's
    // reduce action, then the length of the item's text, an integer (row:
    // how far before the step's position the "@length" stands). Run on
    // numbers alone only (see CalcCompiled::quick_only).
    kCloseLength,
    kEmptyArgs,    // ")" right after a call's "(": the empty operand an empty argument list stands for
    // "!" or "~" (row) before an operand: its reduce action on the value on
    // top, the result standing at the operator. Run by the general steps only.
    kUnary,
};

// How a name's text is pushed. The calculator converts field text that an
// arithmetic operator or a numeric comparison takes into a number; a text of
// plain decimal digits reads as the same number under every number setting,
// so it is pushed as that number directly.
enum NameUse : uint8_t {
    kAsText,     // field text
    kAsDouble,   // an operand of + - * /: a double
    kAsNumber,   // compared with a number: its kind of number (integer or double)
    kPairLeft,   // compared with the name of the next step: both numbers when both texts are plain digits
    kPairRight,  // the second name of such a pair
    kPairItem,   // compared with a subscripted item: both numbers when both texts are plain digits
};

struct Step {
    StepKind kind;
    NameUse use;           // kPushName
    int row;               // kReduce: the operator's row
    int index;             // kPushString: into strings; kPushName, kLength: into names; kPushRef: into refs
    double number;         // kPushNumber
    const char* position;  // where the operand or operator stands in the text; kClose: after the ")"
};

// A part of an assignment of joined numbers (see join_numbers): a string, a
// name's text, the steps from begin to end, which run on numbers alone, the
// text of an item "name[subscript]" whose subscript's steps (begin to end)
// run on numbers alone, a substring "name(start[, length])" that begins
// at step begin (see substring_view), or a call of a plain name whose
// steps are begin to end (see call_shape_end; a join of calls only).
struct JoinPiece {
    enum Kind : uint8_t { kString, kName, kNumbers, kItem, kSubstring, kCall } kind;
    const char* text;   // kString: the string, length bytes
    size_t length;
    int index;          // kName: into names; kItem: into refs
    size_t begin;       // kNumbers, kItem, kSubstring: the steps
    size_t end;
};

struct Name {
    std::string name;
    int hash;
    // Where the variable the name was last bound to stands in its frame's
    // declared locals (ZelFrame::declared), or -1 when it was no local noted there.
    int declared = -1;
    // The global variable the name was last bound to (see bind_anew), or null.
    ZelVariable* global = nullptr;
};

}  // namespace

struct CalcCompiled {
    bool usable = false;        // the text is in the compiled subset
    const char* text = nullptr; // the text compiled (a statement's text does not move)
    int target = -1;            // an assignment's target: index into names
    std::vector<Step> steps;
    // An assignment's target that is a subscripted name ("name[i] = ..."):
    // its reference and subscript steps, run before the value's (target is -1).
    std::vector<Step> target_steps;
    // Per step, in a program with calls: one past the last step of the
    // largest subexpression that begins there and runs on numbers alone (an
    // operator with operands that numeric_steps takes), or 0.
    std::vector<uint16_t> numeric_end;
    std::vector<Name> names;
    std::vector<std::string> strings;
    std::vector<std::string> refs;
    // Per "(" after a reference (kOpen's index): what its last decision
    // depended on. A run may note it; the program is otherwise read only.
    mutable std::vector<CalcCallSite> call_sites;
    // Per reference (kPushRef's index): where its name led the last time
    // (calc_ref_build). A run may note it.
    mutable std::vector<CalcRefSite> ref_sites;
    bool has_calls = false;     // a bracket after a reference: the run has effects
    bool has_real_calls = false;   // one of them a call, a substring or an @-function's (not a subscript)
    // An assignment "name[subscript] = value" whose subscript and value run
    // on numbers (see assign_subscripted_quick).
    bool target_quick = false;
    // A comparison of a name's text with a string (or of two strings): a
    // comparison of texts (see text_truth).
    bool text_compare = false;
    // A comparison of two field texts, each a name's, a substring of a
    // variable or a subscripted item of one: compared by their bytes where
    // either reads as no number (see text_truth), else as numbers.
    bool text_pair = false;
    // The two sides of a comparison of texts (text_compare or text_pair),
    // taken apart when compiled (see text_sides_take), and the comparison's
    // row: a string, a name's text, an item "name[subscript]" of a subscript
    // on numbers, a substring "name(start[, length])" (see substring_view)
    // or a join of such operands by ## alone, which gives a string.
    struct TextSide {
        enum Kind : uint8_t { kString, kName, kItem, kCut, kJoin } kind;
        int index;        // kString: into strings; kName: into names; kItem: into refs
        uint16_t begin;   // kItem: the subscript's first step; kCut: the reference's step; kJoin: into pieces
        uint16_t end;     // kItem: one past the subscript's last step; kJoin: one past its last piece
    };
    TextSide text_sides[2] = {};
    int text_row = 0;
    bool text_joined = false;   // a side is a join
    // The last run of such a comparison, or of an assignment of an item's
    // text into an item (see assign_item_text), compared or stored texts:
    // the next tries that first, a numeric run after it.
    mutable bool texts_last = false;
    // An assignment to a name whose value is one subscripted item with a
    // subscript on numbers alone (see item_view).
    bool lone_item = false;
    // A value that is one subscripted item with a subscript on numbers
    // alone, in any assignment (see assign_item_text).
    bool item_value = false;
    // An assignment whose value is one substring "name(start[, length])"
    // with arguments of numbers alone (see substring_view): a quick run
    // stores it (see field_text_store).
    bool substring_value = false;
    // An assignment to a name whose value is one name (`start = i`): its
    // field text is stored without the general steps (see name_copy_store).
    bool lone_name = false;
    // Its one or two arguments when each is a number literal (name -1, the
    // number checked when compiled) or a bound name (name its index), read
    // so without the steps; count 0 when an argument is anything else.
    struct SubstringArgument {
        int name;
        double number;
    };
    SubstringArgument substring_arguments[2] = {};
    int substring_count = 0;
    // Every substring "name(start[, length])" of the program whose
    // arguments substring_view reads without the steps, taken apart when
    // compiled: per step, 1 + the index into cut_sites of the one whose
    // reference stands there, or 0 (see cut_sites_take).
    struct CutArgument {
        enum Kind : uint8_t { kLiteral, kName, kNumbers, kLength } kind;
        double number;   // kLiteral, checked when compiled
        int index;       // kName: into names; kNumbers, kLength: the first step
        uint16_t end;    // kNumbers: one past the last step
    };
    struct CutSite {
        CutArgument arguments[2];
        int count;
        size_t close;    // the step of its ")"
    };
    std::vector<CutSite> cut_sites;
    std::vector<uint16_t> cut_site_at;
    // Calls whose site's notes take them, with arguments of numbers alone,
    // joined by arithmetic, comparisons and && || (see calls_on_numbers).
    bool calls_on_numbers = false;
    bool numeric = false;       // every step can run on numbers alone (see run_quick)
    bool concatenation = false; // strings and names joined by ## (see join_reads)
    // A concatenation assigned to the name it starts with, no other operand
    // that name: its operands after the first in pieces (see append_in_place).
    bool appends = false;
    // An assignment joining strings, names and subscripted items by ## (see join_reads).
    bool joined_reads = false;
    // Such an assignment whose first operand is its target and whose other
    // operands read no subscripted item (which could be a field's, whose
    // read may run code): appended in place (see append_reads_in_place).
    bool reads_append = false;
    // An assignment joining strings, names' texts and parts on numbers
    // alone by ## (see join_numbers), and its pieces in order.
    bool joined_numbers = false;
    // An assignment "name[subscript] = value" whose subscript runs on
    // numbers and whose value joins strings, names' texts and parts on
    // numbers alone by ##, or is one string: its value's pieces in order
    // too (see item_join_store).
    bool item_join = false;
    // An assignment to a name whose value joins as item_join's does, items
    // or substrings among its pieces, and is no join of reads alone (which
    // join_reads runs, fields' occurrences too): its pieces in order (see
    // quick_assign).
    bool joined_items = false;
    // A value (no assignment) that joins as item_join's does, by ## at the
    // end: its pieces in order, joined where they stand and delivered as the
    // string the joins make (see join_value).
    bool value_join = false;
    // A value or an assignment to a name that joins by ## alone, from left
    // to right, strings, names' texts, parts on numbers, items, substrings
    // and calls of plain names with plain arguments, one call at least: its
    // pieces in order, each with its steps (see join_calls).
    bool call_join = false;
    // A value or an assignment to a name that is one call of that shape
    // (see call_shape_end): made by join_call, its value read as the
    // general steps read a lone value (see lone_call_take).
    bool lone_call = false;
    // A comparison of strings whose sides join as call_join's value does, or
    // are one piece of such a join, a call among them: the left side's
    // pieces come first, compare_pieces of them (see call_compare_take,
    // call_compare_value).
    bool call_compare = false;
    size_t compare_pieces = 0;
    std::vector<JoinPiece> pieces;
    // Steps of the built-in "@length" (kLength): they hold while the
    // registered @-functions are those of functions_generation, or while
    // "@length" is still the built-in.
    bool builtin_length = false;
    uint64_t functions_generation = 0;
    // A number literal followed by "," (an argument before the next): read so
    // only while the comma is no decimal character.
    bool comma_after_number = false;
    // A literal "0": read so only while octal numbers are off.
    bool zero_literal = false;
    bool unchecked = false;   // usable, and none of the three: compiled_for has nothing to check
    // The binding: the frame and generation it was made for, and whether
    // every name stood for a variable then.
    const ZelFrame* frame = nullptr;
    uint64_t generation = 0;
    bool bound = false;
    // The generation of the last binding made (not one that was found to
    // hold still), which calc_compiled_bound_at answers.
    uint64_t bound_at = 0;
    // zel_binding_shared_moves and the frame's binding_stamp when the
    // binding was made or found to hold: while both stand, the frame's names
    // stand for the variables they did, whatever calls ran and returned in
    // between (see zel_binding_shared_moves).
    uint64_t shared_moves = 0;
    uint64_t frame_stamp = 0;
    // With them: the frame's shape (zel_frame_shape) and module table. In a
    // new frame of that shape and module table, while shared_moves stands,
    // each name is found as it was: at its place of the declared locals, or
    // at its global (see bind_kept).
    uint64_t shape = 0;
    const void* shape_module = nullptr;
    // A name is bound to a global variable: the binding holds while world
    // does too (see calc_global_bound).
    bool globals = false;
    CalcNamesWorld world;
    // zel_globals_generation when the names' globals (Name::global) were
    // bound: while it and world stand, the global table finds the same
    // globals and no field, group or entry of a name has come before one,
    // so a name that is no Zel local or module variable of a new frame
    // stands for its global there too.
    uint64_t globals_generation = 0;
    std::vector<ZelVariable*> variables;   // per name, its variable while bound
    // The last binding found name k at place k of the frame's declared
    // locals, for every name (see bind_in_place).
    bool in_places = false;
    // The last binding found every name among the frame's declared locals,
    // name k at place places[k], or standing for its global (Name::global,
    // places[k] kGlobalPlace), which no local or module variable of a frame
    // hides while its tables' presence bits tell so (see bind_kept).
    bool all_places = false;
    bool places_global = false;   // one of them a global
    std::vector<uint16_t> places;
    // An assignment "x = x + 1" (see take_pair, quick_assign).
    bool counting_up = false;
    // A condition whose last operator is && or || and that none of the
    // forms above runs whole (a comparison of texts beside one of numbers):
    // the operator's row, and its two sides, each compiled as a condition
    // of its own from its own text (see logical_truth); row -1 when none.
    int logical_row = -1;
    std::string side_texts[2];
    std::unique_ptr<CalcCompiled> sides[2];
    // An assignment with a number format ("%10.2 name = expression"): the
    // format, and the assignment after it compiled as a text of its own
    // where it stands in the statement (see assign_formatted). The form that
    // holds them is not usable itself: no other run takes such a statement.
    std::string format;
    const char* formatted_text = nullptr;
    std::unique_ptr<CalcCompiled> formatted;
    // An assignment joining substrings (and strings, names, items, parts on
    // numbers) whose steps here are compiled without the built-in's
    // lengths, since a bracket may be a call that registers another
    // "@length" before a later length is read: the same assignment compiled
    // with them, which the joins alone run (they read nothing but Zel
    // variables, so nothing runs in between), or null (see reads_take).
    std::unique_ptr<CalcCompiled> reads;
    // A program on numbers alone with subscripted items and the built-in's
    // lengths (kLength, kCloseLength) that runs on numbers alone only: the
    // runs on numbers read nothing but Zel variables, so no procedure can
    // register another "@length" in between, as a read of an item by the
    // calculator's steps might (a scrolling store's fetch). Where the numbers
    // do not fit, the general path runs the text.
    bool quick_only = false;
};

namespace {

// Names an expression may bind; one with more is not compiled.
constexpr size_t kNamesMax = 32;
// Call brackets open at once in a compiled text; a text that nests deeper is
// not compiled and takes the general path, which has no such limit.
constexpr int kBracketsMax = 16;


// What may follow a string directly.
bool string_end(char c) { return c == '\0' || c == ')' || c == ',' || calc_lex::is_blank(c); }

bool is_arithmetic(int row) { return row == ROW_ADD || row == ROW_SUB || row == ROW_MUL || row == ROW_DIV; }
bool is_comparison(int row) { return row == ROW_EQ2 || row == ROW_EQ || row == ROW_NE || (row >= ROW_LE && row <= ROW_GT); }
// & and |: each operand made an integer, an integer given.
bool is_bitwise(int row) { return row == ROW_BIT_AND || row == ROW_BIT_OR; }
// Whether a step gives an integer on numbers: a lone built-in's result or
// & and |; every other operator gives a double or a truth value.
bool gives_integer(const Step& step) {
    return step.kind == kLength || step.kind == kCloseLength || (step.kind == kReduce && is_bitwise(step.row));
}
// The closing step of a subscripted item: its reduce pops the subscript.
bool closes_item(const Step& step) { return step.kind == kCloseSubscript || step.kind == kCloseLength; }

// Marks the names whose text goes straight into an arithmetic operator or
// (without calls in the expression) into a comparison with a number or
// another name. False when the steps do not leave one value.
bool mark_numeric_names(CalcCompiled* c) {
    // Per value on the stack: the step that pushed it (a reduce or a call for a result).
    std::vector<size_t> stack;
    for (size_t i = 0; i < c->steps.size(); ++i) {
        const Step& step = c->steps[i];
        if (step.kind == kOpen || step.kind == kOpenSubscript) continue;
        if (step.kind == kUnary) {
            // Its operand is read by the operator's own conversion.
            if (stack.empty()) return false;
            stack.back() = i;
            continue;
        }
        if (step.kind != kReduce && step.kind != kClose && !closes_item(step)) {
            stack.push_back(i);
            continue;
        }
        if (stack.size() < 2) return false;
        Step& right = c->steps[stack.back()];
        stack.pop_back();
        Step& left = c->steps[stack.back()];
        stack.back() = i;
        // A lone name as a subscript is read as the integer it gives the
        // subscript (calc_reduce_subscript converts its text so).
        if (closes_item(step) && right.kind == kPushName) right.use = kAsNumber;
        if (step.kind == kClose || closes_item(step)) continue;
        if (is_arithmetic(step.row)) {
            // A name's text, or a call's value, that the operator reads as a double.
            if (left.kind == kPushName || left.kind == kClose) left.use = kAsDouble;
            if (right.kind == kPushName || right.kind == kClose) right.use = kAsDouble;
        } else if (is_bitwise(step.row)) {
            // A name's text that the operator reads as a number (made an integer).
            if (left.kind == kPushName) left.use = kAsNumber;
            if (right.kind == kPushName) right.use = kAsNumber;
        } else if (is_comparison(step.row)) {
            // Field text compared with a double (a literal or an arithmetic
            // result) or an integer (the built-in's length) is read as a
            // number whatever it holds. Two field texts are compared as
            // numbers only when both read as numbers (an empty text reads as
            // 0 against a number, but as text against text), so a pair is
            // decided when both are read.
            auto is_double = [](const Step& s) {
                return s.kind == kPushNumber || s.kind == kLength || s.kind == kCloseLength ||
                       (s.kind == kReduce && is_arithmetic(s.row));
            };
            if (left.kind == kPushName && is_double(right)) left.use = kAsNumber;
            if (right.kind == kPushName && is_double(left)) right.use = kAsNumber;
            // A name against a subscripted item: two field texts, read as
            // numbers by a numeric run only when both are plain digits.
            if (left.kind == kPushName && left.use == kAsText && right.kind == kCloseSubscript) left.use = kPairItem;
            if (right.kind == kPushName && right.use == kAsText && left.kind == kCloseSubscript) right.use = kPairItem;
            const size_t at = static_cast<size_t>(&left - c->steps.data());
            if (left.kind == kPushName && right.kind == kPushName && &right == &left + 1 && i == at + 2) {
                left.use = kPairLeft;
                right.use = kPairRight;
            }
        }
    }
    return stack.size() == 1;
}

// The index of a name in c's names, added when new: a name used twice is
// bound once.
int name_index(CalcCompiled* c, const std::string& text) {
    for (size_t k = 0; k < c->names.size(); ++k) {
        if (c->names[k].name == text) return static_cast<int>(k);
    }
    Name name;
    name.name = text;
    name.hash = zel_name_hash(text.c_str());
    c->names.push_back(std::move(name));
    return static_cast<int>(c->names.size() - 1);
}

// The argument of "@length(" at p when it is one plain name followed by
// ")": the name into *name and the position after the ")"; null otherwise.
const char* length_argument(const char* p, std::string* name) {
    p = calc_lex::skip(p);
    const char* start = p;
    if (!calc_lex::is_letter(*p)) return nullptr;
    while (calc_lex::is_letter(*p) || calc_lex::is_digit(*p)) ++p;
    const size_t length = static_cast<size_t>(p - start);
    if (length > static_cast<size_t>(ZEL_VAR_NAME_MAX) || !calc_lex::name_end(*p)) return nullptr;
    const char* close = calc_lex::skip(p);
    if (*close != ')') return nullptr;
    name->assign(start, length);
    return close + 1;
}

// Compiles the expression from p to the end of the text into c's steps; with
// builtins, "@length(name)" of the built-in becomes one step (kLength).
// False when the text is outside the subset.
bool compile_expression(CalcCompiled* c, const char* p, bool builtins, const char* stop = nullptr) {
    constexpr int kGroup = -1;     // an open "(" of a group
    constexpr int kCall = -2;      // an open "(" after a name
    constexpr int kAtCall = -3;    // an open "(" after an @-name
    constexpr int kSubscript = -4; // an open "[" after a name
    constexpr int kLengthSubscript = -5;   // the "[" of "@length(name[" (its position: the "@length")
    auto subscript_open = [](int row) { return row == kSubscript || row == kLengthSubscript; };
    struct Pending {
        int row;               // an operator's row, or kGroup, kCall, kAtCall
        const char* position;
    };
    std::vector<Pending> pending;
    int at_calls = 0;              // open brackets after @-names
    int calls_open = 0;            // open brackets after names and @-names
    bool operand_expected = true;
    // The operand just read is a signed number literal: the sign before it
    // is reduced before an operator of its precedence or less only.
    bool signed_before = false;
    // A sign before an operand that is no number literal: its -1 or 1 was
    // pushed where the sign stands, and its reduce multiplies (see below).
    auto emit_reduce = [c](const Pending& op) {
        const bool sign = op.row == ROW_MINUS || op.row == ROW_PLUS;
        const bool unary = op.row == ROW_NOT || op.row == ROW_COMPLEMENT;
        c->steps.push_back(Step{unary ? kUnary : kReduce, kAsText, sign ? ROW_MUL : op.row, 0, 0, op.position});
    };
    auto is_bracket = [](const Pending& op) { return op.row < 0; };
    for (;;) {
        p = calc_lex::skip(p);
        // A target's text ends where its "=" stands.
        const char ch = stop != nullptr && p >= stop ? '\0' : *p;
        if (operand_expected) {
            if (ch == '(') {
                pending.push_back(Pending{kGroup, p});
                ++p;
                continue;
            }
            if (ch == '0' && calc_lex::number_end(p[1])) {
                // A lone "0": the number 0 while octal numbers are off (with
                // them on the scanner reads it as the integer 0).
                c->zero_literal = true;
                if (p[1] == ',') c->comma_after_number = true;
                c->steps.push_back(Step{kPushNumber, kAsText, 0, 0, 0.0, p});
                ++p;
            } else if (const char* digits = ch == '-' ? calc_lex::skip(p + 1) : p;
                       calc_lex::is_digit(*digits) && (stop == nullptr || digits < stop)) {
                // A number literal, or a sign before one: the number negated
                // as the sign's reduce makes it (marked signed, at the sign's
                // position), while the operator after it is one the sign is
                // reduced before (see signed_before).
                // Inside a subscript a sign makes the occurrence count from
                // the context's: not compiled.
                if (ch == '-' && std::any_of(pending.begin(), pending.end(),
                                             [&](const Pending& op) { return subscript_open(op.row); })) {
                    return false;
                }
                const char* start = p;
                double value = 0;
                if (!calc_lex::number_literal(digits, &p, &value) || (stop != nullptr && p > stop)) return false;
                if (*p == ',') c->comma_after_number = true;
                signed_before = ch == '-';
                c->steps.push_back(Step{kPushNumber, kAsText, signed_before ? ROW_MINUS : 0, 0,
                                        signed_before ? -value : value,
                                        start});
            } else if (ch == '"') {
                const char* start = p;
                const char* close = std::strchr(p + 1, '"');
                if (close == nullptr || (stop != nullptr && close >= stop)) return false;
                std::string text(p + 1, static_cast<size_t>(close - p - 1));
                if (text.find('\\') != std::string::npos) return false;
                p = close + 1;
                if (!string_end(*p)) return false;
                c->strings.push_back(std::move(text));
                c->steps.push_back(Step{kPushString, kAsText, 0, static_cast<int>(c->strings.size() - 1), 0, start});
            } else if (calc_lex::is_letter(ch) || (ch == '@' && calc_lex::is_letter(p[1]))) {
                const char* start = p;
                if (ch == '@') ++p;
                while (calc_lex::is_letter(*p) || calc_lex::is_digit(*p)) ++p;
                const size_t length = static_cast<size_t>(p - start);
                if (length > static_cast<size_t>(ZEL_VAR_NAME_MAX) || !calc_lex::name_end(*p)) return false;
                std::string text(start, length);
                // '@date(' begins a date literal.
                if (text == "@date") return false;
                // A name followed by "@", ":", "!" or "->" has a scope or a
                // qualifier, by "[[" an element subscript: not compiled.
                const char* after = calc_lex::skip(p);
                if (*after == '@' || *after == ':' || (after[0] == '!' && after[1] != '=') ||
                    (after[0] == '-' && after[1] == '>') || (after[0] == '[' && after[1] == '[')) {
                    return false;
                }
                if (*after == '[') {
                    // A subscript: the calculator's own reference, subscript
                    // and reduce, as the scanner makes them; the item is
                    // resolved where an operator takes it.
                    if (ch == '@' || at_calls > 0 || *calc_lex::skip(after + 1) == ']') return false;
                    if (++calls_open > kBracketsMax) return false;
                    c->has_calls = true;
                    c->refs.push_back(std::move(text));
                    c->steps.push_back(Step{kPushRef, kAsText, 0, static_cast<int>(c->refs.size() - 1), 0, start});
                    c->steps.push_back(Step{kOpenSubscript, kAsText, 0, 0, 0, after});
                    pending.push_back(Pending{kSubscript, after});
                    p = after + 1;
                    continue;   // an operand is expected inside
                }
                const bool call = *after == '(';
                if (const char* item = call ? calc_lex::skip(after + 1) : nullptr;
                    item != nullptr && builtins && at_calls == 0 && text == "@length" && calc_lex::is_letter(*item) &&
                    calc_length_is_builtin()) {
                    // "@length(name[subscript])" of the built-in: the item's
                    // reference and subscript as in any subscripted item, and
                    // its "])" one step that gives its text's length.
                    const char* end = item;
                    while (calc_lex::is_letter(*end) || calc_lex::is_digit(*end)) ++end;
                    const char* open = calc_lex::skip(end);
                    if (static_cast<size_t>(end - item) <= static_cast<size_t>(ZEL_VAR_NAME_MAX) && calc_lex::name_end(*end) &&
                        open[0] == '[' && open[1] != '[' && *calc_lex::skip(open + 1) != ']') {
                        if (++calls_open > kBracketsMax) return false;
                        c->has_calls = true;
                        c->builtin_length = true;
                        c->functions_generation = calc_function_generation();
                        c->refs.emplace_back(item, static_cast<size_t>(end - item));
                        c->steps.push_back(
                            Step{kPushRef, kAsText, 0, static_cast<int>(c->refs.size() - 1), 0, item});
                        c->steps.push_back(Step{kOpenSubscript, kAsText, 0, 0, 0, open});
                        pending.push_back(Pending{kLengthSubscript, start});
                        p = open + 1;
                        continue;   // an operand is expected inside
                    }
                }
                // An empty argument list only for a call of a name (not of an @-function).
                const char* empty = call ? calc_lex::skip(after + 1) : nullptr;
                if (empty != nullptr && *empty == ')' && ch == '@') return false;
                std::string argument;
                const char* past = nullptr;
                if (call && builtins && at_calls == 0 && text == "@length" &&
                    (past = length_argument(after + 1, &argument)) != nullptr && calc_length_is_builtin()) {
                    // The built-in reads its argument's text as a string and
                    // gives its length: a bound name's text is that string.
                    c->builtin_length = true;
                    c->functions_generation = calc_function_generation();
                    c->steps.push_back(Step{kLength, kAsText, 0, name_index(c, argument), 0, start});
                    p = past;
                    operand_expected = false;
                    continue;
                }
                if (call || ch == '@' || at_calls > 0) {
                    // The calculator's own reference: what "(" after it is, and
                    // what an @-function does with a reference argument, are
                    // decided when it runs.
                    c->refs.push_back(std::move(text));
                    c->steps.push_back(Step{kPushRef, kAsText, 0, static_cast<int>(c->refs.size() - 1), 0, start});
                } else {
                    c->steps.push_back(Step{kPushName, kAsText, 0, name_index(c, text), 0, start});
                }
                if (call) {
                    if (++calls_open > kBracketsMax) return false;
                    c->has_calls = true;
                    c->has_real_calls = true;
                    c->steps.push_back(Step{kOpen, kAsText, 0, static_cast<int>(c->call_sites.size()), 0, after});
                    c->call_sites.emplace_back();
                    pending.push_back(Pending{ch == '@' ? kAtCall : kCall, after});
                    if (ch == '@') ++at_calls;
                    p = after + 1;
                    if (*empty == ')') {
                        // The operand the scanner pushes for "()"; the ")" then closes the call.
                        c->steps.push_back(Step{kEmptyArgs, kAsText, 0, 0, 0, empty});
                        p = empty;
                        operand_expected = false;
                    }
                    continue;   // an operand is expected inside
                }
            } else if ((ch == '-' || ch == '+') && std::all_of(pending.begin(), pending.end(), [](const Pending& op) {
                           return op.row >= 0 || op.row == kGroup;
                       })) {
                // A sign before a name, a bracket, a call or an item: -1 or 1
                // times its operand, which is the sign's value to the last
                // bit (a negative zero too), read as a double as the sign
                // reads it, an error at the operand as the sign's. The -1
                // stands first, so that the product stands where the sign
                // does. The sign's precedence decides where it is reduced
                // (-x ^ 2 is -(x ^ 2)). Inside a call's arguments or a
                // subscript a sign marks the value signed: not compiled.
                c->steps.push_back(Step{kPushNumber, kAsText, 0, 0, ch == '-' ? -1.0 : 1.0, p});
                pending.push_back(Pending{ch == '-' ? ROW_MINUS : ROW_PLUS, p});
                ++p;
                continue;   // its operand is expected
            } else if ((ch == '!' || ch == '~') && std::all_of(pending.begin(), pending.end(), [](const Pending& op) {
                           return op.row >= 0 || op.row == kGroup;
                       })) {
                // Not or complement before an operand: reduced by the
                // operator's own action (the truth of a text, a number made
                // whole, the kind of the result are its), with its precedence
                // (!x == y is (!x) == y, ~x ^ 2 is ~(x ^ 2)). Inside a call's
                // arguments or a subscript: not compiled, as a sign.
                pending.push_back(Pending{ch == '!' ? ROW_NOT : ROW_COMPLEMENT, p});
                ++p;
                continue;   // its operand is expected
            } else {
                return false;
            }
            operand_expected = false;
            continue;
        }
        if (ch == '\0') break;
        if (ch == ']' || ch == ')') signed_before = false;   // the sign is reduced first
        if (ch == ']') {
            while (!pending.empty() && !is_bracket(pending.back())) {
                emit_reduce(pending.back());
                pending.pop_back();
            }
            if (pending.empty() || !subscript_open(pending.back().row)) return false;
            const Pending bracket = pending.back();
            pending.pop_back();
            ++p;
            --calls_open;
            if (bracket.row == kLengthSubscript) {
                // The ")" of "@length(" follows at once.
                const char* close = calc_lex::skip(p);
                if (*close != ')') return false;
                p = close + 1;
                c->steps.push_back(Step{kCloseLength, kAsText, static_cast<int>(p - bracket.position), 0, 0, p});
                continue;
            }
            c->steps.push_back(Step{kCloseSubscript, kAsText, 0, 0, 0, p});
            // A subscripted item taken further (a substring, another
            // subscript, a scope or a property): not compiled.
            const char* next = calc_lex::skip(p);
            if (*next == '(' || *next == '[' || *next == '@' || *next == ':' || *next == '.' ||
                (next[0] == '!' && next[1] != '=') || (next[0] == '-' && next[1] == '>')) {
                return false;
            }
            continue;
        }
        if (ch == ')') {
            while (!pending.empty() && !is_bracket(pending.back())) {
                emit_reduce(pending.back());
                pending.pop_back();
            }
            if (pending.empty() || subscript_open(pending.back().row)) return false;
            const int bracket = pending.back().row;
            pending.pop_back();
            ++p;
            if (bracket != kGroup) {
                c->steps.push_back(Step{kClose, kAsText, 0, 0, 0, p});
                --calls_open;
            }
            if (bracket == kAtCall) --at_calls;
            continue;
        }
        int length = 0;
        int row = -1;
        if (ch == ',') {
            // Only between the arguments of a call.
            size_t k = pending.size();
            while (k > 0 && !is_bracket(pending[k - 1])) --k;
            if (k == 0 || pending[k - 1].row == kGroup || subscript_open(pending[k - 1].row)) return false;
            row = ROW_COMMA;
            length = 1;
        } else {
            row = calc_lex::operator_at(p, &length);
        }
        if (row < 0) return false;
        const int input = calc_token_table[row].input_precedence;
        if (signed_before && input > calc_token_table[ROW_MINUS].stack_precedence) return false;
        signed_before = false;
        while (!pending.empty() && !is_bracket(pending.back()) &&
               calc_token_table[pending.back().row].stack_precedence >= input) {
            emit_reduce(pending.back());
            pending.pop_back();
        }
        pending.push_back(Pending{row, p});
        p += length;
        operand_expected = true;
    }
    if (operand_expected) return false;
    while (!pending.empty()) {
        if (is_bracket(pending.back())) return false;
        emit_reduce(pending.back());
        pending.pop_back();
    }
    return !c->steps.empty() && c->names.size() <= kNamesMax && mark_numeric_names(c);
}

// Whether every step can run on plain numbers without the calculator's
// context: number literals, names read as numbers, arithmetic, & and |,
// comparisons and the logical operators. Whether the values fit (a name's
// text is plain digits, & and | get whole numbers, a logical operator gets
// truth values) is checked when it runs. numeric_step tells it of one step.
bool numeric_step(const Step& step) {
    switch (step.kind) {
        case kPushNumber:
        case kLength: return true;
        case kPushName: return step.use != kAsText;
        case kReduce:
            return is_arithmetic(step.row) || is_bitwise(step.row) || is_comparison(step.row) ||
                   step.row == ROW_AND || step.row == ROW_OR;
        default: return false;
    }
}

bool numeric_steps(const CalcCompiled* c) {
    // Subscripted items of Zel variables are read as numbers where an
    // operator or a subscript takes them (see run_quick_steps); an item
    // that is the whole value is its text.
    // (An assignment into a subscripted target stores through the
    // calculator's reference, not a quick run's.)
    if (c->has_real_calls || !c->target_steps.empty() || c->steps.empty() || closes_item(c->steps.back())) {
        return false;
    }
    const size_t count = c->steps.size();
    for (size_t i = 0; i < count; ++i) {
        const Step& step = c->steps[i];
        if (step.kind == kPushRef) {
            if (i + 1 == count || c->steps[i + 1].kind != kOpenSubscript) return false;
            continue;
        }
        if (step.kind == kOpenSubscript || closes_item(step) || (step.kind == kPushName && step.use == kPairItem)) {
            continue;
        }
        // (The integer of & and | is delivered as one: gives_integer.)
        if (!numeric_step(step)) return false;
    }
    return true;
}

// Whether steps begin to end run on numbers alone (run_steps_quick): number
// literals, names, the built-in's lengths, arithmetic, comparisons, && || &
// | and subscripted items.
bool quick_range(const std::vector<Step>& steps, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        const Step& step = steps[i];
        switch (step.kind) {
            case kPushNumber:
            case kPushName:
            case kLength:
            case kCloseSubscript:
            case kCloseLength: break;
            case kPushRef:
                if (i + 1 == end || steps[i + 1].kind != kOpenSubscript) return false;
                ++i;
                break;
            case kReduce:
                if (!numeric_step(step)) return false;
                break;
            default: return false;
        }
    }
    return begin < end;
}

// Whether the target of an assignment "name[subscript] = value" is one
// item whose subscript runs on numbers (run_steps_quick).
bool target_subscript_quick(const CalcCompiled* c) {
    const std::vector<Step>& target = c->target_steps;
    if (target.size() < 4 || target[0].kind != kPushRef || target[1].kind != kOpenSubscript ||
        target.back().kind != kCloseSubscript || !quick_range(target, 2, target.size() - 1)) {
        return false;
    }
    // The subscript's own "]" closes the target: no other stands at its depth.
    int depth = 0;
    for (size_t i = 1; i + 1 < target.size(); ++i) {
        if (target[i].kind == kOpenSubscript) ++depth;
        if (target[i].kind == kCloseSubscript && --depth == 0) return false;
    }
    return true;
}

// Whether an assignment "name[subscript] = value" runs on numbers: a
// subscript of numbers, and a value of numbers that an operator gives, or a
// lone name or subscripted item (their texts stored as the numbers they
// read as where they are plain digits, see assign_subscripted_quick).
bool target_quick(const CalcCompiled* c) {
    return !c->has_real_calls && target_subscript_quick(c) && quick_range(c->steps, 0, c->steps.size());
}

// Where the subscripted item that begins at step i of steps ends (one past
// its "]"), when its subscript runs on numbers alone (see quick_range); 0
// for any other operand.
size_t item_operand_end(const std::vector<Step>& steps, size_t i) {
    if (i + 1 >= steps.size() || steps[i].kind != kPushRef || steps[i + 1].kind != kOpenSubscript) return 0;
    int depth = 0;
    for (size_t j = i + 1; j < steps.size(); ++j) {
        if (steps[j].kind == kOpenSubscript) ++depth;
        if (closes_item(steps[j]) && --depth == 0) {
            return steps[j].kind == kCloseSubscript && quick_range(steps, i + 2, j) ? j + 1 : 0;
        }
    }
    return 0;
}

// Whether a name's text is pushed as field text: as such, or as one side of
// two field texts compared (which a numeric run reads as numbers only when
// both are plain digits).
bool pushed_as_text(const Step& step) {
    return step.kind == kPushName &&
           (step.use == kAsText || step.use == kPairLeft || step.use == kPairRight || step.use == kPairItem);
}

// Where a text operand of a comparison that begins at step i ends (one past
// its last step): a string, a name read as field text, a subscripted item
// (see item_operand_end), or a bracket after a
// plain name whose arguments are number literals, names, the built-in's
// lengths and parts on numbers alone (a substring where the name is a Zel
// variable, see substring_view); 0 for any other operand.
size_t text_operand_end(const CalcCompiled* c, size_t i) {
    const std::vector<Step>& steps = c->steps;
    if (i >= steps.size()) return 0;
    const Step& step = steps[i];
    if (step.kind == kPushString || pushed_as_text(step)) return i + 1;
    if (const size_t end = item_operand_end(steps, i); end != 0) return end;
    if (step.kind != kPushRef || i + 1 >= steps.size() || steps[i + 1].kind != kOpen ||
        c->refs[static_cast<size_t>(step.index)][0] == '@') {
        return 0;
    }
    for (size_t j = i + 2; j < steps.size(); ++j) {
        const Step& argument = steps[j];
        if (argument.kind == kClose) return j + 1;
        if (c->numeric_end[j] != 0) {
            j = c->numeric_end[j] - 1;
        } else if (argument.kind != kPushNumber && argument.kind != kPushName && argument.kind != kLength &&
                   !(argument.kind == kReduce && argument.row == ROW_COMMA)) {
            return 0;
        }
    }
    return 0;
}

size_t substring_view(const CalcCompiled* c, size_t i, ZelVariable* const* variables, const char** text,
                      size_t* length);
bool item_view(const CalcCompiled* c, size_t i, size_t end, ZelVariable* const* variables, const char** text,
               size_t* length);

// Whether a text's first byte begins no number (no digit, blank, sign or
// decimal character, and not the end): the text then reads as no number,
// as the scanner decides it at once.
inline bool begins_no_number(char first) {
    // (A letter, the common case, is told without the blanks' table.)
    if ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') return !calc_is_decimal_point(first);
    return first != '\0' && !calc_lex::is_digit(first) && !txt_is_space(first) && first != '+' && first != '-' &&
           !calc_is_decimal_point(first);
}

// reads_as_no_number past its first byte.
[[gnu::noinline]] bool reads_as_no_number_whole(const char* text, size_t length) {
    if (length != 0 && begins_no_number(text[0])) return true;
    if (length > REF_VALUE_MAX) return false;
    char copy[REF_VALUE_MAX + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return calc_number_kind(copy, nullptr) == CALC_FIELD_TEXT;
}

// Whether a field text (length bytes) reads as no number, as calc_number_kind
// classifies the text of a value without an amount edit (a Zel variable's).
// A first byte that is a letter and not the decimal character decides it
// inline (the rest is reads_as_no_number_whole's, which tells each byte as
// the scanner does).
inline bool reads_as_no_number(const char* text, size_t length) {
    if (length != 0 && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') && !calc_is_decimal_point(text[0])) {
        return true;
    }
    return reads_as_no_number_whole(text, length);
}

// reads_as_no_number of a side of a comparison: a variable's whole text
// (named, not null) from what the variable keeps beside it, which the
// first reading notes there.
inline bool side_reads_as_no_number(ZelVariable* named, const char* text, size_t length) {
    if (named == nullptr) return reads_as_no_number(text, length);
    if (const int kind = zel_var_text_kind(named); kind != 0) return kind == 1;
    const bool no_number = reads_as_no_number(text, length);
    zel_var_text_kind_keep(named, no_number);
    return no_number;
}

void item_text_put(ZelVariable* array, int occurrence, const char* text, size_t length);

// Whether two field texts compared are compared as strings: when either
// reads as no number (calc_match makes both strings then). named[k] is the
// variable whose whole text side k is, or null.
bool pair_compares_texts(const char* const* texts, const size_t* lengths, ZelVariable* const* named) {
    // A variable's side first: its kind is kept for the next comparison.
    const int first = named[0] == nullptr && named[1] != nullptr ? 1 : 0;
    return side_reads_as_no_number(named[first], texts[first], lengths[first]) ||
           side_reads_as_no_number(named[1 - first], texts[1 - first], lengths[1 - first]);
}


// The truth value of a comparison of texts (c->text_compare, or
// c->text_pair where either text reads as no number), as the comparison's
// reduce gives it: 1 or 0; -1 when a side does not fit (see text_side_read),
// or two field texts both read as numbers (nothing done: the numeric run or
// the general steps run it).
int text_truth(const CalcCompiled* c, ZelVariable* const* variables);

// Fills c->numeric_end for a program with calls: the subexpressions between
// the calls that run on numbers alone (the arguments "n - 1" of "f(n - 1)").
void mark_numeric_parts(CalcCompiled* c) {
    struct Value {
        size_t first;   // the step where the subexpression begins
        bool numeric;
    };
    std::vector<Value> stack;
    c->numeric_end.assign(c->steps.size(), 0);
    for (size_t i = 0; i < c->steps.size(); ++i) {
        const Step& step = c->steps[i];
        if (step.kind == kOpen || step.kind == kOpenSubscript) continue;
        if (step.kind == kUnary) {
            stack.back().numeric = false;
            continue;
        }
        if (step.kind != kReduce && step.kind != kClose && !closes_item(step)) {
            stack.push_back(Value{i, numeric_step(step)});
            continue;
        }
        const Value right = stack.back();
        stack.pop_back();
        Value& left = stack.back();
        left.numeric = left.numeric && right.numeric && numeric_step(step);
        if (left.numeric && i + 1 <= UINT16_MAX) c->numeric_end[left.first] = static_cast<uint16_t>(i + 1);
    }
}

// Whether the steps join strings and names by ## alone, with at least one
// operator or a lone string: the result is then the string of every operand's
// text in order, which the operator's reduce action makes too.
bool concatenation_steps(const CalcCompiled* c) {
    if (c->has_calls || c->steps.empty() || c->steps.back().kind == kPushName) return false;
    for (const Step& step : c->steps) {
        const bool fits = step.kind == kPushString || step.kind == kPushName ||
                          (step.kind == kReduce && step.row == ROW_CONCAT);
        if (!fits) return false;
    }
    return true;
}

// Whether a program of joined reads (see joined_reads_steps) begins with its
// target's name and reads no subscripted item after it (see
// CalcCompiled::reads_append).
bool reads_append_steps(const CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    if (steps.size() < 3 || steps[0].kind != kPushName || steps[0].index != c->target) return false;
    for (size_t i = 1; i + 1 < steps.size(); ++i) {
        if (steps[i].kind == kPushRef && steps[i + 1].kind != kOpen) return false;
    }
    return true;
}

// Whether an assignment to a name joins, by ## alone, strings, names' texts,
// subscripted items "name[k]" of a lone name as subscript and substrings
// "name(start[, length])" of arguments on numbers (see text_operand_end),
// one such item or substring at least: see join_reads.
bool joined_reads_steps(const CalcCompiled* c) {
    if (c->target < 0 || !c->target_steps.empty()) return false;
    const std::vector<Step>& steps = c->steps;
    bool read = false;
    bool joined = false;
    size_t values = 0;   // on the stack as the steps run
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.kind == kPushString || (step.kind == kPushName && step.use == kAsText)) {
            ++values;
        } else if (step.kind == kPushRef && i + 3 < steps.size() && steps[i + 1].kind == kOpenSubscript &&
                   steps[i + 2].kind == kPushName && steps[i + 3].kind == kCloseSubscript) {
            read = true;
            ++values;
            i += 3;
        } else if (const size_t end = step.kind == kPushRef && i + 1 < steps.size() && steps[i + 1].kind == kOpen
                                          ? text_operand_end(c, i)
                                          : 0;
                   end != 0) {
            read = true;
            ++values;
            i = end - 1;
        } else if (step.kind == kReduce && step.row == ROW_CONCAT && values >= 2) {
            joined = true;
            --values;
        } else {
            return false;
        }
    }
    return read && joined && values == 1;
}

// Where the item "name[subscript]" that begins at step i (a reference)
// ends, one past its "]", when its subscript runs on numbers alone (see
// quick_range; items within it too); 0 for any other operand.
size_t item_end(const std::vector<Step>& steps, size_t i) {
    if (i + 3 >= steps.size() || steps[i].kind != kPushRef || steps[i + 1].kind != kOpenSubscript) return 0;
    int depth = 1;
    for (size_t j = i + 2; j < steps.size(); ++j) {
        if (steps[j].kind == kOpenSubscript) ++depth;
        if (steps[j].kind == kCloseSubscript && --depth == 0) {
            return j > i + 2 && quick_range(steps, i + 2, j) ? j + 1 : 0;
        }
        if (steps[j].kind == kCloseLength) --depth;
    }
    return 0;
}

// The pieces of an assignment of joined numbers (see joined_numbers_steps),
// in the order its steps push them.
void join_pieces_take(CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    c->pieces.clear();
    for (size_t i = 0; i < steps.size();) {
        const Step& step = steps[i];
        if (step.kind == kPushRef && steps[i + 1].kind == kOpen) {
            // A substring (see text_operand_end).
            const size_t end = text_operand_end(c, i);
            c->pieces.push_back(JoinPiece{JoinPiece::kSubstring, nullptr, 0, step.index, i, end});
            i = end;
            continue;
        }
        if (step.kind == kPushRef) {
            // An item (see item_end): its subscript's steps.
            const size_t end = item_end(steps, i);
            c->pieces.push_back(JoinPiece{JoinPiece::kItem, nullptr, 0, step.index, i + 2, end - 1});
            i = end;
            continue;
        }
        if (const size_t end = c->numeric_end[i]; end != 0) {
            c->pieces.push_back(JoinPiece{JoinPiece::kNumbers, nullptr, 0, 0, i, end});
            i = end;
            continue;
        }
        if (step.kind == kPushString) {
            const std::string& piece = c->strings[static_cast<size_t>(step.index)];
            c->pieces.push_back(JoinPiece{JoinPiece::kString, piece.data(), piece.size(), 0, 0, 0});
        } else if (step.kind == kPushName) {
            c->pieces.push_back(JoinPiece{JoinPiece::kName, nullptr, 0, step.index, 0, 0});
        }
        ++i;
    }
}

// The most arguments a call of a join of calls passes (see call_shape_end).
constexpr int kJoinCallArguments = 8;

// Where a call of a plain name (no @-function) that begins at step i (its
// reference) ends, one past its ")", when its arguments (none to
// kJoinCallArguments) are strings, number literals, names read as field text
// and parts on numbers alone: the values run() pushes for them without
// running anything; 0 for any other operand.
size_t call_shape_end(const CalcCompiled* c, size_t i) {
    const std::vector<Step>& steps = c->steps;
    if (i + 2 >= steps.size() || steps[i].kind != kPushRef || steps[i + 1].kind != kOpen ||
        c->refs[static_cast<size_t>(steps[i].index)][0] == '@') {
        return 0;
    }
    int arguments = 0;
    for (size_t j = i + 2; j < steps.size(); ++j) {
        const Step& argument = steps[j];
        if (argument.kind == kClose) return j + 1;
        if (c->numeric_end[j] != 0) {
            j = c->numeric_end[j] - 1u;
            ++arguments;
        } else if (argument.kind == kPushString || (argument.kind == kPushName && argument.use == kAsText) ||
                   (argument.kind == kPushNumber && argument.row != ROW_MINUS)) {
            ++arguments;
        } else if (!(argument.kind == kReduce && argument.row == ROW_COMMA) &&
                   !(argument.kind == kEmptyArgs && j == i + 2)) {
            return 0;
        }
        if (arguments > kJoinCallArguments) return 0;
    }
    return 0;
}

// The first step of a piece of a join of calls (see call_join_take), and
// one past its last.
size_t join_piece_first(const JoinPiece& piece) { return piece.kind == JoinPiece::kItem ? piece.begin - 2 : piece.begin; }
size_t join_piece_past(const JoinPiece& piece) { return piece.kind == JoinPiece::kItem ? piece.end + 1 : piece.end; }

// Takes apart steps begin to end that join by ## from left to right (each
// operand after the first followed by its "##") strings, names' texts,
// parts on numbers alone, items, substrings and calls (see call_shape_end),
// or are one such operand, appending them to *out, each with its steps
// (begin to end, an item's those of its subscript, as join_pieces_take
// notes them); *calls set when a call is among them. False for any other
// steps.
bool call_pieces_take(const CalcCompiled* c, size_t begin, size_t end, std::vector<JoinPiece>* out, bool* calls) {
    const std::vector<Step>& steps = c->steps;
    size_t taken = 0;
    for (size_t i = begin; i < end;) {
        const Step& step = steps[i];
        JoinPiece piece{JoinPiece::kString, nullptr, 0, 0, i, i + 1};
        if (const size_t call = call_shape_end(c, i); call != 0) {
            piece = JoinPiece{JoinPiece::kCall, nullptr, 0, step.index, i, call};
            *calls = true;
        } else if (const size_t cut = step.kind == kPushRef && i + 1 < end && steps[i + 1].kind == kOpen
                                          ? text_operand_end(c, i)
                                          : 0;
                   cut != 0) {
            piece = JoinPiece{JoinPiece::kSubstring, nullptr, 0, step.index, i, cut};
        } else if (const size_t item = step.kind == kPushRef ? item_end(steps, i) : 0; item != 0) {
            piece = JoinPiece{JoinPiece::kItem, nullptr, 0, step.index, i + 2, item - 1};
        } else if (const size_t numbers = c->numeric_end[i]; numbers != 0) {
            piece = JoinPiece{JoinPiece::kNumbers, nullptr, 0, 0, i, numbers};
        } else if (step.kind == kPushString) {
            const std::string& string = c->strings[static_cast<size_t>(step.index)];
            piece = JoinPiece{JoinPiece::kString, string.data(), string.size(), 0, i, i + 1};
        } else if (step.kind == kPushName && step.use == kAsText) {
            piece = JoinPiece{JoinPiece::kName, nullptr, 0, step.index, i, i + 1};
        } else {
            return false;
        }
        out->push_back(piece);
        i = join_piece_past(piece);
        if (i > end) return false;
        if (++taken > 1) {
            // The "##" that joins it to the operands before it.
            if (i >= end || steps[i].kind != kReduce || steps[i].row != ROW_CONCAT) return false;
            ++i;
        }
    }
    return taken != 0;
}

// Takes apart a program with calls that joins by ## (see call_pieces_take),
// one call at least, into c->pieces. False, with c->pieces left as they
// were, for any other program.
bool call_join_take(CalcCompiled* c) {
    std::vector<JoinPiece> pieces;
    bool calls = false;
    if (!call_pieces_take(c, 0, c->steps.size(), &pieces, &calls) || !calls || pieces.size() < 2) return false;
    c->pieces = std::move(pieces);
    return true;
}

size_t last_right_operand(const std::vector<Step>& steps);

// Takes apart a program that is one comparison whose sides are each taken
// apart by call_pieces_take, a call among them, into c->pieces (the left
// side's first, c->compare_pieces of them) when the comparison is one of
// strings: a side is one string or a join of two pieces or more, and
// neither is one part on numbers alone (the calculator compares a number
// with a string by neither). False, with c->pieces left as they were, for
// any other program.
bool call_compare_take(CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    if (steps.size() < 3 || steps.back().kind != kReduce || !is_comparison(steps.back().row)) return false;
    const size_t middle = last_right_operand(steps);
    std::vector<JoinPiece> pieces;
    bool calls = false;
    if (middle == 0 || !call_pieces_take(c, 0, middle, &pieces, &calls)) return false;
    const size_t left = pieces.size();
    if (!call_pieces_take(c, middle, steps.size() - 1, &pieces, &calls) || !calls) return false;
    auto string = [&](size_t first, size_t past) {
        return past - first > 1 || pieces[first].kind == JoinPiece::kString;
    };
    auto number = [&](size_t first, size_t past) {
        return past - first == 1 && pieces[first].kind == JoinPiece::kNumbers;
    };
    if (!(string(0, left) || string(left, pieces.size())) || number(0, left) || number(left, pieces.size())) {
        return false;
    }
    c->compare_pieces = left;
    c->pieces = std::move(pieces);
    return true;
}

// Notes the operands of a concatenation assigned to the name it starts with
// after that name, when no other is the name and there are at most
// kAppendPiecesMax (see CalcCompiled::appends).
constexpr size_t kAppendPiecesMax = 16;
void append_pieces_take(CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    if (c->target < 0 || steps.size() < 3 || steps[0].kind != kPushName || steps[0].index != c->target) return;
    std::vector<JoinPiece> pieces;
    for (size_t i = 1; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.kind == kPushName) {
            if (step.index == c->target) return;
            pieces.push_back(JoinPiece{JoinPiece::kName, nullptr, 0, step.index, 0, 0});
        } else if (step.kind == kPushString) {
            const std::string& piece = c->strings[static_cast<size_t>(step.index)];
            pieces.push_back(JoinPiece{JoinPiece::kString, piece.data(), piece.size(), 0, 0, 0});
        }
    }
    if (pieces.size() > kAppendPiecesMax) return;
    c->pieces = std::move(pieces);
    c->appends = true;
}

// The step where the right operand of a program's last operator begins
// (its left one begins at step 0); 0 when the steps before it do not leave
// two values.
size_t last_right_operand(const std::vector<Step>& steps) {
    std::vector<size_t> firsts;   // per value, the step where it begins
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.kind == kOpen || step.kind == kOpenSubscript || step.kind == kUnary) continue;
        if (step.kind != kReduce && step.kind != kClose && !closes_item(step)) {
            firsts.push_back(i);
        } else if (firsts.size() < 2) {
            return 0;
        } else {
            firsts.pop_back();
        }
    }
    return firsts.size() == 2 ? firsts[1] : 0;
}

// Takes apart the operand of a comparison from step begin to end into
// *side: one text operand (see text_operand_end), or strings, names' texts,
// items and substrings joined by ## alone, whose pieces are added to
// c->pieces (a comparison has no other). False for any other operand.
bool text_side_take(CalcCompiled* c, size_t begin, size_t end, CalcCompiled::TextSide* side) {
    using Side = CalcCompiled::TextSide;
    const std::vector<Step>& steps = c->steps;
    const Step& first = steps[begin];
    if (text_operand_end(c, begin) == end) {
        const auto b = static_cast<uint16_t>(begin);
        if (first.kind == kPushString) {
            *side = Side{Side::kString, first.index, 0, 0};
        } else if (first.kind == kPushName) {
            *side = Side{Side::kName, first.index, 0, 0};
        } else if (steps[begin + 1].kind == kOpenSubscript) {
            *side = Side{Side::kItem, first.index, static_cast<uint16_t>(begin + 2), static_cast<uint16_t>(end - 1)};
        } else {
            *side = Side{Side::kCut, first.index, b, 0};
        }
        return true;
    }
    if (end - begin < 3 || steps[end - 1].kind != kReduce || steps[end - 1].row != ROW_CONCAT) return false;
    std::vector<JoinPiece> pieces;
    for (size_t i = begin; i < end;) {
        const Step& step = steps[i];
        size_t next = i + 1;
        if (step.kind == kReduce && step.row == ROW_CONCAT) {
            // (Every operator of the side joins: the pieces in order are its string.)
        } else if (step.kind == kPushString) {
            const std::string& piece = c->strings[static_cast<size_t>(step.index)];
            pieces.push_back(JoinPiece{JoinPiece::kString, piece.data(), piece.size(), 0, 0, 0});
        } else if (step.kind == kPushName && step.use == kAsText) {
            pieces.push_back(JoinPiece{JoinPiece::kName, nullptr, 0, step.index, 0, 0});
        } else if (step.kind == kPushRef && i + 1 < end && steps[i + 1].kind == kOpen) {
            next = text_operand_end(c, i);
            if (next == 0 || next > end) return false;
            pieces.push_back(JoinPiece{JoinPiece::kSubstring, nullptr, 0, step.index, i, next});
        } else if (step.kind == kPushRef) {
            next = item_end(steps, i);
            if (next == 0 || next > end) return false;
            pieces.push_back(JoinPiece{JoinPiece::kItem, nullptr, 0, step.index, i + 2, next - 1});
        } else {
            return false;
        }
        i = next;
    }
    if (c->pieces.size() + pieces.size() > UINT16_MAX) return false;
    *side = Side{Side::kJoin, 0, static_cast<uint16_t>(c->pieces.size()),
                 static_cast<uint16_t>(c->pieces.size() + pieces.size())};
    c->pieces.insert(c->pieces.end(), pieces.begin(), pieces.end());
    return true;
}

// Takes apart a program that is one comparison of two texts (see
// CalcCompiled::text_sides): 1 when one side at least is a string or a
// join, which makes the other a string too (field text against a string
// becomes a string, and strings compare by their bytes: c->text_compare);
// 2 when both are field texts (the calculator compares them as strings
// when either reads as no number, see calc_match: c->text_pair); 0 for any
// other program. (Called once the numeric parts of a program with calls
// are marked.)
int text_sides_take(CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    if (c->target >= 0 || !c->target_steps.empty() || steps.size() < 3 || steps.size() > UINT16_MAX ||
        steps.back().kind != kReduce || !is_comparison(steps.back().row)) {
        return 0;
    }
    const size_t middle = last_right_operand(steps);
    CalcCompiled::TextSide sides[2];
    const size_t pieces = c->pieces.size();
    if (middle == 0 || !text_side_take(c, 0, middle, &sides[0]) ||
        !text_side_take(c, middle, steps.size() - 1, &sides[1])) {
        c->pieces.resize(pieces);
        return 0;
    }
    c->text_sides[0] = sides[0];
    c->text_sides[1] = sides[1];
    c->text_row = steps.back().row;
    using Side = CalcCompiled::TextSide;
    c->text_joined = sides[0].kind == Side::kJoin || sides[1].kind == Side::kJoin;
    auto string = [](const Side& side) { return side.kind == Side::kString || side.kind == Side::kJoin; };
    return string(sides[0]) || string(sides[1]) ? 1 : 2;
}

// Whether an assignment's program without calls joins by ## alone strings,
// names' texts and parts on numbers alone (`"k" ## i ## "=" ## (i * 2)`),
// a part's number given as the string of its digits: see join_numbers.
bool joined_numbers_steps(const CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    bool numbers = false;
    bool joined = false;
    for (size_t i = 0; i < steps.size();) {
        const Step& step = steps[i];
        if (const size_t end = c->numeric_end[i]; end != 0) {
            numbers = true;
            i = end;
        } else if (step.kind == kPushString || (step.kind == kPushName && step.use == kAsText)) {
            ++i;
        } else if (step.kind == kReduce && step.row == ROW_CONCAT) {
            joined = true;
            ++i;
        } else {
            return false;
        }
    }
    return numbers && joined;
}

// Whether the value of an assignment into "name[subscript]" (its numeric
// parts marked) joins by ## alone strings, names' texts, parts on numbers
// alone, items whose subscripts run on numbers (see item_end) and brackets
// after plain names with arguments on numbers alone (substrings where the
// names are Zel variables, see text_operand_end), or is one string: the
// value is then a string, which the store writes as it is (see
// item_join_store).
bool item_join_steps(const CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    if (steps.size() == 1) return steps[0].kind == kPushString;
    bool joined = false;
    for (size_t i = 0; i < steps.size();) {
        const Step& step = steps[i];
        if (step.kind == kPushRef) {
            i = i + 1 < steps.size() && steps[i + 1].kind == kOpen ? text_operand_end(c, i) : item_end(steps, i);
            if (i == 0) return false;
        } else if (const size_t end = c->numeric_end[i]; end != 0) {
            i = end;
        } else if (step.kind == kPushString || (step.kind == kPushName && step.use == kAsText)) {
            ++i;
        } else if (step.kind == kReduce && step.row == ROW_CONCAT) {
            joined = true;
            ++i;
        } else {
            return false;
        }
    }
    return joined;
}

// Whether a program with calls runs by run_calls: every call is a plain
// name's (no @-function), its arguments (none to eight) are number literals,
// bound names or subexpressions on numbers alone (or quoted texts, where the
// value is stored nowhere: an assignment's calls with texts go by the joins),
// and every other value is a number
// literal, a name read as a double or such a subexpression, joined by
// arithmetic, & and |, comparisons and && ||. Whether the values fit is checked
// when it runs.
bool calls_on_numbers(const CalcCompiled* c) {
    if (!c->has_calls || !c->target_steps.empty()) return false;
    const std::vector<Step>& steps = c->steps;
    const size_t count = steps.size();
    for (size_t i = 0; i < count;) {
        const Step& step = steps[i];
        if (c->numeric_end[i] != 0) {
            i = c->numeric_end[i];
        } else if (step.kind == kPushNumber || (step.kind == kPushName && step.use == kAsDouble) ||
                   (step.kind == kReduce && numeric_step(step))) {
            ++i;
        } else if (step.kind == kPushRef && c->refs[static_cast<size_t>(step.index)][0] != '@' && i + 1 < count &&
                   steps[i + 1].kind == kOpen) {
            size_t j = i + 2;
            int arguments = 0;
            while (j < count && steps[j].kind != kClose) {
                if (c->numeric_end[j] != 0) {
                    j = c->numeric_end[j];
                    ++arguments;
                } else if (steps[j].kind == kPushNumber || steps[j].kind == kPushName ||
                           (steps[j].kind == kPushString && c->target < 0)) {
                    ++j;
                    ++arguments;
                } else if ((steps[j].kind == kReduce && steps[j].row == ROW_COMMA) || steps[j].kind == kEmptyArgs) {
                    ++j;
                } else {
                    return false;
                }
            }
            if (j == count || arguments > ZEL_FRAME_NUMBERED_MAX) return false;
            i = j + 1;
        } else {
            return false;
        }
    }
    return true;
}

// Whether a program of calls on numbers (see calls_on_numbers) is one
// bracket after a plain name and nothing else: "name(start[, length])",
// which is a substring where the name is a Zel variable.
bool substring_steps(const CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    if (steps.size() < 4 || steps[0].kind != kPushRef || steps[1].kind != kOpen || steps.back().kind != kClose) {
        return false;
    }
    for (size_t i = 2; i + 1 < steps.size(); ++i) {
        if (steps[i].kind == kOpen || steps[i].kind == kClose || steps[i].kind == kPushRef) return false;
    }
    return true;
}

// Whether a number is a whole number from low up to INT32_MAX, as a
// substring's start (low 1) or length (low 0) must be to be cut so.
inline bool substring_argument_fits(double number, double low) {
    return number >= low && number <= INT32_MAX && static_cast<double>(static_cast<int64_t>(number)) == number;
}

// Notes the arguments of a substring_value program that are literals and
// bound names alone (see CalcCompiled::substring_arguments).
void substring_arguments_take(CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    int count = 0;
    for (size_t j = 2; j + 1 < steps.size(); ++j) {
        const Step& step = steps[j];
        if (step.kind == kReduce && step.row == ROW_COMMA) continue;
        const bool literal = step.kind == kPushNumber && substring_argument_fits(step.number, count == 0 ? 1 : 0);
        if (count == 2 || (!literal && step.kind != kPushName) || c->numeric_end[j] != 0) return;
        c->substring_arguments[count++] = CalcCompiled::SubstringArgument{literal ? -1 : step.index, step.number};
    }
    c->substring_count = count;
}

// Takes apart the arguments of every substring of a program whose
// numeric parts are marked (see CalcCompiled::cut_sites): those of number
// literals (that fit), names, the built-in's lengths and parts on numbers,
// one or two of them. Any other site is left to substring_view's reading
// of the steps, which decides it the same.
void cut_sites_take(CalcCompiled* c) {
    const std::vector<Step>& steps = c->steps;
    c->cut_sites.clear();
    c->cut_site_at.clear();
    if (c->numeric_end.size() != steps.size() || steps.size() > UINT16_MAX) return;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        if (steps[i].kind != kPushRef || steps[i + 1].kind != kOpen ||
            c->refs[static_cast<size_t>(steps[i].index)][0] == '@') {
            continue;
        }
        CalcCompiled::CutSite site{};
        bool fits = true;
        size_t j = i + 2;
        for (; fits && j < steps.size() && steps[j].kind != kClose; ++j) {
            const Step& step = steps[j];
            CalcCompiled::CutArgument argument{};
            if (const size_t end = c->numeric_end[j]; end != 0) {
                argument = {CalcCompiled::CutArgument::kNumbers, 0, static_cast<int>(j), static_cast<uint16_t>(end)};
                j = end - 1;
            } else if (step.kind == kPushNumber) {
                fits = substring_argument_fits(step.number, site.count == 0 ? 1 : 0);
                argument = {CalcCompiled::CutArgument::kLiteral, step.number, 0, 0};
            } else if (step.kind == kPushName) {
                argument = {CalcCompiled::CutArgument::kName, 0, step.index, 0};
            } else if (step.kind == kReduce && step.row == ROW_COMMA) {
                continue;
            } else if (step.kind == kLength) {
                argument = {CalcCompiled::CutArgument::kLength, 0, static_cast<int>(j), 0};
            } else {
                fits = false;
            }
            if (site.count == 2) fits = false;
            if (fits) site.arguments[site.count++] = argument;
        }
        if (!fits || j >= steps.size() || site.count == 0) continue;
        site.close = j;
        if (c->cut_site_at.empty()) c->cut_site_at.assign(steps.size(), 0);
        c->cut_sites.push_back(site);
        c->cut_site_at[i] = static_cast<uint16_t>(c->cut_sites.size());
    }
}

// Notes whether a numeric program of one operator between two operands (a
// bound name read as a number or a number literal each) counts its target
// up by one.
void take_pair(CalcCompiled* c) {
    const Step* steps = c->steps.data();
    auto operand = [](const Step& step) { return step.kind == kPushNumber || step.kind == kPushName; };
    if (c->steps.size() != 3 || steps[2].kind != kReduce || !operand(steps[0]) || !operand(steps[1])) return;
    c->counting_up = c->target >= 0 && steps[0].kind == kPushName && steps[0].index == c->target &&
                     steps[1].kind == kPushNumber && steps[1].number == 1.0 && steps[2].row == ROW_ADD;
}

// Whether a program with the built-in's lengths and subscripts keeps its
// lengths: one that runs on numbers alone (see CalcCompiled::quick_only).
// Any other is compiled again without them.
bool quick_only_steps(const CalcCompiled* c) { return !c->has_real_calls && numeric_steps(c); }

// Whether every built-in length (kLength) of a program is read before any
// step that may run a procedure: a call's ")", or an item's "]" (a read
// through a scrolling store may fetch). No procedure can then register
// another "@length" between the statement's check of the built-in and a
// read of a length, so its steps hold in any run ("s(@length(s) - 2, 3)").
// A length of an item (kCloseLength) is read where the item is: not so.
bool lengths_before_effects(const CalcCompiled* c) {
    bool effects = false;
    for (const Step& step : c->steps) {
        if (step.kind == kCloseLength || (step.kind == kLength && effects)) return false;
        if (step.kind == kClose || step.kind == kCloseSubscript) effects = true;
    }
    return true;
}

// Whether a program compiled with the built-in's steps must be compiled
// again without them: a call in between may make them wrong.
bool lengths_unsafe(const CalcCompiled* c) {
    return c->usable && c->has_calls && c->builtin_length && !quick_only_steps(c) && !lengths_before_effects(c);
}

// Empties c's program for another compilation of its text.
void clear_program(CalcCompiled* c) {
    c->steps.clear();
    c->target_steps.clear();
    c->names.clear();
    c->strings.clear();
    c->refs.clear();
    c->call_sites.clear();
    c->pieces.clear();
    c->target = -1;
    c->has_calls = false;
    c->has_real_calls = false;
    c->target_quick = false;
    c->item_join = false;
    c->joined_items = false;
    c->value_join = false;
    c->call_join = false;
    c->lone_call = false;
    c->call_compare = false;
    c->compare_pieces = 0;
    c->text_compare = false;
    c->text_pair = false;
    c->text_joined = false;
    c->lone_item = false;
    c->item_value = false;
    c->substring_value = false;
    c->lone_name = false;
    c->substring_count = 0;
    c->cut_sites.clear();
    c->cut_site_at.clear();
    c->appends = false;
    c->builtin_length = false;
    c->comma_after_number = false;
}

// The compiled form of text in *slot, compiled now when the slot is empty.
// Null when the text is outside the subset.
[[gnu::noinline]] CalcCompiled* compiled_make(CalcCompiled** slot, const char* text, bool assignment);

// Whether text from begin to end closes every bracket it opens, outside
// strings, and opens none it does not close.
bool brackets_balanced(const char* begin, const char* end) {
    int depth = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '"') {
            const void* close = std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1));
            if (close == nullptr) return false;
            p = static_cast<const char*>(close);
        } else if (*p == '(' || *p == '[') {
            ++depth;
        } else if (*p == ')' || *p == ']') {
            if (--depth < 0) return false;
        }
    }
    return depth == 0;
}

// Whether running a condition compiled may call a procedure: a program on
// numbers with calls, or a side of a condition joined by && or || that may.
bool condition_may_call(const CalcCompiled* c) {
    if (c->logical_row >= 0) return condition_may_call(c->sides[0].get()) || condition_may_call(c->sides[1].get());
    return c->numeric && c->has_real_calls;
}

// Narrows [*begin, *end) to what the pairs of round brackets that hold all
// of it hold, as long as op stays inside: "(a || b)" is a || b.
void logical_brackets_strip(const char* op, const char** begin, const char** end) {
    for (;;) {
        const char* first = *begin;
        const char* last = *end;
        while (first < last && (*first == ' ' || *first == '\t')) ++first;
        while (last > first && (last[-1] == ' ' || last[-1] == '\t')) --last;
        if (last - first < 2 || *first != '(' || last[-1] != ')' || op <= first || op >= last - 1 ||
            !brackets_balanced(first + 1, last - 1)) {
            return;
        }
        *begin = first + 1;
        *end = last - 1;
    }
}

// Notes a condition's last && or || with its sides compiled (see
// CalcCompiled::logical_row) where none of the other forms runs the
// condition whole. A side before the last must not call procedures on its
// numbers: when a later side takes the general path, the calculator runs
// the whole condition again, and a procedure would be called twice.
void logical_sides_take(CalcCompiled* c, const char* text) {
    if (!c->usable || c->numeric || c->text_pair || c->text_compare || c->steps.empty() || c->target >= 0 ||
        !c->target_steps.empty()) {
        return;
    }
    const Step& last = c->steps.back();
    if (last.kind != kReduce || (last.row != ROW_AND && last.row != ROW_OR) || last.position == nullptr) return;
    const char* op = last.position;
    const char* end = text + std::strlen(text);
    if (op < text || op + 2 > end || !(op[0] == op[1] && (op[0] == '&' || op[0] == '|'))) return;
    // A condition in one pair of brackets has its operator inside them:
    // its sides are those of what the brackets hold.
    const char* begin = text;
    logical_brackets_strip(op, &begin, &end);
    if (!brackets_balanced(begin, op) || !brackets_balanced(op + 2, end)) return;
    text = begin;
    c->side_texts[0].assign(text, static_cast<size_t>(op - text));
    c->side_texts[1].assign(op + 2, static_cast<size_t>(end - op - 2));
    for (int k = 0; k < 2; ++k) {
        CalcCompiled* side = nullptr;
        compiled_make(&side, c->side_texts[k].c_str(), false);
        c->sides[k].reset(side);
        const bool runs = side != nullptr && side->usable &&
                          (side->numeric || side->text_pair || side->text_compare || side->logical_row >= 0);
        if (!runs || (k == 0 && condition_may_call(side))) {
            c->sides[0].reset();
            c->sides[1].reset();
            return;
        }
    }
    c->logical_row = last.row;
}

// Notes an assignment's number-format prefix at p (see
// CalcCompiled::formatted), with the assignment after it compiled, unless
// the prefix is one the calculator refuses or another prefix follows it
// (the general path then reports what it reports).
void formatted_take(CalcCompiled* c, const char* p) {
    std::string format;
    const char* rest = calc_format_prefix(p, &format);
    if (rest == nullptr || *rest == '%') return;
    CalcCompiled* inner = nullptr;
    compiled_make(&inner, rest, true);
    c->formatted.reset(inner);
    c->format = std::move(format);
    c->formatted_text = rest;
}

// Takes apart the forms of a compiled program (see CalcCompiled): which
// runs take it, and what they read without the steps.
void forms_take(CalcCompiled* c) {
    c->numeric = c->usable && numeric_steps(c);
    c->quick_only = c->numeric && c->has_calls && c->builtin_length;
    c->target_quick = c->usable && !c->target_steps.empty() && target_quick(c);
    if (c->numeric) take_pair(c);
    if (c->usable && c->has_calls) mark_numeric_parts(c);
    // (A subscripted target makes has_calls: the value's parts are marked.)
    c->item_join = c->usable && !c->target_quick && !c->target_steps.empty() && target_subscript_quick(c) &&
                   item_join_steps(c);
    if (c->item_join) join_pieces_take(c);
    const int texts = c->usable ? text_sides_take(c) : 0;
    c->text_compare = texts == 1;
    c->text_pair = texts == 2;
    c->item_value = c->usable && !c->steps.empty() && item_operand_end(c->steps, 0) == c->steps.size();
    c->lone_item = c->item_value && c->target >= 0 && c->target_steps.empty();
    c->calls_on_numbers = c->usable && calls_on_numbers(c);
    c->substring_value = c->calls_on_numbers && c->target >= 0 && substring_steps(c);
    c->lone_name = c->usable && c->target >= 0 && c->target_steps.empty() && c->steps.size() == 1 &&
                   c->steps[0].kind == kPushName;
    if (c->substring_value) substring_arguments_take(c);
    // The quick runs store into a variable target only.
    c->concatenation = c->usable && c->target_steps.empty() && concatenation_steps(c);
    if (c->concatenation) append_pieces_take(c);
    c->joined_reads = c->usable && joined_reads_steps(c);
    c->reads_append = c->joined_reads && reads_append_steps(c);
    c->joined_items = c->usable && c->has_calls && c->target >= 0 && c->target_steps.empty() && !c->numeric &&
                      !c->joined_reads && !c->calls_on_numbers && !c->concatenation && item_join_steps(c);
    if (c->joined_items) join_pieces_take(c);
    if (c->usable && !c->has_calls && !c->numeric && !c->concatenation && c->target >= 0 &&
        c->target_steps.empty()) {
        mark_numeric_parts(c);
        c->joined_numbers = joined_numbers_steps(c);
        if (c->joined_numbers) join_pieces_take(c);
    }
    if (c->usable && c->has_calls && c->target_steps.empty() && !c->numeric && !c->calls_on_numbers &&
        !c->joined_items && !c->joined_reads && !c->concatenation && !c->substring_value && !c->text_compare && !c->text_pair &&
        c->steps.size() > 2 && c->steps.back().kind == kReduce && c->steps.back().row == ROW_CONCAT) {
        c->call_join = call_join_take(c);
    }
    if (c->usable && c->has_calls && c->target < 0 && c->target_steps.empty() && !c->numeric && !c->calls_on_numbers &&
        !c->text_compare && !c->text_pair && !c->call_join && c->pieces.empty()) {
        c->call_compare = call_compare_take(c);
    }
    // (A call of the shape of a substring too: after substring_store, see assign_calls.)
    c->lone_call = c->usable && c->has_calls && c->target_steps.empty() && call_shape_end(c, 0) == c->steps.size();
    if (c->usable && !c->call_join && c->target < 0 && c->target_steps.empty() && !c->numeric && c->steps.size() > 1 &&
        c->steps.back().kind == kReduce && c->steps.back().row == ROW_CONCAT) {
        // (A program without calls has its parts on numbers marked here, for
        // the pieces; the general steps then run those parts on numbers too.)
        const bool marked = !c->numeric_end.empty();
        if (!marked) mark_numeric_parts(c);
        c->value_join = item_join_steps(c);
        if (c->value_join) {
            join_pieces_take(c);
        } else if (!marked) {
            c->numeric_end.clear();
        }
    }
    if (c->usable) cut_sites_take(c);
    // One entry at least: an expression without names is bound as soon
    // as the frame is one, and its bindings are then not null.
    c->variables.assign(std::max<size_t>(c->names.size(), 1), nullptr);
    c->ref_sites.assign(c->refs.size(), CalcRefSite{});
    // (The hash of each name, which a note keeps too.)
    for (size_t k = 0; k < c->refs.size(); ++k) c->ref_sites[k].name_hash = zel_name_hash(c->refs[k].c_str());
}

// Whether what c's steps were compiled for holds now: the comma is no
// decimal character where a number literal is followed by one, octal
// numbers are off where a lone "0" stands, and "@length" is the built-in
// where its steps stand for it.
[[gnu::always_inline]] inline bool compiled_holds(CalcCompiled* c) {
    if (c->unchecked) return true;
    if (!c->usable) return false;
    if (c->comma_after_number && calc_is_decimal_point(',')) return false;
    if (c->zero_literal && opt_get(OCTAL_SUPPORT) == 1) return false;
    if (c->builtin_length && c->functions_generation != calc_function_generation()) {
        if (!calc_length_is_builtin()) return false;
        c->functions_generation = calc_function_generation();
    }
    return true;
}

// Notes the form of an assignment whose value (at value) joins strings,
// names, parts on numbers, items and substrings by ##, with the built-in's
// lengths among them (see CalcCompiled::reads): its target the name of
// length bytes at start, or with equals the item from start to its "=".
// Its steps are not kept for the general runs, which take the steps
// without the built-in's (a bracket may be a call, and a call may register
// another "@length"): they are read only by the joins, which read Zel
// variables alone and run nothing, or give up before anything changed.
// (A join of reads that reads subscripted items reads fields too, which
// may run code: not taken.)
void reads_take(CalcCompiled* c, const char* start, size_t length, const char* equals, const char* value) {
    auto reads = std::make_unique<CalcCompiled>();
    CalcCompiled* r = reads.get();
    r->text = c->text;
    if (equals != nullptr) {
        r->usable = compile_expression(r, start, false, equals);
        r->target_steps.swap(r->steps);
    } else {
        r->target = name_index(r, std::string(start, length));
        r->usable = true;
    }
    r->usable = r->usable && compile_expression(r, value, true);
    if (!r->usable || !r->builtin_length) return;
    forms_take(r);
    const bool fields = r->joined_reads && std::any_of(r->steps.begin(), r->steps.end(), [](const Step& step) {
        return step.kind == kOpenSubscript;
    });
    if (fields || !(r->joined_reads || r->joined_items || r->item_join)) return;
    c->reads = std::move(reads);
}

[[gnu::noinline]] CalcCompiled* compiled_make(CalcCompiled** slot, const char* text, bool assignment) {
    CalcCompiled* c = *slot;
    if (c == nullptr) {
        c = new CalcCompiled();
        c->text = text;
        const char* p = calc_lex::skip(text);
        if (assignment && *p == '%') {
            formatted_take(c, p);
        } else if (assignment) {
            // "name = expression": a plain name, then "=" (not "==").
            const char* start = p;
            if (calc_lex::is_letter(*p)) {
                while (calc_lex::is_letter(*p) || calc_lex::is_digit(*p)) ++p;
                const size_t length = static_cast<size_t>(p - start);
                const char* q = calc_lex::skip(p);
                const char* close = length <= static_cast<size_t>(ZEL_VAR_NAME_MAX) && q[0] == '[' && q[1] != '['
                                        ? txt_find_end(q, '[', ']')
                                        : nullptr;
                if (const char* equals = close != nullptr ? calc_lex::skip(close) : nullptr;
                    equals != nullptr && equals[0] == '=' && equals[1] != '=') {
                    // "name[subscript] = expression": the target's steps, then
                    // the value's (without the built-in's steps, which a
                    // call in between could make wrong).
                    c->usable = compile_expression(c, start, false, equals);
                    c->target_steps.swap(c->steps);
                    c->usable = c->usable && compile_expression(c, equals + 1, false);
                    if (c->usable && std::find(c->refs.begin(), c->refs.end(), "@length") != c->refs.end()) {
                        reads_take(c, start, 0, equals, equals + 1);
                    }
                } else if (length <= static_cast<size_t>(ZEL_VAR_NAME_MAX) && calc_lex::name_end(*p) && q[0] == '=' &&
                           q[1] != '=') {
                    c->target = name_index(c, std::string(start, length));
                    c->usable = compile_expression(c, q + 1, true);
                    if (lengths_unsafe(c)) {
                        // A procedure called in between may register another "@length".
                        reads_take(c, start, length, nullptr, q + 1);
                        clear_program(c);
                        c->target = name_index(c, std::string(start, length));
                        c->usable = compile_expression(c, q + 1, false);
                    }
                }
            }
        } else {
            c->usable = compile_expression(c, p, true);
            if (lengths_unsafe(c)) {
                clear_program(c);
                c->usable = compile_expression(c, p, false);
            }
        }
        forms_take(c);
        if (!assignment) logical_sides_take(c, calc_lex::skip(text));
        if (!c->usable) clear_program(c);
        c->unchecked = c->usable && !c->builtin_length && !c->comma_after_number && !c->zero_literal;
        *slot = c;
    }
    // A statement's text stays where it is; any other text is not the one compiled.
    if (c->text != text) return nullptr;
    return compiled_holds(c) ? c : nullptr;
}

// compiled_make, with the test that takes most runs inline: the statement's
// own text, compiled before, with nothing to check again.
inline CalcCompiled* compiled_for(CalcCompiled** slot, const char* text, bool assignment) {
    if (CalcCompiled* c = *slot; c != nullptr && c->unchecked && c->text == text) return c;
    return compiled_make(slot, text, assignment);
}

// Binds every name to the local standing where the name's variable stood in
// the frame it was bound for last (ZelFrame::declared), when every name has
// such a place and the local there (still declared) has the name: a frame's
// own local comes before every other thing a name may stand for, and a frame
// holds one local of a name, so that local is what a lookup would find.
// False when a name does not fit; nothing is bound then.
bool bind_declared(CalcCompiled* c, const ZelFrame* frame) {
    const size_t count = c->names.size();
    for (size_t k = 0; k < count; ++k) {
        const Name& name = c->names[k];
        if (name.declared < 0 || name.declared >= frame->declared_count) return false;
        const ZelVariable* variable = frame->declared[name.declared];
        if (variable == nullptr) return false;
        // Where every frame of the procedure holds the same local at each
        // place (ZelFrame::declared_fixed), the place is the name's.
        if (!frame->declared_fixed && (variable->hash != name.hash ||
                                       std::memcmp(variable->name, name.name.c_str(), name.name.size() + 1) != 0)) {
            return false;
        }
    }
    for (size_t k = 0; k < count; ++k) c->variables[k] = frame->declared[c->names[k].declared];
    return true;
}

// Whether the binding found every name k at place k of its frame's
// declared locals.
bool places_in_order(const CalcCompiled* c) {
    for (size_t k = 0; k < c->names.size(); ++k) {
        if (c->names[k].declared != static_cast<int>(k)) return false;
    }
    return !c->names.empty();
}

// The place of a name bound to its global (see CalcCompiled::places); a
// place of the declared locals is below it.
constexpr uint16_t kGlobalPlace = 0xffff;

// Notes after a binding whether every name was found among the frame's
// declared locals or stood for its global, and at which places (see
// bind_in_place).
void places_note(CalcCompiled* c) {
    const size_t count = c->names.size();
    c->all_places = c->bound && count > 0;
    c->places_global = false;
    for (size_t k = 0; c->all_places && k < count; ++k) {
        const Name& name = c->names[k];
        const bool global = name.declared < 0 && name.global != nullptr && c->variables[k] == name.global;
        c->all_places = (name.declared >= 0 && name.declared < kGlobalPlace) || global;
        c->places_global = c->places_global || global;
    }
    if (!c->all_places) return;
    c->places.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const int declared = c->names[k].declared;
        c->places[k] = declared >= 0 ? static_cast<uint16_t>(declared) : kGlobalPlace;
    }
}

// Notes that c's binding was made, or found to hold, for frame now.
inline void binding_note(CalcCompiled* c, const ZelFrame* frame) {
    c->frame = frame;
    c->generation = zel_binding_generation;
    c->shared_moves = zel_binding_shared_moves;
    c->frame_stamp = frame->binding_stamp;
    c->shape = zel_frame_shape(frame);
    c->shape_module = frame->module_variables;
}

// Binds every name as the last binding found it (see places_note) in a new
// frame or binding generation: a local at its place of the frame's declared
// locals while that is still declared (and has the name, where the frame's
// places may hold other locals), a global while the global table and the
// names' world stand, no local or module variable of its hash is in the
// frame's tables and, with subscripts, every item still leads to a Zel
// variable. False when one does not fit; c's bindings are to be made anew
// then.
[[gnu::noinline]] bool bind_kept(CalcCompiled* c, const ZelFrame* frame) {
    if (c->places_global &&
        (c->globals_generation != zel_globals_generation || !calc_names_world_holds(c->world))) {
        return false;
    }
    // A new frame of the shape the binding was made in finds every name as
    // that frame did: no look at the names is needed.
    const bool same_shape = c->shape != 0 && c->shared_moves == zel_binding_shared_moves &&
                            c->shape == zel_frame_shape(frame) && c->shape_module == frame->module_variables;
    const size_t count = c->names.size();
    const uint16_t* places = c->places.data();
    ZelVariable** variables = c->variables.data();
    for (size_t k = 0; k < count; ++k) {
        const Name& name = c->names[k];
        const uint16_t place = places[k];
        if (place == kGlobalPlace) {
            if (!same_shape && !zel_var_frame_lacks(name.hash)) return false;
            variables[k] = name.global;
            continue;
        }
        if (place >= frame->declared_count || frame->declared[place] == nullptr) return false;
        const ZelVariable* variable = frame->declared[place];
        if (!frame->declared_fixed && !same_shape && (variable->hash != name.hash ||
                                       std::memcmp(variable->name, name.name.c_str(), name.name.size() + 1) != 0)) {
            return false;
        }
        variables[k] = frame->declared[place];
    }
    // Its items lead to what they led to in a frame of the same shape, with
    // the globals and the names' world as they were.
    if (c->places_global && c->has_calls && !same_shape) {
        for (size_t k = 0; k < c->refs.size(); ++k) {
            if (calc_site_variable(&c->ref_sites[k], c->refs[k].c_str()) == nullptr) return false;
        }
    }
    binding_note(c, frame);
    c->bound_at = c->generation;
    c->bound = true;
    c->globals = c->places_global;
    return true;
}

// Binds every name to the current frame's variable: the variables per name,
// or null when a name is no variable there. With calls in the expression
// every name must be one of the frame's own locals: a procedure called in
// between may change or declare again a variable of the module table, but
// never the caller's locals. Subscripts alone call nothing where every item
// is a Zel variable's (a field's read may run a scroll method's code): such
// a text takes globals too while its items lead to Zel variables (a screen
// or entry that comes changes the globals' world, which binds it again).
// The bindings stay c's: a run that calls procedures takes a copy through
// bind.
[[gnu::noinline]] ZelVariable* const* bind_anew(CalcCompiled* c, const ZelFrame* frame);

// bind_in_place when the frame's places do not serve (out of line): the
// binding found to hold in the same frame, else bound as the last binding
// found the names (bind_kept), else anew.
[[gnu::noinline]] ZelVariable* const* bind_moved(CalcCompiled* c, const ZelFrame* frame);

inline ZelVariable* const* bind_in_place(CalcCompiled* c) {
    const ZelFrame* frame = zel_current_frame;
    if (frame == nullptr || (frame->kind & ZEL_FRAME_OUTSIDE) != 0) return nullptr;
    if (c->frame != frame || c->generation != zel_binding_generation ||
        (c->globals && !calc_names_world_holds(c->world))) {
        const size_t count = c->names.size();
        // A frame's value slots not in its local table yet are all its
        // declared locals, none removed.
        if (c->in_places && frame->declared_fixed && frame->slots_unlinked && count <= frame->slot_count &&
            zel_var_hooks_installed()) {
            return frame->declared;
        }
        if (c->in_places && frame->declared_fixed && count <= frame->declared_count) {
            // Every frame of the procedure holds the same local at each
            // place, and name k stands at place k: the frame's places are
            // the bindings, while they are all still declared.
            bool all = zel_var_hooks_installed();
            for (size_t k = 0; all && k < count; ++k) all = frame->declared[k] != nullptr;
            if (all) return frame->declared;
        }
        if (c->all_places && !c->places_global && frame->declared_fixed && zel_var_hooks_installed()) {
            // Every frame of the procedure holds the same local at each
            // place: name k is the local at its place, while that is still
            // declared.
            const uint16_t* places = c->places.data();
            ZelVariable** variables = c->variables.data();
            size_t k = 0;
            for (; k < count; ++k) {
                const uint16_t place = places[k];
                if (place >= frame->declared_count || frame->declared[place] == nullptr) break;
                variables[k] = frame->declared[place];
            }
            if (k == count) {
                // (The stamps noted with an earlier binding in the frame
                // stay: while they stand, this binding is that one.)
                c->frame = frame;
                c->generation = zel_binding_generation;
                c->bound_at = c->generation;
                c->bound = true;
                c->globals = false;
                return variables;
            }
        }
        return bind_moved(c, frame);
    }
    return c->bound ? c->variables.data() : nullptr;
}

ZelVariable* const* bind_moved(CalcCompiled* c, const ZelFrame* frame) {
    // The same frame after calls that moved nothing its names stand for.
    if (c->frame == frame && c->bound && c->shared_moves == zel_binding_shared_moves &&
        c->frame_stamp == frame->binding_stamp && (!c->globals || calc_names_world_holds(c->world))) {
        c->generation = zel_binding_generation;
        return c->variables.data();
    }
    if (c->all_places && (c->places_global || c->shape != 0) && zel_var_hooks_installed() && bind_kept(c, frame)) {
        return c->variables.data();
    }
    return bind_anew(c, frame);
}

// The binding of bind_in_place for a frame or a binding generation that
// moved, when the frame's places do not serve.
ZelVariable* const* bind_anew(CalcCompiled* c, const ZelFrame* frame) {
    // The globals the names were bound to before, in another frame or
    // generation, while nothing that finds a global has changed since.
    const bool globals_kept = c->globals_generation == zel_globals_generation && calc_names_world_holds(c->world);
    binding_note(c, frame);
    c->bound_at = c->generation;
    c->bound = zel_var_hooks_installed();
    c->globals = false;
    if (c->bound && bind_declared(c, frame)) {
        c->in_places = places_in_order(c);
        places_note(c);
        return c->variables.data();
    }
    for (size_t k = 0; k < c->names.size(); ++k) {
        bool local = false;
        Name& name = c->names[k];
        ZelVariable* variable = c->bound ? zel_var_frame_find(name.name.c_str(), name.hash, &local) : nullptr;
        // A global, where no field or entry of the name hides it; not in a
        // text with calls, whose procedures may open a screen in between.
        bool global = false;
        if (!globals_kept) name.global = nullptr;
        if (variable == nullptr && c->bound && !c->has_real_calls) {
            if (name.global != nullptr) {
                variable = name.global;
            } else {
                CalcNamesWorld world;
                variable = calc_global_bound(name.name.c_str(), name.hash, &world);
                if (variable != nullptr) {
                    c->world = world;
                    c->globals_generation = zel_globals_generation;
                    name.global = variable;
                }
            }
            if (variable != nullptr) {
                c->globals = true;
                global = true;
            }
        }
        c->variables[k] = variable;
        if (variable == nullptr || (c->has_calls && !local && !global)) c->bound = false;
        name.declared = -1;
        for (int d = 0; local && d < frame->declared_count; ++d) {
            if (frame->declared[d] == variable) name.declared = d;
        }
    }
    for (size_t k = 0; c->bound && c->globals && c->has_calls && k < c->refs.size(); ++k) {
        if (calc_site_variable(&c->ref_sites[k], c->refs[k].c_str()) == nullptr) c->bound = false;
    }
    c->in_places = c->bound && places_in_order(c);
    places_note(c);
    return c->bound ? c->variables.data() : nullptr;
}

// Binds as bind_in_place and copies the bindings into variables (kNamesMax
// entries): a procedure the run calls may run the same statement and bind it
// again for its own frame. False when a name is no variable there.
[[gnu::always_inline]] inline bool bind(CalcCompiled* c, ZelVariable** variables) {
    ZelVariable* const* bound = bind_in_place(c);
    if (bound == nullptr) return false;
    std::copy(bound, bound + c->names.size(), variables);
    return true;
}

// Reads a variable's text as the calculator reads it when it is plain
// digits: the number into out. False for any other text.
bool plain_number(const char* text, size_t length, CalcValue* out) {
    int32_t integer = 0;
    double real = 0;
    switch (calc_plain_number(text, length, &integer, &real)) {
        case CALC_INTEGER: calc_value_set_integer(out, integer); return true;
        case CALC_DOUBLE: calc_value_set_double(out, real); return true;
        default: return false;
    }
}

// The number a variable whose text is not written yet reads as, as
// plain_number reads its text: pending digits as an integer up to nine
// digits, else a double.
bool pending_number(const ZelVariable* variable, CalcValue* out) {
    // A text that is no whole number's digits has a point: a double.
    if (variable->real_pending) {
        calc_value_set_double(out, variable->number);
        return true;
    }
    if (!variable->text_pending) return false;
    const double number = variable->number;
    if (std::fabs(number) < 1e9) {
        calc_value_set_integer(out, static_cast<int32_t>(number));
    } else {
        calc_value_set_double(out, number);
    }
    return true;
}

using Quick = CalcQuick;
// Values a numeric run keeps at once; a deeper one takes the general way.
constexpr size_t kQuickDepth = 32;

// The Zel variable the reference at c's refs[item] leads to (see
// calc_site_variable), with the test that takes most runs inline: a note
// of a local or module variable, a widget or an entry that holds.
inline ZelVariable* site_variable(const CalcCompiled* c, size_t item) {
    CalcRefSite* site = &c->ref_sites[item];
    if (site->names == scr_names_generation && site->frame == zel_current_frame &&
        site->binding == zel_binding_generation && (!site->global || calc_site_global_unhidden(site))) {
        return site->variable;
    }
    return calc_site_variable(site, c->refs[item].c_str());
}

// (see calc_quick.h)
inline bool reduce_quick(int row, Quick& left, const Quick& right) { return calc_reduce_quick(row, left, right); }

// The number a number literal or a bound name pushes (a name's text read as
// plain digits). False for any other step, or a name whose text is no such
// number.
inline bool quick_operand(const Step& step, ZelVariable* const* variables, double* out) {
    if (step.kind == kPushNumber) {
        *out = step.number;
        return true;
    }
    if (step.kind != kPushName) return false;
    ZelVariable* variable = variables[step.index];
    return zel_var_number_kept(variable, out) || zel_var_number(variable, out);
}

// The same, and the built-in's length of a bound name's text.
bool quick_value(const Step& step, ZelVariable* const* variables, double* out) {
    if (step.kind == kLength) {
        const char* text = nullptr;
        *out = static_cast<double>(zel_var_text_kept(variables[step.index], &text));
        return true;
    }
    return quick_operand(step, variables, out);
}

[[gnu::always_inline]] inline bool numbers_reduce(int row, double a, double b, Quick* out) {
    return calc_numbers_reduce(row, a, b, out);
}

// Runs a numeric program (see numeric_steps) of any shape: the general way of
// run_quick.
bool run_steps_quick(const CalcCompiled* c, const Step* steps, size_t begin, size_t end, ZelVariable* const* variables,
                     Quick* out) {
    Quick stack[kQuickDepth];
    size_t depth = 0;
    // The references of the subscripts open, innermost last.
    int items[kBracketsMax];
    size_t open = 0;
    for (size_t i = begin; i < end; ++i) {
        const Step& step = steps[i];
        if (step.kind == kPushNumber || step.kind == kPushName || step.kind == kLength) {
            if (depth == kQuickDepth) return false;
            double number = 0;
            if (!quick_value(step, variables, &number)) return false;
            stack[depth++] = Quick{number, false};
            continue;
        }
        if (step.kind == kPushRef) {
            // Followed by its "[" (numeric_steps).
            if (open == kBracketsMax) return false;
            items[open++] = step.index;
            ++i;
            continue;
        }
        if (closes_item(step)) {
            // The occurrence of the Zel variable the reference leads to, as
            // the note of its place tells: the number its text reads as when
            // it is plain digits, or the length of its text for the
            // built-in's length. A subscript that is no whole number of an
            // occurrence the variable has, and a reference that leads
            // anywhere else, take the general steps.
            const Quick subscript = stack[--depth];
            ZelVariable* variable = site_variable(c, static_cast<size_t>(items[--open]));
            if (subscript.is_truth || variable == nullptr || !(subscript.number >= 1) ||
                !(subscript.number <= variable->occurrences) || subscript.number != std::trunc(subscript.number)) {
                return false;
            }
            const int occurrence = static_cast<int>(subscript.number);
            double number = 0;
            if (step.kind == kCloseLength) {
                const char* text = nullptr;
                number = static_cast<double>(zel_var_occurrence_text(variable, occurrence, &text));
            } else if (!zel_var_occurrence_number(variable, occurrence, &number)) {
                return false;
            }
            stack[depth++] = Quick{number, false};
            continue;
        }
        if (step.kind == kUnary) return false;
        --depth;
        if (!reduce_quick(step.row, stack[depth - 1], stack[depth])) return false;
    }
    if (depth != 1) return false;
    *out = stack[0];
    return true;
}

bool run_quick_steps(const CalcCompiled* c, size_t begin, size_t end, ZelVariable* const* variables, Quick* out) {
    return run_steps_quick(c, c->steps.data(), begin, end, variables, out);
}

// The text of the subscripted item from step i to end of c's value (see
// item_operand_end), as the general steps read it: through *text and
// *length, when its reference leads to a Zel variable (as the note of its
// place tells, see site_variable) and its subscript is a whole number of
// an occurrence the variable has. False otherwise; nothing is changed.
bool item_view(const CalcCompiled* c, size_t i, size_t end, ZelVariable* const* variables, const char** text,
               size_t* length) {
    Quick subscript{};
    if (end - i == 4) {
        // One name or literal as the subscript.
        if (!quick_operand(c->steps[i + 2], variables, &subscript.number)) return false;
    } else if (!run_steps_quick(c, c->steps.data(), i + 2, end - 1, variables, &subscript) || subscript.is_truth) {
        return false;
    }
    ZelVariable* variable = site_variable(c, static_cast<size_t>(c->steps[i].index));
    // (Within the occurrences, the number converts to an int exactly when whole.)
    if (variable == nullptr || !(subscript.number >= 1) || !(subscript.number <= variable->occurrences) ||
        subscript.number != static_cast<double>(static_cast<int>(subscript.number))) {
        return false;
    }
    *length = zel_var_item_text(variable, static_cast<int>(subscript.number), text);
    return true;
}

// One operator between two operands of which one at least is the
// built-in's length (`total + @length(s)`), as run_quick computes it.
[[gnu::noinline]] bool run_length_pair(const Step* steps, ZelVariable* const* variables, Quick* out) {
    double left = 0;
    double right = 0;
    return quick_value(steps[0], variables, &left) && quick_value(steps[1], variables, &right) &&
           numbers_reduce(steps[2].row, left, right, out);
}

// Runs a numeric program (see numeric_steps) on numbers alone into out (a
// number or a truth value), computing what the operator rows' reduce actions
// compute (see reduce_quick). False when a value does not fit that (a name's
// text that is not plain digits, a truth value where a number is wanted or
// the other way round, a division by zero): nothing has been changed then,
// and the caller runs the steps the general way. One operator between two
// names or literals (`i <= count`, `total + i`) is run without the stack.
[[gnu::always_inline]] inline bool run_quick(const CalcCompiled* c, size_t begin, size_t end,
                                             ZelVariable* const* variables, Quick* out) {
    const Step* steps = c->steps.data() + begin;
    if (end - begin != 3 || steps[2].kind != kReduce) return run_quick_steps(c, begin, end, variables, out);
    double left = 0;
    double right = 0;
    if (!quick_operand(steps[0], variables, &left) || !quick_operand(steps[1], variables, &right)) {
        // A built-in's length is an operand too.
        return (steps[0].kind == kLength || steps[1].kind == kLength) && run_length_pair(steps, variables, out);
    }
    return numbers_reduce(steps[2].row, left, right, out);
}

// An operand of a pair: a literal's number (variable null), or the number
// its variable's text reads as (as quick_operand reads a name).
inline bool pair_operand(ZelVariable* variable, double literal, double* out) {
    if (variable == nullptr) {
        *out = literal;
        return true;
    }
    return zel_var_number_kept(variable, out) || zel_var_number(variable, out);
}

// Hands a numeric run's value (a CALC_DOUBLE, CALC_INTEGER or CALC_LOGICAL
// of number) to target as calc_value_finish and calc_value_deliver hand the
// value record of that type and number: kept when target asks for its type
// (or for any), a whole double in the integers' range made an integer when
// target asks for integers but not doubles. *result is what
// calc_value_deliver answers. False when the value needs another
// conversion (nothing is changed then; the caller takes the value record's
// way).
inline bool deliver_number(CalcValue* target, uint32_t type, double number, int* result) {
    const uint32_t wanted = calc_value_wanted(target);
    if ((type & wanted) == 0) {
        if (type != CALC_DOUBLE || (wanted & CALC_INTEGER) == 0 || !(std::fabs(number) <= 2147483647.01) ||
            number != std::trunc(number)) {
            return false;
        }
        type = CALC_INTEGER;
    }
    CalcValue value{};
    value.type = type;
    if (type == CALC_DOUBLE) {
        value.v.real = number;
        *result = 0;
    } else {
        value.v.integer = type == CALC_LOGICAL ? (number != 0 ? 1 : 0) : static_cast<int32_t>(number);
        *result = value.v.integer != 0 ? 1 : 0;
    }
    if (target != nullptr) {
        // As calc_value_move: what the target held goes first.
        calc_value_free(target);
        *target = value;
    }
    return true;
}

// The same with its result as a calculator value: the integer of a lone
// built-in's result (every operator gives a double or a truth value).
bool run_numbers(const CalcCompiled* c, size_t begin, size_t end, ZelVariable* const* variables, CalcValue* out) {
    Quick result{};
    if (!run_quick(c, begin, end, variables, &result)) return false;
    if (result.is_truth) {
        calc_value_set_logical(out, result.number != 0);
    } else if (gives_integer(c->steps[end - 1])) {
        calc_value_set_integer(out, static_cast<int32_t>(result.number));
    } else {
        calc_value_set_double(out, result.number);
    }
    return true;
}

// The longest text a concatenation builds on the stack; a longer one takes the
// general way.
constexpr size_t kConcatenationMax = 2048;

// Whether step i of program begins "name[k]", a reference subscripted by a
// bound name alone, whose variable holds a whole number from 0 up to nine
// digits as its number: the occurrence the subscript's reduce would give into
// *occurrence. Any other subscript takes the subscript's own steps.
bool subscripted_by_name(const std::vector<Step>& program, size_t i, ZelVariable* const* variables,
                         int32_t* occurrence) {
    if (i + 3 >= program.size() || program[i + 1].kind != kOpenSubscript || program[i + 2].kind != kPushName ||
        program[i + 2].use != kAsNumber || program[i + 3].kind != kCloseSubscript) {
        return false;
    }
    double number = 0;
    if (!zel_var_number_kept(variables[program[i + 2].index], &number) || !(number >= 0 && number < 1e9)) {
        return false;
    }
    *occurrence = static_cast<int32_t>(number);
    return *occurrence == number;
}

// The string a concatenation program (see concatenation_steps) or an
// assignment's program of joined reads (see joined_reads_steps) gives into
// out (kConcatenationMax + 1 bytes), in the context's occurrence: the
// strings, the names' texts and the items' texts as the general steps read
// and join them (a join of field texts is their bytes as strings). Reading
// changes nothing, so when a subscript is no whole number held as one, an
// item cannot be read or the whole would be longer than kConcatenationMax
// the answer is false and the general steps run as if nothing had been
// tried (they give the same error, if any).
// From step first on (0: the whole), with `before` bytes counted as joined
// before them; the length joined through *joined when not null.
bool join_reads(const CalcCompiled* c, ZelVariable* const* variables, int occurrence, char* out, size_t first = 0,
                size_t before = 0, size_t* joined = nullptr) {
    const std::vector<Step>& steps = c->steps;
    size_t used = 0;
    const size_t most = kConcatenationMax - before;
    char read[REF_VALUE_MAX + 1];
    char digits[kWholeDigitsRoom];
    for (size_t i = first; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const char* text = nullptr;
        size_t length = 0;
        if (step.kind == kPushString) {
            const std::string& s = c->strings[static_cast<size_t>(step.index)];
            text = s.data();
            length = s.size();
        } else if (step.kind == kPushName) {
            const ZelVariable* variable = variables[step.index];
            if (variable->text_pending) {
                // A whole number whose digits are not written yet (an
                // argument passed as its number, a counter): its digits
                // joined as the variable's text would read them, the
                // variable left pending (a read changes nothing).
                length = calc_integer_digits(static_cast<long long>(variable->number), digits);
                text = digits;
                if (length > static_cast<size_t>(variable->size)) length = zel_var_text_kept(variable, &text);
            } else {
                length = zel_var_text_kept(variable, &text);
            }
        } else if (step.kind == kPushRef && steps[i + 1].kind == kOpen) {
            // A substring of a Zel variable (see substring_view).
            const size_t end = substring_view(c, i, variables, &text, &length);
            if (end == 0) return false;
            i = end - 1;
        } else if (step.kind == kPushRef) {
            int32_t subscript = 0;
            if (!subscripted_by_name(steps, i, variables, &subscript)) return false;
            if (const ZelVariable* array = site_variable(c, static_cast<size_t>(step.index));
                array != nullptr && subscript >= 1 && subscript <= array->occurrences) {
                // An occurrence of a Zel variable: its text where it stands,
                // as the item's reference reads it (see item_of).
                length = zel_var_item_text(array, subscript, &text);
            } else {
                const std::string& name = c->refs[static_cast<size_t>(step.index)];
                const int n = calc_subscripted_text(name.data(), name.size(), subscript,
                                                    &c->ref_sites[static_cast<size_t>(step.index)], occurrence, read);
                if (n < 0) return false;
                text = read;
                length = static_cast<size_t>(n);
            }
            i += 3;
        } else {
            continue;
        }
        if (length > most - used) return false;
        std::memcpy(out + used, text, length);
        used += length;
    }
    out[used] = '\0';
    if (joined != nullptr) *joined = used;
    return true;
}

// An assignment of joined reads (see join_reads) whose first operand is the
// target itself (r = r ## s(i, 1)): the rest is joined first (reading the
// target as it stands, as the whole join reads it) and then written after
// the target's text where it stands, which leaves the bytes that storing
// the whole would leave. False when the program is no such append or
// join_reads would answer false (nothing is changed then).
bool append_reads_in_place(const CalcCompiled* c, ZelVariable* const* variables) {
    if (!c->reads_append) return false;
    ZelVariable* target = variables[c->target];
    const char* text = nullptr;
    const size_t start = zel_var_text_kept(target, &text);
    if (start > kConcatenationMax) return false;
    char rest[kConcatenationMax + 1];
    size_t length = 0;
    if (!join_reads(c, variables, 0, rest, 1, start, &length)) return false;
    zel_var_put_at(target, start, rest, length);
    return true;
}

// The string of an assignment's program of joined numbers (see
// joined_numbers_steps) into out (kConcatenationMax + 1 bytes): the strings
// and the names' texts as join_reads joins them, and the value of each part
// on numbers as the string the calculator makes of it when that is the
// digits of a whole number. False, with nothing changed, when a part does
// not run on numbers or gives a truth value or a number the formatter
// writes, or the whole is longer than kConcatenationMax: the general steps
// then run.
// Copies length bytes; a few of them one by one (most pieces of a join are
// a character or a number's digits), without a call.
inline void join_copy(char* to, const char* from, size_t length) {
    if (length <= 8) {
        for (size_t k = 0; k < length; ++k) to[k] = from[k];
    } else {
        std::memcpy(to, from, length);
    }
}

// The occurrence of the Zel variable that an item "name[subscript]" leads
// to (the note of the reference at refs[ref] holding), when the
// subscript's steps (begin to end of steps) run on numbers to a whole number
// of an occurrence the variable has: the variable, with the occurrence in
// *occurrence; null for any other item (the general steps then build it and
// give its error, if any).
[[gnu::always_inline]] inline ZelVariable* item_of(const CalcCompiled* c, const Step* steps, int ref, size_t begin,
                                                    size_t end, ZelVariable* const* variables, int* occurrence) {
    ZelVariable* array = site_variable(c, static_cast<size_t>(ref));
    if (array == nullptr) return nullptr;
    Quick subscript{};
    // (A subscript of one name or number, the common one, read so at once,
    // and one operator between two of them (`j + 1`) without the stack.)
    bool read = false;
    if (end - begin == 1) {
        read = quick_operand(steps[begin], variables, &subscript.number) ||
               (steps[begin].kind == kLength && quick_value(steps[begin], variables, &subscript.number));
    } else if (double left = 0, right = 0; end - begin == 3 && steps[begin + 2].kind == kReduce &&
                                           quick_operand(steps[begin], variables, &left) &&
                                           quick_operand(steps[begin + 1], variables, &right)) {
        read = numbers_reduce(steps[begin + 2].row, left, right, &subscript);
    } else {
        read = run_steps_quick(c, steps, begin, end, variables, &subscript);
    }
    // (Within the occurrences, the number converts to an int exactly when whole.)
    if (!read || subscript.is_truth ||
        !(subscript.number >= 1) || !(subscript.number <= array->occurrences) ||
        subscript.number != static_cast<double>(static_cast<int>(subscript.number))) {
        return nullptr;
    }
    *occurrence = static_cast<int>(subscript.number);
    return array;
}

// The occurrence of an item that leads to no Zel variable (a widget's or an
// entry's), read as join_reads reads one: its text into read
// (REF_VALUE_MAX + 1 bytes), its length returned; -1 when the subscript is no
// whole number from 1 up or the item cannot be read (the general steps then
// give the error).
int join_item_read(const CalcCompiled* c, const JoinPiece& piece, ZelVariable* const* variables, char* read) {
    const Step* steps = c->steps.data();
    Quick subscript{};
    const bool ran = piece.end - piece.begin == 1
                         ? quick_value(steps[piece.begin], variables, &subscript.number)
                         : run_steps_quick(c, steps, piece.begin, piece.end, variables, &subscript);
    if (!ran || subscript.is_truth || !(subscript.number >= 1 && subscript.number < 1e9) ||
        subscript.number != std::trunc(subscript.number)) {
        return -1;
    }
    const auto ref = static_cast<size_t>(piece.index);
    const std::string& name = c->refs[ref];
    return calc_subscripted_text(name.data(), name.size(), static_cast<int32_t>(subscript.number), &c->ref_sites[ref],
                                 0, read);
}

// The text of a piece that is an item or a substring (see JoinPiece) into
// *text, its length returned; false when it does not fit item_of or
// substring_view. With fields set, an item that leads to no Zel variable is
// read by join_item_read into read. (Out of line: most joins have none.)
[[gnu::noinline]] bool join_piece_cut(const CalcCompiled* c, const JoinPiece& piece, ZelVariable* const* variables,
                                      bool fields, char* read, const char** text, size_t* length) {
    if (piece.kind == JoinPiece::kSubstring) return substring_view(c, piece.begin, variables, text, length) != 0;
    int occurrence = 0;
    const ZelVariable* array = item_of(c, c->steps.data(), piece.index, piece.begin, piece.end, variables, &occurrence);
    if (array == nullptr) {
        if (!fields || site_variable(c, static_cast<size_t>(piece.index)) != nullptr) return false;
        const int n = join_item_read(c, piece, variables, read);
        if (n < 0) return false;
        *text = read;
        *length = static_cast<size_t>(n);
        return true;
    }
    *length = zel_var_occurrence_text(array, occurrence, text);
    return true;
}

// The text a name's piece of a join reads, through *text, its length
// returned: a whole number whose digits are not written yet (an argument
// passed as its number, a counter) gives them into digits
// (kWholeDigitsRoom bytes) as the variable would read them, and stays
// pending; any other text as zel_var_text_kept reads it.
inline size_t join_name_text(const ZelVariable* variable, char* digits, const char** text) {
    if (variable->text_kept) {
        *text = variable->data;
        return variable->text_length;
    }
    if (variable->text_pending && !variable->real_pending) {
        const size_t length = calc_integer_digits(static_cast<long long>(variable->number), digits);
        if (length <= static_cast<size_t>(variable->size)) {
            *text = digits;
            return length;
        }
    }
    return zel_var_text_kept(variable, text);
}

// From piece begin on (see JoinPiece), into out, as long as the whole stays
// within limit bytes: its length into *joined. Items and substrings among
// the pieces only where cuts is set (a join of an assignment into an item;
// the others' loop stays without them); fields' and entries' occurrences
// among them where fields is set too (see join_piece_cut).
template <bool cuts, bool fields = false>
bool join_pieces_from(const CalcCompiled* c, ZelVariable* const* variables, size_t begin, size_t limit, char* out,
                      size_t* joined, size_t stop = SIZE_MAX) {
    [[maybe_unused]] char read[fields ? REF_VALUE_MAX + 1 : 1];
    const JoinPiece* pieces = c->pieces.data();
    const size_t count = std::min(c->pieces.size(), stop);
    size_t used = 0;
    char digits[kWholeDigitsRoom];
    for (size_t p = begin; p < count; ++p) {
        const JoinPiece& piece = pieces[p];
        const char* text = piece.text;
        size_t length = piece.length;
        if (piece.kind == JoinPiece::kNumbers) {
            Quick value{};
            if (!run_quick(c, piece.begin, piece.end, variables, &value) || value.is_truth) return false;
            length = calc_whole_digits(value.number, digits);
            if (length == 0) return false;
            text = digits;
        } else if (piece.kind == JoinPiece::kName) {
            length = join_name_text(variables[piece.index], digits, &text);
        } else if constexpr (cuts) {
            if (piece.kind != JoinPiece::kString && !join_piece_cut(c, piece, variables, fields, read, &text, &length)) {
                return false;
            }
        }
        if (length > limit - used) return false;
        join_copy(out + used, text, length);
        used += length;
    }
    out[used] = '\0';
    *joined = used;
    return true;
}

// The text of a side of a comparison of texts (see CalcCompiled::text_sides)
// but a join, where it stands, through *text and *length, as the steps
// would push it; *named the variable whose whole text a name's side is.
// False when an item or a substring does not fit item_of or
// substring_view (nothing done then).
[[gnu::always_inline]] inline bool text_side_read(const CalcCompiled* c, const CalcCompiled::TextSide& side,
                                                  ZelVariable* const* variables, const char** text, size_t* length,
                                                  ZelVariable** named) {
    using Side = CalcCompiled::TextSide;
    switch (side.kind) {
        case Side::kString: {
            const std::string& string = c->strings[static_cast<size_t>(side.index)];
            *text = string.data();
            *length = string.size();
            return true;
        }
        case Side::kName:
            *named = variables[side.index];
            *length = zel_var_text_kept(*named, text);
            return true;
        case Side::kItem: {
            int occurrence = 0;
            const ZelVariable* array = item_of(c, c->steps.data(), side.index, side.begin, side.end, variables, &occurrence);
            if (array == nullptr) return false;
            *length = zel_var_item_text(array, occurrence, text);
            return true;
        }
        case Side::kCut: return substring_view(c, side.begin, variables, text, length) != 0;
        case Side::kJoin: break;
    }
    return false;
}

// text_truth of a comparison with a join among its sides: each join's
// string made in a buffer of its own, as the steps would join it.
[[gnu::noinline]] int text_truth_joined(const CalcCompiled* c, ZelVariable* const* variables) {
    const char* texts[2];
    size_t lengths[2];
    ZelVariable* named[2] = {nullptr, nullptr};
    char joined[2][kConcatenationMax + 1];
    for (int k = 0; k < 2; ++k) {
        const CalcCompiled::TextSide& side = c->text_sides[k];
        if (side.kind == CalcCompiled::TextSide::kJoin) {
            if (!join_pieces_from<true>(c, variables, side.begin, kConcatenationMax, joined[k], &lengths[k], side.end)) {
                return -1;
            }
            texts[k] = joined[k];
        } else if (!text_side_read(c, side, variables, &texts[k], &lengths[k], &named[k])) {
            return -1;
        }
    }
    // (A join is a string: the comparison is one of strings, c->text_compare.)
    return calc_texts_order_holds(c->text_row, texts, lengths) ? 1 : 0;
}

// text_truth inline, for the quick runs of comparisons.
[[gnu::always_inline]] inline int text_truth_inline(const CalcCompiled* c, ZelVariable* const* variables) {
    if (c->text_joined) return text_truth_joined(c, variables);
    const char* texts[2];
    size_t lengths[2];
    ZelVariable* named[2] = {nullptr, nullptr};
    if (!text_side_read(c, c->text_sides[0], variables, &texts[0], &lengths[0], &named[0]) ||
        !text_side_read(c, c->text_sides[1], variables, &texts[1], &lengths[1], &named[1])) {
        return -1;
    }
    if (c->text_pair && !pair_compares_texts(texts, lengths, named)) return -1;
    return calc_texts_order_holds(c->text_row, texts, lengths) ? 1 : 0;
}

int text_truth(const CalcCompiled* c, ZelVariable* const* variables) { return text_truth_inline(c, variables); }

bool join_numbers_from(const CalcCompiled* c, ZelVariable* const* variables, size_t begin, size_t limit, char* out,
                       size_t* joined) {
    return join_pieces_from<false>(c, variables, begin, limit, out, joined);
}

bool join_numbers(const CalcCompiled* c, ZelVariable* const* variables, char* out) {
    size_t joined = 0;
    return join_numbers_from(c, variables, 0, kConcatenationMax, out, &joined);
}

// item_of for an assignment's target "name[subscript]".
inline ZelVariable* target_item(const CalcCompiled* c, ZelVariable* const* variables, int* occurrence) {
    const std::vector<Step>& target = c->target_steps;
    return item_of(c, target.data(), target[0].index, 2, target.size() - 1, variables, occurrence);
}

// An assignment "name[subscript] = join" (c->item_join) into an occurrence
// of a Zel variable (see target_item): the string the join gives (see
// join_numbers) stored as the general steps store a string into the item,
// as it is, cut to the variable's size, a zero byte after a shorter one.
// False when the target or a piece does not fit; nothing is stored then.
bool item_join_store(const CalcCompiled* c, ZelVariable* const* variables) {
    int occurrence = 0;
    ZelVariable* array = target_item(c, variables, &occurrence);
    if (array == nullptr) return false;
    char joined[kConcatenationMax + 1];
    size_t length = 0;
    if (!join_pieces_from<true>(c, variables, 0, kConcatenationMax, joined, &length)) return false;
    if (occurrence == 1) {
        zel_var_put_at(array, 0, joined, length);
    } else {
        zel_var_put_occurrence(array, occurrence, joined, length);
    }
    return true;
}

// An assignment of joined numbers (see join_numbers) whose first operand is
// the target itself (s = s ## "k" ## i): the rest is joined first (reading
// the target as it stands, as the whole join reads it) and then written
// after the target's text where it stands, which leaves the bytes that
// storing the whole would leave. False when the program is no such append
// or join_numbers would answer false (nothing is changed then).
bool append_numbers_in_place(const CalcCompiled* c, ZelVariable* const* variables) {
    const std::vector<JoinPiece>& pieces = c->pieces;
    if (pieces.size() < 2 || pieces[0].kind != JoinPiece::kName || pieces[0].index != c->target) return false;
    ZelVariable* target = variables[c->target];
    const char* text = nullptr;
    const size_t start = zel_var_text_kept(target, &text);
    if (start > kConcatenationMax) return false;
    char rest[kConcatenationMax + 1];
    size_t length = 0;
    if (!join_numbers_from(c, variables, 1, kConcatenationMax - start, rest, &length)) return false;
    zel_var_put_at(target, start, rest, length);
    return true;
}

// An assignment of a concatenation whose first operand is the target itself
// and whose other names are not (s = s ## "x"): the other operands are
// written after the target's text where it stands, which leaves the bytes
// that storing the whole concatenation would leave. False when the program
// is no such append or the whole would be longer than kConcatenationMax
// (nothing is changed then).
bool append_in_place(const CalcCompiled* c, ZelVariable* const* variables) {
    if (!c->appends) return false;
    // The texts of the operands after the first, each read once.
    const JoinPiece* pieces = c->pieces.data();
    const size_t count = c->pieces.size();
    const char* texts[kAppendPiecesMax];
    size_t lengths[kAppendPiecesMax];
    ZelVariable* target = variables[c->target];
    const char* text = nullptr;
    const size_t start = zel_var_text_kept(target, &text);
    size_t used = start;
    for (size_t k = 0; k < count; ++k) {
        if (pieces[k].kind == JoinPiece::kName) {
            lengths[k] = zel_var_text_kept(variables[pieces[k].index], &texts[k]);
        } else {
            texts[k] = pieces[k].text;
            lengths[k] = pieces[k].length;
        }
        used += lengths[k];
    }
    if (used > kConcatenationMax) return false;
    size_t at = start;
    for (size_t k = 0; k < count; ++k) at = zel_var_put_at(target, at, texts[k], lengths[k]);
    return true;
}

// Whether length bytes at text lie within a variable's own bytes (any of
// its occurrences): a store into it must then copy them aside first.
inline bool var_bytes_hold(const ZelVariable* variable, const char* text, size_t length) {
    const char* begin = variable->data;
    const char* end = begin + static_cast<size_t>(variable->size) * static_cast<size_t>(variable->occurrences);
    return std::less<const char*>()(text, end) && std::less<const char*>()(begin, text + length);
}

// field_text_store's plain digits (calc_plain_number): 1 stored, 0 where
// the general steps store them, -1 for a text that is no plain number.
int field_digits_store(ZelVariable* target, const char* digits, size_t length) {
    int32_t integer = 0;
    double real = 0;
    // (One digit, a character cut from a text, read without the call.)
    int kind = 0;
    if (length == 1 && calc_lex::is_digit(digits[0])) {
        integer = digits[0] - '0';
        kind = CALC_INTEGER;
    } else {
        kind = calc_plain_number(digits, length, &integer, &real);
    }
    switch (kind) {
        case CALC_INTEGER:
            // Formatted as a double, a whole number is written as its
            // digits too where calc_real_is_digits says so.
            if ((integer == 0 && length != 1) || (!calc_real_is_digits(integer) && calc_integers_formatted())) {
                return 0;
            }
            zel_var_put_digits(target, digits, length, integer);
            return 1;
        case CALC_DOUBLE:
            if (!calc_real_is_digits(real)) return 0;
            zel_var_put_digits(target, digits, length, real);
            return 1;
        default: return -1;
    }
}

// Stores field text without an amount edit (length bytes, no zero byte
// among them, perhaps in the target's own bytes) into a variable as
// assign_store stores it after its preparation, where that is the text
// itself: text that reads as no number as the string it is; plain digits
// (calc_plain_number) of an integer whose digits the store writes ("%d",
// or the number formatting where the application formats integers, which
// writes a whole number's digits when calc_real_is_digits says so; not
// "-0", which is written "0"),
// or of a whole double that it writes as its digits, as those digits with
// their number kept beside them. False, with nothing stored, for any other
// text: the general steps store it.
bool field_text_store(ZelVariable* target, const char* text, size_t length) {
    if (length > REF_VALUE_MAX) return false;
    if (length != 0 && !var_bytes_hold(target, text, length)) {
        // A text from elsewhere (an item, a string, another name, a
        // substring of one) is stored without a copy aside.
        if (begins_no_number(text[0])) {
            // A word, a bracket, a comma (a first byte that begins no
            // number reads as no number): stored as it is, and noted so
            // beside it.
            zel_var_put_text(target, text, length, true);
            return true;
        }
        if (const int stored = field_digits_store(target, text, length); stored >= 0) return stored == 1;
    }
    char copy[REF_VALUE_MAX + 1];
    join_copy(copy, text, length);
    copy[length] = '\0';
    if (length != 0 && begins_no_number(copy[0])) {
        zel_var_put_at(target, 0, copy, length);
        zel_var_text_kind_keep(target, true);
        return true;
    }
    if (const int stored = field_digits_store(target, copy, length); stored >= 0) return stored == 1;
    if (calc_number_kind(copy, nullptr) != CALC_FIELD_TEXT) return false;
    // (A store of the whole text, its length known.)
    zel_var_put_at(target, 0, copy, length);
    return true;
}

// Open brackets of a run are kept on the context's operator stack as the
// scanner keeps them (the reduce actions look at the one on top), at most
// kBracketsMax of them (compile_expression takes no deeper text).

// Runs the steps in context cc; the result is its one operand. False when a
// step failed, with the error recorded in cc when the calculator's code
// failed (a run without calls has changed nothing then).
// target: the steps of a subscripted assignment target, else the value's.
// begin: the step to start at, with no bracket open and the values of the
// steps before it on cc's operand stack (see run_calls).
bool run(const CalcCompiled* c, ZelVariable* const* variables, CalcContext* cc, bool target = false, size_t begin = 0) {
    const std::vector<Step>& program = target ? c->target_steps : c->steps;
    const bool numeric_parts = !target && !c->numeric_end.empty();
    CalcOperator brackets[kBracketsMax];
    CalcCallSite* sites[kBracketsMax];
    // Per open bracket: the name of a call taken by its site's notes (see
    // calc_call_site_takes), whose operand is no reference; else null.
    const std::string* taken[kBracketsMax];
    const std::string* taking = nullptr;   // the name just pushed so
    int open = 0;
    bool ok = true;
    bool pair_numeric = false;   // the pair being pushed is read as numbers
    for (size_t i = begin; i < program.size(); ++i) {
        const Step& step = program[i];
        if (numeric_parts && c->numeric_end[i] != 0) {
            // A subexpression on numbers alone: its value as its operator
            // leaves it, at the position of its first operand.
            CalcValue value{};
            if (run_numbers(c, i, c->numeric_end[i], variables, &value)) {
                CalcOperand* node = calc_push_operand(cc, step.position);
                if (node == nullptr) {
                    ok = false;
                    break;
                }
                calc_value_move(&node->value, &value);
                i = c->numeric_end[i] - 1u;
                continue;
            }
        }
        if (step.kind == kReduce || step.kind == kUnary) {
            CalcOperator entry{nullptr, step.row, calc_token_table[step.row].stack_precedence, step.position};
            if (const int error = calc_token_table[step.row].reduce(cc, &entry); error != 0) calc_fail(cc, error, nullptr);
            if (cc->error != 0) {
                ok = false;
                break;
            }
            continue;
        }
        if (step.kind == kOpen || step.kind == kOpenSubscript) {
            // As the scanner meets "(" after an operand, or "[" after a reference.
            cc->cursor = step.position;
            if (open == kBracketsMax) {
                // Not compiled so (compile_expression): never left without an error.
                calc_fail(cc, CALC_E_MEMORY, step.position);
                ok = false;
                break;
            }
            const bool subscript = step.kind == kOpenSubscript;
            CalcCallSite* site = subscript ? nullptr : &c->call_sites[static_cast<size_t>(step.index)];
            const int row = subscript          ? calc_scan_subscript(cc, ROW_SUBSCRIPT)
                            : taking != nullptr ? ROW_CALL
                                                : calc_open_paren_at(cc, site);
            // A fresh reference always takes its subscript.
            if (cc->error == 0 && subscript && (row < 0 || cc->stopped)) calc_fail(cc, CALC_E_MISMATCH, step.position);
            if (cc->error != 0 || row < 0) {
                ok = false;
                break;
            }
            brackets[open] = CalcOperator{cc->operators, row, calc_token_table[row].stack_precedence, step.position};
            sites[open] = site;
            taken[open] = taking;
            taking = nullptr;
            cc->operators = &brackets[open++];
            continue;
        }
        if (step.kind == kClose || step.kind == kCloseSubscript) {
            // As the scanner meets the ")" or "]" that closes it.
            CalcOperator* entry = cc->operators;
            cc->operators = entry->next;
            --open;
            cc->cursor = step.position;
            cc->call_result_as_double = step.use == kAsDouble;
            cc->call_site = sites[open];
            const int error = taken[open] != nullptr
                                  ? calc_reduce_site_call(cc, entry, taken[open]->c_str(), taken[open]->size())
                                  : calc_token_table[entry->row].reduce(cc, entry);
            cc->call_result_as_double = false;
            cc->call_site = nullptr;
            if (error != 0) calc_fail(cc, error, nullptr);
            if (cc->error != 0) {
                ok = false;
                break;
            }
            continue;
        }
        if ((step.kind == kPushString || (step.kind == kPushName && step.use == kAsText)) && i + 1 < program.size() &&
            program[i + 1].kind == kReduce && program[i + 1].row == ROW_CONCAT) {
            // A string or a name's text that "##" joins at once to the value
            // below it: joined without an operand of its own.
            const char* text = nullptr;
            size_t length = 0;
            if (step.kind == kPushString) {
                const std::string& string = c->strings[static_cast<size_t>(step.index)];
                text = string.data();
                length = string.size();
            } else {
                length = zel_var_text_kept(variables[step.index], &text);
            }
            if (const int error = calc_concat_text(cc, text, length); error != 0) calc_fail(cc, error, nullptr);
            if (cc->error != 0) {
                ok = false;
                break;
            }
            ++i;
            continue;
        }
        CalcOperand* node = calc_push_operand(cc, step.position);
        if (node == nullptr) {
            ok = false;
            break;
        }
        switch (step.kind) {
            case kPushNumber:
                calc_value_set_double(&node->value, step.number);
                if (step.row == ROW_MINUS) node->flags |= OPND_SIGNED;
                break;
            case kPushString: {
                const std::string& text = c->strings[static_cast<size_t>(step.index)];
                if (calc_value_set_text(&node->value, text.data(), text.size(), CALC_STRING) != 0) {
                    calc_fail(cc, CALC_E_MEMORY, step.position);
                }
                break;
            }
            case kEmptyArgs:
                // As the scanner's operand for an empty argument list.
                node->flags |= OPND_EMPTY;
                node->arg_count = 0;
                break;
            case kPushRef: {
                const std::string& name = c->refs[static_cast<size_t>(step.index)];
                if (int32_t occurrence = 0; subscripted_by_name(program, i, variables, &occurrence)) {
                    // "name[i]": the reference with its occurrence, as the
                    // subscript's reduce leaves it, the cursor after the "]".
                    if (calc_make_reference(cc, node, REF_PARSE_NAME, name.data(), name.size()) == 0) {
                        ItemRefParse* record = node->value.v.ref;
                        record->site = &c->ref_sites[static_cast<size_t>(step.index)];
                        record->subscript_flags |= REF_SUB_PRESENT;
                        record->subscript = occurrence;
                    }
                    i += 3;
                    cc->cursor = program[i].position;
                    break;
                }
                // A call its site's notes take: the operand stands for the
                // name until the call (calc_reduce_site_call).
                if (const Step* next = &step + 1; i + 1 < program.size() && next->kind == kOpen && name[0] != '@' &&
                                                  (cc->flags & (CF_CHECK_ONLY | CF_TARGET | CF_REFERENCE)) == 0 &&
                                                  calc_call_site_takes(&c->call_sites[static_cast<size_t>(next->index)],
                                                                       name.c_str(), cc->occurrence)) {
                    calc_value_set_integer(&node->value, 0);
                    taking = &name;
                    break;
                }
                if (calc_make_reference(cc, node, REF_PARSE_NAME, name.data(), name.size()) == 0) {
                    node->value.v.ref->site = &c->ref_sites[static_cast<size_t>(step.index)];
                }
                break;
            }
            default: {
                if (double number = 0; (step.use == kAsDouble || step.use == kAsNumber) &&
                                       zel_var_number_kept(variables[step.index], &number)) {
                    // The number its digits read as, as plain_number reads
                    // them (an integer up to nine digits), without them.
                    if (step.use == kAsNumber && std::fabs(number) < 1e9 && number == std::trunc(number)) {
                        calc_value_set_integer(&node->value, static_cast<int32_t>(number));
                    } else {
                        calc_value_set_double(&node->value, number);
                    }
                    break;
                }
                const char* text = nullptr;
                const size_t length = zel_var_text_kept(variables[step.index], &text);
                if (step.kind == kLength) {
                    calc_value_set_integer(&node->value, static_cast<int32_t>(length));
                    break;
                }
                if (step.use == kPairLeft) {
                    // Both numbers, or both texts.
                    const char* other = nullptr;
                    const size_t other_length = zel_var_text_kept(variables[(&step + 1)->index], &other);
                    CalcValue probe{};
                    pair_numeric = plain_number(text, length, &probe) && plain_number(other, other_length, &probe);
                }
                const bool as_number = step.use == kAsDouble || step.use == kAsNumber ||
                                       ((step.use == kPairLeft || step.use == kPairRight) && pair_numeric);
                if (as_number && plain_number(text, length, &node->value)) {
                    if (step.use == kAsDouble && calc_type(&node->value) == CALC_INTEGER) {
                        calc_value_set_double(&node->value, node->value.v.integer);
                    }
                    break;
                }
                if (calc_value_set_text(&node->value, text, length, CALC_FIELD_TEXT) != 0) {
                    calc_fail(cc, CALC_E_MEMORY, step.position);
                }
                break;
            }
        }
        if (cc->error != 0) {
            ok = false;
            break;
        }
    }
    // The brackets are this run's, not the operator pool's.
    cc->operators = nullptr;
    if (ok && (cc->operands == nullptr || cc->operands->next != nullptr)) {
        calc_fail(cc, CALC_E_NO_OPERATOR, nullptr);
        ok = false;
    }
    return ok;
}

// A value run_calls holds: a number or a truth value, with where its first
// operand stands in the text.
struct Held {
    Quick value;
    const char* position;
};

// Where run_calls stopped when a value did not fit it: the step the general
// steps go on at, with the values of the steps before it, the last of them
// perhaps a call's result that is field text.
struct CallsStop {
    Held held[kQuickDepth];
    size_t depth = 0;
    CalcValue text{};
    const char* text_position = nullptr;
    bool has_text = false;
    // Field text still where it stands (a substring's bytes in its
    // variable): view_length bytes from view, put into text only when the
    // general steps go on with it (see stop_text_make).
    const char* view = nullptr;
    size_t view_length = 0;
    size_t resume = 0;

    CallsStop() = default;
    ~CallsStop() { calc_value_free(&text); }
    CallsStop(const CallsStop&) = delete;
    CallsStop& operator=(const CallsStop&) = delete;
};

// Makes the field text a stop holds as a view (see CallsStop::view) its
// value; false when there is no memory for it.
bool stop_text_make(CallsStop* stop) {
    if (stop->view == nullptr) return true;
    CalcValue value{};
    if (calc_value_set_text(&value, stop->view, stop->view_length, CALC_FIELD_TEXT) != 0) return false;
    calc_value_move(&stop->text, &value);
    stop->view = nullptr;
    return true;
}

// One run of a compiled text: its steps run in a context of their own, with
// the nested evaluations counted while it may call procedures. ready is false
// when the text is not compiled or not bound (the caller takes the general
// path); ok tells whether the steps left one value.
struct Run {
    CalcCompiled* c = nullptr;
    ZelVariable* variables[kNamesMax];
    CalcContext cc;
    bool ready = false;
    bool ok = false;

    Run(CalcCompiled** slot, const char* text, bool assignment, int field, int occurrence, int* error_position) {
        c = compiled_for(slot, text, assignment);
        if (c == nullptr || c->quick_only || calc_nesting() >= CALC_NESTING_MAX || !bind(c, variables)) return;
        start(text, field, occurrence, error_position, nullptr);
    }
    // Goes on where run_calls stopped, with the variables it was bound to;
    // under, when not null, a value below those the stop holds (a
    // comparison's left side, when the steps go on in its right side),
    // moved from where it stands.
    Run(CalcCompiled* compiled, ZelVariable* const* bound, CallsStop* stop, const char* text, int field, int occurrence,
        int* error_position, CalcValue* under = nullptr)
        : c(compiled) {
        if (c->quick_only) return;
        std::copy(bound, bound + c->names.size(), variables);
        start(text, field, occurrence, error_position, stop, under);
    }
    ~Run() {
        if (!ready) return;
        calc_context_release(&cc);
        --calc_nesting();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void start(const char* text, int field, int occurrence, int* error_position, CallsStop* stop,
               CalcValue* under = nullptr) {
        ready = true;
        ++calc_nesting();
        calc_context_init(&cc, text, field, calc_context_occurrence(field, occurrence), CF_VALUE, CT_TERMINATOR,
                          error_position);
        if (stop != nullptr) {
            // The values held, as the steps before the stop leave them.
            if (under != nullptr) {
                CalcOperand* node = calc_push_operand(&cc, c->steps[0].position);
                if (node == nullptr) return;
                calc_value_move(&node->value, under);
            }
            for (size_t k = 0; k < stop->depth; ++k) {
                CalcOperand* node = calc_push_operand(&cc, stop->held[k].position);
                if (node == nullptr) return;
                const Quick& value = stop->held[k].value;
                if (value.is_truth) {
                    calc_value_set_logical(&node->value, value.number != 0);
                } else {
                    calc_value_set_double(&node->value, value.number);
                }
            }
            if (stop->has_text) {
                CalcOperand* node = calc_push_operand(&cc, stop->text_position);
                if (node == nullptr || !stop_text_make(stop)) return;
                calc_value_move(&node->value, &stop->text);
            }
        }
        ok = run(c, variables, &cc, false, stop != nullptr ? stop->resume : 0);
    }

    // A failed run without calls has changed nothing: the general path then
    // gives the same error. With calls the failure is the statement's own.
    bool done() const { return ok || c->has_calls; }
};

// Whether the call at a compiled site is taken by the site's notes now, as
// the general steps would decide it, before its arguments run: the
// installed-function lists are as noted and the name found no item.
inline bool call_site_current(const CalcCallSite* site, int occurrence) {
    return inst_unknown_name_hook == nullptr && site->call.installed == inst_lists_generation &&
           calc_call_site_holds(site, occurrence);
}

// Whether a call site noted its numeric program in the current frame and
// binding generation (no Zel variable of its name came since).
inline bool call_site_numeric_noted(const CalcCallSite* site) {
    return site->call.numeric_frame == zel_current_frame && site->call.numeric_binding == zel_binding_generation;
}

// The substring that "name(start[, length])" at step i gives (its reference,
// "(", its arguments and ")") when the name is a Zel local or module
// variable, which comes before every other item of the name, so that the
// bracket is a substring, and the arguments are whole numbers (literals,
// names holding their digits, the built-in's lengths, parts on numbers
// alone) of a start from 1 and
// a length from 0: the variable's text as a reference reads it, from the
// start (past the text: empty), at most the length, as the substring's
// reduce and the reference's resolution leave it (field text), through
// *text and *length, where it stands in the variable. The call site's note
// is dropped, as the bracket's decision drops it. The step after the ")",
// or 0 when it does not fit (nothing done then). Reading the variable and
// the arguments runs nothing, so the caller may take it at any moment at
// which the general steps would read the same.
// The substring of a variable's text from start (a whole number from 1)
// for at most length bytes (a whole number, or negative for the rest), as
// the substring's reduce leaves it: where it stands through *text, its
// length the answer (past the end of the text: none).
inline size_t substring_cut(ZelVariable* variable, double start, double length, const char** text) {
    const char* whole = nullptr;
    size_t cut = zel_var_text_kept(variable, &whole);
    const auto offset = std::min(static_cast<size_t>(start) - 1, cut);
    cut -= offset;
    if (length >= 0 && length < static_cast<double>(cut)) cut = static_cast<size_t>(length);
    *text = whole + offset;
    return cut;
}

size_t substring_view(const CalcCompiled* c, size_t i, ZelVariable* const* variables, const char** text,
                      size_t* length) {
    const std::vector<Step>& steps = c->steps;
    const auto index = static_cast<size_t>(steps[i].index);
    const std::string& name = c->refs[index];
    const CalcRefSite* ref = &c->ref_sites[index];
    if (name[0] == '@') return 0;
    // A note that leads to a variable, not a global's, is one of the
    // frame's locals or its module table's.
    ZelVariable* variable = site_variable(c, index);
    if (variable == nullptr || ref->global) return 0;
    double arguments[2] = {0, -1};
    int count = 0;
    size_t j = i + 2;
    if (const size_t at = c->cut_site_at.empty() ? 0 : c->cut_site_at[i]; at != 0) {
        // The arguments taken apart when compiled, read as the steps below read them.
        const CalcCompiled::CutSite& site = c->cut_sites[at - 1];
        for (; count < site.count; ++count) {
            const CalcCompiled::CutArgument& argument = site.arguments[count];
            double number = argument.number;
            switch (argument.kind) {
                case CalcCompiled::CutArgument::kLiteral: break;
                case CalcCompiled::CutArgument::kName:
                    // (Pending digits are a whole number's, as zel_var_digits_number reads them.)
                    if (ZelVariable* named = variables[argument.index]; named->text_pending) {
                        number = named->number;
                    } else if (!zel_var_digits_number(named, &number)) {
                        return 0;
                    }
                    break;
                case CalcCompiled::CutArgument::kNumbers: {
                    Quick value{};
                    if (!run_quick(c, static_cast<size_t>(argument.index), argument.end, variables, &value) ||
                        value.is_truth) {
                        return 0;
                    }
                    number = value.number;
                    break;
                }
                case CalcCompiled::CutArgument::kLength:
                    quick_value(steps[static_cast<size_t>(argument.index)], variables, &number);
                    break;
            }
            if (argument.kind != CalcCompiled::CutArgument::kLiteral &&
                !substring_argument_fits(number, count == 0 ? 1 : 0)) {
                return 0;
            }
            arguments[count] = number;
        }
        j = site.close;
    } else if (i == 0 && c->substring_count != 0) {
        // The whole value's arguments, taken apart when compiled.
        for (; count < c->substring_count; ++count) {
            const CalcCompiled::SubstringArgument& argument = c->substring_arguments[count];
            double number = argument.number;
            if (argument.name >= 0 && (!zel_var_digits_number(variables[argument.name], &number) ||
                                       !substring_argument_fits(number, count == 0 ? 1 : 0))) {
                return 0;
            }
            arguments[count] = number;
        }
        j = steps.size() - 1;
    }
    for (; steps[j].kind != kClose; ++j) {
        const Step& step = steps[j];
        double number = 0;
        if (const size_t end = c->numeric_end[j]; end != 0) {
            Quick value{};
            if (!run_quick(c, j, end, variables, &value) || value.is_truth) return 0;
            number = value.number;
            j = end - 1;
        } else if (step.kind == kPushNumber) {
            number = step.number;
        } else if (step.kind == kPushName) {
            if (!zel_var_digits_number(variables[step.index], &number)) return 0;
        } else if (step.kind == kReduce && step.row == ROW_COMMA) {
            continue;
        } else if (step.kind == kLength) {
            quick_value(step, variables, &number);
        } else {
            return 0;
        }
        if (count == 2 || !substring_argument_fits(number, count == 0 ? 1 : 0)) return 0;
        arguments[count++] = number;
    }
    if (count == 0) return 0;
    *length = substring_cut(variable, arguments[0], arguments[1], text);
    c->call_sites[static_cast<size_t>(steps[i + 1].index)].noted = false;
    return j + 1;
}

// substring_view for run_calls, where nothing runs after it (no call,
// substring or subscript in the steps after it), so that the text is read
// when the general steps would read it: the text as a view in *stop at the
// name's position.
size_t substring_quick(const CalcCompiled* c, size_t i, ZelVariable* const* variables, CallsStop* stop) {
    const std::vector<Step>& steps = c->steps;
    for (size_t k = i + 2; k < steps.size(); ++k) {
        if (steps[k].kind == kClose) {
            for (size_t after = k + 1; after < steps.size(); ++after) {
                if (steps[after].kind == kPushRef) return 0;
            }
            break;
        }
    }
    const char* text = nullptr;
    size_t length = 0;
    const size_t end = substring_view(c, i, variables, &text, &length);
    if (end == 0) return 0;
    stop->view = text;
    stop->view_length = length;
    stop->text_position = steps[i].position;
    stop->has_text = true;
    return end;
}

// The text a variable passed by name goes as when it is no number's
// digits: its text as a reference by the name reads it (out of line, so
// that run_calls keeps its registers for the numbers).
[[gnu::noinline]] size_t argument_text(const ZelVariable* variable, const char** text) {
    return zel_var_text_kept(variable, text);
}

// The text of a quoted string step as an argument goes (out of line, as
// argument_text).
[[gnu::noinline]] size_t quoted_text(const CalcCompiled* c, const Step& step, const char** text) {
    const std::string& quoted = c->strings[static_cast<size_t>(step.index)];
    *text = quoted.c_str();
    return quoted.size();
}

// The result of a call that is the whole value into target, as
// calc_compiled_value answers: its field text read as the general steps read
// a lone value, unless no one reads it and reading it can raise no error
// (out of line, so that run_calls keeps its registers for the numbers).
[[gnu::noinline]] int lone_call_deliver(CalcValue* target, CalcValue* value, int* error_position, int position) {
    if (calc_value_unread(target, value)) {
        calc_value_free(value);
        return 0;
    }
    if (const int finished = calc_value_finish(value, calc_value_wanted(target)); finished != 0) {
        calc_value_free(value);
        if (error_position != nullptr) *error_position = position;
        return static_cast<uint16_t>(finished);
    }
    const int truth = calc_value_deliver(target, value);
    calc_value_free(value);
    return truth;
}

// Runs a program of calls on numbers (see calls_on_numbers) without the
// calculator's context: the values on a stack of numbers, each call made
// from its site's notes with its arguments as numbers, its result read as
// the operator reads it. What the general steps would do is done in their
// order with their values, positions and errors: a value that does not fit
// (a name that is not plain digits, an argument that is no whole number, a
// call its site does not take, a result that is text, an operator on values
// that reduce_quick does not take) stops the run before that step, and
// *stop tells where the general steps go on. True when done: *result is the
// value delivered into target (as calc_compiled_value answers), or the
// message number of a failed call with *error_position set. Without a
// target the value is not delivered: the run stops after the last step,
// which leaves the value to the general steps (for a store). occurrence is
// the context occurrence, as calc_context_occurrence gives it, at which the
// call sites are asked.
bool run_calls(CalcCompiled* c, ZelVariable* const* variables, const char* text, int occurrence, CalcValue* target,
               int* result, int* error_position, CallsStop* stop) {
    const Step* steps = c->steps.data();
    const size_t count = c->steps.size();
    Held* held = stop->held;
    size_t depth = 0;
    size_t i = 0;
    while (i < count) {
        const Step& step = steps[i];
        if (const size_t end = c->numeric_end[i]; end != 0) {
            Quick value{};
            if (depth == kQuickDepth || !run_quick(c, i, end, variables, &value)) break;
            held[depth++] = Held{value, step.position};
            i = end;
            continue;
        }
        if (step.kind == kPushNumber || step.kind == kPushName) {
            double number = 0;
            if (depth == kQuickDepth || !quick_operand(step, variables, &number)) break;
            held[depth++] = Held{Quick{number, false}, step.position};
            ++i;
            continue;
        }
        if (step.kind == kReduce) {
            if (depth < 2 || !reduce_quick(step.row, held[depth - 2].value, held[depth - 1].value)) break;
            --depth;
            ++i;
            continue;
        }
        if (step.kind == kUnary) break;   // the general steps go on from here
        // A call: its name, "(", its arguments and ")".
        const Step& open = steps[i + 1];
        CalcCallSite* site = &c->call_sites[static_cast<size_t>(open.index)];
        const std::string& name = c->refs[static_cast<size_t>(step.index)];
        if (depth == kQuickDepth) break;
        if (!call_site_current(site, occurrence)) {
            // "name(start, length)" of a Zel variable is its substring.
            if (const size_t end = substring_quick(c, i, variables, stop); end != 0) i = end;
            break;
        }
        // No Zel variable of the name came while the frame and the
        // bindings are those the site's numeric program was noted at.
        const ZelFrame* frame = zel_current_frame;
        const uint64_t binding = zel_binding_generation;
        const bool noted = call_site_numeric_noted(site);
        if (!noted && zel_var_name_seen(name.c_str(), site->name_hash)) break;
        double numbers[ZEL_FRAME_NUMBERED_MAX];
        // The same for a noted numeric program's run, written one by one
        // as the numbers are (a run that reads what was written whole
        // then takes it at once).
        double registers[ZEL_NUMERIC_REGISTERS];
        // Per argument: its text, when it goes as one (null: the number).
        const char* texts[ZEL_FRAME_NUMBERED_MAX];
        size_t lengths[ZEL_FRAME_NUMBERED_MAX];
        bool any_text = false;
        int arguments = 0;
        bool fits = true;
        size_t j = i + 2;
        while (fits && steps[j].kind != kClose) {
            double number = 0;
            if (const size_t end = c->numeric_end[j]; end != 0) {
                Quick value{};
                fits = run_quick(c, j, end, variables, &value) && !value.is_truth;
                number = value.number;
                j = end;
            } else if (steps[j].kind == kPushNumber) {
                number = steps[j].number;
                ++j;
            } else if (steps[j].kind == kPushName) {
                // A variable passed straight goes as its number only when its
                // text is that number's digits, which the callee reads then;
                // any other text ("007", "-0", a word) goes as the text the
                // general steps pass: the variable's text as its name reads.
                ZelVariable* variable = variables[steps[j].index];
                ++j;
                if (!zel_var_digits_number(variable, &number)) {
                    lengths[arguments] = argument_text(variable, &texts[arguments]);
                    numbers[arguments] = 0;
                    registers[arguments] = 0;
                    ++arguments;
                    any_text = true;
                    continue;
                }
            } else {
                if (steps[j].kind == kPushString) {
                    // A quoted text goes as the text, as the general steps pass it.
                    lengths[arguments] = quoted_text(c, steps[j], &texts[arguments]);
                    numbers[arguments] = 0;
                    registers[arguments] = 0;
                    ++arguments;
                    any_text = true;
                }
                ++j;   // else the comma between two arguments, or an empty argument list
                continue;
            }
            // A whole number goes to the procedure as the number.
            fits = fits && calc_real_is_digits(number);
            if (fits) {
                // (As the digits read: a negative zero reads as zero.)
                registers[arguments] = number + 0.0;
                texts[arguments] = nullptr;
                numbers[arguments++] = number;
            }
        }
        if (!fits) break;
        // Whole numbers pass as the numbers; an integer result goes to an
        // operand of arithmetic as its double straight away (a plain integer
        // holds nothing to free), any other through the call's result.
        CalcValue value{};
        const bool as_double = steps[j].use == kAsDouble;
        double number = 0;
        const int numeric = noted && !any_text ? zel_call_noted_numbers(&site->call, registers, arguments, &number) : 0;
        if (numeric == 1 && as_double) {
            held[depth++] = Held{Quick{number, false}, step.position};
            i = j + 1;
            continue;
        }
        int failed = 0;
        if (numeric == 1) {
            calc_value_set_integer(&value, static_cast<int32_t>(number));
        } else if (numeric == 2) {
            calc_value_set_double(&value, number);
        } else if (any_text) {
            failed = zel_call_with_texts(name.c_str(), numbers, texts, lengths, arguments, &value, &site->call);
        } else {
            failed = zel_call_with_numbers(name.c_str(), numbers, arguments, &value, &site->call);
            // A numeric run in the same frame and bindings is noted for the
            // next call from the site.
            if (site->call.numeric != nullptr && zel_current_frame == frame && zel_binding_generation == binding) {
                site->call.numeric_frame = frame;
                site->call.numeric_binding = binding;
                site->call.numeric_modules = zel_modules_generation;
            }
        }
        if (failed == 0 && as_double && value.type == CALC_INTEGER) {
            held[depth++] = Held{Quick{static_cast<double>(value.v.integer), false}, step.position};
            i = j + 1;
            continue;
        }
        if (failed == 0 && j + 1 == count && depth == 0 && value.amount_edit == nullptr &&
            calc_value_unread(target, &value)) {
            // The whole value of a call statement without retvar: its text,
            // which no one reads and whose making raises no error, is not made.
            calc_value_free(&value);
            *result = 0;
            return true;
        }
        const int error = calc_procedure_result(failed, &value, as_double);
        if (error != 0) {
            // As the reduce of the call's bracket fails.
            *result = static_cast<uint16_t>(error);
            if (error_position != nullptr) *error_position = static_cast<int>(open.position - text);
            return true;
        }
        i = j + 1;
        if (calc_type(&value) == CALC_DOUBLE) {
            held[depth++] = Held{Quick{value.v.real, false}, step.position};
            continue;
        }
        if (i == count && depth == 0 && target != nullptr) {
            // The call is the whole value (a call statement's, a return's).
            *result = lone_call_deliver(target, &value, error_position, static_cast<int>(step.position - text));
            return true;
        }
        // Field text: the general steps read it.
        calc_value_move(&stop->text, &value);
        stop->text_position = step.position;
        stop->has_text = true;
        break;
    }
    if (i < count || depth != 1 || stop->has_text || target == nullptr) {
        stop->depth = depth;
        stop->resume = i;
        return false;
    }
    // The integer of & and | as the last step; every other operator gives
    // a double or a truth value.
    const bool integer = gives_integer(steps[count - 1]);
    const uint32_t type = held[0].value.is_truth ? CALC_LOGICAL : integer ? CALC_INTEGER : CALC_DOUBLE;
    if (deliver_number(target, type, held[0].value.number, result)) return true;
    CalcValue value{};
    if (held[0].value.is_truth) {
        calc_value_set_logical(&value, held[0].value.number != 0);
    } else if (integer) {
        calc_value_set_integer(&value, static_cast<int32_t>(held[0].value.number));
    } else {
        calc_value_set_double(&value, held[0].value.number);
    }
    if (const int error = calc_value_finish(&value, calc_value_wanted(target)); error != 0) {
        calc_value_free(&value);
        *result = static_cast<uint16_t>(error);
        if (error_position != nullptr) *error_position = static_cast<int>(held[0].position - text);
        return true;
    }
    *result = calc_value_deliver(target, &value);
    calc_value_free(&value);
    return true;
}

// The value a run left into target, as calc_compiled_value answers: 1 with
// *result set, or 0 when the caller must take the general path.
int run_deliver(Run& r, CalcValue* target, int* result) {
    if (!r.ready) return 0;
    if (r.ok) {
        // A lone reference (an @-variable, a call's reference result) is
        // resolved as the general path does before its value is taken.
        CalcOperand* node = r.cc.operands;
        const uint32_t wanted = calc_value_wanted(target);
        const uint32_t type = calc_type(&node->value);
        if ((type & CALC_REFERENCE_TYPES) != 0 && (wanted & type) == 0 && calc_resolve(&r.cc, node, wanted) != 0) {
            r.ok = false;
        } else if (calc_value_unread(target, &node->value)) {
            // Read by no one, and reading it can raise no error.
            *result = 0;
            return 1;
        } else if (int error = calc_value_finish(&node->value, wanted); error != 0) {
            calc_fail(&r.cc, error, node->position);
            r.ok = false;
        }
    }
    if (!r.done()) return 0;
    *result = r.ok ? calc_value_deliver(target, &r.cc.operands->value) : r.cc.error;
    return 1;
}

// Delivers length bytes of text (not in target's buffer) into target as
// calc_value_deliver delivers a string (see join_delivered), into its own
// buffer when large enough: false, with target unchanged, when memory fails.
inline bool string_deliver(CalcValue* target, const char* text, size_t length, int* result);

// Marks target, whose buffer holds a join's string, as calc_value_deliver
// leaves a string delivered into it (the type word the string's alone, no
// amount edit): 1 with *result its truth, 0 for a string.
inline int join_delivered(CalcValue* target, int* result) {
    target->type = CALC_STRING;
    target->amount_edit = nullptr;
    *result = 0;
    return 1;
}

inline bool string_deliver(CalcValue* target, const char* text, size_t length, int* result) {
    const uint32_t type = calc_type(target);
    if ((type == CALC_STRING || type == CALC_FIELD_TEXT) && target->v.text != nullptr && length < target->buffer_size) {
        join_copy(target->v.text, text, length);
        target->v.text[length] = '\0';
    } else if (calc_value_set_text(target, text, length, CALC_STRING) != 0) {
        return false;
    }
    join_delivered(target, result);
    return true;
}

// The string of a value that joins by ## (c->value_join) into target, as
// run_deliver delivers the string the joins leave: 1 with *result set; 0,
// with nothing done, when a piece does not fit join_pieces_from, the string
// is longer than kConcatenationMax or the target takes no string as it is
// (the general steps then run it and give what they give: the pieces read
// nothing that runs code, so nothing has happened).
[[gnu::noinline]] int join_value(const CalcCompiled* c, ZelVariable* const* variables, CalcValue* target, int* result) {
    const uint32_t target_type = target != nullptr ? calc_type(target) : 0;
    const bool text_target = (target_type == CALC_STRING || target_type == CALC_FIELD_TEXT) &&
                             target->v.text != nullptr && target->buffer_size > 1;
    if (text_target && (calc_value_wanted(target) & CALC_STRING) != 0) {
        // The string is what target ends up holding (a string is delivered
        // as it is where a string is wanted): an empty text's buffer (a
        // procedure's result as its run starts) takes the join itself, and
        // stays empty when a piece does not fit; else the join is made
        // aside and copied in once.
        char* own = target->v.text;
        size_t length = 0;
        if (own[0] == '\0') {
            const size_t room = std::min<size_t>(target->buffer_size - 1, kConcatenationMax);
            if (join_pieces_from<true>(c, variables, 0, room, own, &length)) return join_delivered(target, result);
            own[0] = '\0';
        }
        char joined[kConcatenationMax + 1];
        if (!join_pieces_from<true>(c, variables, 0, kConcatenationMax, joined, &length)) return 0;
        return string_deliver(target, joined, length, result) ? 1 : 0;
    }
    char joined[kConcatenationMax + 1];
    size_t length = 0;
    if (!join_pieces_from<true>(c, variables, 0, kConcatenationMax, joined, &length)) return 0;
    CalcValue value{};
    if (calc_value_set_text(&value, joined, length, CALC_STRING) != 0 ||
        calc_value_finish(&value, calc_value_wanted(target)) != 0) {
        calc_value_free(&value);
        return 0;
    }
    *result = calc_value_deliver(target, &value);
    calc_value_free(&value);
    return 1;
}

// How a run of a join of calls (see join_calls) ended.
enum class JoinCallsEnd : uint8_t { kJoined, kStopped, kFailed };

// Appends length bytes of text (no zero byte among them: a variable's text
// ends at its first, a call's value is measured to it) to the string of
// used bytes in *joined, which ends in a zero byte again. Its buffer is
// taken whole from the kept ones at first and doubled past them, so that
// a join's appends seldom move it. False when memory fails.
bool joined_append(CalcValue* joined, size_t* used, const char* text, size_t length) {
    const size_t needed = *used + length + 1;
    char* buffer = joined->v.text;
    if (calc_type(joined) != CALC_FIELD_TEXT || buffer == nullptr || joined->buffer_size < needed) {
        buffer = calc_value_buffer(joined, needed <= CALC_POOL_BUFFER_SIZE ? CALC_POOL_BUFFER_SIZE : needed * 2);
    }
    if (buffer == nullptr) return false;
    join_copy(buffer + *used, text, length);
    *used += length;
    buffer[*used] = '\0';
    return true;
}

// The call of a piece of a join of calls (JoinPiece::kCall), made as the
// general steps make it when its site's notes take it (see
// calc_reduce_site_call): its arguments as run() pushes them, passed as
// call_procedure passes them. 1 with the call's value in *result as its
// bracket leaves it; -1 when the call failed, with *error and
// *error_position (when not null) as the bracket reports it; 0, with
// nothing done, when the site does not take the call now or an argument
// does not run on numbers (the general steps then run the piece).
int join_call(CalcCompiled* c, const JoinPiece& piece, ZelVariable* const* variables, const char* text, int occurrence,
              CalcValue* result, int* error, int* error_position) {
    const Step* steps = c->steps.data();
    const Step& open = steps[piece.begin + 1];
    CalcCallSite* site = &c->call_sites[static_cast<size_t>(open.index)];
    const std::string& name = c->refs[static_cast<size_t>(piece.index)];
    if (!call_site_current(site, occurrence) || zel_var_name_seen(name.c_str(), site->name_hash)) return 0;
    // Per argument: its text (a quoted string's, a name's as it reads, the
    // string of a value that is no whole number, kept in values), or null
    // and the whole number that goes as the number. The texts are copied
    // into the callee's frame before anything runs.
    static_assert(kJoinCallArguments <= ZEL_FRAME_NUMBERED_MAX, "a join's call passes its few arguments as they are");
    CalcValue values[kJoinCallArguments];
    double numbers[kJoinCallArguments];
    const char* texts[kJoinCallArguments];
    size_t lengths[kJoinCallArguments];
    bool any_text = false;
    int count = 0;
    auto release = [&] {
        for (int k = 0; k < count; ++k) calc_value_free(&values[k]);
    };
    for (size_t j = piece.begin + 2; j + 1 < piece.end;) {
        const Step& step = steps[j];
        const size_t numbers_end = c->numeric_end[j];
        if (numbers_end == 0 && step.kind != kPushString && step.kind != kPushNumber && step.kind != kPushName) {
            ++j;   // a comma between two arguments, or an empty argument list
            continue;
        }
        const int k = count++;
        CalcValue& value = values[k];
        value = CalcValue{};
        texts[k] = nullptr;
        numbers[k] = 0;
        lengths[k] = 0;
        if (step.kind == kPushString && numbers_end == 0) {
            lengths[k] = quoted_text(c, step, &texts[k]);
            any_text = true;
            ++j;
            continue;
        }
        if (step.kind == kPushName && numbers_end == 0) {
            lengths[k] = zel_var_text_kept(variables[step.index], &texts[k]);
            any_text = true;
            ++j;
            continue;
        }
        if (numbers_end != 0) {
            if (!run_numbers(c, j, numbers_end, variables, &value)) {
                release();
                return 0;
            }
            j = numbers_end;
        } else {
            calc_value_set_double(&value, step.number);
            ++j;
        }
        // A whole number goes as the number; any other value as its string.
        if (calc_double_is_digits(&value)) {
            numbers[k] = value.v.real;
            continue;
        }
        if (calc_to_string(&value) != 0) {
            release();
            return 0;
        }
        texts[k] = value.v.text != nullptr ? value.v.text : "";
        lengths[k] = std::strlen(texts[k]);
        any_text = true;
    }
    // Made as run_calls makes a call from its site, read as the call's
    // bracket reads its value.
    const ZelFrame* frame = zel_current_frame;
    const uint64_t binding = zel_binding_generation;
    int failed = 0;
    if (any_text) {
        failed = zel_call_with_texts(name.c_str(), numbers, texts, lengths, count, result, &site->call);
    } else {
        failed = zel_call_with_numbers(name.c_str(), numbers, count, result, &site->call);
        if (site->call.numeric != nullptr && zel_current_frame == frame && zel_binding_generation == binding) {
            site->call.numeric_frame = frame;
            site->call.numeric_binding = binding;
            site->call.numeric_modules = zel_modules_generation;
        }
    }
    release();
    failed = calc_procedure_result(failed, result, steps[piece.end - 1].use == kAsDouble);
    if (failed != 0) {
        *error = failed;
        if (error_position != nullptr) *error_position = static_cast<int>(open.position - text);
        return -1;
    }
    return 1;
}

// Runs a join of calls (c->call_join) piece by piece as the general steps
// would run them, in their order, the pieces' texts joined into *joined (an
// empty value at first), which becomes the string the joins make:
// kJoined when every piece was joined; kFailed when a call failed (*error
// and *error_position set: the statement's error); kStopped when a piece
// does not fit (a part on numbers that gives no whole number, an item or a
// substring that is no Zel variable's, a call its site does not take now),
// with *resume its first step and *joined the string of the pieces before
// it: the general steps go on from there (nothing of that piece has run).
// When joined, *resume is the string's length. occurrence is the context
// occurrence (see calc_context_occurrence). The pieces from first to one
// before end are run (see join_calls and join_calls_range).
[[gnu::always_inline]] inline JoinCallsEnd join_calls_from(CalcCompiled* c, const JoinPiece* first,
                                                           const JoinPiece* end, ZelVariable* const* variables,
                                                           const char* text, int occurrence, CalcValue* joined,
                                                           size_t* resume, int* error, int* error_position) {
    size_t used = 0;
    char digits[kWholeDigitsRoom];
    for (const JoinPiece* at = first; at != end; ++at) {
        const JoinPiece& piece = *at;
        *resume = join_piece_first(piece);
        const char* piece_text = piece.text;
        size_t length = piece.length;
        CalcValue result{};   // a call's value
        switch (piece.kind) {
            case JoinPiece::kString: break;
            case JoinPiece::kName: length = join_name_text(variables[piece.index], digits, &piece_text); break;
            case JoinPiece::kNumbers: {
                Quick value{};
                if (!run_quick(c, piece.begin, piece.end, variables, &value) || value.is_truth) {
                    return JoinCallsEnd::kStopped;
                }
                length = calc_whole_digits(value.number, digits);
                if (length == 0) return JoinCallsEnd::kStopped;
                piece_text = digits;
                break;
            }
            case JoinPiece::kItem:
            case JoinPiece::kSubstring:
                if (!join_piece_cut(c, piece, variables, false, nullptr, &piece_text, &length)) {
                    return JoinCallsEnd::kStopped;
                }
                break;
            case JoinPiece::kCall: {
                const int called = join_call(c, piece, variables, text, occurrence, &result, error, error_position);
                if (called < 0) return JoinCallsEnd::kFailed;
                if (called == 0) {
                    // No call now: a substring of a Zel variable of the name, or the general steps.
                    if (text_operand_end(c, piece.begin) != piece.end ||
                        substring_view(c, piece.begin, variables, &piece_text, &length) == 0) {
                        return JoinCallsEnd::kStopped;
                    }
                    break;
                }
                // As "##" makes a string of it.
                if (const int failed = calc_to_string(&result); failed != 0) {
                    calc_value_free(&result);
                    *error = failed;
                    if (error_position != nullptr) {
                        *error_position = static_cast<int>(c->steps[piece.begin].position - text);
                    }
                    return JoinCallsEnd::kFailed;
                }
                piece_text = result.v.text != nullptr ? result.v.text : "";
                length = std::strlen(piece_text);
                break;
            }
        }
        const bool appended = joined_append(joined, &used, piece_text, length);
        calc_value_free(&result);
        if (!appended) {
            *error = CALC_E_MEMORY;
            if (error_position != nullptr) *error_position = static_cast<int>(c->steps[piece.begin].position - text);
            return JoinCallsEnd::kFailed;
        }
    }
    joined->type = CALC_STRING;
    joined->amount_edit = nullptr;
    *resume = used;
    return JoinCallsEnd::kJoined;
}

// join_calls_from of every piece.
JoinCallsEnd join_calls(CalcCompiled* c, ZelVariable* const* variables, const char* text, int occurrence,
                        CalcValue* joined, size_t* resume, int* error, int* error_position) {
    const JoinPiece* pieces = c->pieces.data();
    return join_calls_from(c, pieces, pieces + c->pieces.size(), variables, text, occurrence, joined, resume, error,
                           error_position);
}

// join_calls_from of the pieces from first to one before past.
[[gnu::noinline]] JoinCallsEnd join_calls_range(CalcCompiled* c, size_t first, size_t past,
                                                ZelVariable* const* variables, const char* text, int occurrence,
                                                CalcValue* joined, size_t* resume, int* error, int* error_position) {
    const JoinPiece* pieces = c->pieces.data();
    return join_calls_from(c, pieces + first, pieces + past, variables, text, occurrence, joined, resume, error,
                           error_position);
}

// Moves the text a join left in *from into *to as a string (see join_calls).
inline void joined_string_move(CalcValue* to, CalcValue* from) {
    from->type = CALC_STRING;
    from->amount_edit = nullptr;
    calc_value_move(to, from);
}

// The stop at which the general steps go on with a join of calls that
// join_calls stopped at step resume: the string of the pieces before it
// (taken from *joined) as the value the steps before it leave.
void join_calls_stop(const CalcCompiled* c, size_t resume, CalcValue* joined, CallsStop* stop) {
    stop->resume = resume;
    if (resume == 0) return;
    joined_string_move(&stop->text, joined);
    stop->text_position = c->steps[0].position;
    stop->has_text = true;
}

// The call that is the whole of c (c->lone_call), made by join_call when
// its site takes it, its value left in *stop as run_calls leaves a call's
// field text that is the value of the last step (the general steps read
// it from there). 1 when made; -1 when it failed (*error and
// *error_position set: the statement's error); 0, with nothing done, when
// the general steps are to make it.
int lone_call_take(CalcCompiled* c, ZelVariable* const* variables, const char* text, int occurrence, CallsStop* stop,
                   int* error, int* error_position) {
    const JoinPiece call{JoinPiece::kCall, nullptr, 0, c->steps[0].index, 0, c->steps.size()};
    CalcValue result{};
    const int called = join_call(c, call, variables, text, occurrence, &result, error, error_position);
    if (called <= 0) return called;
    calc_value_move(&stop->text, &result);
    stop->text_position = c->steps[0].position;
    stop->has_text = true;
    stop->resume = c->steps.size();
    return 1;
}

// The value of a lone call that lone_call_take left in stop, into target
// as run_calls delivers a call that is the whole value: 1 with *result set.
int lone_call_deliver(const CalcCompiled* c, CallsStop* stop, const char* text, CalcValue* target, int* result,
                      int* error_position) {
    if (const int failed = calc_value_finish(&stop->text, calc_value_wanted(target)); failed != 0) {
        *result = failed;
        if (error_position != nullptr) *error_position = static_cast<int>(c->steps[0].position - text);
        return 1;
    }
    *result = calc_value_deliver(target, &stop->text);
    return 1;
}

// The truth value of a comparison of strings with calls among its sides
// (c->call_compare) into target, which takes a truth value, as
// calc_compiled_value answers: each side joined by join_calls in the
// general steps' order, the left one first, and the strings compared by
// their bytes. Where a piece does not fit, the general steps go on from
// it, with the left side's string below when it is in the right side.
[[gnu::noinline]] int call_compare_value(CalcCompiled* c, ZelVariable* const* variables, const char* text, int field,
                                         int occurrence, CalcValue* target, int* result, int* error_position) {
    const int at = calc_context_occurrence(field, occurrence);
    const size_t sides[3] = {0, c->compare_pieces, c->pieces.size()};
    CalcValue values[2] = {};
    size_t lengths[2] = {0, 0};
    auto release = [&] {
        calc_value_free(&values[0]);
        calc_value_free(&values[1]);
    };
    for (size_t k = 0; k < 2; ++k) {
        size_t resume = 0;
        ++calc_nesting();
        const JoinCallsEnd end =
            join_calls_range(c, sides[k], sides[k + 1], variables, text, at, &values[k], &resume, result,
                             error_position);
        --calc_nesting();
        if (end == JoinCallsEnd::kFailed) {
            release();
            return 1;
        }
        if (end == JoinCallsEnd::kStopped) {
            CallsStop stop;
            stop.resume = resume;
            // (A string, as the comparison takes the left side's value
            // against the right side's string or a string against it.)
            values[0].type = CALC_STRING;
            values[0].amount_edit = nullptr;
            if (const size_t first = join_piece_first(c->pieces[sides[k]]); resume != first) {
                joined_string_move(&stop.text, &values[k]);
                stop.text_position = c->steps[first].position;
                stop.has_text = true;
            }
            int delivered = 0;
            {
                Run r(c, variables, &stop, text, field, occurrence, error_position, k == 1 ? &values[0] : nullptr);
                delivered = run_deliver(r, target, result);
            }
            release();
            return delivered;
        }
        lengths[k] = resume;
    }
    const char* const texts[2] = {values[0].v.text != nullptr ? values[0].v.text : "",
                                  values[1].v.text != nullptr ? values[1].v.text : ""};
    const bool holds = calc_texts_order_holds(c->steps.back().row, texts, lengths);
    release();
    deliver_number(target, CALC_LOGICAL, holds ? 1 : 0, result);
    return 1;
}

// The value of c into target, as calc_compiled_value answers, with its
// names bound by bindings(room): the bindings, or null when a name is no
// variable; room (kNamesMax entries) is for a binding that a procedure the
// run calls must not change (it may run the same text and bind it again
// for its own frame). A numeric program's value goes to target without a
// value record where its type is the one asked for.
template <typename Bindings>
[[gnu::always_inline]] inline int value_of(CalcCompiled* c, Bindings bindings, const char* text, int field, int occurrence, CalcValue* target,
                    int* result, int* error_position) {
    if (c == nullptr || calc_nesting() >= CALC_NESTING_MAX) return 0;
    if (c->text_compare) {
        // A truth value, delivered as the comparison's reduce leaves it.
        ZelVariable* const* variables = bindings(nullptr);
        if (const int truth = variables != nullptr ? text_truth(c, variables) : -1;
            truth >= 0 && deliver_number(target, CALC_LOGICAL, truth, result)) {
            return 1;
        }
    }
    if (c->numeric) {
        ZelVariable* const* variables = bindings(nullptr);
        Quick quick{};
        if (variables != nullptr && run_quick(c, 0, c->steps.size(), variables, &quick)) {
            // The integer of a lone built-in's result or of & and |; every
            // other operator gives a double or a truth value.
            const bool integer = gives_integer(c->steps.back());
            const uint32_t type = quick.is_truth ? CALC_LOGICAL : integer ? CALC_INTEGER : CALC_DOUBLE;
            if (deliver_number(target, type, quick.number, result)) return 1;
            CalcValue value{};
            if (quick.is_truth) {
                calc_value_set_logical(&value, quick.number != 0);
            } else if (integer) {
                calc_value_set_integer(&value, static_cast<int32_t>(quick.number));
            } else {
                calc_value_set_double(&value, quick.number);
            }
            if (calc_value_finish(&value, calc_value_wanted(target)) == 0) {
                *result = calc_value_deliver(target, &value);
                calc_value_free(&value);
                return 1;
            }
            calc_value_free(&value);
        }
    }
    if (c->value_join) {
        if (ZelVariable* const* variables = bindings(nullptr);
            variables != nullptr && join_value(c, variables, target, result) != 0) {
            return 1;
        }
    }
    if (c->text_pair) {
        // Two field texts of which one reads as no number: compared as strings.
        ZelVariable* const* variables = bindings(nullptr);
        if (const int truth = variables != nullptr ? text_truth(c, variables) : -1;
            truth >= 0 && deliver_number(target, CALC_LOGICAL, truth, result)) {
            return 1;
        }
    }
    if (c->steps.size() == 1 && c->steps[0].kind == kPushName) {
        // A lone name whose text is plain digits: the number its field text
        // reads as, which is what the general path makes of it.
        ZelVariable* const* variables = bindings(nullptr);
        if (variables != nullptr) {
            const ZelVariable* variable = variables[0];
            if (variable->text_pending &&
                deliver_number(target, std::fabs(variable->number) < 1e9 ? CALC_INTEGER : CALC_DOUBLE,
                               variable->number, result)) {
                // The number of a variable whose digits are not written yet (see pending_number).
                return 1;
            }
            CalcValue value{};
            const char* name_text = nullptr;
            size_t length = 0;
            if ((pending_number(variable, &value) ||
                 (length = zel_var_text_kept(variable, &name_text), plain_number(name_text, length, &value))) &&
                calc_value_finish(&value, calc_value_wanted(target)) == 0) {
                *result = calc_value_deliver(target, &value);
                calc_value_free(&value);
                return 1;
            }
            calc_value_free(&value);
            // A text that reads as no number is the string finishing makes
            // of it where a string is wanted (a string procedure's value).
            if (!variable->text_pending && !variable->real_pending && target != nullptr &&
                (calc_value_wanted(target) & CALC_STRING) != 0) {
                length = zel_var_text_kept(variable, &name_text);
                if (side_reads_as_no_number(variables[0], name_text, length)) {
                    // (Field text read by no one is not delivered, see calc_value_unread.)
                    if ((target->type & CALC_UNREAD) != 0) {
                        *result = 0;
                        return 1;
                    }
                    if (string_deliver(target, name_text, length, result)) return 1;
                }
            }
        }
    }
    ZelVariable* room[kNamesMax];
    ZelVariable* const* variables = bindings(room);
    if (variables == nullptr) return 0;
    if (c->call_join) {
        CalcValue joined{};
        size_t resume = 0;
        ++calc_nesting();
        const JoinCallsEnd end = join_calls(c, variables, text, calc_context_occurrence(field, occurrence), &joined,
                                            &resume, result, error_position);
        --calc_nesting();
        if (end == JoinCallsEnd::kJoined) {
            // Read as run_deliver reads the string the joins leave.
            if (const int failed = calc_value_finish(&joined, calc_value_wanted(target)); failed != 0) {
                *result = failed;
                if (error_position != nullptr) *error_position = static_cast<int>(c->steps[0].position - text);
            } else {
                *result = calc_value_deliver(target, &joined);
            }
        }
        if (end != JoinCallsEnd::kStopped) {
            calc_value_free(&joined);
            return 1;
        }
        CallsStop stop;
        join_calls_stop(c, resume, &joined, &stop);
        calc_value_free(&joined);
        Run r(c, variables, &stop, text, field, occurrence, error_position);
        return run_deliver(r, target, result);
    }
    if (c->call_compare && (calc_value_wanted(target) & CALC_LOGICAL) != 0) {
        return call_compare_value(c, variables, text, field, occurrence, target, result, error_position);
    }
    if (c->calls_on_numbers || c->lone_call) {
        CallsStop stop;
        ++calc_nesting();
        const int at = calc_context_occurrence(field, occurrence);
        const bool done = c->calls_on_numbers && run_calls(c, variables, text, at, target, result, error_position, &stop);
        // A call of other arguments than numbers, made from its site's notes.
        const int called = !done && c->lone_call && stop.resume == 0 && stop.depth == 0 && !stop.has_text
                               ? lone_call_take(c, variables, text, at, &stop, result, error_position)
                               : 0;
        --calc_nesting();
        if (done || called < 0) return 1;
        if (called > 0) return lone_call_deliver(c, &stop, text, target, result, error_position);
        // The rest by the general steps, from where the run stopped.
        Run r(c, variables, &stop, text, field, occurrence, error_position);
        return run_deliver(r, target, result);
    }
    Run r(c, variables, nullptr, text, field, occurrence, error_position);
    return run_deliver(r, target, result);
}

// An assignment of one substring (c->substring_value) stored as the
// general steps store it, with its names bound to variables: false, with
// nothing done, when the substring or its text does not fit.
bool substring_store(const CalcCompiled* c, ZelVariable* const* variables) {
    const char* text = nullptr;
    size_t length = 0;
    return substring_view(c, 0, variables, &text, &length) != 0 && field_text_store(variables[c->target], text, length);
}

// An assignment of one name's text to a name (c->lone_name) stored as the
// general steps store the name's field text (see field_text_store): pending
// digits of a whole number joined from the number, as join_reads reads them
// (the source left pending), a text the source has noted as reading as no
// number stored as it is. False, with nothing done, where the text does not
// fit field_text_store.
bool name_copy_store(const CalcCompiled* c, ZelVariable* const* variables) {
    ZelVariable* source = variables[c->steps[0].index];
    ZelVariable* target = variables[c->target];
    if (source->text_pending) {
        char digits[kWholeDigitsRoom];
        size_t length = calc_integer_digits(static_cast<long long>(source->number), digits);
        const char* text = digits;
        if (length > static_cast<size_t>(source->size)) length = zel_var_text_kept(source, &text);
        return field_text_store(target, text, length);
    }
    const char* text = nullptr;
    const size_t length = zel_var_text_kept(source, &text);
    if (length != 0 && length <= REF_VALUE_MAX && zel_var_text_kind(source) == 1) {
        // (A copy: the target may be the source.)
        char copy[REF_VALUE_MAX + 1];
        join_copy(copy, text, length);
        copy[length] = '\0';
        zel_var_put_at(target, 0, copy, length);
        return true;
    }
    return field_text_store(target, text, length);
}

// The truth value of a comparison of two field texts (c->text_pair) as
// calc_compiled_truth answers: 0 when they do not compare as strings.
inline int pair_truth(const CalcCompiled* c, ZelVariable* const* variables, bool* truth) {
    const int holds = text_truth_inline(c, variables);
    c->texts_last = holds >= 0;
    *truth = holds == 1;
    return holds >= 0 ? 1 : 0;
}

// The truth value of a numeric program c (or of a comparison of two field
// texts) with its names bound to variables, as calc_compiled_truth answers.
inline int truth_of(const CalcCompiled* c, ZelVariable* const* variables, bool* truth) {
    // Texts first where the last run compared texts.
    const bool texts_first = c->texts_last;
    if (texts_first && pair_truth(c, variables, truth) != 0) return 1;
    Quick value{};
    // A number is true when it is not zero, as a condition's number is made
    // a truth value.
    if (c->numeric && run_quick(c, 0, c->steps.size(), variables, &value)) {
        *truth = value.number != 0;
        return 1;
    }
    return c->text_pair && !texts_first ? pair_truth(c, variables, truth) : 0;
}

// pair_truth out of line.
[[gnu::noinline]] int pair_truth_out(const CalcCompiled* c, ZelVariable* const* variables, bool* truth) {
    return pair_truth(c, variables, truth);
}

// truth_of out of line, for the quick runs of comparisons of texts.
[[gnu::noinline]] int texts_truth(const CalcCompiled* c, ZelVariable* const* variables, bool* truth) {
    return truth_of(c, variables, truth);
}

}  // namespace

void calc_compiled_free(CalcCompiled* compiled) { delete compiled; }

int calc_compiled_value(CalcCompiled** slot, const char* text, int field, int occurrence, CalcValue* target,
                        int* result, int* error_position) {
    CalcCompiled* const c = compiled_for(slot, text, false);
    auto bindings = [c](ZelVariable** room) -> ZelVariable* const* {
        if (room == nullptr) return bind_in_place(c);
        return bind(c, room) ? room : nullptr;
    };
    return value_of(c, bindings, text, field, occurrence, target, result, error_position);
}

CalcCompiled* calc_compiled_fixed(CalcCompiled** slot, const char* text, bool assignment) {
    CalcCompiled* c = compiled_for(slot, text, assignment);
    return c != nullptr && c->unchecked ? c : nullptr;
}

int calc_compiled_name_count(const CalcCompiled* compiled) { return static_cast<int>(compiled->names.size()); }

const char* calc_compiled_name(const CalcCompiled* compiled, int k) {
    return compiled->names[static_cast<size_t>(k)].name.c_str();
}

int calc_bound_value(CalcCompiled* compiled, ZelVariable* const* variables, const char* text, int field, int occurrence,
                     CalcValue* target, int* result, int* error_position) {
    auto bindings = [variables](ZelVariable**) { return variables; };
    return value_of(compiled, bindings, text, field, occurrence, target, result, error_position);
}

int calc_bound_truth(const CalcCompiled* compiled, ZelVariable* const* variables, bool* truth) {
    if (compiled->text_compare) {
        const int holds = text_truth(compiled, variables);
        *truth = holds == 1;
        return holds >= 0 ? 1 : 0;
    }
    if (!(compiled->numeric || compiled->text_pair) || calc_nesting() >= CALC_NESTING_MAX) return 0;
    return truth_of(compiled, variables, truth);
}

namespace {

// Whether an assignment's program is "x = x + 1" (noted when compiled).
bool counts_up(const CalcCompiled* c) { return c->counting_up; }

// Binds c for a quick run: run's program, its bindings and the world a
// global's binding holds in. False when a name is no variable here.
inline bool quick_bind(CalcCompiled* c, CalcQuickRun* run) {
    ZelVariable* const* variables = bind_in_place(c);
    if (variables == nullptr) return false;
    run->compiled = c;
    run->variables = variables;
    run->globals = c->globals;
    run->world = c->world;
    return true;
}

// The text of side k, of kind K, of a comparison taken apart (see
// quick_text_sides_take) through *text and *length, as text_side_read reads
// it; *named the variable whose whole text a name's side is. False where an
// item or a substring does not fit item_of or substring_view.
template <CalcQuickRun::TextSide::Kind K>
[[gnu::always_inline]] inline bool quick_text_side(const CalcQuickRun* run, int k, const char** text, size_t* length,
                                                   ZelVariable** named) {
    using Taken = CalcQuickRun::TextSide;
    const CalcCompiled* c = run->compiled;
    const CalcCompiled::TextSide& side = c->text_sides[k];
    if constexpr (K == Taken::kString) {
        const std::string& string = c->strings[static_cast<size_t>(side.index)];
        *text = string.data();
        *length = string.size();
        return true;
    } else if constexpr (K == Taken::kName) {
        *named = run->variables[side.index];
        *length = zel_var_text_kept(*named, text);
        return true;
    } else if constexpr (K == Taken::kItem) {
        const ZelVariable* array = site_variable(c, static_cast<size_t>(side.index));
        double number = 0;
        if (array == nullptr || !quick_operand(c->steps[side.begin], run->variables, &number)) return false;
        // (Within the occurrences, the number converts to an int exactly when whole.)
        if (!(number >= 1) || !(number <= array->occurrences) ||
            number != static_cast<double>(static_cast<int>(number))) {
            return false;
        }
        *length = zel_var_item_text(array, static_cast<int>(number), text);
        return true;
    } else {
        return substring_view(c, side.begin, run->variables, text, length) != 0;
    }
}

// The truth of a comparison of texts of row between two texts: 1 or 0; -1
// where kPair is set (two field texts) and both read as numbers. named[k]
// is the variable whose whole text side k is, or null.
template <bool kPair>
[[gnu::always_inline]] inline int texts_compare(int row, const char* const* texts, const size_t* lengths,
                                                ZelVariable* const* named) {
    if constexpr (kPair) {
        // (A name whose text is noted as reading as no number decides it at once.)
        if (const ZelVariable* name = named[0] != nullptr ? named[0] : named[1];
            !(name != nullptr && zel_var_text_kind(name) == 1) && !pair_compares_texts(texts, lengths, named)) {
            return -1;
        }
    }
    return calc_texts_order_holds(row, texts, lengths) ? 1 : 0;
}

// text_truth of a comparison taken apart whose sides are of kinds A and B
// (kPair: two field texts): 1 or 0, -1 where a side does not fit or two
// field texts both read as numbers (nothing done). One for each pair of
// kinds, so that a run reads its sides without asking what they are.
template <CalcQuickRun::TextSide::Kind A, CalcQuickRun::TextSide::Kind B, bool kPair>
int quick_text_truth_of(const CalcQuickRun* run) {
    const char* texts[2];
    size_t lengths[2];
    ZelVariable* named[2] = {nullptr, nullptr};
    if (!quick_text_side<A>(run, 0, &texts[0], &lengths[0], &named[0]) ||
        !quick_text_side<B>(run, 1, &texts[1], &lengths[1], &named[1])) {
        return -1;
    }
    return texts_compare<kPair>(run->compiled->text_row, texts, lengths, named);
}

// quick_text_truth_of for sides of kinds a and b.
using QuickTextTruth = int (*)(const CalcQuickRun*);
template <CalcQuickRun::TextSide::Kind A, bool kPair>
QuickTextTruth quick_text_truth_with(CalcQuickRun::TextSide::Kind b) {
    using Taken = CalcQuickRun::TextSide;
    switch (b) {
        case Taken::kString: return quick_text_truth_of<A, Taken::kString, kPair>;
        case Taken::kName: return quick_text_truth_of<A, Taken::kName, kPair>;
        case Taken::kItem: return quick_text_truth_of<A, Taken::kItem, kPair>;
        case Taken::kCut: break;
    }
    return quick_text_truth_of<A, Taken::kCut, kPair>;
}
template <bool kPair>
QuickTextTruth quick_text_truth_for(CalcQuickRun::TextSide::Kind a, CalcQuickRun::TextSide::Kind b) {
    using Taken = CalcQuickRun::TextSide;
    switch (a) {
        case Taken::kString: return quick_text_truth_with<Taken::kString, kPair>(b);
        case Taken::kName: return quick_text_truth_with<Taken::kName, kPair>(b);
        case Taken::kItem: return quick_text_truth_with<Taken::kItem, kPair>(b);
        case Taken::kCut: break;
    }
    return quick_text_truth_with<Taken::kCut, kPair>(b);
}

// The comparison taken apart in run, as its kinds' quick_text_truth_of.
inline int quick_text_truth(const CalcQuickRun* run) { return run->texts(run); }

// The kind of a side of a comparison of texts as a run reads it
// (CalcQuickRun::TextSide): false for a join or an item of another
// subscript than a name or a number literal (text_truth reads those).
bool quick_text_kind(const CalcCompiled* c, const CalcCompiled::TextSide& side, CalcQuickRun::TextSide::Kind* kind) {
    using Side = CalcCompiled::TextSide;
    using Taken = CalcQuickRun::TextSide;
    switch (side.kind) {
        case Side::kString: *kind = Taken::kString; return true;
        case Side::kName: *kind = Taken::kName; return true;
        case Side::kItem:
            *kind = Taken::kItem;
            return side.end - side.begin == 1 &&
                   (c->steps[side.begin].kind == kPushName || c->steps[side.begin].kind == kPushNumber);
        case Side::kCut: *kind = Taken::kCut; return true;
        case Side::kJoin: break;
    }
    return false;
}

// Takes a comparison of texts apart for run (see CalcQuickRun::texts): its
// sides' kinds choose the run. False, with run->texts left null, where a
// side does not fit quick_text_kind.
bool quick_text_sides_take(const CalcCompiled* c, CalcQuickRun* run) {
    if (!(c->text_compare || c->text_pair) || c->text_joined) return false;
    CalcQuickRun::TextSide::Kind kinds[2];
    if (!quick_text_kind(c, c->text_sides[0], &kinds[0]) || !quick_text_kind(c, c->text_sides[1], &kinds[1])) {
        return false;
    }
    run->texts = c->text_pair ? quick_text_truth_for<true>(kinds[0], kinds[1]) : quick_text_truth_for<false>(kinds[0], kinds[1]);
    return true;
}

// The work of calc_quick_prepare, calc_quick_truth and calc_quick_assign,
// inline in the calls that make a run ready and run it at once.
// kept: the caller runs it again and again (the program is taken apart
// then, see CalcQuickRun).
inline int quick_prepare(CalcCompiled** slot, const char* text, bool assignment, CalcQuickRun* run, bool kept) {
    *run = CalcQuickRun{};
    CalcCompiled* c = compiled_for(slot, text, assignment);
    if (c == nullptr ||
        !(c->numeric ||
          (assignment ? c->concatenation || c->joined_numbers || c->substring_value || c->item_join || c->joined_items
                      : c->text_compare || c->text_pair)) ||
        calc_nesting() >= CALC_NESTING_MAX) {
        return 0;
    }
    if (!quick_bind(c, run)) return 0;
    ZelVariable* const* variables = run->variables;
    run->numeric = c->numeric;
    const Step* steps = c->steps.data();
    auto operand = [](const Step& step) {
        return step.kind == kPushNumber || step.kind == kPushName || step.kind == kLength;
    };
    if (kept && c->numeric && c->steps.size() == 3 && steps[2].kind == kReduce && operand(steps[0]) && operand(steps[1]) &&
        !(assignment && counts_up(c))) {
        run->pair = true;
        run->row = steps[2].row;
        run->left = steps[0].kind != kPushNumber ? variables[steps[0].index] : nullptr;
        run->right = steps[1].kind != kPushNumber ? variables[steps[1].index] : nullptr;
        run->left_length = steps[0].kind == kLength;
        run->right_length = steps[1].kind == kLength;
        run->left_number = steps[0].number;
        run->right_number = steps[1].number;
        run->target = assignment ? variables[c->target] : nullptr;
    }
    if (kept && !assignment) quick_text_sides_take(c, run);
    return 1;
}

// An operand of a run taken apart: as pair_operand, or the length of its
// variable's text (the built-in's, as quick_value gives it).
[[gnu::always_inline]] inline bool pair_side(ZelVariable* variable, bool length, double literal, double* out) {
    if (length) {
        const char* text = nullptr;
        *out = static_cast<double>(zel_var_text_kept(variable, &text));
        return true;
    }
    return pair_operand(variable, literal, out);
}

// The value of a run taken apart, as run_quick computes it.
[[gnu::always_inline]] inline bool pair_value(const CalcQuickRun* run, Quick* out) {
    double a = 0;
    double b = 0;
    return pair_side(run->left, run->left_length, run->left_number, &a) &&
           pair_side(run->right, run->right_length, run->right_number, &b) && numbers_reduce(run->row, a, b, out);
}

// quick_truth of a comparison of texts taken apart (run->texts), whose
// texts come first: where the last run compared texts, or where the
// program cannot run on numbers (as truth_of takes them); then the ways
// of quick_truth after its pairs. Out of line: conditions of numbers do
// not carry it.
// numbers_failed: the pair of numbers of run did not run (its texts then
// come first, as for pair_truth).
[[gnu::noinline]] int quick_texts_truth(const CalcQuickRun* run, bool* truth, bool numbers_failed = false) {
    const CalcCompiled* c = run->compiled;
    if (numbers_failed) {
        const int holds = quick_text_truth(run);
        if (holds < 0) return pair_truth_out(c, run->variables, truth);
        c->texts_last = true;
        *truth = holds == 1;
        return 1;
    }
    if (c->text_compare || c->texts_last || !c->numeric) {
        const int holds = quick_text_truth(run);
        if (holds >= 0) {
            if (c->text_pair) c->texts_last = true;
            *truth = holds == 1;
            return 1;
        }
        if (c->text_compare) return 0;
    }
    if (c->texts_last || !c->numeric) return texts_truth(c, run->variables, truth);
    Quick value{};
    if (!run_quick(c, 0, c->steps.size(), run->variables, &value)) return c->text_pair ? pair_truth_out(c, run->variables, truth) : 0;
    *truth = value.number != 0;
    return 1;
}

inline int quick_truth(const CalcQuickRun* run, bool* truth) {
    const CalcCompiled* c = run->compiled;
    Quick value{};
    // A number is true when it is not zero (see truth_of).
    if (run->pair) {
        if (!pair_value(run, &value)) {
            if (!c->text_pair) return 0;
            return run->texts != nullptr ? quick_texts_truth(run, truth, true) : pair_truth_out(c, run->variables, truth);
        }
    } else if (c == nullptr) {
        return 0;
    } else if (run->texts != nullptr) {
        return quick_texts_truth(run, truth);
    } else if (c->text_compare) {
        const int holds = text_truth(c, run->variables);
        *truth = holds == 1;
        return holds >= 0 ? 1 : 0;
    } else if (c->texts_last || !c->numeric) {
        return texts_truth(c, run->variables, truth);
    } else if (!run_quick(c, 0, c->steps.size(), run->variables, &value)) {
        return c->text_pair ? pair_truth_out(c, run->variables, truth) : 0;
    }
    *truth = value.number != 0;
    return 1;
}

// Stores a number into an assignment's target as its digits (a frame's
// local keeps the number and writes its digits when they are read). False
// when the number is not written as digits (nothing is stored then).
[[gnu::always_inline]] inline bool compiled_store_number(ZelVariable* target, double number) {
    if (target->frame_local && calc_real_is_digits(number) && zel_var_put_number(target, number)) return true;
    char digits[kWholeDigitsRoom];
    const size_t length = calc_whole_digits(number, digits);
    if (length == 0) {
        // Any other number as its fifteen significant digits, with the
        // number they read as kept for the next read.
        return zel_var_put_real_number(target, number);
    }
    zel_var_put_digits(target, digits, length, number);
    return true;
}

[[gnu::always_inline]] inline int quick_assign(const CalcQuickRun* run) {
    if (run->pair) {
        Quick value{};
        return pair_value(run, &value) && !value.is_truth && compiled_store_number(run->target, value.number) ? 1 : 0;
    }
    const CalcCompiled* c = run->compiled;
    if (c == nullptr) return 0;
    ZelVariable* const* variables = run->variables;
    if (c->numeric) {
        if (counts_up(c)) {
            // x = x + 1 on the digits of a positive whole number: they are
            // counted up where they stand when the sum is stored as digits.
            // (Every whole number below 1e15 is stored as digits unless
            // decimal places are set, which the test of 1 tells; a for
            // loop's step writes the digits of larger ones, whose sum is
            // stored otherwise.)
            if (ZelVariable* target = variables[c->target];
                calc_real_is_digits(1.0) && target->number < 1e15 - 1 && zel_var_count_up(target)) {
                return 1;
            }
        }
        // A number stored as its digits: the store cannot fail.
        Quick value{};
        if (!run_quick(c, 0, c->steps.size(), variables, &value) || value.is_truth || c->steps.back().kind == kLength) {
            return 0;
        }
        return compiled_store_number(variables[c->target], value.number) ? 1 : 0;
    }
    if (c->substring_value) return substring_store(c, variables) ? 1 : 0;
    char joined[kConcatenationMax + 1];
    if (c->joined_numbers) {
        if (append_numbers_in_place(c, variables)) return 1;
        if (!join_numbers(c, variables, joined)) return 0;
        zel_var_put(variables[c->target], joined);
        return 1;
    }
    // A string, stored as it is (an append written where it goes).
    if (append_in_place(c, variables)) return 1;
    if (c->item_join || c->joined_items) {
        if (c->item_join) return item_join_store(c, variables) ? 1 : 0;
        // Items and substrings among the pieces; fields' occurrences read
        // as join_reads reads them.
        size_t length = 0;
        if (!join_pieces_from<true, true>(c, variables, 0, kConcatenationMax, joined, &length)) return 0;
        zel_var_put(variables[c->target], joined);
        return 1;
    }
    if (append_reads_in_place(c, variables)) return 1;
    if (size_t length = 0; join_reads(c, variables, 0, joined, 0, 0, &length)) {
        zel_var_put_at(variables[c->target], 0, joined, length);
        return 1;
    }
    return 0;
}

}  // namespace

int calc_quick_prepare(CalcCompiled** slot, const char* text, bool assignment, CalcQuickRun* run) {
    return quick_prepare(slot, text, assignment, run, true);
}

int calc_quick_truth(const CalcQuickRun* run, bool* truth) { return quick_truth(run, truth); }

int calc_quick_number(const CalcQuickRun* run, double* number) {
    const CalcCompiled* c = run->compiled;
    if (c == nullptr || !c->numeric) return 0;
    Quick value{};
    if (!(run->pair ? pair_value(run, &value) : run_quick(c, 0, c->steps.size(), run->variables, &value)) ||
        value.is_truth) {
        return 0;
    }
    *number = value.number;
    return 1;
}

namespace {

// The flat steps of steps[begin, end) on numbers into out (room for max of
// them): their count; 0 when they are no such steps or do not fit, -1 when
// an item's reference has led to no Zel variable yet (or no longer does).
int flat_steps(const CalcCompiled* c, const std::vector<Step>& list, size_t begin, size_t end,
               ZelVariable* const* variables, CalcFlatStep* out, int max) {
    int items[kBracketsMax];
    size_t open = 0;
    int count = 0;
    for (size_t i = begin; i < end; ++i) {
        const Step& step = list[i];
        if (step.kind == kOpenSubscript) continue;
        if (step.kind == kPushRef) {
            if (open == kBracketsMax) return 0;
            items[open++] = step.index;
            continue;
        }
        if (count == max) return 0;
        CalcFlatStep& flat = out[count++];
        flat = CalcFlatStep{CalcFlatStep::kNumber, 0, nullptr, 0};
        switch (step.kind) {
            case kPushNumber: flat.number = step.number; break;
            case kPushName:
                flat.kind = CalcFlatStep::kName;
                flat.variable = variables[step.index];
                break;
            case kLength:
                flat.kind = CalcFlatStep::kLength;
                flat.variable = variables[step.index];
                break;
            case kCloseSubscript:
                if (open == 0) return 0;
                flat.kind = CalcFlatStep::kItem;
                flat.variable = site_variable(c, static_cast<size_t>(items[--open]));
                if (flat.variable == nullptr) return -1;
                break;
            case kReduce:
                flat.kind = CalcFlatStep::kReduce;
                flat.row = step.row;
                break;
            default: return 0;
        }
    }
    return open == 0 ? count : 0;
}

}  // namespace

int calc_quick_flat(const CalcQuickRun* run, bool assignment, CalcFlatStep* out, int max, ZelVariable** target) {
    const CalcCompiled* c = run->compiled;
    *target = nullptr;
    if (c == nullptr || !c->numeric || run->variables == nullptr) return 0;
    // quick_assign stores no lone length (nor a truth value, which the
    // caller tells from the operators).
    if (assignment && (c->target < 0 || c->steps.back().kind == kLength)) return 0;
    const int count = flat_steps(c, c->steps, 0, c->steps.size(), run->variables, out, max);
    if (count > 0 && assignment) *target = run->variables[c->target];
    return count;
}

namespace {

// Whether an assignment is one calc_store_prepare makes ready: a lone
// name's or item's text into a name, or a value on numbers (a lone name's
// or item's text among them) into "name[subscript]".
bool store_flat_fits(const CalcCompiled* c) {
    if (!c->usable || c->numeric || c->has_real_calls || c->steps.empty()) return false;
    if (!c->target_steps.empty()) return c->target_quick;
    const std::vector<Step>& value = c->steps;
    const bool lone_name = value.size() == 1 && value[0].kind == kPushName;
    const bool lone_item = value.size() >= 4 && value[0].kind == kPushRef && value.back().kind == kCloseSubscript &&
                           quick_range(value, 0, value.size());
    return c->target >= 0 && (lone_name || lone_item);
}

}  // namespace

int calc_store_prepare(CalcCompiled** slot, const char* text, CalcQuickRun* run) {
    *run = CalcQuickRun{};
    CalcCompiled* c = compiled_for(slot, text, true);
    if (c == nullptr || !store_flat_fits(c) || calc_nesting() >= CALC_NESTING_MAX) return 0;
    ZelVariable* const* variables = bind_in_place(c);
    if (variables == nullptr) return 0;
    run->compiled = c;
    run->variables = variables;
    run->globals = c->globals;
    run->world = c->world;
    return 1;
}

ZelVariable* calc_lone_name(CalcCompiled** slot, const char* text) {
    CalcCompiled* c = compiled_for(slot, text, false);
    if (c == nullptr || !c->usable || c->target >= 0 || !c->target_steps.empty() || c->steps.size() != 1 ||
        c->steps[0].kind != kPushName || calc_nesting() >= CALC_NESTING_MAX) {
        return nullptr;
    }
    ZelVariable* const* variables = bind_in_place(c);
    return variables != nullptr && !c->globals ? variables[c->steps[0].index] : nullptr;
}

int calc_store_flat(const CalcQuickRun* run, CalcFlatStep* out, int max, CalcFlatStore* store) {
    *store = CalcFlatStore{};
    const CalcCompiled* c = run->compiled;
    if (c == nullptr || run->variables == nullptr || !store_flat_fits(c)) return 0;
    ZelVariable* const* variables = run->variables;
    int count = 0;
    if (!c->target_steps.empty()) {
        // "name[" subscript "]": the subscript's steps between them.
        const std::vector<Step>& target = c->target_steps;
        store->target = site_variable(c, static_cast<size_t>(target[0].index));
        if (store->target == nullptr) return -1;
        count = flat_steps(c, target, 2, target.size() - 1, variables, out, max);
        if (count <= 0) return count;
        store->subscript = count;
    } else {
        store->target = variables[c->target];
    }
    const std::vector<Step>& value = c->steps;
    const int more = flat_steps(c, value, 0, value.size(), variables, out + count, max - count);
    if (more <= 0) return more;
    store->copy = (value.size() == 1 && value[0].kind == kPushName) || value.back().kind == kCloseSubscript;
    return count + more;
}

int calc_quick_assign(const CalcQuickRun* run) { return quick_assign(run); }

namespace {

// A substring side "name(start[, length])" whose reference is step i of c,
// as calc_text_flat takes it apart into *side: the variable (a frame's or
// module's, as substring_view reads it), the call-site note and the flat
// steps of each argument into out (room for max). Their count; -1 where it
// does not fit (a global, a built-in, an argument not on numbers alone, more
// steps than max), -2 where the reference leads to no Zel variable now.
int cut_flat(const CalcCompiled* c, size_t i, ZelVariable* const* variables, CalcTextFlat::Side* side,
             CalcFlatStep* out, int max) {
    const std::vector<Step>& steps = c->steps;
    const auto index = static_cast<size_t>(steps[i].index);
    if (c->refs[index][0] == '@' || c->ref_sites[index].global) return -1;
    side->variable = site_variable(c, index);
    if (side->variable == nullptr) return -2;
    side->cut_note = &c->call_sites[static_cast<size_t>(steps[i + 1].index)].noted;
    // Each argument: a part on numbers alone, or one number, name or length
    // (as substring_view reads them).
    int counts[2] = {0, 0};
    int arguments = 0;
    int count = 0;
    for (size_t j = i + 2; j < steps.size() && steps[j].kind != kClose; ++j) {
        const Step& step = steps[j];
        if (step.kind == kReduce && step.row == ROW_COMMA) continue;
        size_t end = j + 1;
        if (!c->numeric_end.empty() && c->numeric_end[j] != 0) {
            end = c->numeric_end[j];
        } else if (step.kind != kPushNumber && step.kind != kPushName && step.kind != kLength) {
            return -1;
        }
        if (arguments == 2) return -1;
        const int made = flat_steps(c, steps, j, end, variables, out + count, max - count);
        if (made <= 0) return made < 0 ? -2 : -1;
        counts[arguments++] = made;
        count += made;
        j = end - 1;
    }
    if (arguments == 0) return -1;
    side->steps = counts[0];
    side->cut_steps = counts[1];
    return count;
}

}  // namespace

int calc_text_flat(const CalcQuickRun* run, CalcTextFlat* flat, CalcFlatStep* out, int max) {
    *flat = CalcTextFlat{};
    const CalcCompiled* c = run->compiled;
    if (run->texts == nullptr || c == nullptr || run->variables == nullptr) return -1;
    flat->row = c->text_row;
    flat->pair = c->text_pair;
    int count = 0;
    for (int k = 0; k < 2; ++k) {
        const CalcCompiled::TextSide& taken = c->text_sides[k];
        CalcTextFlat::Side& side = flat->sides[k];
        if (!quick_text_kind(c, taken, &side.kind)) return -1;
        switch (side.kind) {
            case CalcQuickRun::TextSide::kString: {
                const std::string& string = c->strings[static_cast<size_t>(taken.index)];
                side.text = string.data();
                side.length = static_cast<uint32_t>(string.size());
                break;
            }
            case CalcQuickRun::TextSide::kName: side.variable = run->variables[taken.index]; break;
            case CalcQuickRun::TextSide::kItem: {
                side.variable = site_variable(c, static_cast<size_t>(taken.index));
                if (side.variable == nullptr) return -2;
                const int steps = flat_steps(c, c->steps, taken.begin, taken.end, run->variables, out + count, max - count);
                if (steps <= 0) return steps < 0 ? -2 : -1;
                side.steps = steps;
                count += steps;
                break;
            }
            case CalcQuickRun::TextSide::kCut: {
                const int steps = cut_flat(c, taken.begin, run->variables, &side, out + count, max - count);
                if (steps <= 0) return steps < 0 ? steps : -1;
                count += steps;
                break;
            }
        }
    }
    return count;
}

bool calc_quick_cut_store(const CalcQuickRun* run) {
    return run->compiled != nullptr && run->compiled->substring_value && run->variables != nullptr;
}

int calc_cut_store_flat(const CalcQuickRun* run, CalcTextFlat::Side* cut, CalcFlatStep* out, int max,
                        ZelVariable** target) {
    *cut = CalcTextFlat::Side{};
    *target = nullptr;
    if (!calc_quick_cut_store(run)) return -1;
    const CalcCompiled* c = run->compiled;
    cut->kind = CalcQuickRun::TextSide::kCut;
    const int count = cut_flat(c, 0, run->variables, cut, out, max);
    if (count <= 0) return count < 0 ? count : -1;
    *target = run->variables[c->target];
    return count;
}

int calc_text_store(ZelVariable* target, const char* text, size_t length) {
    return field_text_store(target, text, length) ? 1 : 0;
}

bool calc_substring_cut(const CalcTextFlat::Side& side, double start, const double* length, const char** text,
                        size_t* cut) {
    if (!substring_argument_fits(start, 1) || (length != nullptr && !substring_argument_fits(*length, 0))) return false;
    *cut = substring_cut(side.variable, start, length != nullptr ? *length : -1, text);
    *side.cut_note = false;
    return true;
}

bool calc_quick_texts_first(const CalcQuickRun* run) {
    const CalcCompiled* c = run->compiled;
    return run->texts != nullptr && c != nullptr && (c->text_compare || c->texts_last || !c->numeric);
}

int calc_texts_compare(int row, bool pair, const char* const* texts, const size_t* lengths, ZelVariable* const* named) {
    return pair ? texts_compare<true>(row, texts, lengths, named) : texts_compare<false>(row, texts, lengths, named);
}

int calc_item_text_move(ZelVariable* array, int occurrence, const char* text, size_t length, ZelVariable* named) {
    if (length == 0 || length > REF_VALUE_MAX || !side_reads_as_no_number(named, text, length)) return 0;
    item_text_put(array, occurrence, text, length);
    return 1;
}

int calc_item_text_store(ZelVariable* target, const ZelVariable* array, int occurrence) {
    const char* text = nullptr;
    const size_t length = zel_var_item_text(array, occurrence, &text);
    return field_text_store(target, text, length) ? 1 : 0;
}

int calc_store_quick(const CalcQuickRun* run) {
    const CalcCompiled* c = run->compiled;
    // (The ways of calc_compiled_assign for a name's target, in its order.)
    if (c == nullptr || c->target < 0 || !c->target_steps.empty() || c->formatted != nullptr ||
        c->calls_on_numbers || calc_nesting() >= CALC_NESTING_MAX) {
        return 0;
    }
    ZelVariable* const* variables = run->variables;
    if (c->lone_item) {
        const char* item = nullptr;
        size_t length = 0;
        return item_view(c, 0, c->steps.size(), variables, &item, &length) &&
                       field_text_store(variables[c->target], item, length)
                   ? 1
                   : 0;
    }
    return c->lone_name && name_copy_store(c, variables) ? 1 : 0;
}

namespace {

// The truth value of a condition of two sides joined by && or || (see
// CalcCompiled::logical_row): both sides run, the left first, as the
// calculator runs both before it joins their truth values. 0 when a side
// does not run compiled (the general path then runs the whole condition).
int logical_truth(CalcCompiled* c, bool* truth) {
    bool holds[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        CalcCompiled* side = c->sides[k].get();
        if (calc_compiled_truth(&side, c->side_texts[k].c_str(), &holds[k]) == 0) return 0;
    }
    *truth = c->logical_row == ROW_AND ? holds[0] && holds[1] : holds[0] || holds[1];
    return 1;
}

}  // namespace

int calc_logical_sides(CalcCompiled** slot, const char* text, CalcCompiled** sides, const char** side_texts) {
    CalcCompiled* c = compiled_for(slot, text, false);
    if (c == nullptr || c->logical_row < 0) return -1;
    for (int k = 0; k < 2; ++k) {
        sides[k] = c->sides[k].get();
        side_texts[k] = c->side_texts[k].c_str();
    }
    return c->logical_row;
}

int calc_compiled_truth(CalcCompiled** slot, const char* text, bool* truth) {
    CalcCompiled* c = compiled_for(slot, text, false);
    if (c != nullptr && c->logical_row >= 0) return logical_truth(c, truth);
    if (c != nullptr && c->text_compare) {
        ZelVariable* const* variables = bind_in_place(c);
        if (variables == nullptr) return 0;
        const int holds = text_truth(c, variables);
        *truth = holds == 1;
        return holds >= 0 ? 1 : 0;
    }
    if (c == nullptr || !(c->numeric || c->text_pair) || calc_nesting() >= CALC_NESTING_MAX) return 0;
    ZelVariable* const* variables = bind_in_place(c);
    return variables != nullptr ? truth_of(c, variables, truth) : 0;
}

int calc_compiled_assign_quick(CalcCompiled** slot, const char* text) {
    CalcQuickRun run;
    return quick_prepare(slot, text, true, &run, false) != 0 && quick_assign(&run) != 0 ? 1 : 0;
}

int calc_bound_assign_quick(CalcCompiled* compiled, ZelVariable* const* variables) {
    // What quick_prepare makes of it for one run.
    if (!(compiled->numeric || compiled->concatenation || compiled->joined_numbers) ||
        calc_nesting() >= CALC_NESTING_MAX) {
        return 0;
    }
    CalcQuickRun run;
    run.compiled = compiled;
    run.variables = variables;
    return quick_assign(&run);
}

namespace {

// The text of the name of an assignment's value (its one step) as a string
// into copy (REF_VALUE_MAX + 1 bytes); false when it is longer.
bool lone_text(const Step& step, ZelVariable* const* variables, char* copy) {
    const char* text = nullptr;
    const size_t length = zel_var_text_kept(variables[step.index], &text);
    if (length > REF_VALUE_MAX) return false;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return true;
}

// The store of store_lone_name for a text that is no number, which is stored
// as the string it is, without a value or a context: 0, or the error to
// record at the name; -1 when the text takes the value's steps.
int store_lone_text(const Step& step, ZelVariable* const* variables, ItemRefParse* record, int occurrence) {
    char copy[REF_VALUE_MAX + 1];
    return lone_text(step, variables, copy) ? calc_store_text(record, occurrence, copy) : -1;
}

// store_lone_name through the value's steps.
void store_lone_value(CalcContext* cc, const Step& step, ZelVariable* const* variables, ItemRefParse* record) {
    CalcOperand node{};
    node.position = step.position;
    node.arg_count = 1;
    const char* text = nullptr;
    const size_t length = zel_var_text_kept(variables[step.index], &text);
    if (calc_value_set_text(&node.value, text, length, CALC_FIELD_TEXT) != 0) {
        calc_fail(cc, CALC_E_MEMORY, step.position);
    } else {
        calc_store_value(cc, record, &node, nullptr);
    }
    calc_value_free(&node.value);
}

// Stores the text of the lone name of an assignment's value (its one step)
// into the item record names, as the value's run pushes it and its store
// stores it; the store reads none of the context but its occurrence and
// records its error there as the value's context would.
void store_lone_name(CalcContext* cc, const Step& step, ZelVariable* const* variables, ItemRefParse* record) {
    if (const int failure = store_lone_text(step, variables, record, cc->occurrence); failure >= 0) {
        if (failure != 0) calc_fail(cc, failure, step.position);
        return;
    }
    store_lone_value(cc, step, variables, record);
}

// An assignment "name[subscript] = value" (c->target_quick) run on numbers,
// when name led to a Zel variable the last time its reference was built and
// that still holds: the subscript a whole number of an occurrence the
// variable has, the value a number stored as its digits or fifteen
// significant digits, or a lone name's or item's text that is plain digits
// or a kept number (which the store reads as that number and writes as the
// same text). False when anything does not fit; nothing is stored then.
bool assign_subscripted_quick(const CalcCompiled* c, ZelVariable* const* variables) {
    int occurrence = 0;
    ZelVariable* array = target_item(c, variables, &occurrence);
    if (array == nullptr) return false;
    Quick value{};
    if (!run_steps_quick(c, c->steps.data(), 0, c->steps.size(), variables, &value) || value.is_truth) return false;
    if (occurrence == 1) return compiled_store_number(array, value.number);
    char text[kRealTextRoom];
    size_t length = calc_whole_digits(value.number, text);
    double reads_as = 0;
    if (length == 0) length = calc_real_text(value.number, text, &reads_as);
    if (length == 0) return false;
    zel_var_put_occurrence(array, occurrence, text, length);
    return true;
}

// An assignment "name[subscript] = join" (c->item_join) whose target is no
// Zel variable's occurrence: the string the join gives (see join_numbers)
// stored into the item "name[subscript]" as the general steps store it (see
// calc_subscripted_store_string), in the context's occurrence, when the
// subscript runs on numbers to a whole number from 1 up: 0 or the store's
// error. -1 when the target is a Zel variable, the subscript or a piece
// does not fit or no record can be had; nothing is stored then.
int item_join_store_reference(CalcCompiled* c, ZelVariable* const* variables, int occurrence) {
    const std::vector<Step>& target = c->target_steps;
    const auto ref = static_cast<size_t>(target[0].index);
    if (site_variable(c, ref) != nullptr) return -1;
    Quick subscript{};
    if (!run_steps_quick(c, target.data(), 2, target.size() - 1, variables, &subscript) || subscript.is_truth ||
        !(subscript.number >= 1 && subscript.number < 1e9) || subscript.number != std::trunc(subscript.number)) {
        return -1;
    }
    char joined[kConcatenationMax + 1];
    size_t length = 0;
    if (!join_pieces_from<true>(c, variables, 0, kConcatenationMax, joined, &length)) return -1;
    const std::string& name = c->refs[ref];
    return calc_subscripted_store_string(name.data(), name.size(), static_cast<int32_t>(subscript.number),
                                         &c->ref_sites[ref], occurrence, joined);
}

// An assignment "name[subscript] = value" (c->target_quick) whose value is a
// lone name or a subscripted item (see item_operand_end) holding a text
// that reads as no number, into an item of a Zel variable: the text stored
// as the string it is, as calc_store_text stores it (an empty text, which
// a store may take as a number, is left to the general steps). False when
// anything does not fit; nothing is stored then.
// (The caller has found that the target's reference leads to a Zel variable.)
// Stores a text that reads as no number (length bytes, 1 up to
// REF_VALUE_MAX) into an occurrence of a Zel variable as the store of field
// text into an item writes it.
void item_text_put(ZelVariable* array, int occurrence, const char* text, size_t length) {
    // A copy: the item stored into may be the one read.
    char copy[REF_VALUE_MAX + 1];
    join_copy(copy, text, length);
    copy[length] = '\0';
    if (occurrence == 1) {
        zel_var_put_at(array, 0, copy, length);
    } else {
        zel_var_put_occurrence(array, occurrence, copy, length);
    }
}

[[gnu::noinline]] bool assign_item_text(const CalcCompiled* c, ZelVariable* const* variables) {
    const std::vector<Step>& value = c->steps;
    const char* text = nullptr;
    size_t length = 0;
    ZelVariable* named = nullptr;
    if (value.size() == 1 && value[0].kind == kPushName) {
        named = variables[value[0].index];
        length = zel_var_text_kept(named, &text);
    } else if (int from = 0; c->item_value) {
        const ZelVariable* source = item_of(c, value.data(), value[0].index, 2, value.size() - 1, variables, &from);
        if (source == nullptr) return false;
        length = zel_var_item_text(source, from, &text);
    } else {
        return false;
    }
    if (length == 0 || length > REF_VALUE_MAX || !side_reads_as_no_number(named, text, length)) return false;
    int occurrence = 0;
    ZelVariable* array = target_item(c, variables, &occurrence);
    if (array == nullptr) return false;
    item_text_put(array, occurrence, text, length);
    c->texts_last = true;
    return true;
}

// assign_item_text where the last run of the assignment stored a text
// (c->texts_last, which it clears when this one does not).
[[gnu::noinline]] bool assign_texts_first(const CalcCompiled* c, ZelVariable* const* variables) {
    if (site_variable(c, static_cast<size_t>(c->target_steps[0].index)) != nullptr && assign_item_text(c, variables)) {
        return true;
    }
    c->texts_last = false;
    return false;
}

// The error a store that failed with `failure` reports, in a context of its
// own made for the report, at the value's first step.
int store_failure(const CalcCompiled* c, const char* text, int field, int context, int failure, int* error_position) {
    CalcContext value;
    calc_context_init(&value, text, field, context, CF_VALUE, CT_TERMINATOR, error_position);
    calc_fail(&value, failure, c->steps[0].position);
    const int error = value.error;
    calc_context_release(&value);
    return error;
}

// The general steps of an assignment to a subscripted target, as
// calc_math_edit runs them (counted as a nested evaluation by the caller):
// the target's reference in a context of its own, then the value, then the
// store through the reference with the number format (null for none); a
// value that is a lone name is stored without a run of its own where no
// format is given. *error is set.
void assign_by_reference(CalcCompiled* c, ZelVariable* const* variables, const char* text, int field, int context,
                         const char* format, int* error, int* error_position) {
    const bool lone_name = c->steps.size() == 1 && c->steps[0].kind == kPushName && c->steps[0].use == kAsText;
    CalcContext target;
    calc_context_init(&target, text, field, context, CF_TARGET | CF_REFERENCE, CT_OPERATOR, error_position);
    bool ok = run(c, variables, &target, true);
    if (ok && ((calc_type(&target.operands->value) & CALC_REFERENCE_TYPES) == 0 ||
               target.operands->value.v.ref == nullptr)) {
        calc_fail(&target, CALC_E_TARGET, target.operands->position);
        ok = false;
    }
    *error = target.error;
    if (ok && lone_name && format == nullptr) {
        // A lone name, stored without a context and a run of its own.
        store_lone_name(&target, c->steps[0], variables, target.operands->value.v.ref);
        *error = target.error;
    } else if (ok) {
        CalcContext value;
        calc_context_init(&value, text, field, context, CF_VALUE, CT_TERMINATOR, error_position);
        if (run(c, variables, &value)) calc_store_value(&value, target.operands->value.v.ref, value.operands, format);
        *error = value.error;
        calc_context_release(&value);
    }
    calc_context_release(&target);
}

// An assignment to a subscripted target, as calc_math_edit runs it: the
// target's reference in a context of its own, then the value, then the store
// through the reference (calc_store_value); a value that is a lone name is
// stored without a run of its own, and into "name[k]" (see
// subscripted_by_name) without the target's run either. 1 when done, with
// *error set; 0 when a name is no variable of the frame (the caller runs it
// the general way; nothing has run then).
int assign_subscripted(CalcCompiled* c, const char* text, int field, int occurrence, int* error, int* error_position) {
    ZelVariable* variables[kNamesMax];
    if (calc_nesting() >= CALC_NESTING_MAX || !bind(c, variables)) return 0;
    // A text stored the last time is tried first (see CalcCompiled::texts_last).
    if (c->texts_last) [[unlikely]] {
        if (assign_texts_first(c, variables)) {
            *error = 0;
            return 1;
        }
    }
    if ((c->target_quick && assign_subscripted_quick(c, variables)) || (c->item_join && item_join_store(c, variables))) {
        *error = 0;
        return 1;
    }
    // A text into a Zel variable's item.
    if (c->target_quick && site_variable(c, static_cast<size_t>(c->target_steps[0].index)) != nullptr &&
        assign_item_text(c, variables)) {
        *error = 0;
        return 1;
    }
    if (c->quick_only) return 0;
    ++calc_nesting();
    const int context = calc_context_occurrence(field, occurrence);
    if (c->item_join) {
        // A join into an item of anything but a Zel variable (an occurrence
        // of a widget or an entry): the string stored through the target's
        // record as its run would make it, with a context of its own only
        // where the store fails.
        if (const int failure = item_join_store_reference(c, variables, context); failure >= 0) {
            *error = failure > 0 ? store_failure(c, text, field, context, failure, error_position) : 0;
            --calc_nesting();
            return 1;
        }
    }
    const bool lone_name = c->steps.size() == 1 && c->steps[0].kind == kPushName && c->steps[0].use == kAsText;
    int32_t subscript = 0;
    if (lone_name && c->target_steps.size() == 4 && subscripted_by_name(c->target_steps, 0, variables, &subscript)) {
        // "name[k] = v": the target's record as its run would make it (which
        // cannot fail but for memory), and v stored into it.
        const Step& ref = c->target_steps[0];
        const std::string& name = c->refs[static_cast<size_t>(ref.index)];
        CalcRefSite* site = &c->ref_sites[static_cast<size_t>(ref.index)];
        // A text that is no number is stored as the string it is, with a
        // context of its own only where the store fails.
        char copy[REF_VALUE_MAX + 1];
        if (const int failure = lone_text(c->steps[0], variables, copy)
                                    ? calc_subscripted_store_text(name.data(), name.size(), subscript, site, context,
                                                                  copy)
                                    : -1;
            failure >= 0) {
            *error = failure > 0 ? store_failure(c, text, field, context, failure, error_position) : 0;
            --calc_nesting();
            return 1;
        }
        if (ItemRefParse* record = calc_subscripted_record(name.data(), name.size(), subscript, site);
            record != nullptr) {
            CalcContext value;
            calc_context_init(&value, text, field, context, CF_VALUE, CT_TERMINATOR, error_position);
            store_lone_value(&value, c->steps[0], variables, record);
            *error = value.error;
            calc_context_release(&value);
            calc_ref_record_free(record);
            --calc_nesting();
            return 1;
        }
    }
    assign_by_reference(c, variables, text, field, context, nullptr, error, error_position);
    --calc_nesting();
    return 1;
}

// The store of an assignment's value that a run left (see
// calc_compiled_assign) into its target, a variable, with the number format
// (null for none).
[[gnu::always_inline]] inline int assign_store(Run& r, int* error, const char* format = nullptr) {
    if (!r.ready) return 0;
    // A lone reference is resolved to its value before it is stored.
    if (r.ok && calc_resolve(&r.cc, r.cc.operands, CALC_ANY_VALUE) != 0) r.ok = false;
    CalcValue* value = r.ok ? &r.cc.operands->value : nullptr;
    const bool empty_text = r.ok && calc_type(value) == CALC_FIELD_TEXT && value->v.text[0] == '\0';
    if (r.ok) {
        if (int failure = calc_store_prepare(value, false); failure != 0) {
            calc_fail(&r.cc, failure, r.cc.operands->position);
            r.ok = false;
        }
    }
    if (!r.done()) return 0;
    if (r.ok) {
        // From here the store happens: what it answers is the statement's answer.
        ZelVariable* target = r.variables[r.c->target];
        int status = 0;
        int failure = 0;
        char digits[24];
        if (format == nullptr && calc_double_digits(value, digits, sizeof digits)) {
            zel_var_put_whole(target, digits, value->v.real);
        } else if (calc_type(value) == CALC_STRING) {
            // A string is stored as it is, as its store through a reference
            // by the variable's name stores it.
            zel_var_put(target, value->v.text);
        } else {
            ItemRef item;
            fld_ref_init(&item);
            zel_var_item(&item, target);
            failure = calc_store_into(&item, value, empty_text, 0, 0, format, &status);
            fld_ref_free(&item, 0);
        }
        if (failure == 0 && status != 0) failure = CALC_E_TARGET;
        if (failure != 0) calc_fail(&r.cc, failure, r.cc.operands->position);
    }
    *error = r.cc.error;
    return 1;
}

// calc_compiled_assign of a join of calls (c->call_join) into a name: its
// string stored as assign_store stores a string; where a piece does not
// fit, the general steps go on from it (see join_calls). 0 when a name is
// no variable here (the general path runs it).
[[gnu::noinline]] int assign_call_join(CalcCompiled* c, const char* text, int field, int occurrence, int* error,
                                       int* error_position) {
    ZelVariable* variables[kNamesMax];
    if (!bind(c, variables)) return 0;
    CalcValue joined{};
    size_t resume = 0;
    ++calc_nesting();
    const JoinCallsEnd end = join_calls(c, variables, text, calc_context_occurrence(field, occurrence), &joined,
                                        &resume, error, error_position);
    --calc_nesting();
    if (end == JoinCallsEnd::kJoined) {
        // (As a string is stored, its length known.)
        zel_var_put_at(variables[c->target], 0, joined.v.text, resume);
        *error = 0;
    }
    if (end != JoinCallsEnd::kStopped) {
        calc_value_free(&joined);
        return 1;
    }
    CallsStop stop;
    join_calls_stop(c, resume, &joined, &stop);
    calc_value_free(&joined);
    Run r(c, variables, &stop, text, field, occurrence, error_position);
    return assign_store(r, error);
}

// calc_compiled_assign of a lone call (c->lone_call, its names bound to
// variables) made from its site's notes (see lone_call_take): its field
// text stored as assign_store stores it, any other value by the general
// steps; where the site does not take it, the general steps make it.
[[gnu::noinline]] int assign_lone_call(CalcCompiled* c, ZelVariable* const* variables, const char* text, int field,
                                       int occurrence, int* error, int* error_position) {
    CallsStop stop;
    int result = 0;
    ++calc_nesting();
    const int called =
        lone_call_take(c, variables, text, calc_context_occurrence(field, occurrence), &stop, &result, error_position);
    --calc_nesting();
    if (called < 0) {
        *error = result;
        return 1;
    }
    if (called > 0 && calc_type(&stop.text) == CALC_FIELD_TEXT && stop.text.amount_edit == nullptr &&
        field_text_store(variables[c->target], stop.text.v.text, std::strlen(stop.text.v.text))) {
        *error = 0;
        return 1;
    }
    Run r(c, variables, &stop, text, field, occurrence, error_position);
    return assign_store(r, error);
}

// calc_compiled_assign of a value of calls on numbers (see calls_on_numbers):
// run without the calculator's context up to its last step; a whole number
// is stored as its digits, any other value by the general steps.
[[gnu::noinline]] int assign_calls(CalcCompiled** slot, const char* text, int field, int occurrence, int* error,
                                   int* error_position) {
    CalcCompiled* c = *slot;
    ZelVariable* variables[kNamesMax];
    if (calc_nesting() < CALC_NESTING_MAX && bind(c, variables)) {
        if (c->substring_value && substring_store(c, variables)) {
            *error = 0;
            return 1;
        }
        CallsStop stop;
        int result = 0;
        ++calc_nesting();
        const bool failed = run_calls(c, variables, text, calc_context_occurrence(field, occurrence), nullptr, &result,
                                     error_position, &stop);
        --calc_nesting();
        if (failed) {
            *error = result;
            return 1;
        }
        // A whole number, the value of the last step, stored as its digits
        // (as assign_store stores it).
        if (const Held& value = stop.held[0]; stop.resume == c->steps.size() && stop.depth == 1 && !stop.has_text &&
                                              !value.value.is_truth &&
                                              compiled_store_number(variables[c->target], value.value.number)) {
            *error = 0;
            return 1;
        }
        // Field text, the value of the last step, stored as assign_store
        // stores it.
        if (stop.resume == c->steps.size() && stop.depth == 0 && stop.has_text) {
            const bool view = stop.view != nullptr;
            if ((view || (calc_type(&stop.text) == CALC_FIELD_TEXT && stop.text.amount_edit == nullptr)) &&
                field_text_store(variables[c->target], view ? stop.view : stop.text.v.text,
                                 view ? stop.view_length : std::strlen(stop.text.v.text))) {
                *error = 0;
                return 1;
            }
        }
        if (c->lone_call && stop.resume == 0 && stop.depth == 0 && !stop.has_text) {
            // A call of other arguments than numbers.
            return assign_lone_call(c, variables, text, field, occurrence, error, error_position);
        }
        Run r(c, variables, &stop, text, field, occurrence, error_position);
        return assign_store(r, error);
    }
    Run r(slot, text, true, field, occurrence, error_position);
    return assign_store(r, error);
}

}  // namespace

namespace {

// The compiled assignment of calls on numbers in *slot for text, or null
// when it is no such assignment now. The test compiled_make ends with,
// inline: such a text's numbers before a comma are read so while the comma
// is no decimal character.
inline CalcCompiled* calls_compiled(CalcCompiled** slot, const char* text) {
    CalcCompiled* c = *slot;
    if (c == nullptr || c->text != text || !c->usable || c->zero_literal || c->builtin_length ||
        (c->comma_after_number && calc_is_decimal_point(','))) {
        c = compiled_for(slot, text, true);
    }
    return c != nullptr && c->calls_on_numbers ? c : nullptr;
}

// Takes apart the operand of a call pair that begins at step i (see
// CalcCallPair), with the names bound to variables: the step after it, or
// 0 when it does not fit. occurrence as run_calls takes it.
size_t pair_operand_take(const CalcCompiled* c, size_t i, ZelVariable* const* variables, int occurrence,
                         CalcPairOperand* out) {
    const std::vector<Step>& steps = c->steps;
    const size_t count = steps.size();
    if (i >= count || c->numeric_end[i] != 0) return 0;
    const Step& step = steps[i];
    if (step.kind == kPushNumber) {
        out->number = step.number;
        return i + 1;
    }
    if (step.kind == kPushName) {
        out->variable = variables[step.index];
        return i + 1;
    }
    if (step.kind != kPushRef || i + 1 >= count || steps[i + 1].kind != kOpen) return 0;
    const CalcCallSite* site = &c->call_sites[static_cast<size_t>(steps[i + 1].index)];
    if (!call_site_current(site, occurrence) || !call_site_numeric_noted(site)) return 0;
    size_t j = i + 2;
    auto plain = [](const Step& step) { return step.kind == kPushNumber || step.kind == kPushName; };
    for (; j < count && steps[j].kind != kClose; ++j) {
        const Step& argument = steps[j];
        if (const size_t end = c->numeric_end[j]; end != 0) {
            // One operator between two operands, each read as a number (as
            // run_calls reads such an argument by run_quick).
            if (end != j + 3 || !plain(argument) || !plain(steps[j + 1]) || steps[j + 2].kind != kReduce ||
                out->count == CALC_PAIR_ARGUMENTS_MAX) {
                return 0;
            }
            const int a = out->count++;
            out->arguments[a] = argument.kind == kPushName ? variables[argument.index] : nullptr;
            out->numbers[a] = argument.number;
            out->operators[a] = true;
            out->rows[a] = steps[j + 2].row;
            out->seconds[a] = steps[j + 1].kind == kPushName ? variables[steps[j + 1].index] : nullptr;
            out->second_numbers[a] = steps[j + 1].number;
            j = end - 1;
            continue;
        }
        if (argument.kind == kReduce && argument.row == ROW_COMMA) continue;
        if ((argument.kind != kPushNumber && argument.kind != kPushName) || out->count == CALC_PAIR_ARGUMENTS_MAX) return 0;
        out->arguments[out->count] = argument.kind == kPushName ? variables[argument.index] : nullptr;
        out->numbers[out->count++] = argument.number;
    }
    // The value read by an operator as a number (see run_calls).
    if (j == count || steps[j].use != kAsDouble) return 0;
    out->program = zel_call_noted_program(&site->call, out->count, &out->room);
    return out->program != nullptr ? j + 1 : 0;
}

}  // namespace

int calc_compiled_assign_calls(CalcCompiled** slot, const char* text, int field, int occurrence, int* error,
                               int* error_position) {
    if (calls_compiled(slot, text) == nullptr) return 0;
    return assign_calls(slot, text, field, occurrence, error, error_position);
}

int calc_call_pair_prepare(CalcCompiled** slot, const char* text, int field, int occurrence, CalcCallPair* pair) {
    CalcCompiled* c = calls_compiled(slot, text);
    ZelVariable* variables[kNamesMax];
    if (c == nullptr || c->target < 0 || calc_nesting() >= CALC_NESTING_MAX || !bind(c, variables)) return 0;
    const int at = calc_context_occurrence(field, occurrence);
    *pair = CalcCallPair{};
    const size_t middle = pair_operand_take(c, 0, variables, at, &pair->left);
    const size_t last = middle != 0 ? pair_operand_take(c, middle, variables, at, &pair->right) : 0;
    if (last == 0 || last + 1 != c->steps.size() || c->steps[last].kind != kReduce || c->numeric_end[last] != 0) return 0;
    pair->row = c->steps[last].row;
    pair->target = variables[c->target];
    return 1;
}

uint64_t calc_compiled_bound_at(const CalcCompiled* compiled) {
    return compiled != nullptr ? compiled->bound_at : 0;
}

bool calc_compiled_holds(CalcCompiled* compiled) { return compiled != nullptr && compiled_holds(compiled); }

bool calc_compiled_has_calls_on_numbers(const CalcCompiled* compiled) {
    return compiled != nullptr && compiled->calls_on_numbers;
}

int calc_item_store_prepare(CalcCompiled** slot, const char* text, CalcQuickRun* run) {
    *run = CalcQuickRun{};
    CalcCompiled* c = compiled_for(slot, text, true);
    if (c == nullptr || c->calls_on_numbers || c->target_steps.empty() || !(c->target_quick || c->item_join) ||
        calc_nesting() >= CALC_NESTING_MAX) {
        return 0;
    }
    return quick_bind(c, run) ? 1 : 0;
}

int calc_item_store(const CalcQuickRun* run) {
    const CalcCompiled* c = run->compiled;
    // (A target that led to no Zel variable, such as a field's occurrence,
    // goes to calc_compiled_assign at once.)
    if (c == nullptr || site_variable(c, static_cast<size_t>(c->target_steps[0].index)) == nullptr) return 0;
    ZelVariable* const* variables = run->variables;
    // The ways of assign_subscripted that store into a Zel variable's item
    // alone, in its order.
    if (c->texts_last && assign_texts_first(c, variables)) return 1;
    if ((c->target_quick && assign_subscripted_quick(c, variables)) || (c->item_join && item_join_store(c, variables))) {
        return 1;
    }
    return c->target_quick && site_variable(c, static_cast<size_t>(c->target_steps[0].index)) != nullptr &&
                   assign_item_text(c, variables)
               ? 1
               : 0;
}

namespace {

// A number stored into an occurrence of a variable (from 1 to its count)
// with a number format, as calc_store_into stores a number value through
// the occurrence's item: 0, or the failure.
int formatted_store_number(ZelVariable* target, int occurrence, double number, const char* format) {
    ItemRef item;
    fld_ref_init(&item);
    if (zel_var_item_at(&item, target, occurrence) == nullptr) return CALC_E_TARGET;
    CalcValue value{};
    calc_value_set_double(&value, number);
    int status = 0;
    const int failure = calc_store_into(&item, &value, false, 0, 0, format, &status);
    fld_ref_free(&item, 0);
    return failure != 0 ? failure : status != 0 ? CALC_E_TARGET : 0;
}

// An assignment with a number format (see CalcCompiled::formatted), as
// calc_math_edit runs it: the value as the assignment after the format
// computes it, stored through the target's item with the format. With a
// number format, a number value is stored as a double whatever its type
// (an integer, a truth value), so a value on numbers alone is stored from
// the number its run computes. 1 when done, with *error set (its position
// counted from text); 0 when the caller must run it the general way
// (nothing has run then).
[[gnu::noinline]] int assign_formatted(const CalcCompiled* outer, const char* text, int field, int occurrence,
                                       int* error, int* error_position) {
    CalcCompiled* slot = outer->formatted.get();
    const char* rest = outer->formatted_text;
    const char* format = outer->format.c_str();
    CalcCompiled* c = compiled_for(&slot, rest, true);
    if (c == nullptr || c->quick_only || calc_nesting() >= CALC_NESTING_MAX) return 0;
    int done = 0;
    if (c->target >= 0) {
        // A lone name whose text reads as a number is stored from the number
        // (the general steps store its field text as the number it reads as).
        const bool lone_name = c->steps.size() == 1 && c->steps[0].kind == kPushName;
        if (ZelVariable* const* bound = c->numeric || lone_name ? bind_in_place(c) : nullptr; bound != nullptr) {
            if (Quick value{}; lone_name ? quick_operand(c->steps[0], bound, &value.number)
                                         : run_quick(c, 0, c->steps.size(), bound, &value)) {
                const double number = value.is_truth ? (value.number != 0 ? 1 : 0) : value.number;
                const int failure = formatted_store_number(bound[c->target], 1, number, format);
                *error = failure != 0 ? store_failure(c, rest, field, calc_context_occurrence(field, occurrence),
                                                      failure, error_position)
                                      : 0;
                done = 1;
            }
        }
        if (done == 0) {
            Run r(&slot, rest, true, field, occurrence, error_position);
            done = assign_store(r, error, format);
        }
    } else if (!c->target_steps.empty()) {
        ZelVariable* variables[kNamesMax];
        if (bind(c, variables)) {
            // A value on numbers into an occurrence of a Zel variable (see
            // assign_subscripted_quick), stored from its number.
            int item = 0;
            ZelVariable* array = c->target_quick ? target_item(c, variables, &item) : nullptr;
            if (Quick value{};
                array != nullptr && run_steps_quick(c, c->steps.data(), 0, c->steps.size(), variables, &value)) {
                const double number = value.is_truth ? (value.number != 0 ? 1 : 0) : value.number;
                const int failure = formatted_store_number(array, item, number, format);
                *error = failure != 0 ? store_failure(c, rest, field, calc_context_occurrence(field, occurrence),
                                                      failure, error_position)
                                      : 0;
            } else {
                ++calc_nesting();
                assign_by_reference(c, variables, rest, field, calc_context_occurrence(field, occurrence), format,
                                    error, error_position);
                --calc_nesting();
            }
            done = 1;
        }
    }
    if (done != 0 && *error != 0 && error_position != nullptr) *error_position += static_cast<int>(rest - text);
    return done;
}

}  // namespace

namespace {

// The join of an assignment's form with the built-in's lengths (see
// CalcCompiled::reads) stored into its target, as the general steps store
// the string they join; false, with nothing changed, when a piece does not
// fit (a bracket that is no substring of a Zel variable among them).
bool reads_store(CalcCompiled* reads) {
    ZelVariable* variables[kNamesMax];
    if (!bind(reads, variables)) return false;
    if (reads->item_join) return item_join_store(reads, variables);
    char joined[kConcatenationMax + 1];
    size_t length = 0;
    if (reads->joined_reads) {
        if (append_reads_in_place(reads, variables)) return true;
        if (!join_reads(reads, variables, 0, joined, 0, 0, &length)) return false;
    } else if (!join_pieces_from<true>(reads, variables, 0, kConcatenationMax, joined, &length)) {
        return false;
    }
    zel_var_put_at(variables[reads->target], 0, joined, length);
    return true;
}

}  // namespace

int calc_compiled_assign(CalcCompiled** slot, const char* text, int field, int occurrence, int* error,
                         int* error_position) {
    // An assignment with a number format has a compiled form of its own.
    if (const CalcCompiled* c = *slot; c != nullptr ? c->formatted != nullptr : *calc_lex::skip(text) == '%') {
        if (c == nullptr) {
            compiled_make(slot, text, true);
            c = *slot;
        }
        if (c->formatted != nullptr && c->text == text) {
            return assign_formatted(c, text, field, occurrence, error, error_position);
        }
    }
    // Calls on numbers have no quick run: straight to theirs.
    if (const CalcCompiled* c = *slot; c != nullptr && c->calls_on_numbers) {
        return calc_compiled_assign_calls(slot, text, field, occurrence, error, error_position);
    }
    // (A statement compiled before with no quick run goes on at once.)
    if (const CalcCompiled* c = *slot;
        (c == nullptr || c->numeric || c->concatenation || c->joined_numbers || c->joined_items || c->text != text) &&
                                       calc_compiled_assign_quick(slot, text) != 0) {
        *error = 0;
        return 1;
    }
    CalcCompiled* c = compiled_for(slot, text, true);
    if (CalcCompiled* reads = c != nullptr ? c->reads.get() : nullptr;
        reads != nullptr && calc_nesting() < CALC_NESTING_MAX && compiled_holds(reads) && reads_store(reads)) {
        *error = 0;
        return 1;
    }
    if (c != nullptr && !c->target_steps.empty()) return assign_subscripted(c, text, field, occurrence, error, error_position);
    if (c != nullptr && c->lone_item && calc_nesting() < CALC_NESTING_MAX) {
        // One item's field text, stored as the general steps store it.
        ZelVariable* variables[kNamesMax];
        const char* item = nullptr;
        size_t length = 0;
        if (bind(c, variables) && item_view(c, 0, c->steps.size(), variables, &item, &length) &&
            field_text_store(variables[c->target], item, length)) {
            *error = 0;
            return 1;
        }
    }
    if (c != nullptr && c->lone_name && calc_nesting() < CALC_NESTING_MAX) {
        // One name's field text, stored as the general steps store it. (Not
        // a quick run: a loop of numbers copies a name on its registers.)
        ZelVariable* variables[kNamesMax];
        if (bind(c, variables) && name_copy_store(c, variables)) {
            *error = 0;
            return 1;
        }
    }
    if (c != nullptr && c->joined_reads && calc_nesting() < CALC_NESTING_MAX) {
        // The string the general steps would store, as its store stores it.
        // (Counted as a nested evaluation, as the general steps' run is.)
        // The bindings are copied: a read may run a scroll method's code,
        // which may bind this text again for another frame.
        char joined[kConcatenationMax + 1];
        ZelVariable* variables[kNamesMax];
        const bool bound = bind(c, variables);
        ++calc_nesting();
        size_t length = 0;
        const bool appended = bound && append_reads_in_place(c, variables);
        const bool joined_all =
            appended || (bound && join_reads(c, variables, calc_context_occurrence(field, occurrence), joined, 0, 0,
                                             &length));
        --calc_nesting();
        if (joined_all) {
            if (!appended) zel_var_put_at(variables[c->target], 0, joined, length);
            *error = 0;
            return 1;
        }
    }
    if (c != nullptr && c->calls_on_numbers) return assign_calls(slot, text, field, occurrence, error, error_position);
    if (c != nullptr && c->lone_call && c->target >= 0 && calc_nesting() < CALC_NESTING_MAX) {
        ZelVariable* variables[kNamesMax];
        if (bind(c, variables)) return assign_lone_call(c, variables, text, field, occurrence, error, error_position);
    }
    if (c != nullptr && c->call_join && calc_nesting() < CALC_NESTING_MAX) {
        return assign_call_join(c, text, field, occurrence, error, error_position);
    }
    Run r(slot, text, true, field, occurrence, error_position);
    return assign_store(r, error);
}


