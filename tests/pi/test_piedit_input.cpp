// Editing through the screen manager's input loop: the layer's hooks are the
// control and terminal-I/O hooks, the fake driver keeps the selections and
// scripts the input, and the typed results are read back from the fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/wordwrap.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/pievents.h"
#include "pi/pihooks.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"
#include "sm_checks.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_wrap.h"
#include "support/fakepiedit.h"
#include "support/fakepiinput.h"
#include "support/piarray_fixture.h"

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

// The delete keys ask for the selection of the field they act on the same
// way: with one in the second field they take out its characters, without
// one they delete at the cursor as usual.
TEST_F(PiEditInputTest, DeleteKeysOnTheSecondFieldTakeOutItsSelection) {
    struct Case {
        const char* what;
        int key;
        bool selected;
        const char* left;
    };
    const Case cases[] = {
        {"backspace over a selection", BKSP, true, " world"},
        {"delete over a selection", DELE, true, " world"},
        {"backspace at the field start", BKSP, false, "hello world"},
        {"delete at the cursor", DELE, false, "ello world"},
    };
    show(ScreenBuilder("two").field("first", 2, 2, 10).value(1, "first").field("second", 4, 2, 20));
    PiFieldDisplay* first = pi_elem_display(element(1));
    PiFieldDisplay* second = pi_elem_display(element(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(2, "hello world"), 0);
        ASSERT_EQ(sm_o_off_gofield(2, 1, 0), 0);
        // A selection in the first field must not count for the second.
        edit.deselect(first);
        if (c.selected) edit.select(second, {0, 0, 0, 5});
        else edit.select(first, {0, 0, 0, 3});
        fake.clear_log();
        input.keys({c.key, EXIT});
        EXPECT_EQ(sm_input(IN_AUTO), EXIT);
        EXPECT_EQ(value(2), c.left);
        EXPECT_EQ(value(1), "first");
        EXPECT_EQ(edit.selection(second), nullptr);
        EXPECT_EQ(fake.calls_of(PI_OP_SELECTION_COLLAPSE).size(), c.selected ? 1u : 0u);
    }
}

