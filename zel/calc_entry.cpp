// The calculator's entry points: the value of an expression, the parse of a
// reference expression, the check of one, and math edits (assignment lists)
// with the store of a value into its target.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/textutil.h"
#include "props/propapi.h"
#include "screens/datetime.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_calc.h"
#include "zel/calc_engine.h"
#include "zel/calcref.h"
#include "zel/zelcall.h"

namespace {

// The largest day number a date field takes (31 December 9999).
constexpr long kDayNumberMax = 3012154;
// Application properties that change how numbers are stored.
constexpr int kPropFmtIsNumeric = 502;      // "ixo5_fmt_is_numeric"
constexpr int kPropBlankNotNumeric = 519;   // "ixo5_blank_not_numeric"

bool entry_is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

uint16_t option_flags(int flags) {
    uint16_t result = 0;
    if ((flags & CALC_OPT_BLANK_ENDS) != 0) result |= CF_BLANK_ENDS;
    if ((flags & CALC_OPT_RANGES) != 0) result |= CF_RANGES;
    return result;
}

// Keeps self-referring evaluations from nesting without bound.
struct NestingGuard {
    bool entered;
    NestingGuard() : entered(calc_nesting() < CALC_NESTING_MAX) {
        if (entered) ++calc_nesting();
    }
    ~NestingGuard() {
        if (entered) --calc_nesting();
    }
};

int set_error(int* error_position, const char* text, const char* at, int error) {
    if (error_position != nullptr) *error_position = static_cast<int>(at - text);
    return error;
}

// Where a reference expression ends: right after its last token, before the
// blanks the scanner passed looking for what follows.
const char* end_of_reference(const CalcContext* c) {
    const char* end = c->cursor;
    while (end > c->start && txt_is_space(end[-1])) --end;
    return end;
}

// Brings the result of a value expression to one of the wanted types.
int finish_value(CalcContext* c, CalcOperand* node, uint32_t wanted) {
    uint32_t type = calc_type(&node->value);
    if ((type & CALC_REFERENCE_TYPES) != 0) {
        if ((wanted & type) != 0) return 0;
        if (calc_resolve(c, node, wanted) != 0) return c->error;
    }
    if (int error = calc_value_finish(&node->value, wanted); error != 0) return calc_fail(c, error, node->position);
    return 0;
}

// Puts text into a substring of an item: nothing for a length of 0 or a start
// beyond the item; the current value padded with blanks up to the start; at
// most the length (or the text's length) copied, cut at the item's length; the
// rest of a given length padded with blanks when the current value reaches
// beyond it, else the value ends after the copied text.
int put_substring(ItemRef* item, const char* text, int start, int length) {
    int item_length = item->length;
    if (length == 0 || start > item_length) return 0;
    char current_text[REF_VALUE_MAX + 1];
    int current_length = fld_ref_get_text(current_text, item);
    if (current_length < 0) current_length = 0;
    std::string current(current_text, static_cast<size_t>(current_length));
    std::string value = current.substr(0, std::min<size_t>(current.size(), static_cast<size_t>(start - 1)));
    value.resize(static_cast<size_t>(start - 1), ' ');
    size_t copied = std::strlen(text);
    if (length > 0 && static_cast<size_t>(length) < copied) copied = static_cast<size_t>(length);
    size_t room = static_cast<size_t>(item_length - (start - 1));
    if (copied > room) copied = room;
    value.append(text, copied);
    if (length > 0) {
        size_t end = static_cast<size_t>(start - 1) + static_cast<size_t>(length);
        if (current.size() > value.size()) {
            if (value.size() < end) value.resize(end, ' ');
            if (current.size() > end) value += current.substr(end);
        }
    }
    if (value.size() > static_cast<size_t>(item_length)) value.resize(static_cast<size_t>(item_length));
    return fld_ref_put(item, value.c_str());
}

// The text of an attribute item, or "" when there is none.
std::string calc_entry_attribute_text(const unsigned char* attribute) {
    if (attribute == nullptr) return "";
    const char* data = reinterpret_cast<const char*>(attribute + 2);
    size_t length = attribute[0] > 2 ? attribute[0] - 2u : 0;
    return std::string(data, strnlen(data, length));
}

// Reads an optional "%" number-format prefix of an assignment at *p into the
// context's format (see calc_format_prefix).
int read_format_prefix(CalcContext* c, const char** p) {
    if (**p != '%') return 0;
    const char* start = *p;
    std::string format;
    const char* rest = calc_format_prefix(start, &format);
    if (rest == nullptr) return calc_fail(c, CALC_E_FORMAT, start);
    if (c->format != nullptr) sm_ffree(c->format);
    c->format = sm_strdup(format.c_str());
    if (c->format == nullptr) return calc_fail(c, CALC_E_MEMORY, start);
    *p = rest;
    return 0;
}

}  // namespace

