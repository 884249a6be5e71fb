// Painting before the drawing layer: WM_PAINT is never generated, BeginPaint
// answers a null device context, and update regions are not kept.
#include <cstring>

#include "core/world.h"

using namespace ws;

extern "C" {

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (paint != nullptr) std::memset(paint, 0, sizeof *paint);
    (void)hwnd;
    return nullptr;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) { return window_of(hwnd) != nullptr ? TRUE : FALSE; }

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return hwnd == nullptr || window_of(hwnd) != nullptr ? TRUE : FALSE; }

BOOL ValidateRect(HWND hwnd, const RECT*) { return hwnd == nullptr || window_of(hwnd) != nullptr ? TRUE : FALSE; }

BOOL UpdateWindow(HWND hwnd) { return window_of(hwnd) != nullptr ? TRUE : FALSE; }

}  // extern "C"
