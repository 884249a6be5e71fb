// Statement handlers of the statements that are neither control statements
// nor declarations. See zelstmt.h.
//
// Return-code target: retvar names a reference; the handlers that produce a
// status store it there. The run keeps the parsed reference and builds the
// item afresh at each store, so that a variable declared again or a screen
// closed since retvar never leaves a stale pointer behind.
#include "zel/zelstmt.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/msgtable.h"
#include "foundation/oshooks.h"
#include "foundation/textutil.h"
#include "screens/bundle.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/msgline.h"
#include "sm_display.h"
#include "sm_fio.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_rw.h"
#include "sm_zel.h"
#include "zel/calc.h"
#include "zel/calc_compiled.h"
#include "zel/calcvalue.h"
#include "zel/comhook.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"
#include "zel/zelexec.h"
#include "zel/zelmodule.h"

// Carries out the statements that hand their work to something else: installed functions, other
// modules, the calculator, the message line, the database, reports and middleware.
// zel_stmt_handler picks a handler by statement type; the handler reads its text at
// context->cursor and returns 0 or an error code, with context->error_position at the offending
// place where that is known. A status or value goes through zel_retcode_store or
// zel_retvalue_store, which act only while an earlier retvar has left a target in the context. The
// parsing helpers at the end move the cursor only on success, so a handler can call them one after
// another.
AppHook app_hook = nullptr;

namespace {
ZelComArgsHooks g_com_args_hooks;
}  // namespace

// Both hooks are replaced together. A null one makes com_arguments go straight on to app_hook.
void zel_set_com_args_hooks(ZelComArgsFunction receive, ZelComArgsFunction give_back) {
    g_com_args_hooks = {receive, give_back};
}

const ZelComArgsHooks& zel_com_args_hooks() { return g_com_args_hooks; }

