// Installed-function calls: lookup in lists sorted on demand, the call shapes
// of the kinds, prototyped calls with arguments read from the call text, the
// names that run as Zel procedures, missing functions, and the screen
// functions called while a form and a window over it open and close.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_install.h"
#include "sm_msgs.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "zel/calcvalue.h"
#include "zel/ufncall.h"

using ost_test::ScreenBuilder;
using ost_test::TempDir;

namespace {

// Each logging stub appends one line here. Tests compare the whole vector, so a missing, extra or
// reordered call fails as surely as a wrong argument.
std::vector<std::string> g_calls;

int log_field(int field, char* contents, int occurrence, int flags) {
    g_calls.push_back("field " + std::to_string(field) + " " + (contents != nullptr ? contents : "-") + " " +
                      std::to_string(occurrence) + " " + std::to_string(flags));
    return 7;
}
int log_screen(const char* name, int mode) {
    g_calls.push_back(std::string("screen ") + (name != nullptr ? name : "-") + " " + std::to_string(mode));
    return 3;
}
// The text goes straight into a std::string, so unlike the field and screen stubs this one must be
// called with a non-null pointer.
int log_control(const char* text) {
    g_calls.push_back(std::string("control ") + text);
    return 11;
}
// The record is read as a NUL-terminated string, so a caller has to put a pointer to text in that
// word.
int log_grid(int widget, void* record, int flags) {
    g_calls.push_back("grid " + std::to_string(widget) + " " + static_cast<const char*>(record) + " " +
                      std::to_string(flags));
    return 0;
}
// The parameters are named after the positions in the word array they are expected to come from:
// word 4 first, then word 3.
int log_card(int four, int three) {
    g_calls.push_back("card " + std::to_string(four) + " " + std::to_string(three));
    return 0;
}
int log_raw(const char* text) {
    g_calls.push_back(std::string("raw ") + text);
    return 1;
}
int p_add(int a, int b) { return a + b; }
// Subtraction shows the order in which the arguments arrive, which p_add can't: reversed,
// p_sub(10, 3) computes 3 - 10 and gives -7.
int p_sub(int a, int b) { return a - b; }
// Logs a null pointer as "(null)" and an empty text as nothing, so tests can tell a null argument
// from a missing or empty one.
int p_mix(const char* s, int i, const char* t) {
    g_calls.push_back(std::string("mix ") + (s != nullptr ? s : "(null)") + " " + std::to_string(i) + " " +
                      (t != nullptr ? t : "(null)"));
    return i;
}
// The static string keeps the returned pointer valid after the return, but the next call
// overwrites it, so a result must be used before then. The argument must not be null.
const char* p_text(const char* s) {
    static std::string kept;
    kept = std::string("<") + s + ">";
    return kept.c_str();
}
double p_half(int i) { return i / 2.0; }

// Installs a list once per process: lists keep what is installed.
void install_once() {
    static bool done = false;
    if (done) return;
    done = true;
    // The names stand out of alphabetical order, so finding them also exercises the sorting.
    // "hollow" has a null function: its lookup succeeds, yet there is nothing to call, which is
    // what the unknown-function test needs.
    static InstalledFunction fields[] = {
        {"zeta", ufn_from(log_field), 0, 0, 0, 0},
        {"alpha", ufn_from(log_field), 0, 0, 0, 0},
        {"a_name_that_is_longer_than_thirty_one", ufn_from(log_field), 0, 0, 0, 0},
        {"mid", ufn_from(log_field), 0, 0, 0, 0},
        {"hollow", nullptr, 0, 0, 0, 0},
    };
    int count = 5;
    sm_install(IK_FIELD_FUNCS, fields, &count);
    static InstalledFunction screens[] = {{"scr_fn", ufn_from(log_screen), 0, 0, 0, 0}};
    // The count is passed by address and sm_install can write to it, as names_of relies on, so it
    // is set afresh before each install.
    count = 1;
    sm_install(IK_SCREEN_FUNCS, screens, &count);
    static InstalledFunction controls[] = {{"ctl", ufn_from(log_control), 0, 0, 0, 0}};
    count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    static InstalledFunction grids[] = {{"grid_fn", ufn_from(log_grid), 0, 0, 0, 0}};
    count = 1;
    sm_install(IK_GRID_FUNCS, grids, &count);
    static InstalledFunction cards[] = {{"card_fn", ufn_from(log_card), 0, 0, 0, 0}};
    count = 1;
    sm_install(IK_TAB_CARD_FUNCS, cards, &count);
    // The list in parentheses after a name gives the argument types, i for integer and s for text.
    // With IF_PROTOTYPED the call text is read as comma-separated expressions; the entries without
    // that flag take plain words as well, so "p_add_words 3 4" gives 7. p_raw has no type list and
    // receives the call text itself.
    static InstalledFunction protos[] = {
        {"p_raw", ufn_from(log_raw), 0, 0, 0, 0},
        {"p_add(i,i)", ufn_from(p_add), 0, IF_PROTOTYPED, 0, 0},
        {"p_add_words(i,i)", ufn_from(p_add), 0, 0, 0, 0},
        {"p_sub(i,i)", ufn_from(p_sub), 0, IF_PROTOTYPED | IF_REVERSE_ARGS, 0, 0},
        {"p_mix(s,i,s)", ufn_from(p_mix), 0, IF_PROTOTYPED, 0, 0},
        {"p_mix_words(s,i,s)", ufn_from(p_mix), 0, 0, 0, 0},
        {"p_text(s)", ufn_from(p_text), 0, IF_RETURNS_TEXT | IF_PROTOTYPED, 0, 0},
        {"p_half(i)", ufn_from(p_half), 0, IF_RETURNS_DOUBLE | IF_PROTOTYPED, 0, 0},
        {"p_quiet(i,i)", ufn_from(p_add), 0, IF_DISCARD_RESULT | IF_PROTOTYPED, 0, 0},
    };
    count = static_cast<int>(std::size(protos));
    sm_install(IK_PROTO_FUNCS, protos, &count);
}

// The installed lists live as long as the process and are shared by the tests, so only the log and
// the hook are reset around each one. Clearing the hook in TearDown keeps a test that stops early
// from leaving its own hook to the next.
class Ufn : public ::testing::Test {
protected:
    void SetUp() override {
        install_once();
        g_calls.clear();
    }
    void TearDown() override { ufn_unknown_function_hook = nullptr; }
};

// A null list makes sm_install a query: it returns the current list and stores its length in
// count. The names come out in the list's present order, which shows whether it has been sorted
// yet. If count were left at -1, the loop would not run and the result would be empty.
std::vector<std::string> names_of(int kind) {
    int count = -1;
    InstalledFunction* list = sm_install(kind, nullptr, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(list[i].name);
    return names;
}

}  // namespace

// Uses a kind that install_once leaves alone, because the first expectation holds only while
// nothing has searched the list. Installing keeps the order zulu, alpha, mike; the first
// ufn_lookup then sorts the list in place.
TEST(UfnLookup, ListsAreSortedWhenFirstSearched) {
    static InstalledFunction groups[] = {
        {"g_zulu", ufn_from(log_screen), 0, 0, 0, 0},
        {"g_alpha", ufn_from(log_screen), 0, 0, 0, 0},
        {"g_mike", ufn_from(log_screen), 0, 0, 0, 0},
    };
    int count = 3;
    sm_install(IK_GROUP_FUNCS, groups, &count);
    EXPECT_EQ(names_of(IK_GROUP_FUNCS), (std::vector<std::string>{"g_zulu", "g_alpha", "g_mike"}));
    InstalledFunction* entry = ufn_lookup(IK_GROUP_FUNCS, "g_mike");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->function, ufn_from(log_screen));
    EXPECT_EQ(names_of(IK_GROUP_FUNCS), (std::vector<std::string>{"g_alpha", "g_mike", "g_zulu"}));
}

