// Growing widgets on a form: the records of a screen's growing widgets, the
// size the form needs, and a change of the window's size shared out over the
// widgets, against the fake driver's widget model.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pi/picontrol.h"
#include "pi/pigeom.h"
#include "pi/pigraph.h"
#include "pi/pigrow.h"
#include "pi/pihooks.h"
#include "pi/pisync.h"
#include "props/attrlist.h"
#include "sm_alloc.h"
#include "support/fakepiforms.h"
#include "support/fakepigeom.h"
#include "support/fakepiwidgets.h"
#include "support/piarray_fixture.h"

namespace {

using ost_test::addin_attr;
using ost_test::FakePiGeom;
using ost_test::PiArrayFixture;
using ost_test::ScreenBuilder;

// Each test opens a screen, gives its widgets a pixel size in the fake driver and then calls the
// grow code on the fixture's form directly, without a real window resize.
class GrowFormTest : public PiArrayFixture {
protected:
    FakePiGeom geom{fake, widgets};

    // The form has to exist for the driver: with an answer of 0 here pi_form_layout_extent gives
    // -2, as the last test of this fixture shows.
    void SetUp() override { fake.answer(PI_OP_FORM_EXISTS, 1); }

    // Makes field n's widget w by h pixels; its array keeps no pixel size yet.
    PiArray* sized(int n, int w, int h, bool across, bool down = false) {
        // Fields count from 1, as in field(n), so sized(1, ...) and field(1) mean the same field.
        PiArray* array = make(n);
        EXPECT_NE(array, nullptr);
        geom.set_size(&array->displays[0], w, h);
        array->grows_horiz = across ? 1 : 0;
        array->grows_vert = down ? 1 : 0;
        array->pixel_width = -1;
        array->pixel_height = -1;
        return array;
    }

