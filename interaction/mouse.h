// Mouse support: the mouse driver, the mouse hook, the last mouse event and
// the translation of mouse events into keys.
//
// The driver is chosen at start-up from the mouse-driver list (installed
// functions of kind IK_MOUSE_DRIVERS): the first entry whose name is empty or
// equals the configured driver name (the video file's mouse entry, "PI" by
// default). sm_mouse_init installs mouse_hook in the key sources' hook slot
// (inp_mouse_hook_set) and starts the driver. Every event the driver reports
// fills the last mouse event, read by the input loop's local processing of
// mouse keys, the menus, the grids and the inquiry functions (sm_ms_inquire,
// sm_mus_form).
//
// Without a driver (none matched, or it failed to start) every hook operation
// answers as if there were no mouse. One thread.
#pragma once

#include <cstdint>

#include "platform/mouse_protocol.h"
#include "sm_display.h"

struct ScreenRecord;
struct ElementRecord;
struct FieldRecord;
struct KeyEvent;

// The driver protocol (operations, capabilities, MouseDriverState) is in
// platform/mouse_protocol.h.

// ---- The last mouse event -----------------------------------------------------------------

// Zones of a field element under the pointer.
enum MouseZone {
    MZONE_NONE = -1,
    MZONE_DATA = 0,
    MZONE_MARKER = 1,          // selection marker of a group member
    MZONE_SCROLL_BACK = 2,     // scroll mark above an array
    MZONE_SCROLL_FORWARD = 3,  // scroll mark below it
    MZONE_SHIFT_LEFT = 4,      // shift indicator left of a shifting field
    MZONE_SHIFT_RIGHT = 5,
    MZONE_SCROLL_BAR = 6,
    MZONE_SHIFT_BAR = 7,
    MZONE_OPTION_BUTTON = 8,   // cell right of an option menu or combo box
};

struct MouseButtonState {
    bool held;       // down
    bool pressed;    // went down with this event
    bool released;   // went up with this event
};

// Modifier indexes.
constexpr int MOUSE_MOD_EXTEND = 0;
constexpr int MOUSE_MOD_TOGGLE = 1;
constexpr int MOUSE_MOD_THIRD = 2;

struct MouseLastEvent {
    bool valid;                     // an event was read since start
    int line;                       // display cell of the pointer
    int column;
    int window_line;                // the cell relative to `window` (border lines count), when one
    int window_column;
    MouseButtonState buttons[3];    // buttons 1, 2, 3
    ScreenRecord* window;           // the window under the pointer, null none
    ElementRecord* element;         // the element under the pointer, null none
    int zone;                       // MouseZone of `element`
    int occurrence;                 // grid members: the data offset under the pointer, else 0
    bool modifiers[3];              // extend, toggle, third
    int64_t time;                   // milliseconds
};
// The last event; lives until the next read. Writable for the menus that
// record where a pop-up request applies.
MouseLastEvent& mouse_last_event();
// Whether the last event holds a mouse action: a button held, pressed or
// released with it (not a move alone).
bool mouse_action_pending();

// ---- Click state --------------------------------------------------------------------------

constexpr int MOUSE_CLICK_IDLE = 0;
constexpr int MOUSE_CLICK_FIRST = 1;    // a first click was seen
constexpr int MOUSE_CLICK_DOUBLE = 2;   // a double click was delivered

// The click as the mouse support records it: the window and element clicked
// and the display cell (used by the click focus), the flag the click focus
// sets when the click should act as a selection, and the double-click state.
struct MouseClickState {
    ScreenRecord* window;      // the window clicked, null none
    ElementRecord* element;    // the element clicked, null none
    int row;                   // display row and column of the click
    int column;
    int click_flag;            // set when the click should act as a selection
    int state;                 // MOUSE_CLICK_
    int64_t first_time;        // time and cell of the first click
    int first_line;
    int first_column;
};
MouseClickState& mouse_click_state();
// Forgets the element of the last event and of the click when it is one of
// the widget's elements, which are about to be freed or replaced.
void mouse_forget_widget(const FieldRecord* widget);
// Forgets the window and element of the last event (where a pop-up request
// applies) and of the click when they are on the window, which is closing.
void mouse_forget_window(ScreenRecord* window);

// ---- Hook and services --------------------------------------------------------------------

// Hook operations beyond the driver's own codes.
constexpr int MOUSE_OP_HOT_LIST = 13;     // argument: const StatusClickRegions*
constexpr int MOUSE_OP_TRANSLATE = 14;    // argument: int* key
constexpr int MOUSE_OP_LOCAL = 15;        // argument: KeyEvent*
constexpr int MOUSE_OP_POINTER_LINE = 16; // argument: int* display line

// The mouse hook (operation, argument).
int mouse_hook(int operation, void* argument);
// sm_mouse_init, sm_mouse_divisors and sm_set_help are in sm_display.h.
// Switches help mode and returns the old mode; whether it is on.
int mouse_help_set(int on);
int mouse_help_mode();
// True when a driver runs (started, not suspended, not ended).
bool mouse_driver_active();
// Pixels per line and per column now.
int mouse_divisor_line();
int mouse_divisor_column();


// Local processing of a mouse key (hook operation 15): 0 nothing more, 1
// consumed, 2 the event's key was replaced and is to be pushed back, 3 not a
// mouse key.
int mouse_local_process(KeyEvent* event);
// The hook's own reset: drops pending events, the click state, the button
// flags and a selection drag, and leaves help mode (hook operation 17).
void mouse_reset_after_double_click();
// Whether a selection drag runs; dropping it without applying.
bool mouse_drag_active();
void mouse_drag_cancel();
// The element and zone at a cell relative to `window`; stored in the last
// mouse event (element, zone, occurrence) and returned (null none).
ElementRecord* mouse_zone_at(ScreenRecord* window, int line, int column);
// The field click for zones 0 and 1; a key or 0.
int mouse_field_click();
// Whether an element's occurrence shows as selected while a selection drag runs.
bool mouse_drag_shows_selected(const ElementRecord* element, int occurrence, bool own_selected);
