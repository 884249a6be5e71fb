// A program in windows whose start screen holds every kind of choice: text
// fields, a check box, a radio group, an option menu, a combo box, a check
// list, a scale, push buttons, a titled box and a line; clicks and drags
// reach the screen manager's fields through the driver's mouse translation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "interaction/selgroup.h"
#include "mswin/mwbutton.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwslider.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/pimouse.h"
#include "pi/piqueue.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/mswin_harness.h"
#include "support/picture_files.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

using ost_test::ScreenBuilder;

// Field numbers of the start screen.
constexpr int kFirst = 1;
constexpr int kSecond = 2;
constexpr int kCheck = 3;
constexpr int kRadioA = 4;
constexpr int kRadioB = 5;
constexpr int kMenu = 6;
constexpr int kCombo = 7;
constexpr int kList = 8;  // three elements: 8, 9, 10
// The numbers follow the order of the fields in image(). The list's three elements take 8 to 10,
// which makes the scale 11 and not 9. A field added or moved there shifts the numbers after it
// here.
constexpr int kScale = 11;
constexpr int kDefault = 12;
constexpr int kPictured = 13;

// Each test runs the same start screen and looks at it from script steps. With run() the steps are
// put together before the program starts, so windows must be named by path or looked up inside a
// check. With run_built() they are put together while the screen is up, so handles and rectangles
// can be fetched directly.
class ChoicesProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        mswin_test_fresh();
        ini_ = dir_.write("app.ini", "[Ostrivans Options]\nFrameTitle=Choices\n");
        // All 16 * 12 = 192 pixels hold palette entry 2, so one colour at the middle of the button
        // is enough to prove that the picture was drawn.
        picture_ = dir_.write("face.bmp", rw_test::bmp_bytes({16, 12, 8, 40, 0, -1, std::vector<int>(16 * 12, 2)}));
        // The present setting is read before it is changed, so that TearDown can put it back for
        // the tests that follow.
        saved_option_ = sm_option(LISTBOX_SELECTION, OPTION_READ_ONLY);
        sm_option(LISTBOX_SELECTION, 1);
    }
    void TearDown() override {
        sm_option(LISTBOX_SELECTION, saved_option_);
        mswin_test_forget();
    }

    std::vector<uint8_t> image() const {
        ScreenBuilder b("start", 20, 70);
        // The default button: field "ok", occurrence 1.
        b.attr_bytes(13, {0, kDefault, 0, 1});
        b.field("first", 1, 2, 10).value(1, "one");
        b.field("second", 1, 20, 10).value(1, "two");
        b.field("check", 3, 2, 8).widget(WT_CHECK_BOX).value(1, "Check");
        b.field("radio_a", 4, 2, 8).widget(WT_RADIO_BUTTON).value(1, "A");
        b.field("radio_b", 4, 20, 8).widget(WT_RADIO_BUTTON).value(1, "B");
        // Pink is deliberately not one of the items, which lets a test see where the control
        // places a value that its list does not hold.
        b.field("colour", 6, 2, 10).option_menu(2).option_item("Red").option_item("Green").option_item("Blue").value(1, "Pink");
        b.field("name", 6, 20, 10).combo_box(2).option_item("alpha").option_item("beta").value(1, "alpha");
        // One array of three elements, so it uses up three field numbers.
        b.field("items", 8, 2, 10).array(3).widget(WT_LIST_BOX).listbox_mode(1).value(1, "x").value(2, "y").value(3, "z");
        b.field("level", 8, 20, 20).widget(WT_HSCALE).attr(2, "0").attr(3, "100").value(1, "0");
        b.field("ok", 12, 2, 8).widget(WT_PUSH_BUTTON).value(1, "OK");
        b.field("pic", 12, 20, 8).widget(WT_PUSH_BUTTON).value(1, "Pic").addin(28, picture_);
        b.box(14, 1, 17, 30).box_flags(BOX_BOX).attr(70, "Title").attr_bytes(56, {1});
        // This box starts and ends on row 18. With no height it becomes the horizontal line that
        // the drawing test looks for.
        b.box(18, 1, 18, 30);
        // The group allows a single selection, so choosing one radio button has to leave the other
        // unselected.
        b.group("radios", GP_SINGLE, {kRadioA, kRadioB});
        return b.bytes();
    }
    int run(winsys::Script steps) {
        // Escape goes in after the caller's steps, since it closes the start screen. The script is
        // taken by value, so the caller's own copy does not get the extra key.
        steps.key(VK_ESCAPE);
        return mswin_run_program(image(), {"-ini", ini_, "start"}, mswin_when_ready(steps)).result;
    }
    // The steps are made once the start screen waits for input (so they may
    // use its windows), then Escape closes the start screen and the harness closes the application.
    int run_built(std::function<void(winsys::Script&)> build) {
        return mswin_run_built(image(), {"-ini", ini_, "start"}, build);
    }
    // GW_CHILD gives the topmost child of the MDI client, which is the start screen's form as long
    // as no other form is opened over it.
    static HWND form() { return GetWindow(mw_context().mdi_client, GW_CHILD); }
    // The lookup goes through the current screen, so this and widget() and value() are of use only
    // while the program is running, from a check or a run_built() builder.
    static FieldDriverRecord* record(int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, pi_form_of(10, scr_current()), field_number));
    }
    // Null when the field has no driver record. The handle dies with the run and must not be kept
    // for the next one.
    static HWND widget(int field_number) {
        FieldDriverRecord* r = record(field_number);
        return r != nullptr ? r->window : nullptr;
    }
    static std::string value(int field_number) {
        char text[256] = {};
        sm_getfield(text, field_number);
        std::string v = text;
        // Trailing blanks are cut: for "one" followed by seven blanks the last other character is
        // at 2, so erasing starts at 3. For a value of blanks alone the search returns npos, which
        // wraps to 0 when 1 is added, and the result is empty.
        v.erase(v.find_last_not_of(' ') + 1);
        return v;
    }

    ost_test::TempDir dir_;
    std::string ini_;
    std::string picture_;
    uint32_t saved_option_ = 0;
};

