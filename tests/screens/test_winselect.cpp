// Window selection seen from outside the stack: the status line follows the
// selected screen, the screens involved hear of the exposure, and the
// selection levels wrap around.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/statusbar.h"
#include "foundation/textutil.h"
#include "pi/pihooks.h"
#include "screens/itemref.h"
#include "screens/memform.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/winselect.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_input.h"
#include "sm_option.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "test_display_support.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

constexpr int kStatusRow = 24;

std::vector<std::string> g_events;

int record_tm(int request, long a, long, long, void* pointer) {
    if (request == TM_REQ_SCREEN)
        g_events.push_back(std::string((a & K_EXIT) != 0 ? "notice-exit " : "notice-entry ") +
                           static_cast<const char*>(pointer));
    return 0;
}

void record_debugger(int event, int detail, const void* data) {
    if (event == DBG_EV_SCREEN && (detail == 0 || detail == 1))
        g_events.push_back(std::string(detail == 1 ? "exit " : "entry ") + static_cast<const char*>(data));
}

class WinSelectTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        msgl_reset();
        msg_busy = 0;
        msg_no_display = 0;
        ASSERT_EQ(sb_create(), 0);
        saved_tm_ = tm_request_hook;
        for (const char* name : {"form", "w1", "w2"}) {
            ScreenBuilder b(name, 5, 20);
            b.attr(6, std::string(name) + " help");
            images_.push_back(b.bytes());
            memform_add(name, images_.back().data(), static_cast<long>(images_.back().size()));
        }
    }
    void TearDown() override {
        tm_request_hook = saved_tm_;
        scr_window_hooks().debugger = nullptr;
        while (scr_current() != nullptr) sm_close_screen();
        memform_clear();
        msgl_reset();
        g_events.clear();
        DisplayTest::TearDown();
    }
    std::string status() {
        sm_flush();
        std::string line = term_.line(kStatusRow);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    TmRequestHook saved_tm_ = nullptr;
    std::vector<std::vector<uint8_t>> images_;
};

TEST_F(WinSelectTest, TheStatusLineFollowsTheSelectedScreen) {
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("w1", 2, 2), 0);
    msgl_redraw();
    EXPECT_EQ(status(), "w1 help");
    ASSERT_EQ(sm_wselect(0), 0);
    EXPECT_EQ(status(), "form help");
    ASSERT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(status(), "w1 help");
}

struct ExposureCase {
    int exphide;
    std::vector<std::string> heard;
};

TEST_F(WinSelectTest, TheExposureReachesTheScreensAsTheOptionSays) {
    const ExposureCase cases[] = {
        // Only the change notice hears of the exposure.
        {0, {"notice-exit w1", "notice-entry form", "notice-exit form", "notice-entry w1"}},
        // The screens' own exit and entry processing run as well (the entry
        // processing gives the entry notice itself).
        {1,
         {"notice-exit w1", "exit w1", "entry form", "notice-entry form", "notice-exit form", "exit form", "entry w1",
          "notice-entry w1"}},
    };
    for (const ExposureCase& c : cases) {
        SCOPED_TRACE(c.exphide);
        while (scr_current() != nullptr) sm_close_screen();
        opt_set_direct(EXPHIDE_OPTION, c.exphide);
        ASSERT_EQ(sm_r_form("form"), 0);
        ASSERT_EQ(sm_r_window("w1", 2, 2), 0);
        g_events.clear();
        tm_request_hook = record_tm;
        scr_window_hooks().debugger = record_debugger;
        ASSERT_EQ(sm_wselect(0), 0);
        ASSERT_EQ(sm_wdeselect(), 0);
        tm_request_hook = saved_tm_;
        scr_window_hooks().debugger = nullptr;
        EXPECT_EQ(g_events, c.heard);
    }
}

