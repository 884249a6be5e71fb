// The slider window (see mwslider.h).
#include "mswin/mwslider.h"

const char* mw_slider_class_name() { return "SLIDER"; }
int mw_slider_register(HINSTANCE) { return 1; }
void mw_slider_unregister(HINSTANCE) {}
void mw_slider_locale_init() {}
LRESULT CALLBACK mw_slider_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}
int mw_slider_create(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return 0; }
int mw_slider_setup(FieldDriverRecord*, int) { return 0; }
