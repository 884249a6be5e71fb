// Mouse clicks on fields and windows: the local processing of mouse keys
// (moving the cursor, option buttons, yes/no fields, scales, list drags,
// double clicks, pop-up windows and help mode).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "interaction/dirty.h"
#include "interaction/editmask.h"
#include "interaction/exitchain.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/gridmouse.h"
#include "interaction/inputloop.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "interaction/refresh.h"
#include "interaction/scale.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/indicators.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/scrimage.h"
#include "screens/scrread.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "screens/viewport.h"
#include "screens/winselect.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/recordhooks.h"
#include "test_mouse_support.h"

namespace {

using mouse_test::MouseTest;
using ost_test::ScreenBuilder;

// Field numbers of the form below.
constexpr int kA = 1, kB = 2, kYesNo = 3, kOption = 4, kScale = 5, kList = 6, kDynamic = 9, kClearOnInput = 10;

class ClickTest : public MouseTest {
protected:
    ScreenBuilder form() const override {
        ScreenBuilder b("form", 20, 80);
        b.field("a", 2, 10, 8).attr(101, "^dblclick");
        b.field("b", 4, 10, 8).value(1, "abcdefgh");
        b.field("yn", 6, 10, 1).edit(EDIT_N_YES_NO).value(1, "y");
        b.field("opt", 8, 10, 8).option_menu().option_item("one").option_item("two");
        b.field("scale", 10, 10, 10).widget(WT_HSCALE).scale(0);
        b.field("list", 12, 10, 8).array(3).widget(WT_LIST_BOX).listbox_mode(1);
        b.value(1, "one").value(2, "two").value(3, "three");
        b.field("dyn", 14, 10, 8).widget(WT_DYNAMIC_LABEL).value(1, "abcdefgh").attr(101, "^dblclick");
        b.field("clr", 16, 10, 8).edit(EDIT_CLRINP);
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        ASSERT_EQ(mouse_.install(), 0);
        ASSERT_EQ(sm_gofield(kA), 0);
    }
    int current() const { return form_->current_element != nullptr ? form_->current_element->field_number : 0; }
    int cursor() const { return fld_cursor_column(form_->current_element->field); }
};

TEST_F(ClickTest, AClickMovesTheCursorToTheClickedCharacter) {
    // The press moves the cursor; the release on the field, now current,
    // gives the activation key.
    const Local r = click(4, 13);
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.key, ACTIVATE);
    EXPECT_EQ(current(), kB);
    EXPECT_EQ(cursor(), 3);
}

// A field whose text lies frozen under a copy written over it is covered: a
// click there finds no field, except on a screen being edited; once the field
// shows itself again it is hit as before.
TEST_F(ClickTest, AFieldCoveredByAFrozenCopyIsNotHitOutsideEditMode) {
    struct Case {
        const char* what;
        bool frozen;
        bool edit_mode;
        bool hit;
    };
    const Case cases[] = {
        {"a plain field", false, false, true},
        {"a covered field", true, false, false},
        {"a covered field in edit mode", true, true, true},
    };
    ElementRecord* b = scr_field_of(form_, kB)->elements;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.frozen) {
            ASSERT_EQ(scr_text_write(4, 10, 8, 7, nullptr), 0);
        }
        ASSERT_EQ((b->state & STATE_FROZEN_COPY) != 0, c.frozen);
        if (c.edit_mode) form_->flags |= SCR_EDIT_MODE;
        EXPECT_EQ(mouse_zone_at(form_, 4, 13), c.hit ? b : nullptr);
        form_->flags &= ~SCR_EDIT_MODE;
        dsp_element_repaint(b, 0);
    }
}

// A click on the form under an open submenu closes the submenu and puts the
// cursor at the clicked character of the form.
TEST_F(ClickTest, AClickUnderASubmenuClosesItAndMovesTheCursor) {
    ScreenRecord* sub = show(ScreenBuilder("sub", 3, 12).field("item", 1, 1, 8).build(), 10, 50);
    sub->flags |= SCR_SUBMENU;
    ASSERT_EQ(scr_current(), sub);
    click(4, 13);
    ASSERT_NE(scr_window_stack().top, sub);
    forget_last_shown();
    EXPECT_EQ(scr_current(), form_);
    EXPECT_EQ(current(), kB);
    EXPECT_EQ(cursor(), 3);
}

// A click on the item whose submenu is open keeps that submenu, closes the
// ones above it and puts the cursor on the submenu's first item.
TEST_F(ClickTest, AClickOnTheItemOfAnOpenSubmenuTakesTheCursorToItsFirstItem) {
    ASSERT_EQ(inp_entry_exit(0, 0), 1);
    ASSERT_EQ(inp_entered(form_).field, kA);
    ScreenBuilder sb("sub", 3, 12);
    sb.field("one", 1, 1, 8).input(INPUT_MENU);
    sb.field("two", 2, 1, 8).input(INPUT_MENU);
    ScreenRecord* sub = show(sb.build(), 10, 50);
    sub->flags |= SCR_SUBMENU;
    ASSERT_EQ(sm_gofield(2), 0);
    ScreenRecord* deeper = show(ScreenBuilder("deeper", 2, 12).field("x", 1, 1, 8).input(INPUT_MENU).build(), 15, 60);
    deeper->flags |= SCR_SUBMENU;
    ASSERT_EQ(scr_current(), deeper);
    click(2, 11);
    forget_last_shown();
    EXPECT_EQ(scr_current(), sub);
    ASSERT_NE(sub->current_element, nullptr);
    EXPECT_EQ(sub->current_element->field_number, 1);
}

TEST_F(ClickTest, ThroughTheInputLoopAClickOnATextFieldOnlyMovesTheCursor) {
    // The activation key the release gives is taken by the input loop without
    // ending the input or changing the field; the input runs to the end of
    // the script.
    const uint32_t at = term_.now() + 100;
    mouse_.event_at(at, 4, 13, 1);
    mouse_.event_at(at + 10, 4, 13, 0);
    EXPECT_EQ(sm_input(IN_AUTO), ost_test::ScriptTerminal::kEndOfScript);
    EXPECT_EQ(current(), kB);
    EXPECT_EQ(cursor(), 3);
    char value[16];
    ASSERT_GE(sm_getfield(value, kB), 0);
    EXPECT_STREQ(value, "abcdefgh");
    EXPECT_EQ(inp_pushback_pop(), 0);
}

TEST_F(ClickTest, TheCellRightOfAnOptionMenuOpensIt) {
    const Local r = click(8, 18);
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.key, OPTDN);
    EXPECT_EQ(current(), kOption);
}

TEST_F(ClickTest, ASecondPressOnAYesNoFieldTypesItsOtherValue) {
    // The first press moves the cursor there and comes back as MOUS (the
    // release gives the activation key).
    EXPECT_EQ(click(6, 10).key, ACTIVATE);
    EXPECT_EQ(current(), kYesNo);
    EXPECT_EQ(inp_pushback_pop(), KEY_MOUSE_PENDING);
    term_.advance(1000);  // not a double click
    const Local r = click(6, 10);
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.key, 'n');
}

