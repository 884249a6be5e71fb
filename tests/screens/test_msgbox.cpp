// Message boxes through the library screen "ixmsgbox", and their answers when
// messages go to the error output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/install.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "pi/pihooks.h"
#include "pi/pimsghook.h"
#include "props/attrlist.h"
#include "screens/fieldindex.h"
#include "screens/memform.h"
#include "screens/msgbox.h"
#include "screens/msgline.h"
#include "screens/scrimage.h"
#include "screens/scrread.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_msgbox.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "test_display_support.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

class MsgBoxTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(key_tables_init(), 0);
        msgl_reset();
        msg_busy = 0;
        image_ = display_test::message_box_screen().bytes();
        ASSERT_EQ(memform_add("ixmsgbox", image_.data(), static_cast<long>(image_.size())), 0);
    }
    void TearDown() override {
        memform_clear();
        msgl_reset();
        msg_no_display = 0;
        msg_suppressed = 0;
        DisplayTest::TearDown();
    }
    std::vector<uint8_t> image_;
};

struct BoxCase {
    const char* what;
    int options;
    std::vector<int> keys;
    int answer;
};
const BoxCase kBoxCases[] = {
    {"XMIT chooses the default button", SM_MB_YESNOCANCEL | SM_MB_DEFBUTTON2, {XMIT}, SM_IDNO},
    {"a default past the buttons becomes the first", SM_MB_YESNO | SM_MB_DEFBUTTON3, {XMIT}, SM_IDYES},
    {"Help is never the default", SM_MB_OKHELP | SM_MB_DEFBUTTON2, {XMIT}, SM_IDOK},
    {"EXIT answers No on a Yes/No box", SM_MB_YESNO, {EXIT}, SM_IDNO},
    {"EXIT answers Cancel when there is one", SM_MB_OKCANCEL, {EXIT}, SM_IDCANCEL},
    {"EXIT rings on Abort/Retry/Ignore and waits", SM_MB_ABORTRETRYIGNORE, {EXIT, XMIT}, SM_IDABORT},
};

TEST_F(MsgBoxTest, KeysAnswerTheButtonCodes) {
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.keys.size(); ++i) term_.key_at(term_.now() + 10 * static_cast<uint32_t>(i + 1), c.keys[i]);
        EXPECT_EQ(sm_message_box("Save the changes?", "Title", c.options, nullptr), c.answer);
        EXPECT_EQ(term_.pending_input(), 0u);
        EXPECT_EQ(scr_current(), nullptr);  // the box is closed again
    }
}

// A screen file of a newer major version is read only when the question in
// the box is answered OK; Cancel is the default.
TEST_F(MsgBoxTest, TheNewerVersionQuestionIsAskedInABox) {
    const struct {
        const char* what;
        std::vector<int> keys;
        int answer;
    } cases[] = {
        {"the default is Cancel", {XMIT}, 0},
        {"EXIT cancels", {EXIT}, 0},
        {"OK reads the file", {LARR, XMIT}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.keys.size(); ++i) term_.key_at(term_.now() + 10 * static_cast<uint32_t>(i + 1), c.keys[i]);
        EXPECT_EQ(scr_ask_read_newer("orders.scr"), c.answer);
        EXPECT_EQ(term_.pending_input(), 0u);
        EXPECT_EQ(scr_current(), nullptr);
    }
}

TEST_F(MsgBoxTest, ABoxScreenWithoutItsFieldsAnswersMinusOne) {
    memform_clear();
    const std::vector<uint8_t> image = ScreenBuilder("ixmsgbox", 12, 60).field("message", 2, 2, 50).bytes();
    ASSERT_EQ(memform_add("ixmsgbox", image.data(), static_cast<long>(image.size())), 0);
    EXPECT_EQ(sm_message_box("text", "t", SM_MB_OK, nullptr), -1);
    EXPECT_EQ(scr_current(), nullptr);
}

