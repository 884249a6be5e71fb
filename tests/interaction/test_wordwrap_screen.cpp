// A form in character mode with a word-wrapped field of four lines of 20:
// a paragraph typed into it wraps at word boundaries and scrolls; WMODE shows
// its hard line end. The screen as the terminal shows it is compared with
// golden screens (tests/fixtures/display/wrap_*.txt).
#include <string>
#include <vector>

#include "sm_field.h"
#include "sm_keys.h"
#include "sm_wrap.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kLines = 8;

class WrapScreenTest : public display_test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        if (inp_insert_mode() == 0) key_insert_toggle();
        //   line 0   "Notes"
        //   line 1-4 notes, 4 lines of 20, at most 8
        show(ScreenBuilder("notes", 8, 40).label(0, 2, "Notes").field("notes", 1, 2, 20).array(4).wordwrap(8).build(),
             0, 0);
        ASSERT_EQ(sm_gofield(1), 0);
    }
};

TEST_F(WrapScreenTest, ATypedParagraphMatchesTheGoldenScreens) {
    struct Step {
        const char* what;
        std::vector<int> keys;
        const char* golden;
    };
    std::vector<int> with_line_end = text("Notes wrap at word");
    with_line_end.push_back(WNL);
    const std::string rest = "boundaries as they are typed, and the lines below move down with them.";
    const std::vector<Step> steps = {
        {"a first line ended by WNL", with_line_end, "wrap_first.txt"},
        {"a paragraph that scrolls", text(rest), "wrap_paragraph.txt"},
        {"marks shown", {WMODE, SPGD, SPGD}, "wrap_marks.txt"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        keys(step.keys);
        EXPECT_EQ(screen_text(kLines), display_test::fixture_text(step.golden)) << screen_text(kLines);
    }
    char buffer[256] = "";
    sm_gwrap(buffer, 1, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "Notes wrap at word\n" + rest);
}

}  // namespace
