/* Rebuilding the item lists of option menus and combo boxes. */
#ifndef SM_UPDSELECT_H
#define SM_UPDSELECT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Rebuilds the option item list of a field of the current screen, so that its
 * widget takes the new items when it is next filled. The list builder's
 * answer (0 done); -1 without a current screen, for a field number that names
 * no field, or for a field without a presentation widget. */
int sm_upd_select(int field_number);
/* sm_upd_select of the field that the name and element number give. */
int sm_e_upd_select(const char* name, int element);
/* sm_e_upd_select with element 1. */
int sm_n_upd_select(const char* name);

#ifdef __cplusplus
}
#endif

#endif
