// Window selection, windows opened from a window text and the built-in
// commands that push keys, over the screen manager that the program's test
// environment started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/xcommands.h"
#include "interaction/winopen.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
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
