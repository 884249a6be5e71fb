// The menu functions of the application interface and the internal menu
// entry points: each builds a request and hands it to the menu manager's hook.
#include "interaction/menuapi.h"

#include "interaction/dirty.h"
#include "interaction/inputloop.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_keys.h"
#include "sm_keysource.h"

namespace {

// Size of the one result buffer of the string getters; longer texts are cut.
constexpr int kResultSize = 1024;
// Static storage, so the pointer a string getter returns stays valid after the call. Each later
// string getter that reaches the hook is handed the same buffer, so a caller that needs two texts
// at once must copy the first before asking for the second.
char g_result[kResultSize];
// Holds one result, not a history: a later call that succeeds puts MNERR_OK over an earlier error,
// so a caller must read it straight after the call it cares about.
int g_menuapi_last_error = MNERR_OK;

// Calls the hook and keeps the result as the last menu error.
int call_kept(int operation, int argument, void* data) {
    // The hook is fetched anew on each call, not cached, so installing or removing a menu manager
    // takes effect with the next request.
    MenuManagerHook hook = mnu_hook_get();
    g_menuapi_last_error = hook != nullptr ? hook(operation, argument, data) : MNERR_NOT_SUPPORTED;
    return g_menuapi_last_error;
}

// Calls the hook for an internal entry point.
int call_internal(int operation, int argument, void* data) {
    MenuManagerHook hook = mnu_hook_get();
    return hook != nullptr ? hook(operation, argument, data) : MNERR_NOT_SUPPORTED;
}

// Sets the defaults first and the address fields after them; the other order would let the
// initialisation wipe the address. Only the pointers are stored here, so the caller's strings must
// stay alive until the hook has returned.
MenuRequest menuapi_request_for(int location, const char* script, const char* menu) {
    MenuRequest request;
    mnu_request_init(&request);
    request.location = location;
    request.script = script;
    request.menu = menu;
    return request;
}

// Addresses an item by name or by number. A name wins: the number is stored only when the name is
// null. The sm_n_ functions pass -1 as the number, so with item "open" the -1 is dropped and
// item_number keeps its default, while a null item sends item_number -1 to the hook.
MenuRequest item_request(int location, const char* script, const char* menu, int number, const char* name) {
    MenuRequest request = menuapi_request_for(location, script, menu);
    request.item = name;
    if (name == nullptr) request.item_number = number;
    return request;
}

// The integer getters: the property must be an integer one; -1 on any failure.
int get_int(int operation, MenuRequest* request) {
    // Tested before the property kind, so that without a menu manager the error is
    // MNERR_NOT_SUPPORTED even when the property is also of the wrong kind.
    if (mnu_hook_get() == nullptr) {
        g_menuapi_last_error = MNERR_NOT_SUPPORTED;
        return -1;
    }
    // Reads request->property, so the caller must have set it before calling. A property of
    // another kind is turned down here and never reaches the hook.
    if (mnu_property_kind(request->property) != 'i') {
        g_menuapi_last_error = MNERR_DATA;
        return -1;
    }
    // A property whose value really is -1 looks the same as a failure; the last menu error tells
    // them apart, as it is MNERR_OK only after success.
    return call_kept(operation, 0, request) == MNERR_OK ? request->int_value : -1;
}

// The string getters: the property must be a string one; the text lands in
// the shared result buffer. Null on any failure.
char* get_str(int operation, MenuRequest* request) {
    if (mnu_hook_get() == nullptr) {
        g_menuapi_last_error = MNERR_NOT_SUPPORTED;
        return nullptr;
    }
    if (mnu_property_kind(request->property) != 's') {
        g_menuapi_last_error = MNERR_DATA;
        return nullptr;
    }
    // Here string_value is an output: it lends the hook the shared buffer and string_size gives
    // its room. In the create and change requests the same field carries the caller's text in.
    request->string_value = g_result;
    request->string_size = kResultSize;
    return call_kept(operation, 0, request) == MNERR_OK ? g_result : nullptr;
}

// The new item's type and name travel in the general value fields, because the request's item and
// item_number already name the item it goes before. The cast is needed since string_value is also
// the getters' output buffer and so is not const.
int menuapi_item_create(MenuRequest* request, int type, const char* name) {
    request->int_value = type;
    request->string_value = const_cast<char*>(name);
    return call_kept(MNU_OP_ITEM_CREATE, 0, request);
}

// Unlike the getters, this makes no check of the property's kind: both the integer and the string
// go along, and which one counts is left to the hook.
int menuapi_change(int operation, MenuRequest* request, int property, int int_value, const char* str_value) {
    request->property = property;
    request->int_value = int_value;
    request->string_value = const_cast<char*>(str_value);
    return call_kept(operation, 0, request);
}

}  // namespace

