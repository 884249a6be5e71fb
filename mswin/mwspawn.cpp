// Starting an external program (see mwspawn.h).
#include "mswin/mwspawn.h"

#include <cstdint>
#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwloop.h"
#include "mswin/mwmouse.h"

namespace {

// How long one wait for the program lasts before messages are pumped again.
constexpr DWORD kWaitSlice = 1000;
// The start-up flag that hands the program its standard handles, and the
// invalid handle given for each on a Windows 9x system.
constexpr DWORD kUseStdHandles = 0x00000100;
const HANDLE kInvalidHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// The window kept away from user input during the run: the active window.
// (The window layer runs every window on the caller's thread, so the active
// window is never another thread's.) Null when there is none or it was
// disabled already, in which case it stays as it is.
HWND disable_active_window() {
    HWND active = GetActiveWindow();
    if (active == nullptr || !IsWindowEnabled(active)) return nullptr;
    EnableWindow(active, FALSE);
    return active;
}

STARTUPINFOA startup_info(int show) {
    STARTUPINFOA info{};
    info.cb = sizeof info;
    info.dwFlags = STARTF_USESHOWWINDOW;
    info.wShowWindow = static_cast<WORD>(show);
    if ((GetVersion() & 0x80000000u) != 0) {
        info.dwFlags |= kUseStdHandles;
        info.hStdInput = kInvalidHandle;
        info.hStdOutput = kInvalidHandle;
        info.hStdError = kInvalidHandle;
    }
    return info;
}

}  // namespace

int mw_spawn(int hide, const char* command) { return mw_spawn_run(command, hide != 0 ? SW_HIDE : SW_SHOWNORMAL, 1); }

int mw_spawn_run(const char* command, int show, int wait) {
    if (command == nullptr) return -1;
    HWND disabled = disable_active_window();
    STARTUPINFOA info = startup_info(show);
    PROCESS_INFORMATION process{};
    // CreateProcess may write into the command line: hand it a copy.
    std::vector<char> line(command, command + std::char_traits<char>::length(command) + 1);
    int result = -1;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info, &process)) {
        if (process.hThread != nullptr) CloseHandle(process.hThread);
        result = 0;
        if (wait != 0) {
            do {
                wc_pump(0);
            } while (WaitForSingleObject(process.hProcess, kWaitSlice) == WAIT_TIMEOUT);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code)) result = static_cast<int>(code);
        }
        CloseHandle(process.hProcess);
    }
    if (disabled != nullptr) {
        EnableWindow(disabled, TRUE);
        SetForegroundWindow(disabled);
    }
    // A press that ended while the program had the input is finished here.
    wc_mouse_release_check();
    return result;
}
