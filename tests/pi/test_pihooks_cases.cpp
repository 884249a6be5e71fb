// The control hook, the terminal-I/O hook, the input queue, the mouse
// driver's operations, the message dialog and the alias tables, each driven
// through the entry a caller takes (the two hooks, the mouse driver, the
// queue writers) against the recording fake driver and its scripted input.
// Every table gives what a caller does and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pi/picaret.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/piindex.h"
#include "pi/pimouse.h"
#include "pi/pimsg.h"
#include "pi/piqueue.h"
#include "sm_field.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

// Empties the queue and gives its codes in the order in which a reader would get them.
std::vector<int> drain() {
    std::vector<int> codes;
    while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
    return codes;
}

// The input queue, the event decoder, the busy cursor and the next-form flags live outside the
// fixture, so a test would pass them on to the next one. SetUp clears the first two and TearDown
// puts all of them back.
class HookCasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        pi_inputq_clear();
        pi_event_decode(0);
    }
    void TearDown() override {
        // A test may end with its dialog still open, as the one that runs a program does, and the
        // next pi_msgdlg_open would then meet it.
        if (pi_msgdlg_pending() != 0) pi_msgdlg_close();
        pi_inputq_clear();
        pi_event_decode(0);
        pi_busy_cursor_set(0);
        pi_globals().next_form_plain = 0;
        pi_globals().next_form_centred = 0;
    }

    // The fake driver must be declared before the scripted input, which is built on it: members
    // are made in this order and destroyed in reverse.
    FakePiDriver fake_;
    FakePiInput input_{fake_};
};

// ---- Control hook: operations answered by the layer itself ------------------------------

struct ControlCase {
    const char* what;
    int op;
    int arg;
    // Chooses between a short text and a null pointer as the data argument, since some operations
    // decide by it, as 784 does.
    bool with_data;
    int want;                 // the answer
    std::vector<int> want_ops;  // the driver operations sent, in order
};

