// Screen records and the window stack.
//
// Every screen the runtime shows (a form, a window, a submenu, a dialog) and
// every local data block lives in memory as a ScreenRecord with its objects:
// FieldRecords (field widgets, each with one ElementRecord per on-screen
// element, the elements of a widget lying consecutively in one array),
// TextAreas (display texts), BoxObjects (boxes, lines, layout areas, grid
// frames, charts, tab decks), table views and selection groups. All of them
// begin with the ScreenObject header (props/objhdr.h).
//
// A screen owns everything it holds: the element table indexed by field number
// - 1, the widgets reached through it, the display texts and boxes of its two
// lists, its table views, name index and extension records. scr_record_free
// frees the lot.
//
// The open screens form the window stack, one chain from the base form up to
// the topmost window (below/above links), with a current screen that nearly all
// operations act on. The stack's globals are in WindowStack; pushing and
// closing screens is done by the window operations built on these records.
//
// This file also holds the plain constructors and destructors of widgets,
// display texts and boxes that the screen-file reader and the run-time object
// operations share. They build and free records only: telling the presentation
// layer and repainting belong to the run-time operations that call them.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "props/objhdr.h"

struct ElementRecord;
struct FieldRecord;
struct TextArea;
struct BoxObject;
struct ScreenTableView;
struct GroupRecord;
struct ScrollArray;
struct ZelModuleScope;
struct CtrlBinding;
struct GridRecord;
struct TabCardExt;
struct LdbEntry;

// ---- Screen flags -----------------------------------------------------------------

constexpr uint32_t SCR_BASE_FORM = 0x1;
constexpr uint32_t SCR_MENU = 0x2;               // has a field named "ixo_menu"
constexpr uint32_t SCR_SUBMENU = 0x4;
constexpr uint32_t SCR_ZOOM = 0x8;
constexpr uint32_t SCR_SIBLING = 0x10;
constexpr uint32_t SCR_ACTIVE_ZOOM = 0x20;
constexpr uint32_t SCR_EMPHASIS = 0x40;
constexpr uint32_t SCR_LAYOUT_CHANGE = 0x80;
constexpr uint32_t SCR_FROM_FILE = 0x100;        // read from a file / became the top again
constexpr uint32_t SCR_ENTERED = 0x200;          // entry ran, exit is due
constexpr uint32_t SCR_REPAINT_WINDOW = 0x400;
constexpr uint32_t SCR_QUIET_SAVE = 0x800;
constexpr uint32_t SCR_LDB = 0x2000;
constexpr uint32_t SCR_LDB_ACTIVE = 0x4000;
constexpr uint32_t SCR_EDIT_MODE = 0x8000;
constexpr uint32_t SCR_PERSIST_10000 = 0x10000;
constexpr uint32_t SCR_DIALOG = 0x20000;
constexpr uint32_t SCR_PERSIST_40000 = 0x40000;
constexpr uint32_t SCR_READ_ONLY = 0x80000;
constexpr uint32_t SCR_REPAINT_ELEMENTS = 0x100000;
constexpr uint32_t SCR_REDRAW = 0x200000;
constexpr uint32_t SCR_LDB_PENDING = 0x1000000;
constexpr uint32_t SCR_OPENING = 0x2000000;
constexpr uint32_t SCR_NO_ENTRY_EXIT = 0x8000000;
constexpr uint32_t SCR_REPORT_NO_PI = 0x10000000;
constexpr uint32_t SCR_TAB_DECKS = 0x20000000;
constexpr uint32_t SCR_NESTED_DECKS = 0x40000000;
constexpr uint32_t SCR_CHANGED = 0x80000000;       // a widget moved or its elements changed: the next
                                                 // layout takes its results back into the cells
// The flags a screen file carries.
constexpr uint32_t SCR_PERSISTENT_MASK = 0xF2000;

