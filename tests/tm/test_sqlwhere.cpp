// WHERE conditions of generated SELECTs: widget conditions (query by form),
// link relations and joins, outer-join clauses and bind value texts.
#include <string>
#include <vector>

#include "props/objid.h"
#include "props/propapi.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sqlgen_test_support.h"

namespace tm_test {
namespace {

// Builds SELECT statements from screen properties and field contents and compares them, text for
// text, with the expected statement and bind list. Most tests open a screen, change properties
// with set_tm and generate through select_of, whose texts[0] is the declare statement and texts[2]
// the execute statement carrying the binds. Others call the generator's helpers directly, or run
// the built statements and read the engine's log. In the generated texts, binds named w0, w1 come
// from widget conditions and l0, l1 from link relations. The tables of cases reuse one fixture, so
// their loops reset the state and open a new screen for each row.
class SqlWhere : public SqlGenTest {};

// The condition is appended directly to this text, so a case's where part brings its own leading
// space and an empty one leaves the statement without a where clause.
constexpr const char* kCustSelect = "declare C cursor for select cust.cust_id, cust.name from customers cust";

// A row gives the settings of cust_id and the two pieces of text that may vary; the rest of both
// statements is fixed in the test.
struct ConditionCase {
    const char* what;
    const char* op;          // where_operator, null: absent
    const char* value;       // cust_id's value
    // Decides what an empty field means: with false, "" is compared like any other value and
    // bound; with true it is null and the condition is dropped, unless use_if_null is set.
    bool empty_is_null;
    // Matters only when the value is null. The row with the value "7" has it set and still gets an
    // ordinary bound comparison.
    bool use_if_null;
    std::string where;       // the WHERE part after the statement
    std::string using_list;  // the " using " list ("" none)
};

// The operators with a percent sign keep the wildcard out of the where clause: "like%" with "A"
// gives "like ::w0", and the bind becomes cust_id[1] ## '%'. Plain "like" adds nothing, so the
// pattern has to be in the field, as in "A%". For a null value with use_if_null, = turns into "is
// null" while <> and "not like" turn into "is not null", and no bind is listed.
TEST_F(SqlWhere, WidgetConditionsFollowTheOperator) {
    const ConditionCase cases[] = {
        {"absent operator is =", nullptr, "1", false, false, " where ((cust.cust_id = ::w0))", "w0 = cust_id[1]"},
        {"=", "=", "1", false, false, " where ((cust.cust_id = ::w0))", "w0 = cust_id[1]"},
        {"<>", "<>", "1", false, false, " where ((cust.cust_id <> ::w0))", "w0 = cust_id[1]"},
        {"like", "like", "A%", false, false, " where ((cust.cust_id like ::w0))", "w0 = cust_id[1]"},
        {"not like", "not like", "A%", false, false, " where ((cust.cust_id not like ::w0))", "w0 = cust_id[1]"},
        {"like%", "like%", "A", false, false, " where ((cust.cust_id like ::w0))", "w0 = cust_id[1] ## '%'"},
        {"not like%", "not like%", "A", false, false, " where ((cust.cust_id not like ::w0))",
         "w0 = cust_id[1] ## '%'"},
        {"%like%", "%like%", "A", false, false, " where ((cust.cust_id like ::w0))",
         "w0 = '%' ## cust_id[1] ## '%'"},
        {"not %like%", "not %like%", "A", false, false, " where ((cust.cust_id not like ::w0))",
         "w0 = '%' ## cust_id[1] ## '%'"},
        {"empty compared with its empty value", "=", "", false, false, " where ((cust.cust_id = ::w0))",
         "w0 = cust_id[1]"},
        {"empty is null: no condition", "=", "", true, false, "", ""},
        {"null with where_use_if_null, =", "=", "", true, true, " where ((cust.cust_id is null))", ""},
        {"null with where_use_if_null, <>", "<>", "", true, true, " where ((cust.cust_id is not null))", ""},
        {"null with where_use_if_null, not like", "not like", "", true, true,
         " where ((cust.cust_id is not null))", ""},
        {"filled with where_use_if_null", "=", "7", true, true, " where ((cust.cust_id = ::w0))", "w0 = cust_id[1]"},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An operator or null setting left from the previous row would change this row's text, so
        // the reset and the new screen come before any property is set.
        tm_reset_all();
        screens.pop();
        open();
        // A null op leaves the property unset, which is how the first row reaches the default
        // operator.
        if (c.op != nullptr) set_tm("cust_id", 180, c.op);
        if (c.use_if_null) set_tm("cust_id", 65, "Y");
        // Set in both directions for each row, so that a row never depends on what the row before
        // it chose.
        dm_set_empty_is_null(c.empty_is_null ? 1 : 0);
        ASSERT_EQ(sm_n_putfield("cust_id", c.value), 0);
        const Built b = select_of("cust");
        ASSERT_EQ(b.info, 0);
        ASSERT_EQ(b.texts.size(), 3U);
        EXPECT_EQ(b.texts[0], kCustSelect + c.where);
        // Without binds the statement has to end right after "execute"; a bare " using " would
        // fail the comparison.
        EXPECT_EQ(b.texts[2], "with cursor C execute" + (c.using_list.empty() ? "" : " using " + c.using_list));
    }
}

// The number of binds in an in-list follows the filled occurrences, not the size of the array. The
// bind names stay consecutive even when the occurrences are not: occurrences 1 and 3 become w0 and
// w1. The link's condition forms its own group in front of the widget's.
TEST_F(SqlWhere, InBindsEachFilledOccurrence) {
    open();
    set_tm("order_id", DM_INWHERE, "Y");
    set_tm("order_id", 180, "in");
    ASSERT_EQ(sm_i_putfield("order_id", 1, "10"), 0);
    // Occurrence 2 is left out on purpose, so that bind number and occurrence number differ: w1
    // stands for order_id[3].
    ASSERT_EQ(sm_i_putfield("order_id", 3, "30"), 0);
    Built b = select_of("ord");
    ASSERT_EQ(b.texts.size(), 3U);
    EXPECT_EQ(b.texts[0], "declare C cursor for select ord.order_id, ord.qty from orders ord where "
                          "((ord.cust_id = ::l0)) and ((ord.order_id in (::w0, ::w1)))");
    EXPECT_EQ(b.texts[2], "with cursor C execute using l0 = cust_id[1], w0 = order_id[1], w1 = order_id[3]");

    set_tm("order_id", 180, "not in");
    b = select_of("ord");
    EXPECT_EQ(b.texts[0], "declare C cursor for select ord.order_id, ord.qty from orders ord where "
                          "((ord.cust_id = ::l0)) and ((ord.order_id not in (::w0, ::w1)))");

    // With no filled occurrence left, the whole condition has to disappear, because an empty list
    // in parentheses is not valid SQL. The link's condition must survive this.
    ASSERT_EQ(sm_i_putfield("order_id", 1, ""), 0);
    ASSERT_EQ(sm_i_putfield("order_id", 3, ""), 0);
    b = select_of("ord");
    EXPECT_EQ(b.texts[0], "declare C cursor for select ord.order_id, ord.qty from orders ord where "
                          "((ord.cust_id = ::l0))");
}

// The operator "qbe" is refused by dm_gen_sql_info itself, with an argument error and a message
// that names the field.
TEST_F(SqlWhere, QbeStopsTheGeneration) {
    open();
    set_tm("cust_id", 180, "qbe");
    make_current("cust");
    EXPECT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), DM_TM_ERR_ARGS);
    EXPECT_TRUE(shown_starts_with("QBE not supported, but specified for cust_id"));
}

