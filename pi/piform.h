// Presentation forms: the PiForm object that every open screen shown in a
// window carries as its extension record, and the control operations that
// mark it for the sync pass.
#pragma once

#include <cstdint>

#include "pi/piglobals.h"

struct ScreenRecord;
struct PiDisplayAttrs;
struct PiColors;
struct PiUpdateList;
struct PiMenuInstallRequest;
struct PiMenu;

// State flags of a PiForm.
constexpr uint32_t PI_FORM_CLOSED = 0x1;            // closed and detached from its screen
constexpr uint32_t PI_FORM_WINDOW = 0x2;            // the driver made the window (op 768 answered 0)
constexpr uint32_t PI_FORM_KEPT_HIDDEN = 0x4;       // hidden by a keeping close; cleared when shown
constexpr uint32_t PI_FORM_IN_REDRAW = 0x20;        // an attribute pass or resize handling runs
constexpr uint32_t PI_FORM_SYNCING = 0x80;          // the sync pass handles one of its requests
constexpr uint32_t PI_FORM_PLAIN = 0x100;           // never becomes a dialog window
constexpr uint32_t PI_FORM_LAID_OUT = 0x200;        // the layout pass ran since the last full refresh
constexpr uint32_t PI_FORM_EXTREMES = 0x800;        // the layout extremes are remembered
constexpr uint32_t PI_FORM_SPREADING = 0x2000;      // a window-size change was spread over growing widgets
constexpr uint32_t PI_FORM_CENTRED = 0x4000;        // placed centred on its reference window
constexpr uint32_t PI_FORM_GRID_KEPT = 0x8000;      // the grid cell differs from the font's cell
constexpr uint32_t PI_FORM_DISPLAY_HELD = 0x10000;  // show and hide requests are not queued
constexpr uint32_t PI_FORM_FLUSHING = 0x20000;      // its field updates are being flushed
constexpr uint32_t PI_FORM_IN_SPLITTER = 0x40000;   // shown in a splitter pane (extension record 31)

// Pending-work bits: what the next attribute pass sends.
constexpr uint32_t PI_PENDING_COLOURS = 0x1;       // ops 786, 32769
constexpr uint32_t PI_PENDING_LAYOUT = 0x2;        // the layout pass (control op 777)
constexpr uint32_t PI_PENDING_STYLE = 0x4;         // op 788
constexpr uint32_t PI_PENDING_BACKGROUND = 0x8;    // op 798
constexpr uint32_t PI_PENDING_TITLE = 0x10;        // op 787
constexpr uint32_t PI_PENDING_SCROLLBARS = 0x20;   // the scroll bars need refitting
constexpr uint32_t PI_PENDING_CURSOR = 0x80;       // op 789
constexpr uint32_t PI_PENDING_FONT = 0x100;        // full refresh, may ask the grid question
constexpr uint32_t PI_PENDING_ICON = 0x200;        // op 795
constexpr uint32_t PI_PENDING_3D = 0x400;          // op 797
constexpr uint32_t PI_PENDING_GRID = 0x800;        // full refresh
constexpr uint32_t PI_PENDING_RELAYOUT = 0x1000;   // apply widget geometry again even when laid out
constexpr uint32_t PI_PENDING_PLACE = 0x2000;      // window placement (ops 775, 783)

// A node of the per-form lists of objects waiting for the driver.
struct PiListNode {
    void* data;
    PiListNode* next;
};

// The lists of nodes {data, next}: push at the head (0, -1 out of memory);
// find the node holding data; pop the head's data (null when empty); remove
// every node holding data.
int pi_list_push(PiListNode** list, void* data);
PiListNode* pi_list_find(PiListNode* list, const void* data);
void* pi_list_pop(PiListNode** list);
void pi_list_remove(PiListNode** list, const void* data);
void pi_list_clear(PiListNode** list);
// Puts an object on one of the form's lists of objects waiting to be made
// (once) and queues the form's attribute pass, which makes them; 0, -1 out
// of memory.
int pi_form_queue_waiting(PiForm* form, PiListNode** list, void* object);

// The form's share of the menu state, kept by the menu module (pi/pimenu.h).
struct PiFormMenus {
    PiMenuBarRecord bar;   // queued installations, the bar shown, the toolbar flag
    PiMenu* holder;        // the bar of the screen's own menu (scope 1)
    PiListNode* stacked;   // bars stacked in scope 4 (PiMenu); the head is shown before the holder's
};

// The form's own status line: kind, pending length (positive: something to
// send) and the changed part with its buffer.
struct PiFormStatus {
    int32_t kind;
    int32_t pending;
    PiStatusChange change;
};

// The viewport record of control ops 774-776.
struct PiViewport {
    ScreenRecord* screen;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    int16_t scroll_x;
    int16_t scroll_y;
};

