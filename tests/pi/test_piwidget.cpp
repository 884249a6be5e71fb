// Widget kinds and element sizes: the kind of widget each element gets, by
// widget type or, for plain fields, by the element's settings and value in
// and out of edit mode; the pixel size of an element's widget; scroll bars.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/setup.h"
#include "interaction/dirty.h"
#include "interaction/keycodes.h"
#include "interaction/selgroup.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"
#include "sm_keys.h"
#include "support/piarray_fixture.h"

namespace {

using ost_test::PiArrayFixture;
using ost_test::ScreenBuilder;

// Attribute number the group cases set to "x". With it a group member becomes a radio button when
// the group has GP_SINGLE and a check box when it does not; without it the GP_SINGLE member
// becomes a toggle button.
constexpr int kGroupMarks = 55;
// A flag number, not a mask: flag_block turns it into a byte and bit position, so it has to stay
// within the range that function can hold.
constexpr int kPiFlagOwnerDrawn = 152;

// Builds the five-byte value the cases store as attribute 62: a leading 1, then 32 flag bits
// numbered from 128, lowest bit first in each byte. Flag 152 is bit 24, so byte 1 + 24 / 8 = 4
// gets 1 << 0 and the result is {1, 0, 0, 0, 1}. The flag must lie in 128 to 159; 160 would
// already index past the vector.
std::vector<uint8_t> flag_block(int flag) {
    std::vector<uint8_t> data{1, 0, 0, 0, 0};
    const int bit = flag - 128;
    data[static_cast<size_t>(1 + bit / 8)] = static_cast<uint8_t>(1 << (bit % 8));
    return data;
}

using WidgetKindTest = PiArrayFixture;

// Every case is a screen whose field 1 is looked at, out of and in edit mode.
TEST_F(WidgetKindTest, KindOfEachElement) {
    using Build = std::function<void(ScreenBuilder&)>;
    // One row of the table. The build function must add the field under test first, because the
    // loop looks at element 1 and adds its own second field afterwards.
    struct Case {
        const char* what;
        Build build;
        int want;
        int want_in_edit_mode;
    };
    const Case cases[] = {
        {"plain text", [](ScreenBuilder& b) { b.field("f", 2, 2, 8); }, PI_WK_SINGLE_LINE_TEXT,
         PI_WK_SINGLE_LINE_TEXT},
        {"word-wrapped text", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).array(3).wordwrap(); },
         PI_WK_MULTILINE_TEXT, PI_WK_MULTILINE_TEXT},
        {"list box", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).widget(WT_LIST_BOX); }, PI_WK_LIST_BOX,
         PI_WK_LIST_BOX},
        {"check box type", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).widget(WT_CHECK_BOX); },
         PI_WK_CHECK_BOX, PI_WK_CHECK_BOX},
        {"push button", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).widget(WT_PUSH_BUTTON); },
         PI_WK_PUSH_BUTTON, PI_WK_PUSH_BUTTON},
        {"push button with flag 152",
         [](ScreenBuilder& b) {
             // The flag only has this effect together with the widget type: the same block on the
             // dynamic label of the next case gives a static frame instead of an owner-drawn
             // button.
             b.field("f", 2, 2, 8).widget(WT_PUSH_BUTTON).attr_bytes(62, flag_block(kPiFlagOwnerDrawn));
         },
         PI_WK_OWNER_DRAWN_BUTTON, PI_WK_OWNER_DRAWN_BUTTON},
        {"dynamic label with flag 152",
         [](ScreenBuilder& b) {
             b.field("f", 2, 2, 8).widget(WT_DYNAMIC_LABEL).attr_bytes(62, flag_block(kPiFlagOwnerDrawn));
         },
         PI_WK_STATIC_FRAME, PI_WK_STATIC_FRAME},
        {"option menu", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).option_menu(); }, PI_WK_OPTION_MENU,
         PI_WK_OPTION_MENU},
        {"hidden and inactive", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).hidden(2); }, PI_WK_NOT_SHOWN,
         PI_WK_SINGLE_LINE_TEXT},
        {"menu field", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).input(INPUT_MENU).value(1, "Go"); },
         PI_WK_PUSH_BUTTON, PI_WK_PUSH_BUTTON},
        // Blank text is a value unless empty fields are looked for (the
        // compatibility option or the empty-field set-up flag): the cursor
        // may enter the item.
        {"menu field without text", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).input(INPUT_MENU); },
         PI_WK_PUSH_BUTTON, PI_WK_PUSH_BUTTON},
        {"menu field the cursor cannot enter (not displayed)",
         [](ScreenBuilder& b) { b.field("f", 2, 2, 8).input(INPUT_MENU).attribute(0x08).value(1, "Go"); },
         PI_WK_NOT_SHOWN, PI_WK_DYNAMIC_LABEL},
        {"group member with attribute 55, one of",
         [](ScreenBuilder& b) {
             // The value "Red" matters as much as the attribute: the same group member with no
             // value gets no widget outside edit mode and a dynamic label in it.
             b.field("f", 2, 2, 8).value(1, "Red").group("g", GP_SINGLE, {1}).attr(kGroupMarks, "x");
         },
         PI_WK_RADIO_BUTTON, PI_WK_RADIO_BUTTON},
        {"group member with attribute 55, any number",
         [](ScreenBuilder& b) { b.field("f", 2, 2, 8).value(1, "Red").group("g", 0, {1}).attr(kGroupMarks, "x"); },
         PI_WK_CHECK_BOX, PI_WK_CHECK_BOX},
        {"group member without attribute 55",
         [](ScreenBuilder& b) { b.field("f", 2, 2, 8).value(1, "Red").group("g", GP_SINGLE, {1}); },
         PI_WK_TOGGLE_BUTTON, PI_WK_TOGGLE_BUTTON},
        {"group member with an empty value",
         [](ScreenBuilder& b) { b.field("f", 2, 2, 8).group("g", GP_SINGLE, {1}).attr(kGroupMarks, "x"); },
         PI_WK_NOT_SHOWN, PI_WK_DYNAMIC_LABEL},
        {"protected, not displayed",
         [](ScreenBuilder& b) { b.field("f", 2, 2, 8).protect(PROT_ALL).attribute(0x08).value(1, "x"); },
         PI_WK_NOT_SHOWN, PI_WK_DYNAMIC_LABEL},
        {"protected from clearing", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).protect(PROT_ALL); },
         PI_WK_DYNAMIC_LABEL, PI_WK_DYNAMIC_LABEL},
        {"protected from entry only", [](ScreenBuilder& b) { b.field("f", 2, 2, 8).protect(PROT_EPROTECT); },
         PI_WK_SINGLE_LINE_TEXT, PI_WK_SINGLE_LINE_TEXT},
    };
    for (const Case& c : cases) {
        // Both modes start from a newly built screen, so neither a kind stored by the first pass
        // nor its edit flag can leak into the second.
        for (const bool edit_mode : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (edit_mode ? ", in edit mode" : ""));
            ScreenBuilder b("kinds");
            c.build(b);
            b.field("other", 10, 2, 8);  // somewhere for the cursor to be
            open(b);
            // Set between open and make, since the kind kept in the display is checked too and has
            // to be worked out with the mode already in force.
            if (edit_mode) screen->flags |= SCR_EDIT_MODE;
            PiArray* array = make(1);
            ASSERT_NE(array, nullptr);
            // The kind is checked twice, once computed on request and once as stored in the
            // display by make, so the two cannot drift apart unnoticed.
            EXPECT_EQ(pi_display_widget_kind(&array->displays[0], element(1)),
                      edit_mode ? c.want_in_edit_mode : c.want);
            EXPECT_EQ(array->displays[0].kind, edit_mode ? c.want_in_edit_mode : c.want);
            // Ends the pass by hand so that the next one opens on an empty stack. The framework
            // calls TearDown again after the test body, which is why the screen pointer is cleared
            // once its screen has been popped.
            TearDown();
            stack.pop();
            screen = nullptr;
        }
    }
}

