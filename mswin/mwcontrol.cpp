// Subclassed control procedures.
#include "mswin/mwcontrol.h"

#include "mswin/mwfield.h"

LRESULT CALLBACK mw_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}
LRESULT CALLBACK mw_child_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}
LRESULT CALLBACK mw_label_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}
LRESULT mw_control_message(WNDPROC saved, MwFormRecord*, FieldDriverRecord*, HWND window, UINT message, WPARAM wparam,
                           LPARAM lparam) {
    return saved != nullptr ? CallWindowProcA(saved, window, message, wparam, lparam)
                            : DefWindowProcA(window, message, wparam, lparam);
}
LRESULT mw_control_vscroll(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam) {
    return mw_control_message(saved, form, record, window, message, wparam, lparam);
}
LRESULT mw_control_hscroll(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam) {
    return mw_control_message(saved, form, record, window, message, wparam, lparam);
}
LRESULT mw_form_cursor_apply(LRESULT result, UINT, MwFormRecord*) { return result; }
int mw_mouse_buttons(WPARAM, PiMouseReport*) { return 0; }
HWND mw_selection_window() { return nullptr; }
