// Event packets, their execution and typed blocks: the layer's hooks are the
// screen manager's control and terminal-I/O hooks, the recording fake driver
// with its scripted input stands in for the window system, and screens built
// by the screen builder are stacked as the current ones.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "platform/tty_protocol.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

namespace {

// Terminal operation 5 takes its time-out through the pointer: 0, one look.
int g_one_look = 0;


using ost_test::FakePiDriver;
using ost_test::FakePiInput;
using ost_test::ScreenBuilder;

// A window id that needs both words of its packet.
constexpr uint32_t kWideId = 0x12345;
// Screen attributes naming the entry and exit functions.
constexpr int kScreenEntryAttr = 37;
constexpr int kScreenExitAttr = 7;

ost_test::EventLog g_log;

int screen_function(const char*, int mode) {
    g_log.add("screen " + std::to_string(mode));
    return 0;
}
int refuse_exit(int, char*, int, int) {
    g_log.add("exit refused");
    return 1;
}
int text_hook(int operation, void* data) {
    g_log.add(std::to_string(operation) + " " + static_cast<const char*>(data));
    return 0;
}

void empty_slot(int kind) {
    int none = 0;
    sm_install(kind, nullptr, &none);
}

class PiEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        empty_slot(IK_FIELD_FUNCS);
        empty_slot(IK_SCREEN_FUNCS);
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        previous_device_ = xi_set_terminal_hook(pi_terminal_io_hook);
        previous_control_ = xi_set_control_hook(pi_control_dispatch);
        inp_hooks_install();
        inp_input_reset();
        if (inp_insert_mode() != 0) key_insert_toggle();
        inp_forget_processed();
        pi_event_decode(0);
        g_log.clear();
        static InstalledFunction screens[] = {{"screen_function", ufn_from(screen_function), 0, 0, 0, 0}};
        int count = 1;
        sm_install(IK_SCREEN_FUNCS, screens, &count);
        static InstalledFunction fields[] = {{"refuse_exit", ufn_from(refuse_exit), 0, 0, 0, 0}};
        count = 1;
        sm_install(IK_FIELD_FUNCS, fields, &count);
    }
    void TearDown() override {
        pi_inputq_limit_capacity(-1);
        inp_input_reset();
        pi_event_decode(0);
        while (scr_current() != nullptr && !stacked_) {
            if (scr_close_top(1) != 0 && scr_current() != nullptr) scr_free(nullptr);
        }
        scr_window_hooks() = ScrWindowHooks{};
        empty_slot(IK_FIELD_FUNCS);
        empty_slot(IK_SCREEN_FUNCS);
        xi_set_control_hook(previous_control_);
        xi_set_terminal_hook(previous_device_);
        msg_no_display = previous_no_display_;
        key_labels_free();
    }

    ScreenRecord* push(const ScreenBuilder& builder) {
        stacked_ = true;
        return stack_.push(builder.build());
    }

    // Reads the next code as the input loop does and runs the key-change step
    // on it, as the input loop's control-hook call does.
    static int read_and_change() {
        const int code = pi_terminal_io_hook(TIO_READ_INPUT_KEY, 0, nullptr);
        return pi_control_dispatch(PI_CTL_KEY_CHANGE, code, nullptr);
    }
    static std::vector<int> queued() {
        std::vector<int> words;
        while (pi_inputq_count() > 0) words.push_back(pi_inputq_pop());
        return words;
    }
    static std::string value(int field_number) {
        char buffer[256] = "";
        sm_getfield(buffer, field_number);
        return buffer;
    }
    static int current_field() {
        ScreenRecord* s = scr_current();
        return s != nullptr && s->current_element != nullptr ? s->current_element->field_number : 0;
    }

    FakePiDriver fake_;
    FakePiInput input_{fake_};
    ost_test::StackedScreens stack_;
    bool stacked_ = false;
    int previous_no_display_ = 0;
    OsDeviceHook previous_device_ = nullptr;
    ControlHook previous_control_ = nullptr;
};

