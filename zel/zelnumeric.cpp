// Numeric procedures: the compiler of a procedure's statements into a
// program on doubles, the binding of its call names and the run. See
// zelnumeric.h.
#include "zel/zelnumeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/textutil.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/ldb.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "sm_option.h"
#include "zel/calc_engine.h"
#include "zel/calc_lex.h"
#include "zel/calc_quick.h"
#include "zel/calcvalue.h"
#include "zel/ufncall.h"
#include "zel/zelexec.h"
#include "zel/zelrec.h"
#include "zel/zelvars.h"

namespace {

// A program works on registers: the procedure's parameters, then its
// literals, then the values its expressions keep while they are computed.
// Each operator names the registers of its operands and of its value.
enum Code : uint8_t {
    // c = a op b, as calc_numbers_reduce computes it (a comparison gives 1 or 0).
    kAdd, kSub, kMul, kDiv, kEq, kEq2, kNe, kLt, kLe, kGt, kGe,
    // c = a op b on truth values, as calc_reduce_quick computes it.
    kAnd, kOr,
    // c = a & b or a | b, as calc_numbers_reduce computes it (whole numbers
    // only: the run gives up on any other).
    kBitAnd, kBitOr,
    // Parameter or local c = a op b (+ - * /): the operator's value stored
    // as kStore stores it.
    kAddStore, kSubStore, kMulStore, kDivStore,
    // A comparison of a and b: false goes to c.
    kIfNotEq, kIfNotEq2, kIfNotNe, kIfNotLt, kIfNotLe, kIfNotGt, kIfNotGe,
    kIfFalse,     // the truth value a false: go to c
    kJump,        // go to c
    kCall,        // c = the value of callee a called with the b registers of args
    kStore,       // parameter or local c = a
    kMove,        // c = a (a for loop's step, kept while the loop runs)
    kStep,        // a for loop's step a added to its parameter c
    kReturn,      // the procedure's value is a
    kReturnZero,  // the procedure's value is 0 (a return without a value, or the end)
};

struct Instruction {
    Code code;
    int16_t args[ZEL_FRAME_DECLARED_MAX];   // kCall: the registers of the arguments
    int a;
    int b;
    int c;
};

// The codes of an operator row, and of its comparison's branch; -1 for none.
int row_code(int row) {
    switch (row) {
        case ROW_ADD: return kAdd;
        case ROW_SUB: return kSub;
        case ROW_MUL: return kMul;
        case ROW_DIV: return kDiv;
        case ROW_EQ: return kEq;
        case ROW_EQ2: return kEq2;
        case ROW_NE: return kNe;
        case ROW_LT: return kLt;
        case ROW_LE: return kLe;
        case ROW_GT: return kGt;
        case ROW_GE: return kGe;
        case ROW_AND: return kAnd;
        case ROW_OR: return kOr;
        case ROW_BIT_AND: return kBitAnd;
        case ROW_BIT_OR: return kBitOr;
        default: return -1;
    }
}
Code branch_code(Code comparison) { return static_cast<Code>(comparison - kEq + kIfNotEq); }
bool is_comparison_code(Code code) { return code >= kEq && code <= kGe; }

// Values an expression keeps at once, and literals a program holds; one that
// needs more is not numeric.
constexpr size_t kStackMax = 32;
constexpr size_t kLiteralsMax = 32;
// Registers of a program at most.
constexpr size_t kHeldMax = 8;   // for loops nested, each holding its step
// Parameters and locals of a program together (a bit each in the compiler's
// set of names known to hold a number).
constexpr size_t kNamesMax = 24;
static_assert(kNamesMax <= 32, "one bit each in a 32-bit set");
constexpr size_t kRegistersMax = kNamesMax + kLiteralsMax + kStackMax + kHeldMax;
static_assert(kRegistersMax == ZEL_NUMERIC_REGISTERS);
// While compiled, a register is a parameter's number, kLiteral plus a
// literal's, kValue plus a place on the expression's stack, or kHeld plus a
// for loop's nesting; the program's registers are numbered once it is
// compiled.
constexpr int kLiteral = 1000;
constexpr int kValue = 2000;
constexpr int kHeld = 3000;
// Call brackets open at once in an expression, as the compiled expressions take them.
constexpr int kCallBracketsMax = 16;
// Nesting of bodies a procedure may have.
constexpr int kNestingMax = 64;

// What a binding's answers depend on besides the variables (see zelnumeric.h).
struct World {
    uint64_t modules = 0;
    const ZelProcedure* list = nullptr;
    uint64_t installed = 0;
    uint64_t names = 0;
    int32_t ldb = 0;
    const void* screen = nullptr;
    int32_t occurrence = 0;   // the calling frame's context occurrence, at which names were looked up
    bool operator==(const World&) const = default;
};

// A run gave up inside the general way of a call whose run gave up.
int pauses = 0;
// Bumped for every binding, so that a procedure is bound once in it.
uint64_t binding_passes = 0;
// Calls done by numeric runs.
unsigned long runs_done = 0;

}  // namespace

