// Shared by the framework's source files: its window classes and the
// object a window of one of them is made for.
#pragma once

#include "winsys/frame.h"

// The procedure of every window that has an object.
LRESULT CALLBACK afx_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

namespace ws {

// The framework's window classes, registered when first used.
inline constexpr const char* kAfxWndClass = "AfxWnd";
inline constexpr const char* kAfxBarClass = "AfxControlBar";
inline constexpr const char* kAfxFrameClass = "AfxFrameOrView";
inline constexpr const char* kAfxSplitterClass = "AfxSplitter";
void afx_register_classes();


}  // namespace ws
