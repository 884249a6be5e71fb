// A form in character mode driven by typed keys: a required field, a digits
// field with a range, a check-digit field and a field with an edit mask.
// Each step types its keys and runs sm_input until the script is used up;
// the field values, the current field and the cursor column, and the message
// shown are checked after every step. XMIT at the end comes back from
// sm_input.
#include <string>
#include <vector>

#include "interaction/checks.h"
#include "interaction/editmask.h"
#include "interaction/fieldexit.h"
#include "test_input_support.h"

namespace input_test {
namespace {

struct FormStep {
    const char* what;
    std::vector<int> keys;
    int want_key;                   // what sm_input returns
    int want_field;                 // the current field afterwards
    int want_column;                // the cursor column in it
    std::vector<std::string> want;  // the values of fields 1 to 4
    int want_message;               // the message shown, 0 none
};

class FormTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        opt_set_direct(CHAR_VAL_OPT, CHAR_MSG);
        char pairs[64];
        ASSERT_GT(mask_compile(pairs, "\\9\\9\\9-\\9\\9\\9\\9"), 0);
        ScreenBuilder b("form", 24, 80);
        b.field("name", 2, 10, 10).edit(EDIT_REQD)
            .field("qty", 3, 10, 3).edit(EDIT_N_DIGIT).attr(ATTR_RANGEL, "1").attr(ATTR_RANGEH, "500")
            .field("acct", 4, 10, 4).edit(EDIT_N_DIGIT).attr(ATTR_CKDIGIT, "10")
            .field("phone", 5, 10, 8).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, pairs)
            .label(2, 1, "Name:").label(3, 1, "Qty:").label(4, 1, "Account:").label(5, 1, "Phone:");
        push(b);
        // The masked field shows its literal; opening the screen would put the
        // cursor on the first field.
        ItemRef phone;
        fld_ref_init(&phone);
        ASSERT_NE(fld_ref_for_fldno(&phone, scr_current(), 4, 0, 0, REF_WRITE), nullptr);
        ASSERT_EQ(mask_merge(&phone), 0);
        fld_ref_free(&phone, 0);
        ASSERT_EQ(sm_home(), 1);
    }
};

TEST_F(FormTest, TypingTabFieldEraseAndXmitStepByStep) {
    const FormStep steps[] = {
        {"the cursor enters the first field", {}, kEnd, 1, 0, {"", "", "", ""}, 0},
        {"TAB on the empty required field", {TAB}, kEnd, 1, 0, {"", "", "", ""}, SM_RENTRY},
        {"a name", {'A', 'n', 'n'}, kEnd, 1, 3, {"Ann", "", "", ""}, 0},
        {"TAB to the quantity", {TAB}, kEnd, 2, 0, {"Ann", "", "", ""}, 0},
        {"a letter in the digits field", {'7', 'x'}, kEnd, 2, 1, {"Ann", "7", "", ""}, SM_DIG_ERR},
        {"the field is filled out of range", {'0', '0'}, kEnd, 2, 0, {"Ann", "700", "", ""}, SM_OUTRANGE},
        {"field erase from the start", {FERA}, kEnd, 2, 0, {"Ann", "", "", ""}, 0},
        {"a quantity in range", {'4', '2', TAB}, kEnd, 3, 0, {"Ann", "42", "", ""}, 0},
        {"a bad check digit fills the field", {'1', '2', '3', '4'}, kEnd, 3, 0, {"Ann", "42", "1234", ""},
         SM_CKDIGIT},
        {"erased and typed with a good check digit", {FERA, '1', '2', '3', '0'}, kEnd, 4, 0,
         {"Ann", "42", "1230", ""}, 0},
        {"digits of the phone skip the literal", {'5', '5', '5', '1'}, kEnd, 4, 5, {"Ann", "42", "1230", "5551"}, 0},
        {"a letter where the mask wants a digit", {'z'}, kEnd, 4, 5, {"Ann", "42", "1230", "5551"}, SM_DIG_ERR},
        {"the phone filled leaves it forward", {'2', '3', '4'}, kEnd, 1, 0, {"Ann", "42", "1230", "5551234"}, 0},
        {"XMIT validates the screen and comes back", {XMIT}, XMIT, 1, 0, {"Ann", "42", "1230", "5551234"}, 0},
    };
    for (const FormStep& step : steps) {
        SCOPED_TRACE(step.what);
        const InputRun r = run(step.keys);
        EXPECT_EQ(r.key, step.want_key);
        EXPECT_EQ(current_field(), step.want_field);
        EXPECT_EQ(cursor_column(), step.want_column);
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(value(n), step.want[n - 1]) << "field " << n;
        EXPECT_EQ(r.messages, step.want_message != 0 ? shown(step.want_message) : "");
        EXPECT_EQ(term_.pending_input(), 0u);
    }
}

}  // namespace
}  // namespace input_test
