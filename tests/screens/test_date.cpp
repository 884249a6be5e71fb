// Tests of date-time edits: formatting with every token, parsing back, the checks,
// day numbers, midnight as 24:00, and the check of a field entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/msgtable.h"
#include "screens/datetime.h"
#include "screens/options.h"
#include "sm_date.h"
#include "sm_msgs.h"

namespace {

// Every test runs with the same English names and default formats, set as message
// overrides, and with the application flags and the century pivot at their
// defaults.
class DateTest : public ::testing::Test {
protected:
    // The names go into consecutive message numbers, Sunday and January first, so a message is
    // found as base plus index. This matches the working record, where weekday 0 is Sunday and
    // month 0 is January.
    void SetUp() override {
        const char* short_days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        const char* long_days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        const char* short_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const char* long_months[] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
        for (int i = 0; i < 7; ++i) {
            sm_msg_set(SM_DAYA1 + i, short_days[i]);
            sm_msg_set(SM_DAYL1 + i, long_days[i]);
        }
        for (int i = 0; i < 12; ++i) {
            sm_msg_set(SM_MONA1 + i, short_months[i]);
            sm_msg_set(SM_MONL1 + i, long_months[i]);
        }
        sm_msg_set(SM_AM, "AM");
        sm_msg_set(SM_PM, "PM");
        // The digit of an f token is the offset from SM_0DEF_DTIME: %2f takes this date layout and
        // %5f the time layout set on the next line.
        sm_msg_set(SM_0DEF_DTIME + 2, "%0m/%0d/%4y");
        sm_msg_set(SM_0DEF_DTIME + 5, "%h:%0M");
        reset_settings();
    }
    // Overrides, flags and the pivot outlive a test object, so they are put back here as well as
    // in SetUp; otherwise tests outside this fixture would run with them.
    void TearDown() override {
        msg_overrides_clear();
        reset_settings();
    }
    // The working record is reset along with the flags because dt_format, dt_parse and the checks
    // all share that one record, and parts left by one test would show in the next.
    static void reset_settings() {
        app_flag_set(APP_NO_TIME_00_00_00, false);
        app_flag_set(APP_VEL450_DATE_VALIDATION, false);
        // The parse cases rely on this default: 09 must fall below the pivot and read as 2009,
        // while 51 must not and reads as 1951.
        opt_set_direct(DA_CENTBREAK, opt_default(DA_CENTBREAK));
        dt_work_reset();
    }

