// The presentation vocabulary after the screen manager's start-up: add-in
// attributes read and set through the property interface, with a recording
// control hook standing for the presentation layer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/pivocab.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "support/recordhooks.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ControlRecorder;
using ost_test::ScreenBuilder;

namespace {

ScreenObject* header(ObjectId id) { return obj_header(pr_id_object(0, id)); }
std::string addin(ObjectId id, int number) {
    const char* text = addin_attr_text(obj_header(pr_id_object(0, id)), number);
    return text != nullptr ? text : "<none>";
}
// Gives the flag as it is stored. For inverted flags this differs from what the property shows:
// close_item set to 0 leaves flag 130 at 1.
int addin_flag(ObjectId id, int number) { return addin_attr_flag(obj_header(pr_id_object(0, id)), number); }

// The sub-codes of the 3081 notices recorded.
std::vector<int> notices(const ControlRecorder& recorder) {
    // Order and repeats are kept, since tests compare the whole vector: two sets of other_props
    // give {73, 73}, and a picture must announce 14 and 13 before 28.
    std::vector<int> out;
    for (const auto& call : recorder.calls_of(PI_CTL_PROP_CHANGED)) out.push_back(call.value);
    return out;
}

TEST(PiNames, SortedCountedAndRegistered) {
    // This is a plain TEST without the CoreScreen fixture, so it starts the screen manager itself
    // before a name is looked up.
    core_test::start_screen_manager();
    int count = 0;
    std::set<int> ids;
    const PropName* names = pr_pi_names();
    // An entry with a null name ends the table. count goes up after the body, so names[count - 1]
    // is the entry before n, and the first entry has none. The strict less-than forbids repeated
    // names as well as a wrong order.
    for (const PropName* n = names; n->name != nullptr; ++n, ++count) {
        ids.insert(n->id);
        if (count > 0) {
            EXPECT_LT(std::strcmp(names[count - 1].name, n->name), 0) << n->name;
        }
        EXPECT_EQ(sm_prop_name_to_id(n->name), n->id) << n->name;
    }
    EXPECT_EQ(count, 57);
    // The set keeps the ids sorted, so its first and last members are the lowest and the highest.
    // Two names sharing one id would not show here, because count counts names.
    EXPECT_EQ(*ids.begin(), 68);
    EXPECT_EQ(*ids.rbegin(), 3331);
    int tables = 0;
    for (const PropHandlerTable* t = pr_pi_tables(); t->rows != nullptr; ++t) ++tables;
    EXPECT_EQ(tables, 19);
    // The core vocabulary answers beside it.
    EXPECT_EQ(sm_prop_name_to_id("max_bundles"), 370);
    EXPECT_EQ(sm_prop_name_to_id("gui_width"), 3086);
}

// ---- Widgets -------------------------------------------------------------------------------

TEST_F(CoreScreen, GuiWidthWithoutAStoredWidthReadsThePixelWidth) {
    ControlRecorder recorder;
    // Fills the caller's rectangle as the layer would: 73 - 10 gives the width 63 and 25 - 5 the
    // height 20. Other operations leave at once, because call.data need not point to an ObjRect
    // there.
    recorder.on_call([](const ost_test::ControlCall& call) {
        if (call.operation != XI_OBJ_RECT) return;
        auto* rect = static_cast<ObjRect*>(call.data);
        rect->gui_left = 10;
        rect->gui_right = 73;
        rect->gui_top = 5;
        rect->gui_bottom = 25;
    });
    recorder.answer(XI_OBJ_RECT, 0);
    const ObjectId note = widget("note");
    EXPECT_STREQ(sm_prop_get_str(note, prop("gui_width")), "63p");
    EXPECT_STREQ(sm_prop_get_str(note, prop("gui_height")), "20p");
    // In set mode (the first half of a set) it reads empty.
    PropRequest request{};
    ASSERT_GE(pr_dispatch(PR_F_SET_MODE, note, 0, prop("gui_width"), 0, &request), 0);
    EXPECT_STREQ(request.str_value, "");
    // A stored width is read as it stands.
    ASSERT_EQ(sm_prop_set_str(note, prop("gui_width"), "12.5"), 0);
    EXPECT_STREQ(sm_prop_get_str(note, prop("gui_width")), "12.5");
    EXPECT_EQ(addin(note, 14), "12.5");
    // Neither the reads nor the dispatch in set mode give a notice, so the one stored width leaves
    // a single 14, the number of the attribute that holds it.
    EXPECT_EQ(notices(recorder), (std::vector<int>{14}));
}

TEST_F(CoreScreen, HeightIsTheCoreRowUnlessLaidOutInPresentationMeasures) {
    // A screen's core height is its viewport's; a widget has no core height.
    const ObjectId s = screen_id(), qty = widget("qty");
    // 30.5 gives 31 lines. A plain 30 gives 31 too, as a row of ScreenWindowStyles shows, so the
    // count is not simply the height rounded up.
    ASSERT_EQ(sm_prop_set_str(s, prop("gui_height"), "30.5"), 0);
    EXPECT_EQ(screen()->lines, 31);  // the GUI height gives the screen its lines
    // Taken after the GUI height was set, since that set changed the screen's lines. The widget's
    // height below and the switch of layout_mode to 3 and back must leave this value alone.
    const int core_height = sm_prop_get_int(s, prop("height"));
    ASSERT_GT(core_height, 0);
    ASSERT_EQ(sm_prop_set_str(qty, prop("gui_height"), "2.5"), 0);
    EXPECT_EQ(sm_prop_get_int(s, prop("height")), core_height);
    EXPECT_EQ(sm_prop_get_str(qty, prop("height")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    // With layout_mode at 3 the same property name answers with the stored GUI text, even for the
    // widget that had no height a moment ago.
    screen()->layout_mode = 3;
    EXPECT_STREQ(sm_prop_get_str(s, prop("height")), "30.5");
    EXPECT_STREQ(sm_prop_get_str(qty, prop("height")), "2.5");
    screen()->layout_mode = 0;
    EXPECT_EQ(sm_prop_get_int(s, prop("height")), core_height);
}

TEST_F(CoreScreen, AnchorsAsFractions) {
    const ObjectId qty = widget("qty");
    EXPECT_EQ(sm_prop_get_int(qty, prop("horiz_anchor")), 0);
    EXPECT_EQ(sm_prop_get_int(qty, prop("vertical_anchor")), 1);
    ASSERT_EQ(sm_prop_set_int(qty, prop("horiz_anchor"), 1), 0);
    EXPECT_EQ(addin(qty, 18), ".5");
    EXPECT_EQ(sm_prop_get_int(qty, prop("horiz_anchor")), 1);
    // Written straight into the attribute. 0.8 is not the ".5" that anchor 1 stores, yet it reads
    // as 2, so a read sorts fractions into anchors and does not need an exact match.
    ASSERT_EQ(addin_attr_set(header(qty), 18, 0, "0.8"), 0);
    EXPECT_EQ(sm_prop_get_int(qty, prop("horiz_anchor")), 2);
    EXPECT_EQ(sm_prop_set_int(qty, prop("horiz_anchor"), 3), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(widget("card1"), prop("horiz_anchor")), PR_E_ERROR);
}

TEST_F(CoreScreen, OtherPropsOfAnActiveXWidgetIsAList) {
    ScreenBuilder b("activex", 24, 80);
    b.field("ax", 2, 2, 10).widget(20).field("plain", 4, 2, 10);
    use(b);
    const ObjectId ax = widget("ax");
    ControlRecorder recorder;
    ASSERT_EQ(sm_prop_set_m_str(ax, prop("other_props"), 1, "first=1"), 0);
    ASSERT_EQ(sm_prop_set_m_str(ax, prop("other_props"), 2, "second=2"), 0);
    EXPECT_EQ(edit_count(header(ax)->ext, 62, 73), 2);
    EXPECT_STREQ(sm_prop_get_m_str(ax, prop("other_props"), 2), "second=2");
    EXPECT_STREQ(sm_prop_get_m_str(ax, prop("other_props"), 1), "first=1");
    EXPECT_EQ(notices(recorder), (std::vector<int>{73, 73}));
    EXPECT_EQ(sm_prop_set_m_str(ax, prop("other_props"), 1, std::string(252, 'x').c_str()), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_str(ax, prop("clsid"), "{x}"), PR_E_NO_SET);
    // Other widgets have none.
    EXPECT_EQ(sm_prop_get_m_str(widget("plain"), prop("other_props"), 1), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
}

// ---- Screens -------------------------------------------------------------------------------

TEST_F(CoreScreen, WindowStylesOfAScreen) {
    const ObjectId s = screen_id();
    ControlRecorder recorder;
    // One property spans two flags. Setting 2 leaves 134 on and 136 off, and both are announced,
    // 136 first, so a listener also hears about the flag that is off.
    ASSERT_EQ(sm_prop_set_int(s, prop("max_min"), 2), 0);
    EXPECT_EQ(addin_flag(s, 134), 1);
    EXPECT_EQ(addin_flag(s, 136), 0);
    EXPECT_EQ(sm_prop_get_int(s, prop("max_min")), 2);
    EXPECT_EQ(notices(recorder), (std::vector<int>{136, 134}));
    // Without this the notices of max_min would stand in front of those of startup in the next
    // comparison.
    recorder.clear();

    ASSERT_EQ(sm_prop_set_int(s, prop("startup"), 2), 0);
    EXPECT_EQ(addin_flag(s, 133), 1);
    EXPECT_EQ(addin_flag(s, 132), 0);
    EXPECT_EQ(sm_prop_get_int(s, prop("startup")), 2);
    EXPECT_EQ(notices(recorder), (std::vector<int>{132, 133}));

    ASSERT_EQ(sm_prop_set_int(s, prop("wallpaper_style"), 10), 0);
    EXPECT_EQ(sm_prop_get_int(s, prop("wallpaper_style")), 10);
    ASSERT_EQ(sm_prop_set_int(s, prop("close_item"), 0), 0);
    EXPECT_EQ(addin_flag(s, 130), 1);  // stored inverted
    EXPECT_EQ(sm_prop_get_int(s, prop("close_item")), 0);
}

TEST_F(CoreScreen, KeepOnTopOnlyForDialogsAndScreensInTheFrame) {
    const ObjectId s = screen_id();
    EXPECT_EQ(sm_prop_get_int(s, prop("keep_in_frame")), 1);
    EXPECT_EQ(sm_prop_get_int(s, prop("keep_on_top")), 0);
    EXPECT_EQ(sm_prop_set_int(s, prop("keep_on_top"), 1), PR_E_NO_SET);
    // Taken out of the frame (the stored flag is inverted).
    ASSERT_EQ(addin_attr_set(header(s), 143, 1, nullptr), 0);
    EXPECT_EQ(sm_prop_get_int(s, prop("keep_in_frame")), 0);
    EXPECT_EQ(sm_prop_get_int(s, prop("keep_on_top")), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(s, prop("parent_window")), PR_E_PROP);
    // Flag 143 is still set here, so it is the dialog flag that brings keep_on_top back. The two
    // properties swap: keep_on_top answers 0 and keep_in_frame no longer applies.
    screen()->flags |= SCR_DIALOG;
    EXPECT_EQ(sm_prop_get_int(s, prop("keep_on_top")), 0);
    EXPECT_EQ(sm_prop_get_int(s, prop("keep_in_frame")), PR_E_PROP);
    screen()->flags &= ~SCR_DIALOG;
}

TEST_F(CoreScreen, WithoutAPresentationLayer) {
    // No ControlRecorder exists in this test, so these are the answers with no hook in place: 0
    // for the window state and the tooltip times, 9999 for the row margin, PR_E_PROP for the
    // toolbar.
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("window_state")), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("tooltip_delay")), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("tooltip_duration")), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("default_row_margin")), 9999);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("toolbar_hidden")), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_str(screen_id(), prop("gui_start_row")), nullptr);
    // The application's title row of this vocabulary is the presentation layer's.
    EXPECT_EQ(sm_prop_get_str(PR_APPLICATION, prop("title")), nullptr);
    // The width is application state shared between tests. The one that sets 70 puts 240 back at
    // its end, so that this line does not depend on the order of tests.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("message_box_width")), 240);
}

