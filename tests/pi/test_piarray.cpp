// Presentation arrays: what a field's array is made with (kind, spacing,
// lines, frame), forgetting and re-making the widgets, the rows and columns
// a widget shows, the visible range of a whole-array widget, and scrolling
// rings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pi/piarray.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "support/piarray_fixture.h"
#include "support/recordhooks.h"

namespace {

using ost_test::FakeWidgetFamily;
using ost_test::PiArrayFixture;
using ost_test::ScreenBuilder;

// The add-in flag block with one flag (128..159) set.
std::vector<uint8_t> flag_block(int flag) {
    // A leading byte of 1 is followed by four bytes of eight flags each, lowest bit first. Flag
    // 147 is bit 19, so it sets bit 3 of the byte at index 1 + 19 / 8 = 3 and gives {1, 0, 0, 8,
    // 0}. The flag must lie in 128 to 159: 160 would already index one byte past the vector.
    std::vector<uint8_t> data{1, 0, 0, 0, 0};
    const int bit = flag - 128;
    data[static_cast<size_t>(1 + bit / 8)] = static_cast<uint8_t>(1 << (bit % 8));
    return data;
}

constexpr int kFlagLines = 144;
constexpr int kFlagFrame = 147;

using ArrayTest = PiArrayFixture;

TEST_F(ArrayTest, FieldNotShownGetsAnArrayButNoDriverRecordFrameOrWidget) {
    open(ScreenBuilder("hidden").field("secret", 2, 2, 10).hidden(2).attr_bytes(62, flag_block(kFlagFrame)));
    PiArray* array = make(1);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->kind, PI_WK_NOT_SHOWN);
    EXPECT_EQ(array->frame_box, nullptr);
    EXPECT_TRUE(fake.ops({PI_OP_ARRAY_ANNOUNCE, PI_OP_FRAMEBOX_CREATE, PI_OP_WIDGET_CREATE}).empty());
    // With no widget to measure, the hook hands back the number it was given, so a caller asking
    // for 7 rows goes on with 7.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_VISIBLE_ROWS, 7, field(1)), 7);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_VISIBLE_COLUMNS, 9, field(1)), 9);

    fake.clear_log();
    // Taking the array away must undo just what was done: no driver record, frame or widget was
    // made, so the driver may not be asked to release one.
    pi_array_destroy(field(1), 0);
    EXPECT_EQ(pi_field_array(field(1)), nullptr);
    EXPECT_TRUE(fake.ops({PI_OP_ARRAY_RELEASE, PI_OP_FRAMEBOX_DESTROY, PI_OP_WIDGET_DESTROY}).empty());
}

TEST_F(ArrayTest, FramedFieldDrawsItsFrameAroundItsWidgetsInOneBatch) {
    open(ScreenBuilder("framed").field("name", 2, 2, 10).attr_bytes(62, flag_block(kFlagFrame)));
    PiArray* array = make(1);
    ASSERT_NE(array->frame_box, nullptr);
    EXPECT_EQ(array->frame_box->owner, array);
    // The log is filtered to these operations and kept in order. The driver hears of the array
    // first, then the frame is made, and the two batch calls enclose the making of the widget, so
    // a batch that is opened is also closed.
    EXPECT_EQ(fake.ops({PI_OP_ARRAY_ANNOUNCE, PI_OP_FRAMEBOX_CREATE, PI_OP_FORM_BATCH, PI_OP_WIDGET_CREATE}),
              (std::vector<int>{PI_OP_ARRAY_ANNOUNCE, PI_OP_FRAMEBOX_CREATE, PI_OP_FORM_BATCH, PI_OP_WIDGET_CREATE,
                                PI_OP_FORM_BATCH}));
    EXPECT_EQ(widgets.live(FakeWidgetFamily::kFrame), 1);
    pi_array_destroy(field(1), 0);
    EXPECT_EQ(widgets.live(FakeWidgetFamily::kFrame), 0);
    EXPECT_EQ(widgets.live(FakeWidgetFamily::kArray), 0);
}