namespace {

// The status-line attribute of msg d_msg.
constexpr int kStatusAttribute = 7;
// The code tpi passes to the middleware hook.
constexpr int kTpiCode = 100;
// Operations of the application hook.
constexpr int kAppReceiveArgs = 1;
// Sent by return_args and also by h_service_return, which offers its text to the application
// before the middleware.
constexpr int kAppReturnArgs = 2;
constexpr int kAppRaise = 22;
// h_log may send this twice: first with a null text to ask whether the application takes log
// messages, then with the message itself.
constexpr int kAppLog = 23;

// Builds the item of a parsed target for writing; false when nothing matches.
bool target_ref(const ZelExecContext* context, const ItemRefParse* parse, ItemRef* ref) {
    // Works on a copy because the target kept by retvar is built again at each later store. The
    // substring is dropped so that the reference covers the whole item; h_cat applies the
    // substring itself to the text it reads back.
    ItemRefParse copy = *parse;
    copy.substring_start = 0;
    copy.substring_length = 0;
    copy.result = nullptr;
    fld_ref_init(ref);
    return fld_ref_build_zel(&copy, ref, zel_context_occurrence(context), REF_WRITE) != nullptr;
}

// Stores a value in the form of its own type, so numbers reach the item as numbers and not as text
// made here. A target that cannot be built is skipped silently, and a value of another type leaves
// the item as it was.
void stmt_store_value(const ZelExecContext* context, const ItemRefParse* parse, const CalcValue* value) {
    ItemRef ref;
    if (!target_ref(context, parse, &ref)) return;
    switch (calc_type(value)) {
        case CALC_STRING:
        case CALC_FIELD_TEXT: fld_ref_put(&ref, value->v.text != nullptr ? value->v.text : ""); break;
        case CALC_DOUBLE: fld_ref_put_double(&ref, value->v.real, nullptr); break;
        case CALC_INTEGER:
        case CALC_LOGICAL: fld_ref_put_long(&ref, value->v.integer); break;
        default: break;
    }
    fld_ref_free(&ref, 0);
}

// True when text begins with word, in any case.
bool begins_with(const char* text, const char* word) {
    // Only the first n characters are compared, so the text may go on directly after the word
    // without a blank.
    const size_t n = std::strlen(word);
    return txt_strnicmp(text, word, static_cast<int>(n)) == 0;
}

// The text of a message statement: the whole text is one value expression,
// as a string. Blanks separate tokens, and two values side by side are joined
// (as after colon expansion, "Count: " 5), so nothing of the text is dropped.
int message_text(ZelExecContext* context, std::string* out) {
    CalcValue value{};
    value.type = CALC_STRING;
    const char* start = context->cursor;
    int position = 0;
    const int result = calc_eval_value(&value, zel_context_field(context), zel_context_occurrence(context),
                                       &context->cursor, CALC_OPT_CONCAT, &position);
    // Both 0 and 1 count as a successful evaluation; any other result is an error code.
    if (result != 0 && result != 1) {
        calc_value_free(&value);
        // The position counts from where the text began, hence the saved start: the evaluation is
        // given the cursor itself and may have moved it.
        context->error_position = start + position;
        return result;
    }
    if (const int error = zel_text_rest_check(context); error != 0) {
        calc_value_free(&value);
        return error;
    }
    // The text is copied before the value is freed. A result that is not text, or has none, gives
    // an empty message.
    out->assign((calc_type(&value) & CALC_TEXT_TYPES) != 0 && value.v.text != nullptr ? value.v.text : "");
    calc_value_free(&value);
    return 0;
}

// Calls the middleware hook with a statement's code and text: its answer is
// stored; a non-zero answer ends the procedure with that value, and a negative
// one is the handler's error too.
int middleware_call(ZelExecContext* context, int code, const char* text) {
    // Without a hook nothing is stored and the procedure goes on to the error. With one, an answer
    // of 3 is stored and ends the procedure with 3 while the handler returns 0; an answer of -2
    // does the same and is returned as the error too.
    if (os_hooks.middleware == nullptr) return ZEL_E_NO_HANDLER;
    const int answer = os_hooks.middleware(code, const_cast<char*>(text));
    zel_retcode_store(context, answer);
    if (answer != 0) zel_exec_end(context, answer);
    return answer < 0 ? answer : 0;
}

// ---- Handlers ---------------------------------------------------------------------------

int h_system(ZelExecContext* context, int wait) {
    // The whole remaining text is the command. system and shell differ only in the wait flag
    // passed here.
    zel_retcode_store(context, sm_shell(context->cursor, wait));
    return 0;
}
int h_system_nowait(ZelExecContext* context) { return h_system(context, 0); }
int h_shell(ZelExecContext* context) { return h_system(context, 1); }

int h_atch(ZelExecContext* context) {
    const char* text = context->cursor;
    if (*text == '\0') return ZEL_E_EMPTY;
    // The function name runs to the first white space and the rest is its contents argument:
    // "check abc" gives the name "check" and the contents "abc".
    size_t length = 0;
    while (text[length] != '\0' && !std::isspace(static_cast<unsigned char>(text[length]))) ++length;
    const std::string name(text, length);
    std::string rest = txt_skip_blanks(text + length);
    ZelFrame* frame = context->frame;
    const uint8_t saved_reason = frame->reason_flags;
    // A frame with no reason flags calls the function with the default reason.
    const int reason = saved_reason == 0 ? ZEL_REASON_DEFAULT : saved_reason;
    // With no contents in the text, the call's second argument stands in, unless the frame has the
    // default reason. Arguments that are still pending numbers need their digits written first; if
    // that fails the frame has no arguments left, so the pointer and the count are tested again
    // afterwards.
    if (saved_reason != ZEL_REASON_DEFAULT && rest.empty() && frame->argument_count >= 2 &&
        zel_frame_argument_texts(frame) && frame->arguments != nullptr && frame->argument_count >= 2) {
        rest = frame->arguments[1];
    }
    // The contents argument is a field's 256-byte buffer to a field function.
    std::vector<char> contents(rest.size() + 1 > 256 ? rest.size() + 1 : 256, '\0');
    // The copy includes the zero byte. Ten characters of contents still get a 256-byte buffer,
    // while 300 characters get 301 bytes.
    std::memcpy(contents.data(), rest.c_str(), rest.size() + 1);
    InstalledFunction* entry = ufn_lookup(IK_FIELD_FUNCS, name.c_str());
    if (entry == nullptr) return ZEL_E_EMPTY;
    // The order of the words is fixed: field number, contents, occurrence, reason.
    const UfnWord record[4] = {frame->context_field, reinterpret_cast<UfnWord>(contents.data()),
                               frame->context_occurrence, reason};
    // The frame carries the effective reason while the function runs. The saved value goes back
    // right after the call, so a later statement of the same frame sees the flags it would have
    // seen without this one.
    frame->reason_flags = static_cast<uint8_t>(reason);
    const intptr_t result = ufn_call(IK_FIELD_FUNCS, entry, 0, record);
    frame->reason_flags = saved_reason;
    zel_retcode_store(context, static_cast<int>(result));
    return 0;
}

// True when the text is a name directly followed by "(": an expression.
bool is_expression_call(const char* text) {
    const char* p = text;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
    // "f(1)" is an expression, while "f (1)" and "(x)" are not: at least one name character must
    // come first and the parenthesis must follow without a blank.
    return p != text && *p == '(';
}

// Calls text as a module or procedure call (a module is loaded quietly) and
// keeps what it returns as the statement's return value. 0 or the call's error.
int call_text_run(ZelExecContext* context, const char* text) {
    CalcValue value{};
    // The type is an input here: it asks for a string and passes on whether the statement's text
    // has already been expanded, so that it is not expanded again.
    value.type = CALC_STRING | (context->expanded ? CALC_NO_EXPAND : 0);
    if (zel_call_text(text, &value, ZEL_LOAD_QUIET, 0, 0, 0, 0) != 0) {
        // A failed call leaves its error code in the value as an integer. Anything else in the
        // value is reported as lack of memory.
        const int error = calc_type(&value) == CALC_INTEGER ? value.v.integer : ZEL_E_MEMORY;
        calc_value_free(&value);
        return error;
    }
    zel_retvalue_store(context, &value);
    calc_value_free(&value);
    return 0;
}

// Tries three readings in order: a name directly followed by "(" is evaluated as an expression,
// then an installed control function is looked up, and what remains is called as a module or
// procedure. The first two take precedence over a module of the same name, so changing the order
// changes what existing calls reach.
int h_call(ZelExecContext* context) {
    const char* text = context->cursor;
    if (*text == '\0') return ZEL_E_EMPTY;
    if (std::strlen(text) > static_cast<size_t>(ZEL_CALL_TEXT_MAX)) return ZEL_E_TOO_LONG;
    CalcValue value{};
    if (is_expression_call(text)) {
        int position = 0;
        int result = 0;
        // Without a return variable the call's result is read by no one.
        if (context->return_target == nullptr) value.type = CALC_UNREAD;
        // The statement's compiled form, made once, runs the call as the
        // general path below does; it takes the text to its end or is not
        // made, so nothing is left over then.
        if (!context->expanded && context->frame->statement != nullptr &&
            calc_compiled_value(&context->frame->statement->compiled, text, 0, 0, &value, &result, &position)) {
            if (result != 0 && result != 1) {
                calc_value_free(&value);
                context->error_position = text + position;
                return result;
            }
            // The compiled form covers the whole text, so the cursor moves to its end, where the
            // general path also finishes.
            context->cursor = text + std::strlen(text);
            zel_retvalue_store(context, &value);
            calc_value_free(&value);
            return 0;
        }
        // The general path does not get the unread mark, so the value starts as an ordinary one
        // whether or not the compiled form was tried.
        value.type &= ~CALC_UNREAD;
        // Field and occurrence are 0 here, as in the compiled call above, and not those of the
        // context.
        result = calc_eval_value(&value, 0, 0, &context->cursor, 0, &position);
        if (result != 0 && result != 1) {
            calc_value_free(&value);
            context->error_position = text + position;
            return result;
        }
        // Text after the closing parenthesis is an error, even though the call itself has already
        // run by then.
        if (const int error = zel_text_rest_check(context); error != 0) {
            calc_value_free(&value);
            return error;
        }
        zel_retvalue_store(context, &value);
        calc_value_free(&value);
        return 0;
    }
    InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, text);
    // An entry that is not in state 0 or has no function is passed over, and the text is then
    // tried as a module or procedure.
    if (entry != nullptr && entry->state == 0 && entry->function != nullptr) {
        if (context->expanded) entry->flags |= IF_NO_COLON_EXPAND;
        // The entry's flags say what the function returns, which decides how it must be called.
        // Text is tested before double, and without either flag the result is an integer cut to 32
        // bits.
        if ((entry->flags & IF_RETURNS_TEXT) != 0) {
            calc_value_set_string(&value, ufn_call_string(IK_CONTROL_FUNCS, entry, 0, text));
        } else if ((entry->flags & IF_RETURNS_DOUBLE) != 0) {
            calc_value_set_double(&value, ufn_call_double(IK_CONTROL_FUNCS, entry, 0, text));
        } else {
            calc_value_set_integer(&value, static_cast<int32_t>(ufn_call(IK_CONTROL_FUNCS, entry, 0, text)));
        }
        zel_retvalue_store(context, &value);
        calc_value_free(&value);
        return 0;
    }
    return call_text_run(context, text);
}