// Layout mode of a screen laid out from its character cells: its objects'
// add-in geometry is dropped after reading and before saving, for the
// presentation layer to lay them out again.
constexpr uint8_t SCR_LAYOUT_ADDIN = 1;
// Layout mode of a screen laid out in pixels: its objects keep the pixel
// geometry of their add-in attributes.
constexpr uint8_t SCR_LAYOUT_PIXELS = 3;

constexpr uint8_t SCR_BORDER = 0x80;     // border flags: the screen has a border
constexpr uint8_t VIEWPORT_UNSET = 255;

// ---- Element bytes ------------------------------------------------------------------

// Edit byte: low nibble the character edit, then these bits.
constexpr uint8_t EDIT_CHAR_MASK = 0x0F;
constexpr uint8_t EDIT_REQD = 0x10;
constexpr uint8_t EDIT_VALIDED = 0x20;
constexpr uint8_t EDIT_MDT = 0x40;
constexpr uint8_t EDIT_CLRINP = 0x80;
// Character edits.
constexpr uint8_t EDIT_N_ALL = 0;
constexpr uint8_t EDIT_N_DIGIT = 1;
constexpr uint8_t EDIT_N_YES_NO = 2;
constexpr uint8_t EDIT_N_ALPHA = 3;
constexpr uint8_t EDIT_N_NUMERIC = 4;
constexpr uint8_t EDIT_N_ALPHNUM = 5;
constexpr uint8_t EDIT_N_FCMASK = 6;
constexpr uint8_t EDIT_N_EDMASK = 7;   // the field has an edit mask
// Input byte.
constexpr uint8_t INPUT_MENU = 0x01;
constexpr uint8_t INPUT_UPPER = 0x02;
constexpr uint8_t INPUT_LOWER = 0x04;
constexpr uint8_t INPUT_BIT15 = 0x08;
constexpr uint8_t INPUT_FILLED = 0x10;
constexpr uint8_t INPUT_NOTAB = 0x20;
constexpr uint8_t INPUT_WRAP = 0x40;
constexpr uint8_t INPUT_FILE_MARK = 0x80;   // set in the screen file, cleared on reading
// Protection byte.
constexpr uint8_t PROT_EPROTECT = 0x01;
constexpr uint8_t PROT_TPROTECT = 0x02;
constexpr uint8_t PROT_CPROTECT = 0x04;
constexpr uint8_t PROT_VPROTECT = 0x08;
constexpr uint8_t PROT_ALL = 0x0F;
constexpr uint8_t PROT_SELECTED = 0x10;
constexpr uint8_t PROT_USRFLAG = 0x20;
constexpr uint8_t PROT_RTJUST = 0x40;
constexpr uint8_t PROT_OPROTECT = 0x80;
// State byte: low nibble the field options kept in the screen file.
constexpr uint8_t STATE_FILE_MASK = 0x0F;
constexpr uint8_t STATE_REPAINT = 0x10;
constexpr uint8_t STATE_ATTR_COMPUTED = 0x20;
constexpr uint8_t STATE_FROZEN_COPY = 0x80;

// ---- Widget flags and types -------------------------------------------------------

constexpr uint16_t WIDGET_SHIFTING = 0x1;      // extension 256
constexpr uint16_t WIDGET_SCROLLING = 0x2;     // extension 257
constexpr uint16_t WIDGET_IN_GROUP = 0x4;      // extension 258
constexpr uint16_t WIDGET_IN_TABLE_VIEW = 0x20;  // extension 261
constexpr uint16_t WIDGET_OPTION_ITEMS = 0x40;   // extension 262
constexpr uint16_t WIDGET_GRID_COLUMN = 0x80;    // extension 263
constexpr uint16_t WIDGET_LISTBOX_MODE = 0x100;  // extension 264
constexpr uint16_t WIDGET_TOOLTIP_REGISTERED = 0x400;  // the window driver registered its widget with its tooltip
constexpr uint16_t WIDGET_XML_IMPORT_ERROR = 0x800;  // an XML import replaced or dropped characters
constexpr uint16_t WIDGET_XML_IMPORTING = 0x1000;    // an XML import is filling the field
constexpr uint16_t WIDGET_UTF8_DATA = 0x2000;        // extension 13 holds the field's UTF-8 texts
constexpr uint16_t WIDGET_HIDDEN_MASK = 0xC000;  // 0 shown, 0x8000 hidden, 0xC000 hidden and inactive
constexpr uint16_t WIDGET_HIDDEN = 0x8000;
constexpr uint16_t WIDGET_INACTIVE = 0x4000;

