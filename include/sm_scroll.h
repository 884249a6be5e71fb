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

/* ---- Scrolling arrays ---- */

/* 1 when field n of the current screen is a scrolling array, else 0. */
int sm_t_scroll(int field_number);
/* Scrolls so that occurrence k shows in element n (as far as the array
 * allows); the occurrence now shown there, or -1 without a current screen,
 * for a bad field number, a field that does not scroll, k outside 1 ..
 * maximum or a failed scroll. */
int sm_ascroll(int field_number, int occurrence);
int sm_n_ascroll(const char* name, int occurrence);
/* Scrolls by amount occurrences (negative: backwards; a non-circular array
 * stops at the last page of data); how far the first shown occurrence moved,
 * 0 for a field that does not scroll. */
int sm_rscroll(int field_number, int amount);
int sm_n_rscroll(const char* name, int amount);
/* Sets the maximum number of occurrences (at least the occurrences held); the
 * maximum set, 0 for maximum <= 0 or a field that does not scroll, -1 when
 * the field's synchronised group refuses it (below the group's rows). With a
 * synchronised group the group's maximum is set, for all its arrays. */
int sm_sc_max(int field_number, int maximum);
int sm_n_sc_max(const char* name, int maximum);
/* The field number of the element at the same position in the next array
 * that scrolls with field n (its first element when it has fewer); n itself
 * when field n does not scroll. */
int sm_next_sync(int field_number);

#ifdef __cplusplus
}
#endif

#endif
