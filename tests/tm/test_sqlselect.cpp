// SELECT generation: the statements a table view's properties give, the
// clause lists and the editing functions.
#include <string>
#include <vector>

#include "dbms_recorder.h"
#include "foundation/install.h"
#include "sqlgen_test_support.h"

namespace tm_test {
namespace {

// Checks SELECT generation at three levels: single list builders and dm_gen_build_select on a
// hand-made SqlInfoRecord, the request sequence for one current view, and a whole SELECT command
// with a scripted model. In the latter two the shared state is the record kept on the view.
// dm_gen_sql_info creates it from the properties, editing functions change it, the build request
// turns it into statements, the perform request sends them and dm_free_sql_info drops it. An edit
// therefore has to fall between gathering and building.
class SqlSelect : public SqlGenTest {};

// The select sequence a transaction model runs for a view, with a cursor.
std::function<void(const TmModelCall&)> run_select(const char* cursor) {
    // Only the pointer is captured, so the cursor name has to outlive the scripted reply; the
    // callers pass string literals.
    return [cursor](const TmModelCall&) {
        EXPECT_EQ(dm_gen_sql_info(DM_GEN_SELECT, cursor), 0);
        EXPECT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, cursor), 0);
        // The result of the perform is left unchecked here; callers look at the recorded lines
        // instead.
        dm_exec_sql(DM_GEN_PERFORM_SELECT, cursor);
        // Frees the view's record, so nothing gathered for this run is left on it.
        EXPECT_EQ(dm_free_sql_info(DM_GEN_SELECT), 0);
    };
}

TEST_F(SqlSelect, AViewAndItsSequentialChildSendTheirStatementsInOrder) {
    open();
    // Declared before the recorder exists, so the expected lines begin with the first cursor.
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // The value turns cust_id into a condition of the parent's SELECT, bound as w0.
    ASSERT_EQ(sm_n_putfield("cust_id", "1"), 0);
    model.on(TM_SELECT, TmModelReply().with_rows(1).with_effect(run_select("dm_common_0")), "cust");
    model.on(TM_SELECT, TmModelReply().with_rows(0).with_effect(run_select("dm_common_1")), "ord");
    DbmsRecorder dbms;
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // The two binds read the same field for different reasons: w0 is the parent's own search
    // condition, l0 the link from the child to its parent. Parent and child use separate cursors,
    // and the parent's three lines are complete before the child's first.
    EXPECT_EQ(dbms.lines(),
              (Lines{"declare dm_common_0 cursor for select cust.cust_id, cust.name from customers cust where "
                     "((cust.cust_id = ::w0))",
                     "with cursor dm_common_0 alias cust_id, name",
                     "with cursor dm_common_0 execute using w0 = cust_id[1]",
                     "declare dm_common_1 cursor for select ord.order_id, ord.qty from orders ord where "
                     "((ord.cust_id = ::l0))",
                     "with cursor dm_common_1 alias order_id, qty",
                     "with cursor dm_common_1 execute using l0 = cust_id[1]"}));
}

TEST_F(SqlSelect, TheAliasIsTheTextAfterTheLastDot) {
    struct Case {
        const char* name;
        const char* alias;
    } const cases[] = {{"sales.east.cust", "cust"}, {"cust", "cust"}, {"trailing.", ""}, {nullptr, ""}};
    // "sales.east.cust" gives "cust", a name without a dot is its own alias, and a trailing dot or
    // a null pointer gives an empty string, not null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        EXPECT_STREQ(dm_gen_get_tv_alias(c.name), c.alias);
    }
}