TEST_F(CoreScreen, ThePresentationLayerAnswersForTheApplication) {
    ControlRecorder recorder;
    // Operation 793 answers by its return code, while 1294 and 1296 answer by writing through
    // call.data. The cast has to match the operation: an int32_t for 1294, a PropRequest for 1296.
    recorder.answer(793, 2);
    recorder.on_call([](const ost_test::ControlCall& call) {
        if (call.operation == 1294) *static_cast<int32_t*>(call.data) = 16;  // PV_TOOLBAR_TOP
        if (call.operation == 1296 && call.value == 0) static_cast<PropRequest*>(call.data)->int_value = 700;
    });
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("window_state")), 2);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("toolbar_current_site")), 16);
    recorder.answer(1295, PR_E_PROP);  // a driver without toolbars
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop("toolbar_hidden"), 1), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("tooltip_delay")), 700);
    // A set first reads the old value, recorded as -1, and then passes the new one on. For the
    // refused -1 it stops after the read, so the list ends in one -1, not two.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("default_row_margin"), 3), 0);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop("default_row_margin"), -1), PR_E_PROP_VAL);
    std::vector<int> margins;
    for (const auto& call : recorder.calls_of(3853)) margins.push_back(call.value);
    EXPECT_EQ(margins, (std::vector<int>{-1, 3, -1}));  // read, set 3, read (-1 refused)
}

