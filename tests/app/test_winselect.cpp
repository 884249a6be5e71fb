// Window selection, windows opened from a window text and the built-in
// commands that push keys, over the screen manager that the program's test
// environment started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/xcommands.h"
#include "interaction/winopen.h"
#include "screens/memform.h"
#include "screens/scrimage.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_window.h"
#include "support/screenbuilder.h"

namespace {

class WindowSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        while (scr_current() != nullptr) sm_close_screen();
        for (const char* name : {"form", "w1", "w2", "w3", "w4"}) {
            ost_test::ScreenBuilder b(name, 5, 20);
            b.field("f", 1, 1, 5);
            images_.push_back(b.bytes());
            memform_add(name, images_.back().data(), static_cast<long>(images_.back().size()));
        }
    }
    void TearDown() override {
        while (scr_current() != nullptr) sm_close_screen();
        memform_clear();
        while (sm_getkey_pending() > 0) sm_getkey();
    }
    static int sm_getkey_pending() { return sm_keyhit(0); }
    // The names on the window stack from the base form up.
    static std::string stack() {
        std::string names;
        for (ScreenRecord* s = scr_window_stack().base; s != nullptr; s = s->above) {
            if (!names.empty()) names += " ";
            names += s->name != nullptr ? s->name : "?";
        }
        return names;
    }
    static void open(const char* name, bool sibling = false) {
        if (sibling) sm_setsibling();
        ASSERT_EQ(sm_r_window(name, 2, 2), 0) << name;
    }
    std::vector<std::vector<uint8_t>> images_;
};

}  // namespace

TEST_F(WindowSelectionTest, SelectingTheBaseFormAndDeselectingRestoresTheStack) {
    ASSERT_EQ(sm_r_form("form"), 0);
    open("w1");
    open("w2");
    EXPECT_EQ(sm_wcount(), 2);
    EXPECT_EQ(sm_wselect(0), 0);
    EXPECT_EQ(std::string(scr_current()->name), "form");
    EXPECT_EQ(stack(), "w1 w2 form");
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(stack(), "form w1 w2");
    EXPECT_EQ(std::string(scr_current()->name), "w2");
}

TEST_F(WindowSelectionTest, SelectingTheTopChangesNothingAndItsDeselectFails) {
    ASSERT_EQ(sm_r_form("form"), 0);
    open("w1");
    EXPECT_EQ(sm_wselect(5), 1);
    EXPECT_EQ(stack(), "form w1");
    EXPECT_EQ(sm_wdeselect(), -1);
    EXPECT_EQ(sm_wselect(-1), -1);
    EXPECT_EQ(sm_wdeselect(), -1);
    EXPECT_EQ(sm_n_wselect("nosuch"), -1);
    EXPECT_EQ(sm_wdeselect(), -1);
}

TEST_F(WindowSelectionTest, ASiblingGroupMovesAsAUnit) {
    ASSERT_EQ(sm_r_form("form"), 0);
    open("w1");
    open("w2", true);
    open("w3");
    // Selecting w1 lifts its group (w1 and its sibling w2) above w3.
    EXPECT_EQ(sm_n_wselect("w1"), 1);
    EXPECT_EQ(std::string(scr_current()->name), "w1");
    EXPECT_EQ(stack(), "form w3 w2 w1");
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(stack(), "form w1 w2 w3");
}

