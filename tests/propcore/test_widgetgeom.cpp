// Widget properties of place and size: element and array geometry, shifting,
// scrolling, scales and grid columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/grid.h"
#include "interaction/wordwrap.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "sm_checks.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_prop.h"
#include "support/recordhooks.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ScreenBuilder;

namespace {

// A screen of arrays and scales (lines and columns from 0):
//   1-4    arr     text, 4 elements on lines 2-5, scrolling to 20, values 1..8
//   5      single  text of one element, length 6
//   6      radio   radio button of length 10
//   7-9    wrap    word-wrapped multi-line text of 3 lines
//   10-12  mtext   multi-line text, 3 lines, length 10
//   13     scale   horizontal scale with 2 decimal places
//   14-16  row     horizontal array of 3 elements of length 4, 2 apart
//   17     text2   single-line text of length 8
ScreenBuilder geometry_screen() {
    ScreenBuilder b("geometry", 24, 80);
    // Four elements are shown of at most 20 occurrences. The array sits on consecutive lines, as
    // array(4) names no step.
    b.field("arr", 2, 1, 6).array(4).scrolling(20);
    // Eight of the 20 possible occurrences get a value, which is the number that num_occurrences
    // reports.
    for (int k = 1; k <= 8; ++k) b.value(k, "v" + std::to_string(k));
    b.field("single", 8, 1, 6);
    b.field("radio", 9, 1, 10).widget(6);
    b.field("wrap", 10, 1, 20).widget(3).array(3).wordwrap();
    b.field("mtext", 14, 1, 10).widget(3).array(3);
    b.field("scale", 18, 1, 12).widget(10).scale(2);
    // The step is 0 lines and 6 columns, so the elements start at columns 1, 7 and 13. With length
    // 4 that leaves the 2 columns which "spacing" reports.
    b.field("row", 20, 1, 4).array(3, 0, 6);
    b.field("text2", 22, 1, 8).widget(2);
    return b;
}

// Each test starts on a freshly built geometry screen, so changes do not carry over between tests.
// Tests that need another layout replace it with use().
class WidgetGeometry : public CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        use(geometry_screen());
    }
};

