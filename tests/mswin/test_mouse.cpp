// Mouse translation: the mouse messages of a form's surface and of widgets
// become the presentation layer's mouse packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <strings.h>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "interaction/inputloop.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwmltext.h"
#include "mswin/mwmouse.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/piglobals.h"
#include "pi/pimouse.h"
#include "pi/pioptlist.h"
#include "pi/xifield.h"
#include "pi/piqueue.h"
#include "screens/screenrec.h"
#include "sm_keys.h"
#include "sm_option.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/winsys_harness.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// One mouse packet of the input queue.
struct Packet {
    // packets() lets through only 294 and 305. In these tests 305 marks the press of a double
    // click, while a plain press and its release both come as 294.
    int code;
    // 0 when the report names no field, as when a press is finished with only the form.
    int field;
    // One byte, so 0 to 255. On a form's surface it counts cells from 0, and a status line click
    // puts PI_MOUSE_NO_FORM_ROW here.
    int row;
    // One byte as well. On the bare surface it is the cell column from 0, in a text the caret's
    // character from 1, and on the status line the section.
    int column;
    int occurrence;
    // The buttons and keys as they stand after the event, so a release is known by the missing
    // PI_MOUSE_LEFT and not by a code of its own.
    int flags;
};

// Drains the whole input queue and returns the mouse packets in order. Whatever else was queued is
// lost, so a test that needs other codes, such as the pop-up key, has to pop the queue itself.
// Several tests call it just to throw away what earlier steps reported.
std::vector<Packet> packets() {
    std::vector<Packet> out;
    while (pi_inputq_count() > 0) {
        const int code = pi_inputq_pop();
        // A code other than these two is taken as a single word with nothing behind it.
        if (code != 294 && code != 305) continue;
        int w[PI_MOUSE_PACKET_WORDS] = {};
        // All the words have to come off, even those that are not used, or the next round would
        // read the rest of this packet as codes.
        for (int& word : w) word = pi_inputq_pop();
        // Row and column share word 3: 0x0307 gives row 3, column 7. The occurrence is split over
        // two words with the high half first, so words 4 and 5 holding 0 and 2 give 2.
        out.push_back({code, w[2], (w[3] >> 8) & 0xFF, w[3] & 0xFF, (w[4] << 16) | w[5], w[6]});
    }
    return out;
}

// A failed ASSERT_TRUE returns only from this function. The test that called it is marked as
// failed but goes on to its next line.
void run(const winsys::Script& script) { ASSERT_TRUE(winsys::run_script(script)); }

// Fixture for tests on one bare form. open() may be called once per test, since form_ and pushed_
// remember a single form and a single screen for TearDown.
class DriverMouse : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        // Taken before the flag is overwritten, because msg_no_display is global and TearDown has
        // to put the old value back.
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        pi_inputq_clear();
        ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);  // the mouse is on
    }
    // Undoes open() in reverse: the form goes first, because it was made from the screen record
    // that the stack still holds, and only then is the screen popped. Both steps are conditional,
    // so a test that never opened a form ends here without trouble.
    void TearDown() override {
        if (form_ != nullptr) {
            pi_form_teardown(form_);
            pi_form_destroy(form_, 0);
        }
        if (pushed_) stack_.pop();
        pi_inputq_clear();
        msg_no_display = previous_no_display_;
        mswin_test_forget();
    }
    // Pushes the screen, opens a form on it and lets the window messages settle. The queue is
    // cleared last, so that a test sees only the input it causes itself and not what opening the
    // window brought. The checks here do not stop the test, which is why the callers assert that
    // the window is not null.
    HWND open(const ScreenBuilder& b) {
        ScreenRecord* screen = stack_.push(b.build());
        pushed_ = true;
        form_ = pi_form_new(screen);
        EXPECT_EQ(pi_form_open_window(form_), 0);
        winsys::run_until_idle();
        pi_inputq_clear();
        return mw_form_window(form_);
    }

    StackedScreens stack_;
    // Kept apart from form_, because the screen is on the stack before the form is made.
    bool pushed_ = false;
    PiForm* form_ = nullptr;
    int previous_no_display_ = 0;
};

