// Word-wrapped fields: an array field whose occurrences are the lines of one
// continuous text.
//
// The text lives in a text store (by default the word-wrap text buffer of
// scrollstore.h; a field may name another through its attribute 89, or the
// application install one as the default, hook slot 106). The field's
// scrolling array takes ww_method as its scroll method and a WrapBuffer as its
// handle; the buffer knows the store and the number of characters of every
// line. After every change the text is broken into lines again (reflow) and
// the lines that changed are shown in the elements.
//
// The line formatter breaks one line starting at a text offset, reading the
// text a character at a time, into at most the field's length of positions:
//   - a line breaks after the last blank that fits; a word longer than a line
//     is cut at the line's width; a word that exactly fills the line keeps it;
//   - a line feed or carriage return ends its line on a position of class
//     WW_CLASS_LINE_END (shown "<" while marks are on, else blank);
//   - a tab fills the positions up to the next multiple of 8 columns, all of
//     class WW_CLASS_TAB (shown ">" while marks are on), the first of width 1
//     and the others of width 0;
//   - the position after the last character of the text has class
//     WW_CLASS_END, the positions after it WW_CLASS_FILLER; positions after a
//     break hold nothing (class 0).
// Each position has a width (the text characters it stands for) and a class.
//
// Everything works on the current screen. One thread.
#pragma once

#include <cstdint>
#include <vector>

#include "interaction/scrollarray.h"
#include "interaction/scrollstore.h"

struct ElementRecord;
struct FieldRecord;
struct ScreenRecord;

// Classes of a laid-out position.
constexpr uint8_t WW_CLASS_NOTHING = 0;
constexpr uint8_t WW_CLASS_END = 14;        // just after the last character of the text
constexpr uint8_t WW_CLASS_FILLER = 15;     // after the end
constexpr uint8_t WW_CLASS_MARK_A = 0x20;   // marked insertion point (a hard line end)
constexpr uint8_t WW_CLASS_MARK_B = 0x40;   // marked insertion point (tab fill)
constexpr uint8_t WW_CLASS_TEXT = 0x80;     // a text character stands here
constexpr uint8_t WW_CLASS_LINE_END = WW_CLASS_TEXT | WW_CLASS_MARK_A;
constexpr uint8_t WW_CLASS_TAB = WW_CLASS_TEXT | WW_CLASS_MARK_B;

// WrapBuffer::flags.
constexpr uint8_t WW_SHOW_MARKS = 0x01;

// Presentation control-hook operations.
constexpr int CTL_WW_TEXT_CHANGED = 1806;   // data: a WwChange
constexpr int CTL_WW_KEY = 2564;            // (key, element): non-zero, the layer edited the text
// Change-hook requests.
constexpr int TM_REQ_WW_CHANGE = 1;         // the text of the field changes (store, insert, delete)
constexpr int TM_REQ_WW_EDIT = 2;           // the user edits the element's line

// Handed with CTL_WW_TEXT_CHANGED: the text between start and end changed;
// count is 1 for an insertion, 0 for a deletion or overwrite.
struct WwChange {
    ElementRecord* element;
    int32_t start;
    int32_t end;
    int32_t count;
};

// A text store: the call protocol of wrap_buffer_method.
using WwStore = int (*)(int operation, WrapBufferCall* call);

// The handle of a word-wrapped field's array.
struct WrapBuffer {
    WwStore store;
    void* store_handle;
    uint8_t flags;                 // WW_...
    std::vector<int32_t> lines;    // characters per line; never empty
    ScrollArray* array;
};

// The wrap buffer of a field, null when it is not word-wrapped.
WrapBuffer* ww_buffer_of(const FieldRecord* field);

// Makes the array's field word-wrapped: chooses and starts its store, makes
// the buffer, sets the array's method, handle and occurrence count and breaks
// the text into lines. 0, or -1 (nothing left allocated).
int ww_attach(ScrollArray* array);
// After a screen is read: every word-wrapped field without an array gets one
// (maximum = its number of elements) and is attached; elements that are not
// the first of their field, and fields that cannot be attached, lose the flag.
void ww_attach_screen(ScreenRecord* screen);
// After the maximum or the width changed: a new store with the same store
// function, the text broken again.
int ww_reattach(ScrollArray* array);
// The scroll method of word-wrapped arrays.
int ww_method(ScrollRequest* request, int operation);

// Breaks all lines again, or from line `from` (the line before it too).
void ww_reflow_all(WrapBuffer* buffer);
void ww_reflow(WrapBuffer* buffer, int from);
// Number of text lines (an empty last line not counted).
int ww_line_count(const WrapBuffer* buffer);
// Total length of the text (store operation 7).
int ww_text_length(const WrapBuffer* buffer);

// Offsets and positions. Lines count from 1 (0 is taken as 1).
int ww_line_offset(const WrapBuffer* buffer, int n);
int ww_offset_to_position(WrapBuffer* buffer, int offset, int* line, bool skip = true);
int ww_cursor_offset(ElementRecord* element);
int ww_goto_line_offset(ElementRecord* element, int column);
void ww_goto_offset(WrapBuffer* buffer, int offset, bool skip = true);
int ww_column_has_text(ElementRecord* element, int column);
// Whether the cursor may stand on that line of the element's field: 1 or 0.
int ww_can_enter(ElementRecord* element, int occurrence, int flags);

// Editing at the cursor of the current element.
// A key first offered to word wrap: 0 not handled (*key may have become a
// character to type), 1 handled, -1 refused.
int ww_key(int* key, int protection);
// Types one character at the cursor: 1, -1 refused (the text unchanged), 0
// when the current field is not word-wrapped.
int ww_key_char(int c, int clear);
// Deletes the text between two (line, column) positions of the element's field.
int ww_delete_range(ElementRecord* element, int line1, int column1, int line2, int column2);

// The validated and modified bits between the array's default flags and the element.
void ww_flags_to_element(ElementRecord* element);
void ww_flags_from_element(ElementRecord* element);

// Empties the text (clearing a word-wrapped field).
void ww_clear(WrapBuffer* buffer);

// Store operations on a field's text, used by the text access functions.
int ww_store_call(WrapBuffer* buffer, int operation, char* data, int count, int position);
