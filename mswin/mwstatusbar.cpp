// The frame's status line (see mwstatusbar.h).
#include "mswin/mwstatusbar.h"

HWND wc_statusbar_create(HWND, const COLORREF*, int, int, int, const char*) { return nullptr; }
HWND mw_status_bar_create() { return nullptr; }
int wc_statusbar_show_text(int, const PiStatusWriteRecord*) { return 0; }
void wc_statusbar_layout(int) {}
void wc_statusbar_frame_size(const RECT*) {}
void wc_statusbar_key_state(int) {}
int wc_statusbar_draw_item(const DRAWITEMSTRUCT*) { return 0; }
int wc_statusbar_section_width(HWND, int) { return 0; }