// ---- Relations and joins -------------------------------------------------------------------------

struct RelationCase {
    const char* what;
    const char* link_type;
    std::vector<const char*> relations;
    // A null leaves the link's join type property unset, which gives the same plain join as
    // "inner".
    const char* join_type;  // null: none
    // Used by the sequential rows only; server rows are generated at occurrence 0.
    int parent_occ;
    // Also selects the kind of check: when it is empty, the row compares the result code and the
    // message, and no statement text.
    std::string declare;    // "" with an error
    std::string execute;
    int result;
    std::string message;
};

// A relation is written as parent side, child side, operator. On a sequential link the parent side
// becomes a bind at the parent occurrence, so "cust_id cust_id join" at occurrence 2 gives l0 =
// cust_id[2]. A reference with a signed occurrence counts from there: ::cust_id[+1] at occurrence
// 1 is cust_id[2], while ::name[3] stays name[3]. On a server link both sides are columns of one
// statement, and only literals are bound.
TEST_F(SqlWhere, RelationsOfLinks) {
    // Sequential rows select the child's columns alone, since the parent's values arrive as binds.
    const std::string ord_select = "declare C cursor for select ord.order_id, ord.qty from orders ord";
    // Stops after "from " because the rows differ there: a plain join lists both tables with a
    // comma, an outer join writes one ::{outerjoin ...} clause and moves the relations from the
    // where clause into its "on" part.
    const std::string both =
        "declare C cursor for select cust.cust_id, cust.name, ord.order_id, ord.qty from ";
    // Bind numbers count the bound values, not the relations. In the right outer join row the
    // first relation compares two columns and takes no number, so 'A' is l0 and 7 is l1. Literals
    // go into the bind list as written, with their quotes and backslashes.
    const RelationCase cases[] = {
        {"sequential: the child side first, bound at the parent occurrence", "seq", {"cust_id cust_id join"},
         nullptr, 2, ord_select + " where ((ord.cust_id = ::l0))", "with cursor C execute using l0 = cust_id[2]", 0,
         ""},
        {"sequential: a quoted literal keeps its quotes", "seq", {"'A' status join", "42 qty join"}, nullptr, 1,
         ord_select + " where ((ord.status = ::l0) and (ord.qty = ::l1))",
         "with cursor C execute using l0 = 'A', l1 = 42", 0, ""},
        {"sequential: a quoted literal with an escaped quote is one value", "seq", {"'O\\'Brien' note join"}, nullptr,
         1, ord_select + " where ((ord.note = ::l0))", "with cursor C execute using l0 = 'O\\'Brien'", 0, ""},
        {"server link: an escaped quote and backslash stay inside the literal", "srv", {"\"a\\\"b\\\\\" status join"},
         nullptr, 1, both + "customers cust, orders ord where ((ord.status = ::l0))",
         "with cursor C execute using l0 = \"a\\\"b\\\\\"", 0, ""},
        {"sequential: field references, relative and absolute", "seq",
         {"::cust_id[+1] cust_id join", "::name[3] note join"}, nullptr, 1,
         ord_select + " where ((ord.cust_id = ::l0) and (ord.note = ::l1))",
         "with cursor C execute using l0 = cust_id[2], l1 = name[3]", 0, ""},
        {"lookup relations do not count in a select", "seq", {"cust_id cust_id lookup"}, nullptr, 1, ord_select,
         "with cursor C execute", 0, ""},
        {"server link: one statement", "srv", {"cust_id cust_id join"}, nullptr, 1,
         both + "customers cust, orders ord where ((cust.cust_id = ord.cust_id))", "with cursor C execute", 0, ""},
        {"server link with a literal", "srv", {"'A' status join"}, nullptr, 1,
         both + "customers cust, orders ord where ((ord.status = ::l0))", "with cursor C execute using l0 = 'A'", 0,
         ""},
        {"inner join type is a plain join", "srv", {"cust_id cust_id join"}, "inner", 1,
         both + "customers cust, orders ord where ((cust.cust_id = ord.cust_id))", "with cursor C execute", 0, ""},
        {"left outer join", "srv", {"cust_id cust_id join"}, "left", 1,
         both + "::{outerjoin customers cust left outer join orders ord on cust.cust_id = ord.cust_id}",
         "with cursor C execute", 0, ""},
        {"right outer join numbers each literal", "srv", {"cust_id cust_id join", "'A' status join", "7 qty join"},
         "right", 1,
         both + "::{outerjoin customers cust right outer join orders ord on cust.cust_id = ord.cust_id and "
                "ord.status = ::l0 and ord.qty = ::l1}",
         "with cursor C execute using l0 = 'A', l1 = 7", 0, ""},
        {"literal on the child side", "seq", {"cust_id 'x' join"}, nullptr, 1, "", "", DM_TM_ERR_ARGS,
         "Bad argument in relation 'cust_id 'x' join' specified in link l1; literal not permitted on the child "
         "side of a link : 'x' join"},
        {"one colon", "seq", {":cust_id cust_id join"}, nullptr, 1, "", "", DM_TM_ERR_ARGS,
         "two colons required, not just one"},
        {"field reference on the child side", "seq", {"cust_id ::cust_id join"}, nullptr, 1, "", "",
         DM_TM_ERR_ARGS, "field reference not permitted on the child side of a link"},
        {"relative reference on a server link", "srv", {"::cust_id cust_id join"}, nullptr, 1, "", "",
         DM_TM_ERR_ARGS, "relative field reference not permitted for server link"},
        {"occurrence not an integer", "seq", {"::cust_id[x] cust_id join"}, nullptr, 1, "", "", DM_TM_ERR_ARGS,
         "field occurrence not an integer"},
        {"column of no parent widget", "seq", {"nosuch cust_id join"}, nullptr, 1, "", "",
         DM_TM_ERR_COL_NOT_FOUND, "Column nosuch not found in tableview cust specified in link l1"},
        {"an unterminated literal", "seq", {"'abc cust_id join"}, nullptr, 1, "", "", DM_TM_ERR_ARGS,
         "error parsing literal"},
        {"a field name that does not read", "seq", {"::(x) cust_id join"}, nullptr, 1, "", "", DM_TM_ERR_ARGS,
         "error parsing field name"},
        {"an occurrence without its ]", "seq", {"::cust_id[2 cust_id join"}, nullptr, 1, "", "", DM_TM_ERR_ARGS,
         "missing closing ] from field occurrence"},
        {"text after the reference", "seq", {"::cust_id[2]x cust_id join"}, nullptr, 1, "", "", DM_TM_ERR_ARGS,
         "unexpected text"},
        {"a column name of 32 characters", "seq", {"abcdefghijabcdefghijabcdefghijab cust_id join"}, nullptr, 1, "",
         "", DM_TM_ERR_ARGS, "error parsing column name"},
    };
    for (const RelationCase& c : cases) {
        SCOPED_TRACE(c.what);
        tm_reset_all();
        screens.pop();
        OrderScreen options;
        options.link_type = c.link_type;
        open(options);
        // Takes the widget condition of cust_id out of the where clause. Server rows select from
        // cust, and an empty cust_id would otherwise add a comparison of its own to the expected
        // text.
        set_tm("cust_id", DM_INWHERE, "N");
        // Item 0 replaces the relation that the order screen starts with, so each row states the
        // full set of relations in effect.
        for (size_t k = 0; k < c.relations.size(); ++k) set_tm("l1", DM_RELATIONS, c.relations[k], static_cast<int>(k));
        if (c.join_type != nullptr) set_tm("l1", 97, c.join_type);
        const bool server = std::string(c.link_type) == "srv";
        // A server link is generated from the parent's view, which pulls the child into the same
        // statement; a sequential link is generated from the child's view at the row's parent
        // occurrence.
        const Built b = select_of(server ? "cust" : "ord", server ? 0 : c.parent_occ, 1);
        EXPECT_EQ(b.info, c.result);
        if (c.declare.empty()) {
            EXPECT_TRUE(shown_starts_with(c.message)) << (shown().empty() ? "(none)" : shown().back());
            // A refused relation has no statements to compare, so the row ends here.
            continue;
        }
        ASSERT_EQ(b.texts.size(), 3U);
        EXPECT_EQ(b.texts[0], c.declare);
        EXPECT_EQ(b.texts[2], c.execute);
    }
}

