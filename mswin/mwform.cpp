// Form records and form operations (see mwform.h).
#include "mswin/mwform.h"

#include "pi/piform.h"
#include "pi/piglobals.h"

MwFormRecord* mw_form_record(PiForm* form) {
    return form != nullptr ? static_cast<MwFormRecord*>(form->header.driver_data) : nullptr;
}

MwFormRecord* mw_form_record_of_window(HWND) { return nullptr; }

HWND mw_form_window(PiForm* form) {
    const MwFormRecord* record = mw_form_record(form);
    return record != nullptr ? record->window : nullptr;
}

PiForm* wc_form_of(int, void*) { return nullptr; }
ScreenRecord* wc_screen_of(int, void*) { return nullptr; }

bool mw_form_is_3d(const MwFormRecord* record) { return record != nullptr && (record->flags & MW_FORM_3D) != 0; }

void mw_form_scroll_offsets(const MwFormRecord* record, int* x, int* y) {
    *x = record != nullptr ? record->scroll_x : 0;
    *y = record != nullptr ? record->scroll_y : 0;
}

int mw_form_record_new(PiForm*) { return -1; }
void mw_form_colors_make(MwFormRecord*) {}
void mw_form_wallpaper_make(MwFormRecord*) {}
void mw_form_record_free(PiForm*) {}

LRESULT CALLBACK mw_form_mdi_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefMDIChildProcA(window, message, wparam, lparam);
}
LRESULT CALLBACK mw_form_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}
LRESULT mw_form_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, MwDefaultProc fallback) {
    return fallback(window, message, wparam, lparam);
}
void mw_form_on_activate(HWND) {}
int mw_form_syscommand(HWND, WPARAM) { return 0; }
int mw_form_command(HWND, WPARAM, LPARAM) { return 0; }
int mw_form_erase(HWND, HDC) { return 0; }
LRESULT mw_form_ctl_color(HDC, HWND, LRESULT fallback) { return fallback; }
int mw_ctl_colors_get(FieldDriverRecord*, int, HBRUSH*, COLORREF*, HBRUSH*, COLORREF*, int*) { return 0; }
LRESULT mw_ctl_colors_apply(HDC, HBRUSH, COLORREF, HBRUSH, COLORREF, int, LRESULT fallback) { return fallback; }
void mw_client_rect_no_bars(HWND window, RECT* rect) { GetClientRect(window, rect); }

bool mw_form_op(int, int, void*, int*) { return false; }
int wc_form_create(MwFormRecord*) { return -1; }
int mw_form_close(PiForm*) { return -2; }
int mw_form_activate(PiForm*) { return -6; }
int mw_form_show(PiForm*, int) { return -2; }
int mw_form_move(PiForm*, int, int) { return -2; }
int mw_form_size(PiForm*, int16_t*, int16_t*) { return -2; }
int mw_form_restyle(PiForm*) { return -2; }
int mw_form_detach(PiForm*) { return 0; }
DWORD wc_form_window_style(DWORD base, uint32_t*, int) { return base; }
void wc_form_system_menu_trim(HWND, const uint32_t*, int) {}
HICON wc_form_icon(HWND) { return nullptr; }
bool mw_is_mdi_child(HWND) { return false; }
void wc_monitor_rect(HWND, RECT* rect) { *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
void wc_monitor_size(HWND, int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}
void wc_paint_per_monitor(PAINTSTRUCT* paint, MwMonitorPaint callback, LPARAM data) {
    callback(nullptr, paint->hdc, &paint->rcPaint, data);
}
void wc_form_paint(HWND) {}
void wc_form_moved(HWND, int, int) {}
void wc_form_resized(HWND, int, int) {}
int wc_form_scroll(HWND, UINT, int, int) { return 1; }
void wc_form_scroll_window(HWND, int, int) {}
void wc_form_set_scroll_bars(HWND, int, int, bool) {}
int wc_form_refit_scroll_bars(PiForm*) { return -2; }
void mw_activate_fallback() {}
