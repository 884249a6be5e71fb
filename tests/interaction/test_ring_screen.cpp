// A form in character mode with three arrays that scroll in step (one
// synchronised group): clearing one of them through sm_n_clear_array blanks
// the elements of every array of the ring, but for the clear-protected one,
// and the terminal shows it (golden screens tests/fixtures/display/ring_*.txt).
#include <string>
#include <vector>

#include "interaction/scrollarray.h"
#include "screens/bits.h"
#include "sm_field.h"
#include "sm_scroll.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kLines = 6;   // display lines compared

class RingScreenTest : public display_test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        //   line 0   titles
        //   line 1-3 name (1-3), qty (4-6), note (7-9, clear-protected); 8 rows
        ScreenRecord* s = show(ScreenBuilder("ring", 6, 40)
                                   .label(0, 2, "Name")
                                   .label(0, 14, "Qty")
                                   .label(0, 20, "Note")
                                   .field("name", 1, 2, 10)
                                   .array(3)
                                   .scrolling(20)
                                   .field("qty", 1, 14, 4)
                                   .array(3)
                                   .scrolling(20)
                                   .field("note", 1, 20, 8)
                                   .array(3)
                                   .scrolling(20)
                                   .protect(PROT_CPROTECT)
                                   .sync_group("rows", {1, 4, 7})
                                   .build(),
                               0, 0);
        for (int k = 1; k <= 8; ++k) {
            const std::string n = std::to_string(k);
            ASSERT_EQ(sm_o_putfield(1, k, ("name " + n).c_str()), 0);
            ASSERT_EQ(sm_o_putfield(4, k, n.c_str()), 0);
            ASSERT_EQ(sm_o_putfield(7, k, ("note " + n).c_str()), 0);
        }
        name_ = scr_field_of(s, 1);
    }
    FieldRecord* name_ = nullptr;
};

TEST_F(RingScreenTest, ClearingOneArrayBlanksTheRingOnScreen) {
    struct Step {
        const char* what;
        int (*act)();
        const char* golden;
        int want_first;
    };
    const Step steps[] = {
        {"scrolled to the fourth row", [] { return sm_ascroll(1, 4) == 4 ? 0 : -1; }, "ring_scrolled.txt", 4},
        {"one array cleared", [] { return sm_n_clear_array("name"); }, "ring_cleared.txt", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.act(), 0);
        sm_flush();
        EXPECT_EQ(name_->scroll->first_shown, step.want_first);
        EXPECT_EQ(screen_text(kLines), display_test::fixture_text(step.golden)) << screen_text(kLines);
    }
    // The values behind the screen went too.
    char text[64] = "x";
    sm_o_getfield(text, 4, 5);
    EXPECT_STREQ(text, "");
}

}  // namespace
