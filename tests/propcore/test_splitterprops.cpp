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
#include "screens/memform.h"
#include "screens/splitter.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_display.h"
#include "sm_window.h"

namespace {

using core_test::prop;

// Fixture for the tests on a frameset that is built but not opened through the screen manager.
// Splitter "top" has 2 x 2 panes, p1 to p4 row by row, and "tall" has 2 x 1 panes without names.
// Tests look objects up by name with id() and read texts with str().
class SplitterProps : public core_test::CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        ost_test::ScreenBuilder b("frames", 24, 80);
        // The builder counts pane rows and columns from 0, the properties count them from 1:
        // pane(1, 0) is p3, which answers 2 for pane_row and 1 for pane_col.
        b.splitter(2, 2).attr(SPL_ATTR_NAME, "top");
        b.pane(0, 0).attr(SPL_ATTR_NAME, "p1").content("left");
        b.pane(0, 1).attr(SPL_ATTR_NAME, "p2");
        b.pane(1, 0).attr(SPL_ATTR_NAME, "p3");
        b.pane(1, 1).attr(SPL_ATTR_NAME, "p4");
        b.splitter(2, 1).attr(SPL_ATTR_NAME, "tall");
        frames_ = use(b);
        top_ = id("top");
        // A failed lookup gives no positive id. The fatal check in SetUp keeps the test body from
        // running with an unusable top_.
        ASSERT_GT(top_, 0);
    }
    // The name is looked up on the current screen, so the helper finds the splitters and panes of
    // "frames" while that screen is current.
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
    // Checks both ways of setting a count: the plain call is refused whatever the value, and the
    // call with PR_F_SHOW_RANGE is judged by the range.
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
    // "tall" has one column, so one row would leave 1 x 1 = 1 pane, fewer than the two required.
    // The last argument is the new count.
    EXPECT_EQ(pr_set_int(PR_F_SHOW_RANGE, tall, 0, prop("splitter_rows"), 0, 1), PR_E_RANGE_ERR);
    EXPECT_EQ(pr_set_int(PR_F_SHOW_RANGE, top_, 0, prop("splitter_rows"), 0, 17), PR_E_RANGE_ERR);
    // The message shown is that of PR_E_RANGE, although the caller receives PR_E_RANGE_ERR. Two
    // refused sets must give exactly two messages, in order.
    EXPECT_EQ(shown.numbers(), (std::vector<int>{pr_error_msg(PR_E_RANGE), pr_error_msg(PR_E_RANGE)}));
    // A refused count leaves the splitter as it was.
    EXPECT_EQ(sm_prop_get_int(tall, prop("splitter_rows")), 2);
}

TEST_F(SplitterProps, WithoutTheFramesetHookSplittersAndPanesHaveNoProperties) {
    // Both ids are taken while the hook is still in place; the test then asks for the properties
    // of objects known to exist.
    const ObjectId pane = id("p1");
    ASSERT_GT(pane, 0);
    // The setter returns the previous hook, which has to be put back by hand below. The checks in
    // between are EXPECTs, which go on after a failure; an ASSERT would return early and leave the
    // hook null for later tests.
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
        // Even "name" and "member", which answer normally with the hook in place, give PR_E_PROP
        // here.
        EXPECT_EQ(sm_prop_get_int(c.object, prop(c.name)), PR_E_PROP);
    }
    // The flag that opens the counts for setting does not help either: the missing hook is
    // reported before a range or read-only answer.
    EXPECT_EQ(pr_set_int(PR_F_SHOW_RANGE, top_, 0, prop("splitter_cols"), 0, 3), PR_E_PROP);
    pr_frameset_hook_set(saved);
    // With the hook back the count reads as before, so the refused set changed nothing.
    EXPECT_EQ(sm_prop_get_int(top_, prop("splitter_rows")), 2);
}

