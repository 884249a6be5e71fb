// Positioning of widget rectangles: the cases run on hand-made headers and
// records, each checked in result units after the run.
#include <gtest/gtest.h>

#include <vector>

#include "pi/piposition.h"

namespace {

struct Block {
    int16_t position;
    int16_t extent;       // pixels
    int32_t new_extent;   // result units
    int16_t anchor = PI_ANCHOR_START;
};

struct Record {
    Block x;
    Block y;
    int16_t kind = PI_LAYOUT_LABEL;
    int16_t flags = 0;
    int box = -1;  // sides of one box share their object
};

// Where a record must come out, in result units.
struct Placed {
    int32_t x, width, y, height;
};

struct PositionCase {
    const char* what;
    int16_t source_step;    // both axes
    int16_t target_step;    // both axes
    int16_t space[2];       // minimum space, pixels
    int32_t shrink[2];
    std::vector<Record> records;
    std::vector<Placed> want;  // by record
    int16_t growth_x;
};

PiLayoutAxis block_of(const Block& b) {
    PiLayoutAxis a{};
    a.position = b.position;
    a.extent = b.extent;
    a.work_extent = b.new_extent;
    a.anchor = b.anchor;
    return a;
}

// Runs the algorithm on items (left in the order the algorithm leaves them);
// the results come back in the order the records were given.
std::vector<PiLayoutItem> run(const PositionCase& c, PiLayoutHeader* header, std::vector<PiLayoutItem>& items) {
    static char objects[16];
    static char boxes[4];
    items.clear();
    for (size_t i = 0; i < c.records.size(); ++i) {
        const Record& r = c.records[i];
        PiLayoutItem it{};
        it.kind = r.kind;
        it.index = static_cast<int16_t>(i);
        it.flags = r.flags;
        it.object = r.box >= 0 ? &boxes[r.box] : &objects[i];
        it.x = block_of(r.x);
        it.y = block_of(r.y);
        items.push_back(it);
    }
    *header = PiLayoutHeader{};
    for (int axis = 0; axis < 2; ++axis) {
        header->source_step[axis] = c.source_step;
        header->target_step[axis] = c.target_step;
        header->minimum_space[axis] = c.space[axis];
        header->available_extent[axis] = 1000;
        header->shrink[axis] = c.shrink[axis];
    }
    header->item_count = static_cast<int16_t>(items.size());
    header->items = items.data();
    pi_position_items(header, 0);
    std::vector<PiLayoutItem> by_index(items.size());
    for (const PiLayoutItem& it : items) by_index[static_cast<size_t>(it.index)] = it;
    return by_index;
}

// Steps 1 and 1: one result unit is one pixel.
const PositionCase kPositionCases[] = {
    {"source step 8, target step 1: unmoved in units of 8 pixels", 8, 1, {0, 0}, {1, 1},
     {{{40, 24, 3}, {16, 16, 2}}},
     {{5, 3, 2, 2}}, 0},
    {"a widget anchored at its start grows 20 pixels into a gap of 8: the next moves 16, keeping 4", 1, 1, {4, 4}, {0, 0},
     {{{0, 10, 30}, {0, 10, 10}}, {{18, 10, 10}, {0, 10, 10}}},
     {{0, 30, 0, 10}, {34, 10, 0, 10}}, 16},
    {"a record placed after the others moves with the push but pushes nothing", 1, 1, {4, 4}, {0, 0},
     {{{0, 10, 30}, {0, 10, 10}}, {{18, 10, 10}, {0, 10, 10}}, {{20, 10, 10}, {0, 10, 10}, PI_LAYOUT_LABEL, PI_LAYOUT_PLACED_AFTER}},
     {{0, 30, 0, 10}, {34, 10, 0, 10}, {36, 10, 0, 10}}, 16},
    {"a widget anchored at its end grows into its neighbour; the layout is shifted back to its old start", 1, 1, {4, 4}, {0, 0},
     {{{0, 10, 10}, {0, 10, 10}}, {{20, 10, 30, PI_ANCHOR_END}, {0, 10, 10}}},
     {{0, 10, 0, 10}, {14, 30, 0, 10}}, 14},
    {"widgets that overlapped before keep their overlap in proportion to their new sizes", 1, 1, {4, 4}, {0, 0},
     {{{0, 20, 40}, {0, 10, 10}}, {{10, 20, 20}, {0, 10, 10}}},
     {{0, 40, 0, 10}, {25, 20, 0, 10}}, 15},
    {"apart on both axes, the push along x is relatively smaller", 1, 1, {0, 0}, {0, 0},
     {{{0, 10, 30}, {0, 10, 30}}, {{20, 10, 10}, {15, 10, 10}}},
     {{0, 30, 0, 30}, {30, 10, 15, 10}}, 10},
    {"apart on both axes, the push along y is relatively smaller", 1, 1, {0, 0}, {0, 0},
     {{{0, 10, 30}, {0, 10, 30}}, {{15, 10, 10}, {20, 10, 10}}},
     {{0, 30, 0, 30}, {15, 10, 30, 10}}, 0},
    {"a centred widget that shrinks by 10 gives back 5 on each side", 1, 1, {4, 4}, {1, 0},
     {{{0, 20, 20}, {0, 10, 10}}, {{30, 40, 30, PI_ANCHOR_CENTRE}, {0, 10, 10}}, {{80, 20, 20}, {0, 10, 10}}},
     {{0, 20, 0, 10}, {30, 30, 0, 10}, {70, 20, 0, 10}}, -10},
    {"without the shrink step the centred widget keeps its centre and its neighbours stay", 1, 1, {4, 4}, {0, 0},
     {{{0, 20, 20}, {0, 10, 10}}, {{30, 40, 30, PI_ANCHOR_CENTRE}, {0, 10, 10}}, {{80, 20, 20}, {0, 10, 10}}},
     {{0, 20, 0, 10}, {35, 30, 0, 10}, {80, 20, 0, 10}}, 0},
    {"two labels one above the other keep their gap of 2 up to the minimum space", 1, 1, {0, 10}, {0, 0},
     {{{0, 100, 100}, {0, 2, 6}}, {{0, 100, 100}, {4, 2, 2}}},
     {{0, 100, 0, 6}, {0, 100, 8, 2}}, 0},
    {"two horizontal lines one above the other keep no minimum space on y", 1, 1, {0, 10}, {0, 0},
     {{{0, 100, 100}, {0, 2, 6}, PI_LAYOUT_HLINE}, {{0, 100, 100}, {4, 2, 2}, PI_LAYOUT_HLINE}},
     {{0, 100, 0, 6}, {0, 100, 6, 2}}, 0},
    {"widgets that keep their sizes are only snapped, an exact half down", 8, 1, {8, 0}, {1, 1},
     {{{44, 24, 3}, {4, 16, 2}}, {{100, 16, 2}, {20, 16, 2}}},
     {{5, 3, 0, 2}, {12, 2, 2, 2}}, 0},
    {"a label that grows into its box pushes the right side, the top and bottom sides stretch along", 1, 1, {4, 4}, {1, 1},
     {{{10, 50, 100}, {10, 16, 16}},
      {{0, 2, 2}, {0, 40, 40}, PI_LAYOUT_VLINE | PI_LAYOUT_SIDE_START, 0, 0},
      {{98, 2, 2, PI_ANCHOR_END}, {0, 40, 40}, PI_LAYOUT_VLINE | PI_LAYOUT_SIDE_END, 0, 0},
      {{0, 100, 100, PI_ANCHOR_CENTRE}, {0, 2, 2}, PI_LAYOUT_HLINE | PI_LAYOUT_SIDE_START, 0, 0},
      {{0, 100, 100, PI_ANCHOR_CENTRE}, {38, 2, 2, PI_ANCHOR_END}, PI_LAYOUT_HLINE | PI_LAYOUT_SIDE_END, 0, 0}},
     {{10, 100, 10, 16}, {0, 2, 0, 40}, {114, 2, 0, 40}, {0, 116, 0, 2}, {0, 116, 38, 2}}, 16},
    // A line under a centred widget that shrinks by 10: the shrink toward the
    // start pushes the line's start, 30 work units right of the widget's
    // centre point on a push of 10 over 40, by 7.5 (a fraction, not the 7 of an
    // integer division); rounded toward its old place without minimum space,
    // to the nearest unit (a half away from zero) with one.
    {"a fractional push of 7.5 on a line's start rounds toward its old place without minimum space", 1, 1, {0, 0},
     {1, 0},
     {{{0, 20, 20}, {0, 10, 10}}, {{30, 40, 30, PI_ANCHOR_CENTRE}, {0, 10, 10}}, {{80, 20, 20}, {0, 10, 10}},
      {{35, 50, 50}, {4, 2, 2}, PI_LAYOUT_HLINE}},
     {{0, 20, 0, 10}, {30, 30, 0, 10}, {70, 20, 0, 10}, {33, 41, 4, 2}}, -10},
    {"a fractional push of 7.5 on a line's start rounds to the nearest, a half away from zero, with minimum space", 1,
     1, {4, 4}, {1, 0},
     {{{0, 20, 20}, {0, 10, 10}}, {{30, 40, 30, PI_ANCHOR_CENTRE}, {0, 10, 10}}, {{80, 20, 20}, {0, 10, 10}},
      {{35, 50, 50}, {4, 2, 2}, PI_LAYOUT_HLINE}},
     {{0, 20, 0, 10}, {30, 30, 0, 10}, {70, 20, 0, 10}, {34, 41, 4, 2}}, -10},
    // Steps 2 and 1: target scale 4, one pixel is 2 work units; a centred
    // widget of 1 pixel at pixel 2 that becomes 2 pixels wide starts at 3.
    {"target scale 4: work position 2 snaps to 0 and 3 to 4", 2, 1, {0, 0}, {0, 0},
     {{{0, 2, 1}, {0, 2, 1}}, {{1, 2, 1}, {10, 2, 1}}, {{2, 1, 1, PI_ANCHOR_CENTRE}, {20, 2, 1}}},
     {{0, 1, 0, 1}, {0, 1, 5, 1}, {1, 1, 10, 1}}, 0},
};

TEST(PiPosition, PositionsEachCase) {
    for (const PositionCase& c : kPositionCases) {
        SCOPED_TRACE(c.what);
        PiLayoutHeader header;
        std::vector<PiLayoutItem> items;
        const std::vector<PiLayoutItem> got = run(c, &header, items);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].x.work_position, c.want[i].x);
            EXPECT_EQ(got[i].x.work_extent, c.want[i].width);
            EXPECT_EQ(got[i].y.work_position, c.want[i].y);
            EXPECT_EQ(got[i].y.work_extent, c.want[i].height);
            EXPECT_EQ(got[i].x.position, c.records[i].x.position);
            EXPECT_EQ(got[i].x.extent, c.records[i].x.extent);
        }
        EXPECT_EQ(header.growth[PI_AXIS_X], c.growth_x);
    }
}

