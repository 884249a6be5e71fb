// The mouse driver "PI": its operations, reports turned into mouse packets
// (duplicates dropped, repeats of a held button tagged and throttled), the
// packet read back as the screen manager's mouse event in screen cells, the
// state of a clicked check box queued again, and the capture of a field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/mouse.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/wordwrap.h"
#include "pi/picaret.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piglobals.h"
#include "pi/pimouse.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "platform/mouse_protocol.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_option.h"
#include "support/pidisplay_fixture.h"

namespace {

using ost_test::PiDisplayFixture;
using ost_test::ScreenBuilder;

constexpr int kDefaultLineDivisor = 16;
constexpr int kDefaultColumnDivisor = 8;

class MouseTest : public PiDisplayFixture {
protected:
    MouseTest() {
        pi_inputq_clear();
        EXPECT_EQ(pi_mouse_driver(MDRV_START, nullptr), 0);
        fake.clear_log();
    }
    ~MouseTest() override {
        // The mouse is stopped, so that later tests' clicks are not reported.
        pi_mouse_driver(MDRV_END, nullptr);
        pi_inputq_clear();
        pi_mouse_capture_set(nullptr);
        sm_mouse_divisors(kDefaultLineDivisor, kDefaultColumnDivisor);
    }

    // Text field 1 at line 3, column 5; a list box of four rows at line 6;
    // a check box at line 12.
    void open_form() {
        open(ScreenBuilder("mouse")
                 .field("name", 3, 5, 10)
                 .field("list", 6, 5, 10)
                 .widget(WT_LIST_BOX)
                 .array(4)
                 .scrolling(20)
                 .field("check", 12, 5, 4)
                 .widget(WT_CHECK_BOX));
        for (int n = 1; n <= 6; ++n)
            if (element(n) != nullptr && pi_elem_display(element(n)) == nullptr) make(n);
        fake.clear_log();
    }

    static PiMouseReport press_on(PiForm* f, PiFieldDisplay* d, int column = 1) {
        PiMouseReport r{};
        r.form = f;
        r.display = d;
        r.column = column;
        r.occurrence = 1;
        r.left = 1;
        return r;
    }

