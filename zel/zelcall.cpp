// The Zel call interface: the exported calls, calls with a result value,
// installed-function calls of Zel procedures, the Zel texts of fields, grids
// and screens, argument parsing and running a frame. See zelcall.h.
//
// Arguments of the call being set up are gathered in one buffer after the
// frame is pushed: texts with their terminators, and a vector of end offsets
// (entry k + 1 is the end of argument k). Running the frame copies them into
// one block that the frame owns (the argument pointers, then the texts).
// Evaluated arguments are collected apart and added at the end, because
// evaluating them may call procedures that gather arguments of their own.
#include "zel/zelcall.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/textutil.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_install.h"
#include "sm_msgs.h"
#include "sm_zel.h"
#include "zel/calc.h"
#include "zel/calcvalue.h"
#include "zel/callsite.h"
#include "zel/colon.h"
#include "zel/ufncall.h"
#include "zel/zelcompile.h"
#include "zel/zelexec.h"
#include "zel/zelmodule.h"
#include "zel/zelnumeric.h"
#include "zel/zelrec.h"
#include "zel/zelvars.h"

namespace {

// The value of a screen text's call: the flags argument of its unnamed procedure.
constexpr int kScreenOpenFlags = 128;
// The fallback context names of Zel texts.
constexpr char kFieldTextName[] = "field or grid procedure";
constexpr char kScreenTextName[] = "screen procedure";
// How a call that fails before it runs is shown.
constexpr char kCallErrorFormat[] = "%s (%s) ";
// The message of a call beyond the deepest nesting.
constexpr char kDepthText[] = "Exceeds allowable stack depth.";

struct PendingArguments {
    char buffer[ZEL_ARG_BUFFER];
    int offsets[ZEL_ARGS_MAX + 1];
};
PendingArguments pending_arguments{};

int call_depth = 0;
std::string szel_result;

// Calls with up to this many arguments keep their argument lists on the stack.
constexpr int kFewArguments = 8;

// Appends one argument to the pending ones; false when the 20 arguments or
// the buffer are used up.
bool pending_append(const char* text, size_t length) {
    const int count = zel_pending_argument_count;
    if (count < 0 || count >= ZEL_ARGS_MAX) return false;
    const size_t used = count == 0 ? 0 : static_cast<size_t>(pending_arguments.offsets[count]);
    if (length + 1 > sizeof pending_arguments.buffer - used) return false;
    std::memcpy(pending_arguments.buffer + used, text, length);
    pending_arguments.buffer[used + length] = '\0';
    pending_arguments.offsets[0] = 0;
    pending_arguments.offsets[count + 1] = static_cast<int>(used + length + 1);
    zel_pending_argument_count = count + 1;
    return true;
}

// Makes one block of texts the frame's arguments (the pointers, then the
// texts). given: the texts' lengths (at most kFewArguments texts, which need
// no zero byte after them), or null for texts that end with one. False when
// memory runs out.
bool frame_arguments_set(ZelFrame* frame, std::span<const char* const> texts, const size_t* given = nullptr) {
    // The lengths of the first texts are measured once.
    constexpr size_t kMeasured = kFewArguments;
    size_t lengths[kMeasured];
    size_t size = texts.size() * sizeof(char*);
    for (size_t k = 0; k < texts.size(); ++k) {
        const size_t length = (given != nullptr ? given[k] : std::strlen(texts[k])) + 1;
        if (k < kMeasured) lengths[k] = length;
        size += length;
    }
    frame->argument_numbered = 0;
    frame->arguments_pending = false;
    if (texts.empty()) return true;
    // A block the frame kept from an earlier call is reused when it is large
    // enough; the texts never come from the frame's own block.
    char** block = frame->arguments;
    if (block == nullptr || frame->argument_room < size) {
        block = static_cast<char**>(sm_fmalloc(size));
        if (block == nullptr) return false;
        sm_ffree(frame->arguments);
        frame->arguments = block;
        frame->argument_room = static_cast<uint32_t>(size);
    }
    char* out = reinterpret_cast<char*>(block + texts.size());
    for (size_t k = 0; k < texts.size(); ++k) {
        const size_t length = k < kMeasured ? lengths[k] : std::strlen(texts[k]) + 1;
        std::memcpy(out, texts[k], length - 1);
        out[length - 1] = '\0';
        block[k] = out;
        out += length;
    }
    frame->argument_count = static_cast<uint16_t>(texts.size());
    frame->argument_numbered = 0;
    return true;
}

// The context of a call that names none: the current frame's.
void caller_context(int* field, int* occurrence, int* reason) {
    if (const ZelFrame* frame = zel_current_frame; frame != nullptr) {
        *field = frame->context_field;
        *occurrence = frame->context_occurrence;
        *reason = frame->reason_flags;
    } else {
        *field = 0;
        *occurrence = 0;
        *reason = ZEL_REASON_DEFAULT;
    }
}

void frame_context_set(ZelFrame* frame, int field, int occurrence, int reason) {
    frame->context_field = static_cast<uint16_t>(field);
    frame->context_occurrence = static_cast<uint16_t>(occurrence);
    frame->reason_flags = static_cast<uint8_t>(reason);
}

// Drops the procedure list of a module the search loaded for a call that
// then failed before its frame took the list over.
void setup_discard() {
    if (zel_mm().setup.kind == ZEL_FRAME_LOADED) zel_proclist_free();
}

int exec_statements(CalcValue* value) { return zel_exec_statements(0, value); }

// The report of a procedure whose result kind does not fit the value it
// was called for (out of line: the calls' path rarely takes it).
[[gnu::noinline]] void result_error_show(const ZelFrame* frame, const CalcValue* value) {
    const int code = calc_type(value) == CALC_INTEGER ? value->v.integer : ZEL_E_MISMATCH;
    zel_show_error(zel_msg_format(0, kCallErrorFormat, {sm_msg_get(code), frame->context_name}).c_str());
}

// Runs the procedure of the current frame, whose arguments and context are
// set, one call deeper: zel_exec_statements, with the report of a result
// kind that does not fit the value. Its answer (-1 for that case).
inline int frame_exec(const ZelFrame* frame, CalcValue* value, int (*exec)(CalcValue*) = exec_statements) {
    ++call_depth;
    const int failed = exec(value);
    --call_depth;
    if (failed != 0) result_error_show(frame, value);
    return failed;
}

bool inside_zel() {
    const ZelFrame* frame = zel_current_frame;
    return frame != nullptr && (frame->kind & ZEL_FRAME_OUTSIDE) == 0;
}

// Shows an error of a call that has not run: through the running statement's
// report inside Zel, in the plain form for a call on behalf of an installed
// function, else not at all.
void call_error_show(int msgno) {
    if (inside_zel()) {
        zel_error_report(msgno, nullptr);
    } else if (zel_mm().installed_call != 0) {
        zel_show_error(zel_msg_format(0, kCallErrorFormat, {sm_msg_get(msgno), zel_mm().call_name}).c_str());
    }
}

// The text after the name of a call text (as zel_name_parse finds it).
const char* rest_after_name(const char* text) {
    const char* p = txt_skip_blanks(text);
    if (zel_is_quote(*p)) {
        const char* end = std::strchr(p + 1, *p);
        return txt_skip_blanks(end != nullptr ? end + 1 : p + std::strlen(p));
    }
    while (*p != '\0' && !zel_is_white(*p) && *p != '(') ++p;
    return txt_skip_blanks(p);
}

// ---- Arguments -----------------------------------------------------------------------------

// Literal arguments: words, quoted texts, brackets. 0 or a message number.
int literal_arguments(const char* p) {
    // An opening bracket makes its closing bracket end the list; brackets
    // inside an argument nest.
    int level = 0;
    if (*p == '(') {
        level = 1;
        ++p;
    }
    std::string argument;
    for (int count = 0; count < ZEL_ARGS_MAX; ++count) {
        p = txt_skip_blanks(p);
        if (*p == '\0') return 0;
        argument.clear();
        bool closed = false;
        if (zel_is_quote(*p)) {
            const char quote = *p++;
            while (*p != '\0' && *p != quote) {
                if (*p == '\\' && p[1] != '\0') ++p;
                argument.push_back(*p++);
            }
            if (*p != quote) return ZEL_E_QUOTE;
            p = txt_skip_blanks(p + 1);
            closed = *p == ')' && level == 1;
        } else {
            while (*p != '\0' && *p != ',') {
                if (level > 0 && *p == ')' && --level == 0) {
                    closed = true;
                    break;
                }
                if (level > 0 && *p == '(') ++level;
                if (*p == '\\' && p[1] != '\0') ++p;
                argument.push_back(*p++);
            }
        }
        if (!pending_append(argument.data(), argument.size())) return ZEL_E_TOO_LONG;
        if (closed) return 0;
        if (*p == ',') ++p;
    }
    return 0;
}

// Evaluated arguments: expressions in the calling procedure, each as a
// string. 0 or a message number.
int evaluated_arguments(ZelFrame* frame, const char* text) {
    const ZelFrame* caller = frame->previous;
    const int field = caller != nullptr ? caller->context_field : 0;
    const int occurrence = caller != nullptr ? caller->context_occurrence : 0;
    std::vector<std::string> values;
    const char* p = txt_skip_blanks(text);
    const bool bracket = *p == '(';
    if (bracket) p = txt_skip_blanks(p + 1);

    // Names resolve in the calling procedure while the new frame is set aside.
    zel_current_frame = frame->previous;
    int error = 0;
    if (!(bracket && *p == ')')) {
        while (static_cast<int>(values.size()) < ZEL_ARGS_MAX) {
            p = txt_skip_blanks(p);
            const char* end = zel_expr_end(p, bracket ? ",)" : ",");
            std::string expression(p, static_cast<size_t>(end - p));
            const char* start = txt_skip_blanks(expression.c_str());
            std::string value;
            if (*start != '\0') {
                CalcValue result{};
                result.type = CALC_STRING;
                const char* cursor = start;
                int position = 0;
                const int r = calc_eval_value(&result, field, occurrence, &cursor, 0, &position);
                if (r != 0 && r != 1) error = r;
                if (error == 0 && *txt_skip_blanks(cursor) != '\0') error = ZEL_E_EXCESS;
                if (error == 0 && (calc_type(&result) & CALC_TEXT_TYPES) != 0 && result.v.text != nullptr) {
                    value = result.v.text;
                }
                calc_value_free(&result);
                if (error != 0) break;
            }
            values.push_back(std::move(value));
            p = end;
            if (*p != ',') break;
            ++p;
        }
    }
    zel_current_frame = frame;
    if (error != 0) return error;
    p = txt_skip_blanks(p);
    if (bracket) {
        if (*p != ')') return ZEL_E_PAREN;
        p = txt_skip_blanks(p + 1);
    }
    if (*p != '\0') return ZEL_E_EXCESS;
    for (const std::string& v : values) {
        if (!pending_append(v.data(), v.size())) return ZEL_E_TOO_LONG;
    }
    return 0;
}

bool takes_evaluated_arguments(const ZelFrame* frame) {
    const ZelProcedure* procedure = frame->procedure != nullptr ? frame->procedure : frame->procedures;
    return procedure != nullptr && procedure->statements != nullptr && procedure->statements->type == ZS_PARMS_DEREF;
}

// The procedure's value as an integer: integers and truth values as they are,
// 0 for any other kind.
int integer_value(const CalcValue* value) {
    const uint32_t type = calc_type(value);
    return type == CALC_INTEGER || type == CALC_LOGICAL ? value->v.integer : 0;
}

// Runs a Zel text read from an attribute list, with literal arguments given as
// integers and texts, in a frame of kind 1 named `name`.
struct TextArgument {
    const char* text;   // null: the integer
    int integer;
};

size_t attribute_list_size(const uint8_t* records) {
    size_t offset = 0;
    while (records[offset] != 0) {
        const size_t length = records[offset];
        if (length < 2) break;
        offset += length;
    }
    return offset + 1;
}

int text_module_call(const uint8_t* item, const char* name, const std::vector<TextArgument>& arguments, int field,
                     int occurrence, int reason) {
    if (item == nullptr) return -1;
    zel_globals_init();
    if (zel_module_read_embedded(item, attribute_list_size(item)) != 0) return -1;
    zel_mm().setup.context_name = name;
    if (zel_frame_push() != 0) {
        zel_proclist_free();
        return -1;
    }
    for (const TextArgument& a : arguments) {
        if (zel_arg_push(a.text, a.integer) != 0) return -1;
    }
    frame_context_set(zel_current_frame, field, occurrence, reason);
    CalcValue value{};
    const int failed = zel_proc_run(&value);
    const int result = failed != 0 ? -1 : integer_value(&value);
    calc_value_free(&value);
    return result;
}

std::string call_message_or(int msgno, const char* fallback) {
    const char* text = sm_msgfind(msgno);
    return text != nullptr ? text : fallback;
}

}  // namespace

