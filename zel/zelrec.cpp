// Zel records: constructors and destructors of statements, procedures,
// variables, module entries and scopes, and the call frames.
#include "zel/zelrec.h"

#include <cstddef>
#include <cstring>

#include "foundation/alloc.h"
#include "sm_zel.h"
#include "zel/calc_compiled.h"
#include "zel/zelcompile.h"
#include "zel/zelexec.h"
#include "zel/zelmodule.h"
#include "zel/zelnumeric.h"
#include "zel/zelvars.h"

ZelFrame* zel_current_frame = nullptr;
int zel_pending_argument_count = 0;
uint64_t zel_binding_generation = 1;
uint64_t zel_binding_shared_moves = 0;
uint64_t zel_globals_generation = 0;
uint64_t zel_modules_generation = 1;

// ---- Statements and procedures ----------------------------------------------------

ZelStatement* zel_statement_new(int type, int line, const char* text, size_t length) {
    auto* statement = static_cast<ZelStatement*>(sm_fmalloc(sizeof(ZelStatement) + length + 1));
    if (statement == nullptr) return nullptr;
    statement->next = nullptr;
    statement->type = static_cast<int16_t>(type);
    statement->line = static_cast<uint16_t>(line);
    statement->last_colon = 0;
    statement->colons = 0;
    statement->compiled = nullptr;
    statement->parameters = nullptr;
    statement->text = reinterpret_cast<char*>(statement + 1);
    if (length > 0) std::memcpy(statement->text, text, length);
    statement->text[length] = '\0';
    return statement;
}

void zel_statement_count_colons(ZelStatement* statement) {
    unsigned colons = 0;
    size_t last = 0;
    for (size_t i = 0; statement->text[i] != '\0'; ++i) {
        if (statement->text[i] == ':') {
            ++colons;
            last = i;
        }
    }
    statement->colons = static_cast<uint16_t>(colons);
    statement->last_colon = static_cast<uint16_t>(last);
}

ZelProcedure* zel_procedure_new(char* header, int flags) {
    auto* procedure = static_cast<ZelProcedure*>(sm_fmalloc(sizeof(ZelProcedure)));
    if (procedure == nullptr) return nullptr;
    procedure->next = nullptr;
    procedure->statements = nullptr;
    procedure->header = header;
    procedure->source_module = nullptr;
    procedure->flags = flags;
    procedure->code = nullptr;
    procedure->code_state = 0;
    procedure->numeric = nullptr;
    procedure->numeric_state = 0;
    return procedure;
}

void zel_statements_free(ZelStatement* statements) {
    while (statements != nullptr) {
        ZelStatement* next = statements->next;
        calc_compiled_free(statements->compiled);
        zel_parameters_free(statements->parameters);
        sm_ffree(statements);
        statements = next;
    }
}

void zel_procedures_free(ZelProcedure* procedures) {
    if (procedures != nullptr) ++zel_modules_generation;
    while (procedures != nullptr) {
        ZelProcedure* next = procedures->next;
        zel_code_free(procedures->code);
        zel_numeric_free(procedures->numeric);
        zel_statements_free(procedures->statements);
        sm_ffree(procedures->header);
        sm_ffree(procedures->source_module);
        sm_ffree(procedures);
        procedures = next;
    }
}

namespace {

// Freed variable records, and data blocks of the default size (one occurrence
// of 255 bytes), kept for reuse: every call that declares a parameter or a
// local makes one of each and frees them when it ends.
constexpr int kVariablePoolMax = 64;
constexpr size_t kVariableRecordSize = sizeof(ZelVariable) + ZEL_VARIABLE_NAME_ROOM;
constexpr size_t kPooledDataSize = 255;

struct VariablePool {
    ZelVariable* records[kVariablePoolMax];
    int record_count = 0;
    char* data[kVariablePoolMax];
    bool clean[kVariablePoolMax];   // per data buffer: all its bytes are zero still
    int data_count = 0;
};

// Never destroyed, so that a variable freed while the process ends finds it.
VariablePool& variable_pool() {
    static VariablePool pool;
    return pool;
}

}  // namespace

