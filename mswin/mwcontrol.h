// Subclassed control procedures.
//
// Every field widget is subclassed when it is made: mw_control_proc relays,
// filters and translates its messages (focus, scrolling, clicks, context
// menus, help, colours, painting) and then calls the control's own procedure.
// mw_child_control_proc serves the edit windows inside combo boxes, sliders
// and grid cells, mw_label_proc the label windows.
#pragma once

#include "winsys/win32.h"

struct FieldDriverRecord;
struct MwFormRecord;

LRESULT CALLBACK mw_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK mw_child_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK mw_label_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The form window of a widget: its parent, or a grid's parent for a cell
// editor.
HWND mw_widget_form_window(HWND window);

// The common handling with the control's saved procedure.
LRESULT mw_control_message(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam);
LRESULT mw_control_vscroll(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam);
LRESULT mw_control_hscroll(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam);
// For WM_SETCURSOR: the form's cursor when the standard cursor shows and no
// busy cursor (answer 1); otherwise result passes through.
LRESULT mw_form_cursor_apply(LRESULT result, UINT message, MwFormRecord* form);

// The button flags of a mouse report from key-state bits: only one of left,
// middle, right (in that order of precedence). 1 when a button is down.
struct PiMouseReport;
int mw_mouse_buttons(WPARAM key_state, PiMouseReport* report);

// The window that last lost the focus with a non-empty selection (null when
// none); kept so a click elsewhere can clear that selection.
HWND mw_selection_window();