// Indicator flags (repaint requests).
constexpr uint16_t IND_WHOLE_WIDGET = 0x1;
constexpr uint16_t IND_SCROLL = 0x2;
constexpr uint16_t IND_SCROLL_MARKS = 0x4;
constexpr uint16_t IND_SHIFT_THUMB = 0x8;
constexpr uint16_t IND_SHIFT_MARKS = 0x10;
constexpr uint16_t IND_SYNC_MARKS = 0x20;
constexpr uint16_t IND_SELECTION_KEPT = 0x40;   // a list's last drag toggled: extending keeps other selections
constexpr uint16_t IND_LIST_SELECTION = 0x80;

// Widget types.
constexpr uint8_t WT_TEXT = 0;
constexpr uint8_t WT_DYNAMIC_LABEL = 1;
constexpr uint8_t WT_PUSH_BUTTON = 4;
constexpr uint8_t WT_TOGGLE_BUTTON = 5;
constexpr uint8_t WT_RADIO_BUTTON = 6;
constexpr uint8_t WT_CHECK_BOX = 7;
constexpr uint8_t WT_OPTION_MENU = 8;
constexpr uint8_t WT_LIST_BOX = 9;
constexpr uint8_t WT_HSCALE = 10;
constexpr uint8_t WT_VSCALE = 11;
constexpr uint8_t WT_COMBO_BOX = 12;
constexpr uint8_t WT_TAB_CARD = 15;
constexpr uint8_t WT_ACTIVEX = 20;

// Box flags.
constexpr uint32_t BOX_AFTER_FIELDS = 0x1;   // drawn after the fields, not saved (alone)
constexpr uint32_t BOX_LABEL_LEFT = 0x2;
constexpr uint32_t BOX_LABEL_RIGHT = 0x4;
constexpr uint32_t BOX_VLINE = 0x8;
constexpr uint32_t BOX_BOX = 0x10;
constexpr uint32_t BOX_LAYOUT = 0x20;
constexpr uint32_t BOX_GRID = 0x40;
constexpr uint32_t BOX_CHART = 0x80;
constexpr uint32_t BOX_TAB_DECK = 0x100;
constexpr uint32_t BOX_HIDDEN_MASK = 0xC000;

// Display-text types.
constexpr uint8_t TEXT_ORDINARY = 0;
constexpr uint8_t TEXT_FROZEN = 3;
constexpr uint8_t TEXT_BACKGROUND = 4;
constexpr uint8_t TEXT_AFTER_FIELDS = 5;

// ---- Records ------------------------------------------------------------------------

// One entry of a screen's field-name index.
struct NameIndexEntry {
    FieldRecord* field;
    const char* name;
};

