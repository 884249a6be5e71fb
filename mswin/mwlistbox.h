// List box widgets: a field array shown as one native list box whose items
// are the field's occurrences, with the redraw suspension that keeps it from
// flickering while many items change.
//
// One thread.
#pragma once

#include <cstdint>

#include "mswin/mwwidget.h"
#include "winsys/win32.h"

struct FieldDriverRecord;
struct PiFieldDisplay;
struct WidgetCreateRequest;

// The private record (MwListBoxExt) and the create and set-up handlers
// (mw_list_style, mw_list_fill) are declared with the widget table
// (mwwidget.h).

// count > 0 inserts count items with the text before position (from 1),
// count < 0 deletes -count there. 0.
int mw_list_lines_changed(FieldDriverRecord* field, int position, int count, const char* text);
// Replaces item index (from 0). 0.
int mw_list_item_set(FieldDriverRecord* field, int index, const char* text);
void mw_list_item_select(FieldDriverRecord* field, int index, int selected);
// Op 1059: arg 0 reads the selection into the PiListSelection, non-zero frees it.
int mw_list_selection_get(int free_it, void* request);
// Suspends (1) or resumes (0) redrawing, nested.
void mw_list_redraw(int suspend, FieldDriverRecord* field);
void mw_list_set_top(FieldDriverRecord* field, int index);
void mw_list_invalidate(HWND window, MwListBoxExt* record, int first, int count);
int mw_list_item_width(PiFieldDisplay* display, const char* text, int width);
void mw_list_extent_update(FieldDriverRecord* field, const char* text);
