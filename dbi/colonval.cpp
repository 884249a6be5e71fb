// SQL literals of the current engine; see colonval.h.
#include "dbi/colonval.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "dbi/connection.h"
#include "dbi/itemread.h"
#include "dbi/smcodes.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "props/objhdr.h"
#include "screens/amtfield.h"
#include "screens/colonref.h"
#include "screens/datetime.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"

namespace {

// This bit lies above the low five bits that hold the data type, so a type can carry it without
// being changed. dbi_literal_format tests it before the data type, so 0x20 alone is enough for a
// NULL literal and the text is then ignored.
constexpr int kTypeNull = 0x20;

// Bits of EngineRecord::literal_flags.
constexpr int kLiteralKeepUnset = 0x1;
constexpr int kLiteralEmptyDateUnset = 0x4;

// 0 means that no year is known yet. Once set, the year is kept even when another engine becomes
// current, until dbi_current_year_forget clears it.
int g_current_year = 0;

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
    return text;
}

// An SQL number: optional sign, digits with at most one decimal point (at
// least one digit), optional exponent.
bool is_sql_number(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits before and after the point are counted together, so "5." and ".5" pass while "." and
    // "+" do not.
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) ++i, ++exponent;
        // An exponent mark needs digits of its own: "1e5" and "1e-5" pass, "1e" and "1e+" do not.
        if (exponent == 0) return false;
    }
    // Text left over, such as the "x" of "12x" or a second decimal point, makes the whole text no
    // number, and the caller then quotes it.
    return i == text.size();
}

// A quoted string literal of the engine.
int string_literal(const EngineRecord* engine, std::string_view text, std::string* out) {
    if (text.empty()) {
        // For an empty text the connection's flag goes before the engine's empty_literal. With
        // neither, the code below runs as for any text and gives two quotes with nothing between
        // them.
        if (engine->conn != nullptr && (engine->conn->flags & CONN_EMPTY_AS_BLANK) != 0) {
            *out = "' '";
            return 0;
        }
        if (engine->empty_literal != nullptr) {
            *out = engine->empty_literal;
            return 0;
        }
    }
    const char* quotes = engine->quote_chars != nullptr ? engine->quote_chars : "";
    if (quotes[0] == '\0') return DM_BAD_ARGS;
    char quote = quotes[0];
    char escape = engine->quote_char;
    if (escape == '\0') {
        // No escape character: the first quote character the text does not hold.
        const char* q = quotes;
        while (*q != '\0' && text.find(*q) != std::string_view::npos) ++q;
        // With the quote characters ' and " the text it's is put between double quotes. A text
        // that holds both has no usable quote, because nothing inside could be escaped.
        if (*q == '\0') return DM_BAD_ARGS;
        quote = *q;
    }
    // With ' as both quote and escape character, it's becomes 'it''s'.
    out->clear();
    out->push_back(quote);
    for (char c : text) {
        // The quote is escaped; so is the escape character itself when it is
        // not the quote, or a value ending in it would escape the closing quote.
        if (escape != '\0' && (c == quote || c == escape)) out->push_back(escape);
        out->push_back(c);
    }
    out->push_back(quote);
    return 0;
}

// The working date-time record with unset parts filled for the engine.
void date_fill(const EngineRecord* engine) {
    // This is the shared record that dt_parse has just filled; it is changed in place, and
    // date_convert copies it afterwards.
    DateTimeWork* work = dt_work();
    // The flag spares a date or a time only when all three of its parts are unset. A date with
    // only month and year given still gets day 1. Date and time are judged separately, so one can
    // stay unset while the other is filled.
    bool keep = (engine->literal_flags & kLiteralKeepUnset) != 0;
    bool date_unset = work->day == DT_UNSET && work->month == DT_UNSET && work->year == DT_YEAR_UNSET;
    if (!(keep && date_unset)) {
        if (work->day == DT_UNSET) work->day = 1;
        if (work->month == DT_UNSET) work->month = 0;
        // The record counts years from 1900, so 2024 is stored as 124. Asking for the year may
        // call the engine and overwrite its index and len.
        if (work->year == DT_YEAR_UNSET) work->year = dbi_current_year() - 1900;
    }
    bool time_unset = work->hour == DT_UNSET && work->minute == DT_UNSET && work->second == DT_UNSET;
    if (!(keep && time_unset)) {
        if (work->hour == DT_UNSET) work->hour = 0;
        if (work->minute == DT_UNSET) work->minute = 0;
        if (work->second == DT_UNSET) work->second = 0;
    }
}