// ---- Results of value expressions -------------------------------------------------------

const char* calc_format_prefix(const char* p, std::string* format) {
    // "%" and the characters up to white space or a letter give "%...f";
    // "%t" followed by a width (and decimals) is kept as it stands.
    const bool truncating = p[1] == 't';
    const char* q = p + (truncating ? 2 : 1);
    const char* chars = q;
    while (*q != '\0' && !txt_is_space(*q) && !entry_is_alpha(*q)) ++q;
    if (truncating && q == chars) return nullptr;
    format->assign(truncating ? "%t" : "%");
    format->append(chars, static_cast<size_t>(q - chars));
    if (!truncating) *format += 'f';
    return txt_skip_blanks(q);
}

int calc_context_occurrence(int field, int occurrence) {
    if (field <= 0) return 0;
    const FieldRecord* widget = scr_field_of(scr_current(), field);
    return widget != nullptr && fld_max_occurrences(widget) > 1 ? occurrence : 0;
}

int calc_value_finish(CalcValue* value, uint32_t wanted) {
    if (calc_type(value) == CALC_FIELD_TEXT && !calc_field_text_read_number(value)) {
        // Text with an amount edit reads as a number by it. Other text that is
        // no number is a string, except where only a truth value is wanted (a
        // condition): there "y" and "Y" are true, other text false.
        const bool truth_only = (wanted & (CALC_LOGICAL | CALC_STRING)) == CALC_LOGICAL;
        int error = value->amount_edit != nullptr ? calc_to_double(value)
                    : truth_only                  ? calc_to_logical(value)
                                                  : calc_to_string(value);
        if (error != 0) return error;
    }
    if ((calc_type(value) & wanted) != 0) return 0;
    static constexpr uint32_t kOrder[] = {CALC_INTEGER, CALC_DOUBLE, CALC_LOGICAL, CALC_STRING};
    int first_error = 0;
    for (uint32_t type_wanted : kOrder) {
        if ((wanted & type_wanted) == 0) continue;
        int error = calc_to_type(value, type_wanted);
        if (error == 0) return 0;
        if (first_error == 0) first_error = error;
    }
    return first_error != 0 ? first_error : CALC_E_MISMATCH;
}

int calc_value_deliver(CalcValue* target, CalcValue* result) {
    uint32_t type = calc_type(result);
    int truth = (type == CALC_INTEGER || type == CALC_LOGICAL) && result->v.integer != 0 ? 1 : 0;
    if (target != nullptr) {
        bool text_result = type == CALC_STRING || type == CALC_FIELD_TEXT;
        bool target_text = calc_type(target) == CALC_STRING || calc_type(target) == CALC_FIELD_TEXT;
        if (text_result && target_text && target->v.text != nullptr &&
            target->buffer_size > std::strlen(result->v.text)) {
            std::strcpy(target->v.text, result->v.text);
            target->type = type;
            target->amount_edit = nullptr;
        } else {
            calc_value_move(target, result);
        }
    }
    return truth;
}

