// The form layout pass against the fake driver's widget model: widgets that
// keep their cell sizes stay put, widgets that grew push their neighbours
// apart, report screens are only sized, and layout areas stretch to the
// form's width.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pi/pigeom.h"
#include "pi/pigraph.h"
#include "pi/pilayout.h"
#include "props/attrlist.h"
#include "sm_rw.h"
#include "support/fakepiwidgets.h"
#include "test_piarray_fixture.h"

namespace {

using ost_test::FakeWidget;
using ost_test::PiArrayFixture;
using ost_test::ScreenBuilder;

std::string attr(ScreenObject* object, int code) {
    const char* text = addin_attr_text(object, code);
    return text != nullptr ? text : "(none)";
}

class LayoutTest : public PiArrayFixture {
protected:
    RwEventHook saved_hook = nullptr;

    void SetUp() override {
        saved_hook = rw_event_hook;
        fake.answer(PI_OP_FORM_EXISTS, 1);
    }
    void TearDown() override {
        rw_event_hook = saved_hook;
        PiArrayFixture::TearDown();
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
    EXPECT_EQ(attr(&field(2)->header, 41), "160");
    EXPECT_EQ(attr(&field(2)->header, 42), "48");
}

TEST_F(LayoutTest, AWiderWidgetPushesItsNeighbourAndKeepsTheGap) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 0, 10).field("b", 1, 12, 5));
    FakeWidget* a = cell_sized(1);
    FakeWidget* b = cell_sized(2);
    a->width = 150;  // grew with its font: 70 pixels past its cells
    EXPECT_EQ(pi_form_layout(&form), 1);
    EXPECT_GE(b->x, a->x + a->width + 8);  // no overlap, the minimum space kept
    EXPECT_EQ(b->y, a->y);
    EXPECT_EQ(attr(&field(2)->header, 41), std::to_string(b->x));
    EXPECT_EQ(pi_field_array(field(2))->x, b->x);
    char cells[32];
    std::snprintf(cells, sizeof cells, "%.2f", b->x / 8.0);
    EXPECT_EQ(attr(&field(2)->header, 15), cells);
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

int report_hook(int event, int, void*) { return event == RW_EV_IS_REPORT ? 1 : 0; }

TEST_F(LayoutTest, AReportScreenIsNeverMovedButItsWindowIsSized) {
    open(ScreenBuilder("l.scr", 10, 40).field("a", 1, 0, 10).field("b", 1, 12, 5));
    FakeWidget* a = cell_sized(1);
    FakeWidget* b = cell_sized(2);
    a->width = 150;
    rw_event_hook = report_hook;
    pi_form_layout(&form);
    EXPECT_EQ(b->x, 96);
    EXPECT_EQ(sent(PI_OP_FORM_CLIENT_SIZE_SET), 1);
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
    EXPECT_EQ(attr(&field(4)->header, 43), "6");
    EXPECT_EQ(attr(&field(1)->header, 43), "2");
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

}  // namespace
