// The report wizard's installed functions, called by name as a control
// string or a report's Call statement calls them: the widget-name builders
// and the label layout of a synchronised group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/rwevent.h"
#include "report/rwwizard.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"
#include "zel/ufncall.h"

namespace {

// A twenty-character first name and the total widget the wizard makes of it.
constexpr const char* kLongName = "abcdefghijklmnopqrst";
// The first name has twenty characters, of which the expected name keeps the first eleven and the
// last three: abcdefghijk and rst, between the T and _sum.
constexpr const char* kLongTotal = "Tabcdefghijkrst_sum";

// Fixture that calls the wizard's functions through the installed-function table. The label fetch
// carries its position from one call to the next, so it is reset both before and after each test
// to keep one test's progress out of another.
class RwWizardTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        rw_functions_install();
        wz_fetch_labels_reset();
    }
    void TearDown() override {
        wz_fetch_labels_reset();
        RwTest::TearDown();
    }
    // Calls an installed function by its call text, as a control string does.
    static std::string call_text(const std::string& call) {
        // The lookup gets the whole call text, arguments included, and the same text goes to the
        // call below.
        InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, call.c_str());
        // The marker differs from an empty name, so a missing installation can't pass for the
        // cases that expect "".
        if (entry == nullptr || entry->state == IS_NOT_INSTALLED) return "<not installed>";
        const intptr_t result = ufn_call(IK_CONTROL_FUNCS, entry, 0, call.c_str());
        // The integer result carries a string pointer, and zero must be caught before a
        // std::string is built from it.
        return result != 0 ? reinterpret_cast<const char*>(result) : "";   // no name reads as empty
    }
    static int call_int(const std::string& call) {
        InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, call.c_str());
        // -999 lies apart from the results the tests expect: 0, 3 and -1.
        if (entry == nullptr || entry->state == IS_NOT_INSTALLED) return -999;
        return static_cast<int>(ufn_call(IK_CONTROL_FUNCS, entry, 0, call.c_str()));
    }
    // A failed assertion here leaves only this helper; the calling test carries on.
    void open(const ost_test::ScreenBuilder& b) {
        const std::string path = b.write(dir_, "wizard.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 0, 0), 0);
    }
    ost_test::TempDir dir_;
};

struct NameCase {
    const char* what;
    const char* call;
    const char* want;
};
// The last two cases expect an empty name from a function that is installed, not a failed lookup.
const NameCase kNameCases[] = {
    {"a total of a long name", "wz_widget_total abcdefghijklmnopqrst sum", kLongTotal},
    {"a label: the first letter upper-cased", "wz_widget_label price", "LPrice"},
    {"a history with an empty second name", "wz_widget_history price \"\"", "Hprice"},
    {"a history with a second name is a total", "wz_widget_history price sum", "Tprice_sum"},
    {"a field by its own name", "wz_widget_field price", "price"},
    {"the graph widget", "wz_widget_graph anything", "proto_chart"},
    {"no such widget", "wz_widget_index price", ""},
    {"a label of a name not on the screen", "wz_widget_label qty", ""},
};

TEST_F(RwWizardTest, WidgetNames) {
    ost_test::ScreenBuilder b("wizard", 20, 70);
    // Every non-empty name wanted by the table has a field here; qty has no label field, so its
    // case yields an empty name.
    b.field("price", 1, 1, 6).field("LPrice", 2, 1, 6).field("Hprice", 3, 1, 6).field("Tprice_sum", 4, 1, 6);
    b.field(kLongTotal, 5, 1, 6).field("proto_chart", 6, 1, 6);
    open(b);
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call_text(c.call), c.want);
    }
}

