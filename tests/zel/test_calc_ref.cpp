// The calculator over fields: references to fields and occurrences, relative
// field numbers and occurrences, substrings, scopes, @-functions, calls of
// installed functions with converted arguments, indirection, the parse of
// reference texts, and math edits storing into fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/itemref.h"
#include "screens/namedvalue.h"
#include "screens/screenrec.h"
#include "sm_calc.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_zel.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_calc_support.h"
#include "zel/calcref.h"
#include "test_zel_support.h"

using calc_test::evaluate;
using calc_test::expect_outcome;
using calc_test::Outcome;
using calc_test::Want;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Field numbers of the test screen.
constexpr int kQty = 1;      // 1-3
// Follows from the build order in orders_screen: qty takes numbers 1 to 3 and price 4 to 6, so
// total starts at 7. A field inserted before it there makes this number wrong.
constexpr int kTotal = 7;    // 7-9

// An amount edit: two decimals, "." as decimal character, "," between thousands.
std::vector<uint8_t> amount_edit() {
    // Bytes not set below stay zero. On amt, 12 columns wide, the edit turns 1234.5 into four
    // blanks and "1,234.50", and 5 into eight blanks and "5.00". Read back in an expression,
    // "1,234.50" counts as 1234.5, which is why "amt + 1" gives 1235.5.
    std::vector<uint8_t> data(17, 0);
    data[5] = '.';   // rounding half up
    data[6] = '.';
    data[7] = 2;
    data[8] = 2;
    data[9] = ',';
    return data;
}

// Fields are numbered in the order they are added, and an array of three takes three numbers in a
// row. Tests use these numbers directly, such as "#12" for name and "orders!#10" for a, so a new
// field belongs at the end, and one put in earlier shifts every number after it.
ScreenBuilder orders_screen() {
    ScreenBuilder b("orders", 24, 80);
    b.field("qty", 1, 1, 5).array(3)         // 1-3
        .field("price", 1, 10, 5).array(3)   // 4-6
        .field("total", 1, 20, 8).array(3)   // 7-9
        .field("a", 5, 1, 10)                // 10
        .field("b", 6, 1, 10)                // 11
        .field("name", 7, 1, 10)             // 12
        .field("s", 8, 1, 10)                // 13
        .field("n12", 9, 1, 5)               // 14
        .field("n9", 10, 1, 5)               // 15
        .field("t12a", 11, 1, 5)             // 16
        .field("d1", 12, 1, 10).attr(46, "n%m/%d/%4y")   // 17
        .field("d2", 13, 1, 10).attr(46, "n%m/%d/%4y")   // 18
        .field("amounts", 14, 1, 8).array(3)  // 19-21
        .field("zero", 18, 1, 5)              // 22
        .field("yes", 19, 1, 3)               // 23
        .field("x", 20, 1, 10)                // 24
        .field("ind", 21, 1, 20)              // 25
        .field("loop", 22, 1, 10)             // 26
        .field("amt", 23, 1, 12).attr_bytes(47, amount_edit());  // 27
    return b;
}

// Functions installed for the calls inside expressions.
int t_add(int a, int b) { return a + b; }
// Writes a null text as "null", so the cases can tell @NULL (t_cat(@NULL, 1) gives "null1") from
// an argument left out, which arrives as an empty text (t_cat(, 2) gives "2").
const char* t_cat(const char* s, int i) {
    // Static because the pointer is returned to the caller. The next call overwrites it, so a
    // result has to be used or copied before t_cat runs again.
    static char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%d", s != nullptr ? s : "null", i);
    return buffer;
}
// Gives back exactly what it was handed. As it is installed without an argument list, that is the
// text of the whole call: "t_raw(x y)" comes back as "t_raw(x y)", name and brackets included.
const char* t_raw(const char* text) {
    // Static so that the characters outlive the return; the pointer holds until the next call
    // assigns a new text.
    static std::string kept;
    kept = text;
    return kept.c_str();
}

// Takes seven texts, and the one call in the cases, t_seven('a'), is expected to be refused with
// 32897. A result of 7 there would show that the function had been called after all.
int t_seven(const char*, const char*, const char*, const char*, const char*, const char*, const char*) { return 7; }

// SetUp calls this before every test, and the math edit test calls SetUp again for each of its
// cases, so the flag keeps the functions from being installed more than once in a run.
void install_functions() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The letters in brackets say how arguments are converted: i to an int, s to a text.
    // IF_RETURNS_TEXT must be set on the functions that return a char pointer and left off those
    // that return an int. The array is static so that the entries outlive this function.
    static InstalledFunction functions[] = {
        {"t_add(i,i)", ufn_from(t_add), 0, 0, 0, 0},
        {"t_cat(s,i)", ufn_from(t_cat), 0, IF_RETURNS_TEXT, 0, 0},
        {"t_raw", ufn_from(t_raw), 0, IF_RETURNS_TEXT, 0, 0},
        {"t_seven(s,s,s,s,s,s,s)", ufn_from(t_seven), 0, 0, 0, 0},
    };
    // Has to equal the number of entries above; it is a variable because sm_install takes its
    // address.
    int count = 4;
    sm_install(IK_PROTO_FUNCS, functions, &count);
}

// The buffer starts empty and the result of sm_i_getfield is not looked at, so a field that cannot
// be read may look the same as an empty one. A case that expects "" does not by itself prove that
// the field exists.
std::string field_text(const char* name, int occurrence = 1) {
    char buffer[256] = "";
    sm_i_getfield(buffer, name, occurrence);
    return buffer;
}