    // Two text fields side by side on line 1: a (x 0) and b (x 104).
    void open_row() { open(ScreenBuilder("grow.scr", 10, 60).field("a", 1, 0, 12).field("b", 1, 13, 37)); }
};

// A row that wants 100 and 300, the starting widths, says that the resize must leave the form
// alone. The test takes its second set of checks from that.
struct FormSpreadCase {
    const char* what;
    bool a_grows, b_grows;
    int a_minimum, b_minimum;  // 0: the default (one cell)
    bool editing;
    int new_width;             // the window was 404 wide, its content's width
    int want_a, want_b;
};

// The window starts at 404, which is b's x of 104 plus its width of 300. With minimums of 100 and
// 300 neither widget can give anything up, so the form needs all 404 and a window of 300 changes
// nothing. With a minimum of 80 for a alone it needs 384, so the change stops at -20 and a ends at
// 80 although the window lost 104.
const FormSpreadCase kFormSpreadCases[] = {
    {"two growing widgets of widths 100 and 300 share a change of 40 as 10 and 30", true, true, 0, 0, false, 444, 110,
     330},
    {"a widget that does not grow keeps its width and the other takes the change", true, false, 0, 0, false, 444, 140,
     300},
    {"shrinking the window below the needed size changes nothing", true, true, 100, 300, false, 300, 100, 300},
    {"shrinking stops at the needed size: the widget narrows only to its minimum", true, false, 80, 0, false, 300, 80,
     300},
    {"a screen open for editing is never spread", true, true, 0, 0, true, 444, 100, 300},
};

TEST_F(GrowFormTest, SpreadsAWindowResizeOverTheGrowingWidgets) {
    for (const FormSpreadCase& c : kFormSpreadCases) {
        SCOPED_TRACE(c.what);
        open_row();
        PiArray* a = sized(1, 100, 20, c.a_grows);
        PiArray* b = sized(2, 300, 20, c.b_grows);
        // A 0 in the row is not stored, which leaves the array's default minimum in place.
        if (c.a_minimum != 0) a->min_width = static_cast<int16_t>(c.a_minimum);
        if (c.b_minimum != 0) b->min_width = static_cast<int16_t>(c.b_minimum);
        // Set after the screen is open, so opening runs the same way for every row and only the
        // spread sees the edit mode.
        if (c.editing) screen->flags |= SCR_EDIT_MODE;
        form.content_width = 404;
        form.content_height = 36;
        // The form starts as laid out with nothing pending, so a cleared PI_FORM_LAID_OUT and a
        // set PI_PENDING_LAYOUT further down can only come from the spread.
        form.state = PI_FORM_WINDOW | PI_FORM_LAID_OUT;
        form.pending = 0;

        // Heights come before widths here: old height, old width, new height, new width. Both
        // heights are 36, so only the width changes.
        pi_form_spread_resize(&form, 36, 404, 36, c.new_width);
        const bool changed = c.want_a != 100 || c.want_b != 300;
        if (changed) {
            EXPECT_EQ(a->pixel_width, c.want_a);
            // Attribute 39 holds the width in pixels and 14 the same width in columns of 8 pixels
            // with two decimals: 110 pixels are written as 13.75.
            EXPECT_EQ(addin_attr(&field(1)->header, 39), std::to_string(c.want_a));
            char cells[32];
            std::snprintf(cells, sizeof cells, "%.2f", c.want_a / 8.0);
            EXPECT_EQ(addin_attr(&field(1)->header, 14), cells);
            EXPECT_EQ(form.state & (PI_FORM_LAID_OUT | PI_FORM_SPREADING), PI_FORM_SPREADING);
            EXPECT_NE(form.pending & PI_PENDING_LAYOUT, 0u) << "the next sync lays the form out again";
        } else {
            // An untouched form gets no width attribute at all, not one with the old value, and it
            // stays laid out.
            EXPECT_EQ(addin_attr(&field(1)->header, 14), "(none)");
            EXPECT_EQ(form.state & (PI_FORM_LAID_OUT | PI_FORM_SPREADING), PI_FORM_LAID_OUT);
        }
        if (changed) {
            EXPECT_EQ(a->pixel_height, 20) << "nothing grows down";
        }
        // A widget that does not grow gets no record and so no new size in its array; b is looked
        // at only where it takes part.
        if (c.b_grows && changed) {
            EXPECT_EQ(b->pixel_width, c.want_b);
        }
        // Each row opens its own screen, so the fixture is taken down by hand here. gtest calls
        // TearDown again after the last row, so it has to bear a second call with screen null and
        // an empty form.
        TearDown();
        stack.pop();
        screen = nullptr;
        // Without a fresh form the state and pending bits of this row would show up in the checks
        // of the next one.
        form = PiForm{};
    }
}

TEST_F(GrowFormTest, AListGrowingDownTakesTheHeightChangeInOccurrences) {
    open(ScreenBuilder("grow.scr", 20, 40).field("list", 2, 2, 8).array(3).widget(WT_LIST_BOX).scrolling(10));
    sized(1, 80, 60, false, true);
    form.content_width = 96;
    form.content_height = 92;
    // The layer hears of the new number of occurrences and makes the array again.
    const ControlHook saved = xi_set_control_hook(pi_control_dispatch);
    // The height goes from 92 to 124 while the width stays 96. The list is the only widget that
    // grows down, so it takes all 32: 60 + 32 = 92 pixels, or 92 / 16 = 5.75 lines. Only whole
    // lines count as occurrences, which makes 5 where there were 3.
    pi_form_spread_resize(&form, 92, 96, 124, 96);
    // The hook is global, so it goes back before the checks; otherwise it would stay installed for
    // later tests.
    xi_set_control_hook(saved);
    EXPECT_EQ(addin_attr(&field(1)->header, 39), "80");
    EXPECT_EQ(addin_attr(&field(1)->header, 40), "92");
    EXPECT_EQ(addin_attr(&field(1)->header, 13), "5.75");
    EXPECT_EQ(field(1)->element_count, 5) << "92 pixels hold five lines of 16";
}

// A horizontal line set to grow across gets longer: its right edge moves,
// its bottom (its thickness) stays, and its box takes the new columns.
TEST_F(GrowFormTest, AGrowingLineMovesItsRightEdgeAndKeepsItsThickness) {
    // Columns 0 to 9 of one line are 80 pixels wide. The end points are the last pixels inside,
    // hence an end_x of 79 and not 80.
    open(ScreenBuilder("grow.scr", 10, 40).box(2, 0, 2, 9));
    BoxObject* box = xi_screen_first_box(screen);
    ASSERT_EQ(pi_graph_create(&form, box), 0);
    PiGraph* line = pi_graph_of(box);
    ASSERT_EQ(line->type, PI_GRAPH_HLINE);
    ASSERT_EQ(line->end_x, 79);
    const int16_t bottom = line->end_y;
    line->grows_horiz = 1;
    form.content_width = 80;
    form.content_height = 40;

    // The line has its row to itself and takes the whole 40, so its last pixel moves from 79 to
    // 119.
    pi_form_spread_resize(&form, 40, 80, 40, 120);
    EXPECT_EQ(line->end_x, 119);
    EXPECT_EQ(line->end_y, bottom);
    int top = 0, left = 0, last_line = 0, right = 0;
    // The bounds are inclusive columns, so the width is right - left + 1.
    xi_box_bounds(box, &top, &left, &last_line, &right);
    EXPECT_EQ(right - left + 1, 15) << "120 pixels are 15 columns";
    EXPECT_EQ(addin_attr(&box->header, 38), "15.00");
    EXPECT_EQ(form.state & PI_FORM_SPREADING, PI_FORM_SPREADING);
    pi_graph_destroy(line, 1);
}

// A growing line is as thick as the driver's border width says, 0 included;
// only a refusal makes it 1. A line that keeps no pixel size takes that one.
TEST_F(GrowFormTest, AGrowingLineIsAsThickAsItsBorderWidth) {
    struct Case {
        const char* what;
        int answer;  // the driver's border width (op 1540)
        int thickness;
    };
    const Case cases[] = {
        {"two pixels", 2, 2},
        {"no width", 0, 0},
        {"refused", -2, 1},
    };
    open(ScreenBuilder("grow.scr", 10, 40).box(2, 0, 2, 9));
    BoxObject* box = xi_screen_first_box(screen);
    ASSERT_EQ(pi_graph_create(&form, box), 0);
    PiGraph* line = pi_graph_of(box);
    ASSERT_EQ(line->type, PI_GRAPH_HLINE);
    line->grows_horiz = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler is replaced for each row. It reads the row through a reference into cases,
        // which lasts to the end of the test.
        fake.handle(PI_OP_GRAPH_BORDER, [&c](int, void*) { return c.answer; });
        // A line keeps no size when these are 0, where sized() uses -1 for an array. They are
        // reset for each row, or the thickness found for the row before could be taken again
        // without asking the driver.
        line->pixel_width = 0;
        line->pixel_height = 0;
        PiGrowRecord* records = nullptr;
        ASSERT_EQ(pi_grow_records(screen, &records, 1), 1);
        EXPECT_EQ(records[0].object, box);
        EXPECT_EQ(records[0].height, c.thickness);
        // The caller owns the records that pi_grow_records allocates and frees them with sm_ffree,
        // once per row here.
        sm_ffree(records);
        EXPECT_EQ(addin_attr(&box->header, 40), std::to_string(c.thickness));
    }
    pi_graph_destroy(line, 1);
}

