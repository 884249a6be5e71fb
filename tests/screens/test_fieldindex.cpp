// Field numbers and the field-name index: names to field numbers, elements
// and occurrences, the sorted index and its linear fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/widgetops.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_screen.h"
#include "sm_scroll.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::StackedScreens;

namespace {

// Fields 1 "zeta", 2-4 "list" (three elements), 5 unnamed, 6 "abc", 7 "ab",
// 8 "Zeta", 9 a name with a byte above 127.
ScreenPtr named_screen() {
    // Numbers follow the order of the rows. The array takes rows 3 to 5 and with them numbers 2 to
    // 4, and the unnamed field uses up 5, so a field added or moved here shifts the numbers
    // expected below.
    return ScreenBuilder("names")
        .field("zeta", 1, 1, 5)
        .field("list", 3, 1, 5).array(3)
        .field("", 7, 1, 5)
        .field("abc", 8, 1, 5)
        .field("ab", 9, 1, 5)
        .field("Zeta", 10, 1, 5)
        .field("\xE9t\xE9", 11, 1, 5)
        .build();
}

// A count of -1, left when the index is freed, gives an empty list just as 0 does, so name_index
// is not read then.
std::vector<std::string> index_names(const ScreenRecord* screen) {
    std::vector<std::string> names;
    for (int i = 0; i < screen->named_field_count; ++i) names.push_back(screen->name_index[i].name);
    return names;
}

}  // namespace

TEST(FieldIndex, TheIndexIsSortedByBytesOneEntryPerWidget) {
    ScreenPtr screen = named_screen();
    // Nine elements give six entries: the three elements of list share one and the unnamed field
    // has none.
    EXPECT_EQ(screen->named_field_count, 6);
    // The bytes compare as unsigned: 'Z' (0x5A) comes before 'a' (0x61), and 0xE9 after 'z'
    // (0x7A), where a signed comparison would put it first.
    EXPECT_EQ(index_names(screen.get()), (std::vector<std::string>{"Zeta", "ab", "abc", "list", "zeta", "\xE9t\xE9"}));
    EXPECT_EQ(screen->name_index[3].field, scr_field_of(screen.get(), 2));
}

TEST(FieldIndex, NamesFindTheFirstElementWithAndWithoutTheIndex) {
    ScreenPtr screen = named_screen();
    struct Case {
        const char* name;
        int want;
    };
    const Case cases[] = {{"zeta", 1}, {"Zeta", 8}, {"ZETA", 0}, {"list", 2}, {"ab", 7},
                          {"abc", 6},  {"a", 0},    {"", 0},     {"\xE9t\xE9", 9}};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "index" : "linear search");
        // Freed only in the second pass, as the index does not come back within the test; the same
        // table must then hold for the linear search.
        if (pass == 1) scr_name_index_free(screen.get());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(scr_fldno_by_name(c.name, screen.get()), c.want);
        }
    }
    // -1 marks a screen whose index is gone; 0 stands for a screen that has no names.
    EXPECT_EQ(screen->named_field_count, -1);
    EXPECT_EQ(scr_fldno_by_name("zeta", nullptr), 0);
    EXPECT_EQ(scr_fldno_by_name(nullptr, screen.get()), 0);
}

TEST(FieldIndex, AScreenWithoutNamesFindsNothing) {
    ScreenPtr screen = ScreenBuilder().field("", 1, 1, 3).field("", 2, 1, 3).build();
    EXPECT_EQ(screen->named_field_count, 0);
    EXPECT_EQ(screen->name_index, nullptr);
    EXPECT_EQ(scr_fldno_by_name("x", screen.get()), 0);
    ScreenPtr empty = ScreenBuilder().build();
    EXPECT_EQ(empty->element_count, 0);
    EXPECT_EQ(empty->elements, nullptr);
    EXPECT_EQ(empty->named_field_count, 0);
}

TEST(FieldIndex, WalkingTheNamedFields) {
    ScreenPtr screen = named_screen();
    std::vector<std::string> seen;
    // The lambda captures nothing, the vector reaching it through datum, and its 0 lets the walk
    // go on to the next name.
    auto collect = [](FieldRecord*, const char* name, void* datum) {
        static_cast<std::vector<std::string>*>(datum)->push_back(name);
        return 0;
    };
    scr_named_fields_walk(screen.get(), collect, &seen);
    EXPECT_EQ(seen, index_names(screen.get()));
    seen.clear();
    scr_name_index_free(screen.get());
    scr_named_fields_walk(screen.get(), collect, &seen);  // highest field number first
    // These are numbers 9, 8, 7, 6, 2 and 1: the unnamed field 5 is passed over, and list comes
    // once, not once for each element.
    EXPECT_EQ(seen, (std::vector<std::string>{"\xE9t\xE9", "Zeta", "ab", "abc", "list", "zeta"}));
    auto stop_at_list = [](FieldRecord*, const char* name, void*) { return std::string(name) == "list" ? 7 : 0; };
    // The callback's non-zero answer becomes the result. zeta follows list and would answer 0, so
    // passing on the last answer would lose the 7.
    EXPECT_EQ(scr_named_fields_walk(screen.get(), stop_at_list, nullptr), 7);
}

