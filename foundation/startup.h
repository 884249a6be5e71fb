// Program start-up and shut-down.
//
// rt_main is the spine of the runtime program: the presentation set-up, the
// initialisation that brings every subsystem up in a fixed order (rt_init), the
// application's function lists, the choice of the start screen, the hand-over
// to the application executive (sm_xtop) and the shut-down (rt_shutdown) that
// takes everything down again. The order matters: the terminal-I/O hook before
// the screen manager, the set-up variables before the libraries, the message
// files before anything reports an error, the function lists before the
// executive runs.
//
// The screen-manager start-up and shut-down (sm_xinitcrt, sm_xresetcrt), the
// temporary hand-over of the terminal to another program (sm_leave,
// sm_return) and the reporting of fatal start-up errors live here too.
//
// The database interface, the built-in engine and the application's own lists
// are libraries above the screen manager; the program hands their start-up
// steps over in an RtProgramSteps record (rt_program_steps_set) before it
// calls rt_main, so that the screen manager never links against them. An empty
// step is skipped.
//
// One thread.
#pragma once

#include "sm_exec.h"

// ---- The program's steps ---------------------------------------------------------------

// One row of the start-up engine table; the table ends with a row whose name
// is null.
struct RtEngineRow {
    const char* name;
    int (*support)(int op);
    int flags;
    const char* args;
};

struct RtProgramSteps {
    // Presentation set-up: installs the terminal-I/O hook (and, with a
    // presentation layer, the control hook); may remove its own arguments.
    void (*presentation_setup)(int* argc, char*** argv) = nullptr;
    // First database-interface step (dm_dbi_init).
    int (*dbi_init)() = nullptr;
    // The start-up engine table; producing it installs the engines'
    // transaction models.
    const RtEngineRow* (*engine_table)() = nullptr;
    // Registers one engine (dm_init): 0, or a message number.
    int (*engine_register)(const char* name, int (*support)(int op), int flags, const char* args) = nullptr;
    // Installs the application's function lists (once).
    void (*install_app_lists)() = nullptr;
    // Second database-interface step (dm_dbi_init_2).
    int (*dbi_init_2)() = nullptr;
    // The transaction manager's start-up (dm_dbi6_init).
    int (*tm_init)() = nullptr;
    // The program's usage line: printed in place of the default start
    // screen's name when no start screen was named and the default one is
    // not there (null: the name is printed).
    const char* usage = nullptr;
    // The report writer's Windows side (sm_rw_gui_init), run just before the
    // report writer starts; null: the report writer stays in character mode.
    int (*report_gui_init)() = nullptr;
};

// Replaces the program's steps (a copy is kept).
void rt_program_steps_set(const RtProgramSteps& steps);
const RtProgramSteps& rt_program_steps();

// ---- Entry points ------------------------------------------------------------------------

// The runtime program: 0 after a normal end, 2 when initialisation failed.
int rt_main(int argc, char** argv);
// The initialisation: 0, or 2 when the system library cannot be opened or an
// engine cannot be registered (shown as a message).
int rt_init();
// Everything rt_main does before it opens the start screen: the presentation
// set-up, rt_init, and then the application's lists, the local data blocks,
// the database interface's second step and the transaction manager's
// start-up. rt_init's result.
int rt_start_up(int* argc, char*** argv);
// The shut-down that ends every run of rt_main: sm_xresetcrt, then every
// library closed.
void rt_shutdown();
// The start screen rt_main chooses: string option 7 (put back after reading),
// else the first argument, else "rrs_start_screen". The text lives in one
// static buffer.
const char* rt_start_screen(int argc, char** argv);

// 1 while the screen manager is active, else 0.
int rt_active();

// Name of the runtime's system library and of the built-in start screen.
constexpr const char* RT_SYSTEM_LIBRARY = "ostrun5.lib";
constexpr const char* RT_DEFAULT_START_SCREEN = "rrs_start_screen";

// ---- State -------------------------------------------------------------------------------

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
