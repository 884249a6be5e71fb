// The property registry and dispatcher: vocabularies and their descriptors,
// finding and trying the handlers of a (property, object kind) pair, value
// conversions, the setter call with its unchanged-value rule, the range check,
// names and error messages, and the item counts of multi-valued properties.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "foundation/alloc.h"
#include "foundation/executive.h"
#include "foundation/msgtable.h"
#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "props/ptrlist.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "zel/calcvalue.h"
#include "zel/dbhook.h"
#include "sm_msg.h"

namespace {

constexpr int kSlots = 20;
// The core vocabulary has the last slot to itself, and other vocabularies fill slots 0 to 18.
// Since pr_name_to_id and pr_prop_name scan the slots upwards, a name or id that an added
// vocabulary shares with the core one is answered by the added one.
constexpr int kCoreSlot = 19;
constexpr int kDispatchUnlimited = 2147483647;

// One registered vocabulary. The names must be in ascending strcmp order, because pr_name_to_id
// finds them by binary search; count leaves out the terminating entry with the null name.
struct VocabularySlot {
    int base;
    int count;
    const PropName* names;
    const PropHandlerTable* tables;   // null while the slot is free
};

// One handler row, flattened out of a registered table so that a (property, kind) pair can be
// found by binary search. The entry and row pointers lead into the caller's tables, which
// therefore must stay in place after registration.
struct PropDescriptor {
    int id;
    int kind;
    int core;                       // 1 for the core vocabulary
    const PropHandlerTable* entry;
    const PropRow* row;
};

// The static instance starts zeroed, so no slot, descriptor array or hook exists until it is
// registered. Registration clears the sorted flag and the next lookup sorts, so several tables
// registered in a row cost one sort.
struct PropRegistry {
    VocabularySlot slots[kSlots];
    PropDescriptor* descriptors;    // count entries plus a zeroed one past the end
    size_t count;
    bool sorted;
    int last_error;
    PropNameHook name_hook;
    PropUnknownHook unknown_hook;
    PropMaxItemsHook max_items_hook;
    PropNumItemsHook num_items_hook;
};

PropRegistry g_registry{};

struct ErrorMessage {
    int code;
    int message;
};

// A row with message 0 makes pr_error_msg return 0 instead of the general message. That suits
// PR_E_RANGE_ERR, which pr_check_int_range returns after it has shown the range message itself.
constexpr ErrorMessage kErrorMessages[] = {
    {PR_E_ERROR, 33082},         {PR_E_MALLOC, 32769},        {PR_E_OBJID, 33083},
    {PR_E_OBJECT, 33084},        {PR_E_ITEM, 33085},          {PR_E_PROP, 33086},
    {-7, 33087},                 {PR_E_PROP_VAL, 33088},      {PR_E_CONVERT, 33089},
    {PR_E_OBJ_TYPE, 33090},      {PR_E_RANGE, 33091},         {PR_E_RANGE_ERR, 0},
    {PR_E_NO_SET, 33092},        {PR_E_BEYOND_SCREEN, 33093}, {PR_E_WW_SCROLLING, 33094},
    {PR_E_NO_SYNC, 33095},       {PR_E_TOO_BIG, 33096},       {PR_E_BAD_MASK, 33097},
    {PR_E_NO_KEYSTRUCT, 33100},  {PR_E_SORT_FUNC, 0},         {PR_E_NO_SORT_FUNC, 33149},
    {PR_E_DATA_FORMAT, 33150},   {PR_E_ARGS, 33082},
};
constexpr int kErrorOther = 33082;

// Property ids the item counts answer for themselves.
constexpr int kPropControlString = 52;
constexpr int kPropDropDownData = 150;
constexpr int kPropMessage = 159;
constexpr int kPropComments = 368;
constexpr int kPropUtf8Data = 395;
constexpr int kPropOtherProps = 3145;
constexpr int kPropSplitterRows = 450;
constexpr int kPropSplitterCols = 451;
constexpr int kPropSplitterRowHeight = 452;
constexpr int kPropSplitterColWidth = 453;
// Both property lists are searched from front to back by listed(), so their order does not matter.
constexpr int kUnlimitedProps[] = {kPropDropDownData, kPropMessage, kPropComments, kPropUtf8Data, kPropOtherProps,
                                   5120, 5121, 5122, 5123, 5124, 5125, 5126, 5131};
constexpr int kChartDataProps[] = {171, 172, 182, 183, 184, 185, 186, 187, 188, 224, 229};
constexpr int kChartDataItems = 12;
// From this id upwards pr_max_items asks the ActiveX hook whether a widget property is one of its
// own.
constexpr int kActiveXFirst = 10240;

// Queries of the item-count hooks.
constexpr int kQueryMaxDb = 25, kQueryMaxMiddleware = 106, kQueryMaxApp = 25;
constexpr int kQueryNumDb = 26, kQueryNumMiddleware = 107, kQueryNumApp = 31;

constexpr int kCommentCode = 58;

// Whether the last dispatch used an ActiveX table entry.
bool g_activex_answer = false;

// Keeps a negative result as the last error and clears it for anything else, then hands the result
// back unchanged so that callers can write return record(...). A handler result of 1 thus leaves
// last_error at 0 and still reaches the caller as 1.
int record(int result) {
    g_registry.last_error = result < 0 ? result : 0;
    return result;
}

// Within one (id, kind) pair the core flag sorts 0 before 1, so pr_dispatch tries the handlers of
// added vocabularies before the core ones and an added one can take over a core property.
bool descriptor_less(const PropDescriptor& a, const PropDescriptor& b) {
    if (a.id != b.id) return a.id < b.id;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.core < b.core;
}

void sort_descriptors() {
    if (g_registry.sorted || g_registry.descriptors == nullptr) return;
    // The range stops short of the zeroed end entry; sorting it in as well would bring its id 0 to
    // the front.
    std::sort(g_registry.descriptors, g_registry.descriptors + g_registry.count, descriptor_less);
    g_registry.descriptors[g_registry.count] = PropDescriptor{};
    g_registry.sorted = true;
}

// The descriptors of (property, kind): [first, last).
std::pair<const PropDescriptor*, const PropDescriptor*> descriptors_of(int property, int kind) {
    sort_descriptors();
    const PropDescriptor* begin = g_registry.descriptors;
    const PropDescriptor* end = begin + g_registry.count;
    if (begin == nullptr) return {nullptr, nullptr};
    // With core 0 the key is the smallest possible one for the pair, so lower_bound lands on its
    // first descriptor whether that is an added or a core one. For a pair without descriptors
    // first and last come out equal.
    PropDescriptor key{property, kind, 0, nullptr, nullptr};
    const PropDescriptor* first = std::lower_bound(begin, end, key, descriptor_less);
    const PropDescriptor* last = first;
    while (last != end && last->id == property && last->kind == kind) ++last;
    return {first, last};
}

// Touches the value fields and leaves the flags, object and index alone, so pr_dispatch can call
// it again between two handler tries.
void reset_value(PropRequest* request) {
    request->type = PR_T_INT;
    request->int_value = 0;
    request->str_value = "";
    request->dbl_value = 0.0;
}

// A handler's answer in its normal form.
void normalize(PropRequest* request) {
    if (request->type == PR_T_STRING && request->str_value == nullptr) request->str_value = "";
    // With every true value stored as 1, values_equal can compare two booleans as plain integers.
    if (request->type == PR_T_BOOL && request->int_value != 0) request->int_value = 1;
}

// Text into a rotating temporary buffer.
const char* temp_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* temp_text(const char* format, ...) {
    char* buffer = fld_tmp_buffer();
    va_list args;
    va_start(args, format);
    // Writes 256 bytes at most, the terminator included, so the temporary buffers have to be at
    // least that large.
    std::vsnprintf(buffer, 256, format, args);
    va_end(args);
    return buffer;
}

bool is_integer_text(const char* text) { return calc_number_kind(text, nullptr) == CALC_INTEGER; }

// The decimal value of a text classified as an integer.
int32_t dispatch_integer_of(const char* text) {
    int32_t integer = 0;
    double real = 0;
    // A text that does not read as an integer gives 0 and no error, which is why the callers test
    // it with is_integer_text first.
    return calc_read_number(text, nullptr, false, &integer, &real) == CALC_INTEGER ? integer : 0;
}

// Fills the field that belongs to the wanted type and leaves the type itself to pr_value_convert.
// Empty text counts as 0 for integers, booleans and object ids; other text that does not fit is
// refused with an error code.
int convert_from_string(int wanted, PropRequest* r) {
    if (r->str_value == nullptr) r->str_value = "";
    const char* text = r->str_value;
    switch (wanted) {
        case PR_T_STRING: return 0;
        case PR_T_DOUBLE: {
            if (text[0] != '\0' && calc_number_kind(text, nullptr) == CALC_FIELD_TEXT) return PR_E_PROP_VAL;
            const char* cursor = text;
            r->dbl_value = txt_scan_double(&cursor);
            return 0;
        }
        case PR_T_BOOL: {
            const MsgDerived* d = msg_derived();
            // Only the first character is compared with the message file's yes and no letters. If
            // the yes letter is 'y', both "y" and "yellow" give 1. Text that starts with neither
            // letter falls through to the integer case, so "3" is read as 3 and pr_value_convert
            // then makes it 1.
            if (text[0] != '\0' && (text[0] == d->yes || text[0] == d->yes_upper)) {
                r->int_value = 1;
                return 0;
            }
            if (text[0] != '\0' && (text[0] == d->no || text[0] == d->no_upper)) {
                r->int_value = 0;
                return 0;
            }
            [[fallthrough]];
        }
        case PR_T_INT:
        case PR_T_UNSIGNED:
            if (text[0] != '\0' && !is_integer_text(text)) return PR_E_PROP_VAL;
            r->int_value = text[0] == '\0' ? 0 : dispatch_integer_of(text);
            return 0;
        case PR_T_OBJID: {
            if (text[0] == '\0') {
                r->int_value = 0;
                return 0;
            }
            // The text is first parsed as an object name or id expression in the request's
            // registry. If that fails, a plain integer is still taken as the id itself; for other
            // text the parser's own result is returned.
            const ObjectId id = pr_id_parse(static_cast<int>(r->flags & PR_F_REGISTRY), text);
            if (id > 0) {
                r->int_value = id;
                return 0;
            }
            if (!is_integer_text(text)) return id;
            r->int_value = dispatch_integer_of(text);
            return 0;
        }
        default: return 0;
    }
}

int convert_from_double(int wanted, PropRequest* r) {
    if (wanted == PR_T_DOUBLE) return 0;
    if (wanted == PR_T_STRING) {
        r->str_value = temp_text("%lf", r->dbl_value);
        return 0;
    }
    // Truncation toward zero; a value no int can hold cannot be converted.
    const double whole = std::trunc(r->dbl_value);
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    // The value 2147483647.9 truncates to 2147483647 and passes, while 2147483648.0 gives
    // PR_E_CONVERT. Because truncation comes first, 0.5 converted to a boolean is 0.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return PR_E_CONVERT;
    r->int_value = static_cast<int32_t>(whole);
    return 0;
}

// The integer targets need no work, since an object id already sits in int_value. Id 0 stands for
// no object and becomes empty text.
int convert_from_objid(int wanted, PropRequest* r) {
    if (wanted == PR_T_DOUBLE) {
        r->dbl_value = r->int_value;
    } else if (wanted == PR_T_STRING) {
        if (r->int_value == 0) {
            r->str_value = "";
            return 0;
        }
        const int registry = static_cast<int>(r->flags & PR_F_REGISTRY);
        const char* name = pr_id_name(registry, r->int_value);
        if (name == nullptr) {
            // An object without a name is written as "@id(n)", where n is the id that
            // pr_id_convert returns for registry argument 0, not the number held in the request.
            const ObjectId c_id = pr_id_convert(0, registry, r->int_value);
            name = temp_text("@id(%d)", c_id);
        }
        r->str_value = name;
    }
    return 0;
}

// Serves each type that pr_value_convert does not send elsewhere. Only PR_T_INT is read as signed:
// the bits of -1 become "-1" for it and "4294967295" for PR_T_UNSIGNED. Integer targets keep the
// bits as they are.
int convert_from_int(int wanted, PropRequest* r) {
    if (wanted == PR_T_DOUBLE) {
        r->dbl_value = r->type == PR_T_INT ? static_cast<double>(r->int_value)
                                            : static_cast<double>(static_cast<uint32_t>(r->int_value));
    } else if (wanted == PR_T_STRING) {
        r->str_value = r->type == PR_T_INT ? temp_text("%d", r->int_value)
                                           : temp_text("%u", static_cast<unsigned>(r->int_value));
    }
    return 0;
}

// The type of the first request decides which field counts, so the second must already have been
// converted to that type, as pr_setter_call does. Doubles are compared exactly, and a null string
// equals only another null string.
bool values_equal(const PropRequest* a, const PropRequest* b) {
    switch (a->type) {
        case PR_T_STRING:
            if (a->str_value == nullptr || b->str_value == nullptr) return a->str_value == b->str_value;
            return std::strcmp(a->str_value, b->str_value) == 0;
        case PR_T_DOUBLE: return a->dbl_value == b->dbl_value;
        default: return a->int_value == b->int_value;
    }
}

bool listed(int property, const int* first, const int* last) { return std::find(first, last, property) != last; }

// The first non-negative answer of the hooks asked for item counts, or -1.
int ask_item_hooks(int db_query, int middleware_query, int app_query, PropItemQuery* query) {
    // The order of asking is the database layer, then the middleware hook, then the application
    // hook. A negative answer or a hook that is not set passes the question on; 0 is a real answer
    // and ends it.
    int answer = zel_dbi_request(db_query, query, -1);
    if (answer >= 0) return answer;
    const PropServiceHooks& hooks = pr_service_hooks();
    if (hooks.middleware != nullptr && (answer = hooks.middleware(middleware_query, query)) >= 0) return answer;
    if (hooks.app_property != nullptr && (answer = hooks.app_property(app_query, query->property, query)) >= 0)
        return answer;
    return -1;
}

int count_walk(int, void*, void* datum) {
    ++*static_cast<int*>(datum);
    return 0;
}

int count_group_item(int, int, void* datum) {
    ++*static_cast<int*>(datum);
    return 0;
}

}  // namespace

