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

class TmVocab : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        ASSERT_EQ(tm_vocabulary_register(), 0);
        tm_request_install(1);
    }
    void TearDown() override {
        tm_request_install(0);
        TmTest::TearDown();
    }
    ObjectId view(const char* name) { return pr_id_of(0, OBJ_KIND_TABLE_VIEW, tm_tv_object(name, scr_current())); }
    ObjectId widget(const char* name) { return sm_prop_id_widget(PR_CURSCREEN, name); }
    // START and SELECT: cust one row, ord three (order_id 101.., qty 1..).
    void select_rows() {
        ASSERT_EQ(sm_tm_command("START t1"), 0);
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
    EXPECT_STREQ(tm_prop_get_tv(tm_tv_object("ord", nullptr), 186, 0), "Invoke");
    EXPECT_EQ(sm_prop_get_int(ord, PR_SELECT_HANDLING), 2);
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
    const DefaultCase cases[] = {
        {"ord", "fetch_directions", 0}, {"ord", "distinct", 0},        {"ord", "insert_handling", -1},
        {"ord", "regenerate_insert_sql", 9999}, {"l1", "join_type", 0}, {"l1", "delete_order", 0},
        {"qty", "where_operator", -1},  {"qty", "synchronization", 9999}, {"qty", "version_column", 0},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.property);
        const ObjectId id = tm_tv_object(c.object, nullptr) != nullptr ? view(c.object) : widget(c.object);
        EXPECT_EQ(sm_prop_get_int(id, sm_prop_name_to_id(c.property)), c.want);
        EXPECT_EQ(sm_prop_error(), 0);
    }
    // A link's type reads its stored name as a number.
    EXPECT_EQ(sm_prop_get_int(widget("l1"), sm_prop_name_to_id("type")), 1);
}

TEST_F(TmVocab, ItemsOfSingleAndListProperties) {
    push(order_screen());
    const ObjectId ord = view("ord");
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_SELECT_HANDLING, 2), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_m_str(ord, PR_PRIMARY_KEY, 0), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    EXPECT_STREQ(sm_prop_get_m_str(ord, PR_PRIMARY_KEY, 1), "order_id");
    EXPECT_EQ(sm_prop_get_m_str(ord, PR_PRIMARY_KEY, 2), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
}

TEST_F(TmVocab, StructuralPropertiesCannotChangeWhileATransactionUsesThem) {
    push(order_screen());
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
    tm_prop_list_set(&ord->header.ext, 223, 0, "50", 2);
    EXPECT_STREQ(sm_prop_get_str(view("ord"), PR_COUNT_THRESHOLD), "0");
    tm_prop_list_set(&ord->header.ext, 222, 0, "Y", 2);
    EXPECT_STREQ(sm_prop_get_str(view("ord"), PR_COUNT_THRESHOLD), "0");
    EXPECT_EQ(sm_prop_set_int(view("ord"), PR_COUNT_THRESHOLD, 60), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(view("ord"), PR_COUNT_WARNING, 1), 0);
    EXPECT_STREQ(sm_prop_get_str(view("ord"), PR_COUNT_THRESHOLD), "50");
    EXPECT_EQ(sm_prop_set_int(view("ord"), PR_COUNT_SELECT, 0), 0);
    EXPECT_EQ(sm_prop_get_int(view("ord"), PR_COUNT_WARNING), 0);
}

TEST_F(TmVocab, KeyInquiriesNeedTheColumnLists) {
    push(order_screen());
    select_rows();
    const ObjectId ord = view("ord");
    EXPECT_EQ(sm_prop_get_int(ord, PR_NUM_KEY_COLUMNS), 1);
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_KEY_FIELD, 1), widget("order_id"));
    EXPECT_STREQ(sm_prop_get_m_str(ord, PR_KEY_CONSTANT, 1), "");
    tm_tv_lookup("ord")->fill_state = 2;
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_KEY_FIELD, 1), PR_E_NO_KEYSTRUCT);
}

TEST_F(TmVocab, ApplicationSettingsGoThroughTheirSetters) {
    const ObjectId app = sm_prop_id_app();
    EXPECT_EQ(sm_prop_set_int(app, PR_MAX_FETCHES, 0), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(app, PR_MAX_FETCHES), dm_set_max_fetches(-1));
    const int saved = dm_set_max_fetches(-1);
    EXPECT_EQ(sm_prop_set_int(app, PR_MAX_FETCHES, 20), 0);
    EXPECT_EQ(dm_set_max_fetches(-1), 20);
    dm_set_max_fetches(saved);
}

