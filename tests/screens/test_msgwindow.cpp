// The message window ("ixmessage") and the message box screen ("ixmsgbox")
// fitted to their texts and buttons, the message directives, the error-display
// hook and the help window of a wrong key, on the character-cell display with
// the scripted terminal. The screens are built as the system library ships
// them: push buttons first, the protected array "message" last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "foundation/msgtable.h"
#include "foundation/statusbar.h"
#include "interaction/keycodes.h"
#include "interaction/keyhandler.h"
#include "props/appprops.h"
#include "props/objhdr.h"
#include "screens/fieldindex.h"
#include "screens/memform.h"
#include "screens/msgbox.h"
#include "screens/msgline.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_option.h"
#include "sm_window.h"
#include "support/objwriter.h"
#include "test_display_support.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

constexpr int kMsgStatusRow = 24;

// What the display showed when the first key was read.
struct Snapshot {
    bool taken = false;
    std::string name;
    int lines = 0, columns = 0;
    std::vector<std::string> rows;   // the terminal's lines
    struct Button {
        bool shown;
        int line, column, length;
        std::string text;
        int key;                      // ATTR_KEY, -1 none
    };
    std::vector<Button> buttons;      // by the names asked for
    std::vector<std::string> message; // the occurrences of "message"
    std::string title;
    std::string current;              // the field the cursor is on
    int mouse_routing = -1;           // the routing bits of MOUS
};

Snapshot g_snap;
std::vector<std::string> g_button_names;
const ost_test::ScriptTerminal* g_term = nullptr;

// An element's text without the blanks around it (button labels are centred).
std::string field_text(const ElementRecord& e) {
    std::string text(e.text, static_cast<size_t>(e.field->length));
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    return text;
}

int routing_of(int key);

int snapshot_hook(int key) {
    if (g_snap.taken) return key;
    g_snap.taken = true;
    g_snap.mouse_routing = routing_of(MOUS);
    for (int row = 0; row < 25; ++row) g_snap.rows.push_back(g_term->line(row));
    ScreenRecord* s = scr_current();
    if (s == nullptr) return key;
    g_snap.name = s->name != nullptr ? s->name : "";
    g_snap.lines = s->lines;
    g_snap.columns = s->columns;
    char title[256] = "";
    if (edit_text(s->header.ext, ATTR_CODE_TITLE, title, sizeof title) >= 0) g_snap.title = title;
    for (const std::string& b : g_button_names) {
        FieldRecord* f = scr_field_by_name(b.c_str(), s);
        if (f == nullptr) continue;
        const uint8_t* item = edit_find(f->header.ext, ATTR_KEY);
        g_snap.buttons.push_back({(f->widget_flags & WIDGET_HIDDEN_MASK) == 0, f->elements[0].line,
                                  f->elements[0].column, f->length, field_text(f->elements[0]),
                                  item != nullptr ? (item[2] << 8) | item[3] : -1});
    }
    if (FieldRecord* m = scr_field_by_name("message", s); m != nullptr)
        for (int i = 0; i < m->element_count; ++i) g_snap.message.push_back(field_text(m->elements[i]));
    if (s->current_element != nullptr) {
        char current[256] = "";
        edit_text(s->current_element->field->header.ext, EDIT_CODE_NAME, current, sizeof current);
        g_snap.current = current;
    }
    return key;
}

// A key's routing bits (read by setting them and putting them back).
int routing_of(int key) {
    const int bits = sm_keyoption(key, KEY_ROUTING, 0);
    sm_keyoption(key, KEY_ROUTING, bits);
    return bits;
}

int shows(const Snapshot& s, const std::string& text) {
    int n = 0;
    for (const std::string& row : s.rows) n += row.find(text) != std::string::npos ? 1 : 0;
    return n;
}

class MsgWindowTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(key_tables_init(), 0);
        msgl_reset();
        msg_busy = 0;
        msg_no_display = 0;
        if (sb_current() == nullptr) {
            ASSERT_EQ(sb_create(), 0);
        }
        ScreenBuilder window("ixmessage", 8, 40);
        window.border(7);
        window.field("ok", 6, 10, 8).widget(WT_PUSH_BUTTON);
        window.field("cancel", 6, 20, 8).widget(WT_PUSH_BUTTON);
        window.field("message", 1, 2, 30).array(4).protect(PROT_ALL);
        window_ = window.bytes();
        ASSERT_EQ(memform_add("ixmessage", window_.data(), static_cast<long>(window_.size())), 0);
        box_ = display_test::message_box_screen().bytes();
        ASSERT_EQ(memform_add("ixmsgbox", box_.data(), static_cast<long>(box_.size())), 0);
        g_snap = Snapshot{};
        g_term = &term_;
        ASSERT_EQ(ufn_install_hook(IK_KEY_CHANGE, ufn_from(snapshot_hook)), 0);
    }
    void TearDown() override {
        ufn_install_hook(IK_KEY_CHANGE, nullptr);
        g_term = nullptr;
        memform_clear();
        msgl_reset();
        for (int n : {SM_SP1, SM_SP2, SM_MESSAGE_TITLE, 33044}) sm_msg_set(n, nullptr);
        DisplayTest::TearDown();
    }
    void keys(const std::vector<int>& codes) {
        for (size_t i = 0; i < codes.size(); ++i) term_.key_at(term_.now() + 10 * static_cast<uint32_t>(i + 1), codes[i]);
    }
    std::string status() {
        sm_flush();
        std::string line = term_.line(kMsgStatusRow);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    std::vector<uint8_t> window_, box_;
};

// ---- Message boxes ---------------------------------------------------------------------

TEST_F(MsgWindowTest, TheBoxIsFittedToItsTextAndButtons) {
    g_button_names = {"button1", "button2", "button3", "button4", "button5"};
    sm_msg_set(33044, "Question");
    keys({XMIT});
    EXPECT_EQ(sm_message_box("Save the changes?", "Orders", SM_MB_YESNOCANCEL | SM_MB_ICONQUESTION | SM_MB_DEFBUTTON2,
                             nullptr),
              SM_IDNO);
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.name, "ixmsgbox");
    // Five lines more than the text; as wide as the buttons (5 + 4 + 8, one
    // column each and 5 more), the text (17 + 4) or the title, the widest.
    EXPECT_EQ(g_snap.lines, 6);
    EXPECT_EQ(g_snap.columns, 25);
    EXPECT_EQ(g_snap.title, " Question Orders ");
    // Buttons on the line before the last, a gap of (25 - 17 - 4) / 4 = 1
    // between them, the first at the gap plus 2; each answers its code. The
    // buttons the type does not use are removed.
    ASSERT_EQ(g_snap.buttons.size(), 3u);
    const struct {
        int column, length;
        const char* text;
        int key;
    } want[] = {{3, 5, "Yes", SM_IDYES}, {9, 4, "No", SM_IDNO}, {14, 8, "Cancel", SM_IDCANCEL}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_TRUE(g_snap.buttons[i].shown);
        EXPECT_EQ(g_snap.buttons[i].line, 4);
        EXPECT_EQ(g_snap.buttons[i].column, want[i].column);
        EXPECT_EQ(g_snap.buttons[i].length, want[i].length);
        EXPECT_EQ(g_snap.buttons[i].text, want[i].text);
        EXPECT_EQ(g_snap.buttons[i].key, want[i].key);
    }
    EXPECT_EQ(g_snap.message, std::vector<std::string>{"Save the changes?"});
    EXPECT_EQ(g_snap.current, "button2");  // the default button
    EXPECT_EQ(shows(g_snap, "Save the changes?"), 1);
    EXPECT_EQ(scr_current(), nullptr);
}

TEST_F(MsgWindowTest, ALongBoxTextIsBrokenIntoLinesOfTheMessageArray) {
    const std::string text = std::string(60, 'a') + " " + std::string(30, 'b') + "%Nlast";
    keys({XMIT});
    EXPECT_EQ(sm_message_box(text.c_str(), "", SM_MB_OK, nullptr), SM_IDOK);
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.message, (std::vector<std::string>{std::string(60, 'a'), std::string(30, 'b'), "last"}));
    EXPECT_EQ(g_snap.lines, 8);
    EXPECT_EQ(g_snap.columns, 64);
}

