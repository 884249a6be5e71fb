// Data-entry properties: flag bits, keystroke filter and edit masks, help
// screens, justification and word wrap, buttons, null handling, mnemonics,
// numeric and date formats and check digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "foundation/msgdisplay.h"
#include "interaction/checks.h"
#include "interaction/editmask.h"
#include "interaction/keycodes.h"
#include "interaction/menumgr.h"
#include "interaction/scrollarray.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "support/recordhooks.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ScreenBuilder;

namespace {

// A screen of entry fields:
//   1-2    codes   2-element scrolling array (maximum 10) with values 123, 456, 789
//   3      acct    text of 4 digits
//   4-6    notes   multi-line text of 3 lines, right-justified
//   7      ok      push button, the default button
//   8      cancel  push button
//   9      when    text of 20
//   10     amount  text of 12
ScreenBuilder entry_screen() {
    // Each element takes the next field number in build order, and an array takes one per element.
    // So codes is 1 and 2, acct is 3, notes starts at 4 and ok is 7. The tests index
    // screen()->elements with the number less one (elements[2] is acct, elements[6] is ok), so a
    // field added or moved here shifts those indexes and the button number in SetUp.
    ScreenBuilder b("entry", 24, 80);
    // Three values on two elements leave occurrence 3 scrolled off the screen. The tests use it to
    // show that a setter reaches every occurrence and not only the elements on display. The width
    // of 8 is also what the over-long edit mask is measured against.
    b.field("codes", 1, 1, 8).array(2).scrolling(10).value(1, "123").value(2, "456").value(3, "789");
    b.field("acct", 4, 1, 4).edit(EDIT_N_DIGIT);
    // The text starts without a scrolling array and right-justified, because the word wrap test
    // checks that wrapping creates the first and drops the second.
    b.field("notes", 5, 1, 20).widget(3).array(3).protect(PROT_RTJUST).value(1, "right");
    b.field("ok", 9, 1, 6).widget(4).value(1, "OK");
    b.field("cancel", 9, 10, 6).widget(4).value(1, "Cancel");
    b.field("when", 11, 1, 20);
    // The width of 12 enters the limit on decimals in NumericFormats, so changing it moves the
    // accepted and refused values there.
    b.field("amount", 12, 1, 12);
    return b;
}

// The fixture behind the entry tests. SetUp runs before each test and builds the screen anew, so a
// property changed in one test is not carried into the next, while the steps inside one test do
// build on each other.
class EntryProps : public CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        // The screen has to be in use before the default button is stored, since the two
        // assignments below write into the record of the screen that is current at that moment.
        use(entry_screen());
        // Field 7 is ok, so ok begins as the default button and no test has to set that first. The
        // button tests read it back as default_cancel 2.
        screen()->default_button_field = 7;
        screen()->default_button_occurrence = 1;
    }
    static std::string occurrence(const char* name, int k) {
        const char* text = sm_o_fptr(sm_n_fldno(name), k);
        return text != nullptr ? text : "<none>";
    }
};

// The steps depend on their order: the mask property answers only while the filter is 7 and the
// expression only while it is 6, so each part first sets the filter it needs.
TEST_F(EntryProps, EditMasksFollowTheFilter) {
    const ObjectId codes = widget("codes");
    // Before the filter is 7 the mask property does not apply to the field at all, so the read
    // gives an error code and not an empty mask.
    EXPECT_EQ(sm_prop_get_int(codes, prop("edit_mask")), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(codes, prop("keystroke_filter"), 8), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_int(codes, prop("keystroke_filter"), 7), 0);
    EXPECT_EQ(sm_prop_get_int(codes, prop("keystroke_filter")), 7);
    // The backslashes are doubled for C++ only, so the mask itself is (\9\9\9). Each \9 is one
    // digit position and the parentheses are literals, which makes five columns: the value 123 is
    // stored as (123).
    ASSERT_EQ(sm_prop_set_str(codes, prop("edit_mask"), "(\\9\\9\\9)"), 0);
    EXPECT_STREQ(sm_prop_get_str(codes, prop("edit_mask")), "(\\9\\9\\9)");
    // Every occurrence went through the new mask, the one scrolled off too:
    // each keeps its value between the mask's literals.
    EXPECT_EQ(std::string(screen()->elements[0]->text, 5), "(123)");
    // Just the first five characters are compared, so whatever fills the rest of the eight columns
    // does not matter here.
    EXPECT_EQ(std::string(screen()->elements[1]->text, 5), "(456)");
    // (Values read without the literals.)
    EXPECT_EQ(occurrence("codes", 1), "123");
    // Occurrence 3 has no element on the screen to look at, so its value is checked through the
    // occurrence call.
    EXPECT_EQ(occurrence("codes", 3), "789");
    // A new mask takes the values out of the old one first.
    ASSERT_EQ(sm_prop_set_str(codes, prop("edit_mask"), "\\9\\9\\9-"), 0);
    // The stored (123) goes back to 123 and then through the new mask to 123-. Were the old
    // literals left in, the parentheses would be fed to digit positions.
    EXPECT_EQ(std::string(screen()->elements[0]->text, 4), "123-");
    EXPECT_EQ(occurrence("codes", 1), "123");
    EXPECT_EQ(occurrence("codes", 3), "789");
    // A mask longer than the field is refused; a bad escape too.
    EXPECT_EQ(sm_prop_set_str(codes, prop("edit_mask"), "\\9\\9\\9\\9\\9\\9\\9\\9\\9"), PR_E_BAD_MASK);
    // Nine digit positions do not fit the eight columns, and \q is not an escape a mask knows.
    // Both give the same error code, so a caller cannot tell the two causes apart from it.
    EXPECT_EQ(sm_prop_set_str(codes, prop("edit_mask"), "\\q"), PR_E_BAD_MASK);
    // Filter 6 removes the mask.
    ASSERT_EQ(sm_prop_set_int(codes, prop("keystroke_filter"), 6), 0);
    // This looks at the field's stored attribute and not at the property. The property check that
    // follows could also pass with the mask merely hidden by the filter, while this one proves
    // that it is gone.
    EXPECT_EQ(record(obj_of(codes), MASK_ATTR), "<none>");
    EXPECT_EQ(sm_prop_get_int(codes, prop("edit_mask")), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_str(codes, prop("reg_exp_filter"), "[0-9]+"), 0);
    EXPECT_STREQ(sm_prop_get_str(codes, prop("reg_exp_filter")), "[0-9]+");
    // The bracket is never closed, so the expression does not compile. A bad expression is
    // reported with the same code as a bad edit mask.
    EXPECT_EQ(sm_prop_set_str(codes, prop("regular_exp"), "[0-9"), PR_E_BAD_MASK);
}

// Setting a flag without an item writes it to every occurrence and to the array's default flags,
// while setting it with an item changes that occurrence alone. The test checks the stored bits
// beside the property, so the two views have to agree.
TEST_F(EntryProps, FlagBits) {
    const ObjectId codes = widget("codes");
    ASSERT_EQ(sm_prop_set_int(codes, prop("required"), 1), 0);
    // The first element's number stands for the whole array, and the occurrence passed to
    // sm_o_bitop picks the element.
    const int field = screen()->elements[0]->field_number;
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sm_o_bitop(field, k, BIT_TST, N_REQD), 1);
        EXPECT_EQ(sm_prop_get_x_int(codes, k, prop("required")), 1);
    }
    // New occurrences take the array's default.
    EXPECT_NE(screen()->elements[0]->field->scroll->default_flags[0] & EDIT_REQD, 0);
    // One occurrence alone.
    ASSERT_EQ(sm_prop_set_x_int(codes, 2, prop("required"), 0), 0);
    // Occurrence 2 is off while 1 stays on, which proves that the item call did not spread over
    // the array. The next step clears the whole widget from this mixed state.
    EXPECT_EQ(sm_prop_get_x_int(codes, 2, prop("required")), 0);
    EXPECT_EQ(sm_prop_get_x_int(codes, 1, prop("required")), 1);
    ASSERT_EQ(sm_prop_set_int(codes, prop("required"), 0), 0);
    // Clearing by widget must clear the default too, otherwise occurrences created later would
    // still be required.
    EXPECT_EQ(screen()->elements[0]->field->scroll->default_flags[0] & EDIT_REQD, 0);
    // A push button has no required bit; autotab reads the bit inverted.
    EXPECT_EQ(sm_prop_get_int(widget("ok"), prop("required")), PR_E_PROP);
    // The stored bit means "no tab", so a field without it reads 1. Writing 0 to the property
    // therefore turns the bit on, which the check through sm_bitop confirms.
    EXPECT_EQ(sm_prop_get_int(widget("acct"), prop("autotab")), 1);
    ASSERT_EQ(sm_prop_set_int(widget("acct"), prop("autotab"), 0), 0);
    EXPECT_EQ(sm_bitop(screen()->elements[2]->field_number, BIT_TST, N_NOTAB), 1);
}