ZelVariable* zel_variable_alloc(size_t bytes) {
    VariablePool& pool = variable_pool();
    ZelVariable* variable = pool.record_count > 0 ? pool.records[--pool.record_count]
                                                  : static_cast<ZelVariable*>(sm_fmalloc(kVariableRecordSize));
    if (variable == nullptr) return nullptr;
    char* data = nullptr;
    if (bytes == kPooledDataSize && pool.data_count > 0) {
        --pool.data_count;
        data = pool.data[pool.data_count];
        if (!pool.clean[pool.data_count]) std::memset(data, 0, bytes);
    } else {
        data = static_cast<char*>(mem_zalloc(bytes));
    }
    if (data == nullptr) {
        sm_ffree(variable);
        return nullptr;
    }
    variable->data = data;
    variable->bytes_touched = false;
    variable->text_kept = false;
    variable->in_frame = false;
    variable->name = reinterpret_cast<char*>(variable + 1);
    return variable;
}

namespace {

// zel_varlist_free without moving the bindings (see zel_frame_pop).
void varlist_release(ZelVariable* variables) {
    VariablePool& pool = variable_pool();
    while (variables != nullptr) {
        ZelVariable* next = variables->next;
        if (variables->in_frame) {
            // A frame's slot: its frame keeps the record and its bytes.
            variables = next;
            continue;
        }
        const size_t bytes = static_cast<size_t>(variables->size) * static_cast<size_t>(variables->occurrences);
        if (bytes == kPooledDataSize && pool.data_count < kVariablePoolMax) {
            pool.clean[pool.data_count] = !variables->bytes_touched;
            pool.data[pool.data_count++] = variables->data;
        } else {
            sm_ffree(variables->data);
        }
        if (pool.record_count < kVariablePoolMax) {
            pool.records[pool.record_count++] = variables;
        } else {
            sm_ffree(variables);
        }
        variables = next;
    }
}

}  // namespace

void zel_varlist_free(ZelVariable* variables) {
    zel_binding_moved();
    varlist_release(variables);
}

namespace {

// The length of a header's name: up to the first '(' without trailing blanks.
size_t header_name_length(const char* header) {
    size_t length = std::strcspn(header, "(");
    while (length > 0 && zel_is_white(header[length - 1])) --length;
    return length;
}

}  // namespace

char* zel_procedure_name(const ZelProcedure* procedure, char* buffer, size_t size) {
    if (size == 0) return buffer;
    buffer[0] = '\0';
    if (procedure == nullptr || procedure->header == nullptr) return buffer;
    size_t length = header_name_length(procedure->header);
    if (length >= size) length = size - 1;
    std::memcpy(buffer, procedure->header, length);
    buffer[length] = '\0';
    return buffer;
}

ZelProcedure* zel_procedure_find(ZelProcedure* procedures, const char* name) {
    const size_t wanted = std::strlen(name);
    for (ZelProcedure* p = procedures; p != nullptr; p = p->next) {
        if (p->header == nullptr || (wanted > 0 && p->header[0] != name[0])) continue;
        if (header_name_length(p->header) == wanted && std::strncmp(p->header, name, wanted) == 0) return p;
    }
    return nullptr;
}

// ---- Module entries and scopes ------------------------------------------------------

ZelModule* zel_module_new(const char* name, int debug_kind) {
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    auto* module = static_cast<ZelModule*>(sm_fmalloc(sizeof(ZelModule) + length + 1));
    if (module == nullptr) return nullptr;
    module->next = nullptr;
    module->body.procedures = nullptr;
    module->use_count = 0;
    module->debug_kind = debug_kind;
    module->name = reinterpret_cast<char*>(module + 1);
    if (length > 0) std::memcpy(module->name, name, length);
    module->name[length] = '\0';
    return module;
}