TEST_F(RwWizardTest, NamesAreShortenedAsTheWizardShortensThem) {
    // No screen is opened in this test, so these names are built without any matching field.
    EXPECT_EQ(wz_widget_name("T", kLongName, "sum"), kLongTotal);
    // Each name is shortened on its own: price stays whole while the twenty-character second name
    // loses its middle.
    EXPECT_EQ(wz_widget_name("T", "price", "abcdefghijklmnopqrst"), "Tprice_abcdefghijkrst");
    // Without a prefix or second name, the 36 characters are simply cut to the first 29.
    EXPECT_EQ(wz_widget_name("", "abcdefghijklmnopqrstuvwxyz0123456789", ""), "abcdefghijklmnopqrstuvwxyz012");
}

// Two arrays of a synchronised group, rows on screen, the given maximum, with
// the occurrences 1, 2, 3 ... and a1, a2, a3 ...
ost_test::ScreenBuilder labels_screen(int rows, int maximum) {
    // The value calls follow the field they fill, so each loop must stay directly behind its own
    // array.
    ost_test::ScreenBuilder b("labels", 24, 70);
    b.field("label", 1, 1, 4).array(rows).scrolling(maximum);
    for (int n = 1; n <= maximum; ++n) b.value(n, std::to_string(n));
    b.field("other", 1, 10, 4).array(rows).scrolling(maximum);
    for (int n = 1; n <= maximum; ++n) b.value(n, "a" + std::to_string(n));
    // With 3 rows the first array takes field numbers 1 to 3, so the second starts at 4.
    b.sync_group("labels", {1, rows + 1});   // field numbers count elements
    return b;
}

std::vector<std::string> occurrences(const char* name, int count) {
    std::vector<std::string> values;
    for (int n = 1; n <= count; ++n) {
        // Occurrences count from 1, and a null pointer is recorded as an empty string.
        const char* value = sm_i_fptr(name, n);
        values.push_back(value != nullptr ? value : "");
    }
    return values;
}

TEST_F(RwWizardTest, SortingLabelsTransposesTheOccurrences) {
    open(labels_screen(3, 6));
    EXPECT_EQ(call_int("wz_sort_labels label"), 0);
    // Six occurrences over three rows make two columns. Read across, the rows are 1 2, 3 4 and 5
    // 6; stored column by column, that gives 1, 3, 5, 2, 4, 6.
    EXPECT_EQ(occurrences("label", 6), (std::vector<std::string>{"1", "3", "5", "2", "4", "6"}));
    // Only label was named in the call; other has to follow through the synchronised group.
    EXPECT_EQ(occurrences("other", 6), (std::vector<std::string>{"a1", "a3", "a5", "a2", "a4", "a6"}));
}

struct FetchCase {
    const char* what;
    int maximum;
    // Holds the expected result of each successive call, so its length also sets how many calls
    // are made.
    std::vector<int> results;
};
// With 30 occurrences three full screenfuls return 0 and only a fourth call returns 3. With 25,
// the third call has just 5 left and returns 3 at once.
const FetchCase kFetchCases[] = {
    {"30 occurrences in rows of 10", 30, {0, 0, 0, 3}},
    {"25 occurrences in rows of 10", 25, {0, 0, 3}},
};

TEST_F(RwWizardTest, FetchingLabelsHandsOverOneScreenfulAtATime) {
    for (const FetchCase& c : kFetchCases) {
        SCOPED_TRACE(c.what);
        // No reset runs between cases, so each newly opened window is expected to start again from
        // its first screenful.
        open(labels_screen(10, c.maximum));
        std::vector<int> results;
        for (size_t k = 0; k < c.results.size(); ++k) results.push_back(call_int("wz_fetch_labels label"));
        EXPECT_EQ(results, c.results);
        sm_close_window();
    }
    // The second screenful moved to the top.
    open(labels_screen(10, 30));
    call_int("wz_fetch_labels label");
    call_int("wz_fetch_labels label");
    // The first call leaves 1 to 10 in place; the second brings 11 onwards to the top, in both
    // arrays.
    EXPECT_EQ(occurrences("label", 2), (std::vector<std::string>{"11", "12"}));
    EXPECT_EQ(occurrences("other", 1), (std::vector<std::string>{"a11"}));
    EXPECT_EQ(call_int("wz_fetch_labels nosuch"), -1);
}

}  // namespace
