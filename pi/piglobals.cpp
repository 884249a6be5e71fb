// The presentation layer's global record, its setters and its start-up; see
// piglobals.h and include/sm_pi.h.
#include "pi/piglobals.h"

#include <algorithm>
#include <cstring>

#include "foundation/keyfile.h"
#include "interaction/winopen.h"

namespace {

PiInputQueue g_input_queue{};
PiAliasList g_alias_list{};
PiInputState g_input_state{};
PiDriverOptions g_driver_options{};
PiPendingEvent g_pending_event{};
PiUpdateRegistry g_update_registry{};
PiCaretState g_caret_state{};
PiMouseState g_mouse_state{};
PiMenuState g_menu_state{};
PiMenuBarRecord g_menu_bar{};
PiPendingViewport g_pending_viewport{};
PiHelpBooks g_help_books{};

PiGlobals g_globals = {
    static_cast<int32_t>(sizeof(PiGlobals)),
    &g_input_queue,
    &g_alias_list,
    &g_input_state,
    &g_driver_options,
    &g_pending_event,
    &g_update_registry,
    &g_caret_state,
    &g_mouse_state,
    &g_menu_state,
    &g_menu_bar,
    &g_pending_viewport,
    &g_help_books,
    0,
    {},
    pi_colour_map_default,
    nullptr,
    nullptr,
    0,
};

}  // namespace

PiGlobals& pi_globals() { return g_globals; }

void pi_set_driver_callback(PiDriverCallback entry) { g_globals.driver = entry; }
PiDriverCallback pi_driver_callback() { return g_globals.driver; }
void pi_set_driver_context(void* context) { g_globals.driver_context = context; }
void* pi_driver_context() { return g_globals.driver_context; }

int pi_driver_call(int op, int arg, void* data) {
    return g_globals.driver != nullptr ? g_globals.driver(op, arg, data) : 0;
}

void* pi_object_driver_data(const void* object) {
    return object != nullptr ? static_cast<const PiObjectHeader*>(object)->driver_data : nullptr;
}

void pi_object_set_driver_data(void* object, void* data) {
    if (object != nullptr) static_cast<PiObjectHeader*>(object)->driver_data = data;
}

void xi_text_event_dispatch(const char* text) { ctl_string_run(text); }

int pi_colour_map_default(int attribute) { return attribute; }