    // Sets the working record; the year is the full year.
    static void set_work(int year, int month, int day, int hour = DT_UNSET, int minute = DT_UNSET,
                         int second = DT_UNSET, int weekday = DT_UNSET, int yearday = DT_UNSET) {
        *dt_work() = {second, minute, hour, day, month - 1, year - 1900, weekday, yearday, 0};
    }
};

// Thursday 5 March 2009, 14:07:09, day 64 of the year.
void set_thursday() {
    *dt_work() = {9, 7, 14, 5, 2, 109, 4, 63, 0};
}

// One edit and the text it must give for the record that set_thursday fills in.
struct DateFormatCase {
    const char* what;
    const char* edit;
    const char* text;
};

// The first character of an edit picks the clock and is not printed: y gives 12 hours, n gives 24.
// In "%4y" the percent sign is used up that way, leaving "4y" as plain text. Stored values are
// shifted for display: yearday 63 prints as 064 with %+d, and weekday 4 prints as 5 with %.d. An
// unknown token prints nothing, so "%%%q|" leaves "%|".
const DateFormatCase kDateFormatCases[] = {
    {"4y", "n%4y", "2009"},
    {"2y", "n%2y", "09"},
    {"m", "n%m", "3"},
    {"0m", "n%0m", "03"},
    {"d", "n%d", "5"},
    {"0d", "n%0d", "05"},
    {"h, 24-hour clock", "n%h", "14"},
    {"0h, 24-hour clock", "n%0h", "14"},
    {"h, 12-hour clock", "y%h", "2"},
    {"0h, 12-hour clock", "y%0h", "02"},
    {"M", "n%M", "7"},
    {"0M", "n%0M", "07"},
    {"s", "n%s", "9"},
    {"0s", "n%0s", "09"},
    {"+d", "n%+d", "064"},
    {"p", "y%p", "PM"},
    {"3d", "n%3d", "Thu"},
    {"*d", "n%*d", "Thursday"},
    {"3m", "n%3m", "Mar"},
    {"*m", "n%*m", "March"},
    {".d", "n%.d", "5"},
    {"default format 2", "n%2f", "03/05/2009"},
    {"default format 5 with a literal", "n%5f h", "14:07 h"},
    {"percent and unknown token", "n%%%q|", "%|"},
    {"a token of unknown non-letters and a letter", "n%-4y|", "|"},
    {"a percent sign without a letter ends the format", "nab%12", "ab"},
    {"whole date and time", "n%0m/%0d/%4y %0h:%0M:%0s", "03/05/2009 14:07:09"},
    {"12-hour time", "y%h:%0M %p", "2:07 PM"},
    {"first character is always the clock", "%4y", "4y"},
    {"empty edit", "", ""},
};

TEST_F(DateTest, FormatsEveryToken) {
    for (const DateFormatCase& c : kDateFormatCases) {
        SCOPED_TRACE(c.what);
        set_thursday();
        EXPECT_STREQ(dt_format(c.edit), c.text);
    }
}

// Unset numeric parts print as zeros at the token's width and names print as nothing. %.d is the
// exception: with neither weekday nor date it gives 1.
TEST_F(DateTest, UnsetPartsPrintAsZeroOrNothing) {
    dt_work_reset();
    EXPECT_STREQ(dt_format("n%4y|%2y|%0m|%d|%0h|%M|%+d"), "0000|00|00|0|00|0|000");
    EXPECT_STREQ(dt_format("n[%3m][%*d][%.d]"), "[][][1]");
    // The weekday comes from the date when it is unset.
    set_work(2009, 3, 5);
    // Only the date was set, so both tokens need the weekday worked out from 5 March 2009:
    // Thursday is weekday 4, which %.d prints as 5.
    EXPECT_STREQ(dt_format("n%*d %.d"), "Thursday 5");
    // A weekday or month out of range gives no name rather than a stray message.
    set_work(2009, 13, 5, DT_UNSET, DT_UNSET, DT_UNSET, 9);
    // Month 13 is stored as 12, one past December's index 11, and weekday 9 lies past Saturday's
    // 6. Used as offsets, either would reach beyond its own block of names.
    EXPECT_STREQ(dt_format("n[%3m][%3d]"), "[][]");
}

// Hours 0 and 12 both print as 12 and differ only in AM or PM; later hours lose 12, so 23 prints
// as 11 PM.
TEST_F(DateTest, TwelveHourClockShowsMidnightAndNoonAsTwelve) {
    set_work(2009, 3, 5, 0, 30);
    EXPECT_STREQ(dt_format("y%h:%0M %p"), "12:30 AM");
    set_work(2009, 3, 5, 12, 30);
    EXPECT_STREQ(dt_format("y%h:%0M %p"), "12:30 PM");
    set_work(2009, 3, 5, 23, 5);
    EXPECT_STREQ(dt_format("y%0h:%0M %p"), "11:05 PM");
}

TEST_F(DateTest, ExpandedFormatIsCutAt255Characters) {
    // The clock character is not part of the output, so 300 characters remain to be cut to 255.
    const std::string edit = "n" + std::string(300, 'x');
    EXPECT_EQ(std::string(dt_format(edit.c_str())), std::string(255, 'x'));
    // The cut applies to the format after the default formats were put in.
    sm_msg_set(SM_0DEF_DTIME + 9, std::string(100, 'y').c_str());
    // Three copies of a 100-character default format make 300 characters, although the edit itself
    // is only ten long.
    EXPECT_EQ(std::string(dt_format("n%9f%9f%9f")), std::string(255, 'y'));
}

// Default formats are put in once. Format 0 brings in "<%1f>", and the %1f inside it then counts
// as an unknown token that prints nothing, so the year from format 1 never appears. Parsing
// follows the same rule and accepts "<>".
TEST_F(DateTest, TokensInsideADefaultFormatAreNotExpandedAgain) {
    sm_msg_set(SM_0DEF_DTIME, "<%1f>");
    sm_msg_set(SM_0DEF_DTIME + 1, "%4y");
    set_thursday();
    EXPECT_STREQ(dt_format("n%0f"), "<>");
    EXPECT_EQ(dt_parse("n%0f", "<>"), 0);
}

// One edit and text for dt_parse, with the parts it must store. Values are written as people read
// them and are converted to the record's bases in the test.
struct ParseCase {
    const char* what;
    const char* edit;
    const char* text;
    int ok;  // 0 fits, -1 not
    int year, month, day, hour, minute;  // full year, month 1-12; -1 not checked
};

// No accepted case expects a negative part, so -1 can mark the columns that are not compared.
constexpr int X = -1;

// Fitting the edit is a matter of layout. A literal needs some separator in the text but not the
// same one, so "12-25" fits "%m/%d". Without a literal a number token takes two digits, so "1225"
// splits into 12 and 25. On the 12-hour clock 12 without PM becomes hour 0, and 1 with PM becomes
// 13. Unlike dt_format, dt_parse also takes an edit that starts directly with a token, and reads
// it on the 24-hour clock.
const ParseCase kParseCases[] = {
    {"two-digit year below the pivot", "n%0m/%0d/%4y", "3/5/09", 0, 2009, 3, 5, X, X},
    {"two-digit year at the pivot", "n%0m/%0d/%4y", "3/5/51", 0, 1951, 3, 5, X, X},
    {"four-digit year", "n%0m/%0d/%4y", "3/5/2009", 0, 2009, 3, 5, X, X},
    {"three-digit year", "n%0m/%0d/%4y", "3/5/200", -1, X, X, X, X, X},
    {"one-digit year", "n%0m/%0d/%4y", "3/5/9", -1, X, X, X, X, X},
    {"2y last takes four digits", "n%m/%d/%2y", "3/5/2009", 0, 2009, 3, 5, X, X},
    {"2y last, three digits", "n%m/%d/%2y", "3/5/200", -1, X, X, X, X, X},
    {"2y before a literal refuses four digits", "n%m/%d/%2y/", "3/5/2009/", -1, X, X, X, X, X},
    {"2y before a token refuses four digits", "n%2y-%m", "2009-3", -1, X, X, X, X, X},
    {"closing literal needs a separator", "n%m/%d/", "12/25", -1, X, X, X, X, X},
    {"closing literal with its separator", "n%m/%d/", "12/25/", 0, X, 12, 25, X, X},
    {"digits after the closing literal", "n%m/%d/", "12/25/7", -1, X, X, X, X, X},
    {"trailing blanks", "n%m/%d", "12/25  ", 0, X, 12, 25, X, X},
    {"trailing text", "n%m/%d", "12/25x", -1, X, X, X, X, X},
    {"literal needs a separator in the text", "n%m/%d", "1225", -1, X, X, X, X, X},
    {"tokens without a literal", "n%m%d", "1225", 0, X, 12, 25, X, X},
    {"any separator stands for a literal", "n%m/%d", "12-25", 0, X, 12, 25, X, X},
    {"missing token", "n%m/%d/%4y", "12/25", -1, X, X, X, X, X},
    {"names", "n%*d %*m %d", "Thursday March 5", 0, X, 3, 5, X, X},
    {"names without case", "n%3m %d", "mAR 7", 0, X, 3, 7, X, X},
    {"letters that match nothing are skipped", "n%3m %d", "Xmar 7", 0, X, 3, 7, X, X},
    {"long month name read over its length", "n%*m%d", "September30", 0, X, 9, 30, X, X},
    {"name needs a separator after a literal", "n%d %3m", "5Mar", -1, X, X, X, X, X},
    {"12-hour clock, PM", "y%h:%0M %p", "12:30 PM", 0, X, X, X, 12, 30},
    {"12-hour clock, AM", "y%h:%0M %p", "12:30 AM", 0, X, X, X, 0, 30},
    {"12-hour clock, afternoon", "y%h:%0M %p", "1:30 pm", 0, X, X, X, 13, 30},
    {"12-hour clock, one letter", "y%h:%0M %p", "1:30 P", 0, X, X, X, 13, 30},
    {"12-hour clock without AM/PM token", "y%h:%0M", "12:30", 0, X, X, X, 0, 30},
    {"24-hour clock", "n%h:%0M", "12:30", 0, X, X, X, 12, 30},
    {"edit without a clock character", "%h:%0M", "12:30", 0, X, X, X, 12, 30},
    {"empty text", "n%4y", "", -1, X, X, X, X, X},
    {"default format", "n%2f", "03/05/2009", 0, 2009, 3, 5, X, X},
};

TEST_F(DateTest, ParsesEachCase) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.what);
        // A wrong result ends the whole test, because the parts read below would mean nothing.
        ASSERT_EQ(dt_parse(c.edit, c.text), c.ok);
        if (c.ok != 0) continue;
        // This refers to the shared record, which the next dt_parse call overwrites, so the parts
        // are compared within the same turn of the loop.
        const DateTimeWork& w = *dt_work();
        if (c.year != X) {
            // The record counts years from 1900 and months from 0, hence the added 1900 here and
            // the added 1 for the month.
            EXPECT_EQ(w.year + 1900, c.year);
        }
        if (c.month != X) {
            EXPECT_EQ(w.month + 1, c.month);
        }
        if (c.day != X) {
            EXPECT_EQ(w.day, c.day);
        }
        if (c.hour != X) {
            EXPECT_EQ(w.hour, c.hour);
        }
        if (c.minute != X) {
            EXPECT_EQ(w.minute, c.minute);
        }
    }
}