TEST_F(SplitterProps, GrowingKeepsThePanesAndNamesTheNewOnes) {
    // Grows "top" from 2 x 2 to 2 x 3. This is fatal on failure because the steps below rely on
    // six members.
    ASSERT_EQ(pr_set_int(PR_F_SHOW_RANGE, top_, 0, prop("splitter_cols"), 0, 3), 0);
    EXPECT_EQ(sm_prop_get_int(top_, prop("splitter_cols")), 3);
    // Old panes keep their names and content; the two new ones take the next free numbers.
    std::vector<std::string> names;
    // Members count from 1, row by row: member = (row - 1) * columns + column. With three columns,
    // items 1 to 3 are the first row and 4 to 6 the second.
    for (int item = 1; item <= 6; ++item) names.push_back(name_of(sm_prop_get_m_int(top_, prop("member"), item)));
    // The new column is added on the right, so each row ends in a new pane: pane1 is member 3 and
    // pane2 is member 6.
    EXPECT_EQ(names, (std::vector<std::string>{"p1", "p2", "pane1", "p3", "p4", "pane2"}));
    EXPECT_EQ(str(id("p1"), 0, "pane_screen"), "left");
    // The pane at row 2, column 1 is member 4.
    const ObjectId fourth = sm_prop_get_m_int(top_, prop("member"), 4);
    EXPECT_EQ(name_of(fourth), "p3");
    // The index follows the new width: (2 - 1) * 3 + 1 = 4, where the same pane had been number 3
    // with two columns.
    EXPECT_EQ(sm_prop_get_int(fourth, prop("pane_index")), 4);
    EXPECT_EQ(sm_prop_get_int(fourth, prop("pane_row")), 2);
    EXPECT_EQ(sm_prop_get_int(fourth, prop("pane_col")), 1);
    // p4 at row 2, column 2 moves from index 4 to (2 - 1) * 3 + 2 = 5. An index kept from before a
    // growth therefore names another pane.
    EXPECT_EQ(sm_prop_get_int(id("p4"), prop("pane_index")), 5);
    // 2 x 3 panes end at item 6, and one past the end is an item error, not a property error.
    EXPECT_EQ(sm_prop_get_m_int(top_, prop("member"), 7), PR_E_PROP_ITEM);
}

TEST_F(SplitterProps, TypesLinksAndReadOnly) {
    const ObjectId p2 = id("p2");
    // A splitter and a pane have widget types of their own, 110 and 111.
    EXPECT_EQ(sm_prop_get_int(top_, prop("widget_type")), 110);
    EXPECT_EQ(sm_prop_get_int(p2, prop("widget_type")), 111);
    // The links lead upward from the pane: "splitter" gives the splitter it belongs to, "frameset"
    // the id of the screen that holds both.
    EXPECT_EQ(sm_prop_get_int(p2, prop("splitter")), top_);
    EXPECT_EQ(sm_prop_get_int(p2, prop("frameset")), sm_prop_id_screen("frames", 0));
    EXPECT_EQ(sm_prop_get_int(top_, prop("id")), top_);
    // A screen shown in no pane.
    EXPECT_EQ(sm_prop_get_int(sm_prop_id_screen("frames", 0), prop("frameset")), PR_E_PROP);
    // A pane that holds nothing has no member.
    EXPECT_EQ(sm_prop_get_int(p2, prop("member")), PR_E_PROP_ITEM);
    // The value 2 is a row that exists in "top", so the refusal is about the property and not
    // about its range.
    EXPECT_EQ(sm_prop_set_int(p2, prop("pane_row"), 2), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(top_, prop("widget_type"), 3), PR_E_NO_SET);
}

TEST_F(SplitterProps, SizesAndNames) {
    // A size that was not set reads as an empty text and not as an error, so str() gives "" and
    // not "<error>".
    EXPECT_EQ(str(top_, 1, "splitter_row_height"), "");
    // The item is the row number, counted from 1. Sizes are texts, and "12.50" must come back with
    // its trailing zero.
    EXPECT_EQ(sm_prop_set_m_str(top_, prop("splitter_row_height"), 2, "12.50"), 0);
    EXPECT_EQ(str(top_, 2, "splitter_row_height"), "12.50");
    // "top" has two rows, so item 3 has no row to belong to.
    EXPECT_EQ(sm_prop_set_m_str(top_, prop("splitter_row_height"), 3, "4"), PR_E_PROP_ITEM);
    // For widths the item is the column number instead.
    EXPECT_EQ(sm_prop_set_m_str(top_, prop("splitter_col_width"), 1, "30"), 0);
    EXPECT_EQ(str(top_, 1, "splitter_col_width"), "30");
    // Names are unique on the screen.
    EXPECT_LT(sm_prop_set_str(id("p2"), prop("name"), "p1"), 0);
    EXPECT_EQ(sm_prop_set_str(id("p2"), prop("name"), "side"), 0);
    // The lookup by name has to follow the rename at once.
    EXPECT_GT(id("side"), 0);
}

}  // namespace

