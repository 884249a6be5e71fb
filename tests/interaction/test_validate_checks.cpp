// Field validation through the exported calls: the built-in checks in their
// cases (required, must fill, edit mask, range, check digit, date, amount,
// regular expression), what protection and an earlier validation skip,
// validation functions that refuse or move the cursor, the results for bad
// arguments, and screen validation stopping at the first failure.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/regex.h"
#include "interaction/checks.h"
#include "interaction/editmask.h"
#include "interaction/fieldexit.h"
#include "interaction/selgroup.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/datetime.h"
#include "screens/fieldquery.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_scroll.h"
#include "support/screenbuilder.h"
#include "test_input_support.h"

namespace input_test {
namespace {

int refuse(int, char*, int, int) { return 2; }
int go_elsewhere(int, char*, int, int) {
    sm_gofield(3);
    return 0;
}

std::vector<uint8_t> regex_program(const char* pattern) {
    uint8_t program[RX_PROGRAM_MAX];
    int length = 0;
    if (rx_compile(pattern, program, &length, nullptr) != 0) return {};
    return {program, program + length};
}

std::string mask_pairs(const char* text) {
    char pairs[128];
    return mask_compile(pairs, text) > 0 ? pairs : "";
}

struct CheckCase {
    const char* what;
    std::function<void(ScreenBuilder&)> field;  // adds field 2 with its edits and attributes
    const char* text;                           // put into field 2 first; null: left empty
    int want;                                   // sm_fval(2)
    int want_message;                           // 0: none shown
    const char* want_text;                      // field 2 afterwards; null: unchanged
    int want_field = 0;                         // the cursor afterwards; 0: on field 2 when a
                                                // message was shown, else on field 1 still
};

const CheckCase kChecks[] = {
    {"required and empty", [](ScreenBuilder& b) { b.field("f", 4, 10, 6).edit(EDIT_REQD); }, nullptr, -1,
     SM_RENTRY, nullptr},
    {"required and filled", [](ScreenBuilder& b) { b.field("f", 4, 10, 6).edit(EDIT_REQD); }, "x", 0, 0, nullptr},
    {"required digits holding no digit", [](ScreenBuilder& b) { b.field("f", 4, 10, 6).edit(EDIT_REQD | EDIT_N_DIGIT); },
     "-/", -1, SM_RENTRY, nullptr},
    {"must fill, partly filled", [](ScreenBuilder& b) { b.field("f", 4, 10, 4).input(INPUT_FILLED); }, "ab", -1,
     SM_MUSTFILL, nullptr},
    {"must fill, filled", [](ScreenBuilder& b) { b.field("f", 4, 10, 4).input(INPUT_FILLED); }, "abcd", 0, 0,
     nullptr},
    {"must fill, empty", [](ScreenBuilder& b) { b.field("f", 4, 10, 4).input(INPUT_FILLED); }, nullptr, 0, 0,
     nullptr},
    {"validation protected", [](ScreenBuilder& b) { b.field("f", 4, 10, 6).edit(EDIT_REQD).protect(PROT_VPROTECT); },
     nullptr, 0, 0, nullptr},
    {"validated already", [](ScreenBuilder& b) { b.field("f", 4, 10, 6).edit(EDIT_REQD | EDIT_VALIDED); }, nullptr,
     0, 0, nullptr},
    {"edit mask not matched",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 3).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, mask_pairs("\\9\\9\\9")); },
     "1a2", -1, SM_RX1, nullptr},
    {"edit mask matched",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 3).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, mask_pairs("\\9\\9\\9")); },
     "123", 0, 0, nullptr},
    {"out of range",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 4).edit(EDIT_N_DIGIT).attr(ATTR_RANGEL, "10").attr(ATTR_RANGEH, "20"); },
     "21", -1, SM_OUTRANGE, nullptr},
    {"in range",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 4).edit(EDIT_N_DIGIT).attr(ATTR_RANGEL, "10").attr(ATTR_RANGEH, "20"); },
     "15", 0, 0, nullptr},
    {"bad check digit", [](ScreenBuilder& b) { b.field("f", 4, 10, 6).edit(EDIT_N_DIGIT).attr(ATTR_CKDIGIT, "10"); },
     "17", -1, SM_CKDIGIT, nullptr},
    {"good check digit", [](ScreenBuilder& b) { b.field("f", 4, 10, 6).edit(EDIT_N_DIGIT).attr(ATTR_CKDIGIT, "10"); },
     "18", 0, 0, nullptr},
    {"too few digits for the check",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 6).edit(EDIT_N_DIGIT).attr(ATTR_CKDIGIT, "10 03"); }, "18", -1,
     SM_TOO_FEW_DIGITS, nullptr},
    {"a date that does not fit its edit",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 10).attr(ATTR_UDATETIME, "n%0m/%0d/%4y"); }, "xx", -1, SM_DATFRM,
     nullptr},
    {"an impossible date",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 10).attr(ATTR_UDATETIME, "n%0m/%0d/%4y"); }, "2/30/2020", -1,
     SM_DATINV, nullptr},
    {"a date is reformatted by its edit",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 10).attr(ATTR_UDATETIME, "n%0m/%0d/%4y"); }, "1/2/2020", 0, 0,
     "01/02/2020"},
    {"an amount too long for its field",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 6).attr_bytes(ATTR_CURRED, ost_test::amount_edit_data()); }, "12345", -1,
     SM_AFOVRFLW, nullptr},
    {"an amount is reformatted",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 8).attr_bytes(ATTR_CURRED, ost_test::amount_edit_data()); },
     "1234.5", 0, 0, "1,234.50"},
    {"an empty value is not looked up",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 6).attr(ATTR_TABLOOK, "no_such_lookup"); }, nullptr, 0, 0, nullptr},
    {"an empty amount stays empty",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 4).attr_bytes(ATTR_CURRED, ost_test::amount_edit_data()); }, nullptr,
     0, 0, ""},
    {"an empty amount becomes zero when its edit formats empty values",
     [](ScreenBuilder& b) {
         std::vector<uint8_t> edit = ost_test::amount_edit_data();
         edit[AMT_FORMAT_EMPTY] = 1;
         b.field("f", 4, 10, 4).attr_bytes(ATTR_CURRED, edit);
     },
     nullptr, 0, 0, "0.00"},
    {"an amount that cannot be formatted empty",
     [](ScreenBuilder& b) {
         std::vector<uint8_t> edit = ost_test::amount_edit_data();
         edit[AMT_FORMAT_EMPTY] = 1;
         b.field("f", 4, 10, 3).attr_bytes(ATTR_CURRED, edit);
     },
     nullptr, -1, SM_AFOVRFLW, nullptr},
    {"a field pattern not matched",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 6).attr_bytes(ATTR_FLDCMASK, regex_program("[A-Z][0-9]*")); }, "a1",
     -1, SM_RX1, nullptr},
    {"a field pattern matched",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 6).attr_bytes(ATTR_FLDCMASK, regex_program("[A-Z][0-9]*")); }, "B12",
     0, 0, nullptr},
    {"a validation function that refuses",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 6).attr(ATTR_VALIDATION_FUNC, "refuse"); }, "x", -1, 0, nullptr, 2},
    {"a validation function that moves the cursor",
     [](ScreenBuilder& b) { b.field("f", 4, 10, 6).attr(ATTR_VALIDATION_FUNC, "go_elsewhere"); }, "x", -1, 0,
     nullptr, 3},
};

class ValidateTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        static InstalledFunction functions[] = {
            {"refuse", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(refuse)), 0, 0, 0, 0},
            {"go_elsewhere", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(go_elsewhere)), 0, 0, 0, 0},
        };
        int count = 2;
        sm_install(IK_FIELD_FUNCS, functions, &count);
    }
};

TEST_F(ValidateTest, BuiltInChecksAndFunctions) {
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("checks", 24, 80);
        b.field("start", 2, 10, 4);
        c.field(b);
        b.field("end", 6, 10, 4);
        push(b);
        if (c.text != nullptr) {
            ASSERT_EQ(sm_putfield(2, c.text), 0);
        }
        ASSERT_EQ(sm_gofield(1), 0);

        ::testing::internal::CaptureStderr();
        const int result = sm_fval(2);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.want);
        EXPECT_EQ(messages, c.want_message != 0 ? shown(c.want_message) : "");
        // A failing check puts the cursor on the occurrence, and so does a
        // function's refusal; a function that moved it leaves it there.
        EXPECT_EQ(current_field(), c.want_field != 0 ? c.want_field : c.want_message != 0 ? 2 : 1);
        if (c.want_text != nullptr) {
            EXPECT_EQ(value(2), c.want_text);
        }
        // What passes is marked validated, except what validation protection
        // lets through unchecked.
        const bool validated = sm_bitop(2, BIT_TST, N_VALIDED) == 1;
        EXPECT_EQ(validated, c.want == 0 && std::strcmp(c.what, "validation protected") != 0);
        stack_.pop();
    }
}

