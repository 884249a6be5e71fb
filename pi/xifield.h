// Accessors of fields, elements, labels and scrolling arrays.
//
// The field half of the accessor layer (pi/xiscreen.h is the screen half):
// the functions through which the presentation layer and the window-system
// driver read, and in two places write, the screen manager's field records,
// element records, item references, static labels and scrolling arrays. Most
// are single reads; a few run a screen-manager service on a temporary item
// reference; two build display texts.
//
// Texts handed back live in the rotating temporary buffers of the field layer
// (fld_tmp_buffer) or, for xi_elem_occurrence_text, in one growing buffer of
// this module: callers copy what they keep. Nothing else keeps state between
// calls.
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct FieldRecord;
struct ElementRecord;
struct ItemRef;
struct TextArea;
struct ScrollArray;

// The kinds of widget the driver makes for an element.
constexpr int PI_WK_NONE = 0;
constexpr int PI_WK_CHECK_BOX = 1;
constexpr int PI_WK_DYNAMIC_LABEL = 2;
constexpr int PI_WK_LIST_BOX = 3;
constexpr int PI_WK_MULTILINE_TEXT = 4;
constexpr int PI_WK_OPTION_MENU = 5;
constexpr int PI_WK_PUSH_BUTTON = 6;
constexpr int PI_WK_RADIO_BUTTON = 7;
constexpr int PI_WK_SLIDER = 8;
constexpr int PI_WK_SINGLE_LINE_TEXT = 9;
constexpr int PI_WK_TOGGLE_BUTTON = 10;
constexpr int PI_WK_NOT_SHOWN = 11;
constexpr int PI_WK_OWNER_DRAWN_BUTTON = 12;
constexpr int PI_WK_STATIC_FRAME = 13;
constexpr int PI_WK_COMBO_BOX = 14;
constexpr int PI_WK_GRID_COLUMN = 15;
constexpr int PI_WK_TAB_DECK = 16;
constexpr int PI_WK_ACTIVEX = 20;

// Modes of xi_elem_display_text: what the object is.
constexpr int XI_TEXT_ELEMENT = 5;             // an element, its own current text
constexpr int XI_TEXT_REF = 6;                 // an ItemRef, its occurrence
constexpr int XI_TEXT_REF_OCCURRENCE = 7;      // an ItemRef and an occurrence (0: its own)
constexpr int XI_TEXT_ELEMENT_OCCURRENCE = 9;  // an element and an occurrence (0: its own text)

// Presentation flag 152: static frame for dynamic labels, owner-drawn for buttons.
constexpr int PI_FLAG_OWNER_DRAWN = 152;

// Walks the items of an option list.
struct OptionListIter;