namespace {

// Splitters and panes go only with their frameset: deleting one through its
// id is refused and both stay.
TEST_F(SplitterProps, ASplitterAndAPaneAreNotDeletedThroughTheirIds) {
    // The ids are kept from before the deletions so that the lookups afterwards can be compared
    // with them.
    const ObjectId tall = id("tall");
    const ObjectId pane = id("p1");
    ASSERT_GT(tall, 0);
    ASSERT_GT(pane, 0);
    // The refusal covers a splitter, a pane and the splitter that holds this pane alike, and its
    // code says that the kind of object is wrong.
    EXPECT_EQ(sm_obj_delete_id(tall), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_delete_id(pane), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_delete_id(top_), PR_E_OBJ_TYPE);
    // Getting the same id back shows that the object stayed, and was not removed and made anew
    // under its name.
    EXPECT_EQ(id("tall"), tall);
    EXPECT_EQ(id("p1"), pane);
    // Also looks at the screen record itself, so that the result does not rest on the id lookup
    // alone.
    EXPECT_NE(splitter_first(frames_), nullptr);
}

}  // namespace

namespace {

// A screen that holds splitters is a frameset; another screen is a plain one.
TEST_F(SplitterProps, AScreenWithSplittersIsAFrameset) {
    // The type follows from the content of the screen: 109 with splitters, 100 without.
    EXPECT_EQ(sm_prop_get_int(sm_prop_id_screen("frames", 0), prop("screen_type")), 109);
    use(ost_test::ScreenBuilder("plain", 10, 40).field("f", 2, 2, 5));
    EXPECT_EQ(sm_prop_get_int(sm_prop_id_screen("plain", 0), prop("screen_type")), 100);
    // The type cannot be set from outside, so a plain screen does not become a frameset by writing
    // 109.
    EXPECT_EQ(sm_prop_set_int(sm_prop_id_screen("plain", 0), prop("screen_type"), 109), PR_E_NO_SET);
}

}  // namespace

namespace {

// A frameset opened as the screen manager opens it: "sframes" holds splitter
// "top" of 1 x 3 panes a, b, c; a shows screen "sleft", b holds the nested
// splitter "inner" of 2 x 1 panes d, e, and e shows screen "sright"; c is
// empty.
class OpenFrameset : public core_test::CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        // Installed before sm_r_window below, which has to open the pane screens together with the
        // frameset.
        splitter_screen_install();
        // The images are static and built in the first SetUp; later tests register the same bytes
        // again. The vector does not grow after that, so the data pointers given to memform_add
        // stay valid through every test.
        static std::vector<std::vector<uint8_t>> images;
        if (images.empty()) {
            for (const char* name : {"sleft", "sright", "sthird"})
                images.push_back(ost_test::ScreenBuilder(name, 5, 20).field("f", 1, 1, 5).bytes());
            ost_test::ScreenBuilder b("sframes", 20, 60);
            b.splitter(1, 3).attr(SPL_ATTR_NAME, "top");
            b.pane(0, 0).attr(SPL_ATTR_NAME, "a").content("sleft");
            // The second argument marks the content as the name of a splitter; without it, as for
            // pane a, the content names a screen.
            b.pane(0, 1).attr(SPL_ATTR_NAME, "b").content("inner", true);
            b.pane(0, 2).attr(SPL_ATTR_NAME, "c");
            b.splitter(2, 1).attr(SPL_ATTR_NAME, "inner");
            // Panes go to the splitter added last, so this pane(0, 0) is d of "inner" and not a of
            // "top".
            b.pane(0, 0).attr(SPL_ATTR_NAME, "d");
            b.pane(1, 0).attr(SPL_ATTR_NAME, "e").content("sright");
            images.push_back(b.bytes());
        }
        // The names must stand in the order in which the images were pushed, with the frameset
        // last, because the loop pairs them by index.
        const char* names[] = {"sleft", "sright", "sthird", "sframes"};
        for (size_t k = 0; k < images.size(); ++k)
            ASSERT_EQ(memform_add(names[k], images[k].data(), static_cast<long>(images[k].size())), 0);
        ASSERT_EQ(sm_r_window("sframes", 0, 0), 0);
        frames_ = sm_prop_id_screen("sframes", 0);
        ASSERT_GT(frames_, 0);
    }
    void TearDown() override {
        // Clears the flag first, in case a test stopped while it was set, so that the windows
        // close outside a form operation.
        sm_iset(I_INXFORM, 0);
        // Closes windows until the frameset is gone. The test of the return value ends the loop
        // when a close fails, which would otherwise go round forever.
        while (sm_prop_id_screen("sframes", 0) > 0 && sm_close_window() == 0) {
        }
        // The images are taken out only after the closing loop, while no test needs them any more.
        memform_clear();
        CoreScreen::TearDown();
    }
    // Looks the name up on the frameset by its id, not on the current screen, which may be one of
    // the pane screens.
    ObjectId id(const char* name) { return sm_prop_id_widget(frames_, name); }
    std::string str(ObjectId object, const char* name, int item = 0) {
        const char* t = sm_prop_get_m_str(object, prop(name), item);
        return t != nullptr ? t : "<error>";
    }
    ObjectId frames_ = 0;
};

