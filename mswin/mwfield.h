// Field windows: the driver's record of each element shown through a widget,
// and the field operations of the driver protocol that act on one widget.
//
// The presentation layer announces every element it shows through a widget
// (op 1026) before the widget is made (op 1024, mwwidgetsize.h) and releases
// it after the widget went (ops 1025, 1027). The record hangs on the element's
// PiFieldDisplay as its driver data and in property slot 0 of the widget
// window; it keeps the element's brushes, picture, the widget's private record
// (the kind's module owns its contents) and the control's own window
// procedure that the subclassing replaced. Operations on an element without a
// record or window answer -2 (or do nothing); operations that do not apply to
// the element's kind answer -14.
#pragma once

#include <cstdint>

#include "mswin/mwcolors.h"
#include "winsys/win32.h"

struct ElementRecord;
struct MwArrayRecord;
struct MwFormRecord;
struct PictureRecord;
struct PiFieldDisplay;

// The field's DDE link (filled, connected and freed by the DDE client, which
// comes with the DDE issue): all zero for a field without one.
struct MwDdeLink {
    char* application = nullptr;  // runtime allocator, owned
    char* topic = nullptr;
    char* item = nullptr;
    int32_t kind = 0;             // 0 cold, 1 warm, 2 hot
    void* conversations = nullptr;  // the conversation list of the connected link, null when none
};

// One per element shown through a widget.
struct FieldDriverRecord {
    int32_t size = 120;
    MwArrayRecord* array_record = nullptr;  // the driver data of the element's PiArray
    PiFieldDisplay* display = nullptr;
    MwFormRecord* form = nullptr;           // the record of the form that shows the element
    void* control_data = nullptr;           // the widget's private record (zeroed, sized by the widget table)
    HWND window = nullptr;                  // null before creation, after destruction, for grid members
    PictureRecord* picture = nullptr;       // the element's picture, taken at op 1026
    WNDPROC native_proc = nullptr;          // the control's own procedure, replaced by the subclassing
    MwBrushPair foreground;                 // the foreground colour as given and as shown
    MwBrushPair background;                 // likewise; two null brushes when transparent
    MwDdeLink dde;
    int32_t transparent = 0;                // 1: drawn without a background of its own
};
// The name the widget modules use for the same record.
using MwFieldRecord = FieldDriverRecord;

// The record of a display (its driver data, selector 2), null when none.
FieldDriverRecord* mw_field_record(PiFieldDisplay* display);
// The record in property slot 0 of a widget window, null for another window.
FieldDriverRecord* mw_field_record_of_window(HWND window);
// The widget kind of a record's element (its display's), -1 without one.
int mw_field_kind(const FieldDriverRecord* record);
// The element a record shows, null when none.
ElementRecord* mw_field_element(const FieldDriverRecord* record);

// ---- Operations ----------------------------------------------------------------------------

// Routes the field operations 1025-1061, 1794, 3088 and 3093 with kind 2
// (the widget creation and size operations 1024, 1028, 1029, 1031 and 3077
// go to mwwidgetsize.h). False when op is none of them.
bool mw_field_op(int op, int arg, void* data, int* answer);