// Unlike call, this goes directly to the module search without trying an expression or an
// installed function.
int h_zel(ZelExecContext* context) {
    const char* text = context->cursor;
    if (std::strlen(text) > static_cast<size_t>(ZEL_CALL_TEXT_MAX)) return ZEL_E_TOO_LONG;
    return call_text_run(context, text);
}

int h_load(ZelExecContext* context) { return sm_zelload(context->cursor); }
int h_public(ZelExecContext* context) { return sm_zelpublic(context->cursor); }
int h_unload(ZelExecContext* context) { return sm_zelunload(context->cursor); }

// Joins the values and writes them into the target, either after its present text or over the
// substring that the target names. Target and values are both parsed before the item is read or
// written, so an error in either leaves it unchanged.
int h_cat(ZelExecContext* context) {
    ItemRefParse parse{};
    if (const int error = zel_ref_target_parse(context, &parse, 0); error != 0) return error;
    char values[REF_VALUE_MAX + 1];
    int length = 0;
    if (const int error = zel_values_concat(context, values, REF_VALUE_MAX, &length); error != 0) return error;
    ItemRef ref;
    if (!target_ref(context, &parse, &ref)) return ZEL_E_REFERENCE;
    char current[REF_VALUE_MAX + 1];
    // A failed read counts as empty text, and the values are then stored as if the item had been
    // empty.
    int current_length = fld_ref_get_text(current, &ref);
    if (current_length < 0) current_length = 0;
    std::string text(current, static_cast<size_t>(current_length));
    // Substring starts count from 1, and without one the values are appended. With the text
    // "abcdef", start 3, length 2 and the values "XYZ", start becomes 2 and limit 2, so two
    // characters are replaced and the result is "abXYef".
    const size_t start = parse.substring_start > 0 ? static_cast<size_t>(parse.substring_start - 1) : text.size();
    size_t limit = parse.substring_start > 0 && parse.substring_length > 0 ? static_cast<size_t>(parse.substring_length)
                                                                          : static_cast<size_t>(REF_VALUE_MAX);
    int result = 0;
    // A start at or past the largest value length stores nothing and is not an error.
    if (start < static_cast<size_t>(REF_VALUE_MAX)) {
        // Keeps start + copied within REF_VALUE_MAX. The test above guarantees that this unsigned
        // subtraction does not wrap.
        if (limit > REF_VALUE_MAX - start) limit = REF_VALUE_MAX - start;
        const size_t copied = static_cast<size_t>(length) < limit ? static_cast<size_t>(length) : limit;
        // A substring beyond the present end is reached with blanks, since replace needs a start
        // inside the text. Writing "X" at start 5 of "ab" first pads to five characters and then
        // gives "ab  X".
        if (text.size() < start + copied) text.resize(start + copied, ' ');
        text.replace(start, copied, values, copied);
        result = fld_ref_put(&ref, text.c_str()) < 0 ? ZEL_E_REFERENCE : 0;
    }
    fld_ref_free(&ref, 0);
    return result;
}