// A screen (kind 0).
struct ScreenRecord {
    ScreenObject header;
    char* name;                    // heap copy of the name it was opened under; null when anonymous
    uint8_t view_first_line;       // viewport; VIEWPORT_UNSET until one is set
    uint8_t view_first_column;
    uint8_t view_last_line;
    uint8_t view_last_column;
    uint8_t lines;                 // size in character cells
    uint8_t columns;
    uint8_t cursor_line;           // cursor when no field is current
    uint8_t cursor_column;
    int16_t line_offset;           // display line of screen line 0; 255 until a viewport is set
    int16_t column_offset;
    int32_t element_count;         // number of elements = highest field number
    int32_t group_table_size;      // groups + 1
    ElementRecord** elements;      // element_count slots, by field number - 1
    GroupRecord** groups;          // group_table_size slots; slot 0 the loose radio buttons
    ElementRecord* current_element;
    uint32_t current_group;
    uint32_t flags;                // SCR_...
    uint8_t border_flags;          // SCR_BORDER
    uint32_t border_style;         // 0x700 and 0x8000 the border property; low three bits forced on reading
    int32_t background;            // display attribute of the background
    int32_t named_field_count;     // name-index state: -1 none, 0 no named field, n entries
    NameIndexEntry* name_index;
    CtrlBinding* control_strings;  // key-bound control strings (freed with the screen)
    int32_t reserved_1;
    ZelModuleScope* zel_module;
    void* user_data;
    uint32_t window_id;
    int32_t window_group;
    ScreenRecord* below;           // next screen down the stack, null for the base form
    ScreenRecord* above;
    int32_t reserved_2;
    int32_t group_exit_pending;
    int32_t reserved_3;
    GridRecord* current_grid;
    TabCardExt* current_tab_card;
    int32_t grid_row;
    TextArea* texts;               // display texts, ordered by line and column
    BoxObject* boxes;              // boxes, ordered by top line and left column
    uint32_t default_button_field;
    int32_t default_button_occurrence;
    uint32_t cancel_button_field;
    int32_t cancel_button_occurrence;
    // 0, SCR_LAYOUT_ADDIN or SCR_LAYOUT_PIXELS; saved with the screen. It is
    // also the positioning state of the presentation layer: an adjustment
    // asked for (SCR_LAYOUT_ADDIN) or laid out in pixels (SCR_LAYOUT_PIXELS).
    uint8_t layout_mode;
    void* reserved_pointer;
    int32_t reserved_4;
    // The viewport's display position and size as last asked for, before they
    // were clipped to the display: a display that grows again after shrinking
    // gives the window back what it asked for. view_wanted is 0 until asked.
    uint8_t view_wanted;
    int16_t view_want_line;
    int16_t view_want_column;
    int16_t view_want_lines;
    int16_t view_want_columns;
};

// A field widget (kind 2).
struct FieldRecord {
    ScreenObject header;
    ElementRecord* elements;       // element_count records in one array
    uint16_t widget_flags;         // WIDGET_...
    uint8_t length;                // on-screen length of each element
    uint8_t element_count;         // 1..255
    uint8_t widget_type;           // WT_...
    LdbEntry* ldb_link;
    int32_t ldb_generation;
    uint16_t indicator_flags;      // IND_...
    ScrollArray* scroll;           // extension 257 while the field scrolls
    char* null_text;               // null-text cache
    char* null_text_source;
    int32_t null_text_length;
    int32_t selection_anchor;      // a list's occurrence where its last selection drag began; 0 none
    int32_t list_word;             // the driver's word of the list's last accepted selection; 0 none
};

// One element of a widget (one field number).
struct ElementRecord {
    uint8_t line;
    uint8_t column;
    uint32_t attribute;            // display attribute in effect
    char* text;                    // display-length bytes, blank-filled, not terminated
    uint8_t edit;                  // EDIT_...
    uint8_t input;                 // INPUT_...
    uint8_t protect;               // PROT_...
    uint8_t state;                 // STATE_...
    int32_t field_number;          // 1-based
    uint32_t display_attribute;
    uint32_t occurrence_attribute;
    FieldRecord* field;
};

// ---- Record tests --------------------------------------------------------------

// Whether the screen has a viewport set.
inline bool scr_has_viewport(const ScreenRecord* s) { return s->view_first_line != VIEWPORT_UNSET; }
// Whether the screen is in edit mode; false for no screen.
inline bool scr_in_edit_mode(const ScreenRecord* screen) {
    return screen != nullptr && (screen->flags & SCR_EDIT_MODE) != 0;
}
// Whether the element's text wraps at word boundaries.
inline bool elem_word_wrapped(const ElementRecord* e) { return (e->input & INPUT_WRAP) != 0; }
// Whether the element's text is right-justified.
inline bool elem_right_justified(const ElementRecord* e) { return (e->protect & PROT_RTJUST) != 0; }
// The index (field number less one) of the field's last element.
inline int fld_last_index(const FieldRecord* field) {
    return field->elements[field->element_count - 1].field_number - 1;
}

