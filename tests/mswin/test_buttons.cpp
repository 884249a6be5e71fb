// Buttons the driver draws itself: faces, pictures, texts, the bevel, the
// focus rectangle, the default frame, ops 3079 and 3080, and sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mw3d.h"
#include "mswin/mwbutton.h"
#include "mswin/mwcolors.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwwidgetsize.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "screens/appoptions.h"
#include "screens/screenrec.h"
#include "support/picture_files.h"
#include "support/tempdir.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// Opens small screens of button widgets, draws them with chosen owner-draw actions and states, and
// checks the pixels, the paint log, the state flags and the windows that result. button() builds a
// screen, pushes and opens it, shows the widget and returns its driver record; for a button the
// driver draws, the record's control_data is the ButtonDrawState that the tests inspect. draw()
// calls the drawing routine directly, while op() goes through the driver's numbered operations.
// Tests that read the paint log call winsys::mark() first, because showing the widget may already
// have painted it.
class Buttons : public OpenFormTest {
protected:
    void TearDown() override {
        // Cleared here and not in the test that sets it: a failed ASSERT leaves a test early, and
        // the old sizes would then stay on for the tests that follow.
        app_options_set(APP_OPTION_WORD_2, MW_COMPAT_VEL420_WIDGET_SIZE.bit, false);
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
    }
    static FieldDriverRecord* record_of(PiForm* form, int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
    }
    // One button of the kind's widget type, shown, with extra add-in
    // attributes (sub-code, text).
    FieldDriverRecord* button(int widget_type, std::vector<std::pair<int, std::string>> addins = {}) {
        // Field 1 is the button, with the text "OK" that the drawing tests look for. The add-ins
        // apply to that same field, so they must follow it in the builder.
        ScreenBuilder b("buttons", 12, 60);
        b.field("ok", 3, 10, 6).widget(widget_type).value(1, "OK");
        for (const auto& [code, text] : addins) b.addin(code, text);
        // Each call replaces form_. A test that opens several buttons in a loop has to unwind the
        // previous form and screen itself.
        form_ = open(push(b));
        FieldDriverRecord* field = record_of(form_, 1);
        // A missing record or window is passed over here, so that the caller's own ASSERT reports
        // it.
        if (field != nullptr && field->window != nullptr) show_widget(form_, field->window);
        return field;
    }
    // Draws against form_, the form opened last, so a field from an earlier call to button() must
    // not be passed once another form is open.
    void draw(FieldDriverRecord* field, UINT action, UINT state) { draw_button(form_, field->window, action, state); }
    static bool logged(HWND w, const char* what) {
        // The whole entry must match, not a part of it.
        for (const winsys::PaintCall& call : winsys::paint_log(w))
            if (call.what == what) return true;
        return false;
    }
    std::string picture_file(const char* name) {
        // An 8 by 8 picture of 64 equal pixels. The size test relies on these dimensions to arrive
        // at 14.
        return dir_.write(name, rw_test::bmp_bytes({8, 8, 8, 40, 0, -1, std::vector<int>(64, 3)}));
    }

    PiForm* form_ = nullptr;
    ost_test::TempDir dir_;
};

TEST_F(Buttons, AToggleButtonRepaintsNothingOnAMereDeselection) {
    FieldDriverRecord* field = button(WT_TOGGLE_BUTTON);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->control_data, nullptr);
    winsys::mark();
    draw(field, ODA_SELECT, 0);
    EXPECT_TRUE(winsys::paint_log(field->window).empty());
    // The second drawing shows that the empty log above came from the deselection and not from
    // drawings going unlogged.
    draw(field, ODA_SELECT, ODS_SELECTED);
    EXPECT_FALSE(winsys::paint_log(field->window).empty());
}

