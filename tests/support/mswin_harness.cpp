// The driver harness; see mswin_harness.h.
#include "support/mswin_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "integration/comclient.h"
#include "interaction/inputtimer.h"
#include "mswin/mwcontext.h"
#include "mswin/mwtimer.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pimouse.h"
#include "pi/xiscreen.h"
#include "sm_display.h"
#include "sm_alloc.h"
#include "sm_msg.h"
#include "sm_pi.h"
#include "support/childrun.h"
#include "support/samplewindows.h"
#include "support/scriptterm.h"
#include "support/winsys_harness.h"
#include "zel/dbhook.h"

void mswin_test_fresh(const winsys::WorldOptions& options) {
    // The runtime's files come from the build (SMBASE is fixed at its first use).
    ost_test::use_build_runtime_files();
    winsys_test_reset(options);
    mswin_test_forget();
}

int mswin_test_start(const char* ini_name) {
    sm_pi_mw_setup(ini_name);
    PiSetupArgs args{nullptr, nullptr};
    return pi_driver_callback()(PI_OP_INIT, 0, &args);
}

void mswin_test_forget() {
    // A run the test started ends: the driver's shut-down runs now.
    startup_run_end_functions();
    // COM went up with the driver's OLE start-up: its shut-down (the
    // application's, which a component test does not run) goes with it.
    com_shutdown();
    // The driver's timer of an earlier world is stopped: its record would
    // otherwise still hold the id of a timer that world took with it.
    wc_timer_set(0);
    pi_set_driver_callback(nullptr);
    pi_set_driver_context(nullptr);
    // The database interface keeps the name it is given, not a copy: the
    // driver's file name or an argument of a program run, both gone now.
    dbi_set_ini_name(nullptr);
    mw_context() = DriverContext{};
    err_print_set_hook(nullptr);
    // The layer's basic colour texts (its own, from the driver's op 8) end
    // with the run, as they would with the process.
    for (char*& text : pi_globals().colour_texts) {
        sm_ffree(text);
        text = nullptr;
    }
    // A program run leaves the layer as the screen manager's control hook and
    // the driver's options (op 10) in the layer: a test after it starts
    // without either.
    xi_set_control_hook(nullptr);
    *pi_globals().driver_options = PiDriverOptions{};
}

std::vector<int>& mswin_exit_statuses() {
    static std::vector<int> statuses;
    return statuses;
}

void mswin_exit_throwing(int status) {
    mswin_exit_statuses().push_back(status);
    throw MswinEnded{status};
}

namespace {
uint32_t layer_clock() { return GetTickCount(); }
bool g_program_ran = false;  // a program started in this process
}  // namespace

bool mswin_program_ran() { return g_program_ran; }

namespace {

// The end of a run of mswin_run_program, as a user ends the application.
struct RunClosing {
    bool running = true;  // the run has not returned yet
    bool asked = false;   // the close-application key went to the frame
};

// Comes after every other step of the script, those its checks play later
// included: while steps are left it puts itself behind them again. Then the
// script has closed its screens, and the user closes the application with
// Alt+F4 on the frame (the close-application key) and Yes to the question
// whether to end it. A run that ended before (by its own means or the
// runtime's exit) leaves it undone.
void close_when_done(const std::shared_ptr<RunClosing>& closing) {
    if (!closing->running) return;
    if (winsys::steps_left() > 0) {
        winsys::play(winsys::Script().check([closing] { close_when_done(closing); }));
        return;
    }
    EXPECT_EQ(xi_screen_current(), nullptr) << "a screen is still open after the script's last step";
    closing->asked = true;
    winsys::play(winsys::Script().key(VK_F4, winsys::kAlt).answer_box(IDYES));
}

}  // namespace

