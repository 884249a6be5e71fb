// The form layout pass against the fake driver's widget model: widgets that
// keep their cell sizes stay put, widgets that grew push their neighbours
// apart, report screens are only sized, and layout areas stretch to the
// form's width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "interaction/grid.h"
#include "interaction/syncgroup.h"
#include "pi/piattrs.h"
#include "pi/pigeom.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pilayout.h"
#include "pi/piwingeom.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/fldfset.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_pi.h"
#include "sm_rw.h"
#include "support/fakepiwidgets.h"
#include "support/piarray_fixture.h"

namespace {

using ost_test::addin_attr;
using ost_test::FakeWidget;
using ost_test::PiArrayFixture;
using ost_test::ScreenBuilder;

class LayoutTest : public PiArrayFixture {
protected:
    RwEventHook saved_hook = nullptr;

    void SetUp() override {
        saved_hook = rw_event_hook;
        fake.answer(PI_OP_FORM_EXISTS, 1);
    }
    void TearDown() override {
        rw_event_hook = saved_hook;
        if (screen != nullptr) {
            pi_form_destroy_graphs(&form, 1);
            pi_form_destroy_labels(&form, 1);
        }
        PiArrayFixture::TearDown();
    }

    // The box (0 the first) and its PiGraph, made with its driver record.
    BoxObject* box(int n = 0) {
        BoxObject* b = xi_screen_first_box(screen);
        while (b != nullptr && n-- > 0) b = xi_box_next(b);
        return b;
    }
    PiGraph* make_graph(int n = 0) {
        EXPECT_EQ(pi_graph_create(&form, box(n)), 0);
        return pi_graph_of(box(n));
    }
    PiLabel* make_label() {
        TextArea* text = xi_screen_first_label(screen);
        EXPECT_EQ(pi_label_create(&form, text), 0);
        return pi_label_of(text);
    }

    // Gives the element's widget the size of its cells: length × 8 by 16.
    FakeWidget* cell_sized(int field_number) {
        PiArray* array = make(field_number);
        FakeWidget* w = widgets.find(&array->displays[0]);
        w->width = field(field_number)->length * 8;
        w->height = 16;
        return w;
    }

    int sent(int op) const {
        int n = 0;
        for (int o : fake.ops()) n += o == op ? 1 : 0;
        return n;
    }
};

TEST_F(LayoutTest, WidgetsKeepingTheirCellSizesDoNotMove) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 2, 10).field("b", 3, 20, 5));
    FakeWidget* a = cell_sized(1);
    FakeWidget* b = cell_sized(2);
    EXPECT_EQ(pi_form_layout(&form), 0);
    EXPECT_EQ(a->x, 16);
    EXPECT_EQ(a->y, 16);
    EXPECT_EQ(b->x, 160);
    EXPECT_EQ(b->y, 48);
    EXPECT_EQ(addin_attr(&field(2)->header, 41), "160");
    EXPECT_EQ(addin_attr(&field(2)->header, 42), "48");
}

TEST_F(LayoutTest, AWiderWidgetPushesItsNeighbourAndKeepsTheGap) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 0, 10).field("b", 1, 12, 5));
    FakeWidget* a = cell_sized(1);
    FakeWidget* b = cell_sized(2);
    a->width = 150;  // grew with its font: 70 pixels past its cells
    EXPECT_EQ(pi_form_layout(&form), 1);
    EXPECT_GE(b->x, a->x + a->width + 8);  // no overlap, the minimum space kept
    EXPECT_EQ(b->y, a->y);
    EXPECT_EQ(addin_attr(&field(2)->header, 41), std::to_string(b->x));
    EXPECT_EQ(pi_field_array(field(2))->x, b->x);
    char cells[32];
    std::snprintf(cells, sizeof cells, "%.2f", b->x / 8.0);
    EXPECT_EQ(addin_attr(&field(2)->header, 15), cells);
}

TEST_F(LayoutTest, RowsOneAboveTheOtherNeedNoSpaceBetweenThem) {
    // b lies below a's row: a growing across its column does not reach it.
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 0, 10).field("b", 2, 11, 5));
    FakeWidget* a = cell_sized(1);
    FakeWidget* b = cell_sized(2);
    a->width = 120;
    pi_form_layout(&form);
    EXPECT_EQ(b->x, 88);
    EXPECT_EQ(b->y, 32);
}

TEST_F(LayoutTest, ContentAndWindowTakeTheLaidOutSize) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 0, 10));
    cell_sized(1);
    pi_form_layout(&form);
    EXPECT_EQ(form.content_width, 320);
    EXPECT_EQ(form.content_height, 160);
    EXPECT_EQ(sent(PI_OP_FORM_CONTENT_SIZE_SET), 1);
    EXPECT_EQ(sent(PI_OP_FORM_CLIENT_SIZE_SET), 1);
    EXPECT_NE(form.state & PI_FORM_LAID_OUT, 0u);
}

// A form whose stored grid is the attributes' default of one pixel, unset
// (-1), or has a height below 2 is laid out on its cells: its 40 columns are
// 320 pixels, not 40, and the widgets inside keep their places.
struct StoredGrid {
    int16_t width, height;
};

class LayoutGridTest : public LayoutTest, public ::testing::WithParamInterface<StoredGrid> {};

