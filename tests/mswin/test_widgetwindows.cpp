// Widget windows as the widget table makes them: the attachment hook around
// widgets and labels, what a new widget takes from its element (activity,
// selection, mnemonic), the 3-D look's sizes and the tab-control set-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwbutton.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwlabel.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwidgetsize.h"
#include "mswin/mwwinmap.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/pilabel.h"
#include "pi/piwidget.h"
#include "screens/appoptions.h"
#include "screens/screenrec.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// Opens real screens through the driver and looks at the windows that result. A test builds a
// screen with ScreenBuilder, opens it, and goes from form and field number to the driver record,
// whose window and control_data it then checks with ordinary Win32 calls. The attachment hook and
// the two option words belong to the whole process, not to a form, so a test that changes them
// relies on TearDown to put them back before the next one runs.
class WidgetWindows : public OpenFormTest {
protected:
    // The hook is cleared before the base class cleans up, so nothing that happens to windows from
    // here on reaches a test's recorder. Both option words are cleared over the full 32-bit mask,
    // whichever bit a test had set.
    void TearDown() override {
        mw_context().hook = nullptr;
        app_options_set(APP_OPTION_WORD_1, 0xFFFFFFFF, false);
        app_options_set(APP_OPTION_WORD_2, 0xFFFFFFFF, false);
        OpenFormTest::TearDown();
    }
    // Field numbers count from 1 in the order the builder added the fields. The driver hands back
    // an untyped pointer that is cast unchecked, so callers assert that it is not null before
    // using it.
    static FieldDriverRecord* record_of(PiForm* form, int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
    }
    static DWORD style_of(HWND w) { return static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE)); }
    static DWORD ex_style_of(HWND w) { return static_cast<DWORD>(GetWindowLongPtrA(w, GWL_EXSTYLE)); }
};

struct HookCall {
    int code;
    HWND window;
    void* data;
};
// The hook is a plain function pointer without a context argument, so its calls are gathered in a
// static list. The list outlives a test: clear it before each phase that is to be counted.
std::vector<HookCall>& hook_calls() {
    static std::vector<HookCall> calls;
    return calls;
}
int recording_hook(int code, HWND window, void* data) {
    hook_calls().push_back({code, window, data});
    return 0;
}

// Codes seen here: 1007 and 1009 report a widget and a label being attached, 1008 and 1010 the
// same two going away.
TEST_F(WidgetWindows, TheAttachmentHookHearsWidgetsAndLabelsComeAndGo) {
    hook_calls().clear();
    mw_context().hook = recording_hook;
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).label(1, 2, "Name").field("item", 2, 10, 8)));
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* widget = record_of(form, 1);
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->window, nullptr);
    const HWND widget_window = widget->window;

    // The hook may hear other codes while the form opens, so just the two attachment codes are
    // kept before counting.
    std::vector<HookCall> made;
    for (const HookCall& c : hook_calls())
        if (c.code == 1007 || c.code == 1009) made.push_back(c);
    // One field and one label give exactly two calls; a second report for the same window would
    // fail here.
    ASSERT_EQ(made.size(), 2u);
    bool widget_seen = false, label_seen = false;
    for (const HookCall& c : made) {
        ASSERT_NE(c.window, nullptr);
        // Slot 0 of the window's properties holds the same record pointer that the hook was given
        // as data.
        EXPECT_EQ(mw_window_prop_get(c.window, 0), c.data);
        if (c.code == 1007) {
            widget_seen = true;
            EXPECT_EQ(c.window, widget_window);
            EXPECT_EQ(c.data, widget);
        } else {
            label_seen = true;
            EXPECT_EQ(lowercase(class_of(c.window)), "static");
        }
    }
    EXPECT_TRUE(widget_seen);
    EXPECT_TRUE(label_seen);

    // The form is torn down by hand while the recorder is still installed, since TearDown removes
    // the hook first. Clearing the list keeps the attachment calls out of the counts below.
    hook_calls().clear();
    pi_form_teardown(form);
    int going_widget = 0, going_label = 0;
    for (const HookCall& c : hook_calls()) {
        if (c.code == 1008) {
            ++going_widget;
            // The window handle and record pointer were taken before the teardown and are merely
            // compared here, not followed, because what they point to may be gone by now.
            EXPECT_EQ(c.window, widget_window);
            EXPECT_EQ(c.data, widget);
        }
        if (c.code == 1010) ++going_label;
    }
    EXPECT_EQ(going_widget, 1);
    EXPECT_EQ(going_label, 1);
}

