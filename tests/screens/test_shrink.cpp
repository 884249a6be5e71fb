// Fitting the current screen to its data: arrays lose the elements past
// their last occurrence holding data, grids shrink to their filled rows and
// cell widths, and the lines and columns this leaves empty are removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/grid.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "support/screenbuilder.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

class ShrinkTest : public DisplayTest {
protected:
    static std::string text_at(ScreenRecord* s, int line) {
        for (TextArea* t = s->texts; t != nullptr; t = t->next)
            if (t->line == line) return t->text;
        return {};
    }
    static int text_column(ScreenRecord* s, const std::string& text) {
        for (TextArea* t = s->texts; t != nullptr; t = t->next)
            if (text == t->text) return t->column;
        return -1;
    }
    static std::string occurrence(int field_number, int k) {
        char buffer[64] = "";
        sm_o_getfield(buffer, field_number, k);
        return buffer;
    }
};

struct ArrayCase {
    const char* what;
    int scrolling;      // maximum occurrences, 0: a plain array
    int filled;         // occurrences holding data
    int label_element;  // element (from 1) with a display text on its line, 0 none
    int elements;       // elements the array keeps
    int lines;          // screen lines left
    int columns;        // screen columns left
};
// A 14-line screen: a heading on line 0, an array of 10 elements on lines 2
// to 11, a footer on line 13. An array that goes frees its columns as well:
// those that nothing else uses (5 to 13, past the heading) go.
const ArrayCase kArrays[] = {
    {"3 of 10 filled", 0, 3, 0, 3, 7, 40},
    {"3 of 10 filled, scrolling", 100, 3, 0, 3, 7, 40},
    {"a display text beside element 4", 0, 3, 4, 4, 8, 40},
    {"a display text beside element 6", 0, 3, 6, 6, 10, 40},
    {"all filled", 0, 10, 0, 10, 14, 40},
    {"none filled: the array goes", 0, 0, 0, 0, 4, 31},
    {"none filled, scrolling: the array goes", 100, 0, 0, 0, 4, 31},
};

TEST_F(ShrinkTest, ArraysKeepTheElementsUpToTheirData) {
    for (const ArrayCase& c : kArrays) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("form", 14, 40);
        b.label(0, 0, "Names");
        b.field("names", 2, 2, 12).array(10);
        if (c.scrolling > 0) b.scrolling(c.scrolling);
        if (c.label_element > 0) b.label(1 + c.label_element, 20, "note");
        b.label(13, 0, "End");
        ScreenRecord* s = show(b.build(), 0, 0);
        for (int k = 1; k <= c.filled; ++k) ASSERT_EQ(sm_o_putfield(1, k, ("name " + std::to_string(k)).c_str()), 0);

        EXPECT_EQ(sm_shrink_to_fit(), 0);
        EXPECT_EQ(s->lines, c.lines);
        EXPECT_EQ(s->columns, c.columns);
        EXPECT_EQ(s->element_count, c.elements);
        EXPECT_EQ(text_at(s, 0), "Names");
        EXPECT_EQ(text_at(s, c.lines - 1), "End");
        if (c.label_element > 0) {
            EXPECT_EQ(text_at(s, 1 + c.label_element), "note");
        }
        for (int k = 1; k <= c.filled; ++k) EXPECT_EQ(occurrence(1, k), "name " + std::to_string(k)) << k;
        // The elements that stay are where they were, one per line.
        for (int n = 1; n <= s->element_count; ++n) {
            EXPECT_EQ(s->elements[n - 1]->line, 1 + n) << n;
            EXPECT_EQ(s->elements[n - 1]->field_number, n);
        }
    }
}

TEST_F(ShrinkTest, TheFirstAndLastLineAndColumnAlwaysStay) {
    // Nothing but an empty array that covers the whole screen.
    ScreenRecord* s = show(ScreenBuilder("form", 6, 10).field("a", 0, 0, 10).array(6).build(), 0, 0);
    EXPECT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(s->element_count, 0);
    EXPECT_EQ(s->lines, 2);
    EXPECT_EQ(s->columns, 2);
}

