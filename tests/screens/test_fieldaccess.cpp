// The field access interface: every addressing variant reaches the same value,
// justification and filling, MDT and VALIDED after a put, empty puts, numeric
// reads, copying arrays, and the codes for items that do not resolve.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pi/pihooks.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Identifiers that form() hands to attr() and attr_bytes() to give "dashes", "stamp" and "money"
// their special behaviour.
constexpr int kNullFld = 52;
constexpr int kSdatetime = 45;
constexpr int kCurred = 47;

// 1 name, 2 amount (right-justified), 3-7 list (five elements), 8 button
// (push button), 9 dashes (null text "-" repeated), 10 stamp (system
// date-time), 11 money (amount edit), 12 box (check box of 6 columns).
ScreenBuilder form() {
    // Numbers follow the order of declaration and an array takes one number per element, so the
    // tests below can hard-code them. A field inserted before the end shifts the later numbers,
    // and one added at the end makes 13 resolve, which the tests of failing items rely on not
    // happening.
    ScreenBuilder b("form");
    b.field("name", 1, 1, 10)
        .field("amount", 2, 1, 5).protect(PROT_RTJUST)
        .field("list", 3, 1, 4).array(5)
        .field("button", 9, 1, 5).widget(WT_PUSH_BUTTON)
        .field("dashes", 10, 1, 5).attr(kNullFld, "y-")
        .field("stamp", 11, 1, 20).attr(kSdatetime, "n%4y-%0m-%0d")
        .field("money", 12, 1, 12).attr_bytes(kCurred, std::vector<uint8_t>(17, 0))
        .field("box", 13, 1, 6).widget(WT_CHECK_BOX);
    return b;
}

// Reads the stored characters straight from the element instead of through a getter, so the
// padding blanks that getters strip can be checked too. The length comes from the field, not from
// a terminator. The number must belong to an element of the current screen, because the pointer is
// used unchecked.
std::string raw(int field_number) {
    ElementRecord* e = scr_element_of(scr_current(), field_number);
    return std::string(e->text, static_cast<size_t>(fld_display_length(e->field)));
}

uint8_t edit_byte(int field_number) { return scr_element_of(scr_current(), field_number)->edit; }

// What the two hooks saw, in order of arrival: a row of request and three arguments per TM call,
// and just the operation per control call. The data pointers are not kept.
struct Calls {
    std::vector<std::vector<long>> tm;
    std::vector<int> control;
};
// The hooks are plain functions without access to the fixture, so they find the running test's
// record here. While it is null they record nothing and still return 0.
Calls* calls = nullptr;

int record_tm(int request, long a, long b, long c, void*) {
    if (calls != nullptr) calls->tm.push_back({request, a, b, c});
    return 0;
}
int record_control(int operation, int, void*) {
    if (calls != nullptr) calls->control.push_back(operation);
    return 0;
}

// Gives a test the form as current screen and a record of the hook calls its puts cause. The
// screen is pushed before the hooks go in, so calls_ starts without anything the push itself might
// have reported.
class FieldAccess : public ::testing::Test {
protected:
    void SetUp() override {
        stack_.push(form().build());
        calls = &calls_;
        tm_request_hook = record_tm;
        previous_control_ = xi_set_control_hook(record_control);
    }
    // The hooks must be out before the members are destroyed: calls_ is declared after stack_ and
    // so dies first, and a hook call while the stack is taken down would otherwise write to a dead
    // record.
    void TearDown() override {
        tm_request_hook = nullptr;
        xi_set_control_hook(previous_control_);
        calls = nullptr;
    }
    StackedScreens stack_;
    Calls calls_;
    ControlHook previous_control_ = nullptr;
};

}  // namespace

