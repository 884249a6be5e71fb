// Boxes, field borders and widget marks as the character-cell display draws
// them: each glyph of a box style in its place, labels placed by the box's
// flags, the style's attribute bytes, boxes drawn after the fields, and the
// clearing of the display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/test_display_support.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "support/screenbuilder.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

// Box style 3 of the video below: every glyph its own letter.
//   bytes 0-4 grid glyphs "abcde", 5 top-left 'T', 6 top edge 't', 7 top-right
//   'U', 8 left edge 'L', 9 right edge 'R', 10 bottom-left 'B', 11 bottom
//   edge 'b', 12 bottom-right 'C'; its attribute bytes add REVERSE.
constexpr int kStyle = 3;
constexpr uint32_t kStyleAttr = REVERSE;

class BoxDrawTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        VideoFileContent video = display_test::test_video();
        std::vector<uint8_t>& boxes = video.entries[VID_BOX_GLYPHS];
        const std::string glyphs = "abcdeTtULRBbC";
        std::copy(glyphs.begin(), glyphs.end(), boxes.begin() + kStyle * 13);
        boxes[10 * 13 + kStyle * 2] = 0;
        boxes[10 * 13 + kStyle * 2 + 1] = static_cast<uint8_t>(kStyleAttr);
        display_test::load_video(video);
        scr_image_buffers_alloc();
    }

    // Shows a screen of 12 x 40 with one box, drawn in style 3.
    ScreenRecord* show_box(ScreenBuilder b) {
        ScreenRecord* s = show(b.build(), 0, 0);
        for (BoxObject* box = s->boxes; box != nullptr; box = box->next) box->style = kStyle;
        return s;
    }
};

struct BoxCase {
    const char* what;
    int top, left, bottom, right;
    uint32_t flags;
    const char* label;               // null: none
    std::vector<std::string> lines;  // display lines top .. bottom, columns left .. right
};

const BoxCase kBoxCases[] = {
    {"a box: corners and edges", 2, 10, 5, 19, BOX_BOX, nullptr,
     {"TttttttttU", "L        R", "L        R", "BbbbbbbbbC"}},
    {"a one-line box is all top edge", 2, 10, 2, 19, BOX_BOX, nullptr, {"tttttttttt"}},
    {"a vertical line is all left edge", 2, 10, 4, 10, BOX_VLINE, nullptr, {"L", "L", "L"}},
    {"a label is centred, the spare half on the left", 2, 10, 4, 19, BOX_BOX, "Hi",
     {"TtttHitttU", "L        R", "BbbbbbbbbC"}},
    {"an odd spare puts the smaller half on the left", 2, 10, 4, 19, BOX_BOX, "Hey",
     {"TttHeytttU", "L        R", "BbbbbbbbbC"}},
    {"flag 0x2 starts the label right of the corner", 2, 10, 4, 19, BOX_BOX | BOX_LABEL_LEFT, "Hi",
     {"THittttttU", "L        R", "BbbbbbbbbC"}},
    {"flag 0x4 ends the label at the right corner", 2, 10, 4, 19, BOX_BOX | BOX_LABEL_RIGHT, "Hi",
     {"TttttttHiU", "L        R", "BbbbbbbbbC"}},
    {"a label longer than the inside is cut", 2, 10, 4, 19, BOX_BOX, "A long label",
     {"TA long lU", "L        R", "BbbbbbbbbC"}},
};

TEST_F(BoxDrawTest, EachGlyphOfTheStyleInItsPlace) {
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("boxes", 12, 40);
        b.background(WHITE).box(c.top, c.left, c.bottom, c.right, WHITE).box_flags(c.flags);
        if (c.label != nullptr) b.attr(ATTR_CODE_BOXLABEL, c.label);
        show_box(b);
        sm_flush();
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const int line = c.top + static_cast<int>(i);
            EXPECT_EQ(term_.line(line).substr(static_cast<size_t>(c.left), c.lines[i].size()), c.lines[i])
                << "line " << line;
        }
        // Nothing left or right of the box.
        EXPECT_EQ(term_.char_at(c.top, c.left - 1), ' ');
        EXPECT_EQ(term_.char_at(c.top, c.right + 1), ' ');
        forget_last_shown();
        sm_rescreen();
    }
}

