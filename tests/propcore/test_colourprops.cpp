// Colours and display attributes, static labels and drop-down lists.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/optmenu.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_prop.h"
#include "support/recordhooks.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ScreenBuilder;

namespace {

// A screen of coloured widgets:
//   1      red     text in foreground 4 (red), no colour edit
//   2      named   text with the named foreground edit "Gold"
//   3-6    arr     4-element array, white on black
//   7      combo   combo box with a stored data list of two items
//   8      menu    option menu filled from a screen when it pops up
//   label "AB" at 12,1 (length 2) with size_to_contents
//   label "Gold label" at 14,1 with the named foreground edit "Gold"
ScreenBuilder colour_screen() {
    ScreenBuilder b("colours", 24, 80);
    b.field("red", 1, 1, 8).attribute(4);
    b.field("named", 2, 1, 8).attr_bytes(83, {1, 'G', 'o', 'l', 'd', 0});
    b.field("arr", 3, 1, 8).array(4).attribute(7);
    b.field("combo", 8, 1, 10).combo_box(2).option_item("one").option_item("two");
    b.field("menu", 9, 1, 10).option_menu(1, 0, "itemscr");
    b.label(12, 1, "AB").attr(102, "1");
    b.label(14, 1, "Gold label").attr_bytes(83, {1, 'G', 'o', 'l', 'd', 0});
    return b;
}

class ColourProps : public CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        use(colour_screen());
    }
};

TEST_F(ColourProps, NamesAndNumbers) {
    const ObjectId red = widget("red");
    struct Case {
        const char* what;
        const char* widget;
        const char* property;
        int want;
    };
    const Case cases[] = {
        {"foreground number", "red", "fg_color_num", 4},
        {"no edit", "red", "fg_color_type", 0},
        {"named edit", "named", "fg_color_type", 1},
        {"number under a named edit", "named", "fg_color_num", PR_E_PROP},
        {"bits under a named foreground", "named", "underline", PR_E_PROP},
        {"password bit applies still", "named", "password_field", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_get_int(widget(c.widget), prop(c.property)), c.want);
    }
    EXPECT_STREQ(sm_prop_get_str(red, prop("fg_color_name")), "Red");
    EXPECT_STREQ(sm_prop_get_str(widget("named"), prop("fg_color_name")), "Gold");
    ASSERT_EQ(sm_prop_set_str(red, prop("fg_color_name"), "Brightred"), 0);
    EXPECT_EQ(sm_prop_get_int(red, prop("fg_color_num")), 132);
    EXPECT_EQ(sm_prop_set_str(red, prop("fg_color_name"), "brightred"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(red, prop("fg_color_name"), "Container"), PR_E_PROP_VAL);
    // A named edit takes a new name as it is.
    ASSERT_EQ(sm_prop_set_str(widget("named"), prop("fg_color_name"), "Silver"), 0);
    EXPECT_STREQ(sm_prop_get_str(widget("named"), prop("fg_color_name")), "Silver");
    // Without the edit the number shows through again.
    ASSERT_EQ(sm_prop_set_int(widget("named"), prop("fg_color_type"), 0), 0);
    EXPECT_GE(sm_prop_get_int(widget("named"), prop("fg_color_num")), 0);
    EXPECT_EQ(sm_prop_set_int(widget("named"), prop("fg_color_type"), 3), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_int(widget("named"), prop("fg_color_type"), 2), 0);
    EXPECT_EQ(sm_prop_get_int(widget("named"), prop("fg_color_name")), PR_E_PROP);
}

TEST_F(ColourProps, ZelReadsAndSetsColourNames) {
    ASSERT_EQ(zel("named = red->fg_color_name"), 0);
    EXPECT_EQ(field_text("named"), "Red");
    ASSERT_EQ(zel("red->fg_color_name = 'Brightred'"), 0);
    EXPECT_EQ(sm_prop_get_int(widget("red"), prop("fg_color_num")), 132);
    EXPECT_NE(zel("red->fg_color_name = 'Purple'"), 0);
}

TEST_F(ColourProps, ContainerBackground) {
    const ObjectId red = widget("red");
    ASSERT_EQ(sm_prop_set_str(red, prop("bg_color_name"), "Container"), 0);
    const ElementRecord* element = screen()->elements[0];
    EXPECT_NE(element->attribute & 0x4000u, 0u);
    EXPECT_EQ(sm_prop_get_int(red, prop("bg_color_num")), 0x4000);
    EXPECT_STREQ(sm_prop_get_str(red, prop("bg_color_name")), "Container");
    // One occurrence cannot take the container's background.
    EXPECT_EQ(sm_prop_set_x_int(widget("arr"), 2, prop("bg_color_num"), 0x4000), PR_E_PROP);
    // Colour edits and names belong to the whole widget: no item.
    EXPECT_EQ(sm_prop_set_x_str(widget("arr"), 2, prop("bg_color_name"), "Blue"), PR_E_ITEM);
    EXPECT_EQ(sm_prop_get_x_int(widget("arr"), 2, prop("fg_color_name")), PR_E_ITEM);
    EXPECT_EQ(sm_prop_set_x_int(widget("arr"), 2, prop("fg_color_type"), 1), PR_E_ITEM);
    // The container bit in any colour number gives the container's background.
    const ObjectId label = label_id(0);
    ASSERT_EQ(sm_prop_set_int(label, prop("fg_color_num"), 0x4000 | 4), 0);
    const TextArea* text = scr_current()->texts;
    EXPECT_EQ(text->attribute & 0x4087u, 0x4000u);
}

TEST_F(ColourProps, ReverseOnOneElement) {
    const ObjectId element = sm_prop_id_element(PR_CURSCREEN, "arr");
    ASSERT_GT(element, 0);
    ASSERT_EQ(sm_prop_set_x_int(element, 2, prop("reverse"), 1), 0);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const bool reversed = (screen()->elements[2 + k]->attribute & 0x10u) != 0;
        EXPECT_EQ(reversed, k == 1);
    }
    EXPECT_EQ(sm_prop_get_x_int(element, 2, prop("reverse")), 1);
    EXPECT_EQ(sm_prop_get_x_int(element, 1, prop("reverse")), 0);
    EXPECT_EQ(sm_prop_set_x_int(element, 5, prop("reverse"), 1), PR_E_ITEM);
    // The whole widget.
    ASSERT_EQ(sm_prop_set_int(widget("arr"), prop("underline"), 1), 0);
    for (int k = 0; k < 4; ++k) EXPECT_NE(screen()->elements[2 + k]->attribute & 0x20u, 0u);
}