// The yes and no characters are the application's own: with "ja" and
// "nein" a press on "j" types "n" and a press on "n" types "j".
TEST_F(ClickTest, AYesNoFieldTogglesBetweenTheMessagesYesAndNoCharacters) {
    ASSERT_EQ(sm_msg_set(SM_YES, "ja"), 0);
    ASSERT_EQ(sm_msg_set(SM_NO, "nein"), 0);
    ASSERT_EQ(sm_gofield(kYesNo), 0);
    struct ToggleCase {
        const char* value;
        int key;
    };
    for (const ToggleCase& c : {ToggleCase{"j", 'n'}, ToggleCase{"J", 'n'}, ToggleCase{"n", 'j'}}) {
        SCOPED_TRACE(c.value);
        ASSERT_GE(sm_putfield(kYesNo, c.value), 0);
        term_.advance(1000);  // not a double click
        EXPECT_EQ(click(6, 10).key, c.key);
    }
    sm_msg_set(SM_YES, nullptr);
    sm_msg_set(SM_NO, nullptr);
}

// A press on a scale that is not current makes it current and comes back as
// MOUS, so that the same press steps the scale.
TEST_F(ClickTest, APressOnAScaleThatIsNotCurrentComesBackToStepIt) {
    ElementRecord* scale = form_->elements[kScale - 1];
    scale_value_put(scale, 50);
    const uint32_t at = term_.now() + 100;
    mouse_.event_at(at, 10, 19, 1);
    mouse_.event_at(at + 10, 10, 19, 0);
    EXPECT_EQ(sm_input(IN_AUTO), ost_test::ScriptTerminal::kEndOfScript);
    EXPECT_EQ(current(), kScale);
    EXPECT_GT(scale_value(scale), 50);
}

// In the running input loop one press on a yes/no field that is not current
// makes it current and, read again as MOUS, types its other value; the
// queued key never reaches the caller.
TEST_F(ClickTest, ThroughTheInputLoopOnePressOnAYesNoFieldTogglesIt) {
    const uint32_t at = term_.now() + 100;
    mouse_.event_at(at, 6, 10, 1);
    mouse_.event_at(at + 10, 6, 10, 0);
    EXPECT_EQ(sm_input(IN_AUTO), ost_test::ScriptTerminal::kEndOfScript);
    char value[16];
    sm_getfield(value, kYesNo);
    EXPECT_STREQ(value, "n");
}

// In insert mode the press deletes the value's character before it types the
// other one, so that the field holds the other value alone.
TEST_F(ClickTest, InInsertModeTheToggleDeletesBeforeItTypes) {
    key_insert_toggle();
    ASSERT_EQ(inp_insert_mode(), 1);
    for (const char* want : {"n", "y"}) {
        SCOPED_TRACE(want);
        const uint32_t at = term_.now() + 100;
        mouse_.event_at(at, 6, 10, 1);
        mouse_.event_at(at + 10, 6, 10, 0);
        EXPECT_EQ(sm_input(IN_AUTO), ost_test::ScriptTerminal::kEndOfScript);
        char value[16];
        sm_getfield(value, kYesNo);
        EXPECT_STREQ(value, want);
        term_.advance(1000);
    }
    key_insert_toggle();
}

TEST_F(ClickTest, ACurrentScaleStepsAndFollowsThePointer) {
    ASSERT_EQ(sm_gofield(kScale), 0);
    ElementRecord* e = form_->current_element;
    scale_value_put(e, 50);
    struct ScaleCase {
        const char* what;
        int column;
        int key;
    };
    const ScaleCase cases[] = {
        {"first cell", 10, LARR},
        {"last cell", 19, RARR},
        {"low side of the value", 11, LSHF},
        {"high side of the value", 18, RSHF},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Local r = click(10, c.column);
        EXPECT_EQ(r.key, c.key);
    }
    // Held down and moved to cell 5 of 10: min + ceil((5 - 2) * 99 / 6) + 1.
    queue_drag(10, 12, 10, 15);
    local();
    local();
    EXPECT_EQ(scale_value(e), 51);
    local();
}

TEST_F(ClickTest, ADragOverAListSelectsTheRangeAndFollowsItsRows) {
    struct DragCase {
        const char* what;
        int to_line;  // where the pointer goes with button 1 held
        std::vector<bool> selected;
    };
    const DragCase cases[] = {
        {"over the rows", 13, {true, true, false}},
        {"below the field", 18, {true, true, true}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        ElementRecord* rows = scr_element_of(form_, kList)->field->elements;
        for (int k = 0; k < 3; ++k) rows[k].protect &= static_cast<uint8_t>(~PROT_SELECTED);
        queue_drag(12, 12, c.to_line, 12);
        local();
        EXPECT_TRUE(mouse_drag_active());
        local();
        local();
        EXPECT_FALSE(mouse_drag_active());
        for (int k = 0; k < 3; ++k) EXPECT_EQ((rows[k].protect & PROT_SELECTED) != 0, c.selected[k]) << k;
        term_.advance(1000);
    }
}

TEST_F(ClickTest, RowsShowTheDragsSelectionWhileItRuns) {
    opt_set_direct(GA_SELATT, REVERSE);  // selected rows show reversed
    ElementRecord* rows = scr_element_of(form_, kList)->field->elements;
    const uint32_t plain = dsp_element_paint_attr(&rows[1]);
    ASSERT_EQ(plain, dsp_element_paint_attr(&rows[2]));
    queue_drag(12, 12, 13, 12);
    local();
    local();
    ASSERT_TRUE(mouse_drag_active());
    // The second row lies inside the range and shows as selected before the
    // drag is applied; the third does not.
    EXPECT_EQ(rows[1].protect & PROT_SELECTED, 0);
    EXPECT_NE(dsp_element_paint_attr(&rows[1]), plain);
    EXPECT_EQ(dsp_element_paint_attr(&rows[2]), plain);
    local();
    EXPECT_NE(rows[1].protect & PROT_SELECTED, 0);
}

int g_hook_operation = 0;
std::string g_hook_text;
int record_screen_hook(int operation, void* data) {
    g_hook_operation = operation;
    g_hook_text = data != nullptr ? static_cast<const char*>(data) : "";
    return 0;
}

// A double click hands the field's double-click control string over only for
// the widget types that act on one; on a plain text field or a button the
// double click is only the clicks it was made of.
TEST_F(ClickTest, ADoubleClickHandsTheControlStringOverOnlyForWidgetsThatTakeIt) {
    struct Case {
        const char* what;
        uint8_t widget_type;
        bool handed;
    };
    const Case cases[] = {
        {"text field", WT_TEXT, false},       {"dynamic label", WT_DYNAMIC_LABEL, true},
        {"type 2", 2, true},                  {"type 3", 3, true},
        {"push button", WT_PUSH_BUTTON, false}, {"check box", WT_CHECK_BOX, false},
        {"list box", WT_LIST_BOX, true},      {"combo box", WT_COMBO_BOX, true},
        {"type 13", 13, true},                {"ActiveX", WT_ACTIVEX, true},
    };
    ScrAnyHook previous = scr_record_hook_set(reinterpret_cast<ScrAnyHook>(&record_screen_hook), 1);
    FieldRecord* a = scr_field_of(form_, kA);
    ASSERT_NE(a, nullptr);
    const uint8_t kept = a->widget_type;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->widget_type = c.widget_type;
        g_hook_operation = 0;
        g_hook_text.clear();
        term_.advance(1000);
        const uint32_t at = term_.now();
        mouse_.event_at(at, 2, 11, 1);
        mouse_.event_at(at + 30, 2, 11, 0);
        mouse_.event_at(at + 60, 2, 11, 1);
        local();
        local();
        g_hook_operation = 0;
        const Local r = local();
        if (c.handed) {
            EXPECT_EQ(r.result, 2);
            EXPECT_EQ(r.key, 4101);
            EXPECT_EQ(g_hook_operation, 6);
            EXPECT_EQ(g_hook_text, "^dblclick");
        } else {
            EXPECT_NE(r.key, 4101);
            EXPECT_EQ(g_hook_operation, 0);
        }
        mouse_.event_at(at + 90, 2, 11, 0);
        local();
    }
    a->widget_type = kept;
    scr_record_hook_set(previous, 1);
}