TEST(PiPosition, SetsUpTheCommonUnit) {
    struct UnitCase { int16_t source, target; int32_t unit, source_scale, target_scale; };
    const UnitCase cases[] = {{8, 1, 16, 1, 16}, {1, 1, 2, 1, 2}, {8, 16, 32, 2, 2}, {2, 1, 4, 1, 4}, {0, 0, 2, 1, 2}};
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << "/" << c.target);
        PiLayoutHeader header{};
        header.source_step[PI_AXIS_Y] = c.source;
        header.target_step[PI_AXIS_Y] = c.target;
        header.minimum_space[PI_AXIS_Y] = 3;
        PiPositionWork work;
        pi_position_setup(&work, &header, 0);
        EXPECT_EQ(work.axis[PI_AXIS_Y].unit, c.unit);
        EXPECT_EQ(work.axis[PI_AXIS_Y].source_scale, c.source_scale);
        EXPECT_EQ(work.axis[PI_AXIS_Y].target_scale, c.target_scale);
        EXPECT_EQ(work.axis[PI_AXIS_Y].minimum_space, 3 * 2 * c.source_scale);
    }
}

TEST(PiPosition, LeastCommonMultiple) {
    EXPECT_EQ(pi_lcm(4, 6), 12);
    EXPECT_EQ(pi_lcm(6, 4), 12);
    EXPECT_EQ(pi_lcm(8, 1), 8);
    EXPECT_EQ(pi_lcm(7, 7), 7);
    EXPECT_EQ(pi_lcm(0, 5), 0);
}

