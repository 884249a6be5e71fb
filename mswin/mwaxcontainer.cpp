// The ActiveX control container (see mwaxcontainer.h).
#include "mswin/mwaxcontainer.h"

#include "mswin/mwfield.h"
#include "mswin/mwwidget.h"

int ax_register_window_class(HINSTANCE) { return 1; }
void ax_unregister_window_class(HINSTANCE) {}
int ax_widget_precreate(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return 0; }
int ax_widget_postcreate(FieldDriverRecord*, int) { return 0; }
FieldDriverRecord* ax_site_destroy(FieldDriverRecord*) { return nullptr; }
AxControl* ax_control_of_record(const FieldDriverRecord*) { return nullptr; }
void ax_colors_changed(FieldDriverRecord*) {}
int ax_translate_accelerator(MSG*) { return S_FALSE; }
FieldDriverRecord* ax_site_from_window(HWND) { return nullptr; }
void ax_enum_child_windows(FieldDriverRecord*) {}
int ax_control_hook(int, void*) { return 0; }
extern "C" HRESULT sm_ax_QueryInterface(int, const IID*, void**) { return E_NOINTERFACE; }
extern "C" int sm_com_load_picture(const char*, int, int) { return -2; }