TEST_F(ValidateTest, BadArguments) {
    ScreenBuilder b("args", 24, 80);
    b.field("a", 2, 10, 4).field("b", 3, 10, 4).array(2);
    push(b);
    EXPECT_EQ(sm_fval(0), -2);
    EXPECT_EQ(sm_fval(4), -2);
    EXPECT_EQ(sm_o_fval(1, -1), -2);
    EXPECT_EQ(sm_o_fval(2, 2), 0);
    EXPECT_EQ(sm_n_fval("nosuch"), -2);
    EXPECT_EQ(sm_n_fval("b"), 0);
    EXPECT_EQ(sm_n_validate("b[3]"), -2);
    EXPECT_EQ(sm_n_validate("b[2]"), 0);
    EXPECT_EQ(sm_n_validate("nosuch"), -2);
}

TEST_F(ValidateTest, ScreenValidationStopsAtTheFirstFailure) {
    ScreenBuilder b("screen", 24, 80);
    b.field("a", 2, 10, 4).field("b", 3, 10, 4).edit(EDIT_REQD).field("c", 4, 10, 4).edit(EDIT_REQD);
    push(b);
    ASSERT_EQ(sm_putfield(1, "x"), 0);
    ASSERT_EQ(sm_gofield(3), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sm_s_val(), -1);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, shown(SM_RENTRY));
    EXPECT_EQ(current_field(), 2);
    EXPECT_EQ(sm_bitop(1, BIT_TST, N_VALIDED), 1);
    EXPECT_EQ(sm_bitop(3, BIT_TST, N_VALIDED), 0);

    ASSERT_EQ(sm_putfield(2, "y"), 0);
    ASSERT_EQ(sm_putfield(3, "z"), 0);
    EXPECT_EQ(sm_s_val(), 0);
    EXPECT_EQ(sm_n_validate("screen"), 0);
}

// A validation function that moved the cursor fails validation, unless the
// application lets validation go on after such a move; the cursor then stays
// where the function put it, whatever fails later.
TEST_F(ValidateTest, AMovedCursorMayLetValidationGoOn) {
    struct MoveCase {
        const char* what;
        int go_on;         // the application property
        const char* calc;  // a math edit of the field, or null
        int want;
        bool want_validated;
    };
    const MoveCase cases[] = {
        {"the move fails validation", 0, nullptr, -1, false},
        {"validation goes on", 1, nullptr, 0, true},
        {"a later failure leaves the cursor", 1, "f = 1 / 0", -1, false},
    };
    ASSERT_EQ(pr_core_register(), 0);  // the application's properties, as at start-up
    const int go_on = sm_prop_name_to_id("gofield_continue_val");
    ASSERT_GT(go_on, 0);
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, go_on, c.go_on), 0);
        ScreenBuilder b("moves", 24, 80);
        b.field("start", 2, 10, 4).field("f", 4, 10, 6).attr(ATTR_VALIDATION_FUNC, "go_elsewhere");
        if (c.calc != nullptr) b.attr(ATTR_CALC, c.calc);
        b.field("end", 6, 10, 4);
        push(b);
        ASSERT_EQ(sm_putfield(2, "x"), 0);
        ASSERT_EQ(sm_gofield(1), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(sm_fval(2), c.want);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(current_field(), 3);
        EXPECT_EQ(sm_bitop(2, BIT_TST, N_VALIDED) == 1, c.want_validated);
        stack_.pop();
    }
    sm_prop_set_int(PR_APPLICATION, go_on, 0);
}

