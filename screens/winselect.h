// Window selection: bringing another window of the window stack to the top
// so that application code can work on it (sm_wselect), and putting the stack
// back afterwards (sm_wdeselect); selections nest up to 21 levels (a 22nd
// reuses the first). The same mechanism rotates the topmost group of sibling
// windows (sm_wrotate).
//
// A window whose sibling flag (SCR_SIBLING) is set belongs to the group of the
// window directly below it; a group moves as a unit. Each level records, by
// window id (never reused), the selected window, the window to restore it
// below, the window that was above its group and the topmost window before.
// The exported functions are declared in sm_exec.h.
//
// One thread.
#pragma once

struct ScreenRecord;

// sm_wselect of the window that shows the screen; -1 when it is not on the stack.
int scr_wselect_screen(ScreenRecord* screen);
// Selects window n in mode 0 at the current level (no move to the next level).
int scr_wselect_level(int n);
// sm_wdeselect without changing the level.
int scr_wdeselect_level();
// Moves the level index up (+1) or down (-1) with wrap-around, or only reads
// it (0); returns the index.
int scr_wselect_depth(int delta);
// While set, selection only relinks the stack and marks windows for repainting
// (the splitter window raises its panes this way). Returns the previous value.
bool scr_window_raise_set(bool on);

// Brings a window below the current one up to be current, for good (no
// deselection follows): 0, or -1.
int scr_window_select(ScreenRecord* window);
