// Small services of the screen manager: ending the application at once
// (sm_cancel), the cursor-position display on the status line (sm_c_vis),
// background rectangles (sm_bkrect) and screen file names. The exported ones
// are declared in sm_display.h.
#pragma once

#include <cstddef>

// Longest screen file name ext_screen_file_name gives.
constexpr size_t SCREEN_FILE_NAME_MAX = 260;
// Message written by sm_cancel.
constexpr int SM_CANCEL_MSG = 32770;

// The screen file name of a text: leading and trailing blanks dropped, the
// default screen extension added to a name without one, into out (at least
// SCREEN_FILE_NAME_MAX + 1 bytes). 0 (an empty name for a blank text), -1 when
// the name is longer than SCREEN_FILE_NAME_MAX characters, -2 when it cannot be
// built.
int ext_screen_file_name(const char* text, char* out);

// The cursor-position display: mode 1 installs the display as the timeout
// function (its interval the enabling value, in tenths of a second) and the
// status-line hook, and shows the position at once; mode 0 removes both and
// clears its columns; mode 2 removes the timeout function only. 0 while the
// display is not enabled (sm_c_vis reads the enabling value), else 1.
int cpos_install(int mode);
// Columns the display keeps at the right end of the status line while it is on
// (0 while it is off).
int cpos_columns();