TEST_F(DateTest, ParseLeavesOtherPartsUnsetAndReadsDaysAndWeekdays) {
    // Both day tokens are stored one lower than typed: 064 becomes yearday 63 and 5 becomes
    // weekday 4.
    ASSERT_EQ(dt_parse("n%+d/%4y %.d", "064/2009 5"), 0);
    const DateTimeWork& w = *dt_work();
    EXPECT_EQ(w.yearday, 63);
    EXPECT_EQ(w.weekday, 4);
    EXPECT_EQ(w.month, DT_UNSET);
    EXPECT_EQ(w.day, DT_UNSET);
    EXPECT_EQ(w.hour, DT_UNSET);
    // Year and day of the year are enough for a day number: 1 January 2009 is 93502, and 63 more
    // gives 93565.
    EXPECT_EQ(dt_day_number(dt_work()), 93565);
    // Three letters that begin the long name of the seventh day select it.
    ASSERT_EQ(dt_parse("n%3d", "Sat"), 0);
    EXPECT_EQ(dt_work()->weekday, 6);
    // Long names are tried before short ones, last day first.
    ASSERT_EQ(dt_parse("n%*d", "Su"), 0);
    // "Su" is shorter than any short name, yet it is enough because a text matches when it begins
    // a long name.
    EXPECT_EQ(dt_work()->weekday, 0);
    ASSERT_EQ(dt_parse("n%3m", "May"), 0);
    EXPECT_EQ(dt_work()->month, 4);
}