// Op 1025: destroys the element's widget window (arg non-zero: the form goes,
// its painting is suppressed).
int wc_field_window_destroy(int arg, PiFieldDisplay* display);
// Op 1026: makes the record: 0, -1 out of memory (nothing hung on the display).
int wc_field_data_create(PiFieldDisplay* display);
// Op 1027: releases the brushes and the picture, frees the record.
int wc_field_data_free(PiFieldDisplay* display);
// Op 1030 (arg = count inserted, negative deleted).
int wc_field_occurrences_insert(int count, void* record);
// Op 1032: the window's outer size (PiSizeRecord).
int wc_field_size_get(void* record);
// Op 1033: the position plus the form's scroll offsets (PiPointRecord);
// arg 1 adds the client offset within the form window.
int wc_field_position_get(int arg, void* record);
// Op 1034 (PiVisibleRange).
int wc_field_top_occurrence_get(void* record);
// Op 1036 (arg = kind 3 or 4; data the display): the row height.
int wc_field_row_height_get(int kind, PiFieldDisplay* display);
// Op 1037 (PiPointRecord): places the window less the form's scroll offsets.
int wc_field_move(void* record);
// Op 1038 (arg = widget kind, -1 the tab card; PiWidgetText).
int wc_field_text_set(int kind, void* record);
// Op 1039 (arg = checked; PiWidgetCheck).
int wc_field_check_set(int state, void* record);
// Ops 1040 and 1057 (arg 1 begin, 0 end): list boxes only.
int wc_field_list_redraw_hold(int begin, PiFieldDisplay* display);
// Op 1041 (arg = first occurrence or line from 0).
int wc_field_top_occurrence_set(int first, PiFieldDisplay* display);
// Op 1042 (arg = character offset): brings the offset into view.
int wc_field_column_show(int offset, PiFieldDisplay* display);
// Op 1043 (arg = occurrence, 0 the whole widget): colours again.
int wc_field_colors_apply(int occurrence, PiFieldDisplay* display);
// Op 1044 (PiWidgetResize): the window takes the element's pixel size.
int wc_field_geometry_apply(void* record);
// Ops 1045 and 1055: the kind's set-up again.
int wc_field_setup_again(PiFieldDisplay* display);
// Op 1048 (arg 1 hide, 0 show).
int wc_field_show(int hidden, PiFieldDisplay* display);
// Op 1049: shown unless the element is to be hidden.
int wc_field_reveal(PiFieldDisplay* display);
// Op 1053 (arg = mnemonic position).
int wc_field_mnemonic_set(int position, PiFieldDisplay* display);
// Op 1054 (arg = right-justified).
int wc_field_justify_set(int right, PiFieldDisplay* display);
// Op 1061 (arg = widget kind).
int wc_field_visible_range_get(int kind, PiFieldDisplay* display);
// Op 1794 (PiPointRecord): x and y := 0.
int wc_field_zero_offset_get(void* record);
// Op 3088 (PiSizeConvert).
int wc_widget_size_in_chars(void* record);
// Op 3093 with kind 2 (PiSizeRecord headed by the display).
int wc_field_text_extent(void* record);

// ---- Helpers used by other modules ---------------------------------------------------------

// From the driver's widget metrics: the extra width and height of text
// widgets (twice the text control's margin, 8 before start-up measured them)
// and the width of a check box's mark.
int mw_text_extra_width();
int mw_text_extra_height();
int mw_check_mark_width();

// Brushes: mode 0 makes, 1 remakes, 2 releases.
void wc_field_brushes(FieldDriverRecord* record, int mode);
// The element's text (or the given one) with every "&" doubled and one "&"
// before the character at the mnemonic position (none for -1 or beyond the
// text; below -1 the element's own position), in the field module's
// temporary buffer.
const char* wc_elem_display_text(ElementRecord* element, const char* text, int mnemonic);
// Sets the window text of the element's widget (a tab deck's card label for a
// tab-deck field).
void wc_elem_window_text_set(ElementRecord* element, const char* text);
// The extent of length characters of text in the font, measured as widgets
// are (the screen context under the compatibility sizes, else a context of the
// object's window). object: a field record, or null for the screen context.
void wc_text_extent(FieldDriverRecord* object, HFONT font, const char* text, int length, SIZE* size);
// The number of characters of the window's text that fit the width, at least 1.
int wc_window_text_fit(HWND window, int width, HFONT font);
// The metrics of the font as drawn in the record's form window (the screen
// context without one).
void wc_font_text_metrics(FieldDriverRecord* record, HFONT font, TEXTMETRICA* metrics);
// The same for a form record (its window's context; the screen context
// without one).
void mw_form_text_metrics(const MwFormRecord* form, HFONT font, TEXTMETRICA* metrics);
// Kinds 5 and 14 under PR_VEL420_WIDGET_SIZE: the height 2 higher when read
// back (direction 1), 2 lower when a window is made (direction 0).
void wc_field_size_adjust(const FieldDriverRecord* record, int* width, int* height, int direction);
// The font the driver draws the element with (mw_object_font_get of its display).
HFONT mw_field_font(const FieldDriverRecord* record);

// The widget window of an element, null when it has none.
HWND mw_element_window(ElementRecord* element);