// ---- Handler results ---------------------------------------------------------------

int pr_value_int(PropRequest* request, int type, int32_t value) {
    // Returning 0 lets a handler end with the call itself and so set its value and report success
    // in one statement.
    request->type = type;
    request->int_value = value;
    return 0;
}

// Stores the pointer and makes no copy, so the text has to stay valid for as long as the request's
// value is read. Null is replaced by empty text.
int pr_value_str(PropRequest* request, const char* text) {
    request->type = PR_T_STRING;
    request->str_value = text != nullptr ? text : "";
    return 0;
}

int pr_value_dbl(PropRequest* request, double value) {
    request->type = PR_T_DOUBLE;
    request->dbl_value = value;
    return 0;
}

// ---- Registration -----------------------------------------------------------------

int pr_table_register(int base, const PropName* names, const PropHandlerTable* tables) {
    // A first pass counts the rows so that the merged array can be allocated in one piece. A table
    // list ends at the entry whose rows are null, and a row list ends at id 0.
    size_t rows = 0;
    for (const PropHandlerTable* e = tables; e != nullptr && e->rows != nullptr; ++e) {
        for (const PropRow* r = e->rows; r->id != 0; ++r) ++rows;
    }
    const size_t total = g_registry.count + rows;
    auto* array = static_cast<PropDescriptor*>(sm_fmalloc((total + 1) * sizeof(PropDescriptor)));
    // Nothing in the registry has changed yet, so after a failed allocation the earlier
    // descriptors go on working.
    if (array == nullptr) return -1;
    size_t at = 0;
    for (const PropHandlerTable* e = tables; e != nullptr && e->rows != nullptr; ++e) {
        // Base 0 marks the core vocabulary, and its rows get core 1, which places them last among
        // the handlers of a pair.
        for (const PropRow* r = e->rows; r->id != 0; ++r) array[at++] = PropDescriptor{r->id, e->kind, base == 0, e, r};
    }
    // On the first registration there is no old array, and memcpy must not be given its null
    // pointer.
    if (g_registry.count > 0) std::memcpy(array + at, g_registry.descriptors, g_registry.count * sizeof(PropDescriptor));
    array[total] = PropDescriptor{};
    sm_ffree(g_registry.descriptors);
    g_registry.descriptors = array;
    g_registry.count = total;
    g_registry.sorted = false;
    pr_field_hooks_install();

    int slot = -1;
    // The core vocabulary always takes its reserved slot; another one takes the lowest slot that
    // has no tables.
    if (base == 0) {
        slot = kCoreSlot;
    } else {
        for (int k = 0; k < kCoreSlot && slot < 0; ++k) {
            if (g_registry.slots[k].tables == nullptr) slot = k;
        }
    }
    if (slot < 0) return -1;
    int count = 0;
    while (names != nullptr && names[count].name != nullptr) ++count;
    g_registry.slots[slot] = VocabularySlot{base, count, names, tables};
    return 0;
}

