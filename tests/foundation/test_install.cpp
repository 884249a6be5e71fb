// Installed functions: hook slots, function lists, argument masks and the list
// search.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/oshooks.h"
#include "sm_install.h"

namespace {

// What start_ok was last called with. Tests reset the counter before the step they measure, since
// installing in other tests may raise it too.
int starts_calls = 0;
// Starts as a non-null value, so that finding null later proves that start_ok was really called
// with a null request. The -1 below does the same for operation 0.
void* starts_request = reinterpret_cast<void*>(1);
int starts_operation = -1;

// A function in the shape of a scroll method: answers 1 (started).
int start_ok(void* request, int operation) {
    ++starts_calls;
    starts_request = request;
    starts_operation = operation;
    return 1;
}
// A scroll method that fails to start.
int start_fails(void*, int) { return 0; }
// Has its own address, so a test can tell by the function pointer which of two records is
// installed.
int other_function(void*, int) { return 1; }

sm_ifunc as_ifunc(int (*f)(void*, int)) { return ufn_from(f); }

// Builds a record with all other members zero, state included. The name pointer is stored as it
// is, so the text must outlive the record; the callers pass literals.
InstalledFunction record(const char* name, sm_ifunc function, unsigned char flags = 0,
                         unsigned char interval = 0, unsigned char mask = 0) {
    InstalledFunction r{};
    r.name = name;
    r.function = function;
    r.flags = flags;
    r.interval = interval;
    r.arg_mask = mask;
    return r;
}

// The kinds that hold a single function. Kinds 15 to 30 are missing because they hold lists, which
// sm_install treats differently.
const int kSlotKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 31, 32, 33, 100, 101, 102, 103, 104, 105, 106};

TEST(InstallSlots, InstallAskReplaceAndEmptyEachSlot) {
    for (int kind : kSlotKinds) {
        SCOPED_TRACE(kind);
        // A count of -1 only asks. The slot must be empty at this point, so every test that fills
        // a slot has to empty it again before it ends.
        int count = -1;
        EXPECT_EQ(sm_install(kind, nullptr, &count), nullptr);
        EXPECT_EQ(count, 0);

        InstalledFunction first = record("first", as_ifunc(start_ok), IF_BUILTIN, 9);
        // On the way in, 1 means that one record is given. On the way out, the count tells whether
        // the slot held a record before: 0 here, 1 when "second(i)" replaces "first".
        count = 1;
        EXPECT_EQ(sm_install(kind, &first, &count), nullptr);
        EXPECT_EQ(count, 0);
        ASSERT_NE(inst_hook_get(kind), nullptr);
        EXPECT_STREQ(inst_hook_get(kind)->name, "first");

        count = -1;
        InstalledFunction* asked = sm_install(kind, nullptr, &count);
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(count, 1);
        EXPECT_STREQ(asked->name, "first");
        EXPECT_EQ(asked->function, as_ifunc(start_ok));
        EXPECT_EQ(asked->flags, IF_BUILTIN);
        EXPECT_EQ(asked->interval, 9);

        InstalledFunction second = record("second(i)", as_ifunc(other_function));
        count = 1;
        // The result is the record that was replaced, not the new one, which has to be read with
        // inst_hook_get.
        InstalledFunction* before = sm_install(kind, &second, &count);
        ASSERT_NE(before, nullptr);
        EXPECT_STREQ(before->name, "first");
        EXPECT_EQ(count, 1);
        EXPECT_EQ(inst_hook_get(kind)->arg_mask, 2);  // masks are computed for slots too

        // An all-zero record with a count of 1 is a valid request. The record taken out still
        // comes back, so its owner can put it in again.
        InstalledFunction nothing{};  // neither name nor function empties the slot
        count = 1;
        before = sm_install(kind, &nothing, &count);
        ASSERT_NE(before, nullptr);
        EXPECT_STREQ(before->name, "second(i)");
        EXPECT_EQ(inst_hook_get(kind), nullptr);

        EXPECT_EQ(sm_install(kind, &first, nullptr), nullptr);  // a null count installs
        count = 0;
        before = sm_install(kind, &second, &count);              // a count of 0 empties
        ASSERT_NE(before, nullptr);
        EXPECT_STREQ(before->name, "first");
        EXPECT_EQ(inst_hook_get(kind), nullptr);

        sm_install(kind, &first, nullptr);
        count = 1;
        // The count comes back as 1 because the slot was filled until this call, although no
        // record was given.
        sm_install(kind, nullptr, &count);  // null records empty the slot
        EXPECT_EQ(inst_hook_get(kind), nullptr);
        EXPECT_EQ(count, 1);
    }
}