ZelModuleScope* zel_scope_new(ZelProcedure* procedures) {
    auto* scope = static_cast<ZelModuleScope*>(mem_zalloc(sizeof(ZelModuleScope)));
    if (scope == nullptr) return nullptr;
    scope->procedures = procedures;
    return scope;
}

void zel_scope_free(ZelModuleScope* scope) {
    if (scope == nullptr) return;
    ++zel_modules_generation;
    zel_procedures_free(scope->procedures);
    zel_varlist_free(scope->variables);
    sm_ffree(scope);
}

// ---- Frames ---------------------------------------------------------------------

namespace {

// Freed frames whose context name fits kFrameNameRoom, kept for reuse with
// their argument blocks: every procedure call pushes one and pops it again.
constexpr size_t kFrameNameRoom = 64;
constexpr int kFramePoolMax = 64;

// Every member initialised, so that the pool is filled in before the program
// runs and its use tests no guard of a first use.
struct FramePool {
    ZelFrame* frames[kFramePoolMax] = {};
    int count = 0;
};

// Never destroyed, so that a frame popped while the process ends finds it.
FramePool& frame_pool() {
    static FramePool pool;
    return pool;
}

// A pooled frame's arrays that are read only below a count are left as
// they are: argument_numbers (read where argument_numbered has the bit), the
// declared places and the slots (the frame's own, the last member, or its
// block; read below declared_count, each slot filled when it is taken, its
// bytes kept zero while untouched) with the pointers to them and their
// room; so are the own bitmap (cleared by the push of a frame that owns its
// module table) and the return target before the slots, whose kind the push
// sets. Every other byte is cleared; the asserts keep the three cleared
// ranges joined to them.
static_assert(offsetof(ZelFrame, block_level) ==
              offsetof(ZelFrame, argument_numbers) + sizeof(ZelFrame::argument_numbers));
static_assert(offsetof(ZelFrame, slots) > offsetof(ZelFrame, declared) &&
              offsetof(ZelFrame, places) > offsetof(ZelFrame, slots) &&
              offsetof(ZelFrame, declared_own) > offsetof(ZelFrame, places));
static_assert(offsetof(ZelFrame, declared_count) ==
              offsetof(ZelFrame, declared_own) + sizeof(ZelFrame::declared_own));
static_assert(offsetof(ZelFrame, slots_own) + sizeof(ZelFrame::slots_own) == sizeof(ZelFrame));
static_assert(offsetof(ZelFrame, slots_own) == offsetof(ZelFrame, return_target) + sizeof(ZelFrame::return_target));
static_assert(offsetof(ZelFrame, return_target) == offsetof(ZelFrame, own_bitmap) + sizeof(ZelFrame::own_bitmap));

void frame_clear(ZelFrame* frame) {
    auto* bytes = reinterpret_cast<unsigned char*>(frame);
    std::memset(bytes, 0, offsetof(ZelFrame, argument_numbers));
    std::memset(bytes + offsetof(ZelFrame, block_level), 0,
                offsetof(ZelFrame, declared) - offsetof(ZelFrame, block_level));
    std::memset(bytes + offsetof(ZelFrame, declared_count), 0,
                offsetof(ZelFrame, own_bitmap) - offsetof(ZelFrame, declared_count));
}

// A cleared frame with room for a context name of length bytes: a pooled one
// (which keeps its argument block for reuse, cleared by frame_clear) when the
// name fits, else a new zero-filled one.
ZelFrame* frame_alloc(size_t length) {
    FramePool& pool = frame_pool();
    if (length < kFrameNameRoom && pool.count > 0) {
        ZelFrame* frame = pool.frames[--pool.count];
        char** arguments = frame->arguments;
        const uint32_t room = frame->argument_room;
        frame_clear(frame);
        frame->arguments = arguments;
        frame->argument_room = room;
        frame->pooled_room = true;
        return frame;
    }
    const size_t name_room = length < kFrameNameRoom ? kFrameNameRoom : length + 1;
    auto* frame = static_cast<ZelFrame*>(mem_zalloc(sizeof(ZelFrame) + name_room));
    if (frame != nullptr) {
        frame->pooled_room = length < kFrameNameRoom;
        frame->declared = frame->declared_own;
        frame->slots = frame->slots_own;
        frame->places = ZEL_FRAME_DECLARED_MAX;
    }
    return frame;
}

// The block of a frame's places past its own (see ZelFrame::places), or null.
void* frame_places_block(const ZelFrame* frame) {
    return frame->declared != frame->declared_own ? static_cast<void*>(frame->declared) : nullptr;
}

// Frees a frame's record, or keeps it (with its argument block) for reuse.
void frame_release(ZelFrame* frame) {
    FramePool& pool = frame_pool();
    if (frame->pooled_room && pool.count < kFramePoolMax) {
        frame->argument_count = 0;
        pool.frames[pool.count++] = frame;
        return;
    }
    sm_ffree(frame->arguments);
    sm_ffree(frame_places_block(frame));
    sm_ffree(frame);
}

// What every push sets of a frame from frame_alloc: the call it
// interrupts, the call's kind, procedures and module (whose use count the
// frame holds), the default reason and no return target.
inline void frame_start(ZelFrame* frame, int kind, ZelProcedure* procedures, ZelProcedure* procedure,
                        ZelStatement* statement, ZelModule* module) {
    frame->previous = zel_current_frame;
    frame->reason_flags = ZEL_REASON_DEFAULT;
    // The return target is not cleared with the frame: its kind says that
    // it holds none.
    frame->return_target.kind = ZEL_NO_TARGET;
    frame->kind = static_cast<uint8_t>(kind);
    frame->procedures = procedures;
    frame->procedure = procedure;
    frame->statement = statement;
    frame->module = module;
    if (module != nullptr) ++module->use_count;
}

// Makes a frame the current one once its push has set it.
inline void frame_enter(ZelFrame* frame) {
    zel_current_frame = frame;
    zel_pending_argument_count = 0;
    frame->binding_stamp = ++zel_binding_generation;
    zel_frame_shape_note(frame, ZEL_FRAME_FRESH_SHAPE);
}

}  // namespace

