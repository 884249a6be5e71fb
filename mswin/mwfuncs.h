// The Windows-only functions the driver offers to Zel and control strings:
// 26 prototyped functions installed at start-up. The window and instance
// queries answer now; the picture, mail, DDE, widget-window and print
// functions answer as "not available" (-1, or 0 for no window or picture)
// until their parts of the driver exist.
#pragma once

// Installs the list (function-list kind 20).
void mw_windows_functions_install();
