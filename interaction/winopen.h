// Windows opened from a window text, the calls that hand a key or a
// window text to the control-string hook, the input loop of the system
// command, and keyboard sizing of the current window (sm_winsize, in
// sm_exec.h).
//
// A window text is an optional position list and a screen name:
// "(row,column[,lines,columns,first line,first column])name". Row and column
// count from 1; written with a sign ("+2", "-1") they are relative to the
// current screen's origin. Without a position the screen opens at the cursor
// (or, for a form, as the base form).
#pragma once

// Flags of ctl_window_open.
constexpr int WOPEN_FORM = 0x02;  // open as a form

// Opens the screen a window text names: 0, the open's error, or -1 for an
// empty name or a bad position list. A failed open clears the pending
// sibling and viewport options.
int ctl_window_open(const char* window_text, int flags);
// The control-string hook's answer to a key (operation 2): -1 when none is
// bound or no hook is installed.
int ctl_hook_key(int key);
// Opens a window through the control-string hook (operation 4), or without
// one with ctl_window_open.
int ctl_hook_window(const char* window_text);
// The input loop of the system command: sm_input(2).
int inp_input_system();
// Hands a control string to the control-string hook (operation 6): it runs
// as the next command of the caller, which then gets XCTL.
void ctl_string_run(const char* text);