TEST_F(ShrinkTest, AScreenWithoutArraysOrGridsKeepsItsSize) {
    ScreenBuilder b("form", 12, 40);
    b.label(0, 0, "Name").field("name", 0, 6, 10).label(11, 0, "End");
    ScreenRecord* s = show(b.build(), 0, 0);
    EXPECT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(s->lines, 12);
    EXPECT_EQ(s->columns, 40);
    EXPECT_EQ(s->element_count, 1);
}

// A 24 x 60 screen with a grid of 20 rows and 40 columns in a frame from
// (1, 1) to (22, 42), cells 10 and 6 wide, and two texts on the last line.
struct GridCase {
    const char* what;
    int filled;            // rows holding data
    int second_text;       // column of the second text; the first is "ab" at 25
    int columns;           // screen columns left
    int second_column;     // where the second text ends up
};
const GridCase kGrids[] = {
    // The frame's right edge moves from 42 to 19: columns 20 to 42 are
    // examined; the texts keep 25, 26, 28 and 29, and 27 as the one blank
    // column between them.
    {"4 rows, texts one column apart", 4, 28, 60 - 5 - 13, 23},
    {"4 rows, texts two columns apart", 4, 29, 60 - 5 - 2 - 12, 22},
};

TEST_F(ShrinkTest, AGridShrinksToItsRowsAndCellWidths) {
    for (const GridCase& c : kGrids) {
        SCOPED_TRACE(c.what);
        ScreenBuilder::GridSettings settings;
        settings.rows = 20;
        settings.width = 40;
        ScreenBuilder b("form", 24, 60);
        b.field("code", 2, 2, 10).array(20).widget(2).scrolling(100);
        b.field("name", 2, 13, 6).array(20).widget(2).scrolling(100);
        b.grid(1, 1, 22, 42).grid_settings(settings).grid_columns({1, 21});
        b.label(23, 25, "ab").label(23, c.second_text, "cd");
        ScreenRecord* s = show(b.build(), 0, 0);
        ASSERT_NE(s->boxes, nullptr);
        GridRecord* g = gw_record(s->boxes);
        ASSERT_NE(g, nullptr);
        FieldRecord* code = gw_column_field(g, 1);
        FieldRecord* name = gw_column_field(g, 2);
        ASSERT_NE(code, nullptr);
        ASSERT_NE(name, nullptr);
        for (int k = 1; k <= c.filled; ++k) {
            ASSERT_EQ(sm_o_putfield(code->elements[0].field_number, k, ("c" + std::to_string(k)).c_str()), 0);
            ASSERT_EQ(sm_o_putfield(name->elements[0].field_number, k, ("n" + std::to_string(k)).c_str()), 0);
        }

        EXPECT_EQ(sm_shrink_to_fit(), 0);
        int rows = 0;
        int width = 0;
        gw_grid_inner_size(g, &rows, &width);
        EXPECT_EQ(rows, c.filled);
        EXPECT_EQ(width, 17);
        EXPECT_EQ(s->boxes->bottom - s->boxes->top - 1, c.filled);
        EXPECT_EQ(s->boxes->right - s->boxes->left - 1, 17);
        EXPECT_EQ(code->element_count, c.filled);
        // Lines 7 to 22 went.
        EXPECT_EQ(s->lines, 24 - 16);
        EXPECT_EQ(s->columns, c.columns);
        EXPECT_EQ(text_column(s, "ab"), 20);
        EXPECT_EQ(text_column(s, "cd"), c.second_column);
        EXPECT_EQ(text_at(s, s->lines - 1), "ab");
        char text[64] = "";
        sm_o_getfield(text, name->elements[0].field_number, c.filled);
        EXPECT_EQ(std::string(text), "n" + std::to_string(c.filled));
    }
}