extern "C" {

// ---- Item references ----------------------------------------------------------------

// fld_ref_resolve_on_screen with local-data-block lookups switched off for
// the call; the ItemRef or null.
ItemRef* xi_ref_resolve(ItemRef* ref, ScreenRecord* screen, const char* name, int field_number, int element,
                        int occurrence, int mode);
// A new resolved ItemRef (free with xi_ref_free); null when allocation fails
// or nothing matches.
ItemRef* xi_ref_new(ScreenRecord* screen, const char* name, int field_number, int element, int occurrence,
                    int mode);
void xi_ref_free(ItemRef* ref);
int xi_ref_length(const ItemRef* ref);
const char* xi_ref_data(const ItemRef* ref);   // not terminated
uint32_t xi_ref_attr(const ItemRef* ref);
// Its element for field element and occurrence references, else null.
ElementRecord* xi_ref_elem(const ItemRef* ref);
FieldRecord* xi_ref_field(const ItemRef* ref);
int xi_ref_num_occurs(const ItemRef* ref);
// Length of the value at the ItemRef's occurrence, trimmed.
int xi_ref_text_length(const ItemRef* ref);

// ---- Inquiries through a temporary item reference ------------------------------------

int xi_elem_info(ScreenRecord* screen, int field_number, int code);
int xi_occ_info(ScreenRecord* screen, int field_number, int occurrence, int code);
int xi_field_elem_info(ScreenRecord* screen, int field_number, int element, int code);
int xi_elem_test(ScreenRecord* screen, int field_number, int kind, int code);

// ---- Elements and their fields ------------------------------------------------------

// The element of a field number; with index > 0 the index-th element of its
// field. Null outside 1..element count or past the field's element count.
ElementRecord* xi_screen_field_elem(ScreenRecord* screen, int field_number, int index);
ElementRecord* xi_field_elem(FieldRecord* field, int n);
// Field number of the element showing that occurrence, 0 when it is off screen.
int xi_field_occ_elem_number(ScreenRecord* screen, int field_number, int occurrence);
int xi_screen_cur_field(ScreenRecord* screen);
ElementRecord* xi_screen_cur_elem();
int xi_elem_number(const ElementRecord* element);
int xi_elem_index(const ElementRecord* element);
FieldRecord* xi_elem_field(const ElementRecord* element);
int xi_elem_line(const ElementRecord* element);
int xi_elem_column(const ElementRecord* element);
int xi_elem_width(const ElementRecord* element);
int xi_elem_length(const ElementRecord* element);
int xi_elem_occurrence(ElementRecord* element);
int xi_elem_occ_count(const ElementRecord* element);
int xi_elem_num_occurs(const ElementRecord* element);
int xi_elem_data_length(const ElementRecord* element, int occurrence);
int xi_elem_ww_length(ElementRecord* element);
int xi_elem_is_shifting(const ElementRecord* element);
int xi_elem_shift_offset(const ElementRecord* element);
int xi_elem_is_right_justified(const ElementRecord* element);
int xi_elem_is_wordwrap(const ElementRecord* element);
// (line, column) of a text offset of a word-wrapped field: 0, or -2 when not
// word-wrapped, without a wrap record or beyond the text.
int xi_elem_wrap_locate(ElementRecord* element, int offset, int* line, int* column);
int xi_elem_cursor_position(const ElementRecord* element);
int xi_elem_wrap_cursor_offset(ElementRecord* element);
int xi_elem_first_editable(ElementRecord* element);
int xi_elem_last_editable(ElementRecord* element);
int xi_elem_text_end(ElementRecord* element, int length);
int xi_elem_mask_punct_count(ElementRecord* element, int start, int count);
// Fits a (occurrence index, column) from a mouse position to where the caret may stand.
void xi_elem_snap_position(ElementRecord* element, int* occurrence, int* column);
uint32_t xi_elem_attr(ElementRecord* element);
// The characters to show for one occurrence (mode XI_TEXT_...), not
// terminated (callers use the field's data length); *attribute receives the
// attribute to show them with. Null for another mode.
const char* xi_elem_display_text(uint32_t* attribute, int mode, void* object, int occurrence);
// *length characters of a word-wrapped element's text from offset, in this
// module's buffer; *length becomes the count read. Null (length 0) on failure.
const char* xi_elem_occurrence_text(ElementRecord* element, int offset, int* length);
const char* xi_elem_help_topic(const ElementRecord* element);
int xi_elem_is_default_button(ElementRecord* element);
int xi_elem_is_active(ElementRecord* element);
int xi_elem_optlist_is_empty(ElementRecord* element);

// ---- Fields ---------------------------------------------------------------------------

const char* xi_field_name(const FieldRecord* field);
int xi_field_num_elems(const FieldRecord* field);
int xi_field_length(const FieldRecord* field);
int xi_field_data_length(const FieldRecord* field);
int xi_field_max_occurs(const FieldRecord* field);
int xi_field_widget_type(const FieldRecord* field);
// The widget kind (PI_WK_...) the driver makes for the field.
int xi_field_widget_kind(FieldRecord* field);
int xi_field_pi_flag_152(const FieldRecord* field);
int xi_field_is_hidden(FieldRecord* field);
// 0 shown, 1 hidden, 2 hidden and inactive, 3 anything else (no field).
int xi_field_hidden_mode(FieldRecord* field);
int xi_field_in_checklist(FieldRecord* field);
int xi_field_in_radio_group(FieldRecord* field);
int xi_field_is_horizontal(const FieldRecord* field);
// An attribute read as a decimal number, 0 when absent (min: 2, max: 3).
double xi_field_attr_number(const FieldRecord* field, int code);
double xi_field_range_min(const FieldRecord* field);
double xi_field_range_max(const FieldRecord* field);
int xi_field_scale_decimals(FieldRecord* field);
// 0 for widgets other than scales; else 1 with the orientation and the
// lines and columns that the field's elements cover.
int xi_field_scale_bounds(FieldRecord* field, int* horizontal, int* lines, int* columns);
int xi_field_array_scrollbar(const FieldRecord* field);
int xi_field_shift_scrollbar(const FieldRecord* field);
int xi_field_items_are_occurrences(const FieldRecord* field);
int xi_field_sizes_to_contents(FieldRecord* field);
// Keeps the driver's word of an accepted list selection in the element's
// field; a null element or a zero word changes nothing.
void xi_field_set_list_word(ElementRecord* element, intptr_t value);
// Reads the option list of a field number of the current screen again from
// the screen it is read from when the field's screen opens: 0; -1 without an
// option-menu or combo-box field, or when the list cannot be read again; -2
// without a list of its own or for a list of another source (left as it is).
int xi_field_optlist_rebuild(int field_number);

// ---- Option lists ---------------------------------------------------------------------

// A new iterator over the field's option list, built first when it is
// missing or marked for rebuilding (owned by the caller until xi_optlist_next
// frees it at the end); null without items, when both flags are set (the
// widget had its items before and wants a row count) and the list has no row
// count, or when memory runs out.
OptionListIter* xi_optlist_begin(FieldRecord* field, int asked, int need_rows);
// The next item's text (the first on the first call); at the end frees the
// iterator and returns null. Null for a null iterator.
const char* xi_optlist_next(OptionListIter* iter);
int xi_optlist_rows(const OptionListIter* iter);

// ---- Navigation -----------------------------------------------------------------------

// After a click in a field of the current window: 1 when the cursor moved.
int xi_goto_field(int window_id, int field_number, int occurrence, int offset);
// 1 when the cursor may enter the field of that screen, moving with the TAB
// key's movement options (and in menu mode when flag is non-zero).
int xi_screen_can_enter_field(ScreenRecord* screen, int field_number, int flag);

// ---- Labels -----------------------------------------------------------------------------

TextArea* xi_screen_first_label(ScreenRecord* screen);
TextArea* xi_label_next(const TextArea* label);
int xi_screen_label_count(const ScreenRecord* screen);
// Its text, translated through table 1 into a temporary buffer when that
// table is set (length bytes, not terminated), else the label's own text.
const char* xi_label_text(const TextArea* label);
int xi_label_length(const TextArea* label);
uint32_t xi_label_attr(const TextArea* label);
// Line and column to the out arguments; returns the length.
int xi_label_position(const TextArea* label, int* line, int* column);
int xi_label_is_plain(const TextArea* label);
// The attribute record of that code, null when absent.
const uint8_t* xi_label_edit(TextArea* label, int code);
int xi_label_sizes_to_contents(TextArea* label);

// ---- Scrolling --------------------------------------------------------------------------

ScrollArray* xi_scroll_ring_next(const ScrollArray* array);
// scrl_position_set; occurrence -1 stands for the field's first shown occurrence.
int xi_scroll_position_set(int field_number, int occurrence, int offset);

}  // extern "C"
