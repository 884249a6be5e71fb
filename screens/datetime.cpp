// Dates and times: formatting and parsing the working record by a date-time edit,
// the checks of its parts, and day numbers; see datetime.h.
//
// Day numbers count days since 1 January 1753 in the Gregorian calendar. The
// number of 1 January of year 1900 + y (y at least -147) is
//   (y + 299) / 400 + 365 y + (y + 147) / 4 - (y + 199) / 100 + 53655,
// to which the day of the year is added. Converting back uses the civil-calendar
// algorithm over days since 1970, offset to the runtime's epoch.
#include "screens/datetime.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "foundation/textscan.h"
#include "foundation/textutil.h"
#include "screens/appoptions.h"
#include "screens/bits.h"
#include "screens/options.h"
#include "sm_date.h"
#include "sm_msgs.h"

// Converts between text, a broken-down date and time, and day numbers, all through one shared
// working record. An edit's format is expanded into a list of literals and tokens, which drives
// both the reading of an entry and the writing of a text. A token's position in this table is its
// number, so the order must match the DT_ constants. The entry check chains parsing, range checks
// and formatting, each step working on what the one before left in the record. Another parse or
// exported formatter call overwrites that record.
const char* const dt_tokens[DT_TOKEN_COUNT + 1] = {
    "4y", "2y", "m",  "0m", "d",  "0d", "h",  "0h", "M",  "0M", "s",  "0s", "+d", "p", "3d",
    "*d", "3m", "*m", "0f", "1f", "2f", "3f", "4f", "5f", "6f", "7f", "8f", "9f", ".d", nullptr,
};