// A display text (kind 3).
struct TextArea {
    ScreenObject header;
    TextArea* next;
    uint8_t type;                  // TEXT_...
    uint8_t line;
    uint8_t column;
    uint8_t length;
    char* text;                    // length + 1 bytes, terminated
    uint32_t attribute;
};

// A box, line, layout area, grid frame, chart or tab deck (kind 4).
struct BoxObject {
    ScreenObject header;
    BoxObject* next;
    uint32_t flags;                // BOX_...
    uint8_t style;                 // 0..9
    uint8_t top;
    uint8_t left;
    uint8_t bottom;
    uint8_t right;
    uint32_t attribute;
};

// A table view (kind 6).
struct ScreenTableView {
    ScreenObject header;
    ScreenTableView* next;         // next view of the screen
    FieldRecord* first_member;
};

// Extension 261 of a screen: its table views in creation order.
struct TableViewList {
    ExtRecord ext;
    ScreenTableView* first;
    void* reserved;
};

// Extension 261 of a field: its table view and the next member of that view.
struct TableViewMember {
    ExtRecord ext;
    ScreenTableView* view;
    FieldRecord* next_member;
};

// Extension 256: the shifting data of a field.
struct ShiftRecord {
    ExtRecord ext;
    uint8_t length;                // length of the whole value
    uint8_t offset;                // first character shown
    uint8_t increment;             // 0: the field does not shift by key
    uint8_t options;               // 0x1 scroll-bar mode
};

// Extension 264: list-box text mode, one 7-bit value.
struct ListBoxModeExt {
    ExtRecord ext;
    uint8_t value;
};

// Extension 19 of a screen: records kept whole from reading (each with its own
// header), written back unchanged.
struct KeptRecords {
    ExtRecord ext;
    uint8_t* bytes;
    size_t length;
};

// Pending options for the next screen pushed.
struct WindowOpenOptions {
    int32_t sibling;
    uint32_t flag2;
    uint8_t viewport_pending;
    uint8_t viewport[6];           // line, column, lines, columns and two further values
    uint32_t no_finish;
};

// The window stack's globals.
struct WindowStack {
    ScreenRecord* top;
    ScreenRecord* base;
    ScreenRecord* current;
    int submenu_count;
    uint32_t window_counter;       // last window id given
    WindowOpenOptions* pending;
    char* opening_name;            // name of the screen being opened
    ScreenRecord* menu_bar_window;
};

WindowStack& scr_window_stack();
// Sample-data mode: while set, charts without sources draw sample data.
extern int scr_sample_data;
// The current screen, or null.
inline ScreenRecord* scr_current() { return scr_window_stack().current; }

// Makes a screen current for the life of the object (null: leaves the
// current one) and restores the previous one.
struct ScrCurrentScope {
    ScreenRecord* saved;
    explicit ScrCurrentScope(ScreenRecord* screen) : saved(scr_window_stack().current) {
        if (screen != nullptr) scr_window_stack().current = screen;
    }
    ~ScrCurrentScope() { scr_window_stack().current = saved; }
    ScrCurrentScope(const ScrCurrentScope&) = delete;
    ScrCurrentScope& operator=(const ScrCurrentScope&) = delete;
};

// ---- Constructors and destructors ---------------------------------------------

