// The frame window.
//
// The frame ("ostframe") holds the MDI client in its client area. Closing it
// from its system menu does not destroy it: the close becomes key 258 in the
// layer's input queue, which the application handles. Its destruction sets
// the quit flag. While a menu of the frame is open, a 100 ms timer closes the
// menu once the application's menu_idle_timeout (seconds; negative: never) has
// passed since the last message that reached the frame's default processing.
#pragma once

#include "winsys/win32.h"

LRESULT CALLBACK mw_frame_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Lays the frame's client area out: the control bars, then the MDI client in
// what they leave (WM_SIZE and every layout of the class library).
void mw_frame_layout(HWND frame);
void CALLBACK mw_menu_timer_proc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

// The frame's private help request (posted by the message filter).
inline constexpr UINT MW_HELP_REQUEST = 1124;

// The MDI client's subclass: a right click asks for the current form's pop-up
// menu; with a wallpaper loaded, the client paints it
// (centred, or tiled from the client's top-left) in place of its background.
LRESULT CALLBACK mw_mdi_client_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// A right press on the workspace or a grid: the current form's pop-up menu
// is asked for.
void mw_mdi_client_rbutton();
// Loads the wallpaper the initialisation file names (MDIWallpaperPixmap; its
// MDIWallpaperStyle "Center" centres it).
void mw_wallpaper_load();
