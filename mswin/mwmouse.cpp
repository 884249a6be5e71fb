// Mouse translation (see mwmouse.h).
#include "mswin/mwmouse.h"

void wc_widget_mouse(MwFormRecord*, FieldDriverRecord*, HWND, UINT, WPARAM, int, int) {}
int wc_form_mouse(HWND, UINT, WPARAM, int, int) { return 0; }
int wc_status_mouse(HWND) { return 0; }
void wc_mouse_release_check() {}
void wc_mouse_release() {}
int wc_edit_caret_char(PiFieldDisplay*, HWND) { return 0; }
bool wc_mouse_release_pending() { return false; }
void wc_mouse_reset() {}
