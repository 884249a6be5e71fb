// The Windows-only functions the driver offers to Zel and control strings:
// 26 prototyped functions installed at start-up: loading a picture for a COM
// object, mail of a widget's picture, the DDE client and server functions,
// the window and instance queries, the widget windows of fields and printing
// of the screen.
#pragma once

// Installs the list (function-list kind 20).
void mw_windows_functions_install();
