// The core property vocabulary (id base 0): its name table, its thirty
// handler tables and the handlers that several object kinds share.
//
// The names come from data/properties.txt, compiled in sorted by bytes. The
// tables are registered once at start-up (pr_core_register), in this order:
//    1- 4  application: mouse rows, rows with functions, two option words
//    5- 6  screen: attribute rows, rows with functions
//    7- 8  selection group     9-10  table view
//   11-18  widget: attribute rows by widget-type mask; masked rows with
//          functions (colours, geometry, the rest); numeric-format, check-digit,
//          flag-bit and inverted flag-bit rows
//   19-20  static label        21-24  box: attribute rows, masked rows,
//                                     grid-frame and chart rows
//   25-26  synchronised group  27-30  splitter and pane
// Rows whose handlers are still missing answer PR_E_PROP (no getter) or
// PR_E_NO_SET (no setter).
//
// Widget masks: bit n stands for widget type n (taken modulo 32).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "props/propapi.h"

// Property ids that several handler files answer.
enum : int {
    P_FONT_NAME = 25, P_POINT_SIZE = 26, P_BOLD = 27, P_ITALIC = 28, P_UNDERLINED = 29, P_TITLE = 30,
    P_RESIZEABLE = 41, P_NAME = 47, P_CONTROL_STRING = 52, P_FOCUS_PROTECTION = 53, P_HEIGHT = 76,
    P_WIDTH = 77, P_NO_VALIDATION = 92, P_START_ROW = 100, P_START_COLUMN = 101, P_END_ROW = 102,
    P_END_COLUMN = 103, P_LENGTH = 104, P_MAX_DATA_LENGTH = 105, P_HOR_SCROLL_BAR = 107,
    P_ONSCREEN_ROWS = 112, P_MAX_OCCURRENCES = 114, P_NUM_OCCURRENCES = 115, P_SCROLL_INCREMENT = 116,
    P_VERT_SCROLL_BAR = 117, P_CIRCULAR = 118, P_SIZE_TO_CONTENTS = 127, P_MEMBER = 128,
    P_COLUMN_ARROW_HIDDEN = 145, P_COLUMN_ARROW_DIRECTION = 146,
};

struct ScreenRecord;
struct ExtRecord;

// Registers the core vocabulary; later calls do nothing. 0, or -1 when the
// registry has no memory.
int pr_core_register();
// The core name table, sorted by bytes, ended by a null name.
const PropName* pr_core_names();
// The core handler tables, ended by an entry with null rows.
const PropHandlerTable* pr_core_tables();

// The row that ends the rows of a table entry.
constexpr PropRow PR_ROW_END{0, 0, 0, nullptr, nullptr};

// ---- Widget masks ---------------------------------------------------------------------

constexpr uint32_t pr_type_bit(int type) { return 1u << (static_cast<unsigned>(type) % 32); }
constexpr uint32_t pr_type_range(int first, int last) {
    uint32_t mask = 0;
    for (int t = first; t <= last; ++t) mask |= pr_type_bit(t);
    return mask;
}
// The mask of a list of widget types.
constexpr uint32_t pr_type_set(std::initializer_list<int> types) {
    uint32_t mask = 0;
    for (int t : types) mask |= pr_type_bit(t);
    return mask;
}
// Every widget (0-13, 15, 20, 21); widgets (no type 21); widgets but dynamic
// labels; plain widgets (no tab cards); plain widgets but dynamic labels; tab cards.
constexpr uint32_t PR_ALL_WIDGETS = pr_type_range(0, 13) | pr_type_bit(15) | pr_type_bit(20) | pr_type_bit(21);
constexpr uint32_t PR_WIDGETS = pr_type_range(0, 13) | pr_type_bit(15) | pr_type_bit(20);
constexpr uint32_t PR_WIDGETS_NO_DL = PR_WIDGETS & ~pr_type_bit(1);
constexpr uint32_t PR_PLAIN = pr_type_range(0, 13) | pr_type_bit(20);
constexpr uint32_t PR_PLAIN_NO_DL = PR_PLAIN & ~pr_type_bit(1);
constexpr uint32_t PR_CARDS = pr_type_bit(15);

// Box kinds as row-mask bits, and the bit of a box.
struct BoxObject;
constexpr uint32_t PR_BOX_BOX = 1, PR_BOX_HLINE = 2, PR_BOX_VLINE = 4, PR_BOX_GRID = 8, PR_BOX_CHART = 16,
                   PR_BOX_LAYOUT = 32, PR_BOX_DECK = 64;
