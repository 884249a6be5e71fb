// The properties of widgets, labels and screens that the report widgets and
// screen merging read: each call forwards to the property interface
// (registry 2, as internal code reads it) and leaves the application's last
// property error alone.
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenObject;
struct ScreenRecord;
struct FieldRecord;

// PR_HIDDEN of a widget: 0 shown, 1 hidden, 2 hidden and inactive.
int rw_widget_prop_hidden(const FieldRecord* widget);
// PR_JUSTIFICATION of a widget (2 right-justified); a label, and a widget
// that has no justification, answers 0.
int rw_widget_prop_justification(ScreenObject* object);
// PR_ACTIVE_PIXMAP of a widget or label, or "" where it has none.
const char* rw_widget_prop_active_pixmap(ScreenObject* object);
// PR_IN_WEB of the application.
int rw_widget_prop_in_web();
// PR_MAX_OCCURRENCES of a widget.
int rw_widget_prop_max_occurrences(const FieldRecord* widget);
// PR_C_TYPE and PR_PRECISION of a widget; 0 where they do not apply.
int rw_widget_prop_c_type(const FieldRecord* widget);
int rw_widget_prop_precision(const FieldRecord* widget);
// Whether the field has data formatting of its own (PR_DATA_FORMATTING).
int rw_widget_prop_has_data_format(const FieldRecord* widget);

// PR_GUI_START_ROW (end 0) or PR_GUI_END_ROW (end 1) as a number; -1 when
// absent or not applying.
double rw_widget_prop_gui_row(ScreenObject* object, int end);
// Sets it, written with "%.2f".
void rw_widget_prop_gui_row_set(ScreenObject* object, int end, double row);
// PR_GUI_HEIGHT of a screen grows by the rows given, when it has one.
void rw_widget_prop_gui_height_grow(ScreenRecord* screen, double rows);

