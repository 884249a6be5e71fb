// MDI: the "MDIClient" window that holds a frame's child windows, and the
// default procedures of the frame and of the children. Values are the
// documented Win32 numbers.
#pragma once

#include "winsys/types.h"

inline constexpr UINT WM_MDICREATE = 0x0220;
inline constexpr UINT WM_MDIDESTROY = 0x0221;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_MDIRESTORE = 0x0223;
inline constexpr UINT WM_MDINEXT = 0x0224;
inline constexpr UINT WM_MDIMAXIMIZE = 0x0225;
inline constexpr UINT WM_MDITILE = 0x0226;
inline constexpr UINT WM_MDICASCADE = 0x0227;
inline constexpr UINT WM_MDIICONARRANGE = 0x0228;
inline constexpr UINT WM_MDIGETACTIVE = 0x0229;
inline constexpr UINT WM_MDISETMENU = 0x0230;
inline constexpr UINT WM_MDIREFRESHMENU = 0x0234;

inline constexpr UINT MDITILE_VERTICAL = 0x0000;
inline constexpr UINT MDITILE_HORIZONTAL = 0x0001;
inline constexpr UINT MDITILE_SKIPDISABLED = 0x0002;

// The client's style bit that keeps the children's styles as given.
inline constexpr DWORD MDIS_ALLCHILDSTYLES = 0x0001;

// What CreateWindowEx's parameter points to when an "MDIClient" is made.
struct CLIENTCREATESTRUCT {
    HANDLE hWindowMenu;
    UINT idFirstChild;
};

// WM_MDICREATE's parameter; the child's CREATESTRUCT points to it.
struct MDICREATESTRUCTA {
    LPCSTR szClass;
    LPCSTR szTitle;
    HANDLE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};
using MDICREATESTRUCT = MDICREATESTRUCTA;

extern "C" {

LRESULT DefFrameProcA(HWND hwnd, HWND client, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefMDIChildProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Ctrl+F6 or Ctrl+Tab (Shift for the previous) activates the next child, Ctrl+F4 closes
// the active one; TRUE when the message was such a key and was handled.
BOOL TranslateMDISysAccel(HWND client, LPMSG msg);

}  // extern "C"

inline LRESULT DefFrameProc(HWND h, HWND c, UINT m, WPARAM w, LPARAM l) { return DefFrameProcA(h, c, m, w, l); }
inline LRESULT DefMDIChildProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefMDIChildProcA(h, m, w, l); }
