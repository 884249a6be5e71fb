// Walk lists and walks over the table-view tree: delete, update and insert
// orders, the nesting limit, scopes, and the current view that every walk
// leaves as it found it.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sm_field.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

class TmWalks : public TmTest {
protected:
    TmScriptModel model{"tmtest", true};
};

// Views v0 .. v(n-1), each the child of the one before through a link whose
// order properties are given (empty: absent) and whose type is given.
ScreenBuilder chain_screen(int n, const std::string& order_value = "", const std::vector<std::string>& types = {}) {
    ScreenBuilder b("chain");
    b.screen_tm(DM_TRAN_MODEL, "tmtest");
    for (int i = 1; i < n; ++i) {
        b.link("l" + std::to_string(i), 1, i)
            .tm(DM_PTABLE, "v" + std::to_string(i - 1))
            .tm(DM_CHTABLE, "v" + std::to_string(i))
            .tm(DM_LTYPE, types.size() >= static_cast<size_t>(i) ? types[static_cast<size_t>(i - 1)] : "seq");
        if (!order_value.empty())
            b.tm(DM_DELPFIRST, order_value).tm(DM_UPDPFIRST, order_value).tm(DM_INSPFIRST, order_value);
    }
    for (int i = 0; i < n; ++i) {
        b.field("f" + std::to_string(i), 2, i, 1);
        b.table_view("v" + std::to_string(i), {b.element_count()});
    }
    return b;
}

TEST_F(TmWalks, DeleteUpdateAndInsertOrdersFollowTheLinks) {
    struct Case {
        const char* value;
        Lines order;
    };
    const Case cases[] = {
        {"N", {"v2", "v1", "v0"}},
        {"y", {"v0", "v1", "v2"}},
        {"Y", {"v0", "v1", "v2"}},
        {"", {"v0", "v1", "v2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("order property \"") + c.value + "\"");
        push(chain_screen(3, c.value));
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        for (const char* command : {"WALK_DELETE", "WALK_UPDATE", "WALK_INSERT"}) {
            SCOPED_TRACE(command);
            model.clear();
            ASSERT_EQ(sm_tm_command(command), 0);
            Lines views;
            for (const auto& call : model.calls()) views.push_back(call.view);
            EXPECT_EQ(views, c.order);
            EXPECT_EQ(model.calls().front().event, sm_tm_event((std::string("TM_") + command).c_str()));
        }
        tm_reset_all();
        screens.pop();
    }
}

