// Dirty regions and the repaint pass.
//
// Nothing is drawn when a field or a window changes. The change is recorded,
// first as repaint flags on the records:
//   ScreenRecord flags   SCR_REPAINT_ELEMENTS (0x100000) some element or field
//                        waits; SCR_REDRAW (0x200000) the whole screen;
//                        SCR_CURSOR_MOVED (0x400000) recompute the cursor
//   FieldRecord          indicator_flags, read here as its repaint word:
//                        REPAINT_WHOLE 0x01, REPAINT_RIGHT 0x02 (the cell
//                        right of each element), REPAINT_ABOVE 0x04 (the
//                        lines above the first and around the last element),
//                        REPAINT_BELOW 0x08 (around the last element's line),
//                        REPAINT_SIDES 0x10 (left and right of each element),
//                        REPAINT_SCROLL_MARKS 0x20, REPAINT_SHIFT_MARKS 0x100
//   ElementRecord state  STATE_REPAINT 0x10 repaint the element, 0x40 its
//                        paint attribute is computed, 0x80 frozen copies
//                        (display texts of type 3) may lie on its line
// and then, in the repaint pass run before a display line is refreshed, as
// dirty column spans of the display lines (screens/scrimage.h). A line is
// dirty when its last dirty column is not below its first.
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct FieldRecord;
struct ElementRecord;

constexpr uint16_t REPAINT_WHOLE = 0x01;
constexpr uint16_t REPAINT_RIGHT = 0x02;
constexpr uint16_t REPAINT_ABOVE = 0x04;
constexpr uint16_t REPAINT_BELOW = 0x08;
constexpr uint16_t REPAINT_SIDES = 0x10;
constexpr uint16_t REPAINT_SCROLL_MARKS = 0x20;
constexpr uint16_t REPAINT_SHIFT_MARKS = 0x100;
constexpr uint16_t REPAINT_ANY = 0x13F;

// An element with its decorations, in screen lines and columns.
struct ElementBounds {
    int first_line;
    int last_line;
    int first_column;
    int last_column;
};

// ---- Marking ---------------------------------------------------------------------------

// Marks display cells: negative rows and columns clip to 0, the last row to the
// status line's row and the last column to the display width; a rectangle
// wholly outside marks nothing.
void dsp_mark_dirty_rect(int first_row, int first_column, int last_row, int last_column);
void dsp_mark_dirty_run(int row, int column, int width);
// A run in screen lines and columns: clipped to the visible columns, nothing
// for rows outside the visible rows, moved by the display origin. In a
// bordered window row 0 is the first visible row and the last row the last.
void dsp_mark_dirty_span(ScreenRecord* screen, int row, int column, int width);
// Makes a display line clean; whether it is dirty (after the repaint pass;
// under a presentation layer a form line is never dirty).
void dsp_line_clean(int line);
bool dsp_line_is_dirty(int line);
// Marks every display line dirty over its whole width.
void dsp_mark_all_dirty();

ElementBounds dsp_element_bounds(const ElementRecord* element);
ElementBounds dsp_field_bounds(const FieldRecord* field);
void dsp_element_mark(ElementRecord* element);
void dsp_field_invalidate(FieldRecord* field);
// Marks the screen's whole visible rectangle and switches the window emphasis
// on for the emphasised window, off for the others.
void dsp_screen_invalidate(ScreenRecord* screen);

// ---- The repaint pass --------------------------------------------------------------------

// Runs dsp_screen_repaint on every screen of the window stack; non-zero when
// anything was marked. With only_clear the flags are only cleared.
int dsp_repaint_pending(int only_clear);
int dsp_screen_repaint(ScreenRecord* screen, int only_clear);
int dsp_field_repaint(FieldRecord* field, int only_clear);
int dsp_element_repaint(ElementRecord* element, int only_clear);

// Recomputes the screen's cursor line and column from its current element when
// SCR_CURSOR_MOVED or SCR_REDRAW is set (not in edit mode). Defined with the
// cursor movement (interaction/cursormove.cpp), which keeps the fields' cursor
// columns.
void crs_screen_cursor_update(ScreenRecord* screen);
