// The behaviour-option table and sm_option.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pi/pihooks.h"
#include "screens/options.h"
#include "sm_option.h"

namespace {

// Every option with its default, in order.
const int kDefaults[92] = {
    0, 0, 46, 0, 1, 2, 1, 0, 4, 6,
    0, 6, 1, 0, 32, 0, 1, 32967, 7, 7,
    0, 145, 7, 7, 147, 1, 1, 1, 16, 15,
    0, 1, 0, 0, 0, 0, 0, 0, 1, 0,
    145, 3, 166, 1, 16516, 50, 0, 0, 144, 0,
    32832, 7, 0, 0, 65535, 0, 128, 65535, 0, 131,
    0, 2, 1, 0, 1, 1792, 1792, 1792, 0, 0,
    1, 5, 0, 250, 0, 16, 0, 0, 257, 0,
    144, 0, 1, 1, 1, 1, 0, 135, 0, 1,
    0, 0,
};

// Both the value in force and the stored default are compared, so this test needs options that
// nothing in the same process has changed; the tests below that change a value set it back.
TEST(Options, EveryOptionStartsAtItsDefault) {
    for (int option = 0; option < OPT_COUNT; ++option) {
        SCOPED_TRACE(option);
        EXPECT_EQ(sm_option(option, OPTION_READ_ONLY), kDefaults[option]);
        EXPECT_EQ(opt_default(option), kDefaults[option]);
    }
}

// option is the constant from the header and number the literal it must equal, so a renumbered
// constant fails even where the two values happen to agree.
struct NamedCase {
    int option;
    int number;
    int value;
};

TEST(Options, NamedOptionsHaveTheirNumbers) {
    const NamedCase cases[] = {
        {ER_ACK_KEY, 14, 32},     {FCASE, 26, 1},           {DA_CENTBREAK, 45, 50},
        {DECIMAL_PLACES, 78, 257}, {TOOLBAR_DISPLAY, 84, 1}, {OCTAL_SUPPORT, 88, 0},
        {CI_BYPASS_LIBRARY, 91, 0}, {IN_RESET, 5, 2},         {XMIT_LAST, 72, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.option, c.number);
        EXPECT_EQ(sm_option(c.option, OPTION_READ_ONLY), c.value);
    }
}

TEST(Options, SettingReturnsThePreviousValue) {
    EXPECT_EQ(sm_option(5, 0xffff), 2);
    EXPECT_EQ(sm_option(DA_CENTBREAK, 70), 50);
    EXPECT_EQ(sm_option(DA_CENTBREAK, OPTION_READ_ONLY), 70);
    EXPECT_EQ(opt_get(DA_CENTBREAK), 70);
    // 70 comes back here while -3 goes in; the next call returns -3 and restores the default 50.
    EXPECT_EQ(sm_option(DA_CENTBREAK, -3), 70);  // any value but 0xffff is stored
    EXPECT_EQ(sm_option(DA_CENTBREAK, 50), -3);
}

TEST(Options, NumbersOutOfRangeChangeNothing) {
    // The table has the numbers 0 to 91, so 92 is the first one past its end.
    for (int option : {-1, 92, 1000}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(sm_option(option, 1), -1);
        EXPECT_EQ(sm_option(option, OPTION_READ_ONLY), -1);
        EXPECT_EQ(opt_get(option), -1);
        EXPECT_EQ(opt_set_direct(option, 1), -1);
    }
}

std::vector<std::pair<int, int>> notices;

// Keeps operation and value in order of arrival; the two tests that install this hook clear
// notices first.
int record_notice(int operation, int value, void* data) {
    EXPECT_EQ(data, nullptr);
    notices.emplace_back(operation, value);
    return 0;
}

TEST(Options, ToolbarAndTooltipChangesAreAnnounced) {
    notices.clear();
    ControlHook previous = xi_set_control_hook(record_notice);
    EXPECT_EQ(sm_option(TOOLBAR_DISPLAY, 1), 1);   // the value in force: no notice
    EXPECT_EQ(sm_option(TOOLBAR_DISPLAY, 0), 1);
    EXPECT_EQ(sm_option(TOOLTIP_DISPLAY, 0), 1);
    EXPECT_EQ(sm_option(TOOLTIP_DISPLAY, OPTION_READ_ONLY), 0);
    EXPECT_EQ(sm_option(FCASE, 0), 1);             // other options are not announced
    EXPECT_EQ(sm_option(TOOLBAR_DISPLAY, 1), 0);
    EXPECT_EQ(sm_option(TOOLTIP_DISPLAY, 1), 0);
    EXPECT_EQ(sm_option(FCASE, 1), 0);
    // The earlier hook goes back before the comparison, so changes made by later tests do not
    // reach record_notice.
    xi_set_control_hook(previous);
    // 1292 goes with the toolbar option and 1293 with the tooltip option; the second number is the
    // new value, not the one returned.
    const std::vector<std::pair<int, int>> want = {{1292, 0}, {1293, 0}, {1292, 1}, {1293, 1}};
    EXPECT_EQ(notices, want);
}

TEST(Options, DirectSettingIsNotAnnounced) {
    notices.clear();
    ControlHook previous = xi_set_control_hook(record_notice);
    // The second call restores 1, and the 0 it returns shows that the first one took effect.
    EXPECT_EQ(opt_set_direct(TOOLBAR_DISPLAY, 0), 1);
    EXPECT_EQ(opt_set_direct(TOOLBAR_DISPLAY, 1), 0);
    xi_set_control_hook(previous);
    EXPECT_TRUE(notices.empty());
}

}  // namespace
