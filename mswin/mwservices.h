// Small services: the driver's metrics and the thread message filter.
//
// The filter turns F1 in an open menu into a help request for the menu entry
// (message 1124 with wParam 2 to the frame) and, while context-help mode is
// on and a help file is named, takes a left click as "help on this window"
// (message 1126 to the clicked window at the release).
#pragma once

#include "winsys/win32.h"

// The metrics of text widgets: margins and the check-mark indent (pixels).
struct MwTextMetrics {
    int32_t margin_x = 0;
    int32_t margin_y = 0;
    int32_t check_indent = 0;
};

// Fills the metrics the context points at (start-up).
void wc_metrics_init();

// The message filter's code of the driver's own modal loops.
inline constexpr int MW_MSGF_DRIVER = 4196;
// The window's help request after a context-help click.
inline constexpr UINT MW_HELP_CLICK = WM_USER + 102;

// 1 installs the filter, 0 removes it.
void wc_msgfilter_install(int on);
// 1 when the message is to be discarded.
int wc_help_msg_filter(MSG* message, int code);
// The filter's hook procedure.
LRESULT CALLBACK wc_msgfilter_proc(int code, WPARAM wparam, LPARAM lparam);