TEST(InstallSlots, KindsWithoutSlotOrListChangeNothing) {
    InstalledFunction r = record("f", as_ifunc(start_ok));
    // Values on both sides of the valid ranges: 0 and -3 below them, 34 and 99 at the ends of the
    // gap between 33 and 100, 107 and 1000 above. The count must come back untouched, whereas a
    // valid kind overwrites it.
    for (int kind : {0, -3, 34, 99, 107, 1000}) {
        SCOPED_TRACE(kind);
        int count = 1;
        EXPECT_EQ(sm_install(kind, &r, &count), nullptr);
        EXPECT_EQ(count, 1);
        count = -1;
        EXPECT_EQ(sm_install(kind, &r, &count), nullptr);
        EXPECT_EQ(count, -1);
        EXPECT_EQ(inst_hook_get(kind), nullptr);
    }
    int count = -2;  // a negative count other than -1
    EXPECT_EQ(sm_install(IK_HELP, &r, &count), nullptr);
    EXPECT_EQ(count, -2);
    EXPECT_EQ(inst_hook_get(IK_HELP), nullptr);
}

// Installing into these two slots calls the function at once with a null request and operation 0,
// and its answer decides whether it stays. 1 keeps it and 0 clears the function pointer.
TEST(InstallSlots, ScrollMethodSlotsAreStarted) {
    for (int kind : {IK_DEFAULT_SCROLL, IK_SECOND_SCROLL}) {
        SCOPED_TRACE(kind);
        starts_calls = 0;
        InstalledFunction good = record("good_scroll", as_ifunc(start_ok));
        sm_install(kind, &good, nullptr);
        EXPECT_EQ(starts_calls, 1);
        EXPECT_EQ(starts_request, nullptr);
        EXPECT_EQ(starts_operation, 0);
        EXPECT_EQ(inst_hook_get(kind)->function, as_ifunc(start_ok));

        InstalledFunction bad = record("bad_scroll", as_ifunc(start_fails));
        // The record stays in the slot with its name after a failed start. Code that uses the slot
        // must therefore test the function as well as the record.
        sm_install(kind, &bad, nullptr);
        ASSERT_NE(inst_hook_get(kind), nullptr);
        EXPECT_STREQ(inst_hook_get(kind)->name, "bad_scroll");
        EXPECT_EQ(inst_hook_get(kind)->function, nullptr);  // disabled after the failure
        // Empties the slot for the tests that expect to find it empty.
        int count = 0;
        sm_install(kind, nullptr, &count);
    }
    starts_calls = 0;  // other slots are not started
    InstalledFunction help = record("help", as_ifunc(start_ok));
    sm_install(IK_DEFAULT_GROUP, &help, nullptr);
    EXPECT_EQ(starts_calls, 0);
    int count = 0;
    sm_install(IK_DEFAULT_GROUP, nullptr, &count);
}

TEST(InstallSlots, InstallHookReportsAReplacedFunction) {
    // 0 means that the slot was empty before, -1 that a function was replaced or removed. The -1
    // is no error: the new function is in place afterwards. Only a function is handed over, so the
    // record has no name.
    EXPECT_EQ(ufn_install_hook(IK_STATUS_LINE, as_ifunc(start_ok)), 0);
    ASSERT_NE(inst_hook_get(IK_STATUS_LINE), nullptr);
    EXPECT_EQ(inst_hook_get(IK_STATUS_LINE)->name, nullptr);
    EXPECT_EQ(ufn_install_hook(IK_STATUS_LINE, as_ifunc(other_function)), -1);
    EXPECT_EQ(inst_hook_get(IK_STATUS_LINE)->function, as_ifunc(other_function));
    EXPECT_EQ(ufn_install_hook(IK_STATUS_LINE, nullptr), -1);  // empties the slot
    EXPECT_EQ(inst_hook_get(IK_STATUS_LINE), nullptr);
    EXPECT_EQ(ufn_install_hook(IK_STATUS_LINE, nullptr), 0);
}