TEST_F(ArrayTest, RefusedFrameLeavesTheArrayWithoutWidgets) {
    open(ScreenBuilder("framed").field("name", 2, 2, 10).attr_bytes(62, flag_block(kFlagFrame)));
    fake.forget(PI_OP_FRAMEBOX_CREATE);
    fake.answer(PI_OP_FRAMEBOX_CREATE, 5);
    // The driver's answer 5 comes back to the caller unchanged. The array was already announced
    // when the frame was refused, so it stays attached to the field, without frame or widgets. A
    // refusal of the announcement itself, as in the next test, leaves the field with no array at
    // all.
    EXPECT_EQ(pi_array_create(&form, 1, 1), 5);
    PiArray* array = pi_field_array(field(1));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->frame_box, nullptr);
    EXPECT_TRUE(fake.ops({PI_OP_WIDGET_CREATE}).empty());
}

TEST_F(ArrayTest, RefusedDriverRecordLeavesNoArray) {
    open(ScreenBuilder("plain").field("name", 2, 2, 10));
    fake.forget(PI_OP_ARRAY_ANNOUNCE);
    fake.answer(PI_OP_ARRAY_ANNOUNCE, 3);
    EXPECT_EQ(pi_array_create(&form, 1, 1), 3);
    EXPECT_EQ(pi_field_array(field(1)), nullptr);
}