// ---- Storing -----------------------------------------------------------------------------

int calc_store_prepare(CalcValue* value, bool substring) {
    if (substring) return calc_to_string(value);
    if (calc_type(value) != CALC_FIELD_TEXT || calc_field_text_read_number(value)) return 0;
    // Text with an amount edit reads as a number by it; other text is a string.
    return value->amount_edit != nullptr ? calc_to_number(value) : calc_to_string(value);
}

bool calc_integers_formatted() { return pr_app_int_get(kPropFmtIsNumeric) != 0; }

int calc_store_into(ItemRef* item, CalcValue* value, bool empty_text, int substring_start, int substring_length,
                    const char* format, int* status) {
    *status = 0;
    int error = 0;
    uint32_t type = calc_type(value);
    if (type == CALC_STRING) {
        *status = substring_start != 0 ? put_substring(item, value->v.text, substring_start, substring_length)
                                       : fld_ref_put(item, value->v.text);
        return 0;
    }
    // A number goes into a date field as a day number, else as a number
    // (with the amount edit's formatting).
    const unsigned char* date_attribute = calc_item_attribute(item, CALC_ATTR_SYSTEM_DATE);
    if (date_attribute == nullptr) date_attribute = calc_item_attribute(item, CALC_ATTR_USER_DATE);
    bool amount_edit = calc_item_attribute(item, CALC_ATTR_AMOUNT_EDIT) != nullptr;
    if (date_attribute != nullptr) {
        error = calc_to_integer(value);
        if (error == 0 && (value->v.integer < 0 || value->v.integer > kDayNumberMax)) error = CALC_E_DATE;
        if (error == 0) {
            dt_from_day_number(value->v.integer);
            *status = fld_ref_put(item, dt_format(calc_entry_attribute_text(date_attribute).c_str()));
        }
    } else if (type == CALC_DOUBLE) {
        *status = fld_ref_put_double(item, value->v.real, format);
    } else {
        bool blank_exception = empty_text && pr_app_int_get(kPropBlankNotNumeric) != 0;
        bool as_double = format != nullptr || (amount_edit && !blank_exception) || calc_integers_formatted();
        if (as_double) {
            *status = fld_ref_put_double(item, value->v.integer, format);
        } else if (blank_exception) {
            // A blank that the application takes for no number stays blank.
            *status = fld_ref_put(item, "");
        } else {
            char digits[24];
            // The digits "%d" writes, without the formatter's cost.
            auto written = std::to_chars(digits, digits + sizeof digits - 1, value->v.integer);
            *written.ptr = '\0';
            *status = fld_ref_put(item, digits);
        }
    }
    return error;
}

namespace {

// The store of a prepared value into the item a target names, built in the
// occurrence given: 0, or the error to record (a property's pending error, or
// CALC_E_TARGET when the item cannot be built or refuses the value).
int store_built(ItemRefParse* target, int occurrence, CalcValue* value, bool empty_text, const char* format) {
    ItemRef item;
    fld_ref_init(&item);
    char lent[REF_VALUE_MAX + 1];
    if (calc_ref_build(target, &item, occurrence, REF_WRITE, lent) == nullptr) {
        int pending = target->property_id > 0 ? sm_prop_error() : 0;
        return pending < 0 ? pr_error_msg(pending) : CALC_E_TARGET;
    }
    int status = 0;
    int error = calc_store_into(&item, value, empty_text, target->substring_start, target->substring_length, format,
                                &status);
    fld_ref_free(&item, 0);
    if (error != 0) return error;
    if (status != 0) {
        int pending = target->property_id > 0 ? sm_prop_error() : 0;
        return pending < 0 ? pr_error_msg(pending) : CALC_E_TARGET;
    }
    return 0;
}

}  // namespace

