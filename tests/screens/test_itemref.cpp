// Item references: reference texts resolved against a stack of windows, named
// values and constants, Zel variables through their hook, spanning writes,
// moving between occurrences, and the text parsers that take references.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/textutil.h"
#include "interaction/checks.h"
#include "interaction/editmask.h"
#include "screens/itemref.h"
#include "screens/namedvalue.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Base form "orders": 1 cust, 2-4 qty (three elements), 5 total.
// Window "detail" on top: 1 cust, 2 note.
class ItemRefs : public ::testing::Test {
protected:
    // Named values are global, so leftovers are cleared before "@total" is registered with room
    // for 5 characters in each of 3 occurrences. The order of the pushes fixes the window numbers:
    // "orders" is 0 and "detail" is 1. Both have a "cust", so a test can tell which window a
    // reference chose.
    void SetUp() override {
        fld_named_values_reset();
        base_ = stack_.push(ScreenBuilder("orders")
                                .field("cust", 1, 1, 8)
                                .field("qty", 2, 1, 4).array(3)
                                .field("total", 6, 1, 6)
                                .build());
        top_ = stack_.push(ScreenBuilder("detail").field("cust", 1, 1, 8).field("note", 2, 1, 10).build());
        ASSERT_EQ(fld_named_value_register("@total", 5, 3, 0, nullptr, nullptr), 0);
    }
    // The hook is global as well. Taking it out keeps one test's lambda from answering names in
    // the next.
    void TearDown() override {
        fld_named_values_reset();
        fld_item_hooks().zel_var_find = nullptr;
    }
    StackedScreens stack_;
    ScreenRecord* base_ = nullptr;
    ScreenRecord* top_ = nullptr;
};

// Valid only for a reference of kind REF_ELEMENT, because the cast takes the object to be an
// element.
int field_number(const ItemRef& ref) { return static_cast<const ElementRecord*>(ref.object)->field_number; }

}  // namespace

