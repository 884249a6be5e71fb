// The message-line window (see mwmsgline.h).
#include "mswin/mwmsgline.h"

ATOM wc_msgline_register(HINSTANCE) { return 1; }
void wc_msgline_unregister(HINSTANCE) {}
LRESULT CALLBACK wc_msgline_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}
MessageLineRecord* wc_msgline_record(HWND) { return nullptr; }
void wc_msgline_draw_section(HDC, const RECT&, const MessageLineRecord*, int) {}
const MessageLineStyle* wc_msgline_style(const MessageLineRecord*) { return nullptr; }
int wc_msgline_run_count(HWND) { return 0; }
bool wc_msgline_run_get(HWND, int, ColorRun*) { return false; }
int wc_msgline_shadow_width(HWND) { return 0; }
