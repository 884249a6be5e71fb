// The Windows-only programming interface (see mwprogapi.h).
#include "mswin/mwprogapi.h"

#include "mswin/mwcontext.h"

bool mw_dib_to_rgb_rows(const MwDib&, int*, int*, std::vector<uint8_t>*) { return false; }
int mw_jpeg_write_dib(const MwDib&, int, const char*) { return 0; }
int mw_help_show(const PiHelpOpenRecord*) { return 0; }
HWND mw_field_widget_window(void*, int) { return nullptr; }

extern "C" {

void sm_mw_save_main_args(HINSTANCE instance, HINSTANCE previous, char*, int show_command) {
    DriverContext& c = mw_context();
    c.instance = instance;
    c.previous_instance = previous;
    c.show_command = show_command;
}
HINSTANCE sm_mw_get_instance(void) { return mw_context().instance; }
HINSTANCE sm_mw_get_prev_instance(void) { return mw_context().previous_instance; }
int sm_mw_get_cmd_show(void) { return mw_context().show_command; }
HWND sm_mw_get_frame_wnd(void) { return mw_context().frame; }
HWND sm_mw_get_client_wnd(void) { return mw_context().mdi_client; }
HWND sm_mw_drawingarea(void) { return nullptr; }
HWND sm_mw_widget(int) { return nullptr; }
HWND sm_mwn_widget(const char*) { return nullptr; }
HWND sm_mwe_widget(const char*, int) { return nullptr; }
int sm_mw_attach_drawing_func(int, SmMwDrawingFunc) { return -2; }
int sm_mwn_attach_drawing_func(const char*, SmMwDrawingFunc) { return -2; }
int sm_mwe_attach_drawing_func(const char*, int, SmMwDrawingFunc) { return -2; }
int sm_mail_widget(int, const char*, const char*, int) { return -4; }
int sm_n_mail_widget(const char*, const char*, const char*, int) { return -4; }

}  // extern "C"
