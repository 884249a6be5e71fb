// Data objects and report areas.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "props/attrlist.h"
#include "report/rwarea.h"
#include "report/rwobject.h"
#include "report/rwpage.h"
#include "report/rwplace.h"
#include "report/rwservice.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/screenbuilder.h"
#include "test_rw_support.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;

// Checks how a screen is cut into report areas and how the data object made from that screen
// answers questions about its rows and items. Each test lays out labels, fields or boxes with
// ScreenBuilder, makes a data object over the built screen and, where areas matter, derives them
// from the object with rw_areas_build. A text containing "<<name" assigns its row to the area of
// that name, while a layout box gathers the rows above it. Heights count 100 for one screen row.
// The object is made from the screen, so it is freed while the ScreenPtr still holds that screen.
class RwAreaTest : public rw_test::RwTest {};

// name, leading, trailing, height, rows as {row, width}.
struct AreaWant {
    // Empty for the area that gathers rows carrying neither a marker nor a layout box's claim.
    std::string name;
    // Leading and trailing are the blank room above the first and below the last row with items;
    // height includes both.
    int leading, trailing, height;
    // In marked areas the width is the number of columns that print, up to the marker. In the
    // layout cases below it is 255 for a row with items and 0 for a blank row between them.
    std::vector<std::pair<int, int>> rows;
};

// Reduces the areas to the values the cases compare, so that a whole list can be checked with one
// EXPECT_EQ.
std::vector<AreaWant> summary(const std::vector<ReportArea>& areas) {
    std::vector<AreaWant> out;
    for (const ReportArea& a : areas) {
        AreaWant w{a.name, a.leading, a.trailing, a.height, {}};
        for (const RwAreaRow& r : a.rows) w.rows.emplace_back(r.row, r.width);
        out.push_back(w);
    }
    return out;
}

// Comparing two vectors of AreaWant needs this operator, found through the namespace of the type;
// a member added to the struct must be added here too, or differences in it go unnoticed.
bool operator==(const AreaWant& a, const AreaWant& b) {
    return a.name == b.name && a.leading == b.leading && a.trailing == b.trailing && a.height == b.height &&
           a.rows == b.rows;
}
// GoogleTest finds this by its name and argument type, and prints a failed comparison in readable
// form instead of as raw bytes.
void PrintTo(const AreaWant& a, std::ostream* os) {
    *os << "{" << a.name << " lead " << a.leading << " trail " << a.trailing << " h " << a.height << " rows";
    for (auto [r, w] : a.rows) *os << " " << r << ":" << w;
    *os << "}";
}

struct AreaCase {
    const char* what;
    std::function<void(ScreenBuilder&)> build;
    std::vector<AreaWant> want;
    bool compat = false;   // the form's old compatible layout flag
};

// A graphical screen (cells of 10 x 20 pixels) whose layout area A lies half
// way down row 5 (110 pixels), below a label of half a line at the top of
// that row.
void area_with_item_on_its_row(ScreenBuilder& b) {
    b.layout_mode(1).addin(44, "10").addin(45, "20");
    b.box(5, 0, 5, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "A").addin(41, "0").addin(42, "110");
    // With lines of 20 pixels, a1 fills row 2 from pixel 40 to 60. The next label, a5, runs from
    // 100 to 110 and so ends exactly where the layout area begins, which leaves no trailing room.
    // The area's height is 110 / 20 = 5.5 lines, or 550.
    b.label(2, 0, "a1").addin(41, "0").addin(42, "40").addin(39, "20").addin(40, "20");
    b.label(5, 0, "a5").addin(41, "0").addin(42, "100").addin(39, "20").addin(40, "10");
}