    // The codes queued, each packet's words after its code.
    static std::vector<int> queued() {
        std::vector<int> out;
        while (pi_inputq_count() > 0) out.push_back(pi_inputq_pop());
        return out;
    }
};

TEST_F(MouseTest, StartSendsMouseOnAndSetsCellDivisors) {
    sm_mouse_divisors(kDefaultLineDivisor, kDefaultColumnDivisor);
    fake.clear_log();
    EXPECT_EQ(pi_mouse_driver(MDRV_START, nullptr), 0);
    EXPECT_EQ(fake.ops(), (std::vector<int>{PI_OP_MOUSE_ON}));
    EXPECT_EQ(mouse_divisor_line(), 1);
    EXPECT_EQ(mouse_divisor_column(), 1);
    EXPECT_EQ(pi_globals().mouse_state->flags, PI_MOUSE_ACTIVE);
}

TEST_F(MouseTest, RefusedStartKeepsDivisorsAndPostsNothing) {
    sm_mouse_divisors(kDefaultLineDivisor, kDefaultColumnDivisor);
    pi_mouse_driver(MDRV_END, nullptr);
    fake.answer(PI_OP_MOUSE_ON, 7);
    EXPECT_EQ(pi_mouse_driver(MDRV_START, nullptr), 7);
    EXPECT_EQ(mouse_divisor_line(), kDefaultLineDivisor);
    EXPECT_EQ(mouse_divisor_column(), kDefaultColumnDivisor);
    PiMouseReport r{};
    r.left = 1;
    pi_mouse_report(&r);
    EXPECT_EQ(pi_inputq_count(), 0);
}

TEST_F(MouseTest, OperationAnswers) {
    struct Case {
        const char* what;
        int op;
        int want;
    };
    const Case cases[] = {
        {"capabilities", MDRV_CAPABILITIES, 13}, {"wait", MDRV_WAIT, -1},   {"read", MDRV_READ, -1},
        {"suspend", MDRV_SUSPEND, 0},             {"resume", MDRV_RESUME, 0}, {"unknown", 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pi_mouse_driver(c.op, nullptr), c.want);
    }
    fake.answer(PI_OP_MOUSE_OFF, 4);
    EXPECT_EQ(pi_mouse_driver(MDRV_END, nullptr), 4);
    EXPECT_EQ(fake.ops(), (std::vector<int>{PI_OP_MOUSE_OFF}));
    EXPECT_EQ(pi_globals().mouse_state->flags & PI_MOUSE_ACTIVE, 0);
}

TEST_F(MouseTest, SuspendedDriverPostsNothingUntilResumed) {
    open_form();
    PiMouseReport r = press_on(&form, display(1));
    pi_mouse_driver(MDRV_SUSPEND, nullptr);
    pi_mouse_report(&r);
    EXPECT_EQ(pi_inputq_count(), 0);
    pi_mouse_driver(MDRV_RESUME, nullptr);
    r.column = 2;
    pi_mouse_report(&r);
    EXPECT_EQ(pi_inputq_count(), 1 + PI_MOUSE_PACKET_WORDS);
}

TEST_F(MouseTest, ReportEqualToTheLastPostsNothing) {
    open_form();
    PiMouseReport r = press_on(&form, display(1));
    ASSERT_EQ(pi_mouse_report(&r), 0);
    const int after_first = pi_inputq_count();
    EXPECT_EQ(after_first, 1 + PI_MOUSE_PACKET_WORDS);
    PiMouseReport again = r;
    pi_mouse_report(&again);
    EXPECT_EQ(pi_inputq_count(), after_first);
}

TEST_F(MouseTest, PacketWords) {
    open_form();
    const int window = static_cast<int>(screen->window_id);
    struct Case {
        const char* what;
        PiMouseReport report;
        std::vector<int> want;
    };
    PiMouseReport plain{};
    plain.form = &form;
    plain.display = display(1);
    plain.row = 0;
    plain.column = 3;
    plain.occurrence = 1;
    plain.left = 1;
    PiMouseReport dbl = plain;
    dbl.double_click = 1;
    dbl.shift = 1;
    PiMouseReport all = plain;
    all.display = nullptr;
    all.row = 7;
    all.column = 9;
    all.occurrence = 0x12345;
    all.left = all.middle = all.right = all.shift = all.control = all.alt = 1;
    const Case cases[] = {
        {"left press on a text", plain, {294, 0, window, 1, 3, 0, 1, 0x2, 0}},
        {"double click with shift", dbl, {305, 0, window, 1, 3, 0, 1, 0x13, 0}},
        {"every flag on the surface", all, {294, 0, window, 0, 7 << 8 | 9, 1, 0x2345, 0x7E, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A press and release on the same place first, as a double click's
        // first click: the report is then no repeat, and its array is the
        // pressed one.
        PiMouseReport first = c.report;
        first.double_click = 0;
        pi_mouse_report(&first);
        first.left = first.middle = first.right = 0;
        pi_mouse_report(&first);
        pi_inputq_clear();
        PiMouseReport r = c.report;
        ASSERT_EQ(pi_mouse_report(&r), 0);
        EXPECT_EQ(queued(), c.want);
    }
}

TEST_F(MouseTest, HeldButtonPostsTagZeroThenTheCountAndDropsUntilRead) {
    open_form();
    PiMouseReport r = press_on(&form, display(1), 1);
    pi_mouse_report(&r);
    std::vector<int> first = queued();
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[8], 0);
    const int count = pi_globals().mouse_state->click_count;

    r.column = 2;  // dragged along the text, button still down
    pi_mouse_report(&r);
    r.column = 3;
    pi_mouse_report(&r);  // dropped: the repeat is not read yet
    r.column = 4;
    pi_mouse_report(&r);  // dropped too, but kept
    std::vector<int> words = queued();
    ASSERT_EQ(words.size(), 9u);
    EXPECT_EQ(words[8], count);

    // The screen manager reads the repeat: it gets the newest kept report.
    for (size_t i = 1; i < words.size(); ++i) pi_inputq_push(words[i]);
    MouseDriverState event{};
    ASSERT_EQ(pi_mouse_driver(MDRV_STATE, &event), 0);
    EXPECT_EQ(event.pixel_column, element(1)->column + 3);
    EXPECT_EQ(pi_globals().mouse_state->flags & PI_MOUSE_REPEAT_PENDING, 0);

    r.column = 5;
    pi_mouse_report(&r);
    EXPECT_EQ(pi_inputq_count(), 9);
}

TEST_F(MouseTest, ReleaseOutsideThePressedArrayPostsNoField) {
    open_form();
    PiMouseReport press = press_on(&form, display(1));
    pi_mouse_report(&press);
    queued();
    PiMouseReport release = press_on(&form, display(2));
    release.left = 0;
    pi_mouse_report(&release);
    const std::vector<int> words = queued();
    ASSERT_EQ(words.size(), 9u);
    EXPECT_EQ(words[3], 0);

    // A release inside the pressed array keeps its field.
    PiMouseReport again = press_on(&form, display(2));
    pi_mouse_report(&again);
    queued();
    again.left = 0;
    pi_mouse_report(&again);
    EXPECT_EQ(queued()[3], element(2)->field_number);
}

TEST_F(MouseTest, ReadPutsTheEventInScreenCells) {
    open_form();
    screen->line_offset = 2;
    screen->column_offset = 10;
    PiMouseReport r = press_on(&form, display(1), 4);
    r.shift = 1;
    pi_mouse_report(&r);
    ASSERT_EQ(pi_inputq_pop(), 294);
    MouseDriverState event{};
    ASSERT_EQ(pi_mouse_driver(MDRV_STATE, &event), 0);
    EXPECT_EQ(event.window, screen);
    EXPECT_EQ(event.element, element(1));
    // The character position counts from 1; the cells of the element from 0.
    EXPECT_EQ(event.pixel_line, element(1)->line + 2);
    EXPECT_EQ(event.pixel_column, element(1)->column + 3 + 10);
    EXPECT_EQ(event.button_down[0], 1);
    EXPECT_EQ(event.button_down[1], 0);
    EXPECT_EQ(event.modifier[0], 1);
    EXPECT_EQ(event.modifier[1], 0);
    EXPECT_EQ(pi_inputq_count(), 0);
}

TEST_F(MouseTest, ListBoxOccurrenceBecomesItsElement) {
    open_form();
    PiFieldDisplay* list = display(2);
    ASSERT_EQ(pi_display_kind(list), PI_WK_LIST_BOX);
    PiMouseReport r = press_on(&form, list, 0);
    r.occurrence = 3;
    pi_mouse_report(&r);
    ASSERT_EQ(pi_inputq_pop(), 294);
    MouseDriverState event{};
    ASSERT_EQ(pi_mouse_driver(MDRV_STATE, &event), 0);
    ElementRecord* third = &field(2)->elements[2];
    EXPECT_EQ(event.element, third);
    EXPECT_EQ(event.pixel_line, third->line);
    EXPECT_EQ(event.pixel_column, third->column);
}

TEST_F(MouseTest, AListBoxOccurrenceScrolledOffIsBroughtIntoViewFirst) {
    open_form();
    PiFieldDisplay* list = display(2);
    ASSERT_EQ(pi_display_kind(list), PI_WK_LIST_BOX);
    ASSERT_EQ(scrl_occurrence_element(10, &field(2)->elements[0]), 0);
    PiMouseReport r = press_on(&form, list, 0);
    r.occurrence = 10;
    pi_mouse_report(&r);
    ASSERT_EQ(pi_inputq_pop(), 294);
    MouseDriverState event{};
    ASSERT_EQ(pi_mouse_driver(MDRV_STATE, &event), 0);
    // The list now shows occurrence 10, and the event names the element that
    // shows it.
    const int shown_in = scrl_occurrence_element(10, &field(2)->elements[0]);
    ASSERT_GE(shown_in, 1);
    ElementRecord* showing = &field(2)->elements[shown_in - 1];
    EXPECT_EQ(event.element, showing);
    EXPECT_EQ(event.pixel_line, showing->line);
}

TEST_F(MouseTest, TextPositionIsMovedIntoTheField) {
    open_form();
    struct Case {
        const char* what;
        int column;
        bool right_justified_insert;
        int want;
    };
    const Case cases[] = {
        {"inside", 4, false, 4},
        {"beyond the length", 15, false, 10},
        {"left of the text", 0, false, 1},
        {"right-justified in insert mode", 4, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.right_justified_insert) {
            element(1)->protect |= PROT_RTJUST;
            sm_iset(I_INSMODE, 1);
        }
        PiMouseReport r = press_on(&form, display(1), c.column);
        pi_mouse_report(&r);
        const std::vector<int> words = queued();
        ASSERT_EQ(words.size(), 9u);
        EXPECT_EQ(words[4] & 0xFF, c.want);
        r.left = 0;
        pi_mouse_report(&r);
        pi_inputq_clear();
        element(1)->protect &= static_cast<uint8_t>(~PROT_RTJUST);
        sm_iset(I_INSMODE, 0);
    }
}

TEST_F(MouseTest, WrappedTextOffsetBecomesLineAndColumn) {
    open(ScreenBuilder("wrap").field("memo", 2, 2, 10).array(3).wordwrap());
    // Lines "hello ", "world\n", "ab".
    WrapBuffer* buffer = ww_buffer_of(field(1));
    ASSERT_NE(buffer, nullptr);
    std::string text = "hello world\nab";
    ww_store_call(buffer, WRAP_INSERT, text.data(), static_cast<int>(text.size()), 0);
    ww_reflow_all(buffer);
    make(1);
    PiFieldDisplay* memo = display(1);
    ASSERT_EQ(pi_display_kind(memo), PI_WK_MULTILINE_TEXT);
    PiMouseReport r = press_on(&form, memo, 0);
    r.text_offset = 8;  // the "r" of "world", on the second line
    pi_mouse_report(&r);
    const std::vector<int> words = queued();
    ASSERT_EQ(words.size(), 9u);
    EXPECT_EQ(words[4] & 0xFF, 3);   // column 2 from 0, plus 1
    EXPECT_EQ(words[6], 2);          // the line is the occurrence
}

TEST_F(MouseTest, StatusLineClickHasNoScreen) {
    open_form();
    PiMouseReport r{};
    r.row = PI_MOUSE_NO_FORM_ROW;
    r.column = 3;  // the status line's section
    r.left = 1;
    pi_mouse_report(&r);
    ASSERT_EQ(pi_inputq_peek(), 294);
    pi_inputq_pop();
    MouseDriverState event{};
    ASSERT_EQ(pi_mouse_driver(MDRV_STATE, &event), 0);
    EXPECT_EQ(event.window, nullptr);
    EXPECT_EQ(event.element, nullptr);
    EXPECT_EQ(event.pixel_line, PI_MOUSE_NO_FORM_ROW);
    EXPECT_EQ(event.pixel_column, 3);
}

TEST_F(MouseTest, ReadFailures) {
    open_form();
    // A window closed meanwhile.
    pi_push_words({12345 >> 16, 12345 & 0xFFFF, 1, 0, 0, 1, 0x2, 0});
    MouseDriverState event{};
    EXPECT_EQ(pi_mouse_driver(MDRV_STATE, &event), -6);
    // A packet cut short.
    pi_inputq_clear();
    pi_push_words({0, static_cast<int>(screen->window_id), 1});
    EXPECT_EQ(pi_mouse_driver(MDRV_STATE, &event), -2);
}

TEST_F(MouseTest, PressOnCheckBoxSendsTheDecidedStateAtTheFlush) {
    open_form();
    PiFieldDisplay* check = display(6);
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(pi_display_kind(check), PI_WK_CHECK_BOX);
    PiMouseReport r = press_on(&form, check, 0);
    r.occurrence = 0;
    pi_mouse_report(&r);
    // The screen manager decides: the box is checked.
    fld_elem_bitop(field(6), 1, BIT_SET, N_SELECTED);
    flush();
    const std::vector<ost_test::FakePiCall> checks = fake.calls_of(PI_OP_WIDGET_CHECK);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].object, check);
    EXPECT_EQ(checks[0].arg, 1);
    EXPECT_EQ(checks[0].values, (std::vector<int64_t>{1}));
}