TEST_F(MsgBoxTest, SuppressedMessagesAnswerTheDefaultAtOnce) {
    msg_suppressed = 1;
    EXPECT_EQ(sm_message_box("x", "t", SM_MB_RETRYCANCEL | SM_MB_DEFBUTTON2, nullptr), SM_IDCANCEL);
}

TEST_F(MsgBoxTest, WithoutADisplayTheDefaultIsPrintedAndAnswered) {
    msg_no_display = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_message_box("%BProceed?", "Question", SM_MB_YESNO | SM_MB_DEFBUTTON2, nullptr), SM_IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Question  Proceed?\n\n        ->No\n\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_query_msg("Really?"), 'y');
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Really?\n\n        -> YES\n\n");
}

// While a box or a query reads its keys, the key layer's message-mode word
// says which one waits (20 a box, 2 a query); afterwards it is as it was.
std::vector<int> g_modes_seen;
int note_message_mode(int key) {
    g_modes_seen.push_back(key_message_mode());
    return key;
}

TEST_F(MsgBoxTest, TheMessageModeWordSaysWhatWaitsForItsAnswer) {
    struct Case {
        const char* what;
        int (*ask)();
        int mode;
    };
    const Case cases[] = {
        {"a message box", [] { return sm_message_box("Saved.", "Title", SM_MB_OK, nullptr); }, KEY_MSG_MODE_BOX},
        {"a query", [] { return sm_query_msg("Go on?"); }, KEY_MSG_MODE_QUERY},
    };
    InstalledFunction change{"", ufn_from(note_message_mode), 0, 0, 0, 0};
    sm_install(IK_KEY_CHANGE, &change, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_modes_seen.clear();
        term_.key_at(term_.now() + 10, XMIT);
        c.ask();
        ASSERT_FALSE(g_modes_seen.empty());
        EXPECT_EQ(g_modes_seen.back(), c.mode);
        EXPECT_EQ(key_message_mode(), KEY_MSG_MODE_NONE);
    }
    int none = 0;
    sm_install(IK_KEY_CHANGE, nullptr, &none);
}

TEST_F(MsgBoxTest, AQueryOnTheStatusLineTakesXmitAsYesAndExitAsNo) {
    term_.key_at(term_.now() + 10, XMIT);
    EXPECT_EQ(sm_query_msg("Go on?"), 'y');
    term_.key_at(term_.now() + 10, EXIT);
    EXPECT_EQ(sm_query_msg("Go on?"), 'n');
    term_.type_at(term_.now() + 10, "Y");
    EXPECT_EQ(sm_query_msg("Go on?"), 'y');
}

// While a query waits on the status line the cursor stands just after the
// question there, or is hidden when the question leaves no room; afterwards the
// screen's cursor and its visibility are as they were.
TEST_F(MsgBoxTest, AQueryOnTheStatusLinePutsTheCursorThereAndBackAfter) {
    ScreenRecord* s = show(ScreenBuilder("form", 10, 40).field("a", 3, 5, 8).build(), 0, 0);
    s->cursor_line = 3;
    s->cursor_column = 7;
    term_.key_at(term_.now() + 10, XMIT);
    EXPECT_EQ(sm_query_msg("Go on?"), 'y');
    EXPECT_EQ(term_.cursor().row, scr_status_row());
    EXPECT_EQ(term_.cursor().column, 6);
    EXPECT_EQ(s->cursor_line, 3);
    EXPECT_EQ(s->cursor_column, 7);
    sm_flush();
    EXPECT_EQ(term_.cursor().row, 3);
    EXPECT_EQ(term_.cursor().column, 7);

    // The cursor-position display takes the last 7 columns: a question that
    // reaches them leaves no room for the cursor.
    sm_c_vis(1);
    clear_record();
    term_.key_at(term_.now() + 10, EXIT);
    EXPECT_EQ(sm_query_msg(std::string(75, 'q').c_str()), 'n');
    sm_c_vis(0);
    EXPECT_GE(controls_of(TIO_C_CURSOR_OFF), 1);
    EXPECT_EQ(s->flags & SCR_CURSOR_OFF, 0u);
    EXPECT_EQ(s->cursor_line, 3);
}

