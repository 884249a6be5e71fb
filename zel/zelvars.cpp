// Zel variables: the tables, lookup, declaration with initial values, and the
// vars, global, parms and deref statements. See zelvars.h.
#include "zel/zelvars.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/textutil.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/symconst.h"
#include "zel/calc.h"
#include "zel/calc_quick.h"
#include "zel/calcvalue.h"
#include "zel/zelcompile.h"
#include "zel/zelexec.h"
#include "zel/zelrec.h"

// A header's parameter list noted on its first run: the names when every
// parameter is a plain name (plain), with the offset in the statement's text
// where each name ends.
struct ZelParameterList {
    struct Parameter {
        char name[ZEL_VAR_NAME_MAX + 1];
        size_t length;   // of the name
        int hash;        // zel_name_hash of the name
        size_t end;
    };
    std::vector<Parameter> parameters;
    bool plain = true;
    bool distinct = true;   // no two parameters have the same name
    // Plain and distinct, one or more of them (up to ZEL_FRAME_PLACES_MAX),
    // in a header without colons: the list a frame's value slots take.
    bool slots = false;
    uint64_t slot_hashes = 0;   // for slots: bit (hash & 63) of each name's hash (see ZelFrame::slot_hashes)
    // The shape of a frame's locals after the names went into its slots
    // (shape_to), noted for the shape before them (shape_from).
    mutable uint64_t shape_from = 0;
    mutable uint64_t shape_to = 0;
};

