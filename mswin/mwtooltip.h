// The driver's tooltips.
//
// One shared tooltip control shows the tooltip texts of widgets, labels,
// boxes, grid cells, list rows and tab cards. Every tool is registered with a
// callback text, so the text is looked up each time the control asks for it
// (one window can show different texts for its cells, rows, tabs and
// occurrences). A "%N" in a text breaks the line. One thread.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct NMHDR;

// Makes the tooltip window (start-up; nothing when it exists) and destroys it
// (shut-down).
void wc_tooltip_create();
void wc_tooltip_destroy();

// Op 16: the low 16 bits of the tooltip window's style into *out (or of the
// frame's class-library tooltip control without it); 1, or 0 with neither.
int wc_tooltip_style_get(int32_t* out);
// Op 17: the low 16 bits of both tooltip windows' styles become `bits`; 1.
int wc_tooltip_style_set(int bits);
// Op 3082: registers the tools of a screen object.
int wc_tooltip_register(void* object);
// Op 2067: set (1) or read (0) the initial delay or the display duration of
// a property request (props/pivocab). 0, -8 for a refused value.
int wc_tooltip_delay(int set, void* request);

// The tools of one window and its children: registered (once: the object's
// registered mark) and removed.
void wc_tooltip_window_register(HWND window);
void wc_tooltip_window_unregister(HWND window);
// WM_NOTIFY from the control: 1 when it was the control's request and handled.
int wc_tooltip_notify(HWND window, NMHDR* header);
// The mouse messages of the driver's windows, relayed to the control.
void wc_tooltip_relay_mouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The text of an object (its tooltip attribute, or an occurrence's own text),
// null when it has none.
const char* wc_tooltip_object_text(void* object, int occurrence);

// Replaces every "%N" of text by a line break into out (room characters with
// the terminator), cutting what does not fit; the count of lines.
int mw_tooltip_break_lines(const char* text, char* out, int room);

// A box's flag: the box is registered with the tooltip window.
constexpr uint32_t MW_BOX_TOOLTIP_REGISTERED = 0x2000;
