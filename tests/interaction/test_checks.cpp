// Character and value checks: whether a typed character may enter a field
// under each character edit, regular-expression mask and edit-mask class;
// check digits by modulus 10 and 11; ranges under the comparisons of each
// character edit; the regular-expression check with its messages; table
// look-up through a look-up screen and the item search it runs; and the
// wildcard match of file names. Messages are read off the error output.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/regex.h"
#include "interaction/checks.h"
#include "interaction/editmask.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/memform.h"
#include "sm_checks.h"
#include "sm_window.h"
#include "test_input_support.h"

namespace input_test {
namespace {

// Runs the checkers over tables of cases and compares the return value, the text captured from
// stderr and, for several checks, where the cursor ends up. Small helpers first turn patterns,
// edit masks and amount layouts into the bytes that the checks work on. Tests on a screen address
// fields by number: numbers start at 1 in build order, and an array element or a tab card takes
// one too. The character check takes its field and position from the cursor, so a case puts its
// text and moves the cursor before the call. The look-up tests register their screens by name in
// memory first.
std::string program_of(const char* pattern) {
    uint8_t program[RX_PROGRAM_MAX];
    int length = 0;
    EXPECT_EQ(rx_compile(pattern, program, &length, nullptr), RX_OK) << pattern;
    return std::string(reinterpret_cast<const char*>(program), static_cast<size_t>(length));
}

// Turns a compiled program into the form attr_bytes takes, byte for byte and without adding a
// terminator.
std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Compiles an edit mask into the text stored as a field's mask attribute. In the source mask a
// backslash marks a character class, while a plain character such as the dash in \9-\9 stands for
// itself.
std::string pairs_of(const char* mask) {
    char pairs[64];
    EXPECT_GE(mask_compile(pairs, mask), 0);
    return pairs;
}

// An amount edit with a decimal character and a thousands separator.
std::vector<uint8_t> amount_edit(char decimal, char separator) {
    // Starting from zeros leaves the currency, placement and fill bytes unset, so a caller that
    // needs them writes them afterwards, as AmountCharTest does. A separator of 0 likewise means
    // the layout has no grouping character.
    std::vector<uint8_t> edit(AMT_EDIT_SIZE, 0);
    edit[AMT_DECIMAL] = static_cast<uint8_t>(decimal);
    edit[AMT_SEPARATOR] = static_cast<uint8_t>(separator);
    return edit;
}

// Captures what a call shows on the error output.
template <typename F>
std::string messages_of(F call) {
    ::testing::internal::CaptureStderr();
    // Google Test allows one stderr capture at a time, so the call must not use messages_of
    // itself. A fatal assertion inside a lambda would leave only that lambda, which is why results
    // are carried out through captured variables and checked by the caller.
    call();
    return ::testing::internal::GetCapturedStderr();
}

// ---- Check digits -----------------------------------------------------------------------

TEST(CheckDigit, Algorithms) {
    struct Case {
        const char* what;
        const char* text;
        int modulus;
        int minimum;
        int want;  // 0 valid, 1 too few digits, 2 wrong
    };
    // Modulus 10 doubles every second digit from the right: 18 gives 8 + 2 = 10 and passes, 17
    // gives 9 and fails. Modulus 11 weights the digits from the right by 1 to 7 and then from 2
    // again: 1234560 gives 0 + 12 + 15 + 16 + 15 + 12 + 7 = 77, a multiple of 11. For 91234564 the
    // eighth digit adds 9 * 2 to 4 + 77, which makes 99; with 8 in its place the sum is 97 and the
    // check fails.
    const Case cases[] = {
        {"modulus 10: 18 passes", "18", 10, 0, 0},
        {"modulus 10: 17 fails", "17", 10, 0, 2},
        {"modulus 10: too few digits", "18", 10, 3, 1},
        {"modulus 10: a long number", "79927398713", 10, 0, 0},
        {"modulus 10: its last digit changed", "79927398710", 10, 0, 2},
        {"modulus 10: separators are skipped", "7992-7398-713", 10, 11, 0},
        {"modulus 10: a zero counts as a digit", "0", 10, 1, 0},
        {"modulus 11: weights 1 to 7", "1234560", 11, 0, 0},
        {"modulus 11: wrong", "1234561", 11, 0, 2},
        {"modulus 11: weights start again at 2", "91234564", 11, 0, 0},
        {"modulus 11: the eighth digit matters", "81234564", 11, 0, 2},
        {"other moduli always pass", "123", 7, 9, 0},
        {"no digits at all", "abc", 10, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chk_ckdigit_text(c.text, c.modulus, c.minimum), c.want);
        // With a text given and field 0 no screen is needed. The public call folds both failures,
        // too few digits and a wrong digit, into -1, so only chk_ckdigit_text tells them apart by
        // its result.
        EXPECT_EQ(sm_ckdigit(0, c.text, 0, c.modulus, c.minimum), c.want == 0 ? 0 : -1);
    }
    // With neither a text nor a field there is nothing to check, which is reported as -2 and not
    // as a failed check.
    EXPECT_EQ(sm_ckdigit(0, nullptr, 0, 10, 0), -2);
}

class CheckDigitField : public InputTest {};

TEST_F(CheckDigitField, ReadsTheFieldAndReports) {
    ScreenBuilder b("ckdigit", 24, 80);
    b.field("first", 1, 1, 4).field("account", 2, 1, 6).array(2);
    push(b);
    // The account array starts at number 2, so its second occurrence is number 3. The calls below
    // name the same place as field 2, occurrence 2.
    ASSERT_EQ(sm_putfield(3, "17"), 0);
    // Starting on another field makes the cursor's move to the failing occurrence visible.
    ASSERT_EQ(sm_gofield(1), 0);
    // The text of the occurrence is read when none is given.
    EXPECT_EQ(messages_of([] { EXPECT_EQ(sm_ckdigit(2, nullptr, 2, 10, 0), -1); }), shown(SM_CKDIGIT));
    EXPECT_EQ(current_field(), 3);  // the cursor went to the occurrence
    ASSERT_EQ(sm_putfield(3, "18"), 0);
    // 18 passes modulus 10 but has two digits where three are asked for. Both failures return -1,
    // so the message is what shows that the digit count was the reason.
    EXPECT_EQ(messages_of([] { EXPECT_EQ(sm_ckdigit(2, nullptr, 2, 10, 3), -1); }), shown(SM_TOO_FEW_DIGITS));
    EXPECT_EQ(messages_of([] { EXPECT_EQ(sm_ckdigit(2, nullptr, 2, 10, 2), 0); }), "");
    // A field number that is not on the screen gives -2, the same result as having no text and no
    // field.
    EXPECT_EQ(sm_ckdigit(99, nullptr, 0, 10, 0), -2);
}

// ---- Character validation ----------------------------------------------------------------

//   1 digits (5)  2 yes/no (1)  3 letters (5)  4 numeric (8)  5 letters and digits (5)
//   6 pattern [A-Z][0-9]{3} (6)  7 mask 9AX* (4)  8 mask 9-9 (3)  9 upper case (4)
//   10 numeric with the amount edit's decimal comma (8)  11 digits, right-justified (5)
class CharCheckTest : public InputTest {
protected:
    // The base set-up has to run before a screen can be pushed. The fields are built in the order
    // of the numbers listed above the class, and the case tables depend on that order, so a new
    // field belongs at the end.
    void SetUp() override {
        InputTest::SetUp();
        ScreenBuilder b("chars", 24, 80);
        b.field("digits", 1, 1, 5).edit(EDIT_N_DIGIT)
            .field("answer", 2, 1, 1).edit(EDIT_N_YES_NO)
            .field("letters", 3, 1, 5).edit(EDIT_N_ALPHA)
            .field("number", 4, 1, 8).edit(EDIT_N_NUMERIC)
            .field("code", 5, 1, 5).edit(EDIT_N_ALPHNUM)
            .field("pattern", 6, 1, 6).edit(EDIT_N_FCMASK).attr_bytes(ATTR_CCMASK, bytes_of(program_of("[A-Z][0-9]\\{3\\}")))
            .field("classes", 7, 1, 4).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, pairs_of("\\9\\A\\X\\*"))
            .field("dashed", 8, 1, 3).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, pairs_of("\\9-\\9"))
            .field("upper", 9, 1, 4).input(INPUT_UPPER)
            .field("comma", 10, 1, 8).edit(EDIT_N_NUMERIC).attr_bytes(ATTR_CURRED, amount_edit(',', 0))
            .field("right", 11, 1, 5).edit(EDIT_N_DIGIT).protect(PROT_RTJUST);
        push(b);
        // Refusals are to show their message; BeepOptionShowsNoMessage switches the same option to
        // the silent form.
        opt_set_direct(CHAR_VAL_OPT, CHAR_MSG);
    }
};

