// Shifting fields through the exported shift functions: how far sm_oshift
// moves the shown window, fields that do not shift, and the cursor offsets
// after typing past the shown width.
#include "sm_scroll.h"
#include "test_input_support.h"

namespace input_test {
namespace {

//   1 wide     5 of 12, increment 1
//   2 still    5 of 12, increment 0
//   3 plain    5
//   4 right    5 of 12, increment 1, right-justified
class ShiftFieldTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        ScreenBuilder b("shift", 24, 80);
        b.field("wide", 1, 5, 5).shift(12, 1)
            .field("still", 2, 5, 5).shift(12, 0)
            .field("plain", 3, 5, 5)
            .field("right", 4, 5, 5).shift(12, 1).protect(PROT_RTJUST);
        push(b);
    }
};

TEST_F(ShiftFieldTest, ShiftingMovesAsFarAsTheValueAllows) {
    struct Case {
        const char* what;
        int field;
        int amount;
        int want_moved;
    };
    // Applied in order to the same fields.
    const Case cases[] = {
        {"right by 3", 1, 3, 3},
        {"beyond the right end stops at 12 - 5", 1, 100, 4},
        {"at the right end nothing moves", 1, 1, 0},
        {"left past the start stops at 0", 1, -50, -7},
        {"an increment of 0 does not shift", 2, 3, 0},
        {"a field that does not shift", 3, 3, 0},
        {"a bad field number", 99, 3, 0},
        {"a right-justified field starts at the right end", 4, 1, 0},
        {"and shifts left from there", 4, -2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_oshift(c.field, c.amount), c.want_moved);
    }
    EXPECT_EQ(sm_n_oshift("wide", 2), 2);
    EXPECT_EQ(sm_n_oshift("nosuch", 2), 0);
}

TEST_F(ShiftFieldTest, OnlyAFieldWithAnIncrementShifts) {
    EXPECT_EQ(sm_t_shift(1), 1);
    EXPECT_EQ(sm_t_shift(2), 0);
    EXPECT_EQ(sm_t_shift(3), 0);
    EXPECT_EQ(sm_t_shift(0), 0);
}

TEST_F(ShiftFieldTest, CursorOffsetsAfterTyping) {
    ASSERT_EQ(sm_gofield(1), 0);
    ASSERT_EQ(run({}).key, kEnd);
    type("abcdefg");
    EXPECT_EQ(value(1), "abcdefg");
    EXPECT_EQ(sm_sh_off(), 7);     // in the whole value
    EXPECT_EQ(sm_disp_off(), 4);   // in the shown window, which moved by 3
    stack_.pop();
    stack_empty_ = true;
    EXPECT_EQ(sm_sh_off(), -1);
    EXPECT_EQ(sm_disp_off(), -1);
}

}  // namespace
}  // namespace input_test