// ---- Dispatching ---------------------------------------------------------------------

int pr_dispatch(uint32_t flags, ObjectId object, int item, int property, int index, PropRequest* request) {
    g_registry.last_error = 0;
    g_activex_answer = false;
    *request = PropRequest{};
    // Done before any check can fail, so that a caller who reads the value after an error finds
    // integer 0 and empty text.
    reset_value(request);
    ObjIdNode* node = pr_id_find(static_cast<int>(flags & PR_F_REGISTRY), object);
    if (node == nullptr) return record(PR_E_OBJID);
    // Items address parts of a widget, so objects of other kinds accept item 0 and nothing else.
    if (item != 0 && node->kind != OBJ_KIND_WIDGET) return record(PR_E_ITEM);
    // The object's own flags are merged into the caller's, and handlers and conversions see the
    // union.
    request->flags = flags | node->flags;
    request->kind = node->kind;
    request->object = node->object;
    request->item = item;
    request->object_id = node->id;
    request->property = property;
    request->index = index;

    // Without a registered descriptor there is one further chance: an entry from the ActiveX hook
    // or, if that has none, from the unknown-property hook. Such an entry must have both rows and
    // a get function, and its handler sees the first row.
    auto [first, last] = descriptors_of(property, node->kind);
    if (first == last) {
        const PropServiceHooks& hooks = pr_service_hooks();
        const PropHandlerTable* entry = hooks.activex_entry != nullptr ? hooks.activex_entry(property, node->kind) : nullptr;
        g_activex_answer = entry != nullptr;
        if (entry == nullptr && g_registry.unknown_hook != nullptr) entry = g_registry.unknown_hook(property, node->kind);
        if (entry == nullptr || entry->rows == nullptr || entry->get == nullptr) return record(PR_E_PROP);
        request->table = entry;
        request->row = entry->rows;
        const int result = entry->get(request);
        normalize(request);
        return record(result);
    }
    // PR_E_PROP from a handler means that the property is not its own, and the next descriptor
    // gets its turn. Any other result ends the search, errors included. The request then still
    // points at the table and row that answered, which is how pr_setter_call finds the matching
    // set function.
    int result = PR_E_PROP;
    for (const PropDescriptor* d = first; d != last; ++d) {
        if (d->entry->get == nullptr) continue;
        request->table = d->entry;
        request->row = d->row;
        // Wipes whatever a declining handler left behind, so the next one starts from integer 0.
        reset_value(request);
        result = d->entry->get(request);
        normalize(request);
        if (result != PR_E_PROP) break;
    }
    return record(result);
}