// What the presentation layer is told: operations 1800 (an element's
// attribute, with the element) and 3586 (a label's colours), each with its
// object.
struct Told {
    int operation;
    const void* object;
};
std::vector<Told> g_told;
int telling_hook(int operation, int, void* data) {
    if (operation == 1800) g_told.push_back({operation, static_cast<FldAttrNotice*>(data)->element});
    if (operation == 3586) g_told.push_back({operation, data});
    return 0;
}
int told(int operation, const void* object = nullptr) {
    int n = 0;
    for (const Told& t : g_told) n += t.operation == operation && (object == nullptr || t.object == object) ? 1 : 0;
    return n;
}

// A new name in an existing named edit tells the presentation layer of each
// element of the widget (1800) and of the label (3586).
TEST_F(ColourProps, ANewNameInANamedEditReachesThePresentationLayer) {
    ScreenRecord* s = scr_current();
    FieldRecord* named = scr_field_by_name("named", s);
    ASSERT_NE(named, nullptr);
    TextArea* gold = s->texts != nullptr ? s->texts->next : nullptr;
    ASSERT_NE(gold, nullptr);
    const ObjectId gold_label = label_id(1);
    xi_set_control_hook(telling_hook);
    g_told.clear();
    ASSERT_EQ(sm_prop_set_str(widget("named"), prop("fg_color_name"), "Silver"), 0);
    EXPECT_GE(told(1800, &named->elements[0]), 1);
    g_told.clear();
    ASSERT_EQ(sm_prop_set_str(gold_label, prop("fg_color_name"), "Silver"), 0);
    EXPECT_GE(told(3586, gold), 1);
    xi_set_control_hook(nullptr);
}

TEST_F(ColourProps, ScreenAndLabelColours) {
    const ObjectId label = label_id(0);
    ASSERT_EQ(sm_prop_set_int(label, prop("fg_color_num"), 2), 0);
    EXPECT_EQ(sm_prop_get_int(label, prop("fg_color_num")), 2);
    EXPECT_STREQ(sm_prop_get_str(label, prop("fg_color_name")), "Green");
    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("bg_color_name"), "Blue"), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("bg_color_num")), 0x100);
    // A screen has no foreground of its own.
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("fg_color_num")), PR_E_PROP);
}