struct ZelNumeric {
    std::vector<Instruction> code;
    int parameters = 0;
    int locals = 0;                 // the registers after the parameters: the locals of its vars statements
    std::vector<double> literals;   // the registers after the locals
    bool double_result = false;
    // A call name with its count of arguments, and the program bound to it.
    struct Callee {
        std::string name;
        int hash = 0;
        int arguments = 0;
        ZelNumeric* bound = nullptr;
    };
    std::vector<Callee> callees;
    bool comma_after_number = false;   // a literal followed by ",": read so while "," is no decimal character
    bool zero_literal = false;         // a lone "0": read so while octal numbers are off
    // The binding: the world it was made in (kept: it may be reused while
    // the world is the same), its answer, and the pass that made it.
    bool kept = false;
    World world;
    bool bound = false;
    uint64_t pass = 0;
    // For a procedure a run enters: the call names of every program the run
    // can reach (each once), for the look at the variables on each entry,
    // and whether any of those programs reads a literal as above.
    std::vector<const Callee*> reached;
    bool reached_comma = false;
    bool reached_zero = false;
    bool reach_made = false;   // reached is made for the binding
    // A binding that failed on a name of the procedure list that is no
    // numeric procedure of the call's arguments (or none at all) fails in
    // every world with that list while the modules stay: the list and the
    // modules' generation it failed at, so that a call pays nothing more.
    const ZelProcedure* refused_list = nullptr;
    uint64_t refused_modules = 0;
};

namespace {

// ---- The compiler -------------------------------------------------------------------------------


class Compiler {
public:
    Compiler(ZelNumeric* program, const char* const* names, int count)
        : program_(program), parameters_(count), assigned_((1u << count) - 1u) {
        for (int k = 0; k < count; ++k) names_.emplace_back(names[k]);
    }

    // Compiles the statements from s to the end of the procedure.
    bool statements(ZelStatement* s) {
        while (s != nullptr) {
            s = unit(s, 0);
            if (!ok_) return false;
        }
        emit(kReturnZero);
        jumps_threaded();
        return registers();
    }

private:
    ZelNumeric* program_;
    // The registers of names: the parameters, then the locals as their vars
    // statements declare them.
    std::vector<std::string> names_;
    int parameters_;
    // The names that hold a number where the unit being compiled runs: the
    // parameters, and each local once a store into it has run on every way
    // there (a local is empty text until then, which the program does not
    // read).
    uint32_t assigned_;
    bool ok_ = true;
    size_t values_most_ = 0;   // the most values an expression kept at once
    // The loops around the unit being compiled, innermost last: the first
    // instruction of the head's condition and the breaks to be pointed past
    // the loop.
    struct Loop {
        int head;
        std::vector<int> breaks;
        int variable = -1;   // a for loop's parameter, and the register of its step
        int step = -1;
    };
    size_t held_most_ = 0;   // the for loops nested at most
    std::vector<Loop> loops_;

    int emit(Code code, int a = 0, int b = 0, int c = 0) {
        program_->code.push_back(Instruction{code, {}, a, b, c});
        return static_cast<int>(program_->code.size()) - 1;
    }
    int here() const { return static_cast<int>(program_->code.size()); }

    // Parameter or local k = the value in register reg: an arithmetic
    // operator computed last into that value stores it itself.
    void store(int reg, int k) {
        if (reg >= kValue && reg < kHeld && !program_->code.empty()) {
            Instruction& last = program_->code.back();
            if (last.c == reg && last.code >= kAdd && last.code <= kDiv) {
                last.code = static_cast<Code>(kAddStore + (last.code - kAdd));
                last.c = k;
                return;
            }
        }
        emit(kStore, reg, 0, k);
    }

    // The register of a parameter or of a local declared so far, or -1.
    int parameter(const char* name, size_t length) const {
        for (size_t k = 0; k < names_.size(); ++k) {
            if (names_[k].size() == length && std::memcmp(names_[k].data(), name, length) == 0) return static_cast<int>(k);
        }
        return -1;
    }
    bool assigned(int k) const { return (assigned_ >> k & 1u) != 0; }

    // The body of an if, else if or loop, which may not run: what it stores
    // into a local is not known to hold after it.
    ZelStatement* body(ZelStatement* s, int nesting) {
        const uint32_t before = assigned_;
        ZelStatement* after = unit(s, nesting);
        assigned_ = before;
        return after;
    }

    // A vars statement of plain names, each a new local of the procedure
    // (not a parameter, not declared before): its registers follow the
    // parameters. Run once at the procedure's outer level, it declares each
    // empty, which the program does not read before a store.
    bool declare_locals(const char* p) {
        for (;;) {
            p = calc_lex::skip(p);
            const char* start = p;
            if (!calc_lex::is_letter(*p)) return fail();
            while (calc_lex::is_letter(*p) || calc_lex::is_digit(*p)) ++p;
            const size_t length = static_cast<size_t>(p - start);
            if (length > static_cast<size_t>(ZEL_VAR_NAME_MAX) || parameter(start, length) >= 0 ||
                names_.size() >= kNamesMax) {
                return fail();
            }
            names_.emplace_back(start, length);
            p = calc_lex::skip(p);
            if (*p == '\0') return true;
            if (*p != ',') return fail();
            ++p;
        }
    }

    // The register of a literal.
    int literal(double number) {
        std::vector<double>& literals = program_->literals;
        for (size_t k = 0; k < literals.size(); ++k) {
            if (literals[k] == number) return kLiteral + static_cast<int>(k);
        }
        literals.push_back(number);
        return kLiteral + static_cast<int>(literals.size()) - 1;
    }

    int callee(const std::string& name, int arguments) {
        std::vector<ZelNumeric::Callee>& callees = program_->callees;
        for (size_t k = 0; k < callees.size(); ++k) {
            if (callees[k].name == name && callees[k].arguments == arguments) return static_cast<int>(k);
        }
        callees.push_back(ZelNumeric::Callee{name, zel_name_hash(name.c_str()), arguments, nullptr});
        return static_cast<int>(callees.size()) - 1;
    }

