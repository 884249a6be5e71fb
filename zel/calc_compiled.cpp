// Compiled statement expressions: the compiler of the expression subset, the
// name bindings and the runs. See calc_compiled.h.
//
// A program is a list of steps in postfix order: push a number, push a
// string, push the text of a bound variable, or reduce a binary operator. A
// run pushes its operands as the scanner would and calls the operator rows'
// own reduce actions, so every conversion and result is the calculator's.
#include "zel/calc_compiled.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "sm_amount.h"
#include "sm_option.h"
#include "zel/calc_engine.h"
#include "zel/calcvalue.h"
#include "zel/zelrec.h"
#include "zel/zelvars.h"

namespace {

enum StepKind : uint8_t { kPushNumber, kPushString, kPushName, kReduce };

// How a name's text is pushed. The calculator converts field text that an
// arithmetic operator or a numeric comparison takes into a number; a text of
// plain decimal digits reads as the same number under every number setting,
// so it is pushed as that number directly.
enum NameUse : uint8_t {
    kAsText,     // field text
    kAsDouble,   // an operand of + - * /: a double
    kAsNumber,   // an operand of a comparison whose other operand is a number or a name: its kind of number
};

struct Step {
    StepKind kind;
    NameUse use;           // kPushName
    int row;               // kReduce: the operator's row
    int index;             // kPushString: into strings; kPushName: into names
    double number;         // kPushNumber
    const char* position;  // where the operand or operator stands in the text
};

struct Name {
    std::string name;
    int hash;
    ZelVariable* variable = nullptr;   // bound while the binding holds
};

}  // namespace

struct CalcCompiled {
    bool usable = false;        // the text is in the compiled subset
    const char* text = nullptr; // the text compiled (a statement's text does not move)
    int target = -1;            // an assignment's target: index into names
    std::vector<Step> steps;
    std::vector<Name> names;
    std::vector<std::string> strings;
    // The binding: the frame and generation it was made for, and whether
    // every name stood for a variable then.
    const ZelFrame* frame = nullptr;
    uint32_t generation = 0;
    bool bound = false;
};

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