TEST_F(ArrayTest, SpacingIsTheGapBetweenTheFirstTwoElementsInCharacters) {
    struct Case {
        const char* what;
        ScreenBuilder builder;
        int want;
    };
    // The gap is the offset between elements less the extent of one, times the cell size of 8 by
    // 16 pixels. Across, an offset of 12 less a length of 10 gives 2 * 8 = 16; down, an offset of
    // 2 lines less 1 gives 1 * 16 = 16. In the last row the measure of 5 pixels replaces the
    // derived 16.
    const Case cases[] = {
        {"five elements of 10 at columns 2, 14, 26 ...: 2 characters across",
         ScreenBuilder("row").field("row", 1, 2, 10).array(5, 0, 12), 2 * 8},
        {"three elements on lines 2, 4, 6: 1 line down", ScreenBuilder("col").field("col", 2, 1, 10).array(3, 2, 0),
         1 * 16},
        {"one element: none", ScreenBuilder("one").field("one", 2, 1, 10), 0},
        {"a spacing measure wins", ScreenBuilder("set").field("set", 2, 1, 10).array(3, 2, 0).addin(17, "5 p"), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.builder);
        PiArray* array = make(1);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->spacing, c.want);
        EXPECT_EQ(array->occ_spacing, c.want);
        // gtest runs TearDown once, after the whole body, so a loop that opens one screen per row
        // has to clean up by itself. The screen is popped and the pointer cleared, so neither the
        // next open() nor the final TearDown meets the old screen.
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(ArrayTest, PositionFromTheFirstElementsCell) {
    open(ScreenBuilder("pos").field("name", 3, 5, 10));
    PiArray* array = make(1);
    const ElementRecord* e = element(1);
    EXPECT_EQ(array->x, e->column * 8);
    EXPECT_EQ(array->y, e->line * 16);
    EXPECT_EQ(array->pixel_x, array->x);
    // A position taken from the element's own cell is already known in cells, so nothing waits to
    // be written back. A start column given as a measure sets this flag instead.
    EXPECT_EQ(array->flags & PI_ARRAY_POSITION_PENDING, 0U);
}

TEST_F(ArrayTest, TextLinesWithFlag144) {
    struct Case {
        const char* what;
        int shift_length;
        bool flag;
        int want;
    };
    // The count is the shifting length divided by the field length and rounded up: 25 over 10
    // gives 3. The values 1 and 0 differ in meaning: 1 is a multi-line widget with one line, 0 a
    // single-line widget, for which the shifting length plays no part.
    const Case cases[] = {
        {"shift length 25 over length 10: 3 lines", 25, true, 3},
        {"no shifting: one line", 0, true, 1},
        {"without the flag: single-line", 25, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("lines");
        b.field("text", 2, 1, 10).array(3);
        if (c.shift_length > 0) b.shift(c.shift_length, 1);
        if (c.flag) b.attr_bytes(62, flag_block(kFlagLines));
        open(b);
        PiArray* array = make(1);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->lines, c.want);
        int32_t lines = -1;
        PiArrayAttrQuery query{PI_ARRAY_Q_LINES, &lines, 1, array, 0};
        EXPECT_EQ(pi_array_attr(&query), 0);
        EXPECT_EQ(lines, c.want);
        EXPECT_EQ(pi_display_is_multiline(&array->displays[0]), c.want != 0 ? 1 : 0);
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(ArrayTest, TheDriverReadsTheKeptTextsAndAnchorsByArrayDisplayOrFieldNumber) {
    open(ScreenBuilder("texts")
             .field("button", 2, 2, 10)
             .addin(28, "face.bmp")
             .addin(29, "pressed.bmp")
             .addin(12, "buttonmenu")
             .addin(18, "0.25"));
    PiArray* array = make(1);
    ASSERT_NE(array, nullptr);
    struct Case {
        const char* what;
        int selector;
        void* object;
        int query;
        int want_result;
        const char* want_text;
    };
    // The selector says what the object is: 1 an array, 2 one of its displays, 3 a form to be
    // combined with a field number. A known query without a value answers 0 and a null text, while
    // -2 means that the query, the object or the field number leads nowhere.
    const Case cases[] = {
        {"the picture by the array", 1, array, PI_ARRAY_Q_PICTURE, 0, "face.bmp"},
        {"the armed picture by a display", 2, &array->displays[0], PI_ARRAY_Q_ARMED_PICTURE, 0, "pressed.bmp"},
        {"the popup menu by the form and field number", 3, &form, PI_ARRAY_Q_POPUP, 0, "buttonmenu"},
        {"no inactive picture", 1, array, PI_ARRAY_Q_INACTIVE_PICTURE, 0, nullptr},
        {"the attributes' text once they are freed", 1, array, PI_ARRAY_Q_ATTRS, -2, nullptr},
        {"a query that names nothing", 1, array, 5, -2, nullptr},
        {"no array", 1, nullptr, PI_ARRAY_Q_PICTURE, -2, nullptr},
        {"a field number past the screen's", 3, &form, PI_ARRAY_Q_PICTURE, -2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* text = nullptr;
        // The field number matters for selector 3 alone: rows that should succeed ask for field 1,
        // and the one that should fail asks for 9, past the single field of the screen.
        PiArrayAttrQuery query{c.query, &text, c.selector, c.object, c.selector == 3 ? (c.want_result == 0 ? 1 : 9) : 0};
        EXPECT_EQ(pi_array_attr(&query), c.want_result);
        EXPECT_STREQ(text, c.want_text);
    }
    float anchor = -1;
    PiArrayAttrQuery horizontal{PI_ARRAY_Q_HORIZ_ANCHOR, &anchor, 1, array, 0};
    EXPECT_EQ(pi_array_attr(&horizontal), 0);
    EXPECT_FLOAT_EQ(anchor, 0.25F);
}

TEST_F(ArrayTest, ForgottenFieldHasNoWidgetsUntilAskedForThemAgain) {
    open(ScreenBuilder("forget").field("name", 2, 2, 10).array(2));
    make(1);
    EXPECT_EQ(widgets.live(FakeWidgetFamily::kElement), 2);

    // With the value 0 the array and its widgets are taken away and the field is not queued, so
    // the pass over the pending arrays below finds nothing to make.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_CHANGED, 0, field(1)), 0);
    EXPECT_EQ(pi_field_array(field(1)), nullptr);
    EXPECT_EQ(form.pending_arrays, nullptr);
    EXPECT_EQ(widgets.live(FakeWidgetFamily::kElement), 0);
    EXPECT_EQ(widgets.live(FakeWidgetFamily::kArray), 0);
    EXPECT_EQ(pi_form_create_pending_arrays(&form), 0);
    EXPECT_EQ(pi_field_array(field(1)), nullptr);

    fake.clear_log();
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_CREATE, 0, field(1)), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_CREATE, 0, field(1)), 0);
    ASSERT_NE(form.pending_arrays, nullptr);
    EXPECT_EQ(form.pending_arrays->next, nullptr) << "a field waits once";
    EXPECT_TRUE(fake.ops({PI_OP_WIDGET_CREATE}).empty()) << "nothing is made before the attribute pass";

    // Making and showing are two passes. The first makes the widgets of the one waiting field and
    // returns that count, but leaves them unshown; the second shows them and empties the queue.
    // The array is looked up again, because the earlier one was destroyed.
    EXPECT_EQ(pi_form_create_pending_arrays(&form), 1);
    PiArray* array = pi_field_array(field(1));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(pi_array_is_shown(array), 0);
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_CREATE}).size(), 2U);
    EXPECT_EQ(pi_form_show_pending_arrays(&form), 0);
    EXPECT_EQ(pi_array_is_shown(array), 1);
    EXPECT_EQ(form.pending_arrays, nullptr);
    EXPECT_EQ(fake.ops({PI_OP_WIDGET_SHOW_UNLESS_HIDDEN}).size(), 2U);
}

