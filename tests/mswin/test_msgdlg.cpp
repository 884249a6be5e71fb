// The message dialog (op 2560) and the runtime's message path over the
// Windows driver: messages, queries and message boxes of a program run in
// this process, answered through the window layer's script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/startup.h"
#include "mswin/mw3d.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwform.h"
#include "mswin/mwmsgdlg.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pimouse.h"
#include "pi/pimsg.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xiscreen.h"
#include "sm_display.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_msgs.h"
#include "support/childrun.h"
#include "support/errprint.h"
#include "support/fakepidriver.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

// The texts of the frame's status line that the layer sends to the driver
// (op 2304), seen by a recording fake in front of the driver's entry.
class StatusLineSeen {
public:
    void start() {
        fake_.emplace();
        fake_->pass_through(wc_driver_entry);
        fake_->handle(PI_OP_STATUS_WRITE, [this](int arg, void* data) {
            const auto* record = static_cast<const PiStatusWriteRecord*>(data);
            if (record->change != nullptr && record->change->buffer != nullptr) {
                char text[PI_STATUS_CELLS + 1] = {};
                xi_statline_get_text(record->change->buffer, text, PI_STATUS_CELLS);
                texts_.emplace_back(text);
            }
            return wc_driver_entry(PI_OP_STATUS_WRITE, arg, data);
        });
    }
    void stop() { fake_.reset(); }
    // True when a text sent began with the words.
    bool sent(const std::string& words) const {
        for (const std::string& t : texts_)
            if (t.rfind(words, 0) == 0) return true;
        return false;
    }
    std::string all() const {
        std::string out;
        for (const std::string& t : texts_) out += "[" + t + "]";
        return out;
    }

private:
    std::optional<ost_test::FakePiDriver> fake_;
    std::vector<std::string> texts_;
};

class MessageDialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        mswin_test_fresh();
        ini_ = dir_.write("a.ini", "[Ostrivans Options]\nFrameTitle=The frame\n");
    }
    void TearDown() override { mswin_test_forget(); }

    // Runs the program on a small start screen; once it waits for input the
    // steps play, then Escape closes the start screen and the harness the application.
    int run(winsys::Script steps) {
        steps.key(VK_ESCAPE);
        return mswin_run_program(image_, {"-ini", ini_, "start"}, mswin_when_ready(steps)).result;
    }

    ost_test::TempDir dir_;
    std::string ini_;
    const std::vector<uint8_t> image_ = ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
};

TEST_F(MessageDialog, EachKindIsAStandardBoxWithItsIconAndTheMessageTitleAsCaption) {
    struct Case {
        const char* text;   // with its dialog-kind directive
        const char* shown;
        UINT type;
    };
    const Case cases[] = {
        {"%TeAn error", "An error", MB_ICONERROR},
        {"%TiSome news", "Some news", MB_ICONINFORMATION},
        {"%TwTake care", "Take care", MB_ICONWARNING},
        {"Plain words", "Plain words", MB_OK},
    };
    winsys::Script steps;
    for (const Case& c : cases) steps.check([&c] { sm_emsg(c.text); }).answer_box(IDOK);
    std::string title;
    steps.check([&] { title = sm_msg_get(SM_MESSAGE_TITLE); });
    EXPECT_EQ(run(steps), 0);
    EXPECT_FALSE(title.empty());
    const std::vector<winsys::MessageBoxCall>& boxes = winsys::message_boxes();
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(boxes[i].text, cases[i].shown);
        EXPECT_EQ(boxes[i].type, cases[i].type);
        EXPECT_EQ(boxes[i].caption, title);
        EXPECT_EQ(boxes[i].answer, IDOK);
    }
}


TEST_F(MessageDialog, ALabelledMessageIsAnErrorBoxWithTheLabelInFront) {
    std::string label;
    winsys::Script steps;
    steps.check([&] {
        label = msg_error_label();
        sm_qui_msg("Value out of range");
    });
    steps.answer_box(IDOK);
    EXPECT_EQ(run(steps), 0);
    ASSERT_EQ(winsys::message_boxes().size(), 1u);
    const winsys::MessageBoxCall& box = winsys::message_boxes()[0];
    EXPECT_EQ(box.text, label.empty() ? "Value out of range" : label + " Value out of range");
    EXPECT_EQ(box.type, MB_ICONERROR);
}

