// Sorting occurrences: sm_obj_sort with each comparison, the rows of a
// synchronised group and their per-occurrence properties moving together,
// the automatic column sort with its arrows, the transaction manager's
// requests around the writes, and the errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/fieldexit.h"
#include "props/objhdr.h"
#include "props/objsort.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_option.h"
#include "sm_prop.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ScreenBuilder;

namespace {

constexpr int kDateTime = 1, kLexicographic = 2, kNumeric = 4, kCustom = 10;
constexpr int kAscending = 1, kDescending = 0;

// A synchronised group "rows" of three scrolling arrays: list-box names,
// amounts with an amount format (two places, commas between thousands) and
// dates with a date-time format; and an array "alone" of no group.
ScreenBuilder sort_screen() {
    ScreenBuilder b("sorts", 24, 80);
    b.field("names", 2, 1, 10).widget(9).listbox_mode(1).array(3).scrolling(20);
    b.field("amounts", 2, 15, 10).widget(2).array(3).scrolling(20).attr_bytes(47, ost_test::amount_edit_data());
    b.field("dates", 2, 30, 10).widget(2).array(3).scrolling(20).attr(46, "n%4y-%0m-%0d");
    b.sync_group("rows", {1, 4, 7});
    b.field("alone", 10, 1, 10).widget(2).array(3).scrolling(20);
    return b;
}

// Requests the transaction manager's hook received.
struct Request {
    int request;
    long a, b, c;
};
std::vector<Request>& requests() {
    static std::vector<Request> list;
    return list;
}
int record_request(int request, long a, long b, long c, void*) {
    requests().push_back({request, a, b, c});
    return request == TM_REQ_SORT_BEGIN ? 77 : 0;
}

// Sort functions of the application: by length, longer first; one that fails.
int by_length_call(const char* text) {
    // The call text is "by_length("a", "b")"; compare the argument lengths.
    std::vector<size_t> lengths;
    const char* p = std::strchr(text, '"');
    while (p != nullptr) {
        const char* end = p + 1;
        while (*end != '\0' && *end != '"') end += (*end == '\\' && end[1] != '\0') ? 2 : 1;
        lengths.push_back(static_cast<size_t>(end - p - 1));
        p = *end != '\0' ? std::strchr(end + 1, '"') : nullptr;
    }
    if (lengths.size() != 2) return -1;
    // -1 would mark a failure: "comes first" is -2.
    return lengths[0] > lengths[1] ? -2 : lengths[0] < lengths[1] ? 1 : 0;
}
int failing_call(const char*) { return -1; }

void install_sort_functions() {
    InstalledFunction list[] = {
        {"by_length", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(by_length_call)), 0, 0, 0, 0},
        {"sort_fails", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(failing_call)), 0, 0, 0, 0},
    };
    int count = 2;
    sm_install(IK_CONTROL_FUNCS, list, &count);
}

class ObjSort : public CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        use(sort_screen());
        requests().clear();
    }
    void TearDown() override {
        tm_request_hook = nullptr;
        CoreScreen::TearDown();
    }
    // Puts rows {name, amount, date}.
    void rows(const std::vector<std::vector<std::string>>& values) {
        for (size_t r = 0; r < values.size(); ++r) {
            const int k = static_cast<int>(r) + 1;
            ASSERT_EQ(sm_i_putfield("names", k, values[r][0].c_str()), 0);
            ASSERT_EQ(sm_i_putfield("amounts", k, values[r][1].c_str()), 0);
            ASSERT_EQ(sm_i_putfield("dates", k, values[r][2].c_str()), 0);
        }
    }
    static std::vector<std::string> column(const char* name, int n) { return field_texts(name, n); }
    core_test::ShownMessages messages_;
};

using Texts = std::vector<std::string>;

}  // namespace