TEST_F(ColourProps, StaticLabels) {
    const ObjectId label = label_id(0);
    EXPECT_STREQ(sm_prop_get_str(label, prop("label")), "AB");
    EXPECT_EQ(sm_prop_get_int(label, prop("size_to_contents")), 1);
    ASSERT_EQ(sm_prop_set_str(label, prop("label"), "Longer text"), 0);
    EXPECT_EQ(sm_prop_get_int(label, prop("length")), 11);
    EXPECT_STREQ(sm_prop_get_str(label, prop("label")), "Longer text");
    // It must fit the screen's columns.
    EXPECT_EQ(sm_prop_set_int(label, prop("start_column"), 75), PR_E_BEYOND_SCREEN);
    ASSERT_EQ(sm_prop_set_int(label, prop("start_column"), 66), 0);
    EXPECT_EQ(sm_prop_set_str(label, prop("label"), "Much longer text"), PR_E_BEYOND_SCREEN);
    EXPECT_STREQ(sm_prop_get_str(label, prop("label")), "Longer text");
    // A fixed length cuts the text.
    ASSERT_EQ(sm_prop_set_int(label, prop("length"), 3), 0);
    EXPECT_EQ(sm_prop_get_int(label, prop("size_to_contents")), 0);
    ASSERT_EQ(sm_prop_set_str(label, prop("label"), "Cut here"), 0);
    EXPECT_STREQ(sm_prop_get_str(label, prop("label")), "Cut");
    EXPECT_EQ(sm_prop_set_int(label, prop("start_row"), 25), PR_E_BEYOND_SCREEN);
    ASSERT_EQ(sm_prop_set_int(label, prop("start_row"), 20), 0);
    EXPECT_EQ(sm_prop_get_int(label, prop("start_row")), 20);
}

