// Focus and caret.
//
// The screen manager has one current field with one cursor position; the
// window system has one focus window and one caret. The presentation layer's
// caret pass brings them together through ops 2816 to 2819: the focus goes to
// the widget that shows the current field (or the grid cell, the combo box's
// edit part, the tab control of a tab card), the control's own caret or
// selection goes to the cursor position, and a caret of the right size is
// made and shown. Op 2816 reports the caret's rectangle in form coordinates.
#pragma once

#include "winsys/win32.h"

struct PiCaretPlacement;
struct PiCaretRectRecord;

// Op 2816: the caret's rectangle in the form's content coordinates. 0, or -2
// when the element has no driver record.
int mw_caret_rect(int ignored, PiCaretRectRecord* request);
// Op 2817: destroys the caret unless keep is non-zero. 0.
int mw_caret_destroy(int keep);
// Whether placing the caret (op 2819) brings the window's text to the column
// itself, so that a horizontal reveal (op 1042) has nothing to do: the edit
// part of a combo box (kind 14) is scrolled to the caret's column there.
// Non-zero for such a window.
int wc_caret_window_check(HWND window, int kind);
// Op 2819: gives the focus to the widget of kind `kind` that shows the
// request's element and places the caret at its cursor position. 0, or -1
// when the focus cannot be placed (also on a screen open for editing).
int mw_caret_place(int kind, PiCaretPlacement* request);

// Makes the window's caret: a plain one without an application palette or a
// brush, else one from a bitmap filled with the brush (inverted for a dark
// colour). A previous caret bitmap goes with the caret.
void mw_caret_create(HBRUSH brush, COLORREF colour, HWND window, int width, int height);
// The bitmap of the coloured caret, null while the caret is a plain one.
HBITMAP mw_caret_bitmap();
// Deletes the caret bitmap with the caret (shut-down).
void mw_caret_bitmap_free();
// True when the window or one of its ancestors belongs to the calling thread.
bool mw_window_is_own(HWND window);
// Called after a widget window was shown again: when its parent (the form
// window) holds the focus, as a hiding left it there, the next caret pass
// gives the focus back to the current field's widget.
void mw_caret_focus_return(HWND shown);
