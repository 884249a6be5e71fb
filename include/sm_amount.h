/* Numbers and amounts: constants of the interface that formats doubles for
 * fields (sm_dtofield and its variants). */
#ifndef SM_AMOUNT_H
#define SM_AMOUNT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Decimal places "as many as the value needs": trailing zeros are dropped, and
 * the decimal character too when no decimals remain. The default of option
 * DECIMAL_PLACES. */
enum { PLACES_VARIABLE = 257 };

#ifdef __cplusplus
}
#endif

#endif