// The yes and no answers of a query are the characters of the answer buffers
// that sm_pset fills, in both cases.
TEST_F(MsgBoxTest, AQueryTakesTheAnswerCharactersSetForIt) {
    const std::string yes = sm_pinquire(P_YES);
    const std::string no = sm_pinquire(P_NO);
    sm_pset(P_YES, "ja");
    sm_pset(P_NO, "ne");
    const struct {
        const char* typed;
        int answer;
    } cases[] = {{"a", 'y'}, {"J", 'y'}, {"e", 'n'}, {"N", 'n'}, {"yj", 'y'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        term_.type_at(term_.now() + 10, c.typed);
        // A key giving the other answer comes after: a letter that is not
        // taken lets it answer.
        term_.key_at(term_.now() + 20, c.answer == 'y' ? EXIT : XMIT);
        EXPECT_EQ(sm_query_msg("Go on?"), c.answer);
        EXPECT_EQ(term_.pending_input(), 1u);
        term_.clear_input();
    }
    sm_pset(P_YES, yes.c_str());
    sm_pset(P_NO, no.c_str());
}

TEST(MsgBoxLabels, LabelsComeFromTheirMessagesOrTheBuiltInTexts) {
    EXPECT_STREQ(msgbox_button_label(SM_IDYESALL), "Yes to all");
    EXPECT_STREQ(msgbox_button_label(0), "<none>");
    EXPECT_STREQ(msgbox_button_label(99), "<none>");
    EXPECT_EQ(msgbox_buttons_of_set(15)[0], SM_IDOK);
}

}  // namespace

namespace {

// The display-suppression word of sm_iset is the one that message display and
// queries read: while it is set a box answers its default without showing
// itself and the message line stays as it is.
TEST_F(MsgBoxTest, TheNoDisplayWordSuppressesBoxesAndTheMessageLine) {
    EXPECT_EQ(sm_iset(I_NODISP, 1), 0);
    EXPECT_EQ(sm_inquire(I_NODISP), 1);
    EXPECT_EQ(msg_no_display, 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sm_message_box("Save the changes?", "Title", SM_MB_YESNO | SM_MB_DEFBUTTON2, nullptr), SM_IDNO);
    EXPECT_EQ(sm_query_msg("Go on?"), 'y');
    sm_d_msg_line("hidden", 0);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Save the changes?"), std::string::npos) << printed;
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(scr_current(), nullptr) << "no box was opened";
    sm_flush();
    EXPECT_EQ(term_.line(24).find("hidden"), std::string::npos);
    EXPECT_EQ(sm_iset(I_NODISP, 0), 1);
    EXPECT_EQ(msg_no_display, 0);
}

}  // namespace