// ---- Calls ----------------------------------------------------------------------------------

int zel_call_text(const char* text, CalcValue* result, int load_flags, int field, int occurrence, int reason,
                  int found) {
    zel_globals_init();
    if (field == 0) caller_context(&field, &occurrence, &reason);
    const bool keep = (result->type & CALC_NO_EXPAND) != 0;
    result->type &= ~CALC_NO_EXPAND;

    char* expanded = nullptr;
    if (!keep && text != nullptr) {
        int position = 0;
        const int error = zel_colon_expand_at(&expanded, text, field, occurrence, ZEL_COLONS_UNKNOWN, 0, &position);
        if (error != 0) {
            if (found) setup_discard();
            call_error_show(error);
            calc_value_set_integer(result, error);
            return -1;
        }
    }
    const char* call = expanded != nullptr ? expanded : text;
    const char* rest = nullptr;
    if (found) {
        rest = expanded != nullptr ? rest_after_name(expanded) : zel_mm().rest;
    } else {
        zel_mm().setup.procedure = nullptr;
        if (const int error = zel_module_find(call, load_flags, 0); error != 0) {
            sm_ffree(expanded);
            calc_value_set_integer(result, error);
            return -1;
        }
        rest = zel_mm().rest;
    }
    if (zel_frame_push() != 0) {
        setup_discard();
        sm_ffree(expanded);
        calc_value_set_integer(result, ZEL_E_MEMORY);
        return -1;
    }
    ZelFrame* frame = zel_current_frame;
    if (rest != nullptr && *rest != '\0') {
        const int error = takes_evaluated_arguments(frame) ? evaluated_arguments(frame, rest) : literal_arguments(rest);
        if (error != 0) {
            zel_frame_pop();
            sm_ffree(expanded);
            calc_value_set_integer(result, error);
            return -1;
        }
    }
    frame_context_set(frame, field, occurrence, reason);
    const int failed = zel_proc_run(result);
    sm_ffree(expanded);
    return failed != 0 ? -1 : 0;
}