TEST_F(GrowFormTest, RecordsTakeTheWidgetsSizeWhenTheArrayKeepsNone) {
    open_row();
    sized(1, 100, 20, true);
    sized(2, 300, 20, false);
    EXPECT_EQ(pi_screen_has_growing_widgets(screen), 1);
    PiGrowRecord* records = nullptr;
    // Only a grows, so b gets no record although it stands in the same row.
    ASSERT_EQ(pi_grow_records(screen, &records, 1), 1);
    EXPECT_EQ(records[0].object, field(1));
    EXPECT_EQ(records[0].width, 100);
    EXPECT_EQ(records[0].height, 20);
    EXPECT_EQ(records[0].min_width, 8) << "the default minimum, one cell";
    EXPECT_EQ(records[0].max_width, PI_GROW_UNLIMITED);
    EXPECT_EQ(records[0].grows_vertically, 0) << "a single-line text never grows down";
    // One more entry than the count returned is there, with a null object, so a loop over the
    // records can stop at it.
    EXPECT_EQ(records[1].object, nullptr);
    sm_ffree(records);
    EXPECT_EQ(addin_attr(&field(1)->header, 39), "100");
    EXPECT_EQ(addin_attr(&field(1)->header, 40), "20");
    // 100 pixels at 8 a character are 12.5, and only the whole characters count.
    EXPECT_EQ(addin_attr(&field(1)->header, 75), "12") << "the characters that fit 100 pixels";
}