TEST_F(ChoicesProgram, TheStartScreenShowsEveryWidget) {
    std::string tree;
    std::vector<std::string> classes;
    winsys::Script s;
    s.check([&] {
        tree = winsys::tree();
        for (int n : {kFirst, kSecond, kCheck, kRadioA, kMenu, kCombo, kList, kScale, kDefault, kPictured}) {
            HWND w = widget(n);
            // A missing window leaves "-" in its place, so the later entries keep their positions
            // and the comparison shows which field has no widget.
            char name[64] = "-";
            if (w != nullptr) GetClassNameA(w, name, sizeof name);
            classes.emplace_back(name);
        }
    });
    EXPECT_EQ(run(s), 0);
    // The check box, the radio button and both push buttons share the class Button, so this tells
    // the kinds of control apart but not the button styles.
    EXPECT_EQ(classes, (std::vector<std::string>{"KAVEXmultitext", "KAVEXmultitext", "Button", "Button", "ComboBox",
                                                 "ComboBox", "ListBox", "SLIDER", "Button", "Button"}))
        << tree;
}

TEST_F(ChoicesProgram, ClicksMoveTheCursorToggleTheCheckBoxAndSelectARadioButton) {
    int current = 0;
    HWND focus = nullptr, second = nullptr;
    winsys::CaretState caret{};
    int check_before = -1, check_after = -1, checked = -1;
    int radio_a = -1, radio_b = -1;
    winsys::Script s;
    // The window does not exist yet while the script is being put together, so its handle is
    // fetched in a step of its own.
    s.check([&] { second = widget(kSecond); });
    // The number at the end of these paths agrees with the field number: #2 is the second text
    // field, and #3 and #5 below are the check box and the second radio button.
    s.click(winsys::Where(std::string("ostframe/MDIClient/ostform/KAVEXmultitext#2"), POINT{4, 4}));
    s.check([&] {
        ScreenRecord* screen = scr_current();
        // Without a screen or a current element this gives 0, which is no field's number, so the
        // expectation fails instead of the step crashing.
        current = screen != nullptr && screen->current_element != nullptr ? screen->current_element->field_number : 0;
        focus = GetFocus();
        caret = winsys::caret();
        check_before = sm_bitop(kCheck, BIT_TST, N_SELECTED);
    });
    s.click(winsys::Where(std::string("ostframe/MDIClient/ostform/Button#3")));
    s.check([&] {
        // The selection is read twice, from the screen manager's field and from the control
        // itself, because a click must change both.
        check_after = sm_bitop(kCheck, BIT_TST, N_SELECTED);
        checked = static_cast<int>(SendMessageA(widget(kCheck), BM_GETCHECK, 0, 0));
    });
    s.click(winsys::Where(std::string("ostframe/MDIClient/ostform/Button#5")));
    s.check([&] {
        radio_a = sm_bitop(kRadioA, BIT_TST, N_SELECTED);
        radio_b = sm_bitop(kRadioB, BIT_TST, N_SELECTED);
    });
    EXPECT_EQ(run(s), 0);
    EXPECT_EQ(current, kSecond);
    EXPECT_EQ(focus, second);
    EXPECT_EQ(caret.owner, second);
    EXPECT_TRUE(caret.shown);
    EXPECT_EQ(check_before, 0);
    EXPECT_EQ(check_after, 1);
    EXPECT_EQ(checked, BST_CHECKED);
    EXPECT_EQ(radio_a, 0);
    EXPECT_EQ(radio_b, 1);
}

