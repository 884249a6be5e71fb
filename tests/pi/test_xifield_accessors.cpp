// The accessors of fields, elements, item references, labels and scrolling
// arrays, family by family: each accessor called as the driver calls it, with
// what the screen manager's records and services answer for the same item.
#include <gtest/gtest.h>

#include <cstdint>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "interaction/colours.h"
#include "interaction/editmask.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/keycodes.h"
#include "interaction/optmenu.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "screens/tabdeck.h"
#include "sm_checks.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_ldb.h"
#include "sm_option.h"
#include "sm_wrap.h"
#include "interaction/dirty.h"
#include "support/screenbuilder.h"

namespace xifield_accessors {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// Used together with a compiled mask under MASK_ATTR on the "phone" fields below. Fields without
// this class take no mask.
constexpr uint8_t kEditMask = 7;

// Reads a fixed number of bytes, so expected texts must include padding blanks: "two" in a field 4
// wide compares as "two ". Null is turned into a visible word to keep a failed read from crashing
// the comparison.
std::string shown(const char* text, int length) {
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string("<null>");
}

// Field numbers of the fixture screen.
constexpr int kName = 1;       // "name", 8 wide, "Anna"
// Four occurrences are stored out of a possible 10, and two fit on screen. Occurrences 3 and 4
// therefore start scrolled off, which several tests rely on.
constexpr int kQty = 2;        // "qty", two elements of a scrolling array of 10, fields 2 and 3
constexpr int kShift = 4;      // "shift", 4 wide, shifting to 20
constexpr int kRight = 5;      // "right", 6 wide, right-justified, "12"
constexpr int kMemo = 6;       // "memo", three word-wrapped lines of 10, fields 6 to 8
constexpr int kScale = 9;      // "scale", a horizontal scale 10 wide, range 1.5 to 99
constexpr int kUnnamed = 10;   // an unnamed field, hidden

ScreenBuilder fixture() {
    // Numbers are handed out in the order in which the fields are added, one for each element, so
    // this chain and the constants above must change together. A second element for "name" would
    // move the later constants up by one.
    ScreenBuilder b("fields.scr");
    // value() and attr() apply to the field or label added just before them. Attribute 71 is read
    // back as the help topic, 2 and 3 as the ends of the scale's range, and 33 as an attribute of
    // the first label.
    b.field("name", 1, 1, 8).value(1, "Anna").attr(71, "name.topic")
        .field("qty", 2, 1, 4).array(2).scrolling(10, 0, false, 0x01)
        .value(1, "one").value(2, "two").value(3, "three").value(4, "four")
        .field("shift", 5, 1, 4).shift(20, 1, 1)
        .field("right", 6, 1, 6).protect(PROT_RTJUST).value(1, "12")
        .field("memo", 7, 1, 10).array(3).wordwrap()
        .field("scale", 11, 1, 10).widget(WT_HSCALE).attr(2, "1.5").attr(3, "99").scale(2)
        .field("", 12, 1, 3).hidden(1)
        .label(14, 1, "Name:").attr(33, "lbl")
        .label(15, 1, "Other");
    return b;
}

// Each test gets a fresh object and so a fresh screen, which it may scroll, refill or alter
// freely. What outlives a test is global, such as the message switch, the translation table or
// insert mode, and must be put back.
class XiFieldReads : public ::testing::Test {
protected:
    void SetUp() override {
        // The switch is saved before anything can fail. TearDown runs even when an assertion here
        // ends the setup early, so the old value is always there to restore.
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        s_ = stack_.push(fixture().build());
        ASSERT_NE(s_, nullptr);
        // The wrap call names a field number without a screen and so acts on the current one,
        // which is why it follows the push. The 30 characters fill the three lines exactly: "the
        // quick ", "brown fox " and "jumps over".
        ASSERT_EQ(sm_pwrap(kMemo, "the quick brown fox jumps over"), 0);
    }
    void TearDown() override { msg_no_display = previous_no_display_; }
    // Both helpers look up the fixture's own screen, even while a test has pushed another one
    // above it.
    ElementRecord* elem(int n) { return scr_element_of(s_, n); }
    FieldRecord* field(int n) { return scr_field_of(s_, n); }