// Crosses the string putters with the getters on one slot. Array occurrences count from 1, so
// occurrence 3 of the array starting at field 3 is 3 + 3 - 1 = 5. Starting from field 7, the last
// element, gives the same slot, because the occurrence counts from the start of the array and not
// from the field passed.
TEST_F(FieldAccess, EveryVariantReachesTheSameValueSlot) {
    // Occurrence 3 of "list" is field number 5.
    struct PutCase {
        const char* what;
        std::function<int(const char*)> put;
    };
    const PutCase puts[] = {
        {"sm_putfield", [](const char* t) { return sm_putfield(5, t); }},
        {"sm_o_putfield", [](const char* t) { return sm_o_putfield(3, 3, t); }},
        {"sm_o_putfield from another element", [](const char* t) { return sm_o_putfield(7, 3, t); }},
        {"sm_n_putfield name[3]", [](const char* t) { return sm_n_putfield("list[3]", t); }},
        {"sm_n_putfield name[[3]]", [](const char* t) { return sm_n_putfield("list[[3]]", t); }},
        {"sm_n_putfield #5", [](const char* t) { return sm_n_putfield("#5", t); }},
        {"sm_e_putfield", [](const char* t) { return sm_e_putfield("list", 3, t); }},
        {"sm_i_putfield", [](const char* t) { return sm_i_putfield("list", 3, t); }},
        {"sm_i_putfield by number", [](const char* t) { return sm_i_putfield("#3", 3, t); }},
    };
    struct GetCase {
        const char* what;
        std::function<std::string()> get;
    };
    // Results are turned into text so that one comparison serves strings, integers and doubles
    // alike. A string getter that fails yields "?", which cannot equal the digits that were put.
    const GetCase gets[] = {
        {"sm_getfield", [] { char b[256]; return sm_getfield(b, 5) < 0 ? std::string("?") : std::string(b); }},
        {"sm_o_getfield", [] { char b[256]; return sm_o_getfield(b, 3, 3) < 0 ? std::string("?") : std::string(b); }},
        {"sm_n_getfield", [] { char b[256]; return sm_n_getfield(b, "list[3]") < 0 ? std::string("?") : std::string(b); }},
        {"sm_e_getfield", [] { char b[256]; return sm_e_getfield(b, "list", 3) < 0 ? std::string("?") : std::string(b); }},
        {"sm_i_getfield", [] { char b[256]; return sm_i_getfield(b, "list", 3) < 0 ? std::string("?") : std::string(b); }},
        {"sm_fptr", [] { return std::string(sm_fptr(5)); }},
        {"sm_o_fptr", [] { return std::string(sm_o_fptr(3, 3)); }},
        {"sm_n_fptr", [] { return std::string(sm_n_fptr("list[3]")); }},
        {"sm_e_fptr", [] { return std::string(sm_e_fptr("list", 3)); }},
        {"sm_i_fptr", [] { return std::string(sm_i_fptr("list", 3)); }},
        {"sm_intval", [] { return std::to_string(sm_intval(5)); }},
        {"sm_o_intval", [] { return std::to_string(sm_o_intval(3, 3)); }},
        {"sm_n_intval", [] { return std::to_string(sm_n_intval("list[3]")); }},
        {"sm_e_intval", [] { return std::to_string(sm_e_intval("list", 3)); }},
        {"sm_i_intval", [] { return std::to_string(sm_i_intval("list", 3)); }},
        {"sm_lngval", [] { return std::to_string(sm_lngval(5)); }},
        {"sm_i_lngval", [] { return std::to_string(sm_i_lngval("list", 3)); }},
        {"sm_dblval", [] { return std::to_string(static_cast<int>(sm_dblval(5))); }},
        {"sm_i_dblval", [] { return std::to_string(static_cast<int>(sm_i_dblval("list", 3))); }},
    };
    // Raised before each put, so the nine putters write 101 to 109. A putter that stored nothing
    // would leave its predecessor's number behind and be noticed.
    int value = 100;
    for (const PutCase& p : puts) {
        SCOPED_TRACE(p.what);
        std::string text = std::to_string(++value);
        ASSERT_EQ(p.put(text.c_str()), 0);
        EXPECT_EQ(raw(5), text + " ");
        // The neighbours are not reset between rounds, so a put that strayed into another element
        // of the list would show up here.
        for (int other : {3, 4, 6, 7}) EXPECT_EQ(raw(other), "    ");
        for (const GetCase& g : gets) {
            SCOPED_TRACE(g.what);
            EXPECT_EQ(g.get(), text);
        }
    }
    // The integer putters reach the same slot.
    const std::function<int()> int_puts[] = {
        [] { return sm_itofield(5, 7); },          [] { return sm_o_itofield(3, 3, 7); },
        [] { return sm_n_itofield("list[3]", 7); }, [] { return sm_e_itofield("list", 3, 7); },
        [] { return sm_i_itofield("list", 3, 7); }, [] { return sm_ltofield(5, 7L); },
        [] { return sm_o_ltofield(3, 3, 7L); },     [] { return sm_n_ltofield("list[3]", 7L); },
        [] { return sm_e_ltofield("list", 3, 7L); }, [] { return sm_i_ltofield("list", 3, 7L); },
    };
    for (const auto& put : int_puts) {
        // Overwrites the 7 left by the previous round; without this an integer putter that did
        // nothing would still pass.
        ASSERT_EQ(sm_putfield(5, "x"), 0);
        ASSERT_EQ(put(), 0);
        EXPECT_EQ(raw(5), "7   ");
    }
}

