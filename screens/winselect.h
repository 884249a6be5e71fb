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
// While the no-selection word I_NOWSEL (sm_iset) is non-zero, selection and
// deselection only relink the stack and mark the windows for repainting; the
// splitter raises the windows of its panes that way.
//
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

// Brings a window below the current one up to be current, for good (no
// deselection follows): 0, or -1.
int scr_window_select(ScreenRecord* window);

// Takes the run of windows first..last (first the lowest) out of the stack;
// the base and the top follow.
void scr_window_unlink_run(ScreenRecord* first, ScreenRecord* last);
// Links an unlinked run first..last directly above `after` (null: at the
// bottom, as the new base).
void scr_window_link_run_above(ScreenRecord* first, ScreenRecord* last, ScreenRecord* after);