TEST_F(ArrayTest, ChangedWithArgumentQueuesTheFieldAgain) {
    open(ScreenBuilder("again").field("name", 2, 2, 10));
    make(1);
    // The value 1 is what sets this apart from plain forgetting: the array goes at once, and the
    // field joins the queue to be made again later.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_CHANGED, 1, field(1)), 0);
    EXPECT_EQ(pi_field_array(field(1)), nullptr);
    ASSERT_NE(form.pending_arrays, nullptr);
    EXPECT_EQ(form.pending_arrays->data, field(1));
}

TEST_F(ArrayTest, QueuedCreationNeedsTheFormsWindow) {
    open(ScreenBuilder("early").field("name", 2, 2, 10));
    form.state = 0;
    // In state 0 the request is accepted with 0 but nothing is queued, so the return value does
    // not tell whether the field is waiting.
    EXPECT_EQ(pi_array_queue_create(field(1)), 0);
    EXPECT_EQ(form.pending_arrays, nullptr);
    // With the screen detached, the way from the field to its form is gone, and both calls answer
    // -2. It is attached again below so that the fixture's cleanup finds the screen as it was
    // opened.
    xi_ext_detach_screen(screen, &form.header.ext);
    EXPECT_EQ(pi_array_queue_create(field(1)), -2);
    EXPECT_EQ(pi_array_forget(field(1)), -2);
    xi_ext_attach_screen(screen, &form.header.ext);
}

TEST_F(ArrayTest, OccurrenceVisibleUntilTheDriverReportsARange) {
    open(ScreenBuilder("list").field("list", 2, 2, 10).array(5).widget(WT_LIST_BOX).scrolling(50));
    PiArray* array = make(1);
    ASSERT_EQ(array->kind, PI_WK_LIST_BOX);
    fake.clear_log();
    // As long as no range is known, an occurrence counts as visible, even 40 with just five
    // elements on the screen. The missing answer is remembered too: two checks cost one question
    // to the driver.
    EXPECT_EQ(pi_array_occurrence_visible(array, 40), 1);
    EXPECT_EQ(pi_array_occurrence_visible(array, 0), 1);
    const std::vector<ost_test::FakePiCall> asked = fake.calls_of(PI_OP_WIDGET_VISIBLE_RANGE);
    ASSERT_EQ(asked.size(), 1U) << "asked once";
    EXPECT_EQ(asked[0].arg, PI_WK_LIST_BOX);

    // The driver scrolled: the range is asked again and now reported.
    widgets.set_visible_range(nullptr, 10, 5);
    // Without this the remembered answer would still be used and the new range never seen. The
    // range starts at 10 and holds 5, so 10 to 14 are visible: 12 is inside, 9 and 15 lie just
    // outside.
    pi_array_forget_visible_range(&array->displays[0]);
    EXPECT_EQ(pi_array_occurrence_visible(array, 12), 1);
    EXPECT_EQ(pi_array_occurrence_visible(array, 15), 0);
    EXPECT_EQ(pi_array_occurrence_visible(array, 9), 0);
    EXPECT_EQ(fake.calls_of(PI_OP_WIDGET_VISIBLE_RANGE).size(), 2U);
}

