// Stand-ins for services that start-up and shut-down call, whose owning
// modules are not part of the tree yet: charts, COM and local
// data blocks.
//
// Each has the name and arguments its owner will give it and the least
// behaviour start-up needs: nothing of its kind exists yet, so each does
// nothing and answers success. The owning module replaces it (and removes it
// from here) when it is built.
#pragma once

// Charts: the function that closes the chart library at process exit, chart
// support started at start-up and stopped at shut-down.
void chart_close_at_exit_register();
void chart_support_start();
void chart_support_stop();
// The chart hook that chart support puts into the presentation layer while it
// runs: operation 0 stops the chart library, 1 starts it, 2 tells it of a
// changed field (the object), 3 writes 1 (running) or 0 into the int the
// object points to. Without chart support there is none: null, no call.
using ChartHook = void (*)(int operation, int value, void* object);
ChartHook chart_hook();
// COM: shut down at shut-down (the COM hook's operation 8).
void com_shutdown();
// Report writer: its GUI hooks and its start-up (sm_rw_gui_init, rw_init).
#include "sm_rw.h"
