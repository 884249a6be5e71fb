// Column lists, before images and change tracking on the customer and order
// screen, with the request hook installed as at start-up.
#include <string>
#include <vector>

#include "dbi/status.h"
#include "dm_sql.h"
#include "foundation/funclist.h"
#include "foundation/install.h"
#include "foundation/msgdisplay.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/scrollarray.h"
#include "props/appprops.h"
#include "props/corevocab.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_prop.h"
#include "sm_zel.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "tm_test_support.h"
#include "zel/calcvalue.h"
#include "zel/zelcall.h"

namespace tm_test {
namespace {

OrderScreen with_rows(int rows) {
    OrderScreen options;
    options.ord_rows = rows;
    return options;
}

std::string describe(const std::vector<TmColumn>& list) {
    std::string text;
    for (const TmColumn& c : list) {
        if (!text.empty()) text += ", ";
        text += c.column + ":" + std::to_string(c.flags) + ":" + c.value;
    }
    return text;
}

std::string ranges_of(const TmTableView* view) {
    std::string text;
    for (const BiRange& r : view->bi_ranges) {
        if (!text.empty()) text += " ";
        text += std::to_string(r.first) + "-" + std::to_string(r.last);
    }
    return text;
}

// The change records of a view as "occurrence:state", deleted ones "-id".
std::string changes_of(const TmTableView* view) {
    std::string text;
    for (const TmChange& c : view->change_list) {
        if (!text.empty()) text += " ";
        text += c.state == BI_DELETE ? "-" + std::to_string(c.occurrence)
                                     : std::to_string(c.occurrence) + ":" + std::to_string(c.state);
    }
    return text;
}

class TmImages : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        tm_request_install(1);
    }
    void TearDown() override {
        tm_request_install(0);
        tm_tracking_switch() = 1;
        sm_tm_set_save_backward(0);
        TmTest::TearDown();
    }

    // Pushes the screen, STARTs and SELECTs: cust gets one row, ord `rows`
    // rows (order_id 100 + k, qty k, ver 5).
    void select_rows(int rows, OrderScreen options = {}) {
        if (options.ord_rows < rows) options.ord_rows = rows;
        screen = push(order_screen(options));
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        model.on(TM_SELECT, TmModelReply().with_rows(1).with_effect([](const ost_test::TmModelCall&) {
                     sm_n_putfield("cust_id", "7");
                 }),
                 "cust");
        const bool ver = options.ver_type != 0;
        model.on(TM_SELECT, TmModelReply().with_rows(rows).with_effect([rows, ver](const ost_test::TmModelCall&) {
                     for (int k = 1; k <= rows; ++k) {
                         sm_i_putfield("order_id", k, std::to_string(100 + k).c_str());
                         sm_i_putfield("qty", k, std::to_string(k).c_str());
                         if (ver) sm_i_putfield("ver", k, "5");
                     }
                 }),
                 "ord");
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        ASSERT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
        ord = tm_tv_lookup("ord");
        ASSERT_NE(ord, nullptr);
        model.clear();
        clear_shown();
    }
    // Makes ord the current table view with TM_OCC k and compares.
    int compare_ord(int k) {
        TmTransaction* t = tm_current();
        TmTableView* saved = t->current_tv;
        t->current_tv = ord;
        ord->occ = k;
        const int state = sm_bi_compare();
        t->current_tv = saved;
        return state;
    }
    // Runs sm_bi_copy on ord for rows first .. first + count - 1.
    void copy_ord(int first, int count) {
        TmTransaction* t = tm_current();
        TmTableView* saved = t->current_tv;
        t->current_tv = ord;
        ord->occ = first;
        ord->occ_count = count;
        ASSERT_EQ(sm_bi_copy(), 0);
        t->current_tv = saved;
    }

    TmScriptModel model{"tmtest", true};
    ScreenRecord* screen = nullptr;
    TmTableView* ord = nullptr;
};

// ---- Column lists ------------------------------------------------------------------------------

TEST_F(TmImages, ColumnListsOfAViewComeFromItsWidgetsAndItsLink) {
    select_rows(2);
    struct ListCase {
        const char* what;
        const std::vector<TmColumn>* list;
        const char* want;
    };
    const ListCase cases[] = {
        {"insert", &ord->insert_columns, "cust_id:5:cust_id, order_id:1:order_id, qty:1:qty"},
        {"update", &ord->update_columns, "qty:1:qty"},
        {"key", &ord->key_columns, "order_id:1:order_id"},
        {"select", &ord->select_columns, "order_id:1:order_id, qty:1:qty"},
        {"where", &ord->where_columns, ""},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(*c.list), c.want);
    }
    EXPECT_EQ(ord->table_name, "orders");
    // The linked value comes from cust, another server view: a copy of its text.
    const TmColumn& linked = ord->insert_columns.front();
    EXPECT_EQ(linked.value_kind, 1);
    EXPECT_EQ(linked.source_view, tm_tv_lookup("cust"));
    EXPECT_EQ(linked.value_copy, "7");
}

// A relation column takes its value as the SQL generator reads the relation:
// white space of any kind separates the words, the kind is one word, and a
// literal begins with a quote or a digit.
TEST_F(TmImages, RelationColumnsReadTheRelationAsTheGeneratorDoes) {
    struct RelationCase {
        const char* what;
        std::vector<const char*> relations;  // items 1, 2, ... of l1's relations
        const char* want;  // the insert list's first entry, or the message shown
    };
    const RelationCase cases[] = {
        {"quoted literal, tabs between the words", {"'A b'\tregion\tjoin"}, "region:5:'A b'"},
        {"number, words after the kind", {"7 region join extra"}, "region:5:7"},
        {"field reference with an occurrence", {"::cust_id[1] region join"}, "region:5:cust_id"},
        {"a sign does not begin a literal", {"-5 region join"},
         "Column region not found in tableview ord specified in link l1"},
        {"another kind", {"7 region lookup"}, "cust_id:5:cust_id"},
        {"a field reference to no field ends the search", {"::nosuch region join", "7 region join"},
         "Column region not found in tableview ord specified in link l1"},
        {"a parent column without a widget is passed over", {"nosuch region join", "7 region join"},
         "region:5:7"},
    };
    for (const RelationCase& c : cases) {
        SCOPED_TRACE(c.what);
        push(order_screen());
        for (size_t i = 0; i < c.relations.size(); ++i)
            ASSERT_EQ(tm_prop_set_name("l1", DM_RELATIONS, 0, c.relations[i], 1), static_cast<int>(i) + 1);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
        clear_shown();
        const int result = sm_tm_command("SELECT");
        ord = tm_tv_lookup("ord");
        ASSERT_NE(ord, nullptr);
        if (std::string(c.want).rfind("Column ", 0) == 0) {
            EXPECT_NE(result, 0);
            EXPECT_TRUE(shown_starts_with(c.want)) << (shown().empty() ? "nothing shown" : shown().front());
        } else {
            EXPECT_EQ(result, 0);
            ASSERT_FALSE(ord->insert_columns.empty());
            EXPECT_EQ(describe({ord->insert_columns.front()}), c.want);
        }
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
        model.clear();
        screens.pop();
    }
}

TEST_F(TmImages, VersionColumnsGiveTheirInitialAndIncrementalTexts) {
    struct VersionCase {
        const char* what;
        int type;
        const char* initial;
        const char* incremental;
    };
    const VersionCase cases[] = {
        {"integer", 3, "1", "ver + 1"},
        {"integer type 6", 6, "1", "ver + 1"},
        {"integer type 12", 12, "1", "ver + 1"},
        {"real", 7, "1.0", "ver + 1.0"},
        {"real type 10", 10, "1.0", "ver + 1.0"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.what);
        OrderScreen options;
        options.ver_type = c.type;
        select_rows(1, options);
        const char* text = nullptr;
        ASSERT_EQ(dm_vcv_initial(&text, "ver"), 0);
        EXPECT_STREQ(text, c.initial);
        ASSERT_EQ(dm_vcv_incremental(&text, "ver"), 0);
        EXPECT_STREQ(text, c.incremental);
        EXPECT_EQ(describe(ord->where_columns), "ver:34:");
        EXPECT_EQ(ord->column_flags, 7);
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
        screens.pop();
    }
    push(order_screen());
    const char* text = nullptr;
    EXPECT_EQ(dm_vcv_initial(&text, "nosuch"), DM_TM_ERR_VC_FIELD);
    EXPECT_EQ(dm_vcv_initial(&text, "order_id"), DM_TM_ERR_VC_TYPE);
}