// Parses a date text by edit and hands it to the engine with op. For a
// literal the result is a text, for a bind value the engine's bytes.
int date_convert(std::string_view text, const char* edit, int op, std::string* out) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    std::string value(text);
    // A blank date literal keeps its blanks between plain quotes and is never shown to the parser
    // or the engine. A bind value does not take this way out.
    if (op == DMOP_DATE_LITERAL && trimmed(value).empty()) {
        *out = "'" + value + "'";
        return 0;
    }
    if (op == DMOP_DATE_TO_ENGINE && value.empty() && (engine->literal_flags & kLiteralEmptyDateUnset) != 0) {
        dt_work_reset();
    } else {
        // A missing edit is caught before dt_parse is called. An empty bind value also comes here
        // unless the engine has the flag tested above.
        if (edit == nullptr || dt_parse(edit, value.c_str()) != 0 || dt_check_date() != 0 || dt_check_time() != 0)
            return SM_INVDATE;
        date_fill(engine);
    }
    DateTimeWork record = *dt_work();
    char* scratch = dbi_scratch_buffer();
    scratch[0] = '\0';
    // The engine's fields are set only now because date_fill may have made a support call of its
    // own for the current year, which uses index and len too.
    engine->arg = &record;
    engine->data = scratch;
    engine->index = 0;
    engine->len = 0;
    int result = dbi_support_call(op);
    // arg points at a local record, so it must not outlive this call. data is read back from the
    // engine rather than taken from scratch, since the engine may have pointed it at a block of
    // its own.
    engine->arg = nullptr;
    const char* data = engine->data;
    engine->data = nullptr;
    if (result != 0) return result;
    if (data == nullptr) data = "";
    // A literal is a text ending at its NUL and len is not looked at. A bind value is len bytes
    // and may hold NUL bytes.
    if (op == DMOP_DATE_LITERAL) {
        *out = data;
    } else {
        int length = engine->len;
        if (length < 0) length = 0;
        // The engine's own block may be longer than the scratch buffer; its
        // length is the engine's word.
        if (data == scratch && length > DBI_SCRATCH_HALF) length = DBI_SCRATCH_HALF;
        out->assign(data, static_cast<size_t>(length));
    }
    return 0;
}

// True when the item holds its null value; an item of several occurrences
// without one named only when every occurrence does.
bool item_is_null(ItemRef* ref, bool one_occurrence) {
    if (one_occurrence) return fld_ref_is_null(ref) == 1;
    int count = fld_ref_max_occur(ref);
    if (count < 1) return fld_ref_is_null(ref) == 1;
    // The loop moves the reference through the occurrences, so the place is noted here and sought
    // again at the end; occurrence 1 stands in when none was set.
    int at = ref->occurrence;
    bool all = true;
    for (int k = 1; k <= count && all; ++k) {
        if (fld_ref_seek(ref, k, REF_READ) == nullptr) break;
        all = fld_ref_is_null(ref) == 1;
    }
    fld_ref_seek(ref, at > 0 ? at : 1, REF_READ);
    return all;
}

}  // namespace

int dbi_current_year() {
    if (g_current_year != 0) return g_current_year;
    if (EngineRecord* engine = dbi_engine_current(); engine != nullptr) {
        // index serves as the engine's sign that it answered. It is cleared first, and len is
        // taken as the year only when the call succeeds and index has become nonzero.
        engine->index = 0;
        engine->len = 0;
        if (dbi_support_call(DMOP_CURRENT_YEAR) == 0 && engine->index != 0) g_current_year = engine->len;
    }
    if (g_current_year == 0) {
        std::time_t now = std::time(nullptr);
        const std::tm* local = std::localtime(&now);
        g_current_year = local != nullptr ? local->tm_year + 1900 : 1970;
    }
    return g_current_year;
}