    StackedScreens stack_;
    ScreenRecord* s_ = nullptr;
    int previous_no_display_ = 0;
};

// ---- Item references ----

TEST_F(XiFieldReads, ItemReferencesReadTheirItem) {
    struct Case {
        const char* what;
        // Either a name or a field number picks the item: with a null name the number is used.
        // Occurrence 0 stands for a field asked for as a whole.
        const char* name;
        int field_number;
        int occurrence;
        bool found;
        int length;
        std::string data;
        // Null marks an item whose occurrence is not on screen. It does not mean that the
        // reference has no element.
        ElementRecord* element;
        // The number of occurrences that hold data: 4 for "qty", although it may grow to 10.
        int num_occurs;
        // The length without trailing blanks, so "two " counts 3 here while its full length is 4.
        int text_length;
    };
    const Case cases[] = {
        {"a field by name", "name", 0, 0, true, 8, "Anna    ", elem(kName), 1, 4},
        {"a field by number", nullptr, kName, 0, true, 8, "Anna    ", elem(kName), 1, 4},
        {"a shown occurrence", "qty", 0, 2, true, 4, "two ", elem(kQty + 1), 4, 3},
        {"an occurrence scrolled off", "qty", 0, 4, true, 4, "four", nullptr, 4, 4},
        {"no such field", "nowhere", 0, 0, false, 0, "", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRef* ref = xi_ref_new(s_, c.name, c.field_number, 0, c.occurrence, REF_READ);
        ASSERT_EQ(ref != nullptr, c.found);
        // A missing field gives a null reference, and the case ends here because there is nothing
        // to read or release.
        if (ref == nullptr) continue;
        EXPECT_EQ(xi_ref_length(ref), c.length);
        EXPECT_EQ(shown(xi_ref_data(ref), xi_ref_length(ref)), c.data);
        EXPECT_EQ(xi_ref_attr(ref), ref->attribute);
        if (c.element != nullptr) {
            EXPECT_EQ(xi_ref_elem(ref), c.element);
        } else {
            ASSERT_NE(xi_ref_elem(ref), nullptr);   // an occurrence off screen still names its field's element
            EXPECT_EQ(xi_ref_elem(ref)->field, field(kQty));
        }
        EXPECT_EQ(xi_ref_field(ref), xi_ref_elem(ref)->field);
        EXPECT_EQ(xi_ref_num_occurs(ref), c.num_occurs);
        EXPECT_EQ(xi_ref_text_length(ref), c.text_length);
        // Each reference that was made is released in the same pass. The checks above do not
        // abort, apart from the one on a null element, so a plain mismatch does not leak it.
        xi_ref_free(ref);
    }
}

TEST_F(XiFieldReads, ResolvingSwitchesBlockLookupsOffForTheCallOnly) {
    // The switch call returns the previous state, so it serves as both write and read. The state
    // found here is put back by the last such call of the test.
    const int before = sm_dd_able(1);
    ItemRef ref{};
    EXPECT_EQ(xi_ref_resolve(&ref, s_, "name", 0, 0, 0, 2), &ref);
    // This turns lookups off for the second round while reporting that they were still on. The
    // test needs both rounds: a resolve that simply left them on, or simply left them off, would
    // pass one of them.
    EXPECT_EQ(sm_dd_able(0), 1);   // still on after the call
    EXPECT_EQ(xi_ref_resolve(&ref, s_, "name", 0, 0, 0, 2), &ref);
    EXPECT_EQ(sm_dd_able(before), 0);   // still off after the call
    // The reference lives on the stack, so it goes to the call for references filled in place and
    // not to xi_ref_free, which this file uses for those made by xi_ref_new.
    fld_ref_free(&ref, 0);
    ItemRef other{};
    // A name that is not found gives null instead of the address passed in, and the reference is
    // still released afterwards.
    EXPECT_EQ(xi_ref_resolve(&other, s_, "nowhere", 0, 0, 0, 2), nullptr);
    fld_ref_free(&other, 0);
}

TEST_F(XiFieldReads, AReferenceToAGroupHasNoElement) {
    StackedScreens more;
    ScreenRecord* g = more.push(ScreenBuilder("grouped")
                                    .field("r1", 1, 1, 4).widget(WT_RADIO_BUTTON)
                                    .field("r2", 2, 1, 4).widget(WT_RADIO_BUTTON)
                                    .group("choice", GP_SINGLE, {1, 2})
                                    .build());
    ItemRef* ref = xi_ref_new(g, "choice", 0, 0, 0, 2);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref_kind(ref->kind), REF_GROUP);
    // A group is found by name like a field, but it covers two fields and so has no single
    // element. Callers that go on from the element to its field must check for null first.
    EXPECT_EQ(xi_ref_elem(ref), nullptr);
    xi_ref_free(ref);
}

// ---- Inquiries through a temporary reference, on a screen that is not current ----

TEST_F(XiFieldReads, InquiriesAnswerForTheScreenGiven) {
    // Going to occurrence 4 scrolls the array so that its second element shows 4 and its first
    // shows 3. This has to happen while the fixture screen is current, before the other one is
    // pushed.
    ASSERT_EQ(sm_o_gofield(kQty, 4), 0);   // occurrence 3 and 4 shown
    ASSERT_EQ(sm_finquire(kQty, FD_FELT), 3);
    StackedScreens more;
    more.push(ScreenBuilder("other.scr").field("x", 1, 1, 30).array(3).build());
    // The new screen has a field 1 that is 30 wide with three elements. An inquiry that used the
    // current screen by mistake would answer 30 and not 8 for the first case.
    ASSERT_NE(xi_screen_current(), s_);
    struct Case {
        const char* what;
        int got;
        int want;
    };
    // The calls run while the table is filled, not in the loop, so they see the same scroll
    // position. FD_ELT counts within the field: number 3 is element 2 of "qty", and occurrence 4
    // is there too, since 3 is the first one shown.
    const Case cases[] = {
        {"length of a field", xi_elem_info(s_, kName, FD_LENG), 8},
        {"element count of an array", xi_elem_info(s_, kQty, FD_ASIZE), 2},
        {"first shown occurrence", xi_elem_info(s_, kQty, FD_FELT), 3},
        {"element number of a field number", xi_elem_info(s_, kQty + 1, FD_ELT), 2},
        {"element number of an occurrence", xi_occ_info(s_, kQty, 4, FD_ELT), 2},
        {"second element of a field", xi_field_elem_info(s_, kQty, 2, FD_ELT), 2},
        {"line of the second element", xi_field_elem_info(s_, kQty, 2, FD_LINE), xi_field_elem_info(s_, kQty, 1, FD_LINE) + 1},
        {"right-justified bit set", xi_elem_test(s_, kRight, BIT_TST, N_RTJUST), 1},
        {"right-justified bit clear", xi_elem_test(s_, kName, BIT_TST, N_RTJUST), 0},
        {"bit number past the last", xi_elem_test(s_, kName, BIT_TST, 40), BIT_E_NUMBER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
    // Setting a bit changes the field, so it is kept out of the table of reads. The record is
    // checked next to show that the change reached the screen given and not the one on top.
    EXPECT_EQ(xi_elem_test(s_, kName, BIT_SET, N_UPPER), 0);
    EXPECT_NE(elem(kName)->input & INPUT_UPPER, 0);
}

// ---- Elements ----

TEST_F(XiFieldReads, ElementReadsFollowTheRecords) {
    // With occurrences 3 and 4 on screen, the occurrence an element shows differs from its index,
    // so a read that confused the two would fail.
    ASSERT_EQ(sm_o_gofield(kQty, 4), 0);
    FieldRecord* qty = field(kQty);
    struct Case {
        const char* what;
        long got;
        long want;
    };
    // The counts differ by kind: a scrolling array answers from its scroll record, a plain array
    // such as "memo" with its 3 elements, and the data count with the 4 occurrences filled. A
    // shifting field likewise has a width of 4 and a length of 20. A null element reads as 0.
    const Case cases[] = {
        {"number", xi_elem_number(elem(kQty + 1)), 3},
        {"number of null", xi_elem_number(nullptr), 0},
        {"index", xi_elem_index(elem(kQty + 1)), 2},
        {"index of null", xi_elem_index(nullptr), 0},
        {"line", xi_elem_line(elem(kQty + 1)), elem(kQty + 1)->line},
        {"column", xi_elem_column(elem(kRight)), elem(kRight)->column},
        {"width of a shifting field", xi_elem_width(elem(kShift)), 4},
        {"length of a shifting field", xi_elem_length(elem(kShift)), 20},
        {"length of a plain field", xi_elem_length(elem(kName)), 8},
        {"occurrence shown", xi_elem_occurrence(elem(kQty + 1)), 4},
        {"occurrence of a plain field", xi_elem_occurrence(elem(kName)), 1},
        {"occurrence count of an array", xi_elem_occ_count(elem(kQty)), scrl_occurrence_count(qty->scroll)},
        {"occurrence count of a plain array", xi_elem_occ_count(elem(kMemo)), 3},
        {"occurrences holding data", xi_elem_num_occurs(elem(kQty)), 4},
        {"data length", xi_elem_data_length(elem(kQty), 3), sm_o_dlength(kQty, 3)},
        {"data length of another occurrence", xi_elem_data_length(elem(kQty), 1), sm_o_dlength(kQty, 1)},
        {"shifting", xi_elem_is_shifting(elem(kShift)), 1},
        {"not shifting", xi_elem_is_shifting(elem(kName)), 0},
        {"shift offset of a field that does not shift", xi_elem_shift_offset(elem(kName)), 0},
        {"right-justified", xi_elem_is_right_justified(elem(kRight)) != 0, 1},
        {"not right-justified", xi_elem_is_right_justified(elem(kName)), 0},
        {"word-wrapped", xi_elem_is_wordwrap(elem(kMemo + 1)), 1},
        {"not word-wrapped", xi_elem_is_wordwrap(elem(kName)), 0},
        {"attribute", static_cast<long>(xi_elem_attr(elem(kName))), static_cast<long>(clr_element_attr(elem(kName)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(xi_elem_field(nullptr), nullptr);
    EXPECT_EQ(xi_elem_field(elem(kQty + 1)), qty);
    EXPECT_EQ(xi_field_elem(qty, 1), elem(kQty));
    EXPECT_EQ(xi_field_elem(qty, 2), elem(kQty + 1));
    // Here the index starts at 1, and both 0 and one past the end give null. Unlike the lookup by
    // screen and field number, 0 does not mean the element itself.
    EXPECT_EQ(xi_field_elem(qty, 3), nullptr);
    EXPECT_EQ(xi_field_elem(qty, 0), nullptr);
    EXPECT_EQ(xi_screen_cur_field(s_), s_->current_element->field_number);
    EXPECT_EQ(xi_screen_cur_elem(), s_->current_element);
    // After the scroll, occurrence 3 is in the first element, so its number is that of the field.
    // Occurrence 1 has left the screen and gives 0.
    EXPECT_EQ(xi_field_occ_elem_number(s_, kQty, 3), kQty);
    EXPECT_EQ(xi_field_occ_elem_number(s_, kQty, 1), 0);
    EXPECT_STREQ(xi_elem_help_topic(elem(kName)), "name.topic");
    EXPECT_EQ(xi_elem_help_topic(elem(kRight)), nullptr);
}

TEST_F(XiFieldReads, ShiftOffsetAndCursorPosition) {
    // Twelve characters in a window of 4 leave room to shift, so an offset of 5 still has text to
    // show.
    ASSERT_EQ(sm_putfield(kShift, "abcdefghijkl"), 0);
    ASSERT_EQ(scrl_position_set(kShift, 1, 5), 0);
    EXPECT_EQ(xi_elem_shift_offset(elem(kShift)), 5);
    // The cursor is placed 3 columns into "Anna" and the read gives the same 3, so both count from
    // the same origin.
    ASSERT_EQ(sm_o_off_gofield(kName, 0, 3), 0);
    EXPECT_EQ(xi_elem_cursor_position(elem(kName)), 3);
}

// ---- Word-wrapped text ----

TEST_F(XiFieldReads, WordWrappedTextByOffsetAndLine) {
    const std::string text = "the quick brown fox jumps over";
    // The text is measured as one run over the three lines, 30 characters, and not line by line.
    EXPECT_EQ(xi_elem_ww_length(elem(kMemo)), static_cast<int>(text.size()));
    int line = -1, column = -1;
    // Lines count from 1, columns from 0.
    EXPECT_EQ(xi_elem_wrap_locate(elem(kMemo), 0, &line, &column), 0);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(xi_elem_wrap_locate(elem(kMemo), 11, &line, &column), 0);
    EXPECT_EQ(line, 2);   // "brown" begins the second line of ten
    EXPECT_EQ(column, 1);
    // An offset past the text and a field without word wrap both give -2, so the result must be
    // checked before line and column are used.
    EXPECT_EQ(xi_elem_wrap_locate(elem(kMemo), 500, &line, &column), -2);
    EXPECT_EQ(xi_elem_wrap_locate(elem(kName), 0, &line, &column), -2);

    // The length goes in as the number of characters wanted and comes back as the number
    // delivered. From offset 4, nine characters run over the line break and give "quick bro".
    int length = 9;
    const char* part = xi_elem_occurrence_text(elem(kMemo), 4, &length);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(length, 9);
    EXPECT_STREQ(part, "quick bro");
    // Asking for 100 from offset 20 gives the 10 that are left. The variable must be set again
    // before each call, as the previous one has overwritten it.
    length = 100;
    part = xi_elem_occurrence_text(elem(kMemo), 20, &length);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(length, 10);
    EXPECT_STREQ(part, "jumps over");

    // The table is static so that its storage stays valid for as long as the screen manager may
    // refer to it.
    static unsigned char upper[256];
    // Lower case letters move down by 32, so 'a', 97, becomes 'A', 65. Other bytes map to
    // themselves, which keeps the blank in "THE Q".
    for (int c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // The call returns the table that was in force, and it is put back at the end. The setting is
    // global, and a table left behind would change the display texts of later tests.
    unsigned char* before = sm_xlate_table(XLATE_DISPLAY, upper);
    length = 5;
    part = xi_elem_occurrence_text(elem(kMemo), 0, &length);
    EXPECT_STREQ(part, "THE Q");
    sm_xlate_table(XLATE_DISPLAY, before);
}

// ---- Edit masks and validation classes ----

std::string compiled_mask(const char* text) {
    // A mask that does not compile gives an empty string, which a caller can test for. The length
    // check comes before the cast, so a negative result never becomes a string size.
    char pairs[256];
    const int n = mask_compile(pairs, text);
    return n > 0 ? std::string(pairs, static_cast<size_t>(n)) : std::string();
}

TEST(XiFieldMasks, EditablePositionsAndPunctuation) {
    // The mask has five positions: "(" at 0, digits at 1 and 2, ")" at 3 and a digit at 4. The
    // expected positions and counts below follow from this layout.
    const std::string phone = compiled_mask("(\\9\\9)\\9");
    ASSERT_FALSE(phone.empty());
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("masks")
                                     .field("phone", 1, 1, 5).edit(kEditMask).attr(MASK_ATTR, phone)
                                     .field("digits", 2, 1, 6).edit(EDIT_N_DIGIT)
                                     .field("plain", 3, 1, 6)
                                     .field("rphone", 4, 1, 5).edit(kEditMask).protect(PROT_RTJUST).attr(MASK_ATTR, phone)
                                     .build());
    ElementRecord* masked = scr_element_of(s, 1);
    ElementRecord* digits = scr_element_of(s, 2);
    ElementRecord* plain = scr_element_of(s, 3);
    // The bytes go straight into the element, so the punctuation is there whatever a put would
    // accept for a digit field. Exactly 6 are copied, the field's width, without a terminator.
    std::memcpy(digits->text, "12-3.4", 6);
    std::memcpy(plain->text, "a-b.c ", 6);
    struct Case {
        const char* what;
        int got;
        int want;
    };
    // Under a mask the mask's own literals are counted: two in all, one from position 3 on, where
    // the range is cut at the end. A digit field has its text counted, so "12-3.4" gives 2 and its
    // first three characters 1. The plain field holds the same kind of marks and gives 0.
    const Case cases[] = {
        {"first editable past a literal", xi_elem_first_editable(masked), 1},
        {"last editable before a literal", xi_elem_last_editable(masked), 4},
        {"first editable without a mask", xi_elem_first_editable(plain), 0},
        {"last editable without a mask", xi_elem_last_editable(plain), 5},
        {"literals of the whole mask", xi_elem_mask_punct_count(masked, 0, 5), 2},
        {"literals of the first two", xi_elem_mask_punct_count(masked, 0, 2), 1},
        {"literals of a range past the end", xi_elem_mask_punct_count(masked, 3, 40), 1},
        {"punctuation of a digit field", xi_elem_mask_punct_count(digits, 0, 6), 2},
        {"punctuation of part of a digit field", xi_elem_mask_punct_count(digits, 0, 3), 1},
        {"nothing counted without a class or mask", xi_elem_mask_punct_count(plain, 0, 6), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST_F(XiFieldReads, TextEndOfLeftAndRightJustifiedElements) {
    // For a left-justified field this is the column after the last character, 4 for "Anna". For a
    // right-justified one it is where the text begins: "12" in a width of 6 has four blanks before
    // it, so the answer is also 4.
    EXPECT_EQ(xi_elem_text_end(elem(kName), 8), 4);
    EXPECT_EQ(xi_elem_text_end(elem(kRight), 6), 4);
}

// ---- Display texts of item references ----

TEST_F(XiFieldReads, DisplayTextOfAReferenceAndItsOccurrence) {
    ItemRef* ref = xi_ref_new(s_, "qty", 0, 0, 4, REF_READ);
    ASSERT_NE(ref, nullptr);
    // A value that the calls are not expected to return is put in first, so the comparison shows
    // that the attribute was really written.
    uint32_t attribute = 0xffff;
    EXPECT_EQ(shown(xi_elem_display_text(&attribute, XI_TEXT_REF, ref, 0), 4), "four");
    EXPECT_EQ(attribute, clr_element_attr(elem(kQty)));   // 0 becomes the element's effective attribute
    // Occurrence 0 means the one the reference was made for, here 4. Another number overrides it
    // without changing the reference, and "three" is cut to the width of 4.
    EXPECT_EQ(shown(xi_elem_display_text(&attribute, XI_TEXT_REF_OCCURRENCE, ref, 0), 4), "four");
    EXPECT_EQ(shown(xi_elem_display_text(&attribute, XI_TEXT_REF_OCCURRENCE, ref, 3), 4), "thre");
    EXPECT_EQ(shown(xi_elem_display_text(&attribute, XI_TEXT_REF_OCCURRENCE, ref, 1), 4), "one ");
    xi_ref_free(ref);
    // An array that does not scroll works the same way: occurrence 2 of "memo" is its second line,
    // with its trailing blank.
    EXPECT_EQ(shown(xi_elem_display_text(&attribute, XI_TEXT_ELEMENT_OCCURRENCE, elem(kMemo), 2), 10), "brown fox ");
    EXPECT_EQ(attribute, clr_element_attr(elem(kMemo)));
    EXPECT_EQ(xi_elem_display_text(&attribute, 4, elem(kName), 0), nullptr);
}

// ---- Fields ----

TEST_F(XiFieldReads, FieldReadsFollowTheRecords) {
    // The outputs start at -1, which is no valid answer, so values left unwritten by the later
    // successful call would be noticed.
    int horizontal = -1, lines = -1, columns = -1;
    struct Case {
        const char* what;
        double got;
        double want;
    };
    // Integers and range ends share one table as doubles. A field without a range reads 0, which
    // cannot be told from a range that starts at 0. The bounds call answers 0 for a field that is
    // not a scale.
    const Case cases[] = {
        {"element count", static_cast<double>(xi_field_num_elems(field(kMemo))), 3},
        {"length", static_cast<double>(xi_field_length(field(kShift))), 4},
        {"maximum occurrences of an array", static_cast<double>(xi_field_max_occurs(field(kQty))), 10},
        {"maximum occurrences of a plain field", static_cast<double>(xi_field_max_occurs(field(kMemo))), 3},
        {"widget type", static_cast<double>(xi_field_widget_type(field(kScale))), WT_HSCALE},
        {"range minimum", xi_field_range_min(field(kScale)), 1.5},
        {"range maximum", xi_field_range_max(field(kScale)), 99},
        {"no range", xi_field_range_min(field(kName)), 0},
        {"attribute read as a number", xi_field_attr_number(field(kScale), 3), 99},
        {"scale decimals", static_cast<double>(xi_field_scale_decimals(field(kScale))), 2},
        {"scale bounds of a text field", static_cast<double>(xi_field_scale_bounds(field(kName), &horizontal, &lines, &columns)), 0},
        {"array with a scroll bar", static_cast<double>(xi_field_array_scrollbar(field(kQty))), 1},
        {"no array", static_cast<double>(xi_field_array_scrollbar(field(kName))), 0},
        {"shifting without a scroll bar", static_cast<double>(xi_field_shift_scrollbar(field(kName))), 0},
        {"hidden mode of a shown field", static_cast<double>(xi_field_hidden_mode(field(kName))), 0},
        {"hidden mode of a hidden field", static_cast<double>(xi_field_hidden_mode(field(kUnnamed))), 1},
        {"a hidden field is hidden", static_cast<double>(xi_field_is_hidden(field(kUnnamed))), 1},
        {"a shown field is not", static_cast<double>(xi_field_is_hidden(field(kName))), 0},
        {"a text field's items are no occurrences", static_cast<double>(xi_field_items_are_occurrences(field(kName))), 0},
        {"vertical array", static_cast<double>(xi_field_is_horizontal(field(kQty))), 0},
        {"one element", static_cast<double>(xi_field_is_horizontal(field(kName))), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.got, c.want);
    }
    EXPECT_STREQ(xi_field_name(field(kQty)), "qty");
    // An empty name reads as null, so a caller must not pass the result on as a string unchecked.
    EXPECT_EQ(xi_field_name(field(kUnnamed)), nullptr);
    // The outputs count only when the call returns 1, so a failure ends the test here. The bounds
    // include both their first and last line and column, hence the + 1 in the sizes.
    ASSERT_EQ(xi_field_scale_bounds(field(kScale), &horizontal, &lines, &columns), 1);
    const ElementBounds bounds = dsp_field_bounds(field(kScale));
    EXPECT_EQ(horizontal, 1);
    EXPECT_EQ(lines, bounds.last_line - bounds.first_line + 1);
    EXPECT_EQ(columns, bounds.last_column - bounds.first_column + 1);
    EXPECT_EQ(xi_field_sizes_to_contents(field(kName)), scr_obj_size_to_contents(2, field(kName)) ? 1 : 0);
}

TEST(XiFieldKinds, HiddenModesAndScaleBounds) {
    StackedScreens stack;
    // The vertical scale has six elements and takes numbers 2 to 7. That puts the option menu at 8
    // and the combo box at 9, the numbers used at the end.
    ScreenRecord* s = stack.push(ScreenBuilder("modes")
                                     .field("inactive", 1, 1, 4).hidden(2)
                                     .field("vscale", 2, 5, 1).array(6).widget(WT_VSCALE)
                                     .field("menu", 10, 1, 6).option_menu(OPTMNU_OCCURRENCES)
                                     .field("combo", 11, 1, 6).combo_box(OPTMNU_STORED).option_item("x")
                                     .build());
    EXPECT_EQ(xi_field_hidden_mode(scr_field_of(s, 1)), 2);
    EXPECT_EQ(xi_field_is_hidden(scr_field_of(s, 1)), 1);
    // No field: the hidden-mode query answers no mode, which reads as 3 and hidden.
    EXPECT_EQ(xi_field_hidden_mode(nullptr), 3);
    EXPECT_EQ(xi_field_is_hidden(nullptr), 1);
    int horizontal = -1, lines = -1, columns = -1;
    ASSERT_EQ(xi_field_scale_bounds(scr_field_of(s, 2), &horizontal, &lines, &columns), 1);
    const ElementBounds bounds = dsp_field_bounds(scr_field_of(s, 2));
    EXPECT_EQ(horizontal, 0);
    EXPECT_EQ(lines, bounds.last_line - bounds.first_line + 1);
    EXPECT_GE(lines, 6);   // every element is inside
    EXPECT_EQ(columns, bounds.last_column - bounds.first_column + 1);
    // The items are occurrences when the option list draws on the field's own data. The combo box
    // with stored items has a list too, but one that is kept apart from its occurrences.
    EXPECT_EQ(xi_field_items_are_occurrences(scr_field_of(s, 8)), 1);
    EXPECT_EQ(xi_field_items_are_occurrences(scr_field_of(s, 9)), 0);
}

TEST(XiFieldGroups, ChecklistAndRadioGroupMembership) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("groups")
                                     .field("r1", 1, 1, 4).widget(WT_RADIO_BUTTON)
                                     .field("r2", 2, 1, 4).widget(WT_RADIO_BUTTON)
                                     .field("c1", 3, 1, 4).widget(WT_CHECK_BOX)
                                     .field("c2", 4, 1, 4).widget(WT_CHECK_BOX)
                                     .field("alone", 5, 1, 4)
                                     .group("one", GP_SINGLE, {1, 2})
                                     .group("many", 0, {3, 4})
                                     .build());
    struct Case {
        const char* what;
        int field_number;
        int checklist;
        int radio;
    };
    // Both kinds are groups of fields, told apart by GP_SINGLE. A member of one kind answers 0 for
    // the other, and a field in no group answers 0 to both.
    const Case cases[] = {
        {"one-of group", 1, 0, 1},
        {"any-number group", 3, 1, 0},
        {"no group", 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xi_field_in_checklist(scr_field_of(s, c.field_number)), c.checklist);
        EXPECT_EQ(xi_field_in_radio_group(scr_field_of(s, c.field_number)), c.radio);
    }
}

TEST_F(XiFieldReads, ListWordIsKeptOnlyForAnElementAndAWord) {
    // The word belongs to the field, so setting it through the second element is seen in the
    // record that both elements share.
    xi_field_set_list_word(elem(kQty + 1), 7);
    EXPECT_EQ(field(kQty)->list_word, 7);
    // A word of 0 is ignored and does not clear the stored one, and a null element changes
    // nothing. Once set, the word can be replaced through this call but not removed.
    xi_field_set_list_word(elem(kQty), 0);
    EXPECT_EQ(field(kQty)->list_word, 7);
    xi_field_set_list_word(nullptr, 9);
    EXPECT_EQ(field(kQty)->list_word, 7);
}

TEST(XiFieldOptions, RebuildAnswersByWidgetAndList) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("rebuild")
                   .field("text", 1, 1, 6)
                   .field("menu", 2, 1, 6).option_menu(OPTMNU_OCCURRENCES)
                   .field("empty", 3, 1, 6).option_menu(OPTMNU_STORED)
                   .build());
    struct Case {
        const char* what;
        int field_number;
        int want;
    };
    // -1 means that there is no option list to rebuild, be it for a text field or a number off the
    // screen. -2 means that the widget has one but that nothing has built it yet.
    const Case cases[] = {
        {"a text field", 1, -1},
        {"no such field", 9, -1},
        {"field number 0", 0, -1},
        {"an option menu without a list built", 2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xi_field_optlist_rebuild(c.field_number), c.want);
    }
    // A list whose source gives nothing is empty; a text field has no list.
    EXPECT_EQ(xi_elem_optlist_is_empty(scr_element_of(s, 3)), 1);
    // An answer of 0 does not prove that there are items: a field without an option list is also
    // reported as not empty.
    EXPECT_EQ(xi_elem_optlist_is_empty(scr_element_of(s, 1)), 0);
}

// ---- Option list iterator ----

TEST(XiFieldOptions, IteratorWithAndWithoutRowCount) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("iter")
                                     .field("norows", 1, 1, 6).option_menu(OPTMNU_STORED, 0)
                                     .option_item("a").option_item("b")
                                     .build());
    FieldRecord* f = scr_field_of(s, 1);
    EXPECT_EQ(xi_optlist_begin(f, 0, 0), nullptr);   // first fill: a stored list is not built yet
    EXPECT_EQ(xi_optlist_begin(f, 1, 1), nullptr);   // asked before and wants rows: it has none
    OptionListIter* iter = xi_optlist_begin(f, 0, 1);
    ASSERT_NE(iter, nullptr);
    // A list without a row count reports 0 rows and still delivers its items. The last call, which
    // returns null, ends the walk and releases the iterator.
    EXPECT_EQ(xi_optlist_rows(iter), 0);
    EXPECT_STREQ(xi_optlist_next(iter), "a");
    EXPECT_STREQ(xi_optlist_next(iter), "b");
    EXPECT_EQ(xi_optlist_next(iter), nullptr);
}

// Until the widget has once taken its list, only a list read from a screen
// when the field's screen opened is built; a list of another source comes
// back once something built it, and a widget that asked before builds any.
TEST(XiFieldOptions, FirstFillBuildsOnlyListsReadWhenTheScreenOpened) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("first")
                                     .field("stored", 1, 1, 6).option_menu(OPTMNU_STORED, 0)
                                     .option_item("a").option_item("b")
                                     .field("own", 2, 1, 6).option_menu(OPTMNU_OCCURRENCES)
                                     .build());
    // asked says whether the widget has taken its list before, and built_before whether something
    // else has built it. Either one alone is enough to get an iterator.
    struct Case {
        const char* what;
        int field_number;
        int asked;
        bool built_before;
        bool iterator;
    };
    const Case cases[] = {
        {"stored list, first fill", 1, 0, false, false},
        {"stored list, first fill after its use built it", 1, 0, true, true},
        {"stored list, asked before", 1, 1, false, true},
        {"own occurrences, first fill", 2, 0, false, false},
        {"own occurrences, asked before", 2, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldRecord* f = scr_field_of(s, c.field_number);
        // Each case starts with no list built. Without this, the list built for the second case
        // would still be there for the later ones and hide what they test.
        optmnu_items_invalidate(f, 1);
        if (c.built_before) {
            ASSERT_NE(optmnu_items_build(f, 0), nullptr);
        }
        OptionListIter* iter = xi_optlist_begin(f, c.asked, 0);
        EXPECT_EQ(iter != nullptr, c.iterator);
        // The iterator is released by the call that returns null, so it has to be walked to its
        // end even though the items are not looked at.
        while (iter != nullptr && xi_optlist_next(iter) != nullptr) {
        }
    }
}

// ---- Navigation ----

TEST_F(XiFieldReads, GoToFieldMovesOnlyInTheCurrentWindow) {
    ASSERT_EQ(sm_o_gofield(kName, 0), 0);
    const int id = xi_screen_window_id(s_);
    // A window number that is not the current one gives 0 and leaves the cursor alone. The cursor
    // is checked as well, since a move that reported failure would otherwise go unseen.
    EXPECT_EQ(xi_goto_field(id + 1000, kRight, 0, 0), 0);
    EXPECT_EQ(s_->current_element, elem(kName));
    EXPECT_EQ(xi_goto_field(id, kRight, 0, 2), 1);
    EXPECT_EQ(s_->current_element, elem(kRight));
    // Occurrence 4 is scrolled off at this point, so the move has to scroll the array as well as
    // change the current element.
    EXPECT_EQ(xi_goto_field(id, kQty, 4, 1), 1);
    EXPECT_EQ(xi_elem_occurrence(s_->current_element), 4);
}

// Focus follows the movement options of the TAB key: with "only fields
// protected against entry and tabbing are skipped" a tab-protected field
// can take the focus.
TEST(XiFieldNavigation, EnteringFollowsTheTabKeysMovementOptions) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("tabopts")
                                     .field("open", 1, 1, 4)
                                     .field("shut", 2, 1, 4).protect(PROT_TPROTECT)
                                     .build());
    // The key tables must exist before an option of a key can be changed.
    ASSERT_EQ(key_tables_init(), 0);
    // The previous option is returned and needed for the restore. A negative result is a failure
    // and no option, so it must not be written back.
    const int before = sm_keyoption(TAB, KEY_GROUP, VF_NOPROT);
    ASSERT_GE(before, 0);
    EXPECT_EQ(xi_screen_can_enter_field(s, 2, 0), 1);
    sm_keyoption(TAB, KEY_GROUP, before);
    // The same field is refused once the old option is back, so the key's option alone made the
    // difference.
    EXPECT_EQ(xi_screen_can_enter_field(s, 2, 0), 0);
}

TEST(XiFieldNavigation, ProtectedFieldsCannotBeEntered) {
    StackedScreens stack;
    ScreenRecord* lower = stack.push(ScreenBuilder("lower")
                                         .field("open", 1, 1, 4)
                                         .field("shut", 2, 1, 4).protect(PROT_TPROTECT)
                                         .build());
    ScreenRecord* upper = stack.push(ScreenBuilder("upper").field("x", 1, 1, 4).build());
    // The question is put for the lower screen while the upper one is current. Answering it
    // selects the lower one for a moment, which must not be visible afterwards.
    EXPECT_EQ(xi_screen_can_enter_field(lower, 1, 0), 1);
    EXPECT_EQ(xi_screen_can_enter_field(lower, 2, 0), 0);
    EXPECT_EQ(xi_screen_current(), upper);   // the fake selection is undone
    const int id = xi_screen_window_id(lower);
    EXPECT_EQ(xi_goto_field(id, 1, 0, 0), 0);   // not the current window
    // Field 1 exists on both screens, so the window number alone decides: the lower window gives
    // 0, the current one 1.
    EXPECT_EQ(xi_goto_field(xi_screen_window_id(upper), 1, 0, 0), 1);
}

// ---- Labels ----

TEST_F(XiFieldReads, LabelReads) {
    TextArea* first = xi_screen_first_label(s_);
    ASSERT_NE(first, nullptr);
    TextArea* second = xi_label_next(first);
    ASSERT_NE(second, nullptr);
    // A null screen or label gives null or 0, so a walk over the labels needs no check of its own
    // before it starts.
    EXPECT_EQ(xi_screen_first_label(nullptr), nullptr);
    EXPECT_EQ(xi_label_next(nullptr), nullptr);
    EXPECT_EQ(xi_screen_label_count(nullptr), 0);
    EXPECT_EQ(xi_screen_label_count(s_), 2);
    EXPECT_EQ(xi_label_length(first), 5);
    EXPECT_EQ(xi_label_attr(first), first->attribute);
    EXPECT_EQ(xi_label_is_plain(first), 1);
    // The type is changed in the record by hand to get a label that is not plain, and set back so
    // that the remaining reads see an ordinary one.
    second->type = TEXT_FROZEN;
    EXPECT_EQ(xi_label_is_plain(second), 0);
    second->type = TEXT_ORDINARY;
    const uint8_t* item = xi_label_edit(first, 33);
    ASSERT_NE(item, nullptr);
    // The result points at the attribute's stored item, whose second byte is the attribute number.
    // A label without the attribute gives null.
    EXPECT_EQ(item[1], 33);
    EXPECT_EQ(xi_label_edit(second, 33), nullptr);
    EXPECT_EQ(xi_label_sizes_to_contents(first), scr_obj_size_to_contents(3, first) ? 1 : 0);
    EXPECT_EQ(xi_label_text(first), first->text);   // no table: its own text

    static unsigned char stars[256];
    // Lower case letters become stars and the rest is kept, so "Name:" shows as "N***:".
    for (int c = 0; c < 256; ++c) stars[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? '*' : c);
    unsigned char* before = sm_xlate_table(XLATE_DISPLAY, stars);
    EXPECT_EQ(shown(xi_label_text(first), 5), "N***:");
    // The translation goes to a copy. If it were done in place, each read would change the label
    // itself, and the text could not be restored by removing the table.
    EXPECT_STREQ(first->text, "Name:");
    sm_xlate_table(XLATE_DISPLAY, before);
}

// ---- Scrolling ----

TEST_F(XiFieldReads, ScrollPositionAndRing) {
    ScrollArray* array = field(kQty)->scroll;
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(xi_scroll_ring_next(array), array->ring_next);
    // The second argument is the first occurrence to show and the third the shift offset. -1 for
    // the offset leaves it alone, as -1 does for the occurrence below.
    EXPECT_EQ(xi_scroll_position_set(kQty, 3, -1), 0);
    EXPECT_EQ(sm_finquire(kQty, FD_FELT), 3);
    // -1 keeps the first shown occurrence: a shifting field's offset moves alone.
    ASSERT_EQ(sm_putfield(kShift, "abcdefghijkl"), 0);
    EXPECT_EQ(xi_scroll_position_set(kShift, -1, 6), 0);
    EXPECT_EQ(xi_elem_shift_offset(elem(kShift)), 6);
    // With -1 for both there is nothing to move. The call still succeeds, and occurrence 3 stays
    // first.
    EXPECT_EQ(xi_scroll_position_set(kQty, -1, -1), 0);
    EXPECT_EQ(sm_finquire(kQty, FD_FELT), 3);
    // A field that neither scrolls nor shifts is refused with -1, even for occurrence 1, which it
    // already shows.
    EXPECT_EQ(xi_scroll_position_set(kName, 1, -1), -1);
}

// Where the caret may stand after a click: past the end of the text at most,
// over the leading blanks of a right-justified field in insert mode, and on
// a line of a word-wrapped text that exists.
TEST_F(XiFieldReads, SnapsAClickToWhereTheCaretMayStand) {
    ASSERT_EQ(sm_pwrap(kMemo, "the quick brown"), 0);   // two lines: "the quick ", "brown"
    struct Case {
        const char* what;
        int field_number;
        bool insert;
        int occurrence, column;
        int want_occurrence, want_column;
    };
    const Case cases[] = {
        {"inside the text", kName, false, INT_MAX, 2, INT_MAX, 2},
        {"past the text's end", kName, false, INT_MAX, 7, INT_MAX, 4},
        {"an occurrence scrolled off: nothing changes", kQty, false, 5, 3, 5, 3},
        {"an occurrence shown", kQty, false, 1, 3, 1, 3},
        {"right-justified, insert, blanks before", kRight, true, INT_MAX, 1, INT_MAX, 4},
        {"right-justified, insert, text before", kRight, true, INT_MAX, 5, INT_MAX, 5},
        {"a word-wrapped line past the text", kMemo, false, 2, 9, 1, 5},
        {"a word-wrapped line that exists", kMemo, false, 0, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Insert mode is global, so it is saved for each case and put back at the end of the pass.
        // The checks between do not abort, so the restore is reached.
        const int mode = sm_inquire(I_INSMODE);
        sm_iset(I_INSMODE, c.insert ? 1 : 0);
        // The call changes both values in place, so it works on copies and leaves the table's
        // entry untouched.
        int occurrence = c.occurrence, column = c.column;
        xi_elem_snap_position(elem(c.field_number), &occurrence, &column);
        EXPECT_EQ(occurrence, c.want_occurrence);
        EXPECT_EQ(column, c.want_column);
        sm_iset(I_INSMODE, mode);
    }
}

TEST_F(XiFieldReads, CursorOffsetInAWordWrappedText) {
    ASSERT_EQ(sm_o_off_gofield(kMemo + 1, 0, 3), 0);
    // The second line begins at offset 10 of the text and the cursor is 3 columns into it, which
    // makes 13.
    EXPECT_EQ(xi_elem_wrap_cursor_offset(s_->current_element), 13);
    int length = 4;
    const char* text = xi_elem_occurrence_text(elem(kName), 0, &length);   // not word-wrapped
    // For a field without word wrap the wanted length of 4 comes back as 0. The text may then be
    // null or empty, so callers should go by the length.
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(text == nullptr || text[0] == '\0');
}

TEST(XiFieldMasks, TextEndUnderAnEditMask) {
    const std::string phone = compiled_mask("(\\9\\9)\\9");
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("maskend")
                                     .field("phone", 1, 1, 5).edit(kEditMask).attr(MASK_ATTR, phone)
                                     .build());
    ASSERT_EQ(sm_putfield(1, "123"), 0);
    EXPECT_EQ(shown(scr_element_of(s, 1)->text, 5), "(12)3");
    EXPECT_EQ(xi_elem_text_end(scr_element_of(s, 1), 5), 5);
    ASSERT_EQ(sm_putfield(1, "12"), 0);
    // With "12" the last digit is at position 2, so the end is 3. The ")" there belongs to the
    // mask and does not count as text, whereas "123" fills position 4 and ends at 5.
    EXPECT_EQ(xi_elem_text_end(scr_element_of(s, 1), 5), 3);
}

TEST(XiFieldKinds, AFieldOnADisabledCardIsHidden) {
    StackedScreens stack;
    ScreenBuilder b("cards");
    b.deck(1, 1, 10, 40).card("first", "First").hidden(1);
    // Read right after the card is added, the count is the card's own number. The two fields added
    // next are therefore card + 1 and card + 2, so nothing may be inserted between these lines.
    const int card = b.element_count();
    b.field("inside", 3, 3, 6).on_card(card);
    b.field("outside", 12, 1, 6);
    ScreenRecord* s = stack.push(b.build());
    // The field's own mode stays 0 while it counts as hidden, since the card it lies on is the
    // hidden one. Code that must know whether a field can be seen has to ask the second question.
    EXPECT_EQ(xi_field_hidden_mode(scr_field_of(s, card + 1)), 0);
    EXPECT_EQ(xi_field_is_hidden(scr_field_of(s, card + 1)), 1);
    EXPECT_EQ(xi_field_is_hidden(scr_field_of(s, card + 2)), 0);
    s->flags |= SCR_EDIT_MODE;   // cards are never disabled while the screen is edited
    EXPECT_EQ(xi_field_is_hidden(scr_field_of(s, card + 1)), 0);
    s->flags &= ~SCR_EDIT_MODE;
}

// A click in another field validates the field being left: a required field
// left empty keeps the cursor.
TEST(XiFieldNavigation, ARefusedFieldExitKeepsTheCursor) {
    const int no_display = msg_no_display;
    msg_no_display = 1;
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("required")
                                     .field("needed", 1, 1, 4).edit(EDIT_REQD)
                                     .field("next", 2, 1, 4)
                                     .build());
    ASSERT_EQ(sm_o_gofield(1, 0), 0);
    inp_field_entry(0);   // the cursor entered the field, as the input loop does
    const int id = xi_screen_window_id(s);
    // The exit is refused because the required field is still empty. The move returns 0 and the
    // cursor stays, so a caller must not assume that a click on an open field succeeds.
    EXPECT_EQ(xi_goto_field(id, 2, 0, 0), 0);
    EXPECT_EQ(s->current_element, scr_element_of(s, 1));
    EXPECT_EQ(xi_goto_field(id, 1, 0, 2), 1);   // the current field itself: no exit processing
    // Once the field has data the same move goes through, which shows that the refusal came from
    // the missing entry and not from the target.
    ASSERT_EQ(sm_putfield(1, "ok"), 0);
    EXPECT_EQ(xi_goto_field(id, 2, 0, 0), 1);
    EXPECT_EQ(s->current_element, scr_element_of(s, 2));
    EXPECT_EQ(xi_elem_is_active(nullptr), 0);
    msg_no_display = no_display;
}

