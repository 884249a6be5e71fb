/* The expression calculator for applications: math edits. */
#ifndef SM_CALC_H
#define SM_CALC_H

#ifdef __cplusplus
extern "C" {
#endif

/* Evaluates an assignment list "target = expression; ..." for a field and
 * occurrence (0 when none): each expression's value is stored into its target
 * (a field, occurrence, variable or property), formatted by the target's date
 * or amount edit or by a leading number format such as "%8.2". Names without
 * an occurrence refer to the given occurrence when the field is an array.
 * Returns 0, or -1 when any part failed (the assignments before it stay done). */
int sm_calc(int field_number, int occurrence, const char* text);

#ifdef __cplusplus
}
#endif

#endif
