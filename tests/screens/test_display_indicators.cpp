// Shift and scroll indicators: which marks a shifting field and a scrolling
// array get, where scroll marks go across a field, the thumb of a scroll bar,
// and the marks drawn next to the fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interaction/exitchain.h"
#include "interaction/scrollarray.h"
#include "props/objhdr.h"
#include "screens/indicators.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_option.h"
#include "sm_scroll.h"
#include "sm_window.h"
#include "support/screenbuilder.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

class IndicatorTest : public DisplayTest {
protected:
    // A field of 10 cells at line 2, column 5, shifting over 30 characters.
    FieldRecord* shifting_field(const std::string& text, int offset, bool right_justified) {
        ScreenRecord* s = show(ScreenBuilder("f", 10, 40)
                                   .field("s", 2, 5, 10)
                                   .shift(30, 1)
                                   .protect(right_justified ? PROT_RTJUST : 0)
                                   .attribute(WHITE)
                                   .build(),
                               0, 0);
        FieldRecord* field = scr_field_of(s, 1);
        std::memset(field->elements[0].text, ' ', 30);
        std::memcpy(field->elements[0].text, text.data(), text.size());
        reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT))->offset = static_cast<uint8_t>(offset);
        return field;
    }
};

struct ShiftCase {
    const char* what;
    std::string text;
    int offset;
    bool right_justified;
    bool left;
    bool right;
};

const ShiftCase kShiftCases[] = {
    {"only blanks are hidden", "abc", 0, false, false, false},
    {"text hidden on the right", std::string(30, 'x'), 0, false, false, true},
    {"text hidden on both sides", std::string(30, 'x'), 5, false, true, true},
    {"shifted to the end", std::string(30, 'x'), 20, false, true, false},
    {"right-justified: leading blanks do not count", std::string(27, ' ') + "abc", 20, true, false, false},
};

TEST_F(IndicatorTest, ShiftMarksOfEachCase) {
    for (const ShiftCase& c : kShiftCases) {
        SCOPED_TRACE(c.what);
        FieldRecord* field = shifting_field(c.text, c.offset, c.right_justified);
        scr_shift_init_all();
        fld_shift_indicators_update(field);
        const WidgetDisplay* d = scr_widget_display_find(field);
        ASSERT_NE(d, nullptr);
        const uint8_t marks = d->shift_marks[0];
        EXPECT_EQ((marks & SHIFT_CELL_LEFT_FREE) != 0, true);
        EXPECT_EQ((marks & SHIFT_MARK_LEFT) != 0, c.left);
        EXPECT_EQ((marks & SHIFT_MARK_RIGHT) != 0, c.right);
        sm_flush();
        EXPECT_EQ(term_.char_at(2, 4), c.left ? '<' : ' ');
        EXPECT_EQ(term_.char_at(2, 15), c.right ? '>' : ' ');
    }
}

// Shifting by key shows the hidden text's marks at once.
TEST_F(IndicatorTest, ShiftingByKeyRedrawsTheMarks) {
    FieldRecord* field = shifting_field(std::string(30, 'x'), 0, false);
    scr_shift_init_all();
    fld_shift_indicators_update(field);
    sm_flush();
    ASSERT_EQ(term_.char_at(2, 4), ' ');
    ASSERT_EQ(fld_shift_by_key(&field->elements[0], LSHF), 1);
    sm_flush();
    EXPECT_EQ(term_.char_at(2, 4), '<');
    EXPECT_EQ(term_.char_at(2, 15), '>');
    reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT))->offset = 19;
    ASSERT_EQ(fld_shift_by_key(&field->elements[0], LSHF), 1);
    sm_flush();
    EXPECT_EQ(term_.char_at(2, 4), '<');
    EXPECT_EQ(term_.char_at(2, 15), ' ');
}

TEST_F(IndicatorTest, MarksGoOnlyIntoFreeCells) {
    ScreenRecord* s = show(ScreenBuilder("f", 10, 40)
                               .field("s", 2, 5, 10)
                               .shift(30, 1)
                               .label(2, 15, "busy")
                               .build(),
                           0, 0);
    scr_shift_init_all();
    const WidgetDisplay* d = scr_widget_display_find(scr_field_of(s, 1));
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->shift_marks[0] & SHIFT_CELL_LEFT_FREE, 0);
    EXPECT_EQ(d->shift_marks[0] & SHIFT_CELL_RIGHT_FREE, 0);
    EXPECT_EQ(scr_cell_is_free(2, 16), CELL_OCCUPIED);
    EXPECT_EQ(scr_cell_is_free(2, 20), 0);
    EXPECT_EQ(scr_cell_is_free(-1, 0), CELL_OCCUPIED);
    EXPECT_EQ(scr_cell_is_free(0, 40), CELL_OCCUPIED);
}

