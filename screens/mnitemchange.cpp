// Menu-item changes by scope: sixteen short forms of sm_mnitem_change and
// sm_n_mnitem_change that fix the scope (application, screen, field or any)
// and the kind of the new value in their names. Everything else goes to the
// menu manager unchanged; without one the result is MNERR_NOT_SUPPORTED.
#include "sm_menu.h"

namespace {

// Passes each call on to sm_mnitem_change or sm_n_mnitem_change with a fixed scope and hands back
// the result as it is. The exported functions add only the scope and choose one of four helpers,
// by item number or item name and by int or string value. The helpers fill the value argument that
// is not used with 0 or a null pointer. No state is kept and no argument is checked here.
int by_number_int(int scope, const char* script, const char* menu, int number, int property, int value) {
    return sm_mnitem_change(scope, script, menu, number, property, value, nullptr);
}
// The string goes in the last argument and the int before it is 0, the reverse of by_number_int.
// The pointer is handed on without a copy.
int by_number_str(int scope, const char* script, const char* menu, int number, int property, const char* value) {
    return sm_mnitem_change(scope, script, menu, number, property, 0, value);
}
// Same value layout as by_number_int, but the item is found by name, through sm_n_mnitem_change.
int by_name_int(int scope, const char* script, const char* menu, const char* item, int property, int value) {
    return sm_n_mnitem_change(scope, script, menu, item, property, value, nullptr);
}
// Zero fills the int place, so the caller's string is the only value passed on.
int by_name_str(int scope, const char* script, const char* menu, const char* item, int property, const char* value) {
    return sm_n_mnitem_change(scope, script, menu, item, property, 0, value);
}

}  // namespace

// The caller must choose the int or the string form to suit the property, since the property is
// not looked at here.
extern "C" int sm_mnitem_change_i_app(const char* script, const char* menu, int number, int property, int value) {
    return by_number_int(MNL_APPLIC, script, menu, number, property, value);
}
// Differs from the int form only in the helper; the scope constant must be the same in both.
extern "C" int sm_mnitem_change_s_app(const char* script, const char* menu, int number, int property,
                                      const char* value) {
    return by_number_str(MNL_APPLIC, script, menu, number, property, value);
}
extern "C" int sm_mnitem_change_i_screen(const char* script, const char* menu, int number, int property, int value) {
    return by_number_int(MNL_SCREEN, script, menu, number, property, value);
}
extern "C" int sm_mnitem_change_s_screen(const char* script, const char* menu, int number, int property,
                                         const char* value) {
    return by_number_str(MNL_SCREEN, script, menu, number, property, value);
}
// The scope is all that the call says about the field: there is no argument here to name one.
extern "C" int sm_mnitem_change_i_field(const char* script, const char* menu, int number, int property, int value) {
    return by_number_int(MNL_FIELD, script, menu, number, property, value);
}
extern "C" int sm_mnitem_change_s_field(const char* script, const char* menu, int number, int property,
                                        const char* value) {
    return by_number_str(MNL_FIELD, script, menu, number, property, value);
}
// MNL_ANY is passed on like the other scopes; no loop over the scopes takes place here.
extern "C" int sm_mnitem_change_i_any(const char* script, const char* menu, int number, int property, int value) {
    return by_number_int(MNL_ANY, script, menu, number, property, value);
}
extern "C" int sm_mnitem_change_s_any(const char* script, const char* menu, int number, int property,
                                      const char* value) {
    return by_number_str(MNL_ANY, script, menu, number, property, value);
}
// From here on the item is given by name. The arguments otherwise keep the order of the numbered
// forms, so item stands where number stood.
extern "C" int sm_n_mnitem_change_i_app(const char* script, const char* menu, const char* item, int property,
                                        int value) {
    return by_name_int(MNL_APPLIC, script, menu, item, property, value);
}
extern "C" int sm_n_mnitem_change_s_app(const char* script, const char* menu, const char* item, int property,
                                        const char* value) {
    return by_name_str(MNL_APPLIC, script, menu, item, property, value);
}
extern "C" int sm_n_mnitem_change_i_screen(const char* script, const char* menu, const char* item, int property,
                                           int value) {
    return by_name_int(MNL_SCREEN, script, menu, item, property, value);
}
extern "C" int sm_n_mnitem_change_s_screen(const char* script, const char* menu, const char* item, int property,
                                           const char* value) {
    return by_name_str(MNL_SCREEN, script, menu, item, property, value);
}
extern "C" int sm_n_mnitem_change_i_field(const char* script, const char* menu, const char* item, int property,
                                          int value) {
    return by_name_int(MNL_FIELD, script, menu, item, property, value);
}
extern "C" int sm_n_mnitem_change_s_field(const char* script, const char* menu, const char* item, int property,
                                          const char* value) {
    return by_name_str(MNL_FIELD, script, menu, item, property, value);
}
extern "C" int sm_n_mnitem_change_i_any(const char* script, const char* menu, const char* item, int property,
                                        int value) {
    return by_name_int(MNL_ANY, script, menu, item, property, value);
}
// A null value is passed on as null, together with the 0 in the int place.
extern "C" int sm_n_mnitem_change_s_any(const char* script, const char* menu, const char* item, int property,
                                        const char* value) {
    return by_name_str(MNL_ANY, script, menu, item, property, value);
}
