// Small services: the driver's metrics, the thread message filter, the rows
// of a multi-row widget's text, drawing areas, bitmap and rectangle helpers.
//
// The filter turns F1 in an open menu into a help request for the menu entry
// (message 1124 with wParam 2 to the frame) and, while context-help mode is
// on and a help file is named, takes a left click as "help on this window"
// (message 1126 to the clicked window at the release).
#pragma once

#include <vector>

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

struct PiFieldDisplay;

// Cuts the text of a multi-row widget's element into its rows: the row count
// is the array's line count (at least 1), the width the element's; row k is
// held NUL-terminated at k * (width + 1) in the buffer, without its leading
// blanks when the element is right-justified and without its trailing blanks
// otherwise. 0, or -1 without an element.
int wc_widget_split_text(PiFieldDisplay* display, int* width, int* rows, std::vector<char>* buffer);

// A drawing area (widget kind 13) and the drawing function attached to it,
// called for its painting with (window, WM_PAINT, 0, 0).
using MwDrawingFunc = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
struct MwDrawingArea {
    HWND window = nullptr;
    MwDrawingFunc drawing = nullptr;
};
// The set-up handler: the first set-up clears the drawing function.
void mw_drawing_area_setup(MwDrawingArea* area, int first);
// WM_PAINT: the drawing function's answer, or 0 after validating the window
// when none is attached.
LRESULT mw_drawing_area_paint(MwDrawingArea* area);

// A bitmap's width and height (0 when it is none).
void mw_bitmap_size(HBITMAP bitmap, int* width, int* height);
// A system bitmap (OBM_) by its resource number.
HBITMAP mw_system_bitmap(int resource);
void mw_rect_grow_bottom(RECT* rect, int amount);
void mw_rect_grow_right(RECT* rect, int amount);