// Each row gives the text and the three number arguments of fld_ref_resolve, and what should come
// of them. A plain name is looked up in the top window only, so "qty" fails while "qty@orders" can
// succeed. "@*" searches on downwards: "total@*" finds field 5 of the base form.
TEST_F(ItemRefs, ReferenceTextsResolveByScopeSubscriptAndKind) {
    enum Where { kTop, kBase, kNone, kVariable, kConstant };
    // For fields, the wanted screen, field number, occurrence and flags are compared. For
    // variables only the occurrence is used, and for constants none of the want members.
    struct Case {
        const char* text;
        int field;       // base field number passed
        int element;     // element argument
        int occurrence;  // occurrence argument
        Where where;
        int want_field;  // field number (fields), occurrence (variables)
        int want_occurrence;
        uint16_t want_flags;
    };
    // Window numbers count from the base at 0, and "#-1" is one below the top. With "qty" at
    // fields 2 to 4, "qty[2]@orders" is field 2 + 2 - 1 = 3. An occurrence argument wins over an
    // element argument, but together with a subscript in the text it makes the reference fail.
    // "#+1" counts from the field number passed, so 1 gives field 2 and 0 gives nothing. Named
    // values and constants take no window scope, and constant names are case sensitive.
    const Case cases[] = {
        {"note", 0, 0, 0, kTop, 2, 1, 0},
        {"cust", 0, 0, 0, kTop, 1, 1, 0},
        {"cust@orders", 0, 0, 0, kBase, 1, 1, 0},
        {"cust@#0", 0, 0, 0, kBase, 1, 1, 0},
        {"cust@#1", 0, 0, 0, kTop, 1, 1, 0},
        {"cust@#-1", 0, 0, 0, kBase, 1, 1, 0},
        {"cust@#2", 0, 0, 0, kNone, 0, 0, 0},
        {"cust@nowhere", 0, 0, 0, kNone, 0, 0, 0},
        {"qty", 0, 0, 0, kNone, 0, 0, 0},
        {"qty[2]@orders", 0, 0, 0, kBase, 3, 2, REF_OCC_GIVEN},
        {"qty@orders[3]", 0, 0, 0, kBase, 4, 3, REF_OCC_GIVEN},
        {"qty[[3]]@orders", 0, 0, 0, kBase, 4, 3, REF_ELEMENTS},
        {"qty[4]@orders", 0, 0, 0, kNone, 0, 0, 0},
        {"qty@orders", 0, 0, 2, kBase, 3, 2, REF_OCC_GIVEN},
        {"qty@orders", 0, 3, 0, kBase, 4, 3, REF_ELEMENTS},
        {"qty@orders", 0, 3, 2, kBase, 3, 2, REF_OCC_GIVEN},
        {"qty[2]@orders", 0, 0, 3, kNone, 0, 0, 0},
        {"#2", 0, 0, 0, kTop, 2, 1, 0},
        {"#3@orders", 0, 0, 0, kBase, 3, 2, 0},
        {"#0", 0, 0, 0, kNone, 0, 0, 0},
        {"#3", 0, 0, 0, kNone, 0, 0, 0},
        {"#+1", 1, 0, 0, kTop, 2, 1, 0},
        {"#+1", 0, 0, 0, kNone, 0, 0, 0},
        {"", 2, 0, 0, kTop, 2, 1, 0},
        {nullptr, 1, 0, 0, kTop, 1, 1, 0},
        {"cust@*", 0, 0, 0, kTop, 1, 1, REF_SPANNING},
        {"total@*", 0, 0, 0, kBase, 5, 1, REF_SPANNING},
        {"#5@*", 0, 0, 0, kBase, 5, 1, REF_SPANNING | REF_BY_NUMBER},
        {"@total", 0, 0, 0, kVariable, 1, 1, 0},
        {"@total[2]", 0, 0, 0, kVariable, 2, 2, 0},
        {"@total", 0, 0, 3, kVariable, 3, 3, 0},
        {"@total[4]", 0, 0, 0, kNone, 0, 0, 0},
        {"@total[[1]]", 0, 0, 0, kNone, 0, 0, 0},
        {"@total@orders", 0, 0, 0, kNone, 0, 0, 0},
        {"@total@*", 0, 0, 0, kNone, 0, 0, 0},
        {"@nosuch", 0, 0, 0, kNone, 0, 0, 0},
        {"EXIT", 0, 0, 0, kConstant, 0, 1, 0},
        {"EXIT[1]", 0, 0, 0, kConstant, 0, 1, 0},
        {"EXIT[2]", 0, 0, 0, kNone, 0, 0, 0},
        {"EXIT@orders", 0, 0, 0, kNone, 0, 0, 0},
        {"exit", 0, 0, 0, kNone, 0, 0, 0},
        {"cust extra", 0, 0, 0, kNone, 0, 0, 0},
        {"cust[", 0, 0, 0, kNone, 0, 0, 0},
        {"cust(0,1)", 0, 0, 0, kNone, 0, 0, 0},
        {"a_name_that_is_far_too_long_for_any_reference", 0, 0, 0, kNone, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A null text is itself one of the cases, so it needs a substitute before it can go into a
        // string.
        SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "(null)") + " field " + std::to_string(c.field) +
                     " element " + std::to_string(c.element) + " occurrence " + std::to_string(c.occurrence));
        ItemRef ref;
        // The result is either the address of the caller's own reference or null, so the checks
        // compare it with &ref.
        ItemRef* found = fld_ref_resolve(&ref, c.text, c.field, c.element, c.occurrence, REF_READ);
        switch (c.where) {
            case kNone: EXPECT_EQ(found, nullptr); break;
            case kTop:
            case kBase:
                // Stops the test on a failed lookup, since the lines below read members that only
                // a resolved reference has.
                ASSERT_EQ(found, &ref);
                EXPECT_EQ(ref.kind, REF_ELEMENT);
                EXPECT_EQ(ref.screen, c.where == kTop ? top_ : base_);
                EXPECT_EQ(field_number(ref), c.want_field);
                EXPECT_EQ(ref.occurrence, c.want_occurrence);
                // Masked to the four flags under test, so that other bits in the word do not
                // matter.
                EXPECT_EQ(ref.flags & (REF_OCC_GIVEN | REF_ELEMENTS | REF_SPANNING | REF_BY_NUMBER), c.want_flags);
                break;
            case kVariable:
                ASSERT_EQ(found, &ref);
                EXPECT_EQ(ref.kind, REF_VARIABLE);
                // The registered size, not the length of a value: nothing has been stored in
                // "@total" at this point.
                EXPECT_EQ(ref.length, 5);
                EXPECT_EQ(ref.occurrence, c.want_occurrence);
                // A named value belongs to no window, so there is no screen to report.
                EXPECT_EQ(ref.screen, nullptr);
                break;
            case kConstant:
                ASSERT_EQ(found, &ref);
                EXPECT_EQ(ref.kind, REF_CONSTANT);
                // The text is taken by its length, so the check does not rely on a terminator
                // after the digits.
                EXPECT_EQ(std::string(ref.data, ref.length), "259");
                break;
        }
        // The 0 goes with a reference that lives on the stack. It is called for failed lookups
        // too.
        fld_ref_free(&ref, 0);
    }
}

