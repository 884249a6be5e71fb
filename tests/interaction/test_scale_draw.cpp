// Scales as the character display draws them: a horizontal scale's track
// with its ends and thumb and the value centred above the thumb; a vertical
// scale's arrows, track and thumb with the value left of the thumb; the
// minimum shown when the scale holds no value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/scale.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_field.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

// Scale glyphs: 0 left end, 1 right end, 2 track, 3 thumb; 4 top arrow,
// 5 bottom arrow, 6 vertical track, 7 vertical thumb.
constexpr const char* kGlyphs = "<>-#^v|@";

class ScaleDrawTest : public display_test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        VideoFileContent video = display_test::test_video();
        video.entries[VID_SCALE_GLYPHS] = display_test::bytes_of(kGlyphs);
        display_test::load_video(video);
        scr_image_buffers_alloc();
    }

    // The column of the only cell on a line between two columns holding the
    // glyph, or -1 when none or more than one does.
    int only(int line, int from, int to, char glyph) const {
        int found = -1;
        for (int column = from; column <= to; ++column) {
            if (term_.char_at(line, column) != glyph) continue;
            if (found >= 0) return -1;
            found = column;
        }
        return found;
    }
};

struct HorizontalCase {
    const char* what;
    const char* value;   // "" leaves the scale empty
    int decimals;
    const char* minimum; // null: the default
    const char* shown;
};

const HorizontalCase kHorizontalCases[] = {
    {"the middle value", "50", 0, nullptr, "50"},
    {"the lowest value", "0", 0, nullptr, "0"},
    {"no value, a minimum of 5 units at two decimals", "", 2, "0.05", "0.05"},
    {"no value, a minimum of 5 at two decimals", "", 2, "5", "5.00"},
};

TEST_F(ScaleDrawTest, AHorizontalScalesTrackThumbAndValue) {
    for (const HorizontalCase& c : kHorizontalCases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("scales", 12, 40);
        b.background(WHITE).field("h", 5, 10, 10).widget(WT_HSCALE).scale(c.decimals).attribute(WHITE);
        if (c.minimum != nullptr) b.attr(SCALE_ATTR_RANGEL, c.minimum);
        ScreenRecord* s = show(b.build(), 0, 0);
        if (*c.value != '\0') {
            ASSERT_EQ(sm_putfield(1, c.value), 0);
        }
        sm_flush();
        EXPECT_EQ(term_.char_at(5, 10), '<');
        EXPECT_EQ(term_.char_at(5, 19), '>');
        const int thumb = only(5, 11, 18, '#');
        ASSERT_GE(thumb, 11);
        for (int column = 11; column <= 18; ++column) {
            if (column != thumb) {
                EXPECT_EQ(term_.char_at(5, column), '-') << column;
            }
        }
        // The left end is position 0 of the track.
        EXPECT_EQ(thumb, 10 + scale_thumb_position(scr_element_of(s, 1)));
        // The value centred above the thumb.
        const std::string above = term_.line(4);
        const size_t at = above.find(c.shown);
        ASSERT_NE(at, std::string::npos) << above;
        const int length = static_cast<int>(std::string(c.shown).size());
        EXPECT_EQ(static_cast<int>(at), thumb - length / 2) << above;
        forget_last_shown();
        sm_rescreen();
    }
}

TEST_F(ScaleDrawTest, AVerticalScalesArrowsTrackThumbAndValue) {
    ScreenRecord* s = show(ScreenBuilder("scales", 12, 40)
                               .background(WHITE)
                               .field("v", 2, 30, 3)
                               .widget(WT_VSCALE)
                               .scale(0, 5)
                               .attribute(WHITE)
                               .build(),
                           0, 0);
    ASSERT_EQ(sm_putfield(1, "40"), 0);
    sm_flush();
    const int lines = scale_track_lines(scr_field_of(s, 1));
    ASSERT_GE(lines, 3);
    const int last = 2 + lines - 1;
    EXPECT_EQ(term_.char_at(2, 30), '^');
    EXPECT_EQ(term_.char_at(last, 30), 'v');
    int thumb = -1;
    for (int line = 3; line < last; ++line) {
        const char ch = term_.char_at(line, 30);
        EXPECT_TRUE(ch == '|' || ch == '@') << line;
        if (ch == '@') {
            EXPECT_EQ(thumb, -1) << "a second thumb on line " << line;
            thumb = line;
        }
    }
    ASSERT_GT(thumb, 2);
    // The value ends one column left of the scale, on the thumb line.
    EXPECT_EQ(term_.line(thumb).substr(27, 3), " 40");
}

}  // namespace