TEST(FieldNumbers, ByNameElementAndOccurrenceOnTheCurrentScreen) {
    StackedScreens stack;
    stack.push(named_screen());
    struct Case {
        const char* what;
        int got;
        int want;
    };
    // The calls run while this table is built, so the screen must already be pushed. An element or
    // occurrence of 0 means the first; element 3 of list is 2 + 3 - 1 = 4. The o calls count from
    // the array's first element whichever element they are given: 4 with occurrence 1 gives 2.
    const Case cases[] = {
        {"n list", sm_n_fldno("list"), 2},
        {"n missing", sm_n_fldno("missing"), 0},
        {"e list 0", sm_e_fldno("list", 0), 2},
        {"e list 1", sm_e_fldno("list", 1), 2},
        {"e list 3", sm_e_fldno("list", 3), 4},
        {"e list 4", sm_e_fldno("list", 4), 0},
        {"e list -1", sm_e_fldno("list", -1), 0},
        {"e missing", sm_e_fldno("missing", 1), 0},
        {"o 3 occurrence 0", sm_o_fldno(3, 0), 2},
        {"o 2 occurrence 3", sm_o_fldno(2, 3), 4},
        {"o 4 occurrence 1", sm_o_fldno(4, 1), 2},
        {"o 2 occurrence 4", sm_o_fldno(2, 4), 0},
        {"o 0", sm_o_fldno(0, 1), 0},
        {"o 10", sm_o_fldno(10, 1), 0},
        {"i list 2", sm_i_fldno("list", 2), 3},
        {"i missing", sm_i_fldno("missing", 1), 0},
        {"base 4", sm_base_fldno(4), 2},
        {"base 5", sm_base_fldno(5), 5},
        {"base 10", sm_base_fldno(10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(FieldNumbers, OccurrenceToFieldNumber) {
    ScreenPtr screen = named_screen();
    struct Case {
        int field;
        int occurrence;
        int want;
        int want_occurrence;
    };
    // k goes in as the occurrence and comes back 0 once an element is found; when no field is
    // found it keeps its value, so the caller still has the occurrence asked for.
    const Case cases[] = {
        {3, 0, 3, 0},   // occurrence 0: the field number itself
        {2, 2, 3, 0},   // on screen: that element, occurrence cleared
        {4, 1, 2, 0},
        {2, 4, 0, 4},   // above the maximum
        {0, 1, 0, 1},   // field number out of range
        {11, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field * 100 + c.occurrence);
        int k = c.occurrence;
        EXPECT_EQ(fld_occ_to_fldno_on(screen.get(), c.field, &k), c.want);
        EXPECT_EQ(k, c.want_occurrence);
    }
    EXPECT_EQ(fld_max_occurrences(scr_field_of(screen.get(), 2)), 3);
}

TEST(FieldNumbers, NothingWithoutACurrentScreen) {
    // Whatever an earlier test left current, none is for this one.
    ScreenRecord* const left = scr_set_current(nullptr);
    EXPECT_EQ(sm_n_fldno("list"), 0);
    EXPECT_EQ(sm_o_fldno(1, 1), 0);
    EXPECT_EQ(sm_base_fldno(1), 0);
    // The checks above are EXPECTs, which do not leave the test when they fail, so the earlier
    // current screen is put back either way.
    scr_set_current(left);
}

// A scrolling array of three elements holding ten occurrences, scrolled so
// that occurrences 4 to 6 show: an occurrence off screen has no field number
// of its own; the worker gives the nearest end element and keeps the
// occurrence.
TEST(FieldNumbers, OccurrencesScrolledOffScreen) {
    StackedScreens stack;
    ScreenBuilder b("rows");
    b.field("rows", 1, 1, 5).array(3).scrolling(10);
    for (int k = 1; k <= 10; ++k) b.value(k, std::to_string(k));
    ScreenRecord* screen = stack.push(b.build());
    ASSERT_EQ(sm_ascroll(1, 4), 4);
    struct Case {
        int occurrence;
        int want_fldno;      // sm_o_fldno
        int want_element;    // fld_occ_to_fldno_on
        int want_occurrence;
    };
    // With 4 on top, occurrence 5 lies in element 5 - 4 + 1 = 2. Occurrence 2 lies above the
    // window and gets element 1, 7 lies below and gets element 3, both keeping k. 11 is past the
    // ten and gets no element.
    const Case cases[] = {
        {2, 0, 1, 2}, {4, 1, 1, 0}, {5, 2, 2, 0}, {6, 3, 3, 0}, {7, 0, 3, 7}, {11, 0, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.occurrence);
        EXPECT_EQ(sm_o_fldno(1, c.occurrence), c.want_fldno);
        EXPECT_EQ(sm_i_fldno("rows", c.occurrence), c.want_fldno);
        int k = c.occurrence;
        // Asked through element 2, while sm_o_fldno is asked through element 1: both count within
        // the whole array.
        EXPECT_EQ(fld_occ_to_fldno_on(screen, 2, &k), c.want_element);
        EXPECT_EQ(k, c.want_occurrence);
    }
}
