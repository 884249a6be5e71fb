// Bit operations on elements and occurrences, whole-array and whole-screen
// forms, temporary buffers and translation tables.
#include <gtest/gtest.h>

#include <vector>

#include "pi/pihooks.h"
#include "screens/bits.h"
#include "screens/namedvalue.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Attribute numbers that SetUp gives to fields 2 and 8. Without the matching attribute a field
// refuses N_FCMASK or N_EDMASK, as RefusalsAndReadOnlyBits shows on field 1.
constexpr int kAttrFcmask = 43;
constexpr int kAttrEditmask = 12;

// The control hook is a plain function and cannot hold a fixture, so it reaches the running test's
// vector through this pointer. It is null outside the fixture's tests, and record_control then
// stores nothing.
std::vector<int>* bit_notices = nullptr;
// Keeps the value of each CTL_FIELD_BIT call, in order, and lets other operations pass unrecorded.
// It answers 0 to all of them.
int record_control(int operation, int value, void*) {
    if (bit_notices != nullptr && operation == CTL_FIELD_BIT) bit_notices->push_back(value);
    return 0;
}

// 1 text, 2 masked (character mask), 3 button (push button), 4 box (check box),
// 5-7 list (three elements), 8 edmask (edit mask), 9 plain, 10 unnamed (no
// attribute list).
class Bits : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = stack_.push(ScreenBuilder("bits")
                                  .field("text", 1, 1, 6)
                                  .field("masked", 2, 1, 6).attr(kAttrFcmask, "999")
                                  .field("button", 3, 1, 6).widget(WT_PUSH_BUTTON)
                                  .field("box", 4, 1, 6).widget(WT_CHECK_BOX)
                                  .field("list", 5, 1, 4).array(3)
                                  .field("edmask", 9, 1, 6).attr(kAttrEditmask, "(999)")
                                  .field("plain", 10, 1, 6)
                                  .field("", 11, 1, 6)
                                  .build());
        // The vector is in place before the hook that fills it, and both come after the push, so
        // nothing reported while the screen opens is counted.
        bit_notices = &notices_;
        previous_ = xi_set_control_hook(record_control);
    }
    void TearDown() override {
        // The former hook goes back before the pointer is cleared. Left installed, record_control
        // would stay active in later tests that know nothing of it.
        xi_set_control_hook(previous_);
        bit_notices = nullptr;
    }
    // Elements are numbered from 1 over the whole screen and an array takes one number for each
    // element, so e(6) is the second element of "list".
    ElementRecord* e(int n) { return scr_element_of(screen_, n); }
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
    std::vector<int> notices_;
    ControlHook previous_ = nullptr;
};

}  // namespace

