// The driver harness; see mswin_harness.h.
#include "support/mswin_harness.h"

#include "foundation/startup.h"
#include "integration/comclient.h"
#include "interaction/inputtimer.h"
#include "sm_pi.h"
#include "mswin/mwcontext.h"
#include "mswin/mwtimer.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/xiscreen.h"
#include "sm_display.h"
#include "sm_msg.h"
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
    // The layer's basic colour texts are the driver's copies, gone with it.
    for (char*& text : pi_globals().colour_texts) text = nullptr;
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
}  // namespace

ost_test::GuiStartRun mswin_run_program(const std::vector<uint8_t>& start_screen,
                                        const std::vector<std::string>& arguments, const winsys::Script& script) {
    struct ClockBack {
        InputClock previous;
        ~ClockBack() { inp_clock_set(previous); }
    } clock_back{inp_clock_set(layer_clock)};
    ost_test::GuiStartSetup setup;
    setup.installer = sm_pi_mw_setup;
    setup.arguments = arguments;
    setup.before_main = [&script] { winsys::play(script); };
    return ost_test::run_gui_start(start_screen, setup);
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