namespace {

// The global table: chain heads, then the presence bitmap.
struct GlobalTable {
    ZelVariable* chains[ZEL_GLOBAL_CHAINS];
    uint8_t bitmap[ZEL_GLOBAL_CHAINS];
};

GlobalTable* globals = nullptr;

// Copied into the scope flags of each new variable.
int declaration_flags = 1;

// The shapes of frames' locals (see ZelFrame::shape): a name declared into
// a value slot after the locals of a shape gives the shape that follows it
// by that name, one number for each such pair, kept while the program runs
// (they are few: one for each order of names that some frame declared).
struct FrameShapeStep {
    uint64_t before;
    std::string name;
    bool operator==(const FrameShapeStep&) const = default;
};
struct FrameShapeStepHash {
    size_t operator()(const FrameShapeStep& step) const {
        return std::hash<std::string>{}(step.name) ^ static_cast<size_t>(step.before * 0x9e3779b97f4a7c15ULL);
    }
};

// The shape after a name declared into a slot of a frame of shape before;
// 0 when before is 0 (no shape known) or memory runs out.
uint64_t frame_shape_after(uint64_t before, const char* name, int hash) {
    if (before == 0) return 0;
    // The steps taken last, by the shape before and the name, so that a
    // declaration run in every call finds its step at once.
    struct Recent {
        uint64_t before;
        uint64_t after;
        int hash;
        char name[ZEL_VAR_NAME_MAX + 1];
    };
    static Recent recent[64];
    Recent& seen = recent[(before * 31 + static_cast<unsigned>(hash)) & 63];
    if (seen.before == before && seen.hash == hash && std::strcmp(seen.name, name) == 0) return seen.after;
    static std::unordered_map<FrameShapeStep, uint64_t, FrameShapeStepHash> steps;
    static uint64_t last_shape = ZEL_FRAME_FRESH_SHAPE;
    const size_t length = strnlen(name, ZEL_VAR_NAME_MAX);
    try {
        auto [at, added] = steps.try_emplace(FrameShapeStep{before, std::string(name, length)}, 0);
        if (added) at->second = ++last_shape;
        if (name[length] == '\0') {
            seen.before = before;
            seen.after = at->second;
            seen.hash = hash;
            std::memcpy(seen.name, name, length + 1);
        }
        return at->second;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// The shape after a list's names went into the slots of a frame of shape
// before, noted in the list for the next frame of that shape.
uint64_t frame_shape_after_list(uint64_t before, const ZelParameterList* list) {
    if (before == 0) return 0;
    if (list->shape_from == before) return list->shape_to;
    uint64_t shape = before;
    for (const ZelParameterList::Parameter& parameter : list->parameters) {
        shape = frame_shape_after(shape, parameter.name, parameter.hash);
    }
    list->shape_from = before;
    list->shape_to = shape;
    return shape;
}

// A local or module table: its bitmap and its chain.
struct VarTable {
    uint8_t* bitmap;
    ZelVariable** chain;
};

uint8_t presence_bit(int hash) { return static_cast<uint8_t>(0x80u >> (hash & 7)); }
int local_byte(int hash) { return (hash >> 3) & 31; }
int global_index(int hash) { return (hash >> 3) & (ZEL_GLOBAL_CHAINS - 1); }

// The table of a scope and hash: its bitmap byte and chain.
struct Slot {
    uint8_t* byte;
    ZelVariable** chain;
};

Slot local_slot(const VarTable& table, int hash) { return Slot{&table.bitmap[local_byte(hash)], table.chain}; }
Slot global_slot(int hash) {
    const int index = global_index(hash);
    return Slot{&globals->bitmap[index], &globals->chains[index]};
}

// The variable of that name and hash in a chain, or null; *run_link (when not
// null) receives the link that points at the first variable of the hash.
ZelVariable* chain_find(ZelVariable** chain, const char* name, int hash, ZelVariable*** run_link) {
    ZelVariable** link = chain;
    while (*link != nullptr && (*link)->hash != hash) link = &(*link)->next;
    if (run_link != nullptr) *run_link = link;
    for (ZelVariable* v = *link; v != nullptr && v->hash == hash; v = v->next) {
        if (std::strcmp(v->name, name) == 0) return v;
    }
    return nullptr;
}

ZelVariable* slot_find(const Slot& slot, const char* name, int hash) {
    if ((*slot.byte & presence_bit(hash)) == 0) return nullptr;
    return chain_find(slot.chain, name, hash, nullptr);
}

// Moves the run of a hash to the front of its global chain.
void global_run_to_front(ZelVariable** chain, int hash) {
    ZelVariable** link = chain;
    while (*link != nullptr && (*link)->hash != hash) link = &(*link)->next;
    if (link == chain || *link == nullptr) return;
    ZelVariable* first = *link;
    ZelVariable* last = first;
    while (last->next != nullptr && last->next->hash == hash) last = last->next;
    *link = last->next;
    last->next = *chain;
    *chain = first;
}

// Removes the variable of that name from a chain and frees it; the presence
// bit is cleared when no variable of the hash remains.
void slot_remove(const Slot& slot, const char* name, int hash) {
    zel_binding_moved();
    // A local removed leaves the frame's locals of no known shape.
    if (ZelFrame* frame = zel_current_frame; frame != nullptr && slot.chain == &frame->local_variables) frame->shape = 0;
    if ((*slot.byte & presence_bit(hash)) == 0) return;
    ZelVariable** link = slot.chain;
    while (*link != nullptr && !((*link)->hash == hash && std::strcmp((*link)->name, name) == 0)) link = &(*link)->next;
    if (*link == nullptr) return;
    ZelVariable* gone = *link;
    *link = gone->next;
    gone->next = nullptr;
    if (ZelFrame* frame = zel_current_frame; frame != nullptr) {
        for (int k = 0; k < frame->declared_count; ++k) {
            if (frame->declared[k] == gone) frame->declared[k] = nullptr;
        }
    }
    zel_varlist_free(gone);
    // The presence bit stays: other names may share it, and a set bit only
    // means that the chain is walked.
}

// Inserts a variable just before the run of its hash, or at the head.
void slot_link(const Slot& slot, ZelVariable* variable) {
    ZelVariable** link = nullptr;
    chain_find(slot.chain, variable->name, variable->hash, &link);
    if (*link == nullptr) link = slot.chain;
    variable->next = *link;
    *link = variable;
    *slot.byte = static_cast<uint8_t>(*slot.byte | presence_bit(variable->hash));
}

// The same for a variable that comes into the table: names may stand for
// another variable now.
void slot_insert(const Slot& slot, ZelVariable* variable) {
    zel_binding_moved();
    slot_link(slot, variable);
}

// Puts a frame's value slots that are not in its local table yet into it,
// in the order of their declarations (the header's parameters first), as
// their declarations would have put them there.
void slots_link(ZelFrame* frame) {
    frame->slots_unlinked = false;
    const VarTable locals{frame->local_bitmap, &frame->local_variables};
    // Every lookup of a name in the frame links them first, so none finds
    // another variable for it than before: the bindings stay as they were.
    for (int k = frame->slots_linked; k < frame->slot_count; ++k) {
        ZelVariable* variable = &frame->slots[k].variable;
        slot_link(local_slot(locals, variable->hash), variable);
    }
    frame->slots_linked = frame->slot_count;
}

// The tables of the current frame; false without a frame running inside Zel.
bool frame_tables(VarTable* local, VarTable* module) {
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr || (frame->kind & ZEL_FRAME_OUTSIDE) != 0) return false;
    if (frame->slots_unlinked) slots_link(frame);
    *local = VarTable{frame->local_bitmap, &frame->local_variables};
    *module = VarTable{frame->module_bitmap, frame->module_variables};
    return true;
}

ItemRef* fill_ref(ItemRef* ref, ZelVariable* variable, int occurrence) {
    if (occurrence == 0) occurrence = 1;
    if (occurrence > variable->occurrences) return nullptr;
    ref->kind = REF_VARIABLE;
    ref->length = static_cast<uint8_t>(variable->size);
    ref->edit = 0;
    ref->input = 0;
    ref->protect = 0;
    ref->state = 0;
    ref->occurrence = occurrence;
    ref->screen = nullptr;
    zel_var_text_make(variable);
    ref->data = variable->data + static_cast<size_t>(occurrence - 1) * static_cast<size_t>(variable->size);
    ref->object = variable;
    return ref;
}

ZelVariable* global_find(const char* name, int hash) {
    if (globals == nullptr) return nullptr;
    const Slot slot = global_slot(hash);
    ZelVariable* variable = slot_find(slot, name, hash);
    if (variable != nullptr) global_run_to_front(slot.chain, hash);
    return variable;
}

// Whether the current frame surely holds no local (local_only) or no local
// and no module variable of the hash: no presence bit of its tables is set
// for it, nor the bit of an unlinked value slot. False when it cannot tell
// (a bit shared with another name, no frame inside Zel).
bool frame_lacks(const ZelFrame* frame, int hash, bool local_only) {
    if (frame == nullptr || (frame->kind & ZEL_FRAME_OUTSIDE) != 0) return false;
    const uint8_t bit = presence_bit(hash);
    if ((frame->local_bitmap[local_byte(hash)] & bit) != 0) return false;
    if (frame->slots_unlinked && ((frame->slot_hashes >> (hash & 63)) & 1u) != 0) return false;
    return local_only || frame->module_bitmap == nullptr || frame->module_variables == nullptr ||
           (frame->module_bitmap[local_byte(hash)] & bit) == 0;
}

ZelVariable* frame_find(const char* name, int hash, bool local_only) {
    // A miss that the presence bits tell leaves the slots where they are.
    if (frame_lacks(zel_current_frame, hash, local_only)) return nullptr;
    VarTable local{};
    VarTable module{};
    if (!frame_tables(&local, &module)) return nullptr;
    if (ZelVariable* v = slot_find(local_slot(local, hash), name, hash); v != nullptr) return v;
    if (local_only || module.bitmap == nullptr || module.chain == nullptr) return nullptr;
    return slot_find(local_slot(module, hash), name, hash);
}

}  // namespace

// ---- Hooks of the item references -------------------------------------------------------

namespace {

// The record zel_var_hooks_record names before zel_globals_init: it holds no
// hooks, so the test of zel_var_hooks_installed needs no test for null.
FldItemHooks no_hooks_yet;

}  // namespace

FldItemHooks* zel_var_hooks_record = &no_hooks_yet;

ItemRef* zel_var_hook_find(ItemRef* ref, const char* name, int occurrence, int mode) {
    if (ref == nullptr || name == nullptr || name[0] == '\0' || occurrence < 0) return nullptr;
    const int hash = zel_name_hash(name);
    ZelVariable* variable = mode == ZEL_SCOPE_GLOBAL ? global_find(name, hash) : frame_find(name, hash, false);
    return variable != nullptr ? fill_ref(ref, variable, occurrence) : nullptr;
}

namespace {

int var_hook_max_occur(void* variable) { return zel_var_occurrences(static_cast<ZelVariable*>(variable)); }
int var_hook_num_occurs(void* variable) { return zel_var_last_used(static_cast<ZelVariable*>(variable)); }
int var_hook_clear(void* variable) {
    zel_var_clear(static_cast<ZelVariable*>(variable));
    return 0;
}
char* hook_slot(void* variable, int occurrence) { return zel_var_slot(static_cast<ZelVariable*>(variable), occurrence); }
// A write through a reference to a variable's bytes (one handed out by
// fill_ref or the slot hook): what is kept beside the text is dropped.
void var_hook_written(void* variable) { static_cast<ZelVariable*>(variable)->text_kept = false; }

// ---- Values -------------------------------------------------------------------------------

// Copies text into an occurrence, cut to the size; the rest is zero-filled.
void occurrence_store(ZelVariable* variable, int occurrence, const char* text, size_t length) {
    char* slot = zel_var_slot(variable, occurrence);
    if (slot == nullptr) return;
    const size_t size = static_cast<size_t>(variable->size);
    if (length > size) length = size;
    std::memcpy(slot, text, length);
    std::memset(slot + length, 0, size - length);
}

// Evaluates the expression that runs from text to end as a string (trailing
// white space dropped) into out. 0 or a message number with the error
// position set in the context.
int evaluate_string(ZelExecContext* context, const char* text, const char* end, std::string* out) {
    std::string expression(text, static_cast<size_t>(end - text));
    const char* start = txt_skip_blanks(expression.c_str());
    out->clear();
    if (*start == '\0') return 0;
    CalcValue value{};
    value.type = CALC_STRING;
    const char* cursor = start;
    int position = 0;
    const ZelFrame* frame = context->frame;
    int result = calc_eval_value(&value, frame != nullptr ? frame->context_field : 0,
                                 frame != nullptr ? frame->context_occurrence : 0, &cursor, 0, &position);
    if (result < 0 || result > 1) {
        context->error_position = text + (start - expression.c_str()) + position;
        calc_value_free(&value);
        return result;
    }
    if (*txt_skip_blanks(cursor) != '\0') {
        context->error_position = text + (txt_skip_blanks(cursor) - expression.c_str());
        calc_value_free(&value);
        return ZEL_E_EXCESS;
    }
    if ((calc_type(&value) & CALC_TEXT_TYPES) != 0 && value.v.text != nullptr) out->assign(value.v.text);
    calc_value_free(&value);
    while (!out->empty() && zel_is_white(out->back())) out->pop_back();
    return 0;
}

// Reads the initialiser at the cursor into the variable's occurrences.
int initialiser_read(ZelExecContext* context, ZelVariable* variable) {
    const char* p = txt_skip_blanks(context->cursor);
    if (*p != '=') return 0;
    p = txt_skip_blanks(p + 1);
    std::string text;
    if (*p != '{') {
        const char* end = zel_expr_end(p, ",");
        if (const int error = evaluate_string(context, p, end, &text); error != 0) return error;
        occurrence_store(variable, 1, text.data(), text.size());
        context->cursor = end;
        return 0;
    }
    p = txt_skip_blanks(p + 1);
    for (int occurrence = 1; occurrence <= variable->occurrences; ++occurrence) {
        if (*p == '}') break;
        const char* end = zel_expr_end(p, ",}");
        if (const int error = evaluate_string(context, p, end, &text); error != 0) return error;
        occurrence_store(variable, occurrence, text.data(), text.size());
        p = end;
        if (*p != ',') break;
        p = txt_skip_blanks(p + 1);
    }
    p = txt_skip_blanks(p);
    if (*p != '}') {
        context->error_position = p;
        return ZEL_E_REFERENCE;
    }
    context->cursor = p + 1;
    return 0;
}

// The table a declaration goes to.
bool declaration_table(const ZelExecContext* context, Slot* slot, int hash) {
    if (context != nullptr && context->global) {
        zel_globals_init();
        if (globals == nullptr) return false;
        ++zel_globals_generation;
        *slot = global_slot(hash);
        return true;
    }
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr) return false;
    if (frame->slots_unlinked) slots_link(frame);
    VarTable table{frame->local_bitmap, &frame->local_variables};
    if ((frame->kind & ZEL_FRAME_OWN_MODULE) != 0 && frame->module_bitmap != nullptr && frame->module_variables != nullptr) {
        table = VarTable{frame->module_bitmap, frame->module_variables};
    }
    *slot = local_slot(table, hash);
    return true;
}

// Keeps the number of a variable's first occurrence beside its text (below).
void number_keep(ZelVariable* variable, const char* text, size_t length);

// A name of at most ZEL_VAR_NAME_MAX characters with its terminator, in a
// buffer of the whole size (copied whole into a variable record: the bytes
// after the terminator are never read).
using KeptName = char[ZEL_VAR_NAME_MAX + 1];

// Declares a variable whose name (kept) and hash are known: zel_var_declare
// after its name is read.
int declare(ZelExecContext* context, const KeptName& kept, int hash, int size, int occurrences, ZelVariable** out);
// Makes a variable of that name, size and occurrences (zero-filled), puts it
// into the table of slot, and notes it among the current frame's declared
// locals when it is one of them; null when memory runs out. No variable of
// the name may be in the table.
ZelVariable* variable_insert(const Slot& slot, const KeptName& kept, int hash, int size, int occurrences);

// ---- Declaration statements ----------------------------------------------------------

// One declaration as written: a name and its bracketed parts.
struct Declaration {
    char name[ZEL_VAR_NAME_MAX + 1];
    int occurrences = 0;      // "[n]"; 0 when not written
    int size = 0;             // "(n)"; 0 when not written
    int second = 0;           // "(n, m)": m (parms only)
    bool has_occurrences = false;
    bool has_size = false;
    bool has_second = false;
};

// A number of a bracketed part: digits, or an integer expression.
int part_number(ZelExecContext* context, const char* text, const char* end, int* out) {
    std::string part(text, static_cast<size_t>(end - text));
    size_t first = 0;
    while (first < part.size() && zel_is_white(part[first])) ++first;
    size_t last = part.size();
    while (last > first && zel_is_white(part[last - 1])) --last;
    if (first == last) {
        context->error_position = text;
        return ZEL_E_DECLARATION;
    }
    bool digits = last - first <= 9;
    for (size_t i = first; i < last && digits; ++i) digits = part[i] >= '0' && part[i] <= '9';
    if (digits) {
        *out = std::atoi(part.c_str() + first);
        return 0;
    }
    CalcValue value{};
    value.type = CALC_INTEGER;
    const char* cursor = part.c_str() + first;
    int position = 0;
    const ZelFrame* frame = context->frame;
    const int result = calc_eval_value(&value, frame != nullptr ? frame->context_field : 0,
                                       frame != nullptr ? frame->context_occurrence : 0, &cursor, 0, &position);
    const bool whole = *txt_skip_blanks(cursor) == '\0';
    const bool integer = calc_type(&value) == CALC_INTEGER;
    *out = integer ? value.v.integer : 0;
    calc_value_free(&value);
    if (result < 0 || result > 1) {
        context->error_position = text + first + position;
        return result;
    }
    if (!whole || !integer) {
        context->error_position = text + first;
        return ZEL_E_DECLARATION;
    }
    return 0;
}

// Reads one declaration at the cursor: the name and its parts; the cursor is
// left where an initialiser may stand.
int declaration_read(ZelExecContext* context, Declaration* d, bool with_second) {
    const char* p = txt_skip_blanks(context->cursor);
    const int length = txt_name_length(p);
    if (length <= 0) {
        context->error_position = p;
        return ZEL_E_NAME;
    }
    const size_t kept = length > ZEL_VAR_NAME_MAX ? ZEL_VAR_NAME_MAX : static_cast<size_t>(length);
    std::memcpy(d->name, p, kept);
    d->name[kept] = '\0';
    p += length;
    for (;;) {
        const char* q = txt_skip_blanks(p);
        if (*q != '[' && *q != '(') break;
        const char open = *q;
        const char* end = txt_find_end(q, open, open == '[' ? ']' : ')');
        bool& seen = open == '[' ? d->has_occurrences : d->has_size;
        if (end == nullptr || seen) {
            context->error_position = q;
            return ZEL_E_DECLARATION;
        }
        seen = true;
        const char* inside = q + 1;
        const char* inside_end = end - 1;
        if (open == '[') {
            if (const int error = part_number(context, inside, inside_end, &d->occurrences); error != 0) return error;
            if (d->occurrences < 1) {
                context->error_position = q;
                return ZEL_E_DECLARATION;
            }
        } else {
            const char* comma = with_second ? zel_expr_end(inside, ",") : inside_end;
            if (comma > inside_end) comma = inside_end;
            if (const int error = part_number(context, inside, comma, &d->size); error != 0) return error;
            if (d->size < 1 || d->size > ZEL_VAR_SIZE_MAX) {
                context->error_position = q;
                return ZEL_E_DECLARATION;
            }
            if (comma < inside_end) {
                d->has_second = true;
                if (const int error = part_number(context, comma + 1, inside_end, &d->second); error != 0) return error;
            }
        }
        p = end;
    }
    context->cursor = p;
    return 0;
}

// After a declaration: a comma goes on to the next, the end ends the list.
// 1 for another declaration, 0 at the end, or a message number.
int declaration_next(ZelExecContext* context) {
    const char* p = txt_skip_blanks(context->cursor);
    if (*p == '\0') return 0;
    if (*p == ',') {
        context->cursor = p + 1;
        return 1;
    }
    context->error_position = p;
    return -ZEL_E_EXCESS;
}

// Makes value slot k of the frame the record of an empty local of that name
// and size (one occurrence, its bytes all zero), as variable_insert makes a
// frame's local, kept in the frame (ZelVariable::in_frame). Returns it.
inline ZelVariable& slot_record(ZelFrame* frame, size_t k, const KeptName& name, int hash, int size) {
    static_assert(sizeof(KeptName) == sizeof(ZelFrameSlot::name), "a slot holds a kept name whole");
    static_assert(sizeof(ZelFrameSlot::bytes) > ZEL_VAR_SIZE_MAX, "a slot holds a variable's bytes");
    ZelFrameSlot& slot = frame->slots[k];
    ZelVariable& variable = slot.variable;
    // The bytes a call before left written are cleared (a new frame's are
    // zero): the whole array, whose even size clears by wide stores.
    if (variable.bytes_touched) std::memset(slot.bytes, 0, sizeof(slot.bytes));
    variable.next = nullptr;
    variable.occurrences = 1;
    variable.size = size;
    variable.data = slot.bytes;
    variable.scope_flags = declaration_flags;
    variable.hash = hash;
    variable.name = slot.name;
    std::memcpy(slot.name, name, sizeof(KeptName));
    variable.number = 0;
    variable.number_length = 0;
    variable.text_pending = false;
    variable.real_pending = false;
    variable.frame_local = true;
    variable.bytes_touched = false;
    variable.text_kept = false;
    variable.in_frame = true;
    return variable;
}

// Declares a local of a vars statement (one occurrence, no initialiser
// read yet) into the frame's next value slot, when no local of its name is
// in the frame (to be removed first): the local is then what declare would
// have put into the local table, after every local declared before it, and
// it goes into the table with the other slots not there yet, in the order
// of their declarations, when a name is first looked up or declared there
// (which any local declared into the table after it does first). Null when
// it does not fit (another table, the slots used up, a local of the name):
// nothing has changed then.
// The same for a name whose hash is known, declared with a size (0: the
// largest) and one occurrence.
ZelVariable* slot_declare_hashed(const ZelExecContext* context, const KeptName& name, int hash, int size,
                                 bool shaped = true) {
    ZelFrame* frame = zel_current_frame;
    if (context->global || frame == nullptr || (frame->kind & (ZEL_FRAME_OWN_MODULE | ZEL_FRAME_OUTSIDE)) != 0 ||
        frame->slot_count >= frame->places) {
        return nullptr;
    }
    for (int k = frame->slots_linked; k < frame->slot_count; ++k) {
        const ZelVariable& slot = frame->slots[k].variable;
        if (slot.hash == hash && std::strcmp(slot.name, name) == 0) return nullptr;
    }
    const VarTable locals{frame->local_bitmap, &frame->local_variables};
    if (slot_find(local_slot(locals, hash), name, hash) != nullptr) return nullptr;
    if (!frame->slots_unlinked) frame->slot_hashes = 0;
    const size_t k = frame->slot_count;
    ZelVariable& variable = slot_record(frame, k, name, hash, size == 0 ? ZEL_VAR_SIZE_MAX : size);
    if (frame->declared_count < frame->places) frame->declared[frame->declared_count++] = &variable;
    frame->slot_count = static_cast<uint16_t>(k + 1);
    frame->slot_hashes |= uint64_t{1} << (hash & 63);
    frame->slots_unlinked = true;
    // (Unless the caller notes the shape after all its names.)
    const uint64_t before = shaped ? zel_frame_shape(frame) : 0;
    frame->binding_stamp = ++zel_binding_generation;
    if (shaped) zel_frame_shape_note(frame, frame_shape_after(before, name, hash));
    return &variable;
}

ZelVariable* slot_declare(const ZelExecContext* context, const Declaration& d) {
    if (d.occurrences > 1) return nullptr;
    return slot_declare_hashed(context, d.name, zel_name_hash(d.name), d.size);
}

// Adds a parameter of the name, which ends at offset end of the statement's
// text, to a list being noted (below).
void parameter_note(ZelParameterList* noted, const char* name, size_t end);

// A vars statement of plain names noted (see vars_note): each declared as
// the statement's reading would declare it, without reading the text again.
int noted_declarations(ZelExecContext* context, const ZelParameterList& list) {
    const char* cursor = context->cursor;
    // No initialiser stands after a noted name.
    context->cursor = nullptr;
    // The frame's shape after the list, when every name went into a slot,
    // noted once for the list (see frame_shape_after_list).
    ZelFrame* frame = zel_current_frame;
    const uint64_t before = frame != nullptr ? zel_frame_shape(frame) : 0;
    bool slotted = true;
    for (const ZelParameterList::Parameter& parameter : list.parameters) {
        if (slot_declare_hashed(context, parameter.name, parameter.hash, 0, false) != nullptr) continue;
        slotted = false;
        if (const int error = declare(context, parameter.name, parameter.hash, 0, 0, nullptr); error != 0) {
            context->cursor = cursor;
            return error;
        }
    }
    if (slotted && frame != nullptr) zel_frame_shape_note(frame, frame_shape_after_list(before, &list));
    context->cursor = cursor + std::strlen(cursor);
    return 0;
}

// Notes the names of a vars statement (its text from cursor) that is a
// list of plain names alone, each followed by a comma or the end: the list
// it declares on every run. Any other statement is noted as not plain.
ZelParameterList* vars_note(ZelStatement* statement, const char* cursor) {
    auto noted = std::make_unique<ZelParameterList>();
    ZelExecContext context{};
    context.text = statement->text;
    context.cursor = cursor;
    for (;;) {
        Declaration d;
        if (declaration_read(&context, &d, false) != 0 || d.has_occurrences || d.has_size) {
            noted->plain = false;
            break;
        }
        const char* after = txt_skip_blanks(context.cursor);
        if (*after != ',' && *after != '\0') {
            noted->plain = false;
            break;
        }
        parameter_note(noted.get(), d.name, static_cast<size_t>(context.cursor - statement->text));
        const int next = declaration_next(&context);
        if (next < 0) {
            noted->plain = false;
            break;
        }
        if (next == 0) break;
    }
    statement->parameters = noted.release();
    return statement->parameters;
}

int declarations(ZelExecContext* context) {
    // A vars statement's own text reads the same on every run: its plain
    // names are noted on the first run and declared from the note after that.
    if (ZelStatement* statement = context->frame != nullptr ? context->frame->statement : nullptr;
        statement != nullptr && statement->type == ZS_VARS && context->global == 0 && context->expanded == 0 &&
        context->text == statement->text && context->cursor != nullptr) {
        const ZelParameterList* list = statement->parameters;
        if (list == nullptr) list = vars_note(statement, context->cursor);
        if (list->plain) return noted_declarations(context, *list);
    }
    for (;;) {
        Declaration d;
        if (const int error = declaration_read(context, &d, false); error != 0) return error;
        if (ZelVariable* variable = slot_declare(context, d); variable != nullptr) {
            if (context->cursor != nullptr) {
                if (const int error = initialiser_read(context, variable); error != 0) return error;
            }
        } else if (const int error = zel_var_declare(context, d.name, d.size, d.occurrences); error != 0) {
            return error;
        }
        const int next = declaration_next(context);
        if (next < 0) return -next;
        if (next == 0) return 0;
    }
}

// The next argument of the frame, or null when they are used up.
const char* next_argument(ZelExecContext* context) {
    ZelFrame* frame = context->frame;
    if (frame != nullptr && frame->arguments_pending && !zel_frame_argument_texts(frame)) return nullptr;
    if (frame == nullptr || frame->arguments == nullptr || context->next_argument >= frame->argument_count) return nullptr;
    return frame->arguments[context->next_argument++];
}

// Stores the next argument into an existing variable's occurrence, within a
// substring (start from 1; length 0 to the end of the occurrence).
void argument_into_substring(ZelVariable* variable, int occurrence, int start, int length, const char* text) {
    char* slot = zel_var_slot(variable, occurrence);
    if (slot == nullptr) return;
    const int size = variable->size;
    if (start < 1) start = 1;
    if (start > size) return;
    int room = size - (start - 1);
    if (length > 0 && length < room) room = length;
    for (int i = 0; i < start - 1; ++i) {
        if (slot[i] == '\0') slot[i] = ' ';
    }
    const int n = static_cast<int>(strnlen(text, static_cast<size_t>(room)));
    std::memcpy(slot + start - 1, text, static_cast<size_t>(n));
    if (n < room) std::memset(slot + start - 1 + n, 0, static_cast<size_t>(room - n));
}

// The number of a whole-number argument (argument index, its text stored
// whole into the variable) is kept at once; an argument the caller wrote as
// the digits of a number keeps that number unread. (A text cut to the
// variable's size is read later as usual.)
void argument_number_keep(const ZelFrame* frame, int index, ZelVariable* variable, const char* argument,
                          size_t length) {
    if (index < ZEL_FRAME_NUMBERED_MAX && ((frame->argument_numbered >> index) & 1u) != 0 &&
        length <= sizeof variable->number_text) {
        std::memcpy(variable->number_text, argument, length);
        variable->number_length = static_cast<uint8_t>(length);
        variable->number = frame->argument_numbers[index];
    } else {
        number_keep(variable, argument, length);
    }
}

// Stores the frame's next arguments into a variable just declared, one per
// occurrence. zero_filled: nothing was stored into it since it was made, so
// its bytes after a text are zero already.
void arguments_into_new(ZelExecContext* context, ZelVariable* variable, bool zero_filled = false) {
    // A number passed as the number goes into a local made zero-filled as the
    // number, its digits written when its bytes are first read.
    if (const ZelFrame* frame = context->frame; zero_filled && frame->arguments_pending && variable->occurrences == 1) {
        const int index = context->next_argument;
        if (index >= frame->argument_count) return;
        if (zel_var_put_number(variable, frame->argument_numbers[index])) {
            ++context->next_argument;
            return;
        }
    }
    for (int occurrence = 1; occurrence <= variable->occurrences; ++occurrence) {
        const char* argument = next_argument(context);
        if (argument == nullptr) break;
        const size_t length = std::strlen(argument);
        if (zero_filled) {
            const size_t size = static_cast<size_t>(variable->size);
            std::memcpy(zel_var_slot(variable, occurrence), argument, length < size ? length : size);
        } else {
            occurrence_store(variable, occurrence, argument, length);
        }
        if (occurrence == 1 && length <= static_cast<size_t>(variable->size)) {
            argument_number_keep(context->frame, context->next_argument - 1, variable, argument, length);
        }
    }
}

// Declares the parameters or stores the arguments into variables of those
// names (always_declare: a header's parameter list, every name declared). A
// header whose every parameter is a plain name, without occurrences, size or
// initialiser, is noted in *noted (when not null) with the names and where
// they end, for parameters_declare.
// Adds a parameter of the name, which ends at offset end of the header's
// text, to a list being noted.
void parameter_note(ZelParameterList* noted, const char* name, size_t end) {
    ZelParameterList::Parameter parameter{};
    std::memcpy(parameter.name, name, sizeof parameter.name);
    parameter.length = std::strlen(parameter.name);
    parameter.hash = zel_name_hash(parameter.name);
    parameter.end = end;
    for (const ZelParameterList::Parameter& before : noted->parameters) {
        if (std::strcmp(before.name, parameter.name) == 0) noted->distinct = false;
    }
    noted->parameters.push_back(parameter);
}

// Completes a list noted for the header: whether value slots take it, and
// the mask of its names' hashes.
void parameters_noted(ZelParameterList* noted, const ZelStatement* header) {
    noted->slots = noted->plain && noted->distinct && header->colons == 0 && !noted->parameters.empty() &&
                   noted->parameters.size() <= ZEL_FRAME_PLACES_MAX;
    for (const ZelParameterList::Parameter& parameter : noted->parameters) {
        noted->slot_hashes |= uint64_t{1} << (parameter.hash & 63);
    }
}

int arguments_into_variables(ZelExecContext* context, bool always_declare, ZelParameterList* noted = nullptr) {
    ZelFrame* frame = context->frame;
    for (;;) {
        Declaration d;
        if (const int error = declaration_read(context, &d, true); error != 0) return error;
        const char* name_end = context->cursor;
        if (noted != nullptr && (d.has_occurrences || d.has_size)) noted->plain = false;
        const int hash = zel_name_hash(d.name);
        ZelVariable* variable = nullptr;
        if (!always_declare && frame != nullptr) {
            variable = frame_find(d.name, hash, (frame->kind & ZEL_FRAME_OWN_MODULE) == 0);
        }
        if (variable != nullptr) {
            if (d.has_occurrences || d.has_size) {
                // One argument into the occurrence named (the first without
                // one), within the substring the round brackets give.
                const int occurrence = d.has_occurrences ? d.occurrences : 1;
                if (occurrence > variable->occurrences) {
                    context->error_position = context->cursor;
                    return ZEL_E_REFERENCE;
                }
                if (const char* argument = next_argument(context); argument != nullptr) {
                    if (d.has_size) {
                        argument_into_substring(variable, occurrence, d.size, d.has_second ? d.second : 0, argument);
                    } else {
                        occurrence_store(variable, occurrence, argument, std::strlen(argument));
                    }
                }
            } else {
                for (int occurrence = 1; occurrence <= variable->occurrences; ++occurrence) {
                    const char* argument = next_argument(context);
                    if (argument == nullptr) break;
                    occurrence_store(variable, occurrence, argument, std::strlen(argument));
                }
            }
        } else {
            if (d.has_second) {
                context->error_position = context->cursor;
                return ZEL_E_REFERENCE;
            }
            if (const int error = zel_var_declare(context, d.name, d.size, d.occurrences, &variable); error != 0) {
                return error;
            }
            if (noted != nullptr) {
                if (context->cursor != name_end) noted->plain = false;   // an initialiser was read
                parameter_note(noted, d.name, static_cast<size_t>(name_end - context->text));
            }
            arguments_into_new(context, variable);
        }
        const int next = declaration_next(context);
        if (next < 0) return -next;
        if (next == 0) return 0;
    }
}

// A header's parameter list as parameters_declare runs it: declares each
// plain name noted on the first run, with the cursor where reading the text
// would have left it, and stores the next arguments into it.
int parameters_declare(ZelExecContext* context, const ZelParameterList& list) {
    // A frame that has no locals yet and declares into its own local table
    // (not the module table of a module loaded for the call) holds no
    // variable of a parameter's name, and the names differ from each other:
    // each goes straight into the table, with nothing to look for or remove.
    if (ZelFrame* frame = context->frame; list.distinct && frame != nullptr && frame == zel_current_frame &&
                                          !context->global && frame->local_variables == nullptr &&
                                          frame->declared_count == 0 && (frame->kind & ZEL_FRAME_OWN_MODULE) == 0) {
        const VarTable locals{frame->local_bitmap, &frame->local_variables};
        for (const ZelParameterList::Parameter& parameter : list.parameters) {
            ZelVariable* variable =
                variable_insert(local_slot(locals, parameter.hash), parameter.name, parameter.hash, ZEL_VAR_SIZE_MAX, 1);
            if (variable == nullptr) return ZEL_E_MEMORY;
            context->cursor = context->text + parameter.end;
            arguments_into_new(context, variable, true);
        }
        return 0;
    }
    for (const ZelParameterList::Parameter& parameter : list.parameters) {
        // A plain list has no initialiser to read: the declaration is made
        // without a cursor, and the cursor is left after the name.
        context->cursor = nullptr;
        ZelVariable* variable = nullptr;
        const int error = declare(context, parameter.name, parameter.hash, 0, 0, &variable);
        context->cursor = context->text + parameter.end;
        if (error != 0) return error;
        // Made zero-filled and nothing stored into it yet.
        arguments_into_new(context, variable, true);
    }
    return 0;
}

}  // namespace