// The room after the last widget is the smallest old gap to the available
// extent, in result units; the records placed after the others go last.
TEST(PiPosition, ReportsFarRoomAndPutsPlacedAfterLast) {
    const PositionCase c{"", 8, 1, {0, 0}, {0, 0},
                         {{{40, 24, 3}, {0, 16, 2}, PI_LAYOUT_LABEL, PI_LAYOUT_PLACED_AFTER}, {{8, 16, 2}, {32, 16, 2}}},
                         {}, 0};
    PiLayoutHeader header;
    std::vector<PiLayoutItem> items;
    run(c, &header, items);
    EXPECT_EQ(header.far_room[PI_AXIS_X], (1000 - 64) / 8);
    EXPECT_EQ(header.far_room[PI_AXIS_Y], (1000 - 48) / 8);
    EXPECT_EQ(header.items[0].index, 1);
    EXPECT_EQ(header.items[1].index, 0);
}

TEST(PiPosition, EmptyLayoutGivesNothing) {
    PiLayoutHeader header{};
    header.source_step[0] = header.source_step[1] = 8;
    header.target_step[0] = header.target_step[1] = 1;
    header.far_room[0] = 5;
    pi_position_items(&header, 0);
    EXPECT_EQ(header.far_room[0], 0);
    EXPECT_EQ(header.growth[0], 0);
}

}  // namespace

