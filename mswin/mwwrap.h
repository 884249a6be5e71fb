// Word wrapping of the driver's text control.
//
// A word-wrapped field holds one long value; its control (word-wrap mode)
// cuts it into visual lines that fit the text rectangle by pixels, keeps the
// character offset of every line start (MultiTextRecord::line_offsets, with
// one more entry for the text's end) and re-wraps incrementally when a range
// of the value is replaced: measuring stops once the new line starts meet the
// old ones shifted by the change. The value stays with the screen manager and
// is read through xi_elem_occurrence_text from the control's datum, the
// element's PiFieldDisplay.
//
// The line callback of a word-wrap control is wc_wrap_line_fill; the control
// hands it its own record as the first argument.
#pragma once

#include "winsys/win32.h"

struct MultiTextRecord;

// Forgets the line offsets and, when the text rectangle has a width, wraps the
// whole value from line 0 and fills every visible line slot.
void wc_wrap_rebuild(MultiTextRecord* r);
// The line callback of word-wrap controls (record = the MultiTextRecord):
// blanks the slot, copies at most width characters of the line without its
// trailing line ends and NULs; answers their number, 0 beyond the last line.
int wc_wrap_line_fill(void* record, int line, char* slot, int width);
// The length of the line that starts text (available characters, at most
// line width + 1) in the control's width: up to and with the blanks after its
// last fitting word, a word wider than the line cut where the width runs out,
// at least one character.
int wc_wrap_line_length(MultiTextRecord* r, HDC dc, const char* text, int available);
// Wraps again from the line (one line earlier), after the selection was
// replaced by text (null: no replacement); answers the last line to refresh.
int wc_wrap_lines(MultiTextRecord* r, int from_line, const char* text);
// The word-wrap half of EM_REPLACESEL: re-wraps and refills the changed rows.
void wc_wrap_replace(MultiTextRecord* r, const char* text);

// Driver operations 1060, 3091 and 3092 (records of pi/pidisplay.h and
// pi/piedit.h). The element's widget window is found through its field
// window record; without one they answer -2 and send nothing.
int wc_field_text_replace(void* record);
int wc_wrap_line_bounds(int flag, void* record);
int wc_wrap_offset_lines_away(int flag, void* record);
// The algorithms of ops 3091 and 3092 on a control in word-wrap mode:
// the visual line holding the offset, and the offset line_delta visual lines
// away at the same pixel x (from the first visible line at column 0 with
// from_first_visible set). 0, or -2 when the control is not word-wrapped.
int mw_wrap_line_bounds_of(HWND control, int flag, int offset, int* start, int* end);
int mw_wrap_offset_lines_away_of(HWND control, int from_first_visible, int line_delta, int offset, int* out);