// Every link between splitters, panes and the screens they show, read both
// ways.
TEST_F(OpenFrameset, TheLinksReadFromEverySide) {
    const ObjectId left = sm_prop_id_screen("sleft", 0);
    const ObjectId right = sm_prop_id_screen("sright", 0);
    // Without these checks a failed lookup could equal the error code of a failed property get,
    // and a row below would pass for the wrong reason.
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    struct Row {
        const char* what;
        ObjectId object;
        const char* property;
        int item;
        ObjectId want;
    };
    const Row rows[] = {
        {"the nested splitter's counts", id("inner"), "splitter_rows", 0, 2},
        {"", id("inner"), "splitter_cols", 0, 1},
        {"member of a pane showing a screen", id("a"), "member", 0, left},
        {"member of a pane holding a splitter", id("b"), "member", 0, id("inner")},
        {"the third member of the frameset", id("top"), "member", 3, id("c")},
        {"member item 4 of three panes", id("top"), "member", 4, PR_E_PROP_ITEM},
        {"member item 0", id("top"), "member", 0, PR_E_PROP_ITEM},
        {"splitter of a nested splitter", id("inner"), "splitter", 0, id("top")},
        {"splitter of the frameset", id("top"), "splitter", 0, PR_E_PROP},
        {"splitter of a pane", id("e"), "splitter", 0, id("inner")},
        {"splitter of a pane screen", left, "splitter", 0, id("top")},
        {"splitter of a nested pane screen", right, "splitter", 0, id("inner")},
        {"pane of a nested splitter", id("inner"), "pane", 0, id("b")},
        {"pane of the frameset", id("top"), "pane", 0, PR_E_PROP},
        {"pane of a pane screen", right, "pane", 0, id("e")},
        {"pane of the frameset screen", frames_, "pane", 0, PR_E_PROP},
        {"frameset of a nested splitter", id("inner"), "frameset", 0, frames_},
        {"frameset of a nested pane", id("e"), "frameset", 0, frames_},
        {"frameset of a nested pane screen", right, "frameset", 0, frames_},
        {"frameset of a pane screen", left, "frameset", 0, frames_},
        {"row of a nested pane", id("e"), "pane_row", 0, 2},
        {"column of a nested pane", id("e"), "pane_col", 0, 1},
        {"index of a nested pane", id("e"), "pane_index", 0, 2},
        {"index of the third pane", id("c"), "pane_index", 0, 3},
        {"column of the third pane", id("c"), "pane_col", 0, 3},
        {"a pane's row asked of a splitter", id("top"), "pane_row", 0, PR_E_PROP},
        {"widget type of a nested splitter", id("inner"), "widget_type", 0, 110},
        {"widget type of a nested pane", id("d"), "widget_type", 0, 111},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SCOPED_TRACE(row.property);
        // One return value carries ids, counts and error codes, so a single column of wanted
        // results serves them all. Item 0 stands for properties without items; for the members of
        // a splitter it is an error.
        EXPECT_EQ(sm_prop_get_m_int(row.object, prop(row.property), row.item), row.want);
    }
    // Two names lead to one property number, so what holds for pane_screen holds for pane_form
    // too.
    EXPECT_EQ(prop("pane_form"), prop("pane_screen"));
    EXPECT_EQ(str(id("a"), "pane_screen"), "sleft");
    EXPECT_EQ(str(id("b"), "pane_screen"), "") << "a nested splitter is no screen";
    EXPECT_EQ(str(id("c"), "pane_screen"), "");
}

