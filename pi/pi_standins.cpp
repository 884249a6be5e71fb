// Least behaviour of the presentation layer's operations that are not built
// yet: the caret, editing, the mouse, widget geometry and the layout pass.
//
// Each function keeps the name and arguments its own module declares, and
// does nothing: queue functions queue nothing and answer 0, tests answer 0
// (no form, no window, no capture), lookups answer null, and the queries that
// need a presentation object answer what they answer without one (bounds -3,
// a list selection -2). The owning module replaces the body here when it is
// built.

#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/piflush.h"
#include "pi/piedit.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/pilayout.h"
#include "pi/pimenu.h"
#include "pi/pimouse.h"
#include "pi/pimsg.h"
#include "pi/pioptlist.h"
#include "pi/pisync.h"
#include "pi/piwingeom.h"

// picaret
void pi_busy_cursor_release() {}
int pi_caret_keep_selection() { return 0; }
void pi_caret_set_keep_selection(int) {}
int pi_caret_refresh() { return 0; }
int pi_caret_request_visible(int) { return 0; }
int pi_caret_request_insert(int) { return 0; }
int pi_caret_note_change(int, void*) { return 0; }
int pi_busy_cursor_set(int) { return 0; }

// piedit
int pi_edit_cut(int) { return 0; }
int pi_edit_copy(int) { return 0; }
int pi_edit_paste(int, int) { return 0; }
int pi_edit_delete(int, int) { return 0; }
int pi_edit_select_all(int) { return 0; }
int pi_edit_clear(int) { return 0; }
int pi_edit_single_selection(int, void*) { return 0; }
int pi_edit_deselect(int) { return 0; }
int pi_edit_selection_key(int, ElementRecord*) { return 0; }
int pi_edit_wrap_key(int, ElementRecord*) { return 0; }

// pimouse
// Start, stop, suspend, resume and reading events do nothing yet; the
// capabilities (4) and the wait and read operations the PI does not support
// (10, 11) answer as the driver will, so that the key source asks the
// terminal-I/O hook for input instead of the mouse.
extern "C" int pi_mouse_driver(int op, void*) {
    constexpr int kCapabilities = 4, kWait = 10, kRead = 11;
    constexpr int kCapabilityBits = 13;  // bits 0, 2 and 3: no key table of the driver's own
    constexpr int kUnsupported = -1;
    switch (op) {
        case kCapabilities: return kCapabilityBits;
        case kWait:
        case kRead: return kUnsupported;
        default: return 0;
    }
}
int pi_mouse_capture_set(ElementRecord*) { return 0; }
int pi_mouse_is_capture_field(int, ElementRecord*) { return 0; }
int pi_mouse_is_goto(int code) { return code == 4131 ? 1 : 0; }
// Reports of the driver's mouse messages (declared by the menu module, which
// calls it, until the mouse module declares and builds it).
int pi_mouse_report(PiMouseReport* report);
int pi_mouse_report(PiMouseReport*) { return 0; }

// Called by the sync pass.
// owned by the caret module: no caret pass yet.
int pi_caret_sync() { return 0; }
