// The ZOOM key on fields that cannot be zoomed.
#include <gtest/gtest.h>

#include "interaction/selgroup.h"
#include "interaction/zoom.h"
#include "test_input_support.h"

namespace {

using input_test::InputRun;
using input_test::InputTest;
using ost_test::ScreenBuilder;

class ZoomTest : public InputTest {};

struct RefusalCase {
    const char* what;
    int field_number;
    int occurrence;
    int want;
    bool message;  // SM_ZOOM_BAD_FIELD shown
};
const RefusalCase kRefusals[] = {
    {"a plain field that is no array", 1, 0, 0, false},
    {"a member of a one-of group", 2, 0, 0, false},
    {"a field number past the screen", 9, 0, -1, true},
    {"field number 0", 0, 0, -1, true},
    {"a negative occurrence", 4, -1, -1, true},
    {"an occurrence past the array's maximum", 4, 101, -1, true},
};

TEST_F(ZoomTest, FieldsThatCannotBeZoomedAreRefused) {
    ScreenBuilder b("form", 25, 80);
    b.field("plain", 1, 1, 8);
    b.field("choice", 2, 1, 8).array(2).widget(WT_RADIO_BUTTON).scrolling(10);  // a scrolling array: 2-3
    b.field("lines", 5, 1, 20).array(3).scrolling(100);                          // 4-6
    b.group("pick", GP_SINGLE, {2});
    push(b);
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(zoom_field(c.field_number, c.occurrence), c.want);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages, c.message ? shown(SM_ZOOM_BAD_FIELD) : "");
    }
}

TEST_F(ZoomTest, TheZoomKeyOnAPlainFieldLeavesTheScreenAsItIs) {
    ScreenRecord* form = push(ScreenBuilder("form", 25, 80).field("plain", 1, 1, 8).field("next", 2, 1, 8));
    sm_gofield(1);
    const InputRun r = run({ZOOM, 'a'});
    EXPECT_EQ(r.key, kEnd);
    EXPECT_EQ(scr_current(), form);
    EXPECT_EQ(value(1), "a");
}

}  // namespace