TEST_F(DriverMouse, AClickOnTheBareSurfaceReportsTheCellUnderIt) {
    HWND w = open(ScreenBuilder("bare", 10, 40));
    ASSERT_NE(w, nullptr);
    MwFormRecord* record = mw_form_record(form_);
    ASSERT_GT(record->cell_width, 0);
    // One pixel inside the cell at column 7, row 3, counted from 0. With cells of 8 by 16 pixels
    // this is (57, 49), and 57 / 8 = 7, 49 / 16 = 3. Working from the record's cell size keeps the
    // test independent of the font.
    const POINT at{record->cell_width * 7 + 1, record->cell_height * 3 + 1};
    winsys::Script s;
    s.click(winsys::Where(w, at));
    run(s);
    const std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, 294);
    EXPECT_EQ(got[0].row, 3);
    EXPECT_EQ(got[0].column, 7);
    // The press carries the left button and the release no longer does. Only the bit in question
    // is compared, so other flags do not matter here.
    EXPECT_EQ(got[0].flags & PI_MOUSE_LEFT, PI_MOUSE_LEFT);
    EXPECT_EQ(got[1].flags & PI_MOUSE_LEFT, 0);
    EXPECT_EQ(mw_context().flags & MW_TRACKING, 0u);
}

TEST_F(DriverMouse, ADoubleClickIsOnePressWithTheFlagAndItsReleaseIsSwallowed) {
    HWND w = open(ScreenBuilder("bare", 10, 40));
    ASSERT_NE(w, nullptr);
    winsys::Script d;
    d.double_click(winsys::Where(w, POINT{20, 20}));
    run(d);
    const std::vector<Packet> got = packets();
    // The first click of the pair as a press and release, then the double
    // click as one press; its release is not reported.
    ASSERT_FALSE(got.empty());
    // Looking at the last packet also proves that the release was swallowed: had it been reported,
    // it would stand here, without the left button.
    EXPECT_EQ(got.back().code, 305);
    EXPECT_EQ(got.back().flags & (PI_MOUSE_DOUBLE | PI_MOUSE_LEFT), PI_MOUSE_DOUBLE | PI_MOUSE_LEFT);
    EXPECT_FALSE(wc_mouse_release_pending());
}

TEST_F(DriverMouse, MovesWithoutAButtonAreNotReportedAndARightClickIsOnlyThePopupRequest) {
    HWND w = open(ScreenBuilder("bare", 10, 40));
    ASSERT_NE(w, nullptr);
    winsys::Script s;
    s.move_mouse(winsys::Where(w, POINT{10, 10}));
    s.move_mouse(winsys::Where(w, POINT{30, 12}));
    run(s);
    EXPECT_EQ(pi_inputq_count(), 0);
    winsys::Script r;
    r.click(winsys::Where(w, POINT{30, 12}), winsys::Button::right);
    run(r);
    // The pop-up request: its own right press and release, then the pop-up
    // key, once (the release's context-menu message asks again).
    std::vector<int> codes;
    // Popped by hand instead of with packets(), which would drop the pop-up key that is counted
    // below.
    while (pi_inputq_count() > 0) {
        const int code = pi_inputq_pop();
        codes.push_back(code);
        if (code == 294 || code == 305) {
            int flags = 0;
            for (int i = 0; i < PI_MOUSE_PACKET_WORDS; ++i) {
                const int word = pi_inputq_pop();
                // Word 6 holds the flags, the same place packets() reads them from.
                if (i == 6) flags = word;
            }
            EXPECT_EQ(flags & PI_MOUSE_LEFT, 0);
        }
    }
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<int>(POPUP_MENU)), 1);
    // The right press and its release, both with code 294. The check in the loop makes sure that
    // neither of them claims the left button.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 294), 2);
    inp_state_flags() &= ~INP_POPUP_PENDING;  // the request is taken
}

// A press starts tracking on the form, and the release then goes to the frame, so the form's
// window never gets it. The driver has to notice by itself, in wc_mouse_release_check, that the
// button is up.
TEST_F(DriverMouse, AReleaseUnseenDuringADialogReportsOnlyTheForm) {
    HWND w = open(ScreenBuilder("bare", 10, 40));
    ASSERT_NE(w, nullptr);
    winsys::Script s;
    s.press(winsys::Where(w, POINT{20, 20}));
    run(s);
    ASSERT_NE(mw_context().flags & MW_TRACKING, 0u);
    // Drops the report of the press, which is not looked at here.
    packets();
    // The button comes up where the driver does not see it.
    winsys::Script r;
    r.release(winsys::Where(mw_context().frame, POINT{3, 3}));
    run(r);
    wc_mouse_release_check();
    EXPECT_EQ(mw_context().flags & MW_TRACKING, 0u);
    // The press is finished with a report that names the form but no display and no position: row
    // 0 stands for no place, although the press was made at pixel 20, 20.
    const PiMouseReport& last = pi_globals().mouse_state->last_report;
    EXPECT_EQ(last.form, form_);
    EXPECT_EQ(last.display, nullptr);
    EXPECT_EQ(last.left, 0);
    EXPECT_EQ(last.row, 0);
}

