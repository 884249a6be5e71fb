/* Scrolling arrays and shifting fields for applications.
 *
 * A scrolling array shows a window of its occurrences in its elements; a
 * shifting field holds more characters than it shows and shows a window of
 * them. Field numbers name any element of the field on the current screen. */
#ifndef SM_SCROLL_H
#define SM_SCROLL_H

#ifdef __cplusplus
extern "C" {
#endif

struct ScrollRequest;

/* The built-in memory-based scroll method: (request, operation); the method
 * protocol is that of every scroll method (operations 1 initialise, 3 fetch,
 * 4 store, 5 insert, 6 delete, 9 resize, 10 free, -1 end). */
int sm_mbscroll(struct ScrollRequest* request, int operation);

/* ---- Shifting fields ---- */

/* Shifts field n by amount characters (negative: left); how far the shown
 * window moved, 0 for a bad field number, a field that does not shift or no
 * movement. */
int sm_oshift(int field_number, int amount);
int sm_n_oshift(const char* name, int amount);
/* 1 when the field shifts, else 0. */
int sm_t_shift(int field_number);
/* The cursor's position within the whole value of the current field; -1
 * without a current field. */
int sm_sh_off(void);
/* The cursor's offset within the shown characters of the current field; -1
 * without a current field. */
int sm_disp_off(void);

#ifdef __cplusplus
}
#endif

#endif
