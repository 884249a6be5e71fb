// Where the cursor stands when a screen opens: on the first field it can
// enter, whether or not the screen has a border, unless the screen's entry
// processing has put it somewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "screens/memform.h"
#include "screens/screenrec.h"
#include "sm_window.h"
#include "support/screenbuilder.h"

namespace {

class WindowOpenCursorTest : public ::testing::Test {
protected:
    void SetUp() override { while (scr_current() != nullptr) sm_close_screen(); }
    void TearDown() override {
        while (scr_current() != nullptr) sm_close_screen();
        memform_clear();
    }
    void add(const char* name, bool border) {
        ost_test::ScreenBuilder b(name, 6, 30);
        if (border) b.border(7);
        b.label(1, 2, "Item:").field("item", 1, 10, 8).field("qty", 2, 10, 4);
        images_.push_back(b.bytes());
        memform_add(name, images_.back().data(), static_cast<long>(images_.back().size()));
    }
    std::vector<std::vector<uint8_t>> images_;
};

TEST_F(WindowOpenCursorTest, TheCursorStartsOnTheFirstField) {
    for (const bool border : {false, true}) {
        SCOPED_TRACE(border ? "bordered" : "plain");
        const char* name = border ? "boxed" : "plain";
        add(name, border);
        ASSERT_EQ(sm_r_window(name, 3, 5), 0);
        ScreenRecord* s = scr_current();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->current_element, nullptr);
        EXPECT_EQ(s->current_element->field_number, 1);
        EXPECT_EQ(s->cursor_line, 1);
        EXPECT_EQ(s->cursor_column, 10);
        sm_close_screen();
    }
}

}  // namespace
