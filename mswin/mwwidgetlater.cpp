// The least behaviour of the ActiveX widget handlers, whose container comes
// later: no control is made (the window stays an empty "KAVEXactivex"
// window when that class exists) and nothing is set up.
#include "mswin/mwfield.h"
#include "mswin/mwwidget.h"

int ax_widget_create(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return 0; }
int ax_widget_setup(FieldDriverRecord*, int) { return 0; }
void ax_site_destroy(FieldDriverRecord*) {}