// Puts a freshly filled orders screen on top of the stack for each test. Tests that push further
// screens cover it, and from then on its fields are reached only through a scope or a screen
// qualifier.
class CalcFields : public calc_test::CalcTest {
protected:
    void SetUp() override {
        CalcTest::SetUp();
        // Reset here and again in TearDown, so that named values left by one test cannot influence
        // the next, whichever order they run in.
        fld_named_values_reset();
        install_functions();
        screen_ = stack_.push(orders_screen().build());
        ASSERT_NE(screen_, nullptr);
        // Texts are listed by occurrence, starting at 1. total, b and x are left out on purpose of
        // the cases: they start empty, and the math edits rely on that to show that nothing was
        // stored. The third amounts text is empty and adds nothing to @sum, which gives 3.5. loop
        // holds a reference to itself, for the indirection that has no end.
        const std::pair<const char*, std::vector<const char*>> values[] = {
            {"qty", {"1", "2", "3"}},        {"price", {"4", "5", "6"}}, {"a", {"hello"}},
            {"name", {"abcdefgh"}},          {"s", {"XYZ"}},             {"n12", {"12"}},
            {"n9", {"9"}},                   {"t12a", {"12a"}},          {"d1", {"12/31/1999"}},
            {"d2", {"01/02/2000"}},          {"amounts", {"1.5", "2", ""}},
            {"zero", {"0"}},                 {"yes", {"Y"}},             {"ind", {"qty[2] + 1"}},
            {"loop", {":loop"}},             {"amt", {"1,234.50"}},
        };
        for (const auto& [name, texts] : values) {
            for (size_t k = 0; k < texts.size(); ++k) {
                // Occurrences count from 1 and the vector from 0, hence k + 1. A failed assertion
                // leaves SetUp only, with the remaining fields unfilled.
                ASSERT_EQ(sm_i_putfield(name, static_cast<int>(k + 1), texts[k]), 0) << name;
            }
        }
    }
    void TearDown() override {
        fld_named_values_reset();
        CalcTest::TearDown();
    }
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
};

// Evaluates a date expression as an integer and returns the day number. Status 0 and 1 both count
// as success; anything above 1 is reported together with the text, and the function still returns
// whatever the value holds.
int day_of(const char* text) {
    const char* cursor = text;
    CalcValue value{};
    value.type = CALC_INTEGER;
    int status = calc_eval_value(&value, 0, 0, &cursor, 0, nullptr);
    EXPECT_LE(status, 1) << text;
    // Copied out before the value is freed on the next line.
    int day = value.v.integer;
    calc_value_free(&value);
    return day;
}

}  // namespace

