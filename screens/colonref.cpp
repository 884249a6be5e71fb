// Colon-reference values; see colonref.h.
#include "screens/colonref.h"

#include <algorithm>
#include <cstring>

#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "props/propapi.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/wwtext.h"
#include "sm_alloc.h"
#include "zel/calc.h"
#include "zel/calc_engine.h"

namespace {

// Resolves a colon reference in steps: the prefix characters are read, the calculator's parser
// takes the name, an item reference is built from the parse and read, and the database hook may
// reformat the outcome. The text is gathered in the caller's ColonRef, whose heap buffer stays
// with the record and is replaced when it is too small. Once the item reference exists, each way
// out has to free it.
constexpr long kRoomLimit = 0x7fffff;
constexpr int kPropNullFieldColonExpansion = 520;  // application: ixo5_null_fld_colon_exp
constexpr int kSubstringLimit = 256;

// Makes the record's buffer hold at least size bytes; false when memory runs out.
bool reserve(ColonRef* rec, long size) {
    // The old contents are not copied into a larger buffer, so callers reserve first and write
    // afterwards. The old buffer is released only once the new one exists, which leaves the record
    // intact when memory runs out.
    if (rec->value != nullptr && static_cast<long>(rec->capacity) >= size) return true;
    auto* buffer = static_cast<char*>(sm_fmalloc(static_cast<size_t>(size)));
    if (buffer == nullptr) return false;
    sm_ffree(rec->value);
    rec->value = buffer;
    rec->capacity = static_cast<uint32_t>(size);
    return true;
}

// The "+" (form 0) and "=" (form 1) references: the database interface
// formats the value; its result is returned. Form -1 leaves the value.
int format_for_database(ColonRef* rec, ItemRefParse* parse, int form) {
    // With no hook installed a "+" or "=" reference still succeeds and gives the plain value.
    if (form < 0 || zel_dbi_hook == nullptr) return 0;
    ColonDbiRequest request{};
    request.found = rec->value;
    request.found_length = rec->value_length;
    request.parse = parse;
    request.form = form;
    int result = zel_dbi_hook(ZEL_DBI_COLON_VALUE, &request);
    // A zero result without text means that the value stays as found. The text is copied by its
    // length, so one more byte is reserved for the terminator added here.
    if (result == 0 && request.text != nullptr && request.length >= 0) {
        if (reserve(rec, static_cast<long>(request.length) + 1)) {
            std::memcpy(rec->value, request.text, static_cast<size_t>(request.length));
            rec->value[request.length] = '\0';
            rec->value_length = request.length;
        } else {
            result = SM_MALLOC;
        }
        if (request.must_free) sm_ffree(request.text);
    }
    return result;
}

}  // namespace