// Stores the length of the joined values. They are gathered in a buffer of ZEL_TEXT_MAX
// characters, so the count stops at that limit. The target may not be a substring.
int h_length(ZelExecContext* context) {
    ItemRefParse parse{};
    if (const int error = zel_ref_target_parse(context, &parse, 1); error != 0) return error;
    std::vector<char> values(ZEL_TEXT_MAX + 1);
    int length = 0;
    if (const int error = zel_values_concat(context, values.data(), ZEL_TEXT_MAX, &length); error != 0) return error;
    ItemRef ref;
    if (!target_ref(context, &parse, &ref)) return ZEL_E_REFERENCE;
    const int result = fld_ref_put_long(&ref, length) < 0 ? ZEL_E_REFERENCE : 0;
    fld_ref_free(&ref, 0);
    return result;
}

int h_math(ZelExecContext* context) {
    int position = 0;
    // The compiled form is kept with the statement and used again by later runs, so only text that
    // was not changed by expansion may use it.
    if (!context->expanded && context->frame->statement != nullptr) {
        int error = 0;
        // A false return means that no compiled form could be used, and the text is then evaluated
        // below. A true return means the assignment was attempted, so its error is final and must
        // not lead to a second evaluation.
        if (calc_compiled_assign(&context->frame->statement->compiled, context->cursor, zel_context_field(context),
                                 zel_context_occurrence(context), &error, &position)) {
            if (error != 0) context->error_position = context->cursor + position;
            return error;
        }
    }
    const int error =
        calc_math_edit(zel_context_field(context), zel_context_occurrence(context), context->cursor, &position);
    if (error != 0) context->error_position = context->cursor + position;
    return error;
}

