// Selection marks of a group drawn with check-box marks in character mode:
// each member's mark stands left of its element (by the offset of the
// group's CKBOX attribute), showing whether its item is selected, and follows
// a change of selection. The screen is compared with golden screens
// (tests/fixtures/display/group_*.txt).
#include <string>

#include "foundation/video.h"
#include "interaction/selgroup.h"
#include "props/fldfset.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_field.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kGroupLines = 7;

class GroupScreenTest : public display_test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        VideoFileContent video = display_test::test_video();
        video.entries[VID_SELECTED_MARK] = {'*'};
        video.entries[VID_UNSELECTED_MARK] = {'o'};
        display_test::load_video(video);
        //   line 0    "Colours"
        //   line 2-4  red, green, blue: a group with marks two columns left
        //   line 6    a field outside the group
        ScreenBuilder b("colours", 8, 40);
        b.label(0, 2, "Colours");
        b.field("red", 2, 6, 8).value(1, "red").selected({1});
        b.field("green", 3, 6, 8).value(1, "green");
        b.field("blue", 4, 6, 8).value(1, "blue").selected({1});
        b.field("other", 6, 6, 8).value(1, "other");
        b.group("pick", GP_BOX, {1, 2, 3}).attr_bytes(GP_ATTR_CKBOX, {2});
        show(b.build(), 0, 0);
        sm_flush();
    }
};

TEST_F(GroupScreenTest, MarksShowTheSelection) {
    EXPECT_EQ(screen_text(kGroupLines), display_test::fixture_text("group_marks.txt")) << screen_text(kGroupLines);
    ASSERT_EQ(sm_deselect("pick", 1), 1);
    ASSERT_EQ(sm_select("pick", 2), 0);
    sm_flush();
    EXPECT_EQ(screen_text(kGroupLines), display_test::fixture_text("group_marks_changed.txt")) << screen_text(kGroupLines);
}

// Moving a member takes its mark along: the cell it left is drawn again.
TEST_F(GroupScreenTest, AMovedMemberLeavesNoMarkBehind) {
    ASSERT_EQ(term_.line(3).substr(4, 1), "o") << screen_text(kGroupLines);
    ASSERT_EQ(sm_fset(sm_n_fldno("green"), FD_COLM, 16), 0);
    sm_flush();
    EXPECT_EQ(term_.line(3).substr(4, 1), " ") << screen_text(kGroupLines);
    EXPECT_EQ(term_.line(3).substr(14, 1), "o") << screen_text(kGroupLines);
}

// The cells are marked before a layout change only on a screen of two
// widgets or more; the change flag is set only then.
TEST(GroupLayoutChange, OnlyScreensOfSeveralWidgetsMarkTheirCells) {
    struct Case {
        const char* what;
        bool second_widget;
        bool want_flag;
    };
    const Case cases[] = {
        {"one widget of three elements", false, false},
        {"two widgets", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("one", 8, 40);
        b.field("list", 2, 6, 8).array(3);
        if (c.second_widget) b.field("other", 6, 6, 8);
        ost_test::ScreenPtr s = b.build();
        grp_layout_change_begin(s.get());
        EXPECT_EQ((s->flags & SCR_LAYOUT_CHANGE) != 0, c.want_flag);
        grp_layout_change_end(s.get());
        EXPECT_EQ(s->flags & SCR_LAYOUT_CHANGE, 0u);
    }
}

TEST_F(GroupScreenTest, MarksComeBackAfterTheHookTablesWerePutBack) {
    // A test fixture that saved the display hooks before the groups' first use
    // puts back a table without the group hooks; the groups' next use must
    // install them again.
    DisplayHooks& hooks = scr_display_hooks();
    hooks.group_flags = nullptr;
    hooks.group_record_flags = nullptr;
    hooks.group_mark = nullptr;
    hooks.group_mark_repaint = nullptr;
    grp_module_init();
    ASSERT_EQ(sm_deselect("pick", 1), 1);
    ASSERT_EQ(sm_select("pick", 2), 0);
    sm_flush();
    EXPECT_EQ(screen_text(kGroupLines), display_test::fixture_text("group_marks_changed.txt")) << screen_text(kGroupLines);
}

}  // namespace
