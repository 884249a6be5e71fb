// Field queries: data types, lengths, null values, yes and no, protection
// and display attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/viewport.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_screen.h"
#include "sm_scroll.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// The driver hook is a plain function without a pointer to the fixture, so SetUp publishes its
// vector here; while this is null the hook records nothing.
std::vector<int>* operations = nullptr;
int query_record_control(int operation, int, void*) {
    if (operations != nullptr) operations->push_back(operation);
    return 0;
}

// Of the 17 zeroed bytes just byte 7 is set, the least number of decimal places; with 2 there the
// money field reports 2 places.
std::vector<uint8_t> amount_edit(int min_places) {
    std::vector<uint8_t> edit(17, 0);
    edit[7] = static_cast<uint8_t>(min_places);
    return edit;
}

// Fields: 1 plain, 2 digits, 3 yes/no, 4 numeric, 5 stamp (FTYPE type 1 and a
// date-time edit), 6 typed (FTYPE 0x23), 7 money (amount edit, 2 places),
// 8 zero (right-justified, null text "0"), 9 dashes (repeating "-"), 10 must
// (REQD, default null edit), 11-13 list, 14 hidden.
class Queries : public ::testing::Test {
protected:
    void SetUp() override {
        // The text of ATTR_NULLFLD opens with a letter: n for a null text matched once, y for one
        // repeated over the field's width. The screen is pushed before the hook goes in, so what
        // building and opening may send to a driver stays out of seen_.
        screen_ = stack_.push(ScreenBuilder("query")
                                  .field("plain", 1, 1, 6)
                                  .field("digits", 2, 1, 6).edit(EDIT_N_DIGIT)
                                  .field("yesno", 3, 1, 3).edit(EDIT_N_YES_NO)
                                  .field("numeric", 4, 1, 6).edit(EDIT_N_NUMERIC)
                                  .field("stamp", 5, 1, 12).attr_bytes(ATTR_FTYPE, {0x01}).attr(ATTR_SDATETIME, "n%0h:%0M")
                                  .field("typed", 6, 1, 6).attr_bytes(ATTR_FTYPE, {0x23})
                                  .field("money", 7, 1, 10).attr_bytes(ATTR_CURRED, amount_edit(2))
                                  .field("zero", 8, 1, 4).protect(PROT_RTJUST).attr(ATTR_NULLFLD, "n0")
                                  .field("dashes", 9, 1, 5).attr(ATTR_NULLFLD, "y-")
                                  .field("must", 10, 1, 5).edit(EDIT_REQD).attr(ATTR_NULLFLD, "")
                                  .field("list", 11, 1, 4).array(3)
                                  .field("hidden", 14, 1, 4).hidden(1)
                                  .build());
        operations = &seen_;
        previous_ = xi_set_control_hook(query_record_control);
    }
    void TearDown() override {
        // The hook goes back before the pointer is cleared, and stack_ is destroyed after
        // TearDown, so closing the screen adds nothing to seen_.
        xi_set_control_hook(previous_);
        operations = nullptr;
    }
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
    std::vector<int> seen_;
    ControlHook previous_ = nullptr;
};

}  // namespace