int h_retvar(ZelExecContext* context) {
    // The old target goes first, so an empty retvar switches storing off, and one with an error
    // leaves no target either.
    sm_ffree(context->return_target);
    context->return_target = nullptr;
    if (*context->cursor == '\0') return 0;
    ItemRefParse parse{};
    // The last argument refuses a substring. This matters because target_ref drops substrings, and
    // a stored status would overwrite the whole item.
    if (const int error = zel_ref_target_parse(context, &parse, 1); error != 0) return error;
    if (const int error = zel_text_rest_check(context); error != 0) return error;
    // The context owns this copy until the next retvar frees it.
    auto* target = static_cast<ItemRefParse*>(sm_fmalloc(sizeof(ItemRefParse)));
    if (target == nullptr) return ZEL_E_MEMORY;
    *target = parse;
    target->result = nullptr;
    context->return_target = target;
    return 0;
}

using MessageShow = void (*)(const char* text);

// The text is evaluated and checked to its end before show runs, so a statement in error displays
// nothing.
int message_statement(ZelExecContext* context, MessageShow show) {
    std::string text;
    if (const int error = message_text(context, &text); error != 0) return error;
    show(text.c_str());
    return 0;
}

void show_status_line(const char* text) {
    sm_d_msg_line(text, kStatusAttribute);
    sm_m_flush();
}
// The background status text keeps the attribute it has (C code may have set it).
void show_background(const char* text) {
    int attr = 0;
    msgl_background(&attr);
    sm_setbkstat(text, attr);
}

int h_d_msg(ZelExecContext* context) { return message_statement(context, show_status_line); }
int h_emsg(ZelExecContext* context) { return message_statement(context, sm_emsg); }
int h_err_reset(ZelExecContext* context) { return message_statement(context, sm_err_reset); }
int h_qui_msg(ZelExecContext* context) { return message_statement(context, sm_qui_msg); }
int h_quiet(ZelExecContext* context) { return message_statement(context, sm_quiet_err); }
int h_setbkstat(ZelExecContext* context) { return message_statement(context, show_background); }

