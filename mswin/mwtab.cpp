// The tab-card widget (see mwtab.h).
#include "mswin/mwtab.h"

int wc_tab_create(void*) { return -2; }
int wc_tab_op(int, void*) { return 0; }
int wc_form_widgets_zorder(ScreenRecord*) { return 0; }
void wc_tab_card_label_set(FieldRecord*, const char*) {}
int wc_tab_card_position(PiPointRecord*) { return -1; }
int wc_tab_card_size(PiSizeRecord*) { return -1; }
TabCardExt* wc_tab_current_card(HWND) { return nullptr; }
void wc_widget_stack_after(ScreenObject*, HWND, HWND) {}
LRESULT CALLBACK wc_tab_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}