    bool fail() {
        ok_ = false;
        return false;
    }

    // A jump or a branch to a jump goes where that one goes (a branch taken
    // past an else, onto the end of a loop's body, goes to its head).
    void jumps_threaded() {
        std::vector<Instruction>& code = program_->code;
        const auto count = static_cast<int>(code.size());
        for (Instruction& in : code) {
            if (in.code != kJump && in.code != kIfFalse && !(in.code >= kIfNotEq && in.code <= kIfNotGe)) continue;
            // (Each hop goes to a jump: a chain longer than the code is a
            // loop of jumps, left as it is.)
            for (int hops = 0; hops < count && in.c >= 0 && in.c < count && code[static_cast<size_t>(in.c)].code == kJump;
                 ++hops) {
                in.c = code[static_cast<size_t>(in.c)].c;
            }
        }
    }

    // Numbers the registers: the parameters and locals, the literals, the
    // values, the for loops' steps.
    bool registers() {
        const int parameters = static_cast<int>(names_.size());
        program_->locals = parameters - parameters_;
        const int literals = static_cast<int>(program_->literals.size());
        if (program_->literals.size() > kLiteralsMax || values_most_ > kStackMax || held_most_ > kHeldMax) return false;
        const int values = static_cast<int>(values_most_);
        auto number = [&](int r) {
            if (r >= kHeld) return parameters + literals + values + (r - kHeld);
            if (r >= kValue) return parameters + literals + (r - kValue);
            if (r >= kLiteral) return parameters + (r - kLiteral);
            return r;
        };
        for (Instruction& in : program_->code) {
            switch (in.code) {
                case kIfFalse:
                case kReturn: in.a = number(in.a); break;
                case kStore: in.a = number(in.a); break;
                case kMove:
                case kStep:
                    in.a = number(in.a);
                    in.c = number(in.c);
                    break;
                case kCall:
                    for (int k = 0; k < in.b; ++k) in.args[k] = static_cast<int16_t>(number(in.args[k]));
                    in.c = number(in.c);
                    break;
                case kJump:
                case kReturnZero: break;
                default:
                    in.a = number(in.a);
                    in.b = number(in.b);
                    if (in.code <= kBitOr) in.c = number(in.c);
                    break;
            }
        }
        return true;
    }

    // The unit that begins at s (a statement, a braced group or an if chain
    // with its bodies), as the code array takes it; the statement after it.
    ZelStatement* unit(ZelStatement* s, int nesting) {
        if (!ok_ || s == nullptr || nesting > kNestingMax || s->colons != 0) {
            fail();
            return nullptr;
        }
        const char* text = calc_lex::skip(s->text);
        switch (s->type) {
            case ZS_BLOCK_OPEN: {
                ZelStatement* p = s->next;
                while (ok_ && p != nullptr && p->type != ZS_BLOCK_CLOSE) p = unit(p, nesting + 1);
                if (!ok_ || p == nullptr) {
                    fail();
                    return nullptr;
                }
                return p->next;
            }
            case ZS_IF: return if_chain(s, nesting);
            case ZS_WHILE: return loop(s, nesting);
            case ZS_FOR: return for_loop(s, text, nesting);
            case ZS_BREAK: {
                // "break n" leaves the n-th loop around it.
                long count = 1;
                if (*text != '\0') {
                    const char* p = text;
                    count = txt_strtol(&p, 10);
                    if (count < 1) count = 1;
                }
                if (count > static_cast<long>(loops_.size())) {
                    fail();
                    return nullptr;
                }
                loops_[loops_.size() - static_cast<size_t>(count)].breaks.push_back(emit(kJump));
                return s->next;
            }
            case ZS_NEXT:
                if (loops_.empty()) {
                    fail();
                    return nullptr;
                }
                // A for loop steps first.
                if (loops_.back().variable >= 0) emit(kStep, loops_.back().step, 0, loops_.back().variable);
                emit(kJump, 0, 0, loops_.back().head);
                return s->next;
            case ZS_RETURN:
                if (*text == '\0') {
                    emit(kReturnZero);
                } else if (Value value{}; expression(text, &value) && !value.truth) {
                    emit(kReturn, value.reg);
                } else {
                    fail();
                }
                return s->next;
            case ZS_VARS:
                if (nesting != 0 || !declare_locals(text)) {
                    fail();
                    return nullptr;
                }
                return s->next;
            case ZS_MATH: {
                // "name = expression" into a parameter or a local.
                const char* start = text;
                const char* p = text;
                while (calc_lex::is_letter(*p) || calc_lex::is_digit(*p)) ++p;
                const int k = calc_lex::is_letter(*start) && calc_lex::name_end(*p)
                                  ? parameter(start, static_cast<size_t>(p - start))
                                  : -1;
                const char* equals = calc_lex::skip(p);
                Value value{};
                if (k < 0 || equals[0] != '=' || equals[1] == '=' || !expression(equals + 1, &value) || value.truth) {
                    fail();
                    return nullptr;
                }
                store(value.reg, k);
                assigned_ |= 1u << k;
                return s->next;
            }
            default: fail(); return nullptr;
        }
    }

    // A while loop with its body: the condition at its head, the body, back
    // to the head; break goes past it, next to the head.
    ZelStatement* loop(ZelStatement* s, int nesting, int variable = -1, int step = -1) {
        const int head = here();
        const int branch = condition(s);
        loops_.push_back(Loop{head, {}, variable, step});
        ZelStatement* after = body(s->next, nesting + 1);
        if (!ok_) return nullptr;
        if (variable >= 0) emit(kStep, step, 0, variable);
        emit(kJump, 0, 0, head);
        program_->code[static_cast<size_t>(branch)].c = here();
        for (const int b : loops_.back().breaks) program_->code[static_cast<size_t>(b)].c = here();
        loops_.pop_back();
        return after;
    }

