// The subclass procedure of grid windows: the grid's notifications and the
// user's mouse, keyboard and scroll actions on a grid become presentation
// events (mouse reports, sort, scroll and pop-up menu events) and changes of
// the screen manager's grid model; a change of the grid's width is spread
// over its member columns. Also the Escape filter of grid mouse operations
// and the double-click window the mouse translation asks.
//
// One thread; the pending title click, the forced-release flag, the spread
// state and the double-click window are shared by every grid.
#pragma once

#include "winsys/win32.h"

struct MwGraphNode;

// Installed on every grid window; forwards to the grid class's procedure.
LRESULT CALLBACK wc_grid_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Subclasses a new grid window (the class procedure is kept once).
void wc_grid_subclass(HWND window);
// The grid class's own procedure (null before the first grid).
WNDPROC wc_grid_class_proc();
// 1 when the keyboard message was consumed: Escape while a grid (or a
// window of identifier -100) holds the mouse capture ends its drag.
int wc_grid_escape_filter(const MSG* message);
// 1 when a double-click window is open for the grid window (it is closed).
int wc_grid_dblclk_pending(HWND window);
// Spreads amount pixels (> 0 wider, < 0 narrower) over the member columns.
void wc_grid_width_spread(MwGraphNode* node, int amount);
// The client width right of the column's cell in row 1; 0 when none.
int wc_grid_free_width(HWND grid, int column);
// 1 while the driver itself cancels a grid mouse operation.
int wc_grid_forced_release();
