// The web-deployment vocabulary through the property interface, HTML names
// and the web property hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "integration/webprops.h"
#include "interaction/selgroup.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_prop.h"
#include "xml_fixture.h"

namespace xml_test {
namespace {

using ost_test::ScreenBuilder;

// Code under which the web values are kept in an object's list of edits. A second number, such as
// 33 or 58 below, picks the single value.
constexpr int kCodeWeb = 'B';

// What reached the hook in front of the web hook, and the operations the web
// hook passed on to the one installed before it.
struct HookRecord {
    int event;
    int property;
    int line_then;   // the label's line when the event came
};
std::vector<HookRecord> g_seen;
std::vector<int> g_passed;
// While this is null the recording hook notes -1 for the line.
TextArea* g_watched_label = nullptr;
// Has to be set before recording_hook is installed, because that hook calls it without a check.
int (*g_web_hook)(int, int, void*) = nullptr;

// The answer 7 is chosen to be recognised: a test that gets it knows that the web hook passed the
// operation on.
int previous_hook(int operation, int, void*) {
    g_passed.push_back(operation);
    return 7;
}

// Notes the event before calling the web hook and returns its answer unchanged, so the behaviour
// under test stays the same while it is watched.
int recording_hook(int event, int property, void* data) {
    g_seen.push_back({event, property, g_watched_label != nullptr ? g_watched_label->line : -1});
    return g_web_hook(event, property, data);
}

// Adds the web vocabulary and its hook to the screen fixture, plus short ways to read a property
// as text and to find the grid, the box and the label of a screen.
class WebProps : public XmlScreen {
protected:
    void SetUp() override {
        XmlScreen::SetUp();
        // A static initialiser runs once per process, so the vocabulary and the hook are installed
        // a single time for all tests. previous_hook has to be in place before the web hook is
        // installed, since the web hook passes operations on to the hook it found.
        static const bool installed = [] {
            web_props_register();
            pr_service_hooks().app_property = previous_hook;
            web_prop_hook_install();
            return true;
        }();
        (void)installed;
        // The records are global and would otherwise still hold the events of an earlier test.
        g_seen.clear();
        g_passed.clear();
    }
    // A missing value becomes "<null>", which keeps it apart from an empty one and avoids building
    // a string from a null pointer.
    std::string str(ObjectId id, const char* name, int item = 0) {
        const char* text = sm_prop_get_x_str(id, item, prop(name));
        return text != nullptr ? text : "<null>";
    }
    // Takes the first box with the flag, so a screen should hold one box of the kind asked for.
    // The result is 0 when there is none.
    ObjectId box_of_kind(uint32_t flag) {
        for (BoxObject* b = screen_->boxes; b != nullptr; b = b->next)
            if ((b->flags & flag) != 0) return pr_id_of(0, OBJ_KIND_BOX, b);
        return 0;
    }
    ObjectId label() { return pr_id_of(0, OBJ_KIND_LABEL, screen_->texts); }
};

// One screen with the kinds of object the tests need. Fields are numbered by element: dyn is 1,
// the three elements of qty are 2 to 4, and c1 is therefore the 5 named as the grid's column.
ScreenBuilder web_builder() {
    ScreenBuilder b("web", 24, 80);
    b.field("dyn", 1, 1, 10).widget(1);
    b.field("qty", 4, 1, 6).widget(2).array(3);
    b.field("c1", 8, 2, 5).widget(2);
    b.grid(7, 1, 12, 40).grid_columns({5});
    b.box(14, 1, 16, 40).box_flags(BOX_BOX);
    b.label(20, 1, "Label:");
    return b;
}

TEST_F(WebProps, ValuesThroughThePropertyInterface) {
    use(web_builder());
    const ObjectId screen = screen_id(), dyn = widget("dyn"), grid = box_of_kind(BOX_GRID);
    // A text of 252 characters is refused; an empty one removes the value.
    EXPECT_EQ(sm_prop_set_str(screen, prop("html_template"), std::string(252, 't').c_str()), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_str(screen, prop("html_template"), std::string(251, 't').c_str()), 0);
    EXPECT_EQ(str(screen, "html_template"), std::string(251, 't'));
    ASSERT_EQ(sm_prop_set_str(screen, prop("html_template"), ""), 0);
    // Checked in the stored list itself: the entry is gone, not kept as an empty text.
    EXPECT_EQ(edit_count(screen_->header.ext, kCodeWeb, 33), 0);
    // on_click of a label answers only once the label has a link.
    EXPECT_EQ(sm_prop_get_str(label(), prop("on_click")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_str(label(), prop("link"), "x.html"), 0);
    ASSERT_EQ(sm_prop_set_str(label(), prop("on_click"), "go()"), 0);
    EXPECT_EQ(str(label(), "on_click"), "go()");
    // attributes of a dynamic label need an active pixmap.
    EXPECT_EQ(sm_prop_get_str(dyn, prop("attributes")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    // An ordinary text field has no such condition.
    EXPECT_EQ(sm_prop_set_str(widget("qty"), prop("attributes"), "size=3"), 0);
    EXPECT_EQ(str(widget("qty"), "attributes"), "size=3");
    // Flags, inverted flags and the application's numbers.
    ASSERT_EQ(sm_prop_set_int(screen, prop("secure_post"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(screen, prop("secure_post")), 1);
    // This flag is stored inverted: the property's 0 is kept as the text "1", which the raw read
    // of entry 58 below confirms.
    ASSERT_EQ(sm_prop_set_int(grid, prop("scroll_buttons"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(grid, prop("scroll_buttons")), 0);
    char stored[8] = {};
    // The count is checked first, so the read below has an entry to find.
    ASSERT_EQ(edit_count(static_cast<BoxObject*>(pr_id_object(0, grid))->header.ext, kCodeWeb, 58), 1);
    std::snprintf(stored, sizeof stored, "%s",
                  reinterpret_cast<const char*>(
                      edit_get_sub(static_cast<BoxObject*>(pr_id_object(0, grid))->header.ext, kCodeWeb, 58, nullptr)));
    EXPECT_STREQ(stored, "1");
    ASSERT_EQ(sm_prop_set_int(grid, prop("scroll_buttons"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(grid, prop("scroll_buttons")), 1);
    // Neither number was set in this test, so these are the values the application starts with.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("html_max_loop")), 1000);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("html_max_nest")), 20);
    // Several items of prefix_markup.
    const ObjectId qty = widget("qty");
    // Items of a markup list are counted from 1.
    ASSERT_EQ(sm_prop_set_m_str(qty, prop("prefix_markup"), 1, "<b>"), 0);
    ASSERT_EQ(sm_prop_set_m_str(qty, prop("prefix_markup"), 2, "<i>"), 0);
    EXPECT_EQ(std::string(sm_prop_get_m_str(qty, prop("prefix_markup"), 1)), "<b>");
    EXPECT_EQ(std::string(sm_prop_get_m_str(qty, prop("prefix_markup"), 2)), "<i>");
    // Past the last item the list ends.
    EXPECT_EQ(sm_prop_get_m_str(qty, prop("prefix_markup"), 3), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    // The values the web server integration hands in.
    static const char kWebid[] = "session-1";
    web_set_webid(kWebid);
    web_set_previous_form("orders");
    EXPECT_EQ(str(PR_APPLICATION, "webid"), "session-1");
    EXPECT_EQ(str(PR_APPLICATION, "previous_form"), "orders");
    // The web id can be read as a property but not set as one; it comes in through web_set_webid
    // only.
    EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, prop("webid"), "x"), PR_E_NO_SET);
    // Both values live outside the screen, so they are put back to null before the test ends.
    web_set_webid(nullptr);
    web_set_previous_form(nullptr);
    // The property numbers themselves are compared, so a shift in the registered vocabulary is
    // noticed here.
    EXPECT_EQ(sm_prop_name_to_id("html_name"), 9249);
    EXPECT_EQ(sm_prop_name_to_id("frame_spacing"), 9269);
}

// A row builds its own screen, so it can add a grid, a group or filler fields. With want null the
// name has to be refused with want_error.
struct NameCase {
    const char* what;
    std::function<void(ScreenBuilder&)> build;   // adds the widget as field 12 (or named)
    const char* widget;                          // name, or null for field 12
    int item;
    const char* want;                            // null: the error below
    int want_error;
};

// The eleven elements take the field numbers 1 to 11, so the field added next is number 12, the
// number expected in the names of unnamed widgets.
void fill_to_eleven(ScreenBuilder& b) { b.field("fill", 1, 1, 4).widget(2).array(11); }

// The names are a prefix for the kind of widget, an item number where the kind has one, and the
// widget's name or, without one, its field number: item 3 of qty is i_3_qty, and the unnamed field
// 12 is o_1_12. Item 0 is written as 1, as in spi_1_ok. Multi-line fields carry no item number,
// and members of a selection group share the group's name, so mn_notes and sgn_size have none.
TEST_F(WebProps, HtmlNames) {
    const NameCase cases[] = {
        {"item 3 of a three-element field", [](ScreenBuilder& b) { b.field("qty", 1, 1, 6).widget(2).array(3); },
         "qty", 3, "i_3_qty", 0},
        {"unnamed single-line field",
         [](ScreenBuilder& b) { fill_to_eleven(b), b.field("", 14, 1, 6).widget(2); }, nullptr, 0, "o_1_12", 0},
        {"unnamed multi-line field",
         [](ScreenBuilder& b) { fill_to_eleven(b), b.field("", 14, 1, 20).widget(3); }, nullptr, 0, "mf_12", 0},
        {"named multi-line field", [](ScreenBuilder& b) { b.field("notes", 1, 1, 20).widget(3); }, "notes", 0,
         "mn_notes", 0},
        {"push button", [](ScreenBuilder& b) { b.field("ok", 1, 1, 6).widget(4); }, "ok", 0, "spi_1_ok", 0},
        {"option menu", [](ScreenBuilder& b) { b.field("pick", 1, 1, 6).widget(2).option_menu(); }, "pick", 0,
         "son_pick", 0},
        {"radio button without a group", [](ScreenBuilder& b) { b.field("r", 1, 1, 6).widget(6); }, "r", 0,
         "sgn__default_radio__", 0},
        {"check box without a group", [](ScreenBuilder& b) { b.field("k", 1, 1, 6).widget(7); }, "k", 0,
         "sgn__default_checkbox__", 0},
        {"check box of a group",
         [](ScreenBuilder& b) { b.field("k", 1, 1, 6).widget(7).group("size", 0, {1}); }, "k", 0, "sgn_size", 0},
        {"hidden widget", [](ScreenBuilder& b) { b.field("h", 1, 1, 6).widget(2).hidden(1); }, "h", 0, nullptr,
         PR_E_OBJ_TYPE},
        {"text column of a grid",
         [](ScreenBuilder& b) { b.field("col", 2, 2, 6).widget(2).grid(1, 1, 8, 40).grid_columns({1}); }, "col", 2,
         "i_2_col", 0},
        {"text column of a grid that keeps the focus out",
         [](ScreenBuilder& b) {
             // Differs from the row before in this setting alone, which is enough to leave the
             // column without a name.
             ScreenBuilder::GridSettings settings;
             settings.focus_protection = 1;
             b.field("col", 2, 2, 6).widget(2).grid(1, 1, 8, 40).grid_settings(settings).grid_columns({1});
         },
         "col", 0, nullptr, PR_E_OBJ_TYPE},
        {"row-title column of a grid",
         [](ScreenBuilder& b) {
             // With row titles set to 2, the first of the two columns gets no name.
             ScreenBuilder::GridSettings settings;
             settings.row_titles = 2;
             b.field("col", 2, 2, 6).widget(2).field("c2", 2, 9, 6).widget(2);
             b.grid(1, 1, 8, 40).grid_settings(settings).grid_columns({1, 2});
         },
         "col", 0, nullptr, PR_E_OBJ_TYPE},
        {"list box column of a grid",
         [](ScreenBuilder& b) { b.field("col", 2, 2, 6).widget(9).grid(1, 1, 8, 40).grid_columns({1}); }, "col", 2,
         "spi_2_col", 0},
        {"list box column of a grid in a selection group",
         [](ScreenBuilder& b) {
             // Same list box as in the row before, but the group wins: sgn_pick replaces
             // spi_2_col.
             b.field("col", 2, 2, 6).widget(9).group("pick", 0, {1}).grid(1, 1, 8, 40).grid_columns({1});
         },
         "col", 2, "sgn_pick", 0},
        {"item outside the elements", [](ScreenBuilder& b) { b.field("qty", 1, 1, 6).widget(2).array(3); }, "qty",
         4, nullptr, PR_E_ITEM},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("names", 24, 80);
        c.build(b);
        use(b);
        // An unnamed widget can be reached by its field number only.
        const ObjectId id = c.widget != nullptr ? widget(c.widget) : sm_prop_id_widget_num(screen_id(), 12);
        ASSERT_GT(id, 0);
        const char* name = sm_prop_get_x_str(id, c.item, prop("html_name"));
        if (c.want != nullptr) {
            // A missing name is turned into "<null>", so the row fails with a readable message.
            EXPECT_EQ(std::string(name != nullptr ? name : "<null>"), c.want);
        } else {
            EXPECT_EQ(name, nullptr);
            // Read directly after the refused call, before another property call can change the
            // error.
            EXPECT_EQ(sm_prop_error(), c.want_error);
        }
        // Takes this row's screen off again, so the next row does not build on top of it.
        stack_.pop();
    }
    // A hidden widget exported to HTML is named with an empty prefix; a
    // selection group by its name.
    ScreenBuilder b("names", 24, 80);
    b.field("h", 1, 1, 6).widget(2).hidden(1).field("k", 3, 1, 6).widget(7).group("size", 0, {2});
    use(b);
    // Hidden text fields were refused in the table above; this flag alone makes the same kind of
    // field answer with a name.
    ASSERT_EQ(sm_prop_set_int(widget("h"), prop("export_to_html"), 1), 0);
    EXPECT_EQ(str(widget("h"), "html_name"), "i_1_h");
    EXPECT_EQ(str(pr_id_of(0, OBJ_KIND_GROUP, grp_find("size", screen_)), "html_name"), "sgn_size");
}

// First the item counts the web hook answers, then the pixel add-ins it rewrites when a position
// or size changes. The recording hook sits in front during the changes only, and the last part
// calls the web hook directly.
TEST_F(WebProps, HookAnswersItemCountsAndKeepsPixelsInStep) {
    use(web_builder());
    const ObjectId qty = widget("qty");
    // This is the largest 32-bit int, so in practice the list has no upper limit.
    EXPECT_EQ(pr_max_items(0, qty, prop("prefix_markup")), 2147483647);
    EXPECT_EQ(pr_max_items(0, screen_id(), prop("javascript")), 2147483647);
    ASSERT_EQ(sm_prop_set_m_str(qty, prop("suffix_markup"), 1, "a"), 0);
    ASSERT_EQ(sm_prop_set_m_str(qty, prop("suffix_markup"), 2, "b"), 0);
    ASSERT_EQ(sm_prop_set_m_str(qty, prop("suffix_markup"), 3, "   "), 0);
    // Three items were set, but the last one holds only blanks and is not counted.
    EXPECT_EQ(pr_num_items(0, qty, 0, prop("suffix_markup")), 2);
    // Cells of 8 by 16 pixels on the owner screen.
    ASSERT_EQ(addin_attr_set(&screen_->header, 44, 0, "8"), 0);
    ASSERT_EQ(addin_attr_set(&screen_->header, 45, 0, "16"), 0);
    g_web_hook = pr_service_hooks().app_property;
    pr_service_hooks().app_property = recording_hook;
    g_watched_label = screen_->texts;
    ASSERT_EQ(sm_prop_set_int(qty, prop("start_row"), 3), 0);
    // Row 3 has two rows above it: (3 - 1) * 16 = 32.
    EXPECT_STREQ(addin_attr_text(obj_header(pr_id_object(0, qty)), 42), "32");
    // A new length sets the pixel width and drops the size-to-contents mark.
    ASSERT_EQ(addin_attr_set(obj_header(pr_id_object(0, qty)), 75, 0, "1"), 0);
    ASSERT_EQ(sm_prop_set_int(qty, prop("length"), 5), 0);
    // Five cells of 8 pixels make 40.
    EXPECT_STREQ(addin_attr_text(obj_header(pr_id_object(0, qty)), 39), "40");
    EXPECT_EQ(addin_attr_text(obj_header(pr_id_object(0, qty)), 75), nullptr);
    const ObjectId box = box_of_kind(BOX_BOX);
    ASSERT_EQ(sm_prop_set_int(box, prop("end_column"), 10), 0);
    // An end column is stored as the last pixel it covers: 10 * 8 - 1 = 79.
    EXPECT_STREQ(addin_attr_text(obj_header(pr_id_object(0, box)), 47), "79");
    ASSERT_EQ(sm_prop_set_int(label(), prop("start_row"), 19), 0);
    // Counted like the first start_row: (19 - 1) * 16 = 288.
    EXPECT_STREQ(addin_attr_text(obj_header(pr_id_object(0, label())), 42), "288");
    // The web hook goes back in front before the results are read, so the recording ends here.
    pr_service_hooks().app_property = g_web_hook;
    g_watched_label = nullptr;
    // One event for each of the four property sets. The add-ins written directly do not pass
    // through the hook and leave no record.
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0].event, 30);
    // The events are in call order: start_row of qty, length, end_column, and start_row of the
    // label.
    EXPECT_EQ(g_seen[1].property, prop("length"));
    EXPECT_EQ(g_seen[2].property, prop("end_column"));
    // The label's event came before it moved from line 20 (index 20).
    EXPECT_EQ(g_seen[3].line_then, 20);
    // Other properties answer -1; other operations go to the hook before.
    EXPECT_EQ(web_prop_hook(25, prop("name"), nullptr), -1);
    EXPECT_EQ(web_prop_hook(31, prop("name"), nullptr), -1);
    EXPECT_EQ(web_prop_hook(99, prop("prefix_markup"), nullptr), 7);
    // Only operation 99 reached the earlier hook, so the web hook answered the item counts and the
    // changes above itself.
    EXPECT_EQ(g_passed, std::vector<int>{99});
}

}  // namespace
}  // namespace xml_test

namespace xml_test {
namespace {

// The names given through attr are how the splitter and the pane are found again, as neither is a
// field with a name of its own.
TEST_F(WebProps, PanesAndSplittersOfAFrameset) {
    ScreenBuilder b("frames", 24, 80);
    b.splitter(2, 2).attr(1, "top");
    b.pane(0, 0).attr(1, "p1");
    use(b);
    const ObjectId top = sm_prop_id_widget(PR_CURSCREEN, "top");
    const ObjectId pane = sm_prop_id_widget(PR_CURSCREEN, "p1");
    ASSERT_GT(top, 0);
    ASSERT_GT(pane, 0);
    // Nothing has set the value yet, so 2 is what a pane starts with.
    EXPECT_EQ(sm_prop_get_int(pane, prop("frame_scrolling")), 2);
    // A value outside the accepted range is refused by the set itself.
    EXPECT_EQ(sm_prop_set_int(pane, prop("frame_scrolling"), 3), PR_E_PROP_VAL);
    // The splitter limits the item: 3 lies past its rows and is refused, while 2 is accepted
    // below.
    EXPECT_EQ(sm_prop_get_m_str(top, prop("frame_row_height"), 3), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    ASSERT_EQ(sm_prop_set_m_str(top, prop("frame_row_height"), 2, "40%"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(top, prop("frame_row_height"), 2), "40%");
}

}  // namespace
}  // namespace xml_test

namespace xml_test {
namespace {

// Rows set through the property interface keep the pixel height (add-in 40)
// in step: onscreen_rows of a multi-line text or a list box, at the owner's
// cell height. array_size serves the other arrays and writes no pixel
// height; multi-line texts and list boxes have no array_size of their own.
struct RowsCase {
    // The result is the code of the set, and the height is checked for refused sets too.
    const char* widget;
    const char* property;
    int value;
    int result;
    const char* height;   // add-in 40 afterwards, null for none
};

// At a cell height of 16, four rows give 4 * 16 = 64 and two give 32. The row with 0 ends at 16,
// the height of a single row.
const RowsCase kRowsCases[] = {
    {"memo", "onscreen_rows", 4, 0, "64"},
    {"list", "onscreen_rows", 2, 0, "32"},
    {"list", "onscreen_rows", 0, 0, "16"},   // 0 is taken as 1
    {"qty", "array_size", 4, 0, nullptr},
    {"memo", "array_size", 4, PR_E_PROP, nullptr},
    {"list", "array_size", 4, PR_E_PROP, nullptr},
};

// The screen is built anew for each row, so a height written by an earlier row cannot pass for the
// result of a later one.
TEST_F(WebProps, RowsKeepThePixelHeightOfListsInStep) {
    for (const RowsCase& c : kRowsCases) {
        SCOPED_TRACE(std::string(c.widget) + " " + c.property + " " + std::to_string(c.value));
        ScreenBuilder b("rows", 24, 80);
        b.field("memo", 2, 1, 20).widget(3).array(3);
        b.field("list", 8, 1, 20).widget(9).array(3);
        b.field("qty", 14, 1, 6).widget(2).array(3);
        use(b);
        ASSERT_EQ(addin_attr_set(&screen_->header, 44, 0, "8"), 0);
        // Without a cell height on the owner screen there would be nothing to multiply the rows
        // by.
        ASSERT_EQ(addin_attr_set(&screen_->header, 45, 0, "16"), 0);
        const ObjectId id = widget(c.widget);
        EXPECT_EQ(sm_prop_set_int(id, prop(c.property), c.value), c.result);
        const char* height = addin_attr_text(obj_header(pr_id_object(0, id)), 40);
        // Covers two situations: the refused array_size of memo and list, and the accepted one of
        // qty, which changes the array but must not write a height.
        if (c.height == nullptr) {
            EXPECT_EQ(height, nullptr);
        } else {
            // Guards the text comparison below, which is meant for a height that exists.
            ASSERT_NE(height, nullptr);
            EXPECT_STREQ(height, c.height);
        }
    }
}

}  // namespace
}  // namespace xml_test