TEST_F(Ufn, LookupFindsByNameAndKeepsTheCallText) {
    struct Case {
        int kind;
        const char* text;
        bool installed;
        unsigned char mask;
    };
    // The expected mask has one bit per argument, set for a text, and one more bit just past the
    // last argument. For p_mix(s,i,s) bits 0 and 2 give 0x5 and the end bit is 0x8, together 0xD;
    // p_add(i,i) has no text, so only its end bit 0x4 is set.
    const Case cases[] = {
        {IK_FIELD_FUNCS, "zeta", true, 0},
        {IK_FIELD_FUNCS, "alpha some arguments", true, 0},
        {IK_FIELD_FUNCS, "mid(1,2)", true, 0},
        // Only 31 characters count.
        {IK_FIELD_FUNCS, "a_name_that_is_longer_than_thirty_two", true, 0},
        {IK_FIELD_FUNCS, "nothing", false, 0},
        // A field function that no list holds but the prototyped list does.
        {IK_FIELD_FUNCS, "p_raw abc", true, ARG_MASK_RAW_TEXT},
        {IK_FIELD_FUNCS, "p_add(1, 2)", true, 0x4},
        {IK_SCREEN_FUNCS, "zeta", false, 0},
        {IK_PROTO_FUNCS, "p_mix", true, 0x5 | 0x8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InstalledFunction* entry = ufn_lookup(c.kind, c.text);
        // A name that isn't found still yields an entry, marked IS_NOT_INSTALLED, so callers must
        // check the state and not just the pointer. Null comes back for an empty or null text, and
        // for the status-line kind below.
        ASSERT_NE(entry, nullptr);
        // Compares pointers, not characters: the entry's name must be the caller's own text,
        // arguments included. That text therefore has to outlive the use of the entry.
        EXPECT_EQ(entry->name, c.text);
        EXPECT_EQ(entry->state, c.installed ? 0 : IS_NOT_INSTALLED);
        if (c.installed) {
            EXPECT_NE(entry->function, nullptr);
            EXPECT_EQ(entry->arg_mask, c.mask);
        }
    }
    EXPECT_EQ(ufn_lookup(IK_STATUS_LINE, "zeta"), nullptr);
    EXPECT_EQ(ufn_lookup(IK_FIELD_FUNCS, ""), nullptr);
    EXPECT_EQ(ufn_lookup(IK_FIELD_FUNCS, nullptr), nullptr);
    // The previous result stays valid for one more lookup.
    InstalledFunction* first = ufn_lookup(IK_FIELD_FUNCS, "zeta");
    // Both entries are read after this second lookup; with a single shared result entry, first
    // would now read "alpha" too.
    InstalledFunction* second = ufn_lookup(IK_FIELD_FUNCS, "alpha");
    EXPECT_STREQ(first->name, "zeta");
    EXPECT_STREQ(second->name, "alpha");
}

TEST_F(Ufn, EachKindIsCalledWithItsShape) {
    char contents[] = "abc";
    char record[] = "rec";
    // Pointers travel as integers in the word array, so the buffers they point to must live until
    // the call returns. The last word, 0x40, shows up as 64 in the log.
    const UfnWord field_words[] = {5, reinterpret_cast<UfnWord>(contents), 2, 0x40};
    EXPECT_EQ(ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, "alpha"), 0, field_words), 7);
    EXPECT_EQ(ufn_call(IK_SCREEN_FUNCS, ufn_lookup(IK_SCREEN_FUNCS, "scr_fn"), 128, "orders"), 3);
    EXPECT_EQ(ufn_call(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "ctl an argument"), 0, nullptr), 11);
    // Word 1 is not passed on: the grid function receives words 0, 2 and 3, here 9, "rec" and 4.
    const UfnWord grid_words[] = {9, 0, reinterpret_cast<UfnWord>(record), 4};
    ufn_call(IK_GRID_FUNCS, ufn_lookup(IK_GRID_FUNCS, "grid_fn"), 0, grid_words);
    // Each word holds its own index, so the logged "card 4 3" directly names the positions that
    // were passed.
    const UfnWord card_words[] = {0, 1, 2, 3, 4};
    ufn_call(IK_TAB_CARD_FUNCS, ufn_lookup(IK_TAB_CARD_FUNCS, "card_fn"), 0, card_words);
    // A field function found in the prototyped list gets its whole call text.
    ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, "p_raw abc"), 0, field_words);
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "field 5 abc 2 64",
                           "screen orders 128",
                           "control ctl an argument",
                           "grid 9 rec 4",
                           "card 4 3",
                           "raw p_raw abc",
                       }));
}

