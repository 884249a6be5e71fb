// Option menus and combo boxes: items from the option list, the extra first
// item, exact selection, heights, text changes and the drop-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interaction/inputloop.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pioptlist.h"
#include "pi/piform.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/piqueue.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// Drives option menus and combo boxes through the driver's ops and checks them by asking the
// controls themselves. Each test builds a screen, opens it as a form, fetches a field's driver
// record and then reads items, selection, edit text or heights with window messages. Text changes
// go through set_text, which changes the field first and the widget second. A menu's full list
// appears only after wc_combo_items_fill, so tests that look at the choices call it first. Forms
// opened by a test are torn down from forms_ at the end.
class Choices : public OpenFormTest {
protected:
    // Runs even when an ASSERT ends the test body early, so tests need no closing code of their
    // own. The forms go first, then the base fixture's clean-up.
    void TearDown() override {
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
    }
    // Field numbers count from 1 in the order in which the builder added the fields. The cast is
    // unchecked and the result can be null, so tests assert on it before use.
    static FieldDriverRecord* record_of(PiForm* form, int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
    }
    // Reads the list back in the control's own order. CB_GETLBTEXT takes no buffer size, so the
    // 300 bytes must hold the longest item with its terminator; the longest text expected here has
    // 259 characters.
    static std::vector<std::string> items(HWND combo) {
        std::vector<std::string> out;
        // On failure the message answers CB_ERR, which is -1; the loop then does not run and the
        // list comes back empty.
        const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[300] = {};
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    // The index is 0-based, and CB_ERR (-1) means that no item is selected.
    static int selection(HWND combo) { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }
    // The field's value changes and the layer tells the widget (op 1038).
    static void set_text(FieldDriverRecord* field, int kind, const char* text) {
        // The callers pass kind 5 for option menus and 14 for combo boxes. The value is stored
        // before the op, so the field already holds the new text when the widget is told of it.
        sm_putfield(pi_display_field_number(field->display), text);
        PiWidgetText change{field->display, text, 0, 0, 1};
        EXPECT_EQ(op(PI_OP_WIDGET_TEXT, kind, &change), 0);
    }
    static int tm_height(FieldDriverRecord* field) {
        TEXTMETRICA tm{};
        // Measured in the field's own font, so that the expected heights follow whatever font the
        // form uses.
        wc_font_text_metrics(field, mw_field_font(field), &tm);
        return tm.tmHeight;
    }
    // A window rectangle's bottom edge is exclusive, so the plain difference is the height. For a
    // drop-down combo this is the closed part, without the list.
    static int window_height(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r.bottom - r.top;
    }
    // The value need not be one of the choices. The form is returned unchecked; the tests notice a
    // failure through the field's record.
    PiForm* menu_form(std::vector<std::string> choices, const char* value, int rows = 0) {
        ScreenBuilder b("menu", 12, 60);
        b.field("colour", 2, 10, 12).option_menu(2, rows);
        for (const std::string& c : choices) b.option_item(c);
        b.value(1, value);
        return open(push(b));
    }
};

TEST_F(Choices, AValueThatIsNoChoiceIsTheSelectedFirstItemAndIsReplacedNotAdded) {
    PiForm* form = menu_form({"Red", "Green", "Blue"}, "Pink");
    FieldDriverRecord* menu = record_of(form, 1);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->window, nullptr);
    // At set-up the stored list is not built yet: the value alone is shown.
    EXPECT_EQ(items(menu->window), (std::vector<std::string>{"Pink"}));
    EXPECT_EQ(selection(menu->window), 0);
    // "Pink" is not among the three choices, so it stays as an extra item in front and the list
    // grows to four with index 0 selected.
    wc_combo_items_fill(menu, 0);  // as before the list drops down
    EXPECT_EQ(items(menu->window), (std::vector<std::string>{"Pink", "Red", "Green", "Blue"}));
    EXPECT_EQ(selection(menu->window), 0);
    // The text is padded with blanks to the field's 12 columns. It must still match the item
    // "Green", so trailing blanks do not count in the comparison.
    set_text(menu, 5, "Green       ");
    // The refill from the option list took the extra item out.
    EXPECT_EQ(items(menu->window), (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(selection(menu->window), 1);
    // Another value that is no choice: it takes the first place again, and "Pink" must not come
    // back beside it.
    set_text(menu, 5, "Teal        ");
    EXPECT_EQ(items(menu->window), (std::vector<std::string>{"Teal", "Red", "Green", "Blue"}));
    EXPECT_EQ(selection(menu->window), 0);
}

TEST_F(Choices, OfTwoItemsDifferingInCaseTheExactOneIsSelected) {
    PiForm* form = menu_form({"abc", "ABC", "Abc"}, "ABC");
    FieldDriverRecord* menu = record_of(form, 1);
    ASSERT_NE(menu, nullptr);
    wc_combo_items_fill(menu, 0);  // as before the list drops down
    // Three items and not four: "ABC" was recognised as a choice, so no extra item was put in
    // front.
    EXPECT_EQ(items(menu->window).size(), 3u);
    // The control's own string searches ignore case and would stop at "abc", index 0. Index 1
    // shows that the exact spelling decided.
    EXPECT_EQ(selection(menu->window), 1);
    set_text(menu, 5, "Abc");
    EXPECT_EQ(selection(menu->window), 2);
}

TEST_F(Choices, ALongOptionMenuTextIsCutToTheWorkingBuffer) {
    PiForm* form = menu_form({"a"}, "a");
    FieldDriverRecord* menu = record_of(form, 1);
    ASSERT_NE(menu, nullptr);
    // 400 characters come back as 259, which with a terminator make 260 bytes. That is also below
    // the 300 bytes items() reads into, so the cut seen is not the helper's.
    const std::string long_text(400, 'x');
    set_text(menu, 5, long_text.c_str());
    // Indexing an empty vector is undefined, so an empty list has to end the test here.
    ASSERT_FALSE(items(menu->window).empty());
    EXPECT_EQ(items(menu->window)[0], std::string(259, 'x'));
}

TEST_F(Choices, DropDownHeightsFollowTheRowsAndTheMonitor) {
    std::vector<std::string> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back("item " + std::to_string(i));
    PiForm* many = menu_form(thirty, "item 0");
    FieldDriverRecord* menu = record_of(many, 1);
    ASSERT_NE(menu, nullptr);
    const int h = tm_height(menu);
    ASSERT_GT(h, 0);
    int monitor_width = 0, monitor_height = 0;
    wc_monitor_size(menu->window, &monitor_width, &monitor_height);
    // The limit is only tested if thirty rows exceed it. With a text height of 16 and a monitor
    // 768 high, the limit is 384 - 16 = 368 and the rows would need 31 * 16 + 10 = 506.
    ASSERT_LT(monitor_height / 2 - h, 31 * h + 2 + 8);  // thirty items do not fit
    EXPECT_EQ(wc_combo_height_for_rows(menu, 30), monitor_height / 2 - h);
    // One row more than asked for is counted, plus 10 pixels. With a text height of 16, five rows
    // give 6 * 16 + 10 = 106.
    EXPECT_EQ(wc_combo_height_for_rows(menu, 5), (5 + 1) * h + 2 + 8);
    // The control was given the height of its rows: its list is what lies
    // below the field, in whole rows.
    PiForm* five = menu_form({"a", "b", "c", "d", "e", "f", "g"}, "a", 5);
    // Seven items against a limit of five rows, so the limit and not the number of items sets the
    // height.
    FieldDriverRecord* rows = record_of(five, 1);
    ASSERT_NE(rows, nullptr);
    SendMessageA(rows->window, CB_SHOWDROPDOWN, TRUE, 0);
    RECT list{};
    SendMessageA(rows->window, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    const int item = static_cast<int>(SendMessageA(rows->window, CB_GETITEMHEIGHT, 0, 0));
    // The computed height covers the closed field as well, so the field's own height is taken off
    // to get the room left for the list.
    const int wanted = wc_combo_height_for_rows(rows, 5) - window_height(rows->window);
    EXPECT_LE(list.bottom - list.top, wanted);
    // The two bounds together allow a list cut down to whole rows but not one that lost a full
    // row. With 82 pixels of room and items of 16, the list may be 67 to 82 high, and five rows
    // make 80.
    EXPECT_GT(list.bottom - list.top, wanted - item);
    SendMessageA(rows->window, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(Choices, AOneCharacterChangeInAComboReplacesOnlyThatCharacterAndKeepsTheSelection) {
    PiForm* form = open(push(ScreenBuilder("combo", 12, 60)
                                 .field("name", 2, 10, 12)
                                 .combo_box(2)
                                 .option_item("abcdef")
                                 .option_item("other")
                                 .value(1, "abcdef")));
    FieldDriverRecord* combo = record_of(form, 1);
    ASSERT_NE(combo, nullptr);
    // control_data is read as a ComboState only for combo boxes; its edit member is the child
    // window that holds the typed text.
    auto* state = static_cast<ComboState*>(combo->control_data);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->edit, nullptr);
    EXPECT_EQ(text_of(state->edit), "abcdef");
    // A selection of the second character, which ends just before the character that will change.
    // Replacing text through the selection would lose it unless it is put back.
    SendMessageA(state->edit, EM_SETSEL, 1, 2);
    // Must come after the selection above, or that EM_SETSEL would be recorded as the first range.
    winsys::spy_clear();
    // Only index 2 differs between "abcdef" and "abXdef"; the padding blanks must not reach the
    // edit part.
    set_text(combo, 14, "abXdef      ");
    EXPECT_EQ(text_of(state->edit), "abXdef");
    DWORD start = 0, end = 0;
    SendMessageA(state->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 2u);
    // One replacement, of the range of the one character.
    int replacements = 0;
    WPARAM from = 0;
    LPARAM to = 0;
    for (const winsys::SpyEntry& e : winsys::spy(state->edit)) {
        // Keeps the last range set before the first replacement. Later EM_SETSEL messages, such as
        // one restoring the selection, are not the replaced range.
        if (e.message == EM_SETSEL && replacements == 0) {
            from = e.wParam;
            to = e.lParam;
        }
        if (e.message == EM_REPLACESEL) ++replacements;
    }
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(from, 2u);
    // The end is exclusive: 2 to 3 covers the single character "c".
    EXPECT_EQ(to, 3);
}

TEST_F(Choices, WhileTheListIsOpenAndNothingChosenTextChangesAndRefillsLeaveItAlone) {
    PiForm* form = open(push(ScreenBuilder("combo", 12, 60)
                                 .field("name", 2, 10, 12)
                                 .combo_box(2)
                                 .option_item("one")
                                 .option_item("two")
                                 .value(1, "one")));
    FieldDriverRecord* combo = record_of(form, 1);
    ASSERT_NE(combo, nullptr);
    auto* state = static_cast<ComboState*>(combo->control_data);
    EXPECT_EQ(op(PI_OP_COMBO_DROP, 1, combo->display), 1);
    ASSERT_NE(SendMessageA(combo->window, CB_GETDROPPEDSTATE, 0, 0), 0);
    // set_text still expects 0 from the op, so the answer does not tell that the widget was left
    // as it was. The field itself is given "zzz" while the edit part keeps "one".
    set_text(combo, 14, "zzz");
    EXPECT_EQ(text_of(state->edit), "one");
    // The answer is the number of items, 2, and the list must not have gained "zzz".
    EXPECT_EQ(wc_combo_items_fill(combo, 1), 2);
    EXPECT_EQ(items(combo->window), (std::vector<std::string>{"one", "two"}));
    // Closing answers 1 just as opening did, so the state has to be asked from the control.
    EXPECT_EQ(op(PI_OP_COMBO_DROP, 0, combo->display), 1);
    EXPECT_EQ(SendMessageA(combo->window, CB_GETDROPPEDSTATE, 0, 0), 0);
}

TEST_F(Choices, Op1051SelectsAnItemAndAComboShowsTheElementsText) {
    PiForm* form = open(push(ScreenBuilder("combo", 12, 60)
                                 .field("name", 2, 10, 12)
                                 .combo_box(2)
                                 .option_item("one")
                                 .option_item("two")
                                 .value(1, "typed")
                                 .field("colour", 4, 10, 12)
                                 .option_menu(2)
                                 .option_item("Red")
                                 .option_item("Blue")
                                 .value(1, "Red")));
    FieldDriverRecord* combo = record_of(form, 1);
    FieldDriverRecord* menu = record_of(form, 2);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(menu, nullptr);
    wc_combo_items_fill(menu, 0);  // as before the lists drop down
    // Without the fills there may be no index 1 to select, since a menu can start with its value
    // alone.
    wc_combo_items_fill(combo, 0);
    EXPECT_EQ(op(PI_OP_COMBO_SELECT, 1, menu->display), 0);
    EXPECT_EQ(selection(menu->window), 1);
    EXPECT_EQ(op(PI_OP_COMBO_SELECT, 1, combo->display), 0);
    EXPECT_EQ(selection(combo->window), 1);
    // Selecting an item in a combo box normally copies its text, here "two", into the edit part.
    // The element's text "typed" is no item and has to survive the selection.
    EXPECT_EQ(text_of(static_cast<ComboState*>(combo->control_data)->edit), "typed");
}

TEST_F(Choices, APressOnTheFormClosesTheDropDownOfAFocusedCombo) {
    PiForm* form = open(push(ScreenBuilder("combo", 12, 60)
                                 .field("name", 2, 10, 12)
                                 .combo_box(2)
                                 .option_item("one")
                                 .value(1, "one")));
    FieldDriverRecord* combo = record_of(form, 1);
    ASSERT_NE(combo, nullptr);
    auto* state = static_cast<ComboState*>(combo->control_data);
    // The focus goes to the edit part, the child window that takes the typing, rather than to the
    // combo box window around it.
    SetFocus(state->edit);
    SendMessageA(combo->window, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_NE(SendMessageA(combo->window, CB_GETDROPPEDSTATE, 0, 0), 0);
    // Sent straight to the form's window, so the test does not depend on where the windows lie on
    // the screen.
    SendMessageA(mw_form_window(form), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 150));
    EXPECT_EQ(SendMessageA(combo->window, CB_GETDROPPEDSTATE, 0, 0), 0);
}

TEST_F(Choices, ItemsPassThroughDisplayTranslationTableOne) {
    unsigned char table[256];
    // An identity table with one change: only "a" is altered, so "abc" must become "Abc" while
    // "xyz" stays as it is.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
    table[static_cast<unsigned char>('a')] = 'A';
    // The table lives on this function's stack, so the previous one has to be put back before the
    // function returns.
    unsigned char* previous = sm_xlate_table(1, table);
    PiForm* form = menu_form({"abc", "xyz"}, "xyz");
    FieldDriverRecord* menu = record_of(form, 1);
    // A plain check instead of an ASSERT: returning here would skip the restoring call below and
    // leave the local table installed.
    if (menu != nullptr) wc_combo_items_fill(menu, 0);  // as before the list drops down
    sm_xlate_table(1, previous);
    ASSERT_NE(menu, nullptr);
    // Read after the old table is back, so the translated text must have been stored in the
    // control when it was filled.
    const std::vector<std::string> got = items(menu->window);
    EXPECT_NE(std::find(got.begin(), got.end(), "Abc"), got.end());
}

}  // namespace

namespace {

// A press on the frame (its caption or its client) or a right press on the
// MDI client closes the drop-down of a combo box that has the focus.
TEST_F(Choices, PressesOnTheFrameAndTheWorkspaceCloseTheDropDownOfAFocusedCombo) {
    PiForm* form = open(push(ScreenBuilder("combo", 12, 60)
                                 .field("name", 2, 10, 12)
                                 .combo_box(2)
                                 .option_item("one")
                                 .value(1, "one")));
    FieldDriverRecord* combo = record_of(form, 1);
    ASSERT_NE(combo, nullptr);
    auto* state = static_cast<ComboState*>(combo->control_data);
    const struct {
        const char* what;
        HWND window;
        UINT message;
    } cases[] = {
        {"caption press", mw_context().frame, WM_NCLBUTTONDOWN},
        {"frame press", mw_context().frame, WM_LBUTTONDOWN},
        {"workspace right press", mw_context().mdi_client, WM_RBUTTONDOWN},
    };
    // Each case opens the list anew, because the case before it has closed it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFocus(state->edit);
        SendMessageA(combo->window, CB_SHOWDROPDOWN, TRUE, 0);
        ASSERT_NE(SendMessageA(combo->window, CB_GETDROPPEDSTATE, 0, 0), 0);
        SendMessageA(c.window, c.message, 0, MAKELPARAM(2, 2));
        EXPECT_EQ(SendMessageA(combo->window, CB_GETDROPPEDSTATE, 0, 0), 0);
    }
    // The right press asked for the pop-up menu; nobody reads it here.
    pi_inputq_clear();
    // The accessor returns a reference to shared state, so only this one bit is cleared and the
    // other flags keep their values.
    inp_state_flags() &= ~INP_POPUP_PENDING;
}

}  // namespace

namespace {

// An option menu without an item source lists the field's own occurrences:
// each element's widget selects the item of its own occurrence.
TEST_F(Choices, WithoutAnItemSourceEachElementSelectsItsOwnOccurrence) {
    PiForm* form = open(push(ScreenBuilder("own", 12, 60)
                                 .field("colour", 2, 10, 12)
                                 .widget(WT_OPTION_MENU)
                                 .array(3, 2)
                                 .value(1, "Red")
                                 .value(2, "Green")
                                 .value(3, "Blue")));
    ASSERT_NE(form, nullptr);
    for (int element = 1; element <= 3; ++element) {
        SCOPED_TRACE(element);
        // Looked up by element and not by field: the one field has three elements on the screen,
        // each with its own record and window.
        FieldDriverRecord* field = mw_field_record(pi_elem_display(scr_element_of(pi_form_screen(form), element)));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->window, nullptr);
        EXPECT_EQ(pi_display_items_are_occurrences(field->display), 1);
        // Elements count from 1 and items from 0: element 2 shows "Green", which is item 1.
        EXPECT_EQ(selection(field->window), element - 1);
    }
}

// A left release on a combo box whose list is open puts the selection back on
// the item of the element's text (the mouse translation tells the combo).
TEST_F(Choices, ALeftReleaseOnAComboWithItsListOpenSelectsTheElementsItem) {
    PiForm* form = open(push(ScreenBuilder("combo", 12, 60)
                                 .field("name", 2, 10, 12)
                                 .combo_box(2)
                                 .option_item("one")
                                 .option_item("two")
                                 .option_item("three")
                                 .value(1, "two")));
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* menu = record_of(form, 1);
    ASSERT_NE(menu, nullptr);
    ShowWindow(mw_form_window(form), SW_SHOW);
    winsys::run_until_idle();
    struct Case {
        const char* what;
        bool open;
        int want;   // the selection after the release
    };
    // Both cases start at item 1, "two", and are then moved to item 2. With the list open the
    // release goes back to 1; with it closed the selection stays at 2.
    const Case cases[] = {{"open list", true, 1}, {"closed list", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SendMessageA(menu->window, CB_SETCURSEL, 1, 0);
        if (c.open) {
            EXPECT_EQ(op(PI_OP_COMBO_DROP, 1, menu->display), 1);
        }
        // CB_SETCURSEL sends no change notification, so the selection moves to "three" while the
        // element's text remains "two".
        SendMessageA(menu->window, CB_SETCURSEL, 2, 0);
        SendMessageA(menu->window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        EXPECT_EQ(selection(menu->window), c.want);
        // Closes the list for the next round. The answer is ignored, since in the second case the
        // list was not opened.
        op(PI_OP_COMBO_DROP, 0, menu->display);
    }
}

}  // namespace
