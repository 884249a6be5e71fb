/* Dates and times formatted by a date-time edit.
 *
 * An edit is a clock flag ('y' the 12-hour clock, 'n' the 24-hour clock)
 * followed by a format of literal characters and "%"-tokens, for example
 * "n%0m/%0d/%4y %0h:%0M". Both functions return a temporary buffer of the
 * runtime (one of ten rotating 256-byte buffers): it stays valid until ten more
 * temporary results have been made, so callers copy what they keep. */
#ifndef SM_DATE_H
#define SM_DATE_H

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The current local date and time formatted by edit. */
char* sm_sdtime(const char* edit);
/* The broken-down time (its first nine members: second, minute, hour, day of
 * month, month 0-11, year less 1900, weekday, day of year, daylight flag)
 * formatted by edit. A null time formats a record with every part unset. */
char* sm_udtime(const struct tm* time, const char* edit);

#ifdef __cplusplus
}
#endif

#endif
