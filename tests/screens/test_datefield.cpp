// Date-time fields on validation: an entry that does not fit its edit or names
// an impossible date is refused with its message and the cursor put on the
// occurrence; an accepted entry is written back in the edit's own layout.
#include <gtest/gtest.h>

#include <string>

#include "foundation/msgdisplay.h"
#include "screens/bits.h"
#include "screens/datefield.h"
#include "screens/datetime.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_msgs.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

constexpr const char* kDate = "n%0m/%0d/%4y";
constexpr const char* kTime = "n%0h:%0M";

// 1 start; 2 when (user date); 3 stamp (system date); 4-6 dates, an array of
// three user dates; 7 clock (user time).
ScreenBuilder datefield_form() {
    ScreenBuilder b("dates");
    b.field("start", 1, 1, 4)
        .field("when", 2, 1, 10).attr(ATTR_UDATETIME, kDate)
        .field("stamp", 3, 1, 10).attr(ATTR_SDATETIME, kDate)
        .field("dates", 4, 1, 10).array(3).attr(ATTR_UDATETIME, kDate)
        .field("clock", 8, 1, 5).attr(ATTR_UDATETIME, kTime);
    return b;
}

std::string value(int field_number) {
    char buffer[256] = "";
    sm_getfield(buffer, field_number);
    return buffer;
}

int current_field() {
    const ScreenRecord* s = scr_current();
    return s != nullptr && s->current_element != nullptr ? s->current_element->field_number : 0;
}

std::string shown(int msgno) { return std::string(sm_msg_get(msgno)) + "\n"; }

struct ValidateCase {
    const char* what;
    int field;
    int occurrence;
    const char* edit;
    const char* text;
    int want;
    int want_message;      // 0: none shown
    int changed_field;     // the element that shows the occurrence
    const char* want_text; // its value afterwards
};

const ValidateCase kCases[] = {
    {"an entry is written in the edit's layout", 2, 0, kDate, "1/2/2020", 0, 0, 2, "01/02/2020"},
    {"a two-digit year", 2, 0, kDate, "3/5/09", 0, 0, 2, "03/05/2009"},
    {"a time", 7, 0, kTime, "9:5", 0, 0, 7, "09:05"},
    {"an occurrence of an array", 4, 3, kDate, "12/31/1999", 0, 0, 6, "12/31/1999"},
    {"an entry that does not fit", 2, 0, kDate, "xx", -1, SM_DATFRM, 2, ""},
    {"an impossible date", 2, 0, kDate, "2/30/2020", -2, SM_DATINV, 2, ""},
    {"an impossible time", 7, 0, kTime, "25:00", -2, SM_DATINV, 7, ""},
    {"a system date that does not fit", 3, 0, kDate, "1-2", -1, SM_SYSDATE, 3, ""},
    {"an impossible system date", 3, 0, kDate, "2/29/1900", -2, SM_DATCLR, 3, ""},
    {"an impossible date in an array", 4, 2, kDate, "13/1/2000", -2, SM_DATINV, 5, ""},
};

// Refused entries are read from the error output, whatever display an earlier
// test in this program left set up.
class DateFieldValidate : public ::testing::Test {
protected:
    void SetUp() override {
        saved_no_display_ = msg_no_display;
        msg_no_display = 1;
    }
    void TearDown() override { msg_no_display = saved_no_display_; }
    int saved_no_display_ = 0;
};

TEST_F(DateFieldValidate, RefusesOrRewritesTheEntry) {
    for (const ValidateCase& c : kCases) {
        SCOPED_TRACE(c.what);
        StackedScreens stack;
        stack.push(datefield_form().build());
        ASSERT_EQ(sm_gofield(1), 0);

        ::testing::internal::CaptureStderr();
        const int result = dt_field_validate(c.text, c.field, c.occurrence, c.edit);
        const std::string messages = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(result, c.want);
        EXPECT_EQ(messages, c.want_message != 0 ? shown(c.want_message) : "");
        EXPECT_EQ(value(c.changed_field), c.want_text);
        // A refused entry takes the cursor to its occurrence; an accepted one leaves it.
        EXPECT_EQ(current_field(), c.want_message != 0 ? c.changed_field : 1);
    }
}

TEST_F(DateFieldValidate, AnAcceptedEntryIsMarkedModified) {
    StackedScreens stack;
    stack.push(datefield_form().build());
    EXPECT_EQ(dt_field_validate("7/4/1976", 2, 0, kDate), 0);
    EXPECT_EQ(value(2), "07/04/1976");
    EXPECT_EQ(sm_bitop(2, BIT_TST, N_MDT), 1);
    // The layout already right: the value stays and the check still passes.
    EXPECT_EQ(dt_field_validate("07/04/1976", 2, 0, kDate), 0);
    EXPECT_EQ(value(2), "07/04/1976");
}

}  // namespace
