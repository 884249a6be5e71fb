// A form in character mode with a 5-element array of 30 occurrences and a
// shifting field, driven by typed keys: page and line keys, NL past the last
// row, typing into occurrence 17 and typing past the shown width of the
// shifting field. After each step the screen as the terminal shows it is
// compared with a golden screen (tests/fixtures/display/scroll_*.txt): the
// elements, the scroll marks beside the array and the shift marks of the
// field. The values land in the right occurrences.
#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/scrollarray.h"
#include "screens/indicators.h"
#include "screens/occur.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_scroll.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kLines = 12;   // display lines compared

class ScrollScreenTest : public display_test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Shift and scroll marks on, in every column of the field.
        opt_set_direct(IND_OPTIONS, IND_SHIFT_BITS | IND_SCROLL_BITS);
        //   line 0   "Items"
        //   line 2-6 list, 5 elements of 10, 30 occurrences
        //   line 8   note, 8 columns showing a value of 20
        ScreenRecord* s = show(ScreenBuilder("items", 11, 40)
                                   .label(0, 2, "Items")
                                   .field("list", 2, 2, 10)
                                   .array(5)
                                   .field("note", 8, 2, 8)
                                   .shift(20, 1)
                                   .label(8, 14, "Note")
                                   .build(),
                               0, 0);
        array_ = fld_scrolling_new(scr_field_of(s, 1), 30, 0, 0);
        ASSERT_NE(array_, nullptr);
        // The marks of fields made after the screen was put up.
        fld_scroll_marks_init(array_->field);
        fld_shift_marks_init(scr_field_of(s, 6));
        for (int k = 1; k <= 30; ++k) ASSERT_EQ(sm_o_putfield(1, k, ("item " + std::to_string(k)).c_str()), 0);
        ASSERT_EQ(sm_gofield(1), 0);
    }
    static std::vector<int> with_tab(std::vector<int> typed) {
        typed.insert(typed.begin(), TAB);
        return typed;
    }

    int cursor_occurrence() const { return fld_elem_occurrence(scr_current()->current_element); }
    static std::string occurrence(int k) {
        char buffer[256] = "";
        sm_o_getfield(buffer, 1, k);
        return buffer;
    }

    ScrollArray* array_ = nullptr;
};

struct Step {
    const char* what;
    std::vector<int> keys;
    const char* golden;        // fixture file of the screen afterwards
    int want_first;            // the first shown occurrence
    int want_cursor;           // the cursor's occurrence in the array (0: in the note field)
};

TEST_F(ScrollScreenTest, PageLineAndShiftKeysMatchTheGoldenScreens) {
    const std::vector<Step> steps = {
        {"the form as it opens", {}, "scroll_start.txt", 1, 1},
        {"SPGU pages forward by the step", {SPGU}, "scroll_page.txt", 5, 5},
        {"DARR on the last element scrolls by one", {DARR, DARR, DARR, DARR, DARR}, "scroll_line.txt", 6, 10},
        {"NL past the last row", {NL}, "scroll_next_row.txt", 7, 11},
        {"to occurrence 17 and typed into", {SPGU, SPGU, DARR, DARR, FERA}, "", 15, 17},
        {"typed into occurrence 17", text("new"), "scroll_typed.txt", 15, 17},
        {"SPGD pages back", {SPGD}, "scroll_back.txt", 11, 0},
        {"typing past the shown width shifts the field", with_tab(text("a shifting note")), "scroll_shifted.txt", 11, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        keys(step.keys);
        EXPECT_EQ(array_->first_shown, step.want_first);
        if (step.want_cursor != 0) {
            EXPECT_EQ(scr_current()->current_element->field_number <= 5, true);
            EXPECT_EQ(cursor_occurrence(), step.want_cursor);
        }
        if (step.golden[0] != '\0') {
            EXPECT_EQ(screen_text(kLines), display_test::fixture_text(step.golden)) << screen_text(kLines);
        }
    }
    // The values are where they were typed.
    EXPECT_EQ(occurrence(17), "new");
    EXPECT_EQ(occurrence(16), "item 16");
    EXPECT_EQ(occurrence(18), "item 18");
    EXPECT_EQ(sm_num_occurs(1), 30);
    char note[64] = "";
    sm_getfield(note, 6);
    EXPECT_EQ(std::string(note), "a shifting note");
    EXPECT_EQ(sm_sh_off(), 15);
    EXPECT_EQ(sm_disp_off(), 7);
}

}  // namespace