// The presentation form of a screen shown in a window: extension record 4 of
// the screen, zero-filled when made.
struct PiForm {
    PiObjectHeader header;      // code 4, the extension chain link, the driver's data
    ScreenRecord* screen;       // null once the form is closed
    uint32_t state;             // PI_FORM_ bits
    char* popup_menu;           // owned: the popup-menu name of the display attributes
    uint16_t cell_width;        // pixels of one grid cell; never 0
    uint16_t cell_height;
    PiFormMenus menus;
    PiDisplayAttrs* attrs;      // only while an open, attribute or refresh pass runs
    PiFormStatus status;
    PiUpdateList* update_lists;  // the first update list of the form
    PiListNode* pending_arrays;   // fields whose arrays wait to be made
    PiListNode* pending_labels;   // labels waiting to be made
    PiListNode* changed_labels;   // labels with pending changes
    PiListNode* pending_graphs;   // boxes waiting to be made
    PiListNode* changed_graphs;   // boxes with pending changes
    uint32_t pending;             // PI_PENDING_ bits
    uint16_t content_width;       // pixels the content needs
    uint16_t content_height;
    PiColors* colors;             // made on first use
    int16_t grid_width;           // the stored grid size in pixels (sub-codes 44, 45)
    int16_t grid_height;
    uint16_t window_width;        // pixels of the window's client area
    uint16_t window_height;
    uint16_t requested_width;     // asked by attributes 14, 13 or a resize; 0 none
    uint16_t requested_height;
    uint16_t extreme_start[2];    // per axis (x first) the smallest widget start
    uint16_t extreme_gap[2];      // per axis the smallest gap to the far side
    PiViewport viewport;
    int16_t requested_x;          // window position asked by attributes 15, 16; -32768 none
    int16_t requested_y;
};

// The extension record code of the layer's objects.
constexpr int16_t PI_FORM_EXT_CODE = 4;

// Makes the screen's form when missing and queues its window; 0, -1 when the
// form cannot be made.
int pi_form_open(ScreenRecord* screen);
// Closes the screen's form (keep: keep its window hidden for re-use); 0, -2
// without a form.
int pi_form_close(int keep, ScreenRecord* screen);
// 1 when the screen's form window exists, else 0.
int pi_form_has_window(ScreenRecord* screen);
int pi_form_colors_check(ScreenRecord* screen);
int pi_form_hide(ScreenRecord* screen);
int pi_form_show(ScreenRecord* screen);
int pi_form_title_changed(ScreenRecord* screen);
// Sets the next-form-plain flag when object is null, clears it otherwise; 0.
int pi_form_next_plain(void* object);
int pi_form_style_changed(ScreenRecord* screen);
int pi_form_3d_changed(ScreenRecord* screen);
// The next form made is centred on its reference window; 0.
int pi_form_next_centered();
int pi_form_hold_display(int flag, ScreenRecord* screen);
// Asks the screen's form for a new layout; 0.
int pi_form_request_relayout(ScreenRecord* screen);
// The form's cell width and height in pixels (0 and 0 without a form).
void pi_form_cell_size(PiForm* form, int16_t* width, int16_t* height);
// The form that owns an object: selector 1 a PiArray, 2 a PiFieldDisplay,
// 8 and 13 a PiLabel or PiGraph, 10 a screen; null for a null object.
PiForm* pi_form_of(int selector, void* object);
// Selectors of pi_form_of that several files use.
constexpr int PI_FORM_OF_DISPLAY = 2;
constexpr int PI_FORM_OF_SCREEN = 10;
// The form of a screen (pi_form_of with selector 10).
inline PiForm* pi_screen_form(ScreenRecord* screen) { return pi_form_of(PI_FORM_OF_SCREEN, screen); }
// Whether the driver made the form's window.
inline bool pi_form_windowed(const PiForm* form) { return (form->state & PI_FORM_WINDOW) != 0; }
// The form's screen, null once it is closed.
ScreenRecord* pi_form_screen(PiForm* form);

// ---- The window-style word ---------------------------------------------------------

// The window-style word that pi_form_style fills for the driver.
using PiFormStyle = uint32_t;
constexpr PiFormStyle PI_STYLE_NO_MAXIMIZE = 0x1;
constexpr PiFormStyle PI_STYLE_NO_MINIMIZE = 0x2;
constexpr PiFormStyle PI_STYLE_MAXIMIZED = 0x4;
constexpr PiFormStyle PI_STYLE_MINIMIZED = 0x8;
constexpr PiFormStyle PI_STYLE_NO_CLOSE = 0x10;
constexpr PiFormStyle PI_STYLE_NO_MOVE = 0x20;
constexpr PiFormStyle PI_STYLE_NO_SYSMENU = 0x40;
constexpr PiFormStyle PI_STYLE_NO_CAPTION = 0x80;
constexpr PiFormStyle PI_STYLE_NO_BORDER = 0x100;      // honoured only with PI_STYLE_NO_CAPTION
constexpr PiFormStyle PI_STYLE_NO_SIZING = 0x200;
constexpr PiFormStyle PI_STYLE_TOPMOST = 0x400;
constexpr PiFormStyle PI_STYLE_TOP_LEVEL = 0x800;      // a separate top-level window
constexpr PiFormStyle PI_STYLE_FRAME_OWNED = 0x1000;   // owned by the frame window

