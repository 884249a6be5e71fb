// Tooltips: the shared tooltip control shows an object's text when the
// pointer rests on its window, with "%N" as line breaks; tools are added once
// per object; the TOOLTIP_DISPLAY option hides the tips; the style and delay
// operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwframebars.h"
#include "mswin/mwlabel.h"
#include "mswin/mwtooltip.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "props/occprops.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kTooltipCode = 119;
constexpr int kPropTooltipDelay = 3330;
constexpr int kPropTooltipDuration = 3331;

class DriverTooltips : public OpenFormTest {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        previous_option_ = sm_option(TOOLTIP_DISPLAY, 1);
    }
    void TearDown() override {
        sm_option(TOOLTIP_DISPLAY, previous_option_);
        // The forms' labels go before the forms.
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
    }
    HWND tip() const { return mw_context().tooltip; }
    int tool_count() const { return static_cast<int>(SendMessageA(tip(), TTM_GETTOOLCOUNT, 0, 0)); }
    // The window of the screen's first label.
    static HWND label_window(ScreenRecord* screen) {
        MwLabelRecord* record = mw_label_record(pi_label_of(xi_screen_first_label(screen)));
        return record != nullptr ? record->window : nullptr;
    }
    // Rests the pointer on the (shown) window for longer than the initial delay.
    static void hover(HWND window) {
        ShowWindow(window, SW_SHOWNA);
        winsys::run_script(winsys::Script().move_mouse(winsys::Where(window, POINT{3, 3})));
        winsys::advance(2000);
    }
    int previous_option_ = 0;
};

TEST_F(DriverTooltips, TwoLineBreaksShowThreeLinesAndTheWidestLineIsTheMaximumWidth) {
    ScreenRecord* s =
        push(ScreenBuilder("tips", 10, 40).label(1, 2, "Code").attr(kTooltipCode, "One%NA longer line%NThree"));
    open(s);
    HWND window = label_window(s);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(tool_count(), 1);
    hover(window);
    EXPECT_EQ(winsys::tooltip_text(), "One\r\nA longer line\r\nThree");
    HDC dc = GetDC(tip());
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(tip(), WM_GETFONT, 0, 0)));
    SIZE widest{};
    GetTextExtentPoint32A(dc, "A longer line", 13, &widest);
    SelectObject(dc, old);
    ReleaseDC(tip(), dc);
    EXPECT_EQ(SendMessageA(tip(), TTM_GETMAXTIPWIDTH, 0, 0), widest.cx);
}

TEST_F(DriverTooltips, WithTooltipDisplayOffNoTipShowsAndTheToolStays) {
    ScreenRecord* s = push(ScreenBuilder("tips", 10, 40).label(1, 2, "Code").attr(kTooltipCode, "The item code"));
    open(s);
    HWND window = label_window(s);
    ASSERT_NE(window, nullptr);
    sm_option(TOOLTIP_DISPLAY, 0);
    hover(window);
    EXPECT_EQ(winsys::tooltip_text(), "");
    EXPECT_EQ(tool_count(), 1);
}

TEST_F(DriverTooltips, RegisteringAnObjectTwiceAddsItsToolOnce) {
    ScreenRecord* s = push(ScreenBuilder("tips", 10, 40).label(1, 2, "Code").attr(kTooltipCode, "The item code"));
    open(s);
    TextArea* label = xi_screen_first_label(s);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(op(PI_OP_TOOLTIPS_REGISTER, 0, label), 0);
    EXPECT_EQ(tool_count(), 1);
    // Removed with the window, and registered again afterwards.
    wc_tooltip_window_unregister(label_window(s));
    EXPECT_EQ(tool_count(), 0);
    EXPECT_EQ(op(PI_OP_TOOLTIPS_REGISTER, 0, label), 0);
    EXPECT_EQ(tool_count(), 1);
}