// The property packs two roles into one number: 0 is neither, 1 is both, 2 is the default button
// alone and 3 is the cancel button alone. The screen has room for one button in each role, so
// giving a role to one button takes it from another.
TEST_F(EntryProps, DefaultAndCancelButtons) {
    const ObjectId ok = widget("ok");
    EXPECT_EQ(sm_prop_get_int(ok, prop("default_cancel")), 2);
    // Going from 2 to 3 gives up the default role as well as taking the cancel role, so the
    // screen's default field falls to 0 while its cancel field becomes 7.
    ASSERT_EQ(sm_prop_set_int(ok, prop("default_cancel"), 3), 0);
    EXPECT_EQ(sm_prop_get_int(ok, prop("default_cancel")), 3);
    EXPECT_EQ(screen()->default_button_field, 0u);
    EXPECT_EQ(screen()->cancel_button_field, 7u);
    // Value 1 claims both roles for the other button. The cancel role was all that ok still had,
    // so ok now reads 0.
    ASSERT_EQ(sm_prop_set_int(widget("cancel"), prop("default_cancel"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(ok, prop("default_cancel")), 0);
    EXPECT_EQ(sm_prop_set_int(ok, prop("default_cancel"), 4), PR_E_PROP_VAL);
}

// The numeric properties exist only after data_formatting is 4, and the symbols can be changed
// only while the type is 10. The order of the steps follows from that: format, then type, then
// symbols.
TEST_F(EntryProps, NumericFormats) {
    const ObjectId amount = widget("amount");
    EXPECT_EQ(sm_prop_get_int(amount, prop("numeric_type")), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_int(amount, prop("data_formatting"), 4), 0);
    EXPECT_EQ(sm_prop_get_int(amount, prop("data_formatting")), 4);
    ASSERT_EQ(sm_prop_set_int(amount, prop("numeric_type"), 10), 0);
    EXPECT_EQ(sm_prop_get_int(amount, prop("numeric_type")), 10);
    // The symbols are character codes, as the rounding character is.
    EXPECT_EQ(sm_prop_set_int(amount, prop("decimal_symbol"), ','), 0);
    EXPECT_EQ(sm_prop_get_int(amount, prop("decimal_symbol")), ',');
    EXPECT_EQ(sm_prop_set_int(amount, prop("decimal_symbol"), ';'), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_str(amount, prop("currency_symbol"), "EUR"), 0);
    EXPECT_STREQ(sm_prop_get_str(amount, prop("currency_symbol")), "EUR");
    // Five characters are the longest symbol taken. The refused sixth must leave EUROS in place,
    // because the limit on decimals below is worked out from a symbol of five. With EUR still set
    // it would be 12 - 3 - 2 = 7, and 6 decimals would be accepted.
    EXPECT_EQ(sm_prop_set_str(amount, prop("currency_symbol"), "EUROS"), 0);
    EXPECT_EQ(sm_prop_set_str(amount, prop("currency_symbol"), "EUROS!"), PR_E_PROP_VAL);
    // Decimals up to the length less the symbol less 2 (12 - 5 - 2).
    EXPECT_EQ(sm_prop_set_int(amount, prop("max_decimals"), 5), 0);
    EXPECT_EQ(sm_prop_set_int(amount, prop("max_decimals"), 6), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_int(amount, prop("zero_format"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(amount, prop("zero_format")), 1);
    // Rounding is set as the code of one character from a fixed choice. E is in it and x is not.
    EXPECT_EQ(sm_prop_set_int(amount, prop("rounding"), 'E'), 0);
    EXPECT_EQ(sm_prop_set_int(amount, prop("rounding"), 'x'), PR_E_PROP_VAL);
    // A numbered format keeps its own symbols.
    ASSERT_EQ(sm_prop_set_int(amount, prop("numeric_type"), 2), 0);
    EXPECT_EQ(sm_prop_get_int(amount, prop("numeric_type")), 2);
    // The comma was accepted while the type was 10. The same value is refused now, so the refusal
    // comes from the type and not from the character.
    EXPECT_EQ(sm_prop_set_int(amount, prop("decimal_symbol"), ','), PR_E_PROP_VAL);
}

// The date properties open up in stages: data_formatting 1 brings date_format and system_update,
// system_update brings frequency, and date_format 10 brings custom_format. Before its stage each
// one gives an error instead of a value.
TEST_F(EntryProps, DateFormats) {
    const ObjectId when = widget("when");
    EXPECT_EQ(sm_prop_get_int(when, prop("date_format")), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_int(when, prop("data_formatting"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(when, prop("date_format")), 0);
    EXPECT_EQ(sm_prop_get_int(when, prop("system_update")), 0);
    EXPECT_EQ(sm_prop_get_int(when, prop("frequency")), PR_E_PROP);
    // The code differs from that of frequency above: custom_format does apply to a date field, but
    // has no value to give while a predefined format is chosen.
    EXPECT_EQ(sm_prop_get_int(when, prop("custom_format")), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_int(when, prop("date_format"), 10), 0);
    // Choosing format 10 fills in a text of its own, so the custom format can be read before
    // anything has been set.
    EXPECT_STREQ(sm_prop_get_str(when, prop("custom_format")), "Custom");
    EXPECT_EQ(sm_prop_get_int(when, prop("date_format")), 10);
    ASSERT_EQ(sm_prop_set_int(when, prop("date_format"), 3), 0);
    EXPECT_EQ(sm_prop_get_int(when, prop("date_format")), 3);
    ASSERT_EQ(sm_prop_set_int(when, prop("clock_type"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(when, prop("clock_type")), 0);
    // The system fills a system-update date: what was typed goes.
    ASSERT_EQ(sm_n_putfield("when", "typed"), 0);
    // The field holds "typed" at this point, and the setter itself has to empty it. Without the
    // value put in first, the empty read below would prove nothing.
    ASSERT_EQ(sm_prop_set_int(when, prop("system_update"), 1), 0);
    EXPECT_STREQ(sm_n_fptr("when"), "");
    EXPECT_EQ(sm_prop_get_int(when, prop("frequency")), 0);
    EXPECT_EQ(sm_prop_set_int(when, prop("frequency"), -1), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_int(when, prop("frequency"), 30), 0);
    EXPECT_EQ(sm_prop_get_int(when, prop("frequency")), 30);
    // The format chosen before system_update is still 3, so switching who fills the date and how
    // often does not reset how it is shown.
    EXPECT_EQ(sm_prop_get_int(when, prop("date_format")), 3);
    // Format 0 removes the date formatting as a whole, after which date_format gives the same
    // error as at the start of the test.
    ASSERT_EQ(sm_prop_set_int(when, prop("data_formatting"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(when, prop("date_format")), PR_E_PROP);
}

// Wrapping needs a scrolling array and rules out right justification. Turning it on therefore
// changes both on a text that had neither wrap nor scrolling, and turning it off removes the array
// again but does not have to be followed by any other call.
TEST_F(EntryProps, WordWrapOnARightJustifiedText) {
    const ObjectId notes = widget("notes");
    EXPECT_EQ(sm_prop_get_int(notes, prop("justification")), 2);
    EXPECT_EQ(sm_prop_get_int(notes, prop("scrolling")), 0);
    ASSERT_EQ(sm_prop_set_int(notes, prop("word_wrap"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(notes, prop("word_wrap")), 1);
    // elements[3] is the first line of notes, field 4. The pointer stays in use over both changes,
    // while scroll is read through it anew each time because the setter creates and removes that
    // array.
    const FieldRecord* field = screen()->elements[3]->field;
    EXPECT_EQ(field->elements[0].protect & PROT_RTJUST, 0);
    EXPECT_NE(field->scroll, nullptr);
    EXPECT_EQ(sm_prop_get_int(notes, prop("scrolling")), 1);
    // Right-justified in 20 columns, the five letters of "right" begin at column 16, so the line
    // starts with blanks. Had wrapping moved the text to the left edge, these five characters
    // would read "right".
    EXPECT_EQ(std::string(field->elements[0].text, 5), "     ");
    // Word-wrapped texts have no justification, and cannot stop scrolling.
    EXPECT_EQ(sm_prop_get_int(notes, prop("justification")), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(notes, prop("scrolling"), 0), PR_E_WW_SCROLLING);
    // The array made for wrapping goes with it.
    ASSERT_EQ(sm_prop_set_int(notes, prop("word_wrap"), 0), 0);
    // The last of the three lines is checked, so a setter that cleared the wrap bit in the first
    // element only would fail here.
    EXPECT_EQ(field->elements[2].input & INPUT_WRAP, 0);
    EXPECT_EQ(field->scroll, nullptr);
    EXPECT_EQ(sm_prop_get_int(notes, prop("scrolling")), 0);
    // Only multi-line texts wrap without the report writer.
    EXPECT_EQ(sm_prop_get_int(widget("when"), prop("word_wrap")), PR_E_PROP);
}

TEST_F(EntryProps, JustificationKeepsTheValues) {
    const ObjectId when = widget("when");
    ASSERT_EQ(sm_o_putfield(sm_n_fldno("when"), 1, "left"), 0);
    // The value is put in before the change, so the setter must move text that is already stored.
    // The read has to give "left" without the blanks that now stand before it.
    ASSERT_EQ(sm_prop_set_int(when, prop("justification"), 2), 0);
    EXPECT_EQ(sm_prop_get_int(when, prop("justification")), 2);
    EXPECT_STREQ(sm_n_fptr("when"), "left");
    // Justification takes 0 and 2 in these tests, and the number between them is refused, so the
    // property is not a plain on/off flag.
    EXPECT_EQ(sm_prop_set_int(when, prop("justification"), 1), PR_E_PROP_VAL);
}

// Help name, null text and repeating each hang on a stored attribute. The test follows what
// happens to that attribute as related properties change, so the order of the steps matters.
TEST_F(EntryProps, HelpScreensAndNullHandling) {
    const ObjectId acct = widget("acct");
    ASSERT_EQ(sm_prop_set_str(acct, prop("help_screen"), "acct_help"), 0);
    EXPECT_EQ(sm_prop_get_int(acct, prop("auto_help")), 0);
    // The name is not copied: it moves from the record for plain help to the one for automatic
    // help, and the old record must be gone. Two records left behind would give the field two help
    // screens.
    ASSERT_EQ(sm_prop_set_int(acct, prop("auto_help"), 1), 0);
    EXPECT_EQ(record(obj_of(acct), 23), "acct_help");
    EXPECT_EQ(record(obj_of(acct), 9), "<none>");
    // A new name set while help is automatic goes into the automatic record, so changing the
    // screen does not turn the automatic help off.
    ASSERT_EQ(sm_prop_set_str(acct, prop("help_screen"), "other_help"), 0);
    EXPECT_EQ(record(obj_of(acct), 23), "other_help");
    EXPECT_STREQ(sm_prop_get_str(acct, prop("ixo_help_screen")), "other_help");

    EXPECT_EQ(sm_prop_get_int(acct, prop("null_text")), PR_E_PROP);
    // The null text is kept in the record that null_field creates, so setting the text or
    // repeating only works after this step.
    ASSERT_EQ(sm_prop_set_int(acct, prop("null_field"), 1), 0);
    ASSERT_EQ(sm_prop_set_str(acct, prop("null_text"), "none"), 0);
    EXPECT_STREQ(sm_prop_get_str(acct, prop("null_text")), "none");
    ASSERT_EQ(sm_prop_set_int(acct, prop("repeating"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(acct, prop("repeating")), 1);

    ASSERT_EQ(sm_prop_set_str(widget("ok"), prop("mnemonic_character"), "K"), 0);
    // Positions count from 1 and find counts from 0, hence the one added below. Taking the place
    // from the element's text keeps the test free of where the button puts its label within the
    // six columns.
    const std::string shown(screen()->elements[6]->text, 6);
    EXPECT_EQ(sm_prop_get_int(widget("ok"), prop("mnemonic_position")), static_cast<int>(shown.find('K')) + 1);
    EXPECT_STREQ(sm_prop_get_str(widget("ok"), prop("mnemonic_character")), "K");
    // There is no z in the label, so there is no position to give the mnemonic, and the setter
    // refuses.
    EXPECT_EQ(sm_prop_set_str(widget("ok"), prop("mnemonic_character"), "z"), PR_E_PROP_VAL);
}

TEST_F(EntryProps, CaseFilterPasswordAndScreenNames) {
    const ObjectId codes = widget("codes");
    // obj_of hands back an untyped pointer, and the cast holds because the widget is a field. The
    // assertion that follows stops the test before a null pointer is used.
    FieldRecord* field = obj_of(codes) != nullptr ? static_cast<FieldRecord*>(obj_of(codes)) : nullptr;
    ASSERT_NE(field, nullptr);
    // Item 0 converts every element; other values clear both bits.
    ASSERT_EQ(sm_prop_set_int(codes, prop("convert_case"), 2), 0);
    EXPECT_EQ(sm_prop_get_int(codes, prop("convert_case")), 2);
    EXPECT_NE(field->elements[1].input & INPUT_LOWER, 0);
    // The call succeeds with 5, although that is no case conversion: it acts as a way to clear
    // both bits and is not refused. Callers therefore get no error for a mistyped value.
    ASSERT_EQ(sm_prop_set_int(codes, prop("convert_case"), 5), 0);
    EXPECT_EQ(field->elements[1].input & (INPUT_LOWER | INPUT_UPPER), 0);
    // The filter goes into every element and the array's default.
    ASSERT_EQ(sm_prop_set_int(codes, prop("keystroke_filter"), 3), 0);
    // The low four bits of the edit flags hold the filter number, so the rest is masked off before
    // comparing. The array's default is checked as well, since new occurrences take their filter
    // from there.
    EXPECT_EQ(field->elements[1].edit & 0x0F, 3);
    EXPECT_EQ(field->scroll->default_flags[0] & 0x0F, 3);
    // One password character; a blank removes it.
    ASSERT_EQ(sm_prop_set_str(codes, prop("password_char"), "*x"), 0);
    EXPECT_EQ(record(obj_of(codes), 97), "*");
    EXPECT_STREQ(sm_prop_get_str(codes, prop("password_char")), "*");
    ASSERT_EQ(sm_prop_set_str(codes, prop("password_char"), " "), 0);
    EXPECT_EQ(record(obj_of(codes), 97), "<none>");
    // A selection screen goes under its plain code until made automatic.
    ASSERT_EQ(sm_prop_set_str(codes, prop("selection_screen"), "pick"), 0);
    EXPECT_EQ(record(obj_of(codes), 20), "pick");
    // As with help screens, switching to automatic moves the name from one record code to another,
    // so exactly one of the two holds it at a time.
    ASSERT_EQ(sm_prop_set_int(codes, prop("auto_item"), 1), 0);
    EXPECT_EQ(record(obj_of(codes), 24), "pick");
    EXPECT_EQ(record(obj_of(codes), 20), "<none>");
    EXPECT_EQ(sm_prop_set_str(codes, prop("selection_screen"), std::string(253, 'a').c_str()), PR_E_ERROR);
    // The empty name has to remove the record under the automatic code, where the previous step
    // moved it, and not under the plain one. The refused name of 253 characters just before must
    // not have replaced it.
    ASSERT_EQ(sm_prop_set_str(codes, prop("selection_screen"), ""), 0);
    EXPECT_EQ(record(obj_of(codes), 24), "<none>");
    // A menu script that does not load leaves the old name.
    EXPECT_EQ(sm_prop_set_str(codes, prop("popup_script_file"), "no_such_script"), PR_E_PROP_VAL);
    EXPECT_STREQ(sm_prop_get_str(codes, prop("popup_script_file")), "");
}

TEST_F(EntryProps, RangeLimitsAndNullTexts) {
    const ObjectId acct = widget("acct");
    ASSERT_EQ(sm_prop_set_str(acct, prop("minimum_value"), "10"), 0);
    ASSERT_EQ(sm_prop_set_str(acct, prop("maximum_value"), "99"), 0);
    EXPECT_STREQ(sm_prop_get_str(acct, prop("minimum_value")), "10");
    EXPECT_STREQ(sm_prop_get_str(acct, prop("maximum_value")), "99");
    // The over-long maximum is refused as a whole and not cut short. The old 99 is still in the
    // record when it is read further down.
    EXPECT_EQ(sm_prop_set_str(acct, prop("maximum_value"), std::string(253, '9').c_str()), PR_E_ERROR);
    // An empty text removes a limit. The two limits are separate records, so taking away the
    // minimum leaves the maximum as it was.
    ASSERT_EQ(sm_prop_set_str(acct, prop("minimum_value"), ""), 0);
    EXPECT_EQ(record(obj_of(acct), 2), "<none>");
    EXPECT_EQ(record(obj_of(acct), 3), "99");
    // A value equal to the old null text is cleared when the text changes.
    ASSERT_EQ(sm_prop_set_int(acct, prop("null_field"), 1), 0);
    ASSERT_EQ(sm_prop_set_str(acct, prop("null_text"), "none"), 0);
    // The value put in is exactly the current null text, so the next change has to recognise it as
    // "no value" and empty the field. Otherwise the old null text would stay behind as if it were
    // data.
    ASSERT_EQ(sm_n_putfield("acct", "none"), 0);
    ASSERT_EQ(sm_prop_set_str(acct, prop("null_text"), "nil"), 0);
    EXPECT_STREQ(sm_n_fptr("acct"), "nil");   // empty now, so it shows the new text
    ASSERT_EQ(sm_n_putfield("acct", "12"), 0);
    // 12 differs from the null text being replaced ("nil"), so it counts as real data and must
    // survive the change.
    ASSERT_EQ(sm_prop_set_str(acct, prop("null_text"), "zip"), 0);
    EXPECT_STREQ(sm_n_fptr("acct"), "12");
    EXPECT_EQ(sm_prop_set_str(acct, prop("null_text"), std::string(252, 'n').c_str()), PR_E_ERROR);
}

// What the presentation layer is told: the operation, how often, and its value.
TEST_F(EntryProps, PresentationLayerIsTold) {
    // A row uses text when it is given and value otherwise. The operation selects which recorded
    // calls are counted, and only the first of them has its value compared.
    struct Case {
        const char* what;
        const char* widget;
        const char* property;
        int value;           // an integer value, or
        const char* text;    // a text value
        int operation;
        size_t count;
        int first_value;
    };
    // The counts show how far each notice reaches: two push buttons give 2, although only one was
    // changed, and codes with three occurrences gives 3, the scrolled-off one included.
    // Justification and word wrap are told once for the whole widget.
    const Case cases[] = {
        {"a default button: every push button's element", "ok", "default_cancel", 1, nullptr, 1801, 2, 0},
        {"a mnemonic", "ok", "mnemonic_position", 2, nullptr, 1804, 1, 0},
        {"a password character: every occurrence", "codes", "password_char", 0, "*", 1792, 3, 1},
        {"right justification", "when", "justification", 2, nullptr, 3339, 1, 2},
        {"word wrap", "notes", "word_wrap", 1, nullptr, 3329, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder lives for one pass of the loop, so a row counts only the calls its own
        // setter made.
        ost_test::ControlRecorder recorder;
        const ObjectId id = widget(c.widget);
        if (c.text != nullptr) {
            ASSERT_EQ(sm_prop_set_str(id, prop(c.property), c.text), 0);
        } else {
            ASSERT_EQ(sm_prop_set_int(id, prop(c.property), c.value), 0);
        }
        const std::vector<ost_test::ControlCall> calls = recorder.calls_of(c.operation);
        // This has to stop the test on a mismatch, because calls[0] below must not be read from an
        // empty list.
        ASSERT_EQ(calls.size(), c.count);
        EXPECT_EQ(calls[0].value, c.first_value);
    }
}

// What the menu manager was asked while a pop-up script was set: the load
// and unload requests of field scope, and the element current during each.
struct ScriptCall {
    int operation;
    int scope;
    // The name is copied, so the entry stays valid after the hook has returned and the caller's
    // text is gone.
    std::string name;
    int current;   // the field number of the screen's current element
};
// The hook is a plain function without a context argument, so its log and the screen it looks at
// are kept in globals. The test clears the log and sets the screen before it installs the hook.
std::vector<ScriptCall> g_script_calls;
ScreenRecord* g_script_screen = nullptr;

// Stands in for the menu manager. It logs each load and unload with the element current at that
// moment, and fails only the load of "broken" with -1. Every other request gets 0 and leaves no
// trace in the log.
int script_spy(int operation, int argument, void* data) {
    if (operation != MNU_OP_LOAD && operation != MNU_OP_UNLOAD) return 0;
    const ElementRecord* e = g_script_screen->current_element;
    // The data is read as a name only now that the operation is known to be a load or an unload,
    // since the filter above lets no other request through.
    const std::string name = static_cast<const char*>(data);
    g_script_calls.push_back({operation, argument, name, e != nullptr ? e->field_number : 0});
    return operation == MNU_OP_LOAD && name == "broken" ? -1 : 0;
}

// The setter has to make its field current for each request, so that field scope means this field,
// and then put the old current element back. Names are replaced in a way that a failed load cannot
// leave the field without its script.
TEST_F(EntryProps, PopupScriptLoadsIntoFieldScope) {
    const ObjectId acct = widget("acct");
    g_script_calls.clear();
    g_script_screen = screen();
    const MenuManagerHook previous = mnu_hook_set(script_spy);
    // Kept to compare after all three calls, one of which fails, so the restoring of the current
    // element is covered on the error path too.
    ElementRecord* const before = screen()->current_element;
    ASSERT_EQ(sm_prop_set_str(acct, prop("popup_script_file"), "first"), 0);
    ASSERT_EQ(sm_prop_set_str(acct, prop("popup_script_file"), "second"), 0);
    EXPECT_EQ(sm_prop_set_str(acct, prop("popup_script_file"), "broken"), PR_E_PROP_VAL);
    EXPECT_STREQ(sm_prop_get_str(acct, prop("popup_script_file")), "second");
    mnu_hook_set(previous);
    EXPECT_EQ(screen()->current_element, before);
    const int field = sm_n_fldno("acct");
    // Replacing "first" loads "second" before it unloads "first". Because of that order the failed
    // load of "broken" is not followed by an unload, and "second" stays in force both in the menu
    // manager and in the property.
    const std::vector<ScriptCall> want = {
        {MNU_OP_LOAD, MNL_FIELD, "first", field},
        {MNU_OP_LOAD, MNL_FIELD, "second", field},
        {MNU_OP_UNLOAD, MNL_FIELD, "first", field},
        {MNU_OP_LOAD, MNL_FIELD, "broken", field},
    };
    // The sizes must agree before the loop indexes both lists with the same k.
    ASSERT_EQ(g_script_calls.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g_script_calls[k].operation, want[k].operation);
        EXPECT_EQ(g_script_calls[k].scope, want[k].scope);
        EXPECT_EQ(g_script_calls[k].name, want[k].name);
        EXPECT_EQ(g_script_calls[k].current, want[k].current);
    }
}

TEST_F(EntryProps, StatusTextShownAtOnce) {
    // The cursor has to be in the field first: the text is expected on the terminal straight after
    // the property is set, without entering the field again.
    ASSERT_EQ(sm_gofield(sm_n_fldno("acct")), 0);
    ASSERT_EQ(sm_prop_set_str(widget("acct"), prop("status_line_text"), "Account number"), 0);
    EXPECT_EQ(record(obj_of(widget("acct")), 6), "Account number");
    // Output is buffered, so it is flushed before the terminal's lines are searched.
    sm_flush();
    ost_test::ScriptTerminal& term = core_test::terminal();
    bool shown = false;
    // The screen has 24 lines and the search covers 25, so the text is found wherever the status
    // line lies, below the screen included.
    for (int row = 0; row < 25; ++row) shown = shown || term.line(row).find("Account number") != std::string::npos;
    EXPECT_TRUE(shown);
}

// This test runs on the base fixture's screen, which holds the radio buttons and the check box.
// After each step all three are read, because a change to one may switch another.
TEST_F(CoreScreen, SelectedInItsGroup) {
    const ObjectId radio1 = widget("radio1"), radio2 = widget("radio2"), chk1 = widget("chk1");
    struct Step {
        const char* what;
        ObjectId widget;
        int value;
        int want;
        int radio1, radio2, chk1;   // selected afterwards
    };
    // Each row starts from the state the one before left. Selecting radio2 clears radio1 without a
    // call of its own, and clearing radio2 directly is refused because the group would then have
    // nothing selected. The check box goes on and off without touching either.
    const Step steps[] = {
        {"a radio button on", radio1, 1, 0, 1, 0, 0},
        {"the other takes over", radio2, 1, 0, 0, 1, 0},
        {"exactly one stays selected", radio2, 0, PR_E_PROP_VAL, 0, 1, 0},
        {"a check box on", chk1, 1, 0, 0, 1, 1},
        {"and off", chk1, 0, 0, 0, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(sm_prop_set_int(s.widget, prop("selected"), s.value), s.want);
        EXPECT_EQ(sm_prop_get_int(radio1, prop("selected")), s.radio1);
        EXPECT_EQ(sm_prop_get_int(radio2, prop("selected")), s.radio2);
        EXPECT_EQ(sm_prop_get_int(chk1, prop("selected")), s.chk1);
    }
    // A text outside any group cannot be selected.
    EXPECT_EQ(sm_prop_get_int(widget("qty"), prop("selected")), PR_E_PROP);
}

// A check digit of modulus 10 set as a property makes the field refuse a
// number whose last digit does not check, as typed at the keyboard.
TEST_F(EntryProps, CheckDigitRefusesTypedNumbers) {
    const ObjectId acct = widget("acct");
    EXPECT_EQ(sm_prop_get_int(acct, prop("check_digit")), 0);
    // The minimum is stored with the check digit, so it does not apply until a modulus is set.
    // After that it reads 0, meaning none was given.
    EXPECT_EQ(sm_prop_get_int(acct, prop("minimum_digits")), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_int(acct, prop("check_digit"), 10), 0);
    EXPECT_EQ(sm_prop_get_int(acct, prop("check_digit")), 10);
    EXPECT_EQ(sm_prop_get_int(acct, prop("minimum_digits")), 0);
    EXPECT_EQ(sm_prop_set_int(acct, prop("check_digit"), 100), PR_E_PROP_VAL);
    // A push button gives PR_E_OBJ_TYPE here and not the PR_E_PROP that most entry properties give
    // for a widget they do not apply to.
    EXPECT_EQ(sm_prop_get_int(widget("ok"), prop("check_digit")), PR_E_OBJ_TYPE);

    const int previous = msg_no_display;
    msg_no_display = 1;
    ASSERT_EQ(sm_gofield(sm_n_fldno("acct")), 0);
    ost_test::ScriptTerminal& term = core_test::terminal();
    struct Step {
        const char* what;
        const char* typed;
        bool refused;
    };
    // The two numbers differ only in their last digit, so nothing but the check digit can explain
    // why one is refused and the other taken.
    const Step steps[] = {
        {"a bad check digit", "1234", true},
        {"a good one", "1230", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Each step starts with an empty field and the cursor back in it, because a number that
        // passes lets the cursor move on to another field.
        sm_n_putfield("acct", "");
        ASSERT_EQ(sm_gofield(sm_n_fldno("acct")), 0);
        term.type(s.typed);
        // The digits and the tab are queued before sm_input reads them. The tab tries to leave the
        // field, and that is when the number is checked.
        term.key(TAB);
        ::testing::internal::CaptureStderr();
        sm_input(IN_AUTO);
        // What the library wrote to the error stream during the input is caught here and printed
        // only if the check below fails.
        const std::string shown = ::testing::internal::GetCapturedStderr();
        // The outcome is read from the cursor: it is still in acct if the number was refused and
        // elsewhere if it was taken.
        EXPECT_EQ(sm_getcurno() == sm_n_fldno("acct"), s.refused) << shown;
    }
    msg_no_display = previous;
    // Modulus 0 means no check digit, and it deletes the attribute instead of storing a zero.
    ASSERT_EQ(sm_prop_set_int(acct, prop("check_digit"), 0), 0);
    EXPECT_EQ(record(obj_of(acct), 15), "<none>");
}

}  // namespace

namespace {

// A property reference whose index lies beyond the property's items does not
// resolve and leaves that error for sm_prop_error.
TEST_F(EntryProps, AnIndexBeyondThePropertysItemsIsTheLastPropertyError) {
    char buffer[256];
    EXPECT_GE(sm_n_getfield(buffer, "acct->name[1]"), 0);
    // A different error is left behind on purpose. When the next reference fails, PR_E_PROP_ITEM
    // can then only come from that reference and not from an earlier call.
    EXPECT_EQ(sm_prop_get_int(widget("acct"), 999999), PR_E_PROP);
    ASSERT_EQ(sm_prop_error(), PR_E_PROP);
    EXPECT_EQ(sm_n_getfield(buffer, "acct->name[2]"), -1);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
}

}  // namespace

namespace {

// One step of a probe: a get or set of one property of one widget, with an
// integer or a text, and what comes back (an integer, or a text when
// want_text is given).
struct EntryStep {
    // The set flag picks the direction. For a set, a non-null text wins over value; for a get, a
    // non-null want_text makes it a text read and want is ignored. A text that reads as empty is
    // therefore "" in want_text, while nullptr asks for an integer.
    const char* what;
    const char* widget;
    const char* property;
    int item;              // occurrence, 0 the widget
    bool set;
    int value;
    const char* text;      // a text value (set) or nullptr
    int want;
    const char* want_text; // a text read, nullptr for an integer
};

// Runs the steps in order against one screen, so a row may rely on what earlier rows set. The
// checks do not stop the run, and one failed set can therefore show up again in the rows that read
// it back. The name lookup is passed in, which keeps the runner independent of the fixture.
void run_entry_steps(CoreScreen& fixture, const std::vector<EntryStep>& steps,
                     ObjectId (*id_of)(CoreScreen&, const char*)) {
    for (const EntryStep& s : steps) {
        SCOPED_TRACE(s.what);
        const ObjectId id = id_of(fixture, s.widget);
        const int property = prop(s.property);
        if (s.set) {
            const int got = s.text != nullptr ? sm_prop_set_x_str(id, s.item, property, s.text)
                                              : sm_prop_set_x_int(id, s.item, property, s.value);
            EXPECT_EQ(got, s.want);
        } else if (s.want_text != nullptr) {
            const char* got = sm_prop_get_x_str(id, s.item, property);
            // EXPECT_STREQ accepts a null pointer and reports it as a difference, so a read that
            // fails does not crash the run.
            EXPECT_STREQ(got, s.want_text);
        } else {
            EXPECT_EQ(sm_prop_get_x_int(id, s.item, property), s.want);
        }
    }
}

class EntryProbe : public EntryProps {
public:
    // The downcast is unchecked. It holds only while the fixture given to run_entry_steps is an
    // EntryProbe, so each test has to pass the id_of of its own class.
    static ObjectId id_of(CoreScreen& f, const char* name) { return static_cast<EntryProbe&>(f).widget(name); }
};

class CoreProbe : public CoreScreen {
public:
    // The counterpart for tests on the base fixture's screen; the same condition on the cast
    // applies.
    static ObjectId id_of(CoreScreen& f, const char* name) { return static_cast<CoreProbe&>(f).widget(name); }
};

}  // namespace

// Rows by widget type: a row whose types do not hold the widget's answers
// PR_E_PROP, one that holds it reads and sets.
TEST_F(CoreProbe, EntryRowsApplyToTheirWidgetTypes) {
    // Rows expecting PR_E_PROP show that the property does not apply, while a read that gives 0
    // shows that it does and is merely off. A "reads back" row depends on the set right before it,
    // so such pairs have to stay together and in order.
    const std::vector<EntryStep> steps = {
        {"required on a dynamic label", "dyn", "required", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"required on a list box", "list", "required", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"input protection on a list box", "list", "input_protection", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"focus protection on a list box", "list", "focus_protection", 0, true, 1, nullptr, 0, nullptr},
        {"focus protection reads back", "list", "focus_protection", 0, false, 0, nullptr, 1, nullptr},
        {"clearing protect on a list box", "list", "clearing_protect", 0, true, 1, nullptr, 0, nullptr},
        {"clearing protect on a radio button", "radio1", "clearing_protect", 0, false, 0, nullptr, PR_E_PROP,
         nullptr},
        {"all protect on a push button", "ok", "all_protect", 0, true, 1, nullptr, 0, nullptr},
        {"all protect reads back", "ok", "all_protect", 0, false, 0, nullptr, 1, nullptr},
        {"mdt on a check box", "chk1", "mdt", 0, true, 1, nullptr, 0, nullptr},
        {"mdt reads back", "chk1", "mdt", 0, false, 0, nullptr, 1, nullptr},
        {"must fill on a push button", "ok", "must_fill", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"autotab on a list box", "list", "autotab", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"keystroke filter on a push button", "ok", "keystroke_filter", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"justification on a push button", "ok", "justification", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"justification of a list box", "list", "justification", 0, false, 0, nullptr, 0, nullptr},
        {"convert case on a list box", "list", "convert_case", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"minimum value on a list box", "list", "minimum_value", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"password char on a check box", "chk1", "password_char", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"status text on a dynamic label", "dyn", "status_line_text", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"status text on a list box", "list", "status_line_text", 0, true, 0, "pick one", 0, nullptr},
        {"selection screen on a push button", "ok", "selection_screen", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"default_cancel on a text", "qty", "default_cancel", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"mnemonic on a text", "qty", "mnemonic_position", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"mnemonic on a check box", "chk1", "mnemonic_position", 0, false, 0, nullptr, 0, nullptr},
        {"mnemonic character not on a tab card", "card1", "mnemonic_character", 0, false, 0, nullptr, PR_E_PROP,
         nullptr},
        {"null field on a list box", "list", "null_field", 0, false, 0, nullptr, 0, nullptr},
        {"check digit on a list box", "list", "check_digit", 0, false, 0, nullptr, PR_E_OBJ_TYPE, nullptr},
        {"data formatting of a push button", "ok", "data_formatting", 0, false, 0, nullptr, 0, nullptr},
        {"data formatting on a tab card", "card1", "data_formatting", 0, false, 0, nullptr, PR_E_PROP, nullptr},
    };
    run_entry_steps(*this, steps, &CoreProbe::id_of);
}

// The steps of each entry row on the entry screen, one after another.
TEST_F(EntryProbe, EachEntryRowReadsBackWhatItsSetterDid) {
    // The steps hold only pointers into these two strings, so both must be declared before the
    // table and live until the run is over.
    const std::string long_name(253, 'h');
    const std::string long_format(252, 'f');
    // The rows form chains and cannot be reordered. On "Cancel", position 2 reads as a, position 7
    // exceeds the width of 6, and n sets position 3. Giving ok value 1 takes the cancel role away
    // from cancel. Emptying the currency symbol also resets its placement. Turning system_update
    // off drops the frequency, so it reads 0 and not 5 when turned on again. Setting auto_help
    // without a help name returns 0 but has no effect.
    const std::vector<EntryStep> steps = {
        // Flag bits by occurrence; a word-wrapped widget has no occurrences of its own.
        {"input protection on the widget", "codes", "input_protection", 0, true, 1, nullptr, 0, nullptr},
        {"protection of occurrence 3, scrolled off", "codes", "input_protection", 3, false, 0, nullptr, 1, nullptr},
        {"protection off in occurrence 3", "codes", "input_protection", 3, true, 0, nullptr, 0, nullptr},
        {"occurrence 3 off", "codes", "input_protection", 3, false, 0, nullptr, 0, nullptr},
        {"occurrence 1 still on", "codes", "input_protection", 1, false, 0, nullptr, 1, nullptr},
        {"must fill on the widget", "codes", "must_fill", 0, true, 1, nullptr, 0, nullptr},
        {"must fill of occurrence 2", "codes", "must_fill", 2, false, 0, nullptr, 1, nullptr},
        {"word wrap on", "notes", "word_wrap", 0, true, 1, nullptr, 0, nullptr},
        {"occurrence of a wrapped widget", "notes", "required", 2, false, 0, nullptr, PR_E_ITEM, nullptr},
        {"the wrapped widget itself", "notes", "required", 0, false, 0, nullptr, 0, nullptr},
        {"word wrap off", "notes", "word_wrap", 0, true, 0, nullptr, 0, nullptr},
        // Help screens.
        {"help name too long", "acct", "help_screen", 0, true, 0, long_name.c_str(), PR_E_ERROR, nullptr},
        {"auto help without a name", "acct", "auto_help", 0, true, 1, nullptr, 0, nullptr},
        {"still no automatic help", "acct", "auto_help", 0, false, 0, nullptr, 0, nullptr},
        {"help screen", "acct", "help_screen", 0, true, 0, "help1", 0, nullptr},
        {"help reads back", "acct", "help_screen", 0, false, 0, nullptr, 0, "help1"},
        {"help removed", "acct", "help_screen", 0, true, 0, "", 0, nullptr},
        {"help reads empty", "acct", "help_screen", 0, false, 0, nullptr, 0, ""},
        // Null handling.
        {"null field on", "acct", "null_field", 0, true, 1, nullptr, 0, nullptr},
        {"null field reads on", "acct", "null_field", 0, false, 0, nullptr, 1, nullptr},
        {"a new record does not repeat", "acct", "repeating", 0, false, 0, nullptr, 0, nullptr},
        {"its text is empty", "acct", "null_text", 0, false, 0, nullptr, 0, ""},
        {"null field off", "acct", "null_field", 0, true, 0, nullptr, 0, nullptr},
        {"null text needs the record", "acct", "null_text", 0, true, 0, "x", PR_E_PROP, nullptr},
        {"repeating needs the record", "acct", "repeating", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        // Mnemonics.
        {"mnemonic position 2", "cancel", "mnemonic_position", 0, true, 2, nullptr, 0, nullptr},
        {"reads 2", "cancel", "mnemonic_position", 0, false, 0, nullptr, 2, nullptr},
        {"its character", "cancel", "mnemonic_character", 0, false, 0, nullptr, 0, "a"},
        {"beyond the display length", "cancel", "mnemonic_position", 0, true, 7, nullptr, PR_E_PROP_VAL, nullptr},
        {"position 0 removes it", "cancel", "mnemonic_position", 0, true, 0, nullptr, 0, nullptr},
        {"reads 0", "cancel", "mnemonic_position", 0, false, 0, nullptr, 0, nullptr},
        {"a character sets it", "cancel", "mnemonic_character", 0, true, 0, "n", 0, nullptr},
        {"at its first appearance", "cancel", "mnemonic_position", 0, false, 0, nullptr, 3, nullptr},
        {"an empty character removes it", "cancel", "mnemonic_character", 0, true, 0, "", 0, nullptr},
        {"removed", "cancel", "mnemonic_position", 0, false, 0, nullptr, 0, nullptr},
        // Default and cancel buttons.
        {"cancel holds neither", "cancel", "default_cancel", 0, false, 0, nullptr, 0, nullptr},
        {"cancel made the cancel button", "cancel", "default_cancel", 0, true, 3, nullptr, 0, nullptr},
        {"ok made both", "ok", "default_cancel", 0, true, 1, nullptr, 0, nullptr},
        {"cancel lost it", "cancel", "default_cancel", 0, false, 0, nullptr, 0, nullptr},
        {"ok made the default only", "ok", "default_cancel", 0, true, 2, nullptr, 0, nullptr},
        {"ok is the default only", "ok", "default_cancel", 0, false, 0, nullptr, 2, nullptr},
        {"ok cleared", "ok", "default_cancel", 0, true, 0, nullptr, 0, nullptr},
        {"ok holds neither", "ok", "default_cancel", 0, false, 0, nullptr, 0, nullptr},
        // Data formatting and the numeric format's defaults.
        {"no format", "amount", "data_formatting", 0, false, 0, nullptr, 0, nullptr},
        {"format 3 refused", "amount", "data_formatting", 0, true, 3, nullptr, PR_E_PROP_VAL, nullptr},
        {"numeric format", "amount", "data_formatting", 0, true, 4, nullptr, 0, nullptr},
        {"type byte 1 reads 0", "amount", "numeric_type", 0, false, 0, nullptr, 0, nullptr},
        {"type 11 refused", "amount", "numeric_type", 0, true, 11, nullptr, PR_E_PROP_VAL, nullptr},
        {"custom type", "amount", "numeric_type", 0, true, 10, nullptr, 0, nullptr},
        {"an empty fill is a blank", "amount", "fill_character", 0, true, 0, "", 0, nullptr},
        {"fill reads a blank", "amount", "fill_character", 0, false, 0, nullptr, 0, " "},
        {"fill of its first character", "amount", "fill_character", 0, true, 0, "*#", 0, nullptr},
        {"fill reads it", "amount", "fill_character", 0, false, 0, nullptr, 0, "*"},
        {"empty format on", "amount", "empty_format", 0, true, 1, nullptr, 0, nullptr},
        {"empty format reads on", "amount", "empty_format", 0, false, 0, nullptr, 1, nullptr},
        {"zero format off", "amount", "zero_format", 0, true, 0, nullptr, 0, nullptr},
        {"zero format reads off", "amount", "zero_format", 0, false, 0, nullptr, 0, nullptr},
        {"a blank separator", "amount", "thousand_sep", 0, true, ' ', nullptr, 0, nullptr},
        {"separator reads it", "amount", "thousand_sep", 0, false, 0, nullptr, ' ', nullptr},
        {"no separator", "amount", "thousand_sep", 0, true, 0, nullptr, 0, nullptr},
        {"separator x refused", "amount", "thousand_sep", 0, true, 'x', nullptr, PR_E_PROP_VAL, nullptr},
        {"rounding up", "amount", "rounding", 0, true, '+', nullptr, 0, nullptr},
        {"rounding reads it", "amount", "rounding", 0, false, 0, nullptr, '+', nullptr},
        {"a symbol", "amount", "currency_symbol", 0, true, 0, "EUR", 0, nullptr},
        {"symbol placed right", "amount", "placement", 0, true, 2, nullptr, 0, nullptr},
        {"placement reads right", "amount", "placement", 0, false, 0, nullptr, 2, nullptr},
        {"placement 3 refused", "amount", "placement", 0, true, 3, nullptr, PR_E_PROP_VAL, nullptr},
        {"no symbol", "amount", "currency_symbol", 0, true, 0, "", 0, nullptr},
        {"placement left again", "amount", "placement", 0, false, 0, nullptr, 0, nullptr},
        {"no placement without a symbol", "amount", "placement", 0, true, 1, nullptr, PR_E_NO_SET, nullptr},
        {"ten decimals refused", "amount", "min_decimals", 0, true, 10, nullptr, PR_E_PROP_VAL, nullptr},
        {"nine decimals", "amount", "min_decimals", 0, true, 9, nullptr, 0, nullptr},
        {"decimals read back", "amount", "min_decimals", 0, false, 0, nullptr, 9, nullptr},
        // Dates.
        {"a date format", "when", "data_formatting", 0, true, 1, nullptr, 0, nullptr},
        {"reads date and time", "when", "data_formatting", 0, false, 0, nullptr, 1, nullptr},
        {"24-hour clock", "when", "clock_type", 0, false, 0, nullptr, 1, nullptr},
        {"no custom text of a predefined format", "when", "custom_format", 0, true, 0, "x", PR_E_PROP_VAL, nullptr},
        {"a custom format", "when", "date_format", 0, true, 10, nullptr, 0, nullptr},
        {"a custom format too long", "when", "custom_format", 0, true, 0, long_format.c_str(), PR_E_RANGE, nullptr},
        {"predefined format 9", "when", "date_format", 0, true, 9, nullptr, 0, nullptr},
        {"reads 9", "when", "date_format", 0, false, 0, nullptr, 9, nullptr},
        {"format 11 refused", "when", "date_format", 0, true, 11, nullptr, PR_E_PROP_VAL, nullptr},
        {"system update", "when", "system_update", 0, true, 1, nullptr, 0, nullptr},
        {"updated every 5", "when", "frequency", 0, true, 5, nullptr, 0, nullptr},
        {"user date again", "when", "system_update", 0, true, 0, nullptr, 0, nullptr},
        {"no frequency for a user date", "when", "frequency", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"system update once more", "when", "system_update", 0, true, 1, nullptr, 0, nullptr},
        {"its frequency went", "when", "frequency", 0, false, 0, nullptr, 0, nullptr},
        // Check digits.
        {"modulus 11", "acct", "check_digit", 0, true, 11, nullptr, 0, nullptr},
        {"four digits at least", "acct", "minimum_digits", 0, true, 4, nullptr, 0, nullptr},
        {"minimum reads back", "acct", "minimum_digits", 0, false, 0, nullptr, 4, nullptr},
        {"modulus kept", "acct", "check_digit", 0, false, 0, nullptr, 11, nullptr},
        {"minimum 100 refused", "acct", "minimum_digits", 0, true, 100, nullptr, PR_E_PROP_VAL, nullptr},
        {"check digit on a multi-line text", "notes", "check_digit", 0, false, 0, nullptr, 0, nullptr},
    };
    run_entry_steps(*this, steps, &EntryProbe::id_of);
    // The check-digit record: the modulus and the minimum as "%2d" texts.
    std::string digits = record(obj_of(widget("acct")), 15);
    // The first two characters are the modulus. It is still 11 after the minimum was set and after
    // a minimum of 100 was refused, so neither call disturbed it.
    EXPECT_EQ(digits.substr(0, 2), "11");
}

// Keystroke filters 7 and 6 each take the other's pattern away.
TEST_F(EntryProbe, AFilterRemovesTheRegularExpressionAndTheMask) {
    const ObjectId codes = widget("codes");
    // The expression can be set only under filter 6, so this comes first; the change to 7 below is
    // then what has to remove it.
    ASSERT_EQ(sm_prop_set_int(codes, prop("keystroke_filter"), 6), 0);
    ASSERT_EQ(sm_prop_set_str(codes, prop("regular_exp"), "[0-9]*"), 0);
    // The expression may be stored under either of two codes, and the check is content with one of
    // them.
    EXPECT_EQ(record(obj_of(codes), 42) != "<none>" || record(obj_of(codes), 43) != "<none>", true);
    ASSERT_EQ(sm_prop_set_int(codes, prop("keystroke_filter"), 7), 0);
    EXPECT_EQ(record(obj_of(codes), 43), "<none>");
    EXPECT_EQ(sm_prop_get_int(codes, prop("reg_exp_filter")), PR_E_PROP);
    // An empty mask is no mask.
    ASSERT_EQ(sm_prop_set_str(codes, prop("edit_mask"), "\\9\\9\\9"), 0);
    ASSERT_EQ(sm_prop_set_str(codes, prop("edit_mask"), ""), 0);
    // The empty text takes the mask's record away although the filter is still 7, so the field is
    // then without a mask but can be given one again.
    EXPECT_EQ(record(obj_of(codes), 12), "<none>");
    // The std::string on the right makes this compare characters and not pointers. The value of
    // the scrolled-off occurrence has gone into the mask and come out again unchanged.
    EXPECT_EQ(sm_o_fptr(sm_n_fldno("codes"), 3), std::string("789"));
}

// The edit-mask pass tells the presentation layer of each occurrence it
// stores again, the scrolled-off one too; an empty mask makes the same pass.
TEST_F(EntryProbe, TheMaskPassTellsTheLayerOfEveryOccurrence) {
    const ObjectId codes = widget("codes");
    ASSERT_EQ(sm_prop_set_int(codes, prop("keystroke_filter"), 7), 0);
    const struct {
        // The second case needs the mask the first one set: with none in place there would be
        // nothing to take out of the values.
        const char* what;
        const char* mask;
    } cases[] = {{"a new mask", "<\\9\\9\\9>"}, {"no mask", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::ControlRecorder recorder;
        ASSERT_EQ(sm_prop_set_str(codes, prop("edit_mask"), c.mask), 0);
        // The pass's notices name occurrences 1, 2 and 3 in turn (storing a
        // value on screen adds notices of the field library's own).
        std::vector<int> named;
        // Takes the next number that is due and passes over everything else. Notices with the
        // values 1, 1, 2, 2, 3 give 1, 2, 3, so extra ones do no harm. If 2 never came, the list
        // would stop at 1, and the comparison would fail.
        for (const ost_test::ControlCall& call : recorder.calls_of(1792))
            if (named.size() < 3 && call.value == static_cast<int>(named.size()) + 1) named.push_back(call.value);
        EXPECT_EQ(named, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(occurrence("codes", 3), "789");
    }
}

// A dynamic label's data mask is its filter; grid columns have no mnemonic.
TEST_F(CoreProbe, ADynamicLabelsDataMaskAndAGridColumnsMnemonic) {
    const ObjectId dyn = widget("dyn");
    // The label is taken from one kind of formatting straight to another and then to none. Each
    // value must replace the one before, with no need to go through 0 in between.
    ASSERT_EQ(sm_prop_set_int(dyn, prop("data_formatting"), 2), 0);
    EXPECT_EQ(sm_prop_get_int(dyn, prop("data_formatting")), 2);
    ASSERT_EQ(sm_prop_set_int(dyn, prop("data_formatting"), 4), 0);
    EXPECT_EQ(sm_prop_get_int(dyn, prop("data_formatting")), 4);
    ASSERT_EQ(sm_prop_set_int(dyn, prop("data_formatting"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(dyn, prop("data_formatting")), 0);

    ScreenBuilder b("grids", 24, 80);
    b.field("c1", 2, 2, 6).widget(1).array(3).field("c2", 2, 10, 6).widget(1).array(3);
    // The three elements of c1 take the numbers 1 to 3, so c2 starts at 4. The grid's columns are
    // named by these first numbers.
    b.grid(1, 1, 8, 40).grid_columns({1, 4});
    use(b);
    // Reading and setting are both refused, and by either of the two mnemonic properties, with the
    // error for the wrong kind of object.
    EXPECT_EQ(sm_prop_get_int(widget("c1"), prop("mnemonic_position")), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_str(widget("c2"), prop("mnemonic_character"), "x"), PR_E_OBJ_TYPE);
}

// Turning word wrap on takes away every attribute a wrapped text cannot
// keep and clears the element's filter; the rows that do not apply to a
// wrapped widget then refuse it.
TEST_F(EntryProbe, WordWrapTakesAwayWhatAWrappedTextCannotKeep) {
    const ObjectId notes = widget("notes");
    // One record code for each of the six attributes set below. The keystroke filter has no code
    // here because it is kept in the elements' edit bits, which are checked separately.
    const int codes[] = {2, 3, 15, 20, 47, 97};
    ASSERT_EQ(sm_prop_set_str(notes, prop("minimum_value"), "a"), 0);
    ASSERT_EQ(sm_prop_set_str(notes, prop("maximum_value"), "z"), 0);
    ASSERT_EQ(sm_prop_set_int(notes, prop("check_digit"), 10), 0);
    ASSERT_EQ(sm_prop_set_str(notes, prop("selection_screen"), "pick"), 0);
    ASSERT_EQ(sm_prop_set_int(notes, prop("data_formatting"), 4), 0);
    ASSERT_EQ(sm_prop_set_str(notes, prop("password_char"), "*"), 0);
    ASSERT_EQ(sm_prop_set_int(notes, prop("keystroke_filter"), 3), 0);
    // All six must exist before wrapping is turned on; otherwise finding them absent afterwards
    // would prove nothing.
    for (int code : codes) ASSERT_NE(record(obj_of(notes), code), "<none>") << code;

    ASSERT_EQ(sm_prop_set_int(notes, prop("word_wrap"), 1), 0);
    for (int code : codes) EXPECT_EQ(record(obj_of(notes), code), "<none>") << code;
    const FieldRecord* field = static_cast<FieldRecord*>(obj_of(notes));
    // Every line of the text is looked at, since the filter is held per element and a leftover in
    // one of them would still act on typing there.
    for (int k = 0; k < field->element_count; ++k) EXPECT_EQ(field->elements[k].edit & 0x0F, 0) << k;

    const std::vector<EntryStep> steps = {
        {"check digit", "notes", "check_digit", 0, false, 0, nullptr, PR_E_OBJ_TYPE, nullptr},
        {"keystroke filter", "notes", "keystroke_filter", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"data formatting", "notes", "data_formatting", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"minimum value", "notes", "minimum_value", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"selection screen", "notes", "selection_screen", 0, false, 0, nullptr, PR_E_PROP, nullptr},
        {"word wrap reads on", "notes", "word_wrap", 0, false, 0, nullptr, 1, nullptr},
    };
    // These rows run while wrap is still on. Five of the properties had just been set without
    // error on this same widget, so their refusals come from the wrapping and not from the
    // widget's type.
    run_entry_steps(*this, steps, &EntryProbe::id_of);
}

// Justifying a scrolling array keeps every occurrence's value, the
// scrolled-off ones too, and flips every element.
TEST_F(EntryProbe, JustifyingAnArrayKeepsEveryOccurrence) {
    const ObjectId codes = widget("codes");
    const FieldRecord* field = static_cast<FieldRecord*>(obj_of(codes));
    // Goes to right justification and back. The array starts at the left, so both passes are real
    // changes and the values have to survive a move in each direction.
    for (int value : {2, 0}) {
        SCOPED_TRACE(value);
        ost_test::ControlRecorder recorder;
        ASSERT_EQ(sm_prop_set_int(codes, prop("justification"), value), 0);
        EXPECT_EQ(sm_prop_get_int(codes, prop("justification")), value);
        for (int k = 0; k < field->element_count; ++k)
            EXPECT_EQ((field->elements[k].protect & PROT_RTJUST) != 0, value == 2) << k;
        EXPECT_EQ(occurrence("codes", 1), "123");
        EXPECT_EQ(occurrence("codes", 2), "456");
        // The scrolled-off value is the one at risk, as no element on the screen holds it.
        EXPECT_EQ(occurrence("codes", 3), "789");
        const auto told = recorder.calls_of(3339);
        // The layer is told once for the whole array, with the object as its data, and not once
        // for each element or occurrence.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].value, value);
        EXPECT_EQ(told[0].data, obj_of(codes));
    }
}