TEST_F(CharCheckTest, EachEditAndClass) {
    struct Case {
        const char* what;
        int field;
        const char* text;
        int column;
        int c;
        int want;       // the character returned, 0 refused
        int message;    // shown when refused
    };
    // Columns count from 0. With the text 1 and the cursor at column 2, column 1 stays blank in
    // front of the new digit, so it is refused. In the right-justified field of 5, column 4 is the
    // last cell and is taken, while at column 2 blanks would remain to the right. The returned
    // character can differ from the typed one: a blank in the yes/no field comes back as n, and a
    // lower-case a in the upper-case field as A.
    const Case cases[] = {
        {"a digit", 1, "", 0, '5', '5', 0},
        {"a letter in digits", 1, "", 0, 'a', 0, SM_DIG_ERR},
        {"a blank before the position", 1, "1", 2, '5', 0, SM_POSN_ERR},
        {"over punctuation in digits", 1, "12/3", 2, '5', 0, SM_POSN_ERR},
        {"right-justified: blanks before are fine", 11, "", 4, '7', '7', 0},
        {"right-justified: no blank from the position on", 11, "", 2, '7', 0, SM_POSN_ERR},
        {"yes", 2, "", 0, 'y', 'y', 0},
        {"no in upper case", 2, "", 0, 'N', 'N', 0},
        {"a blank is no", 2, "", 0, ' ', 'n', 0},
        {"neither yes nor no", 2, "", 0, 'q', 0, SM_YN_ERR},
        {"a letter", 3, "", 0, 'x', 'x', 0},
        {"a blank among letters", 3, "ab", 2, ' ', ' ', 0},
        {"a digit among letters", 3, "", 0, '3', 0, SM_LET_ERR},
        {"a sign", 4, "", 0, '-', '-', 0},
        {"a decimal point", 4, "12", 2, '.', '.', 0},
        {"a letter in a number", 4, "12", 2, 'a', 0, SM_NUM_ERR},
        {"a second decimal point", 4, "1.5", 3, '.', 0, SM_POSN_ERR},
        {"a sign after digits", 4, "12", 1, '-', 0, SM_POSN_ERR},
        {"the amount edit's decimal character", 10, "12", 2, ',', ',', 0},
        {"the locale's point under a comma edit", 10, "12", 2, '.', 0, SM_NUM_ERR},
        {"a digit in a code", 5, "", 0, '7', '7', 0},
        {"punctuation in a code", 5, "", 0, '%', 0, SM_ANUM_ERR},
        {"the pattern's start", 6, "", 0, 'B', 'B', 0},
        {"the pattern's digits", 6, "B12", 3, '3', '3', 0},
        {"a digit where the pattern wants a letter", 6, "", 0, '1', 0, SM_REXP_ERR},
        {"past the pattern's end", 6, "B123", 4, '4', 0, SM_REXP_ERR},
        {"class 9 takes a digit", 7, "", 0, '5', '5', 0},
        {"class 9 refuses a letter", 7, "", 0, 'a', 0, SM_DIG_ERR},
        {"class A takes a digit", 7, "", 1, '5', '5', 0},
        {"class X refuses a digit", 7, "", 2, '5', 0, SM_LET_ERR},
        {"class * takes anything", 7, "", 3, '%', '%', 0},
        {"a mask literal", 8, "1-", 1, '5', 0, SM_POSN_ERR},
        {"upper case", 9, "", 0, 'a', 'A', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(c.field, c.text), 0);
        // chk_char_validate gets no field or position as an argument, so this move decides which
        // edit is applied and at which place in the text.
        ASSERT_EQ(sm_off_gofield(c.field, c.column), 0);
        // The start value -1 is neither a refusal nor one of the expected characters, so a call
        // that gave no result cannot pass.
        int got = -1;
        const std::string shown_now = messages_of([&] { got = chk_char_validate(c.c, 0); });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(shown_now, c.message != 0 ? shown(c.message) : "");
    }
}

