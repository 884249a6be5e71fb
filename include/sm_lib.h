/* Libraries for applications: opening library files, closing them, and opening
 * the screens they hold.
 *
 * A library is addressed by its library number (1 or more). Every failure is
 * reported to the user by these functions themselves and a small negative code
 * comes back. */
#ifndef SM_LIB_H
#define SM_LIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens a library file for reading (looked up along the search path, the
 * extension "lib" added when it has none). An open library of the same name is
 * given again. The library number, or -1 (error reported), -3 (the file is no
 * usable library), -6 (the middleware declined). */
int sm_l_open(const char* name);
/* As sm_l_open; the library becomes a system library. */
int sm_l_open_syslib(const char* name);
/* As sm_l_open, for writing; a file that cannot be written opens read-only
 * with a warning. */
int sm_l_open_write(const char* name);
/* Opens a library from an image of count bytes (copied); system non-zero makes
 * it a system library. The library number or -1. */
int sm_l_open_memlib(const char* bytes, size_t count, int system);
/* Closes a library (deferred while its members are open); 0, or -2 for an
 * unknown number. */
int sm_l_close(int library);
/* Closes every library; 0. */
int sm_l_close_all(void);
/* Opens a library member screen as a window at line and column; -2 when the
 * library or member is not found, -6 when the member cannot be opened. */
int sm_l_window(int library, const char* member, int line, int column);
/* sm_l_window at the current cursor position. */
int sm_l_at_cur(int library, const char* member);
/* sm_l_window as a form (line and column -1). */
int sm_l_form(int library, const char* member);

#ifdef __cplusplus
}
#endif

#endif