// Works in two ways. With only a question, a "no" closes the open blocks; with a target after the
// question, the answer is stored there and the blocks are left alone. A "!" between the two
// reverses the answer in both cases.
int h_query(ZelExecContext* context) {
    std::vector<char> question(ZEL_TEXT_MAX + 1);
    const char* start = context->cursor;
    const int length = txt_parse_value_arg(&context->cursor, question.data(), ZEL_TEXT_MAX, zel_context_field(context),
                                           zel_context_occurrence(context));
    if (length < 0) {
        context->error_position = start;
        return ZEL_E_REFERENCE;
    }
    // The returned length may exceed the room that was given, so the zero byte is placed at the
    // limit at the latest.
    question[static_cast<size_t>(length < ZEL_TEXT_MAX ? length : ZEL_TEXT_MAX)] = '\0';
    bool yes = sm_query_msg(question.data()) == 'y';
    context->cursor = txt_skip_blanks(context->cursor);
    if (*context->cursor == '!') {
        yes = !yes;
        context->cursor = txt_skip_blanks(context->cursor + 1);
    }
    if (*context->cursor == '\0') {
        if (!yes) zel_blocks_close();
        return 0;
    }
    ItemRefParse parse{};
    if (const int error = zel_ref_target_parse(context, &parse, 0); error != 0) return error;
    ItemRef ref;
    if (!target_ref(context, &parse, &ref)) return ZEL_E_REFERENCE;
    const MsgDerived* derived = msg_derived();
    // The stored letter comes from the message table's yes and no characters, not from the 'y'
    // that the query returned.
    const char answer[2] = {yes ? derived->yes : derived->no, '\0'};
    const int result = fld_ref_put(&ref, answer) < 0 ? ZEL_E_REFERENCE : 0;
    fld_ref_free(&ref, 0);
    return result;
}

int database_statement(ZelExecContext* context, int request) {
    int answer = 0;
    // An error of the call itself is returned without touching the retvar target. An answer is
    // stored instead, and a non-zero one ends the procedure with that value; unlike in
    // middleware_call, a negative answer is not returned as an error.
    if (const int error = zel_db_statement(request, context->cursor, &answer); error != 0) return error;
    zel_retcode_store(context, answer);
    if (answer != 0) zel_exec_end(context, answer);
    return 0;
}
int h_sql(ZelExecContext* context) { return database_statement(context, ZEL_DBI_SQL); }
int h_dbms(ZelExecContext* context) { return database_statement(context, ZEL_DBI_DBMS); }

int h_flush(ZelExecContext*) {
    sm_flush();
    return 0;
}

int report_statement(ZelExecContext* context, int which) {
    if (rw_event_hook == nullptr) return ZEL_E_NO_REPORTS;
    // The second argument tells the hook which statement asked: 0 for rwrun, 1 for runreport.
    zel_retcode_store(context, rw_event_hook(RW_EV_RUN, which, const_cast<char*>(context->cursor)));
    return 0;
}
int h_rwrun(ZelExecContext* context) { return report_statement(context, 0); }
int h_runreport(ZelExecContext* context) { return report_statement(context, 1); }

int h_send(ZelExecContext* context) {
    int position = 0;
    const int error = bnd_send_at(context->cursor, &position);
    if (error != 0) context->error_position = context->cursor + position;
    return error;
}

// The first word decides who receives. Arguments are offered to the application and then to the
// middleware, messages go to the middleware alone, and other text is a bundle receive.
int h_receive(ZelExecContext* context) {
    const char* text = context->cursor;
    if (begins_with(text, "ARGUMENTS") || begins_with(text, "ARGS")) {
        if (app_hook != nullptr) {
            const int answer = app_hook(kAppReceiveArgs, 0, const_cast<char*>(text));
            // 1 means that the application took the request and a negative answer is its error.
            // Any other answer passes the request on to the middleware.
            if (answer == 1) return 0;
            if (answer < 0) return answer;
        }
        return middleware_call(context, ZS_RECEIVE, text);
    }
    if (begins_with(text, "MESSAGE") || begins_with(text, "MSGS")) return middleware_call(context, ZS_RECEIVE, text);
    int position = 0;
    const int error = bnd_receive_at(text, &position);
    if (error != 0) context->error_position = text + position;
    return error;
}

// The text of receive_args and return_args without a leading "ARGUMENTS" or
// "ARGS".
const char* arguments_text(const char* text) {
    if (begins_with(text, "ARGUMENTS")) return txt_skip_blanks(text + 9);
    if (begins_with(text, "ARGS")) return txt_skip_blanks(text + 4);
    return text;
}

