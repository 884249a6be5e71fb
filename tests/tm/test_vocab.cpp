// The TM property vocabulary through the property interface and the C
// functions, on the customer and order screen.
#include <iterator>
#include <string>
#include <vector>

#include "dm_sql.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/itemref.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

// Checks that transaction manager properties give the same answers by two routes: the property
// interface, which takes ids such as 1210 and trades many values as numbers, and the C calls,
// which use a separate set of codes such as 186 and trade plain text. Most tests push the order
// screen, whose view cust is the parent of ord, and look up object ids by name on the current
// screen. Where a running transaction matters, START and SELECT come first, because some
// properties may change before START but not afterwards. A refusal is tested together with the
// value left behind, so the order of steps and of table rows often counts.
constexpr int PR_TABLE = 1179;
constexpr int PR_SELECT_HANDLING = 1210;
constexpr int PR_COUNT_THRESHOLD = 1247;
constexpr int PR_COUNT_WARNING = 1248;
constexpr int PR_COUNT_SELECT = 1246;
constexpr int PR_KEY_FIELD = 1281;
constexpr int PR_KEY_CONSTANT = 1282;
constexpr int PR_NUM_KEY_COLUMNS = 1280;
constexpr int PR_MAX_FETCHES = 1296;
constexpr int PR_CHILD = 1029;
constexpr int PR_NUM_CHILDREN = 1279;
constexpr int PR_NUM_TVS = 1285;
constexpr int PR_TV = 1274;
constexpr int PR_SV = 1275;
constexpr int PR_NUM_FIELDS = 1276;
constexpr int PR_FIELD = 1277;
constexpr int PR_NUM_FIELDS_BELOW = 1290;
constexpr int PR_FIELD_BELOW = 1291;
constexpr int PR_BI_STRING = 1027;
constexpr int PR_DI_STRING = 1028;
constexpr int PR_NUM_DEL_IMAGES = 1062;
constexpr int PR_BI_STATUS = 1294;
constexpr int PR_SOURCE_OCC = 1295;
constexpr int PR_DEFAULT_TRAN = 1030;
constexpr int PR_PRIMARY_KEY = 1134;

// The scripted model is a member, so it exists before SetUp runs and is destroyed after TearDown,
// which covers the whole time commands may reach it.
class TmVocab : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs against an
        // unregistered vocabulary.
        ASSERT_EQ(tm_vocabulary_register(), 0);
        tm_request_install(1);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the request handling goes first, then the base
        // fixture.
        tm_request_install(0);
        TmTest::TearDown();
    }
    // Looks the view up on the current screen, so the screen must have been pushed before this is
    // called.
    ObjectId view(const char* name) { return pr_id_of(0, OBJ_KIND_TABLE_VIEW, tm_tv_object(name, scr_current())); }
    // Serves for links as well as fields: "l1" and "qty" are both found this way.
    ObjectId widget(const char* name) { return sm_prop_id_widget(PR_CURSCREEN, name); }
    // START and SELECT: cust one row, ord three (order_id 101.., qty 1..).
    void select_rows() {
        // START comes before SELECT, and the rows are scripted before the SELECT that fetches
        // them. A failed ASSERT in here returns from this helper but does not stop the test that
        // called it.
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        // Three orders give order_id 101, 102, 103 and qty 1, 2, 3; the before image checks in
        // TreeInquiries depend on these numbers.
        script_order_select(model, 3);
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
    }
    TmScriptModel model{"tmtest", true};
};

