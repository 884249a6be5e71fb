// The widget table and widget windows.
#include "mswin/mwwidget.h"

#include "mswin/mwfield.h"

namespace {

const WidgetTypeEntry kTypes[MW_WIDGET_TYPE_COUNT] = {};

}  // namespace

const WidgetTypeEntry* mw_widget_types() { return kTypes; }
const WidgetTypeEntry* mw_widget_type_find(int) { return nullptr; }
HWND mw_widget_create(int, WidgetCreateRequest*) { return nullptr; }
void mw_widget_destroy(FieldDriverRecord*) {}
int mw_widget_refresh(FieldDriverRecord*) { return -2; }
int mw_widget_get_size(HWND, int16_t*, int16_t*) { return 0; }
int mw_widget_get_pos(HWND, int16_t*, int16_t*) { return 0; }
int mw_widget_move(HWND, int, int) { return 0; }
BOOL CALLBACK mw_find_edit_child(HWND, LPARAM) { return TRUE; }
void mw_widget_set_font(PiFieldDisplay*, HWND) {}
int mw_button_style(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return 0; }
int mw_static_style(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return 0; }
int mw_tab_create(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return 1; }
int mw_static_set_text(FieldDriverRecord*, int) { return 0; }
int mw_static_setup(FieldDriverRecord*, int) { return 0; }
int mw_button_state_setup(FieldDriverRecord*, int) { return 0; }
int mw_tab_setup(FieldDriverRecord*, int) { return 0; }
