// Message dialog, status line, position text and help books of the
// presentation layer, against the recording fake driver with its model of the
// driver's message dialog and help viewer (fakepimsg.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/setup.h"
#include "interaction/dispflush.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "pi/picontrol.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pimsg.h"
#include "pi/piqueue.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_pihelp.h"
#include "support/fakepidriver.h"
#include "support/fakepimsg.h"
#include "support/piarray_fixture.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiMsg;
using ost_test::ScreenBuilder;

// ---- Message dialog ---------------------------------------------------------------------------

class PiMsgDialogTest : public ::testing::Test {
protected:
    // The input queue is shared by all the tests, and a dialog is held back while a key waits in
    // it, so a leftover key would keep the next test's dialog from showing.
    void SetUp() override { pi_inputq_clear(); }
    void TearDown() override {
        // A test may end with its dialog still open. Closing it here takes it out of the shared
        // registry and, if it was shown, brings the modal depth back down, while fake_ is still
        // there to receive the driver calls.
        if (pi_msgdlg_pending() != 0) pi_msgdlg_close();
        pi_inputq_clear();
        dsp_bell_take();
    }

    // Zeroing the request first leaves title and extra_text null. The text pointer is stored as
    // given, so it must outlive the request; the callers pass string literals.
    static MsgDisplayRequest simple(int options_char, const char* text) {
        MsgDisplayRequest r{};
        r.kind = PI_MSG_SIMPLE;
        r.options_char = options_char;
        r.text = text;
        return r;
    }

    FakePiDriver fake_;
};

// The two spellings of an icon have to agree on one type: 'e' and SM_MB_ICONSTOP both give 2, 'w'
// and SM_MB_ICONWARNING both give 4.
TEST_F(PiMsgDialogTest, TheTypeComesFromTheOptionsCharacterOrTheIconBits) {
    struct Case {
        int options_char;
        int want;
    };
    // 'x' is a letter without an icon and 0 is no letter at all; both fall back to type 1 instead
    // of failing.
    const Case simple_cases[] = {{'e', 2}, {'i', 3}, {'q', 5}, {'t', 6}, {'w', 4}, {')', 9}, {'x', 1}, {0, 1}};
    for (const Case& c : simple_cases) {
        SCOPED_TRACE(c.options_char);
        EXPECT_EQ(pi_msgdlg_simple_type(c.options_char), c.want);
    }
    // Here options_char holds a whole options word. Button and default-button bits are mixed in to
    // prove that they don't disturb the icon: SM_MB_ICONQUESTION with SM_MB_YESNO is still 5, and
    // a word without icon bits gives 1.
    const Case full_cases[] = {{0, 1}, {SM_MB_ICONSTOP, 2},       {SM_MB_ICONQUESTION | SM_MB_YESNO, 5},
                               {SM_MB_ICONWARNING, 4}, {SM_MB_ICONINFORMATION | SM_MB_DEFBUTTON2, 3}};
    for (const Case& c : full_cases) {
        SCOPED_TRACE(c.options_char);
        EXPECT_EQ(pi_msgdlg_full_type(c.options_char), c.want);
    }
}