// A new anonymous screen record of lines x columns, detached from the stack:
// viewport unset, element count 0, a group table of one null entry, name-index
// state 0, owning itself. Null when memory is exhausted.
ScreenRecord* scr_record_new(int lines, int columns);
// Frees a screen record that is not on the window stack and everything it
// owns: widgets, element table, group table, name index, display texts, boxes,
// table views, key-bound control strings, extension records and name. The
// releases registered with scr_record_release_add run first, newest first, so
// that the modules that hang records of their own on a screen (groups,
// scrolling arrays, the Zel module) free them. Null is accepted.
void scr_record_free(ScreenRecord* screen);
// Registers a release run by scr_record_free before it frees anything; at most
// 16. 0, or -1 when the table is full.
int scr_record_release_add(void (*release)(ScreenRecord* screen));

// A new widget built from a template element (whose field pointer names the
// template FieldRecord): element count, length, widget type and hidden bits of
// the template field; its shifting data (extension 256) and list-box mode
// (264) copied; element i at the template's line + i x line step and column +
// i x column step (byte arithmetic), with the template's attribute, flag bytes
// and a blank text of the display length. Field numbers are 0 and the owning
// screen null until the caller links the widget. attr_length > 0 makes an
// attribute list with room for that many bytes. Returns the first element,
// null when memory is exhausted (nothing left allocated).
ElementRecord* fld_widget_new(const ElementRecord* tmpl, int line_step, int column_step, int attr_length);
// Frees a widget that no screen table refers to any more: its references,
// element texts, elements and extension records.
void fld_widget_free(FieldRecord* widget);
// The number of characters each element's text buffer holds: the shifting
// length of a shifting field, else the field length.
int fld_display_length(const FieldRecord* widget);

// A new display text of type 0 in the screen's list (after every text at the
// same position or earlier). Null without a text or on exhausted memory.
TextArea* scr_text_area_new(ScreenRecord* screen, int line, int column, int length, uint32_t attribute,
                            const char* text);
// Links a display text of its owner that is in no list at its place in the
// owner's list (after every text at the same position or earlier).
void scr_text_area_link(TextArea* area);
// Frees a display text that is not linked into a list.
void scr_text_area_free(TextArea* area);
// Unlinks a display text from its screen's list; 0, or -1 when it is not there.
int scr_text_area_unlink(TextArea* area);

// A new box in the screen's list (ordered by top line, then left column; an
// enclosing box before the boxes it encloses): flag 0x10 when it has height and
// width, else 0x8 when it has height; style 1. Null on exhausted memory.
BoxObject* scr_box_new(ScreenRecord* screen, int top, int left, int bottom, int right, uint32_t attribute);
// Links a box of its owner that is in no list at its place in the owner's list.
void scr_box_link(BoxObject* box);
// Moves a box of the screen's list directly after another (null: to the front).
void scr_box_move_after(BoxObject* box, BoxObject* after);
// Frees a box that is not linked into a list.
void scr_box_free(BoxObject* box);
// Unlinks a box from its screen's list; 0, or -1 when it is not there.
int scr_box_unlink(BoxObject* box);

// A new table view at the end of the screen's list (extension 261 made when
// missing), without members; null on exhausted memory.
ScreenTableView* tv_new(ScreenRecord* screen);
// Appends a field to a table view's members; -1 when the field belongs to a
// view already or memory is exhausted.
int tv_member_add(ScreenTableView* view, FieldRecord* field);
// The table views of a screen (first of the list), or null.
ScreenTableView* tv_first(ScreenRecord* screen);

// Appends whole records to the screen's kept records (extension 19); 0 or -1.
int scr_kept_records_add(ScreenRecord* screen, const uint8_t* bytes, size_t length);

// ---- Window stack --------------------------------------------------------------

// The window of that name on the stack: names compared without directory and
// extension and without regard to case; instance 0 the topmost such window, 1
// the one below it, and so on. Null when there is none.
ScreenRecord* scr_window_find_by_name(const char* name, int instance);
// The number of windows on the stack.
int scr_window_count();

// Widget of a field number on a screen, or null when out of range or empty.
FieldRecord* scr_field_of(const ScreenRecord* screen, int field_number);
// The element of a field number, or null.
ElementRecord* scr_element_of(const ScreenRecord* screen, int field_number);