// Screen validation passes over push buttons and plain list boxes unless the
// application asks for them to be validated.
TEST_F(ValidateTest, ScreenValidationTakesButtonsAndListsOnlyWhenAsked) {
    struct Case {
        const char* what;
        uint8_t widget;
        int asked;
        int want;
    };
    const Case cases[] = {
        {"a push button passed over", WT_PUSH_BUTTON, 0, 0},
        {"a push button validated", WT_PUSH_BUTTON, 1, -1},
        {"a plain list box passed over", WT_LIST_BOX, 0, 0},
        {"a plain list box validated", WT_LIST_BOX, 1, -1},
    };
    ASSERT_EQ(pr_core_register(), 0);
    const int asked = sm_prop_name_to_id("validate_pushbuttons");
    ASSERT_GT(asked, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, asked, c.asked), 0);
        ScreenBuilder b("buttons", 24, 80);
        b.field("a", 2, 10, 4).field("w", 4, 10, 6).widget(c.widget).attr(ATTR_VALIDATION_FUNC, "refuse");
        push(b);
        EXPECT_EQ(sm_s_val(), c.want);
        stack_.pop();
    }
    sm_prop_set_int(PR_APPLICATION, asked, 0);
}

// A subscript of a field name is an element number: it validates the
// occurrence that element shows, and none beyond the field's elements even when
// the array holds more occurrences.
TEST_F(ValidateTest, AnElementNumberValidatesTheOccurrenceItShows) {
    ScreenBuilder b("rows", 24, 80);
    b.field("a", 1, 10, 4).field("s", 3, 10, 4).array(3).scrolling(10).edit(EDIT_REQD);
    for (int occurrence : {1, 2, 3, 4, 6, 7}) b.value(occurrence, "x");
    push(b);
    ASSERT_EQ(sm_ascroll(2, 3), 3);  // elements show occurrences 3, 4 and 5
    ASSERT_EQ(sm_gofield(1), 0);
    struct Case {
        const char* name;
        int want;
    };
    const Case cases[] = {{"s[1]", 0}, {"s[2]", 0}, {"s[3]", -1}, {"s[4]", -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(sm_n_validate(c.name), c.want);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages, c.want == -1 ? shown(SM_RENTRY) : "");
    }
    EXPECT_EQ(sm_i_bitop("s", 3, BIT_TST, N_VALIDED), 1);
    EXPECT_EQ(sm_i_bitop("s", 5, BIT_TST, N_VALIDED), 0);
}

// A card validates every element of the fields on it, in field-number
// order, then the card's own field.
TEST_F(ValidateTest, ACardValidatesEveryElementOfItsFields) {
    //   cards 1 "c1" and 2 "c2"; on c1 the required array "r" (3-5) and the
    //   required field "s" (6); field 7 "a" outside the deck.
    ScreenBuilder b("cards", 24, 80);
    b.deck(1, 2, 12, 40).card("c1", "One").card("c2", "Two");
    b.field("r", 3, 10, 4).array(3).edit(EDIT_REQD).on_card(1);
    b.field("s", 7, 10, 4).edit(EDIT_REQD).on_card(1);
    b.field("a", 14, 10, 4);
    push(b);
    ASSERT_EQ(sm_n_fldno("a"), 7);
    struct Case {
        const char* what;
        std::vector<int> filled;
        int want;
        int want_field;  // the cursor afterwards
    };
    const Case cases[] = {
        {"the array's second element empty", {3, 5, 6}, -1, 4},
        {"the array's last element empty", {3, 4, 6}, -1, 5},
        {"everything filled", {3, 4, 5, 6}, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 3; n <= 6; ++n) {
            ASSERT_EQ(sm_putfield(n, ""), 0);
            ASSERT_EQ(sm_bitop(n, BIT_CLR, N_VALIDED), 0);
        }
        for (int n : c.filled) ASSERT_EQ(sm_putfield(n, "x"), 0);
        ASSERT_EQ(sm_gofield(7), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(sm_fval(1), c.want);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages, c.want != 0 ? shown(SM_RENTRY) : "");
        EXPECT_EQ(current_field(), c.want_field);
    }
}

