// The harness: the script's text form, window paths, run control, the
// failure of a wait with nothing left, and run_app.
#include <gtest/gtest.h>

#include <functional>

#include "support/winsys_harness.h"

namespace {

using winsys::StepKind;

// Scripts of input steps are parsed from text or built in code, then run against a form window
// with one child field, and the tests check the resulting windows, messages and recorded failures.
// The window procedure below serves both window classes: it takes the focus on a left press,
// appends typed characters to the window's text, and posts quit code 5 when a window without a
// parent is destroyed. An exit value of 5 from run_app therefore shows that the form was
// destroyed. SetUp must register the classes before make_form can create anything. The run_app
// tests pass in small programs with message loops of their own.
LRESULT CALLBACK app_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY && GetParent(hwnd) == nullptr) PostQuitMessage(5);
    if (message == WM_LBUTTONDOWN) SetFocus(hwnd);
    if (message == WM_CHAR) {
        char text[64] = {};
        // At most 63 characters and the terminator fit here, so a longer window text would be cut
        // before the new character is added.
        GetWindowTextA(hwnd, text, sizeof text);
        std::string s = text;
        s.push_back(static_cast<char>(wparam));
        SetWindowTextA(hwnd, s.c_str());
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Harness : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = app_proc;
        wc.lpszClassName = "ostform";
        // RegisterClassA answers 0 on failure. The same structure is then reused with only the
        // name changed, so both classes share app_proc.
        ASSERT_NE(RegisterClassA(&wc), 0);
        wc.lpszClassName = "KAVEXmultitext";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
public:
    // Public and static because small_program and focus_then_loop, which are free functions, build
    // the same form from inside run_app.
    static HWND make_form() {
        HWND form = CreateWindowExA(0, "ostform", "cust", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                    nullptr, nullptr, nullptr);
        // For a child window the menu argument carries the control id. The id 3 given here is what
        // GetDlgItem(form, 3) and the paths ending in #3 look up.
        CreateWindowExA(0, "KAVEXmultitext", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, form,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(3)), nullptr, nullptr);
        return form;
    }
};