namespace {

// The box screen as its key loop first sees it.
struct BoxShape {
    bool taken = false;
    int lines = 0, columns = 0;
    std::vector<std::pair<int, int>> buttons;  // line and column of each button left
    int message_line = 0, message_column = 0, message_length = 0, message_elements = 0, message_max = 0;
    int line_offset = 0, column_offset = 0;
    std::string title;
    std::string cursor_on;
};
BoxShape g_shape;

int note_box_shape(int key) {
    if (g_shape.taken) return key;
    ScreenRecord* s = scr_current();
    if (s == nullptr) return key;
    g_shape.taken = true;
    g_shape.lines = s->lines;
    g_shape.columns = s->columns;
    for (int i = 1; i <= 5; ++i) {
        const FieldRecord* b = scr_field_by_name(("button" + std::to_string(i)).c_str(), s);
        if (b != nullptr) g_shape.buttons.emplace_back(b->elements[0].line, b->elements[0].column);
    }
    const FieldRecord* m = scr_field_by_name("message", s);
    if (m != nullptr) {
        g_shape.message_line = m->elements[0].line;
        g_shape.message_column = m->elements[0].column;
        g_shape.message_length = m->length;
        g_shape.message_elements = m->element_count;
        g_shape.message_max = sm_n_max_occur("message");
    }
    g_shape.line_offset = s->line_offset;
    g_shape.column_offset = s->column_offset;
    int length = 0;
    const uint8_t* title = edit_get(s->header.ext, 36, &length);
    if (title != nullptr) g_shape.title.assign(reinterpret_cast<const char*>(title), strnlen(reinterpret_cast<const char*>(title), static_cast<size_t>(length)));
    if (s->current_element != nullptr) {
        const char* name = sm_name(s->current_element->field_number);
        g_shape.cursor_on = name != nullptr ? name : "";
    }
    return key;
}

// The library screen box takes the width of a long title with its border's
// columns, and the lines of the display when its text needs more, the
// message field then scrolling through every line; it stands in the middle
// of the display with the cursor on its button.
TEST_F(MsgBoxTest, ALongTitleOrTextSizesTheBoxScreen) {
    ASSERT_STREQ(msgbox_button_label(SM_IDOK), "Ok");
    const DisplayGeometry& display = scr_display_geometry();
    std::string many;
    for (int i = 1; i <= display.lines; ++i) many += (i > 1 ? "%N" : "") + std::string("line ") + std::to_string(i);
    const std::string long_title = "A title that runs past the text";
    struct Case {
        const char* what;
        std::string text;
        std::string title;
        int options;
        int lines;
        int message_length, message_elements, message_max;
        const char* cursor_on;
    };
    const Case cases[] = {
        // The title " A title that runs past the text " and the border's
        // columns set the width; gap (width - 4 - 4) / 2.
        {"a title wider than the text", "Done.", long_title, SM_MB_OK, 6, 5, 1, 1, "button1"},
        // More lines than the display holds: the box takes the display's
        // lines and the message field scrolls through all of them.
        {"more lines than the display", many, "", SM_MB_OK, display.lines, 0, display.lines - 6,
         display.lines, "button1"},
    };
    InstalledFunction change{"", ufn_from(note_box_shape), 0, 0, 0, 0};
    sm_install(IK_KEY_CHANGE, &change, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_shape = BoxShape{};
        term_.key_at(term_.now() + 10, XMIT);
        sm_message_box(c.text.c_str(), c.title.c_str(), c.options, nullptr);
        ASSERT_TRUE(g_shape.taken);
        EXPECT_EQ(g_shape.lines, c.lines);
        if (!c.title.empty()) {
            EXPECT_EQ(g_shape.title, " " + c.title + " ");
        }
        if (c.title == long_title) {
            ost_test::ScreenPtr probe = ScreenBuilder("probe", 5, 5).border(7).build();
            const int extra = (probe->border_flags & 0x80) == 0 ? 0 : (probe->border_flags & 0x10) != 0 ? 3 : 2;
            const int width = static_cast<int>(long_title.size()) + 2 + extra;
            EXPECT_EQ(g_shape.columns, width);
            const int gap = (width - 4 - 4) / 2;
            EXPECT_EQ(g_shape.buttons, (std::vector<std::pair<int, int>>{{4, gap + 2}}));
        }
        EXPECT_EQ(g_shape.message_line, 2);
        EXPECT_EQ(g_shape.message_column, 2);
        if (c.message_length != 0) {
            EXPECT_EQ(g_shape.message_length, c.message_length);
        }
        EXPECT_EQ(g_shape.message_elements, c.message_elements);
        EXPECT_EQ(g_shape.message_max, c.message_max);
        EXPECT_EQ(g_shape.cursor_on, c.cursor_on);
        EXPECT_EQ(g_shape.line_offset, (display.lines - g_shape.lines) / 2);
        EXPECT_EQ(g_shape.column_offset, (display.columns - g_shape.columns) / 2);
    }
    int none = 0;
    sm_install(IK_KEY_CHANGE, nullptr, &none);
}

}  // namespace

