// The message loop and key translation (see mwloop.h).
#include "mswin/mwloop.h"

#include <cstring>

#include "foundation/startup.h"
#include "interaction/keycodes.h"
#include "interaction/menuinst.h"
#include "mswin/mwaxcontainer.h"
#include "mswin/mwaxfilter.h"
#include "mswin/mwcontext.h"
#include "mswin/mwframebars.h"
#include "mswin/mwgridproc.h"
#include "mswin/mwmouse.h"
#include "mswin/mwoutput.h"
#include "mswin/mwstatusbar.h"
#include "pi/piedit.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_text.h"
#include "zel/zelstmt.h"

namespace {

constexpr UINT kSystemTimer = 0x118;     // caret blinking
constexpr int kMod = 1, kShift = 2, kCtrl = 4, kAlt = 8;
constexpr int kCtrlTab = 269, kShiftCtrlTab = 277;
constexpr int kRouteReturnToCaller = 2;
constexpr uint32_t kScreenNoMdiCycle = 0x20000000;
constexpr uint32_t kScreenSibling = 0x10;
constexpr int kEditDelete = 22;  // the Edit menu's delete command
constexpr int kAppManagerEditRequest = 18;
constexpr int kAppHookMdiKeys = 3;  // asks the application hook whether to keep the MDI system keys

struct Callback {
    MwMessageCallback fn = nullptr;
    long data = 0;
};
Callback g_callback;

bool down(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

void push_key(int virtual_key, int modifiers) {
    const int codes[3] = {0, virtual_key, modifiers | kMod};
    pi_inputq_push_codes(codes, 3);
}

// Whether the accelerators are tried for a key: not while a screen is edited
// or while the application manager keeps the keys.
bool accelerators_wanted() {
    ScreenRecord* screen = xi_screen_current();
    if (screen == nullptr) return true;
    if (xi_screen_in_edit_mode(screen) != 0) return false;
    auto* manager = scr_window_hooks().app_manager;
    if (manager == nullptr) return true;
    if (screen->name == nullptr || std::strcmp(screen->name, "rwedit") == 0) return false;
    return std::strcmp(screen->name, "mbe") != 0 || manager(kAppManagerEditRequest, 0, nullptr) == 0;
}

// The Delete key with a selection in an enterable field is the Edit menu's
// delete command.
bool delete_takes_selection() {
    ScreenRecord* screen = xi_screen_current();
    if (screen == nullptr || screen->current_element == nullptr) return false;
    const int field = xi_elem_number(screen->current_element);
    if (field <= 0 || pi_edit_has_selection(field - 1, screen) == 0) return false;
    return scr_fld_occ_protected(screen, field, 1, 1) == 0;
}

// WM_QUIT: the window system ends the program's message loop (its session
// ends, or a headless run's input ended and its close left a question that
// nobody answers). Nothing more can be read, so the application ends here,
// as at the end of its close, with the quit's status; no message box is
// shown any more.
[[noreturn]] void quit_received(const MSG& m) {
    mw_context().flags |= MW_QUIT;
    if (sm_inquire(I_BSNESS) != 0) sm_xresetcrt();
    startup_exit(static_cast<int>(m.wParam));
}

}  // namespace

extern "C" MwMessageCallback sm_mw_install_msg_callback(MwMessageCallback callback, long data) {
    g_callback.fn = callback;
    g_callback.data = callback != nullptr ? data : 0;
    return callback;
}

MwMessageCallback mw_msg_callback() { return g_callback.fn; }

void wc_msg_callback_clear(int kind) {
    constexpr int kActiveX = 20;
    if (kind == kActiveX) return;
    if (g_callback.fn == wc_ax_message_filter) {
        HWND focus = GetFocus();
        if (FieldDriverRecord* site = focus != nullptr ? ax_site_from_window(focus) : nullptr)
            ax_enum_child_windows(site);
    }
    sm_mw_install_msg_callback(nullptr, 0);
}

int wc_pump(int wait) {
    wc_output_buffer_flush();
    DriverContext& c = mw_context();
    int answer = 0;
    MSG m{};
    if (wait != 0) {
        if (c.logo != nullptr) DestroyWindow(c.logo);
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            // Idle: a press whose button went up unseen ends; the toolbars
            // bring their items up to date.
            wc_mouse_release_check();
            mw_frame_idle();
        }
        wc_message_step(wait);
        answer = 1;
    }
    while (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        wc_message_step(0);
        answer = 1;
    }
    return answer;
}

void wc_message_step(int wait) {
    DriverContext& c = mw_context();
    MSG m{};
    if (GetMessageA(&m, nullptr, 0, 0) == 0) quit_received(m);
    while (m.message == kSystemTimer) {
        DispatchMessageA(&m);
        if (wait == 0) return;
        if (GetMessageA(&m, nullptr, 0, 0) == 0) quit_received(m);
    }
    if (g_callback.fn != nullptr && g_callback.fn(&m, g_callback.data) != 0) return;
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
        if (!IsWindow(c.frame) || !IsWindow(c.mdi_client) || GetActiveWindow() == nullptr) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            return;
        }
        if (accelerators_wanted() && c.accelerators != nullptr) {
            HWND owner = c.frame;
            const HWND active = GetActiveWindow();
            if (active != nullptr && GetParent(active) != c.mdi_client) owner = active;
            if (TranslateAcceleratorA(owner, c.accelerators, &m) != 0) return;
        }
        if (wc_ctrl_tab_blocked(&m) == 0 && TranslateMDISysAccel(c.mdi_client, &m)) return;
    }
    if (mw_frame_pretranslate(&m) != 0) return;
    if (wc_key_translate(&m) == 0) DispatchMessageA(&m);
    if ((c.flags & MW_QUIT) != 0) startup_exit(0);
}