    // A for loop: "name = value" into a parameter, its step (the next
    // statement; 1 when empty) kept in a register, then the loop of its
    // while statement, whose body's end and next add the step.
    ZelStatement* for_loop(ZelStatement* s, const char* text, int nesting) {
        ZelStatement* step = s->next;
        ZelStatement* head = step != nullptr ? step->next : nullptr;
        const char* p = text;
        while (calc_lex::is_letter(*p) || calc_lex::is_digit(*p)) ++p;
        const int k =
            calc_lex::is_letter(*text) && calc_lex::name_end(*p) ? parameter(text, static_cast<size_t>(p - text)) : -1;
        const char* equals = calc_lex::skip(p);
        Value value{};
        if (step == nullptr || step->type != ZS_STEP || step->colons != 0 || head == nullptr || head->type != ZS_WHILE ||
            head->colons != 0 || k < 0 || equals[0] != '=' || equals[1] == '=' || !expression(equals + 1, &value) ||
            value.truth) {
            fail();
            return nullptr;
        }
        emit(kStore, value.reg, 0, k);
        assigned_ |= 1u << k;
        const char* step_text = calc_lex::skip(step->text);
        Value by{};
        if (*step_text == '\0') {
            by = Value{false, literal(1.0)};
        } else if (!expression(step_text, &by) || by.truth) {
            fail();
            return nullptr;
        }
        const int held = kHeld + static_cast<int>(loops_.size());
        held_most_ = std::max(held_most_, loops_.size() + 1);
        emit(kMove, by.reg, 0, held);
        return loop(head, nesting, k, held);
    }

    // An if with its body and the else if and else branches after it.
    ZelStatement* if_chain(ZelStatement* s, int nesting) {
        std::vector<int> jumps;
        int pending = condition(s);
        ZelStatement* after = body(s->next, nesting + 1);
        bool closed = false;
        while (ok_ && !closed && after != nullptr && (after->type == ZS_ELSE_IF || after->type == ZS_ELSE)) {
            if (after->colons != 0) {
                fail();
                return nullptr;
            }
            jumps.push_back(emit(kJump));
            program_->code[static_cast<size_t>(pending)].c = here();
            if (after->type == ZS_ELSE_IF) {
                pending = condition(after);
            } else {
                pending = -1;
                closed = true;
            }
            after = body(after->next, nesting + 1);
        }
        if (!ok_) return nullptr;
        if (pending >= 0) program_->code[static_cast<size_t>(pending)].c = here();
        for (const int j : jumps) program_->code[static_cast<size_t>(j)].c = here();
        return after;
    }

    // The condition of an if or else if: its branch when false. A comparison
    // computed last becomes the branch itself.
    int condition(ZelStatement* s) {
        Value value{};
        if (!expression(calc_lex::skip(s->text), &value) || !value.truth) {
            fail();
            return emit(kIfFalse);
        }
        Instruction& last = program_->code.back();
        if (is_comparison_code(last.code) && last.c == value.reg) {
            last.code = branch_code(last.code);
            return here() - 1;
        }
        return emit(kIfFalse, value.reg);
    }

    // A value of an expression: its register, and whether it is a truth value.
    struct Value {
        bool truth;
        int reg;
    };