TEST_F(ArrayTest, VisibleRowsOfWholeArrayWidgets) {
    open(ScreenBuilder("list").field("list", 2, 2, 10).array(5).widget(WT_LIST_BOX).scrolling(50)
             .field("menu", 10, 2, 10).option_menu());
    make(1);
    // Fields are numbered by their elements: the list takes 1 to 5, so the option menu is 6.
    make(6);
    struct Case {
        const char* what;
        int row_height;
        int want;
    };
    // The 10 rows asked for take 10 * 16 = 160 pixels. Rows of 20 pixels give 160 / 20 = 8; rows
    // of 8 would give 20, which is held to the 10 asked. A height of 0 must not reach the
    // division.
    const Case cases[] = {
        {"rows of the cell height", 16, 10},
        {"taller rows show fewer", 20, 8},
        {"shorter rows show no more than asked", 8, 10},
        {"a row height of 0 answers the rows asked", 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        widgets.row_height = c.row_height;
        EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_VISIBLE_ROWS, 10, field(1)), c.want);
    }
    EXPECT_EQ(pi_array_visible_rows(10, field(6)), 0) << "an option menu shows no rows";
}

TEST_F(ArrayTest, VisibleRowsOfElementWidgets) {
    open(ScreenBuilder("text").field("text", 2, 2, 10).array(3, 2, 0));
    PiArray* array = make(1);
    ASSERT_EQ(array->spacing, 16);
    struct Case {
        const char* what;
        int answer;
        int16_t height;
        int want;
    };
    // Separate widgets take their height plus the spacing for each row. The 10 rows asked for are
    // 160 pixels, so 160 / (16 + 16) = 5, and with height 0 it is 160 / 16 = 10. When the size
    // query fails, its height is ignored and the number asked for comes back.
    const Case cases[] = {
        {"height 16 and spacing 16: half the rows", 0, 16, 5},
        {"height 0 and the spacing", 0, 0, 10},
        {"the size query fails", -2, 16, 10},
    };
    fake.forget(PI_OP_WIDGET_SIZE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.handle(PI_OP_WIDGET_SIZE, [&c](int, void* data) {
            static_cast<PiSizeRecord*>(data)->height = c.height;
            return c.answer;
        });
        EXPECT_EQ(pi_array_visible_rows(10, field(1)), c.want);
    }
    // No height and no spacing: nothing to divide by.
    array->spacing = 0;
    fake.handle(PI_OP_WIDGET_SIZE, [](int, void* data) {
        static_cast<PiSizeRecord*>(data)->height = 0;
        return 0;
    });
    EXPECT_EQ(pi_array_visible_rows(10, field(1)), 10);
}

