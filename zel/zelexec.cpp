// The statement executor: the statement loop, the control statements (for,
// step, while, break, next, if, else, else if, braces, return), block-end
// processing and the error reports. See zelexec.h.
//
// Skipping a body: a body is one unit, which is a plain statement, a braced
// group (skipped whole, braces counted), a while or for header with its body,
// or an if with its body and the else if and else branches (with their bodies)
// that follow it. unit_end finds the statement after a unit without recursion,
// so that no nesting of a damaged module can exhaust the stack.
#include "zel/zelexec.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "zel/calc.h"
#include "zel/calc_compiled.h"
#include "zel/calcref.h"
#include "zel/colon.h"
#include "zel/dbhook.h"
#include "zel/zelcompile.h"
#include "zel/zelmodule.h"
#include "zel/zelstmt.h"
#include "zel/zelvars.h"

// A loop's body as the executor runs it without its statement loop: the
// body's assignments and ifs (without else or else if) in order, in braces
// or not. A run takes an assignment only when it can be done without failing
// (calc_quick_assign) and a condition only when its truth value comes without
// the calculator's context (calc_quick_truth); anything else hands the
// statement to the statement loop, with the blocks and braces as the loop
// would have them there.
struct ZelLoopOp {
    ZelStatement* statement;
    const char* cursor;   // where the statement's handler would start reading
    bool is_if;           // an if, else an assignment
    int depth;            // braces open in the body before the statement runs
    int enclosing;        // the if whose body holds the statement, or -1
    size_t skip;          // an if: the op after its body
    ZelStatement* after;  // an if: the statement after its body
};

struct ZelLoopPlan {
    std::vector<ZelLoopOp> ops;
    ZelStatement* last = nullptr;    // the body's last statement
    ZelStatement* after = nullptr;   // the statement after the body
    int depth_max = 0;               // braces open at the most inside the body
    int misses = 0;                  // runs in a row that handed over before a round ended
    // Per op, its assignment or condition made ready for one run of the
    // loop's rounds (see loop_run).
    std::vector<CalcQuickRun> ready;
};