// A status line stand-in: message 1127 answers the mouse message in the high
// word and the section in the low word.
LRESULT g_status_answer = 0;
LRESULT CALLBACK status_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The test sets the answer before each call, so one window procedure can play a press, a
    // release and a repeated release.
    if (message == 1127) return g_status_answer;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST_F(DriverMouse, AStatusLineClickIsReportedOnRow255AtItsSection) {
    HWND w = open(ScreenBuilder("bare", 10, 40));
    ASSERT_NE(w, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = status_proc;
    cls.hInstance = mw_context().instance;
    cls.lpszClassName = "status_probe";
    RegisterClassA(&cls);
    HWND status = CreateWindowExA(0, "status_probe", "", WS_CHILD, 0, 0, 100, 20, mw_context().frame, nullptr,
                                  mw_context().instance, nullptr);
    ASSERT_NE(status, nullptr);
    // The low word 2 is the section and the high word the mouse message, so wc_status_mouse should
    // report a left press at column 2.
    g_status_answer = MAKELONG(2, WM_LBUTTONDOWN);
    EXPECT_EQ(wc_status_mouse(status), 1);
    g_status_answer = MAKELONG(2, WM_LBUTTONUP);
    EXPECT_EQ(wc_status_mouse(status), 1);
    // The window still answers with the button-up message, but the release before it has ended the
    // tracking, so this one is not handled and adds no packet to the two expected below.
    EXPECT_EQ(wc_status_mouse(status), 0);  // not tracking any more
    const std::vector<Packet> got = packets();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].row, PI_MOUSE_NO_FORM_ROW);
    EXPECT_EQ(got[0].column, 2);
    EXPECT_NE(got[0].flags & PI_MOUSE_LEFT, 0);
    EXPECT_EQ(got[1].flags & PI_MOUSE_LEFT, 0);
    // The window has to go before its class, as UnregisterClassA fails while a window of the class
    // exists.
    DestroyWindow(status);
    UnregisterClassA("status_probe", mw_context().instance);
}

// ---- Widgets --------------------------------------------------------------------------------

class WidgetMouse : public OpenFormTest {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    }
    void TearDown() override {
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
    }
    // Gets the driver's record of a field. Field numbers count every element of an array: after an
    // array of two, the next field is number 3. The tests check the result for null before they
    // use it.
    static FieldDriverRecord* record_of(PiForm* form, int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
    }
    // Opens a form with its widgets placed and visible, ready for scripted clicks. The screen is
    // taken by value so that it can be moved on to push(). As in DriverMouse, the queue is emptied
    // last, after the messages that showing the windows caused.
    PiForm* shown(ScreenBuilder b) {
        PiForm* form = open(push(std::move(b)));
        // The layer places and shows the widgets with its first flush; here
        // at once.
        pi_form_apply_geometry(form);
        HWND window = mw_form_window(form);
        ShowWindow(window, SW_SHOW);
        // Walks the direct children of the form's window only. The parts inside a combo box are
        // children of the combo box and are not touched.
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            ShowWindow(child, SW_SHOW);
        winsys::run_until_idle();
        pi_inputq_clear();
        return form;
    }
    static POINT centre_in_form(PiForm* form, HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(mw_form_window(form), &p);
        return p;
    }
};