namespace {

// A question asked while screens are processed unseen (the display's output
// switched off) switches the output on again and shows the question on the
// status line.
TEST_F(MsgBoxTest, AQueryOnTheStatusLineSwitchesTheOutputOnAgain) {
    scr_display_suspend(true);
    term_.key_at(term_.now() + 10, XMIT);
    EXPECT_EQ(sm_query_msg("Go on?"), 'y');
    EXPECT_FALSE(scr_display_suspended());
    scr_display_suspend(false);
}

}  // namespace

namespace {

// A presentation driver that keeps what it is sent for the message box and
// answers from the case.
struct MsgBoxDriverRecord {
    int line_breaks = 0;  // its answer to 1538
    int answer = 0;       // its answer to 1536
    int opened = 0, closed = 0;
    MsgDisplayRequest request{};
    std::string title, text, extra;
    std::vector<std::string> labels;
    std::vector<std::pair<int, int>> after_open;  // busy-cursor and take-down calls after the box was shown
};
MsgBoxDriverRecord g_box_driver;

int msgbox_recording_driver(int operation, int value, void* data) {
    if (operation == PI_CTL_MESSAGE_LINE_BREAKS) return g_box_driver.line_breaks;
    if (g_box_driver.opened > 0 && (operation == XI_DELAY_CURSOR || operation == PI_CTL_MSGDLG_CLOSE))
        g_box_driver.after_open.emplace_back(operation, value);
    if (operation == PI_CTL_MSGDLG_CLOSE) ++g_box_driver.closed;
    if (operation != PI_CTL_MSGDLG_OPEN) return 0;
    ++g_box_driver.opened;
    const auto* r = static_cast<const MsgDisplayRequest*>(data);
    g_box_driver.request = *r;
    g_box_driver.title = r->title != nullptr ? r->title : "(null)";
    g_box_driver.text = r->text != nullptr ? r->text : "(null)";
    g_box_driver.extra = r->extra_text != nullptr ? r->extra_text : "(null)";
    for (const MsgDisplayButton& b : r->buttons) g_box_driver.labels.push_back(b.label != nullptr ? b.label : "");
    return g_box_driver.answer;
}

// With a presentation driver the box is the driver's: the request record it
// gets, the code it answers, or, when it answers 0, the keys the runtime
// reads while the driver's box is shown, and the box taken down after.
TEST_F(MsgBoxTest, ThePresentationDriversBox) {
    sm_msg_set(33037, "&Yes");  // the label message of Yes
    const ControlHook previous = xi_set_control_hook(msgbox_recording_driver);
    const int options = SM_MB_YESNO | SM_MB_ICONQUESTION | SM_MB_DEFBUTTON2 | SM_MB_SYSTEMMODAL;

    // The driver ran the box itself: its answer, and nothing taken down.
    g_box_driver = MsgBoxDriverRecord{};
    g_box_driver.answer = SM_IDNO;
    EXPECT_EQ(sm_message_box("Save the changes?", "Editor", options, "for the driver"), SM_IDNO);
    EXPECT_EQ(g_box_driver.opened, 1);
    EXPECT_EQ(g_box_driver.closed, 0);
    const MsgDisplayRequest& r = g_box_driver.request;
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(g_box_driver.title, "Editor");
    EXPECT_EQ(g_box_driver.text, "Save the changes?");
    EXPECT_EQ(g_box_driver.extra, "for the driver");
    EXPECT_EQ(r.options, options);
    EXPECT_EQ(r.default_button, 1);
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.icon, SM_MB_ICONQUESTION);
    // {present, key character, mnemonic position}: "&Yes" has its "&" at 0,
    // "No" none (its length plus 1).
    EXPECT_EQ(std::vector<int>(r.buttons[0].values, r.buttons[0].values + 3), (std::vector<int>{1, '6', 1}));
    EXPECT_EQ(std::vector<int>(r.buttons[1].values, r.buttons[1].values + 3), (std::vector<int>{1, '7', 3}));
    EXPECT_EQ(std::vector<int>(r.buttons[2].values, r.buttons[2].values + 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(g_box_driver.labels, (std::vector<std::string>{"&Yes", "No", "", "", ""}));
    EXPECT_EQ(r.mnemonics[0].character, 'Y');
    EXPECT_EQ(r.mnemonics[0].code, SM_IDYES);
    EXPECT_EQ(r.mnemonics[1].character, 0);
    EXPECT_EQ(r.mnemonics[1].code, SM_IDNO);

    // The driver leaves the keys to the runtime.
    struct Case {
        const char* what;
        int set;
        std::vector<int> keys;
        int answer;
    };
    const Case cases[] = {
        {"the mnemonic in either case", SM_MB_YESNO, {'y'}, SM_IDYES},
        {"a code key", SM_MB_YESNO, {'7'}, SM_IDNO},
        {"EXIT answers No", SM_MB_YESNO, {EXIT}, SM_IDNO},
        {"EXIT rings on Abort/Retry/Ignore, then a code key", SM_MB_ABORTRETRYIGNORE, {EXIT, '5'}, SM_IDIGNORE},
        {"other keys are ignored", SM_MB_OKCANCEL, {'x', TAB, XMIT, '2'}, SM_IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_box_driver = MsgBoxDriverRecord{};
        for (size_t i = 0; i < c.keys.size(); ++i) term_.key_at(term_.now() + 10 * static_cast<uint32_t>(i + 1), c.keys[i]);
        EXPECT_EQ(sm_message_box("Go on?", "", c.set, nullptr), c.answer);
        EXPECT_EQ(g_box_driver.opened, 1);
        EXPECT_EQ(g_box_driver.closed, 1);
        EXPECT_EQ(term_.pending_input(), 0u);
    }

    // A busy indicator that was on shows again at once before the box is
    // taken down.
    g_box_driver = MsgBoxDriverRecord{};
    sm_delay_cursor(SM_BUSY_CURSOR);
    term_.key_at(term_.now() + 10, XMIT);
    term_.key_at(term_.now() + 20, '1');
    EXPECT_EQ(sm_message_box("Go on?", "", SM_MB_OK, nullptr), SM_IDOK);
    EXPECT_EQ(g_box_driver.after_open,
              (std::vector<std::pair<int, int>>{{XI_DELAY_CURSOR, SM_TEMP_BUSY_CURSOR}, {PI_CTL_MSGDLG_CLOSE, 0}}));
    sm_delay_cursor(SM_DEFAULT_CURSOR);

    // The lines of a wrapped text are joined by blanks, or by line feeds
    // when the driver asks for hard breaks; a break of the text stays one.
    const std::string words = std::string(60, 'a') + " " + std::string(30, 'b');
    const struct {
        std::string text;
        int line_breaks;
        std::string sent;
    } texts[] = {
        {words, 0, std::string(60, 'a') + " " + std::string(30, 'b')},
        {words, 1, std::string(60, 'a') + "\n" + std::string(30, 'b')},
        {"one%Ntwo", 0, "one\ntwo"},
        {"", 0, " "},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        g_box_driver = MsgBoxDriverRecord{};
        g_box_driver.answer = SM_IDOK;
        g_box_driver.line_breaks = t.line_breaks;
        EXPECT_EQ(sm_message_box(t.text.c_str(), nullptr, SM_MB_OK, nullptr), SM_IDOK);
        EXPECT_EQ(g_box_driver.text, t.sent);
        EXPECT_EQ(g_box_driver.title, "");
    }
    xi_set_control_hook(previous);
    sm_msg_set(33037, nullptr);
}

}  // namespace
