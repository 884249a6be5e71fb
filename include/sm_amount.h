/* Numbers and amounts in fields: number texts put through a field's amount
 * edit, amount formatting removed again, and doubles formatted for a field.
 *
 * Each family comes in the variants of the field functions (sm_field.h): plain
 * by field number, sm_o_ by number and occurrence, sm_n_ by reference text,
 * sm_e_ by name and element, sm_i_ by name and occurrence; an element or
 * occurrence of 0 means that none is given. */
#ifndef SM_AMOUNT_H
#define SM_AMOUNT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Decimal places "as many as the value needs": trailing zeros are dropped, and
 * the decimal character too when no decimals remain. The default of option
 * DECIMAL_PLACES. */
enum { PLACES_VARIABLE = 257 };

/* Puts a plain number text into the item: laid out by its amount edit when it
 * has one, else with the configured decimal character. 0; -2 when the amount
 * does not fit the field (the plain number is put instead); -1 when the item
 * does not resolve or refuses the value. The text is not changed. */
int sm_amt_format(int field_number, const char* text);
int sm_o_amt_format(int field_number, int occurrence, const char* text);
int sm_n_amt_format(const char* name, const char* text);
int sm_e_amt_format(const char* name, int element, const char* text);
int sm_i_amt_format(const char* name, int occurrence, const char* text);

/* Removes the item's amount formatting from text, in place, and returns text;
 * for a null text, from a copy of the item's value in a temporary buffer of the
 * runtime (valid until ten more temporary results have been made). Null when
 * the item does not resolve. */
char* sm_strip_amt_ptr(int field_number, char* text);
char* sm_o_strip_amt_ptr(int field_number, int occurrence, char* text);
char* sm_n_strip_amt_ptr(const char* name, char* text);
char* sm_e_strip_amt_ptr(const char* name, int element, char* text);
char* sm_i_strip_amt_ptr(const char* name, int occurrence, char* text);

/* Puts a double into the item, formatted by a printf format of one double
 * conversion (e, E, f, F, g, G), by "%t" width [. places] (truncating), or, for
 * a null format, in the general form; with the decimal places of the field's
 * type, of a scale, or of option DECIMAL_PLACES; then laid out by the field's
 * amount edit. The put result (0, -1 when the item does not resolve or refuses
 * the value), or 254 when the amount edit could not lay the value out (the
 * unformatted text is put). */
int sm_dtofield(int field_number, double value, const char* format);
int sm_o_dtofield(int field_number, int occurrence, double value, const char* format);
int sm_n_dtofield(const char* name, double value, const char* format);
int sm_e_dtofield(const char* name, int element, double value, const char* format);
int sm_i_dtofield(const char* name, int occurrence, double value, const char* format);

#ifdef __cplusplus
}
#endif

#endif