namespace {

// Random forms of labels on a grid of 8 by 16 pixel cells that grow or shrink
// by up to a few cells: no two labels that were apart overlap afterwards, and
// a gap of at least the minimum space (or the old gap when smaller) is kept.
TEST(PiPosition, KeepsApartWhatWasApart) {
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<PiLayoutItem> items;
        static char objects[64];
        for (int row = 0; row < 6; ++row) {
            int column = next(3);
            while (column < 60 && items.size() < 60) {
                const int width = 2 + next(8);
                PiLayoutItem it{};
                it.kind = PI_LAYOUT_LABEL;
                it.index = static_cast<int16_t>(items.size());
                it.object = &objects[items.size()];
                it.x = {static_cast<int16_t>(column * 8), 0, static_cast<int16_t>(next(3)), static_cast<int16_t>(width * 8),
                        (width + next(7) - 3) * 8};
                it.y = {static_cast<int16_t>(row * 32), 0, PI_ANCHOR_START, 16, 16};
                items.push_back(it);
                column += width + 1 + next(3);
            }
        }
        const std::vector<PiLayoutItem> before = items;
        PiLayoutHeader header{};
        for (int axis = 0; axis < 2; ++axis) {
            header.source_step[axis] = 1;
            header.target_step[axis] = 1;
            header.available_extent[axis] = 2000;
            header.shrink[axis] = 1;
        }
        header.minimum_space[PI_AXIS_X] = 4;
        header.item_count = static_cast<int16_t>(items.size());
        header.items = items.data();
        pi_position_items(&header, 0);
        std::vector<PiLayoutItem> got(items.size());
        for (const PiLayoutItem& it : items) got[static_cast<size_t>(it.index)] = it;
        for (size_t i = 0; i < got.size(); ++i)
            for (size_t j = 0; j < got.size(); ++j) {
                const PiLayoutItem& a = got[i];
                const PiLayoutItem& b = got[j];
                if (before[i].y.position != before[j].y.position || before[i].x.position >= before[j].x.position) continue;
                const int old_gap = before[j].x.position - before[i].x.position - before[i].x.extent;
                const int gap = b.x.work_position - a.x.work_position - a.x.work_extent;
                EXPECT_GE(gap, std::min(old_gap, 4)) << i << " before " << j;
            }
    }
}

}  // namespace


namespace {

// Finishing an axis: a layout that moved before its old start is shifted
// back toward it, but only within the region margin; one that moved after
// its old start goes back to it.
TEST(PiPosition, FinishingShiftsTheLayoutBackToItsOldStartWithinTheMargin) {
    struct Case {
        const char* what;
        int16_t position, extent;
        int32_t new_extent;
        int16_t anchor;
        int16_t margin;
        int32_t want_x;
    };
    const Case cases[] = {
        {"grew before its start, margin 4: back at its old start 2", 2, 10, 20, PI_ANCHOR_END, 4, 2},
        {"grew before its start, margin 1: shifted by the margin only", 2, 10, 20, PI_ANCHOR_END, 1, 1},
        {"grew before its start, no margin: stays at 0", 2, 10, 20, PI_ANCHOR_END, 0, 0},
        {"a centred widget at 0 that shrinks goes back to 0", 0, 20, 10, PI_ANCHOR_CENTRE, 0, 0},
        {"a centred widget at 10 that shrinks goes back to 10", 10, 20, 10, PI_ANCHOR_CENTRE, 4, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static char object;
        PiLayoutItem item{};
        item.kind = PI_LAYOUT_LABEL;
        item.object = &object;
        item.x = {c.position, 0, c.anchor, c.extent, c.new_extent};
        item.y = {0, 0, PI_ANCHOR_START, 10, 10};
        PiLayoutHeader header{};
        for (int axis = 0; axis < 2; ++axis) {
            header.source_step[axis] = 1;
            header.target_step[axis] = 1;
            header.available_extent[axis] = 100;
        }
        header.region_margin[PI_AXIS_X] = c.margin;
        header.item_count = 1;
        header.items = &item;
        pi_position_items(&header, 0);
        EXPECT_EQ(item.x.work_position, c.want_x);
        EXPECT_EQ(item.x.work_extent, c.new_extent);
    }
}

}  // namespace
