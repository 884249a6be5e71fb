// The Windows driver's one state record.
//
// Every module of the driver reads and writes this record; the presentation
// layer keeps a pointer to it (pi_set_driver_context) but never looks inside.
// Handles are cleared when what they name goes, so a field that is null means
// "none". Texts are owned by the record (std::string).
#pragma once

#include <cstdint>
#include <string>

#include "winsys/win32.h"

struct PiGlobals;

// Bits of DriverContext::flags.
constexpr uint32_t MW_QUIT = 0x0001;            // the message loop ends the program; no more message boxes
constexpr uint32_t MW_WAIT_CURSOR = 0x0004;     // the wait cursor is on
constexpr uint32_t MW_FRAME_DISABLED = 0x0010;  // the frame is disabled by the modal state
constexpr uint32_t MW_SIZING_1 = 0x0020;        // a form window is being sized
constexpr uint32_t MW_SIZING_2 = 0x0040;
constexpr uint32_t MW_TRACKING = 0x0080;        // the mouse is being tracked
constexpr uint32_t MW_3D_CONTROLS = 0x0100;     // 3-D look on (both bits unless "3D" is No)
constexpr uint32_t MW_3D_FORMS = 0x0200;
constexpr uint32_t MW_WALLPAPER_CENTRED = 0x0400;
constexpr uint32_t MW_KEEP_IN_MDI = 0x0800;
constexpr uint32_t MW_MODAL = 0x1000;
constexpr uint32_t MW_FORM_CLOSING = 0x2000;
constexpr uint32_t MW_OLE_STARTED = 0x4000;
constexpr uint32_t MW_MONITORS = 0x8000;        // more than one display monitor

// The driver hook: (code, window, data) -> result. Nothing sets it; the calls
// made through it stay dormant while it is null.
using MwDriverHook = int (*)(int code, HWND window, void* data);

struct MwOutputRecord;
struct MwTimerRecord;

struct DriverContext {
    int32_t size = 300;
    MwTimerRecord* timer = nullptr;   // the timer of op 257 (its id is 0 when none runs)
    MwOutputRecord* output = nullptr;
    struct MwTextMetrics* text_metrics = nullptr;
    void* palette = nullptr;
    void* menus = nullptr;
    PiGlobals* pi = nullptr;
    std::string application_name;     // window and dialog titles, DDE and clipboard links
    std::string frame_title;          // empty: an empty caption
    bool frame_title_set = false;
    std::string ini_file;             // every profile call of the driver reads this file
    std::string help_file;
    std::string editor_help_path;
    int show_command = 1;             // SW_SHOWNORMAL
    HBITMAP wallpaper = nullptr;
    HWND frame = nullptr;
    HWND mdi_client = nullptr;
    HWND status_bar = nullptr;
    HWND logo = nullptr;
    void* logo_picture = nullptr;
    HWND file_dialog_windows[2] = {nullptr, nullptr};
    void* file_dialog_record = nullptr;
    HMENU frame_menu = nullptr;
    HMENU popup_menu = nullptr;
    HACCEL accelerators = nullptr;
    uint32_t flags = 0;
    HFONT default_font = nullptr;
    HICON icon = nullptr;
    HCURSOR arrow_cursor = nullptr;
    HCURSOR wait_cursor = nullptr;
    HCURSOR help_cursor = nullptr;
    int32_t file_types[2] = {0, 0};
    int32_t move_threshold = 0;
    WNDPROC old_mdi_client_proc = nullptr;
    MwDriverHook hook = nullptr;
    HGLOBAL drop_memory = nullptr;
    HWND hover_window = nullptr;
    HINSTANCE instance = nullptr;
    HINSTANCE previous_instance = nullptr;
    HHOOK message_hook = nullptr;
    HDC screen_context = nullptr;
    HINSTANCE resource_instance = nullptr;
    ATOM property_atoms[3] = {0, 0, 0};
    void* dde_data = nullptr;
    int32_t dde_words[4] = {0, 0, 0, 0};
    int32_t drag_x = 0, drag_y = 0, drag_moved = 0;
    HWND drag_source = nullptr;
    HWND tooltip = nullptr;
    bool save_state_on_exit = false;
    bool help_mode = false;           // context-help mode: a click asks for help on its window
};

// The driver's record (one per process).
DriverContext& mw_context();

// The frame window (null before it is made).
inline HWND mw_frame_window() { return mw_context().frame; }
// Whether the mouse is being tracked (MW_TRACKING), and setting it.
inline bool mw_tracking() { return (mw_context().flags & MW_TRACKING) != 0; }
inline void mw_tracking_set(bool on) {
    if (on) mw_context().flags |= MW_TRACKING;
    else mw_context().flags &= ~MW_TRACKING;
}