    // Compiles the expression from p to the end of its text into *out.
    // False when it is not numeric.
    bool expression(const char* p, Value* out) {
        constexpr int kGroupBracket = -1;
        constexpr int kCallBracket = -2;
        struct Pending {
            int row;            // an operator's row, kGroupBracket or kCallBracket
            size_t values = 0;  // kCallBracket: the values on the stack below its arguments
            std::string name;   // kCallBracket: the name called
        };
        std::vector<Pending> pending;
        std::vector<Value> values;   // the expression's stack
        int calls_open = 0;
        bool operand_expected = true;
        auto push_value = [&](Value value) {
            values.push_back(value);
            values_most_ = std::max(values_most_, values.size());
            return values.size() <= kStackMax;
        };
        // Emits the operator of row on the two values on top, when their kinds fit it.
        auto reduce = [&](int row) {
            const int code = row_code(row);
            if (values.size() < 2 || code < 0) return false;
            const Value right = values.back();
            values.pop_back();
            const Value left = values.back();
            values.pop_back();
            if (row == ROW_AND || row == ROW_OR) {
                if (!left.truth || !right.truth) return false;
            } else if (left.truth || right.truth) {
                return false;
            }
            const int reg = kValue + static_cast<int>(values.size());
            emit(static_cast<Code>(code), left.reg, right.reg, reg);
            return push_value(Value{code >= kEq && code <= kOr, reg});
        };
        // Reduces the operators down to the innermost bracket.
        auto reduce_to_bracket = [&]() {
            while (!pending.empty() && pending.back().row >= 0) {
                if (!reduce(pending.back().row)) return false;
                pending.pop_back();
            }
            return true;
        };
        for (;;) {
            p = calc_lex::skip(p);
            const char ch = *p;
            if (operand_expected) {
                Value operand{false, 0};
                if (ch == '(') {
                    pending.push_back(Pending{kGroupBracket, 0, {}});
                    ++p;
                    continue;
                }
                if (ch == '0' && calc_lex::number_end(p[1])) {
                    // A lone "0".
                    program_->zero_literal = true;
                    if (p[1] == ',') program_->comma_after_number = true;
                    operand.reg = literal(0.0);
                    ++p;
                } else if (calc_lex::is_digit(ch)) {
                    double number = 0;
                    if (!calc_lex::number_literal(p, &p, &number)) return fail();
                    if (*p == ',') program_->comma_after_number = true;
                    operand.reg = literal(number);
                } else if (calc_lex::is_letter(ch)) {
                    const char* start = p;
                    while (calc_lex::is_letter(*p) || calc_lex::is_digit(*p)) ++p;
                    const size_t length = static_cast<size_t>(p - start);
                    if (length > static_cast<size_t>(ZEL_VAR_NAME_MAX) || !calc_lex::name_end(*p)) return fail();
                    const char* after = calc_lex::skip(p);
                    const int k = parameter(start, length);
                    if (*after == '(') {
                        // A call, unless the name is a parameter (a substring of its text).
                        if (k >= 0 || *calc_lex::skip(after + 1) == ')' || ++calls_open > kCallBracketsMax)
                            return fail();
                        pending.push_back(Pending{kCallBracket, values.size(), std::string(start, length)});
                        p = after + 1;
                        continue;
                    }
                    if (k < 0 || !assigned(k)) return fail();
                    operand.reg = k;
                } else {
                    return fail();
                }
                if (!push_value(operand)) return fail();
                operand_expected = false;
                continue;
            }
            if (ch == '\0') break;
            if (ch == ')') {
                if (!reduce_to_bracket() || pending.empty()) return fail();
                Pending bracket = std::move(pending.back());
                pending.pop_back();
                ++p;
                if (bracket.row == kCallBracket) {
                    const size_t arguments = values.size() - bracket.values;
                    if (arguments == 0 || arguments > static_cast<size_t>(ZEL_FRAME_DECLARED_MAX)) return fail();
                    const int reg = kValue + static_cast<int>(bracket.values);
                    const int at = emit(kCall, callee(bracket.name, static_cast<int>(arguments)),
                                        static_cast<int>(arguments), reg);
                    for (size_t k = 0; k < arguments; ++k) {
                        const Value& argument = values[bracket.values + k];
                        if (argument.truth) return fail();
                        program_->code[static_cast<size_t>(at)].args[k] = static_cast<int16_t>(argument.reg);
                    }
                    values.resize(bracket.values);
                    if (!push_value(Value{false, reg})) return fail();
                    --calls_open;
                }
                continue;
            }
            if (ch == ',') {
                // Only between the arguments of a call.
                if (!reduce_to_bracket() || pending.empty() || pending.back().row != kCallBracket) return fail();
                ++p;
                operand_expected = true;
                continue;
            }
            int length = 0;
            const int row = calc_lex::operator_at(p, &length);
            if (row < 0) return fail();
            const int input = calc_token_table[row].input_precedence;
            while (!pending.empty() && pending.back().row >= 0 &&
                   calc_token_table[pending.back().row].stack_precedence >= input) {
                if (!reduce(pending.back().row)) return fail();
                pending.pop_back();
            }
            pending.push_back(Pending{row, 0, {}});
            p += length;
            operand_expected = true;
        }
        if (operand_expected) return fail();
        if (!reduce_to_bracket() || !pending.empty() || values.size() != 1) return fail();
        *out = values[0];
        return true;
    }
};

// The numeric program of procedure, made on its first look; null when it is
// not numeric.
ZelNumeric* program_of(ZelProcedure* procedure) {
    if (procedure->numeric_state != 0) return procedure->numeric;
    procedure->numeric_state = -1;
    const int kind = procedure->flags & ZEL_PROC_RESULT_MASK;
    ZelStatement* header = procedure->statements;
    if ((kind != ZEL_RESULT_INT && kind != ZEL_RESULT_DOUBLE) || header == nullptr || header->type != ZS_PARMS_DEREF) {
        return nullptr;
    }
    // Only statements a numeric program may hold, so that the header is
    // noted as the code array's compilation notes it (a procedure that
    // declares nothing else but plain locals).
    for (const ZelStatement* s = header->next; s != nullptr; s = s->next) {
        const int type = s->type;
        if (type != ZS_IF && type != ZS_ELSE_IF && type != ZS_ELSE && type != ZS_BLOCK_OPEN &&
            type != ZS_BLOCK_CLOSE && type != ZS_RETURN && type != ZS_MATH && type != ZS_WHILE && type != ZS_BREAK &&
            type != ZS_NEXT && type != ZS_FOR && type != ZS_STEP && type != ZS_VARS) {
            return nullptr;
        }
    }
    zel_header_note(header, txt_skip_blanks(header->text));
    const char* names[ZEL_FRAME_DECLARED_MAX];
    const int count = zel_header_slot_names(header, names);
    if (count == 0) return nullptr;
    auto program = std::make_unique<ZelNumeric>();
    program->parameters = count;
    program->double_result = kind == ZEL_RESULT_DOUBLE;
    if (!Compiler(program.get(), names, count).statements(header->next)) return nullptr;
    procedure->numeric = program.release();
    procedure->numeric_state = 1;
    return procedure->numeric;
}

// ---- Binding ----------------------------------------------------------------------------------

World world_now(const ZelProcedure* list, const ScreenRecord* screen, int occurrence) {
    return World{zel_modules_generation, list, inst_lists_generation, scr_names_generation, ldb_generation(), screen,
                 occurrence};
}

// Whether the current screen's names are found as the call sites' notes
// take them (through its index, without groups): only then are answers
// about fields kept, and a run tried.
bool screen_keeps_answers(const ScreenRecord* screen) {
    return screen == nullptr || (screen->named_field_count >= 0 && screen->group_table_size <= 1);
}

// Whether "name(" is a substring of an item found by the plain name at the
// context's occurrence, not a call.
bool names_an_item(const std::string& name, int occurrence) {
    ItemRefParse record{};
    record.name_kind = REF_PARSE_NAME;
    std::memcpy(record.name, name.c_str(), name.size() + 1);
    return calc_item_exists(&record, occurrence);
}

struct Binding {
    ZelProcedure* list;
    World world;                // with the calling frame's context occurrence, as calc_context_occurrence gives it
    uint64_t pass;
    bool transient = false;     // a variable took a name: nothing is kept
    bool structural = false;    // a name of the list is no numeric procedure of its call
    std::vector<ZelNumeric*> touched;
};

// Binds program's callees in the module list, and theirs: false when a name
// is not a call of a numeric procedure of the list with as many parameters
// as the call has arguments.
bool numeric_bind(ZelNumeric* program, Binding* b) {
    if (program->pass == b->pass) return program->bound;   // bound, or being bound, in this pass
    if (program->kept && program->world == b->world) {
        if (!program->bound && program->refused_list == b->list && program->refused_modules == b->world.modules) {
            b->structural = true;
        }
        return program->bound;
    }
    program->pass = b->pass;
    program->bound = true;   // while its callees are bound (a callee may call it)
    program->kept = false;
    b->touched.push_back(program);
    for (ZelNumeric::Callee& callee : program->callees) {
        callee.bound = nullptr;
        // A variable of the name would make "name(" a substring: the calling
        // frame's variables are looked at again on every entry.
        if (zel_var_name_seen(callee.name.c_str(), callee.hash)) {
            b->transient = true;
            return program->bound = false;
        }
        const InstalledFunction* function = ufn_lookup(IK_CONTROL_FUNCS, callee.name.c_str());
        ZelProcedure* found = zel_procedure_find(b->list, callee.name.c_str());
        ZelNumeric* target = found != nullptr ? program_of(found) : nullptr;
        if (target == nullptr || target->parameters != callee.arguments) b->structural = true;
        if (function == nullptr || function->state != IS_NOT_INSTALLED || target == nullptr ||
            target->parameters != callee.arguments || names_an_item(callee.name, b->world.occurrence)) {
            return program->bound = false;
        }
        callee.bound = target;
        if (!numeric_bind(target, b)) return program->bound = false;
    }
    return true;
}

// The call names and literals of every program reachable from program.
void reach(ZelNumeric* entry) {
    entry->reach_made = true;
    entry->reached.clear();
    entry->reached_comma = false;
    entry->reached_zero = false;
    std::vector<ZelNumeric*> seen{entry};
    for (size_t k = 0; k < seen.size(); ++k) {
        const ZelNumeric* p = seen[k];
        entry->reached_comma = entry->reached_comma || p->comma_after_number;
        entry->reached_zero = entry->reached_zero || p->zero_literal;
        for (const ZelNumeric::Callee& callee : p->callees) {
            bool listed = false;
            for (const ZelNumeric::Callee* c : entry->reached) listed = listed || c->name == callee.name;
            if (!listed) entry->reached.push_back(&callee);
            bool known = false;
            for (const ZelNumeric* q : seen) known = known || q == callee.bound;
            if (!known) seen.push_back(callee.bound);
        }
    }
}

// Whether program's run may start now from the calling frame: bound in the
// world as it is, every name reached still a call.
bool ready(ZelNumeric* program, const ZelFrame* caller) {
    if (inst_unknown_name_hook != nullptr || !zel_var_hooks_installed()) return false;
    // Answers about fields are kept only where the call sites keep theirs.
    const ScreenRecord* screen = scr_current();
    if (!screen_keeps_answers(screen)) return false;
    const World world = world_now(caller->procedures, screen,
                                  calc_context_occurrence(caller->context_field, caller->context_occurrence));
    if (!(program->kept && program->world == world)) {
        Binding b{caller->procedures, world, ++binding_passes, false, false, {}};
        const bool bound = numeric_bind(program, &b);
        // A pass that failed leaves nothing kept but its entry's own answer
        // (a program it touched may be sound on its own).
        for (ZelNumeric* p : b.touched) {
            p->kept = bound;
            p->world = world;
            p->pass = 0;
        }
        program->kept = !b.transient;
        program->bound = bound;
        if (!bound && b.structural) {
            program->refused_list = world.list;
            program->refused_modules = world.modules;
        }
        if (!bound) return false;
        for (ZelNumeric* p : b.touched) p->reach_made = false;
    }
    if (!program->bound) return false;
    if (!program->reach_made) reach(program);
    if (program->reached_comma && calc_is_decimal_point(',')) return false;
    if (program->reached_zero && opt_get(OCTAL_SUPPORT) == 1) return false;
    for (const ZelNumeric::Callee* callee : program->reached) {
        if (zel_var_name_seen(callee->name.c_str(), callee->hash)) return false;
    }
    return true;
}

// ---- The run ---------------------------------------------------------------------------------

// The value a procedure's return delivers of number into its result kind.
inline bool delivered(const ZelNumeric* program, double number, double* out) {
    return zel_numeric_delivered(program->double_result, number, out);
}

// Runs program with its registers (the parameters filled) at nesting level
// (1 for the call entered), below which room levels are allowed: false when
// it gave up.
bool numeric_run(const ZelNumeric* program, double* r, int level, int room, double* out) {
    if (!program->literals.empty()) {
        std::memcpy(r + program->parameters + program->locals, program->literals.data(),
                    program->literals.size() * sizeof(double));
    }
    const Instruction* code = program->code.data();
    const Instruction* in = code;
    // An operator on two numbers, or a comparison's branch, as the
    // calculator's numeric runs compute it.
#define ZEL_NUMERIC_OPERATOR(CODE, ROW)                                       \
    case CODE: {                                                              \
        CalcQuick value{};                                                    \
        if (!calc_numbers_reduce(ROW, r[in->a], r[in->b], &value)) return false; \
        r[in->c] = value.number;                                              \
        ++in;                                                                 \
        break;                                                                \
    }
#define ZEL_NUMERIC_BRANCH(CODE, ROW)                                         \
    case CODE: {                                                              \
        CalcQuick value{};                                                    \
        calc_numbers_reduce(ROW, r[in->a], r[in->b], &value);                 \
        in = value.number != 0 ? in + 1 : code + in->c;                       \
        break;                                                                \
    }
#define ZEL_NUMERIC_STORE(CODE, ROW)                                          \
    case CODE: {                                                              \
        CalcQuick value{};                                                    \
        if (!calc_numbers_reduce(ROW, r[in->a], r[in->b], &value) ||          \
            !calc_real_is_digits(value.number)) {                            \
            return false;                                                     \
        }                                                                     \
        r[in->c] = value.number + 0.0;                                        \
        ++in;                                                                 \
        break;                                                                \
    }
#define ZEL_NUMERIC_LOGICAL(CODE, ROW)                                        \
    case CODE: {                                                              \
        CalcQuick left{r[in->a], true};                                       \
        calc_reduce_quick(ROW, left, CalcQuick{r[in->b], true});              \
        r[in->c] = left.number;                                               \
        ++in;                                                                 \
        break;                                                                \
    }
    for (;;) {
        switch (in->code) {
            ZEL_NUMERIC_OPERATOR(kAdd, ROW_ADD)
            ZEL_NUMERIC_OPERATOR(kSub, ROW_SUB)
            ZEL_NUMERIC_OPERATOR(kMul, ROW_MUL)
            ZEL_NUMERIC_OPERATOR(kDiv, ROW_DIV)
            ZEL_NUMERIC_OPERATOR(kEq, ROW_EQ)
            ZEL_NUMERIC_OPERATOR(kEq2, ROW_EQ2)
            ZEL_NUMERIC_OPERATOR(kNe, ROW_NE)
            ZEL_NUMERIC_OPERATOR(kLt, ROW_LT)
            ZEL_NUMERIC_OPERATOR(kLe, ROW_LE)
            ZEL_NUMERIC_OPERATOR(kGt, ROW_GT)
            ZEL_NUMERIC_OPERATOR(kGe, ROW_GE)
            ZEL_NUMERIC_LOGICAL(kAnd, ROW_AND)
            ZEL_NUMERIC_LOGICAL(kOr, ROW_OR)
            ZEL_NUMERIC_OPERATOR(kBitAnd, ROW_BIT_AND)
            ZEL_NUMERIC_OPERATOR(kBitOr, ROW_BIT_OR)
            ZEL_NUMERIC_STORE(kAddStore, ROW_ADD)
            ZEL_NUMERIC_STORE(kSubStore, ROW_SUB)
            ZEL_NUMERIC_STORE(kMulStore, ROW_MUL)
            ZEL_NUMERIC_STORE(kDivStore, ROW_DIV)
            ZEL_NUMERIC_BRANCH(kIfNotEq, ROW_EQ)
            ZEL_NUMERIC_BRANCH(kIfNotEq2, ROW_EQ2)
            ZEL_NUMERIC_BRANCH(kIfNotNe, ROW_NE)
            ZEL_NUMERIC_BRANCH(kIfNotLt, ROW_LT)
            ZEL_NUMERIC_BRANCH(kIfNotLe, ROW_LE)
            ZEL_NUMERIC_BRANCH(kIfNotGt, ROW_GT)
            ZEL_NUMERIC_BRANCH(kIfNotGe, ROW_GE)
            case kIfFalse: in = r[in->a] != 0 ? in + 1 : code + in->c; break;
            case kJump: in = code + in->c; break;
            case kCall: {
                const ZelNumeric* callee = program->callees[static_cast<size_t>(in->a)].bound;
                if (level >= room || callee == nullptr) return false;
                double registers[kRegistersMax];
                for (int k = 0; k < in->b; ++k) {
                    const double number = r[in->args[k]];
                    // Whole numbers pass as the numbers (a negative zero reads as zero).
                    if (!calc_real_is_digits(number)) return false;
                    registers[k] = number + 0.0;
                }
                double value = 0;
                if (!numeric_run(callee, registers, level + 1, room, &value)) return false;
                // A double procedure's value goes on as the number only
                // when it is written as its digits.
                if (callee->double_result && !calc_real_is_digits(value)) return false;
                r[in->c] = value;
                ++in;
                break;
            }
            case kMove:
                r[in->c] = r[in->a];
                ++in;
                break;
            case kStep: {
                // As a for loop's step: the sum stored as its digits.
                const double number = r[in->c] + r[in->a];
                if (!calc_real_is_digits(number)) return false;
                r[in->c] = number + 0.0;
                ++in;
                break;
            }
            case kStore: {
                // The text stored is the number's digits, read back as the number.
                const double number = r[in->a];
                if (!calc_real_is_digits(number)) return false;
                r[in->c] = number + 0.0;
                ++in;
                break;
            }
            case kReturn: return delivered(program, r[in->a], out);
            case kReturnZero: return delivered(program, 0.0, out);
        }
    }
#undef ZEL_NUMERIC_OPERATOR
#undef ZEL_NUMERIC_BRANCH
#undef ZEL_NUMERIC_LOGICAL
#undef ZEL_NUMERIC_STORE
}

}  // namespace

