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

#include <string>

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

// ---- Keyboard window sizing ---------------------------------------------------------
//
// sm_winsize (sm_exec.h) moves the current window, changes its size or
// scrolls its contents inside it (its offset) by keys: PF2 move, PF3 resize,
// PF4 offset, VWPT the next of these; the arrows, TAB/BACK (a tenth of the
// display width), SPGU/SPGD (a third of its height), HOME and EMOH step; PF5
// goes on with the next window; EXIT, XMIT and NL commit. Refused under a
// presentation layer, while a character menu is open and while sizing runs.

// Modes of sizing.
constexpr int WS_MOVE = 0;
constexpr int WS_RESIZE = 1;
constexpr int WS_OFFSET = 2;
constexpr int WS_OFFSET_COLUMNS = 3;   // offset of the columns only (the arrows up and down do nothing)
constexpr int WS_OFFSET_ROWS = 4;      // offset of the rows only (the arrows left and right do nothing)

// One axis of the sizing state, in display coordinates.
struct WsAxis {
    int first;    // first visible
    int last;     // last visible
    int origin;   // display coordinate of the screen's row or column 0
    int max;      // largest allowed display coordinate
    int size1;    // screen size less one
};

struct WsState {
    WsAxis rows{};
    WsAxis columns{};
    int row_step = 2;
    int column_step = 2;
    bool resized = false;
    bool active = false;
    int saved_emphasis = 0;
    bool menu_installed = false;   // the window-size menu was installed for sizing
    bool had_message = false;      // the message line showed a text when sizing began:
    std::string saved_message;     // that text and its attribute
    int saved_message_attr = 0;
};

// The one sizing state (sizing runs once at a time).
WsState& ws_state();
// Sizes the current window by keys, starting in a mode: 0 when committed, -1
// when refused. In single-step mode every key but MOUS ends it. `pushed` is
// null or a count followed by keys, taken from the end before any key is read.
int ws_run(int mode, int single_step, const int* pushed);
// Applies one movement key (HOME, EMOH, the arrows) count times to the state;
// other keys ring the bell.
void ws_step(int key, int mode, int count);
// Sizing starts (1) or ends (0): the message line's text saved and shown
// again, option EMPHASIS off and back, the system menu's window-size items,
// and the window-size menu as the menu bar when no bar is installed.
void ws_menu_state(int on);
// Goes on to the next window and stops there: ws_run with PF5 and EXIT.
int ws_next_window();