TEST_F(MessageDialog, LineBreaksOfTheTextBecomeLineFeeds) {
    winsys::Script steps;
    steps.check([] { sm_emsg("First line%NSecond line"); }).answer_box(IDOK);
    EXPECT_EQ(run(steps), 0);
    ASSERT_EQ(winsys::message_boxes().size(), 1u);
    EXPECT_EQ(winsys::message_boxes()[0].text, "First line\nSecond line");
}

TEST_F(MessageDialog, AQueryIsAQuestionBoxAnsweredYesOrNo) {
    int yes = 0;
    int no = 0;
    int pending = -1;
    winsys::Script steps;
    steps.check([&] { yes = sm_query_msg("Go on?"); }).answer_box(IDYES);
    steps.check([&] {
        pending = pi_msgdlg_pending();
        no = sm_query_msg("Go on?");
    });
    steps.answer_box(IDNO);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(yes, 'y');
    EXPECT_EQ(no, 'n');
    // The first dialog was taken down (1537) before the second came.
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(pi_msgdlg_pending(), 0);
    ASSERT_EQ(winsys::message_boxes().size(), 2u);
    for (const winsys::MessageBoxCall& box : winsys::message_boxes()) {
        EXPECT_EQ(box.text, "Go on?");
        EXPECT_EQ(box.type, MB_ICONQUESTION | MB_YESNO);
    }
}