int com_arguments(ZelExecContext* context, ZelComArgsFunction com, int operation) {
    const char* text = arguments_text(context->cursor);
    // The com hook comes first and has done the work only when it answers 1; any other answer,
    // even a negative one, falls through to the application hook.
    if (com != nullptr && com(text) == 1) return 0;
    if (app_hook == nullptr) return ZEL_E_NO_HANDLER;
    const int answer = app_hook(operation, 0, const_cast<char*>(text));
    // 1 is the hook's sign of success and becomes 0; other answers are returned unchanged.
    return answer == 1 ? 0 : answer;
}
int h_receive_args(ZelExecContext* context) { return com_arguments(context, zel_com_args_hooks().receive, kAppReceiveArgs); }
int h_return_args(ZelExecContext* context) { return com_arguments(context, zel_com_args_hooks().give_back, kAppReturnArgs); }

int h_raise_exception(ZelExecContext* context) {
    if (app_hook == nullptr) return ZEL_E_NO_HANDLER;
    const int answer = app_hook(kAppRaise, 0, const_cast<char*>(context->cursor));
    if (answer == 1) {
        // Only an exception that the hook accepted closes the open blocks; otherwise they stay and
        // the hook's answer is returned.
        zel_blocks_close();
        return 0;
    }
    return answer;
}

int h_middleware(ZelExecContext* context) {
    // One handler serves many statement types, so the type is read back from the running
    // statement. It is also the code the hook receives, except for tpi.
    const int type = context->frame->statement->type;
    return middleware_call(context, type == ZS_TPI ? kTpiCode : type, context->cursor);
}

int h_log(ZelExecContext* context) {
    const char* text = context->cursor;
    // Without middleware the application gets the message unasked. With both installed it is asked
    // first, and the middleware gets the statement unless the answer is 1.
    if (app_hook != nullptr && (os_hooks.middleware == nullptr || app_hook(kAppLog, 0, nullptr) == 1)) {
        std::string message;
        if (const int error = message_text(context, &message); error != 0) return error;
        app_hook(kAppLog, 0, message.data());
        return 0;
    }
    // The middleware receives the statement's text unevaluated, whereas the application gets the
    // evaluated message.
    return middleware_call(context, ZS_LOG, text);
}

int h_service_return(ZelExecContext* context) {
    // Any answer but 1, including a negative one, sends the statement on to the middleware.
    if (app_hook != nullptr && app_hook(kAppReturnArgs, 0, const_cast<char*>(context->cursor)) == 1) return 0;
    return middleware_call(context, ZS_SERVICE_RETURN, context->cursor);
}

}  // namespace

// ---- Interface ------------------------------------------------------------------------------

ZelStatementHandler zel_stmt_handler(int type) {
    // The range covers types 50 to 73. log and service_return lie inside it but try the
    // application first, so they must be picked out before the common handler is returned.
    if (type == ZS_TPI || (type >= ZS_BROADCAST && type <= ZS_XA_ROLLBACK)) {
        if (type == ZS_LOG) return h_log;
        if (type == ZS_SERVICE_RETURN) return h_service_return;
        return h_middleware;
    }
    switch (type) {
        case ZS_SYSTEM: return h_system_nowait;
        case ZS_SHELL: return h_shell;
        case ZS_ATCH: return h_atch;
        case ZS_CALL: return h_call;
        case ZS_ZEL: return h_zel;
        case ZS_LOAD: return h_load;
        case ZS_PUBLIC: return h_public;
        case ZS_UNLOAD: return h_unload;
        case ZS_CAT: return h_cat;
        case ZS_LENGTH: return h_length;
        case ZS_MATH:
        case 42: return h_math;
        case ZS_RETVAR: return h_retvar;
        // A plain msg type is treated like msg d_msg.
        case ZS_MSG:
        case ZS_MSG_D_MSG: return h_d_msg;
        case ZS_MSG_EMSG: return h_emsg;
        case ZS_MSG_ERR_RESET: return h_err_reset;
        case ZS_MSG_QUI_MSG: return h_qui_msg;
        case ZS_MSG_QUIET: return h_quiet;
        case ZS_MSG_SETBKSTAT: return h_setbkstat;
        case ZS_MSG_QUERY: return h_query;
        case ZS_SQL: return h_sql;
        case ZS_DBMS: return h_dbms;
        case ZS_FLUSH: return h_flush;
        case ZS_RWRUN: return h_rwrun;
        case ZS_RUNREPORT: return h_runreport;
        case ZS_SEND: return h_send;
        case ZS_RECEIVE: return h_receive;
        case ZS_RECEIVE_ARGS: return h_receive_args;
        case ZS_RETURN_ARGS: return h_return_args;
        case ZS_RAISE_EXCEPTION: return h_raise_exception;
        // Types without a handler here, such as ZS_IF or ZS_VARS, give null, which the caller must
        // check before calling.
        default: return nullptr;
    }
}