TEST_F(WidgetMouse, AReleaseOutsideDropsAListBoxButKeepsATextWidget) {
    PiForm* form = shown(ScreenBuilder("w", 14, 60)
                             .field("items", 1, 2, 10)
                             .array(2)
                             .widget(WT_LIST_BOX)
                             .value(1, "one")
                             .value(2, "two")
                             .field("name", 4, 2, 10)
                             .value(1, "abcdef"));
    FieldDriverRecord* list = record_of(form, 1);
    // Number 3, because the two occurrences of the list box take 1 and 2.
    FieldDriverRecord* text = record_of(form, 3);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(list->window, nullptr);
    ASSERT_NE(text->window, nullptr);
    HWND w = mw_form_window(form);
    const POINT outside{400, 300};
    struct Case {
        const char* what;
        HWND widget;
        int field;  // the field number the release reports
    };
    // Both cases play the same press, move and release. The list box loses its field on the way
    // out and reports 0, while the text still reports its own 3.
    const Case cases[] = {{"list box", list->window, 0}, {"text", text->window, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys::Script s;
        s.press(winsys::Where(c.widget, POINT{4, 4}));
        s.move_mouse(winsys::Where(w, outside));
        s.release(winsys::Where(w, outside));
        run(s);
        const std::vector<Packet> got = packets();
        // At least two and not exactly two, because the move between press and release may be
        // reported as well. Only the first and the last packet are judged.
        ASSERT_GE(got.size(), 2u);
        EXPECT_NE(got.front().flags & PI_MOUSE_LEFT, 0);
        EXPECT_NE(got.front().field, 0);
        EXPECT_EQ(got.back().flags & PI_MOUSE_LEFT, 0);
        EXPECT_EQ(got.back().field, c.field);
        EXPECT_EQ(mw_context().flags & MW_TRACKING, 0u);
    }
}

TEST_F(WidgetMouse, AClickOnACheckListOccurrencePostsTheSelectEventAndOp1059ReadsItFromOne) {
    const uint32_t saved = sm_option(LISTBOX_SELECTION, OPTION_READ_ONLY);
    // Set before the form is opened, so that the list box is created under this option. The style
    // check below confirms that it got the extended selection.
    sm_option(LISTBOX_SELECTION, 1);
    PiForm* form = shown(ScreenBuilder("w", 14, 60)
                             .field("items", 1, 2, 10)
                             .array(3)
                             .widget(WT_LIST_BOX)
                             .value(1, "one")
                             .value(2, "two")
                             .value(3, "three")
                             .group("g", 0, {1}));
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(GetWindowLongA(list->window, GWL_STYLE) & LBS_EXTENDEDSEL, 0);
    RECT second{};
    // List box items count from 0, so index 1 is the second occurrence. Asking for its rectangle
    // puts the click on that row whatever the item height is.
    SendMessageA(list->window, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    winsys::Script s;
    s.click(winsys::Where(list->window, POINT{second.left + 3, (second.top + second.bottom) / 2}));
    run(s);
    bool select_event = false;
    while (pi_inputq_count() > 0) {
        if (pi_inputq_pop() == PI_EV_SELECT) {
            select_event = true;
            break;
        }
    }
    EXPECT_TRUE(select_event);
    PiListSelection selection{list->display, 0, nullptr, 0};
    ASSERT_EQ(op(PI_OP_LIST_SELECTION, 0, &selection), 0);
    ASSERT_EQ(selection.count, 1);
    // Occurrences count from 1 here: the row clicked has index 1 in the list box and comes back as
    // 2.
    EXPECT_EQ(selection.occurrences[0], 2);
    op(PI_OP_LIST_SELECTION, 1, &selection);
    sm_option(LISTBOX_SELECTION, saved);
}

TEST_F(WidgetMouse, AClickOnASingleLineTextReportsTheCaretColumnPlusOne) {
    PiForm* form = shown(ScreenBuilder("w", 10, 60).field("name", 2, 10, 12).value(1, "abcdefgh"));
    FieldDriverRecord* text = record_of(form, 1);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->window, nullptr);
    winsys::Script s;
    s.click(winsys::Where(text->window, POINT{2, 4}));
    run(s);
    const std::vector<Packet> got = packets();
    ASSERT_FALSE(got.empty());
    int32_t line = 0;
    // Read after the click, so the expected column is wherever the click put the caret, whatever
    // the font. Both the returned column and the line count from 0, while the packet counts from
    // 1, hence the two additions below.
    const int caret = static_cast<int>(SendMessageA(text->window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)));
    EXPECT_EQ(got.front().field, 1);
    EXPECT_EQ(got.front().column, caret + 1);
    EXPECT_EQ(got.front().occurrence, line + 1);
}

// A click into the blanks after a single-line text's characters puts the
// caret at the text's end, where typing goes on, not into the blanks.
TEST_F(WidgetMouse, AClickPastTheEndOfASingleLineTextPutsTheCaretAtTheTextsEnd) {
    PiForm* form = shown(ScreenBuilder("w", 10, 60).field("name", 2, 0, 12).value(1, "abc"));
    FieldDriverRecord* text = record_of(form, 1);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->window, nullptr);
    RECT client{};
    GetClientRect(text->window, &client);
    winsys::Script s;
    // Inside the form's window, well right of the third character.
    s.click(winsys::Where(text->window, POINT{client.right / 2, client.bottom / 2}));
    run(s);
    int32_t line = 0;
    EXPECT_EQ(SendMessageA(text->window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 3);
    const std::vector<Packet> got = packets();
    ASSERT_FALSE(got.empty());
    // The caret stands at 3, after the last character of "abc", and the packet counts from 1.
    EXPECT_EQ(got.front().column, 4);
}