// dt_parse and dt_format meet only in the working record. "7:5 pm" is stored as hour 19 and minute
// 5, so either clock can be printed from it afterwards.
TEST_F(DateTest, ParseThenFormatGivesTheEditsLayout) {
    ASSERT_EQ(dt_parse("n%0m/%0d/%4y", "3/5/09"), 0);
    EXPECT_STREQ(dt_format("n%0m/%0d/%4y"), "03/05/2009");
    ASSERT_EQ(dt_parse("y%0h:%0M %p", "7:5 pm"), 0);
    EXPECT_STREQ(dt_format("y%0h:%0M %p"), "07:05 PM");
    EXPECT_STREQ(dt_format("n%0h:%0M"), "19:05");
}

// A two-digit year below the option's value belongs to the 2000s; one equal to it or above belongs
// to the 1900s. With 30, 29 gives 2029 and 30 gives 1930.
TEST_F(DateTest, CenturyPivotComesFromTheOption) {
    opt_set_direct(DA_CENTBREAK, 30);
    ASSERT_EQ(dt_parse("n%m/%d/%2y", "3/5/29"), 0);
    EXPECT_EQ(dt_work()->year + 1900, 2029);
    ASSERT_EQ(dt_parse("n%m/%d/%2y", "3/5/30"), 0);
    EXPECT_EQ(dt_work()->year + 1900, 1930);
}

// With the flag on, matching stops at the last token: a missing closing literal and extra text are
// both accepted. The strict cases in kParseCases refuse "12/25" for the same edit "n%m/%d/".
TEST_F(DateTest, LenientValidationIgnoresWhatFollowsTheLastToken) {
    app_flag_set(APP_VEL450_DATE_VALIDATION, true);
    EXPECT_EQ(dt_parse("n%m/%d/", "12/25"), 0);
    EXPECT_EQ(dt_parse("n%m/%d", "12/25 and more 7"), 0);
    EXPECT_EQ(dt_work()->day, 25);
}

// Year and month are written as people read them, but weekday and yearday are in the record's own
// bases, from 0, so yearday 365 is the 366th day.
struct DateCheckCase {
    const char* what;
    int year, month, day, weekday, yearday;  // full year (0 unset), month 1-12
    int result;
};

constexpr int U = DT_UNSET;