// While the no-selection word (I_NOWSEL, which the splitter sets while it
// raises its panes' windows) is set, selection and deselection only relink
// the stack: no screen hears of the exposure.
TEST_F(WinSelectTest, TheNoSelectionWordOnlyRelinksTheStack) {
    struct Case {
        int nowsel;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {0,
         {"notice-exit w1", "exit w1", "entry form", "notice-entry form", "notice-exit form", "exit form", "entry w1",
          "notice-entry w1"}},
        {1, {}},
    };
    opt_set_direct(EXPHIDE_OPTION, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nowsel);
        while (scr_current() != nullptr) sm_close_screen();
        ASSERT_EQ(sm_r_form("form"), 0);
        ASSERT_EQ(sm_r_window("w1", 2, 2), 0);
        g_events.clear();
        tm_request_hook = record_tm;
        scr_window_hooks().debugger = record_debugger;
        const int previous = sm_iset(I_NOWSEL, c.nowsel);
        ASSERT_EQ(sm_wselect(0), 0);
        EXPECT_STREQ(scr_current()->name, "form");
        ASSERT_EQ(sm_wdeselect(), 0);
        EXPECT_STREQ(scr_current()->name, "w1");
        sm_iset(I_NOWSEL, previous);
        tm_request_hook = saved_tm_;
        scr_window_hooks().debugger = nullptr;
        EXPECT_EQ(g_events, c.heard);
    }
}

TEST_F(WinSelectTest, ATwentySecondNestedSelectionReusesTheFirstLevel) {
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("w1", 2, 2), 0);
    const int start = scr_wselect_depth(0);
    for (int i = 0; i < 21; ++i) ASSERT_EQ(sm_wselect(5), 1);
    EXPECT_EQ(scr_wselect_depth(0), start);
    // The 22nd selection lands on the first one's level and overwrites it.
    ASSERT_EQ(sm_wselect(0), 0);
    EXPECT_EQ(scr_wselect_depth(0), (start + 1) % 21);
    EXPECT_STREQ(scr_current()->name, "form");
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_STREQ(scr_current()->name, "w1");
    EXPECT_EQ(scr_wselect_depth(0), start);
    // The other levels hold nothing: selecting the top records no selection.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sm_wdeselect(), -1);
}

struct NameCase {
    int fcase;
    const char* name;
    int want;
};

// A window is selected by its screen's name as names compare: exactly under
// the default FCASE, without regard to case when it is 0; a path and the
// extension are ignored.
TEST_F(WinSelectTest, SelectingByNameComparesAsTheOptionSays) {
    const NameCase cases[] = {
        {1, "w1", 1}, {1, "W1", -1}, {0, "W1", 1}, {1, "dir/w1.scr", 1}, {1, "w", -1},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.fcase != 0 ? " exact" : " caseless"));
        while (scr_current() != nullptr) sm_close_screen();
        opt_set_direct(FCASE, c.fcase);
        ASSERT_EQ(sm_r_form("form"), 0);
        ASSERT_EQ(sm_r_window("w1", 2, 2), 0);
        ASSERT_EQ(sm_r_window("w2", 2, 2), 0);
        EXPECT_EQ(sm_n_wselect(c.name), c.want);
        EXPECT_STREQ(scr_current()->name, c.want == 1 ? "w1" : "w2");
        sm_wdeselect();
    }
}

struct WindowRefCase {
    const char* text;
    int want;
    const char* rest;
};

// Window designations count from the base form, or down from the topmost
// window with "#-".
TEST_F(WinSelectTest, WindowDesignationsCountTheOpenWindows) {
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("w1", 2, 2), 0);
    ASSERT_EQ(sm_r_window("w2", 2, 2), 0);
    const WindowRefCase cases[] = {
        {"#-1 x", 1, " x"}, {"#2", 2, ""}, {"#0,", 0, ","}, {"#-0", 2, ""},
        {"#-3", -1, nullptr}, {"#+1", -1, nullptr}, {"#2x", -1, nullptr},
    };
    for (const WindowRefCase& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[TXT_WINDOW_NAME_MAX + 1] = "stale";
        const char* cursor = c.text;
        EXPECT_EQ(txt_parse_window_ref(&cursor, buffer), c.want);
        if (c.rest == nullptr) continue;
        EXPECT_STREQ(buffer, "");
        EXPECT_STREQ(cursor, c.rest);
    }
}

}  // namespace