// Valid until the next dispatch, which clears the flag at its start; a handler that reads other
// properties on the way counts as such a dispatch.
bool pr_last_answer_activex() { return g_activex_answer; }

// Converts in place. If the conversion fails, the type stays as it was.
int pr_value_convert(int wanted, PropRequest* request) {
    int rc = 0;
    switch (request->type) {
        case PR_T_STRING: rc = convert_from_string(wanted, request); break;
        case PR_T_DOUBLE: rc = convert_from_double(wanted, request); break;
        case PR_T_OBJID: rc = convert_from_objid(wanted, request); break;
        default: rc = convert_from_int(wanted, request); break;
    }
    if (rc < 0) return rc;
    // Numbers and text can bring in any non-zero value, so 5 becomes 1 here whatever type it came
    // from.
    if (wanted == PR_T_BOOL && request->int_value != 0) request->int_value = 1;
    request->type = wanted;
    return 0;
}

// Expects the request as a successful pr_dispatch left it, holding the current value, its type and
// the table that answered. The new value is converted in place to that type before it is compared
// or stored.
int pr_setter_call(int force, PropRequest* request, PropRequest* new_value) {
    g_registry.last_error = 0;
    if (request->table == nullptr || request->table->set == nullptr) return record(PR_E_NO_SET);
    // Object id conversions take the registry from these flags, so they must be copied before the
    // conversion.
    new_value->flags = request->flags;
    if (const int rc = pr_value_convert(request->type, new_value); rc < 0) return record(rc);
    // Unless forced, an unchanged value succeeds without a call of the setter. A boolean that is 1
    // and is set to "7" converts to 1 and ends here.
    if (force == 0 && values_equal(request, new_value)) return 0;
    request->int_value = new_value->int_value;
    request->dbl_value = new_value->dbl_value;
    request->str_value = new_value->str_value != nullptr ? new_value->str_value : "";
    const int result = request->table->set(request);
    // With a result of 0 or more, last_error keeps whatever the setter's own property calls left
    // in it.
    if (result < 0) record(result);
    return result;
}