void zel_parameters_free(ZelParameterList* parameters) { delete parameters; }

// ---- Interface -------------------------------------------------------------------------------

int zel_name_hash(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != '\0'; ++p) {
        h = *p + (h >> 13) + (h << 3);
    }
    return static_cast<int>(h & 0xfff);
}

void zel_globals_init() {
    if (globals == nullptr) globals = static_cast<GlobalTable*>(mem_zalloc(sizeof(GlobalTable)));
    FldItemHooks& hooks = fld_item_hooks();
    zel_var_hooks_record = &hooks;
    hooks.zel_var_find = zel_var_hook_find;
    hooks.zel_var_max_occur = var_hook_max_occur;
    hooks.zel_var_num_occurs = var_hook_num_occurs;
    hooks.zel_var_clear = var_hook_clear;
    hooks.zel_var_slot = hook_slot;
    hooks.zel_var_written = var_hook_written;
}

void zel_globals_clear() {
    if (globals == nullptr) return;
    ++zel_globals_generation;
    for (ZelVariable*& chain : globals->chains) {
        zel_varlist_free(chain);
        chain = nullptr;
    }
    std::memset(globals->bitmap, 0, sizeof globals->bitmap);
}

ItemRef* zel_var_find(ItemRef* ref, const char* name, int occurrence, int scope) {
    if (ref == nullptr || name == nullptr || name[0] == '\0' || occurrence < 0) return nullptr;
    const int hash = zel_name_hash(name);
    if (scope == ZEL_SCOPE_GLOBAL) {
        if (ZelVariable* v = global_find(name, hash); v != nullptr) return fill_ref(ref, v, occurrence);
        if (occurrence > 1) return nullptr;
        const char* value = sym_const_lookup(name);
        if (value == nullptr) return nullptr;
        const size_t length = std::strlen(value);
        ref->kind = REF_CONSTANT;
        ref->length = static_cast<uint8_t>(length > REF_VALUE_MAX ? REF_VALUE_MAX : length);
        ref->occurrence = 1;
        ref->data = const_cast<char*>(value);   // read-only: writes to a constant are refused
        ref->object = nullptr;
        ref->screen = nullptr;
        return ref;
    }
    ZelVariable* v = frame_find(name, hash, scope == ZEL_SCOPE_LOCAL_ONLY);
    return v != nullptr ? fill_ref(ref, v, occurrence) : nullptr;
}