namespace {

// A statement type with no keyword that ends an if chain like an else.
constexpr int kTypeChainEnd = 49;
// Statement texts in reports are cut to this many characters when longer
// than kReportTextLimit.
constexpr size_t kReportTextLimit = 1600;
constexpr size_t kReportTextCut = 1580;
// Freed blocks kept for reuse.
constexpr int kBlockPoolMax = 16;

// The report formats, when the message file has none that fit.
constexpr char kReportFormat[] = "%s%NLine %d of %s:%N%s";
constexpr char kReportNoLineFormat[] = "%s%NIn %s";
constexpr char kReportAtFormat[] = "%s%NLine %d of %s:%N%s <<< %s";

int run_state = -1;
ZelExecContext* current_context = nullptr;

ZelBlock* block_pool = nullptr;
int block_pool_count = 0;

int field_of(const ZelExecContext* context) { return context->frame->context_field; }
int occurrence_of(const ZelExecContext* context) { return context->frame->context_occurrence; }

// ---- Blocks ---------------------------------------------------------------------------

ZelBlock* block_push(ZelFrame* frame, int type) {
    ZelBlock* block = block_pool;
    if (block != nullptr) {
        block_pool = block->next;
        --block_pool_count;
    } else {
        block = static_cast<ZelBlock*>(sm_fmalloc(sizeof(ZelBlock)));
        if (block == nullptr) return nullptr;
    }
    *block = ZelBlock{frame->open_blocks, type, frame->block_level, 0.0, nullptr, nullptr, nullptr, nullptr, 0, false,
                      nullptr, false, false};
    frame->open_blocks = block;
    return block;
}

void block_pop(ZelFrame* frame) {
    ZelBlock* block = frame->open_blocks;
    if (block == nullptr) return;
    frame->open_blocks = block->next;
    sm_ffree(block->variable);
    delete block->plan;
    if (block_pool_count < kBlockPoolMax) {
        block->next = block_pool;
        block_pool = block;
        ++block_pool_count;
    } else {
        sm_ffree(block);
    }
}

bool is_loop(const ZelBlock* block) { return block->type == ZEL_BLOCK_FOR || block->type == ZEL_BLOCK_WHILE; }

// Where a handler starts reading a statement's text: at its first character
// that is no blank (a text that begins with a printable character, or is
// empty, has none to skip).
const char* statement_cursor(const char* text) {
    const char first = text[0];
    return first == '\0' || (first > ' ' && first < 0x7f) ? text : txt_skip_blanks(text);
}

// ---- Skipping -----------------------------------------------------------------------------

// The statement after the unit that begins at s (null at the end of the
// procedure); null with *error set when the unit is incomplete.
ZelStatement* unit_end(ZelStatement* s, int* error) {
    std::vector<uint8_t> chains;   // open if chains: 0 may go on, 1 inside the else body
    for (;;) {
        // Pass the headers down to the statement that ends the unit.
        for (;;) {
            if (s == nullptr) {
                *error = ZEL_E_BLOCK;
                return nullptr;
            }
            if (s->type == ZS_WHILE) {
                s = s->next;
            } else if (s->type == ZS_FOR) {
                s = s->next;
                if (s != nullptr && s->type == ZS_STEP) s = s->next;
                if (s == nullptr || s->type != ZS_WHILE) {
                    *error = ZEL_E_BLOCK;
                    return nullptr;
                }
            } else if (s->type == ZS_IF) {
                chains.push_back(0);
                s = s->next;
            } else {
                break;
            }
        }
        ZelStatement* after = nullptr;
        if (s->type == ZS_BLOCK_OPEN) {
            int depth = 1;
            for (after = s->next; after != nullptr && depth > 0; after = after->next) {
                if (after->type == ZS_BLOCK_OPEN) ++depth;
                if (after->type == ZS_BLOCK_CLOSE) --depth;
            }
            if (depth > 0) {
                *error = ZEL_E_BLOCK;
                return nullptr;
            }
        } else if (s->type == ZS_BLOCK_CLOSE) {
            *error = ZEL_E_BRACES;
            return nullptr;
        } else {
            after = s->next;
        }
        // Complete the if chains this unit was the body of.
        for (;;) {
            if (chains.empty()) return after;
            if (chains.back() == 0 && after != nullptr && after->type == ZS_ELSE_IF) {
                s = after->next;
                break;
            }
            if (chains.back() == 0 && after != nullptr && after->type == ZS_ELSE) {
                chains.back() = 1;
                s = after->next;
                break;
            }
            chains.pop_back();
        }
    }
}

// Makes the statement after the body that follows `from` the next to run.
int skip_body(ZelExecContext* context, ZelStatement* from) {
    int error = 0;
    ZelStatement* after = unit_end(from->next, &error);
    if (error != 0) return error;
    context->frame->statement = after;
    context->stay = 1;
    return 0;
}

// ---- Conditions and loop variables ------------------------------------------------------

// The compiled-expression cache of the running statement, or null when its
// text is a colon-expanded copy (which changes from run to run).
CalcCompiled** compiled_slot(ZelExecContext* context) {
    ZelStatement* statement = context->frame->statement;
    if (context->expanded || statement == nullptr) return nullptr;
    return &statement->compiled;
}

// Evaluates the condition at the cursor: 0 with *truth set, or a message number.
int condition(ZelExecContext* context, bool* truth) {
    if (CalcCompiled** slot = compiled_slot(context); slot != nullptr && calc_compiled_truth(slot, context->cursor, truth)) {
        context->cursor += std::strlen(context->cursor);
        return 0;
    }
    CalcValue value{};
    value.type = CALC_LOGICAL;
    if (int result = 0, position = 0;
        compiled_slot(context) != nullptr &&
        calc_compiled_value(compiled_slot(context), context->cursor, field_of(context), occurrence_of(context), &value,
                            &result, &position)) {
        calc_value_free(&value);
        if (result != 0 && result != 1) {
            context->error_position = context->cursor + position;
            return result;
        }
        *truth = result == 1;
        context->cursor += std::strlen(context->cursor);
        return 0;
    }
    const char* start = context->cursor;
    int position = 0;
    const int result = calc_eval_value(&value, field_of(context), occurrence_of(context), &context->cursor, 0, &position);
    calc_value_free(&value);
    if (result != 0 && result != 1) {
        context->error_position = start + position;
        return result;
    }
    *truth = result == 1;
    return zel_text_rest_check(context);
}

// Evaluates the text at the cursor (or the given text) as a double.
int evaluate_double(ZelExecContext* context, const char** cursor, double* out) {
    CalcValue value{};
    value.type = CALC_DOUBLE;
    const char* start = *cursor;
    int position = 0;
    const int result = calc_eval_value(&value, field_of(context), occurrence_of(context), cursor, 0, &position);
    *out = calc_type(&value) == CALC_DOUBLE ? value.v.real : 0.0;
    calc_value_free(&value);
    if (result != 0 && result != 1) {
        context->error_position = start + position;
        return result;
    }
    return 0;
}

// The text of a loop value: integral values as whole numbers, others by "%g".
// True when the text is the value's digits.
bool loop_value_text(double value, char* out, size_t size) {
    // Every whole double below 2^63 is a long long exactly.
    if (std::fabs(value) < 0x1p63 && std::trunc(value) == value) {
        // The digits "%lld" writes, without the formatter's cost.
        auto written = std::to_chars(out, out + size - 1, static_cast<long long>(value));
        *written.ptr = '\0';
        return true;
    }
    std::snprintf(out, size, "%g", value);
    return false;
}

// Whether a for loop's variable is a plain name: no scope, subscript,
// property, object or substring.
bool is_plain_name(const ItemRefParse* p) {
    return (p->name_kind & REF_NAME_KIND_MASK) == REF_PARSE_NAME && p->name[0] != '\0' && p->name[0] != '@' &&
           p->scope == SCOPE_NONE && p->subscript_flags == 0 && p->property_id == 0 && p->object_id == 0 &&
           p->substring_start == 0;
}

// The Zel variable a plain name stands for now: the frame's local or module
// variable, else the global one when the general lookup (fields and local
// data blocks come before the globals) finds that; null for anything else.
ZelVariable* loop_variable_resolve(const ItemRefParse* p) {
    const int hash = zel_name_hash(p->name);
    if (ZelVariable* v = zel_var_frame_find(p->name, hash); v != nullptr) return v;
    ZelVariable* global = zel_var_global_find(p->name, hash);
    if (global == nullptr) return nullptr;
    ItemRefParse copy = *p;
    copy.result = nullptr;
    ItemRef ref;
    fld_ref_init(&ref);
    const bool found = fld_ref_build_zel(&copy, &ref, 0, REF_READ) != nullptr && ref.kind == REF_VARIABLE &&
                       ref.object == global;
    fld_ref_free(&ref, 0);
    return found ? global : nullptr;
}

// The Zel variable that a for loop's plain name stands for, resolved once,
// when the for statement stores the first value: a local of the same name
// declared later (in the body), or a field of a window opened since, does
// not take over the counting. The binding is looked at again only when
// zel_binding_generation moved, and resolved anew only when the variable is
// no longer declared (declared again in its own table, its table freed).
// Null when the name is not plain or stood for no variable (a field: the
// general lookup then finds what it names at each step).
ZelVariable* loop_variable_bound(ZelBlock* block) {
    const ItemRefParse* p = block->variable;
    const ZelFrame* frame = zel_current_frame;
    if (!block->plain || frame == nullptr || (frame->kind & ZEL_FRAME_OUTSIDE) != 0 || !zel_var_hooks_installed()) {
        return nullptr;
    }
    if (block->bound_frame != frame) {
        block->bound = loop_variable_resolve(p);
        block->bound_frame = frame;
        block->bound_generation = zel_binding_generation;
    } else if (block->bound_generation != zel_binding_generation) {
        if (block->bound != nullptr && !zel_var_declared(block->bound, p->name, zel_name_hash(p->name))) {
            block->bound = loop_variable_resolve(p);
        }
        block->bound_generation = zel_binding_generation;
    }
    return block->bound;
}

// Builds the item a loop variable names, for reading or writing.
bool loop_variable_ref(ZelExecContext* context, ZelBlock* block, ItemRef* ref, int mode) {
    fld_ref_init(ref);
    if (ZelVariable* bound = loop_variable_bound(block); bound != nullptr) {
        zel_var_item(ref, bound);
        return true;
    }
    const ItemRefParse* variable = block->variable;
    ItemRefParse copy = *variable;
    copy.result = nullptr;
    return fld_ref_build_zel(&copy, ref, occurrence_of(context), mode) != nullptr;
}

int loop_variable_store(ZelExecContext* context, ZelBlock* block, double value) {
    ZelVariable* bound = loop_variable_bound(block);
    // A whole number below 1e15 into a frame's local: its digits are written
    // when they are read.
    if (bound != nullptr && std::fabs(value) < 1e15 && std::trunc(value) == value && zel_var_put_number(bound, value)) {
        return 0;
    }
    char text[64];
    const bool whole = loop_value_text(value, text, sizeof text);
    if (bound != nullptr) {
        if (whole) {
            zel_var_put_whole(bound, text, value);
        } else {
            zel_var_put(bound, text);
        }
        return 0;
    }
    ItemRef ref;
    if (!loop_variable_ref(context, block, &ref, REF_WRITE)) return ZEL_E_REFERENCE;
    const int result = fld_ref_put(&ref, text);
    fld_ref_free(&ref, 0);
    return result < 0 ? ZEL_E_REFERENCE : 0;
}

// Adds a for loop's step to its variable.
int loop_step(ZelExecContext* context, ZelBlock* block) {
    if (block->type != ZEL_BLOCK_FOR || block->variable == nullptr) return 0;
    // A bound variable that holds plain digits is read without a reference;
    // a step of one counts its digits up where they stand.
    if (ZelVariable* bound = loop_variable_bound(block); bound != nullptr) {
        if (block->step == 1.0 && zel_var_count_up(bound)) return 0;
        if (double value = 0; zel_var_number(bound, &value)) {
            return loop_variable_store(context, block, value + block->step);
        }
    }
    ItemRef ref;
    if (!loop_variable_ref(context, block, &ref, REF_READ)) return ZEL_E_REFERENCE;
    char text[REF_VALUE_MAX + 1];
    if (fld_ref_get_text(text, &ref) < 0) text[0] = '\0';
    const unsigned char* amount = calc_item_attribute(&ref, CALC_ATTR_AMOUNT_EDIT);
    int32_t integer = 0;
    double real = 0;
    const int kind = calc_read_number(text, amount, false, &integer, &real);
    fld_ref_free(&ref, 0);
    if (kind == 0) return ZEL_E_MISMATCH;
    const double value = kind == CALC_INTEGER ? static_cast<double>(integer) : real;
    return loop_variable_store(context, block, value + block->step);
}

// ---- Loops run without the statement loop ----------------------------------------------------

// Nesting of ifs and braces in a body that a plan takes; a deeper body runs
// through the statement loop.
constexpr int kLoopPlanDepthMax = 16;
// Runs in a row that hand a statement over before a round ends, after which
// the loop stops trying its plan (a body whose first statement always needs
// the statement loop gains nothing from it).
constexpr int kLoopPlanMissesMax = 4;

bool ends_if_chain(const ZelStatement* s) {
    return s != nullptr && (s->type == ZS_ELSE_IF || s->type == ZS_ELSE || s->type == kTypeChainEnd);
}

// Adds the ops of the unit that begins at s (see unit_end) to plan: the
// statement after the unit, or null (with *ok false) when the unit has a
// statement a plan does not take.
ZelStatement* plan_unit(ZelLoopPlan* plan, ZelStatement* s, int depth, int enclosing, int nesting, bool* ok) {
    if (s == nullptr || s->colons != 0 || nesting > kLoopPlanDepthMax) {
        *ok = false;
        return nullptr;
    }
    if (s->type == ZS_MATH) {
        plan->ops.push_back(ZelLoopOp{s, statement_cursor(s->text), false, depth, enclosing, 0, nullptr});
        plan->last = s;
        return s->next;
    }
    if (s->type == ZS_IF) {
        const size_t at = plan->ops.size();
        plan->ops.push_back(ZelLoopOp{s, statement_cursor(s->text), true, depth, enclosing, 0, nullptr});
        ZelStatement* after = plan_unit(plan, s->next, depth, static_cast<int>(at), nesting + 1, ok);
        if (!*ok || ends_if_chain(after)) {
            *ok = false;
            return nullptr;
        }
        plan->ops[at].skip = plan->ops.size();
        plan->ops[at].after = after;
        return after;
    }
    if (s->type == ZS_BLOCK_OPEN) {
        if (depth + 1 > plan->depth_max) plan->depth_max = depth + 1;
        ZelStatement* p = s->next;
        while (p != nullptr && p->type != ZS_BLOCK_CLOSE) {
            p = plan_unit(plan, p, depth + 1, enclosing, nesting + 1, ok);
            if (!*ok) return nullptr;
        }
        if (p == nullptr || p->colons != 0) {
            *ok = false;
            return nullptr;
        }
        plan->last = p;
        return p->next;
    }
    *ok = false;
    return nullptr;
}

// The plan of the body after the loop's while statement, or null when the
// body has a statement a plan does not take.
ZelLoopPlan* plan_make(ZelStatement* self) {
    auto* plan = new ZelLoopPlan();
    bool ok = true;
    plan->after = plan_unit(plan, self->next, 0, -1, 0, &ok);
    if (!ok || plan->ops.empty()) {
        delete plan;
        return nullptr;
    }
    plan->ready.assign(plan->ops.size(), CalcQuickRun{nullptr, nullptr});
    return plan;
}

// Hands the plan's op `at` to the statement loop: the braces of the body
// before it open, an if block (its branch taken) for each if whose body
// holds it, and the op's statement the next to run.
int plan_leave(ZelExecContext* context, const ZelLoopPlan* plan, size_t at, int level) {
    ZelFrame* frame = context->frame;
    const ZelLoopOp& op = plan->ops[at];
    int chain[kLoopPlanDepthMax + 1];
    int count = 0;
    for (int k = op.enclosing; k >= 0; k = plan->ops[static_cast<size_t>(k)].enclosing) chain[count++] = k;
    while (count > 0) {
        const ZelLoopOp& outer = plan->ops[static_cast<size_t>(chain[--count])];
        frame->block_level = static_cast<int16_t>(level + outer.depth);
        if (block_push(frame, ZEL_BLOCK_IF_TAKEN) == nullptr) {
            frame->statement = outer.statement;
            context->text = outer.statement->text;
            return ZEL_E_MEMORY;
        }
    }
    frame->block_level = static_cast<int16_t>(level + op.depth);
    frame->statement = op.statement;
    context->stay = 1;
    context->no_block_end = 1;
    return 0;
}

// Hands the plan's op `at` to the statement loop (plan_leave) in a run that
// has ended rounds or not; a plan whose runs end none is given up.
int loop_hand_over(ZelExecContext* context, ZelBlock* loop, size_t at, int level, bool round_ended) {
    ZelLoopPlan* plan = loop->plan;
    const int result = plan_leave(context, plan, at, level);
    plan->misses = round_ended ? 0 : plan->misses + 1;
    if (plan->misses >= kLoopPlanMissesMax) {
        delete plan;
        loop->plan = nullptr;
    }
    return result;
}

// Makes the plan's assignments and conditions, and the loop's condition,
// ready for quick runs in the current frame.
void plan_ready(ZelLoopPlan* plan, ZelStatement* self, CalcQuickRun* condition) {
    for (size_t i = 0; i < plan->ops.size(); ++i) {
        const ZelLoopOp& op = plan->ops[i];
        calc_quick_prepare(&op.statement->compiled, op.cursor, !op.is_if, &plan->ready[i]);
    }
    calc_quick_prepare(&self->compiled, statement_cursor(self->text), false, condition);
}

// Runs the loop whose while statement self is running and whose condition
// has just held: its body, its step and its condition again, for as long as
// each can be done here; then hands the statement to go on with to the
// statement loop, or ends the loop when its condition fails, as h_while does.
int loop_run(ZelExecContext* context, ZelBlock* loop, ZelStatement* self) {
    ZelFrame* frame = context->frame;
    ZelLoopPlan* plan = loop->plan;
    const int level = frame->block_level;
    if (level + plan->depth_max - 1 >= INT16_MAX) {
        // A brace of the body fails: the statement loop reports it.
        context->no_block_end = 1;
        return 0;
    }
    const ZelLoopOp* ops = plan->ops.data();
    const CalcQuickRun* ready = plan->ready.data();
    const size_t count = plan->ops.size();
    // The quick runs hold while the bindings do: only the quick runs and the
    // loop's step run here, but a step through an item reference may reach
    // code that runs Zel, so they are made ready again when the binding
    // generation moved.
    CalcQuickRun condition{};
    uint64_t generation = zel_binding_generation;
    plan_ready(plan, self, &condition);
    // A for loop's variable counted up by one where it stands (as loop_step
    // does first).
    const bool counted = loop->type == ZEL_BLOCK_FOR && loop->variable != nullptr && loop->step == 1.0;
    ZelVariable* counter = counted ? loop_variable_bound(loop) : nullptr;
    for (bool round_ended = false;; round_ended = true) {
        // An if whose condition failed and whose body ended the loop's body:
        // block-end processing then runs after the if, with the statement
        // after the loop's body the next.
        const ZelStatement* ended_by_if = nullptr;
        for (size_t i = 0; i < count;) {
            const ZelLoopOp& op = ops[i];
            if (!op.is_if) {
                if (calc_quick_assign(&ready[i]) == 0) return loop_hand_over(context, loop, i, level, round_ended);
                ++i;
                continue;
            }
            bool truth = false;
            if (calc_quick_truth(&ready[i], &truth) == 0) return loop_hand_over(context, loop, i, level, round_ended);
            if (truth) {
                ++i;
                continue;
            }
            i = op.skip;
            if (op.after == plan->after) ended_by_if = op.statement;
        }
        const bool counted_up = counter != nullptr && zel_var_count_up(counter);
        if (const int error = counted_up ? 0 : loop_step(context, loop); error != 0) {
            // Reported for the statement that ended the body, as block-end
            // processing after it reports it.
            frame->block_level = static_cast<int16_t>(level);
            frame->statement = ended_by_if != nullptr ? plan->after : plan->last;
            context->text = ended_by_if != nullptr ? ended_by_if->text : plan->last->text;
            context->error_position = nullptr;
            return error;
        }
        if (generation != zel_binding_generation) {
            generation = zel_binding_generation;
            plan_ready(plan, self, &condition);
            counter = counted ? loop_variable_bound(loop) : nullptr;
        }
        bool truth = false;
        if (calc_quick_truth(&condition, &truth) == 0) {
            frame->statement = self;
            context->stay = 1;
            context->no_block_end = 1;
            return 0;
        }
        if (!truth) {
            if (const int error = skip_body(context, self); error != 0) return error;
            block_pop(frame);
            return 0;
        }
    }
}

// ---- Block-end processing --------------------------------------------------------------------

int block_end(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    for (;;) {
        ZelBlock* top = frame->open_blocks;
        if (top == nullptr || top->level != frame->block_level) return 0;
        if (is_loop(top)) {
            if (const int error = loop_step(context, top); error != 0) return error;
            frame->statement = top->head;
            context->stay = 1;
            return 0;
        }
        if (top->type == ZEL_BLOCK_IF_TAKEN || top->type == ZEL_BLOCK_IF_PENDING) {
            const ZelStatement* next = context->stay ? frame->statement
                                                     : (frame->statement != nullptr ? frame->statement->next : nullptr);
            if (next != nullptr && (next->type == ZS_ELSE_IF || next->type == ZS_ELSE || next->type == kTypeChainEnd)) {
                return 0;
            }
        }
        block_pop(frame);
    }
}

// ---- Control statements ----------------------------------------------------------------------

int h_for(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    const char* start = context->cursor;
    ItemRefParse parse{};
    int position = 0;
    int error = calc_eval_item_ref(&parse, &context->cursor, field_of(context), occurrence_of(context), 0, &position);
    if (error != 0) {
        context->error_position = start + position;
        return error;
    }
    if (parse.substring_start != 0) {
        context->error_position = start;
        return ZEL_E_REFERENCE;
    }
    const char* p = txt_skip_blanks(context->cursor);
    if (*p != '=') {
        context->error_position = p;
        return ZEL_E_FOR;
    }
    ZelBlock* block = block_push(frame, ZEL_BLOCK_FOR);
    if (block == nullptr) return ZEL_E_MEMORY;
    block->variable = static_cast<ItemRefParse*>(sm_fmalloc(sizeof(ItemRefParse)));
    if (block->variable == nullptr) return ZEL_E_MEMORY;
    *block->variable = parse;
    block->variable->result = nullptr;
    block->plain = is_plain_name(block->variable);
    p = txt_skip_blanks(p + 1);
    if (*p == '\0') {
        context->error_position = p;
        return ZEL_E_FOR;
    }
    double value = 0;
    context->cursor = p;
    if ((error = evaluate_double(context, &context->cursor, &value)) != 0) return error;
    if ((error = zel_text_rest_check(context)) != 0) return error;
    if ((error = loop_variable_store(context, block, value)) != 0) {
        context->error_position = start;
        return error;
    }
    context->no_block_end = 1;
    return 0;
}

int h_step(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    ZelBlock* top = frame->open_blocks;
    if (top == nullptr || top->type != ZEL_BLOCK_FOR) return ZEL_E_FOR;
    double step = 1;
    if (*context->cursor != '\0') {
        if (const int error = evaluate_double(context, &context->cursor, &step); error != 0) return error;
        if (const int error = zel_text_rest_check(context); error != 0) return error;
    }
    top->step = step;
    top->head = frame->statement->next;
    context->no_block_end = 1;
    return 0;
}

int h_while(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    ZelStatement* self = frame->statement;
    ZelBlock* top = frame->open_blocks;
    if (top == nullptr || top->head != self || !is_loop(top)) {
        top = block_push(frame, ZEL_BLOCK_WHILE);
        if (top == nullptr) return ZEL_E_MEMORY;
        top->head = self;
    }
    bool truth = false;
    if (const int error = condition(context, &truth); error != 0) return error;
    if (truth) {
        // From the second round on, a body the plan takes runs here.
        const bool again = top->held;
        top->held = true;
        if (again && self->colons == 0 && top->level == frame->block_level) {
            if (!top->plan_tried) {
                top->plan_tried = true;
                top->plan = plan_make(self);
            }
            if (top->plan != nullptr) return loop_run(context, top, self);
        }
        context->no_block_end = 1;
        return 0;
    }
    if (const int error = skip_body(context, self); error != 0) return error;
    block_pop(frame);
    return 0;
}

int h_break(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    long count = 1;
    if (*context->cursor != '\0') {
        const char* p = context->cursor;
        count = txt_strtol(&p, 10);
        if (count < 1) count = 1;
    }
    ZelBlock* loop = nullptr;
    for (ZelBlock* b = frame->open_blocks; b != nullptr; b = b->next) {
        if (is_loop(b) && --count == 0) {
            loop = b;
            break;
        }
    }
    if (loop == nullptr) return ZEL_E_BREAK;
    ZelStatement* head = loop->head;
    frame->block_level = static_cast<int16_t>(loop->level);
    while (frame->open_blocks != loop) block_pop(frame);
    block_pop(frame);
    if (head == nullptr) return ZEL_E_BLOCK;
    return skip_body(context, head);
}

int h_next(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    ZelBlock* loop = frame->open_blocks;
    while (loop != nullptr && !is_loop(loop)) loop = loop->next;
    if (loop == nullptr || loop->head == nullptr) return ZEL_E_NEXT;
    while (frame->open_blocks != loop) block_pop(frame);
    if (const int error = loop_step(context, loop); error != 0) return error;
    frame->statement = loop->head;
    frame->block_level = static_cast<int16_t>(loop->level);
    context->stay = 1;
    context->no_block_end = 1;
    return 0;
}

int h_if(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    ZelStatement* self = frame->statement;
    ZelBlock* block = block_push(frame, ZEL_BLOCK_IF_PENDING);
    if (block == nullptr) return ZEL_E_MEMORY;
    bool truth = false;
    if (const int error = condition(context, &truth); error != 0) return error;
    if (truth) {
        block->type = ZEL_BLOCK_IF_TAKEN;
        context->no_block_end = 1;
        return 0;
    }
    return skip_body(context, self);
}

int else_branch(ZelExecContext* context, bool with_condition) {
    ZelFrame* frame = context->frame;
    ZelStatement* self = frame->statement;
    ZelBlock* top = frame->open_blocks;
    if (top == nullptr || top->level != frame->block_level) return ZEL_E_ELSE;
    if (top->type == ZEL_BLOCK_IF_TAKEN) return skip_body(context, self);
    if (top->type != ZEL_BLOCK_IF_PENDING) return ZEL_E_ELSE;
    if (with_condition) {
        bool truth = false;
        if (const int error = condition(context, &truth); error != 0) return error;
        if (!truth) return skip_body(context, self);
        top->type = ZEL_BLOCK_IF_TAKEN;
    } else {
        top->type = ZEL_BLOCK_ELSE;
    }
    context->no_block_end = 1;
    return 0;
}

int h_else(ZelExecContext* context) { return else_branch(context, false); }
int h_else_if(ZelExecContext* context) { return else_branch(context, true); }

int h_block_open(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    if (frame->block_level >= INT16_MAX) return ZEL_E_BRACES;
    ++frame->block_level;
    return 0;
}

int h_block_close(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    if (frame->block_level <= 0) return ZEL_E_BRACES;
    --frame->block_level;
    return 0;
}

int h_nothing(ZelExecContext*) { return 0; }

int h_return(ZelExecContext* context) {
    if (int result = 0, position = 0;
        *context->cursor != '\0' && compiled_slot(context) != nullptr &&
        calc_compiled_value(compiled_slot(context), context->cursor, field_of(context), occurrence_of(context),
                            context->result, &result, &position)) {
        if (result != 0 && result != 1) {
            context->error_position = context->cursor + position;
            return result;
        }
        context->cursor += std::strlen(context->cursor);
    } else if (*context->cursor != '\0') {
        const char* start = context->cursor;
        int position = 0;
        const int result = calc_eval_value(context->result, field_of(context), occurrence_of(context), &context->cursor,
                                           0, &position);
        if (result != 0 && result != 1) {
            context->error_position = start + position;
            return result;
        }
        if (const int error = zel_text_rest_check(context); error != 0) return error;
    }
    zel_blocks_close();
    return 0;
}

// ---- The handler table ---------------------------------------------------------------------------

struct HandlerTable {
    ZelStatementHandler handlers[ZS_LAST + 1] = {};