// A shifting field in scroll-bar mode, opened from a file and shifted by the
// shifting entry: the bar on the line below has its thumb at
// ((length - 3) x offset + (maximum - length) / 2) / (maximum - length) cells
// after the left arrow; an 8-cell field over 40 characters.
TEST_F(IndicatorTest, TheShiftBarsThumbFollowsTheOffset) {
    struct Case {
        const char* what;
        int amount, moved;
        const char* shown;
        const char* bar;
    };
    const Case cases[] = {
        {"at the start", 0, 0, "abcdefgh", "<#----->"},
        {"5 on: (5 x 5 + 16) / 32 = 1", 5, 5, "fghijklm", "<-#---->"},
        {"at the end: (5 x 32 + 16) / 32 = 5", 27, 27, "6789ABCD", "<-----#>"},
        {"no further", 5, 0, "6789ABCD", "<-----#>"},
    };
    std::vector<uint8_t> image = ScreenBuilder("t", 20, 40)
                                     .field("sh", 2, 10, 8)
                                     .shift(40, 1, 1)
                                     .value(1, "abcdefghijklmnopqrstuvwxyz0123456789ABCD")
                                     .bytes();
    image.resize(65520, 0);
    ASSERT_EQ(sm_d_form(image.data()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_oshift(1, c.amount), c.moved);
        sm_flush();
        EXPECT_EQ(term_.line(2).substr(10, 8), c.shown);
        EXPECT_EQ(term_.line(3).substr(10, 8), c.bar);
    }
    while (scr_current() != nullptr && scr_close_top(1) == 0) {
    }
}

// ---- Scrolling arrays -----------------------------------------------------------------------

class ScrollIndicatorTest : public IndicatorTest {
protected:
    // An array of `elements` elements of 8 cells at (line, 5), at most 100
    // occurrences; the tests set how many it holds and which it shows.
    FieldRecord* array_at(int line, int elements) {
        ScreenRecord* s = show(ScreenBuilder("f", 20, 40).field("a", line, 5, 8).array(elements).build(), 0, 0);
        field_ = scr_field_of(s, 1);
        array_ = fld_scrolling_new(field_, 100, 0, 1);
        return field_;
    }
    FieldRecord* field_ = nullptr;
    ScrollArray* array_ = nullptr;
};

TEST_F(ScrollIndicatorTest, CentredPlacementMarksOnlyTheMiddleColumn) {
    sm_option(IND_PLACEMENT, IND_PLACE_CENTER);
    FieldRecord* field = array_at(5, 3);
    ASSERT_EQ(scrl_store_resize(array_, 10), 0);
    array_->first_shown = 4;
    scr_shift_init_all();
    fld_scroll_marks_update(field);
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        const uint8_t want = SCROLL_CELL_ABOVE_FREE | SCROLL_CELL_BELOW_FREE |
                             (column == 3 ? SCROLL_MORE_ABOVE | SCROLL_MORE_BELOW : 0);
        EXPECT_EQ(array_->marks[column], want);
    }
    sm_flush();
    EXPECT_EQ(term_.line(4).substr(5, 8), "   ^    ");
    EXPECT_EQ(term_.line(8).substr(5, 8), "   v    ");
}

TEST_F(ScrollIndicatorTest, MarksFollowWhatIsHidden) {
    FieldRecord* field = array_at(5, 3);
    scr_shift_init_all();
    struct Case {
        int occurrences, first_shown;
        bool above, below;
    };
    for (const Case& c : {Case{3, 1, false, false}, Case{10, 1, false, true}, Case{10, 8, true, false},
                          Case{10, 4, true, true}}) {
        SCOPED_TRACE(std::to_string(c.occurrences) + " from " + std::to_string(c.first_shown));
        ASSERT_EQ(scrl_store_resize(array_, c.occurrences), 0);
        array_->first_shown = c.first_shown;
        fld_scroll_marks_update(field);
        EXPECT_EQ((array_->marks[0] & SCROLL_MORE_ABOVE) != 0, c.above);
        EXPECT_EQ((array_->marks[7] & SCROLL_MORE_BELOW) != 0, c.below);
    }
}

TEST_F(ScrollIndicatorTest, AnArrayOnTheFirstLineOfABorderlessScreenGetsNoMarksAbove) {
    FieldRecord* field = array_at(0, 3);
    ASSERT_EQ(scrl_store_resize(array_, 10), 0);
    array_->first_shown = 4;
    scr_shift_init_all();
    fld_scroll_marks_update(field);
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(array_->marks[column] & (SCROLL_CELL_ABOVE_FREE | SCROLL_MORE_ABOVE), 0) << column;
        EXPECT_NE(array_->marks[column] & SCROLL_MORE_BELOW, 0) << column;
    }
}