// The name must be a whole word in any case, with at most white space before the parenthesis: "MAX
// (qty)" counts, while "maximum(qty)" and "min_(x)" do not. A dot ends a word, so "m.min(x)"
// counts. Text inside single or double quotes is skipped.
TEST_F(SqlSelect, AggregatesAreFunctionCallsOfTheFiveNames) {
    struct Case {
        const char* expression;
        bool aggregate;
    } const cases[] = {
        {"count(*)", true},     {"MAX (qty)", true},      {"sum\t(qty)", true},   {"a + avg(x)", true},
        {"maximum(qty)", false}, {"max x(qty)", false},   {"'count(' || x", false}, {"\"min(\" || x", false},
        {"qty", false},         {"upper(min)", false},    {"min_(x)", false},     {"m.min(x)", true},
        {"m in(x)", false},     {"count  x (y)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(gen_has_aggregate(c.expression), c.aggregate);
    }
}

// One view's SELECT from its properties, as a table.
struct SelectCase {
    const char* what;
    // Runs on the open screen before the SELECT is gathered, so it can change properties at will.
    std::function<void()> set;
    std::string declare;  // "" with an error
    // The result of gathering, not of building: "no select columns" expects 0 here, although no
    // statement comes out.
    int result;
    // Compared with the start of a shown message. If it is empty and a statement is expected,
    // nothing at all may be shown.
    std::string message;  // part of a message shown ("" none)
};

TEST_F(SqlSelect, PropertiesMakeTheseStatements) {
    // cust_id holds no value and is used in no condition unless a case says so.
    const SelectCase cases[] = {
        {"plain columns, no GROUP BY", [] {},
         "declare C cursor for select cust.cust_id, cust.name from customers cust", 0, ""},
        {"a FROM item whose alias is its table prints it once", [] { set_view_tm("cust", DM_TBLNAME, "cust"); },
         "declare C cursor for select cust.cust_id, cust.name from cust", 0, ""},
        {"select_expression and distinct",
         [] {
             // Property 140 replaces the column in the select list by an expression.
             set_tm("name", 140, "upper(cust.name)");
             set_view_tm("cust", 41, "Y");
         },
         "declare C cursor for select distinct cust.cust_id, upper(cust.name) from customers cust", 0, ""},
        {"an aggregate and a plain column group by the column", [] { set_tm("name", 140, "count(*)"); },
         "declare C cursor for select cust.cust_id, count(*) from customers cust group by cust.cust_id", 0, ""},
        {"only expressions: group_by items are dropped",
         [] {
             // Neither select item is a plain column or an aggregate, so there is nothing to
             // group, and the group_by given in property 49 is left out.
             set_tm("cust_id", 140, "'x'");
             set_tm("name", 140, "upper(cust.name)");
             set_tm("name", 49, "cust.name");
         },
         "declare C cursor for select 'x', upper(cust.name) from customers cust", 0, ""},
        {"a HAVING keeps GROUP BY",
         [] {
             // The same expression as above, now with a condition on groups: the GROUP BY stays,
             // and lists only the plain column cust_id.
             set_tm("name", 140, "upper(cust.name)");
             set_tm("name", 61, "count(*) > 1");
         },
         "declare C cursor for select cust.cust_id, upper(cust.name) from customers cust group by cust.cust_id "
         "having ((count(*) > 1))",
         0, ""},
        {"sort widgets by position",
         [] {
             // The numbers are positions in the select list, not in the property: name is the
             // second column and gives "2 desc". Without a direction word the order is ascending.
             set_view_tm("cust", 146, "name desc", 0);
             set_view_tm("cust", 146, "cust_id", 1);
         },
         "declare C cursor for select cust.cust_id, cust.name from customers cust order by 2 desc, 1 asc", 0, ""},
        {"a name sorted again moves",
         [] {
             // The third entry removes the first and goes to the end: cust_id, then cust_id and
             // name, then name and cust_id, which gives "2 desc, 1 desc".
             set_view_tm("cust", 146, "cust_id", 0);
             set_view_tm("cust", 146, "name DESC", 1);
             set_view_tm("cust", 146, "cust_id desc", 2);
         },
         "declare C cursor for select cust.cust_id, cust.name from customers cust order by 2 desc, 1 desc", 0, ""},
        {"unsorted takes an entry out",
         [] {
             set_view_tm("cust", 146, "cust_id", 0);
             set_view_tm("cust", 146, "cust_id unsorted", 1);
         },
         "declare C cursor for select cust.cust_id, cust.name from customers cust", 0, ""},
        {"an unselected sort widget is reported and the rest applies",
         [] {
             // A column that is not selected has no position to sort by, so only the entry for
             // cust_id is kept.
             set_tm("name", DM_INSELECT, "N");
             set_view_tm("cust", 146, "name asc", 0);
             set_view_tm("cust", 146, "cust_id desc", 1);
         },
         "declare C cursor for select cust.cust_id from customers cust order by 1 desc", 0,
         "Invalid widget 'name' specified in the Sort Widgets property of tableview 'customers'"},
        {"an unknown direction word is reported and counts as unsorted",
         [] { set_view_tm("cust", 146, "name sideways", 0); },
         "declare C cursor for select cust.cust_id, cust.name from customers cust", 0,
         "Invalid sort order 'sideways' specified in the Sort Widgets property of tableview 'customers'"},
        {"the primary-key ordering sorts by the key's widget", [] { set_view_tm("cust", 115, "desc"); },
         "declare C cursor for select cust.cust_id, cust.name from customers cust order by 1 desc", 0, ""},
        {"the primary-key ordering, ascending", [] { set_view_tm("cust", 115, "asc"); },
         "declare C cursor for select cust.cust_id, cust.name from customers cust order by 1 asc", 0, ""},
        {"no select columns",
         [] {
             set_tm("cust_id", DM_INSELECT, "N");
             set_tm("name", DM_INSELECT, "N");
         },
         "", 0, "No select columns specified, first table view cust"},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh screen, because the properties set by the case before would
        // otherwise carry over.
        tm_reset_all();
        screens.pop();
        open();
        // Keeps cust_id out of the WHERE clause, so the expected texts show only what the case
        // changes. It comes before the case's own settings, which may override it.
        set_tm("cust_id", DM_INWHERE, "N");
        c.set();
        const Built b = select_of("cust");
        EXPECT_EQ(b.info, c.result);
        if (c.declare.empty()) {
            EXPECT_TRUE(b.texts.empty());
        } else {
            ASSERT_FALSE(b.texts.empty());
            EXPECT_EQ(b.texts[0], c.declare);
        }
        // An unexpected message fails a case even when its statement is right.
        if (!c.message.empty()) {
            EXPECT_TRUE(shown_starts_with(c.message)) << (shown().empty() ? "" : shown().back());
        } else if (!c.declare.empty()) {
            EXPECT_TRUE(shown().empty()) << shown().front();
        }
    }
}

TEST_F(SqlSelect, AnEmptySelectListAndAViewWithoutATableAreRefused) {
    open();
    set_tm("cust_id", DM_INSELECT, "N");
    set_tm("name", DM_INSELECT, "N");
    make_current("cust");
    // Gathering accepts an empty select list; the build is the step that refuses it.
    ASSERT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), 0);
    EXPECT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, "C"), DM_TM_ERR_COL_NOT_FOUND);
    EXPECT_TRUE(shown_starts_with("No select columns specified, first table view cust"));
    // The failed build left no statements: the perform sends nothing.
    DbmsRecorder dbms;
    // Result 0 means only that nothing went wrong while sending; the empty recorder shows that
    // nothing was sent.
    EXPECT_EQ(dm_exec_sql(DM_GEN_PERFORM_SELECT, "C"), 0);
    EXPECT_TRUE(dbms.lines().empty());

    tm_reset_all();
    screens.pop();
    ScreenBuilder b("notable");
    b.screen_tm(DM_TRAN_MODEL, "tmtest");
    b.field("a", 1, 1, 5).tm(DM_COLUMN, "a").tm(DM_INSELECT, "Y");
    // The view has no DM_TBLNAME. Unlike an empty select list, this is refused while gathering.
    b.table_view("v", {1});
    open(b);
    make_current("v");
    EXPECT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), DM_TM_ERR_TBLNAME);
    EXPECT_TRUE(shown_starts_with("Table name not specified for tableview v"));
}