void dbi_current_year_forget() { g_current_year = 0; }

// The NULL bit is tested first, then strings and yes/no values are quoted, dates go to the engine,
// and all other types are treated as numbers. The form is applied to the finished literal. *out is
// written only on success.
int dbi_literal_format(std::string_view text, int type, const char* edit, int form, std::string* out) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    const char* null_text = engine->null_text != nullptr ? engine->null_text : "NULL";
    std::string literal;
    int result = 0;
    int kind = type & DBI_FT_TYPE_MASK;
    if ((type & kTypeNull) != 0) {
        literal = null_text;
    } else if (kind == 2 || kind == FT_YES_NO) {
        result = string_literal(engine, text, &literal);
    } else if (kind == FT_DATETIME) {
        result = date_convert(text, edit, DMOP_DATE_LITERAL, &literal);
    } else {
        // Numbers go in unquoted only when they are numbers; any other text is
        // quoted, so a value can never add SQL of its own.
        std::string_view number = trimmed(text);
        // A blank numeric value counts as NULL, not as 0.
        if (number.empty()) {
            literal = null_text;
        } else if (!is_sql_number(number)) {
            // The untrimmed text is quoted here, so its blanks are kept.
            result = string_literal(engine, text, &literal);
        } else if (kind == FT_AMOUNT && engine->bind_prefix != '\0') {
            // An amount that is a number gets the engine's prefix character in front: with '$' as
            // prefix, 12.50 becomes $12.50.
            literal.assign(1, engine->bind_prefix).append(number);
        } else {
            literal = number;
        }
    }
    if (result != 0) return result;
    // The literal is compared with null_text instead of testing the type bit, so a blank number,
    // or an empty string whose empty_literal equals null_text, also becomes the NULL comparison.
    if (form == DBI_COLON_COMPARISON) {
        const char* eq_text = engine->eq_text != nullptr ? engine->eq_text : " = ";
        const char* is_null_text = engine->is_null_text != nullptr ? engine->is_null_text : " is NULL ";
        *out = literal == null_text ? std::string(is_null_text) : std::string(eq_text) + literal;
    } else {
        *out = std::move(literal);
    }
    return 0;
}

int dbi_date_to_engine(std::string_view text, const char* edit, std::string* out) {
    return date_convert(text, edit, DMOP_DATE_TO_ENGINE, out);
}

namespace {

// Hands a formatted text to the request as a new block the caller frees.
int request_output_set(ColonDbiRequest* request, const std::string& text) {
    // The extra byte holds the closing NUL, which length does not count. When the allocation
    // fails, the request is left as it was.
    auto* block = static_cast<char*>(sm_fmalloc(text.size() + 1));
    if (block == nullptr) return SM_MALLOC;
    std::memcpy(block, text.c_str(), text.size() + 1);
    request->text = block;
    request->length = static_cast<int32_t>(text.size());
    request->must_free = 1;
    return 0;
}

// The length decides where the value ends, not a NUL; a negative length gives an empty text.
std::string request_found(const ColonDbiRequest* request) {
    if (request->found == nullptr) return "";
    return std::string(request->found, request->found_length > 0 ? static_cast<size_t>(request->found_length) : 0);
}

}  // namespace

int dbi_colon_value(void* pointer, int type, const char* edit) {
    auto* request = static_cast<ColonDbiRequest*>(pointer);
    if (request == nullptr) return DM_BAD_ARGS;
    std::string found = request_found(request);
    std::string item_edit;
    // The item is consulted only for type 0. With an explicit type, or without an item, the
    // caller's type and edit stay in force.
    ItemRef* ref = type == 0 && request->parse != nullptr ? fld_ref_new(request->parse, 0, REF_READ) : nullptr;
    if (ref != nullptr) {
        // A subscript or a property narrows the request to one occurrence; otherwise the item is
        // NULL only if its occurrences are.
        bool one = (request->parse->subscript_flags & REF_SUB_PRESENT) != 0 || request->parse->property_index != 0;
        if (item_is_null(ref, one)) {
            type = kTypeNull;
        } else {
            type = fld_ref_ftype(ref, nullptr) & DBI_FT_TYPE_MASK;
            item_edit = dbi_item_date_edit(ref);
            if (type != 2 && type != FT_YES_NO && type != FT_DATETIME) {
                // Amount formatting is removed before a number goes in.
                std::string stripped = found;
                // The strip works in a writable copy with one byte to spare, and its result is
                // copied into found before that copy goes away.
                stripped.resize(found.size() + 1);
                const char* plain = fld_ref_amount_strip(ref, stripped.data());
                if (plain != nullptr) found = plain;
            }
        }
        fld_ref_free(ref, 1);
        // edit now points into item_edit, which lives until the function returns, so freeing the
        // reference does not affect it.
        edit = item_edit.empty() ? nullptr : item_edit.c_str();
    }
    std::string literal;
    int result = dbi_literal_format(found, type, edit, request->form, &literal);
    if (result != 0) return result;
    return request_output_set(request, literal);
}