// The columns of a grid on a card are the card's fields too.
TEST_F(ValidateTest, ACardValidatesTheColumnsOfAGridOnIt) {
    //   cards 1 "c1" and 2 "c2"; on c1 a grid of the required column "a" and
    //   the column "b", three rows each.
    ScreenBuilder b("gridcard", 24, 80);
    b.deck(0, 0, 20, 60).card("c1", "One").card("c2", "Two");
    b.field("a", 4, 3, 4).array(3).widget(2).edit(EDIT_REQD).field("b", 4, 8, 5).array(3).widget(2);
    b.grid(3, 2, 7, 30).grid_columns({3, 6}).on_card(1);
    push(b);
    for (int row = 1; row <= 3; ++row) ASSERT_EQ(sm_i_putfield("a", row, row == 2 ? "" : "x"), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sm_fval(1), -1);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, shown(SM_RENTRY));
    EXPECT_EQ(current_field(), sm_e_fldno("a", 2));
    ASSERT_EQ(sm_i_putfield("a", 2, "y"), 0);
    EXPECT_EQ(sm_fval(1), 0);
}

// Objects other than fields validate by their kind: a selection group as a
// group, a tab deck card by card, a grid through its grid validation (shown
// with the grid's functions elsewhere).
TEST_F(ValidateTest, ObjectsValidateByTheirKind) {
    //   field 1 "a" outside; a deck with cards 2 "c1" and 3 "c2", each holding
    //   a required field (4 "r1", 5 "r2"); check boxes 6 and 7 in group "grp".
    ScreenBuilder b("objects", 24, 80);
    b.field("a", 0, 10, 4);
    b.deck(1, 2, 8, 40).card("c1", "One").card("c2", "Two");
    b.field("r1", 3, 10, 4).edit(EDIT_REQD).on_card(2);
    b.field("r2", 3, 10, 4).edit(EDIT_REQD).on_card(3);
    b.field("k1", 10, 10, 1).widget(WT_CHECK_BOX).field("k2", 11, 10, 1).widget(WT_CHECK_BOX);
    b.group("grp", 0, {6, 7});
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_n_fldno("r2"), 5);

    const ObjectId group = pr_id_of(0, OBJ_KIND_GROUP, grp_find("grp", s));
    ASSERT_GT(group, 0);
    EXPECT_EQ(sm_validate(group), 0);
    EXPECT_EQ(sm_n_validate("grp"), 0);

    ObjectId deck = 0;
    for (BoxObject* box = s->boxes; box != nullptr; box = box->next)
        if ((box->flags & BOX_TAB_DECK) != 0) deck = pr_id_of(0, OBJ_KIND_BOX, box);
    ASSERT_GT(deck, 0);
    ASSERT_EQ(sm_putfield(4, "x"), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sm_validate(deck), -1) << "the second card's required field is empty";
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, shown(SM_RENTRY));
    EXPECT_EQ(current_field(), 5);
    EXPECT_EQ(sm_bitop(4, BIT_TST, N_VALIDED), 1) << "the first card was validated first";
    ASSERT_EQ(sm_putfield(5, "y"), 0);
    EXPECT_EQ(sm_validate(deck), 0);
    EXPECT_EQ(sm_bitop(5, BIT_TST, N_VALIDED), 1);

    // Any name of an object will do; a field's element number selects the
    // occurrence it shows.
    ASSERT_EQ(sm_putfield(5, ""), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sm_n_validate("#5"), -1);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(sm_putfield(5, "z"), 0);
    EXPECT_EQ(sm_n_validate("#5"), 0);
    EXPECT_EQ(sm_n_validate("r2[2]"), -2);
    EXPECT_EQ(sm_n_validate("r2[1]"), 0);
}

}  // namespace
}  // namespace input_test