namespace {

// zel_numeric_call once the program may be tried: the binding looked at and
// the run (out of line, so that a call refused before pays for neither).
[[gnu::noinline]] int numeric_call_bound(ZelNumeric* program, const ZelFrame* caller, const double* numbers,
                                         int count, int room, CalcValue* result) {
    if (!ready(program, caller)) return 0;
    double registers[kRegistersMax];
    for (int k = 0; k < count; ++k) registers[k] = numbers[k] + 0.0;
    double value = 0;
    if (!numeric_run(program, registers, 1, room, &value)) return -1;
    if (program->double_result) {
        calc_value_set_double(result, value);
    } else {
        calc_value_set_integer(result, static_cast<int32_t>(value));
    }
    ++runs_done;
    return 1;
}

}  // namespace

int zel_numeric_call(ZelProcedure* procedure, const double* numbers, int count, int room, CalcValue* result) {
    // A procedure known not to be numeric first: its calls pay no more.
    if (procedure->numeric_state < 0 || pauses > 0 || !zel_exec_code_arrays_used()) return 0;
    ZelNumeric* program = procedure->numeric_state > 0 ? procedure->numeric : program_of(procedure);
    const ZelFrame* caller = zel_current_frame;
    if (program == nullptr || count != program->parameters || caller == nullptr ||
        (program->refused_list == caller->procedures && program->refused_modules == zel_modules_generation)) {
        return 0;
    }
    return numeric_call_bound(program, caller, numbers, count, room, result);
}