int zel_call_value(const char* text, CalcValue* result) { return zel_call_text(text, result, 0, 0, 0, 0, 0); }

int zel_call_value_flags(const char* text, CalcValue* result, int load_flags) {
    return zel_call_text(text, result, load_flags, 0, 0, 0, 0);
}

namespace {

// The caller's context a call runs in.
struct CallerContext {
    int field = 0;
    int occurrence = 0;
    int reason = 0;
};

// Finds the procedure a call names and pushes its frame, with the calling
// frame's context into *caller. The frame, or null with the message number
// in result.
ZelFrame* call_frame_push(const char* name, int load_flags, ZelCallSite* site, CalcValue* result, CallerContext* caller) {
    zel_globals_init();
    caller_context(&caller->field, &caller->occurrence, &caller->reason);
    zel_mm().setup.procedure = nullptr;
    if (const int error = zel_module_find_at(site, name, load_flags); error != 0) {
        calc_value_set_integer(result, error);
        return nullptr;
    }
    if (zel_frame_push() != 0) {
        setup_discard();
        calc_value_set_integer(result, ZEL_E_MEMORY);
        return nullptr;
    }
    return zel_current_frame;
}

// Runs the frame with whole numbers as its arguments (at most
// kFewArguments): their digits are written only when a reader of the texts
// comes.
int run_with_numbers(ZelFrame* frame, const double* numbers, int count, CalcValue* result, const CallerContext& caller) {
    // As the digits read: a negative zero reads as zero.
    for (int k = 0; k < count; ++k) frame->argument_numbers[k] = numbers[k] + 0.0;
    frame->argument_count = static_cast<uint16_t>(count);
    frame->argument_numbered = static_cast<uint8_t>((1u << count) - 1u);
    frame->arguments_pending = true;
    frame_context_set(frame, caller.field, caller.occurrence, caller.reason);
    return zel_proc_run(result) != 0 ? -1 : 0;
}

// Whether a call from a site may run as call_direct runs it: a procedure of the
// calling frame's own module, notes that hold, the depth limit not reached,
// the layer's hooks installed.
bool call_direct_fits(const ZelCallSite* site, int count) {
    const ZelFrame* caller = zel_current_frame;
    const ZelProcedure* procedure = site->procedure;
    return site->kind == ZEL_FRAME_CALLER && caller != nullptr && (caller->kind & ZEL_FRAME_OUTSIDE) == 0 &&
           site->modules == zel_modules_generation && site->caller == caller->procedures && procedure != nullptr &&
           procedure->statements != nullptr && call_depth < ZEL_CALL_DEPTH_MAX && count <= kFewArguments &&
           zel_var_hooks_installed();
}

// The call of a procedure of the calling frame's own module from a site
// whose notes hold (see zel/callsite.h), with whole numbers as its
// arguments: the callee and its module are the site's, so the frame is
// pushed from them without the module search, and the procedure runs in it
// at once. False when the call does not fit (another kind of module, notes
// that do not hold, the depth limit reached, the layer's hooks not
// installed): nothing has been done then, and the general way takes it.
bool call_direct(ZelCallSite* site, const double* numbers, int count, CalcValue* result, int* status) {
    if (!call_direct_fits(site, count)) return false;
    ZelFrame* caller = zel_current_frame;
    ZelProcedure* procedure = site->procedure;
    // A numeric procedure runs on the numbers alone; one that gave up runs
    // here from the start, with its calls inside taking the frames too.
    const int numeric = zel_numeric_call(procedure, numbers, count, ZEL_CALL_DEPTH_MAX - call_depth, result);
    if (numeric > 0) {
        site->numeric = procedure->numeric;
        *status = 0;
        return true;
    }
    const ZelNumericPause pause(numeric < 0);
    if (zel_frame_push_caller(procedure) != 0) return false;
    ZelFrame* frame = zel_current_frame;
    // As the digits read: a negative zero reads as zero.
    for (int k = 0; k < count; ++k) frame->argument_numbers[k] = numbers[k] + 0.0;
    frame->argument_count = static_cast<uint16_t>(count);
    frame->argument_numbered = static_cast<uint8_t>((1u << count) - 1u);
    frame->arguments_pending = true;
    frame_context_set(frame, caller->context_field, caller->context_occurrence, caller->reason_flags);
    const int failed = frame_exec(frame, result, zel_exec_straight);
    zel_frame_pop();
    *status = failed != 0 ? -1 : 0;
    return true;
}

// Sets the frame's arguments as zel_call_with_texts takes them: a text as
// it is, a whole number as the digits calc_double_digits writes, its number
// kept beside them (see ZelFrame::argument_numbered). False when memory runs
// out.
bool frame_arguments_mixed(ZelFrame* frame, const double* numbers, const char* const* texts, const size_t* lengths,
                           int count) {
    char digits[kFewArguments][24];
    const char* pointers[kFewArguments];
    size_t sizes[kFewArguments] = {};
    uint8_t numbered = 0;
    for (int k = 0; k < count; ++k) {
        if (texts[k] != nullptr) {
            pointers[k] = texts[k];
            sizes[k] = lengths[k];
            continue;
        }
        CalcValue value{};
        calc_value_set_double(&value, numbers[k]);
        if (!calc_double_digits(&value, digits[k], sizeof digits[k])) digits[k][0] = '\0';
        pointers[k] = digits[k];
        sizes[k] = std::strlen(digits[k]);
        numbered = static_cast<uint8_t>(numbered | (1u << k));
    }
    if (!frame_arguments_set(frame, std::span<const char* const>(pointers, static_cast<size_t>(count)), sizes)) {
        return false;
    }
    for (int k = 0; k < count; ++k) {
        // As the digits read: a negative zero reads as zero.
        if ((numbered >> k) & 1u) frame->argument_numbers[k] = numbers[k] + 0.0;
    }
    frame->argument_numbered = numbered;
    return true;
}

// call_direct for arguments of which some are texts (see
// zel_call_with_texts): the frame pushed from the site's notes, its
// arguments set, the procedure run in it. False when the call does not fit
// (nothing has been done then).
bool call_direct_texts(ZelCallSite* site, const double* numbers, const char* const* texts, const size_t* lengths,
                       int count, CalcValue* result, int* status) {
    if (!call_direct_fits(site, count)) return false;
    ZelFrame* caller = zel_current_frame;
    if (zel_frame_push_caller(site->procedure) != 0) return false;
    ZelFrame* frame = zel_current_frame;
    if (!frame_arguments_mixed(frame, numbers, texts, lengths, count)) {
        zel_frame_pop();
        calc_value_set_integer(result, ZEL_E_MEMORY);
        *status = -1;
        return true;
    }
    frame_context_set(frame, caller->context_field, caller->context_occurrence, caller->reason_flags);
    const int failed = frame_exec(frame, result, zel_exec_straight);
    zel_frame_pop();
    *status = failed != 0 ? -1 : 0;
    return true;
}

// zel_call_with_numbers by the module search (out of line, so that the
// direct call does not pay for its registers).
[[gnu::noinline]] int call_numbers_searched(const char* name, const double* numbers, int count, CalcValue* result,
                                            ZelCallSite* site) {
    CallerContext caller;
    ZelFrame* frame = call_frame_push(name, 0, site, result, &caller);
    return frame != nullptr ? run_with_numbers(frame, numbers, count, result, caller) : -1;
}

}  // namespace

