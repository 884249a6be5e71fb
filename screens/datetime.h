// Dates and times: the date-time edits of fields, formatting and parsing by an
// edit, the validity checks, and the day numbers used for date arithmetic.
//
// A date-time edit is a short text: its first character chooses the clock ('y'
// the 12-hour clock with AM/PM, 'n' the 24-hour clock), the rest is a format of
// literal characters, "%%" for a percent sign, and "%"-tokens (a "%", any
// non-letters, then a letter):
//
//   index token  formatted as                 index token  formatted as
//   0     4y     year, 4 digits               13    p      AM/PM word
//   1     2y     year % 100, 2 digits         14    3d     short weekday name
//   2     m      month 1-12                   15    *d     long weekday name
//   3     0m     month, 2 digits              16    3m     short month name
//   4     d      day of month                 17    *m     long month name
//   5     0d     day, 2 digits                18-27 0f-9f  the application's default
//   6     h      hour                                      formats 0 to 9
//   7     0h     hour, 2 digits               28    .d     weekday number 1-7
//   8     M      minute                                    (Sunday 1)
//   9     0M     minute, 2 digits
//   10    s      second
//   11    0s     second, 2 digits
//   12    +d     day of year 1-366, 3 digits
//
// Before use the tokens "0f" to "9f" are replaced by the texts of messages
// SM_0DEF_DTIME to SM_9DEF_DTIME, unknown tokens are dropped and the result is cut
// at 255 characters. Names and AM/PM words come from the message table.
//
// Every operation works on one broken-down date and time per process, the
// working record. Not reentrant: a caller that needs two dates at once copies the
// record between calls.
#pragma once

#include <cstdint>

// ---- Messages ----------------------------------------------------------------

constexpr int SM_SYSDATE = 32807;  // entry of a system date-time field does not fit
constexpr int SM_DATFRM = 32808;   // entry does not fit the edit
constexpr int SM_DATCLR = 32809;   // system date-time field: date or time out of range
constexpr int SM_DATINV = 32810;   // date or time out of range
constexpr int SM_DAYA1 = 32815;    // short weekday names, Sunday first; SM_DAYL1 follows
constexpr int SM_DAYL1 = 32822;    // long weekday names
constexpr int SM_MONA1 = 32939;    // short month names, January first; SM_MONL1 follows
constexpr int SM_MONL1 = 32951;    // long month names
constexpr int SM_AM = 32963;
constexpr int SM_PM = 32964;
constexpr int SM_0DEF_DTIME = 32965;  // the ten default formats, 0 to 9

// ---- Tokens ------------------------------------------------------------------

constexpr int DT_TOKEN_COUNT = 29;
enum DtToken {
    DT_YEAR4 = 0, DT_YEAR2, DT_MONTH, DT_MONTH2, DT_DAY, DT_DAY2, DT_HOUR, DT_HOUR2,
    DT_MINUTE, DT_MINUTE2, DT_SECOND, DT_SECOND2, DT_YEARDAY, DT_AMPM,
    DT_WEEKDAY_SHORT, DT_WEEKDAY_LONG, DT_MONTH_SHORT, DT_MONTH_LONG,
    DT_DEFAULT_FIRST = 18, DT_DEFAULT_LAST = 27, DT_WEEKDAY_NUMBER = 28,
};

// The token texts in table order, ended by null (a word table for tok_lookup).
extern const char* const dt_tokens[DT_TOKEN_COUNT + 1];

// Longest format, after expansion, and longest formatted text.
constexpr int DT_TEXT_MAX = 255;

// ---- The working record ------------------------------------------------------

// The broken-down date and time, laid out as the C library's struct tm begins: nine
// 32-bit integers in this order. A part that is unset holds DT_UNSET; an unset
// year holds DT_YEAR_UNSET (so that year + 1900 is -100).
struct DateTimeWork {
    int32_t second;   // 0-59
    int32_t minute;   // 0-59
    int32_t hour;     // 0-23
    int32_t day;      // day of month, 1-31
    int32_t month;    // 0-11
    int32_t year;     // year less 1900
    int32_t weekday;  // 0-6, 0 = Sunday
    int32_t yearday;  // 0-365
    int32_t dst;      // daylight-saving flag
};
constexpr int32_t DT_UNSET = -2;
constexpr int32_t DT_YEAR_UNSET = -2000;

// The process's working record.
DateTimeWork* dt_work();
// Sets every part of the working record to unset.
void dt_work_reset();

// ---- Formatting and parsing ----------------------------------------------------

// The working record formatted by edit, at most DT_TEXT_MAX characters, in a
// temporary buffer (valid until ten more temporary results have been made). An
// unset numeric part prints as 0, unset names as the empty text. A null edit
// gives the empty text.
char* dt_format(const char* edit);

// Resets the working record, then parses text by edit into it. 0 when the text
// fits the edit, -1 when not. Ranges are not checked here (dt_check_date,
// dt_check_time).
int dt_parse(const char* edit, const char* text);

// 0 when the set date parts of the working record are valid, -1 when not.
int dt_check_date();
// 0 when the set time parts are valid; -12 hour above 23, -13 minute of 60 or
// more, -14 second of 60 or more.
int dt_check_time();

// The working record's date and time, taken as local time, in seconds since
// 1970; -1 when its year, month or day is not set or the time cannot be had.
int64_t dt_work_seconds();

// ---- Day numbers -------------------------------------------------------------

// Days since 1 January 1753 (day 0, a Monday) of a record's date: from the day of
// year when it is set, else from month and day. -1 when the year is unset, when
// neither the day of year nor both month and day are set, when the month is out
// of range, or for a date before 1753.
long dt_day_number(const DateTimeWork* record);
// Sets the working record to the date of day number n, with the time 00:00:00 and
// its day of year and weekday. Numbers before day 0 give dates before 1753, which
// dt_check_date refuses.
void dt_from_day_number(long n);
// Moves the working record's date by n days, keeping its time; nothing happens
// when it has no day number.
void dt_shift_days(long n);

// ---- Field entries -------------------------------------------------------------

// The check of a date-time field's entry, without the field: parses text by edit
// and checks the date and time. Returns 0 when accepted, with *formatted (when not
// null) set to the entry formatted by the edit in a temporary buffer; -1 when the
// text does not fit the edit, with *message SM_DATFRM (SM_SYSDATE for a system
// date-time edit); -2 when the date or time is out of range, with *message
// SM_DATINV (SM_DATCLR for a system date-time edit). The field layer moves the
// cursor, shows the message and puts the formatted text.
int dt_entry_check(const char* text, const char* edit, bool system_edit, int* message,
                   const char** formatted);

// ---- Application flags -----------------------------------------------------------

// Bits of the application's second option word (screens/appoptions.h) that
// dates and amounts read, set through the application's option properties.
enum AppFlag : unsigned {
    APP_NO_TIME_00_00_00 = 0x2000000,        // midnight is written as 24:00 of the day before
    APP_VEL450_DATE_VALIDATION = 0x10000000,  // parsing ignores what follows the last token
    APP_VEL4_DECIMAL_HANDLING = 0x20000000,   // stripping never falls back to the locale point
};
bool app_flag(AppFlag flag);
void app_flag_set(AppFlag flag, bool on);

// The bit of the same word that the local-data-block ring trim reads.
enum AppCompatFlag : unsigned {
    APP_COMPAT_SCROLLING_MERGE = 0x1,  // a block fetch sizes a scrolling ring by every array of it
};
bool app_compat_flag(AppCompatFlag flag);
void app_compat_flag_set(AppCompatFlag flag, bool on);