TEST_F(ArrayTest, VisibleColumnsByTheCharacterWidth) {
    open(ScreenBuilder("text").field("text", 2, 2, 30));
    make(1);
    struct Case {
        const char* what;
        int char_width;
        bool refused;
        int want;
    };
    // The 20 columns asked for are 20 * 8 = 160 pixels, and 160 / 10 = 16 wider characters fit.
    // Narrower ones would give 40, which is held to 20.
    const Case cases[] = {
        {"characters of the cell width", 8, false, 20},
        {"wider characters show fewer", 10, false, 16},
        {"narrower characters show no more than asked", 4, false, 20},
        {"a character width of 0 answers the columns asked", 0, false, 20},
        {"a refused conversion answers the columns asked", 8, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        widgets.char_width = c.char_width;
        // Nothing in the loop takes the refusal back, so the refused row has to stay the last one.
        if (c.refused) {
            fake.forget(PI_OP_MEASURE_CONVERT);
            fake.answer(PI_OP_MEASURE_CONVERT, -1);
        }
        EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_VISIBLE_COLUMNS, 20, field(1)), c.want);
    }
}

// The texts and states sent to element widgets while a ring scrolls.
struct SentText {
    PiFieldDisplay* display;
    std::string text;
    int first;
    int last;
};
struct SentCheck {
    PiFieldDisplay* display;
    int occurrence;
    int state;
};

class ScrollRingTest : public PiArrayFixture {
protected:
    std::vector<SentText> texts;
    std::vector<SentCheck> checks;

    // Called once the arrays are made, so that the two lists hold what scrolling sends and not
    // what making the widgets sent. The state of a check comes as the operation's argument, not in
    // the record.
    void record() {
        fake.handle(PI_OP_WIDGET_TEXT, [this](int, void* data) {
            const auto* r = static_cast<PiWidgetText*>(data);
            texts.push_back({r->display, r->text != nullptr ? r->text : "<null>", r->first, r->last});
            return 0;
        });
        fake.handle(PI_OP_WIDGET_CHECK, [this](int state, void* data) {
            const auto* r = static_cast<PiWidgetCheck*>(data);
            checks.push_back({r->display, r->occurrence, state});
            return 0;
        });
    }
};

TEST_F(ScrollRingTest, OtherArraysOfTheRingComeToTheSameFirstOccurrence) {
    ScreenBuilder b("ring");
    b.field("name", 2, 2, 4).array(3).scrolling(20)
        .field("list", 2, 20, 4).array(3).widget(WT_LIST_BOX).scrolling(20)
        .field("mark", 2, 40, 8).array(3).widget(WT_CHECK_BOX).scrolling(20);
    // The numbers here are occurrences, and the values and the selection of 6 show up in mark, the
    // field added last. The numbers in sync_group are fields instead: 1, 4 and 7 are the first
    // elements of the three arrays.
    for (int n = 1; n <= 9; ++n) b.value(n, "v" + std::to_string(n));
    b.selected({6});
    b.sync_group("", {1, 4, 7});
    open(b);
    make(1);
    PiArray* list = make(4);
    PiArray* marks = make(7);
    ASSERT_EQ(list->kind, PI_WK_LIST_BOX);
    ASSERT_EQ(marks->kind, PI_WK_CHECK_BOX);
    fake.clear_log();
    record();

    // The target 4 counts from 0, so the elements come to show occurrences 5, 6 and 7. The list is
    // a single widget and gets one scroll request with that same 4, while each check box gets a
    // new text and state. The array the scroll started from is sent no text.
    EXPECT_EQ(pi_scroll_ring(pi_elem_display(element(1)), 4), 0);

    const std::vector<ost_test::FakePiCall> scrolled = fake.calls_of(PI_OP_WIDGET_SCROLL_TO);
    ASSERT_EQ(scrolled.size(), 1U);
    EXPECT_EQ(scrolled[0].arg, 4);
    EXPECT_EQ(scrolled[0].data, &list->displays[0]);
    // A check box's value leaves room for its mark.
    const int length = xi_field_data_length(field(7));
    // The values such as v5 have 2 characters, so a longer field makes sure that the resize below
    // pads with blanks and does not cut.
    ASSERT_GT(length, 2);
    ASSERT_EQ(texts.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::string want = "v" + std::to_string(5 + i);
        want.resize(static_cast<size_t>(length), ' ');
        EXPECT_EQ(texts[static_cast<size_t>(i)].display, &marks->displays[i]);
        EXPECT_EQ(texts[static_cast<size_t>(i)].text, want);
        EXPECT_EQ(texts[static_cast<size_t>(i)].first, 0);
        EXPECT_EQ(texts[static_cast<size_t>(i)].last, length - 1);
    }
    ASSERT_EQ(checks.size(), 3U);
    EXPECT_EQ(checks[0].occurrence, 5);
    EXPECT_EQ(checks[0].state, 0);
    EXPECT_EQ(checks[1].occurrence, 6);
    EXPECT_EQ(checks[1].state, 1);
    EXPECT_EQ(checks[2].occurrence, 7);
    EXPECT_EQ(checks[2].state, 0);
}