TEST_F(BoxDrawTest, TheStylesAttributeBytesAreMergedAndTheNonDisplayBitDropped) {
    struct Case {
        const char* what;
        uint32_t box_attribute;
        uint32_t want;
    };
    const Case cases[] = {
        {"the box's colour with the style's bits", GREEN, GREEN | kStyleAttr},
        {"a non-display box still shows", BLANK | GREEN, GREEN | kStyleAttr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show_box(ScreenBuilder("boxes", 12, 40).background(WHITE).box(2, 10, 4, 19, c.box_attribute).attr(
            ATTR_CODE_BOXLABEL, "Hi"));
        sm_flush();
        EXPECT_EQ(term_.char_at(2, 10), 'T');
        EXPECT_EQ(term_.attribute_at(2, 10), c.want);  // a corner
        EXPECT_EQ(term_.attribute_at(3, 19), c.want);  // an edge
        EXPECT_EQ(term_.char_at(2, 14), 'H');
        forget_last_shown();
        sm_rescreen();
    }
}

// A box drawn after the fields leaves what lies inside it as it was drawn; a
// box drawn before them is drawn over by them.
TEST_F(BoxDrawTest, ABoxDrawnAfterTheFieldsKeepsTheirCells) {
    for (uint32_t layer : {0u, BOX_AFTER_FIELDS}) {
        SCOPED_TRACE(layer);
        show_box(ScreenBuilder("boxes", 12, 40)
                     .background(WHITE)
                     .box(2, 10, 4, 19, WHITE)
                     .box_flags(BOX_BOX | layer)
                     .field("inside", 3, 12, 5)
                     .attribute(WHITE));
        ASSERT_EQ(sm_putfield(1, "abcde"), 0);
        sm_flush();
        EXPECT_EQ(term_.line(3).substr(10, 10), "L abcde  R");
        EXPECT_EQ(term_.line(2).substr(10, 10), "TttttttttU");
        forget_last_shown();
        sm_rescreen();
    }
}

// Display texts among the fields and boxes of a line: labels and background
// texts lie under the fields; a frozen copy lies over them with its attribute
// only (below); type 5 is drawn over the fields and under the boxes drawn
// after the fields.
TEST_F(BoxDrawTest, DisplayTextsOfEachTypeLieUnderOrOverTheFields) {
    struct Case {
        const char* what;
        uint8_t type;
        int line, column;  // of the text "XY"
        uint32_t box_layer;
        const char* want;  // display line `line`, columns 10 to 19
    };
    const Case cases[] = {
        {"an ordinary text under the field", TEXT_ORDINARY, 3, 13, 0, "L abcde  R"},
        {"a frozen copy over the field shows the field's characters", TEXT_FROZEN, 3, 13, 0, "L abcde  R"},
        {"a background text under the field", TEXT_BACKGROUND, 3, 13, 0, "L abcde  R"},
        {"a text drawn after the fields over the field", TEXT_AFTER_FIELDS, 3, 13, 0, "L aXYde  R"},
        {"an ordinary text beside the field", TEXT_ORDINARY, 3, 17, 0, "L abcdeXYR"},
        {"a text after the fields over a box drawn before them", TEXT_AFTER_FIELDS, 2, 14, 0, "TtttXYtttU"},
        {"a text after the fields under a box drawn after them", TEXT_AFTER_FIELDS, 2, 14, BOX_AFTER_FIELDS,
         "TttttttttU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = show_box(ScreenBuilder("texts", 12, 40)
                                       .background(WHITE)
                                       .box(2, 10, 4, 19, WHITE)
                                       .box_flags(BOX_BOX | c.box_layer)
                                       .field("inside", 3, 12, 5)
                                       .attribute(WHITE)
                                       .label(c.line, c.column, "XY", WHITE));
        ASSERT_NE(s->texts, nullptr);
        s->texts->type = c.type;
        ASSERT_EQ(sm_putfield(1, "abcde"), 0);
        sm_rescreen();
        sm_flush();
        EXPECT_EQ(term_.line(c.line).substr(10, 10), c.want);
        forget_last_shown();
    }
}

// Writing without a text over a field freezes a copy of the field's cells in
// the attribute written: the field's characters show in that attribute and
// the cells beside the copy keep the field's attribute.
TEST_F(BoxDrawTest, AFrozenCopyShowsTheFieldInItsAttribute) {
    constexpr uint32_t kField = WHITE;
    constexpr uint32_t kWritten = YELLOW | B_BLUE;
    ScreenRecord* s = show_box(ScreenBuilder("frozen", 12, 40)
                                   .background(WHITE)
                                   .field("inside", 3, 12, 5)
                                   .attribute(kField));
    ASSERT_EQ(sm_putfield(1, "abcde"), 0);
    sm_flush();
    ASSERT_EQ(scr_text_write(3, 13, 3, kWritten, nullptr), 0);
    ASSERT_NE(s->texts, nullptr);
    ASSERT_EQ(s->texts->type, TEXT_FROZEN);
    sm_rescreen();
    sm_flush();
    EXPECT_EQ(term_.line(3).substr(12, 5), "abcde");
    const uint32_t want[] = {kField, kWritten, kWritten, kWritten, kField};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(term_.attribute_at(3, 12 + i) & 0xFFFF, want[i]);
    }
}

TEST_F(BoxDrawTest, AHiddenBoxIsNotDrawn) {
    show_box(ScreenBuilder("boxes", 12, 40).background(WHITE).box(2, 10, 4, 19, WHITE).box_flags(BOX_BOX | 0x4000));
    sm_flush();
    EXPECT_EQ(term_.line(2).substr(10, 10), std::string(10, ' '));
}