TEST_F(MsgWindowTest, TabMovesBetweenTheButtons) {
    keys({TAB, TAB, XMIT});
    EXPECT_EQ(sm_message_box("Apply?", "t", SM_MB_YESALLNOALLCANCEL, nullptr), SM_IDNO);
}

// ---- The message window --------------------------------------------------------------------

TEST_F(MsgWindowTest, AMessageTooLongForTheStatusLineOpensTheWindow) {
    g_button_names = {"ok", "cancel"};
    sm_msg_set(SM_MESSAGE_TITLE, "Message");
    const std::string text = std::string(50, 'x') + " " + std::string(50, 'y');
    keys({' '});
    sm_emsg(text.c_str());
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.name, "ixmessage");
    EXPECT_EQ(g_snap.title, "Message");
    EXPECT_EQ(g_snap.message, (std::vector<std::string>{std::string(50, 'x'), std::string(50, 'y')}));
    // Two text lines: line value 4, the window 4 + 3 lines; as wide as the
    // widest line from column 3, plus 2.
    EXPECT_EQ(g_snap.lines, 7);
    EXPECT_EQ(g_snap.columns, 55);
    // The cancel button is removed.
    ASSERT_EQ(g_snap.buttons.size(), 1u);
    // The OK button is centred on line 5 and closes the window (EXIT).
    EXPECT_EQ(g_snap.buttons[0].text, "Ok");
    EXPECT_EQ(g_snap.buttons[0].line, 5);
    EXPECT_EQ(g_snap.buttons[0].column, (55 - 4) / 2);
    EXPECT_EQ(g_snap.buttons[0].key, EXIT);
    EXPECT_EQ(g_snap.current, "ok");
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(msg_busy, 0);
}

TEST_F(MsgWindowTest, TheOkButtonClosesTheWindow) {
    keys({XMIT});
    sm_emsg("one%Ntwo");
    EXPECT_TRUE(g_snap.taken);
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(scr_current(), nullptr);
}

TEST_F(MsgWindowTest, ALineBreakInAMessageGivesTheWindowTwoLines) {
    keys({' '});
    sm_emsg("first line%Nsecond line");
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.message, (std::vector<std::string>{"first line", "second line"}));
}

TEST_F(MsgWindowTest, AWindowPositionIsRelativeToTheCurrentScreenWhenSigned) {
    show(ScreenBuilder("base", 20, 70).field("f", 1, 1, 5).build(), 3, 10);
    keys({' '});
    sm_emsg("%W(+2,+5)placed");
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.name, "ixmessage");
    EXPECT_EQ(shows(g_snap, "placed"), 1);
    // Without a border on the base screen the window's first line is line 5 (its
    // border), the text one line and two columns inside.
    EXPECT_NE(g_snap.rows[6].find("placed"), std::string::npos) << g_snap.rows[6];
}

TEST_F(MsgWindowTest, AQuestionInTheWindowHasYesAndNo) {
    g_button_names = {"ok", "cancel"};
    const std::string question = std::string(70, 'q') + " " + std::string(20, 'r') + "?";
    keys({XMIT});
    EXPECT_EQ(sm_query_msg(question.c_str()), 'y');
    ASSERT_TRUE(g_snap.taken);
    ASSERT_EQ(g_snap.buttons.size(), 2u);
    EXPECT_EQ(g_snap.buttons[0].text, "Yes");
    EXPECT_EQ(g_snap.buttons[1].text, "No");
    EXPECT_TRUE(g_snap.buttons[1].shown);
    EXPECT_EQ(g_snap.buttons[0].line, g_snap.buttons[1].line);
    g_snap = Snapshot{};
    keys({EXIT});
    EXPECT_EQ(sm_query_msg(question.c_str()), 'n');
    EXPECT_EQ(scr_current(), nullptr);

    // While the question waits the mouse key is processed locally (1); the
    // routing it had comes back after.
    const int saved_mouse = routing_of(MOUS);
    sm_keyoption(MOUS, KEY_ROUTING, 3);
    const struct {
        std::vector<int> keys;
        int answer;
    } cases[] = {{{XMIT}, 'y'}, {{CLWIN}, 'n'}, {{ABORT}, 'y'}};
    const int abort_flag = sm_isabort(ABT_OFF);  // ABORT keys are taken
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        g_snap = Snapshot{};
        keys(c.keys);
        EXPECT_EQ(sm_query_msg(question.c_str()), c.answer);
        EXPECT_EQ(g_snap.mouse_routing, 1);
        EXPECT_EQ(routing_of(MOUS), 3);
        EXPECT_EQ(scr_current(), nullptr);
        EXPECT_EQ(term_.pending_input(), 0u);
    }
    sm_keyoption(MOUS, KEY_ROUTING, saved_mouse);
    sm_isabort(abort_flag);
}