// A parent-side column that the parent view carries in no widget comes from
// the parent's own key list: a key found through its link is read as a
// before image at the parent occurrence, a constant key is its text.
TEST_F(SqlWhere, AParentColumnWithoutAWidgetComesFromTheParentsKeys) {
    ScreenBuilder b = order_screen();
    b.field("item_no", 15, 10, 6).array(5).tm(DM_COLUMN, "item_no").tm(DM_INSELECT, "Y");
    // Read straight after the field is added, while the count is still that field's own number;
    // the table view below needs this number.
    const int item_field = b.element_count();
    b.link("l2", 21, 1)
        .tm(DM_PTABLE, "ord").tm(DM_CHTABLE, "item").tm(DM_LTYPE, "seq")
        .tm(DM_RELATIONS, "cust_id cust_id join").tm(DM_RELATIONS, "region region join");
    b.table_view("item", {item_field}).tm(DM_TBLNAME, "items");
    open(b, [] {
        // Neither key of ord has a widget in its view, yet link l2 uses both as parent columns.
        // The generator has to go one level up, to l1, to find where their values come from.
        set_view_tm("ord", DM_PKEY, "cust_id", 1);
        set_view_tm("ord", DM_PKEY, "region", 2);
        // Added as item 1 beside the starting relation in item 0. So ord's cust_id traces back to
        // the customer's cust_id field, and its region to the constant 'X'.
        set_tm("l1", DM_RELATIONS, "'X' region join", 1);
    });
    build_column_lists();
    const Built built = select_of("item", 2, 1);
    ASSERT_EQ(built.info, 0);
    ASSERT_EQ(built.texts.size(), 3U);
    EXPECT_EQ(built.texts[0], "declare C cursor for select item.item_no from items item where ((item.cust_id = ::l0) "
                              "and (item.region = ::l1))");
    // The key found through l1 is read as @bi(cust_id) at parent occurrence 2, the first number
    // passed to select_of; the constant is bound without an occurrence.
    EXPECT_EQ(built.texts[2], "with cursor C execute using l0 = @bi(cust_id)[2], l1 = 'X'");
}

