// Field windows: the driver's record of each element shown through a widget.
#include "mswin/mwfield.h"

FieldDriverRecord* mw_field_record(PiFieldDisplay*) { return nullptr; }
FieldDriverRecord* mw_field_record_of_window(HWND) { return nullptr; }
int mw_field_kind(const FieldDriverRecord*) { return -1; }
ElementRecord* mw_field_element(const FieldDriverRecord*) { return nullptr; }
bool mw_field_op(int, int, void*, int*) { return false; }
int wc_field_window_destroy(int, PiFieldDisplay*) { return 0; }
int wc_field_data_create(PiFieldDisplay*) { return 0; }
int wc_field_data_free(PiFieldDisplay*) { return 0; }
int wc_field_occurrences_insert(int, void*) { return 0; }
int wc_field_size_get(void*) { return -2; }
int wc_field_position_get(int, void*) { return -2; }
int wc_field_top_occurrence_get(void*) { return -2; }
int wc_field_row_height_get(int, PiFieldDisplay*) { return -2; }
int wc_field_move(void*) { return 0; }
int wc_field_text_set(int, void*) { return 0; }
int wc_field_check_set(int, void*) { return 0; }
int wc_field_list_redraw_hold(int, PiFieldDisplay*) { return 0; }
int wc_field_top_occurrence_set(int, PiFieldDisplay*) { return 0; }
int wc_field_column_show(int, PiFieldDisplay*) { return 0; }
int wc_field_colors_apply(int, PiFieldDisplay*) { return 0; }
int wc_field_geometry_apply(void*) { return 0; }
int wc_field_setup_again(PiFieldDisplay*) { return 0; }
int wc_field_show(int, PiFieldDisplay*) { return 0; }
int wc_field_reveal(PiFieldDisplay*) { return 0; }
int wc_field_mnemonic_set(int, PiFieldDisplay*) { return 0; }
int wc_field_justify_set(int, PiFieldDisplay*) { return 0; }
int wc_field_visible_range_get(int, PiFieldDisplay*) { return -14; }
int wc_field_zero_offset_get(void*) { return -2; }
int wc_widget_size_in_chars(void*) { return 0; }
int wc_field_text_extent(void*) { return -2; }
void wc_field_brushes(FieldDriverRecord*, int) {}
const char* wc_elem_display_text(ElementRecord*, const char*, int) { return ""; }
void wc_elem_window_text_set(ElementRecord*, const char*) {}
void wc_text_extent(FieldDriverRecord*, HFONT, const char*, int, SIZE* size) { *size = SIZE{0, 0}; }
int wc_window_text_fit(HWND, int, HFONT) { return 1; }
void wc_font_text_metrics(FieldDriverRecord*, HFONT, TEXTMETRICA* metrics) { *metrics = TEXTMETRICA{}; }
void wc_field_size_adjust(const FieldDriverRecord*, int*, int*, int) {}
HFONT mw_field_font(const FieldDriverRecord*) { return nullptr; }
