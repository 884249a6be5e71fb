// Text widgets: fields shown in the driver's text control ("KAVEXmultitext",
// mwmltext.h).
//
// Widget kind 4 is a multi-line text showing a whole field array, one
// occurrence per line, or one word-wrapped value; kind 9 is a single-line
// text. These are their handlers in the widget table (mwwidget.h): the create
// handlers build the control's creation record (MultiTextCreate) with the
// callbacks through which the control asks for line texts and snaps
// positions, and decide the window style; the set-up handlers bring the
// window up to date. The control keeps no data of its own: the field stays
// with the screen manager.
#pragma once

#include <cstdint>

#include "mswin/mwwidget.h"

// The private record of a kind-4 widget (FieldDriverRecord's control data).
struct MwMultiExt {
    int32_t last_line;      // the field's occurrence count less 1
    int32_t visible_lines;  // lines of the formatting rectangle
    int32_t line_height;    // pixels
};

// Create handlers (kinds 4 and 9): fill *creation with a MultiTextCreate
// record (freed by the caller after the window is made) and adjust the style;
// the size stays. 0, or -1 when the creation record cannot be allocated.
int mw_multi_create(WidgetCreateRequest* request, void** creation, DWORD* style, int16_t* size);
int mw_single_create(WidgetCreateRequest* request, void** creation, DWORD* style, int16_t* size);
// Set-up handlers (kinds 4 and 9); first is 1 right after the window is
// made, 0 for a later refresh. 0.
int mw_multi_setup(FieldDriverRecord* record, int first);
int mw_single_setup(FieldDriverRecord* record, int first);

// Tells a kind-4 control that count occurrences were inserted (positive) or
// deleted (negative) before occurrence position (from 1). 0.
int mw_multi_lines_changed(FieldDriverRecord* record, int position, int count);
// The index (from 0) of the first occurrence that starts within the control's
// view: the first visible line, or for word-wrapped text the occurrence that
// line starts (the next one when it starts within an occurrence).
int mw_multi_first_occurrence(FieldDriverRecord* record);

// The control's callbacks.
// The text of a line (datum the element's PiFieldDisplay): occurrence line + 1,
// or the element's current text for a single-line text or grid member; the
// characters copied, at most the element's length and at most length.
int mw_multi_line_text(void* display, int line, char* buffer, int length);
// A word-wrapped text's visual line. In word-wrap mode the control hands its
// own state record as the datum, which keeps the wrapping; the characters
// copied, 0 without a control.
int mw_multi_wrapped_text(void* control_record, int index, char* buffer, int length);
// Snaps (occurrence, column) onto the occurrence's text (datum the element's
// PiFieldDisplay).
void mw_multi_position(void* display, int* occurrence, int* column);