int zel_call_with_numbers(const char* name, const double* numbers, int count, CalcValue* result, ZelCallSite* site) {
    if (site != nullptr) site->numeric = nullptr;
    if (int status = 0; site != nullptr && call_direct(site, numbers, count, result, &status)) return status;
    return call_numbers_searched(name, numbers, count, result, site);
}

int zel_call_with_texts(const char* name, const double* numbers, const char* const* texts, const size_t* lengths,
                        int count, CalcValue* result, ZelCallSite* site) {
    if (count < 1 || count > kFewArguments) {
        calc_value_set_integer(result, ZEL_E_TOO_LONG);
        return -1;
    }
    if (site != nullptr) site->numeric = nullptr;
    if (int status = 0; site != nullptr && call_direct_texts(site, numbers, texts, lengths, count, result, &status)) {
        return status;
    }
    // The texts are the caller's variables' bytes, which a module the
    // search loads may change: they are taken before it, as the general
    // steps take the arguments' values before the call.
    std::string kept[kFewArguments];
    const char* copies[kFewArguments];
    for (int k = 0; k < count; ++k) {
        copies[k] = texts[k] != nullptr ? kept[k].assign(texts[k], lengths[k]).c_str() : nullptr;
    }
    CallerContext caller;
    ZelFrame* frame = call_frame_push(name, 0, site, result, &caller);
    if (frame == nullptr) return -1;
    if (!frame_arguments_mixed(frame, numbers, copies, lengths, count)) {
        zel_frame_pop();
        calc_value_set_integer(result, ZEL_E_MEMORY);
        return -1;
    }
    frame_context_set(frame, caller.field, caller.occurrence, caller.reason);
    return zel_proc_run(result) != 0 ? -1 : 0;
}

