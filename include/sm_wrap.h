/* Word-wrapped text access: reading, measuring and writing the text of a
 * word-wrapped field as a whole or from a character offset, independent of
 * how it is broken into lines. */
#ifndef SM_WRAP_H
#define SM_WRAP_H

#ifdef __cplusplus
extern "C" {
#endif

/* The text from the start of occurrence 1 (sm_o_/sm_i_: of that occurrence's
 * line), at most size - 1 characters, NUL-terminated; the count. */
int sm_gwrap(char* buffer, int field_number, int size);
int sm_o_gwrap(char* buffer, int field_number, int occurrence, int size);
int sm_n_gwrap(char* buffer, const char* name, int size);
int sm_i_gwrap(char* buffer, const char* name, int occurrence, int size);
/* sm_pwrap: the field cleared, the text (without trailing blanks) written from
 * the start; 0 when characters were written, -1 otherwise. sm_n_pwrap the
 * same, returning the count. sm_o_/sm_i_: written from the start of that
 * occurrence's line without clearing; the count. */
int sm_pwrap(int field_number, const char* text);
int sm_n_pwrap(const char* name, const char* text);
int sm_o_pwrap(int field_number, int occurrence, const char* text);
int sm_i_pwrap(const char* name, int occurrence, const char* text);
/* At most size - 1 characters from the offset (negative: the start of
 * occurrence 1), NUL-terminated; the count. */
int sm_ww_read(int field_number, char* buffer, int size, int offset);
int sm_n_ww_read(const char* name, char* buffer, int size, int offset);
/* Total length of the text; -1 for an item that is not word-wrapped. */
int sm_ww_length(int field_number);
int sm_n_ww_length(const char* name);
/* Writes the whole text at the offset (negative: the start of occurrence 1);
 * the number of characters written. */
int sm_ww_write(int field_number, const char* text, int offset);
int sm_n_ww_write(const char* name, const char* text, int offset);

#ifdef __cplusplus
}
#endif

#endif