TEST_F(ItemRefs, CurrentNamesTheCurrentFieldOfTheScopesScreen) {
    ItemRef ref;
    // Neither screen has a current element yet, so there is nothing for the name to stand for.
    EXPECT_EQ(fld_ref_resolve(&ref, "@current", 0, 0, 0, REF_READ), nullptr);
    // Both screens get a current field, with different numbers, so that a lookup in the wrong
    // window would show.
    top_->current_element = scr_element_of(top_, 2);
    base_->current_element = scr_element_of(base_, 4);
    ASSERT_NE(fld_ref_resolve(&ref, "@current", 0, 0, 0, REF_READ), nullptr);
    EXPECT_EQ(ref.screen, top_);
    EXPECT_EQ(field_number(ref), 2);
    ASSERT_NE(fld_ref_resolve(&ref, "@current@orders", 0, 0, 0, REF_READ), nullptr);
    EXPECT_EQ(ref.screen, base_);
    EXPECT_EQ(field_number(ref), 4);
    // Field 4 is the third element of "qty", which begins at field 2, so the reference also
    // carries occurrence 3.
    EXPECT_EQ(ref.occurrence, 3);
    // The current field belongs to one window, and the spanning scope is refused for it.
    EXPECT_EQ(fld_ref_resolve(&ref, "@current@*", 0, 0, 0, REF_READ), nullptr);
}

TEST_F(ItemRefs, SubstringsAreKeptInTheReference) {
    ASSERT_EQ(sm_n_putfield("note", "abcdef"), 0);
    ItemRef ref;
    // Positions count from 1: start 2 and length 3 of "abcdef" give "bcd". The reference only
    // records the two numbers, and they are applied when the text is fetched.
    ASSERT_NE(fld_ref_resolve(&ref, "note(2,3)", 0, 0, 0, REF_READ), nullptr);
    EXPECT_EQ(ref.substring_start, 2);
    EXPECT_EQ(ref.substring_length, 3);
    char buffer[256];
    EXPECT_STREQ(txt_ref_value_text(&ref, buffer), "bcd");
    // Without a length the substring runs to the end of the value, here from position 4.
    ASSERT_NE(fld_ref_resolve(&ref, "note(4)", 0, 0, 0, REF_READ), nullptr);
    EXPECT_STREQ(txt_ref_value_text(&ref, buffer), "def");
    // Set directly in the resolved reference. A start this far out gives null rather than an empty
    // text.
    ref.substring_start = 256;
    EXPECT_EQ(txt_ref_value_text(&ref, buffer), nullptr);
}