// The selection questions asked on every typed key leave the changes
// pending: characters typed in one go reach the driver as one edit at the
// next sync, in a word-wrapped field as in any other.
TEST_F(PiEditInputTest, CharactersTypedInOneGoAreOneUpdate) {
    struct Case {
        const char* what;
        bool wrapped;
        int op;
    };
    const Case cases[] = {
        {"a text field", false, PI_OP_WIDGET_TEXT},
        {"a word-wrapped field", true, PI_OP_TEXT_REPLACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("typing");
        b.field("first", 2, 2, 10).field("second", 4, 2, 20);
        if (c.wrapped) b.array(3).wordwrap();
        show(b);
        ASSERT_EQ(sm_gofield(2), 0);
        std::vector<size_t> sent_before_exit;
        const uint32_t t = input.now();
        input.text_at(t + 1000, "abc");
        input.post_at(t + 2000, [&] { sent_before_exit.push_back(fake.calls_of(c.op).size()); });
        input.keys_at(t + 3000, {EXIT});
        fake.clear_log();
        EXPECT_EQ(sm_input(IN_AUTO), EXIT);
        EXPECT_EQ(value(2), "abc");
        EXPECT_EQ(sent_before_exit, std::vector<size_t>{1});
        inp_input_reset();
        PiArrayFixture::TearDown();
        stack.pop();
        screen = nullptr;
    }
}

// The delete command on a selection replays it as delete keys through the
// input loop: the characters selected go, the rest closes up.
TEST_F(PiEditInputTest, DeletedSelectionLeavesTheRestOfTheText) {
    struct Case {
        const char* what;
        bool right;
        ost_test::FakeSelection range;
        const char* left;
    };
    const Case cases[] = {
        {"the middle of a text", false, {0, 1, 0, 3}, "adef"},
        {"the end of a right-justified text", true, {0, 5, 0, 8}, "abc"},
        {"the middle of a right-justified text", true, {0, 3, 0, 5}, "adef"},
        {"its start", true, {0, 2, 0, 3}, "bcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("del");
        b.field("first", 2, 2, 10).field("second", 4, 2, 8);
        if (c.right) b.protect(PROT_RTJUST);
        show(b);
        ASSERT_EQ(sm_putfield(2, "abcdef"), 0);
        ASSERT_EQ(sm_gofield(2), 0);
        PiFieldDisplay* second = pi_elem_display(element(2));
        edit.select(second, c.range);
        input.post([] { pi_edit_delete(1, 0); });
        input.keys({EXIT});
        EXPECT_EQ(sm_input(IN_AUTO), EXIT);
        char buffer[64] = "";
        sm_o_getfield(buffer, 2, 1);
        std::string text = buffer;
        text.erase(0, text.find_first_not_of(' '));
        EXPECT_EQ(text, c.left);
        inp_input_reset();
        PiArrayFixture::TearDown();
        stack.pop();
        screen = nullptr;
    }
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


// Keys read by the input loop that reach the layer's selection handling:
// selection keys through the text handler, and the keys of a word-wrapped
// field through its word-wrap handler; what the field holds afterwards.
TEST_F(PiEditInputTest, SelectionAndWrappedFieldKeysThroughTheInputLoop) {
    struct Case {
        const char* what;
        bool wrapped;
        int cursor;                        // offset into the text
        bool selected;
        ost_test::FakeSelection range;     // as the driver holds it
        std::vector<int> keys;
        const char* left;
    };
    const Case cases[] = {
        {"two extension keys then a letter", false, 0, false, {}, {EXTR, EXTR, 'Z'}, "Zllo world"},
        {"select all then a letter", false, 3, false, {}, {SLALL, 'Z'}, "Z"},
        {"a selected word then backspace", false, 0, false, {}, {SLWRD, BKSP}, " world"},
        {"a letter over a wrapped selection", true, 6, true, {0, 0, 0, 0, 0, 6}, {'Z'}, "Zworld"},
        {"backspace over a wrapped selection", true, 6, true, {0, 0, 0, 0, 0, 6}, {BKSP}, "world"},
        {"delete over a wrapped selection", true, 0, true, {0, 0, 0, 0, 2, 5}, {DELE}, "he world"},
        {"two extension keys in a wrapped field then delete", true, 0, false, {}, {EXTR, EXTR, DELE}, "llo world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("keys");
        b.field("first", 2, 2, 10).field("second", 4, 2, 20);
        if (c.wrapped) b.array(3).wordwrap();
        show(b);
        WrapBuffer* buffer = nullptr;
        if (c.wrapped) {
            buffer = ww_buffer_of(field(2));
            std::string text = "hello world";
            ww_store_call(buffer, WRAP_INSERT, text.data(), static_cast<int>(text.size()), 0);
            ww_reflow_all(buffer);
            ASSERT_EQ(sm_gofield(2), 0);
            ww_goto_offset(buffer, c.cursor);
        } else {
            ASSERT_EQ(sm_putfield(2, "hello world"), 0);
            ASSERT_EQ(sm_o_off_gofield(2, 1, c.cursor), 0);
        }
        PiFieldDisplay* second = pi_elem_display(xi_field_elem(field(2), 1));
        if (c.selected) edit.select(second, c.range);
        std::vector<int> keys = c.keys;
        keys.push_back(EXIT);
        input.keys(keys);
        EXPECT_EQ(sm_input(IN_AUTO), EXIT);
        std::string text;
        if (c.wrapped) {
            const int length = ww_text_length(buffer);
            text.assign(static_cast<size_t>(std::max(length, 0)), '\0');
            if (length > 0) ww_store_call(buffer, WRAP_READ, text.data(), length, 0);
        } else {
            text = value(2);
        }
        EXPECT_EQ(text, c.left);
        edit.deselect(second);
        inp_input_reset();
        PiArrayFixture::TearDown();
        stack.pop();
        screen = nullptr;
    }
}

}  // namespace