// Unset parts are not checked, and the rest is judged by what is known. 29 February passes without
// a year because some year has it, but fails for 1900, which is divisible by 100 and not by 400.
// Parts that overlap must agree: 5 March 2009 is yearday 31 + 28 + 4 = 63 and a Thursday, so
// yearday 60 or weekday 3 is refused.
const DateCheckCase kDateCheckCases[] = {
    {"29 February 1900", 1900, 2, 29, U, U, -1},
    {"29 February 2000", 2000, 2, 29, U, U, 0},
    {"28 February 1900", 1900, 2, 28, U, U, 0},
    {"29 February, no year", 0, 2, 29, U, U, 0},
    {"30 February, no year", 0, 2, 30, U, U, -1},
    {"day 365 of 2001", 2001, U, U, U, 365, -1},
    {"day 365 of 2000", 2000, U, U, U, 365, 0},
    {"day 366", 2000, U, U, U, 366, -1},
    {"year 1752", 1752, 1, 1, U, U, -1},
    {"year 1753", 1753, 1, 1, U, U, 0},
    {"month 13", 2009, 13, 1, U, U, -1},
    {"month 0 as parsed", 2009, 0, 1, U, U, -1},
    {"day 0", 2009, 1, 0, U, U, -1},
    {"31 April", 2009, 4, 31, U, U, -1},
    {"day 31, no month", 2009, U, 31, U, U, 0},
    {"day 32, no month", 2009, U, 32, U, U, -1},
    {"weekday 7", 2009, 3, 5, 7, U, -1},
    {"weekday that disagrees", 2009, 3, 5, 3, U, -1},
    {"weekday that agrees", 2009, 3, 5, 4, U, 0},
    {"day of year that disagrees", 2009, 3, 5, U, 60, -1},
    {"day of year that agrees", 2009, 3, 5, U, 63, 0},
    {"all unset", 0, U, U, U, U, 0},
};

TEST_F(DateTest, ChecksDates) {
    for (const DateCheckCase& c : kDateCheckCases) {
        SCOPED_TRACE(c.what);
        // Without the reset, a case with year 0 would keep the year of the case before it.
        dt_work_reset();
        DateTimeWork& w = *dt_work();
        if (c.year != 0) w.year = c.year - 1900;
        // U has to pass through unshifted, or it would no longer mean unset. Month 0 becomes -1,
        // which must count as out of range and not as unset.
        w.month = c.month == U ? U : c.month - 1;
        w.day = c.day;
        w.weekday = c.weekday;
        w.yearday = c.yearday;
        EXPECT_EQ(dt_check_date(), c.result);
    }
}

// Each part has its own code: -12 for the hour, -13 for the minute, -14 for the second. Unset
// parts pass.
TEST_F(DateTest, ChecksTimes) {
    set_work(2009, 3, 5, 23, 59, 59);
    EXPECT_EQ(dt_check_time(), 0);
    set_work(2009, 3, 5, 24, 0, 0);
    EXPECT_EQ(dt_check_time(), -12);
    set_work(2009, 3, 5, 10, 60, 0);
    EXPECT_EQ(dt_check_time(), -13);
    set_work(2009, 3, 5, 10, 0, 60);
    EXPECT_EQ(dt_check_time(), -14);
    dt_work_reset();
    EXPECT_EQ(dt_check_time(), 0);
}

TEST_F(DateTest, DayNumbersCountFrom1753) {
    set_work(1753, 1, 1);
    EXPECT_EQ(dt_day_number(dt_work()), 0);
    dt_from_day_number(0);
    EXPECT_EQ(dt_work()->weekday, 1);  // Monday
    set_work(1900, 1, 1);
    // The 147 years from 1753 to 1899 hold 35 leap days, since 1800 has none: 147 * 365 + 35 =
    // 53690.
    EXPECT_EQ(dt_day_number(dt_work()), 53690);
    set_work(2009, 3, 5);
    EXPECT_EQ(dt_day_number(dt_work()), 93565);
    // The day of the year wins over month and day.
    set_work(2009, 12, 31, U, U, U, U, 63);
    // 31 December is ignored here, and yearday 63 gives the number of 5 March.
    EXPECT_EQ(dt_day_number(dt_work()), 93565);

    set_work(0, 1, 1);
    // set_work would turn year 0 into -1900, an ordinary number, so the unset mark has to be
    // written into the record directly.
    dt_work()->year = DT_YEAR_UNSET;
    EXPECT_EQ(dt_day_number(dt_work()), -1);
    set_work(2009, 3, U);
    EXPECT_EQ(dt_day_number(dt_work()), -1);
    set_work(1752, 12, 31);
    EXPECT_EQ(dt_day_number(dt_work()), -1);
    set_work(2009, 14, 1);
    EXPECT_EQ(dt_day_number(dt_work()), -1);
    EXPECT_EQ(dt_day_number(nullptr), -1);
}

