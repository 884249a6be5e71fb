// Calls inside expressions: 'name(arguments)' where the name is no registered
// @-function and the bracket is no substring. The name is looked up as a
// control function (kind 17, with the prototyped functions as fallback); an
// entry no list holds is a Zel procedure, called with every argument as a
// string (a whole number as its digits); an installed C function takes its arguments by the argument mask of
// its entry, strings and integers.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "screens/amount.h"
#include "screens/itemref.h"
#include "sm_install.h"
#include "zel/calc_engine.h"
#include "zel/calcref.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"
#include "zel/zelrec.h"

namespace {

// The largest magnitude of a double that an integer argument takes (truncated).
constexpr double kIntegerArgumentLimit = 2147483647.49;

bool is_null_name(const CalcOperand* node) {
    return (calc_type(&node->value) & CALC_REFERENCE_TYPES) != 0 && node->value.v.ref != nullptr &&
           node->value.v.ref->name_kind == REF_PARSE_NAME &&
           std::strcmp(node->value.v.ref->name, UFN_NULL_ARGUMENT) == 0;
}

// An argument as a string (type CALC_STRING; "@NULL" gives a null text).
int string_argument(CalcContext* c, CalcOperand* node, CalcValue* out) {
    if (is_null_name(node)) {
        calc_value_free(out);
        out->type = CALC_STRING;
        out->v.text = nullptr;
        return 0;
    }
    if (calc_resolve(c, node, CALC_STRING) != 0) return c->error;
    if (int error = calc_to_string(&node->value); error != 0) return calc_fail(c, error, node->position);
    calc_value_move(out, &node->value);
    return 0;
}

// An argument as an integer: integers and truth values as they are, doubles
// within range truncated, texts read after their amount punctuation is removed.
int integer_argument(CalcContext* c, CalcOperand* node, CalcValue* out) {
    if (calc_resolve(c, node, CALC_ANY_VALUE) != 0) return c->error;
    CalcValue* value = &node->value;
    int32_t integer = 0;
    switch (calc_type(value)) {
        case CALC_INTEGER:
        case CALC_LOGICAL: integer = value->v.integer; break;
        case CALC_DOUBLE:
            if (!(std::fabs(value->v.real) <= kIntegerArgumentLimit)) return calc_fail(c, CALC_E_BRACKETS, node->position);
            integer = static_cast<int32_t>(std::trunc(value->v.real));
            break;
        case CALC_FIELD_TEXT:
        case CALC_STRING: {
            std::string text = value->v.text;
            unsigned char edit[AMT_EDIT_SIZE];
            if (value->amount_edit != nullptr) calc_amount_edit_data(value->amount_edit, edit);
            fld_amount_strip(text.data(), value->amount_edit != nullptr ? edit : nullptr);
            integer = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
            break;
        }
        default: return calc_fail(c, CALC_E_BRACKETS, node->position);
    }
    calc_value_set_integer(out, integer);
    return 0;
}

// Calls a Zel procedure with the arguments as strings; its result is field text.
int call_procedure(CalcContext* c, const char* name, CalcOperand* args, int count, CalcValue* result, ZelCallSite* site) {
    // Calls with a few arguments keep their values on the stack.
    constexpr int kFewArguments = 8;
    // Only the values of the arguments given are cleared.
    CalcValue few[kFewArguments];
    std::vector<CalcValue> many;
    CalcValue* values = few;
    if (count > kFewArguments) {
        many.resize(static_cast<size_t>(count));
        values = many.data();
    } else {
        for (int k = 0; k < count; ++k) few[k] = CalcValue{};
    }
    CalcOperand* node = args;
    for (int k = 0; k < count && node != nullptr; ++k, node = node->next_arg) {
        if ((node->flags & OPND_EMPTY) == 0 && calc_double_is_digits(&node->value)) {
            // A whole number goes as the number; the call writes its digits,
            // which are the string it converts to.
            calc_value_move(&values[k], &node->value);
            continue;
        }
        if (string_argument(c, node, &values[k]) != 0) {
            for (int j = 0; j < count; ++j) calc_value_free(&values[j]);
            return c->error;
        }
        CalcValue& v = values[k];
        if (v.v.text == nullptr) calc_value_set_string(&v, "");
    }
    return calc_call_procedure_values(name, values, count, result, site, c->call_result_as_double);
}

// Calls an installed C function with the arguments its mask asks for.
int call_installed(CalcContext* c, const InstalledFunction* entry, CalcOperand* name, CalcOperand* args, int count,
                   CalcValue* result) {
    unsigned mask = entry->arg_mask != 0 ? entry->arg_mask : static_cast<unsigned>(ARG_MASK_RAW_TEXT);
    std::vector<CalcValue> values;
    if (mask == ARG_MASK_RAW_TEXT) {
        // The evaluated arguments are dropped: the function gets the call text.
        values.resize(1);
        std::string text(name->position, static_cast<size_t>(c->cursor - name->position));
        calc_value_set_string(&values[0], text.c_str());
    } else {
        if (mask > 127) return CALC_E_BRACKETS;
        int wanted = 0;
        while ((mask >> (wanted + 1)) != 0) ++wanted;
        values.resize(static_cast<size_t>(wanted));
        CalcOperand* node = args;
        for (int k = 0; k < wanted; ++k) {
            bool is_string = ((mask >> k) & 1u) != 0;
            CalcValue* out = &values[static_cast<size_t>(k)];
            int error = 0;
            if (node == nullptr || k >= count) {
                if (is_string) {
                    calc_value_set_string(out, "");
                } else {
                    calc_value_set_integer(out, 0);
                }
            } else {
                error = is_string ? string_argument(c, node, out) : integer_argument(c, node, out);
                node = node->next_arg;
            }
            if (error != 0) {
                for (CalcValue& v : values) calc_value_free(&v);
                return error;
            }
        }
    }
    // The function runs outside Zel.
    uint8_t saved_kind = 0;
    ZelFrame* frame = zel_current_frame;
    if (frame != nullptr) {
        saved_kind = frame->kind;
        frame->kind |= ZEL_FRAME_OUTSIDE;
    }
    InstalledFunction effective = *entry;
    effective.arg_mask = static_cast<unsigned char>(mask);
    int status = ufn_proto_call_value(&effective, result, values.data(), static_cast<int>(values.size()));
    if (frame != nullptr && frame == zel_current_frame) frame->kind = saved_kind;
    if (status != 0) {
        calc_value_free(result);
        return CALC_E_MEMORY;
    }
    return 0;
}

}  // namespace

