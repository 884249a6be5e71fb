// Report items of character and graphical screens, their output items, and
// snapping graphical rows.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "props/attrlist.h"
#include "report/rwitems.h"
#include "report/rwmerge.h"
#include "report/rwpage.h"
#include "report/rwplace.h"
#include "report/rwprops.h"
#include "report/rwservice.h"
#include "report/rwwidgetprops.h"
#include "screens/screenrec.h"
#include "support/screenbuilder.h"
#include "test_rw_support.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;

// An add-in attribute of the object added last.
void addin(ScreenBuilder& b, int number, const std::string& text) {
    // The data is the attribute's number in one byte, the text, and a closing zero byte. Number 42
    // with "240" gives five bytes.
    std::vector<uint8_t> data;
    data.reserve(text.size() + 2);
    data.push_back(static_cast<uint8_t>(number));
    for (char c : text) data.push_back(static_cast<uint8_t>(c));
    data.push_back(0);
    b.attr_bytes(ED_ADDIN_ATTR, data);
}

// kind, x, y, width, height of every item.
using Geometry = std::tuple<int, int, int, int, int>;
// Reduces the items to tuples that compare as a whole vector, so a case checks the number and the
// order of the items together with their places. Flags and source are left out.
std::vector<Geometry> geometry(const std::vector<ReportItem>& items) {
    std::vector<Geometry> out;
    for (const ReportItem& item : items) out.emplace_back(item.kind, item.x, item.y, item.width, item.height);
    return out;
}

struct OutputDeleter {
    void operator()(OutputItem* item) const {
        // The contents go first, while the item that refers to them still exists, and then the
        // item's own memory.
        rw_item_free(item);
        rw_free(item);
    }
};
using OutputPtr = std::unique_ptr<OutputItem, OutputDeleter>;

std::string run_text(const OutputItem* item) {
    // "(none)" makes a missing item or payload show up as a failed comparison instead of a null
    // access. The cast holds for text items only, since a box carries an RwBox as its payload.
    return item != nullptr && item->payload != nullptr ? static_cast<TextRun*>(item->payload)->text : "(none)";
}

class RwItemsTest : public rw_test::RwTest {};

struct CharCase {
    const char* what;
    std::function<void(ScreenBuilder&)> build;
    std::vector<Geometry> want;
};

TEST_F(RwItemsTest, ItemsOfCharacterScreens) {
    const CharCase cases[] = {
        {"array on one row, one blank column between", [](ScreenBuilder& b) { b.field("qty", 1, 2, 5).array(3, 0, 6); },
         {{1, 200, 100, 500, 100}, {1, 800, 100, 500, 100}, {1, 1400, 100, 500, 100}}},
        {"vertical array with a blank line between", [](ScreenBuilder& b) { b.field("qty", 1, 2, 4).array(2, 2, 0); },
         {{1, 200, 100, 400, 100}, {1, 200, 300, 400, 100}}},
        {"box two cells wide, three lines high", [](ScreenBuilder& b) { b.box(1, 1, 3, 2); },
         {{7, 150, 150, 50, 50}, {6, 200, 150, 50, 50}, {4, 150, 200, 0, 100}, {4, 250, 200, 0, 100},
          {9, 150, 300, 50, 50}, {8, 200, 300, 50, 50}}},
        {"wider box has middle rules", [](ScreenBuilder& b) { b.box(0, 0, 1, 3); },
         {{7, 50, 50, 50, 50}, {3, 100, 50, 200, 0}, {6, 300, 50, 50, 50}, {9, 50, 100, 50, 50},
          {3, 100, 150, 200, 0}, {8, 300, 100, 50, 50}}},
        {"horizontal rule cut at the cell boundaries", [](ScreenBuilder& b) { b.box(2, 1, 2, 4); },
         {{3, 150, 250, 50, 0}, {3, 200, 250, 200, 0}, {3, 400, 250, 50, 0}}},
        {"vertical line", [](ScreenBuilder& b) { b.box(0, 3, 2, 3); },
         {{10, 350, 50, 0, 50}, {4, 350, 100, 0, 100}, {11, 350, 200, 0, 50}}},
        {"label", [](ScreenBuilder& b) { b.label(4, 7, "Total"); }, {{2, 700, 400, 500, 100}}},
        {"sorted by row, then column", [](ScreenBuilder& b) { b.field("b", 2, 1, 3).label(1, 9, "x").label(2, 0, "y"); },
         {{2, 900, 100, 100, 100}, {2, 0, 200, 100, 100}, {1, 100, 200, 300, 100}}},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("rep", 10, 40);
        c.build(b);
        ScreenPtr screen = b.build();
        int cw = 0;
        int lh = 0;
        EXPECT_EQ(geometry(rw_items_read(screen.get(), &cw, &lh, 0)), c.want);
        // No cell size is set on these screens, so the reader reports its defaults.
        EXPECT_EQ(cw, RW_DEFAULT_CHAR_WIDTH);
        EXPECT_EQ(lh, RW_DEFAULT_LINE_HEIGHT);
    }
}