TEST_F(TmWalks, AChildListedBeforeItsParentBringsItsSubtree) {
    // v0 -> v1 (delete_order N) -> v2 (absent): v1 and v2 go before v0, v2 after v1.
    ScreenBuilder b = chain_screen(3);
    push(b);
    ASSERT_EQ(tm_prop_set_name("l1", DM_DELPFIRST, 0, "N", 2), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    model.clear();
    ASSERT_EQ(sm_tm_command("WALK_DELETE"), 0);
    EXPECT_EQ(model.trace(), (Lines{"TM_WALK_DELETE v1", "TM_WALK_DELETE v2", "TM_WALK_DELETE v0"}));
}

TEST_F(TmWalks, NestingDeeperThanEightyLevelsFails) {
    push(chain_screen(81));
    EXPECT_EQ(sm_tm_command("START t1"), 0);
    EXPECT_EQ(model.calls().size(), 81u);
    tm_reset_all();
    screens.pop();

    push(chain_screen(82));
    clear_shown();
    EXPECT_EQ(sm_tm_command("START t1"), -1);
    EXPECT_TRUE(model.calls().size() <= 81u);
    EXPECT_EQ(shown(), (Lines{msg(DM_MAX_DEPTH)}));
    // The walk left the current view, its occurrence, link and the scope as they were.
    TmTransaction* t = tm_current();
    ASSERT_NE(t, nullptr);
    TmTableView* view = get_tv("v0");
    t->current_tv = view;
    view->occ = 7;
    t->scope = TM_SV_ONLY;
    EXPECT_NE(do_request(TM_WALK_SELECT, TM_WALK_TREE), 0);
    EXPECT_EQ(t->current_tv, view);
    EXPECT_EQ(view->occ, 7);
    EXPECT_EQ(t->scope, TM_SV_ONLY);
}

TEST_F(TmWalks, ScopesLimitTheWalk) {
    // v0 -srv-> v1 -seq-> v2 -srv-> v3
    push(chain_screen(4, "", {"srv", "seq", "srv"}));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    struct Case {
        const char* command;
        Lines views;
    };
    const Case cases[] = {
        {"WALK_SELECT", {"v0", "v1", "v2", "v3"}},
        {"WALK_SELECT v0 TV_ONLY", {"v0"}},
        {"WALK_SELECT v0 SV_ONLY", {"v0", "v1"}},
        {"WALK_SELECT v2 SV_ONLY", {"v2", "v3"}},
        {"WALK_SELECT v0 TV_AND_BELOW", {"v0", "v1", "v2", "v3"}},
        {"WALK_SELECT v0 BELOW_TV", {"v2", "v3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        model.clear();
        ASSERT_EQ(sm_tm_command(c.command), 0);
        Lines views;
        for (const auto& call : model.calls()) views.push_back(call.view);
        EXPECT_EQ(views, c.views);
    }
}

TEST_F(TmWalks, AWalkRestoresTheCurrentViewOccurrenceLinkAndScope) {
    push(order_screen());
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    TmTransaction* t = tm_current();
    TmTableView* ord = tm_tv_lookup("ord");
    ASSERT_NE(ord, nullptr);
    t->current_tv = ord;
    sm_tm_set_cur_link(tm_link_find("l1"));
    ord->occ = 4;
    t->scope = TM_FETCH_SPECIAL;
    model.on(TM_WALK_SELECT, TmModelReply().with_effect([](const ost_test::TmModelCall&) { sm_tm_iset(TM_OCC, 9); }));
    EXPECT_EQ(do_request(TM_WALK_SELECT, TM_WALK_TREE), 0);
    EXPECT_EQ(t->current_tv, ord);
    EXPECT_EQ(ord->occ, 4);
    EXPECT_EQ(ord->link, tm_link_find("l1"));
    EXPECT_EQ(sm_tm_inquire(TM_LINK), 1);  // a sequential link
    EXPECT_EQ(t->scope, TM_FETCH_SPECIAL);
}

TEST_F(TmWalks, TheFirstSelectJoinsTheArraysOfEachServerView) {
    push(order_screen());
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_i_putfield("order_id", 1, "501"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 1, "7"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 2, "8"), 0);
    // Inserting in one array of the joined group inserts in the other.
    ASSERT_GE(sm_i_ioccur("order_id", 1, 1), 0);
    char text[64];
    const std::pair<const char*, int> places[] = {{"order_id", 1}, {"order_id", 2}, {"qty", 1}, {"qty", 2}, {"qty", 3}};
    const char* want[] = {"", "501", "", "7", "8"};
    for (size_t i = 0; i < std::size(places); ++i) {
        sm_i_getfield(text, places[i].first, places[i].second);
        EXPECT_STREQ(text, want[i]) << places[i].first << "[" << places[i].second << "]";
    }
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
}

TEST_F(TmWalks, AServerViewThatCannotBeJoinedSaysWhy) {
    OrderScreen with_wrap;
    with_wrap.ord_wrap_field = true;
    push(order_screen(with_wrap));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    clear_shown();
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_SYNCH_SV) + ": ord"}));

    // Without synchronisation nothing is joined and nothing is said.
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    EXPECT_EQ(sm_tm_synchronization(0), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    clear_shown();
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_TRUE(shown().empty());
}

// A server view that cannot be joined is reported only when its view is
// updatable or the field that failed is used for more than selecting: a
// select-only view just stays unjoined.
TEST_F(TmWalks, ASelectOnlyViewThatCannotBeJoinedSaysNothing) {
    struct Case {
        const char* updatable;
        Lines shown;
    };
    const Case cases[] = {
        {"N", {}},
        {"Y", {msg(DM_TM_SYNCH_SV) + ": v"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updatable);
        ScreenBuilder b("wrapped");
        b.screen_tm(DM_TRAN_MODEL, "tmtest");
        b.field("f", 1, 1, 5).array(3).tm(DM_COLUMN, "f").tm(DM_INSELECT, "Y");
        b.field("note", 5, 1, 20).array(3).wordwrap().tm(DM_COLUMN, "note").tm(DM_INSELECT, "Y");
        b.table_view("v", {1, 4}).tm(DM_TBLNAME, "t").tm(DM_PKEY, "f").tm(DM_UPDATABLE, c.updatable);
        push(b);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        clear_shown();
        EXPECT_EQ(sm_tm_command("SELECT"), 0);
        EXPECT_EQ(shown(), c.shown);
        tm_reset_all();
        tm_command_reset();
        screens.pop();
    }
}

// A field whose synchronization is "N" stays out of its server view's group:
// inserting an occurrence in a joined array leaves it where it is.
TEST_F(TmWalks, AFieldThatNeverSynchronisesStaysOutOfTheGroup) {
    push(order_screen());
    ASSERT_EQ(tm_prop_set_name("qty", DM_SYNC, 0, "N", 2), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_i_putfield("order_id", 1, "501"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 1, "7"), 0);
    ASSERT_GE(sm_i_ioccur("order_id", 1, 1), 0);
    char text[64];
    sm_i_getfield(text, "order_id", 2);
    EXPECT_STREQ(text, "501");
    sm_i_getfield(text, "qty", 1);
    EXPECT_STREQ(text, "7");
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
}

}  // namespace
}  // namespace tm_test