// A double click's release is swallowed, but the press it ends is finished
// before the next one: a click on another field after a double click is a
// fresh press with that field.
TEST_F(WidgetMouse, AClickAfterADoubleClickIsAFreshPressOfTheFieldClicked) {
    PiForm* form = shown(ScreenBuilder("w", 10, 60).field("a", 2, 0, 12).value(1, "abc").field("b", 4, 0, 12).value(
        1, "def"));
    FieldDriverRecord* first = record_of(form, 1);
    FieldDriverRecord* second = record_of(form, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    winsys::Script d;
    d.double_click(winsys::Where(first->window, POINT{4, 4}));
    run(d);
    const std::vector<Packet> doubled = packets();
    ASSERT_FALSE(doubled.empty());
    EXPECT_EQ(doubled.back().code, 305);
    EXPECT_EQ(doubled.back().field, 1);
    // The pump finds the button up.
    wc_mouse_release_check();
    // Throws away what finishing the double click reported, so that the packets read next belong
    // to the second click alone.
    packets();
    winsys::Script c;
    c.click(winsys::Where(second->window, POINT{4, 4}));
    run(c);
    const std::vector<Packet> got = packets();
    // Exactly a press and a release. If the double click were still open, the new press would
    // first have to finish it, and a third packet would show up.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, 294);
    EXPECT_NE(got[0].flags & PI_MOUSE_LEFT, 0);
    EXPECT_EQ(got[0].field, 2);
    EXPECT_EQ(got[1].flags & PI_MOUSE_LEFT, 0);
    EXPECT_EQ(got[1].field, 2);
    EXPECT_EQ(mw_context().flags & MW_TRACKING, 0u);
}

}  // namespace