TEST_F(SqlSelect, AOneRowSelectFetchesIntoTheParentOccurrence) {
    // A record filled by hand needs no screen and no current view.
    SqlInfoRecord record;
    record.select_list.push_back({"ord.qty", "qty"});
    record.from_list.push_back({"orders", "ord", false, "", 0});
    record.fetch_one = 1;
    std::vector<std::string> out;
    // The 3 is the parent occurrence, which becomes the target row: "occur 3 max 1".
    ASSERT_EQ(dm_gen_build_select(&record, &out, 3, 1, "C", "ord"), 0);
    // The alias and occur lines have to precede the execute, since they tell where the fetched row
    // goes.
    EXPECT_EQ(out, (std::vector<std::string>{"dbms declare C cursor for select ord.qty from orders ord",
                                             "dbms with cursor C alias qty", "dbms with cursor C occur 3 max 1",
                                             "dbms with cursor C execute"}));
    // The cursor of a one-row fetch is remembered outside the record and can be asked for after
    // the build.
    EXPECT_EQ(tm_gen_fetch_one_cursor(), "C");
}

TEST_F(SqlSelect, TheWhereGroupsComeInTheirOrder) {
    SqlInfoRecord record;
    record.select_list.push_back({"t.x", "x"});
    record.from_list.push_back({"t", "t", false, "", 0});
    // The join condition forms the first group; the two WHERE conditions share the second, in the
    // order they were added.
    ASSERT_EQ(gen_add_to_select_seq_join(&record, "a = ::l0"), 0);
    ASSERT_EQ(gen_add_to_select_where(&record, "t.y = ::w0", DM_GEN_APPEND), 0);
    ASSERT_EQ(gen_add_to_select_where(&record, "t.z like ::w1", DM_GEN_APPEND), 0);
    ASSERT_EQ(gen_add_to_select_srv_join(&record, ""), 0);  // ignored
    ASSERT_EQ(gen_add_to_select_pbind(&record, "l0", "x", 0, DM_GEN_RELATIVE_TO_PARENT, DM_GEN_APPEND), 0);
    ASSERT_EQ(gen_add_to_select_cbind(&record, "w0", "y", 0, DM_GEN_RELATIVE_TO_PARENT, DM_GEN_APPEND), 0);
    // An absolute bind keeps its own occurrence, z[2], whatever rows the build is given.
    ASSERT_EQ(gen_add_to_select_cbind(&record, "w1", "z", 2, DM_GEN_ABSOLUTE_OCCUR, DM_GEN_APPEND), 0);
    record.has_suffix = true;
    record.suffix = "for update";
    std::vector<std::string> out;
    // Parent occurrence 2 and child occurrence 4: with an offset of 0, the parent bind l0 becomes
    // x[2] and the child bind w0 becomes y[4].
    ASSERT_EQ(dm_gen_build_select(&record, &out, 2, 4, "C", "t"), 0);
    ASSERT_EQ(out.size(), 3U);
    EXPECT_EQ(out[0], "dbms declare C cursor for select t.x from t where ((a = ::l0)) and ((t.y = ::w0) and "
                      "(t.z like ::w1)) for update");
    // Parent binds come before child binds. Without fetch_one there is no occur line, so the
    // execute is the third statement.
    EXPECT_EQ(out[2], "dbms with cursor C execute using l0 = x[2], w0 = y[4], w1 = z[2]");
}

