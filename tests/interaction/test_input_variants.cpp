// Variants of the input loop as one table: a refused character shows its
// message or rings the bell (CHAR_VAL_OPT), TAB and NL in the last field
// transmit the screen where XMIT_LAST says so, and a validation function that
// refuses keeps the cursor in its field and stops a transmit.
#include <algorithm>
#include <string>
#include <vector>

#include "interaction/checks.h"
#include "interaction/fieldexit.h"
#include "test_input_support.h"

namespace input_test {
namespace {

// The terminal's code for the bell.
constexpr int kBellCode = 61;

int refuse(int, char*, int, int) { return 2; }

struct Variant {
    const char* what;
    int char_val;          // CHAR_VAL_OPT
    int xmit_last;         // XMIT_LAST
    bool refusing;         // field 2 has a validation function that refuses
    int start_field;
    std::vector<int> keys;
    int want_key;
    int want_field;
    int want_message;      // 0 none
    bool want_bell;
};

constexpr int kEnd = ost_test::ScriptTerminal::kEndOfScript;

const Variant kVariants[] = {
    {"a wrong character shows its message", CHAR_MSG, XMIT_DISABLE, false, 1, {'a'}, kEnd, 1, SM_DIG_ERR, false},
    {"a wrong character rings the bell", CHAR_BEEP, XMIT_DISABLE, false, 1, {'a'}, kEnd, 1, 0, true},
    {"TAB in the last field moves to the first", CHAR_BEEP, XMIT_DISABLE, false, 2, {TAB}, kEnd, 1, 0, false},
    {"TAB in the last field transmits under XMIT_TAB", CHAR_BEEP, XMIT_TAB, false, 2, {TAB}, XMIT, 2, 0, false},
    {"NL in the last field transmits under XMIT_NL", CHAR_BEEP, XMIT_NL, false, 2, {NL}, XMIT, 2, 0, false},
    {"TAB in the first field moves on under XMIT_NL_TAB", CHAR_BEEP, XMIT_NL_TAB, false, 1, {TAB}, kEnd, 2, 0, false},
    {"a refusing validation keeps the cursor", CHAR_BEEP, XMIT_DISABLE, true, 2, {'x', TAB}, kEnd, 2, 0, false},
    {"a refusing validation stops XMIT", CHAR_BEEP, XMIT_DISABLE, true, 1, {XMIT}, kEnd, 2, 0, false},
    {"a refusing validation stops TAB under XMIT_TAB", CHAR_BEEP, XMIT_TAB, true, 2, {TAB}, kEnd, 2, 0, false},
};

class VariantTest : public InputTest {};

TEST_F(VariantTest, EachVariant) {
    static InstalledFunction functions[] = {
        {"refuse", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(refuse)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_FIELD_FUNCS, functions, &count);
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.what);
        opt_set_direct(CHAR_VAL_OPT, v.char_val);
        opt_set_direct(XMIT_LAST, v.xmit_last);
        ScreenBuilder b("variants", 24, 80);
        b.field("code", 2, 10, 4).edit(EDIT_N_DIGIT).field("note", 4, 10, 6);
        if (v.refusing) b.attr(ATTR_VALIDATION_FUNC, "refuse");
        push(b);
        ASSERT_EQ(sm_gofield(v.start_field), 0);
        term_.clear_record();

        const InputRun r = run(v.keys);
        EXPECT_EQ(r.key, v.want_key);
        EXPECT_EQ(current_field(), v.want_field);
        EXPECT_EQ(r.messages, v.want_message != 0 ? shown(v.want_message) : "");
        const auto& codes = term_.controls();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), kBellCode) > 0, v.want_bell);

        inp_input_reset();
        stack_.pop();
    }
}

}  // namespace
}  // namespace input_test
