// List box widgets (see mwlistbox.h).
#include "mswin/mwlistbox.h"

int mw_list_style(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return 0; }
int mw_list_fill(FieldDriverRecord*, int) { return 0; }
int mw_list_lines_changed(FieldDriverRecord*, int, int, const char*) { return 0; }
int mw_list_item_set(FieldDriverRecord*, int, const char*) { return 0; }
void mw_list_item_select(FieldDriverRecord*, int, int) {}
int mw_list_selection_get(int, void*) { return 0; }
void mw_list_redraw(int, FieldDriverRecord*) {}
void mw_list_set_top(FieldDriverRecord*, int) {}
void mw_list_invalidate(HWND, MwListBoxExt*, int, int) {}
int mw_list_item_width(PiFieldDisplay*, const char*, int width) { return width; }
void mw_list_extent_update(FieldDriverRecord*, const char*) {}