// A title is the caption as given, a blank one too; only a missing or empty
// title gives way to the frame's title.
TEST_F(MessageDialog, TheCaptionIsTheTitleGivenEvenABlankOne) {
    struct Case {
        const char* what;
        const char* title;
        const char* caption;
    };
    const Case cases[] = {
        {"no title", nullptr, "The frame"},
        {"an empty title", "", "The frame"},
        {"a blank title", " ", " "},
        {"a title", "Asking", "Asking"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string caption;
        winsys::Script steps;
        steps.check([&] { sm_message_box("Keep it?", c.title, SM_MB_YESNO, nullptr); });
        steps.check([&] {
            char text[64] = {};
            GetWindowTextA(winsys::find(nullptr, "#32770", 0), text, sizeof text);
            caption = text;
        });
        steps.key(VK_RETURN);
        EXPECT_EQ(run(steps), 0);
        EXPECT_EQ(caption, c.caption);
    }
}

TEST_F(MessageDialog, AMessageBoxWithItsButtonsIsTheCustomDialogCaptionedWithTheFrameTitle) {
    int enter = 0;
    int escape = 0;
    std::string caption;
    bool frame_enabled = true;
    winsys::Script steps;
    steps.check([&] { enter = sm_message_box("Keep it?", nullptr, SM_MB_YESNOCANCEL | SM_MB_ICONQUESTION, nullptr); });
    steps.check([&] {
        HWND dialog = winsys::find(nullptr, "#32770", 0);
        char text[64] = {};
        GetWindowTextA(dialog, text, sizeof text);
        caption = text;
        frame_enabled = IsWindowEnabled(mw_context().frame) != FALSE;
    });
    steps.key(VK_RETURN);
    HWND form = nullptr;
    HWND active_child = nullptr;
    steps.check([&] {
        form = mw_form_window(pi_form_of(10, xi_screen_current()));
        active_child = reinterpret_cast<HWND>(SendMessageA(mw_context().mdi_client, WM_MDIGETACTIVE, 0, 0));
    });
    // Escape on a box without Cancel still answers Cancel's code.
    steps.check([&] { escape = sm_message_box("Really?", "Asking", SM_MB_YESNO, nullptr); }).key(VK_ESCAPE);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(enter, SM_IDYES);
    EXPECT_EQ(escape, SM_IDCANCEL);
    EXPECT_EQ(caption, "The frame");
    EXPECT_FALSE(frame_enabled);
    // The start screen's form is the active window again.
    EXPECT_NE(form, nullptr);
    EXPECT_EQ(active_child, form);
    EXPECT_TRUE(winsys::message_boxes().empty());
}

// The status-line tests run in a child of their own: after some of this
// program's tests that run the driver without the runtime (DriverKeys,
// DriverFrame, DriverDialogs), the status-line layout of the process's first
// runtime start stops after one column.
constexpr const char* kStatusChildMark = "OST_STATUS_LINE_CHILD";

TEST_F(MessageDialog, ATimedMessageStaysOnTheStatusLine) {
    if (std::getenv(kStatusChildMark) == nullptr) GTEST_SKIP() << "runs in the child of MessageDialogChild.StatusLine";
    bool returned = false;
    StatusLineSeen status;
    winsys::Script steps;
    steps.check([&] {
        status.start();
        sm_emsg("%Mt1Brief");
        returned = true;
    });
    // The tenth of a second passes on the layer's clock.
    steps.wait(200);
    steps.check([&] { status.stop(); });
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(returned);
    // The message went to the driver on the frame's status line.
    EXPECT_TRUE(status.sent("Brief")) << status.all();
    EXPECT_TRUE(winsys::message_boxes().empty());
}

TEST_F(MessageDialog, TheMessageLineReachesTheLayersStatusLine) {
    if (std::getenv(kStatusChildMark) == nullptr) GTEST_SKIP() << "runs in the child of MessageDialogChild.StatusLine";
    StatusLineSeen status;
    winsys::Script steps;
    steps.check([&] {
        status.start();
        sm_d_msg_line("Working on it", 0);
        // As before the runtime's next wait for a key.
        sm_flush();
    });
    steps.check([&] { status.stop(); });
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(status.sent("Working on it")) << status.all();
}

TEST(MessageDialogChild, StatusLine) {
    if (std::getenv(kStatusChildMark) != nullptr) GTEST_SKIP();
    EXPECT_EQ(ost_test::run_tests_in_child(
                  "MessageDialog.ATimedMessageStaysOnTheStatusLine:MessageDialog.TheMessageLineReachesTheLayersStatusLine",
                  {std::string(kStatusChildMark) + "=1"}),
              0);
}

TEST_F(MessageDialog, WithMessagesToTheErrorOutputNothingIsShown) {
    int answer = 0;
    std::string printed;
    winsys::Script steps;
    steps.check([&] {
        ost_test::ErrPrintCapture capture;
        msg_no_display = 1;
        sm_emsg("Printed");
        answer = sm_query_msg("Go on?");
        msg_no_display = 0;
        printed = capture.text();
    });
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(answer, 'y');
    EXPECT_NE(printed.find("Printed\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Go on?\n\n        -> YES\n"), std::string::npos) << printed;
    EXPECT_TRUE(winsys::message_boxes().empty());
}

// ---- The custom dialog, through op 2560 of a started driver ------------------------------

struct Shown {
    std::string caption;
    LONG style = 0;
    bool frame_enabled = true;
    RECT client{};
    HWND icon = nullptr;
    std::string text;
    RECT text_rect{};
    std::vector<RECT> buttons;   // in the dialog's client coordinates
    std::vector<std::string> labels;
    std::vector<int> ids;
    HWND focus_button = nullptr;
    int focus_id = 0;
};

RECT child_rect(HWND dialog, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

Shown look_at_dialog() {
    Shown s;
    HWND dialog = winsys::find(nullptr, "#32770", 0);
    if (dialog == nullptr) return s;
    char buffer[256] = {};
    GetWindowTextA(dialog, buffer, sizeof buffer);
    s.caption = buffer;
    s.style = GetWindowLongA(dialog, GWL_STYLE);
    s.frame_enabled = IsWindowEnabled(mw_context().frame) != FALSE;
    GetClientRect(dialog, &s.client);
    s.icon = GetDlgItem(dialog, MW_MSGDLG_ICON_ID);
    HWND text = GetDlgItem(dialog, 0xFFFF);
    if (text != nullptr) {
        GetWindowTextA(text, buffer, sizeof buffer);
        s.text = buffer;
        s.text_rect = child_rect(dialog, text);
    }
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        GetClassNameA(c, buffer, sizeof buffer);
        if (std::string(buffer) != "Button") {
            if (std::string(buffer) != "button") continue;
        }
        s.buttons.push_back(child_rect(dialog, c));
        GetWindowTextA(c, buffer, sizeof buffer);
        s.labels.emplace_back(buffer);
        s.ids.push_back(GetDlgCtrlID(c));
    }
    s.focus_id = GetFocus() != nullptr ? GetDlgCtrlID(GetFocus()) : 0;
    return s;
}

// The largest button set, five buttons, fills every button slot of the
// request: the dialog shows all five in order with their codes as ids, and a
// click on the fourth answers its code.
TEST_F(MessageDialog, TheFiveButtonSetShowsEveryButtonInOrder) {
    int answer = 0;
    Shown s;
    winsys::Script steps;
    steps.check([&] { answer = sm_message_box("Replace the file?", "Files", SM_MB_YESALLNOALLCANCEL, nullptr); });
    steps.check([&] { s = look_at_dialog(); });
    steps.click("\"Files\"/#11");
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(s.caption, "Files");
    EXPECT_EQ(s.ids, (std::vector<int>{SM_IDYES, SM_IDYESALL, SM_IDNO, SM_IDNOALL, SM_IDCANCEL}));
    ASSERT_EQ(s.labels.size(), 5u);
    EXPECT_EQ(s.labels[1], "Yes to &all");
    EXPECT_EQ(s.labels[3], "No to a&ll");
    for (size_t i = 1; i < s.buttons.size(); ++i) EXPECT_GT(s.buttons[i].left, s.buttons[i - 1].right);
    EXPECT_EQ(answer, SM_IDNOALL);
}

class CustomDialog : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        pi_inputq_clear();
    }
    void TearDown() override {
        for (PiMessageButton& b : request_.buttons) b.label = nullptr;
        pi_inputq_clear();
        mswin_test_forget();
    }

    void button(int i, int id, const char* label) {
        request_.buttons[i].values[0] = 1;
        request_.buttons[i].values[1] = '0' + id;
        request_.buttons[i].label = const_cast<char*>(label);
    }
    // Shows the request with the steps played inside the dialog; the key it
    // queued (0 none).
    int show(const winsys::Script& steps, int kind = 5) {
        winsys::play(steps);
        EXPECT_EQ(pi_driver_callback()(PI_OP_MESSAGE_SHOW, kind, &request_), 0);
        EXPECT_EQ(winsys::steps_left(), 0u);
        const int key = pi_inputq_count() == 1 ? pi_inputq_pop() : -pi_inputq_count();
        return key;
    }

    PiMessageDialog request_{};
    std::string text_ = "Save the changes?";
    std::string title_ = "Stock";
};