// The first number of a Want is the status. In these cases a true comparison or an integer result
// has status 1, a false comparison, a double or a text has 0, and a refused expression has its
// five-digit error code. Arithmetic gives a double even for whole operands, while a field read
// alone gives an integer: "qty[2] * price[2]" is the double 10, "qty[+1]" the integer 2.
TEST_F(CalcFields, ExpressionsWithReferencesFunctionsAndCalls) {
    struct Case {
        const char* text;
        // Field and occurrence the expression is evaluated for; relative references count from
        // them. For kTotal and 3, "qty * price" takes the third occurrence of both, 3 * 6 = 18,
        // and "qty[-1]" takes the second. Field 10 is no array, so there a plain qty reads
        // occurrence 1 even though 3 is passed.
        int field;
        int occurrence;
        Want want;
    };
    // The expected day number comes from the calculator itself, through a literal date. The
    // "@date(d1)" case therefore proves that a field and a literal give the same day, not which
    // number that day has.
    const double d1 = day_of("@date(12/31/1999)");
    // Some results worked out: @length adds up its arguments, 8 for name, 2 for 'xy' and 2 for 12,
    // giving 12. "@sum(amounts, qty, 10)" is 3.5 + 6 + 10 = 19.5. Converting to int cuts decimals
    // off, so "t_add(qty[3], 2.9)" is 3 + 2 = 5, and 3000000000 is refused because it does not
    // fit. Text reached by indirection does not inherit the occurrence: ":'qty'" for kTotal and 3
    // reads occurrence 1.
    const Case cases[] = {
        // Field texts compare as numbers only when both are numbers.
        {"n12 > n9", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        {"t12a > n9", 0, 0, {0, CALC_LOGICAL, 0, nullptr}},
        {"t12a < n9", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        {"n12 == '12'", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        {"n12 == 12", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        {"n9 == 'abc'", 0, 0, {0, CALC_LOGICAL, 0, nullptr}},
        {"t12a == 12", 0, 0, {32894, 0, 0, nullptr}},
        {"t12a == 0x0C", 0, 0, {32894, 0, 0, nullptr}},
        {"n12 == 0x0C", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        {"yes == (1 == 1)", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        {"t12a + 1", 0, 0, {32894, 0, 0, nullptr}},
        {"d1 < d2", 0, 0, {0, CALC_LOGICAL, 0, nullptr}},
        {"@date(d1) < @date(d2)", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        {"@date(d1)", 0, 0, {1, CALC_INTEGER, d1, nullptr}},
        {"@date(12/31/1999) == @date(d1)", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        {"@date(12/31/1999", 0, 0, {32890, 0, 0, nullptr}},
        {"@date(13/45/1999)", 0, 0, {32779, 0, 0, nullptr}},
        {"!yes", 0, 0, {0, CALC_LOGICAL, 0, nullptr}},
        {"yes && 1", 0, 0, {1, CALC_LOGICAL, 1, nullptr}},
        // Fields and occurrences.
        {"qty[2] * price[2]", 0, 0, {0, CALC_DOUBLE, 10, nullptr}},
        {"qty * price", kTotal, 3, {0, CALC_DOUBLE, 18, nullptr}},
        {"qty", kTotal, 2, {1, CALC_INTEGER, 2, nullptr}},
        {"qty[+1]", kTotal, 1, {1, CALC_INTEGER, 2, nullptr}},
        {"qty[-1]", kTotal, 3, {1, CALC_INTEGER, 2, nullptr}},
        {"qty[+0]", kTotal, 1, {32897, 0, 0, nullptr}},
        {"qty[-1]", 0, 0, {32897, 0, 0, nullptr}},
        {"qty[4]", 0, 0, {32776, 0, 0, nullptr}},
        {"#1 + #2", 0, 0, {0, CALC_DOUBLE, 3, nullptr}},
        {"#+1", kQty, 0, {1, CALC_INTEGER, 2, nullptr}},
        {"#-1", kQty, 0, {32776, 0, 0, nullptr}},
        {"#[[3]]", 0, 0, {32776, 0, 0, nullptr}},
        {"qty[[3]]", 0, 0, {1, CALC_INTEGER, 3, nullptr}},
        {"name(2,3)", 0, 0, {0, CALC_STRING, 0, "bcd"}},
        {"name(7)", 0, 0, {0, CALC_STRING, 0, "gh"}},
        {"name(9)", 0, 0, {0, CALC_STRING, 0, ""}},
        {"#12(1,1)", 0, 0, {0, CALC_STRING, 0, "a"}},
        {"name(0,1)", 0, 0, {32897, 0, 0, nullptr}},
        {"name(1,-1)", 0, 0, {32897, 0, 0, nullptr}},
        {"name(1,2,3)", 0, 0, {32897, 0, 0, nullptr}},
        {"name()", 0, 0, {32897, 0, 0, nullptr}},
        {"qty[2]]", 0, 0, {1, CALC_INTEGER, 2, nullptr}},
        {"name(1,2)(1)", 0, 0, {32897, 0, 0, nullptr}},
        {"a ## b", 0, 0, {0, CALC_STRING, 0, "hello"}},
        {"amt + 1", 0, 0, {0, CALC_DOUBLE, 1235.5, nullptr}},
        {"qty[1] / zero", 0, 0, {32777, 0, 0, nullptr}},
        {"nosuchname + 1", 0, 0, {32776, 0, 0, nullptr}},
        // @-functions.
        {"@length(a, b)", 0, 0, {1, CALC_INTEGER, 5, nullptr}},
        {"@length(name, 'xy', 12)", 0, 0, {1, CALC_INTEGER, 12, nullptr}},
        {"@sum(amounts)", 0, 0, {0, CALC_DOUBLE, 3.5, nullptr}},
        {"@sum(amounts, qty, 10)", 0, 0, {0, CALC_DOUBLE, 19.5, nullptr}},
        {"@sum(amounts[2])", 0, 0, {0, CALC_DOUBLE, 2, nullptr}},
        {"@sum(name)", 0, 0, {32894, 0, 0, nullptr}},
        // Installed functions with converted arguments.
        {"t_add(qty[3], 2.9)", 0, 0, {1, CALC_INTEGER, 5, nullptr}},
        {"t_add('7', n9)", 0, 0, {1, CALC_INTEGER, 16, nullptr}},
        {"t_add(amt, 0)", 0, 0, {1, CALC_INTEGER, 1234, nullptr}},
        {"t_add(1)", 0, 0, {1, CALC_INTEGER, 1, nullptr}},
        // An argument left out before a ',' is an empty text or 0.
        {"t_add(, 2)", 0, 0, {1, CALC_INTEGER, 2, nullptr}},
        {"t_cat(, 2) ## 'x'", 0, 0, {0, CALC_STRING, 0, "2x"}},
        {"t_add(1, 2, 3)", 0, 0, {1, CALC_INTEGER, 3, nullptr}},
        {"t_add(3000000000, 1)", 0, 0, {32897, 0, 0, nullptr}},
        {"qty[1, 2]", 0, 0, {32897, 0, 0, nullptr}},
        {"t_add(1, 2) * 2", 0, 0, {0, CALC_DOUBLE, 6, nullptr}},
        {"t_cat('ab', 7.9, 99)", 0, 0, {0, CALC_STRING, 0, "ab7"}},
        {"t_cat(@NULL, 1)", 0, 0, {0, CALC_STRING, 0, "null1"}},
        {"t_cat(name(1,2), qty[2])", 0, 0, {0, CALC_STRING, 0, "ab2"}},
        {"t_raw(x y)", 0, 0, {0, CALC_STRING, 0, "t_raw(x y)"}},
        {"t_seven('a')", 0, 0, {32897, 0, 0, nullptr}},
        {"nosuch(1)", 0, 0, {32850, 0, 0, nullptr}},
        // Indirection.
        {":ind", 0, 0, {0, CALC_DOUBLE, 3, nullptr}},
        {":'1 + 1'", 0, 0, {0, CALC_DOUBLE, 2, nullptr}},
        {":'1 2'", 0, 0, {32799, 0, 0, nullptr}},
        {":loop", 0, 0, {32887, 0, 0, nullptr}},
        {":'qty'", kTotal, 3, {1, CALC_INTEGER, 1, nullptr}},
        {":'qty + 0'", kTotal, 3, {0, CALC_DOUBLE, 1, nullptr}},
        {"qty", 0, 0, {1, CALC_INTEGER, 1, nullptr}},
        {"qty", kTotal, 3, {1, CALC_INTEGER, 3, nullptr}},
        {"qty", 10, 3, {1, CALC_INTEGER, 1, nullptr}},
    };
    // All cases run on the values of a single SetUp, so an expression added here must not change a
    // field that a later one reads.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_outcome(evaluate(c.text, 0, 0, c.field, c.occurrence), c.want);
    }
}

// The object id that a reference record of the parse carries.
ObjectId parsed_object(const std::string& text, int* error) {
    // Zeroed first, so that a parse that stores no object id yields 0. The cursor points into
    // text, which the caller keeps alive for the length of the call.
    ItemRefParse parse{};
    const char* cursor = text.c_str();
    *error = calc_eval_item_ref(&parse, &cursor, 0, 0, 0, nullptr);
    // Returned whatever the outcome, so callers have to check error as well as the id.
    return parse.object_id;
}

// Moves the calculator's id counter past `id`, so that the next id it gives
// out differs from every id up to `id` of the C interface.
void advance_calculator_ids(ObjectId id) {
    // One object serves for every id, since only the numbers matter. It lives on the stack, so
    // what the registry attached to it is released by hand after the loop.
    ScreenObject spare{OBJ_KIND_LABEL, nullptr, nullptr};
    // The id just made is released before the comparison, so the last one, the first above id, is
    // given up too. With id 5 and a registry about to give out 3, the loop makes and releases 3,
    // 4, 5 and 6, then stops. It ends only because a released number is not handed out again at
    // once.
    for (ObjectId made = 0; made <= id; pr_id_release(CALC_ID_REGISTRY, made)) {
        made = pr_id_assign(CALC_ID_REGISTRY, OBJ_KIND_LABEL, &spare);
        // In a helper this assertion ends the helper only; the calling test goes on, and its own
        // check that the calculator's id is greater then fails.
        ASSERT_GT(made, 0);
    }
    obj_release_refs(&spare);
    ext_chain_free(spare.ext);
}

// "@id(n)" is how an object id is written as text: n is the C interface's id,
// and the reference carries the calculator's id of the same object.
TEST_F(CalcFields, AnObjectIdNamesItsWidget) {
    // The order matters: take the C id, move the calculator's counter past it, and only then
    // convert. Otherwise both numberings might give the widget the same number, and a mix-up of
    // the two would go unnoticed.
    const ObjectId c_id = pr_id_widget_name(0, 0, "a");
    ASSERT_GT(c_id, 0);
    advance_calculator_ids(c_id);
    const ObjectId zel_id = pr_id_convert(CALC_ID_REGISTRY, 0, c_id);
    // Guards the rest of the test, which proves something only while the two ids differ.
    ASSERT_GT(zel_id, c_id);
    std::string text = "@id(" + std::to_string(c_id) + ")";
    expect_outcome(evaluate(text.c_str()), {0, CALC_STRING, 0, "hello"});
    int error = -1;
    EXPECT_EQ(parsed_object(text, &error), zel_id);
    EXPECT_EQ(error, 0);
    // An id that only the calculator's own numbering knows names nothing.
    text = "@id(" + std::to_string(zel_id) + ")";
    EXPECT_EQ(evaluate(text.c_str()).status, 33084);
    // A number well past the id just converted, expected to fail with the same code as the
    // calculator's own id above.
    text = "@id(" + std::to_string(zel_id + 1000) + ")";
    EXPECT_EQ(evaluate(text.c_str()).status, 33084);
}

// "@obj(n)" takes the id that creating a component object hands out to C and
// Zel callers; only component objects are accepted.
TEST_F(CalcFields, AnObjIdNamesAComponentObject) {
    ScreenObject wrapper{OBJ_KIND_COM_WRAPPER, nullptr, nullptr};
    ScreenObject instance{OBJ_KIND_COM_INSTANCE, nullptr, nullptr};
    // Assigned in registry 0, the one pr_id_widget_name uses below and pr_id_convert converts
    // from, so these count as ids of the C interface.
    const ObjectId wrapper_id = pr_id_assign(0, OBJ_KIND_COM_WRAPPER, &wrapper);
    const ObjectId instance_id = pr_id_assign(0, OBJ_KIND_COM_INSTANCE, &instance);
    const ObjectId widget_id = pr_id_widget_name(0, 0, "a");
    ASSERT_GT(wrapper_id, 0);
    ASSERT_GT(instance_id, 0);
    // Passes the highest of the three ids, so that no calculator id made later can equal any of
    // them, the widget's included.
    advance_calculator_ids(std::max({wrapper_id, instance_id, widget_id}));
    for (ObjectId c_id : {wrapper_id, instance_id}) {
        SCOPED_TRACE(c_id);
        const ObjectId zel_id = pr_id_convert(CALC_ID_REGISTRY, 0, c_id);
        ASSERT_GT(zel_id, c_id);
        const std::string text = "@obj(" + std::to_string(c_id) + ")";
        int error = -1;
        EXPECT_EQ(parsed_object(text, &error), zel_id);
        EXPECT_EQ(error, 0);
        // Its id in the calculator's own numbering is no argument of @obj.
        EXPECT_EQ(evaluate(("@obj(" + std::to_string(zel_id) + ")").c_str()).status, 33084);
    }
    // This id is known to the C interface but belongs to a widget, so the refusal comes from the
    // kind of object and not from a failed lookup.
    EXPECT_EQ(evaluate(("@obj(" + std::to_string(widget_id) + ")").c_str()).status, 33084);
    // Both objects live on the stack, so their references and ext chains have to be released
    // before the test returns.
    for (ScreenObject* object : {&wrapper, &instance}) {
        obj_release_refs(object);
        ext_chain_free(object->ext);
    }
}

// A Zel procedure named in an expression is called with its arguments as
// texts; its result is field text, read as a number where it is one.
TEST_F(CalcFields, ZelProceduresAreCalledFromExpressions) {
    // Reset before and after, so that procedures made public by another test cannot answer these
    // calls and these two do not stay behind.
    zel_test::manager_reset();
    ost_test::TempDir dir;
    const std::string path = dir.write("exprcalls",
                                       "proc twice(a)\n  return a * 2\n"
                                       "string proc joined(a, b)\n  return a ## \"-\" ## b\n");
    // Must succeed before any case runs: until the module is public, twice and joined are unknown
    // names, which end in 32850 as nosuchproc does.
    ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
    struct Case {
        const char* text;
        Want want;
    };
    // twice(3) returns the text 6, which reads as a number, so adding 1 gives the double 7; alone,
    // twice(qty[2]) stays the integer 4. joined(1) leaves b without an argument, and it joins as
    // an empty text, giving "1-".
    const Case cases[] = {
        {"twice(3) + 1", {0, CALC_DOUBLE, 7, nullptr}},
        {"twice(qty[2])", {1, CALC_INTEGER, 4, nullptr}},
        {"twice(n12) == '24'", {1, CALC_LOGICAL, 1, nullptr}},
        {"joined(name(1,2), 1.5)", {0, CALC_STRING, 0, "ab-1.5"}},
        {"joined(1)", {0, CALC_STRING, 0, "1-"}},
        {"nosuchproc(1) + 1", {32850, 0, 0, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_outcome(evaluate(c.text), c.want);
    }
    zel_test::manager_reset();
}

// Each case gives the error code and the texts the fields must hold afterwards. Fields are checked
// after errors too, to show how much was stored before the edit stopped.
TEST_F(CalcFields, MathEditsStoreIntoTheirTargets) {
    struct Stored {
        const char* name;
        int occurrence;
        const char* text;
    };
    struct Case {
        const char* text;
        int field;
        int occurrence;
        int error;
        std::vector<Stored> stored;
    };
    // Statements store one by one: "a = 1; b = (2" keeps the 1 in a although the second fails,
    // while "a = 1 b = 2", lacking the semicolon, stores nothing. A substring target is padded to
    // its length and cut at the field's width: name(2,3) = 'Q' gives "aQ  efgh", and name(9,5) =
    // 'PQR' has room only for P and Q in ten columns. For 2 / 3, "%8.2" rounds to 0.67 and "%t8.2"
    // cuts to 0.66.
    const std::vector<Case> cases = {
        {"total = qty * price", kTotal, 3, 0, {{"total", 1, ""}, {"total", 2, ""}, {"total", 3, "18"}}},
        {"total[1] = qty[+1]", kTotal, 1, 0, {{"total", 1, "2"}, {"total", 2, ""}}},
        {"a = 1; b = a + 1", 0, 0, 0, {{"a", 1, "1"}, {"b", 1, "2"}}},
        {"a = 1 b = 2", 0, 0, 32872, {{"a", 1, "hello"}, {"b", 1, ""}}},
        {"a = 1; b = (2", 0, 0, 32897, {{"a", 1, "1"}, {"b", 1, ""}}},
        {"\\ a = 2;", 0, 0, 0, {{"a", 1, "2"}}},
        {"name(2,3) = s", 0, 0, 0, {{"name", 1, "aXYZefgh"}}},
        {"name(2,3) = 'Q'", 0, 0, 0, {{"name", 1, "aQ  efgh"}}},
        {"name(2) = 'Q'", 0, 0, 0, {{"name", 1, "aQ"}}},
        {"name(9,5) = 'PQR'", 0, 0, 0, {{"name", 1, "abcdefghPQ"}}},
        {"name(11,1) = 'Q'", 0, 0, 0, {{"name", 1, "abcdefgh"}}},
        {"name(0,1) = s", 0, 0, 32897, {{"name", 1, "abcdefgh"}}},
        {"x = 'abc'", 0, 0, 0, {{"x", 1, "abc"}}},
        {"x = 7 / 2", 0, 0, 0, {{"x", 1, "3.5"}}},
        {"x = 0x10", 0, 0, 0, {{"x", 1, "16"}}},
        {"x = 1 == 1", 0, 0, 0, {{"x", 1, "1"}}},
        {"x = n12", 0, 0, 0, {{"x", 1, "12"}}},
        {"%8.2 x = 1 / 3", 0, 0, 0, {{"x", 1, "    0.33"}}},
        {"%t x = 1", 0, 0, 32884, {{"x", 1, ""}}},
        {"%t8.2 x = 2 / 3", 0, 0, 0, {{"x", 1, "    0.66"}}},
        {"%8.2 x = 2 / 3", 0, 0, 0, {{"x", 1, "    0.67"}}},
        {"d1 = @date(12/31/2001)", 0, 0, 0, {{"d1", 1, "12/31/2001"}}},
        {"d1 = @date(d2) + 1", 0, 0, 0, {{"d1", 1, "1/3/2000"}}},
        {"d1 = 3012155", 0, 0, 32779, {{"d1", 1, "12/31/1999"}}},
        {"d1 = -1", 0, 0, 32779, {{"d1", 1, "12/31/1999"}}},
        {"d1 = 'soon'", 0, 0, 0, {{"d1", 1, "soon"}}},
        {"amt = 1234.5", 0, 0, 0, {{"amt", 1, "    1,234.50"}}},
        {"%5.1 x = 2", 0, 0, 0, {{"x", 1, "  2.0"}}},
        {"amt = 5", 0, 0, 0, {{"amt", 1, "        5.00"}}},
        {"name(1,2) = 12", 0, 0, 0, {{"name", 1, "12cdefgh"}}},
        {"a 5", 0, 0, 32893, {{"a", 1, "hello"}}},
        {"5 = 1", 0, 0, 32885, {}},
        {"nosuch = 1", 0, 0, 32885, {}},
        {"", 0, 0, 32870, {}},
        {"a = 1", 0, -1, 32776, {{"a", 1, "hello"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Called by hand, this pushes another filled orders screen on top of the fixture's own,
        // and the edit works on that one. The pop at the end of the loop body balances it, so
        // nothing in between may skip the rest of the body.
        SetUp();  // fresh values
        EXPECT_EQ(calc_math_edit(c.field, c.occurrence, c.text, nullptr), c.error);
        for (const Stored& s : c.stored) {
            EXPECT_EQ(field_text(s.name, s.occurrence), s.text) << s.name << "[" << s.occurrence << "]";
        }
        stack_.pop();
    }
}

TEST_F(CalcFields, SmCalcAnswersZeroOrMinusOne) {
    // The field number here is that of the third element itself, 7 + 2 = 9, where the cases above
    // pass the first element's number with the occurrence. Both ways store 3 * 6 = 18.
    EXPECT_EQ(sm_calc(kTotal + 2, 3, "total = qty * price"), 0);
    EXPECT_EQ(field_text("total", 3), "18");
    EXPECT_EQ(sm_calc(0, 0, "a = 1 / 0"), -1);
    // The division fails before the assignment stores anything, so a keeps its text.
    EXPECT_EQ(field_text("a"), "hello");
    // Starts at -1, which is no offset, so the check below proves that the call filled it in. The
    // expected 13 counts from 0 over the whole text, not the second statement, and is where the
    // "/" stands.
    int position = -1;
    EXPECT_EQ(calc_math_edit(0, 0, "a = 1; b = 1 / 0", &position), 32777);
    EXPECT_EQ(position, 13);
}

// Checks the record the parse fills, not a value read. The orders screen has no field cust, yet
// those cases succeed: a name is taken as written without being looked up.
TEST_F(CalcFields, ReferenceTextsParseIntoTheirParts) {
    struct Case {
        const char* text;
        int field;
        int occurrence;
        int flags;
        int error;
        uint8_t name_kind;
        const char* name;
        int number;
        uint8_t subscript_flags;
        int subscript;
        int subscript_end;
        int substring_start;
        int substring_length;
        uint8_t scope;
        const char* scope_name;
        const char* rest;
    };
    // Relative numbers are resolved during the parse: "#+1" for field 2 gives 3, and "qty[+1]" for
    // occurrence 2 gives 3. A range needs CALC_OPT_RANGES, without which "qty[1..3]" is refused
    // with 32897; an open end, as in "qty[2..]", becomes the largest int. The last column is what
    // the cursor has left: a blank ends the reference, so in "cust @orders" the scope is not
    // taken.
    const Case cases[] = {
        {"cust", 0, 0, 0, 0, REF_PARSE_NAME, "cust", 0, 0, 0, 0, 0, 0, 0, "", ""},
        {"cust + 1", 0, 0, 0, 0, REF_PARSE_NAME, "cust", 0, 0, 0, 0, 0, 0, 0, "", " + 1"},
        {"cust = 1", 0, 0, 0, 0, REF_PARSE_NAME, "cust", 0, 0, 0, 0, 0, 0, 0, "", " = 1"},
        {"@current", 0, 0, 0, 0, REF_PARSE_NAME, "@current", 0, 0, 0, 0, 0, 0, 0, "", ""},
        {"*", 0, 0, 0, 0, REF_PARSE_NAME, "*", 0, 0, 0, 0, 0, 0, 0, "", ""},
        {"*[2] + 1", 0, 0, 0, 0, REF_PARSE_NAME, "*", 0, REF_SUB_PRESENT, 2, 0, 0, 0, 0, "", " + 1"},
        {"#3", 0, 0, 0, 0, REF_PARSE_NUMBER, "", 3, 0, 0, 0, 0, 0, 0, "", ""},
        {"#+1", 2, 0, 0, 0, REF_PARSE_NUMBER, "", 3, 0, 0, 0, 0, 0, 0, "", ""},
        {"qty[2]", 0, 0, 0, 0, REF_PARSE_NAME, "qty", 0, REF_SUB_PRESENT, 2, 0, 0, 0, 0, "", ""},
        {"qty[[2]]", 0, 0, 0, 0, REF_PARSE_NAME, "qty", 0, REF_SUB_PRESENT | REF_SUB_ELEMENT, 2, 0, 0, 0, 0, "", ""},
        {"qty[]", 0, 0, 0, 0, REF_PARSE_NAME, "qty", 0, REF_SUB_ALL, 0, 0, 0, 0, 0, "", ""},
        {"qty[+1]", 0, 2, 0, 0, REF_PARSE_NAME, "qty", 0, REF_SUB_PRESENT, 3, 0, 0, 0, 0, "", ""},
        {"qty[1 + 1]", 0, 0, 0, 0, REF_PARSE_NAME, "qty", 0, REF_SUB_PRESENT, 2, 0, 0, 0, 0, "", ""},
        {"qty[1..3]", 0, 0, CALC_OPT_RANGES, 0, REF_PARSE_NAME, "qty", 0, REF_SUB_PRESENT, 1, 3, 0, 0, 0, "", ""},
        {"qty[2..]", 0, 0, CALC_OPT_RANGES, 0, REF_PARSE_NAME, "qty", 0, REF_SUB_PRESENT, 2, 2147483647, 0, 0, 0, "", ""},
        {"name(2,3)", 0, 0, 0, 0, REF_PARSE_NAME, "name", 0, 0, 0, 0, 2, 3, 0, "", ""},
        {"name(2)", 0, 0, 0, 0, REF_PARSE_NAME, "name", 0, 0, 0, 0, 2, 0, 0, "", ""},
        {"name(1,2)@orders", 0, 0, 0, 0, REF_PARSE_NAME, "name", 0, 0, 0, 0, 1, 2, SCOPE_WINDOW, "orders", ""},
        {"cust@orders", 0, 0, 0, 0, REF_PARSE_NAME, "cust", 0, 0, 0, 0, 0, 0, SCOPE_WINDOW, "orders", ""},
        {"cust@*", 0, 0, 0, 0, REF_PARSE_NAME, "cust", 0, 0, 0, 0, 0, 0, SCOPE_ALL_WINDOWS, "", ""},
        {"cust@@*", 0, 0, 0, 0, REF_PARSE_NAME, "cust", 0, 0, 0, 0, 0, 0, SCOPE_ALL_LDBS, "", ""},
        {"cust@@blk[2]", 0, 0, 0, 0, REF_PARSE_NAME, "cust", 0, REF_SUB_PRESENT, 2, 0, 0, 0, SCOPE_LDB, "blk", ""},
        {"cust @orders", 0, 0, 0, 0, REF_PARSE_NAME, "cust", 0, 0, 0, 0, 0, 0, 0, "", " @orders"},
        {"", 0, 0, 0, 32870, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"5", 0, 0, 0, 32776, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"#-1", 0, 0, 0, 32776, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"cust", 0, -1, 0, 32776, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"qty[+0]", 0, 1, 0, 32897, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"qty[1][2]", 0, 0, 0, 0, REF_PARSE_NAME, "qty", 0, REF_SUB_PRESENT, 1, 0, 0, 0, 0, "", "[2]"},
        {"qty[1..3]", 0, 0, 0, 32897, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"name(0,1)", 0, 0, 0, 32897, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"cust@@#1", 0, 0, 0, 32894, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
        {"cust@orders@x", 0, 0, 0, 32894, 0, "", 0, 0, 0, 0, 0, 0, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ItemRefParse parse{};
        const char* cursor = c.text;
        int error = calc_eval_item_ref(&parse, &cursor, c.field, c.occurrence, c.flags, nullptr);
        ASSERT_EQ(error, c.error);
        if (error != 0) {
            // Compares pointers, not characters: after an error the cursor must still stand at the
            // start, so that a caller can try the same text another way.
            EXPECT_EQ(cursor, c.text);
            continue;
        }
        EXPECT_EQ(parse.name_kind, c.name_kind);
        EXPECT_STREQ(parse.name, c.name);
        EXPECT_EQ(parse.number, c.number);
        EXPECT_EQ(parse.subscript_flags, c.subscript_flags);
        EXPECT_EQ(parse.subscript, c.subscript);
        EXPECT_EQ(parse.subscript_end, c.subscript_end);
        EXPECT_EQ(parse.substring_start, c.substring_start);
        EXPECT_EQ(parse.substring_length, c.substring_length);
        EXPECT_EQ(parse.scope, c.scope);
        EXPECT_STREQ(parse.scope_name, c.scope_name);
        EXPECT_EQ(parse.result, nullptr);
        EXPECT_STREQ(cursor, c.rest);
    }
}

// A window named by number: '@#n' counted from the base form, '@#-n' from the
// topmost window down.
TEST_F(CalcFields, WindowNumbersAsScopes) {
    stack_.push(ScreenBuilder("detail").field("a", 1, 1, 8).build());
    stack_.push(ScreenBuilder("more").field("a", 1, 1, 8).build());
    // Asked for and not written as a constant, because "@#-1" is stored already converted to a
    // count from the base: with three windows it becomes 2.
    const int windows = sm_wcount();
    ASSERT_GE(windows, 2);
    const struct {
        const char* text;
        int error;
        int number;
    } cases[] = {
        {"cust@#2", 0, 2},
        {"cust@#-1", 0, windows - 1},
        {"cust@#", 32894, 0},
        {"cust@#x", 32894, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ItemRefParse parse{};
        const char* cursor = c.text;
        ASSERT_EQ(calc_eval_item_ref(&parse, &cursor, 0, 0, 0, nullptr), c.error);
        // After an error the record and the cursor are not checked here, only the code.
        if (c.error != 0) continue;
        EXPECT_STREQ(parse.name, "cust");
        EXPECT_EQ(parse.scope, SCOPE_WINDOW_NUMBER);
        EXPECT_EQ(parse.scope_number, c.number);
        EXPECT_STREQ(cursor, "");
    }
}

// The unknown name nosuch passes, since the check goes by form alone. Success moves the pointer
// past the reference, so text is set anew for each call. The "whole" variant also demands that
// nothing but blanks follows: "qty[2] " passes and "qty[2] x" gives 32872.
TEST_F(CalcFields, CheckingAReferenceReadsNothing) {
    const char* text = "qty[2] + 1";
    EXPECT_EQ(calc_check_item_ref(&text, 0, 0), 0);
    EXPECT_STREQ(text, " + 1");
    text = "nosuch(1, 2)";
    EXPECT_EQ(calc_check_item_ref(&text, 0, 0), 0);
    text = "qty[2] x";
    EXPECT_EQ(calc_check_item_ref_whole(&text, 0, 0), 32872);
    text = "qty[2] ";
    EXPECT_EQ(calc_check_item_ref_whole(&text, 0, 0), 0);
    text = "5";
    EXPECT_EQ(calc_check_item_ref(&text, 0, 0), 32776);
    text = "qty[";
    EXPECT_NE(calc_check_item_ref(&text, 0, 0), 0);
}

TEST_F(CalcFields, ScopesReadOtherWindows) {
    // Has to come before the push: sm_n_putfield writes to the screen on top, and once detail
    // covers orders the same call fills detail's a instead.
    ASSERT_EQ(sm_n_putfield("a", "below"), 0);
    stack_.push(ScreenBuilder("detail").field("a", 1, 1, 8).field("note", 2, 1, 10).build());
    ASSERT_EQ(sm_n_putfield("a", "top"), 0);
    expect_outcome(evaluate("a"), {0, CALC_STRING, 0, "top"});
    expect_outcome(evaluate("a@orders"), {0, CALC_STRING, 0, "below"});
    expect_outcome(evaluate("a@orders ## a"), {0, CALC_STRING, 0, "belowtop"});
    // Each reference reads its own scope, whatever the one before it named.
    expect_outcome(evaluate("a@detail ## a@orders ## a ## a@detail"), {0, CALC_STRING, 0, "topbelowtoptop"});
    expect_outcome(evaluate("qty[2]@orders"), {1, CALC_INTEGER, 2, nullptr});
    // A bracket after a name found only in another window is a substring when
    // the scope follows it.
    expect_outcome(evaluate("price(1,1)@orders"), {1, CALC_INTEGER, 4, nullptr});
    // qty exists only on the covered orders screen, so without a scope it is not found, although
    // "qty[2]@orders" above reads it.
    EXPECT_EQ(evaluate("qty").status, 32776);
    EXPECT_EQ(evaluate("a@@*").status, 32776);
    // The target has no scope and is found on the top screen, while the source is read from
    // orders, so a single edit can carry a value between windows.
    EXPECT_EQ(calc_math_edit(0, 0, "note = a@orders ## '!'", nullptr), 0);
    EXPECT_EQ(field_text("note"), "below!");
}

// Both screens have a field a with different text, so each result shows which screen was read.
TEST_F(CalcFields, ScreenQualifiersAndObjectFunctionsNameWidgets) {
    ASSERT_EQ(sm_n_putfield("a", "below"), 0);
    stack_.push(ScreenBuilder("detail").field("a", 1, 1, 8).build());
    ASSERT_EQ(sm_n_putfield("a", "top"), 0);
    struct Case {
        const char* text;
        Want want;
    };
    // Field numbers count within the screen they are applied to: number 10 is a on orders, number
    // 1 is a on detail. With these two screens, @screen_num(0) is the top one, while 1 and -1 both
    // reach orders. A missing name gives 32776 when written plainly but 33084 through @widget. A
    // screen qualifier cannot be combined with a scope, so "a@orders!a" is refused.
    const Case cases[] = {
        {"orders!a", {0, CALC_STRING, 0, "below"}},
        {"detail!a", {0, CALC_STRING, 0, "top"}},
        {"orders!#10", {0, CALC_STRING, 0, "below"}},
        {"orders!qty[2]", {1, CALC_INTEGER, 2, nullptr}},
        {"@widget('a')", {0, CALC_STRING, 0, "top"}},
        {"orders!@widget('a')", {0, CALC_STRING, 0, "below"}},
        {"@screen('orders')!a", {0, CALC_STRING, 0, "below"}},
        {"@field_num(1)", {0, CALC_STRING, 0, "top"}},
        {"@screen_num(1)!a", {0, CALC_STRING, 0, "below"}},
        {"@screen_num(0)!a", {0, CALC_STRING, 0, "top"}},
        {"@screen_num(-1)!a", {0, CALC_STRING, 0, "below"}},
        {"orders!@field_num(10)", {0, CALC_STRING, 0, "below"}},
        {"orders!a ## detail!a", {0, CALC_STRING, 0, "belowtop"}},
        {"nosuch!a", {32776, 0, 0, nullptr}},
        {"orders!nosuch", {32776, 0, 0, nullptr}},
        {"@widget('nosuch')", {33084, 0, 0, nullptr}},
        {"@widget('a', 'b')", {32897, 0, 0, nullptr}},
        {"@widget()", {32897, 0, 0, nullptr}},
        {"5!a", {32894, 0, 0, nullptr}},
        {"a@orders!a", {32894, 0, 0, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_outcome(evaluate(c.text), c.want);
    }
}