TEST_F(MsgWindowTest, AWindowOfMwindowStaysOpenForItsCaller) {
    const int routing = routing_of(XMIT);
    ASSERT_EQ(sm_mwindow("%Tinotice", 2, 3), 0);
    ScreenRecord* window = scr_current();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->name, "ixmessage");
    FieldRecord* message = scr_field_by_name("message", window);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(field_text(message->elements[0]), "notice");
    EXPECT_EQ(msg_busy, 0);
    // Nothing waits in it, so the keys are as the caller had them.
    EXPECT_EQ(routing_of(XMIT), routing);
    sm_close_screen();
    EXPECT_EQ(scr_current(), nullptr);
}

// While a message waits in its window, the status line follows its sources
// again when the busy message or the busy cursor was on, so that the busy
// state stays in view; otherwise it keeps still until the message is
// acknowledged.
TEST_F(MsgWindowTest, TheStatusLineFollowsItsSourcesInTheWindowOnlyWhenBusy) {
    static int kind_in_wait = -1;
    const struct {
        const char* what;
        int status;
        int cursor;
        bool follows;
    } cases[] = {
        {"busy message", -1, SM_DEFAULT_CURSOR, true},
        {"busy cursor", 0, SM_BUSY_CURSOR, true},
        {"neither", 0, SM_DEFAULT_CURSOR, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        msgl_reset();
        sm_setstatus(c.status);
        sm_delay_cursor(c.cursor);
        kind_in_wait = -1;
        ufn_install_hook(IK_KEY_CHANGE, ufn_from(+[](int key) {
                             if (kind_in_wait < 0) {
                                 sm_d_msg_line("set while waiting", 0);
                                 kind_in_wait = msgl_last_kind();
                             }
                             return key;
                         }));
        keys({' '});
        sm_emsg((std::string(50, 'x') + " " + std::string(50, 'y')).c_str());
        EXPECT_EQ(kind_in_wait == MSGL_MESSAGE_LINE, c.follows);
        sm_d_msg_line("", 0);
        sm_delay_cursor(SM_DEFAULT_CURSOR);
        sm_setstatus(0);
    }
}

// ---- Acknowledgement and the help window ------------------------------------------------------

TEST_F(MsgWindowTest, TheFirstWrongKeyOpensTheHelpWindow) {
    sm_msg_set(SM_SP1, "Wrong key");
    sm_msg_set(SM_SP2, "Press the space bar");
    opt_set_direct(ER_SP_WIND, 1);
    // The snapshot is taken at the second key, inside the help window.
    keys({'x', ' '});
    g_snap.taken = true;
    int calls = 0;
    static int* counter = nullptr;
    counter = &calls;
    ufn_install_hook(IK_KEY_CHANGE, ufn_from(+[](int key) {
                         if (++*counter == 2) {
                             g_snap.taken = false;
                             snapshot_hook(key);
                         }
                         return key;
                     }));
    sm_emsg("%Mdread me");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(g_snap.name, "ixmessage");
    EXPECT_EQ(g_snap.message, (std::vector<std::string>{"Wrong key", "Press the space bar"}));
    EXPECT_EQ(controls_of(TIO_C_BELL), 0);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(status(), "");
}

TEST_F(MsgWindowTest, TheKeysAreAsBeforeAfterTheHelpWindow) {
    opt_set_direct(ER_SP_WIND, 1);
    opt_set_direct(ER_ACK_KEY, XMIT);
    const int xmit = routing_of(XMIT);
    const int mouse = routing_of(MOUS);
    keys({'x', XMIT});
    sm_emsg("%Mdread me");
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(routing_of(XMIT), xmit);
    EXPECT_EQ(routing_of(MOUS), mouse);
}

TEST_F(MsgWindowTest, WithoutTheHelpWindowAWrongKeyRings) {
    opt_set_direct(ER_SP_WIND, 0);
    keys({'x', 'y', ' '});
    sm_emsg("%Mdread me");
    EXPECT_EQ(controls_of(TIO_C_BELL), 2);
    EXPECT_EQ(term_.pending_input(), 0u);
}

// ---- Directives -----------------------------------------------------------------------------

struct DirectiveCase {
    const char* text;
    const char* rest;
    bool bell;
    int ack_mode;   // with ER_KEYUSE 0
    int timeout;
    const char* kind;
    bool window;
};
const DirectiveCase kDirectiveCases[] = {
    {"%Bhello", "hello", true, 0, 0, "", false},
    {"%Muhello", "hello", false, 1, 0, "", false},
    {"%Mu%Mdhello", "hello", false, 0, 0, "", false},
    {"%Mt5hello", "hello", false, 0, 5, "", false},
    {"%Mt(25)hello", "hello", false, 0, 25, "", false},
    {"%Mthello", "hello", false, 0, 10, "", false},
    {"%Tqhello", "hello", false, 0, 0, "q", false},
    {"%T(yn)hello", "hello", false, 0, 0, "(yn)", false},
    {"%B%Mt5%Wthere", "there", true, 0, 5, "", true},
    {"%W%Bhello", "%Bhello", false, 0, 0, "", true},  // %W comes last
    {"%%hello", "%%hello", false, 0, 0, "", false},
    {"%", "%", false, 0, 0, "", false},
    {"%M", "%M", false, 0, 0, "", false},
    {"%T", "%T", false, 0, 0, "", false},
};

TEST(MsgDirectives, TheyAreTakenOffTheFrontOfTheText) {
    for (const DirectiveCase& c : kDirectiveCases) {
        SCOPED_TRACE(c.text);
        const MsgDirectives d = msg_directives_parse(c.text, 0);
        EXPECT_STREQ(d.text, c.rest);
        EXPECT_EQ(d.bell, c.bell);
        EXPECT_EQ(d.ack_mode, c.ack_mode);
        EXPECT_EQ(d.timeout, c.timeout);
        EXPECT_STREQ(d.kind, c.kind);
        EXPECT_EQ(d.window, c.window);
    }
}

TEST_F(MsgWindowTest, ADialogKindIsNotShown) {
    keys({' '});
    sm_emsg("%Teplain");
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.name, "");  // on the status line, no window
    EXPECT_EQ(g_snap.rows[kMsgStatusRow].rfind("plain", 0), 0u) << g_snap.rows[kMsgStatusRow];
}

