// The input loop (sm_input) and the entry and exit processing between keys.
//
// sm_input reads one key at a time for the current screen. Before and after
// each read it runs entry/exit processing, which compares what the screen has
// entered (its entered field and occurrence, group, grid, grid row and tab
// card) with where the cursor is now (the target) and runs, innermost first,
// the exits of what the cursor left and the entries of what it reached; every
// step that calls out starts the comparison again, since the functions called
// may move the cursor or close the screen. Once nothing is left to do, the
// loop chooses the key handler of the current field's kind, places the cursor
// and notes the occurrence's protection.
//
// Each key is mapped (a logical key through the logical-key map), routed by
// the routing table (bit 0 process here, bit 1 return to the caller) and,
// when it is processed here, offered in a KeyEvent to a chain of handlers: the
// default-button key, the cancel-button key, the tab-card keys, the current
// field kind's handler and the default handler (interaction/keyhandler.h).
// The first that answers decides: handled, return the key, refused (bell) or
// consumed.
//
// The entered state lives in the ScreenRecord (inp_entered); the noted state of
// the loop (window and menu mode last processed, the current field kind's
// handler, the context code, the last key, the noted protection bits) is one
// per program. A nested sm_input (a modal window) processes its own screen;
// the outer loop then sees another window id and compares everything again.
//
// One thread.
#pragma once

#include <cstdint>

#include "interaction/keyhandler.h"
#include "screens/screenrec.h"
#include "sm_input.h"

struct GridRecord;
struct TabCardExt;

// The record handed to the mouse hook and to every key handler. A handler may
// replace the key; sm_input returns the record's key.
struct KeyEvent {
    int key;          // KeyCode
    int route;        // routing byte: KEY_PROCESS, KEY_RETURN, movement options
    int route_index;  // the key the routing byte was taken for (Alt and Shift removed)
    int result;       // the answer of the handler that decided
};

// ---- Screen flags the loop reads and sets ------------------------------------------

constexpr uint32_t SCR_MENU_MODE = 0x2;          // menu mode (else data entry)
constexpr uint32_t SCR_RUNTIME_POPUP = 0x1000;   // a pop-up window of the runtime (system menu)

// Whether the screen is in menu mode.
inline bool scr_menu_mode(const ScreenRecord* s) { return (s->flags & SCR_MENU_MODE) != 0; }

// Key sent back by sm_input when entry processing fails or the form changed.
constexpr int KEY_FORM_GONE = 4100;
// The close request of a window, treated like EXIT.
constexpr int KEY_CLOSE_REQUEST = 32766;

// Presentation control-hook operation offered every key read (the answer is
// the key to use) and the one that runs a control string.
constexpr int CTL_KEY_FILTER = 256;
constexpr int CTL_CONTROL_STRING = 6;

// ---- The entered state of a screen -----------------------------------------------------

// What entry processing ran for on a screen. Exit processing clears it.
struct InpEntered {
    int32_t& field;          // field number, 0 none
    int32_t& occurrence;
    int32_t& group;          // group number, 0 none (non-zero: a group exit is pending)
    GridRecord*& grid;
    int32_t& grid_row;
    TabCardExt*& card;
};
inline InpEntered inp_entered(ScreenRecord* s) {
    return {s->reserved_2, s->reserved_3, s->group_exit_pending, s->current_grid, s->grid_row, s->current_tab_card};
}

// Where the cursor is: the same six values computed from the current element.
struct InpTarget {
    int field = 0;
    int occurrence = 0;
    int group = 0;
    GridRecord* grid = nullptr;
    int grid_row = 0;
    TabCardExt* card = nullptr;
};

// The target of an element of the current screen (none: all zero).
InpTarget inp_target_of(ScreenRecord* screen, ElementRecord* element);
// Recomputes the noted target from the current screen's current element and
// returns it.
const InpTarget& inp_target_note();

// ---- The loop ------------------------------------------------------------------------

// Entry/exit processing of the current screen. stay_on: a window id the loop
// is tied to (0 none); form_change: with stay_on, any other current window
// ends processing. 0 nothing had to be done, 1 processing ran and the cursor
// is settled, -1 the screen is gone, the cursor cannot be placed or the form
// changed.
int inp_entry_exit(uint32_t stay_on, int form_change);

// In menu mode: 1 when the current field can hold the cursor in menu mode;
// else, when search is set, the cursor goes to the last field that can (field
// 1 on a submenu) and 1 when there is one. A screen without fields leaves
// menu mode (1). In data-entry mode 1.
int inp_menu_mode_place(int search);

// The context code (K_...) that the loop hands to entry and exit functions,
// and the key handlers' way to set it.
int inp_context();
void inp_context_set(int context);
// The last key the loop read.
int inp_last_key();
// The protection bits (EPROTECT .. VPROTECT) of the current occurrence, noted
// at entry; inp_protection_note notes them again.
int inp_protection();
void inp_protection_note();
// The key handler of the current field's kind (null: none, only the default).
KeyHandler inp_field_kind_handler();
// Makes entry/exit processing compare everything at its next run.
void inp_forget_processed();

// ---- Default and cancel buttons ----------------------------------------------------

// NL with a default button defined on the screen presses it (not when the
// current field is itself a push button or the button is disabled); EXIT with
// a cancel button presses that one. KH_NOT_MINE, KH_RETURN with the button's
// key in the event, or KH_CONSUMED when the button fails validation.
int inp_key_default_button(KeyEvent* event);
int inp_key_cancel_button(KeyEvent* event);
// Presses a button occurrence: validates it, then the key becomes its
// per-occurrence control string's XCTL, its key attribute (39) or the first
// non-blank character of its label. KH_RETURN, KH_CONSUMED, or KH_NOT_MINE for
// a label of blanks.
int inp_button_press(KeyEvent* event, int field_number, int occurrence);

// ---- Start-up ------------------------------------------------------------------------

// Fills the window operations' call points for field exit and entry and for
// the cursor's home (scr_window_hooks): run by the screen-manager start-up.
void inp_hooks_install();

// ---- The system menu ----------------------------------------------------------------

// Opens the runtime's system menu ("sysmenu") as a pop-up below the current
// window's origin and runs it until a choice ends it. 0, or the open's error.
int inp_system_menu();
// True while the system menu runs.
bool inp_system_menu_active();

// The input-state flag word, which the menu functions and the mouse support
// set for the input loop. Bit INP_ENTRY_OPENING: a screen's entry processing
// marks the screen as being opened (SCR_OPENING) while it runs, so that a
// screen entered again is treated as one being opened. Bit INP_POPUP_PENDING
// marks a pop-up menu request that the input loop has not served yet; bit
// INP_CLICK_AT_CELL: a click on an empty clear-on-input field that is not
// current puts the cursor at the clicked cell, not at the field's start.
constexpr int INP_ENTRY_OPENING = 0x1;
constexpr int INP_POPUP_PENDING = 0x4000;
constexpr int INP_CLICK_AT_CELL = 0x10000;
int& inp_state_flags();
