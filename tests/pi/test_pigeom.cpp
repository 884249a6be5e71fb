// Widget geometry and form size against the fake driver's widget model: the
// geometry step and its attributes, window sizing and scroll-bar refit,
// sm_win_shrink, the content extent in cells, and the bounds queries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/xiscreen.h"
#include "pi/pigeom.h"
#include "pi/pigraph.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "props/attrlist.h"
#include "props/objcopy.h"
#include "screens/screenrec.h"
#include "support/fakepiforms.h"
#include "support/fakepigeom.h"
#include "support/fakepiwidgets.h"
#include "support/piarray_fixture.h"

namespace {

using ost_test::addin_attr;
using ost_test::FakeWidget;
using ost_test::PiArrayFixture;
using ost_test::ScreenBuilder;

// Pins the driver's font at 8 by 16 pixels, so the tests can turn pixels into cells by hand: 20
// pixels across are 2.50 columns and 40 pixels down are 2.50 lines. Tests open a screen, change
// the pixel measures kept in an array, label, graph or form, run a step, then compare the fake
// widgets, the call log and the attribute texts.
class GeomTest : public PiArrayFixture {
protected:
    int content_width = 400, content_height = 300;  // ops 778 and 779
    // Both sizes start at 400 by 300. Tests that take a size from the driver count on it, such as
    // the dialog width of 400 and the layout area's 50.00 columns.
    int client_width = 400, client_height = 300;

    // The size handlers capture this and read the members at the time of the call, so a test can
    // change a size after SetUp and the next query answers the new one.
    void SetUp() override {
        fake.answer(PI_OP_FORM_EXISTS, 1);
        fake.handle(PI_OP_FORM_CONTENT_SIZE, [this](int, void* d) {
            auto* r = static_cast<PiSizeRecord*>(d);
            r->width = static_cast<int16_t>(content_width);
            r->height = static_cast<int16_t>(content_height);
            return 0;
        });
        fake.handle(PI_OP_FORM_CLIENT_SIZE, [this](int, void* d) {
            auto* r = static_cast<PiSizeRecord*>(d);
            r->width = static_cast<int16_t>(client_width);
            r->height = static_cast<int16_t>(client_height);
            return 0;
        });
        // The driver's font: 8 pixels a character, 16 a line.
        fake.handle(PI_OP_SIZE_CONVERT, [](int, void* d) {
            auto* r = static_cast<PiSizeConvert*>(d);
            r->characters = r->width / 8;
            r->lines = r->height / 16;
            return 0;
        });
    }