// A field border: a box one cell outside the field in the border's style,
// its label left-aligned on the top line, in the field's attribute without
// the underline.
TEST_F(BoxDrawTest, AFieldBorderFramesTheField) {
    std::vector<uint8_t> border = {kStyle, 0};
    for (char ch : std::string("Name")) border.push_back(static_cast<uint8_t>(ch));
    border.push_back(0);
    show(ScreenBuilder("bordered", 12, 40)
             .background(WHITE)
             .field("name", 3, 12, 8)
             .attribute(UNDERLN | GREEN)
             .attr_bytes(ATTR_CODE_FLDBORDER, border)
             .build(),
         0, 0);
    ASSERT_EQ(sm_putfield(1, "Smith"), 0);
    sm_flush();
    EXPECT_EQ(term_.line(2).substr(11, 10), "TNamettttU");
    EXPECT_EQ(term_.line(3).substr(11, 10), "LSmith   R");
    EXPECT_EQ(term_.line(4).substr(11, 10), "BbbbbbbbbC");
    EXPECT_EQ(term_.attribute_at(2, 11) & UNDERLN, 0u);
    EXPECT_EQ(term_.attribute_at(4, 20) & (B_COLOR | 7), static_cast<uint32_t>(GREEN));
    EXPECT_EQ(term_.attribute_at(3, 12), static_cast<uint32_t>(UNDERLN | GREEN));
}

struct MarkCase {
    const char* what;
    int widget;
    bool selected;
    uint8_t protect;
    const char* value;
    const char* want;  // the field's 10 cells and one more
};

const MarkCase kMarkCases[] = {
    {"a check box selected", WT_CHECK_BOX, true, 0, "Yes", "[X] Yes    "},
    {"a check box not selected", WT_CHECK_BOX, false, 0, "Yes", "[ ] Yes    "},
    {"a radio button selected", WT_RADIO_BUTTON, true, 0, "On", "(x) On     "},
    {"a radio button not selected", WT_RADIO_BUTTON, false, 0, "On", "( ) On     "},
    {"a combo box: the arrow right of the text", WT_COMBO_BOX, false, 0, "abc", "abc       v"},
    {"a right-justified non-display field echoes from its first non-blank", WT_TEXT, false, PROT_RTJUST, "pw",
     "        ** "},
};

TEST_F(BoxDrawTest, WidgetMarksOfEachKind) {
    for (const MarkCase& c : kMarkCases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("marks", 12, 40);
        b.background(WHITE).field("f", 2, 2, 10).widget(c.widget).protect(c.protect);
        b.attribute(c.widget == WT_TEXT ? (BLANK | WHITE) : WHITE);
        if (c.widget == WT_TEXT) b.attr(ATTR_CODE_PWDCHAR, "*");
        ScreenRecord* s = show(b.build(), 0, 0);
        ASSERT_EQ(sm_putfield(1, c.value), 0);
        if (c.selected) scr_element_of(s, 1)->protect |= PROT_SELECTED;
        sm_flush();
        EXPECT_EQ(term_.line(2).substr(2, 11), c.want);
        forget_last_shown();
        sm_rescreen();
    }
}

// Clearing the display: the normal attribute goes out, the display is
// cleared and the cursor stands at the top left; with a status line of its
// own, that line's two parts are cleared too; while the program has left the
// display to another (sm_leave), nothing is cleared.
TEST_F(BoxDrawTest, ClearingTheDisplay) {
    struct Case {
        const char* what;
        bool status_own_line;
        bool left;
        int want_clears;
        int want_status_clears;
    };
    const Case cases[] = {
        {"a status line shared with the screens", false, false, 1, 0},
        {"a status line of its own", true, false, 1, 1},
        {"while the display is left", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoFileContent video = display_test::test_video();
        if (c.status_own_line) video.entries[VID_STATUS_CLEAR] = display_test::bytes_of("\x1b[K");
        display_test::load_video(video);
        scr_image_buffers_alloc();
        show(ScreenBuilder("plain", 12, 40).background(WHITE).label(1, 1, "Text", GREEN).build(), 0, 0);
        sm_flush();
        if (c.left) sm_leave();
        clear_record();
        ASSERT_EQ(sm_rescreen(), 0);
        EXPECT_EQ(controls_of(TIO_C_CLEAR_DISPLAY), c.want_clears);
        EXPECT_EQ(controls_of(TIO_C_STATUS_CLEAR), c.want_status_clears);
        EXPECT_EQ(controls_of(TIO_C_STATUS_CLEAR_2), c.want_status_clears);
        if (c.want_clears != 0) {
            ASSERT_FALSE(attributes_.empty());
            EXPECT_EQ(attributes_.front().attribute, ATTR_NORMAL);
        }
        if (c.left) sm_return();
        forget_last_shown();
    }
    // Back from sm_leave, clearing works again.
    show(ScreenBuilder("plain", 12, 40).background(WHITE).build(), 0, 0);
    sm_flush();
    sm_leave();
    sm_return();
    clear_record();
    ASSERT_EQ(sm_rescreen(), 0);
    EXPECT_EQ(controls_of(TIO_C_CLEAR_DISPLAY), 1);
}

}  // namespace
