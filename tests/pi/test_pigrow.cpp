// Growing widgets: row bands, the sharing of a window's size change over the
// widgets that grow with it, and the size a form needs at least.
#include <gtest/gtest.h>

#include <vector>

#include "pi/pigrow.h"

namespace {

// The field order is the order of the values in the braced rows below, and the defaults let a row
// stop early. {0, 100, 0, 20, 1, 0, 120} reaches max_width, so it is a widget at x 0, 100 wide, 20
// high, that grows across up to 120. A field put in anywhere but at the end shifts the meaning of
// every longer row.
struct Widget {
    int16_t x, width, y, height;
    int16_t grows_horizontally = 1;
    int16_t grows_vertically = 0;
    int16_t max_width = PI_GROW_UNLIMITED;
    int16_t min_width = 1;
    int16_t y_anchor = 0;
    int16_t max_height = PI_GROW_UNLIMITED;
    int16_t min_height = 1;
};

// Hands out the addresses of a static array in turn as object pointers, so up to eight records
// made one after another have different objects. A ninth takes the address of the first again.
PiGrowRecord record_of(const Widget& w) {
    static char objects[8];
    static int next = 0;
    PiGrowRecord r{};
    r.object = &objects[next++ % 8];
    r.x = w.x;
    r.width = w.width;
    r.y = w.y;
    r.height = w.height;
    r.y_anchor = w.y_anchor;
    r.min_width = w.min_width;
    r.max_width = w.max_width;
    r.min_height = w.min_height;
    r.max_height = w.max_height;
    r.grows_horizontally = w.grows_horizontally;
    r.grows_vertically = w.grows_vertically;
    return r;
}

struct Size {
    int32_t width, height;
};

// The entries of want stand in the order of widgets. They are filled in for refused rows too,
// where want_result is -1 and the sizes are the old ones.
struct SpreadCase {
    const char* what;
    std::vector<Widget> widgets;  // sorted by y, then x
    int width_change, height_change;
    int want_result;
    std::vector<Size> want;
};

// Shares go by size: 40 over widths 100 and 300 gives 40*100/400 = 10 and 30. A limit cuts the
// change of its whole band, not just the share of one widget: with widths 100 and 100 and a
// maximum of 120, the first can take only 20, so the band takes 40 instead of 50 and both end at
// 120. Heights are shared between bands: bands of 20 and 60 split 40 into 10 and 30, and the band
// of 40 that does not grow stays out of the sum.
const SpreadCase kSpreadCases[] = {
    {"two widgets of one band share 40 in proportion to their widths", {{0, 100, 0, 20}, {100, 300, 0, 20}}, 40, 0, 0,
     {{110, 20}, {330, 20}}},
    {"a widget of width 100 with maximum 120 alone in its band limits a change of 50 to 20",
     {{0, 100, 0, 20, 1, 0, 120}}, 50, 0, 0, {{120, 20}}},
    {"a maximum lowers the change for the whole band", {{0, 100, 0, 20, 1, 0, 120}, {100, 100, 0, 20}}, 50, 0, 0,
     {{120, 20}, {120, 20}}},
    {"a minimum raises a negative change for the whole band", {{0, 100, 0, 20, 1, 0, PI_GROW_UNLIMITED, 90}, {100, 100, 0, 20}},
     -40, 0, 0, {{90, 20}, {90, 20}}},
    {"a widget that does not grow keeps its width and takes no share", {{0, 100, 0, 20, 0}, {100, 100, 0, 20}}, 40, 0, 0,
     {{100, 20}, {140, 20}}},
    {"every row band takes the whole width change", {{0, 100, 0, 20}, {0, 200, 30, 20}}, 40, 0, 0, {{140, 20}, {240, 20}}},
    {"bands that grow vertically share the height change by their heights",
     {{0, 100, 0, 20, 1, 1}, {100, 50, 0, 20, 0, 1}, {0, 100, 30, 60, 1, 1}, {0, 100, 100, 40}}, 0, 40, 0,
     {{100, 30}, {50, 30}, {100, 90}, {100, 40}}},
    {"a band whose records differ in y leaves every size as it was", {{0, 100, 0, 20}, {100, 100, 10, 20}}, 40, 0, -1,
     {{100, 20}, {100, 20}}},
    {"a band whose records differ in height leaves every size as it was", {{0, 100, 0, 20}, {100, 100, 0, 30}}, 40, 0, -1,
     {{100, 20}, {100, 30}}},
    {"a band whose records differ in anchor leaves every size as it was",
     {{0, 100, 0, 20}, {100, 100, 0, 20, 1, 0, PI_GROW_UNLIMITED, 1, 2}}, 40, 0, -1, {{100, 20}, {100, 20}}},
    {"widgets of width 0 get a share of 0 (then their minimum)", {{0, 0, 0, 20}, {10, 0, 0, 20}}, 30, 0, 0,
     {{1, 20}, {1, 20}}},
    {"a widget of width 0 limits nothing", {{0, 0, 0, 20, 1, 0, 10}, {10, 100, 0, 20}}, 50, 0, 0, {{1, 20}, {150, 20}}},
    {"bands of height 0 get a share of 0", {{0, 100, 0, 0, 0, 1}}, 0, 30, 0, {{100, 1}}},
};

TEST(PiGrow, SpreadsEachCase) {
    for (const SpreadCase& c : kSpreadCases) {
        SCOPED_TRACE(c.what);
        std::vector<PiGrowRecord> records;
        for (const Widget& w : c.widgets) records.push_back(record_of(w));
        // The records go in as the row lists them, with no pi_grow_sort before, so a new row must
        // already be in sorted order.
        EXPECT_EQ(pi_grow_spread(records.data(), static_cast<int>(records.size()), c.width_change, c.height_change),
                  c.want_result);
        // The sizes are checked after a refusal as well: new_width and new_height must then hold
        // the old sizes, not the zeros that record_of left there.
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(records[i].new_width, c.want[i].width);
            EXPECT_EQ(records[i].new_height, c.want[i].height);
        }
    }
}