// ---- Writers ---------------------------------------------------------------------------

TEST_F(PiEventsTest, WritersPushTheirPacketsHighWordFirst) {
    ScreenRecord* s = push(ScreenBuilder("w", 10, 40).field("a", 1, 1, 5));
    s->window_id = kWideId;
    struct Case {
        const char* what;
        std::function<int()> post;
        std::vector<int> words;
    };
    const Case cases[] = {
        {"begin block", [] { return pi_event_post_mark_begin(); }, {4128}},
        {"end block", [] { return pi_event_post_mark_end(); }, {4129}},
        {"next occurrence", [] { return pi_event_post_next_occurrence(); }, {4133}},
        {"insert mode", [] { return pi_event_post_insert_mode(); }, {4136}},
        {"overtype mode", [] { return pi_event_post_overtype_mode(); }, {4139}},
        {"scroll", [s] { return pi_event_post_scroll(s, 3, 70000, 2); }, {4130, 1, 0x2345, 3, 1, 70000 - 65536, 2}},
        {"scroll, shift unchanged", [s] { return pi_event_post_scroll(s, 3, 4, -1); }, {4130, 1, 0x2345, 3, 0, 4, 0xFFFF}},
        {"go to field", [s] { return pi_event_post_gofield(s, 2, 5, 7); }, {4131, 1, 0x2345, 2, 5, 7}},
        {"go to field of a screen", [s] { return pi_event_post_gofield_at(4, 10, s, 1); }, {4131, 1, 0x2345, 1, 0, 4}},
        {"select window", [s] { return pi_event_post_wselect(s); }, {4132, 1, 0x2345}},
        {"put text", [s] { return pi_event_post_putfield(s, 1, 2, "hi"); }, {4134, 1, 0x2345, 1, 2, 2, 'h', 'i'}},
        {"go to field, then key", [s] { return pi_event_post_gofield_key(s, 1, 3); }, {4135, 1, 0x2345, 1, 3}},
        {"text event", [] { return pi_event_post_text("ok"); }, {4137, 2, 'o', 'k'}},
        {"list selection", [s] { return pi_event_post_select(s, 1); }, {4140, 1, 0x2345, 1}},
        {"activated", [] { return pi_event_post_activate(1); }, {4145, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.post(), 0);
        EXPECT_EQ(queued(), c.words);
    }
    // No screen, or a window outside the current sibling group: nothing.
    EXPECT_EQ(pi_event_post_gofield_at(0, 10, nullptr, 1), -2);
    ScreenRecord* detached = ScreenBuilder("x", 5, 5).build().release();
    EXPECT_EQ(pi_event_post_select(detached, 1), -1);
    scr_record_free(detached);
    // While the layer selects a window itself, a selection is not posted.
    pi_globals().input_state->flags |= PI_INPUT_OWN_SELECT;
    EXPECT_EQ(pi_event_post_wselect(s), 0);
    pi_globals().input_state->flags &= ~PI_INPUT_OWN_SELECT;
    EXPECT_EQ(pi_inputq_count(), 0);
}

TEST_F(PiEventsTest, AWriterThatFailsPartWayLeavesTheQueueAsItWas) {
    ScreenRecord* s = push(ScreenBuilder("w", 10, 40).field("a", 1, 1, 5));
    pi_inputq_clear();
    // The queue may have grown in an earlier test: it is filled to its size.
    const int limit = pi_globals().input_queue->capacity > 0 ? pi_globals().input_queue->capacity : 256;
    pi_inputq_limit_capacity(limit);
    while (pi_inputq_count() < limit - 6) ASSERT_EQ(pi_inputq_push('q'), 0);
    pi_inputq_push('z');
    const int before = pi_inputq_count();
    EXPECT_EQ(pi_event_post_putfield(s, 1, 1, "abcdefgh"), -1);  // fails in the text
    EXPECT_EQ(pi_inputq_count(), before);
    EXPECT_EQ(pi_inputq_last(), 'z');
    while (pi_inputq_count() < pi_globals().input_queue->capacity - 4) ASSERT_EQ(pi_inputq_push('q'), 0);
    pi_inputq_push('z');
    EXPECT_EQ(pi_event_post_gofield(s, 1, 1, 0), -1);  // fails in the head
    EXPECT_EQ(pi_inputq_last(), 'z');
}

// ---- Decoding ---------------------------------------------------------------------------

TEST_F(PiEventsTest, APacketCutShortIsDroppedAndTheNextCodeRead) {
    pi_push_words({PI_EV_GOFIELD, 1, 0x2345, 2});
    input_.text("x");
    EXPECT_EQ(pi_terminal_io_hook(TIO_READ_INPUT_KEY, 0, nullptr), 'x');
    EXPECT_EQ(pi_pending_event(PI_EV_GOFIELD), nullptr);
    EXPECT_EQ(pi_inputq_count(), 0);
}

TEST_F(PiEventsTest, TextsLongerThan255AreCut) {
    ScreenRecord* s = push(ScreenBuilder("w", 10, 40).field("a", 1, 1, 5));
    const std::string long_text(300, 'm');
    ASSERT_EQ(pi_event_post_putfield(s, 1, 1, long_text.c_str()), 0);
    ASSERT_EQ(pi_event_post_text(long_text.c_str()), 0);
    pi_inputq_push('k');

    EXPECT_EQ(pi_terminal_io_hook(TIO_READ_INPUT_KEY, 0, nullptr), PI_EV_PUTFIELD);
    const PiPendingEvent* put = pi_pending_event(PI_EV_PUTFIELD);
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->window_id, static_cast<int32_t>(s->window_id));
    EXPECT_EQ(put->field, 1);
    EXPECT_EQ(put->occurrence, 1);
    EXPECT_EQ(std::string(put->text), long_text.substr(0, 255));

    EXPECT_EQ(pi_terminal_io_hook(TIO_READ_INPUT_KEY, 0, nullptr), PI_EV_TEXT);
    const PiPendingEvent* text = pi_pending_event(PI_EV_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->event_text), long_text.substr(0, 255));
    // Every character word was consumed with its packet.
    EXPECT_EQ(pi_terminal_io_hook(TIO_READ_INPUT_KEY, 0, nullptr), 'k');
}

