// The accessors of fields and elements: elements by field number and index,
// the display text of an occurrence (masked, scrolled off, hidden behind an
// echo character), the widget kind the driver makes, the option-list
// iterator, and the few reads that combine records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interaction/editmask.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_field.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// Fields built with this edit class are also given a compiled mask under MASK_ATTR. The two belong
// together, so a masked field in these tests sets both.
constexpr uint8_t kEditMask = 7;

// Takes exactly length bytes, because display texts are compared at full field width with their
// padding blanks, and no terminator is looked for. A null text becomes "<null>", so a failed read
// shows up as a plain mismatch instead of a crash. The caller must pass a length that the buffer
// really holds.
std::string shown(const char* text, int length) {
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string("<null>");
}

TEST(XiField, ElementsByFieldNumberAndIndex) {
    StackedScreens stack;
    // Field numbers count elements, so "one" is 1, "pair" takes 2 and 3, and "row" takes 4 to 6.
    // That makes 7 the first number past the screen in the cases below.
    ScreenRecord* s = stack.push(ScreenBuilder("elems")
                                     .field("one", 1, 1, 5)
                                     .field("pair", 2, 1, 5).array(2)
                                     .field("row", 5, 1, 3).array(3, 0, 4)
                                     .build());
    ElementRecord* pair1 = scr_element_of(s, 2);
    ElementRecord* pair2 = scr_element_of(s, 3);
    struct Case {
        const char* what;
        int field_number;
        int index;
        ElementRecord* want;
    };
    // Index 0 asks for the element that bears the number itself, so 3 with 0 gives the second
    // element of "pair". An index from 1 up counts from the start of the field whichever of its
    // elements the number names: 3 with 1 goes back to the first element. A number or index out of
    // range gives null.
    const Case cases[] = {
        {"its own element", 3, 0, pair2},
        {"first of its field", 3, 1, pair1},
        {"second of its field", 2, 2, pair2},
        {"index past the field's elements", 2, 3, nullptr},
        {"field number 0", 0, 0, nullptr},
        {"field number past the screen", 7, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xi_screen_field_elem(s, c.field_number, c.index), c.want);
    }
    EXPECT_EQ(xi_elem_index(pair2), 2);
    EXPECT_EQ(xi_elem_number(pair2), 3);
    // The pair takes the default array layout and reads as vertical. The row passes 0 and 4 as its
    // spacing and reads as horizontal.
    EXPECT_EQ(xi_field_is_horizontal(pair1->field), 0);
    EXPECT_EQ(xi_field_is_horizontal(scr_element_of(s, 4)->field), 1);
    EXPECT_EQ(xi_field_num_elems(pair1->field), 2);
}

TEST(XiField, DisplayTextOfAScrolledOffOccurrenceIsItsOwnMaskedText) {
    StackedScreens stack;
    char pairs[256];
    // The compiled mask is used by its returned length and not as a C string. The check that
    // follows must come before the cast to size_t, since a negative result would turn into a huge
    // length.
    const int pairs_length = mask_compile(pairs, "\\9\\9-\\9");
    ASSERT_GT(pairs_length, 0);
    const std::string mask(pairs, static_cast<size_t>(pairs_length));
    ScreenRecord* s = stack.push(ScreenBuilder("masked")
                                     .field("amount", 1, 1, 4).array(2).scrolling(10).edit(kEditMask)
                                     .attr(MASK_ATTR, mask)
                                     .build());
    // A put takes the data form; the elements on screen and the store of the
    // occurrence scrolled off hold the display form.
    ASSERT_EQ(sm_o_putfield(1, 1, "123"), 0);
    // Occurrences 1 and 2 sit in the two elements, while 4 goes to the store behind them. Storing
    // 4 also makes it the last stored occurrence, which is why 7 further down lies past the data.
    ASSERT_EQ(sm_o_putfield(1, 2, "456"), 0);
    ASSERT_EQ(sm_o_putfield(1, 4, "789"), 0);
    ElementRecord* first = scr_element_of(s, 1);
    uint32_t attribute = 0;
    // Occurrence 4 lies off screen: its own text, masked.
    const char* text = xi_elem_display_text(&attribute, XI_TEXT_ELEMENT_OCCURRENCE, first, 4);
    // The data "789" under a mask of two digits, a dash and a digit reads "78-9". The element
    // passed in is the first one, which shows occurrence 1, so the text must come from the
    // occurrence number and not from that element.
    EXPECT_EQ(shown(text, 4), "78-9");
    // Occurrence 2 is shown by the second element: that element's text.
    text = xi_elem_display_text(&attribute, XI_TEXT_ELEMENT_OCCURRENCE, first, 2);
    EXPECT_EQ(shown(text, 4), "45-6");
    // Occurrence 0: the element's own text.
    text = xi_elem_display_text(&attribute, XI_TEXT_ELEMENT_OCCURRENCE, first, 0);
    EXPECT_EQ(shown(text, 4), "12-3");
    // A text kind that the call does not know gives null, even with a valid element.
    EXPECT_EQ(xi_elem_display_text(&attribute, 8, first, 0), nullptr);
    // Occurrence 7 lies past the stored ones: blanks, not bytes from beyond
    // an empty text.
    text = xi_elem_display_text(&attribute, XI_TEXT_ELEMENT_OCCURRENCE, first, 7);
    ASSERT_NE(text, nullptr);
    // The mask's dash may or may not appear in an empty text, so both blanks and dashes are
    // accepted. Any other character would mean that bytes from elsewhere were read.
    EXPECT_EQ(shown(text, 4).find_first_not_of(" -"), std::string::npos);
    // The answer is the number of the element that shows the occurrence, and 0 when it is scrolled
    // off. With occurrences 1 and 2 on screen, 2 is in element 2 and 4 is in none.
    EXPECT_EQ(xi_field_occ_elem_number(s, 1, 2), 2);
    EXPECT_EQ(xi_field_occ_elem_number(s, 1, 4), 0);
}

