// The widget table and widget windows.
//
// Every element the presentation layer shows as a native control gets one
// child window of its form window. One table, mw_widget_types, gives per
// widget kind the window class, the style bits, the size of the widget's
// private record and three handlers: create (adjusts style, size and creation
// data; non-zero makes no window), set-up (fills the window with the field's
// contents: first 1 right after creation, 0 on a refresh) and clean-up (run
// when the window gets WM_NCDESTROY). mw_widget_create turns a row into a
// subclassed window.
//
// The handlers of list boxes, text widgets, option menus and combo boxes,
// push buttons, the scale, grids and ActiveX controls belong to the modules
// of those kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "winsys/win32.h"

struct FieldDriverRecord;
struct ItemRef;
struct PiFieldDisplay;
struct ScreenRecord;

// One creation of a widget window (mwwidgetsize.h makes and frees it).
struct WidgetCreateRequest {
    FieldDriverRecord* record = nullptr;
    ScreenRecord* screen = nullptr;
    PiFieldDisplay* display = nullptr;
    int32_t field_number = 0;
    ItemRef* item = nullptr;  // occurrence 1 of the field
};

// Create handler: (request, creation parameter (starts null; what the handler
// stores there is the window's creation data, freed with sm_ffree after the
// window is made), style bits, pixel size: size[0] the width, size[1] the
// height) -> 0 to make the window.
using MwWidgetCreateFn = int (*)(WidgetCreateRequest* request, void** create_param, DWORD* style, int16_t* size);
// Set-up handler: (record, first time) -> 0.
using MwWidgetSetupFn = int (*)(FieldDriverRecord* record, int first);
// Clean-up handler: (record), at WM_NCDESTROY.
using MwWidgetCleanupFn = void (*)(FieldDriverRecord* record);

struct WidgetTypeEntry {
    uint32_t kind;
    const char* class_name;  // null: no window
    DWORD style;             // added to WS_CHILD | WS_CLIPSIBLINGS
    size_t private_size;     // 0: no private record
    MwWidgetCreateFn create;
    MwWidgetSetupFn setup;
    MwWidgetCleanupFn cleanup;
};

// The private records of the kinds live with their modules: ButtonDrawState
// (mwbutton.h), MwListBoxExt (mwlistbox.h), MwMultiExt (mwtextwidget.h),
// ComboState (mwcombo.h), the slider's two words (MwSliderExt below) and the
// drawing area's MwDrawingArea (mwservices.h).

// Scale (kind 8): the slider's edit field, subclassed by its set-up.
struct MwSliderExt {
    WNDPROC edit_proc = nullptr;
    HWND edit = nullptr;
};

// ---- The table -----------------------------------------------------------------------------

// The 18 rows; the first is all zero.
const WidgetTypeEntry* mw_widget_types();
inline constexpr int MW_WIDGET_TYPE_COUNT = 18;
// The row of a kind (not the zero row), or null.
const WidgetTypeEntry* mw_widget_type_find(int kind);

// Makes the widget window of a kind for a request: the window, or null (no
// row, a declining create handler, no memory, no window made).
HWND mw_widget_create(int kind, WidgetCreateRequest* request);
// Destroys the record's window and frees its private record; null accepted.
void mw_widget_destroy(FieldDriverRecord* record);
// Runs the kind's set-up with first 0: 0, or -2 when the kind has no row.
int mw_widget_refresh(FieldDriverRecord* record);

// ---- Shared window operations --------------------------------------------------------------

// The window rectangle's size. 0.
int mw_widget_get_size(HWND window, int16_t* width, int16_t* height);
// The top-left corner in the parent's client plus the parent form's scroll
// offsets. 0.
int mw_widget_get_pos(HWND window, int16_t* x, int16_t* y);
// Places the window at x, y less the form's scroll offsets (no size, z-order
// or activation change); null does nothing. 0.
int mw_widget_move(HWND window, int x, int y);
// Child enumeration: stores the first child of class "Edit" into the HWND
// lparam points at and stops.
BOOL CALLBACK mw_find_edit_child(HWND child, LPARAM lparam);
// WM_SETFONT (no redraw) with the element's font unless it is SYSTEM_FONT.
void mw_widget_set_font(PiFieldDisplay* display, HWND window);

// ---- Handlers of this module ---------------------------------------------------------------

int mw_button_style(WidgetCreateRequest* request, void** create_param, DWORD* style, int16_t* size);
int mw_static_style(WidgetCreateRequest* request, void** create_param, DWORD* style, int16_t* size);
int mw_tab_create(WidgetCreateRequest* request, void** create_param, DWORD* style, int16_t* size);
int mw_static_set_text(FieldDriverRecord* record, int first);
int mw_static_setup(FieldDriverRecord* record, int first);
int mw_button_state_setup(FieldDriverRecord* record, int first);
int mw_tab_setup(FieldDriverRecord* record, int first);

// ---- Handlers of the kinds' own modules --------------------------------------------------
// Declared with their modules (mwbutton.h, mwlistbox.h, mwtextwidget.h,
// mwcombo.h, mwslider.h, mwgridglue.h, mwaxcontainer.h).

// The text with its trailing blanks removed (null: empty).
std::string mw_trim_end(const char* text);