// ---- The error-display hook ---------------------------------------------------------------------

struct HookCall {
    int number;
    std::string text;
    intptr_t labelled;
};
std::vector<HookCall> g_hook_calls;
int g_hook_answer = 1;

int error_hook(int number, void* text, void* labelled) {
    g_hook_calls.push_back({number, static_cast<const char*>(text), reinterpret_cast<intptr_t>(labelled)});
    return g_hook_answer;
}

TEST_F(MsgWindowTest, TheErrorDisplayHookTakesTheMessageFirst) {
    g_hook_calls.clear();
    g_hook_answer = 1;
    ASSERT_EQ(ufn_install_hook(IK_ERROR_DISPLAY, ufn_from(error_hook)), 0);
    sm_qui_msg("%Btaken");
    sm_msg_set(32900, "numbered");
    sm_femsg(32900, nullptr);
    ASSERT_EQ(g_hook_calls.size(), 2u);
    EXPECT_EQ(g_hook_calls[0].text, "taken");  // without its directives
    EXPECT_EQ(g_hook_calls[0].labelled, 1);
    EXPECT_EQ(g_hook_calls[0].number, -1);
    EXPECT_EQ(g_hook_calls[1].text, "numbered");
    EXPECT_EQ(g_hook_calls[1].labelled, 0);
    EXPECT_EQ(g_hook_calls[1].number, 32900);
    EXPECT_EQ(g_snap.taken, false);  // no key was awaited
    EXPECT_EQ(status(), "");
    // A hook that answers 0 leaves the message to the display.
    g_hook_answer = 0;
    msg_no_display = 1;
    testing::internal::CaptureStderr();
    sm_emsg("shown too");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown too\n");
    EXPECT_EQ(g_hook_calls.size(), 3u);
    msg_no_display = 0;
    ufn_install_hook(IK_ERROR_DISPLAY, nullptr);
    sm_msg_set(32900, nullptr);
}

}  // namespace