// Failing to store is not an error: without a target, or when the target matches nothing at this
// moment, the status is dropped and the statement goes on.
void zel_retcode_store(ZelExecContext* context, int status) {
    if (context == nullptr || context->return_target == nullptr) return;
    ItemRef ref;
    if (!target_ref(context, context->return_target, &ref)) return;
    fld_ref_put_long(&ref, status);
    fld_ref_free(&ref, 0);
}

void zel_retvalue_store(ZelExecContext* context, const CalcValue* value) {
    if (context == nullptr || context->return_target == nullptr) return;
    stmt_store_value(context, context->return_target, value);
}

// Joins the values from the cursor to the end of the text into out, which needs limit + 1 bytes.
// Values that do not fit are cut without an error. An empty list is an error, and the cursor moves
// only on success.
int zel_values_concat(ZelExecContext* context, char* out, int limit, int* length) {
    const char* p = txt_skip_blanks(context->cursor);
    *length = 0;
    out[0] = '\0';
    if (*p == '\0') {
        context->error_position = p;
        return ZEL_E_EMPTY;
    }
    int used = 0;
    while (*p != '\0') {
        const int room = limit - used;
        const char* start = p;
        // Once out is full, parsing goes on with no room, so later values are still checked and
        // the cursor still reaches the end of the text.
        char scratch[1];
        const int n = txt_parse_value_arg(&p, room > 0 ? out + used : scratch, room > 0 ? room : 0,
                                          zel_context_field(context), zel_context_occurrence(context));
        if (n < 0) {
            context->error_position = start;
            return ZEL_E_REFERENCE;
        }
        // A parse that consumed nothing would repeat forever, so it is an error.
        if (p == start) {
            context->error_position = start;
            return ZEL_E_REFERENCE;
        }
        // n may be larger than the room it was given. With limit 10, used 8 and a value of 5
        // characters, room is 2 and used becomes 10, never more.
        used += n < room ? n : (room > 0 ? room : 0);
        p = txt_skip_blanks(p);
        // The comma is optional: values separated by blanks alone are joined the same way. A comma
        // after the last value is accepted.
        if (*p == ',') p = txt_skip_blanks(p + 1);
    }
    out[used] = '\0';
    *length = used;
    context->cursor = p;
    return 0;
}

// Reports anything but blanks after the part already parsed. The cursor stays where it is, also on
// success.
int zel_text_rest_check(ZelExecContext* context) {
    const char* p = txt_skip_blanks(context->cursor);
    if (*p == '\0') return 0;
    context->error_position = p;
    return ZEL_E_EXCESS;
}

int zel_ref_target_parse(ZelExecContext* context, ItemRefParse* out, int plain) {
    const char* start = txt_skip_blanks(context->cursor);
    const char* cursor = start;
    int position = 0;
    *out = ItemRefParse{};
    const int error =
        calc_eval_item_ref(out, &cursor, zel_context_field(context), zel_context_occurrence(context), 0, &position);
    if (error != 0) {
        // The position is relative to the text after its leading blanks, so it is added to start
        // and not to context->cursor.
        context->error_position = start + position;
        return ZEL_E_REFERENCE;
    }
    // A caller that sets plain needs the whole item. substring_start counts from 1, so 0 means
    // that no substring was given.
    if (plain && out->substring_start != 0) {
        context->error_position = start;
        return ZEL_E_REFERENCE;
    }
    context->cursor = cursor;
    return 0;
}