// Each comparison, in both directions, on the rows of one group.
TEST_F(ObjSort, EachComparisonOrdersTheGroupsRows) {
    struct Case {
        const char* what;
        const char* by;
        int order;
        int direction;
        Texts names;
    };
    const Case cases[] = {
        {"an ascending date sort puts texts that are not dates first", "dates", kDateTime, kAscending,
         {"carol", "bob", "alice"}},
        {"a descending date sort puts them last", "dates", kDateTime, kDescending, {"alice", "bob", "carol"}},
        {"numbers are compared without their amount formatting", "amounts", kNumeric, kAscending,
         {"bob", "carol", "alice"}},
        {"the same texts compared as texts", "amounts", kLexicographic, kAscending, {"alice", "carol", "bob"}},
        {"names in collation order, descending", "names", kLexicographic, kDescending, {"carol", "bob", "alice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rows({{"alice", "1,200.50", "2024-03-01"}, {"bob", "99", "2023-12-31"}, {"carol", "250", "someday"}});
        ASSERT_EQ(sm_prop_set_int(widget(c.by), prop("sort_order"), c.order), 0);
        EXPECT_EQ(sm_obj_sort(widget(c.by), c.direction), 0);
        EXPECT_EQ(column("names", 3), c.names);
    }
    // The other columns moved with their names.
    EXPECT_EQ(column("amounts", 3), (Texts{"250", "99", "1,200.50"}));
    EXPECT_EQ(column("dates", 3), (Texts{"someday", "2023-12-31", "2024-03-01"}));
    EXPECT_TRUE(messages_.numbers().empty());
}

// The per-occurrence properties and the state bits travel with their rows,
// in the sorted field and in the other members of its group.
TEST_F(ObjSort, PropertiesAndStateFollowTheirRows) {
    rows({{"alice", "3", "x"}, {"bob", "1", "y"}, {"carol", "2", "z"}});
    const ObjectId names = widget("names"), amounts = widget("amounts");
    ASSERT_EQ(sm_prop_set_x_int(names, 1, prop("selected"), 1), 0);
    ASSERT_EQ(sm_prop_set_x_str(names, 3, prop("control_string"), "^carol_says"), 0);
    ASSERT_EQ(sm_prop_set_x_int(amounts, 1, prop("input_protection"), 1), 0);
    ASSERT_EQ(sm_prop_set_x_int(amounts, 2, prop("required"), 1), 0);
    ASSERT_EQ(sm_o_bitop(sm_n_fldno("amounts"), 1, BIT_CLR, N_MDT), 1);

    ASSERT_EQ(sm_prop_set_int(amounts, prop("sort_order"), kNumeric), 0);
    ASSERT_EQ(sm_obj_sort(amounts, kAscending), 0);
    ASSERT_EQ(column("names", 3), (Texts{"bob", "carol", "alice"}));
    // Selected and control string of the names (another member of the group).
    EXPECT_EQ(sm_prop_get_x_int(names, 1, prop("selected")), 0);
    EXPECT_EQ(sm_prop_get_x_int(names, 3, prop("selected")), 1);
    EXPECT_STREQ(sm_prop_get_x_str(names, 2, prop("control_string")), "^carol_says");
    EXPECT_STREQ(sm_prop_get_x_str(names, 3, prop("control_string")), "");
    // Protection, required and the modified bit of the sorted field.
    EXPECT_EQ(sm_prop_get_x_int(amounts, 3, prop("input_protection")), 1);
    EXPECT_EQ(sm_prop_get_x_int(amounts, 1, prop("input_protection")), 0);
    EXPECT_EQ(sm_prop_get_x_int(amounts, 1, prop("required")), 1);
    const int number = sm_n_fldno("amounts");
    EXPECT_EQ(sm_o_bitop(number, 3, BIT_TST, N_MDT), 0);
    EXPECT_EQ(sm_o_bitop(number, 1, BIT_TST, N_MDT), 1);
}

// The transaction manager hears of the writes: 14 before, 15 with its answer after.
TEST_F(ObjSort, TheRequestHookHearsOfTheReordering) {
    rows({{"b", "2", ""}, {"a", "1", ""}});
    tm_request_hook = record_request;
    ASSERT_EQ(sm_obj_sort(widget("names"), kAscending), 0);
    std::vector<Request> sort_requests;
    for (const Request& r : requests())
        if (r.request == TM_REQ_SORT_BEGIN || r.request == TM_REQ_SORT_END) sort_requests.push_back(r);
    ASSERT_EQ(sort_requests.size(), 2u);
    // Slot size: the longest member (10) + 2, rounded up to 12.
    EXPECT_EQ(sort_requests[0].request, TM_REQ_SORT_BEGIN);
    EXPECT_EQ(sort_requests[0].a, 12);
    EXPECT_EQ(sort_requests[0].b, kAscending);
    EXPECT_EQ(sort_requests[0].c, 2);
    EXPECT_EQ(sort_requests[1].request, TM_REQ_SORT_END);
    EXPECT_EQ(sort_requests[1].a, 77);
}

// The column sort: ascending, then descending, then ascending again; the
// arrow shows the direction and the other columns' arrows are hidden.
TEST_F(ObjSort, AutomaticSortTurnsTheDirectionAndKeepsTheArrows) {
    rows({{"b", "2", ""}, {"c", "3", ""}, {"a", "1", ""}});
    const ObjectId names = widget("names"), amounts = widget("amounts");
    ASSERT_EQ(sm_prop_set_int(amounts, prop("column_arrow_hidden"), 0), 0);
    struct Step {
        Texts names;
        int arrow_direction;
    };
    const Step steps[] = {{{"a", "b", "c"}, 1}, {{"c", "b", "a"}, 0}, {{"a", "b", "c"}, 1}};
    for (const Step& s : steps) {
        ASSERT_EQ(sm_obj_sort_auto(names), 0);
        EXPECT_EQ(column("names", 3), s.names);
        EXPECT_EQ(sm_prop_get_int(names, prop("column_arrow_hidden")), 0);
        EXPECT_EQ(sm_prop_get_int(names, prop("column_arrow_direction")), s.arrow_direction);
        EXPECT_EQ(sm_prop_get_int(amounts, prop("column_arrow_hidden")), 1);
        EXPECT_EQ(sm_prop_get_int(widget("dates"), prop("column_arrow_hidden")), 1);
    }
}

// Sort functions of the application, called with the two texts quoted.
TEST_F(ObjSort, TheApplicationsSortFunction) {
    install_sort_functions();
    rows({{"mid", "", ""}, {"a", "", ""}, {"longest", "", ""}});
    const ObjectId names = widget("names");
    ASSERT_EQ(sm_prop_set_int(names, prop("sort_order"), kCustom), 0);
    ASSERT_EQ(sm_prop_set_str(names, prop("sort_order_func"), "by_length"), 0);
    ASSERT_EQ(sm_obj_sort(names, kAscending), 0);
    EXPECT_EQ(column("names", 3), (Texts{"longest", "mid", "a"}));

    // A function that fails leaves the field as it was, without a message.
    ASSERT_EQ(sm_prop_set_str(names, prop("sort_order_func"), "sort_fails"), 0);
    EXPECT_EQ(sm_obj_sort(names, kDescending), PR_E_SORT_FUNC);
    EXPECT_EQ(column("names", 3), (Texts{"longest", "mid", "a"}));
    EXPECT_TRUE(messages_.numbers().empty());
}

namespace {

// An application vocabulary that answers sort_order 0 (no sort order) while
// g_no_order is set; otherwise it leaves the property to the core.
bool g_no_order = false;
int no_order_get(PropRequest* request) {
    if (!g_no_order) return PR_E_PROP;
    return pr_value_int(request, PR_T_INT, 0);
}
const PropRow kNoOrderRows[] = {{148, 0, 0, no_order_get, nullptr}, {0, 0, 0, nullptr, nullptr}};
const PropHandlerTable kNoOrderTable[] = {{OBJ_KIND_WIDGET, kNoOrderRows, 4, pr_row_get, pr_row_set},
                                          {0, nullptr, 0, nullptr, nullptr}};
const PropName kNoOrderNames[] = {{nullptr, 0}};

}  // namespace

TEST_F(ObjSort, RefusedSorts) {
    static const bool registered = pr_table_register(1, kNoOrderNames, kNoOrderTable) == 0;
    ASSERT_TRUE(registered);
    rows({{"b", "2", "x"}, {"a", "1", "y"}});
    const ObjectId names = widget("names");
    struct Case {
        const char* what;
        const char* field;
        int order;       // 0: leave as it is
        bool no_order;   // the application's vocabulary answers sort_order 0
        int want;
    };
    const Case cases[] = {
        {"no known sort order", "names", 0, true, -1},
        {"a custom sort without a sort function", "names", kCustom, false, PR_E_NO_SORT_FUNC},
        {"a numeric sort without an amount format", "names", kNumeric, false, PR_E_DATA_FORMAT},
        {"a date sort without a date-time format", "amounts", kDateTime, false, PR_E_DATA_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        if (c.order != 0) {
            ASSERT_EQ(sm_prop_set_int(widget(c.field), prop("sort_order"), c.order), 0);
        }
        g_no_order = c.no_order;
        EXPECT_EQ(sm_obj_sort(widget(c.field), kAscending), c.want);
        g_no_order = false;
        EXPECT_EQ(column("names", 2), (Texts{"b", "a"}));
        EXPECT_EQ(messages_.numbers(), (std::vector<int>{pr_error_msg(c.want)}));
    }
    EXPECT_EQ(sm_obj_sort(0, kAscending), PR_E_OBJID);
    (void)names;
}

// A field with no occurrences holding data is left as it is.
TEST_F(ObjSort, NothingToSort) {
    const ObjectId alone = widget("alone");
    tm_request_hook = record_request;
    EXPECT_EQ(sm_obj_sort(alone, kAscending), 0);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(column("alone", 2), (Texts{"", ""}));
    // Alone, a field sorts by itself.
    ASSERT_EQ(sm_i_putfield("alone", 1, "z"), 0);
    ASSERT_EQ(sm_i_putfield("alone", 2, "y"), 0);
    EXPECT_EQ(sm_obj_sort(alone, kAscending), 0);
    EXPECT_EQ(column("alone", 2), (Texts{"y", "z"}));
}

// Every per-occurrence property that travels with its row, in the sorted
// field and in another member of its group: after the sort, each occurrence
// reads what the occurrence it came from read before.
TEST_F(ObjSort, EachPerOccurrencePropertyFollowsItsRow) {
    struct Case {
        const char* property;
        int value;
    };
    const Case cases[] = {
        {"selected", 1},         {"required", 1},         {"select_on_entry", 1},
        {"must_fill", 1},       {"input_protection", 1}, {"focus_protection", 1}, {"clearing_protect", 1},
        {"no_validation", 1},   {"autotab", 0},          {"attrib", 0x0704},
    };
    const ObjectId amounts = widget("amounts"), names = widget("names");
    ASSERT_EQ(sm_prop_set_int(amounts, prop("sort_order"), kNumeric), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        rows({{"alice", "3", "x"}, {"bob", "1", "y"}, {"carol", "2", "z"}});
        // A property that does not apply to a kind of widget stays out of
        // that widget's check (the sort's read of it fails too).
        const bool on_amounts = sm_prop_set_x_int(amounts, 1, prop(c.property), c.value) != PR_E_PROP;
        const bool on_names = sm_prop_set_x_int(names, 1, prop(c.property), c.value) != PR_E_PROP;
        ASSERT_TRUE(on_amounts || on_names);
        // Read each occurrence before: after the ascending sort the rows stand
        // in the order of their old numbers 2, 3, 1.
        int before_amounts[4] = {}, before_names[4] = {};
        for (int k = 1; k <= 3; ++k) {
            before_amounts[k] = sm_prop_get_x_int(amounts, k, prop(c.property));
            before_names[k] = sm_prop_get_x_int(names, k, prop(c.property));
        }
        if (on_amounts) {
            ASSERT_NE(before_amounts[1], before_amounts[2]);
        }
        if (on_names) {
            ASSERT_NE(before_names[1], before_names[2]);
        }
        ASSERT_EQ(sm_obj_sort(amounts, kAscending), 0);
        ASSERT_EQ(column("names", 3), (Texts{"bob", "carol", "alice"}));
        const int from[4] = {0, 2, 3, 1};
        for (int k = 1; k <= 3; ++k) {
            if (on_amounts) {
                EXPECT_EQ(sm_prop_get_x_int(amounts, k, prop(c.property)), before_amounts[from[k]]) << k;
            }
            if (on_names) {
                EXPECT_EQ(sm_prop_get_x_int(names, k, prop(c.property)), before_names[from[k]]) << k;
            }
        }
        // Back to the plain state for the next property.
        for (int k = 1; k <= 3; ++k) {
            if (on_amounts) {
                ASSERT_GE(sm_prop_set_x_int(amounts, k, prop(c.property), before_amounts[2]), 0);
            }
            if (on_names) {
                ASSERT_GE(sm_prop_set_x_int(names, k, prop(c.property), before_names[2]), 0);
            }
        }
    }
}

namespace {

std::vector<std::string>& sort_calls() {
    static std::vector<std::string> calls;
    return calls;
}
int recording_call(const char* text) {
    sort_calls().push_back(text);
    return 0;
}

}  // namespace

// The texts reach the application's sort function quoted: in double quotes,
// with a backslash before each colon, backslash and double quote; the call's
// colon expansion takes the backslash off a colon again, so that a colon in
// the data is never read as a reference.
TEST_F(ObjSort, TheSortFunctionGetsItsTextsQuoted) {
    InstalledFunction list[] = {
        {"keep_order", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(recording_call)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, list, &count);
    sort_calls().clear();
    rows({{"x:alone", "", ""}, {"c\"d\\e", "", ""}});
    ASSERT_EQ(sm_i_putfield("alone", 1, "ZZ"), 0);
    const ObjectId names = widget("names");
    ASSERT_EQ(sm_prop_set_int(names, prop("sort_order"), kCustom), 0);
    ASSERT_EQ(sm_prop_set_str(names, prop("sort_order_func"), "keep_order"), 0);
    ASSERT_EQ(sm_obj_sort(names, kAscending), 0);
    ASSERT_FALSE(sort_calls().empty());
    const std::string one = "\"x:alone\"", two = "\"c\\\"d\\\\e\"";
    for (const std::string& call : sort_calls()) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(call == "keep_order(" + one + ", " + two + ")" || call == "keep_order(" + two + ", " + one + ")");
    }
}

// With IN_VALID set, the current occurrence is validated first when the
// cursor is in the sorted field's group: a failure refuses the sort (-5);
// a cursor elsewhere leaves nothing to validate.
TEST_F(ObjSort, TheCurrentOccurrenceIsValidatedFirst) {
    rows({{"b", "", "x"}, {"a", "1", "y"}});
    const ObjectId names = widget("names"), amounts = widget("amounts");
    ASSERT_EQ(sm_prop_set_x_int(amounts, 1, prop("required"), 1), 0);
    const int saved = sm_option(IN_VALID, 1);
    struct Case {
        const char* what;
        const char* cursor;
        int want;
        Texts names;
    };
    const Case cases[] = {
        {"the cursor on an empty required occurrence of the group", "amounts", -5, {"b", "a"}},
        {"the cursor outside the group", "alone", 0, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        ASSERT_EQ(sm_gofield(sm_n_fldno(c.cursor)), 0);
        ASSERT_EQ(inp_field_entry(0), 0);
        EXPECT_EQ(sm_obj_sort(names, kAscending), c.want);
        EXPECT_EQ(column("names", 2), c.names);
        if (c.want != 0) {
            // The validation's own message, then the sort's.
            ASSERT_FALSE(messages_.numbers().empty());
            EXPECT_EQ(messages_.numbers().back(), pr_error_msg(c.want));
        }
    }
    sm_option(IN_VALID, saved);
}