TEST_F(CharCheckTest, BeepOptionShowsNoMessage) {
    opt_set_direct(CHAR_VAL_OPT, CHAR_BEEP);
    ASSERT_EQ(sm_gofield(1), 0);
    // The letter is still refused with 0; the option changes only what the user is shown.
    EXPECT_EQ(messages_of([] { EXPECT_EQ(chk_char_validate('a', 0), 0); }), "");
}

TEST_F(CharCheckTest, InsertModeAndSelectedContents) {
    // The number is read as it would be after typing: in overtype the
    // character replaces the one at the cursor, in insert mode it goes before it.
    struct Case {
        const char* what;
        const char* text;
        int column;
        bool insert;
        int c;
        int want;
    };
    // Each result can be read off the text as it would become. Over 12, a point at column 1 gives
    // 1. and a sign at column 0 gives -2, both fine. Over 1.5, a point at column 0 gives ..5 and
    // is refused, and at column 1 it replaces itself. Inserted at column 1 it gives 1..5, which is
    // refused, while an inserted sign at column 0 gives -1.5.
    const Case cases[] = {
        {"overtype: a point after a digit", "12", 1, false, '.', '.'},
        {"overtype: a sign over the first digit", "12", 0, false, '-', '-'},
        {"overtype: a point over the first digit", "1.5", 0, false, '.', 0},
        {"overtype: the point over itself", "1.5", 1, false, '.', '.'},
        {"insert: a second point before the first", "1.5", 1, true, '.', 0},
        {"insert: a sign before the number", "1.5", 0, true, '-', '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(4, c.text), 0);
        ASSERT_EQ(sm_off_gofield(4, c.column), 0);
        // Insert mode can only be flipped here, not set, so the second toggle below must undo this
        // one or the later cases would run in the wrong mode. The fatal assertions stand before
        // this line so that none can leave the loop between the two toggles.
        if (c.insert) key_insert_toggle();
        EXPECT_EQ(messages_of([&] { EXPECT_EQ(chk_char_validate(c.c, 0), c.want); }),
                  c.want != 0 ? "" : shown(SM_POSN_ERR));
        if (c.insert) key_insert_toggle();
    }
    // Contents selected on entry are checked as replaced: a point after a
    // number that has one is refused, into emptied contents it is taken.
    ASSERT_EQ(sm_putfield(4, "1.5"), 0);
    // Column 3 is just past the text, so a typed point would give 1.5. with two points in it.
    ASSERT_EQ(sm_off_gofield(4, 3), 0);
    EXPECT_EQ(messages_of([] { EXPECT_EQ(chk_char_validate('.', 0), 0); }), shown(SM_POSN_ERR));
    // The text and the cursor are unchanged; only the second argument differs. It makes the check
    // ignore the old contents, so the point stands alone and is accepted.
    EXPECT_EQ(chk_char_validate('.', 1), '.');
}

TEST_F(CharCheckTest, MovingRightThroughAPattern) {
    // RARR on a pattern field: the text as it stands, a blank where the cursor
    // goes past its end.
    ASSERT_EQ(sm_putfield(6, "B1"), 0);
    ASSERT_EQ(sm_off_gofield(6, 1), 0);
    // An accepted cursor key comes back as itself, like an accepted character.
    EXPECT_EQ(chk_char_validate(RARR, 0), RARR);
    // Column 2 is the first one past the text B1. The pattern wants its second digit there, and
    // the blank does not fit.
    ASSERT_EQ(sm_off_gofield(6, 2), 0);
    EXPECT_EQ(messages_of([] { EXPECT_EQ(chk_char_validate(RARR, 0), 0); }), shown(SM_REXP_ERR));
}

// A number typed into a field with an amount layout must still read as a
// number of that layout: fill around it, the currency before (or after) it,
// a sign, digits with the grouping character and one decimal part.
class AmountCharTest : public InputTest {};

TEST_F(AmountCharTest, NumericTextUnderAnAmountLayout) {
    // This layout swaps the usual roles: the comma is the decimal character and the point groups
    // digits, so $1.234,5 is one number. Mixing the two arguments up would turn the expected
    // results around.
    std::vector<uint8_t> before = amount_edit(',', '.');
    before[AMT_PLACEMENT] = 'l';
    before[AMT_CURRENCY] = '$';
    before[AMT_FILL] = '*';
    std::vector<uint8_t> after = amount_edit('.', 0);
    after[AMT_PLACEMENT] = 'r';
    // Copies the three letters without a terminator; the bytes after them are still 0 from
    // amount_edit.
    std::memcpy(&after[AMT_CURRENCY], "EUR", 3);
    ScreenBuilder b("amounts", 24, 80);
    b.field("before", 1, 1, 10).edit(EDIT_N_NUMERIC).attr_bytes(ATTR_CURRED, before)
        .field("after", 2, 1, 10).edit(EDIT_N_NUMERIC).attr_bytes(ATTR_CURRED, after);
    push(b);
    opt_set_direct(CHAR_VAL_OPT, CHAR_MSG);
    struct Case {
        const char* what;
        int field;
        const char* text;
        int column;
        int c;
        int want;  // the character returned, 0 refused with SM_POSN_ERR
    };
    // The text is judged as it would read after typing. Adding 5 to $1.234 gives $1.2345, which is
    // taken, so the length of a digit group is not enforced. Adding 3 to 1$2 gives 1$23, refused
    // because a digit stands before a currency that has to come first. In the second layout the
    // currency ends the number: 3 typed over the first digit gives 32EUR and is fine, but after
    // the currency it gives 12EUR3 and is refused.
    const Case cases[] = {
        {"a digit after the currency and a group", 1, "$1.234", 6, '5', '5'},
        {"the decimal character after a group", 1, "$1.234", 6, ',', ','},
        {"a sign after the currency", 1, "$-12", 4, '3', '3'},
        {"fill before the currency", 1, "**$12", 5, '3', '3'},
        {"a digit before the currency", 1, "1$2", 3, '3', 0},
        {"a second decimal part", 1, "$1,2", 4, ',', 0},
        {"the grouping character after the decimal part", 1, "$1,2", 4, '5', '5'},
        {"the locale point is not this layout's decimal", 1, "$12", 3, '.', 0},
        {"a digit before the currency that follows", 2, "12EUR", 0, '3', '3'},
        {"a digit after the currency that follows", 2, "12EUR", 5, '3', 0},
        {"a sign between digits", 2, "12", 1, '-', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(c.field, c.text), 0);
        ASSERT_EQ(sm_off_gofield(c.field, c.column), 0);
        int got = -1;
        const std::string shown_now = messages_of([&] { got = chk_char_validate(c.c, 0); });
        EXPECT_EQ(got, c.want);
        if (c.want != 0) EXPECT_EQ(shown_now, "");
        else EXPECT_FALSE(shown_now.empty());
    }
}

// ---- Ranges ------------------------------------------------------------------------------

class RangeTest : public InputTest {};

TEST_F(RangeTest, LimitsByCharacterEdit) {
    ScreenBuilder b("ranges", 24, 80);
    // Low and high limits pair up in the order they are attached, and a pair may start with either
    // one. Field 4 thus has the ranges 1 to 5 and 10 to 15, the second given high first. In field
    // 5 the last low limit, 100, has no partner, so that range is open upwards. A value has to lie
    // in one of the ranges, not in all of them.
    b.field("number", 1, 1, 8).edit(EDIT_N_NUMERIC).attr(ATTR_RANGEL, "10").attr(ATTR_RANGEH, "20")
        .field("digits", 2, 1, 8).edit(EDIT_N_DIGIT).attr(ATTR_RANGEL, "100").attr(ATTR_RANGEH, "999")
        .field("text", 3, 1, 8).attr(ATTR_RANGEL, "b").attr(ATTR_RANGEH, "d")
        .field("two", 4, 1, 8).edit(EDIT_N_NUMERIC)
        .attr(ATTR_RANGEL, "1").attr(ATTR_RANGEH, "5").attr(ATTR_RANGEH, "15").attr(ATTR_RANGEL, "10")
        .field("open", 5, 1, 8).edit(EDIT_N_NUMERIC)
        .attr(ATTR_RANGEL, "1").attr(ATTR_RANGEH, "5").attr(ATTR_RANGEL, "100")
        .field("money", 6, 1, 10).attr_bytes(ATTR_CURRED, amount_edit('.', ','))
        .attr(ATTR_RANGEL, "1000").attr(ATTR_RANGEH, "2000")
        .field("free", 7, 1, 8);
    push(b);
    struct Case {
        const char* what;
        int field;
        const char* value;
        int want;
    };
    // Limits belong to the range: 010 and 20.00 count as 10 and 20 and pass, 20.01 does not. The
    // digit edit drops other characters, so 1-2-3 compares as 123, and a shorter digit sequence is
    // smaller, so 99 is below 100. Plain text compares by bytes: ba comes after b and before d.
    // Under an amount edit the grouping character is ignored and 1,500 is read as 1500.
    const Case cases[] = {
        {"below", 1, "9.5", -1},
        {"leading zeros", 1, "010", 0},
        {"trailing zeros of the fraction", 1, "20.00", 0},
        {"just above", 1, "20.01", -1},
        {"negative", 1, "-15", -1},
        {"digits: a shorter sequence is smaller", 2, "99", -1},
        {"digits: inside", 2, "1-2-3", 0},
        {"digits: a longer sequence is larger", 2, "1000", -1},
        {"text byte by byte", 3, "c", 0},
        {"text after the high limit", 3, "e", -1},
        {"text between by its first byte", 3, "ba", 0},
        {"first of two ranges", 4, "3", 0},
        {"between two ranges", 4, "7", -1},
        {"second range given high first", 4, "12", 0},
        {"a low limit alone at the end", 5, "150", 0},
        {"below the open limit", 5, "50", -1},
        {"an amount compares as a number", 6, "1,500", 0},
        {"an amount above", 6, "2,000.01", -1},
        {"no limits", 7, "anything", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int got = 1;
        // The value is passed in and need not be in the field; the field number supplies the
        // limits and the character edit.
        const std::string shown_now = messages_of([&] { got = chk_range(c.value, c.field, 0); });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(shown_now, c.want != 0 ? shown(SM_OUTRANGE) : "");
        if (c.want != 0) {
            EXPECT_EQ(current_field(), c.field);  // the cursor went to the field
        }
    }
}

// ---- Regular-expression check -----------------------------------------------------------

class PatternCheckTest : public InputTest {};

TEST_F(PatternCheckTest, KindsAndMessages) {
    ScreenBuilder b("patterns", 24, 80);
    b.field("left", 1, 1, 8).field("right", 2, 1, 8).protect(PROT_RTJUST);
    push(b);
    // The program must stay alive through the loop, because the pointer taken below points into
    // this string.
    const std::string program = program_of("ab[0-9]");
    const auto* bytes = reinterpret_cast<const uint8_t*>(program.data());
    const int length = static_cast<int>(program.size());
    struct Case {
        const char* what;
        int field;
        const char* text;
        int kind;
        int want;
        int message;
        int column;  // the cursor afterwards, -1 not checked
    };
    // The expected column is where the match breaks off. In abx that is the x at column 2; in ab
    // it is the missing third character, also column 2; in ab12 it is the first surplus character,
    // column 3. The right-justified field is 8 wide, so a text of 3 starts at column 5 and its x
    // stands at column 7. The typing kind accepts a text that is only a beginning, and refuses a
    // wrong one without any message.
    const Case cases[] = {
        {"matches", 1, "ab1", RX_CHECK_FIELD, 0, 0, -1},
        {"a character that does not fit", 1, "abx", RX_CHECK_FIELD, -1, SM_RX1, 2},
        {"too short", 1, "ab", RX_CHECK_FIELD, -1, SM_RX2, 2},
        {"too long", 1, "ab12", RX_CHECK_CHAR_MASK, -1, SM_RX3, 3},
        {"right-justified: counted from the right end", 2, "abx", RX_CHECK_FIELD, -1, SM_RX1, 7},
        {"typing: a short text may still grow", 1, "a", RX_CHECK_TYPING, 0, 0, -1},
        {"typing: a wrong character", 1, "x", RX_CHECK_TYPING, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Swaps 1 and 2, so the cursor begins away from the checked field and has to be moved
        // there by a failing check.
        ASSERT_EQ(sm_gofield(3 - c.field), 0);  // start on the other field
        int got = 1;
        const std::string shown_now =
            messages_of([&] { got = chk_regex(c.field, c.text, bytes, length, c.kind, 0); });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(shown_now, c.message != 0 ? shown(c.message) : "");
        if (c.column >= 0) {
            EXPECT_EQ(current_field(), c.field);
            EXPECT_EQ(cursor_column(), c.column);
        }
    }
}

// On a shifting field the failing position is brought into the shown part
// (a position past the field's end counts as its last).
TEST_F(PatternCheckTest, TheFailingPositionOfAShiftingFieldIsShifted) {
    ScreenBuilder b("shifting", 24, 80);
    // The field shows 5 characters of the 12 it can hold, so positions above 4 can only be reached
    // by shifting it.
    b.field("long", 1, 1, 5).shift(12, 1).field("other", 2, 1, 8);
    push(b);
    struct Case {
        const char* what;
        const char* pattern;
        const char* text;
        int want_position;
    };
    // The x in abcdefgx is at position 7, outside the 5 cells first shown. In the last case the
    // pattern wants a thirteenth character, which would be position 12; the field ends at 11, so
    // the cursor is expected there.
    const Case cases[] = {
        {"a character past the shown part", "abcdefg[0-9]", "abcdefgx", 7},
        {"a character inside the shown part", "ab[0-9]", "abx", 2},
        {"the text ends too early at the field's end", "abcdefghijkl[0-9]", "abcdefghijkl", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(2), 0);
        const std::string program = program_of(c.pattern);
        int got = 1;
        // The message is captured only to keep it off the test output; KindsAndMessages checks the
        // texts.
        messages_of([&] {
            got = chk_regex(1, c.text, reinterpret_cast<const uint8_t*>(program.data()),
                            static_cast<int>(program.size()), RX_CHECK_FIELD, 0);
        });
        EXPECT_EQ(got, -1);
        ASSERT_EQ(current_field(), 1);
        const int column = cursor_column();
        EXPECT_GE(column, 0);
        EXPECT_LT(column, 5);
        // The shift offset plus the cursor column gives the position in the whole text. For
        // position 7 an offset of 3 with column 4 would do, and so would 5 with 2; the test leaves
        // that choice open and asks only that the position be visible.
        EXPECT_EQ(fld_shift_offset(scr_current()->current_element->field) + column, c.want_position);
    }
}

// ---- Item search and table look-up --------------------------------------------------------

class ItemSearchTest : public InputTest {};

TEST_F(ItemSearchTest, SkipsHiddenAndTabProtectedItems) {
    ScreenBuilder b("items", 24, 80);
    // These fields have no names because the search goes by contents. They take numbers 1 to 5 and
    // the list elements 6 to 8, matching the order of the values below. Field 5 shows that a menu
    // field stays findable although it is tab-protected.
    b.field("", 1, 1, 8).field("", 2, 1, 8).field("", 3, 1, 8).hidden(1)
        .field("", 4, 1, 8).protect(PROT_TPROTECT)
        .field("", 5, 1, 8).protect(PROT_TPROTECT).input(INPUT_MENU)
        .field("list", 6, 1, 8).array(3);
    push(b);
    const char* values[] = {"red", "ABC", "black", "white", "grey", "one", "two", "three"};
    for (int n = 1; n <= 8; ++n) ASSERT_EQ(sm_putfield(n, values[n - 1]), 0);
    struct Case {
        const char* what;
        const char* text;
        int length;
        int field;
        int occurrence;
    };
    // The length limits how much of a value is compared: AB misses ABC over 8 characters but
    // matches it when the value is cut to 2. Field 0 means not found. The occurrence is 0 for a
    // single field and counts from 1 in an array, so number 7, the second list element, gives 2.
    const Case cases[] = {
        {"a plain field", "red", 8, 1, 0},
        {"a prefix of a value", "AB", 8, 0, 0},
        {"a value cut to the length", "AB", 2, 2, 0},
        {"longer than the value", "reds", 8, 0, 0},
        {"a hidden field", "black", 8, 0, 0},
        {"a tab-protected field", "white", 8, 0, 0},
        {"a tab-protected menu field", "grey", 8, 5, 0},
        {"an element of an array", "two", 8, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from -1 proves that the search writes the occurrence itself, including the 0 it
        // reports when nothing is found.
        int occurrence = -1;
        EXPECT_EQ(chk_item_search(c.text, &occurrence, c.length), c.field);
        EXPECT_EQ(occurrence, c.occurrence);
    }
    // Item selection moves the cursor to the item found.
    EXPECT_EQ(chk_item_select("three", 8), 8);
    EXPECT_EQ(current_field(), 8);
    // A failed selection returns 0 and leaves the cursor on the item chosen before.
    EXPECT_EQ(chk_item_select("none", 8), 0);
    EXPECT_EQ(current_field(), 8);
}

// Widgets on a card that is not showing are not found, by item search nor by
// item selection; those on the showing card are.
TEST_F(ItemSearchTest, SkipsItemsOnHiddenTabCards) {
    ScreenBuilder b("cards", 24, 80);
    b.deck(1, 0, 20, 60).card("c1", "One").card("c2", "Two");
    b.field("shown", 3, 2, 8).on_card(1).field("hidden", 3, 2, 8).on_card(2).field("free", 22, 1, 8);
    push(b);
    ASSERT_EQ(sm_n_putfield("shown", "red"), 0);
    ASSERT_EQ(sm_n_putfield("hidden", "blue"), 0);
    ASSERT_EQ(sm_n_putfield("free", "green"), 0);
    // The two cards already take numbers 1 and 2, so the field numbers are asked for by name
    // instead of being counted.
    const int shown = sm_n_fldno("shown"), free = sm_n_fldno("free");
    struct Case {
        const char* what;
        const char* text;
        int field;
    };
    const Case cases[] = {
        {"on the showing card", "red", shown},
        {"on a card not showing", "blue", 0},
        {"on no card", "green", free},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int occurrence = -1;
        EXPECT_EQ(chk_item_search(c.text, &occurrence, 8), c.field);
        // Selection moves the cursor when it succeeds, so each one starts from the same field,
        // which is on no card.
        ASSERT_EQ(sm_gofield(free), 0);
        EXPECT_EQ(chk_item_select(c.text, 8), c.field);
    }
}

class LookupTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // Drops screens left registered by an earlier test, so that the names below mean the
        // screens built here.
        memform_clear();
        table_ = ScreenBuilder("colours", 10, 20).field("", 1, 1, 8).field("", 2, 1, 8).field("", 3, 1, 8).bytes();
        ASSERT_EQ(memform_add("colours", table_.data(), static_cast<long>(table_.size())), 0);
        form_ = ScreenBuilder("order", 24, 80).field("colour", 1, 1, 8).field("other", 2, 1, 8).bytes();
        ASSERT_EQ(memform_add("order", form_.data(), static_cast<long>(form_.size())), 0);
        ASSERT_EQ(sm_r_form("order"), 0);
        // The look-up screen is kept with its values when it closes, and
        // reopened with them.
        char* names[] = {const_cast<char*>("colours")};
        // The name has to be registered before the window is opened and closed; otherwise the
        // values put below would not be there when the look-up opens the screen again.
        ASSERT_EQ(sm_svscreen(names, 1), 0);
        ASSERT_EQ(sm_r_window("colours", 0, 0), 0);
        ASSERT_EQ(sm_putfield(1, "red"), 0);
        ASSERT_EQ(sm_putfield(2, "green"), 0);
        ASSERT_EQ(sm_putfield(3, "ABC"), 0);
        // Closing the window makes the order screen current again, which the tests take as their
        // caller.
        ASSERT_EQ(sm_close_window(), 0);
    }
    void TearDown() override {
        char* names[] = {const_cast<char*>("colours")};
        // Ends the keeping of the look-up screen first, then lets the base class tidy up, and
        // clears the registered screens last. Google Test runs this even if SetUp stopped at a
        // fatal assertion.
        sm_unsvscreen(names, 1);
        InputTest::TearDown();
        memform_clear();
    }
    // Members rather than locals of SetUp, so the registered bytes stay alive until TearDown has
    // cleared the registration.
    std::vector<uint8_t> table_;
    std::vector<uint8_t> form_;
};

TEST_F(LookupTest, FindsValuesOnTheLookupScreen) {
    ScreenRecord* caller = scr_current();
    ASSERT_NE(caller, nullptr);
    // The look-up is made for field 1 with the cursor on field 2, so its place afterwards shows
    // the outcome: still on 2 after a hit, on 1 after a miss.
    ASSERT_EQ(sm_gofield(2), 0);
    struct Case {
        const char* what;
        const char* text;
        const char* screen;
        int want;
    };
    const Case cases[] = {
        {"a value on the screen", "green", "colours", 0},
        {"a prefix of a value", "AB", "colours", -1},
        {"the whole value", "ABC", "colours", 0},
        {"a screen that does not exist", "red", "no_such_lookup", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int got = 1;
        const std::string shown_now =
            messages_of([&] { got = chk_table_lookup(1, 0, c.text, c.screen, 8); });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(scr_current(), caller);  // the look-up screen is closed again
        if (c.want != 0) {
            // SM_TABLOOK comes last (a missing screen reports itself first).
            const std::string tail = shown(SM_TABLOOK);
            // Without this guard a shorter message would make the unsigned subtraction below wrap
            // round, and substr would throw.
            ASSERT_GE(shown_now.size(), tail.size());
            EXPECT_EQ(shown_now.substr(shown_now.size() - tail.size()), tail);
            EXPECT_EQ(current_field(), 1);
            // The miss moved the cursor to field 1; the next case needs it back on 2.
            ASSERT_EQ(sm_gofield(2), 0);
        } else {
            EXPECT_EQ(shown_now, "");
            EXPECT_EQ(current_field(), 2);
        }
    }
}

// The look-up screen opens and closes unseen: nothing reaches the terminal
// while the value is looked up, and the calling screen keeps its
// became-the-top flag as it was (closing the look-up window would set it, and
// the executive would take the caller for a newly entered screen).
TEST_F(LookupTest, TheLookUpLeavesTheDisplayAndTheCallersFlagsAsTheyWere) {
    ScreenRecord* caller = scr_current();
    ASSERT_NE(caller, nullptr);
    struct Case {
        const char* what;
        const char* text;
        bool flag_before;
        int want;
    };
    const Case cases[] = {
        {"found, flag clear", "green", false, 0},
        {"found, flag set", "green", true, 0},
        {"not found, flag clear", "black", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(2), 0);
        // The flag is forced to both states because a look-up that always cleared it, or always
        // set it, would pass if only one were tried.
        if (c.flag_before) caller->flags |= SCR_FROM_FILE;
        else caller->flags &= ~SCR_FROM_FILE;
        // Moving the cursor may itself write to the terminal, so the record is emptied after that
        // and right before the call.
        term_.clear_record();
        int got = 1;
        messages_of([&] { got = chk_table_lookup(1, 0, c.text, "colours", 8); });
        EXPECT_EQ(got, c.want);
        ASSERT_EQ(scr_current(), caller);
        EXPECT_EQ((caller->flags & SCR_FROM_FILE) != 0, c.flag_before);
        EXPECT_TRUE(term_.operations().empty());
        EXPECT_EQ(term_.output(), "");
    }
}

// Field validation looks the value up on the look-up screen named by the
// field's table look-up attribute; items on a card that is not showing there
// are not found.
TEST_F(LookupTest, ValidationFindsNoItemsOnCardsNotShowing) {
    // This look-up screen carries its values in its own bytes, so unlike the colours screen it
    // need not be kept after closing. Its first card is the one showing when it opens, which makes
    // red findable and blue not.
    ScreenBuilder table("cardlook", 20, 40);
    table.deck(1, 0, 18, 38).card("c1", "One").card("c2", "Two");
    table.field("shown", 3, 2, 8).on_card(1).value(1, "red");
    table.field("hidden", 3, 2, 8).on_card(2).value(1, "blue");
    table.field("free", 19, 1, 8).value(1, "green");
    const std::vector<uint8_t> table_bytes = table.bytes();
    ASSERT_EQ(memform_add("cardlook", table_bytes.data(), static_cast<long>(table_bytes.size())), 0);
    const std::vector<uint8_t> form =
        ScreenBuilder("pick", 24, 80).field("colour", 1, 1, 8).attr(ATTR_TABLOOK, "cardlook").field("other", 2, 1, 8).bytes();
    ASSERT_EQ(memform_add("pick", form.data(), static_cast<long>(form.size())), 0);
    ASSERT_EQ(sm_r_form("pick"), 0);
    struct Case {
        const char* what;
        const char* value;
        int want;
    };
    const Case cases[] = {
        {"on the showing card", "red", 0},
        {"on a card not showing", "blue", -1},
        {"on no card", "green", 0},
        {"nowhere", "black", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(2), 0);
        // sm_fval takes no text, so the value must be in the field before it is called. The table
        // attribute on that field then leads it to the look-up screen.
        ASSERT_EQ(sm_putfield(1, c.value), 0);
        int got = 1;
        const std::string shown_now = messages_of([&] { got = sm_fval(1); });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(shown_now, c.want == 0 ? "" : shown(SM_TABLOOK));
    }
}

// ---- Wildcards ----------------------------------------------------------------------------

TEST(Wildcard, MatchesWholeTexts) {
    struct Case {
        const char* text;
        const char* pattern;
        int want;
    };
    // The pattern has to cover the whole text, so ab does not match abc in either direction. A
    // question mark takes exactly one character and fails on an empty text, while a star may take
    // none. For abcabcabd against *abd the star has to give up two early starts, at 0 and 3,
    // before abd fits at 6.
    const Case cases[] = {
        {"aXXbY", "a*b?", 0},
        {"aXXc", "a*b?", -1},
        {"report.scr", "*.scr", 0},
        {"report.scrx", "*.scr", -1},
        {"a", "?", 0},
        {"", "?", -1},
        {"", "*", 0},
        {"abc", "abc", 0},
        {"abc", "ab", -1},
        {"ab", "abc", -1},
        {"abcabcabd", "*abd", 0},
        {"xay", "*a*", 0},
        {"mississippi", "m*iss*ppi", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(chk_wildcard_match(c.text, c.pattern), c.want);
    }
    // A pattern of many stars against a long text that cannot match finishes.
    const std::string text(2000, 'a');
    // The text has no b, so every way of sharing out the letters among the stars fails. A matcher
    // that tried them all would not end in reasonable time.
    EXPECT_EQ(chk_wildcard_match(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"), -1);
}

}  // namespace
}  // namespace input_test