TEST_F(TmVocab, NamesResolveToIds) {
    const std::pair<const char*, int> cases[] = {
        {"table", 1179}, {"select_handling", 1210}, {"num_children", 1279}, {"where_use_if_null", 1089},
        {"updatable", 1189}, {"tm_apply_class_changes", 1301},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(sm_prop_name_to_id(name), id) << name;
}

TEST_F(TmVocab, StoredValuesAreExchangedAsNumbersAndKeptAsNames) {
    push(order_screen());
    const ObjectId ord = view("ord");
    ASSERT_EQ(sm_prop_set_int(ord, PR_SELECT_HANDLING, 2), 0);
    // Code 186 is select_handling in the numbering of the tm_prop calls, which return the stored
    // text. The 2 set above is kept as "Invoke", and the next line turns it back into 2.
    EXPECT_STREQ(tm_prop_get_tv(tm_tv_object("ord", nullptr), 186, 0), "Invoke");
    EXPECT_EQ(sm_prop_get_int(ord, PR_SELECT_HANDLING), 2);
    // 1 names no handling, so it is refused when it is set, before any text could be stored for
    // it.
    EXPECT_EQ(sm_prop_set_int(ord, PR_SELECT_HANDLING, 1), PR_E_PROP_VAL);
    EXPECT_STREQ(sm_prop_get_str(ord, PR_TABLE), "orders");
}

TEST_F(TmVocab, AbsentValuesReadAsTheirDefaults) {
    push(order_screen());
    struct DefaultCase {
        const char* object;
        const char* property;
        int want;
    };
    // What an absent value reads as depends on the property: 0, -1 or 9999. A caller cannot assume
    // one number for "not set".
    const DefaultCase cases[] = {
        {"ord", "fetch_directions", 0}, {"ord", "distinct", 0},        {"ord", "insert_handling", -1},
        {"ord", "regenerate_insert_sql", 9999}, {"l1", "join_type", 0}, {"l1", "delete_order", 0},
        {"qty", "where_operator", -1},  {"qty", "synchronization", 9999}, {"qty", "version_column", 0},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.property);
        // The name is tried as a table view first; what is left, links and fields alike, is taken
        // as a widget.
        const ObjectId id = tm_tv_object(c.object, nullptr) != nullptr ? view(c.object) : widget(c.object);
        EXPECT_EQ(sm_prop_get_int(id, sm_prop_name_to_id(c.property)), c.want);
        // Needed because a default can itself be negative: insert_handling and where_operator read
        // as -1 here, and only the clear error state tells that from a failure.
        EXPECT_EQ(sm_prop_error(), 0);
    }
    // A link's type reads its stored name as a number.
    EXPECT_EQ(sm_prop_get_int(widget("l1"), sm_prop_name_to_id("type")), 1);
}

TEST_F(TmVocab, ItemsOfSingleAndListProperties) {
    push(order_screen());
    const ObjectId ord = view("ord");
    // The integer getter returns the error code in place of the value, while the string getter
    // below returns null and leaves the code in sm_prop_error().
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_SELECT_HANDLING, 2), PR_E_PROP_ITEM);
    // Items count from 1, so 0 is out of range just as 2 is for this key of one column.
    EXPECT_EQ(sm_prop_get_m_str(ord, PR_PRIMARY_KEY, 0), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    EXPECT_STREQ(sm_prop_get_m_str(ord, PR_PRIMARY_KEY, 1), "order_id");
    EXPECT_EQ(sm_prop_get_m_str(ord, PR_PRIMARY_KEY, 2), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
}

TEST_F(TmVocab, StructuralPropertiesCannotChangeWhileATransactionUsesThem) {
    push(order_screen());
    // Before START the table name is still free to change. After select_rows() the same call is
    // refused, and "orders2" from this line must survive the refused "orders3".
    EXPECT_EQ(sm_prop_set_str(view("ord"), PR_TABLE, "orders2"), 0);
    EXPECT_STREQ(sm_prop_get_str(view("ord"), PR_TABLE), "orders2");
    select_rows();
    EXPECT_EQ(sm_prop_set_str(view("ord"), PR_TABLE, "orders3"), PR_E_NO_SET);
    EXPECT_STREQ(sm_prop_get_str(view("ord"), PR_TABLE), "orders2");
    // Inquiries never take a value.
    EXPECT_EQ(sm_prop_set_int(view("ord"), PR_SOURCE_OCC, 2), PR_E_NO_SET);
}

TEST_F(TmVocab, CountThresholdFollowsTheCountSwitches) {
    push(order_screen());
    ScreenTableView* ord = tm_tv_object("ord", nullptr);
    // Writes the property list directly and so gets round the checks of the setters. That puts a
    // threshold of "50" in store while the switches are off, which lets the test tell a hidden
    // value from a missing one.
    tm_prop_list_set(&ord->header.ext, 223, 0, "50", 2);
    EXPECT_STREQ(sm_prop_get_str(view("ord"), PR_COUNT_THRESHOLD), "0");
    // Turns on the switch that count_warning depends on. The threshold still reads "0", since the
    // warning itself is off.
    tm_prop_list_set(&ord->header.ext, 222, 0, "Y", 2);
    EXPECT_STREQ(sm_prop_get_str(view("ord"), PR_COUNT_THRESHOLD), "0");
    // With the warning off the threshold cannot be set either. The 60 leaves no trace: once the
    // warning is on, the next read gives the stored "50".
    EXPECT_EQ(sm_prop_set_int(view("ord"), PR_COUNT_THRESHOLD, 60), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(view("ord"), PR_COUNT_WARNING, 1), 0);
    EXPECT_STREQ(sm_prop_get_str(view("ord"), PR_COUNT_THRESHOLD), "50");
    // Switching count_select off takes the warning with it: count_warning was set to 1 above and
    // now reads 0.
    EXPECT_EQ(sm_prop_set_int(view("ord"), PR_COUNT_SELECT, 0), 0);
    EXPECT_EQ(sm_prop_get_int(view("ord"), PR_COUNT_WARNING), 0);
}

TEST_F(TmVocab, KeyInquiriesNeedTheColumnLists) {
    push(order_screen());
    select_rows();
    const ObjectId ord = view("ord");
    EXPECT_EQ(sm_prop_get_int(ord, PR_NUM_KEY_COLUMNS), 1);
    // Objects are returned as integers, so the answer compares directly with an id from widget().
    // A key column held by a field has an empty constant, as the next line shows.
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_KEY_FIELD, 1), widget("order_id"));
    EXPECT_STREQ(sm_prop_get_m_str(ord, PR_KEY_CONSTANT, 1), "");
    // Changes the state of the running view by hand so that its key columns no longer count as
    // available. The inquiry must then report that, not return the field it gave a moment ago.
    tm_tv_lookup("ord")->fill_state = 2;
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_KEY_FIELD, 1), PR_E_NO_KEYSTRUCT);
}