// Setting a pane's screen closes the screen it showed and opens the new one
// into it; the current screen stays current. A pane holding a splitter
// refuses; inside a form operation the name is only kept.
TEST_F(OpenFrameset, SettingAPanesScreenShowsTheNewScreenInIt) {
    // Kept to compare after the set, which opens a window and so could change the current screen.
    const ObjectId current = sm_prop_id_screen_num(0);
    EXPECT_EQ(sm_prop_set_str(id("b"), prop("pane_screen"), "sthird"), PR_E_NO_SET);
    // The refused set must leave the nested splitter in its pane.
    EXPECT_EQ(sm_prop_get_int(id("b"), prop("member")), id("inner"));

    EXPECT_EQ(sm_prop_set_str(id("c"), prop("pane_screen"), "sthird"), 0);
    const ObjectId third = sm_prop_id_screen("sthird", 0);
    ASSERT_GT(third, 0);
    // The link is checked both ways: from the pane to the new screen and from the screen back to
    // the pane.
    EXPECT_EQ(sm_prop_get_int(id("c"), prop("member")), third);
    EXPECT_EQ(sm_prop_get_int(third, prop("pane")), id("c"));
    EXPECT_EQ(sm_prop_id_screen_num(0), current) << "the current screen is selected again";

    // An empty name closes the shown screen and opens none, which leaves the pane empty for the
    // next step.
    EXPECT_EQ(sm_prop_set_str(id("a"), prop("pane_screen"), ""), 0);
    EXPECT_LE(sm_prop_id_screen("sleft", 0), 0) << "the screen the pane showed is closed";
    EXPECT_EQ(str(id("a"), "pane_screen"), "");

    // With I_INXFORM at 1 the set still answers 0 and stores the name, but no window opens.
    // Callers cannot tell the two cases apart by the return value.
    sm_iset(I_INXFORM, 1);
    EXPECT_EQ(sm_prop_set_str(id("a"), prop("pane_screen"), "sleft"), 0);
    sm_iset(I_INXFORM, 0);
    EXPECT_EQ(str(id("a"), "pane_screen"), "sleft");
    EXPECT_LE(sm_prop_id_screen("sleft", 0), 0) << "nothing is opened inside a form operation";
}

// The read-only properties refuse a set; sizes take items of their own
// splitter's counts only.
TEST_F(OpenFrameset, ReadOnlyPropertiesAndSizeItems) {
    struct Row {
        const char* object;
        const char* property;
        int item;
    };
    // Each pair is a property that the object really has, with an item that exists, such as member
    // 1 of "inner". The refusal therefore comes from the property being read-only.
    const Row read_only[] = {
        {"e", "id", 0},           {"e", "widget_type", 0}, {"e", "member", 0},        {"e", "frameset", 0},
        {"e", "splitter", 0},     {"e", "pane_row", 0},    {"e", "pane_col", 0},      {"e", "pane_index", 0},
        {"inner", "pane", 0},     {"inner", "splitter", 0}, {"inner", "member", 1},   {"inner", "frameset", 0},
    };
    for (const Row& row : read_only) {
        SCOPED_TRACE(row.object);
        SCOPED_TRACE(row.property);
        EXPECT_EQ(sm_prop_set_m_int(id(row.object), prop(row.property), row.item, 99), PR_E_NO_SET);
    }
    // A property the object lacks gives PR_E_PROP, unlike "pane" of "inner" above, which exists
    // and is read-only.
    EXPECT_EQ(sm_prop_set_int(id("e"), prop("pane"), 99), PR_E_PROP) << "a pane has no pane";
    EXPECT_EQ(sm_prop_set_m_str(id("inner"), prop("splitter_row_height"), 2, "5"), 0);
    EXPECT_EQ(str(id("inner"), "splitter_row_height", 2), "5");
    // "inner" has 2 rows and 1 column: heights take items 1 and 2, widths item 1. So item 3 is
    // refused here and item 2 on the next line.
    EXPECT_EQ(sm_prop_set_m_str(id("inner"), prop("splitter_row_height"), 3, "5"), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_set_m_str(id("inner"), prop("splitter_col_width"), 2, "5"), PR_E_PROP_ITEM);
    // Items count from 1, and 0 is not taken to mean the whole splitter.
    EXPECT_EQ(sm_prop_set_m_str(id("inner"), prop("splitter_row_height"), 0, "5"), PR_E_PROP_ITEM);
    // A get of the same missing item gives null instead of a text.
    EXPECT_EQ(sm_prop_get_m_str(id("inner"), prop("splitter_row_height"), 3), nullptr);
}

}  // namespace