int wc_ctrl_tab_blocked(const MSG* m) {
    if (app_hook != nullptr && app_hook(kAppHookMdiKeys, 0, nullptr) != 0) return 1;
    if (m->message != WM_KEYDOWN || m->wParam != VK_TAB || !down(VK_CONTROL) || (m->lParam & MW_KEY_ALT_CONTEXT) != 0)
        return 0;
    if (sm_inquire(I_INXFORM) != 0) return 0;
    const int key = down(VK_SHIFT) ? kShiftCtrlTab : kCtrlTab;
    if (key_logical_map_get(key) != key) return 1;
    const int route = key_route_get(key);
    if (route >= 0 && (route & kRouteReturnToCaller) != 0) return 1;
    // The MDI keys may switch windows only while the top window rotates
    // together with the window below it (a sibling group of two or more):
    // another window the frame activates is then one the runtime selects.
    ScreenRecord* top = xi_window_top();
    if (top != nullptr && (top->flags & kScreenNoMdiCycle) == 0 && top->below != nullptr &&
        (top->flags & kScreenSibling) != 0)
        return 0;
    return 1;
}

int wc_key_translate(MSG* m) {
    const int key = static_cast<int>(m->wParam);
    switch (m->message) {
        case WM_KEYDOWN:
            if (mw_key_down(m->lParam, key) == 0) TranslateMessage(m);
            return 1;
        case WM_KEYUP:
            TranslateMessage(m);
            return 1;
        case WM_CHAR:
            // Escape ends a grid's column drag or resize instead.
            if (wc_grid_escape_filter(m) == 0) mw_key_char(m->lParam, key);
            return 1;
        case WM_SYSKEYDOWN:
            if ((key >= 0x30 && key <= 0x5F) || (key >= 0x6A && key <= 0x6F)) {
                if (wc_alt_key_queue(key) == 1) TranslateMessage(m);
                return 0;
            }
            if ((key == VK_SPACE || key == VK_F4) && (m->lParam & MW_KEY_ALT_CONTEXT) != 0) {
                m->hwnd = mw_context().frame;
                if (key == VK_SPACE) {
                    m->message = WM_SYSCOMMAND;
                    m->wParam = SC_KEYMENU;
                    m->lParam = ' ';
                } else {
                    TranslateMessage(m);
                }
                return 0;
            }
            if (key == VK_F10) {
                if (mw_key_down(m->lParam, key) == 0) TranslateMessage(m);
                return 1;
            }
            TranslateMessage(m);
            return 0;
        case WM_SYSKEYUP:
            TranslateMessage(m);
            return key == VK_F10 ? 1 : 0;
        default:
            return 0;
    }
}

int wc_alt_key_queue(int c) {
    if (c < 32 || c > 256) return 1;
    if (mni_mnemonic_map_get(c) == MNI_MAP_NONE) c = sm_tolower(c);
    if (mni_mnemonic_map_get(c) == MNI_MAP_ACTIVE) return 1;
    pi_inputq_push(((c & 0x5F) << 8) + 3);
    return 0;
}

int mw_key_down(LPARAM lparam, int v) {
    int m = 0;
    if (down(VK_SHIFT)) m |= kShift;
    if (down(VK_CONTROL)) m |= kCtrl;
    if ((lparam & MW_KEY_ALT_CONTEXT) != 0) m |= kAlt;
    bool queue = false;
    if (v == VK_SHIFT || v == VK_CONTROL || v == VK_MENU) {
        queue = false;
    } else if (v == VK_CAPITAL || v == VK_NUMLOCK || v == VK_SCROLL) {
        queue = false;
        wc_statusbar_key_state(v);
    } else if (v == VK_TAB || v == VK_ESCAPE) {
        queue = m != 0;
    } else if (v == VK_SPACE) {
        queue = m != 0 && m != kShift;
    } else if (v == VK_DELETE) {
        if (m == 0 && delete_takes_selection()) {
            SendMessageA(mw_context().frame, WM_COMMAND, kEditDelete, 0);
            return 1;
        }
        queue = true;
    } else if (v == VK_BACK || v == VK_RETURN || (v >= 0x30 && v <= 0x6F)) {
        const bool alt_only = (m & kAlt) != 0 && (m & kCtrl) == 0;
        const bool shift_ctrl = (m & kShift) != 0 && (m & kCtrl) != 0;
        queue = alt_only || shift_ctrl;
    } else if (v >= 0x80) {
        queue = false;
    } else {
        queue = true;
    }
    if (!queue) return 0;
    push_key(v, m);
    return 1;
}

void mw_key_char(LPARAM, int character) { pi_inputq_push(character); }
