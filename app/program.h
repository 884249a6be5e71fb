// The program's part of the start-up: the steps it hands to rt_main.
//
// ost_program_steps gives the steps of the runtime program itself: the
// terminal over standard input and output (the platform's terminal-I/O hook
// with the video file's strings), the database interface with the built-in
// engine, and the application's function lists.
//
// The presentation layer takes the terminal's place when the command line
// asks for it ("-gui" or "/gui"; "-tty" or "/tty" keeps character mode), or,
// without either, when the key "Presentation" of the section "Ostrivans
// Options" of the initialisation file is "Windows" (any case). The driver is
// installed by the driver installer (by default the Windows driver, which
// runs the application in windows of the window layer: in a real window when
// a display exists, else headless), then the layer is started (sm_pi_setup);
// when it installs no hooks (the driver could not start), a line on standard
// error says so and the program runs in character mode.
#pragma once

#include "app/startup.h"

RtProgramSteps ost_program_steps();

// The start-up engine table ("odbc", then the built-in engine "vdb");
// producing it installs the engines' transaction models.
const RtEngineRow* ost_engine_table();

// The application's function lists, installed once.
void rt_install_app_lists();

// A presentation driver's installer: takes the initialisation file named
// with "-ini" on the command line, "" when none was.
using PiDriverInstaller = void (*)(const char* name);

// An installer that installs no driver: the layer then does not start, and
// the program says so and runs in character mode.
void ost_pi_no_driver(const char* name);

// The installer the presentation set-up calls (the Windows driver's,
// sm_pi_mw_setup, unless replaced); null puts the default back. Returns the
// installer replaced. Tests install a driver this way.
PiDriverInstaller ost_pi_driver_installer_set(PiDriverInstaller installer);