TEST_F(CustomDialog, TheAnswerKeyIsZeroPlusTheIdThatEndedIt) {
    struct Case {
        const char* what;
        winsys::Script steps;
        int key;
    };
    request_.kind = 1;
    request_.text = text_.data();
    request_.title = title_.data();
    request_.default_button = 1;
    button(0, 6, "&Yes");
    button(1, 7, "&No");
    button(2, 2, "Cancel");
    const Case cases[] = {
        {"Enter: the default button", winsys::Script().key(VK_RETURN), '7'},
        {"Escape", winsys::Script().key(VK_ESCAPE), '2'},
        {"the close box", winsys::Script().close("\"Stock\""), '2'},
        {"a click on Yes", winsys::Script().click("\"Stock\"/#6"), '6'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(show(c.steps), c.key);
    }
    // Escape ends a dialog without a Cancel button with "2" as well.
    request_.buttons[2] = PiMessageButton{};
    EXPECT_EQ(show(winsys::Script().key(VK_ESCAPE)), '2');
}

TEST_F(CustomDialog, LayoutOfTextButtonsAndIconInDialogUnits) {
    request_.kind = 1;
    request_.text = text_.data();
    request_.title = title_.data();
    request_.options = 0x20;  // the question icon
    button(0, 6, "&Yes");
    button(1, 7, "&No");
    button(2, 2, "A rather long label on a button");
    Shown s;
    EXPECT_EQ(show(winsys::Script().check([&] { s = look_at_dialog(); }).key(VK_RETURN)), '6');
    EXPECT_EQ(s.caption, "Stock");
    EXPECT_NE(s.style & WS_CAPTION, 0);
    EXPECT_FALSE(s.frame_enabled);
    EXPECT_NE(s.icon, nullptr);
    EXPECT_EQ(s.text, text_);
    EXPECT_EQ(s.focus_id, 6);  // the default button has the focus
    ASSERT_EQ(s.buttons.size(), 3u);
    EXPECT_EQ(s.ids, (std::vector<int>{6, 7, 2}));
    const LONG base = GetDialogBaseUnits();
    const int unit_x = (LOWORD(base) + 3) / 4;
    const int unit_y = (HIWORD(base) + 7) / 8;
    const int width = s.buttons[0].right - s.buttons[0].left;
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        SCOPED_TRACE(i);
        const RECT& b = s.buttons[i];
        // One width for all, the widest label's (more than 70 here).
        EXPECT_NEAR(b.right - b.left, width, unit_x);
        EXPECT_GT(b.right - b.left, 70);
        EXPECT_NEAR(b.bottom - b.top, 28, unit_y);
        if (i > 0) {
            EXPECT_NEAR(b.left - s.buttons[i - 1].right, 16, unit_x);
        }
        // The row lies below the text.
        EXPECT_GE(b.top, s.text_rect.bottom);
    }
    EXPECT_TRUE(IsWindowEnabled(mw_context().frame));
}