ost_test::GuiStartRun mswin_run_program(const std::vector<uint8_t>& start_screen,
                                        const std::vector<std::string>& arguments, const winsys::Script& script) {
    struct ClockBack {
        InputClock previous;
        ~ClockBack() { inp_clock_set(previous); }
    } clock_back{inp_clock_set(layer_clock)};
    g_program_ran = true;
    auto closing = std::make_shared<RunClosing>();
    // However the run ends (the runtime's exit throws), a closing step left
    // in the queue does nothing in a later run.
    struct Ended {
        std::shared_ptr<RunClosing> closing;
        ~Ended() { closing->running = false; }
    } ended{closing};
    ost_test::GuiStartSetup setup;
    setup.installer = sm_pi_mw_setup;
    setup.arguments = arguments;
    setup.before_main = [&script, closing] {
        winsys::play(script);
        winsys::play(winsys::Script().check([closing] { close_when_done(closing); }));
    };
    const ost_test::GuiStartRun run = ost_test::run_gui_start(start_screen, setup);
    // Once asked to close, the application ended: no step is left over.
    if (closing->asked) {
        EXPECT_EQ(winsys::steps_left(), 0u) << "the run did not end when the application was closed";
    }
    return run;
}

namespace {
int ostrun32_main(int argc, char** argv) { return rt_main(argc, argv); }
}  // namespace

int mswin_run_app(const std::vector<std::string>& arguments, const winsys::Script& script) {
    struct ClockBack {
        InputClock previous;
        ~ClockBack() { inp_clock_set(previous); }
    } clock_back{inp_clock_set(layer_clock)};
    ost_test::ProgramRunScope scope(nullptr);
    g_program_ran = true;
    std::vector<std::string> argv = {"ostrun32"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_app(ostrun32_main, argv, script);
}

namespace {
void play_when_ready(const winsys::Script& then, int tries) {
    if ((sm_inquire(I_BSNESS) == 0 || xi_screen_current() == nullptr) && tries < 1000) {
        winsys::play(winsys::Script().check([then, tries] { play_when_ready(then, tries + 1); }));
        return;
    }
    winsys::play(then);
}
}  // namespace

winsys::Script mswin_when_ready(winsys::Script then) {
    return winsys::Script().check([then = std::move(then)] { play_when_ready(then, 0); });
}

int mswin_run_built(const std::vector<uint8_t>& start_screen, const std::vector<std::string>& arguments,
                    const std::function<void(winsys::Script&)>& build) {
    winsys::Script outer;
    outer.check([build] {
        winsys::Script inner;
        build(inner);
        inner.key(VK_ESCAPE);
        winsys::play(inner);
    });
    return mswin_run_program(start_screen, arguments, mswin_when_ready(outer)).result;
}

LONG mswin_cell_height_of(const LOGFONTA& logfont) {
    HFONT font = CreateFontIndirectA(&logfont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return metrics.tmHeight;
}

void MswinAppTest::SetUp() {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    if (child_mark_ != nullptr && mswin_program_ran() && ost_test::ran_current_test_in_child(child_mark_))
        GTEST_SKIP() << "ran in a child of its own";
    mswin_test_fresh();
    ::setenv("SMPATH", (dir_.path() + "|" + ost_test::env_dir("OST_BASE_DIR")).c_str(), 1);
    ASSERT_NE(getcwd(here_, sizeof here_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    previous_exit_ = startup_set_exit(mswin_exit_throwing);
    mswin_exit_statuses().clear();
    started_ = true;
}

void MswinAppTest::TearDown() {
    if (!started_) return;
    startup_set_exit(previous_exit_);
    EXPECT_EQ(chdir(here_), 0);
    ::unsetenv("SMPATH");
    mswin_test_forget();
}

int MswinAppTest::run_in_windows(const std::vector<std::string>& arguments, std::function<winsys::Script()> then) {
    winsys::Script ready;
    ready.check([then] {
        winsys::Script steps = then();
        steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
        winsys::play(steps);
    });
    try {
        return mswin_run_app(arguments, mswin_when_ready(ready));
    } catch (const MswinEnded& ended) {
        return ended.status;
    }
}

std::string mswin_clipboard_bytes(UINT format) {
    if (!OpenClipboard(nullptr)) return {};
    std::string out;
    if (HANDLE memory = GetClipboardData(format)) {
        out.assign(static_cast<const char*>(GlobalLock(memory)), GlobalSize(memory));
        GlobalUnlock(memory);
    }
    CloseClipboard();
    return out;
}
