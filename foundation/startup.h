// The screen manager's start-up and shut-down.
//
// sm_xinitcrt brings the screen manager up in a fixed order: the terminal-I/O
// hook before anything is drawn, the set-up variables before the libraries,
// the message files before anything reports an error, then the video and key
// files, the installed functions and the core property vocabularies.
// sm_xresetcrt takes it down again. The libraries above the screen manager
// take part through the steps the program installs (starthooks.h); the
// program's own sequence, rt_main, is in app/startup.h.
//
// The temporary hand-over of the terminal to another program (sm_leave,
// sm_return), the reporting of fatal start-up errors and the runtime's one
// exit (startup_exit) live here too.
//
// One thread.
#pragma once

#include "sm_exec.h"

// ---- State -------------------------------------------------------------------------------

// 1 while the screen manager is active, else 0.
int rt_active();

// Start-up flag: the database interface wants its message section "DM".
constexpr int RT_FLAG_DM_MESSAGES = 8;
void rt_startup_flags_set(int flags);
int rt_startup_flags();

// The terminal-state hook: told 0 after the terminal entered screen mode and 1
// before it leaves it. Nothing in this system installs one; empty, no call.
using RtTerminalStateHook = void (*)(int operation, int value);
RtTerminalStateHook rt_terminal_state_hook_set(RtTerminalStateHook hook);

// ---- Fatal start-up errors ---------------------------------------------------------------

// Start-up error codes, with the message (or fallback format) each reports.
enum StartupError {
    SE_NO_VARIABLE = -1,
    SE_NO_SECTION = -2,
    SE_NO_FILE = -3,
    SE_NOT_MSGFILE = -4,
    SE_BAD_FORMAT = -5,
    SE_NO_MEMORY = -6,
    SE_VERSION = -7,
    SE_NO_TERMINAL = -8,
    SE_BAD_ARGUMENT = -9,
    SE_NO_LIBRARY = -10,
};

// Reports a start-up error through the fatal reporter and ends the process
// with exit code 2 (after the terminal is restored). Never returns.
[[noreturn]] void startup_fatal(int code, const char* name);

// The text of a start-up error: its message formatted "%s (%s)" with the name
// when the message has text, else the fallback format with the name; null
// when neither gives text. One static buffer.
const char* startup_error_text(int code, const char* name);
// startup_error_text with the name of the set-up variable that names a file
// of the kind: 8 "SMMSGS", 16 "SMVIDEO", 32 "SMKEY", else no name.
const char* startup_file_error_text(int kind, int code);

// The default fatal reporter: the error printer when one is installed, else
// sm_err_print (with the system error's text when the code has none).
void startup_error_report(int code, const char* name);

using StartupFatalHook = void (*)(int code, const char* name);
using StartupPrintHook = void (*)(const char* text, const char* name);
// Install the fatal reporter (null restores startup_error_report) and the
// error printer; each returns the previous one.
StartupFatalHook startup_set_fatal_hook(StartupFatalHook hook);
StartupPrintHook startup_set_print_hook(StartupPrintHook hook);

// How the runtime ends the process (std::exit unless replaced): tests stop
// the run another way. The function must not return.
using StartupExitFn = void (*)(int status);
StartupExitFn startup_set_exit(StartupExitFn fn);

// The runtime's one exit: runs the end functions (startup_at_end), then the
// exit function with the status. startup_fatal, sm_cancel and the window
// driver's message loop end the program here. Never returns.
[[noreturn]] void startup_exit(int status);

// Registers a function that runs once at the end of the run: at
// startup_exit, or when rt_main returns, whichever comes first. Registering
// a function that is already waiting does nothing; after it ran, the next run
// registers it again.
void startup_at_end(void (*fn)());
// Runs and forgets the end functions registered so far, the last first.
void startup_run_end_functions();
