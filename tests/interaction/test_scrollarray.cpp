// Scrolling arrays as an application meets them: which method keeps an
// array's occurrences, values put into occurrences beyond the elements and
// read back, occurrences inserted, deleted and cleared through the field
// functions, and the default values new occurrences take.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "interaction/scrollarray.h"
#include "interaction/scrollstore.h"
#include "props/attrlist.h"
#include "screens/datetime.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "sm_display.h"
#include "support/recordhooks.h"
#include "test_input_support.h"

namespace input_test {
namespace {

// A method that counts its calls by operation and keeps its occurrences in
// the memory-based store.
std::vector<int> g_calls;
int recording_method(ScrollRequest* request, int operation) {
    g_calls.push_back(operation);
    return sm_mbscroll(request, operation);
}
int other_method(ScrollRequest* request, int operation) { return sm_mbscroll(request, operation); }

sm_ifunc as_ifunc(ScrollMethod method) {
    return reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(method));
}

// Installs one scroll method under a name.
void install_method(const char* name, ScrollMethod method) {
    InstalledFunction record{name, as_ifunc(method), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_SCROLL_METHODS, &record, &count);
}

class ScrollArrayTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        g_calls.clear();
    }
    void TearDown() override {
        InputTest::TearDown();
        empty_slot(IK_DEFAULT_SCROLL);
        int none = 0;
        sm_install(IK_SCROLL_METHODS, nullptr, &none);
    }
    // A 5-element array "list" of length 8 holding at most `maximum` occurrences.
    ScrollArray* list(int maximum = 100, const std::vector<std::string>& values = {}) {
        ScreenBuilder b("arrays", 24, 80);
        b.field("list", 2, 5, 8).array(5).scrolling(maximum);
        for (size_t k = 0; k < values.size(); ++k) b.value(static_cast<int>(k) + 1, values[k]);
        ScreenRecord* s = push(b);
        return scr_field_of(s, 1)->scroll;
    }
    static std::string occ(int occurrence) {
        char buffer[256] = "";
        return sm_o_getfield(buffer, 1, occurrence) < 0 ? "<none>" : std::string(buffer);
    }
    static std::vector<std::string> occs(int from, int to) {
        std::vector<std::string> all;
        for (int k = from; k <= to; ++k) all.push_back(occ(k));
        return all;
    }
};

TEST_F(ScrollArrayTest, TheMethodComesFromTheAttributeTheHookSlotOrTheDefault) {
    install_method("keep_rows", recording_method);
    struct Case {
        const char* what;
        const char* attribute;   // the method named by attribute 51, or null
        bool hook_slot;          // a default method in hook slot 102
        ScrollMethod want;
    };
    const Case cases[] = {
        {"nothing named, no default: the memory-based method", nullptr, false, sm_mbscroll},
        {"a name no function list holds: the default", "no_such_method", false, sm_mbscroll},
        {"an installed scroll method", "keep_rows", false, recording_method},
        {"the application's default method", nullptr, true, other_method},
        {"the named method before the application's default", "keep_rows", true, recording_method},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_slot(IK_DEFAULT_SCROLL);
        if (c.hook_slot) {
            static InstalledFunction slot[] = {{"", as_ifunc(other_method), 0, 0, 0, 0}};
            int one = 1;
            sm_install(IK_DEFAULT_SCROLL, slot, &one);
        }
        ScreenBuilder b("methods", 24, 80);
        b.field("list", 2, 5, 8).array(3).scrolling(50);
        if (c.attribute != nullptr) b.attr(ED_ALTSC_CPROG, c.attribute);
        ScreenRecord* s = push(b);
        ScrollArray* array = scr_field_of(s, 1)->scroll;
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->method, c.want);
        EXPECT_EQ(array->occurrences, 3);   // started with one occurrence per element
        stack_.pop();
    }
}