const ZelNumeric* zel_call_noted_program(const ZelCallSite* site, int count, int* room) {
    const ZelFrame* caller = zel_current_frame;
    if (site->numeric == nullptr || site->numeric_frame != caller || site->numeric_binding != zel_binding_generation ||
        site->numeric_modules != zel_modules_generation || site->modules != zel_modules_generation ||
        site->kind != ZEL_FRAME_CALLER || site->caller != caller->procedures || call_depth >= ZEL_CALL_DEPTH_MAX ||
        count > kFewArguments || !zel_numeric_noted_ready(site->numeric, count)) {
        return nullptr;
    }
    *room = ZEL_CALL_DEPTH_MAX - call_depth;
    return site->numeric;
}

int zel_call_noted_numbers(const ZelCallSite* site, double* registers, int count, double* value) {
    int room = 0;
    const ZelNumeric* program = zel_call_noted_program(site, count, &room);
    return program != nullptr ? zel_numeric_run_ready(program, registers, room, value) : 0;
}

int zel_call_with_values(const char* name, CalcValue* arguments, int count, CalcValue* result, int load_flags,
                         ZelCallSite* site) {
    auto release = [&] {
        for (int k = 0; k < count; ++k) calc_value_free(&arguments[k]);
    };
    CallerContext caller;
    ZelFrame* frame = call_frame_push(name, load_flags, site, result, &caller);
    if (frame == nullptr) {
        release();
        return -1;
    }
    const int field = caller.field;
    const int occurrence = caller.occurrence;
    const int reason = caller.reason;
    // Arguments that are all whole numbers are passed as the numbers.
    if (count > 0 && count <= kFewArguments) {
        bool numbers = true;
        for (int k = 0; k < count && numbers; ++k) numbers = calc_double_is_digits(&arguments[k]);
        if (numbers) {
            double whole[kFewArguments];
            for (int k = 0; k < count; ++k) whole[k] = arguments[k].v.real;
            release();
            return run_with_numbers(frame, whole, count, result, caller);
        }
    }
    // The texts are copied once, into the frame's block of arguments.
    const char* few[kFewArguments];
    std::vector<const char*> many;
    const char** texts = few;
    if (count > kFewArguments) {
        many.resize(static_cast<size_t>(count));
        texts = many.data();
    }
    // Whole numbers are written as their digits here, in place of a string.
    // The first ones keep their numbers for the frame (see argument_numbered).
    char digits[kFewArguments][24];
    std::vector<std::string> many_digits;
    uint8_t numbered = 0;
    static_assert(kFewArguments <= ZEL_FRAME_NUMBERED_MAX, "the frame keeps the numbers of the few arguments");
    for (int k = 0; k < count; ++k) {
        const CalcValue& v = arguments[k];
        if (k < kFewArguments) {
            if (calc_double_digits(&v, digits[k], sizeof digits[k])) {
                texts[k] = digits[k];
                numbered = static_cast<uint8_t>(numbered | (1u << k));
                continue;
            }
        } else if (char number[24]; calc_double_digits(&v, number, sizeof number)) {
            many_digits.reserve(static_cast<size_t>(count));
            texts[k] = many_digits.emplace_back(number).c_str();
            continue;
        }
        texts[k] = (calc_type(&v) & CALC_TEXT_TYPES) != 0 && v.v.text != nullptr ? v.v.text : "";
    }
    const bool stored = frame_arguments_set(frame, std::span<const char* const>(texts, static_cast<size_t>(count)));
    if (stored) {
        for (int k = 0; k < count && k < kFewArguments; ++k) {
            // As the digits read: a negative zero reads as zero.
            if ((numbered >> k) & 1u) frame->argument_numbers[k] = arguments[k].v.real + 0.0;
        }
        frame->argument_numbered = numbered;
    }
    release();
    if (!stored) {
        zel_frame_pop();
        calc_value_set_integer(result, ZEL_E_MEMORY);
        return -1;
    }
    frame_context_set(zel_current_frame, field, occurrence, reason);
    return zel_proc_run(result) != 0 ? -1 : 0;
}