int calc_procedure_result(int failed, CalcValue* result, bool as_double) {
    if (failed != 0) {
        int error = CALC_E_REFERENCE;
        if (calc_type(result) == CALC_INTEGER && result->v.integer > 0) error = result->v.integer;
        calc_value_free(result);
        return error;
    }
    if (as_double) {
        // The operator would read the field text of an integer, or of a
        // whole double written as its digits, back as the same number.
        if (calc_type(result) == CALC_INTEGER) {
            calc_value_set_double(result, result->v.integer);
            return 0;
        }
        if (calc_double_is_digits(result)) return 0;
    }
    if (calc_to_string(result) != 0) calc_value_set_string(result, "");
    result->type = (result->type & CALC_NO_EXPAND) | CALC_FIELD_TEXT;
    return 0;
}

int calc_call_procedure_values(const char* name, CalcValue* values, int count, CalcValue* result, ZelCallSite* site,
                               bool as_double) {
    return calc_procedure_result(zel_call_with_values(name, values, count, result, 0, site), result, as_double);
}

int calc_reduce_site_call(CalcContext* c, CalcOperator* entry, const char* name, size_t length) {
    ZelCallSite* site = c->call_site != nullptr ? &c->call_site->call : nullptr;
    if (inst_unknown_name_hook != nullptr || site == nullptr || site->installed != inst_lists_generation ||
        c->operands == nullptr || c->operands->next == nullptr) {
        // The lists changed while the arguments ran: the general way.
        if (c->operands != nullptr && c->operands->next != nullptr &&
            calc_make_reference(c, c->operands->next, REF_PARSE_NAME, name, length) != 0) {
            return c->error;
        }
        return calc_reduce_call(c, entry);
    }
    CalcOperand* args = calc_pop_operand(c);
    CalcOperand* node = calc_pop_operand(c);
    const int count = (args->flags & OPND_EMPTY) != 0 ? 0 : args->arg_count;
    CalcValue result{};
    const int error = call_procedure(c, name, count > 0 ? args : nullptr, count, &result, site);
    calc_free_operand(args);
    if (error != 0) {
        calc_value_free(&result);
        calc_free_operand(node);
        return calc_fail(c, error, entry->position);
    }
    calc_value_move(&node->value, &result);
    node->flags = 0;
    node->arg_count = 1;
    calc_repush_operand(c, node);
    return 0;
}

int calc_reduce_call(CalcContext* c, CalcOperator* entry) {
    CalcOperand* args = calc_pop_operand(c);
    CalcOperand* name = calc_pop_operand(c);
    auto finish = [&](int error) { return calc_call_finish(c, entry, args, name, error); };
    if (args == nullptr || name == nullptr || (calc_type(&name->value) & CALC_REFERENCE_TYPES) == 0 ||
        name->value.v.ref == nullptr) {
        return finish(CALC_E_MISMATCH);
    }
    int count = (args->flags & OPND_EMPTY) != 0 ? 0 : args->arg_count;
    CalcOperand* first = count > 0 ? args : nullptr;

    if ((c->flags & CF_CHECK_ONLY) != 0) {
        calc_value_free(&name->value);
        name->value.type = CALC_PLACEHOLDER;
        return finish(0);
    }

    // The name is kept apart from its record, which the call's values may reuse.
    char function_name[sizeof name->value.v.ref->name];
    const char* record_name = name->value.v.ref->name;
    const size_t name_length = strnlen(record_name, sizeof function_name - 1);
    std::memcpy(function_name, record_name, name_length);
    function_name[name_length] = '\0';
    // A compiled site that found no installed function of the name the last
    // time finds none again while the lists are as they were and no
    // unknown-name hook could answer the miss.
    ZelCallSite* site = c->call_site != nullptr ? &c->call_site->call : nullptr;
    const bool listed = inst_unknown_name_hook != nullptr || site == nullptr || site->installed != inst_lists_generation;
    CalcValue result{};
    int error = 0;
    if (!listed) {
        error = call_procedure(c, function_name, first, count, &result, site);
    } else {
        InstalledFunction* found = ufn_lookup(IK_CONTROL_FUNCS, function_name);
        if (found == nullptr) return finish(CALC_E_REFERENCE);
        InstalledFunction function = *found;
        function.name = function_name;
        if (site != nullptr) {
            const bool missed = function.state == IS_NOT_INSTALLED && inst_unknown_name_hook == nullptr;
            site->installed = missed ? inst_lists_generation : 0;
        }
        error = function.state == IS_NOT_INSTALLED ? call_procedure(c, function_name, first, count, &result, site)
                                                   : call_installed(c, &function, name, first, count, &result);
    }
    if (error != 0) {
        calc_value_free(&result);
        return finish(error);
    }
    calc_value_move(&name->value, &result);
    return finish(0);
}
