// Local key handlers: what a key does when the input loop processes it
// locally.
//
// The input loop offers each such key, in a KeyEvent, to a chain of handlers:
// the default-button and cancel-button keys, the tab-card keys, the handler of
// the current field's kind, and the default handler. The handlers of the field
// kinds (text, word-wrapped text, menu mode, selection group, option menu,
// scale) and the default handler are here, with what they share: typing a
// character, deleting, leaving a field forward, the select-on-entry rule and
// the submenu keys.
//
// Every handler answers KH_NOT_MINE (ask the next), KH_HANDLED, KH_RETURN (give
// the key in the event, possibly replaced, back to sm_input's caller),
// KH_REFUSED (the loop rings the bell) or KH_CONSUMED (dropped silently).
//
// One thread.
#pragma once

#include <cstdint>

struct KeyEvent;   // the input loop's record: key, routing byte, route index, result
struct ElementRecord;
struct FieldRecord;
struct ScreenRecord;

// Handler results.
constexpr int KH_NOT_MINE = 0;
constexpr int KH_HANDLED = 1;
constexpr int KH_RETURN = 2;
constexpr int KH_REFUSED = -1;
constexpr int KH_CONSUMED = -2;

using KeyHandler = int (*)(KeyEvent* event);

// ---- Handlers ------------------------------------------------------------------------

int inp_key_default(KeyEvent* event);    // every key no other handler took
int inp_key_menu(KeyEvent* event);       // menu mode, push buttons, menu-like kinds
int inp_key_text(KeyEvent* event);       // text fields
int inp_key_wordwrap(KeyEvent* event);   // word-wrapped text
int inp_key_group(KeyEvent* event);      // selection groups, check boxes, radio buttons, list boxes
int inp_key_optmenu(KeyEvent* event);    // option menus and combo boxes
int inp_key_scale(KeyEvent* event);      // scales
int inp_key_tabcard(KeyEvent* event);    // tab-card keys, before the field kind's handler
// Puts the cursor on the first field of a card of the screen that can take
// it under the movement flags (a card key's own, 0 for a click); false when
// none can.
bool inp_tab_card_first_field(ScreenRecord* s, FieldRecord* card_widget, int flags);

// ---- Shared routines ---------------------------------------------------------------

// The current screen, its current element and that element's field; element
// and field are null without a current element (or one without a field).
struct InpCurrent {
    ScreenRecord* screen = nullptr;
    ElementRecord* element = nullptr;
    FieldRecord* field = nullptr;
};
InpCurrent inp_current();

// Field exit processing for a key (none without an entered field; no
// validation in menu mode), then grid-row and group exit when the key changes
// group. 0 or the exit's result; a negative result becomes KH_CONSUMED.
int inp_exit_for_key(int key, int context, int validate);
// Leaves the current field forward for the event's key, validating first when
// asked. KH_HANDLED, KH_RETURN (a return-entry field gives a key) or
// KH_CONSUMED.
int inp_leave_forward(KeyEvent* event, int validate);
// Types the event's character (1..255) into the current field at the cursor.
int inp_type_char(KeyEvent* event);
// 1 when the element's contents count as selected on entry (typing replaces
// them), else 0.
int inp_field_select_on_entry(ElementRecord* element);
// Deletes the selection the presentation layer holds in the element: the number
// of characters removed, 0 without a presentation layer, -1 when it holds none.
int inp_selection_delete(ElementRecord* element);
// Shifts the element's field until the data offset is shown and puts the cursor
// column there.
void inp_show_offset(ElementRecord* element, int offset);
// Where the cursor belongs at the end of the text: when only blanks follow the
// data column `offset`, the column just after the last non-blank before it
// (right-justified: when only blanks precede it, the column of the first
// non-blank after it, at most the last column); else offset itself.
int inp_text_end(ElementRecord* element, int offset);
// The submenu keys of menu mode (LARR, RARR, DARR, UARR): KH_NOT_MINE or
// KH_HANDLED.
int inp_submenu_key(int key);
// Opens the current item's submenu from its ED_SUBMENU text. 1 when one opened,
// else 0.
int inp_submenu_open();
// The submenu hook: told (with 0) each time a submenu window has been opened
// from a menu item. Installs it (null removes it); returns the one before.
using InpSubmenuHook = int (*)(int operation);
InpSubmenuHook inp_submenu_hook_set(InpSubmenuHook hook);

// ---- The select-on-entry flag --------------------------------------------------------
// Set by field entry, cleared by the first editing key; clearing it repaints the
// current element.
void inp_select_flag_set();
void inp_select_flag_clear();
int inp_select_flag();

// Attribute codes read here (ED_ less 768).
constexpr int ATTR_KEY = 39;        // a return-entry field's key (16-bit big-endian)
constexpr int ATTR_SUBMENU = 41;    // a menu item's submenu window text

// Presentation control-hook operations of the text handler.
constexpr int CTL_MOVE_FORWARD = 257;     // the presentation layer may take the movement
constexpr int CTL_TYPE_CHAR = 2560;       // may take a typed character (answers 2)
constexpr int CTL_SELECTION_GET = 2561;   // (field number, int* start): length of the selection, -1 none
constexpr int CTL_SELECTION_CLEAR = 2562;
constexpr int CTL_TEXT_KEY = 2563;        // may handle a key of a text field first