// ---- Carrying events out -------------------------------------------------------------------

TEST_F(PiEventsTest, ScrollPacketsForOneFieldScrollOnceToTheLast) {
    ScreenBuilder b("list", 20, 40);
    b.field("rows", 2, 2, 10).array(3).scrolling(20).field("other", 10, 2, 5);
    ScreenRecord* s = push(b);
    for (int first : {4, 7, 10}) ASSERT_EQ(pi_event_post_scroll(s, 1, first, -1), 0);
    EXPECT_EQ(read_and_change(), 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    ASSERT_NE(scrl_field_array(1), nullptr);
    EXPECT_EQ(scrl_field_array(1)->first_shown, 10);
}

// A window under the current one in its sibling group only has its widgets'
// ring scrolled: the field keeps its scroll position until it is current.
TEST_F(PiEventsTest, AScrollInASiblingWindowOnlyScrollsItsWidgets) {
    ScreenBuilder lb("lower", 20, 40);
    lb.field("rows", 2, 2, 10).array(3).scrolling(20);
    ScreenRecord* lower = push(lb);
    push(ScreenBuilder("upper", 5, 20).flags(SCR_SIBLING).field("b", 1, 1, 5));
    // The lower window's form, with the widgets of its array.
    PiForm form{};
    form.header.ext.number = PI_FORM_EXT_CODE;
    form.screen = lower;
    form.cell_width = 8;
    form.cell_height = 16;
    form.state = PI_FORM_WINDOW;
    xi_ext_attach_screen(lower, &form.header.ext);
    FieldRecord* rows = xi_elem_field(xi_screen_field_elem(lower, 1, 0));
    ASSERT_EQ(pi_array_create(&form, 1, 1), 0);
    fake_.clear_log();
    ASSERT_EQ(pi_event_post_scroll(lower, 1, 7, -1), 0);
    EXPECT_EQ(read_and_change(), 0);
    pi_array_destroy(rows, 1);
    pi_list_clear(&form.pending_arrays);
    pi_form_updates_free(&form);
    pi_update_requests_drop(&form);
    xi_ext_detach_screen(lower, &form.header.ext);
    EXPECT_EQ(scrl_element_array(xi_screen_field_elem(lower, 1, 0))->first_shown, 1);
    const std::vector<ost_test::FakePiCall> scrolled = fake_.calls_of(PI_OP_WIDGET_SCROLL_TO);
    ASSERT_EQ(scrolled.size(), 1u);
    EXPECT_EQ(scrolled[0].arg, 6);
}

// A key that edits or moves within a field drops a selection kept for the
// caret; an Alt (with Shift) modifier is looked through, other keys keep it.
TEST_F(PiEventsTest, EditingKeysDropAKeptSelection) {
    push(ScreenBuilder("w", 10, 40).field("a", 1, 1, 5));
    struct Case {
        const char* what;
        int key;
        bool drops;
    };
    const Case cases[] = {
        {"a character", 'a', true},
        {"backspace", BKSP, true},
        {"delete", DELE, true},
        {"begin of line", BOLN, true},
        {"Alt-a", ALTA, true},
        {"Alt-Shift-left arrow", LARR | XK_ALT_1 | XK_SHFT_1, true},
        {"Ctrl-G", 7, false},
        {"transmit", XMIT, false},
        {"help", HELP, false},
        {"PF1", PF1, false},
        {"Alt-PF1", PF1 | XK_ALT_2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pi_caret_set_keep_selection(1);
        EXPECT_EQ(pi_control_dispatch(PI_CTL_KEY_CHANGE, c.key, nullptr), c.key);
        EXPECT_EQ(pi_caret_keep_selection(), c.drops ? 0 : 1);
    }
    pi_caret_set_keep_selection(0);
}

TEST_F(PiEventsTest, SelectsASiblingWindowAndAnswersMinusOneInEditMode) {
    ScreenRecord* lower = push(ScreenBuilder("lower", 10, 40).field("a", 1, 1, 5));
    ScreenRecord* upper = push(ScreenBuilder("upper", 5, 20).flags(SCR_SIBLING).field("b", 1, 1, 5));
    ASSERT_EQ(scr_current(), upper);
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        if (edit) lower->flags |= SCR_EDIT_MODE;
        ASSERT_EQ(pi_event_post_wselect(lower), 0);
        EXPECT_EQ(read_and_change(), edit ? -1 : 0);
        EXPECT_EQ(scr_current(), lower);
        // The layer's own selection posted no selection of its own.
        EXPECT_EQ(pi_inputq_count(), 0);
        sm_wdeselect();
        ASSERT_EQ(scr_current(), upper);
    }
}

// A sort asked for in a window of the current sibling group selects that
// window first; a window outside the group is left alone.
TEST_F(PiEventsTest, ASortSelectsItsSiblingWindowAndIgnoresOthers) {
    ScreenRecord* lower = push(ScreenBuilder("lower", 10, 40).field("a", 1, 1, 5));
    ScreenRecord* upper = push(ScreenBuilder("upper", 5, 20).flags(SCR_SIBLING).field("b", 1, 1, 5));
    ScreenRecord* apart = push(ScreenBuilder("apart", 5, 20).field("c", 1, 1, 5));
    ASSERT_EQ(scr_current(), apart);
    auto post_sort = [](ScreenRecord* s) {
        const int id = static_cast<int>(s->window_id);
        return pi_push_words({PI_EV_SORT, (id >> 16) & 0xFFFF, id & 0xFFFF, 1});
    };
    ASSERT_EQ(post_sort(lower), 0);
    EXPECT_EQ(read_and_change(), 0);
    EXPECT_EQ(scr_current(), apart);

    stack_.pop();
    ASSERT_EQ(scr_current(), upper);
    ASSERT_EQ(post_sort(lower), 0);
    EXPECT_EQ(read_and_change(), 0);
    EXPECT_EQ(scr_current(), lower);
    sm_wdeselect();
}

TEST_F(PiEventsTest, GoesToAFieldOccurrenceUnlessTheExitIsRefused) {
    ScreenBuilder b("form", 20, 40);
    b.field("a", 1, 1, 5).field("b", 3, 1, 8).array(3);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_home(), 1);
    ASSERT_EQ(pi_event_post_gofield(s, 2, 2, 3), 0);
    EXPECT_EQ(read_and_change(), 0);
    EXPECT_EQ(current_field(), 3);
    EXPECT_EQ(fld_cursor_column(s->current_element->field), 3);

    // From a field whose validation refuses the exit, nothing moves.
    ScreenBuilder refusing("refusing", 20, 40);
    refusing.field("a", 1, 1, 5).attr(ATTR_VALIDATION_FUNC, "refuse_exit").field("b", 3, 1, 8);
    ScreenRecord* r = push(refusing);
    ASSERT_EQ(sm_home(), 1);
    inp_field_entry(0);
    ASSERT_EQ(pi_event_post_gofield(r, 2, 1, 0), 0);
    EXPECT_EQ(read_and_change(), 0);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"exit refused"}));
    g_log.clear();

    // 4135 answers NL (266) when the move was made, 0 when it was not.
    ASSERT_EQ(pi_event_post_gofield_key(r, 2, 1), 0);
    EXPECT_EQ(read_and_change(), 0);
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"exit refused"}));
    stack_.pop();
    ASSERT_EQ(scr_current(), s);
    ASSERT_EQ(pi_event_post_gofield_key(s, 1, 1), 0);
    EXPECT_EQ(read_and_change(), NL);
    EXPECT_EQ(current_field(), 1);
}

