// The frame's status line.
//
// The frame carries one status line at its bottom: a common-control status
// bar whose procedure is replaced by the message line's (mwmsgline.h). It
// shows the screen manager's status-bar sections (message area, texts,
// clock, elapsed time, insert/overtype and the Caps, Num and Scroll Lock
// indicators) in its parts, draws the status text with the colours of its
// display attributes and lays the parts out when the frame or the sections
// change. One thread.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct MessageLineStyle;
struct PiStatusWriteRecord;

// Makes the status line as a child of parent. colours: background,
// highlight, shadow, text (null: the settings of the status window that
// exists); height -1 leaves it to the font. Flags as MessageLineStyle's.
// The window, null on failure.
HWND wc_statusbar_create(HWND parent, const COLORREF* colours, int height, int shadow_width, int flags,
                         const char* font_name);
// Reads the "Ostrivans StatusLine" section, makes the frame's status line
// and keeps it in the driver context (the frame's start-up).
HWND mw_status_bar_create();

// Op 2304: the status text and its colour runs. form_text 1 for a form's own
// status text. 0, -1 when memory runs out.
int wc_statusbar_show_text(int form_text, const PiStatusWriteRecord* request);
// Op 2306 with 1; the message line's WM_SIZE with 0.
void wc_statusbar_layout(int full);
// The frame's WM_SIZE: the status line to the bottom, the MDI client into
// the rectangle the control bars left.
void wc_statusbar_frame_size(const RECT* rest);
// Caps Lock (20), Num Lock (144), Scroll Lock (145): the indicator texts.
void wc_statusbar_key_state(int virtual_key);
// The frame's WM_DRAWITEM for the status bar (control id 0xE8FE): 1 when it
// drew.
int wc_statusbar_draw_item(const DRAWITEMSTRUCT* item);

// The pixel width of a section of the current status bar (for tests and the
// layout).
int wc_statusbar_section_width(HWND window, int section);