    HandlerTable() {
        for (int type = ZS_FIRST; type <= ZS_LAST; ++type) handlers[type] = zel_stmt_handler(type);
        handlers[ZS_FOR] = h_for;
        handlers[ZS_WHILE] = h_while;
        handlers[ZS_STEP] = h_step;
        handlers[ZS_BREAK] = h_break;
        handlers[ZS_NEXT] = h_next;
        handlers[ZS_IF] = h_if;
        handlers[ZS_ELSE] = h_else;
        handlers[ZS_ELSE_IF] = h_else_if;
        handlers[ZS_BLOCK_OPEN] = h_block_open;
        handlers[ZS_BLOCK_CLOSE] = h_block_close;
        handlers[ZS_BLOCK_EMPTY] = h_nothing;
        handlers[ZS_INCLUDE] = h_nothing;
        handlers[41] = h_nothing;
        handlers[48] = h_nothing;
        handlers[kTypeChainEnd] = h_nothing;
        handlers[ZS_RETURN] = h_return;
        handlers[ZS_PARMS] = zel_stmt_parms;
        handlers[ZS_PARMS_DEREF] = zel_stmt_deref;
        handlers[ZS_VARS] = zel_stmt_vars;
        handlers[ZS_GLOBAL] = zel_stmt_global;
        for (ZelStatementHandler& h : handlers) {
            if (h == nullptr) h = h_nothing;
        }
    }
};

const HandlerTable& handler_table() {
    static const HandlerTable table;
    return table;
}

// ---- Reports -------------------------------------------------------------------------------

// The name a report gives the procedure: its source module, else the name of
// the module the frame runs in (a module held by name or made public), else
// the frame's context name; then " (proc header) " when the procedure has a
// header and is not the first of its module, or when the name is not already
// that header. (A call found in its caller's module carries the caller's
// context name over, and a screen's or public module's is the header of the
// procedure first called: a procedure of a screen's module is named by its
// header twice rather than not at all.)
std::string report_context(const ZelFrame* frame) {
    const ZelProcedure* procedure = frame->procedure;
    std::string context;
    if (procedure != nullptr && procedure->source_module != nullptr) {
        context = procedure->source_module;
    } else if (frame->module != nullptr && frame->module->name[0] != '\0') {
        context = frame->module->name;
    } else {
        context = frame->context_name;
    }
    if (procedure != nullptr && procedure->header != nullptr &&
        (context != procedure->header || procedure != frame->procedures)) {
        context += " (proc ";
        context += procedure->header;
        context += ") ";
    }
    return context;
}

// Shows the report of a message for frame's running statement, whose text is
// `text` (the statement's own when null); error_at, when it points into the
// text, splits it there. Nothing is shown without a message or while the run
// state is not negative. The frame's blocks are closed.
void report(ZelFrame* frame, const char* message, const char* text, const char* error_at) {
    if (message != nullptr && run_state < 0) {
        const std::string context = report_context(frame);
        std::string shown;
        const ZelStatement* statement = frame->statement;
        if (statement == nullptr) {
            shown = zel_msg_format(ZEL_MSG_REPORT_NO_LINE, kReportNoLineFormat, {message, context.c_str()});
        } else {
            if (text == nullptr) text = statement->text;
            const char* keyword = statement->type == ZS_MATH ? nullptr : zel_statement_type_name(statement->type);
            std::string full = keyword != nullptr ? std::string(keyword) + " " : std::string();
            const size_t prefix = full.size();
            full += text;
            if (full.size() > kReportTextLimit) full.resize(kReportTextCut);
            const size_t length = std::strlen(text);
            const bool inside = error_at != nullptr && error_at >= text && error_at < text + length &&
                                prefix + static_cast<size_t>(error_at - text) < full.size();
            const int line = statement->line;
            if (inside) {
                const size_t split = prefix + static_cast<size_t>(error_at - text);
                const std::string before = full.substr(0, split);
                const std::string after = full.substr(split);
                shown = zel_msg_format(ZEL_MSG_REPORT_AT, kReportAtFormat,
                                       {message, line, context.c_str(), before.c_str(), after.c_str()});
            } else {
                shown = zel_msg_format(ZEL_MSG_REPORT, kReportFormat, {message, line, context.c_str(), full.c_str()});
            }
        }
        zel_show_error(shown.c_str());
    }
    ZelFrame* saved = zel_current_frame;
    zel_current_frame = frame;
    zel_blocks_close();
    zel_current_frame = saved;
}

// The text of a message number, or null for the codes that show nothing (-1
// and the other non-positive codes).
const char* message_of(int msgno) { return msgno > 0 ? sm_msg_get(msgno) : nullptr; }

// Ends the procedure after a handler's error: the value -1 and one report.
void fail(ZelExecContext* context, int msgno) {
    calc_value_set_integer(context->result, -1);
    if (context->reported) {
        zel_blocks_close();
        return;
    }
    zel_exec_error(context, msgno);
}

// Sets the procedure's value to its result kind's empty value; -1 with the
// value 32894 when the caller's value cannot take the kind.
int result_prepare(const ZelProcedure* procedure, CalcValue* value) {
    value->type &= 0xff;
    const int kind = procedure->flags & ZEL_PROC_RESULT_MASK;
    if (kind == ZEL_RESULT_FIELD_TEXT || kind == ZEL_RESULT_STRING) {
        const uint32_t type = calc_type(value);
        if ((type == CALC_STRING || type == CALC_FIELD_TEXT) && value->v.text != nullptr) {
            value->v.text[0] = '\0';
            value->type = static_cast<uint32_t>(kind);
            return 0;
        }
        if (type != CALC_EMPTY && type != CALC_STRING && type != CALC_FIELD_TEXT) {
            calc_value_set_integer(value, ZEL_E_MISMATCH);
            return -1;
        }
        if (calc_value_set_string(value, "", static_cast<uint32_t>(kind)) != 0) {
            calc_value_set_integer(value, ZEL_E_MEMORY);
            return -1;
        }
        return 0;
    }
    if (kind == ZEL_RESULT_DOUBLE) {
        calc_value_set_double(value, 0.0);
    } else {
        calc_value_set_integer(value, 0);
    }
    return 0;
}

// Drops every backslash that stands before "/*" in a stored sql or dbms
// statement (the statement stays changed) and counts its colons again.
void database_comment_escapes(ZelStatement* statement) {
    char* text = statement->text;
    if (std::strstr(text, "\\/*") == nullptr) return;
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (in[0] == '\\' && in[1] == '/' && in[2] == '*') continue;
        *out++ = *in;
    }
    *out = '\0';
    zel_statement_count_colons(statement);
}

}  // namespace