// Opening fills in the dialog record and marks it pending, but the driver hears nothing until the
// show, which is why the call log must still be empty after the first open.
TEST_F(PiMsgDialogTest, OpeningCopiesTheRequestAndLeavesItPending) {
    MsgDisplayRequest r{};
    r.kind = PI_MSG_FULL;
    r.title = "Save";
    r.text = "Save changes?";
    r.extra_text = "more";
    r.options = SM_MB_YESNO | SM_MB_ICONQUESTION | SM_MB_SYSTEMMODAL;
    r.default_button = 1;
    r.flag = 1;
    // The middle value is the one the tests look at. '6' is 54 and '7' is 55, the same numbers
    // that a real message box puts on its Yes and No buttons further down.
    r.buttons[0] = MsgDisplayButton{{1, '6', 1}, "&Yes"};
    r.buttons[1] = MsgDisplayButton{{1, '7', 1}, "&No"};
    ASSERT_EQ(pi_msgdlg_open(&r), 0);
    EXPECT_EQ(pi_msgdlg_pending(), 1);
    // This refers to the one record in the registry rather than a copy, so the checks after the
    // second open see the new contents through the same name.
    const PiMessageDialog& d = pi_globals().update_registry->dialog;
    EXPECT_EQ(d.type, PI_MSG_QUESTION);
    EXPECT_STREQ(d.text, "Save changes?");
    EXPECT_STREQ(d.title, "Save");
    EXPECT_STREQ(d.extra_text, "more");
    EXPECT_EQ(d.options, r.options);
    EXPECT_EQ(d.default_button, 1);
    EXPECT_EQ(d.flag, 1);
    // The ampersand in the label comes through as given; opening does not strip it.
    EXPECT_STREQ(d.buttons[1].label, "&No");
    EXPECT_EQ(d.buttons[1].values[1], '7');
    // A null label marks an unused button slot, and readers of the array rely on that to tell how
    // many buttons there are.
    EXPECT_EQ(d.buttons[2].label, nullptr);
    EXPECT_TRUE(fake_.calls().empty());

    // A simple box with no title counts it empty.
    MsgDisplayRequest s = simple('w', "Careful");
    // The first dialog is still pending here, so this open replaces it. The extra text must go
    // back to null and not keep "more" from the earlier request.
    ASSERT_EQ(pi_msgdlg_open(&s), 0);
    EXPECT_EQ(d.type, PI_MSG_WARNING);
    EXPECT_STREQ(d.title, "");
    EXPECT_EQ(d.extra_text, nullptr);
    // A null request fails with -1 and also ends the dialog that was pending, so a caller cannot
    // count on the earlier dialog after a failed open.
    EXPECT_EQ(pi_msgdlg_open(nullptr), -1);
    EXPECT_EQ(pi_msgdlg_pending(), 0);
}

TEST_F(PiMsgDialogTest, APendingDialogWaitsForAnEmptyQueueAndRingsAPendingBellFirst) {
    MsgDisplayRequest r = simple('e', "Wrong");
    ASSERT_EQ(pi_msgdlg_open(&r), 0);
    msg_bell_request();
    // The depth is read instead of being taken as 0, because it is shared state; what matters is
    // that the show adds one and the close takes that one off again.
    const int depth = pi_globals().caret_state->modal_depth;

    // One waiting key is enough to hold back both the dialog and the bell. The bell request must
    // survive this refused attempt, since it is expected in the next one.
    pi_inputq_push('a');
    EXPECT_EQ(pi_msgdlg_show_if_idle(), 0);
    EXPECT_TRUE(fake_.calls().empty());

    pi_inputq_pop();
    EXPECT_EQ(pi_msgdlg_show_if_idle(), 1);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_BELL, PI_OP_MESSAGE_SHOW}));
    EXPECT_EQ(fake_.calls_of(PI_OP_MESSAGE_SHOW).at(0).arg, PI_MSG_ERROR);
    // Once shown, the record's type is PI_MSG_SHOWN in place of the icon type, so the icon has to
    // be checked in the driver call's arg, where it is still PI_MSG_ERROR.
    EXPECT_EQ(pi_globals().update_registry->dialog.type, PI_MSG_SHOWN);
    EXPECT_EQ(pi_globals().caret_state->modal_depth, depth + 1);
    // Shown once only.
    EXPECT_EQ(pi_msgdlg_show_if_idle(), 0);

    fake_.clear_log();
    EXPECT_EQ(pi_msgdlg_close(), 0);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_MESSAGE_CLOSE, PI_OP_PUMP}));
    EXPECT_EQ(pi_globals().caret_state->modal_depth, depth);
    EXPECT_EQ(pi_msgdlg_pending(), 0);
}

// The modal depth rises at the show and not at the open, so closing a dialog that never appeared
// must leave it alone; taking one off here would unbalance the count.
TEST_F(PiMsgDialogTest, ClosingADialogNeverShownSendsNoCloseButPumpsOnce) {
    MsgDisplayRequest r = simple('i', "Note");
    ASSERT_EQ(pi_msgdlg_open(&r), 0);
    const int depth = pi_globals().caret_state->modal_depth;
    EXPECT_EQ(pi_msgdlg_close(), 0);
    ASSERT_EQ(fake_.calls().size(), 1u);
    EXPECT_EQ(fake_.calls()[0].op, PI_OP_PUMP);
    EXPECT_EQ(fake_.calls()[0].arg, 0);
    EXPECT_EQ(pi_globals().caret_state->modal_depth, depth);
}

