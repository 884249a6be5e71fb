// ostrun32's start-up with "-gui", run in this process with the recording
// fake driver in place of the Windows driver: the start screen "start" is
// made from a screen image, nothing may be asked on the console, and the
// program runs until the start screen closes.
//
// Runs may follow one another in one process. The screen manager's
// first-time start-up (the set-up files, the messages, the video parameters
// and the key tables, which with the layer come from the driver) happens in
// the first run only; later runs keep what it loaded, as a program that
// starts the screen manager again does.
#pragma once

#include <cstdint>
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