// Both links are server links, so three tables meet in one statement: cust to ord by l1, ord to
// item by l2. With left on both links the generation returns DM_TM_ERR_OUTER_JOIN_TYPE; changing
// only l1 to right makes the same screen acceptable.
TEST_F(SqlWhere, ALeftJoinUnderALeftJoinedParentIsRefused) {
    ScreenBuilder b = order_screen([] {
        OrderScreen o;
        o.link_type = "srv";
        return o;
    }());
    b.field("item_no", 15, 10, 6).array(5).tm(DM_COLUMN, "item_no").tm(DM_INSELECT, "Y");
    const int item_field = b.element_count();
    b.link("l2", 21, 1)
        .tm(DM_PTABLE, "ord").tm(DM_CHTABLE, "item").tm(DM_LTYPE, "srv").tm(DM_RELATIONS, "order_id order_id join")
        .tm(97, "left");
    b.table_view("item", {item_field}).tm(DM_TBLNAME, "items");
    open(b);
    set_tm("cust_id", DM_INWHERE, "N");
    // l2 already has the type "left" from the builder, so this makes the second left join of the
    // chain.
    set_tm("l1", 97, "left");
    make_current("cust");
    EXPECT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), DM_TM_ERR_OUTER_JOIN_TYPE);
    EXPECT_TRUE(shown_starts_with(msg(DM_TM_OJ_ILLEGAL)));

    // Under a right join the left join is taken.
    set_tm("l1", 97, "right");
    clear_shown();
    const Built built = select_of("cust", 0, 1);
    ASSERT_EQ(built.info, 0);
    // Each link yields its own outerjoin clause, separated by a comma, and ord is named in both:
    // as the child in the first and as the parent in the second.
    EXPECT_EQ(built.texts[0],
              "declare C cursor for select cust.cust_id, cust.name, ord.order_id, ord.qty, item.item_no from "
              "::{outerjoin customers cust right outer join orders ord on cust.cust_id = ord.cust_id}, "
              "::{outerjoin orders ord left outer join items item on ord.order_id = item.order_id}");
}