int dbi_value_expand(void* request) { return dbi_colon_value(request, 0, nullptr); }

// The text is handed back without quotes or any check of its type.
int dbi_colon_text_value(void* pointer) {
    auto* request = static_cast<ColonDbiRequest*>(pointer);
    if (request == nullptr) return DM_BAD_ARGS;
    std::string found = request_found(request);
    if (found.empty()) {
        const EngineRecord* engine = dbi_engine_current();
        found = engine != nullptr && engine->null_text != nullptr ? engine->null_text : "NULL";
    }
    return request_output_set(request, found);
}

// Returns -1 for an unknown engine, -2 for unusable arguments and -3 when formatting fails.
// *length is the buffer size on entry and the full literal length on return.
extern "C" int dm_expand(const char* engine_name, const char* text, int type, char* buffer, int* length,
                         const char* edit) {
    EngineRecord* engine = dbi_engine_find(engine_name);
    if (engine == nullptr) return -1;
    int kind = type & DBI_FT_TYPE_MASK;
    bool supported = (kind >= 2 && kind <= 8) || kind == FT_AMOUNT || kind == FT_DATETIME || kind == FT_YES_NO;
    if (buffer == nullptr || length == nullptr || *length <= 0 || !supported) return -2;
    if (kind == FT_DATETIME && edit == nullptr) return -2;
    // dbi_literal_format works for the current engine, so the named one is made current for the
    // call and the previous one is put back before the result is looked at.
    EngineRecord* previous = dbi_engine_current();
    dbi_engine_set_current(engine);
    std::string literal;
    int result = dbi_literal_format(text != nullptr ? text : "", type, edit, DBI_COLON_LITERAL, &literal);
    dbi_engine_set_current(previous);
    if (result != 0) return -3;
    size_t room = static_cast<size_t>(*length) - 1;
    // A literal that does not fit is cut but still ends in NUL. With *length 4, 'abc' is written
    // as 'ab and *length becomes 5, which tells the caller that it was cut.
    size_t n = literal.size() < room ? literal.size() : room;
    std::memcpy(buffer, literal.data(), n);
    buffer[n] = '\0';
    *length = static_cast<int>(literal.size());
    return 0;
}

DbiBiHooks& dbi_bi_hooks() {
    static DbiBiHooks hooks;
    return hooks;
}

// The hook's text is copied at once, so the caller does not depend on how long it stays valid. A
// name whose hook is empty gives the empty text; the number is not tried in its place.
std::string dbi_colon_bi_value(int kind, const char* name, int field_number, int occurrence) {
    const DbiBiHooks& h = dbi_bi_hooks();
    const bool by_name = name != nullptr && *name != '\0';
    const char* text = nullptr;
    if (kind == DBI_BI_CURRENT) {
        if (by_name && h.current_by_name != nullptr) text = h.current_by_name(name, occurrence);
        else if (!by_name && h.current_by_number != nullptr) text = h.current_by_number(field_number, occurrence);
    } else if (kind == DBI_BI_DELETED) {
        if (by_name && h.deleted_by_name != nullptr) text = h.deleted_by_name(name, occurrence);
        else if (!by_name && h.deleted_by_number != nullptr) text = h.deleted_by_number(field_number, occurrence);
    }
    return text != nullptr ? text : "";
}
