// The driver's tooltips (see mwtooltip.h).
#include "mswin/mwtooltip.h"

void wc_tooltip_create() {}
void wc_tooltip_destroy() {}
int wc_tooltip_style_get(int32_t*) { return 0; }
int wc_tooltip_style_set(int) { return 1; }
int wc_tooltip_register(void*) { return 0; }
int wc_tooltip_delay(int, void*) { return 0; }
void wc_tooltip_window_register(HWND) {}
void wc_tooltip_window_unregister(HWND) {}
int wc_tooltip_notify(HWND, NMHDR*) { return 0; }
void wc_tooltip_relay_mouse(HWND, UINT, WPARAM, LPARAM) {}
const char* wc_tooltip_object_text(void*, int) { return nullptr; }
int mw_tooltip_break_lines(const char*, char* out, int room) {
    if (room > 0) out[0] = '\0';
    return 0;
}