int zel_call_by_kind(int kind, const InstalledFunction* entry, intptr_t a, const void* b) {
    if (entry == nullptr || entry->name == nullptr) return -1;
    zel_globals_init();
    ZelModuleManager& manager = zel_mm();
    ++manager.installed_call;
    CalcValue value{};
    int result = -1;
    const auto* words = static_cast<const UfnWord*>(b);
    const bool has_words = words != nullptr && (kind == IK_FIELD_FUNCS || kind == IK_GRID_FUNCS || kind == IK_TAB_CARD_FUNCS);
    if (kind == IK_CONTROL_FUNCS) {
        if (zel_call_text(entry->name, &value, 0, 0, 0, 0, 0) == 0) result = integer_value(&value);
    } else if (zel_module_find(entry->name, 0, kind) == 0) {
        const char* rest = manager.rest;
        int field = 0;
        int occurrence = 0;
        int reason = 0;
        caller_context(&field, &occurrence, &reason);
        if (has_words) {
            field = static_cast<int>(words[0]);
            occurrence = static_cast<int>(words[2]);
            reason = static_cast<int>(words[3]);
        }
        if (rest != nullptr && *rest != '\0') {
            if (zel_call_text(entry->name, &value, 0, field, occurrence, reason, 1) == 0) result = integer_value(&value);
        } else if (zel_frame_push() == 0) {
            std::vector<TextArgument> arguments;
            if (kind == IK_FIELD_FUNCS && words != nullptr) {
                const auto* contents = reinterpret_cast<const char*>(words[1]);
                arguments = {{nullptr, field}, {contents != nullptr ? contents : "", 0}, {nullptr, occurrence},
                             {nullptr, reason}};
            } else if (kind == IK_GRID_FUNCS && words != nullptr) {
                arguments = {{nullptr, field}, {nullptr, occurrence}, {nullptr, reason}};
            } else if (kind == IK_TAB_CARD_FUNCS && words != nullptr) {
                arguments = {{nullptr, static_cast<int>(words[4])}, {nullptr, static_cast<int>(words[3])}};
                field = static_cast<int>(words[0] & 0xffff);
                occurrence = 1;
                reason = static_cast<int>(words[3] & 0xff);
            } else {
                const char* text = static_cast<const char*>(b);
                arguments = {{text != nullptr ? text : "", 0}, {nullptr, static_cast<int>(a)}};
            }
            bool pushed = true;
            for (const TextArgument& argument : arguments) {
                if (zel_arg_push(argument.text, argument.integer) != 0) {
                    pushed = false;
                    break;
                }
            }
            if (pushed) {
                frame_context_set(zel_current_frame, field, occurrence, reason);
                if (zel_proc_run(&value) == 0) result = integer_value(&value);
            }
        } else {
            setup_discard();
            call_error_show(ZEL_E_MEMORY);
        }
    }
    calc_value_free(&value);
    --manager.installed_call;
    return result;
}

