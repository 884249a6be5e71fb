// The output buffer and the output window.
//
// Text the runtime prints through sm_err_print reaches the driver's output
// hook, which appends it to the output buffer. The message pump shows the
// buffer at its next run: into a scrolling read-only window titled "Output
// Messages From " and the application name while the screen manager is
// active, otherwise in a message box (none once the driver quits).
// Shut-down shows what is left; a fatal start-up error goes to standard
// error instead. The text is shown as it is, never used as a format.
#pragma once

#include <string_view>

#include "winsys/win32.h"

// Adds text to the output buffer.
void wc_output_buffer_append(std::string_view text);
// Shows the buffered text as one message and empties the buffer; nothing when
// it is empty.
void wc_output_buffer_flush();
// A fatal start-up error: the text (or the name when there is none), after
// whatever the buffer still holds, goes to standard error and the buffer is
// emptied. The program ends before its windows could show anything, and it
// must end without waiting for an answer to a message box.
void wc_output_startup_error(const char* text, const char* name);
// Shows one message: into the output window when the screen manager is
// active, else in a message box unless the driver quits.
void wc_output_show(std::string_view text);
// Formats like printf (the format is the caller's own) and shows the result;
// the formatted length.
int wc_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Puts text into the output window, creating the window when needed; line
// ends become CR LF. The window shows it at its next show message.
void wc_output_window_write(std::string_view text);
// 0, or -1 when the window cannot be made.
int wc_output_window_create();
void wc_output_window_destroy();
// Inserts the pending text into the window's edit control.
void wc_output_window_flush();
// The edit control's notification (EN_ERRSPACE marks it full).
void wc_output_window_notify(int code);
LRESULT CALLBACK wc_output_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The output window's private show message.
inline constexpr UINT MW_OUTPUT_SHOW = 1025;