// ---- Making, opening and closing ---------------------------------------------------

// Makes the screen's form and attaches it as extension record 4; null when
// the screen takes no form or memory runs out.
PiForm* pi_form_new(ScreenRecord* screen);
// Drops the form's requests and frees everything it owns, then the record.
// Null is ignored.
void pi_form_free(PiForm* form);
// Request kind 2: makes the form's window and its widgets; op 768's answer.
int pi_form_open_window(PiForm* form);
// Request kind 0: hides the window (op 772) when it exists and the form is
// open; 0.
int pi_form_hide_window(PiForm* form);
// Request kind 8: shows the window (op 771) and clears kept hidden; 0.
int pi_form_show_window(PiForm* form);
// Tears the widgets of the form's screen down (arrays, labels, graph
// objects) and detaches the window from its parent (op 800).
void pi_form_teardown(PiForm* form);
// Request kind 9: destroys the window (op 769 with keep) when it exists, then
// frees the form; 0.
int pi_form_destroy(PiForm* form, int keep);

// ---- Display attributes and pending work -------------------------------------------

// Parses the screen's add-in attributes into the form's display attributes
// (made first when missing), takes the popup-menu name and the stored grid
// size; 0, -1 when the record cannot be made.
int pi_form_load_attrs(PiForm* form);
// Takes the position attributes 15 and 16 that convert into the requested
// position and removes them from the screen.
void pi_form_load_position(PiForm* form);
// Moves the window to the requested position (ops 775, 783).
int pi_form_place_window(PiForm* form);
// The pending work of the attribute pass, in its fixed order.
void pi_form_apply_pending(PiForm* form);
// Re-creates the form's widgets after a font or grid change.
void pi_form_full_refresh(PiForm* form);
// The driver's 3-D look changed: re-creates the widgets that draw it.
void pi_form_refresh_widgets(PiForm* form);
// Pending layout and an attribute request; 0, -2 without a form.
int pi_form_request_layout(ScreenRecord* screen);
// Runs the layout pass when a layout is pending.
void pi_form_run_layout(PiForm* form);
// A display attribute of the form's screen changed (sub-code of the add-in
// attributes, 128 and up the flags): marks the work it needs.
void pi_form_attr_changed(PiForm* form, int code);
// End of a sync pass: tells the driver which form window is now active.
void pi_form_track_active();
// Sends a control operation through the installed control hook (the layout
// pass, widget re-creation, the resize notices, which a hook installed in
// front of the layer's dispatcher may answer); 0 without a hook.
int pi_control_call(int op, int arg, void* data);
// Has the screen manager repaint the form's screen.
void pi_form_repaint_screen(PiForm* form);

// ---- Accessors for the driver ------------------------------------------------------

// The driver data of the screen's form, null when none.
void* pi_screen_driver_data(ScreenRecord* screen);
// A display-attribute text of the form (PI_ATTR_Q_ query codes); null when
// none.
const char* pi_form_attr(PiForm* form, int query);
int pi_form_attr_flag(PiForm* form, int query);
// The flags of the screen's edit-mode permissions (extension record 6; 0x4
// lets the screen show its icon, cursor and wallpaper); -1 when it has none.
int64_t pi_screen_edit_perms(ScreenRecord* screen);
// Fills the window-style word; 0, -2 without a form (the word is then 0).
int pi_form_style(PiFormStyle* word, PiForm* form);
// The window title of the form's screen translated for display into buffer
// (256 bytes; the empty text without a screen); returns buffer.
char* pi_form_title(PiForm* form, char* buffer);
// True when the driver makes a dialog window for the form.
int pi_form_is_dialog(PiForm* form);
int pi_form_opens_minimized(PiForm* form);
int pi_form_opens_maximized(PiForm* form);
int pi_form_is_centered(PiForm* form);
int pi_form_display_held(PiForm* form);
int pi_form_in_redraw(PiForm* form);
void pi_form_set_in_redraw(PiForm* form, int on);
// Sets the caret's window-changed flag and forgets the caret's owner window
// unless it is the given form's window.
void pi_caret_reset_owner(PiForm* form);

// The splitter windows' event hook: a chained slot they install. Called with
// event 200 and the form after a form window's widgets were made, and by the
// sync pass with event 205 before a form's geometry is applied; a hook passes
// events it does not take to the one installed before it. The setter returns
// the hook it replaces.
constexpr int PI_SPLITTER_EVENT_BUILD = 200;
constexpr int PI_SPLITTER_EVENT_RELAYOUT = 205;
using PiSplitterEventHook = int (*)(int event, int value, PiForm* form);
PiSplitterEventHook pi_splitter_event_hook_set(PiSplitterEventHook hook);
// Calls the installed hook; 0 without one.
int pi_splitter_event(int event, int value, PiForm* form);
