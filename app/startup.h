// The runtime program's sequence: rt_main and its steps.
//
// rt_main is the spine of the runtime program: the presentation set-up, the
// initialisation that brings every library up in a fixed order (rt_init:
// the database interface's first step, the menu driver, the screen manager,
// the system library, the engines, the report writer), the integration
// services, the application's function lists, the choice of the start
// screen, the hand-over to the application executive (sm_xtop) and the
// shut-down (rt_shutdown) that takes everything down again.
//
// Before the screen manager starts, rt_start_up installs the program's
// wiring (app/wiring.h), the steps of the libraries above the screen manager
// that its start-up and shut-down run. The steps that depend on how the
// program runs (the terminal or the presentation layer, the engines, the
// application's lists) come in an RtProgramSteps record
// (rt_program_steps_set) that the program hands over before it calls
// rt_main; tests hand over their own. An empty step is skipped.
//
// One thread.
#pragma once

#include "foundation/startup.h"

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

// Name of the runtime's system library and of the built-in start screen.
constexpr const char* RT_SYSTEM_LIBRARY = "ostrun5.lib";
constexpr const char* RT_DEFAULT_START_SCREEN = "rrs_start_screen";