TEST_F(HookCasesTest, ControlOperationsAnswerAsTheirRowSays) {
    const ControlCase cases[] = {
        {"a key outside any block passes", 256, 'a', false, 'a', {}},
        {"the ignored event code gives no key", 256, 4143, false, 0, {}},
        {"skipping outside a typed block ends nothing", 257, 0, false, 0, {}},
        {"capture check with nothing captured", 259, 3, false, 0, {}},
        {"installation notice has no effect", 1284, 0, true, 0, {}},
        {"combo item of no element", 1803, 2, false, -2, {}},
        {"next form centred", 787, 0, false, 0, {}},
        {"next form plain", 784, 0, false, 0, {}},
        {"goto code", 4614, 4131, false, 1, {}},
        {"another code", 4614, 4130, false, 0, {}},
        {"notices of form sizing", 3090, 1, true, 0, {}},
        {"notice of a moved grid column", 3094, 0, true, 0, {}},
        {"notice of a resized grid column", 3095, 4, true, 0, {}},
        {"screen saving notice", 3082, 0, true, 0, {}},
        {"unknown code", 9000, 0, true, 0, {}},
        {"status flush with nothing pending repaints", 1025, 0, false, 0, {2305}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each row, so want_ops covers the operations of that row only.
        fake_.clear_log();
        char text[] = "mm";
        EXPECT_EQ(pi_control_dispatch(c.op, c.arg, c.with_data ? text : nullptr), c.want);
        // Only the operations listed here are compared. Anything else a row sends to the driver
        // goes unnoticed.
        EXPECT_EQ(fake_.ops({2304, 2305, 1050, 1051, 3073, 3075, 3076}), c.want_ops);
    }
    // The rows for 787 and 784 answer 0 like many others; what they really do is set these flags,
    // which is why they are checked after the loop.
    EXPECT_EQ(pi_globals().next_form_centred, 1);
    EXPECT_EQ(pi_globals().next_form_plain, 1);
    char object[8] = {};
    // The same operation with an object instead of null takes the flag back to 0.
    pi_control_dispatch(784, 0, object);
    EXPECT_EQ(pi_globals().next_form_plain, 0);
}

// 4352 answers the mode before the call; 3853 reads the margin with -1.
TEST_F(HookCasesTest, BusyCursorAndRowMarginAnswerTheEarlierValue) {
    // Brings the cursor to a known mode first. The answer is ignored because it depends on what
    // ran before.
    pi_control_dispatch(4352, 0, nullptr);
    EXPECT_EQ(pi_control_dispatch(4352, 1, nullptr), 0);
    EXPECT_EQ(pi_control_dispatch(4352, 0, nullptr), 1);
    const int margin = pi_control_dispatch(3853, -1, nullptr);
    // A new margin is answered with the new value, while 4352 above answers the old mode. Only the
    // -1 call reads the margin without changing it.
    EXPECT_EQ(pi_control_dispatch(3853, margin + 3, nullptr), margin + 3);
    EXPECT_EQ(pi_control_dispatch(3853, -1, nullptr), margin + 3);
    // TearDown does not touch the margin, so the test restores it itself.
    pi_control_dispatch(3853, margin, nullptr);
}

// ---- Terminal-I/O hook ----------------------------------------------------------------------

struct TerminalReadCase {
    const char* what;
    std::vector<int> queued;
    int op;
    int want;                  // the code read
    bool block_after;          // a typed block is active afterwards
};

TEST_F(HookCasesTest, TerminalReadsTranslateTheNextOccurrenceOnlyInABlock) {
    // 4128 opens a typed block and 4129 closes it. 4133 becomes key 266 only when it is read with
    // op 4 inside a block: op 8 hands it over raw, and outside a block op 4 does so too. The
    // markers are swallowed on the way to the next code and never come back as keys here.
    const TerminalReadCase cases[] = {
        {"4133 in a block, read as a key", {4128, 4133}, 4, 266, true},
        {"4133 in a block, read raw", {4128, 4133}, 8, 4133, true},
        {"4133 outside a block", {4133}, 4, 4133, false},
        {"a character", {'x'}, 4, 'x', false},
        {"a block's end before a key ends it", {4128, 4129, 'y'}, 4, 'y', false},
    };
    for (const TerminalReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two rows end inside a block and the third needs to start outside one, so the
        // rows rely on this clear for more than an empty queue.
        pi_inputq_clear();
        pi_inputq_push_codes(c.queued.data(), static_cast<int>(c.queued.size()));
        EXPECT_EQ(pi_terminal_io_hook(c.op, 0, nullptr), c.want);
        EXPECT_EQ(pi_typed_block_active(), c.block_after);
    }
}

TEST_F(HookCasesTest, DiscardingTypedAheadInputEndsABlock) {
    const int codes[] = {4128, 'a', 'b'};
    pi_inputq_push_codes(codes, 3);
    // Op 5 only asks whether input is waiting, but it already takes the 4128 off the queue. The
    // block is therefore active before any key has been read.
    EXPECT_EQ(pi_terminal_io_hook(5, 0, nullptr), 1);
    ASSERT_TRUE(pi_typed_block_active());
    // Discarding must end the block too: its 4129 has not come yet, and the keys after it would
    // otherwise still count as typed.
    EXPECT_EQ(pi_terminal_io_hook(9, 0, nullptr), 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    EXPECT_FALSE(pi_typed_block_active());
}

// One look (timeout 0): a queued key behind a marker is waiting; markers
// alone are not.
TEST_F(HookCasesTest, OneLookSeesKeysBehindMarkersOnly) {
    struct Case {
        const char* what;
        std::vector<int> queued;
        int want;
        // What stays in the queue: the look removes the markers and notices it passes but leaves
        // the key, so {4128, 'k'} goes from 2 codes to 1.
        int left;
    };
    const Case cases[] = {
        {"key behind a block begin", {4128, 'k'}, 1, 1},
        {"markers only", {4128, 4129}, 0, 0},
        {"menu notices only", {4141, 4142}, 0, 0},
        {"nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pi_inputq_clear();
        // An empty row is not pushed, since data() of an empty vector may be null.
        if (!c.queued.empty()) pi_inputq_push_codes(c.queued.data(), static_cast<int>(c.queued.size()));
        EXPECT_EQ(pi_wait_input(0), c.want);
        EXPECT_EQ(pi_inputq_count(), c.left);
    }
}

// The wait loop: one turn is a sync pass, a pump, the release of a busy
// cursor of mode 2 and a second pump; it blocks in the window system (op
// 256 with 1) only when neither pump processed a message.
TEST_F(HookCasesTest, AWaitReleasesABusyCursorBetweenItsTwoPumps) {
    pi_busy_cursor_set(2);
    // Starts at -1, so that a second pump that never ran cannot pass for a released cursor, whose
    // mode is 0.
    int busy_at_second_pump = -1;
    int pumps = 0;
    fake_.handle(PI_OP_PUMP, [&](int arg, void*) {
        // Only pumps with argument 0 count, which leaves out the blocking call with 1. The mode is
        // read during the second pump because after the wait nobody could tell when the cursor was
        // released.
        if (arg == 0 && ++pumps == 2) busy_at_second_pump = pi_busy_cursor_set(-1);
        // Answering that no message was processed, together with a timeout of 0, ends the wait
        // after a single turn of two pumps.
        return 0;
    });
    EXPECT_EQ(pi_wait_input(0), 0);
    EXPECT_EQ(fake_.ops({PI_OP_PUMP}), (std::vector<int>{PI_OP_PUMP, PI_OP_PUMP}));
    EXPECT_EQ(busy_at_second_pump, 0);
}

TEST_F(HookCasesTest, AWaitWithATimeoutStopsItsTimerWithTheHandle) {
    input_.text_at(input_.now() + 200, "z");
    EXPECT_EQ(pi_wait_input(5), 1);
    const auto timer = fake_.calls_of(PI_OP_TIMER);
    ASSERT_EQ(timer.size(), 2u);
    // The first timer call carries the timeout and starts the timer, and the second stops it with
    // 0. Both must have the same data pointer, for that is the handle by which the driver knows
    // which timer to stop.
    EXPECT_EQ(timer[0].arg, 5);
    EXPECT_EQ(timer[1].arg, 0);
    EXPECT_EQ(timer[1].data, timer[0].data);
    EXPECT_EQ(pi_inputq_pop(), 'z');

    // A refused timer makes the wait a single look.
    fake_.clear_log();
    input_.refuse_timer = true;
    EXPECT_EQ(pi_wait_input(5), 0);
    EXPECT_EQ(fake_.ops({PI_OP_PUMP}), (std::vector<int>{PI_OP_PUMP, PI_OP_PUMP}));
    // Without a timer there is nothing to ask about: the wait does its two pumps and returns 0
    // rather than waiting with no end.
    EXPECT_TRUE(fake_.calls_of(PI_OP_TIMER_RUNNING).empty());
}

// Running an outside program brings pending work out first: a dialog left
// pending is shown before the program runs.
TEST_F(HookCasesTest, RunningAProgramSyncsFirst) {
    MsgDisplayRequest r{};
    r.kind = PI_MSG_SIMPLE;
    r.options_char = 'i';
    r.text = "Working";
    // Opening only notes the dialog as pending. It reaches the driver with the next sync, which
    // here is the one that op 10 makes.
    ASSERT_EQ(pi_msgdlg_open(&r), 0);
    // An unusual answer, so that the 7 below can only be the driver's own result handed through
    // the hook.
    fake_.answer(PI_OP_RUN_PROGRAM, 7);
    char command[] = "ls";
    EXPECT_EQ(pi_terminal_io_hook(10, 1, command), 7);
    EXPECT_EQ(fake_.ops({PI_OP_MESSAGE_SHOW, PI_OP_RUN_PROGRAM}),
              (std::vector<int>{PI_OP_MESSAGE_SHOW, PI_OP_RUN_PROGRAM}));
    const auto run = fake_.calls_of(PI_OP_RUN_PROGRAM);
    EXPECT_EQ(run.at(0).arg, 1);
    // The command arrives as the same pointer, not as a copy, and the argument 1 is passed on
    // unchanged.
    EXPECT_EQ(run.at(0).data, command);
}

// Control op 513: sync pass, op 3096, then pumps until one processes nothing,
// with a sync pass after each pump that did.
TEST_F(HookCasesTest, DisplayFlushSyncsAfterEachBusyPump) {
    int turns = 0;
    // The first two pumps report a processed message and the third reports none, so the flush
    // pumps exactly three times. A pump that always answered 1 would keep it going for ever.
    fake_.handle(PI_OP_PUMP, [&](int, void*) { return ++turns < 3 ? 1 : 0; });
    EXPECT_EQ(pi_control_dispatch(513, 0, nullptr), 0);
    EXPECT_EQ(fake_.ops({PI_OP_FLUSH_NOTICE, PI_OP_PUMP}),
              (std::vector<int>{PI_OP_FLUSH_NOTICE, PI_OP_PUMP, PI_OP_PUMP, PI_OP_PUMP}));
    EXPECT_EQ(turns, 3);
}

TEST_F(HookCasesTest, TakingBackMoreThanIsQueuedEmptiesAndFails) {
    const int codes[] = {'a', 'b'};
    pi_inputq_push_codes(codes, 2);
    // Asking for 3 codes when 2 are queued fails, yet the 2 are gone afterwards. A caller cannot
    // treat -1 as nothing having happened.
    EXPECT_EQ(pi_inputq_take_back(3), -1);
    EXPECT_EQ(pi_inputq_count(), 0);
    EXPECT_EQ(pi_inputq_push_text("xy", 2), 0);
    // Looks at the newest code without removing it, since the drain below still finds both.
    EXPECT_EQ(pi_inputq_last(), 'y');
    EXPECT_EQ(drain(), (std::vector<int>{'x', 'y'}));
}

// ---- Event packets without a screen --------------------------------------------------------

TEST_F(HookCasesTest, EventsWithoutAScreenAnswerAsTheirRowSays) {
    struct Case {
        const char* what;
        std::function<int()> post;
        int want_post;
        int want_key;  // what control op 256 answers for the code read; -99 not read
    };
    // A refused event must queue nothing, so those rows have no key to read. An accepted one
    // queues a code even when it gives no key in the end, as the empty text does.
    const Case cases[] = {
        {"an empty text event gives no key", [] { return pi_event_post_text(""); }, 0, 0},
        {"activation flag is read", [] { return pi_event_post_activate(1); }, 0, 0},
        {"a field display of none", [] { return pi_event_post_gofield_at(0, 2, nullptr); }, -2, -99},
        {"a screen of none", [] { return pi_event_post_gofield_at(0, 1, nullptr, 3); }, -2, -99},
        {"an option of no display", [] { return pi_event_post_option(nullptr); }, -2, -99},
        {"a selection of no screen", [] { return pi_event_post_select(nullptr, 1); }, -1, -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pi_inputq_clear();
        EXPECT_EQ(c.post(), c.want_post);
        if (c.want_key == -99) {
            EXPECT_EQ(pi_inputq_count(), 0);
            continue;
        }
        // An event is taken in two steps, as a caller does it: op 8 reads the raw code from the
        // queue, and control op 256 then turns that code into a key, where 0 means no key.
        const int code = pi_terminal_io_hook(8, 0, nullptr);
        EXPECT_EQ(pi_control_dispatch(256, code, nullptr), c.want_key);
    }
}

// While the layer selects a window itself, 4132 is not queued.
TEST_F(HookCasesTest, AWindowSelectionOfTheLayersOwnPostsNothing) {
    PiInputState& state = *pi_globals().input_state;
    state.flags |= PI_INPUT_OWN_SELECT;
    EXPECT_EQ(pi_event_post_wselect(nullptr), 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    // The flag is in the global input state and TearDown does not reset it. Left set, it would
    // keep later tests from getting their window selections.
    state.flags &= ~PI_INPUT_OWN_SELECT;
}

// ---- Mouse driver operations ------------------------------------------------------------------

TEST_F(HookCasesTest, MouseDriverStopAnswersTheDriverAndDeactivates) {
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    fake_.answer(PI_OP_MOUSE_OFF, 9);
    // Op 1 passes on whatever the driver answers to the mouse being switched off, here 9, and
    // clears the active flag whatever that answer is.
    EXPECT_EQ(pi_mouse_driver(1, nullptr), 9);
    EXPECT_EQ(fake_.ops({PI_OP_MOUSE_OFF}), (std::vector<int>{PI_OP_MOUSE_OFF}));
    EXPECT_EQ(pi_globals().mouse_state->flags & PI_MOUSE_ACTIVE, 0);
    struct Case {
        int op;
        int want;
    };
    // The order of the rows matters: op 3 sets the active flag again after the stop above, and the
    // check behind the loop relies on no later row clearing it. Ops 10 and 11 are the ones that
    // answer -1.
    const Case cases[] = {{2, 0}, {3, 0}, {4, 13}, {10, -1}, {11, -1}, {5, 0}, {13, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(pi_mouse_driver(c.op, nullptr), c.want);
    }
    EXPECT_NE(pi_globals().mouse_state->flags & PI_MOUSE_ACTIVE, 0);  // resumed by op 3
    pi_mouse_driver(2, nullptr);
}

// ---- Message dialog -----------------------------------------------------------------------------

TEST_F(HookCasesTest, MessageTypesFollowTheirOptions) {
    struct Case {
        int kind;
        int options_char;
        int icon;
        int want;
    };
    // A simple message takes its type from a letter and a full one from its icon value: 'e' and
    // 0x10 both give 2, 'q' and 0x20 both give 5. A letter or icon that is not known, or 0, falls
    // back to type 1.
    const Case cases[] = {
        {PI_MSG_SIMPLE, 'e', 0, 2},    {PI_MSG_SIMPLE, 'i', 0, 3},    {PI_MSG_SIMPLE, 'q', 0, 5},
        {PI_MSG_SIMPLE, 't', 0, 6},    {PI_MSG_SIMPLE, 'w', 0, 4},    {PI_MSG_SIMPLE, ')', 0, 9},
        {PI_MSG_SIMPLE, 'x', 0, 1},    {PI_MSG_SIMPLE, 0, 0, 1},      {PI_MSG_FULL, 0, 0x10, 2},
        {PI_MSG_FULL, 0, 0x20, 5},     {PI_MSG_FULL, 0, 0x30, 4},     {PI_MSG_FULL, 0, 0x40, 3},
        {PI_MSG_FULL, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.options_char) + " " + std::to_string(c.icon));
        MsgDisplayRequest r{};
        r.kind = c.kind;
        r.options_char = c.options_char;
        // The row's value goes into both options and icon, so these rows do not tell which of the
        // two decides the type.
        r.options = c.icon;
        r.icon = c.icon;
        r.text = "t";
        ASSERT_EQ(pi_control_dispatch(1536, 0, &r), 0);
        EXPECT_EQ(pi_globals().update_registry->dialog.type, c.want);
        const PiMessageDialog& d = pi_globals().update_registry->dialog;
        // A request without a title gives the dialog an empty string, not a null pointer.
        EXPECT_STREQ(d.title, "");
        // The dialog is closed for each row, so that the next one opens afresh.
        pi_control_dispatch(1537, 0, nullptr);
    }
}

// ---- Alias tables -------------------------------------------------------------------------------

TEST_F(HookCasesTest, FreeingAnAliasTableHandsEveryEntryBack) {
    for (int i = 0; i < 3; ++i) fake_.aliases[PI_ALIAS_DDE].push_back({"n" + std::to_string(i), "v"});
    AliasTable* table = pi_alias_table_load(PI_ALIAS_DDE);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 3);
    EXPECT_EQ(fake_.ops({PI_OP_ALIAS_OPEN, PI_OP_ALIAS_CLOSE}),
              (std::vector<int>{PI_OP_ALIAS_OPEN, PI_OP_ALIAS_CLOSE}));
    // Three entries take four calls: the last one finds no more and ends the loading.
    EXPECT_EQ(fake_.calls_of(PI_OP_ALIAS_NEXT).size(), 4u);
    fake_.clear_log();
    pi_alias_table_free(table);
    // With no filter ops() lists the whole log, so freeing the table sends one release for each
    // entry and nothing else. The alias list itself was already closed when loading ended.
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_ALIAS_FREE, PI_OP_ALIAS_FREE, PI_OP_ALIAS_FREE}));
    // A name that finds no alias comes back as it is, so a caller can use the answer without a
    // check unless the name itself was null.
    EXPECT_STREQ(pi_alias_lookup("n1", nullptr), "n1");
    EXPECT_EQ(pi_alias_lookup(nullptr, nullptr), nullptr);
}

TEST_F(HookCasesTest, AnIndexTableRefusesANullIndexAndIgnoresFreeReleases) {
    PiIndexTable* table = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, 16);
    ASSERT_NE(table, nullptr);
    // The caller needs the index to release the node later, so a call without a place for it is
    // refused. It uses up no node either, as the next one still gets index 0.
    EXPECT_EQ(pi_index_alloc(table, nullptr, nullptr), nullptr);
    int index = -1;
    ASSERT_NE(pi_index_alloc(table, nullptr, &index), nullptr);
    EXPECT_EQ(index, 0);
    // These three releases must leave the table as it was. If one of them disturbed the free
    // nodes, the last allocation below might not get index 1.
    pi_index_release(table, 7);   // free node: nothing
    pi_index_release(table, 99);  // outside: nothing
    pi_index_release(table, -1);
    // A walk starts from -1 and each call moves on to the next node in use. Only node 0 is, so the
    // second call finds nothing and leaves next at 25, which is then no index of a node.
    int next = -1;
    EXPECT_NE(pi_index_next(table, &next), nullptr);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(pi_index_next(table, &next), nullptr);
    EXPECT_EQ(next, 25);
    int again = -1;
    ASSERT_NE(pi_index_alloc(table, nullptr, &again), nullptr);
    EXPECT_EQ(again, 1);
    pi_index_table_free(table);
}

}  // namespace

