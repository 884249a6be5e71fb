/* Rebuilding the item lists of option menus and combo boxes. */
#ifndef SM_UPDSELECT_H
#define SM_UPDSELECT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the option item list of a field of the current screen again from the
 * screen it is read from when the field's screen opens, so that its widget
 * takes the new items when it is next filled: 0 done; -1 without a current
 * screen, for a field number that names no option menu or combo box, for a
 * field without a presentation widget, or when the list cannot be read again;
 * -2 for a field whose list comes from another source (such a list is read
 * again by itself when it changes, and is left as it is). */
int sm_upd_select(int field_number);
/* sm_upd_select of the field that the name and element number give. */
int sm_e_upd_select(const char* name, int element);
/* sm_e_upd_select with element 1. */
int sm_n_upd_select(const char* name);

#ifdef __cplusplus
}
#endif

#endif