// A normal picture replaces the text in both states tried. A pressed or an inactive picture
// replaces it only while the button is in that state, so the pressed picture on an unpressed
// button still leaves "OK" visible.
TEST_F(Buttons, PicturesDecideWhenTheTextIsShown) {
    struct Case {
        const char* what;
        int code;      // the picture's sub-code: 28 normal, 29 pressed, 36 inactive
        UINT state;    // the drawing state
        bool text;     // the text is drawn
    };
    const Case cases[] = {
        {"normal picture, plain", 28, 0, false},
        {"normal picture, pressed", 28, ODS_SELECTED, false},
        {"pressed picture, plain", 29, 0, true},
        {"pressed picture, pressed", 29, ODS_SELECTED, false},
        {"inactive picture, plain", 36, 0, true},
        {"inactive picture, inactive", 36, ODS_DISABLED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldDriverRecord* field = button(WT_PUSH_BUTTON, {{c.code, picture_file("face.bmp")}});
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->control_data, nullptr);
        winsys::mark();
        draw(field, ODA_DRAWENTIRE, c.state);
        // Disabled text is logged under its own entry and not as "OK", so either one counts as
        // text drawn.
        EXPECT_EQ(winsys::drew_text(field->window, "OK") || logged(field->window, "disabled"), c.text);
        // Unwinds what button() set up before the next row opens its own screen. The form goes
        // before the screen it was opened on, and its entry leaves forms_ so that TearDown does
        // not tear it down a second time. pushed_ has to stay in step with stack_.
        pi_form_teardown(form_);
        pi_form_destroy(form_, 0);
        forms_.pop_back();
        stack_.pop();
        --pushed_;
    }
}

// A focus rectangle is usually drawn by inverting pixels, so drawing it again over itself would
// erase it. The test therefore compares whole images: plain, focused once, focused twice, and with
// the focus gone.
TEST_F(Buttons, PaintingTwiceWithTheFocusLeavesOneFocusRectangle) {
    FieldDriverRecord* field = button(WT_PUSH_BUTTON);
    ASSERT_NE(field, nullptr);
    auto* state = static_cast<ButtonDrawState*>(field->control_data);
    ASSERT_NE(state, nullptr);
    draw(field, ODA_DRAWENTIRE, 0);
    const winsys::Image plain = winsys::snapshot(field->window);
    draw(field, ODA_DRAWENTIRE, ODS_FOCUS);
    const winsys::Image once = winsys::snapshot(field->window);
    // The flag records that a rectangle is on the window. It has to be clear again once the focus
    // has gone, as the last check asks.
    EXPECT_NE(state->flags & MW_BUTTON_FOCUS_DRAWN, 0u);
    draw(field, ODA_DRAWENTIRE, ODS_FOCUS);
    const winsys::Image twice = winsys::snapshot(field->window);
    // Without this check the next one would also pass if no rectangle were ever drawn.
    EXPECT_NE(once.pixels, plain.pixels);
    EXPECT_EQ(twice.pixels, once.pixels);
    // The focus alone going takes the rectangle away again.
    draw(field, ODA_FOCUS, 0);
    EXPECT_EQ(winsys::snapshot(field->window).pixels, plain.pixels);
    EXPECT_EQ(state->flags & MW_BUTTON_FOCUS_DRAWN, 0u);
}

// Samples the middle of each side, away from the corners where the lines meet. In a button 60
// wide, x = 1 is the highlight, x = 58 the frame and x = 57 the shadow. Pressing swaps highlight
// and frame, and the shadow moves to the inside of the left edge, at x = 2.
TEST_F(Buttons, TheBevelRaisedAndPressed) {
    FieldDriverRecord* field = button(WT_PUSH_BUTTON);
    ASSERT_NE(field, nullptr);
    RECT client{};
    GetClientRect(field->window, &client);
    const int w = client.right, h = client.bottom;
    COLORREF c[4];
    // Takes the colours from the driver's own choice for this field, so the test holds whatever
    // the system colours are.
    wc_button_colors(field, c);
    const COLORREF highlight = c[MW_BUTTON_HIGHLIGHT], frame = c[MW_BUTTON_FRAME], shadow = c[MW_BUTTON_SHADOW];
    draw(field, ODA_DRAWENTIRE, 0);
    winsys::Image up = winsys::snapshot(field->window);
    EXPECT_EQ(up.pixel(1, h / 2), highlight);
    EXPECT_EQ(up.pixel(w / 2, 1), highlight);
    EXPECT_EQ(up.pixel(w - 2, h / 2), frame);
    EXPECT_EQ(up.pixel(w / 2, h - 2), frame);
    EXPECT_EQ(up.pixel(w - 3, h / 2), shadow);
    draw(field, ODA_SELECT, ODS_SELECTED);
    winsys::Image down = winsys::snapshot(field->window);
    EXPECT_EQ(down.pixel(1, h / 2), frame);
    EXPECT_EQ(down.pixel(w / 2, 1), frame);
    EXPECT_EQ(down.pixel(w - 2, h / 2), highlight);
    EXPECT_EQ(down.pixel(2, h / 2), shadow);
}

