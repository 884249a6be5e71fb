// The application's own functions and its key-change hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/appfuncs.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

TEST(AppFunctions, CharToIntTakesTheFirstByteSigned) {
    EXPECT_EQ(char_to_int("\xE9t\xE9"), -23);
    EXPECT_EQ(char_to_int("A"), 65);
    EXPECT_EQ(char_to_int(""), 0);
}

TEST(AppFunctions, AnUnsetEnvironmentVariableGivesAnEmptyText) {
    unsetenv("OST_TEST_SURELY_UNSET");
    EXPECT_STREQ(getEnvVar("OST_TEST_SURELY_UNSET"), "");
}

// Quotes and percent signs reach a field only when its widget's memo property
// 9 is "Y"; other keys pass unchanged and are noted as the last key.
TEST(AppKeyChange, QuotesNeedMemoPropertyNine) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("form", 10, 40).field("plain", 2, 2, 10).field("memo", 4, 2, 10).build());
    ASSERT_NE(screen, nullptr);
    FieldRecord* memo = scr_field_of(screen, 2);
    ASSERT_NE(memo, nullptr);
    ASSERT_EQ(edit_put(&memo->header.ext, ED_MEMO1 + 8, "Y", 0), 0);

    struct Case {
        int field;
        int key;
        int want;
    };
    const Case cases[] = {
        {1, '"', 0}, {1, '%', 0}, {1, '\'', 0}, {1, 'a', 'a'}, {1, XMIT, XMIT},
        {2, '"', '"'}, {2, '%', '%'}, {2, '\'', '\''},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + std::to_string(c.key));
        ASSERT_EQ(sm_gofield(c.field), 0);
        EXPECT_EQ(app_key_change(c.key), c.want);
        EXPECT_EQ(get_current_key(), c.key);
    }
}

}  // namespace