// What the installed double-click function does and saw.
enum class DoubleClickAnswer { kLeave, kTake, kMoveCursor };
DoubleClickAnswer g_double_click_answer = DoubleClickAnswer::kLeave;
int g_double_click_operation = 0;
void* g_double_click_element = nullptr;
int double_click_function(int operation, void* element) {
    g_double_click_operation = operation;
    g_double_click_element = element;
    if (g_double_click_answer == DoubleClickAnswer::kMoveCursor) sm_gofield(kB);
    return g_double_click_answer == DoubleClickAnswer::kTake ? 1 : 0;
}

// An installed double-click function is asked first, with operation 14 and
// the clicked element: when it takes the double click or moves the cursor
// off the element the key is dropped and the field's control string does not
// run; when it leaves it, the control string runs.
TEST_F(ClickTest, AnInstalledDoubleClickFunctionMayTakeTheDoubleClick) {
    struct Case {
        const char* what;
        DoubleClickAnswer answer;
        bool handed;
    };
    const Case cases[] = {
        {"left to the field", DoubleClickAnswer::kLeave, true},
        {"taken", DoubleClickAnswer::kTake, false},
        {"cursor moved elsewhere", DoubleClickAnswer::kMoveCursor, false},
    };
    InstalledFunction record{"double_click", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(double_click_function)), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_DOUBLE_CLICK, &record, &one);
    ScrAnyHook previous = scr_record_hook_set(reinterpret_cast<ScrAnyHook>(&record_screen_hook), 1);
    FieldRecord* a = scr_field_of(form_, kA);
    ASSERT_NE(a, nullptr);
    const uint8_t kept = a->widget_type;
    a->widget_type = WT_DYNAMIC_LABEL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(kA), 0);
        g_double_click_answer = c.answer;
        g_double_click_operation = 0;
        g_double_click_element = nullptr;
        term_.advance(1000);
        const uint32_t at = term_.now();
        mouse_.event_at(at, 2, 11, 1);
        mouse_.event_at(at + 30, 2, 11, 0);
        mouse_.event_at(at + 60, 2, 11, 1);
        local();
        local();
        g_hook_operation = 0;
        g_hook_text.clear();
        const Local r = local();
        EXPECT_EQ(g_double_click_operation, 14);
        EXPECT_EQ(g_double_click_element, scr_element_of(form_, kA));
        EXPECT_EQ(r.result, 2);
        if (c.handed) {
            EXPECT_EQ(r.key, 4101);
            EXPECT_EQ(g_hook_text, "^dblclick");
        } else {
            EXPECT_EQ(r.key, 0);
            EXPECT_EQ(g_hook_operation, 0);
        }
        mouse_.event_at(at + 90, 2, 11, 0);
        local();
    }
    a->widget_type = kept;
    scr_record_hook_set(previous, 1);
    int none = 0;
    sm_install(IK_DOUBLE_CLICK, nullptr, &none);
}

TEST_F(ClickTest, APressOutsideARuntimePopUpGivesExit) {
    ScreenRecord* popup = show(ScreenBuilder("popup", 3, 10).field("x", 1, 1, 5).build(), 14, 40);
    popup->flags |= SCR_RUNTIME_POPUP;
    const Local r = click(2, 12);
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.key, EXIT);
}

TEST_F(ClickTest, HelpModeEndsWithTheHelpOfTheClickedField) {
    EXPECT_EQ(sm_set_help(), 0);
    int attr = 0;
    EXPECT_STREQ(msgl_current(&attr), "HELP mode");
    EXPECT_EQ(click(4, 12).result, 1);
    EXPECT_EQ(mouse_help_mode(), 0);
    EXPECT_EQ(current(), kB);
    EXPECT_EQ(inp_pushback_pop(), CSHLP);
}

}  // namespace

namespace {

// A six-row array of 30 occurrences with scroll marks and a scroll bar.
class ArrayClickTest : public MouseTest {
protected:
    ScreenBuilder form() const override {
        ScreenBuilder b("form", 20, 80);
        b.field("a", 1, 10, 8);
        b.field("arr", 3, 10, 6).array(6).scrolling(30, 2);
        for (int k = 1; k <= 30; ++k) b.value(k, std::to_string(k));
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        FieldRecord* f = scr_element_of(form_, 2)->field;
        f->indicator_flags |= IND_SCROLL_MARKS | IND_SCROLL;
        array_ = f->scroll;
        ASSERT_NE(array_, nullptr);
        ASSERT_EQ(mouse_.install(), 0);
    }
    // A press and release of button 1, each read and processed.
    void press(int line, int column) {
        term_.advance(1000);
        click(line, column);
    }
    ScrollArray* array_ = nullptr;
};

TEST_F(ArrayClickTest, ScrollMarksAndTheScrollBarScrollTheArray) {
    struct PressCase {
        const char* what;
        int line, column;
        int first_shown;
    };
    const PressCase cases[] = {
        {"mark below: forward by the step", 9, 12, 3},
        {"mark above: back by the step", 2, 12, 1},
        {"bar's last cell: one forward", 8, 16, 2},
        {"bar's first cell: one back", 3, 16, 1},
        {"below the thumb: the bar length less 3", 7, 16, 4},
    };
    array_->thumb = 0;
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        press(c.line, c.column);
        EXPECT_EQ(array_->first_shown, c.first_shown);
    }
}

TEST_F(ArrayClickTest, TheThumbFollowsThePointer) {
    array_->thumb = 0;  // the thumb on the bar's second cell, line 4
    queue_drag(4, 16, 6, 16);
    local();
    local();
    // Bar position 2 of a six-cell bar: (2 * (30 - 6) + 1) / 3 + 1.
    EXPECT_EQ(array_->first_shown, 17);
    local();
}

}  // namespace

