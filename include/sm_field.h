/* Field values, occurrences, bits and queries for applications.
 *
 * Every family comes in variants that differ only in how the item is named:
 *   plain    field number n of the current screen (the occurrence that element shows)
 *   sm_o_    field number n and occurrence k of the array n belongs to
 *   sm_n_    a reference text: "name", "name[3]" (occurrence), "name[[2]]"
 *            (element), "#7", "name@screen", "name@#2", "name@*" (every window),
 *            "name@@block", "@named_value", "@current", Zel variables, constants
 *   sm_e_    a name and element k
 *   sm_i_    a name and occurrence k
 * An element or occurrence of 0 means that none is given.
 *
 * Puts return 0, or -1 when the item does not resolve or refuses the value. Gets
 * return the length of the text copied (the caller's buffer holds the item's
 * length plus one, at most 256) or -1. The fptr family returns the text in a
 * temporary buffer of the runtime (valid until ten more temporary results have
 * been made) or null. The numeric getters return 0 when the item does not
 * resolve. */
#ifndef SM_FIELD_H
#define SM_FIELD_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Values ---- */

int sm_putfield(int field_number, const char* text);
int sm_o_putfield(int field_number, int occurrence, const char* text);
int sm_n_putfield(const char* name, const char* text);
int sm_e_putfield(const char* name, int element, const char* text);
int sm_i_putfield(const char* name, int occurrence, const char* text);

int sm_itofield(int field_number, int value);
int sm_o_itofield(int field_number, int occurrence, int value);
int sm_n_itofield(const char* name, int value);
int sm_e_itofield(const char* name, int element, int value);
int sm_i_itofield(const char* name, int occurrence, int value);

int sm_ltofield(int field_number, long value);
int sm_o_ltofield(int field_number, int occurrence, long value);
int sm_n_ltofield(const char* name, long value);
int sm_e_ltofield(const char* name, int element, long value);
int sm_i_ltofield(const char* name, int occurrence, long value);

int sm_getfield(char* buffer, int field_number);
int sm_o_getfield(char* buffer, int field_number, int occurrence);
int sm_n_getfield(char* buffer, const char* name);
int sm_e_getfield(char* buffer, const char* name, int element);
int sm_i_getfield(char* buffer, const char* name, int occurrence);

char* sm_fptr(int field_number);
char* sm_o_fptr(int field_number, int occurrence);
char* sm_n_fptr(const char* name);
char* sm_e_fptr(const char* name, int element);
char* sm_i_fptr(const char* name, int occurrence);

/* Every decimal digit of the value in order, negative when it holds a "-". */
int sm_intval(int field_number);
int sm_o_intval(int field_number, int occurrence);
int sm_n_intval(const char* name);
int sm_e_intval(const char* name, int element);
int sm_i_intval(const char* name, int occurrence);

long sm_lngval(int field_number);
long sm_o_lngval(int field_number, int occurrence);
long sm_n_lngval(const char* name);
long sm_e_lngval(const char* name, int element);
long sm_i_lngval(const char* name, int occurrence);

/* The value with its amount formatting removed, read as a decimal number. */
double sm_dblval(int field_number);
double sm_o_dblval(int field_number, int occurrence);
double sm_n_dblval(const char* name);
double sm_e_dblval(const char* name, int element);
double sm_i_dblval(const char* name, int occurrence);

/* Copies the occurrences of the source array into the target and clears the
 * target's further occurrences. */
int sm_copyarray(int target, int source);
int sm_n_copyarray(const char* target, const char* source);

/* ---- Occurrences ---- */

/* Element count of a field (other items: their maximum occurrences); 0 when the
 * item does not resolve. */
int sm_size_of_array(int field_number);
int sm_n_size_of_array(const char* name);
/* Maximum occurrences; 0 when the item does not resolve. */
int sm_max_occur(int field_number);
int sm_n_max_occur(const char* name);
/* The highest occurrence holding data; -1 when the item does not resolve. */
int sm_num_occurs(int field_number);
int sm_n_num_occurs(const char* name);
/* Clears every occurrence, with the arrays that scroll in step (clear) or alone
 * (1clear). 0, -1, or -2 when the scrolling store fails. */