TEST_F(RwAreaTest, AreasOfScreens) {
    const AreaCase cases[] = {
        {"marked rows with other areas between",
         [](ScreenBuilder& b) {
             // The width stops where the marker starts: "Total: " gives 7, "body " from column 2
             // gives 2 + 5 = 7, and "Sum " from column 4 gives 8. The name ends at the blank, so
             // "Totals extra" still joins Totals. The unmarked row 4 ends at 3 + 5 = 8.
             b.label(1, 0, "Total: <<Totals").label(2, 2, "body <<Body").label(3, 4, "Sum <<Totals extra");
             b.label(4, 3, "plain");
         },
         {{"", 0, 0, 100, {{4, 8}}}, {"Body", 0, 0, 100, {{2, 7}}}, {"Totals", 0, 0, 200, {{1, 7}, {3, 8}}}}},
        {"the rightmost marker names the area",
         [](ScreenBuilder& b) { b.label(1, 0, "a <<Left").label(1, 20, "b <<Right"); },
         {{"Right", 0, 0, 100, {{1, 22}}}}},
        {"a marker alone at the start of its row prints nothing", [](ScreenBuilder& b) { b.label(1, 0, "<<Empty"); },
         {}},
        {"layout areas",
         [](ScreenBuilder& b) {
             b.box(5, 0, 5, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "A");
             b.box(12, 0, 12, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "B");
             // A takes rows 0 to 4: two blank, two with items, one blank, so 200 + 200 + 100 =
             // 500. B takes rows 6 to 11: 100 before row 7, three rows including the blank row 8,
             // and 200 after row 9, so 600. Row 14 lies below the last layout box and appears in
             // no area.
             b.label(2, 0, "a1").label(3, 0, "a2").label(7, 0, "b1").label(9, 0, "b2").label(14, 0, "none");
         },
         {{"A", 200, 100, 500, {{2, 255}, {3, 255}}}, {"B", 100, 200, 600, {{7, 255}, {8, 0}, {9, 255}}}}},
        {"a layout area's own row with items belongs to it", area_with_item_on_its_row,
         {{"A", 200, 0, 550, {{2, 255}, {3, 0}, {4, 0}, {5, 255}}}}},
        {"the old compatible layout counts that row as one more line", area_with_item_on_its_row,
         {{"A", 200, 0, 650, {{2, 255}, {3, 0}, {4, 0}, {5, 255}}}}, true},
        {"the old compatible layout adds nothing for an empty layout row",
         [](ScreenBuilder& b) {
             b.box(5, 0, 5, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "A");
             b.label(2, 0, "a1");
         },
         {{"A", 200, 200, 500, {{2, 255}}}}, true},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("rep", 20, 40);
        c.build(b);
        ScreenPtr screen = b.build();
        // The flag belongs to the screen and is set before the object and its areas are derived
        // from it.
        rw_screen_compat_set(screen.get(), c.compat ? 1 : 0);
        DataObject* object = rw_dobj_new(screen.get(), 0);
        ASSERT_NE(object, nullptr);
        std::vector<ReportArea> areas;
        ASSERT_EQ(rw_areas_build(object, &areas), 0);
        EXPECT_EQ(summary(areas), c.want);
        rw_dobj_free(&object);
        // Freeing goes through the pointer's address and clears the caller's pointer.
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(RwAreaTest, AMarkedRowDoesNotPrintItsMarker) {
    ScreenBuilder b("rep", 5, 40);
    b.label(1, 0, "Total: <<Totals").field("sum", 1, 16, 6).value(1, "12");
    ScreenPtr screen = b.build();
    DataObject* object = rw_dobj_new(screen.get(), 0);
    ASSERT_NE(object, nullptr);
    std::vector<ReportArea> areas;
    ASSERT_EQ(rw_areas_build(object, &areas), 0);
    const ReportArea* totals = rw_area_find(areas, "Totals");
    ASSERT_NE(totals, nullptr);
    ASSERT_EQ(totals->rows.size(), 1u);
    const int width = totals->rows[0].width;
    EXPECT_EQ(width, 7);
    // The caller owns the returned item: rw_item_free releases what it holds, then rw_free the
    // item itself.
    OutputItem* label = rw_dobj_output_item(object, 0, width);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(static_cast<TextRun*>(label->payload)->text, "Total:");
    EXPECT_EQ(label->hscale, RW_DEFAULT_CHAR_WIDTH);
    EXPECT_EQ(label->vscale, RW_DEFAULT_LINE_HEIGHT);
    rw_item_free(label);
    rw_free(label);
    // The field starts at column 16, past the width of 7, yet an item of length 0 comes back
    // rather than null, so it still has to be freed.
    OutputItem* beyond = rw_dobj_output_item(object, 1, width);   // starts past the width: nothing of it prints
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->length, 0);
    rw_item_free(beyond);
    rw_free(beyond);
    EXPECT_EQ(rw_area_find(areas, "Body"), nullptr);
    rw_dobj_free(&object);
}

TEST_F(RwAreaTest, RowsOfADataObject) {
    ScreenBuilder b("rep", 8, 40);
    // The labels are added out of column order on purpose: the indices follow the position on the
    // screen, giving a = 0, b = 1, c = 2 and d = 3.
    b.label(1, 9, "c").label(1, 0, "a").label(1, 4, "b").label(4, 0, "d");
    ScreenPtr screen = b.build();
    DataObject* object = rw_dobj_new(screen.get(), 0);
    ASSERT_NE(object, nullptr);
    // Rows are counted up to the last one with an item, row 4, not to the screen's 8 lines.
    EXPECT_EQ(rw_dobj_rows(object), 5);
    EXPECT_EQ(rw_dobj_row_first(object, 1), 0);
    EXPECT_EQ(rw_dobj_row_last(object, 1), 2);
    EXPECT_EQ(rw_dobj_row_first(object, 2), -1);
    // A row beyond the screen answers -1 just as the empty row 2 does.
    EXPECT_EQ(rw_dobj_row_first(object, 9), -1);
    EXPECT_EQ(rw_dobj_next_on_row(object, 1), 2);
    EXPECT_EQ(rw_dobj_next_on_row(object, 2), -1);
    EXPECT_EQ(rw_dobj_prev_on_row(object, 3), -1);
    EXPECT_EQ(rw_dobj_query(object, 1, RW_IQ_COLUMN), 4);
    // An index past the last item yields 0, which a caller can't tell from a real column 0.
    EXPECT_EQ(rw_dobj_query(object, 7, RW_IQ_COLUMN), 0);
    EXPECT_EQ(rw_row_height(object, 1), 100);
    rw_dobj_free(&object);

    ScreenPtr empty = ScreenBuilder("none", 4, 10).build();
    // A screen without items gets no data object, so callers must be ready for null.
    EXPECT_EQ(rw_dobj_new(empty.get(), 0), nullptr);
}

TEST_F(RwAreaTest, PageCountersAndValueSources) {
    ScreenBuilder b("rep", 5, 40);
    b.field("page", 0, 0, 4).value(1, "3").field("copy", 1, 0, 6).field("other", 2, 0, 6).field("total", 3, 0, 6);
    ScreenPtr screen = b.build();
    RwPlacementEntry counter;
    counter.value = RW_VALUE_PAGE_COUNTER;
    // Elements and data object items count from 0, but sm_getfield and sm_putfield number fields
    // from 1: element 0 is field 1, "page".
    ASSERT_EQ(rw_placement_write(&screen->elements[0]->field->header, counter), 0);
    RwPlacementEntry source;
    source.value = RW_VALUE_SOURCE;
    source.source = "total";
    ASSERT_EQ(rw_placement_write(&screen->elements[1]->field->header, source), 0);
    source.source = "nosuch";
    ASSERT_EQ(rw_placement_write(&screen->elements[2]->field->header, source), 0);
    DataObject* object = rw_dobj_new(screen.get(), 0);
    ASSERT_NE(object, nullptr);
    // Adds one to the fields marked as page counters, here 3 to 4.
    rw_dobj_page_counters(object);
    char text[16] = {};
    {
        // The sm_ field calls work on the current screen, so the built screen is made current just
        // for this block.
        ScrCurrentScope current(screen.get());
        sm_getfield(text, 1);
    }
    EXPECT_STREQ(text, "4");
    // The reference is the source's field number, counted from 1, so 0 is free to mean no source:
    // an unknown name as for item 2, or a field that isn't a value source as for item 0.
    EXPECT_EQ(rw_dobj_source_ref(object, 1), 4);
    EXPECT_EQ(rw_dobj_source_ref(object, 2), 0);
    EXPECT_EQ(rw_dobj_source_ref(object, 0), 0);
    {
        ScrCurrentScope current(screen.get());
        sm_putfield(4, "77");
    }
    // Copies the present value of "total" into "copy"; the change made just before shows that the
    // value is read at this call.
    EXPECT_EQ(rw_dobj_refresh_field(object, 1), 0);
    {
        ScrCurrentScope current(screen.get());
        sm_getfield(text, 2);
    }
    EXPECT_STREQ(text, "77");
    rw_dobj_free(&object);
}

TEST_F(RwAreaTest, WalkingAnAreaAndAllRows) {
    ScreenBuilder b("rep", 8, 60);
    b.label(1, 0, "a").label(1, 4, "b").label(1, 40, "<<One").label(3, 0, "c").label(3, 40, "<<Two");
    b.label(5, 0, "d").label(5, 40, "<<One");
    ScreenPtr screen = b.build();
    DataObject* object = rw_dobj_new(screen.get(), 0);
    ASSERT_NE(object, nullptr);
    std::vector<ReportArea> areas;
    ASSERT_EQ(rw_areas_build(object, &areas), 0);
    // Returns the texts in the order visited, with the walk's return code as a last entry, so one
    // comparison checks both. A stop_after of 0 never stops the walk, because the count is at
    // least 1 when it is compared.
    const auto texts = [&](const char* name, int stop_after) {
        struct Walk {
            std::vector<std::string> seen;
            int stop_after;
        } walk{{}, stop_after};
        // The callback captures nothing and gets its state through the datum pointer.
        const int rc = rw_area_walk(object, areas, name, [](const DataObject* o, int index, void* datum) {
            auto* w = static_cast<Walk*>(datum);
            char* text = nullptr;
            // The query hands over a string that the caller must free.
            rw_dobj_query(o, index, RW_IQ_TEXT, &text);
            w->seen.emplace_back(text != nullptr ? text : "");
            rw_free(text);
            return static_cast<int>(w->seen.size()) == w->stop_after ? 7 : 0;
        }, &walk);
        walk.seen.push_back("rc " + std::to_string(rc));
        return walk.seen;
    };
    // A named walk goes down the screen through rows 1 and 5 and visits the marker items too, as
    // no print width is applied.
    EXPECT_EQ(texts("One", 0), (std::vector<std::string>{"a", "b", "<<One", "d", "<<One", "rc 0"}));
    // Without a name the walk covers the rows from the bottom up, 5, 3, 1, but still left to right
    // within a row.
    EXPECT_EQ(texts(nullptr, 0), (std::vector<std::string>{"d", "<<One", "c", "<<Two", "a", "b", "<<One", "rc 0"}));
    // A nonzero result from the callback ends the walk at once and becomes its return value.
    EXPECT_EQ(texts("One", 2), (std::vector<std::string>{"a", "b", "rc 7"}));
    EXPECT_EQ(texts("None", 0), (std::vector<std::string>{"rc 0"}));
    rw_dobj_free(&object);
}

}  // namespace