namespace {

// A bordered 5 x 20 window at line 5, column 10 over the form.
class BorderClickTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        window_ = show(ScreenBuilder("win", 5, 20).border(1).field("x", 1, 1, 8).build(), 5, 10);
        ASSERT_EQ(mouse_.install(), 0);
    }
    ScreenRecord* window_ = nullptr;
};

TEST_F(BorderClickTest, APressOnTheTopBorderStartsTheKeyboardMove) {
    term_.key(RARR);
    term_.key(DARR);
    term_.key(XMIT);
    EXPECT_EQ(click(4, 15).result, 1);
    EXPECT_EQ(window_->line_offset, 6);
    EXPECT_EQ(window_->column_offset, 11);
}

// Where on the border button 1 is pressed chooses how the keyboard sizing
// starts: the top line moves the window, the bottom-right corner resizes it,
// the rest of the bottom line and the right column scroll its contents.
TEST_F(BorderClickTest, TheBorderCellChoosesHowTheSizingStarts) {
    struct Case {
        const char* what;
        int line;
        int column;
        int want_column_offset;
        int want_columns;  // visible columns afterwards
    };
    // The window shows lines 5-9 and columns 10-29; its border runs round them.
    const Case cases[] = {
        {"top line: move", 4, 15, 9, 20},
        {"bottom line: contents", 10, 15, 10, 20},
        {"right column: contents", 7, 30, 10, 20},
        {"bottom-right corner: resize", 10, 30, 10, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scr_viewport_set(window_, 5, 10, 5, 20, 0, 0);
        term_.key(LARR);
        term_.key(XMIT);
        term_.advance(1000);
        EXPECT_EQ(click(c.line, c.column).result, 1);
        EXPECT_EQ(window_->column_offset, c.want_column_offset);
        const int columns = window_->view_first_column == VIEWPORT_UNSET
                                ? window_->columns
                                : window_->view_last_column - window_->view_first_column + 1;
        EXPECT_EQ(columns, c.want_columns);
    }
}

TEST_F(BorderClickTest, APressInTheCloseBoxOfAClosableWindowClosesIt) {
    struct CloseCase {
        const char* what;
        bool system_menu;
        bool no_close_item;
        int column;
        int want_key;  // CLWIN closes; 0: the press starts the keyboard move
    };
    // The window's left border is column 9; the close box is columns 9 to 11.
    const CloseCase cases[] = {
        {"left corner", true, false, 9, CLWIN},
        {"last cell of the box", true, false, 11, CLWIN},
        {"just right of the box", true, false, 12, 0},
        {"no system menu", false, false, 10, 0},
        {"close item taken away", true, true, 10, 0},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.system_menu) window_->border_flags |= SCR_BORDER_SYSMENU;
        else window_->border_flags &= static_cast<uint8_t>(~SCR_BORDER_SYSMENU);
        ASSERT_EQ(addin_attr_set(&window_->header, PI_NO_CLOSE_ITEM, c.no_close_item ? 1 : 0, nullptr), 0);
        if (c.want_key == 0) term_.key(XMIT);  // ends the keyboard move at once
        term_.advance(1000);
        const Local r = click(4, c.column);
        EXPECT_EQ(r.result, c.want_key == 0 ? 1 : 2);
        if (c.want_key != 0) {
            EXPECT_EQ(r.key, c.want_key);
        }
        EXPECT_EQ(window_->line_offset, 5);
    }
}

}  // namespace

namespace {

// Text fields as a form has them and as a character menu's items: one with an
// active mnemonic, one without a mnemonic letter, one marked inactive, and a
// form's own field without the attribute; and a push button.
class ReleaseClickTest : public MouseTest {
protected:
    static constexpr int kText = 2, kItem = 3, kNoLetter = 4, kInactive = 5, kBare = 6, kButton = 7;
    static constexpr int kRed = 8, kGreen = 9;  // the items of a group
    ScreenBuilder form() const override {
        ScreenBuilder b("form", 20, 80);
        b.field("a", 1, 10, 8);
        b.field("text", 3, 10, 8).value(1, "text");
        b.field("item", 4, 10, 8).value(1, "Open").attr_bytes(ED_MNEMONIC, {0});
        b.field("noletter", 5, 10, 8).value(1, "Close").attr_bytes(ED_MNEMONIC, {0xFE});
        b.field("inactive", 6, 10, 8).value(1, "Save").attr_bytes(ED_MNEMONIC, {0xFF});
        b.field("bare", 7, 10, 8).value(1, "Quit");
        b.field("button", 8, 10, 8).widget(WT_PUSH_BUTTON).value(1, "OK");
        b.field("red", 9, 10, 8).value(1, "red");
        b.field("green", 10, 10, 8).value(1, "green");
        b.group("colour", GP_SINGLE, {kRed, kGreen});
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        ASSERT_EQ(mouse_.install(), 0);
        ASSERT_EQ(sm_gofield(1), 0);
    }
};

TEST_F(ReleaseClickTest, AReleaseOnATextFieldActivatesItUnlessAMenuItemIsInactive) {
    struct ReleaseCase {
        const char* what;
        bool menu;  // the screen is in menu mode
        int field;
        int want_key;  // the key the release gives, 0 none
    };
    const ReleaseCase cases[] = {
        {"a text field outside a menu", false, kText, ACTIVATE},
        {"a text field with a mnemonic outside a menu", false, kItem, ACTIVATE},
        {"an inactive item outside a menu", false, kInactive, ACTIVATE},
        {"a menu item with its mnemonic", true, kItem, ACTIVATE},
        {"a menu item without a mnemonic letter", true, kNoLetter, ACTIVATE},
        {"an inactive menu item", true, kInactive, 0},
        {"a form's own field in menu mode (no mnemonic attribute)", true, kBare, ACTIVATE},
        {"a push button", false, kButton, ACTIVATE},
        {"a push button in a menu", true, kButton, ACTIVATE},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.menu) form_->flags |= SCR_MENU_MODE;
        else form_->flags &= ~SCR_MENU_MODE;
        ASSERT_EQ(sm_gofield(c.field), 0);
        term_.advance(1000);
        const Local r = click(1 + c.field, 12);  // field n is on line n + 1
        EXPECT_EQ(r.result == 2 ? r.key : 0, c.want_key);
        EXPECT_EQ(form_->current_element->field_number, c.field);
    }
    form_->flags &= ~SCR_MENU_MODE;
}

TEST_F(ReleaseClickTest, ThroughTheInputLoopAClickOnAGroupsTextItemSelectsIt) {
    // The release's activation key reaches the group's handling, which
    // selects the item as the keyboard's selection keys do; the cursor stays.
    const uint32_t at = term_.now() + 100;
    mouse_.event_at(at, 10, 12, 1);
    mouse_.event_at(at + 10, 10, 12, 0);
    EXPECT_EQ(sm_input(IN_AUTO), ost_test::ScriptTerminal::kEndOfScript);
    EXPECT_EQ(form_->current_element->field_number, kGreen);
    EXPECT_EQ(sm_o_bitop(kRed, 1, BIT_TST, N_SELECTED), 0);
    EXPECT_EQ(sm_o_bitop(kGreen, 1, BIT_TST, N_SELECTED), 1);
}

}  // namespace