// Calls the from-list functions directly to pin their order: the parent's table has to be in the
// list before a child can be outer-joined to it. A refused call must leave the list as it was.
TEST_F(SqlWhere, AnOuterJoinNeedsTheParentsFromItemAndAKnownType) {
    open();
    FieldRecord* link = tm_link_find("l1");
    // One record goes through all the calls, so an entry left behind by a refused call would show
    // up in the size checks.
    SqlInfoRecord record;
    EXPECT_EQ(gen_add_to_select_from_outer_join(&record, "orders", "ord", DM_GEN_APPEND, "customers", "cust", "left",
                                                link),
              DM_TM_INTERNAL);
    EXPECT_TRUE(record.from_list.empty());
    gen_add_to_select_from(&record, "customers", "cust", DM_GEN_APPEND);
    // The parent is now present, so the unknown type "x" is the only reason left for the refusal.
    EXPECT_EQ(gen_add_to_select_from_outer_join(&record, "orders", "ord", DM_GEN_APPEND, "customers", "cust", "x",
                                                link),
              DM_TM_INTERNAL);
    EXPECT_EQ(record.from_list.size(), 1U);
    // The type is accepted in any mix of case shown here and written in lower case: "Full" becomes
    // "full outer join".
    EXPECT_EQ(gen_add_to_select_from_outer_join(&record, "orders", "ord", DM_GEN_APPEND, "customers", "cust",
                                                "Full", link),
              0);
    ASSERT_EQ(record.from_list.size(), 2U);
    EXPECT_TRUE(record.from_list[0].has_clause);
    // The parent's own entry turns into an empty clause, because the child's clause already names
    // customers; otherwise the table would be listed twice.
    EXPECT_EQ(record.from_list[0].clause, "");
    EXPECT_EQ(record.from_list[1].clause,
              "::{outerjoin customers cust full outer join orders ord on cust.cust_id = ord.cust_id}");
    EXPECT_EQ(record.from_list[1].left_or_full, 1);
}