namespace {

// Parts are kept as in struct tm: month and day of year count from 0, weekday 0 is Sunday, and the
// year is an offset from 1900. Years before 1900 are therefore negative, down to -147 for 1753,
// and year has its own unset value.
DateTimeWork g_work = {DT_UNSET, DT_UNSET, DT_UNSET, DT_UNSET, DT_UNSET,
                       DT_YEAR_UNSET, DT_UNSET, DT_UNSET, DT_UNSET};

// February has 29 days here because the year may be unknown; dt_check_date refuses 29 February
// separately once a year is set.
constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month in a common year; year_day_of adds the leap day.
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kFirstYear = 1753;
constexpr long kYearOffset = 1900;
// Day numbers far outside any calendar use are clamped, so that the year of a
// converted date always fits the record.
constexpr long kDayNumberLimit = 1000000000L;

bool is_leap(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
bool datetime_is_letter(char c) { return sm_isalpha(static_cast<unsigned char>(c)) != 0; }

// Days since 1 January 1970 of a Gregorian date (month 1-12).
constexpr long days_from_civil(long y, long m, long d) {
    // The year is taken to begin in March, so January and February belong to the year before and a
    // leap day is the last day of its year.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted by 399 to round down to the
    // 400-year era.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before the month: 0 for March,
    // 31 for April, 61 for May.
    const long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
// This is -79257, the distance from 1 January 1970 back to 1 January 1753.
constexpr long kEpochOffset = days_from_civil(kFirstYear, 1, 1);
// Holds the civil-calendar conversion to the closed formula: january_first(0) is also 0 + 0 + 36 -
// 1 + 53655 = 53690.
static_assert(days_from_civil(1900, 1, 1) - kEpochOffset == 53690);

struct CivilDate {
    long year;
    int month;  // 1-12
    int day;
};

CivilDate civil_from_days(long z) {
    // Undoes days_from_civil step by step. For 1 January 1900 z is -25567: after the shift 693901,
    // era 4, day of era 109513, year of era 299, day of year 306, March-based month 10. That gives
    // day 1, month 1 and, with the January correction, year 1900.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The divisions take out the leap days passed so far, so that dividing by 365 gives whole
    // years even on the last day of a leap year.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), static_cast<int>(m), static_cast<int>(d)};
}

// Day number of 1 January of year 1900 + y; y at least -147.
long january_first(long y) { return (y + 299) / 400 + 365 * y + (y + 147) / 4 - (y + 199) / 100 + 53655; }

// Day of year (0-365) of a month (0-11) and day.
long year_day_of(long year, int month, long day) {
    // Takes the full year, not the offset from 1900, and a month already checked to be 0-11, since
    // it indexes the table. 1 March 2024 gives 59 + 1 - 1 + 1 = 60.
    return kDaysBefore[month] + day - 1 + (month >= 2 && is_leap(year) ? 1 : 0);
}

bool is_set(int32_t part) { return part != DT_UNSET; }
bool year_set(const DateTimeWork& w) { return w.year != DT_YEAR_UNSET; }

// ---- Formats ---------------------------------------------------------------------

// One piece of an expanded format: a literal character, or a token of the table.
struct FormatItem {
    int token;     // -1 for a literal
    char literal;  // the character of a literal ('%' for "%%")
};

// Relies on the numeric tokens from DT_YEAR4 to DT_YEARDAY having consecutive numbers. Parsing
// uses the answer to decide whether to skip ahead to a digit or to a letter.
bool is_numeric_token(int t) { return (t >= DT_YEAR4 && t <= DT_YEARDAY) || t == DT_WEEKDAY_NUMBER; }

// Expands the default-format tokens, drops unknown ones and cuts the result at
// DT_TEXT_MAX characters.
std::string expand_format(const char* format) {
    std::string out;
    int length = 0;
    for (const char* t = tok_next(format, &length); t != nullptr; t = tok_next(nullptr, &length)) {
        // A length of 0 marks a literal character. A percent sign is doubled again because
        // format_items scans the result a second time.
        if (length == 0) {
            if (*t == '%') {
                out += "%%";
            } else {
                out += *t;
            }
        } else {
            const int index = tok_lookup(dt_tokens, t, length);
            if (index >= DT_DEFAULT_FIRST && index <= DT_DEFAULT_LAST) {
                // The message text of a default format is itself a format, so it is inserted
                // unscanned and its tokens are recognised by the second scan.
                out += sm_msg_get(SM_0DEF_DTIME + index - DT_DEFAULT_FIRST);
            } else if (index >= 0) {
                out += '%';
                out.append(t, static_cast<size_t>(length));
            }
        }
        if (out.size() >= static_cast<size_t>(DT_TEXT_MAX)) {
            out.resize(DT_TEXT_MAX);
            break;
        }
    }
    return out;
}

// The expanded format of an edit's format part as items. Tokens that the table
// does not hold, and default-format tokens left inside a default format's text,
// stand for nothing and are left out.
std::vector<FormatItem> format_items(const char* format) {
    // The expansion finishes its own scan before the next one starts; both continue with
    // tok_next(nullptr), so the two loops must not be interleaved.
    const std::string expanded = expand_format(format);
    std::vector<FormatItem> items;
    int length = 0;
    for (const char* t = tok_next(expanded.c_str(), &length); t != nullptr; t = tok_next(nullptr, &length)) {
        if (length == 0) {
            items.push_back({-1, *t});
            continue;
        }
        const int index = tok_lookup(dt_tokens, t, length);
        // Default tokens are expanded one level deep, so a default text that names another default
        // cannot lead to endless expansion.
        if (index < 0 || (index >= DT_DEFAULT_FIRST && index <= DT_DEFAULT_LAST)) continue;
        items.push_back({index, 0});
    }
    return items;
}

// ---- Formatting ------------------------------------------------------------------

void append_number(std::string& out, long value, int width) {
    // Negative values print as 0. Width 0 adds no padding: 7 gives "07" with width 2 and "7" with
    // width 0.
    if (value < 0) value = 0;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*ld", width, value);
    out += digits;
}

// The weekday of a record, computed from its date when it is not set; -1 when
// neither is known.
int weekday_of(const DateTimeWork& w) {
    if (w.weekday >= 0 && w.weekday <= 6) return w.weekday;
    const long n = dt_day_number(&w);
    // Day 0, 1 January 1753, was a Monday, hence the + 1 to make Sunday 0. For 1 January 2024,
    // (98980 + 1) % 7 is 1, a Monday.
    return n >= 0 ? static_cast<int>((n + 1) % 7) : -1;
}

std::string render(const DateTimeWork& w, bool twelve_hour, const std::vector<FormatItem>& items) {
    std::string out;
    for (const FormatItem& item : items) {
        switch (item.token) {
        case -1:
            out += item.literal;
            break;
        case DT_YEAR4:
            append_number(out, static_cast<long>(w.year) + kYearOffset, 4);
            break;
        case DT_YEAR2: {
            const long year = static_cast<long>(w.year) + kYearOffset;
            append_number(out, year < 0 ? 0 : year % 100, 2);
            break;
        }
        case DT_MONTH:
        case DT_MONTH2:
            append_number(out, w.month < 0 ? 0 : static_cast<long>(w.month) + 1, item.token == DT_MONTH2 ? 2 : 0);
            break;
        case DT_DAY:
        case DT_DAY2:
            append_number(out, w.day, item.token == DT_DAY2 ? 2 : 0);
            break;
        case DT_HOUR:
        case DT_HOUR2: {
            long hour = w.hour < 0 ? 0 : w.hour;
            // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
            if (twelve_hour && w.hour >= 0) hour = hour % 12 == 0 ? 12 : hour % 12;
            append_number(out, hour, item.token == DT_HOUR2 ? 2 : 0);
            break;
        }
        case DT_MINUTE:
        case DT_MINUTE2:
            append_number(out, w.minute, item.token == DT_MINUTE2 ? 2 : 0);
            break;
        case DT_SECOND:
        case DT_SECOND2:
            append_number(out, w.second, item.token == DT_SECOND2 ? 2 : 0);
            break;
        case DT_YEARDAY:
            append_number(out, w.yearday < 0 ? 0 : static_cast<long>(w.yearday) + 1, 3);
            break;
        case DT_AMPM:
            out += sm_msg_get(w.hour >= 12 ? SM_PM : SM_AM);
            break;
        case DT_WEEKDAY_SHORT:
        case DT_WEEKDAY_LONG: {
            const int weekday = weekday_of(w);
            // The seven names are consecutive messages starting with Sunday. An unknown weekday
            // adds no text.
            if (weekday >= 0) out += sm_msg_get((item.token == DT_WEEKDAY_SHORT ? SM_DAYA1 : SM_DAYL1) + weekday);
            break;
        }
        case DT_MONTH_SHORT:
        case DT_MONTH_LONG:
            if (w.month >= 0 && w.month <= 11)
                out += sm_msg_get((item.token == DT_MONTH_SHORT ? SM_MONA1 : SM_MONL1) + w.month);
            break;
        case DT_WEEKDAY_NUMBER: {
            const int weekday = weekday_of(w);
            // Shown as 1 to 7 with Sunday as 1; an unknown weekday also gives 1.
            append_number(out, weekday >= 0 ? weekday + 1 : 1, 0);
            break;
        }
        default:
            break;
        }
        // This test stands outside the switch, so its break ends the loop over the items.
        if (out.size() >= static_cast<size_t>(DT_TEXT_MAX)) {
            out.resize(DT_TEXT_MAX);
            break;
        }
    }
    return out;
}

// The caller does not own the result: it lies in a buffer from fld_tmp_buffer and should be copied
// before more such buffers are asked for.
char* into_temporary(const std::string& text) {
    char* buffer = fld_tmp_buffer();
    const size_t n = text.size() < static_cast<size_t>(DT_TEXT_MAX) ? text.size() : DT_TEXT_MAX;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

bool zero_or_unset(int32_t part) { return part == 0 || part == DT_UNSET; }

// ---- Parsing ---------------------------------------------------------------------

// Reads a numeric token's value at *p into the working record. False when the
// text does not fit.
bool parse_number(int token, bool last_item, const char** p) {
    const char* s = *p;
    if (token == DT_YEAR4 || token == DT_YEAR2) {
        // A year needs exactly two or four digits; a third digit without a fourth is refused.
        if (!txt_is_digit(s[0]) || !txt_is_digit(s[1])) return false;
        long year = (s[0] - '0') * 10 + (s[1] - '0');
        s += 2;
        // A two-digit token takes four digits only as the last item, because otherwise the next
        // digits may belong to the following token.
        if ((token == DT_YEAR4 || last_item) && txt_is_digit(s[0])) {
            if (!txt_is_digit(s[1])) return false;
            year = year * 100 + (s[0] - '0') * 10 + (s[1] - '0');
            s += 2;
        } else {
            // With a century break of 50, "49" becomes 2049 and "50" becomes 1950. A four-digit
            // token given two digits follows the same rule.
            year += year < opt_get(DA_CENTBREAK) ? 2000 : 1900;
        }
        g_work.year = static_cast<int32_t>(year - kYearOffset);
        *p = s;
        return true;
    }
    // The caller has already moved to a digit. At most two digits are taken, three for the day of
    // year, so "0131" fills month and day without a separator. Ranges are left to dt_check_date
    // and dt_check_time.
    int value = *s++ - '0';
    if (txt_is_digit(*s)) {
        value = value * 10 + (*s++ - '0');
        if (token == DT_YEARDAY && txt_is_digit(*s)) value = value * 10 + (*s++ - '0');
    }
    switch (token) {
    case DT_MONTH: case DT_MONTH2: g_work.month = value - 1; break;
    case DT_DAY: case DT_DAY2: g_work.day = value; break;
    case DT_HOUR: case DT_HOUR2: g_work.hour = value; break;
    case DT_MINUTE: case DT_MINUTE2: g_work.minute = value; break;
    case DT_SECOND: case DT_SECOND2: g_work.second = value; break;
    case DT_YEARDAY: g_work.yearday = value - 1; break;
    case DT_WEEKDAY_NUMBER: g_work.weekday = value - 1; break;
    default: break;
    }
    *p = s;
    return true;
}

// Compares the text caselessly with the candidates first_message + count - 1 down to
// first_message, each over the shorter of the two lengths. The index of the first
// that matches, with *matched its length; -1 when none does.
int match_name(const char* text, int first_message, int count, size_t* matched) {
    const size_t text_length = std::strlen(text);
    // Going downwards tries the long names, which follow the short ones, first, so a full name is
    // consumed whole: "June 5" matches "June" and not just "Jun". Comparing over the shorter
    // length also lets an entry that ends early match, such as "Septem".
    for (int i = count - 1; i >= 0; --i) {
        const char* candidate = sm_msg_get(first_message + i);
        const size_t candidate_length = std::strlen(candidate);
        const size_t n = text_length < candidate_length ? text_length : candidate_length;
        if (n == 0) continue;
        if (txt_strnicmp(text, candidate, static_cast<int>(n)) == 0) {
            *matched = n;
            return i;
        }
    }
    return -1;
}

// Reads a name token at *p (letters only; the caller skipped to the first letter).
// *pm is set when the PM word matched. False when the text runs out.
bool parse_name(int token, const char** p, bool* pm) {
    const char* s = *p;
    for (;;) {
        while (*s != '\0' && !datetime_is_letter(*s)) ++s;
        if (*s == '\0') return false;
        const bool calendar_name = token != DT_AMPM;
        if (calendar_name && std::strlen(s) < 2) break;  // nothing stored
        size_t matched = 0;
        int index = -1;
        if (token == DT_AMPM) {
            index = match_name(s, SM_AM, 2, &matched);
            // Index 1 is the PM word, the message after SM_AM.
            if (index >= 0) *pm = index == 1;
        } else if (token == DT_WEEKDAY_SHORT || token == DT_WEEKDAY_LONG) {
            index = match_name(s, SM_DAYA1, 14, &matched);
            // The 14 candidates are seven short names and then seven long ones, so the remainder
            // by 7 is the weekday in either form.
            if (index >= 0) g_work.weekday = index % 7;
        } else {
            index = match_name(s, SM_MONA1, 24, &matched);
            // Twelve short names come before twelve long ones: "June" is found at 17, and 17 % 12
            // gives month 5.
            if (index >= 0) g_work.month = index % 12;
        }
        if (index >= 0) {
            s += matched;
            break;
        }
        ++s;  // a letter that matches nothing
    }
    *p = s;
    return true;
}

}  // namespace

// ---- Working record ----------------------------------------------------------------

DateTimeWork* dt_work() { return &g_work; }

// Parsing starts with this, so parts that the edit does not mention stay unset and the checks pass
// over them.
void dt_work_reset() {
    g_work = {DT_UNSET, DT_UNSET, DT_UNSET, DT_UNSET, DT_UNSET, DT_YEAR_UNSET, DT_UNSET, DT_UNSET, DT_UNSET};
}

char* dt_format(const char* edit) {
    if (edit == nullptr) return fld_tmp_buffer();
    // The first character of an edit selects the clock, "y" for twelve hours; the format begins
    // after it.
    const bool twelve_hour = edit[0] == 'y';
    const std::vector<FormatItem> items = format_items(edit[0] != '\0' ? edit + 1 : edit);
    // Midnight shown as 24:00 of the day before: the record is changed for the
    // time of the formatting only.
    const DateTimeWork saved = g_work;
    // Applies to 24-hour edits alone, and unset minutes or seconds count as zero.
    const bool as_day_end = !twelve_hour && app_flag(APP_NO_TIME_00_00_00) && g_work.hour == 0 &&
                            zero_or_unset(g_work.minute) && zero_or_unset(g_work.second);
    if (as_day_end) {
        // The shift keeps the time of day, so the hour is set afterwards: 1 March 2024 00:00 is
        // shown as 29 February 2024 24:00. With an incomplete date the day stays as it is and the
        // hour alone changes.
        dt_shift_days(-1);
        g_work.hour = 24;
    }
    const std::string text = render(g_work, twelve_hour, items);
    if (as_day_end) g_work = saved;
    return into_temporary(text);
}

int dt_parse(const char* edit, const char* text) {
    // The record is cleared even when the call then fails, and a failure further on leaves the
    // parts read up to there.
    dt_work_reset();
    if (edit == nullptr || text == nullptr) return -1;
    bool twelve_hour = false;
    if (*edit == 'y') {
        twelve_hour = true;
        ++edit;
    } else if (*edit == 'n') {
        ++edit;
    }
    const std::vector<FormatItem> items = format_items(edit);
    const char* p = text;
    bool need_separator = false;
    bool pm = false;
    for (size_t k = 0; k < items.size(); ++k) {
        const int token = items[k].token;
        if (token < 0) {
            // Literals are not compared with the text. They demand at least one skipped character
            // before the next token, so an edit with slashes also accepts "1-2-2024".
            need_separator = true;
            continue;
        }
        const bool numeric = is_numeric_token(token);
        int skipped = 0;
        while (*p != '\0' && (numeric ? !txt_is_digit(*p) : !datetime_is_letter(*p))) {
            ++p;
            ++skipped;
        }
        if (need_separator && skipped == 0) return -1;
        need_separator = false;
        if (*p == '\0') return -1;
        const bool ok = numeric ? parse_number(token, k + 1 == items.size(), &p) : parse_name(token, &p, &pm);
        if (!ok) return -1;
    }
    // With this flag on, whatever follows the last token is ignored. Otherwise a closing literal
    // needs at least one non-digit, and after it only blanks may remain.
    if (!app_flag(APP_VEL450_DATE_VALIDATION)) {
        if (!items.empty() && items.back().token < 0) {
            int skipped = 0;
            while (*p != '\0' && !txt_is_digit(*p)) {
                ++p;
                ++skipped;
            }
            if (skipped == 0) return -1;
        }
        while (*p == ' ') ++p;
        if (*p != '\0') return -1;
    }
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13; without a PM word the hour counts as
    // AM. An entry of 13 PM gives 25, which dt_check_time refuses.
    if (twelve_hour && is_set(g_work.hour)) {
        if (!pm) {
            if (g_work.hour == 12) g_work.hour = 0;
        } else if (g_work.hour != 12) {
            g_work.hour += 12;
        }
    }
    // The reverse of the midnight step in dt_format: 31 December 2023 24:00 becomes 1 January 2024
    // 00:00. Without the flag the 24 stays and dt_check_time refuses it.
    if (app_flag(APP_NO_TIME_00_00_00) && g_work.hour == 24 && zero_or_unset(g_work.minute) &&
        zero_or_unset(g_work.second)) {
        g_work.hour = 0;
        dt_shift_days(1);
    }
    return 0;
}

// ---- Checks ------------------------------------------------------------------------

int dt_check_date() {
    const DateTimeWork& w = g_work;
    if (year_set(w) && static_cast<long>(w.year) + kYearOffset < kFirstYear) return -1;
    // The month has to be checked before the day, because it indexes the table of month lengths
    // below.
    if (is_set(w.month) && (w.month < 0 || w.month > 11)) return -1;
    if (is_set(w.day)) {
        const int longest = is_set(w.month) ? kMonthDays[w.month] : 31;
        if (w.day < 1 || w.day > longest) return -1;
    }
    if (is_set(w.weekday) && (w.weekday < 0 || w.weekday > 6)) return -1;
    if (is_set(w.yearday) && (w.yearday < 0 || w.yearday > 365)) return -1;
    // Leap days and the agreement between parts can be judged only with a year, so without one the
    // check ends here.
    if (!year_set(w)) return 0;
    const long year = static_cast<long>(w.year) + kYearOffset;
    const bool leap = is_leap(year);
    const bool month_and_day = is_set(w.month) && is_set(w.day);
    if (month_and_day && w.month == 1 && w.day == 29 && !leap) return -1;
    // The day of year counts from 0, so 365 is the 366th day and exists in leap years alone.
    if (w.yearday == 365 && !leap) return -1;
    if (month_and_day) {
        const long year_day = year_day_of(year, w.month, w.day);
        // Weekday and day of year must agree with the date when the entry gives them as well; 1
        // January 2024 passes only with weekday 1.
        if (is_set(w.weekday) && (january_first(w.year) + year_day + 1) % 7 != w.weekday) return -1;
        if (is_set(w.yearday) && w.yearday != year_day) return -1;
    }
    return 0;
}

int dt_check_time() {
    // Each part has its own code, though dt_entry_check treats them alike.
    if (is_set(g_work.hour) && g_work.hour > 23) return -12;
    if (is_set(g_work.minute) && g_work.minute >= 60) return -13;
    if (is_set(g_work.second) && g_work.second >= 60) return -14;
    return 0;
}

// ---- Day numbers -------------------------------------------------------------------

long dt_day_number(const DateTimeWork* record) {
    if (record == nullptr || !year_set(*record)) return -1;
    const long y = record->year;
    if (y + kYearOffset < kFirstYear) return -1;
    long n = 0;
    // A set day of year decides alone, without a look at month and day. Code that changes those
    // two in a record must also unset or update yearday, or the old date is still returned.
    if (is_set(record->yearday)) {
        n = january_first(y) + record->yearday;
    } else {
        if (!is_set(record->month) || !is_set(record->day)) return -1;
        if (record->month < 0 || record->month > 11) return -1;
        n = january_first(y) + year_day_of(y + kYearOffset, record->month, record->day);
    }
    return n >= 0 ? n : -1;
}

void dt_from_day_number(long n) {
    if (n > kDayNumberLimit) n = kDayNumberLimit;
    if (n < -kDayNumberLimit) n = -kDayNumberLimit;
    // All date parts are derived from the same number, so they agree with each other afterwards.
    const CivilDate date = civil_from_days(n + kEpochOffset);
    g_work.year = static_cast<int32_t>(date.year - kYearOffset);
    g_work.month = date.month - 1;
    g_work.day = date.day;
    g_work.yearday = static_cast<int32_t>(n + kEpochOffset - days_from_civil(date.year, 1, 1));
    // The second remainder handles days before 1753, where % gives a negative result: n = -3
    // yields -2, then 5, a Friday.
    g_work.weekday = static_cast<int32_t>(((n + 1) % 7 + 7) % 7);
    g_work.hour = 0;
    g_work.minute = 0;
    g_work.second = 0;
}

void dt_shift_days(long n) {
    const long day = dt_day_number(&g_work);
    // Without a complete date there is nothing to count from, and the record stays unchanged.
    if (day < 0) return;
    const DateTimeWork saved = g_work;
    dt_from_day_number(day + n);
    // The conversion set the time to midnight, so the time of day is put back.
    g_work.hour = saved.hour;
    g_work.minute = saved.minute;
    g_work.second = saved.second;
}

// ---- Field entries -------------------------------------------------------------------

int dt_entry_check(const char* text, const char* edit, bool system_edit, int* message, const char** formatted) {
    if (dt_parse(edit, text) != 0) {
        if (message != nullptr) *message = system_edit ? SM_SYSDATE : SM_DATFRM;
        return -1;
    }
    // Runs only on an entry that fitted the edit, which lets the caller tell a wrong layout (-1)
    // from an impossible date or time (-2).
    if (dt_check_date() != 0 || dt_check_time() != 0) {
        if (message != nullptr) *message = system_edit ? SM_DATCLR : SM_DATINV;
        return -2;
    }
    // Formatting from the record brings the entry into the edit's layout, for instance a two-digit
    // year into four digits. The result lies in a temporary buffer, and *formatted is set on
    // success only.
    const char* text_out = dt_format(edit);
    if (formatted != nullptr) *formatted = text_out;
    return 0;
}

// ---- Application flags -----------------------------------------------------------------

namespace {

}  // namespace

bool app_flag(AppFlag flag) { return (app_options(APP_OPTION_WORD_2) & flag) != 0; }

void app_flag_set(AppFlag flag, bool on) { app_options_set(APP_OPTION_WORD_2, flag, on); }

// These flags are bits of the same option word that app_flag reads.
bool app_compat_flag(AppCompatFlag flag) { return (app_options(APP_OPTION_WORD_2) & flag) != 0; }

void app_compat_flag_set(AppCompatFlag flag, bool on) { app_options_set(APP_OPTION_WORD_2, flag, on); }

// ---- Exported formatters -------------------------------------------------------------------

namespace {

void load_broken_down(const std::tm* time) {
    if (time == nullptr) {
        dt_work_reset();
        return;
    }
    // The values are assigned by position, so this relies on the field order of DateTimeWork. No
    // conversion is needed, as struct tm also counts months from 0 and years from 1900.
    g_work = {time->tm_sec, time->tm_min, time->tm_hour, time->tm_mday, time->tm_mon,
              time->tm_year, time->tm_wday, time->tm_yday, time->tm_isdst};
}

}  // namespace

int64_t dt_work_seconds() {
    const DateTimeWork& w = *dt_work();
    // Year, month and day are required, and the day of year is not consulted; unset time parts
    // count as 0.
    if (w.year == DT_YEAR_UNSET || w.month == DT_UNSET || w.day == DT_UNSET) return -1;
    std::tm t{};
    t.tm_year = w.year;
    t.tm_mon = w.month;
    t.tm_mday = w.day;
    t.tm_hour = w.hour == DT_UNSET ? 0 : w.hour;
    t.tm_min = w.minute == DT_UNSET ? 0 : w.minute;
    t.tm_sec = w.second == DT_UNSET ? 0 : w.second;
    // A negative value lets mktime work out whether daylight saving time applies to that local
    // time.
    t.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&t);
    // mktime reports failure as -1, so the second before 1970 in UTC cannot be told from an error.
    return seconds == static_cast<std::time_t>(-1) ? -1 : static_cast<int64_t>(seconds);
}

extern "C" char* sm_sdtime(const char* edit) {
    const auto now = static_cast<std::time_t>(sys_time_now());
    // Replaces the working record with the current local time, so a date parsed earlier is lost.
    load_broken_down(std::localtime(&now));
    return dt_format(edit);
}

extern "C" char* sm_udtime(const struct tm* time, const char* edit) {
    // A null time leaves all parts unset before the formatting.
    load_broken_down(time);
    return dt_format(edit);
}