bool zel_numeric_noted_ready(const ZelNumeric* program, int count) {
    // ready() without the names' lookups, which the site's notes stand for.
    const ZelFrame* caller = zel_current_frame;
    if (pauses > 0 || count != program->parameters || inst_unknown_name_hook != nullptr || !zel_var_hooks_installed() ||
        !zel_exec_code_arrays_used() || !program->kept || !program->bound || !program->reach_made) {
        return false;
    }
    const ScreenRecord* screen = scr_current();
    if (!screen_keeps_answers(screen) ||
        !(program->world ==
          world_now(caller->procedures, screen,
                    calc_context_occurrence(caller->context_field, caller->context_occurrence)))) {
        return false;
    }
    return !(program->reached_comma && calc_is_decimal_point(',')) &&
           !(program->reached_zero && opt_get(OCTAL_SUPPORT) == 1);
}

int zel_numeric_run_ready(const ZelNumeric* program, double* registers, int room, double* value) {
    if (!numeric_run(program, registers, 1, room, value)) return -1;
    ++runs_done;
    return program->double_result ? 2 : 1;
}

unsigned long zel_numeric_runs() { return runs_done; }

void zel_numeric_runs_add(unsigned long runs) { runs_done += runs; }

bool zel_numeric_straight(const ZelNumeric* program, ZelNumericStraight* out) {
    const int parameters = program->parameters;
    const int literals = static_cast<int>(program->literals.size());
    if (!program->callees.empty() || program->locals != 0 || parameters + literals > ZEL_NUMERIC_STRAIGHT_REGISTERS) {
        return false;
    }
    out->parameters = parameters;
    out->double_result = program->double_result;
    out->count = 0;
    for (int k = 0; k < parameters; ++k) out->registers[k] = 0;
    for (int k = 0; k < literals; ++k) out->registers[parameters + k] = program->literals[static_cast<size_t>(k)];
    auto fits = [](int r) { return r >= 0 && r < ZEL_NUMERIC_STRAIGHT_REGISTERS; };
    for (const Instruction& in : program->code) {
        switch (in.code) {
            case kReturn:
                if (!fits(in.a)) return false;
                out->result = in.a;
                return true;
            case kReturnZero: out->result = -1; return true;
            case kAdd:
            case kSub:
            case kMul:
            case kDiv:
            case kEq:
            case kEq2:
            case kNe:
            case kLt:
            case kLe:
            case kGt:
            case kGe:
            case kBitAnd:
            case kBitOr: {
                // A value goes after the literals, which stay for the next run.
                if (out->count == ZEL_NUMERIC_STRAIGHT_OPS || !fits(in.a) || !fits(in.b) || !fits(in.c) ||
                    in.c < parameters + literals) {
                    return false;
                }
                static constexpr int kRows[] = {ROW_ADD, ROW_SUB, ROW_MUL, ROW_DIV, ROW_EQ, ROW_EQ2,
                                                ROW_NE,  ROW_LT,  ROW_LE,  ROW_GT,  ROW_GE};
                const int row = in.code == kBitAnd ? ROW_BIT_AND : in.code == kBitOr ? ROW_BIT_OR : kRows[in.code - kAdd];
                out->ops[out->count++] = ZelNumericStraight::Op{row, static_cast<uint8_t>(in.a),
                                                                static_cast<uint8_t>(in.b), static_cast<uint8_t>(in.c)};
                break;
            }
            default: return false;
        }
    }
    return false;
}

void zel_numeric_free(ZelNumeric* numeric) { delete numeric; }

ZelNumericPause::ZelNumericPause(bool on) : on_(on) {
    if (on_) ++pauses;
}

ZelNumericPause::~ZelNumericPause() {
    if (on_) --pauses;
}
