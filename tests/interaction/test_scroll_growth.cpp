// Scrolling arrays grown one occurrence at a time past many chunks of their
// store, under each kind of method (the built-in memory-based one, a method
// named by the field that hands every request on to it, and the vector-based
// one), then shrunk by deletes and cleared: every occurrence reads back what
// was put, the occurrence count follows each write exactly, new occurrences
// take their defaults, and an item kept from before the growth still writes
// into its own occurrence.
#include <string>
#include <vector>

#include "interaction/scrollarray.h"
#include "interaction/scrollstore.h"
#include "props/attrlist.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "test_input_support.h"

namespace input_test {
namespace {

int passing_method(ScrollRequest* request, int operation) { return sm_mbscroll(request, operation); }

sm_ifunc growth_ifunc(ScrollMethod method) {
    return reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(method));
}

void install_methods() {
    InstalledFunction records[] = {{"passing", growth_ifunc(passing_method), 0, 0, 0, 0},
                                   {"vectors", growth_ifunc(scrl_vector_method), 0, 0, 0, 0}};
    int count = 2;
    sm_install(IK_SCROLL_METHODS, records, &count);
}

class ScrollGrowth : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        install_methods();
    }
    void TearDown() override {
        InputTest::TearDown();
        int none = 0;
        sm_install(IK_SCROLL_METHODS, nullptr, &none);
    }
    static std::string occ(int occurrence) {
        char buffer[256] = "";
        return sm_o_getfield(buffer, 1, occurrence) < 0 ? "<none>" : std::string(buffer);
    }
    // The text put into occurrence k (none for every seventh, left as grown).
    static std::string text_of(int k, int length) {
        if (k % 7 == 0) return "";
        std::string text = "v" + std::to_string(k) + std::string(static_cast<size_t>(length), 'x');
        return text.substr(0, static_cast<size_t>(length));
    }
};

struct Case {
    const char* what;
    const char* method;   // the method named by the field, or null for the built-in one
    int length;           // of the field: 8 holds 91 occurrences in a chunk, 200 holds 4
    int count;            // occurrences grown to, one at a time
};

const Case kCases[] = {
    {"built-in method, short values", nullptr, 8, 300},
    {"built-in method, long values", nullptr, 200, 41},
    {"a method handing requests on", "passing", 8, 300},
    {"a method handing requests on, long values", "passing", 200, 41},
    {"the vector-based method", "vectors", 8, 300},
};

TEST_F(ScrollGrowth, AnArrayGrownOneOccurrenceAtATimeKeepsEveryValueThroughDeletesAndClearing) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("growth", 24, 80);
        b.field("list", 2, 5, c.length).array(3).scrolling(1000);
        if (c.method != nullptr) b.attr(ED_ALTSC_CPROG, c.method);
        ScreenRecord* s = push(b);
        ScrollArray* array = scr_field_of(s, 1)->scroll;
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->method == sm_mbscroll, c.method == nullptr);

        // An item of occurrence 5 (off screen, not held yet), built before the array grows.
        ItemRef kept{};
        ASSERT_NE(fld_ref_resolve(&kept, nullptr, 1, 0, 5, REF_WRITE), nullptr);

        // An empty text put past the end clears and adds nothing.
        int grown = 3;
        for (int k = 1; k <= c.count; ++k) {
            const std::string text = text_of(k, c.length);
            ASSERT_EQ(sm_o_putfield(1, k, text.c_str()), 0) << k;
            if (!text.empty() && k > grown) grown = k;
            ASSERT_EQ(array->occurrences, grown) << k;
        }
        ASSERT_EQ(fld_ref_put(&kept, "kept"), 0);
        fld_ref_free(&kept, 0);
        for (int k = 1; k <= c.count; ++k) ASSERT_EQ(occ(k), k == 5 ? "kept" : text_of(k, c.length)) << k;
        EXPECT_EQ(occ(c.count + 1), "");
        EXPECT_EQ(sm_num_occurs(1), c.count % 7 == 0 ? c.count - 1 : c.count);

        // Deleting from the front moves every later value down.
        ASSERT_EQ(sm_o_doccur(1, 1, 10), 10);
        for (int k = 1; k <= c.count - 10; ++k) ASSERT_EQ(occ(k), text_of(k + 10, c.length)) << k;
        EXPECT_EQ(occ(c.count - 9), "");

        // Cleared, the array keeps one occurrence per element and grows again.
        ASSERT_EQ(sm_clear_array(1), 0);
        EXPECT_EQ(sm_num_occurs(1), 0);
        EXPECT_EQ(occ(1), "");
        const int again = c.count / 2;
        ASSERT_EQ(sm_o_putfield(1, again, "again"), 0);
        EXPECT_GE(array->occurrences, again);
        for (int k = 1; k < again; ++k) ASSERT_EQ(occ(k), "") << k;
        EXPECT_EQ(occ(again), "again");
        EXPECT_EQ(sm_num_occurs(1), again);
        stack_.pop();
    }
}

TEST_F(ScrollGrowth, OccurrencesAddedByGrowthTakeTheirDefaults) {
    // The null edit's text fills every occurrence a write past the end adds,
    // under the built-in method and one that hands its requests on.
    for (const char* method : {static_cast<const char*>(nullptr), "passing"}) {
        SCOPED_TRACE(method != nullptr ? method : "built-in");
        ScreenBuilder b("defaults", 24, 80);
        b.field("nulls", 2, 5, 6).array(2).scrolling(500).attr(ATTR_NULLFLD, "y-");
        if (method != nullptr) b.attr(ED_ALTSC_CPROG, method);
        ScreenRecord* s = push(b);
        ScrollArray* array = scr_field_of(s, 1)->scroll;
        for (int k = 3; k <= 250; k += 50) ASSERT_EQ(sm_o_putfield(1, k, "set"), 0) << k;
        EXPECT_EQ(array->occurrences, 203);
        for (int k : {4, 90, 91, 92, 202}) {
            ItemRef item{};
            ASSERT_EQ(scrl_occ_default(&item, array), 0);
            item.occurrence = k;
            ASSERT_EQ(scrl_occ_fetch(&item), 0) << k;
            EXPECT_EQ(std::string(item.data, item.length), "------") << k;
            fld_ref_free(&item, 0);
        }
        EXPECT_EQ(occ(203), "set");
        stack_.pop();
    }
}

}  // namespace
}  // namespace input_test