int fld_colon_ref_value(const char* text, ColonRef* rec) {
    if (text == nullptr || rec == nullptr) return COLON_E_REFERENCE;
    rec->star = 0;
    rec->consumed = 0;
    const char* p = text[0] == ':' ? text + 1 : text;
    bool parenthesised = false;
    int form = -1;
    // Prefix characters may come in any order, and an opening parenthesis ends them: ":*+(name)"
    // sets star and form 0. A second "+" or "=" is refused, whichever came first.
    for (;;) {
        char c = *p;
        if (c == '(') {
            parenthesised = true;
            ++p;
            break;
        }
        if (c == '*') {
            rec->star = 1;
            ++p;
        } else if (c == '+' || c == '=') {
            if (form != -1) {
                rec->error_position = static_cast<int32_t>(p - text);
                return COLON_E_REFERENCE;
            }
            form = c == '+' ? 0 : 1;
            ++p;
        } else if (c == '\0') {
            rec->error_position = static_cast<int32_t>(p - text);
            return COLON_E_REFERENCE;
        } else {
            break;
        }
    }
    rec->error_position = static_cast<int32_t>(p - text);
    ItemRefParse parse{};
    const char* cursor = p;
    int stopped = -1;
    int rc = calc_eval_item_ref(&parse, &cursor, static_cast<int>(rec->base_field), rec->base_occurrence,
                                CALC_REF_ALLOWED, &stopped);
    if (rc != 0) {
        // The parser counts from where it began, so its count is added to the length of the
        // prefix.
        if (stopped >= 0) rec->error_position += stopped;
        return rc;
    }
    if (parse.substring_start >= kSubstringLimit) {
        rec->consumed = static_cast<int32_t>(cursor - text);
        return 0;
    }
    ItemRef* ref = fld_ref_new(&parse, 0, REF_READ);
    if (ref == nullptr) return COLON_E_REFERENCE;
    if (parenthesised) {
        // The item reference already exists here, so a missing parenthesis must free it before
        // returning.
        if (*cursor != ')') {
            fld_ref_free(ref, 1);
            return COLON_E_PAREN;
        }
        ++cursor;
    }
    rec->consumed = static_cast<int32_t>(cursor - text);

    int item_length = ref->length;
    // A subscript or a property asks for a single item: the word-wrapped text is then not read and
    // n stays 1.
    bool one = (parse.subscript_flags & REF_SUB_PRESENT) != 0 || parse.property_index != 0;
    // A word-wrapped field without subscript gives the whole text of its store.
    if (const int wrapped = one ? -1 : fld_ww_length(ref); wrapped >= 0) {
        const long room = std::min<long>(static_cast<long>(wrapped) + 1, kRoomLimit);
        if (!reserve(rec, room)) {
            fld_ref_free(ref, 1);
            return SM_MALLOC;
        }
        const int read = fld_ww_read(ref, rec->value, static_cast<int>(room), -1);
        rec->value_length = read > 0 ? read : 0;
        rec->value[rec->value_length] = '\0';
        const int result = format_for_database(rec, &parse, form);
        fld_ref_free(ref, 1);
        return result;
    }
    long n = 1;
    long room = item_length + 1;
    if (!one) {
        // Every occurrence up to the maximum with the application's
        // ixo5_null_fld_colon_exp, else those holding data.
        n = pr_app_int_get(kPropNullFieldColonExpansion) != 0 ? fld_ref_max_occur(ref) : fld_ref_num_occurs(ref);
        // Each occurrence needs its length plus one blank. With length 10, three occurrences take
        // 33 bytes, and n is cut to 8388607 / 11 = 762600 at most, which bounds the buffer.
        if (n > kRoomLimit / (item_length + 1)) n = kRoomLimit / (item_length + 1);
        if (n >= 0) room = (item_length + 1) * (n > 0 ? n : 1);
        // The reading loop seeks from occurrence 2 on, so the reference must stand on 1
        // beforehand. If it cannot, the value is empty.
        if (n >= 1 && ref->occurrence != 1 && fld_ref_seek(ref, 1, REF_READ) == nullptr) n = 0;
    }
    if (!reserve(rec, room + 1)) {
        fld_ref_free(ref, 1);
        return SM_MALLOC;
    }
    long used = 0;
    if (n >= 1) {
        // The substring start counts from 1: start 3 with length 2 takes "CD" from "ABCDE".
        int start = parse.substring_start > 0 ? parse.substring_start - 1 : 0;
        int limit = parse.substring_length > 0 ? parse.substring_length : REF_VALUE_MAX;
        char occurrence_text[REF_VALUE_MAX + 1];
        for (long k = 1; k <= n; ++k) {
            // A failed seek ends the list early and keeps what was gathered so far.
            if (k > 1 && fld_ref_seek(ref, static_cast<int>(k), REF_READ) == nullptr) break;
            int length = fld_ref_get_text(occurrence_text, ref);
            // An occurrence that ends before the substring begins adds neither text nor blank, so
            // "A", an empty one and "C" give "A C".
            if (length <= start) continue;
            int take = length - start < limit ? length - start : limit;
            std::memcpy(rec->value + used, occurrence_text + start, static_cast<size_t>(take));
            used += take;
            rec->value[used++] = ' ';
        }
        // Takes back the blank after the last piece; the terminator is written over it.
        if (used > 0) --used;
    } else if (n < 0 && ref->data != nullptr) {
        // A negative count takes the item's data as it stands, without applying the substring.
        std::memcpy(rec->value, ref->data, static_cast<size_t>(item_length));
        used = item_length;
    }
    rec->value[used] = '\0';
    rec->value_length = static_cast<int32_t>(used);

    const int result = format_for_database(rec, &parse, form);
    fld_ref_free(ref, 1);
    return result;
}
