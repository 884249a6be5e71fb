// Text widgets of kinds 4 and 9 (see mwtextwidget.h).
#include "mswin/mwtextwidget.h"

int mw_multi_create(WidgetCreateRequest*, void**, DWORD*, PiCellSize*) { return 0; }
int mw_single_create(WidgetCreateRequest*, void**, DWORD*, PiCellSize*) { return 0; }
int mw_multi_setup(FieldDriverRecord*, int) { return 0; }
int mw_single_setup(FieldDriverRecord*, int) { return 0; }
int mw_multi_lines_changed(FieldDriverRecord*, int, int) { return 0; }
int mw_multi_first_occurrence(FieldDriverRecord*) { return 0; }
int mw_multi_line_text(void*, int, char*, int) { return 0; }
int mw_multi_wrapped_text(void*, int, char*, int) { return 0; }
void mw_multi_position(void*, int*, int*) {}
