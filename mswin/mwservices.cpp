// The driver's metrics and the thread message filter (see mwservices.h).
#include "mswin/mwservices.h"

#include "mswin/mwcontext.h"
#include "mswin/mwframe.h"

namespace {

constexpr int kBaseUnit = 4;
constexpr int kMenuHelp = 2;  // wParam of the help request: the menu entry under the pointer

MwTextMetrics g_metrics;

bool over_menu_bar(const MSG* m) { return static_cast<LRESULT>(m->wParam) == HTMENU; }

}  // namespace

void wc_metrics_init() {
    DriverContext& c = mw_context();
    g_metrics.margin_x = 2 * kBaseUnit;
    g_metrics.margin_y = 2 * kBaseUnit;
    g_metrics.check_indent = 0;
    if (HBITMAP check = LoadBitmapA(nullptr, MAKEINTRESOURCE(OBM_CHECK))) {
        BITMAP info{};
        if (GetObjectA(check, sizeof info, &info) != 0) g_metrics.check_indent = info.bmWidth / 4;
        DeleteObject(check);
    }
    c.text_metrics = &g_metrics;
}

int wc_help_msg_filter(MSG* m, int code) {
    const DriverContext& c = mw_context();
    const bool in_menu = code == MSGF_MENU;
    if (in_menu && m->message == WM_KEYDOWN && m->wParam == VK_F1) {
        PostMessageA(c.frame, MW_HELP_REQUEST, kMenuHelp, 0);
        return 0;
    }
    if (c.help_file.empty()) return 0;
    switch (m->message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return !in_menu && c.help_mode ? 1 : 0;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            return !in_menu && c.help_mode && !over_menu_bar(m) ? 1 : 0;
        case WM_LBUTTONUP:
            if (!in_menu && c.help_mode) PostMessageA(m->hwnd, MW_HELP_CLICK, 0, 0);
            return 0;
        case WM_NCLBUTTONUP:
            if (!in_menu && c.help_mode && !over_menu_bar(m)) PostMessageA(m->hwnd, MW_HELP_CLICK, 0, 0);
            return 0;
        case WM_KEYDOWN:
            if (m->wParam == VK_F1 && (GetKeyState(VK_CONTROL) & 0x8000) == 0 && (GetKeyState(VK_SHIFT) & 0x8000) != 0)
                return 1;
            return 0;
        default:
            return 0;
    }
}

LRESULT CALLBACK wc_msgfilter_proc(int code, WPARAM wparam, LPARAM lparam) {
    if (code < 0) return CallNextHookEx(mw_context().message_hook, code, wparam, lparam);
    if (code == MSGF_MENU || code == MW_MSGF_DRIVER)
        return wc_help_msg_filter(reinterpret_cast<MSG*>(lparam), code) != 0 ? 1 : 0;
    return 0;
}

void wc_msgfilter_install(int on) {
    DriverContext& c = mw_context();
    if (on != 0) {
        if (c.message_hook == nullptr)
            c.message_hook = SetWindowsHookExA(WH_MSGFILTER, wc_msgfilter_proc, nullptr, GetCurrentThreadId());
        return;
    }
    if (c.message_hook != nullptr) UnhookWindowsHookEx(c.message_hook);
    c.message_hook = nullptr;
}