TEST_F(CoreScreen, AWidthGivenToALabelSizedToItsContentsTrimsItInstead) {
    const ObjectId label = label_id(0);
    ASSERT_EQ(sm_prop_set_str(label, prop("gui_width"), "9"), 0);
    EXPECT_EQ(addin(label, 14), "9");
    // From here the width follows the text. The set of 12 still returns 0 but leaves the stored 9
    // alone; what it changes is the text, whose length becomes that of "Label:".
    ASSERT_EQ(sm_prop_set_int(label, prop("size_to_contents"), 1), 0);
    ASSERT_EQ(sm_prop_set_str(label, prop("gui_width"), "12"), 0);
    EXPECT_EQ(addin(label, 14), "9");
    EXPECT_EQ(static_cast<TextArea*>(pr_id_object(0, label))->length, 6);  // "Label:"
}

// ---- Boxes ----------------------------------------------------------------------------------

TEST_F(CoreScreen, PositionRegionOffClearsTheRegionSettings) {
    const ObjectId box = box_id(1);
    ASSERT_EQ(sm_prop_set_str(box, prop("min_horiz_space"), "1"), 0);
    ASSERT_EQ(sm_prop_set_str(box, prop("region_margin"), "2"), 0);
    EXPECT_EQ(addin(box, 51), "2");  // the second margin follows the first
    ASSERT_EQ(sm_prop_set_int(box, prop("horiz_shrinking"), 1), 0);
    EXPECT_EQ(addin(box, 52), "K");
    EXPECT_EQ(sm_prop_get_int(box, prop("horiz_shrinking")), 1);
    EXPECT_EQ(sm_prop_get_int(box, prop("position_region")), 1);
    // Flag 153 is stored inverted, so off is 1. Turning the region off removes attributes 48 to
    // 53, the margin and the shrinking letter K among them, which is why horiz_shrinking then
    // reads 0.
    ASSERT_EQ(sm_prop_set_int(box, prop("position_region"), 0), 0);
    EXPECT_EQ(addin_flag(box, 153), 1);
    for (int a = 48; a <= 53; ++a) EXPECT_EQ(addin(box, a), "<none>") << a;
    EXPECT_EQ(sm_prop_get_int(box, prop("horiz_shrinking")), 0);
    // Anchors of a box apply only while its region layout is on.
    EXPECT_EQ(sm_prop_get_int(box, prop("horiz_anchor")), PR_E_ERROR);
}

