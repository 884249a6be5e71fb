// Occurrences of plain arrays: sizes and counts, inserting and deleting
// occurrences (values and selections move, counts follow), clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Checks the occurrence calls on one small screen that the fixture pushes afresh for each test.
// Most tests load "list" through fill(), make a call that names the array either by field name or
// by the number of one of its elements, and read the result back with values(). Because elements
// are numbered across the whole screen, occurrence k of "list" is element k + 1. Move notices take
// a separate path: a hook function appends them to a vector that the test lends it through a
// file-level pointer.
constexpr int kNullFld = 52;

// 1 single, 2-6 list (five elements), 7-9 dashes (three elements, null text "-").
class Occurrences : public ::testing::Test {
protected:
    // The tests below use literal element numbers that follow from this layout, so a field added
    // ahead of "list", or a longer "single", would shift them.
    void SetUp() override {
        screen_ = stack_.push(ScreenBuilder("occ")
                                  .field("single", 1, 1, 4)
                                  .field("list", 2, 1, 3).array(5)
                                  .field("dashes", 2, 10, 3).array(3).attr(kNullFld, "y-")
                                  .build());
    }
    // Occurrences beyond the given values keep their old text, so callers pass all five. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    void fill(const std::vector<std::string>& values) {
        for (size_t k = 0; k < values.size(); ++k)
            ASSERT_EQ(sm_i_putfield("list", static_cast<int>(k + 1), values[k].c_str()), 0);
    }
    // Reads all five occurrences, empty ones included, so a comparison also shows what was left
    // behind the data.
    std::vector<std::string> values() {
        std::vector<std::string> out;
        for (int k = 1; k <= 5; ++k) {
            char buffer[256];
            sm_i_getfield(buffer, "list", k);
            out.push_back(buffer);
        }
        return out;
    }
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
};

// The hook is a plain function and cannot capture a test's vector, so it finds it here; while this
// is null, nothing is recorded.
std::vector<std::vector<long>>* moves = nullptr;
int record_moves(int request, long a, long b, long c, void*) {
    if (moves != nullptr && request == TM_REQ_OCCURRENCES_MOVE) moves->push_back({a, b, c});
    return 0;
}

}  // namespace

TEST_F(Occurrences, SizesAndCounts) {
    // The count reaches to the last occurrence that holds data, so the gap at 2 is counted and the
    // empty fifth is not: 4.
    fill({"a", "", "c", "d", ""});
    EXPECT_EQ(sm_num_occurs(2), 4);
    EXPECT_EQ(sm_n_num_occurs("list"), 4);
    EXPECT_EQ(sm_size_of_array(4), 5);
    EXPECT_EQ(sm_n_max_occur("list"), 5);
    EXPECT_EQ(sm_n_size_of_array("single"), 1);
    // Null text repeated over the field's width counts as empty, so three such occurrences give 0.
    // With "x" in the second the count is 2, although the first still shows dashes.
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(sm_i_putfield("dashes", k, "---"), 0);
    EXPECT_EQ(sm_n_num_occurs("dashes"), 0);
    ASSERT_EQ(sm_i_putfield("dashes", 2, "x"), 0);
    EXPECT_EQ(sm_n_num_occurs("dashes"), 2);
    // Unknown fields answer differently: the size calls give 0, the count call gives -1.
    EXPECT_EQ(sm_n_size_of_array("nosuch"), 0);
    EXPECT_EQ(sm_max_occur(99), 0);
    EXPECT_EQ(sm_num_occurs(0), -1);
}

TEST_F(Occurrences, InsertingAndDeletingMovesTheValuesAndKeepsTheCounts) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        int occurrence;
        int count;  // above 0 inserts, below 0 deletes
        // How many occurrences were really inserted or deleted, which may be fewer than asked for;
        // -1 when the occurrence lies outside the array.
        int result;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"insert two where only one is free", {"a", "b", "c", "d", ""}, 2, 2, 1, {"a", "", "b", "c", "d"}},
        {"insert at the front", {"a", "b", "", "", ""}, 1, 1, 1, {"", "a", "b", "", ""}},
        {"insert two in the middle", {"a", "b", "c", "", ""}, 2, 2, 2, {"a", "", "", "b", "c"}},
        {"insert past the data moves nothing", {"a", "b", "", "", ""}, 4, 1, 1, {"a", "b", "", "", ""}},
        {"insert into a full array", {"a", "b", "c", "d", "e"}, 2, 1, 0, {"a", "b", "c", "d", "e"}},
        {"delete one", {"a", "b", "c", "d", ""}, 2, -1, 1, {"a", "c", "d", "", ""}},
        {"delete ten from four deletes two", {"a", "b", "c", "d", "e"}, 4, -10, 2, {"a", "b", "c", "", ""}},
        {"delete the first two", {"a", "b", "c", "", ""}, 1, -2, 2, {"c", "", "", "", ""}},
        {"delete past the data", {"a", "", "", "", ""}, 3, -1, 1, {"a", "", "", "", ""}},
        {"occurrence 0", {"a", "b", "", "", ""}, 0, 1, -1, {"a", "b", "", "", ""}},
        {"occurrence above the array", {"a", "b", "", "", ""}, 6, -1, -1, {"a", "b", "", "", ""}},
        {"count 0", {"a", "b", "", "", ""}, 1, 0, 0, {"a", "b", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(c.before);
        int used_before = sm_n_num_occurs("list");
        // Element 4 only identifies the array; the place of the change comes from the occurrence
        // argument. In the first case four of five are used, so asking for two inserts one and "d"
        // ends up in the fifth.
        EXPECT_EQ(sm_o_ioccur(4, c.occurrence, c.count), c.result);
        EXPECT_EQ(values(), c.after);
        int used_after = 0;
        // Works out the expected count from the expected values, searching back from the end for
        // the last one with text.
        for (int k = 5; k >= 1; --k)
            if (!c.after[static_cast<size_t>(k - 1)].empty()) {
                used_after = k;
                break;
            }
        EXPECT_EQ(sm_n_num_occurs("list"), used_after);
        // An insertion past the data reports success but leaves the count alone: with two used,
        // inserting at 4 returns 1 and the count stays 2. Only insertions within the data must
        // raise it.
        if (c.result > 0 && c.count > 0 && c.occurrence <= used_before) {
            EXPECT_EQ(used_after, used_before + c.result);
        }
        EXPECT_EQ(sm_max_occur(2), 5);
    }
}