TEST_F(ScrollArrayTest, AFetchBeyondTheOccurrenceCountDoesNotCallTheMethod) {
    install_method("keep_rows", recording_method);
    ScreenBuilder b("fetch", 24, 80);
    b.field("list", 2, 5, 8).array(5).scrolling(100).attr(ED_ALTSC_CPROG, "keep_rows");
    ScreenRecord* s = push(b);
    ScrollArray* array = scr_field_of(s, 1)->scroll;
    ASSERT_EQ(array->occurrences, 5);
    ItemRef item{};
    ASSERT_EQ(scrl_occ_default(&item, array), 0);
    item.occurrence = 6;
    g_calls.clear();
    EXPECT_EQ(scrl_occ_fetch(&item), -1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(item.data, nullptr);   // the item is left without value
    fld_ref_free(&item, 0);
}

TEST_F(ScrollArrayTest, OccurrencesBeyondTheElementsLiveInTheStore) {
    ScrollArray* array = list(100);
    ASSERT_EQ(sm_o_putfield(1, 2, "two"), 0);
    ASSERT_EQ(sm_o_putfield(1, 40, "forty"), 0);
    EXPECT_EQ(array->occurrences, 40);
    EXPECT_EQ(occ(2), "two");
    EXPECT_EQ(occ(40), "forty");
    EXPECT_EQ(occ(39), "");
    EXPECT_EQ(sm_o_putfield(1, 101, "over"), -1);
    EXPECT_EQ(sm_num_occurs(1), 40);
    EXPECT_EQ(sm_max_occur(1), 100);
}

TEST_F(ScrollArrayTest, ResizingBelowTheElementsKeepsOneOccurrencePerElement) {
    ScrollArray* array = list(100);
    ASSERT_EQ(sm_o_putfield(1, 12, "x"), 0);
    ASSERT_EQ(array->occurrences, 12);
    EXPECT_EQ(scrl_store_resize(array, 2), 0);   // raised to the 5 elements
    EXPECT_EQ(array->occurrences, 5);
    EXPECT_EQ(scrl_store_resize(array, 300), 0);  // cut to the maximum
    EXPECT_EQ(array->occurrences, 100);
}

TEST_F(ScrollArrayTest, InsertAndDeleteMoveTheStoredValues) {
    list(100, {"a", "b", "c", "d", "e", "f", "g", "h"});
    ASSERT_EQ(sm_o_ioccur(1, 3, 2), 2);
    EXPECT_EQ(occs(1, 11), (std::vector<std::string>{"a", "b", "", "", "c", "d", "e", "f", "g", "h", ""}));
    ASSERT_EQ(sm_o_doccur(1, 2, 3), 3);
    EXPECT_EQ(occs(1, 8), (std::vector<std::string>{"a", "c", "d", "e", "f", "g", "h", ""}));
    EXPECT_EQ(sm_num_occurs(1), 7);
    // What the elements show follows the store.
    EXPECT_EQ(value(2), "c");
}

TEST_F(ScrollArrayTest, AnInsertIntoAFullArrayInsertsNothing) {
    list(8, {"a", "b", "c", "d", "e", "f", "g", "h"});
    EXPECT_EQ(sm_o_ioccur(1, 2, 1), 0);
    EXPECT_EQ(occs(1, 8), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST_F(ScrollArrayTest, DeletingMoreThanTheRestDeletesOnlyThose) {
    list(100, {"a", "b", "c", "d", "e", "f", "g", "h"});
    EXPECT_EQ(sm_o_doccur(1, 7, 50), 2);
    EXPECT_EQ(occs(5, 8), (std::vector<std::string>{"e", "f", "", ""}));
}

// A method that keeps no occurrences: every one reads blank, a resize reaches
// what is asked; it notes the counts it is asked for.
std::vector<long long> g_counts;
int counting_method(ScrollRequest* r, int operation) {
    switch (operation) {
        case SCRL_OP_FETCH: std::memset(r->data, ' ', r->length); r->attribute = 0; r->state = 0; return 0;
        case SCRL_OP_RESIZE: g_counts.push_back(r->count); r->occurrences = r->count; return r->count;
        case SCRL_OP_INSERT: {
            g_counts.push_back(r->count);
            const long long room = static_cast<long long>(r->occurrences) - r->last_used;
            return static_cast<int>(r->count < room ? r->count : room);
        }
        case SCRL_OP_INIT: case SCRL_OP_STORE: case SCRL_OP_FREE: return 0;
        default: return 1;
    }
}

TEST_F(ScrollArrayTest, AnUnlimitedArrayCountsItsInsertWithoutOverflow) {
    install_method("no_rows", counting_method);
    ScreenBuilder b("unlimited", 24, 80);
    b.field("list", 2, 5, 8).array(5).scrolling(0).attr(ED_ALTSC_CPROG, "no_rows");
    ScreenRecord* s = push(b);
    ScrollArray* array = scr_field_of(s, 1)->scroll;
    ASSERT_EQ(array->maximum, SCRL_UNLIMITED);
    ASSERT_EQ(scrl_store_resize(array, 7), 0);
    array->last_used = 7;
    array->flags |= SCRL_LAST_USED_VALID;
    g_counts.clear();
    // 7 held + (2147483647 - 3) asked passes 32 bits: the size is cut at the
    // maximum and the count by what was cut.
    EXPECT_EQ(scrl_occ_insert(array, 1, SCRL_UNLIMITED - 3), SCRL_UNLIMITED - 7);
    EXPECT_EQ(g_counts, (std::vector<long long>{SCRL_UNLIMITED, SCRL_UNLIMITED - 7}));
    EXPECT_EQ(array->occurrences, SCRL_UNLIMITED);
    EXPECT_EQ(array->last_used, SCRL_UNLIMITED);
}

TEST_F(ScrollArrayTest, ClearingKeepsOneOccurrencePerElement) {
    ScrollArray* array = list(100, {"a", "b", "c", "d", "e", "f", "g", "h"});
    ASSERT_EQ(sm_clear_array(1), 0);
    EXPECT_EQ(array->occurrences, 5);
    EXPECT_EQ(occs(1, 8), std::vector<std::string>(8, ""));
    EXPECT_EQ(sm_num_occurs(1), 0);
    // Growing again brings none of the old values back.
    ASSERT_EQ(sm_o_putfield(1, 9, "z"), 0);
    EXPECT_EQ(occs(6, 9), (std::vector<std::string>{"", "", "", "z"}));
}

long long fixed_clock() { return 1236261999; }   // 2009-03-05 14:06:39 UTC

TEST_F(ScrollArrayTest, NewOccurrencesTakeTheirDefaults) {
    const SysClock saved = sys_clock_set(fixed_clock);
    ScreenBuilder b("defaults", 24, 80);
    b.field("nulls", 2, 5, 6).array(2).scrolling(20).attr(ATTR_NULLFLD, "y-")
        .field("phone", 5, 5, 8).array(2).edit(EDIT_N_DIGIT).scrolling(20).value(1, "(1)2-34")
        .field("stamp", 8, 5, 10).array(2).scrolling(20).attr(ATTR_SDATETIME, "n%4y-%0m")
        .field("plain", 11, 5, 6).array(2).scrolling(20);
    push(b);
    struct Case {
        const char* what;
        int field;
        std::string want;   // the whole text of a new occurrence
    };
    const Case cases[] = {
        {"a null edit: the null text over the field", 1, "------"},
        {"digits: the first element's punctuation", 3, "( ) -   "},
        {"a system date-time edit: now, by its format", 5, "2009-03   "},
        {"otherwise blanks", 7, "      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollArray* array = scr_field_of(scr_current(), c.field)->scroll;
        ASSERT_EQ(sm_o_ioccur(c.field, 1, 1), 1);
        ItemRef item{};
        ASSERT_EQ(scrl_occ_default(&item, array), 0);
        item.occurrence = 1;
        ASSERT_EQ(scrl_occ_fetch(&item), 0);
        EXPECT_EQ(std::string(item.data, item.length), c.want);
        fld_ref_free(&item, 0);
    }
    sys_clock_set(saved);
}


struct TmCall {
    int request;
    long a, b, c;
    bool operator==(const TmCall& o) const { return request == o.request && a == o.a && b == o.b && c == o.c; }
};
std::vector<TmCall> g_tm;
int g_tm_answer = 0;
int record_tm(int request, long a, long b, long c, void*) {
    g_tm.push_back({request, a, b, c});
    return request == 7 ? g_tm_answer : 0;
}

// Inserting, deleting and resizing tell the transaction manager and the window
// driver what changed: the insert asks request 7 before and reports request 4
// with the count after; the delete reports -n before its work and request 3
// around the shrink; a resize below the last occurrence holding data reports
// what is lost; the window driver hears how many occurrences came and went.
TEST_F(ScrollArrayTest, InsertDeleteAndResizeTellTheTransactionManagerAndTheDriver) {
    ScrollArray* array = list(100, {"a", "b", "c", "d", "e", "f", "g", "h"});
    ASSERT_EQ(scrl_store_resize(array, 8), 0);
    const TmRequestHook saved = tm_request_hook;
    tm_request_hook = record_tm;
    struct Step {
        const char* what;
        std::function<int()> run;
        int result;
        std::vector<TmCall> tm;
        std::vector<std::pair<int, int>> driver;  // (operation, value)
    };
    const std::vector<Step> steps = {
        {"insert 2 at 3", [&] { return scrl_occ_insert(array, 3, 2); }, 2,
         {{7, 288, 1, 0}, {4, 2, 1, 3}, {4, 0, 0, 0}},
         {{1794, 10}, {1796, 2}}},  // the store grows to hold the moved rows first
        {"delete 3 at 2", [&] { return scrl_occ_delete(array, 2, 3); }, 3,
         {{7, 288, 1, 0}, {4, -3, 1, 2}, {4, 0, 0, 0}, {3, 0, 0, 0}, {3, 0, 0, 0}},
         {{1796, -3}, {1794, 7}}},
        {"resize below the last used", [&] { return scrl_store_resize(array, 6); }, 0,
         {{3, 1, 1, 6}},
         {{1794, 6}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        g_tm.clear();
        ost_test::ControlRecorder recorder;
        EXPECT_EQ(s.run(), s.result);
        std::vector<TmCall> tm;
        for (const TmCall& call : g_tm)
            if (call.request == 3 || call.request == 4 || call.request == 7) tm.push_back(call);
        EXPECT_EQ(tm, s.tm);
        std::vector<std::pair<int, int>> driver;
        for (const auto& call : recorder.calls())
            if (call.operation == 1794 || call.operation == 1796) driver.push_back({call.operation, call.value});
        EXPECT_EQ(driver, s.driver);
    }
    tm_request_hook = saved;
}

// Making an array: the step is the one given, else the elements less one (1
// for a one-element field); flag 0x04 is never taken from the creator; a
// maximum of 0 is unlimited. A field that does not scroll cannot restart a
// method.
TEST_F(ScrollArrayTest, MakingAnArray) {
    ScreenBuilder b("made", 24, 80);
    b.field("five", 2, 5, 8).array(5).field("one", 2, 20, 8).field("given", 4, 30, 8).array(3)
        .field("plain", 10, 5, 8);
    ScreenRecord* s = push(b);
    struct Case {
        const char* what;
        int field, maximum, flags, step;
        int want_step, want_maximum, want_flags;
    };
    const Case cases[] = {
        {"five elements, no step", 1, 40, 0, 0, 4, 40, 0},
        {"one element, no step", 6, 40, 0, 0, 1, 40, 0},
        {"a step given; flag 0x04 dropped", 7, 0, SCRL_CIRCULAR | SCRL_LAST_USED_VALID, 2, 2, SCRL_UNLIMITED,
         SCRL_CIRCULAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollArray* array = fld_scrolling_new(scr_field_of(s, c.field), c.maximum, c.flags, c.step);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->step, c.want_step);
        EXPECT_EQ(sm_finquire(c.field, FD_SCINCR), c.want_step);
        EXPECT_EQ(array->maximum, c.want_maximum);
        EXPECT_EQ(array->flags, c.want_flags);
        EXPECT_EQ(array->first_shown, 1);
        EXPECT_EQ(array->ring_next, array);
    }
    EXPECT_EQ(scrl_method_reattach(scr_field_of(s, 10)), -1);
    EXPECT_EQ(scrl_method_reattach(scr_field_of(s, 1)), 0);
}

// Storing an occurrence: beyond the maximum nothing is stored; an occurrence
// off the screen is announced to the window driver before the store.
TEST_F(ScrollArrayTest, StoringAnOccurrence) {
    list(20, {"a", "b"});
    ost_test::ControlRecorder recorder;
    EXPECT_EQ(sm_o_putfield(1, 21, "x"), -1);
    EXPECT_TRUE(recorder.calls_of(1792).empty());
    EXPECT_EQ(sm_o_putfield(1, 12, "twelve"), 0);
    const std::vector<ost_test::ControlCall> told = recorder.calls_of(1792);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].value, 12);
    EXPECT_EQ(occ(12), "twelve");
}

// A resize started from a hook that a resize calls returns -1 at once.
TEST_F(ScrollArrayTest, AResizeInsideAResizeIsRefused) {
    ScrollArray* array = list(100, {"a"});
    ost_test::ControlRecorder recorder;
    int inner = 1;
    recorder.on_call([&](const ost_test::ControlCall& call) {
        if (call.operation == 1794) inner = scrl_store_resize(array, 30);
    });
    EXPECT_EQ(scrl_store_resize(array, 12), 0);
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(array->occurrences, 12);
}

}  // namespace
}  // namespace input_test