namespace {

// Two check boxes in a group that shows its markers two columns left of each
// member, and one in a group without markers.
class MarkerClickTest : public MouseTest {
protected:
    ScreenBuilder form() const override {
        ScreenBuilder b("form", 20, 80);
        b.field("a", 1, 10, 8);
        b.field("red", 3, 10, 5).widget(WT_CHECK_BOX).value(1, "red");
        b.field("green", 4, 10, 5).widget(WT_CHECK_BOX).value(1, "green");
        b.field("plain", 6, 10, 5).widget(WT_CHECK_BOX).value(1, "plain");
        b.group("marked", GP_BOX, {2, 3}).attr_bytes(GP_ATTR_CKBOX, {2});
        b.group("unmarked", 0, {4});
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        ASSERT_EQ(mouse_.install(), 0);
        ASSERT_EQ(sm_gofield(1), 0);
    }
};

TEST_F(MarkerClickTest, TheMarkerCellOfAGroupMemberIsItsZoneOne) {
    struct ZoneCase {
        const char* what;
        int line, column;
        int field;  // 0: no element
        int zone;
    };
    const ZoneCase cases[] = {
        {"marker of the first member", 3, 8, 2, MZONE_MARKER},
        {"marker of the second member", 4, 8, 3, MZONE_MARKER},
        {"between the marker and the data", 3, 9, 0, MZONE_NONE},
        {"the member's data", 4, 10, 3, MZONE_DATA},
        {"no marker in a group without them", 6, 8, 0, MZONE_NONE},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        ElementRecord* e = mouse_zone_at(form_, c.line, c.column);
        EXPECT_EQ(e != nullptr ? e->field_number : 0, c.field);
        EXPECT_EQ(mouse_last_event().zone, c.zone);
    }
}

TEST_F(MarkerClickTest, AClickOnAMarkerChoosesTheMember) {
    const Local r = click(4, 8);
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.key, 4106);
    ASSERT_NE(form_->current_element, nullptr);
    EXPECT_EQ(form_->current_element->field_number, 3);
}

int g_may_click = 1;
int may_click_hook(int operation, int, void*) { return operation == 259 ? g_may_click : 1; }

TEST_F(MarkerClickTest, ThePresentationLayerMayRefuseTheClick) {
    ASSERT_EQ(sm_gofield(3), 0);
    struct RefuseCase {
        const char* what;
        int answer;
        int want_key;  // 0: the release does nothing
    };
    const RefuseCase cases[] = {{"allowed", 1, 4106}, {"refused", 0, 0}};
    for (const RefuseCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_may_click = c.answer;
        xi_set_control_hook(may_click_hook);
        term_.advance(1000);
        const Local r = click(4, 11);
        xi_set_control_hook(nullptr);
        EXPECT_EQ(r.result == 2 ? r.key : 0, c.want_key);
    }
}

// With the presentation layer a double click on the current field (a dynamic
// label, which can be made inactive) puts the cursor on the clicked
// character; on an inactive occurrence only when the application's
// allow_inactive_mdbl is set.
TEST_F(ClickTest, ADoubleClickOnAnInactiveOccurrenceMovesTheCursorOnlyWhenAllowed) {
    struct Case {
        const char* what;
        bool inactive;
        int allow;
        int want_cursor;
    };
    const Case cases[] = {
        {"active", false, 0, 3},
        {"inactive", true, 0, 0},
        {"inactive, allowed", true, 1, 3},
    };
    ASSERT_EQ(pr_core_register(), 0);  // the application's properties, as at start-up
    const int allow_property = sm_prop_name_to_id("allow_inactive_mdbl");
    ASSERT_GT(allow_property, 0);
    g_may_click = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(kDynamic), 0);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, allow_property, c.allow), 0);
        ASSERT_EQ(scr_fld_enable_set(form_, kDynamic, 0, c.inactive ? 0 : 1), 0);
        // A click there leaves the event of that cell as the last one; the
        // presentation layer then reports the double click as MDBL.
        term_.advance(1000);
        click(14, 13);
        ASSERT_EQ(sm_off_gofield(kDynamic, 0), 0);  // where the single click left it, undone
        xi_set_control_hook(may_click_hook);
        KeyEvent event{MDBL, 0, 0, 0};
        const int result = mouse_hook(MOUSE_OP_LOCAL, &event);
        const Local r{result, event.key};
        xi_set_control_hook(nullptr);
        EXPECT_EQ(r.key, 4101);  // the field's control string runs either way
        EXPECT_EQ(current(), kDynamic);
        EXPECT_EQ(cursor(), c.want_cursor);
    }
    sm_prop_set_int(PR_APPLICATION, allow_property, 0);
    scr_fld_enable_set(form_, kDynamic, 0, 1);
}

// A click on an empty clear-on-input field that is not current puts the
// cursor at its start, or at the clicked cell while the input-state flag says so.
TEST_F(ClickTest, AClickOnAnEmptyClearOnInputFieldGoesToItsStartUnlessTheInputStateSaysOtherwise) {
    struct Case {
        const char* what;
        bool at_cell;
        int want_cursor;
    };
    const Case cases[] = {{"the field's start", false, 0}, {"the clicked cell", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(kA), 0);
        if (c.at_cell) inp_state_flags() |= INP_CLICK_AT_CELL;
        term_.advance(1000);
        click(16, 13);
        inp_state_flags() &= ~INP_CLICK_AT_CELL;
        EXPECT_EQ(current(), kClearOnInput);
        EXPECT_EQ(cursor(), c.want_cursor);
    }
}

// Two cards of a deck, each with a field: a click on the tab of the card
// underneath brings the card up and puts the cursor on its field.
class CardClickTest : public MouseTest {
protected:
    ScreenBuilder form() const override {
        ScreenBuilder b("cards", 20, 80);
        b.deck(1, 0, 12, 40).card("one", "One").card("two", "Two");
        b.field("f3", 5, 2, 6).on_card(1).field("f4", 5, 2, 6).on_card(2);
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        ASSERT_EQ(mouse_.install(), 0);
        ASSERT_EQ(sm_gofield(3), 0);
    }
};

TEST_F(CardClickTest, AClickOnACardsTabGoesToItsFirstField) {
    FieldRecord* two = scr_field_of(form_, 2);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(tab_card_is_current(two), 0);
    click(two->elements[0].line, two->elements[0].column + 1);
    EXPECT_EQ(tab_card_is_current(two), 1);
    ASSERT_NE(form_->current_element, nullptr);
    EXPECT_EQ(form_->current_element->field_number, 4);
}