TEST_F(ShrinkTest, AGridWithoutDataGoes) {
    ScreenBuilder::GridSettings settings;
    settings.rows = 5;
    settings.width = 20;
    ScreenBuilder b("form", 10, 30);
    b.label(0, 0, "Top");
    b.field("code", 2, 2, 10).array(5).widget(2).scrolling(100);
    b.grid(1, 1, 7, 22).grid_settings(settings).grid_columns({1});
    b.label(9, 0, "End");
    ScreenRecord* s = show(b.build(), 0, 0);
    EXPECT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(s->boxes, nullptr);
    EXPECT_EQ(s->element_count, 0);
    EXPECT_EQ(s->lines, 3);
    EXPECT_EQ(text_at(s, 2), "End");
}

TEST_F(ShrinkTest, SynchronisedArraysKeepTheRowsOfTheLongest) {
    ScreenBuilder b("form", 14, 40);
    b.field("code", 1, 2, 6).array(10).scrolling(50);
    b.field("name", 1, 10, 12).array(10).scrolling(50);
    b.sync_group("table", {1, 11});
    ScreenRecord* s = show(b.build(), 0, 0);
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(sm_o_putfield(1, k, "c"), 0);
    for (int k = 1; k <= 5; ++k) ASSERT_EQ(sm_o_putfield(11, k, "n"), 0);
    EXPECT_EQ(sm_shrink_to_fit(), 0);
    ASSERT_EQ(s->element_count, 10);
    EXPECT_EQ(s->elements[0]->field->element_count, 5);
    EXPECT_EQ(s->elements[9]->field->element_count, 5);
    EXPECT_EQ(s->lines, 14 - 5);
    EXPECT_EQ(occurrence(10, 5), "n");
}

struct CursorCase {
    const char* what;
    int field;       // field the cursor is on: 1 the array, 2 the field below it
    int occurrence;
};
const CursorCase kCursors[] = {
    {"on the array's second occurrence", 1, 2},
    {"on the field below the array", 2, 1},
};

TEST_F(ShrinkTest, TheCursorReturnsToItsWidgetAndOccurrence) {
    for (const CursorCase& c : kCursors) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("form", 16, 40);
        b.field("names", 1, 2, 12).array(10);
        b.field("after", 13, 2, 8);
        ScreenRecord* s = show(b.build(), 0, 0);
        for (int k = 1; k <= 3; ++k) ASSERT_EQ(sm_o_putfield(1, k, "x"), 0);
        ASSERT_EQ(sm_putfield(11, "below"), 0);
        const int field = c.field == 1 ? 1 : 11;
        ASSERT_EQ(sm_o_gofield(field, c.occurrence), 0);

        EXPECT_EQ(sm_shrink_to_fit(), 0);
        ASSERT_EQ(s->element_count, 4);
        ASSERT_NE(s->current_element, nullptr);
        EXPECT_EQ(s->current_element->field, s->elements[c.field == 1 ? 0 : 3]->field);
        EXPECT_EQ(sm_occur_no(), c.occurrence);
        EXPECT_EQ(occurrence(4, 1), "below");
        EXPECT_EQ(s->elements[3]->line, 13 - 7);
    }
}

// With the presentation layer, fitting clears the screen's add-in geometry
// attributes 14, 24, 13 and 25 (announcing each) before it announces the new
// size.
std::vector<std::string> g_notices;
int notice_hook(int operation, int value, void*) {
    if (operation == 782 || operation == 773) g_notices.push_back(std::to_string(operation) + " " + std::to_string(value));
    return 0;
}

TEST_F(ShrinkTest, WithThePresentationLayerTheGeometryAddInsAreClearedAndAnnounced) {
    ScreenBuilder b("form", 12, 40);
    b.label(0, 0, "Name").field("list", 2, 6, 10).array(5).label(11, 0, "End");
    ScreenRecord* s = show(b.build(), 0, 0);
    for (int code : {13, 14, 24, 25}) ASSERT_EQ(addin_attr_set(&s->header, code, 0, "7"), 0);
    g_notices.clear();
    xi_set_control_hook(notice_hook);
    sm_shrink_to_fit();
    xi_set_control_hook(nullptr);
    EXPECT_EQ(g_notices, (std::vector<std::string>{"782 14", "782 24", "782 13", "782 25", "773 0"}));
    for (int code : {13, 14, 24, 25}) EXPECT_EQ(addin_attr_text(&s->header, code), nullptr) << code;
}

}  // namespace