TEST_F(Queries, TypesAndDecimalPlaces) {
    struct Case {
        const char* name;
        int type;
        int places;
    };
    // For typed, 0x23 splits into type 3 from the low half and 2 places from the high half.
    // @SM_INT_MAX and EXIT are no fields of this screen but still answer FT_CHAR, while an unknown
    // name gives 0.
    const Case cases[] = {
        {"plain", FT_CHAR, 0},
        {"digits", FT_DIGITS, 0},
        {"yesno", FT_YES_NO, 0},
        {"numeric", FT_NUMERIC, 257},
        {"stamp", FT_DATETIME | FT_OMIT, 0},
        {"typed", 3, 2},
        {"money", FT_AMOUNT, 2},
        {"must", FT_CHAR | FT_NULL_EDIT | FT_REQUIRED, 0},
        {"@SM_INT_MAX", FT_CHAR, 0},
        {"EXIT", FT_CHAR, 0},
        {"nosuch", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that a 0 afterwards shows the call wrote it, for an unknown name too.
        int places = -1;
        EXPECT_EQ(sm_n_ftype(c.name, &places), c.type);
        EXPECT_EQ(places, c.places);
    }
    EXPECT_EQ(sm_ftype(1, nullptr), FT_CHAR);
    EXPECT_EQ(sm_length(7), 10);
    EXPECT_EQ(sm_n_length("nosuch"), 0);
}

TEST_F(Queries, NullValues) {
    struct Case {
        const char* name;
        const char* value;
        int want;
    };
    // A single null text must match the whole content: "0" is null, "00" is not. A repeating one
    // must fill the field: five dashes in a width of 5 are null, two are not. Without a null edit
    // even an empty field is not null.
    const Case cases[] = {
        {"plain", "", 0},
        {"zero", "0", 1},
        {"zero", "00", 0},
        {"zero", "1", 0},
        {"dashes", "-----", 1},
        {"dashes", "-- --", 0},
        {"dashes", "--", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " '" + c.value + "'");
        ASSERT_EQ(sm_n_putfield(c.name, c.value), 0);
        EXPECT_EQ(sm_n_null(c.name), c.want);
    }
    // An empty put leaves the null text in the field, so it counts as null without a dash being
    // given.
    ASSERT_EQ(sm_n_putfield("dashes", ""), 0);
    EXPECT_EQ(sm_n_null("dashes"), 1);
    EXPECT_EQ(sm_n_null("nosuch"), -1);
    // The default null edit without a message file is an empty null text: an
    // empty put blanks the field, which then counts as null.
    ASSERT_EQ(sm_n_putfield("must", "abc"), 0);
    ASSERT_EQ(sm_n_putfield("must", ""), 0);
    EXPECT_EQ(sm_n_dlength("must"), 0);
    EXPECT_EQ(sm_n_null("must"), 1);
    EXPECT_EQ(sm_null(9), 1);
}

TEST_F(Queries, DataLengthAndYesNo) {
    ASSERT_EQ(sm_n_putfield("plain", " ab "), 0);
    EXPECT_EQ(sm_n_dlength("plain"), 3);
    // A number past the 14 elements gives -1, which keeps a missing field apart from an empty one,
    // whose length is 0.
    EXPECT_EQ(sm_dlength(99), -1);
    struct Case {
        const char* value;
        int yes;
        int no;
    };
    // The word or its first letter will do, in upper or lower case. Yes and no are not opposites:
    // an empty field and "x" answer 0 to both.
    const Case cases[] = {{"Yes", 1, 0}, {"y", 1, 0}, {"no", 0, 1}, {"N", 0, 1}, {"", 0, 0}, {"x", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(sm_n_putfield("yesno", c.value), 0);
        EXPECT_EQ(sm_n_is_yes("yesno"), c.yes);
        EXPECT_EQ(sm_n_is_no("yesno"), c.no);
    }
    EXPECT_EQ(sm_is_yes(99), 0);
}

TEST_F(Queries, EmptinessByCharacterEdit) {
    struct Case {
        const char* name;
        const char* value;
        int holding;  // occurrences holding data of the field
    };
    // In the digits field dashes alone are no data, and one digit is enough to make it hold some.
    // In the plain field the same dashes count as data and blanks do not.
    const Case cases[] = {{"digits", "--", 0}, {"digits", "-1", 1}, {"plain", "--", 1}, {"plain", "  ", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " '" + c.value + "'");
        ASSERT_EQ(sm_n_putfield(c.name, c.value), 0);
        EXPECT_EQ(sm_n_num_occurs(c.name), c.holding);
    }
}

TEST_F(Queries, ProtectingTellsTheDriverOfTabProtectionOnce) {
    EXPECT_EQ(sm_1protect(1, PROT_TPROTECT), 0);
    EXPECT_EQ(sm_1protect(1, PROT_TPROTECT), 0);
    // The second call changes no bit, so the driver hears of the first alone.
    EXPECT_EQ(seen_.size(), 1u);
    EXPECT_EQ(sm_occur_no(), 0);
    EXPECT_EQ(scr_element_of(screen_, 1)->protect & PROT_ALL, PROT_TPROTECT);
    EXPECT_EQ(sm_n_protect("plain"), 0);
    EXPECT_EQ(scr_element_of(screen_, 1)->protect & PROT_ALL, PROT_ALL);
    EXPECT_EQ(sm_unprotect(1), 0);
    EXPECT_EQ(scr_element_of(screen_, 1)->protect & PROT_ALL, 0);
    EXPECT_EQ(sm_1protect(0, 1), -1);
    EXPECT_EQ(sm_1protect(99, 1), -1);
    EXPECT_EQ(sm_e_1protect("list", 2, PROT_CPROTECT), 0);
    EXPECT_TRUE(scr_element_of(screen_, 12)->protect & PROT_CPROTECT);
    EXPECT_EQ(sm_n_aprotect("list", PROT_EPROTECT), 0);
    for (int n = 11; n <= 13; ++n) EXPECT_TRUE(scr_element_of(screen_, n)->protect & PROT_EPROTECT);
    // The array call reaches the whole array from a middle element: 12 clears 11 to 13.
    EXPECT_EQ(sm_aunprotect(12, PROT_ALL), 0);
    for (int n = 11; n <= 13; ++n) EXPECT_EQ(scr_element_of(screen_, n)->protect & PROT_ALL, 0);
    // The hidden field was given no protection, yet it answers as tab-protected.
    EXPECT_EQ(fld_occ_protected(14, 0, PROT_ALL), PROT_TPROTECT);
    EXPECT_EQ(fld_occ_protected(12, 3, PROT_ALL), 0);
    // Occurrence 4 is past the maximum of 3 and answers 0, the same as an unprotected one.
    EXPECT_EQ(fld_occ_protected(12, 4, PROT_ALL), 0);
}

TEST_F(Queries, DisplayAttributes) {
    ElementRecord* e = scr_element_of(screen_, 1);
    e->attribute = 7;
    // The element starts from a known attribute with the repaint bit cleared, so that setting the
    // same value again can be seen to send nothing and mark nothing.
    e->state &= static_cast<uint8_t>(~STATE_REPAINT);
    EXPECT_EQ(sm_chg_attr(1, 7), 0);
    EXPECT_TRUE(seen_.empty());
    EXPECT_FALSE(e->state & STATE_REPAINT);
    // Just the masked bit changes: 0x07 with 0x10 turned on is 0x17. This is a real change, so it
    // sends one message and marks the element for repaint.
    EXPECT_EQ(sm_n_mod_attr("plain", 0x10, 0x10), 0);
    EXPECT_EQ(e->attribute, 0x17u);
    EXPECT_EQ(seen_, (std::vector<int>{CTL_FIELD_ATTRIBUTE}));
    EXPECT_TRUE(e->state & STATE_REPAINT);
    EXPECT_EQ(sm_n_chg_attr("@SM_INT_MAX", 7), -1);
    // An occurrence's own attribute is kept apart from the element's; nothing is scrolled, so
    // occurrence 2 sits in element 12.
    EXPECT_EQ(sm_i_achg("list", 2, 0x42), 0);
    EXPECT_EQ(scr_element_of(screen_, 12)->occurrence_attribute, 0x42u);
    EXPECT_EQ(sm_achg(99, 1), -1);
}

// The protection of an occurrence asked by the widget's object id, in either
// registry; an id that names no field widget gives 0.
TEST_F(Queries, OccurrenceProtectionByObjectId) {
    ASSERT_EQ(sm_e_1protect("list", 2, PROT_CPROTECT), 0);
    // The id stands for the widget, which elements 11 to 13 share, so the occurrence number must
    // pick the element: 2 has the bit, 1 does not. The last argument filters the answer, so asking
    // 2 for PROT_EPROTECT gives 0.
    FieldRecord* list = scr_element_of(screen_, 11)->field;
    for (int registry : {0, 1}) {
        SCOPED_TRACE(registry);
        const ObjectId id = pr_id_assign(registry, OBJ_KIND_WIDGET, list);
        ASSERT_GT(id, 0);
        EXPECT_EQ(obj_fld_occ_protected(registry, id, 2, PROT_ALL), PROT_CPROTECT);
        EXPECT_EQ(obj_fld_occ_protected(registry, id, 1, PROT_ALL), 0);
        EXPECT_EQ(obj_fld_occ_protected(registry, id, 2, PROT_EPROTECT), 0);
    }
    const ObjectId screen_id = pr_id_assign(0, OBJ_KIND_SCREEN, screen_);
    EXPECT_EQ(obj_fld_occ_protected(0, screen_id, 1, PROT_ALL), 0);
    EXPECT_EQ(obj_fld_occ_protected(0, 987654, 1, PROT_ALL), 0);
}

TEST_F(Queries, PresentationBitsAreTheWidgetsAddInFlags) {
    FieldRecord* plain = scr_element_of(screen_, 1)->field;
    EXPECT_FALSE(fld_has_presentation_bits(plain));
    // Each flag is cleared again before the next is tried, so either one alone is shown to be
    // enough.
    for (int flag : {157, 158}) {
        SCOPED_TRACE(flag);
        ASSERT_EQ(addin_attr_set(&plain->header, flag, 1, nullptr), 0);
        EXPECT_TRUE(fld_has_presentation_bits(plain));
        ASSERT_EQ(addin_attr_set(&plain->header, flag, 0, nullptr), 0);
        EXPECT_FALSE(fld_has_presentation_bits(plain));
    }
    ASSERT_EQ(addin_attr_set(&plain->header, 156, 1, nullptr), 0);
    EXPECT_FALSE(fld_has_presentation_bits(plain)) << "another flag";
    EXPECT_FALSE(fld_has_presentation_bits(nullptr));
}

namespace {

// An occurrence scrolled off a field that lies on a card other than its
// deck's current one counts as tab-protected; the occurrences it shows, and
// those of a field on the current card, do not.
TEST(OccurrenceProtection, OffScreenOccurrencesOnACardNotShownAreTabProtected) {
    StackedScreens stack;
    ScreenBuilder b("cards", 24, 80);
    b.deck(1, 0, 12, 50).card("one", "One").card("two", "Two");
    b.field("front", 3, 2, 6).array(2).scrolling(10).on_card(1);
    b.field("back", 3, 2, 6).array(2).scrolling(10).on_card(2);
    ScreenRecord* s = stack.push(b.build());
    // The table below expects front's card to be the one shown; with the other card current the
    // two answers for occurrence 5 would change places.
    ASSERT_EQ(tab_card_is_current(scr_field_of(s, 1)), 1);
    // The two arrays lie over each other, so their elements alternate in
    // screen order: their field numbers come from their names.
    const int front = sm_n_fldno("front");
    const int back = sm_n_fldno("back");
    for (int k = 1; k <= 6; ++k) {
        ASSERT_EQ(sm_o_putfield(front, k, "x"), 0);
        ASSERT_EQ(sm_o_putfield(back, k, "y"), 0);
    }
    struct Case {
        int field;
        int occurrence;
        int want;
    };
    // Two elements show occurrences 1 and 2, so 5 is off screen in both fields, and back alone, on
    // the card not shown, gets the tab bit. Occurrence 0 asks for the element itself.
    const Case cases[] = {
        {front, 5, 0}, {front, 1, 0}, {back, 5, PROT_TPROTECT}, {back, 0, 0}, {back, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("field " + std::to_string(c.field) + " occurrence " + std::to_string(c.occurrence));
        EXPECT_EQ(fld_occ_protected(c.field, c.occurrence, PROT_ALL), c.want);
    }
}

}  // namespace

// A scrolling array of three elements with ten occurrences, and a
// word-wrapped array with a null edit: an occurrence's attribute travels with
// it when it scrolls off and back; the cursor's occurrence
// counts the scroll offset; only the first line of a wrapped text is null.
TEST(ScrolledOccurrences, AttributesOccurrenceNumbersAndNull) {
    StackedScreens stack;
    ScreenBuilder b("scrolled");
    b.field("rows", 1, 1, 4).array(3).scrolling(10);
    for (int k = 1; k <= 10; ++k) b.value(k, "v");
    b.field("notes", 5, 1, 10).array(2).wordwrap(4).attr(ATTR_NULLFLD, "n-");
    ScreenRecord* screen = stack.push(b.build());
    ASSERT_EQ(sm_o_achg(1, 2, 0x42), 0);
    EXPECT_EQ(scr_element_of(screen, 2)->occurrence_attribute, 0x42u);
    ASSERT_EQ(sm_gofield(1), 0);
    ASSERT_EQ(sm_ascroll(1, 5), 5);
    EXPECT_EQ(scr_element_of(screen, 2)->occurrence_attribute, 0u);  // occurrence 6
    // The cursor stayed in element 1, and four occurrences have scrolled off above it: 1 + 4 = 5.
    EXPECT_EQ(sm_occur_no(), 5);
    ASSERT_EQ(sm_ascroll(1, 1), 1);
    EXPECT_EQ(scr_element_of(screen, 2)->occurrence_attribute, 0x42u);

    ASSERT_EQ(sm_n_putfield("notes", "-"), 0);
    EXPECT_EQ(sm_i_null("notes", 1), 1);
    EXPECT_EQ(sm_i_null("notes", 2), 0);
}