TEST_P(LayoutGridTest, AFormWithoutAGridOfItsOwnIsLaidOutOnItsCells) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 2, 10).field("b", 3, 20, 5));
    FakeWidget* a = cell_sized(1);
    FakeWidget* b = cell_sized(2);
    form.grid_width = GetParam().width;
    form.grid_height = GetParam().height;
    pi_form_layout(&form);
    EXPECT_EQ(form.content_width, 320);
    EXPECT_EQ(form.content_height, 160);
    EXPECT_EQ(a->x, 16);
    EXPECT_EQ(b->x, 160);
    EXPECT_EQ(b->y, 48);
    EXPECT_EQ(form.grid_width, 8);
    EXPECT_EQ(form.grid_height, 16);
}

INSTANTIATE_TEST_SUITE_P(StoredGrids, LayoutGridTest,
                         ::testing::Values(StoredGrid{1, 1}, StoredGrid{-1, -1}, StoredGrid{0, 0},
                                           StoredGrid{12, 1}));

// The report writer's event hook of the report tests: answers event 23 (is
// the screen a report?) with 1 and remembers the screen asked about.
void* asked_screen = nullptr;
int report_hook(int event, int, void* data) {
    if (event != RW_EV_IS_REPORT) return 0;
    asked_screen = data;
    return 1;
}

TEST_F(LayoutTest, AReportScreenIsNeverMovedButItsWindowIsSized) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 0, 10).field("b", 1, 12, 5));
    FakeWidget* a = cell_sized(1);
    FakeWidget* b = cell_sized(2);
    a->width = 150;
    rw_event_hook = report_hook;
    asked_screen = nullptr;
    pi_form_layout(&form);
    EXPECT_EQ(asked_screen, screen);
    EXPECT_EQ(b->x, 96);
    EXPECT_EQ(addin_attr(&field(2)->header, 41), "96");
    EXPECT_EQ(sent(PI_OP_FORM_CLIENT_SIZE_SET), 1);
    EXPECT_EQ(form.window_width, 320);
    EXPECT_EQ(form.window_height, 160);
    // Asked again for a layout, it still moves nothing.
    form.pending |= PI_PENDING_RELAYOUT;
    pi_form_layout(&form);
    EXPECT_EQ(b->x, 96);
}

// Text widgets that grew with their font on two rows: no two overlap, the
// gaps that were wider than one cell come down to it, and every widget's
// add-in attributes 41 and 42 hold where it now lies.
TEST_F(LayoutTest, GrownTextWidgetsNeverOverlap) {
    open(ScreenBuilder("l.scr", 10, 60)
             .field("a", 1, 0, 10).field("b", 1, 12, 5).field("c", 1, 20, 8)
             .field("d", 2, 0, 6).field("e", 2, 8, 6));
    FakeWidget* w[5];
    for (int n = 1; n <= 5; ++n) w[n - 1] = cell_sized(n);
    w[0]->width = 150;
    w[1]->width = 90;
    w[3]->width = 100;
    w[3]->height = 24;
    EXPECT_EQ(pi_form_layout(&form), 1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(addin_attr(&field(i + 1)->header, 41), std::to_string(w[i]->x));
        EXPECT_EQ(addin_attr(&field(i + 1)->header, 42), std::to_string(w[i]->y));
        for (int j = i + 1; j < 5; ++j) {
            const bool apart_x = w[i]->x + w[i]->width <= w[j]->x || w[j]->x + w[j]->width <= w[i]->x;
            const bool apart_y = w[i]->y + w[i]->height <= w[j]->y || w[j]->y + w[j]->height <= w[i]->y;
            EXPECT_TRUE(apart_x || apart_y) << "widgets " << i + 1 << " and " << j + 1 << " overlap";
        }
    }
    EXPECT_GE(w[1]->x, w[0]->x + w[0]->width + 8);  // d, grown below it, pushes it on too
    EXPECT_EQ(w[2]->x, w[1]->x + w[1]->width + 8);
    EXPECT_EQ(w[4]->x, w[3]->x + w[3]->width + 8);
}

TEST_F(LayoutTest, NoWindowNoLayout) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 0, 10));
    fake.answer(PI_OP_FORM_EXISTS, 0);
    fake.clear_log();
    EXPECT_EQ(pi_form_layout(&form), -2);
    EXPECT_EQ(fake.ops(), std::vector<int>{PI_OP_FORM_EXISTS});
}

TEST_F(LayoutTest, ArraysScrollingTogetherShareOneOccurrenceStep) {
    open(ScreenBuilder("l.scr", 20, 40)
             .field("a", 1, 0, 10).array(3).scrolling(10)
             .field("b", 1, 12, 5).array(3).scrolling(10)
             .sync_group("g", {1, 4}));
    make(1);
    make(4);
    PiArray* a = pi_field_array(field(1));
    PiArray* b = pi_field_array(field(4));
    widgets.find(&a->displays[0])->height = 20;  // a taller font
    widgets.find(&b->displays[0])->height = 16;
    a->spacing = 2;
    b->spacing = 0;
    pi_form_layout(&form);
    EXPECT_EQ(a->spacing, 2);
    EXPECT_EQ(b->spacing, 6);
    EXPECT_EQ(addin_attr(&field(4)->header, 43), "6");
    EXPECT_EQ(addin_attr(&field(1)->header, 43), "2");
}