int write_char(int, char*) { return 1; }

// This slot is copied into os_hooks.char_output, through which characters are written. Emptying
// the slot must clear the copy too, or output would still go to the removed function.
TEST(InstallSlots, CharacterOutputReachesTheTerminalOutput) {
    InstalledFunction output = record("output", ufn_from(write_char));
    sm_install(IK_CHAR_OUTPUT, &output, nullptr);
    EXPECT_EQ(os_hooks.char_output, write_char);
    int count = 0;
    sm_install(IK_CHAR_OUTPUT, nullptr, &count);
    EXPECT_EQ(os_hooks.char_output, nullptr);
}

struct MaskCase {
    const char* name;
    int want;
};

// Bit n is set for n arguments, and bit i for a text argument at position i, counted from 0.
// "f(i,s,i)" gives 8 for three arguments plus 2 for the text in the second place, so 10. A name
// without parentheses gives 0, which keeps it apart from "f()" with 1.
TEST(InstallMasks, ArgumentMaskOfEachName) {
    // The first letter of an argument decides its type, so "string" counts as s, and c counts as
    // text like s. More than six arguments, an unknown letter, a capital S or a missing closing
    // parenthesis give 255. A comma with nothing behind it adds no argument.
    const MaskCase cases[] = {
        {"plain", 0},
        {"f()", 1},
        {"f( )", 1},
        {"f(i)", 2},
        {"f(s)", 3},
        {"f(s,i)", 5},
        {"f( s , i )", 5},
        {"f(string, int)", 5},
        {"f(c,s)", 7},
        {"f(i,s,i)", 10},
        {"f(i,i,i,i,i,i)", 64},
        {"f(s,s,s,s,s,s)", 127},
        {"f(i,i,i,i,i,i,i)", 255},
        {"f(x)", 255},
        {"f(S)", 255},
        {"f(s", 255},
        {"f(i,)", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inst_arg_mask(c.name), c.want);
    }
    EXPECT_EQ(inst_arg_mask(nullptr), 0);
}

// Copies the texts, so the result stays as it was when the list is sorted or extended later.
std::vector<std::string> names_of(const InstalledFunction* array, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(array[i].name);
    return names;
}

TEST(InstallLists, AppendAskSortAndSearch) {
    const InstalledFunction table[] = {
        record("zeta(s,i)", as_ifunc(start_ok), 0, 0, 77),
        record("alpha", as_ifunc(other_function)),
        record("mid", as_ifunc(start_ok), IF_BUILTIN),
    };
    // Other tests may have left records in this list, so the counts below are compared with the
    // number found here and not with fixed values.
    int before = -1;
    sm_install(IK_SCREEN_FUNCS, nullptr, &before);
    int count = 3;
    // Records are appended in the order given and stay in that order until the list is sorted.
    // Positions such as array[before] are therefore only good before the next search, and the
    // array is taken anew from each call.
    InstalledFunction* array = sm_install(IK_SCREEN_FUNCS, table, &count);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(count, before + 3);
    EXPECT_EQ(names_of(array + before, 3), (std::vector<std::string>{"zeta(s,i)", "alpha", "mid"}));
    EXPECT_EQ(array[before].arg_mask, 5);  // computed, whatever the caller gave
    EXPECT_EQ(array[count].flags, 1);      // the sentinel asks for sorting

    count = 3;  // the same table again: both copies stay
    array = sm_install(IK_SCREEN_FUNCS, table, &count);
    EXPECT_EQ(count, before + 6);

    InstalledFunction* found = inst_list_search(IK_SCREEN_FUNCS, "alpha");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->state, 0);
    EXPECT_EQ(found->function, as_ifunc(other_function));

    count = -1;
    array = sm_install(IK_SCREEN_FUNCS, nullptr, &count);
    ASSERT_EQ(count, before + 6);
    std::vector<std::string> names = names_of(array, count);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Both tables added one "alpha" and one "mid", so equal counts show that sorting dropped no
    // duplicate.
    EXPECT_EQ(std::count(names.begin(), names.end(), "alpha"), std::count(names.begin(), names.end(), "mid"));
    EXPECT_EQ(array[count].flags, 0);  // sorted: the mark is cleared

    // The name to look up ends at the parenthesis, so "zeta" is compared and the arguments play no
    // part. The result points at the text passed in, which must live as long as the result is
    // used.
    const std::string call = "zeta('x', 3)";
    found = inst_list_search(IK_SCREEN_FUNCS, call.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, call.c_str());  // the result carries the searched text
    EXPECT_EQ(found->function, as_ifunc(start_ok));
    // The mask comes from the installed name "zeta(s,i)", 4 for two arguments plus 1 for the text
    // in first place, and not from the arguments in the call.
    EXPECT_EQ(found->arg_mask, 5);
}