std::vector<std::string> items_of(HWND combo) {
    std::vector<std::string> out;
    // An empty list gives 0 and an error gives CB_ERR, which is -1. In both cases the loop is not
    // entered and the result is empty.
    const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // CB_GETLBTEXT is not told the size of the buffer, so an item must fit into 299 characters
        // and its terminator.
        char text[300] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

TEST_F(ChoicesProgram, AnOptionMenuShowsItsValueFirstAndAChoiceReachesTheField) {
    std::vector<std::string> at_start, after_choice, after_change;
    int selected_at_start = -2, selected_after_change = -2;
    std::string chosen;
    winsys::Script s;
    s.check([&] {
        at_start = items_of(widget(kMenu));
        selected_at_start = static_cast<int>(SendMessageA(widget(kMenu), CB_GETCURSEL, 0, 0));
    });
    // The click drops the list down. Down then moves from Pink, the value in front, to Red, and
    // Return takes it.
    s.click(winsys::Where(std::string("ostframe/MDIClient/ostform/ComboBox#6")));
    s.key(VK_DOWN);
    s.key(VK_RETURN);
    s.check([&] {
        chosen = value(kMenu);
        after_choice = items_of(widget(kMenu));
        // Teal is not among the items either, so the control has to put it in front just as it did
        // with Pink.
        sm_putfield(kMenu, "Teal");
        pi_display_flush();
    });
    // The control is examined in a later step, after the flush and a short wait, not in the step
    // that changed the field.
    s.wait(10);
    s.check([&] {
        after_change = items_of(widget(kMenu));
        selected_after_change = static_cast<int>(SendMessageA(widget(kMenu), CB_GETCURSEL, 0, 0));
    });
    EXPECT_EQ(run(s), 0);
    // Its items reach the control when the list is first needed, at the drop-down.
    EXPECT_EQ(at_start, (std::vector<std::string>{"Pink"}));
    EXPECT_EQ(selected_at_start, 0);
    EXPECT_EQ(chosen, "Red");
    // Teal has the first place and Pink is gone: only the present value is added to the three
    // items, and earlier values do not pile up.
    EXPECT_EQ(after_change, (std::vector<std::string>{"Teal", "Red", "Green", "Blue"}));
    EXPECT_EQ(selected_after_change, 0);
}

TEST_F(ChoicesProgram, AClickOnTheCheckListSelectsTheOccurrence) {
    int selected = -1, others = -1;
    const int result = run_built([&](winsys::Script& s) {
        // The rectangle comes from the live list box, which is why this test uses run_built().
        // List box items count from 0 and occurrences from 1, so item 1 here is occurrence 2
        // below.
        RECT second{};
        SendMessageA(widget(kList), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
        s.click(winsys::Where(widget(kList), POINT{second.left + 3, second.top + 2}));
        s.check([&] {
            selected = sm_o_bitop(kList, 2, BIT_TST, N_SELECTED);
            others = sm_o_bitop(kList, 1, BIT_TST, N_SELECTED) + sm_o_bitop(kList, 3, BIT_TST, N_SELECTED);
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(others, 0);
}

TEST_F(ChoicesProgram, AComboBoxsEditPartIsADropTargetAsATextWidgetIs) {
    HRESULT combo = E_FAIL, text = E_FAIL;
    const int result = run_built([&](winsys::Script& s) {
        // The edit part is a child window of the combo box, and it is this child, not the combo
        // box, that must be registered.
        HWND edit = GetWindow(widget(kCombo), GW_CHILD);
        HWND field = widget(kFirst);
        // The step runs after the builder has returned, so the two handles are captured by value.
        // The results live in the test function and can be captured by reference.
        s.check([&, edit, field] {
            // Revoking succeeds only for a window registered as a target.
            combo = RevokeDragDrop(edit);
            text = RevokeDragDrop(field);
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, S_OK);
    EXPECT_EQ(combo, S_OK);
}

// A click on a combo box's edit part makes the combo box the current field,
// and what is typed then becomes its value.
TEST_F(ChoicesProgram, AClickOnAComboBoxsEditPartMakesItTheCurrentField) {
    int current = 0;
    std::string combo;
    const int result = run_built([&](winsys::Script& s) {
        HWND edit = GetWindow(widget(kCombo), GW_CHILD);
        // The combo box is emptied and the cursor put elsewhere first. Its starting value "alpha"
        // then cannot mix with the typed text, and only the click can have made it current.
        s.check([] {
            sm_putfield(kCombo, "");
            sm_gofield(kFirst);
        });
        s.click(winsys::Where(edit, POINT{4, 4})).type("zed").check([&] {
            ScreenRecord* screen = scr_current();
            current = screen != nullptr && screen->current_element != nullptr ? screen->current_element->field_number : 0;
            combo = value(kCombo);
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(current, kCombo);
    EXPECT_EQ(combo, "zed");
}

// Text dragged from a text widget and dropped on a combo box's edit part
// becomes the combo box's value; a move takes it out of the source.
TEST_F(ChoicesProgram, TextDroppedOnAComboBoxsEditPartBecomesItsValue) {
    struct Case {
        const char* what;
        unsigned mods;
        // What the source field must hold afterwards: the text stays after a copy and is gone
        // after a move.
        const char* want_first;
    };
    const Case cases[] = {
        {"a copy with Control held", winsys::kCtrl, "one"},
        {"a move", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string first, combo, shown;
        const int result = run_built([&](winsys::Script& s) {
            HWND edit = GetWindow(widget(kCombo), GW_CHILD);
            RECT r{};
            GetClientRect(edit, &r);
            s.check([] {
                sm_putfield(kCombo, "");
                sm_gofield(kFirst);
            });
            // Selects the whole of "one" before the drag, so that the press lands on selected text
            // and picks it up.
            s.key(VK_END).check([] { SendMessageA(widget(kFirst), EM_SETSEL, 0, -1); });
            s.drag(winsys::Where(widget(kFirst), POINT{6, 8}), winsys::Where(edit, POINT{r.right / 2, r.bottom / 2}), 6,
                   winsys::Button::left, c.mods);
            s.key(VK_END).check([&, edit] {
                first = value(kFirst);
                combo = value(kCombo);
                char text[64] = {};
                GetWindowTextA(edit, text, sizeof text);
                // The text in the control is kept beside the field's value, since the drop must
                // reach both.
                shown = text;
            });
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(combo, "one");
        EXPECT_EQ(shown, "one");
        EXPECT_EQ(first, c.want_first);
        // Each case needs a freshly prepared driver. SetUp prepared it for the first one, and
        // TearDown undoes the preparation made after the last.
        mswin_test_forget();
        mswin_test_fresh();
    }
}

TEST_F(ChoicesProgram, DraggingTheScaleGivesTheFieldItsValueWhenTheDragEnds) {
    std::string before, during, after;
    const int result = run_built([&](winsys::Script& s) {
        before = value(kScale);
        // The field's window is only a holder. The trackbar that has the thumb is its child and is
        // found by control id.
        HWND bar = GetDlgItem(widget(kScale), MW_SLIDER_CONTROL_ID);
        RECT thumb{}, client{};
        SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        GetClientRect(bar, &client);
        const POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        // In a bar 200 wide with the thumb centred at x 10, the drag ends at 150 and the halfway
        // stop is at 80.
        const POINT to{client.right * 3 / 4, from.y};
        s.press(winsys::Where(bar, from));
        s.move_mouse(winsys::Where(bar, POINT{(from.x + to.x) / 2, from.y}));
        // The button is still down at this point and the thumb has moved, yet the field must keep
        // its old value until the release.
        s.check([&] { during = value(kScale); });
        s.move_mouse(winsys::Where(bar, to));
        s.release(winsys::Where(bar, to));
        s.check([&] { after = value(kScale); });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(before, "0");
    EXPECT_EQ(during, "0");
    // The exact value depends on how the trackbar lays out its channel, so the test asks only for
    // more than half of what a full drag would give.
    EXPECT_GT(std::atoi(after.c_str()), 50);
}

TEST_F(ChoicesProgram, TheDefaultButtonThePictureButtonTheTitledBoxAndTheLineAsDrawn) {
    bool default_flag = false, default_frame = false;
    // This one starts as true because false is expected. Had the step never run, the test would
    // fail and not pass by accident.
    bool picture_text = true, picture_shown = false;
    bool title = false, underline = false, line = false;
    std::string tree;
    winsys::Script s;
    s.snapshot("choices");
    s.check([&] {
        tree = winsys::tree();
        HWND form_window = form();
        // Everything painted afresh.
        RedrawWindow(form_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        auto* state = static_cast<ButtonDrawState*>(record(kDefault)->control_data);
        default_flag = state != nullptr && (state->flags & MW_BUTTON_DEFAULT) != 0;
        HWND ok = widget(kDefault);
        RECT client{};
        GetClientRect(ok, &client);
        // The default button's frame is looked for at its left edge, halfway down, where it must
        // be black.
        default_frame = winsys::snapshot(ok).pixel(0, client.bottom / 2) == RGB(0, 0, 0);
        HWND pic = widget(kPictured);
        picture_text = winsys::drew_text(pic, "Pic");
        // The picture's pixels (palette entry 2 of the test bitmap) fill
        // the face inside the bevel.
        RECT face{};
        GetClientRect(pic, &face);
        picture_shown = winsys::snapshot(pic).pixel(face.right / 2, face.bottom / 2) == RGB(20, 40, 80);
        title = winsys::drew_text(form_window, "Title");
        // A fill one pixel high and under 20 wide counts as the underline in the title. The width
        // limit keeps long thin fills, such as a line across the form, from being taken for it.
        for (const winsys::PaintCall& call : winsys::paint_log(form_window))
            if (call.what == "fill" && call.rect.bottom - call.rect.top == 1 && call.rect.right - call.rect.left < 20)
                underline = true;
        MwFormRecord* fr = mw_form_record_of_window(form_window);
        for (auto* node = static_cast<MwGraphNode*>(fr->graphics); node != nullptr; node = node->next) {
            if (node->height != 0) continue;  // the horizontal line
            const winsys::Image image = winsys::snapshot(form_window);
            // The background is sampled three pixels above the line, at the middle of its length.
            // A pixel that differs from it in the row of the line or one row either side counts,
            // so the test does not depend on the line's exact row or colour.
            const COLORREF background = image.pixel(node->x + node->width / 2, node->y - 3);
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixel(node->x + node->width / 2, node->y + dy) != background) line = true;
        }
    });
    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(default_flag) << tree;
    EXPECT_TRUE(default_frame);
    EXPECT_FALSE(picture_text);
    EXPECT_TRUE(picture_shown);
    EXPECT_TRUE(title);
    EXPECT_TRUE(underline);
    EXPECT_TRUE(line);
}

// A control string calls a plain function, which can capture nothing, so the presses are collected
// in a static list that the test can reach too.
std::vector<std::string>& presses() {
    static std::vector<std::string> texts;
    return texts;
}
int record_press(const char* text) {
    presses().emplace_back(text != nullptr ? text : "");
    return 0;
}

TEST_F(ChoicesProgram, APressAndReleaseOnAPushButtonRunsItsControlString) {
    // The list outlives a single test, so it is emptied before counting.
    presses().clear();
    InstalledFunction f{"record_press", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(record_press)), 0, 0,
                        0, 0};
    int one = 1;
    sm_install(IK_CONTROL_FUNCS, &f, &one);
    int set = -1;
    // 99 cannot be mistaken for the expected 0 if the builder is never called.
    size_t before = 99;
    const int result = run_built([&](winsys::Script& s) {
        // The name after the caret must match the one in the installed entry, or the press would
        // not reach record_press.
        set = sm_prop_set_x_str(sm_prop_id("ok"), 1, sm_prop_name_to_id("control_string"), "^record_press");
        // Counted before the click, to show that setting the property does not itself run the
        // function.
        before = presses().size();
        s.click(winsys::Where(widget(kDefault)));
    });
    int none = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &none);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(before, 0u);
    // Exactly one: the press and the release together make a single call.
    EXPECT_EQ(presses().size(), 1u);
}

}  // namespace