ZelVariable* zel_var_frame_find(const char* name, int hash, bool* local) {
    if (local == nullptr) return frame_find(name, hash, false);
    ZelVariable* found = frame_find(name, hash, true);
    *local = found != nullptr;
    return found != nullptr ? found : frame_find(name, hash, false);
}

namespace {

// zel_var_name_seen's lookups, out of line: the test of the presence bits
// before them then saves no registers.
[[gnu::noinline]] bool name_found(const char* name, int hash) {
    return frame_find(name, hash, false) != nullptr || global_find(name, hash) != nullptr;
}

}  // namespace

bool zel_var_name_seen(const char* name, int hash) {
    // The presence bits first: a name whose bit no table has set is no
    // variable, and the lookups below would find nothing (and change nothing).
    const uint8_t bit = presence_bit(hash);
    bool maybe = globals != nullptr && (globals->bitmap[global_index(hash)] & bit) != 0;
    if (const ZelFrame* frame = zel_current_frame; !maybe && frame != nullptr && (frame->kind & ZEL_FRAME_OUTSIDE) == 0) {
        maybe = (frame->local_bitmap[local_byte(hash)] & bit) != 0 ||
                (frame->module_bitmap != nullptr && (frame->module_bitmap[local_byte(hash)] & bit) != 0);
        // The slots not in the local table yet (the lookup below puts them there).
        maybe = maybe || (frame->slots_unlinked && ((frame->slot_hashes >> (hash & 63)) & 1u) != 0);
    }
    return maybe && name_found(name, hash);
}