// Reads relations back by two routes, as properties of the link and through gen_relation_part.
// Items are stored here from 0 but read from 1 by both, so the relation set as item 1 is read as
// item 2. Blanks around the parts are skipped, while a blank inside quotes belongs to the literal.
TEST_F(SqlWhere, TheVocabularyReadsThePartsOfARelation) {
    open(OrderScreen{}, [] {
        set_tm("l1", DM_RELATIONS, "'a b' cust_id join", 0);
        set_tm("l1", DM_RELATIONS, "  ::cust_id[2]   ord_cust   LOOKUP", 1);
        // The operator is neither join nor lookup, so reading rel_op for item 3 must give a
        // negative number.
        set_tm("l1", DM_RELATIONS, "x y other", 2);
        set_tm("l1", DM_RELATIONS, "'O\\'Brien' note join", 3);
    });
    ASSERT_EQ(tm_vocabulary_register(), 0);
    const ObjectId l1 = sm_prop_id_widget(PR_CURSCREEN, "l1");
    struct Case {
        const char* property;
        int item;
        const char* text;  // null: a number
        // For rel_op, 1 means join and 2 means lookup, whatever the case: "LOOKUP" also reads as
        // 2.
        int number;
    } const cases[] = {
        {"rel_parent", 1, "'a b'", 0}, {"rel_child", 1, "cust_id", 0}, {"rel_op", 1, nullptr, 1},
        {"rel_parent", 2, "::cust_id[2]", 0}, {"rel_child", 2, "ord_cust", 0}, {"rel_op", 2, nullptr, 2},
        {"rel_parent", 4, "'O\\'Brien'", 0}, {"rel_child", 4, "note", 0}, {"rel_op", 4, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.item));
        const int id = sm_prop_name_to_id(c.property);
        if (c.text != nullptr) {
            EXPECT_STREQ(sm_prop_get_m_str(l1, id, c.item), c.text);
        } else {
            EXPECT_EQ(sm_prop_get_m_int(l1, id, c.item), c.number);
        }
    }
    EXPECT_LT(sm_prop_get_m_int(l1, sm_prop_name_to_id("rel_op"), 3), 0);
    // Four relations are set, so item 5 is past the end and reads as a null pointer instead of an
    // empty string.
    EXPECT_EQ(sm_prop_get_m_str(l1, sm_prop_name_to_id("rel_parent"), 5), nullptr);
    std::string text;
    FieldRecord* link = tm_link_find("l1");
    ASSERT_NE(link, nullptr);
    // The last number picks the part, and not in written order: 0 is the parent side, 1 the
    // operator, 2 the child side. The operator comes back as its text, "LOOKUP", not as a number.
    ASSERT_TRUE(gen_relation_part(link, 1, 0, &text));
    EXPECT_EQ(text, "'a b'");
    ASSERT_TRUE(gen_relation_part(link, 2, 0, &text));
    EXPECT_EQ(text, "::cust_id[2]");
    ASSERT_TRUE(gen_relation_part(link, 2, 1, &text));
    EXPECT_EQ(text, "LOOKUP");
    ASSERT_TRUE(gen_relation_part(link, 2, 2, &text));
    EXPECT_EQ(text, "ord_cust");
    // Past the last relation the function returns false, so a caller has to test the result before
    // using the text.
    EXPECT_FALSE(gen_relation_part(link, 5, 0, &text));
}

