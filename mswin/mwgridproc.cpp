// The subclass procedure of grid windows.
#include "mswin/mwgridproc.h"

LRESULT CALLBACK wc_grid_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}
void wc_grid_subclass(HWND) {}
WNDPROC wc_grid_class_proc() { return nullptr; }
int wc_grid_escape_filter(const MSG*) { return 0; }
int wc_grid_dblclk_pending(HWND) { return 0; }
void wc_grid_width_spread(MwGraphNode*, int) {}
int wc_grid_free_width(HWND, int) { return 0; }
int wc_grid_forced_release() { return 0; }
