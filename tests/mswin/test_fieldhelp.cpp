// Help for the current field: the frame's help request, and the message
// filter's context help with Shift+F1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwdriver.h"
#include "mswin/mwframe.h"
#include "mswin/mwhelp.h"
#include "mswin/mwservices.h"
#include "interaction/mouse.h"
#include "pi/pidriver.h"
#include "sm_display.h"
#include "sm_mswin.h"
#include "screens/screenrec.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kHelpTopic = 71;

class FieldHelp : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(dir_.write("h.ini", "[Ostrivans Help]\nHelpFile=app.hlp\n").c_str()), 0);
    }
    void TearDown() override {
        while (pushed_-- > 0) stack_.pop();
        mswin_test_forget();
    }
    ScreenRecord* open(const ScreenBuilder& b) {
        ++pushed_;
        return stack_.push(b.build());
    }
    // The WinHelp calls the frame's help request with this wParam makes.
    std::string ask(WPARAM wparam) {
        const size_t before = winsys::recorded_calls().size();
        EXPECT_EQ(SendMessageA(mw_context().frame, MW_HELP_REQUEST, wparam, 0), 0);
        std::string out;
        for (size_t k = before; k < winsys::recorded_calls().size(); ++k)
            if (winsys::recorded_calls()[k].what == "WinHelp") out += winsys::recorded_calls()[k].arguments + ";";
        return out;
    }
    ost_test::TempDir dir_;
    ost_test::StackedScreens stack_;
    int pushed_ = 0;
};

TEST_F(FieldHelp, TheFieldsTopicThenTheScreensThenTheContents) {
    ScreenRecord* screen =
        open(ScreenBuilder("s").attr(kHelpTopic, "55").field("a", 1, 1, 5).attr(kHelpTopic, "77").field("b", 2, 1, 5));
    screen->current_element = scr_element_of(screen, 1);
    EXPECT_EQ(ask(0), "\"app.hlp\", 1, 77;");
    screen->current_element = scr_element_of(screen, 2);
    EXPECT_EQ(ask(0), "\"app.hlp\", 1, 55;");

    ScreenRecord* bare = open(ScreenBuilder("t").field("c", 1, 1, 5));
    bare->current_element = scr_element_of(bare, 1);
    EXPECT_EQ(ask(0), "\"app.hlp\", 3, 0;");
}

TEST_F(FieldHelp, WithoutAScreenOrAFormNothingIsAsked) {
    EXPECT_EQ(ask(0), "");
    EXPECT_EQ(wc_help_for_field(nullptr, 1, nullptr), 0);
    const size_t before = winsys::recorded_calls().size();
    EXPECT_EQ(wc_help_for_field(nullptr, 0, "9"), 0);
    ASSERT_EQ(winsys::recorded_calls().size(), before + 1);
    EXPECT_EQ(winsys::recorded_calls().back().arguments, "\"app.hlp\", 1, 9");
}

TEST_F(FieldHelp, HelpOnAMenuEntryClosesTheMenuWithAlt) {
    open(ScreenBuilder("s").attr(kHelpTopic, "55"));
    const HWND frame = mw_context().frame;
    EXPECT_EQ(ask(2), "");
    MSG posted{};
    ASSERT_TRUE(PeekMessageA(&posted, frame, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(posted.wParam, static_cast<WPARAM>(VK_MENU));
}

// The driver's help mode (begun and ended by the layer's op 3098) is the
// context-help mode of the message filter: while it lasts, with a help file,
// a left click asks its window for help instead of being a click.
TEST_F(FieldHelp, WhileTheHelpModeLastsAClickAsksItsWindowForHelp) {
    const HWND frame = mw_context().frame;
    struct Case {
        const char* what;
        int mode;  // op 3098's argument
        bool discarded;
        bool asked;
    };
    const Case cases[] = {
        {"help mode begun", 1, true, true},
        {"help mode ended", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wc_driver_entry(PI_OP_HELP_MODE, c.mode, nullptr), 0);
        MSG press{frame, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {0, 0}};
        EXPECT_EQ(CallMsgFilterA(&press, MW_MSGF_DRIVER) != 0, c.discarded);
        MSG release{frame, WM_LBUTTONUP, 0, 0, 0, {0, 0}};
        EXPECT_FALSE(CallMsgFilterA(&release, MW_MSGF_DRIVER)) << "the release goes on";
        MSG posted{};
        EXPECT_EQ(PeekMessageA(&posted, frame, MW_HELP_CLICK, MW_HELP_CLICK, PM_REMOVE) != 0, c.asked);
    }
}

// In a running program: context help asked for (sm_set_help) turns the
// driver's context-help mode on; a click on a field's widget then opens the
// help file once, at that field's topic, and the help mode ends with the
// click in the screen manager and in the driver.
TEST(FieldHelpProgram, AClickInContextHelpOpensTheClickedFieldsTopicOnce) {
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini =
        dir.write("h.ini", "[Ostrivans Options]\nFrameTitle=\n[Ostrivans Help]\nHelpFile=app.hlp\n");
    const std::vector<uint8_t> image =
        ScreenBuilder("start", 10, 40).field("first", 2, 2, 8).field("name", 4, 2, 12).attr(kHelpTopic, "77").bytes();
    size_t before = 0;
    std::vector<std::string> helps;
    bool mode_on = false, mode_after = true, driver_after = true;
    const int result = mswin_run_built(image, {"-ini", ini, "start"}, [&](winsys::Script& s) {
        sm_set_help();
        mode_on = mw_context().help_mode;
        before = winsys::recorded_calls().size();
        s.click(winsys::Where(sm_mwn_widget("name"), POINT{4, 4}));
        s.check([&] {
            mode_after = mouse_help_mode() != 0;
            driver_after = mw_context().help_mode;
        });
        s.key(VK_TAB);  // whatever the click posted has been handled by now
        s.check([&] {
            for (size_t k = before; k < winsys::recorded_calls().size(); ++k)
                if (winsys::recorded_calls()[k].what == "WinHelp") helps.push_back(winsys::recorded_calls()[k].arguments);
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(mode_on);
    EXPECT_EQ(helps, std::vector<std::string>{"\"app.hlp\", 1, 77"});
    EXPECT_FALSE(mode_after);
    EXPECT_FALSE(driver_after);
    mswin_test_forget();
}

TEST_F(FieldHelp, ShiftF1IsDiscardedInTheDriversLoops) {
    MSG f1{mw_context().frame, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    BYTE keys[256] = {};
    keys[VK_SHIFT] = 0x80;
    ASSERT_TRUE(SetKeyboardState(keys));
    EXPECT_TRUE(CallMsgFilterA(&f1, MW_MSGF_DRIVER));
    keys[VK_CONTROL] = 0x80;
    ASSERT_TRUE(SetKeyboardState(keys));
    EXPECT_FALSE(CallMsgFilterA(&f1, MW_MSGF_DRIVER));
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
    ASSERT_TRUE(SetKeyboardState(keys));
    EXPECT_FALSE(CallMsgFilterA(&f1, MW_MSGF_DRIVER));
}

}  // namespace
