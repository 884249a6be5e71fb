// Form windows: the driver's record of each form and the window it shows.
//
// Every screen the presentation layer shows as a PiForm gets one window: an
// MDI child of the frame's MDI client (class "ostform"), a dialog window owned
// by the frame (class "ostdlg"), a pop-up window of its own ("ostform"), or,
// once splitters exist, a pane form inside a splitter pane. The record
// (MwFormRecord) is made before the window (op 768) and freed after it (op
// 769); it hangs on the PiForm as its driver data and in window word 0 of the
// form window, so widgets, labels and graphic objects reach their form's
// window, client, 3-D look and scroll offsets through it.
#pragma once

#include <cstdint>

#include "mswin/mwcolors.h"
#include "winsys/win32.h"

struct PiForm;
struct ScreenRecord;
struct FieldDriverRecord;

// Bits of MwFormRecord::flags.
constexpr uint32_t MW_FORM_SIZE_APPLIED = 0x01;      // a minimised/maximised window took its size once
constexpr uint32_t MW_FORM_POSITION_APPLIED = 0x02;  // the window was placed once since it was shown
constexpr uint32_t MW_FORM_NO_PAINT = 0x04;          // being torn down or painting suppressed: no erase, no paint
constexpr uint32_t MW_FORM_3D = 0x08;                // 3-D look: "ButtonFace" background
constexpr uint32_t MW_FORM_HIDDEN = 0x10;            // not to be shown, focused or activated (paint held)
// The wallpaper is centred. Clear with a wallpaper: the wallpaper is tiled
// over the client area, which it then covers wholly (no erasing needed).
constexpr uint32_t MW_FORM_WALLPAPER_CENTRED = 0x40;

// The driver's record of one form.
struct MwFormRecord {
    int32_t size = static_cast<int32_t>(sizeof(MwFormRecord));
    PiForm* form = nullptr;
    HWND window = nullptr;        // the form's own window; null until made
    HWND outer = nullptr;         // the window that frames it (itself, or a splitter pane)
    MwBrushPair background;       // the background colour as given and as the display shows it
    LOGFONTA font_description{};  // the form's font as parsed; lfFaceName empty when none
    HFONT font = nullptr;         // from the GDI object cache; null: the driver's default font
    int32_t cell_height = 0;      // pixels of one character cell of the form's font
    int32_t cell_width = 0;
    int16_t scroll_y = 0;         // pixels the contents are scrolled up
    int16_t scroll_x = 0;         // pixels the contents are scrolled left
    int16_t content_height = 0;   // the extent the scroll bars are fitted against
    int16_t content_width = 0;
    HICON icon = nullptr;         // destroyed with the record
    HCURSOR cursor = nullptr;
    HBITMAP wallpaper = nullptr;  // null when the form has none
    void* graphics = nullptr;     // head of the form's graphic objects (boxes, lines)
    uint32_t flags = 0;           // MW_FORM_ bits
    int32_t iconic_when_hidden = 0;  // 1: the window was minimised when hidden; shown minimised again
    char* screen_name = nullptr;  // copy of the screen's name (runtime allocator)
};

// A window hook a program may install to adjust form windows: code 4 (the
// dialog flag, the window style computed, which it may change), code 11 (0,
// the owner window about to be used or enabled, which it may replace), code
// 7 (the show command, the record) after a form was shown. Null: nothing is
// called.
using MwWindowHook = int (*)(int code, int value, void* data);
extern MwWindowHook mw_window_hook;

// ---- Reaching the record ------------------------------------------------------------------

// The record of a form (its driver data), null when none.
MwFormRecord* mw_form_record(PiForm* form);
// The record in window word 0 of a form window, null for another window.
MwFormRecord* mw_form_record_of_window(HWND window);
// The form's window, null when the form has no record or no window.
HWND mw_form_window(PiForm* form);
// The form of a record (selector 100, value the record) or of a form window
// (selector 101, value the window); null otherwise.
inline constexpr int MW_FORM_OF_RECORD = 100;
inline constexpr int MW_FORM_OF_WINDOW = 101;
PiForm* wc_form_of(int selector, void* value);
// That form's screen, null when none.
ScreenRecord* wc_screen_of(int selector, void* value);
// True when the record's form has the 3-D look.
bool mw_form_is_3d(const MwFormRecord* record);
// True when a tiled wallpaper covers the form's client area (no erasing
// needed): the form has a wallpaper, not centred, and no edit-mode
// permissions set it aside.
bool mw_form_wallpaper_tiled(MwFormRecord* record);
// The form-coordinate origin of the client area: children's form positions
// are their client positions plus these (0, 0 without a record).
void mw_form_scroll_offsets(const MwFormRecord* record, int* x, int* y);