// Once empty fields are looked for, a menu field without text is empty and
// the cursor cannot enter it: it gets no widget (a dynamic label in edit mode).
TEST_F(WidgetKindTest, AMenuFieldWithoutTextIsNotShownWhileEmptyFieldsCount) {
    // The call returns the old setting, which is put back after the loop so that later tests do
    // not run with empty fields being looked for.
    const int previous = setup_word_set(SETUP_WORD_EMPTY_FIELD, SETUP_EMPTY_FIELDS);
    for (const bool edit_mode : {false, true}) {
        SCOPED_TRACE(edit_mode ? "in edit mode" : "out of edit mode");
        ScreenBuilder b("kinds");
        b.field("f", 2, 2, 8).input(INPUT_MENU);
        b.field("other", 10, 2, 8);
        open(b);
        if (edit_mode) screen->flags |= SCR_EDIT_MODE;
        PiArray* array = make(1);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->displays[0].kind, edit_mode ? PI_WK_DYNAMIC_LABEL : PI_WK_NOT_SHOWN);
        TearDown();
        stack.pop();
        screen = nullptr;
    }
    setup_word_set(SETUP_WORD_EMPTY_FIELD, previous);
}

// Whether a field takes the focus follows the movement options the TAB key
// moves with: a field protected from tabbing is a text box once TAB may
// enter protected fields.
TEST_F(WidgetKindTest, TheTabKeysOptionsDecideWhetherAFieldTakesTheFocus) {
    ASSERT_EQ(key_tables_init(), 0);
    for (const bool into_protected : {false, true}) {
        SCOPED_TRACE(into_protected ? "TAB enters protected fields" : "TAB skips protected fields");
        // Returns the option that was in force, or a negative number on failure. The value is
        // restored at the end of each pass, so the second pass again saves the original and not
        // the VF_NOPROT or 0 set here.
        const int saved = sm_keyoption(TAB, KEY_GROUP, into_protected ? VF_NOPROT : 0);
        ASSERT_GE(saved, 0);
        ScreenBuilder b("kinds");
        // Entry protection is left out on purpose of the combination: the field differs between
        // the passes only in whether TAB may reach it, and that alone switches it between dynamic
        // label and text box.
        b.field("f", 2, 2, 8).protect(PROT_TPROTECT | PROT_CPROTECT);
        b.field("other", 10, 2, 8);
        open(b);
        PiArray* array = make(1);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(pi_display_widget_kind(&array->displays[0], element(1)),
                  into_protected ? PI_WK_SINGLE_LINE_TEXT : PI_WK_DYNAMIC_LABEL);
        sm_keyoption(TAB, KEY_GROUP, saved);
        TearDown();
        stack.pop();
        screen = nullptr;
    }
}

