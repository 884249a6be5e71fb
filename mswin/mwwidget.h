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
// push buttons, grids and ActiveX controls belong to the modules of those
// kinds; their declarations are here with the handler signatures, and the
// ones whose module has not come yet keep their least behaviour in
// mwwidgetlater.cpp until it does (a module that defines one removes its
// least body there).
#pragma once

#include <cstddef>
#include <cstdint>

#include "winsys/win32.h"

struct FieldDriverRecord;
struct ItemRef;
struct PictureRecord;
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

// The pixel size a create handler may change.
struct MwPixelSize {
    int16_t width = 0;
    int16_t height = 0;
};

// Create handler: (request, creation parameter (starts null; what the handler
// stores there is the window's creation data, freed with sm_ffree after the
// window is made), style bits, pixel size) -> 0 to make the window.
using MwWidgetCreateFn = int (*)(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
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

// ---- Private records of the kinds (the widget record's control data) -----------------------

// Buttons and display texts drawn by the driver (kinds 1, 2, 6, 7, 10, 12).
struct ButtonDrawState {
    PictureRecord* pictures[3] = {nullptr, nullptr, nullptr};  // normal, pressed, inactive
    PictureRecord* shown = nullptr;  // the picture whose animation runs
    RECT text_rect{};                // where the text was drawn, with its focus rectangle
    uint32_t flags = 0;              // MW_BUTTON_ bits
    void (*draw)(HWND window, void* item) = nullptr;  // kind 12: draws its contents; may be null
    HWND window = nullptr;
};
constexpr uint32_t MW_BUTTON_FOCUS_DRAWN = 0x1;
constexpr uint32_t MW_BUTTON_DEFAULT = 0x2;
constexpr uint32_t MW_BUTTON_CHECKED = 0x4;

// List box (kind 3).
struct MwListBoxExt {
    int32_t item_count = 0;
    int32_t visible_count = 0;
    int32_t saved_top = 0;
    int32_t saved_caret = 0;
    int32_t selection_change = 0;
    int32_t item_width = 0;
    int32_t item_height = 0;
    HRGN pending = nullptr;
    int32_t redraw_hold = 0;  // 0: redraw on
};

// Multi-line text (kind 4).
struct MwMultiExt {
    int32_t last_line = 0;
    int32_t visible_lines = 0;
    int32_t line_height = 0;
};

// Option menu and combo box (kinds 5 and 14).
struct ComboState {
    HWND edit = nullptr;          // the edit part; null for an option menu
    WNDPROC edit_proc = nullptr;  // the edit part's own procedure
    int32_t item_count = 0;
    int32_t rows = 0;
    uint32_t flags = 0;           // 0x1 an extra first item holds the value that is no choice
};

// Scale (kind 8): the slider's edit field, subclassed.
struct MwSliderExt {
    WNDPROC edit_proc = nullptr;
    HWND edit = nullptr;
};

// Drawing area (kind 13): the attached drawing function.
using MwDrawingFunc = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
struct MwDrawingExt {
    MwDrawingFunc draw = nullptr;
};

// The creation data of a scale window (read by the slider window).
struct SliderCreateParams {
    float minimum = 0;
    float maximum = 0;
    int32_t digits = 0;
    int32_t text_height = 0;
    uint32_t flags = 0;  // bit 0: horizontal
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
// "SLIDER".
const char* mw_slider_class_name();

// ---- Handlers of this module ---------------------------------------------------------------

int mw_button_style(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
int mw_static_style(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
int mw_slider_create(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
int mw_tab_create(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
int mw_static_set_text(FieldDriverRecord* record, int first);
int mw_static_setup(FieldDriverRecord* record, int first);
int mw_button_state_setup(FieldDriverRecord* record, int first);
int mw_slider_setup(FieldDriverRecord* record, int first);
int mw_tab_setup(FieldDriverRecord* record, int first);

// ---- Handlers of the kinds' own modules ----------------------------------------------------
// (least bodies in mwwidgetlater.cpp until the module defines them)

// Push, toggle and owner-drawn buttons; the state set-up of check boxes,
// radio buttons and toggles runs it first.
int wc_button_setup(FieldDriverRecord* record, int first);
void wc_button_cleanup(FieldDriverRecord* record);
// The owner-drawn picture set-up of a display text with a picture.
int wc_button_picture_setup(FieldDriverRecord* record, int first);
// List box.
int mw_list_style(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
int mw_list_fill(FieldDriverRecord* record, int first);
// Multi-line and single-line text.
int mw_multi_create(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
int mw_multi_setup(FieldDriverRecord* record, int first);
int mw_single_create(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
int mw_single_setup(FieldDriverRecord* record, int first);
// Option menu and combo box.
int wc_combo_setup(FieldDriverRecord* record, int first);
// Drawing area: clears the attached function on first set-up.
int mw_drawing_area_setup(FieldDriverRecord* record, int first);
// ActiveX control.
int ax_widget_create(WidgetCreateRequest* request, void** create_param, DWORD* style, MwPixelSize* size);
int ax_widget_setup(FieldDriverRecord* record, int first);
// Destroys the control site of an ActiveX widget.
void ax_site_destroy(FieldDriverRecord* record);