TEST_F(Ufn, PrototypedCallsReadTheirArgumentsFromTheText) {
    struct Case {
        const char* text;
        intptr_t result;
        const char* logged;  // what p_mix logged, or null
    };
    // Missing arguments count as zero, so "p_add(2)" gives 2 and "p_add(, 3)" gives 3. Constants
    // are converted to the declared type: 0x10 and '5' add up to 16 + 5 = 21, and the number 7
    // reaches p_mix as the text "7".
    const Case cases[] = {
        {"p_add(1 + 2, 4)", 7, nullptr},
        {"p_add(0x10, '5')", 21, nullptr},
        {"p_add(2)", 2, nullptr},
        {"p_add(, 3)", 3, nullptr},
        {"p_add()", 0, nullptr},
        {"p_add(1, 2, 3)", 0, nullptr},      // not parsed: not called
        {"p_add(1, (2)", 0, nullptr},         // not parsed: not called
        {"p_add_words 3 4", 7, nullptr},
        {"p_add_words(3, 4)", 7, nullptr},
        {"p_add_words '5' \"6\"", 11, nullptr},
        {"p_sub(10, 3)", -7, nullptr},       // arguments in reverse order
        {"p_quiet(1, 2)", 0, nullptr},
        {"p_mix('a b', 2 * 3, @NULL)", 6, "mix a b 6 (null)"},
        {"p_mix(7, 1, '')", 1, "mix 7 1 "},
        {"p_mix_words 'it\\'s' 5 last", 5, "mix it's 5 last"},
        {"p_mix_words one", 0, "mix one 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_calls.clear();
        // No control function has these names, so every case also depends on the lookup falling
        // back to the prototyped list.
        EXPECT_EQ(ufn_call(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, c.text), 0, nullptr), c.result);
        if (c.logged != nullptr) {
            EXPECT_EQ(g_calls, (std::vector<std::string>{c.logged}));
        }
    }
    EXPECT_STREQ(ufn_call_string(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "p_text('x' ## 'y')"), 0, nullptr),
                 "<xy>");
    EXPECT_DOUBLE_EQ(ufn_call_double(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "p_half(5)"), 0, nullptr), 2.5);
    // p_add computes 3 here, but IF_DISCARD_RESULT drops it: the string call gives an empty text
    // where the integer call above gives 0.
    EXPECT_STREQ(ufn_call_string(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "p_quiet(1, 2)"), 0, nullptr), "");
}