TEST_F(ItemRefs, ConstantsAreReadOnlyAndHaveOneOccurrence) {
    char buffer[256];
    // The return value is the length of the text, three digits, not the number itself. sm_n_intval
    // below gives the number.
    EXPECT_EQ(sm_n_getfield(buffer, "EXIT"), 3);
    EXPECT_STREQ(buffer, "259");
    EXPECT_EQ(sm_n_intval("EXIT"), 259);
    EXPECT_EQ(sm_n_putfield("EXIT", "1"), -1);
    ItemRef ref;
    ASSERT_NE(fld_ref_resolve(&ref, "EXIT", 0, 0, 0, REF_READ), nullptr);
    // A constant behaves like an item with a single occurrence: moving to 1 succeeds and moving to
    // 2 fails.
    EXPECT_EQ(fld_ref_seek(&ref, 1, REF_READ), &ref);
    EXPECT_EQ(fld_ref_seek(&ref, 2, REF_READ), nullptr);
    EXPECT_EQ(sm_n_num_occurs("EXIT"), 1);
}

TEST_F(ItemRefs, AFieldWinsOverAZelGlobalOfTheSameName) {
    // Static for two reasons: the lambda has no capture, and the reference still points here after
    // the hook has returned.
    static char slot[8] = "global";
    fld_item_hooks().zel_var_find = [](ItemRef* ref, const char* name, int, int mode) -> ItemRef* {
        // Answers in mode 2 only, and for "note" as well as "zvar". Since it would supply "note"
        // too, the REF_ELEMENT below shows that the field was preferred. "zvar" is not a field, so
        // there the hook's answer is used.
        if (mode != 2 || (std::strcmp(name, "note") != 0 && std::strcmp(name, "zvar") != 0)) return nullptr;
        ref->kind = REF_VARIABLE;
        ref->length = 6;
        ref->occurrence = 1;
        ref->data = slot;
        return ref;
    };
    ItemRef ref;
    ASSERT_NE(fld_ref_resolve(&ref, "note", 0, 0, 0, REF_READ), nullptr);
    EXPECT_EQ(ref.kind, REF_ELEMENT);
    ASSERT_NE(fld_ref_resolve(&ref, "zvar", 0, 0, 0, REF_READ), nullptr);
    EXPECT_EQ(ref.kind, REF_VARIABLE);
    // A window scope limits the search to fields, so the same name that the hook just answered is
    // no longer found.
    EXPECT_EQ(fld_ref_resolve(&ref, "zvar@orders", 0, 0, 0, REF_READ), nullptr);
}

TEST_F(ItemRefs, ZelLocalsComeFirstOnlyWhenAskedFor) {
    static char slot[8] = "local";
    fld_item_hooks().zel_var_find = [](ItemRef* ref, const char* name, int, int mode) -> ItemRef* {
        // Answers in mode 1 only. The plain resolve below gets the field, so it does not let a
        // local take precedence.
        if (mode != 1 || std::strcmp(name, "note") != 0) return nullptr;
        ref->kind = REF_VARIABLE;
        ref->length = 5;
        ref->occurrence = 1;
        ref->data = slot;
        return ref;
    };
    ItemRef ref;
    ASSERT_NE(fld_ref_resolve(&ref, "note", 0, 0, 0, REF_READ), nullptr);
    EXPECT_EQ(ref.kind, REF_ELEMENT);
    const char* text = "note";
    // The same name now gives the variable, because this parser asks for locals first. It also
    // moves the text pointer past what it has read, here to the terminator.
    ItemRef* heap = fld_ref_parse_new(&text);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->kind, REF_VARIABLE);
    EXPECT_EQ(*text, '\0');
    // The 1 releases the reference itself, which fld_ref_parse_new allocated, unlike the 0 used
    // for references on the stack.
    fld_ref_free(heap, 1);
}