TEST_F(RwItemsTest, OutputItemsOfFieldsLabelsAndBoxes) {
    ScreenBuilder b("rep", 10, 40);
    b.field("name", 1, 2, 10).value(1, "abcdefghij")
        .field("amount", 2, 0, 8).protect(PROT_RTJUST).value(1, "   12.50")
        .field("secret", 3, 0, 4).hidden(1).value(1, "xxxx")
        .field("spaced", 4, 0, 8).value(1, "  ab  ")
        .box(5, 1, 5, 2);
    ScreenPtr screen = b.build();
    const std::vector<ReportItem> items = rw_items_read(screen.get(), nullptr, nullptr, 0);
    // Four fields, the hidden one included, and two pieces of the rule, which is cut at the
    // boundary between columns 1 and 2.
    ASSERT_EQ(items.size(), 6u);

    OutputPtr cut(rw_item_output(items, 0, 6));   // the row is 6 columns wide
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->flags, RW_ITEM_TEXT);
    EXPECT_EQ(cut->column, 2);
    EXPECT_EQ(cut->length, 4);
    // The field starts at column 2 of a row of 6, so only 4 of its 10 characters fit.
    EXPECT_EQ(run_text(cut.get()), "abcd");

    // Right-justified: placement 4 though the entry says 0; leading blanks
    // become the offset.
    EXPECT_EQ(rw_placement_read(items[1].source).placement, 0);
    EXPECT_EQ(rw_item_query(items[1], RW_IQ_PLACEMENT), RW_PLACE_RIGHT);
    OutputPtr right(rw_item_output(items, 1, 80));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->placement, RW_PLACE_RIGHT);
    EXPECT_EQ(right->offset, 3);
    EXPECT_EQ(run_text(right.get()), "12.50");

    // A hidden field keeps its index among the items, but gives no output item.
    EXPECT_EQ(rw_item_output(items, 2, 80), nullptr);   // hidden

    OutputPtr spaced(rw_item_output(items, 3, 80));
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(spaced->offset, 0);
    EXPECT_EQ(run_text(spaced.get()), "  ab");   // placed as is: only trailing blanks go

    OutputPtr rule(rw_item_output(items, 4, 80));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->flags, RW_ITEM_BOX);
    EXPECT_EQ(static_cast<RwBox*>(rule->payload)->kind, RW_IK_RULE);
    // Index 6 is one past the last item and gives null.
    EXPECT_EQ(rw_item_output(items, 6, 80), nullptr);

    char* text = nullptr;
    // The query returns the length of the whole text, not cut to any row width, and hands over a
    // string that the caller releases with rw_free.
    EXPECT_EQ(rw_item_query(items[0], RW_IQ_TEXT, &text), 10);
    EXPECT_STREQ(text, "abcdefghij");
    rw_free(text);
    // Fields are numbered from 1, so 0 is free to mean that the item is not a field.
    EXPECT_EQ(rw_item_query(items[1], RW_IQ_FIELD), 2);
    EXPECT_EQ(rw_item_query(items[4], RW_IQ_FIELD), 0);
}

