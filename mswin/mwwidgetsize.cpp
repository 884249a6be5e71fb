// Field widgets and their sizes.
#include "mswin/mwwidgetsize.h"

#include "mswin/mwwidget.h"

bool mw_widget_size_op(int, int, void*, int*) { return false; }
int mw_field_widget_create(int, PiFieldDisplay*) { return 0; }
int mw_field_widget_size(int, void*) { return 0; }
int mw_array_record_new(PiArray*) { return 0; }
void mw_array_record_free(PiArray*) {}
int mw_measure_to_pixels(int, void*) { return -2; }
WidgetCreateRequest* mw_widget_request_new(PiFieldDisplay*) { return nullptr; }
void mw_widget_request_free(WidgetCreateRequest*) {}
int mw_text_extent(PiFieldDisplay*, const char*, int* width, int* height) {
    *width = 0;
    *height = 0;
    return 0;
}
void mw_client_to_window_offset(HWND, int*, int*) {}