// A click on a field that only the other mode can enter switches the screen's
// mode (menu mode and data entry) and moves there.
TEST(XiFieldNavigation, AClickOnAFieldOfTheOtherModeTogglesMenuMode) {
    const int no_display = msg_no_display;
    msg_no_display = 1;
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("menus")
                                     .field("data", 1, 1, 4)
                                     .field("item", 2, 1, 4).input(INPUT_MENU).value(1, "Go")
                                     .build());
    // With this option at 0 the two modes are kept apart. The old value is returned and restored
    // at the end, as it would affect later navigation tests.
    const int toggle = sm_option(AUTO_TOGGLE, 0);   // each mode enters only its own fields
    ASSERT_EQ(sm_o_gofield(1, 0), 0);
    const uint32_t mode_before = s->flags & SCR_MENU;
    const int id = xi_screen_window_id(s);
    // The item is field 2 for xi_goto_field but 1 here, as this call counts from 0. It is asked
    // once with the mode the screen is in and once with NAV_MENU reversed, so the test works
    // whichever mode the screen starts in.
    const int allowed_here = nav_can_enter(1, 0, 16 | (mode_before != 0 ? NAV_MENU : 0));
    const int allowed_other = nav_can_enter(1, 0, 16 | (mode_before != 0 ? 0 : NAV_MENU));
    ASSERT_LE(allowed_here, 0);   // the fixture: only the other mode enters the item
    ASSERT_GT(allowed_other, 0);
    EXPECT_EQ(xi_goto_field(id, 2, 0, 0), 1);
    EXPECT_EQ(s->current_element, scr_element_of(s, 2));
    // The move succeeds by reversing the screen's menu bit, and the bit stays reversed afterwards.
    // A click can thus change the mode for the whole screen.
    EXPECT_NE(s->flags & SCR_MENU, mode_before);
    sm_option(AUTO_TOGGLE, toggle);
    msg_no_display = no_display;
}