TEST_F(RwItemsTest, TextPropertiesOfItems) {
    rw_props_register();
    ScreenBuilder b("rep", 4, 40);
    b.field("total", 1, 0, 8);
    ScreenPtr screen = b.build();
    RwPlacementEntry entry;
    entry.value = RW_VALUE_SUM;
    entry.source = "amount";
    entry.update_in = "d";
    // The entry is stored on the field itself, before the items are read, and the properties below
    // are looked up through the item.
    ASSERT_EQ(rw_placement_write(&screen->elements[0]->field->header, entry), 0);
    const std::vector<ReportItem> items = rw_items_read(screen.get(), nullptr, nullptr, 0);
    ASSERT_EQ(items.size(), 1u);
    const struct {
        int property;
        const char* want;
    } cases[] = {{RW_IQ_SOURCE, "amount"}, {RW_IQ_INITIALIZE_IN, ""}, {RW_IQ_UPDATE_IN, "d"}, {PR_RW_VALUE, "4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        char* text = rw_item_prop_str(items, 0, c.property);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.want);
        rw_free(text);
    }
    EXPECT_EQ(rw_item_prop_str(items, 1, PR_RW_VALUE), nullptr);
}

// A graphical screen: cells of 10 x 20 pixels, a layout area with its top at
// 240 pixels (line 12) and one at 300 pixels (line 15).
ScreenBuilder graphical_screen() {
    ScreenBuilder b("rep", 20, 40);
    b.layout_mode(1);
    // Set before any object is added, so these belong to the screen: 44 is the cell width and 45
    // the cell height, in pixels. Every later call applies to the object added just before it, so
    // the order of the calls matters.
    addin(b, 44, "10");
    addin(b, 45, "20");
    b.box(12, 0, 12, 39).box_flags(BOX_LAYOUT);
    addin(b, 42, "240");
    b.box(15, 0, 15, 39).box_flags(BOX_LAYOUT);
    addin(b, 42, "300");
    return b;
}

TEST_F(RwItemsTest, GraphicalScreensWithLayoutAreas) {
    // Attributes 41 and 42 are x and y in pixels, 39 and 40 width and height. The layout boxes
    // themselves do not come out as items.
    ScreenBuilder b = graphical_screen();
    // A label starting in the first line of the first area.
    b.label(12, 0, "Head");
    addin(b, 41, "0");
    addin(b, 42, "245");
    addin(b, 39, "40");
    addin(b, 40, "20");
    // A label of height 250 hundredths at 300, above the areas.
    b.label(3, 2, "Tall");
    addin(b, 41, "20");
    addin(b, 42, "60");
    addin(b, 39, "40");
    addin(b, 40, "50");
    // "Tall" covers 300 to 550 and so touches three lines. It gives one item for each, with the
    // height still left at that line: 250, 150 and 50. It comes first although it was added last,
    // because the items are sorted by row.
    ScreenPtr screen = b.build();
    const std::vector<ReportItem> items = rw_items_read(screen.get(), nullptr, nullptr, 0);
    std::vector<std::tuple<int, int, int, int>> got;   // flags, x, y, height
    for (const ReportItem& item : items) got.emplace_back(item.flags, item.x, item.y, item.height);
    const std::vector<std::tuple<int, int, int, int>> want{
        {0, 200, 300, 250}, {RW_IF_CONTINUATION, 200, 400, 150}, {RW_IF_CONTINUATION, 200, 500, 50},
        {0, 0, 1300, 25},   // moved to the area's second line (line 13), what is left of its height
    };
    EXPECT_EQ(got, want);
    OutputPtr more(rw_item_output(items, 1, 80));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->flags, RW_ITEM_TEXT | RW_ITEM_CONTINUATION);
    // A continuation only holds its place on the line: its text is empty and its length 1, and the
    // text itself is put out once, by the first piece.
    EXPECT_EQ(more->length, 1);
    EXPECT_EQ(run_text(more.get()), "");
    // The bottom is reported by the first piece with the full height, while a continuation gives
    // 0.
    EXPECT_EQ(rw_item_query(items[1], RW_IQ_BOTTOM), 0);
    EXPECT_EQ(rw_item_query(items[0], RW_IQ_BOTTOM), 250);
}