int sm_clear_array(int field_number);
int sm_n_clear_array(const char* name);
int sm_1clear_array(int field_number);
int sm_n_1clear_array(const char* name);
/* Inserts `count` blank occurrences before occurrence p (a negative count
 * deletes); doccur deletes `count` occurrences from p. The number inserted or
 * deleted, -1 on error. */
int sm_o_ioccur(int field_number, int occurrence, int count);
int sm_i_ioccur(const char* name, int occurrence, int count);
int sm_o_doccur(int field_number, int occurrence, int count);
int sm_i_doccur(const char* name, int occurrence, int count);

/* ---- Bits ---- */

/* The bit's state before the operation (BIT_CLR 1, BIT_SET 2, BIT_TOGL 3,
 * BIT_TST 4); -1 no item, -2 bit above 28, -3 bit not supported or read-only. */
int sm_bitop(int field_number, int operation, int bit);
int sm_n_bitop(const char* name, int operation, int bit);
int sm_e_bitop(const char* name, int element, int operation, int bit);
int sm_i_bitop(const char* name, int occurrence, int operation, int bit);
int sm_o_bitop(int field_number, int occurrence, int operation, int bit);
/* Every occurrence of the array: -1 when the first refused, else 1 when the bit
 * was set in every occurrence visited, else 0. */
int sm_a_bitop(const char* name, int operation, int bit);
int sm_t_bitop(int field_number, int operation, int bit);
/* Clears VALIDED. */
int sm_novalbit(int field_number);
int sm_n_novalbit(const char* name);
int sm_e_novalbit(const char* name, int element);
int sm_i_novalbit(const char* name, int occurrence);
int sm_o_novalbit(int field_number, int occurrence);
/* Clears MDT in every occurrence of every field of the current screen. */
void sm_cl_all_mdts(void);
/* The first field number with MDT set (in an element or a stored occurrence),
 * with its occurrence in *occurrence; 0 when none. */
int sm_tst_all_mdts(int* occurrence);
/* Installs translation table 0 (keys) or 1 (displayed text), null removes it;
 * returns the previous table, null for any other `which`. */
unsigned char* sm_xlate_table(int which, unsigned char* table);

/* ---- Queries and attributes ---- */

/* The data type with modifier bits (0x20 null edit, 0x40 REQD, 0x80 WRAP, 0x100
 * type attribute of type 1); decimal places in *places when not null. 0 for no
 * item. */
int sm_ftype(int field_number, int* places);
int sm_n_ftype(const char* name, int* places);
/* The item's length; 0 for no item. */
int sm_length(int field_number);
int sm_n_length(const char* name);
/* 1 when the item holds its null value, 0 when not, -1 no item. */
int sm_null(int field_number);
int sm_o_null(int field_number, int occurrence);
int sm_n_null(const char* name);
int sm_e_null(const char* name, int element);
int sm_i_null(const char* name, int occurrence);
/* Length of the value as the get functions return it; -1 for no item. */
int sm_dlength(int field_number);
int sm_o_dlength(int field_number, int occurrence);
int sm_n_dlength(const char* name);
int sm_e_dlength(const char* name, int element);
int sm_i_dlength(const char* name, int occurrence);
/* The occurrence the current element shows; 0 when no screen is open. */
int sm_occur_no(void);
/* 1 when the value begins with the yes (no) letter in either case, else 0. */
int sm_is_yes(int field_number);
int sm_o_is_yes(int field_number, int occurrence);
int sm_n_is_yes(const char* name);
int sm_e_is_yes(const char* name, int element);
int sm_i_is_yes(const char* name, int occurrence);
int sm_is_no(int field_number);
int sm_o_is_no(int field_number, int occurrence);
int sm_n_is_no(const char* name);
int sm_e_is_no(const char* name, int element);
int sm_i_is_no(const char* name, int occurrence);
/* Protection bits (EPROTECT 1, TPROTECT 2, CPROTECT 4, VPROTECT 8) of one
 * element; protect/unprotect use all four. 0, or -1 when the field is out of
 * range. */