// ---- Bind values -----------------------------------------------------------------------------------

int listing_sink(int, const char*) { return 0; }

// Follows how an occurrence is worked out and where it is written. With base 3, relative
// occurrence 2 gives qty[5], absolute 2 gives qty[2], and absolute 0 gives qty without a
// subscript. Literals and numbers never get one. In a ## chain it goes on the field name only;
// with @bi(...) it follows the closing parenthesis, and with -> it stands before the arrow.
TEST_F(SqlWhere, BindValueTexts) {
    struct Case {
        const char* value;
        int relativity;
        int occurrence;
        // The occurrence that the relative kinds count from; the absolute rows ignore it.
        int base;
        bool parent;
        // In listing mode a variable takes the place of the number: :@tm_pocc in the parent row
        // and :@tm_occ in the other one.
        bool listing;
        std::string text;
        int result;
    } const cases[] = {
        {"qty", DM_GEN_RELATIVE_TO_PARENT, 0, 3, false, false, "qty[3]", 0},
        {"qty", DM_GEN_RELATIVE_TO_CHILD, 2, 3, false, false, "qty[5]", 0},
        {"qty", DM_GEN_ABSOLUTE_OCCUR, 2, 3, false, false, "qty[2]", 0},
        {"qty", DM_GEN_ABSOLUTE_OCCUR, 0, 3, false, false, "qty", 0},
        {"'a b'", DM_GEN_ABSOLUTE_OCCUR, 0, 1, true, false, "'a b'", 0},
        {"\"x\"", DM_GEN_ABSOLUTE_OCCUR, 0, 1, true, false, "\"x\"", 0},
        {"`x`", DM_GEN_ABSOLUTE_OCCUR, 0, 1, true, false, "`x`", 0},
        {"qty ## '%'", DM_GEN_RELATIVE_TO_PARENT, 0, 1, false, false, "qty[1] ## '%'", 0},
        {"  '%'   ##  qty ## '%' ", DM_GEN_RELATIVE_TO_PARENT, 0, 2, false, false, "'%' ## qty[2] ## '%'", 0},
        {"@bi(order_id)", DM_GEN_RELATIVE_TO_PARENT, 0, 4, true, false, "@bi(order_id)[4]", 0},
        {"@BI(order_id)x", DM_GEN_RELATIVE_TO_PARENT, 0, 4, true, false, "@BI(order_id)[4]x", 0},
        {"-1.5", DM_GEN_ABSOLUTE_OCCUR, 0, 4, true, false, "-1.5", 0},
        {"#3", DM_GEN_RELATIVE_TO_PARENT, 0, 2, true, false, "#3[2]", 0},
        {"cust->count", DM_GEN_ABSOLUTE_OCCUR, 1, 2, true, false, "cust[1]->count", 0},
        {"cust_id", DM_GEN_RELATIVE_TO_PARENT, 0, 2, true, true, "cust_id[:@tm_pocc]", 0},
        {"cust_id", DM_GEN_ABSOLUTE_OCCUR, 0, 2, false, true, "cust_id[:@tm_occ]", 0},
        {"'open", DM_GEN_ABSOLUTE_OCCUR, 0, 1, true, false, "", SM_QUOTE},
        {"+", DM_GEN_ABSOLUTE_OCCUR, 0, 1, true, false, "", SM_NUMBER},
        {"(x)", DM_GEN_ABSOLUTE_OCCUR, 0, 1, true, false, "", SM_FNUM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Listing mode depends on whether this global callback is set, so every row sets or clears
        // it.
        tm_listing_callback = c.listing ? listing_sink : nullptr;
        SqlText out(false, 0);
        SqlBindItem bind{c.value, "b", c.occurrence, c.relativity};
        EXPECT_EQ(gen_bind_value(&out, bind, c.base, c.parent), c.result);
        // The rows with an error code have no text to compare; only the code counts for them.
        if (c.result == 0) {
            EXPECT_EQ(out.text(), c.text);
        }
    }
    // The callback outlives this test, and leaving it set would put later tests into listing mode.
    tm_listing_callback = nullptr;
}

// A literal of a relation reaches the engine as one bound value, its quote
// and comma included: the statement the engine prepares has only the bind.
TEST_F(SqlWhere, ALiteralOfARelationReachesTheEngineAsOneBoundValue) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    open(OrderScreen{}, [] { set_tm("l1", DM_RELATIONS, "'O\\'Brien, x' note join", 0); });
    set_tm("cust_id", DM_INWHERE, "N");
    make_current("ord", 1, 1);
    ASSERT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), 0);
    ASSERT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, "C"), 0);
    // Drops what the connection and the build step logged, so that log[0] is the first entry of
    // the perform step.
    rec.clear_log();
    dm_exec_sql(DM_GEN_PERFORM_SELECT, "C");
    const Lines log = rec.log();
    ASSERT_GE(log.size(), 2U);
    // The generated ::l0 arrives here as :l0, still a bind and not the literal's text.
    EXPECT_EQ(log[0], "PREPARE select ord.order_id, ord.qty from orders ord where ((ord.note = :l0))");
    // The backslash has been resolved by now: the value is O'Brien, x, and the outer quotes are
    // added by the log.
    EXPECT_EQ(log[1], "BIND 1 l0 'O'Brien, x'");
}

// What the user typed reaches the engine as a bound value, whatever quotes
// it holds; the prepared statement keeps its bind.
TEST_F(SqlWhere, TypedTextReachesTheEngineAsABoundValue) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    open();
    // With this operator the bound value is an expression, cust_id ## '%', so the test also covers
    // typed text that is joined to a literal before binding.
    set_tm("cust_id", 180, "like%");
    ASSERT_EQ(sm_n_putfield("cust_id", "x' or 1"), 0);  // the field holds 8 characters
    make_current("cust", 1, 1);
    ASSERT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), 0);
    ASSERT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, "C"), 0);
    rec.clear_log();
    dm_exec_sql(DM_GEN_PERFORM_SELECT, "C");
    const Lines log = rec.log();
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(log[0], "PREPARE select cust.cust_id, cust.name from customers cust where ((cust.cust_id like :w0))");
    // The quote in the field does not end the value: x' or 1 and the appended % arrive together as
    // one bind.
    EXPECT_EQ(log[1], "BIND 1 w0 'x' or 1%'");
}

}  // namespace
}  // namespace tm_test
