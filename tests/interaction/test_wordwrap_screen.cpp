// A form in character mode with a word-wrapped field of four lines of 20:
// a paragraph typed into it wraps at word boundaries and scrolls; WMODE shows
// its hard line end. The screen as the terminal shows it is compared with
// golden screens (tests/fixtures/display/wrap_*.txt).
#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/wordwrap.h"
#include "screens/test_display_support.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_wrap.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kLines = 8;

class WrapScreenTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        for (int kind : {int{IK_DEFAULT_FIELD}, int{IK_FIELD_FUNCS}, int{IK_SCREEN_FUNCS}}) {
            int none = 0;
            sm_install(kind, nullptr, &none);
        }
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        inp_input_reset();
        inp_forget_processed();
        if (inp_insert_mode() == 0) key_insert_toggle();
        //   line 0   "Notes"
        //   line 1-4 notes, 4 lines of 20, at most 8
        show(ScreenBuilder("notes", 8, 40).label(0, 2, "Notes").field("notes", 1, 2, 20).array(4).wordwrap(8).build(),
             0, 0);
        ASSERT_EQ(sm_gofield(1), 0);
    }
    void TearDown() override {
        if (inp_insert_mode() != 0) key_insert_toggle();
        inp_input_reset();
        msg_no_display = previous_no_display_;
        key_labels_free();
        DisplayTest::TearDown();
    }
    void keys(const std::vector<int>& codes) {
        for (int code : codes) {
            if (code > 255) term_.key(code);
            else term_.type(std::string(1, static_cast<char>(code)));
        }
        EXPECT_EQ(sm_input(IN_AUTO), ost_test::ScriptTerminal::kEndOfScript);
        sm_flush();
    }
    static std::vector<int> text(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

    int previous_no_display_ = 0;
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