uint32_t pr_box_kind_bit(const BoxObject* box);

// ---- Shared handlers ------------------------------------------------------------------

// Attribute-backed rows: the text of the object's record of the row's code
// (code 58 the index-th record); setting stores it, empty removes.
int pr_edit_get(PropRequest* request);
int pr_edit_set(PropRequest* request);
// 3-word widget rows: the row's mask must hold the widget's type.
int pr_row_get_widget_edit(PropRequest* request);
// 5-word widget rows: the first row of the property whose mask holds the
// widget's type and that has a getter answers; its setter sets.
// Boxes use the same dispatchers with their kind as the bit (box 1,
// horizontal line 2, vertical line 4, grid frame 8, chart 16, layout area 32,
// tab deck 64).
int pr_row_get_masked(PropRequest* request);
int pr_row_get_box_edit(PropRequest* request);
int pr_row_set_masked(PropRequest* request);
// The request's value becomes the object id of an object (value type 4) in
// the request's registry; 0 or the id's error.
int pr_value_objid(PropRequest* request, int kind, void* object);
// The shared name setter: checks and stores the request's text as the name
// (attribute 1) of the request's object on the screen.
int pr_name_set(PropRequest* request, ScreenRecord* screen, ExtRecord** chain);
// Tab-stop pairs: the part of a "primary|alternate" text that the property
// names, and the text rebuilt with the request's new part (into text, which
// holds 256 bytes). 0 or a PR_E_ code.
int pr_tab_pair_get(PropRequest* request, const char* record_text, int property);
int pr_tab_pair_build(PropRequest* request, char* text, int property);

// ---- Helpers the handler files share ---------------------------------------------------

struct FieldRecord;
struct ShiftRecord;
// Whether a widget is word-wrapped (its first element carries the wrap flag).
bool pr_widget_wrapped(const FieldRecord* widget);
// A widget's shifting record, or null; its display length (the shifting
// length when it shifts, else its length).
ShiftRecord* pr_shift_of(const FieldRecord* widget);
int pr_display_length(const FieldRecord* widget);
// The request's object as a widget or a box; the request's registry; whether
// its item is an element number (else an occurrence).
inline FieldRecord* pr_widget(PropRequest* request) { return static_cast<FieldRecord*>(request->object); }
inline BoxObject* pr_box(PropRequest* request) { return static_cast<BoxObject*>(request->object); }
inline int pr_registry(const PropRequest* request) { return static_cast<int>(request->flags & PR_F_REGISTRY); }
inline bool pr_element_item(const PropRequest* request) { return (request->flags & PR_F_ELEMENT) != 0; }
// The extension chain of the request's object.
ExtRecord** pr_chain(PropRequest* request);
// The object whose id is the request's integer value in the request's
// registry, when it is of the kind; else null.
void* pr_object_of_kind(const PropRequest* request, int kind);
// The field number of a widget's first element; whether the widget is a grid
// member column.
int pr_first_number(const FieldRecord* widget);
bool pr_grid_column(const FieldRecord* widget);
// Whether the dispatcher runs the getter as the first half of a set.
inline bool pr_set_mode(const PropRequest* request) { return (request->flags & PR_F_SET_MODE) != 0; }
// Whether a presentation layer is there (its control hook is installed), and
// a control-hook call (0 without the hook).
bool pr_presentation();
int pr_control(int operation, int value, void* data);
// The record of the control-hook operations about one object.
struct PrObjectNotice {
    int kind;
    void* object;
};
// Stores or removes size_to_contents (attribute 102) of a widget or label
// and tells the presentation layer: turning it on clears the object's GUI
// width and height; turning it off while both are set tells nothing.
// 0 or PR_E_MALLOC.
int pr_size_to_contents_store(int kind, void* object, int on);
// Shortens a static label to its text without trailing blanks (at least one
// character), repainting it and telling the presentation layer.
struct TextArea;
void pr_label_trim(TextArea* label);

// The Windows driver's frameset hook, asked for the splitter and pane
// properties (operation 6 read, 7 write) with the request; null without the
// driver, and the properties then do not apply.
using PrFramesetHook = int (*)(int operation, PropRequest* request);
PrFramesetHook pr_frameset_hook_set(PrFramesetHook hook);
PrFramesetHook pr_frameset_hook();
