// Editing through the screen manager's input loop: the layer's hooks are the
// control and terminal-I/O hooks, the fake driver keeps the selections and
// scripts the input, and the typed results are read back from the fields.
#include <gtest/gtest.h>

#include <string>

#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "pi/picontrol.h"
#include "pi/piedit.h"
#include "pi/pievents.h"
#include "pi/pihooks.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "support/fakepiedit.h"
#include "support/fakepiinput.h"
#include "test_piarray_fixture.h"

namespace {

using ost_test::ScreenBuilder;

class PiEditInputTest : public ost_test::PiArrayFixture {
protected:
    ost_test::FakePiEdit edit{fake};
    ost_test::FakePiInput input{fake};

    void SetUp() override {
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        previous_device_ = xi_set_terminal_hook(pi_terminal_io_hook);
        previous_control_ = xi_set_control_hook(pi_control_dispatch);
        inp_hooks_install();
        inp_input_reset();
        if (inp_insert_mode() != 0) key_insert_toggle();
        pi_inputq_clear();
        pi_event_decode(0);
    }
    void TearDown() override {
        inp_input_reset();
        pi_inputq_clear();
        pi_event_decode(0);
        xi_set_control_hook(previous_control_);
        xi_set_terminal_hook(previous_device_);
        msg_no_display = previous_no_display_;
        key_labels_free();
        PiArrayFixture::TearDown();
    }

    void show(const ScreenBuilder& b) {
        open(b);
        for (int n = 1; ElementRecord* e = element(n); ++n)
            if (pi_field_array(e->field) == nullptr) make(n, xi_field_num_elems(e->field));
    }
    static std::string value(int field_number, int occurrence = 1) {
        char buffer[256] = "";
        sm_o_getfield(buffer, field_number, occurrence);
        return buffer;
    }

private:
    int previous_no_display_ = 0;
    OsDeviceHook previous_device_ = nullptr;
    ControlHook previous_control_ = nullptr;
};

// The screen manager asks for the selection of the field it types into by
// its number and takes -1 as none: a selection of the second field replaces
// its characters; without one the key overtypes as usual.
TEST_F(PiEditInputTest, TypingIntoTheSecondFieldReplacesItsSelection) {
    show(ScreenBuilder("two").field("first", 2, 2, 10).value(1, "first").field("second", 4, 2, 20)
             .value(1, "hello world"));
    ASSERT_EQ(sm_gofield(2), 0);
    PiFieldDisplay* second = pi_elem_display(element(2));
    edit.select(second, {0, 0, 0, 5});
    fake.clear_log();
    input.keys({'X', EXIT});
    EXPECT_EQ(sm_input(IN_AUTO), EXIT);
    EXPECT_EQ(value(2), "X world");
    EXPECT_EQ(value(1), "first");
    EXPECT_EQ(edit.selection(second), nullptr);
    const auto collapsed = fake.calls_of(PI_OP_SELECTION_COLLAPSE);
    ASSERT_EQ(collapsed.size(), 1u);
    EXPECT_EQ(collapsed[0].object, second);
}

TEST_F(PiEditInputTest, TypingIntoTheSecondFieldWithoutASelectionOvertypes) {
    show(ScreenBuilder("two").field("first", 2, 2, 10).value(1, "first").field("second", 4, 2, 20)
             .value(1, "hello world"));
    ASSERT_EQ(sm_gofield(2), 0);
    // A selection in the first field is not the second field's.
    edit.select(pi_elem_display(element(1)), {0, 0, 0, 3});
    fake.clear_log();
    input.keys({'X', EXIT});
    EXPECT_EQ(sm_input(IN_AUTO), EXIT);
    EXPECT_EQ(value(2), "Xello world");
    EXPECT_EQ(value(1), "first");
    EXPECT_TRUE(fake.calls_of(PI_OP_SELECTION_COLLAPSE).empty());
}

TEST_F(PiEditInputTest, PastedLinesFillConsecutiveOccurrences) {
    show(ScreenBuilder("paste").field("f", 2, 2, 8).array(3).scrolling(10));
    ASSERT_EQ(sm_gofield(1), 0);
    edit.clipboard = "x\ny\nz";
    input.post([] { pi_edit_paste(0, 1); });
    input.keys({EXIT});
    EXPECT_EQ(sm_input(IN_AUTO), EXIT);
    EXPECT_EQ(value(1, 1), "x");
    EXPECT_EQ(value(1, 2), "y");
    EXPECT_EQ(value(1, 3), "z");
}

}  // namespace
