// The program's part of the start-up: the steps it hands to rt_main.
//
// ost_program_steps gives the steps of the runtime program itself: the
// terminal over standard input and output (the platform's terminal-I/O hook
// with the video file's strings), the database interface with the built-in
// engine, and the application's function lists.
#pragma once

#include "foundation/startup.h"

RtProgramSteps ost_program_steps();

// The start-up engine table (the built-in engine "vdb"); producing it
// installs the engines' transaction models.
const RtEngineRow* ost_engine_table();

// The application's function lists, installed once.
void rt_install_app_lists();