// What a press and the release after it do to the widget under the pointer:
// widgets that change their state on a click get the state the screen manager
// keeps queued again, texts get their caret placed again on the release.
TEST_F(MouseTest, PressAndReleaseQueueTheStateOfToggledWidgetsAndPlaceTheCaretOfTexts) {
    // List boxes take part in selection groups while this option is on.
    struct ListSelectionOn {
        int saved = sm_option(LISTBOX_SELECTION, OPTION_READ_ONLY);
        ListSelectionOn() { sm_option(LISTBOX_SELECTION, 1); }
        ~ListSelectionOn() { sm_option(LISTBOX_SELECTION, saved); }
    } list_selection_on;
    open(ScreenBuilder("widgets")
             .field("name", 2, 2, 10)
             .field("check", 3, 2, 4)
             .widget(WT_CHECK_BOX)
             .field("option", 4, 2, 10)
             .widget(WT_OPTION_MENU)
             .field("button", 5, 2, 8)
             .widget(WT_PUSH_BUTTON)
             .field("list", 7, 2, 10)
             .widget(WT_LIST_BOX)
             .array(2)
             .field("checklist", 10, 2, 10)
             .widget(WT_LIST_BOX)
             .array(2)
             .group("many", 0, {7}));
    for (int n : {1, 2, 3, 4, 5, 7}) make(n);
    ASSERT_NE(xi_field_in_checklist(field(7)), 0);
    ASSERT_EQ(xi_field_in_checklist(field(5)), 0);

    struct Case {
        const char* what;
        int field_number;
        bool press_queues_state;
        bool release_queues_state;
        bool release_places_caret;
    };
    const Case cases[] = {
        {"a text", 1, false, false, true},
        {"a check box", 2, true, true, false},
        {"an option menu", 3, true, true, true},
        {"a push button", 4, false, false, false},
        {"a list box", 5, true, true, false},
        {"a list box of a check list", 7, false, true, true},
    };
    PiCaretRequest& caret = pi_globals().update_registry->caret;
    auto state_queued = [this](int n) {
        for (const Pending& p : pending(display(n)))
            if (p.kind == PI_UPD_SELECTION) return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flush();
        caret.flags = 0;
        PiMouseReport r = press_on(&form, display(c.field_number), 1);
        pi_mouse_report(&r);
        EXPECT_EQ(state_queued(c.field_number), c.press_queues_state);
        EXPECT_EQ(caret.flags & PI_CARET_REQ_REFRESH, 0);

        flush();
        r.left = 0;
        pi_mouse_report(&r);
        EXPECT_EQ(state_queued(c.field_number), c.release_queues_state);
        EXPECT_EQ((caret.flags & PI_CARET_REQ_REFRESH) != 0, c.release_places_caret);
    }
    flush();
    caret.flags = 0;
}