TEST(XiField, HiddenTextShowsTheEchoCharacter) {
    struct Case {
        const char* what;
        bool echo_star;
        bool right_justified;
        const char* want;
        bool blank_kept;
    };
    // The value "ab" fills two of five columns, so the echo character appears twice and the rest
    // stays blank, on the left when the field is right-justified. The number of characters is
    // visible, the characters are not.
    const Case cases[] = {
        {"echo '*'", true, false, "**   ", false},
        {"echo '*', right-justified", true, true, "   **", false},
        {"no echo character: blanks", false, false, "     ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("secret");
        b.field("password", 1, 1, 5).attribute(BLANK);
        if (c.right_justified) b.protect(PROT_RTJUST);
        if (c.echo_star) b.attr_bytes(ED_PASSWORD_CHAR, {'*'});
        b.value(1, "ab");
        StackedScreens stack;
        ScreenRecord* s = stack.push(b.build());
        ElementRecord* e = scr_element_of(s, 1);
        // BLANK is set on the element record directly, so the case does not depend on how the
        // builder carries the field's attribute over to its elements.
        e->attribute |= BLANK;
        uint32_t attribute = 0;
        const char* text = xi_elem_display_text(&attribute, XI_TEXT_ELEMENT, e, 0);
        EXPECT_EQ(shown(text, 5), c.want);
        // With an echo character the returned attribute must lose BLANK, or the stars themselves
        // would be drawn invisible. Without one the text is already blanks and the bit stays.
        EXPECT_EQ((attribute & BLANK) != 0, c.blank_kept);
        EXPECT_NE(text, e->text);   // a copy, never the field's own buffer
    }
}

TEST(XiField, WidgetKindByTypeFlagAndHiddenMode) {
    struct Case {
        const char* what;
        int widget_type;
        bool flag_152;
        // 0 is shown, 1 is hidden and 2 is hidden and inactive. Mode 1 leaves the widget kind as
        // it is; mode 2 replaces it with "not shown" unless the screen is in edit mode.
        int hidden;
        bool edit_mode;
        int want;
    };
    // Flag 152 turns a dynamic label into a static frame and a push or toggle button into an
    // owner-drawn one, but leaves a radio button alone. Type 21 has a kind in edit mode and is not
    // shown outside it.
    const Case cases[] = {
        {"dynamic label", WT_DYNAMIC_LABEL, false, 0, false, PI_WK_DYNAMIC_LABEL},
        {"dynamic label, flag 152", WT_DYNAMIC_LABEL, true, 0, false, PI_WK_STATIC_FRAME},
        {"single-line text", 2, false, 0, false, PI_WK_SINGLE_LINE_TEXT},
        {"multi-line text", 3, false, 0, false, PI_WK_MULTILINE_TEXT},
        {"push button", WT_PUSH_BUTTON, false, 0, false, PI_WK_PUSH_BUTTON},
        {"push button, flag 152", WT_PUSH_BUTTON, true, 0, false, PI_WK_OWNER_DRAWN_BUTTON},
        {"toggle button", WT_TOGGLE_BUTTON, false, 0, false, PI_WK_TOGGLE_BUTTON},
        {"toggle button, flag 152", WT_TOGGLE_BUTTON, true, 0, false, PI_WK_OWNER_DRAWN_BUTTON},
        {"radio button, flag 152 ignored", WT_RADIO_BUTTON, true, 0, false, PI_WK_RADIO_BUTTON},
        {"check box", WT_CHECK_BOX, false, 0, false, PI_WK_CHECK_BOX},
        {"option menu", WT_OPTION_MENU, false, 0, false, PI_WK_OPTION_MENU},
        {"list box", WT_LIST_BOX, false, 0, false, PI_WK_LIST_BOX},
        {"horizontal scale", WT_HSCALE, false, 0, false, PI_WK_SLIDER},
        {"vertical scale", WT_VSCALE, false, 0, false, PI_WK_SLIDER},
        {"combo box", WT_COMBO_BOX, false, 0, false, PI_WK_COMBO_BOX},
        {"type 15", 15, false, 0, false, PI_WK_NOT_SHOWN},
        {"ActiveX", WT_ACTIVEX, false, 0, false, PI_WK_ACTIVEX},
        {"type 21 outside edit mode", 21, false, 0, false, PI_WK_NOT_SHOWN},
        {"type 21 in edit mode", 21, false, 0, true, PI_WK_DYNAMIC_LABEL},
        {"another type", 0, false, 0, false, PI_WK_NONE},
        {"hidden: its own kind", WT_PUSH_BUTTON, false, 1, false, PI_WK_PUSH_BUTTON},
        {"hidden and inactive", WT_PUSH_BUTTON, false, 2, false, PI_WK_NOT_SHOWN},
        {"hidden and inactive in edit mode", WT_PUSH_BUTTON, false, 2, true, PI_WK_PUSH_BUTTON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StackedScreens stack;
        ScreenRecord* s = stack.push(ScreenBuilder("kinds").field("w", 1, 1, 8).widget(c.widget_type).hidden(c.hidden).build());
        FieldRecord* field = scr_field_of(s, 1);
        if (c.flag_152) {
            // The flag is stored as an attribute of the field's header. A failed store must stop
            // the test, because the case would otherwise check the unflagged kind.
            ASSERT_EQ(addin_attr_set(&field->header, PI_FLAG_OWNER_DRAWN, 1, nullptr), 0);
        }
        if (c.edit_mode) s->flags |= SCR_EDIT_MODE;
        EXPECT_EQ(xi_field_pi_flag_152(field), c.flag_152 ? 1 : 0);
        EXPECT_EQ(xi_field_widget_kind(field), c.want);
        // The edit mode bit is taken off again before the stack goes out of scope at the end of
        // the pass, so the screen is not torn down while marked as being edited.
        s->flags &= ~SCR_EDIT_MODE;
    }
}

// Whether an element can be used: buttons by their protection from typing,
// option menus and combo boxes by that of occurrence 1, and in context-help
// mode every button-like widget and combo box whatever its protection.
TEST(XiField, ActiveElementsByTypeProtectionAndHelpMode) {
    struct Case {
        const char* what;
        int widget_type;
        uint8_t protect;
        bool help_mode;
        int want;
    };
    // Text fields and list boxes run the other way from buttons: a text field is active even when
    // protected from typing, and help mode makes both inactive. A protected push button goes from
    // 0 to 1 in help mode, an open text field from 1 to 0.
    const Case cases[] = {
        {"push button", WT_PUSH_BUTTON, 0, false, 1},
        {"push button protected", WT_PUSH_BUTTON, PROT_TPROTECT, false, 0},
        {"push button protected, help mode", WT_PUSH_BUTTON, PROT_TPROTECT, true, 1},
        {"check box protected", WT_CHECK_BOX, PROT_TPROTECT, false, 0},
        {"option menu", WT_OPTION_MENU, 0, false, 1},
        {"option menu protected", WT_OPTION_MENU, PROT_TPROTECT, false, 0},
        {"option menu protected, help mode", WT_OPTION_MENU, PROT_TPROTECT, true, 1},
        {"combo box protected", WT_COMBO_BOX, PROT_TPROTECT, false, 0},
        {"combo box protected, help mode", WT_COMBO_BOX, PROT_TPROTECT, true, 1},
        {"text protected", 2, PROT_TPROTECT, false, 1},
        {"text, help mode", 2, 0, true, 0},
        {"list box, help mode", WT_LIST_BOX, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StackedScreens stack;
        ScreenRecord* s = stack.push(
            ScreenBuilder("active").field("w", 1, 1, 8).widget(c.widget_type).protect(c.protect).build());
        // Help mode is a global setting and the call returns the previous one. It is put back
        // after the read, and the check between them does not abort, so the restore is reached
        // even when a case fails.
        const int before = mouse_help_set(c.help_mode ? 1 : 0);
        EXPECT_EQ(xi_elem_is_active(xi_screen_elem(s, 1)), c.want);
        mouse_help_set(before);
    }
}

// A push button that has the cursor is the default button while it has it;
// otherwise the screen's default-button setting decides.
TEST(XiField, DefaultButtonFollowsTheCurrentPushButton) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("buttons")
                                     .field("text", 1, 1, 8)
                                     .field("ok", 3, 1, 6).widget(WT_PUSH_BUTTON)
                                     .field("cancel", 3, 10, 6).widget(WT_PUSH_BUTTON)
                                     .build());
    ElementRecord* text = xi_screen_elem(s, 1);
    ElementRecord* ok = xi_screen_elem(s, 2);
    ElementRecord* cancel = xi_screen_elem(s, 3);
    s->current_element = cancel;
    // Having the cursor is not enough: while the screen has no default-button setting, even the
    // current push button is not the default. This check must therefore come before the setting is
    // made.
    EXPECT_EQ(xi_elem_is_default_button(cancel), 0);   // no default-button setting
    // From here on field 2, "ok", is the default whenever the cursor is not on a push button. With
    // the cursor on "cancel" that button takes the role and "ok" loses it, so there is one default
    // at a time.
    ASSERT_EQ(scr_default_button_set(s, 2, 0), 0);
    s->current_element = text;
    EXPECT_EQ(xi_elem_is_default_button(ok), 1);
    EXPECT_EQ(xi_elem_is_default_button(cancel), 0);
    s->current_element = cancel;
    EXPECT_EQ(xi_elem_is_default_button(cancel), 1);
    EXPECT_EQ(xi_elem_is_default_button(ok), 0);
    // A screen without a current element falls back to the setting, as it does with the cursor on
    // a text field.
    s->current_element = nullptr;
    EXPECT_EQ(xi_elem_is_default_button(ok), 1);
}

TEST(XiField, OptionListIteratorWalksTheItemsAndFreesItself) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("options")
                                     .field("choice", 1, 1, 6).option_menu(OPTMNU_STORED, 2)
                                     .option_item("red").option_item("green").option_item("blue")
                                     .field("plain", 2, 1, 6)
                                     .build());
    FieldRecord* field = scr_field_of(s, 1);
    OptionListIter* iter = xi_optlist_begin(field, 1, 1);
    ASSERT_NE(iter, nullptr);
    // The row count is the one given to the option menu, 2, and not the number of items, which is
    // 3.
    EXPECT_EQ(xi_optlist_rows(iter), 2);
    // Each text is copied into a string before the next call. The call that returns null has also
    // released the iterator, so iter must not be used after the loop.
    std::vector<std::string> items;
    while (const char* text = xi_optlist_next(iter)) items.emplace_back(text);
    // The iterator is gone now (the sanitizer would report a leak otherwise).
    EXPECT_EQ(items, (std::vector<std::string>{"red", "green", "blue"}));
    // A field without an option list gives no iterator, and asking a null iterator for its next
    // item gives null again. A caller may therefore loop without checking the start first.
    EXPECT_EQ(xi_optlist_begin(scr_field_of(s, 2), 1, 0), nullptr);
    EXPECT_EQ(xi_optlist_next(nullptr), nullptr);
    EXPECT_EQ(xi_elem_optlist_is_empty(scr_element_of(s, 1)), 0);
    EXPECT_EQ(xi_field_items_are_occurrences(field), 0);
}

