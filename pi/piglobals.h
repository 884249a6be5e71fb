// The presentation layer's global record and its start-up.
//
// One statically initialised record, PiGlobals, is reached by every module of
// the layer. Its twelve sub-records are static too and never allocated or
// freed; the record's first word holds its size. The driver is installed
// before start-up: its set-up stores the driver entry and its own context
// record here through the two setters, then sm_pi_setup (include/sm_pi.h)
// opens the driver, wires the layer into the screen manager through the
// control and terminal-I/O hooks and fills the rest.
//
// Each sub-record carries the fields its module gives it; the modules that
// give them behaviour own what the fields mean in detail. Texts that hang off
// the record (colour texts, alias entries, help-book names) are allocated by
// whoever fills them. Nothing here is torn down: at shut-down the screen
// manager tells the driver to quit.
//
// One thread: the layer is entered from the screen manager's thread and from
// driver callbacks on that thread.
#pragma once

#include <cstdint>

#include "pi/pidriver.h"
#include "props/objhdr.h"

struct AliasTable;
struct PiIndexTable;
struct PiForm;
struct PiFieldDisplay;
struct PiMenu;
struct PiMenuItem;
struct PiMenuInstall;
struct MenuDef;

// ---- Sub-record 1: the input queue -------------------------------------------------------

// A ring of 16-bit codes with one spare slot. Empty when the read index equals
// the write index; the next code to take is at read index + 1 (wrapping).
struct PiInputQueue {
    uint16_t* items;      // null until the first push
    int32_t capacity;     // slots; 0 at start, grows by 256
    int32_t read_index;   // the slot of the code taken last
    int32_t write_index;  // the slot of the code pushed last
};

// ---- Sub-record 2: the alias list --------------------------------------------------------

// The alias table of kind 1 (fonts) read from the driver at start-up, or null.
struct PiAliasList {
    AliasTable* table;
};

// ---- Sub-records 3 and 5: input state and the pending event ------------------------------

constexpr int32_t PI_INPUT_TYPED_BLOCK = 0x1;      // a typed block is active
constexpr int32_t PI_INPUT_POSITION_NOTED = 0x2;
constexpr int32_t PI_INPUT_RESTORE_OVERTYPE = 0x4;  // at the block's end
constexpr int32_t PI_INPUT_RESTORE_INSERT = 0x8;    // at the block's end
constexpr int32_t PI_INPUT_OWN_SELECT = 0x10;       // a window selection of the layer's own
struct PiInputState {
    int32_t flags;  // PI_INPUT_ bits
    int32_t window_id;
    int32_t field;
    int32_t occurrence;
};

// The decoded form of the last event packet read.
struct PiPendingEvent {
    int32_t code;        // event code; 0 when none
    int32_t window_id;   // the window id; for 4145 the flag
    char* event_text;    // 4137: the event text (owned)
    int32_t field;
    int32_t occurrence;  // 4130: the first occurrence
    int32_t offset;      // 4130 horizontal offset, 4131 character offset
    char* text;          // 4134: the text (owned)
};

// ---- Sub-record 6: the update registry ---------------------------------------------------

constexpr int PI_UPDATE_KINDS = 10;

// One deferred request of the sync pass, in the list of its kind.
struct PiUpdateRequest {
    void* object;       // normally a PiForm
    int32_t window_id;  // its screen's window id
    void* data;         // owned: kind 6 the geometry record, kind 7 a record headed by the function
    PiUpdateRequest* previous;
    PiUpdateRequest* next;
};

// A maximal run of cells with one attribute.
struct PiStatusRun {
    int32_t first;
    int32_t count;
    int32_t attribute;
};

// The cells of a status line, made on first use.
struct StatusLineBuffer {
    int32_t text_capacity;
    int32_t length;
    char* text;             // one character per cell
    int32_t* attributes;    // one attribute per cell
    int32_t run_capacity;
    int32_t run_count;
    PiStatusRun* runs;      // in cell order
};