namespace {

bool chain_holds(ZelVariable* const* chain, const ZelVariable* variable) {
    for (const ZelVariable* v = chain != nullptr ? *chain : nullptr; v != nullptr; v = v->next) {
        if (v == variable) return true;
    }
    return false;
}

}  // namespace

ZelVariable* zel_var_global_find(const char* name, int hash) { return global_find(name, hash); }

bool zel_var_frame_lacks(int hash) { return frame_lacks(zel_current_frame, hash, false); }

bool zel_var_declared(const ZelVariable* variable, const char* name, int hash) {
    // The record is read only once a chain is seen to hold it: a removed one
    // may be freed.
    bool held = false;
    if (VarTable local{}, module{}; frame_tables(&local, &module)) {
        held = chain_holds(local.chain, variable) || chain_holds(module.chain, variable);
    }
    if (!held) held = globals != nullptr && chain_holds(global_slot(hash).chain, variable);
    return held && std::strcmp(variable->name, name) == 0;
}

ItemRef* zel_var_item(ItemRef* ref, ZelVariable* variable) { return fill_ref(ref, variable, 1); }

ItemRef* zel_var_item_at(ItemRef* ref, ZelVariable* variable, int occurrence) {
    return occurrence >= 1 ? fill_ref(ref, variable, occurrence) : nullptr;
}

namespace {

// Keeps the number of a variable's first occurrence when its text (length
// bytes, no blanks after it) is plain digits, as zel_var_number would on
// reading it.
void number_keep(ZelVariable* variable, const char* text, size_t length) {
    int32_t integer = 0;
    double real = 0;
    const int kind = calc_plain_number(text, length, &integer, &real);
    if (kind == 0 || length > sizeof variable->number_text) return;
    std::memcpy(variable->number_text, text, length);
    variable->number_length = static_cast<uint8_t>(length);
    variable->number = kind == CALC_INTEGER ? integer : real;
}

}  // namespace

bool zel_var_number(ZelVariable* variable, double* out) {
    if (zel_var_number_kept(variable, out)) return true;
    const char* data = variable->data;
    const size_t kept = variable->number_length;
    if (kept > 0 && std::memcmp(data, variable->number_text, kept) == 0 &&
        (kept == static_cast<size_t>(variable->size) || data[kept] == '\0')) {
        *out = variable->number;
        return true;
    }
    const char* text = nullptr;
    const size_t length = zel_var_text(variable, &text);
    int32_t integer = 0;
    switch (calc_plain_number(text, length, &integer, out)) {
        case CALC_INTEGER: *out = integer; break;
        case CALC_DOUBLE: break;
        default: return false;
    }
    // Kept when the digits are the whole text (no blanks after them).
    const bool whole_text = length == static_cast<size_t>(variable->size) || data[length] == '\0';
    if (length <= sizeof variable->number_text && whole_text) {
        std::memcpy(variable->number_text, data, length);
        variable->number_length = static_cast<uint8_t>(length);
        variable->number = *out;
    }
    return true;
}

void zel_var_put_occurrence(ZelVariable* variable, int occurrence, const char* text, size_t length) {
    // Occurrences past the first hold their bytes (nothing of theirs is
    // pending): only the mark that a writer came is set (and what is kept
    // beside the first occurrence's text dropped, should that be the one).
    variable->bytes_touched = true;
    if (occurrence == 1) variable->text_kept = false;
    const size_t size = static_cast<size_t>(variable->size);
    char* slot = variable->data + static_cast<size_t>(occurrence - 1) * size;
    const size_t stored = length < size ? length : size;
    if (stored <= 8) {
        // A few bytes (a short text, a number's digits) cost less copied one by one.
        for (size_t k = 0; k < stored; ++k) slot[k] = text[k];
    } else {
        std::memcpy(slot, text, stored);
    }
    if (stored < size) slot[stored] = '\0';
}

size_t zel_var_occurrence_text(const ZelVariable* variable, int occurrence, const char** text) {
    if (occurrence == 1) return zel_var_text(variable, text);
    // Occurrences past the first hold their bytes (nothing of theirs is pending).
    const size_t size = static_cast<size_t>(variable->size);
    const char* data = variable->data + static_cast<size_t>(occurrence - 1) * size;
    size_t length = strnlen(data, size);
    while (length > 0 && data[length - 1] == ' ') --length;
    *text = data;
    return length;
}