TEST_F(TmVocab, ApplicationSettingsGoThroughTheirSetters) {
    const ObjectId app = sm_prop_id_app();
    EXPECT_EQ(sm_prop_set_int(app, PR_MAX_FETCHES, 0), PR_E_PROP_VAL);
    // Passing -1 to dm_set_max_fetches() reads the setting without changing it, which is how this
    // test sees the value from the other side.
    EXPECT_EQ(sm_prop_get_int(app, PR_MAX_FETCHES), dm_set_max_fetches(-1));
    const int saved = dm_set_max_fetches(-1);
    EXPECT_EQ(sm_prop_set_int(app, PR_MAX_FETCHES, 20), 0);
    EXPECT_EQ(dm_set_max_fetches(-1), 20);
    // The setting belongs to the application and not to a pushed screen, so the saved value is put
    // back for the tests that follow.
    dm_set_max_fetches(saved);
}

TEST_F(TmVocab, TheCFunctions) {
    push(order_screen());
    struct SetCase {
        const char* name;
        int code;
        int want;
    };
    // No transaction has started, yet the structural codes are refused. Through the property
    // interface the table name may be changed at this point.
    const SetCase sets[] = {
        {"ord", 155, -1},   // table: structural
        {"qty", 30, -1},    // column_name: structural
        {"l1", 120, -1},    // parent: needs the link
        {"ord", 186, 0},    // select_handling
        {"qty", 104, 0},    // class
    };
    for (const SetCase& c : sets) EXPECT_EQ(sm_n_tm_prop_set(c.name, c.code, "x"), c.want) << c.name << " " << c.code;
    // The C setter took "x" although it is no name of a handling. The text is stored as given, and
    // the check against known names belongs to the property interface.
    EXPECT_STREQ(sm_n_tm_prop_get("ord", 186), "x");
    // The name finds the current screen, a table view, a link, a field.
    EXPECT_STREQ(sm_n_tm_prop_get("", 157), "tmtest");
    EXPECT_STREQ(sm_n_tm_prop_get("ord", 155), "orders");
    EXPECT_STREQ(sm_n_tm_prop_get("l1", 120), "cust");
    EXPECT_STREQ(sm_n_tm_prop_get("qty", 30), "qty");
    EXPECT_STREQ(sm_n_tm_prop_get("nosuch", 30), "");
    // Items count from 0 in this call, whereas sm_prop_get_m_str() counts them from 1.
    EXPECT_STREQ(sm_tm_prop_get_m(view("cust"), 110, 0), "cust_id");
    EXPECT_EQ(sm_tm_prop_set(view("cust"), 201, "sel"), 0);
    EXPECT_STREQ(sm_tm_prop_get(view("cust"), 201), "sel");
}