    // Returns the operations logged from index first onward. A test takes fake.ops().size() as a
    // mark before the step under test, so that calls made while opening the screen and making the
    // array are not counted.
    std::vector<int> ops_from(size_t first) const {
        std::vector<int> out;
        const auto all = fake.ops();
        for (size_t i = first; i < all.size(); ++i) out.push_back(all[i]);
        return out;
    }
};

// ---- The geometry step ------------------------------------------------------------------

TEST_F(GeomTest, StartColumnKeepsATextMeaningTheSamePixelsAndRewritesAMovedOne) {
    // The start column text "2" means 2 * 8 = 16 pixels, which is where x is put first, so the
    // text stays as it was written, without decimals. At x = 20 it no longer fits and becomes 20 /
    // 8 = 2.50. Attributes 41 and 42 carry x and y in pixels in both rounds.
    open(ScreenBuilder("g.scr", 10, 40).field("f", 2, 2, 5).addin(15, "2"));
    PiArray* array = make(1);
    ASSERT_NE(array, nullptr);
    array->x = 16;
    array->y = 32;
    pi_field_apply_geometry(field(1), 1);
    EXPECT_EQ(addin_attr(&field(1)->header, 15), "2");
    EXPECT_EQ(addin_attr(&field(1)->header, 41), "16");
    EXPECT_EQ(addin_attr(&field(1)->header, 42), "32");

    array->x = 20;
    pi_field_apply_geometry(field(1), 1);
    EXPECT_EQ(addin_attr(&field(1)->header, 15), "2.50");
    EXPECT_EQ(addin_attr(&field(1)->header, 41), "20");
    // The stored x has to reach the driver's widget as well as the attributes, so the widget
    // itself is looked up here.
    const FakeWidget* w = widgets.find(&array->displays[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x, 20);
    EXPECT_EQ(w->y, 32);
}

TEST_F(GeomTest, FieldStepStoresSizeAndCharacterCount) {
    open(ScreenBuilder("g.scr", 10, 40).field("f", 1, 0, 10));
    PiArray* array = make(1);
    ASSERT_NE(array, nullptr);
    pi_field_apply_geometry(field(1), 1);
    const FakeWidget* w = widgets.find(&array->displays[0]);
    // The expected values come from the widget and not from constants, because the step stores the
    // size the driver reports: pixels in 39 and 40, whole characters of 8 pixels in 75.
    EXPECT_EQ(addin_attr(&field(1)->header, 39), std::to_string(w->width));
    EXPECT_EQ(addin_attr(&field(1)->header, 40), std::to_string(w->height));
    EXPECT_EQ(addin_attr(&field(1)->header, 75), std::to_string(w->width / 8));

    // A driver that answers no count removes attribute 75.
    fake.handle(PI_OP_SIZE_CONVERT, [](int, void*) { return 0; });
    // The replaced handler reports success but leaves the record untouched. The step has to tell
    // this from a real count and drop the attribute it stored a moment ago, or a stale count would
    // stay behind.
    pi_field_apply_geometry(field(1), 1);
    EXPECT_EQ(addin_attr(&field(1)->header, 75), "(none)");
}

// With one element there is nothing but the element to place, so exactly one move is expected. A
// second move would mean that something round the element was placed too.
TEST_F(GeomTest, SingleElementFieldPlacesOnlyItsElement) {
    open(ScreenBuilder("g.scr", 10, 40).field("f", 1, 0, 10));
    PiArray* array = make(1);
    array->x = 40;
    array->y = 48;
    const size_t mark = fake.ops().size();
    pi_field_apply_geometry(field(1), 1);
    int moves = 0;
    for (int op : ops_from(mark)) moves += op == PI_OP_WIDGET_MOVE ? 1 : 0;
    EXPECT_EQ(moves, 1);
}

// The array exists but has the kind PI_WK_NOT_SHOWN. The step answers 0, sends nothing and writes
// no attribute, although x and y were changed to give it something to do; had it run, attribute 15
// would read 40 / 8 = 5.00.
TEST_F(GeomTest, AFieldThatIsNotShownIsLeftAsItIs) {
    open(ScreenBuilder("g.scr", 10, 40).field("secret", 1, 0, 10).hidden(2).addin(15, "2"));
    PiArray* array = make(1);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->kind, PI_WK_NOT_SHOWN);
    array->x = 40;
    array->y = 48;
    const size_t mark = fake.ops().size();
    EXPECT_EQ(pi_field_apply_geometry(field(1), 1), 0);
    EXPECT_EQ(ops_from(mark), std::vector<int>{});
    EXPECT_EQ(addin_attr(&field(1)->header, 41), "(none)");
    EXPECT_EQ(addin_attr(&field(1)->header, 15), "2");
}

// Each element starts at the previous one's top plus that one's height plus the spacing. With
// elements 20 pixels high the tops would be 100, 124 and 148. The x is the same for the whole
// column.
TEST_F(GeomTest, ArrayElementsFollowEachOtherWithTheSpacing) {
    open(ScreenBuilder("g.scr", 10, 40).field("f", 1, 0, 10).array(3));
    PiArray* array = make(1);
    ASSERT_EQ(array->display_count, 3);
    array->x = 8;
    array->y = 100;
    array->spacing = 4;
    pi_field_apply_geometry(field(1), 1);
    const FakeWidget* first = widgets.find(&array->displays[0]);
    const FakeWidget* second = widgets.find(&array->displays[1]);
    const FakeWidget* third = widgets.find(&array->displays[2]);
    EXPECT_EQ(first->y, 100);
    EXPECT_EQ(second->y, 100 + first->height + 4);
    EXPECT_EQ(third->y, second->y + second->height + 4);
    EXPECT_EQ(third->x, 8);
}

TEST_F(GeomTest, ApplyGeometryWithoutWindowSendsNothing) {
    open(ScreenBuilder("g.scr", 10, 40).field("f", 1, 0, 10));
    make(1);
    // Replaces the answer 1 given in SetUp. The step has to ask for the window first and stop with
    // -2, so the existence query is the single call logged after the mark.
    fake.answer(PI_OP_FORM_EXISTS, 0);
    const size_t mark = fake.ops().size();
    EXPECT_EQ(pi_form_apply_geometry(&form), -2);
    EXPECT_EQ(ops_from(mark), std::vector<int>{PI_OP_FORM_EXISTS});
}

// The bracket call takes 0 to begin and 1 to end. The last call of a full step must be the one
// with 1, since a bracket left open would leave the driver in the middle of a resize.
TEST_F(GeomTest, ApplyGeometryEndsTheResizeBracket) {
    open(ScreenBuilder("g.scr", 10, 40).field("f", 1, 0, 10));
    make(1);
    fake.clear_log();
    EXPECT_EQ(pi_form_apply_geometry(&form), 0);
    ASSERT_FALSE(fake.calls().empty());
    EXPECT_EQ(fake.calls().back().op, PI_OP_FORM_RESIZE_BRACKET);
    EXPECT_EQ(fake.calls().back().arg, 1);
}

// The frame drawn round an array gets the rectangle round its elements as
// the geometry step placed them (no border, the driver's inner offset 0).
TEST_F(GeomTest, AFramedArraysBoxGetsTheRectangleRoundItsElements) {
    constexpr int kFlagFrame = 147;
    open(ScreenBuilder("g.scr", 20, 40)
             .field("f", 2, 2, 10)
             .array(3)
             .attr_bytes(62, ost_test::display_flag_bytes(kFlagFrame)));
    ost_test::FakePiGeom geom(fake, widgets);
    PiArray* array = make(1);
    ASSERT_NE(array->frame_box, nullptr);
    // The size is changed after the array is made and before the step, so the frame can only be
    // right if the step measures the elements afresh.
    geom.set_size(&array->displays[1], 120, 30);  // the middle element is wider and taller
    pi_field_apply_geometry(field(1), 1);
    const FakeWidget* frame = widgets.find(array->frame_box);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->x, 16);
    EXPECT_EQ(frame->y, 32);
    EXPECT_EQ(frame->width, 120);
    EXPECT_EQ(frame->height, 20 + 30 + 20);
    // The local geom is destroyed when the test body ends, before TearDown runs, so the array is
    // taken down here while geom still exists.
    pi_array_destroy(field(1), 0);
}

// ---- Window size and scroll bars --------------------------------------------------------

TEST_F(GeomTest, WindowSizeIsSentKeptAndStoredInCells) {
    // One call has three effects: the size goes to the driver, the form keeps it in pixels, and
    // the screen gets it in cells, 100 / 8 = 12.50 in attribute 24 and 40 / 16 = 2.50 in 25. The
    // scroll bars are not refitted at once but marked as pending.
    open(ScreenBuilder("g.scr", 10, 40));
    pi_form_set_window_size(&form, 100, 40);
    ASSERT_EQ(fake.ops().back(), PI_OP_FORM_CLIENT_SIZE_SET);
    EXPECT_EQ(form.window_width, 100);
    EXPECT_EQ(form.window_height, 40);
    EXPECT_EQ(addin_attr(&screen->header, 24), "12.50");
    EXPECT_EQ(addin_attr(&screen->header, 25), "2.50");
    EXPECT_NE(form.pending & PI_PENDING_SCROLLBARS, 0u);

    fake.clear_log();
    // The refit depends on the pending flag and clears it, so the second call below has nothing to
    // do and sends nothing.
    pi_form_refit_scrollbars(&form);
    EXPECT_EQ(fake.ops(), std::vector<int>{PI_OP_FORM_SCROLLBARS});
    EXPECT_EQ(form.pending & PI_PENDING_SCROLLBARS, 0u);
    fake.clear_log();
    pi_form_refit_scrollbars(&form);
    EXPECT_TRUE(fake.ops().empty());
}