TEST(XiField, DataLengthsOfShiftingFieldsAndButtons) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("lengths")
                                     .field("plain", 1, 1, 6)
                                     .field("shifting", 2, 1, 4).shift(20, 1, 1)
                                     .field("radio", 3, 1, 8).widget(WT_RADIO_BUTTON)
                                     .label(4, 1, "Name:")
                                     .label(5, 1, "Other")
                                     .build());
    EXPECT_EQ(xi_field_data_length(scr_field_of(s, 1)), 6);
    // A shifting field's data length is its full shifting length, 20, while its width on screen
    // stays 4. Code that sizes a text by the width would cut it.
    EXPECT_EQ(xi_field_data_length(scr_field_of(s, 2)), 20);
    EXPECT_EQ(xi_elem_width(scr_element_of(s, 2)), 4);
    EXPECT_EQ(xi_field_shift_scrollbar(scr_field_of(s, 2)), 1);
    // A radio button's data length is less than its width: a field 8 wide holds 4.
    EXPECT_EQ(xi_field_data_length(scr_field_of(s, 3)), 4);
    EXPECT_EQ(xi_screen_label_count(s), 2);
    TextArea* label = xi_screen_first_label(s);
    int line = 0, column = 0;
    // The position call fills in line and column and returns the length of the label, 5 for
    // "Name:". That length is needed to read the text, which is taken by count below.
    EXPECT_EQ(xi_label_position(label, &line, &column), 5);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(std::string(xi_label_text(label), 5), "Name:");
    EXPECT_EQ(xi_label_next(xi_label_next(label)), nullptr);
}

}  // namespace