// The message box through the layer: the control hook takes the box, the
// driver's dialog (the fake) answers by pushing the pressed button's key.
class PiMessageBoxTest : public PiMsgDialogTest {
protected:
    // The hooks that were in place are kept in members so that TearDown can put them back. Both
    // are process-wide, and leaving them set would send other tests' input and boxes through this
    // layer.
    void SetUp() override {
        PiMsgDialogTest::SetUp();
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        previous_device_ = xi_set_terminal_hook(pi_terminal_io_hook);
        previous_control_ = xi_set_control_hook(pi_control_dispatch);
        inp_hooks_install();
        inp_input_reset();
        // The display under the layer: the box's lines are at most 78 wide.
        scr_image_buffers_alloc();
        // The sync pass shows a pending dialog before the wait; until the
        // pass is wired here the pump stands in for that step.
        fake_.handle(PI_OP_PUMP, [](int, void*) { return pi_msgdlg_show_if_idle(); });
    }
    void TearDown() override {
        // The steps of SetUp are undone in roughly the opposite order, with the hooks put back
        // before the base class closes any dialog still pending and empties the queue.
        inp_input_reset();
        xi_set_control_hook(previous_control_);
        xi_set_terminal_hook(previous_device_);
        key_labels_free();
        PiMsgDialogTest::TearDown();
    }

    // This is built over the base class's fake_, which is constructed earlier and destroyed later,
    // so the reference it is given holds for its whole life.
    FakePiMsg msg_{fake_};
    OsDeviceHook previous_device_ = nullptr;
    ControlHook previous_control_ = nullptr;
};

TEST_F(PiMessageBoxTest, AYesNoQuestionIsAnsweredByTheDriversDialog) {
    // The answer has to be chosen beforehand, because the call below does not return until the
    // fake has pressed a button.
    msg_.button = SM_IDYES;
    EXPECT_EQ(sm_message_box("Save changes?", "Editor", SM_MB_YESNO | SM_MB_ICONQUESTION, nullptr), SM_IDYES);
    ASSERT_EQ(msg_.dialogs().size(), 1u);
    EXPECT_EQ(msg_.dialogs()[0].type, PI_MSG_QUESTION);
    EXPECT_EQ(msg_.dialogs()[0].text, "Save changes?");
    EXPECT_EQ(msg_.dialogs()[0].title, "Editor");
    // Passing a list to ops() keeps just those operations, so the pumps made while the box waits
    // do not matter and the check is on one show followed by one close.
    const std::vector<int> seen = fake_.ops({PI_OP_MESSAGE_SHOW, PI_OP_MESSAGE_CLOSE});
    EXPECT_EQ(seen, (std::vector<int>{PI_OP_MESSAGE_SHOW, PI_OP_MESSAGE_CLOSE}));
    EXPECT_EQ(pi_msgdlg_pending(), 0);
}

TEST_F(PiMessageBoxTest, ABellAskedForByTheTextRingsBeforeTheDialogShows) {
    msg_.button = SM_IDOK;
    // The %B is taken out of the text and turned into a bell request, so "%BDone" reaches the
    // dialog as "Done". The null title is accepted too.
    EXPECT_EQ(sm_message_box("%BDone", nullptr, SM_MB_OK, nullptr), SM_IDOK);
    ASSERT_EQ(msg_.dialogs().size(), 1u);
    EXPECT_EQ(msg_.dialogs()[0].text, "Done");
    EXPECT_EQ(fake_.ops({PI_OP_BELL, PI_OP_MESSAGE_SHOW, PI_OP_MESSAGE_CLOSE}),
              (std::vector<int>{PI_OP_BELL, PI_OP_MESSAGE_SHOW, PI_OP_MESSAGE_CLOSE}));
}

TEST_F(PiMessageBoxTest, TheRequestCarriesTheButtonsAndLineBreaks) {
    // Keep a copy of the request the layer receives.
    std::vector<std::string> labels;
    std::string text;
    int type = 0;
    // This handler replaces the fake's own answer to the show, so msg_.button plays no part and
    // the lambda must supply a key itself. The text is copied into a string because the dialog is
    // closed before sm_message_box returns.
    fake_.handle(PI_OP_MESSAGE_SHOW, [&](int arg, void* data) {
        const auto* d = static_cast<const PiMessageDialog*>(data);
        type = arg;
        text = d->text;
        // The whole array is walked and the slots with a label are kept, so the expected list
        // proves the order of the buttons and also that there is no fourth one.
        for (const PiMessageButton& b : d->buttons)
            if (b.label != nullptr) labels.push_back(std::string(b.label) + "/" + std::to_string(b.values[1]));
        // The box is answered with the EXIT key and not with a button's own value; the result
        // SM_IDCANCEL shows that the key counts as Cancel. With no key pushed, the box would go on
        // waiting.
        pi_inputq_push(EXIT);
        return 0;
    });
    EXPECT_EQ(sm_message_box("one%Ntwo", nullptr, SM_MB_YESNOCANCEL | SM_MB_ICONWARNING, nullptr), SM_IDCANCEL);
    EXPECT_EQ(type, PI_MSG_WARNING);
    EXPECT_EQ(text, "one\ntwo");
    // The numbers are character codes: 54, 55 and 50 are the digits '6', '7' and '2'. The line
    // break is checked above, where "one%Ntwo" arrives with a newline in place of %N.
    EXPECT_EQ(labels, (std::vector<std::string>{"Yes/54", "No/55", "Cancel/50"}));
}