TEST_F(WindowSelectionTest, RotatingASiblingGroup) {
    struct Case {
        int count;
        const char* after;
        int result;
    };
    const Case cases[] = {
        {1, "form w4 w1 w2 w3", 3},
        {-1, "form w2 w3 w4 w1", 3},
        {4, "form w1 w2 w3 w4", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        while (scr_current() != nullptr) sm_close_screen();
        ASSERT_EQ(sm_r_form("form"), 0);
        open("w1");
        open("w2", true);
        open("w3", true);
        open("w4", true);
        EXPECT_EQ(sm_wrotate(c.count), c.result);
        EXPECT_EQ(stack(), c.after);
    }
}

TEST_F(WindowSelectionTest, AWindowTextOfBlanksOpensNothing) {
    EXPECT_EQ(ctl_window_open("   ", 0), -1);
    EXPECT_EQ(ctl_window_open("(3,4)  ", 0), -1);
    EXPECT_EQ(scr_current(), nullptr);
}

// A window text: a position in parentheses (signed values count from the
// current screen's origin plus one), up to four viewport values, and the
// screen's name; without a position the window opens at the cursor. Values
// are held to the display, negative viewport values count as 0, and a failed
// open leaves no viewport or sibling request behind for the next one. (The
// limits of the display are not seen here: opening a window moves it into
// the display anyway.)
TEST_F(WindowSelectionTest, AWindowTextPlacesAndSizesTheWindow) {
    struct Case {
        const char* what;
        const char* first;     // opened first (it may fail), or null
        const char* text;      // then opened with sm_xwindow
        int want_line;         // display line and column of the window's origin
        int want_column;
        int want_lines;        // visible lines and columns (-1: the display decides)
        int want_columns;
        bool want_sibling;
    };
    const Case cases[] = {
        {"relative values below and right of the origin plus one", nullptr, "(+2,+3)w1", 3, 4, 5, 20, false},
        {"a negative relative value stops at the top left", nullptr, "(-9,-9)w1", 0, 0, 5, 20, false},
        {"absolute values", nullptr, "(4,6)w1", 3, 5, 5, 20, false},
        {"viewport values", nullptr, "(4,6,2,5)w1", 3, 5, 3, 6, false},
        {"a viewport value of 0", nullptr, "(4,6,0,5)w1", 3, 5, 5, 6, false},
        {"a negative viewport value counts as 0", nullptr, "(4,6,-2,5)w1", 3, 5, 5, 6, false},
        {"a failed open forgets its viewport", "(4,6,2,5)nosuch", "(4,6)w1", 3, 5, 5, 20, false},
        {"a failed open forgets its sibling request", "&&nosuch", "(4,6)w1", 3, 5, 5, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (scr_current() != nullptr) sm_close_screen();
        ASSERT_EQ(sm_r_window("form", 1, 1), 0);  // its origin is display line 1, column 1
        if (c.first != nullptr) {
            // The message that the screen is missing goes to the error output.
            const int shown = msg_no_display;
            msg_no_display = 1;
            EXPECT_NE(sm_xwindow(c.first), 0);
            msg_no_display = shown;
        }
        ASSERT_EQ(sm_xwindow(c.text), 0);
        ScreenRecord* s = scr_current();
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, "w1");
        EXPECT_EQ(sm_inquire(SC_VFLINE), c.want_line);
        EXPECT_EQ(sm_inquire(SC_VFCOLM), c.want_column);
        if (c.want_lines >= 0) {
            EXPECT_EQ(sm_inquire(SC_VNLINE), c.want_lines);
            EXPECT_EQ(sm_inquire(SC_VNCOLM), c.want_columns);
        }
        EXPECT_EQ((s->flags & SCR_SIBLING) != 0, c.want_sibling);
    }
}

// Opened as a form, with or without a position, the screen replaces the
// window stack; without a position a window opens below the cursor.
TEST_F(WindowSelectionTest, AWindowTextOpensAFormOrAWindowAtTheCursor) {
    while (scr_current() != nullptr) sm_close_screen();
    ASSERT_EQ(sm_r_window("form", 1, 1), 0);
    ASSERT_EQ(sm_xwindow("w1"), 0);
    EXPECT_EQ(stack(), "form w1");
    EXPECT_EQ(ctl_window_open("(4,6)w2", WOPEN_FORM), 0);
    EXPECT_EQ(stack(), "w2");
    EXPECT_EQ(ctl_window_open("w3", WOPEN_FORM), 0);
    EXPECT_EQ(stack(), "w3");
}

TEST_F(WindowSelectionTest, KeysArePushedInTheirWrittenOrder) {
    ix_keys("ix_keys 'ab' XMIT \"c\" NOSUCHKEY");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(sm_getkey(), XMIT);
    EXPECT_EQ(sm_getkey(), 'c');
    // At most twenty keys are pushed.
    ix_keys(("ix_keys '" + std::string(25, 'x') + "' XMIT").c_str());
    int pushed = 0;
    while (sm_keyhit(0) > 0 && pushed < 30) {
        EXPECT_EQ(sm_getkey(), 'x');
        ++pushed;
    }
    EXPECT_EQ(pushed, 20);
}