TEST_F(PiEventsTest, PutsTextIntoAnOccurrence) {
    ScreenBuilder b("form", 20, 40);
    b.field("a", 1, 1, 5).field("b", 3, 1, 8).array(3);
    ScreenRecord* s = push(b);
    ASSERT_EQ(pi_event_post_putfield(s, 2, 3, "pasted"), 0);
    EXPECT_EQ(read_and_change(), 0);
    EXPECT_EQ(value(4), "pasted");
    EXPECT_EQ(value(2), "");
}

TEST_F(PiEventsTest, TextEventsGoToTheControlStringHook) {
    const ScrAnyHook previous = scr_record_hook_set(reinterpret_cast<ScrAnyHook>(text_hook), 1);
    ASSERT_EQ(pi_event_post_text("^run_it"), 0);
    EXPECT_EQ(read_and_change(), XCTL);
    ASSERT_EQ(pi_event_post_text(""), 0);
    EXPECT_EQ(read_and_change(), 0);
    scr_record_hook_set(previous, 1);
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"6 ^run_it"}));
}

TEST_F(PiEventsTest, ActivationRunsEntryAndExitProcessing) {
    ScreenBuilder b("form", 20, 40);
    b.attr(kScreenEntryAttr, "screen_function").attr(kScreenExitAttr, "screen_function").field("a", 1, 1, 5);
    push(b);
    ASSERT_EQ(pi_event_post_activate(1), 0);
    EXPECT_EQ(read_and_change(), 0);
    ASSERT_EQ(pi_event_post_activate(0), 0);
    EXPECT_EQ(read_and_change(), 0);
    ASSERT_EQ(g_log.events().size(), 2u);
    EXPECT_EQ(g_log.events()[0], std::string("screen 4480"));
    EXPECT_EQ(g_log.events()[1], std::string("screen 4368"));
}