// ---- Status line ------------------------------------------------------------------------------

struct Line {
    // The text has no terminator: it is a plain row of PI_STATUS_CELLS cells and is passed on with
    // that length.
    char text[PI_STATUS_CELLS];
    int32_t attributes[PI_STATUS_CELLS];
    Line() {
        // Blanks with attribute 7 make up an empty line. Stored in a new buffer, such a line has
        // length 0 and no runs.
        std::memset(text, ' ', sizeof text);
        for (int32_t& a : attributes) a = 7;
    }
};

TEST(PiStatusLine, BufferReportsItsLengthChangesAndRuns) {
    // A zeroed block is a valid empty buffer. It is allocated on the heap because xi_statline_free
    // releases it at the end of the test.
    StatusLineBuffer* b = static_cast<StatusLineBuffer*>(std::calloc(1, sizeof(StatusLineBuffer)));
    Line line;
    int count = -1;
    // The store returns the first changed cell and writes the number of changed cells to count. A
    // return of 0 can mean no change or a change starting at cell 0, so a caller has to look at
    // count as well; it starts at -1 here to prove that it gets written.
    EXPECT_EQ(pi_statline_store(b, line.text, line.attributes, PI_STATUS_CELLS, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(xi_statline_length(b), 0);
    EXPECT_EQ(xi_statline_run_count(b), 0);

    std::memcpy(line.text, "Ready  now", 10);
    // The second run begins at the two blanks and not at the word: cells 0 to 4 keep 7 and cells 5
    // to 9 get 0x70, which gives two runs of five cells.
    for (int i = 5; i < 10; ++i) line.attributes[i] = 0x70;
    EXPECT_EQ(pi_statline_store(b, line.text, line.attributes, PI_STATUS_CELLS, &count), 0);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(xi_statline_length(b), 10);

    // One cell in the middle.
    line.text[3] = 'D';
    EXPECT_EQ(pi_statline_store(b, line.text, line.attributes, PI_STATUS_CELLS, &count), 3);
    EXPECT_EQ(count, 1);

    char text[16] = {};
    // Asking for 4 cells returns the first four, including the 'D' just stored. The array was
    // zeroed beforehand, so the comparison does not rest on the call adding a terminator.
    EXPECT_EQ(xi_statline_get_text(b, text, 4), 4);
    EXPECT_STREQ(text, "ReaD");
    int32_t attributes[16];
    // There is room for 16 attributes but the line is 10 long, so 10 are returned and the entries
    // past them must not be read.
    EXPECT_EQ(xi_statline_get_attributes(b, attributes, 16), 10);
    EXPECT_EQ(attributes[9], 0x70);
    ASSERT_EQ(xi_statline_run_count(b), 2);
    PiStatusRun run{};
    EXPECT_EQ(xi_statline_get_run(b, &run, 1), 0);
    EXPECT_EQ(run.first, 5);
    EXPECT_EQ(run.count, 5);
    EXPECT_EQ(run.attribute, 0x70);
    // Runs are numbered from 0, so with two runs index 2 is already past the end and is refused
    // with -1.
    EXPECT_EQ(xi_statline_get_run(b, &run, 2), -1);

    // Shorter: the change runs to the old length.
    line.text[8] = line.text[9] = ' ';
    line.attributes[8] = line.attributes[9] = 7;
    // The line shrinks from 10 cells to 8. Cells 8 and 9, which held 'o' and 'w', still count as
    // changed although they lie past the new end, since otherwise the old letters would stay on
    // the display.
    EXPECT_EQ(pi_statline_store(b, line.text, line.attributes, PI_STATUS_CELLS, &count), 8);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(xi_statline_length(b), 8);
    xi_statline_free(b);
    EXPECT_EQ(xi_statline_get_text(nullptr, text, 4), -1);
}

TEST(PiStatusLine, RefreshesBeforeASyncMergeIntoOneRange) {
    FakePiDriver fake;
    char* cells = scr_status_text();
    uint32_t* attributes = scr_status_attrs();
    // The status cells are shared with the other tests, so the whole row is first put into a known
    // state of blanks with attribute 7.
    std::memset(cells, ' ', PI_STATUS_CELLS);
    for (int i = 0; i < PI_STATUS_CELLS; ++i) attributes[i] = 7;
    PiStatusChange& frame = pi_globals().update_registry->frame_status;
    // Changes pile up in this record until it is cleared; a range left over from an earlier test
    // would widen the ones checked below.
    pi_status_change_clear(&frame);

    std::memcpy(cells + 10, "abc", 3);
    EXPECT_EQ(pi_status_refresh(1), 0);
    EXPECT_EQ(frame.first, 10);
    EXPECT_EQ(frame.count, 3);
    cells[40] = 'x';
    EXPECT_EQ(pi_status_refresh(1), 0);
    EXPECT_EQ(frame.first, 10);
    // The first change covers cells 10 to 12 and the second is cell 40, so the joint range has 40
    // - 10 + 1 = 31 cells, including the untouched ones between them. The line's length is counted
    // from cell 0 and is therefore 41.
    EXPECT_EQ(frame.count, 31);
    ASSERT_NE(frame.buffer, nullptr);
    EXPECT_EQ(xi_statline_length(frame.buffer), 41);

    std::memset(cells, ' ', PI_STATUS_CELLS);
    // Clearing resets the range and also lets go of the buffer, so frame.buffer must not be used
    // after this call.
    pi_status_change_clear(&frame);
    EXPECT_EQ(frame.buffer, nullptr);
    EXPECT_EQ(frame.count, 0);
}

TEST(PiStatusLine, MergingTakesTheNewRangeOrSpansBoth) {
    // A count of 0 means an empty range. The first merge therefore takes 40 and 1 as they are and
    // does not stretch back to cell 0.
    PiStatusChange change{};
    pi_status_change_merge(&change, 40, 1);
    EXPECT_EQ(change.first, 40);
    EXPECT_EQ(change.count, 1);
    pi_status_change_merge(&change, 10, 3);
    EXPECT_EQ(change.first, 10);
    // The range now starts at the lower first cell, 10, and ends at the higher last cell, 40,
    // which makes 31 cells. The order in which ranges arrive does not matter, as the later one
    // lies to the left here.
    EXPECT_EQ(change.count, 31);
    pi_status_change_merge(&change, 12, 0);  // nothing changed
    EXPECT_EQ(change.count, 31);
}

// ---- Position text ----------------------------------------------------------------------------

TEST(PiPositionText, ObjectsGiveTheirPositionAndExtent) {
    ost_test::StackedScreens stack;
    ScreenBuilder b("pos", 20, 60);
    b.label(2, 3, "0123456789").addin(15, "2.5").addin(16, "1");
    b.field("f", 4, 5, 8).array(3);
    b.box(6, 2, 12, 2).box_flags(BOX_VLINE).addin(37, "12.5");
    ScreenRecord* s = stack.push(b.build());

    struct Case {
        const char* what;
        void* object;
        int x1, x2, y1, y2;
        const char* want;
    };
    const Case cases[] = {
        {"a label", s->texts, 3, 12, 2, 2, " (2.50,1.00) 10x 1 "},
        {"a field", s->elements[0]->field, 5, 12, 4, 6, " (5.00,4.00)  3x 3 "},
        {"a vertical line", s->boxes, 2, 2, 6, 12, " (2.00,6.00) (2.00,12.50) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer is written into the request itself, so a new zeroed one for each case keeps
        // one text from passing for the next.
        PiPositionRequest r{};
        r.object = c.object;
        r.x1 = c.x1;
        r.x2 = c.x2;
        r.y1 = c.y1;
        r.y2 = c.y2;
        EXPECT_EQ(pi_status_position_text(&r), 0);
        EXPECT_STREQ(r.text, c.want);
    }
    EXPECT_EQ(pi_status_position_text(nullptr), -1);
}

// A field shown through the layer's array gives its onscreen occurrences as
// its rows, however many of them hold data.
using PiPositionTextShown = ost_test::PiArrayFixture;

TEST_F(PiPositionTextShown, AShownFieldCountsItsOnscreenOccurrences) {
    ScreenBuilder b("pos", 20, 60);
    // The field has 20 occurrences, three of them on screen and one holding data, so a 3 in the
    // result can come neither from the total nor from the filled ones.
    b.field("f", 4, 5, 8).array(3).scrolling(20).value(1, "one");
    open(b);
    ASSERT_NE(make(1), nullptr);
    PiPositionRequest r{};
    r.object = field(1);
    r.x1 = 5;
    r.x2 = 12;
    r.y1 = 4;
    // The cells given span one line only, so the three rows in the expected text cannot have been
    // worked out from y1 and y2.
    r.y2 = 4;
    EXPECT_EQ(pi_control_dispatch(PI_CTL_STATUS_POSITION_TEXT, 0, &r), 0);
    EXPECT_STREQ(r.text, " (5.00,4.00)  3x 3 ");
}

// ---- Help -------------------------------------------------------------------------------------

class PiHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        pi_help_set_book("ostr");
        // The trailing slash is deliberate: the tests expect the directory back as "/books/dir".
        pi_help_set_book_dir("/books/dir/");
    }
    void TearDown() override {
        // The book and its directory outlive the fixture, so both are reset to null for whichever
        // test comes next.
        pi_help_set_book(nullptr);
        pi_help_set_book_dir(nullptr);
    }

    FakePiDriver fake_;
    FakePiMsg msg_{fake_};
};

TEST_F(PiHelpTest, ATopicNamesItsBookOrTakesTheDefault) {
    struct Case {
        const char* topic;
        const char* book;
        const char* subject;
    };
    // The part before the exclamation mark names the book and the rest the subject, but "rw" and
    // "web" lead to the default book. An empty subject becomes "edBasics". Exactly three blanks
    // count as no topic, while four are passed on unchanged, so a general trim of blanks would
    // break the last case.
    const Case cases[] = {
        {"rw!Reports", "ostr", "Reports"},  {"web!Pages", "ostr", "Pages"}, {"mybook!", "mybook", "edBasics"},
        {"   ", "ostr", "edBasics"},        {"", "ostr", "edBasics"},       {"Fields", "ostr", "Fields"},
        {"@guide!Intro", "guide", "Intro"}, {"    ", "ostr", "    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        // The hook takes a writable char pointer, which a string literal cannot give, so every
        // topic is copied into a string first.
        std::string topic = c.topic;
        EXPECT_EQ(sm_dynatext_help_hook(topic.data()), 0);
        ASSERT_FALSE(msg_.help_opened().empty());
        EXPECT_EQ(msg_.help_opened().back().directory, "/books/dir");
        EXPECT_EQ(msg_.help_opened().back().book, c.book);
        EXPECT_EQ(msg_.help_opened().back().topic, c.subject);
    }
    const size_t opened = msg_.help_opened().size();
    // A null topic is not an error: the hook returns 0 and opens nothing, so the number of opened
    // topics must stay the same.
    EXPECT_EQ(sm_dynatext_help_hook(nullptr), 0);
    EXPECT_EQ(msg_.help_opened().size(), opened);

    // A book name is cut at 31 characters.
    std::string long_book = std::string(40, 'b') + "!t";
    sm_dynatext_help_hook(long_book.data());
    EXPECT_EQ(msg_.help_opened().back().book, std::string(31, 'b'));
}

TEST_F(PiHelpTest, TheBookDirectoryDropsItsBooksFolderAndExpandsTheBase) {
    // The base may be null, and building a std::string from a null pointer is undefined, so an
    // empty string takes its place.
    const std::string base = setup_smbase() != nullptr ? setup_smbase() : "";
    struct Case {
        const char* path;
        std::string want;
    };
    // Backslashes become slashes, a trailing slash is dropped, and then a last folder named
    // "books" is removed, so "/opt/books" gives "/opt". The folder's whole name has to match:
    // "mybooks" stays as it is, and so does "manuals".
    const Case cases[] = {
        {"$SMBASE\\help\\books\\", base + "/help"},
        {"C:\\docs\\manuals", "C:/docs/manuals"},
        {"/opt/books", "/opt"},
        {"mybooks", "mybooks"},
        {"/opt/help/", "/opt/help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        pi_help_set_book_dir(c.path);
        ASSERT_NE(pi_help_book_dir(), nullptr);
        EXPECT_EQ(std::string(pi_help_book_dir()), c.want);
    }
    // An empty path clears the directory, which then reads back as null and not as an empty
    // string, so callers have to check for null.
    pi_help_set_book_dir("");
    EXPECT_EQ(pi_help_book_dir(), nullptr);
}

// A topic marked with an at sign goes to the application manager first (its
// help operation, with the topic after the mark), then to the help viewer.
std::vector<std::string> g_app_manager_calls;
// The hook is a plain function pointer and cannot carry a capture, hence the global list. The data
// is read as a C string, which suits the help operation recorded here but would be wrong for an
// operation that passes something else.
int record_app_manager(int operation, int, void* data) {
    g_app_manager_calls.push_back(std::to_string(operation) + " " + static_cast<const char*>(data));
    return 0;
}

TEST_F(PiHelpTest, AMarkedTopicIsToldToTheApplicationManager) {
    g_app_manager_calls.clear();
    ScrWindowHooks& hooks = scr_window_hooks();
    const auto previous = hooks.app_manager;
    hooks.app_manager = record_app_manager;
    std::string marked = "@guide!Intro";
    std::string plain = "guide!Intro";
    EXPECT_EQ(sm_dynatext_help_hook(marked.data()), 0);
    EXPECT_EQ(sm_dynatext_help_hook(plain.data()), 0);
    // The earlier hook goes back before the first check, so a failing assertion cannot leave the
    // recorder installed for other tests.
    hooks.app_manager = previous;
    // There is a single entry although two topics were opened: the unmarked one goes straight to
    // the help viewer. The mark itself is not passed on.
    EXPECT_EQ(g_app_manager_calls, (std::vector<std::string>{"12 guide!Intro"}));
    ASSERT_EQ(msg_.help_opened().size(), 2u);
    EXPECT_EQ(msg_.help_opened()[0].book, "guide");
    EXPECT_EQ(msg_.help_opened()[0].topic, "Intro");
}

// While the editor's help is switched in the busy indicator is held in its
// mode 4; switching it out puts the earlier mode back.
TEST_F(PiHelpTest, TheEditorSwitchHoldsTheBusyIndicator) {
    // Setting a mode returns the one it replaces, which is kept for the end of the test. Passing
    // -1 reads the mode without changing it.
    const int before = sm_delay_cursor(SM_DEFAULT_CURSOR);
    EXPECT_EQ(pi_help_editor_switch(1), 0);
    EXPECT_EQ(sm_delay_cursor(-1), 4);
    EXPECT_EQ(pi_help_editor_switch(0), 0);
    EXPECT_EQ(sm_delay_cursor(-1), SM_DEFAULT_CURSOR);
    int none = 0;
    sm_install(IK_HELP, nullptr, &none);
    sm_delay_cursor(before);
}

// This function serves by its address alone: the test compares it with what the help slot holds
// after the switch.
int earlier_help(char*) { return 1; }

TEST_F(PiHelpTest, TheEditorSwitchPutsTheDriversHookInAndTakesItOut) {
    const InstalledFunction earlier{"earlier_help", ufn_from(earlier_help), 0, 0, 0, 0};
    int one = 1;
    // A hook must already be in the slot, or the test could not tell putting the earlier one back
    // from merely emptying the slot.
    sm_install(IK_HELP, &earlier, &one);
    PiDriverOptions& options = *pi_globals().driver_options;
    const char* previous_path = options.editor_help_path;
    options.editor_help_path = "/editor/help";

    EXPECT_EQ(pi_help_editor_switch(1), 0);
    const std::vector<int> filter{PI_OP_HELP_HOOK, PI_OP_HELP_OPEN, PI_OP_EDITOR_HELP};
    // The filter picks the operations and the result keeps the order of the calls. Going in, the
    // driver is asked for its hook, then the editor's book is opened, and last the driver is told
    // with arg 1.
    EXPECT_EQ(fake_.ops(filter), (std::vector<int>{PI_OP_HELP_HOOK, PI_OP_HELP_OPEN, PI_OP_EDITOR_HELP}));
    EXPECT_EQ(fake_.calls_of(PI_OP_EDITOR_HELP).at(0).arg, 1);
    ASSERT_EQ(msg_.help_opened().size(), 1u);
    EXPECT_EQ(msg_.help_opened()[0].book, "ostr5");
    EXPECT_EQ(msg_.help_opened()[0].topic, "SM_RESERVED_QUIT_TAG");
    // While the editor's help is switched in, the path from the driver options is used in place of
    // the book directory set in SetUp.
    EXPECT_EQ(msg_.help_opened()[0].directory, "/editor/help");
    const InstalledFunction* slot = inst_hook_get(IK_HELP);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->function, ufn_from(sm_dynatext_help_hook));

    fake_.clear_log();
    EXPECT_EQ(pi_help_editor_switch(0), 0);
    // Going out runs the other way round: the driver is told first, with arg 0, and then the usual
    // book is opened again from its own directory. No hook is asked for this time.
    EXPECT_EQ(fake_.ops(filter), (std::vector<int>{PI_OP_EDITOR_HELP, PI_OP_HELP_OPEN}));
    EXPECT_EQ(fake_.calls_of(PI_OP_EDITOR_HELP).at(0).arg, 0);
    ASSERT_EQ(msg_.help_opened().size(), 2u);
    EXPECT_EQ(msg_.help_opened()[1].book, "ostr");
    EXPECT_EQ(msg_.help_opened()[1].directory, "/books/dir");
    EXPECT_STREQ(pi_help_book(), "ostr");
    // The slot is looked up again because the pointer fetched earlier described the entry before
    // the switch.
    slot = inst_hook_get(IK_HELP);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->function, ufn_from(earlier_help));

    int none = 0;
    sm_install(IK_HELP, nullptr, &none);
    options.editor_help_path = previous_path;
}

TEST_F(PiHelpTest, WithoutAHookOfferedTheSlotIsKeptAsItWas) {
    // With no hook on offer the switch opens no book and leaves the slot alone, yet it still
    // returns 0 and still tells the driver both on the way in and on the way out.
    msg_.offer_help_hook = false;
    int none = 0;
    sm_install(IK_HELP, nullptr, &none);
    EXPECT_EQ(pi_help_editor_switch(1), 0);
    EXPECT_TRUE(msg_.help_opened().empty());
    EXPECT_EQ(inst_hook_get(IK_HELP), nullptr);
    EXPECT_EQ(pi_help_editor_switch(0), 0);
    EXPECT_EQ(fake_.ops({PI_OP_EDITOR_HELP}), (std::vector<int>{PI_OP_EDITOR_HELP, PI_OP_EDITOR_HELP}));
    EXPECT_EQ(inst_hook_get(IK_HELP), nullptr);
    EXPECT_STREQ(pi_help_book(), "ostr");
}

// The status line's cells are kept as the display shows them: through
// display translation table 1 when it is set.
TEST(PiStatusLine, CellsAreReadThroughTranslationTableOne) {
    FakePiDriver fake;
    char* cells = scr_status_text();
    uint32_t* attributes = scr_status_attrs();
    std::memset(cells, ' ', PI_STATUS_CELLS);
    for (int i = 0; i < PI_STATUS_CELLS; ++i) attributes[i] = 7;
    PiStatusChange& frame = pi_globals().update_registry->frame_status;
    pi_status_change_clear(&frame);
    unsigned char table[256];
    // The table maps every character to itself except 'r', so a difference between the cells and
    // the stored text can only come from that one entry: "ready" is kept as "Ready".
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
    table[static_cast<unsigned char>('r')] = 'R';
    unsigned char* previous = sm_xlate_table(1, table);
    std::memcpy(cells, "ready", 5);
    EXPECT_EQ(pi_status_refresh(1), 0);
    // The earlier table goes back before the checks, because this one is a local array and a
    // failing assertion would otherwise leave it in use after the test returns.
    sm_xlate_table(1, previous);
    ASSERT_NE(frame.buffer, nullptr);
    char text[8] = {};
    EXPECT_EQ(xi_statline_get_text(frame.buffer, text, 5), 5);
    EXPECT_STREQ(text, "Ready");
    std::memset(cells, ' ', PI_STATUS_CELLS);
    pi_status_change_clear(&frame);
}

// Opening a dialog while another is shown takes the shown one down first.
TEST_F(PiMsgDialogTest, OpeningADialogClosesTheShownOne) {
    MsgDisplayRequest first = simple('i', "One");
    ASSERT_EQ(pi_msgdlg_open(&first), 0);
    // The first dialog has to be really shown, since one that was merely pending would be replaced
    // without a close call to the driver.
    ASSERT_EQ(pi_msgdlg_show_if_idle(), 1);
    fake_.clear_log();
    MsgDisplayRequest second = simple('w', "Two");
    ASSERT_EQ(pi_control_dispatch(PI_CTL_MSGDLG_OPEN, 0, &second), 0);
    // Both calls belong to the first dialog. The second sends nothing yet: its type is still
    // PI_MSG_WARNING and not PI_MSG_SHOWN, so it waits for the next idle show.
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_MESSAGE_CLOSE, PI_OP_PUMP}));
    EXPECT_EQ(pi_globals().update_registry->dialog.type, PI_MSG_WARNING);
    EXPECT_STREQ(pi_globals().update_registry->dialog.text, "Two");
}

}  // namespace
