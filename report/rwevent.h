// The report writer's start-up and its event hook.
//
// rw_init opens the report writer's system library and fills the screen
// manager's report-writer hook slots with rw_event_callback (and the few
// slots that ask a single question of it). The screen manager then reports
// screens being opened, walked, copied, deleted and freed, and the Zel report
// statements, as events (sm_rw.h). Codes the report writer does not handle go
// to the chained hook when one is set.
//
// One thread.
#pragma once

#include "sm_rw.h"

struct ScreenRecord;

// The name of the report writer's system library.
constexpr const char* RW_SYSTEM_LIBRARY = "ostrw5.lib";

// The event hook (codes in sm_rw.h).
int rw_event_callback(int event, int value, void* data);
// Fills the screen manager's hook slots with the event hook; rw_init does
// this once the system library is open.
void rw_hooks_install();
// Empties them again (for tests that start without a report writer).
void rw_hooks_remove();
// Installs the report writer's prototyped functions (the report wizard's
// functions, sm_rw_runreport, sm_rw_play_metafile, sm_rw_error_message) so
// that Zel code and control strings can call them; rw_init does this.
void rw_functions_install();
// Sets the chained hook; the previous one.
RwEventHook rw_event_chain_set(RwEventHook hook);
// The report writer's system library number (negative when not open).
int rw_syslib_number();
// Sets the report-form open flags in progress (copied into a report screen's
// extension when it is read); the previous flags.
int rw_open_flags_set(int flags);
// Computes the cell size of a report screen from its add-in attributes 9
// (cell width) and 10 (cell height) into its report extension; nothing for a
// screen without one.
void rw_cell_size_compute(ScreenRecord* screen);