TEST_F(GrowFormTest, AScreenWithoutGrowingWidgetsHasNoRecords) {
    open_row();
    sized(1, 100, 20, false);
    sized(2, 300, 20, false);
    EXPECT_EQ(pi_screen_has_growing_widgets(screen), 0);
    PiGrowRecord unused{};
    // The pointer starts out non-null, so the null found below was written by the call. With no
    // records there is nothing to free.
    PiGrowRecord* records = &unused;
    EXPECT_EQ(pi_grow_records(screen, &records, 1), 0);
    EXPECT_EQ(records, nullptr);
}

TEST_F(GrowFormTest, TheNeededExtentIsTheContentLessWhatWidgetsCanGiveUp) {
    open_row();
    PiArray* a = sized(1, 100, 20, true);
    sized(2, 300, 20, false);
    // a can shrink from 100 to 60, and these 40 are what the form can do without. b does not grow,
    // so its 300 count in full, and so does the height, since nothing grows down.
    a->min_width = 60;
    int width = 0, height = 0;
    EXPECT_EQ(pi_form_layout_extent(&form, &width, &height), 0);
    EXPECT_EQ(width, 404 - 40);
    EXPECT_EQ(height, 36);

    // A form that the driver no longer knows has no extent to report.
    fake.answer(PI_OP_FORM_EXISTS, 0);
    EXPECT_EQ(pi_form_layout_extent(&form, &width, &height), -2);
}

}  // namespace

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiForms;
using ost_test::FakePiWidgets;
using ost_test::FakeWidget;
using ost_test::StackedScreens;

// The user widens a form's window: the text set to grow across takes the
// whole change at the next sync, its neighbour below keeps its size.
TEST(PiGrowOpen, AGrowingTextFollowsAWiderWindow) {
    constexpr int kGrowsAcross = 157;
    FakePiDriver fake;
    FakePiForms forms(fake);
    FakePiWidgets widgets(fake);
    FakePiGeom geom(fake, widgets);
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("resize.scr", 4, 20)
                                          .field("wide", 1, 0, 12)
                                          .attr_bytes(62, ost_test::display_flag_bytes(kGrowsAcross))
                                          .field("fixed", 2, 0, 12)
                                          .build());
    // The whole screen is in view.
    screen->view_first_line = 0;
    // The last line and column are inclusive: 0 to 3 are the 4 lines and 0 to 19 the 20 columns of
    // the screen.
    screen->view_last_line = 3;
    screen->view_first_column = 0;
    screen->view_last_column = 19;
    const ost_test::OpenedForm opened{screen};
    ASSERT_EQ(pi_control_dispatch(PI_CTL_FORM_OPEN, 0, screen), 0);
    pi_sync_pass();
    PiForm* form = pi_form_of(10, screen);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(pi_screen_has_growing_widgets(screen), 1);
    const FakeWidget* wide = widgets.find(&pi_field_array(scr_element_of(screen, 1)->field)->displays[0]);
    const FakeWidget* fixed = widgets.find(&pi_field_array(scr_element_of(screen, 2)->field)->displays[0]);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(fixed, nullptr);
    // The widget pointers lead to the fake's own records, which change with the resize, so the
    // widths from before are copied here.
    const int width = wide->width;
    const int fixed_width = fixed->width;
    const ost_test::FakeFormWindow& window = forms.window(form);

    // The resize alone does not move the widgets; the sync pass after it spreads the change and
    // lays the form out again.
    forms.resize(form, window.client.width + 40, window.client.height);
    pi_sync_pass();
    // The text takes all 40 because the field on the next line is in another row band and does not
    // share with it.
    EXPECT_EQ(wide->width, width + 40);
    EXPECT_EQ(fixed->width, fixed_width);
}

}  // namespace