TEST_F(SqlSelect, ListBuildersTakeModesAndRefuseOthers) {
    SqlInfoRecord record;
    EXPECT_EQ(gen_add_to_select_list(&record, "b", "b", DM_GEN_APPEND), 0);
    EXPECT_EQ(gen_add_to_select_list(&record, "a", "a", DM_GEN_PREPEND), 0);
    // An unknown mode gives -2 and leaves the list as it was, so two entries remain.
    EXPECT_EQ(gen_add_to_select_list(&record, "c", "c", 4), -2);
    ASSERT_EQ(record.select_list.size(), 2U);
    EXPECT_EQ(record.select_list[0].name, "a");
    // Replacing drops the earlier entries, and the 70-character name is cut to 62.
    EXPECT_EQ(gen_add_to_select_list(&record, "z", std::string(70, 'n').c_str(), DM_GEN_REPLACE_ALL), 0);
    ASSERT_EQ(record.select_list.size(), 1U);
    EXPECT_EQ(record.select_list[0].name.size(), 62U);

    EXPECT_EQ(gen_add_to_select_where(&record, "x", DM_GEN_APPEND), 0);
    // Replacing with empty text empties the list instead of adding a blank condition.
    EXPECT_EQ(gen_add_to_select_where(&record, "", DM_GEN_REPLACE_ALL), 0);
    EXPECT_TRUE(record.where_list.empty());

    // A text that opens an outer join is taken as a finished clause and flagged, instead of being
    // treated as a table name.
    EXPECT_EQ(gen_add_to_select_from(&record, ":{OUTERJOIN a x left outer join b y on x.k = y.k}", "y", 2), 0);
    EXPECT_TRUE(record.from_list.back().has_clause);
    // A bind without a name is skipped and still reported as success.
    EXPECT_EQ(gen_add_to_select_pbind(&record, "", "v", 0, 0, DM_GEN_APPEND), 0);
    EXPECT_TRUE(record.parent_binds.empty());
    EXPECT_EQ(gen_add_to_select_pbind(&record, "l0", "v", 0, 0, DM_GEN_APPEND), 0);
    // Replacing clears parent and child binds together: adding a child bind this way also removes
    // l0.
    EXPECT_EQ(gen_add_to_select_cbind(&record, "w0", "v", 0, 0, DM_GEN_REPLACE_ALL), 0);
    EXPECT_TRUE(record.parent_binds.empty());
    EXPECT_EQ(record.child_binds.size(), 1U);

    // A missing record is answered with an error code.
    EXPECT_EQ(gen_add_to_select_list(nullptr, "x", "x", DM_GEN_APPEND), DM_TM_INTERNAL);
}

