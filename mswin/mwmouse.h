// Mouse translation: the Windows mouse messages of field widgets, of a form
// window's bare surface and of the status line become the presentation
// layer's mouse reports (pi_mouse_report).
//
// The driver keeps the state of a held left button: the tracking flag
// (MW_TRACKING of the DriverContext) is set by every reported press and
// cleared by the reported release, so a drag that ends where the driver does
// not see it (in a dialog, another program) is finished by
// wc_mouse_release_check. A double click swallows the release that follows
// it: the layer sees one press with the double-click flag.
//
// One thread.
#pragma once

#include "winsys/win32.h"

struct MwFormRecord;
struct FieldDriverRecord;
struct PiFieldDisplay;

// A mouse message on a field widget's window (field null: a tab deck's
// window); called by the subclass procedures of the driver's controls.
void wc_widget_mouse(MwFormRecord* form, FieldDriverRecord* field, HWND window, UINT message, WPARAM keys, int x,
                     int y);
// A mouse message on a form window's own surface: 1 when it was handled
// (the window procedure stops), 0 when not.
int wc_form_mouse(HWND window, UINT message, WPARAM keys, int x, int y);
// The status line's click notification: 1 when handled.
int wc_status_mouse(HWND status);
// Finishes a tracked press when the left button is up.
void wc_mouse_release_check();
// Finishes a tracked press unconditionally: a release with only the current
// form goes to the layer.
void wc_mouse_release();
// The character position (from 1) of the caret in a combo box's or grid's
// edit window.
int wc_edit_caret_char(PiFieldDisplay* display, HWND edit);
// True while a double click's release is to be swallowed.
bool wc_mouse_release_pending();
// Forgets the tracking and swallowed-release state (driver start and stop).
void wc_mouse_reset();