TEST_F(Occurrences, TheNamedAndDeletingFormsAndTheirNotices) {
    std::vector<std::vector<long>> seen;
    moves = &seen;
    tm_request_hook = record_moves;
    fill({"a", "b", "c", "d", ""});
    // The deleting forms take a positive count, where sm_o_ioccur takes a negative one.
    EXPECT_EQ(sm_o_doccur(3, 2, 2), 2);
    EXPECT_EQ(values(), (std::vector<std::string>{"a", "d", "", "", ""}));
    EXPECT_EQ(sm_i_ioccur("list", 1, 1), 1);
    EXPECT_EQ(values(), (std::vector<std::string>{"", "a", "d", "", ""}));
    EXPECT_EQ(sm_i_doccur("list", 1, 1), 1);
    EXPECT_EQ(values(), (std::vector<std::string>{"a", "d", "", "", ""}));
    // Unhooked before the first ASSERT below that could leave the test, since moves points at a
    // local vector.
    tm_request_hook = nullptr;
    moves = nullptr;
    // Three calls give two notices each, and fill() gives none. The first of a pair carries the
    // signed count, then 2, the first element of "list" even though the first call named element
    // 3, then the occurrence; the second is all zeros.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], (std::vector<long>{-2, 2, 2}));
    EXPECT_EQ(seen[1], (std::vector<long>{0, 0, 0}));
    EXPECT_EQ(seen[2], (std::vector<long>{1, 2, 1}));
    // A single field has no room for another occurrence, which is a result of 0 and not an error;
    // a name that is no field gives -1.
    EXPECT_EQ(sm_o_ioccur(1, 1, 1), 0);
    EXPECT_EQ(sm_i_ioccur("nosuch", 1, 1), -1);
    EXPECT_EQ(sm_i_ioccur("EXIT", 1, 1), -1);
}

TEST_F(Occurrences, SelectionsMoveWithTheirValues) {
    fill({"a", "b", "", "", ""});
    scr_element_of(screen_, 3)->protect |= PROT_SELECTED;  // "b"
    // "b" moves from occurrence 2 to 3, that is from element 3 to 4, and its selection goes along.
    // Element 3 now holds "a" and element 2 the new blank, both unselected.
    ASSERT_EQ(sm_o_ioccur(2, 1, 1), 1);
    EXPECT_FALSE(scr_element_of(screen_, 3)->protect & PROT_SELECTED);
    EXPECT_TRUE(scr_element_of(screen_, 4)->protect & PROT_SELECTED);
    EXPECT_FALSE(scr_element_of(screen_, 2)->protect & PROT_SELECTED);
}

TEST_F(Occurrences, ClearingBlanksTheArray) {
    fill({"a", "b", "c", "", ""});
    // Selection and occurrence attribute are set on different elements, to show that clearing
    // resets both along with the text.
    scr_element_of(screen_, 3)->protect |= PROT_SELECTED;
    scr_element_of(screen_, 4)->occurrence_attribute = 0x44;
    EXPECT_EQ(sm_n_clear_array("list"), 0);
    EXPECT_EQ(values(), (std::vector<std::string>(5, "")));
    EXPECT_FALSE(scr_element_of(screen_, 3)->protect & PROT_SELECTED);
    EXPECT_EQ(scr_element_of(screen_, 4)->occurrence_attribute, 0u);
    EXPECT_EQ(sm_n_num_occurs("list"), 0);

    fill({"a", "b", "", "", ""});
    // Element 5 is the fourth of "list", yet the whole array is cleared.
    EXPECT_EQ(sm_1clear_array(5), 0);
    EXPECT_EQ(values(), (std::vector<std::string>(5, "")));
    EXPECT_EQ(sm_clear_array(77), -1);

    fill({"a", "", "", "", ""});
    // On a read-only screen the call is refused and the values stay as they were.
    screen_->flags |= SCR_READ_ONLY;
    EXPECT_EQ(sm_n_1clear_array("list"), -1);
    screen_->flags &= ~SCR_READ_ONLY;
    EXPECT_EQ(values()[0], "a");
}

TEST_F(Occurrences, TheElementShowsItsOccurrence) {
    EXPECT_EQ(fld_elem_occurrence(scr_element_of(screen_, 4)), 3);
    EXPECT_EQ(fld_elem_occurrence(scr_element_of(screen_, 1)), 1);
    // sm_occur_no takes no argument and goes by the screen's current element: element 6 is
    // occurrence 6 - 2 + 1 = 5.
    screen_->current_element = scr_element_of(screen_, 6);
    EXPECT_EQ(sm_occur_no(), 5);
}
