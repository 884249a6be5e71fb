// Colour texts, system colour names, and the wait cursor.
//
// The screen manager gives colours as texts: a system colour name
// ("ButtonFace", compared exactly) or a red/green/blue triple " r / g / b ".
// The wait cursor, while on, is the cursor of every window of the driver.
#pragma once

#include "pi/pidriver.h"
#include "winsys/win32.h"

// 1 and *out set when the text holds three numbers separated by "/" (blanks
// allowed); each is cut to 8 bits. 0 otherwise, also for null.
int wc_color_parse(const char* text, COLORREF* out);
// The GetSysColor index of a system colour name, or -1.
int wc_sys_color_index(const char* name);
// 1 when the text is a triple or a system colour name (op 3083 answers 0
// whatever it finds).
int wc_color_name_check(const char* text);
// Op 12: each of the layer's 16 colour texts that is a triple becomes its
// components × 256; other entries stay. 0.
int wc_color_table_get(PiColourTriple* table);

// Op 3078: 1 turns the wait cursor on, 0 off; another state or the state in
// force changes nothing. The previous state.
int wc_wait_cursor_set(int state);
// Shows the first cursor set among help, wait and the arrow.
void wc_cursor_show_top();
// 1 when the help or wait cursor is set (and shown), else 0.
int wc_cursor_override();
// The standard cursor id of a name ("IDC_HAND"), or 0.
int wc_cursor_id(const char* name);