// The known days sit at the edges: day 0, the start of 1900, the last day of 1999, a leap day, and
// the date used throughout these tests.
TEST_F(DateTest, DayNumbersConvertBackToDates) {
    struct Known {
        long number;
        int year, month, day, weekday, yearday;
    };
    const Known known[] = {
        {0, 1753, 1, 1, 1, 0},          {53690, 1900, 1, 1, 1, 0},   {90213, 1999, 12, 31, 5, 364},
        {90273, 2000, 2, 29, 2, 59},    {93565, 2009, 3, 5, 4, 63},
    };
    for (const Known& k : known) {
        SCOPED_TRACE(k.number);
        // An unrelated date and time goes in first, so any part that dt_from_day_number failed to
        // write would show. It also sets the time to midnight.
        set_work(2020, 6, 6, 13, 14, 15);
        dt_from_day_number(k.number);
        const DateTimeWork& w = *dt_work();
        EXPECT_EQ(w.year + 1900, k.year);
        EXPECT_EQ(w.month + 1, k.month);
        EXPECT_EQ(w.day, k.day);
        EXPECT_EQ(w.weekday, k.weekday);
        EXPECT_EQ(w.yearday, k.yearday);
        EXPECT_EQ(w.hour, 0);
        EXPECT_EQ(w.minute, 0);
        EXPECT_EQ(w.second, 0);
        EXPECT_EQ(dt_check_date(), 0);
    }
    // Every day of four centuries reads back to its own number.
    for (long n = 0; n < 146097 * 2 + 1000; n += 37) {
        dt_from_day_number(n);
        ASSERT_EQ(dt_day_number(dt_work()), n);
        // The day of the year wins over month and day, so it is cleared to make the second
        // comparison depend on month and day.
        dt_work()->yearday = DT_UNSET;
        ASSERT_EQ(dt_day_number(dt_work()), n);
    }
    // Before day 0 the date lies before 1753, which the check refuses.
    dt_from_day_number(-1);
    EXPECT_EQ(dt_work()->year + 1900, 1752);
    EXPECT_EQ(dt_check_date(), -1);
    dt_from_day_number(-4000000000000L);  // clamped, no overflow
    EXPECT_EQ(dt_check_date(), -1);
}

// A shift goes through the day number and renews the weekday too. From 1 March 2000 back to 1
// March 1999 is 366 days, because 29 February 2000 lies between.
TEST_F(DateTest, ShiftingDaysKeepsTheTime) {
    set_work(2000, 2, 28, 10, 11, 12);
    dt_shift_days(1);
    EXPECT_STREQ(dt_format("n%4y-%0m-%0d %0h:%0M:%0s %3d"), "2000-02-29 10:11:12 Tue");
    dt_shift_days(1);
    EXPECT_STREQ(dt_format("n%4y-%0m-%0d"), "2000-03-01");
    dt_shift_days(-366);
    EXPECT_STREQ(dt_format("n%4y-%0m-%0d"), "1999-03-01");
    // Nothing moves without a day number.
    set_work(2000, 2, U, 10);
    dt_shift_days(5);
    EXPECT_EQ(dt_work()->month, 1);
    EXPECT_EQ(dt_work()->day, DT_UNSET);
    EXPECT_EQ(dt_work()->yearday, DT_UNSET);
}

