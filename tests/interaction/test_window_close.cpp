// What closing a window leaves behind and what it does to the screen below:
// the pop-up place recorded on the closed window, the group of the field
// entered again below, the opening mark of a screen entered again, the field
// left on the freed window, and the property error an open reports.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "interaction/fieldexit.h"
#include "interaction/keyhandler.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "screens/splitter.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_menu.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_window.h"
#include "support/tempdir.h"
#include "test_input_support.h"

namespace input_test {
namespace {

constexpr int kCloseScreenEntry = 37;

std::vector<std::string> g_close_log;

std::string note(const char* what, int number, int context) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d 0x%x", what, number, context);
    return text;
}

template <typename F>
sm_ifunc as_ifunc(F* f) {
    return reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(f));
}

int group_entry(const char*, int context) {
    g_close_log.push_back(note("group", 0, context));
    return 0;
}
int field_entry(int field, char*, int, int context) {
    g_close_log.push_back(note("field", field, context));
    return 0;
}
// Notes the mode and whether the screen is marked as being opened.
int screen_entry(const char*, int mode) {
    ScreenRecord* s = scr_current();
    g_close_log.push_back(note("screen", mode, s != nullptr && (s->flags & SCR_OPENING) != 0 ? 1 : 0));
    return 0;
}
// A property request on an object that does not exist.
int failing_property(const char*, int) {
    sm_prop_get_int(0x7ffffff0, 1);
    return 0;
}

class WindowCloseTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        inp_hooks_install();
        g_close_log.clear();
        static InstalledFunction groups[] = {{"group_entry", as_ifunc(group_entry), 0, 0, 0, 0}};
        int count = 1;
        sm_install(IK_GROUP_FUNCS, groups, &count);
        static InstalledFunction fields[] = {{"field_entry", as_ifunc(field_entry), 0, 0, 0, 0}};
        count = 1;
        sm_install(IK_FIELD_FUNCS, fields, &count);
        static InstalledFunction screens[] = {{"screen_entry", as_ifunc(screen_entry), 0, 0, 0, 0},
                                              {"failing_property", as_ifunc(failing_property), 0, 0, 0, 0}};
        count = 2;
        sm_install(IK_SCREEN_FUNCS, screens, &count);
    }
    void TearDown() override {
        while (scr_current() != nullptr) {
            if (scr_close_top(1) != 0 && scr_current() != nullptr) scr_free(nullptr);
        }
        inp_state_flags() &= ~(INP_POPUP_PENDING | INP_ENTRY_OPENING);
        mnu_reset();
        mnu_hook_set(nullptr);
        xi_set_control_hook(nullptr);
        splitter_screen_uninstall();
        int none = 0;
        sm_install(IK_GROUP_FUNCS, nullptr, &none);
        InputTest::TearDown();
        scr_window_hooks() = ScrWindowHooks{};
    }
    std::string form(const char* entry = "screen_entry") const {
        ScreenBuilder b("form", 20, 60);
        if (entry != nullptr) b.attr(kCloseScreenEntry, entry);
        b.field("a", 1, 2, 4);
        b.field("b", 3, 2, 8).widget(WT_CHECK_BOX).attr(ATTR_ENTRY_FUNC, "field_entry");
        b.field("c", 4, 2, 8).widget(WT_CHECK_BOX);
        b.group("g", 0, {2, 3}).attr(GP_ATTR_ENTRY, "group_entry");
        return b.write(dir_, "form.scr");
    }
    std::string window(const char* entry = nullptr, uint8_t edit = 0) const {
        ScreenBuilder b("window", 5, 20);
        if (entry != nullptr) b.attr(kCloseScreenEntry, entry);
        b.field("w", 1, 1, 6).edit(edit);
        if (edit != 0) b.value(1, "abc");
        return b.write(dir_, "window.scr");
    }
    ost_test::TempDir dir_;
};