// Passes the request on to the get function of its row. A row without one answers PR_E_PROP, which
// lets pr_dispatch go on to the next descriptor.
int pr_row_get(PropRequest* request) {
    return request->row != nullptr && request->row->get != nullptr ? request->row->get(request) : PR_E_PROP;
}

int pr_row_set(PropRequest* request) {
    return request->row != nullptr && request->row->set != nullptr ? request->row->set(request) : PR_E_NO_SET;
}

// A negative bound means no limit on that side: minimum 1 with maximum -1 tests the lower limit
// alone, and any negative minimum leaves the maximum as the one test.
int pr_check_int_range(const PropRequest* request, int minimum, int maximum) {
    const int32_t value = request->int_value;
    bool bad = false;
    if (minimum >= 0 && maximum >= 0) {
        bad = value < minimum || value > maximum;
    } else if (minimum >= 0) {
        bad = value < minimum;
    } else {
        bad = value > maximum;
    }
    if (!bad) return 0;
    // A caller that asked for user messages gets the range error shown here
    // and a code that calls for no further message.
    if ((request->flags & PR_F_SHOW_RANGE) != 0) {
        sm_fquiet_err(pr_error_msg(PR_E_RANGE), nullptr);
        return PR_E_RANGE_ERR;
    }
    return PR_E_RANGE;
}