TEST_F(FieldAccess, JustificationAndFilling) {
    struct Case {
        const char* what;
        const char* field;
        const char* text;
        const char* stored;
        const char* read;
    };
    // "stored" is the padded field and "read" is what a getter returns. Centring "ab" in 5 columns
    // leaves 3 blanks, 1 before and 2 after, so the odd one goes to the right. Right-justifying
    // "ab " counts its own blank as text: 2 blanks are added in front, and the read drops only
    // those. The check box has 6 - 4 = 2 columns for text, so "yes" is cut to "ye", yet the
    // element is still filled to 6.
    const Case cases[] = {
        {"left", "name", "ab", "ab        ", "ab"},
        {"left keeps leading blanks", "name", "  ab", "  ab      ", "  ab"},
        {"cut at the length", "name", "abcdefghijklmn", "abcdefghij", "abcdefghij"},
        {"right-justified", "amount", "ab", "   ab", "ab"},
        {"right-justified keeps trailing blanks", "amount", "ab ", "  ab ", "ab "},
        {"centred", "button", "ab", " ab  ", "ab"},
        {"centred strips blanks first", "button", "   ab ", " ab  ", "ab"},
        {"centred, odd room", "button", "abc", " abc ", "abc"},
        {"check box text is 4 columns shorter", "box", "yes", "ye    ", "ye"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_n_putfield(c.field, c.text), 0);
        int n = sm_n_fldno(c.field);
        EXPECT_EQ(raw(n), c.stored);
        char buffer[256];
        // A successful read returns the length of the text after the padding is stripped.
        EXPECT_EQ(sm_n_getfield(buffer, c.field), static_cast<int>(std::strlen(c.read)));
        EXPECT_STREQ(buffer, c.read);
    }
}

TEST_F(FieldAccess, AChangedValueSetsMdtClearsValidedAndTellsTheHooks) {
    ElementRecord* e = scr_element_of(scr_current(), 1);
    // Set by hand so that its disappearance after the put can be seen.
    e->edit |= EDIT_VALIDED;
    ASSERT_EQ(sm_putfield(1, "new"), 0);
    EXPECT_TRUE(edit_byte(1) & EDIT_MDT);
    EXPECT_FALSE(edit_byte(1) & EDIT_VALIDED);
    // Must stop the test on failure, since the next line indexes the first entry.
    ASSERT_EQ(calls_.tm.size(), 1u);
    EXPECT_EQ(calls_.tm[0], (std::vector<long>{TM_REQ_VALUE_CHANGE, 10, 1, 1}));
    EXPECT_EQ(calls_.control, (std::vector<int>{CTL_FIELD_UPDATE}));
    // The repaint request is left at two levels, on the element and on its screen.
    EXPECT_TRUE(e->state & STATE_REPAINT);
    EXPECT_TRUE(scr_current()->flags & SCR_REPAINT_ELEMENTS);
}

