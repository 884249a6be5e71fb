// The common controls' registration and the helpers they share.
// InitCommonControls and InitCommonControlsEx do nothing: the classes are
// system classes that the world registers when it is made.
#include "commctrl/controls.h"

namespace ws {

void cc_register_class(const char* name, WNDPROC proc, UINT style) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    register_system_class(wc);
}

void make_common_controls() {
    tab_register();
    tooltip_register();
    trackbar_register();
    statusbar_register();
}

void pointer_moved(POINT screen_point) { tooltip_pointer_moved(screen_point); }

LRESULT cc_notify_parent(HWND control, UINT code) {
    NMHDR header{control, static_cast<UINT_PTR>(GetDlgCtrlID(control)), code};
    return SendMessageA(GetParent(control), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

HFONT cc_font(HFONT set) {
    return set != nullptr ? set : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace ws

extern "C" {

void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

}  // extern "C"