TEST_F(RwItemsTest, AreasAfterALayoutAreaStartOnAWholeLine) {
    ScreenBuilder b("rep", 20, 40);
    b.layout_mode(1);
    addin(b, 44, "10");
    addin(b, 45, "20");
    b.box(2, 0, 2, 39).box_flags(BOX_LAYOUT);
    addin(b, 42, "50");    // line 2.5
    b.box(8, 0, 8, 39).box_flags(BOX_LAYOUT);
    addin(b, 42, "160");   // line 8
    b.label(4, 0, "In A");
    addin(b, 42, "90");    // line 4.5
    ScreenPtr screen = b.build();
    const std::vector<ReportItem> items = rw_items_read(screen.get(), nullptr, nullptr, 0);
    ASSERT_EQ(items.size(), 1u);
    // The label at 4.5 lines lies between the two areas, so only the first one's fraction counts:
    // 450 - 50 = 400.
    EXPECT_EQ(items[0].y, 400);   // moved up by the first area's fraction (50)
}

TEST_F(RwItemsTest, SnappingChecksCharacterFieldsAgainstTheirGraphicalPlace) {
    // A character screen whose layout area at line 5 lies at 40 pixels (line 2
    // of 20 pixels) graphically; the field at line 8 is 10 pixels high there.
    struct Case {
        const char* what;
        const char* graphical_y;   // null: no graphical geometry
        int snap;
        std::vector<int> ys;       // of the items read
    };
    const Case cases[] = {
        {"without the snap flag only the character place counts", "45", 0, {800}},
        {"with it, a field left without height in the area's first line is dropped", "45", 1, {}},
        {"a field clear of the area keeps its character place", "100", 1, {800}},
        {"a field without graphical geometry is checked once", nullptr, 1, {800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("rep", 20, 40);
        // There is no layout_mode call here, so this remains a character screen, and the pixel
        // values matter only when the snap flag asks for them.
        addin(b, 45, "20");
        b.box(5, 0, 5, 39).box_flags(BOX_LAYOUT);
        addin(b, 42, "40");
        b.field("f", 8, 0, 4);
        // Place and height are given together or not at all, so the null case has no graphical
        // geometry whatever.
        if (c.graphical_y != nullptr) {
            addin(b, 42, c.graphical_y);
            addin(b, 40, "10");
        }
        ScreenPtr screen = b.build();
        std::vector<int> ys;
        for (const ReportItem& item : rw_items_read(screen.get(), nullptr, nullptr, c.snap)) ys.push_back(item.y);
        EXPECT_EQ(ys, c.ys);
    }
}

TEST_F(RwItemsTest, SnappingKeepsRowsDistinctAndOrdered) {
    ScreenBuilder b("rep", 10, 40);
    b.layout_mode(1);
    addin(b, 45, "20");
    // All labels share one character place, so attribute 16, the graphical row as text, is all
    // that orders them.
    for (const char* row : {"2.70", "1.50", "2.50", "-1.00"}) {
        b.label(1, 1, "x");
        addin(b, 16, row);
    }
    ScreenPtr screen = b.build();
    rw_screen_snap(screen.get());
    std::vector<std::pair<double, std::string>> got;
    // The list runs in the order in which the labels were added, so the results line up with the
    // rows above and not with their sorted order.
    for (TextArea* label = screen->texts; label != nullptr; label = label->next) {
        const char* y = addin_attr_text(&label->header, 42);
        got.emplace_back(rw_widget_prop_gui_row(&label->header, 0), y != nullptr ? y : "-");
    }
    // In row order 1.50, 2.50 and 2.70 become 1, 2 and 3, so 2.50 and 2.70 do not fall together,
    // and y is the row times the 20 pixels of a line. The negative row is left as it was and gets
    // no y.
    const std::vector<std::pair<double, std::string>> want{{3, "60"}, {1, "20"}, {2, "40"}, {-1, "-"}};
    EXPECT_EQ(got, want);
}

}  // namespace