// Takes each bit through test, set, toggle, combined set and clear on field 1, by number, by name
// and by name with element. Each call returns the state the bit had before it, so every result
// also checks the step before.
TEST_F(Bits, EachBitIsTestedAndSetInItsByte) {
    struct Case {
        int bit;
        uint8_t ElementRecord::*byte;
        // Wider than the set value for the five character edits: they are codes sharing
        // EDIT_CHAR_MASK, so comparing under the whole mask also catches a neighbouring code. For
        // the other rows mask and set value are the same.
        uint8_t mask;   // bits of the byte the bit owns
        uint8_t set;    // their value when set
    };
    const Case cases[] = {
        {N_DIGIT, &ElementRecord::edit, EDIT_CHAR_MASK, EDIT_N_DIGIT},
        {N_YES_NO, &ElementRecord::edit, EDIT_CHAR_MASK, EDIT_N_YES_NO},
        {N_ALPHA, &ElementRecord::edit, EDIT_CHAR_MASK, EDIT_N_ALPHA},
        {N_NUMERIC, &ElementRecord::edit, EDIT_CHAR_MASK, EDIT_N_NUMERIC},
        {N_ALPHNUM, &ElementRecord::edit, EDIT_CHAR_MASK, EDIT_N_ALPHNUM},
        {N_RTJUST, &ElementRecord::protect, PROT_RTJUST, PROT_RTJUST},
        {N_REQD, &ElementRecord::edit, EDIT_REQD, EDIT_REQD},
        {N_VALIDED, &ElementRecord::edit, EDIT_VALIDED, EDIT_VALIDED},
        {N_MDT, &ElementRecord::edit, EDIT_MDT, EDIT_MDT},
        {N_CLRINP, &ElementRecord::edit, EDIT_CLRINP, EDIT_CLRINP},
        {N_MENU, &ElementRecord::input, INPUT_MENU, INPUT_MENU},
        {N_UPPER, &ElementRecord::input, INPUT_UPPER, INPUT_UPPER},
        {N_LOWER, &ElementRecord::input, INPUT_LOWER, INPUT_LOWER},
        {N_INPUT_08, &ElementRecord::input, INPUT_BIT15, INPUT_BIT15},
        {N_FILLED, &ElementRecord::input, INPUT_FILLED, INPUT_FILLED},
        {N_NOTAB, &ElementRecord::input, INPUT_NOTAB, INPUT_NOTAB},
        {N_EPROTECT, &ElementRecord::protect, PROT_EPROTECT, PROT_EPROTECT},
        {N_TPROTECT, &ElementRecord::protect, PROT_TPROTECT, PROT_TPROTECT},
        {N_CPROTECT, &ElementRecord::protect, PROT_CPROTECT, PROT_CPROTECT},
        {N_VPROTECT, &ElementRecord::protect, PROT_VPROTECT, PROT_VPROTECT},
        {N_ALLPROTECT, &ElementRecord::protect, PROT_ALL, PROT_ALL},
        {N_SELECTED, &ElementRecord::protect, PROT_SELECTED, PROT_SELECTED},
        {N_OPROTECT, &ElementRecord::protect, PROT_OPROTECT, PROT_OPROTECT},
        {N_USRFLAG, &ElementRecord::protect, PROT_USRFLAG, PROT_USRFLAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        ElementRecord* element = e(1);
        // All three bytes start at zero, so the first test must answer 0 and nothing is left from
        // the case before.
        element->edit = element->input = element->protect = 0;
        EXPECT_EQ(sm_bitop(1, BIT_TST, c.bit), 0);
        EXPECT_EQ(sm_bitop(1, BIT_SET, c.bit), 0);
        EXPECT_EQ(element->*c.byte & c.mask, c.set);
        EXPECT_EQ(sm_bitop(1, BIT_TST, c.bit), 1);
        // The bit is on here, so the toggle returns 1 and leaves it off.
        EXPECT_EQ(sm_n_bitop("text", BIT_TOGL, c.bit), 1);
        EXPECT_EQ(element->*c.byte & c.mask, 0);
        // BIT_SET + BIT_TST still sets: it returns 0 for the cleared bit, and the BIT_CLR that
        // follows finds it on and returns 1.
        EXPECT_EQ(sm_e_bitop("text", 1, BIT_SET + BIT_TST, c.bit), 0);
        EXPECT_EQ(sm_bitop(1, BIT_CLR, c.bit), 1);
        EXPECT_EQ(element->*c.byte & c.mask, 0);
    }
}

// Bits that cannot be set, or only on a field with the right attribute or widget. The wanted value
// is either an error code or, where the call is accepted, the bit's former state of 0 or 1.
TEST_F(Bits, RefusalsAndReadOnlyBits) {
    struct Case {
        const char* what;
        int field;
        int operation;
        int bit;
        int want;
    };
    // The rows share one screen, and what they set stays set. The checks after the loop rely on
    // the row that sets N_EDMASK on field 8.
    const Case cases[] = {
        {"bit 29", 1, BIT_TST, 29, BIT_E_NUMBER},
        {"negative bit", 1, BIT_TST, -1, BIT_E_NUMBER},
        {"setting WRAP", 1, BIT_SET, N_WRAP, BIT_E_REFUSED},
        {"testing WRAP", 1, BIT_TST, N_WRAP, 0},
        {"setting ADDLEDS", 1, BIT_SET, N_ADDLEDS, BIT_E_REFUSED},
        {"ADDLEDS without attributes", 10, BIT_TST, N_ADDLEDS, 0},
        {"ADDLEDS with attributes", 2, BIT_TST, N_ADDLEDS, 1},
        {"FCMASK without a character mask", 1, BIT_SET, N_FCMASK, BIT_E_REFUSED},
        {"FCMASK with one", 2, BIT_SET, N_FCMASK, 0},
        {"EDMASK without an edit mask", 1, BIT_SET, N_EDMASK, BIT_E_REFUSED},
        {"EDMASK with one", 8, BIT_SET, N_EDMASK, 0},
        {"SELECTED on a push button", 3, BIT_SET, N_SELECTED, BIT_E_ITEM},
        {"no such field", 99, BIT_TST, N_MDT, BIT_E_ITEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_bitop(c.field, c.operation, c.bit), c.want);
    }
    // N_EDMASK is kept as a code, 7, in the same part of the edit byte as the digit and letter
    // edits, so a field has one of them at a time.
    EXPECT_EQ(e(8)->edit & EDIT_CHAR_MASK, 7);
    EXPECT_EQ(sm_bitop(8, BIT_TST, N_EDMASK), 1);
    // A name that is no field has no bits. "EXIT" has a value in a colon reference (259 in
    // test_colonref.cpp), yet a bit operation on it gives BIT_E_ITEM.
    EXPECT_EQ(sm_n_bitop("EXIT", BIT_TST, N_MDT), BIT_E_ITEM);
    EXPECT_EQ(sm_n_bitop("@SM_INT_MAX", BIT_TST, N_MDT), BIT_E_ITEM);
}

TEST_F(Bits, SettingUpperOrLowerClearsTheOther) {
    // Starting from LOWER makes the first set prove the clearing. Looking at both bits together
    // shows that exactly one is left after each call.
    e(1)->input = INPUT_LOWER;
    EXPECT_EQ(sm_bitop(1, BIT_SET, N_UPPER), 0);
    EXPECT_EQ(e(1)->input & (INPUT_UPPER | INPUT_LOWER), INPUT_UPPER);
    EXPECT_EQ(sm_bitop(1, BIT_SET, N_LOWER), 0);
    EXPECT_EQ(e(1)->input & (INPUT_UPPER | INPUT_LOWER), INPUT_LOWER);
}

TEST_F(Bits, SelectingACheckBoxMarksItModified) {
    // VALIDED is on beforehand so that its loss can be seen: selecting counts as a change of data,
    // which needs validating again, and the element is flagged for repainting.
    e(4)->edit = EDIT_VALIDED;
    EXPECT_EQ(sm_bitop(4, BIT_SET, N_SELECTED), 0);
    EXPECT_TRUE(e(4)->protect & PROT_SELECTED);
    EXPECT_TRUE(e(4)->edit & EDIT_MDT);
    EXPECT_FALSE(e(4)->edit & EDIT_VALIDED);
    EXPECT_TRUE(e(4)->state & STATE_REPAINT);
}

TEST_F(Bits, ClearingAllProtectClearsEveryProtectionBit) {
    // With only these two bits on, N_ALLPROTECT does not count as set and the call returns 0, but
    // the clear still removes them.
    e(1)->protect = PROT_EPROTECT | PROT_CPROTECT;
    EXPECT_EQ(sm_bitop(1, BIT_CLR, N_ALLPROTECT), 0);
    EXPECT_EQ(e(1)->protect & PROT_ALL, 0);
}

TEST_F(Bits, TheDriverIsToldOnlyOfChanges) {
    EXPECT_EQ(sm_bitop(1, BIT_SET, N_MDT), 0);
    EXPECT_EQ(sm_bitop(1, BIT_SET, N_MDT), 1);
    EXPECT_EQ(sm_bitop(1, BIT_TST, N_MDT), 1);
    // Three calls leave one notice. The first set turns the bit on, the second finds it on and
    // returns 1, and the test changes nothing. The value passed to the hook is the bit number.
    EXPECT_EQ(notices_, (std::vector<int>{N_MDT}));
}

TEST_F(Bits, OccurrenceFormsOnAPlainArrayReachTheElement) {
    // Occurrence 2 of the array starting at element 5 is element 5 + 2 - 1 = 6; element 5 must
    // stay as it was.
    EXPECT_EQ(sm_o_bitop(5, 2, BIT_SET, N_CPROTECT), 0);
    EXPECT_TRUE(e(6)->protect & PROT_CPROTECT);
    EXPECT_FALSE(e(5)->protect & PROT_CPROTECT);
    EXPECT_EQ(sm_i_bitop("list", 3, BIT_SET, N_VALIDED), 0);
    EXPECT_TRUE(e(7)->edit & EDIT_VALIDED);
    // Clears VALIDED and, like the other calls, returns the former state, here 1.
    EXPECT_EQ(sm_i_novalbit("list", 3), 1);
    EXPECT_FALSE(e(7)->edit & EDIT_VALIDED);
    // The array does not scroll, so its three elements are its only occurrences and a fourth is
    // refused.
    EXPECT_EQ(sm_o_bitop(5, 4, BIT_SET, N_MDT), BIT_E_ITEM);
}

// A test over a whole array answers 1 only when every occurrence has the bit: it is still 0 with
// two of three set and turns 1 with the third.
TEST_F(Bits, EveryOccurrenceForms) {
    EXPECT_EQ(sm_t_bitop(5, BIT_TST, N_MDT), 0);
    EXPECT_EQ(sm_o_bitop(5, 1, BIT_SET, N_MDT), 0);
    EXPECT_EQ(sm_o_bitop(5, 2, BIT_SET, N_MDT), 0);
    EXPECT_EQ(sm_t_bitop(5, BIT_TST, N_MDT), 0);
    EXPECT_EQ(sm_o_bitop(5, 3, BIT_SET, N_MDT), 0);
    // Any element's number stands for the whole array; 6 is the middle one.
    EXPECT_EQ(sm_t_bitop(6, BIT_TST, N_MDT), 1);
    // The result is again the former state of the array as a whole: 1 here because all three had
    // MDT, 0 for N_REQD below.
    EXPECT_EQ(sm_a_bitop("list", BIT_CLR, N_MDT), 1);
    for (int n = 5; n <= 7; ++n) EXPECT_FALSE(e(n)->edit & EDIT_MDT);
    EXPECT_EQ(sm_a_bitop("list", BIT_SET, N_REQD), 0);
    for (int n = 5; n <= 7; ++n) EXPECT_TRUE(e(n)->edit & EDIT_REQD);
    EXPECT_EQ(sm_a_bitop("nosuch", BIT_TST, N_MDT), BIT_E_ITEM);
    EXPECT_EQ(sm_t_bitop(5, BIT_TST, 30), BIT_E_NUMBER);
}

TEST_F(Bits, TheFirstModifiedFieldOfTheScreen) {
    // Starts at a value that is no occurrence, so the 2 and the 1 expected later must have been
    // written by the calls.
    int occurrence = -1;
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 0);
    ASSERT_EQ(sm_i_putfield("list", 2, "x"), 0);
    // The result is the element number, 6 for the second of "list", and the occurrence comes back
    // through the pointer. Writing data is what turned MDT on.
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 6);
    EXPECT_EQ(occurrence, 2);
    ASSERT_EQ(sm_putfield(4, "x"), 0);
    // The search goes by element number, not by time of change: field 4 was written last but is
    // found before element 6.
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 4);
    EXPECT_EQ(occurrence, 1);
    sm_cl_all_mdts();
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 0);
    for (int n = 1; n <= screen_->element_count; ++n) EXPECT_FALSE(e(n)->edit & EDIT_MDT);
}