// ---- Typed blocks through the input loop ---------------------------------------------------

TEST_F(PiEventsTest, ABlockFillsOneOccurrencePerLineAndDropsWhatDoesNotFit) {
    ScreenBuilder b("form", 20, 40);
    b.field("f", 2, 10, 5).array(3);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    input_.keys({PI_EV_BLOCK_BEGIN, 'x', PI_EV_NEXT_OCCURRENCE, 'y', PI_EV_NEXT_OCCURRENCE, 'z',
                 PI_EV_NEXT_OCCURRENCE, 'w', PI_EV_BLOCK_END, EXIT});
    EXPECT_EQ(sm_input(IN_AUTO), EXIT);
    EXPECT_EQ(value(1), "x");
    EXPECT_EQ(value(2), "y");
    EXPECT_EQ(value(3), "z");
    EXPECT_FALSE(pi_typed_block_active());
}

// In a word-wrapped text the block's typing moves on to the text's next
// element without leaving the block's position.
TEST_F(PiEventsTest, ABlockTypedIntoAWrappedTextRunsOverItsLines) {
    ScreenBuilder b("form", 20, 40);
    b.field("memo", 2, 10, 6).array(3).wordwrap();
    push(b);
    ASSERT_EQ(sm_home(), 1);
    input_.keys({PI_EV_BLOCK_BEGIN, 'x', WNL, 'y', WNL, 'z', PI_EV_BLOCK_END, EXIT});
    EXPECT_EQ(sm_input(IN_AUTO), EXIT);
    EXPECT_EQ(value(1), "x");
    EXPECT_EQ(value(2), "y");
    EXPECT_EQ(value(3), "z");
    EXPECT_FALSE(pi_typed_block_active());
}

