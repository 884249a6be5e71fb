// Functions of the layer that start-up installs into the screen manager and
// whose modules are not built yet: the "PI" mouse driver and four prototyped
// functions for Zel and control strings. Each has its least behaviour for now
// (pa_needs.cpp) and moves to its module's header when that is built.
#pragma once

extern "C" {
// The mouse driver "PI" (mouse-driver list): (operation, record) -> result.
int pi_mouse_driver(int op, void* record);
// Prototyped functions: "sm_adjust_area()", "sm_upd_select(i)",
// "sm_n_upd_select(s)", "sm_win_shrink()".
int sm_adjust_area();
int sm_upd_select(int item);
int sm_n_upd_select(const char* item);
int sm_win_shrink();
}