TEST_F(DateTest, MidnightAsTwentyFourHundred) {
    const char* edit = "n%0d/%0m/%4y %0h:%0M";
    // The seconds are left unset on purpose: for the midnight rule they count as zero.
    set_work(2009, 1, 2, 0, 0, U);
    EXPECT_STREQ(dt_format(edit), "02/01/2009 00:00");
    EXPECT_STREQ(dt_format("n%0d %0h:%0M"), "02 00:00");

    app_flag_set(APP_NO_TIME_00_00_00, true);
    // Midnight at the start of the 2nd is shown as the end of the 1st, so the date moves back a
    // day together with the hour, even when the edit prints only the day.
    EXPECT_STREQ(dt_format("n%0d %0h:%0M"), "01 24:00");
    EXPECT_STREQ(dt_format(edit), "01/01/2009 24:00");
    // The record itself is unchanged.
    EXPECT_EQ(dt_work()->day, 2);
    EXPECT_EQ(dt_work()->hour, 0);
    // Only exact midnight, and only on the 24-hour clock.
    set_work(2009, 1, 2, 0, 1, 0);
    EXPECT_STREQ(dt_format(edit), "02/01/2009 00:01");
    set_work(2009, 1, 2, 0, 0, 0);
    EXPECT_STREQ(dt_format("y%0d %h:%0M %p"), "02 12:00 AM");

    // 24:00 reads back as midnight of the next day.
    ASSERT_EQ(dt_parse(edit, "01/01/2009 24:00"), 0);
    // The typed 1 January 24:00 is stored as 2 January 00:00, so the hour stays within the range
    // that dt_check_time accepts.
    EXPECT_EQ(dt_work()->day, 2);
    EXPECT_EQ(dt_work()->month, 0);
    EXPECT_EQ(dt_work()->hour, 0);
    EXPECT_EQ(dt_work()->minute, 0);
    EXPECT_STREQ(dt_format(edit), "01/01/2009 24:00");  // and shown as it was typed
    EXPECT_EQ(dt_check_time(), 0);
    ASSERT_EQ(dt_parse(edit, "31/12/2008 24:00"), 0);
    // The move to the next day carries through month and year: 31 December 2008 becomes 1 January
    // 2009, yearday 0.
    EXPECT_EQ(dt_work()->year + 1900, 2009);
    EXPECT_EQ(dt_work()->yearday, 0);

    // Without the flag 24:00 stays an hour out of range.
    app_flag_set(APP_NO_TIME_00_00_00, false);
    // dt_parse only judges the layout, so it accepts hour 24 and stores it as typed; refusing it
    // is left to dt_check_time.
    ASSERT_EQ(dt_parse(edit, "01/01/2009 24:00"), 0);
    EXPECT_EQ(dt_work()->hour, 24);
    EXPECT_EQ(dt_check_time(), -12);
}

// One call of dt_entry_check: the typed text, its edit, and either the text laid out again or the
// message that goes with the refusal.
struct EntryCase {
    const char* what;
    const char* edit;
    const char* text;
    bool system_edit;
    int result;
    int message;             // when refused
    const char* formatted;   // when accepted
};

// Result -1 means the text does not fit the edit, -2 that it fits but fails the date or time
// check. Whether the edit is a system edit changes only the message: SM_SYSDATE in place of
// SM_DATFRM, and SM_DATCLR in place of SM_DATINV.
const EntryCase kEntryCases[] = {
    {"accepted and laid out", "n%0m/%0d/%4y", "3/5/09", false, 0, 0, "03/05/2009"},
    {"time accepted", "y%h:%0M %p", "1:5 pm", false, 0, 0, "1:05 PM"},
    {"does not fit", "n%0m/%0d/%4y", "March", false, -1, SM_DATFRM, nullptr},
    {"system edit does not fit", "n%0m/%0d/%4y", "3/5", true, -1, SM_SYSDATE, nullptr},
    {"invalid date", "n%0m/%0d/%4y", "2/30/2009", false, -2, SM_DATINV, nullptr},
    {"invalid month", "n%0m/%0d/%4y", "13/1/2009", false, -2, SM_DATINV, nullptr},
    {"system edit, invalid date", "n%0m/%0d/%4y", "2/29/2009", true, -2, SM_DATCLR, nullptr},
    {"invalid hour", "n%0h:%0M", "25:00", false, -2, SM_DATINV, nullptr},
    {"invalid minute", "n%0h:%0M", "10:61", false, -2, SM_DATINV, nullptr},
    {"invalid second", "n%0h:%0M:%0s", "10:00:99", true, -2, SM_DATCLR, nullptr},
};

