/* Checks, tabbing and positioning within fields: the exported functions. */
#ifndef SM_CHECKS_H
#define SM_CHECKS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Check digit of a field value. text null: the text of field_number's
 * occurrence is read. Digits are weighted from the right (non-digits skipped):
 * modulus 10 by 1, 2, 1, 2 ... with the digits of each product added (the Luhn
 * rule), modulus 11 by 1 to 7, then 2 to 7 repeating, each product modulo 11.
 * The value is valid when it has at least min_digits digits and the weighted sum
 * is 0 modulo the modulus; other moduli always pass. Returns 0 valid; -1 invalid
 * (with message SM_TOO_FEW_DIGITS or SM_CKDIGIT and the cursor on the occurrence
 * when field_number is not 0); -2 when no text was given and the occurrence
 * cannot be read. */
int sm_ckdigit(int field_number, const char* text, int occurrence, int modulus, int min_digits);

/* Moves the cursor to the next field that can take it, as the TAB key does.
 * The result of the cursor move (0), or -1 when no field can take it. */
int sm_tab(void);
/* Moves the cursor to the first field after the end of the cursor's line, as
 * the NL key does (home from the screen's last line). 0, or the result of the
 * move. */
int sm_nl(void);

/* Puts the cursor on field field_number at character offset `offset` of its
 * data (clamped to the field; a shifting field shifts to show it). 0, or -1 for
 * a bad field number. */
int sm_off_gofield(int field_number, int offset);
int sm_n_off_gofield(const char* name, int offset);
int sm_e_off_gofield(const char* name, int element, int offset);
int sm_o_off_gofield(int field_number, int occurrence, int offset);
int sm_i_off_gofield(const char* name, int occurrence, int offset);

#ifdef __cplusplus
}
#endif

#endif