TEST_F(Buttons, AButtonWithItsOwnBackgroundDerivesItsShadowAndHighlight) {
    FieldDriverRecord* field = button(WT_PUSH_BUTTON);
    ASSERT_NE(field, nullptr);
    const COLORREF background = RGB(0, 128, 192);
    // Replaces the field's background brush pair directly, without an operation. The test made the
    // pair and so releases it at the end; the checks in between are EXPECTs, which do not return
    // early and skip that release.
    wc_brush_pair_make(background, &field->background, 0);
    COLORREF colours[4];
    wc_button_colors(field, colours);
    EXPECT_EQ(colours[MW_BUTTON_FACE], background);
    EXPECT_EQ(colours[MW_BUTTON_SHADOW], mw_color_derive(background, 1));
    EXPECT_EQ(colours[MW_BUTTON_HIGHLIGHT], mw_color_derive(background, 2));
    // The frame is the one colour of the four that does not follow the button's background.
    EXPECT_EQ(colours[MW_BUTTON_FRAME], GetSysColor(COLOR_WINDOWFRAME));
    RECT client{};
    GetClientRect(field->window, &client);
    draw(field, ODA_DRAWENTIRE, 0);
    const winsys::Image image = winsys::snapshot(field->window);
    // These are the positions of the bevel test, three in from the right for the shadow and one in
    // from the left for the highlight, so they show that the derived colours are really painted
    // and not just reported.
    EXPECT_EQ(image.pixel(client.right - 3, client.bottom / 2), mw_color_derive(background, 1));
    EXPECT_EQ(image.pixel(1, client.bottom / 2), mw_color_derive(background, 2));
    wc_brush_pair_release(0, &field->background);
}

TEST_F(Buttons, AnInactiveButtonsTextIsDrawnDisabledAndOp3080DisablesTheWindow) {
    FieldDriverRecord* field = button(WT_PUSH_BUTTON);
    ASSERT_NE(field, nullptr);
    winsys::mark();
    // The window itself is still enabled here: the disabled look follows the state handed to the
    // drawing and not IsWindowEnabled.
    draw(field, ODA_DRAWENTIRE, ODS_DISABLED);
    EXPECT_TRUE(logged(field->window, "disabled"));
    EXPECT_EQ(op(PI_OP_WIDGET_ENABLE, 0, field->display), 0);
    EXPECT_FALSE(IsWindowEnabled(field->window));
    EXPECT_EQ(op(PI_OP_WIDGET_ENABLE, 1, field->display), 0);
    EXPECT_TRUE(IsWindowEnabled(field->window));
    // An empty display record has no widget behind it, and the operation answers -2 instead of 0.
    PiFieldDisplay none{};
    EXPECT_EQ(op(PI_OP_WIDGET_ENABLE, 0, &none), -2);
}