// A pop-up asked for on a window that then closes points at nothing: the
// window and its field are forgotten, not left dangling.
TEST_F(WindowCloseTest, APopUpPlaceOnAClosedWindowIsForgotten) {
    mnu_hook_set(mnu_manager);
    ASSERT_EQ(sm_r_form(form().c_str()), 0);
    ASSERT_EQ(sm_r_window(window().c_str(), 2, 2), 0);
    ScreenRecord* w = scr_current();
    ASSERT_EQ(sm_home(), 1);
    ASSERT_EQ(sm_popup_at_cur(), 0);
    ASSERT_EQ(mouse_last_event().window, w);
    ASSERT_NE(mouse_last_event().element, nullptr);

    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(mouse_last_event().window, nullptr);
    EXPECT_EQ(mouse_last_event().element, nullptr);
    EXPECT_STREQ(sm_mus_form(), "");
}

// The field below a closed window is entered again with its group first, in
// the window's context; the input loop then does not enter the group again.
TEST_F(WindowCloseTest, TheGroupOfTheFieldBelowIsEnteredAgain) {
    ASSERT_EQ(sm_r_form(form(nullptr).c_str()), 0);
    run({TAB});
    ASSERT_EQ(current_field(), 2);
    ASSERT_EQ(g_close_log.back(), note("field", 2, K_ENTRY));
    ASSERT_EQ(sm_r_window(window().c_str(), 8, 8), 0);
    g_close_log.clear();

    ASSERT_EQ(sm_close_window(), 0);
    ASSERT_EQ(g_close_log.size(), 2u);
    EXPECT_EQ(g_close_log[0], note("group", 0, INP_WINDOW_ABOVE | K_ENTRY));
    EXPECT_EQ(g_close_log[1].substr(0, 8), "field 2 ");
    g_close_log.clear();
    run({});
    EXPECT_EQ(g_close_log, std::vector<std::string>{});
}

// A screen that comes back to the top by selection or deselection enters the
// selection group of its current field again, then the field, both with the
// exposure as the reason.
TEST_F(WindowCloseTest, SelectionEntersTheGroupOfTheFieldAgain) {
    struct Case {
        const char* what;
        int (*move)();
    };
    const Case cases[] = {
        {"the form below is selected", [] { return sm_wselect(0); }},
        {"the window comes back on deselection", [] { return sm_wdeselect(); }},
    };
    // The same screen as form and as a window above it, each in field 2,
    // which belongs to the group.
    ASSERT_EQ(sm_r_form(form(nullptr).c_str()), 0);
    run({TAB});
    ASSERT_EQ(sm_r_window(form(nullptr).c_str(), 2, 2), 0);
    run({TAB});
    ASSERT_EQ(current_field(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_close_log.clear();
        ASSERT_EQ(c.move(), 0);
        ASSERT_EQ(g_close_log.size(), 2u);
        EXPECT_EQ(g_close_log[0], note("group", 0, K_EXPOSE | K_OTHER | K_ENTRY));
        EXPECT_EQ(g_close_log[1].substr(0, 8), "field 2 ");
        // The input loop finds the group entered already.
        g_close_log.clear();
        run({});
        EXPECT_EQ(g_close_log, std::vector<std::string>{});
    }
}

// Before the top changes, the current field is left with the exposure as the
// reason; then the screen that comes up enters its group and its field.
TEST_F(WindowCloseTest, SelectionLeavesTheCurrentFieldFirst) {
    ScreenBuilder b("exits", 20, 60);
    b.field("a", 1, 2, 4);
    b.field("b", 3, 2, 8).attr(ATTR_EXIT_FUNC, "field_entry");
    const std::string exits = b.write(dir_, "exits.scr");
    ASSERT_EQ(sm_r_form(form(nullptr).c_str()), 0);
    run({TAB});
    ASSERT_EQ(sm_r_window(exits.c_str(), 2, 2), 0);
    run({TAB});
    ASSERT_EQ(current_field(), 2);
    g_close_log.clear();
    ASSERT_EQ(sm_wselect(0), 0);
    ASSERT_EQ(g_close_log.size(), 3u);
    const std::string leave = g_close_log[0];
    ASSERT_EQ(leave.substr(0, 8), "field 2 ");
    const int context = static_cast<int>(std::stoul(leave.substr(8), nullptr, 16));
    EXPECT_EQ(context & (K_EXPOSE | K_OTHER | K_EXIT), K_EXPOSE | K_OTHER | K_EXIT);
    EXPECT_EQ(g_close_log[1], note("group", 0, K_EXPOSE | K_OTHER | K_ENTRY));
    EXPECT_EQ(g_close_log[2].substr(0, 8), "field 2 ");
}

// With INP_ENTRY_OPENING in the input-state flags, a screen entered again when the
// window above it closes is marked as being opened while its functions run,
// and the mark is taken off afterwards.
TEST_F(WindowCloseTest, TheInputStateMarksAScreenEnteredAgain) {
    opt_set_direct(EXPHIDE_OPTION, 1);
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        inp_state_flags() = (inp_state_flags() & ~INP_ENTRY_OPENING) | (state != 0 ? INP_ENTRY_OPENING : 0);
        ASSERT_EQ(sm_r_form(form().c_str()), 0);
        ASSERT_EQ(sm_r_window(window().c_str(), 8, 8), 0);
        g_close_log.clear();
        ASSERT_EQ(sm_close_window(), 0);
        EXPECT_EQ(g_close_log.front(), note("screen", SCR_ENTRY_UNCOVERED, state));
        EXPECT_EQ(scr_current()->flags & SCR_OPENING, 0u);
    }
}