TEST_F(DriverTooltips, DelaysRefuseZeroAndValuesBelowMinusOne) {
    struct Case {
        int property;
        int value;
        int answer;
    };
    for (const Case& c : {Case{kPropTooltipDelay, 0, -8}, Case{kPropTooltipDelay, -2, -8},
                          Case{kPropTooltipDuration, 0, -8}, Case{kPropTooltipDelay, 700, 0},
                          Case{kPropTooltipDuration, 3000, 0}}) {
        PropRequest request{};
        request.property = c.property;
        request.int_value = c.value;
        EXPECT_EQ(op(PI_OP_TOOLTIP_DELAY, 1, &request), c.answer) << c.property << " " << c.value;
    }
    PropRequest read{};
    read.property = kPropTooltipDelay;
    EXPECT_EQ(op(PI_OP_TOOLTIP_DELAY, 0, &read), 0);
    EXPECT_EQ(read.int_value, 700);
    read.property = kPropTooltipDuration;
    op(PI_OP_TOOLTIP_DELAY, 0, &read);
    EXPECT_EQ(read.int_value, 3000);
    // -1 is accepted: the default delay again.
    PropRequest reset{};
    reset.property = kPropTooltipDelay;
    reset.int_value = -1;
    EXPECT_EQ(op(PI_OP_TOOLTIP_DELAY, 1, &reset), 0);
    op(PI_OP_TOOLTIP_DELAY, 0, &read);
    read.property = kPropTooltipDelay;
    op(PI_OP_TOOLTIP_DELAY, 0, &read);
    EXPECT_EQ(read.int_value, static_cast<int>(GetDoubleClickTime()));
}

TEST_F(DriverTooltips, TheStyleOperationsReplaceTheLowSixteenBitsOfBothTooltipWindows) {
    HWND toolbar_tip = mw_tooltip_ctrl();  // the frame's class-library tooltip
    ASSERT_NE(toolbar_tip, nullptr);
    for (HWND w : {tip(), toolbar_tip}) SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | 0x7);
    EXPECT_EQ(op(PI_OP_TOOLTIP_STYLE_SET, TTS_NOPREFIX, nullptr), 1);
    for (HWND w : {tip(), toolbar_tip}) {
        EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & 0xFFFF, TTS_NOPREFIX);
        EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_POPUP, WS_POPUP);  // the high bits stay
    }
    int32_t style = -1;
    EXPECT_EQ(op(PI_OP_TOOLTIP_STYLE_GET, 0, &style), 1);
    EXPECT_EQ(style, TTS_NOPREFIX);
}

TEST(TooltipLineBreaks, ATextLongerThanTheBufferIsCutInsideIt) {
    std::string text;
    for (int k = 0; k < 100; ++k) text += "ab%N";
    std::vector<char> out(256, 'x');
    const int lines = mw_tooltip_break_lines(text.c_str(), out.data(), static_cast<int>(out.size()));
    const std::string broken(out.data());
    EXPECT_EQ(out.back(), 'x');  // nothing written past the text's terminator
    // 63 units of "ab" and a break fit, then the last "ab" without its break.
    EXPECT_EQ(broken.size(), 63u * 4 + 2);
    EXPECT_EQ(broken.substr(0, 8), "ab\r\nab\r\n");
    EXPECT_EQ(lines, 64);
}

}  // namespace

