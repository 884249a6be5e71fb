// The @-functions of the calculator: the registry, the call of a registered
// function ('@name(argument)'), the built-in functions and the object
// resolvers that turn bare names into object ids.
//
// Built-ins, in registration order (which is also the order in which their
// resolvers are tried):
//   sum, length, id, obj, date, property   work on their argument values
//   zelvar, widget, global, screen, ldb    a name to an object id (and resolvers)
//   app                                    the application (resolver of "@ixo")
//   field_num, screen_num                  a number to a widget or screen id
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/textutil.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "sm_msgs.h"
#include "zel/calc_engine.h"
#include "zel/calcref.h"
#include "zel/zelcall.h"

namespace {

// Object kinds that @obj accepts.
constexpr int kObjKindComObject = 13;
constexpr int kObjKindComponent = 14;
// The object-id registry of the C interface, whose ids "@id(n)" texts carry.
constexpr int kCInterfaceRegistry = 0;
// Property error of a name that is a Zel variable rather than an object.
constexpr int kErrIsVariable = -3;
// The argument that @app accepts.
constexpr char kAppName[] = "@ixo";
// Zel variable lookups: locals and module variables, and globals.
constexpr int kZelLocalScope = 1;
constexpr int kZelGlobalScope = 2;

// One entry of the table. After a successful calc_function_register, function.name points into
// this entry's own name, so the two must stay together and the pointer has to be taken again
// whenever entries move.
struct Registered {
    std::string name;  // without its "@"
    CalcFunction function;
};

// The table is created on first use and is not deleted, so it can be reached from static
// constructors and destructors in other modules. Adding an entry can move the others, which
// invalidates pointers and references into it.
std::vector<Registered>& registry() {
    static auto* entries = new std::vector<Registered>();
    return *entries;
}

// See calc_function_generation.
uint64_t g_function_generation = 0;

// Holds each resolver once, in the order of first registration. calc_resolvers_run depends on that
// order to decide which meaning of a name wins.
std::vector<CalcObjectResolver>& resolvers() {
    static auto* list = new std::vector<CalcObjectResolver>();
    return *list;
}

// Makes result a reference record naming an object (type CALC_REFERENCE, or
// CALC_OBJECT_REF for @obj).
int set_object_result(CalcCall* call, ObjectId id, uint32_t type) {
    // The new record is obtained before the old result is released, so running out of memory
    // leaves the caller's result as it was.
    ItemRefParse* record = calc_ref_record_new();
    if (record == nullptr) return CALC_E_MEMORY;
    record->object_id = id;
    record->parser_marks = CALC_MARK_OBJECT;
    calc_value_free(call->result);
    call->result->v.ref = record;
    call->result->type = type;
    return 0;
}

// The first argument as an integer; 0 or the error (recorded).
int function_integer_argument(CalcCall* call, int32_t* value) {
    // Exactly one argument is accepted. Both the missing argument and a wrong count are reported
    // as a bracket error without a position.
    CalcOperand* arg = call->arguments;
    if (arg == nullptr || call->argument_count != 1) return calc_fail(call->context, CALC_E_BRACKETS, nullptr);
    if (calc_resolve(call->context, arg, CALC_INTEGER) != 0) return call->context->error;
    if (int error = calc_to_integer(&arg->value); error != 0) return calc_fail(call->context, error, arg->position);
    *value = arg->value.v.integer;
    return 0;
}

// ---- Built-ins working on their arguments -------------------------------------------------

// Adds every occurrence holding data of a reference.
int sum_occurrences(CalcContext* c, CalcOperand* arg, double* total) {
    // Works on a copy with its result pointer cleared, so building the item does not change the
    // record that the operand still owns.
    ItemRefParse copy = *arg->value.v.ref;
    copy.result = nullptr;
    ItemRef item;
    fld_ref_init(&item);
    if (fld_ref_build_zel(&copy, &item, c->occurrence, REF_READ) == nullptr) {
        return calc_fail(c, CALC_E_REFERENCE, arg->position);
    }
    // The amount edit is looked up once for the item and then used to read the text of every
    // occurrence.
    const unsigned char* amount_edit = calc_item_attribute(&item, CALC_ATTR_AMOUNT_EDIT);
    int count = fld_ref_num_occurs(&item);
    int error = 0;
    char text[REF_VALUE_MAX + 1];
    // Occurrences count from 1. A failed seek ends the sum quietly with what was added so far,
    // while an unreadable number sets error, which ends the loop but still reaches the release of
    // the item below.
    for (int k = 1; k <= count && error == 0; ++k) {
        if (fld_ref_seek(&item, k, REF_READ) == nullptr) break;
        fld_ref_get_text(text, &item);
        int32_t integer = 0;
        double real = 0;
        switch (calc_read_number(text, amount_edit, false, &integer, &real)) {
            case CALC_INTEGER: *total += integer; break;
            case CALC_DOUBLE: *total += real; break;
            default: error = calc_fail(c, CALC_E_MISMATCH, arg->position); break;
        }
    }
    fld_ref_free(&item, 0);
    return error;
}

// Adds up all arguments as a double. A reference to a whole field contributes all its occurrences,
// anything else one value: a field holding 1, 2 and 4 plus a second argument of 3 gives 10. With
// no arguments the result is 0.
int fn_sum(CalcCall* call) {
    CalcContext* c = call->context;
    double total = 0;
    for (CalcOperand* arg = call->arguments; arg != nullptr; arg = arg->next_arg) {
        if (calc_is_reference(arg) && !calc_check_only(c)) {
            const ItemRefParse* record = arg->value.v.ref;
            // A subscript, a substring or the empty mark means that one particular value was asked
            // for, so such a reference takes the ordinary path below instead of being spread over
            // its occurrences.
            bool whole = (record->subscript_flags & REF_SUB_PRESENT) == 0 && record->substring_start == 0 &&
                         (record->parser_marks & CALC_MARK_EMPTY) == 0;
            if (whole) {
                if (sum_occurrences(c, arg, &total) != 0) return c->error;
                continue;
            }
        }
        // During a check-only pass whole references come through here too, so that they are still
        // resolved and type-checked without reading their occurrences.
        if (calc_resolve(c, arg, CALC_DOUBLE) != 0) return c->error;
        if (int error = calc_to_double(&arg->value); error != 0) return calc_fail(c, error, arg->position);
        total += arg->value.v.real;
    }
    calc_value_set_double(call->result, calc_check_only(c) ? 0 : total);
    return 0;
}

// Adds the lengths in bytes of all arguments after converting them to strings: "ab" and "cde" give
// 5, and an empty argument list gives 0. Characters that take several bytes count once for each
// byte.
int fn_length(CalcCall* call) {
    CalcContext* c = call->context;
    int32_t total = 0;
    for (CalcOperand* arg = call->arguments; arg != nullptr; arg = arg->next_arg) {
        if (calc_resolve(c, arg, CALC_STRING) != 0) return c->error;
        if (int error = calc_to_string(&arg->value); error != 0) return calc_fail(c, error, arg->position);
        total += static_cast<int32_t>(std::strlen(arg->value.v.text));
    }
    calc_value_set_integer(call->result, total);
    return 0;
}

// @id and @obj take the id by which the C interface and the "@id(n)" texts
// name an object, and the reference carries the same object's id in the
// calculator's registry.
int fn_id(CalcCall* call) {
    int32_t id = 0;
    if (function_integer_argument(call, &id) != 0) return call->context->error;
    // A check-only pass needs just the type of the result, so id 1 serves as a placeholder and no
    // registry is consulted.
    if (calc_check_only(call->context)) return set_object_result(call, 1, CALC_REFERENCE);
    const ObjectId own = pr_id_convert(CALC_ID_REGISTRY, kCInterfaceRegistry, id);
    if (own <= 0) return calc_fail(call->context, CALC_E_OBJECT, nullptr);
    return set_object_result(call, own, CALC_REFERENCE);
}

int fn_obj(CalcCall* call) {
    int32_t id = 0;
    if (function_integer_argument(call, &id) != 0) return call->context->error;
    if (calc_check_only(call->context)) return set_object_result(call, 1, CALC_OBJECT_REF);
    // The kind is checked on the node in the C interface registry, where the caller's id is valid,
    // before the id is converted. An object of another kind fails with the same error as an
    // unknown id.
    const ObjIdNode* node = pr_id_find(kCInterfaceRegistry, id);
    if (node == nullptr || (node->kind != kObjKindComObject && node->kind != kObjKindComponent)) {
        return calc_fail(call->context, CALC_E_OBJECT, nullptr);
    }
    const ObjectId own = pr_id_convert(CALC_ID_REGISTRY, kCInterfaceRegistry, id);
    if (own <= 0) return calc_fail(call->context, CALC_E_OBJECT, nullptr);
    return set_object_result(call, own, CALC_OBJECT_REF);
}

// The date edit (attribute 45, else 46) and the value of the field a reference
// names, into edit and text; false when the field has no date edit.
bool reference_date_edit(CalcContext* c, const ItemRefParse* record, std::string* edit, std::string* text) {
    // The substring is cleared in the copy because a date edit describes the complete field value,
    // not a part of it.
    ItemRefParse copy = *record;
    copy.result = nullptr;
    copy.substring_start = 0;
    copy.substring_length = 0;
    ItemRef item;
    fld_ref_init(&item);
    if (fld_ref_build_zel(&copy, &item, c->occurrence, REF_READ) == nullptr) return false;
    char value[REF_VALUE_MAX + 1];
    // The value is stored before the edit is looked up, so text can be filled even when the
    // function returns false. fn_date overwrites both strings in that case.
    fld_ref_get_text(value, &item);
    *text = value;
    // The system date edit takes precedence. The user date edit is asked for only when the first
    // is absent.
    const unsigned char* attribute = calc_item_attribute(&item, CALC_ATTR_SYSTEM_DATE);
    if (attribute == nullptr) attribute = calc_item_attribute(&item, CALC_ATTR_USER_DATE);
    fld_ref_free(&item, 0);
    if (attribute == nullptr) return false;
    const char* data = reinterpret_cast<const char*>(attribute + 2);
    // The first byte counts the two leading bytes as well as the text: a value of 10 leaves at
    // most 8 bytes of edit. A count of 2 or less gives an empty edit, and a zero byte ends the
    // text early.
    size_t length = attribute[0] > 2 ? attribute[0] - 2u : 0;
    *edit = std::string(data, strnlen(data, length));
    return true;
}

// Turns a date into its day number, an integer. The argument is either a field read with its own
// date edit or a string in the default format.
int fn_date(CalcCall* call) {
    CalcContext* c = call->context;
    CalcOperand* arg = call->arguments;
    if (arg == nullptr || call->argument_count != 1) return calc_fail(c, CALC_E_BRACKETS, nullptr);
    if (calc_check_only(c)) {
        // The argument is resolved only to find errors in it. The return value comes from the
        // context, which holds such an error if there was one.
        calc_resolve(c, arg, CALC_STRING);
        calc_value_set_integer(call->result, 0);
        return c->error;
    }
    // A field with a date edit is read with that edit, anything else with the
    // default date format.
    std::string edit;
    std::string text;
    const ItemRefParse* record = calc_is_reference(arg) ? arg->value.v.ref : nullptr;
    // The tests run from left to right, so the field is opened only for a reference without a
    // substring. If it cannot be built or has no date edit, the default format is tried before any
    // error is raised.
    bool field_edit = record != nullptr && record->substring_start == 0 && reference_date_edit(c, record, &edit, &text);
    if (!field_edit) {
        edit = sm_msg_get(CALC_MSG_DATE_FORMAT);
        if (calc_resolve(c, arg, CALC_STRING) != 0) return c->error;
        if (int error = calc_to_string(&arg->value); error != 0) return calc_fail(c, error, arg->position);
        text = arg->value.v.text;
    }
    long day = calc_date_day_number(edit.c_str(), text.c_str());
    // A negative day is taken as an unreadable date. The upper bound matters where long is wider
    // than 32 bits, since the result is stored as int32_t.
    if (day < 0 || day > INT32_MAX) return calc_fail(c, CALC_E_DATE, arg->position);
    calc_value_set_integer(call->result, static_cast<int32_t>(day));
    return 0;
}

// Converts a property name to a reference that carries just the property id and its mark, with no
// object set here.
int fn_property(CalcCall* call) {
    CalcContext* c = call->context;
    CalcOperand* arg = call->arguments;
    if (arg == nullptr || call->argument_count != 1) return calc_fail(c, CALC_E_BRACKETS, nullptr);
    if (calc_resolve(c, arg, CALC_STRING) != 0) return c->error;
    if (int error = calc_to_string(&arg->value); error != 0) return calc_fail(c, error, arg->position);
    int property = pr_name_to_id(arg->value.v.text);
    if (property <= 0) return calc_fail(c, CALC_E_PROPERTY, arg->position);
    ItemRefParse* record = calc_ref_record_new();
    if (record == nullptr) return calc_fail(c, CALC_E_MEMORY, arg->position);
    record->property_id = property;
    record->parser_marks = CALC_MARK_PROPERTY;
    calc_value_free(call->result);
    call->result->v.ref = record;
    call->result->type = CALC_REFERENCE;
    return 0;
}

// ---- Resolvers and the functions that name objects ----------------------------------------

bool zel_variable_exists(const char* name, int scope) {
    // Without a lookup hook no variable is considered to exist, so the resolvers built on this
    // pass the name on to the next one.
    auto find = fld_item_hooks().zel_var_find;
    if (find == nullptr) return false;
    ItemRef item;
    fld_ref_init(&item);
    bool found = find(&item, name, 0, scope) != nullptr;
    fld_ref_free(&item, 0);
    return found;
}

// Never yields an id. A found variable returns kErrIsVariable, which stops the search in
// calc_resolvers_run and tells its caller that the name is not an object.
int resolve_zelvar(const char* name, ObjectId, int) {
    return zel_variable_exists(name, kZelLocalScope) ? kErrIsVariable : PR_E_OBJECT;
}
int resolve_widget(const char* name, ObjectId screen, int flags) { return pr_id_widget_name(flags, screen, name); }
int resolve_global(const char* name, ObjectId, int) {
    return zel_variable_exists(name, kZelGlobalScope) ? kErrIsVariable : PR_E_OBJECT;
}
// Screens are looked up only for unqualified names, because a screen cannot be inside the screen
// given as qualifier. The same rule holds for the ldb and application resolvers.
int resolve_screen(const char* name, ObjectId screen, int flags) {
    return screen != 0 ? PR_E_OBJECT : pr_id_screen_name(flags, name, 0);
}
int resolve_ldb(const char* name, ObjectId screen, int flags) {
    return screen != 0 ? PR_E_OBJECT : pr_id_ldb_screen(flags, name);
}
int resolve_app(const char* name, ObjectId screen, int flags) {
    return screen == 0 && txt_strnicmp(name, kAppName, -1) == 0 ? pr_id_app(flags) : PR_E_OBJECT;
}

// These handlers return the id, or a negative error, and leave call->result alone.
// calc_reduce_at_call builds the reference from the returned id. Except for fn_app, they can rely
// on their argument being present because it has checked the count.
int fn_zelvar(CalcCall* call) { return resolve_zelvar(call->text, call->qualifier, CALC_ID_REGISTRY); }
int fn_widget(CalcCall* call) { return resolve_widget(call->text, call->qualifier, CALC_ID_REGISTRY); }
int fn_global(CalcCall* call) { return resolve_global(call->text, call->qualifier, CALC_ID_REGISTRY); }
int fn_screen(CalcCall* call) { return resolve_screen(call->text, call->qualifier, CALC_ID_REGISTRY); }
int fn_ldb(CalcCall* call) { return resolve_ldb(call->text, call->qualifier, CALC_ID_REGISTRY); }
int fn_app(CalcCall* call) {
    if (call->qualifier != 0) return PR_E_OBJECT;
    return call->text == nullptr ? pr_id_app(CALC_ID_REGISTRY) : resolve_app(call->text, 0, CALC_ID_REGISTRY);
}
int fn_field_num(CalcCall* call) { return pr_id_widget_num(CALC_ID_REGISTRY, call->qualifier, call->integer); }
int fn_screen_num(CalcCall* call) {
    return call->qualifier != 0 ? PR_E_OBJECT : pr_id_screen_num(CALC_ID_REGISTRY, call->integer);
}

// The order decides which meaning a bare name gets: a local variable hides a widget of the same
// name, and a widget hides a global. CALC_FN_STACK entries fill call->result and return an error
// code, while the others return an object id.
const CalcFunction kBuiltins[] = {
    {"sum", fn_sum, nullptr, CALC_FN_STACK},
    {"length", fn_length, nullptr, CALC_FN_STACK},
    {"id", fn_id, nullptr, CALC_FN_STACK},
    {"obj", fn_obj, nullptr, CALC_FN_STACK},
    {"date", fn_date, nullptr, CALC_FN_STACK},
    {"property", fn_property, nullptr, CALC_FN_STACK},
    {"zelvar", fn_zelvar, resolve_zelvar, 0},
    {"widget", fn_widget, resolve_widget, 0},
    {"global", fn_global, resolve_global, 0},
    {"screen", fn_screen, resolve_screen, 0},
    {"ldb", fn_ldb, resolve_ldb, 0},
    {"app", fn_app, resolve_app, CALC_FN_OPTIONAL_ARG},
    {"field_num", fn_field_num, nullptr, CALC_FN_INTEGER_ARG},
    {"screen_num", fn_screen_num, nullptr, CALC_FN_INTEGER_ARG},
};

}  // namespace

