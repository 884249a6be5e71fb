// The Windows driver under test, over a fresh window world.
//
// mswin_test_fresh takes the runtime's files from the build, starts a fresh
// world (winsys_test_reset), forgets every
// installed driver and the driver's state, so the next sm_pi_mw_setup
// installs the driver anew; mswin_test_forget ends the run a test started
// (the end functions run, the driver's shut-down among them) and leaves the process as a test
// without the driver expects it (no driver entry, no output hook, no control
// hook, the layer's driver options cleared).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "foundation/startup.h"
#include "pistart/guistart.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

void mswin_test_fresh(const winsys::WorldOptions& options = {});
// Installs the driver with the initialisation-file name and starts it (op 0
// without arguments); op 0's answer.
int mswin_test_start(const char* ini_name = "");
void mswin_test_forget();

// A test's function for the runtime's one exit (startup_set_exit): it notes
// the status in mswin_exit_statuses and throws MswinEnded, so the run ends
// where the program would have ended.
struct MswinEnded {
    int status;
};
std::vector<int>& mswin_exit_statuses();
void mswin_exit_throwing(int status);

// ostrun32's start-up with "-gui" in this process on the Windows driver
// (installed by sm_pi_mw_setup through the program's installer), over the
// in-process start-up of tests/pistart (start screen "start" from the image),
// with the arguments after "-gui" and the script played at each wait for
// input; the input timers run on the window layer's clock. Once every step of
// the script has run (those its checks play included), no screen may be open
// any more: the user then ends the application, Alt+F4 on the frame (the
// close-application key) answered Yes, and the run must end there. The run's
// end shuts the driver down. Needs tests/pistart/guistart.cpp in the program.
ost_test::GuiStartRun mswin_run_program(const std::vector<uint8_t>& start_screen,
                                        const std::vector<std::string>& arguments, const winsys::Script& script);

// ostrun32 itself run by run_app in this process: its program steps with the
// program's default installer (the Windows driver), the arguments after the
// program's name, and the script played at each wait for input; the input
// timers run on the window layer's clock. Runs may follow one another as
// those of mswin_run_program do. rt_main's answer.
int mswin_run_app(const std::vector<std::string>& arguments, const winsys::Script& script);

// True once a program started in this process through mswin_run_program or
// mswin_run_app: the screen manager's first start in the process (set-up
// variables, the libraries SMFLIBS names, message files) lies behind, and
// later runs do not repeat it. Tests that need it run in a child of their own.
bool mswin_program_ran();

// A script of one check that waits until the runtime waits for input on its
// start screen (the screen manager at rest, a screen current), then plays
// the steps of then.
winsys::Script mswin_when_ready(winsys::Script then);

// mswin_run_program whose steps are made once the start screen waits for
// input (so that they may use its windows), then Escape closes the start
// screen and the application is closed; the run's rt_main answer.
int mswin_run_built(const std::vector<uint8_t>& start_screen, const std::vector<std::string>& arguments,
                    const std::function<void(winsys::Script&)>& build);

// The cell height (tmHeight, which the window layer's paint logs record) of a
// font made from the LOGFONT on the display.
LONG mswin_cell_height_of(const LOGFONTA& font);
// A test of a program run in windows (mswin_run_app) on files the test writes
// into dir_: SetUp starts a fresh driver, puts dir_ first on the search path,
// works in it and lets the runtime's exit end the run with its status;
// TearDown undoes it all. A test that derives calls SetUp first and returns
// when it skipped.
class MswinAppTest : public ::testing::Test {
protected:
    // child_mark: for tests whose screens come from a library that SMFLIBS
    // names, which the runtime opens at a process's first start only: the
    // environment variable that marks a child, in which a test that comes
    // after another run in this process runs itself again.
    explicit MswinAppTest(const char* child_mark = nullptr) : child_mark_(child_mark) {}
    void SetUp() override;
    void TearDown() override;
    // Runs ostrun32 with the arguments; once it waits for input on its start
    // screen, then() makes the steps to play (the windows exist by then),
    // followed by Alt+F4 and Enter. rt_main's answer, or the exit status.
    int run_in_windows(const std::vector<std::string>& arguments, std::function<winsys::Script()> then);

    ost_test::TempDir dir_;

private:
    const char* child_mark_;
    char here_[PATH_MAX] = {};
    StartupExitFn previous_exit_ = nullptr;
    bool started_ = false;
};

// The bytes the clipboard holds in a format (opened and closed for the read);
// empty when the format is absent.
std::string mswin_clipboard_bytes(UINT format);
