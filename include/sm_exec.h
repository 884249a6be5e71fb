/* The application executive, start-up and shut-down, window selection.
 *
 * sm_xtop starts an application at a screen and runs the executive's main
 * loop: for each newly entered screen its entry control string (bound to the
 * key AUTO), then a key from sm_input and the control string bound to it.
 * A control string that begins with "!" runs an operating-system command,
 * "&" opens a window ("&&" a sibling window), "^" calls a function (a positive
 * result becomes the next key) and anything else opens a screen as a form. */
#ifndef SM_EXEC_H
#define SM_EXEC_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Start-up and shut-down ---- */

/* The screen-manager start-up: 0. Fatal errors end the process (code 2). */
int sm_xinitcrt(const char* path);
/* The screen-manager shut-down; callers do not rely on its result. */
int sm_xresetcrt(void);
/* Leaves screen-manager mode before an outside program takes the terminal. */
void sm_leave(void);
/* Comes back and forces a full repaint: the mouse driver's answer, -1 without
 * one. */
int sm_return(void);

/* ---- The executive ---- */

/* Opens the start screen as a form and runs the main loop, also when the
 * screen does not open; 0 when the loop ends (ABORT, or the application closed
 * with the close-application key: the last form closing does not end it). */
int sm_xtop(const char* screen);
/* Opens a screen as a form: "(line,column,...)name". 0; 1 refused in the
 * no-form-change state; -1 no or bad name, or the open's error. */
int sm_xform(const char* window_text);
/* Opens a screen as a window ("&name" too); "&&name" a sibling window, or
 * brings an open sibling of that name to the top. 0 on success, 1 refused. */
int sm_xwindow(const char* window_text);
/* Closes the current form or window as the exit key does: 0 when a screen
 * remains, -1 when none does, 1 refused. */
int sm_xclose(void);
/* The control string bound to a key on the current screen (flag 0) or in the
 * default list (flag non-zero); null when none. The text belongs to the
 * list. */
char* sm_getxctrl(int key, int flag);
/* Binds a control string to a key on the current screen (flag 0) or in the
 * default list; an empty or null text removes the binding. 0, or -5 when
 * memory is short or the text is too long (254 bytes with its label). */
int sm_putxctrl(int key, const char* text, int flag);

/* ---- Window selection ---- */

/* Brings window n (0 the base form) to the top at the next selection level:
 * n; the topmost window's number when n is at or above it; -1 when n is
 * negative or no screen is open. */
int sm_wselect(int n);
/* sm_wselect of the window of that screen name; -1 when none. */
int sm_n_wselect(const char* name);
/* Puts the stack back as it was before the matching selection: 0, or -1. */
int sm_wdeselect(void);
/* The number of windows above the base form; -1 when no screen is open. */
int sm_wcount(void);
/* Rotates the topmost group of sibling windows by count: the group's size
 * minus 1; -1 when no screen is open. */
int sm_wrotate(int count);

/* Keyboard sizing and moving of the current window: 0 committed, -1 refused
 * or abandoned. */
int sm_winsize(void);

#ifdef __cplusplus
}
#endif

#endif