TEST_F(FieldAccess, AnEqualValueChangesNothing) {
    ASSERT_EQ(sm_putfield(1, "same"), 0);
    ElementRecord* e = scr_element_of(scr_current(), 1);
    // The first put was a real change and set MDT. The flags are now turned to the opposite of
    // what a change leaves, and the records emptied, so any trace of the second put would show.
    e->edit &= static_cast<uint8_t>(~EDIT_MDT);
    e->edit |= EDIT_VALIDED;
    calls_.tm.clear();
    calls_.control.clear();
    ASSERT_EQ(sm_putfield(1, "same"), 0);
    EXPECT_FALSE(edit_byte(1) & EDIT_MDT);
    EXPECT_TRUE(edit_byte(1) & EDIT_VALIDED);
    EXPECT_TRUE(calls_.tm.empty());
    EXPECT_TRUE(calls_.control.empty());
}

TEST_F(FieldAccess, NoModifiedMarkWhileTheScreenIsBeingOpened) {
    scr_current()->flags |= SCR_OPENING;
    ASSERT_EQ(sm_putfield(1, "opening"), 0);
    EXPECT_FALSE(edit_byte(1) & EDIT_MDT);
    EXPECT_EQ(raw(1), "opening   ");
    // Takes the flag off again before the fixture disposes of the screen.
    scr_current()->flags &= ~SCR_OPENING;
}