TEST_F(ItemRefs, AWriteToEveryWindowReachesEachMatch) {
    // One write has to arrive in both windows, so each "cust" is read back through its own scope.
    ASSERT_EQ(sm_n_putfield("cust@*", "both"), 0);
    char buffer[256];
    ASSERT_EQ(sm_n_getfield(buffer, "cust@orders"), 4);
    EXPECT_STREQ(buffer, "both");
    ASSERT_EQ(sm_n_getfield(buffer, "cust@detail"), 4);
    EXPECT_STREQ(buffer, "both");
    // Spanning works by field number too: field 1 exists in both windows. The unscoped sm_getfield
    // reads the top window and the scoped call reads the base.
    ASSERT_EQ(sm_n_putfield("#1@*", "num"), 0);
    ASSERT_EQ(sm_getfield(buffer, 1), 3);
    ASSERT_EQ(sm_n_getfield(buffer, "#1@orders"), 3);
    EXPECT_STREQ(buffer, "num");
}

TEST_F(ItemRefs, ScreensAreFoundByNameAndNumber) {
    ScreenRecord* found = nullptr;
    // Returns the window's number in the stack and puts the screen itself into the last argument.
    // The checks below show that an extension and a directory are ignored in the name, while upper
    // and lower case are not.
    EXPECT_EQ(fld_screen_find_by_name("orders", 0, &found), 0);
    EXPECT_EQ(found, base_);
    EXPECT_EQ(fld_screen_find_by_name("detail.scr", 0, &found), 1);
    EXPECT_EQ(found, top_);
    EXPECT_EQ(fld_screen_find_by_name("dir/detail", 0, &found), 1);
    EXPECT_EQ(fld_screen_find_by_name("DETAIL", 0, &found), -1);
    EXPECT_EQ(fld_screen_find_by_name("orders", 2, &found), -1);
    EXPECT_EQ(fld_screen_find_by_number(1, &found), 1);
    EXPECT_EQ(found, top_);
    // Two windows are numbered 0 and 1, so 2 is the first number past the top.
    EXPECT_EQ(fld_screen_find_by_number(2, &found), -1);
}

TEST_F(ItemRefs, MovingToOtherOccurrences) {
    // Stores 11, 22 and 33, different values, so that reading the wrong occurrence cannot pass
    // unnoticed.
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(sm_i_putfield("qty@orders", k, std::to_string(k * 11).c_str()), 0);
    ItemRef ref;
    ASSERT_NE(fld_ref_resolve(&ref, "qty@orders", 0, 0, 1, REF_READ), nullptr);
    char buffer[256];
    for (int k = 1; k <= 3; ++k) {
        // The seek changes the given reference in place and returns it, so the scope and name are
        // not parsed again for each occurrence.
        ASSERT_EQ(fld_ref_seek(&ref, k, REF_READ), &ref);
        fld_ref_get_text(buffer, &ref);
        EXPECT_EQ(std::string(buffer), std::to_string(k * 11));
    }
    // Occurrences run from 1 to 3 here, so both 4 and 0 fail, as does a null reference.
    EXPECT_EQ(fld_ref_seek(&ref, 4, REF_READ), nullptr);
    EXPECT_EQ(fld_ref_seek(&ref, 0, REF_READ), nullptr);
    EXPECT_EQ(fld_ref_seek(nullptr, 1, REF_READ), nullptr);
}