namespace {

// The names on the window stack from the base form up; a sibling window is
// written with a leading "+".
std::string stack_names() {
    std::string names;
    for (ScreenRecord* s = scr_window_stack().base; s != nullptr; s = s->above) {
        if (!names.empty()) names += " ";
        if ((s->flags & SCR_SIBLING) != 0) names += "+";
        names += s->name != nullptr ? s->name : "?";
    }
    return names;
}

class WinStackTest : public WinSelectTest {
protected:
    void SetUp() override {
        WinSelectTest::SetUp();
        for (const char* name : {"w3"}) {
            ScreenBuilder b(name, 5, 20);
            images_.push_back(b.bytes());
            memform_add(name, images_.back().data(), static_cast<long>(images_.back().size()));
        }
    }
    static void open(const char* name, bool sibling = false) {
        if (sibling) sm_setsibling();
        ASSERT_EQ(sm_r_window(name, 2, 2), 0) << name;
    }
};

std::vector<int> g_control_ops;
int record_control(int operation, int, void*) {
    g_control_ops.push_back(operation);
    return 0;
}

}  // namespace

// With no screen open every entry of window selection answers -1.
TEST_F(WinStackTest, WithNoScreenOpenEverythingFails) {
    const struct {
        const char* what;
        int (*call)();
    } cases[] = {
        {"sm_wselect", [] { return sm_wselect(0); }},
        {"sm_n_wselect", [] { return sm_n_wselect("form"); }},
        {"sm_wdeselect", [] { return sm_wdeselect(); }},
        {"sm_wcount", [] { return sm_wcount(); }},
        {"sm_wrotate", [] { return sm_wrotate(1); }},
    };
    ASSERT_EQ(scr_current(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -1);
    }
}

