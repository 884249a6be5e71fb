// Customer-drawn buttons: the attached drawing function paints inside the
// bevel, pushed in while pressed, and the driver draws no text of its own;
// op 3079 for kinds without a default look and for a display text's
// inactive picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwbutton.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/xifield.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "support/picture_files.h"
#include "support/tempdir.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// Tests buttons that a customer's function draws, and the operation that refreshes a button's
// look. A recording function stands in for the customer's: it is put into the button's draw state,
// the fixture sends a draw request, and the recorded window, code, element and rectangle are
// compared with what the driver should pass. The recordings sit in one list shared by the whole
// program, so it is cleared before each draw. A second test switches an element's protection and
// watches which of its pictures is shown.
struct DrawCall {
    HWND form;
    int code;
    int element;
    RECT rect;
};
std::vector<DrawCall>& draw_calls() {
    static std::vector<DrawCall> calls;
    return calls;
}
int record_draw(HWND form, int code, int element, const DRAWITEMSTRUCT* item) {
    // The rectangle is copied out, as the item structure need not outlive the call.
    draw_calls().push_back({form, code, element, item->rcItem});
    return 0;
}

class CustomerButtons : public OpenFormTest {
protected:
    void TearDown() override {
        // The forms are torn down before the base class's TearDown, while what they were opened on
        // is still there.
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
    }
    static FieldDriverRecord* record_of(PiForm* form, int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
    }
    // A push button marked customer-drawn, and a text field.
    FieldDriverRecord* customer_button() {
        ScreenBuilder b("buttons", 12, 60);
        b.field("ok", 3, 10, 6).widget(WT_PUSH_BUTTON).value(1, "OK");
        // The flag is stored as one bit, counted from the first flag. Byte 0 of the block is the
        // block's code and the bits start at byte 1: bit 10 would go into byte 1 + 10 / 8 = 2 as 1
        // << 2 = 4, in a block of 4 bytes whose last stays zero.
        const int bit = PI_FLAG_OWNER_DRAWN - PI_FIRST_FLAG;
        std::vector<uint8_t> block(2 + static_cast<size_t>(bit / 8) + 1, 0);
        block[0] = static_cast<uint8_t>(PI_FLAG_BLOCK);
        block[1 + static_cast<size_t>(bit / 8)] = static_cast<uint8_t>(1 << (bit % 8));
        b.attr_bytes(ED_ADDIN_ATTR, block);
        b.field("text", 5, 10, 6);
        form_ = open(push(b));
        // May be null, or have no window; the test asserts both before it goes on.
        FieldDriverRecord* field = record_of(form_, 1);
        if (field != nullptr && field->window != nullptr) show_widget(form_, field->window);
        return field;
    }
    void draw(FieldDriverRecord* field, UINT action, UINT state) { draw_button(form_, field->window, action, state); }
    PiForm* form_ = nullptr;
};

TEST_F(CustomerButtons, TheDrawingFunctionPaintsInsideTheBevelAndTheDriverDrawsNoText) {
    FieldDriverRecord* field = customer_button();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->window, nullptr);
    ASSERT_EQ(mw_field_kind(field), 12);
    // The low four bits of a button's style hold its type, which is a value and not a set of
    // flags, so they are compared as a whole.
    EXPECT_EQ(GetWindowLongPtrA(field->window, GWL_STYLE) & 0xF, BS_OWNERDRAW);
    auto* state = static_cast<ButtonDrawState*>(field->control_data);
    ASSERT_NE(state, nullptr);
    // Set only after the form is open, because the draw state belongs to the widget that opening
    // creates.
    state->draw = record_draw;
    RECT client{};
    GetClientRect(field->window, &client);

    struct Case {
        UINT state;
        RECT inset;  // left, top, right, bottom taken off the item rectangle
    };
    // Pressed, the rectangle moves one pixel right and down but keeps its size: 2 + 2 and 3 + 1
    // both take 4 off each direction.
    const Case cases[] = {
        {0, {2, 2, 2, 2}},
        {ODS_SELECTED, {3, 3, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        draw_calls().clear();
        winsys::mark();
        draw(field, ODA_DRAWENTIRE, c.state);
        // A fatal check, since the next line reads the first entry.
        ASSERT_EQ(draw_calls().size(), 1u);
        const DrawCall& call = draw_calls()[0];
        EXPECT_EQ(call.form, mw_form_window(form_));
        EXPECT_EQ(call.code, 43);
        EXPECT_EQ(call.element, 1);
        EXPECT_EQ(call.rect.left, client.left + c.inset.left);
        EXPECT_EQ(call.rect.top, client.top + c.inset.top);
        EXPECT_EQ(call.rect.right, client.right - c.inset.right);
        EXPECT_EQ(call.rect.bottom, client.bottom - c.inset.bottom);
        EXPECT_FALSE(winsys::drew_text(field->window, "OK"));
    }

    // Only push and customer-drawn buttons, dynamic labels and scales have an
    // update; a text field answers -2.
    EXPECT_EQ(wc_driver_entry(PI_OP_DEFAULT_BUTTON, 1, field->display), 0);
    EXPECT_EQ(state->flags & MW_BUTTON_DEFAULT, MW_BUTTON_DEFAULT);
    FieldDriverRecord* text = record_of(form_, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(wc_driver_entry(PI_OP_DEFAULT_BUTTON, 1, text->display), -2);
}

// A display text with a normal and an inactive picture shows the inactive
// one while its element is inactive (op 3079).
TEST_F(CustomerButtons, ADisplayTextShowsItsInactivePictureWhileInactive) {
    ost_test::TempDir dir;
    // Both pictures are 8 by 8, each filled with a single value (3 or 5), hence the 64 entries.
    const std::string normal = dir.write("normal.bmp", rw_test::bmp_bytes({8, 8, 8, 40, 0, -1, std::vector<int>(64, 3)}));
    const std::string inactive =
        dir.write("inactive.bmp", rw_test::bmp_bytes({8, 8, 8, 40, 0, -1, std::vector<int>(64, 5)}));
    ScreenBuilder b("pictures", 12, 60);
    // The element starts out protected, which is what makes it inactive here. Attribute 28 carries
    // the normal picture and 36 the inactive one; they arrive in slots 0 and 2 of the draw state.
    b.field("face", 3, 10, 6).widget(WT_DYNAMIC_LABEL).protect(PROT_TPROTECT).addin(28, normal).addin(36, inactive);
    form_ = open(push(b));
    FieldDriverRecord* field = record_of(form_, 1);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->window, nullptr);
    ASSERT_EQ(mw_field_kind(field), 2);
    const auto* state = static_cast<const ButtonDrawState*>(field->control_data);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->pictures[0], nullptr);
    ASSERT_NE(state->pictures[2], nullptr);
    EXPECT_EQ(wc_driver_entry(PI_OP_DEFAULT_BUTTON, 0, field->display), 0);
    // The slots are compared by pointer, so this shows which loaded picture was chosen, not merely
    // one that looks alike.
    EXPECT_EQ(state->shown, state->pictures[2]);
    ElementRecord* element = pi_display_elem(field->display);
    ASSERT_NE(element, nullptr);
    // Only this protection bit is cleared; the others stay. The change to the element alone is not
    // relied on to switch the picture: the operation is sent again, and it reads the protection
    // anew.
    element->protect = static_cast<uint8_t>(element->protect & ~PROT_TPROTECT);
    EXPECT_EQ(wc_driver_entry(PI_OP_DEFAULT_BUTTON, 0, field->display), 0);
    EXPECT_EQ(state->shown, state->pictures[0]);
}

}  // namespace