// ---- Editing functions --------------------------------------------------------------------------

TEST_F(SqlSelect, EditingFunctionsChangeTheStatementThatRuns) {
    // The hook function edits at TM_SEL_BUILD_PERFORM; the model builds and
    // performs after it, as the common model does.
    TmScriptModel hook{"hook"};
    open(OrderScreen{}, [] { set_view_tm("cust", DM_HOOK_FN, "hook"); });
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    set_tm("cust_id", DM_INWHERE, "N");
    // Gives the gathered record the ordering "1 asc", so that the replacement by "2 desc" below
    // can be seen.
    set_view_tm("cust", 146, "cust_id", 0);
    // The empty view name stands for the view being worked on. The last call uses an unknown mode,
    // and its condition "x" must not appear in the statement.
    hook.on(TM_SEL_BUILD_PERFORM, TmModelReply().with_effect([](const TmModelCall&) {
        EXPECT_EQ(dm_gen_change_select_where("", "cust.name like 'A%'", DM_GEN_APPEND), 0);
        EXPECT_EQ(dm_gen_change_select_order_by("", "name", DM_GEN_DESC_SORTED, DM_GEN_REPLACE_ALL), 0);
        EXPECT_EQ(dm_gen_change_select_suffix("", "for update"), 0);
        EXPECT_EQ(dm_gen_change_select_where("", "x", 4), -2);
    }), "cust");
    // The model only gathers here and pushes an event for the rest, which gives the hook its turn
    // between gathering and building.
    model.on(TM_SELECT, TmModelReply().with_rows(0).with_effect([](const TmModelCall&) {
        EXPECT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), 0);
        sm_tm_push_model_event(TM_SEL_BUILD_PERFORM);
    }), "cust");
    model.on(TM_SEL_BUILD_PERFORM, TmModelReply().with_effect([](const TmModelCall&) {
        // The build has to wait for this event; had it run with TM_SELECT, the hook's edits would
        // come too late for the text.
        EXPECT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, "C"), 0);
        dm_exec_sql(DM_GEN_PERFORM_SELECT, "C");
        dm_free_sql_info(DM_GEN_SELECT);
    }), "cust");
    DbmsRecorder dbms;
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_FALSE(dbms.lines().empty());
    // The appended condition is the only one because DM_INWHERE is N, and the suffix follows the
    // ORDER BY.
    EXPECT_EQ(dbms.lines()[0], "declare C cursor for select cust.cust_id, cust.name from customers cust where "
                               "((cust.name like 'A%')) order by 2 desc for update");
}