// ---- Exported functions ------------------------------------------------------------------

extern "C" int sm_mnscript_load(int location, const char* file) {
    // Load and unload build no MenuRequest: the location is the hook's argument and the data
    // pointer is the text itself. The hook must therefore judge the type of its data by the
    // operation code.
    return call_kept(MNU_OP_LOAD, location, const_cast<char*>(file));
}

extern "C" int sm_mnscript_unload(int location, const char* name) {
    return call_kept(MNU_OP_UNLOAD, location, const_cast<char*>(name));
}

extern "C" int sm_menu_create(int location, const char* script, const char* menu) {
    MenuRequest request = menuapi_request_for(location, script, menu);
    return call_kept(MNU_OP_MENU_CREATE, 0, &request);
}

extern "C" int sm_menu_change(int location, const char* script, const char* menu, int property, int int_value,
                              const char* str_value) {
    MenuRequest request = menuapi_request_for(location, script, menu);
    return menuapi_change(MNU_OP_MENU_CHANGE, &request, property, int_value, str_value);
}

// The property is filled in before get_int runs, since that checks its kind before calling the
// hook.
extern "C" int sm_menu_get_int(int location, const char* script, const char* menu, int property) {
    MenuRequest request = menuapi_request_for(location, script, menu);
    request.property = property;
    return get_int(MNU_OP_MENU_GET, &request);
}

extern "C" char* sm_menu_get_str(int location, const char* script, const char* menu, int property) {
    MenuRequest request = menuapi_request_for(location, script, menu);
    request.property = property;
    return get_str(MNU_OP_MENU_GET, &request);
}

extern "C" int sm_menu_delete(int location, const char* script, const char* menu) {
    MenuRequest request = menuapi_request_for(location, script, menu);
    return call_kept(MNU_OP_MENU_DELETE, 0, &request);
}

extern "C" int sm_mnitem_create(int location, const char* script, const char* menu, int before_number, int type,
                                const char* name) {
    MenuRequest request = item_request(location, script, menu, before_number, nullptr);
    return menuapi_item_create(&request, type, name);
}

extern "C" int sm_n_mnitem_create(int location, const char* script, const char* menu, const char* before_name,
                                  int type, const char* name) {
    MenuRequest request = item_request(location, script, menu, -1, before_name);
    return menuapi_item_create(&request, type, name);
}

extern "C" int sm_mnitem_change(int location, const char* script, const char* menu, int number, int property,
                                int int_value, const char* str_value) {
    MenuRequest request = item_request(location, script, menu, number, nullptr);
    return menuapi_change(MNU_OP_ITEM_CHANGE, &request, property, int_value, str_value);
}

extern "C" int sm_n_mnitem_change(int location, const char* script, const char* menu, const char* item,
                                  int property, int int_value, const char* str_value) {
    MenuRequest request = item_request(location, script, menu, -1, item);
    return menuapi_change(MNU_OP_ITEM_CHANGE, &request, property, int_value, str_value);
}

extern "C" int sm_mnitem_get_int(int location, const char* script, const char* menu, int number, int property) {
    MenuRequest request = item_request(location, script, menu, number, nullptr);
    request.property = property;
    return get_int(MNU_OP_ITEM_GET, &request);
}

extern "C" int sm_n_mnitem_get_int(int location, const char* script, const char* menu, const char* item,
                                   int property) {
    MenuRequest request = item_request(location, script, menu, -1, item);
    request.property = property;
    return get_int(MNU_OP_ITEM_GET, &request);
}

extern "C" char* sm_mnitem_get_str(int location, const char* script, const char* menu, int number, int property) {
    MenuRequest request = item_request(location, script, menu, number, nullptr);
    request.property = property;
    return get_str(MNU_OP_ITEM_GET, &request);
}

extern "C" char* sm_n_mnitem_get_str(int location, const char* script, const char* menu, const char* item,
                                     int property) {
    MenuRequest request = item_request(location, script, menu, -1, item);
    request.property = property;
    return get_str(MNU_OP_ITEM_GET, &request);
}

extern "C" int sm_mnitem_delete(int location, const char* script, const char* menu, int number) {
    MenuRequest request = item_request(location, script, menu, number, nullptr);
    return call_kept(MNU_OP_ITEM_DELETE, 0, &request);
}

extern "C" int sm_n_mnitem_delete(int location, const char* script, const char* menu, const char* item) {
    MenuRequest request = item_request(location, script, menu, -1, item);
    return call_kept(MNU_OP_ITEM_DELETE, 0, &request);
}

// The request's location field carries a mask here instead of a single location, and the scope
// goes separately as the hook's argument.
extern "C" int sm_menu_install(int scope, int location_mask, const char* script, const char* menu) {
    MenuRequest request = menuapi_request_for(location_mask, script, menu);
    return call_kept(MNU_OP_INSTALL, scope, &request);
}