TEST_F(LayoutTest, TheCellPassKeepsTheScreenWithin254Columns) {
    open(ScreenBuilder("l.scr", 10, 250).field("a", 1, 0, 100).field("b", 1, 120, 100));
    cell_sized(1);
    cell_sized(2);
    screen->flags |= SCR_EDIT_MODE;
    // Wider text than 254 columns: a's 100 characters and b's 100 with the
    // gap between them at 8 pixels a character come to 220; a wider run
    // (b moved to column 200) must still end within 254.
    pi_field_array(field(2))->x = 200 * 8;
    PiLayout cells{};
    EXPECT_EQ(pi_layout_refit_screen(screen, &cells), 0);
    EXPECT_LE(cells.frame_item->x.work_extent, 254);
    EXPECT_LE(screen->columns, 254);
    EXPECT_LE(field(2)->elements[0].column + field(2)->length, 254);
    screen->flags &= ~SCR_EDIT_MODE;
}

// A plain box is a layout area of its own: what grows inside it is laid out
// there first, the box takes the size its contents need, and the widgets
// beside it make room for the grown box.
TEST_F(LayoutTest, ABoxGrowsWithItsContentsAndPushesItsNeighbour) {
    open(ScreenBuilder("l.scr", 10, 60)
             .field("in", 2, 12, 10)
             .field("right", 2, 32, 5)
             .box(1, 10, 4, 30));
    FakeWidget* in = cell_sized(1);
    FakeWidget* right = cell_sized(2);
    PiGraph* area = make_graph();
    in->width = 200;  // 120 pixels past its cells: more than the box holds
    EXPECT_EQ(pi_form_layout(&form), 1);
    EXPECT_GE(in->x, area->x);
    EXPECT_LE(in->x + in->width, area->end_x + 1);
    EXPECT_GT(area->end_x + 1 - area->x, 21 * 8);  // wider than its 21 columns
    EXPECT_EQ(right->x, area->end_x + 1 + 8);      // the gap of one cell kept
    EXPECT_EQ(addin_attr(&box()->header, 41), std::to_string(area->x));
    EXPECT_EQ(addin_attr(&box()->header, 47), std::to_string(area->end_x));
    EXPECT_EQ(area->nested_layout, nullptr);  // freed with the pass
}

// A box laid out as a region is four sides as thick as its border width,
// which the driver gives as 0 for anything but a line: a field that grows
// down past the gap below it pushes the bottom side, and the box then ends on
// the field's last row. Only a refused width counts as one pixel.
TEST_F(LayoutTest, ARegionBoxEndsOnTheRowOfTheFieldThatPushedIt) {
    struct Case {
        const char* what;
        bool refused;
        int past;  // the box's last row less the field's
    };
    const Case cases[] = {
        {"the driver's width of a box, 0", false, 0},
        {"a refused width, taken as 1", true, 1},
    };
    open(ScreenBuilder("l.scr", 10, 60).field("in", 3, 12, 10).box(1, 10, 4, 30));
    FakeWidget* in = cell_sized(1);
    PiGraph* region = make_graph();
    ASSERT_EQ(region->type, PI_GRAPH_BOX);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refused) fake.handle(PI_OP_GRAPH_BORDER, [](int, void*) { return -2; });
        region->flags |= PI_GRAPH_POSITION_REGION;
        in->height = 64;  // from row 32 to 95, past the box's bottom at 79
        xi_screen_mark_adjust(screen);  // laid out again from the cells
        ASSERT_GE(pi_form_layout(&form), 0);
        EXPECT_EQ(region->y, 16);
        EXPECT_EQ(region->end_y, in->y + in->height - 1 + c.past);
        EXPECT_EQ(addin_attr(&box()->header, 46), std::to_string(region->end_y));
    }
}

// Once the pass has laid a screen in cells out, the screen is laid out in
// pixels: a later pass keeps the places it gave, until sm_adjust_area asks
// for a new layout, which the next pass makes from the cells again.
TEST_F(LayoutTest, AScreenLaidOutOnceIsPlacedAgainOnlyWhenAnAdjustmentIsAsked) {
    open(ScreenBuilder("l.scr", 10, 60).field("in", 3, 12, 10).box(1, 10, 4, 30));
    FakeWidget* in = cell_sized(1);
    PiGraph* region = make_graph();
    region->flags |= PI_GRAPH_POSITION_REGION;
    ASSERT_EQ(xi_screen_is_positioned(screen), 0);
    ASSERT_GE(pi_form_layout(&form), 0);
    EXPECT_EQ(xi_screen_is_positioned(screen), 1);
    EXPECT_EQ(screen->layout_mode, SCR_LAYOUT_PIXELS);
    const int end_y = region->end_y;

    in->height = 64;  // grown past the box's bottom
    EXPECT_EQ(pi_form_layout(&form), 1);
    EXPECT_EQ(region->end_y, end_y) << "laid out already: not placed again";

    ASSERT_EQ(xi_screen_current(), screen);
    EXPECT_EQ(sm_adjust_area(), 0);
    EXPECT_EQ(xi_screen_is_positioned(screen), 0);
    ASSERT_GE(pi_form_layout(&form), 0);
    EXPECT_EQ(region->end_y, in->y + in->height - 1);
    EXPECT_EQ(xi_screen_is_positioned(screen), 1);
}