TEST_F(Ufn, EvaluatedArgumentsGoStraightToThePrototypedFunction) {
    InstalledFunction* entry = ufn_lookup(IK_PROTO_FUNCS, "p_mix");
    ASSERT_NE(entry, nullptr);
    // Zeroing matters for the third argument: only its type is set below, so its text pointer
    // stays null and p_mix logs "(null)".
    CalcValue args[3] = {};
    calc_value_set_string(&args[0], "first");
    calc_value_set_integer(&args[1], 42);
    args[2].type = CALC_STRING;  // a null text passes a null pointer
    CalcValue result{};
    EXPECT_EQ(ufn_proto_call_value(entry, &result, args, 3), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mix first 42 (null)"}));
    EXPECT_EQ(calc_type(&result), CALC_INTEGER);
    EXPECT_EQ(result.v.integer, 42);
    // The call uses up its arguments, leaving each with type 0, so they need no freeing afterwards
    // and must be set again before another call.
    for (const CalcValue& a : args) EXPECT_EQ(a.type, 0u);

    CalcValue one[1] = {};
    calc_value_set_string(&one[0], "z");
    EXPECT_EQ(ufn_proto_call_value(ufn_lookup(IK_PROTO_FUNCS, "p_text"), &result, one, 1), 0);
    EXPECT_EQ(calc_type(&result), CALC_FIELD_TEXT);
    EXPECT_STREQ(result.v.text, "<z>");
    calc_value_set_integer(&one[0], 9);
    EXPECT_EQ(ufn_proto_call_value(ufn_lookup(IK_PROTO_FUNCS, "p_half"), &result, one, 1), 0);
    EXPECT_EQ(calc_type(&result), CALC_DOUBLE);
    EXPECT_DOUBLE_EQ(result.v.real, 4.5);
    // Missing arguments are empty texts and zeros.
    g_calls.clear();
    // With no arguments p_mix gets empty texts, not null pointers, so the log shows blanks where
    // an explicit null text gave "(null)".
    EXPECT_EQ(ufn_proto_call_value(ufn_lookup(IK_PROTO_FUNCS, "p_mix"), &result, nullptr, 0), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mix  0 "}));
    calc_value_free(&result);
}

TEST_F(Ufn, NamesThatAreNoFunctionsRunAsZelOrAreReported) {
    // "nop" does nothing.
    EXPECT_EQ(ufn_call(IK_CONTROL_FUNCS, ufn_lookup(IK_CONTROL_FUNCS, "nop"), 0, nullptr), 0);
    // A name no list holds, and "zel ...", go to the Zel call interface, which
    // finds no procedure yet.
    EXPECT_EQ(ufn_call(IK_SCREEN_FUNCS, ufn_lookup(IK_SCREEN_FUNCS, "no_such_function"), 128, "orders"), -1);
    // scr_fn is installed as a screen function, but the "zel" prefix bypasses it, as the empty log
    // confirms.
    EXPECT_EQ(ufn_call(IK_SCREEN_FUNCS, ufn_lookup(IK_SCREEN_FUNCS, "zel scr_fn orders"), 128, "orders"), -1);
    EXPECT_TRUE(g_calls.empty());
    // An entry without a function goes to the unknown-function hook.
    static int seen_kind = 0;
    // The hook is a plain function pointer, so the lambda can't capture anything and has to report
    // through static variables.
    static std::string seen_name;
    ufn_unknown_function_hook = [](int kind, InstalledFunction* entry, intptr_t, const void*) -> intptr_t {
        seen_kind = kind;
        seen_name = entry->name;
        return 99;
    };
    const UfnWord words[] = {1, 0, 1, 0};
    EXPECT_EQ(ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, "hollow args"), 0, words), 99);
    EXPECT_EQ(seen_kind, IK_FIELD_FUNCS);
    // The hook sees the bare name, although the lookup was given "hollow args".
    EXPECT_EQ(seen_name, "hollow");
    // Without the hook the call is reported and gives nothing.
    ufn_unknown_function_hook = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, "hollow"), 0, words), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(hollow)"), std::string::npos);
}