// ---- Names and errors ------------------------------------------------------------------

int pr_name_to_id(const char* name) {
    if (name == nullptr) return -1;
    for (const VocabularySlot& slot : g_registry.slots) {
        if (slot.tables == nullptr || slot.names == nullptr) continue;
        const PropName* begin = slot.names;
        const PropName* end = slot.names + slot.count;
        // Relies on the names being sorted by strcmp; a name out of order could be missed.
        const PropName* hit = std::lower_bound(begin, end, name, [](const PropName& entry, const char* key) {
            return std::strcmp(entry.name, key) < 0;
        });
        if (hit != end && std::strcmp(hit->name, name) == 0) return hit->id;
    }
    const PropServiceHooks& hooks = pr_service_hooks();
    if (hooks.activex_name_to_id != nullptr) {
        // Hook answers count only when positive. The ActiveX hook is asked before the general name
        // hook, and both come after every registered vocabulary.
        if (const int id = hooks.activex_name_to_id(name); id > 0) return id;
    }
    if (g_registry.name_hook != nullptr) {
        if (const int id = g_registry.name_hook(name); id > 0) return id;
    }
    return -1;
}

const char* pr_prop_name(int property) {
    for (const VocabularySlot& slot : g_registry.slots) {
        if (slot.tables == nullptr || slot.names == nullptr) continue;
        // The names are sorted by name and not by id, so this has to be a linear search. The first
        // slot that knows the id wins, and an unknown id gives null.
        for (int k = 0; k < slot.count; ++k) {
            if (slot.names[k].id == property) return slot.names[k].name;
        }
    }
    return nullptr;
}

int pr_error_msg(int code) {
    for (const ErrorMessage& row : kErrorMessages) {
        if (row.code == code) return row.message;
    }
    return kErrorOther;
}

int pr_last_error() { return g_registry.last_error; }
void pr_last_error_set(int code) { g_registry.last_error = code; }

// ---- Item counts ---------------------------------------------------------------------------