int zel_call_ctrl_value(const char* name, CalcValue* result) {
    InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, name);
    if (entry != nullptr && entry->state == 0 && entry->function != nullptr) {
        if ((entry->flags & IF_RETURNS_TEXT) != 0) {
            if (calc_value_set_string(result, ufn_call_string(IK_CONTROL_FUNCS, entry, 0, name)) != 0) {
                calc_value_set_integer(result, ZEL_E_MEMORY);
                return -1;
            }
        } else if ((entry->flags & IF_RETURNS_DOUBLE) != 0) {
            calc_value_set_double(result, ufn_call_double(IK_CONTROL_FUNCS, entry, 0, name));
        } else {
            calc_value_set_integer(result, static_cast<int32_t>(ufn_call(IK_CONTROL_FUNCS, entry, 0, name)));
        }
        return 0;
    }
    return zel_call_text(name, result, 0, 0, 0, 0, 0);
}

int zel_call_field_text(const uint8_t* item, int field_number, char* contents, int occurrence, int flags) {
    const std::string name = call_message_or(ZEL_MSG_FIELD_TEXT, kFieldTextName);
    return text_module_call(item, name.c_str(),
                            {{nullptr, field_number}, {contents != nullptr ? contents : "", 0}, {nullptr, occurrence},
                             {nullptr, flags}},
                            field_number, occurrence, flags);
}

int zel_call_grid_text(const uint8_t* item, int widget, int record, int flags) {
    const std::string name = call_message_or(ZEL_MSG_FIELD_TEXT, kFieldTextName);
    return text_module_call(item, name.c_str(), {{nullptr, widget}, {nullptr, record}, {nullptr, flags}}, widget,
                            record, flags);
}

int zel_screen_module_open(const uint8_t* item) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return -1;
    ZelModuleManager& manager = zel_mm();
    if (screen->zel_module != nullptr) {
        for (ZelModule* m = manager.attached; m != nullptr; m = m->next) {
            if (m->body.scope == screen->zel_module) {
                zel_module_release(m);
                break;
            }
        }
        screen->zel_module = nullptr;
    }
    if (item == nullptr) return 0;
    zel_globals_init();
    if (zel_module_read_embedded(item, attribute_list_size(item)) != 0) return -1;
    ZelProcedure* procedures = manager.setup.procedures;
    manager.setup.procedures = nullptr;
    ZelModule* entry = zel_module_attach(procedures);
    if (entry == nullptr) {
        zel_procedures_free(procedures);
        return -1;
    }
    ZelModuleScope* scope = entry->body.scope;
    screen->zel_module = scope;
    if (procedures == nullptr || procedures->header != nullptr) return 0;

    const std::string name = call_message_or(ZEL_MSG_SCREEN_TEXT, kScreenTextName);
    const ZelCallSetup saved = manager.setup;
    manager.setup = ZelCallSetup{ZEL_FRAME_SCREEN_OPEN, procedures, procedures, procedures->statements, scope, nullptr,
                                 entry, name.c_str()};
    const int pushed = zel_frame_push();
    manager.setup = saved;
    if (pushed != 0) return -1;
    ZelFrame* frame = zel_current_frame;
    frame->module_bitmap = scope->variable_bitmap;
    frame->module_variables = &scope->variables;
    if (zel_arg_push(screen->name != nullptr ? screen->name : "", 0) != 0 || zel_arg_push(nullptr, kScreenOpenFlags) != 0) {
        return -1;
    }
    const int failed = zel_proc_run(nullptr);
    if (zel_current_frame == frame) zel_frame_pop();
    return failed != 0 ? -1 : 0;
}

int zel_arg_push(const char* text, int integer) {
    char digits[24];
    if (text == nullptr) {
        std::snprintf(digits, sizeof digits, "%d", integer);
        text = digits;
    }
    if (pending_append(text, std::strlen(text))) return 0;
    zel_frame_pop();
    call_error_show(ZEL_E_TOO_LONG);
    return -1;
}

