// The accessors of screens and the window stack: finding screens by
// selector, the sibling test, the 0-based viewport inquiry, selecting a
// window, and the fake selection of a screen with and without a Zel frame of
// its own module.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "pi/xiscreen.h"
#include "screens/bits.h"
#include "screens/inquire.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_field.h"
#include "support/screenbuilder.h"
#include "zel/zelmodule.h"
#include "zel/zelrec.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// Three windows stacked: "base.scr" at the bottom, "middle.scr", "top.scr".
class XiScreenStack : public ::testing::Test {
protected:
    // The push order fixes the numbers the tests use: base_ is level 0, middle_ level 1, and top_,
    // pushed last, is level 2 and the current screen. base.scr carries one field, one label and
    // one box, so that the search by owner has an object of each kind to look for.
    void SetUp() override {
        base_ = stack_.push(ScreenBuilder("base.scr").field("f", 1, 1, 5).label(2, 1, "Label").box(3, 0, 5, 10).build());
        middle_ = stack_.push(ScreenBuilder("middle.scr").build());
        top_ = stack_.push(ScreenBuilder("top.scr").build());
        // msg_no_display is global and outlives the fixture. Its value is kept here and put back
        // in TearDown, or the setting would carry over into later tests of the same program.
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
    }
    void TearDown() override { msg_no_display = previous_no_display_; }

    StackedScreens stack_;
    // These three are the pointers push returned for the windows on stack_; the fixture never
    // frees them itself.
    ScreenRecord* base_ = nullptr;
    ScreenRecord* middle_ = nullptr;
    ScreenRecord* top_ = nullptr;
    int previous_no_display_ = 0;
};

TEST_F(XiScreenStack, FindsScreensBySelector) {
    scr_window_stack().current = middle_;   // so that "the current screen" is not the top
    // The table stores the bare c_str() pointer as a number and the loop reads it later, so the
    // string has to be a named variable. A temporary would be gone by then.
    const std::string name_with_blanks = " top ";
    struct Case {
        const char* what;
        int selector;
        // What the key means depends on the selector: the address of an object or of a name, a
        // level, or a window id.
        intptr_t key;
        ScreenRecord* want;
    };
    // A failed search gives null, with one exception: a level past the top. Level 7 on a stack
    // with levels 0 to 2 answers the current screen, which is middle_ here and not top_.
    const Case cases[] = {
        {"owner of a field", XI_FIND_FIELD, reinterpret_cast<intptr_t>(base_->elements[0]->field), base_},
        {"owner of a label", XI_FIND_LABEL, reinterpret_cast<intptr_t>(base_->texts), base_},
        {"owner of a box", XI_FIND_BOX, reinterpret_cast<intptr_t>(base_->boxes), base_},
        {"null object", XI_FIND_BOX, 0, nullptr},
        {"level 0 is the base form", XI_FIND_LEVEL, 0, base_},
        {"level 1", XI_FIND_LEVEL, 1, middle_},
        {"level 2 is the top", XI_FIND_LEVEL, 2, top_},
        {"past the top: the current screen", XI_FIND_LEVEL, 7, middle_},
        {"by name, blanks skipped, extension added", XI_FIND_NAME, reinterpret_cast<intptr_t>(name_with_blanks.c_str()),
         top_},
        {"unknown name", XI_FIND_NAME, reinterpret_cast<intptr_t>("nowhere"), nullptr},
        {"null name", XI_FIND_NAME, 0, nullptr},
        {"by window id", XI_FIND_WINDOW_ID, static_cast<intptr_t>(middle_->window_id), middle_},
        {"unknown window id", XI_FIND_WINDOW_ID, 9999, nullptr},
        {"unknown selector", 5, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xi_screen_find(c.selector, c.key), c.want);
    }
    // The current screen was set behind the stack's back, so it is made the top window again
    // before the fixture takes the stack down.
    scr_window_stack().current = top_;
}