// The content size goes out between a bracket call with 0 and one with 1. In cells it is 160 / 8 =
// 20.00 in attribute 14 and 64 / 16 = 4.00 in attribute 13: here the width has the higher number,
// while for the window size it has the lower one.
TEST_F(GeomTest, ContentSizeIsBracketedForTheDriver) {
    open(ScreenBuilder("g.scr", 10, 40));
    fake.clear_log();
    pi_form_set_content_size(&form, 160, 64);
    EXPECT_EQ(fake.ops(),
              (std::vector<int>{PI_OP_FORM_RESIZE_BRACKET, PI_OP_FORM_CONTENT_SIZE_SET, PI_OP_FORM_RESIZE_BRACKET}));
    EXPECT_EQ(fake.calls()[0].arg, 0);
    EXPECT_EQ(fake.calls()[2].arg, 1);
    EXPECT_EQ(addin_attr(&screen->header, 14), "20.00");
    EXPECT_EQ(addin_attr(&screen->header, 13), "4.00");
    EXPECT_EQ(form.content_width, 160);
}

TEST_F(GeomTest, WinShrinkWithoutFormDoesNothing) {
    // The screen is only pushed on the stack and not opened, so there is no form to shrink. That
    // counts as success, with 0 and no driver call.
    stack.push(ScreenBuilder("plain.scr", 10, 40).build());
    fake.clear_log();
    EXPECT_EQ(sm_win_shrink(), 0);
    EXPECT_TRUE(fake.ops().empty());
}

TEST_F(GeomTest, WinShrinkFitsContentAndWindowToTheWidgets) {
    open(ScreenBuilder("g.scr", 10, 40).field("f", 1, 1, 10));
    PiArray* array = make(1);
    EXPECT_EQ(sm_win_shrink(), 0);
    // The log is cleared between the request and the pass, so the sizes checked below are those
    // pi_sync_pass sends. Code that calls sm_win_shrink must let a pass run before it relies on
    // the new sizes.
    fake.clear_log();
    pi_sync_pass();
    const FakeWidget* w = widgets.find(&array->displays[0]);
    // With a single widget the content extent is just its right and bottom edge, measured from the
    // form's origin.
    const int width = w->x + w->width;
    const int height = w->y + w->height;
    // Folds operation and bracket argument into one number, operation * 10 + argument, to compare
    // the order in one go: bracket 791 with 0 gives 7910, content size 792 gives 7920, the closing
    // bracket 7911 and client size 793 gives 7930. The window is sized after the content bracket
    // has closed.
    std::vector<int> sizes;
    for (const auto& c : fake.calls())
        if (c.op == PI_OP_FORM_RESIZE_BRACKET || c.op == PI_OP_FORM_CONTENT_SIZE_SET ||
            c.op == PI_OP_FORM_CLIENT_SIZE_SET)
            sizes.push_back(c.op * 10 + (c.op == PI_OP_FORM_RESIZE_BRACKET ? c.arg : 0));
    EXPECT_EQ(sizes, (std::vector<int>{7910, 7920, 7911, 7930}));
    EXPECT_EQ(form.content_width, width);
    EXPECT_EQ(form.content_height, height);
    EXPECT_EQ(form.window_width, width);
    EXPECT_EQ(form.window_height, height);
}

// ---- Content in cells -------------------------------------------------------------------

TEST_F(GeomTest, ContentCellsRaisesTheRecordToTheWidgets) {
    open(ScreenBuilder("g.scr", 10, 40).field("f", 3, 5, 10));
    PiArray* array = make(1);
    const FakeWidget* w = widgets.find(&array->displays[0]);
    PiContentCells record{screen, 2, 2};
    EXPECT_EQ(pi_control_dispatch(PI_CTL_FORM_CONTENT_CELLS, 0, &record), 0);
    // The extent is rounded up to whole cells. A right edge at 120 gives (120 - 1) / 8 + 1 = 15
    // columns, one at 121 gives 16, so a widget that ends inside a cell still gets that cell.
    EXPECT_EQ(record.columns, (w->x + w->width - 1) / 8 + 1);
    EXPECT_EQ(record.lines, (w->y + w->height - 1) / 16 + 1);

    // The record is only ever raised: values already larger than the widgets need come back
    // unchanged.
    PiContentCells larger{screen, 200, 100};
    pi_form_content_cells(&larger);
    EXPECT_EQ(larger.columns, 200);
    EXPECT_EQ(larger.lines, 100);

    // A form whose state is 0 is answered with -2 before any measuring counts.
    form.state = 0;
    EXPECT_EQ(pi_form_content_cells(&record), -2);
}

TEST_F(GeomTest, PixelsSplitIntoCellsAndRemainder) {
    open(ScreenBuilder("g.scr", 10, 40));
    // The pixel point is replaced by the remainder within the cell: 21 = 2 * 8 + 5 and 35 = 2 * 16
    // + 3.
    PiPixelCellPoint p{&form, 21, 35, 0, 0};
    EXPECT_EQ(pi_form_pixels_to_cells(&p), 0);
    EXPECT_EQ(p.column, 2);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.row, 2);
    EXPECT_EQ(p.y, 3);
}

// ---- Bounds -----------------------------------------------------------------------------

TEST_F(GeomTest, FieldBoundsOfTheFirstElementOrOfAll) {
    open(ScreenBuilder("g.scr", 20, 40).field("f", 1, 0, 10).array(10));
    PiArray* array = make(1);
    ASSERT_EQ(array->display_count, 10);
    const FakeWidget* first = widgets.find(&array->displays[0]);
    const FakeWidget* last = widgets.find(&array->displays[9]);
    const PiObjectRef ref{PI_OBJECT_FIELD, 0, field(1)};
    int16_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(pi_object_bounds(&ref, 0, &x, &y, &w, &h), 0);
    EXPECT_EQ(y, first->y);
    EXPECT_EQ(h, first->height);
    ASSERT_EQ(pi_object_bounds(&ref, 1, &x, &y, &w, &h), 0);
    EXPECT_EQ(y, first->y);
    EXPECT_EQ(h, last->y + last->height - first->y);
}