TEST_F(Buttons, UnderTheOldSizesADefaultPushButtonGrowsByOnePixelAndShrinksBack) {
    // Set before the button is opened, so that creation and the later change of default both
    // happen under the old sizes.
    app_options_set(APP_OPTION_WORD_2, MW_COMPAT_VEL420_WIDGET_SIZE.bit, true);
    FieldDriverRecord* field = button(WT_PUSH_BUTTON);
    ASSERT_NE(field, nullptr);
    auto* state = static_cast<ButtonDrawState*>(field->control_data);
    ASSERT_NE(state, nullptr);
    // Starts from a button that is known not to be the default, so that the operation below is a
    // real change and the growth is measured from the smaller size.
    state->flags &= ~MW_BUTTON_DEFAULT;
    RECT before{};
    GetWindowRect(field->window, &before);
    EXPECT_EQ(op(PI_OP_DEFAULT_BUTTON, 1, field->display), 0);
    RECT grown{};
    GetWindowRect(field->window, &grown);
    // One pixel goes on each side, so width and height each grow by 2: edges at 10 and 70 become 9
    // and 71.
    EXPECT_EQ(grown.left, before.left - 1);
    EXPECT_EQ(grown.top, before.top - 1);
    EXPECT_EQ(grown.right, before.right + 1);
    EXPECT_EQ(grown.bottom, before.bottom + 1);
    EXPECT_NE(state->flags & MW_BUTTON_DEFAULT, 0u);
    EXPECT_EQ(op(PI_OP_DEFAULT_BUTTON, 0, field->display), 0);
    RECT back{};
    GetWindowRect(field->window, &back);
    // Shrinking must undo the growth exactly, position included; otherwise a button would creep
    // each time the default moved.
    EXPECT_TRUE(EqualRect(&back, &before));
}

TEST_F(Buttons, TheDefaultButtonHasItsOnePixelFrame) {
    FieldDriverRecord* field = button(WT_PUSH_BUTTON);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(op(PI_OP_DEFAULT_BUTTON, 1, field->display), 0);
    RECT client{};
    GetClientRect(field->window, &client);
    draw(field, ODA_DRAWENTIRE, 0);
    const winsys::Image image = winsys::snapshot(field->window);
    // Column 0 and row 0 lie outside the bevel, whose highlight starts at 1, so the frame does not
    // cover it.
    EXPECT_EQ(image.pixel(0, client.bottom / 2), RGB(0, 0, 0));
    EXPECT_EQ(image.pixel(client.right / 2, 0), RGB(0, 0, 0));
}

TEST_F(Buttons, SizesWithTheTwoPixelMargin) {
    FieldDriverRecord* field = button(WT_PUSH_BUTTON);
    ASSERT_NE(field, nullptr);
    int text_width = 0, text_height = 0;
    ASSERT_EQ(mw_text_extent(field->display, nullptr, &text_width, &text_height), 0);
    // width goes in as 1, and is put back to 1 before the second call because the first one
    // overwrites it.
    int width = 1, height = 0;
    wc_button_size(field->display, 8, 16, &width, &height);
    // The text counts only when it is wider than the 8 passed in: a text of 14 gives 14 + 16 + 2 =
    // 32, and one of 5 gives 8 + 16 + 2 = 26.
    EXPECT_EQ(width, std::max(8, text_width) + 2 * 8 + 2);
    EXPECT_EQ(height, 16 + 8 + 2);
    // With a picture: the picture's size and 4, then the margin.
    FieldDriverRecord* pictured = button(WT_PUSH_BUTTON, {{28, picture_file("big.bmp")}});
    ASSERT_NE(pictured, nullptr);
    width = 1;
    wc_button_size(pictured->display, 8, 16, &width, &height);
    // The picture takes the place of the text and of the 8 and 16 passed in: 8 + 4 + 2 = 14 in
    // both directions.
    EXPECT_EQ(width, 8 + 4 + 2);
    EXPECT_EQ(height, 8 + 4 + 2);
}