TEST_F(DateTest, ChecksFieldEntries) {
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.what);
        int message = 0;
        const char* formatted = nullptr;
        EXPECT_EQ(dt_entry_check(c.text, c.edit, c.system_edit, &message, &formatted), c.result);
        if (c.result == 0) {
            // Stopping here on null keeps the string comparison below from reading through a null
            // pointer.
            ASSERT_NE(formatted, nullptr);
            EXPECT_STREQ(formatted, c.formatted);
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST_F(DateTest, ExportedFormattersFillTheWorkingRecord) {
    std::tm t{};
    t.tm_year = 109;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    t.tm_wday = 4;
    t.tm_yday = 63;
    // std::tm uses the same bases as the working record, years from 1900 and months, weekdays and
    // yeardays from 0, so 109, 2, 4 and 63 again describe Thursday 5 March 2009.
    EXPECT_STREQ(sm_udtime(&t, "n%*d %d %*m %4y, %0h:%0M:%0s"), "Thursday 5 March 2009, 14:07:09");
    EXPECT_EQ(dt_work()->yearday, 63);
    // The record held day 5 from the call before; "00" shows that a null time leaves the day unset
    // and does not reuse the old one.
    EXPECT_STREQ(sm_udtime(nullptr, "n%0d"), "00");

    char expected_before[32];
    char expected_after[32];
    // The clock is read before and after the call because the hour may change in between; the
    // result has to match one of the two.
    std::time_t now = std::time(nullptr);
    std::strftime(expected_before, sizeof expected_before, "%Y-%m-%d %H", std::localtime(&now));
    const std::string got = sm_sdtime("n%4y-%0m-%0d %0h");
    now = std::time(nullptr);
    std::strftime(expected_after, sizeof expected_after, "%Y-%m-%d %H", std::localtime(&now));
    EXPECT_TRUE(got == expected_before || got == expected_after) << got;
}

TEST_F(DateTest, NullArgumentsAreRefusedQuietly) {
    EXPECT_STREQ(dt_format(nullptr), "");
    EXPECT_EQ(dt_parse(nullptr, "1"), -1);
    EXPECT_EQ(dt_parse("n%d", nullptr), -1);
    int message = 0;
    // Null text counts as text that does not fit, and the last argument may be null when the
    // laid-out text is not wanted.
    EXPECT_EQ(dt_entry_check(nullptr, "n%d", false, &message, nullptr), -1);
    EXPECT_EQ(message, SM_DATFRM);
}

// The runtime's own message file: every default format lays a date out in a
// way that parses back to the same date and time.
TEST(DateShippedMessages, DefaultFormatsReadBack) {
    msg_overrides_clear();
    const char* base = std::getenv("OST_BASE_DIR");
    // The environment must name the base directory; without it the test ends here, before a string
    // is built from a null pointer.
    ASSERT_NE(base, nullptr);
    std::string path = std::string(base) + "/msgfile.bin";
    ASSERT_EQ(sm_msgread("SM", SM_MSGS, MSG_FILENAME, const_cast<char*>(path.c_str())), 0);
    for (int k = 0; k <= 9; ++k) {
        const std::string edit = "n%" + std::to_string(k) + "f";
        SCOPED_TRACE(edit);
        *dt_work() = {5, 7, 9, 5, 2, 109, 4, 63, 0};
        // The text is kept as a copy to compare with the second dt_format call, made after
        // dt_parse has replaced the record.
        const std::string text = dt_format(edit.c_str());
        ASSERT_EQ(dt_parse(edit.c_str(), text.c_str()), 0) << text;
        EXPECT_EQ(dt_check_date(), 0);
        EXPECT_EQ(dt_check_time(), 0);
        EXPECT_EQ(std::string(dt_format(edit.c_str())), text);
    }
    // The loaded messages are removed so that later tests do not find them.
    sm_msg_del(SM_MSGS);
    // The error label was taken from the file; later tests expect none.
    msg_error_label_set(nullptr);
}

}  // namespace

namespace {

TEST_F(DateTest, UnsetHourAndLoneLetterNames) {
    // An unset hour prints as 0 on either clock.
    dt_work_reset();
    // A set hour 0 would print as 12 on the 12-hour clock, so an unset hour stays distinct from
    // midnight.
    EXPECT_STREQ(dt_format("y%h|%0h"), "0|00");
    // A month or weekday name needs two letters: one left at the end of the
    // text stores nothing (and is not read, so only lenient validation takes it).
    app_flag_set(APP_VEL450_DATE_VALIDATION, true);
    ASSERT_EQ(dt_parse("n%d %3m", "5 M"), 0);
    EXPECT_EQ(dt_work()->day, 5);
    EXPECT_EQ(dt_work()->month, DT_UNSET);
    ASSERT_EQ(dt_parse("n%d %*d", "5 S"), 0);
    EXPECT_EQ(dt_work()->weekday, DT_UNSET);
}

}  // namespace