// ---- The record (ops 768, 769) -------------------------------------------------------------

// Makes the form's record and hangs it on the form: 0, -1 when it cannot be
// allocated.
int mw_form_record_new(PiForm* form);
// Resolves the form's background colour into the record's brush pair.
void mw_form_colors_make(MwFormRecord* record);
// Renders the form's wallpaper picture into the record's bitmap.
void mw_form_wallpaper_make(MwFormRecord* record);
// Frees the record and clears the form's driver data.
void mw_form_record_free(PiForm* form);

// ---- The window procedures ----------------------------------------------------------------

LRESULT CALLBACK mw_form_mdi_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK mw_form_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
using MwDefaultProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
LRESULT mw_form_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, MwDefaultProc fallback);
void mw_form_on_activate(HWND window);
int mw_form_syscommand(HWND window, WPARAM command);
int mw_form_command(HWND window, WPARAM wparam, LPARAM lparam);
int mw_form_erase(HWND window, HDC dc);
LRESULT mw_form_ctl_color(HDC dc, HWND control, LRESULT fallback);
// The colours of a field widget: 1 to use them, 0 for a hollow brush.
int mw_ctl_colors_get(FieldDriverRecord* field, int from_control, HBRUSH* text_brush, COLORREF* text_colour,
                      HBRUSH* background_brush, COLORREF* background_colour, int* mode);
LRESULT mw_ctl_colors_apply(HDC dc, HBRUSH text_brush, COLORREF text_colour, HBRUSH background_brush,
                            COLORREF background_colour, int mode, LRESULT fallback);
// The client rectangle as it would be without the window's scroll bars.
void mw_client_rect_no_bars(HWND window, RECT* rect);

// ---- Form operations (768-801, 3081) -------------------------------------------------------

// Routes one form operation; false when op is not one of them.
bool mw_form_op(int op, int arg, void* data, int* answer);

int wc_form_create(MwFormRecord* record);
int mw_form_close(PiForm* form);
int mw_form_activate(PiForm* form);
int mw_form_show(PiForm* form, int command);
int mw_form_move(PiForm* form, int x, int y);
int mw_form_size(PiForm* form, int16_t* width, int16_t* height);
int mw_form_restyle(PiForm* form);
int mw_form_detach(PiForm* form);

// The window style for a base style and the style word (adjusted in place).
DWORD wc_form_window_style(DWORD base, uint32_t* style_word, int dialog);
// Trims the window's system menu for the style word.
void wc_form_system_menu_trim(HWND window, const uint32_t* style_word, int dialog);
// The icon a form window shows.
HICON wc_form_icon(HWND window);
// True when the MDI client is among the window's ancestors.
bool mw_is_mdi_child(HWND window);
// The monitor rectangle of a window (null: the topmost form window or the
// frame) and its size.
void wc_monitor_rect(HWND window, RECT* rect);
void wc_monitor_size(HWND window, int* width, int* height);
// Paints through the callback once per monitor (or once, without monitors).
using MwMonitorPaint = BOOL (*)(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data);
void wc_paint_per_monitor(PAINTSTRUCT* paint, MwMonitorPaint callback, LPARAM data);

// Window-procedure handlers.
void wc_form_paint(HWND window);
void wc_form_moved(HWND window, int x, int y);
void wc_form_resized(HWND window, int width, int height);
int wc_form_scroll(HWND window, UINT message, int code, int position);
void wc_form_scroll_window(HWND window, int x, int y);
void wc_form_set_scroll_bars(HWND window, int width, int height, bool force);
int wc_form_refit_scroll_bars(PiForm* form);
// The current screen's form window is enabled (or the frame when it is an MDI
// child or there is none).
void mw_activate_fallback();

// The window hook's code for an owner window.
constexpr int MW_WINDOW_HOOK_OWNER = 11;
// pi_form_of selectors: the form of a field display, of a screen.
constexpr int MW_FORM_OF_DISPLAY = 2;
constexpr int MW_FORM_OF_SCREEN = 10;
// The form of a screen, null for none.
PiForm* mw_form_of_screen(ScreenRecord* screen);