TEST_F(PiEventsTest, ALineThatFillsTheFieldLosesItsRest) {
    ScreenBuilder b("form", 20, 40);
    b.field("f", 2, 10, 3).array(3);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    input_.keys({PI_EV_BLOCK_BEGIN, 'a', 'b', 'c', 'd', 'e', PI_EV_NEXT_OCCURRENCE, 'f', 'g', PI_EV_BLOCK_END, EXIT});
    EXPECT_EQ(sm_input(IN_AUTO), EXIT);
    EXPECT_EQ(value(1), "abc");
    EXPECT_EQ(value(2), "fg");
    EXPECT_EQ(value(3), "");
}

TEST_F(PiEventsTest, ModeMarkersSwitchInsertModeForTheBlock) {
    struct Case {
        const char* what;
        int before;  // 1 insert, 0 overtype
        int marker;
        int during;
    };
    const Case cases[] = {
        {"insert from overtype", 0, PI_EV_INSERT_MODE, 1},
        {"overtype from insert", 1, PI_EV_OVERTYPE_MODE, 0},
        {"insert kept", 1, PI_EV_INSERT_MODE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_iset(I_INSMODE, c.before);
        pi_inputq_push(c.marker);
        EXPECT_EQ(pi_terminal_io_hook(TIO_WAIT, 0, &g_one_look), 0);
        EXPECT_TRUE(pi_typed_block_active());
        EXPECT_EQ(sm_inquire(I_INSMODE) != 0 ? 1 : 0, c.during);
        pi_inputq_push(PI_EV_BLOCK_END);
        EXPECT_EQ(pi_terminal_io_hook(TIO_WAIT, 0, &g_one_look), 0);
        EXPECT_FALSE(pi_typed_block_active());
        EXPECT_EQ(sm_inquire(I_INSMODE) != 0 ? 1 : 0, c.before);
    }
    sm_iset(I_INSMODE, 0);
}

// A key that takes the cursor up out of the block's field ends the block's
// hold: the rest of the block is dropped up to its end.
TEST_F(PiEventsTest, ABlockWhoseFieldWasLeftDropsItsRest) {
    ScreenBuilder b("form", 20, 40);
    b.field("g", 2, 10, 5).field("f", 4, 10, 5);
    push(b);
    ASSERT_EQ(sm_gofield(2), 0);
    input_.keys({PI_EV_BLOCK_BEGIN, 'a', UARR, 'b', 'c', PI_EV_NEXT_OCCURRENCE, 'd', PI_EV_BLOCK_END, 'e', EXIT});
    EXPECT_EQ(sm_input(IN_AUTO), EXIT);
    EXPECT_EQ(value(2), "a");
    EXPECT_EQ(value(1), "e");
    EXPECT_FALSE(pi_typed_block_active());
}

// The input loop refuses a typed key (the field is full): the rest of the
// line is skipped to the next occurrence marker, where typing goes on.
TEST_F(PiEventsTest, SkippingInABlockMovesOnToTheNextLine) {
    ScreenBuilder b("form", 20, 40);
    b.field("f", 2, 10, 5).array(3);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    const int codes[] = {PI_EV_BLOCK_BEGIN, 'a', 'b', 'c', PI_EV_NEXT_OCCURRENCE, 'd', PI_EV_BLOCK_END};
    ASSERT_EQ(pi_inputq_push_codes(codes, 7), 0);
    EXPECT_EQ(read_and_change(), 'a');
    EXPECT_EQ(pi_control_dispatch(PI_CTL_TYPED_BLOCK_SKIP, 0, nullptr), 1);
    EXPECT_EQ(read_and_change(), 'd');
    EXPECT_EQ(pi_globals().input_state->occurrence, 2);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_TYPED_BLOCK_SKIP, 0, nullptr), 1);
    EXPECT_FALSE(pi_typed_block_active());
    // Outside a block it answers 0.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_TYPED_BLOCK_SKIP, 0, nullptr), 0);
}