TEST_F(FieldAccess, ItemsThatDoNotResolveGiveTheFamilyCodes) {
    struct Case {
        const char* what;
        std::function<int()> put;
        std::function<int()> get;
        std::function<const char*()> fptr;
    };
    // The limits are tested one step outside: the form has 12 elements, so 13 is the first bad
    // number, and "list" has 5, so 6 is the first bad occurrence. A subscript in the name and a
    // separate occurrence exclude each other, even though 2 and 3 would both be valid alone.
    const Case cases[] = {
        {"field number 0", [] { return sm_putfield(0, "x"); }, [] { char b[256]; return sm_getfield(b, 0); },
         [] { return sm_fptr(0); }},
        {"field number above the element count", [] { return sm_putfield(13, "x"); },
         [] { char b[256]; return sm_getfield(b, 13); }, [] { return sm_fptr(13); }},
        {"negative field number", [] { return sm_putfield(-4, "x"); }, [] { char b[256]; return sm_getfield(b, -4); },
         [] { return sm_fptr(-4); }},
        {"occurrence above the array", [] { return sm_o_putfield(3, 6, "x"); },
         [] { char b[256]; return sm_o_getfield(b, 3, 6); }, [] { return sm_o_fptr(3, 6); }},
        {"negative occurrence", [] { return sm_o_putfield(3, -1, "x"); },
         [] { char b[256]; return sm_o_getfield(b, 3, -1); }, [] { return sm_o_fptr(3, -1); }},
        {"element above the field", [] { return sm_e_putfield("list", 6, "x"); },
         [] { char b[256]; return sm_e_getfield(b, "list", 6); }, [] { return sm_e_fptr("list", 6); }},
        {"occurrence of a named single field", [] { return sm_i_putfield("name", 2, "x"); },
         [] { char b[256]; return sm_i_getfield(b, "name", 2); }, [] { return sm_i_fptr("name", 2); }},
        {"unknown name", [] { return sm_n_putfield("nosuch", "x"); },
         [] { char b[256]; return sm_n_getfield(b, "nosuch"); }, [] { return sm_n_fptr("nosuch"); }},
        {"null name", [] { return sm_n_putfield(nullptr, "x"); }, [] { char b[256]; return sm_n_getfield(b, nullptr); },
         [] { return sm_n_fptr(nullptr); }},
        {"subscript and occurrence together", [] { return sm_i_putfield("list[2]", 3, "x"); },
         [] { char b[256]; return sm_i_getfield(b, "list[2]", 3); }, [] { return sm_i_fptr("list[2]", 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.put(), -1);
        EXPECT_EQ(c.get(), -1);
        EXPECT_EQ(c.fptr(), nullptr);
    }
    // Numeric reads have no separate failure code: they give 0, which a caller cannot tell from a
    // stored zero.
    EXPECT_EQ(sm_intval(13), 0);
    EXPECT_EQ(sm_o_lngval(3, 6), 0);
    EXPECT_EQ(sm_n_dblval("nosuch"), 0.0);
    EXPECT_TRUE(calls_.tm.empty());
}

TEST_F(FieldAccess, NoScreenMeansNothingResolves) {
    StackedScreens none;
    WindowStack& stack = scr_window_stack();
    ScreenRecord* saved = stack.current;
    // The fixture has a form on the stack, so the current pointer is cleared by hand. The checks
    // up to the restore are EXPECT, not ASSERT, because an early return would leave the stack
    // without a current screen for teardown.
    stack.current = nullptr;
    EXPECT_EQ(sm_putfield(1, "x"), -1);
    EXPECT_EQ(sm_n_putfield("name", "x"), -1);
    stack.current = saved;
}

TEST_F(FieldAccess, AnEmptyPutStoresTheNullTextOrTheCurrentDate) {
    ASSERT_EQ(sm_n_putfield("dashes", "ab"), 0);
    // The null text "-" is repeated over the 5 columns, replacing the "ab" put just before.
    ASSERT_EQ(sm_n_putfield("dashes", ""), 0);
    EXPECT_EQ(raw(9), "-----");
    ASSERT_EQ(sm_n_putfield("name", "abc"), 0);
    // A null pointer counts as empty text. This field has no null text, so it becomes blank.
    ASSERT_EQ(sm_n_putfield("name", nullptr), 0);
    EXPECT_EQ(raw(1), std::string(10, ' '));

    ASSERT_EQ(sm_n_putfield("stamp", ""), 0);
    std::string stamp = raw(10);
    // The date differs from run to run, so only its layout is checked: a four-digit year puts the
    // hyphens at offsets 4 and 7.
    ASSERT_GE(stamp.size(), 10u);
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[7], '-');
    // Unlike an ordinary changed value, which clears VALIDED, the date filled in by the runtime
    // leaves it set, together with MDT.
    EXPECT_TRUE(edit_byte(10) & EDIT_VALIDED);
    EXPECT_TRUE(edit_byte(10) & EDIT_MDT);
}

TEST_F(FieldAccess, IntegerReadsTakeEveryDigit) {
    struct Case {
        const char* text;
        long want;
    };
    // Characters that are not digits are skipped and do not end the number, so "-12abc3" gives
    // -123. A minus sign counts even after the first digit, so "1-2" gives -12. Text without
    // digits gives 0.
    const Case cases[] = {{"-12abc3", -123}, {"1-2", -12}, {"1,234", 1234}, {"", 0}, {"abc", 0}, {"  42", 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(sm_n_putfield("name", c.text), 0);
        EXPECT_EQ(sm_n_intval("name"), c.want);
        EXPECT_EQ(sm_n_lngval("name"), c.want);
    }
}

TEST_F(FieldAccess, LongsBecomeDecimalText) {
    struct Case {
        long value;
        const char* text;
    };
    // LONG_MIN has no literal text here because its digits depend on the width of long. It is the
    // edge case for the conversion, since its negation does not fit in a long.
    const Case cases[] = {{0, "0"}, {-7, "-7"}, {2147483647L, "2147483647"}, {LONG_MIN, nullptr}};
    for (const Case& c : cases) {
        // The longest 64-bit value takes 20 characters with its sign, plus the terminator.
        char buffer[24];
        std::string want = c.text != nullptr ? c.text : std::to_string(LONG_MIN);
        EXPECT_STREQ(fld_long_text(c.value, buffer), want.c_str());
    }
    ASSERT_EQ(sm_n_ltofield("name", -98765L), 0);
    EXPECT_EQ(raw(1), "-98765    ");
}

TEST_F(FieldAccess, DoublesDropTheAmountLayout) {
    // The comma is dropped before conversion, so "1,234.50" reads as 1234.5.
    ASSERT_EQ(sm_n_putfield("money", "1,234.50"), 0);
    EXPECT_DOUBLE_EQ(sm_n_dblval("money"), 1234.5);
    ASSERT_EQ(sm_n_putfield("name", "-2.25"), 0);
    EXPECT_DOUBLE_EQ(sm_dblval(1), -2.25);
}

TEST_F(FieldAccess, FptrResultsLastTenTemporaryBuffers) {
    ASSERT_EQ(sm_putfield(1, "kept"), 0);
    char* text = sm_fptr(1);
    // The result of sm_fptr sits in one buffer of a rotating set. Taking FLD_TMP_BUFFERS - 1 more
    // leaves it intact; the next one comes round to the same buffer and the old text is gone, so
    // callers who need it longer must copy it.
    for (int i = 0; i < FLD_TMP_BUFFERS - 1; ++i) fld_tmp_buffer();
    EXPECT_STREQ(text, "kept");
    fld_tmp_buffer();
    EXPECT_STRNE(text, "kept");
}

TEST(FieldAccessCopy, CopyArrayCopiesTheUsedOccurrencesAndClearsTheRest) {
    StackedScreens stack;
    // Six of the ten targets are filled, more than the three sources, so occurrences 4 to 6 hold
    // old text that the copy has to clear, while 7 to 10 start out empty.
    stack.push(ScreenBuilder("copy").field("source", 1, 1, 4).array(3).field("target", 1, 10, 4).array(10).build());
    // Fields 1-3 source, 4-13 target.
    for (int k = 1; k <= 6; ++k) ASSERT_EQ(sm_i_putfield("target", k, std::string("t").append(std::to_string(k)).c_str()), 0);
    ASSERT_EQ(sm_i_putfield("source", 1, "a"), 0);
    ASSERT_EQ(sm_i_putfield("source", 2, "b"), 0);
    ASSERT_EQ(sm_i_putfield("source", 3, "c"), 0);
    ASSERT_EQ(sm_n_copyarray("target", "source"), 0);
    const char* want[] = {"a", "b", "c", "", "", "", "", "", "", ""};
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        char buffer[256];
        // An empty occurrence reads successfully with length 0, so only a negative result is a
        // failure.
        ASSERT_GE(sm_i_getfield(buffer, "target", k), 0);
        EXPECT_STREQ(buffer, want[k - 1]);
    }
    // Field 4 is the first target element, so it is the unknown source, by number here and by name
    // below, that makes the copy fail.
    EXPECT_EQ(sm_copyarray(4, 99), -1);
    EXPECT_EQ(sm_n_copyarray("target", "nosuch"), -1);
}

TEST(FieldAccessTrim, AReadDropsExactlyTheTrailingBlanksWhereverTheLastCharacterFalls) {
    // A 40-character field: the last character that is not a blank at every
    // place from none to the last, with blanks inside the text and at its
    // start, in a plain field and in an occurrence of a scrolling array.
    StackedScreens screens;
    screens.push(ScreenBuilder("trim", 6, 80)
                     .field("wide", 1, 1, 40)
                     .field("rows", 2, 1, 40)
                     .array(1)
                     .scrolling(5)
                     .build());
    // Longer than the 40 columns of the field, so substr() can supply each tested length in full.
    const std::string pattern = " a b  c   d    e     f      g       h         ";
    for (const char* name : {"wide", "rows"}) {
        for (size_t last = 0; last <= 40; ++last) {
            std::string text = pattern.substr(0, last);
            // Makes the last character non-blank wherever the cut falls: length 5 cuts " a b " and
            // turns it into " a bz", so the read must drop the 35 padding blanks and keep those
            // inside. Length 0 is left out because back() needs a non-empty string.
            if (last > 0) text.back() = 'z';
            SCOPED_TRACE(std::string(name) + " " + std::to_string(last));
            // "rows" has a single element for five occurrences, so occurrence 3 tests a value that
            // has no element of its own on the screen.
            const int occurrence = name[0] == 'w' ? 1 : 3;
            ASSERT_EQ(sm_i_putfield(name, occurrence, text.c_str()), 0);
            char buffer[256];
            EXPECT_EQ(sm_i_getfield(buffer, name, occurrence), static_cast<int>(text.size()));
            EXPECT_EQ(std::string(buffer), text);
        }
    }
}