int pr_member_count(int kind, void* object) {
    // Counts the objects that belong to a container. The answer -1 says that the object has no
    // members of this sort, which differs from an empty container's 0.
    switch (kind) {
        case OBJ_KIND_SCREEN: {
            int visited = 0;
            obj_walk(static_cast<ScreenRecord*>(object), count_walk, &visited);
            // One visit is taken off the walk's total, so 5 visits are reported as 4 members.
            return visited - 1;
        }
        case OBJ_KIND_GROUP: {
            auto* group = static_cast<GroupRecord*>(object);
            int items = 0;
            grp_items_walk_on(group->header.owner, group->number, count_group_item, &items, 0);
            return items;
        }
        case OBJ_KIND_WIDGET: {
            const auto* widget = static_cast<FieldRecord*>(object);
            // Among widgets only tab cards have members, and of those only the widgets are
            // counted; a box on the card is passed over.
            const TabCardExt* card = widget->widget_type == WT_TAB_CARD ? tab_card_ext(widget) : nullptr;
            if (card == nullptr) return -1;
            int widgets = 0;
            for (int k = 0; k < ptrlist_count(&card->members); ++k) {
                if (static_cast<const ScreenObject*>(ptrlist_get(&card->members, k))->kind == OBJ_KIND_WIDGET) ++widgets;
            }
            return widgets;
        }
        case OBJ_KIND_BOX: {
            auto* box = static_cast<BoxObject*>(object);
            // A box may be a tab deck, whose members are its cards, or a grid, whose members are
            // its columns. A plain box has neither and gives -1.
            if (const TabDeckExt* deck = tab_deck_ext(box); deck != nullptr) return ptrlist_count(&deck->cards);
            const GridRecord* grid = gw_record(box);
            return grid != nullptr ? gw_column_count(grid) : -1;
        }
        case OBJ_KIND_TABLE_VIEW: {
            int length = 0;
            for (const FieldRecord* member = static_cast<ScreenTableView*>(object)->first_member; member != nullptr;
                 ++length) {
                // The chain runs through the table view record in each member's own extension
                // list, so a member without that record ends the count.
                const auto* link = reinterpret_cast<const TableViewMember*>(ext_find(member->header.ext, EXT_TABLE_VIEW));
                member = link != nullptr ? link->next_member : nullptr;
            }
            return length;
        }
        case OBJ_KIND_SYNC_GROUP: return sync_group_members(static_cast<SyncGroup*>(object), nullptr, 0);
        case OBJ_KIND_SPLITTER: {
            // Splitters are the driver's records: their geometry comes through
            // their own properties.
            const ObjectId id = pr_id_of(2, kind, object);
            const int rows = pr_get_int(2, id, 0, kPropSplitterRows, 0);
            const int cols = pr_get_int(2, id, 0, kPropSplitterCols, 0);
            // A splitter of 2 rows and 3 columns has 6 panes. If either count is missing or 0, the
            // answer is -1.
            return rows > 0 && cols > 0 ? rows * cols : -1;
        }
        default: return -1;
    }
}

// The item-count hooks go first, then the rules for known properties, then the application's own
// hook; a property that none of them knows has one item.
int pr_max_items(int registry, ObjectId object, int property) {
    PropItemQuery query{object, 0, property, registry};
    if (const int answer = ask_item_hooks(kQueryMaxDb, kQueryMaxMiddleware, kQueryMaxApp, &query); answer >= 0) return answer;
    // The property reads and hooks below can change the last error, so it is put back before
    // returning; asking for a limit should not look like a failed call.
    const int saved = g_registry.last_error;
    ObjIdNode* node = pr_id_find(registry & PR_ID_REGISTRY_MASK, object);
    const int kind = node != nullptr ? node->kind : -1;
    int answer = -1;
    if (property == kPropControlString) {
        answer = kind == OBJ_KIND_WIDGET ? 1 : 32767;
    } else if (property == P_MEMBER) {
        // A splitter kind implies that the node was found, so it can be used here without a test.
        // The direct return lets a member count of -1 through, which the closing line would turn
        // into 1.
        answer = kind == OBJ_KIND_SPLITTER ? pr_member_count(kind, node->object) : kDispatchUnlimited;
        g_registry.last_error = saved;
        return answer;
    } else if (listed(property, std::begin(kUnlimitedProps), std::end(kUnlimitedProps))) {
        answer = kDispatchUnlimited;
    } else if (listed(property, std::begin(kChartDataProps), std::end(kChartDataProps))) {
        answer = kChartDataItems;
    } else if (property == kPropSplitterRowHeight) {
        answer = pr_get_int(registry, object, 0, kPropSplitterRows, 0);
    } else if (property == kPropSplitterColWidth) {
        answer = pr_get_int(registry, object, 0, kPropSplitterCols, 0);
    } else if (property >= kActiveXFirst && kind == OBJ_KIND_WIDGET && pr_service_hooks().activex_entry != nullptr &&
               pr_service_hooks().activex_entry(property, kind) != nullptr) {
        answer = 1;
    } else if (g_registry.max_items_hook != nullptr) {
        const int hooked = g_registry.max_items_hook(registry, object, property);
        // A hook answer of 0 or less counts as no answer and ends in the default of 1.
        if (hooked > 0) answer = hooked;
    }
    g_registry.last_error = saved;
    return answer >= 0 ? answer : 1;
}