// Four fields cover three properties: "go" is protected, "on" and "tog" are selected, and "off" is
// the plain counterpart that shows the checked state does not come by default.
TEST_F(WidgetWindows, ANewWidgetTakesItsElementsActivityAndSelection) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40)
                                 .field("go", 2, 10, 6)
                                 .widget(WT_PUSH_BUTTON)
                                 .protect(PROT_TPROTECT)
                                 .field("on", 4, 10, 4)
                                 .widget(WT_CHECK_BOX)
                                 .selected({1})
                                 .field("off", 5, 10, 4)
                                 .widget(WT_CHECK_BOX)
                                 .field("tog", 6, 10, 6)
                                 .widget(WT_TOGGLE_BUTTON)
                                 .selected({1})));
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* button = record_of(form, 1);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->window, nullptr);
    EXPECT_FALSE(IsWindowEnabled(button->window));

    FieldDriverRecord* on = record_of(form, 2);
    FieldDriverRecord* off = record_of(form, 3);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    // Without the protection given to the push button, the check box window stays enabled.
    EXPECT_TRUE(IsWindowEnabled(on->window));
    EXPECT_EQ(SendMessageA(on->window, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(off->window, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // A toggle button is drawn by the driver: its record keeps the state.
    FieldDriverRecord* toggle = record_of(form, 4);
    ASSERT_NE(toggle, nullptr);
    // control_data is untyped; reading it as ButtonDrawState fits this widget because the driver
    // draws it and keeps the state there.
    const auto* state = static_cast<const ButtonDrawState*>(toggle->control_data);
    ASSERT_NE(state, nullptr);
    // Masking first lets the record carry other flags without failing the test.
    EXPECT_EQ(state->flags & MW_BUTTON_CHECKED, MW_BUTTON_CHECKED);
}

// The attribute value 2 places the ampersand before the character at offset 2, so "Save" becomes
// "Sa&ve".
TEST_F(WidgetWindows, ADisplayTextShowsItsMnemonicWhenMadeAndWhenRefreshed) {
    PiForm* form = open(push(
        ScreenBuilder("one", 10, 40).field("lbl", 2, 10, 8).widget(WT_DYNAMIC_LABEL).attr_bytes(56, {2}).value(1, "Save")));
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->window, nullptr);
    // Five characters cover the value and its ampersand; whatever may follow in the 8-wide field
    // is left out of the comparison.
    EXPECT_EQ(text_of(field->window).substr(0, 5), "Sa&ve");
    // Emptying the window first means the text checked next can come from nowhere but the refresh.
    SetWindowTextA(field->window, "");
    EXPECT_EQ(mw_widget_refresh(field), 0);
    EXPECT_EQ(text_of(field->window).substr(0, 5), "Sa&ve");
}

// Each case opens a list box under one compatibility bit and compares the window with the
// display's own pixel size, so the expectations hold for whatever font is in use.
TEST_F(WidgetWindows, AThreeDListBoxGrowsByTheCompatibilitySizes) {
    struct Case {
        const char* what;
        MwCompatBit bit;  // word 0 bit 0: none
        // Pixels added to the width and to the height alike.
        int growth;
        bool border;
    };
    const Case cases[] = {
        {"no compatibility size", MwCompatBit{0, 0}, 0, true},
        {"the big list boxes", MW_COMPAT_OST4_BIG_LISTBOX, 4, true},
        {"the old widget sizes", MW_COMPAT_VEL420_WIDGET_SIZE, 4, true},
        {"the 16-bit list box height", MW_COMPAT_W16_LB_HEIGHT, 2, false},
        {"the 32-bit list box height", MW_COMPAT_W32_LB_HEIGHT, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases run inside one test, so the options are cleared on each pass; otherwise the
        // bit of an earlier case would still count in the later ones.
        app_options_set(APP_OPTION_WORD_1, 0xFFFFFFFF, false);
        app_options_set(APP_OPTION_WORD_2, 0xFFFFFFFF, false);
        // The bit's word number selects the option word it lives in. The first case has bit 0 and
        // sets nothing, which gives the baseline with no growth.
        if (c.bit.bit != 0) app_options_set(c.bit.word == 0 ? APP_OPTION_WORD_1 : APP_OPTION_WORD_2, c.bit.bit, true);
        // Set before the form is opened, because the list window is made, with its styles and
        // size, during the opening.
        mw_context().flags |= MW_3D_CONTROLS | MW_3D_FORMS;
        PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("list", 2, 10, 8).widget(WT_LIST_BOX).array(3)));
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* list = record_of(form, 1);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->window, nullptr);
        int16_t width = 0, height = 0;
        pi_display_pixel_size(list->display, &width, &height);
        // For the big list boxes, for example, the window must be 4 pixels wider and 4 higher than
        // the display says.
        EXPECT_EQ(window_size(list->window).cx, width + c.growth);
        EXPECT_EQ(window_size(list->window).cy, height + c.growth);
        // The two list box height options go with a window without WS_BORDER, while the client
        // edge is expected in all five cases.
        EXPECT_EQ((style_of(list->window) & WS_BORDER) != 0, c.border);
        EXPECT_EQ(ex_style_of(list->window) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    }
}