TEST_F(Harness, TheTextFormReadsEachStep) {
    struct Case {
        const char* line;
        StepKind kind;
        // Looks at the fields that matter for this kind of step; the loop has already compared the
        // kind and the line number.
        std::function<void(const winsys::Step&)> check;
    };
    const Case cases[] = {
        {"type \"abc\"", StepKind::type, [](const winsys::Step& s) { EXPECT_EQ(s.text, "abc"); }},
        {"type \"a \\\"q\\\"\"", StepKind::type, [](const winsys::Step& s) { EXPECT_EQ(s.text, "a \"q\""); }},
        {"key Tab shift", StepKind::key,
         [](const winsys::Step& s) {
             EXPECT_EQ(s.vk, VK_TAB);
             EXPECT_EQ(s.mods, winsys::kShift);
         }},
        {"key F10", StepKind::key, [](const winsys::Step& s) { EXPECT_EQ(s.vk, VK_F10); }},
        {"click 120 40", StepKind::click,
         [](const winsys::Step& s) {
             EXPECT_EQ(s.where.point.x, 120);
             EXPECT_EQ(s.where.point.y, 40);
             EXPECT_TRUE(s.where.path.empty());
         }},
        {"click ostform\"cust\"/KAVEXmultitext#3", StepKind::click,
         [](const winsys::Step& s) {
             EXPECT_EQ(s.where.path, "ostform\"cust\"/KAVEXmultitext#3");
             EXPECT_FALSE(s.where.has_point);
         }},
        {"click ostform 5 6 right ctrl", StepKind::click,
         [](const winsys::Step& s) {
             EXPECT_TRUE(s.where.has_point);
             EXPECT_EQ(s.button, winsys::Button::right);
             EXPECT_EQ(s.mods, winsys::kCtrl);
         }},
        {"press 10 10", StepKind::press, [](const winsys::Step&) {}},
        {"release 20 20", StepKind::release, [](const winsys::Step&) {}},
        {"drag 1 2 30 40 steps 3", StepKind::drag, [](const winsys::Step& s) {
             EXPECT_EQ(s.to.point.x, 30);
             EXPECT_EQ(s.steps, 3);
         }},
        {"wheel 10 20 -2", StepKind::wheel, [](const winsys::Step& s) { EXPECT_EQ(s.amount, -2); }},
        {"wait 500", StepKind::wait, [](const winsys::Step& s) { EXPECT_EQ(s.after, 500u); }},
        {"resize ostform 640 480", StepKind::resize, [](const winsys::Step& s) { EXPECT_EQ(s.x, 640); }},
        {"move ostform 5 6", StepKind::move, [](const winsys::Step& s) { EXPECT_EQ(s.y, 6); }},
        {"close ostform\"cust\"", StepKind::close, [](const winsys::Step&) {}},
        {"switch_app away", StepKind::switch_app, [](const winsys::Step& s) { EXPECT_EQ(s.app, winsys::App::away); }},
        {"end_session", StepKind::end_session, [](const winsys::Step&) {}},
        {"snap after_typing", StepKind::snapshot, [](const winsys::Step& s) { EXPECT_EQ(s.text, "after_typing"); }},
        {"key a ctrl after 250", StepKind::key, [](const winsys::Step& s) { EXPECT_EQ(s.after, 250u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        winsys::Script script;
        std::string error;
        ASSERT_TRUE(winsys::parse_script(c.line, &script, &error)) << error;
        // A fatal check, because the lines below index steps[0].
        ASSERT_EQ(script.steps.size(), 1u);
        EXPECT_EQ(script.steps[0].kind, c.kind);
        EXPECT_EQ(script.steps[0].line, 1);
        c.check(script.steps[0]);
    }
}

TEST_F(Harness, TheTextFormRefusesWhatItCannotRead) {
    const char* cases[] = {
        "jump 1 2", "type abc", "type \"abc", "key NoSuchKey", "click 1", "click a//b", "wait -5",
        "wait 99999999999", "switch_app sideways", "resize ostform 1", "click 1 2 sideways", "close 10 10",
        "snap ../away", "snap a/b", "snap .hidden", "snap",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        std::string text = std::string("; a comment\n\n") + line + "\n";
        std::string error;
        winsys::Script script;
        EXPECT_FALSE(winsys::parse_script(text, &script, &error));
        // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
        EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
        // A refused script must leave no steps behind that a caller could run by mistake.
        EXPECT_TRUE(script.steps.empty());
    }
}

TEST_F(Harness, PathsFindWindowsAndAMissingOneStopsTheRun) {
    HWND form = make_form();
    HWND field = winsys::find(form, "KAVEXmultitext", 3);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(winsys::find_path("ostform\"cust\"/KAVEXmultitext#3"), field);
    EXPECT_EQ(winsys::find_path("ostform/#3"), field);
    EXPECT_EQ(winsys::find(nullptr, "ostform", "cust"), form);
    EXPECT_EQ(winsys::find_path("ostform\"other\""), nullptr);
    EXPECT_NE(winsys::tree().find("KAVEXmultitext #3"), std::string::npos);

    winsys::Script script;
    // The first line finds the field, the second names an id 9 that make_form never creates, and
    // the third must not run after that failure.
    ASSERT_TRUE(winsys::parse_script("click ostform\"cust\"/KAVEXmultitext#3\nclick ostform/#9\ntype \"x\"\n", &script, nullptr));
    WinsysFailures failures;
    EXPECT_FALSE(winsys::run_script(script));
    ASSERT_EQ(failures.texts().size(), 1u);
    EXPECT_EQ(failures.texts()[0].rfind("line 2:", 0), 0u) << failures.texts()[0];
    // The type step after the failing click is dropped, not kept for a later run.
    EXPECT_EQ(winsys::steps_left(), 0u);
}

TEST_F(Harness, ResizeAndMoveRunASizeMoveLoop) {
    HWND form = make_form();
    winsys::spy_clear();
    // The two steps must run two separate loops, so the expected messages hold two enter and exit
    // pairs, with WM_SIZE in the first and WM_MOVE in the second.
    ASSERT_TRUE(winsys::run_script(winsys::Script().resize(form, 500, 350).move(form, 20, 30)));
    EXPECT_TRUE(winsys_spy_in_order(form, {"WM_ENTERSIZEMOVE", "WM_SIZE", "WM_EXITSIZEMOVE", "WM_ENTERSIZEMOVE",
                                           "WM_MOVE", "WM_EXITSIZEMOVE"}))
        << winsys_spy_text(form);
    RECT r{};
    GetWindowRect(form, &r);
    EXPECT_EQ(r.left, 20);
    // The move comes after the resize and must keep the width of 500 while the left edge goes to
    // 20.
    EXPECT_EQ(r.right - r.left, 500);
}

TEST_F(Harness, APressedButtonIsHeldAcrossLaterSteps) {
    HWND form = make_form();
    // Filled by the check steps: one runs between press and release, the other after the release.
    // GetAsyncKeyState is negative while the button is down, which gives true, then false.
    std::vector<bool> held;
    ASSERT_TRUE(winsys::run_script(winsys::Script()
                                       .press(form)
                                       .wait(200)
                                       .check([&] { held.push_back(GetAsyncKeyState(VK_LBUTTON) < 0); })
                                       .release(winsys::Where(form, POINT{5, 5}))
                                       .check([&] { held.push_back(GetAsyncKeyState(VK_LBUTTON) < 0); })));
    EXPECT_EQ(held, (std::vector<bool>{true, false}));
    // Only the wait step advances the clock; press, check and release take no time.
    EXPECT_EQ(winsys::clock(), 200u);
}

TEST_F(Harness, EndSessionAsksEveryTopLevelWindow) {
    HWND form = make_form();
    winsys::spy_clear();
    ASSERT_TRUE(winsys::run_script(winsys::Script().end_session()));
    EXPECT_TRUE(winsys_spy_in_order(form, {"WM_QUERYENDSESSION", "WM_ENDSESSION"}));
}

// A program for run_app. GetMessageA returns 0 on WM_QUIT, and the code given to PostQuitMessage
// is then in wParam, so closing the form makes this return 5.
int small_program(int argc, char** argv) {
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "-x");
    Harness::make_form();
    MSG m{};
    while (GetMessageA(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return static_cast<int>(m.wParam);
}

TEST_F(Harness, RunAppRunsAProgramWithItsScript) {
    std::string typed;
    winsys::Script script;
    // The form does not exist yet when the script is built, so the targets are paths that are
    // looked up when their steps run.
    script.click("ostform/KAVEXmultitext#3")
        .type("ab")
        .check([&] {
            char text[16] = {};
            GetWindowTextA(winsys::find_path("ostform/#3"), text, sizeof text);
            typed = text;
        })
        .close("ostform\"cust\"");
    // With no focus at the start, "ab" can reach the field only because the click makes app_proc
    // focus it.
    SetFocus(nullptr);
    EXPECT_EQ(run_app(small_program, {"prog", "-x"}, script), 5);
    EXPECT_EQ(typed, "ab");
}

int focus_then_loop(int, char**) {
    HWND form = Harness::make_form();
    // The program focuses the field itself, so its script can type without a click first.
    SetFocus(GetDlgItem(form, 3));
    MSG m{};
    while (GetMessageA(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return static_cast<int>(m.wParam);
}

TEST_F(Harness, AWaitWithNoStepLeftFailsAndClosesTheApplication) {
    WinsysFailures failures;
    // Once "z" is handled the loop waits with no step left. That must record one failure whose
    // text names the open form, and close the form, which ends the loop with 5.
    EXPECT_EQ(run_app(focus_then_loop, {"prog"}, winsys::Script().type("z")), 5);
    ASSERT_EQ(failures.texts().size(), 1u);
    EXPECT_NE(failures.texts()[0].find("ostform \"cust\""), std::string::npos) << failures.texts()[0];
    EXPECT_EQ(winsys::find_path("ostform"), nullptr);
}

int ignores_close(int, char**) {
    // A loop that never ends by itself and a window that refuses to close.
    MSG m{};
    // Counts the messages taken before WM_QUIT. The expected result of 0 means that the quit is
    // the first thing the loop receives.
    int messages = 0;
    while (GetMessageA(&m, nullptr, 0, 0)) ++messages;
    return messages;
}

TEST_F(Harness, AProgramWithoutWindowsGetsItsQuit) {
    WinsysFailures failures;
    EXPECT_EQ(run_app(ignores_close, {"prog"}, winsys::Script()), 0);
    EXPECT_EQ(failures.texts().size(), 1u);
}

}  // namespace