// Buffers are handed out in rotation, so a text left in one lasts only until FLD_TMP_BUFFERS
// further calls have been made. The loop takes the others, none of which may be the first.
TEST(TempBuffers, TheEleventhBufferIsTheFirstAgain) {
    char* first = fld_tmp_buffer();
    for (int i = 1; i < FLD_TMP_BUFFERS; ++i) EXPECT_NE(fld_tmp_buffer(), first);
    EXPECT_EQ(fld_tmp_buffer(), first);
    // A buffer handed out again starts as an empty string.
    EXPECT_EQ(first[0], '\0');
}

// Installing returns the table that was there before, or null. The table itself is kept by
// address, as the lookup returning keys shows, so an array must stay alive while installed; both
// local ones are removed before the test ends.
TEST(TranslationTables, InstallReplaceAndRemove) {
    unsigned char keys[256] = {};
    unsigned char display[256] = {};
    // Numbers outside the two tables give null and install nothing, which the empty XLATE_KEYS
    // slot confirms two lines on.
    EXPECT_EQ(sm_xlate_table(2, keys), nullptr);
    EXPECT_EQ(sm_xlate_table(-1, keys), nullptr);
    EXPECT_EQ(fld_xlate_table(XLATE_KEYS), nullptr);
    EXPECT_EQ(sm_xlate_table(XLATE_KEYS, keys), nullptr);
    EXPECT_EQ(sm_xlate_table(XLATE_DISPLAY, display), nullptr);
    EXPECT_EQ(fld_xlate_table(XLATE_KEYS), keys);
    EXPECT_EQ(sm_xlate_table(XLATE_KEYS, nullptr), keys);
    EXPECT_EQ(sm_xlate_table(XLATE_DISPLAY, nullptr), display);
    EXPECT_EQ(fld_xlate_table(XLATE_DISPLAY), nullptr);
}