// The upper window and those between it and the lower one must carry SCR_SIBLING; the flag of the
// lower one does not count. For top_ and base_, middle_ lies between: with both flags set the
// answer is 1, with middle_ cleared it is 0. The order of the two arguments makes no difference.
TEST_F(XiScreenStack, SiblingFollowsTheUpperWindowsAndEveryOneBetween) {
    ScreenBuilder loose("loose");
    // Built but never pushed, so this is a complete record without a place on the stack.
    ost_test::ScreenPtr closed = loose.build();
    struct Case {
        const char* what;
        uint32_t middle_flags;
        uint32_t top_flags;
        ScreenRecord* a;
        ScreenRecord* b;
        int want;
    };
    const Case cases[] = {
        {"upper sibling, lower not", SCR_SIBLING, 0, base_, middle_, 1},
        {"either order", SCR_SIBLING, 0, middle_, base_, 1},
        {"lower sibling, upper not", 0, SCR_SIBLING, middle_, base_, 0},
        {"upper sibling of the one between it and the lower", SCR_SIBLING, SCR_SIBLING, top_, base_, 1},
        {"one between is no sibling", 0, SCR_SIBLING, top_, base_, 0},
        {"a screen off the stack", SCR_SIBLING, SCR_SIBLING, top_, closed.get(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Just the sibling bit is replaced. The window's other flags stay, and nothing of the
        // previous case is left over.
        middle_->flags = (middle_->flags & ~SCR_SIBLING) | c.middle_flags;
        top_->flags = (top_->flags & ~SCR_SIBLING) | c.top_flags;
        EXPECT_EQ(xi_window_is_sibling(c.a, c.b), c.want);
    }
}

// Without a viewport scr_inquire answers -1 where xi_screen_inquire answers 0, so from the latter
// alone a caller cannot tell "no viewport" from a viewport that starts at 0.
TEST_F(XiScreenStack, ViewportInquiriesAreZeroBasedAndZeroWithoutAViewport) {
    EXPECT_EQ(xi_screen_inquire(top_, SC_VOLINE), 0);
    EXPECT_EQ(xi_screen_inquire(top_, SC_ECOLM), 0);
    EXPECT_EQ(scr_inquire(top_, SC_VOLINE), -1);
    xi_screen_set_viewport_lines(top_, 2, 9);
    xi_screen_set_viewport_columns(top_, 3, 40);
    EXPECT_EQ(xi_screen_inquire(top_, SC_VOLINE), 2);
    EXPECT_EQ(xi_screen_inquire(top_, SC_VOCOLM), 3);
    EXPECT_EQ(xi_screen_inquire(top_, SC_ELINE), 9);
    EXPECT_EQ(xi_screen_inquire(top_, SC_ECOLM), 40);
    EXPECT_EQ(xi_screen_inquire(top_, SC_NLINE), top_->lines);
    // The origin is 2, but the answer is 1: this accessor tells whether the value is positive and
    // does not return it.
    EXPECT_EQ(xi_screen_inquire_positive(top_, SC_VOLINE), 1);
}

TEST_F(XiScreenStack, SelectingAScreenOffTheStackLeavesTheStackAlone) {
    ost_test::ScreenPtr closed = ScreenBuilder("gone").build();
    EXPECT_EQ(xi_window_select(closed.get()), -1);
    EXPECT_EQ(xi_window_top(), top_);
    // The two walks run in opposite directions: next goes down towards the base form, above goes
    // up towards the top.
    EXPECT_EQ(xi_window_next(top_), middle_);
    EXPECT_EQ(xi_window_above(base_), middle_);
    EXPECT_EQ(xi_screen_current(), top_);
    EXPECT_EQ(xi_window_is_open(closed.get()), 0);
    EXPECT_EQ(xi_window_is_open(base_), 1);
}

// A call with a screen makes it current and remembers the one before; a call with null goes back
// one step. The current screen runs top_, base_, middle_, base_, top_, and a third null has
// nothing left to undo.
TEST_F(XiScreenStack, FakeSelectionsNestAndAnUnmatchedPopIsReported) {
    ASSERT_EQ(sm_fake_wselect(base_), 0);
    EXPECT_EQ(xi_screen_current(), base_);
    ASSERT_EQ(sm_fake_wselect(middle_), 0);
    EXPECT_EQ(xi_screen_current(), middle_);
    EXPECT_EQ(xi_window_top(), top_);   // the stack's order is untouched
    EXPECT_EQ(sm_fake_wselect(nullptr), 0);
    EXPECT_EQ(xi_screen_current(), base_);
    EXPECT_EQ(sm_fake_wselect(nullptr), 0);
    EXPECT_EQ(xi_screen_current(), top_);

    ::testing::internal::CaptureStderr();
    // The capture has to be ended before the text is checked, so that a failure message of the
    // test itself still reaches the real stderr.
    EXPECT_EQ(sm_fake_wselect(nullptr), -1);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Internal error on sm_fake_wselect!!!"), std::string::npos) << shown;
    EXPECT_EQ(xi_screen_current(), top_);
}

// A procedure list of one procedure named name.
ZelProcedure* one_procedure(const char* name) { return zel_procedure_new(sm_strdup(name), 0); }

// Both modules have a procedure named "f", so finding the name proves nothing by itself. The
// procedure list left in zel_mm().setup.procedures shows which module the search took it from.
TEST_F(XiScreenStack, AFakeFrameResolvesNamesInTheScreensOwnModule) {
    ZelProcedure* caller_module = one_procedure("f");
    ZelModuleScope* screen_module = zel_scope_new(one_procedure("f"));
    ASSERT_NE(screen_module, nullptr);
    base_->zel_module = screen_module;

    // A procedure of the caller's module is running.
    ZelFrame caller{};
    caller.procedures = caller_module;
    // caller is a local variable, so the global frame pointer must be put back before the test
    // returns, or it would point into a dead stack frame.
    ZelFrame* saved = zel_current_frame;
    zel_current_frame = &caller;
    // The starting point: with no fake selection the name resolves in the module of the running
    // procedure.
    ASSERT_EQ(zel_module_find("f", 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.procedures, caller_module);

    xi_fake_wselect_frame(base_);
    EXPECT_EQ(xi_screen_current(), base_);
    ASSERT_NE(zel_current_frame, &caller);
    ASSERT_EQ(zel_module_find("f", 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.procedures, screen_module->procedures);

    // Null undoes both halves of the call, the frame and the selected screen.
    xi_fake_wselect_frame(nullptr);
    EXPECT_EQ(zel_current_frame, &caller);
    EXPECT_EQ(xi_screen_current(), top_);

    // A screen without a module still gets a frame, of no module.
    xi_fake_wselect_frame(middle_);
    ASSERT_NE(zel_current_frame, nullptr);
    EXPECT_EQ(zel_current_frame->procedures, nullptr);
    xi_fake_wselect_frame(nullptr);
    EXPECT_EQ(zel_current_frame, &caller);

    zel_current_frame = saved;
    // The screen is detached from the scope before the scope is freed, so that base_ is not torn
    // down holding a dangling pointer.
    base_->zel_module = nullptr;
    zel_scope_free(screen_module);
    zel_procedures_free(caller_module);
}

TEST_F(XiScreenStack, WritersChangeOneFieldEach) {
    // The argument works in reverse: 0 sets SCR_SIBLING and 1 clears it.
    xi_screen_sibling_set(base_, 0);
    EXPECT_EQ(base_->flags & SCR_SIBLING, 0u);   // never on the base form
    xi_screen_sibling_set(top_, 0);
    EXPECT_NE(top_->flags & SCR_SIBLING, 0u);
    xi_screen_sibling_set(top_, 1);
    EXPECT_EQ(top_->flags & SCR_SIBLING, 0u);
    xi_screen_dialog_set(top_, 1);
    EXPECT_EQ(xi_screen_is_zoom_form(top_), 1);
    xi_screen_mark_positioned(top_);
    EXPECT_EQ(xi_screen_is_positioned(top_), 1);
    xi_screen_mark_adjust(top_);
    EXPECT_EQ(xi_screen_is_positioned(top_), 0);
    xi_screen_set_offset(top_, 4, 2);
    xi_screen_move_offset(top_, -1, 3);
    EXPECT_EQ(top_->column_offset, 3);
    EXPECT_EQ(top_->line_offset, 5);
}

// The help topic and the 3-D setting come from the screen's attribute list;
// a 3-D value other than 0 or 1 neither asks for the default nor for 3-D.
TEST(XiScreen, HelpTopicAndThreeDFromTheAttributeList) {
    struct Case {
        const char* what;
        std::vector<uint8_t> three_d;   // empty: no attribute 91
        int is_default;
        int is_on;
    };
    const Case cases[] = {
        {"absent", {}, 1, 0},
        {"0", {0}, 1, 0},
        {"1", {1}, 0, 1},
        {"2", {2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("attrs");
        // An empty list adds no attribute at all, which keeps "absent" apart from an attribute
        // that is present with the value 0.
        if (!c.three_d.empty()) b.attr_bytes(91, c.three_d);
        ost_test::ScreenPtr screen = b.build();
        EXPECT_EQ(xi_screen_3d_default(screen.get()), c.is_default);
        EXPECT_EQ(xi_screen_3d_on(screen.get()), c.is_on);
        EXPECT_EQ(xi_screen_attr(screen.get(), 91) != nullptr, !c.three_d.empty());
        EXPECT_EQ(xi_screen_help_topic(screen.get()), nullptr);
    }
    ost_test::ScreenPtr helped = ScreenBuilder("helped").attr(71, "orders.topic").build();
    ASSERT_NE(xi_screen_help_topic(helped.get()), nullptr);
    EXPECT_STREQ(xi_screen_help_topic(helped.get()), "orders.topic");
}

TEST(XiScreen, TextsAreTranslatedThroughTheDisplayTable) {
    static unsigned char upper[256];
    // The table maps lower case to upper case and leaves other bytes alone: 'a' is 97, and 97 - 32
    // = 65 is 'A'.
    for (int c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const std::string short_text = "abc";
    const std::string long_text(300, 'x');
    // EXPECT_EQ on two char pointers compares addresses, so this demands the caller's own text
    // back and not an equal copy. The check with table 5 below works the same way.
    EXPECT_EQ(xi_text_translate(XLATE_DISPLAY, short_text.c_str()), short_text.c_str());   // no table set
    unsigned char* before = sm_xlate_table(XLATE_DISPLAY, upper);
    EXPECT_STREQ(xi_text_translate(XLATE_DISPLAY, short_text.c_str()), "ABC");
    // 300 characters show that a long text comes back whole and is not cut.
    EXPECT_EQ(std::string(xi_text_translate(XLATE_DISPLAY, long_text.c_str())), std::string(300, 'X'));
    EXPECT_EQ(xi_text_translate(5, short_text.c_str()), short_text.c_str());
    EXPECT_EQ(xi_text_translate(XLATE_DISPLAY, nullptr), nullptr);
    sm_xlate_table(XLATE_DISPLAY, before);
}

TEST(XiScreen, BorderAndSystemMenuComeFromTheBorderByte) {
    ost_test::ScreenPtr bordered = ScreenBuilder("framed").border(7, true).build();
    ost_test::ScreenPtr plain = ScreenBuilder("plain").border(7, false).build();
    // These accessors answer 1 when the bit is clear, so the screen built with a border gives 0
    // and the one without gives 1.
    EXPECT_EQ(xi_screen_style_bit80_clear(bordered.get()), 0);
    EXPECT_EQ(xi_screen_style_bit80_clear(plain.get()), 1);
    EXPECT_EQ(xi_screen_style_bit10_clear(plain.get()), 1);
    plain->border_flags |= 0x10;
    EXPECT_EQ(xi_screen_style_bit10_clear(plain.get()), 0);
}

TEST(XiScreen, InsertModeAnswersTheModeBefore) {
    // 0 asks without changing anything, which is why the next call, setting 1, still answers the
    // mode found at the start.
    const int before = xi_insert_mode_set(0);
    EXPECT_EQ(xi_insert_mode_set(1), before);
    EXPECT_EQ(xi_insert_mode_set(0), 1);
    EXPECT_EQ(xi_insert_mode_set(2), 1);
    EXPECT_EQ(xi_insert_mode_set(0), 2);
    xi_insert_mode_set(before);
}

}  // namespace