TEST_F(Ufn, TheBareNameOfACallText) {
    struct Case {
        const char* text;
        const char* name;
        int rest;
    };
    const Case cases[] = {
        {"name", "name", 4},
        {"  name(1, 2)", "name", 6},
        {"name   rest", "name", 7},
        {"abcdefghijklmnopqrstuvwxyz0123456789 x", "abcdefghijklmnopqrstuvwxyz01234", 37},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The return value is the offset where the arguments start: blanks after the name are
        // skipped, but an opening parenthesis is not. For the overlong name the text is cut to 31
        // characters, while the offset 37 still passes all 36 characters and the blank.
        EXPECT_EQ(ufn_bare_name(c.text), c.rest);
        EXPECT_STREQ(ufn_bare_name_text(), c.name);
    }
}

// The screen functions of a form and a window over it, in the order opening
// and closing call them.
TEST_F(Ufn, ScreenFunctionsRunInOrderAsAFormAndAWindowOpenAndClose) {
    // Static because the lambdas below must convert to function pointers and so can't capture a
    // local. It outlives the test, hence the clear before use.
    static std::vector<std::string> log;
    log.clear();
    static InstalledFunction functions[] = {
        {"form_entry", ufn_from(+[](const char*, int mode) { log.push_back("form entry " + std::to_string(mode)); return 0; }), 0, 0, 0, 0},
        {"form_exit", ufn_from(+[](const char*, int mode) { log.push_back("form exit " + std::to_string(mode)); return 0; }), 0, 0, 0, 0},
        {"win_entry", ufn_from(+[](const char*, int mode) { log.push_back("window entry " + std::to_string(mode)); return 0; }), 0, 0, 0, 0},
        {"win_exit", ufn_from(+[](const char*, int mode) { log.push_back("window exit " + std::to_string(mode)); return 0; }), 0, 0, 0, 0},
    };
    int count = 4;
    sm_install(IK_SCREEN_FUNCS, functions, &count);
    int saved_exphide = opt_set_direct(EXPHIDE_OPTION, 1);

    TempDir dir;
    // Attributes 37 and 7: the screen's entry and exit functions.
    const std::string form = ScreenBuilder("form", 10, 40).attr(37, "form_entry").attr(7, "form_exit")
                                 .field("f", 1, 1, 5).write(dir, "form.scr");
    const std::string window = ScreenBuilder("win", 5, 20).attr(37, "win_entry").attr(7, "win_exit")
                                   .field("w", 1, 1, 5).write(dir, "win.scr");
    ASSERT_EQ(sm_r_form(form.c_str()), 0);
    ASSERT_EQ(sm_r_window(window.c_str(), 2, 2), 0);
    ASSERT_EQ(sm_close_window(), 0);
    ASSERT_EQ(sm_close_window(), 0);
    // A plain entry is 128 and a plain exit 16. When the window covers or uncovers the form, 256
    // is added: the form's exit becomes 16 + 256 = 272 and its entry 128 + 256 = 384. The form's
    // exit comes before the window's entry, and its entry after the window's exit.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "form entry 128",
                       "form exit 272",
                       "window entry 128",
                       "window exit 16",
                       "form entry 384",
                       "form exit 16",
                   }));
    opt_set_direct(EXPHIDE_OPTION, saved_exphide);
    while (scr_current() != nullptr) scr_close_top(1);
}
