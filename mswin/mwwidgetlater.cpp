// The least behaviour of widget handlers whose kinds' modules have not come
// yet (see mwwidget.h): each does nothing and answers 0. A module that
// defines one of them removes its body here.
#include "mswin/mwfield.h"
#include "mswin/mwwidget.h"

int wc_button_setup(FieldDriverRecord*, int) { return 0; }
void wc_button_cleanup(FieldDriverRecord*) {}
int wc_button_picture_setup(FieldDriverRecord*, int) { return 0; }
int mw_list_style(WidgetCreateRequest*, void**, DWORD*, MwPixelSize*) { return 0; }
int mw_list_fill(FieldDriverRecord*, int) { return 0; }
int mw_multi_create(WidgetCreateRequest*, void**, DWORD*, MwPixelSize*) { return 0; }
int mw_multi_setup(FieldDriverRecord*, int) { return 0; }
int mw_single_create(WidgetCreateRequest*, void**, DWORD*, MwPixelSize*) { return 0; }
int mw_single_setup(FieldDriverRecord*, int) { return 0; }
int wc_combo_setup(FieldDriverRecord*, int) { return 0; }
int ax_widget_create(WidgetCreateRequest*, void**, DWORD*, MwPixelSize*) { return 0; }
int ax_widget_setup(FieldDriverRecord*, int) { return 0; }
void ax_site_destroy(FieldDriverRecord*) {}