extern "C" int sm_menu_remove(int scope) {
    MenuRequest request = menuapi_request_for(0, nullptr, nullptr);
    return call_kept(MNU_OP_REMOVE, scope, &request);
}

// Reads the scope's top entry directly instead of asking the hook. The result is the entry's own
// script name, not a copy in the shared buffer, so later string getters do not overwrite it, but
// it must not be used once the entry is freed.
extern "C" char* sm_inst_script(int scope) {
    const InstalledMenu* top = mnu_scope_top(scope);
    if (top == nullptr) {
        g_menuapi_last_error = MNERR_DATA;
        return nullptr;
    }
    g_menuapi_last_error = MNERR_OK;
    return top->script_name;
}

extern "C" int sm_popup_at_cur(void) {
    ScreenRecord* screen = scr_current();
    if (mnu_hook_get() == nullptr || screen == nullptr) return MNERR_NOT_SUPPORTED;
    // A request still waiting counts as success, and no second POPUP_MENU key is queued for it.
    if ((inp_state_flags() & INP_POPUP_PENDING) != 0) return 0;
    inp_state_flags() |= INP_POPUP_PENDING;
    // The place is recorded before the key is pushed back, so that it is already set when the key
    // is read.
    mnu_popup_place_at_cursor();
    sm_ungetkey(POPUP_MENU);
    return 0;
}

void mnu_popup_place_at_cursor() {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return;
    // Runs before the cursor fields are read, so the cell takes in any change it makes to them.
    crs_screen_cursor_update(screen);
    mnu_popup_cell() = MenuPopupCell{screen->line_offset + screen->cursor_line,
                                     screen->column_offset + screen->cursor_column};
    // The element is null when the screen has no current one. Only the element and window of the
    // last mouse event are replaced; its other fields keep their values.
    mouse_last_event().element = screen->current_element;
    mouse_last_event().window = screen;
}

extern "C" int sm_menu_bar_error(void) { return g_menuapi_last_error; }

// ---- Internal entry points ----------------------------------------------------------------

int mnu_sysmenu_key(int key) {
    if (key != SFTS) return key;
    // The result is ignored, so the change notice below goes out even when no menu manager is
    // there to do the toggle.
    call_internal(MNU_OP_SYSMENU_TOGGLE, 0, nullptr);
    if (tm_request_hook != nullptr) tm_request_hook(TM_REQ_MENUS_CHANGED, 0, 0, 0, nullptr);
    return key;
}

int mnu_sysmenu_lock(int value) { return call_internal(MNU_OP_SYSMENU_LOCK, value, nullptr); }

int mnu_flush() { return call_internal(MNU_OP_FLUSH, 0, nullptr); }

int mnu_screen_menu_restore() { return call_internal(MNU_OP_BAR_REFRESH, 0, nullptr); }

// The request serves as the output here: the hook leaves the entry in request.installed, which is
// read only after MNERR_OK. The error code itself is lost to the caller, who sees just null.
InstalledMenu* mnu_scope_top_get(int scope) {
    MenuRequest request = menuapi_request_for(0, nullptr, nullptr);
    return call_internal(MNU_OP_SCOPE_TOP, scope, &request) == MNERR_OK ? request.installed : nullptr;
}

int mnu_scope_push(int scope, InstalledMenu* entry) {
    MenuRequest request = menuapi_request_for(0, nullptr, nullptr);
    request.installed = entry;
    return call_internal(MNU_OP_SCOPE_PUSH, scope, &request);
}

int mnu_scope_pop(int scope) {
    MenuRequest request = menuapi_request_for(0, nullptr, nullptr);
    return call_internal(MNU_OP_SCOPE_POP, scope, &request);
}

int mnu_installed_free(InstalledMenu* entry) {
    MenuRequest request = menuapi_request_for(0, nullptr, nullptr);
    request.installed = entry;
    return call_internal(MNU_OP_INSTALLED_FREE, 0, &request);
}

// For this and the two holder calls the object itself is the hook's data, with no MenuRequest
// around it.
int mnu_screen_menu_remove(ScreenRecord* screen) { return call_internal(MNU_OP_SCREEN_MENU_REMOVE, 0, screen); }

int mnu_holder_attach(ScreenObject* object) { return call_internal(MNU_OP_HOLDER_ATTACH, 0, object); }

int mnu_holder_free(MenuHolder* holder) { return call_internal(MNU_OP_HOLDER_FREE, 0, holder); }

InstalledMenu* mnu_current_menu_get() {
    MenuRequest request = menuapi_request_for(0, nullptr, nullptr);
    return call_internal(MNU_OP_CURRENT_MENU, 0, &request) == MNERR_OK ? request.installed : nullptr;
}