// On a screen in edit mode as outside it, a field on a card that is not shown
// is never hit, even where it lies under a field of the shown card, and
// neither is a hidden field: the edit cursor does not go there.
TEST_F(CardClickTest, InEditModeHiddenFieldsAndFieldsOfHiddenCardsAreNotHit) {
    struct Case {
        const char* what;
        bool hide_f3;
        int want_field;
    };
    const Case cases[] = {
        {"the shown card's field", false, 3},
        {"the shown card's field, hidden", true, 1},
    };
    FieldRecord* f3 = scr_field_of(form_, 3);
    ASSERT_NE(f3, nullptr);
    const uint16_t kept = f3->widget_flags;
    form_->flags |= SCR_EDIT_MODE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f3->widget_flags = c.hide_f3 ? static_cast<uint16_t>(kept | WIDGET_HIDDEN) : kept;
        ASSERT_EQ(sm_off_gofield(1, 0), 0);
        term_.advance(1000);
        click(5, 3);
        ASSERT_NE(form_->current_element, nullptr);
        EXPECT_EQ(form_->current_element->field_number, c.want_field);
    }
    f3->widget_flags = kept;
    form_->flags &= ~SCR_EDIT_MODE;
}

// A grid of two members over whose first cell a plain field was placed
// after them.
class GridOverlapClickTest : public MouseTest {
protected:
    ScreenBuilder form() const override {
        ScreenBuilder::GridSettings st;
        st.rows = 3;
        st.width = 20;
        ScreenBuilder b("grid", 20, 80);
        b.field("outside", 12, 1, 6)
            .field("a", 3, 3, 5).array(3).widget(2)
            .field("b", 3, 9, 5).array(3).widget(2)
            .field("over", 3, 3, 3)
            .grid(2, 2, 6, 23)
            .grid_settings(st)
            .grid_columns({2, 5});
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        ASSERT_EQ(mouse_.install(), 0);
    }
};

// Where a field overlaps a grid's member, a press goes to the member while
// the cursor is in that grid, and to the field placed later otherwise.
TEST_F(GridOverlapClickTest, ThePressOnAnOverlapGoesToTheCurrentGridsMember) {
    struct Case {
        const char* what;
        const char* cursor_in;
        const char* want;
    };
    const Case cases[] = {
        {"cursor outside the grid", "outside", "over"},
        {"cursor in the grid", "b", "a"},
    };
    const ElementRecord& a1 = scr_field_by_name("a", form_)->elements[0];
    ASSERT_EQ(grid_occurrence_at(&a1, 3), 0);  // the grid shows "a" at the cell
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_n_gofield(c.cursor_in), 0);
        term_.advance(1000);
        click(a1.line, 3);
        ASSERT_NE(form_->current_element, nullptr);
        EXPECT_EQ(form_->current_element->field, scr_field_by_name(c.want, form_));
    }
}

// A grid of two members, three rows each, with the cursor in its second column.
class GridDoubleClickTest : public MouseTest {
protected:
    ScreenBuilder form() const override {
        ScreenBuilder::GridSettings st;
        st.rows = 3;
        st.width = 20;
        ScreenBuilder b("grid", 20, 80);
        b.field("outside", 12, 1, 6)
            .field("a", 3, 3, 5).array(3).widget(2)
            .field("b", 3, 9, 5).array(3).widget(2)
            .grid(2, 2, 6, 23)
            .grid_settings(st)
            .grid_columns({2, 5});
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        ASSERT_EQ(mouse_.install(), 0);
    }
};

// With the presentation layer a double click puts the cursor on the clicked
// character of the current field, or of another column's member in the
// grid's current row; a member of another row keeps the cursor where it is.
// The event is the one the presentation layer's driver reports: the window,
// the element and the cell of the clicked character.
TEST_F(GridDoubleClickTest, ADoubleClickInTheCurrentGridRowMovesTheCursorThere) {
    struct Case {
        const char* what;
        const char* field;  // clicked: this field's element of `row`, at `position`
        int row;
        int position;
        const char* want_field;
        int want_cursor;
    };
    const Case cases[] = {
        {"the current field", "b", 1, 2, "b", 2},
        {"another column in the current row", "a", 1, 3, "a", 3},
        {"another column in another row", "a", 2, 3, "b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_n_gofield("b"), 0);
        ASSERT_EQ(sm_occur_no(), 1);
        ElementRecord* clicked = &scr_field_by_name(c.field, form_)->elements[c.row - 1];
        MouseLastEvent& ev = mouse_last_event();
        ev = MouseLastEvent{};
        ev.valid = true;
        ev.window = form_;
        ev.element = clicked;
        ev.zone = MZONE_DATA;
        ev.line = ev.window_line = clicked->line;
        ev.column = ev.window_column = clicked->column + c.position;
        g_may_click = 1;
        xi_set_control_hook(may_click_hook);
        KeyEvent event{MDBL, 0, 0, 0};
        mouse_hook(MOUSE_OP_LOCAL, &event);
        xi_set_control_hook(nullptr);
        mouse_last_event() = MouseLastEvent{};
        ASSERT_NE(form_->current_element, nullptr);
        EXPECT_EQ(form_->current_element->field, scr_field_by_name(c.want_field, form_));
        EXPECT_EQ(fld_cursor_column(form_->current_element->field), c.want_cursor);
    }
}

}  // namespace