TEST_F(GeomTest, ControlBoundsFillCornersAndAnswerEmptyAndMissing) {
    open(ScreenBuilder("g.scr", 20, 40).field("f", 2, 3, 10).field("g", 5, 0, 4));
    PiArray* array = make(1);
    const FakeWidget* w = widgets.find(&array->displays[0]);
    ObjRect rect{};
    // Kind 2 goes with a field as the object; the placing tests below use 4 for a box.
    rect.kind = 2;
    rect.object = field(1);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_OBJECT_BOUNDS, 0, &rect), 0);
    EXPECT_EQ(rect.gui_left, w->x);
    EXPECT_EQ(rect.gui_top, w->y);
    // The corners are inclusive, hence the - 1: a widget at 16 that is 80 pixels wide ends at 95.
    EXPECT_EQ(rect.gui_right, w->x + w->width - 1);
    EXPECT_EQ(rect.gui_bottom, w->y + w->height - 1);

    // A widget the driver reports at 0, 0 with no size.
    widgets.find(&array->displays[0])->x = 0;
    widgets.find(&array->displays[0])->y = 0;
    widgets.find(&array->displays[0])->width = 0;
    widgets.find(&array->displays[0])->height = 0;
    // An object with a widget but no extent answers -4, while one that has no array at all answers
    // -3, so a caller can tell the two cases apart.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_OBJECT_BOUNDS, 0, &rect), -4);

    ObjRect none{};
    none.kind = 2;
    none.object = field(2);  // no array made
    EXPECT_EQ(pi_control_dispatch(PI_CTL_OBJECT_BOUNDS, 0, &none), -3);
}

TEST_F(GeomTest, ElementBoundsOfOneElement) {
    open(ScreenBuilder("g.scr", 20, 40).field("f", 1, 0, 10).array(3));
    PiArray* array = make(1);
    const FakeWidget* w = widgets.find(&array->displays[1]);
    ObjRect rect{};
    rect.kind = 2;
    rect.object = field(1);
    // The element number counts from 1, so 2 means displays[1]. In an array of three, number 4 is
    // past the end and answers -3.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_ELEMENT_BOUNDS, 2, &rect), 0);
    EXPECT_EQ(rect.gui_left, w->x);
    EXPECT_EQ(rect.gui_top, w->y);
    EXPECT_EQ(rect.gui_right, w->x + w->width - 1);
    EXPECT_EQ(rect.gui_bottom, w->y + w->height - 1);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_ELEMENT_BOUNDS, 4, &rect), -3);
}

// ---- Size setting -----------------------------------------------------------------------

TEST_F(GeomTest, ListBoxRowsAreLimitedToTheMaximumOccurrences) {
    // The field shows three rows and may scroll over five occurrences, which is the upper limit
    // for its rows however tall it is made.
    open(ScreenBuilder("s.scr", 20, 40).field("list", 2, 2, 8).array(3).widget(WT_LIST_BOX).scrolling(5));
    make(1);
    // The layer hears of the new element count and makes the array again.
    const ControlHook saved = xi_set_control_hook(pi_control_dispatch);
    const PiObjectRef ref{PI_OBJECT_FIELD, 0, field(1)};
    // 160 pixels hold ten lines of 16 pixels; the list keeps at most 5.
    EXPECT_EQ(pi_widget_set_size(&ref, 0, 0, 64, 160, 0, 1, 1, 1), 0);
    // The hook is shared by the whole process, so the saved one is put back before the checks;
    // otherwise later tests would run with this one.
    xi_set_control_hook(saved);
    EXPECT_EQ(field(1)->element_count, 5);
    // The height attribute keeps the size asked for, 160 / 16 = 10.00, although only five rows are
    // kept. The row count and the size attribute may therefore differ.
    EXPECT_EQ(addin_attr(&field(1)->header, 13), "10.00");
    EXPECT_EQ(addin_attr(&field(1)->header, 14), "8.00");
}

// A list box in a synchronised group takes its new rows through the group's
// array size, so that every member of the group shows as many.
TEST_F(GeomTest, AListBoxInASynchronisedGroupSizesTheWholeGroup) {
    open(ScreenBuilder("s.scr", 20, 40)
             .field("a", 2, 2, 8).array(3).widget(WT_LIST_BOX).scrolling(8)
             .field("b", 2, 12, 8).array(3).widget(WT_LIST_BOX).scrolling(8)
             .sync_group("pair", {1, 2}));
    // Both members need their arrays, because sizing the first one below also changes the element
    // count of the second. Six rows are below the limit of eight, so nothing is cut here.
    make(1);
    make(2);
    const ControlHook saved = xi_set_control_hook(pi_control_dispatch);
    const PiObjectRef ref{PI_OBJECT_FIELD, 0, field(1)};
    // 96 pixels hold six lines of 16.
    EXPECT_EQ(pi_widget_set_size(&ref, 0, 0, 64, 96, 0, 1, 1, 1), 0);
    xi_set_control_hook(saved);
    EXPECT_EQ(field(1)->element_count, 6);
    EXPECT_EQ(field(2)->element_count, 6);
}

// A box takes rows and columns from its new pixel size and keeps its far
// corner in its end attributes (the size added to its left and top edges).
TEST_F(GeomTest, ABoxTakesRowsAndColumnsFromItsPixelSize) {
    open(ScreenBuilder("s.scr", 20, 40).box(2, 2, 5, 11));
    BoxObject* box = xi_screen_first_box(screen);
    ASSERT_EQ(pi_graph_create(&form, box), 0);
    const PiObjectRef ref{PI_OBJECT_GRAPH, 0, box};
    EXPECT_EQ(pi_widget_set_size(&ref, 0, 0, 120, 96, 0, 1, 1, 1), 0);
    int top = 0, left = 0, bottom = 0, right = 0;
    xi_box_bounds(box, &top, &left, &bottom, &right);
    // The box bounds are inclusive, so 1 is added: 120 / 8 = 15 columns and 96 / 16 = 6 rows.
    EXPECT_EQ(right - left + 1, 15);
    EXPECT_EQ(bottom - top + 1, 6);
    EXPECT_EQ(addin_attr(&box->header, 38), "17.00") << "left edge 16 plus 120 pixels";
    EXPECT_EQ(addin_attr(&box->header, 37), "8.00") << "top edge 32 plus 96 pixels";
    pi_graph_destroy(pi_graph_of(box), 1);
}