namespace {

// The number of an occurrence's bytes (size of them) when they are plain
// digits ended by a zero byte or the size: an optional "-" and 1 to 15
// digits without a leading zero, "0" itself but not "-0" (as
// calc_plain_number reads them). False for any other bytes, which the
// general reading then decides.
inline bool occurrence_digits(const char* text, size_t size, double* out) {
    size_t at = text[0] == '-' ? 1 : 0;
    const size_t first = at;
    long long value = 0;
    while (at < size && at - first < 16 && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    const size_t digits = at - first;
    if (digits == 0 || digits > 15 || (at < size && text[at] != '\0') ||
        (text[first] == '0' && (digits > 1 || first > 0))) {
        return false;
    }
    *out = static_cast<double>(first > 0 ? -value : value);
    return true;
}

}  // namespace

bool zel_var_occurrence_number(ZelVariable* variable, int occurrence, double* out) {
    if (occurrence == 1) return zel_var_number_kept(variable, out) || zel_var_number(variable, out);
    // (As zel_var_occurrence_text reads it.)
    const size_t size = static_cast<size_t>(variable->size);
    const char* text = variable->data + static_cast<size_t>(occurrence - 1) * size;
    if (occurrence_digits(text, size, out)) return true;
    size_t length = strnlen(text, size);
    while (length > 0 && text[length - 1] == ' ') --length;
    int32_t integer = 0;
    switch (calc_plain_number(text, length, &integer, out)) {
        case CALC_INTEGER: *out = integer; return true;
        case CALC_DOUBLE: return true;
        default: return false;
    }
}

bool zel_var_occurrence_digits(ZelVariable* variable, int occurrence, double* out) {
    if (occurrence > 1) {
        const size_t size = static_cast<size_t>(variable->size);
        return occurrence_digits(variable->data + static_cast<size_t>(occurrence - 1) * size, size, out);
    }
    // The digits of a whole number, or the text of another kept beside it
    // (calc_real_text's, which only a number's store keeps so).
    return zel_var_digits_number(variable, out) || (zel_var_number_kept(variable, out) && *out != std::trunc(*out));
}

bool zel_var_digits_number(ZelVariable* variable, double* out) {
    if (zel_var_number_kept(variable, out)) {
        // Pending digits are written as "%lld" writes the number; a text kept
        // beside its number is the whole text, without blanks after it.
        if (variable->text_pending) return true;
        return *out == std::trunc(*out) && (*out != 0 || variable->data[0] == '0');
    }
    if (!zel_var_number(variable, out)) return false;
    // Pending digits are written as "%lld" writes the number.
    if (variable->text_pending) return true;
    // A kept number that is not whole has a text of its own (calc_real_text).
    if (*out != std::trunc(*out)) return false;
    // The plain digits read begin the text (an optional "-", no leading
    // zero but a lone "0"): left are blanks after them and "-0".
    const char* data = variable->data;
    const size_t length = strnlen(data, static_cast<size_t>(variable->size));
    return data[length - 1] != ' ' && (*out != 0 || data[0] == '0');
}

size_t zel_var_text_keep(ZelVariable* variable, const char** text) {
    const size_t length = zel_var_text(variable, text);
    variable->text_length = static_cast<uint8_t>(length);
    variable->text_kind = 0;
    variable->text_kept = true;
    return length;
}

void zel_var_put(ZelVariable* variable, const char* text) {
    zel_var_text_make(variable);
    const size_t size = static_cast<size_t>(variable->size);
    const size_t length = strnlen(text, size);
    std::memcpy(variable->data, text, length);
    if (length < size) variable->data[length] = '\0';
}

void zel_var_put_whole(ZelVariable* variable, const char* digits, double whole) {
    zel_var_put_digits(variable, digits, std::strlen(digits), whole);
}

namespace {

// The number of characters of a whole number's digits below 1e15, a '-'
// counted, as calc_whole_digits writes them.
inline size_t whole_length(double whole) { return calc_whole_length_quick(whole); }

// Copies length bytes; up to 16 of them as two words that overlap in the
// middle where the length is no power of two (those bytes and no others,
// without a call).
inline void copy_bytes_short(char* to, const char* from, size_t length) {
    auto two = [to, from, length](auto word) {
        std::memcpy(&word, from, sizeof word);
        std::memcpy(to, &word, sizeof word);
        std::memcpy(&word, from + length - sizeof word, sizeof word);
        std::memcpy(to + length - sizeof word, &word, sizeof word);
    };
    if (length > 16) {
        std::memcpy(to, from, length);
    } else if (length >= 8) {
        two(uint64_t{});
    } else if (length >= 4) {
        two(uint32_t{});
    } else if (length >= 2) {
        two(uint16_t{});
    } else if (length == 1) {
        to[0] = from[0];
    }
}

}  // namespace

void zel_var_put_digits(ZelVariable* variable, const char* digits, size_t length, double whole) {
    // As zel_var_put, with the length known.
    zel_var_text_make(variable);
    const size_t size = static_cast<size_t>(variable->size);
    const size_t stored = length < size ? length : size;
    copy_bytes_short(variable->data, digits, stored);
    if (stored < size) variable->data[stored] = '\0';
    // (The text's length kept beside it, for its readers as text: digits
    // hold no blank and no zero byte.)
    variable->text_length = static_cast<uint8_t>(stored);
    variable->text_kind = 0;
    variable->text_kept = true;
    if (length <= sizeof variable->number_text && length <= size) {
        copy_bytes_short(variable->number_text, digits, length);
        variable->number_length = static_cast<uint8_t>(length);
        // As the digits read: a negative zero reads as zero.
        variable->number = whole + 0.0;
    }
}

void zel_var_put_real(ZelVariable* variable, const char* text, size_t length, double reads_as) {
    // The text is kept as digits are, with the number it reads as.
    zel_var_put_digits(variable, text, length, reads_as);
}

// The length of the text pending in a variable (see ZelVariable::text_pending
// and real_pending), 0 for none.
inline size_t pending_length(const ZelVariable* variable) {
    if (variable->text_pending) return whole_length(variable->number);
    return variable->real_pending ? variable->pending_length : 0;
}

bool zel_var_put_real_number(ZelVariable* variable, double real) {
    // A frame's own local, as zel_var_put_number keeps a whole number: the
    // text is written when the bytes are first read or written.
    double reads_as = 0;
    const size_t length = variable->frame_local && variable->size >= static_cast<int>(kRealTextRoom)
                              ? calc_real_text_later(real, &reads_as)
                              : 0;
    if (length != 0) {
        zel_var_put_real_pending(variable, real, length, reads_as);
        return true;
    }
    char text[kRealTextRoom];
    const size_t written = calc_real_text(real, text, &reads_as);
    if (written == 0) return false;
    zel_var_put_real(variable, text, written, reads_as);
    return true;
}

void zel_var_put_real_pending(ZelVariable* variable, double real, size_t length, double reads_as) {
    // Fifteen digits that drop the fraction are the digits of the whole
    // number they read as, kept as zel_var_put_number keeps those (a reader
    // of pending digits takes them for a whole number's).
    if (reads_as == std::trunc(reads_as)) {
        zel_var_put_number(variable, reads_as);
        return;
    }
    // A longer pending text is written first: the store of a shorter one
    // leaves the rest of its bytes after its zero byte.
    if (length < pending_length(variable)) zel_var_text_make(variable);
    variable->text_pending = false;
    variable->text_kept = false;
    variable->real_pending = true;
    variable->pending_real = real;
    variable->pending_length = static_cast<uint8_t>(length);
    variable->number = reads_as;
    variable->number_length = 0;   // no kept text while the text is pending
}

bool zel_var_put_number(ZelVariable* variable, double whole) {
    // Only a frame's own locals: nothing but the frame's statements reaches
    // them, and none of those holds a reference to their bytes from before
    // a store (every reference made reads them through fill_ref, which
    // writes the digits first).
    if (!variable->frame_local) return false;
    // Every whole number below 1e15 has at most 16 characters ('-' and 15
    // digits): a variable of that size or more takes them all.
    const size_t size = static_cast<size_t>(variable->size);
    if (size < kWholeDigitsRoom - 1 && whole_length(whole) > size) return false;
    // Longer pending digits are written first: the store of shorter ones
    // leaves the rest of theirs after its zero byte. A number of the same
    // sign and no smaller magnitude has no fewer digits.
    if (variable->text_pending) {
        const double before = variable->number;
        const bool no_shorter = (whole < 0) == (before < 0) ? std::fabs(whole) >= std::fabs(before)
                                                             : whole_length(whole) >= whole_length(before);
        if (!no_shorter && whole_length(whole) < whole_length(before)) zel_var_text_make(variable);
    } else if (variable->real_pending) {
        if (whole_length(whole) < variable->pending_length) zel_var_text_make(variable);
        variable->real_pending = false;
    }
    variable->number = whole + 0.0;
    variable->number_length = 0;   // no kept text while the digits are pending
    variable->text_kept = false;
    variable->text_pending = true;
    return true;
}

void zel_var_pending_write(ZelVariable* variable) {
    if (variable->real_pending) {
        variable->real_pending = false;
        char text[kRealTextRoom];
        const size_t length = calc_real_text_now(variable->pending_real, text);
        zel_var_put_digits(variable, text, length, variable->number);
        return;
    }
    variable->text_pending = false;
    char digits[kWholeDigitsRoom];
    const size_t length = calc_integer_digits(static_cast<long long>(variable->number), digits);
    zel_var_put_digits(variable, digits, length, variable->number);
}

namespace {

// After `stored` bytes written at offset `at`, from the start or right
// after the text kept (at bytes, no blank at its end, see zel_var_put_at),
// a zero byte after them or the size reached: the text now ends
// after the last of them that is no blank, unless a zero byte among them
// ends it (nothing is kept then).
// At most 8 bytes were written: where the variable has 8 bytes from `at` on,
// they are told from one word.
void appended_keep(ZelVariable* variable, size_t at, size_t stored) {
    const char* written = variable->data + at;
    if (std::endian::native == std::endian::little && at + 8 <= static_cast<size_t>(variable->size)) {
        uint64_t word = 0;
        std::memcpy(&word, written, sizeof word);
        // The bytes past those written count as neither zero nor blank.
        const uint64_t mask = stored >= 8 ? ~uint64_t{0} : (uint64_t{1} << (stored * 8)) - 1;
        word = (word & mask) | (uint64_t{0x7878787878787878} & ~mask);
        const uint64_t ones = 0x0101010101010101;
        const uint64_t highs = 0x8080808080808080;
        if (((word - ones) & ~word & highs) != 0) return;   // a zero byte among them
    } else {
        for (size_t k = 0; k < stored; ++k) {
            if (written[k] == '\0') return;
        }
    }
    size_t grown = stored;
    while (grown > 0 && written[grown - 1] == ' ') --grown;
    variable->text_length = static_cast<uint8_t>(at + grown);
    variable->text_kind = 0;
    variable->text_kept = true;
}

// zel_var_put_at when the variable's text is pending: written first.
[[gnu::noinline]] size_t put_at_pending_first(ZelVariable* variable, size_t at, const char* text, size_t length) {
    zel_var_pending_write(variable);
    return zel_var_put_at(variable, at, text, length);
}

}  // namespace

size_t zel_var_put_at(ZelVariable* variable, size_t at, const char* text, size_t length) {
    // (The pending text out of line, so that an append of a few bytes, the
    // common case, makes no call.)
    if (variable->text_pending || variable->real_pending) [[unlikely]] {
        return put_at_pending_first(variable, at, text, length);
    }
    variable->bytes_touched = true;
    // Written from the start, or right after the text kept: what is kept
    // is the text they make.
    const bool appended = at == 0 || (variable->text_kept && at == variable->text_length);
    variable->text_kept = false;
    const size_t size = static_cast<size_t>(variable->size);
    if (at >= size) return at;
    const size_t room = size - at;
    const size_t stored = length < room ? length : room;
    char* out = variable->data + at;
    if (stored <= 8) {
        // A few bytes (a character appended) cost less copied one by one.
        // The text kept was `at` bytes without a blank at its end, so the
        // text now ends after the last of them that is no blank, unless a
        // zero byte among them ends it.
        for (size_t k = 0; k < stored; ++k) out[k] = text[k];
        if (stored < room) out[stored] = '\0';
        if (appended) appended_keep(variable, at, stored);
        return at + stored;
    } else {
        std::memcpy(out, text, stored);
    }
    if (stored < room) out[stored] = '\0';
    return at + stored;
}

void zel_var_put_text(ZelVariable* variable, const char* text, size_t length, bool no_number) {
    if (variable->text_pending || variable->real_pending) [[unlikely]] zel_var_pending_write(variable);
    variable->bytes_touched = true;
    const size_t size = static_cast<size_t>(variable->size);
    const size_t stored = length < size ? length : size;
    char* out = variable->data;
    copy_bytes_short(out, text, stored);
    if (stored < size) out[stored] = '\0';
    size_t kept = stored;
    while (kept > 0 && out[kept - 1] == ' ') --kept;
    variable->text_length = static_cast<uint8_t>(kept);
    variable->text_kind = no_number && kept > 0 ? 1 : 0;
    variable->text_kept = true;
}

bool zel_var_count_up_made(ZelVariable* variable) {
    if (variable->text_pending) {
        // The pending digits are those of a whole number: one of at least 1
        // is counted up unless its digits would grow, as below.
        const double number = variable->number;
        if (!(number >= 1)) return false;
        const auto next = static_cast<long long>(number) + 1;
        if (next % 10 == 0 && whole_length(static_cast<double>(next)) != whole_length(number)) return false;
        variable->number = number + 1;
        return true;
    }
    const size_t length = variable->number_length;
    const size_t size = static_cast<size_t>(variable->size);
    char* kept = variable->number_text;
    char* data = variable->data;
    if (length == 0 || length > size || kept[0] < '1' || kept[0] > '9') return false;
    // The kept text may be the significant digits of a number that is not
    // whole ("4999996.85714285", "1e+20"): only whole digits count up.
    for (size_t k = 1; k < length; ++k) {
        if (kept[k] < '0' || kept[k] > '9') return false;
    }
    if (double number = 0; !zel_var_number_kept(variable, &number) &&
                           (std::memcmp(data, kept, length) != 0 || (length < size && data[length] != '\0'))) {
        return false;
    }
    size_t last = length;
    while (last > 0 && kept[last - 1] == '9') --last;
    if (last == 0) return false;
    ++kept[last - 1];
    data[last - 1] = kept[last - 1];
    for (size_t k = last; k < length; ++k) kept[k] = data[k] = '0';
    variable->number += 1;
    return true;
}

static_assert(ZEL_VARIABLE_NAME_ROOM >= ZEL_VAR_NAME_MAX + 1, "a variable record holds every name");

int zel_var_declare(ZelExecContext* context, const char* name, int size, int occurrences, ZelVariable** out) {
    if (out != nullptr) *out = nullptr;
    if (name == nullptr || name[0] == '\0') return ZEL_E_NAME;
    const size_t name_length = strnlen(name, ZEL_VAR_NAME_MAX);
    KeptName kept;
    std::memcpy(kept, name, name_length);
    kept[name_length] = '\0';
    return declare(context, kept, zel_name_hash(kept), size, occurrences, out);
}

namespace {

ZelVariable* variable_insert(const Slot& slot, const KeptName& kept, int hash, int size, int occurrences) {
    ZelVariable* variable = zel_variable_alloc(static_cast<size_t>(size) * static_cast<size_t>(occurrences));
    if (variable == nullptr) return nullptr;
    variable->next = nullptr;
    variable->occurrences = occurrences;
    variable->size = size;
    variable->scope_flags = declaration_flags;
    variable->hash = hash;
    variable->number_length = 0;
    variable->text_pending = false;
    variable->real_pending = false;
    ZelFrame* frame = zel_current_frame;
    const bool frame_local = frame != nullptr && slot.chain == &frame->local_variables;
    variable->frame_local = frame_local;
    // A local in the table is no name of the frame's shape.
    if (frame_local) frame->shape = 0;
    static_assert(sizeof(KeptName) <= ZEL_VARIABLE_NAME_ROOM, "a variable record holds a kept name whole");
    std::memcpy(variable->name, kept, sizeof(KeptName));
    slot_insert(slot, variable);
    if (frame_local && frame->declared_count < frame->places) {
        frame->declared[frame->declared_count++] = variable;
    }
    return variable;
}

int declare(ZelExecContext* context, const KeptName& kept, int hash, int size, int occurrences, ZelVariable** out) {
    if (size > ZEL_VAR_SIZE_MAX || size < 0) return ZEL_E_VAR_SIZE;
    if (size == 0) size = ZEL_VAR_SIZE_MAX;
    if (occurrences <= 0) occurrences = 1;
    const long bytes = static_cast<long>(size) * occurrences;
    if (bytes > ZEL_VAR_BYTES_MAX) return ZEL_E_MEMORY;

    Slot slot{};
    if (!declaration_table(context, &slot, hash)) return ZEL_E_MEMORY;
    slot_remove(slot, kept, hash);

    ZelVariable* variable = variable_insert(slot, kept, hash, size, occurrences);
    if (variable == nullptr) return ZEL_E_MEMORY;
    if (out != nullptr) *out = variable;
    if (context == nullptr || context->cursor == nullptr) return 0;
    return initialiser_read(context, variable);
}

}  // namespace

int zel_var_last_used(const ZelVariable* variable) {
    if (variable == nullptr) return -1;
    zel_var_text_make(variable);
    for (int n = variable->occurrences; n > 0; --n) {
        if (variable->data[static_cast<size_t>(n - 1) * static_cast<size_t>(variable->size)] != '\0') return n;
    }
    return 0;
}

void zel_var_clear(ZelVariable* variable) {
    if (variable == nullptr) return;
    variable->text_kept = false;
    variable->text_pending = false;
    variable->real_pending = false;
    std::memset(variable->data, 0, static_cast<size_t>(variable->size) * static_cast<size_t>(variable->occurrences));
}

int zel_var_occurrences(const ZelVariable* variable) { return variable != nullptr ? variable->occurrences : -1; }

char* zel_var_slot(ZelVariable* variable, int occurrence) {
    if (variable == nullptr || occurrence < 0) return nullptr;
    if (occurrence == 0) occurrence = 1;
    if (occurrence > variable->occurrences) return nullptr;
    zel_var_text_make(variable);
    return variable->data + static_cast<size_t>(occurrence - 1) * static_cast<size_t>(variable->size);
}

int zel_stmt_vars(ZelExecContext* context) { return declarations(context); }

int zel_stmt_global(ZelExecContext* context) {
    context->global = 1;
    const int result = declarations(context);
    context->global = 0;
    return result;
}

int zel_stmt_parms(ZelExecContext* context) { return arguments_into_variables(context, false); }

bool zel_header_plain(const ZelStatement* header) {
    return header->parameters != nullptr && header->parameters->plain;
}

int zel_header_slot_of(const ZelStatement* header, const char* name) {
    const ZelParameterList* list = header->parameters;
    if (list == nullptr || !list->slots) return -1;
    for (size_t k = 0; k < list->parameters.size(); ++k) {
        if (std::strcmp(list->parameters[k].name, name) == 0) return static_cast<int>(k);
    }
    return -1;
}

namespace {

// zel_var_slots_take for arguments that are numbers alone (numbers) or texts.
template <bool numbers>
[[gnu::always_inline]] inline bool slots_fill(ZelExecContext* context, const ZelStatement* header) {
    ZelFrame* frame = context->frame;
    const ZelParameterList* list = header->parameters;
    if (list == nullptr || !list->slots) return false;
    const size_t count = list->parameters.size();
    if (numbers && count > frame->argument_count) return false;
    size_t taken = 0;
    for (size_t k = 0; k < count; ++k) {
        const ZelParameterList::Parameter& parameter = list->parameters[k];
        ZelVariable& variable = slot_record(frame, k, parameter.name, parameter.hash, ZEL_VAR_SIZE_MAX);
        if constexpr (numbers) {
            // As zel_var_put_number keeps an argument passed as the number.
            variable.number = frame->argument_numbers[k];
            variable.text_pending = true;
        } else if (k >= frame->argument_count || frame->arguments == nullptr) {
            // A parameter without an argument stays empty.
        } else {
            // As an argument's text goes into a new local: cut to its size,
            // the bytes after it zero.
            const char* text = frame->arguments[k];
            const size_t length = strnlen(text, ZEL_VAR_SIZE_MAX);
            std::memcpy(variable.data, text, length);
            variable.bytes_touched = true;
            if (length <= static_cast<size_t>(variable.size)) {
                argument_number_keep(frame, static_cast<int>(k), &variable, text, length);
            }
            ++taken;
        }
        frame->declared[k] = &variable;
    }
    frame->slot_hashes = list->slot_hashes;
    frame->declared_count = static_cast<uint16_t>(count);
    frame->slot_count = static_cast<uint16_t>(count);
    frame->slots_linked = 0;
    frame->slots_unlinked = true;
    context->next_argument += static_cast<int>(numbers ? count : taken);
    const uint64_t before = zel_frame_shape(frame);
    frame->binding_stamp = ++zel_binding_generation;
    zel_frame_shape_note(frame, frame_shape_after_list(before, list));
    return true;
}

}  // namespace

bool zel_var_slots_add(ZelExecContext* context, const ZelStatement* statement) {
    ZelFrame* frame = context->frame;
    const ZelParameterList* list = statement->parameters;
    if (list == nullptr || !list->plain || statement->type != ZS_VARS || statement->colons != 0 ||
        context->global != 0 || frame == nullptr || frame != zel_current_frame || !frame->slots_unlinked ||
        frame->slots_linked != 0 || frame->local_variables != nullptr ||
        (frame->kind & (ZEL_FRAME_OWN_MODULE | ZEL_FRAME_OUTSIDE)) != 0) {
        return false;
    }
    const size_t first = frame->slot_count;
    const size_t count = list->parameters.size();
    if (frame->declared_count != first || first + count > frame->places) return false;
    // A name declared twice (in the slots or the list) is left to the handler.
    for (size_t k = 0; k < count; ++k) {
        const ZelParameterList::Parameter& name = list->parameters[k];
        for (size_t j = 0; j < first; ++j) {
            const ZelVariable& slot = frame->slots[j].variable;
            if (slot.hash == name.hash && std::strcmp(slot.name, name.name) == 0) return false;
        }
        for (size_t j = 0; j < k; ++j) {
            const ZelParameterList::Parameter& before = list->parameters[j];
            if (before.hash == name.hash && std::strcmp(before.name, name.name) == 0) return false;
        }
    }
    for (size_t k = 0; k < count; ++k) {
        const ZelParameterList::Parameter& name = list->parameters[k];
        ZelVariable& variable = slot_record(frame, first + k, name.name, name.hash, ZEL_VAR_SIZE_MAX);
        frame->declared[first + k] = &variable;
        frame->slot_hashes |= uint64_t{1} << (name.hash & 63);
    }
    frame->slot_count = static_cast<uint16_t>(first + count);
    frame->declared_count = static_cast<uint16_t>(first + count);
    const uint64_t before = zel_frame_shape(frame);
    frame->binding_stamp = ++zel_binding_generation;
    zel_frame_shape_note(frame, frame_shape_after_list(before, list));
    return true;
}

bool zel_var_slots_first(ZelExecContext* context, const ZelStatement* statement) {
    ZelFrame* frame = context->frame;
    const ZelParameterList* list = statement->parameters;
    if (list == nullptr || frame == nullptr || frame != zel_current_frame || context->global != 0 ||
        frame->local_variables != nullptr || frame->declared_count != 0 || frame->slot_count != 0 ||
        frame->slots_unlinked || frame->slots_linked != 0 ||
        (frame->kind & (ZEL_FRAME_OWN_MODULE | ZEL_FRAME_OUTSIDE)) != 0 ||
        !zel_frame_places(frame, std::min(list->parameters.size(), ZEL_FRAME_PLACES_MAX))) {
        return false;
    }
    // No slot taken yet: the slots start empty, and the statement adds its
    // names to them as after a header without parameters.
    const uint64_t hashes = frame->slot_hashes;
    frame->slot_hashes = 0;
    frame->slots_unlinked = true;
    if (zel_var_slots_add(context, statement)) return true;
    frame->slots_unlinked = false;
    frame->slot_hashes = hashes;
    return false;
}

// The value slots of a direct call's frame laid out once for a procedure:
// the header's parameters, then the locals of the plain vars statements
// straight after it, each name with its hash, in the places that the
// header and those statements, run one by one, give them.
struct ZelSlotPlan {
    // The shape of a fresh frame's locals once the plan filled its slots
    // (see ZelFrame::shape).
    uint64_t shape = 0;
    const ZelParameterList* header = nullptr;
    size_t parameters = 0;
    size_t statements = 0;
    uint64_t hashes = 0;
    std::vector<const ZelParameterList::Parameter*> names;   // per slot, in order
};

ZelSlotPlan* zel_var_slot_plan_make(const ZelStatement* header, const ZelStatement* const* following, size_t count) {
    const ZelParameterList* list = header->parameters;
    if (list == nullptr || !list->slots) return nullptr;
    auto plan = std::make_unique<ZelSlotPlan>();
    plan->header = list;
    for (const ZelParameterList::Parameter& parameter : list->parameters) plan->names.push_back(&parameter);
    plan->parameters = plan->names.size();
    plan->hashes = list->slot_hashes;
    // A statement takes its slots as zel_var_slots_add would in the frame
    // the ones before it left: plain names, none there already, all in
    // the slots (the frame given room for them all); the first that does
    // not fit ends the plan.
    for (size_t s = 0; s < count; ++s) {
        const ZelStatement* statement = following[s];
        const ZelParameterList* names = statement->parameters;
        if (names == nullptr || !names->plain || statement->type != ZS_VARS || statement->colons != 0 ||
            plan->names.size() + names->parameters.size() > ZEL_FRAME_PLACES_MAX) {
            break;
        }
        const size_t first = plan->names.size();
        bool fits = true;
        for (size_t k = 0; fits && k < names->parameters.size(); ++k) {
            const ZelParameterList::Parameter& name = names->parameters[k];
            for (size_t j = 0; fits && j < first + k; ++j) {
                const ZelParameterList::Parameter& before = j < first ? *plan->names[j] : names->parameters[j - first];
                fits = before.hash != name.hash || std::strcmp(before.name, name.name) != 0;
            }
        }
        if (!fits) break;
        for (const ZelParameterList::Parameter& name : names->parameters) {
            plan->names.push_back(&name);
            plan->hashes |= uint64_t{1} << (name.hash & 63);
        }
        ++plan->statements;
    }
    plan->shape = ZEL_FRAME_FRESH_SHAPE;
    for (const ZelParameterList::Parameter* name : plan->names) {
        plan->shape = frame_shape_after(plan->shape, name->name, name->hash);
    }
    return plan.release();
}

size_t zel_var_slot_plan_statements(const ZelSlotPlan* plan) { return plan->statements; }

void zel_var_slot_plan_free(ZelSlotPlan* plan) { delete plan; }

bool zel_var_slot_plan_fill(ZelExecContext* context, const ZelSlotPlan* plan) {
    ZelFrame* frame = context->frame;
    const size_t count = plan->names.size();
    // (The arguments are numbers pending, at most the frame's numbered ones,
    // or texts in the frame's block.)
    const bool pending = frame->arguments_pending;
    if (plan->header->parameters.size() != plan->parameters || plan->parameters > frame->argument_count ||
        (pending ? plan->parameters > ZEL_FRAME_NUMBERED_MAX : plan->parameters > 0 && frame->arguments == nullptr) ||
        !zel_frame_places(frame, count)) {
        return false;
    }
    const size_t parameters = plan->parameters;
    auto record = [&](size_t k) -> ZelVariable& {
        const ZelParameterList::Parameter& name = *plan->names[k];
        ZelVariable& variable = slot_record(frame, k, name.name, name.hash, ZEL_VAR_SIZE_MAX);
        frame->declared[k] = &variable;
        return variable;
    };
    if (pending) {
        for (size_t k = 0; k < parameters; ++k) {
            // As zel_var_put_number keeps an argument passed as the number.
            ZelVariable& variable = record(k);
            variable.number = frame->argument_numbers[k];
            variable.text_pending = true;
        }
    } else {
        for (size_t k = 0; k < parameters; ++k) {
            // As an argument's text goes into a new local (see slots_fill).
            ZelVariable& variable = record(k);
            const char* text = frame->arguments[k];
            const size_t length = strnlen(text, ZEL_VAR_SIZE_MAX);
            std::memcpy(variable.data, text, length);
            variable.bytes_touched = true;
            if (length <= static_cast<size_t>(variable.size)) {
                argument_number_keep(frame, static_cast<int>(k), &variable, text, length);
            }
        }
    }
    for (size_t k = parameters; k < count; ++k) record(k);
    frame->slot_hashes = plan->hashes;
    frame->declared_count = static_cast<uint16_t>(count);
    frame->slot_count = static_cast<uint16_t>(count);
    frame->slots_linked = 0;
    frame->slots_unlinked = true;
    context->next_argument += static_cast<int>(plan->parameters);
    const uint64_t before = zel_frame_shape(frame);
    frame->binding_stamp = ++zel_binding_generation;
    zel_frame_shape_note(frame, before == ZEL_FRAME_FRESH_SHAPE ? plan->shape : 0);
    return true;
}

namespace {

// The value slots a call lays out by the header: its parameters, then the
// names of the noted vars statements of plain names right after it (which
// zel_var_slots_add puts into the slots that follow).
size_t header_places(const ZelStatement* header) {
    size_t count = header->parameters->parameters.size();
    for (const ZelStatement* s = header->next;
         s != nullptr && s->type == ZS_VARS && s->colons == 0 && s->parameters != nullptr && s->parameters->plain;
         s = s->next) {
        count += s->parameters->parameters.size();
    }
    return std::min(count, ZEL_FRAME_PLACES_MAX);
}

}  // namespace

bool zel_var_slots_take(ZelExecContext* context, const ZelStatement* header) {
    ZelFrame* frame = context->frame;
    const ZelParameterList* list = header->parameters;
    if (list == nullptr || !list->slots || frame == nullptr || frame != zel_current_frame || context->global || frame->local_variables != nullptr || frame->declared_count != 0 ||
        (frame->kind & (ZEL_FRAME_OWN_MODULE | ZEL_FRAME_OUTSIDE)) != 0 || !zel_frame_places(frame, header_places(header))) {
        return false;
    }
    return frame->arguments_pending ? slots_fill<true>(context, header) : slots_fill<false>(context, header);
}

int zel_stmt_deref(ZelExecContext* context) {
    // A header's own text reads the same on every call: its plain parameter
    // names are noted on the first run and declared from the note after that.
    ZelStatement* statement = context->frame != nullptr ? context->frame->statement : nullptr;
    if (statement == nullptr || context->expanded != 0 || context->text != statement->text) {
        return arguments_into_variables(context, true);
    }
    if (statement->parameters != nullptr) {
        if (statement->parameters->plain) return parameters_declare(context, *statement->parameters);
        return arguments_into_variables(context, true);
    }
    auto* noted = new ZelParameterList();
    const int error = arguments_into_variables(context, true, noted);
    if (error != 0) noted->plain = false;
    parameters_noted(noted, statement);
    statement->parameters = noted;
    return error;
}

void zel_header_note(ZelStatement* header, const char* cursor) {
    if (header->type != ZS_PARMS_DEREF || header->parameters != nullptr || header->colons != 0) return;
    // What the first run would note of a list of plain names alone, each
    // followed by a comma or the end; anything else (sizes, occurrences, an
    // initialiser, an error) is left to the first run.
    ZelExecContext context{};
    context.text = header->text;
    context.cursor = cursor;
    auto noted = std::make_unique<ZelParameterList>();
    for (;;) {
        Declaration d;
        if (declaration_read(&context, &d, true) != 0 || d.has_occurrences || d.has_size) return;
        const char* after = txt_skip_blanks(context.cursor);
        if (*after != ',' && *after != '\0') return;
        parameter_note(noted.get(), d.name, static_cast<size_t>(context.cursor - header->text));
        const int next = declaration_next(&context);
        if (next < 0) return;
        if (next == 0) break;
    }
    parameters_noted(noted.get(), header);
    header->parameters = noted.release();
}

bool zel_vars_plain(ZelStatement* statement, const char* cursor, const ZelStatement* header) {
    if (statement->type != ZS_VARS || statement->colons != 0) return false;
    const ZelParameterList* list = statement->parameters != nullptr ? statement->parameters : vars_note(statement, cursor);
    const ZelParameterList* parameters = header->parameters;
    if (!list->plain || parameters == nullptr) return false;
    for (const ZelParameterList::Parameter& name : list->parameters) {
        for (const ZelParameterList::Parameter& parameter : parameters->parameters) {
            if (std::strcmp(name.name, parameter.name) == 0) return false;
        }
    }
    return true;
}

int zel_header_slot_names(const ZelStatement* header, const char** names) {
    const ZelParameterList* list = header->parameters;
    if (list == nullptr || !list->slots || list->parameters.size() > ZEL_FRAME_DECLARED_MAX) return 0;
    for (size_t k = 0; k < list->parameters.size(); ++k) names[k] = list->parameters[k].name;
    return static_cast<int>(list->parameters.size());
}

const char* zel_expr_end(const char* text, const char* stops) {
    int depth = 0;
    const char* p = text;
    while (*p != '\0') {
        const char c = *p;
        if (c == '"' || c == '\'' || c == '`') {
            ++p;
            while (*p != '\0' && *p != c) {
                if (*p == '\\' && p[1] != '\0') ++p;
                ++p;
            }
            if (*p == '\0') break;
            ++p;
            continue;
        }
        if (c == '\\' && p[1] != '\0') {
            p += 2;
            continue;
        }
        if (depth == 0 && std::strchr(stops, c) != nullptr) break;
        if (c == '(' || c == '[') ++depth;
        if ((c == ')' || c == ']') && depth > 0) --depth;
        ++p;
    }
    return p;
}