// Help mode lets the buttons that tabbing passes over take the click that
// asks for their help: their windows are enabled while it lasts and disabled
// after; other widgets keep their state.
TEST_F(Buttons, HelpModeEnablesTheTabProtectedButtonsWhileItLasts) {
    ScreenBuilder b("help", 12, 60);
    b.field("tp", 2, 2, 6).widget(WT_PUSH_BUTTON).protect(PROT_TPROTECT).value(1, "TP");
    b.field("pb", 4, 2, 6).widget(WT_PUSH_BUTTON).value(1, "PB");
    b.field("cb", 6, 2, 6).widget(WT_CHECK_BOX).protect(PROT_TPROTECT).value(1, "CB");
    b.field("tx", 8, 2, 6).widget(WT_TEXT).protect(PROT_TPROTECT).value(1, "TX");
    form_ = open(push(b));
    ASSERT_NE(form_, nullptr);
    HWND windows[4] = {};
    for (int k = 0; k < 4; ++k) {
        // Fields are numbered from 1 and the array from 0, so windows[0] belongs to field 1.
        FieldDriverRecord* field = record_of(form_, k + 1);
        ASSERT_NE(field, nullptr) << k;
        ASSERT_NE(field->window, nullptr) << k;
        windows[k] = field->window;
    }
    const HWND protected_button = windows[0], button = windows[1], check = windows[2], text = windows[3];
    // The three protected widgets are disabled by hand, to give help mode something to change. The
    // unprotected button stays enabled throughout as the control.
    EnableWindow(protected_button, FALSE);
    EnableWindow(check, FALSE);
    EnableWindow(text, FALSE);
    EXPECT_EQ(op(PI_OP_HELP_MODE, 1, nullptr), 0);
    EXPECT_TRUE(IsWindowEnabled(protected_button));
    EXPECT_TRUE(IsWindowEnabled(check));
    // Protected like the other two, but a text is not one of the kinds that help mode enables.
    EXPECT_FALSE(IsWindowEnabled(text));
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_EQ(op(PI_OP_HELP_MODE, 0, nullptr), 0);
    // Leaving help mode has to put back the disabled state, not just stop enabling.
    EXPECT_FALSE(IsWindowEnabled(protected_button));
    EXPECT_FALSE(IsWindowEnabled(check));
    EXPECT_FALSE(IsWindowEnabled(text));
    EXPECT_TRUE(IsWindowEnabled(button));
}

}  // namespace

namespace {

// Op 3079 by widget kind, the owner-draw state each kind keeps, and op 1039
// reaching the checked look of a driver-drawn button.
TEST_F(Buttons, DefaultButtonUpdateAndTheCheckedStateByWidgetKind) {
    struct Case {
        const char* what;
        int widget_type;
        bool picture;        // a normal picture (add-in 28)
        bool owner_drawn;    // the state is kept
        int update_answer;   // op 3079 with 1
        bool check_flag;     // op 1039 sets the state's checked flag
    };
    const Case cases[] = {
        {"push button", WT_PUSH_BUTTON, false, true, 0, false},
        {"toggle button", WT_TOGGLE_BUTTON, false, true, -2, true},
        {"check box, no picture", WT_CHECK_BOX, false, false, -2, false},
        {"radio button, no picture", WT_RADIO_BUTTON, false, false, -2, false},
        {"check box with a picture", WT_CHECK_BOX, true, true, -2, true},
        {"single-line text", WT_TEXT, false, false, -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, std::string>> addins;
        if (c.picture) addins.emplace_back(28, picture_file("face.bmp"));
        FieldDriverRecord* field = button(c.widget_type, addins);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->window, nullptr);
        auto* state = static_cast<ButtonDrawState*>(field->control_data);
        // control_data points to a different type for each kind of widget, so for a text it must
        // not be judged as a button's state.
        if (c.widget_type != WT_TEXT) {
            EXPECT_EQ(state != nullptr, c.owner_drawn);
            // The low four bits of a button's style hold its type, so they are compared as one
            // value and not tested as single flags.
            EXPECT_EQ((GetWindowLongA(field->window, GWL_STYLE) & 0xF) == BS_OWNERDRAW, c.owner_drawn);
        }
        EXPECT_EQ(op(PI_OP_DEFAULT_BUTTON, 1, field->display), c.update_answer);
        // Only the push button answers 0. The other kinds answer -2, and no default flag is looked
        // for.
        if (c.update_answer == 0 && state != nullptr) {
            EXPECT_NE(state->flags & MW_BUTTON_DEFAULT, 0u);
        }
        if (c.widget_type == WT_CHECK_BOX || c.widget_type == WT_RADIO_BUTTON || c.widget_type == WT_TOGGLE_BUTTON) {
            PiWidgetCheck check{field->display, 1};
            // The operation succeeds for all three kinds, but the result lands in different
            // places: in the state's flag when the driver draws the button, in the control itself
            // otherwise.
            EXPECT_EQ(op(PI_OP_WIDGET_CHECK, 1, &check), 0);
            if (c.check_flag) {
                ASSERT_NE(state, nullptr);
                EXPECT_NE(state->flags & MW_BUTTON_CHECKED, 0u);
                // The checked look is the pressed bevel: the outer top-left
                // line of an unpressed drawing is that of a pressed one.
                draw(field, ODA_DRAWENTIRE, ODS_SELECTED);
                const COLORREF pressed = winsys::snapshot(field->window).pixel(1, 1);
                draw(field, ODA_DRAWENTIRE, 0);
                EXPECT_EQ(winsys::snapshot(field->window).pixel(1, 1), pressed);
                // If both drawings had come out unpressed they would be equal as well; a pressed
                // corner must not have the highlight colour.
                EXPECT_NE(pressed, GetSysColor(COLOR_BTNHIGHLIGHT));
                EXPECT_EQ(op(PI_OP_WIDGET_CHECK, 0, &check), 0);
                EXPECT_EQ(state->flags & MW_BUTTON_CHECKED, 0u);
            } else if (state == nullptr) {
                // A check box or radio button without a picture is a native control that keeps its
                // own check, so the control is asked.
                EXPECT_EQ(SendMessageA(field->window, BM_GETCHECK, 0, 0), BST_CHECKED);
            }
        }
        pi_form_teardown(form_);
        pi_form_destroy(form_, 0);
        forms_.pop_back();
        stack_.pop();
        --pushed_;
    }
}

}  // namespace