TEST_F(TmVocab, TreeInquiries) {
    ScreenBuilder builder = order_screen();
    // The name must be set before the push that builds the screen record; its blank is what the
    // default transaction name is tested with later.
    builder.name("cust ord");
    ScreenRecord* screen = push(builder);
    select_rows();
    const ObjectId cust = view("cust");
    const ObjectId ord = view("ord");
    EXPECT_EQ(sm_prop_get_int(cust, PR_NUM_CHILDREN), 1);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_CHILD, 1), ord);
    EXPECT_EQ(pr_num_items(0, cust, 0, PR_CHILD), 1);
    EXPECT_EQ(sm_prop_get_int(ord, PR_NUM_TVS), 1);
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_TV, 1), ord);
    EXPECT_EQ(sm_prop_get_int(ord, PR_SV), ord);
    // A field answers with the view it belongs to. Asked of a view, the same property is a list
    // that is read by item.
    EXPECT_EQ(sm_prop_get_int(widget("qty"), PR_TV), ord);
    EXPECT_EQ(sm_prop_get_int(widget("qty"), PR_SV), ord);
    EXPECT_EQ(sm_prop_get_int(ord, PR_SOURCE_OCC), 1);

    // The members in order, and item 3 again after the end.
    ASSERT_EQ(sm_prop_get_int(ord, PR_NUM_FIELDS), 2);
    const std::vector<ObjectId> members{widget("order_id"), widget("qty")};
    // Items count from 1 and the vector from 0, hence the subtraction.
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(sm_prop_get_m_int(ord, PR_FIELD, i), members[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_FIELD, 3), PR_E_PROP_ITEM);
    // Reading past the end must not leave the walk stuck there: item 1 is found again after the
    // failed read of item 3.
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_FIELD, 1), members[0]);

    // Before images.
    sm_i_putfield("qty", 2, "9");
    // Removes the last fetched row, order 103, so the changed occurrence 2 keeps its place for the
    // checks below.
    sm_i_doccur("qty", 3, 1);
    // Before images go by occurrence: occurrence 2 held "2" before "9" was typed over it. Deleted
    // images go by item, so the single deleted row is item 1 although it was occurrence 3.
    EXPECT_STREQ(sm_prop_get_x_str(widget("qty"), 2, PR_BI_STRING), "2");
    EXPECT_STREQ(sm_prop_get_m_str(widget("order_id"), PR_DI_STRING, 1), "103");
    EXPECT_EQ(sm_prop_get_int(widget("qty"), PR_NUM_DEL_IMAGES), 1);
    // Occurrence 2 was changed and reads 1; occurrence 1 was left alone and reads 0.
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_BI_STATUS, 2), 1);
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_BI_STATUS, 1), 0);

    // The default transaction name.
    ASSERT_STREQ(screen->name, "cust ord");
    // The default name is the window number, an underscore and the screen name with its blank
    // replaced: 3 and "cust ord" give "3_cust_ord".
    screen->window_id = 3;
    EXPECT_STREQ(sm_prop_get_str(PR_CURSCREEN, PR_DEFAULT_TRAN), "3_cust_ord");
    // At most 31 characters.
    ScreenBuilder long_name = order_screen();
    long_name.name("a very long screen name\tfor orders");
    ScreenRecord* other = push(long_name);
    // The number counts towards the limit: "12_" takes 3 characters, which leaves 28 for the
    // screen name, so it is cut after "for_". The tab is replaced by an underscore just like a
    // blank.
    other->window_id = 12;
    EXPECT_STREQ(sm_prop_get_str(PR_CURSCREEN, PR_DEFAULT_TRAN), "12_a_very_long_screen_name_for_");
    screens.pop();
}

// Reading the items of a tree inquiry in order walks the tree once; reading
// an earlier item, or reading after the transaction's views were freed and
// made again, starts the walk afresh.
TEST_F(TmVocab, ItemWiseInquiriesStartAfreshWhenTheyMust) {
    push(order_screen());
    select_rows();
    const ObjectId cust = view("cust");
    // The expected order of the walk: the fields of cust itself, then those of its child ord.
    const std::vector<ObjectId> fields{widget("cust_id"), widget("name"), widget("order_id"), widget("qty")};
    ASSERT_EQ(sm_prop_get_int(cust, PR_NUM_FIELDS_BELOW), 4);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 1), fields[0]);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 3), fields[2]);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 2), fields[1]);  // earlier: afresh
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 3), fields[2]);
    // FINISH frees the views that the walk has been standing on. The id in cust was taken before
    // this and is used again afterwards, since it names the object on the screen.
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    select_rows();
    // The last item read was 3, so a request for 4 looks like the next step of the old walk. Going
    // on from there would use freed views, so the walk must notice the new transaction by itself.
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 4), fields[3]);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 1), fields[0]);
}


