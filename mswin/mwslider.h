// The scale widget: a window of the driver's class "SLIDER" that joins an
// edit field showing the value with a trackbar. The value is a decimal
// number between a minimum and a maximum with fixed decimal digits; the
// trackbar works on scaled integers.
//
// One thread.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct FieldDriverRecord;
struct WidgetCreateRequest;

// The creation data of a slider window.
struct SliderCreateParams {
    float minimum;
    float maximum;
    int32_t digits;
    int32_t text_height;   // the edit field's height in pixels
    uint32_t flags;        // bit 0 horizontal
};

// Private messages of the slider window.
constexpr UINT MW_SLIDER_LAYOUT = WM_USER;           // wParam edit height; the height used
constexpr UINT MW_SLIDER_EDIT_HEIGHT = WM_USER + 1;
constexpr UINT MW_SLIDER_LAYOUT_PENDING = WM_USER + 5;
constexpr UINT MW_SLIDER_EDIT_WINDOW = WM_USER + 6;
constexpr UINT MW_SLIDER_SETTING = WM_USER + 7;      // wParam 1 digits, 2 minimum, 3 maximum
// Child ids.
constexpr int MW_SLIDER_EDIT_ID = 100;
constexpr int MW_SLIDER_CONTROL_ID = 101;
// Notification codes (high word of WM_COMMAND's wParam).
constexpr int MW_SLIDER_SCROLL_DONE = 1;
constexpr int MW_SLIDER_FOCUS_TAKEN = 2;

// "SLIDER".
const char* mw_slider_class_name();
// Registers and unregisters the class (driver start-up and shut-down). 1
// when registered.
int mw_slider_register(HINSTANCE instance);
void mw_slider_unregister(HINSTANCE instance);
// The decimal point of the C runtime's locale (taken at start-up).
void mw_slider_locale_init();

// The window procedure of the class.
LRESULT CALLBACK mw_slider_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Widget-table handlers of the scale kind.
int mw_slider_create(WidgetCreateRequest* request, void** creation, DWORD* style, int16_t* size);
int mw_slider_setup(FieldDriverRecord* field, int first);