// The argument of the last recreate request, or -1 when none has come. It is global because the
// hook is a free function, and each test that uses it must reset it first.
int g_recreated_with = -1;
// Answers 0 to every operation and makes nothing again, so a test can see that a recreate was
// asked for without its effects.
int recording_hook(int op, int arg, void*) {
    if (op == PI_CTL_ARRAY_RECREATE) g_recreated_with = arg;
    return 0;
}

TEST_F(GeomTest, ListBoxShowingAllItsOccurrencesIsMadeAgain) {
    // Unlike the scrolling list above, this one already shows its three occurrences. The 160
    // pixels would hold ten rows, but the count stays at 3 and the array is still to be made
    // again, with 3 as the argument.
    open(ScreenBuilder("s.scr", 20, 40).field("list", 2, 2, 8).array(3).widget(WT_LIST_BOX));
    make(1);
    g_recreated_with = -1;
    const ControlHook saved = xi_set_control_hook(recording_hook);
    const PiObjectRef ref{PI_OBJECT_FIELD, 0, field(1)};
    pi_widget_set_size(&ref, 0, 0, 64, 160, 0, 1, 1, 1);
    xi_set_control_hook(saved);
    EXPECT_EQ(g_recreated_with, 3);
    EXPECT_EQ(field(1)->element_count, 3);
}

TEST_F(GeomTest, ALineIsOneColumnWide) {
    open(ScreenBuilder("s.scr", 20, 40).box(2, 2, 8, 2).box_flags(BOX_VLINE));
    BoxObject* box = xi_screen_first_box(screen);
    ASSERT_NE(box, nullptr);
    // The graph record is filled in by hand and not by pi_graph_create, so the test controls its
    // type. Form, box and type have to be set before it is attached, as the size setting reads
    // them through the box.
    PiGraph graph{};
    graph.header.ext.number = PI_FORM_EXT_CODE;
    graph.box = box;
    graph.form = &form;
    graph.type = PI_GRAPH_VLINE;
    xi_ext_attach_graph(box, &graph.header.ext);
    const PiObjectRef ref{PI_OBJECT_GRAPH, 0, box};
    EXPECT_EQ(pi_widget_set_size(&ref, 0, 0, 80, 160, 0, 1, 1, 1), 0);
    int top = 0, left = 0, bottom = 0, right = 0;
    xi_box_bounds(box, &top, &left, &bottom, &right);
    // A box 80 pixels wide would take 10 columns, but a vertical line stays at one whatever width
    // is asked. Its height follows the usual rule, 160 / 16 = 10 rows.
    EXPECT_EQ(right - left + 1, 1);
    EXPECT_EQ(bottom - top + 1, 10);
    // The record lives on this function's stack, so it must be detached before the function
    // returns, or the box would keep a pointer to dead memory.
    xi_ext_detach_graph(box, &graph.header.ext);
}

// A new size reaches the object's own measures: the width and height
// attributes are noticed, so the field's array and the label re-read them,
// and the form is laid out again.
TEST_F(GeomTest, SizeSettingNoticesTheWidthAndHeightAttributes) {
    open(ScreenBuilder("s.scr", 20, 40).field("f", 2, 2, 10).label(5, 5, "Label"));
    PiArray* array = make(1);
    pi_form_create_labels(&form);
    ASSERT_NE(pi_label_of(screen->texts), nullptr);

    // Cleared before each size setting, so that a layout flag seen afterwards comes from that call
    // and not from opening the screen or making the widgets.
    form.pending = 0;
    const PiObjectRef field_ref{PI_OBJECT_FIELD, 0, field(1)};
    EXPECT_EQ(pi_widget_set_size(&field_ref, 0, 0, 100, 32, 0, 1, 1, 1), 0);
    EXPECT_EQ(addin_attr(&field(1)->header, 14), "12.50");
    EXPECT_EQ(addin_attr(&field(1)->header, 13), "2.00");
    // The array's pixel measures have to follow the attributes: 12.50 columns are 100 pixels and
    // 2.00 lines are 32. If the change were not noticed, the array would keep its old size and the
    // next layout would use it.
    EXPECT_EQ(array->element_width, 100);
    EXPECT_EQ(array->element_height, 32);
    EXPECT_NE(form.pending & PI_PENDING_LAYOUT, 0u);

    form.pending = 0;
    const PiObjectRef label_ref{PI_OBJECT_LABEL, 0, screen->texts};
    EXPECT_EQ(pi_widget_set_size(&label_ref, 0, 0, 72, 16, 0, 1, 1, 1), 0);
    TextArea* text = screen->texts;  // the label's text area is made again at its new length
    EXPECT_EQ(addin_attr(&text->header, 14), "9.00");
    EXPECT_EQ(addin_attr(&text->header, 39), "72");
    EXPECT_EQ(addin_attr(&text->header, 40), "16");
    EXPECT_NE(form.pending & PI_PENDING_LAYOUT, 0u);
    pi_form_destroy_labels(&form, 1);
}

// ---- Probes of the geometry step, attribute texts and window sizing ------------------