namespace {

// The dialog's texts are shown as the display shows field data: through
// display translation table 1 when it is set.
TEST_F(HookCasesTest, DialogTextsAreTranslatedThroughTableOne) {
    unsigned char table[256];
    // Every byte maps to itself first, so the two entries changed below are the only ones that can
    // alter a text.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
    table[static_cast<unsigned char>('a')] = 'A';
    table[static_cast<unsigned char>('b')] = 'B';
    unsigned char* previous = sm_xlate_table(1, table);
    MsgDisplayRequest r{};
    r.kind = PI_MSG_FULL;
    r.title = "about";
    r.text = "a bad cab";
    r.extra_text = "ab";
    r.buttons[0] = {{1, '1', 0}, "ba"};
    ASSERT_EQ(pi_control_dispatch(1536, 0, &r), 0);
    // The old table goes back before the texts are compared. The dialog must therefore hold texts
    // that were translated when it was opened, and the local array is no longer installed when the
    // test returns.
    sm_xlate_table(1, previous);
    const PiMessageDialog& d = pi_globals().update_registry->dialog;
    EXPECT_STREQ(d.text, "A BAd cAB");
    EXPECT_STREQ(d.title, "ABout");
    // The label of a button is a separate pointer that may be null, so it is tested before it is
    // compared. It goes through the same table as the title and the text: "ba" becomes "BA".
    ASSERT_NE(d.buttons[0].label, nullptr);
    EXPECT_STREQ(d.buttons[0].label, "BA");
    pi_control_dispatch(1537, 0, nullptr);
}

}  // namespace