int calc_store_value(CalcContext* c, ItemRefParse* target, CalcOperand* node, const char* format) {
    if (calc_resolve(c, node, CALC_ANY_VALUE) != 0) return c->error;
    CalcValue* value = &node->value;
    bool empty_text = calc_type(value) == CALC_FIELD_TEXT && value->v.text[0] == '\0';
    if (int error = calc_store_prepare(value, target->substring_start != 0); error != 0) {
        return calc_fail(c, error, node->position);
    }
    if (int error = store_built(target, c->occurrence, value, empty_text, format); error != 0) {
        return calc_fail(c, error, node->position);
    }
    return 0;
}

int calc_store_text(ItemRefParse* target, int occurrence, const char* text) {
    // A value that reads as a number is stored as one.
    if (text[0] == '\0' || calc_number_kind(text, nullptr) != CALC_FIELD_TEXT) return -1;
    // Any other, as the string the preparation makes of it.
    return calc_store_string(target, occurrence, text);
}

int calc_store_string(ItemRefParse* target, int occurrence, const char* text) {
    if (text[0] != '\0' && calc_ref_put_stored(target, text)) return 0;
    return calc_store_string_by_item(target, occurrence, text);
}

int calc_store_string_by_item(ItemRefParse* target, int occurrence, const char* text) {
    // The string lent to the store, which only reads it.
    CalcValue value{};
    value.v.text = const_cast<char*>(text);
    value.type = CALC_STRING;
    return store_built(target, occurrence, &value, false, nullptr);
}

// ---- Entry points ------------------------------------------------------------------------

int calc_eval_value(CalcValue* target, int field, int occurrence, const char** cursor, int flags,
                    int* error_position) {
    if (cursor == nullptr || *cursor == nullptr) return CALC_E_EMPTY;
    const char* text = *cursor;
    const char* p = txt_skip_blanks(text);
    if (*p == '\0') return set_error(error_position, text, p, CALC_E_EMPTY);
    if (occurrence == -1) return set_error(error_position, text, p, CALC_E_REFERENCE);
    NestingGuard guard;
    if (!guard.entered) return set_error(error_position, text, p, CALC_E_SYNTAX);

    CalcContext c;
    calc_context_init(&c, text, field, calc_context_occurrence(field, occurrence),
                      static_cast<uint16_t>(CF_VALUE | option_flags(flags)), CT_TERMINATOR, error_position);
    c.cursor = p;
    if ((flags & CALC_OPT_CONCAT) != 0) c.default_row = ROW_IMPLICIT_CONCAT;
    int error = calc_run(&c);

    uint32_t wanted = calc_value_wanted(target);
    CalcOperand* node = error == 0 ? c.operands : nullptr;
    if (node != nullptr) error = finish_value(&c, node, wanted);
    if (error != 0) {
        calc_context_release(&c);
        return error;
    }
    int truth = calc_value_deliver(target, &node->value);
    *cursor = c.cursor;
    calc_context_release(&c);
    return truth;
}

int calc_eval_item_ref(ItemRefParse* parse, const char** cursor, int field, int occurrence, int flags,
                       int* error_position) {
    if (cursor == nullptr || *cursor == nullptr) return CALC_E_EMPTY;
    const char* text = *cursor;
    const char* p = txt_skip_blanks(text);
    if (*p == '\0') return set_error(error_position, text, p, CALC_E_EMPTY);
    if (occurrence == -1) return set_error(error_position, text, p, CALC_E_REFERENCE);
    NestingGuard guard;
    if (!guard.entered) return set_error(error_position, text, p, CALC_E_SYNTAX);

    CalcContext c;
    calc_context_init(&c, text, field, occurrence, static_cast<uint16_t>(CF_REFERENCE | option_flags(flags)),
                      CT_OPERATOR, error_position);
    c.cursor = p;
    int error = calc_run(&c);
    if (error == 0 && !calc_is_reference(c.operands)) error = calc_fail(&c, CALC_E_REFERENCE, c.operands->position);
    if (error == 0 && parse != nullptr) {
        *parse = *c.operands->value.v.ref;
        parse->result = nullptr;
        parse->site = nullptr;
        if (parse->substring_length < 0) parse->substring_length = 0;
        *cursor = end_of_reference(&c);
    }
    calc_context_release(&c);
    return error;
}