// The changed part of a status line; owns its buffer.
struct PiStatusChange {
    int32_t first;
    int32_t count;
    StatusLineBuffer* buffer;
};

// One button of the full message dialog.
struct PiMessageButton {
    int32_t values[3];
    char* label;  // owned, translated
};

// The pending message dialog.
struct PiMessageDialog {
    int32_t kind;        // 0 simple message box, 1 full message dialog
    int32_t type;        // 0 none pending; 1-9 the dialog type; 10 shown
    char* text;          // owned
    char* title;         // owned
    int32_t options;     // the options word (full dialog)
    char* extra_text;    // owned: the full dialog's fourth text
    int32_t default_button;
    int32_t flag;        // the options word's bit 0x1000
    PiMessageButton buttons[5];
};

// The caret wanted at the next pass.
struct PiCaretRequest {
    int32_t line;
    int32_t column;
    int32_t field;     // -1 when none
    int32_t position;  // -1 when none
    int32_t flags;
};

// The pending scroll of a field, with a copy of the caller's caret request.
struct PiFieldScrollRequest {
    int32_t flags;  // 1 pending, 2 forced, 4 caret re-sync wanted
    int32_t window_id;
    int32_t value;
    void* screen;
    int32_t field;
    int32_t line;
    int32_t column;
    int32_t position;
};

struct PiUpdateRegistry {
    PiUpdateRequest* heads[PI_UPDATE_KINDS];
    PiUpdateRequest* tails[PI_UPDATE_KINDS];
    PiUpdateRequest* deferred_heads[PI_UPDATE_KINDS];
    PiUpdateRequest* deferred_tails[PI_UPDATE_KINDS];
    PiStatusChange frame_status;
    PiMessageDialog dialog;
    PiCaretRequest caret;
    PiFieldScrollRequest field_scroll;
    int32_t field_update_flags;
};

// ---- Sub-record 7: the caret -------------------------------------------------------------

struct PiCaretState {
    int32_t owner_window;  // window id of the screen whose caret was placed last; 0 none
    int32_t line;
    int32_t column;
    int32_t flags;         // 0x1 shown, 0x2 insert shape, 0x4-0x8 busy mode, 0x10 keep selection, 0x40 activation pending
    int32_t modal_depth;   // driver services with a loop of their own now running
    int32_t field;         // field number last sent with the caret placement
};

// ---- Sub-record 8: the mouse -------------------------------------------------------------

// One mouse report, filled by the driver.
struct PiMouseReport {
    int32_t row;               // 255 when no form is under the pointer
    int32_t column;
    PiForm* form;
    PiFieldDisplay* display;
    void* other;               // another object under the pointer (a tab card)
    int32_t occurrence;
    int32_t text_offset;
    int32_t double_click;
    int32_t left;
    int32_t middle;
    int32_t right;
    int32_t shift;
    int32_t control;
    int32_t alt;
    int32_t reserved;
};

struct PiMouseState {
    PiMouseReport last_report;
    int32_t click_count;        // distinct reports taken
    int32_t flags;              // 1 mouse active; 2 a repeat is pending
    int32_t captured_field;
    int32_t captured_window;    // 0 when nothing is captured
    void* captured_array;       // the captured field (array header)
};

// ---- Sub-records 9 and 10: menus ---------------------------------------------------------

constexpr int32_t PI_MENU_BUILD_POPUP = 0x1;
constexpr int32_t PI_MENU_TOOLBARS_SHOWN = 0x2;
constexpr int32_t PI_MENU_TOOLBARS_WANTED = 0x4;

// A pending change of a menu item's properties.
struct PiMenuChange {
    PiMenuItem* item;
    MenuDef* menu;        // the menu that owns the item
    PiMenuChange* next;
    int32_t bits;
};

