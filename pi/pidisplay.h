// Field displays of the presentation layer: the per-element record that links
// an element of the screen manager to the driver's widget, and the update
// lists that the screen manager's field notices fill.
//
// Nothing is sent when an element changes: the change becomes an update entry
// in its display's list, ordered by occurrence and merged with what is already
// waiting, and the form gets an attribute request; the attribute pass of the
// sync flushes the lists (pi/piflush.h). Whole-array widgets (list box,
// multi-line text, grid member column) show every occurrence of the field in
// the widget of the first element, so their entries gather on the array's
// first display.
//
// One thread.
#pragma once

#include <cstdint>

struct FieldRecord;
struct ElementRecord;
struct ItemRef;
struct PiArray;
struct PiColors;
struct PiForm;
struct PiUpdateList;

// One slot of an array's display vector: one per onscreen element of the field.
struct PiFieldDisplay {
    ElementRecord* element;  // null while the slot is empty
    void* driver_data;       // the driver's per-element record (op 1026 .. 1027)
    PiArray* array;          // the array that holds the slot
    int32_t kind;            // the widget kind (PI_WK_ of pi/xifield.h); 11 not shown
    PiColors* colors;        // made on first use, freed with the slot
    PiUpdateList* updates;   // null when nothing is pending
};

// Update kinds.
constexpr int PI_UPD_TEXT = 0;          // saved text; first and last changed character
constexpr int PI_UPD_SELECTION = 1;     // the selected state known; first 1 sends in any case
constexpr int PI_UPD_EDIT = 2;          // a text edit: count; position (first); 1 insert, 2 delete (last)
constexpr int PI_UPD_CARET = 4;
constexpr int PI_UPD_SHOW = 5;          // the occurrence to bring into view
constexpr int PI_UPD_ATTRS = 6;         // previous attribute word; first 1 every occurrence; last 1 occurrence attribute
constexpr int PI_UPD_GEOMETRY = 7;      // element width; first the pixel width and height at queue time
constexpr int PI_UPD_LENGTH = 8;        // previous length
constexpr int PI_UPD_STATES = 9;        // bit 0 default button, bit 1 active
constexpr int PI_UPD_OPTION_10 = 10;    // a pointer or null
constexpr int PI_UPD_OPTION_11 = 11;
constexpr int PI_UPD_VISIBILITY = 12;   // the hidden state shown so far
constexpr int PI_UPD_MNEMONIC = 13;     // the mnemonic position
constexpr int PI_UPD_JUSTIFY = 14;      // the flag
constexpr int PI_UPD_SETUP = 15;
constexpr int PI_UPD_GRID_REPAINT = 16;
constexpr int PI_UPD_FULL_TEXT = 17;
constexpr int PI_UPD_OCCURRENCES = 131;  // count: + inserted at the occurrence, - deleted

// Operations of a kind-2 entry (its last field).
constexpr int PI_EDIT_INSERT = 1;
constexpr int PI_EDIT_DELETE = 2;

// Bits of the registry's update-hold word (control ops 1793 and 1797).
constexpr int32_t PI_HOLD_OCCURRENCES = 0x1;
constexpr int32_t PI_HOLD_ELEMENTS = 0x2;

// One pending update of a display; zero-filled when made.
struct PiUpdateEntry {
    int32_t kind;        // PI_UPD_
    int32_t occurrence;  // 1-based; 0 for element-level kinds
    intptr_t data;       // a count, a value or a pointer, by kind
    char* text;          // kind 0: the saved text (owned), length + 1 bytes; null when forced
    int32_t first;
    int32_t last;
    int32_t forced;      // kind 0: send the range without comparing
    PiUpdateEntry* next;
};

// The pending updates of one display, linked into its form's chain.
struct PiUpdateList {
    PiFieldDisplay* owner;
    PiUpdateEntry* first;  // in occurrence order
    PiUpdateEntry* last;
    PiUpdateList* next;    // the form's chain starts at PiForm::update_lists
    PiUpdateList* previous;
};

