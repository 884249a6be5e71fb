// The Windows-only function list (see mwfuncs.h).
#include "mswin/mwfuncs.h"

#include <cstdint>
#include <iterator>

#include "foundation/install.h"
#include "mswin/mwaxcontainer.h"
#include "mswin/mwcontext.h"
#include "mswin/mwprint.h"
#include "sm_dde.h"
#include "sm_install.h"
#include "sm_mswin.h"

namespace {

// Registers the Windows-only functions with the runtime through one sm_install call. A table pairs
// each prototype string, such as "sm_mw_widget(i)", with a function that returns an int, and gives
// each row flags that say whether the result counts. Library calls that yield a window or instance
// handle, or whose result is of no use, go through the small adapters below. Other rows, such as
// the DDE connect calls, name the library function directly.
constexpr unsigned char kPlain = IF_PROTOTYPED;
// For rows whose adapter returns a constant 0: the four DDE switches and the screen print. The 0
// carries no meaning, so the flag keeps it from being taken as an answer.
constexpr unsigned char kDiscard = IF_PROTOTYPED | IF_DISCARD_RESULT;

// Handles travel to Zel as integers (they fit in 31 bits).
int handle_value(const void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

// The adapters from here to element_widget turn a handle into the int that a prototyped function
// returns. A null handle arrives as 0, so 0 means that there is no such window or instance.
int get_client_wnd() { return handle_value(sm_mw_get_client_wnd()); }
int get_cmd_show() { return sm_mw_get_cmd_show(); }
int get_frame_wnd() { return handle_value(sm_mw_get_frame_wnd()); }
int get_instance() { return handle_value(sm_mw_get_instance()); }
int get_prev_instance() { return handle_value(sm_mw_get_prev_instance()); }
int widget(int field_number) { return handle_value(sm_mw_widget(field_number)); }
int named_widget(char* name) { return handle_value(sm_mwn_widget(name)); }
int element_widget(char* name, int element) { return handle_value(sm_mwe_widget(name, element)); }
int funcs_mail_widget(int mail, char* name, char* attachment, int quality) {
    return sm_mail_widget(mail, name, attachment, quality);
}
int named_mail_widget(char* mail, char* name, char* attachment, int quality) {
    return sm_n_mail_widget(mail, name, attachment, quality);
}

// The DDE switches answer nothing; the list's entries discard the result.
int dde_client_off() {
    sm_dde_client_off();
    return 0;
}
int dde_client_on() {
    sm_dde_client_on();
    return 0;
}
int dde_server_off() {
    sm_dde_server_off();
    return 0;
}
int dde_server_on() {
    sm_dde_server_on();
    return 0;
}
// Takes four ints because its prototype is "(i,i,i,i)", but the last two are unnamed and have no
// effect. They must stay as long as the prototype lists them.
int print_screen(int what, int with_dialog, int, int) {
    sm_mw_PrintScreen(what, with_dialog);
    return 0;
}

}  // namespace

void mw_windows_functions_install() {
    // The letters in a prototype must match the parameters of the function beside it, s for a
    // string and i for an int. For example "sm_mwe_widget(s,i)" goes with element_widget(char*,
    // int), so a changed signature needs a changed string.
    const InstalledFunction functions[] = {
        {"sm_com_load_picture(s,i,i)", ufn_from(sm_com_load_picture), 0, kPlain, 0, 0},
        {"sm_mail_widget(i,s,s,i)", ufn_from(funcs_mail_widget), 0, kPlain, 0, 0},
        {"sm_n_mail_widget(s,s,s,i)", ufn_from(named_mail_widget), 0, kPlain, 0, 0},
        {"sm_dde_client_connect_cold(s,s,s,s)", ufn_from(sm_dde_client_connect_cold), 0, kPlain, 0, 0},
        {"sm_dde_client_connect_hot(s,s,s,s)", ufn_from(sm_dde_client_connect_hot), 0, kPlain, 0, 0},
        {"sm_dde_client_connect_warm(s,s,s,s)", ufn_from(sm_dde_client_connect_warm), 0, kPlain, 0, 0},
        {"sm_dde_client_disconnect(s,s,s,s)", ufn_from(sm_dde_client_disconnect), 0, kPlain, 0, 0},
        {"sm_dde_client_off()", ufn_from(dde_client_off), 0, kDiscard, 0, 0},
        {"sm_dde_client_on()", ufn_from(dde_client_on), 0, kDiscard, 0, 0},
        {"sm_dde_client_paste_link_cold(s)", ufn_from(sm_dde_client_paste_link_cold), 0, kPlain, 0, 0},
        {"sm_dde_client_paste_link_hot(s)", ufn_from(sm_dde_client_paste_link_hot), 0, kPlain, 0, 0},
        {"sm_dde_client_paste_link_warm(s)", ufn_from(sm_dde_client_paste_link_warm), 0, kPlain, 0, 0},
        {"sm_dde_client_request(s,s,s,s)", ufn_from(sm_dde_client_request), 0, kPlain, 0, 0},
        {"sm_dde_execute(s,s,s)", ufn_from(sm_dde_execute), 0, kPlain, 0, 0},
        {"sm_dde_poke(s,s,s,s)", ufn_from(sm_dde_poke), 0, kPlain, 0, 0},
        {"sm_dde_server_off()", ufn_from(dde_server_off), 0, kDiscard, 0, 0},
        {"sm_dde_server_on()", ufn_from(dde_server_on), 0, kDiscard, 0, 0},
        {"sm_mw_get_client_wnd()", ufn_from(get_client_wnd), 0, kPlain, 0, 0},
        {"sm_mw_get_cmd_show()", ufn_from(get_cmd_show), 0, kPlain, 0, 0},
        {"sm_mw_get_frame_wnd()", ufn_from(get_frame_wnd), 0, kPlain, 0, 0},
        {"sm_mw_get_instance()", ufn_from(get_instance), 0, kPlain, 0, 0},
        {"sm_mw_get_prev_instance()", ufn_from(get_prev_instance), 0, kPlain, 0, 0},
        {"sm_mw_widget(i)", ufn_from(widget), 0, kPlain, 0, 0},
        {"sm_mwn_widget(s)", ufn_from(named_widget), 0, kPlain, 0, 0},
        {"sm_mwe_widget(s,i)", ufn_from(element_widget), 0, kPlain, 0, 0},
        {"sm_mw_PrintScreen(i,i,i,i)", ufn_from(print_screen), 0, kDiscard, 0, 0},
    };
    // Taken from the array, so a new row needs no second edit. It is a variable because sm_install
    // receives its address.
    int count = static_cast<int>(std::size(functions));
    sm_install(IK_PROTO_FUNCS, functions, &count);
}