// ---- Interface -------------------------------------------------------------------------------

int zel_exec_statements(int, CalcValue* value) {
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr || value == nullptr) return -1;
    if (frame->procedure == nullptr) frame->procedure = frame->procedures;
    if (frame->procedure == nullptr) {
        calc_value_set_integer(value, 0);
        return 0;
    }
    if (result_prepare(frame->procedure, value) != 0) return -1;

    ZelExecContext context{};
    context.frame = frame;
    context.result = value;
    context.outer = current_context;
    current_context = &context;
    const ZelStatementHandler* handlers = handler_table().handlers;

    while (frame->statement != nullptr) {
        ZelStatement* statement = frame->statement;
        const int type = statement->type;
        context.text = statement->text;
        context.error_position = nullptr;
        context.expanded = 0;
        context.db_expanded = 0;
        context.reported = 0;
        char* copy = nullptr;
        int status = 0;
        int error = 0;
        int position = 0;

        if (type == ZS_SQL || type == ZS_DBMS) {
            database_comment_escapes(statement);
            ZelDbPrepared prepared;
            error = zel_db_prepare(&prepared, statement->text, frame->context_field, frame->context_occurrence,
                                   statement->colons, statement->last_colon);
            copy = prepared.text;
            status = prepared.status;
            context.db_expanded = prepared.db_expanded;
            position = prepared.error_position;
        } else if (statement->colons > 0) {
            const bool taken_chain = type == ZS_ELSE_IF && frame->open_blocks != nullptr &&
                                     frame->open_blocks->type == ZEL_BLOCK_IF_TAKEN;
            if (type == ZS_SYSTEM || type == ZS_SHELL) {
                error = zel_expand_command(&copy, statement->text, frame->context_field, frame->context_occurrence,
                                           statement->colons, statement->last_colon, &position);
            } else if (!taken_chain) {
                error = zel_colon_expand_at(&copy, statement->text, frame->context_field, frame->context_occurrence,
                                            statement->colons, statement->last_colon, &position);
            }
        }
        if (error != 0) {
            sm_ffree(copy);
            context.error_position = statement->text + position;
            fail(&context, error);
            break;
        }
        if (copy != nullptr) {
            context.text = copy;
            context.expanded = 1;
        }

        context.cursor = statement_cursor(context.text);
        const ZelStatementHandler handler = type >= ZS_FIRST && type <= ZS_LAST ? handlers[type] : h_nothing;
        error = handler(&context);
        if (error != 0) fail(&context, error);
        if (error == 0 && status != 0) {
            zel_retcode_store(&context, status);
            zel_exec_end(&context, status);
        }
        sm_ffree(copy);
        context.text = nullptr;
        // A body skipped up to the end of the procedure still completes the
        // blocks it belongs to (an if chain ends, a loop steps and goes back
        // to its head); anything else that leaves no statement ends the run.
        if (frame->statement == nullptr && !(context.stay && frame->open_blocks != nullptr)) break;

        if (!context.no_block_end && frame->open_blocks != nullptr && frame->open_blocks->level == frame->block_level) {
            context.text = statement->text;
            if (const int end_error = block_end(&context); end_error != 0) {
                fail(&context, end_error);
                break;
            }
        }
        if (!context.stay) frame->statement = frame->statement->next;
        context.stay = 0;
        context.no_block_end = 0;
    }
    if (frame->open_blocks != nullptr) {
        calc_value_set_integer(value, -1);
        report(frame, message_of(ZEL_E_BLOCK), nullptr, nullptr);
    }
    sm_ffree(context.return_target);
    current_context = context.outer;
    return 0;
}