const char* skip(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// The binary operator at p: its row and length, or row -1.
int operator_at(const char* p, int* length) {
    struct Op {
        const char* text;
        int row;
    };
    static constexpr Op kOps[] = {
        {"||", ROW_OR}, {"&&", ROW_AND}, {"==", ROW_EQ2}, {"!=", ROW_NE}, {"<=", ROW_LE}, {">=", ROW_GE},
        {"##", ROW_CONCAT}, {"->", -1}, {"+", ROW_ADD}, {"-", ROW_SUB}, {"*", ROW_MUL}, {"/", ROW_DIV},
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

// What may follow a literal directly: a blank, the end or a closing bracket
// (a decimal character, a name character or a base letter would make it
// another token).
bool literal_end(char c) { return c == '\0' || c == ')' || is_blank(c); }

// What may follow a name directly: the calculator's name characters include
// '$', '.' and bytes above 127, which the compiler does not take.
bool name_end(char c) { return c == '\0' || is_blank(c) || (std::strchr(")+-*/<>=!#&|", c) != nullptr); }

bool is_arithmetic(int row) { return row == ROW_ADD || row == ROW_SUB || row == ROW_MUL || row == ROW_DIV; }
bool is_comparison(int row) { return row == ROW_EQ2 || row == ROW_EQ || row == ROW_NE || (row >= ROW_LE && row <= ROW_GT); }

// Marks the names whose text goes straight into an arithmetic operator or
// into a comparison with a number or another name. False when the steps do
// not leave one value.
bool mark_numeric_names(CalcCompiled* c) {
    // Per value on the stack: the step that pushed it (a reduce for a result).
    std::vector<size_t> stack;
    for (size_t i = 0; i < c->steps.size(); ++i) {
        const Step& step = c->steps[i];
        if (step.kind != kReduce) {
            stack.push_back(i);
            continue;
        }
        if (stack.size() < 2) return false;
        Step& right = c->steps[stack.back()];
        stack.pop_back();
        Step& left = c->steps[stack.back()];
        stack.back() = i;
        if (is_arithmetic(step.row)) {
            if (left.kind == kPushName) left.use = kAsDouble;
            if (right.kind == kPushName) right.use = kAsDouble;
        } else if (is_comparison(step.row)) {
            // A number is a literal, a name or an arithmetic result.
            auto numeric = [](const Step& s) {
                return s.kind == kPushNumber || s.kind == kPushName || (s.kind == kReduce && is_arithmetic(s.row));
            };
            if (numeric(left) && numeric(right)) {
                if (left.kind == kPushName) left.use = kAsNumber;
                if (right.kind == kPushName) right.use = kAsNumber;
            }
        }
    }
    return stack.size() == 1;
}

// Compiles the expression from p to the end of the text into c's steps.
// False when the text is outside the subset.
bool compile_expression(CalcCompiled* c, const char* p) {
    struct Pending {
        int row;               // -1 for an open bracket
        const char* position;
    };
    std::vector<Pending> pending;
    bool operand_expected = true;
    auto emit_reduce = [c](const Pending& op) { c->steps.push_back(Step{kReduce, kAsText, op.row, 0, 0, op.position}); };
    for (;;) {
        p = skip(p);
        const char ch = *p;
        if (operand_expected) {
            if (ch == '(') {
                pending.push_back(Pending{-1, p});
                ++p;
                continue;
            }
            if (ch >= '1' && ch <= '9') {
                const char* start = p;
                long value = 0;
                while (is_digit(*p)) value = value * 10 + (*p++ - '0');
                if (p - start > 9 || !literal_end(*p)) return false;
                c->steps.push_back(Step{kPushNumber, kAsText, 0, 0, static_cast<double>(value), start});
            } else if (ch == '"') {
                const char* start = p;
                const char* close = std::strchr(p + 1, '"');
                if (close == nullptr) return false;
                std::string text(p + 1, static_cast<size_t>(close - p - 1));
                if (text.find('\\') != std::string::npos) return false;
                p = close + 1;
                if (!literal_end(*p)) return false;
                c->strings.push_back(std::move(text));
                c->steps.push_back(Step{kPushString, kAsText, 0, static_cast<int>(c->strings.size() - 1), 0, start});
            } else if (is_letter(ch)) {
                const char* start = p;
                while (is_letter(*p) || is_digit(*p)) ++p;
                const size_t length = static_cast<size_t>(p - start);
                if (length > static_cast<size_t>(ZEL_VAR_NAME_MAX) || !name_end(*p)) return false;
                // A name followed by "(", "[", "@", ":", "!" or "->" is a call,
                // a subscript, a scope or a qualifier: not compiled.
                const char* after = skip(p);
                if (*after == '(' || *after == '[' || *after == '@' || *after == ':' ||
                    (after[0] == '!' && after[1] != '=') || (after[0] == '-' && after[1] == '>')) {
                    return false;
                }
                Name name;
                name.name.assign(start, length);
                name.hash = zel_name_hash(name.name.c_str());
                c->names.push_back(std::move(name));
                c->steps.push_back(Step{kPushName, kAsText, 0, static_cast<int>(c->names.size() - 1), 0, start});
            } else {
                return false;
            }
            operand_expected = false;
            continue;
        }
        if (ch == '\0') break;
        if (ch == ')') {
            while (!pending.empty() && pending.back().row >= 0) {
                emit_reduce(pending.back());
                pending.pop_back();
            }
            if (pending.empty()) return false;
            pending.pop_back();
            ++p;
            continue;
        }
        int length = 0;
        const int row = operator_at(p, &length);
        if (row < 0) return false;
        const int input = calc_token_table[row].input_precedence;
        while (!pending.empty() && pending.back().row >= 0 &&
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
        if (pending.back().row < 0) return false;
        emit_reduce(pending.back());
        pending.pop_back();
    }
    return !c->steps.empty() && mark_numeric_names(c);
}

// The compiled form of text in *slot, compiled now when the slot is empty.
// Null when the text is outside the subset.
CalcCompiled* compiled_for(CalcCompiled** slot, const char* text, bool assignment) {
    CalcCompiled* c = *slot;
    if (c == nullptr) {
        c = new CalcCompiled();
        c->text = text;
        const char* p = skip(text);
        if (assignment) {
            // "name = expression": a plain name, then "=" (not "==").
            const char* start = p;
            if (is_letter(*p)) {
                while (is_letter(*p) || is_digit(*p)) ++p;
                const size_t length = static_cast<size_t>(p - start);
                const char* q = skip(p);
                if (length <= static_cast<size_t>(ZEL_VAR_NAME_MAX) && name_end(*p) && q[0] == '=' && q[1] != '=') {
                    Name name;
                    name.name.assign(start, length);
                    name.hash = zel_name_hash(name.name.c_str());
                    c->names.push_back(std::move(name));
                    c->target = 0;
                    c->usable = compile_expression(c, q + 1);
                }
            }
        } else {
            c->usable = compile_expression(c, p);
        }
        if (!c->usable) {
            c->steps.clear();
            c->names.clear();
            c->strings.clear();
        }
        *slot = c;
    }
    // A statement's text stays where it is; any other text is not the one compiled.
    if (!c->usable || c->text != text) return nullptr;
    return c;
}

// Binds every name to the current frame's variable; false when one is no
// variable there.
bool bind(CalcCompiled* c) {
    const ZelFrame* frame = zel_current_frame;
    if (frame == nullptr || (frame->kind & ZEL_FRAME_OUTSIDE) != 0) return false;
    if (c->frame != frame || c->generation != zel_binding_generation) {
        c->frame = frame;
        c->generation = zel_binding_generation;
        c->bound = fld_item_hooks().zel_var_find != nullptr;
        for (Name& name : c->names) {
            name.variable = c->bound ? zel_var_frame_find(name.name.c_str(), name.hash) : nullptr;
            if (name.variable == nullptr) c->bound = false;
        }
    }
    return c->bound;
}

// The text of a variable's first occurrence as a reference reads it: up to
// its first zero byte, trailing blanks dropped.
size_t variable_text(const ZelVariable* variable, const char** text) {
    const char* data = variable->data;
    size_t n = strnlen(data, static_cast<size_t>(variable->size));
    while (n > 0 && data[n - 1] == ' ') --n;
    *text = data;
    return n;
}

// Reads a text of plain decimal digits (an optional "-", at most 15 digits, no
// leading zero but in "0") as the calculator reads it: an integer up to nine
// digits, a double beyond. False for any other text.
bool plain_number(const char* text, size_t length, CalcValue* out) {
    size_t i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative) ++i;
    const size_t digits = length - i;
    if (digits == 0 || digits > 15 || (text[i] == '0' && digits > 1)) return false;
    int64_t value = 0;
    for (; i < length; ++i) {
        if (!is_digit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (digits <= 9) {
        calc_value_set_integer(out, static_cast<int32_t>(value));
    } else {
        calc_value_set_double(out, static_cast<double>(value));
    }
    return true;
}

// Runs the steps in context cc; the result is its one operand. False when a
// step failed (nothing has been changed).
bool run(const CalcCompiled* c, CalcContext* cc) {
    for (const Step& step : c->steps) {
        if (step.kind == kReduce) {
            CalcOperator entry{nullptr, step.row, calc_token_table[step.row].stack_precedence, step.position};
            if (calc_token_table[step.row].reduce(cc, &entry) != 0 || cc->error != 0) return false;
            continue;
        }
        CalcOperand* node = calc_push_operand(cc, step.position);
        if (node == nullptr) return false;
        switch (step.kind) {
            case kPushNumber:
                calc_value_set_double(&node->value, step.number);
                break;
            case kPushString: {
                const std::string& text = c->strings[static_cast<size_t>(step.index)];
                if (calc_value_set_text(&node->value, text.data(), text.size(), CALC_STRING) != 0) return false;
                break;
            }
            default: {
                const char* text = nullptr;
                const size_t length = variable_text(c->names[static_cast<size_t>(step.index)].variable, &text);
                if (step.use != kAsText && plain_number(text, length, &node->value)) {
                    if (step.use == kAsDouble && calc_type(&node->value) == CALC_INTEGER) {
                        calc_value_set_double(&node->value, node->value.v.integer);
                    }
                    break;
                }
                if (calc_value_set_text(&node->value, text, length, CALC_FIELD_TEXT) != 0) return false;
                break;
            }
        }
    }
    return cc->error == 0 && cc->operands != nullptr && cc->operands->next == nullptr;
}

// A double stored into a Zel variable is written by the field number
// formatting with the default decimal places; for a whole number below 1e15
// and no decimal places that text is its digits. True with the digits in out
// then.
bool whole_number_digits(const CalcValue* value, char* out, size_t size) {
    if (calc_type(value) != CALC_DOUBLE) return false;
    const double real = value->v.real;
    if (!(std::fabs(real) < 1e15) || real != std::trunc(real)) return false;
    const int places = opt_get(DECIMAL_PLACES);
    if (places > 0 && places != PLACES_VARIABLE) return false;
    auto written = std::to_chars(out, out + size - 1, static_cast<long long>(real));
    *written.ptr = '\0';
    return true;
}

}  // namespace

void calc_compiled_free(CalcCompiled* compiled) { delete compiled; }

int calc_compiled_value(CalcCompiled** slot, const char* text, CalcValue* target, int* truth) {
    CalcCompiled* c = compiled_for(slot, text, false);
    if (c == nullptr || calc_nesting() >= CALC_NESTING_MAX || !bind(c)) return 0;
    CalcContext cc;
    calc_context_init(&cc, text, 0, 0, CF_VALUE, CT_TERMINATOR, nullptr);
    bool done = run(c, &cc) && calc_value_finish(&cc.operands->value, calc_value_wanted(target)) == 0;
    if (done) *truth = calc_value_deliver(target, &cc.operands->value);
    calc_context_release(&cc);
    return done ? 1 : 0;
}

int calc_compiled_assign(CalcCompiled** slot, const char* text, int* error, int* error_position) {
    CalcCompiled* c = compiled_for(slot, text, true);
    if (c == nullptr || calc_nesting() >= CALC_NESTING_MAX || !bind(c)) return 0;
    CalcContext cc;
    calc_context_init(&cc, text, 0, 0, CF_VALUE, CT_TERMINATOR, error_position);
    bool done = run(c, &cc);
    CalcValue* value = done ? &cc.operands->value : nullptr;
    const bool empty_text = done && calc_type(value) == CALC_FIELD_TEXT && value->v.text[0] == '\0';
    if (done) done = calc_store_prepare(value, false) == 0;
    if (done) {
        // From here the store happens: what it answers is the statement's answer.
        ItemRef item;
        fld_ref_init(&item);
        zel_var_item(&item, c->names[static_cast<size_t>(c->target)].variable);
        int status = 0;
        int failure = 0;
        char digits[24];
        if (whole_number_digits(value, digits, sizeof digits)) {
            status = fld_ref_put(&item, digits);
        } else {
            failure = calc_store_into(&item, value, empty_text, 0, 0, nullptr, &status);
        }
        fld_ref_free(&item, 0);
        if (failure == 0 && status != 0) failure = CALC_E_TARGET;
        *error = failure != 0 ? calc_fail(&cc, failure, cc.operands->position) : 0;
    }
    calc_context_release(&cc);
    return done ? 1 : 0;
}