namespace {

// An application run for the web shows even a short message in the window.
TEST_F(MsgWindowTest, UnderTheWebFlagEveryMessageGoesToTheWindow) {
    keys({' '});
    pr_app_web_flag(1);
    sm_emsg("%Mdshort");
    pr_app_web_flag(0);
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.name, "ixmessage");
    EXPECT_EQ(g_snap.message, std::vector<std::string>{"short"});
    EXPECT_EQ(scr_current(), nullptr);
}

}  // namespace

namespace {

// Without a presentation driver a box on a wide display takes lines as wide
// as the display allows, not the 78 columns of a driver's box.
TEST_F(MsgWindowTest, OnAWideDisplayABoxLineReachesTwoColumnsFromTheEdge) {
    display_test::load_video(display_test::test_video(25, 120));
    scr_image_buffers_alloc();
    const std::string text = std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(30, 'c');
    keys({XMIT});
    EXPECT_EQ(sm_message_box(text.c_str(), "", SM_MB_OK, nullptr), SM_IDOK);
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.message, std::vector<std::string>{text});
    EXPECT_EQ(g_snap.columns, static_cast<int>(text.size()) + 4);
}

}  // namespace

namespace {

// Each entry point of the display core: whether it puts the error label in
// front, where a null text takes its message from, and that the variants which
// show a message although the current screen hides its cursor clear that flag
// for the call only.
TEST_F(MsgWindowTest, EachEntryPointIsLabelledAsItsKindSays) {
    constexpr uint32_t kCursorOff = 0x800;
    static uint32_t flag_in_call = 0;
    ScreenRecord* base = show(ScreenBuilder("base", 10, 40).field("f", 1, 1, 5).build(), 0, 0);
    ASSERT_NE(base, nullptr);
    sm_msg_set(32901, "numbered");
    g_hook_answer = 1;
    ASSERT_EQ(ufn_install_hook(IK_ERROR_DISPLAY, ufn_from(+[](int number, void* text, void* labelled) {
                  flag_in_call = scr_current() != nullptr ? scr_current()->flags & kCursorOff : 0;
                  return error_hook(number, text, labelled);
              })),
              0);
    const struct {
        const char* what;
        void (*call)();
        const char* text;
        int labelled;
        bool clears_flag;
    } kCases[] = {
        {"sm_emsg", [] { sm_emsg("plain"); }, "plain", 0, false},
        {"sm_femsg with a text", [] { sm_femsg(32901, "given"); }, "given", 0, false},
        {"sm_femsg without one", [] { sm_femsg(32901, nullptr); }, "numbered", 0, false},
        {"sm_qui_msg", [] { sm_qui_msg("plain"); }, "plain", 1, false},
        {"sm_fqui_msg", [] { sm_fqui_msg(32901, nullptr); }, "numbered", 1, false},
        {"sm_err_reset", [] { sm_err_reset("plain"); }, "plain", 0, true},
        {"sm_ferr_reset", [] { sm_ferr_reset(32901, nullptr); }, "numbered", 0, true},
        {"sm_quiet_err", [] { sm_quiet_err("plain"); }, "plain", 1, true},
        {"sm_fquiet_err", [] { sm_fquiet_err(32901, nullptr); }, "numbered", 1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        g_hook_calls.clear();
        base->flags |= kCursorOff;
        c.call();
        ASSERT_EQ(g_hook_calls.size(), 1u);
        EXPECT_EQ(g_hook_calls[0].text, c.text);
        EXPECT_EQ(g_hook_calls[0].labelled, c.labelled);
        EXPECT_EQ(flag_in_call, c.clears_flag ? 0u : kCursorOff);
        EXPECT_EQ(base->flags & kCursorOff, kCursorOff);  // put back after the call
    }
    ufn_install_hook(IK_ERROR_DISPLAY, nullptr);
    sm_msg_set(32901, nullptr);
}

// A message asked for while messages are suppressed, while another one is
// shown, or taken by the intercept hook goes no further; a null text with no
// number shows nothing.
TEST_F(MsgWindowTest, DroppedMessagesReachNoDisplay) {
    static int intercept_answer = 0;
    static std::vector<std::string> intercepted;
    g_hook_answer = 1;
    ASSERT_EQ(ufn_install_hook(IK_ERROR_DISPLAY, ufn_from(error_hook)), 0);
    const struct {
        const char* what;
        int suppressed, busy;
        bool intercept;
        int answer;
        const char* text;
        size_t want_shown;
        size_t want_intercepted;
    } kCases[] = {
        {"an ordinary message", 0, 0, false, 0, "hello", 1, 0},
        {"messages suppressed", 1, 0, false, 0, "hello", 0, 0},
        {"another message being shown", 0, 1, false, 0, "hello", 0, 0},
        {"the intercept hook takes it", 0, 0, true, 3, "hello", 0, 1},
        {"the intercept hook leaves it", 0, 0, true, 0, "hello", 1, 1},
        {"no text and no number", 0, 0, true, 0, nullptr, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        g_hook_calls.clear();
        intercepted.clear();
        intercept_answer = c.answer;
        msg_suppressed = c.suppressed;
        msg_busy = c.busy;
        MsgInterceptHook previous = msg_set_intercept(
            c.intercept ? +[](const char* text, int) {
                intercepted.push_back(text != nullptr ? text : "<null>");
                return intercept_answer;
            }
                        : nullptr);
        sm_femsg(-1, c.text);
        msg_set_intercept(previous);
        msg_suppressed = 0;
        msg_busy = 0;
        EXPECT_EQ(g_hook_calls.size(), c.want_shown);
        EXPECT_EQ(intercepted.size(), c.want_intercepted);
    }
    ufn_install_hook(IK_ERROR_DISPLAY, nullptr);
}

// The keys that end the wait for acknowledgement: on the status line the
// acknowledgement key and ABORT; in the window also XMIT, EXIT and CLWIN.
// Every other key rings the bell (the help window is off here). Keys typed
// before the message appeared are discarded: they neither acknowledge it nor
// act after it.
TEST_F(MsgWindowTest, OnlyItsKeysEndTheWaitForAcknowledgement) {
    const int ack = sm_option(ER_ACK_KEY, OPTION_READ_ONLY);
    const int help = sm_option(ER_SP_WIND, 0);
    const int abort_flag = sm_isabort(ABT_OFF);
    const std::string wide = std::string(50, 'w') + " " + std::string(50, 'w');
    const struct {
        const char* what;
        bool window;
        int ack_key;
        std::vector<int> typed_before;  // waiting when the message is asked for
        std::vector<int> keys;          // typed while it waits
        int want_bells;
    } kCases[] = {
        {"the space bar", false, ' ', {}, {' '}, 0},
        {"another acknowledgement key", false, 'z', {}, {' ', 'z'}, 1},
        {"XMIT on the status line is a wrong key", false, ' ', {}, {XMIT, 'q', ' '}, 2},
        {"ABORT", false, ' ', {}, {ABORT}, 0},
        {"EXIT on the status line is a wrong key", false, ' ', {}, {EXIT, ' '}, 1},
        {"XMIT in the window", true, ' ', {}, {XMIT}, 0},
        {"EXIT in the window", true, ' ', {}, {EXIT}, 0},
        {"CLWIN in the window", true, ' ', {}, {CLWIN}, 0},
        {"a letter in the window", true, ' ', {}, {'q', ' '}, 1},
        {"an acknowledgement typed before", false, ' ', {' ', 'k'}, {'q', ' '}, 1},
        {"XMIT typed before the window", true, ' ', {XMIT}, {'q', EXIT}, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        sm_option(ER_ACK_KEY, c.ack_key);
        sm_isabort(ABT_OFF);  // an ABORT of an earlier case is no longer pending
        const int bells = controls_of(TIO_C_BELL);
        for (int key : c.typed_before) term_.key_at(term_.now(), key);
        keys(c.keys);
        sm_emsg(c.window ? wide.c_str() : "%Mdwait");
        EXPECT_EQ(term_.pending_input(), 0u);
        EXPECT_EQ(controls_of(TIO_C_BELL) - bells, c.want_bells);
        EXPECT_EQ(scr_current(), nullptr);
        EXPECT_EQ(msg_busy, 0);
        EXPECT_EQ(status(), "");
    }
    sm_isabort(abort_flag);
    sm_option(ER_SP_WIND, help);
    sm_option(ER_ACK_KEY, ack);
}

// A message of more lines than the display can show: the window takes the
// display's lines minus 3 and its message array scrolls through the rest.
TEST_F(MsgWindowTest, AMessageTallerThanTheDisplayScrollsInItsWindow) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += (i > 1 ? "%N" : "") + std::string("line ") + std::to_string(i);
    keys({' '});
    sm_emsg(text.c_str());
    ASSERT_TRUE(g_snap.taken);
    EXPECT_EQ(g_snap.name, "ixmessage");
    EXPECT_EQ(g_snap.lines, 24);
    ASSERT_FALSE(g_snap.message.empty());
    EXPECT_EQ(g_snap.message.front(), "line 1");
    EXPECT_EQ(g_snap.message.size(), 19u);
    EXPECT_EQ(g_snap.message.back(), "line 19");
    EXPECT_EQ(shows(g_snap, "line 20"), 0);
    EXPECT_EQ(scr_current(), nullptr);
}

}  // namespace

namespace {

// A key named in a message text shows as the key file labels it: on the status
// line and in the window alike; a key without a label shows its built-in name.
TEST_F(MsgWindowTest, AKeyInAMessageShowsItsLabel) {
    const auto image = ost_test::ObjWriter()
                                      .header(0x0502, KEY_FILE_KIND)
                                      .record(11, 1, 1, ost_test::BeBytes().u16(PF1).text("\x01"))
                                      .record(12, 0, 1, ost_test::BeBytes().s16(PF1).s16(0).text0("Help"))
                                      .end()
                                      .bytes();
    ASSERT_EQ(keyinit_memory(image.data(), static_cast<long>(image.size())), 0);
    const std::string wide = "Press %KPF1; " + std::string(50, 'x') + " " + std::string(30, 'y');
    const struct {
        const char* what;
        std::string text;
        int row;  // where the text shows: the status line, else the window's first message line
        const char* want;
    } kCases[] = {
        {"on the status line", "%MdPress %KPF1; now", kMsgStatusRow, "Press Help now"},
        {"a key without a label", "%MdPress %KPF2; now", kMsgStatusRow, "Press PF2 now"},
        {"in the window", wide, -1, "Press Help xxx"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        g_snap = Snapshot{};
        keys({' '});
        sm_emsg(c.text.c_str());
        ASSERT_TRUE(g_snap.taken);
        if (c.row >= 0) {
            EXPECT_EQ(g_snap.rows[static_cast<size_t>(c.row)].rfind(c.want, 0), 0u) << g_snap.rows[c.row];
        } else {
            ASSERT_FALSE(g_snap.message.empty());
            EXPECT_EQ(g_snap.message[0].rfind(c.want, 0), 0u) << g_snap.message[0];
        }
    }
    key_labels_free();
    ASSERT_EQ(key_tables_init(), 0);
}

}  // namespace