namespace {

// Help mode enables tab-protected widgets of the button kinds (4 to 8) and
// combo boxes (12) that are shown; a hidden field's widget and other kinds
// keep their state.
TEST_F(Buttons, HelpModeLeavesHiddenFieldsAndOtherKindsAlone) {
    ScreenBuilder b("helpkinds", 16, 60);
    b.field("hid", 2, 2, 6).widget(WT_PUSH_BUTTON).protect(PROT_TPROTECT).hidden(1).value(1, "H");
    b.field("tog", 4, 2, 6).widget(WT_TOGGLE_BUTTON).protect(PROT_TPROTECT).value(1, "T");
    b.field("rad", 6, 2, 6).widget(WT_RADIO_BUTTON).protect(PROT_TPROTECT).value(1, "R");
    b.field("cmb", 8, 2, 6).widget(WT_COMBO_BOX).protect(PROT_TPROTECT).value(1, "C");
    b.field("lst", 10, 2, 6).widget(WT_LIST_BOX).protect(PROT_TPROTECT).value(1, "L");
    form_ = open(push(b));
    ASSERT_NE(form_, nullptr);
    struct Row {
        int field;
        bool enabled_in_help;
    };
    // Field 1 is protected and of a button kind but hidden, and field 5 is a list box, so both
    // have to stay disabled.
    const std::vector<Row> rows = {{1, false}, {2, true}, {3, true}, {4, true}, {5, false}};
    std::vector<HWND> windows;
    for (const Row& r : rows) {
        FieldDriverRecord* field = record_of(form_, r.field);
        // The hidden field may have no window. The null is stored all the same, to keep windows
        // and rows at matching indexes.
        HWND window = field != nullptr ? field->window : nullptr;
        windows.push_back(window);
        if (window != nullptr) EnableWindow(window, FALSE);
    }
    // The loops below skip null windows; this makes sure that at least one widget expected to be
    // enabled is really checked.
    ASSERT_NE(windows[1], nullptr);
    EXPECT_EQ(op(PI_OP_HELP_MODE, 1, nullptr), 0);
    for (size_t k = 0; k < rows.size(); ++k) {
        if (windows[k] == nullptr) continue;
        EXPECT_EQ(IsWindowEnabled(windows[k]) != FALSE, rows[k].enabled_in_help) << rows[k].field;
    }
    EXPECT_EQ(op(PI_OP_HELP_MODE, 0, nullptr), 0);
    for (size_t k = 0; k < rows.size(); ++k) {
        if (windows[k] == nullptr) continue;
        // After help mode every window is disabled again, those it enabled and those it left
        // alone.
        EXPECT_FALSE(IsWindowEnabled(windows[k])) << rows[k].field;
    }
}

}  // namespace