TEST(InstallLists, ReducingKeepsRecordsWithFlags) {
    const InstalledFunction table[] = {
        record("plain_one", as_ifunc(start_ok)),
        record("builtin", as_ifunc(start_ok), IF_BUILTIN),
        record("plain_two", as_ifunc(start_ok)),
        record("proto(i)", as_ifunc(start_ok), IF_PROTOTYPED),
    };
    int before = 0;
    sm_install(25, nullptr, &before);
    int count = 4;
    sm_install(25, table, &count);
    EXPECT_EQ(count, before + 4);
    // Reducing drops the records whose flags are 0. Of the four added here "builtin" and
    // "proto(i)" stay, so the list ends at before + 2.
    InstalledFunction* array = sm_install(25, nullptr, nullptr);  // a null count reduces
    ASSERT_NE(array, nullptr);
    count = -1;
    array = sm_install(25, nullptr, &count);
    ASSERT_EQ(count, before + 2);
    EXPECT_EQ(names_of(array + before, 2), (std::vector<std::string>{"builtin", "proto(i)"}));

    // A count of 0 reduces as well. Nothing without flags is left, so the second run changes
    // nothing.
    count = 0;
    array = sm_install(25, nullptr, &count);
    EXPECT_EQ(count, before + 2);

    const InstalledFunction plain[] = {record("gone", as_ifunc(start_ok))};
    count = 1;
    sm_install(27, plain, &count);
    count = 0;
    EXPECT_EQ(sm_install(27, nullptr, &count), nullptr);  // an empty list gives null
    EXPECT_EQ(count, 0);
}