bool zel_frame_argument_texts(ZelFrame* frame) {
    if (!frame->arguments_pending) return true;
    const int count = frame->argument_count;
    const uint8_t numbered = frame->argument_numbered;
    // The digits the call would have written: plain digits of a whole
    // number below 1e15, whatever the number settings are by now.
    char digits[kFewArguments][kWholeDigitsRoom];
    const char* texts[kFewArguments];
    for (int k = 0; k < count; ++k) {
        calc_integer_digits(static_cast<long long>(frame->argument_numbers[k]), digits[k]);
        texts[k] = digits[k];
    }
    if (!frame_arguments_set(frame, std::span<const char* const>(texts, static_cast<size_t>(count)))) {
        frame->argument_count = 0;
        return false;
    }
    frame->argument_numbered = numbered;
    return true;
}

int zel_proc_run(CalcValue* result) {
    ZelFrame* frame = zel_current_frame;
    if (frame == nullptr) return -1;
    CalcValue local{};
    CalcValue* value = result != nullptr ? result : &local;
    const bool opener_pops = frame->kind == ZEL_FRAME_SCREEN_OPEN || frame->kind == ZEL_FRAME_PUBLIC_OPEN;
    auto finish = [&](int status) {
        if (!opener_pops) zel_frame_pop();
        if (result == nullptr) calc_value_free(&local);
        return status;
    };

    if (frame->procedure == nullptr) frame->procedure = frame->procedures;
    const ZelProcedure* procedure = frame->procedure;
    const bool no_unnamed_code = (frame->kind & ZEL_FRAME_OWN_MODULE) != 0 && frame->procedures != nullptr &&
                                 frame->procedures->header != nullptr;
    if (procedure == nullptr || procedure->statements == nullptr || no_unnamed_code) {
        zel_pending_argument_count = 0;
        value->type &= ~CALC_NO_EXPAND;
        calc_value_set_integer(value, 0);
        return finish(0);
    }

    const int count = zel_pending_argument_count;
    zel_pending_argument_count = 0;
    if (count > 0) {
        const char* texts[ZEL_ARGS_MAX];
        for (int k = 0; k < count; ++k)
            texts[k] = pending_arguments.buffer + (k == 0 ? 0 : pending_arguments.offsets[k]);
        if (!frame_arguments_set(frame, std::span<const char* const>(texts, static_cast<size_t>(count)))) {
            calc_value_set_integer(value, ZEL_E_MEMORY);
            return finish(-1);
        }
    }

    if (call_depth >= ZEL_CALL_DEPTH_MAX) {
        calc_value_set_integer(value, ZEL_E_MEMORY);
        if (!opener_pops) zel_frame_pop();
        if (inside_zel()) {
            zel_error_report_text(kDepthText);
        } else {
            zel_show_error(kDepthText);
        }
        if (result == nullptr) calc_value_free(&local);
        return -1;
    }
    const int failed = frame_exec(frame, value);
    return finish(failed != 0 ? -1 : 0);
}

// ---- The exported calls ---------------------------------------------------------------------

extern "C" int sm_zelcall(const char* text) {
    CalcValue value{};
    if (zel_call_value(text, &value) != 0) {
        calc_value_free(&value);
        return -1;
    }
    const int result = integer_value(&value);
    calc_value_free(&value);
    return result;
}

extern "C" char* sm_szelcall(const char* text) {
    CalcValue value{};
    const bool called = zel_call_value(text, &value) == 0;
    const bool is_text = (calc_type(&value) & CALC_TEXT_TYPES) != 0 && value.v.text != nullptr;
    if (called && is_text) szel_result = value.v.text;
    calc_value_free(&value);
    return called && is_text ? szel_result.data() : nullptr;
}

extern "C" double sm_dzelcall(const char* text) {
    CalcValue value{};
    if (zel_call_value(text, &value) != 0) {
        calc_value_free(&value);
        return -1.0;
    }
    double result = 0.0;
    if (calc_type(&value) == CALC_DOUBLE) {
        // A zero is 0 to the caller: a product or difference of zero with a
        // negative number gives the calculator -0.
        result = value.v.real + 0.0;
    } else if (calc_type(&value) == CALC_INTEGER) {
        result = value.v.integer;
    }
    calc_value_free(&value);
    return result;
}

namespace {

int screen_function_in_zel(const char* function, const char* screen_name, int mode) {
    const InstalledFunction entry{function, nullptr, 0, 0, 0, 0};
    return zel_call_by_kind(IK_SCREEN_FUNCS, &entry, mode, screen_name);
}

// The screen layer asks for the module of the screen that is current: on
// entry with the screen's Zel text, when it goes with none.
void screen_module(ScreenRecord* screen, const uint8_t* item) {
    if (screen != nullptr && screen == scr_current()) zel_screen_module_open(item);
}

}  // namespace

void zel_screen_hooks_install() {
    ScrWindowHooks& hooks = scr_window_hooks();
    hooks.zel_screen_function = screen_function_in_zel;
    hooks.zel_module = screen_module;
}