// A release read back over a field whose text is selected tells the driver
// to keep the selection when it places the caret; a press or a field without
// a selection leaves the flag as it was.
TEST_F(MouseTest, AReleaseOverASelectedTextKeepsTheSelection) {
    open_form();
    struct Case {
        const char* what;
        int left;
        int selection;  // the driver's answer to the selection question
        int keep;
    };
    const Case cases[] = {
        {"release over a selection", 0, 1, 1},
        {"press over a selection", 1, 1, 0},
        {"release without a selection", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pi_caret_set_keep_selection(0);
        pi_inputq_clear();
        fake.answer(PI_OP_SELECTION_GET, c.selection);
        // A press first, so that a release stays in the pressed array.
        PiMouseReport r = press_on(&form, display(1), 2);
        pi_mouse_report(&r);
        MouseDriverState event{};
        ASSERT_EQ(pi_inputq_pop(), 294);
        ASSERT_EQ(pi_mouse_driver(MDRV_STATE, &event), 0);
        if (c.left == 0) {
            r.left = 0;
            pi_mouse_report(&r);
            ASSERT_EQ(pi_inputq_pop(), 294);
            ASSERT_EQ(pi_mouse_driver(MDRV_STATE, &event), 0);
        }
        EXPECT_EQ(event.element, element(1));
        EXPECT_EQ(event.button_down[0], c.left);
        EXPECT_EQ(pi_caret_keep_selection(), c.keep);
        r.left = 0;
        pi_mouse_report(&r);  // a release for the next case's press
    }
    pi_caret_set_keep_selection(0);
}

TEST_F(MouseTest, CaptureAndGoto) {
    open_form();
    EXPECT_EQ(pi_control_dispatch(PI_CTL_MOUSE_IS_CAPTURE, 1, element(1)), 0);
    ASSERT_EQ(pi_control_dispatch(PI_CTL_MOUSE_CAPTURE, 0, element(1)), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_MOUSE_IS_CAPTURE, 1, element(1)), 1);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_MOUSE_IS_CAPTURE, 2, element(2)), 0);
    // Every element of a captured list box counts: the widget shows them all.
    ElementRecord* list = element(2);
    ASSERT_EQ(pi_control_dispatch(PI_CTL_MOUSE_CAPTURE, 0, list), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_MOUSE_IS_CAPTURE, list->field_number + 2, &list->field->elements[2]), 1);
    ASSERT_EQ(pi_control_dispatch(PI_CTL_MOUSE_CAPTURE, 0, nullptr), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_MOUSE_IS_CAPTURE, list->field_number, list), 0);

    EXPECT_EQ(pi_control_dispatch(PI_CTL_MOUSE_IS_GOTO, 4131, nullptr), 1);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_MOUSE_IS_GOTO, 4130, nullptr), 0);
}