TEST_F(SqlSelect, EditingFunctionsAnswerTheirCodes) {
    open();
    make_current("cust");
    // No record yet: -1 after the internal-error message; the suffix fails silently.
    EXPECT_EQ(dm_gen_change_select_where("", "x", DM_GEN_APPEND), -1);
    // The two suffix functions report a missing record differently: this one with -1, the next
    // with DM_TM_INTERNAL.
    EXPECT_EQ(dm_gen_change_select_suffix("", "x"), -1);
    EXPECT_EQ(dm_gen_set_select_suffix("x"), DM_TM_INTERNAL);
    ASSERT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), 0);
    // The view owns the record; this pointer is good only until dm_free_sql_info below.
    SqlInfoRecord* record = tm_current_tv()->sql_info.get();
    ASSERT_NE(record, nullptr);

    struct Case {
        const char* what;
        // The calls work on the same record in table order, and the checks after the loop read
        // what they leave behind.
        std::function<int()> call;
        int result;
    } const cases[] = {
        {"select list", [] { return dm_gen_change_select_list("", "count(*)", nullptr, DM_GEN_APPEND); }, 0},
        {"select list without expression", [] { return dm_gen_change_select_list("", nullptr, "x", 2); }, -1},
        {"select list bad mode", [] { return dm_gen_change_select_list("", "x", "x", 0); }, -2},
        {"from without table", [] { return dm_gen_change_select_from("", nullptr, "x", 9); }, 0},
        {"from", [] { return dm_gen_change_select_from("", "extra", nullptr, DM_GEN_APPEND); }, 0},
        {"group by", [] { return dm_gen_change_select_group_by("", "cust.name", DM_GEN_APPEND); }, 0},
        {"having", [] { return dm_gen_change_select_having("", "count(*) > 2", DM_GEN_APPEND); }, 0},
        {"order by unsorted", [] { return dm_gen_change_select_order_by("", "name", DM_GEN_UNSORTED, 1); }, 0},
        {"order by bad mode", [] { return dm_gen_change_select_order_by("", "name", 1, 4); }, -2},
        {"using, child", [] { return dm_gen_change_execute_using("", "w9", "name", 0, 2, DM_GEN_APPEND); }, 0},
        {"using, parent", [] { return dm_gen_change_execute_using("", "l9", "cust_id", 1, 1, DM_GEN_APPEND); }, 0},
        {"using, bad relativity", [] { return dm_gen_change_execute_using("", "x", "y", 0, 3, 2); }, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.result);
    }
    // The last entry is still the one from the first case, so the two refused calls after it added
    // nothing.
    EXPECT_EQ(record->select_list.back().expression, "count(*)");
    // A null name is stored as an empty one.
    EXPECT_EQ(record->select_list.back().name, "");
    // Nothing was added for the null table. That call also had the unknown mode 9 and yet returned
    // 0, so the missing table is noticed before the mode is looked at.
    EXPECT_EQ(record->from_list.back().table, "extra");
    // Relativity 2 puts a bind in the child list and 1 in the parent list; 3 is refused.
    EXPECT_EQ(record->child_binds.back().name, "w9");
    EXPECT_EQ(record->parent_binds.back().occurrence, 1);
    EXPECT_EQ(dm_gen_set_select_suffix("for update"), 0);
    EXPECT_EQ(record->suffix, "for update");
    // A null suffix removes the one that was set.
    EXPECT_EQ(dm_gen_change_select_suffix("", nullptr), 0);
    EXPECT_FALSE(record->has_suffix);
    // A WHERE list replaced by nothing keeps the join groups only.
    EXPECT_EQ(dm_gen_change_select_where("", "", DM_GEN_REPLACE_ALL), 0);
    EXPECT_TRUE(record->where_list.empty());
    EXPECT_EQ(dm_free_sql_info(DM_GEN_SELECT), 0);
    // Freeing resets the view's pointer, so a later edit again finds no record.
    EXPECT_EQ(tm_current_tv()->sql_info, nullptr);
}

