// Splitter and pane properties through the property interface: counts and
// their range, growing a splitter, members and pane positions, widget types,
// frameset links, size attributes, names and read-only properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "props/corevocab.h"
#include "props/propapi.h"
#include "screens/itemref.h"
#include "screens/splitter.h"
#include "sm_prop.h"
#include "sm_screen.h"

namespace {

using core_test::prop;

class SplitterProps : public core_test::CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        ost_test::ScreenBuilder b("frames", 24, 80);
        b.splitter(2, 2).attr(SPL_ATTR_NAME, "top");
        b.pane(0, 0).attr(SPL_ATTR_NAME, "p1").content("left");
        b.pane(0, 1).attr(SPL_ATTR_NAME, "p2");
        b.pane(1, 0).attr(SPL_ATTR_NAME, "p3");
        b.pane(1, 1).attr(SPL_ATTR_NAME, "p4");
        b.splitter(2, 1).attr(SPL_ATTR_NAME, "tall");
        frames_ = use(b);
        top_ = id("top");
        ASSERT_GT(top_, 0);
    }
    ObjectId id(const char* name) { return sm_prop_id_widget(PR_CURSCREEN, name); }
    std::string str(ObjectId object, int index, const char* name) {
        const char* t = sm_prop_get_m_str(object, prop(name), index);
        return t != nullptr ? t : "<error>";
    }
    std::string name_of(ObjectId object) { return str(object, 0, "name"); }

    ScreenRecord* frames_ = nullptr;
    ObjectId top_ = 0;
};

TEST_F(SplitterProps, CountsAndTheirRange) {
    EXPECT_EQ(sm_prop_get_int(top_, prop("splitter_rows")), 2);
    EXPECT_EQ(sm_prop_get_int(top_, prop("splitter_cols")), 2);
    const ObjectId tall = id("tall");
    // The counts change only for callers that ask for user messages.
    EXPECT_EQ(sm_prop_set_int(top_, prop("splitter_cols"), 3), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(top_, prop("splitter_rows"), 3), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_get_int(top_, prop("splitter_cols")), 2);
    // A splitter has at least two panes. The range error is shown to the
    // user and answered with the code that calls for no further message.
    core_test::ShownMessages shown;
    EXPECT_EQ(pr_set_int(PR_F_SHOW_RANGE, tall, 0, prop("splitter_rows"), 0, 1), PR_E_RANGE_ERR);
    EXPECT_EQ(pr_set_int(PR_F_SHOW_RANGE, top_, 0, prop("splitter_rows"), 0, 17), PR_E_RANGE_ERR);
    EXPECT_EQ(shown.numbers(), (std::vector<int>{pr_error_msg(PR_E_RANGE), pr_error_msg(PR_E_RANGE)}));
    EXPECT_EQ(sm_prop_get_int(tall, prop("splitter_rows")), 2);
}