// A button held over a list box of a check list or radio group posts every
// report: a pending repeat drops the next only over other elements.
TEST_F(MouseTest, HeldButtonOverAGroupListPostsEveryReport) {
    struct ListSelectionOn {
        int saved = sm_option(LISTBOX_SELECTION, OPTION_READ_ONLY);
        ListSelectionOn() { sm_option(LISTBOX_SELECTION, 1); }
        ~ListSelectionOn() { sm_option(LISTBOX_SELECTION, saved); }
    } list_selection_on;
    open(ScreenBuilder("held")
             .field("name", 2, 2, 10)
             .field("checklist", 4, 2, 10)
             .widget(WT_LIST_BOX)
             .array(3)
             .field("radio", 8, 2, 10)
             .widget(WT_LIST_BOX)
             .array(3)
             .group("many", 0, {2})
             .group("one", GP_SINGLE, {5}));
    for (int n : {1, 2, 5}) make(n);
    struct Case {
        const char* what;
        int field_number;
        int posted;  // packets posted for three reports of a held button
    };
    const Case cases[] = {
        {"a text", 1, 2},
        {"a check list", 2, 3},
        {"a radio list", 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pi_globals().mouse_state->flags &= ~PI_MOUSE_REPEAT_PENDING;
        pi_globals().mouse_state->last_report = PiMouseReport{};
        queued();
        PiMouseReport r = press_on(&form, display(c.field_number), 1);
        for (int column = 1; column <= 3; ++column) {
            r.column = column;
            pi_mouse_report(&r);
        }
        const std::vector<int> words = queued();
        EXPECT_EQ(static_cast<int>(words.size()), c.posted * 9);
        r.left = 0;
        pi_mouse_report(&r);
        queued();
    }
}

// Text the driver puts into a field occurrence (a drop): the caret is
// refreshed first, and the occurrence's whole text is queued to be sent
// again after the packet, so the widget shows what the screen manager keeps.
TEST_F(MouseTest, PuttingTextRefreshesTheCaretAndQueuesTheWholeText) {
    open_form();
    flush();
    PiCaretRequest& caret = pi_globals().update_registry->caret;
    caret.flags = 0;
    ASSERT_EQ(pi_event_post_putfield(screen, 1, 1, "dropped"), 0);
    EXPECT_NE(caret.flags & PI_CARET_REQ_REFRESH, 0);
    bool full_text = false;
    for (const Pending& p : pending(display(1)))
        if (p.kind == PI_UPD_TEXT && p.occurrence == 1) full_text = true;
    EXPECT_TRUE(full_text);
    EXPECT_EQ(queued().front(), PI_EV_PUTFIELD);
    flush();
    caret.flags = 0;
}

// The widget kinds the first table does not reach: toggles and radio
// buttons take the decided state on press and release; a slider, a combo
// box and a multi-line text only have their caret placed on release.
TEST_F(MouseTest, ToggledAndTextLikeKindsOnPressAndRelease) {
    open(ScreenBuilder("kinds")
             .field("radio", 2, 2, 4)
             .widget(WT_RADIO_BUTTON)
             .field("toggle", 3, 2, 8)
             .widget(WT_TOGGLE_BUTTON)
             .field("slider", 4, 2, 10)
             .widget(WT_HSCALE)
             .field("combo", 5, 2, 10)
             .widget(WT_COMBO_BOX)
             .field("memo", 7, 2, 10)
             .array(2)
             .wordwrap());
    for (int n : {1, 2, 3, 4, 5}) make(n);
    struct Case {
        const char* what;
        int field_number;
        int kind;
        bool press_queues_state;
        bool release_queues_state;
        bool release_places_caret;
    };
    const Case cases[] = {
        {"a radio button", 1, PI_WK_RADIO_BUTTON, true, true, false},
        {"a toggle button", 2, PI_WK_TOGGLE_BUTTON, true, true, false},
        {"a slider", 3, PI_WK_SLIDER, false, false, true},
        {"a combo box", 4, PI_WK_COMBO_BOX, false, false, true},
        {"a multi-line text", 5, PI_WK_MULTILINE_TEXT, false, false, true},
    };
    PiCaretRequest& caret = pi_globals().update_registry->caret;
    auto state_queued = [this](int n) {
        for (const Pending& p : pending(display(n)))
            if (p.kind == PI_UPD_SELECTION) return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(display(c.field_number), nullptr);
        ASSERT_EQ(pi_display_kind(display(c.field_number)), c.kind);
        flush();
        caret.flags = 0;
        PiMouseReport r = press_on(&form, display(c.field_number), 1);
        pi_mouse_report(&r);
        EXPECT_EQ(state_queued(c.field_number), c.press_queues_state);
        EXPECT_EQ(caret.flags & PI_CARET_REQ_REFRESH, 0);
        flush();
        r.left = 0;
        pi_mouse_report(&r);
        EXPECT_EQ(state_queued(c.field_number), c.release_queues_state);
        EXPECT_EQ((caret.flags & PI_CARET_REQ_REFRESH) != 0, c.release_places_caret);
    }
    flush();
    caret.flags = 0;
}

}  // namespace