// A scrolling array of three elements holding fifty occurrences with data,
// and room for sixty: an occurrence off screen keeps a protection of its own,
// apart from the element that shows it; one without data can only be set.
TEST(BitsOfAScrollingArray, OccurrencesKeepTheirOwnProtection) {
    StackedScreens stack;
    // Three elements show occurrences 1 to 3 at first, so 4, 40 and 55 are all off screen, and 51
    // to 60 have room but no data.
    ScreenBuilder b("rows");
    b.field("rows", 1, 1, 4).array(3).scrolling(60);
    for (int k = 1; k <= 50; ++k) b.value(k, "v");
    stack.push(b.build());
    struct Case {
        const char* what;
        // The lambdas capture nothing and so fit a plain function pointer. Each call runs only
        // when the loop reaches its row.
        int (*call)();
        int want;
    };
    // The rows are steps of one story and depend on their order. Clearing occurrence 40 must
    // return 1 because an earlier row protected it, and must leave the protection put on the
    // element in between. Off screen, N_CPROTECT and N_MDT are accepted for an occurrence while
    // N_UPPER is refused.
    const Case cases[] = {
        {"protect occurrence 40", [] { return sm_o_bitop(1, 40, BIT_SET, N_CPROTECT); }, 0},
        {"occurrence 40 is protected", [] { return sm_o_bitop(1, 40, BIT_TST, N_CPROTECT); }, 1},
        {"occurrence 39 is not", [] { return sm_o_bitop(1, 39, BIT_TST, N_CPROTECT); }, 0},
        {"occurrence 1 is not", [] { return sm_o_bitop(1, 1, BIT_TST, N_CPROTECT); }, 0},
        {"nor is the element", [] { return sm_bitop(1, BIT_TST, N_CPROTECT); }, 0},
        {"testing an occurrence without data", [] { return sm_o_bitop(1, 55, BIT_TST, N_MDT); }, BIT_E_ITEM},
        {"clearing it", [] { return sm_o_bitop(1, 55, BIT_CLR, N_CPROTECT); }, BIT_E_ITEM},
        {"setting it", [] { return sm_o_bitop(1, 55, BIT_SET, N_CPROTECT); }, 0},
        {"protect the element", [] { return sm_bitop(1, BIT_SET, N_CPROTECT); }, 0},
        {"the element is protected", [] { return sm_bitop(1, BIT_TST, N_CPROTECT); }, 1},
        {"unprotect occurrence 40", [] { return sm_o_bitop(1, 40, BIT_CLR, N_CPROTECT); }, 1},
        {"the element stays protected", [] { return sm_bitop(1, BIT_TST, N_CPROTECT); }, 1},
        {"an input bit off screen", [] { return sm_o_bitop(1, 4, BIT_SET, N_UPPER); }, BIT_E_REFUSED},
        {"MDT off screen", [] { return sm_o_bitop(1, 4, BIT_CLR, N_MDT); }, 1},
        {"MDT off screen, cleared", [] { return sm_o_bitop(1, 4, BIT_TST, N_MDT); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.want);
    }
}
