// The message-line window: the driver's status line.
//
// One window procedure draws a single line of text divided into parts, each
// part with a bevel, the text in colour runs, and the key-state indicator
// parts. It runs in two modes: as the procedure of the driver's own class
// "ostmessagetext", where it emulates the status-bar messages itself, or as
// the replacement procedure of a common-control status bar, where that
// control keeps its parts and borders and this procedure adds the text store,
// the colour runs and the owner drawing. Message 1136 initialises a window;
// a style whose first word is a window procedure chooses the second mode.
// The driver has one status line: the part edges, part types and the
// previous procedure are kept module-wide. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "winsys/win32.h"

// Private messages of the message line.
inline constexpr UINT MW_ML_INNER_SIZE = WM_USER + 100;    // 1124: inner width low, height high
inline constexpr UINT MW_ML_TEXT_EXTENT = WM_USER + 101;   // 1125: wParam characters of lParam
inline constexpr UINT MW_ML_DEFAULT_SIZE = WM_USER + 102;  // 1126: for wParam characters
inline constexpr UINT MW_ML_CLICK_COLUMN = WM_USER + 103;  // 1127: column low, mouse message high
inline constexpr UINT MW_ML_CUT_RUNS = WM_USER + 104;      // 1128: runs from wParam on go
inline constexpr UINT MW_ML_ADD_RUN = WM_USER + 105;       // 1129: lParam a ColorRun, or the default at wParam
inline constexpr UINT MW_ML_PART_TYPES = WM_USER + 111;    // 1135: wParam count, lParam int32_t types
inline constexpr UINT MW_ML_INIT = WM_USER + 112;          // 1136: lParam MessageLineInit

// Style flags.
inline constexpr uint16_t MW_ML_SYSTEM_COLOURS = 0x0001;  // system colours instead of the given ones
inline constexpr uint16_t MW_ML_NEAREST_COLOURS = 0x0002; // colours mapped to the nearest solid colour
inline constexpr uint16_t MW_ML_ETCHED_IN = 0x0100;       // sunken bevels
inline constexpr uint16_t MW_ML_EDGE_BITS = 0x3C00;       // used while drawing edges; cleared on resize

// The window's look, copied into its record at initialisation.
struct MessageLineStyle {
    WNDPROC previous_proc = nullptr;  // the status bar's own procedure; null in own mode
    int16_t shadow_width = 2;         // bevel width in pixels
    uint16_t flags = 0;
    COLORREF background = 0;
    COLORREF highlight = 0;
    COLORREF shadow = 0;
    COLORREF text = 0;
    HPALETTE palette = nullptr;
    int32_t height = -1;              // pixels; -1 from the font
};

// The argument of message 1136: the style and the first text (null: none).
struct MessageLineInit {
    const MessageLineStyle* style = nullptr;
    const char* text = nullptr;
};

// Background modes of a run.
inline constexpr int32_t MW_RUN_TRANSPARENT = 1;
inline constexpr int32_t MW_RUN_OPAQUE = 2;

// One colour run: from its position to the next run's.
struct ColorRun {
    int32_t position = 0;
    int32_t mode = MW_RUN_TRANSPARENT;
    uint32_t flags = 0;       // as the style flags
    COLORREF text = 0;
    COLORREF background = 0;
};

struct MessageLineRecord;

// Registers and unregisters the class "ostmessagetext" (start-up, shut-down);
// registering answers the atom, 0 on failure.
ATOM wc_msgline_register(HINSTANCE instance);
void wc_msgline_unregister(HINSTANCE instance);
inline constexpr const char* MW_MSGLINE_CLASS = "ostmessagetext";

LRESULT CALLBACK wc_msgline_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The record of a message-line window, null before message 1136.
MessageLineRecord* wc_msgline_record(HWND window);
// Draws part `index` (its section of the current status bar) into dc within
// the part rectangle; used by the owner drawing of the frame's status line.
void wc_msgline_draw_section(HDC dc, const RECT& part, const MessageLineRecord* record, int index);
// A colour to draw with: with MW_ML_SYSTEM_COLOURS in flags the system colour
// of that index instead; with MW_ML_NEAREST_COLOURS the nearest solid colour
// of the device context.
COLORREF wc_msgline_color(HDC dc, COLORREF colour, unsigned flags, int system_colour);
// What the record holds, for the status line's own use and for tests.
const MessageLineStyle* wc_msgline_style(const MessageLineRecord* record);
const std::string& wc_msgline_text(const MessageLineRecord* record);
int wc_msgline_run_count(HWND window);
// Run `index` of the window into out; false for a bad index.
bool wc_msgline_run_get(HWND window, int index, ColorRun* out);
// The configured shadow width and the one in effect now.
int wc_msgline_shadow_width(HWND window);