// The change check by object and by whether a transaction has walked the
// objects: a row per kind of code, before START and after a SELECT.
TEST_F(TmVocab, WhatMayChangeBeforeAndAfterATransactionWalks) {
    push(order_screen());
    struct Case {
        const char* what;
        const char* object;  // "" the screen
        const char* property;
        int value;           // by number, or
        const char* text;    // by text when not null
        int before;
        int after;
    };
    // Several rows write the value the screen already has, such as type 1 or the column name
    // "qty". The first pass therefore leaves a screen that can still be selected, and a refusal in
    // the second concerns the property, not the value. The last row depends on the row above it,
    // which has just set count_select to 0.
    const Case cases[] = {
        {"a screen's root", "", "root", 0, "cust", 0, PR_E_NO_SET},
        {"a link's parent", "l1", "parent", 0, "cust", 0, PR_E_NO_SET},
        {"a link's child", "l1", "child", 0, "ord", 0, PR_E_NO_SET},
        {"a link's type", "l1", "type", 1, nullptr, 0, PR_E_NO_SET},
        {"a link's join type", "l1", "join_type", 0, nullptr, 0, 0},
        {"a field's column", "qty", "column_name", 0, "qty", 0, PR_E_NO_SET},
        {"a field's use in select", "qty", "use_in_select", 1, nullptr, 0, PR_E_NO_SET},
        {"a field's version flag", "qty", "version_column", 0, nullptr, 0, PR_E_NO_SET},
        {"a field's class", "qty", "class", 0, "-default-", 0, 0},
        {"a field's where operator", "qty", "where_operator", 0, nullptr, 0, 0},
        {"a view's updatable flag", "ord", "updatable", 1, nullptr, 0, PR_E_NO_SET},
        {"a view's handling", "ord", "select_handling", 0, nullptr, 0, 0},
        {"a view's function", "ord", "function", 0, "", 0, 0},
        {"a view's count switch", "ord", "count_select", 0, nullptr, 0, 0},
        {"a count warning needs the count switch", "ord", "count_warning", 1, nullptr, PR_E_NO_SET, PR_E_NO_SET},
    };
    // Finds the object anew on each call: an empty name means the current screen, then a view is
    // tried, then a widget. The number in a row is used only when its text is null.
    auto set = [this](const Case& c) {
        const ObjectId id = c.object[0] == '\0'                            ? ObjectId{PR_CURSCREEN}
                            : tm_tv_object(c.object, nullptr) != nullptr ? view(c.object)
                                                                         : widget(c.object);
        const int property = sm_prop_name_to_id(c.property);
        return c.text != nullptr ? sm_prop_set_str(id, property, c.text) : sm_prop_set_int(id, property, c.value);
    };
    // The whole table runs on one screen, first before START and then again after the SELECT, so
    // the two wanted columns differ by the transaction alone.
    for (const Case& c : cases) EXPECT_EQ(set(c), c.before) << c.what << " before";
    select_rows();
    for (const Case& c : cases) EXPECT_EQ(set(c), c.after) << c.what << " after";

    // The C setters have no object to check against: codes whose change
    // depends on the object, and those never changed, are refused.
    struct CCase {
        const char* name;
        int code;
        int want;
    };
    const CCase c_cases[] = {
        {"ord", 43, -1}, {"ord", 47, -1}, {"qty", 90, -1}, {"qty", 105, -1}, {"ord", 175, -1},
        {"ord", 223, -1},  // count_threshold
        {"ord", 224, -1},  // count_warning
        {"l1", 5, -1},     // child
        {"ord", 62, 0},    // function
        {"qty", 180, 0},   // where_operator
    };
    // The two codes accepted here, function and where_operator, are also allowed in both columns
    // of the table above. A code such as child, which may change before START but not after, is
    // refused outright.
    for (const CCase& c : c_cases) EXPECT_EQ(sm_n_tm_prop_set(c.name, c.code, "x"), c.want) << c.name << " " << c.code;
}

