// ostrun32's start-up with "-gui", run in this process with the recording
// fake driver in place of the Windows driver: the start screen "start" is
// made from a screen image, nothing may be asked on the console, and the
// program runs until the application is closed. On the fake driver, once its
// scripted input (FakePiInput) is used up, no screen may be open any more:
// the user then closes the application (the close-application key, Yes to
// the question), and the run must end there.
//
// Runs may follow one another in one process. The screen manager's
// first-time start-up (the set-up files, the messages, the video parameters
// and the key tables, which with the layer come from the driver) happens in
// the first run only; later runs keep what it loaded, as a program that
// starts the screen manager again does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"

namespace ost_test {

struct GuiStartRun {
    int result = -1;          // rt_main's answer
    long console_written = 0;  // bytes written to the console
    bool first_start = false;  // the process's first start-up: it asked the driver for its key tables
};

// What every run of the program in this process sets up and puts back,
// however the run ends (a test's exit function may leave rt_main by
// throwing): the layer's menu tables of an earlier run are forgotten, the
// console is a pair of temporary files (nothing may be asked there), the
// installer is the one given (null: the program's own default, the Windows
// driver), and afterwards the installer, the console and the screens made
// from images are put back.
class ProgramRunScope {
public:
    explicit ProgramRunScope(PiDriverInstaller installer);
    ~ProgramRunScope();
    ProgramRunScope(const ProgramRunScope&) = delete;
    ProgramRunScope& operator=(const ProgramRunScope&) = delete;
    // Bytes written to the console so far.
    long console_written() const;
    // The process's first start-up of the screen manager.
    bool first_start() const { return first_start_; }

private:
    FILE* console_in_;
    FILE* console_out_;
    bool first_start_;
};

// The fake driver must be made (and its input scripted) before the call; it
// is installed as the presentation driver by the program's own installer.
GuiStartRun run_gui_start(const std::vector<uint8_t>& start_screen);

// The same start-up with another driver: its installer in place of the
// fake's, the arguments after "-gui" (the start screen "start" when empty),
// and a function run just before rt_main (a window driver's test plays its
// script there).
struct GuiStartSetup {
    PiDriverInstaller installer = nullptr;  // null: the fake driver
    std::vector<std::string> arguments;
    std::function<void()> before_main;
};
GuiStartRun run_gui_start(const std::vector<uint8_t>& start_screen, const GuiStartSetup& setup);

}  // namespace ost_test
