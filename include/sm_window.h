/* Opening and closing screens and windows, memory-resident screens and saved
 * screen data.
 *
 * A screen opens as a form (the base of a new window stack; every open screen
 * is closed first) or as a window on top of the current screen. Line and
 * column place a window on the display; -1 and -1 make a form.
 *
 * Results of the open functions: 0, -1 bad data or read error, -2 not found,
 * -3 failure after the window was opened (it is closed again), -4 format
 * error, -5 out of memory, -6 wrong file variant, -7 wrong version. */
#ifndef SM_WINDOW_H
#define SM_WINDOW_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Opening ---- */

/* Opens a screen by name: a saved (memory-resident) copy first, then a
 * memory-resident form image, the open libraries and the search path. */
int sm_r_window(const char* name, int line, int column);
/* sm_r_window as a form. */
int sm_r_form(const char* name);
/* sm_r_window below the current field. */
int sm_r_at_cur(const char* name);
/* Opens a screen from a screen-file image in memory (read no further than its
 * end record, at most 65520 bytes; the caller vouches for the image). */
int sm_d_window(const void* image, int line, int column);
int sm_d_form(const void* image);
int sm_d_at_cur(const void* image);

/* Marks the next screen opened as a sibling of the window below it. */
void sm_setsibling(void);

/* The full path of a screen file found on the search path, in one static
 * buffer that the next call overwrites; null when there is none. */
char* sm_fi_path(const char* name);
/* That file opened for reading; null when there is none. */
FILE* sm_fi_open(const char* name);

/* ---- Closing ---- */

/* Closes the open submenus, then the topmost window; the base form only when
 * option CLOSELAST_OPT is on and the presentation layer agrees. 0, or -1 when
 * nothing was closed (an exit refused, or the base form stays). */
int sm_close_window(void);
/* Closes the submenus, then the current screen even when it is the base form. */
int sm_close_screen(void);
/* Closes the submenu windows on top; 0, or the number left when one of them
 * cannot be closed. */
int sm_submenu_close(void);

/* ---- Saved screens ---- */

/* Keeps the records of these screens after they close, for a faster reopen.
 * 1 when an entry could not be made, else 0. */
int sm_svscreen(char** names, int count);
/* Forgets saved screens and frees their kept records. */
int sm_unsvscreen(char** names, int count);
/* 1 when the screen is saved. */
int sm_issv(const char* name);
/* Reads a screen into memory without showing it: 0, -3 when it cannot be
 * registered, or the open's error. */
int sm_load_screen(const char* name);
/* sm_unsvscreen of one name; 0. */
int sm_unload_screen(const char* name);

/* ---- Saved data ---- */

/* A copy of the values of the current screen's fields (and their groups),
 * valid until ten more saves or sm_sv_data_free; null on a bad range or when
 * memory runs out. */
char* sm_save_data(void);
char* sm_sv_data_range(int first, int last);
void sm_sv_data_free(char* data);
/* Puts saved values back: 0, or -1 on a bad range or a failing put. */
int sm_restore_data(const char* data);
int sm_rs_data(int first, int last, const char* data);

#ifdef __cplusplus
}
#endif

#endif