bool zel_frame_places_grow(ZelFrame* frame, size_t count) {
    if (count > ZEL_FRAME_PLACES_MAX || frame->places == 0 || frame->declared_count != 0) return false;
    if (count <= frame->places) return true;
    // The declared places, then the slots, in one block.
    static_assert(alignof(ZelFrameSlot) <= alignof(ZelVariable*), "the slots follow the places unpadded");
    auto* block = static_cast<unsigned char*>(mem_zalloc(count * (sizeof(ZelVariable*) + sizeof(ZelFrameSlot))));
    if (block == nullptr) return false;
    sm_ffree(frame_places_block(frame));
    frame->declared = reinterpret_cast<ZelVariable**>(block);
    frame->slots = reinterpret_cast<ZelFrameSlot*>(block + count * sizeof(ZelVariable*));
    frame->places = static_cast<uint16_t>(count);
    return true;
}

int zel_frame_push_caller(ZelProcedure* procedure) {
    // zel_frame_push for what the module search leaves for a procedure of
    // the calling frame's own module.
    ZelFrame* caller = zel_current_frame;
    auto* frame = frame_alloc(0);
    if (frame == nullptr) return -1;
    frame->context_name = caller->context_name;
    frame_start(frame, ZEL_FRAME_CALLER, caller->procedures, procedure, procedure->statements, caller->module);
    frame->module_bitmap = caller->module_bitmap;
    frame->module_variables = caller->module_variables;
    frame_enter(frame);
    return 0;
}