// A list differs from a slot here: null records with a positive count empty a slot but leave a
// list as it is, and the count comes back unchanged.
TEST(InstallLists, NullRecordsWithACountChangeNothing) {
    int count = 2;
    EXPECT_EQ(sm_install(28, nullptr, &count), nullptr);
    EXPECT_EQ(count, 2);
    count = -1;
    EXPECT_EQ(sm_install(28, nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(InstallLists, TimerListsKeepTheirMaskByte) {
    // The mask 9 does not fit the name on purpose: "s_poll(i)" would compute to 2. The timer list
    // keeps the 9, while list 22 replaces it with 2. Both lists must be empty before, as the test
    // looks at the first record.
    const InstalledFunction timers[] = {record("s_poll(i)", as_ifunc(start_ok), 0, 5, 9)};
    int count = 1;
    InstalledFunction* array = sm_install(IK_CLOCK_TIMERS, timers, &count);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array[0].arg_mask, 9);
    EXPECT_EQ(array[0].interval, 5);
    count = 1;
    array = sm_install(22, timers, &count);  // other lists compute it
    EXPECT_EQ(array[0].arg_mask, 2);
}

// A change to this list starts every method that has a function, including those already running,
// so a scroll method must bear being started more than once.
TEST(InstallLists, ScrollMethodsAreStartedWhenTheListChanges) {
    const InstalledFunction methods[] = {
        record("scroll_good", as_ifunc(start_ok)),
        record("scroll_bad", as_ifunc(start_fails)),
        record("scroll_none", nullptr),
    };
    int before = -1;
    InstalledFunction* array = sm_install(IK_SCROLL_METHODS, nullptr, &before);
    int running = 0;  // methods already in the list are started again
    for (int i = 0; i < before; ++i) running += array[i].function != nullptr;
    starts_calls = 0;
    int count = 3;
    array = sm_install(IK_SCROLL_METHODS, methods, &count);
    ASSERT_EQ(count, before + 3);
    // Only scroll_good adds to the counter: start_fails does not count its calls, and scroll_none
    // has no function to call.
    EXPECT_EQ(starts_calls, running + 1);
    EXPECT_EQ(array[before].function, as_ifunc(start_ok));
    EXPECT_EQ(array[before + 1].function, nullptr);  // disabled after the failure
    EXPECT_EQ(array[before + 2].function, nullptr);
}

int unknown_kind = 0;
std::string unknown_name;

// The name is copied because the result points at the text of the search, which may be gone when
// the test looks at it.
void note_unknown(int kind, InstalledFunction* result) {
    unknown_kind = kind;
    unknown_name = result->name;
}

TEST(InstallSearch, FallsBackToThePrototypedList) {
    const InstalledFunction protos[] = {
        record("srch_proto_text", as_ifunc(start_ok)),
        record("srch_proto_int(i)", as_ifunc(other_function)),
    };
    int count = 2;
    sm_install(IK_PROTO_FUNCS, protos, &count);
    const InstalledFunction groups[] = {record("srch_group", as_ifunc(start_ok))};
    count = 1;
    sm_install(IK_GROUP_FUNCS, groups, &count);

    InstalledFunction* own = inst_list_search(IK_GROUP_FUNCS, "srch_group");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->state, 0);
    EXPECT_EQ(own->arg_mask, 0);  // found in its own list: no raw-text mark

    // These kinds look in the prototyped list when their own list has no match. A match there
    // without a parenthesised prototype is marked ARG_MASK_RAW_TEXT, while "srch_proto_int(i)"
    // keeps its computed mask of 2.
    for (int kind : {15, 16, 17, 18, 19, 29, 30}) {
        SCOPED_TRACE(kind);
        InstalledFunction* hit = inst_list_search(kind, "srch_proto_text some text");
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->state, 0);
        EXPECT_EQ(hit->function, as_ifunc(start_ok));
        EXPECT_EQ(hit->arg_mask, ARG_MASK_RAW_TEXT);
        hit = inst_list_search(kind, "srch_proto_int(4)");
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->arg_mask, 2);
    }

    inst_unknown_name_hook = note_unknown;
    // These kinds do not look in the prototyped list. A miss still gives a record, with a null
    // function, so callers have to test the state and not just the pointer.
    for (int kind : {21, 22, 23, 24, 25, 26, 27, 28}) {
        SCOPED_TRACE(kind);
        InstalledFunction* miss = inst_list_search(kind, "srch_proto_text");
        ASSERT_NE(miss, nullptr);
        EXPECT_EQ(miss->state, IS_NOT_INSTALLED);
        EXPECT_EQ(miss->flags, 2);
        EXPECT_EQ(miss->function, nullptr);
        EXPECT_STREQ(miss->name, "srch_proto_text");
        EXPECT_EQ(unknown_kind, kind);
    }
    // The hook receives the kind that was asked for and the whole text, arguments included.
    InstalledFunction* miss = inst_list_search(IK_FIELD_FUNCS, "srch_nowhere(1)");
    ASSERT_NE(miss, nullptr);
    EXPECT_EQ(miss->state, IS_NOT_INSTALLED);
    EXPECT_EQ(unknown_kind, IK_FIELD_FUNCS);
    EXPECT_EQ(unknown_name, "srch_nowhere(1)");
    // The hook is global. Left in place, it would also be called for the misses of later tests.
    inst_unknown_name_hook = nullptr;
}