struct BuildCase {
    const char* what;
    std::function<void(ScreenRecord*)> change;
    std::string want;  // the message shown; "" none
    const char* command = "SELECT";
};

TEST_F(TmImages, ABuildFailureIsTheMessageASelectShows) {
    auto set_tv = [](ScreenRecord* s, const char* view, int code, const char* text) {
        ScreenTableView* object = tm_tv_object(view, s);
        ASSERT_NE(object, nullptr);
        tm_prop_list_set(&object->header.ext, code, 0, text, 2);
    };
    const std::string no_key = tm_error_text(DM_TM_ERR_PRIMARY_KEY) != nullptr ? tm_error_text(DM_TM_ERR_PRIMARY_KEY) : "";
    const BuildCase cases[] = {
        {"no table", [&](ScreenRecord* s) { set_tv(s, "ord", DM_TBLNAME, ""); },
         "Table name not specified for tableview ord"},
        {"key neither selected nor linked", [](ScreenRecord*) { tm_prop_set_name("order_id", DM_INSELECT, 0, "N", 2); },
         "Tableview ord is updatable but its primary key is incomplete. A field is required for the primary key "
         "column order_id."},
        {"no primary key", [&](ScreenRecord* s) { set_tv(s, "ord", DM_PKEY, ""); }, no_key + " ord"},
        {"relation column without a value",
         [](ScreenRecord*) { tm_prop_set_name("l1", DM_RELATIONS, 1, "region region join", 1); },
         "Column region not found in tableview ord specified in link l1"},
        {"key in update where and version column",
         [](ScreenRecord*) {
             tm_prop_set_name("order_id", DM_INUPDWHERE, 0, "Y", 2);
             tm_prop_set_name("order_id", DM_VERCOL, 0, "Y", 2);
         },
         "Primary key widget 'order_id' must not set the properties 'In Update Where', 'Version Column'"},
        {"version column in update where",
         [](ScreenRecord*) { tm_prop_set_name("ver", DM_INUPDWHERE, 0, "Y", 2); },
         "Version Column setting on widget 'ver' is incompatible with the properties 'In Update Where'"},
        {"not updatable: keys may be missing",
         [&](ScreenRecord* s) {
             set_tv(s, "ord", DM_UPDATABLE, "N");
             set_tv(s, "ord", DM_PKEY, "");
             tm_prop_set_name("l1", DM_RELATIONS, 1, "region region join", 1);
         },
         ""},
        {"view mode: keys may be missing", [](ScreenRecord*) { tm_prop_set_name("order_id", DM_INSELECT, 0, "N", 2); },
         "", "VIEW"},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        OrderScreen options;
        options.ver_type = 3;
        ScreenRecord* s = push(order_screen(options));
        c.change(s);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
        model.on(TM_VIEW, TmModelReply().with_rows(1), "cust");
        clear_shown();
        const int result = sm_tm_command(c.command);
        if (c.want.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(shown(), Lines{});
        } else {
            EXPECT_NE(result, 0);
            EXPECT_TRUE(shown_starts_with(c.want)) << (shown().empty() ? "nothing shown" : shown().front());
            // The failed build leaves the view empty lists.
            const TmTableView* view = tm_tv_lookup("ord");
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->select_columns.empty() && view->insert_columns.empty() &&
                        view->update_columns.empty() && view->where_columns.empty() && view->key_columns.empty());
        }
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

// ---- Before images -------------------------------------------------------------------------------

TEST_F(TmImages, FetchingRowsAgainInsideARangeKeepsOneRange) {
    select_rows(10);
    EXPECT_EQ(ranges_of(ord), "1-10");
    copy_ord(3, 3);
    EXPECT_EQ(ranges_of(ord), "1-10");
    copy_ord(12, 0);  // a copy of no rows covers nothing
    EXPECT_EQ(ranges_of(ord), "1-10 12-11");
}

TEST_F(TmImages, AnInsertedOccurrenceSavedInUpdateModeJoinsTheRangesAroundIt) {
    select_rows(9);
    ord->bi_ranges = {{1, 5}, {7, 9}};
    TmChange inserted;
    inserted.state = BI_INSERT;
    inserted.occurrence = 6;
    ord->change_list.push_back(inserted);
    TmTransaction* t = tm_current();
    t->current_tv = ord;
    ASSERT_EQ(sm_bi_reinitialize(), 0);
    EXPECT_EQ(ranges_of(ord), "1-9");
    EXPECT_EQ(changes_of(ord), "");
}

TEST_F(TmImages, ComparisonStatesOfChangedOccurrences) {
    struct CompareCase {
        const char* what;
        std::function<void()> change;
        int occurrence;
        int want;
    };
    const CompareCase cases[] = {
        {"untouched", [] {}, 2, BI_SAME},
        {"changed and changed back",
         [] {
             sm_i_putfield("qty", 2, "9");
             sm_i_putfield("qty", 2, "2");
         },
         2, BI_SAME},
        {"changed inside the ranges", [] { sm_i_putfield("qty", 2, "9"); }, 2, BI_UPDATE},
        {"changed outside every range", [] { sm_i_putfield("qty", 4, "9"); }, 4, BI_INSERT},
        {"key changed", [] { sm_i_putfield("order_id", 2, "999"); }, 2, BI_KEY_CHANGED},
        {"key emptied", [] { sm_i_putfield("order_id", 2, ""); }, 2, BI_KEY_EMPTIED},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.what);
        select_rows(3, with_rows(5));
        c.change();
        EXPECT_EQ(compare_ord(c.occurrence), c.want);
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

TEST_F(TmImages, AKeyWithoutADigitInADigitsOnlyFieldCountsAsEmptied) {
    select_rows(3);
    FieldRecord* order_id = scr_field_of(screen, tm_fldno("order_id", screen));
    for (int i = 0; i < order_id->element_count; ++i) order_id->elements[i].edit = EDIT_N_DIGIT;
    sm_i_putfield("order_id", 2, " ");
    EXPECT_EQ(compare_ord(2), BI_KEY_EMPTIED);
}

// While statements are listed the comparison answers TM_OCC_TYPE; without
// a current table view it answers -1.
TEST_F(TmImages, AComparisonInTheListingIsTheOccurrenceType) {
    select_rows(3);
    sm_i_putfield("qty", 2, "9");
    TmTransaction* t = tm_current();
    t->current_tv = ord;
    ord->occ = 2;
    t->occ_type = BI_NEW;
    tm_listing_callback = [](int, const char*) { return 0; };
    EXPECT_EQ(sm_bi_compare(), BI_NEW);
    tm_listing_callback = nullptr;
    EXPECT_EQ(sm_bi_compare(), BI_UPDATE);
    t->current_tv = nullptr;
    EXPECT_EQ(sm_bi_compare(), -1);
}

TEST_F(TmImages, AfterCopyEveryOccurrenceWithDataIsNew) {
    select_rows(3);
    model.on(TM_COPY, TmModelReply());
    ASSERT_EQ(sm_tm_command("COPY"), 0);
    ord = tm_tv_lookup("ord");
    EXPECT_EQ(changes_of(ord), "1:2 2:2 3:2");
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(compare_ord(k), BI_INSERT) << k;
    EXPECT_EQ(compare_ord(4), BI_SAME);
}

TEST_F(TmImages, BeforeImageValuesByText) {
    select_rows(3);
    sm_i_putfield("qty", 2, "9");
    struct ValueCase {
        const char* text;
        const char* want;  // null: null
    };
    const ValueCase cases[] = {
        {"@bi(qty)[2]", "2"},        {"@BI( qty )[ 2 ] ", "2"}, {"@bi(qty) [2]", nullptr},
        {"@bi(qty)[3]", "3"},        {"@bi(qty)", nullptr},     {"bi(qty)[2]", nullptr},
        {"@bi(qty)[2]x", nullptr},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        const char* got = sm_bi_getval(c.text);
        if (c.want == nullptr) EXPECT_EQ(got, nullptr);
        else EXPECT_STREQ(got, c.want);
    }
    EXPECT_STREQ(sm_i_get_bi_data("qty", 3), "3");  // no record: the current text
}

TEST_F(TmImages, SaveBackwardWalksTheNewestChangeFirst) {
    select_rows(3);
    sm_i_putfield("qty", 1, "11");
    sm_i_putfield("qty", 3, "33");
    sm_i_putfield("qty", 2, "22");
    for (int backward : {0, 1}) {
        SCOPED_TRACE(backward);
        sm_tm_set_save_backward(backward);
        TmTransaction* t = tm_current();
        t->current_tv = ord;
        const std::string delta = bi_delta_open();
        ASSERT_EQ(delta.rfind("Delta", 0), 0u);
        std::vector<int> order;
        for (int k = bi_delta_next(delta); k > 0; k = bi_delta_next(delta)) order.push_back(k);
        bi_delta_close(delta);
        EXPECT_EQ(order, backward != 0 ? (std::vector<int>{2, 3, 1}) : (std::vector<int>{1, 3, 2}));
    }
    EXPECT_EQ(bi_delta_next("Delta9999"), -1);
}

TEST_F(TmImages, SaveBackwardDeliversTheNewestChangeFirst) {
    select_rows(3);
    sm_i_putfield("qty", 1, "11");
    sm_i_putfield("qty", 3, "33");
    sm_tm_set_save_backward(1);
    std::vector<int> updated;
    model.on(TM_UPDATE, TmModelReply().with_effect([&updated](const ost_test::TmModelCall& call) {
                 updated.push_back(call.occ);
             }),
             "ord");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(updated, (std::vector<int>{3, 1}));
}

TEST_F(TmImages, ABeforeImageIsReadOnItsOwnScreenWhileAnotherWindowIsCurrent) {
    ASSERT_EQ(tm_vocabulary_register(), 0);  // object names are parsed
    select_rows(3);
    sm_i_putfield("qty", 2, "9");
    ScreenBuilder window("other");
    window.field("qty", 1, 1, 5);  // a field of the same name on the window
    push(window);
    sm_n_putfield("qty", "x");
    EXPECT_STREQ(sm_bi_getval("@bi(orders!qty)[2]"), "2");
    EXPECT_STREQ(sm_i_get_bi_data("orders!qty", 3), "3");  // no change record: its own current text
    EXPECT_STREQ(sm_i_get_bi_data("qty", 1), "x");           // the window's field, in no view: its text
    screens.pop();
}

TEST_F(TmImages, OccurrenceCountsAndFlagsOfAView) {
    select_rows(3);
    sm_i_putfield("qty", 2, "9");
    sm_i_putfield("qty", 5, "1");
    ScreenTableView* object = tm_tv_object("ord", screen);
    const std::pair<int, int> counts[] = {{1, 3}, {2, 5}, {3, 2}, {4, 5}, {5, -2}};
    for (const auto& [kind, want] : counts) EXPECT_EQ(bi_occurrence_count(object, kind), want) << kind;
    // 1 covered by before images, 2 empty in every widget, 4 compared as changed.
    const std::pair<int, int> flags[] = {{1, 1}, {2, 5}, {4, 2}, {5, 0}};
    for (const auto& [occurrence, want] : flags) EXPECT_EQ(bi_occurrence_flags("ord", occurrence), want) << occurrence;
    EXPECT_EQ(bi_occurrence_flags("nosuch", 1), -1);
    EXPECT_EQ(bi_occurrence_flags("ord", -1), -2);
}

// ---- Change tracking through the real paths --------------------------------------------------------

TEST_F(TmImages, WritesAndOccurrenceChangesAreTracked) {
    struct TrackCase {
        const char* what;
        std::function<void()> act;
        const char* want_changes;
        const char* want_ranges;
    };
    const TrackCase cases[] = {
        {"a field written twice makes one record",
         [] {
             sm_i_putfield("qty", 2, "9");
             sm_i_putfield("qty", 2, "8");
         },
         "2:-1", "1-10"},
        {"deleting an inserted, never saved occurrence leaves nothing",
         [] {
             sm_i_putfield("qty", 11, "5");
             sm_i_doccur("qty", 11, 1);
         },
         "", "1-10"},
        {"deleting 3 and 4 of 1-10",
         [] {
             for (int k = 5; k <= 10; ++k) sm_i_putfield("qty", k, "0");
             sm_i_doccur("qty", 3, 2);
         },
         "3:-1 4:-1 5:-1 6:-1 7:-1 8:-1 -1 -2", "1-8"},
        {"inserting before 5 splits the range",
         [] {
             sm_i_putfield("qty", 6, "0");
             sm_i_ioccur("qty", 5, 2);
         },
         "8:-1", "1-4 7-12"},
        {"storage of several occurrences", [] { tm_request(3, 2, tm_fldno("qty", nullptr), 3, nullptr); },
         "4:-1 5:-1", "1-10"},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.what);
        select_rows(10, with_rows(12));
        c.act();
        EXPECT_EQ(changes_of(ord), c.want_changes);
        EXPECT_EQ(ranges_of(ord), c.want_ranges);
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

TEST_F(TmImages, JoinedArraysMoveTheirViewsRecordsOnce) {
    OrderScreen options = with_rows(4);
    options.joined = true;
    select_rows(4, options);
    sm_i_putfield("qty", 3, "30");
    ASSERT_EQ(sm_i_doccur("qty", 2, 1), 1);
    EXPECT_STREQ(sm_i_fptr("order_id", 2), "103");  // both arrays moved
    EXPECT_EQ(changes_of(ord), "2:-1 -1");
    EXPECT_EQ(ranges_of(ord), "1-3");
    ASSERT_EQ(sm_i_ioccur("order_id", 1, 1), 1);
    EXPECT_EQ(changes_of(ord), "3:-1 -1");
    EXPECT_EQ(ranges_of(ord), "2-4");
    EXPECT_EQ(tm_tracking_switch(), 1);
}

TEST_F(TmImages, ShrinkingAScrollingStoreRecordsTheDroppedOccurrences) {
    OrderScreen options = with_rows(4);
    options.joined = true;
    select_rows(4, options);
    FieldRecord* qty = scr_field_of(screen, tm_fldno("qty", screen));
    ASSERT_NE(qty->scroll, nullptr);
    ASSERT_EQ(sm_num_occurs(tm_fldno("qty", screen)), 4);
    scrl_store_resize(qty->scroll, 2);
    EXPECT_EQ(changes_of(ord), "3:-1 4:-1");
}

TEST_F(TmImages, DeletedRowsKeepTheirKeysUnderTheirIds) {
    select_rows(10);
    sm_i_doccur("qty", 3, 2);
    // Id 1 is occurrence 4, id 2 occurrence 3.
    EXPECT_STREQ(sm_i_get_bi_data("order_id", -1), "104");
    EXPECT_STREQ(sm_i_get_bi_data("order_id", -2), "103");
}

TEST_F(TmImages, DeletingPastTheRangesShrinksThem) {
    select_rows(2, with_rows(5));
    sm_i_doccur("qty", 2, 2);
    EXPECT_EQ(ranges_of(ord), "1-1");
    EXPECT_EQ(changes_of(ord), "-1");
}

TEST_F(TmImages, AChildOfADeletedParentOccurrenceGetsMinusTheRecordsId) {
    // cust is the parent of ord; make cust an array whose occurrences ord hangs on.
    select_rows(3);
    TmTableView* cust = tm_tv_lookup("cust");
    ASSERT_NE(cust, nullptr);
    cust->bi_ranges = {{1, 3}};
    ord->parenting_occ = 2;
    tm_current()->current_tv = cust;
    // A deletion of occurrence 2 of cust's field, as the screen manager reports it.
    ASSERT_EQ(tm_request(4, -1, tm_fldno("cust_id", nullptr), 2, nullptr), 0);
    tm_request(4, 0, 0, 0, nullptr);
    EXPECT_EQ(ord->parenting_occ, -1);
}

TEST_F(TmImages, NothingIsTrackedOutsideNewAndUpdateModeOrForUnusedWidgets) {
    select_rows(3);
    ASSERT_EQ(tm_prop_set_name("qty", DM_ININSERT, 0, "N", 2), 0);
    ASSERT_EQ(tm_prop_set_name("qty", DM_INUPDATE, 0, "n", 2), 0);
    sm_i_putfield("qty", 2, "9");
    EXPECT_EQ(changes_of(ord), "");
    for (int mode : {TM_INITIAL_MODE, TM_VIEW_MODE}) {
        SCOPED_TRACE(mode);
        tm_current()->mode = mode;
        sm_i_putfield("order_id", 2, "9");
        EXPECT_EQ(changes_of(ord), "");
    }
}

TEST_F(TmImages, SortingRenumbersTheRecordsAndRanges) {
    select_rows(5);
    sm_i_putfield("order_id", 1, "7");
    // Descending sort of 5 elements: element 1 is sorted first, so it becomes 5.
    char elements[5][4] = {};
    void* sorted[5] = {elements[0], elements[1], elements[2], elements[3], elements[4]};
    FieldRecord* field = scr_field_of(screen, tm_fldno("order_id", screen));
    ItemRef reference{};
    reference.object = field->elements;
    struct {
        ItemRef* reference;
        void* const* sorted;
        const void* first;
    } record{&reference, sorted, elements[0]};
    const int saved = tm_request(14, 4, 0, 5, &record);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(tm_tracking_switch(), 0);
    EXPECT_EQ(changes_of(ord), "5:-1");
    EXPECT_EQ(ranges_of(ord), "1-5");
    EXPECT_EQ(tm_request(15, saved, 0, 0, nullptr), 0);
    EXPECT_EQ(tm_tracking_switch(), 1);
}

// ---- SAVE and CLOSE -------------------------------------------------------------------------------------

TEST_F(TmImages, SaveDeliversDeletesUpdatesAndInsertsOfTheChangedRows) {
    select_rows(4, with_rows(6));
    sm_i_doccur("qty", 4, 1);             // deleted id 1
    sm_i_putfield("qty", 1, "9");         // changed
    sm_i_putfield("order_id", 2, "555");  // key changed
    sm_i_putfield("qty", 4, "1");         // new (after the deletion, 4 lies outside the ranges)
    std::vector<std::string> deliveries;
    for (int event : {TM_DELETE, TM_UPDATE, TM_INSERT})
        model.on(event, TmModelReply().with_effect([&deliveries](const ost_test::TmModelCall& call) {
                     deliveries.push_back(std::string(sm_tm_event_name(call.event)) + " " + call.view + " " +
                                          std::to_string(call.occ) + " " + std::to_string(sm_tm_inquire(TM_OCC_TYPE)));
                 }),
                 "ord");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    // Every changed occurrence reaches each of the three events with its
    // TM_OCC_TYPE, for the model to pick its own; the deleted rows come first.
    EXPECT_EQ(deliveries, (Lines{"TM_DELETE ord -1 3", "TM_DELETE ord 1 1", "TM_DELETE ord 2 4", "TM_DELETE ord 4 2",
                                 "TM_UPDATE ord 1 1", "TM_UPDATE ord 2 4", "TM_UPDATE ord 4 2", "TM_INSERT ord 1 1",
                                 "TM_INSERT ord 2 4", "TM_INSERT ord 4 2"}));
    // Accepted: one deletion, the updates of types 1 and 4, one insertion.
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 4);
}

// SELECT of a view named with VALIDATE_TV, where the view hangs on a server
// link, fetches its rows again from the parent's occurrence on: the before
// images of the other rows stay, so a later change of one of them is an
// update, not a new row that SAVE would insert a second time. Through a
// sequential link the view's images start afresh.
TEST_F(TmImages, ValidatingAViewOnAServerLinkKeepsTheImagesOfTheOtherRows) {
    struct ValidateCase {
        const char* link;
        const char* ranges;  // ord's image ranges after the validating SELECT
        int row2;            // sm_bi_compare of row 2 after its quantity changes
    };
    const ValidateCase cases[] = {
        {"srv", "1-3", 1},
        {"seq", "1-1", 2},
    };
    for (const ValidateCase& c : cases) {
        SCOPED_TRACE(c.link);
        OrderScreen options;
        options.link_type = c.link;
        select_rows(3, options);
        ASSERT_EQ(ranges_of(ord), "1-3");
        model.on(TM_SELECT, TmModelReply().with_rows(1).with_effect([](const ost_test::TmModelCall&) {
                     sm_i_putfield("qty", 1, "1");
                 }),
                 "ord");
        ASSERT_EQ(sm_tm_command("SELECT ord VALIDATE_TV"), 0);
        EXPECT_EQ(ranges_of(ord), c.ranges);
        sm_i_putfield("qty", 2, "9");
        EXPECT_EQ(compare_ord(2), c.row2);
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

// The same validation below a parent occurrence other than the first: the
// row lands at the parent's current occurrence (TM_PARENT_OCC) and gets its
// before image there, next to the images of the rows fetched before.
TEST_F(TmImages, ValidatingAViewOnAServerLinkImagesTheRowAtItsParentsOccurrence) {
    ScreenBuilder b("joined", 24, 80);
    b.screen_tm(DM_TRAN_MODEL, "tmtest");
    b.field("cust_id", 1, 10, 8).array(6)
        .tm(DM_COLUMN, "cust_id").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y").tm(DM_INWHERE, "Y");
    b.field("order_id", 1, 20, 6).array(6).tm(DM_COLUMN, "order_id").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y");
    b.field("qty", 1, 30, 4).array(6)
        .tm(DM_COLUMN, "qty").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y").tm(DM_INUPDATE, "Y");
    b.link("l1", 20, 1)
        .tm(DM_PTABLE, "cust").tm(DM_CHTABLE, "ord").tm(DM_LTYPE, "srv").tm(DM_RELATIONS, "cust_id cust_id join");
    b.table_view("cust", {1}).tm(DM_TBLNAME, "customers").tm(DM_PKEY, "cust_id").tm(DM_UPDATABLE, "Y");
    b.table_view("ord", {7, 13}).tm(DM_TBLNAME, "orders").tm(DM_PKEY, "order_id").tm(DM_UPDATABLE, "Y");
    screen = push(b);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    // The join brings four customers, two of them with an order.
    model.on(TM_SELECT, TmModelReply().with_rows(4).with_effect([](const ost_test::TmModelCall&) {
                 for (int k = 1; k <= 4; ++k) sm_i_putfield("cust_id", k, std::to_string(k).c_str());
             }),
             "cust");
    model.on(TM_SELECT, TmModelReply().with_rows(2).with_effect([](const ost_test::TmModelCall&) {
                 for (int k = 1; k <= 2; ++k) {
                     sm_i_putfield("order_id", k, std::to_string(100 + k).c_str());
                     sm_i_putfield("qty", k, std::to_string(k).c_str());
                 }
             }),
             "ord");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ord = tm_tv_lookup("ord");
    ASSERT_NE(ord, nullptr);
    ASSERT_EQ(ranges_of(ord), "1-2");
    // The user is on the fourth customer; its order is looked up.
    ASSERT_EQ(dm_set_ptocc(tm_fldno("qty", screen), nullptr, 4, K_ENTRY), 0);
    int parent_occ = 0;
    model.on(TM_SELECT, TmModelReply().with_rows(1).with_effect([&parent_occ](const ost_test::TmModelCall&) {
                 parent_occ = sm_tm_inquire(TM_PARENT_OCC);
                 sm_i_putfield("order_id", parent_occ, "104");
                 sm_i_putfield("qty", parent_occ, "4");
             }),
             "ord");
    ASSERT_EQ(sm_tm_command("SELECT ord VALIDATE_TV"), 0);
    EXPECT_EQ(parent_occ, 4);
    EXPECT_EQ(ranges_of(ord), "1-2 4-4");
    EXPECT_EQ(ranges_of(tm_tv_lookup("cust")), "1-4");
    sm_i_putfield("qty", 4, "9");
    EXPECT_EQ(compare_ord(4), BI_CHANGED);
    sm_i_putfield("qty", 3, "9");
    EXPECT_EQ(compare_ord(3), BI_NEW);
}

// A save that fails keeps the changes for the next attempt: a model failing
// POST_SAVE leaves the change list as it was, and a failing UPDATE stops the
// save before INSERT; SAVE_ENDING is delivered either way and nothing counts.
TEST_F(TmImages, AFailedSaveKeepsTheChangesAndStillEndsTheSave) {
    struct FailCase {
        const char* what;
        int failing;  // the event of ord whose model fails
        Lines events;  // ord's events from SAVE on
    };
    const FailCase cases[] = {
        {"POST_SAVE", TM_POST_SAVE,
         {"TM_SAVE ord", "TM_DELETE ord", "TM_UPDATE ord", "TM_INSERT ord", "TM_SAVE_ENDING ord", "TM_POST_SAVE ord"}},
        {"UPDATE", TM_UPDATE, {"TM_SAVE ord", "TM_DELETE ord", "TM_UPDATE ord", "TM_SAVE_ENDING ord", "TM_POST_SAVE ord"}},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        select_rows(2);
        sm_i_putfield("qty", 1, "9");
        model.once(c.failing, TmModelReply().with_status(-1), "ord");
        EXPECT_EQ(sm_tm_command("SAVE"), -1);
        Lines events;
        for (const ost_test::TmModelCall& call : model.calls())
            if (call.view == "ord" && call.event != TM_PRE_SAVE)
                events.push_back(std::string(sm_tm_event_name(call.event)) + " " + call.view);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 0);
        EXPECT_EQ(changes_of(ord), "1:1");
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

// The close step asks and discards only in new and update mode, and COPY,
// which keeps the rows on the screen, asks but discards nothing.
TEST_F(TmImages, CloseStepsOfCopyAndOfViewMode) {
    struct CloseCase {
        const char* what;
        const char* before;  // a command run first ("" none)
        const char* command;
        Lines closing;       // the close events delivered
    };
    const CloseCase cases[] = {
        {"COPY in update mode", "", "COPY",
         {"TM_PRE_CLOSE cust", "TM_PRE_CLOSE ord", "TM_CLOSE cust", "TM_POST_CLOSE cust", "TM_POST_CLOSE ord"}},
        {"CLOSE in view mode", "VIEW", "CLOSE", {}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        select_rows(2);
        sm_i_putfield("qty", 1, "9");
        if (*c.before != '\0') {
            ASSERT_EQ(sm_tm_command(c.before), 0);
        }
        model.once(TM_CLOSE, TmModelReply().with_value(TM_DISCARD_ACTION), "cust");
        model.clear();
        ASSERT_EQ(sm_tm_command(c.command), 0);
        Lines closing;
        for (const ost_test::TmModelCall& call : model.calls())
            if (call.event == TM_PRE_CLOSE || call.event == TM_CLOSE || call.event == TM_POST_CLOSE ||
                call.event == TM_QUERY || call.event == TM_DISCARD)
                closing.push_back(std::string(sm_tm_event_name(call.event)) + " " + call.view);
        EXPECT_EQ(closing, c.closing);
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

// Closing a named view in update mode forgets its fetched rows: they lose the
// style of fetched rows (the key column is no longer protected) and take the
// update style of the rest of the array.
TEST_F(TmImages, ClosingANamedViewGivesItsRowsTheUpdateStyle) {
    select_rows(2);
    const int order_id = tm_fldno("order_id", screen);
    ASSERT_GT(sm_o_bitop(order_id, 1, BIT_TST, N_EPROTECT), 0);
    ASSERT_EQ(sm_tm_command("CLOSE ord"), 0);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
    EXPECT_EQ(sm_o_bitop(order_id, 1, BIT_TST, N_EPROTECT), 0);
}

TEST_F(TmImages, CloseAsksOnlyWhenSomethingChanged) {
    struct CloseCase {
        const char* what;
        std::function<void()> change;
        bool asks;
    };
    const CloseCase cases[] = {
        {"a change", [] { sm_i_putfield("qty", 1, "9"); }, true},
        {"every change undone",
         [] {
             sm_i_putfield("qty", 1, "9");
             sm_i_putfield("qty", 1, "1");
         },
         false},
        {"a deletion", [] { sm_i_doccur("qty", 1, 1); }, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        select_rows(2);
        c.change();
        model.on(TM_QUERY, TmModelReply().with_value(TM_DISCARD_ACTION));
        ASSERT_EQ(sm_tm_command("CLOSE"), 0);
        bool asked = false;
        for (const ost_test::TmModelCall& call : model.calls()) asked = asked || call.event == TM_QUERY;
        EXPECT_EQ(asked, c.asks);
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

TEST_F(TmImages, VersionColumnsAdvanceWhenTheModelReinitialisesAfterASave) {
    // A fetched row's ver (5) advances by one, written like any number of the
    // field's type; a new row gets the initial text.
    struct VersionCase {
        const char* what;
        int type;  // data type in the low nibble, decimal places in the high one
        const char* updated;
        const char* inserted;
    };
    const VersionCase cases[] = {
        {"integer", 3, "6", "1"},
        {"real", 7, "6", "1.0"},
        {"real with one decimal place", 0x17, "6.0", "1.0"},
        {"real with two decimal places", 0x27, "6.00", "1.0"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.what);
        OrderScreen options;
        options.ver_type = c.type;
        select_rows(2, options);
        sm_i_putfield("qty", 1, "9");   // an update of a fetched row
        sm_i_putfield("qty", 3, "1");   // a new row
        sm_i_putfield("order_id", 3, "200");
        model.on(TM_POST_SAVE,
                 TmModelReply().with_effect([](const ost_test::TmModelCall&) { sm_bi_reinitialize(); }), "ord");
        ASSERT_EQ(sm_tm_command("SAVE"), 0);
        EXPECT_STREQ(sm_i_fptr("ver", 1), c.updated);
        EXPECT_STREQ(sm_i_fptr("ver", 2), "5");
        EXPECT_STREQ(sm_i_fptr("ver", 3), c.inserted);
        EXPECT_EQ(ranges_of(tm_tv_lookup("ord")), "1-3");
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
        model.clear();
        screens.pop();
    }
}

// Uninstalling withdraws the prototyped functions it offered, and only those;
// installing again offers each once.
TEST_F(TmImages, UninstallingWithdrawsTheOfferedFunctions) {
    const InstalledFunction other[] = {
        {"tm_test_other(i)", ifunc_of(sm_tm_set_save_backward), 0, IF_PROTOTYPED, 0, 0},
    };
    int count = 1;
    ASSERT_NE(sm_install(IK_PROTO_FUNCS, other, &count), nullptr);
    auto listed = [](const char* name) {
        int n = -1;
        const InstalledFunction* list = sm_install(IK_PROTO_FUNCS, nullptr, &n);
        int found = 0;
        for (int i = 0; i < n; ++i)
            if (inst_name_compare(list[i].name, name) == 0) ++found;
        return found;
    };
    // The before-image functions, the two switches of the walks and the
    // file forms of export and import (the stream forms take a caller's
    // function and are called from C only).
    const char* const offered[] = {"sm_bi_compare",
                                   "sm_bi_getval",
                                   "sm_i_get_bi_data",
                                   "sm_o_get_bi_data",
                                   "sm_i_get_tv_bi_data",
                                   "sm_o_get_tv_bi_data",
                                   "sm_tm_set_save_backward",
                                   "sm_tm_old_bi_context",
                                   "sm_tm_export_data_fp",
                                   "sm_tm_export_screen_data_fp",
                                   "sm_tm_export_tv_data_fp",
                                   "sm_tm_export_sv_data_fp",
                                   "sm_tm_import_data_fp",
                                   "sm_tm_import_screen_data_fp",
                                   "sm_tm_import_tv_data_fp",
                                   "sm_tm_import_sv_data_fp",
                                   "sm_tm_ap_exported"};
    // Uninstalling also empties the request hook and the four before-image
    // value hooks of the colon expansion.
    const auto hooks_set = [] {
        const DbiBiHooks& h = dbi_bi_hooks();
        return (tm_request_hook != nullptr) + (h.current_by_name != nullptr) + (h.current_by_number != nullptr) +
               (h.deleted_by_name != nullptr) + (h.deleted_by_number != nullptr);
    };
    EXPECT_EQ(hooks_set(), 5);
    tm_request_install(0);
    for (const char* name : offered) EXPECT_EQ(listed(name), 0) << name;
    EXPECT_EQ(listed("tm_test_other"), 1);
    EXPECT_EQ(hooks_set(), 0);
    tm_request_install(1);
    tm_request_install(1);
    for (const char* name : offered) EXPECT_EQ(listed(name), 1) << name;
    EXPECT_EQ(hooks_set(), 5);
    EXPECT_EQ(inst_list_remove(IK_PROTO_FUNCS, other, 1), 1);
    EXPECT_EQ(listed("tm_test_other"), 0);
}

// The offered functions are found by name and called from Zel, from a
// procedure and from a control-string call, with their arguments evaluated;
// a text result arrives as text.
class TmImagesZel : public TmImages {
protected:
    void SetUp() override {
        TmImages::SetUp();
        zel_test_begin();
    }
    void TearDown() override {
        zel_test_end();
        TmImages::TearDown();
    }
    ost_test::TempDir dir;
};

TEST_F(TmImagesZel, OfferedFunctionsAreCalledByNameFromZel) {
    select_rows(2);
    ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
    const std::string path = dir.write("bimod",
                                       "string proc before\n"
                                       "  vars which\n"
                                       "  which = \"@bi(\" ## \"qty)[2]\"\n"
                                       "  return sm_bi_getval(which)\n");
    ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
    const char* got = sm_szelcall("before");
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "2");

    CalcValue result{};
    ASSERT_EQ(zel_call_ctrl_value("sm_i_get_bi_data(\"q\" ## \"ty\", 1 + 1)", &result), 0);
    ASSERT_NE(calc_type(&result) & CALC_TEXT_TYPES, 0);
    EXPECT_STREQ(result.v.text, "2");
    calc_value_free(&result);

    // The switches answer numbers, the get functions texts.
    const std::string qty = std::to_string(tm_fldno("qty", nullptr));
    const struct {
        std::string call;
        const char* text;  // null: a number
        long number;
    } calls[] = {
        {"sm_tm_old_bi_context(1)", nullptr, 0},
        {"sm_tm_old_bi_context(0)", nullptr, 1},
        {"sm_tm_set_save_backward(1)", nullptr, 0},
        {"sm_tm_set_save_backward(0)", nullptr, 1},
        {"sm_i_get_tv_bi_data(\"qty\", 2, \"ord\")", "2", 0},
        {"sm_o_get_bi_data(" + qty + ", 2)", "2", 0},
        {"sm_o_get_tv_bi_data(" + qty + ", 2, \"ord\")", "2", 0},
        {"sm_tm_ap_exported(0)", nullptr, 0},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        CalcValue value{};
        ASSERT_EQ(zel_call_ctrl_value(c.call.c_str(), &value), 0);
        if (c.text != nullptr) {
            ASSERT_NE(calc_type(&value) & CALC_TEXT_TYPES, 0);
            EXPECT_STREQ(value.v.text, c.text);
        } else {
            ASSERT_EQ(calc_type(&value) & CALC_TEXT_TYPES, 0);
            ASSERT_EQ(calc_to_integer(&value), 0);
            EXPECT_EQ(value.v.integer, c.number);
        }
        calc_value_free(&value);
    }
}

// ---- The request hook ------------------------------------------------------------------------------------

TEST_F(TmImages, RequestHookCases) {
    select_rows(2);
    ScreenBuilder plain("plain");
    plain.field("f", 1, 1, 5);
    ScreenRecord* other = push(plain);
    rec.clear_log();
    struct HookCase {
        const char* what;
        int request;
        long value;
        int want;
    };
    const HookCase cases[] = {
        {"a field on a screen without table views", 1, 0, 0},
        {"connection opened", 9, 0, 0},
        {"connection closed", 10, 0, 0},
        {"listing query", 12, 0, 0},
        {"Java natives", 13, 0, -1},
        {"tracking restored", 15, 1, 0},
        {"insert or delete ended", 4, 0, 0},
    };
    for (const HookCase& c : cases) {
        SCOPED_TRACE(c.what);
        void* record = c.request == 1 ? scr_field_of(other, 1)->elements : nullptr;
        EXPECT_EQ(tm_request_hook(c.request, c.value, c.request == 1 ? 1 : 0, 1, record), c.want);
        EXPECT_EQ(scr_current(), other);
    }
    screens.pop();
    // Request 7: 1 in update mode, else 0.
    ElementRecord* qty = scr_field_of(screen, tm_fldno("qty", screen))->elements;
    EXPECT_EQ(tm_request_hook(7, 0, qty->field_number, 0, qty), 1);
    tm_current()->mode = TM_NEW_MODE;
    EXPECT_EQ(tm_request_hook(7, 0, qty->field_number, 0, qty), 0);
    // Request 12: is SQL listing on.
    tm_listing_callback = [](int, const char*) { return 0; };
    EXPECT_EQ(tm_request_hook(12, 0, 0, 0, nullptr), 1);
    tm_listing_callback = nullptr;
    // Request 4 with count 0 only turns tracking on.
    tm_tracking_switch() = 0;
    EXPECT_EQ(tm_request_hook(4, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(tm_tracking_switch(), 1);
}

TEST_F(TmImages, TypingIntoAFieldIsTracked) {
    select_rows(2);
    ost_test::ScriptTerminal term;
    term.install();
    ASSERT_EQ(key_tables_init(), 0);
    const int saved_display = msg_no_display;
    msg_no_display = 1;
    inp_input_reset();
    ASSERT_EQ(sm_i_gofield("qty", 2), 0);
    term.type("9");
    sm_input(IN_AUTO);
    msg_no_display = saved_display;
    inp_input_reset();
    term.uninstall();
    EXPECT_EQ(changes_of(ord), "2:-1");
    EXPECT_EQ(compare_ord(2), BI_UPDATE);
    EXPECT_STREQ(sm_bi_getval("@bi(qty)[2]"), "2");
}

// ---- USING lists read before images ------------------------------------------------------------------------

TEST_F(TmImages, AUsingEntryBindsABeforeImage) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    select_rows(3);
    sm_i_putfield("qty", 2, "9");
    sm_i_doccur("qty", 3, 1);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR c FOR UPDATE orders SET qty = :a WHERE order_id = :b AND x = :c"), 0);
    rec.clear_log();
    ASSERT_EQ(dm_dbms_noexp("WITH CURSOR c EXECUTE USING @bi(qty)[2], @bi(order_id)[-1], @bi(qty)[1]"), 0);
    Lines binds;
    for (const std::string& line : rec.log())
        if (line.rfind("BIND ", 0) == 0) binds.push_back(line);
    // qty 2 before its change, the key of deleted row 1 (occurrence 3), and
    // qty 1, which has no change record: its current text.
    EXPECT_EQ(binds, (Lines{"BIND 1 a '2'", "BIND 2 b '103'", "BIND 3 c '1'"}));
}

// Outside a transaction the transaction manager keeps no before images: an
// entry binds the field's value, the before image asked for alone binds
// nothing, and an array as a whole (occurrence 0) is refused.
TEST_F(TmImages, OutsideATransactionAUsingEntryBindsTheValue) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    screen = push(order_screen());
    ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
    ASSERT_EQ(sm_n_putfield("cust_id", "7"), 0);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR c FOR UPDATE orders SET qty = :a WHERE x = :b"), 0);
    struct Case {
        const char* using_list;
        int want;
        Lines binds;
    };
    const Case cases[] = {
        {"@bi(qty)[2], @bi(qty)[-2]", 0, {"BIND 1 a '9'", "BIND 2 b ''"}},
        {"@bi(cust_id)[0], 1", 0, {"BIND 1 a '7'", "BIND 2 b '1'"}},
        {"@bi(qty)[0], 1", DM_NOTSUPPORTED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.using_list);
        rec.clear_log();
        dm_dbms_noexp((std::string("WITH CURSOR c EXECUTE USING ") + c.using_list).c_str());
        EXPECT_EQ(dbi_status_get_int(DBI_ST_RETCODE, 1), c.want);
        Lines binds;
        for (const std::string& line : rec.log())
            if (line.rfind("BIND ", 0) == 0) binds.push_back(line);
        EXPECT_EQ(binds, c.binds);
    }
}

// The generator's listing form writes before-image entries whose occurrence
// is a colon reference ("@bi(qty)[:@tm_occ]"); the expanded statement binds
// the before image of that occurrence.
TEST_F(TmImages, AColonExpandedUsingEntryBindsABeforeImage) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    select_rows(3);
    sm_i_putfield("qty", 2, "9");
    sm_i_doccur("qty", 3, 1);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR c FOR UPDATE orders SET qty = :a WHERE order_id = :b"), 0);
    struct Case {
        const char* statement;
        long occ;
        Lines want;
    };
    const Case cases[] = {
        {"WITH CURSOR c EXECUTE USING @bi(qty)[:@tm_occ], @bi(order_id)[:@tm_occ]", 2,
         {"BIND 1 a '2'", "BIND 2 b '102'"}},
        {"WITH CURSOR c EXECUTE USING @bi(qty)[-:@tm_occ], @bi(order_id)[-:@tm_occ]", 1,
         {"BIND 1 a '3'", "BIND 2 b '103'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_EQ(dbi_status_set_int(DBI_ST_TM_OCC, -1, c.occ), 0);
        rec.clear_log();
        ASSERT_EQ(dm_dbms(c.statement), 0);
        Lines binds;
        for (const std::string& line : rec.log())
            if (line.rfind("BIND ", 0) == 0) binds.push_back(line);
        EXPECT_EQ(binds, c.want);
    }
}

}  // namespace
}  // namespace tm_test

namespace tm_test {
namespace {

// Deployed to web browsers nobody can be asked: CLOSE of a transaction with
// changed occurrences discards them without asking.
TEST_F(TmImages, CloseInTheWebDiscardsChangesWithoutAsking) {
    pr_core_register();
    const int in_web = sm_prop_name_to_id("in_web");
    ASSERT_GT(in_web, 0);
    for (const int web : {0, 1}) {
        SCOPED_TRACE(web);
        pr_app_web_flag(web);
        ASSERT_EQ(sm_prop_get_int(PR_APPLICATION, in_web), web);
        select_rows(2);
        sm_i_putfield("qty", 1, "9");
        model.on(TM_QUERY, TmModelReply().with_value(TM_EXIT_ACTION));
        ASSERT_EQ(sm_tm_command("CLOSE"), 0);
        bool asked = false, discarded = false;
        for (const ost_test::TmModelCall& call : model.calls()) {
            asked = asked || call.event == TM_QUERY;
            discarded = discarded || call.event == TM_DISCARD;
        }
        EXPECT_EQ(asked, web == 0);
        EXPECT_EQ(discarded, web == 1);
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
    pr_app_web_flag(0);
}

// Storage of several occurrences records each of them; the request with
// all arguments 0 toggles the suspension of that recording.
TEST_F(TmImages, StoringOccurrencesRecordsThemUnlessSuspended) {
    select_rows(5);
    const int qty = tm_fldno("qty", nullptr);
    EXPECT_EQ(tm_request(3, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(tm_request(3, 2, qty, 1, nullptr), 0);
    EXPECT_EQ(changes_of(ord), "");
    EXPECT_EQ(tm_request(3, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(tm_request(3, 2, qty, 1, nullptr), 0);
    EXPECT_EQ(changes_of(ord), "2:-1 3:-1");
}

// Unknown requests answer 0 and keep the current screen; a field change
// answers 0 when recorded or while tracking is off, 1 for a field that is
// not tracked.
TEST_F(TmImages, AFieldChangeAnswersWhetherItWasTracked) {
    select_rows(3);
    ScreenRecord* current = scr_current();
    EXPECT_EQ(tm_request(99, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(tm_request(0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(scr_current(), current);
    ElementRecord* qty = scr_field_of(screen, tm_fldno("qty", screen))->elements;
    EXPECT_EQ(tm_request(1, 0, qty->field_number, 2, qty), 0);
    EXPECT_EQ(changes_of(ord), "2:-1");
    // Neither inserted nor updated: not tracked.
    ASSERT_EQ(tm_prop_set_name("qty", DM_ININSERT, 0, "N", 2), 0);
    ASSERT_EQ(tm_prop_set_name("qty", DM_INUPDATE, 0, "N", 2), 0);
    EXPECT_EQ(tm_request(1, 0, qty->field_number, 3, qty), 1);
    tm_tracking_switch() = 0;
    EXPECT_EQ(tm_request(1, 0, qty->field_number, 3, qty), 0);
    tm_tracking_switch() = 1;
}

TEST_F(TmImages, TypingRecordsTheCurrentFieldAtItsOccurrence) {
    select_rows(3);
    ASSERT_EQ(sm_i_gofield("qty", 3), 0);
    EXPECT_EQ(tm_request(2, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(changes_of(ord), "3:-1");
}

// The sort request hands back the switch and clears it even where no table
// view is concerned; the closing request puts it back.
TEST_F(TmImages, ASortOnAScreenWithoutTableViewsStillSuspendsTracking) {
    ScreenBuilder plain("plain");
    plain.field("f", 1, 1, 5).array(3);
    ScreenRecord* other = push(plain);
    FieldRecord* field = scr_field_of(other, 1);
    char elements[2][4] = {};
    void* sorted[2] = {elements[1], elements[0]};
    ItemRef reference{};
    reference.object = field->elements;
    struct {
        ItemRef* reference;
        void* const* sorted;
        const void* first;
    } record{&reference, sorted, elements[0]};
    tm_tracking_switch() = 1;
    EXPECT_EQ(tm_request(14, 4, 1, 2, &record), 1);
    EXPECT_EQ(tm_tracking_switch(), 0);
    EXPECT_EQ(tm_request(15, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(tm_tracking_switch(), 1);
    screens.pop();
}

// A key column that ord does not carry comes from cust through the link:
// in the same server view its value kind is 0, and it goes in front of the
// insert list.
TEST_F(TmImages, AKeyOfTheParentInTheSameServerViewComesThroughTheLink) {
    OrderScreen options;
    options.link_type = "srv";
    ScreenRecord* s = push(order_screen(options));
    ScreenTableView* object = tm_tv_object("ord", s);
    ASSERT_NE(object, nullptr);
    tm_prop_list_set(&object->header.ext, DM_PKEY, 1, "cust_id", 1);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
    ord = tm_tv_lookup("ord");
    ASSERT_NE(ord, nullptr);
    EXPECT_EQ(describe(ord->key_columns), "order_id:1:order_id, cust_id:5:cust_id");
    EXPECT_EQ(describe(ord->insert_columns), "cust_id:5:cust_id, order_id:1:order_id, qty:1:qty");
    ASSERT_EQ(ord->key_columns.size(), 2u);
    EXPECT_EQ(ord->key_columns.back().value_kind, 0);
    EXPECT_EQ(ord->key_columns.back().source_view, tm_tv_lookup("cust"));
}

// A key column given by a literal of a relation is a constant key: flags 6,
// value kind 2, no widget.
TEST_F(TmImages, AKeyGivenByALiteralRelationIsAConstant) {
    ScreenRecord* s = push(order_screen());
    ScreenTableView* object = tm_tv_object("ord", s);
    ASSERT_NE(object, nullptr);
    tm_prop_list_set(&object->header.ext, DM_PKEY, 1, "region", 1);
    ASSERT_EQ(tm_prop_set_name("l1", DM_RELATIONS, 1, "'X' region join", 1), 1);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
    ord = tm_tv_lookup("ord");
    ASSERT_NE(ord, nullptr);
    EXPECT_EQ(describe(ord->key_columns), "order_id:1:order_id, region:6:'X'");
    EXPECT_EQ(ord->key_columns.back().value_kind, 2);
    EXPECT_EQ(ord->key_columns.back().widget, "");
    EXPECT_EQ(ord->key_columns.back().value_copy, "'X'");
    EXPECT_EQ(describe(ord->insert_columns), "cust_id:5:cust_id, region:6:'X', order_id:1:order_id, qty:1:qty");
}

// A key snapshot that cannot read its field at the changed occurrence is
// reported and the change is not recorded.
TEST_F(TmImages, AKeyThatCannotBeReadAtTheOccurrenceIsReported) {
    OrderScreen options;
    options.link_type = "srv";
    ScreenRecord* s = push(order_screen(options));
    ScreenTableView* object = tm_tv_object("ord", s);
    ASSERT_NE(object, nullptr);
    tm_prop_list_set(&object->header.ext, DM_PKEY, 1, "cust_id", 1);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    model.on(TM_SELECT, TmModelReply().with_rows(3).with_effect([](const ost_test::TmModelCall&) {
                 for (int k = 1; k <= 3; ++k) sm_i_putfield("qty", k, std::to_string(k).c_str());
             }),
             "ord");
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
    ord = tm_tv_lookup("ord");
    clear_shown();
    sm_i_putfield("qty", 3, "9");
    EXPECT_EQ(changes_of(ord), "");
    EXPECT_TRUE(shown_starts_with("Cannot reference occurrence 3 of field cust_id in updatable tableview ord, which has only 1 occurrence(s)."))
        << (shown().empty() ? "nothing shown" : shown().front());
}

// Delta names come from an 8-bit counter; a before-image lookup with an
// empty name is null, of a field outside the view the empty text; the
// current-row hook answers null below occurrence 1.
TEST_F(TmImages, DeltaNamesRepeatAfter256AndLookupsOfOtherFields) {
    select_rows(3);
    tm_current()->current_tv = ord;
    std::vector<std::string> names;
    for (int k = 0; k < 257; ++k) {
        names.push_back(bi_delta_open());
        bi_delta_close(names.back());
    }
    EXPECT_EQ(names[0].size(), 9u);
    EXPECT_EQ(names[0], names[256]);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(sm_i_get_tv_bi_data("", 1, "ord"), nullptr);
    const char* outside = sm_i_get_tv_bi_data("name", 1, "ord");
    ASSERT_NE(outside, nullptr);
    EXPECT_STREQ(outside, "");
    EXPECT_EQ(dbi_bi_hooks().current_by_name("qty", 0), nullptr);
    EXPECT_STREQ(dbi_bi_hooks().current_by_name("qty", 2), "2");
}


// Only a sort of the view's first selected array renumbers its records; a
// sort whose first range is not 1 .. count rebuilds the ranges from the
// moved occurrences.
TEST_F(TmImages, OnlyTheFirstSelectedArraysSortRenumbers) {
    select_rows(5);
    sm_i_putfield("qty", 1, "7");
    char elements[5][4] = {};
    void* sorted[5] = {elements[0], elements[1], elements[2], elements[3], elements[4]};
    FieldRecord* field = scr_field_of(screen, tm_fldno("qty", screen));
    ItemRef reference{};
    reference.object = field->elements;
    struct {
        ItemRef* reference;
        void* const* sorted;
        const void* first;
    } record{&reference, sorted, elements[0]};
    const int saved = tm_request(14, 4, 0, 5, &record);
    EXPECT_EQ(changes_of(ord), "1:-1");
    tm_request(15, saved, 0, 0, nullptr);
    // order_id is the first select entry; its sort swaps occurrences 1 and 2.
    ord->bi_ranges = {{2, 3}};
    FieldRecord* oid = scr_field_of(screen, tm_fldno("order_id", screen));
    reference.object = oid->elements;
    void* perm[5] = {elements[1], elements[0], elements[2], elements[3], elements[4]};
    record.sorted = perm;
    const int saved_again = tm_request(14, 4, 1, 5, &record);
    EXPECT_EQ(changes_of(ord), "2:-1");
    EXPECT_EQ(ranges_of(ord), "1-1 3-3");
    tm_request(15, saved_again, 0, 0, nullptr);
}

// With synchronisation on, deleting an occurrence of a one-element field
// clears the word-wrapped widgets of its server view; off, it leaves them.
TEST_F(TmImages, ASynchronisedDeleteClearsTheWordWrappedWidgetsOfTheServerView) {
    for (const int sync : {1, 0}) {
        SCOPED_TRACE(sync);
        OrderScreen options;
        options.link_type = "srv";
        options.ord_wrap_field = true;
        select_rows(2, options);
        ASSERT_EQ(sm_n_putfield("note", "some words"), 0);
        sm_tm_synchronization(sync);
        sm_i_doccur("cust_id", 1, 1);
        EXPECT_STREQ(sm_i_fptr("note", 1), sync != 0 ? "" : "some words");
        sm_tm_synchronization(0);
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

// FETCH fills rows from the occurrence it starts at (1 for FETCH_SIMPLE, the
// current TM_OCC for FETCH_SPECIAL). In update mode those rows get before
// images, so that a later change of one is an update and not a new row that
// SAVE would insert a second time, and the key column of a fetched row is
// protected; in view mode nothing is tracked.
TEST_F(TmImages, FetchedRowsGetBeforeImagesFromWhereTheFetchStarts) {
    struct FetchCase {
        const char* command;
        int mode;
        const char* ranges;  // ord's image ranges after the fetch
        int row3;            // sm_bi_compare of row 3 after its quantity changes
        int key3_protect;    // order_id[3] protected against entry
    };
    const FetchCase cases[] = {
        {"FETCH ord FETCH_SPECIAL", TM_UPDATE_MODE, "1-2 3-4", BI_CHANGED, 1},
        {"FETCH ord", TM_UPDATE_MODE, "1-2", BI_NEW, 0},
        {"FETCH ord FETCH_SPECIAL", TM_VIEW_MODE, "", 0, 1},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " in mode " + std::to_string(c.mode));
        select_rows(2, with_rows(6));
        if (c.mode == TM_VIEW_MODE) {
            ASSERT_EQ(sm_tm_command("VIEW"), 0);
            ord = tm_tv_lookup("ord");
        }
        // The fetch writes the next two rows from the occurrence it is given.
        model.on(TM_FETCH, TmModelReply().with_rows(2).with_effect([](const ost_test::TmModelCall& call) {
                     for (int k = call.occ; k < call.occ + 2; ++k) {
                         sm_i_putfield("order_id", k, std::to_string(100 + k).c_str());
                         sm_i_putfield("qty", k, std::to_string(k).c_str());
                     }
                 }),
                 "ord");
        ord->occ = 3;
        ASSERT_EQ(sm_tm_command(c.command), 0);
        EXPECT_EQ(ranges_of(ord), c.ranges);
        EXPECT_EQ(sm_o_bitop(tm_fldno("order_id", screen), 3, BIT_TST, N_EPROTECT) > 0 ? 1 : 0, c.key3_protect);
        if (c.mode == TM_UPDATE_MODE) {
            sm_i_putfield("qty", 3, "9");
            EXPECT_EQ(compare_ord(3), c.row3);
        }
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}
// A view whose only key is a constant has an empty key snapshot; its
// changes are recorded all the same, on the select snapshot.
TEST_F(TmImages, AChangeOfAViewKeyedByAConstantIsRecorded) {
    ScreenRecord* s = push(order_screen());
    ScreenTableView* object = tm_tv_object("ord", s);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(tm_prop_list_set(&object->header.ext, DM_PKEY, 0, "region", 2), 0);
    ASSERT_EQ(tm_prop_set_name("l1", DM_RELATIONS, 1, "'X' region join", 1), 1);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    model.on(TM_SELECT, TmModelReply().with_rows(2).with_effect([](const ost_test::TmModelCall&) {
                 for (int k = 1; k <= 2; ++k) sm_i_putfield("qty", k, std::to_string(k).c_str());
             }),
             "ord");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ord = tm_tv_lookup("ord");
    ASSERT_NE(ord, nullptr);
    EXPECT_EQ(describe(ord->key_columns), "region:6:'X'");
    sm_i_putfield("qty", 2, "9");
    EXPECT_EQ(changes_of(ord), "2:-1");
    EXPECT_EQ(compare_ord(2), BI_UPDATE);
}

}  // namespace
}  // namespace tm_test
