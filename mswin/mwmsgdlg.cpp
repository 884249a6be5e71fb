// The message dialog; see mwmsgdlg.h.
#include "mswin/mwmsgdlg.h"

#include "pi/piglobals.h"

int wc_msgdlg_show(int, void*) { return 0; }

int wc_msgdlg_run(HWND, const PiMessageDialog&, const char*, int) { return 0; }

INT_PTR CALLBACK wc_msgdlg_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }

HICON wc_msgdlg_icon(const char*, int) { return nullptr; }

int wc_to_wide(char16_t*, const char*) { return 0; }