TEST_F(WidgetWindows, TheTabControlRowPutsFourTextTabsOnlyAtTheFirstSetUp) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 8)));
    ASSERT_NE(form, nullptr);
    HWND tabs = CreateWindowExA(0, "SysTabControl32", "", WS_CHILD, 0, 0, 200, 40, mw_form_window(form), nullptr,
                                nullptr, nullptr);
    ASSERT_NE(tabs, nullptr);
    // A zeroed record with nothing but its window filled in is enough for this row's set-up, so no
    // field of that widget type is needed.
    FieldDriverRecord record{};
    record.window = tabs;
    const WidgetTypeEntry* row = mw_widget_type_find(16);
    ASSERT_NE(row, nullptr);
    // The second argument decides: 0 leaves the control without tabs, 1 inserts the four.
    EXPECT_EQ(row->setup(&record, 0), 0);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(row->setup(&record, 1), 0);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 4);
    const std::string labels[] = {"< 1 >", "<               2               >", "< 3 >", "< 4 >"};
    for (int k = 0; k < 4; ++k) {
        char text[64] = {};
        TCITEMA item{};
        // The image is asked for as well. The item starts with iImage at 0, so the -1 checked
        // below must have been written by the control.
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ASSERT_NE(SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item)), 0);
        EXPECT_EQ(std::string(text), labels[k]);
        EXPECT_EQ(item.iImage, -1);
    }
    DestroyWindow(tabs);
}

TEST_F(WidgetWindows, FocusElsewhereClearsTheSelectionLeftInAComboBoxsEditPart) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40)
                                 .field("colour", 2, 10, 12)
                                 .combo_box(2)
                                 .option_item("red")
                                 .option_item("green")
                                 .value(1, "yellowish")
                                 .field("descr", 5, 10, 8)
                                 .value(1, "zz")));
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* combo = record_of(form, 1);
    FieldDriverRecord* text = record_of(form, 2);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(text, nullptr);
    const auto* state = static_cast<const ComboState*>(combo->control_data);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->edit, nullptr);
    ShowWindow(mw_form_window(form), SW_SHOW);
    SetFocus(state->edit);
    // Selects offsets 1 up to 4 of "yellowish", that is "ell", so there is something to clear.
    SendMessageA(state->edit, EM_SETSEL, 1, 4);
    SetFocus(text->window);  // where a click into it puts the focus
    EXPECT_EQ(mw_selection_window(), nullptr);
    // CB_GETEDITSEL packs the start into the low word and the end into the high word. Equal halves
    // mean an empty selection, wherever the caret stands.
    const auto both = static_cast<DWORD>(SendMessageA(combo->window, CB_GETEDITSEL, 0, 0));
    EXPECT_EQ(LOWORD(both), HIWORD(both));

    // The focus leaving for a window of no widget and coming back to the
    // edit part leaves its selection alone.
    SetFocus(state->edit);
    SendMessageA(state->edit, EM_SETSEL, 1, 4);
    // The form's own window belongs to no widget, so the combo box remains the selection window
    // and its 1 to 4 range must survive the round trip.
    SetFocus(mw_form_window(form));
    EXPECT_EQ(mw_selection_window(), combo->window);
    SetFocus(state->edit);
    const auto kept = static_cast<DWORD>(SendMessageA(combo->window, CB_GETEDITSEL, 0, 0));
    EXPECT_EQ(LOWORD(kept), 1);
    EXPECT_EQ(HIWORD(kept), 4);
}

}  // namespace
