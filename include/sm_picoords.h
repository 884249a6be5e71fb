/* Character positions of the current screen in the pixels of its window. */
#ifndef SM_PICOORDS_H
#define SM_PICOORDS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Converts a column and row of the current screen into pixels of its form
 * window: *x = column x cell width, *y = row x cell height. 0; -1 (nothing
 * written) when the current screen has no presentation form, or the column or
 * row is negative or beyond the screen's column or row count. */
int sm_translatecoords(int column, int row, int* x, int* y);

#ifdef __cplusplus
}
#endif

#endif