// A member column of a grid is a grid column whatever its widget type; a
// hidden-and-inactive one is not shown outside edit mode.
TEST(XiFieldKinds, GridMemberColumns) {
    ScreenBuilder b("grid", 24, 80);
    // One column is text and the other a push button, which would have different kinds outside a
    // grid. Getting the same kind for both shows that membership is decided before the type.
    b.field("c1", 16, 6, 6).widget(2).scrolling(20).field("c2", 16, 13, 6).widget(WT_PUSH_BUTTON).scrolling(20);
    ScreenBuilder::GridSettings settings;
    settings.rows = 4;
    b.grid(15, 1, 23, 45).grid_settings(settings).grid_columns({1, 2});
    StackedScreens stack;
    ScreenRecord* s = stack.push(b.build());
    FieldRecord* text = scr_field_of(s, 1);
    FieldRecord* button = scr_field_of(s, 2);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(xi_field_widget_kind(text), PI_WK_GRID_COLUMN);
    EXPECT_EQ(xi_field_widget_kind(button), PI_WK_GRID_COLUMN);
    // Both bits are set in the record after the screen is built, which gives the hidden and
    // inactive state. It wins over grid membership, until edit mode makes the column visible
    // again.
    button->widget_flags |= WIDGET_HIDDEN | WIDGET_INACTIVE;
    EXPECT_EQ(xi_field_widget_kind(button), PI_WK_NOT_SHOWN);
    s->flags |= SCR_EDIT_MODE;
    EXPECT_EQ(xi_field_widget_kind(button), PI_WK_GRID_COLUMN);
    s->flags &= ~SCR_EDIT_MODE;
    // The complement is computed as an int, so it is cast back to the width of the flags before it
    // is applied. The other flag bits keep their values.
    button->widget_flags &= static_cast<uint16_t>(~(WIDGET_HIDDEN | WIDGET_INACTIVE));
}

}  // namespace xifield_accessors