namespace {

// ---- Probes of the widget and surface messages ---------------------------------------------

struct Message {
    UINT message;
    // The MK_ bits as the message carries them in its wParam. Shift and Control are taken from
    // here and not from the keyboard.
    WPARAM keys;
    // Handed to the driver as they are. Negative values, such as -50, lie outside the widget.
    int x, y;
};
struct Report {
    int field;  // 0: no element
    // Compared with the low six bits of the packet's flags only.
    int flags;
};

// Calls wc_widget_mouse directly, without scripted input, so that each case decides exactly which
// messages arrive with which keys and points. Every message goes to the widget that was pressed,
// even when its point lies outside.
TEST_F(WidgetMouse, EachMessageSequenceOnAWidgetGivesItsReports) {
    PiForm* form = shown(ScreenBuilder("w", 14, 60)
                             .field("name", 1, 2, 10)
                             .value(1, "abcdef")
                             .field("shown", 3, 2, 10)
                             .widget(WT_DYNAMIC_LABEL)
                             .value(1, "label")
                             .field("pick", 5, 2, 10)
                             .array(2)
                             .combo_box()
                             .value(1, "one")
                             .value(2, "two"));
    FieldDriverRecord* text = record_of(form, 1);
    FieldDriverRecord* label = record_of(form, 2);
    FieldDriverRecord* combo = record_of(form, 3);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(label->window, nullptr);
    ASSERT_NE(combo->window, nullptr);
    // The numbers follow the order of the fields in the builder. The combo box is an array of two
    // whose first element is 3.
    const int text_field = 1, label_field = 2, combo_field = 3;
    constexpr int L = PI_MOUSE_LEFT;
    struct Case {
        const char* what;
        FieldDriverRecord* widget;
        std::vector<Message> messages;
        std::vector<Report> want;
    };
    // Each case gives the whole list of reports wanted, so an extra packet fails as well as a
    // missing one. In the pending press case three messages give four reports: the first press,
    // its finish with field 0, the second press and its release.
    const std::vector<Case> cases = {
        {"a release outside a label drops the label",
         label,
         {{WM_LBUTTONDOWN, MK_LBUTTON, 2, 2}, {WM_LBUTTONUP, 0, -50, -50}},
         {{label_field, L}, {0, 0}}},
        {"a release outside a combo box keeps it",
         combo,
         {{WM_LBUTTONDOWN, MK_LBUTTON, 2, 2}, {WM_LBUTTONUP, 0, -50, -50}},
         {{combo_field, L}, {combo_field, 0}}},
        {"shift and control come from the key flags",
         text,
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, 2, 2}, {WM_LBUTTONUP, MK_SHIFT, 2, 2}},
         {{text_field, L | PI_MOUSE_SHIFT | PI_MOUSE_CONTROL}, {text_field, PI_MOUSE_SHIFT}}},
        {"moves count only while tracking with a button down",
         text,
         {{WM_MOUSEMOVE, MK_LBUTTON, 3, 3},
          {WM_LBUTTONDOWN, MK_LBUTTON, 2, 2},
          {WM_MOUSEMOVE, 0, 5, 2},
          {WM_LBUTTONUP, 0, 5, 2}},
         {{text_field, L}, {text_field, 0}}},
        {"a press with a press pending finishes that one with only the form",
         text,
         {{WM_LBUTTONDOWN, MK_LBUTTON, 2, 2}, {WM_LBUTTONDOWN, MK_LBUTTON, 2, 2}, {WM_LBUTTONUP, 0, 2, 2}},
         {{text_field, L}, {0, 0}, {text_field, L}, {text_field, 0}}},
        {"a release without a press and a middle press report nothing",
         text,
         {{WM_LBUTTONUP, 0, 2, 2}, {WM_MBUTTONDOWN, MK_MBUTTON, 2, 2}},
         {}},
        {"a right press is only the pop-up request: its own right press and release",
         text,
         {{WM_RBUTTONDOWN, MK_RBUTTON, 2, 2}},
         {{text_field, PI_MOUSE_RIGHT}, {text_field, 0}}},
        {"a double click is one press whose release is swallowed",
         text,
         {{WM_LBUTTONDBLCLK, MK_LBUTTON, 2, 2}, {WM_LBUTTONUP, 0, 2, 2}},
         {{text_field, L | PI_MOUSE_DOUBLE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The driver's press, the tracking flag, the pop-up flag and the queue all outlive a case.
        // Without this reset a press left open by one case would be finished in the next and add a
        // report there.
        wc_mouse_reset();
        mw_context().flags &= ~MW_TRACKING;
        inp_state_flags() &= ~INP_POPUP_PENDING;
        pi_inputq_clear();
        for (const Message& m : c.messages)
            wc_widget_mouse(c.widget->form, c.widget, c.widget->window, m.message, m.keys, m.x, m.y);
        const std::vector<Packet> got = packets();
        // Stops the test on a different count, because the loop below uses one index for both
        // vectors.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].field, c.want[i].field);
            EXPECT_EQ(got[i].flags & 0x3F, c.want[i].flags);
        }
    }
    // The same reset once more, so that the state of the last case does not outlive the test.
    wc_mouse_reset();
    mw_context().flags &= ~MW_TRACKING;
    inp_state_flags() &= ~INP_POPUP_PENDING;
}

// Feeds the surface one message after another and checks the answer, the number of packets and the
// tracking flag each time. The cases form a single sequence: tracking is not reset between them,
// so a case starts in the state its predecessor left, and their order matters.
TEST_F(DriverMouse, TheSurfaceAnswersHandledOnlyForTheMessagesItReports) {
    HWND w = open(ScreenBuilder("bare", 10, 40));
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* what;
        UINT message;
        WPARAM keys;
        int answer;
        int packets;  // the pop-up request brings its own right press and release
        bool tracking_after;
    };
    const Case cases[] = {
        {"a move without tracking", WM_MOUSEMOVE, MK_LBUTTON, 0, 0, false},
        {"a release without tracking", WM_LBUTTONUP, 0, 0, 0, false},
        {"a press", WM_LBUTTONDOWN, MK_LBUTTON, 1, 1, true},
        {"a move with the button down to another cell", WM_MOUSEMOVE, MK_LBUTTON, 1, 1, true},
        {"a move with no button down", WM_MOUSEMOVE, 0, 0, 0, true},
        {"the release", WM_LBUTTONUP, 0, 1, 1, false},
        {"a right release", WM_RBUTTONUP, 0, 0, 0, false},
        {"a middle press", WM_MBUTTONDOWN, MK_MBUTTON, 0, 0, false},
        {"a right press", WM_RBUTTONDOWN, MK_RBUTTON, 1, 2, false},
        {"a double click", WM_LBUTTONDBLCLK, MK_LBUTTON, 1, 1, true},
        {"the double click's release", WM_LBUTTONUP, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pi_inputq_clear();
        inp_state_flags() &= ~INP_POPUP_PENDING;
        // Moves go to a point far from the 20, 20 of the other messages, so that a move during
        // tracking reaches another cell and has something to report.
        const int x = c.message == WM_MOUSEMOVE ? 200 : 20;
        const int y = c.message == WM_MOUSEMOVE ? 100 : 20;
        EXPECT_EQ(wc_form_mouse(w, c.message, c.keys, x, y), c.answer);
        EXPECT_EQ(static_cast<int>(packets().size()), c.packets);
        EXPECT_EQ((mw_context().flags & MW_TRACKING) != 0, c.tracking_after);
    }
    inp_state_flags() &= ~INP_POPUP_PENDING;
    // The pump then finds the button up and finishes the press with only the form.
    pi_inputq_clear();
    wc_mouse_release_check();
    const std::vector<Packet> got = packets();
    // The double click at the end of the table leaves tracking on, since its release was
    // swallowed. The check therefore has one press to finish, and does so with one packet.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].field, 0);
    EXPECT_EQ(got[0].flags & PI_MOUSE_LEFT, 0);
    EXPECT_EQ(mw_context().flags & MW_TRACKING, 0u);
}

}  // namespace

