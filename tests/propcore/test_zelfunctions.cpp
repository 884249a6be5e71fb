// The runtime's functions offered by name to Zel: selection groups, shifting
// fields, field geometry, the current field number and bundles, each called
// from a Zel procedure of a public module, with its effect read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/selgroup.h"
#include "screens/screenrec.h"
#include "sm_bundle.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_screen.h"
#include "sm_zel.h"
#include "support/tempdir.h"

namespace {

using core_test::CoreScreen;

struct ZelCall {
    const char* call;   // the expression the procedure returns
    int want;           // its result
    int (*after)();     // the effect read back, or null
    int want_after;
};

int selected_two() { return sm_isselected("sizes", 2); }
int out_length() { return scr_field_of(scr_current(), 1)->length; }
int list_maximum() { return sm_max_occur(3); }
int items_of_bundle() { return sm_get_bundle_item_count("zb"); }

// Field 1 "out" (10), 2 "wide" (8 showing 20), 3-5 "list" (3 of at most 10),
// 6-7 "c1", "c2": check boxes of the group "sizes".
const ZelCall kCalls[] = {
    {"sm_getcurno()", 2, nullptr, 0},
    {"sm_select(\"sizes\", 2)", 0, selected_two, 1},
    {"sm_isselected(\"sizes\", 2)", 1, nullptr, 0},
    {"sm_deselect(\"sizes\", 2)", 1, selected_two, 0},
    {"sm_n_gval(\"sizes\")", 0, nullptr, 0},
    {"sm_t_shift(2)", 1, nullptr, 0},
    {"sm_oshift(2, 5)", 5, nullptr, 0},
    {"sm_sh_off()", 5, nullptr, 0},
    {"sm_disp_off()", 0, nullptr, 0},
    {"sm_n_oshift(\"wide\", -2)", -2, nullptr, 0},
    {"sm_fset(1, 16387, 12)", 0, out_length, 12},
    {"sm_n_fset(\"out\", 16387, 14)", 0, out_length, 14},
    {"sm_o_fset(3, 1, 16402, 30)", 0, list_maximum, 30},
    {"sm_i_fset(\"list\", 1, 16402, 40)", 0, list_maximum, 40},
    {"sm_e_fset(\"list\", 2, 16386, 7)", 0, nullptr, 0},
    {"sm_create_bundle(\"zb\")", 0, items_of_bundle, 0},
    {"sm_append_bundle_item(\"zb\")", 0, items_of_bundle, 1},
    {"sm_append_bundle_data(\"zb\", 1, \"x\")", 0, nullptr, 0},
    {"sm_get_bundle_occur_count(\"zb\", 1)", 1, nullptr, 0},
    {"sm_is_bundle(\"zb\")", 1, nullptr, 0},
    {"sm_free_bundle(\"zb\")", 0, items_of_bundle, -1},
};

TEST_F(CoreScreen, OfferedFunctionsAreCalledFromZelProcedures) {
    ost_test::ScreenBuilder b("funcs", 24, 80);
    b.field("out", 1, 1, 10).field("wide", 2, 1, 8).shift(20, 1);
    b.field("list", 3, 1, 6).array(3).scrolling(10);
    b.field("c1", 6, 1, 6).widget(7).field("c2", 6, 15, 6).widget(7);
    b.group("sizes", 0, {6, 7});
    use(b);
    ASSERT_EQ(sm_gofield(2), 0);
    ASSERT_EQ(sm_n_putfield("wide", "a text longer than eight"), 0);

    std::string source;
    for (size_t i = 0; i < std::size(kCalls); ++i)
        source += "proc call" + std::to_string(i) + "\n  return " + kCalls[i].call + "\n";
    ost_test::TempDir dir;
    ASSERT_EQ(sm_zelpublic(dir.write("offered", source).c_str()), 0);
    // A failing call's message is noted, not shown and waited for.
    core_test::ShownMessages shown;

    for (size_t i = 0; i < std::size(kCalls); ++i) {
        const ZelCall& c = kCalls[i];
        SCOPED_TRACE(c.call);
        testing::internal::CaptureStderr();
        const int got = sm_zelcall(("call" + std::to_string(i)).c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the function is found and called";
        EXPECT_EQ(shown.numbers(), std::vector<int>{}) << "no message: the function is offered";
        EXPECT_EQ(got, c.want);
        if (c.after != nullptr) {
            EXPECT_EQ(c.after(), c.want_after);
        }
    }
    sm_zelunload(dir.file("offered").c_str());
}

}  // namespace