// Finds the highest item in use. The hooks and the properties that know their own count answer
// directly; the rest is found by reading items one after another.
int pr_num_items(int registry, ObjectId object, int item, int property) {
    PropItemQuery query{object, item, property, registry};
    if (const int answer = ask_item_hooks(kQueryNumDb, kQueryNumMiddleware, kQueryNumApp, &query); answer >= 0) return answer;
    ObjIdNode* node = pr_id_find(registry & PR_ID_REGISTRY_MASK, object);
    if (property == kPropMessage) return kDispatchUnlimited;
    if (property == kPropControlString && node != nullptr && node->kind == OBJ_KIND_SCREEN)
        return exec_ctrl_highest_key(static_cast<ScreenRecord*>(node->object));
    if (property == kPropControlString && node != nullptr && node->kind == OBJ_KIND_APPLICATION)
        return exec_ctrl_highest_key(nullptr);
    if (property == P_MEMBER) return node != nullptr ? pr_member_count(node->kind, node->object) : -1;
    if (property == kPropComments) {
        return node != nullptr ? edit_last_nonblank(obj_header(node->object)->ext, kCommentCode, -1) : -1;
    }
    if (property == kPropUtf8Data) {
        if (node == nullptr) return -1;
        auto count = pr_service_hooks().utf8_count;
        return count != nullptr ? count(node->kind, node->object) : 0;
    }
    if (g_registry.num_items_hook != nullptr) {
        int count = 0;
        // A non-zero return means that the hook has answered through count, even when that count
        // is 0.
        if (g_registry.num_items_hook(registry, object, property, &count) != 0) {
            g_registry.last_error = 0;
            return count;
        }
    }
    // Reads items from index 1 up to the limit or the first error. The result is the highest index
    // with non-empty text, not the number of filled items: "a", "", "c" gives 3.
    const int max = pr_max_items(registry, object, property);
    int in_use = 0;
    PropRequest request{};
    for (int index = 1; index <= max; ++index) {
        if (pr_dispatch(static_cast<uint32_t>(registry), object, item, property, index, &request) < 0) break;
        PropRequest text = request;
        if (pr_value_convert(PR_T_STRING, &text) == 0 && text.str_value[0] != '\0') in_use = index;
    }
    // The loop often stops on an error that merely marks the end of the items, so it must not
    // remain as the caller's last error.
    g_registry.last_error = 0;
    return in_use;
}

// ---- Hooks -------------------------------------------------------------------------------

PropNameHook pr_hook_name_set(PropNameHook hook) { return std::exchange(g_registry.name_hook, hook); }
// Like its neighbours, returns the hook it replaces, so that a caller can chain to it or restore
// it later. Null switches the hook off.
PropUnknownHook pr_hook_prop_set(PropUnknownHook hook) { return std::exchange(g_registry.unknown_hook, hook); }
PropMaxItemsHook pr_hook_max_items_set(PropMaxItemsHook hook) { return std::exchange(g_registry.max_items_hook, hook); }
PropNumItemsHook pr_hook_num_items_set(PropNumItemsHook hook) { return std::exchange(g_registry.num_items_hook, hook); }

PropServiceHooks& pr_service_hooks() {
    // A static inside the function is built on the first call, so static initialisers in other
    // files can set hooks whatever order they run in.
    static PropServiceHooks hooks;
    return hooks;
}

// A pure notification: the hook's answer is dropped.
void pr_geometry_event(PropRequest* request) {
    if (auto hook = pr_service_hooks().app_property; hook != nullptr) hook(PR_EVENT_GEOMETRY, request->property, request);
}