namespace {

// Of a combo box only its own window counts: a press on its edit part or its
// list reports nothing and starts no tracking.
TEST_F(WidgetMouse, OnlyTheComboBoxsOwnWindowCounts) {
    PiForm* form = shown(ScreenBuilder("w", 14, 60).field("pick", 2, 2, 10).array(2).combo_box().value(1, "one").value(
        2, "two"));
    FieldDriverRecord* combo = record_of(form, 1);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->window, nullptr);
    // The first child window of the combo box, which is one of its parts and not the combo box
    // itself.
    HWND part = GetWindow(combo->window, GW_CHILD);
    ASSERT_NE(part, nullptr);
    struct Case {
        const char* what;
        HWND window;
        int presses;
    };
    const Case cases[] = {{"a part of it", part, 0}, {"the combo box itself", combo->window, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wc_mouse_reset();
        mw_context().flags &= ~MW_TRACKING;
        pi_inputq_clear();
        // The record is the combo box's in both cases and only the window differs, so it is the
        // window that decides whether the press counts.
        wc_widget_mouse(combo->form, combo, c.window, WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
        EXPECT_EQ(static_cast<int>(packets().size()), c.presses);
        EXPECT_EQ((mw_context().flags & MW_TRACKING) != 0, c.presses != 0);
    }
    wc_mouse_reset();
    mw_context().flags &= ~MW_TRACKING;
}

}  // namespace

namespace {

// A left press on a list box reports the caret row as its occurrence and,
// without Shift, makes that row the list's anchor.
TEST_F(WidgetMouse, APressOnAListReportsItsCaretRowAndAnchorsThereUnlessShifted) {
    PiForm* form = shown(ScreenBuilder("w", 14, 60)
                             .field("items", 1, 2, 10)
                             .array(4)
                             .widget(WT_LIST_BOX)
                             .value(1, "one")
                             .value(2, "two")
                             .value(3, "three")
                             .value(4, "four"));
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->window, nullptr);
    struct Case {
        const char* what;
        int caret;
        WPARAM keys;
        int anchor_after;
    };
    // The second case builds on the first: the plain press anchors at row 2, then the caret moves
    // to 3, and the shifted press has to leave the anchor at 2. The cases cannot change places.
    const Case cases[] = {{"a plain press", 2, MK_LBUTTON, 2}, {"a shifted press", 3, MK_LBUTTON | MK_SHIFT, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wc_mouse_reset();
        mw_context().flags &= ~MW_TRACKING;
        pi_inputq_clear();
        SendMessageA(list->window, LB_SETCARETINDEX, static_cast<WPARAM>(c.caret), 0);
        ASSERT_EQ(SendMessageA(list->window, LB_GETCARETINDEX, 0, 0), c.caret);
        wc_widget_mouse(list->form, list, list->window, WM_LBUTTONDOWN, c.keys, 2, 2);
        EXPECT_EQ(SendMessageA(list->window, LB_GETANCHORINDEX, 0, 0), c.anchor_after);
        EXPECT_EQ(mw_context().flags & MW_TRACKING, MW_TRACKING);
    }
    wc_mouse_reset();
    mw_context().flags &= ~MW_TRACKING;
    pi_inputq_clear();
}

}  // namespace

namespace {

// A press in a word-wrapped text reports the text offset of its caret, which
// the layer turns into the wrapped line and the column on it.
TEST_F(WidgetMouse, APressInAWrappedTextReportsItsCaretOffsetAsLineAndColumn) {
    PiForm* form = shown(ScreenBuilder("w", 14, 60)
                             .field("memo", 2, 2, 10)
                             .array(3)
                             .wordwrap()
                             .value(1, "alpha ")
                             .value(2, "beta ")
                             .value(3, "gamma"));
    FieldDriverRecord* memo = record_of(form, 1);
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(memo->window, nullptr);
    ElementRecord* element = scr_element_of(pi_form_screen(form), 1);
    ASSERT_NE(element, nullptr);
    // Counted straight through the three values of 6, 5 and 5 characters, 0 and 3 fall in "alpha
    // ", 8 is the third character of "beta " (8 - 6 = 2) and 13 the third of "gamma" (13 - 11 =
    // 2).
    for (const int offset : {0, 3, 8, 13}) {
        SCOPED_TRACE(offset);
        SendMessageA(memo->window, MT_SET_CARET, static_cast<WPARAM>(offset), 0);
        ASSERT_EQ(SendMessageA(memo->window, MT_GET_CARET, 0, 0), offset);
        int line = 0, column = 0;
        // The layer's own lookup supplies the expected place. Its line is compared with the
        // occurrence as it is, while its column counts from 0 and needs one added.
        ASSERT_EQ(xi_elem_wrap_locate(element, offset, &line, &column), 0);
        wc_mouse_reset();
        mw_context().flags &= ~MW_TRACKING;
        pi_inputq_clear();
        wc_widget_mouse(memo->form, memo, memo->window, WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
        // Ends the press, so that only the first packet, the press, has to be judged.
        wc_widget_mouse(memo->form, memo, memo->window, WM_LBUTTONUP, 0, 2, 2);
        const std::vector<Packet> got = packets();
        ASSERT_FALSE(got.empty());
        EXPECT_NE(got.front().flags & PI_MOUSE_LEFT, 0);
        EXPECT_EQ(got.front().occurrence, line);
        EXPECT_EQ(got.front().column, column + 1);
    }
    wc_mouse_reset();
    mw_context().flags &= ~MW_TRACKING;
}

// The character of a combo box's edit part: the end of its selection plus one
// when the caret stands at or after that end, else the start plus one.
TEST_F(WidgetMouse, TheCharacterOfAComboEditIsTheSelectionEndWhereTheCaretStandsElseItsStart) {
    PiForm* form = shown(ScreenBuilder("w", 14, 60).field("pick", 2, 2, 12).array(2).combo_box().value(1, "abcdefgh"));
    FieldDriverRecord* combo = record_of(form, 1);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->window, nullptr);
    HWND edit = nullptr;
    // Looks for the edit part by its class name, because a combo box may have other children, such
    // as its list. The comparison ignores case, as window class names do.
    for (HWND child = GetWindow(combo->window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (strcasecmp(name, "edit") == 0) edit = child;
    }
    ASSERT_NE(edit, nullptr);
    // Gives the edit part a known text of eight characters, so that the positions 0 to 8 used in
    // the cases all exist.
    SetWindowTextA(edit, "abcdefgh");
    SetFocus(edit);
    struct Case {
        const char* what;
        int anchor;
        int caret;
        int character;
    };
    // Anchor 1 and caret 5 select from 1 to 5 with the caret at the end, giving 5 + 1 = 6. Anchor
    // 5 and caret 1 select the same characters, but the caret stands before the end, so the start
    // counts: 1 + 1 = 2. With nothing selected, start and end are both 3 and give 4.
    const Case cases[] = {
        {"no selection, caret after the third", 3, 3, 4},
        {"selected forwards: the caret at the end", 1, 5, 6},
        {"selected backwards: the caret at the start", 5, 1, 2},
        {"everything, caret at the end", 0, 8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The anchor goes first and the caret second. Passing the larger number first is what
        // makes the selection run backwards.
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(c.anchor), static_cast<LPARAM>(c.caret));
        EXPECT_EQ(wc_edit_caret_char(combo->display, edit), c.character);
        wc_mouse_reset();
        mw_context().flags &= ~MW_TRACKING;
        pi_inputq_clear();
        wc_widget_mouse(combo->form, combo, combo->window, WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
        wc_widget_mouse(combo->form, combo, combo->window, WM_LBUTTONUP, 0, 2, 2);
        const std::vector<Packet> got = packets();
        ASSERT_FALSE(got.empty());
        EXPECT_NE(got.front().flags & PI_MOUSE_LEFT, 0);
        // The press on the combo box has to carry the same character that wc_edit_caret_char gave
        // for its edit part.
        EXPECT_EQ(got.front().column, c.character);
    }
    wc_mouse_reset();
    mw_context().flags &= ~MW_TRACKING;
}

}  // namespace