// The widgets inside a box move with it.
TEST_F(LayoutTest, WhatLiesInABoxMovesWithTheBox) {
    open(ScreenBuilder("l.scr", 10, 60)
             .field("left", 2, 0, 5)
             .field("in", 2, 12, 10)
             .box(1, 10, 4, 30));
    FakeWidget* left = cell_sized(1);
    FakeWidget* in = cell_sized(2);
    PiGraph* area = make_graph();
    left->width = 120;  // reaches 40 pixels into the box
    pi_form_layout(&form);
    EXPECT_EQ(area->x, left->width + 8);  // the gap of 5 cells kept down to one
    EXPECT_EQ(in->x - area->x, 16);             // still two cells inside it
    EXPECT_EQ(in->y - area->y, 16);
    EXPECT_EQ(addin_attr(&field(2)->header, 41), std::to_string(in->x));
}

// The cell pass measures a field or label in characters, one line high,
// unless the field keeps the size of its picture: then its pixels in whole
// grid steps; a layout area by the cells it spans. A screen laid out in
// pixels starts from the pixels its widgets take.
TEST_F(LayoutTest, TheCellPassMeasuresInCharactersOrByThePicture) {
    struct Case {
        const char* what;
        enum { kField, kLabel, kArea } object;
        int pixel_mode;
        bool keeps_image;
        int want_old_width;   // pixels
        int want_new_width;   // grid steps
    };
    const Case cases[] = {
        {"characters", Case::kField, 0, false, 4 * 8, 4},
        {"a kept picture size", Case::kField, 0, true, 4 * 8, 13},  // 100 / 8 = 12.5, rounded
        {"a pixel screen starts from its pixels", Case::kField, 1, false, 100, 4},
        {"a label's characters", Case::kLabel, 0, false, 4 * 8, 4},
        {"a label on a pixel screen starts from its pixels", Case::kLabel, 1, false, 100, 4},
        {"a layout area's cells", Case::kArea, 0, false, 10 * 8, 10},
        {"a layout area on a pixel screen starts from its pixels", Case::kArea, 1, false, 100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("l.scr", 10, 40);
        b.layout_mode(c.pixel_mode != 0 ? 3 : 0);
        if (c.object == Case::kLabel) {
            b.label(1, 0, "Name");
        } else if (c.object == Case::kArea) {
            b.box(1, 0, 1, 9);
        } else {
            b.field("a", 1, 0, 4);
            // Flag 159, the keep-the-picture-size flag: bit 31 of the flag block.
            if (c.keeps_image) b.attr_bytes(62, {1, 0, 0, 0, 0x80});
        }
        open(b);
        void* object = nullptr;
        if (c.object == Case::kArea) {
            box()->flags = (box()->flags & ~(BOX_VLINE | BOX_BOX | BOX_GRID | BOX_CHART | BOX_TAB_DECK)) | BOX_LAYOUT;
            PiGraph* area = make_graph();
            ASSERT_NE(area, nullptr);
            area->x = 0;
            area->y = 16;
            area->end_x = 99;
            area->end_y = 31;
            object = box();
        } else if (c.object == Case::kLabel) {
            PiLabel* label = make_label();
            ASSERT_NE(label, nullptr);
            FakeWidget* w = widgets.find(label);
            ASSERT_NE(w, nullptr);
            w->width = 100;
            w->height = 16;
            label->x = 0;
            label->y = 16;
            object = xi_screen_first_label(screen);
        } else {
            FakeWidget* w = cell_sized(1);
            w->width = 100;
            PiArray* array = pi_field_array(field(1));
            array->x = 0;
            array->y = 16;
            object = field(1);
        }
        PiLayout layout{};
        pi_layout_init(&form, c.pixel_mode, 0, &layout, nullptr);
        ASSERT_EQ(pi_layout_run(&layout, c.pixel_mode, 0), 0);
        const PiLayoutItem* item = nullptr;
        for (int i = 0; i < layout.item_count; ++i)
            if (layout.items[i].object == object) item = &layout.items[i];
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->x.extent, c.want_old_width);
        EXPECT_EQ(item->x.work_extent, c.want_new_width);
        pi_layout_free(&layout);
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// A layout area runs across the whole of the form's content, one cell line
// high; one already in place is left as it is.
TEST_F(LayoutTest, ALayoutAreaStretchesAcrossTheFormsContent) {
    open(ScreenBuilder("l.scr", 10, 40).box(3, 2, 3, 20));
    box()->flags = (box()->flags & ~(BOX_VLINE | BOX_BOX | BOX_GRID | BOX_CHART | BOX_TAB_DECK)) | BOX_LAYOUT;
    ASSERT_EQ(xi_box_type(box()), XI_BOX_LAYOUT);
    PiGraph* area = make_graph();
    ASSERT_NE(area, nullptr);
    fake.handle(PI_OP_FORM_CONTENT_SIZE, [](int, void* data) {
        auto* size = static_cast<PiSizeRecord*>(data);
        size->width = 321;
        size->height = 200;
        return 0;
    });
    FakeWidget* w = widgets.find(area);
    ASSERT_NE(w, nullptr);
    w->x = 16;
    w->y = 48;
    w->width = 100;
    w->height = 16;
    const int ch = form.cell_height;
    ASSERT_GT(ch, 0);
    pi_layout_area_bounds(&form);
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(w->y, 48);
    EXPECT_EQ(w->width, 320);
    EXPECT_EQ(w->height, ch);
    EXPECT_EQ(area->x, 0);
    EXPECT_EQ(area->y, 48);
    EXPECT_EQ(area->end_x, 319);
    EXPECT_EQ(area->end_y, 48 + ch - 1);
    auto cells = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    ScreenObject* attrs = &box()->header;
    EXPECT_EQ(addin_attr(attrs, 47), "320");
    EXPECT_EQ(addin_attr(attrs, 38), cells(320.0 / form.cell_width));
    EXPECT_EQ(addin_attr(attrs, 41), "0");
    EXPECT_EQ(addin_attr(attrs, 15), "0.0");
    EXPECT_EQ(addin_attr(attrs, 46), std::to_string(48 + ch - 1));
    EXPECT_EQ(addin_attr(attrs, 37), cells(static_cast<double>(48 + ch - 1) / ch));
    EXPECT_EQ(addin_attr(attrs, 42), "48");
    EXPECT_EQ(addin_attr(attrs, 16), cells(48.0 / ch));

    const int sets = sent(PI_OP_GRAPH_RECT_SET);
    addin_attr_set(attrs, 41, 0, "7");
    pi_layout_area_bounds(&form);
    EXPECT_EQ(sent(PI_OP_GRAPH_RECT_SET), sets);
    EXPECT_EQ(addin_attr(attrs, 41), "7");
}

// Boxes nested in each other are laid out from the inside out, each by the
// layout of the innermost box holding it; a box reached from a second
// enclosing box (two boxes overlapping round it) is laid out once, by the
// first, and dropped from the second.
TEST_F(LayoutTest, ABoxReachedTwiceIsDroppedFromTheSecondLayout) {
    open(ScreenBuilder("l.scr", 12, 60)
             .field("f", 5, 23, 3)
             .box(1, 1, 8, 30)     // A1
             .box(3, 20, 10, 50)   // A2, overlapping A1
             .box(4, 22, 7, 28));  // B, inside both
    cell_sized(1);
    PiGraph* a1 = make_graph(0);
    PiGraph* a2 = make_graph(1);
    PiGraph* b = make_graph(2);
    PiLayout layout{};
    pi_layout_init(&form, 0, 1, &layout, nullptr);
    ASSERT_EQ(pi_layout_run(&layout, 0, 1), 0);
    auto objects = [](const PiLayout* l) {
        std::vector<void*> out;
        for (int i = 0; l != nullptr && i < l->item_count; ++i) out.push_back(l->items[i].object);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto sorted = [](std::vector<void*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(objects(&layout), sorted({box(0), box(1)}));
    ASSERT_NE(a1->nested_layout, nullptr);
    ASSERT_NE(a2->nested_layout, nullptr);
    ASSERT_NE(b->nested_layout, nullptr);
    EXPECT_EQ(objects(a1->nested_layout), std::vector<void*>{box(2)});
    EXPECT_EQ(objects(a2->nested_layout), std::vector<void*>{});
    EXPECT_EQ(objects(b->nested_layout), std::vector<void*>{field(1)});
    EXPECT_EQ(b->nested_layout->parent, a1->nested_layout);
    pi_layout_free(&layout);
    EXPECT_EQ(a1->nested_layout, nullptr);
    EXPECT_EQ(a2->nested_layout, nullptr);
    EXPECT_EQ(b->nested_layout, nullptr);
}

// The screen's spacing settings: the smallest gap kept between widgets (48)
// and whether space freed by a shrinking widget is given back (52).
TEST_F(LayoutTest, TheScreensSpacingSettingsRuleTheGaps) {
    struct Case {
        const char* name;
        int code;
        const char* text;
        int a_width;
        int b_x;
    };
    const Case cases[] = {
        {"one cell across by default", 0, "", 150, 158},
        {"a gap of 3 pixels", 48, "3 p", 150, 153},
        {"a gap of 2 cells, more than there was", 48, "2", 150, 166},
        {"a shrinking widget gives its space back", 0, "", 40, 56},
        {"shrinking given back across (D)", 52, "D", 40, 56},
        {"shrinking kept (P)", 52, "P", 40, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenBuilder b("l.scr", 10, 40);
        if (c.code != 0) b.addin(c.code, c.text);
        open(b.field("a", 1, 0, 10).field("b", 1, 12, 5));
        FakeWidget* a = cell_sized(1);
        FakeWidget* w = cell_sized(2);
        a->width = c.a_width;
        pi_form_layout(&form);
        EXPECT_EQ(w->x, c.b_x);
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// The form's width after a widget shrinks, by the horizontal shrinking
// letter: 'D' (the default) takes the freed space off the form, another
// letter keeps the width, and 'P' gives nothing back at all.
TEST_F(LayoutTest, TheShrinkingLetterDecidesWhetherTheFormNarrows) {
    struct Case {
        const char* name;
        const char* letter;  // sub-code 52, null: not given
        int want_width;
    };
    const Case cases[] = {
        {"default", nullptr, 320 - 40},
        {"D", "D", 320 - 40},
        {"N keeps the width", "N", 320},
        {"P keeps the width", "P", 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenBuilder b("l.scr", 10, 40);
        if (c.letter != nullptr) b.addin(52, c.letter);
        open(b.field("a", 1, 0, 10).field("b", 1, 12, 5));
        FakeWidget* a = cell_sized(1);
        cell_sized(2);
        a->width = 40;
        pi_form_layout(&form);
        EXPECT_EQ(form.content_width, c.want_width);
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// A bordered character screen keeps a cell round its widgets; its window
// draws a frame of its own, so the border cells are taken away, and where a
// widget touched the border the region margin (half a cell) stands instead.
TEST_F(LayoutTest, AWindowTakesTheBorderCellsOfABorderedScreenAway) {
    open(ScreenBuilder("l.scr", 10, 40).border(7, true).field("a", 1, 2, 10));
    FakeWidget* a = cell_sized(1);
    pi_form_layout(&form);
    EXPECT_EQ(a->x, 8);
    EXPECT_EQ(a->y, 8);
    EXPECT_EQ(form.content_width, 38 * 8);
    EXPECT_EQ(form.content_height, 8 * 16 + 8);
}

// The form's own layout remembers, the first time, how far its widgets lay
// from the edges; later layouts keep what it remembered.
TEST_F(LayoutTest, TheFirstLayoutRemembersTheWidgetsDistanceFromTheEdges) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 2, 3, 10));
    cell_sized(1);
    pi_form_layout(&form);
    EXPECT_NE(form.state & PI_FORM_EXTREMES, 0u);
    EXPECT_EQ(form.extreme_start[0], 24);
    EXPECT_EQ(form.extreme_start[1], 32);
    EXPECT_EQ(form.extreme_gap[0], 320 - 24 - 80);
    EXPECT_EQ(form.extreme_gap[1], 160 - 32 - 16);
    pi_field_array(field(1))->x = 0;
    form.state &= ~PI_FORM_LAID_OUT;
    pi_form_layout(&form);
    EXPECT_EQ(form.extreme_start[0], 24);
}

// A line's "trim_ends" text (add-in sub-code 67) trims it along its length
// by the cell size less its border width: half of that at the start ("1"),
// at both ends ("B"), at the end (any other letter) or nowhere ("N").
TEST_F(LayoutTest, ALinesTrimEndsTextTrimsItAlongItsLength) {
    struct Case {
        const char* text;
        int x;
        int width;
    };
    // Columns 2..11 (16 to 96 pixels), 1 pixel thick in 8-pixel cells: 7 to trim.
    const Case cases[] = {{"", 16, 80}, {"N", 16, 80}, {"1", 19, 77}, {"B", 19, 73}, {"E", 16, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("trim_ends \"") + c.text + "\"");
        ScreenBuilder b("l.scr", 10, 40);
        b.box(3, 2, 3, 11).box_flags(0);
        if (*c.text != '\0') b.addin(67, c.text);
        open(b);
        PiGraph* line = make_graph();
        ASSERT_EQ(line->type, PI_GRAPH_HLINE);
        PiLayout layout{};
        pi_layout_init(&form, 0, 1, &layout, nullptr);
        ASSERT_EQ(pi_layout_run(&layout, 0, 1), 0);
        ASSERT_EQ(layout.item_count, 1);
        EXPECT_EQ(layout.items[0].kind, PI_LAYOUT_HLINE);
        EXPECT_EQ(layout.items[0].x.position, c.x);
        EXPECT_EQ(layout.items[0].x.extent, c.width);
        EXPECT_EQ(layout.items[0].y.position, 3 * 16 + 7);  // one pixel through the middle of its cells
        EXPECT_EQ(layout.items[0].y.extent, 1);
        pi_layout_free(&layout);
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// The cell pass of a screen being edited takes the laid-out pixels back into
// the screen's cells: fields, display texts and boxes move to their new
// cells, and the fields are numbered again in their new order.
TEST_F(LayoutTest, TheCellPassMovesEveryObjectAndNumbersTheFieldsAgain) {
    open(ScreenBuilder("l.scr", 12, 40)
             .field("a", 1, 0, 10)
             .field("b", 4, 0, 5)
             .label(6, 1, "Name:")
             .box(7, 1, 8, 20));
    cell_sized(1);
    cell_sized(2);
    FieldRecord* a = field(1);
    FieldRecord* b = field(2);
    PiLabel* label = make_label();
    PiGraph* graph = make_graph();
    // Where the window pass put them: b above a, the text and the box moved.
    pi_field_array(b)->y = 0;
    label->x = 80;
    label->y = 96;
    graph->x = 40;
    graph->end_x = 40 + 20 * 8 - 1;
    graph->y = 128;
    graph->end_y = 128 + 2 * 16 - 1;
    screen->flags |= SCR_EDIT_MODE;
    PiLayout cells{};
    EXPECT_EQ(pi_layout_refit_screen(screen, &cells), 0);
    screen->flags &= ~SCR_EDIT_MODE;
    EXPECT_EQ(element(1)->field, b);
    EXPECT_EQ(element(2)->field, a);
    EXPECT_EQ(b->elements[0].line, 0);
    EXPECT_EQ(a->elements[0].line, 1);
    TextArea* text = xi_screen_first_label(screen);
    EXPECT_EQ(text->line, 6);
    EXPECT_EQ(text->column, 10);
    EXPECT_EQ(box()->top, 8);
    EXPECT_EQ(box()->left, 5);
    EXPECT_EQ(cells.items, nullptr);  // the records are freed
}

// A screen laid out in pixels whose height and width attributes ask for a
// size in inches: its window takes that size even when the pass does not run
// again (the form is laid out already), and keeps it when its content grows.
TEST_F(LayoutTest, APixelScreenTakesTheSizeItsAttributesAskFor) {
    open(ScreenBuilder("l.scr", 5, 7).layout_mode(3).field("a", 1, 0, 4));
    cell_sized(1);
    // The window's client area is the size last given to it.
    fake.handle(PI_OP_FORM_CLIENT_SIZE, [this](int, void* data) {
        auto* size = static_cast<PiSizeRecord*>(data);
        size->width = static_cast<int16_t>(form.window_width);
        size->height = static_cast<int16_t>(form.window_height);
        return 0;
    });
    pi_form_layout(&form);
    ASSERT_NE(form.state & PI_FORM_LAID_OUT, 0u);
    addin_attr_set(&screen->header, 14, 0, "6in");
    addin_attr_set(&screen->header, 13, 0, "4in");
    pi_form_fit_font(&form, 13, 0);
    int want_w = 0, want_h = 0;
    PiMeasure inches{};
    pi_measure_parse(&inches, "6in");
    ASSERT_EQ(pi_measure_to_pixels(&form, nullptr, nullptr, &inches, 0, &want_w), 0);
    pi_measure_parse(&inches, "4in");
    ASSERT_EQ(pi_measure_to_pixels(&form, nullptr, nullptr, &inches, 1, &want_h), 0);
    ASSERT_GT(want_w, 7 * 8);
    ASSERT_GT(want_h, 5 * 16);
    pi_form_layout(&form);
    EXPECT_EQ(form.window_width, want_w);
    EXPECT_EQ(form.window_height, want_h);
    EXPECT_EQ(form.requested_width, 0);
    EXPECT_EQ(form.requested_height, 0);
    // Content grown past the window scrolls: the window keeps its size.
    FakeWidget* a = widgets.find(&pi_field_array(field(1))->displays[0]);
    a->width = want_w + 200;
    a->height = want_h + 100;
    form.pending |= PI_PENDING_RELAYOUT;
    pi_form_layout(&form);
    EXPECT_GE(form.content_width, want_w + 200);
    EXPECT_EQ(form.window_width, want_w);
    EXPECT_EQ(form.window_height, want_h);
}

// What the pass does with a pixel screen it laid out before, by what is
// pending: the algorithm does not run again, the layout counts as changed,
// and the widget geometry is applied again only on a relayout request; the
// pass clears the request, the spreading flag and the requested size.
TEST_F(LayoutTest, ALaidOutPixelScreenIsPlacedAgainOnlyOnRequest) {
    struct Case {
        const char* what;
        uint32_t pending;
        uint32_t state;
        bool geometry;
    };
    const Case cases[] = {
        {"laid out, nothing pending", 0, 0, false},
        {"laid out, relayout requested", PI_PENDING_RELAYOUT, 0, true},
        {"laid out while spreading", 0, PI_FORM_SPREADING, false},
    };
    open(ScreenBuilder("l.scr", 5, 20).layout_mode(3).field("a", 1, 0, 4));
    FakeWidget* a = cell_sized(1);
    ASSERT_GE(pi_form_layout(&form), 0);
    const int placed_x = a->x;
    ASSERT_NE(form.state & PI_FORM_LAID_OUT, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.pending |= c.pending;
        form.state |= c.state;
        form.requested_width = 90;
        a->x = placed_x + 40;  // the geometry step would move it back
        fake.clear_log();
        EXPECT_EQ(pi_form_layout(&form), 1);
        EXPECT_EQ(!fake.calls_of(PI_OP_WIDGET_MOVE).empty(), c.geometry);
        EXPECT_EQ(a->x, c.geometry ? placed_x : placed_x + 40);
        EXPECT_EQ(form.pending & PI_PENDING_RELAYOUT, 0u);
        EXPECT_EQ(form.state & PI_FORM_SPREADING, 0u);
        EXPECT_EQ(form.requested_width, 0);
        EXPECT_EQ(form.requested_height, 0);
    }
}

// A screen shown through a viewport gets a window of the viewport's share of
// its content: half the columns and a third of the lines.
TEST_F(LayoutTest, AViewportsWindowIsItsShareOfTheContent) {
    open(ScreenBuilder("l.scr", 12, 40).field("a", 1, 0, 10));
    cell_sized(1);
    sm_viewport(0, 0, 4, 20, 0, 0);
    pi_form_layout(&form);
    EXPECT_EQ(form.content_width, 320);
    EXPECT_EQ(form.content_height, 192);
    EXPECT_EQ(form.window_width, 320 * 20 / 40);
    EXPECT_EQ(form.window_height, 192 * 4 / 12);
}

// A widget moved at run time flags its pixel screen as changed; the next
// layout then takes its results back into the screen's cells, where a
// position given by a measure is written as the cell the widget stands on.
// Without the move the cells are left as they were.
TEST_F(LayoutTest, AWidgetMovedAtRunTimeHasTheLayoutWrittenBackIntoCells) {
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "a widget moved" : "nothing moved");
        // b stands in column 14 of the cells, its measure puts it at 20.
        open(ScreenBuilder("l.scr", 10, 40)
                 .layout_mode(3)
                 .field("a", 1, 0, 10)
                 .field("b", 1, 14, 5)
                 .addin(15, "20")
                 .field("c", 5, 0, 5));
        cell_sized(1);
        FakeWidget* b = cell_sized(2);
        cell_sized(3);
        ASSERT_GE(pi_form_layout(&form), 0);
        ASSERT_EQ(b->x, 160);
        ASSERT_EQ(element(2)->column, 14);
        if (moved) {
            const ControlHook saved = xi_set_control_hook(pi_control_dispatch);
            EXPECT_EQ(sm_fset(3, FD_LINE, 6), 0);
            xi_set_control_hook(saved);
            EXPECT_NE(screen->flags & SCR_CHANGED, 0u) << "the move flags the screen as changed";
        }
        EXPECT_EQ(pi_form_layout(&form), 1);
        EXPECT_EQ(element(2)->column, moved ? 20 : 14);
        EXPECT_EQ(screen->flags & SCR_CHANGED, 0u) << "the mark is taken by the layout";
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// While a window-size change is spread over the widgets, a window one pixel
// larger than the laid-out size keeps its size, and the content is stored
// again to fill it.
TEST_F(LayoutTest, ASpreadWindowKeepsItsLastPixel) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 0, 10));
    cell_sized(1);
    form.window_width = 321;
    form.window_height = 161;
    form.state |= PI_FORM_SPREADING;
    pi_form_layout(&form);
    EXPECT_EQ(form.window_width, 321);
    EXPECT_EQ(form.window_height, 161);
    EXPECT_EQ(form.content_width, 321);
    EXPECT_EQ(form.content_height, 161);
    EXPECT_EQ(form.state & PI_FORM_SPREADING, 0u);
}

// The cell pass gives an array the occurrence step its pixels now take: an
// element 16 pixels high with 16 pixels of spacing steps two lines down.
TEST_F(LayoutTest, TheCellPassStepsAnArraysOccurrencesAsItsPixelsDo) {
    open(ScreenBuilder("l.scr", 12, 40).field("a", 1, 0, 10).array(3));
    cell_sized(1);
    pi_field_array(field(1))->spacing = 16;
    screen->flags |= SCR_EDIT_MODE;
    PiLayout cells{};
    EXPECT_EQ(pi_layout_refit_screen(screen, &cells), 0);
    screen->flags &= ~SCR_EDIT_MODE;
    FieldRecord* a = field(1);
    EXPECT_EQ(a->elements[0].line, 1);
    EXPECT_EQ(a->elements[1].line, 3);
    EXPECT_EQ(a->elements[2].line, 5);
}

// A grid that shows more rows than its columns have elements (its rows were
// raised after the columns were made) takes its columns' group to its rows;
// while the columns show the grid's rows the group is left alone.
TEST_F(LayoutTest, GridColumnsShowAsManyOccurrencesAsTheirGridHasRows) {
    ScreenBuilder b("grid.scr", 24, 80);
    b.field("c1", 16, 6, 6).widget(2).field("c2", 16, 13, 6).widget(2);
    ScreenBuilder::GridSettings settings;
    settings.rows = 3;
    settings.step = 2;
    b.grid(15, 1, 23, 45).grid_settings(settings).grid_columns({1, 2});
    open(b);
    SyncGroup* group = sync_group_of(field(1));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(int{field(1)->element_count}, 3);
    const int step = group->step;

    pi_form_layout(&form);
    EXPECT_EQ(group->rows, 3);
    EXPECT_EQ(group->step, step) << "a group the grid agrees with is not set again";

    gw_field_grid(field(1))->rows = 5;
    pi_form_layout(&form);
    EXPECT_EQ(group->rows, 5);
    EXPECT_EQ(int{field(1)->element_count}, 5);
    EXPECT_EQ(int{field(2)->element_count}, 5);
    EXPECT_EQ(pi_form_in_redraw(&form), 0) << "the redraw mark lasts only while the group changes";
}

}  // namespace

// The windows driver gives a graph's drawing its size only when the geometry
// is applied after the pass, and reports no extent before: a chart box (a
// region of its own) keeps its cell size instead of shrinking to nothing.
TEST_F(LayoutTest, AChartTheDriverHasNotSizedYetKeepsItsSize) {
    open(ScreenBuilder("l.scr", 10, 60).chart(2, 5, 6, 24, {}));
    PiGraph* chart = make_graph();
    ASSERT_EQ(chart->type, PI_GRAPH_CHART);
    FakeWidget* node = widgets.find(chart);
    ASSERT_NE(node, nullptr);
    node->width = 0;
    node->height = 0;
    pi_form_layout(&form);
    EXPECT_EQ(chart->x, 5 * 8);
    EXPECT_EQ(chart->y, 2 * 16);
    EXPECT_EQ(chart->end_x - chart->x + 1, 20 * 8);
    EXPECT_EQ(chart->end_y - chart->y + 1, 5 * 16);
    EXPECT_EQ(addin_attr(&box()->header, 47), std::to_string(chart->end_x));
    EXPECT_EQ(addin_attr(&box()->header, 46), std::to_string(chart->end_y));
}
