// ostrun32's start-up with "-gui", run in this process with the recording
// fake driver in place of the Windows driver: the start screen "start" is
// made from a screen image, nothing may be asked on the console, and the
// program runs until the start screen closes.
//
// rt_main runs once per process: each test that uses this is a process of its
// own under ctest.
#pragma once

#include <cstdint>
#include <vector>

namespace ost_test {

struct GuiStartRun {
    int result = -1;          // rt_main's answer
    long console_written = 0;  // bytes written to the console
};

// The fake driver must be made (and its input scripted) before the call; it
// is installed as the presentation driver by the program's own installer.
GuiStartRun run_gui_start(const std::vector<uint8_t>& start_screen);

}  // namespace ost_test