// An attribute text in pixels: cells by default, a unit where one is given;
// a missing or unreadable text is the largest int.
TEST_F(GeomTest, AttributeTextsInPixels) {
    open(ScreenBuilder("g.scr", 10, 40));
    struct Case {
        const char* text;
        int axis;
        int want;
    };
    // Axis 0 multiplies by the character width, axis 1 by the line height, so the same "2" is 16
    // or 32 pixels. The text "20 p" is in pixels already and is not scaled.
    const Case cases[] = {
        {nullptr, 0, INT32_MAX}, {"2", 0, 16}, {"2", 1, 32}, {"2.50", 0, 20}, {"20 p", 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(pi_attr_to_pixels(&form, c.text, c.axis), c.want);
    }
}

// The label step moves the window to the label's position when they differ
// and keeps the driver's position and size in the label and its attributes.
TEST_F(GeomTest, TheLabelStepMovesTheWindowAndStoresItsGeometry) {
    open(ScreenBuilder("l.scr", 20, 40).label(5, 5, "Label"));
    pi_form_create_labels(&form);
    PiLabel* label = pi_label_of(screen->texts);
    ASSERT_NE(label, nullptr);
    // Only the stored position changes; the driver's window stays where it was. That difference is
    // what makes the step send a move.
    label->x = 60;
    label->y = 90;
    fake.clear_log();
    EXPECT_EQ(pi_label_apply_geometry(label), 0);
    ASSERT_EQ(fake.calls_of(PI_OP_LABEL_MOVE).size(), 1u);
    const FakeWidget* w = widgets.find(label);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x, 60);
    EXPECT_EQ(w->y, 90);
    EXPECT_EQ(addin_attr(&screen->texts->header, 41), "60");
    EXPECT_EQ(addin_attr(&screen->texts->header, 42), "90");
    EXPECT_EQ(addin_attr(&screen->texts->header, 39), std::to_string(w->width));
    EXPECT_EQ(addin_attr(&screen->texts->header, 40), std::to_string(w->height));
    EXPECT_EQ(addin_attr(&screen->texts->header, 15), "7.50");
    // 90 / 16 is 5.625, and the text keeps two decimals, so the stored cells can stand for
    // slightly less than the pixel position. Attribute 42 holds the exact 90.
    EXPECT_EQ(addin_attr(&screen->texts->header, 16), "5.62");
    // In place already: not moved again.
    fake.clear_log();
    // The first step has brought window and label together, so a repeated step sends no move.
    pi_label_apply_geometry(label);
    EXPECT_TRUE(fake.calls_of(PI_OP_LABEL_MOVE).empty());
    pi_form_destroy_labels(&form, 1);
}

// The graph step sends the stored rectangle when the driver's differs and
// keeps the corners in the position and end attributes.
TEST_F(GeomTest, TheGraphStepSendsTheStoredRectangleAndItsCorners) {
    open(ScreenBuilder("g.scr", 20, 40).box(2, 2, 5, 11));
    BoxObject* box = xi_screen_first_box(screen);
    ASSERT_EQ(pi_graph_create(&form, box), 0);
    PiGraph* graph = pi_graph_of(box);
    // The new rectangle differs from the driver's, which still has the one made from the cells:
    // 16, 32 to 95, 95. Without a difference no rectangle would be sent.
    graph->x = 24;
    graph->y = 40;
    graph->end_x = 103;
    graph->end_y = 103;
    fake.clear_log();
    EXPECT_EQ(pi_graph_apply_geometry(graph), 0);
    ASSERT_EQ(fake.calls_of(PI_OP_GRAPH_RECT_SET).size(), 1u);
    EXPECT_EQ(addin_attr(&box->header, 41), "24");
    EXPECT_EQ(addin_attr(&box->header, 42), "40");
    EXPECT_EQ(addin_attr(&box->header, 47), "103");
    EXPECT_EQ(addin_attr(&box->header, 46), "103");
    EXPECT_EQ(addin_attr(&box->header, 15), "3.00");
    EXPECT_EQ(addin_attr(&box->header, 16), "2.50");
    // The pixel ends in 47 and 46 are inclusive, while the cell ends in 38 and 37 are the edge
    // just after them: (103 + 1) / 8 = 13.00 and (103 + 1) / 16 = 6.50.
    EXPECT_EQ(addin_attr(&box->header, 38), "13.00");
    EXPECT_EQ(addin_attr(&box->header, 37), "6.50");
    pi_graph_destroy(graph, 1);
}

// A frame box the driver refuses to place ends the field step before its
// elements are placed.
TEST_F(GeomTest, AFrameBoxTheDriverRefusesEndsTheFieldStep) {
    constexpr int kFlagFrame = 147;
    open(ScreenBuilder("g.scr", 20, 40)
             .field("f", 2, 2, 10)
             .array(3)
             .attr_bytes(62, ost_test::display_flag_bytes(kFlagFrame)));
    PiArray* array = make(1);
    ASSERT_NE(array->frame_box, nullptr);
    // Set after make, so the frame box is created normally and the refusal meets only the geometry
    // step. The step still answers 0; the missing position and rectangle calls are the sign that
    // it stopped early.
    fake.answer(PI_OP_FRAMEBOX_SIZE, 1);
    fake.clear_log();
    EXPECT_EQ(pi_field_apply_geometry(field(1), 1), 0);
    EXPECT_EQ(fake.calls_of(PI_OP_FRAMEBOX_SIZE).size(), 1u);
    EXPECT_TRUE(fake.calls_of(PI_OP_WIDGET_POSITION).empty());
    EXPECT_TRUE(fake.calls_of(PI_OP_FRAMEBOX_RECT_SET).empty());
    pi_array_destroy(field(1), 0);
}