// A missing display and a zeroed display without an element both answer -1 instead of being
// dereferenced.
TEST_F(WidgetKindTest, WithoutDisplayOrElement) {
    EXPECT_EQ(pi_display_widget_kind(nullptr, nullptr), -1);
    PiFieldDisplay empty{};
    EXPECT_EQ(pi_display_widget_kind(&empty, nullptr), -1);
}

using PixelSizeTest = PiArrayFixture;

// The expected numbers come from the fake driver's conversion: 8 pixels a column plus 8, and 16
// pixels a line plus 4. Ten columns by one line give 88 by 20, and the three-element list of six
// columns gives 56 by 52.
TEST_F(PixelSizeTest, ConvertedFromLinesAndColumnsWhenNoSizeIsSet) {
    open(ScreenBuilder("size").field("text", 2, 2, 10).field("list", 4, 2, 6).array(3).widget(WT_LIST_BOX));
    PiArray* text = make(1);
    PiArray* list = make(2);
    int16_t width = 0, height = 0;
    EXPECT_EQ(pi_display_pixel_size(&text->displays[0], &width, &height), 0);
    EXPECT_EQ(width, 10 * 8 + 8);
    EXPECT_EQ(height, 1 * 16 + 4);
    EXPECT_EQ(pi_display_pixel_size(&list->displays[0], &width, &height), 0);
    EXPECT_EQ(width, 6 * 8 + 8);
    EXPECT_EQ(height, 3 * 16 + 4) << "a whole-array widget has a line per element";
}

// Attribute 14 carries the width and 13 the height. With both set the driver is not asked at all;
// with only the width set, the height still comes from the conversion, 1 * 16 + 4 = 20.
TEST_F(PixelSizeTest, SetSizesWinAndAHalfSetOneIsCompleted) {
    open(ScreenBuilder("size").field("both", 2, 2, 10).addin(14, "50 p").addin(13, "30 p")
             .field("width", 4, 2, 10).addin(14, "50 p"));
    PiArray* both = make(1);
    PiArray* width_only = make(2);
    // Drops the calls logged while the arrays were made, so the check for no conversion covers
    // only the size query that follows.
    fake.clear_log();
    int16_t width = 0, height = 0;
    EXPECT_EQ(pi_display_pixel_size(&both->displays[0], &width, &height), 0);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 30);
    EXPECT_TRUE(fake.ops({PI_OP_WIDGET_PIXEL_SIZE}).empty());
    EXPECT_EQ(pi_display_pixel_size(&width_only->displays[0], &width, &height), 0);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 1 * 16 + 4);
}

TEST_F(PixelSizeTest, RefusedConversionIsReturned) {
    open(ScreenBuilder("size").field("text", 2, 2, 10));
    PiArray* array = make(1);
    // The fixture's working conversion has to be removed before the refusal is installed, so that
    // 7 is the answer the size query meets.
    fake.forget(PI_OP_WIDGET_PIXEL_SIZE);
    fake.answer(PI_OP_WIDGET_PIXEL_SIZE, 7);
    // Start values that no conversion here would produce, to show that a refused query leaves both
    // outputs untouched.
    int16_t width = 1, height = 1;
    EXPECT_EQ(pi_display_pixel_size(&array->displays[0], &width, &height), 7);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
}