TEST_F(CustomDialog, ShortTextWithoutButtonsOrTitleAndALongTextThatWraps) {
    request_.kind = 1;
    request_.text = text_.data();
    Shown bare;
    // Without buttons the dialog ends only by Escape (or the close box).
    EXPECT_EQ(show(winsys::Script().check([&] { bare = look_at_dialog(); }).key(VK_ESCAPE)), '2');
    EXPECT_GE(bare.client.bottom - bare.client.top, 70 - (HIWORD(GetDialogBaseUnits()) + 7) / 8);
    EXPECT_TRUE(bare.buttons.empty());
    EXPECT_EQ(bare.icon, nullptr);
    // Neither a title nor a frame title: an empty caption and no caption bar.
    EXPECT_EQ(bare.caption, "");
    EXPECT_NE(bare.style & WS_CAPTION, WS_CAPTION);

    // A long text wraps at message_box_width less 10 pixels; the frame's
    // title stands for a missing title; a text in the ANSI code page comes
    // through the template's UTF-16 unchanged.
    std::string frame = "Stock \xe9t\xe9 \x80";
    mw_context().frame_title = frame;
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "word\xe9 ";
    request_.text = long_text.data();
    button(0, 1, "OK");
    Shown wrapped;
    EXPECT_EQ(show(winsys::Script().check([&] { wrapped = look_at_dialog(); }).key(VK_RETURN)), '1');
    EXPECT_EQ(wrapped.caption, frame);
    EXPECT_EQ(wrapped.text, long_text);
    const int unit_x = (LOWORD(GetDialogBaseUnits()) + 3) / 4;
    EXPECT_LE(wrapped.text_rect.right - wrapped.text_rect.left, 240 - 10 + unit_x);
    EXPECT_GT(wrapped.text_rect.bottom - wrapped.text_rect.top, 3 * HIWORD(GetDialogBaseUnits()));
    // A short label still makes a button 70 pixels wide.
    ASSERT_EQ(wrapped.buttons.size(), 1u);
    EXPECT_NEAR(wrapped.buttons[0].right - wrapped.buttons[0].left, 70, unit_x);
    mw_context().frame_title.clear();
}

TEST_F(CustomDialog, OperationTwoThousandFiveHundredSixtyOneAnswersZero) {
    EXPECT_EQ(pi_driver_callback()(PI_OP_MESSAGE_CLOSE, 0, nullptr), 0);
}

}  // namespace

namespace {

// The 3D option reaches the custom dialog: with it the dialog's controls are
// coloured with the 3-D face brush and the face colour behind their text;
// without it the dialog leaves their colours to the default handling.
TEST_F(CustomDialog, TheThreeDOptionColoursTheControlsWithTheFaceBrush) {
    request_.kind = 1;
    request_.text = text_.data();
    request_.title = title_.data();
    button(0, 1, "OK");
    for (const bool three_d : {true, false}) {
        SCOPED_TRACE(three_d ? "3D on" : "3D off");
        if (three_d) {
            mw_context().flags |= MW_3D_CONTROLS | MW_3D_FORMS;
        } else {
            mw_context().flags &= ~(MW_3D_CONTROLS | MW_3D_FORMS);
        }
        LRESULT answer = -1;
        COLORREF back = 0;
        winsys::Script steps;
        steps.check([&] {
            HWND dialog = winsys::find(nullptr, "#32770", 0);
            ASSERT_NE(dialog, nullptr);
            HWND text = GetDlgItem(dialog, 0xFFFF);
            HDC dc = GetDC(text);
            SetBkColor(dc, RGB(1, 2, 3));
            answer = SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(text));
            back = GetBkColor(dc);
            ReleaseDC(text, dc);
        });
        steps.key(VK_RETURN);
        EXPECT_EQ(show(steps), '1');
        if (three_d) {
            HDC probe = winsys_canvas(2, 2);
            EXPECT_EQ(reinterpret_cast<HBRUSH>(answer), mw3d_face_brush(probe));
            DeleteDC(probe);
            EXPECT_EQ(back, mw3d_color(MW3D_FACE));
        } else {
            HDC probe = winsys_canvas(2, 2);
            EXPECT_NE(reinterpret_cast<HBRUSH>(answer), mw3d_face_brush(probe));
            DeleteDC(probe);
        }
    }
    mw_context().flags |= MW_3D_CONTROLS | MW_3D_FORMS;
}

}  // namespace