int calc_check_item_ref(const char** cursor, int field, int flags) {
    if (cursor == nullptr || *cursor == nullptr) return CALC_E_EMPTY;
    const char* p = txt_skip_blanks(*cursor);
    if (*p == '\0') return CALC_E_EMPTY;
    NestingGuard guard;
    if (!guard.entered) return CALC_E_SYNTAX;
    CalcContext c;
    calc_context_init(&c, *cursor, field, 0,
                      static_cast<uint16_t>(CF_REFERENCE | CF_CHECK_ONLY | option_flags(flags)), CT_OPERATOR,
                      nullptr);
    c.cursor = p;
    int error = calc_run(&c);
    if (error == 0 && !calc_is_reference(c.operands)) error = CALC_E_REFERENCE;
    if (error == 0) *cursor = end_of_reference(&c);
    calc_context_release(&c);
    return error;
}

int calc_check_item_ref_whole(const char** cursor, int field, int flags) {
    int error = calc_check_item_ref(cursor, field, flags);
    if (error == 0 && *txt_skip_blanks(*cursor) != '\0') error = CALC_E_EXCESS;
    return error;
}

int calc_math_edit(int field, int occurrence, const char* text, int* error_position) {
    if (text == nullptr) return CALC_E_EMPTY;
    const char* p = txt_skip_blanks(text);
    if (*p == '\\') p = txt_skip_blanks(p + 1);
    if (*p == '\0') return set_error(error_position, text, p, CALC_E_EMPTY);
    if (occurrence == -1) return set_error(error_position, text, p, CALC_E_REFERENCE);
    NestingGuard guard;
    if (!guard.entered) return set_error(error_position, text, p, CALC_E_SYNTAX);
    int context = calc_context_occurrence(field, occurrence);

    while (*p != '\0') {
        // The target, with its number format.
        CalcContext target;
        calc_context_init(&target, text, field, context, CF_TARGET | CF_REFERENCE, CT_OPERATOR, error_position);
        int error = read_format_prefix(&target, &p);
        target.cursor = p;
        if (error == 0) error = calc_run(&target);
        if (error == 0 && !calc_is_reference(target.operands)) {
            error = calc_fail(&target, CALC_E_TARGET, target.operands->position);
        }
        const char* q = txt_skip_blanks(target.cursor);
        if (error == 0 && *q != '=') error = calc_fail(&target, CALC_E_EQUALS, q);
        if (error != 0) {
            calc_context_release(&target);
            return error;
        }

        // The value; nothing is stored when text other than ";" follows it.
        CalcContext value;
        calc_context_init(&value, text, field, context, CF_VALUE, CT_TERMINATOR, error_position);
        value.cursor = q + 1;
        error = calc_run(&value);
        const char* end = txt_skip_blanks(value.cursor);
        if (error == 0 && *end != '\0' && *end != ';') error = calc_fail(&value, CALC_E_EXCESS, end);
        if (error == 0) {
            value.format = target.format;
            target.format = nullptr;
            error = calc_store_value(&value, target.operands->value.v.ref, value.operands, value.format);
        }
        calc_context_release(&value);
        calc_context_release(&target);
        if (error != 0) return error;
        p = end;
        if (*p == ';') p = txt_skip_blanks(p + 1);
    }
    return 0;
}

extern "C" int sm_calc(int field_number, int occurrence, const char* text) {
    return calc_math_edit(field_number, occurrence, text, nullptr) == 0 ? 0 : -1;
}
