// Zel reached from other layers: the Zel texts of fields, grids and screens,
// and installed-function calls whose function is a Zel procedure.
#include <gtest/gtest.h>

#include <string>

#include "foundation/install.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_input.h"
#include "sm_install.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"
#include "zel/calcvalue.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"

using namespace zel_run_test;

namespace {

// Runs Zel code through the entry points other layers use, and checks both the result and what is
// left behind. Texts built in memory go straight to the field, grid and screen calls, while
// procedures published in a module are looked up by name and run through ufn_call with the
// argument record of their kind. Procedures weight their parameters by powers of ten, so one
// returned number shows which argument landed where. Several tests end by checking that no frame
// or call state remains.
class ZelTexts : public ZelRun {};

using zel_test::zel_text;

TEST_F(ZelTexts, FieldTextRunsWithTheFieldFunctionArguments) {
    const zel_test::AttrList text = zel_text({
        "parms f, c, o, r",
        "return f * 1000 + o * 10 + r + @length(c) * 100000",
    });
    char contents[256] = "abcd";
    // 3 * 1000 + 2 * 10 + 5, plus 4 * 100000 for the length of "abcd", gives 403025.
    EXPECT_EQ(zel_call_field_text(text.bytes.data(), 3, contents, 2, 5), 403025);
    EXPECT_EQ(zel_current_frame, nullptr);
    // A text whose first procedure has a header has no unnamed code to run.
    const zel_test::AttrList named = zel_text({"proc p", "return 9"});
    // The result is 0 and not the 9 of the procedure, so p was not run in place of unnamed code.
    EXPECT_EQ(zel_call_field_text(named.bytes.data(), 1, contents, 1, 0), 0);
    // A text that does not compile is an error.
    const zel_test::AttrList broken = zel_text({"nonsense here"});
    // Stderr is captured only to keep the error's output out of the test log; the return value
    // alone is checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(zel_call_field_text(broken.bytes.data(), 1, contents, 1, 0), -1);
    testing::internal::GetCapturedStderr();
}

// While a field's Zel text validates it, the runtime's inquiries report that
// field and occurrence as the field function running.
TEST_F(ZelTexts, AFieldTextIsTheFieldFunctionThatInquiriesReport) {
    static InstalledFunction inquire{"sm_inquire(i)", ufn_from(sm_inquire), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_PROTO_FUNCS, &inquire, &count);
    ost_test::StackedScreens stack;
    stack.push(ost_test::ScreenBuilder("inq", 6, 40)
                   .field("seen", 1, 1, 20)
                   .field("checked", 2, 1, 10)
                   .attr(ED_ZEL_SOURCE, "seen = sm_inquire(16655) ## \"/\" ## sm_inquire(16656)")
                   .attr(ED_ZEL_SOURCE, "return 0")
                   .build());
    ASSERT_EQ(sm_n_putfield("checked", "x"), 0);
    EXPECT_EQ(sm_n_validate("checked"), 0);
    char seen[64] = "";
    sm_n_getfield(seen, "seen");
    // "checked" is the second field built and has a single occurrence, hence 2 and 1.
    EXPECT_STREQ(seen, "2/1");
    // A null list with a count of 0 ends the test, so that its sm_inquire entry is not left for
    // later ones.
    count = 0;
    sm_install(IK_PROTO_FUNCS, nullptr, &count);
}

TEST_F(ZelTexts, GridTextRunsWithWidgetRecordAndFlags) {
    const zel_test::AttrList text = zel_text({"parms w, rec, fl", "return w * 100 + rec * 10 + fl"});
    // 4 * 100 + 2 * 10 + 1 is 421.
    EXPECT_EQ(zel_call_grid_text(text.bytes.data(), 4, 2, 1), 421);
}

TEST_F(ZelTexts, ScreenModuleRunsOnceAndServesCallsUntilReleased) {
    ost_test::ScreenBuilder builder("orders", 10, 40);
    ost_test::ScreenPtr screen = builder.build();
    ASSERT_NE(screen, nullptr);
    WindowStack& stack = scr_window_stack();
    ScreenRecord* saved = stack.current;
    // The module is opened without naming a screen: it attaches to the record that is current, so
    // this must come before the open call.
    stack.current = screen.get();

    const zel_test::AttrList text = zel_text({
        "vars opened_as(40)",
        "parms n, f",
        "opened_as = n ## '/' ## f",
        "string proc how_opened",
        "  return opened_as",
        "proc on_screen",
        "  return 11",
    });
    ASSERT_EQ(zel_screen_module_open(text.bytes.data()), 0);
    ASSERT_NE(screen->zel_module, nullptr);
    EXPECT_EQ(zel_current_frame, nullptr);
    EXPECT_EQ(sm_zelcall("on_screen"), 11);
    // opened_as was set by the unnamed code during the open call, so reading it here shows that
    // the module's variables outlive that run.
    EXPECT_EQ(szel("how_opened"), "orders/128");

    // A null text releases the current screen's module, after which on_screen can no longer be
    // found.
    EXPECT_EQ(zel_screen_module_open(nullptr), 0);
    EXPECT_EQ(screen->zel_module, nullptr);
    EXPECT_EQ(zel_mm().attached, nullptr);
    EXPECT_EQ(sm_zelcall("on_screen"), -1);
    // The test's screen is destroyed on return, so the stack must not keep pointing to it.
    stack.current = saved;
}

TEST_F(ZelTexts, InstalledFunctionNamesRunZelProcedures) {
    publish("proc field_proc\n"
            "  parms f, c, o, r\n"
            "  return f * 1000 + @length(c) * 100 + o * 10 + r\n"
            "proc own_args\n"
            "  parms a, b\n"
            "  return a * 10 + b\n"
            "proc control(x)\n"
            "  return x * 2\n"
            "string proc screen_proc\n"
            "  parms name, flags\n"
            "  return name ## ':' ## flags\n",
            "m");
    char contents[256] = "xyz";
    // Field number, contents, occurrence and flags, in the order of the parms: 7 * 1000 + 3 * 100
    // + 2 * 10 + 4 is 7324.
    const UfnWord record[4] = {7, reinterpret_cast<UfnWord>(contents), 2, 4};
    EXPECT_EQ(ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, "field_proc"), 0, record), 7324);
    // Arguments written after the name replace those of the record: 4 * 10 + 5 is 45.
    EXPECT_EQ(ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, "own_args 4, 5"), 0, record), 45);
    EXPECT_EQ(ufn_call(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "control(21)"), 0, "control(21)"), 42);
    // The leading "zel" is not part of the procedure's name; control gets 4 and returns 8.
    EXPECT_EQ(ufn_call(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "zel control 4"), 0, "zel control 4"), 8);
    // For an installed function a procedure that is not found is reported in
    // the plain form, though no Zel runs.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, "not_anywhere"), 0, record), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot find file (not_anywhere)\n");

    CalcValue value{};
    ASSERT_EQ(zel_call_ctrl_value("control(5)", &value), 0);
    EXPECT_EQ(calc_type(&value), CALC_INTEGER);
    EXPECT_EQ(value.v.integer, 10);
    calc_value_free(&value);
    // Must be back at zero after every call above, including the one whose procedure was not
    // found.
    EXPECT_EQ(zel_mm().installed_call, 0);
}