namespace {

// An 8-column field holding 40 characters, with a shift bar on the line below.
// A grid of two members, without overlaps.
class GridCellClickTest : public MouseTest {
protected:
    ScreenBuilder form() const override {
        ScreenBuilder::GridSettings st;
        st.rows = 3;
        st.width = 8;
        ScreenBuilder b("grid", 20, 80);
        b.field("outside", 12, 1, 6)
            .field("a", 3, 3, 5).array(3).widget(2)
            .field("b", 3, 9, 5).array(3).widget(2)
            .grid(2, 2, 6, 11)
            .grid_settings(st)
            .grid_columns({2, 5});
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        ASSERT_EQ(mouse_.install(), 0);
    }
};

// A click on a grid cell puts the cursor at the character the grid shows
// there, whether or not the grid is scrolled sideways.
TEST_F(GridCellClickTest, AClickPutsTheCursorAtTheCharacterTheCellShows) {
    GridRecord* grid = gw_record(form_->boxes);
    ASSERT_NE(grid, nullptr);
    const ElementRecord& b1 = scr_field_by_name("b", form_)->elements[0];
    // The last cell of the window that shows b, and the character there.
    struct Cell {
        int column = -1;
        int offset = -1;
    };
    auto last_cell_of_b = [&] {
        Cell cell;
        for (int c = form_->columns - 1; c >= 0 && cell.column < 0; --c) {
            const int at = grid_occurrence_at(&b1, c);
            if (at > 0) cell = {c, at};
        }
        return cell;
    };
    for (const char* what : {"not scrolled", "scrolled sideways"}) {
        SCOPED_TRACE(what);
        if (std::string(what) == "scrolled sideways") gw_hscroll(grid, 1);
        // Clicked on the current window.
        ASSERT_EQ(sm_n_gofield("outside"), 0);
        Cell cell = last_cell_of_b();
        ASSERT_GE(cell.column, 0);
        term_.advance(1000);
        click(b1.line, cell.column);
        ASSERT_NE(form_->current_element, nullptr);
        EXPECT_EQ(form_->current_element->field, b1.field);
        EXPECT_EQ(fld_cursor_column(b1.field), cell.offset);
        // The cursor put there after a click that brought the window up.
        ASSERT_EQ(sm_n_gofield("outside"), 0);
        cell = last_cell_of_b();
        ASSERT_GE(cell.column, 0);
        MouseClickState& state = mouse_click_state();
        state = MouseClickState{};
        state.window = form_;
        state.element = const_cast<ElementRecord*>(&b1);
        state.row = b1.line;
        state.column = cell.column;
        mouse_focus_apply();
        state = MouseClickState{};
        ASSERT_NE(form_->current_element, nullptr);
        EXPECT_EQ(form_->current_element->field, b1.field);
        EXPECT_EQ(fld_cursor_column(b1.field), cell.offset);
    }
}

class ShiftBarClickTest : public MouseTest {
protected:
    ScreenBuilder form() const override {
        ScreenBuilder b("form", 20, 80);
        b.field("a", 1, 10, 8);
        b.field("sh", 2, 10, 8).shift(40, 1, 1).value(1, "abcdefghijklmnopqrstuvwxyz0123456789ABCD");
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        field_ = scr_element_of(form_, 2)->field;
        field_->indicator_flags |= IND_SHIFT_THUMB;
        fld_shift_indicators_update(field_);  // places the thumb
        ASSERT_EQ(mouse_.install(), 0);
    }
    FieldRecord* field_ = nullptr;
};

TEST_F(ShiftBarClickTest, PressesOnTheBarShiftTheField) {
    struct PressCase {
        const char* what;
        int column;
        int offset;
    };
    // The bar is columns 10 to 17; its thumb stands one cell in from the left
    // end at offset 0, two cells in at offset 5.
    const PressCase cases[] = {
        {"last cell: one right", 17, 1},
        {"first cell: one left", 10, 0},
        {"right of the thumb: the bar length less 3", 15, 5},
        {"left of the thumb: back by as much", 11, 0},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        term_.advance(1000);
        click(3, c.column);
        EXPECT_EQ(fld_shift_offset(field_), c.offset);
    }
}

// The cells just left and right of a shifting field that shows its shift
// marks give the keys that shift it: right on the left mark, left on the
// right one; a release there does nothing.
TEST_F(ShiftBarClickTest, PressesOnTheShiftMarksGiveTheShiftKeys) {
    field_->indicator_flags |= IND_SHIFT_MARKS;
    struct MarkCase {
        const char* what;
        int column;
        int key;
    };
    const MarkCase cases[] = {{"left mark", 9, RSHF}, {"right mark", 18, LSHF}};
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        term_.advance(1000);
        const uint32_t at = term_.now();
        mouse_.event_at(at, 2, c.column, 1);
        mouse_.event_at(at + 10, 2, c.column, 0);
        const Local pressed = local();
        EXPECT_EQ(pressed.result, 2);
        EXPECT_EQ(pressed.key, c.key);
        EXPECT_EQ(local().result, 1);
    }
}

TEST_F(ShiftBarClickTest, TheThumbFollowsThePointer) {
    const uint32_t at = term_.now() + 1000;
    mouse_.event_at(at, 3, 11, 1);  // on the thumb
    mouse_.event_at(at + 10, 3, 14, 1);
    mouse_.event_at(at + 20, 3, 14, 0);
    local();
    local();
    // Bar position 3 of an eight-cell bar: (3 * (40 - 8) + 2) / 5.
    EXPECT_EQ(fld_shift_offset(field_), 19);
    local();
    // Released: moving no longer shifts.
    mouse_.event_at(at + 30, 3, 12, 0);
    local();
    EXPECT_EQ(fld_shift_offset(field_), 19);
}

}  // namespace

namespace {

ost_test::EventLog g_validated;

int log_validation(int field, char*, int occurrence, int context) {
    g_validated.add(std::to_string(field) + ":" + std::to_string(occurrence) + " " + std::to_string(context));
    return 0;
}

// Three list boxes side by side: a list that allows several selections, a
// plain list and a member of an exactly-one group.
class ListClickTest : public MouseTest {
protected:
    static constexpr int kMulti = 2;    // fields 2-6, lines 3-7, columns 10-17; 8 occurrences
    static constexpr int kPlain = 7;    // fields 7-8, lines 3-4, columns 30-37
    static constexpr int kMember = 9;   // fields 9-11, lines 3-5, columns 50-57
    ScreenBuilder form() const override {
        ScreenBuilder b("form", 20, 80);
        b.field("a", 1, 10, 8);
        b.field("multi", 3, 10, 8).array(5).scrolling(8).widget(WT_LIST_BOX).listbox_mode(1);
        b.attr(ATTR_VALIDATION_FUNC, "log_validation");
        for (int k = 1; k <= 8; ++k) b.value(k, "item" + std::to_string(k));
        b.field("plain", 3, 30, 8).array(2).widget(WT_LIST_BOX).value(1, "yes").value(2, "no");
        b.field("member", 3, 50, 8).array(3).widget(WT_LIST_BOX).selected({1});
        b.value(1, "red").value(2, "green").value(3, "blue");
        b.group("colour", GP_SINGLE, {kMember});
        return b;
    }
    void SetUp() override {
        MouseTest::SetUp();
        static InstalledFunction functions[] = {
            {"log_validation", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(log_validation)), 0, 0, 0, 0},
        };
        int count = 1;
        sm_install(IK_FIELD_FUNCS, functions, &count);
        g_validated.clear();
        ASSERT_EQ(mouse_.install(), 0);
        ASSERT_EQ(sm_gofield(1), 0);
    }
    void TearDown() override {
        int none = 0;
        sm_install(IK_FIELD_FUNCS, nullptr, &none);
        MouseTest::TearDown();
    }
    // A press of button 1 on one occurrence of a list at `column` (its rows
    // from line 3), the pointer moved to another with the button held, and the
    // release there; every event read and processed.
    Local drag(int column, int from, int to, int modifiers = 0) {
        queue_drag(2 + from, column, 2 + to, column, modifiers);
        local();
        local();
        return local();
    }
    // The selected occurrences of a list, from the occurrences' own bits.
    std::vector<int> selected(int field, int occurrences) const {
        std::vector<int> out;
        for (int k = 1; k <= occurrences; ++k)
            if (sm_o_bitop(field, k, BIT_TST, N_SELECTED) == 1) out.push_back(k);
        return out;
    }
};

constexpr int kExtend = 1, kToggle = 2;

