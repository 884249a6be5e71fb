// Least behaviour of the functions declared in pa_needs.h: each answers 0.
#include "pi/pa_needs.h"

int pi_mouse_driver(int, void*) { return 0; }
int sm_adjust_area() { return 0; }
int sm_upd_select(int) { return 0; }
int sm_n_upd_select(const char*) { return 0; }
int sm_win_shrink() { return 0; }
