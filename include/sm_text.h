/* Character classes of the runtime.
 *
 * Letters and case follow the character set of the current C locale, the
 * system's single-byte code page; digits, punctuation and control characters are
 * those of the C library's classification. Each function looks only at the low
 * byte of its argument. */
#ifndef SM_TEXT_H
#define SM_TEXT_H

#ifdef __cplusplus
extern "C" {
#endif

int sm_isalpha(int c);  /* non-zero for a letter */
int sm_isupper(int c);  /* non-zero for an upper-case letter */
int sm_islower(int c);  /* non-zero for a lower-case letter */
int sm_isalnum(int c);  /* non-zero for a letter or digit */
int sm_ispunct(int c);  /* non-zero for punctuation */
int sm_iscntrl(int c);  /* non-zero for a control character */
int sm_tolower(int c);  /* the lower-case form, 0..255 */
int sm_toupper(int c);  /* the upper-case form, 0..255 */

#ifdef __cplusplus
}
#endif

#endif
