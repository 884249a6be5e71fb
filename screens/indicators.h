// Shift and scroll indicators.
//
// A shifting field (its value longer than its on-screen length) and a
// scrolling array (more occurrences than elements) can show indicators in the
// cells next to them: marks left and right of a shifting element when text is
// hidden on that side, marks above the first and below the last element of an
// array when occurrences are hidden above or below, or, in scroll-bar mode, a
// scroll bar whose thumb position is computed here. This module decides where
// indicators may go (only into free cells), which ones are on, and asks for
// their repainting (the field's repaint word, interaction/dirty.h); drawing
// them is the screen image's (screens/scrimage.h).
//
// The marks of a shifting field are kept by the display per element
// (WidgetDisplay: SHIFT_CELL_LEFT_FREE, SHIFT_CELL_RIGHT_FREE, SHIFT_MARK_LEFT,
// SHIFT_MARK_RIGHT) with its thumb; those of a scrolling array are its own,
// one byte per column of the field (SCROLL_CELL_ABOVE_FREE,
// SCROLL_CELL_BELOW_FREE, SCROLL_MORE_ABOVE, SCROLL_MORE_BELOW), reached
// through DisplayHooks::scroll_view.
//
// Options: IND_OPTIONS (bits 0x3 shift indicators, 0xC scroll indicators) and
// IND_PLACEMENT (the columns that carry scroll marks).
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct FieldRecord;
struct ElementRecord;
struct ScrollView;

constexpr int IND_SHIFT_BITS = 0x3;
constexpr int IND_SCROLL_BITS = 0xC;
// IND_PLACEMENT values.
constexpr int IND_PLACE_FULL = 0;
constexpr int IND_PLACE_ENTRY = 256;
constexpr int IND_PLACE_LEFT = 512;
constexpr int IND_PLACE_CENTER = 768;
constexpr int IND_PLACE_RIGHT = 1024;

// Mark bytes of a scrolling array's columns.
constexpr uint8_t SCROLL_MORE_ABOVE = 0x01;
constexpr uint8_t SCROLL_MORE_BELOW = 0x02;
constexpr uint8_t SCROLL_CELL_ABOVE_FREE = 0x10;
constexpr uint8_t SCROLL_CELL_BELOW_FREE = 0x20;

// Result of scr_cell_is_free for an occupied cell.
constexpr int CELL_OCCUPIED = 128;

// For the current screen (not a local data block, not during a layout
// change): the marks of every shifting field and scrolling array. 0.
int scr_shift_init_all();

void fld_shift_marks_init(FieldRecord* field);
void fld_scroll_marks_init(FieldRecord* field);
// After a shift: marks or thumb of a shifting field, its elements repainted.
void fld_shift_indicators_update(FieldRecord* field);
// An element's left and right marks from its value and shift offset.
void fld_shift_marks_update(ElementRecord* element);
// Requests repainting of the scroll indicators of the element's array and of
// every array synchronised with it.
void fld_scroll_indicators_mark(ElementRecord* element);
// After a scroll: the marks or thumb of each array of the field's ring.
void fld_scroll_marks_update(FieldRecord* field);
void fld_scroll_marks_place(FieldRecord* field, ScrollView* view);
void fld_scroll_position_set(FieldRecord* field, ScrollView* view);

// 0 when an indicator may be drawn in the cell of the current screen, else
// CELL_OCCUPIED (outside the screen, on its border, under a display text or a
// field).
int scr_cell_is_free(int line, int column);
// Sets the bit in marks[i] when the cells (line, column + i - 1 .. + 1) are all
// free, clears it otherwise, for i below count.
void scr_cell_free_run(uint8_t* marks, uint8_t bit, int line, int column, int count);