TEST_F(ItemRefs, NamedValuesRegisterReplaceAndRefuse) {
    // These names were not registered by the test, and they are there even though SetUp has just
    // reset the named values.
    EXPECT_EQ(sm_n_intval("@SM_INT_MAX"), 2147483647);
    EXPECT_EQ(sm_n_intval("@SM_SHORT_MAX"), 32767);
    EXPECT_EQ(sm_n_intval("@initialized"), 0);

    // The value is cut to the registered size without an error: eight characters go in and the
    // first five are kept.
    ASSERT_EQ(sm_i_putfield("@total", 2, "12345678"), 0);
    char buffer[256];
    ASSERT_EQ(sm_i_getfield(buffer, "@total", 2), 5);
    EXPECT_STREQ(buffer, "12345");
    ASSERT_EQ(sm_i_putfield("@total", 2, "ab"), 0);
    EXPECT_EQ(sm_i_getfield(buffer, "@total", 2), 2);
    // Only occurrence 2 was written, yet the count is 2: it reaches up to the last one with a
    // value. The maximum is the registered 3.
    EXPECT_EQ(sm_n_num_occurs("@total"), 2);
    EXPECT_EQ(sm_n_max_occur("@total"), 3);

    // Registering a name again replaces the old entry. The new size and count apply and the stored
    // values are gone, so the read gives length 0.
    ASSERT_EQ(fld_named_value_register("@total", 2, 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sm_n_max_occur("@total"), 1);
    EXPECT_EQ(sm_n_getfield(buffer, "@total"), 0);

    // Static, so that the lambda can change them without a capture.
    static int calls = 0;
    static int refuse = 0;
    auto callback = [](const char*, int, void*, char* data, int, int) {
        ++calls;
        // Only a call that carries data can be refused, so a call without data returns 0 whatever
        // the test has set.
        return data != nullptr ? refuse : 0;
    };
    ASSERT_EQ(fld_named_value_register("@guarded", 4, 1, 7, callback, nullptr), 0);
    // Registering already calls the callback once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sm_n_putfield("@guarded", "ok"), 0);
    refuse = 1;
    // A nonzero answer from the callback makes the write fail with -1.
    EXPECT_EQ(sm_n_putfield("@guarded", "no"), -1);
    refuse = 0;
    // Taken here because the writes above called the callback too. Only the single extra call made
    // by the removal is checked.
    int before = calls;
    EXPECT_EQ(fld_named_value_remove("@guarded"), 0);
    EXPECT_EQ(calls, before + 1);
    EXPECT_EQ(fld_named_value_remove("@guarded"), -1);

    // Each entry breaks one rule: the name must begin with "@" and have something after it, sizes
    // of 0 and 256 are refused, and so are occurrence counts of 0 and 256. A null name is refused
    // as well.
    struct Bad {
        const char* name;
        int size;
        int occurrences;
    };
    const Bad bad[] = {{"nostart", 4, 1}, {"@", 4, 1}, {"@x", 0, 1}, {"@x", 256, 1}, {"@x", 4, 0}, {"@x", 4, 256},
                       {nullptr, 4, 1}};
    for (const Bad& b : bad) EXPECT_EQ(fld_named_value_register(b.name, b.size, b.occurrences, 0, nullptr, nullptr), -1);
}

TEST_F(ItemRefs, TextParsersReadReferences) {
    ASSERT_EQ(sm_i_putfield("qty@orders", 2, "12"), 0);
    ASSERT_EQ(sm_n_putfield("note", "it's here"), 0);
    // The parser takes the whole reference with its scope and stops at the comma, leaving the rest
    // for the caller.
    const char* text = "qty[2]@orders, rest";
    EXPECT_EQ(txt_parse_int_or_ref(&text, 0, 0), 12);
    EXPECT_STREQ(text, ", rest");
    // A name that cannot be resolved gives -1, which a caller must not confuse with a value.
    text = "nosuch";
    EXPECT_EQ(txt_parse_int_or_ref(&text, 0, 0), -1);
    int values[3] = {};
    int signs[3] = {};
    // A list may mix references and plain numbers. Two entries are found although there is room
    // for three, and the sign of "-3" is reported separately in the second array.
    text = "(qty[2]@orders, -3)";
    EXPECT_EQ(txt_parse_int_list(&text, values, signs, 0, 0, 3), 2);
    EXPECT_EQ(values[0], 12);
    EXPECT_EQ(signs[1], -1);
    char buffer[16] = {};
    // In "it's here" the h is the sixth character, so 6,4 picks the last word. The parser stops
    // after the closing bracket.
    text = "note(6,4) next";
    EXPECT_EQ(txt_parse_value_arg(&text, buffer, 10, 0, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "here");
    EXPECT_STREQ(text, " next");
    text = "note";
    // The limit of 4 cuts the nine-character value to its beginning. The result is compared by
    // length, without relying on a terminator.
    EXPECT_EQ(txt_parse_value_arg(&text, buffer, 4, 0, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "it's");

    ItemRefParse parse{};
    text = "qty[3]@orders";
    // With REF_WHOLE the text is only split into its parts: the subscript and scope name are
    // filled in, and no resolved item is given.
    EXPECT_EQ(fld_ref_parse(&parse, &text, 0, 0, REF_WHOLE), 0);
    EXPECT_EQ(parse.result, nullptr);
    EXPECT_EQ(parse.subscript, 3);
    EXPECT_STREQ(parse.scope_name, "orders");
    // Cleared so that the parts of the previous text cannot affect the next parse.
    parse = ItemRefParse{};
    text = "nosuch";
    EXPECT_NE(fld_ref_parse(&parse, &text, 0, 0, REF_READ), 0);
}

namespace {

// A field with an edit mask holds its value in the display form, with the
// mask's literals; items read it in its data form and store what they are
// given through the mask.
TEST(MaskedItems, ReadWithoutTheLiteralsAndStoreThroughTheMask) {
    // Declared before the stack, so that both compiled masks outlive the screens that are built
    // with them.
    char phone[64];
    char code[64];
    // Each \9 stands for one position to fill and the hyphen is a literal, so the field is 8 wide
    // and holds 7 characters of data.
    ASSERT_GT(mask_compile(phone, "\\9\\9\\9-\\9\\9\\9\\9"), 0);
    ASSERT_GT(mask_compile(code, "\\9-\\9"), 0);
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("masks")
                                     .field("phone", 1, 1, 8).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, phone)
                                     .field("code", 2, 1, 4).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, code)
                                     .protect(PROT_RTJUST)
                                     .build());
    ElementRecord* shown = scr_element_of(s, 1);
    ASSERT_EQ(sm_n_putfield("phone", "5551234"), 0);
    // The display text is read directly from the element, by length, because the item functions
    // would leave the hyphen out.
    EXPECT_EQ(std::string(shown->text, 8), "555-1234");
    char buffer[256];
    EXPECT_EQ(sm_n_getfield(buffer, "phone"), 7);
    EXPECT_STREQ(buffer, "5551234");
    EXPECT_EQ(fld_elem_get_text(buffer, shown), 7);
    EXPECT_STREQ(buffer, "5551234");
    EXPECT_EQ(sm_n_dlength("phone"), 7);

    // Storing the value read leaves the display as it is.
    ItemRef ref;
    // The reference fetches the value as "5551234". Storing it passes through the mask again,
    // which puts the hyphen back, so reading and writing unchanged data does not disturb the
    // display.
    ASSERT_NE(fld_ref_resolve(&ref, "phone", 0, 0, 0, REF_WRITE), nullptr);
    EXPECT_EQ(fld_ref_store(&ref, 0), 0);
    EXPECT_EQ(std::string(ref.data, 7), "5551234") << "the reference keeps the data form";
    fld_ref_free(&ref, 0);
    EXPECT_EQ(std::string(shown->text, 8), "555-1234");

    // The literals do not count as data: after an empty store the length read is 0, not 1 for the
    // hyphen.
    ASSERT_EQ(sm_n_putfield("phone", ""), 0);
    EXPECT_EQ(sm_n_getfield(buffer, "phone"), 0);

    // A right-justified mask fills from the right.
    ASSERT_EQ(sm_n_putfield("code", "12"), 0);
    // The formatted value "1-2" takes three of the four columns. Right justification puts the
    // spare blank in front, and reading gives only the two digits.
    EXPECT_EQ(std::string(scr_element_of(s, 2)->text, 4), " 1-2");
    EXPECT_EQ(sm_n_getfield(buffer, "code"), 2);
    EXPECT_STREQ(buffer, "12");
}

}  // namespace