TEST_F(SqlSelect, ExecSqlRefusesOtherRequestsAndPerformWithoutBuildSendsNothing) {
    open();
    make_current("cust");
    DbmsRecorder dbms;
    // The request is checked first: a known code that this function does not handle is refused
    // just like an undefined one.
    EXPECT_EQ(dm_exec_sql(DM_GEN_DECLARE_DELETE, "C"), DM_TM_ERR_ARGS);
    EXPECT_EQ(dm_exec_sql(99, "C"), DM_TM_ERR_ARGS);
    EXPECT_EQ(dm_exec_sql(DM_GEN_PERFORM_SELECT, "C"), 0);
    EXPECT_TRUE(dbms.lines().empty());
    EXPECT_EQ(dm_gen_sql_info(DM_GEN_DECLARE_INSERT, "C"), 0);
    // With the view name blanked there is no view to build for, so even a valid request is
    // refused.
    tm_set_text(TM_TV_NAME, "");
    EXPECT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, "C"), DM_TM_ERR_ARGS);
}


// The link that brings a view into a statement must name its parent and the
// view as its child.
TEST_F(SqlSelect, ALinkWithoutItsParentOrChildIsRefused) {
    const struct {
        const char* what;
        // The link property to overwrite, with the text in the next member.
        int code;
        const char* text;
        int result;
        const char* message;
    } cases[] = {
        {"no child", DM_CHTABLE, "", DM_TM_ERR_NO_CHILD, "No child tableview specified in link l1"},
        {"another child", DM_CHTABLE, "cust", DM_TM_ERR_NO_CHILD,
         "No child tableview specified in link l1 matches table view ord"},
        {"no parent", DM_PTABLE, "", DM_TM_ERR_NO_PARENT, "No parent tableview specified in link l1"},
        {"a parent that does not exist", DM_PTABLE, "nosuch", DM_TM_ERR_NO_PARENT,
         "No parent tableview nosuch exists as specified in link l1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tm_reset_all();
        screens.pop();
        open();
        // The link is consulted because ord is its child; the view cust at the top would not bring
        // it in.
        make_current("ord");
        // Without a link on the view, the expected errors could not come from it.
        ASSERT_NE(tm_current_tv()->link, nullptr);
        // The screen is opened with a good link and only then damaged, so the refusal comes from
        // gathering the SELECT and not from opening.
        ASSERT_GE(tm_prop_set_name("l1", c.code, 0, c.text, 2), 0);
        // Drops messages shown while the case was prepared, so the check sees only those of the
        // call under test.
        clear_shown();
        EXPECT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), c.result);
        EXPECT_TRUE(shown_starts_with(c.message)) << (shown().empty() ? "nothing shown" : shown().back());
    }
}

// A global, because the installed procedure receives only its text argument; the test can change
// the answer without installing it again.
int g_exit_answer = 0;
int statement_exit_answer(const char*) { return g_exit_answer; }

// A statement-event procedure that answers non-zero during the call makes
// that answer the result.
TEST_F(SqlSelect, AStatementEventProceduresAnswerIsTheResult) {
    // The cast goes through void (*)(), the usual generic function type, to convert between unlike
    // signatures without a compiler warning.
    InstalledFunction exit_fn{"tm_exitfn",
                              reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(statement_exit_answer)), 0, 0,
                              0, 0};
    // sm_install takes the count by address, so it needs a variable.
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, &exit_fn, &count);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    open();
    make_current("cust");
    ASSERT_EQ(dm_gen_sql_info(DM_GEN_SELECT, "C"), 0);
    ASSERT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, "C"), 0);
    // Set after the build, so the answer of 77 is met by the statements that the perform sends.
    ASSERT_EQ(dm_dbms("ONEXIT CALL tm_exitfn"), 0);
    g_exit_answer = 77;
    EXPECT_EQ(dm_exec_sql(DM_GEN_PERFORM_SELECT, "C"), 77);
    g_exit_answer = 0;
    // Built again so that the second perform has statements to send; without any it would return 0
    // in any case and prove nothing.
    ASSERT_EQ(dm_exec_sql(DM_GEN_BUILD_SELECT, "C"), 0);
    EXPECT_EQ(dm_exec_sql(DM_GEN_PERFORM_SELECT, "C"), 0);
    int none = 0;
    // A null list with a count of zero takes the procedure out again, so later tests do not call
    // it.
    sm_install(IK_CONTROL_FUNCS, nullptr, &none);
}
}  // namespace
}  // namespace tm_test