// A window's current field is left when the window is freed: the
// presentation layer is told to drop the selection it shows for the
// contents of a clear-on-input field selected on entry.
std::vector<int> g_cleared;
int control_recorder(int operation, int value, void*) {
    if (operation == CTL_SELECTION_CLEAR) g_cleared.push_back(value);
    return 0;
}

TEST_F(WindowCloseTest, TheFreedWindowsFieldIsLeft) {
    ASSERT_EQ(sm_r_form(form().c_str()), 0);
    ASSERT_EQ(sm_r_window(window(nullptr, EDIT_CLRINP).c_str(), 8, 8), 0);
    run({});
    ASSERT_EQ(current_field(), 1);
    ASSERT_NE(inp_select_flag(), 0);
    g_cleared.clear();
    xi_set_control_hook(control_recorder);
    ASSERT_EQ(sm_close_window(), 0);
    xi_set_control_hook(nullptr);
    EXPECT_EQ(g_cleared, std::vector<int>{1});
}

// With split windows in use, a property request left failed by a window's
// entry processing is the open's result: the window is closed again, the
// failure is shown and the error word is reset. Without them the open stands
// and the error stays for the application to read. A failure from before
// the open is not the open's.
TEST_F(WindowCloseTest, AFailedPropertyRequestInTheEntryIsTheOpensResult) {
    struct Case {
        const char* what;
        bool splitter;
        bool failed_before;
        const char* entry;
        int want_result;
        bool window_stays;
        bool error_stays;
    };
    const Case cases[] = {
        {"split windows: the open fails", true, false, "failing_property", -3, false, false},
        {"no split windows: the open stands", false, false, "failing_property", 0, true, true},
        {"an earlier failure is not the open's", true, true, nullptr, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.splitter) splitter_screen_install();
        ASSERT_EQ(sm_r_form(form().c_str()), 0);
        if (c.failed_before) failing_property(nullptr, 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sm_r_window(window(c.entry).c_str(), 8, 8), c.want_result);
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sm_prop_error() != 0, c.error_stays);
        ASSERT_NE(scr_current(), nullptr);
        EXPECT_EQ(std::string(scr_current()->name) != form(), c.window_stays);
        if (c.want_result != 0) {
            EXPECT_NE(shown.find(sm_msg_get(SM_MALLOC)), std::string::npos) << shown;
            EXPECT_NE(shown.find("window"), std::string::npos) << shown;
        }
        while (scr_current() != nullptr) {
            if (scr_close_top(1) != 0 && scr_current() != nullptr) scr_free(nullptr);
        }
        splitter_screen_uninstall();
    }
}

// A form whose entry leaves a property request failed stays open (only a
// window the file opened is closed again); the open reports the failure.
TEST_F(WindowCloseTest, AFormWithAFailedPropertyRequestStaysOpen) {
    splitter_screen_install();
    testing::internal::CaptureStderr();
    const int result = sm_r_form(form("failing_property").c_str());
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_LT(result, 0);
    EXPECT_NE(shown.find(sm_msg_get(SM_MALLOC)), std::string::npos) << shown;
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_EQ(std::string(scr_current()->name), form());
    EXPECT_EQ(sm_prop_error(), 0);
}

}  // namespace
}  // namespace input_test