TEST_F(WidgetGeometry, ElementGeometry) {
    struct Case {
        const char* what;
        const char* widget;
        const char* property;
        int want;
    };
    // The scale starts at column 1 counted from 0, which is 2 counted from 1, and its length is
    // 12, so it ends at 2 + 12 - 1 = 13. Spacing across is the gap between elements, 6 - 4 = 2,
    // but spacing down is the line step, 1.
    const Case cases[] = {
        {"radio button length less its box", "radio", "length", 6},
        {"start row", "single", "start_row", 9},
        {"start column", "single", "start_column", 2},
        {"array size", "arr", "array_size", 4},
        {"vertical spacing", "arr", "spacing", 1},
        {"horizontal spacing", "row", "spacing", 2},
        {"horizontal", "row", "horizontal", 1},
        {"vertical", "arr", "horizontal", 0},
        {"single element has no spacing", "single", "spacing", PR_E_PROP},
        {"single element has no direction", "single", "horizontal", PR_E_PROP},
        {"multi-line text rows", "mtext", "onscreen_rows", 3},
        {"text has no onscreen rows", "single", "onscreen_rows", PR_E_PROP},
        {"max data length", "single", "max_data_length", 6},
        {"scale end column", "scale", "end_column", 13},
        {"scale decimals", "scale", "decimal_places", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same return value carries results and error codes, so a property that does not apply
        // is checked like any other row.
        EXPECT_EQ(sm_prop_get_int(widget(c.widget), prop(c.property)), c.want);
    }
}

TEST_F(WidgetGeometry, ItemsOfAScrolledArray) {
    const ObjectId arr = widget("arr");
    // Occurrences 5 to 8 are now shown in elements 1 to 4, which decides the item results below.
    ASSERT_EQ(sm_prop_set_int(arr, prop("first_occurrence"), 5), 0);
    EXPECT_EQ(sm_prop_get_int(arr, prop("first_occurrence")), 5);
    // Occurrence 6 is shown in the second element, elements[1]. Its line counts from 0 in the
    // record, hence the + 1.
    const int second_line = screen()->elements[1]->line + 1;
    EXPECT_EQ(sm_prop_get_x_int(arr, 6, prop("start_row")), second_line);
    // Occurrence 2 is scrolled out of view and so has no row to report.
    EXPECT_EQ(sm_prop_get_x_int(arr, 2, prop("start_row")), PR_E_ITEM);
    // An id of the element kind counts items by element on the screen and not by occurrence. Item
    // 2 is the second line whatever is scrolled there, and item 5 is past the four elements.
    const ObjectId element = sm_prop_id_element(PR_CURSCREEN, "arr");
    ASSERT_GT(element, 0);
    EXPECT_EQ(sm_prop_get_x_int(element, 2, prop("start_row")), second_line);
    EXPECT_EQ(sm_prop_get_x_int(element, 5, prop("start_row")), PR_E_ITEM);
    // The last page of 20 occurrences shown four at a time starts at 17.
    EXPECT_EQ(sm_prop_set_int(arr, prop("first_occurrence"), 18), PR_E_RANGE);
    // Occurrences count from 1. The upper bound is 20 - 4 + 1 = 17.
    EXPECT_EQ(sm_prop_set_int(arr, prop("first_occurrence"), 0), PR_E_RANGE);
    // A field without scrolling lacks the property altogether, so the answer is not a range error.
    EXPECT_EQ(sm_prop_set_int(widget("single"), prop("first_occurrence"), 2), PR_E_PROP);
    // Only the position and length take an item.
    EXPECT_EQ(sm_prop_get_x_int(arr, 6, prop("array_size")), PR_E_ITEM);
}

TEST_F(WidgetGeometry, SettingGeometryChecksTheScreen) {
    struct Case {
        const char* what;
        const char* widget;
        const char* property;
        int value;
        int want;
        int reads;
    };
    // The rows run in order on one screen, and the last column is what the property reads
    // afterwards. After a refusal that is the earlier value: "single" stays at 12 when 25 is
    // refused. An array must fit whole: four rows from 22 would end at 25 on a screen of 24.
    const Case cases[] = {
        {"row on the screen", "single", "start_row", 12, 0, 12},
        {"row below the screen", "single", "start_row", 25, PR_E_RANGE, 12},
        {"array rows must fit", "arr", "start_row", 22, PR_E_RANGE, 3},
        {"column", "single", "start_column", 75, 0, 75},
        {"column past the edge", "single", "start_column", 76, PR_E_RANGE, 75},
        {"radio length in its own terms", "radio", "length", 8, 0, 8},
        {"array grows", "mtext", "onscreen_rows", 4, 0, 4},
        {"spacing", "row", "spacing", 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(widget(c.widget), prop(c.property), c.value), c.want);
        // Reads back after refusals too, so a set that fails halfway would show.
        EXPECT_EQ(sm_prop_get_int(widget(c.widget), prop(c.property)), c.reads);
    }
}

TEST_F(WidgetGeometry, MaximumOccurrences) {
    const ObjectId arr = widget("arr");
    EXPECT_EQ(sm_prop_get_int(arr, prop("max_occurrences")), 20);
    // 0 asks for no maximum, which then reads as the largest 32-bit int and not as 0.
    ASSERT_EQ(sm_prop_set_int(arr, prop("max_occurrences"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(arr, prop("max_occurrences")), 2147483647);
    // 3 is fewer than the four elements on the screen.
    EXPECT_EQ(sm_prop_set_int(arr, prop("max_occurrences"), 3), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_int(arr, prop("max_occurrences"), 50), 0);
    EXPECT_EQ(sm_prop_get_int(arr, prop("max_occurrences")), 50);
    // Without an array the elements are the maximum, and it cannot be set.
    EXPECT_EQ(sm_prop_get_int(widget("single"), prop("max_occurrences")), 1);
    // PR_E_NO_SET and not PR_E_PROP: the property can be read here, as the line above shows, but
    // not changed.
    EXPECT_EQ(sm_prop_set_int(widget("single"), prop("max_occurrences"), 5), PR_E_NO_SET);
    // Changing the maximum back and forth leaves the eight occurrences that hold values.
    EXPECT_EQ(sm_prop_get_int(arr, prop("num_occurrences")), 8);
}

TEST_F(WidgetGeometry, Scrolling) {
    // Word wrap depends on scrolling, so it cannot be turned off, and the error is one of its own.
    EXPECT_EQ(sm_prop_set_int(widget("wrap"), prop("scrolling"), 0), PR_E_WW_SCROLLING);
    EXPECT_EQ(sm_prop_get_int(widget("wrap"), prop("scrolling")), 1);
    const ObjectId mtext = widget("mtext");
    EXPECT_EQ(sm_prop_get_int(mtext, prop("scrolling")), 0);
    // The scrolling properties exist only while the widget scrolls; after the set below the same
    // property can be set and read.
    EXPECT_EQ(sm_prop_get_int(mtext, prop("scroll_increment")), PR_E_PROP);
    ost_test::ControlRecorder recorder;
    // Turning scrolling on brings the vertical scroll bar with it, and the presentation layer is
    // told once, with call 3336.
    ASSERT_EQ(sm_prop_set_int(mtext, prop("scrolling"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(mtext, prop("vert_scroll_bar")), 1);
    EXPECT_EQ(recorder.calls_of(3336).size(), 1u);
    struct Case {
        const char* property;
        int value;
        int want;
    };
    // The widget has three rows, so a step of 4 is more than one page and is refused. The scroll
    // bar can be taken away again while scrolling stays on.
    const Case cases[] = {
        {"scroll_increment", 2, 0}, {"scroll_increment", 4, PR_E_RANGE}, {"circular", 1, 0},
        {"vert_scroll_bar", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(sm_prop_set_int(mtext, prop(c.property), c.value), c.want);
        // Reads back the accepted values only, since the table holds no earlier value to compare
        // with after a refusal.
        if (c.want == 0) {
            EXPECT_EQ(sm_prop_get_int(mtext, prop(c.property)), c.value);
        }
    }
    ASSERT_EQ(sm_prop_set_int(mtext, prop("scrolling"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(mtext, prop("scrolling")), 0);
}

TEST_F(WidgetGeometry, MaxDataLengthTurnsTheScrollBar) {
    const ObjectId mtext = widget("mtext");
    ost_test::ControlRecorder recorder;
    // 40 characters in a widget of length 10 have to shift, so the horizontal bar comes on. Back
    // at 10 the data fits and the bar goes.
    ASSERT_EQ(sm_prop_set_int(mtext, prop("max_data_length"), 40), 0);
    EXPECT_EQ(sm_prop_get_int(mtext, prop("max_data_length")), 40);
    EXPECT_EQ(sm_prop_get_int(mtext, prop("hor_scroll_bar")), 1);
    ASSERT_EQ(sm_prop_set_int(mtext, prop("max_data_length"), 10), 0);
    EXPECT_EQ(sm_prop_get_int(mtext, prop("max_data_length")), 10);
    const std::vector<ost_test::ControlCall> bars = recorder.calls_of(3337);
    // One call for each change, first on and then off. The size is checked with ASSERT because the
    // next lines index the vector.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].value, 1);
    EXPECT_EQ(bars[1].value, 0);
    // A field that does not shift has no shifting properties.
    EXPECT_EQ(sm_prop_get_int(mtext, prop("shift_increment")), PR_E_PROP);
}

TEST_F(WidgetGeometry, ShiftingProperties) {
    const ObjectId single = widget("single");
    // Makes the field shift: 20 characters of data in a length of 6. The properties below need
    // that.
    ASSERT_EQ(sm_prop_set_int(single, prop("max_data_length"), 20), 0);
    ASSERT_EQ(sm_prop_set_int(single, prop("shift_increment"), 3), 0);
    EXPECT_EQ(sm_prop_get_int(single, prop("shift_increment")), 3);
    // The step may not exceed the length of the field, 6.
    EXPECT_EQ(sm_prop_set_int(single, prop("shift_increment"), 7), PR_E_RANGE);
    // The greatest offset is 20 - 6 = 14, at which the last six characters are in view, so 15 is
    // refused below.
    ASSERT_EQ(sm_prop_set_int(single, prop("current_offset"), 14), 0);
    EXPECT_EQ(sm_prop_get_int(single, prop("current_offset")), 14);
    EXPECT_EQ(sm_prop_set_int(single, prop("current_offset"), 15), PR_E_RANGE);
}

TEST_F(WidgetGeometry, CursorOffsetOfAWordWrappedText) {
    // A text of several lines in the word-wrapped widget of length 20.
    FieldRecord* field = scr_field_of(screen(), 7);
    WrapBuffer* buffer = ww_buffer_of(field);
    ASSERT_NE(buffer, nullptr);
    std::string text = "the quick brown fox jumps over the lazy dog";
    ww_store_call(buffer, WRAP_INSERT, text.data(), static_cast<int>(text.size()), 0);
    // The text must be divided into lines before the start of the second one can be asked for.
    ww_reflow_all(buffer);
    const int second = ww_line_offset(buffer, 2);
    ASSERT_GT(second, 0);
    const ObjectId wrap = widget("wrap");
    struct Case {
        const char* what;
        int field;   // where the cursor goes
        int column;  // and its column
        int want;
    };
    // The order of the rows matters. The wanted offset on a later line is that line's start plus
    // the cursor column. The last row expects 3 because the row before it left the cursor at
    // column 3 of the text, not because of column 2 in "single".
    const Case cases[] = {
        {"first line", 7, 4, 4},
        {"second line, first column", 8, 0, second},
        {"second line", 8, 3, second + 3},
        // Elsewhere on the screen: the column kept for the text, on its first line.
        {"another field", 5, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_off_gofield(c.field, c.column), 0);
        EXPECT_EQ(sm_prop_get_int(wrap, prop("cursor_offset")), c.want);
    }
    // A text that does not wrap still answers its column plus the shift.
    const ObjectId single = widget("single");
    // Longer data comes first, since a field that cannot shift would not take the offset of 5
    // below. The answer is then 2 + 5 = 7.
    ASSERT_EQ(sm_prop_set_int(single, prop("max_data_length"), 20), 0);
    ASSERT_EQ(sm_off_gofield(5, 2), 0);
    ASSERT_EQ(sm_prop_set_int(single, prop("current_offset"), 5), 0);
    EXPECT_EQ(sm_prop_get_int(single, prop("cursor_offset")), 7);
}

TEST_F(WidgetGeometry, ScaleLimits) {
    const ObjectId scale = widget("scale");
    struct Case {
        const char* what;
        const char* property;
        const char* value;
        int want;
        const char* stored;
    };
    // The rows build on each other. The maximum is 2.50 by the time the minimum is tried, so 3 is
    // refused and -1 accepted. Where nothing is wanted as stored, the text is not read.
    const Case cases[] = {
        {"three significant decimals", "maximum_value", "1.234", PR_E_PROP_VAL, nullptr},
        {"one decimal, padded", "maximum_value", "1.5", 0, "1.50"},
        {"trailing zeros are not significant", "maximum_value", "2.500", 0, "2.50"},
        {"not a number", "minimum_value", "1x", PR_E_PROP_VAL, nullptr},
        {"an empty maximum is no number", "maximum_value", "", PR_E_PROP_VAL, "2.50"},
        {"a sign alone", "maximum_value", "-", PR_E_PROP_VAL, "2.50"},
        {"a point alone", "maximum_value", ".", PR_E_PROP_VAL, "2.50"},
        {"minimum above the maximum", "minimum_value", "3", PR_E_RANGE, nullptr},
        {"minimum", "minimum_value", "-1", 0, "-1.00"},
        {"colon reference kept", "minimum_value", ":lower", 0, ":lower"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_str(scale, prop(c.property), c.value), c.want);
        if (c.stored != nullptr) {
            // For the refused values this shows that the earlier maximum is kept.
            EXPECT_STREQ(sm_prop_get_str(scale, prop(c.property)), c.stored);
        }
    }
    // With one decimal fewer the stored limit is written anew: "2.50" becomes "2.5".
    ASSERT_EQ(sm_prop_set_int(scale, prop("decimal_places"), 1), 0);
    EXPECT_STREQ(sm_prop_get_str(scale, prop("maximum_value")), "2.5");
    EXPECT_EQ(sm_prop_get_x_int(scale, 1, prop("start_row")), PR_E_ITEM);
}

// A grid of two columns and another screen with a grid of its own.
TEST_F(WidgetGeometry, GridColumns) {
    ScreenBuilder other("other", 24, 80);
    other.field("x", 2, 2, 5).widget(2).grid(1, 1, 8, 40).grid_columns({1});
    // The record of the first screen is kept, because its grid has to be found before the second
    // screen takes its place.
    ScreenRecord* first = use(other);
    ObjectId other_grid = 0;
    // A grid is a box with BOX_GRID set. The box list of the screen is walked to find it, and its
    // id is made from the box pointer.
    for (BoxObject* box = first->boxes; box != nullptr; box = box->next) {
        if (box->flags & BOX_GRID) other_grid = pr_id_of(0, OBJ_KIND_BOX, box);
    }
    ASSERT_GT(other_grid, 0);

    ScreenBuilder b("grids", 24, 80);
    b.field("c1", 2, 2, 6).widget(2).field("c2", 2, 10, 6).widget(2).field("loose", 12, 2, 6).widget(2);
    b.grid(1, 1, 8, 40).grid_columns({1, 2});
    use(b);
    const ObjectId c1 = widget("c1"), c2 = widget("c2"), loose = widget("loose");
    EXPECT_EQ(sm_prop_get_int(c2, prop("grid_column")), 2);
    // Moving c2 to the front pushes c1 from column 1 to column 2.
    ASSERT_EQ(sm_prop_set_int(c2, prop("grid_column"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(c1, prop("grid_column")), 2);
    // The grid has two columns, so there is no third place to move to.
    EXPECT_EQ(sm_prop_set_int(c2, prop("grid_column"), 3), PR_E_RANGE);
    // Outside a grid the answer is 0, not an error.
    EXPECT_EQ(sm_prop_get_int(loose, prop("grid")), 0);
    // The target must be a grid on the same screen. A grid of another screen and an object that is
    // no grid are refused with different codes.
    EXPECT_EQ(sm_prop_set_int(loose, prop("grid"), static_cast<int>(other_grid)), PR_E_BEYOND_SCREEN);
    EXPECT_EQ(sm_prop_set_int(loose, prop("grid"), static_cast<int>(c1)), PR_E_OBJ_TYPE);
    const ObjectId grid = sm_prop_get_int(c1, prop("grid"));
    ASSERT_GT(grid, 0);
    ASSERT_EQ(sm_prop_set_int(loose, prop("grid"), static_cast<int>(grid)), 0);
    // A widget that joins is put after the existing columns, so it becomes the third.
    EXPECT_EQ(sm_prop_get_int(loose, prop("grid_column")), 3);

    // Headings.
    ASSERT_EQ(sm_prop_set_int(c1, prop("column_click_action"), 10), 0);
    ASSERT_EQ(sm_prop_set_str(c1, prop("column_click_func"), "sort_it"), 0);
    EXPECT_STREQ(sm_prop_get_str(c1, prop("column_click_func")), "sort_it");
    // Leaving action 10 drops the function: the attribute is gone from the record, and the
    // property no longer applies.
    ASSERT_EQ(sm_prop_set_int(c1, prop("column_click_action"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(c1, prop("column_click_action")), 1);
    EXPECT_EQ(record(obj_of(c1), 110), "<none>");
    EXPECT_EQ(sm_prop_get_int(c1, prop("column_click_func")), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(c1, prop("column_click_action"), 2), PR_E_RANGE);
    // A column without the attribute reads as having its arrow hidden, so 1 is the default here
    // and not a value set earlier.
    EXPECT_EQ(sm_prop_get_int(c1, prop("column_arrow_hidden")), 1);
    EXPECT_EQ(sm_prop_get_int(c1, prop("column_arrow_direction")), 0);
    ASSERT_EQ(sm_prop_set_int(c1, prop("column_arrow_hidden"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(c1, prop("column_arrow_hidden")), 0);
    ASSERT_EQ(sm_prop_set_int(c1, prop("column_arrow_direction"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(c1, prop("column_arrow_direction")), 1);
    ASSERT_EQ(sm_prop_set_str(c1, prop("column_title"), "First"), 0);
    EXPECT_STREQ(sm_prop_get_str(c1, prop("column_title")), "First");
    // Sorting.
    struct Sort {
        int value;
        int want;
        int reads;
    };
    // Taken in order: 3 is refused and the order stays at 10 from the row before.
    const Sort sorts[] = {{4, 0, 4}, {1, 0, 1}, {10, 0, 10}, {3, PR_E_RANGE, 10}, {2, 0, 2}};
    for (const Sort& s : sorts) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(sm_prop_set_int(c1, prop("sort_order"), s.value), s.want);
        EXPECT_EQ(sm_prop_get_int(c1, prop("sort_order")), s.reads);
    }
    // A stored order of no known kind is out of range.
    for (const uint8_t unknown : {0, 5}) {
        SCOPED_TRACE(unknown);
        ASSERT_EQ(edit_put(&static_cast<FieldRecord*>(obj_of(c1))->header.ext, 114, &unknown, 1), 0);
        EXPECT_EQ(sm_prop_get_int(c1, prop("sort_order")), PR_E_RANGE);
    }
}

// ---- Geometry of an array that has scrolled ------------------------------------------------

// A list box of 4 rows and a grid of two 4-row columns, each holding 12
// occurrences, shown from occurrence `first`.
//   1-4    lst   list box on lines 14-17 (0-based 13-16), column 51, length 8
//   5-8    c1    grid column (single-line text)
//   9-12   c2    grid column            grid box on lines 1-7, columns 0-40
ScreenBuilder scrolled_screen() {
    ScreenBuilder b("scrolled", 24, 80);
    // Fields are numbered in the order they are added, and an array takes one number for each
    // element: c1 has 1 to 4 and c2 starts at 5. These first numbers are what grid_columns is
    // given below.
    b.field("c1", 2, 1, 6).widget(2).array(4).scrolling(20).field("c2", 2, 8, 6).widget(2).array(4).scrolling(20);
    b.grid(1, 0, 7, 40).grid_columns({1, 5});
    b.field("lst", 13, 50, 8).widget(9).array(4).scrolling(20);
    return b;
}

// Finds the first grid box of a screen. The result is 0 when there is none, which no valid id
// equals, so callers check for a positive id.
ObjectId grid_box_of(ScreenRecord* s) {
    for (BoxObject* box = s->boxes; box != nullptr; box = box->next)
        if ((box->flags & BOX_GRID) != 0) return pr_id_of(0, OBJ_KIND_BOX, box);
    return 0;
}

TEST_F(WidgetGeometry, AScrolledArrayChangesItsGeometryAsAnUnscrolledOne) {
    struct Case {
        const char* what;
        const char* widget;
        const char* property;
        int value;
    };
    const Case cases[] = {
        {"list start row", "lst", "start_row", 17},
        {"list start column", "lst", "start_column", 60},
        {"list length", "lst", "length", 12},
        {"grid column length", "c1", "length", 10},
    };
    // 1 leaves the array unscrolled as the comparison; with 4, elements 1 to 4 show occurrences 4
    // to 7.
    for (const int first : {1, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", shown from occurrence " + std::to_string(first));
            // Every case starts on a new screen, so that a geometry change of one case does not
            // affect the next.
            use(scrolled_screen());
            for (const char* name : {"lst", "c1", "c2"})
                for (int k = 1; k <= 12; ++k) ASSERT_EQ(sm_i_putfield(name, k, std::to_string(k).c_str()), 0);
            // Scrolling comes after the values are stored and before the change, so the change
            // meets an array that is already scrolled.
            ASSERT_EQ(sm_prop_set_int(widget(c.widget), prop("first_occurrence"), first), 0);
            EXPECT_EQ(sm_prop_set_int(widget(c.widget), prop(c.property), c.value), 0);
            EXPECT_EQ(sm_prop_get_int(widget(c.widget), prop(c.property)), c.value);
            // The array must keep its place and not jump back to the first occurrence.
            EXPECT_EQ(sm_prop_get_int(widget(c.widget), prop("first_occurrence")), first);
            char text[16] = "";
            // Occurrence 12 is off the screen for both starting points, so this looks at data that
            // the shown elements do not hold.
            ASSERT_GE(sm_i_getfield(text, c.widget, 12), 0);
            EXPECT_STREQ(text, "12") << "the occurrences stay";
        }
    }
}

TEST_F(WidgetGeometry, AScrolledGridTakesACopiedColumnAndMovesWithItsBox) {
    for (const int first : {1, 4}) {
        SCOPED_TRACE(first);
        ScreenRecord* s = use(scrolled_screen());
        const ObjectId grid = grid_box_of(s);
        ASSERT_GT(grid, 0);
        // Only c1 is scrolled, yet every column is checked against `first` at the end: the columns
        // of a grid scroll together, and copies take the same position.
        ASSERT_EQ(sm_prop_set_int(widget("c1"), prop("first_occurrence"), first), 0);
        // A grid column has no place of its own to ask for: its first
        // element is read from the record.
        auto place = [](ObjectId member) {
            const ElementRecord& e = static_cast<FieldRecord*>(obj_of(member))->elements[0];
            return std::make_pair(static_cast<int>(e.line), static_cast<int>(e.column));
        };
        // c2 serves as the reference place. The checks below hold all four columns to it, since
        // they share one origin.
        const auto [row, column] = place(widget("c2"));

        // A copy onto the grid and one onto the screen, which joins the grid
        // of its template.
        const ObjectId copy = sm_obj_copy_id(grid, widget("c1"));
        ASSERT_GT(copy, 0) << "the copy is made";
        EXPECT_EQ(sm_prop_get_int(copy, prop("grid_column")), 3);
        // The target is the screen, but the copy of a grid column still ends up in the grid, as
        // column 4.
        const ObjectId second = sm_obj_copy_id(screen_id(), widget("c2"));
        ASSERT_GT(second, 0) << "the copy is made";
        EXPECT_EQ(sm_prop_get_int(second, prop("grid_column")), 4);

        ASSERT_EQ(sm_prop_set_int(grid, prop("start_row"), 11), 0);
        ASSERT_EQ(sm_prop_set_int(grid, prop("start_column"), 6), 0);
        for (const ObjectId member : {widget("c1"), widget("c2"), copy, second}) {
            EXPECT_EQ(place(member), std::make_pair(row + 9, column + 5)) << "the columns go with the box";
            EXPECT_EQ(sm_prop_get_int(member, prop("first_occurrence")), first);
        }
    }
}

TEST_F(WidgetGeometry, ZelSetsTheMaximum) {
    // The script language reaches the same properties with an arrow, both as the target of an
    // assignment and inside an expression.
    ASSERT_EQ(zel("arr->max_occurrences = 50"), 0);
    EXPECT_EQ(sm_prop_get_int(widget("arr"), prop("max_occurrences")), 50);
    ASSERT_EQ(zel("single = arr->max_occurrences + 1"), 0);
    EXPECT_EQ(field_text("single"), "51");
}

}  // namespace

namespace {

// Gives the start columns of `count` elements from field number `first`, counted from 0 as the
// records hold them, so they are one less than start_column.
std::vector<int> element_columns(ScreenRecord* s, int first, int count) {
    std::vector<int> columns;
    for (int k = 0; k < count; ++k) columns.push_back(scr_element_of(s, first + k)->column);
    return columns;
}

TEST_F(WidgetGeometry, ALongerLengthRelaysAHorizontalArray) {
    // Three elements of 4 two apart at columns 1, 7 and 13 would overlap at
    // length 10: they stand at a pitch of 10.
    const ObjectId row = widget("row");
    // 79 / 3 gives 26 as a whole number. Three elements of 27 would need 81 columns where only 79
    // are left from column 1.
    EXPECT_EQ(sm_prop_set_int(row, prop("length"), 27), PR_E_RANGE) << "(80 - 1) / 3 at most";
    ASSERT_EQ(sm_prop_set_int(row, prop("length"), 10), 0);
    EXPECT_EQ(sm_prop_get_int(row, prop("length")), 10);
    EXPECT_EQ(element_columns(screen(), 14, 3), (std::vector<int>{1, 11, 21}));
}

// Turning an array keeps its first element and lays the others out anew, so what counts is whether
// the new direction has room.
TEST_F(WidgetGeometry, TurningAnArray) {
    // The horizontal row on line 20 has no room below for three lines two apart.
    EXPECT_EQ(sm_prop_set_int(widget("row"), prop("horizontal"), 0), PR_E_BEYOND_SCREEN);
    // The refused turn leaves the array horizontal.
    EXPECT_EQ(sm_prop_get_int(widget("row"), prop("horizontal")), 1);
    const ObjectId arr = widget("arr");
    ASSERT_EQ(sm_prop_set_int(arr, prop("horizontal"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(arr, prop("horizontal")), 1);
    // The spacing keeps its number but changes its meaning from a line step to a gap. With length
    // 6 and a gap of 1 the pitch is 7, which gives columns 1, 8, 15 and 22 below.
    EXPECT_EQ(sm_prop_get_int(arr, prop("spacing")), 1);
    EXPECT_EQ(element_columns(screen(), 1, 4), (std::vector<int>{1, 8, 15, 22}));
}

TEST_F(WidgetGeometry, ScaleGeometry) {
    // The horizontal scale of length 12 at line 18, column 1.
    const ObjectId scale = widget("scale");
    struct Case {
        const char* property;
        int value;
        int want;
    };
    // In order on one scale of length 12. It can start at 69 at the latest, as 69 + 12 - 1 = 80.
    // From there an end at 68 lies before the start and one at 81 is past the screen. A horizontal
    // scale takes no end_row.
    const Case cases[] = {
        {"start_column", 70, PR_E_RANGE}, {"start_column", 69, 0},  {"end_column", 68, PR_E_RANGE},
        {"end_column", 81, PR_E_RANGE},   {"end_column", 80, 0},    {"start_row", 25, PR_E_RANGE},
        {"start_row", 24, 0},             {"end_row", 30, PR_E_PROP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
        EXPECT_EQ(sm_prop_set_int(scale, prop(c.property), c.value), c.want);
        if (c.want == 0) {
            EXPECT_EQ(sm_prop_get_int(scale, prop(c.property)), c.value);
        }
    }
}

TEST_F(WidgetGeometry, ChangesThePresentationLayerDraws) {
    ost_test::ControlRecorder recorder;
    const ObjectId single = widget("single");
    ASSERT_EQ(sm_prop_set_int(single, prop("max_data_length"), 20), 0);
    ASSERT_EQ(sm_prop_set_int(single, prop("current_offset"), 4), 0);
    // The offset is sent on once with its new value; raising the data length before it makes no
    // such call.
    const std::vector<ost_test::ControlCall> offsets = recorder.calls_of(1798);
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].value, 4);
    ASSERT_EQ(sm_prop_set_int(single, prop("hor_scroll_bar"), 1), 0);
    // There is just this one call, so the longer data did not turn the bar on by itself as it does
    // for the multi-line text.
    ASSERT_EQ(recorder.calls_of(3337).size(), 1u);
    EXPECT_EQ(recorder.calls_of(3337)[0].value, 1);
    EXPECT_EQ(sm_prop_get_int(single, prop("hor_scroll_bar")), 1);
    ASSERT_EQ(sm_prop_set_int(widget("scale"), prop("decimal_places"), 1), 0);
    ASSERT_EQ(recorder.calls_of(1805).size(), 1u);
    EXPECT_EQ(recorder.calls_of(1805)[0].value, 1);
}

TEST_F(WidgetGeometry, SizeToContents) {
    ost_test::ControlRecorder recorder;
    const ObjectId radio = widget("radio");
    // The attributes are read and set on the object header directly, because the kept width has no
    // property in this test.
    auto* header = static_cast<ScreenObject*>(obj_of(radio));
    ASSERT_EQ(sm_prop_set_int(radio, prop("size_to_contents"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(radio, prop("size_to_contents")), 1);
    ASSERT_EQ(recorder.calls_of(3081).size(), 1u);
    EXPECT_EQ(recorder.calls_of(3081)[0].value, 0);
    // A new length ends it and drops the width the presentation layer keeps.
    ASSERT_EQ(addin_attr_set(header, 14, 0, "120"), 0);
    ASSERT_EQ(sm_prop_set_int(radio, prop("length"), 5), 0);
    EXPECT_EQ(sm_prop_get_int(radio, prop("size_to_contents")), 0);
    EXPECT_EQ(addin_attr_text(header, 14), nullptr);
    ASSERT_EQ(recorder.calls_of(3081).size(), 2u);
    EXPECT_EQ(recorder.calls_of(3081)[1].value, 14);
    // A widget showing a picture keeps its size.
    ASSERT_EQ(addin_attr_set(header, 28, 0, "logo.bmp"), 0);
    ASSERT_EQ(sm_prop_set_int(radio, prop("size_to_contents"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(radio, prop("size_to_contents")), 0);
}

// A grid column copied onto another screen stands where its template's cells
// are shown, not at the grid's origin, where every column of the grid starts.
TEST_F(WidgetGeometry, AGridColumnCopiedElsewhereStartsAtItsCell) {
    // c2 is the second column, so its cell is shown away from the grid's left edge; with the first
    // column the test would say less.
    ScreenRecord* s = use(scrolled_screen());
    const ObjectId c2 = widget("c2");
    const ElementRecord* cell = &static_cast<FieldRecord*>(obj_of(c2))->elements[0];
    const int origin = cell->column;
    // The column in the record is the grid's origin. This call works out where the cell really
    // appears, and the copy is held to that.
    const int shown = gw_cell_column_to_screen(cell, 0);
    // Makes sure the two places differ, as the check at the end could not tell them apart
    // otherwise.
    ASSERT_NE(shown, origin);
    ASSERT_EQ(static_cast<FieldRecord*>(obj_of(widget("c1")))->elements[0].column, origin);
    ASSERT_NE(s, nullptr);
    use(ScreenBuilder("plain", 24, 80).field("x", 20, 1, 4));
    // screen_id() now names "plain", while c2 is still the column on the earlier screen. "plain"
    // has no grid, so the copy becomes an ordinary field with a place of its own.
    const ObjectId copy = sm_obj_copy_id(screen_id(), c2);
    ASSERT_GT(copy, 0);
    const FieldRecord* field = static_cast<FieldRecord*>(obj_of(copy));
    EXPECT_EQ(field->elements[0].column, shown);
    // The line needs no such conversion: the copy takes it from the record as it is.
    EXPECT_EQ(field->elements[0].line, cell->line);
}

}  // namespace

namespace {

// One step of a walk through the widget properties: a get ('g'), an item get
// ('x'), a set ('s'), an item set ('y'), a text get ('G') or a text set ('S'),
// with the result it must give (for gets of a value, the value).
struct GeometryStep {
    // `item` counts for 'x' and 'y', `value` for 's' and 'y', and `text` for 'S'. `want` is the
    // value read or the code returned. For 'G' it is the error, and it is looked at only when
    // `want_text` is null.
    const char* what;
    const char* widget;
    char op;
    const char* property;
    int item;
    int value;
    const char* text;
    int want;
    const char* want_text;
};

// The count is global because the hook is a plain function pointer that cannot carry state. A test
// sets it to 0 before use.
int geometry_events = 0;
// Counts the geometry events and passes over the others. With the answer -1 the change goes ahead:
// the accepted sets in the test below return 0.
int count_geometry_events(int event, int, void*) {
    if (event == PR_EVENT_GEOMETRY) ++geometry_events;
    return -1;
}

}  // namespace

// The edges of each property's range, the properties that do not apply to a
// kind of widget, and what a set leaves behind, taken in turn on one screen.
TEST_F(WidgetGeometry, RangesAndKindsStepByStep) {
    const GeometryStep steps[] = {
        {"an item is read, never set", "arr", 'y', "start_row", 2, 5, nullptr, PR_E_ITEM, nullptr},
        {"a scale takes no item", "scale", 'x', "start_row", 1, 0, nullptr, PR_E_ITEM, nullptr},
        {"word wrap of equal lengths has no data length", "wrap", 'g', "max_data_length", 0, 0, nullptr,
         PR_E_PROP, nullptr},
        {"data length above 255", "single", 's', "max_data_length", 0, 256, nullptr, PR_E_RANGE, nullptr},
        {"data length 0", "single", 's', "max_data_length", 0, 0, nullptr, PR_E_RANGE, nullptr},
        {"vertical spacing past the screen", "arr", 's', "spacing", 0, 8, nullptr, PR_E_RANGE, nullptr},
        {"vertical spacing 0", "arr", 's', "spacing", 0, 0, nullptr, PR_E_RANGE, nullptr},
        {"vertical spacing at the bound", "arr", 's', "spacing", 0, 7, nullptr, 0, nullptr},
        {"spacing reads back", "arr", 'g', "spacing", 0, 0, nullptr, 7, nullptr},
        {"spacing back to 1", "arr", 's', "spacing", 0, 1, nullptr, 0, nullptr},
        {"more elements than lines", "arr", 's', "array_size", 0, 23, nullptr, PR_E_RANGE, nullptr},
        {"length past the screen", "arr", 's', "length", 0, 80, nullptr, PR_E_RANGE, nullptr},
        {"horizontal array length by its elements", "row", 's', "length", 0, 27, nullptr, PR_E_RANGE,
         nullptr},
        {"turning upright past the bottom", "row", 's', "horizontal", 0, 0, nullptr, PR_E_BEYOND_SCREEN,
         nullptr},
        {"step above the elements", "arr", 's', "scroll_increment", 0, 5, nullptr, PR_E_RANGE, nullptr},
        {"word-wrapped array is never circular", "wrap", 's', "circular", 0, 1, nullptr, PR_E_NO_SET,
         nullptr},
        {"word-wrapped array has no scroll function", "wrap", 'G', "alt_scroll_func", 0, 0, nullptr, PR_E_PROP,
         nullptr},
        {"cursor offset is read-only", "single", 's', "cursor_offset", 0, 3, nullptr, PR_E_NO_SET, nullptr},
        {"occurrences in use are read-only", "arr", 's', "num_occurrences", 0, 3, nullptr, PR_E_NO_SET,
         nullptr},
        {"a horizontal scale has no end row", "scale", 'g', "end_row", 0, 0, nullptr, PR_E_PROP, nullptr},
        {"end column past the screen", "scale", 's', "end_column", 0, 81, nullptr, PR_E_RANGE, nullptr},
        {"decimals above 9", "scale", 's', "decimal_places", 0, 10, nullptr, PR_E_RANGE, nullptr},
        {"maximum not a number", "scale", 'S', "maximum_value", 0, 0, "abc", PR_E_PROP_VAL, nullptr},
        {"maximum of a point alone", "scale", 'S', "maximum_value", 0, 0, ".", PR_E_PROP_VAL, nullptr},
        {"maximum with too many decimals", "scale", 'S', "maximum_value", 0, 0, "1.234", PR_E_PROP_VAL,
         nullptr},
        {"maximum padded to the decimals", "scale", 'S', "maximum_value", 0, 0, "50.5", 0, nullptr},
        {"maximum reads padded", "scale", 'G', "maximum_value", 0, 0, nullptr, 0, "50.50"},
        {"minimum not below the maximum", "scale", 'S', "minimum_value", 0, 0, "60", PR_E_RANGE, nullptr},
        {"minimum gets its point", "scale", 'S', "minimum_value", 0, 0, "-5", 0, nullptr},
        {"minimum reads with its decimals", "scale", 'G', "minimum_value", 0, 0, nullptr, 0, "-5.00"},
        {"more decimals", "scale", 's', "decimal_places", 0, 3, nullptr, 0, nullptr},
        {"maximum follows the decimals", "scale", 'G', "maximum_value", 0, 0, nullptr, 0, "50.500"},
        {"a colon reference is kept as it is", "scale", 'S', "maximum_value", 0, 0, ":top", 0, nullptr},
        {"the reference reads back", "scale", 'G', "maximum_value", 0, 0, nullptr, 0, ":top"},
        {"a radio button is no grid column", "radio", 'g', "grid", 0, 0, nullptr, 0, nullptr},
        {"a radio button cannot join a grid", "radio", 's', "grid", 0, 0, nullptr, PR_E_NO_SET, nullptr},
        {"a radio button has no column title", "radio", 'G', "column_title", 0, 0, nullptr, PR_E_PROP, nullptr},
        {"no grid column outside a grid", "single", 'g', "grid_column", 0, 0, nullptr, PR_E_PROP, nullptr},
        {"click action 5", "text2", 's', "column_click_action", 0, 5, nullptr, PR_E_RANGE, nullptr},
        {"arrow hidden without the attribute", "text2", 'g', "column_arrow_hidden", 0, 0, nullptr, 1,
         nullptr},
        {"arrow direction without the attribute", "text2", 'g', "column_arrow_direction", 0, 0, nullptr, 0,
         nullptr},
        {"sort order without the attribute", "text2", 'g', "sort_order", 0, 0, nullptr, 2, nullptr},
        {"sort order 3", "text2", 's', "sort_order", 0, 3, nullptr, PR_E_RANGE, nullptr},
        {"no sort order on word wrap", "wrap", 'g', "sort_order", 0, 0, nullptr, PR_E_PROP, nullptr},
        {"no sort function unless custom", "text2", 'G', "sort_order_func", 0, 0, nullptr, PR_E_PROP, nullptr},
        {"custom sort order", "text2", 's', "sort_order", 0, 10, nullptr, 0, nullptr},
        {"sort function named", "text2", 'S', "sort_order_func", 0, 0, "by_size", 0, nullptr},
        {"the name reads back", "text2", 'G', "sort_order_func", 0, 0, nullptr, 0, "by_size"},
        {"numeric order drops the function", "text2", 's', "sort_order", 0, 4, nullptr, 0, nullptr},
        {"numeric reads back", "text2", 'g', "sort_order", 0, 0, nullptr, 4, nullptr},
        {"the function went with custom", "text2", 'G', "sort_order_func", 0, 0, nullptr, PR_E_PROP, nullptr},
    };
    for (const GeometryStep& s : steps) {
        SCOPED_TRACE(s.what);
        // Looked up again for each step, so that no step relies on an id taken before an earlier
        // change.
        const ObjectId id = widget(s.widget);
        const int property = prop(s.property);
        switch (s.op) {
        case 'g': EXPECT_EQ(sm_prop_get_int(id, property), s.want); break;
        case 'x': EXPECT_EQ(sm_prop_get_x_int(id, s.item, property), s.want); break;
        case 's': EXPECT_EQ(sm_prop_set_int(id, property, s.value), s.want); break;
        case 'y': EXPECT_EQ(sm_prop_set_x_int(id, s.item, property, s.value), s.want); break;
        case 'S': EXPECT_EQ(sm_prop_set_str(id, property, s.text), s.want); break;
        case 'G': {
            const char* got = sm_prop_get_str(id, property);
            // For a text, null in the table means that the get must fail.
            if (s.want_text == nullptr) {
                // No text: the error is the one wanted.
                EXPECT_EQ(got, nullptr);
                // A text get can return only null on failure, so the reason is asked for right
                // after it, before another property call can replace it.
                EXPECT_EQ(sm_prop_error(), s.want);
            } else {
                ASSERT_NE(got, nullptr);
                EXPECT_STREQ(got, s.want_text);
            }
            break;
        }
        // An unknown letter in the table fails the test instead of passing over the step.
        default: FAIL() << s.op;
        }
    }
}

// Before a geometry property changes, the application property hook hears of
// it; a refused value does not reach it.
TEST_F(WidgetGeometry, TheApplicationHearsOfGeometryChanges) {
    auto& hooks = pr_service_hooks();
    // The hook in place is kept and put back before the final check. The checks in between do not
    // leave the function, so the restore is reached.
    auto* before = hooks.app_property;
    hooks.app_property = count_geometry_events;
    geometry_events = 0;
    EXPECT_EQ(sm_prop_set_int(widget("single"), prop("start_row"), 12), 0);
    EXPECT_EQ(sm_prop_set_int(widget("single"), prop("start_row"), 25), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(widget("single"), prop("length"), 8), 0);
    hooks.app_property = before;
    // Two for three sets: row 12 and length 8 are heard, while row 25 is refused before the hook
    // is called.
    EXPECT_EQ(geometry_events, 2);
}

// What one property's change does to another: the length turns off sizing to
// the contents, an array turned on its side keeps its spacing, rows of 0 are
// one row, and the bounds of an array's first element by its direction.
TEST_F(WidgetGeometry, ChangesSeenThroughOtherProperties) {
    // The bounds follow from the extent of the whole array. "arr" with four lines can start at row
    // 21 and end at 24. "row" spans 4 + 6 + 6 = 16 columns, so it can start at 65 and end at 80.
    // The step back to row 3 also sets the row that element 3 must report once the array lies on
    // its side.
    const GeometryStep steps[] = {
        {"sizing to the contents", "radio", 's', "size_to_contents", 0, 1, nullptr, 0, nullptr},
        {"reads on", "radio", 'g', "size_to_contents", 0, 0, nullptr, 1, nullptr},
        {"a length", "radio", 's', "length", 0, 7, nullptr, 0, nullptr},
        {"turns it off", "radio", 'g', "size_to_contents", 0, 0, nullptr, 0, nullptr},
        {"no rows are one row", "mtext", 's', "onscreen_rows", 0, 0, nullptr, 0, nullptr},
        {"one row", "mtext", 'g', "onscreen_rows", 0, 0, nullptr, 1, nullptr},
        {"the last row a vertical array can start on", "arr", 's', "start_row", 0, 21, nullptr, 0, nullptr},
        {"one further down", "arr", 's', "start_row", 0, 22, nullptr, PR_E_RANGE, nullptr},
        {"back up", "arr", 's', "start_row", 0, 3, nullptr, 0, nullptr},
        {"the last column a horizontal array can start on", "row", 's', "start_column", 0, 65, nullptr, 0,
         nullptr},
        {"one further right", "row", 's', "start_column", 0, 66, nullptr, PR_E_RANGE, nullptr},
        {"an array laid on its side", "arr", 's', "horizontal", 0, 1, nullptr, 0, nullptr},
        {"lies on one line", "arr", 'g', "horizontal", 0, 0, nullptr, 1, nullptr},
        {"its elements one column apart", "arr", 'g', "spacing", 0, 0, nullptr, 1, nullptr},
        {"and at the same row", "arr", 'x', "start_row", 3, 0, nullptr, 3, nullptr},
        {"an alternative scroll function", "arr", 'S', "alt_scroll_func", 0, 0, "my_scroller", 0, nullptr},
        {"reads back", "arr", 'G', "alt_scroll_func", 0, 0, nullptr, 0, "my_scroller"},
    };
    for (const GeometryStep& s : steps) {
        SCOPED_TRACE(s.what);
        const ObjectId id = widget(s.widget);
        const int property = prop(s.property);
        // Handles the letters this table uses. An item set has no case here and would fail as
        // unknown.
        switch (s.op) {
        case 'g': EXPECT_EQ(sm_prop_get_int(id, property), s.want); break;
        case 'x': EXPECT_EQ(sm_prop_get_x_int(id, s.item, property), s.want); break;
        case 's': EXPECT_EQ(sm_prop_set_int(id, property, s.value), s.want); break;
        case 'S': EXPECT_EQ(sm_prop_set_str(id, property, s.text), s.want); break;
        case 'G': {
            const char* got = sm_prop_get_str(id, property);
            // Each text get in this table expects a text, so null is fatal here, before the
            // comparison.
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, s.want_text);
            break;
        }
        default: FAIL() << s.op;
        }
    }
}

// A change of a scale's range tells the presentation layer to show the
// scale's value again (1805 with 1 and the first element).
TEST_F(WidgetGeometry, AScaleRangeChangeShowsTheValueAgain) {
    ost_test::ControlRecorder recorder;
    const ObjectId scale = widget("scale");
    // Each of these two sets must cause one call: the first changes the limit itself, the second
    // the decimals it is written with.
    ASSERT_EQ(sm_prop_set_str(scale, prop("maximum_value"), "40"), 0);
    ASSERT_EQ(sm_prop_set_int(scale, prop("decimal_places"), 1), 0);
    const std::vector<ost_test::ControlCall> shown = recorder.calls_of(1805);
    ASSERT_EQ(shown.size(), 2u);
    for (const ost_test::ControlCall& call : shown) {
        EXPECT_EQ(call.value, 1);
        // The call carries the address of the element record itself, not of a copy, so the
        // pointers are compared.
        EXPECT_EQ(call.data, static_cast<void*>(&static_cast<FieldRecord*>(obj_of(scale))->elements[0]));
    }
    // The limit is rewritten for one decimal, so "40" ends as "40.0".
    EXPECT_STREQ(sm_prop_get_str(scale, prop("maximum_value")), "40.0");
}