int zel_frame_push() {
    const ZelCallSetup& setup = zel_mm().setup;
    const char* name = setup.context_name != nullptr ? setup.context_name : "";
    // A call in its caller's module shows its caller's context name, which
    // the caller's frame holds until after this frame has ended.
    ZelFrame* caller = zel_current_frame;
    const bool callers_name = caller != nullptr && name == caller->context_name;
    const size_t length = callers_name ? 0 : std::strlen(name);
    auto* frame = frame_alloc(length);
    if (frame == nullptr) return -1;
    if (callers_name) {
        frame->context_name = caller->context_name;
    } else {
        frame->context_name = reinterpret_cast<char*>(frame + 1);
        std::memcpy(frame->context_name, name, length + 1);
    }
    frame_start(frame, setup.kind, setup.procedures, setup.procedure, setup.statement,
                setup.module != nullptr ? setup.module : setup.attached);

    if (setup.kind & ZEL_FRAME_OWN_MODULE) {
        std::memset(frame->own_bitmap, 0, sizeof frame->own_bitmap);
        frame->module_bitmap = frame->own_bitmap;
        frame->module_variables = &frame->own_variables;
    } else if ((setup.kind & (ZEL_FRAME_SCREEN | ZEL_FRAME_PUBLIC)) && setup.scope != nullptr) {
        frame->module_bitmap = setup.scope->variable_bitmap;
        frame->module_variables = &setup.scope->variables;
    } else if (frame->previous != nullptr) {
        frame->module_bitmap = frame->previous->module_bitmap;
        frame->module_variables = frame->previous->module_variables;
    }
    frame_enter(frame);
    return 0;
}

void zel_frame_pop() {
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr) return;
    // A procedure that ran to its end left nothing to close.
    if (frame->open_blocks != nullptr || frame->block_level != 0 || frame->statement != nullptr) zel_blocks_close();
    zel_current_frame = frame->previous;
    // A frame of the calling module leaves the caller's names as they were;
    // one of its own module, a screen's or a public one frees or changes
    // module tables.
    if (frame->kind == ZEL_FRAME_CALLER) {
        ++zel_binding_generation;
    } else {
        zel_binding_moved();
    }
    // The frame's own locals: no other frame's names stand for them, so a
    // frame of the calling module frees them leaving the other frames'
    // bindings as they were (a binding of this frame's names holds only in
    // it, by its stamp, which no frame takes again).
    if (frame->local_variables != nullptr) {
        if (frame->kind == ZEL_FRAME_CALLER) {
            varlist_release(frame->local_variables);
        } else {
            zel_varlist_free(frame->local_variables);
        }
    }

    if ((frame->kind & (ZEL_FRAME_OWN_MODULE | ZEL_FRAME_SCREEN | ZEL_FRAME_PUBLIC)) == ZEL_FRAME_OWN_MODULE) {
        if ((frame->kind & ZEL_FRAME_KEEP) == 0) zel_procedures_free(frame->procedures);
        zel_varlist_free(frame->own_variables);
    }

    if (ZelModule* module = frame->module; module != nullptr) {
        if ((module->use_count & ZEL_MODULE_FRAME_MASK) != 0) --module->use_count;
        if (module->use_count == 0) zel_module_discard(module);
    }

    // A return target never set (the kind the push gave it) holds nothing.
    if (frame->return_target.kind != ZEL_NO_TARGET) fld_ref_free(&frame->return_target, 0);
    frame_release(frame);
}

extern "C" int sm_set_inzel(int flag) {
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr) return 0;
    const int was_inside = (frame->kind & ZEL_FRAME_OUTSIDE) == 0 ? 1 : 0;
    if (flag != 0) {
        frame->kind = static_cast<uint8_t>(frame->kind & ~ZEL_FRAME_OUTSIDE);
    } else {
        frame->kind = static_cast<uint8_t>(frame->kind | ZEL_FRAME_OUTSIDE);
    }
    return was_inside;
}
