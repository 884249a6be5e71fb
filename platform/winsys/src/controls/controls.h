// What the standard controls share: their parent notifications, the brush
// and colours the parent chooses, the font they draw with, and the state each
// keeps with its window.
#pragma once

#include <string>

#include "core/world.h"

namespace ws {

// The control's own state, made at WM_NCCREATE and freed with the window.
template <class T>
T* control_state(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w != nullptr ? dynamic_cast<T*>(w->control.get()) : nullptr;
}
template <class T>
T* make_control_state(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return nullptr;
    w->control = std::make_unique<T>();
    return static_cast<T*>(w->control.get());
}

// The window that gets the control's notifications: its parent, or its
// owner when it is not a child.
HWND notify_window(HWND hwnd);
// Sends WM_COMMAND with the control's identifier and the code to that window.
void notify_parent(HWND hwnd, WORD code);
// Asks that window for the control's brush with a WM_CTLCOLOR* message, after
// it set the context's colours; the default brush and colours when it gives
// none.
HBRUSH parent_brush(HWND hwnd, HDC dc, UINT message);
// The font a control draws with: the one WM_SETFONT gave, else the system font.
HFONT control_font(HFONT font);
// WM_SETCURSOR: the parent first, then the control's cursor in its client area.
LRESULT control_set_cursor(HWND hwnd, WPARAM wparam, LPARAM lparam, LPCSTR cursor);

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace ws