// ---- Registry ------------------------------------------------------------------------------

int calc_function_register(const CalcFunction* entries, int count) {
    // Raised before anything changes, so a registration that fails partway also gets a new number.
    ++g_function_generation;
    try {
        for (int i = 0; i < count; ++i) {
            const CalcFunction& entry = entries[i];
            if (entry.name == nullptr || entry.handler == nullptr) continue;
            // A leading "@" is dropped, so "@sum" and "sum" are the same entry. Comparison is
            // case-sensitive.
            std::string name = entry.name[0] == '@' ? entry.name + 1 : entry.name;
            Registered* slot = nullptr;
            for (Registered& r : registry()) {
                if (r.name == name) slot = &r;
            }
            if (slot == nullptr) {
                registry().push_back(Registered{name, entry});
                slot = &registry().back();
            }
            // A name that exists already is replaced in place. A resolver of the replaced function
            // stays in the resolver list.
            slot->function = entry;
            slot->function.name = nullptr;  // the registry's copy of the name is used
            if (entry.resolver != nullptr) {
                bool known = false;
                for (CalcObjectResolver r : resolvers()) known = known || r == entry.resolver;
                if (!known) resolvers().push_back(entry.resolver);
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Growing the vector can move the strings, and short strings keep their characters inside the
    // object. The name pointers of all entries, old ones included, are therefore taken again.
    for (Registered& r : registry()) r.function.name = r.name.c_str();
    return 0;
}

// Expects the name without its "@". The pointer returned is into the table, so it must not be kept
// across a later registration.
const CalcFunction* calc_function_find(const char* name) {
    if (name == nullptr) return nullptr;
    // The name's length counted once: most entries differ in it.
    const std::string_view wanted(name);
    for (const Registered& r : registry()) {
        if (r.name.size() == wanted.size() && r.name == wanted) return &r.function;
    }
    return nullptr;
}

uint64_t calc_function_generation() { return g_function_generation; }

// Reports whether "length" still means the function above, since a registration under that name
// replaces it.
bool calc_length_is_builtin() {
    calc_functions_init();
    const CalcFunction* function = calc_function_find("length");
    return function != nullptr && function->handler == fn_length && (function->flags & CALC_FN_STACK) != 0;
}

// Does nothing once the table has an entry. It therefore has to run before other functions are
// registered, or the built-ins are left out.
void calc_functions_init() {
    if (registry().empty()) calc_function_register(kBuiltins, static_cast<int>(std::size(kBuiltins)));
}

// The first answer other than PR_E_OBJECT wins, be it an id or another error. Only PR_E_OBJECT
// lets the next resolver try.
int calc_resolvers_run(const char* name, ObjectId screen, int id_flags) {
    calc_functions_init();
    for (CalcObjectResolver resolver : resolvers()) {
        int id = resolver(name, screen, id_flags);
        if (id != PR_E_OBJECT) return id;
    }
    return PR_E_OBJECT;
}

// '@name(argument)' for a registered name.
int calc_reduce_at_call(CalcContext* c, CalcOperator* entry) {
    // The argument list lies on top of the function name, so it is popped first. Every exit goes
    // through finish, which receives both operands together with the operator entry.
    CalcOperand* args = calc_pop_operand(c);
    CalcOperand* name = calc_pop_operand(c);
    auto finish = [&](int error) { return calc_call_finish(c, entry, args, name, error); };
    if (args == nullptr || !calc_is_reference(name)) return finish(CALC_E_MISMATCH);
    // The +1 skips the "@" that the name in the expression carries and the table does not.
    const CalcFunction* function = calc_function_find(name->value.v.ref->name + 1);
    if (function == nullptr) return finish(CALC_E_REFERENCE);
    bool empty = (args->flags & OPND_EMPTY) != 0;
    // Empty brackets still produce an operand, marked OPND_EMPTY, so the count is forced to 0 and
    // handlers get a null argument list.
    int count = empty ? 0 : args->arg_count;

    // A screen qualifier right before the call: 'scr!@widget(x)'.
    ObjectId qualifier = 0;
    // With both operands popped, the top of the stack is whatever stood before the call: for
    // 'scr!@widget(x)' that is scr. It is only looked at here and stays on the stack with its
    // operator.
    if (c->operators != nullptr && c->operators->row == ROW_QUALIFIER && calc_is_reference(c->operands)) {
        if (calc_resolve_object(c, c->operands->value.v.ref, true, 0, &qualifier) != 0) return finish(c->error);
    }

    CalcValue result{};
    CalcCall call{c, empty ? nullptr : args, count, 0, nullptr, qualifier, &result};
    // These handlers check their own argument count. They write to a local result that replaces
    // the name operand's value on success only.
    if ((function->flags & CALC_FN_STACK) != 0) {
        int error = function->handler(&call);
        if (error != 0) {
            calc_value_free(&result);
            return finish(error);
        }
        calc_value_move(&name->value, &result);
        return finish(0);
    }

    if (count > 1 || (count == 0 && (function->flags & CALC_FN_OPTIONAL_ARG) == 0)) return finish(CALC_E_BRACKETS);
    // Declared outside the block because call.text points into it and must remain valid until the
    // handler has returned.
    std::string text;
    if (count == 1) {
        bool integer = (function->flags & CALC_FN_INTEGER_ARG) != 0;
        if (calc_resolve(c, args, integer ? CALC_INTEGER : CALC_STRING) != 0) return finish(c->error);
        int error = integer ? calc_to_integer(&args->value) : calc_to_string(&args->value);
        if (error != 0) {
            calc_fail(c, error, args->position);
            return finish(error);
        }
        if (integer) {
            call.integer = args->value.v.integer;
        } else {
            text = args->value.v.text;
            call.text = text.c_str();
        }
    }
    // In a check-only pass the handler is not called, and id 1 stands for whatever object would be
    // found.
    ObjectId id = 1;
    if (!calc_check_only(c)) {
        id = function->handler(&call);
        if (id < 0) return finish(pr_error_msg(id));
    }
    // The name operand's own record becomes the result. Resetting it first removes what was parsed
    // for "@name", so only the object id and its mark remain.
    ItemRefParse* record = name->value.v.ref;
    *record = ItemRefParse{};
    record->object_id = id;
    record->parser_marks = CALC_MARK_OBJECT;
    return finish(0);
}