TEST_F(CoreScreen, TrimEndsOfLines) {
    const ObjectId line = box_id(0);
    EXPECT_EQ(sm_prop_get_int(line, prop("trim_ends")), 133);  // PV_TRIM_NEITHER
    // The order matters to the check below: 133 is the last value stored, and it leaves "N" in
    // attribute 67.
    for (int value : {130, 131, 132, 133}) {
        ASSERT_EQ(sm_prop_set_int(line, prop("trim_ends"), value), 0);
        EXPECT_EQ(sm_prop_get_int(line, prop("trim_ends")), value);
    }
    EXPECT_EQ(addin(line, 67), "N");
    // 7 is a bad value for a property that the line has. For box 1 the property does not apply at
    // all, hence the two different codes.
    EXPECT_EQ(sm_prop_set_int(line, prop("trim_ends"), 7), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(box_id(1), prop("trim_ends")), PR_E_PROP);
}

}  // namespace

namespace {

// A picture on a button: the presentation layer hears that its size may
// change before the picture itself; keeping the image's size applies only
// with a picture, and turning it off drops the image's kept size.
TEST_F(CoreScreen, PicturesAndWhatDependsOnThem) {
    const ObjectId ok = widget("ok");
    EXPECT_EQ(sm_prop_get_int(ok, prop("keep_image_size")), PR_E_PROP);
    {
        ControlRecorder recorder;
        ASSERT_EQ(sm_prop_set_str(ok, prop("active_pixmap"), "logo.bmp"), 0);
        EXPECT_EQ(notices(recorder), (std::vector<int>{14, 13, 28}));
    }
    EXPECT_EQ(sm_prop_get_int(ok, prop("keep_image_size")), 0);
    ASSERT_EQ(sm_prop_set_int(ok, prop("keep_image_size"), 1), 0);
    ASSERT_EQ(addin_attr_set(header(ok), 68, 0, "32"), 0);
    ASSERT_EQ(addin_attr_set(header(ok), 69, 0, "16"), 0);
    ASSERT_EQ(sm_prop_set_int(ok, prop("keep_image_size"), 0), 0);
    EXPECT_EQ(addin(ok, 68), "<none>");
    EXPECT_EQ(addin(ok, 69), "<none>");
}

TEST_F(CoreScreen, RowsThatApplyByWidgetTypeAndBoxKind) {
    struct Case {
        const char* what;
        ObjectId object;
        const char* property;
        int want;   // of setting "1"
    };
    // The ids are looked up while the table is built, so it has to stay inside the test, where the
    // fixture's screen exists. A want of 0 means that the property applies to the object.
    const Case cases[] = {
        {"auto_horiz_resize of a dynamic label", widget("dyn"), "auto_horiz_resize", PR_E_PROP},
        {"auto_horiz_resize of a list box", widget("list"), "auto_horiz_resize", 0},
        {"auto_vert_resize of a push button", widget("ok"), "auto_vert_resize", PR_E_PROP},
        {"gui_end_row of a horizontal line", box_id(0), "gui_end_row", PR_E_ERROR},
        {"gui_end_column of a horizontal line", box_id(0), "gui_end_column", 0},
        {"gui_end_row of a box", box_id(1), "gui_end_row", 0},
        {"gui_start_column of a layout area", box_id(2), "gui_start_column", PR_E_ERROR},
        {"trim_ends of a box", box_id(1), "trim_ends", PR_E_PROP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_str(c.object, prop(c.property), "1"), c.want);
    }
    EXPECT_EQ(addin_flag(widget("list"), 157), 1);
}

TEST_F(CoreScreen, TooltipDisplayIsTheScreenManagersOption) {
    // OPTION_READ_ONLY asks without changing. The option is the screen manager's and outlives the
    // screen, so the value found is kept and put back at the end.
    const int before = sm_option(TOOLTIP_DISPLAY, OPTION_READ_ONLY);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("tooltip_display"), 0), 0);
    EXPECT_EQ(sm_option(TOOLTIP_DISPLAY, OPTION_READ_ONLY), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("tooltip_display"), 1), 0);
    EXPECT_EQ(sm_option(TOOLTIP_DISPLAY, OPTION_READ_ONLY), 1);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("tooltip_display")), 1);
    sm_option(TOOLTIP_DISPLAY, before);
}

}  // namespace