// 14 and 31 lie just outside the list kinds 15 to 30. Such a kind or an empty name gives null,
// unlike an unknown name, which gives a record marked IS_NOT_INSTALLED.
TEST(InstallSearch, RefusesOtherKindsAndEmptyNames) {
    EXPECT_EQ(inst_list_search(14, "x"), nullptr);
    EXPECT_EQ(inst_list_search(31, "x"), nullptr);
    EXPECT_EQ(inst_list_search(IK_PROTO_FUNCS, ""), nullptr);
    EXPECT_EQ(inst_list_search(IK_PROTO_FUNCS, nullptr), nullptr);
}

TEST(InstallSearch, NamesCompareUpToThirtyOneCharacters) {
    const InstalledFunction grids[] = {
        record("grid_function_with_a_long_name_A", as_ifunc(start_ok)),
        record("short", as_ifunc(other_function)),
    };
    int count = 2;
    sm_install(IK_GRID_FUNCS, grids, &count);
    // Both names have 32 characters and differ only in the last one, so they count as equal.
    // Installed names must differ within their first 31 characters to be told apart.
    InstalledFunction* hit = inst_list_search(IK_GRID_FUNCS, "grid_function_with_a_long_name_B");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->state, 0);
    // A shorter or longer name is no match. A tab ends the name just as a space or an opening
    // parenthesis does.
    EXPECT_EQ(inst_list_search(IK_GRID_FUNCS, "shor")->state, IS_NOT_INSTALLED);
    EXPECT_EQ(inst_list_search(IK_GRID_FUNCS, "shorter")->state, IS_NOT_INSTALLED);
    EXPECT_EQ(inst_list_search(IK_GRID_FUNCS, "short\targs")->state, 0);
    EXPECT_EQ(inst_name_compare("abc(", "abc "), 0);
    EXPECT_LT(inst_name_compare("ab", "abc"), 0);
    EXPECT_GT(inst_name_compare("b", "abc"), 0);
    // A null name compares like an empty one.
    EXPECT_EQ(inst_name_compare(nullptr, ""), 0);
}

TEST(InstallSearch, ThePreviousResultStaysValid) {
    const InstalledFunction cards[] = {
        record("card_a", as_ifunc(start_ok)),
        record("card_b", as_ifunc(other_function)),
    };
    int count = 2;
    sm_install(IK_TAB_CARD_FUNCS, cards, &count);
    // The two results are separate records, so a caller may keep one result across one further
    // search. The test promises no more than that.
    InstalledFunction* first = inst_list_search(IK_TAB_CARD_FUNCS, "card_a");
    InstalledFunction* second = inst_list_search(IK_TAB_CARD_FUNCS, "card_b");
    EXPECT_NE(first, second);
    EXPECT_EQ(first->function, as_ifunc(start_ok));
    EXPECT_EQ(second->function, as_ifunc(other_function));
}

// To be found, a function must take exactly one integer, return neither text nor a double, and be
// non-null. IF_DISCARD_RESULT does not rule it out. Each name in the loop below breaks one of
// these conditions, or is not installed.
TEST(InstallSearch, FindsPrototypedFunctionsOfOneInteger) {
    const InstalledFunction protos[] = {
        record("p1_int(i)", as_ifunc(start_ok)),
        record("p1_text(s)", as_ifunc(start_ok)),
        record("p1_two(i,i)", as_ifunc(start_ok)),
        record("p1_returns_text(i)", as_ifunc(start_ok), IF_RETURNS_TEXT),
        record("p1_returns_double(i)", as_ifunc(start_ok), IF_RETURNS_DOUBLE),
        record("p1_nofunc(i)", nullptr),
        record("p1_discards(i)", as_ifunc(other_function), IF_DISCARD_RESULT),
    };
    int count = 7;
    sm_install(IK_PROTO_FUNCS, protos, &count);
    EXPECT_EQ(ufn_find_proto_int1("p1_int"), as_ifunc(start_ok));
    EXPECT_EQ(ufn_find_proto_int1("p1_discards"), as_ifunc(other_function));
    for (const char* name : {"p1_text", "p1_two", "p1_returns_text", "p1_returns_double", "p1_nofunc",
                             "p1_missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ufn_find_proto_int1(name), nullptr);
    }
}

}  // namespace