// The record of the caret (shift offset) and first-shown-occurrence notices:
// an element and its value.
struct PiElementValue {
    ElementRecord* element;
    int value;
};

// Records of the widget operations the flush sends (the display first).
struct PiOccurrenceRecord {  // op 1030
    PiFieldDisplay* display;
    int32_t occurrence;
    const char* text;        // the inserted occurrence's text; null when deleting
};
struct PiVisibleRange {      // op 1034
    PiFieldDisplay* display;
    int32_t first;           // 0-based (out)
    int32_t count;           // (out)
};
struct PiWidgetText {        // op 1038
    PiFieldDisplay* display;
    const char* text;        // padded to the field length
    int32_t first;
    int32_t last;
    int32_t occurrence;
};
struct PiWidgetCheck {       // op 1039
    PiFieldDisplay* display;
    int32_t occurrence;
};
struct PiWidgetResize {      // op 1044
    PiFieldDisplay* display;
    int32_t width;           // element width in characters
    int16_t pixel_width;
    int16_t pixel_height;
};
struct PiTextReplace {       // op 1060
    PiFieldDisplay* display;
    const char* text;        // the inserted characters
    int32_t first;
    int32_t end;             // first + characters deleted
    int32_t inserted;
};

// ---- Displays -------------------------------------------------------------------------

// Prepares an empty slot for an element: its kind, and the driver's record
// (op 1026) unless the element takes no widget. The slot, or null when the
// driver refuses.
PiFieldDisplay* pi_display_init(PiFieldDisplay* slot, ElementRecord* element);
// Creates the element's widget (op 1024), preparing its slot when empty: 0,
// -1 when the slot cannot be prepared or the driver refuses, -2 without array.
int pi_display_create(ElementRecord* element);
// Drops the display's pending updates, frees its driver record (op 1027) and
// colours and empties the slot.
void pi_display_remove(PiFieldDisplay* display);
// Destroys the element's widget (op 1025 with the argument) and removes its display.
void pi_display_destroy_widget(ElementRecord* element, int arg);
// Make (not shown) and destroy the arrays of every field of the form's
// screen with their element widgets.
void pi_form_create_fields(PiForm* form);
void pi_form_destroy_fields(PiForm* form, int argument);

// ---- Accessors ------------------------------------------------------------------------

// The display of an element: slot (element index - 1) of its field's array;
// null without an array.
PiFieldDisplay* pi_elem_display(ElementRecord* element);
// The same for the element a field-element or onscreen-occurrence reference names.
PiFieldDisplay* pi_ref_display(const ItemRef* ref);
ElementRecord* pi_display_elem(PiFieldDisplay* display);
int pi_display_kind(const PiFieldDisplay* display);
// Selector 2: the display's driver data; 3: the driver data of the first
// element of field number n on the screen of a PiForm; null otherwise.
void* pi_display_driver_data(int selector, void* object, int field_number);
void pi_display_set_driver_data(PiFieldDisplay* display, void* data);
void* pi_display_array_driver_data(PiFieldDisplay* display);
int pi_display_field_number(PiFieldDisplay* display);
// Whole-array kinds: 3 list box, 4 multi-line text, 15 grid member column.
bool pi_kind_is_whole_array(int kind);
int pi_display_is_whole_array(const PiFieldDisplay* display);
int pi_display_is_hscale(PiFieldDisplay* display);
double pi_display_range_min(PiFieldDisplay* display);
double pi_display_range_max(PiFieldDisplay* display);
int pi_display_scale_digits(PiFieldDisplay* display);
// 1 when the widget is not to be seen: outside edit mode, a hidden field, or a
// check box or radio button whose current occurrence is non-display.
int pi_display_is_hidden(PiFieldDisplay* display);

