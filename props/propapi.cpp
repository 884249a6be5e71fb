// The typed property calls: the workers that internal code uses, the list
// calls, the exported sm_prop_ functions, and the connection of the field
// layer's property references to the dispatcher.
#include "props/propapi.h"

#include <cstdarg>
#include <cstring>

#include "props/objid.h"
#include "screens/bits.h"
#include "screens/itemref.h"

namespace {

constexpr size_t kPropTextMax = 255;

// The value of a property converted to the wanted type, in request; 0 or an
// error (a conversion failure is ignored: the value stays as converted so far).
int get_as(int flags, ObjectId object, int item, int property, int index, int wanted, PropRequest* request) {
    const int rc = pr_dispatch(static_cast<uint32_t>(flags), object, item, property, index, request);
    if (rc < 0) return rc;
    pr_value_convert(wanted, request);
    return 0;
}

// The first half of a set (the current value) and the setter call.
int set_value(int flags, ObjectId object, int item, int property, int index, PropRequest* new_value) {
    PropRequest request{};
    const int rc = pr_dispatch(static_cast<uint32_t>(flags) | PR_F_SET_MODE, object, item, property, index, &request);
    if (rc < 0) return rc;
    return pr_setter_call(rc & 1, &request, new_value);
}

// A copy of text in a rotating temporary buffer, cut to 255 characters.
char* propapi_temp_copy(const char* text) {
    char* buffer = fld_tmp_buffer();
    std::strncpy(buffer, text != nullptr ? text : "", kPropTextMax);
    buffer[kPropTextMax] = '\0';
    return buffer;
}

// Reads {property id, out pointer} pairs until id 0; the value is stored in the
// property's own type. 0 or the first error.
int get_multi(ObjectId object, int registry, va_list pairs) {
    for (int property = va_arg(pairs, int); property != 0; property = va_arg(pairs, int)) {
        void* out = va_arg(pairs, void*);
        PropRequest request{};
        const int rc = pr_dispatch(static_cast<uint32_t>(registry), object, 0, property, 0, &request);
        if (rc < 0) return rc;
        if (out == nullptr) continue;
        switch (request.type) {
            case PR_T_STRING: {
                // At most 255 characters, as every string the interface hands out.
                auto* text = static_cast<char*>(out);
                std::strncpy(text, request.str_value != nullptr ? request.str_value : "", kPropTextMax);
                text[kPropTextMax] = '\0';
                break;
            }
            case PR_T_DOUBLE: std::memcpy(out, &request.dbl_value, sizeof(double)); break;
            default: std::memcpy(out, &request.int_value, sizeof(int32_t)); break;
        }
    }
    return 0;
}

// Sets {property id, value} pairs until id 0, each value taken by the
// property's current type. 0 or the first error.
int set_multi(ObjectId object, int registry, va_list pairs) {
    for (int property = va_arg(pairs, int); property != 0; property = va_arg(pairs, int)) {
        PropRequest request{};
        const int rc = pr_dispatch(static_cast<uint32_t>(registry) | PR_F_SET_MODE, object, 0, property, 0, &request);
        if (rc < 0) return rc;
        PropRequest new_value{};
        new_value.type = request.type;
        switch (request.type) {
            case PR_T_STRING: new_value.str_value = va_arg(pairs, const char*); break;
            case PR_T_DOUBLE: new_value.dbl_value = va_arg(pairs, double); break;
            default: new_value.int_value = va_arg(pairs, int); break;
        }
        if (const int set = pr_setter_call(rc & 1, &request, &new_value); set < 0) return set;
    }
    return 0;
}

// The field layer's view: values as text into the caller's buffer.
int field_prop_get(int registry, ObjectId object, int item, int property, int index, char* buffer, int size) {
    const char* text = pr_get_str(registry, object, item, property, index);
    if (text == nullptr) return pr_last_error();
    if (buffer != nullptr && size > 0) {
        std::strncpy(buffer, text, static_cast<size_t>(size) - 1);
        buffer[size - 1] = '\0';
    }
    return 0;
}

int field_prop_set(int registry, ObjectId object, int item, int property, int index, const char* text) {
    const int rc = pr_set_str(registry, object, item, property, index, text);
    return rc < 0 ? rc : 0;
}

int field_prop_item_count(ObjectId object, int property) { return pr_max_items(1, object, property); }
int field_prop_items_in_use(ObjectId object, int property) { return pr_num_items(1, object, 0, property); }

// The property that names an object (its name property, whatever kind keeps
// it where): the text name of an id and the driver's file names read it.
constexpr int kNameProperty = 47;

// The object's name property into buffer; its length, 0 when it is empty,
// -1 when the property cannot be read for the object (no vocabulary gives it
// for that kind). An internal read: the caller's last error stays.
int object_name_by_property(int kind, void* object, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    const int saved = pr_last_error();
    const ObjectId id = pr_id_of(2, kind, object);
    const char* text = id > 0 ? pr_get_str(2, id, 0, kNameProperty, 0) : nullptr;
    pr_last_error_set(saved);
    if (text == nullptr) return -1;
    const size_t n = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace

// ---- Typed workers ----------------------------------------------------------------------

int pr_get_int(int flags, ObjectId object, int item, int property, int index) {
    PropRequest request{};
    const int rc = get_as(flags, object, item, property, index, PR_T_INT, &request);
    return rc < 0 ? rc : request.int_value;
}

const char* pr_get_str(int flags, ObjectId object, int item, int property, int index) {
    PropRequest request{};
    if (pr_dispatch(static_cast<uint32_t>(flags), object, item, property, index, &request) < 0) return nullptr;
    // An ActiveX string stays the integration subsystem's own text.
    if (request.type == PR_T_STRING && pr_last_answer_activex()) return request.str_value;
    pr_value_convert(PR_T_STRING, &request);
    return propapi_temp_copy(request.str_value);
}

double pr_get_dbl(int flags, ObjectId object, int item, int property, int index) {
    PropRequest request{};
    const int rc = get_as(flags, object, item, property, index, PR_T_DOUBLE, &request);
    return rc < 0 ? rc : request.dbl_value;
}

int pr_set_int(int flags, ObjectId object, int item, int property, int index, int value) {
    PropRequest new_value{};
    new_value.type = PR_T_INT;
    new_value.int_value = value;
    return set_value(flags, object, item, property, index, &new_value);
}

int pr_set_str(int flags, ObjectId object, int item, int property, int index, const char* value) {
    PropRequest new_value{};
    new_value.type = PR_T_STRING;
    new_value.str_value = value;
    return set_value(flags, object, item, property, index, &new_value);
}

int pr_set_dbl(int flags, ObjectId object, int item, int property, int index, double value) {
    PropRequest new_value{};
    new_value.type = PR_T_DOUBLE;
    new_value.dbl_value = value;
    return set_value(flags, object, item, property, index, &new_value);
}

int pr_app_int_get(int property) {
    // Internal reads leave the application's last error alone.
    const int saved = pr_last_error();
    const int value = pr_get_int(2, PR_APPLICATION, 0, property, 0);
    pr_last_error_set(saved);
    return value < 0 ? 0 : value;
}

void pr_field_hooks_install() {
    FldItemHooks& hooks = fld_item_hooks();
    hooks.prop_get = field_prop_get;
    hooks.prop_set = field_prop_set;
    hooks.prop_item_count = field_prop_item_count;
    hooks.prop_items_in_use = field_prop_items_in_use;
    pr_id_hooks().object_name = object_name_by_property;
    pr_object_names_install();
}

// ---- Exported -----------------------------------------------------------------------------

extern "C" {

int sm_prop_get(const char* object, ...) {
    const ObjectId id = pr_id_parse(1, object != nullptr ? object : "");
    if (id < 0) {
        pr_last_error_set(id);
        return id;
    }
    va_list pairs;
    va_start(pairs, object);
    const int rc = get_multi(id, 1, pairs);
    va_end(pairs);
    return rc;
}

int sm_prop_get_id(ObjectId object, ...) {
    va_list pairs;
    va_start(pairs, object);
    const int rc = get_multi(object, 0, pairs);
    va_end(pairs);
    return rc;
}

int sm_prop_set(const char* object, ...) {
    const ObjectId id = pr_id_parse(1, object != nullptr ? object : "");
    if (id < 0) {
        pr_last_error_set(id);
        return id;
    }
    va_list pairs;
    va_start(pairs, object);
    const int rc = set_multi(id, 1, pairs);
    va_end(pairs);
    return rc;
}

int sm_prop_set_id(ObjectId object, ...) {
    va_list pairs;
    va_start(pairs, object);
    const int rc = set_multi(object, 0, pairs);
    va_end(pairs);
    return rc;
}

int sm_prop_get_int(ObjectId object, int property) { return pr_get_int(0, object, 0, property, 0); }
char* sm_prop_get_str(ObjectId object, int property) { return const_cast<char*>(pr_get_str(0, object, 0, property, 0)); }
double sm_prop_get_dbl(ObjectId object, int property) { return pr_get_dbl(0, object, 0, property, 0); }

int sm_prop_get_x_int(ObjectId object, int item, int property) { return pr_get_int(0, object, item, property, 0); }
char* sm_prop_get_x_str(ObjectId object, int item, int property) {
    return const_cast<char*>(pr_get_str(0, object, item, property, 0));
}
double sm_prop_get_x_dbl(ObjectId object, int item, int property) { return pr_get_dbl(0, object, item, property, 0); }

int sm_prop_get_m_int(ObjectId object, int property, int index) { return pr_get_int(0, object, 0, property, index); }
char* sm_prop_get_m_str(ObjectId object, int property, int index) {
    return const_cast<char*>(pr_get_str(0, object, 0, property, index));
}
double sm_prop_get_m_dbl(ObjectId object, int property, int index) { return pr_get_dbl(0, object, 0, property, index); }

int sm_prop_set_int(ObjectId object, int property, int value) { return pr_set_int(0, object, 0, property, 0, value); }
int sm_prop_set_str(ObjectId object, int property, const char* value) {
    return pr_set_str(0, object, 0, property, 0, value);
}
int sm_prop_set_dbl(ObjectId object, int property, double value) { return pr_set_dbl(0, object, 0, property, 0, value); }

int sm_prop_set_x_int(ObjectId object, int item, int property, int value) {
    return pr_set_int(0, object, item, property, 0, value);
}
int sm_prop_set_x_str(ObjectId object, int item, int property, const char* value) {
    return pr_set_str(0, object, item, property, 0, value);
}
int sm_prop_set_x_dbl(ObjectId object, int item, int property, double value) {
    return pr_set_dbl(0, object, item, property, 0, value);
}

int sm_prop_set_m_int(ObjectId object, int property, int index, int value) {
    return pr_set_int(0, object, 0, property, index, value);
}
int sm_prop_set_m_str(ObjectId object, int property, int index, const char* value) {
    return pr_set_str(0, object, 0, property, index, value);
}
int sm_prop_set_m_dbl(ObjectId object, int property, int index, double value) {
    return pr_set_dbl(0, object, 0, property, index, value);
}

int sm_prop_name_to_id(const char* name) { return pr_name_to_id(name); }

int sm_prop_error(void) { return pr_last_error(); }

}  // extern "C"