int sm_1protect(int field_number, int bits);
int sm_n_1protect(const char* name, int bits);
int sm_e_1protect(const char* name, int element, int bits);
int sm_1unprotect(int field_number, int bits);
int sm_n_1unprotect(const char* name, int bits);
int sm_e_1unprotect(const char* name, int element, int bits);
int sm_protect(int field_number);
int sm_n_protect(const char* name);
int sm_e_protect(const char* name, int element);
int sm_unprotect(int field_number);
int sm_n_unprotect(const char* name);
int sm_e_unprotect(const char* name, int element);
/* The same for every element and occurrence of the field. */
int sm_aprotect(int field_number, int bits);
int sm_n_aprotect(const char* name, int bits);
int sm_aunprotect(int field_number, int bits);
int sm_n_aunprotect(const char* name, int bits);
/* Display attribute of an element: (old & ~mask) | bits; chg_attr with mask
 * 0xffff. 0, or -1 for an item that is no element or shown occurrence. */
int sm_mod_attr(int field_number, int bits, int mask);
int sm_o_mod_attr(int field_number, int occurrence, int bits, int mask);
int sm_n_mod_attr(const char* name, int bits, int mask);
int sm_e_mod_attr(const char* name, int element, int bits, int mask);
int sm_i_mod_attr(const char* name, int occurrence, int bits, int mask);
int sm_chg_attr(int field_number, int attribute);
int sm_o_chg_attr(int field_number, int occurrence, int attribute);
int sm_n_chg_attr(const char* name, int attribute);
int sm_e_chg_attr(const char* name, int element, int attribute);
int sm_i_chg_attr(const char* name, int occurrence, int attribute);
/* The occurrence's own attribute. 0, or -1 for no item. */
int sm_achg(int field_number, int attribute);
int sm_o_achg(int field_number, int occurrence, int attribute);
int sm_n_achg(const char* name, int attribute);
int sm_e_achg(const char* name, int element, int attribute);
int sm_i_achg(const char* name, int occurrence, int attribute);

/* ---- Selection groups ----
 *
 * Items are numbered from 1 in the group's item order: its member fields in
 * screen order, each with its occurrences. */

/* Selects item n; in a single-selection group the item selected before is
 * deselected. The item's previous state (1 selected, 0 not), -1 when the name
 * names no group of the current screen or the item is bad. */
int sm_select(const char* group_name, int item);
/* Deselects item n; the item's previous state, -1 for a group that must keep
 * exactly one item selected, a name that names no group, or a bad item. */
int sm_deselect(const char* group_name, int item);
/* 1 when item n is selected, 0 when not, -1 as for sm_select. */
int sm_isselected(const char* group_name, int item);
/* Runs the group's validation: 0 passed, -1 failed, -2 no such group. */
int sm_n_gval(const char* group_name);

/* Item to field: the field number of the element showing item n of the named
 * group (item 0 counts as 1), 0 when the group has no such item. *occurrence
 * is 0 when the element shows the item, else the occurrence within the field. */
int sm_i_gtof(const char* group_name, int item, int* occurrence);
/* Field to item: the name of the group holding the field, null when it is in
 * none or an argument is out of range (*item is then 0); *item is the item
 * number of that occurrence. Occurrence 0 means the element's current one.
 * sm_ftog is sm_o_ftog with occurrence 0; sm_i_ftog and sm_n_ftog name the
 * field; sm_e_ftog takes an element of a named field. */
const char* sm_o_ftog(int field_number, int occurrence, int* item);
const char* sm_ftog(int field_number, int* item);
const char* sm_i_ftog(const char* name, int occurrence, int* item);
const char* sm_n_ftog(const char* name, int* item);
const char* sm_e_ftog(const char* name, int element, int* item);

#ifdef __cplusplus
}
#endif

#endif
