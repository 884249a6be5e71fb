// Sorting the occurrences of a field; see objsort.h.
//
// A sort runs in three steps: the worker reads the field's sort order and
// prepares the comparison (the field's date-time or amount format, or the
// name of the application's sort function); the core reads the field into the
// sort buffer, sorts the pointers and writes every field of the synchronised
// group back in the new order with its per-occurrence properties; the
// automatic form keeps the grid columns' sort arrows in step.
//
// The comparison of an application's sort function may be inconsistent (or
// give up half-way), so the pointers are sorted with a merge sort, which
// stays within the array whatever the comparison answers.
#include "props/objsort.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/fieldexit.h"
#include "interaction/inputloop.h"
#include "interaction/scrollarray.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/amount.h"
#include "screens/amtfield.h"
#include "screens/bits.h"
#include "screens/datetime.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "sm_input.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "zel/ufncall.h"

namespace {

// Property ids.
constexpr int P_ATTRIB = 20;
constexpr int P_ACTIVE = 122;
constexpr int P_SELECTED = 125;
constexpr int P_AUTOTAB = 126;
constexpr int P_SORT_ORDER = 148;
constexpr int P_SORT_ORDER_FUNC = 149;
constexpr int P_SELECT_ON_ENTRY = 301;
constexpr int P_SYNC_GROUP = 324;
constexpr int P_INPUT_PROTECTION = 327;
constexpr int P_CLEARING_PROTECT = 328;
constexpr int P_REQUIRED = 348;
constexpr int P_MUST_FILL = 351;

// sort_order values.
constexpr int PV_DATE_TIME = 1;
constexpr int PV_LEXICOGRAPHIC = 2;
constexpr int PV_NUMERIC = 4;
constexpr int kSortPvCustom = 10;

constexpr int kSortUnknown = -1;
constexpr int kSortNotValid = -5;

// The properties that travel with their occurrences, in the order they are
// moved; the first is a text, the others integers.
constexpr int kCarried[] = {P_CONTROL_STRING, P_ACTIVE,          P_SELECTED,         P_REQUIRED,
                            P_SELECT_ON_ENTRY, P_MUST_FILL,     P_INPUT_PROTECTION, P_FOCUS_PROTECTION,
                            P_CLEARING_PROTECT, P_NO_VALIDATION, P_AUTOTAB,          P_ATTRIB};

enum class SortKind { kCollate, kNumeric, kDate, kFunction };

// The prepared comparison.
struct Comparison {
    SortKind kind = SortKind::kCollate;
    unsigned char amount_edit[AMT_EDIT_SIZE] = {};
    std::string date_edit;
    std::string function;
    bool failed = false;   // the sort function failed once: every answer is 0 from then on
};

// The sort buffer: count slots of slot_size bytes and the pointers sorted.
struct SortBuffer {
    int slot_size = 0;
    int count = 0;
    std::vector<char> slots;
    std::vector<char*> sorted;
    char* slot(int index) { return slots.data() + static_cast<size_t>(index) * static_cast<size_t>(slot_size); }
};

FieldRecord* sort_field_of(ObjectId id) {
    void* object = pr_id_object(0, id);
    ObjIdNode* node = pr_id_find(0, id);
    if (object == nullptr || node == nullptr || node->kind != OBJ_KIND_WIDGET) return nullptr;
    return static_cast<FieldRecord*>(object);
}

// ---- Comparators ----------------------------------------------------------------------------

int sort_cmp_collate(const char* a, const char* b) {
    const int c = std::strcoll(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

double numeric_value(const char* text, const unsigned char* edit) {
    char copy[AMT_WORK_SIZE];
    std::snprintf(copy, sizeof copy, "%s", text);
    fld_amount_strip(copy, edit);
    return std::strtod(copy, nullptr);
}

int sort_cmp_numeric(const Comparison& c, const char* a, const char* b) {
    const double x = numeric_value(a, c.amount_edit);
    const double y = numeric_value(b, c.amount_edit);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The parts of a date in the order they are compared; unset parts are -2.
std::vector<int> date_parts(const char* edit, const char* text, bool* parsed) {
    *parsed = dt_parse(edit, text) == 0;
    if (!*parsed) return {};
    const DateTimeWork w = *dt_work();
    const int year = w.year == DT_YEAR_UNSET ? DT_UNSET : w.year;
    return {year, w.yearday, w.month, w.day, w.weekday, w.hour, w.minute, w.second};
}

int sort_cmp_date(const Comparison& c, const char* a, const char* b) {
    bool a_parsed = false;
    bool b_parsed = false;
    const std::vector<int> x = date_parts(c.date_edit.c_str(), a, &a_parsed);
    const std::vector<int> y = date_parts(c.date_edit.c_str(), b, &b_parsed);
    if (!a_parsed || !b_parsed) return (a_parsed ? 1 : 0) - (b_parsed ? 1 : 0);
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

// The text as a quoted argument of a call text: in double quotes, with a
// backslash before every colon, backslash and double quote, so that neither
// colon expansion nor the argument reader changes it.
std::string sort_quote_arg(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ':' || *p == '\\' || *p == '"') out += '\\';
        out += *p;
    }
    out += '"';
    return out;
}

int sort_cmp_function(Comparison& c, const char* a, const char* b) {
    if (c.failed) return 0;
    const std::string text = c.function + "(" + sort_quote_arg(a) + ", " + sort_quote_arg(b) + ")";
    const int answer = ufn_control_call(text.c_str());
    if (answer == -1) {
        c.failed = true;
        return 0;
    }
    return answer;
}

int compare(Comparison& c, const char* a, const char* b) {
    switch (c.kind) {
        case SortKind::kNumeric: return sort_cmp_numeric(c, a, b);
        case SortKind::kDate: return sort_cmp_date(c, a, b);
        case SortKind::kFunction: return sort_cmp_function(c, a, b);
        case SortKind::kCollate: break;
    }
    return sort_cmp_collate(a, b);
}

// ---- The sort buffer ----------------------------------------------------------------------

// The greatest max_data_length of the group's members (of the field alone
// without a group) plus 2, at least 4, rounded up to a multiple of 4.
int obj_sort_slot_size(ObjectId id, ObjectId group) {
    int longest = 0;
    auto take = [&longest](ObjectId member) {
        const int length = sm_prop_get_int(member, P_MAX_DATA_LENGTH);
        if (length > 0 && length <= 0xFFFF) longest = std::max(longest, length);
    };
    if (group > 0) {
        for (int i = 1;; ++i) {
            const ObjectId member = sm_prop_get_m_int(group, P_MEMBER, i);
            if (member <= 0) break;
            take(member);
        }
    }
    take(id);
    const int size = std::max(longest + 2, 4);
    return (size + 3) / 4 * 4;
}

// A reference to occurrence k of the field, or null.
ItemRef* obj_sort_ref(ItemRef* ref, FieldRecord* field, int k, int mode) {
    fld_ref_init(ref);
    return fld_ref_for_object(ref, field, k, mode, 0);
}

// The field's occurrences 1..count into the slots: text and state bits. 0, or
// -1 when an occurrence cannot be read.
int obj_sort_read(SortBuffer& buffer, FieldRecord* field) {
    std::vector<char> text(static_cast<size_t>(REF_VALUE_MAX) + 1);
    for (int k = 1; k <= buffer.count; ++k) {
        ItemRef ref;
        if (obj_sort_ref(&ref, field, k, REF_READ) == nullptr) return -1;
        const int length = fld_ref_get_text(text.data(), &ref);
        fld_ref_free(&ref, 0);
        if (length < 0) return -1;
        char* slot = buffer.slot(k - 1);
        std::snprintf(slot, static_cast<size_t>(buffer.slot_size) - 1, "%s", text.data());
        unsigned char bits = 0;
        if (fld_elem_bitop(field, k, BIT_TST, N_VALIDED) == 1) bits |= SORT_SLOT_VALIDATED;
        if (fld_elem_bitop(field, k, BIT_TST, N_MDT) == 1) bits |= SORT_SLOT_MODIFIED;
        slot[buffer.slot_size - 1] = static_cast<char>(bits);
    }
    return 0;
}

// The slot whose value occurrence k (from 1) receives.
const char* sorted_slot(const SortBuffer& buffer, int k, bool ascending) {
    return buffer.sorted[static_cast<size_t>(ascending ? k - 1 : buffer.count - k)];
}

// A state bit of occurrence k made what the slot says.
void bit_follow(FieldRecord* field, int k, int bit, bool on) {
    const int now = fld_elem_bitop(field, k, BIT_TST, bit);
    if (now >= 0 && (now == 1) != on) fld_elem_bitop(field, k, on ? BIT_SET : BIT_CLR, bit);
}

// The field's occurrences receive the sorted slots. 0, or -1 when a write
// failed.
int obj_sort_write(const SortBuffer& buffer, FieldRecord* field, bool ascending) {
    int result = 0;
    for (int k = 1; k <= buffer.count; ++k) {
        const char* slot = sorted_slot(buffer, k, ascending);
        ItemRef ref;
        if (obj_sort_ref(&ref, field, k, REF_WRITE) == nullptr || fld_ref_put(&ref, slot) != 0) result = -1;
        fld_ref_free(&ref, 0);
        const auto bits = static_cast<unsigned char>(slot[buffer.slot_size - 1]);
        bit_follow(field, k, N_VALIDED, (bits & SORT_SLOT_VALIDATED) != 0);
        bit_follow(field, k, N_MDT, (bits & SORT_SLOT_MODIFIED) != 0);
    }
    return result;
}

// The index of a slot pointer in the buffer.
size_t sort_slot_index(const SortBuffer& buffer, const char* slot) {
    return static_cast<size_t>(slot - buffer.slots.data()) / static_cast<size_t>(buffer.slot_size);
}

// Each per-occurrence property of the field, read for every occurrence and,
// when every read succeeded, written back in the sorted order.
void obj_sort_properties(const SortBuffer& buffer, ObjectId id, bool ascending) {
    for (const int property : kCarried) {
        const bool text = property == P_CONTROL_STRING;
        std::vector<std::string> texts;
        std::vector<int> numbers;
        bool read = true;
        for (int k = 1; k <= buffer.count && read; ++k) {
            if (text) {
                const char* value = sm_prop_get_x_str(id, k, property);
                read = value != nullptr;
                if (read) texts.emplace_back(value);
            } else {
                const int value = sm_prop_get_x_int(id, k, property);
                read = sm_prop_error() == 0;
                numbers.push_back(value);
            }
        }
        if (!read) continue;
        for (int k = 1; k <= buffer.count; ++k) {
            const size_t from = sort_slot_index(buffer, sorted_slot(buffer, k, ascending));
            if (text) {
                sm_prop_set_x_str(id, k, property, texts[from].c_str());
            } else {
                sm_prop_set_x_int(id, k, property, numbers[from]);
            }
        }
    }
}

// Another member of the group receives its own occurrences in the sorted
// order, then its per-occurrence properties.
void obj_sort_member(const SortBuffer& sorted, ObjectId member, bool ascending) {
    FieldRecord* field = sort_field_of(member);
    if (field == nullptr) return;
    SortBuffer own;
    own.slot_size = sorted.slot_size;
    own.count = sorted.count;
    own.slots.assign(sorted.slots.size(), '\0');
    if (obj_sort_read(own, field) != 0) return;
    for (char* slot : sorted.sorted) own.sorted.push_back(own.slot(static_cast<int>(sort_slot_index(sorted, slot))));
    if (obj_sort_write(own, field, ascending) != 0) return;
    obj_sort_properties(sorted, member, ascending);
}

int obj_sort_core(ObjectId id, FieldRecord* field, Comparison& comparison, bool ascending) {
    const ObjectId group = sm_prop_get_int(id, P_SYNC_GROUP);
    if (group < 0) return group;
    const int count = sm_prop_get_int(group > 0 ? group : id, P_NUM_OCCURRENCES);
    if (count <= 0) return count < 0 ? count : 0;

    SortBuffer buffer;
    buffer.slot_size = obj_sort_slot_size(id, group);
    buffer.count = count;
    try {
        buffer.slots.assign(static_cast<size_t>(count) * static_cast<size_t>(buffer.slot_size), '\0');
        buffer.sorted.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return PR_E_MALLOC;
    }
    if (obj_sort_read(buffer, field) != 0) return PR_E_ERROR;
    for (int i = 0; i < count; ++i) buffer.sorted[static_cast<size_t>(i)] = buffer.slot(i);

    std::stable_sort(buffer.sorted.begin(), buffer.sorted.end(),
                     [&comparison](const char* a, const char* b) { return compare(comparison, a, b) < 0; });
    if (comparison.failed) return PR_E_SORT_FUNC;

    ItemRef whole;
    obj_sort_ref(&whole, field, 0, REF_WHOLE);
    SortChangeRecord change{&whole, buffer.sorted.data(), buffer.slots.data()};
    int answer = 0;
    if (tm_request_hook != nullptr)
        answer = tm_request_hook(TM_REQ_SORT_BEGIN, buffer.slot_size, ascending ? 1 : 0, count, &change);
    const int result = obj_sort_write(buffer, field, ascending) == 0 ? 0 : PR_E_ERROR;
    if (tm_request_hook != nullptr) tm_request_hook(TM_REQ_SORT_END, answer, 0, 0, &change);
    fld_ref_free(&whole, 0);

    obj_sort_properties(buffer, id, ascending);
    if (group > 0) {
        for (int i = 1;; ++i) {
            const ObjectId member = sm_prop_get_m_int(group, P_MEMBER, i);
            if (member <= 0) break;
            if (sort_field_of(member) != field) obj_sort_member(buffer, member, ascending);
        }
    }
    return result;
}

// True when the current field of the field's screen was entered and is this
// field or another array of its ring.
bool current_in_ring(FieldRecord* field) {
    ScreenRecord* screen = field->header.owner;
    if (screen == nullptr || screen->current_element == nullptr || inp_entered(screen).field == 0) return false;
    const FieldRecord* current = screen->current_element->field;
    if (current == field) return true;
    if (field->scroll == nullptr || current == nullptr || current->scroll == nullptr) return false;
    for (const ScrollArray* a = field->scroll->ring_next; a != nullptr && a != field->scroll; a = a->ring_next)
        if (a == current->scroll) return true;
    return false;
}

int obj_sort_worker(ObjectId id, int direction) {
    FieldRecord* field = sort_field_of(id);
    const int order = sm_prop_get_int(id, P_SORT_ORDER);
    if (order < 0) return order;
    if (field == nullptr) return pr_last_error() != 0 ? pr_last_error() : PR_E_OBJID;

    if (opt_get(IN_VALID) != 0 && current_in_ring(field)) {
        ScreenRecord* screen = field->header.owner;
        if (inp_field_validate(screen->current_element->field_number, 0, K_OTHER) < 0) return kSortNotValid;
    }

    Comparison comparison;
    switch (order) {
        case PV_LEXICOGRAPHIC: comparison.kind = SortKind::kCollate; break;
        case PV_DATE_TIME: {
            comparison.kind = SortKind::kDate;
            char edit[REF_VALUE_MAX + 1];
            if (edit_text(field->header.ext, ATTR_UDATETIME, edit, sizeof edit) < 0 &&
                edit_text(field->header.ext, ATTR_SDATETIME, edit, sizeof edit) < 0)
                return PR_E_DATA_FORMAT;
            comparison.date_edit = edit;
            break;
        }
        case PV_NUMERIC: {
            comparison.kind = SortKind::kNumeric;
            ItemRef ref;
            const bool has = obj_sort_ref(&ref, field, 1, REF_WHOLE) != nullptr &&
                             fld_ref_amount_edit(&ref, comparison.amount_edit);
            fld_ref_free(&ref, 0);
            if (!has) return PR_E_DATA_FORMAT;
            break;
        }
        case kSortPvCustom: {
            comparison.kind = SortKind::kFunction;
            const char* name = sm_prop_get_str(id, P_SORT_ORDER_FUNC);
            if (name == nullptr) return sm_prop_error();
            if (name[0] == '\0') return PR_E_NO_SORT_FUNC;
            comparison.function = name;
            break;
        }
        default: return kSortUnknown;
    }
    return obj_sort_core(id, field, comparison, direction != 0);
}

// The direction sm_obj_sort_auto sorts in: descending when the arrow shows
// and points up (ascending), else ascending.
int sort_auto_direction(ObjectId id) {
    const bool shown = sm_prop_get_int(id, P_COLUMN_ARROW_HIDDEN) == 0;
    return shown && sm_prop_get_int(id, P_COLUMN_ARROW_DIRECTION) == 1 ? 0 : 1;
}

// The column's arrow shows the direction; the group's other columns hide theirs.
void sort_arrows_set(ObjectId id, int direction) {
    sm_prop_set_int(id, P_COLUMN_ARROW_DIRECTION, direction);
    sm_prop_set_int(id, P_COLUMN_ARROW_HIDDEN, 0);
    const ObjectId group = sm_prop_get_int(id, P_SYNC_GROUP);
    if (group <= 0) return;
    FieldRecord* field = sort_field_of(id);
    for (int i = 1;; ++i) {
        const ObjectId member = sm_prop_get_m_int(group, P_MEMBER, i);
        if (member <= 0) break;
        if (sort_field_of(member) != field) sm_prop_set_int(member, P_COLUMN_ARROW_HIDDEN, 1);
    }
}

}  // namespace

extern "C" {

int sm_obj_sort(ObjectId id, int direction) {
    const int result = obj_sort_worker(id, direction);
    if (result != 0 && result != PR_E_SORT_FUNC) sm_fquiet_err(pr_error_msg(result), nullptr);
    return result;
}

int sm_obj_sort_auto(ObjectId id) {
    const int direction = sort_auto_direction(id);
    const int result = sm_obj_sort(id, direction);
    if (result == 0) sort_arrows_set(id, direction);
    return result;
}

}  // extern "C"