ZelExecContext* zel_exec_current() {
    return current_context != nullptr && current_context->frame == zel_current_frame ? current_context : nullptr;
}

void zel_exec_end(ZelExecContext* context, int status) {
    calc_value_set_integer(context->result, status);
    ZelFrame* saved = zel_current_frame;
    zel_current_frame = context->frame;
    zel_blocks_close();
    zel_current_frame = saved;
}

void zel_blocks_close() {
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr) return;
    while (frame->open_blocks != nullptr) block_pop(frame);
    frame->block_level = 0;
    frame->statement = nullptr;
}

int zel_run_state(int state) {
    const int previous = run_state;
    if (state != 0) run_state = state;
    return previous;
}

namespace {

int report_running(const char* message, const char* text) {
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr) {
        if (message != nullptr && run_state < 0) zel_show_error(message);
        return -1;
    }
    ZelExecContext* context = zel_exec_current();
    const char* statement_text = context != nullptr && context->text != nullptr ? context->text
                                 : frame->statement != nullptr                   ? frame->statement->text
                                                                                 : nullptr;
    const char* at = text != nullptr && *text != '\0' && statement_text != nullptr ? std::strstr(statement_text, text)
                                                                                     : nullptr;
    if (context != nullptr) context->reported = 1;
    report(frame, message, statement_text, at);
    return -1;
}

}  // namespace

int zel_error_report(int msgno, const char* text) { return report_running(message_of(msgno), text); }

int zel_error_report_text(const char* message) { return report_running(message, nullptr); }

int zel_exec_error(ZelExecContext* context, int msgno) {
    context->reported = 1;
    report(context->frame, message_of(msgno), context->text, context->error_position);
    return -1;
}

void zel_show_error(const char* text) { sm_qui_msg(text); }