// With a presentation layer a label is sized by it: a new length or size to
// its contents clears the widths it kept and tells it (3081 with the part
// that changed), and a label sized to its contents grows with its text past
// the screen's columns.
TEST_F(ColourProps, StaticLabelsWithAPresentationLayer) {
    const ObjectId label = label_id(0);
    ScreenObject* header = obj_header(pr_id_object(0, label));
    auto* area = static_cast<TextArea*>(pr_id_object(0, label));
    ost_test::ControlRecorder recorder;
    // The sub-codes of the 3081 notices about this label.
    std::vector<int> told;
    recorder.on_call([&told, area](const ost_test::ControlCall& call) {
        if (call.operation != PI_CTL_PROP_CHANGED) return;
        const auto* notice = static_cast<const PrObjectNotice*>(call.data);
        if (notice->kind == OBJ_KIND_LABEL && notice->object == area) told.push_back(call.value);
    });
    auto notices = [&told] { return std::exchange(told, {}); };
    ASSERT_EQ(sm_prop_set_int(label, prop("start_column"), 70), 0);
    ASSERT_EQ(sm_prop_set_str(label, prop("label"), "Much longer text"), 0);
    EXPECT_STREQ(sm_prop_get_str(label, prop("label")), "Much longer text");
    EXPECT_EQ(area->length, 16);
    EXPECT_EQ(recorder.calls_of(PI_CTL_LABEL_TEXT_CHANGED).size(), 1u);
    notices();

    ASSERT_EQ(addin_attr_set(header, 14, 0, "9"), 0);
    ASSERT_EQ(addin_attr_set(header, 13, 0, "2"), 0);
    ASSERT_EQ(sm_prop_set_int(label, prop("start_column"), 1), 0);
    notices();
    ASSERT_EQ(sm_prop_set_int(label, prop("length"), 4), 0);
    EXPECT_EQ(addin_attr_text(header, 14), nullptr);
    EXPECT_STREQ(addin_attr_text(header, 13), "2");
    EXPECT_EQ(notices(), (std::vector<int>{14}));

    ASSERT_EQ(sm_prop_set_str(label, prop("label"), "AB  "), 0);
    notices();
    ASSERT_EQ(sm_prop_set_int(label, prop("size_to_contents"), 1), 0);
    EXPECT_EQ(area->length, 2);
    EXPECT_EQ(addin_attr_text(header, 14), nullptr);
    EXPECT_EQ(addin_attr_text(header, 13), nullptr);
    EXPECT_EQ(notices(), (std::vector<int>{14, 0}));
    // Turning it off while both widths are kept sends nothing; with one of
    // them it tells the presentation layer.
    ASSERT_EQ(addin_attr_set(header, 14, 0, "9"), 0);
    ASSERT_EQ(addin_attr_set(header, 13, 0, "2"), 0);
    ASSERT_EQ(sm_prop_set_int(label, prop("size_to_contents"), 0), 0);
    EXPECT_EQ(notices(), (std::vector<int>{}));
    ASSERT_EQ(sm_prop_set_int(label, prop("size_to_contents"), 1), 0);
    ASSERT_EQ(addin_attr_set(header, 13, 0, "2"), 0);
    notices();
    ASSERT_EQ(sm_prop_set_int(label, prop("size_to_contents"), 0), 0);
    EXPECT_EQ(notices(), (std::vector<int>{0}));

    // A label showing a picture keeps its size.
    ASSERT_EQ(sm_prop_set_int(label, prop("size_to_contents"), 0), 0);
    ASSERT_EQ(sm_prop_set_int(label, prop("length"), 6), 0);
    ASSERT_EQ(addin_attr_set(header, 28, 0, "logo.bmp"), 0);
    ASSERT_EQ(sm_prop_set_int(label, prop("size_to_contents"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(label, prop("size_to_contents")), 0);
    EXPECT_EQ(area->length, 6);
}

TEST_F(ColourProps, DropDownLists) {
    const ObjectId combo = widget("combo");
    EXPECT_EQ(sm_prop_get_int(combo, prop("drop_down_source")), 0);
    EXPECT_STREQ(sm_prop_get_m_str(combo, prop("drop_down_data"), 2), "two");
    EXPECT_EQ(sm_prop_get_m_int(combo, prop("drop_down_data"), 3), -7);
    ASSERT_EQ(sm_prop_set_m_str(combo, prop("drop_down_data"), 3, "three"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(combo, prop("drop_down_data"), 3), "three");
    EXPECT_EQ(edit_count(obj_header(obj_of(combo))->ext, ATTR_OPTION_ITEM, -1), 3);
    // A stored list has no initialisation; a screen-filled one does.
    EXPECT_EQ(sm_prop_get_int(combo, prop("drop_down_init")), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_int(combo, prop("drop_down_source"), 1), 0);
    EXPECT_EQ(edit_count(obj_header(obj_of(combo))->ext, ATTR_OPTION_ITEM, -1), 0);
    EXPECT_EQ(sm_prop_get_int(combo, prop("drop_down_source")), 1);
    EXPECT_EQ(sm_prop_get_int(combo, prop("drop_down_init")), 0);
    EXPECT_EQ(sm_prop_set_int(combo, prop("drop_down_source"), 2), PR_E_PROP_VAL);

    const ObjectId menu = widget("menu");
    EXPECT_STREQ(sm_prop_get_str(menu, prop("drop_down_screen")), "itemscr");
    ASSERT_EQ(sm_prop_set_int(menu, prop("drop_down_init"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(menu, prop("drop_down_init")), 1);
    ASSERT_EQ(sm_prop_set_int(menu, prop("drop_down_size"), 6), 0);
    EXPECT_EQ(sm_prop_get_int(menu, prop("drop_down_size")), 6);
    EXPECT_STREQ(sm_prop_get_str(menu, prop("drop_down_screen")), "itemscr");
    EXPECT_EQ(sm_prop_set_int(menu, prop("drop_down_size"), 256), PR_E_RANGE);
    // A widget that keeps its items in its occurrences has no source, until
    // one is set: then its items are its own, apart from its value.
    const ObjectId red = widget("red");
    EXPECT_EQ(sm_prop_get_int(red, prop("drop_down_source")), PR_E_ERROR);
    ASSERT_EQ(sm_prop_set_int(red, prop("drop_down_source"), 1), 0);
    ASSERT_EQ(sm_prop_set_int(red, prop("drop_down_source"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(red, prop("drop_down_source")), 0);
    ASSERT_EQ(sm_prop_set_m_str(red, prop("drop_down_data"), 1, "first"), 0);
    EXPECT_EQ(edit_count(obj_header(obj_of(red))->ext, ATTR_OPTION_ITEM, -1), 1);
}

}  // namespace