TEST_F(ZelTexts, GridTabCardAndScreenFunctionsPassTheirKindsArguments) {
    publish("proc grid_proc\n"
            "  parms w, r, f\n"
            "  return w * 100 + r * 10 + f\n"
            "proc card_proc\n"
            "  parms x, y\n"
            "  return x * 10 + y\n"
            "proc screen_proc\n"
            "  parms name, flags\n"
            "  return @length(name) * 1000 + flags\n",
            "m");
    // Grid: words 0, 2 and 3 of the record (widget, record, flags).
    const UfnWord grid[4] = {7, 99, 3, 5};
    // 7 * 100 + 3 * 10 + 5 is 735; the 99 in word 1 must not reach the procedure.
    EXPECT_EQ(ufn_call(IK_GRID_FUNCS, ufn_lookup(IK_GRID_FUNCS, "grid_proc"), 0, grid), 735);
    // Tab card: words 4 and 3 as integers.
    const UfnWord card[5] = {0x10002, 0, 0, 6, 4};
    // Word 4 comes first, so x is 4 and y is 6, which gives 46; the reverse order would give 64.
    EXPECT_EQ(ufn_call(IK_TAB_CARD_FUNCS, ufn_lookup(IK_TAB_CARD_FUNCS, "card_proc"), 0, card), 46);
    // Screen: "zel" then the procedure: the screen name, then the flags.
    EXPECT_EQ(ufn_call(IK_SCREEN_FUNCS, ufn_lookup(IK_SCREEN_FUNCS, "zel screen_proc"), 128, "orders"), 6128);
    // An empty screen name is still passed as the first argument: its length adds 0 and the flags
    // remain, giving 2.
    EXPECT_EQ(ufn_call(IK_SCREEN_FUNCS, ufn_lookup(IK_SCREEN_FUNCS, "screen_proc"), 2, ""), 2);
    EXPECT_EQ(zel_mm().installed_call, 0);
    EXPECT_EQ(zel_current_frame, nullptr);
}

}  // namespace