// Conversions between the stored names and the numbers exchanged, and which
// object kinds a property belongs to.
TEST_F(TmVocab, ValuesConvertByExactNames) {
    push(order_screen());
    const ObjectId qty = widget("qty");
    const ObjectId l1 = widget("l1");
    const ObjectId ord = view("ord");
    const int where_operator = sm_prop_name_to_id("where_operator");
    struct SetCase {
        const char* what;
        ObjectId object;
        const char* property;
        int value;
        int want;
        const char* stored;  // as the C getter reads it
        int code;
    };
    // Rows build on each other. After a refused number the stored text must be that of the row
    // before: 14 leaves "not %like%" from 13, and 2 leaves "N" from 0.
    const SetCase sets[] = {
        {"an operator", qty, "where_operator", 8, 0, "like%", 180},
        {"the last operator", qty, "where_operator", 13, 0, "not %like%", 180},
        {"no such operator", qty, "where_operator", 14, PR_E_PROP_VAL, "not %like%", 180},
        {"a flag", ord, "distinct", 1, 0, "Y", 41},
        {"a flag off", ord, "distinct", 0, 0, "N", 41},
        {"a flag takes no other number", ord, "distinct", 2, PR_E_PROP_VAL, "N", 41},
        {"synchronisation", qty, "synchronization", 1, 0, "Y", 200},
        {"a join type", l1, "join_type", 3, 0, "full", 97},
        {"an order on", l1, "delete_order", 1, 0, "Y", 37},
        {"an order off", l1, "delete_order", 0, 0, "N", 37},
    };
    for (const SetCase& c : sets) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(c.object, sm_prop_name_to_id(c.property), c.value), c.want);
        EXPECT_STREQ(sm_tm_prop_get(c.object, c.code), c.stored);
    }
    EXPECT_EQ(sm_prop_get_int(qty, where_operator), 13);

    // Stored texts are compared exactly: another case is no value name.
    struct GetCase {
        const char* what;
        ObjectId object;
        int code;
        const char* stored;
        const char* property;
        int want;
    };
    // Text that matches no name is not an error on reading but gives a fallback number: "y" reads
    // as 0 and not as the 1 of "Y", and "invoke" reads as -1 although "Invoke" is 2.
    const GetCase gets[] = {
        {"a flag in lower case", ord, 41, "y", "distinct", 0},
        {"a handling in lower case", ord, 186, "invoke", "select_handling", -1},
        {"a handling", ord, 186, "Nothing", "select_handling", 3},
        {"an operator", qty, 180, "%like%", "where_operator", 9},
        {"an unknown operator", qty, 180, "~", "where_operator", -1},
        {"fetch directions", ord, 220, "Up/Down-view mode", "fetch_directions", 3},
        {"regeneration empty", ord, 197, "", "regenerate_insert_sql", 9999},
    };
    for (const GetCase& c : gets) {
        SCOPED_TRACE(c.what);
        // Stored through the C setter on purpose, because it accepts text that a number set
        // through the property interface could never produce.
        ASSERT_EQ(sm_tm_prop_set(c.object, c.code, c.stored), 0);
        EXPECT_EQ(sm_prop_get_int(c.object, sm_prop_name_to_id(c.property)), c.want);
    }

    // A link's properties are not a field's, nor a field's a link's.
    EXPECT_EQ(sm_prop_get_str(qty, sm_prop_name_to_id("relations")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_str(l1, sm_prop_name_to_id("column_name")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);

    // The relation inquiries: the operator by the kind's first letter.
    const int relations = sm_prop_name_to_id("relations");
    const int rel_op = sm_prop_name_to_id("rel_op");
    EXPECT_EQ(sm_prop_get_int(l1, sm_prop_name_to_id("num_relations")), 1);
    EXPECT_EQ(sm_prop_get_m_int(l1, rel_op, 1), 1);
    // An item past the stored ones is not made by setting it.
    EXPECT_EQ(sm_prop_set_m_str(l1, relations, 2, "name name lookup"), -1);
    // Replacing item 1 works because the link already stores one relation. The last word gives the
    // operator: "lookup" reads as 2, where the relation the screen came with read as 1.
    ASSERT_EQ(sm_prop_set_m_str(l1, relations, 1, "name name lookup"), 0);
    EXPECT_EQ(sm_prop_get_m_int(l1, rel_op, 1), 2);
    EXPECT_STREQ(sm_prop_get_m_str(l1, sm_prop_name_to_id("rel_parent"), 1), "name");
    ASSERT_EQ(sm_prop_set_m_str(l1, relations, 1, "name name xref"), 0);
    // "xref" matches no known kind. It is stored without complaint, and the operator then reads as
    // a negative number.
    EXPECT_LT(sm_prop_get_m_int(l1, rel_op, 1), 0);
}

// The counts of items the property interface asks the vocabulary for.
TEST_F(TmVocab, ItemCountsComeFromTheCompanionCounts) {
    push(order_screen());
    select_rows();
    struct Case {
        const char* what;
        ObjectId object;
        const char* property;
        int count;  // operation 26
        int most;   // operation 25 (-1: no limit is reported as something above 1)
    };
    const Case cases[] = {
        {"a view's key columns", view("ord"), "primary_key", 1, -1},
        {"a view's fields", view("ord"), "field", 2, -1},
        {"a link's relations", widget("l1"), "relations", 1, -1},
        {"a view's children", view("cust"), "child", 1, -1},
        {"a view's sort widgets", view("ord"), "sort_widgets", 0, -1},
        {"a single value", view("ord"), "table", -2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int property = sm_prop_name_to_id(c.property);
        // -2 marks a row whose count is not asked for.
        if (c.count != -2) {
            EXPECT_EQ(pr_num_items(0, c.object, 0, property), c.count);
        }
        // A maximum of 1 means a single value. For lists the test demands just that the answer
        // differs from 1, so an empty list such as sort_widgets, with a count of 0, is still
        // recognised as a list.
        if (c.most == 1) {
            EXPECT_EQ(pr_max_items(0, c.object, property), 1);
        } else {
            EXPECT_NE(pr_max_items(0, c.object, property), 1);
        }
    }
    // child and tv asked of a widget are single and have no count.
    EXPECT_EQ(pr_max_items(0, widget("qty"), PR_TV), 1);
    // -1 says that there is no count at all, unlike the 0 of an empty list. The same property on
    // the view ord has a count of 1, so the kind of object decides.
    EXPECT_EQ(pr_num_items(0, widget("qty"), 0, PR_TV), -1);
    EXPECT_EQ(pr_num_items(0, widget("l1"), 0, PR_CHILD), -1);
    // Counts of the tree inquiries of a view.
    EXPECT_EQ(pr_num_items(0, view("cust"), 0, sm_prop_name_to_id("field_below")), 4);
    EXPECT_EQ(pr_num_items(0, view("cust"), 0, sm_prop_name_to_id("sv_below")), 2);
    EXPECT_EQ(pr_num_items(0, view("ord"), 0, PR_TV), 1);
}

// Application settings: the minimum, and values the setters do not take.
TEST_F(TmVocab, ApplicationSwitchesByProperty) {
    const ObjectId app = sm_prop_id_app();
    struct Case {
        const char* property;
        int value;
        int want;
        // A lambda without captures converts to a plain function pointer, so a row can bring its
        // own way of reading the switch back.
        int (*read)();  // the switch afterwards, null: not read
        int read_back;
    };
    // Rows for one switch run in sequence, and a refused value must leave the one before it:
    // tm_clear_fast stays 1 through -1 and 5. The value -1 is turned down as below the minimum,
    // with PR_E_PROP_VAL; passed on to the setter, it would count as a request to read. The 5 is
    // refused with a plain -1.
    const Case cases[] = {
        {"tm_clear_fast", 1, 0, [] { return dm_set_tm_clear_fast(-1); }, 1},
        {"tm_clear_fast", -1, PR_E_PROP_VAL, [] { return dm_set_tm_clear_fast(-1); }, 1},
        {"tm_clear_fast", 5, -1, [] { return dm_set_tm_clear_fast(-1); }, 1},
        {"tm_clear_fast", 9999, 0, [] { return dm_set_tm_clear_fast(-1); }, 9999},
        {"primary_key_update", 1, 0, [] { return sm_tm_update_pkey(); }, 1},
        {"primary_key_update", 2, -1, [] { return sm_tm_update_pkey(); }, 1},
        {"primary_key_update", 0, 0, [] { return sm_tm_update_pkey(); }, 0},
        {"tm_protect_elements", 1, 0, [] { return dm_set_tm_protect_elements(-1); }, 1},
        {"tm_protect_elements", 0, 0, [] { return dm_set_tm_protect_elements(-1); }, 0},
        {"tm_apply_class_changes", 1, 0, nullptr, 0},
        {"tm_apply_class_changes", 3, -1, nullptr, 0},
        {"max_rows_per_fetch", 0, PR_E_PROP_VAL, nullptr, 0},
        {"conn_pool_size", -1, PR_E_PROP_VAL, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
        const int property = sm_prop_name_to_id(c.property);
        EXPECT_EQ(sm_prop_set_int(app, property, c.value), c.want);
        if (c.read != nullptr) {
            EXPECT_EQ(c.read(), c.read_back);
            EXPECT_EQ(sm_prop_get_int(app, property), c.read_back);
        }
    }
    // The table set this to 1 and then tried 3, which was refused, so 1 must still be in place.
    EXPECT_EQ(sm_prop_get_int(app, sm_prop_name_to_id("tm_apply_class_changes")), 1);
    ASSERT_EQ(sm_prop_set_int(app, sm_prop_name_to_id("tm_apply_class_changes"), 0), 0);
    // Root inquiries of the application need a transaction.
    EXPECT_EQ(sm_prop_get_int(app, PR_SV), -1);
}

// The whole vocabulary: every one of its 95 names resolves to its id.
TEST_F(TmVocab, EveryNameResolvesToItsId) {
    const std::pair<const char*, int> names[] = {
        {"bi_status", 1294}, {"bi_string", 1027}, {"child", 1029}, {"class", 1128}, {"column_length", 1034},
        {"column_name", 1054}, {"column_precision", 1039}, {"column_scale", 1044}, {"column_type", 1049},
        {"columns", 1059}, {"conn_pool_size", 1300}, {"continue_function_name", 1230}, {"count_result", 1245},
        {"count_select", 1246}, {"count_threshold", 1247}, {"count_warning", 1248}, {"default_tran", 1030},
        {"delete_function_name", 1228}, {"delete_handling", 1213}, {"delete_order", 1061}, {"di_string", 1028},
        {"distinct", 1065}, {"fetch_directions", 1244}, {"field", 1277}, {"field_below", 1291}, {"function", 1086},
        {"group_by", 1073}, {"having", 1085}, {"in_delete_where", 1234}, {"in_update_where", 1229},
        {"insert_expression", 1104}, {"insert_function_name", 1226}, {"insert_handling", 1211},
        {"insert_order", 1106}, {"join_type", 1121}, {"key_constant", 1282}, {"key_field", 1281},
        {"max_fetches", 1296}, {"max_rows_per_fetch", 1297}, {"model", 1181}, {"num_children", 1279},
        {"num_columns", 1060}, {"num_del_images", 1062}, {"num_fields", 1276}, {"num_fields_below", 1290},
        {"num_key_columns", 1280}, {"num_relations", 1292}, {"num_sorts", 1293}, {"num_sv_fields", 1288},
        {"num_svs_below", 1283}, {"num_tvs", 1285}, {"num_tvs_below", 1286}, {"parent", 1144}, {"parent_link", 1278},
        {"primary_key", 1134}, {"primary_key_update", 1249}, {"regenerate_insert_sql", 1221},
        {"regenerate_update_sql", 1222}, {"rel_child", 1152}, {"rel_op", 1151}, {"rel_parent", 1150},
        {"relations", 1149}, {"root", 1159}, {"save_function_name", 1231}, {"select_expression", 1164},
        {"select_force_valid", 1219}, {"select_function_name", 1225}, {"select_handling", 1210},
        {"select_set_valid", 1169}, {"sort_widgets", 1170}, {"source_occ", 1295}, {"sv", 1275}, {"sv_below", 1284},
        {"sv_field", 1289}, {"synchronization", 1224}, {"table", 1179}, {"tm_apply_class_changes", 1301},
        {"tm_clear_fast", 1298}, {"tm_protect_elements", 1299}, {"tv", 1274}, {"tv_below", 1287}, {"type", 1119},
        {"updatable", 1189}, {"update_expression", 1194}, {"update_function_name", 1227}, {"update_handling", 1212},
        {"update_order", 1196}, {"use_in_insert", 1094}, {"use_in_select", 1099}, {"use_in_update", 1109},
        {"use_in_where", 1209}, {"validation_link", 1214}, {"version_column", 1239}, {"where_operator", 1204},
        {"where_use_if_null", 1089}
    };
    // The loop below checks just the rows that are present, so a row lost from the table would go
    // unnoticed without this count.
    EXPECT_EQ(std::size(names), 95u);
    // EXPECT lets the loop go on after a mismatch, so one run reports every name that is wrong.
    for (const auto& [name, id] : names) EXPECT_EQ(sm_prop_name_to_id(name), id) << name;
}

}  // namespace
}  // namespace tm_test