// A button that sizes to its contents is measured by the driver; when the
// driver cannot measure it, its lines and columns are converted as for any
// element. A scale is as long as its rectangle and as thick as the driver
// makes it.
TEST_F(PixelSizeTest, AButtonSizedToItsTextIsMeasuredAndAScaleTakesItsRectangle) {
    open(ScreenBuilder("size")
             .field("fit", 2, 2, 6).widget(WT_PUSH_BUTTON).attr(102, "1")
             .field("across", 4, 20, 12).widget(WT_HSCALE)
             .field("down", 6, 30, 1).array(5).widget(WT_VSCALE));
    PiArray* fit = make(1);
    PiArray* across = make(2);
    PiArray* down = make(3);
    int16_t width = 0, height = 0;
    // Captured by reference in the handler, so the test can turn the driver from measuring to
    // refusing without installing a new handler.
    int measured = 0;
    fake.handle(PI_OP_TEXT_EXTENT, [&measured](int kind, void* data) {
        // A refusal returns before the record is filled in, so no measured size is available to
        // the caller.
        if (measured != 0) return measured;
        auto* r = static_cast<PiSizeRecord*>(data);
        EXPECT_EQ(kind, 2);
        r->width = 41;
        r->height = 23;
        return 0;
    });
    fake.clear_log();
    EXPECT_EQ(pi_display_pixel_size(&fit->displays[0], &width, &height), 0);
    EXPECT_EQ(width, 41);
    EXPECT_EQ(height, 23);
    EXPECT_TRUE(fake.ops({PI_OP_WIDGET_PIXEL_SIZE}).empty());
    // From here the driver refuses to measure, and the same button falls back to the conversion: 6
    // * 8 + 8 = 56 by 1 * 16 + 4 = 20.
    measured = -1;
    EXPECT_EQ(pi_display_pixel_size(&fit->displays[0], &width, &height), 0);
    EXPECT_EQ(width, 6 * 8 + 8);
    EXPECT_EQ(height, 1 * 16 + 4);

    // The scale's rectangle on the screen, with room for its marks, is not
    // its length.
    const ElementBounds a = dsp_field_bounds(field(2));
    const ElementBounds d = dsp_field_bounds(field(3));
    // Guards the test itself: if the rectangle were exactly the 12 columns the field was declared
    // with, the check below could not tell which of the two was used.
    ASSERT_NE(a.last_column - a.first_column + 1, 12);
    struct Case {
        PiArray* array;
        int64_t lines;
        int64_t columns;
    };
    // The first and last positions are inclusive, hence the + 1. Each scale passes its length on
    // one axis and 0 on the other, where the thickness is left to the driver.
    const Case cases[] = {{across, 0, a.last_column - a.first_column + 1}, {down, d.last_line - d.first_line + 1, 0}};
    for (const Case& c : cases) {
        // Cleared for each scale so that exactly one conversion, the one belonging to this query,
        // is found in the log.
        fake.clear_log();
        EXPECT_EQ(pi_display_pixel_size(&c.array->displays[0], &width, &height), 0);
        const auto sizes = fake.calls_of(PI_OP_WIDGET_PIXEL_SIZE);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].values, (std::vector<int64_t>{c.lines, c.columns}));
    }
}

TEST_F(PixelSizeTest, ScrollBarsAndItems) {
    open(ScreenBuilder("bars").field("list", 2, 2, 10).array(3).widget(WT_LIST_BOX).scrolling(20, 0, false, 0x01)
             .field("wrap", 6, 2, 10).array(3).wordwrap());
    PiArray* list = make(1);
    // Element numbers count every occurrence: the list takes 1 to 3, so the wrapped field starts
    // at 4.
    PiArray* wrap = make(4);
    EXPECT_NE(pi_display_has_scrollbar(&list->displays[0], PI_SCROLLBAR_VERTICAL), 0);
    EXPECT_EQ(pi_display_has_scrollbar(&wrap->displays[0], PI_SCROLLBAR_HORIZONTAL), 0);
    // The list does have a vertical bar, so a 0 here shows that a direction of 3 is answered with
    // no bar and not matched to the existing one.
    EXPECT_EQ(pi_display_has_scrollbar(&list->displays[0], 3), 0);
    EXPECT_EQ(pi_display_items_are_occurrences(&list->displays[0]), 1);
}

}  // namespace