TEST_F(TmVocab, TheCFunctions) {
    push(order_screen());
    struct SetCase {
        const char* name;
        int code;
        int want;
    };
    const SetCase sets[] = {
        {"ord", 155, -1},   // table: structural
        {"qty", 30, -1},    // column_name: structural
        {"l1", 120, -1},    // parent: needs the link
        {"ord", 186, 0},    // select_handling
        {"qty", 104, 0},    // class
    };
    for (const SetCase& c : sets) EXPECT_EQ(sm_n_tm_prop_set(c.name, c.code, "x"), c.want) << c.name << " " << c.code;
    EXPECT_STREQ(sm_n_tm_prop_get("ord", 186), "x");
    // The name finds the current screen, a table view, a link, a field.
    EXPECT_STREQ(sm_n_tm_prop_get("", 157), "tmtest");
    EXPECT_STREQ(sm_n_tm_prop_get("ord", 155), "orders");
    EXPECT_STREQ(sm_n_tm_prop_get("l1", 120), "cust");
    EXPECT_STREQ(sm_n_tm_prop_get("qty", 30), "qty");
    EXPECT_STREQ(sm_n_tm_prop_get("nosuch", 30), "");
    EXPECT_STREQ(sm_tm_prop_get_m(view("cust"), 110, 0), "cust_id");
    EXPECT_EQ(sm_tm_prop_set(view("cust"), 201, "sel"), 0);
    EXPECT_STREQ(sm_tm_prop_get(view("cust"), 201), "sel");
}

TEST_F(TmVocab, TreeInquiries) {
    ScreenBuilder builder = order_screen();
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
    EXPECT_EQ(sm_prop_get_int(widget("qty"), PR_TV), ord);
    EXPECT_EQ(sm_prop_get_int(widget("qty"), PR_SV), ord);
    EXPECT_EQ(sm_prop_get_int(ord, PR_SOURCE_OCC), 1);

    // The members in order, and item 3 again after the end.
    ASSERT_EQ(sm_prop_get_int(ord, PR_NUM_FIELDS), 2);
    const std::vector<ObjectId> members{widget("order_id"), widget("qty")};
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(sm_prop_get_m_int(ord, PR_FIELD, i), members[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_FIELD, 3), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_FIELD, 1), members[0]);

    // Before images.
    sm_i_putfield("qty", 2, "9");
    sm_i_doccur("qty", 3, 1);
    EXPECT_STREQ(sm_prop_get_x_str(widget("qty"), 2, PR_BI_STRING), "2");
    EXPECT_STREQ(sm_prop_get_m_str(widget("order_id"), PR_DI_STRING, 1), "103");
    EXPECT_EQ(sm_prop_get_int(widget("qty"), PR_NUM_DEL_IMAGES), 1);
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_BI_STATUS, 2), 1);
    EXPECT_EQ(sm_prop_get_m_int(ord, PR_BI_STATUS, 1), 0);

    // The default transaction name.
    ASSERT_STREQ(screen->name, "cust ord");
    screen->window_id = 3;
    EXPECT_STREQ(sm_prop_get_str(PR_CURSCREEN, PR_DEFAULT_TRAN), "3_cust_ord");
}

// Reading the items of a tree inquiry in order walks the tree once; reading
// an earlier item, or reading after the transaction's views were freed and
// made again, starts the walk afresh.
TEST_F(TmVocab, ItemWiseInquiriesStartAfreshWhenTheyMust) {
    push(order_screen());
    select_rows();
    const ObjectId cust = view("cust");
    const std::vector<ObjectId> fields{widget("cust_id"), widget("name"), widget("order_id"), widget("qty")};
    ASSERT_EQ(sm_prop_get_int(cust, PR_NUM_FIELDS_BELOW), 4);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 1), fields[0]);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 3), fields[2]);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 2), fields[1]);  // earlier: afresh
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 3), fields[2]);
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    select_rows();
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 4), fields[3]);
    EXPECT_EQ(sm_prop_get_m_int(cust, PR_FIELD_BELOW, 1), fields[0]);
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
    EXPECT_EQ(std::size(names), 95u);
    for (const auto& [name, id] : names) EXPECT_EQ(sm_prop_name_to_id(name), id) << name;
}

}  // namespace
}  // namespace tm_test
