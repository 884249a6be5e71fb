// A click on a field of the start screen, end to end with the presentation
// layer: the press and release that the driver reports become mouse packets,
// the screen manager reads them through the mouse driver "PI", and the cursor
// moves to the field clicked.
#include <gtest/gtest.h>

#include <vector>

#include "guistart.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pimouse.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "sm_keys.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;
using ost_test::FakePiWidgets;

// A report on field number n of the current screen, as the driver makes it
// for a click in a single-line text at its first character.
void report_on_field(int n, int left) {
    ScreenRecord* screen = xi_screen_current();
    ASSERT_NE(screen, nullptr);
    PiMouseReport r{};
    r.form = pi_form_of(10, screen);
    r.display = pi_elem_display(xi_screen_elem(screen, n));
    ASSERT_NE(r.form, nullptr);
    ASSERT_NE(r.display, nullptr);
    r.column = 1;
    r.occurrence = 1;
    r.left = left;
    pi_mouse_report(&r);
}

TEST(PresentationMouse, ClickOnAFieldMovesTheCursorThere) {
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    FakePiWidgets widgets(fake);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);
    std::vector<int> current;  // the current field before and after the click
    input.post_at(input.now() + 1000, [&] { current.push_back(xi_screen_cur_field_number(xi_screen_current())); });
    input.post_at(input.now() + 2000, [] { report_on_field(2, 1); });
    input.post_at(input.now() + 2500, [] { report_on_field(2, 0); });
    input.post_at(input.now() + 3000, [&] { current.push_back(xi_screen_cur_field_number(xi_screen_current())); });
    input.keys_at(input.now() + 4000, {EXIT});

    std::vector<uint8_t> image =
        ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).field("city", 4, 2, 10).bytes();
    EXPECT_EQ(ost_test::run_gui_start(image).result, 0);

    EXPECT_EQ(current, (std::vector<int>{1, 2}));
}

}  // namespace