// Events that move the cursor or change a field, and editing keys, ask the
// next sync pass to place the caret again; other keys and events do not.
TEST_F(PiEventsTest, CaretResyncIsAskedByEventsAndEditingKeysOnly) {
    ScreenRecord* s = push(ScreenBuilder("w", 10, 40).field("a", 1, 1, 5).field("b", 3, 1, 5));
    struct Case {
        const char* what;
        std::function<void()> post;  // null: the key alone
        int key;
        bool resync;
    };
    const Case cases[] = {
        {"go to a field", [s] { pi_event_post_gofield(s, 2, 1, 0); }, 0, true},
        {"put text", [s] { pi_event_post_putfield(s, 1, 1, "hi"); }, 0, true},
        {"go to a field and then key", [s] { pi_event_post_gofield_key(s, 1, 1); }, 0, true},
        {"text event", [] { pi_event_post_text("x"); }, 0, true},
        {"ignored event", [] { pi_inputq_push(PI_EV_IGNORED); }, 0, false},
        {"ctrl-A", nullptr, 1, true},
        {"ctrl-G", nullptr, 7, false},
        {"a character", nullptr, 'a', true},
        {"BKSP", nullptr, BKSP, true},
        {"HOME", nullptr, HOME, true},
        {"NCARD", nullptr, NCARD, false},
        {"DELE", nullptr, DELE, true},
        {"INS", nullptr, INS, false},
        {"FERA", nullptr, FERA, true},
        {"CLR", nullptr, CLR, true},
        {"SPGU", nullptr, SPGU, false},
        {"LARR", nullptr, LARR, true},
        {"RWRD", nullptr, RWRD, true},
        {"REFR", nullptr, REFR, false},
        {"EMOH", nullptr, EMOH, true},
        {"key 290", nullptr, 290, true},
        {"key 291", nullptr, 291, false},
        {"WTAB", nullptr, WTAB, true},
        {"WNL", nullptr, WNL, true},
        {"ITSEL", nullptr, ITSEL, false},
        {"BOLN", nullptr, BOLN, true},
        {"EOLN", nullptr, EOLN, true},
        {"key 304", nullptr, 304, false},
    };
    PiFieldScrollRequest& scroll = pi_globals().update_registry->field_scroll;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(1), 0);
        scroll.flags = 0;
        if (c.post) {
            c.post();
            read_and_change();
        } else {
            pi_control_dispatch(PI_CTL_KEY_CHANGE, c.key, nullptr);
        }
        EXPECT_EQ((scroll.flags & PI_SCROLL_CARET) != 0, c.resync);
    }
    scroll.flags = 0;
}

}  // namespace