TEST_F(ScrollRingTest, NoElementShowsAnOccurrencePastTheLimit) {
    ScreenBuilder b("limit");
    b.field("name", 2, 2, 4).array(3).scrolling(8)
        .field("mark", 2, 40, 8).array(3).widget(WT_CHECK_BOX).scrolling(8);
    for (int n = 1; n <= 8; ++n) b.value(n, "m" + std::to_string(n));
    b.sync_group("", {1, 4});
    open(b);
    make(1);
    make(4);
    record();
    // Three elements over 8 occurrences leave 8 - 3 = 5 as the highest start. The 7 asked for is
    // brought back to 5, so the check boxes show 6, 7 and 8 instead of running on to 10.
    pi_scroll_ring(pi_elem_display(element(1)), 7);
    ASSERT_EQ(checks.size(), 3U);
    EXPECT_EQ(checks[0].occurrence, 6);
    EXPECT_EQ(checks[2].occurrence, 8);
}

}  // namespace

namespace {

using AttrChangeTest = ost_test::PiArrayFixture;

TEST_F(AttrChangeTest, WidthReadAgainAndGeometryQueued) {
    open(ScreenBuilder("attrs").field("name", 2, 2, 10).addin(14, "40 p"));
    PiArray* array = make(1);
    ASSERT_EQ(array->element_width, 40);
    ASSERT_EQ(addin_attr_set(&field(1)->header, 14, 0, "60 p"), 0);
    // Setting the attribute changes the field's stored text; this call makes the array take it
    // over. A width needs no new widgets: the same array stays, reads 60, and a geometry update
    // waits on its first display.
    pi_array_attr_changed(array, 14);
    EXPECT_EQ(pi_field_array(field(1)), array) << "kept";
    EXPECT_EQ(array->element_width, 60);
    EXPECT_EQ(array->attrs, nullptr) << "the decoded attributes are dropped again";
    EXPECT_NE(pi_update_find(&array->displays[0], PI_UPD_GEOMETRY), nullptr);
}

TEST_F(AttrChangeTest, StartColumnIsKeptInPixels) {
    open(ScreenBuilder("attrs").field("name", 2, 2, 10).addin(15, "3 c"));
    PiArray* array = make(1);
    // Three cells of 8 pixels make 24. The position is usable at once, but the flag marks it as
    // not yet written back; handling the change stores it with the field as the text 24 under
    // attribute 41.
    EXPECT_EQ(array->x, 3 * 8);
    EXPECT_NE(array->flags & PI_ARRAY_POSITION_PENDING, 0U) << "a measure still to be written back as cells";
    pi_array_attr_changed(array, 15);
    const char* stored = addin_attr_text(&field(1)->header, 41);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "24");
    EXPECT_EQ(array->pixel_x, 24);
}