// While a drag is recorded every key but the mouse key is consumed, and the
// exit key also cancels the drag, so that its release selects nothing.
TEST_F(ListClickTest, KeysDuringADragAreConsumedAndExitCancelsIt) {
    struct KeyCase {
        const char* what;
        int key;
        bool cancels;
    };
    const KeyCase cases[] = {{"a letter", 'x', false}, {"transmit", XMIT, false}, {"exit", EXIT, true}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        term_.advance(1000);
        const uint32_t at = term_.now();
        mouse_.event_at(at, 3, 12, 1);  // the list's first occurrence
        mouse_.event_at(at + 10, 5, 12, 1);
        local();
        local();
        ASSERT_TRUE(mouse_drag_active());
        KeyEvent event{c.key, 0, 0, 0};
        EXPECT_EQ(mouse_hook(MOUSE_OP_LOCAL, &event), 1);
        EXPECT_EQ(mouse_drag_active(), !c.cancels);
        mouse_.event_at(at + 20, 5, 12, 0);
        local();
        EXPECT_EQ(selected(kMulti, 8), c.cancels ? std::vector<int>{} : std::vector<int>({1, 2, 3}));
        // No selection for the next case.
        for (int k = 1; k <= 8; ++k) sm_o_bitop(kMulti, k, BIT_CLR, N_SELECTED);
    }
    // Without a drag a key is not the mouse's.
    KeyEvent event{'x', 0, 0, 0};
    EXPECT_EQ(mouse_hook(MOUSE_OP_LOCAL, &event), 3);
}

TEST_F(ListClickTest, DragsSelectByTheirModifiers) {
    struct Step {
        int from, to;
        int modifiers;
    };
    struct DragCase {
        const char* what;
        std::vector<int> initially;
        std::vector<Step> steps;
        std::vector<int> want;
    };
    const DragCase cases[] = {
        {"a plain drag selects the range alone", {1, 5}, {{2, 4, 0}}, {2, 3, 4}},
        {"an extension without an anchor starts at occurrence 1", {}, {{3, 3, kExtend}}, {1, 2, 3}},
        {"an extension stretches from the last drag's anchor", {}, {{2, 2, 0}, {4, 4, kExtend}}, {2, 3, 4}},
        {"an extension after a plain drag drops the rest", {5}, {{2, 2, 0}, {3, 3, kExtend}}, {2, 3}},
        {"a toggle click adds an item", {}, {{2, 2, 0}, {4, 4, kToggle}}, {2, 4}},
        {"a toggle click on a selected item clears it", {}, {{2, 4, 0}, {3, 3, kToggle}}, {2, 4}},
        {"an extension after a toggle keeps the other selections",
         {}, {{1, 1, 0}, {3, 3, kToggle}, {5, 5, kExtend}}, {1, 3, 4, 5}},
        {"an extension from an anchor a toggle cleared clears the range",
         {}, {{1, 5, 0}, {2, 2, kToggle}, {4, 4, kExtend}}, {1, 5}},
        {"a plain drag clears a selection scrolled out of sight", {7}, {{2, 2, 0}}, {2}},
        {"a plain drag after a toggle ends the keeping",
         {}, {{1, 1, 0}, {3, 3, kToggle}, {4, 4, 0}, {5, 5, kExtend}}, {4, 5}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 1; k <= 8; ++k) sm_o_bitop(kMulti, k, BIT_CLR, N_SELECTED);
        for (int k : c.initially) sm_o_bitop(kMulti, k, BIT_SET, N_SELECTED);
        FieldRecord* f = scr_element_of(form_, kMulti)->field;
        f->selection_anchor = 0;
        f->indicator_flags = static_cast<uint16_t>(f->indicator_flags & ~IND_SELECTION_KEPT);
        for (const Step& step : c.steps) drag(12, step.from, step.to, step.modifiers);
        EXPECT_FALSE(mouse_drag_active());
        EXPECT_EQ(selected(kMulti, 8), c.want);
    }
}

TEST_F(ListClickTest, ADragValidatesEachChangedOccurrenceTheCurrentOneLast) {
    sm_o_bitop(kMulti, 5, BIT_SET, N_SELECTED);
    g_validated.clear();
    // Pressed on occurrence 2, where the cursor goes; dragged up to 1.
    drag(12, 2, 1);
    EXPECT_EQ(selected(kMulti, 8), (std::vector<int>{1, 2}));
    // The context is the list's, with the occurrence's modified bit.
    const std::string context = " " + std::to_string(INP_CONTEXT_LIST_SELECT | EDIT_MDT);
    EXPECT_EQ(g_validated.events(), (std::vector<std::string>{"2:5" + context, "2:1" + context, "2:2" + context}));
}

TEST_F(ListClickTest, AnOccurrenceTheCursorMayNotStopAtKeepsItsState) {
    ASSERT_EQ(sm_o_bitop(kMulti, 3, BIT_SET, N_TPROTECT), 0);
    drag(12, 2, 4);
    EXPECT_EQ(selected(kMulti, 8), (std::vector<int>{2, 4}));
}

TEST_F(ListClickTest, AReleaseActsByTheKindOfList) {
    struct ReleaseCase {
        const char* what;
        int line, column;
        int want_key;                   // the key the release gives, 0 none
        int field, occurrences;         // the list whose selection is checked
        std::vector<int> want_selected;
    };
    const ReleaseCase cases[] = {
        {"a plain list gives the selection key", 4, 31, ACTIVATE, kPlain, 2, {}},
        {"a group member toggles the member", 5, 51, 0, kMember, 3, {3}},
        {"a list with several selections finishes its drag", 4, 11, 0, kMulti, 8, {2}},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        term_.advance(1000);
        const Local r = click(c.line, c.column);
        EXPECT_EQ(r.result == 2 ? r.key : 0, c.want_key);
        EXPECT_EQ(selected(c.field, c.occurrences), c.want_selected);
    }
}

TEST_F(ListClickTest, APressOnAListOfAWindowBelowStartsADragThere) {
    // A sibling window over the form is current; the press brings the form
    // forward with the cursor on the list, and the drag selects there.
    ScreenRecord* above = show(ScreenBuilder("above", 3, 20).field("x", 1, 1, 8).build(), 12, 40);
    above->flags |= SCR_SIBLING;
    ASSERT_EQ(scr_current(), above);
    drag(12, 2, 3);
    EXPECT_EQ(scr_current(), form_);
    EXPECT_EQ(selected(kMulti, 8), (std::vector<int>{2, 3}));
    scr_window_select(above);  // the stack as the fixture built it, for its teardown
}

TEST_F(ListClickTest, AGroupMembersDragTogglesTheItemItIsReleasedOn) {
    ElementRecord* rows = scr_element_of(form_, kMember)->field->elements;
    queue_drag(3, 51, 4, 51);
    local();
    local();
    ASSERT_TRUE(mouse_drag_active());
    // Item 1 is selected but shows plain while the pointer is on item 2.
    EXPECT_FALSE(mouse_drag_shows_selected(&rows[0], 1, true));
    EXPECT_TRUE(mouse_drag_shows_selected(&rows[1], 2, false));
    local();
    EXPECT_EQ(selected(kMember, 3), (std::vector<int>{2}));
}

}  // namespace