// Each row selects a window, then deselects; the stack is written from the
// base form up, "+" marking a sibling window.
TEST_F(WinStackTest, SelectionAndDeselectionRelinkTheStack) {
    const struct {
        const char* what;
        bool siblings[3];  // w1, w2, w3 opened as siblings
        int select;
        const char* selected;
        const char* deselected;
    } cases[] = {
        {"a lone window below the top", {false, false, false}, 1, "form w2 w3 w1", "form w1 w2 w3"},
        // The group lifts as a unit; the selected window, its bottom, goes on
        // top of it and the window above it becomes the group's bottom.
        {"the bottom of the top group", {false, true, true}, 1, "form w2 +w3 +w1", "form w1 +w2 +w3"},
        {"the middle of the top group", {false, true, true}, 2, "form w1 +w3 +w2", "form w1 +w2 +w3"},
        // The base form's group lifts and the window above it becomes the
        // base form.
        {"the base form's group", {true, false, false}, 0, "w2 w3 w1 +form", "form +w1 w2 w3"},
        {"a group below the top", {false, true, false}, 1, "form w3 w2 +w1", "form w1 +w2 w3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (scr_current() != nullptr) sm_close_screen();
        ASSERT_EQ(sm_r_form("form"), 0);
        open("w1", c.siblings[0]);
        open("w2", c.siblings[1]);
        open("w3", c.siblings[2]);
        EXPECT_EQ(sm_wselect(c.select), c.select);
        EXPECT_EQ(stack_names(), c.selected);
        EXPECT_EQ(scr_current(), scr_window_stack().top);
        EXPECT_EQ(sm_wcount(), 3);
        EXPECT_EQ(sm_wdeselect(), 0);
        EXPECT_EQ(stack_names(), c.deselected);
        EXPECT_STREQ(scr_current()->name, "w3");
    }
}

// A deselection whose windows are gone changes nothing, answers -1 and still
// moves back a level.
TEST_F(WinStackTest, ADeselectionWhoseWindowsAreGoneFails) {
    ASSERT_EQ(sm_r_form("form"), 0);
    open("w1");
    open("w2");
    const int level = scr_wselect_depth(0);
    ASSERT_EQ(sm_wselect(0), 0);
    ASSERT_EQ(sm_close_window(), 0);  // the selected form itself
    ASSERT_EQ(stack_names(), "w1 w2");
    EXPECT_EQ(sm_wdeselect(), -1);
    EXPECT_EQ(stack_names(), "w1 w2");
    EXPECT_EQ(scr_wselect_depth(0), level);
}

// The window that comes back on top by deselection is newly on top (screen
// flag 0x100) only when the selected screen was not.
TEST_F(WinStackTest, TheWindowBackOnTopIsNewlyOnTopUnlessTheSelectedOneWas) {
    for (bool selected_new : {false, true}) {
        SCOPED_TRACE(selected_new);
        while (scr_current() != nullptr) sm_close_screen();
        ASSERT_EQ(sm_r_form("form"), 0);
        open("w1");
        for (ScreenRecord* s = scr_window_stack().base; s != nullptr; s = s->above) s->flags &= ~SCR_FROM_FILE;
        ASSERT_EQ(sm_wselect(0), 0);
        if (selected_new) scr_current()->flags |= SCR_FROM_FILE;
        ASSERT_EQ(sm_wdeselect(), 0);
        ASSERT_STREQ(scr_current()->name, "w1");
        EXPECT_EQ((scr_current()->flags & SCR_FROM_FILE) != 0, !selected_new);
    }
}

// The presentation driver hears that a selection or deselection finished,
// except while the no-selection word is set.
TEST_F(WinStackTest, TheDriverHearsThatTheSelectionFinished) {
    for (int nowsel : {0, 1}) {
        SCOPED_TRACE(nowsel);
        while (scr_current() != nullptr) sm_close_screen();
        ASSERT_EQ(sm_r_form("form"), 0);
        open("w1");
        g_control_ops.clear();
        const ControlHook saved = xi_set_control_hook(record_control);
        const int previous = sm_iset(I_NOWSEL, nowsel);
        ASSERT_EQ(sm_wselect(0), 0);
        const long after_select = std::count(g_control_ops.begin(), g_control_ops.end(), PI_CTL_CARET_REFRESH);
        ASSERT_EQ(sm_wdeselect(), 0);
        const long after_both = std::count(g_control_ops.begin(), g_control_ops.end(), PI_CTL_CARET_REFRESH);
        sm_iset(I_NOWSEL, previous);
        xi_set_control_hook(saved);
        EXPECT_EQ(after_select, nowsel == 0 ? 1 : 0);
        EXPECT_EQ(after_both, nowsel == 0 ? 2 : 0);
    }
}

// Every change of the stack (a window selected, put back, rotated, opened or
// closed) tells the field refresh that windows changed (I_TOUCH), also while
// the no-selection word is set; while it is set a
// screen that comes back on top is not marked for the transfer from the
// local data blocks.
TEST_F(WinStackTest, MovingTheStackTouchesTheDisplay) {
    const struct {
        const char* what;
        int (*move)();
    } moves[] = {
        {"selection", [] { return sm_wselect(0); }},
        {"deselection", [] { return sm_wdeselect(); }},
        {"rotation", [] { return sm_wrotate(1); }},
        {"opening", [] { return sm_r_window("w3", 3, 3); }},
        {"closing", [] { return sm_close_window(); }},
    };
    for (int nowsel : {0, 1}) {
        SCOPED_TRACE(nowsel);
        while (scr_current() != nullptr) sm_close_screen();
        ASSERT_EQ(sm_r_form("form"), 0);
        open("w1");
        open("w2", true);
        const int previous = sm_iset(I_NOWSEL, nowsel);
        for (const auto& m : moves) {
            SCOPED_TRACE(m.what);
            sm_iset(I_TOUCH, 0);
            scr_current()->flags &= ~SCR_LDB_PENDING;
            EXPECT_GE(m.move(), 0);
            EXPECT_EQ(sm_inquire(I_TOUCH), 1);
        }
        if (nowsel != 0) {
            // The deselection brought w2 back without marking it.
            ASSERT_EQ(sm_wselect(1), 1);
            scr_window_stack().top->below->flags &= ~SCR_LDB_PENDING;
            ASSERT_EQ(sm_wdeselect(), 0);
            EXPECT_EQ(scr_current()->flags & SCR_LDB_PENDING, 0u);
        }
        sm_iset(I_NOWSEL, previous);
    }
}