// Selectors of pi_elem_text.
constexpr int PI_TEXT_DISPLAY = 2;
constexpr int PI_TEXT_ELEMENT = 5;
constexpr int PI_TEXT_REF = 6;
constexpr int PI_TEXT_REF_OCCURRENCE = 7;
constexpr int PI_TEXT_ELEMENT_OCCURRENCE = 9;
// The text of an element occurrence padded with blanks to the field length
// (all blanks for a non-display occurrence), in a scratch buffer, terminated;
// null for another selector or a null object.
const char* pi_elem_text(int selector, void* object, int occurrence);

// ---- Update lists ---------------------------------------------------------------------

// Links an entry into the display's list in occurrence order, merging it with
// what is waiting (the entry may be absorbed and freed). 0, -1 out of memory
// (the entry is freed).
int pi_update_insert(PiForm* form, PiFieldDisplay* display, PiUpdateEntry* entry);
// The display's pending entry of an element-level kind, or null.
PiUpdateEntry* pi_update_find(PiFieldDisplay* display, int kind);
// Frees an entry with what it owns.
void pi_update_entry_free(PiUpdateEntry* entry);
// Unlinks a list from its form's chain and frees it (not its entries).
void pi_update_list_free(PiForm* form, PiUpdateList* list);
// Frees every update list of the form with its entries (the form goes).
void pi_form_updates_free(PiForm* form);

// ---- Control operations ---------------------------------------------------------------
// They answer -2 when the element has no display, -17 when the widget that
// takes the update is not made yet, -1 out of memory, else 0.

// Control 1792: the value changed: (0, {element, -1}) the element's whole
// text; (n, {element, -1}) the whole text of occurrence n; (position,
// {element, position}) one typed character; (-1, element) the whole text;
// (n, field) the whole text of occurrence n of the field.
int pi_display_queue_range(int arg, void* data);
// The same with the values named: occurrence 0 for the element's own, first
// -1 for the whole text.
int pi_display_queue_range_at(int occurrence, ElementRecord* element, int first, int last);
// Control 1793: holds (flag nonzero) or releases occurrence updates; 0.
int pi_updates_hold_occurrences(int flag);
// Control 1794: (new occurrence count, the array's first element).
int pi_display_set_occurrence_count(int count, void* element);
// Control 1795: (type, FldBitNotice of screens/bits.h).
int pi_display_queue_state(int type, void* record);
// Control 1796: (+inserted or -deleted, the ItemRef at the first occurrence).
int pi_display_shift_occurrences(int count, void* ref);
// Control 1797: holds (flag nonzero) or releases element updates; 0.
int pi_updates_hold_elements(int flag);
// Controls 1798 and 1799: a PiElementValue.
int pi_display_queue_caret(void* record);
int pi_display_queue_show(void* record);
// Control 1800: (occurrence or 0, FldAttrNotice of screens/fieldquery.h).
int pi_display_queue_attrs(int occurrence, void* record);
// Control 1801: the element.
int pi_display_queue_states(void* element);
// Control 1804: the element (its mnemonic position is read from its text).
int pi_display_queue_mnemonic(int flags, void* element);
// Control 1805: the element.
int pi_display_queue_setup(int flags, void* element);
// Control 1806: a WwChange of interaction/wordwrap.h.
int pi_display_queue_edit(void* record);
// Control 3338: (the shown state before, field).
int pi_field_queue_visibility(int flag, FieldRecord* field);

// ---- Queue functions of the other modules ---------------------------------------------

// The whole text of occurrence n, sent without comparing.
int pi_display_queue_text(PiFieldDisplay* display, int occurrence);
// The selected state of occurrence n, sent in any case (a mouse click).
int pi_display_queue_selection(PiFieldDisplay* display, int occurrence);
int pi_display_queue_geometry(PiFieldDisplay* display);
int pi_display_queue_length(PiFieldDisplay* display, int previous_length);
// Kinds 10 and 11: the option's data (null: cleared).
int pi_display_queue_option(PiFieldDisplay* display, int kind, void* data);
int pi_display_queue_justify(PiFieldDisplay* display, int flag);
int pi_display_queue_grid_repaint(PiFieldDisplay* display);
int pi_display_queue_full_text(PiFieldDisplay* display);
