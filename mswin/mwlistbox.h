// List box widgets: a field array shown as one native list box whose items
// are the field's occurrences, with the redraw suspension that keeps it from
// flickering while many items change.
//
// One thread.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct FieldDriverRecord;
struct PiFieldDisplay;
struct WidgetCreateRequest;

// The list box's private record.
struct MwListBoxExt {
    int32_t item_count;
    int32_t visible_count;    // client height / item height
    int32_t saved_top;        // taken when redraw is suspended; shown on resume
    int32_t saved_caret;      // -1 when the list box did not have the focus
    int32_t selection_change; // set by the notification handling, handed over by op 1059
    int32_t item_width;
    int32_t item_height;
    HRGN pending;             // collected rows while redraw is suspended
    int32_t iDisable;         // the suspension counter (0 = redraw on)
};

// Create handler: the selection style and scroll bars (size: width, height). 0.
int mw_list_style(WidgetCreateRequest* request, void** creation, DWORD* style, int16_t* size);
// Set-up handler: fills the list from the field's occurrences. 0.
int mw_list_fill(FieldDriverRecord* field, int first);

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