// The widgets are made again through the control hook (3329 with 1), so a
// hook installed in front of the layer sees the request.
TEST_F(AttrChangeTest, AnyOtherAttributeMakesTheWidgetsAgain) {
    open(ScreenBuilder("attrs").field("name", 2, 2, 10));
    PiArray* array = make(1);
    ost_test::ControlRecorder front;
    // The recorder passes each call on to the real hook. If it did not, the request would be
    // recorded but the array would neither be taken away nor queued.
    front.on_call([](const ost_test::ControlCall& c) { pi_control_dispatch(c.operation, c.value, c.data); });
    pi_array_attr_changed(array, 4);
    ASSERT_EQ(front.calls_of(PI_CTL_ARRAY_CHANGED).size(), 1u);
    EXPECT_EQ(front.calls_of(PI_CTL_ARRAY_CHANGED)[0].value, 1);
    EXPECT_EQ(front.calls_of(PI_CTL_ARRAY_CHANGED)[0].data, field(1));
    EXPECT_EQ(pi_field_array(field(1)), nullptr);
    ASSERT_NE(form.pending_arrays, nullptr);
    EXPECT_EQ(form.pending_arrays->data, field(1));
}

}  // namespace

namespace {

using ArrayQueueTest = ost_test::PiArrayFixture;

TEST_F(ArrayQueueTest, ElementLevelUpdatesWaitOnTheFirstDisplay) {
    open(ScreenBuilder("queue").field("name", 2, 2, 10).array(3));
    PiArray* array = make(1);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_LENGTH, 8, field(1)), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_JUSTIFY, 1, field(1)), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_GEOMETRY, 0, field(1)), 0);
    // These updates concern the array as a whole, so each is queued once, on display 0. Once the
    // array is destroyed there is no display to hold them, and the same requests answer -2.
    for (int kind : {PI_UPD_LENGTH, PI_UPD_JUSTIFY, PI_UPD_GEOMETRY}) {
        SCOPED_TRACE(kind);
        EXPECT_NE(pi_update_find(&array->displays[0], kind), nullptr);
        EXPECT_EQ(pi_update_find(&array->displays[1], kind), nullptr);
    }
    pi_array_destroy(field(1), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_LENGTH, 8, field(1)), -2);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_ARRAY_GEOMETRY, 0, field(1)), -2);
}

}  // namespace

namespace {

using ArrayRemakeTest = ost_test::PiArrayFixture;

TEST_F(ArrayRemakeTest, MakingAgainReplacesTheOldArray) {
    open(ScreenBuilder("again").field("name", 2, 2, 10).array(2));
    make(1);
    // The second make frees the first array, which is why the first pointer is not kept. If the
    // old widgets were left behind, the counts would be 2 arrays and 4 elements instead of 1 and
    // 2.
    PiArray* second = make(1);
    EXPECT_EQ(pi_field_array(field(1)), second);
    EXPECT_EQ(widgets.live(FakeWidgetFamily::kArray), 1);
    EXPECT_EQ(widgets.live(FakeWidgetFamily::kElement), 2);
}

// A property that places the field's widgets (x, y, spacing: 15 to 17) marks
// the array's flag word with its top bit; other properties do not.
TEST_F(ArrayTest, PlacingPropertiesMarkTheArrayMoved) {
    open(ScreenBuilder("moved").field("name", 2, 2, 10).array(2));
    make(1);
    struct Case {
        int property;
        bool marks;
    };
    const Case cases[] = {{15, true}, {16, true}, {17, true}, {14, false}, {18, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // The array is looked up before and after the dispatch, because handling a property can
        // take the array away or replace it. The bit is cleared for each row, or the mark left by
        // 17 would make 14 and 18 look as if they had set it.
        PiArray* array = pi_field_array(field(1));
        ASSERT_NE(array, nullptr);
        array->flags &= ~PI_ARRAY_MOVED_BY_PROPERTY;
        PrObjectNotice notice{OBJ_KIND_WIDGET, field(1)};
        EXPECT_EQ(pi_control_dispatch(PI_CTL_PROP_CHANGED, c.property, &notice), 0);
        array = pi_field_array(field(1));
        ASSERT_NE(array, nullptr);
        EXPECT_EQ((array->flags & PI_ARRAY_MOVED_BY_PROPERTY) != 0, c.marks);
    }
}

}  // namespace