TEST_F(SplitterProps, WithoutTheFramesetHookSplittersAndPanesHaveNoProperties) {
    const ObjectId pane = id("p1");
    ASSERT_GT(pane, 0);
    const PrFramesetHook saved = pr_frameset_hook_set(nullptr);
    struct Case {
        ObjectId object;
        const char* name;
    };
    const Case cases[] = {
        {top_, "splitter_rows"}, {top_, "member"},     {top_, "name"},       {pane, "pane_index"},
        {pane, "pane_screen"},   {pane, "splitter"},   {pane, "widget_type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sm_prop_get_int(c.object, prop(c.name)), PR_E_PROP);
    }
    EXPECT_EQ(pr_set_int(PR_F_SHOW_RANGE, top_, 0, prop("splitter_cols"), 0, 3), PR_E_PROP);
    pr_frameset_hook_set(saved);
    EXPECT_EQ(sm_prop_get_int(top_, prop("splitter_rows")), 2);
}

TEST_F(SplitterProps, GrowingKeepsThePanesAndNamesTheNewOnes) {
    ASSERT_EQ(pr_set_int(PR_F_SHOW_RANGE, top_, 0, prop("splitter_cols"), 0, 3), 0);
    EXPECT_EQ(sm_prop_get_int(top_, prop("splitter_cols")), 3);
    // Old panes keep their names and content; the two new ones take the next free numbers.
    std::vector<std::string> names;
    for (int item = 1; item <= 6; ++item) names.push_back(name_of(sm_prop_get_m_int(top_, prop("member"), item)));
    EXPECT_EQ(names, (std::vector<std::string>{"p1", "p2", "pane1", "p3", "p4", "pane2"}));
    EXPECT_EQ(str(id("p1"), 0, "pane_screen"), "left");
    // The pane at row 2, column 1 is member 4.
    const ObjectId fourth = sm_prop_get_m_int(top_, prop("member"), 4);
    EXPECT_EQ(name_of(fourth), "p3");
    EXPECT_EQ(sm_prop_get_int(fourth, prop("pane_index")), 4);
    EXPECT_EQ(sm_prop_get_int(fourth, prop("pane_row")), 2);
    EXPECT_EQ(sm_prop_get_int(fourth, prop("pane_col")), 1);
    EXPECT_EQ(sm_prop_get_int(id("p4"), prop("pane_index")), 5);
    EXPECT_EQ(sm_prop_get_m_int(top_, prop("member"), 7), PR_E_PROP_ITEM);
}

TEST_F(SplitterProps, TypesLinksAndReadOnly) {
    const ObjectId p2 = id("p2");
    EXPECT_EQ(sm_prop_get_int(top_, prop("widget_type")), 110);
    EXPECT_EQ(sm_prop_get_int(p2, prop("widget_type")), 111);
    EXPECT_EQ(sm_prop_get_int(p2, prop("splitter")), top_);
    EXPECT_EQ(sm_prop_get_int(p2, prop("frameset")), sm_prop_id_screen("frames", 0));
    EXPECT_EQ(sm_prop_get_int(top_, prop("id")), top_);
    // A screen shown in no pane.
    EXPECT_EQ(sm_prop_get_int(sm_prop_id_screen("frames", 0), prop("frameset")), PR_E_PROP);
    // A pane that holds nothing has no member.
    EXPECT_EQ(sm_prop_get_int(p2, prop("member")), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_set_int(p2, prop("pane_row"), 2), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(top_, prop("widget_type"), 3), PR_E_NO_SET);
}

TEST_F(SplitterProps, SizesAndNames) {
    EXPECT_EQ(str(top_, 1, "splitter_row_height"), "");
    EXPECT_EQ(sm_prop_set_m_str(top_, prop("splitter_row_height"), 2, "12.50"), 0);
    EXPECT_EQ(str(top_, 2, "splitter_row_height"), "12.50");
    EXPECT_EQ(sm_prop_set_m_str(top_, prop("splitter_row_height"), 3, "4"), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_set_m_str(top_, prop("splitter_col_width"), 1, "30"), 0);
    EXPECT_EQ(str(top_, 1, "splitter_col_width"), "30");
    // Names are unique on the screen.
    EXPECT_LT(sm_prop_set_str(id("p2"), prop("name"), "p1"), 0);
    EXPECT_EQ(sm_prop_set_str(id("p2"), prop("name"), "side"), 0);
    EXPECT_GT(id("side"), 0);
}

}  // namespace

namespace {

// Splitters and panes go only with their frameset: deleting one through its
// id is refused and both stay.
TEST_F(SplitterProps, ASplitterAndAPaneAreNotDeletedThroughTheirIds) {
    const ObjectId tall = id("tall");
    const ObjectId pane = id("p1");
    ASSERT_GT(tall, 0);
    ASSERT_GT(pane, 0);
    EXPECT_EQ(sm_obj_delete_id(tall), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_delete_id(pane), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_delete_id(top_), PR_E_OBJ_TYPE);
    EXPECT_EQ(id("tall"), tall);
    EXPECT_EQ(id("p1"), pane);
    EXPECT_NE(splitter_first(frames_), nullptr);
}

}  // namespace

namespace {

// A screen that holds splitters is a frameset; another screen is a plain one.
TEST_F(SplitterProps, AScreenWithSplittersIsAFrameset) {
    EXPECT_EQ(sm_prop_get_int(sm_prop_id_screen("frames", 0), prop("screen_type")), 109);
    use(ost_test::ScreenBuilder("plain", 10, 40).field("f", 2, 2, 5));
    EXPECT_EQ(sm_prop_get_int(sm_prop_id_screen("plain", 0), prop("screen_type")), 100);
    EXPECT_EQ(sm_prop_set_int(sm_prop_id_screen("plain", 0), prop("screen_type"), 109), PR_E_NO_SET);
}

}  // namespace