struct PiMenuState {
    PiIndexTable* menus;          // records of PiMenu
    PiIndexTable* items;          // records of PiMenuItem
    PiIndexTable* installs;       // records of PiMenuInstall
    PiMenuInstall* popup;         // the popup shown last
    int32_t popup_id;             // its installation id; -1 at start
    int32_t flags;                // PI_MENU_ bits
    PiMenuChange* pending;
    void* selected;               // the menu item remembered for a help request
};

// A pending menu installation.
struct PiMenuInstallRequest {
    PiForm* form;          // null for the application
    void* installation;
    int32_t scope;
    PiMenuInstallRequest* next;
};

// The application's menu bar (one more inside every PiForm).
struct PiMenuBarRecord {
    PiMenuInstallRequest* pending;
    PiMenu* shown;
    int32_t flags;  // 0x1 a toolbar is shown
};

// ---- Sub-records 11 and 12 ---------------------------------------------------------------

// The window geometry to apply at a form's next show.
struct PiPendingViewport {
    int32_t window_id;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    int16_t scroll_x;
    int16_t scroll_y;
};

struct PiHelpBooks {
    char* default_book;  // owned
    char* directory;     // owned
};

// ---- The record --------------------------------------------------------------------------

// Turns a colour attribute into a colour for the current colour mode.
using PiColourMapFn = int (*)(int attribute);

struct PiGlobals {
    int32_t size;  // the size of the record
    PiInputQueue* input_queue;
    PiAliasList* alias_list;
    PiInputState* input_state;
    PiDriverOptions* driver_options;
    PiPendingEvent* pending_event;
    PiUpdateRegistry* update_registry;
    PiCaretState* caret_state;
    PiMouseState* mouse_state;
    PiMenuState* menu_state;
    PiMenuBarRecord* menu_bar;
    PiPendingViewport* pending_viewport;
    PiHelpBooks* help_books;
    int32_t next_form_plain;    // taken (reset to 0) by the next PiForm made
    char* colour_texts[PI_COLOUR_TEXT_COUNT];  // filled by the driver
    PiColourMapFn colour_map;
    PiDriverCallback driver;    // null until a driver is installed
    void* driver_context;       // the driver's own, opaque here
    int32_t next_form_centred;  // taken (reset to 0) by the next PiForm made
};

// The one record of the process.
PiGlobals& pi_globals();
// Its update registry.
inline PiUpdateRegistry& pi_update_registry() { return *pi_globals().update_registry; }

// The driver's entry point; null until a driver is installed.
void pi_set_driver_callback(PiDriverCallback entry);
PiDriverCallback pi_driver_callback();
// The driver's own context record.
void pi_set_driver_context(void* context);
void* pi_driver_context();

// Sends one operation to the driver; 0 without a driver.
int pi_driver_call(int op, int arg, void* data);

// Every extension record of the layer (PiForm, PiArray, PiLabel, PiGraph,
// PiMenu ...) starts with this header: the extension chain's link, then the
// driver-data word, where the driver keeps its own record of the object.
struct PiObjectHeader {
    ExtRecord ext;
    void* driver_data;
};

// The driver-data word of any extension record of the layer. The getter
// answers null for a null object.
void* pi_object_driver_data(const void* object);
void pi_object_set_driver_data(void* object, void* data);

// Control op 518: asks the driver for its three key-sequence tables (ops 13,
// 14 and 15, in that order) and puts each one that comes back in front of the
// screen manager's key tables: op 13's without a name, op 14's as "wordwrap",
// op 15's as "optionmenu". Each array is sorted by its key sequences in place
// and stays the driver's. 0.
int pi_key_tables_load();

// Hands a text to the screen manager's text-event hook (operation 6); nothing
// when no such hook is installed.
void xi_text_event_dispatch(const char* text);

// The default colour mapping, set at start-up: the colour accessors pass an
// attribute over two basic colours through it. An attribute with REVERSE
// comes back in the colours reverse video shows on the screen manager's
// display (dsp_reverse_colours), REVERSE kept; others come back unchanged.
int pi_colour_map_default(int attribute);
