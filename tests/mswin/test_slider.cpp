// The slider window: range, value texts, scrolling, typed text and settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwslider.h"
#include "pi/pidisplay.h"
#include "pi/pievents.h"
#include "pi/pigeom.h"
#include "screens/screenrec.h"
#include "support/mswin_harness.h"
#include "support/winsys_harness.h"
#include "test_openform.h"

namespace {

// Tests the slider window, a trackbar joined to an edit field, first by itself and then as the
// scale widget of a form. The Slider fixture puts sliders into a plain parent window and sends
// them the scroll messages a trackbar would send, then compares the trackbar's position with the
// edit field's text. What the slider tells its parent is kept in a global list that the parent's
// window procedure fills. The scale tests open a screen with a scale field and read the trackbar's
// range or drag its thumb with a played mouse.
struct ParentMessage {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
// Global because a window procedure has no way to the fixture object. SetUp empties it, and a test
// that reads it empties it again after creating its slider.
std::vector<ParentMessage> g_parent_messages;

// Keeps scroll and command messages and answers 0 for them; other messages get the default
// handling.
LRESULT CALLBACK parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_HSCROLL || message == WM_VSCROLL || message == WM_COMMAND) {
        g_parent_messages.push_back({message, wparam, lparam});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Owns the parent window. Sliders are its children, so destroying it in TearDown also ends those a
// test left open.
class Slider : public ::testing::Test {
protected:
    // The driver must be started before the parent is made, because the instance handle used for
    // the class and the window comes from its context.
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        g_parent_messages.clear();
        WNDCLASSA cls{};
        cls.lpfnWndProc = parent_proc;
        cls.hInstance = mw_context().instance;
        cls.lpszClassName = "slider_parent";
        RegisterClassA(&cls);
        parent_ = CreateWindowExA(0, "slider_parent", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, mw_context().instance, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    // The window goes before its class, since a class with a living window cannot be unregistered,
    // and the context is forgotten last because its instance is still needed here.
    void TearDown() override {
        DestroyWindow(parent_);
        UnregisterClassA("slider_parent", mw_context().instance);
        mswin_test_forget();
    }

    // Creates a slider 200 by 60 pixels, or 60 by 200 when vertical, and returns null when the
    // window refuses its parameters. For a child window the menu argument carries the control id,
    // which the parent later finds in WM_COMMAND.
    HWND make(float minimum, float maximum, int digits, bool horizontal, int id = 7) {
        SliderCreateParams params{minimum, maximum, digits, 16, horizontal ? 1u : 0u};
        HWND w = CreateWindowExA(0, "SLIDER", "", WS_CHILD | WS_VISIBLE, 10, 10, horizontal ? 200 : 60,
                                 horizontal ? 60 : 200, parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                                 mw_context().instance, &params);
        // Handles whatever the creation left in the queue before a test measures or scrolls.
        winsys::run_until_idle();
        return w;
    }
    static HWND edit(HWND slider) { return reinterpret_cast<HWND>(SendMessageA(slider, MW_SLIDER_EDIT_WINDOW, 0, 0)); }
    static HWND control(HWND slider) { return GetDlgItem(slider, MW_SLIDER_CONTROL_ID); }
    static std::string text(HWND slider) {
        char buffer[64] = {};
        GetWindowTextA(edit(slider), buffer, sizeof buffer);
        return buffer;
    }
    // Plays the trackbar's part: the message goes to the slider, with the code in the low word,
    // the thumb in the high word and the trackbar's handle in lParam. The trackbar itself is not
    // touched, so a changed position afterwards is the slider's doing.
    static void scroll(HWND slider, int code, int thumb = 0) {
        HWND c = control(slider);
        // A trackbar notifies with WM_VSCROLL or WM_HSCROLL according to its own style, so the
        // style picks the message.
        const bool vertical = (GetWindowLongA(c, GWL_STYLE) & TBS_VERT) != 0;
        // The thumb travels as 16 bits: -15 is sent as 65521 and has to be read back as a signed
        // number.
        SendMessageA(slider, vertical ? WM_VSCROLL : WM_HSCROLL,
                     MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(static_cast<int16_t>(thumb))),
                     reinterpret_cast<LPARAM>(c));
    }
    static int position(HWND slider) { return static_cast<int>(SendMessageA(control(slider), TBM_GETPOS, 0, 0)); }
    static int range_min(HWND slider) {
        return static_cast<int>(SendMessageA(control(slider), TBM_GETRANGEMIN, 0, 0));
    }
    static int range_max(HWND slider) {
        return static_cast<int>(SendMessageA(control(slider), TBM_GETRANGEMAX, 0, 0));
    }

    HWND parent_ = nullptr;
};

// From 0 a line step gives 1, a page step of ten gives 11, and tracking sets the value outright to
// 37.
TEST_F(Slider, HundredPositionsStepOnePageTen) {
    HWND s = make(0, 100, 0, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(range_min(s), 0);
    EXPECT_EQ(range_max(s), 100);
    EXPECT_EQ(text(s), "0");
    scroll(s, SB_LINEDOWN);
    EXPECT_EQ(text(s), "1");
    scroll(s, SB_PAGEDOWN);
    EXPECT_EQ(text(s), "11");
    EXPECT_EQ(position(s), 11);
    scroll(s, SB_THUMBTRACK, 37);
    EXPECT_EQ(text(s), "37");
}

// A step of 31 over 1000000 gives 32258 whole steps, hence 32259 positions, which a signed 16-bit
// thumb can still carry. The last whole step would stand at 999998, so the end position has to
// show the limit itself.
TEST_F(Slider, MillionUsesStepThirtyOneAndKeepsExactEnds) {
    HWND s = make(0, 1000000, 0, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(range_max(s) - range_min(s) + 1, 32259);
    scroll(s, SB_THUMBTRACK, 1);
    EXPECT_EQ(text(s), "31");
    scroll(s, SB_THUMBTRACK, range_max(s));
    EXPECT_EQ(text(s), "1000000");
    scroll(s, SB_THUMBTRACK, 0);
    EXPECT_EQ(text(s), "0");
}

// Positions are the values scaled by ten to the number of digits: 12345 with two digits reads
// 123.45, and -15 with one digit reads -1.5. A zero before the point is left out, so position 5
// with one digit reads .5 and with three digits .005.
TEST_F(Slider, DecimalTexts) {
    struct Case {
        float minimum, maximum;
        int digits;
        int thumb;
        const char* want;
    };
    const Case cases[] = {
        {-1.5f, 1.5f, 1, -15, "-1.5"}, {-1.5f, 1.5f, 1, 15, "1.5"}, {-1.5f, 1.5f, 1, 5, ".5"},
        {-1.5f, 1.5f, 1, -5, "-.5"},   {0, 1, 3, 5, ".005"},         {0, 200, 2, 12345, "123.45"},
        {0, 1, 2, 12, ".12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        HWND s = make(c.minimum, c.maximum, c.digits, true);
        ASSERT_NE(s, nullptr);
        scroll(s, SB_THUMBTRACK, c.thumb);
        EXPECT_EQ(text(s), c.want);
        DestroyWindow(s);
    }
}

// Trackbar positions count downwards while the value grows upwards, so the value 0 stands at the
// highest position, and a page up lowers the position but raises the value to 10.
TEST_F(Slider, VerticalShowsMaximumAtTopAndPageUpRaises) {
    HWND s = make(0, 100, 0, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text(s), "0");
    EXPECT_EQ(position(s), range_max(s));  // the bottom is the minimum
    scroll(s, SB_PAGEUP);
    EXPECT_EQ(text(s), "10");
    scroll(s, SB_THUMBTRACK, range_min(s));  // the top
    EXPECT_EQ(text(s), "100");
}

TEST_F(Slider, ParentHearsHorizontalScrollAndTheEnd) {
    HWND s = make(0, 100, 0, false, 9);
    ASSERT_NE(s, nullptr);
    // Drops what the parent heard during creation, so the lists below hold only the two scroll
    // messages' effects.
    g_parent_messages.clear();
    scroll(s, SB_LINEUP);
    scroll(s, SB_ENDSCROLL);
    std::vector<UINT> hscrolls;
    std::vector<int> notes;
    for (const ParentMessage& m : g_parent_messages) {
        // The scroll code must reach the parent unchanged, although the message is WM_HSCROLL for
        // this vertical slider too.
        if (m.message == WM_HSCROLL) hscrolls.push_back(LOWORD(m.wparam));
        if (m.message == WM_VSCROLL) ADD_FAILURE() << "a vertical slider tells its parent WM_HSCROLL";
        // WM_COMMAND carries the control id in the low word, the notice in the high word and the
        // sender in lParam, which has to be the slider and not its inner trackbar or edit field.
        if (m.message == WM_COMMAND && LOWORD(m.wparam) == 9) {
            notes.push_back(HIWORD(m.wparam));
            EXPECT_EQ(reinterpret_cast<HWND>(m.lparam), s);
        }
    }
    EXPECT_EQ(hscrolls, (std::vector<UINT>{SB_LINEUP, SB_ENDSCROLL}));
    // The slider took the focus at the first move (2); the end of the scroll (1).
    EXPECT_EQ(notes, (std::vector<int>{MW_SLIDER_FOCUS_TAKEN, MW_SLIDER_SCROLL_DONE}));
    EXPECT_EQ(GetFocus(), edit(s));
}

// Each scroll code's change on a horizontal slider of 0 to 100 standing at
// the given position, clamped to the range; unknown codes change nothing.
TEST_F(Slider, EachScrollCodeMovesByItsStepWithinTheRange) {
    struct Case {
        const char* what;
        int from;
        int code;
        int thumb;
        int want;
    };
    // Steps that would leave the range stop at its end: a page right from 95 would be 105 and
    // gives 100, and a thumb at 300 gives 100 as well.
    const Case cases[] = {
        {"line left", 50, SB_LINELEFT, 0, 49},
        {"line right", 50, SB_LINERIGHT, 0, 51},
        {"page left", 50, SB_PAGELEFT, 0, 40},
        {"page right", 50, SB_PAGERIGHT, 0, 60},
        {"thumb position", 50, SB_THUMBPOSITION, 70, 70},
        {"thumb track", 50, SB_THUMBTRACK, 20, 20},
        {"to the left end (not a slider code)", 50, SB_LEFT, 0, 50},
        {"line left at the minimum", 0, SB_LINELEFT, 0, 0},
        {"page right near the maximum", 95, SB_PAGERIGHT, 0, 100},
        {"thumb beyond the maximum", 50, SB_THUMBTRACK, 300, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND s = make(0, 100, 0, true);
        ASSERT_NE(s, nullptr);
        // Brings the new slider to the row's starting value and ends that scroll, so the step
        // under test begins a scroll of its own.
        scroll(s, SB_THUMBTRACK, c.from);
        scroll(s, SB_ENDSCROLL);
        scroll(s, c.code, c.thumb);
        EXPECT_EQ(position(s), c.want);
        // With no digits and a minimum of 0 the position and the value are the same number, so one
        // expectation serves both.
        EXPECT_EQ(text(s), std::to_string(c.want));
        scroll(s, SB_ENDSCROLL);
        DestroyWindow(s);
    }
}

// The slider window's own messages.
TEST_F(Slider, TheWindowsMessagesReachTheEditFieldAndTheParent) {
    HWND s = make(0, 100, 0, true, 5);
    ASSERT_NE(s, nullptr);
    // The layout message answers with the height the edit field got. 22 fits into the slider's 60
    // pixels and is taken as it is.
    EXPECT_EQ(SendMessageA(s, MW_SLIDER_LAYOUT, 22, 0), 22);
    EXPECT_EQ(SendMessageA(s, MW_SLIDER_EDIT_HEIGHT, 0, 0), 22);
    RECT r{};
    GetWindowRect(edit(s), &r);
    EXPECT_EQ(r.bottom - r.top, 22);
    EXPECT_EQ(GetDlgCtrlID(edit(s)), MW_SLIDER_EDIT_ID);

    // The slider does not keep the focus but hands it to the edit field.
    SendMessageA(s, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(GetFocus(), edit(s));

    SendMessageA(s, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("42"));
    char buffer[8] = {};
    // Text messages sent to the slider act on the edit field. WM_GETTEXT answers the number of
    // characters without the closing null, here 2.
    EXPECT_EQ(SendMessageA(s, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 2);
    EXPECT_STREQ(buffer, "42");
    EXPECT_EQ(position(s), 42);

    // A setting code that names nothing shows the value again and changes nothing.
    SetWindowTextA(edit(s), "");
    EXPECT_EQ(text(s), "0") << "a blank text shows the minimum";
    scroll(s, SB_THUMBTRACK, 30);
    scroll(s, SB_ENDSCROLL);
    // The value is moved to 30 first, so that a setting that wrongly reset the slider would show
    // in the text.
    EXPECT_EQ(SendMessageA(s, MW_SLIDER_SETTING, 9, 4), 0);
    EXPECT_EQ(range_max(s), 100);
    EXPECT_EQ(text(s), "30");

    // The erase fills the client area with the parent's edit-field brush.
    HDC dc = GetDC(s);
    // A nonzero answer tells Windows that the background has been erased and needs no more
    // painting.
    EXPECT_EQ(SendMessageA(s, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(s, dc);
}

TEST_F(Slider, TypedTexts) {
    // The minimum is 10 and not 0, so that falling back to the minimum can be told from reading
    // the text as zero.
    HWND s = make(10, 100, 0, true);
    ASSERT_NE(s, nullptr);
    SetWindowTextA(edit(s), "50");
    EXPECT_EQ(position(s), 50);
    // Not a number: the minimum, and the text is rewritten.
    SetWindowTextA(edit(s), "abc");
    EXPECT_EQ(position(s), 10);
    EXPECT_EQ(text(s), "10");
    // Above the maximum: the control goes to its end, the text stays.
    SetWindowTextA(edit(s), "500");
    EXPECT_EQ(position(s), 100);
    EXPECT_EQ(text(s), "500");
}

TEST_F(Slider, TypingIntoTheEditField) {
    HWND s = make(0, 100, 0, true);
    ASSERT_NE(s, nullptr);
    SetFocus(edit(s));
    // Selects the whole text so that the typed digits replace the "0" standing there instead of
    // being added to it.
    SendMessageA(edit(s), EM_SETSEL, 0, -1);
    winsys::Script script;
    script.type("42");
    ASSERT_TRUE(winsys::run_script(script));
    EXPECT_EQ(position(s), 42);
}

TEST_F(Slider, SettingsAndFailures) {
    HWND s = make(0, 100, 0, true);
    ASSERT_NE(s, nullptr);
    scroll(s, SB_THUMBTRACK, 50);
    scroll(s, SB_ENDSCROLL);
    // One digit scales the range by ten: the maximum of 100 becomes position 1000.
    SendMessageA(s, MW_SLIDER_SETTING, 1, 1);  // one digit
    EXPECT_EQ(range_max(s), 1000);
    float maximum = 10;
    // Setting 3 takes the maximum as the address of a float, unlike the digits, which are passed
    // as the number itself. With one digit still set, 10 becomes position 100.
    SendMessageA(s, MW_SLIDER_SETTING, 3, reinterpret_cast<LPARAM>(&maximum));
    EXPECT_EQ(range_max(s), 100);
    // A maximum that cannot be scaled into 32 bits keeps the old range.
    float huge = 1e12f;
    // 1e12 with one digit would be 1e13, far beyond 32 bits, so the range must stay at 100.
    SendMessageA(s, MW_SLIDER_SETTING, 3, reinterpret_cast<LPARAM>(&huge));
    EXPECT_EQ(range_max(s), 100);
    // Messages for the edit field go to it.
    SendMessageA(s, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("3.5"));
    EXPECT_EQ(text(s), "3.5");
    EXPECT_EQ(position(s), 35);
    // A minimum above the maximum fails the creation.
    EXPECT_EQ(make(5, 1, 0, true), nullptr);
}

// Where the children go: the edit field as wide as the text width in "0"s
// (plus borders and margins), centred over or beside a trackbar that
// overlaps it by one pixel.
TEST_F(Slider, LayoutCentresTheEditFieldAndOverlapsTheControlByOnePixel) {
    // A requested edit height and the height the slider is expected to use for it.
    struct Case {
        const char* what;
        bool horizontal;
        int height;
        int want_used;
    };
    // The third row asks for 500 pixels in a slider 60 high and gets 60.
    const Case cases[] = {
        {"horizontal", true, 20, 20},
        {"vertical", false, 20, 20},
        {"taller than the slider", true, 500, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The longer of the two limits decides the width: "100.00" has six characters, "-1.50"
        // only five.
        HWND s = make(-1.5f, 100, 2, c.horizontal);  // "100.00": 6 characters
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SendMessageA(s, MW_SLIDER_LAYOUT, static_cast<WPARAM>(c.height), 0), c.want_used);
        RECT client{};
        GetClientRect(s, &client);
        HDC dc = GetDC(edit(s));
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit(s), WM_GETFONT, 0, 0));
        // A control without a font of its own draws with the system font, so the text is measured
        // with that one then. The old font is selected back before the context is released.
        HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
        SIZE zeros{};
        GetTextExtentPoint32A(dc, "000000", 6, &zeros);
        SelectObject(dc, old);
        ReleaseDC(edit(s), dc);
        RECT format{};
        SendMessageA(edit(s), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        // The format rectangle's left edge is the margin inside the field. Margin and border count
        // twice, once for each side.
        const int width = zeros.cx + 2 * GetSystemMetrics(SM_CXBORDER) + 2 * format.left;
        // Gives a child's rectangle in the slider's client coordinates. Two points are mapped,
        // which are the two corners of the rectangle.
        auto placed = [s](HWND child) {
            RECT r{};
            GetWindowRect(child, &r);
            MapWindowPoints(nullptr, s, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        const RECT e = placed(edit(s));
        const RECT k = placed(control(s));
        EXPECT_EQ(e.right - e.left, width);
        if (c.horizontal) {
            EXPECT_EQ(e.left, (client.right - width) / 2);
            EXPECT_EQ(e.top, 0);
            EXPECT_EQ(e.bottom, c.want_used);
            // One pixel of overlap: with an edit field 20 high the trackbar starts at 19.
            EXPECT_EQ(k.top, c.want_used - 1);
            EXPECT_EQ(k.left, 0);
            EXPECT_EQ(k.right, client.right);
        } else {
            EXPECT_EQ(e.left, 0);
            EXPECT_EQ(e.top, (client.bottom - c.want_used) / 2);
            // In a vertical slider the overlap lies sideways: the edit field is at the left edge,
            // centred in height, and the trackbar begins on its last pixel column.
            EXPECT_EQ(k.left, width - 1);
            EXPECT_EQ(k.top, 0);
            EXPECT_EQ(k.bottom, client.bottom);
        }
        DestroyWindow(s);
    }
}

// A requested layout keeps the edit field's height, but at least its font's.
TEST_F(Slider, APendingLayoutGivesTheEditFieldAtLeastItsFontsHeight) {
    HWND s = make(0, 100, 0, true);
    ASSERT_NE(s, nullptr);
    // The message itself takes a height of 2 as asked. Only the layout that follows the size
    // change below raises it to the font's height.
    SendMessageA(s, MW_SLIDER_LAYOUT, 2, 0);
    ASSERT_EQ(SendMessageA(s, MW_SLIDER_EDIT_HEIGHT, 0, 0), 2);
    // Really changes the size, from 200 by 60 to 220 by 70, so that the slider has to lay out its
    // children again.
    SetWindowPos(s, nullptr, 0, 0, 220, 70, SWP_NOMOVE | SWP_NOZORDER);
    winsys::run_until_idle();
    HDC dc = GetDC(edit(s));
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit(s), WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(edit(s), dc);
    EXPECT_EQ(SendMessageA(s, MW_SLIDER_EDIT_HEIGHT, 0, 0), tm.tmHeight);
}

// ---- The scale widget -----------------------------------------------------------------------

class ScaleWidget : public OpenFormTest {
protected:
    // The forms are torn down first, while the driver that the base class ends is still there.
    void TearDown() override {
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
    }
    // Opens a screen whose one field is a horizontal scale, with the limits as its attributes 2
    // and 3 and the minimum as its value. Returns the driver's record of that field, which holds
    // the slider's window.
    FieldDriverRecord* scale(const char* minimum, const char* maximum) {
        PiForm* form = open(push(ost_test::ScreenBuilder("scale", 12, 60)
                                     .field("level", 2, 4, 20)
                                     .widget(WT_HSCALE)
                                     .attr(2, minimum)
                                     .attr(3, maximum)
                                     .value(1, minimum)));
        pi_form_apply_geometry(form);
        HWND window = mw_form_window(form);
        // The form and its children are shown so that a played mouse can hit them.
        ShowWindow(window, SW_SHOW);
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            ShowWindow(child, SW_SHOW);
        winsys::run_until_idle();
        // Drops the events the opening queued, so that a test finds only what its own input
        // causes.
        pi_inputq_clear();
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, 1));
    }
    static HWND control(FieldDriverRecord* field) { return GetDlgItem(field->window, MW_SLIDER_CONTROL_ID); }
};

// Limits 5 and 5 leave no range and give 0 to 100; limits 50 and 10 give 10 to 50.
TEST_F(ScaleWidget, EqualLimitsGiveZeroToHundredAndReversedOnesAreSwapped) {
    FieldDriverRecord* equal = scale("5", "5");
    ASSERT_NE(equal, nullptr);
    ASSERT_NE(equal->window, nullptr);
    EXPECT_EQ(SendMessageA(control(equal), TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageA(control(equal), TBM_GETRANGEMAX, 0, 0), 100);
    FieldDriverRecord* reversed = scale("50", "10");
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(SendMessageA(control(reversed), TBM_GETRANGEMIN, 0, 0), 10);
    EXPECT_EQ(SendMessageA(control(reversed), TBM_GETRANGEMAX, 0, 0), 50);
}

TEST_F(ScaleWidget, DraggingTheThumbChangesTheTextAndTheFieldGetsItWhenTheDragEnds) {
    FieldDriverRecord* field = scale("0", "100");
    ASSERT_NE(field, nullptr);
    HWND bar = control(field);
    ASSERT_NE(bar, nullptr);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(field->window, MW_SLIDER_EDIT_WINDOW, 0, 0));
    const std::string before = text_of(edit);
    RECT thumb{}, client{};
    // The thumb's own rectangle gives the point to press. A press beside the thumb would page the
    // trackbar instead of starting a drag.
    SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    GetClientRect(bar, &client);
    const POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    // Three quarters of the way along a scale of 0 to 100 is clearly above 50, which the test can
    // expect without knowing the exact pixel mapping.
    const POINT to{client.right * 3 / 4, from.y};
    winsys::Script s;
    s.press(winsys::Where(bar, from));
    s.move_mouse(winsys::Where(bar, POINT{(from.x + to.x) / 2, from.y}));
    // Runs between two mouse moves, with the button still down.
    s.check([&] {
        // While the thumb moves the text follows, and the field waits.
        EXPECT_NE(text_of(edit), before);
        bool put = false;
        // Emptying the queue here also means that a put event found after the script can only come
        // from the rest of the drag.
        while (pi_inputq_count() > 0)
            if (pi_inputq_pop() == PI_EV_PUTFIELD) put = true;
        EXPECT_FALSE(put);
    });
    s.move_mouse(winsys::Where(bar, to));
    s.release(winsys::Where(bar, to));
    ASSERT_TRUE(winsys::run_script(s));
    const std::string after = text_of(edit);
    EXPECT_NE(after, before);
    EXPECT_GT(std::stoi(after), 50);
    bool put = false;
    while (pi_inputq_count() > 0)
        if (pi_inputq_pop() == PI_EV_PUTFIELD) put = true;
    EXPECT_TRUE(put);
}

}  // namespace
