// Opening a screen with fields, a text and a box: the order in which one sync
// pass brings the window and every widget out to the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pisync.h"
#include "screens/screenrec.h"
#include "support/fakepidriver.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiCall;
using ost_test::FakePiDriver;
using ost_test::FakePiWidgets;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// The ops that make the window and its widgets.
bool making_op(int op) {
    // Operations outside this list are left out of the comparison, so the test pins the order of
    // the making steps without breaking when other driver calls come between them.
    switch (op) {
        case PI_OP_FORM_CREATE:
        case PI_OP_FORM_CELL_SIZE:
        case PI_OP_FORM_BATCH:
        case PI_OP_GRAPH_CREATE:
        case PI_OP_GRAPH_SHOW:
        case PI_OP_LABEL_ANNOUNCE:
        case PI_OP_LABEL_CREATE:
        case PI_OP_ARRAY_ANNOUNCE:
        case PI_OP_ELEM_ANNOUNCE:
        case PI_OP_WIDGET_CREATE:
        case PI_OP_FORM_ORDER_WIDGETS: return true;
        default: return false;
    }
}

TEST(PiOpen, AScreenComesOutWindowBoxLabelThenEachField) {
    FakePiDriver fake;
    FakePiWidgets widgets(fake);
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("entry", 12, 40)
                                          .label(1, 2, "Name")
                                          .box(0, 0, 11, 39)
                                          .field("first", 3, 2, 10)
                                          .field("second", 5, 2, 10)
                                          .field("third", 7, 2, 10)
                                          .build());
    // The widgets are looked for only after a sync pass has followed this request, so both calls
    // are needed before the log is read.
    ASSERT_EQ(pi_control_dispatch(PI_CTL_FORM_OPEN, 0, screen), 0);
    pi_sync_pass();

    // The first bracket is the one around the window's widgets.
    std::vector<std::pair<int, int>> made;
    bool in_open = true;
    for (const FakePiCall& c : fake.calls()) {
        if (!in_open || !making_op(c.op)) continue;
        // The argument is kept just for the batch operation, where 1 opens the bracket and 0
        // closes it; for the others it is set to 0 so that it cannot affect the comparison.
        made.emplace_back(c.op, c.op == PI_OP_FORM_BATCH ? c.arg : 0);
        // Ordering the widgets is the last step of making the window, so whatever the same pass
        // logs afterwards is ignored.
        if (c.op == PI_OP_FORM_ORDER_WIDGETS) in_open = false;
    }
    const std::vector<std::pair<int, int>> field = {
        {PI_OP_ARRAY_ANNOUNCE, 0}, {PI_OP_ELEM_ANNOUNCE, 0}, {PI_OP_WIDGET_CREATE, 0}};
    // The box comes out before the label although the builder was given the label first.
    std::vector<std::pair<int, int>> want = {{PI_OP_FORM_CREATE, 0},   {PI_OP_FORM_CELL_SIZE, 0},
                                             {PI_OP_FORM_BATCH, 1},    {PI_OP_GRAPH_CREATE, 0},
                                             {PI_OP_GRAPH_SHOW, 0},    {PI_OP_LABEL_ANNOUNCE, 0},
                                             {PI_OP_LABEL_CREATE, 0}};
    // Each field adds its own group of three, so the full list has 7 + 9 + 2 = 18 entries, and the
    // fields are not announced together ahead of their widgets.
    for (int k = 0; k < 3; ++k) want.insert(want.end(), field.begin(), field.end());
    want.push_back({PI_OP_FORM_BATCH, 0});
    want.push_back({PI_OP_FORM_ORDER_WIDGETS, 0});
    EXPECT_EQ(made, want);

    pi_control_dispatch(PI_CTL_FORM_CLOSE, 0, screen);
    // Closing is followed by a sync pass as well, before the form is expected to be gone.
    pi_sync_pass();
    EXPECT_EQ(pi_form_of(10, screen), nullptr);
}

}  // namespace