TEST_F(ScrollIndicatorTest, TheThumbOfAScrollBar) {
    FieldRecord* field = array_at(2, 10);
    array_->flags = SCROLL_BAR_MODE;
    ASSERT_EQ(scrl_store_resize(array_, 40), 0);
    array_->first_shown = 11;
    scr_shift_init_all();
    EXPECT_EQ(array_->flags & SCROLL_BAR_MODE, SCROLL_BAR_MODE);  // the elements stand one below the other
    fld_scroll_marks_update(field);
    EXPECT_EQ(array_->thumb, 2);  // ((10 - 3) x 10 + 15) / 30
    sm_flush();
    // The bar one column right of the field: arrows at the ends, the thumb on
    // the element line thumb + 2.
    EXPECT_EQ(term_.char_at(2, 13), '^');
    EXPECT_EQ(term_.char_at(3, 13), '|');
    EXPECT_EQ(term_.char_at(5, 13), '#');
    EXPECT_EQ(term_.char_at(11, 13), 'v');
    // A store exactly as full as the array shows no thumb; one that holds
    // fewer occurrences than the array has elements (a store that could not
    // grow) has the thumb at the top: ((10 - 3) x 0 + (4 - 10) / 2) / (4 - 10) = 0.
    ASSERT_EQ(scrl_store_resize(array_, 10), 0);
    array_->first_shown = 1;
    fld_scroll_marks_update(field);
    EXPECT_EQ(array_->thumb, 255);
    array_->occurrences = 4;
    fld_scroll_marks_update(field);
    EXPECT_EQ(array_->thumb, 0);
    sm_flush();
    EXPECT_EQ(term_.char_at(3, 13), '#');
    EXPECT_EQ(term_.char_at(4, 13), '|');
}

// The thumb of a 10-element array in scroll-bar mode, by the size its store
// is given and which occurrence it shows first:
// ((elements - 3) x (first - 1) + (count - elements) / 2) / (count - elements),
// no thumb (255) when the count equals the elements. A store is never smaller
// than the array: asked for 5, it holds 10.
TEST_F(ScrollIndicatorTest, TheThumbPositionOfEachCase) {
    struct Case {
        const char* what;
        int occurrences, first_shown, thumb;
    };
    const Case cases[] = {
        {"40 from 11", 40, 11, 2},
        {"40 from 31, the end", 40, 31, 7},
        {"as many as elements", 10, 1, 255},
        {"5 asked, 10 held", 5, 1, 255},
    };
    FieldRecord* field = array_at(2, 10);
    array_->flags = SCROLL_BAR_MODE;
    scr_shift_init_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(scrl_store_resize(array_, c.occurrences), 0);
        array_->first_shown = c.first_shown;
        fld_scroll_marks_update(field);
        EXPECT_EQ(array_->thumb, c.thumb);
    }
}

// The same through a screen file and the field and scrolling entries: the
// store of a 10-element array holds at least 10 occurrences, so an array with
// 5 values has as many occurrences as elements and shows no thumb (the bar is
// filled); with 40 values and occurrence 11 shown first the thumb is at 2.
TEST_F(ScrollIndicatorTest, TheThumbOfAnArrayOpenedFromAFile) {
    struct Case {
        const char* what;
        int values, first_shown;
        const char* bar;  // column 13, lines 2 to 11
    };
    const Case cases[] = {
        {"5 values, as many occurrences as elements", 5, 1, "^########v"},
        {"40 values from 11", 40, 11, "^||#|||||v"},
        {"40 values from 31, the end", 40, 31, "^|||||||#v"},
    };
    std::vector<uint8_t> image =
        ScreenBuilder("t", 20, 40).field("a", 2, 5, 8).array(10).scrolling(100, 0, false, 0x01).bytes();
    image.resize(65520, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_d_form(image.data()), 0);
        for (int k = 1; k <= c.values; ++k) ASSERT_EQ(sm_o_putfield(1, k, "v"), 0);
        EXPECT_EQ(sm_num_occurs(1), c.values);
        EXPECT_EQ(sm_ascroll(1, c.first_shown), c.first_shown);
        sm_flush();
        std::string bar;
        for (int line = 2; line < 12; ++line) bar += term_.char_at(line, 13);
        EXPECT_EQ(bar, c.bar);
    }
    while (scr_current() != nullptr && scr_close_top(1) == 0) {
    }
}

TEST_F(ScrollIndicatorTest, AHorizontalArrayLeavesScrollBarMode) {
    ScreenRecord* s = show(ScreenBuilder("f", 20, 60).field("a", 3, 5, 8).array(3, 0, 10).build(), 0, 0);
    field_ = scr_field_of(s, 1);
    array_ = fld_scrolling_new(field_, 100, 0, 1);
    array_->flags = SCROLL_BAR_MODE;
    scr_shift_init_all();
    EXPECT_EQ(array_->flags & SCROLL_BAR_MODE, 0);
}

}  // namespace
