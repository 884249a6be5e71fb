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

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/ldb.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "zel/calc.h"
#include "zel/calc_compiled.h"
#include "zel/calc_quick.h"
#include "zel/calcref.h"
#include "zel/calcvalue.h"
#include "zel/colon.h"
#include "zel/dbhook.h"
#include "zel/zelcompile.h"
#include "zel/zelmodule.h"
#include "zel/zelnumeric.h"
#include "zel/zelstmt.h"
#include "zel/zelvars.h"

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
bool use_code_arrays = true;

ZelBlock* block_pool = nullptr;
int block_pool_count = 0;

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
    *block = ZelBlock{frame->open_blocks, type, frame->block_level, 0.0, nullptr, nullptr, nullptr, nullptr, 0, false, nullptr, 0, 0, 0, 0};
    frame->open_blocks = block;
    return block;
}

void block_pop(ZelFrame* frame) {
    ZelBlock* block = frame->open_blocks;
    if (block == nullptr) return;
    frame->open_blocks = block->next;
    sm_ffree(block->variable);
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
        calc_compiled_value(compiled_slot(context), context->cursor, zel_context_field(context),
                            zel_context_occurrence(context), &value, &result, &position)) {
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
    const int result = calc_eval_value(&value, zel_context_field(context), zel_context_occurrence(context),
                                       &context->cursor, 0, &position);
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
    const int result =
        calc_eval_value(&value, zel_context_field(context), zel_context_occurrence(context), cursor, 0, &position);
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

// Whether a for loop's variable, bound in the current frame, needs no look
// again: the binding generation is the one it was bound in, or moved since
// by calls alone (pushed and popped, no shared move, nothing declared into
// the frame: see ZelBlock::bound_shared_moves), which leave the frame's
// variables declared; the binding is then noted as of this generation, as
// the rounds that count the variable in registers take it.
inline bool loop_binding_holds(ZelBlock* block, const ZelFrame* frame) {
    if (block->bound_frame != frame) return false;
    if (block->bound_generation == zel_binding_generation) return true;
    if (block->bound_shared_moves != zel_binding_shared_moves || block->bound_stamp != frame->binding_stamp) return false;
    block->bound_generation = zel_binding_generation;
    return true;
}

// The Zel variable that a for loop's plain name stands for, resolved once,
// when the for statement stores the first value: a local of the same name
// declared later (in the body), or a field of a window opened since, does
// not take over the counting. The binding is looked at again only when
// zel_binding_generation moved, and resolved anew only when the variable is
// no longer declared (declared again in its own table, its table freed).
// Null when the name is not plain or stood for no variable (a field: the
// first build of its reference names the item, see loop_variable_ref).
ZelVariable* loop_variable_bound(ZelBlock* block) {
    const ItemRefParse* p = block->variable;
    const ZelFrame* frame = zel_current_frame;
    if (!block->plain || frame == nullptr || (frame->kind & ZEL_FRAME_OUTSIDE) != 0 || !zel_var_hooks_installed()) {
        return nullptr;
    }
    if (block->bound_frame == frame && block->bound_generation == zel_binding_generation) return block->bound;
    if (block->bound_frame != frame) {
        block->bound = loop_variable_resolve(p);
        block->bound_frame = frame;
    } else if (!loop_binding_holds(block, frame)) {
        if (block->bound != nullptr && !zel_var_declared(block->bound, p->name, zel_name_hash(p->name))) {
            block->bound = loop_variable_resolve(p);
        }
    }
    block->bound_generation = zel_binding_generation;
    block->bound_shared_moves = zel_binding_shared_moves;
    block->bound_stamp = frame->binding_stamp;
    return block->bound;
}

// Builds the item a loop variable names, for reading or writing.
bool loop_variable_ref(ZelExecContext* context, ZelBlock* block, ItemRef* ref, int mode) {
    fld_ref_init(ref);
    if (ZelVariable* bound = loop_variable_bound(block); bound != nullptr) {
        zel_var_item(ref, bound);
        return true;
    }
    if (block->field_element != nullptr && scr_is_open(block->field_window)) {
        return fld_ref_for_element(ref, block->field_element, block->field_occurrence, mode) != nullptr;
    }
    const ItemRefParse* variable = block->variable;
    ItemRefParse copy = *variable;
    copy.result = nullptr;
    if (fld_ref_build_zel(&copy, ref, zel_context_occurrence(context), mode) == nullptr) return false;
    // The first build names the item the loop counts from then on.
    const int kind = ref->kind & REF_KIND_MASK;
    if (block->field_element == nullptr && ref->screen != nullptr && ref->object != nullptr &&
        (kind == REF_ELEMENT || kind == REF_SHOWN_OCC || kind == REF_STORED_OCC)) {
        block->field_element = static_cast<ElementRecord*>(ref->object);
        block->field_occurrence = ref->occurrence;
        block->field_window = ref->screen->window_id;
    }
    return true;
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

// Where the plain name of a for loop's variable ends in the for statement's
// text (from start), when the text begins with that name followed by "="
// (not "=="): the reference parser reads a plain name from its letters
// alone, so the parse of the name is variable's. Null otherwise.
const char* for_name_end(const ItemRefParse* variable, const char* start) {
    const char* name = txt_skip_blanks(start);
    const size_t length = std::strlen(variable->name);
    const char* after = name + length;
    if (std::strncmp(name, variable->name, length) != 0 || (*after != ' ' && *after != '=')) return nullptr;
    const char* equals = txt_skip_blanks(after);
    return equals[0] == '=' && equals[1] != '=' ? after : nullptr;
}

// Whether a for loop's binding (see loop_variable_bound) is a frame's own
// local bound for the current frame in this binding generation: the name
// resolves to it again, since a local comes before everything else.
inline bool loop_local_binding_holds(const ZelBlock* block) {
    return block->bound != nullptr && block->bound->frame_local && block->bound_frame == zel_current_frame &&
           block->bound_generation == zel_binding_generation;
}

// The number of a for loop's start or step, the statement's text from p to
// its end: by the statement's compiled form, which takes the text to its
// end as the general path reads it, else by the calculator with the rest of
// the text checked. 0 with *out set and the cursor at the text's end, or a
// message number with the error position set.
int loop_number(ZelExecContext* context, const char* p, double* out) {
    context->cursor = p;
    CalcValue value{};
    value.type = CALC_DOUBLE;
    int result = 0;
    int position = 0;
    if (CalcCompiled** slot = compiled_slot(context);
        slot != nullptr && calc_compiled_value(slot, p, zel_context_field(context), zel_context_occurrence(context),
                                               &value, &result, &position)) {
        *out = calc_type(&value) == CALC_DOUBLE ? value.v.real : 0.0;
        calc_value_free(&value);
        if (result != 0 && result != 1) {
            context->error_position = p + position;
            return result;
        }
        context->cursor = p + std::strlen(p);
        return 0;
    }
    if (const int error = evaluate_double(context, &context->cursor, out); error != 0) return error;
    return zel_text_rest_check(context);
}

// Starts a for loop: its variable and first value. The loop's state is
// `block` (the code array's own record for the loop, made empty first), or a
// block pushed on the frame when null.
int for_start(ZelExecContext* context, ZelBlock* block) {
    ZelFrame* frame = context->frame;
    const char* start = context->cursor;
    ItemRefParse parse{};
    int position = 0;
    int error = 0;
    // A loop started again (its block kept) whose text still begins with the
    // plain name it was parsed from, then "=": that parse is the name's, as
    // the reference parser reads a plain name from its letters alone.
    ItemRefParse* kept = nullptr;
    if (block != nullptr && block->variable != nullptr && block->plain) {
        if (const char* after = for_name_end(block->variable, start); after != nullptr) {
            kept = block->variable;
            block->variable = nullptr;
            context->cursor = after;
        }
    }
    if (kept == nullptr) {
        error = calc_eval_item_ref(&parse, &context->cursor, zel_context_field(context),
                                   zel_context_occurrence(context), 0, &position);
        if (error != 0) {
            context->error_position = start + position;
            return error;
        }
        if (parse.substring_start != 0) {
            context->error_position = start;
            return ZEL_E_REFERENCE;
        }
    }
    const char* p = txt_skip_blanks(context->cursor);
    if (*p != '=') {
        context->error_position = p;
        return ZEL_E_FOR;
    }
    if (block == nullptr) {
        block = block_push(frame, ZEL_BLOCK_FOR);
        if (block == nullptr) return ZEL_E_MEMORY;
    } else {
        sm_ffree(block->variable);
        const ZelBlock before = *block;
        *block = ZelBlock{nullptr, ZEL_BLOCK_FOR, frame->block_level, 0.0, nullptr, nullptr, nullptr, nullptr, 0, false, nullptr, 0, 0, 0, 0};
        // The same name bound to a frame's own local while nothing was
        // declared or bound since: resolving it again finds that local.
        if (kept != nullptr && loop_local_binding_holds(&before)) {
            block->bound = before.bound;
            block->bound_frame = before.bound_frame;
            block->bound_generation = before.bound_generation;
            block->bound_shared_moves = before.bound_shared_moves;
            block->bound_stamp = before.bound_stamp;
        }
    }
    if (kept != nullptr) {
        block->variable = kept;
    } else {
        block->variable = static_cast<ItemRefParse*>(sm_fmalloc(sizeof(ItemRefParse)));
        if (block->variable == nullptr) return ZEL_E_MEMORY;
        *block->variable = parse;
    }
    block->variable->result = nullptr;
    block->plain = is_plain_name(block->variable);
    p = txt_skip_blanks(p + 1);
    if (*p == '\0') {
        context->error_position = p;
        return ZEL_E_FOR;
    }
    double value = 0;
    if ((error = loop_number(context, p, &value)) != 0) return error;
    if ((error = loop_variable_store(context, block, value)) != 0) {
        context->error_position = start;
        return error;
    }
    context->no_block_end = 1;
    return 0;
}

int h_for(ZelExecContext* context) { return for_start(context, nullptr); }

// The step of the for loop whose state is block.
int step_start(ZelExecContext* context, ZelBlock* block) {
    double step = 1;
    if (*context->cursor != '\0') {
        if (const int error = loop_number(context, context->cursor, &step); error != 0) return error;
    }
    block->step = step;
    block->head = context->frame->statement->next;
    context->no_block_end = 1;
    return 0;
}

int h_step(ZelExecContext* context) {
    ZelBlock* top = context->frame->open_blocks;
    if (top == nullptr || top->type != ZEL_BLOCK_FOR) return ZEL_E_FOR;
    return step_start(context, top);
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

// The value of a return's compiled expression at the context's cursor (its
// text's compiled form in *slot, or plan with its names bound to bound when
// bound is set, see op_bound) into the procedure's value: true when it ran,
// *error then 0 or the message number of its failure (the context's error
// position set); false when the calculator is to run it (nothing has
// happened then).
[[gnu::always_inline]] inline bool return_compiled(ZelExecContext* context, CalcCompiled** slot, CalcCompiled* plan,
                                                   ZelVariable* const* bound, int* error) {
    const char* cursor = context->cursor;
    const ZelFrame* frame = context->frame;
    int result = 0;
    int position = 0;
    const int done = bound != nullptr ? calc_bound_value(plan, bound, cursor, frame->context_field,
                                                         frame->context_occurrence, context->result, &result, &position)
                                      : calc_compiled_value(slot, cursor, frame->context_field,
                                                            frame->context_occurrence, context->result, &result,
                                                            &position);
    if (done == 0) return false;
    *error = 0;
    if (result != 0 && result != 1) {
        context->error_position = cursor + position;
        *error = result;
    }
    return true;
}

// Ends the procedure of the frame, the current one, that a return ran in:
// what zel_blocks_close leaves, done in place for a frame without open blocks.
inline void return_end(ZelFrame* frame) {
    if (frame == zel_current_frame && frame->open_blocks == nullptr) {
        frame->block_level = 0;
        frame->statement = nullptr;
    } else {
        zel_blocks_close();
    }
}

int h_return(ZelExecContext* context) {
    if (int error = 0; *context->cursor != '\0' && compiled_slot(context) != nullptr &&
                       return_compiled(context, compiled_slot(context), nullptr, nullptr, &error)) {
        if (error != 0) return error;
        context->cursor += std::strlen(context->cursor);
    } else if (*context->cursor != '\0') {
        const char* start = context->cursor;
        int position = 0;
        const int result = calc_eval_value(context->result, zel_context_field(context), zel_context_occurrence(context),
                                           &context->cursor, 0, &position);
        if (result != 0 && result != 1) {
            context->error_position = start + position;
            return result;
        }
        if (const int error = zel_text_rest_check(context); error != 0) return error;
    }
    return_end(context->frame);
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

[[gnu::always_inline]] inline const HandlerTable& handler_table() {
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


// ---- The code array ----------------------------------------------------------------------------
//
// A procedure whose blocks fit together (every body present, braces
// matched, else and else if after an if's body, break and next inside
// loops, each for with its step and while) is compiled on its first run into
// one array of instructions: its control statements become conditions and
// jumps, every other statement one instruction that runs its handler. The
// instructions go through the statement loop's own pieces (colon expansion,
// conditions, a for loop's variable, handlers, reports), so what a program
// sees is what the statement loop shows; what is left out is the block
// records, the search for the end of a skipped body and the dispatch of the
// braces. A procedure whose blocks do not fit together runs by the
// statement loop, which reports the fault where it meets it.

enum ZelOpKind : uint8_t {
    kOpStatement,  // runs the statement's handler
    kOpIf,         // if or else if: a false condition goes to target
    kOpJump,       // the end of a branch taken: goes to target, past the chain
    kOpFor,        // a for loop's variable and first value (its state: loop)
    kOpStep,       // a for loop's step
    kOpWhile,      // a loop's head: a false condition goes to target, past the loop
    kOpLoopEnd,    // the end of a loop's body: a for loop steps, then back to target (the head)
    kOpBreak,      // leaves loops: goes to target
    kOpNext,       // the next round: a for loop steps, then back to target (the head)
};

struct ZelOp {
    ZelOpKind kind;
    // An assignment or a condition without colons in a procedure with a
    // loop: run by a quick run made ready once per binding generation.
    bool quick;
    int target;               // where control goes (see the kinds)
    int loop;                 // a for loop's state, -1 for none
    ZelStatement* statement;  // the statement run; null for kOpJump and kOpLoopEnd
    // Where the statement loop stands after a skip or a jump (the statement
    // after the unit skipped), and the text of the statement that made it,
    // for the report of a loop step that fails at the end of a body.
    ZelStatement* after;
    const char* skip_text;
    ZelStatement* body_end;   // kOpLoopEnd: the "}" that ends a braced body, else null
    // kOpWhile whose condition and body are quick runs alone (assignments,
    // if / else if / else chains, breaks and while loops of such bodies):
    // its kOpLoopEnd, else -1 (see rounds_run).
    int tight_end;
    // In a procedure without loops, a condition, an assignment or a return
    // without colons: its compiled expression runs straight from here, and
    // the statement's handler only when it cannot (see code_run). cursor is
    // where the handler would start reading the statement's text.
    bool direct = false;
    const char* cursor = nullptr;
    // A direct instruction of a procedure whose header alone declares
    // (ZelCode::header_only), whose expression's name k is the
    // header's parameter k for each of its names: run in a frame whose
    // parameters are in value slots, its names are those slots (see
    // op_bound). plan_state: 0 not looked at yet, 1 planned (plan is the
    // compiled text), -1 not.
    mutable int8_t plan_state = 0;
    mutable CalcCompiled* plan = nullptr;
};

// An assignment's or condition's compiled form made ready for the quick runs
// of one run of a code array, while the binding generation stands.
class RegisterRounds;
struct RegisterRoundsFree {
    void operator()(RegisterRounds* rounds) const;
};

struct ReadyRun {
    CalcQuickRun run{};
    // An assignment without a quick run that the register rounds store
    // (into an item, or a lone name's or item's text): see calc_store_prepare.
    CalcQuickRun store{};
    // An assignment without a quick run into a Zel variable's item that
    // code_run stores straight (see calc_item_store_prepare).
    CalcQuickRun item{};
    uint64_t generation = 0;   // 0: not made (the generation starts at 1)
    // What the runs stand on besides the generation, so that they hold
    // across calls that returned (see ready_holds): the frame, its stamp,
    // zel_binding_shared_moves and the bindings of both compiled forms.
    const ZelFrame* frame = nullptr;
    uint64_t frame_stamp = 0;
    uint64_t shared_moves = 0;
    uint64_t run_bound = 0;
    uint64_t store_bound = 0;
    uint64_t item_bound = 0;
    bool calls = false;        // no quick run: an assignment of calls on numbers (see calls_assign)
    // kOpFor and kOpStep: the text of the start or step value the run is
    // made for, null before it was looked for (see loop_restart).
    const char* value_text = nullptr;
    // A loop's head: how the set-up of its register rounds failed last (see
    // rounds_run), and the passes that take the quick runs before it is
    // tried again.
    uint8_t rounds_failures = 0;
    long rounds_wait = 0;
    // A loop's head: an instruction of its body had neither a quick run nor
    // calls when its rounds were last tried (see rounds_run).
    bool rounds_none = false;
    // A loop's head: its register rounds, set up once and loaded again on
    // each entry into the loop while what they took apart holds.
    std::unique_ptr<RegisterRounds, RegisterRoundsFree> rounds;
};

}  // namespace

struct ZelCode {
    std::vector<ZelOp> ops;
    int loops = 0;          // for loops, each with a state in a run
    bool repeats = false;   // a loop: instructions may run more than once in a run
    // The first instruction is the procedure's header, followed by nothing
    // but vars statements of plain names (zel_vars_plain) before any other,
    // and no other statement declares (vars, parms, deref, global): once a
    // header of plain names has run, the frame's locals stand at the same
    // places in every call at each instruction.
    bool header_only = false;
    // The header's parameters were noted as plain names (they stay so while
    // the statement does): the frame of each run is fixed once it has run.
    mutable bool header_plain = false;
    // The value slots a direct call's run puts the header's parameters and
    // the locals of the vars statements after it into, laid out on the
    // first such run (see zel_var_slot_plan_make); slot_plan_state 0 before,
    // 1 with the plan, -1 when there is none.
    mutable ZelSlotPlan* slot_plan = nullptr;
    mutable int8_t slot_plan_state = 0;

    // The quick runs of a run of the code (one per instruction, with its
    // loops' register rounds), kept for the next run at the same depth of
    // runs of this code in progress: a recursive call's run takes the ones
    // of its depth, so that entering a loop in a new frame neither makes
    // its rounds anew nor clears them, while the frames above it keep
    // theirs in use. Each holds only while what it was made on stands (see
    // ready_holds). Past kReadyDepthsKept a run makes its own.
    static constexpr int kReadyDepthsKept = 48;
    mutable std::vector<std::unique_ptr<std::vector<ReadyRun>>> ready_depths;
    mutable int ready_depth = 0;   // runs of the code in progress

    ZelCode() = default;
    ZelCode(const ZelCode&) = delete;
    ZelCode& operator=(const ZelCode&) = delete;
    ~ZelCode() { zel_var_slot_plan_free(slot_plan); }
};

namespace {

// Nesting of bodies a code array takes; a deeper procedure runs by the
// statement loop (which needs no recursion).
constexpr int kCodeNestingMax = 200;

struct CodeCompiler {
    ZelCode* code;
    struct Loop {
        int head;                  // the kOpWhile
        std::vector<int> breaks;   // kOpBreak instructions to be pointed past the loop
    };
    std::vector<Loop> loops;       // the loops around the unit being compiled, innermost last
    ZelStatement* last_close = nullptr;  // the "}" of the braced group compiled last
    int nesting = 0;
    bool ok = true;

    int emit(ZelOpKind kind, ZelStatement* statement, int loop = -1) {
        code->ops.push_back(ZelOp{kind, false, -1, loop, statement, nullptr, nullptr, nullptr, -1});
        return static_cast<int>(code->ops.size()) - 1;
    }
    int here() const { return static_cast<int>(code->ops.size()); }

    // Compiles the unit that begins at s (a statement, a braced group, a
    // loop or an if chain with their bodies) and returns the statement after
    // it; ok turns false when the unit does not fit together.
    ZelStatement* unit(ZelStatement* s) {
        if (!ok || s == nullptr || ++nesting > kCodeNestingMax) {
            ok = false;
            return nullptr;
        }
        ZelStatement* after = nullptr;
        switch (s->type) {
            case ZS_BLOCK_OPEN: {
                ZelStatement* p = s->next;
                while (ok && p != nullptr && p->type != ZS_BLOCK_CLOSE) p = unit(p);
                if (!ok || p == nullptr) {
                    ok = false;
                    break;
                }
                last_close = p;
                after = p->next;
                break;
            }
            case ZS_IF:
                after = if_chain(s);
                break;
            case ZS_WHILE:
                after = loop(s, -1);
                break;
            case ZS_FOR: {
                ZelStatement* step = s->next;
                if (step == nullptr || step->type != ZS_STEP || step->next == nullptr || step->next->type != ZS_WHILE) {
                    ok = false;
                    break;
                }
                const int state = code->loops++;
                emit(kOpFor, s, state);
                emit(kOpStep, step, state);
                after = loop(step->next, state);
                break;
            }
            case ZS_BREAK: {
                long count = 1;
                if (s->text[0] != '\0') {
                    const char* p = s->text;
                    count = txt_strtol(&p, 10);
                    if (count < 1) count = 1;
                }
                if (count > static_cast<long>(loops.size())) {
                    ok = false;
                    break;
                }
                loops[loops.size() - static_cast<size_t>(count)].breaks.push_back(emit(kOpBreak, s));
                after = s->next;
                break;
            }
            case ZS_NEXT: {
                if (loops.empty()) {
                    ok = false;
                    break;
                }
                const int head = loops.back().head;
                const int at = emit(kOpNext, s, code->ops[static_cast<size_t>(head)].loop);
                code->ops[static_cast<size_t>(at)].target = head;
                after = s->next;
                break;
            }
            case ZS_BLOCK_CLOSE:
            case ZS_ELSE:
            case ZS_ELSE_IF:
            case ZS_STEP:
            case kTypeChainEnd:
                ok = false;
                break;
            default:
                emit(kOpStatement, s);
                after = s->next;
                break;
        }
        --nesting;
        return ok ? after : nullptr;
    }

    ZelStatement* if_chain(ZelStatement* s) {
        int pending = emit(kOpIf, s);
        ZelStatement* after = unit(s->next);
        std::vector<int> jumps;
        const char* last_branch = nullptr;
        bool closed = false;
        while (ok && !closed && after != nullptr && (after->type == ZS_ELSE_IF || after->type == ZS_ELSE)) {
            jumps.push_back(emit(kOpJump, nullptr));
            ZelOp& skipped = code->ops[static_cast<size_t>(pending)];
            skipped.target = here();
            skipped.after = after;
            last_branch = after->text;
            if (after->type == ZS_ELSE_IF) {
                pending = emit(kOpIf, after);
            } else {
                pending = -1;
                closed = true;
            }
            after = unit(after->next);
        }
        if (!ok) return nullptr;
        if (pending >= 0) {
            code->ops[static_cast<size_t>(pending)].target = here();
            code->ops[static_cast<size_t>(pending)].after = after;
        }
        for (const int j : jumps) {
            ZelOp& jump = code->ops[static_cast<size_t>(j)];
            jump.target = here();
            jump.after = after;
            jump.skip_text = last_branch;
        }
        return after;
    }

    // A loop whose head is the while statement s (state: a for loop's, or -1).
    ZelStatement* loop(ZelStatement* s, int state) {
        code->repeats = true;
        const int head = emit(kOpWhile, s, state);
        loops.push_back(Loop{head, {}});
        const bool braced = s->next != nullptr && s->next->type == ZS_BLOCK_OPEN;
        ZelStatement* after = unit(s->next);
        if (!ok) return nullptr;
        const int end = emit(kOpLoopEnd, nullptr, state);
        code->ops[static_cast<size_t>(end)].target = head;
        code->ops[static_cast<size_t>(end)].body_end = braced ? last_close : nullptr;
        ZelOp& top = code->ops[static_cast<size_t>(head)];
        top.target = here();
        top.after = after;
        for (const int b : loops.back().breaks) {
            code->ops[static_cast<size_t>(b)].target = here();
            code->ops[static_cast<size_t>(b)].after = after;
        }
        loops.pop_back();
        return after;
    }
};

// The code array of a procedure's statements, or null when its blocks do not
// fit together (or memory runs out).
ZelCode* code_compile(ZelStatement* statements) {
    auto* code = new (std::nothrow) ZelCode();
    if (code == nullptr) return nullptr;
    CodeCompiler compiler{code, {}};
    for (ZelStatement* s = statements; s != nullptr && compiler.ok;) s = compiler.unit(s);
    if (!compiler.ok) {
        delete code;
        return nullptr;
    }
    code->header_only = !code->ops.empty() && code->ops[0].kind == kOpStatement &&
                        code->ops[0].statement->type == ZS_PARMS_DEREF;
    if (code->header_only) {
        ZelStatement* header = code->ops[0].statement;
        zel_header_note(header, statement_cursor(header->text));
    }
    // vars statements of plain names straight after the header run in every
    // call, in order, before anything else: they add the same locals at the
    // same places after the parameters in every frame. (A name of a
    // parameter would take the parameter's place from it, which the
    // instructions planned on the parameters alone read; see op_bound.)
    size_t first = 1;
    while (code->header_only && first < code->ops.size() && code->ops[first].kind == kOpStatement &&
           zel_vars_plain(code->ops[first].statement, statement_cursor(code->ops[first].statement->text),
                          code->ops[0].statement)) {
        ++first;
    }
    for (size_t k = first; k < code->ops.size() && code->header_only; ++k) {
        const ZelStatement* s = code->ops[k].statement;
        code->header_only = s == nullptr || (s->type != ZS_VARS && s->type != ZS_PARMS && s->type != ZS_PARMS_DEREF &&
                                             s->type != ZS_GLOBAL);
    }
    if (!code->repeats) {
        for (ZelOp& op : code->ops) {
            const ZelStatement* s = op.statement;
            op.direct = s != nullptr && s->colons == 0 &&
                        (op.kind == kOpIf || (op.kind == kOpStatement && (s->type == ZS_MATH || s->type == ZS_RETURN)));
            if (op.direct) op.cursor = statement_cursor(s->text);
        }
    }
    if (code->repeats) {
        for (ZelOp& op : code->ops) {
            op.quick = op.statement != nullptr && op.statement->colons == 0 &&
                       ((op.kind == kOpStatement && op.statement->type == ZS_MATH) || op.kind == kOpIf ||
                        op.kind == kOpWhile);
        }
        // Loops whose condition and body are quick runs alone.
        const size_t count = code->ops.size();
        for (size_t head = 0; head < count; ++head) {
            ZelOp& op = code->ops[head];
            if (op.kind != kOpWhile || !op.quick || op.target <= 0) continue;
            const size_t end = static_cast<size_t>(op.target) - 1;
            bool tight = code->ops[end].kind == kOpLoopEnd;
            for (size_t p = head + 1; tight && p < end; ++p) {
                const ZelOp& body = code->ops[p];
                // An else's jump past its chain within the body, and a
                // break (out of this loop or loops around it).
                if (body.kind == kOpJump) {
                    tight = body.target > static_cast<int>(p) && body.target <= static_cast<int>(end);
                    continue;
                }
                // A break out of a loop within the body goes on after that
                // loop, in the body.
                if (body.kind == kOpBreak) {
                    tight = body.statement->colons == 0 && body.target > static_cast<int>(p);
                    continue;
                }
                // A loop within the body: its head a condition whose false
                // goes past its end, its end back to its head (a for loop's
                // after its step).
                if (body.kind == kOpLoopEnd) {
                    const int first = body.loop < 0 ? body.target : body.target - 2;
                    tight = first > static_cast<int>(head) && body.target < static_cast<int>(p) &&
                            code->ops[static_cast<size_t>(body.target)].kind == kOpWhile &&
                            code->ops[static_cast<size_t>(body.target)].loop == body.loop &&
                            (body.loop < 0 || code->ops[static_cast<size_t>(first)].kind == kOpFor);
                    continue;
                }
                // A next of this loop or of a loop within the body (whose
                // head stands before it).
                if (body.kind == kOpNext) {
                    tight = body.statement->colons == 0 && body.target >= static_cast<int>(head) &&
                            body.target < static_cast<int>(p) &&
                            code->ops[static_cast<size_t>(body.target)].kind == kOpWhile;
                    continue;
                }
                // A for loop's variable and first value, and its step, each
                // without colons (its head follows them).
                if (body.kind == kOpFor || body.kind == kOpStep) {
                    tight = body.statement->colons == 0 && p + 2 < end && body.loop >= 0 &&
                            code->ops[body.kind == kOpFor ? p + 2 : p + 1].kind == kOpWhile &&
                            code->ops[body.kind == kOpFor ? p + 2 : p + 1].loop == body.loop;
                    continue;
                }
                tight = body.quick && (body.kind == kOpStatement || body.kind == kOpIf || body.kind == kOpWhile) &&
                        (body.kind == kOpStatement ||
                         (body.target > static_cast<int>(p) && body.target <= static_cast<int>(end)));
            }
            if (tight) op.tight_end = static_cast<int>(end);
        }
    }
    return code;
}

// Makes the running statement's text: colon-expanded (sql and dbms through the
// database hook's preparation, system and shell through the command
// expansion). *copy is the expanded copy (owned) or null, *status a status
// that ends the procedure. 0, or a message number with the error position set.
int statement_prepare(ZelExecContext* context, ZelStatement* statement, char** copy, int* status) {
    ZelFrame* frame = context->frame;
    const int type = statement->type;
    context->text = statement->text;
    context->error_position = nullptr;
    context->expanded = 0;
    context->db_expanded = 0;
    context->reported = 0;
    *copy = nullptr;
    *status = 0;
    int error = 0;
    int position = 0;
    if (type == ZS_SQL || type == ZS_DBMS) {
        database_comment_escapes(statement);
        ZelDbPrepared prepared;
        error = zel_db_prepare(&prepared, statement->text, frame->context_field, frame->context_occurrence,
                               statement->colons, statement->last_colon);
        *copy = prepared.text;
        *status = prepared.status;
        context->db_expanded = prepared.db_expanded;
        position = prepared.error_position;
    } else if (statement->colons > 0) {
        const bool taken_chain =
            type == ZS_ELSE_IF && frame->open_blocks != nullptr && frame->open_blocks->type == ZEL_BLOCK_IF_TAKEN;
        if (type == ZS_SYSTEM || type == ZS_SHELL) {
            error = zel_expand_command(copy, statement->text, frame->context_field, frame->context_occurrence,
                                       statement->colons, statement->last_colon, &position);
        } else if (!taken_chain) {
            error = zel_colon_expand_at(copy, statement->text, frame->context_field, frame->context_occurrence,
                                        statement->colons, statement->last_colon, &position);
        }
    }
    if (error != 0) {
        sm_ffree(*copy);
        *copy = nullptr;
        context->error_position = statement->text + position;
        return error;
    }
    if (*copy != nullptr) {
        context->text = *copy;
        context->expanded = 1;
    }
    context->cursor = statement_cursor(context->text);
    return 0;
}

// Whether a quick run made ready holds: made in this binding generation,
// and a global it names still the name's (no field of the name came since).
// The generation may have moved by calls alone, pushed and popped since:
// the runs hold while the frame's names are bound as they were (no shared
// move, no local declared into the frame) and neither compiled form was
// bound anew (a recursive call binds the same statements to its own frame).
inline bool ready_holds(const ReadyRun& r) {
    const bool bound = r.generation == zel_binding_generation ||
                       (r.shared_moves == zel_binding_shared_moves && r.frame == zel_current_frame &&
                        r.frame != nullptr && r.frame_stamp == r.frame->binding_stamp &&
                        r.run_bound == calc_compiled_bound_at(r.run.compiled) &&
                        r.store_bound == calc_compiled_bound_at(r.store.compiled) &&
                        r.item_bound == calc_compiled_bound_at(r.item.compiled));
    return bound && (!r.run.globals || calc_names_world_holds(r.run.world)) &&
           (!r.store.globals || calc_names_world_holds(r.store.world)) &&
           (!r.item.globals || calc_names_world_holds(r.item.world));
}

// Makes instruction op's quick run ready in the binding generation, for the
// statement's text from text on.
void ready_make_at(ReadyRun* r, const ZelOp& op, const char* text) {
    ZelStatement* statement = op.statement;
    calc_quick_prepare(&statement->compiled, text, op.kind == kOpStatement, &r->run);
    r->calls = op.kind == kOpStatement && calc_compiled_has_calls_on_numbers(statement->compiled);
    r->store = CalcQuickRun{};
    r->item = CalcQuickRun{};
    if (op.kind == kOpStatement && r->run.compiled == nullptr && !r->calls) {
        calc_store_prepare(&statement->compiled, text, &r->store);
        calc_item_store_prepare(&statement->compiled, text, &r->item);
    }
    r->generation = zel_binding_generation;
    r->frame = zel_current_frame;
    r->frame_stamp = r->frame != nullptr ? r->frame->binding_stamp : 0;
    r->shared_moves = zel_binding_shared_moves;
    r->run_bound = calc_compiled_bound_at(r->run.compiled);
    r->store_bound = calc_compiled_bound_at(r->store.compiled);
    r->item_bound = calc_compiled_bound_at(r->item.compiled);
    // A set-up that the binding decided is tried again in the new binding;
    // one that failed on the values of the moment keeps waiting its passes
    // (a loop whose body calls a procedure moves the binding on every pass,
    // and would otherwise set its rounds up again each time).
    if (r->rounds_wait == LONG_MAX) {
        r->rounds_failures = 0;
        r->rounds_wait = 0;
    }
    r->rounds_none = false;
}

// Makes instruction op's quick run ready in the binding generation.
void ready_make(ReadyRun* r, const ZelOp& op) { ready_make_at(r, op, statement_cursor(op.statement->text)); }

// Where the statement loop would stand when a body ends, as the instruction
// that ran last: its statement when it ran through (an instruction index),
// or the statement after the unit it skipped (~index).
using LastRun = long;
constexpr LastRun kNoneRun = LONG_MIN;   // nothing ran yet

// The statement the statement loop would stand at after `last`, and the text
// it would report.
void last_statement(const ZelOp* ops, LastRun last, ZelStatement** statement, const char** text) {
    if (last == kNoneRun) {
        *statement = nullptr;
        *text = nullptr;
        return;
    }
    if (last >= 0) {
        *statement = ops[last].statement;
        *text = ops[last].statement->text;
        return;
    }
    const ZelOp& op = ops[~last];
    *statement = op.after;
    *text = op.kind == kOpJump ? op.skip_text : op.statement->text;
}

// Runs instruction pc, which is no quick run, no jump and no loop end, by the
// statement's text. The instruction to go on with, or -1 when the procedure
// ended.
// What op_run sets for a statement without colons (nothing to expand):
// the frame's statement, and the context at the statement's own text, the
// handler to start reading at cursor.
inline void plain_statement_enter(ZelExecContext* context, ZelStatement* statement, const char* cursor) {
    context->frame->statement = statement;
    context->text = statement->text;
    context->error_position = nullptr;
    context->expanded = 0;
    context->db_expanded = 0;
    context->reported = 0;
    context->cursor = cursor;
}

long op_run(ZelExecContext* context, const ZelOp* ops, size_t pc, ZelBlock* loops, const ZelStatementHandler* handlers,
            LastRun* last) {
    const ZelOp& op = ops[pc];
    ZelFrame* frame = context->frame;
    ZelStatement* statement = op.statement;
    frame->statement = statement;
    char* copy = nullptr;
    int status = 0;
    if (statement->colons == 0 && statement->type != ZS_SQL && statement->type != ZS_DBMS) {
        // Nothing to expand: the statement's own text.
        plain_statement_enter(context, statement, statement_cursor(statement->text));
    } else if (const int error = statement_prepare(context, statement, &copy, &status); error != 0) {
        fail(context, error);
        return -1;
    }
    int error = 0;
    long next = static_cast<long>(pc) + 1;
    LastRun now = static_cast<LastRun>(pc);
    switch (op.kind) {
        case kOpIf:
        case kOpWhile: {
            bool truth = false;
            error = condition(context, &truth);
            if (error == 0 && !truth) {
                next = op.target;
                now = ~static_cast<LastRun>(pc);
            }
            break;
        }
        case kOpFor:
            error = for_start(context, &loops[op.loop]);
            break;
        case kOpStep:
            error = step_start(context, &loops[op.loop]);
            break;
        case kOpBreak:
            next = op.target;
            now = ~static_cast<LastRun>(pc);
            break;
        case kOpNext:
            if (op.loop >= 0) error = loop_step(context, &loops[op.loop]);
            next = op.target;
            break;
        default: {
            const int type = statement->type;
            error = handlers[type >= ZS_FIRST && type <= ZS_LAST ? type : 0](context);
            break;
        }
    }
    if (error != 0) fail(context, error);
    if (error == 0 && status != 0) {
        zel_retcode_store(context, status);
        zel_exec_end(context, status);
    }
    if (copy != nullptr) sm_ffree(copy);
    context->text = nullptr;
    if (frame->statement == nullptr) return -1;
    *last = now;
    return next;
}

// The end of a loop's body (instruction pc): a for loop steps. False when the
// step failed (reported for the statement that ended the body).
bool loop_end(ZelExecContext* context, const ZelOp* ops, size_t pc, ZelBlock* loops, LastRun last) {
    const ZelOp& op = ops[pc];
    if (op.loop < 0) return true;
    ZelFrame* frame = context->frame;
    const int error = loop_step(context, &loops[op.loop]);
    if (error == 0) return true;
    if (op.body_end != nullptr) {
        frame->statement = op.body_end;
        context->text = op.body_end->text;
    } else {
        const char* text = nullptr;
        last_statement(ops, last, &frame->statement, &text);
        context->text = text;
    }
    context->error_position = nullptr;
    fail(context, error);
    return false;
}

// A for loop's step on the number of the variable it bound in this binding
// generation for frame, as loop_step takes it once it has the binding: a
// step of one counts the digits up where they stand, any other whole sum
// below 1e15 is stored as the local's number (its digits written when they
// are read). False when the step is to take loop_end (nothing has changed
// then).
inline bool loop_step_quick(const ZelBlock* loop, const ZelFrame* frame) {
    ZelVariable* bound = loop->bound;
    if (bound == nullptr || loop->bound_generation != zel_binding_generation || loop->bound_frame != frame) {
        return false;
    }
    if (loop->step == 1.0 && zel_var_count_up(bound)) return true;
    // Pending digits (see ZelVariable::text_pending) whose sum keeps their
    // many characters take it as their number, as zel_var_put_number keeps
    // it (nothing to write first).
    if (bound->text_pending) {
        const double sum = bound->number + loop->step;
        if (std::trunc(sum) == sum && std::fabs(sum) < 1e15 &&
            calc_whole_length_quick(sum) == calc_whole_length_quick(bound->number)) {
            bound->number = sum + 0.0;
            return true;
        }
    }
    double value = 0;
    if (!zel_var_number(bound, &value)) return false;
    value += loop->step;
    return std::fabs(value) < 1e15 && std::trunc(value) == value && zel_var_put_number(bound, value);
}

// A for loop's start (kOpFor) or step (kOpStep) when it runs again in a run
// of a code array, by the quick run of its value: what for_start and
// step_start do, where the statement has no colons and, for the start, the
// loop's variable is the plain name it was parsed from, bound to a frame's
// own local (loop_local_binding_holds), and the value a whole number below 1e15
// that the local keeps as its number. False when op_run is to run it
// (nothing has been done then).
bool loop_restart(const ZelOp& op, ZelBlock* block, ReadyRun* r, ZelFrame* frame) {
    ZelStatement* statement = op.statement;
    const bool start = op.kind == kOpFor;
    if (statement->colons != 0 ||
        (start && (block->variable == nullptr || !block->plain || !loop_local_binding_holds(block)))) {
        return false;
    }
    if (r->value_text == nullptr) {
        const char* text = statement_cursor(statement->text);
        if (start) {
            const char* after = for_name_end(block->variable, text);
            if (after == nullptr) return false;
            text = txt_skip_blanks(txt_skip_blanks(after) + 1);
            // A start without a value: for_start reports it.
            if (*text == '\0') return false;
        }
        r->value_text = text;
    }
    // A step without a value is one.
    double value = 1;
    if (*r->value_text != '\0') {
        if (!ready_holds(*r)) ready_make_at(r, op, r->value_text);
        if (calc_quick_number(&r->run, &value) == 0) return false;
    }
    if (start) {
        if (!(std::fabs(value) < 1e15 && std::trunc(value) == value) || !zel_var_put_number(block->bound, value)) {
            return false;
        }
        // What for_start leaves of the loop's state besides its variable.
        block->step = 0.0;
        block->head = nullptr;
        block->field_element = nullptr;
        block->field_occurrence = 0;
        block->field_window = 0;
    } else {
        block->step = value;
        block->head = statement->next;
    }
    frame->statement = statement;
    return true;
}

// Runs the rounds of the loop whose head (a quick while, ops[head]) is tight:
// its condition, its body's quick runs and its step, round after round, for
// as long as each quick run can be done and the binding generation stands.
// The instruction to go on with: past the loop when its condition fails, or
// a body's instruction that a quick run could not do (the generic loop runs
// it then); kRoundsHead when the head is to run by its statement (its
// condition could not be done so, or the binding generation moved);
// kRoundsNone when nothing ran because a body's instruction has no quick run
// (the head's quick run is ready for the generic loop), also when rounds with
// an assignment of calls stopped at the head; -1 when a step failed
// (reported).
constexpr long kRoundsHead = -2;
constexpr long kRoundsNone = -3;

// What rounds_in_registers answers when the rounds are to go on by their
// quick runs, from the loop's head.
constexpr long kRoundsOn = -4;

// A register rounds' set-up that failed on the values of the moment waits
// at most 2^kRoundsFailuresMax - 1 passes before it is tried again.
constexpr uint8_t kRoundsFailuresMax = 6;

// The rounds of a tight loop whose quick runs are all taken apart (one
// operator between two operands, see CalcQuickRun::pair, or a tree of
// them; or assignments that only the rounds store, into an item or of a
// lone name's or item's text, see store_op), run on the numbers of their
// variables held in registers, as one flat list of instructions (see
// code_take): the variables' own records are written when the rounds stop
// (an item's store writes it at once). Every operator computes what the quick
// run computes; a store goes to a register only where the quick run would
// keep the number's text pending (a frame's own local of 16 bytes or more,
// a number written as its digits, or of 24 bytes or more, fifteen digits
// of another; a store of a shorter text than a store before it keeps that
// one to be written first, see Stair) or would write digits that the last
// store's cover (any other variable of 16 bytes or more, no fewer digits
// than the store before), and the step only where zel_var_count_up would
// count pending digits up.
// An assignment of calls on numbers takes part when it is taken apart into
// one operator between two operands (calc_call_pair_prepare): a call among
// them runs its site's noted numeric program on the registers' numbers,
// as the statement's own run would run it; the notes it was taken apart
// by hold throughout, since nothing but numeric runs happens in the rounds.
// Anything else stops the rounds before that instruction, with the
// variables written, and answers it as rounds_run does (the instruction to
// go on with); kRoundsOn when they did not start or stopped at the head.
// The items' numbers a register rounds' entry notes (see
// RegisterRounds::ArrayNumbers), one vector each; their sizes follow the
// arrays' occurrences.
struct RoundsItemNumbers {
    // A number left as it is when made: one is read only where its stamp
    // says an entry noted it, so that a new vector needs no clearing.
    struct Number {
        double value;
        Number() {}   // (not value-initialised, on purpose)
        Number(double number) : value(number) {}
        operator double() const { return value; }
    };
    std::vector<Number> numbers;
    std::vector<uint32_t> stamps;
    std::vector<uint8_t> unwritten;
};
// The entries of every register rounds take their stamps from one count,
// so that the item numbers of rounds freed (a recursive procedure's frames
// each make their own) are taken up again by new ones without clearing
// them: no stamp left in them is one an entry takes later. When the count
// wraps, the epoch tells every rounds to clear its stamps before its next
// entry, and the spare numbers are cleared at once.
struct RoundsStamps {
    uint32_t last = 0;
    uint32_t epoch = 0;
    std::vector<RoundsItemNumbers> spare;   // at most kSpareMax, every unwritten 0
    static constexpr size_t kSpareMax = 16;
};
// (Never freed: rounds freed at exit still give their numbers back.)
RoundsStamps& rounds_stamps_made() {
    static RoundsStamps* stamps = new RoundsStamps;
    return *stamps;
}
RoundsStamps& rounds_stamps = rounds_stamps_made();

class RegisterRounds {
public:
    ~RegisterRounds() {
        for (ArrayNumbers& numbers : arrays_) {
            if (numbers.items.stamps.empty() || rounds_stamps.spare.size() >= RoundsStamps::kSpareMax) continue;
            for (const int occurrence : numbers.unwritten_at) numbers.items.unwritten[static_cast<size_t>(occurrence)] = 0;
            if (epoch_ != rounds_stamps.epoch) std::fill(numbers.items.stamps.begin(), numbers.items.stamps.end(), 0);
            rounds_stamps.spare.push_back(std::move(numbers.items));
        }
    }
    // How a set-up failed: on what the binding alone decides (the shape of
    // the instructions, the variables named), which holds until the quick
    // runs are made ready again; or on the values and notes of the moment.
    enum Setup { kReady, kFailsForBinding, kFailsNow };

    // Whether the instructions' shape can be set up at all (asked before
    // the registers are made).
    static bool shape_fits(size_t head, size_t end, const ReadyRun* ready) {
        for (size_t p = head; p < end; ++p) {
            if (ready[p].run.compiled != nullptr && !ready[p].run.numeric && !calc_quick_texts_first(&ready[p].run) &&
                !calc_quick_cut_store(&ready[p].run)) {
                return false;
            }
        }
        return true;
    }

    // Takes the loop's instructions apart into the registers.
    [[gnu::noinline]] Setup setup(const ZelExecContext* context, const ZelOp* ops, size_t head, size_t end,
                                  ZelBlock* loops, const ReadyRun* ready) {
        kept_ = false;
        code_made_ = false;
        count_ = 0;
        head_ = head;
        end_ = end;
        nodes_count_ = 0;
        texts_count_ = 0;
        literals_count_ = 0;
        lengths_count_ = 0;
        arrays_count_ = 0;
        fors_count_ = 0;
        failure_ = kFailsNow;
        // Room for every instruction of the body (what an entry before
        // took apart is taken apart anew below).
        if (ops_.size() < end - head) {
            ops_.resize(end - head);
            pairs_.resize(end - head);
            calls_.resize(end - head);
        }
        const ZelBlock* loop = ops[end].loop >= 0 ? &loops[ops[end].loop] : nullptr;
        bool calls = false;
        const bool texts = texts_in(ready, head, end);
        for (size_t p = head; p < end; ++p) {
            const CalcQuickRun& r = ready[p].run;
            Op& op = ops_[p - head];
            op = Op{};
            op.to = ops[p].target;
            if (ops[p].kind == kOpFor || ops[p].kind == kOpStep || (ops[p].kind == kOpLoopEnd && ops[p].loop >= 0)) {
                if (const Setup inner = for_op(context, ops, p, &loops[ops[p].loop], &op); inner != kReady) return inner;
                continue;
            }
            if (ops[p].kind == kOpNext) {
                // The next round of the rounds' own loop: its step at the
                // round's end. Of a loop of the body: as that loop's end.
                if (ops[p].target == static_cast<int>(head)) {
                    op.form = kFormNext;
                } else if (ops[p].loop >= 0) {
                    if (const Setup inner = for_op(context, ops, p, &loops[ops[p].loop], &op); inner != kReady) return inner;
                } else {
                    op.form = kFormLoop;
                }
                continue;
            }
            if (ops[p].kind == kOpJump || ops[p].kind == kOpBreak || ops[p].kind == kOpLoopEnd) {
                // A break out of a loop of the body goes on in the body.
                op.form = ops[p].kind == kOpLoopEnd                                        ? kFormLoop
                          : ops[p].kind == kOpJump || ops[p].target <= static_cast<int>(end) ? kFormJump
                                                                                              : kFormBreak;
                continue;
            }
            if (r.compiled != nullptr && ops[p].kind != kOpStatement && calc_quick_texts_first(&r)) {
                if (const Setup texts = texts_test_op(r, p == head, &op); texts != kReady) return texts;
                continue;
            }
            if (ops[p].kind == kOpStatement && calc_quick_cut_store(&r)) {
                if (const Setup cut = cut_store_op(r, &op); cut != kReady) return cut;
                continue;
            }
            if (r.compiled == nullptr && ready[p].store.compiled != nullptr) {
                if (texts && texts_store_fits(ready, head, end, ready[p].store)) {
                    if (const Setup texts = texts_store_op(ready[p].store, &op); texts != kReady) return texts;
                    continue;
                }
                if (const Setup stored = store_op(ready[p].store, &op); stored != kReady) return stored;
                continue;
            }
            if (r.compiled == nullptr) {
                // An assignment of calls on numbers (see ReadyRun::calls).
                if (!call_op(context, ops[p].statement, &op)) return failure_;
                calls = true;
                continue;
            }
            if (!r.pair) {
                if (const Setup tree = tree_op(r, ops[p].kind == kOpStatement, &op); tree != kReady) return tree;
                continue;
            }
            op.row = r.row;
            op.left_number = r.left_number;
            op.right_number = r.right_number;
            op.left = r.left_length ? length_of(r.left, &op.left_number) : r.left != nullptr ? of(r.left) : kLiteral;
            op.right = r.right_length ? length_of(r.right, &op.right_number) : r.right != nullptr ? of(r.right) : kLiteral;
            if (op.left == kNone || op.right == kNone) return kFailsForBinding;
            op.target = ops[p].kind == kOpStatement ? of(r.target) : kLiteral;
            if (op.left == kNone || op.right == kNone || op.target == kNone) return failure_;
            if (op.target >= 0 && !storable(op.target)) return kFailsForBinding;
        }
        counter_ = kLiteral;
        if (loop != nullptr) {
            if (!counter_fits(context, loop)) return kFailsNow;
            counter_ = of(loop->bound);
            if (counter_ == kNone) return failure_;
            // A step of another size is stored as the loop's end stores it
            // into a frame's own local (see step_up).
            if (!local_[counter_] && loop->step != 1.0) return kFailsForBinding;
        }
        // A length read is a literal: no round may change the text it is of.
        for (int n = 0; n < lengths_count_; ++n) {
            for (int k = 0; k < count_; ++k) {
                if (variables_[k] == lengths_[n] && (stores_into(k, end - head) || k == counter_)) return kFailsForBinding;
            }
        }
        // An item is read from its variable's text: no round may hold that
        // variable's number in a register (its first occurrence's text is
        // written when the rounds stop).
        for (int n = 0; n < nodes_count_; ++n) {
            for (int k = 0; k < count_ && (nodes_[n].row == kRowItem || nodes_[n].row == kRowItemText); ++k) {
                if (variables_[k] == nodes_[n].array) return kFailsForBinding;
            }
        }
        // Nor may it hold the number of an array the rounds store items
        // into, nor read the length of its text.
        for (size_t p = 0; p < end - head; ++p) {
            ZelVariable* array = ops_[p].array;
            for (int k = 0; k < count_ && array != nullptr; ++k) {
                if (variables_[k] == array) return kFailsForBinding;
            }
            for (int n = 0; n < lengths_count_ && array != nullptr; ++n) {
                if (lengths_[n] == array) return kFailsForBinding;
            }
        }
        if (!texts_apart(end - head)) return kFailsForBinding;
        stored_first_take(end - head);
        const Setup loaded = load(context, loop, end - head);
        // What is taken apart holds for the next entry into the loop while
        // the binding and the names of the screens stand (the notes of
        // calls are looked at anew each time).
        kept_ = loaded == kReady && !calls;
        kept_binding_ = zel_binding_generation;
        kept_names_ = scr_names_generation;
        // What the ready runs gave the set-up, for an entry in another
        // binding (see rebind).
        sources_.clear();
        distinct_count_ = 0;
        sources_kept_ = kept_ && texts_count_ == 0 && fors_count_ == 0 &&
                        sources_take(ops, head, end, loop, ready,
                                     [this](const Source& source) {
                                         sources_.push_back(source);
                                         if (source.variable == nullptr) return true;
                                         int d = 0;
                                         while (d < distinct_count_ && rebound_now_[d] != source.variable) ++d;
                                         if (d == distinct_count_) {
                                             if (d == kReboundMax) return false;
                                             const ZelVariable* variable = source.variable;
                                             declared_[d] = Declared{variable->frame_local, variable->size,
                                                                     variable->occurrences, variable->hash};
                                             rebound_now_[distinct_count_++] = source.variable;
                                         }
                                         sources_.back().distinct = d;
                                         return true;
                                     }) &&
                        sources_cover();
        places_take(context, ops, head, end);
        return loaded;
    }

    // Points the instructions taken apart by the last set-up at the
    // variables of the binding now (a new frame of the same procedure, or
    // calls that bound the names anew), where the ready runs made in it
    // give the set-up all it read, each variable in the place of one that
    // is declared alike: what a set-up now would take apart. False when
    // they do not (the set-up is to take them apart anew).
    bool rebind(const ZelOp* ops, size_t head, size_t end, const ZelBlock* loop, const ReadyRun* ready) {
        if (!kept_ || !sources_kept_ || head != head_ || end != end_ || kept_names_ != scr_names_generation)
            return false;
        // The variable in the place of each of the set-up's now; moved:
        // some are not the same.
        const int distinct = distinct_count_;
        ZelVariable** next = rebound_next_;
        for (int d = 0; d < distinct; ++d) next[d] = nullptr;
        bool moved = false;
        size_t n = 0;
        const size_t count = sources_.size();
        const bool same = sources_take(ops, head, end, loop, ready, [&](const Source& is) {
            if (n == count) return false;
            const Source& was = sources_[n++];
            if (was.compiled != is.compiled || was.kind != is.kind || was.row != is.row ||
                std::memcmp(&was.number, &is.number, sizeof was.number) != 0 ||
                (was.variable == nullptr) != (is.variable == nullptr)) {
                return false;
            }
            if (was.variable == nullptr) return true;
            ZelVariable*& to = next[was.distinct];
            if (to != nullptr) return to == is.variable;
            // (The variable the instructions hold may be gone with its
            // frame: only what was noted of it is read.)
            const Declared& a = declared_[was.distinct];
            const ZelVariable* b = is.variable;
            if (a.local != b->frame_local || a.size != b->size || a.occurrences != b->occurrences) return false;
            moved = moved || rebound_now_[was.distinct] != b;
            to = is.variable;
            return true;
        });
        if (!same || n != count) return false;
        if (moved) {
            // One to one.
            for (int d = 0; d < distinct; ++d) {
                for (int e = d + 1; e < distinct; ++e) {
                    if (next[d] == next[e]) return false;
                }
            }
            // (Every variable the instructions hold is among the sources:
            // see sources_cover.)
            rebound_apply();
        }
        kept_binding_ = zel_binding_generation;
        return true;
    }
    // Notes what moved_by_places needs: in a frame whose locals stand at
    // the same places in every call of its procedure (declared_fixed),
    // the place of each local among the sources (the others, globals and
    // module variables, stand for the same in every such frame while no
    // name may have been bound anew otherwise), and the compiled form of
    // each instruction of the body.
    void places_take(const ZelExecContext* context, const ZelOp* ops, size_t head, size_t end) {
        const ZelFrame* frame = context->frame;
        places_kept_ =
            sources_kept_ && frame != nullptr && frame->declared_fixed && (frame->kind & ZEL_FRAME_OUTSIDE) == 0;
        for (int d = 0; places_kept_ && d < distinct_count_; ++d) {
            const ZelVariable* variable = rebound_now_[d];
            places_[d] = -1;
            if (!variable->frame_local) continue;
            for (int at = 0; at < frame->declared_count && places_[d] < 0; ++at) {
                if (frame->declared[at] == variable) places_[d] = at;
            }
            places_kept_ = places_[d] >= 0;
        }
        // A variable that is no local stands for the same in another frame
        // only where its name finds no local or module variable there
        // either: here too (it is a global, see moved_by_places).
        for (int d = 0; places_kept_ && d < distinct_count_; ++d) {
            places_kept_ = places_[d] >= 0 || zel_var_frame_lacks(declared_[d].hash);
        }
        if (!places_kept_) return;
        compiled_.assign(end - head, nullptr);
        for (size_t p = head; p < end; ++p)
            compiled_[p - head] = ops[p].statement != nullptr ? ops[p].statement->compiled : nullptr;
        places_procedure_ = frame->procedure;
        places_globals_ = zel_globals_generation;
        places_screen_ = scr_current();
        places_ldb_ = ldb_generation();
    }
    // Points the instructions taken apart at the locals of the current
    // frame, a frame of the same procedure whose locals stand at the same
    // places as the set-up's (see places_take), where no name can have
    // come to stand for another variable since: the procedure's
    // statements compiled as they were, for settings that hold, the global
    // table and the world of names as they were, and no local or module
    // variable of a global's name in this frame. What rebind would find,
    // without making the body's ready runs again. False when it does not
    // hold.
    bool moved_by_places(const ZelExecContext* context, const ZelOp* ops, size_t head, size_t end) {
        const ZelFrame* frame = context->frame;
        if (!kept_ || !places_kept_ || head != head_ || end != end_ || frame == nullptr || !frame->declared_fixed ||
            (frame->kind & ZEL_FRAME_OUTSIDE) != 0 || frame->procedure != places_procedure_ ||
            places_globals_ != zel_globals_generation || kept_names_ != scr_names_generation ||
            places_screen_ != scr_current() || places_ldb_ != ldb_generation() || !zel_var_hooks_installed()) {
            return false;
        }
        for (size_t p = head; p < end; ++p) {
            CalcCompiled* compiled = compiled_[p - head];
            if ((ops[p].statement != nullptr ? ops[p].statement->compiled : nullptr) != compiled ||
                (compiled != nullptr && !calc_compiled_holds(compiled))) {
                return false;
            }
        }
        const int distinct = distinct_count_;
        ZelVariable** next = rebound_next_;
        bool moved = false;
        for (int d = 0; d < distinct; ++d) {
            next[d] = rebound_now_[d];
            const int place = places_[d];
            if (place < 0) {
                if (!zel_var_frame_lacks(declared_[d].hash)) return false;
                continue;
            }
            if (place >= frame->declared_count || frame->declared[place] == nullptr) return false;
            ZelVariable* variable = frame->declared[place];
            const Declared& a = declared_[d];
            if (!variable->frame_local || a.size != variable->size || a.occurrences != variable->occurrences)
                return false;
            moved = moved || variable != rebound_now_[d];
            next[d] = variable;
        }
        if (moved) rebound_apply();
        kept_binding_ = zel_binding_generation;
        return true;
    }
    // Moves every variable the instructions hold from rebound_now_ to the
    // one in its place in rebound_next_.
    void rebound_apply() {
        const int distinct = distinct_count_;
        auto to = [&](ZelVariable** variable) {
            if (*variable == nullptr) return;
            for (int d = 0; d < distinct; ++d) {
                if (rebound_now_[d] == *variable) {
                    *variable = rebound_next_[d];
                    return;
                }
            }
        };
        for (int k = 0; k < count_; ++k) to(&variables_[k]);
        for (int m = 0; m < lengths_count_; ++m) to(&lengths_[m]);
        for (int m = 0; m < arrays_count_; ++m) to(&arrays_[m].array);
        for (int m = 0; m < nodes_count_; ++m) to(&nodes_[m].array);
        for (size_t p = 0; p < end_ - head_; ++p) to(&ops_[p].array);
        for (int pc = 0; code_made_ && pc < code_count_; ++pc) to(&code_[pc].array);
        for (int d = 0; d < distinct; ++d) rebound_now_[d] = rebound_next_[d];
    }
    // Whether every variable the instructions taken apart hold is among
    // the sources (what rebind moves).
    bool sources_cover() const {
        auto among = [this](const ZelVariable* variable) {
            if (variable == nullptr) return true;
            for (int d = 0; d < distinct_count_; ++d) {
                if (rebound_now_[d] == variable) return true;
            }
            return false;
        };
        bool all = true;
        for (int k = 0; k < count_; ++k) all = all && among(variables_[k]);
        for (int m = 0; m < lengths_count_; ++m) all = all && among(lengths_[m]);
        for (int m = 0; m < arrays_count_; ++m) all = all && among(arrays_[m].array);
        for (int m = 0; m < nodes_count_; ++m) all = all && among(nodes_[m].array);
        for (size_t p = 0; p < end_ - head_; ++p) all = all && among(ops_[p].array);
        for (int pc = 0; code_made_ && pc < code_count_; ++pc) all = all && among(code_[pc].array);
        return all;
    }

    // Whether every ready run of the body was found made in this binding
    // generation when the rounds were last entered, in this world of
    // names: each holds as it did then (see ready_holds), and the body has
    // the calls and for loops it had (checked_calls, checked_fors).
    bool ready_checked() const {
        return checked_binding_ == zel_binding_generation && checked_names_ == scr_names_generation &&
               checked_screen_ == scr_current() && checked_ldb_ == ldb_generation();
    }
    void ready_checked_note(bool calls, bool fors) {
        checked_binding_ = zel_binding_generation;
        checked_names_ = scr_names_generation;
        checked_screen_ = scr_current();
        checked_ldb_ = ldb_generation();
        checked_calls = calls;
        checked_fors = fors;
    }
    bool checked_calls = false;
    bool checked_fors = false;
    // Whether the last set-up's instructions may serve another entry (see
    // kept, rebind), or another frame by places (see moved_by_places).
    bool kept_now() const { return kept_; }
    bool places_ready() const { return kept_ && places_kept_; }

    // Whether the instructions taken apart by the last set-up hold now,
    // for load.
    bool kept() const {
        return kept_ && kept_binding_ == zel_binding_generation && kept_names_ == scr_names_generation;
    }

    // Reads the registers' numbers and what depends on the values and the
    // settings of the moment: the rounds' start on instructions taken
    // apart (by setup, or kept from an entry before).
    Setup load(const ZelExecContext* context, const ZelBlock* loop, size_t ops_count) {
        for (int k = 0; k < count_; ++k) {
            ZelVariable* variable = variables_[k];
            double number = 0;
            const bool known = zel_var_number_kept(variable, &number) || zel_var_number(variable, &number);
            // A variable that reads as no number (an empty local, say) is
            // taken where every round stores into it before reading it:
            // its number is never read then, and its text stays as it is
            // unless a store comes.
            if (!known && (stored_first_ & (1U << k)) == 0) return kFailsNow;
            numbers_[k] = number;
            pending_[k] = known && variable->text_pending;
            stored_[k] = false;
            counted_[k] = false;
            whole_[k] = whole_below(number);
            limits_[k] = 0;
            stair_bits_[k] = 0;
            digits_[k] = copied_[k] && text_of_number(k);
        }
        for (int n = 0; n < lengths_count_; ++n) {
            const char* text = nullptr;
            *length_slots_[n] = static_cast<double>(zel_var_text(lengths_[n], &text));
        }
        step_ = 1.0;
        if (loop != nullptr) {
            // A step of one by zel_var_count_up (see rounds_run); of another
            // whole number, by the store of the sum (see step_up).
            if (!counter_fits(context, loop) || variables_[counter_] != loop->bound) return fail_now();
            step_ = loop->step;
            if (step_ != 1.0 && !(local_[counter_] && whole_below(step_))) return kFailsNow;
            if (step_ == 1.0 && !(pending_[counter_] || counter_pend(counter_))) return kFailsNow;
        }
        // The for loops of the body: the statement loop's state of each as
        // the for statement left it when the set-up took it apart.
        for (int n = 0; n < fors_count_; ++n) {
            ForLoop& f = fors_[n];
            if (f.block->variable != f.parse || !f.block->plain) return fail_now();
            f.fresh = ZelBlock{nullptr, ZEL_BLOCK_FOR, context->frame->block_level, 0.0, f.parse, f.head, f.variable,
                               context->frame, zel_binding_generation, true, nullptr, 0, 0,
                               zel_binding_shared_moves, context->frame->binding_stamp};
        }
        // Nothing the rounds run changes the number settings.
        places_digits_ = calc_real_is_digits(1.0);
        real_plain_ = calc_real_text_plain();
        for (int k = 0; k < count_; ++k) {
            reals_[k] = real_plain_ && local_[k] && variables_[k]->size >= static_cast<int>(kRealTextRoom);
        }
        // The flat code depends on the load only through the registers
        // that hold whole numbers, the step and the number settings: made
        // by an entry before for the same, it is that entry's code.
        uint32_t wholes = 0;
        for (int k = 0; k < count_; ++k) wholes |= whole_[k] ? 1U << k : 0U;
        if (code_made_ && code_wholes_ == wholes && code_step_ == step_ && code_places_digits_ == places_digits_) {
            for (int k = 0; k < count_; ++k) whole_[k] = (code_wholes_kept_ & (1U << k)) != 0;
            return kReady;
        }
        code_made_ = false;
        wholes_take(ops_count);
        for (size_t p = 0; p < ops_count; ++p) operands_take(&ops_[p]);
        counted_head_take(ops_count);
        if (!code_take(ops_count)) return fail_now();
        code_made_ = true;
        code_wholes_ = wholes;
        code_step_ = step_;
        code_places_digits_ = places_digits_;
        code_wholes_kept_ = 0;
        for (int k = 0; k < count_; ++k) code_wholes_kept_ |= whole_[k] ? 1U << k : 0U;
        return kReady;
    }

    // Whether a for loop's variable is one the rounds step (see step_up):
    // the variable it bound in this binding generation.
    static bool counter_fits(const ZelExecContext* context, const ZelBlock* loop) {
        return loop->bound != nullptr && loop->bound_generation == zel_binding_generation &&
               loop->bound_frame == context->frame;
    }
    // A load that found what the set-up took apart no longer fits: the
    // next entry sets up anew.
    Setup fail_now() {
        kept_ = false;
        return kFailsNow;
    }

    // Runs the rounds once set up.
    long run(const ZelOp* ops, size_t head, size_t end, LastRun* last) {
        // The items' numbers noted in an entry before are not looked at.
        if (++rounds_stamps.last == 0) {
            rounds_stamps.last = 1;
            ++rounds_stamps.epoch;
            for (RoundsItemNumbers& items : rounds_stamps.spare) std::fill(items.stamps.begin(), items.stamps.end(), 0);
        }
        if (epoch_ != rounds_stamps.epoch) {
            for (ArrayNumbers& numbers : arrays_) std::fill(numbers.items.stamps.begin(), numbers.items.stamps.end(), 0);
            epoch_ = rounds_stamps.epoch;
        }
        stamp_ = rounds_stamps.last;
        // (The number settings may have changed since the last entry.)
        real_measured_ = std::numeric_limits<double>::quiet_NaN();
        // Where the statement loop would stand, kept here and handed back
        // when the rounds stop.
        LastRun now = *last;
        long next = 0;
        if (single_row_ != 0) {
            for (;;) {
                if (!counted_rounds(ops, head, &now, &next)) break;
                if (!step_up()) {
                    next = static_cast<long>(end);
                    break;
                }
            }
        } else {
            next = exec<false>(0, &now);
        }
        *last = now;
        return stop(next);
    }

private:
    static constexpr int kFew = 16;
    static constexpr int kLiteral = -1;   // an operand that is a literal, or no target
    static constexpr int kNone = -2;      // a variable that does not fit
    static constexpr int kCall = -3;      // an operand that is a call (see call_op)
    static constexpr int kItem = -4;      // a target that is an item (see store_op)
    // What an instruction is: one operator between two operands (row, left,
    // right), an expression of any shape (its nodes, see tree_op), an
    // else's jump past its chain, a break, the end of a while loop of the
    // body (back to its head).
    // A for loop of the body (see ForLoop): its first value's nodes and the
    // store into its variable, its step's nodes, its end (the step added,
    // back to its head).
    // A next of the rounds' own loop: the round ends there.
    enum Form : uint8_t {
        kFormPair, kFormTree, kFormJump, kFormBreak, kFormLoop, kFormFor, kFormForStep, kFormForEnd, kFormNext,
        kFormTexts, kFormTextStore
    };
    // Rows of nodes that are no operator: an item read (of array, a the
    // subscript), a copy of a lone operand.
    static constexpr int kRowItem = -1;
    static constexpr int kRowCopy = -2;
    // A lone name's text copied: its register's number, where its text is
    // what a store of that number writes (digits_).
    static constexpr int kRowText = -3;
    // An item's text copied: its number, where its text is what a store of
    // that number writes (zel_var_occurrence_digits).
    static constexpr int kRowItemText = -4;
    static constexpr int kNodesMax = 64;
    // An operator of an expression: c = a row b, c a temporary register.
    struct Node {
        int row;
        int k;   // kRowText: the register; kRowItem, kRowItemText: the array's numbers (see item_number)
        const double* a;
        const double* b;
        double* c;
        ZelVariable* array;   // kRowItem, kRowItemText
        // Where a and b are (see Value::from).
        int a_from;
        int b_from;
    };
    // An operand of a node: a register (0 up), a literal or a length, or
    // the temporary of node n (kFromNode - n).
    static constexpr int kFromLiteral = -1;
    static constexpr int kFromNode = -2;
    struct Op {
        Form form = kFormPair;
        // kFormTree: its nodes, the last giving the value; whether that is a
        // truth value.
        int first = 0;
        int nodes = 0;
        bool truth = false;
        int row = 0;
        int left = kLiteral;
        int right = kLiteral;
        double left_number = 0;
        double right_number = 0;
        int target = kLiteral;
        // A store into an item (target kItem): the array, and the
        // subscript's number.
        ZelVariable* array = nullptr;
        const double* subscript = nullptr;
        int numbers = -1;   // the array's numbers (see item_number)
        bool calls = false;   // an operand is a call: its pair (see call_op)
        int fors = -1;        // kFormFor, kFormForStep, kFormForEnd: its loop among fors_
        int texts = -1;       // kFormTexts, kFormTextStore: its instruction among texts_
        // Without calls: where each operand's number is (its register or the
        // literal above), and whether the operator gives a whole number
        // (+ - * of whole numbers) whatever the registers hold then.
        const double* a = nullptr;
        const double* b = nullptr;
        bool whole = false;
        long to = 0;   // the statement loop's target (ZelOp::target)
    };
    // A call operand: its arguments' registers (kLiteral for the pair's
    // literal), each a variable passed straight whose text is its number's
    // digits.
    struct Call {
        const CalcPairOperand* operand;
        int arguments[CALC_PAIR_ARGUMENTS_MAX];
        int seconds[CALC_PAIR_ARGUMENTS_MAX];   // an operator's second operand (see CalcPairOperand)
        // The program as operators one after the other (zel_numeric_straight),
        // run here with its registers when straight is set.
        bool straight;
        ZelNumericStraight program;
    };
    // One per instruction of the body, as many as the longest body set up.
    std::vector<Op> ops_;
    // A for loop of the body: its state in the statement loop (block), the
    // name it was parsed from and the variable that name stands for (a
    // frame's own local, register k), and the block as the for statement
    // and its step leave it (fresh, made by load; the step aside).
    struct ForLoop {
        ZelBlock* block;
        ItemRefParse* parse;
        ZelVariable* variable;
        int k;
        ZelStatement* head;   // the statement after the step
        ZelBlock fresh;
    };
    static constexpr int kForsMax = 4;
    ForLoop fors_[kForsMax];
    int fors_count_ = 0;
    // A pair is made only for an operator that has calls (see call_op):
    // it is large, and the rounds are set up again on each pass of a loop
    // whose body calls a procedure that does not run here, so its slot is
    // left as it is until then.
    union PairSlot {
        PairSlot() {}
        CalcCallPair pair;
    };
    std::vector<PairSlot> pairs_;
    // (Mutable: a straight program's registers are written by each call.)
    mutable std::vector<std::array<Call, 2>> calls_;
    // Calls run here from their straight programs (counted as numeric runs
    // when the rounds stop).
    mutable unsigned long runs_ = 0;
    ZelVariable* variables_[kFew];
    double numbers_[kFew];
    bool pending_[kFew];   // the variable's text is its number's pending digits (or will be when written)
    bool stored_[kFew];
    bool counted_[kFew];
    bool whole_[kFew];     // the register's number is whole and below 1e15 in magnitude
    bool local_[kFew];     // the register's variable is a frame's own local
    bool reals_[kFew];     // it keeps a number that is not whole pending (see store_real)
    int powers_[kFew];     // the power of ten of the last such number measured (see calc_real_text_length_near)
    // The register's variable is copied as a lone name (copied_), and its
    // text is what a store of the register's number writes (digits_).
    bool copied_[kFew];
    bool digits_[kFew];
    double limits_[kFew];  // a count up to this number or beyond looks at its digits (see count_up)
    bool places_digits_ = false;   // calc_real_is_digits of a whole number
    // The number store_real measured last in this entry (NaN for none), the
    // number its text reads as and the text's length.
    double real_measured_ = std::numeric_limits<double>::quiet_NaN();
    double real_reads_as_ = 0;
    size_t real_length_ = 0;
    bool real_plain_ = false;      // calc_real_text_plain
    int count_ = 0;
    // The registers that every round stores into before it reads them (see
    // stored_first_take), one bit each.
    uint32_t stored_first_ = 0;
    int counter_ = kLiteral;
    double step_ = 1.0;   // the counter's step (a whole number, see load)
    // The head as a comparison of the counter with bound_ (see
    // counted_head_take), 0 when it is none.
    int counted_row_ = 0;
    const double* bound_ = nullptr;
    // Where the head holds: the counter below, above or equal to bound_.
    bool head_below_ = false;
    bool head_above_ = false;
    bool head_equal_ = false;
    // A body of one assignment's operator (see single_rounds), 0 when none;
    // whether one of its operands is a call.
    int single_row_ = 0;
    bool single_calls_ = false;
    // What the set-up answers when a variable does not fit.
    Setup failure_ = kFailsNow;
    // The variables whose texts' lengths are operands (see length_of).
    ZelVariable* lengths_[kNodesMax];
    double* length_slots_[kNodesMax];   // where each length's number is read
    int lengths_count_ = 0;
    // The last set-up's instructions hold for the next load while the
    // binding generation and the names of the screens are these.
    bool kept_ = false;
    uint64_t kept_binding_ = 0;
    uint64_t kept_names_ = 0;
    // See ready_checked (0: not checked).
    uint64_t checked_binding_ = 0;
    uint64_t checked_names_ = 0;
    const ScreenRecord* checked_screen_ = nullptr;
    int32_t checked_ldb_ = 0;
    // What the set-up read from the ready runs, in the order it read them
    // (see sources_take): per instruction its compiled forms and kind, the
    // operands of a pair, the flat steps of a tree or a store, and the
    // loop's variable; sources_kept_ when rebind may take them (no calls,
    // no comparisons of texts, no for loops of the body).
    // Each variable among them is one of distinct_count_, the variable
    // the instructions now hold in its place in rebound_now_.
    struct Source {
        const void* compiled;
        int kind;
        int row;
        double number;
        ZelVariable* variable;
        int distinct = 0;
    };
    std::vector<Source> sources_;
    bool sources_kept_ = false;
    static constexpr int kReboundMax = 96;
    int distinct_count_ = 0;
    ZelVariable* rebound_now_[kReboundMax];
    ZelVariable* rebound_next_[kReboundMax];
    // What the set-up found of each (the same of every variable in its
    // place since).
    struct Declared {
        bool local;
        int size;
        int occurrences;
        int hash;
    };
    Declared declared_[kReboundMax];
    // See places_take: the place of each among the frame's declared
    // locals, -1 for one that is no local.
    bool places_kept_ = false;
    int places_[kReboundMax];
    std::vector<CalcCompiled*> compiled_;
    const ZelProcedure* places_procedure_ = nullptr;
    uint64_t places_globals_ = 0;
    const ScreenRecord* places_screen_ = nullptr;
    int32_t places_ldb_ = 0;
    // The flat code (code_take) of the instructions taken apart, made by a
    // load for these: the registers whose numbers were whole (one bit
    // each), the step and places_digits_; and the registers that hold
    // whole numbers throughout, as wholes_take found them then.
    bool code_made_ = false;
    uint32_t code_wholes_ = 0;
    uint32_t code_wholes_kept_ = 0;
    double code_step_ = 0;
    bool code_places_digits_ = false;
    // The numbers of the items of an array the rounds read, each noted with
    // the entry (stamp_) it was read in: nothing but the rounds' own stores
    // changes an item while they run, and those note what they store, so
    // that an item is read from its text once in an entry. Only for arrays
    // of up to kNumbersMax occurrences.
    // An item store of the rounds keeps its number here and writes the
    // digits when the rounds stop (see store_item): unwritten holds the
    // length of the digits not written yet (0 for none), and unwritten_at
    // the occurrences that have some, in no order (an occurrence may be
    // there twice).
    struct ArrayNumbers {
        ZelVariable* array = nullptr;
        RoundsItemNumbers items;
        std::vector<int> unwritten_at;
    };
    static constexpr int kArraysMax = 4;
    static constexpr int kNumbersMax = 1 << 16;
    ArrayNumbers arrays_[kArraysMax];
    int arrays_count_ = 0;
    uint32_t stamp_ = 0;
    uint32_t epoch_ = rounds_stamps.epoch;   // of the stamps in arrays_ (see RoundsStamps)
    // The expressions' nodes, their temporaries and literals.
    Node nodes_[kNodesMax];
    double temps_[kNodesMax];
    double literals_[kNodesMax];
    int nodes_count_ = 0;
    int literals_count_ = 0;
    // The rounds as one flat list of instructions (see code_take), each an
    // operator on the registers' numbers, a store, a test or a jump; the
    // loop's head and end (absolute instruction indexes) it was made for.
    // An operator's instruction computes a value and hands it on to one of
    // four ends: a temporary, a condition's test, a store, the head's test
    // (its code the operator's times four plus the end's). A store into an
    // item is an instruction of its own after the value's operators
    // (kCodeItemStore); the end of a while loop of the body goes back to
    // its head (kCodeLoop).
    // (One list for the enum and exec's table of jumps, so that their orders agree.)
#define ZEL_ROUNDS_OPERATORS(X)                                                                                   \
    X(kOpAdd) X(kOpSub) X(kOpMul) X(kOpDiv) X(kOpBitAnd) X(kOpBitOr) X(kOpEq) X(kOpNe) X(kOpLe) X(kOpLt) X(kOpGe) \
    X(kOpGt) X(kOpAnd) X(kOpOr) X(kOpItem) X(kOpItemText) X(kOpCopy) X(kOpText) X(kOpItemSum) X(kOpItemTextSum)   \
    X(kOpBitAndFixed) X(kOpBitOrFixed)
#define ZEL_ROUNDS_ENUMERATOR(op) op,
    enum Operator : uint8_t { ZEL_ROUNDS_OPERATORS(ZEL_ROUNDS_ENUMERATOR) kOperators };
#undef ZEL_ROUNDS_ENUMERATOR
    enum End : uint8_t { kToTemp, kToTest, kToStore, kToHead };
    enum Code : uint8_t {
        kCodeStop = kOperators * 4, kCodeCountedHead, kCodeCallsStore, kCodeItemStore, kCodeJump, kCodeLoop,
        kCodeBreak, kCodeRoundEnd, kCodeForStart, kCodeForStep, kCodeForEnd, kCodeNext,
        kCodeTexts, kCodeTextStore, kCodeCount
    };
    struct Insn {
        uint8_t code;
        bool whole;       // kToStore: the number is known to be whole (see Op::whole)
        int k;            // kToStore: the register; kCodeCallsStore: the instruction's index in ops_
        // kOpItem, kOpItemText (and their sums), kCodeItemStore: the array's numbers (see
        // item_number); kOpText: the register whose text is copied.
        int n;
        long at;          // the statement loop's instruction it belongs to
        long stop;        // what the rounds answer when it cannot be done here
        long jump;        // kToTest, kCodeJump, kCodeLoop: the code's index to go on at; kToHead,
                          // kCodeCountedHead, kCodeBreak, kCodeRoundEnd: what the rounds answer
        const double* a;  // the operands (kCodeItemStore: the value, the subscript)
        const double* b;
        double* c;        // kToTemp: the temporary
        ZelVariable* array;   // kOpItem, kOpItemText (and their sums), kCodeItemStore
        // An item read: the noted numbers of the array's items and their
        // stamps, and the last occurrence they are noted for (0 for none),
        // so that an item read in this entry before is found without the
        // general checks (see item).
        const uint32_t* stamps;
        const RoundsItemNumbers::Number* numbers;
        double noted_last;
    };
    // Room for the nodes, at most three instructions of each of the body's
    // instructions and the round's end (see code_take).
    std::vector<Insn> code_;
    int code_count_ = 0;
    // Per instruction of the body, its code's first index (see code_take).
    std::vector<int> starts_;
    int body_pc_ = 0;   // the code's first instruction after the head's
    size_t head_ = 0;
    size_t end_ = 0;
    // A frame's own local whose stores of different lengths follow each
    // other in the rounds: every store that a later one does not cover
    // (one of a longer text than every store after it), each as
    // zel_var_put_number or zel_var_put_real_pending keeps it; written
    // when the rounds stop, oldest first (see stair_push). The texts of
    // those kept grow shorter from the oldest to the last, so each is kept
    // at its text's length, marked by that bit of stair_bits_: a store
    // drops the bits of its length and below and sets its own, and the
    // oldest is the highest bit, the last the lowest.
    struct Stair {
        double number;     // a whole number's, or the real number stored
        double reads_as;   // what the text reads as
        bool whole;
    };
    // (A whole number's digits here are at most sixteen bytes, a real
    // number's fifteen digits at most 25.)
    static constexpr unsigned kStairLengths = 32;
    Stair stairs_[kFew][kStairLengths];
    uint32_t stair_bits_[kFew] = {};
    // The length of the digits of a whole number kept last by store, and
    // the whole numbers whose digits are as long, from low to below high:
    // a store of one of them takes the place of the last one kept while
    // that is still of this length (the lowest bit of stair_bits_).
    unsigned stair_last_[kFew] = {};
    double stair_low_[kFew] = {};
    double stair_high_[kFew] = {};

    // Whether the head's comparison of the counter holds, decided as
    // calc_numbers_reduce decides it from the sign of the difference (a
    // difference that is no number counts as equal).
    bool counted_head_holds(double number, double bound) const {
        const double difference = number - bound;
        return difference < 0 ? head_below_ : difference > 0 ? head_above_ : head_equal_;
    }
    // Rounds of a loop whose head compares the counter with a number no
    // round changes (counted_head_take) and whose body is one assignment
    // (single_rounds). True when a round's body ran through and its count
    // up is left to count_up; false when the rounds stop (next).
    bool counted_rounds(const ZelOp* ops, size_t head, LastRun* now, long* next) {
        if (single_calls_) {
            switch (single_row_) {
                case ROW_ADD: return single_rounds<ROW_ADD, true>(ops, head, now, next);
                case ROW_SUB: return single_rounds<ROW_SUB, true>(ops, head, now, next);
                default: return single_rounds<ROW_MUL, true>(ops, head, now, next);
            }
        }
        switch (single_row_) {
            case ROW_ADD: return single_rounds<ROW_ADD, false>(ops, head, now, next);
            case ROW_SUB: return single_rounds<ROW_SUB, false>(ops, head, now, next);
            default: return single_rounds<ROW_MUL, false>(ops, head, now, next);
        }
    }
    // The counted rounds of a body of one assignment of whole numbers by
    // + - * (kRow) into a frame's own local (single_take), the counter's and
    // the local's numbers held in registers: a store as store() keeps it
    // when it needs no digit lengths (a whole number below 1e15, of the
    // last one's sign and no smaller); a round that needs more runs its body
    // by the code (body_once). With kCalls, an operand is a call
    // (call_value) whose arguments read the registers: the counter's and
    // the local's numbers are written into them on each round; a round
    // whose call gives no number stops before the assignment, as the code
    // stops.
    template <int kRow, bool kCalls>
    bool single_rounds(const ZelOp* ops, size_t head, LastRun* now, long* next) {
        const int k = counter_;
        const Op& only = ops_[1];
        const int t = only.target;
        const double bound = *bound_;
        // (A counter under stores kept counts by count_up, which moves the
        // last of them.)
        const double limit = stair_bits_[k] == 0 ? limits_[k] : 0.0;
        const int left = only.left;
        const int right = only.right;
        const double left_fixed = kCalls ? (left >= 0 ? 0.0 : only.left_number) : *only.a;
        const double right_fixed = kCalls ? (right >= 0 ? 0.0 : only.right_number) : *only.b;
        double number = numbers_[k];
        double total = numbers_[t];
        bool pending = pending_[t];
        bool stored = stored_[t];
        bool counted = counted_[k];
        // Stores kept to be written first go on by the code (no round here
        // adds any).
        const bool stairs = stair_bits_[t] != 0;
        auto put_back = [&] {
            numbers_[k] = number;
            counted_[k] = counted;
            numbers_[t] = total;
            pending_[t] = pending;
            stored_[t] = stored;
            digits_[t] = digits_[t] || stored;
        };
        for (;;) {
            if (!counted_head_holds(number, bound)) {
                put_back();
                *now = ~static_cast<LastRun>(head);
                *next = ops[head].target;
                return false;
            }
            double a = 0;
            double b = 0;
            if constexpr (kCalls) {
                numbers_[k] = number;
                numbers_[t] = total;
                if (!operand(left, calls_[1][0], left_fixed, &a) || !operand(right, calls_[1][1], right_fixed, &b)) {
                    put_back();
                    *now = static_cast<LastRun>(head);
                    *next = static_cast<long>(head + 1);
                    return false;
                }
            } else {
                a = left == t ? total : left == k ? number : left_fixed;
                b = right == t ? total : right == k ? number : right_fixed;
            }
            const double value = kRow == ROW_ADD ? a + b : kRow == ROW_SUB ? a - b : a * b;
            if (!(std::fabs(value) < 1e15) || stairs ||
                (pending && !((value < 0) == (total < 0) && std::fabs(value) >= std::fabs(total)))) {
                put_back();
                *now = static_cast<LastRun>(head);
                if constexpr (kCalls) {
                    // The calls have run: the store as the code makes it.
                    if (!store(t, value, true)) {
                        *next = static_cast<long>(head + 1);
                        return false;
                    }
                    *now = static_cast<LastRun>(head + 1);
                    return true;
                }
                return body_once(now, next);
            }
            total = value + 0.0;
            pending = true;
            stored = true;
            const double step = number + 1;
            if (!(number >= 1 && step < limit)) {
                put_back();
                *now = static_cast<LastRun>(head + 1);
                return true;
            }
            number = step;
            counted = true;
        }
    }
    // What a set-up reads from the ready runs of the body (see Source):
    // false where it reads something else (calls) or a run does not fit.
    // Each is handed to take, which answers whether to go on.
    template <typename Take>
    static bool sources_take(const ZelOp* ops, size_t head, size_t end, const ZelBlock* loop, const ReadyRun* ready,
                             Take&& take) {
        CalcFlatStep flat[kNodesMax];
        auto steps = [&](int count) {
            for (int n = 0; n < count; ++n) {
                if (!take(Source{nullptr, flat[n].kind, flat[n].row,
                                 flat[n].kind == CalcFlatStep::kNumber ? flat[n].number : 0.0, flat[n].variable})) {
                    return false;
                }
            }
            return true;
        };
        for (size_t p = head; p < end; ++p) {
            const ZelOp& op = ops[p];
            const ReadyRun& r = ready[p];
            const bool plain = op.kind == kOpJump || op.kind == kOpBreak || op.kind == kOpLoopEnd ||
                               op.kind == kOpNext || op.kind == kOpFor || op.kind == kOpStep;
            if (plain) {
                if (!take(Source{nullptr, op.kind, op.loop, 0.0, nullptr})) return false;
                continue;
            }
            const CalcQuickRun& run = r.run;
            const int flags = (run.pair ? 1 : 0) | (run.numeric ? 2 : 0) | (run.left_length ? 4 : 0) |
                              (run.right_length ? 8 : 0) | (r.calls ? 16 : 0) |
                              (run.compiled != nullptr && calc_quick_texts_first(&run) ? 32 : 0) |
                              (r.item.compiled != nullptr ? 64 : 0);
            if ((flags & 32) != 0 || !take(Source{run.compiled, op.kind, flags, 0.0, nullptr}) ||
                !take(Source{r.store.compiled, 0, 0, 0.0, nullptr})) {
                return false;
            }
            if (run.compiled == nullptr) {
                if (r.store.compiled == nullptr) return false;
                CalcFlatStore store{};
                const int count = calc_store_flat(&r.store, flat, kNodesMax, &store);
                if (count <= 0) return false;
                if (!take(Source{nullptr, count, store.subscript, store.copy ? 1.0 : 0.0, store.target}) ||
                    !steps(count)) {
                    return false;
                }
            } else if (!run.pair) {
                ZelVariable* target = nullptr;
                const int count = calc_quick_flat(&run, op.kind == kOpStatement, flat, kNodesMax, &target);
                if (count <= 0) return false;
                if (!take(Source{nullptr, count, 0, 0.0, target}) || !steps(count)) return false;
            } else {
                if (!take(Source{nullptr, 0, run.row, run.left_number, run.left}) ||
                    !take(Source{nullptr, 0, 0, run.right_number, run.right}) ||
                    !take(Source{nullptr, 0, 0, 0.0, op.kind == kOpStatement ? run.target : nullptr})) {
                    return false;
                }
            }
        }
        return loop == nullptr || take(Source{nullptr, 0, 0, loop->step, loop->bound});
    }
    // Whether the head compares the counter with a literal or a register
    // that no round stores into: notes the comparison as the counter's
    // (counted_row_, bound_). A difference's sign turns with its operands
    // exactly, so that b op c is c op' b.
    void counted_head_take(size_t ops_count) {
        counted_row_ = 0;
        single_row_ = 0;
        single_calls_ = false;
        const Op& top = ops_[0];
        if (counter_ < 0 || top.calls || top.form != kFormPair) return;
        int row = top.row == ROW_EQ2 ? ROW_EQ : top.row;
        if (row != ROW_EQ && row != ROW_NE && row != ROW_LE && row != ROW_LT && row != ROW_GE && row != ROW_GT) return;
        int other = 0;
        const double* bound = nullptr;
        if (top.left == counter_) {
            other = top.right;
            bound = top.b;
        } else if (top.right == counter_) {
            other = top.left;
            bound = top.a;
            row = row == ROW_LE ? ROW_GE : row == ROW_GE ? ROW_LE : row == ROW_LT ? ROW_GT : row == ROW_GT ? ROW_LT : row;
        } else {
            return;
        }
        if (other == counter_) return;
        for (size_t p = 1; p < ops_count; ++p) {
            if (ops_[p].target == counter_ || (other >= 0 && ops_[p].target == other)) return;
        }
        counted_row_ = row;
        bound_ = bound;
        head_below_ = row == ROW_NE || row == ROW_LE || row == ROW_LT;
        head_above_ = row == ROW_NE || row == ROW_GE || row == ROW_GT;
        head_equal_ = row == ROW_EQ || row == ROW_LE || row == ROW_GE;
        // A body of one assignment (see single_rounds).
        const Op& only = ops_[1];
        if (ops_count == 2 && step_ == 1.0 && only.form == kFormPair && only.target >= 0 && only.target != counter_ && only.whole && local_[only.target] &&
            places_digits_ && (only.row == ROW_ADD || only.row == ROW_SUB || only.row == ROW_MUL)) {
            single_row_ = only.row;
            single_calls_ = only.calls;
        }
    }

    // The operator of a row, as calc_numbers_reduce computes it (for a
    // truth value, && ||, calc_reduce_quick); kOperators for any other.
    static Operator row_operator(int row) {
        switch (row) {
            case ROW_ADD: return kOpAdd;
            case ROW_SUB: return kOpSub;
            case ROW_MUL: return kOpMul;
            case ROW_DIV: return kOpDiv;
            case ROW_BIT_AND: return kOpBitAnd;
            case ROW_BIT_OR: return kOpBitOr;
            case ROW_EQ2:
            case ROW_EQ: return kOpEq;
            case ROW_NE: return kOpNe;
            case ROW_LE: return kOpLe;
            case ROW_LT: return kOpLt;
            case ROW_GE: return kOpGe;
            case ROW_GT: return kOpGt;
            case ROW_AND: return kOpAnd;
            case ROW_OR: return kOpOr;
            case kRowItem: return kOpItem;
            case kRowItemText: return kOpItemText;
            case kRowCopy: return kOpCopy;
            case kRowText: return kOpText;
            default: return kOperators;
        }
    }
    static uint8_t operator_code(Operator op, End end) {
        return op == kOperators ? static_cast<uint8_t>(kCodeStop) : static_cast<uint8_t>(op * 4 + end);
    }
    // Makes the flat code of the instructions taken apart (once their
    // operands are where operands_take put them): each instruction's
    // operators, then its store, its test or its head's test; an else's
    // jump, a break; the round's end. What each computes is what the
    // instruction's own run computes, and one that refuses a value stops
    // the rounds before its instruction as that run's refusal would. False
    // when it does not fit.
    bool code_take(size_t ops_count) {
        code_count_ = 0;
        body_pc_ = 0;
        const size_t room = static_cast<size_t>(kNodesMax) + 3 * ops_count + 1;
        if (code_.size() < room) code_.resize(room);
        if (starts_.size() < ops_count + 1) starts_.resize(ops_count + 1);
        int* starts = starts_.data();
        auto emit = [this](uint8_t code, long at, long stop) -> Insn* {
            if (static_cast<size_t>(code_count_) == code_.size()) return nullptr;
            Insn& in = code_[code_count_++];
            in = Insn{code, false, 0, -1, at, stop, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0};
            return &in;
        };
        // Node n of op's nodes, its value handed to end. An item read whose
        // subscript is the sum the instruction just before computes (its
        // only reader) takes that sum's operands itself: one instruction
        // adds them and reads the item.
        auto emit_node = [&](const Op& op, int n, End end, long at, long stop) -> Insn* {
            const Node& node = nodes_[n];
            if ((node.row == kRowItem || node.row == kRowItemText) && n > op.first &&
                node.a_from == kFromNode - (n - 1) && nodes_[n - 1].row == ROW_ADD && code_count_ > 0) {
                Insn& sum = code_[code_count_ - 1];
                if (sum.code == operator_code(kOpAdd, kToTemp) && sum.c == node.a) {
                    sum.code = operator_code(node.row == kRowItem ? kOpItemSum : kOpItemTextSum, end);
                    sum.c = node.c;
                    sum.n = node.k;
                    sum.array = node.array;
                    noted_take(&sum);
                    return &sum;
                }
            }
            Insn* in = emit(operator_code(row_operator(node.row), end), at, stop);
            if (in == nullptr) return nullptr;
            in->a = node.a;
            in->b = node.b;
            in->c = node.c;
            in->n = node.k;
            in->array = node.array;
            if (node.row == kRowItem || node.row == kRowItemText) noted_take(in);
            if (node.row == ROW_BIT_AND || node.row == ROW_BIT_OR) bits_fixed_take(in);
            return in;
        };
        for (size_t i = 0; i < ops_count; ++i) {
            const Op& op = ops_[i];
            const long at = static_cast<long>(head_ + i);
            // A head that cannot be done here goes on by the quick runs.
            const long stop = i == 0 ? kRoundsOn : at;
            starts[i] = code_count_;
            Insn* in = nullptr;
            if (op.form == kFormNext) {
                if (emit(kCodeNext, at, stop) == nullptr) return false;
                continue;
            }
            if (op.form == kFormJump || op.form == kFormBreak || op.form == kFormLoop) {
                const Code code = op.form == kFormJump ? kCodeJump : op.form == kFormLoop ? kCodeLoop : kCodeBreak;
                if ((in = emit(code, at, stop)) == nullptr) return false;
                in->jump = op.to;
                continue;
            }
            if (i == 0 && counted_row_ != 0) {
                if ((in = emit(kCodeCountedHead, at, stop)) == nullptr) return false;
                in->jump = op.to;
                body_pc_ = code_count_;
                continue;
            }
            if (op.form == kFormFor || op.form == kFormForStep || op.form == kFormForEnd) {
                // A for loop's first value or step: its nodes' value into
                // the last one's temporary.
                const double* value = nullptr;
                for (int n = op.first; n < op.first + op.nodes; ++n) {
                    if ((in = emit_node(op, n, kToTemp, at, stop)) == nullptr) return false;
                    value = nodes_[n].c;
                }
                const Code code = op.form == kFormFor ? kCodeForStart : op.form == kFormForStep ? kCodeForStep : kCodeForEnd;
                if ((code != kCodeForEnd && value == nullptr) || (in = emit(code, at, stop)) == nullptr) return false;
                in->a = value;
                in->k = op.target;
                in->n = op.fors;
                in->jump = op.to;
                continue;
            }
            if (op.form == kFormTexts || op.form == kFormTextStore) {
                // Its subscripts' nodes into their temporaries, then the
                // comparison or the store (see texts_test_op).
                for (int n = op.first; n < op.first + op.nodes; ++n) {
                    const Node& node = nodes_[n];
                    if ((in = emit(operator_code(row_operator(node.row), kToTemp), at, stop)) == nullptr) return false;
                    in->a = node.a;
                    in->b = node.b;
                    in->c = node.c;
                    in->n = node.k;
                    in->array = node.array;
                }
                if ((in = emit(op.form == kFormTexts ? kCodeTexts : kCodeTextStore, at, stop)) == nullptr) return false;
                in->k = op.texts;
                in->jump = op.to;
                continue;
            }
            if (op.calls) {
                // An assignment (see call_op).
                if (i == 0 || (in = emit(kCodeCallsStore, at, stop)) == nullptr) return false;
                in->k = static_cast<int>(i);
                continue;
            }
            // A store into an item takes its value from the last node's
            // temporary (see store_op).
            const bool item_store = op.target == kItem;
            const End end = i == 0 ? kToHead : op.target >= 0 ? kToStore : item_store ? kToTemp : kToTest;
            if (op.form == kFormTree) {
                for (int n = op.first; n < op.first + op.nodes; ++n) {
                    const bool last = n == op.first + op.nodes - 1;
                    if ((in = emit_node(op, n, last ? end : kToTemp, at, stop)) == nullptr) return false;
                }
                if (item_store) {
                    const double* value = in != nullptr ? in->c : nullptr;
                    if (value == nullptr || (in = emit(kCodeItemStore, at, stop)) == nullptr) return false;
                    in->a = value;
                    in->b = op.subscript;
                    in->n = op.numbers;
                    in->array = op.array;
                    noted_take(in);
                    continue;
                }
            } else {
                Operator o = row_operator(op.row);
                // && || want truth values; a truth value is stored by the
                // general steps; an item or a copy is no pair's.
                if (o == kOpAnd || o == kOpOr || o >= kOpItem ||
                    (end == kToStore && o >= kOpEq && o <= kOpGt)) {
                    o = kOperators;
                }
                if ((in = emit(operator_code(o, end), at, stop)) == nullptr) return false;
                in->a = op.a;
                in->b = op.b;
                if (o == kOpBitAnd || o == kOpBitOr) bits_fixed_take(in);
            }
            if (end == kToHead) {
                body_pc_ = code_count_;
                in->jump = op.to;
            } else if (end == kToStore) {
                in->k = op.target;
                in->whole = op.whole;
            } else {
                in->jump = op.to;
            }
        }
        starts[ops_count] = code_count_;
        Insn* end = emit(kCodeRoundEnd, static_cast<long>(end_), static_cast<long>(end_));
        if (end == nullptr) return false;
        end->jump = static_cast<long>(end_);
        // A test's or a jump's target as the code's index: past the body
        // is the round's end. The end of a while loop of the body goes back
        // to its head, within the body.
        for (int pc = 0; pc < code_count_; ++pc) {
            Insn& in = code_[pc];
            if (in.code == kCodeLoop || in.code == kCodeForEnd) {
                if (!(in.jump > static_cast<long>(head_) && in.jump < in.at)) return false;
                in.jump = starts[in.jump - static_cast<long>(head_)];
                continue;
            }
            if (!(in.code == kCodeJump || in.code == kCodeTexts || (in.code < kCodeStop && in.code % 4 == kToTest))) {
                continue;
            }
            if (in.jump <= in.at) return false;
            in.jump = in.jump >= static_cast<long>(end_) ? starts[ops_count] : starts[in.jump - static_cast<long>(head_)];
        }
        return true;
    }
    // Whether a number's place holds the same number in every round of an
    // entry: a literal or a length (see length_of), neither a register nor
    // a temporary.
    bool fixed(const double* at) const {
        const auto in = [at](const double* first, size_t count) {
            return std::less_equal<const double*>()(first, at) && std::less<const double*>()(at, first + count);
        };
        return !in(numbers_, kFew) && !in(temps_, kNodesMax);
    }
    // An & or | one of whose operands is fixed and an integer as
    // calc_bitwise_quick takes it (whole, within +-2147483647): the other
    // operand alone is looked at in each round (both orders give the same
    // integer).
    void bits_fixed_take(Insn* in) const {
        const int o = in->code / 4;
        if (in->code >= kCodeStop || (o != kOpBitAnd && o != kOpBitOr)) return;
        if (!fixed(in->b) && fixed(in->a)) std::swap(in->a, in->b);
        int32_t integer = 0;
        if (!fixed(in->b) || !calc_bitwise_integer(*in->b, &integer)) return;
        in->n = integer;
        in->code = operator_code(o == kOpBitAnd ? kOpBitAndFixed : kOpBitOrFixed, static_cast<End>(in->code % 4));
    }
    // Notes where an item read finds the numbers noted for its array (see
    // Insn::stamps): they stay where they are while the rounds run (the
    // set-up sized them).
    void noted_take(Insn* in) const {
        if (in->n < 0) return;
        const RoundsItemNumbers& items = arrays_[in->n].items;
        if (items.stamps.size() < 3 || items.numbers.size() < items.stamps.size()) return;
        in->stamps = items.stamps.data();
        in->numbers = items.numbers.data();
        in->noted_last = static_cast<double>(std::min<size_t>(static_cast<size_t>(in->array->occurrences), items.stamps.size() - 1));
    }
    // What exec answers when a round of exec<true> ran through.
    static constexpr long kRoundDone = -5;
    // Runs the code from pc, where the statement loop stands at *now: the
    // rounds one after the other (with kOnce, the rest of one round), until
    // an instruction cannot be done here. What the rounds answer then (see
    // run), or kRoundDone.
    template <bool kOnce>
    long exec(int pc, LastRun* now_at) {
        LastRun now = *now_at;
        long next = 0;
        double value = 0;
        // (Held here: the storage does not move while the rounds run.)
        const Insn* const code = code_.data();
        const Insn* ip = &code[pc];
        // Each instruction goes on to the next by its own jump through this
        // table (one per code, in the order of Operator and Code), rather
        // than back through one switch: a jump less each, and each code's
        // jump to its successor is predicted on its own.
#define ZEL_ROUNDS_GO4(op) &&go_##op##_temp, &&go_##op##_test, &&go_##op##_store, &&go_##op##_head,
        static const void* const kGo[] = {
            ZEL_ROUNDS_OPERATORS(ZEL_ROUNDS_GO4)
            &&go_stop, &&go_counted_head, &&go_calls_store, &&go_item_store, &&go_jump, &&go_loop, &&go_break,
            &&go_round_end, &&go_for_start, &&go_for_step, &&go_for_end, &&go_next, &&go_texts, &&go_text_store,
        };
#undef ZEL_ROUNDS_GO4
        static_assert(sizeof kGo / sizeof kGo[0] == kCodeCount, "a code without its place in the table");
#define ZEL_ROUNDS_NEXT() goto* kGo[ip->code]
        ZEL_ROUNDS_NEXT();
        // An operator's four instructions: the value, then its end.
#define ZEL_ROUNDS_OPERATOR(op, compute) \
    go_##op##_temp:                      \
        if (!(compute)) goto refused;    \
        *ip->c = value;                  \
        ++ip;                            \
        ZEL_ROUNDS_NEXT();               \
    go_##op##_test:                      \
        if (!(compute)) goto refused;    \
        goto test;                       \
    go_##op##_store:                     \
        if (!(compute)) goto refused;    \
        goto store;                      \
    go_##op##_head:                      \
        if (!(compute)) goto refused;    \
        goto head;
        ZEL_ROUNDS_OPERATOR(kOpAdd, (value = *ip->a + *ip->b, true))
        ZEL_ROUNDS_OPERATOR(kOpSub, (value = *ip->a - *ip->b, true))
        ZEL_ROUNDS_OPERATOR(kOpMul, (value = *ip->a * *ip->b, true))
        ZEL_ROUNDS_OPERATOR(kOpDiv, (*ip->b != 0 && (value = *ip->a / *ip->b, true)))
        ZEL_ROUNDS_OPERATOR(kOpBitAnd, calc_bitwise_quick(ROW_BIT_AND, *ip->a, *ip->b, &value))
        ZEL_ROUNDS_OPERATOR(kOpBitOr, calc_bitwise_quick(ROW_BIT_OR, *ip->a, *ip->b, &value))
        // & and | with an operand that is the same integer in every round
        // (see bits_fixed_take), in n.
        ZEL_ROUNDS_OPERATOR(kOpBitAndFixed, calc_bitwise_one_quick(ROW_BIT_AND, *ip->a, ip->n, &value))
        ZEL_ROUNDS_OPERATOR(kOpBitOrFixed, calc_bitwise_one_quick(ROW_BIT_OR, *ip->a, ip->n, &value))
        // A comparison's truth from the sign of the difference (one
        // that is no number counts as equal), as calc_numbers_reduce.
        ZEL_ROUNDS_OPERATOR(kOpEq, (value = !(*ip->a - *ip->b < 0) && !(*ip->a - *ip->b > 0) ? 1 : 0, true))
        ZEL_ROUNDS_OPERATOR(kOpNe, (value = *ip->a - *ip->b < 0 || *ip->a - *ip->b > 0 ? 1 : 0, true))
        ZEL_ROUNDS_OPERATOR(kOpLe, (value = !(*ip->a - *ip->b > 0) ? 1 : 0, true))
        ZEL_ROUNDS_OPERATOR(kOpLt, (value = *ip->a - *ip->b < 0 ? 1 : 0, true))
        ZEL_ROUNDS_OPERATOR(kOpGe, (value = !(*ip->a - *ip->b < 0) ? 1 : 0, true))
        ZEL_ROUNDS_OPERATOR(kOpGt, (value = *ip->a - *ip->b > 0 ? 1 : 0, true))
        ZEL_ROUNDS_OPERATOR(kOpAnd, (value = *ip->a != 0 && *ip->b != 0 ? 1 : 0, true))
        ZEL_ROUNDS_OPERATOR(kOpOr, (value = *ip->a != 0 || *ip->b != 0 ? 1 : 0, true))
        ZEL_ROUNDS_OPERATOR(kOpItem, item(*ip, *ip->a, false, &value))
        ZEL_ROUNDS_OPERATOR(kOpItemText, item(*ip, *ip->a, true, &value))
        // An item at a sum (see code_take): the sum as its node
        // computes it.
        ZEL_ROUNDS_OPERATOR(kOpItemSum, item(*ip, *ip->a + *ip->b, false, &value))
        ZEL_ROUNDS_OPERATOR(kOpItemTextSum, item(*ip, *ip->a + *ip->b, true, &value))
        ZEL_ROUNDS_OPERATOR(kOpCopy, (value = *ip->a, true))
        // A name's text copied where it is what a store of its
        // number writes.
        ZEL_ROUNDS_OPERATOR(kOpText, (digits_[ip->n] && (value = *ip->a, true)))
#undef ZEL_ROUNDS_OPERATOR
    go_counted_head:
        // (The code's first instruction, also from the round's end.)
        if (!counted_head_holds(numbers_[counter_], *bound_)) {
            now = ~code[0].at;
            next = code[0].jump;
            goto done;
        }
        now = code[0].at;
        ip = &code[body_pc_];
        ZEL_ROUNDS_NEXT();
    go_calls_store: {
        const Op& op = ops_[ip->k];
        CalcQuick result{};
        if (!reduce_calls(op, &result) || result.is_truth || !store(op.target, result.number, op.whole)) {
            goto refused;
        }
        now = ip->at;
        ++ip;
        ZEL_ROUNDS_NEXT();
    }
    go_item_store:
        if (!item_count_on(*ip, *ip->b, *ip->a) && !store_item(ip->array, *ip->b, ip->n, *ip->a)) goto refused;
        now = ip->at;
        ++ip;
        ZEL_ROUNDS_NEXT();
    go_jump:
        now = ~ip->at;
        ip = &code[ip->jump];
        ZEL_ROUNDS_NEXT();
    go_loop:
        // (Where the statement loop stands does not move.)
        ip = &code[ip->jump];
        ZEL_ROUNDS_NEXT();
    go_for_start:
        // A whole number below 1e15 into a frame's own local, as
        // the for statement stores it (any other by its
        // statement); the loop's state as the statement leaves it.
        if (!whole_below(*ip->a) || !store(ip->k, *ip->a, true)) goto refused;
        *fors_[ip->n].block = fors_[ip->n].fresh;
        now = ip->at;
        ++ip;
        ZEL_ROUNDS_NEXT();
    go_for_step:
        fors_[ip->n].block->step = *ip->a;
        now = ip->at;
        ++ip;
        ZEL_ROUNDS_NEXT();
    go_for_end:
        // The step as the loop's end adds it: a step of one counts
        // pending digits up; any other sum stored as the for
        // statement stores its first value.
        if (const double step = fors_[ip->n].block->step; !(step == 1.0 && count_up(ip->k))) {
            const double sum = numbers_[ip->k] + step;
            if (!whole_below(sum) || !store(ip->k, sum, true)) goto refused;
        }
        ip = &code[ip->jump];
        ZEL_ROUNDS_NEXT();
    go_break:
        now = ~ip->at;
        next = ip->jump;
        goto done;
    go_next:
        // The round ends here, as at the round's end; a step
        // that cannot be taken here is left to the next
        // statement's own run, which reports its failure.
        if constexpr (kOnce) goto refused;
        if (counter_ >= 0 && !step_up()) goto refused;
        now = ip->at;
        if (counted_row_ != 0) goto go_counted_head;
        ip = code;
        ZEL_ROUNDS_NEXT();
    go_round_end:
        if constexpr (kOnce) {
            next = kRoundDone;
            goto done;
        }
        if (counter_ >= 0 && !step_up()) {
            next = ip->jump;
            goto done;
        }
        if (counted_row_ != 0) goto go_counted_head;
        ip = code;
        ZEL_ROUNDS_NEXT();
    go_texts: {
        const int holds = texts_holds(texts_[static_cast<size_t>(ip->k)]);
        if (holds < 0) goto refused;
        value = holds;
        goto test;
    }
    go_text_store:
        if (!text_store(texts_[static_cast<size_t>(ip->k)])) goto refused;
        now = ip->at;
        ++ip;
        ZEL_ROUNDS_NEXT();
    go_stop:
        goto refused;
    test:
        // A condition: a number is true when it is not zero.
        if (value != 0) {
            now = ip->at;
            ++ip;
        } else {
            now = ~ip->at;
            ip = &code[ip->jump];
        }
        ZEL_ROUNDS_NEXT();
    store:
        if (!store(ip->k, value, ip->whole)) goto refused;
        now = ip->at;
        ++ip;
        ZEL_ROUNDS_NEXT();
    head:
        if (value == 0) {
            now = ~ip->at;
            next = ip->jump;
            goto done;
        }
        now = ip->at;
        ++ip;
        ZEL_ROUNDS_NEXT();
    refused:
        // The instruction cannot be done here: the rounds stop before
        // the statement it belongs to.
        next = ip->stop;
    done:
#undef ZEL_ROUNDS_NEXT
        *now_at = now;
        return next;
    }
    // An item read (of in.array at subscript): the occurrence's number
    // where its text is plain digits (as the quick run reads an item); with
    // copy, where its text is what a store of the number writes (see
    // item_number).
    [[gnu::always_inline]] bool item(const Insn& in, double subscript, bool copy, double* value) {
        // An item past the first already read or stored in this entry.
        if (subscript >= 2 && subscript <= in.noted_last) {
            const auto at = static_cast<size_t>(subscript);
            if (static_cast<double>(at) == subscript && in.stamps[at] == stamp_) {
                *value = in.numbers[at];
                return true;
            }
        }
        ZelVariable* array = in.array;
        if (!(subscript >= 1) || !(subscript <= array->occurrences)) return false;
        const int occurrence = static_cast<int>(subscript);
        // (Read into a number of its own: the caller's value stays out of
        // memory.)
        double number = 0;
        if (occurrence != subscript || !item_number(in.n, array, occurrence, copy, &number)) return false;
        *value = number;
        return true;
    }
    // An item store (of in.array at subscript) of a number of as many
    // digits as the ones kept unwritten for that item and no smaller, not
    // negative (a count going on): store_item keeps it so, without
    // measuring its digits. False, with nothing stored, for any other.
    [[gnu::always_inline]] bool item_count_on(const Insn& in, double subscript, double number) {
        if (!(subscript >= 2 && subscript <= in.noted_last)) return false;
        const auto at = static_cast<size_t>(subscript);
        RoundsItemNumbers& items = arrays_[in.n].items;
        if (static_cast<double>(at) != subscript || items.unwritten[at] == 0) return false;
        // (The digits kept, unwritten[at] of them, are those of numbers[at];
        // they fit the item.)
        if (const double kept = items.numbers[at];
            !(kept >= 0 && number >= kept && number < calc_digits_detail::exact_powers[items.unwritten[at]]) ||
            static_cast<double>(static_cast<long long>(number)) != number || !places_digits_) {
            return false;
        }
        items.numbers[at] = number;
        items.stamps[at] = stamp_;
        return true;
    }
    // The body of one round of single_rounds, run by the code: false when
    // it stopped at an instruction (next).
    bool body_once(LastRun* now, long* next) {
        const long result = exec<true>(body_pc_, now);
        if (result == kRoundDone) return true;
        *next = result;
        return false;
    }

    // An instruction of a for loop of the body (p, its state block) into
    // op: the for statement's first value (a value on numbers, stored into
    // the variable the statement bound when it last ran, a frame's own
    // local), its step's value (one where the statement has none), its end.
    Setup for_op(const ZelExecContext* context, const ZelOp* ops, size_t p, ZelBlock* block, Op* op) {
        const ZelOp& at = ops[p];
        if (at.kind == kOpFor) {
            // A loop that has not run yet is taken once it has.
            if (block->variable == nullptr) return kFailsNow;
            const ZelFrame* frame = context->frame;
            if (!block->plain || (frame->kind & ZEL_FRAME_OUTSIDE) != 0 || !zel_var_hooks_installed() ||
                fors_count_ == kForsMax) {
                return kFailsForBinding;
            }
            ZelVariable* variable = loop_variable_resolve(block->variable);
            if (variable == nullptr) return kFailsForBinding;
            const int k = of(variable);
            if (k == kNone) return failure_;
            if (!local_[k] || !storable(k)) return kFailsForBinding;
            const char* after = for_name_end(block->variable, statement_cursor(at.statement->text));
            if (after == nullptr) return kFailsForBinding;
            const char* start = txt_skip_blanks(txt_skip_blanks(after) + 1);
            if (*start == '\0') return kFailsForBinding;
            if (const Setup value = value_op(&at.statement->compiled, start, op); value != kReady) return value;
            fors_[fors_count_] = ForLoop{block, block->variable, variable, k, ops[p + 1].statement->next, ZelBlock{}};
            op->form = kFormFor;
            op->target = k;
            op->fors = fors_count_++;
            return kReady;
        }
        int n = fors_count_ - 1;
        while (n >= 0 && fors_[n].block != block) --n;
        if (n < 0) return kFailsForBinding;
        op->fors = n;
        if (at.kind != kOpStep) {
            op->form = kFormForEnd;
            op->target = fors_[n].k;
            return kReady;
        }
        if (const char* step = statement_cursor(at.statement->text); *step != '\0') {
            if (const Setup value = value_op(&at.statement->compiled, step, op); value != kReady) return value;
        } else {
            // (No step: one.)
            const double* one = literal(1.0);
            op->first = nodes_count_;
            if (one == nullptr || node(kRowCopy, Value{one, false, false, kFromLiteral}, nullptr, nullptr) == nullptr) {
                return kFailsForBinding;
            }
            op->nodes = 1;
        }
        op->form = kFormForStep;
        return kReady;
    }
    // A for statement's first value or a step (text, compiled in slot) as
    // nodes into op: a value on numbers (no truth value), or a lone name
    // read as its number where its text is what a store of that number
    // writes (as an operator reads it then).
    Setup value_op(CalcCompiled** slot, const char* text, Op* op) {
        CalcQuickRun run;
        if (calc_quick_prepare(slot, text, false, &run) != 0) {
            if (run.globals) return kFailsForBinding;
            if (const Setup tree = tree_op(run, false, op); tree != kReady) return tree;
            return op->truth ? kFailsForBinding : kReady;
        }
        ZelVariable* variable = calc_lone_name(slot, text);
        if (variable == nullptr) return kFailsForBinding;
        const int k = of(variable);
        if (k == kNone) return failure_;
        copied_[k] = true;
        op->first = nodes_count_;
        if (node(kRowText, Value{&numbers_[k], false, false, k}, nullptr, nullptr) == nullptr) return kFailsForBinding;
        nodes_[nodes_count_ - 1].k = k;
        op->nodes = 1;
        return kReady;
    }
    // A quick run of any shape on numbers (calc_quick_flat) as nodes into
    // op: each operand a register, a literal, a length (see length_of) or a
    // node's temporary, each node an operator of the quick run's (the kinds
    // of values it takes and gives are known from the operators alone, so
    // that a value the quick run would refuse is refused here before the
    // rounds start) or an item read.
    Setup tree_op(const CalcQuickRun& run, bool assignment, Op* op) {
        CalcFlatStep flat[kNodesMax];
        ZelVariable* target = nullptr;
        const int count = calc_quick_flat(&run, assignment, flat, kNodesMax, &target);
        if (count <= 0) return count < 0 ? kFailsNow : kFailsForBinding;
        op->form = kFormTree;
        op->first = nodes_count_;
        Value value{};
        if (const Setup made = nodes_of(flat, count, &value); made != kReady) return made;
        if (!value.node && node(kRowCopy, value, nullptr, nullptr) == nullptr) return kFailsForBinding;
        op->nodes = nodes_count_ - op->first;
        op->truth = value.truth;
        op->target = kLiteral;
        if (assignment) {
            // A truth value is stored by the general steps.
            if (op->truth) return kFailsForBinding;
            op->target = of(target);
            if (op->target == kNone) return failure_;
            if (!storable(op->target)) return kFailsForBinding;
        }
        return kReady;
    }
    // An assignment calc_store_prepare made ready as nodes into op: its
    // target's subscript, then its value (see calc_store_flat). A lone
    // name's or item's text is stored as its number where that text is what
    // the store of the number writes: an item read gives only plain digits
    // (or the text a number kept beside the first occurrence stands for), a
    // name copied is checked when the rounds start and by each store.
    Setup store_op(const CalcQuickRun& run, Op* op) {
        CalcFlatStep flat[kNodesMax];
        CalcFlatStore store{};
        const int count = calc_store_flat(&run, flat, kNodesMax, &store);
        if (count <= 0) return count < 0 ? kFailsNow : kFailsForBinding;
        op->form = kFormTree;
        op->first = nodes_count_;
        if (store.subscript > 0) {
            Value subscript{};
            if (const Setup made = nodes_of(flat, store.subscript, &subscript); made != kReady) return made;
            if (subscript.truth) return kFailsForBinding;
            op->array = store.target;
            op->subscript = subscript.at;
            op->numbers = numbers_of(store.target);
            op->target = kItem;
        } else {
            op->target = of(store.target);
            if (op->target == kNone) return failure_;
            if (!storable(op->target)) return kFailsForBinding;
        }
        Value value{};
        const CalcFlatStep* steps = flat + store.subscript;
        const int steps_count = count - store.subscript;
        if (const Setup made = nodes_of(steps, steps_count, &value); made != kReady) return made;
        if (value.truth) return kFailsForBinding;
        if (store.copy && steps_count == 1) {
            // A lone name: its text.
            if (steps[0].kind != CalcFlatStep::kName) return kFailsForBinding;
            const int k = of(steps[0].variable);
            if (k == kNone) return failure_;
            copied_[k] = true;
            if (node(kRowText, value, nullptr, nullptr) == nullptr) return kFailsForBinding;
            nodes_[nodes_count_ - 1].k = k;
        } else if (store.copy && steps[steps_count - 1].kind == CalcFlatStep::kItem) {
            // A lone item (its read the last node): its text.
            nodes_[nodes_count_ - 1].row = kRowItemText;
        } else if (!value.node && node(kRowCopy, value, nullptr, nullptr) == nullptr) {
            return kFailsForBinding;
        }
        op->nodes = nodes_count_ - op->first;
        op->truth = false;
        return kReady;
    }
    // A value of nodes_of: where its number is, whether it is a truth
    // value, whether a node computes it; where it is from: a register (0
    // up), a literal or a length (kFromLiteral), or the temporary of node n
    // (kFromNode - n).
    struct Value {
        const double* at;
        bool truth;
        bool node;
        int from;
    };
    // A literal's place among the literals; null when there is no room.
    const double* literal(double number) {
        if (literals_count_ == kNodesMax) return nullptr;
        literals_[literals_count_] = number;
        return &literals_[literals_count_++];
    }
    // A node c = a row b (c a temporary); null when there is no room.
    double* node(int row, const Value& a, const Value* b, ZelVariable* array) {
        if (nodes_count_ == kNodesMax) return nullptr;
        double* c = &temps_[nodes_count_];
        nodes_[nodes_count_++] = Node{row, 0, a.at, b != nullptr ? b->at : nullptr, c, array, a.from,
                                      b != nullptr ? b->from : kFromLiteral};
        return c;
    }
    // Flat steps (calc_quick_flat) as nodes: each operand a register, a
    // literal, a length (see length_of) or a node's temporary, each node an
    // operator of the quick run's (the kinds of values it takes and gives
    // are known from the operators alone, so that a value the quick run
    // would refuse is refused here before the rounds start) or an item
    // read. The value they leave into *out.
    Setup nodes_of(const CalcFlatStep* flat, int count, Value* out) {
        Value stack[kNodesMax];
        int depth = 0;
        for (int i = 0; i < count; ++i) {
            const CalcFlatStep& step = flat[i];
            const double* at = nullptr;
            bool truth = false;
            bool made = false;
            int from = kFromLiteral;
            switch (step.kind) {
                case CalcFlatStep::kNumber: at = literal(step.number); break;
                case CalcFlatStep::kName: {
                    const int k = of(step.variable);
                    if (k == kNone) return failure_;
                    at = &numbers_[k];
                    from = k;
                    break;
                }
                case CalcFlatStep::kLength: {
                    if (lengths_count_ == kNodesMax || literals_count_ == kNodesMax) return kFailsForBinding;
                    length_of(step.variable, &literals_[literals_count_]);
                    at = &literals_[literals_count_++];
                    break;
                }
                case CalcFlatStep::kItem:
                    if (depth < 1 || stack[depth - 1].truth) return kFailsForBinding;
                    from = kFromNode - nodes_count_;
                    at = node(kRowItem, stack[--depth], nullptr, step.variable);
                    if (at != nullptr) nodes_[nodes_count_ - 1].k = numbers_of(step.variable);
                    made = true;
                    break;
                case CalcFlatStep::kReduce: {
                    if (depth < 2) return kFailsForBinding;
                    const Value b = stack[--depth];
                    const Value a = stack[--depth];
                    const int row = step.row;
                    const bool logical = row == ROW_AND || row == ROW_OR;
                    const bool numbers = row == ROW_ADD || row == ROW_SUB || row == ROW_MUL || row == ROW_DIV ||
                                         row == ROW_BIT_AND || row == ROW_BIT_OR;
                    const bool compares = row == ROW_EQ2 || row == ROW_EQ || row == ROW_NE || row == ROW_LE ||
                                          row == ROW_LT || row == ROW_GE || row == ROW_GT;
                    if (!(logical || numbers || compares) || a.truth != logical || b.truth != logical) {
                        return kFailsForBinding;
                    }
                    from = kFromNode - nodes_count_;
                    at = node(row, a, &b, nullptr);
                    truth = !numbers;
                    made = true;
                    break;
                }
            }
            if (at == nullptr || depth == kNodesMax) return kFailsForBinding;
            stack[depth++] = Value{at, truth, made, from};
        }
        if (depth != 1) return kFailsForBinding;
        *out = stack[0];
        return kReady;
    }
    // Which registers hold whole numbers throughout (whole_): those whose
    // number is whole now and into which no instruction stores a number
    // that may not be (an expression's, a division's, an operator's on a
    // number that may not be whole).
    void wholes_take(size_t ops_count) {
        auto whole = [this](int k, double literal) {
            return k == kCall || (k >= 0 ? whole_[k] : whole_below(literal));
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t p = 0; p < ops_count; ++p) {
                const Op& op = ops_[p];
                if (op.form >= kFormJump || op.target < 0 || !whole_[op.target]) continue;
                const bool keeps = op.form == kFormTree ? tree_whole(op)
                                                        : row_whole(op.row, [&] { return whole(op.left, op.left_number); },
                                                                    [&] { return whole(op.right, op.right_number); });
                if (!keeps) {
                    whole_[op.target] = false;
                    changed = true;
                }
            }
        }
    }
    // Whether an operator gives a whole number, asking whether its
    // operands are (a_whole(), b_whole()) only where that decides it: + - *
    // of whole numbers; & and | always (the integer they give, within
    // +-2147483647, or none).
    template <typename AWhole, typename BWhole>
    static bool row_whole(int row, AWhole a_whole, BWhole b_whole) {
        return row == ROW_BIT_AND || row == ROW_BIT_OR ||
               ((row == ROW_ADD || row == ROW_SUB || row == ROW_MUL) && a_whole() && b_whole());
    }
    // Whether a tree gives a whole number whatever the registers hold then
    // (see row_whole).
    bool tree_whole(const Op& op) const {
        bool wholes[kNodesMax];
        auto whole = [&](int from, const double* at) {
            return from >= 0 ? whole_[from] : from == kFromLiteral ? whole_below(*at) : wholes[kFromNode - from];
        };
        for (int n = op.first; n < op.first + op.nodes; ++n) {
            const Node& node = nodes_[n];
            const int row = node.row;
            // (A name's text copied gives its register's number.)
            wholes[n] = row == kRowCopy || row == kRowText
                            ? whole(node.a_from, node.a)
                            : row_whole(row, [&] { return whole(node.a_from, node.a); },
                                        [&] { return whole(node.b_from, node.b); });
        }
        return op.nodes > 0 && wholes[op.first + op.nodes - 1];
    }
    // An operand that is the built-in's length of variable's text: a literal
    // (kLiteral, its number into *number) of the text's length now, which
    // holds while no round stores into the variable (see setup).
    int length_of(ZelVariable* variable, double* number) {
        const char* text = nullptr;
        *number = static_cast<double>(zel_var_text(variable, &text));
        length_slots_[lengths_count_] = number;
        lengths_[lengths_count_++] = variable;
        return kLiteral;
    }
    // The registers read by instruction p of the rounds (its operands, its
    // nodes' operands, the arguments of its calls; a for loop's end reads
    // its variable), one bit each.
    uint32_t reads_of(size_t p) const {
        const Op& op = ops_[p];
        uint32_t reads = 0;
        auto read = [&reads](int k) {
            if (k >= 0) reads |= 1U << k;
        };
        switch (op.form) {
            case kFormPair:
                read(op.left);
                read(op.right);
                for (int side = 0; side < 2 && op.calls; ++side) {
                    if ((side == 0 ? op.left : op.right) != kCall) continue;
                    const Call& call = calls_[p][static_cast<size_t>(side)];
                    for (int a = 0; a < call.operand->count; ++a) {
                        read(call.arguments[a]);
                        read(call.seconds[a]);
                    }
                }
                break;
            case kFormTree:
            case kFormFor:
            case kFormForStep:
            case kFormTexts:       // their subscripts
            case kFormTextStore:
                for (int n = op.first; n < op.first + op.nodes; ++n) {
                    read(nodes_[n].a_from);
                    read(nodes_[n].b_from);
                }
                break;
            case kFormForEnd: read(op.target); break;
            default: break;
        }
        return reads;
    }
    // Finds the registers that every round stores into before it reads
    // them (stored_first_): on every way from the head to an instruction
    // that reads one, an instruction before it stores into it. The ways
    // are taken wider than they are (each instruction may go on to the
    // next, to its target and to the round's end), which can only leave
    // out a register that could have been in.
    void stored_first_take(size_t ops_count) {
        stored_first_ = 0;
        const size_t count = ops_count + 1;   // the round's end last
        if (count > 256) return;
        uint32_t into[256];    // registers stored on every way into each
        uint32_t reads[256];
        uint32_t stores[256];
        for (size_t p = 0; p < count; ++p) {
            into[p] = ~0U;
            reads[p] = p < ops_count ? reads_of(p) : 0;
            stores[p] = p < ops_count && ops_[p].target >= 0 && ops_[p].form != kFormForStep ? 1U << ops_[p].target : 0;
        }
        // The round's end steps the counter.
        if (counter_ >= 0) reads[ops_count] |= 1U << counter_;
        // (Nothing is stored on the way into the head: the rounds start there.)
        into[0] = 0;
        for (bool changed = true; changed;) {
            changed = false;
            auto reach = [&](size_t to, uint32_t stored) {
                if (to == 0 || to >= count) return;
                if (const uint32_t meet = into[to] & stored; meet != into[to]) {
                    into[to] = meet;
                    changed = true;
                }
            };
            for (size_t p = 0; p < ops_count; ++p) {
                const uint32_t out = into[p] | stores[p];
                reach(p + 1, out);
                reach(ops_count, out);
                if (const long to = ops_[p].to; to > static_cast<long>(head_) && to <= static_cast<long>(end_)) {
                    reach(static_cast<size_t>(to) - head_, out);
                }
            }
        }
        uint32_t unsafe = 0;
        for (size_t p = 0; p < count; ++p) unsafe |= reads[p] & ~into[p];
        stored_first_ = ~unsafe & ((count_ >= 32 ? 0U : 1U << count_) - 1U);
    }
    // Whether an instruction of the rounds stores into register k.
    bool stores_into(int k, size_t ops_count) const {
        for (size_t p = 0; p < ops_count; ++p) {
            if (ops_[p].target == k) return true;
        }
        return false;
    }
    // The register of variable, its number read as a quick run reads an
    // operand; kNone when it reads as no number or there is no room.
    int of(ZelVariable* variable) {
        for (int k = 0; k < count_; ++k) {
            if (variables_[k] == variable) return k;
        }
        double number = 0;
        if (count_ == kFew) {
            failure_ = kFailsForBinding;
            return kNone;
        }
        // (A variable that reads as no number is taken as 0 here: load
        // decides whether the rounds may start without its number, see
        // stored_first_take.)
        const bool known = zel_var_number_kept(variable, &number) || zel_var_number(variable, &number);
        variables_[count_] = variable;
        numbers_[count_] = number;
        pending_[count_] = known && variable->text_pending;
        stored_[count_] = false;
        counted_[count_] = false;
        whole_[count_] = whole_below(number);
        local_[count_] = variable->frame_local;
        powers_[count_] = 1;
        limits_[count_] = 0;
        stair_bits_[count_] = 0;
        copied_[count_] = false;
        digits_[count_] = false;
        return count_++;
    }
    // Whether every number written as its digits fits the variable whole:
    // a frame's own local keeps it as pending digits (zel_var_put_number),
    // any other variable has the digits of the last store written when the
    // rounds stop.
    bool storable(int k) const {
        return static_cast<size_t>(variables_[k]->size) >= kWholeDigitsRoom - 1;
    }
    // Whether a number is whole and below 1e15 in magnitude (a store writes
    // it as digits when the number settings allow, places_digits_).
    static bool whole_below(double number) {
        return std::fabs(number) < 1e15 && static_cast<double>(static_cast<long long>(number)) == number;
    }
    // Notes where an instruction's operands are, once set up.
    void operands_take(Op* op) {
        if (op->form == kFormTree) op->whole = tree_whole(*op);
        if (op->form != kFormPair) return;
        if (!op->calls) {
            op->a = op->left >= 0 ? &numbers_[op->left] : &op->left_number;
            op->b = op->right >= 0 ? &numbers_[op->right] : &op->right_number;
        }
        // A register that holds a whole number keeps one: every store into
        // it and every count up is of one. A call's value that
        // operand gives is whole too (an integer procedure's, or a
        // number written as its digits).
        auto whole = [this](int k, double literal) {
            return k == kCall || (k >= 0 ? whole_[k] : whole_below(literal));
        };
        op->whole = row_whole(op->row, [&] { return whole(op->left, op->left_number); },
                              [&] { return whole(op->right, op->right_number); });
    }
    // The operand of an instruction with calls, as run_calls takes it: the
    // call made from its arguments' registers.
    [[gnu::always_inline]] bool operand(int k, Call& call, double literal, double* out) const {
        if (k != kCall) {
            *out = k >= 0 ? numbers_[k] : literal;
            return true;
        }
        return call_value(call, out);
    }
    // The value of a call operand: its program run on its arguments'
    // numbers; false when the general steps are to make the call.
    [[gnu::always_inline]] bool call_value(Call& call, double* out) const {
        // The numeric run's registers, the arguments' numbers first, written
        // here rather than copied on the way (the call is the rounds' work).
        const CalcPairOperand& pair = *call.operand;
        double general[ZEL_NUMERIC_REGISTERS];
        double* registers = call.straight ? call.program.registers : general;
        for (int a = 0; a < pair.count; ++a) {
            const int r = call.arguments[a];
            double number = r >= 0 ? numbers_[r] : pair.numbers[a];
            if (pair.operators[a]) {
                // Its number, as the quick run of the argument computes it.
                const int second = call.seconds[a];
                CalcQuick value{};
                if (!calc_numbers_reduce(pair.rows[a], number, second >= 0 ? numbers_[second] : pair.second_numbers[a],
                                         &value) ||
                    value.is_truth) {
                    return false;
                }
                number = value.number;
            }
            // A whole number goes to the procedure as the number (a negative
            // zero as its digits read, zero); any other makes the general
            // steps make the call. (calc_real_is_digits: the number settings
            // stay as the set-up found them while the rounds run.)
            if (!(places_digits_ && whole_below(number))) return false;
            registers[a] = number + 0.0;
        }
        // An integer procedure's value goes to the operator as its number, a
        // double procedure's when it is written as its digits (any other is
        // field text, which the general steps read).
        int numeric = 0;
        if (call.straight) {
            numeric = zel_numeric_straight_run(&call.program, out);
            if (numeric > 0) ++runs_;
        } else {
            numeric = zel_numeric_run_ready(pair.program, registers, pair.room, out);
        }
        return numeric == 1 || (numeric == 2 && places_digits_ && whole_below(*out));
    }
    [[gnu::noinline]] bool reduce_calls(const Op& op, CalcQuick* out) const {
        const size_t at = static_cast<size_t>(&op - ops_.data());
        double a = 0;
        double b = 0;
        return operand(op.left, calls_[at][0], op.left_number, &a) && operand(op.right, calls_[at][1], op.right_number, &b) &&
               calc_numbers_reduce(op.row, a, b, out);
    }
    // The register of a pair's operand, and its call's arguments' (which
    // must be passed straight): kNone when it does not fit.
    int pair_operand(const CalcPairOperand& pair, Call* call, double* literal) {
        *literal = pair.number;
        if (pair.program == nullptr) return pair.variable != nullptr ? of(pair.variable) : kLiteral;
        call->operand = &pair;
        call->straight = zel_numeric_straight(pair.program, &call->program);
        for (int a = 0; a < pair.count; ++a) {
            const int k = pair.arguments[a] != nullptr ? of(pair.arguments[a]) : kLiteral;
            // An operator's operands are read as numbers; an argument passed
            // straight must be its number's digits.
            if (k == kNone || (k >= 0 && !pair.operators[a] && !straight(k))) return kNone;
            call->arguments[a] = k;
            call->seconds[a] = kLiteral;
            if (pair.operators[a] && pair.seconds[a] != nullptr) {
                call->seconds[a] = of(pair.seconds[a]);
                if (call->seconds[a] == kNone) return kNone;
            }
        }
        return kCall;
    }
    // An assignment of calls on numbers taken apart (calc_call_pair_prepare)
    // into op: false when it does not fit. The calls' notes hold while the
    // rounds run: nothing but numeric runs happen in them.
    bool call_op(const ZelExecContext* context, ZelStatement* statement, Op* op) {
        const size_t at = static_cast<size_t>(op - ops_.data());
        CalcCallPair& pair = *std::construct_at(&pairs_[at].pair);
        const ZelFrame* frame = context->frame;
        if (calc_call_pair_prepare(&statement->compiled, statement_cursor(statement->text), frame->context_field,
                                   frame->context_occurrence, &pair) == 0) {
            return false;
        }
        op->row = pair.row;
        op->calls = true;
        op->left = pair_operand(pair.left, &calls_[at][0], &op->left_number);
        op->right = pair_operand(pair.right, &calls_[at][1], &op->right_number);
        op->target = of(pair.target);
        return op->left != kNone && op->right != kNone && op->target >= 0 && storable(op->target);
    }
    // Makes the counter's text (register k) pending digits again where it is
    // already its number's digits, as a store of that number leaves it: a
    // reader of the text (a call's argument passed by the general steps)
    // wrote the digits, and the step counts them up in place since. The
    // bytes stay as they are; the digits written again when the text is next
    // read are the same.
    bool counter_pend(int k) {
        ZelVariable* variable = variables_[k];
        double number = 0;
        if (!variable->frame_local || !zel_var_digits_number(variable, &number) || number != numbers_[k] ||
            !(number >= 1) || !zel_var_put_number(variable, number)) {
            return false;
        }
        pending_[k] = true;
        return true;
    }
    // Whether register k's variable passes straight as its number: its text
    // is the number's digits (or will be when written). It stays so in the
    // rounds: a store or a count up leaves pending digits.
    bool straight(int k) {
        double number = 0;
        return pending_[k] || zel_var_digits_number(variables_[k], &number);
    }
    // A store as zel_var_put_number keeps it without writing digits.
    // whole: the number is known to be whole (see Op::whole).
    [[gnu::always_inline]] bool store(int k, double number, bool whole) {
        // calc_real_is_digits.
        if (!places_digits_) return false;
        if (!(whole ? std::fabs(number) < 1e15 : whole_below(number))) return store_real(k, number);
        if (!local_[k]) {
            // Only the last store's digits are written: every store before
            // it has no more digits, so that it leaves no bytes the last
            // one does not cover.
            if (const double before = numbers_[k];
                stored_[k] && !((number < 0) == (before < 0) && std::fabs(number) >= std::fabs(before)) &&
                calc_whole_length_quick(number) < calc_whole_length_quick(before)) {
                // The longer digits are written first.
                flush(k);
            }
            numbers_[k] = number + 0.0;
            stored_[k] = true;
            digits_[k] = true;
            return true;
        }
        if (stair_bits_[k] != 0) [[unlikely]] {
            // Stores kept (a count down that loses a digit now and then, a
            // number whose digits come and go): in the place of those it
            // covers (no longer texts).
            // (There are some, so digits_[k] is set.)
            if (const uint32_t bits = stair_bits_[k];
                number >= stair_low_[k] && number < stair_high_[k] && (bits & (0U - bits)) == 1U << stair_last_[k]) {
                // As long as the last one kept: in its place.
                stairs_[k][stair_last_[k]] = Stair{number + 0.0, number + 0.0, true};
            } else {
                const unsigned length = whole_length_of(number);
                stair_put(k, length, Stair{number + 0.0, number + 0.0, true});
                stair_digits_note(k, length, number);
            }
            numbers_[k] = number + 0.0;
            pending_[k] = true;
            return true;
        }
        if (const double before = numbers_[k]; pending_[k] && !(number >= before && before >= 0)) {
            const bool no_shorter = (number < 0) == (before < 0) ? std::fabs(number) >= std::fabs(before)
                                                                  : calc_whole_length_quick(number) >= calc_whole_length_quick(before);
            if (!no_shorter && calc_whole_length_quick(number) < calc_whole_length_quick(before)) {
                // Fewer digits than the pending ones: those are kept to be
                // written first.
                flush(k);
                return stair_push(k, Stair{number + 0.0, number + 0.0, true}, whole_length_of(number));
            }
        }
        numbers_[k] = number + 0.0;
        pending_[k] = true;
        stored_[k] = true;
        digits_[k] = true;
        return true;
    }
    // The place among arrays_ of an array's numbers, made when there is
    // room; -1 for none.
    int numbers_of(ZelVariable* array) {
        for (int n = 0; n < arrays_count_; ++n) {
            if (arrays_[n].array == array) return n;
        }
        if (arrays_count_ == kArraysMax || array->occurrences > kNumbersMax) return -1;
        ArrayNumbers& numbers = arrays_[arrays_count_];
        numbers.array = array;
        const auto count = static_cast<size_t>(array->occurrences) + 1;
        if (RoundsItemNumbers& items = numbers.items; items.stamps.size() < count) {
            // Numbers of rounds freed before, the largest, rather than
            // new ones cleared (see RoundsStamps).
            std::vector<RoundsItemNumbers>& spare = rounds_stamps.spare;
            size_t largest = spare.size();
            for (size_t k = 0; k < spare.size(); ++k) {
                if (largest == spare.size() || spare[k].stamps.size() > spare[largest].stamps.size()) largest = k;
            }
            if (largest < spare.size() && spare[largest].stamps.size() > items.stamps.size()) {
                std::swap(items, spare[largest]);
                if (spare[largest].stamps.empty()) {
                    spare[largest] = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (items.stamps.size() < count) {
                items.numbers.resize(count);
                items.stamps.resize(count);
                // (Every entry leaves none unwritten: see items_write.)
                items.unwritten.resize(count);
            }
        }
        // (The stamps left by another array are of entries before: each
        // entry takes a new stamp.)
        return arrays_count_++;
    }
    // The number of item occurrence (past the first, within the count) of
    // an array whose numbers are noted at n, where its text is plain digits
    // that the store of the number writes again (zel_var_occurrence_digits):
    // noted when read so. Any other text is read as `copy` tells each time:
    // as a copy of its text or as an operator reads it.
    [[gnu::always_inline]] bool item_number(int n, ZelVariable* array, int occurrence, bool copy, double* out) {
        const auto at = static_cast<size_t>(occurrence);
        if (n >= 0 && occurrence > 1 && at < arrays_[n].items.stamps.size()) {
            ArrayNumbers& numbers = arrays_[n];
            if (numbers.items.stamps[at] == stamp_) {
                *out = numbers.items.numbers[at];
                return true;
            }
            if (zel_var_occurrence_digits(array, occurrence, out)) {
                numbers.items.numbers[at] = *out;
                numbers.items.stamps[at] = stamp_;
                return true;
            }
        }
        return copy ? zel_var_occurrence_digits(array, occurrence, out)
                    : zel_var_occurrence_number(array, occurrence, out);
    }
    // Whether register k's variable's text is what a store of the
    // register's number writes: its digits (pending or written), or the
    // text of a number that is not whole kept beside it (which the store of
    // the number it reads as writes again: fifteen significant digits read
    // back give the same digits).
    bool text_of_number(int k) {
        double number = 0;
        return zel_var_occurrence_digits(variables_[k], 1, &number);
    }
    // A store into an item (of array at subscript, its numbers at n, see
    // item_number) of a whole number below 1e15 written as its digits, as
    // the quick run's store of an item writes it; false, with nothing
    // stored, for any other.
    // An item past the first whose numbers are noted keeps the number and
    // writes its digits when the rounds stop (items_write): nothing else
    // reads the item's text while they run (a call they run is a numeric
    // program, which reads its arguments alone; any other call, an error
    // or anything the rounds cannot do stops them first). A store covers
    // every byte of a store before it of no longer digits (their digits and
    // the zero byte after them), so only a store of shorter digits has the
    // one before it written first, and the bytes left are those the stores
    // one by one would have left.
    [[gnu::always_inline]] bool store_item(ZelVariable* array, double subscript, int n, double number) {
        if (!places_digits_ || !whole_below(number) || !(subscript >= 1) || !(subscript <= array->occurrences) ||
            static_cast<int>(subscript) != subscript) {
            return false;
        }
        const int occurrence = static_cast<int>(subscript);
        const auto at = static_cast<size_t>(occurrence);
        if (occurrence > 1 && n >= 0 && at < arrays_[n].items.stamps.size()) {
            ArrayNumbers& numbers = arrays_[n];
            const size_t length = calc_whole_length_quick(number);
            // What a read of the digits gives, where they are all there.
            if (uint8_t& unwritten = numbers.items.unwritten[at];
                length <= static_cast<size_t>(array->size) && (unwritten == 0 || length >= unwritten)) [[likely]] {
                if (unwritten == 0) numbers.unwritten_at.push_back(occurrence);
                unwritten = static_cast<uint8_t>(length);
                numbers.items.numbers[at] = number;
                numbers.items.stamps[at] = stamp_;
                return true;
            }
        }
        return store_item_other(array, occurrence, n, number);
    }
    // The rest of store_item: digits shorter than the ones kept (written
    // first), too long for the item, or an item whose numbers are not
    // noted (the first one among them).
    [[gnu::noinline]] bool store_item_other(ZelVariable* array, int occurrence, int n, double number) {
        if (const auto at = static_cast<size_t>(occurrence); occurrence > 1 && n >= 0 && at < arrays_[n].items.stamps.size()) {
            ArrayNumbers& numbers = arrays_[n];
            const size_t length = calc_whole_length_quick(number);
            uint8_t& unwritten = numbers.items.unwritten[at];
            if (length <= static_cast<size_t>(array->size)) {
                // Shorter digits than the ones kept: those are written first.
                item_write(array, occurrence, numbers.items.numbers[at]);
                unwritten = static_cast<uint8_t>(length);
                numbers.items.numbers[at] = number;
                numbers.items.stamps[at] = stamp_;
                return true;
            }
            if (unwritten != 0) {
                item_write(array, occurrence, numbers.items.numbers[at]);
                unwritten = 0;
            }
            item_write(array, occurrence, number);
            numbers.items.numbers[at] = number;
            numbers.items.stamps[at] = 0;
            return true;
        }
        if (occurrence > 1) {
            item_write(array, occurrence, number);
            return true;
        }
        // (What calc_whole_digits writes: places_digits_ and whole_below
        // hold what it checks first.)
        if (zel_var_put_number(array, number)) return true;
        char digits[kWholeDigitsRoom];
        zel_var_put_digits(array, digits, calc_integer_digits(static_cast<long long>(number), digits), number);
        return true;
    }
    // Writes the digits of a whole number below 1e15 into an item past the
    // first.
    static void item_write(ZelVariable* array, int occurrence, double number) {
        char digits[kWholeDigitsRoom];
        zel_var_put_occurrence(array, occurrence, digits, calc_integer_digits(static_cast<long long>(number), digits));
    }
    // Writes the items' digits kept by store_item.
    void items_write() {
        for (int n = 0; n < arrays_count_; ++n) {
            ArrayNumbers& numbers = arrays_[n];
            for (const int occurrence : numbers.unwritten_at) {
                if (uint8_t& unwritten = numbers.items.unwritten[static_cast<size_t>(occurrence)]; unwritten != 0) {
                    item_write(numbers.array, occurrence, numbers.items.numbers[static_cast<size_t>(occurrence)]);
                    unwritten = 0;
                }
            }
            numbers.unwritten_at.clear();
        }
    }
    static uint8_t whole_length_of(double number) { return static_cast<uint8_t>(calc_whole_length_quick(number)); }
    // A number that is not written as its digits, stored as the quick run
    // stores it (zel_var_put_real_number) where that keeps its text pending
    // (a frame's own local of kRealTextRoom bytes or more, fifteen digits in
    // plain notation): onto the register's stairs, the register then
    // holding the number the text reads as. False, with nothing stored,
    // when the store takes the general steps.
    [[gnu::always_inline]] bool store_real(int k, double number) {
        double reads_as = 0;
        size_t length = 0;
        if (!reals_[k]) return false;
        if (number == real_measured_) {
            // The number the last store measured (a loop that stores the
            // same fraction again and again measures it once an entry).
            reads_as = real_reads_as_;
            length = real_length_;
        } else {
            // (A number that is not finite has no such text.) The power of
            // ten of the register's last number is tried first: a sum
            // moves slowly through the powers.
            if ((length = calc_real_text_length_near(number, &powers_[k], &reads_as)) == 0) return false;
            real_measured_ = number;
            real_reads_as_ = reads_as;
            real_length_ = length;
        }
        if (!(length < kStairLengths)) [[unlikely]] return false;
        if (stair_bits_[k] == 0) [[unlikely]] return store_real_first(k, number, reads_as, length);
        // Onto the stores kept (there are some, so digits_[k] is set): the
        // ones it covers, of no longer texts, are dropped. Fifteen digits
        // that drop the fraction are kept as the whole number they read as
        // (see zel_var_put_real_pending; its text is then the whole
        // number's digits, of the same length).
        const auto size = static_cast<unsigned>(length);
        // (The text of a whole number here is at most fifteen bytes: the
        // sign and the digits before the point of fifteen significant ones,
        // the point one or more from their right. A fraction's is mostly
        // sixteen or more.)
        const bool whole = size <= 15 && static_cast<double>(static_cast<long long>(reads_as)) == reads_as;
        if (whole) [[unlikely]] {
            stair_put(k, size, Stair{reads_as + 0.0, reads_as + 0.0, true});
            numbers_[k] = reads_as + 0.0;
        } else {
            stair_put(k, size, Stair{number, reads_as, false});
            numbers_[k] = reads_as;
        }
        pending_[k] = whole;
        return true;
    }
    // The register's first store kept (see store_real).
    [[gnu::noinline]] bool store_real_first(int k, double number, double reads_as, size_t length) {
        const bool whole = static_cast<double>(static_cast<long long>(reads_as)) == reads_as;
        const Stair stair{whole ? reads_as + 0.0 : number, reads_as + 0.0, whole};
        flush(k);
        return stair_push(k, stair, static_cast<unsigned>(length));
    }
    // Keeps a store of a text of length bytes (below kStairLengths) on
    // register k's stairs: the stores it covers (of no longer texts) leave
    // no byte of theirs, and are dropped.
    [[gnu::always_inline]] void stair_put(int k, unsigned length, const Stair& stair) {
        stair_bits_[k] = (stair_bits_[k] & ~((2U << length) - 1U)) | (1U << length);
        stairs_[k][length] = stair;
    }
    // Notes the whole numbers whose digits are as long as those of
    // number (whole, below 1e15 in magnitude), length: from 10^(d-1) to
    // below 10^d of d digits (from 0 for one), their negatives one longer.
    void stair_digits_note(int k, unsigned length, double number) {
        const double* powers = calc_digits_detail::exact_powers;
        stair_last_[k] = length;
        if (number >= 0) {
            stair_low_[k] = length == 1 ? 0.0 : powers[length - 1];
            stair_high_[k] = powers[length];
        } else {
            stair_low_[k] = 1.0 - powers[length - 1];
            stair_high_[k] = 1.0 - powers[length - 2];
        }
    }
    // stair_put, the register then holding what the store leaves.
    [[gnu::always_inline]] bool stair_push(int k, const Stair& stair, unsigned length) {
        stair_put(k, length, stair);
        numbers_[k] = stair.reads_as;
        pending_[k] = stair.whole;
        digits_[k] = true;
        return true;
    }
    // Writes register k into its variable as the rounds' stop does.
    void flush(int k) {
        if (uint32_t bits = stair_bits_[k]; bits != 0) {
            // Each store as the quick run keeps it, oldest (longest) first:
            // a shorter text after a longer one has the longer written
            // first.
            ZelVariable* variable = variables_[k];
            while (bits != 0) {
                const auto length = static_cast<unsigned>(31 - std::countl_zero(bits));
                bits &= ~(1U << length);
                const Stair& stair = stairs_[k][length];
                if (stair.whole) {
                    zel_var_put_number(variable, stair.number);
                } else {
                    zel_var_put_real_pending(variable, stair.number, length, stair.reads_as);
                }
            }
            stair_bits_[k] = 0;
        } else if (stored_[k] && variables_[k]->frame_local) {
            zel_var_put_number(variables_[k], numbers_[k]);
        } else if (stored_[k]) {
            char digits[kWholeDigitsRoom];
            zel_var_put_digits(variables_[k], digits, calc_whole_digits(numbers_[k], digits), numbers_[k]);
        } else if (counted_[k]) {
            variables_[k]->number = numbers_[k];
        }
        stored_[k] = false;
        counted_[k] = false;
    }
    // zel_var_count_up on pending digits.
    // The digits gain one at a power of ten, which it does not count to.
    // Under stores kept (a loop's variable set back to a shorter number,
    // then counted up), the last one is this number's pending digits: the
    // count takes its place, as a store of the next number of as many
    // digits would (see store).
    bool count_up(int k) {
        const double number = numbers_[k];
        if (!pending_[k] || !(number >= 1)) return false;
        const double next = number + 1;
        if (next >= limits_[k]) {
            double power = 10;
            while (power < next) power *= 10;
            if (next == power) return false;
            limits_[k] = power;
        }
        if (const uint32_t bits = stair_bits_[k]; bits != 0) {
            // Only as many digits (the limit above may be of a number
            // stored before a shorter one).
            const auto length = static_cast<unsigned>(std::countr_zero(bits));
            Stair& last = stairs_[k][length];
            if (!(next < calc_digits_detail::exact_powers[length])) return false;
            numbers_[k] = next;
            last.number = next;
            last.reads_as = next;
            return true;
        }
        numbers_[k] = next;
        counted_[k] = true;
        return true;
    }
    // The loop's step at the round's end, as loop_step adds it: a step of
    // one counts pending digits up; any other sum (or a count to a power of
    // ten) is stored into the frame's own local as the loop's store writes
    // a whole number below 1e15. False when the loop's end is to do it.
    [[gnu::always_inline]] bool step_up() {
        if (step_ == 1.0 && count_up(counter_)) return true;
        const double value = numbers_[counter_] + step_;
        return local_[counter_] && whole_below(value) && store(counter_, value, true);
    }
    // Writes the registers into their variables: a store's number as
    // zel_var_put_number keeps it, a count up's as zel_var_count_up does;
    // answers next.
    long stop(long next) {
        zel_numeric_runs_add(runs_);
        runs_ = 0;
        for (int k = 0; k < count_; ++k) flush(k);
        items_write();
        return next;
    }

    // ---- Comparisons and stores of texts ----
    // A comparison of texts (a condition of the body whose quick run takes
    // its texts first) and a store of a lone name's or item's text into a
    // name that such a comparison reads run here too: their subscripts on
    // the registers, their texts read from the variables' own records. So
    // no name they read or store may be held in a register, and no array
    // whose items they read may have item stores or numbers the rounds keep
    // (see texts_apart).
    struct TextOp {
        CalcTextFlat flat;                            // a comparison: its sides
        const double* subscripts[2] = {nullptr, nullptr};   // its items' subscripts, its substrings' starts
        const double* cut_lengths[2] = {nullptr, nullptr};  // its substrings' lengths (null for none)
        // A store of a substring into a name: flat.sides[0] is the
        // substring (kCut), its start and length as a comparison's side's.
        ZelVariable* target = nullptr;                // a store: the name, or the array, stored into
        const double* target_subscript = nullptr;     // the item's subscript (null for a name)
        ZelVariable* source = nullptr;                // its lone name, or its item's array
        const double* subscript = nullptr;            // its item's subscript (null for a name)
        CalcQuickRun store{};                         // a lone name's store into a name (see calc_store_quick)
        int (*holds)(const TextOp&) = nullptr;        // a comparison: its run (see texts_holds_for)
        bool length_read = false;                     // a store: the rounds read the length of its name's text
    };
    std::vector<TextOp> texts_;
    int texts_count_ = 0;

    // A new text instruction's place; null when there is no room.
    TextOp* text_op_new(Op* op) {
        if (texts_count_ == kNodesMax) return nullptr;
        if (texts_.size() <= static_cast<size_t>(texts_count_)) texts_.resize(static_cast<size_t>(texts_count_) + 1);
        op->texts = texts_count_;
        TextOp* text = &texts_[static_cast<size_t>(texts_count_++)];
        *text = TextOp{};
        return text;
    }
    // A subscript's flat steps as nodes: where its number is.
    Setup text_subscript(const CalcFlatStep* flat, int count, const double** at) {
        Value value{};
        if (const Setup made = nodes_of(flat, count, &value); made != kReady) return made;
        if (value.truth) return kFailsForBinding;
        *at = value.at;
        return kReady;
    }
    // A condition comparing texts (see calc_text_flat) into op. Not the
    // loop's head: the rounds' head is a test of numbers.
    Setup texts_test_op(const CalcQuickRun& run, bool head, Op* op) {
        if (head) return kFailsForBinding;
        CalcFlatStep flat[kNodesMax];
        TextOp* text = text_op_new(op);
        if (text == nullptr) return kFailsForBinding;
        const int count = calc_text_flat(&run, &text->flat, flat, kNodesMax);
        if (count < 0) return count == -2 ? kFailsNow : kFailsForBinding;
        op->form = kFormTexts;
        text->holds = text->flat.pair ? texts_holds_for<true>(text->flat) : texts_holds_for<false>(text->flat);
        op->first = nodes_count_;
        int at = 0;
        for (int k = 0; k < 2; ++k) {
            const CalcTextFlat::Side& side = text->flat.sides[k];
            if (side.kind != CalcQuickRun::TextSide::kItem && side.kind != CalcQuickRun::TextSide::kCut) continue;
            if (const Setup made = text_subscript(flat + at, side.steps, &text->subscripts[k]); made != kReady) return made;
            at += side.steps;
            if (side.cut_steps == 0) continue;
            if (const Setup made = text_subscript(flat + at, side.cut_steps, &text->cut_lengths[k]); made != kReady) {
                return made;
            }
            at += side.cut_steps;
        }
        op->nodes = nodes_count_ - op->first;
        return kReady;
    }
    // Whether a condition of the body (head to end) compares texts first.
    static bool texts_in(const ReadyRun* ready, size_t head, size_t end) {
        for (size_t p = head; p < end; ++p) {
            if (ready[p].run.compiled != nullptr && calc_quick_texts_first(&ready[p].run)) return true;
        }
        return false;
    }
    // Whether a store run is one of a lone name's or item's text into a name
    // or an item where the name, the target's array or the item's array is
    // one a comparison of texts of the body (head to end) reads.
    static bool texts_store_fits(const ReadyRun* ready, size_t head, size_t end, const CalcQuickRun& store) {
        CalcFlatStep flat[kNodesMax];
        CalcFlatStore parts{};
        const int count = calc_store_flat(&store, flat, kNodesMax, &parts);
        if (count <= 0 || !parts.copy) return false;
        const ZelVariable* source = flat[count - 1].kind == CalcFlatStep::kItem ? flat[count - 1].variable : nullptr;
        for (size_t p = head; p < end; ++p) {
            const CalcQuickRun& run = ready[p].run;
            if (run.compiled == nullptr || !calc_quick_texts_first(&run)) continue;
            CalcTextFlat compared{};
            CalcFlatStep steps[kNodesMax];
            if (calc_text_flat(&run, &compared, steps, kNodesMax) < 0) continue;
            for (const CalcTextFlat::Side& side : compared.sides) {
                if (side.variable != nullptr && (side.variable == parts.target || side.variable == source)) return true;
            }
        }
        return false;
    }
    // Such a store into op.
    Setup texts_store_op(const CalcQuickRun& store, Op* op) {
        CalcFlatStep flat[kNodesMax];
        CalcFlatStore parts{};
        const int count = calc_store_flat(&store, flat, kNodesMax, &parts);
        if (count <= 0) return count < 0 ? kFailsNow : kFailsForBinding;
        TextOp* text = text_op_new(op);
        if (text == nullptr) return kFailsForBinding;
        op->form = kFormTextStore;
        op->first = nodes_count_;
        text->target = parts.target;
        if (parts.subscript > 0) {
            if (const Setup made = text_subscript(flat, parts.subscript, &text->target_subscript); made != kReady) {
                return made;
            }
        }
        const CalcFlatStep* value = flat + parts.subscript;
        const int steps = count - parts.subscript;
        const CalcFlatStep& last = value[steps - 1];
        if (steps == 1 && last.kind == CalcFlatStep::kName) {
            text->source = last.variable;
            text->store = store;
        } else if (last.kind == CalcFlatStep::kItem) {
            text->source = last.variable;
            if (const Setup made = text_subscript(value, steps - 1, &text->subscript); made != kReady) return made;
        } else {
            return kFailsForBinding;
        }
        op->nodes = nodes_count_ - op->first;
        return kReady;
    }
    // An assignment of a substring into a name (calc_cut_store_flat) into
    // op: the substring's arguments' nodes, then the store.
    Setup cut_store_op(const CalcQuickRun& run, Op* op) {
        CalcFlatStep flat[kNodesMax];
        TextOp* text = text_op_new(op);
        if (text == nullptr) return kFailsForBinding;
        CalcTextFlat::Side& cut = text->flat.sides[0];
        const int count = calc_cut_store_flat(&run, &cut, flat, kNodesMax, &text->target);
        if (count < 0) return count == -2 ? kFailsNow : kFailsForBinding;
        op->form = kFormTextStore;
        op->first = nodes_count_;
        text->source = cut.variable;
        if (const Setup made = text_subscript(flat, cut.steps, &text->subscripts[0]); made != kReady) return made;
        if (cut.cut_steps != 0) {
            if (const Setup made = text_subscript(flat + cut.steps, cut.cut_steps, &text->cut_lengths[0]);
                made != kReady) {
                return made;
            }
        }
        // (Its start stands for an item's subscript in texts_apart: a
        // substring reads its variable's first occurrence.)
        text->subscript = text->subscripts[0];
        op->nodes = nodes_count_ - op->first;
        return kReady;
    }
    // Whether the variables the text instructions read and store are apart
    // from what the rounds hold: no register, no array with item stores or
    // item numbers of the rounds, no array whose length is read as a literal
    // stored into (a name's is read anew by its stores: see text_store).
    bool texts_apart(size_t ops_count) {
        auto registered = [this](const ZelVariable* variable) {
            for (int k = 0; k < count_; ++k) {
                if (variables_[k] == variable) return true;
            }
            return false;
        };
        auto items_kept = [this, ops_count](const ZelVariable* array) {
            for (size_t p = 0; p < ops_count; ++p) {
                if (ops_[p].array == array) return true;
            }
            for (int n = 0; n < nodes_count_; ++n) {
                if ((nodes_[n].row == kRowItem || nodes_[n].row == kRowItemText) && nodes_[n].array == array) return true;
            }
            return false;
        };
        for (int t = 0; t < texts_count_; ++t) {
            TextOp& text = texts_[static_cast<size_t>(t)];
            for (const CalcTextFlat::Side& side : text.flat.sides) {
                if (side.variable == nullptr) continue;
                if (registered(side.variable)) return false;
                // (A substring reads its variable's first occurrence.)
                if ((side.kind == CalcQuickRun::TextSide::kItem || side.kind == CalcQuickRun::TextSide::kCut) &&
                    items_kept(side.variable)) {
                    return false;
                }
            }
            if (text.target == nullptr) continue;
            if (registered(text.target) || items_kept(text.target) || registered(text.source) ||
                (text.subscript != nullptr && items_kept(text.source))) {
                return false;
            }
            // A length read of a name's text stored into is read anew
            // after each store (see text_store); one of an array's first
            // occurrence is not.
            text.length_read = false;
            for (int n = 0; n < lengths_count_; ++n) {
                if (lengths_[n] != text.target) continue;
                if (text.target_subscript != nullptr) return false;
                text.length_read = true;
            }
        }
        return true;
    }
    // Whether a subscript is a whole number of an occurrence array has.
    static bool text_occurrence(const ZelVariable* array, double subscript) {
        // (Within the occurrences, the number converts to an int exactly when whole.)
        return subscript >= 1 && subscript <= array->occurrences &&
               subscript == static_cast<double>(static_cast<int>(subscript));
    }
    // An item's text, as the quick runs read one: false where the subscript
    // is no whole number of an occurrence the array has.
    static bool text_item(const ZelVariable* array, double subscript, const char** text, size_t* length) {
        if (!text_occurrence(array, subscript)) return false;
        *length = zel_var_item_text(array, static_cast<int>(subscript), text);
        return true;
    }
    // Side k of a comparison, of kind K, through *text and *length (*named
    // the variable whose whole text it is): false where it cannot be had
    // here.
    template <CalcQuickRun::TextSide::Kind K>
    [[gnu::always_inline]] static bool text_side(const TextOp& op, int k, const char** text, size_t* length,
                                                 ZelVariable** named) {
        const CalcTextFlat::Side& side = op.flat.sides[k];
        if constexpr (K == CalcQuickRun::TextSide::kString) {
            *text = side.text;
            *length = side.length;
            return true;
        } else if constexpr (K == CalcQuickRun::TextSide::kName) {
            *named = side.variable;
            *length = zel_var_text_kept(side.variable, text);
            return true;
        } else if constexpr (K == CalcQuickRun::TextSide::kItem) {
            return text_item(side.variable, *op.subscripts[k], text, length);
        } else {
            return calc_substring_cut(side, *op.subscripts[k], op.cut_lengths[k], text, length);
        }
    }
    // A comparison's truth of sides of kinds A and B (kPair: two field
    // texts): 1 or 0, -1 where it cannot be had here. One for each pair of
    // kinds, so that a comparison reads its sides without asking what they
    // are.
    template <CalcQuickRun::TextSide::Kind A, CalcQuickRun::TextSide::Kind B, bool kPair>
    static int texts_holds_of(const TextOp& op) {
        const char* texts[2];
        size_t lengths[2];
        ZelVariable* named[2] = {nullptr, nullptr};
        if (!text_side<A>(op, 0, &texts[0], &lengths[0], &named[0]) ||
            !text_side<B>(op, 1, &texts[1], &lengths[1], &named[1])) {
            return -1;
        }
        if constexpr (kPair) return calc_texts_compare(op.flat.row, true, texts, lengths, named);
        return calc_texts_order_holds(op.flat.row, texts, lengths) ? 1 : 0;
    }
    using TextsHolds = int (*)(const TextOp&);
    template <CalcQuickRun::TextSide::Kind A, bool kPair>
    static TextsHolds texts_holds_with(CalcQuickRun::TextSide::Kind b) {
        using Kind = CalcQuickRun::TextSide;
        switch (b) {
            case Kind::kString: return texts_holds_of<A, Kind::kString, kPair>;
            case Kind::kName: return texts_holds_of<A, Kind::kName, kPair>;
            case Kind::kItem: return texts_holds_of<A, Kind::kItem, kPair>;
            case Kind::kCut: break;
        }
        return texts_holds_of<A, Kind::kCut, kPair>;
    }
    // texts_holds_of for a comparison's sides.
    template <bool kPair>
    static TextsHolds texts_holds_for(const CalcTextFlat& flat) {
        using Kind = CalcQuickRun::TextSide;
        switch (flat.sides[0].kind) {
            case Kind::kString: return texts_holds_with<Kind::kString, kPair>(flat.sides[1].kind);
            case Kind::kName: return texts_holds_with<Kind::kName, kPair>(flat.sides[1].kind);
            case Kind::kItem: return texts_holds_with<Kind::kItem, kPair>(flat.sides[1].kind);
            case Kind::kCut: break;
        }
        return texts_holds_with<Kind::kCut, kPair>(flat.sides[1].kind);
    }
    // A comparison's truth: 1 or 0, -1 where it cannot be had here.
    static int texts_holds(const TextOp& op) { return op.holds(op); }
    // A store's run: false where it cannot be had here (nothing stored). The
    // lengths the rounds read of a name stored into are those of its new
    // text (as the general steps read them at each use).
    bool text_store(const TextOp& op) {
        if (!text_store_into(op)) return false;
        if (op.length_read) lengths_renew(op.target);
        return true;
    }
    // The lengths the rounds read of a variable's text, read anew.
    [[gnu::noinline]] void lengths_renew(ZelVariable* variable) {
        for (int n = 0; n < lengths_count_; ++n) {
            const char* text = nullptr;
            if (lengths_[n] == variable) *length_slots_[n] = static_cast<double>(zel_var_text(variable, &text));
        }
    }
    // The store itself.
    static bool text_store_into(const TextOp& op) {
        if (const CalcTextFlat::Side& cut = op.flat.sides[0]; cut.kind == CalcQuickRun::TextSide::kCut) {
            const char* text = nullptr;
            size_t length = 0;
            return calc_substring_cut(cut, *op.subscripts[0], op.cut_lengths[0], &text, &length) &&
                   calc_text_store(op.target, text, length) != 0;
        }
        if (op.target_subscript == nullptr) {
            // Into a name.
            if (op.subscript == nullptr) return calc_store_quick(&op.store) != 0;
            return text_occurrence(op.source, *op.subscript) &&
                   calc_item_text_store(op.target, op.source, static_cast<int>(*op.subscript)) != 0;
        }
        // Into an item: the text of a name or an item that reads as no number.
        const char* text = nullptr;
        size_t length = 0;
        ZelVariable* named = nullptr;
        if (op.subscript == nullptr) {
            named = op.source;
            length = zel_var_text_kept(named, &text);
        } else if (!text_item(op.source, *op.subscript, &text, &length)) {
            return false;
        }
        return text_occurrence(op.target, *op.target_subscript) &&
               calc_item_text_move(op.target, static_cast<int>(*op.target_subscript), text, length, named) != 0;
    }
};

#undef ZEL_ROUNDS_OPERATORS
void RegisterRoundsFree::operator()(RegisterRounds* rounds) const { delete rounds; }

// The register rounds started (see zel_exec_register_rounds).
unsigned long register_rounds_entered = 0;

// The rounds of a loop entered in another frame of the same procedure, or
// after calls that returned, on the instructions taken apart before (see
// RegisterRounds::moved_by_places): what rounds_run answers, or kRoundsOn
// when they did not run or stopped at the head (out of line: rounds_run's
// own rounds stay as they are).
[[gnu::noinline]] long rounds_moved_run(ZelExecContext* context, const ZelOp* ops, size_t head, size_t end,
                                        const ZelBlock* loop, ReadyRun* ready, LastRun* last) {
    RegisterRounds* rounds = ready[head].rounds.get();
    if (!rounds->moved_by_places(context, ops, head, end)) return kRoundsOn;
    if (rounds->load(context, loop, end - head) == RegisterRounds::kReady) {
        ++register_rounds_entered;
        if (const long next = rounds->run(ops, head, end, last); next != kRoundsOn) {
            ready[head].rounds_failures = 0;
            return next;
        }
    }
    // As a set-up that failed on the values of the moment: the quick runs,
    // made ready, take the loop.
    if (ready[head].rounds_failures < kRoundsFailuresMax) ++ready[head].rounds_failures;
    ready[head].rounds_wait = (1L << ready[head].rounds_failures) - 1;
    return kRoundsOn;
}

// (Out of line: its registers and call pairs stay off the stack of code_run,
// which every nested call of the general way runs through.)
[[gnu::noinline]] long rounds_run(ZelExecContext* context, const ZelOp* ops, size_t head, ZelBlock* loops,
                                  ReadyRun* ready, LastRun* last) {
    const ZelOp& top = ops[head];
    const size_t end = static_cast<size_t>(top.tight_end);
    const uint64_t generation = zel_binding_generation;
    // A body whose instruction had no quick run is not looked at again
    // while the head's quick run holds.
    if (ready[head].rounds_none && ready_holds(ready[head])) return kRoundsNone;
    ZelBlock* const loop = ops[end].loop >= 0 ? &loops[ops[end].loop] : nullptr;
    RegisterRounds* const kept = ready[head].rounds.get();
    const bool checked = kept != nullptr && kept->ready_checked();
    if (!checked && kept != nullptr && kept->places_ready() && ready[head].rounds_wait == 0) {
        if (const long next = rounds_moved_run(context, ops, head, end, loop, ready, last); next != kRoundsOn) {
            return next;
        }
    }
    bool calls = false;
    bool remade = false;
    bool fors = false;
    if (RegisterRounds* rounds = kept; checked) {
        // Nothing has bound a name anew since the last entry.
        calls = rounds->checked_calls;
        fors = rounds->checked_fors;
    } else {
        for (size_t p = head; p < end; ++p) {
            if (ops[p].kind == kOpJump || ops[p].kind == kOpBreak || ops[p].kind == kOpLoopEnd ||
                ops[p].kind == kOpFor || ops[p].kind == kOpStep || ops[p].kind == kOpNext) {
                fors = fors || ops[p].kind == kOpFor;
                continue;
            }
            ReadyRun& r = ready[p];
            if (!ready_holds(r)) {
                ready_make(&r, ops[p]);
                remade = true;
            }
            if (r.run.compiled == nullptr && !r.calls && r.store.compiled == nullptr && r.item.compiled == nullptr) {
                ready[head].rounds_none = true;
                return kRoundsNone;
            }
            calls = calls || (r.run.compiled == nullptr && r.store.compiled == nullptr && r.item.compiled == nullptr);
        }
        if (rounds != nullptr && rounds->kept_now()) {
            bool made_now = true;
            for (size_t p = head; p < end && made_now; ++p) {
                const ZelOpKind kind = ops[p].kind;
                made_now = kind == kOpJump || kind == kOpBreak || kind == kOpLoopEnd || kind == kOpFor ||
                           kind == kOpStep || kind == kOpNext || ready[p].generation == zel_binding_generation;
            }
            if (made_now) rounds->ready_checked_note(calls, fors);
        }
    }
    // A set-up that failed is tried again only after passes that double
    // with each failure in a row (up to kRoundsWaitMax), or not at all in
    // this binding generation when the binding decided it.
    ReadyRun& at_head = ready[head];
    // Each pass by the quick runs counts as one the set-up waits (a loop
    // entered once, whose variables read as numbers only after its first
    // rounds, takes the registers from then on).
    for (;;) {
        if (at_head.rounds_wait > 0) {
            --at_head.rounds_wait;
        } else if (!RegisterRounds::shape_fits(head, end, ready)) {
            at_head.rounds_wait = LONG_MAX;
            // The quick runs below would stop at the for loop of the body in
            // every round: the statement loop takes the loop's rounds.
            if (fors) {
                at_head.rounds_none = true;
                return kRoundsNone;
            }
        } else {
            if (at_head.rounds == nullptr) at_head.rounds.reset(new (std::nothrow) RegisterRounds());
            RegisterRounds* rounds = at_head.rounds.get();
            RegisterRounds::Setup setup = RegisterRounds::kFailsNow;
            if (rounds != nullptr) {
                setup = (!remade && rounds->kept()) || rounds->rebind(ops, head, end, loop, ready)
                            ? rounds->load(context, loop, end - head)
                            : rounds->setup(context, ops, head, end, loops, ready);
            }
            if (setup == RegisterRounds::kReady) {
                ++register_rounds_entered;
                if (const long next = rounds->run(ops, head, end, last); next != kRoundsOn) {
                    at_head.rounds_failures = 0;
                    return next;
                }
                // Stopped at the head: the quick runs take it, and the
                // rounds wait as after a failed set-up.
                setup = RegisterRounds::kFailsNow;
            }
            if (setup == RegisterRounds::kFailsForBinding) {
                at_head.rounds_wait = LONG_MAX;
                if (fors) {
                    at_head.rounds_none = true;
                    return kRoundsNone;
                }
            } else {
                if (at_head.rounds_failures < kRoundsFailuresMax) ++at_head.rounds_failures;
                at_head.rounds_wait = (1L << at_head.rounds_failures) - 1;
            }
            remade = false;
        }
        // An assignment of calls runs by its statement (see calls_assign).
        if (calls) return kRoundsNone;
        for (;;) {
            bool truth = false;
            if (calc_quick_truth(&ready[head].run, &truth) == 0) return kRoundsHead;
            if (!truth) {
                *last = ~static_cast<LastRun>(head);
                return top.target;
            }
            *last = static_cast<LastRun>(head);
            bool stepped = false;   // by a next of this loop
            for (size_t p = head + 1; p < end;) {
                const ZelOp& op = ops[p];
                if (op.kind == kOpStatement) {
                    // A quick run, else a store into a Zel variable's item
                    // or of a lone name's or item's text into a name.
                    if (const ReadyRun& r = ready[p];
                        calc_quick_assign(&r.run) == 0 && (r.item.compiled == nullptr || calc_item_store(&r.item) == 0) &&
                        (r.store.compiled == nullptr || calc_store_quick(&r.store) == 0)) {
                        return static_cast<long>(p);
                    }
                    *last = static_cast<LastRun>(p);
                    ++p;
                    continue;
                }
                if (op.kind != kOpIf && op.kind != kOpWhile) [[unlikely]] {
                    // A for loop of the body starts by its statements.
                    if (op.kind == kOpFor || op.kind == kOpStep || (op.kind == kOpLoopEnd && op.loop >= 0)) {
                        return static_cast<long>(p);
                    }
                    if (op.kind == kOpLoopEnd) {
                        // The end of a while loop of the body: back to its head.
                        p = static_cast<size_t>(op.target);
                        continue;
                    }
                    if (op.kind == kOpNext) {
                        // A next of a for loop of the body steps by its
                        // statement; of a while loop of the body, back to its
                        // head. Of this loop: its step here, or by the
                        // statement when the quick step cannot take it.
                        if (op.target != static_cast<int>(head)) {
                            if (op.loop >= 0) return static_cast<long>(p);
                            *last = static_cast<LastRun>(p);
                            p = static_cast<size_t>(op.target);
                            continue;
                        }
                        if (loop != nullptr && !loop_step_quick(loop, context->frame)) return static_cast<long>(p);
                        *last = static_cast<LastRun>(p);
                        stepped = true;
                        break;
                    }
                    // An else's jump past its chain, or a break (out of a loop
                    // of the body: on in the body).
                    *last = ~static_cast<LastRun>(p);
                    if (op.kind == kOpBreak && op.target > static_cast<int>(end)) return op.target;
                    p = static_cast<size_t>(op.target);
                    continue;
                }
                if (calc_quick_truth(&ready[p].run, &truth) == 0) return static_cast<long>(p);
                if (truth) {
                    *last = static_cast<LastRun>(p);
                    ++p;
                } else {
                    *last = ~static_cast<LastRun>(p);
                    p = static_cast<size_t>(op.target);
                }
            }
            if (!stepped && (loop == nullptr || !loop_step_quick(loop, context->frame))) {
                if (!loop_end(context, ops, end, loops, *last)) return -1;
            }
            if (zel_binding_generation != generation) return kRoundsHead;
            // The set-up is tried again once its wait is over.
            if (at_head.rounds_wait == 0) break;
            if (at_head.rounds_wait != LONG_MAX) --at_head.rounds_wait;
        }
    }
}

// A return whose text (from cursor) is a compiled expression, run as
// h_return runs it (with bound set, as plan with its names bound to those
// variables, see op_bound) without the statement's preparation: true when
// it ran (the procedure ended, with its value or a report), false when its
// handler is to run it by its text (nothing has happened then).
bool direct_return(ZelExecContext* context, ZelStatement* statement, const char* cursor, CalcCompiled* plan,
                   ZelVariable* const* bound) {
    ZelFrame* frame = context->frame;
    // For the reports of the expression's calls and of its own error.
    plain_statement_enter(context, statement, cursor);
    int error = 0;
    if (!return_compiled(context, &statement->compiled, plan, bound, &error)) return false;
    if (error != 0) {
        fail(context, error);
    } else {
        return_end(frame);
    }
    context->text = nullptr;
    return true;
}

// What direct_step answers when the procedure ended, and when the
// instruction is to run by op_run.
constexpr long kDirectEnded = -1;
constexpr long kDirectNot = -2;

// A direct assignment's quick run (with its names bound to bound when not
// null): 1 when it stored, 0 when op_run is to run it.
[[gnu::noinline]] int direct_assign(const ZelOp& op, ZelVariable* const* bound) {
    return bound != nullptr ? calc_bound_assign_quick(op.plan, bound)
                            : calc_compiled_assign_quick(&op.statement->compiled, op.cursor);
}

// Runs a direct instruction (see ZelOp::direct) straight from its compiled
// expression, with its names bound to bound when not null (see op_bound):
// the instruction to go on with, kDirectEnded when a return ended the
// procedure, kDirectNot when nothing ran and op_run is to run it.
inline long direct_step(ZelExecContext* context, const ZelOp& op, size_t pc, LastRun* last,
                        ZelVariable* const* bound) {
    ZelStatement* statement = op.statement;
    if (op.kind == kOpIf) {
        if (bool truth = false; (bound != nullptr ? calc_bound_truth(op.plan, bound, &truth)
                                                  : calc_compiled_truth(&statement->compiled, op.cursor, &truth)) != 0) {
            if (truth) {
                *last = static_cast<LastRun>(pc);
                return static_cast<long>(pc) + 1;
            }
            *last = ~static_cast<LastRun>(pc);
            return op.target;
        }
    } else if (statement->type == ZS_MATH) {
        if (direct_assign(op, bound) != 0) {
            *last = static_cast<LastRun>(pc);
            return static_cast<long>(pc) + 1;
        }
    } else if (*op.cursor != '\0' && direct_return(context, statement, op.cursor, op.plan, bound)) {
        return kDirectEnded;
    }
    return kDirectNot;
}

// Whether a direct instruction's expression names the header's parameters
// alone, its name k the parameter k (see ZelOp::plan_state), looked at on
// its first run.
[[gnu::noinline]] bool op_planned(const ZelCode* code, const ZelOp& op) {
    if (op.plan_state == 0) {
        op.plan_state = -1;
        const ZelStatement* statement = op.statement;
        const bool assignment = op.kind == kOpStatement && statement->type == ZS_MATH;
        CalcCompiled* c = code->header_only && *op.cursor != '\0'
                              ? calc_compiled_fixed(&op.statement->compiled, op.cursor, assignment)
                              : nullptr;
        const int count = c != nullptr ? calc_compiled_name_count(c) : -1;
        bool all = count >= 0;
        for (int k = 0; all && k < count; ++k) all = zel_header_slot_of(code->ops[0].statement, calc_compiled_name(c, k)) == k;
        if (all) {
            op.plan = c;
            op.plan_state = 1;
        }
    }
    return op.plan_state > 0;
}

// The variables a planned direct instruction's names stand for: in a frame
// whose header has just put the parameters into value slots and that has
// looked up or declared no name since (ZelFrame::slots_unlinked), the slots,
// which are its declared locals in the header's order; null otherwise (the
// instruction then binds by the names).
inline ZelVariable* const* op_bound(const ZelExecContext* context, const ZelCode* code, const ZelOp& op) {
    const ZelFrame* frame = context->frame;
    if (op.plan_state < 0 || !frame->slots_unlinked || (frame->kind & ZEL_FRAME_OUTSIDE) != 0 ||
        !zel_var_hooks_installed() || (op.plan_state == 0 && !op_planned(code, op))) {
        return nullptr;
    }
    return frame->declared;
}

// A jump, or a direct instruction run by direct_step: the instruction to go
// on with, or what direct_step answers. kDirectNot for every other kind.
inline long jump_or_direct_step(ZelExecContext* context, const ZelCode* code, const ZelOp& op, size_t pc,
                                LastRun* last) {
    if (op.kind == kOpJump) {
        *last = ~static_cast<LastRun>(pc);
        return op.target;
    }
    return op.direct ? direct_step(context, op, pc, last, op_bound(context, code, op)) : kDirectNot;
}

[[gnu::noinline]] void math_assign(ZelExecContext* context, ZelStatement* statement, bool* ended);

// What header_slots leaves once the header's parameters are in the slots.
inline void header_slots_noted(ZelExecContext* context, const ZelCode* code, const ZelOp& op) {
    context->frame->statement = op.statement;
    context->reported = 0;
    if (code->header_only) {
        code->header_plain = true;
        context->frame->declared_fixed = true;
    }
}

// The header's plain parameters put into the frame's value slots when they
// fit (see zel_var_slots_take): what op_run leaves after a header without
// colons. False when the header is to run by op_run.
bool header_slots(ZelExecContext* context, const ZelCode* code, const ZelOp& op) {
    if (op.kind != kOpStatement || op.statement->type != ZS_PARMS_DEREF || !zel_var_slots_take(context, op.statement)) {
        return false;
    }
    header_slots_noted(context, code, op);
    return true;
}

// Notes a header of plain parameters that op_run ran as the first
// instruction (see ZelCode::header_only).
void header_noted(ZelExecContext* context, const ZelCode* code, const ZelOp& op) {
    if (code->header_only && (code->header_plain || (code->header_plain = zel_header_plain(op.statement)))) {
        context->frame->declared_fixed = true;
    }
}

// The vars statements of plain names from pc on put their locals into the
// frame's value slots after those there (see zel_var_slots_add), as their
// handler would declare them: the instruction after the last one taken.
[[gnu::always_inline]] inline size_t vars_slots_add(ZelExecContext* context, const ZelOp* ops, size_t count, size_t pc,
                                                    LastRun* last) {
    while (pc < count && ops[pc].kind == kOpStatement && ops[pc].statement->type == ZS_VARS &&
           zel_var_slots_add(context, ops[pc].statement)) {
        context->frame->statement = ops[pc].statement;
        *last = static_cast<LastRun>(pc);
        ++pc;
    }
    return pc;
}

// The start of a run of code in a fresh frame: the header's plain
// parameters put into the frame's value slots (see header_slots), or in a
// procedure without a header the first vars statement's locals, and the
// locals of the vars statements of plain names straight after them: the
// instruction to go on with, 0 when the slots took nothing.
[[gnu::always_inline]] inline size_t slots_taken(ZelExecContext* context, const ZelCode* code, LastRun* last) {
    const ZelOp* const ops = code->ops.data();
    const size_t count = code->ops.size();
    if (count == 0 || ops[0].kind != kOpStatement) return 0;
    const ZelStatement* first = ops[0].statement;
    if (!header_slots(context, code, ops[0]) &&
        (first->type != ZS_VARS || first->colons != 0 || !zel_var_slots_first(context, first))) {
        return 0;
    }
    context->frame->statement = ops[0].statement;
    *last = 0;
    return vars_slots_add(context, ops, count, 1, last);
}

// vars_slots_add after a header that took the frame's value slots, out of
// line for code_run, which meets it once a run.
[[gnu::noinline]] size_t vars_slots_after(ZelExecContext* context, const ZelCode* code, LastRun* last) {
    return vars_slots_add(context, code->ops.data(), code->ops.size(), 1, last);
}

// code_run for a code array without loops: its instructions run at most
// once, in order or forward by jumps, each a condition, a jump or a
// statement. taken: the first instructions that have put their names into
// the frame's value slots already (the header and vars statements after
// it), 0 for none.
[[gnu::always_inline]] inline void code_run_straight_in(ZelExecContext* context, const ZelCode* code,
                                                         const ZelStatementHandler* handlers, size_t taken) {
    const ZelOp* const ops = code->ops.data();
    const size_t count = code->ops.size();
    LastRun last = kNoneRun;
    size_t pc = 0;
    if (taken > 0) {
        pc = taken;
        last = static_cast<LastRun>(pc - 1);
        pc = vars_slots_add(context, ops, count, pc, &last);
    } else {
        pc = slots_taken(context, code, &last);
    }
    while (pc < count) {
        const ZelOp& op = ops[pc];
        if (const long next = jump_or_direct_step(context, code, op, pc, &last); next != kDirectNot) {
            if (next == kDirectEnded) break;
            pc = static_cast<size_t>(next);
            continue;
        }
        if (op.direct && op.kind == kOpStatement && op.statement->type == ZS_MATH) {
            // An assignment without colons that its quick run did not take:
            // its compiled form, as its handler runs it, without op_run.
            bool ended = false;
            math_assign(context, op.statement, &ended);
            if (ended) break;
            last = static_cast<LastRun>(pc);
            ++pc;
            continue;
        }
        const long next = op_run(context, ops, pc, nullptr, handlers, &last);
        if (next < 0) break;
        if (pc == 0) header_noted(context, code, op);
        pc = static_cast<size_t>(next);
    }
}

// code_run_straight_in out of line, for the executor's entry (the direct
// call's run takes it inline).
[[gnu::noinline]] void code_run_straight(ZelExecContext* context, const ZelCode* code,
                                         const ZelStatementHandler* handlers) {
    code_run_straight_in(context, code, handlers, 0);
}

// An assignment whose value calls procedures with numbers (see
// calc_compiled_assign_calls), run as op_run runs it through its handler,
// with what op_run sets for a statement without colons, but without the
// handler's dispatch: false when op_run is to run it (nothing has been done
// then); true when it ran, *ended set when the procedure ended there.
[[gnu::noinline]] bool calls_assign(ZelExecContext* context, ZelStatement* statement, bool* ended) {
    ZelFrame* frame = context->frame;
    const char* cursor = statement_cursor(statement->text);
    plain_statement_enter(context, statement, cursor);
    int error = 0;
    int position = 0;
    const bool ran = calc_compiled_assign_calls(&statement->compiled, cursor, frame->context_field,
                                                frame->context_occurrence, &error, &position) != 0;
    if (ran && error != 0) {
        context->error_position = cursor + position;
        fail(context, error);
    }
    context->text = nullptr;
    *ended = frame->statement == nullptr;
    return ran;
}

// An assignment without colons that has no quick run, run as op_run runs
// it through its handler (its compiled form, else the calculator's math
// edit), with what op_run sets for a statement without colons, but without
// the handler's dispatch. *ended is set when the procedure ended there.
[[gnu::noinline]] void math_assign(ZelExecContext* context, ZelStatement* statement, bool* ended) {
    ZelFrame* frame = context->frame;
    const char* cursor = statement_cursor(statement->text);
    plain_statement_enter(context, statement, cursor);
    int error = 0;
    int position = 0;
    if (calc_compiled_assign(&statement->compiled, cursor, frame->context_field, frame->context_occurrence, &error,
                             &position) == 0) {
        error = calc_math_edit(frame->context_field, frame->context_occurrence, cursor, &position);
    }
    if (error != 0) {
        context->error_position = cursor + position;
        fail(context, error);
    }
    context->text = nullptr;
    *ended = frame->statement == nullptr;
}

// Runs the code array of the frame's procedure (see zel_exec_statements),
// one with loops (code_run_straight runs the others, and only they have
// direct instructions). Kept out of line: the statement loop beside it would
// crowd its registers.
[[gnu::noinline]] void code_run(ZelExecContext* context, const ZelCode* code, const ZelStatementHandler* handlers) {
    const ZelOp* const ops = code->ops.data();
    const size_t count = code->ops.size();
    // The state of each for loop, and per instruction its quick run.
    constexpr int kFewLoops = 4;
    ZelBlock few[kFewLoops];
    std::vector<ZelBlock> many;
    ZelBlock* loops = few;
    if (code->loops > kFewLoops) {
        many.resize(static_cast<size_t>(code->loops));
        loops = many.data();
    }
    for (int k = 0; k < code->loops; ++k) {
        loops[k] = ZelBlock{nullptr, ZEL_BLOCK_FOR, 0, 0.0, nullptr, nullptr, nullptr, nullptr, 0, false, nullptr, 0, 0, 0, 0};
    }
    std::vector<ReadyRun> ready_runs;
    std::vector<ReadyRun>* runs = &ready_runs;
    const auto depth = static_cast<size_t>(code->ready_depth++);
    if (code->repeats && depth < ZelCode::kReadyDepthsKept) {
        if (code->ready_depths.size() <= depth) code->ready_depths.resize(depth + 1);
        std::unique_ptr<std::vector<ReadyRun>>& kept = code->ready_depths[depth];
        if (kept == nullptr) kept = std::make_unique<std::vector<ReadyRun>>();
        runs = kept.get();
    }
    if (code->repeats && runs->size() != count) runs->resize(count);
    ReadyRun* const ready = runs->data();
    LastRun last = kNoneRun;

    size_t pc = 0;
    // A condition's outcome: on to the next instruction when true, else to its
    // jump target; last remembers which way it went for error reports.
    auto branch = [&](bool truth, const ZelOp& condition) {
        if (truth) {
            last = static_cast<LastRun>(pc);
            ++pc;
        } else {
            last = ~static_cast<LastRun>(pc);
            pc = static_cast<size_t>(condition.target);
        }
    };
    while (pc < count) {
        const ZelOp& op = ops[pc];
        if (op.quick) {
            // Inside a loop an assignment or a condition is made ready once
            // per binding generation and run without the calculator's
            // context when it can be done that way.
            ReadyRun& r = ready[pc];
            if (!ready_holds(r)) ready_make(&r, op);
            if (r.run.compiled != nullptr) {
                if (op.kind == kOpStatement) {
                    if (calc_quick_assign(&r.run) != 0) {
                        last = static_cast<LastRun>(pc);
                        ++pc;
                        continue;
                    }
                } else {
                    // A tight loop's rounds in one go; its head by its
                    // statement when they cannot go on so.
                    const long rounds = op.tight_end >= 0 ? rounds_run(context, ops, pc, loops, ready, &last) : kRoundsNone;
                    if (rounds == -1) break;
                    if (rounds >= 0) {
                        pc = static_cast<size_t>(rounds);
                        continue;
                    }
                    if (bool truth = false; rounds == kRoundsNone && calc_quick_truth(&r.run, &truth) != 0) {
                        branch(truth, op);
                        continue;
                    }
                }
            } else if (bool ended = false; r.calls && calls_assign(context, op.statement, &ended)) {
                if (ended) break;
                last = static_cast<LastRun>(pc);
                ++pc;
                continue;
            } else if (op.kind == kOpStatement && !r.calls) {
                // A store into a Zel variable's item, else an assignment of
                // another kind (items read or stored, texts joined),
                // straight to its compiled form.
                if ((r.item.compiled != nullptr && calc_item_store(&r.item) != 0) ||
                    (r.store.compiled != nullptr && calc_store_quick(&r.store) != 0)) {
                    last = static_cast<LastRun>(pc);
                    ++pc;
                    continue;
                }
                bool ended = false;
                math_assign(context, op.statement, &ended);
                if (ended) break;
                last = static_cast<LastRun>(pc);
                ++pc;
                continue;
            }
        } else if (op.kind == kOpLoopEnd) {
            // A for loop's step on the variable it bound, while that binding
            // holds (see loop_binding_holds), on its number (see
            // loop_step_quick), as loop_step takes it once it has the binding.
            ZelBlock* loop = op.loop >= 0 ? &loops[op.loop] : nullptr;
            const bool counted = loop != nullptr && loop->bound != nullptr &&
                                 loop_binding_holds(loop, context->frame) && loop_step_quick(loop, context->frame);
            if (!counted && !loop_end(context, ops, pc, loops, last)) break;
            pc = static_cast<size_t>(op.target);
            continue;
        } else if (op.kind == kOpJump) {
            last = ~static_cast<LastRun>(pc);
            pc = static_cast<size_t>(op.target);
            continue;
        } else if ((op.kind == kOpFor || op.kind == kOpStep) &&
                   loop_restart(op, &loops[op.loop], &ready[pc], context->frame)) {
            last = static_cast<LastRun>(pc);
            ++pc;
            continue;
        }
        // (No instruction is direct here: code with loops has none.)
        if (pc == 0 && header_slots(context, code, op)) {
            last = 0;
            pc = vars_slots_after(context, code, &last);
            continue;
        }
        const long next = op_run(context, ops, pc, loops, handlers, &last);
        if (next < 0) break;
        if (pc == 0) header_noted(context, code, op);
        pc = static_cast<size_t>(next);
    }
    for (int k = 0; k < code->loops; ++k) sm_ffree(loops[k].variable);
    --code->ready_depth;
}

// Runs the frame's statements one by one from its current statement: the
// statement loop (out of line: a code array's run does not pay for it).
[[gnu::noinline]] void statement_loop(ZelExecContext* context, const ZelStatementHandler* handlers) {
    ZelFrame* frame = context->frame;
    while (frame->statement != nullptr) {
        ZelStatement* statement = frame->statement;
        const int type = statement->type;
        char* copy = nullptr;
        int status = 0;
        int error = statement_prepare(context, statement, &copy, &status);
        if (error != 0) {
            fail(context, error);
            break;
        }
        const ZelStatementHandler handler = type >= ZS_FIRST && type <= ZS_LAST ? handlers[type] : h_nothing;
        error = handler(context);
        if (error != 0) fail(context, error);
        if (error == 0 && status != 0) {
            zel_retcode_store(context, status);
            zel_exec_end(context, status);
        }
        sm_ffree(copy);
        context->text = nullptr;
        // A body skipped up to the end of the procedure still completes the
        // blocks it belongs to (an if chain ends, a loop steps and goes back
        // to its head); anything else that leaves no statement ends the run.
        if (frame->statement == nullptr && !(context->stay && frame->open_blocks != nullptr)) break;

        if (!context->no_block_end && frame->open_blocks != nullptr && frame->open_blocks->level == frame->block_level) {
            context->text = statement->text;
            if (const int end_error = block_end(context); end_error != 0) {
                fail(context, end_error);
                break;
            }
        }
        if (!context->stay) frame->statement = frame->statement->next;
        context->stay = 0;
        context->no_block_end = 0;
    }
}

}  // namespace

// ---- Interface -------------------------------------------------------------------------------

namespace {

// The start of a run of the frame's procedure into value: its result kind's
// empty value and the run's context, which the caller makes the current one
// (a local's address stored where the caller can see it restored). False
// when the value cannot take the result kind (see result_prepare).
inline bool run_begin(ZelFrame* frame, CalcValue* value, ZelExecContext* context) {
    if (result_prepare(frame->procedure, value) != 0) return false;
    *context = ZelExecContext{};
    context->frame = frame;
    context->result = value;
    context->outer = current_context;
    return true;
}

// The end of such a run: a block left open is reported, the run's return
// target freed and the run it interrupted made current again.
inline void run_end(ZelFrame* frame, CalcValue* value, ZelExecContext* context) {
    if (frame->open_blocks != nullptr) {
        calc_value_set_integer(value, -1);
        report(frame, message_of(ZEL_E_BLOCK), nullptr, nullptr);
    }
    if (context->return_target != nullptr) sm_ffree(context->return_target);
    current_context = context->outer;
}

}  // namespace

int zel_exec_statements(int, CalcValue* value) {
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr || value == nullptr) return -1;
    if (frame->procedure == nullptr) frame->procedure = frame->procedures;
    if (frame->procedure == nullptr) {
        calc_value_set_integer(value, 0);
        return 0;
    }
    ZelExecContext context;
    if (!run_begin(frame, value, &context)) return -1;
    current_context = &context;
    const ZelStatementHandler* handlers = handler_table().handlers;

    ZelProcedure* procedure = frame->procedure;
    if (procedure->code_state == 0 && use_code_arrays) {
        procedure->code = code_compile(procedure->statements);
        procedure->code_state = procedure->code != nullptr ? 1 : -1;
    }
    if (procedure->code != nullptr && use_code_arrays && frame->statement == procedure->statements) {
        const ZelCode* code = procedure->code;
        if (!code->repeats && code->loops == 0) {
            code_run_straight(&context, code, handlers);
        } else {
            code_run(&context, code, handlers);
        }
        frame->statement = nullptr;
    }
    if (frame->statement != nullptr) statement_loop(&context, handlers);
    run_end(frame, value, &context);
    return 0;
}

namespace {

// The slot plan of a code array (see ZelCode::slot_plan), made on its first
// direct run once the header is noted with slots; null when it has none.
[[gnu::noinline]] const ZelSlotPlan* slot_plan_of(const ZelCode* code) {
    if (code->slot_plan_state != 0) return code->slot_plan;
    const ZelOp* ops = code->ops.data();
    const size_t count = code->ops.size();
    if (count == 0 || ops[0].kind != kOpStatement || ops[0].statement->type != ZS_PARMS_DEREF) {
        code->slot_plan_state = -1;
        return nullptr;
    }
    std::vector<const ZelStatement*> following;
    for (size_t pc = 1; pc < count && ops[pc].kind == kOpStatement && ops[pc].statement->type == ZS_VARS; ++pc) {
        following.push_back(ops[pc].statement);
    }
    // A header not noted yet is noted by its first run: the plan waits.
    code->slot_plan = zel_var_slot_plan_make(ops[0].statement, following.data(), following.size());
    if (code->slot_plan != nullptr) {
        code->slot_plan_state = 1;
    } else if (ops[0].statement->parameters != nullptr) {
        code->slot_plan_state = -1;
    }
    return code->slot_plan;
}

}  // namespace

int zel_exec_straight(CalcValue* value) {
    ZelFrame* frame = zel_current_frame;
    const ZelProcedure* procedure = frame->procedure;
    const ZelCode* code = procedure->code;
    if (code == nullptr || !use_code_arrays || code->repeats || code->loops != 0 ||
        frame->statement != procedure->statements) {
        return zel_exec_statements(0, value);
    }
    ZelExecContext context;
    if (!run_begin(frame, value, &context)) return -1;
    current_context = &context;
    // The frame is the direct call's (a fresh frame of the caller's module
    // with its arguments pending as numbers): a header noted with slots
    // fills them, and the vars statements after it add their locals, as
    // the procedure's slot plan lays them out, without the checks of a
    // frame that may have declared.
    size_t taken = 0;
    if (const ZelSlotPlan* plan = code->slot_plan_state > 0 ? code->slot_plan : slot_plan_of(code);
        plan != nullptr && zel_var_slot_plan_fill(&context, plan)) {
        header_slots_noted(&context, code, code->ops[0]);
        taken = 1 + zel_var_slot_plan_statements(plan);
        frame->statement = code->ops[taken - 1].statement;
    }
    code_run_straight_in(&context, code, handler_table().handlers, taken);
    frame->statement = nullptr;
    run_end(frame, value, &context);
    return 0;
}

void zel_code_free(ZelCode* code) { delete code; }

bool zel_exec_code_arrays(bool use) {
    const bool previous = use_code_arrays;
    use_code_arrays = use;
    return previous;
}

bool zel_exec_code_arrays_used() { return use_code_arrays; }

unsigned long zel_exec_register_rounds() { return register_rounds_entered; }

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