TEST(PiGrow, NoChangeLeavesTheSizes) {
    // The maximum of 50 lies below the width of 100. With no change to share, the limit is not
    // applied and the width stays 100.
    PiGrowRecord r = record_of({0, 100, 0, 20, 1, 1, 50});
    // A stale value, which shows that the call writes the new sizes even when there is nothing to
    // share.
    r.new_width = 7;
    EXPECT_EQ(pi_grow_spread(&r, 1, 0, 0), 0);
    EXPECT_EQ(r.new_width, 100);
    EXPECT_EQ(r.new_height, 20);
}

TEST(PiGrow, CutsSortedRecordsIntoRowBands) {
    std::vector<PiGrowRecord> records = {record_of({50, 10, 30, 20}), record_of({0, 10, 10, 20}),
                                         record_of({40, 10, 0, 20}), record_of({0, 10, 0, 20})};
    // Sorted, the records stand at (y 0, x 0), (y 0, x 40), (y 10, x 0) and (y 30, x 50).
    pi_grow_sort(records.data(), 4);
    EXPECT_EQ(records[0].x, 0);
    EXPECT_EQ(records[1].x, 40);
    EXPECT_EQ(records[2].y, 10);
    // The record at y 10 starts above the bottom of the first two, at 20, so it joins their band
    // and moves its bottom to 30. The record at y 30 starts right at that bottom and opens the
    // next band.
    EXPECT_EQ(pi_grow_band_end(records.data(), 4, 0), 3);
    // Overlapping is enough to be in one band, but a valid band needs the same y throughout. The y
    // 10 record breaks that, while the first two alone pass below.
    EXPECT_EQ(pi_grow_band_valid(records.data(), 0, 3), 0);
    EXPECT_EQ(pi_grow_band_end(records.data(), 4, 3), 4);
    EXPECT_EQ(pi_grow_band_valid(records.data(), 0, 2), 1);
}

TEST(PiGrow, AxisChange) {
    struct ChangeCase { const char* what; int old_size, new_size, content, needed, scrolled, want; };
    // The unscrolled rows all fit max(new, needed) - max(old, content). From 300 to 450 with a
    // content of 400 that is 450 - 400 = 50, since the first 100 only uncover content; from 400 to
    // 300 with 350 needed it is 350 - 400 = -50.
    const ChangeCase cases[] = {
        {"growing window", 400, 500, 400, 400, 0, 100},
        {"shrinking below the needed size changes nothing below it", 400, 300, 400, 400, 0, 0},
        {"shrinking stops at the needed size", 400, 300, 400, 350, 0, -50},
        {"a window smaller than its content grows only beyond the content", 300, 450, 400, 400, 0, 50},
        {"a window smaller than its content that stays below it changes nothing", 300, 350, 400, 400, 0, 0},
        {"scrolled: the whole change, but not below the needed size", 400, 300, 400, 350, 1, -50},
        {"scrolled: a growing window", 400, 420, 400, 350, 1, 20},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pi_grow_axis_change(c.old_size, c.new_size, c.content, c.needed, c.scrolled), c.want);
    }
}

// A growing widget needs at least what the widgets that do not grow beside or
// below it take of its span; the form then needs that much less than its content.
TEST(PiGrow, NeededExtent) {
    std::vector<PiGrowRecord> records = {record_of({0, 200, 0, 50, 1, 1, PI_GROW_UNLIMITED, 50, 0, PI_GROW_UNLIMITED, 20})};
    PiLayoutItem label{};
    label.kind = PI_LAYOUT_LABEL;
    // The label's own address serves as an object that matches no growing record.
    label.object = &label;
    label.x = {20, 0, 0, 100, 0};
    label.y = {100, 0, 0, 10, 0};
    PiLayoutItem own{};
    // The same object pointer as in the record marks this item as the growing widget itself, so
    // that it is not taken for a neighbour.
    own.object = records[0].object;
    own.x = {0, 0, 0, 200, 0};
    own.y = {0, 0, 0, 50, 0};
    const PiLayoutItem items[] = {label, own};
    int width = 400, height = 300;
    // Width and height go in as the content's size and come out as the needed one. The label's 100
    // raises the minimum width from 50 to 100, so the widget can give up 200 - 100 and the form
    // needs 300. The minimum height stays 20, so 50 - 20 comes off the height and leaves 270.
    pi_grow_needed_extent(records.data(), 1, items, 2, &width, &height);
    EXPECT_EQ(records[0].min_width, 100);
    EXPECT_EQ(records[0].min_height, 20);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 270);
}

}  // namespace