// A dialog window the driver does not scroll takes the driver's content size
// and needs no scroll-bar refit; one it scrolls takes the size asked.
TEST_F(GeomTest, ADialogWindowTakesTheDriversContentSize) {
    open(ScreenBuilder("g.scr", 10, 40));
    xi_screen_dialog_set(screen, 1);
    ASSERT_NE(pi_form_is_dialog(&form), 0);
    struct Case {
        const char* what;
        int scrolls;
        int want_width;
        bool refit;
    };
    // The width of 400 is the content width the fixture's driver reports, and 100 is the width
    // asked for below. The driver's answer to the dialog query decides between them.
    const Case cases[] = {{"not scrolled", 0, 400, false}, {"scrolled", 1, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.answer(PI_OP_DIALOG_FORM_QUERY, c.scrolls);
        // The flag is cleared for each case, or the refit asked for by an earlier sizing would
        // show up as this case's result.
        form.pending = 0;
        fake.clear_log();
        pi_form_set_window_size(&form, 100, 40);
        const auto sent = fake.calls_of(PI_OP_FORM_CLIENT_SIZE_SET);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(form.window_width, c.want_width);
        EXPECT_EQ((form.pending & PI_PENDING_SCROLLBARS) != 0, c.refit);
    }
    xi_screen_dialog_set(screen, 0);
}

// A new pixel size in the screen manager's terms when the driver answers no
// character count: a horizontal scale takes its end column from the width,
// a text keeps its length.
TEST_F(GeomTest, ASizeWithoutCharacterCountSetsAScalesEndColumn) {
    struct Case {
        const char* what;
        int widget;
        int want_length;
    };
    // The scale's end column is 96 / 8 + 2 = 14. From start column 2 to 14 inclusive are 13
    // columns, which becomes the length. A text field has no such rule and keeps its 6.
    const Case cases[] = {
        {"horizontal scale: end column 96 / 8 + 2", WT_HSCALE, 96 / 8 + 2 + 1 - 2},
        {"text: length kept", WT_TEXT, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("s.scr", 20, 40);
        b.field("f", 2, 2, 6).widget(c.widget);
        if (c.widget == WT_HSCALE) b.scale(0);
        open(b);
        make(1);
        fake.handle(PI_OP_SIZE_CONVERT, [](int, void*) { return 0; });
        const PiObjectRef ref{PI_OBJECT_FIELD, 0, field(1)};
        EXPECT_EQ(pi_widget_set_size(&ref, 0, 0, 96, 16, 0, 1, 1, 1), 0);
        EXPECT_EQ(field(1)->length, c.want_length);
        // Several cases share one fixture, so the state is taken down by hand. TearDown comes
        // first, while form and screen are still valid, then the screen leaves the stack, and only
        // then are the pointers cleared. The framework calls TearDown again after the test, so it
        // must cope with a null screen and an empty form.
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// The content extent takes the right and bottom edges of every widget; a
// layout area, which spans whatever width the form has, adds only its height.
TEST_F(GeomTest, TheContentExtentTakesALayoutAreasHeightOnly) {
    struct Case {
        const char* what;
        uint32_t box_flags;
        int want_width;
    };
    const Case cases[] = {
        {"a layout area", BOX_LAYOUT, 40},
        {"a box", 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(ScreenBuilder("e.scr", 20, 40).field("f", 1, 0, 5).box(4, 0, 6, 24).box_flags(c.box_flags));
        PiArray* array = make(1);
        // Positions and sizes are written straight into the fake widgets, so the extent is
        // computed from what the driver reports and not from the cells on the screen.
        FakeWidget* w = widgets.find(&array->displays[0]);
        w->x = 0;
        w->width = 40;
        BoxObject* box = xi_screen_first_box(screen);
        ASSERT_EQ(pi_graph_create(&form, box), 0);
        FakeWidget* g = widgets.find(pi_graph_of(box));
        ASSERT_NE(g, nullptr);
        g->x = 0;
        g->y = 64;
        g->width = 200;
        g->height = 48;
        int width = 0, height = 0;
        EXPECT_EQ(pi_form_content_extent(&form, &width, &height), 0);
        EXPECT_EQ(width, c.want_width);
        // The bottom edge, 64 + 48 = 112, counts in both cases. Only the width differs: 200 from a
        // plain box, but 40, the field's right edge, when the box is a layout area.
        EXPECT_EQ(height, 64 + 48);
        pi_graph_destroy(pi_graph_of(box), 1);
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// sm_adjust_area marks the current screen and asks for a layout of its form.
// Until that layout the screen is not positioned: its layout mode becomes the
// add-in form, so the next pass lays it out from its cells again.
TEST_F(GeomTest, AdjustAreaAsksForALayout) {
    // Whatever mode the screen had, it ends as SCR_LAYOUT_ADDIN and counts as not positioned. The
    // pixel mode is the case that matters most, as a screen left in it would keep its old
    // positions.
    for (int layout_mode : {0, static_cast<int>(SCR_LAYOUT_ADDIN), static_cast<int>(SCR_LAYOUT_PIXELS)}) {
        SCOPED_TRACE(layout_mode);
        open(ScreenBuilder("g.scr", 10, 40).layout_mode(layout_mode));
        form.pending = 0;
        EXPECT_EQ(sm_adjust_area(), 0);
        EXPECT_NE(form.pending & PI_PENDING_LAYOUT, 0u);
        EXPECT_EQ(xi_screen_is_positioned(screen), 0);
        EXPECT_EQ(screen->layout_mode, SCR_LAYOUT_ADDIN);
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// ---- Placing at pixels ------------------------------------------------------------------

ObjRect place_record(int kind, void* object, int x, int y) {
    ObjRect rect{};
    rect.kind = static_cast<uint16_t>(kind);
    rect.object = object;
    rect.gui_left = static_cast<int16_t>(x);
    rect.gui_top = static_cast<int16_t>(y);
    return rect;
}

TEST_F(GeomTest, ControlPlacesAFieldWithItsLastColumnOnTheFormsLast) {
    open(ScreenBuilder("p.scr", 24, 80).field("name", 2, 2, 10));
    ObjRect rect = place_record(2, field(1), 700, 3 * 16 + 5);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_OBJECT_PLACE, 0, &rect), 0);
    EXPECT_EQ(element(1)->column + field(1)->length - 1, 80);
    EXPECT_EQ(element(1)->line, 3);
    EXPECT_EQ(addin_attr(&field(1)->header, 15), "87.50") << "the pixel point, not the clamped cells";
    EXPECT_EQ(addin_attr(&field(1)->header, 16), "3.31");
}

// The pixel corners of a box: kept ones, ones re-read from a changed start
// column when keep is 0, and a box without a presentation object measured
// from its cells.
TEST_F(GeomTest, GraphCornersAreKeptOrReadAgain) {
    open(ScreenBuilder("g.scr", 20, 40).box(2, 2, 5, 11).box(7, 1, 8, 4));
    BoxObject* shown = xi_screen_first_box(screen);
    BoxObject* unshown = xi_box_next(shown);
    ASSERT_EQ(pi_graph_create(&form, shown), 0);
    int16_t corners[4] = {};
    ASSERT_EQ(pi_graph_pixel_bounds(shown, 1, corners), 0);
    EXPECT_EQ(std::vector<int16_t>(corners, corners + 4), (std::vector<int16_t>{16, 95, 32, 95}));

    // Changing the attribute text alone does not move the kept corner. A caller that has just
    // written attribute 15 needs keep 0 to see 4 * 8 = 32.
    addin_attr_set(&shown->header, 15, 0, "4.00");
    ASSERT_EQ(pi_graph_pixel_bounds(shown, 1, corners), 0);
    EXPECT_EQ(corners[0], 16) << "keep 1 answers the corners as they were";
    ASSERT_EQ(pi_graph_pixel_bounds(shown, 0, corners), 0);
    EXPECT_EQ(corners[0], 32) << "keep 0 reads the start column again";

    ASSERT_EQ(pi_graph_of(unshown), nullptr);
    ASSERT_EQ(pi_graph_pixel_bounds(unshown, 1, corners), 0);
    EXPECT_EQ(std::vector<int16_t>(corners, corners + 4), (std::vector<int16_t>{8, 39, 112, 143}));
    EXPECT_EQ(pi_graph_of(unshown), nullptr) << "the measuring record is not kept";
    pi_graph_destroy(pi_graph_of(shown), 1);
}

TEST_F(GeomTest, APlacedBoxKeepsItsPixelSizeInItsEndAttributes) {
    open(ScreenBuilder("p.scr", 20, 40).box(2, 2, 5, 11));
    BoxObject* box = xi_screen_first_box(screen);
    ASSERT_EQ(pi_graph_create(&form, box), 0);
    const PiGraph* graph = pi_graph_of(box);
    ASSERT_EQ(graph->x, 16);
    ASSERT_EQ(graph->end_x, 95);  // 80 pixels wide
    ASSERT_EQ(graph->end_y, 95);  // from 32: 64 pixels high
    ObjRect rect = place_record(4, box, 40, 80);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_OBJECT_PLACE, 0, &rect), 0);
    int top = 0, left = 0, bottom = 0, right = 0;
    xi_box_bounds(box, &top, &left, &bottom, &right);
    EXPECT_EQ(top, 5);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(addin_attr(&box->header, 15), "5.00");
    EXPECT_EQ(addin_attr(&box->header, 16), "5.00");
    // The far corner is the new position plus the old pixel size: (40 + 80) / 8 = 15.00 and (80 +
    // 64) / 16 = 9.00. The record's own right and bottom are 0 and play no part.
    EXPECT_EQ(addin_attr(&box->header, 38), "15.00");
    EXPECT_EQ(addin_attr(&box->header, 37), "9.00");
    pi_graph_destroy(pi_graph_of(box), 1);
}

TEST_F(GeomTest, APlacedLayoutAreaSpansTheFormsContentOneLineHigh) {
    open(ScreenBuilder("p.scr", 20, 40).box(2, 0, 2, 39).box_flags(BOX_LAYOUT));
    BoxObject* box = xi_screen_first_box(screen);
    ObjRect rect = place_record(4, box, 24, 48);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_OBJECT_PLACE, 0, &rect), 0);
    // The x of 24 that was asked for is dropped, since a layout area starts at the form's left
    // edge; only the line, 48 / 16 = 3, comes from the request.
    EXPECT_EQ(addin_attr(&box->header, 15), "0.00");
    EXPECT_EQ(addin_attr(&box->header, 16), "3.00");
    EXPECT_EQ(addin_attr(&box->header, 38), "50.00") << "the content is 400 pixels wide";
    // 65 / 16 is 4.0625, cut to two decimals.
    EXPECT_EQ(addin_attr(&box->header, 37), "4.06") << "48 + 16 + 1 pixels";
}

}  // namespace

namespace {

using ost_test::FakePiCall;
using ost_test::FakePiDriver;
using ost_test::FakePiForms;
using ost_test::FakePiWidgets;
using ost_test::StackedScreens;

// Opening a screen: the geometry step after the layout places the widgets,
// then the content size (792) and the window's client size (793) follow.
TEST(PiGeomOpen, OpeningAScreenSizesItsWindowInTheGeometryStep) {
    FakePiDriver fake;
    FakePiForms forms(fake);
    FakePiWidgets widgets(fake);
    StackedScreens stack;
    ScreenRecord* screen =
        stack.push(ScreenBuilder("open.scr", 6, 30).field("first", 1, 2, 10).field("second", 3, 2, 20).build());
    // Declared after the stack and the fakes, so it is destroyed before them, while the screen and
    // the driver it may need still exist.
    const ost_test::OpenedForm opened{screen};
    ASSERT_EQ(pi_control_dispatch(PI_CTL_FORM_OPEN, 0, screen), 0);
    // Opening alone is not enough here: the checks look at the log after a pass has run the layout
    // and the geometry step.
    pi_sync_pass();

    const std::vector<FakePiCall>& calls = fake.calls();
    // Gives the index of the first call of an operation, so indices can be compared for order. A
    // missing call gives -1, which fails the checks below instead of passing as an early one.
    auto first_of = [&calls](int op) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].op == op) return static_cast<int>(i);
        return -1;
    };
    const int moved = first_of(PI_OP_WIDGET_POSITION);
    const int content = first_of(PI_OP_FORM_CONTENT_SIZE_SET);
    const int client = first_of(PI_OP_FORM_CLIENT_SIZE_SET);
    ASSERT_GE(moved, 0) << "the geometry step asks where each widget is";
    // The widgets have to be placed before the content size is sent, because that size is taken
    // from their edges, and the window's client size comes after the content.
    ASSERT_GT(content, moved);
    ASSERT_GT(client, content);
    PiForm* form = pi_form_of(10, screen);
    ASSERT_NE(form, nullptr);
    const ost_test::FakeFormWindow& window = forms.window(form);
    EXPECT_GT(window.client.width, 0);
    // The form's own record must agree with what the driver's window was given; later steps
    // compare and refit from the kept values.
    EXPECT_EQ(window.client.width, form->window_width);
    EXPECT_EQ(window.client.height, form->window_height);
    EXPECT_EQ(window.content.width, form->content_width);
    // The second field ends 2 + 20 columns in: its widget's right edge.
    const FakeWidget* second = widgets.find(&pi_field_array(scr_element_of(screen, 2)->field)->displays[0]);
    ASSERT_NE(second, nullptr);
    // At least, not exactly: the content may be wider than the last widget, but it must not cut
    // the widget off.
    EXPECT_GE(form->content_width, second->x + second->width);
}

}  // namespace