namespace {

class DriverTooltipRows : public DriverTooltips {
protected:
    static HWND widget_of(PiForm* form, int field_number) {
        auto* r = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
        return r != nullptr ? r->window : nullptr;
    }
};

TEST_F(DriverTooltipRows, AListRowShowsItsOccurrencesOwnText) {
    ScreenRecord* s = push(ScreenBuilder("rows", 12, 40).field("items", 2, 10, 12).array(4).widget(WT_LIST_BOX));
    FieldRecord* field = xi_screen_elem(s, 1)->field;
    OccPropStore* store = pr_occ_create(field, OCC_KEY_TOOLTIP);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(pr_occ_put(store, 1, "First row"), 0);
    ASSERT_EQ(pr_occ_put(store, 2, "Second row"), 0);
    PiForm* form = open(s);
    HWND list = widget_of(form, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(lowercase(class_of(list)), "listbox");
    EXPECT_EQ(op(PI_OP_TOOLTIPS_REGISTER, 0, field), 0);
    EXPECT_EQ(tool_count(), 1);
    const int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    ShowWindow(list, SW_SHOWNA);
    winsys::run_script(winsys::Script().move_mouse(winsys::Where(list, POINT{4, row + row / 2})));
    winsys::advance(2000);
    EXPECT_EQ(winsys::tooltip_text(), "Second row");
    // Leaving the row's rectangle pops the tip; moving on in the row above asks anew.
    winsys::run_script(winsys::Script()
                           .move_mouse(winsys::Where(list, POINT{4, row / 2}))
                           .move_mouse(winsys::Where(list, POINT{5, row / 2})));
    winsys::advance(2000);
    EXPECT_EQ(winsys::tooltip_text(), "First row");
}

}  // namespace

namespace {

// A label made without a tooltip text gets its tool when a procedure gives it
// one later (the property change reaches the driver as op 3082).
TEST_F(DriverTooltips, ALabelMadeWithoutATextGetsItsToolWhenTheTextIsSetLater) {
    ScreenRecord* s = push(ScreenBuilder("tips", 10, 40).label(1, 2, "Code"));
    open(s);
    HWND window = label_window(s);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(tool_count(), 0);
    const ObjectId label = pr_id_of(0, OBJ_KIND_LABEL, xi_screen_first_label(s));
    ASSERT_GT(label, 0);
    ASSERT_EQ(pr_core_register(), 0);  // the properties, as at start-up
    const int kPropTooltip = sm_prop_name_to_id("tooltip");
    ASSERT_GT(kPropTooltip, 0);
    // The screen manager tells the layer, which tells the driver.
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    EXPECT_EQ(sm_prop_set_str(label, kPropTooltip, "Set later"), 0);
    EXPECT_EQ(tool_count(), 1);
    hover(window);
    EXPECT_EQ(winsys::tooltip_text(), "Set later");
    // A second change adds no second tool.
    EXPECT_EQ(sm_prop_set_str(label, kPropTooltip, "Changed"), 0);
    xi_set_control_hook(previous);
    EXPECT_EQ(tool_count(), 1);
}

}  // namespace

namespace {

// A list box or a multi-line text shows the whole array in one window: that
// window is registered once, not once for each element.
TEST_F(DriverTooltipRows, AWholeArrayWidgetIsRegisteredOnce) {
    for (int widget_type : {static_cast<int>(WT_LIST_BOX), 3}) {
        SCOPED_TRACE(widget_type);
        ScreenRecord* s = push(ScreenBuilder("rows", 12, 40)
                                   .field("items", 2, 10, 12)
                                   .array(4)
                                   .widget(widget_type)
                                   .attr(kTooltipCode, "The items"));
        FieldRecord* field = xi_screen_elem(s, 1)->field;
        winsys::spy_clear();
        PiForm* form = open(s);
        HWND window = widget_of(form, 1);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(op(PI_OP_TOOLTIPS_REGISTER, 0, field), 0);
        int adds = 0;
        for (const winsys::SpyEntry& e : winsys::spy(tip()))
            if (e.message == TTM_ADDTOOLA) ++adds;
        EXPECT_EQ(adds, 1);
    }
}

// An array of single-line texts has a window per element: each is a tool.
TEST_F(DriverTooltipRows, EachElementOfAnArrayOfTextsIsATool) {
    ScreenRecord* s =
        push(ScreenBuilder("rows", 12, 40).field("items", 2, 10, 12).array(3).attr(kTooltipCode, "The items"));
    FieldRecord* field = xi_screen_elem(s, 1)->field;
    open(s);
    EXPECT_EQ(op(PI_OP_TOOLTIPS_REGISTER, 0, field), 0);
    EXPECT_EQ(tool_count(), 3);
}

}  // namespace

namespace {

// The tool flags by widget kind: list boxes and multi-line texts are tools
// without subclassing (their own procedures relay, minding the row whose
// text is shown), other widgets and labels are subclassed by the control;
// the tool's text is always asked for.
TEST_F(DriverTooltips, ToolFlagsByWidgetKind) {
    struct Case {
        const char* what;
        int widget_type;   // -1: a label
        UINT flags;
    };
    const Case cases[] = {
        {"single-line text", WT_TEXT, TTF_IDISHWND | TTF_SUBCLASS},
        {"single-line text widget", 2, TTF_IDISHWND | TTF_SUBCLASS},
        {"list box", WT_LIST_BOX, TTF_IDISHWND},
        {"multi-line text", 3, TTF_IDISHWND},
        {"push button", WT_PUSH_BUTTON, TTF_IDISHWND | TTF_SUBCLASS},
        {"check box", WT_CHECK_BOX, TTF_IDISHWND | TTF_SUBCLASS},
        {"label", -1, TTF_IDISHWND | TTF_SUBCLASS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("tips", 10, 40);
        if (c.widget_type < 0) {
            b.label(1, 2, "Code").attr(kTooltipCode, "Tip");
        } else {
            b.field("f", 2, 2, 8).widget(c.widget_type).value(1, "x").attr(kTooltipCode, "Tip");
        }
        ScreenRecord* s = push(b);
        PiForm* form = open(s);
        ASSERT_NE(form, nullptr);
        HWND window = nullptr;
        if (c.widget_type < 0) {
            window = label_window(s);
        } else {
            auto* field = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, 1));
            ASSERT_NE(field, nullptr);
            window = field->window;
        }
        ASSERT_NE(window, nullptr);
        TOOLINFOA info{};
        info.cbSize = sizeof info;
        info.hwnd = window;
        info.uId = reinterpret_cast<UINT_PTR>(window);
        ASSERT_NE(SendMessageA(tip(), TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
        EXPECT_EQ(info.uFlags & (TTF_IDISHWND | TTF_SUBCLASS), c.flags);
        EXPECT_EQ(info.lpszText, LPSTR_TEXTCALLBACKA);
        pi_form_teardown(form);
        pi_form_destroy(form, 0);
        forms_.pop_back();
        stack_.pop();
        --pushed_;
    }
}

}  // namespace

namespace {

// The text of an element's window by widget kind: a text or a button shows
// its occurrence's own text; an option menu, a combo box or a slider shows
// the field's text whatever its occurrence.
TEST_F(DriverTooltipRows, AnElementsTextIsItsOccurrencesExceptForChoicesAndSliders) {
    struct Case {
        const char* what;
        int widget_type;
        const char* want;   // over the second element
    };
    const Case cases[] = {
        {"single-line text", WT_TEXT, "Second"},
        {"push button", WT_PUSH_BUTTON, "Second"},
        {"option menu", WT_OPTION_MENU, "The field"},
        {"combo box", WT_COMBO_BOX, "The field"},
        {"slider", WT_HSCALE, "The field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(ScreenBuilder("occ", 16, 40)
                                   .field("items", 2, 10, 8)
                                   .widget(c.widget_type)
                                   .array(3, 3)
                                   .value(1, "a")
                                   .value(2, "b")
                                   .value(3, "c")
                                   .attr(kTooltipCode, "The field"));
        FieldRecord* field = xi_screen_elem(s, 1)->field;
        OccPropStore* store = pr_occ_create(field, OCC_KEY_TOOLTIP);
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(pr_occ_put(store, 2, "Second"), 0);
        PiForm* form = open(s);
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* second = mw_field_record(pi_elem_display(xi_screen_elem(s, 2)));
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second->window, nullptr);
        ShowWindow(mw_form_window(form), SW_SHOWNA);
        ShowWindow(second->window, SW_SHOWNA);
        // The control asks the element's window for the text of its tool.
        NMTTDISPINFOA request{};
        request.hdr.hwndFrom = tip();
        request.hdr.idFrom = reinterpret_cast<UINT_PTR>(second->window);
        request.hdr.code = TTN_GETDISPINFOA;
        EXPECT_EQ(SendMessageA(second->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request)), 1);
        ASSERT_NE(request.lpszText, nullptr);
        EXPECT_STREQ(request.lpszText, c.want);
        pi_form_teardown(form);
        pi_form_destroy(form, 0);
        forms_.pop_back();
        stack_.pop();
        --pushed_;
    }
}

}  // namespace

namespace {

// A single-line text is subclassed by the tooltip control, which hears the
// pointer rest on it and shows the field's tip.
TEST_F(DriverTooltips, ASingleLineTextShowsItsTip) {
    ScreenRecord* s = push(ScreenBuilder("text", 10, 40).field("code", 2, 10, 8).value(1, "abc").attr(kTooltipCode, "The code"));
    PiForm* form = open(s);
    ASSERT_NE(form, nullptr);
    auto* field = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, 1));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->window, nullptr);
    ShowWindow(mw_form_window(form), SW_SHOWNA);
    hover(field->window);
    EXPECT_EQ(winsys::tooltip_text(), "The code");
}

}  // namespace
